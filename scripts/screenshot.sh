#!/usr/bin/env bash
# Makes the screenshot the AppStream data names (app/screenshots/kalvar.png): the Release build
# of the window on a virtual X display with openbox's frame, on a fresh SQLite3 database, its
# connectivity test answered. Run it again when the window changes, and commit the picture.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/packages.sh
install_packages "${build_packages[@]}" "${run_packages[@]}" "${screenshot_packages[@]}"

build=$repo/build
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVAR_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target kalvar

folder=$(mktemp -d)
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$folder"
}
trap finish EXIT
# The database named relative to the program's folder, as the picture shows it.
printf '[General]\nDriver=SQLite3\nConnectionString=Driver={SQLite3};Database=kalvar.db\n' \
  >"$folder/Options.ini"

# A free display number: the first whose lock file is missing.
display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
(cd "$folder" && exec "$build/app/kalvar") >/dev/null 2>&1 &
pids+=($!)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kalvar$' | head -n 1)
# The page's connectivity test, as tests/ui/program.sh clicks it, and its box answered.
xdotool mousemove --window "$window" 444 154 click 1
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Information$' | head -n 1)
xdotool windowactivate --sync "$box" key Return
sleep 1
xdotool windowactivate --sync "$window"
sleep 1
mkdir -p app/screenshots
xwd -frame -id "$window" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >app/screenshots/kalvar.png
echo "screenshot: app/screenshots/kalvar.png ($(pngtopnm app/screenshots/kalvar.png | head -c 20 |
  sed -n 2p))"

#!/usr/bin/env bash
# Makes the screenshots the AppStream data names, app/screenshots/kalvar.png in English and
# kalvar-cs.png in Czech: the Release build of the window on a virtual X display with openbox,
# on a fresh SQLite3 database, its connectivity test answered. Run it again when the window
# changes, and commit the pictures.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/packages.sh
install_packages "${build_packages[@]}" "${run_packages[@]}" "${screenshot_packages[@]}"

build=$repo/build
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset release -B "$build" >/dev/null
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

# A free display number: the first whose lock file is missing.
display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM LC_ALL LC_MESSAGES LANGUAGE
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
mkdir -p app/screenshots

# The visible window named exactly $1, waited for up to 30 s. xdotool's own --sync gives up
# when a window it looks at goes away meanwhile, as openbox's do.
visible_window() {
  local window
  for _ in $(seq 1 150); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.2
  done
  echo "screenshot: no window $1" >&2
  return 1
}

# shoot FILE LANG
shoot() {
  rm -f "$folder"/*
  # The database named relative to the program's folder, as the picture shows it.
  printf '[General]\nDriver=SQLite3\nConnectionString=Driver={SQLite3};Database=kalvar.db\n' \
    >"$folder/Options.ini"
  (cd "$folder" && LANG=$2 exec "$build/app/kalvar") >/dev/null 2>&1 &
  local program=$! window box
  window=$(visible_window Kalvar)
  # The page's connectivity test, as tests/ui/program.sh clicks it, and its box answered.
  xdotool mousemove --window "$window" 444 154 click 1
  box=$(visible_window Information)
  xdotool windowactivate --sync "$box" key Return
  sleep 1
  xdotool windowactivate --sync "$window"
  sleep 1
  xwd -frame -id "$window" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >"$1"
  kill "$program"
  wait "$program" || true
  echo "screenshot: $1 ($(pngtopnm "$1" | head -c 20 | sed -n 2p))"
}
shoot app/screenshots/kalvar.png en_US.UTF-8
shoot app/screenshots/kalvar-cs.png C.UTF-8

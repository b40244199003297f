#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the desktop's view of the program: the
# menu entry is valid by the freedesktop rules and names an installed icon, and its command line
# runs the program in the per-user data folder, where it keeps its settings.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/usr" >/dev/null

entry=$prefix/usr/share/applications/kalvar.desktop
for file in "$prefix/usr/bin/kalvar" "$entry" \
  "$prefix/usr/share/icons/hicolor/scalable/apps/kalvar.svg"; do
  [ -e "$file" ] || { echo "install: ${file#"$prefix"} is missing" >&2; exit 1; }
done
desktop-file-validate "$entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -e "$prefix/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
  { echo "install: the entry's icon $icon is not installed" >&2; exit 1; }
grep -q '^<svg' "$prefix/usr/share/icons/hicolor/scalable/apps/$icon.svg" ||
  { echo "install: the icon is no SVG image" >&2; exit 1; }

# The software centre's entry: valid by AppStream's rules together with the installed desktop
# entry it launches, its screenshots installed as the pictures it describes.
appstreamcli validate-tree --no-net "$prefix"
metainfo=$(find "$prefix/usr/share/metainfo" -name '*.metainfo.xml')
[ "$(wc -l <<<"$metainfo")" -eq 1 ] || { echo "install: not one metainfo file: $metainfo" >&2; exit 1; }
grep -qF '<launchable type="desktop-id">kalvar.desktop</launchable>' "$metainfo" ||
  { echo "install: the metainfo does not launch kalvar.desktop" >&2; exit 1; }
# Each screenshot named is installed, a PNG of the size given.
while read -r shot size; do
  shot=$prefix/usr/share/kalvar/screenshots/$shot
  [ -f "$shot" ] || { echo "install: the screenshot ${shot#"$prefix"} is missing" >&2; exit 1; }
  [ "$(pngtopnm "$shot" | head -c 20 | sed -n 2p)" = "$size" ] ||
    { echo "install: ${shot#"$prefix"} is no PNG of $size pixels" >&2; exit 1; }
done < <(sed -n 's|.*<image[^>]* width="\([0-9]*\)" height="\([0-9]*\)"[^>]*>.*/\([^/<]*\)</image>.*|\3 \1 \2|p' "$metainfo")
grep -q 'xml:lang="cs">.*kalvar-cs.png<' "$metainfo" ||
  { echo "install: no Czech screenshot" >&2; exit 1; }

# A home of its own; the program found on PATH as the entry names it.
home=$prefix/home
mkdir -p "$home"
export HOME=$home PATH=$prefix/usr/bin:$PATH QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME
# The entry's Exec value with the string escapes undone; its quoting is the shell's.
command=$(sed -n 's/^Exec=//p' "$entry")
command=${command//\\\\/\\}
# exec all the way down: the process started here becomes the program.
(eval "exec $command") &
pid=$!
settings=$home/.local/share/kalvar/Options.ini
for _ in $(seq 1 100); do
  [ -s "$settings" ] && break
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "install: the program ended with status $status" >&2; exit 1; }
[ -s "$settings" ] || { echo "install: the launched program wrote no $settings" >&2; exit 1; }
[ ! -e "$home/Options.ini" ] || { echo "install: settings written into the home folder" >&2; exit 1; }
echo "install: valid desktop entry and icon; launched, the program keeps its settings in" \
  "~/.local/share/kalvar"

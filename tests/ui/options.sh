#!/usr/bin/env bash
# The window program's command line: --help and --version answer without a display, every
# other argument but Qt's own options ends the program with status 2 before a window opens, and
# Qt's options start the window.
set -euo pipefail
program=$1
version=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
# No display at all: a program that tried to open its window here would abort instead.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failed=0
fail() {
  echo "options: $*" >&2
  failed=1
}

for option in --help -h; do
  status=0
  "$program" "$option" >out 2>err || status=$?
  [ "$status" -eq 0 ] || fail "$option: exit status $status"
  head -n 1 out | grep -qx 'Usage: kalvar \[OPTION\]\.\.\.' || fail "$option: no usage line"
  [ ! -s err ] || fail "$option wrote to stderr: $(cat err)"
done
status=0
"$program" --version >out 2>err || status=$?
[ "$status" -eq 0 ] && [ "$(cat out)" = "kalvar $version" ] ||
  fail "--version: status $status, \"$(cat out)\", not \"kalvar $version\""
# Every option --help lists is one the program takes.
options=$("$program" --help | grep -oE '^ +(-[a-z], )?-[-a-z]+' | grep -oE -- '-[-a-z]+$')
for option in --help --version -platform -style -display -reverse; do
  grep -qx -- "$option" <<<"$options" || fail "--help does not list $option"
done

# Each refused before a display is looked for: status 2 and the reason on stderr.
while IFS='|' read -r arguments message; do
  status=0
  # shellcheck disable=SC2086
  timeout 20 "$program" $arguments >out 2>err || status=$?
  [ "$status" -eq 2 ] || fail "$arguments: exit status $status, not 2"
  grep -qF "kalvar: $message" err || fail "$arguments: stderr $(cat err), not \"$message\""
  [ ! -s out ] || fail "$arguments wrote to stdout"
done <<'CASES'
--bogus|unknown option --bogus
-x|unknown option -x
--platform offscreen|unknown option --platform
stray|unexpected argument stray
-style Fusion extra|unexpected argument extra
-platform|option needs a value: -platform
-style=Fusion --version=2|unknown option --version=2
-platform offscreen -display :0|unexpected argument -display
CASES
[ ! -e Options.ini ] || fail "a refused command line started the window (Options.ini written)"

# Qt's options start the window, which ends with status 0 on SIGTERM.
rm -f Options.ini
"$program" -platform offscreen -style=Fusion -reverse -qwindowgeometry 800x600+0+0 >out 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  [ -s Options.ini ] && break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null || fail "Qt's options: the window is not up: $(cat out)"
kill -TERM "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "Qt's options: exit status $status after SIGTERM: $(cat out)"
[ -s Options.ini ] || fail "Qt's options: the window wrote no Options.ini"

[ "$failed" -eq 0 ] || exit 1
echo "options: --help and --version answered, bad command lines refused with status 2," \
  "Qt's options taken"

#!/usr/bin/env bash
# The Debian package as a user gets it: a Release build of its own, cpack -G DEB, lintian on the
# package, dpkg -i (apt-get install -f for what it depends on), both installed programs run
# (--version, the report on SQLite3, the window from its menu entry on a virtual X display), the
# AppStream entry validated, and the package removed again. Needs root; skips (77) without it.
#
#   package.sh SOURCE-DIR BUILD-DIR VERSION
set -euo pipefail
source_dir=$1
build=$2
version=$3
[ "$(id -u)" -eq 0 ] || { echo "package: skipped, dpkg -i needs root" >&2; exit 77; }
if dpkg-query -W -f='${Status}' kalvar 2>/dev/null | grep -q 'ok installed'; then
  echo "package: a kalvar package is installed already; remove it first (dpkg -r kalvar)" >&2
  exit 1
fi

folder=$(mktemp -d)
installed=0
# dpkg gives up at once when another apt or dpkg holds its lock: waits up to 5 minutes for it.
dpkg_waiting() {
  local output status
  for _ in $(seq 1 150); do
    status=0
    output=$(dpkg "$@" 2>&1) || status=$?
    if [ "$status" -ne 0 ] && grep -q 'lock' <<<"$output"; then
      sleep 2
      continue
    fi
    printf '%s\n' "$output"
    return "$status"
  done
  printf '%s\n' "$output"
  return 1
}
finish() {
  [ "$installed" -eq 0 ] || dpkg_waiting --purge kalvar >/dev/null || true
  rm -rf "$folder"
}
trap finish EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

# The build and the package are made as the user who asked through sudo, so that the build
# folder stays theirs; only what installs runs as root.
as_user() {
  if [ -n "${SUDO_UID:-}" ] && [ "${SUDO_UID}" -ne 0 ]; then
    setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --clear-groups -- "$@"
  else
    "$@"
  fi
}
# The package's build, without sanitizers or tests: Debian's hardening flags are those of the
# Release build.
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
if [ ! -f "$build/build.ninja" ]; then
  as_user cmake -S "$source_dir" --preset release -B "$build" >/dev/null
fi
as_user cmake --build "$build" --parallel 4 >/dev/null
rm -f "$build"/kalvar_*.deb
as_user bash -c 'cd "$1" && cpack -G DEB >/dev/null' cpack "$build"
deb=$build/kalvar_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$build"/*.deb 2>&1)"

echo "package: lintian on $(basename "$deb")"
# The package's own overrides hold what the README lists; anything else fails.
lintian --display-info --pedantic --show-overrides --fail-on error,warning,info "$deb" 2>&1 |
  grep -v '^running with root privileges' || true
lintian --display-info --fail-on error,warning,info "$deb" >/dev/null 2>&1 ||
  fail "lintian says more than its overrides"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libodbc2 libqt6widgets6 libc6; do
  grep -q "$library" <<<"$depends" || fail "Depends has no $library: $depends"
done

if ! dpkg_waiting -i "$deb" >"$folder/dpkg.log"; then
  DEBIAN_FRONTEND=noninteractive apt-get install -f -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=300 >>"$folder/dpkg.log" 2>&1 ||
    { cat "$folder/dpkg.log" >&2; fail "not installed"; }
fi
installed=1
dpkg-query -W -f='${Status}' kalvar | grep -q 'install ok installed' || fail "not installed"

metainfo=$(dpkg -L kalvar | grep '^/usr/share/metainfo/.*\.metainfo\.xml$' || true)
for file in /usr/bin/kalvar /usr/bin/kalvar-report /usr/share/applications/kalvar.desktop \
  /usr/share/icons/hicolor/scalable/apps/kalvar.svg /usr/share/man/man1/kalvar.1.gz \
  /usr/share/man/man1/kalvar-report.1.gz /usr/share/kalvar/screenshots/kalvar.png \
  /usr/share/kalvar/screenshots/kalvar-cs.png /usr/share/doc/kalvar/copyright "$metainfo"; do
  [ -n "$file" ] && [ -f "$file" ] || fail "the package installed no ${file:-metainfo file}"
done
appstreamcli validate --no-net "$metainfo"
# The man pages are what man shows, with the sections --help has no place for.
for page in kalvar kalvar-report; do
  text=$(MANWIDTH=100 man "$page" 2>/dev/null | col -b)
  for section in NAME SYNOPSIS OPTIONS FILES ENVIRONMENT EXAMPLES; do
    grep -q "^$section" <<<"$text" || fail "man $page has no $section section"
  done
  grep -q -- '--version' <<<"$text" || fail "man $page does not list --version"
done

cd "$folder"
# The installed programs as a user runs them: unixODBC's system driver list, no test settings.
unset ODBCSYSINI ODBCINI QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
[ "$(/usr/bin/kalvar --version)" = "kalvar $version" ] || fail "kalvar --version: $(kalvar --version)"
[ "$(/usr/bin/kalvar-report --version | head -n 1)" = "kalvar-report (Kalvar) $version" ] ||
  fail "kalvar-report --version: $(kalvar-report --version)"

status=0
/usr/bin/kalvar-report --json report.json "Driver={SQLite3};Database=$folder/k.db" \
  >report.md 2>report.err || status=$?
[ "$status" -eq 0 ] || { cat report.md report.err >&2; fail "kalvar-report: exit status $status"; }
grep -q '^| .*SQLite' report.md || { cat report.md >&2; fail "kalvar-report: no SQLite3 column"; }
python3 -c 'import json, sys; s = json.load(open("report.json"))["sources"]
sys.exit(0 if len(s) == 1 and s[0]["connected"] else 1)' || fail "kalvar-report: JSON $(cat report.json)"

# The window started by its installed menu entry, in a home of its own, on a virtual display.
mkdir home
export HOME=$folder/home
unset XDG_DATA_HOME
command=$(sed -n 's/^Exec=//p' /usr/share/applications/kalvar.desktop)
command=${command//\\\\/\\}
export command
status=0
# xvfb-run's sh passes no shell functions on: the check is written out in the inner shell.
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  (eval "exec $command") >"$HOME/window.log" 2>&1 &
  pid=$!
  shown=0
  timeout 30 xdotool search --sync --onlyvisible --name "^Kalvar\$" >/dev/null && shown=1
  [ "$shown" -eq 1 ] || echo "package: the installed window did not show" >&2
  kill -TERM "$pid"
  wait "$pid" || { echo "package: the window ended with status $?" >&2; exit 1; }
  [ "$shown" -eq 1 ]' || status=$?
[ "$status" -eq 0 ] || { cat "$HOME/window.log" >&2; fail "the installed window"; }
[ -s "$HOME/.local/share/kalvar/Options.ini" ] ||
  fail "the window kept no settings in ~/.local/share/kalvar"

dpkg_waiting --purge kalvar >/dev/null
installed=0
[ ! -e /usr/bin/kalvar ] && [ ! -e /usr/bin/kalvar-report ] || fail "removed, the programs stay"
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes) passed lintian, installed," \
  "ran both programs and the window from its menu entry, and was removed"

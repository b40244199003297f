#!/usr/bin/env bash
# Installs what is missing (sudo only for apt-get), builds the program in build/ and runs it in
# the per-user data folder, where it keeps its Options.ini. The first run there gets settings
# that select the SQLite3 driver on a database file in that folder.

# A connection-string value as the program writes it (core's connectionStringAttribute, which a
# test holds this to): in braces when it holds ";" or "}" or starts with "{", a "}" doubled.
connection_value() {
  case $1 in
    *[\;\}]* | \{*) printf '{%s}' "${1//\}/\}\}}" ;;
    *) printf '%s' "$1" ;;
  esac
}
# Sourced, as by that test, the script only defines connection_value.
if (return 0 2>/dev/null); then return 0; fi

set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/packages.sh
install_packages "${build_packages[@]}" "${run_packages[@]}"

build=$repo/build
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" --target kalvar

data=${XDG_DATA_HOME:-$HOME/.local/share}/kalvar
mkdir -p "$data"
if [ ! -e "$data/Options.ini" ]; then
  database=$(connection_value "$data/kalvar.db")
  (
    umask 077
    printf '[General]\nDriver=SQLite3\nConnectionString=Driver={SQLite3};Database=%s\n' \
      "$database" >"$data/Options.ini"
  )
fi
cd "$data"
exec "$build/app/kalvar"

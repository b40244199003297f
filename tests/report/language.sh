#!/usr/bin/env bash
# kalvar-report on SQLite3 on an English and on a Czech desktop and under the C and POSIX
# locales of a CI machine: the operation names of its table are English from the window's
# translation file but on the Czech desktop, which gets the window's Czech, and its JSON file
# keeps the same step ids in all.
set -euo pipefail
program=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
failed=0
fail() {
  echo "language: $*" >&2
  failed=1
}
unset LANGUAGE LC_ALL LC_MESSAGES
# run NAME LANG [OPTION]... (LANG unset when empty)
run() {
  local name=$1 lang=$2 status=0
  shift 2
  rm -f k.db
  local setting=(env -u LANG)
  [ -z "$lang" ] || setting=(env "LANG=$lang")
  "${setting[@]}" "$program" --json "$name.json" "$@" "Driver={SQLite3};Database=$folder/k.db" \
    >"$name.md" 2>"$name.err" || status=$?
  [ "$status" -eq 0 ] || fail "LANG=$lang: exit status $status: $(cat "$name.err")"
}
# The first cells of the timed steps' table.
step_names() { sed -n '/^## Timed steps/,/^## /p' "$1" | grep '^| ' | cut -d '|' -f 2; }
run english en_US.UTF-8
run czech cs_CZ.UTF-8
# The C and POSIX locales name no desktop language: English, as for an English locale.
for plain in C C.UTF-8 POSIX ""; do
  run plain "$plain" --checks timing
  [ -n "$(step_names plain.md)" ] || fail "LANG=${plain:-(unset)}: no timed steps"
  [ "$(step_names english.md)" = "$(step_names plain.md)" ] ||
    fail "LANG=${plain:-(unset)}: other step names than English: $(step_names plain.md | head -3)"
done

while IFS='|' read -r english czech; do
  grep -qF "| $english |" english.md || fail "English: no row \"$english\""
  grep -qF "| $czech |" czech.md || fail "Czech: no row \"$czech\""
  ! grep -qF "| $czech |" english.md || fail "English: the Czech row \"$czech\""
done <<'ROWS'
Connecting to the data source|Připojení k datovému zdroji
Creating the test tables|Vytvoření testovacích tabulek
Generating sample data|Generování zkušebních dat
Deleting the data from the tables|Mazání dat z tabulek
Name of the driver used|Jméno použitého ovladače
ROWS
# No operation name of the English table is Czech: the cells may quote the driver and the
# conflict test's own lines, and the findings' sections the checks' own text.
rowNames() { grep '^| ' english.md | cut -d '|' -f 2; }
if rowNames | grep -q '[áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ]'; then
  fail "English: Czech row names: $(rowNames | grep '[áčďéěíňóřšťúůýž]')"
fi
ids() { python3 -c 'import json, sys
print("\n".join(s["id"] for s in json.load(open(sys.argv[1]))["sources"][0]["steps"]))' "$1"; }
[ "$(ids english.json)" = "$(ids czech.json)" ] || fail "the JSON step ids differ by language"
[ -n "$(ids english.json)" ] || fail "no steps in the JSON file"

[ "$failed" -eq 0 ] || exit 1
echo "language: English and Czech operation names by the desktop's language, English under C and POSIX, the same step ids"

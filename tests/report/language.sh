#!/usr/bin/env bash
# kalvar-report on SQLite3 on an English and on a Czech desktop: the operation names of its
# table follow the desktop's language (English from the window's translation file, else the
# window's Czech), and its JSON file keeps the same step ids in both.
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
# run NAME LANG
run() {
  rm -f k.db
  local status=0
  LANG=$2 "$program" --json "$1.json" "Driver={SQLite3};Database=$folder/k.db" >"$1.md" 2>"$1.err" ||
    status=$?
  [ "$status" -eq 0 ] || fail "LANG=$2: exit status $status: $(cat "$1.err")"
}
run english en_US.UTF-8
run czech C.UTF-8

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
echo "language: English and Czech operation names by the desktop's language, the same step ids"

#!/usr/bin/env bash
# Runs the built program under Xvfb for a few seconds, checks that it is still up and that it
# ends with status 0 on SIGTERM: first in an empty folder, where it writes its settings file
# (0600); then on settings holding a password, which nothing it prints may show.
set -euo pipefail
program=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"

run_program() {
  # The inner shell tells the program's own process id and returns the program's status.
  xvfb-run -a -s "-screen 0 1024x768x24" \
    bash -c '"$1" & echo $! >pid; wait $!' program "$program" >output.txt 2>&1 &
  local runner=$!
  sleep 5
  local pid
  pid=$(cat pid 2>/dev/null || true)
  if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "program: not running after 5 s" >&2
    cat output.txt >&2
    exit 1
  fi
  kill -TERM "$pid"
  local status=0
  wait "$runner" || status=$?
  cat output.txt
  rm -f pid
  if [ "$status" -ne 0 ]; then
    echo "program: exit status $status after SIGTERM" >&2
    exit 1
  fi
}

run_program
[ "$(stat -c %a Options.ini)" = 600 ] || { echo "program: Options.ini is not 0600" >&2; exit 1; }
grep -q '^Driver=MariaDB Unicode$' Options.ini || { echo "program: unexpected settings" >&2; cat Options.ini >&2; exit 1; }

secret="Heslo$RANDOM$RANDOM"
printf '[General]\nDriver=SQLite3\nConnectionString=Driver={SQLite3};Database=%s/k.db;PWD=%s\n' \
  "$folder" "$secret" >Options.ini
run_program
if grep -q "$secret" output.txt; then
  echo "program: its output shows the password" >&2
  exit 1
fi
echo "program: ran twice, saved its settings, showed no password, ended cleanly"

#!/usr/bin/env bash
# Runs the built program under Xvfb in an empty folder for a few seconds, checks that it is
# still up and that it ends with status 0 on SIGTERM, having written its settings file (0600).
set -euo pipefail
program=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
# The inner shell tells the program's own process id and returns the program's status.
xvfb-run -a -s "-screen 0 1024x768x24" \
  bash -c '"$1" & echo $! >pid; wait $!' program "$program" >output.txt 2>&1 &
runner=$!
sleep 5
pid=$(cat pid 2>/dev/null || true)
if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
  echo "program: not running after 5 s" >&2
  cat output.txt >&2
  exit 1
fi
kill -TERM "$pid"
status=0
wait "$runner" || status=$?
cat output.txt
if [ "$status" -ne 0 ]; then
  echo "program: exit status $status after SIGTERM" >&2
  exit 1
fi
[ "$(stat -c %a Options.ini)" = 600 ] || { echo "program: Options.ini is not 0600" >&2; exit 1; }
grep -q '^Driver=MariaDB Unicode$' Options.ini || { echo "program: unexpected settings" >&2; cat Options.ini >&2; exit 1; }
echo "program: ran, saved its settings, ended cleanly"

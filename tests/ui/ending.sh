#!/usr/bin/env bash
# The real program on a virtual X display with a window manager, ended by a signal (or by
# closing its window and saying yes to the question that follows during an operation) while a
# dialog, a box or an operation is open: it must end within two seconds with status 0, leave its
# settings file whole and, on a server, no session behind. Said no, it goes on.
#
#   ending.sh PROGRAM core      the SQLite3 cases, and a connect to a silent PostgreSQL port
#   ending.sh PROGRAM MariaDB   the MariaDB cases, on the server of KALVAR_TEST_CONN_MARIADB
#                               (tests/servers.sh); exits 77 (skipped) when it is not set
set -euo pipefail
program=$(realpath "$1")
group=$2
if [ "$group" = MariaDB ] && [ -z "${KALVAR_TEST_CONN_MARIADB:-}" ]; then
  echo "ending: KALVAR_TEST_CONN_MARIADB is not set: its server is not running"
  exit 77
fi
top=$(mktemp -d)
# A display of its own: Xvfb names the free one it took.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$top/display" >/dev/null 2>&1 </dev/null &
xserver=$!
for _ in $(seq 100); do [ -s "$top/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$top/display")
# On that display, whatever platform the test command chose for the window tests.
export QT_QPA_PLATFORM=xcb
# Under strict string checks, AddressSanitizer reports a heap overflow in the strndup() of
# libxkbcommon-x11 1.5's xkb_x11_keymap_new_from_device, which Qt's xcb platform calls at start.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}
fi
openbox >/dev/null 2>&1 </dev/null &
wm=$!
silent=""
cleanup() {
  kill "$wm" "$xserver" 2>/dev/null || true
  [ -n "$silent" ] && kill "$silent" 2>/dev/null
  [ "$group" = MariaDB ] &&
    mariadb_query "DROP TABLE IF EXISTS history, accounts, tellers, branches" >/dev/null 2>&1
  rm -rf "$top"
}
trap cleanup EXIT
sleep 1

failures=0
fail() {
  echo "ending: $case: $*" >&2
  failures=$((failures + 1))
}

mariadb_query() {
  local port password
  port=$(sed -n 's/.*Port=\([0-9]*\).*/\1/p' <<<"$KALVAR_TEST_CONN_MARIADB")
  password=$(sed -n 's/.*Pwd=\([^;]*\).*/\1/p' <<<"$KALVAR_TEST_CONN_MARIADB")
  MYSQL_PWD=$password mariadb --no-defaults -h 127.0.0.1 -P "$port" -u kalvar -D kalvar -N -e "$1"
}
mariadb_sessions() {
  mariadb_query "SELECT COUNT(*) FROM information_schema.processlist WHERE user = 'kalvar' AND id <> CONNECTION_ID()"
}

# A loopback port that accepts and never answers, in silent_port.
start_silent_server() {
  rm -f "$top/silent.port"
  python3 -c '
import socket, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(16)
print(s.getsockname()[1], flush=True)
time.sleep(600)' >"$top/silent.port" 2>/dev/null </dev/null &
  silent=$!
  for _ in $(seq 50); do [ -s "$top/silent.port" ] && break; sleep 0.1; done
  silent_port=$(cat "$top/silent.port")
}

# Waits up to 10 s for a window whose title matches; prints its id.
window_named() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

keys() { xdotool key --clearmodifiers "$@"; sleep 0.3; }

# Waits up to 10 s until no visible window's title matches: a key pressed while a box is still
# closing on a loaded machine would go to the box.
window_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Steps that lead to what is open when the end comes.
open_completion() { keys Down Return; window_named '^Připojení k datovému zdroji$' >/dev/null; }
open_box() { keys alt+t; window_named '^Information$' >/dev/null; }
start_fill() {
  keys Down Return
  keys alt+v
  window_named '^Information$' >/dev/null
  keys Return
  window_gone '^Information$'
  keys alt+g
}
fill_running() {
  # SQLite3 keeps its rollback journal while the accounts' transaction is open; the servers'
  # fills last seconds.
  if [ "$driver" = SQLite3 ]; then
    for _ in $(seq 300); do [ -e "$folder/k.db-journal" ] && return 0; sleep 0.01; done
    return 1
  fi
  sleep 1
}
connect_silent() { keys Down Return; sleep 1; }

# name | driver | connection string | steps | how it is ended
if [ "$group" = core ]; then
  cases=(
    "completion dialog|SQLite3|Driver={SQLite3};Database=/nonexistent/k.db|open_completion|TERM"
    "message box|SQLite3|Driver={SQLite3};Database=FOLDER/k.db|open_box|TERM"
    "fill|SQLite3|Driver={SQLite3};Database=FOLDER/k.db|start_fill fill_running|TERM"
    "fill, SIGINT|SQLite3|Driver={SQLite3};Database=FOLDER/k.db|start_fill fill_running|INT"
    "message box, SIGHUP|SQLite3|Driver={SQLite3};Database=FOLDER/k.db|open_box|HUP"
    "fill, window closed|SQLite3|Driver={SQLite3};Database=FOLDER/k.db|start_fill fill_running|close"
    "fill, window closed, answered no|SQLite3|Driver={SQLite3};Database=FOLDER/k.db|start_fill fill_running|close, no"
    "fill, window closed, answered yes after its end|SQLite3|Driver={SQLite3};Database=FOLDER/k.db|start_fill fill_running|close after the end"
    "connect to a silent server|PostgreSQL Unicode|Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=SILENT;Database=k;Uid=k;Pwd=k|connect_silent|TERM"
  )
else
  cases=(
    "completion dialog|MariaDB Unicode|${KALVAR_TEST_CONN_MARIADB/Pwd=/Pwd=wrong}|open_completion|TERM"
    "message box|MariaDB Unicode|$KALVAR_TEST_CONN_MARIADB|open_box|TERM"
    "fill|MariaDB Unicode|$KALVAR_TEST_CONN_MARIADB|start_fill fill_running|TERM"
    "fill, window closed|MariaDB Unicode|$KALVAR_TEST_CONN_MARIADB|start_fill fill_running|close"
    # MariaDB Connector/ODBC 3.1.15 ignores the login timeout; the CONN_TIMEOUT the program adds
    # ends its wait after 15 s, and the signal comes long before.
    "connect to a silent server|MariaDB Unicode|Driver={MariaDB Unicode};Server=127.0.0.1;Port=SILENT;Database=k;Uid=k;Pwd=k|connect_silent|TERM"
  )
fi

for entry in "${cases[@]}"; do
  IFS='|' read -r name driver connection steps ending <<<"$entry"
  case="$name ($driver)"
  folder=$top/case$RANDOM
  mkdir "$folder"
  connection=${connection//FOLDER/$folder}
  if [[ $connection == *SILENT* ]]; then
    start_silent_server
    connection=${connection//SILENT/$silent_port}
  fi
  [ "$group" = MariaDB ] && mariadb_query "DROP TABLE IF EXISTS history, accounts, tellers, branches" >/dev/null
  printf '[General]\nDriver=%s\nConnectionString=%s\n' "$driver" "$connection" >"$folder/Options.ini"
  (cd "$folder" && exec "$program" >"$folder/output.txt" 2>&1) &
  pid=$!
  if ! main=$(window_named '^Kalvar$'); then
    fail "no window"
    kill -KILL "$pid" 2>/dev/null || true
    continue
  fi
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep 0.5
  for step in $steps; do $step || fail "step $step did not get there"; done
  if [[ $ending == close* ]]; then
    # Openbox closes the focused window on Alt+F4 with WM_DELETE_WINDOW, as a user's click on
    # the title bar's close button does. During an operation the program asks first, "Ne" the
    # default.
    xdotool key alt+F4
    window_named '^Ukončení programu$' >/dev/null || fail "no question before the end"
  fi
  if [ "$ending" = "close after the end" ]; then
    # The question stays open while the fill ends under it; the answer still holds.
    for _ in $(seq 3000); do [ -e "$folder/k.db-journal" ] || break; sleep 0.01; done
    [ -e "$folder/k.db-journal" ] && fail "the fill did not end"
    sleep 0.5
    window_named '^Ukončení programu$' >/dev/null || fail "the question closed by itself"
    ending=close
  fi
  if [ "$ending" = "close, no" ]; then
    keys Return
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "ended although the answer was no"
    ending=TERM
  fi
  start=$(date +%s%N)
  if [ "$ending" = close ]; then
    xdotool key alt+a
  else
    kill -"$ending" "$pid"
  fi
  status=0
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "still running 2 s after the end was asked for"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" || status=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  [ "$status" -eq 0 ] || fail "exit status $status"
  # As it was, or with the string the driver completed at connect (SQLite3 ODBC adds its options),
  # written whole: the section and both keys, nothing half-written beside it.
  grep -qxF "Driver=$driver" "$folder/Options.ini" &&
    [ "$(head -n 1 "$folder/Options.ini")" = "[General]" ] &&
    [ "$(grep -c '^ConnectionString=.' "$folder/Options.ini")" = 1 ] &&
    [ "$(wc -l <"$folder/Options.ini")" = 3 ] || fail "Options.ini not whole: $(cat "$folder/Options.ini")"
  [ "$(ls "$folder" | grep -c '^Options')" = 1 ] || fail "files beside Options.ini: $(ls "$folder")"
  if [ "$group" = MariaDB ]; then
    sessions=$(mariadb_sessions)
    [ "$sessions" = 0 ] || fail "$sessions session(s) left on the server"
    # The table being written when the end came is rolled back, not left cut short.
    if [[ $steps == *start_fill* ]]; then
      rows=$(mariadb_query "SELECT COUNT(*) FROM accounts")
      [ "$rows" = 0 ] || fail "$rows accounts left from the fill cut short"
    fi
  fi
  if [ -n "$silent" ]; then kill "$silent" 2>/dev/null || true; silent=""; fi
  echo "ending: $case: $ending ended the program in $elapsed ms, status $status"
done
[ "$failures" -eq 0 ] || exit 1
echo "ending: every case ended within 2 s with status 0 and its settings whole"

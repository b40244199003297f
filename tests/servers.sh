#!/usr/bin/env bash
# Throwaway PostgreSQL and MariaDB servers for the test suite.
#
#   servers.sh start DIR      initialise and start both, write DIR/env.sh
#   servers.sh stop DIR       stop both (fine if either is already gone)
#   servers.sh stop-pg|start-pg|stop-mariadb|start-mariadb DIR
#                             restart one server on the same port and data,
#                             for fault tests; needs a previous "start"
#
# Everything lives in DIR; the caller creates and removes it.  Servers
# listen on 127.0.0.1 only, on ports picked at start, plus a unix socket in
# DIR used for administration.
set -euo pipefail

PG_BIN=${KALVAR_PG_BIN:-/usr/lib/postgresql/15/bin}
WAIT_SECS=60
TEST_USER=kalvar

log() { printf 'servers: %s\n' "$*" >&2; }
die() { printf 'servers: error: %s\n' "$*" >&2; exit 1; }

usage() {
    die "usage: $0 {start|stop|start-pg|stop-pg|start-mariadb|stop-mariadb} DIR"
}

# Print the end of a server log so a failed start explains itself.
show_log() {
    if [[ -f $1 ]]; then
        printf -- '--- last lines of %s ---\n' "$1" >&2
        tail -n 30 "$1" >&2 || true
    fi
}

# Single-quote a value for the generated env.sh.
shquote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

random_password() {
    local pw=''
    while (( ${#pw} < 20 )); do
        pw+=$(head -c 256 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9')
    done
    printf '%s' "${pw:0:20}"
}

port_in_use() {
    # Something already listening answers the connect.
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then
        return 0
    fi
    # Any socket bound to it, listening or not, would still make bind fail.
    if command -v ss >/dev/null 2>&1 &&
        ss -Htan 2>/dev/null | awk '{print $4}' | grep -q -E "[:.]$1\$"; then
        return 0
    fi
    return 1
}

# Pick a free port below the ephemeral range, so outgoing connections made
# meanwhile cannot grab it before the server binds.
free_port() {
    local avoid=${1:-0} low=10000 high=32767 port i
    if [[ -r /proc/sys/net/ipv4/ip_local_port_range ]]; then
        read -r i _ </proc/sys/net/ipv4/ip_local_port_range
        if (( i - 1 > low + 1000 )); then high=$(( i - 1 )); fi
    fi
    for (( i = 0; i < 200; i++ )); do
        port=$(shuf -i "$low-$high" -n 1)
        if (( port != avoid )) && ! port_in_use "$port"; then
            printf '%s' "$port"
            return 0
        fi
    done
    die "no free TCP port found on 127.0.0.1"
}

set_paths() {
    DIR=$1
    PG_DIR=$DIR/pg
    PG_DATA=$PG_DIR/data
    PG_LOG=$PG_DIR/server.log
    MA_DIR=$DIR/mariadb
    MA_DATA=$MA_DIR/data
    MA_CNF=$MA_DIR/my.cnf
    MA_SOCK=$MA_DIR/mariadb.sock
    MA_PID=$MA_DIR/mariadb.pid
    MA_LOG=$MA_DIR/server.log
}

# Caller's client settings must not redirect our admin connections.
unset PGHOST PGPORT PGUSER PGDATABASE PGPASSWORD PGSERVICE MYSQL_PWD MYSQL_HOST MYSQL_TCP_PORT

as_pg() { runuser -u postgres -- "$@"; }

pg_port() {
    sed -n 's/^port = \([0-9]*\)$/\1/p' "$PG_DATA/postgresql.conf" | tail -n 1
}

pg_running() {
    [[ -f $PG_DATA/PG_VERSION ]] && as_pg "$PG_BIN/pg_ctl" status -D "$PG_DATA" >/dev/null 2>&1
}

init_pg() {
    local port=$1
    log "initialising PostgreSQL in $PG_DATA (port $port)"
    install -d -o postgres -g postgres -m 700 "$PG_DIR"
    if ! as_pg "$PG_BIN/initdb" -D "$PG_DATA" -U postgres --encoding=UTF8 --locale=C \
        --auth-local=peer --auth-host=scram-sha-256 >"$PG_DIR/initdb.log" 2>&1; then
        show_log "$PG_DIR/initdb.log"
        die "initdb failed"
    fi
    cat >>"$PG_DATA/postgresql.conf" <<EOF

# kalvar test server
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$PG_DIR'
password_encryption = 'scram-sha-256'
fsync = off
EOF
    # Admin over the socket by peer, everyone else by password over TCP.
    cat >"$PG_DATA/pg_hba.conf" <<EOF
local all postgres peer
host  all all 127.0.0.1/32 scram-sha-256
EOF
}

start_pg() {
    [[ -f $PG_DATA/PG_VERSION ]] || die "no PostgreSQL data in $PG_DATA; run '$0 start' first"
    if pg_running; then
        log "PostgreSQL already running"
        return 0
    fi
    local port
    port=$(pg_port)
    log "starting PostgreSQL on 127.0.0.1:$port"
    if ! as_pg "$PG_BIN/pg_ctl" start -D "$PG_DATA" -l "$PG_LOG" -w -t "$WAIT_SECS" \
        >>"$PG_DIR/pg_ctl.log" 2>&1; then
        show_log "$PG_LOG"
        die "PostgreSQL did not accept connections within ${WAIT_SECS}s"
    fi
    if ! "$PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$port" -t "$WAIT_SECS"; then
        show_log "$PG_LOG"
        die "PostgreSQL is not reachable on 127.0.0.1:$port"
    fi
}

stop_pg() {
    if ! pg_running; then
        log "PostgreSQL not running"
        return 0
    fi
    log "stopping PostgreSQL"
    if ! as_pg "$PG_BIN/pg_ctl" stop -D "$PG_DATA" -m fast -w -t "$WAIT_SECS" \
        >>"$PG_DIR/pg_ctl.log" 2>&1; then
        show_log "$PG_LOG"
        printf 'servers: error: PostgreSQL did not stop within %ss\n' "$WAIT_SECS" >&2
        return 1
    fi
}

setup_pg() {
    local pw=$1
    log "creating PostgreSQL user $TEST_USER and databases"
    # SQL on stdin keeps the password off the command line.
    if ! as_pg "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_DIR" -p "$(pg_port)" \
        -U postgres -d postgres >>"$PG_DIR/setup.log" 2>&1 <<EOF; then
CREATE ROLE $TEST_USER LOGIN PASSWORD '$pw';
CREATE DATABASE kalvar_ansi OWNER $TEST_USER;
CREATE DATABASE kalvar_unicode OWNER $TEST_USER;
EOF
        show_log "$PG_DIR/setup.log"
        die "PostgreSQL setup failed"
    fi
}

ma_client() { mariadb --no-defaults --socket="$MA_SOCK" -u root "$@"; }

# PID of our mariadbd, if it is alive; checked against the command line so a
# stale pid file cannot make us signal an unrelated process.
ma_pid() {
    local pid
    [[ -f $MA_PID ]] || return 1
    read -r pid <"$MA_PID" || return 1
    [[ $pid =~ ^[0-9]+$ ]] || return 1
    [[ -r /proc/$pid/cmdline ]] || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "--defaults-file=$MA_CNF" || return 1
    printf '%s' "$pid"
}

init_mariadb() {
    local port=$1
    log "initialising MariaDB in $MA_DATA (port $port)"
    install -d -o mysql -g mysql -m 700 "$MA_DIR"
    cat >"$MA_CNF" <<EOF
[mysqld]
user = mysql
datadir = $MA_DATA
socket = $MA_SOCK
pid-file = $MA_PID
log-error = $MA_LOG
port = $port
bind-address = 127.0.0.1
character-set-server = utf8mb4
collation-server = utf8mb4_unicode_ci
innodb_buffer_pool_size = 64M
innodb_flush_log_at_trx_commit = 2
EOF
    chown mysql:mysql "$MA_CNF"
    if ! mariadb-install-db --defaults-file="$MA_CNF" --user=mysql --datadir="$MA_DATA" \
        --skip-test-db >"$MA_DIR/install-db.log" 2>&1; then
        show_log "$MA_DIR/install-db.log"
        die "mariadb-install-db failed"
    fi
}

start_mariadb() {
    [[ -d $MA_DATA/mysql ]] || die "no MariaDB data in $MA_DATA; run '$0 start' first"
    if ma_pid >/dev/null; then
        log "MariaDB already running"
        return 0
    fi
    local port pid i
    port=$(sed -n 's/^port = \([0-9]*\)$/\1/p' "$MA_CNF")
    log "starting MariaDB on 127.0.0.1:$port"
    rm -f "$MA_PID"
    # Own session: the server must outlive this script and the caller's ^C.
    setsid mariadbd --defaults-file="$MA_CNF" </dev/null >>"$MA_LOG" 2>&1 &
    pid=$!
    for (( i = 0; i < WAIT_SECS * 4; i++ )); do
        if ma_client -e 'SELECT 1' >/dev/null 2>&1 &&
            (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            show_log "$MA_LOG"
            die "MariaDB exited during startup"
        fi
        sleep 0.25
    done
    show_log "$MA_LOG"
    die "MariaDB did not accept connections within ${WAIT_SECS}s"
}

stop_mariadb() {
    local pid i
    if ! pid=$(ma_pid); then
        log "MariaDB not running"
        return 0
    fi
    log "stopping MariaDB"
    if ! mariadb-admin --no-defaults --socket="$MA_SOCK" -u root shutdown >/dev/null 2>&1; then
        kill -TERM "$pid" 2>/dev/null || true
    fi
    for (( i = 0; i < WAIT_SECS * 4; i++ )); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.25
    done
    show_log "$MA_LOG"
    printf 'servers: error: MariaDB (pid %s) did not stop within %ss\n' "$pid" "$WAIT_SECS" >&2
    return 1
}

setup_mariadb() {
    local pw=$1
    log "creating MariaDB user $TEST_USER and database"
    # TCP from 127.0.0.1 may be matched as either host, depending on name
    # resolution, so both accounts exist with the same password.
    if ! ma_client >>"$MA_DIR/setup.log" 2>&1 <<EOF; then
CREATE USER '$TEST_USER'@'127.0.0.1' IDENTIFIED BY '$pw';
CREATE USER '$TEST_USER'@'localhost' IDENTIFIED BY '$pw';
CREATE DATABASE kalvar CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
GRANT ALL PRIVILEGES ON kalvar.* TO '$TEST_USER'@'127.0.0.1';
GRANT ALL PRIVILEGES ON kalvar.* TO '$TEST_USER'@'localhost';
EOF
        show_log "$MA_DIR/setup.log"
        die "MariaDB setup failed"
    fi
}

stop_all() {
    local rc=0
    stop_pg || rc=1
    stop_mariadb || rc=1
    return "$rc"
}

# On a failed start, leave nothing running behind.
start_cleanup() {
    local rc=$?
    trap - EXIT
    if (( rc != 0 )); then
        log "start failed; stopping what was started"
        stop_all || true
    fi
    exit "$rc"
}

write_env() {
    local pg_port=$1 ma_port=$2 pw=$3 tmp
    tmp=$DIR/env.sh.tmp
    (
        umask 077
        {
            echo "# Generated by tests/servers.sh; source it."
            echo "export KALVAR_TEST_PG_PORT=$pg_port"
            echo "export KALVAR_TEST_MARIADB_PORT=$ma_port"
            echo "export KALVAR_TEST_USER=$(shquote "$TEST_USER")"
            echo "export KALVAR_TEST_PASSWORD=$(shquote "$pw")"
            echo "export KALVAR_TEST_CONN_PGANSI=$(shquote "Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=$pg_port;Database=kalvar_ansi;Uid=$TEST_USER;Pwd=$pw")"
            echo "export KALVAR_TEST_CONN_PGUNICODE=$(shquote "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$pg_port;Database=kalvar_unicode;Uid=$TEST_USER;Pwd=$pw")"
            echo "export KALVAR_TEST_CONN_MARIADB=$(shquote "Driver={MariaDB Unicode};Server=127.0.0.1;Port=$ma_port;Database=kalvar;Uid=$TEST_USER;Pwd=$pw")"
        } >"$tmp"
    )
    chmod 600 "$tmp"
    mv -f "$tmp" "$DIR/env.sh"
}

cmd_start() {
    local pg_port ma_port pw
    [[ $(id -u) -eq 0 ]] || die "must run as root (servers run as users postgres and mysql)"
    id postgres >/dev/null 2>&1 || die "no 'postgres' user; install postgresql-15"
    id mysql >/dev/null 2>&1 || die "no 'mysql' user; install mariadb-server"
    [[ -x $PG_BIN/initdb ]] || die "$PG_BIN/initdb not found; install postgresql-15"
    command -v mariadbd >/dev/null 2>&1 || die "mariadbd not found; install mariadb-server"
    if [[ -n $(ls -A "$DIR") ]]; then die "$DIR is not empty"; fi

    # mktemp -d gives 700; the server users only need to pass through.
    chmod 711 "$DIR"
    runuser -u postgres -- test -x "$DIR" ||
        die "$DIR is not reachable by user postgres (check parent directory permissions)"
    runuser -u mysql -- test -x "$DIR" ||
        die "$DIR is not reachable by user mysql (check parent directory permissions)"

    trap start_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    pg_port=$(free_port)
    ma_port=$(free_port "$pg_port")
    pw=$(random_password)

    init_pg "$pg_port"
    init_mariadb "$ma_port"
    start_pg
    start_mariadb
    setup_pg "$pw"
    setup_mariadb "$pw"
    write_env "$pg_port" "$ma_port" "$pw"

    trap - EXIT INT TERM
    log "ready; source $DIR/env.sh"
}

main() {
    [[ $# -eq 2 ]] || usage
    # The servers run as the users postgres and mysql: a user's call goes through sudo (the test
    # command asks its password once and keeps it fresh).
    if [[ $(id -u) -ne 0 ]] && command -v sudo >/dev/null 2>&1; then
        exec sudo -- bash "$0" "$@"
    fi
    local cmd=$1 dir=$2
    case $cmd in
        start) mkdir -p -- "$dir" ;;
        stop|start-pg|stop-pg|start-mariadb|stop-mariadb)
            [[ -d $dir ]] || { [[ $cmd == stop* ]] && { log "$dir does not exist; nothing to stop"; exit 0; }; die "$dir does not exist"; } ;;
        *) usage ;;
    esac
    dir=$(cd -- "$dir" && pwd -P)
    # Server configs cannot carry these, and unix socket paths are short.
    [[ $dir != *[\'\"\\[:space:]]* ]] || die "DIR must not contain quotes, backslashes or spaces: $dir"
    (( ${#dir} <= 80 )) || die "DIR path too long for unix sockets: $dir"
    set_paths "$dir"
    # Keep the server users from tripping over an unreadable cwd.
    cd /

    case $cmd in
        start) cmd_start ;;
        stop) stop_all ;;
        start-pg) start_pg ;;
        stop-pg) stop_pg ;;
        start-mariadb) start_mariadb ;;
        stop-mariadb) stop_mariadb ;;
    esac
}

main "$@"

#!/usr/bin/env bash
# Installs what the build and the tests need, builds the suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, starts the PostgreSQL and MariaDB test servers, runs every test
# and stops the servers. Exits non-zero on any failure. Run as a user, it asks sudo only for
# what needs root: apt-get, the test servers (they run as the users postgres and mysql) and the
# package test (dpkg -i); as root it runs all of it itself.
#
#   KALVAR_TEST_DRIVERS="SQLite3"  runs only the driver-free tests and those of the named drivers
#                                  (SQLite3 PostgreSQLANSI PostgreSQLUnicode MariaDB); servers
#                                  are started only when a server's driver is named.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${build_packages[@]}" "${test_packages[@]}"

drivers=${KALVAR_TEST_DRIVERS:-SQLite3 PostgreSQLANSI PostgreSQLUnicode MariaDB}
build=build-test
cmake --preset test -B "$build" >/dev/null
cmake --build "$build" --parallel

echo "test: checking the format of the sources" >&2
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# sudo's password asked once, at the start, and kept fresh while the tests stop and start the
# servers.
keeper=""
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
  sudo -v
  (while sleep 60; do sudo -n -v 2>/dev/null || exit; done) &
  keeper=$!
fi
servers=""
stop_servers() {
  [ -z "$keeper" ] || kill "$keeper" 2>/dev/null || true
  if [ -n "$servers" ]; then
    bash tests/servers.sh stop "$servers" || true
    rm -rf "$servers"
  fi
}
trap stop_servers EXIT
case " $drivers " in
  *" PostgreSQL"* | *" MariaDB "*)
    servers=$(mktemp -d)
    bash tests/servers.sh start "$servers"
    # shellcheck disable=SC1091
    source "$servers/env.sh"
    # The fault tests stop and start these servers.
    export KALVAR_TEST_SERVERS_DIR=$servers
    ;;
esac
# Only the drivers asked for: an unset connection string makes a server's suite skip.
case " $drivers " in *" PostgreSQLANSI "*) ;; *) unset KALVAR_TEST_CONN_PGANSI ;; esac
case " $drivers " in *" PostgreSQLUnicode "*) ;; *) unset KALVAR_TEST_CONN_PGUNICODE ;; esac
case " $drivers " in *" MariaDB "*) ;; *) unset KALVAR_TEST_CONN_MARIADB ;; esac

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

bash tests/fuzz/run.sh build-fuzz "${KALVAR_FUZZ_SECONDS:-30}"

selected="core|$(echo "$drivers" | tr ' ' '|')"
if [ "$(id -u)" -eq 0 ]; then
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -R "\.(${selected})\$"
else
  # The package test needs root: it runs on its own below, through sudo.
  status=0
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -R "\.(${selected})\$" \
    -E '^package\.' || status=$?
  case " $drivers " in
    *" SQLite3 "*)
      version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
      package_test "$PWD" "$PWD/$build/package-release" "$version" || status=1
      ;;
  esac
  [ "$status" -eq 0 ] || exit "$status"
fi

echo "test: the communicator suite under valgrind's memcheck" >&2
bash tests/valgrind.sh build-valgrind "$drivers"

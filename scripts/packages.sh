# Debian packages of the build, the tests and the program; sourced by the scripts beside it.
# The package test: dpkg-dev and file for CPack's dependency list, lintian, man-db and
# bsdextrautils (col) to read the installed man pages; appstream and netpbm for the AppStream
# entry and its screenshot.
# nlohmann-json3-dev: kalvar-report's JSON file; help2man: the man pages; qt6-tools-dev and
# qt6-l10n-tools: CMake's Qt translation functions with lupdate and lrelease.
build_packages=(cmake ninja-build g++ qt6-base-dev qt6-svg-dev unixodbc unixodbc-dev
  nlohmann-json3-dev help2man qt6-tools-dev qt6-l10n-tools)
# The SQLite3 driver of the default data source, the window's font, Qt's own texts in Czech.
run_packages=(libsqliteodbc fonts-dejavu-core qt6-translations-l10n)
# tdsodbc, odbc-mdbtools: drivers no list here knows, browsed under valgrind; tdsodbc also for
# kalvar-report's connect limit against a server that never answers; odbc-mdbtools also a driver
# that refuses a connect without a diagnostic record. x11-apps and netpbm: screenshots of the
# window's own dialogs (xwd -id, xwdtopnm, pnmtopng). libxml2-utils: xmllint, which holds
# kalvar-report's JUnit file to the schema in tests/report.
test_packages=(libsqliteodbc odbc-postgresql odbc-mariadb tdsodbc odbc-mdbtools postgresql
  mariadb-server googletest libgtest-dev libgmock-dev clang-format clang libclang-rt-14-dev valgrind xvfb xauth
  xdotool x11-utils x11-apps desktop-file-utils openbox python3
  fonts-dejavu-core qt6-translations-l10n appstream netpbm
  dpkg-dev file lintian man-db bsdextrautils libxml2-utils)
# scripts/screenshot.sh: the virtual display, its window manager, and the picture's conversion.
screenshot_packages=(xvfb x11-utils xdotool openbox netpbm fonts-dejavu-core)

# Runs a command as root: as it is when this is root, through sudo otherwise (which asks for
# the password once). Status 77, said on stderr, when there is no sudo to ask.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo -- "$@"
  else
    echo "needs root, and there is no sudo: $*" >&2
    return 77
  fi
}

# Installs the packages that are missing, apt-get as root.
install_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}

# The package test (tests/package.sh) as root: by itself when this is root (CTest runs it),
# through sudo otherwise, the build in it made as the user who asked. Says so when it is
# skipped for want of root.
package_test() {
  local status=0
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
    echo "test: package.SQLite3 skipped: it installs the package, which needs root, and there" \
      "is no sudo; run the test command as root for it" >&2
    return 0
  fi
  echo "test: package.SQLite3 through sudo (dpkg -i needs root)" >&2
  as_root env "PATH=$PATH" bash tests/package.sh "$@" || status=$?
  if [ "$status" -eq 77 ]; then
    echo "test: package.SQLite3 skipped: it did not get root" >&2
    return 0
  fi
  return "$status"
}

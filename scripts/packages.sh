# Debian packages of the build, the tests and the program; sourced by the scripts beside it.
# nlohmann-json3-dev: kalvar-report's JSON file.
build_packages=(cmake ninja-build g++ qt6-base-dev qt6-svg-dev unixodbc unixodbc-dev
  nlohmann-json3-dev)
# The SQLite3 driver of the default data source, the window's font, Qt's own texts in Czech.
run_packages=(libsqliteodbc fonts-dejavu-core qt6-translations-l10n)
# x11-apps and netpbm: screenshots of the window's own dialogs (xwd -id, xwdtopnm, pnmtopng);
# odbc-mdbtools: a driver that refuses a connect without a diagnostic record.
test_packages=(libsqliteodbc odbc-postgresql odbc-mariadb postgresql mariadb-server
  googletest libgtest-dev libgmock-dev clang-format clang libclang-rt-14-dev valgrind xvfb xauth
  xdotool x11-utils x11-apps netpbm desktop-file-utils openbox python3
  fonts-dejavu-core qt6-translations-l10n odbc-mdbtools)

# Installs the packages that are missing, with sudo when not root.
install_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}

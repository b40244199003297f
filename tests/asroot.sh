#!/usr/bin/env bash
# The test command's way to root (scripts/packages.sh), with id and sudo stood in for, as this
# machine has one user only: a user's apt-get and package test go through sudo, root's run as
# they are, and a user without sudo is told that the package test is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
failed=0
fail() {
  echo "asroot: $*" >&2
  failed=1
}
# stand_in KIND UID: a folder of commands for PATH. Each logs how it was called; sudo and
# apt-get do nothing else, dpkg-query finds nothing installed.
stand_in() {
  local folder=$fake/$1
  mkdir -p "$folder"
  printf '#!/bin/sh\necho %s\n' "$2" >"$folder/id"
  for command in sudo apt-get env dpkg-query; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/log"\n' "$command" "$fake/$1" >"$folder/$command"
  done
  printf '#!/bin/sh\nexit 1\n' >>"$folder/dpkg-query"
  chmod +x "$folder"/*
}
# run KIND FUNCTION ARGUMENT...: the function of scripts/packages.sh with only the stand-ins and
# the shell's own commands on PATH; stderr into KIND/err.
run() {
  local kind=$1
  shift
  : >"$fake/$kind/log"
  PATH="$fake/$kind" /bin/bash -c 'source scripts/packages.sh && "$@"' run "$@" \
    2>"$fake/$kind/err" || fail "$kind: $1 failed: $(cat "$fake/$kind/err")"
}

stand_in user 1000
printf '#!/bin/sh\nexec /bin/grep "$@"\n' >"$fake/user/grep"
chmod +x "$fake/user/grep"
run user install_packages some-package
grep -qx 'sudo -- apt-get update -q' "$fake/user/log" || fail "user: apt-get update not through sudo"
grep -q '^sudo -- env DEBIAN_FRONTEND=noninteractive apt-get install .* some-package$' \
  "$fake/user/log" || fail "user: apt-get install not through sudo: $(cat "$fake/user/log")"
run user package_test /src /build 1.0
grep -q '^sudo -- env PATH=.* bash tests/package.sh /src /build 1.0$' "$fake/user/log" ||
  fail "user: the package test not through sudo: $(cat "$fake/user/log")"

stand_in root 0
cp "$fake/user/grep" "$fake/root/grep"
run root install_packages some-package
! grep -q '^sudo' "$fake/root/log" || fail "root: sudo asked: $(cat "$fake/root/log")"
grep -q '^env DEBIAN_FRONTEND=noninteractive apt-get install' "$fake/root/log" ||
  fail "root: apt-get install not run: $(cat "$fake/root/log")"

stand_in nosudo 1000
rm "$fake/nosudo/sudo"
run nosudo package_test /src /build 1.0
grep -q 'package.SQLite3 skipped: .*needs root.*no sudo' "$fake/nosudo/err" ||
  fail "no sudo: the skip not said: $(cat "$fake/nosudo/err")"
[ ! -s "$fake/nosudo/log" ] || fail "no sudo: ran $(cat "$fake/nosudo/log")"

[ "$failed" -eq 0 ] || exit 1
echo "asroot: sudo for apt-get and the package test as a user, none as root, a skip said"

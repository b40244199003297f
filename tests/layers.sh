#!/usr/bin/env bash
# The build keeps the layers apart: a source of a library that includes a header of a layer the
# library does not link fails to compile ("No such file"), and one that includes a header of what
# it links compiles. Each case is a probe target of the build tree (tests/CMakeLists.txt).
#
#   layers.sh BUILD-DIR TARGET:allowed|refused:HEADER...
set -euo pipefail
build=$1
shift
status=0
for probe in "$@"; do
  IFS=: read -r target expected header <<<"$probe"
  result=0
  output=$(cmake --build "$build" --target "$target" 2>&1) || result=$?
  if [ "$expected" = allowed ]; then
    if [ "$result" -ne 0 ]; then
      echo "layers: $target could not include $header:" >&2
      printf '%s\n' "$output" | tail -20 >&2
      status=1
    fi
  elif [ "$result" -eq 0 ] || ! grep -qF "$header: No such file or directory" <<<"$output"; then
    echo "layers: $target included $header, which it does not link (status $result):" >&2
    printf '%s\n' "$output" | tail -20 >&2
    status=1
  fi
  echo "layers: $target $expected $header"
done
exit $status

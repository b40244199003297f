#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz/CMakeLists.txt) with clang's libFuzzer, AddressSanitizer and
# UBSan in a build directory of their own, and runs each for a bounded time.
# Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$1
seconds=${2:-30}
targets=(connectionstring_fuzz settingsfile_fuzz baseline_fuzz)
cmake --preset fuzz -B "$out" >/dev/null
cmake --build "$out" --parallel --target "${targets[@]}" >/dev/null

run() {
  local name=$1
  mkdir -p "$out/$name-corpus"
  # A target whose inputs have a shape of their own starts from a file of that shape.
  if [ -d "tests/fuzz/seeds/$name" ]; then cp tests/fuzz/seeds/"$name"/* "$out/$name-corpus/"; fi
  echo "fuzz: $name for ${seconds}s" >&2
  if ! (cd "$out" && "tests/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
    "$name-corpus" >"$name.log" 2>&1); then
    tail -40 "$out/$name.log" >&2
    echo "fuzz: $name failed; the input is in $out" >&2
    return 1
  fi
  grep -E 'stat::number_of_executed_units' "$out/$name.log" | sed "s/^/fuzz: $name /" >&2
}

for target in "${targets[@]}"; do run "$target"; done

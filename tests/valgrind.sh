#!/usr/bin/env bash
# Runs the communicator suite once under valgrind's memcheck, one process per driver, and
# kalvar-report on two drivers that are browsed (FreeTDS, MDB Tools); fails on any memory error
# or definite leak. The suite is built without sanitizers in BUILD_DIR.
# Usage: tests/valgrind.sh BUILD_DIR "DRIVER..."
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
drivers=$2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target communicator_tests kalvar_report >/dev/null

pids=()
names=()
for driver in core $drivers; do
  if [ "$driver" = core ]; then filter='-Drivers/*'; else filter="*/$driver-Drivers/Faults.*"; fi
  valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
    --suppressions=tests/valgrind.supp --gen-suppressions=all -q \
    "$build/tests/communicator_tests" --gtest_filter="$filter" >"$build/valgrind-$driver.log" 2>&1 &
  pids+=($!)
  names+=("$driver")
done
# A driver named alone that no list here knows is asked SQLBrowseConnect, which reads memory
# unixODBC 2.3.11 never wrote: it runs in a child process, so the program stays clean (the
# child is another program image, which memcheck does not follow). kalvar-report exits 1: the
# driver alone cannot connect.
for driver in FreeTDS MDBTools; do
  (
    set +e
    valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
      --suppressions=tests/valgrind.supp --gen-suppressions=all -q \
      "$build/app/report/kalvar-report" "Driver={$driver}" >"$build/valgrind-browse-$driver.log" 2>&1
    [ $? -ne 99 ]
  ) &
  pids+=($!)
  names+=("browse-$driver")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "valgrind: ${names[$i]}: $(grep -E '^\[  PASSED  \]' "$build/valgrind-${names[$i]}.log" || echo clean)" >&2
  else
    echo "valgrind: ${names[$i]} failed:" >&2
    tail -60 "$build/valgrind-${names[$i]}.log" >&2
    status=1
  fi
done
exit $status

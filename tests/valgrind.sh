#!/usr/bin/env bash
# Runs the communicator suite once under valgrind's memcheck, one process per driver, and
# kalvar-report on two drivers that are browsed (FreeTDS, MDB Tools) and its parent on SQLite3;
# fails on any memory error or definite leak. All are built without sanitizers in BUILD_DIR.
# Usage: tests/valgrind.sh BUILD_DIR "DRIVER..."
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
drivers=$2
cmake --preset valgrind -B "$build" >/dev/null
cmake --build "$build" --target communicator_tests kalvar-report kalvar_report_selftest >/dev/null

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
# unixODBC 2.3.11 never wrote. The browse runs in a browse child of its own (marked by its
# argument); the suite's core run above holds the process that asks it to memcheck
# (DriverKeywords.DriversBrowsedThroughUnixOdbcLeaveThisProcessClean, on these two drivers).
# Here kalvar-report on them, its connecting children followed and any browse child skipped:
# it exits 1 (the driver alone cannot connect), and any line of memcheck's is a failure.
for driver in FreeTDS MDBTools; do
  (
    set +e
    valgrind --trace-children=yes --trace-children-skip-by-arg='*--browse-child*' \
      --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
      --suppressions=tests/valgrind.supp --gen-suppressions=all -q \
      "$build/app/kalvar-report" --checks timing "Driver={$driver}" \
      >"$build/valgrind-browse-$driver.log" 2>&1
    rc=$?
    [ $rc -ne 99 ] && ! grep -qE '^==[0-9]+== ' "$build/valgrind-browse-$driver.log"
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

# kalvar-report's parent, its children untraced: they crash, hang and are killed on purpose.
scratch=$(mktemp -d)
if valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
  --suppressions=tests/valgrind.supp -q "$build/tests/report/kalvar_report_selftest" \
  --checks selftest,hang,timing --check-timeout 5 --json "$scratch/report.json" \
  "Driver={SQLite3};Database=$scratch/calm.db" "Driver={SQLite3};Database=$scratch/hang.db" \
  >"$build/valgrind-report.log" 2>&1; then
  echo "valgrind: kalvar-report's parent: clean" >&2
else
  echo "valgrind: kalvar-report's parent failed:" >&2
  tail -60 "$build/valgrind-report.log" >&2
  status=1
fi
rm -rf "$scratch"
exit $status

#!/usr/bin/env bash
# Runs window tests on a virtual X display at a fractional scale, where what the screen shows
# can differ from the widgets' own rendering: a line drawn at fractional pixels may vanish.
#
#   scaled.sh WINDOW_TESTS FILTER
set -euo pipefail
tests=$1
filter=$2
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1.5
# libxkbcommon-x11 1.5 strndup()s keymap names that hold no zero byte within their length, which
# strndup allows; ASan's strict string checks would stop the program at its connection to X.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$tests" --gtest_filter="$filter"

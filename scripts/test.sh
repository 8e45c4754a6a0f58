#!/usr/bin/env bash
# Sets up what is missing, builds the developer preset (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test. With clang installed it
# then builds one fuzz target with it, so code clang refuses (the fuzz build's
# compiler) is seen here rather than at the next fuzzing session. Its last line
# tells what the run cost, so every CI log shows how close it comes to its time
# limit, and how many tests skipped themselves (CTest counts a suite that
# skipped every test as passed; the GL tests fail without a GL context unless
# Q_SKIP_WITHOUT_GL=1 asks for skipping, which this script never sets).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"
cd "$root"
start=$SECONDS
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
built=$SECONDS
status=0
ctest --preset dev -j "$jobs" || status=$?
tested=$SECONDS
# CTest's log holds every test program's output; GoogleTest writes one
# "[  SKIPPED ] Suite.Test (N ms)" line per skipped test. Read before any other
# CTest call (even "ctest -N") writes the log anew.
log="$root/build/dev/Testing/Temporary/LastTest.log"
skipped="?"
if [ -f "$log" ]; then
  names="$(sed -n 's/^\[  SKIPPED \] \(.*\) ([0-9]* ms)$/\1/p' "$log" | sort -u)"
  skipped="$(printf '%s' "$names" | grep -c . || true)"
  [ -z "$names" ] || echo "test.sh: skipped: $(printf '%s\n' "$names" | paste -sd ' ')"
fi
if command -v clang++ >/dev/null 2>&1; then
  bash "$root/scripts/fuzz.sh" --build qTextLoader_fuzz || status=1
fi
entries="$(ctest --preset dev -N | sed -n 's/^Total Tests: //p')"
alone="$(cat build/dev/compile-alone/last-run.txt 2>/dev/null || echo "source check unfinished")"
echo "test.sh: build $((built - start)) s, tests $((tested - built)) s, $alone, ${entries:-?} CTest entries, $jobs jobs, $skipped skipped tests"
exit $status

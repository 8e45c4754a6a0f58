#!/usr/bin/env bash
# Sets up what is missing, builds the developer preset (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test. With clang installed it
# then builds one fuzz target with it, so code clang refuses (the fuzz build's
# compiler) is seen here rather than at the next fuzzing session.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
if command -v clang++ >/dev/null 2>&1; then
  bash "$root/scripts/fuzz.sh" --build qTextLoader_fuzz
fi

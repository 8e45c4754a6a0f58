#!/usr/bin/env bash
# Builds the optimised preset and runs every benchmark program (or those named).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
for b in "$root"/build/release/Benchmarks/*_bench; do
  if [ $# -eq 0 ] || [[ " $* " == *" $(basename "$b") "* ]]; then
    "$b" --benchmark_min_time=0.2
  fi
done

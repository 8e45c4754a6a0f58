#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, then runs the one named
# (e.g. qUnicode_fuzz) for the given seconds on a copy of its seed corpus.
#   bash scripts/fuzz.sh                      builds them all
#   bash scripts/fuzz.sh qUnicode_fuzz 120    builds that one, then fuzzes it for 120 s
#   bash scripts/fuzz.sh --build X [Y...]     builds only the targets named
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"
if ! command -v clang++ >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends clang >/dev/null
fi
cd "$root"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DQ_FUZZ=ON -DQ_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DQ_SANITIZE="address;undefined" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
if [ "${1:-}" = "--build" ]; then
  shift
  exec cmake --build build/fuzz -j "$jobs" --target "$@"
fi
if [ $# -ge 1 ]; then
  cmake --build build/fuzz -j "$jobs" --target "$1"
else
  cmake --build build/fuzz -j "$jobs"
  exit 0
fi
target="$(find build/fuzz -type f -name "$1" | head -n 1)"
[ -n "$target" ] || { echo "fuzz: no target named $1" >&2; exit 1; }
seeds="$(find . -path ./build -prune -o -type d -path "*/fuzz/${1%_fuzz}" -print | head -n 1)"
work="build/fuzz/corpus/$1"
mkdir -p "$work"
[ -n "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
exec "$target" -max_total_time="${2:-60}" "$work"

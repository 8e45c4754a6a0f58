#!/usr/bin/env bash
# Builds the soak program (dev preset: address and undefined-behaviour
# sanitizers) and drives the busy level with seeded random input for ten
# minutes, recording the input for replay.
#   bash scripts/soak-busy-level.sh [SEED [SECONDS [RECORDING]]]
# Replay a recording: build/dev/Benchmarks/soak/KBusyLevelSoak --replay RECORDING
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"
seed="${1:-$(date +%s)}"
seconds="${2:-600}"
recording="${3:-build/dev/busy-level-$seed.replay}"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target KBusyLevelSoak
ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
  build/dev/Benchmarks/soak/KBusyLevelSoak --seed "$seed" --seconds "$seconds" --record "$recording"
echo "recorded: $recording"

#!/usr/bin/env bash
# Writes the game engine's ".KWN" malformed-input seed corpus from the rows'
# own seed makers (K/KCore/fuzz/KwnMalformed, one file per seed keyed by row
# name); run it after adding or changing a row, and commit the folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev --target KwnMalformed_seeds -j "$jobs"
exec ./build/dev/K/KCore/KwnMalformed_seeds K/KCore/fuzz/KwnMalformed

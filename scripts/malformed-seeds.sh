#!/usr/bin/env bash
# Writes the local store's file seeds (Platform/Store/fuzz) and the scene
# library's malformed-stream seed corpus from the rows' own
# seed makers (SceneLib/fuzz/LwMalformedStream, one file per seed keyed by row
# name); run it after adding or changing a row, and commit the folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev --target LwMalformedStream_seeds PfStore_seeds -j "$jobs"
./build/dev/Platform/PfStore_seeds Platform/Store/fuzz
exec ./build/dev/SceneLib/LwMalformedStream_seeds SceneLib/fuzz/LwMalformedStream

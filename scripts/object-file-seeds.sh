#!/usr/bin/env bash
# Writes the seed corpora of the text and binary object-file loaders' fuzz
# targets (Common/Serialization/fuzz/qTextLoader and .../qBinaryLoader) from
# objects the savers write; run it after changing a format or a mutation, and
# commit the folders. Minimized crash inputs are added to them by hand.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev --target qObjectFile_seeds -j "$jobs"
seeds=Common/Serialization/fuzz
rm -rf "$seeds/qTextLoader" "$seeds/qBinaryLoader"
mkdir -p "$seeds/qTextLoader" "$seeds/qBinaryLoader"
exec ./build/dev/Common/Serialization/qObjectFile_seeds "$seeds/qTextLoader" "$seeds/qBinaryLoader"

#!/usr/bin/env bash
# Sets up what is missing, builds the optimised preset (the sample content,
# then the program) and starts the program on the resource tree of the repository.
# Arguments go to the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset release >/dev/null
# The content first: the program starts on the tree it writes.
cmake --build --preset release -j "$jobs" --target ZorbContent
cmake --build --preset release -j "$jobs" --target Zorb
exec "$root/build/release/app/Zorb" "$@"

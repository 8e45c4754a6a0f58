#!/usr/bin/env bash
# Sets up what is missing, builds the optimised preset (the program and its
# sample game) and starts the program on the resource tree of the repository.
# Arguments go to the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target Zorb ZorbContent
exec "$root/build/release/app/Zorb" "$@"

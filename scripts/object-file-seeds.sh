#!/usr/bin/env bash
# Writes the seed corpora of the text and binary object-file loaders' fuzz
# targets (Common/Serialization/fuzz/qTextLoader and .../qBinaryLoader) and of
# the virtual stick's (Common/Input/fuzz/qInputVirtualStick), the profile
# list's (Common/Engine/fuzz/qUserProfile), the mesh format's
# (Common/Math/fuzz/qTriangleMesh), the math data's (Common/Math/fuzz/qMathData),
# the parameter sets' (Common/Render/fuzz/qShaderParamSet) and the UI's
# stored objects' (Common/Ui/fuzz/qUiStored) from objects the
# savers write; run it after changing a format or a mutation, and
# commit the folders. Minimized crash inputs are added to them by hand.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev --target qObjectFile_seeds qInputVirtualStick_seeds qUserProfile_seeds qTriangleMesh_seeds qMathData_seeds qShaderParamSet_seeds qUiStored_seeds -j "$jobs"
seeds=Common/Serialization/fuzz
stick=Common/Input/fuzz/qInputVirtualStick
profiles=Common/Engine/fuzz/qUserProfile
meshes=Common/Math/fuzz/qTriangleMesh
params=Common/Render/fuzz/qShaderParamSet
mathdata=Common/Math/fuzz/qMathData
ui=Common/Ui/fuzz/qUiStored
rm -rf "$seeds/qTextLoader" "$seeds/qBinaryLoader" "$stick" "$profiles" "$meshes" "$params" "$mathdata" "$ui"
mkdir -p "$seeds/qTextLoader" "$seeds/qBinaryLoader" "$stick" "$profiles" "$meshes" "$params" "$mathdata" "$ui"
./build/dev/Common/Serialization/qObjectFile_seeds "$seeds/qTextLoader" "$seeds/qBinaryLoader"
./build/dev/Common/Input/qInputVirtualStick_seeds "$stick"
./build/dev/Common/Engine/qUserProfile_seeds "$profiles" Common/Engine/testdata/UserProfiles-1.2.ob
./build/dev/Common/Math/qTriangleMesh_seeds "$meshes"
./build/dev/Common/Math/qMathData_seeds "$mathdata"
./build/dev/Common/Ui/qUiStored_seeds "$ui"
exec ./build/dev/Common/Render/qShaderParamSet_seeds "$params"

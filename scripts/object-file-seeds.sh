#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets whose inputs our own writers
# make (the object-file loaders, and the readers of sticks, profiles, game objects, collision meshes, physical objects, meshes,
# math data, parameter sets, stored sound fades, textures, cube maps, sprite maps, localized texts, resource paths, the reference
# cache, the UI's stored objects, the menu objects, save files, the game's saves, the bitmap fonts, the node files, the graph panel's files and clipboard texts, the animatic data, the program-binary cache, the shader variant lists and the game engine's model names; the cube-map
# and sprite-sheet sources and the video clips: the folders below), from what
# those writers save. Run it after changing a format or a mutation, and commit the
# folders. Minimized crash inputs are added to them by hand, named "found-*":
# those are kept when the rest is written anew.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev --target qObjectFile_seeds qInputVirtualStick_seeds qUserProfile_seeds qEngineData_seeds qTriangleMesh_seeds qMathData_seeds qShaderParamSet_seeds qRenderData_seeds qRenderSource_seeds qTheoraVideo_seeds qLocalText_seeds qResourcePath_seeds qResourceRefClassList_seeds qUiStored_seeds qAudioData_seeds qShaderVariantList_seeds qGameData_seeds qGameEntityStored_seeds qMenuStored_seeds qSaveFile_seeds qBmFont_seeds q2dGraphNodeFile_seeds q2dGraphPanel_seeds qCinematicData_seeds qCinematicGameData_seeds qSoundLibGameData_seeds qCollisionMesh_seeds qPhysicsGameData_seeds qAnimaticData_seeds qScriptGameData_seeds qZ4ModelName_seeds qZ4ObjectFile_seeds qZ4SaveFile_seeds qSystemFont -j "$jobs"
seeds=Common/Serialization/fuzz
stick=Common/Input/fuzz/qInputVirtualStick
profiles=Common/Engine/fuzz/qUserProfile
engine=Common/Engine/fuzz/qEngineData
game=Common/Game/fuzz/qGameData
saves=Common/Game/fuzz/qSaveFile
entity=Common/GameEntity/fuzz/qGameEntityStored
menus=Common/Game/fuzz/qMenuStored
meshes=Common/Math/fuzz/qTriangleMesh
params=Common/Render/fuzz/qShaderParamSet
renderdata=Common/Render/fuzz/qRenderData
rendersource=Common/Render/fuzz/qRenderSource
video=Common/Theora/fuzz/qTheoraVideo
mathdata=Common/Math/fuzz/qMathData
texts=Common/Localization/fuzz/qLocalText
paths=Common/Resource/fuzz/qResourcePath
refs=Common/Resource/fuzz/qResourceRefClassList
ui=Common/Ui/fuzz/qUiStored
glsl=Common/GlEngine/fuzz/qGlslBinaryCache
audio=Common/Audio/fuzz/qAudioData
variants=Common/Render/fuzz/qShaderVariantList
fonts=Common/Render/fuzz/qBmFont
nodefiles=Common/Render/fuzz/q2dGraphNodeFile
graphpanel=Common/Ui/fuzz/q2dGraphPanel
cinematics=Common/Cinematic/fuzz/qCinematicData
cinematicgame=Common/CinematicGame/fuzz/qCinematicGameData
soundlibgame=Common/SoundLibGame/fuzz/qSoundLibGameData
collisionmeshes=Common/Physics/fuzz/qCollisionMesh
physicsgame=Common/PhysicsGame/fuzz/qPhysicsGameData
animatics=Common/AnimaticGame/fuzz/qAnimaticData
scriptgame=Common/ScriptGame/fuzz/qScriptGameData
modelnames=bridge/fuzz/qZ4ModelName
bridgeobjects=bridge/fuzz/qZ4ObjectFile
bridgesaves=bridge/fuzz/qZ4SaveFile
all=("$seeds/qTextLoader" "$seeds/qBinaryLoader" "$stick" "$profiles" "$engine" "$meshes" "$params" "$renderdata" "$rendersource" "$video" "$mathdata" "$texts" "$paths" "$refs" "$ui" "$glsl" "$audio" "$variants" "$fonts" "$game" "$entity" "$saves" "$menus" "$nodefiles" "$graphpanel" "$cinematics" "$cinematicgame" "$soundlibgame" "$collisionmeshes" "$physicsgame" "$animatics" "$scriptgame" "$modelnames" "$bridgeobjects" "$bridgesaves")
kept=$(mktemp -d)
trap 'rm -rf "$kept"' EXIT
for dir in "${all[@]}"; do
  mkdir -p "$kept/$dir"
  find "$dir" -maxdepth 1 -name 'found-*' -exec cp {} "$kept/$dir/" \; 2>/dev/null || true
done
rm -rf "${all[@]}"
mkdir -p "${all[@]}"
for dir in "${all[@]}"; do
  cp -r "$kept/$dir/." "$dir/"
done
./build/dev/Common/Serialization/qObjectFile_seeds "$seeds/qTextLoader" "$seeds/qBinaryLoader"
./build/dev/Common/Input/qInputVirtualStick_seeds "$stick"
./build/dev/Common/Engine/qUserProfile_seeds "$profiles" Common/Engine/testdata/UserProfiles-1.2.ob
./build/dev/Common/Engine/qEngineData_seeds "$engine"
./build/dev/Common/Render/q2dGraphNodeFile_seeds "$nodefiles"
./build/dev/Common/Game/qGameData_seeds "$game"
./build/dev/Common/Game/qSaveFile_seeds "$saves"
./build/dev/Common/GameEntity/qGameEntityStored_seeds "$entity"
./build/dev/Common/Game/qMenuStored_seeds "$menus"
./build/dev/Common/Cinematic/qCinematicData_seeds "$cinematics"
./build/dev/Common/CinematicGame/qCinematicGameData_seeds "$cinematicgame"
./build/dev/Common/SoundLibGame/qSoundLibGameData_seeds "$soundlibgame"
./build/dev/Common/Physics/qCollisionMesh_seeds "$collisionmeshes"
./build/dev/Common/PhysicsGame/qPhysicsGameData_seeds "$physicsgame"
./build/dev/Common/AnimaticGame/qAnimaticData_seeds "$animatics"
./build/dev/Common/ScriptGame/qScriptGameData_seeds "$scriptgame"
./build/dev/bridge/qZ4ModelName_seeds "$modelnames"
./build/dev/bridge/qZ4ObjectFile_seeds "$bridgeobjects"
./build/dev/bridge/qZ4SaveFile_seeds "$bridgesaves"
./build/dev/Common/Math/qTriangleMesh_seeds "$meshes"
./build/dev/Common/Math/qMathData_seeds "$mathdata"
./build/dev/Common/Ui/qUiStored_seeds "$ui"
./build/dev/Common/Ui/q2dGraphPanel_seeds "$graphpanel"
./build/dev/Common/Render/qShaderParamSet_seeds "$params"
./build/dev/Common/Render/qRenderData_seeds "$renderdata"
./build/dev/Common/Render/qRenderSource_seeds "$rendersource"
./build/dev/Common/Render/qShaderVariantList_seeds "$variants"
./build/dev/Common/Theora/qTheoraVideo_seeds "$video"
./build/dev/Common/Localization/qLocalText_seeds "$texts"
./build/dev/Common/Resource/qResourcePath_seeds "$paths"
./build/dev/Common/Audio/qAudioData_seeds "$audio"
./build/dev/Common/Render/qBmFont_seeds "$fonts" ZorbResources/_Cooking/ui/SystemFont.fnt.Font.gen
# A cache file is a little-endian format word and the driver's blob: the
# shapes its check tells apart.
: >"$glsl/empty"
printf '\x01\x00\x00' >"$glsl/short"
printf '\x02\x00\x00\x00blob' >"$glsl/unknown-format"
printf '\x01\x00\x00\x00blob' >"$glsl/usable"
printf '\x40\x87\x00\x00\x00' >"$glsl/usable-one-byte"
# The message-box texts: placeholders whole, lone and empty, icon characters
# whole and cut short, five and more markers, other private characters.
msgtext=bridge/fuzz/qZ4MsgText
mkdir -p "$msgtext"
find "$msgtext" -maxdepth 1 -type f ! -name 'found-*' -delete
printf 'Cost %%R5_COUT_CARTE_POSTALE%% of %%R5_NB_CASQUES%%' >"$msgtext/two-variables"
printf '%%R5_NB_CASQUES%%%%R5_NB_CASQUES%%' >"$msgtext/same-twice"
printf '100 %%' >"$msgtext/lone-percent"
printf '%%' >"$msgtext/percent-only"
printf '%%%%' >"$msgtext/empty-name"
printf '%%R5_CENTRAGE_Y' >"$msgtext/unclosed"
printf 'Press \xee\x80\x80 then \xee\x80\x82' >"$msgtext/icons"
printf '\xee\x80\x80\xee\x80\x81\xee\x80\x82\xee\x80\x87\xee\x80\x88\xee\x80\x89' >"$msgtext/six-icons"
printf '{|}[\\]~{' >"$msgtext/markers"
printf 'a\xee\x80' >"$msgtext/cut-two"
printf '\xee' >"$msgtext/cut-one"
printf '\xee\x80\x83\xee\x80\xee\x80\x80\xee' >"$msgtext/mixed-cut"
printf '%%R5_NB_CASQUES%% \xee\x80\x89 %%VALEUR_DIAMANT%%' >"$msgtext/variable-and-icon"
exec ./build/dev/Common/Resource/qResourceRefClassList_seeds "$refs"

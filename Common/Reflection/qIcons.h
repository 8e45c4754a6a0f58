// Editor icon paths under "Editor/Icon/": the pictures static constructors
// and game-object categories name for their classes. Constant texts only; the
// editor loads the pictures, the game never does.
#pragma once

#include "Common/Kernel/qStr.h"

namespace qIcons
{
// Being constexpr, these texts are ready before dynamic initialisation starts, so a static
// constructor in another source file can use them whatever the initialisation order. Being inline,
// they are one shared object per name across the program. Each path is written in full, so moving
// the folder means editing each line, and a misspelt path still compiles.
inline constexpr qCTStr<char> Actor = "Editor/Icon/Actor.png"_qs;
inline constexpr qCTStr<char> Help = "Editor/Icon/Help.png"_qs;
inline constexpr qCTStr<char> Test = "Editor/Icon/Test.png"_qs;
inline constexpr qCTStr<char> Level = "Editor/Icon/Level.png"_qs;
inline constexpr qCTStr<char> Script = "Editor/Icon/Script.png"_qs;
// The constant's name and the picture's file name need not match. Code refers to the constant, so
// a picture can be swapped by changing the text alone.
inline constexpr qCTStr<char> Sound = "Editor/Icon/speaker-yellow.png"_qs;
inline constexpr qCTStr<char> Particle = "Editor/Icon/particle-16.png"_qs;
inline constexpr qCTStr<char> Fx = "Editor/Icon/fx-16.png"_qs;
// Fx and VFx differ by one letter but name two separate pictures, so mixing them up compiles and
// shows the wrong one.
inline constexpr qCTStr<char> VFx = "Editor/Icon/icon_vfx.png"_qs;
inline constexpr qCTStr<char> Lightning = "Editor/Icon/Lightning.png"_qs;
inline constexpr qCTStr<char> OmniLight = "Editor/Icon/OmniLight.png"_qs;
inline constexpr qCTStr<char> ColMesh = "Editor/Icon/ColMesh.png"_qs;
inline constexpr qCTStr<char> Component = "Editor/Icon/Component.png"_qs;
inline constexpr qCTStr<char> ToolMove = "Editor/Icon/ToolMove.png"_qs;
inline constexpr qCTStr<char> Text = "Editor/Icon/Text.png"_qs;
inline constexpr qCTStr<char> Sync = "Editor/Icon/Sync.png"_qs;
inline constexpr qCTStr<char> Info = "Editor/Icon/Info.png"_qs;
inline constexpr qCTStr<char> Warning = "Editor/Icon/Warning.png"_qs;
inline constexpr qCTStr<char> Error = "Editor/Icon/Error.png"_qs;
// The number in a file name such as this is part of the path and nothing here reads it as a size.
// Keep it when editing, or the path names another file.
inline constexpr qCTStr<char> UiClear = "Editor/Icon/16-clear-X.png"_qs;
inline constexpr qCTStr<char> UiArrowDown = "Editor/Icon/16-arrow-down.png"_qs;
inline constexpr qCTStr<char> UiArrowRight = "Editor/Icon/16-arrow-right.png"_qs;
inline constexpr qCTStr<char> Play = "Editor/Icon/Play.png"_qs;
inline constexpr qCTStr<char> Stop = "Editor/Icon/Stop.png"_qs;
inline constexpr qCTStr<char> Refresh = "Editor/Icon/Refresh.png"_qs;
inline constexpr qCTStr<char> Gear = "Editor/Icon/Gear.png"_qs;
// Eye, EntityCpntSpy and EntityCpntLookAt have three different pictures, so changing one leaves
// the other two alone.
inline constexpr qCTStr<char> Eye = "Editor/Icon/Eye.png"_qs;
inline constexpr qCTStr<char> GameEntityCategory = "Editor/Icon/16-character.png"_qs;
// The window and its find and pick entries are independent paths. Replacing the picture set means
// changing all three.
inline constexpr qCTStr<char> EntitySpyWnd = "Editor/Icon/icon_window_entityspy_32.png"_qs;
inline constexpr qCTStr<char> EntitySpyWndFind = "Editor/Icon/entityspy-find-32.png"_qs;
inline constexpr qCTStr<char> EntitySpyWndPick = "Editor/Icon/entityspy-pick-32.png"_qs;
inline constexpr qCTStr<char> EntityCpntAutoActivate = "Editor/Icon/auto-activate-16.png"_qs;
// The letter case of these paths varies from line to line and matters on a case-sensitive file
// system, so copy a file's name exactly.
inline constexpr qCTStr<char> EntityCpntSavable = "Editor/Icon/Save-icon.png"_qs;
inline constexpr qCTStr<char> EntityCpntDrawDebug = "Editor/Icon/debug-draw-32.png"_qs;
inline constexpr qCTStr<char> EntityCpntSpy = "Editor/Icon/16-eye-opened.png"_qs;
inline constexpr qCTStr<char> EntityCpntLog = "Editor/Icon/TabLog.png"_qs;
inline constexpr qCTStr<char> EntityCpntState = "Editor/Icon/checkbox-tree.png"_qs;
// Not the same picture as Test, which is Test.png.
inline constexpr qCTStr<char> EntityCpntTester = "Editor/Icon/Tester.png"_qs;
inline constexpr qCTStr<char> EntityCpntValueMixer = "Editor/Icon/funnel.png"_qs;
inline constexpr qCTStr<char> EntityCpntRandom = "Editor/Icon/random-16.png"_qs;
inline constexpr qCTStr<char> EntityCpntGameCall = "Editor/Icon/icon_signal_go_32.png"_qs;
inline constexpr qCTStr<char> EntityCpntGpn = "Editor/Icon/gpn.png"_qs;
// The plain detector and its Los variant have separate files, rss.png and rss-target.png, so a
// change to one does not carry over to the other.
inline constexpr qCTStr<char> EntityCpntGpnDetector = "Editor/Icon/rss.png"_qs;
inline constexpr qCTStr<char> EntityCpntGpnDetectorLos = "Editor/Icon/rss-target.png"_qs;
inline constexpr qCTStr<char> EntityCpntGpnAutoDetect = "Editor/Icon/radar-sweep.png"_qs;
inline constexpr qCTStr<char> EntityCpntDespawn = "Editor/Icon/game_dead.png"_qs;
inline constexpr qCTStr<char> EntityCpntAnimClip = "Editor/Icon/jump-across.png"_qs;
inline constexpr qCTStr<char> EntityCpntLookAt = "Editor/Icon/eye-target.png"_qs;
inline constexpr qCTStr<char> EntityCpntRootMotion = "Editor/Icon/stairs-goal.png"_qs;
inline constexpr qCTStr<char> EntityCpntDamage = "Editor/Icon/gooey-impact.png"_qs;
inline constexpr qCTStr<char> EntityCpntHittable = "Editor/Icon/target-dummy.png"_qs;
inline constexpr qCTStr<char> EntityCpntHitPoint = "Editor/Icon/medical-pack.png"_qs;
inline constexpr qCTStr<char> EntityCpntAttackPosComputer = "Editor/Icon/digital-trace.png"_qs;
inline constexpr qCTStr<char> EntityCpntSwipeAttack = "Editor/Icon/wind-slap.png"_qs;
inline constexpr qCTStr<char> EntityCpntProjectileAttack = "Editor/Icon/gunshot.png"_qs;
inline constexpr qCTStr<char> EntityCpntProjectile = "Editor/Icon/dart.png"_qs;
inline constexpr qCTStr<char> EntityCpntKeyController = "Editor/Icon/button-finger.png"_qs;
inline constexpr qCTStr<char> EntityCpntEntitySpawner = "Editor/Icon/teleport.png"_qs;
// These two lack the Entity prefix of the group above, so a search for EntityCpnt misses them.
inline constexpr qCTStr<char> CpntSequence = "Editor/Icon/Sequence.png"_qs;
inline constexpr qCTStr<char> CpntSelector = "Editor/Icon/Selector.png"_qs;
inline constexpr qCTStr<char> Document = "Editor/Icon/Document-icon.png"_qs;
inline constexpr qCTStr<char> UiCopy = "Editor/Icon/icon-copy.png"_qs;
inline constexpr qCTStr<char> UiPaste = "Editor/Icon/icon-paste.png"_qs;
inline constexpr qCTStr<char> Z4Game = "Editor/Icon/icon_Z4_game.png"_qs;
inline constexpr qCTStr<char> Video = "Editor/Icon/Video.png"_qs;
inline constexpr qCTStr<char> Geometry = "Editor/Icon/Geometry.png"_qs;
inline constexpr qCTStr<char> Decal = "Editor/Icon/Decal.png"_qs;
inline constexpr qCTStr<char> Animation = "Editor/Icon/Animation.png"_qs;
inline constexpr qCTStr<char> AnimSet = "Editor/Icon/animset-16.png"_qs;
inline constexpr qCTStr<char> Show = "Editor/Icon/Show.png"_qs;
inline constexpr qCTStr<char> Hide = "Editor/Icon/Hide.png"_qs;
// Options has its own picture and does not share Gear's.
inline constexpr qCTStr<char> Options = "Editor/Icon/16-tool-a.png"_qs;
} // namespace qIcons

// Editor icon paths under "Editor/Icon/": the pictures static constructors
// and game-object categories name for their classes. Constant texts only; the
// editor loads the pictures, the game never does.
#pragma once

#include "Common/Kernel/qStr.h"

namespace qIcons
{
inline constexpr qCTStr<char> Actor = "Editor/Icon/Actor.png"_qs;
inline constexpr qCTStr<char> Help = "Editor/Icon/Help.png"_qs;
inline constexpr qCTStr<char> Test = "Editor/Icon/Test.png"_qs;
inline constexpr qCTStr<char> Level = "Editor/Icon/Level.png"_qs;
inline constexpr qCTStr<char> Script = "Editor/Icon/Script.png"_qs;
inline constexpr qCTStr<char> Sound = "Editor/Icon/speaker-yellow.png"_qs;
inline constexpr qCTStr<char> ColMesh = "Editor/Icon/ColMesh.png"_qs;
inline constexpr qCTStr<char> Component = "Editor/Icon/Component.png"_qs;
inline constexpr qCTStr<char> ToolMove = "Editor/Icon/ToolMove.png"_qs;
inline constexpr qCTStr<char> Text = "Editor/Icon/Text.png"_qs;
inline constexpr qCTStr<char> Sync = "Editor/Icon/Sync.png"_qs;
inline constexpr qCTStr<char> Info = "Editor/Icon/Info.png"_qs;
inline constexpr qCTStr<char> Warning = "Editor/Icon/Warning.png"_qs;
inline constexpr qCTStr<char> Error = "Editor/Icon/Error.png"_qs;
inline constexpr qCTStr<char> UiClear = "Editor/Icon/16-clear-X.png"_qs;
inline constexpr qCTStr<char> UiArrowDown = "Editor/Icon/16-arrow-down.png"_qs;
inline constexpr qCTStr<char> UiArrowRight = "Editor/Icon/16-arrow-right.png"_qs;
} // namespace qIcons

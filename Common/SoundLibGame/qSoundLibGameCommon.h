// What the sound-event level objects share: the editor icons of the audio
// kinds and the reference that makes the linker keep this library's classes.
#pragma once

#include "Common/Kernel/qStr.h"

namespace qIcons
{
inline constexpr qCTStr<char> SoundLib = "Editor/Icon/icon_fmod_32.png"_qs;
inline constexpr qCTStr<char> SoundLibMix = "Editor/Icon/icon_fmod_mix_32.png"_qs;
inline constexpr qCTStr<char> SoundLibCategory = "Editor/Icon/icon_fmod_cat_32.png"_qs;
inline constexpr qCTStr<char> SoundLibStop = "Editor/Icon/16-square-red.png"_qs;
inline constexpr qCTStr<char> SoundLibPlay = "Editor/Icon/Button-Play-icon.png"_qs;
inline constexpr qCTStr<char> SoundLibDesigner = "Editor/Icon/icon_fmod_designer_32.png"_qs;
} // namespace qIcons

int _qForceLoadSoundLibGame();          // 0; does nothing else

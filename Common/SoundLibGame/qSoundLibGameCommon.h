// What the sound-event level objects share: the editor icons of the audio
// kinds and the reference that makes the linker keep this library's classes.
#pragma once

#include "Common/Kernel/qStr.h"

#include <cstdint>

namespace qIcons
{
inline constexpr qCTStr<char> SoundLib = "Editor/Icon/icon_fmod_32.png"_qs;
inline constexpr qCTStr<char> SoundLibMix = "Editor/Icon/icon_fmod_mix_32.png"_qs;
inline constexpr qCTStr<char> SoundLibCategory = "Editor/Icon/icon_fmod_cat_32.png"_qs;
inline constexpr qCTStr<char> SoundLibStop = "Editor/Icon/16-square-red.png"_qs;
inline constexpr qCTStr<char> SoundLibPlay = "Editor/Icon/Button-Play-icon.png"_qs;
inline constexpr qCTStr<char> SoundLibDesigner = "Editor/Icon/icon_fmod_designer_32.png"_qs;
} // namespace qIcons

void* _qForceLoadSoundLibGame();        // null; does nothing else

class qCGameReport;
class qCSoundLibEvent;
class qIGameAtom;

// Editor check of an event (check type 0 only): loads its project when it is
// not loaded and reports a failed project or an event the project lacks.
void _qGameCheckSoundLibEvent(unsigned int a_uCheckType, qCGameReport& a_roReport, qCSoundLibEvent& a_roEvent,
                              qIGameAtom const* a_pAtom, uint64_t a_u64Value);

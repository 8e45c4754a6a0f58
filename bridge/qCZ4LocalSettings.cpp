// The local settings: their stored form, save object, reset, apply and binding rules.
#include "bridge/qCZ4LocalSettings.h"

#include <cmath>

#include "Common/Audio/qAudioModule.h"
#include "Common/Game/qPlatformProfileSelector.h"
#include "Common/Input/qInputModule.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Serialization/qSerializer.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KIL/CKInput.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qIZ4FrontEndHost.h"
#include "bridge/qZ4GameInputDef.h"

// Holds the options as plain fields, with the save object moving them to and from disk through
// Serialize, whose reads depend on the minor version the file was written with. Resets only change
// the fields, and the Apply methods push them on to the audio module, the bridge, the input
// manager and the render settings. Bindings also travel through the input module: resets and loads
// announce a change there, and the handler registered by Initialize removes duplicate keys and
// refreshes the input definitions. Initialize and Terminate pair up around both registrations.
qIMPLEMENT_CLASS(qCZ4LocalSettings);

namespace
{
using K = qSInputKey;
using T = qSZ4LocalTextCommon;
using Z4Input = qSZ4GameInputDef;

struct qSZ4KeyboardControlRow
{
    qSZ4GameInputDef::EType m_eInput;                   // the label is the input's
    unsigned int m_uText;
    qSInputKey::EType m_eKey;
    qSInputKey::EType m_eKeyFr;
};
// Indexed by qSZ4KeyboardControl::EType, so the rows must keep that enum's order. The last column
// swaps A with Q and W with Z, which keeps the same physical keys on an AZERTY keyboard. Each
// column uses a key once only; a reset copies a column as it is, without looking for duplicates.
constexpr qSZ4KeyboardControlRow c_aControls[qSZ4KeyboardControl::Count] = {
    {Z4Input::HeroMoveUp, T::Option_MoveUP, K::KEY_Up, K::KEY_Up},
    {Z4Input::HeroMoveDown, T::Option_MoveDown, K::KEY_Down, K::KEY_Down},
    {Z4Input::HeroMoveLeft, T::Option_MoveLeft, K::KEY_Left, K::KEY_Left},
    {Z4Input::HeroMoveRight, T::Option_MoveRight, K::KEY_Right, K::KEY_Right},
    {Z4Input::HeroPunch, T::Option_Punch, K::KEY_D, K::KEY_D},
    {Z4Input::HeroKick, T::Option_Kick, K::KEY_S, K::KEY_S},
    {Z4Input::HeroGrab, T::Option_Grab, K::KEY_A, K::KEY_Q},
    {Z4Input::HeroJump, T::Option_Jump, K::KEY_Space, K::KEY_Space},
    {Z4Input::HeroSwitch, T::Option_Switch, K::KEY_Shift, K::KEY_Shift},
    {Z4Input::AttackSnibbet, T::Option_Snibbet, K::KEY_V, K::KEY_V},
    {Z4Input::CameraUp, T::Option_CameraUp, K::KEY_W, K::KEY_Z},
    {Z4Input::CameraDown, T::Option_CameraDown, K::KEY_Z, K::KEY_W},
    {Z4Input::CameraLeft, T::Option_CameraLeft, K::KEY_Q, K::KEY_A},
    {Z4Input::CameraRight, T::Option_CameraRight, K::KEY_E, K::KEY_E},
};

// A new stored field needs a higher minor here and a read guarded by that minor at the end of
// Serialize, or older files would be read out of step.
constexpr unsigned int c_uMinorVersion = 6;
// Files before this minor hold the first ten bindings only.
constexpr unsigned int c_uMinorFourteenKeys = 4;
constexpr unsigned int c_uOldKeyCount = 10;
constexpr unsigned int c_uHighestChoice = 2;            // of the quality presets and the difficulties
constexpr unsigned int c_uDefaultChoice = 1;

float LoadedVolume(float a_f, float a_fDefault)
{
    // Tested first because NaN fails both comparisons below and would pass through unchanged.
    // Otherwise 1.7 becomes 1 and -0.2 becomes 0.
    if (std::isnan(a_f))
        return a_fDefault;
    return a_f < 0.0f ? 0.0f : (a_f > 1.0f ? 1.0f : a_f);
}

unsigned int LoadedChoice(unsigned int a_u)
{
    // 0, 1 and 2 pass; 7 becomes 1, the middle choice, rather than the nearest one.
    return a_u > c_uHighestChoice ? c_uDefaultChoice : a_u;
}
} // namespace

qCTStr<char> qSZ4KeyboardControl::GetLabel(unsigned int a_uControl)
{
    return a_uControl < Count ? qSZ4GameInputDef::GetLabel(c_aControls[a_uControl].m_eInput) : qCTStr<char>();
}

unsigned int qSZ4KeyboardControl::GetLocalTextValue(unsigned int a_uControl)
{
    // The two Counts differ: the bare one is the number of controls, the returned one the end of
    // the common texts.
    return a_uControl < Count ? c_aControls[a_uControl].m_uText : static_cast<unsigned int>(qSZ4LocalTextCommon::Count);
}

qSInputKey::EType qSZ4KeyboardControl::GetDefaultKey(unsigned int a_uControl)
{
    return a_uControl < Count ? c_aControls[a_uControl].m_eKey : qSInputKey::KEY_None;
}

qSInputKey::EType qSZ4KeyboardControl::GetDefaultKeyFr(unsigned int a_uControl)
{
    return a_uControl < Count ? c_aControls[a_uControl].m_eKeyFr : qSInputKey::KEY_None;
}

void qCZ4LocalSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Z4 Local Settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinorVersion));
}

bool qCZ4LocalSettings::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving takes the current minor, so every versioned block below is written; loading takes the
    // file's own, so blocks it lacks are skipped and their fields keep the values they had.
    unsigned int const uMinor = bSaving ? c_uMinorVersion : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The order of these calls is the stored layout. The chain stops at the first failure, leaving
    // the fields read before it already changed.
    if (!qISerializable::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_bWindowed, "Windowed")
        || !m_oResolution.Serialize(a_roSerializer, "Resolution") || !a_roSerializer.Serialize(m_sScreenName, "ScreenName")
        || !a_roSerializer.Serialize(m_bVSync, "VSync") || !a_roSerializer.Serialize(m_fSfxVolume, "SfxVolume")
        || !a_roSerializer.Serialize(m_fMusicVolume, "MusicVolume")
        || !a_roSerializer.Serialize(m_fSpeechVolume, "SpeechVolume"))
        return false;
    if (!bSaving)
    {
        m_fSfxVolume = LoadedVolume(m_fSfxVolume, c_fDefaultSfxVolume);
        m_fMusicVolume = LoadedVolume(m_fMusicVolume, c_fDefaultMusicVolume);
        m_fSpeechVolume = LoadedVolume(m_fSpeechVolume, c_fDefaultSpeechVolume);
    }

    // The bindings: a count, then that many keys. A reader keeps those it
    // knows and still reads the others, which would otherwise be taken for
    // the fields after them.
    unsigned int uCount = qSZ4KeyboardControl::Count;
    if (!a_roSerializer.Serialize(uCount, "KeyCount"))
        return false;
    // Refuses a count the remaining input cannot hold before looping on it. The product is taken
    // in 64 bits: in 32 bits, 0x40000000 keys of 4 bytes would wrap to 0 and pass.
    if (!bSaving && uint64_t(uCount) * sizeof(uint32_t) > a_roSerializer.GetRemainingInput())
        return false;
    unsigned int const uKept = uMinor < c_uMinorFourteenKeys ? c_uOldKeyCount : qSZ4KeyboardControl::Count;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // A count of 16 is read in full, but entries 14 and 15 have no slot, so they go through
        // this local and are dropped.
        unsigned int uKey = u < qSZ4KeyboardControl::Count ? static_cast<unsigned int>(m_aeKeyboardControls[u]) : 0u;
        if (!a_roSerializer.Serialize(uKey, "Key"))
            return false;
        // With a file of minor 3 and ten keys, bindings 10 to 13, the camera's, keep their present
        // values.
        if (!bSaving && u < uKept)
            m_aeKeyboardControls[u] = qSInputKey::IsValid(uKey) ? qSInputKey::EType(uKey) : qSInputKey::KEY_None;
    }

    if (uMinor >= 1
        && (!a_roSerializer.Serialize(m_uDifficulty, "Difficulty")
            || !a_roSerializer.Serialize(m_uVideoPromptIndex, "VideoPromptIndex")))
        return false;
    if (uMinor >= 2 && !a_roSerializer.Serialize(m_bSubtitles, "Subtitles"))
        return false;
    if (uMinor >= 3 && !a_roSerializer.Serialize(m_bVibration, "Vibration"))
        return false;
    if (uMinor >= 5
        && (!a_roSerializer.Serialize(m_bDisplayOption2, "DisplayOption2")
            || !a_roSerializer.Serialize(m_uQualityPreset, "QualityPreset")))
        return false;
    if (uMinor >= 6 && !a_roSerializer.Serialize(m_uExtraValue, "ExtraValue"))
        return false;
    if (!bSaving)
    {
        // Runs after the last read, so it also covers values that the file did not contain.
        m_uDifficulty = LoadedChoice(m_uDifficulty);
        m_uQualityPreset = LoadedChoice(m_uQualityPreset);
    }
    return true;
}

qCZ4LocalSettings::~qCZ4LocalSettings()
{
    Terminate();
}

void qCZ4LocalSettings::Initialize()
{
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    m_oSaveHelper.Initialize(this, c_sFileName, ""_qs);
    m_oSaveHelper.m_oLoadingCompletedSignal.Add(this, &qCZ4LocalSettings::_OnLocalSettingsLoaded);
    // Comes before the registration below, so the notification sent by this reset does not reach
    // this object's own handler.
    ResetAllOptions();
    g_oInputsModule.RegisterKeyBindingModifiedNotification(
        qCInputModule::tKeyBindingCb(this, &qCZ4LocalSettings::_OnControlBindingModified));
}

void qCZ4LocalSettings::Terminate()
{
    if (!m_bInitialized)
        return;
    m_bInitialized = false;
    // Removal works with a call object rebuilt from the same object and method, so it must match
    // the one given to Initialize. The flag makes a second call do nothing, which lets the
    // destructor call this after an explicit Terminate.
    g_oInputsModule.UnregisterKeyBindingModifiedNotification(
        qCInputModule::tKeyBindingCb(this, &qCZ4LocalSettings::_OnControlBindingModified));
    m_oSaveHelper.m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(this, &qCZ4LocalSettings::_OnLocalSettingsLoaded));
    m_oSaveHelper.Terminate();
}

void qCZ4LocalSettings::ResetAllOptions()
{
    ResetGraphicOptions();
    ResetAudioOptions();
    ResetControlOptions();
    // Belongs to none of the three groups, so only the full reset touches it.
    m_uVideoPromptIndex = 0;
}

void qCZ4LocalSettings::ResetGraphicOptions()
{
    // Fields only: nothing changes on screen until the options are applied.
    m_bWindowed = false;
    m_oResolution = qCUInt2(0u, 0u);
    m_sScreenName.Clear();
    m_bVSync = true;
    m_bDisplayOption2 = false;
    m_uQualityPreset = c_uDefaultChoice;
}

void qCZ4LocalSettings::ResetAudioOptions()
{
    m_fSfxVolume = c_fDefaultSfxVolume;
    m_fMusicVolume = c_fDefaultMusicVolume;
    m_fSpeechVolume = c_fDefaultSpeechVolume;
    m_bSubtitles = true;
    m_bVibration = true;
}

void qCZ4LocalSettings::ResetControlOptions()
{
    _SetDefaultKeys();
    // Null stands for the whole set, as no single binding was edited.
    g_oInputsModule.NotifyKeyBindingModified(nullptr);
}

void qCZ4LocalSettings::ApplyAudioOptions()
{
    // Without an audio module only the effects volume is skipped; music and speech still reach the
    // bridge.
    if (qIAudioModule* const pAudio = qGetAudioModule())
        pAudio->SetGlobalSoundVolume(m_fSfxVolume);
    qCZ4Bridge::SetMusicVolume(m_fMusicVolume);
    qCZ4Bridge::SetSpeechVolume(m_fSpeechVolume);
}

void qCZ4LocalSettings::ApplyAllOptions()
{
    ApplyAudioOptions();
    if (CKInput* const pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr)
        pInput->ActiveVibration(m_bVibration);
    qCRenderSettings::Grab().m_bVSync = m_bVSync;
    // The cast does no range check: loading keeps the preset within 0 to 2, and code that edits
    // the field directly has to do the same.
    qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::EType(m_uQualityPreset));
}

void qCZ4LocalSettings::_SetDefaultKeys()
{
    // The layout is asked on each call, so a later reset follows the keyboard reported then. The
    // constructor comes through here too, so the input module must already be usable when one of
    // these objects is created.
    bool const bAzerty = g_oInputsModule.IsAzertyKeyboard();
    for (unsigned int u = 0; u < qSZ4KeyboardControl::Count; ++u)
        m_aeKeyboardControls[u] = bAzerty ? qSZ4KeyboardControl::GetDefaultKeyFr(u) : qSZ4KeyboardControl::GetDefaultKey(u);
}

void qCZ4LocalSettings::_OnLocalSettingsLoaded(bool)
{
    // Loaded or not, the bindings the game reads are these now.
    g_oInputsModule.NotifyKeyBindingModified(nullptr);
}

void qCZ4LocalSettings::_OnControlBindingModified(qSInputKey::EType* a_peKey)
{
    // A key bound to one control leaves every other control that held it.
    qSInputKey::EType* const peFirst = m_aeKeyboardControls;
    // The pointer must be the address of the edited slot, with the new key already stored in it.
    // Giving Kick the D key clears Punch, which holds D by default. Null, or a key stored
    // elsewhere, skips the search and only refreshes. Clearing a slot to KEY_None changes no
    // other, since those that match are already KEY_None.
    if (a_peKey && a_peKey >= peFirst && a_peKey < peFirst + qSZ4KeyboardControl::Count)
        for (qSInputKey::EType& reKey : m_aeKeyboardControls)
            if (&reKey != a_peKey && reKey == *a_peKey)
                reKey = qSInputKey::KEY_None;
    qZ4FrontEnd::RefreshInputDefs(*this);
}

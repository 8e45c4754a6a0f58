// The player's machine-local options, saved as "Local Settings" under the
// saves manager's root: the display the game starts with, the quality
// preset, the volumes, subtitles and pad vibration, the 14 keyboard bindings
// of the controls, the difficulty and the video player's prompt choice. It
// lives inside the game object; the options menus edit the fields directly
// and the game applies them. Values read from a file are brought into range
// (keys past the key table: none; a preset or difficulty past 2: 1; volumes
// into 0..1, a NaN volume to its default). Main thread only.
#pragma once

#include "Common/Game/qSavesManager.h"
#include "Common/Input/qInputKey.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qInt2.h"
#include "Common/Serialization/qSerializable.h"

// The keyboard controls, by binding index: the hero's four moves, punch,
// kick, grab, jump, switch, the dog's attack and the camera's four moves.
struct qSZ4KeyboardControl
{
    enum EType : unsigned int
    {
        MoveUp, MoveDown, MoveLeft, MoveRight, Punch, Kick, Grab, Jump, Switch, AttackSnibbet, CameraUp,
        CameraDown, CameraLeft, CameraRight, Count
    };
    // Past the table: an empty id, the value Count, KEY_None.
    static qCTStr<char> GetLabel(unsigned int a_uControl);            // the input id, "Hero Move Up"...
    static unsigned int GetLocalTextValue(unsigned int a_uControl);    // its title among the common texts
    static qSInputKey::EType GetDefaultKey(unsigned int a_uControl);
    static qSInputKey::EType GetDefaultKeyFr(unsigned int a_uControl);   // AZERTY keyboards
};

class qCZ4LocalSettings : public qISerializable
{
    qDECLARE_CLASS(qCZ4LocalSettings, qISerializable, 264259661)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Z4 Local Settings" 1.6
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    static constexpr qCTStr<char> c_sFileName = "Local Settings"_qs;
    static constexpr float c_fDefaultSfxVolume = 0.8f;
    static constexpr float c_fDefaultMusicVolume = 0.6f;
    static constexpr float c_fDefaultSpeechVolume = 1.0f;

    qCZ4LocalSettings() { _SetDefaultKeys(); }         // tells nobody: it may be a loading copy
    qCZ4LocalSettings(qCZ4LocalSettings const&) = delete;
    qCZ4LocalSettings& operator=(qCZ4LocalSettings const&) = delete;
    ~qCZ4LocalSettings() override;                      // still registered: Terminate first

    // The save object on this file with an empty folder, the loading
    // callback, the options reset and the binding notification registered.
    void Initialize();
    void Terminate();
    bool IsInitialized() const { return m_bInitialized; }

    void ResetAllOptions();                             // the difficulty and the extra value keep theirs
    void ResetGraphicOptions();
    void ResetAudioOptions();                           // volumes, subtitles, vibration
    // Every binding to its default for the module's keyboard, then the
    // module hears that the bindings changed.
    void ResetControlOptions();
    // The effects volume to the audio module, music and speech to the bridge.
    void ApplyAudioOptions();
    // The audio, the pad vibration, the vertical sync and the quality preset.
    void ApplyAllOptions();

    qCSaveHelper& GrabSaveHelper() { return m_oSaveHelper; }

    bool m_bWindowed = false;
    qCTString<char> m_sScreenName;                      // empty: the default display
    qCUInt2 m_oResolution = qCUInt2(0u, 0u);            // (0, 0): the display's current size
    bool m_bVSync = true;
    bool m_bDisplayOption2 = false;
    unsigned int m_uQualityPreset = 1;                  // qSPlatformProfile::EType: low, medium, high
    float m_fSfxVolume = c_fDefaultSfxVolume;
    float m_fMusicVolume = c_fDefaultMusicVolume;
    float m_fSpeechVolume = c_fDefaultSpeechVolume;
    bool m_bSubtitles = true;
    bool m_bVibration = true;
    qSInputKey::EType m_aeKeyboardControls[qSZ4KeyboardControl::Count] = {};   // KEY_None: cleared
    unsigned int m_uDifficulty = 0;                     // qSZ4GameDifficulty::EType; no reset changes it
    unsigned int m_uVideoPromptIndex = 0;               // the video player's prompt window, 0 or 1
    qCSaveHelper m_oSaveHelper;
    unsigned int m_uExtraValue = 0;                     // stored and kept, read by nobody

private:
    void _SetDefaultKeys();
    void _OnLocalSettingsLoaded(bool a_bSuccess);
    void _OnControlBindingModified(qSInputKey::EType* a_peKey);

    bool m_bInitialized = false;
};

// The player's machine-local options, saved as "Local Settings" under the
// saves manager's root: here the display choice and size the game starts
// with, the pad vibration, the 14 keyboard bindings of the controls and the
// difficulty. It lives inside the game object; the options menus and the
// rest of the stored options complete it. Main thread only.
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
    // KEY_None past the table.
    static qSInputKey::EType GetDefaultKey(unsigned int a_uControl);
    static qSInputKey::EType GetDefaultKeyFr(unsigned int a_uControl);   // AZERTY keyboards
};

class qCZ4LocalSettings : public qISerializable
{
    qDECLARE_CLASS(qCZ4LocalSettings, qISerializable, 264259661)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Z4 Local Settings" 1.6
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr qCTStr<char> c_sFileName = "Local Settings"_qs;

    qCZ4LocalSettings() { _SetDefaultKeys(); }         // tells nobody: it may be a loading copy
    qCZ4LocalSettings(qCZ4LocalSettings const&) = delete;
    qCZ4LocalSettings& operator=(qCZ4LocalSettings const&) = delete;
    ~qCZ4LocalSettings() override;                      // still registered: Terminate first

    // The save object on this file with an empty folder, the loading
    // callback, the options reset and the binding notification registered.
    void Initialize();
    void Terminate();
    bool IsInitialized() const { return m_bInitialized; }

    void ResetAllOptions();                             // the difficulty keeps its value
    // Every binding to its default for the module's keyboard, then the
    // module hears that the bindings changed.
    void ResetControlOptions();

    qCSaveHelper& GrabSaveHelper() { return m_oSaveHelper; }

    qCTString<char> m_sScreenName;                      // empty: the default display
    qCUInt2 m_oResolution = qCUInt2(0u, 0u);            // (0, 0): the display's current size
    bool m_bVibration = true;
    qSInputKey::EType m_aeKeyboardControls[qSZ4KeyboardControl::Count] = {};   // KEY_None: cleared
    unsigned int m_uDifficulty = 0;
    qCSaveHelper m_oSaveHelper;

private:
    void _SetDefaultKeys();
    void _OnLocalSettingsLoaded(bool a_bSuccess);
    void _OnControlBindingModified(qSInputKey::EType* a_peKey);

    bool m_bInitialized = false;
};

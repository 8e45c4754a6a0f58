// Event categories (the event library's mixing buses, all under "master"),
// the serializable set of settings applied to one at once, and reverb
// presets made the event system's global reverb. Without an event system
// they find nothing and every operation is inert.
#pragma once

#include "Common/AudioSoundLib/qSoundLibEventProject.h"
#include "Common/Serialization/qSerializable.h"

class PfEventCategory;
class qCColor;

namespace qSoundLib
{
extern qCTStr<char> const MasterEventCategoryName;              // "master"
}

class qCUnit;
extern qCUnit c_oSoundLibTonePitchUnit;                         // "t", "tones": the setups' pitch

// The editor's colour of a category name: "master" blue; a valid name dark
// green when the event system has it, orange when not; an invalid name red.
qCColor _qCSoundLibEventCategoryGetNameColor(qCTStr<char> const& a_rsName);

// What a category object or a mix applies to a category; each step only with its flag.
class qCSoundLibEventCategorySetup
{
public:
    qDECLARE_CLASS(qCSoundLibEventCategorySetup, qCNullClass, 8951)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCSoundLibEventCategorySetup() = default;
    explicit qCSoundLibEventCategorySetup(float a_fVolume);    // the defaults with this volume, clamped
    // Seven flags, pitch, volume; a loaded volume is clamped to 0 to 1 (NaN is 1).
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    bool m_bStopAllEvents = false;
    bool m_bApplyMute = false;
    bool m_bApplyPause = false;
    bool m_bApplyPitch = false;
    bool m_bApplyVolume = true;
    bool m_bMute = true;
    bool m_bPause = true;
    float m_fPitch = 1.0f;              // tones
    float m_fVolume = 1.0f;
};

class qCSoundLibEventCategory
{
public:
    qDECLARE_CLASS(qCSoundLibEventCategory, qCNullClass, 8960)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCSoundLibEventCategory() = default;
    qCSoundLibEventCategory(qCSoundLibEventCategory const&) = delete;
    qCSoundLibEventCategory& operator=(qCSoundLibEventCategory const&) = delete;
    ~qCSoundLibEventCategory();

    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // u32 version (0), name

    // Not empty, not ending with "/", and not "master/..." (paths are given below the master).
    static bool IsValidName(qCTStr<char> const& a_rsName);
    bool HasValidName() const { return IsValidName(m_sName); }

    bool Initialize();                  // whether the event system has the category
    void Terminate();
    void SetName(qCTStr<char> const& a_rsName);
    void ApplySetup(qCSoundLibEventCategorySetup const& a_roSetup);
    void CollectSetup(bool& a_rbMuted, bool& a_rbPaused, float& a_rfVolume, float& a_rfPitch) const;
    void SetVolume(float a_fVolume);
    float GetVolume() const;            // 1 without category
    void SetPitch(float a_fTones);
    void SetPitch(float a_fPitch, unsigned int a_uUnits);
    float GetPitch() const;             // raw unit; 0 without category
    void SetMuted(bool a_bMuted);
    bool GetMuted() const;
    void SetPaused(bool a_bPaused);
    bool GetPause() const;
    void StopAllEvents(bool a_bUnused);
    void ProjectLoaded(qCSoundLibEventProject& a_roProject);
    void ProjectUnloading(qCSoundLibEventProject& a_roProject);

    PfEventCategory* m_pCategory = nullptr;
    bool m_bInitialized = false;
    qCTString<char> m_sName;

private:
    void _Find();
};

class qCSoundLibEventReverbPreset : public qISerializable
{
    qDECLARE_CLASS(qCSoundLibEventReverbPreset, qISerializable, 8030)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    static constexpr unsigned int c_uBuiltInCount = 23;         // environments 0 to 22

    bool Serialize(qISerializer& a_roSerializer) override;     // the name
    // "": reverb off; "<preset> n": built-in entry n (n > 22 changes nothing);
    // another name: the projects' preset of that name, when defined.
    void ApplyToGlobal() const;

    qCTString<char> m_sName;
};

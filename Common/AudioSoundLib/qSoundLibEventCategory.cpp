// Event categories, category setups and reverb presets.
#include "Common/AudioSoundLib/qSoundLibEventCategory.h"

#include "Common/AudioSoundLib/qSoundLib.h"
#include "Common/AudioSoundLib/qSoundLibModule.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Platform/Sound/PfSoundEvent.h"

#include <cmath>
#include <cstring>

qIMPLEMENT_CLASS(qCSoundLibEventCategorySetup);
qIMPLEMENT_CLASS(qCSoundLibEventCategory);
qIMPLEMENT_CLASS(qCSoundLibEventReverbPreset);

qCTStr<char> const qSoundLib::MasterEventCategoryName("master");
constinit qCUnit c_oSoundLibTonePitchUnit("t", "tones");

namespace
{
char const c_szSoundLibPresetPrefix[] = "<preset> ";

float _qSoundLibClampUnit(float a_f)
{
    if (std::isnan(a_f))
        return 1.0f;
    return a_f < 0.0f ? 0.0f : (a_f > 1.0f ? 1.0f : a_f);
}

// The built-in environments, by index: size (m), decay (s), room and reverb
// levels (mB), high-frequency ratio. Our own values for each kind of place.
struct qSSoundLibBuiltInReverb
{
    float m_fSize, m_fDecay;
    int m_iRoom, m_iReverb;
    float m_fHfRatio;
};
constexpr qSSoundLibBuiltInReverb c_aSoundLibBuiltInReverbs[qCSoundLibEventReverbPreset::c_uBuiltInCount] = {
    {7.5f, 1.5f, -1000, 200, 0.8f},    // generic
    {1.4f, 0.2f, -1000, 200, 0.1f},    // padded cell
    {1.9f, 0.4f, -1000, 200, 0.8f},    // room
    {1.4f, 1.5f, -1000, 1000, 0.5f},   // bathroom
    {2.5f, 0.5f, -1000, -1100, 0.1f},  // living room
    {11.6f, 2.3f, -1000, 80, 0.6f},    // stone room
    {21.6f, 4.3f, -1000, -300, 0.6f},  // auditorium
    {19.6f, 3.9f, -1000, -200, 0.7f},  // concert hall
    {14.6f, 2.9f, -1000, -300, 1.3f},  // cave
    {36.2f, 7.2f, -1000, -100, 0.3f},  // arena
    {50.3f, 10.0f, -1000, 200, 0.2f},  // hangar
    {1.9f, 0.3f, -1000, -1500, 0.1f},  // carpeted hallway
    {1.8f, 1.5f, -1000, 400, 0.6f},    // hallway
    {13.5f, 2.7f, -1000, 0, 0.8f},     // stone corridor
    {7.5f, 1.5f, -1000, -1200, 0.9f},  // alley
    {38.0f, 1.5f, -1000, -1200, 0.5f}, // forest
    {7.5f, 1.5f, -1000, -2000, 0.7f},  // city
    {100.0f, 1.5f, -1000, -2500, 0.2f},// mountains
    {17.5f, 1.5f, -1000, 500, 1.0f},   // quarry
    {42.5f, 1.5f, -1000, -2500, 0.2f}, // plain
    {8.3f, 1.7f, -1000, -1100, 1.0f},  // parking lot
    {1.7f, 2.8f, -1000, 600, 0.1f},    // sewer pipe
    {1.8f, 1.5f, -1000, 1700, 0.1f},   // under water
};

PfReverbProperties _qSoundLibBuiltInReverb(unsigned int a_uIndex)
{
    qSSoundLibBuiltInReverb const& r = c_aSoundLibBuiltInReverbs[a_uIndex];
    PfReverbProperties o;
    o.m_iEnvironment = int(a_uIndex);
    o.m_fEnvironmentSize = r.m_fSize;
    o.m_fDecayTime = r.m_fDecay;
    o.m_iRoom = r.m_iRoom;
    o.m_iReverb = r.m_iReverb;
    o.m_fDecayHFRatio = r.m_fHfRatio;
    return o;
}
} // namespace

qCColor _qCSoundLibEventCategoryGetNameColor(qCTStr<char> const& a_rsName)
{
    if (a_rsName.Equals(qSoundLib::MasterEventCategoryName))
        return qColors::Blue;
    if (!qCSoundLibEventCategory::IsValidName(a_rsName))
        return qColors::Red;
    qCSoundLibModule* const pModule = qCSoundLibModule::GetActive();
    return pModule && pModule->FindEventCategory(a_rsName) ? qColors::DarkGreen : qColors::Orange;
}

// ---- Setups ----

void qCSoundLibEventCategorySetup::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The fields carry no stored ids (the setup stores itself field by field): they take dynamic ones.
    using C = qCSoundLibEventCategorySetup;
    C const oSample;
    auto fAdd = [&a_roMetaClass, &oSample]<class T>(T C::*a_pMember, char const* a_szName,
                                                    char const* a_szLabel) -> qIMetaAttribute& {
        unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&(oSample.*a_pMember)) -
                                                                 reinterpret_cast<char const*>(&oSample));
        qIMetaAttribute& r = qTRegisterAttribute<T>(a_roMetaClass, qIMetaItem::GetNewDynamicId(),
                                                    qCTStr<char>(a_szName, true, true), uOffset);
        if (a_szLabel)
            r.SetLabel(qCTStr<char>(a_szLabel, true, true));
        return r;
    };
    fAdd(&C::m_bStopAllEvents, "m_bStopAllEvents", nullptr);
    fAdd(&C::m_bApplyMute, "m_bApplyMute", "Use mute");
    fAdd(&C::m_bApplyPause, "m_bApplyPause", "Use pause");
    fAdd(&C::m_bApplyPitch, "m_bApplyPitch", "Use pitch (FMOD4 only)");
    fAdd(&C::m_bApplyVolume, "m_bApplyVolume", "Use volume");
    fAdd(&C::m_bMute, "m_bMute", nullptr).SetHelp("Mute all events"_qs);
    fAdd(&C::m_bPause, "m_bPause", nullptr).SetHelp("Pause all events"_qs);
    qIMetaAttribute& rPitch = fAdd(&C::m_fPitch, "m_fPitch", nullptr);
    rPitch.SetUnit(c_oSoundLibTonePitchUnit);
    rPitch.SetHelp("Expressed in 'tones' unit"_qs);
    qIMetaAttribute& rVolume = fAdd(&C::m_fVolume, "m_fVolume", nullptr);
    rVolume.SetUnit(qCUnit::Ratio);
    rVolume.AddConstraint(*new qCTClampMetaConstraint<float>(0.0f, 1.0f));
}

qCSoundLibEventCategorySetup::qCSoundLibEventCategorySetup(float a_fVolume)
    : m_fVolume(a_fVolume <= 0.0f ? 0.0f : _qSoundLibClampUnit(a_fVolume))
{
}

bool qCSoundLibEventCategorySetup::Serialize(qISerializer& s, char const*)
{
    bool const bRead = s.Serialize(m_bStopAllEvents, "") && s.Serialize(m_bApplyMute, "") &&
                       s.Serialize(m_bApplyPause, "") && s.Serialize(m_bApplyPitch, "") &&
                       s.Serialize(m_bApplyVolume, "") && s.Serialize(m_bMute, "") && s.Serialize(m_bPause, "") &&
                       s.Serialize(m_fPitch, "") && s.Serialize(m_fVolume, "");
    m_fVolume = _qSoundLibClampUnit(m_fVolume);
    return bRead;
}

// ---- Categories ----

qCSoundLibEventCategory::~qCSoundLibEventCategory()
{
    if (m_bInitialized)
        Terminate();
}

bool qCSoundLibEventCategory::Serialize(qISerializer& s, char const*)
{
    unsigned int uVersion = 0;
    if (!s.Serialize(uVersion, "") || !s.Serialize(m_sName, ""))
        return false;
    if (!s.IsSaving() && m_bInitialized)
        _Find();
    return true;
}

bool qCSoundLibEventCategory::IsValidName(qCTStr<char> const& a_rsName)
{
    unsigned int const uLength = a_rsName.GetLength();
    if (uLength == 0 || a_rsName.m_sz[uLength - 1] == '/')
        return false;
    unsigned int const uMaster = qSoundLib::MasterEventCategoryName.GetLength();
    return !(uLength > uMaster && std::strncmp(a_rsName.m_sz, qSoundLib::MasterEventCategoryName.m_sz, uMaster) == 0 &&
             a_rsName.m_sz[uMaster] == '/');
}

void qCSoundLibEventCategory::_Find()
{
    qCSoundLibModule* const pModule = qCSoundLibModule::GetActive();
    m_pCategory = pModule && HasValidName() ? pModule->FindEventCategory(m_sName) : nullptr;
}

void qCSoundLibEventCategory::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("SoundLib event category"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_fmod_cat_32.png"_qs);
    qCSoundLibEventCategory const oSample;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_sName"_qs,
                                         static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_sName) -
                                                                    reinterpret_cast<char const*>(&oSample)));
}

bool qCSoundLibEventCategory::Initialize()
{
    // Again without Terminate: the first handlers would stay in the global signals after this category is gone.
    if (m_bInitialized)
        Terminate();
    m_bInitialized = true;
    qCSoundLibEventProject::GrabProjectLoadedSignal().Add(this, &qCSoundLibEventCategory::ProjectLoaded);
    qCSoundLibEventProject::GrabProjectUnloadingSignal().Add(this, &qCSoundLibEventCategory::ProjectUnloading);
    _Find();
    return m_pCategory != nullptr;
}

void qCSoundLibEventCategory::ProjectLoaded(qCSoundLibEventProject&)
{
    if (m_bInitialized && !m_pCategory)
        _Find();
}

void qCSoundLibEventCategory::ProjectUnloading(qCSoundLibEventProject&)
{
    if (m_bInitialized && m_pCategory)
        _Find();
}

void qCSoundLibEventCategory::SetName(qCTStr<char> const& a_rsName)
{
    m_sName = a_rsName;
    if (m_bInitialized)
        _Find();
}

void qCSoundLibEventCategory::Terminate()
{
    qCSoundLibEventProject::GrabProjectLoadedSignal().Remove(
        qCTCall1<qCSoundLibEventProject&>(this, &qCSoundLibEventCategory::ProjectLoaded));
    qCSoundLibEventProject::GrabProjectUnloadingSignal().Remove(
        qCTCall1<qCSoundLibEventProject&>(this, &qCSoundLibEventCategory::ProjectUnloading));
    m_pCategory = nullptr;
    m_bInitialized = false;
}

void qCSoundLibEventCategory::ApplySetup(qCSoundLibEventCategorySetup const& a_roSetup)
{
    if (!m_pCategory)
        return;
    if (a_roSetup.m_bStopAllEvents)
        StopAllEvents(true);
    if (a_roSetup.m_bApplyMute)
        SetMuted(a_roSetup.m_bMute);
    if (a_roSetup.m_bApplyPause)
        SetPaused(a_roSetup.m_bPause);
    if (a_roSetup.m_bApplyPitch)
        SetPitch(a_roSetup.m_fPitch);
    if (a_roSetup.m_bApplyVolume)
        SetVolume(a_roSetup.m_fVolume);
}

void qCSoundLibEventCategory::CollectSetup(bool& a_rbMuted, bool& a_rbPaused, float& a_rfVolume, float& a_rfPitch) const
{
    if (!m_pCategory)
        return;
    m_pCategory->getMute(&a_rbMuted);
    m_pCategory->getPaused(&a_rbPaused);
    m_pCategory->getVolume(&a_rfVolume);
    m_pCategory->getPitch(&a_rfPitch, PfPitch_Tones);
}

void qCSoundLibEventCategory::SetVolume(float a_fVolume)
{
    if (m_pCategory)
        m_pCategory->setVolume(a_fVolume);
}

float qCSoundLibEventCategory::GetVolume() const
{
    float f = 1.0f;
    if (m_pCategory)
        m_pCategory->getVolume(&f);
    return f;
}

void qCSoundLibEventCategory::SetPitch(float a_fTones)
{
    SetPitch(a_fTones, PfPitch_Tones);
}

void qCSoundLibEventCategory::SetPitch(float a_fPitch, unsigned int a_uUnits)
{
    if (m_pCategory && a_uUnits <= PfPitch_Tones)
        m_pCategory->setPitch(a_fPitch, PfPitchUnit(a_uUnits));
}

float qCSoundLibEventCategory::GetPitch() const
{
    float f = 0.0f;
    if (m_pCategory)
        m_pCategory->getPitch(&f, PfPitch_Raw);
    return f;
}

void qCSoundLibEventCategory::SetMuted(bool a_bMuted)
{
    if (m_pCategory)
        m_pCategory->setMute(a_bMuted);
}

bool qCSoundLibEventCategory::GetMuted() const
{
    bool b = false;
    if (m_pCategory)
        m_pCategory->getMute(&b);
    return b;
}

void qCSoundLibEventCategory::SetPaused(bool a_bPaused)
{
    if (m_pCategory)
        m_pCategory->setPaused(a_bPaused);
}

bool qCSoundLibEventCategory::GetPause() const
{
    bool b = false;
    if (m_pCategory)
        m_pCategory->getPaused(&b);
    return b;
}

void qCSoundLibEventCategory::StopAllEvents(bool)
{
    if (m_pCategory)
        m_pCategory->stopAllEvents();
}

// ---- Reverb presets ----

void qCSoundLibEventReverbPreset::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Reverb preset"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_fmod_32.png"_qs);
}

bool qCSoundLibEventReverbPreset::Serialize(qISerializer& s)
{
    return qISerializable::Serialize(s) && s.Serialize(m_sName, "");
}

void qCSoundLibEventReverbPreset::ApplyToGlobal() const
{
    qCSoundLibModule* const pModule = qCSoundLibModule::GetActive();
    if (m_sName.GetLength() == 0)
    {
        if (pModule)
            pModule->SetGlobalReverbOff();
        return;
    }
    PfEventSystem* const pSystem = pModule ? pModule->m_pEventSystem : nullptr;
    if (!pSystem)
        return;
    unsigned int const uPrefix = sizeof(c_szSoundLibPresetPrefix) - 1;
    if (m_sName.GetLength() >= uPrefix && std::strncmp(m_sName.m_sz, c_szSoundLibPresetPrefix, uPrefix) == 0)
    {
        bool bOk = false;
        unsigned int const uIndex = qStrToUInt(m_sName.m_sz + uPrefix, bOk);
        // Past the table is as unreadable as a letter: the reverb stays as it was.
        if (bOk && uIndex < c_uBuiltInCount)
        {
            PfReverbProperties const oProperties = _qSoundLibBuiltInReverb(uIndex);
            pSystem->setReverbProperties(&oProperties);
        }
        return;
    }
    PfReverbProperties oProperties;
    std::memset(static_cast<void*>(&oProperties), 0, sizeof(oProperties));
    if (qSoundLib::ToStatus(pSystem->getReverbPreset(m_sName.m_sz, &oProperties, nullptr)))
        pSystem->setReverbProperties(&oProperties);
}

// Sound events: binding to the project's description, making and starting
// instances, the library's end notifications, data-driven and code-driven
// parameters and their stored forms.
#include "Common/AudioSoundLib/qSoundLibEvent.h"

#include "Common/AudioSoundLib/qSoundLib.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "Platform/Sound/PfSoundEvent.h"

#include <cmath>

// Ties stored sound events to the event project of the sound library. An event object loads its
// project, keeps a description found by name, and uses it to make playable events, each bound to
// an instance object that starts, moves and stops it. The library reports the end of an event
// through callbacks whose user data is the owning object, so an owner has to detach itself before
// it lets an event go. Data-driven events push stored volume and parameter values into a new
// instance, while code-driven ones compare the parameters the code expects with the project's.
// Initialize must run before instances can be made, and Terminate undoes it.
qIMPLEMENT_CLASS(qCSoundLibEvent);
qIMPLEMENT_CLASS(qCSoundLibDataDrivenEventParameter);
qIMPLEMENT_CLASS(qCSoundLibDataDrivenEvent);
qIMPLEMENT_CLASS(qCSoundLibCodeDrivenEvent);
qIMPLEMENT_CLASS(qCSoundLibCue);

// Drawn from in qCSoundLibEvent::_MakeInstance, so every kind of event with a pitch override
// shares this generator, not just the data-driven one.
qCRandom g_oSoundLibDataDrivenEventRandom;

namespace
{
// The user data is the simple event that TryStart registered. With null user data the notification
// is dropped, and the library gets Ok either way.
PfResult _qSoundLibSimpleEventCallback(PfEvent* a_pEvent, PfEventCallbackType a_eType, void*, void*,
                                       void* a_pUserData)
{
    if (a_pUserData)
        static_cast<qCSoundLibSimpleEvent*>(a_pUserData)->_Notify(a_pEvent, int(a_eType));
    return PfErr::Ok;
}

// An event no instance holds any more plays on (a fade, say) and is given
// back to the library when it ends.
PfResult _qSoundLibReleasedEventCallback(PfEvent* a_pEvent, PfEventCallbackType a_eType, void*, void*, void*)
{
    // Both ways an event can end lead here. No owner is needed, which is why _Bind registers this
    // callback with null user data.
    if (a_eType == PfEventCallback_Finished || a_eType == PfEventCallback_Stolen)
    {
        // The callback goes first, so nothing the release sets off can come back into this
        // function.
        a_pEvent->setCallback(nullptr, nullptr);
        qSoundLib::ReleaseEvent(a_pEvent);
    }
    return PfErr::Ok;
}

// Carries the library's notification to the instance that _Bind registered as user data.
PfResult _qSoundLibEventInstanceCallback(PfEvent* a_pEvent, PfEventCallbackType a_eType, void*, void*,
                                         void* a_pUserData)
{
    if (a_pUserData)
        static_cast<qCSoundLibEventInstance*>(a_pUserData)->_Notify(a_pEvent, int(a_eType));
    return PfErr::Ok;
}

// A stored volume: NaN is the default, the rest within 0 to 1.
float _qSoundLibClampVolume(float a_fVolume)
{
    // NaN needs its own test: both comparisons below are false for it, so it would pass through
    // unchanged. Other values are clamped, -0.5 to 0 and 1.7 to 1.
    if (std::isnan(a_fVolume))
        return 1.0f;
    return a_fVolume < 0.0f ? 0.0f : (a_fVolume > 1.0f ? 1.0f : a_fVolume);
}
} // namespace

// ---- Parameters ----

qCTString<char> qCSoundLibEventParameter::GetSoundLibName() const
{
    // An empty string stands for three cases: no parameter, a failed query, or a query that gave
    // no name.
    char const* sz = nullptr;
    return m_pParameter && qSoundLib::ToStatus(m_pParameter->getInfo(nullptr, &sz)) && sz ? qCTString<char>(sz)
                                                                                           : qCTString<char>();
}

bool qCSoundLibEventParameter::SetSoundLibValue(float a_fValue) const
{
    return m_pParameter && qSoundLib::ToStatus(m_pParameter->setValue(a_fValue));
}

bool qCSoundLibEventParameter::GetSoundLibRange(float& a_rfMin, float& a_rfMax) const
{
    return m_pParameter && qSoundLib::ToStatus(m_pParameter->getRange(&a_rfMin, &a_rfMax));
}

// The middle of the range, 5 for 0 to 10. Without a parameter both ends keep their 0 and the
// result is 0.
float qCSoundLibEventParameter::GetSoundLibRangeMedian() const
{
    float fMin = 0.0f, fMax = 0.0f;
    GetSoundLibRange(fMin, fMax);
    return (fMin + fMax) * 0.5f;
}

// ---- Instances ----

void qCSoundLibEventInstance::_Bind(PfEvent* a_pEvent)
{
    // Binding the event already held skips the handover. Binding null hands the old event over and
    // leaves the instance empty.
    if (m_pEvent && m_pEvent != a_pEvent)
    {
        // The old event plays on to its end, reaching this instance no more, and is released then.
        qSoundLib::SetEventUserData(m_pEvent, nullptr);
        m_pEvent->setCallback(&_qSoundLibReleasedEventCallback, nullptr);
    }
    m_pEvent = a_pEvent;
    if (!m_pEvent)
        return;
    // The instance is registered twice, as the event's own user data and as the callback's; both
    // have to be undone when it lets the event go.
    qSoundLib::SetEventUserData(m_pEvent, this);
    m_pEvent->setCallback(&_qSoundLibEventInstanceCallback, this);
}

// Unlike _Bind(nullptr), which lets the event play to its end, this cuts it off and releases it
// here. The listener is dropped first, so it hears nothing of it.
void qCSoundLibEventInstance::Abandon()
{
    m_oFinished = tFinishedCall();
    if (!m_pEvent)
        return;
    // Detached before the stop: an end reported while stopping would otherwise reach _Notify,
    // which releases the event too.
    m_pEvent->setCallback(nullptr, nullptr);
    qSoundLib::SetEventUserData(m_pEvent, nullptr);
    qSoundLib::StopEvent(m_pEvent, true);
    qSoundLib::ReleaseEvent(m_pEvent);
    m_pEvent = nullptr;
}

// Handles the two ways an event ends. The flag handed to the listener tells them apart: false for
// an event that finished, true for one that was stolen.
void qCSoundLibEventInstance::_Notify(PfEvent* a_pEvent, int a_iType)
{
    if (a_iType == PfEventCallback_Finished)
    {
        // An end reported for an event this instance no longer holds must not clear the one it
        // holds now.
        if (m_pEvent != a_pEvent)
            return;
        m_pEvent->setCallback(nullptr, nullptr);
        qSoundLib::ReleaseEvent(m_pEvent);
        // Cleared before the listener is called, so the listener finds an instance without an
        // event and can bind a new one. The call comes last because nothing after it may rely on
        // the old state.
        m_pEvent = nullptr;
        if (m_oFinished)
            m_oFinished.Call(*this, false);
    }
    else if (a_iType == PfEventCallback_Stolen)
    {
        qSoundLib::ReleaseEvent(a_pEvent);
        if (m_pEvent != a_pEvent)
            return;
        m_pEvent->setCallback(nullptr, nullptr);
        m_pEvent = nullptr;
        if (m_oFinished)
            m_oFinished.Call(*this, true);
    }
}

// The event stays bound after this. m_pEvent is cleared only when the library reports the end and
// _Notify runs.
void qCSoundLibEventInstance::Stop(bool a_bImmediate)
{
    qSoundLib::StopEvent(m_pEvent, a_bImmediate);
}

// The result says whether an event was held, not whether the library stopped it.
bool qCSoundLibEventInstance::TryStop(bool a_bImmediate)
{
    if (!m_pEvent)
        return false;
    Stop(a_bImmediate);
    return true;
}

void qCSoundLibEventInstance::SetVolume(float a_fVolume)
{
    if (m_pEvent)
        m_pEvent->setVolume(a_fVolume);
}

// Here, unlike in TryStop, the result includes the library's own answer.
bool qCSoundLibEventInstance::TrySetVolume(float a_fVolume)
{
    return m_pEvent && qSoundLib::ToStatus(m_pEvent->setVolume(a_fVolume));
}

// Null covers both no event and an unknown name. The pointer belongs to the event bound now, so it
// has to be looked up again after another _Bind.
PfEventParameter* qCSoundLibEventInstance::FindParameter(char const* a_szName) const
{
    PfEventParameter* p = nullptr;
    return m_pEvent && qSoundLib::ToStatus(m_pEvent->getParameter(a_szName, &p)) ? p : nullptr;
}

bool qCSoundLibEventInstance::FindParameters(qCTBuffer<char const* const> const& a_rNames,
                                             qCTBuffer<PfEventParameter*>& a_rOut) const
{
    bool bAll = true;
    // Each slot is written even after a miss, with null for a name that was not found. The shorter
    // buffer sets the limit: 3 names with 2 slots fill both slots and still return false.
    for (unsigned int i = 0; i < a_rNames.GetLength() && i < a_rOut.GetLength(); ++i)
    {
        a_rOut[i] = FindParameter(a_rNames[i]);
        bAll = bAll && a_rOut[i];
    }
    return bAll && a_rNames.GetLength() <= a_rOut.GetLength();
}

// Appends to a_rvOut without clearing it. An index the library refuses is skipped, so entry
// numbers need not match the library's indices.
void qCSoundLibEventInstance::GetAllParameters(qCTVector<qCSoundLibEventParameter>& a_rvOut) const
{
    int iCount = 0;
    if (!m_pEvent || !qSoundLib::ToStatus(m_pEvent->getNumParameters(&iCount)))
        return;
    for (int i = 0; i < iCount; ++i)
    {
        PfEventParameter* p = nullptr;
        if (qSoundLib::ToStatus(m_pEvent->getParameterByIndex(i, &p)))
            a_rvOut.AddParam().m_pParameter = p;
    }
}

// Looks the name up on each call. For a value that changes often,
// qCSoundLibCodeDrivenEventParameterInstance keeps the pointer instead.
void qCSoundLibEventInstance::ApplyParameter(char const* a_szName, float a_fValue)
{
    if (PfEventParameter* const p = FindParameter(a_szName))
        p->setValue(a_fValue);
}

bool qCSoundLibEventInstance::TryApplyParameter(char const* a_szName, float a_fValue)
{
    PfEventParameter* const p = FindParameter(a_szName);
    return p && qSoundLib::ToStatus(p->setValue(a_fValue));
}

void qCSoundLibEvent2dInstance::Start()
{
    qSoundLib::StartEvent(m_pEvent);
}

void qCSoundLibEvent3dInstance::Start()
{
    qSoundLib::StartEvent(m_pEvent);
}

void qCSoundLibEvent3dInstance::Start(qCVec3 const& a_vPosition)
{
    // The position is set before the start, so the event does not begin at a place left from
    // before. The null stands for a velocity that is not given.
    qSoundLib::SetEvent3dAttributes(m_pEvent, &a_vPosition, nullptr);
    qSoundLib::StartEvent(m_pEvent);
}

void qCSoundLibEvent3dInstance::Start(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity)
{
    qSoundLib::SetEvent3dAttributes(m_pEvent, &a_vPosition, &a_vVelocity);
    qSoundLib::StartEvent(m_pEvent);
}

void qCSoundLibEvent3dInstance::Update3d(qCVec3 const& a_vPosition)
{
    qSoundLib::SetEvent3dAttributes(m_pEvent, &a_vPosition, nullptr);
}

void qCSoundLibEvent3dInstance::Update3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity)
{
    qSoundLib::SetEvent3dAttributes(m_pEvent, &a_vPosition, &a_vVelocity);
}

// True means an event was held and the update was sent; what the library made of it is not
// reported.
bool qCSoundLibEvent3dInstance::TryUpdate3d(qCVec3 const& a_vPosition)
{
    if (!m_pEvent)
        return false;
    Update3d(a_vPosition);
    return true;
}

bool qCSoundLibEvent3dInstance::TryUpdate3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity)
{
    if (!m_pEvent)
        return false;
    Update3d(a_vPosition, a_vVelocity);
    return true;
}

void qCSoundLibEventXdInstance::Start()
{
    qSoundLib::StartEvent(m_pEvent);
}

void qCSoundLibEventXdInstance::Start(qCVec3 const& a_vPosition)
{
    // An instance playing as 2D drops the position but is started all the same, so callers need
    // not tell the two kinds apart.
    if (!m_b2d)
        qSoundLib::SetEvent3dAttributes(m_pEvent, &a_vPosition, nullptr);
    qSoundLib::StartEvent(m_pEvent);
}

void qCSoundLibEventXdInstance::Update3d(qCVec3 const& a_vPosition)
{
    if (!m_b2d)
        qCSoundLibEvent3dInstance::Update3d(a_vPosition);
}

void qCSoundLibEventXdInstance::Start(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity)
{
    if (!m_b2d)
        qSoundLib::SetEvent3dAttributes(m_pEvent, &a_vPosition, &a_vVelocity);
    qSoundLib::StartEvent(m_pEvent);
}

void qCSoundLibEventXdInstance::Update3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity)
{
    if (!m_b2d)
        qCSoundLibEvent3dInstance::Update3d(a_vPosition, a_vVelocity);
}

// For an instance playing as 2D this returns true although Update3d sends nothing: the result only
// tells that an event is held.
bool qCSoundLibEventXdInstance::TryUpdate3d(qCVec3 const& a_vPosition)
{
    if (!m_pEvent)
        return false;
    Update3d(a_vPosition);
    return true;
}

bool qCSoundLibEventXdInstance::TryUpdate3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity)
{
    if (!m_pEvent)
        return false;
    Update3d(a_vPosition, a_vVelocity);
    return true;
}

// ---- qCSoundLibEvent ----

void qCSoundLibEvent::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("SoundLib event"_qs);
}

qCSoundLibEvent::~qCSoundLibEvent()
{
    // Named with its class because virtual calls no longer reach derived classes in a destructor.
    // It takes this object out of the project's signal, which would otherwise keep a call to a
    // destroyed event.
    if (m_bInitialized)
        qCSoundLibEvent::Terminate();
}

bool qCSoundLibEvent::Serialize(qISerializer& s)
{
    // Saving writes the current number and so the whole layout. Loading replaces it with the
    // stored number, which decides what is read below: data of version 1 ends after m_bStoredFlag,
    // and the override members keep the values they had.
    unsigned int uVersion = c_uVersion;
    if (!qISerializable::Serialize(s) || !s.Serialize(uVersion, "") || !m_oProject.Serialize(s, "") ||
        !s.Serialize(m_sEventName, ""))
        return false;
    if (uVersion >= 1 && !s.Serialize(m_bStoredFlag, ""))
        return false;
    if (uVersion >= 2 && (!s.Serialize(m_bOverridePitch, "") || !s.Serialize(m_bOverrideRadius, "") ||
                          !m_oPitchRange.Serialize(s, "") || !m_oRadiusRange.Serialize(s, "")))
        return false;
    if (uVersion >= 3)
    {
        // The stored form holds a vector here that no member takes. Saving writes zeros and
        // loading discards it, but it must be read so that what follows starts at the right place.
        qCVec3 vDropped(0.0f, 0.0f, 0.0f);
        if (!vDropped.Serialize(s, ""))
            return false;
    }
    return true;
}

void qCSoundLibEvent::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut = m_sEventName;
}

void qCSoundLibEvent::Initialize()
{
    // Again without Terminate: the first binding would stay in the project's signal after this event is gone.
    if (m_bInitialized)
        qCSoundLibEvent::Terminate();
    // Set before the early returns, so an event without a project also counts as initialized. Copy
    // and CheckParameters rely on the flag, not on the description.
    m_bInitialized = true;
    if (m_oProject.IsEmpty())
        return;
    m_oProject.Load();
    qCSoundLibEventProject* const pProject = m_oProject.GetResource();
    if (!pProject)
        return;
    // Joined before the name is looked up and whether or not it is found, so a later reload of the
    // project can still supply the description.
    pProject->m_oEventSignal.Add(this, &qCSoundLibEvent::ProjectLoaded);
    // The description is fetched with true as second argument, here and in ProjectLoaded; events
    // meant to be played are fetched with false.
    if (m_sEventName.GetLength())
        m_pDescription = pProject->FindEventByFullName(m_sEventName, true);
}

// Keeps m_pDescription in step with the project. A reload looks the name up anew, because the
// pointer from before belongs to the earlier load; events other than reload and unload leave it
// alone.
void qCSoundLibEvent::ProjectLoaded(qCRscEvent& a_roEvent)
{
    qCSoundLibEventProject* const pProject = m_oProject.GetResource();
    if (a_roEvent.m_uKind == qCRscEvent::Reloaded)
        m_pDescription = pProject && m_sEventName.GetLength() ? pProject->FindEventByFullName(m_sEventName, true)
                                                              : nullptr;
    else if (a_roEvent.m_uKind == qCRscEvent::Unloading)
        m_pDescription = nullptr;       // it goes with the library project
}

void qCSoundLibEvent::Terminate()
{
    // The order matters: the description is released and the signal left while the project is
    // still held, since both belong to it, and only then is the project unloaded.
    qSoundLib::ReleaseEvent(m_pDescription);
    if (qCSoundLibEventProject* const pProject = m_oProject.GetResource())
        pProject->m_oEventSignal.Remove(qCTCall1<qCRscEvent&>(this, &qCSoundLibEvent::ProjectLoaded));
    m_oProject.Unload();
    m_pDescription = nullptr;
    m_bInitialized = false;
}

void qCSoundLibEvent::_CopyBase(qCSoundLibEvent const& a_roOther)
{
    m_bStoredFlag = a_roOther.m_bStoredFlag;
    m_bOverridePitch = a_roOther.m_bOverridePitch;
    m_bOverrideRadius = a_roOther.m_bOverrideRadius;
    m_oPitchRange = a_roOther.m_oPitchRange;
    m_oRadiusRange = a_roOther.m_oRadiusRange;
    // Assigned through the plain reference type, as in SetProjectRefAndEventName. Loading the
    // project is left to Initialize.
    m_oProject = static_cast<qCResourceRef const&>(a_roOther.m_oProject);
    m_sEventName = a_roOther.m_sEventName;
}

void qCSoundLibEvent::Copy(qCSoundLibEvent const& a_roOther)
{
    if (this == &a_roOther)
        return;
    // Remembered here because Terminate clears the flag. Terminate has to come before the copy: it
    // needs the old m_oProject to leave that project's signal.
    bool const bWasInitialized = m_bInitialized;
    if (bWasInitialized)
        Terminate();
    _CopyBase(a_roOther);
    if (bWasInitialized)
        Initialize();
}

// Only stores the two values. The description is looked up by Initialize or when the project
// reloads.
void qCSoundLibEvent::SetProjectRefAndEventName(qCResourceRef const& a_roProject, qCTStr<char> const& a_rsName)
{
    m_oProject = a_roProject;
    m_sEventName = a_rsName;
}

// Makes a playable event from the description and binds it. Without a description the instance
// keeps the event it had; a failure after that point leaves it with none.
bool qCSoundLibEvent::_MakeInstance(qCSoundLibEventInstance& a_roInstance) const
{
    if (!m_pDescription)
        return false;
    // Past the description the instance is bound to whatever is made, nothing included.
    qCSoundLibEventProject* const pProject = m_oProject.GetResource();
    // The description supplies the project id, and the id is then used to fetch the event that
    // will play. The description itself is never started.
    PfEventInfo oInfo;
    PfEvent* const pEvent = m_sEventName.GetLength() && pProject &&
                                    qSoundLib::ToStatus(m_pDescription->getInfo(nullptr, nullptr, &oInfo))
                                ? pProject->FindEventByProjectId(oInfo.m_uProjectId, false)
                                : nullptr;
    if (!pEvent)
    {
        a_roInstance._Bind(nullptr);
        return false;
    }
    // Drawn anew for each instance, so with a range of -1 to 1 tones two instances of one event
    // usually differ in pitch.
    if (m_bOverridePitch)
        pEvent->setPitch(g_oSoundLibDataDrivenEventRandom.GetFloat(m_oPitchRange.m_fMin, m_oPitchRange.m_fMax),
                         PfPitch_Tones);
    // Distances mean nothing for a 2D event, so the override is skipped there. They are set on the
    // event just made, not on the description.
    if (m_bOverrideRadius && !qSoundLib::IsEvent2d(m_pDescription))
    {
        float fMin = m_oRadiusRange.m_fMin, fMax = m_oRadiusRange.m_fMax;
        pEvent->setPropertyByIndex(PfEventProperty_MinDistance, &fMin, true);
        pEvent->setPropertyByIndex(PfEventProperty_MaxDistance, &fMax, true);
    }
    a_roInstance._Bind(pEvent);
    if (!a_roInstance.HasEvent())
        return false;
    // Comes after the binding because the derived classes apply their values through the instance
    // and its event.
    ApplyParameters(a_roInstance);
    return true;
}

bool qCSoundLibEvent::Get2dInstance(qCSoundLibEvent2dInstance& a_roInstance) const
{
    return _MakeInstance(a_roInstance);
}

bool qCSoundLibEvent::Get3dInstance(qCSoundLibEvent3dInstance& a_roInstance) const
{
    return _MakeInstance(a_roInstance);
}

bool qCSoundLibEvent::GetXdInstance(qCSoundLibEventXdInstance& a_roInstance, qSSoundLibXdMode::EType a_eMode) const
{
    if (!_MakeInstance(a_roInstance))
        return false;
    // The two forced modes win over the project; any other mode takes what the description says.
    // The flag then decides whether the instance passes positions on.
    a_roInstance.m_b2d = a_eMode == qSSoundLibXdMode::Force2d    ? true
                         : a_eMode == qSSoundLibXdMode::Force3d ? false
                                                                : qSoundLib::IsEvent2d(m_pDescription);
    return true;
}

namespace
{
// The event an instance held before it was given a new one is stopped at once;
// the library's end of it releases it.
void _qSoundLibStopPrevious(PfEvent* a_pPrevious, qCSoundLibEventInstance const& a_roInstance)
{
    // When the instance still holds the same event, stopping it would silence the one about to
    // start.
    if (a_pPrevious && a_pPrevious != a_roInstance.m_pEvent)
        qSoundLib::StopEvent(a_pPrevious, true);
}
} // namespace

bool qCSoundLibEvent::TryStart2dInstance(qCSoundLibEvent2dInstance& a_roInstance) const
{
    // Read before Get2dInstance, since _Bind replaces the pointer. The earlier event is stopped
    // only once the new one exists, so a failed attempt does not cut it off.
    PfEvent* const pPrevious = a_roInstance.m_pEvent;
    if (!Get2dInstance(a_roInstance))
        return false;
    _qSoundLibStopPrevious(pPrevious, a_roInstance);
    a_roInstance.Start();
    return true;
}

bool qCSoundLibEvent::TryStart3dInstance(qCSoundLibEvent3dInstance& a_roInstance, qCVec3 const& a_vPosition) const
{
    PfEvent* const pPrevious = a_roInstance.m_pEvent;
    if (!Get3dInstance(a_roInstance))
        return false;
    _qSoundLibStopPrevious(pPrevious, a_roInstance);
    a_roInstance.Start(a_vPosition);
    return true;
}

bool qCSoundLibEvent::TryStartXdInstance(qCSoundLibEventXdInstance& a_roInstance, qCVec3 const& a_vPosition) const
{
    PfEvent* const pPrevious = a_roInstance.m_pEvent;
    // FromEvent lets the description choose, and for a 2D event Start then ignores the position.
    if (!GetXdInstance(a_roInstance, qSSoundLibXdMode::FromEvent))
        return false;
    _qSoundLibStopPrevious(pPrevious, a_roInstance);
    a_roInstance.Start(a_vPosition);
    return true;
}

bool qCSoundLibEvent::IsSoundLib2d() const
{
    return qSoundLib::IsEvent2d(m_pDescription);
}

float qCSoundLibEvent::GetSoundLib3dRadiusMin() const
{
    return qSoundLib::GetEvent3dMinDistance(m_pDescription);
}

float qCSoundLibEvent::GetSoundLib3dRadiusMax() const
{
    return qSoundLib::GetEvent3dMaxDistance(m_pDescription);
}

// The override counts first, even without a description or for a 2D event. Otherwise both of those
// cases give 0, and only a 3D event is asked for its distance.
float qCSoundLibEvent::GetRadiusMin() const
{
    if (m_bOverrideRadius)
        return m_oRadiusRange.m_fMin;
    return !m_pDescription || IsSoundLib2d() ? 0.0f : GetSoundLib3dRadiusMin();
}

float qCSoundLibEvent::GetRadiusMax() const
{
    if (m_bOverrideRadius)
        return m_oRadiusRange.m_fMax;
    return !m_pDescription || IsSoundLib2d() ? 0.0f : GetSoundLib3dRadiusMax();
}

float qCSoundLibEvent::GetInformativeDuration() const
{
    PfEventInfo oInfo;
    if (!m_pDescription || !qSoundLib::ToStatus(m_pDescription->getInfo(nullptr, nullptr, &oInfo)))
        return 0.0f;
    // The library counts in milliseconds: 2500 becomes 2.5 seconds.
    return float(oInfo.m_iLengthMs) * 0.001f;
}

unsigned int qCSoundLibEvent::GetSoundLibRolloffMode() const
{
    // The value returned when there is no description.
    unsigned int uMode = 0x200000;
    if (m_pDescription)
        m_pDescription->getPropertyByIndex(PfEventProperty_Rolloff, &uMode, true);
    return uMode;
}

unsigned int qCSoundLibEvent::GetSoundLibParametersCount() const
{
    int iCount = 0;
    // A failed query and a negative count both become 0, so callers can loop up to the result
    // without a further test.
    return m_pDescription && qSoundLib::ToStatus(m_pDescription->getNumParameters(&iCount)) && iCount > 0
               ? unsigned(iCount)
               : 0u;
}

PfEventParameter* qCSoundLibEvent::GetSoundLibParameter(unsigned int a_uIndex) const
{
    PfEventParameter* p = nullptr;
    return m_pDescription && qSoundLib::ToStatus(m_pDescription->getParameterByIndex(int(a_uIndex), &p)) ? p
                                                                                                        : nullptr;
}

// Searches the description, not a playing event. Use it to learn which parameters exist; values
// for a playing event go through qCSoundLibEventInstance::FindParameter.
PfEventParameter* qCSoundLibEvent::FindSoundLibParameter(char const* a_szName) const
{
    PfEventParameter* p = nullptr;
    return m_pDescription && qSoundLib::ToStatus(m_pDescription->getParameter(a_szName, &p)) ? p : nullptr;
}

void qCSoundLibEvent::DebugDraw(qCVec3 const& a_vPosition, qCImRenderer const& a_roRenderer,
                                qCDebugDrawInfo const& a_roInfo) const
{
    if (!m_pDescription || IsSoundLib2d())
        return;
    qCImDrawOpt const oOptions(a_roInfo.m_oDefaultOptions, a_roInfo.m_cColor);
    // The radii come from the getters that respect the override, so the two circles show the
    // distances an instance would get.
    a_roRenderer.DrawSphereCircle(a_vPosition, GetRadiusMin(), oOptions);
    a_roRenderer.DrawSphereCircle(a_vPosition, GetRadiusMax(), oOptions);
}

bool qCSoundLibEvent::GameCheck()
{
    // An event with no project assigned passes. Once one is assigned, a project that is missing or
    // only default-loaded fails, and so does a name it does not contain.
    if (m_oProject.IsEmpty())
        return true;
    m_oProject.Load();
    qCSoundLibEventProject* const pProject = m_oProject.GetResource();
    if (!pProject || pProject->m_bDefaultLoaded)
        return false;
    PfEvent* const pEvent = pProject->FindEventByFullName(m_sEventName, true);
    return pEvent != nullptr;
}

void qCSoundLibEvent::_SetOverridePitch(bool a_bOverride, qCFloatInterval const& a_roRange)
{
    m_bOverridePitch = a_bOverride;
    m_oPitchRange = a_roRange;
}

void qCSoundLibEvent::_SetOverrideRadius(bool a_bOverride, qCFloatInterval const& a_roRange)
{
    m_bOverrideRadius = a_bOverride;
    m_oRadiusRange = a_roRange;
}

// ---- Data-driven events ----

bool qCSoundLibDataDrivenEventParameter::Serialize(qISerializer& s, char const*)
{
    // Stored and read to keep the layout, but no case depends on it. m_pParameter is not stored;
    // FetchSoundLibParameters finds it after loading.
    unsigned int uVersion = 0;
    return s.Serialize(uVersion, "") && s.Serialize(m_sName, "") && s.Serialize(m_fValue, "");
}

void qCSoundLibDataDrivenEventParameter::Apply(qCSoundLibEventInstance& a_roInstance) const
{
    a_roInstance.ApplyParameter(m_sName.m_sz, m_fValue);
}

bool qCSoundLibDataDrivenEventParameter::TryApply(qCSoundLibEventInstance& a_roInstance) const
{
    return a_roInstance.TryApplyParameter(m_sName.m_sz, m_fValue);
}

void qCSoundLibDataDrivenEvent::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
    a_roMetaClass.SetLabel("SoundLib data driven event"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_fmod_32.png"_qs);
    // Stored by its own Serialize, not by member: the fields take dynamic ids.
    qCSoundLibDataDrivenEvent const oSample;
    // Measured on a real object, because the class has virtual methods and offsetof is not
    // guaranteed for such types.
    auto fOffset = [&oSample](void const* a_pMember) {
        return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&oSample));
    };
    qIMetaAttribute& rVolume = qTRegisterAttribute<float>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_fVolume"_qs,
                                                          fOffset(&oSample.m_fVolume));
    rVolume.SetUnit(qCUnit::Ratio);
    // The same limits that _qSoundLibClampVolume applies in Serialize, so edited and loaded
    // volumes share one range.
    rVolume.AddConstraint(*new qCTClampMetaConstraint<float>(0.0f, 1.0f));
    qTRegisterAttribute<qCTVector<qCSoundLibDataDrivenEventParameter>>(
        a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_vParameters"_qs, fOffset(&oSample.m_vParameters));
}

bool qCSoundLibDataDrivenEvent::Serialize(qISerializer& s)
{
    // Saving uses the current minor number, loading the one the file carries. It selects where
    // pitch and radius stand in the layouts below.
    unsigned int const uMinor = s.IsSaving() ? c_uMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCSoundLibEvent::Serialize(s) || !s.Serialize(m_fVolume, ""))
        return false;
    m_fVolume = _qSoundLibClampVolume(m_fVolume);
    if (uMinor < 2)
    {
        qCFloatInterval oPitch;
        bool bPitch = false;
        if (!oPitch.Serialize(s, "") || !s.Serialize(bPitch, ""))
            return false;
        // Data below minor 2 keeps the pitch override here, after the volume, so it replaces
        // whatever the base class left in these members.
        m_oPitchRange = oPitch;
        m_bOverridePitch = bPitch;
    }
    unsigned int uCount = m_vParameters.GetLength();
    if (!s.Serialize(uCount, ""))
        return false;
    // The count comes from the file, so it is checked before any entry is made: with 40 bytes left
    // at most 5 parameters pass, 40 / 8.
    if (!s.IsSaving())
    {
        // A parameter takes at least its version and value: a count past the bytes left is a bad file,
        // and so is one past the vector limit (a text gives no byte count).
        if (uCount > c_uMaxSerializedVectorLength || uCount > s.GetRemainingInput() / 8)
            return false;
        // Filled with default entries first, so the loop below serves both directions: it reads
        // into them when loading and writes the existing ones when saving.
        m_vParameters.Clear();
        for (unsigned int i = 0; i < uCount; ++i)
            m_vParameters.AddParam();
    }
    for (qCSoundLibDataDrivenEventParameter& rParameter : m_vParameters)
        if (!rParameter.Serialize(s, ""))
            return false;
    // Minor 1 alone has the radius here, after the parameters. Minor 0 has none, and reading one
    // there would run into the data that follows.
    if (uMinor == 1)
    {
        qCFloatInterval oRadius;
        bool bRadius = false;
        if (!oRadius.Serialize(s, "") || !s.Serialize(bRadius, ""))
            return false;
        m_oRadiusRange = oRadius;
        m_bOverrideRadius = bRadius;
    }
    return true;
}

void qCSoundLibDataDrivenEvent::Initialize()
{
    qCSoundLibEvent::Initialize();
    if (!m_pDescription)
        return;
    // The order matters: entries the project no longer has go first, missing ones are added next,
    // and the pointers are fetched last so that the final list gets them.
    DiscardObsoleteParameters();
    ScanMissingParameters();
    FetchSoundLibParameters();
}

void qCSoundLibDataDrivenEvent::DiscardObsoleteParameters()
{
    // Runs from the end, so a removal does not move an entry that is still to be tested.
    for (unsigned int i = m_vParameters.GetLength(); i-- > 0;)
        if (!FindSoundLibParameter(m_vParameters[i].m_sName.m_sz))
            m_vParameters.Remove(i);
}

void qCSoundLibDataDrivenEvent::ScanMissingParameters()
{
    unsigned int const uCount = GetSoundLibParametersCount();
    for (unsigned int i = 0; i < uCount; ++i)
    {
        qCSoundLibEventParameter oParameter;
        oParameter.m_pParameter = GetSoundLibParameter(i);
        if (!oParameter.m_pParameter)
            continue;
        qCTString<char> const sName = oParameter.GetSoundLibName();
        bool bListed = false;
        // Names decide, not positions, so a stored value survives when the project reorders its
        // parameters.
        for (qCSoundLibDataDrivenEventParameter const& rStored : m_vParameters)
            bListed = bListed || rStored.m_sName.Equals(sName);
        if (bListed)
            continue;
        qCSoundLibDataDrivenEventParameter& rNew = m_vParameters.AddParam();
        rNew.m_sName = sName;
        // A parameter with no stored value starts in the middle of its range: 50 for 0 to 100.
        rNew.m_fValue = oParameter.GetSoundLibRangeMedian();
    }
}

// The pointers belong to the description found by Initialize. Entries read from a file or copied
// from another event have no usable one before this.
void qCSoundLibDataDrivenEvent::FetchSoundLibParameters()
{
    for (qCSoundLibDataDrivenEventParameter& rParameter : m_vParameters)
        rParameter.m_pParameter = FindSoundLibParameter(rParameter.m_sName.m_sz);
}

// Called by _MakeInstance once the event is bound. Values go by name, because the stored pointers
// belong to the description and not to the instance's event. One that fails does not hold up the
// rest.
void qCSoundLibDataDrivenEvent::ApplyParameters(qCSoundLibEventInstance& a_roInstance) const
{
    a_roInstance.SetVolume(m_fVolume);
    for (qCSoundLibDataDrivenEventParameter const& rParameter : m_vParameters)
        rParameter.TryApply(a_roInstance);
}

void qCSoundLibDataDrivenEvent::Copy(qCSoundLibEvent const& a_roOther)
{
    if (this == &a_roOther)
        return;
    // The steps of the base Copy are repeated rather than called, because that would run
    // Initialize before the volume and parameters were copied.
    bool const bWasInitialized = m_bInitialized;
    if (bWasInitialized)
        Terminate();
    _CopyBase(a_roOther);
    // From another kind of event only the base part is taken; volume and parameters stay as they
    // are.
    if (qCSoundLibDataDrivenEvent const* const pOther = dynamic_cast<qCSoundLibDataDrivenEvent const*>(&a_roOther))
    {
        m_fVolume = pOther->m_fVolume;
        m_vParameters.Clear();
        for (qCSoundLibDataDrivenEventParameter const& rParameter : pOther->m_vParameters)
        {
            // Only name and value are copied. The other entry's pointer belongs to the other
            // event's description, and Initialize fetches one for this event.
            qCSoundLibDataDrivenEventParameter& rCopy = m_vParameters.AddParam();
            rCopy.m_sName = rParameter.m_sName;
            rCopy.m_fValue = rParameter.m_fValue;
        }
    }
    if (bWasInitialized)
        Initialize();
}

// ---- Code-driven events ----

void qCSoundLibCodeDrivenEvent::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("SoundLib code driven event"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_fmod_32.png"_qs);
}

void qCSoundLibCodeDrivenEvent::CheckParameters(qCTBuffer<qCSoundLibCodeDrivenEventParameter const> const& a_rExpected,
                                                unsigned int a_uCheckType, qCGameReport& a_roReport) const
{
    // Only check type 0 looks at parameters; for any other the report stays untouched.
    if (a_uCheckType != 0)
        return;
    qCTString<char> sText;
    if (!m_bInitialized)
    {
        sText.Print("Code driven SoundLib event '%s' was not initialized", m_sEventName.m_sz);
        a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0u, static_cast<qIGameAtom const*>(nullptr));
        return;
    }
    if (!m_pDescription)
    {
        // An event with no name is reported as information only. A name without a description adds
        // no entry here; GameCheck answers false when the project lacks the name.
        if (m_sEventName.GetLength() == 0)
            a_roReport.AddEntry(qSGameReportLevel::Info, "Code driven SoundLib event was not assigned"_qs, 0u, static_cast<qIGameAtom const*>(nullptr));
        return;
    }
    for (qCSoundLibCodeDrivenEventParameter const& rExpected : a_rExpected)
    {
        qCSoundLibEventParameter oParameter;
        oParameter.m_pParameter = FindSoundLibParameter(rExpected.m_sName.m_sz);
        float fMin = 0.0f, fMax = 0.0f;
        // A parameter whose range cannot be read is reported like a missing one, since there is
        // nothing to compare.
        if (!oParameter.m_pParameter || !oParameter.GetSoundLibRange(fMin, fMax))
        {
            sText.Print("Could not find parameter '%s' in event '%s'", rExpected.m_sName.m_sz, m_sEventName.m_sz);
            a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0u, static_cast<qIGameAtom const*>(nullptr));
            continue;
        }
        // Compared exactly, each end on its own: expecting 0 to 2 where the project has 0 to 1
        // gives a single warning, for the maximum.
        if (fMin != rExpected.m_oRange.m_fMin)
        {
            sText.Print("Parameter '%s' in event '%s' has unexpected range minimum (%g instead of expected %g)",
                        rExpected.m_sName.m_sz, m_sEventName.m_sz, double(fMin), double(rExpected.m_oRange.m_fMin));
            a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0u, static_cast<qIGameAtom const*>(nullptr));
        }
        if (fMax != rExpected.m_oRange.m_fMax)
        {
            sText.Print("Parameter '%s' in event '%s' has unexpected range maximum (%g instead of expected %g)",
                        rExpected.m_sName.m_sz, m_sEventName.m_sz, double(fMax), double(rExpected.m_oRange.m_fMax));
            a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0u, static_cast<qIGameAtom const*>(nullptr));
        }
    }
}

// Looks the parameter up once, so that ApplyValue needs no search by name. On failure the name and
// instance stay set, but with m_pParameter null ApplyValue does nothing.
bool qCSoundLibCodeDrivenEventParameterInstance::Initialize(qCSoundLibEventInstance& a_roInstance,
                                                            qCTStr<char> const& a_rsName)
{
    m_sName = a_rsName;
    m_pInstance = &a_roInstance;
    m_pParameter = a_roInstance.FindParameter(m_sName.m_sz);
    if (!m_pParameter)
        return false;
    m_pParameter->getRange(&m_fMin, &m_fMax);
    return true;
}

// Releases nothing, as the parameter belongs to the event. The end of the event does not clear
// this pointer, so the user has to call this before the event is gone.
void qCSoundLibCodeDrivenEventParameterInstance::Terminate()
{
    m_pParameter = nullptr;
    m_pInstance = nullptr;
}

bool qCSoundLibCodeDrivenEventParameterInstance::TryTerminate()
{
    // Read first, because Terminate clears the pointer.
    bool const bHad = m_pParameter != nullptr;
    Terminate();
    return bHad;
}

void qCSoundLibCodeDrivenEventParameterInstance::ApplyValue(float a_fValue)
{
    if (m_pParameter)
        m_pParameter->setValue(a_fValue);
}

// False means no parameter is held. True does not tell whether the library accepted the value.
bool qCSoundLibCodeDrivenEventParameterInstance::TryApplyValue(float a_fValue)
{
    if (!m_pParameter)
        return false;
    ApplyValue(a_fValue);
    return true;
}

// ---- Simple event and cue ----

void qCSoundLibSimpleEvent::Load(qCResourceRef const& a_roProject, qCTStr<char> const& a_rsName)
{
    // Nothing is loaded yet, despite the name; TryStart loads the project the first time it is
    // needed.
    m_oProject = a_roProject;
    m_sEventName = a_rsName;
}

// Ends the held event at once. The callback is removed before the stop, so _Notify does not run
// and the listener is not called.
void qCSoundLibSimpleEvent::_Drop()
{
    if (!m_pEvent)
        return;
    m_pEvent->setCallback(nullptr, nullptr);
    qSoundLib::SetEventUserData(m_pEvent, nullptr);
    qSoundLib::StopEvent(m_pEvent, true);
    qSoundLib::ReleaseEvent(m_pEvent);
    m_pEvent = nullptr;
}

void qCSoundLibSimpleEvent::Unload()
{
    // The event belongs to the project, so it has to go before the project is unloaded.
    _Drop();
    m_oProject.Unload();
}

bool qCSoundLibSimpleEvent::TryStart()
{
    if (!m_oProject.GetResource())
    {
        m_oProject.Load();
        if (!m_oProject.GetResource())
            return false;
    }
    // A default resource stands in for a project that did not load, so there is no event to look
    // for.
    if (m_oProject.IsDefault())
        return false;
    // Fetched before the held event is dropped: when the name is not found, the earlier event
    // plays on.
    PfEvent* const pEvent = m_oProject.GetResource()->FindEventByFullName(m_sEventName, false);
    if (!pEvent)
        return false;
    // The event held so far would otherwise play on and call back into this object after it is gone.
    _Drop();
    // Set before the start, so that a notification arriving during StartEvent already matches in
    // _Notify.
    m_pEvent = pEvent;
    qSoundLib::SetEventUserData(pEvent, this);
    pEvent->setCallback(&_qSoundLibSimpleEventCallback, this);
    qSoundLib::StartEvent(pEvent);
    return true;
}

bool qCSoundLibSimpleEvent::TryStop(bool a_bImmediate)
{
    // False when nothing is held or the stop failed. The event stays held until its end is
    // reported.
    return m_pEvent && qSoundLib::StopEvent(m_pEvent, a_bImmediate);
}

void qCSoundLibSimpleEvent::_Notify(PfEvent* a_pEvent, int a_iType)
{
    if ((a_iType != PfEventCallback_Stolen && a_iType != PfEventCallback_Finished) || !m_pEvent || m_pEvent != a_pEvent)
        return;
    m_pEvent->setCallback(nullptr, nullptr);
    // Given back to the library, as an instance's event is.
    qSoundLib::ReleaseEvent(m_pEvent);
    // Cleared before the listener is called, so the listener can call TryStart again. It is told
    // true when the event was stolen and false when it finished.
    m_pEvent = nullptr;
    if (m_oFinished)
        m_oFinished.Call(*this, a_iType == PfEventCallback_Stolen);
}

bool qCSoundLibCue::Serialize(qISerializer& s)
{
    // The stored form is the base part and this number; no field of the cue itself is stored.
    unsigned int uVersion = 0;
    return qISerializable::Serialize(s) && s.Serialize(uVersion, "");
}

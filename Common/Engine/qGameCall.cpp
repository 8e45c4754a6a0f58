// Game calls, the call signal and the call schedule step.
#include "Common/Engine/qGameCall.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qSynchronizable.h"
#include "Common/Serialization/qValueSerialization.h"

// Turns a fired signal into queued occurrences and runs each once the scene's time reaches its due
// time. Calls link themselves into their signal's list when added; firing walks that list and
// gives the scene's schedule step one record per enabled call. StepRun takes due records from the
// front and runs them through _Call, which shows the firing's info on the signal while the call
// runs. Records point to their calls without owning them, so removing a call or unregistering the
// signal clears its records first. A signal queues nothing before OnGameRegister has given it a
// scene.
qIMPLEMENT_CLASS(qIGameCall);
qIMPLEMENT_CLASS(qCGameCallSignal);

// ------------------------------------------------------------------ info

qCGameCallSignalInfo::qCGameCallSignalInfo(qCGameObject& a_roSender)
    : qCGameCallSignalInfo(a_roSender, a_roSender.GetPos())
{
}

// Game, scene and position are taken at the moment of firing, so a delayed call gets the position
// of then, not of its run.
qCGameCallSignalInfo::qCGameCallSignalInfo(qCGameObject& a_roSender, qCVec3 const& a_vPosition)
    : m_pGame(a_roSender.GetGame()), m_pScene(a_roSender.GetScene()), m_pSender(&a_roSender), m_vPosition(a_vPosition)
{
}

// ------------------------------------------------------------------ call

void qIGameCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 1 is the version from which the delay is stored; Serialize tests for it.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qRefuseReflectedConstruction(a_roMetaClass);
    // Measured on a concrete call: the class itself is abstract.
    struct qSLayout : qIGameCall
    {
        void Call() override {}
    };
    qSLayout const oSample;
    // The offset counts from the qIGameCall part, the class the attribute is registered on, so
    // both addresses are taken from the same sample.
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_fDelay)
                                                             - reinterpret_cast<char const*>(static_cast<qIGameCall const*>(&oSample)));
    qCTMetaAttribute<float>& roDelay = qTRegisterAttribute<float>(a_roMetaClass, 5235, "m_fDelay"_qs, uOffset);
    roDelay.SetUnit(qCUnit::S);
    roDelay.AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
}

qIGameCall::~qIGameCall()
{
    // A call destroyed outside its signal leaves no link behind.
    if (m_pSignal && IsLinked())
        m_pSignal->m_oCallList.Remove(*this);
}

bool qIGameCall::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializableCall0::Serialize(a_roSerializer))
        return false;
    // Older data ends before the delay. Loading still succeeds and m_fDelay keeps the value it
    // had.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor < 1)
        return true;
    return a_roSerializer.Serialize(m_fDelay, "Delay");
}

void qIGameCall::AddedToSignal(qCSerializableCallSignal0 const& a_roSignal)
{
    // The id test comes before the downcast below and makes it valid. A signal of another class,
    // or a call already linked, leaves things as they are.
    if (a_roSignal.GetClassId() != qCGameCallSignal::c_uClassId || IsLinked())
        return;
    m_pSignal = const_cast<qCGameCallSignal*>(static_cast<qCGameCallSignal const*>(&a_roSignal));
    // Appending keeps the list in the order of adding, which Call relies on for calls due
    // together.
    m_pSignal->m_oCallList.AddLast(*this);
}

void qIGameCall::RemovingFromSignal(qCSerializableCallSignal0 const&)
{
    if (!m_pSignal)
        return;
    // The list is reached through m_pSignal, so unlinking has to come before the pointer is
    // cleared.
    if (IsLinked())
        m_pSignal->m_oCallList.Remove(*this);
    m_pSignal = nullptr;
}

qIGoPtrOwner* qIGameCall::GetActualOwner() const
{
    return m_pSignal ? m_pSignal->m_pOwner : nullptr;
}

void qIGameCall::_Call(qCGameCallSignalInfo const& a_roInfo)
{
    if (!m_pSignal)
    {
        // Without a signal there is nowhere to put the info: GetCurrentInfo gives null during this
        // run.
        Call();
        return;
    }
    // Kept and restored: a call may fire its own signal's calls only through
    // the schedule, but a nested _Call must not leave the info cleared.
    qCGameCallSignal* const pSignal = m_pSignal;
    // The signal is held in a local because Call() may take this call off its signal, which clears
    // m_pSignal before the info is put back.
    qCGameCallSignalInfo const* const pPrevious = pSignal->m_pCurrentInfo;
    pSignal->m_pCurrentInfo = &a_roInfo;
    Call();
    pSignal->m_pCurrentInfo = pPrevious;
}

qCGameCallSignalInfo const* qIGameCall::GetCurrentInfo() const
{
    return m_pSignal ? m_pSignal->m_pCurrentInfo : nullptr;
}

// ---------------------------------------------------------- schedule step

void qCGameCallScheduleStep::AddCallOccurrence(qIGameCall& a_roCall, qCGameCallSignalInfo const& a_roInfo, float a_fDue)
{
    // The record is built in place on the allocator's block, so it is freed by an explicit
    // destructor call and Deallocate, never by delete.
    void* const pBlock = qCBasicAllocator::Allocate(sizeof(qCGameCallRecord), alignof(qCGameCallRecord));
    qCGameCallRecord* const pRecord = new (pBlock) qCGameCallRecord();
    pRecord->m_pCall = &a_roCall;
    // A copy, since the caller's info may be gone when the record falls due.
    pRecord->m_oInfo = a_roInfo;
    pRecord->m_fDue = a_fDue;
    // Before the first record due at the same time or later.
    qCGameCallRecord** ppLink = &m_pFirst;
    // Walks the links rather than the records, so the head needs no case of its own. With 1, 2 and
    // 2 queued, a new 2 lands right after the 1, ahead of its equals.
    while (*ppLink && (*ppLink)->m_fDue < a_fDue)
        ppLink = &(*ppLink)->m_pNext;
    pRecord->m_pNext = *ppLink;
    *ppLink = pRecord;
}

void qCGameCallScheduleStep::_Unlink(qCGameCallRecord* a_pRecord)
{
    for (qCGameCallRecord** ppLink = &m_pFirst; *ppLink; ppLink = &(*ppLink)->m_pNext)
        if (*ppLink == a_pRecord)
        {
            *ppLink = a_pRecord->m_pNext;
            // The marker differs from null, which means last in the queue; StepRun uses it to see
            // whether a run dropped its own record.
            a_pRecord->m_pNext = qCGameCallRecord::Unlinked();
            return;
        }
}

void qCGameCallScheduleStep::_Drop(qCGameCallRecord* a_pRecord)
{
    _Unlink(a_pRecord);
    // The running record is only unlinked: its info is still in use inside _Call, and StepRun
    // frees it afterwards.
    if (a_pRecord == m_pRunning)
        return;
    a_pRecord->~qCGameCallRecord();
    qCBasicAllocator::Deallocate(a_pRecord);
}

void qCGameCallScheduleStep::StepRun(qSTime const& a_roTime)
{
    // The queue is sorted by due time, so testing the head is enough. The limit ends the step even
    // if calls keep queuing themselves with no delay; what is left waits for the next step.
    for (unsigned int uRuns = 0; uRuns < c_uMaxRunsPerStep && m_pFirst && a_roTime.m_fTime >= m_pFirst->m_fDue; ++uRuns)
    {
        qCGameCallRecord* const pRecord = m_pFirst;
        m_pRunning = pRecord;
        // The record stays in the queue during the run, so the call can drop it through
        // RemoveAnyCallOccurence or ClearAllCallOccurences.
        pRecord->m_pCall->_Call(pRecord->m_oInfo);
        m_pRunning = nullptr;
        // Wherever the run left it: the call may have queued records ahead of it.
        if (pRecord->m_pNext != qCGameCallRecord::Unlinked())
            _Unlink(pRecord);
        // From the end of the run on, only the record is touched and not its call, which the run
        // may have removed.
        pRecord->~qCGameCallRecord();
        qCBasicAllocator::Deallocate(pRecord);
    }
}

void qCGameCallScheduleStep::RemoveAnyCallOccurence(qIGameCall& a_roCall)
{
    qCGameCallRecord* pRecord = m_pFirst;
    while (pRecord)
    {
        // Read ahead, because _Drop frees the record or overwrites its link with the marker.
        qCGameCallRecord* const pNext = pRecord->m_pNext;
        if (pRecord->m_pCall == &a_roCall)
            _Drop(pRecord);
        pRecord = pNext;
    }
}

void qCGameCallScheduleStep::ClearAllCallOccurences()
{
    // Each drop unlinks the head, the running record included, so the loop ends.
    while (m_pFirst)
        _Drop(m_pFirst);
}

unsigned int qCGameCallScheduleStep::GetPendingCount() const
{
    unsigned int uCount = 0;
    for (qCGameCallRecord const* p = m_pFirst; p; p = p->m_pNext)
        ++uCount;
    return uCount;
}

// ------------------------------------------------------------------ signal

void qCGameCallSignal::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game signal"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_signal_32.png"_qs);
    qSetSyncMode(a_roMetaClass, qSSyncMode::Desync);
}

qCGameCallSignal::~qCGameCallSignal()
{
    // Done here while the object is still a qCGameCallSignal: virtual hooks called from a base
    // destructor would no longer reach RemovingCall of this class.
    Clear();
}

qCGameCallSignal& qCGameCallSignal::operator=(qCGameCallSignal const& a_roOther)
{
    // Without this test, Clear would drop the very calls that are to be copied.
    if (this == &a_roOther)
        return *this;
    Clear();
    for (unsigned int u = 0; u < a_roOther.GetCallsCount(); ++u)
    {
        qISerializable* pClone = nullptr;
        // Clones, so that the two signals share no call. One that cannot be cloned is skipped, and
        // this signal's owner, scene and registration stay as they were.
        if (qISerializable::CloneObject(*a_roOther.GetCall(u), pClone) && pClone)
            AddCall(*static_cast<qISerializableCall0*>(pClone), false);
    }
    return *this;
}

bool qCGameCallSignal::Serialize(qISerializer& a_roSerializer, char const*)
{
    if (!_SerializeCalls(a_roSerializer, true))
        return false;
    if (!a_roSerializer.IsSaving())
        PostLoad();
    unsigned int uFormat = 1;
    // A file older than version 8 holds nothing after the calls: the format becomes 0 and the
    // function returns without reading the flag.
    if (a_roSerializer.IsSaving() || a_roSerializer.IsFileVersionAtLeast(8))
    {
        if (!a_roSerializer.Serialize(uFormat, ""))
            return false;
    }
    else
        uFormat = 0;
    bool bUnused = false;
    // Saving writes format 1 and a false; loading reads the flag and drops it.
    return uFormat == 0 || a_roSerializer.Serialize(bUnused, "");
}

void qCGameCallSignal::AddedCall(qISerializableCall0& a_roCall, bool)
{
    // A call added to a signal already in the game catches up on registration here; calls of other
    // kinds have no such step.
    if (m_bRegistered)
        if (qIGameCall* const pCall = dynamic_cast<qIGameCall*>(&a_roCall))
            pCall->_GameRegister();
}

void qCGameCallSignal::RemovingCall(qISerializableCall0& a_roCall)
{
    qIGameCall* const pCall = dynamic_cast<qIGameCall*>(&a_roCall);
    // The registration test also guards m_pScene, which is null once the signal has been
    // unregistered.
    if (!m_bRegistered || !pCall)
        return;
    // The call is about to go: nothing of it may stay queued.
    m_pScene->GrabCallScheduleStep().RemoveAnyCallOccurence(*pCall);
    pCall->_GameUnregister();
}

void qCGameCallSignal::Call(qCGameCallSignalInfo const& a_roInfo)
{
    if (m_oCallList.IsEmpty() || !m_bRegistered)
        return;
    float const fTime = m_pScene->GetTime().m_fTime;
    qCGameCallScheduleStep& roStep = m_pScene->GrabCallScheduleStep();
    // Records due together are queued newest first, so walking backwards restores list order: with
    // A and B undelayed, B is queued, then A ahead of it, and A runs first.
    for (qIGameCall* p = m_oCallList.GetLast(); p; p = p->GetPrevious())
        if (p->m_bEnable)
        {
            // A delay that is not a number would sort first and never fall
            // due, holding back every occurrence behind it: it counts as 0.
            float const fDelay = p->m_fDelay == p->m_fDelay ? p->m_fDelay : 0.0f;
            // Due times are scene times: fired at 5 with a delay of 1.5, the call falls due at
            // 6.5. Even with no delay it waits for StepRun.
            roStep.AddCallOccurrence(*p, a_roInfo, fTime + fDelay);
        }
}

void qCGameCallSignal::OnGameRegister(qCGameScene& a_roScene)
{
    // Scene and flag are set before the calls register, so one that fires this signal while
    // registering can already be queued.
    m_pScene = &a_roScene;
    m_bRegistered = true;
    for (qIGameCall* p = m_oCallList.GetFirst(); !m_oCallList.IsEnd(p); p = p->GetNext())
        p->_GameRegister();
}

void qCGameCallSignal::OnPostGameRegister()
{
    for (qIGameCall* p = m_oCallList.GetFirst(); !m_oCallList.IsEnd(p); p = p->GetNext())
        p->_PostGameRegister();
}

void qCGameCallSignal::OnGameUnregister()
{
    if (m_bRegistered)
        for (qIGameCall* p = m_oCallList.GetFirst(); !m_oCallList.IsEnd(p); p = p->GetNext())
        {
            // The queue is cleared while m_pScene is still set, and before the call hears that it
            // leaves the game.
            m_pScene->GrabCallScheduleStep().RemoveAnyCallOccurence(*p);
            p->_GameUnregister();
        }
    m_bRegistered = false;
    m_pScene = nullptr;
}

float qCGameCallSignal::GetMaxCallDelay() const
{
    float fMax = 0.0f;
    // Disabled calls do not count, and neither does a negative delay or one that is not a number,
    // since the comparison fails. Enabled delays of 0.5 and 1.25 beside a disabled 2 give 1.25.
    for (qIGameCall const* p = m_oCallList.GetFirst(); !m_oCallList.IsEnd(p); p = p->GetNext())
        if (p->m_bEnable && p->m_fDelay > fMax)
            fMax = p->m_fDelay;
    return fMax;
}

void qCGameCallSignal::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    // Disabled calls are checked as well.
    for (qIGameCall const* p = m_oCallList.GetFirst(); !m_oCallList.IsEnd(p); p = p->GetNext())
        p->GameCheck(a_eType, a_roReport, a_pAtom);
}

qIGameAtom const* qCGameCallSignal::TryGetGoPtrOwnerAsGameAtom() const
{
    // Gives null both without an owner and for an owner that is not an atom.
    return dynamic_cast<qIGameAtom const*>(m_pOwner);
}

void qCGameCallSignal::BuildShortName(qCTString<char>& a_rsOut) const
{
    // Counts the linked calls whether enabled or not, so the name can say more calls than a firing
    // would queue.
    unsigned int const uCount = m_oCallList.GetLength();
    if (uCount == 0)
        a_rsOut = "empty"_qs;
    else if (uCount == 1)
        a_rsOut = "1 call"_qs;
    else
    {
        a_rsOut.Clear();
        qStringBlindFormat(a_rsOut, "{0} calls", uCount);
    }
}

// Achievements, their managers, achieved values and live statistics.
#include "Common/Engine/qAchievement.h"

#include <cmath>

#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qIAchievedValue);
qIMPLEMENT_CLASS(qCAchievedBool);
qIMPLEMENT_CLASS(qCAchievedUInt);
qIMPLEMENT_CLASS(qCAchievedFloat);
qIMPLEMENT_CLASS(qILiveStatValue);
qIMPLEMENT_CLASS(qCLiveStatUInt);
qIMPLEMENT_CLASS(qCLiveStatFloat);

// ----------------------------------------------------------------- achievement

qCAchievement::qCAchievement(qCTStr<char> const& a_rsName, int, unsigned int, qCTStr<char> const&)
    : m_sName(a_rsName)
{
}

// The list node base is built fresh and m_pManager stays null. Copying the links would put two
// objects in one list position. Achieved values hold such copies, which find the manager through
// the singleton.
qCAchievement::qCAchievement(qCAchievement const& a_roOther)
    : qCTNodeListNode<qCAchievement, 0>(), m_sName(a_roOther.m_sName), m_oState(a_roOther.m_oState),
      m_bCompletedLocally(a_roOther.m_bCompletedLocally)
{
}

qCAchievement::~qCAchievement()
{
    // This has to happen while the list node still exists, or the manager's list would keep a
    // pointer to a dead object.
    Unregister();
}

bool qCAchievement::Serialize(qISerializer& a_roSerializer, char const*)
{
    // Saving writes this 2, and loading replaces it with the stored number. Data of version 1 ends
    // after the state, so the function succeeds there without reading the flag.
    unsigned int uVersion = 2;
    if (!a_roSerializer.Serialize(uVersion, "") || !m_oState.Serialize(a_roSerializer, ""))
        return false;
    return uVersion < 2 || a_roSerializer.Serialize(m_bCompletedLocally, "");
}

void qCAchievement::Register()
{
    qIAchievementsManager* const pManager = qIAchievementsManager::Get();
    if (pManager && !IsLinked())
        pManager->RegisterAchievement(*this);
}

void qCAchievement::Unregister()
{
    if (m_pManager)
        m_pManager->UnregisterAchievement(*this);
}

// The bool is thrown away: a successful query stores its answer in m_oState. If nobody can answer,
// the state stays default and the next call asks again.
qCTriBool qCAchievement::IsCompletedInMgr()
{
    bool b = false;
    IsCompletedInMgr(b);
    return m_oState;
}

bool qCAchievement::IsCompletedInMgr(bool& a_rbCompleted)
{
    // Once known, yes or no, the answer comes from this cache and the manager is not asked again
    // until Clear resets it.
    if (m_oState.m_eState != qCTriBool::Default)
    {
        a_rbCompleted = m_oState.m_eState == qCTriBool::True;
        return true;
    }
    // An unregistered copy (an achieved value's) asks the singleton.
    qIAchievementsManager* const pManager = m_pManager ? m_pManager : qIAchievementsManager::Get();
    return pManager && pManager->IsAchievementCompleted(*this, a_rbCompleted);
}

bool qCAchievement::IsCompletedLocally()
{
    return m_bCompletedLocally || IsCompletedInMgr() == qCTriBool(true);
}

bool qCAchievement::Complete()
{
    // Set before the manager is asked, so the local flag stands even when there is no manager or
    // it refuses. In that case m_oState is unchanged and a later call tries again.
    m_bCompletedLocally = true;
    if (m_oState == qCTriBool(true))
        return true;
    qIAchievementsManager* const pManager = m_pManager ? m_pManager : qIAchievementsManager::Get();
    return pManager && pManager->CompleteAchievement(*this);
}

bool qCAchievement::TryComplete()
{
    // Called only to refresh m_oState. If the achievement turns out to be completed already,
    // Complete returns early and the manager is not told twice.
    IsCompletedInMgr();
    return Complete();
}

void qCAchievement::Clear()
{
    // Registration is kept. The next query goes back to the manager, which may still report the
    // achievement as completed.
    m_bCompletedLocally = false;
    m_oState = qCTriBool();
}

// -------------------------------------------------------------------- managers

qIAchievementsManager::qIAchievementsManager(bool a_bSingleton)
{
    // A later singleton replaces an earlier one, which is why the destructor clears the pointer
    // only when it still refers to itself.
    if (a_bSingleton)
        ms_pSingleton = this;
}

// Each pass removes the first node, so the loop ends. During destruction the virtual call reaches
// this class's version, not an override.
qIAchievementsManager::~qIAchievementsManager()
{
    // Achievements outliving their manager must not keep links into it.
    while (!m_lAchievements.IsEmpty())
        UnregisterAchievement(*m_lAchievements.GetFirst());
    if (ms_pSingleton == this)
        ms_pSingleton = nullptr;
}

void qIAchievementsManager::RegisterAchievement(qCAchievement& a_roAchievement)
{
    // An achievement already in a list, even another manager's, stays where it is.
    if (a_roAchievement.IsLinked())
        return;
    m_lAchievements.AddFirst(a_roAchievement);
    a_roAchievement.m_pManager = this;
}

void qIAchievementsManager::UnregisterAchievement(qCAchievement& a_roAchievement)
{
    // Another manager's achievement is ignored, so its link and m_pManager stay consistent.
    if (a_roAchievement.GetOwner() != &m_lAchievements)
        return;
    m_lAchievements.Remove(a_roAchievement);
    a_roAchievement.m_pManager = nullptr;
}

bool qIAchievementsManager::IsAchievementCompleted(qCAchievement& a_roAchievement, bool& a_rbCompleted)
{
    // The state is written only after the hook has answered, so a failed query is never cached as
    // "not completed".
    if (!_IsAchievementCompleted(a_roAchievement, a_rbCompleted))
        return false;
    a_roAchievement.m_oState = qCTriBool(a_rbCompleted);
    return true;
}

bool qIAchievementsManager::CompleteAchievement(qCAchievement& a_roAchievement)
{
    if (!_CompleteAchievement(a_roAchievement))
        return false;
    a_roAchievement.m_oState = qCTriBool(true);
    return true;
}

bool qIAchievementsManager::CompleteAchievementByName(qCTStr<char> const& a_rsName)
{
    // Only registered achievements can be found. The request goes straight to the manager, so
    // m_bCompletedLocally is not set this way.
    qCAchievement* const p = FindAchievementByName(a_rsName);
    return p && CompleteAchievement(*p);
}

qCAchievement* qIAchievementsManager::FindAchievementByName(qCTStr<char> const& a_rsName) const
{
    for (qCAchievement* p = m_lAchievements.GetFirst(); !qCTNodeList<qCAchievement, 0>::IsEnd(p); p = p->GetNext())
        if (p->m_sName == a_rsName)
            return p;
    return nullptr;
}

bool qCLocalAchievementsManager::ResetProfile()
{
    m_vsCompleted.Clear();
    return true;
}

bool qCLocalAchievementsManager::_IsAchievementCompleted(qCAchievement const& a_roAchievement, bool& a_rbCompleted)
{
    // Absence counts as an answer, so an unknown name yields false with success and the caller
    // caches a definite "no".
    a_rbCompleted = m_vsCompleted.Find(a_roAchievement.m_sName, nullptr);
    return true;
}

bool qCLocalAchievementsManager::_CompleteAchievement(qCAchievement const& a_roAchievement)
{
    if (!m_vsCompleted.Find(a_roAchievement.m_sName, nullptr))
        m_vsCompleted.AddParam(a_roAchievement.m_sName);
    return true;
}

bool qCLocalAchievementsManager::Serialize(qISerializer& a_roSerializer, char const*)
{
    // A placeholder that keeps the stream layout: the number read back is not looked at.
    unsigned int uZero = 0;
    return a_roSerializer.Serialize(uZero, "") &&
           qSTSerialize<qCTVector<qCTString<char>>>::Serialize(a_roSerializer, m_vsCompleted, "");
}

// -------------------------------------------------------------- achieved values

bool qCAchievedBool::Serialize(qISerializer& a_roSerializer)
{
    return qIAchievedValue::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bAchieved, "");
}

void qCAchievedBool::SetCurrent(bool a_b)
{
    m_bAchieved = a_b;
    // Passing false only resets the flag; a completion already recorded is not withdrawn.
    if (a_b && _NotCompleted())
        m_oAchievement.TryComplete();
}

bool qCAchievedUInt::Serialize(qISerializer& a_roSerializer)
{
    // Only the progress is stored. The target comes from the constructor, so saved progress is
    // judged against the current target.
    return qIAchievedValue::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_uCurrent, "");
}

void qCAchievedUInt::SetCurrent(unsigned int a_u)
{
    m_uCurrent = a_u;
    if (a_u >= m_uTarget)
        m_oAchievement.TryComplete();
}

void qCAchievedUInt::Increment(unsigned int a_uStep)
{
    // Progress freezes once the manager reports completion. Before that the sum is not capped: 8
    // plus 5 with a target of 10 stores 13 and completes.
    if (!_NotCompleted())
        return;
    m_uCurrent += a_uStep;
    if (m_uCurrent >= m_uTarget)
        m_oAchievement.TryComplete();
}

void qCAchievedUInt::Dbg_ForceAchieved()
{
    m_uCurrent = m_uTarget;
    m_oAchievement.TryComplete();
}

bool qCAchievedFloat::Serialize(qISerializer& a_roSerializer)
{
    if (!qIAchievedValue::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_fCurrent, ""))
        return false;
    // After loading, the last report counts as 0, so a value at the target can be reported again.
    if (!a_roSerializer.IsSaving())
        m_fLastReported = 0.0f;
    return true;
}

void qCAchievedFloat::SetCurrent(float a_f)
{
    m_fCurrent = a_f;
    // The change must be strictly greater. With a target of 5 and a minimum of 0, the first 5 is
    // reported, a second 5 is not, and 6 is.
    if (a_f >= m_fTarget && std::fabs(a_f - m_fLastReported) > m_fMinChange)
    {
        m_fLastReported = a_f;
        m_oAchievement.TryComplete();
    }
}

void qCAchievedFloat::Increment(float a_fStep)
{
    // Small steps still add up in m_fCurrent. With a minimum change of 1 and a last report of 10,
    // steps of 0.5 report next at 11.5.
    if (_NotCompleted())
        SetCurrent(m_fCurrent + a_fStep);
}

// ------------------------------------------------------------- live statistics

bool qCLiveStatUInt::Serialize(qISerializer& a_roSerializer)
{
    // If the base part fails, the count is not touched and keeps its value.
    return qILiveStatValue::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_uCurrent, "");
}

bool qCLiveStatFloat::Serialize(qISerializer& a_roSerializer)
{
    return qILiveStatValue::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fCurrent, "");
}

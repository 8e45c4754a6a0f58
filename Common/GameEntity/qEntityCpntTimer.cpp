// The timer component and its settings.
#include "Common/GameEntity/qEntityCpntTimer.h"

#include <cmath>

#include "Common/Engine/qRandomGameCall.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Serialization/qSerializer.h"

// Counts down loops of a set or randomly varied length, activates one component at the end of each
// loop and another after the last, and publishes progress and the loop count. InternActivate draws
// the first length and resets the count before it connects to the post update; PostUpdate then
// does the counting, draws each next length and ends the timer.
qIMPLEMENT_CLASS(qCEntityCpntTimerSettings);
qIMPLEMENT_CLASS(qCEntityCpntTimer);

void qCEntityCpntTimerSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Timer"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_clock.png"_qs);
}

qCEntityCpntTimerSettings::qCEntityCpntTimerSettings()
{
    m_oLoopEndCpnt.SetOwner(this);
    m_oTimerEndCpnt.SetOwner(this);
}

bool qCEntityCpntTimerSettings::Serialize(qISerializer& a_roSerializer)
{
    // The 1 must match the minor set in StaticConstructor, since loading decides by it whether a
    // random variation is in the stream.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIEntityCpntSettings::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_fDuration, ""))
        return false;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_fRandomVariation, ""))
        return false;
    return a_roSerializer.Serialize(m_uLoopCount, "") && a_roSerializer.Serialize(m_oLoopEndCpnt, "")
           && a_roSerializer.Serialize(m_oTimerEndCpnt, "");
}

qIEntityCpnt* qCEntityCpntTimerSettings::NewCpnt() const { return new qCEntityCpntTimer(*this); }

void qCEntityCpntTimer::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntTimer::Link()
{
    qIEntityCpnt::Link();
    m_pLoopEndCpnt = m_roTimerSettings.m_oLoopEndCpnt.GetCpnt(*m_pEntity);
    m_pTimerEndCpnt = m_roTimerSettings.m_oTimerEndCpnt.GetCpnt(*m_pEntity);
}

void qCEntityCpntTimer::Unlink()
{
    m_pLoopEndCpnt = nullptr;
    m_pTimerEndCpnt = nullptr;
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntTimer::GrabValueSignal(int a_iId)
{
    if (a_iId == c_iProgressValueId)
        return &m_oProgressSignal;
    if (a_iId == c_iLoopValueId)
        return &m_oLoopSignal;
    return qIEntityCpnt::GrabValueSignal(a_iId);
}

float qCEntityCpntTimer::ComputeLoopDuration() const
{
    float const fVariation = m_roTimerSettings.m_fRandomVariation;
    // Written as a negation so that NaN, like zero or less, means no variation; no random number
    // is drawn then.
    if (!(fVariation > 0.0f))
        return m_roTimerSettings.m_fDuration;
    int const iDraw = g_pfGameCallRand() % 1000;
    // Spreads draws of 0 to 999 over the duration plus or minus the variation. For 2 and 0.5, a
    // draw of 0 gives 1.5, 500 gives 2 and 999 gives 2.499. A variation above the duration can
    // give a length below zero.
    return m_roTimerSettings.m_fDuration + static_cast<float>(iDraw) * 0.001f * (2.0f * fVariation) - fVariation;
}

void qCEntityCpntTimer::_PublishProgress()
{
    // A loop of no length (or less) is over as soon as it starts: 1, never
    // the infinity or NaN of the ratio. An endless one has not begun: 0.
    float fProgress = m_fLoopDuration > 0.0f ? 1.0f - m_fRemainingTime / m_fLoopDuration : 1.0f;
    // An infinite duration stays infinite as time is taken off, and infinity divided by infinity
    // is NaN.
    if (std::isnan(fProgress))
        fProgress = 0.0f;
    qEntityPublish(m_oProgressSignal, fProgress);
}

void qCEntityCpntTimer::InternActivate()
{
    m_fLoopDuration = m_fRemainingTime = ComputeLoopDuration();
    m_uLoopsDone = 0;
    qEntityPublish(m_oProgressSignal, 0.0f);
    qEntityPublish(m_oLoopSignal, 0);
    ConnectToPostUpdate(c_iPostUpdatePriority);
}

void qCEntityCpntTimer::PostUpdate(qSTime const& a_roTime)
{
    m_fRemainingTime -= a_roTime.m_fDelta;
    // Not above 0, NaN included: a duration that is not a number (or an
    // infinite variation) ends each loop at once, as a loop of no length.
    if (!(m_fRemainingTime > 0.0f))
    {
        m_fLoopDuration = ComputeLoopDuration();
        // Added, not assigned, so the overshoot counts towards the next loop: 0.02 left and a step
        // of 0.05 leave -0.03, and a new length of 1 starts at 0.97. One update ends at most one
        // loop; after a long step the rest follow in later updates.
        m_fRemainingTime += m_fLoopDuration;
        SafeActivateCpnt(m_pLoopEndCpnt);
        unsigned int const uCount = m_roTimerSettings.m_uLoopCount;
        // A count of 0 loops without end, and the loop value then stays at 0.
        if (uCount != 0)
        {
            ++m_uLoopsDone;
            qEntityPublish(m_oLoopSignal, static_cast<int>(m_uLoopsDone));
            if (m_uLoopsDone >= uCount)
            {
                // Drops the length just added for a next loop, so the progress published below,
                // after the deactivation, ends at 1.
                m_fRemainingTime = 0.0f;
                SafeActivateCpnt(m_pTimerEndCpnt);
                SafeDeactivate(this);
            }
        }
    }
    _PublishProgress();
}

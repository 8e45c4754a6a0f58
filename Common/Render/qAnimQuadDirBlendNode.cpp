// The four-direction and two-speed blend nodes.
#include "Common/Render/qAnimQuadDirBlendNode.h"

#include <cmath>

#include "Common/Kernel/qTime.h"

// Plays locomotion animations blended by direction and by speed. The four-direction node turns its
// current angle toward the target, picks the nearest direction and its neighbour, and gives both
// play nodes one time before the lerp advances and mixes them. The two-speed node holds a slow and
// a fast one of these: the dominant one hands its phase and angle to the other, then the smoothed
// ratio sets the mix and both playback rates. SetSkeleton must come before the first update, since
// it connects the lerps to their inputs.
qIMPLEMENT_CLASS(qCAnimQuadDirBlendNode);
qIMPLEMENT_CLASS(qCAnimQuadDirTwoSpeedBlendNode);

namespace qAnimQuadDirBlendNode
{
constexpr float c_fPi = 3.1415927f;
constexpr float c_fHalfPi = 1.5707964f;
constexpr float c_fQuarterPi = 0.7853982f;
constexpr float c_fThreeQuarterPi = 2.3561945f;
// Below it a duration is no cycle: phases and rates are not derived from it.
constexpr float c_fMinDuration = 1e-7f;

// Brought into [-pi, pi) by one turn at most.
float WrapOnce(float a_f)
{
    if (a_f >= c_fPi)
        return a_f - 2.0f * c_fPi;
    if (a_f < -c_fPi)
        return a_f + 2.0f * c_fPi;
    return a_f;
}
} // namespace qAnimQuadDirBlendNode

// ------------------------------------------------------------- four-direction

qCAnimQuadDirBlendNode::qCAnimQuadDirBlendNode() { m_oAngleAlgo.m_fAngularSpeed = 6.2831855f; }

qCAnimQuadDirBlendNode::qCAnimQuadDirBlendNode(qCAnimQuadDirBlendNode const& a_ro) : qIAnimNode() { *this = a_ro; }

qCAnimQuadDirBlendNode& qCAnimQuadDirBlendNode::operator=(qCAnimQuadDirBlendNode const& a_ro)
{
    if (this == &a_ro)
        return *this;
    m_fTargetAngle = a_ro.m_fTargetAngle;
    m_fCurAngle = a_ro.m_fCurAngle;
    m_oAngleAlgo = a_ro.m_oAngleAlgo;
    for (unsigned int u = 0; u < Count; ++u)
        m_apAnims[u] = a_ro.m_apAnims[u];
    m_oLerp = a_ro.m_oLerp;
    m_oPlay1 = a_ro.m_oPlay1;
    m_oPlay2 = a_ro.m_oPlay2;
    // The lerp copied above still points at the source's play nodes, so it is pointed at this
    // node's own. A source that was never wired leaves the copy unwired as well.
    if (a_ro.m_oLerp.m_pA)
        _Wire();
    return *this;
}

void qCAnimQuadDirBlendNode::_Wire()
{
    m_oLerp.m_pA = &m_oPlay1;
    m_oLerp.m_pB = &m_oPlay2;
}

void qCAnimQuadDirBlendNode::SetSkeleton(qCTResourcePtr<qCSkeleton> const& a_pSkeleton)
{
    m_oPlay1.SetSkeleton(a_pSkeleton);
    m_oPlay2.SetSkeleton(a_pSkeleton);
    _Wire();
    m_oLerp.m_fRatio = 0.0f;
}

void qCAnimQuadDirBlendNode::SetAnims(qCTResourcePtr<qCAnimation> const& a_pFront, qCTResourcePtr<qCAnimation> const& a_pBack,
                                      qCTResourcePtr<qCAnimation> const& a_pLeft, qCTResourcePtr<qCAnimation> const& a_pRight)
{
    m_apAnims[Front] = a_pFront;
    m_apAnims[Back] = a_pBack;
    m_apAnims[Left] = a_pLeft;
    m_apAnims[Right] = a_pRight;
    // Both start on the front, so that GetDuration, which reads play node 1, has an animation to
    // measure before the first Update picks one.
    m_oPlay1.SetAnimation(a_pFront);
    m_oPlay2.SetAnimation(a_pFront);
}

void qCAnimQuadDirBlendNode::SetSpeed(float a_fSpeed) { m_oPlay1.m_fSpeed = m_oPlay2.m_fSpeed = a_fSpeed; }

void qCAnimQuadDirBlendNode::SetCurTime(float a_fTime) { m_oPlay1.m_fTime = m_oPlay2.m_fTime = a_fTime; }

void qCAnimQuadDirBlendNode::SetLoop(bool a_bLoop) { m_oPlay1.m_bLoop = m_oPlay2.m_bLoop = a_bLoop; }

void qCAnimQuadDirBlendNode::Update(qSTime const& a_roTime)
{
    using namespace qAnimQuadDirBlendNode;
    m_fCurAngle = m_oAngleAlgo.Update(m_fTargetAngle, m_fCurAngle, a_roTime.m_fDelta);
    // A non-finite angle (from a bad target or speed) would pick no sector
    // sensibly and blend by NaN: the front is shown instead.
    if (!std::isfinite(m_fCurAngle))
        m_fCurAngle = 0.0f;
    float const a = m_fCurAngle;
    EAnim ePrimary, eSecondary;
    float c;
    // The sectors are 90 degrees wide and centred on the four directions. At an edge both
    // neighbours weigh 0.5, so swapping primary and secondary there causes no jump in the pose.
    if (std::fabs(a) <= c_fQuarterPi)
    {
        ePrimary = Front;
        c = a / c_fHalfPi;
        eSecondary = c < 0.0f ? Right : Left;
    }
    else if (std::fabs(a) > c_fThreeQuarterPi)
    {
        ePrimary = Back;
        // The difference passes pi when the angle is negative: for -3.0 it is 6.14, which wraps to
        // -0.14, so c is about -0.09 and the right gets 9 percent beside the back.
        c = WrapOnce(c_fPi - a) / c_fHalfPi;
        eSecondary = c < 0.0f ? Right : Left;
    }
    else if (a > 0.0f)
    {
        ePrimary = Left;
        c = WrapOnce(c_fHalfPi - a) / c_fHalfPi;
        eSecondary = c < 0.0f ? Back : Front;
    }
    else
    {
        ePrimary = Right;
        c = WrapOnce(-c_fHalfPi - a) / c_fHalfPi;
        eSecondary = c < 0.0f ? Front : Back;
    }
    // Changing the animation keeps the play node's time: the gait's phase goes on.
    m_oPlay1.SetAnimation(m_apAnims[ePrimary]);
    m_oPlay2.SetAnimation(m_apAnims[eSecondary]);
    float const fRatio = std::fabs(c);
    // Caps what rounding at a sector edge could push past one half, so that the neighbour never
    // outweighs the primary.
    m_oLerp.m_fRatio = fRatio < 0.5f ? fRatio : 0.5f;
    m_oPlay2.m_fTime = m_oPlay1.m_fTime;
    m_oLerp.Update(a_roTime);
}

// ------------------------------------------------------------------ two-speed

qCAnimQuadDirTwoSpeedBlendNode::qCAnimQuadDirTwoSpeedBlendNode() { m_oRatio.m_fSpeed = 1.0f; }

qCAnimQuadDirTwoSpeedBlendNode::qCAnimQuadDirTwoSpeedBlendNode(qCAnimQuadDirTwoSpeedBlendNode const& a_ro) : qIAnimNode()
{
    *this = a_ro;
}

qCAnimQuadDirTwoSpeedBlendNode& qCAnimQuadDirTwoSpeedBlendNode::operator=(qCAnimQuadDirTwoSpeedBlendNode const& a_ro)
{
    if (this == &a_ro)
        return *this;
    m_fSpeed = a_ro.m_fSpeed;
    m_oRatio = a_ro.m_oRatio;
    m_oLerp = a_ro.m_oLerp;
    m_oSlow = a_ro.m_oSlow;
    m_oFast = a_ro.m_oFast;
    // The nested nodes rewire themselves in their own assignment; this node's lerp still points at
    // the source's sets until here.
    if (a_ro.m_oLerp.m_pA)
        _Wire();
    return *this;
}

void qCAnimQuadDirTwoSpeedBlendNode::_Wire()
{
    m_oLerp.m_pA = &m_oSlow;
    m_oLerp.m_pB = &m_oFast;
}

void qCAnimQuadDirTwoSpeedBlendNode::SetSkeleton(qCTResourcePtr<qCSkeleton> const& a_pSkeleton)
{
    m_oSlow.SetSkeleton(a_pSkeleton);
    m_oFast.SetSkeleton(a_pSkeleton);
    _Wire();
    m_oLerp.m_fRatio = 0.0f;
}

void qCAnimQuadDirTwoSpeedBlendNode::SetLowSpeedCurTime(float a_fTime)
{
    float const fSlow = m_oSlow.GetDuration();
    m_oSlow.SetCurTime(a_fTime);
    // The time goes over as a fraction of the cycle: with 1.0 s slow and 0.5 s fast, 0.6 becomes
    // 0.3.
    if (fSlow > qAnimQuadDirBlendNode::c_fMinDuration)
        m_oFast.SetCurTime(a_fTime / fSlow * m_oFast.GetDuration());
}

void qCAnimQuadDirTwoSpeedBlendNode::SetHighSpeedCurTime(float a_fTime)
{
    float const fFast = m_oFast.GetDuration();
    m_oFast.SetCurTime(a_fTime);
    if (fFast > qAnimQuadDirBlendNode::c_fMinDuration)
        m_oSlow.SetCurTime(a_fTime / fFast * m_oSlow.GetDuration());
}

void qCAnimQuadDirTwoSpeedBlendNode::SetLoop(bool a_bLoop)
{
    m_oSlow.SetLoop(a_bLoop);
    m_oFast.SetLoop(a_bLoop);
}

void qCAnimQuadDirTwoSpeedBlendNode::SetAngleSpeed(float a_fSpeed)
{
    m_oSlow.SetAngleSpeed(a_fSpeed);
    m_oFast.SetAngleSpeed(a_fSpeed);
}

void qCAnimQuadDirTwoSpeedBlendNode::SetAngle(float a_fAngle) { m_oSlow.m_fTargetAngle = m_oFast.m_fTargetAngle = a_fAngle; }

void qCAnimQuadDirTwoSpeedBlendNode::ForceAngle(float a_fAngle)
{
    m_oSlow.m_fTargetAngle = m_oFast.m_fTargetAngle = a_fAngle;
    m_oSlow.m_fCurAngle = m_oFast.m_fCurAngle = a_fAngle;
}

void qCAnimQuadDirTwoSpeedBlendNode::Update(qSTime const& a_roTime)
{
    // Written as a negation so that a NaN speed returns too. The ratio stands still as well, not
    // just the gaits.
    if (!(m_fSpeed > 0.0f))
        return;
    // These are the durations of the quadrants picked by the last update, since this one's are
    // chosen later, inside the lerp's update.
    float const fSlow = m_oSlow.GetDuration();
    float const fFast = m_oFast.GetDuration();
    // A missing animation has no cycle to lock to or to share: dividing by
    // its zero duration would give NaN times and rates.
    bool const bCycles = fSlow > qAnimQuadDirBlendNode::c_fMinDuration && fFast > qAnimQuadDirBlendNode::c_fMinDuration;
    if (bCycles)
    {
        if (m_oRatio.m_fCurrent > 0.5f)
        {
            m_oSlow.SetCurTime(m_oFast.GetCurTime() * fSlow / fFast);
            // Setting current and target alike keeps the follower from turning on its own; a
            // target given only to the follower is overwritten here.
            m_oSlow.m_fCurAngle = m_oSlow.m_fTargetAngle = m_oFast.m_fCurAngle;
        }
        else
        {
            m_oFast.SetCurTime(m_oSlow.GetCurTime() * fFast / fSlow);
            m_oFast.m_fCurAngle = m_oFast.m_fTargetAngle = m_oSlow.m_fCurAngle;
        }
    }
    // A ratio that is not a number (from a bad lerp speed) would never move
    // again: it takes its target, or the slow gait.
    if (!std::isfinite(m_oRatio.UpdateCurrentValue(a_roTime.m_fDelta)))
        m_oRatio.m_fCurrent = std::isfinite(m_oRatio.m_fTarget) ? m_oRatio.m_fTarget : 0.0f;
    float const r = m_oRatio.m_fCurrent;
    m_oLerp.m_fRatio = r;
    if (bCycles)
    {
        // Both sets must finish a cycle in the same time to stay in step. With 1.0 s, 0.5 s and r
        // = 0.75 the cycle is 0.625 s, giving rates of 0.625 and 1.25.
        float const fCycle = (1.0f - r) * fSlow + r * fFast;
        m_oSlow.SetSpeed(fCycle / fSlow);
        m_oFast.SetSpeed(fCycle / fFast);
    }
    else
    {
        m_oSlow.SetSpeed(1.0f);
        m_oFast.SetSpeed(1.0f);
    }
    qSTime oTime = a_roTime;
    // The scaled step also drives the turning of the angles, while the ratio above ran on the
    // unscaled one: at speed 2, a 0.1 s frame plays and turns for 0.2 s.
    oTime.m_fDelta = a_roTime.m_fDelta * m_fSpeed;
    m_oLerp.Update(oTime);
}

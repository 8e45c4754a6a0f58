// The lerp and auto-lerp nodes.
#include "Common/Render/qAnimLerpNode.h"

#include "Common/Kernel/qTime.h"

// Blends the poses of two inputs by a ratio, through two pose buffers kept in the node. Update and
// Compute each choose which inputs to run from the ratio, so it should not change between the two
// calls of a frame. The auto-lerp node moves its ratio first and then runs the plain update, which
// thus goes by the new value.
qIMPLEMENT_CLASS(qCAnimLerpNode);
qIMPLEMENT_CLASS(qCAnimAutoLerpNode);

void qCAnimLerpNode::Update(qSTime const& a_roTime)
{
    if (!m_pA || !m_pB)
        return;
    if (m_fRatio < 1.0f || m_bWeighted)
        m_pA->Update(a_roTime);
    if (m_fRatio > 0.0f || m_bWeighted)
        m_pB->Update(a_roTime);
}

void qCAnimLerpNode::Compute(qCLocalAnimPose& a_rPose)
{
    if (!m_pA || !m_pB)
    {
        a_rPose.m_vKeys.SetLength(0, false);
        return;
    }
    if (m_fRatio <= 0.0f)
    {
        m_pA->Compute(a_rPose);
        return;
    }
    // Weighted, ratio 1 must still blend, since a bone of weight 0 shows A.
    if (!m_bWeighted && m_fRatio >= 1.0f)
    {
        m_pB->Compute(a_rPose);
        return;
    }
    m_pA->Compute(m_oPoseA);
    if (m_oPoseA.m_vKeys.GetLength() > 0)
        m_pB->Compute(m_oPoseB);
    if (m_oPoseA.m_vKeys.GetLength() == 0 || m_oPoseB.m_vKeys.GetLength() == 0)
    {
        a_rPose.m_vKeys.SetLength(0, false);
        return;
    }
    if (m_bWeighted)
    {
        a_rPose.m_vKeys.SetLength(m_oPoseA.m_vKeys.GetLength(), false);
        a_rPose.Lerp(m_oPoseA, m_oPoseB, m_fRatio, m_vfWeights);
    }
    else
        a_rPose.Lerp(m_oPoseA, m_oPoseB, m_fRatio);
}

void qCAnimAutoLerpNode::Update(qSTime const& a_roTime)
{
    // A time too short for a finite speed snaps as no time does.
    if (m_oFollower.m_fSpeed < c_fSnap)
        m_oFollower.UpdateCurrentValue(a_roTime.m_fDelta);
    else
        m_oFollower.m_fCurrent = m_oFollower.m_fTarget;
    if (m_pA && m_pB)
        m_fRatio = m_oFollower.m_fCurrent;
    qCAnimLerpNode::Update(a_roTime);
}

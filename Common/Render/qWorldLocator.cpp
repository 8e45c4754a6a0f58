// The world locator's binding and its transform chain.
#include "Common/Render/qWorldLocator.h"

#include "Common/Kernel/qColor.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qLocator.h"
#include "Common/Render/qSkeleton.h"

#include <cmath>

namespace qWorldLocatorLocal
{
// Both a missing skeleton and an unknown name come back as -1, so callers test a single value and
// never see the unsigned c_uNone.
int32_t BoneIndex(qCAnimGraphic3dObject const& a_roObject, qCTStr<char> const& a_rsName)
{
    if (a_roObject.m_pSkeleton.Get() == nullptr)
        return -1;
    unsigned int const uBone = a_roObject.m_pSkeleton->FindBoneId(a_rsName);
    return uBone == qCBone::c_uNone ? -1 : int32_t(uBone);
}
} // namespace qWorldLocatorLocal

bool qCWorldLocator::Init(qCGraphic3dObject const& a_roObject, qCTStr<char> const& a_rsName)
{
    // Set before any lookup, so a failed Init still yields offset then node.
    m_pNode = a_roObject.GetNode();
    m_pLocator = nullptr;
    if (qCGeometry const* pGeometry = a_roObject.GetGeometry())
        m_pLocator = pGeometry->FindLocatorByName(a_rsName, true);
    if (a_roObject.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCAnimGraphic3dObject>::MetaClass()))
    {
        m_pAnimObject = static_cast<qCAnimGraphic3dObject const*>(&a_roObject);
        // The name is tried as a bone only when no locator matched, so a locator hides a bone of
        // the same name.
        if (m_pLocator == nullptr)
            m_iBoneIndex = qWorldLocatorLocal::BoneIndex(*m_pAnimObject, a_rsName);
        else if (m_pLocator->m_sBoneName.GetLength() != 0)
            m_iBoneIndex = qWorldLocatorLocal::BoneIndex(*m_pAnimObject, m_pLocator->m_sBoneName);
        // A locator without a bone name keeps the bone index it had.
    }
    else
    {
        m_pAnimObject = nullptr;
        m_iBoneIndex = -1;
    }
    // A located locator is enough for true, even if the bone it names was not found.
    return m_pLocator != nullptr || m_iBoneIndex != -1;
}

bool qCWorldLocator::InitEmpty(qI3dGraphNode& a_roNode)
{
    // Clearing the other members reduces the chain to offset then node, whatever was bound before.
    m_pNode = &a_roNode;
    m_pAnimObject = nullptr;
    m_pLocator = nullptr;
    m_iBoneIndex = -1;
    return true;
}

void qCWorldLocator::Destroy()
{
    m_pNode = nullptr;
    m_pAnimObject = nullptr;
    m_pLocator = nullptr;
    m_iBoneIndex = -1;
}

qCMatrix4 const* qCWorldLocator::_GetBoneMatrix() const
{
    if (m_pAnimObject == nullptr || m_iBoneIndex < 0)
        return nullptr;
    qCWorldAnimPose const& roPose = m_pAnimObject->GetDrawnPose();
    // Checked on each call because the pose can change after binding: index 1 against a pose of
    // one matrix gives null.
    if (unsigned(m_iBoneIndex) >= roPose.m_vMatrices.GetLength())
        return nullptr;
    return &roPose.m_vMatrices[unsigned(m_iBoneIndex)];
}

void qCWorldLocator::ComputeLocalMatrix(qCMatrix4& a_rOut) const
{
    // Each Mul puts the next parent on the left and reuses a_rOut as right operand and result.
    // Offset z 1, locator x 1 and bone y 3 give (1, 3, 1).
    a_rOut = m_mOffset;
    if (m_pLocator != nullptr)
        a_rOut.Mul(m_pLocator->m_oTransform, a_rOut);
    if (qCMatrix4 const* pBone = _GetBoneMatrix())
        a_rOut.Mul(*pBone, a_rOut);
}

void qCWorldLocator::ComputeWorldMatrix(qCMatrix4& a_rOut) const
{
    ComputeLocalMatrix(a_rOut);
    if (m_pNode == nullptr)
        return;
    // Must precede GetWorldTransform, so that the matrix read below is the updated one.
    m_pNode->ForceUpdateWorldTransformRec();
    a_rOut.Mul(m_pNode->GetWorldTransform(), a_rOut);
}

void qCWorldLocator::DebugDraw(qCImRenderer const& a_roRenderer) const
{
    qCMatrix4 mWorld;
    ComputeWorldMatrix(mWorld);
    qCVec3 const vOrigin = mWorld.GetTranslation();
    // z, x, y: the order the axes have always been drawn in.
    static constexpr unsigned int c_auAxes[3] = {2, 0, 1};
    // Colours are indexed by draw position, not by row: slot 0, blue, goes with row 2, the z axis.
    qCColor const acDark[3] = {qColors::DarkBlue, qColors::DarkRed, qColors::DarkGreen};
    qCColor const acLight[3] = {qColors::LightBlue, qColors::LightRed, qColors::LightGreen};
    // Arrows use the raw rows, so scale shows: an x row of length 2 gives an arrow 2 long, while
    // its line below is 1 long.
    for (unsigned int u = 0; u < 3; ++u)
        a_roRenderer.DrawArrow(vOrigin, vOrigin + mWorld.GetRow(c_auAxes[u]), 0.2f, qCImDrawOpt(acDark[u]));
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCVec3 vAxis = mWorld.GetRow(c_auAxes[u]);
        float const fLength2 = vAxis.Dot(vAxis);
        // The limit applies to the squared length and also keeps a zero row from dividing by zero.
        // A row of length 0.001 squares to 0.000001 and stays unscaled.
        if (fLength2 > 0.000003f)
            vAxis = vAxis * (1.0f / std::sqrt(fLength2));
        a_roRenderer.DrawLine(vOrigin, vOrigin + vAxis, 2.0f, acLight[u], qCImDrawOpt::DefaultValues);
    }
}

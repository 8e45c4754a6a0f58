// Local and world poses: the world pose from a local one, copying and blending.
#include "Common/Render/qLocalAnimPose.h"

#include <cfloat>

#include "Common/Render/qSkeleton.h"

qCBox3 qCWorldAnimPose::EmptyBox()
{
    return qCBox3(qCVec3(FLT_MAX, FLT_MAX, FLT_MAX), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

namespace qLocalAnimPoseLocal
{
void KeyToMatrix(qCAnimKeyTr const& a_roKey, qCMatrix4& a_rOut)
{
    a_rOut.SetOrientation(a_roKey.m_qRotation);
    a_rOut.m_af[0][3] = a_rOut.m_af[1][3] = a_rOut.m_af[2][3] = 0.0f;
    a_rOut.m_af[3][3] = 1.0f;
    a_rOut.SetRow(3, a_roKey.m_v3Translation);
}

void Blend(qCAnimKeyTr const& a_roA, qCAnimKeyTr const& a_roB, float a_fU, qCAnimKeyTr& a_rOut)
{
    a_rOut.m_qRotation.Slerp(a_roA.m_qRotation, a_roB.m_qRotation, a_fU);
    a_rOut.m_v3Translation = a_roA.m_v3Translation * (1.0f - a_fU) + a_roB.m_v3Translation * a_fU;
}
}  // namespace qLocalAnimPoseLocal

void qCLocalAnimPose::ComputeWorldPose(qCWorldAnimPose& a_rOut, qCSkeleton const& a_roSkeleton) const
{
    qCLocalWorldConverter const& roConverter = a_roSkeleton.m_oConverter;
    unsigned int const uCount = m_vKeys.GetLength();
    if (uCount == 0 || uCount != roConverter.m_vuOrder.GetLength() || uCount != roConverter.m_vuParents.GetLength())
    {
        a_rOut.m_vMatrices.SetLength(0, false);
        return;
    }
    a_rOut.m_vMatrices.SetLength(uCount, false);
    a_rOut.m_oBox = qCWorldAnimPose::EmptyBox();
    qCMatrix4* const pOut = a_rOut.m_vMatrices.GetData();
    for (unsigned int u = 0; u < uCount; ++u)
    {
        unsigned int const b = roConverter.m_vuOrder[u];
        unsigned int const p = roConverter.m_vuParents[b];
        if (p < uCount)
        {
            qCMatrix4 mLocal;
            qLocalAnimPoseLocal::KeyToMatrix(m_vKeys[b], mLocal);
            pOut[b].Mul(pOut[p], mLocal);
        }
        else
            qLocalAnimPoseLocal::KeyToMatrix(m_vKeys[b], pOut[b]);
        a_rOut.m_oBox.Extend(pOut[b].GetTranslation());
    }
    qCAnimKeyTr const oRoot{m_qRootMotionRotation, m_v3RootMotionTranslation};
    qLocalAnimPoseLocal::KeyToMatrix(oRoot, a_rOut.m_oRootMotion);
}

void qCLocalAnimPose::ComputeWorldPose(qCWorldAnimPose& a_rOut, qCTResourcePtr<qCSkeleton> const& a_pSkeleton) const
{
    if (a_pSkeleton.Get() == nullptr)
    {
        a_rOut.m_vMatrices.SetLength(0, false);
        return;
    }
    ComputeWorldPose(a_rOut, *a_pSkeleton);
}

void qCLocalAnimPose::CopyFrom(qCLocalAnimPose const& a_roOther)
{
    if (&a_roOther == this)
        return;
    m_vKeys.CopyFrom(a_roOther.m_vKeys.GetData(), a_roOther.m_vKeys.GetLength());
    m_qRootMotionRotation = a_roOther.m_qRootMotionRotation;
    m_v3RootMotionTranslation = a_roOther.m_v3RootMotionTranslation;
}

void qCLocalAnimPose::Lerp(qCLocalAnimPose const& a_roA, qCLocalAnimPose const& a_roB, float a_fT)
{
    unsigned int const uCount = a_roA.m_vKeys.GetLength();
    m_vKeys.SetLength(uCount, false);
    unsigned int const uB = a_roB.m_vKeys.GetLength();
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qCAnimKeyTr const& roA = a_roA.m_vKeys[u];
        qLocalAnimPoseLocal::Blend(roA, u < uB ? a_roB.m_vKeys[u] : roA, a_fT, m_vKeys[u]);
    }
    qCQuaternion q;
    q.Slerp(a_roA.m_qRootMotionRotation, a_roB.m_qRootMotionRotation, a_fT);
    m_qRootMotionRotation = q;
    m_v3RootMotionTranslation = a_roA.m_v3RootMotionTranslation * (1.0f - a_fT) + a_roB.m_v3RootMotionTranslation * a_fT;
}

void qCLocalAnimPose::Lerp(qCLocalAnimPose const& a_roA, qCLocalAnimPose const& a_roB, float a_fT,
                           qCTBuffer<float> const& a_afWeights)
{
    unsigned int const uCount = m_vKeys.GetLength();
    unsigned int const uA = a_roA.m_vKeys.GetLength();
    unsigned int const uB = a_roB.m_vKeys.GetLength();
    unsigned int const uWeights = a_afWeights.GetLength();
    for (unsigned int u = 0; u < uCount && u < uA; ++u)
    {
        float const fU = u < uWeights ? a_afWeights[u] * a_fT : 0.0f;
        qCAnimKeyTr const& roA = a_roA.m_vKeys[u];
        qLocalAnimPoseLocal::Blend(roA, u < uB ? a_roB.m_vKeys[u] : roA, fU, m_vKeys[u]);
    }
    unsigned int const uRoot = a_roA.m_uRootBone;
    if (uRoot != 0xFFFFFFFFu && uRoot == a_roB.m_uRootBone)
    {
        float const fU = uRoot < uWeights ? a_afWeights[uRoot] * a_fT : 0.0f;
        qCQuaternion q;
        q.Slerp(a_roA.m_qRootMotionRotation, a_roB.m_qRootMotionRotation, fU);
        m_qRootMotionRotation = q;
        m_v3RootMotionTranslation =
            a_roA.m_v3RootMotionTranslation * (1.0f - fU) + a_roB.m_v3RootMotionTranslation * fU;
    }
}

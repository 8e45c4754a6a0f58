// The skeleton's whole-pose tools: debug drawing of the bind pose, of a pose
// and of an animation (at a time or as bone paths), an animation's bounds
// and soft skinning without a prepared binding.
#include "Common/Render/qSkeleton.h"

#include "Common/Kernel/qColor.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qAnimCtrl.h"
#include "Common/Render/qFont.h"

namespace qSkeletonTools
{
constexpr float c_fSampleStep = 0.1f;
// Ten minutes of animation at a tenth of a second. A damaged duration (1e9 s)
// would otherwise take millions of poses before float steps stall: past the
// cap the walk stops, and the path or box covers the first ten minutes only.
constexpr unsigned int c_uMaxSamples = 6000;

// The frame of axes and the name at the segment's middle, common to the drawings.
void DrawBoneDecor(qCImRenderer const& a_roRenderer, qCBone const& a_roBone, qCMatrix4 const& a_mBoneWorld,
                   qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCColor const& a_rcColor)
{
    a_roRenderer.DrawMatrix(a_mBoneWorld, 0.1f, 0.01f, qCImDrawOpt::DefaultValues);
    a_roRenderer.DrawFacing3dText(a_roBone.m_sName, qCTResourcePtr<qCFont>(), (a_vFrom + a_vTo) * 0.5f, 1.0f, a_rcColor);
}

// The next sample time; a time too large to move by a step goes to the end.
float NextSample(float a_fTime, float a_fEnd)
{
    float const fNext = a_fTime + c_fSampleStep;
    return fNext > a_fTime ? fNext : a_fEnd;
}
}  // namespace qSkeletonTools

void qCSkeleton::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    ImRDrawBindPose(a_roRenderer, qCMatrix4::Identity, qColors::White);
}

void qCSkeleton::ImRDrawBindPose(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_mWorld, qCColor const& a_rcColor) const
{
    for (qCBone const& roBone : m_vBones)
    {
        qCBone const* const pParent = roBone.GetParent();
        qCVec3 const vFrom = a_mWorld.TransformPoint(pParent ? pParent->m_oWorldBindPose.GetTranslation() : qCVec3(0, 0, 0));
        qCVec3 const vTo = a_mWorld.TransformPoint(roBone.m_oWorldBindPose.GetTranslation());
        a_roRenderer.DrawLine(vFrom, vTo, 1.0f, a_rcColor, qCImDrawOpt::DefaultValues);
        qCMatrix4 mBone;
        mBone.Mul(a_mWorld, roBone.m_oWorldBindPose);
        qSkeletonTools::DrawBoneDecor(a_roRenderer, roBone, mBone, vFrom, vTo, a_rcColor);
    }
}

void qCSkeleton::ImRDrawMatrices(qCImRenderer const& a_roRenderer, qCTBuffer<qCMatrix4> const& a_roPose,
                                 qCMatrix4 const& a_mWorld, qCColor const& a_rcColor) const
{
    qCImDrawOpt const oOptions(qCImDrawOpt::DefaultValues, a_rcColor);
    unsigned int const uMatrices = a_roPose.GetLength();
    for (unsigned int i = 0; i < m_vBones.GetLength() && i < uMatrices; ++i)
    {
        unsigned int const uParent = m_vBones[i].m_uParent;
        if (uParent != qCBone::c_uNone && uParent >= uMatrices)
            return;
        qCVec3 const vFrom = a_mWorld.TransformPoint(uParent == qCBone::c_uNone ? qCVec3(0, 0, 0) : a_roPose[uParent].GetTranslation());
        qCVec3 const vTo = a_mWorld.TransformPoint(a_roPose[i].GetTranslation());
        a_roRenderer.DrawArrow(vFrom, vTo, 0.01f, oOptions);
        qCMatrix4 mBone;
        mBone.Mul(a_mWorld, a_roPose[i]);
        qSkeletonTools::DrawBoneDecor(a_roRenderer, m_vBones[i], mBone, vFrom, vTo, a_rcColor);
    }
}

void qCSkeleton::ImRDrawAtTime(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_mWorld,
                               qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fTime, qCColor const& a_rcColor) const
{
    if (!a_pAnimation.Get())
        return;
    qCWorldAnimPose oPose;
    qCAnimEvalNode::ComuteWorldPoseOnce(*this, *a_pAnimation, a_fTime, oPose);
    if (oPose.m_vMatrices.GetLength() > 0)
        ImRDrawMatrices(a_roRenderer, oPose.m_vMatrices, a_mWorld, a_rcColor);
}

void qCSkeleton::ImRDrawAnimOnion(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_mWorld,
                                  qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fT0, float a_fT1,
                                  qCColor const& a_rcColor) const
{
    if (!(a_fT0 < a_fT1) || !a_pAnimation.Get())
        return;
    unsigned int const uBones = m_vBones.GetLength();
    qCTVector<qCTVector<qCVec3>> vPaths;
    vPaths.SetLength(uBones, true);
    qCWorldAnimPose oPose;
    float fTime = a_fT0;
    for (unsigned int uSample = 0; uSample < qSkeletonTools::c_uMaxSamples; ++uSample)
    {
        float const fSample = fTime < a_fT1 ? fTime : a_fT1;
        oPose.m_vMatrices.SetLength(0, false);
        qCAnimEvalNode::ComuteWorldPoseOnce(*this, *a_pAnimation, fSample, oPose);
        for (unsigned int u = 0; u < uBones && u < oPose.m_vMatrices.GetLength(); ++u)
            vPaths[u].AddParam(a_mWorld.TransformPoint(oPose.m_vMatrices[u].GetTranslation()));
        if (fSample >= a_fT1)
            break;
        fTime = qSkeletonTools::NextSample(fTime, a_fT1);
    }
    qCImDrawOpt const oOptions(qCImDrawOpt::DefaultValues, a_rcColor);
    for (unsigned int u = 0; u < uBones; ++u)
        a_roRenderer.DrawLine3d(qCTBuffer<qCVec3 const>(vPaths[u].GetData(), vPaths[u].GetLength()), oOptions);
}

void qCSkeleton::ComputeAnimBox(qCAnimation const& a_roAnimation, qCBox3& a_rBox) const
{
    float const fEnd = a_roAnimation.m_fDuration + qSkeletonTools::c_fSampleStep;
    if (!(fEnd > 0.0f))
        return;
    bool bFirst = true;
    qCWorldAnimPose oPose;
    float fTime = 0.0f;
    for (unsigned int uSample = 0; fTime < fEnd && uSample < qSkeletonTools::c_uMaxSamples;
         ++uSample, fTime = qSkeletonTools::NextSample(fTime, fEnd))
    {
        oPose.m_vMatrices.SetLength(0, false);
        qCAnimEvalNode::ComuteWorldPoseOnce(*this, a_roAnimation, fTime, oPose);
        for (qCMatrix4 const& rm : oPose.m_vMatrices)
        {
            if (bFirst)
                a_rBox = qCBox3(rm.GetTranslation(), rm.GetTranslation());
            else
                a_rBox.Extend(rm.GetTranslation());
            bFirst = false;
        }
    }
}

void qCSkeleton::SoftSkinMeshNoCache(qSTriangleMesh const& a_roSource, qSTriangleMesh& a_roTarget, float a_fTime,
                                     qCTResourcePtr<qCAnimation> const& a_pAnimation) const
{
    qCMeshToSkeletonMapping oMapping;
    oMapping.Bind(a_roSource, *this);
    // From the bind pose: an animation that drives nothing leaves the mesh at rest.
    qCWorldAnimPose oPose;
    GetBindPose(oPose);
    if (a_pAnimation.Get())
        qCAnimEvalNode::ComuteWorldPoseOnce(*this, *a_pAnimation, a_fTime, oPose);
    SoftSkinMesh(a_roSource, a_roTarget, oPose.m_vMatrices, oMapping);
}

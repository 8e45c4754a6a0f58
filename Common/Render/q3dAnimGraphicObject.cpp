// The animated 3D object: geometry and skeleton, its schedule step, the
// per-frame pose, bounds and the skinned pipeline insertion.
#include "Common/Render/q3dAnimGraphicObject.h"

#include <cfloat>

#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qSceneGraph.h"

// Poses a skinned object once per frame and feeds that pose to its bounds and its draw. Attaching
// to a graph registers a schedule step, which advances the blend node, writes m_oWorldPose and
// then recomputes the local bounds. Drawing, bounds and bone queries read the pose through
// GetDrawnPose, so a lent manual pose replaces the object's own in all of them at once. The
// skeleton comes from a geometry, and without one the step does nothing. Registration goes through
// m_pSceneGraph, so it has to happen while the object belongs to a graph.
qIMPLEMENT_CLASS(qCAnimGraphic3dObject);

namespace q3dAnimGraphicObjectLocal
{
typedef qCTArrayScheduleStep<qCAnimGraphic3dObject, &qCAnimGraphic3dObject::_UpdateInternalAnimTree> tStep;

// A box is empty when min exceeds max on at least one axis. A flat box or a single point, with min
// equal to max, counts as valid, as for a skeleton whose bones lie on one line.
bool IsBoxEmpty(qCBox3 const& a_ro)
{
    return a_ro.m_v3Min.m_fX > a_ro.m_v3Max.m_fX || a_ro.m_v3Min.m_fY > a_ro.m_v3Max.m_fY ||
           a_ro.m_v3Min.m_fZ > a_ro.m_v3Max.m_fZ;
}

// Moves each face outwards by a_f, so an edge grows by twice that.
qCBox3 Grown(qCBox3 const& a_ro, float a_f)
{
    return qCBox3(a_ro.m_v3Min - qCVec3(a_f, a_f, a_f), a_ro.m_v3Max + qCVec3(a_f, a_f, a_f));
}
}  // namespace q3dAnimGraphicObjectLocal

void qCAnimGraphic3dObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Anim 3d object"_qs);
}

qCAnimGraphic3dObject::~qCAnimGraphic3dObject()
{
    // A step that still listed this object would call into a destroyed one.
    UnregisterFromScheduler();
}

void qCAnimGraphic3dObject::SetAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation, bool a_bLoop,
                                         qSRootMotion::EType a_eMode)
{
    BlendAnimation(a_pAnimation, 0.0f, a_bLoop, a_eMode);
}

void qCAnimGraphic3dObject::BlendAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fFadeTime, bool a_bLoop,
                                           qSRootMotion::EType a_eMode)
{
    m_oBlendNode.BlendAnimation(
        qCAnimationPlay(a_pAnimation, a_bLoop, a_eMode, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent), a_fFadeTime);
}

void qCAnimGraphic3dObject::SetGeometry(qCTResourcePtr<qCGeometry> const& a_pGeometry)
{
    qCGraphic3dObject::SetGeometry(a_pGeometry);
    // Only an object without a skeleton adopts one. A later geometry that brings another skeleton
    // has its meshes bound to the one already held.
    if (!m_pSkeleton.Get() && a_pGeometry.Get() && a_pGeometry->m_pSkeleton.Get())
    {
        m_pSkeleton = a_pGeometry->m_pSkeleton;
        m_oBlendNode.SetSkeleton(m_pSkeleton);
        // Gives the object matrices to draw with before its first step has run.
        m_pSkeleton->GetBindPose(m_oWorldPose);
    }
    if (m_pSkeleton.Get())
    {
        RebuildMeshToSkeletonBinding(a_pGeometry);
        _RecomputeMaxDistanceBoneToVx();
    }
}

void qCAnimGraphic3dObject::RebuildMeshToSkeletonBinding(qCTResourcePtr<qCGeometry> const& a_pGeometry)
{
    qCGeometry const* const pGeometry = a_pGeometry.Get();
    if (!pGeometry || pGeometry->GetMeshCount() == 0)
        return;
    unsigned int const uMeshes = pGeometry->GetMeshCount();
    m_vMeshBindings.SetLength(uMeshes, false);
    for (unsigned int u = 0; u < uMeshes; ++u)
    {
        qCMesh const* const pMesh = pGeometry->m_vpMeshes[u].Get();
        qSTriangleMesh const* const pTriangles =
            pMesh && pMesh->m_pMeshBuffer.Get() ? pMesh->m_pMeshBuffer->m_oInstances.GetSingle() : nullptr;
        // Cleared even when the mesh has no triangles, so that no old mapping survives and the
        // index still matches the mesh.
        m_vMeshBindings[u].Clear();
        if (pTriangles)
            m_vMeshBindings[u].Bind(*pTriangles, m_pSkeleton);
    }
}

void qCAnimGraphic3dObject::RemoveGeometry()
{
    qCGraphic3dObject::RemoveGeometry();
    if (!m_pSkeleton.Get())
        return;
    // If a geometry is still set after the base call, the skeleton stays and only the reach is
    // read again.
    if (m_pGeometry.Get())
    {
        _RecomputeMaxDistanceBoneToVx();
        return;
    }
    m_fMaxDistanceBoneToVx = 0.0f;
    // Letting go of the skeleton allows the next SetGeometry to adopt a new one.
    m_pSkeleton = qCTResourcePtr<qCSkeleton>();
}

void qCAnimGraphic3dObject::_RecomputeMaxDistanceBoneToVx()
{
    float const f = m_pGeometry.Get() ? m_pGeometry->GetMaxDistanceBoneToVx() : 0.0f;
    // Written so that a negative value and a NaN both become 0, which selects the bounds rules
    // without reach.
    m_fMaxDistanceBoneToVx = f > 0.0f ? f : 0.0f;
}

void qCAnimGraphic3dObject::RecomputeGfxObjectBBox()
{
    using namespace q3dAnimGraphicObjectLocal;
    qCBox3 const& roPoseBox = GetDrawnPose().m_oBox;
    if (m_fMaxDistanceBoneToVx > 0.0f)
    {
        SetLocalBounds(Grown(roPoseBox, m_fMaxDistanceBoneToVx));
        return;
    }
    // Starts empty, so a single Extend yields exactly the box added, and without a geometry the
    // bounds stay empty even if the pose box is valid.
    qCBox3 oResult = qCWorldAnimPose::EmptyBox();
    qCGeometry const* const pGeometry = m_pGeometry.Get();
    if (IsBoxEmpty(roPoseBox))
    {
        if (pGeometry)
            oResult.Extend(pGeometry->m_oBox);
    }
    else if (pGeometry)
    {
        qCVec3 const vExtent = pGeometry->m_oBox.GetExtent();
        float fEdge = vExtent.m_fX > vExtent.m_fY ? vExtent.m_fX : vExtent.m_fY;
        fEdge = fEdge > vExtent.m_fZ ? fEdge : vExtent.m_fZ;
        // Example: pose box (0, 1, 0) to (0, 2, 0), geometry edge 1 and centre (3, 0, 0). Growing
        // gives (-1, 0, -1) to (1, 3, 1), and the move by the centre gives (2, 0, -1) to (4, 3,
        // 1).
        qCBox3 const oGrown = Grown(roPoseBox, fEdge);
        qCVec3 const vCentre = pGeometry->m_oBox.GetCenter();
        oResult.Extend(qCBox3(oGrown.m_v3Min + vCentre, oGrown.m_v3Max + vCentre));
    }
    SetLocalBounds(oResult);
}

void qCAnimGraphic3dObject::InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode)
{
    _InsertToPipeline(a_roHandler, a_roNode, &GetDrawnPose().m_vMatrices, m_pSkeleton.Get(), &m_vMeshBindings);
}

void qCAnimGraphic3dObject::AttachedToGraph(qCSceneGraph& a_roGraph)
{
    qCGraphic3dObject::AttachedToGraph(a_roGraph);
    RegisterToScheduler();
}

void qCAnimGraphic3dObject::DetachingFromGraph()
{
    // Comes before the base call, because the scheduler is reached through the graph the object is
    // about to leave.
    UnregisterFromScheduler();
    qCGraphic3dObject::DetachingFromGraph();
}

void qCAnimGraphic3dObject::RegisterToScheduler()
{
    qCScheduler* const pScheduler = m_pSceneGraph ? m_pSceneGraph->GrabScheduler() : nullptr;
    if (m_bRegistered || !pScheduler)
        return;
    q3dAnimGraphicObjectLocal::tStep::RegisterToSchedulerT(*pScheduler, *this, qCTStr<char>(), c_iStepPriority, c_uStepId,
                                                           false);
    m_bRegistered = true;
}

void qCAnimGraphic3dObject::UnregisterFromScheduler()
{
    qCScheduler* const pScheduler = m_pSceneGraph ? m_pSceneGraph->GrabScheduler() : nullptr;
    if (!m_bRegistered || !pScheduler)
        return;
    q3dAnimGraphicObjectLocal::tStep::UnregisterFromScheduler(*pScheduler, *this, c_iStepPriority, c_uStepId, false);
    m_bRegistered = false;
}

void qCAnimGraphic3dObject::UpdateManualWorldPose(qCWorldAnimPose const& a_roPose)
{
    m_pManualPose = &a_roPose;
    // Outside the step nothing refreshes the bounds, so an owner that changes the lent pose has to
    // call this again or recompute the bounds itself.
    UnregisterFromScheduler();
    RecomputeGfxObjectBBox();
}

void qCAnimGraphic3dObject::ClearManualPose()
{
    // Cleared before the bounds are recomputed, so they come from the object's own last pose. That
    // pose stays drawn until the next step.
    m_pManualPose = nullptr;
    RegisterToScheduler();
    RecomputeGfxObjectBBox();
}

qCMatrix4 const& qCAnimGraphic3dObject::GetFirstRootBoneMatrix() const
{
    qCWorldAnimPose const& roPose = GetDrawnPose();
    unsigned int const uRoot = m_pSkeleton.Get() ? m_pSkeleton->GetFirstRootBoneId() : 0;
    // The range check also covers a pose that holds no matrices yet.
    return uRoot < roPose.m_vMatrices.GetLength() ? roPose.m_vMatrices[uRoot] : qCMatrix4::Identity;
}

qCVec3 qCAnimGraphic3dObject::ComputeBonePosition(unsigned int a_uBone, qCMatrix4 const& a_mWorld, qCVec3 const& a_vOffset) const
{
    qCWorldAnimPose const& roPose = GetDrawnPose();
    qCMatrix4 const& m = a_uBone < roPose.m_vMatrices.GetLength() ? roPose.m_vMatrices[a_uBone] : qCMatrix4::Identity;
    return a_mWorld.TransformPoint(m.GetTranslation() + m.TransformVector(a_vOffset));
}

// The negated comparison turns away a zero, a negative and a NaN delta alike, so a paused frame
// keeps pose and bounds as they are.
void qCAnimGraphic3dObject::_UpdateInternalAnimTree(qSTime const& a_roTime)
{
    // Without a skeleton there is nothing to pose.
    if (!(a_roTime.m_fDelta > 0.0f) || !m_pSkeleton.Get())
        return;
    // AttachedToGraph registers without looking at the manual pose, so the step can run while one
    // is lent. Only the bounds follow it then; the blend node does not advance.
    if (m_pManualPose)
    {
        RecomputeGfxObjectBBox();
        return;
    }
    if (!m_oBlendNode.GetCurAnimation())
    {
        // Pose only: the bounds are left as they were.
        m_pSkeleton->GetBindPose(m_oWorldPose);
        return;
    }
    int iWraps = 0;
    // Update is evaluated first, so blend time advances even while the object has no node; pose
    // and bounds then wait.
    if (m_oBlendNode.Update(a_roTime, iWraps) && m_pNode)
    {
        m_oBlendNode.m_pOutput->ComputeWorldPose(m_oWorldPose, m_pSkeleton);
        RecomputeGfxObjectBBox();
    }
}

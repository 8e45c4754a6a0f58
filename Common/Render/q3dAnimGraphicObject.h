// The animated 3D object of the scene graph: a skinned geometry posed by its
// own cross-fade blend node. A per-frame schedule step turns the blended
// local pose into the world pose the skinned draw reads and keeps the local
// bounds in step with it. An owner may lend a world pose of its own (the
// manual pose), which then replaces the animation until it is cleared.
#pragma once

#include "Common/Render/q3dObject.h"
#include "Common/Render/qAnimBlendNode.h"
#include "Common/Render/qGeometry.h"

class qCAnimGraphic3dObject : public qCGraphic3dObject
{
    qDECLARE_CLASS(qCAnimGraphic3dObject, qCGraphic3dObject, 5632)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iStepPriority = -19000;
    static constexpr unsigned int c_uStepId = 5632;

    qCAnimGraphic3dObject() = default;
    ~qCAnimGraphic3dObject() override;

    // Plays at once, from 0 at speed 1 without event; the second form fades.
    void SetAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation, bool a_bLoop, qSRootMotion::EType a_eMode);
    void BlendAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fFadeTime, bool a_bLoop,
                        qSRootMotion::EType a_eMode);

    // The first geometry brings the skeleton (and the bind pose); every one
    // rebinds its meshes and the bone-to-vertex reach.
    void SetGeometry(qCTResourcePtr<qCGeometry> const& a_pGeometry) override;
    void RemoveGeometry() override;
    // Reach r > 0: the drawn pose's box grown by r. Else an empty pose box
    // gives the geometry's box; a valid one, grown by the geometry box's
    // largest edge and moved by its centre.
    void RecomputeGfxObjectBBox() override;
    void InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode) override;
    void AttachedToGraph(qCSceneGraph& a_roGraph) override;
    void DetachingFromGraph() override;

    // One binding per mesh, in mesh order; a geometry without meshes keeps them.
    void RebuildMeshToSkeletonBinding(qCTResourcePtr<qCGeometry> const& a_pGeometry);
    void RegisterToScheduler();
    void UnregisterFromScheduler();

    // The pose is lent: the owner keeps it alive until ClearManualPose.
    void UpdateManualWorldPose(qCWorldAnimPose const& a_roPose);
    void ClearManualPose();

    qCWorldAnimPose const& GetDrawnPose() const { return m_pManualPose ? *m_pManualPose : m_oWorldPose; }
    // Identity when the drawn pose lacks it.
    qCMatrix4 const& GetFirstRootBoneMatrix() const;
    // The bone's position plus the offset turned by it, through the world matrix.
    qCVec3 ComputeBonePosition(unsigned int a_uBone, qCMatrix4 const& a_mWorld, qCVec3 const& a_vOffset) const;

    void _RecomputeMaxDistanceBoneToVx();
    void _UpdateInternalAnimTree(qSTime const& a_roTime);   // the schedule step's call

    qCAnimBlendNode m_oBlendNode;
    qCTResourcePtr<qCSkeleton> m_pSkeleton;
    bool m_bRegistered = false;
    float m_fMaxDistanceBoneToVx = 0.0f;
    qCTVector<qCMeshToSkeletonMapping> m_vMeshBindings;
    qCWorldAnimPose const* m_pManualPose = nullptr;
    qCWorldAnimPose m_oWorldPose;
};

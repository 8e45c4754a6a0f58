// The animated 3D object in a scene graph: its schedule step, the pose it
// draws (bind, animated, manual), skeleton and mesh bindings from its
// geometries, its bounds rules and bone positions; and the registration of
// every skeletal-animation class.
#include "Common/Render/q3dAnimGraphicObject.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <type_traits>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qAnimLerpNode.h"
#include "Common/Render/qAnimMultiBlendNode.h"
#include "Common/Render/qAnimPlayNode.h"
#include "Common/Render/qAnimRig_testutil.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qSceneGraph.h"

namespace
{
// A unit box mesh whose triangle mesh names the given bones.
qCTResourcePtr<qCMesh> _qAnimObjectMesh(std::initializer_list<char const*> a_lBones)
{
    qCTResourcePtr<qCMesh> p = qCMesh::RequestDynamic(qCRscRequest(0u));
    p->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
    p->m_pMeshBuffer->LoadDefault();
    // The order of the names is the mesh's own bone numbering, which the bindings translate into
    // skeleton bones.
    for (char const* sz : a_lBones)
        p->m_pMeshBuffer->GrabSingle()->m_vsBoneNames.AddParam(qCTString<char>(sz));
    return p;
}

qCTResourcePtr<qCGeometry> _qAnimObjectGeometry(qCTResourcePtr<qCSkeleton> const& a_pSkeleton,
                                                std::initializer_list<char const*> a_lBones)
{
    qCTResourcePtr<qCGeometry> p = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
        qCRscRequest::Default);
    // Set on the geometry and not on the object, so that SetGeometry has a skeleton to adopt.
    p->m_pSkeleton = a_pSkeleton;
    p->_AddMesh(_qAnimObjectMesh(a_lBones));
    return p;
}

qSTime _qAnimObjectFrame(float a_fDelta)
{
    qSTime o;
    o.m_fDelta = a_fDelta;
    return o;
}

// Root at the origin, Mid one up; "Up" raises the root from y 0 to 2 over 1 s.
struct qSAnimObjectScene
{
    qCTResourcePtr<qCSkeleton> pSkeleton =
        qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3(0, 0, 0)}, {"Mid", 0, qCVec3(0, 1, 0)}});
    // Mid has a single key and so keeps its place one above the root. Halfway through, at 0.5 s,
    // the root is at y 1.
    qCTResourcePtr<qCAnimation> pUp = qAnimRigAnimation(
        {{"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 0))}, {1.0f, qAnimRigKey(qCVec3(0, 2, 0))}}},
         {"Mid", {{0.0f, qAnimRigKey(qCVec3(0, 1, 0))}}}});
    qCSceneGraph oGraph;
    qCBasic3dGraphNode oNode;
    // The scene does not delete the object. A test detaches it and deletes it itself.
    qCAnimGraphic3dObject* pObject = new qCAnimGraphic3dObject;

    qSAnimObjectScene()
    {
        oGraph.SetEditorMode();
        // The mesh names its bones with a prefix and in the reverse of the skeleton's order, so a
        // binding by plain index or by the full name would show up as wrong.
        pObject->SetGeometry(_qAnimObjectGeometry(pSkeleton, {"Rig:Mid", "Rig:Root"}));
        oGraph.GrabRootNode().AttachChild(oNode);
        // Attaching under a node that is already in the graph is what registers the step.
        oNode.AttachObject(*pObject);
    }
    ~qSAnimObjectScene()
    {
        // Taken out by hand while both still exist, as oNode is destroyed before oGraph.
        oGraph.GrabRootNode().DetachChild(oNode);
    }
    // The numbers are written out and not taken from c_iStepPriority and c_uStepId, so a change to
    // either constant is noticed here. A null result means that no such step exists.
    qIScheduleStep* Step() const { return oGraph.GrabScheduler()->FindSingleStepByPriorityAndId(-19000, 5632); }
    void Run(float a_fDelta) { oGraph.UpdateFromEditor(_qAnimObjectFrame(a_fDelta)); }
    float RootY() const { return pObject->GetDrawnPose().m_vMatrices[0].GetTranslation().m_fY; }
};
}  // namespace

TEST(qCAnimGraphic3dObject, StepPoseAndManualPose)
{
    qSAnimObjectScene o;
    ASSERT_NE(o.Step(), nullptr) << "attached: in its step";
    EXPECT_TRUE(o.pObject->m_bRegistered);
    EXPECT_EQ(o.pObject->m_pSkeleton.Get(), o.pSkeleton.Get());
    ASSERT_EQ(o.pObject->m_vMeshBindings.GetLength(), 1u);
    EXPECT_EQ(o.pObject->m_vMeshBindings[0].m_vuMeshToSkeleton[0], 1u) << "Rig:Mid to Mid";

    // No animation: the bind pose, the bounds kept.
    o.pObject->m_oWorldPose.m_vMatrices.Clear();
    qCBox3 const oBounds = o.pObject->GetLocalBounds();
    o.Run(0.1f);
    ASSERT_EQ(o.pObject->GetDrawnPose().m_vMatrices.GetLength(), 2u);
    EXPECT_FLOAT_EQ(o.pObject->GetDrawnPose().m_vMatrices[1].GetTranslation().m_fY, 1.0f);
    EXPECT_TRUE(o.pObject->GetLocalBounds() == oBounds);

    o.pObject->SetAnimation(o.pUp, false, qSRootMotion::None);
    o.Run(0.5f);
    // Half of the 1 s play: y goes from 0 to 2, so it stands at 1.
    EXPECT_FLOAT_EQ(o.RootY(), 1.0f);
    EXPECT_FLOAT_EQ(o.pObject->GetFirstRootBoneMatrix().GetTranslation().m_fY, 1.0f);
    qCBox3 const oAnimatedBounds = o.pObject->GetLocalBounds();
    EXPECT_FALSE(oAnimatedBounds == oBounds) << "the bounds follow the pose";
    o.pObject->m_oBlendNode.SetAnimationTime(0.0f);   // would show on any update
    o.Run(0.0f);
    EXPECT_FLOAT_EQ(o.RootY(), 1.0f) << "a zero delta changes nothing";
    EXPECT_TRUE(o.pObject->GetLocalBounds() == oAnimatedBounds);
    o.pObject->m_oBlendNode.SetAnimationTime(0.5f);

    // A manual pose takes over and leaves the step until it is cleared.
    qCWorldAnimPose oManual;
    // Starts from the bind pose, so the lent pose has a matrix for both bones; only the root is
    // then moved to x 5.
    o.pSkeleton->GetBindPose(oManual);
    oManual.m_vMatrices[0].SetRow(3, qCVec3(5, 0, 0));
    // The box is a separate member that does not follow an edit of the matrices, so it is set by
    // hand.
    oManual.m_oBox = qCBox3(qCVec3(5, 0, 0), qCVec3(5, 1, 0));
    o.pObject->UpdateManualWorldPose(oManual);
    EXPECT_EQ(o.Step(), nullptr) << "the only object left the step";
    EXPECT_EQ(&o.pObject->GetDrawnPose(), &oManual);
    // Restarts the play while the manual pose is active. The object is out of the step, so the
    // next 0.25 s do not advance it.
    o.pObject->SetAnimation(o.pUp, false, qSRootMotion::None);
    o.Run(0.25f);
    EXPECT_FLOAT_EQ(o.pObject->GetFirstRootBoneMatrix().GetTranslation().m_fX, 5.0f);
    EXPECT_FLOAT_EQ(o.pObject->m_oWorldPose.m_vMatrices[0].GetTranslation().m_fY, 1.0f) << "its own pose waits";
    o.pObject->ClearManualPose();
    ASSERT_NE(o.Step(), nullptr);
    o.Run(0.25f);
    // Only the second run of 0.25 s counts: 2 x 0.25 = 0.5. Had the play advanced under the manual
    // pose, y would be 1.
    EXPECT_FLOAT_EQ(o.RootY(), 0.5f) << "the restarted play after 0.25 s";

    // Bone positions: the offset turned by the bone, then the world matrix.
    qCMatrix4 mWorld;
    mWorld.SetRow(3, qCVec3(10, 0, 0));
    // Bone 1 is Mid, at y 0.5 + 1 = 1.5. Its matrix does not turn the offset, so z becomes 1, and
    // the world matrix adds 10 to x.
    qCVec3 const v = o.pObject->ComputeBonePosition(1, mWorld, qCVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(v.m_fX, 10.0f);
    EXPECT_FLOAT_EQ(v.m_fY, 1.5f);
    EXPECT_FLOAT_EQ(v.m_fZ, 1.0f);

    // Detached before the delete, so the graph is not left with a destroyed object; the scene's
    // destructor then has just the node to remove.
    o.oNode.DetachObject(*o.pObject);
    EXPECT_EQ(o.Step(), nullptr) << "detached: out of the step";
    EXPECT_FALSE(o.pObject->m_bRegistered);
    delete o.pObject;
}

TEST(qCAnimGraphic3dObject, GeometriesSkeletonAndBindings)
{
    qSAnimObjectScene o;
    // Here Mid is bone 0, while in the first skeleton it is bone 1. The index found for "X:Mid"
    // therefore tells which skeleton the meshes were bound to.
    qCTResourcePtr<qCSkeleton> pOther = qAnimRigSkeleton({{"Mid", qCBone::c_uNone, qCVec3()}});
    qCTResourcePtr<qCGeometry> pSecond = _qAnimObjectGeometry(pOther, {"Root", "X:Mid"});
    // Set on the mesh buffer, so the value has to travel through the geometry to reach the object.
    pSecond->m_vpMeshes[0]->m_pMeshBuffer->m_fMaxDistanceBoneToVx = 0.75f;
    o.pObject->SetGeometry(pSecond);
    EXPECT_EQ(o.pObject->m_pSkeleton.Get(), o.pSkeleton.Get()) << "the first skeleton stays";
    ASSERT_EQ(o.pObject->m_vMeshBindings.GetLength(), 1u);
    EXPECT_EQ(o.pObject->m_vMeshBindings[0].m_vuMeshToSkeleton[0], 0u) << "rebound: Root";
    EXPECT_EQ(o.pObject->m_vMeshBindings[0].m_vuMeshToSkeleton[1], 1u) << "rebound: X:Mid";
    EXPECT_EQ(o.pObject->m_fMaxDistanceBoneToVx, 0.75f);

    o.pObject->RemoveGeometry();
    EXPECT_EQ(o.pObject->m_fMaxDistanceBoneToVx, 0.0f);
    EXPECT_EQ(o.pObject->m_pSkeleton.Get(), nullptr) << "no geometry left: the skeleton goes";
    o.pObject->SetAnimation(o.pUp, true, qSRootMotion::None);
    // The step is still registered and runs, but returns at its skeleton test before it touches
    // the blend node.
    o.Run(0.5f);   // no skeleton: nothing happens
    EXPECT_FALSE(o.pObject->HasLocalBounds()) << "reach 0 and no geometry: the empty box";
    o.oNode.DetachObject(*o.pObject);
    delete o.pObject;
}

TEST(qCAnimGraphic3dObject, BoundsRules)
{
    qCTResourcePtr<qCSkeleton> pSkeleton = qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3()}});
    // Flat in x and z, which still counts as a valid box and not as an empty one.
    qCBox3 const oPoseBox(qCVec3(0, 1, 0), qCVec3(0, 2, 0));
    qCBox3 const oEmpty = qCWorldAnimPose::EmptyBox();
    struct
    {
        // Printed on failure to name the case.
        char const* szWhat;
        float fReach;
        bool bGeometry, bPoseBox;
        qCBox3 oExpected;
    } const aCases[] = {
        {"reach: the pose box grown by it", 0.5f, true, true, qCBox3(qCVec3(-0.5f, 0.5f, -0.5f), qCVec3(0.5f, 2.5f, 0.5f))},
        {"no reach, empty pose box: the geometry's", 0.0f, true, false, qCBox3(qCVec3(-0.5f), qCVec3(0.5f))},
        // The unit box's edge is 1, its centre (0, 0, 0) moved to (3, 0, 0).
        {"no reach, valid pose box: grown by the edge, moved by the centre", 0.0f, true, true,
         qCBox3(qCVec3(2, 0, -1), qCVec3(4, 3, 1))},
        {"no reach, no geometry", 0.0f, false, true, oEmpty},
    };
    for (auto const& c : aCases)
    {
        // Never attached to a graph, so no step runs and the pose box set below stays as given.
        qCAnimGraphic3dObject o;
        if (c.bGeometry)
        {
            qCTResourcePtr<qCGeometry> pGeometry = _qAnimObjectGeometry(pSkeleton, {"Root"});
            // The product is 3 only for the case with no reach and a valid pose box. In the other
            // cases the vertices stay put and the geometry's box runs from -0.5 to 0.5.
            for (qSVertex& r : pGeometry->m_vpMeshes[0]->m_pMeshBuffer->GrabSingle()->m_vVertices)
                r.m_v3Position.m_fX += c.fReach > 0.0f ? 0.0f : 3.0f * (c.bPoseBox ? 1.0f : 0.0f);
            // The vertices were edited in place, so the stored boxes are rebuilt, the mesh
            // buffer's first and then the geometry's.
            pGeometry->m_vpMeshes[0]->m_pMeshBuffer->RecomputeBBox();
            pGeometry->RecomputeBBox();
            o.SetGeometry(pGeometry);
        }
        // Set after SetGeometry, which writes both the reach and the bind pose and would overwrite
        // these values. With reach 0.5 the pose box's y range of 1 to 2 becomes 0.5 to 2.5, and
        // its flat x and z become -0.5 to 0.5.
        o.m_fMaxDistanceBoneToVx = c.fReach;
        o.m_oWorldPose.m_oBox = c.bPoseBox ? oPoseBox : oEmpty;
        o.RecomputeGfxObjectBBox();
        EXPECT_TRUE(o.GetLocalBounds() == c.oExpected) << c.szWhat;
    }
}

TEST(qCAnimationClasses, RegistrationTable)
{
    struct
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        // Null means that the super class is not checked for that row.
        qIMetaClass const* pSuper;
    } const aCases[] = {
        {qCTRegisterClass<qIAnimNode>::MetaClass(), 49629763, nullptr},
        {qCTRegisterClass<qCAnimEvalNode>::MetaClass(), 6148, qCTRegisterClass<qIAnimNode>::MetaClass()},
        {qCTRegisterClass<qCAnimPlayNode>::MetaClass(), 262706024, qCTRegisterClass<qCAnimEvalNode>::MetaClass()},
        {qCTRegisterClass<qCAnimBlendNode>::MetaClass(), 1941963, qCTRegisterClass<qIAnimNode>::MetaClass()},
        {qCTRegisterClass<qCAnimLerpNode>::MetaClass(), 49653756, qCTRegisterClass<qIAnimNode>::MetaClass()},
        {qCTRegisterClass<qCAnimAutoLerpNode>::MetaClass(), 51353945, qCTRegisterClass<qCAnimLerpNode>::MetaClass()},
        {qCTRegisterClass<qCAnimMultiBlendNode>::MetaClass(), 262708749, qCTRegisterClass<qIAnimNode>::MetaClass()},
        {qCTRegisterClass<qCAnimGraphic3dObject>::MetaClass(), 5632, qCTRegisterClass<qCGraphic3dObject>::MetaClass()},
    };
    for (auto const& c : aCases)
    {
        // Stops the test at a class without a meta class, since the checks below read through the
        // pointer.
        ASSERT_NE(c.pClass, nullptr) << c.uId;
        EXPECT_EQ(c.pClass->GetId(), c.uId);
        if (c.pSuper)
        {
            EXPECT_EQ(c.pClass->GetSuperClass(), c.pSuper) << c.uId;
        }
    }
    // The label is the one set in StaticConstructor, so this also shows that it has run.
    EXPECT_EQ(qCTRegisterClass<qCAnimGraphic3dObject>::MetaClass()->GetLabel(), "Anim 3d object"_qs);
    // Copies go through CopyFrom or not at all: the reflection's copy traps.
    static_assert(!std::is_copy_constructible_v<qCAnimGraphic3dObject> && !std::is_copy_constructible_v<qCSkeleton> &&
                  !std::is_copy_constructible_v<qCAnimation>);
    // Checked at compile time: the node base cannot be instantiated, while the blend and play
    // nodes can be copied by value.
    static_assert(std::is_abstract_v<qIAnimNode> && std::is_copy_constructible_v<qCAnimBlendNode> &&
                  std::is_copy_constructible_v<qCAnimPlayNode>);
}

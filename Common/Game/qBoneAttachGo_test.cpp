// Bone attachment on the skinned strip's skeleton: follow rules, offsets,
// the stored formats, attaching, visibility sync, the frame's step order
// and the debug line.
#include "Common/Game/qBoneAttachGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Game/qGoCptGeometry_testutil.h"
#include "Common/Game/qLocalTransformGo.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Kernel/qStream.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
// Both the owner and the target write to this one log, so the order of changes across objects can
// be read from it. SetUp and TearDown empty it to keep one test's lines out of the next.
std::vector<std::string> g_vsBoneAttachLog;

// A placed object: its transforms, and a log line per current change.
class qCBoneAttachTestGo : public qCSceneTestGo
{
    qDECLARE_CLASS(qCBoneAttachTestGo, qCSceneTestGo, 920917)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    void SetPos(qCVec3 const& a_v) override { m_vPos = a_v; }
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override { m_qRot = a_q; }
    qCVec3 GetInitialPos() const override { return m_vInit; }
    void SetInitialPos(qCVec3 const& a_v) override { m_vInit = a_v; }
    void CurTransformChanged(unsigned int a_uBits) override
    {
        // A line is the name, a space and the bits in decimal, such as "Target 3". The tests
        // compare only the leading name, so they do not depend on the bits.
        g_vsBoneAttachLog.push_back(std::string(GetGoName().m_sz) + " " + std::to_string(a_uBits));
    }
    qCQuaternion m_qRot = qCQuaternion::Identity;
    qCVec3 m_vInit;
};

// Holds one attachment alone, so older file versions can be tried on it.
class qCBoneAttachTestHolder : public qISerializable
{
    qDECLARE_CLASS(qCBoneAttachTestHolder, qISerializable, 920918)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_ro) override { return m_oAttach.Serialize(a_ro, ""); }
    qCGoBoneAttach m_oAttach;
};
}   // namespace
qIMPLEMENT_CLASS(qCBoneAttachTestGo);
qIMPLEMENT_CLASS(qCBoneAttachTestHolder);

namespace
{
qCQuaternion BoneAttachZTurn(float a_fDegrees)
{
    // Degrees times pi / 360 is half the angle in radians, as a quaternion needs: 90 degrees gives
    // f = 0.785 and the result (0, 0, 0.707, 0.707).
    float const f = a_fDegrees * 3.14159265f / 360.0f;
    return qCQuaternion(0.0f, 0.0f, std::sin(f), std::cos(f));
}

// SetUp only builds the level and leaves the scene untouched; Start adds the level and starts the
// game. A test can therefore change bone names, flags or objects in between and have them seen at
// registration.
class BoneAttach : public testing::Test
{
protected:
    void SetUp() override
    {
        g_vsBoneAttachLog.clear();
        // The owner's geometry is the skinned strip, registered for real;
        // its skeleton is posed at the start with Mid bent 90 degrees about
        // z: Root at the origin, Mid at (0, 1, 0) turned, Tip at (-1, 1, 0).
        ASSERT_TRUE(qCSkinnedStripFixture::WriteGeometry(m_oTree, "Models/Strip.qgeo"));
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        ASSERT_TRUE(qGeometryCptStartTree(m_oTree, {"Strip.qgeo"}));
        qCMatrix4 mRoot, mMid, mTip;
        qCQuaternion const q = BoneAttachZTurn(90.0f);
        // The rows of a bone matrix are its turned axes, then its translation. With 90 degrees
        // about z the bone's x axis becomes (0, 1, 0) and its y axis (-1, 0, 0), which is why Tip,
        // one unit up from Mid, lies at (-1, 1, 0).
        mMid.SetRow(0, q.ComputeRight());
        mMid.SetRow(1, q.ComputeUp());
        mMid.SetRow(2, q.ComputeAt());
        mMid.SetRow(3, qCVec3(0.0f, 1.0f, 0.0f));
        mTip = mMid;
        mTip.SetRow(3, qCVec3(-1.0f, 1.0f, 0.0f));
        // The order is the bone index: Root 0, Mid 1, Tip 2. It has to match the strip's skeleton,
        // because the index found by name there is used to read this pose.
        m_oPose.m_vMatrices.AddParam(mRoot);
        m_oPose.m_vMatrices.AddParam(mMid);
        m_oPose.m_vMatrices.AddParam(mTip);

        m_pOwner = q2dGraphCreate<qCBoneAttachTestGo>();
        m_pOwner->SetGoName("Owner"_qs);
        m_pOwner->m_vPos = qCVec3(5.0f, 0.0f, 0.0f);
        m_pOwner->m_vInit = qCVec3(5.0f, 0.0f, 0.0f);
        m_pGeometry = &m_oGeometry;
        m_pGeometry->m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
        m_pOwner->AddExistingComponent(*m_pGeometry, "Geometry"_qs);
        m_oLevel.AddGameObject(*m_pOwner);
        m_pTarget = q2dGraphCreate<qCBoneAttachTestGo>();
        m_pTarget->SetGoName("Target"_qs);
        m_pTarget->m_vPos = qCVec3(7.0f, 8.0f, 9.0f);
        m_oLevel.AddGameObject(*m_pTarget);
        m_pAttach = qCTRegisterClass<qCBoneAttachGo>::ms_pMetaClass->CreateObjectPtrT<qCBoneAttachGo>();
        m_pAttach->SetGoName("Attach"_qs);
        // Both pointers are given by name and find their objects in the scene, so the order in
        // which objects join the level does not matter here.
        m_pAttach->m_oBoneAttach.m_pBoneOwner.SetTargetName("scene:Owner"_qs);
        m_pAttach->m_oBoneAttach.m_sBoneName = "Mid";
        m_pAttach->m_oBoneAttach.m_pAttached.SetTargetName("scene:Target"_qs);
        m_oLevel.AddGameObject(*m_pAttach);
    }
    void TearDown() override
    {
        // Tests may stop the game or take the level out themselves, so each step is done only if
        // it is still due.
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
        // The pose belongs to the fixture and is only lent, so the graphic has to let go of it
        // while both exist. The pointer is null when the graphic was never found or a test has
        // already given it up.
        if (m_pGraphic)
            m_pGraphic->ClearManualPose();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        // The geometry is unloaded while the resource tree it came from is still running.
        m_oGeometry.m_rrGeometry.Unload();
        qGeometryCptStopTree();
        g_vsBoneAttachLog.clear();
    }
    // Registration builds the owner's animated graphic at (5, 0, 0); the
    // pose is lent to it before the game starts.
    void Start()
    {
        m_oScene.AddLevel(m_oLevel, true);
        // Set before the ASSERT below, which returns from Start on failure; TearDown then still
        // takes the level out.
        m_bIn = true;
        m_pGraphic = dynamic_cast<qCAnimGraphic3dObject*>(m_pGeometry->GetGraphic3dObject());
        ASSERT_NE(m_pGraphic, nullptr);
        m_pGraphic->UpdateManualWorldPose(m_oPose);
        // Brings the graph's nodes up to date before the game starts, since the bone's world
        // position is read through the graphic's node.
        m_oScene.GrabSceneGraph().ForceUpdateAllNodes();
        m_oScene.GameStart();
    }
    // Runs the scheduler's steps once at the scene's present time, which is not advanced here.
    void Frame() { m_oScene.GrabScheduler().Run(m_oScene.GetTime()); }
    // Shared body of the two leaving tests. The chosen object moves to a level of its own before
    // registration, so that removing that level unregisters it alone while the attachment stays in
    // the scene. The first stage checks an object that is unregistered but still exists, the
    // second one that is destroyed.
    void LeaveWhileAttached(bool a_bOwner)
    {
        qCGameObject* const pLeaving = a_bOwner ? static_cast<qCGameObject*>(m_pOwner) : m_pTarget;
        m_oLevel.RemoveGameObject(*pLeaving);
        qCGameLevel oOwnLevel;
        oOwnLevel.AddGameObject(*pLeaving);
        m_oScene.AddLevel(oOwnLevel, true);
        Start();
        ASSERT_TRUE(m_pAttach->Sc_IsAttached());
        Frame();
        ExpectNear(m_pTarget->m_vPos, qCVec3(5.0f, 1.0f, 0.0f), "attached");
        // Moves the target away from the bone, so that any later write by the step would show.
        m_pTarget->m_vPos = qCVec3(7.0f, 8.0f, 9.0f);
        m_oScene.RemoveLevel(oOwnLevel);
        // The owner's graphic is unbuilt with its registration, so TearDown must not call
        // ClearManualPose on it.
        m_pGraphic = nullptr;
        qCRecordingImRenderer oRenderer;
        Frame();
        m_pAttach->DebugDraw(oRenderer, qCDebugDrawInfo());
        // Only checked when the owner left: the target still exists then and must stay where it
        // was put, and the attachment must have dropped its graphic. When the target left, the
        // owner and its graphic are still there.
        if (a_bOwner)
        {
            EXPECT_EQ(m_pTarget->m_vPos, qCVec3(7.0f, 8.0f, 9.0f));
            EXPECT_EQ(m_pAttach->m_oBoneAttach.m_pGraphic, nullptr);
        }
        // Destroys the object, so m_pOwner or m_pTarget dangles from here on. The checks below go
        // through m_pAttach alone.
        oOwnLevel.Clear();
        Frame();
        m_pAttach->DebugDraw(oRenderer, qCDebugDrawInfo());
        // The renderer is not cleared between the two DebugDraw calls, so an empty log covers both
        // the unregistered and the destroyed object.
        EXPECT_EQ(oRenderer.Log(), "");
        // Losing an object does not detach: the flag stays set and the step keeps running, but
        // CanApplyTransform turns it into a no-op.
        EXPECT_TRUE(m_pAttach->Sc_IsAttached());
        EXPECT_FALSE(m_pAttach->m_oBoneAttach.CanApplyTransform());
        m_oScene.GameStop();
    }
    static void ExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, char const* a_szWhat)
    {
        EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, 1e-5f) << a_szWhat;
        EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, 1e-5f) << a_szWhat;
        EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, 1e-5f) << a_szWhat;
    }
    static void ExpectNear(qCQuaternion const& a_q, qCQuaternion const& a_qExpected, char const* a_szWhat)
    {
        // The dot product is the cosine of half the angle between the rotations, so a tolerance of
        // 1e-5 still accepts about half a degree of difference.
        float const f = std::fabs(a_q.Dot(a_qExpected));   // q and -q are one rotation
        EXPECT_NEAR(f, 1.0f, 1e-5f) << a_szWhat;
    }

    qCTestResourceTree m_oTree;
    qCGoCptGeometryAnim m_oGeometry;                    // outlives its owner in the level
    qCSceneTestScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
    // Declared after the scene and the level and so destroyed before them, which is why TearDown
    // ends the loan explicitly.
    qCWorldAnimPose m_oPose;
    qCAnimGraphic3dObject* m_pGraphic = nullptr;        // the geometry component's
    qCGoCptGeometryAnim* m_pGeometry = nullptr;
    qCBoneAttachTestGo* m_pOwner = nullptr;
    qCBoneAttachTestGo* m_pTarget = nullptr;
    qCBoneAttachGo* m_pAttach = nullptr;
};
}   // namespace

TEST_F(BoneAttach, FollowRulesAndOffsets)
{
    qCGoBoneAttach& r = m_pAttach->m_oBoneAttach;
    struct
    {
        char const* m_szName;
        bool m_bX, m_bY, m_bZ, m_bRot;
        // With rotation followed, (1, 0, 0) is turned by Mid to (0, 1, 0): adding Mid's (0, 1, 0)
        // and the owner's (5, 0, 0) gives (5, 2, 0). With position only it stays unturned and
        // gives (6, 1, 0).
        qCVec3 m_vBoneOffset;
        // The order of the product shows in the sign of y: x turn times z turn is (0.5, -0.5, 0.5,
        // 0.5), the other way round y would be +0.5. The expected position stays (5, 1, 0), so
        // this rotation turns the target in place and not around the world origin.
        qCQuaternion m_qWorldOffset;
        qCVec3 m_vPos;
        qCQuaternion m_qRot;
    } const aCases[] = {
        // Mid at (0, 1, 0) turned 90 degrees; the owner at (5, 0, 0).
        {"rotation followed: L in the bone's frame, then the owner's", true, true, true, true, qCVec3(1.0f, 0.0f, 0.0f),
         qCQuaternion::Identity, qCVec3(5.0f, 2.0f, 0.0f), BoneAttachZTurn(90.0f)},
        {"position only: offset in model space, untouched rotation", true, true, true, false, qCVec3(1.0f, 0.0f, 0.0f),
         qCQuaternion::Identity, qCVec3(6.0f, 1.0f, 0.0f), qCQuaternion::Identity},
        {"y off keeps the target's height", true, false, true, false, qCVec3::Null, qCQuaternion::Identity,
         qCVec3(5.0f, 8.0f, 0.0f), qCQuaternion::Identity},
        {"a world offset rotation undoes the bone's", true, true, true, true, qCVec3::Null, BoneAttachZTurn(-90.0f),
         qCVec3(5.0f, 1.0f, 0.0f), qCQuaternion::Identity},
        // 90 degrees about x applied after the bone's 90 about z (W on the left).
        {"a world offset rotation turns about the world axes", true, true, true, true, qCVec3::Null,
         qCQuaternion(std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f)), qCVec3(5.0f, 1.0f, 0.0f), qCQuaternion(0.5f, -0.5f, 0.5f, 0.5f)},
        {"x off with rotation: the target's x, the bone's rotation", false, true, true, true, qCVec3::Null,
         qCQuaternion::Identity, qCVec3(7.0f, 1.0f, 0.0f), BoneAttachZTurn(90.0f)},
    };
    Start();
    for (auto const& c : aCases)
    {
        // An axis or rotation that is not followed keeps the target's own value, so the target is
        // reset each round; otherwise the previous case's result would be taken for it.
        m_pTarget->m_vPos = qCVec3(7.0f, 8.0f, 9.0f);
        m_pTarget->m_qRot = qCQuaternion::Identity;
        r.m_bFollowX = c.m_bX;
        r.m_bFollowY = c.m_bY;
        r.m_bFollowZ = c.m_bZ;
        r.m_bFollowRot = c.m_bRot;
        r.m_vBoneOffsetPos = c.m_vBoneOffset;
        r.m_qWorldOffsetRot = c.m_qWorldOffset;
        // Changing rules and offsets does not detach, and the next frame uses the new values
        // without attaching again.
        ASSERT_TRUE(m_pAttach->Sc_IsAttached());
        Frame();
        ExpectNear(m_pTarget->m_vPos, c.m_vPos, c.m_szName);
        ExpectNear(m_pTarget->m_qRot, c.m_qRot, c.m_szName);
    }
    // The world offset position adds after the bone.
    r.m_bFollowX = r.m_bFollowY = r.m_bFollowZ = r.m_bFollowRot = true;
    r.m_vBoneOffsetPos = qCVec3::Null;
    r.m_qWorldOffsetRot = qCQuaternion::Identity;
    // With every axis followed, the target's earlier place has no influence: (5, 1, 0) + (0, 0, 3)
    // = (5, 1, 3).
    r.m_vWorldOffsetPos = qCVec3(0.0f, 0.0f, 3.0f);
    Frame();
    ExpectNear(m_pTarget->m_vPos, qCVec3(5.0f, 1.0f, 3.0f), "world offset");
}

TEST_F(BoneAttach, AttachingNeedsTheBoneAndThePose)
{
    // The strip has no bone of this name. It is set before Start because the attempt to attach on
    // start has to meet it.
    m_pAttach->m_oBoneAttach.m_sBoneName = "weapon";
    Start();
    EXPECT_FALSE(m_pAttach->Sc_IsAttached());   // refused on start
    m_pAttach->Sc_SetAttached(true);
    EXPECT_FALSE(m_pAttach->Sc_IsAttached());
    m_pAttach->Sc_Attach();
    // Toggling a detached object is an attempt to attach, so it must be refused like the direct
    // calls.
    m_pAttach->Sc_ToggleAttachement();
    EXPECT_FALSE(m_pAttach->Sc_IsAttached());
    Frame();
    EXPECT_EQ(m_pTarget->m_vPos, qCVec3(7.0f, 8.0f, 9.0f));

    // The known bone, then a pose that lacks it: nothing applied.
    m_pAttach->m_oBoneAttach.m_sBoneName = "Tip";
    // The index and the graphic are run-time results of the name, so the lookup is repeated after
    // renaming. It now finds index 2.
    m_pAttach->m_oBoneAttach._DetectBone();
    m_pAttach->Sc_SetAttached(true);
    ASSERT_TRUE(m_pAttach->Sc_IsAttached());
    // Shortens the lent pose in place and drops Tip. The graphic reads this same pose, so index 2
    // is now outside its length of 2.
    m_oPose.m_vMatrices.SetLength(2, true);
    EXPECT_FALSE(m_pAttach->m_oBoneAttach.CanEvaluateWorldTransform());
    qCMatrix4 m;
    // A recognisable translation that must survive the call, showing that the output is left alone
    // when the bone is missing.
    m.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    m_pAttach->m_oBoneAttach.EvaluateWorldTransform(m, qCVec3::Null, qCQuaternion::Identity);
    EXPECT_EQ(m.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    Frame();
    EXPECT_EQ(m_pTarget->m_vPos, qCVec3(7.0f, 8.0f, 9.0f));
    m_pAttach->Sc_Detach();
    EXPECT_FALSE(m_pAttach->Sc_IsAttached());
}

TEST_F(BoneAttach, SyncVisibilityHidesTheTargetInTheNextFrame)
{
    m_pAttach->m_bSyncVisibility = true;
    Start();
    ASSERT_TRUE(m_pAttach->Sc_IsAttached());
    m_pOwner->SetVisible(false);
    // The visibility is copied by the frame step, not at the moment the owner changes, so the
    // target still shows until Frame runs.
    EXPECT_TRUE(m_pTarget->IsVisible());
    Frame();
    EXPECT_FALSE(m_pTarget->IsVisible());
    m_pOwner->SetVisible(true);
    Frame();
    EXPECT_TRUE(m_pTarget->IsVisible());
}

TEST_F(BoneAttach, TheStepRunsBeforeTheLocalTransformsAndGoesWithItsLastObject)
{
    qCLocalTransformGo* const pLocal = qCTRegisterClass<qCLocalTransformGo>::ms_pMetaClass->CreateObjectPtrT<qCLocalTransformGo>();
    pLocal->SetGoName("Local"_qs);
    // The local transform moves the bone's owner, so both steps touch the same chain and their
    // order matters.
    pLocal->m_pLocalTransformedGo.SetTargetName("scene:Owner"_qs);
    pLocal->m_bActiveOnStart = true;
    m_oLevel.AddGameObject(*pLocal);
    Start();
    std::vector<std::pair<int, unsigned int>> vSteps;
    qCScheduler::tStepList const& rl = m_oScene.GrabScheduler().m_oSteps;
    // Walks the scheduler's list from its first step to its last; the log check below confirms
    // that the steps also run in this order.
    for (qIScheduleStep* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
        vSteps.push_back({p->GetPriority(), p->GetId()});
    ASSERT_GE(vSteps.size(), 3u);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. The
    // attachment's step is one higher and so stands just before it.
    EXPECT_EQ(vSteps[vSteps.size() - 1], (std::pair<int, unsigned int>{-2147483647 - 1, 120071812u}));
    EXPECT_EQ(vSteps[vSteps.size() - 2], (std::pair<int, unsigned int>{-2147483647, 120071810u}));
    // Drops whatever registration and start logged, leaving the lines of one frame.
    g_vsBoneAttachLog.clear();
    Frame();
    // The attachment moves the target, then the local transform moves the owner.
    ASSERT_GE(g_vsBoneAttachLog.size(), 2u);
    EXPECT_EQ(g_vsBoneAttachLog.front().substr(0, 6), "Target");
    EXPECT_EQ(g_vsBoneAttachLog.back().substr(0, 5), "Owner");
    m_oScene.GameStop();
    // Stopping the game detached the only attachment, and the step left the scheduler with it.
    EXPECT_EQ(m_oScene.GrabScheduler().FindFirstStepById(120071810), nullptr);
}

// The bone owner, or the target, in a level of its own that leaves the
// scene while attached, then is destroyed: the owner's graphic goes with its
// registration, then the object itself. The step and the drawing read neither.
TEST_F(BoneAttach, AnOwnerThatLeftTheSceneIsNotRead) { LeaveWhileAttached(true); }
TEST_F(BoneAttach, ATargetThatLeftTheSceneIsNotRead) { LeaveWhileAttached(false); }

// Attached by script while the scene is stopped, then taken out of the
// scene: the object leaves the scene's step with it.
TEST_F(BoneAttach, LeavingTheSceneLeavesItsStep)
{
    // The same opening as Start but without GameStart, so the attach on start does not take part.
    m_oScene.AddLevel(m_oLevel, true);
    m_bIn = true;
    m_pGraphic = dynamic_cast<qCAnimGraphic3dObject*>(m_pGeometry->GetGraphic3dObject());
    ASSERT_NE(m_pGraphic, nullptr);
    m_pGraphic->UpdateManualWorldPose(m_oPose);
    m_pAttach->Sc_Attach();
    ASSERT_TRUE(m_pAttach->Sc_IsAttached());
    // Attaching adds the step even while the game is stopped, so leaving the scene has something
    // to take away.
    ASSERT_NE(m_oScene.GrabScheduler().FindFirstStepById(120071810), nullptr);
    // Given back before the level goes, because removing it unbuilds the graphic.
    m_pGraphic->ClearManualPose();
    m_pGraphic = nullptr;
    m_oScene.RemoveLevel(m_oLevel);
    m_bIn = false;
    EXPECT_FALSE(m_pAttach->Sc_IsAttached());
    EXPECT_EQ(m_oScene.GrabScheduler().FindFirstStepById(120071810), nullptr);
}

TEST_F(BoneAttach, TheDebugLineRunsFromTheTargetToTheBone)
{
    Start();
    Frame();
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    // The line must end at the bone itself, not at the place the follow rules would give: its end
    // has the bone's y of 1, not the target's 2.
    m_pAttach->m_oBoneAttach.m_bFollowY = false;
    m_pTarget->m_vPos = qCVec3(1.0f, 2.0f, 3.0f);
    m_pAttach->DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(), "Line (1|2|3) (5|1|0) c(1 1 1 1) [WDT s1]\n");
    m_pTarget->SetVisible(false);
    oRenderer.Clear();
    m_pAttach->DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(), "");
}

TEST_F(BoneAttach, StoredFormatsByFileVersion)
{
    qCBoneAttachTestHolder oHolder;
    qCGoBoneAttach& r = oHolder.m_oAttach;
    r.m_pBoneOwner.SetTargetName("scene:Owner"_qs);
    r.m_sBoneName = "Mid";
    r.m_pAttached.SetTargetName("scene:Target"_qs);
    r.m_bFollowY = false;
    r.m_vBoneOffsetPos = qCVec3(1.0f, 2.0f, 3.0f);
    r.m_qBoneOffsetRot = BoneAttachZTurn(30.0f);
    r.m_vWorldOffsetPos = qCVec3(4.0f, 5.0f, 6.0f);
    r.m_qWorldOffsetRot = BoneAttachZTurn(-60.0f);
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(oHolder, oText));
    std::string const s = oText.m_sContent.m_sz;
    // The format number is written ahead of the pointers. The text from behind it, 5 characters
    // on, to the end of the target's 16-character line holds owner, bone name and target, and is
    // reused in the handwritten cases.
    size_t const uFormat = s.find("u|=3\n");
    size_t const uPointersEnd = s.find("s|=scene:Target\n");
    ASSERT_NE(uFormat, std::string::npos) << s;
    ASSERT_NE(uPointersEnd, std::string::npos) << s;
    std::string const sPointers = s.substr(uFormat + 5, uPointersEnd + 16 - (uFormat + 5));
    std::string const sTail;
    // Files before format 1.10 carry the classes on the object's row.
    auto Version = [](std::string const&, char const* a_szVersion) {
        return std::string("//QPROJECT qCTextSaver\n") + a_szVersion +
               "\n//FLAGS=0\n*Objects=0\nObject=qCBoneAttachTestHolder[920918](1.0)<qISerializable[1941868](1.0)\n";
    };
    std::string const sHead;
    struct
    {
        char const* m_szName;
        std::string m_sText;
        // Formats 0 to 2 store one bool with the opposite sense of m_bFollowRot: b|=1 means
        // position only and loads as false. They have no axis flags, so m_bFollowY keeps its
        // default of true.
        bool m_bRot, m_bY;
        qCVec3 m_vBoneOffset, m_vWorldOffset;
        // Format 2's (0, 0, 0.5, 0.5) is not of unit length and is expected back unchanged, so
        // loading must not normalise.
        qCQuaternion m_qBoneOffset, m_qWorldOffset;
    } const aCases[] = {
        {"format 3 as written", s, true, false, r.m_vBoneOffsetPos, r.m_vWorldOffsetPos, r.m_qBoneOffsetRot, r.m_qWorldOffsetRot},
        {"format 0 from a 1.6 file: the old bool only", Version(sHead, "//V1.6") + sPointers + "b|=1\n" + sTail, false, true,
         qCVec3::Null, qCVec3::Null, qCQuaternion::Identity, qCQuaternion::Identity},
        {"format 1: then the offset position", Version(sHead, "//V1.7") + "u|=1\n" + sPointers + "b|=0\nf|=1\nf|=2\nf|=3\n" + sTail,
         true, true, qCVec3(1, 2, 3), qCVec3::Null, qCQuaternion::Identity, qCQuaternion::Identity},
        {"format 2: then the offset rotation",
         Version(sHead, "//V1.7") + "u|=2\n" + sPointers + "b|=1\nf|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0.5\nf|=0.5\n" + sTail, false,
         true, qCVec3(1, 2, 3), qCVec3::Null, qCQuaternion(0, 0, 0.5f, 0.5f), qCQuaternion::Identity},
        // Written by hand, a value of its own in each field: two read in each other's place fail.
        {"format 3 by hand",
         Version(sHead, "//V1.7") + "u|=3\n" + sPointers +
             "f|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0.6\nf|=0.8\nb|=1\nb|=0\nb|=1\nb|=0\nf|=4\nf|=5\nf|=6\n"
             "f|=0.8\nf|=0\nf|=0\nf|=0.6\n" + sTail,
         false, false, qCVec3(1, 2, 3), qCVec3(4, 5, 6), qCQuaternion(0, 0, 0.6f, 0.8f), qCQuaternion(0.8f, 0, 0, 0.6f)},
    };
    for (auto const& c : aCases)
    {
        // A new holder for each case, so that fields an older format lacks show their defaults and
        // not the previous case's values.
        qCBoneAttachTestHolder oLoaded;
        qCMemoryTextStream oIn;
        oIn.m_sContent = c.m_sText.c_str();
        EXPECT_TRUE(qISerializable::LoadContentFromTextStream(oLoaded, oIn)) << c.m_szName << "\n" << c.m_sText;
        qCGoBoneAttach const& o = oLoaded.m_oAttach;
        EXPECT_STREQ(o.m_pBoneOwner.GetTargetName().m_sz, "scene:Owner") << c.m_szName;
        EXPECT_STREQ(o.m_sBoneName.m_sz, "Mid") << c.m_szName;
        EXPECT_STREQ(o.m_pAttached.GetTargetName().m_sz, "scene:Target") << c.m_szName;
        EXPECT_EQ(o.m_bFollowRot, c.m_bRot) << c.m_szName;
        EXPECT_TRUE(o.m_bFollowX && o.m_bFollowZ) << c.m_szName;
        EXPECT_EQ(o.m_bFollowY, c.m_bY) << c.m_szName;
        EXPECT_EQ(o.m_vBoneOffsetPos, c.m_vBoneOffset) << c.m_szName;
        EXPECT_EQ(o.m_vWorldOffsetPos, c.m_vWorldOffset) << c.m_szName;
        // Compared exactly, so the saved text has to carry enough digits to restore the same
        // float, such as the sine of 15 degrees.
        EXPECT_EQ(o.m_qBoneOffsetRot, c.m_qBoneOffset) << c.m_szName;
        EXPECT_EQ(o.m_qWorldOffsetRot, c.m_qWorldOffset) << c.m_szName;
    }
    // Truncated: refused at the first missing item.
    qCBoneAttachTestHolder oCut;
    qCMemoryTextStream oCutIn;
    // The first "f|=4" is the x of the world offset position, since no earlier field holds 4. The
    // text is cut there and closed again, so the missing fields are the reason for the refusal.
    std::string const sCut = s.substr(0, s.find("f|=4\n")) + "}\n";
    oCutIn.m_sContent = sCut.c_str();
    EXPECT_FALSE(qISerializable::LoadContentFromTextStream(oCut, oCutIn));

    // The object: the attachment, attached on start, then sync visibility from minor 1.
    m_pAttach->m_bSyncVisibility = true;
    m_pAttach->m_bAttachedOnStart = false;
    m_pAttach->m_oBoneAttach.m_vWorldOffsetPos = qCVec3(4.0f, 5.0f, 6.0f);
    qCMemoryTextStream oObject;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(*m_pAttach, oObject));
    for (bool const bMinor0 : {false, true})
    {
        std::string sObject = oObject.m_sContent.m_sz;
        if (bMinor0)
        {
            sObject.replace(sObject.find("qCBoneAttachGo[120071810](1.1)"), 30, "qCBoneAttachGo[120071810](1.0)");
            // The last true bool before the closing brace is the sync flag, which minor 0 does not
            // have. The search relies on it having been saved as true.
            sObject.replace(sObject.rfind("b|=1\n}"), 7, "}");
        }
        qCBoneAttachGo* const p = qCTRegisterClass<qCBoneAttachGo>::ms_pMetaClass->CreateObjectPtrT<qCBoneAttachGo>();
        qCMemoryTextStream oIn;
        oIn.m_sContent = sObject.c_str();
        EXPECT_TRUE(qISerializable::LoadContentFromTextStream(*p, oIn)) << sObject;
        EXPECT_EQ(p->m_oBoneAttach.m_vWorldOffsetPos, qCVec3(4.0f, 5.0f, 6.0f));
        EXPECT_FALSE(p->m_bAttachedOnStart);
        EXPECT_EQ(p->m_bSyncVisibility, !bMinor0);
        // This object never joined a level, so the test has to destroy it itself.
        qISerializer::_DestroyObject(p);
    }
}

TEST(qCBoneAttachGo, RegistrationsCarryTheirIdsFlagAndMembers)
{
    qIMetaClass const* const pFollow = qCTRegisterClass<qCGoBoneFollow>::ms_pMetaClass;
    qIMetaClass const* const pAttach = qCTRegisterClass<qCGoBoneAttach>::ms_pMetaClass;
    qCMetaClass const* const pObject = dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qCBoneAttachGo>::ms_pMetaClass);
    ASSERT_TRUE(pFollow && pAttach && pObject);
    // Class ids are written into the object rows of saved files, as in the texts above, so they
    // have to stay the same.
    EXPECT_EQ(pFollow->GetId(), 120078116u);
    EXPECT_STREQ(pFollow->GetLabel().m_sz, "Bone follow");
    EXPECT_EQ(pAttach->GetId(), 120078117u);
    EXPECT_EQ(pAttach->GetSuperClass(), pFollow);
    EXPECT_STREQ(pAttach->GetLabel().m_sz, "Bone attach");
    EXPECT_EQ(pObject->GetId(), 120071810u);
    // Shares its label with the embedded attachment type; only the id tells the two apart.
    EXPECT_STREQ(pObject->GetLabel().m_sz, "Bone attach");
    EXPECT_EQ(qGetClassInfo(*pObject), qSClassInfo(1, 1));
    EXPECT_TRUE(pObject->HasFlag(4));
    for (unsigned int const uId : {120078327u, 120078274u, 127743659u})
        EXPECT_NE(pObject->FindAttribute(uId, false), nullptr) << uId;
    for (unsigned int uId = 120078275; uId <= 120078279; ++uId)
        EXPECT_NE(pObject->FindMethod(uId, false), nullptr) << uId;
    EXPECT_EQ(qCTRegisterClass<qCGoCptGeometry>::ms_pMetaClass->GetId(), 3862826u);
    EXPECT_EQ(qGetClassInfo(*qCTRegisterClass<qCGoCptGeometry>::ms_pMetaClass), qSClassInfo(1, 13));
    EXPECT_EQ(qCTRegisterClass<qCGoCptGeometryAnim>::ms_pMetaClass->GetId(), 5159192u);
    EXPECT_EQ(qGetClassInfo(*qCTRegisterClass<qCGoCptGeometryAnim>::ms_pMetaClass), qSClassInfo(1, 1));
}

// The local transform object on a running scene: composition, what each
// change re-applies, activation, its place in the frame and its gizmo.
#include "Common/Game/qLocalTransformGo.h"

#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

#include <cmath>

namespace
{
std::vector<std::string> g_vsLocalTransformLog;

// A driven object: its current transform, and a log line per change.
class qCLocalTransformTestGo : public qCSceneTestGo
{
    qDECLARE_CLASS(qCLocalTransformTestGo, qCSceneTestGo, 920915)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // Stores the value and logs nothing, so a log line comes only from the change notice that
    // follows a write.
    void SetPos(qCVec3 const& a_v) override { m_vPos = a_v; }
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override { m_qRot = a_q; }
    // The bits tell which part was applied: 7 (1 + 2 + 4) comes with a position, 56 (8 + 16 + 32)
    // with a rotation.
    void CurTransformChanged(unsigned int a_uBits) override
    {
        g_vsLocalTransformLog.push_back("target " + std::to_string(a_uBits));
    }
    qCQuaternion m_qRot = qCQuaternion::Identity;
};

// Stands in for the bone attachments' step until they exist.
class qCLocalTransformBoneStandIn : public qIScheduleStep
{
public:
    // The priority is one above the lowest int, which leaves exactly one value below it for the
    // local transform step.
    qCLocalTransformBoneStandIn() : qIScheduleStep(-2147483647, qCTStr<char>()) { SetId(120071810); }
    void StepRun(qSTime const&) override { g_vsLocalTransformLog.push_back("bones"); }
};

class qCLocalTransformMatrixRecorder : public qCNullImRenderer
{
public:
    void DrawMatrix(qCMatrix4 const& a_m, float a_fLength, float a_fArrow, qCImDrawOpt const&) const override
    {
        // Keeps only the x of the translation, which is enough here because the expected offset
        // lies along x.
        m_vfDrawn.push_back({a_fLength, a_fArrow, a_m.GetTranslation().m_fX});
    }
    // Mutable because DrawMatrix is const in the renderer interface and still has to record.
    mutable std::vector<std::vector<float>> m_vfDrawn;
};
} // namespace
qIMPLEMENT_CLASS(qCLocalTransformTestGo);

namespace
{
class LocalTransform : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is global and outlives each fixture, so lines from an earlier test must go
        // first.
        g_vsLocalTransformLog.clear();
        m_pTarget = q2dGraphCreate<qCLocalTransformTestGo>();
        m_pTarget->SetGoName("Target"_qs);
        m_oLevel.AddGameObject(*m_pTarget);
        m_pDriver = qCTRegisterClass<qCLocalTransformGo>::ms_pMetaClass->CreateObjectPtrT<qCLocalTransformGo>();
        m_pDriver->SetGoName("Driver"_qs);
        m_pDriver->m_pLocalTransformedGo.SetTargetName("scene:Target"_qs);
        // A local offset other than zero is needed for the driver's rotation to have an effect on
        // the target's position.
        m_pDriver->m_v3InitLocalTranslation = qCVec3(1.0f, 0.0f, 0.0f);
        m_pDriver->m_bActiveOnStart = true;
        m_oLevel.AddGameObject(*m_pDriver);
    }
    void TearDown() override
    {
        // The game stops before the level leaves. Both steps are conditional, since a test may
        // stop the game itself or fail before Start() has added the level.
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        g_vsLocalTransformLog.clear();
    }
    void Start()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
        m_oScene.GameStart();
    }
    // Answers only what this one run logged, joined by ", ". An empty string means that no change
    // was applied.
    std::string Frame()
    {
        g_vsLocalTransformLog.clear();
        m_oScene.GrabScheduler().Run(m_oScene.GetTime());
        std::string s;
        for (std::string const& r : g_vsLocalTransformLog)
            s += (s.empty() ? "" : ", ") + r;
        return s;
    }
    static void ExpectNear(qCVec3 const& a_v, float a_fX, float a_fY, float a_fZ)
    {
        EXPECT_NEAR(a_v.m_fX, a_fX, 1e-6f);
        EXPECT_NEAR(a_v.m_fY, a_fY, 1e-6f);
        EXPECT_NEAR(a_v.m_fZ, a_fZ, 1e-6f);
    }

    // Declared before the level, so it is destroyed after it; TearDown has taken the level out by
    // then.
    qCSceneTestScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
    qCLocalTransformTestGo* m_pTarget = nullptr;
    qCLocalTransformGo* m_pDriver = nullptr;
};
} // namespace

TEST_F(LocalTransform, RotationAloneLeavesThePositionUntilTheNextTranslationChange)
{
    Start();
    EXPECT_TRUE(m_pDriver->Sc_IsActive());
    // The first frame applies both parts, position before rotation.
    EXPECT_EQ(Frame(), "target 7, target 56");
    ExpectNear(m_pTarget->m_vPos, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(Frame(), "");                                     // nothing changed since

    // A quarter turn about y: the sine and cosine of the half angle, 45 degrees, are both
    // 0.70710677.
    qCQuaternion const qQuarter(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    m_pDriver->SetCurRot(qQuarter);
    EXPECT_EQ(Frame(), "target 56");
    ExpectNear(m_pTarget->m_vPos, 1.0f, 0.0f, 0.0f);            // stale, as designed
    EXPECT_NEAR(m_pTarget->m_qRot.m_fY, 0.70710677f, 1e-6f);

    m_pDriver->Sc_SetLocalTranslationX(1.0f);                   // the same value
    EXPECT_EQ(Frame(), "");
    m_pDriver->SetCurPos(qCVec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(Frame(), "target 7");
    // The quarter turn about y takes (1, 0, 0) to (0, 0, -1), and adding the driver's (0, 2, 0)
    // gives (0, 2, -1). The rotation set earlier reaches the position only now.
    ExpectNear(m_pTarget->m_vPos, 0.0f, 2.0f, -1.0f);           // P + Q applied to (1, 0, 0)

    // A target that goes away keeps its change pending until resolved again.
    m_pDriver->m_pLocalTransformedGo.Unresolve();
    m_pDriver->Sc_SetLocalTranslationX(2.0f);
    EXPECT_EQ(Frame(), "");
    // The flag is cleared by applying the change, not by running the frame, so the frame without a
    // target loses nothing.
    EXPECT_TRUE(m_pDriver->m_bTranslationChanged);
    // Resolving is enough: no setter runs again, and the pending x of 2 gives (0, 2, -2) in the
    // next frame.
    m_pDriver->m_pLocalTransformedGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    EXPECT_EQ(Frame(), "target 7");
    ExpectNear(m_pTarget->m_vPos, 0.0f, 2.0f, -2.0f);

    // A restart re-applies the initial local transform.
    m_oScene.GameStop();
    EXPECT_FALSE(m_pDriver->Sc_IsActive());
    m_oScene.GameStart();
    EXPECT_EQ(Frame(), "target 7, target 56");
    // This value also needs the driver's own position (0, 2, 0) and its quarter turn to be gone,
    // not just the local x of 2.
    ExpectNear(m_pTarget->m_vPos, 1.0f, 0.0f, 0.0f);
}

TEST_F(LocalTransform, ActivationNeedsATargetAndTheOptionAtStart)
{
    // Set before Start(), because the option takes effect when the game starts.
    m_pDriver->m_bActiveOnStart = false;
    Start();
    EXPECT_FALSE(m_pDriver->Sc_IsActive());
    EXPECT_EQ(Frame(), "");
    m_pDriver->Sc_ToggleActivation();
    EXPECT_TRUE(m_pDriver->Sc_IsActive());
    m_pDriver->Sc_SetActive(false);
    EXPECT_FALSE(m_pDriver->Sc_IsActive());
    m_pDriver->m_pLocalTransformedGo.SetTargetName("scene:Nothing"_qs);
    // Resolves again under the new name, which no object bears, so the driver is left without a
    // target.
    m_pDriver->m_pLocalTransformedGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    m_pDriver->Sc_SetActive(true);
    EXPECT_FALSE(m_pDriver->Sc_IsActive());
    // Both ways of switching on are tried, since each has to refuse when there is no target.
    m_pDriver->Sc_Activate();
    EXPECT_FALSE(m_pDriver->Sc_IsActive());
}

TEST_F(LocalTransform, TheStepRunsLastAfterTheCallStepAndTheBoneStep)
{
    qCLocalTransformBoneStandIn oBones;
    m_oScene.GrabScheduler().AddStep(oBones);
    Start();
    std::vector<std::pair<int, unsigned int>> vSteps;
    qCScheduler::tStepList const& rl = m_oScene.GrabScheduler().m_oSteps;
    for (qIScheduleStep* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
        vSteps.push_back({p->GetPriority(), p->GetId()});
    // Stops the test here if the list is too short, because the lines below index back from its
    // end.
    ASSERT_GE(vSteps.size(), 3u);
    // Written as a subtraction because 2147483648 does not fit an int. The list runs from high to
    // low priority, so the lowest int comes last.
    EXPECT_EQ(vSteps[vSteps.size() - 1], (std::pair<int, unsigned int>{-2147483647 - 1, 120071812u}));
    EXPECT_EQ(vSteps[vSteps.size() - 2], (std::pair<int, unsigned int>{-2147483647, 120071810u}));
    bool bCallStepBefore = false;
    // Adding 2 to u rather than subtracting it from the size avoids unsigned wrap-around; the last
    // two steps, checked above, are left out.
    for (size_t u = 0; u + 2 < vSteps.size(); ++u)
        bCallStepBefore = bCallStepBefore || vSteps[u].first == qCGameScene::c_iCallScheduleStepPriority;
    EXPECT_TRUE(bCallStepBefore);
    // The log confirms that the list order is also the order of execution.
    EXPECT_EQ(Frame(), "bones, target 7, target 56");
    m_oScene.GameStop();
    m_oScene.GrabScheduler().RemoveStep(oBones);
    // The step went with its last object.
    EXPECT_EQ(m_oScene.GrabScheduler().FindFirstStepById(120071812), nullptr);
}

TEST_F(LocalTransform, RotationAnglesScriptsAndTheGizmo)
{
    // One angle replaced, the two others kept (away from the poles, where the triple is not unique).
    struct qSCase
    {
        unsigned int m_uAxis;
        float m_fDegrees;
        float m_afExpected[3];
    } const aCases[] = {
        {0, 30.0f, {0.5235988f, 0.2f, 0.3f}},
        {1, 45.0f, {0.1f, 0.7853982f, 0.3f}},
        {2, -20.0f, {0.1f, 0.2f, -0.3490659f}},
    };
    for (qSCase const& r : aCases)
    {
        // Each case starts again from the same three angles in radians, so a change made by the
        // case before cannot carry over.
        m_pDriver->SetCurLocalRotation(qCVec3(0.1f, 0.2f, 0.3f));
        // Cleared by hand, as setting the rotation above may have raised it; the check below must
        // see the script method's own effect.
        m_pDriver->m_bRotationChanged = false;
        if (r.m_uAxis == 0)
            m_pDriver->Sc_SetLocalRotationX(r.m_fDegrees);
        else if (r.m_uAxis == 1)
            m_pDriver->Sc_SetLocalRotationY(r.m_fDegrees);
        else
            m_pDriver->Sc_SetLocalRotationZ(r.m_fDegrees);
        EXPECT_TRUE(m_pDriver->m_bRotationChanged) << r.m_fDegrees;
        // The methods take degrees and the angles come back in radians: 30 becomes 0.5235988 and
        // -20 becomes -0.3490659. The tolerance allows for the trip through a quaternion.
        qCVec3 const vEuler = m_pDriver->m_qCurLocalRotation.ComputeEuler();
        EXPECT_NEAR(vEuler.m_fX, r.m_afExpected[0], 1e-4f) << r.m_fDegrees;
        EXPECT_NEAR(vEuler.m_fY, r.m_afExpected[1], 1e-4f) << r.m_fDegrees;
        EXPECT_NEAR(vEuler.m_fZ, r.m_afExpected[2], 1e-4f) << r.m_fDegrees;
    }
    m_pDriver->SetCurLocalRotation(qCQuaternion::Identity);

    Start();
    qCLocalTransformMatrixRecorder oRecorder;
    m_pDriver->DebugDraw(oRecorder, qCDebugDrawInfo());
    ASSERT_EQ(oRecorder.m_vfDrawn.size(), 1u);
    // Length 1, arrow 0.3, and x of 1 from the driver at the origin plus its local offset (1, 0,
    // 0).
    EXPECT_EQ(oRecorder.m_vfDrawn[0], (std::vector<float>{1.0f, 0.3f, 1.0f}));   // at the world position

    // The stored form; a read sets the current local values to the initial ones.
    m_pDriver->m_qInitLocalRotation = qCQuaternion(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    qCLocalTransformGo oRead;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(*m_pDriver), oRead));
    EXPECT_STREQ(oRead.m_pLocalTransformedGo.GetTargetName().m_sz, "scene:Target");
    EXPECT_TRUE(oRead.m_bActiveOnStart);
    EXPECT_EQ(oRead.m_v3CurLocalTranslation.m_fX, 1.0f);
    // Only the driver's initial rotation was changed above, not its current one, so this value can
    // only have come from the stored initial rotation.
    EXPECT_EQ(oRead.m_qCurLocalRotation, m_pDriver->m_qInitLocalRotation);
}

// The driven object in a level of its own that leaves the scene and is
// destroyed while the driver runs: the next change finds the name again (the
// old target is never read) and drives the object now bearing it.
TEST_F(LocalTransform, ATargetThatLeftTheSceneIsDroppedForTheOneItsNameFindsNow)
{
    // Moved to a level of its own, so that the target can leave the scene while the driver stays
    // in it.
    m_oLevel.RemoveGameObject(*m_pTarget);
    qCGameLevel oTargets;
    oTargets.AddGameObject(*m_pTarget);
    m_oScene.AddLevel(oTargets, true);
    Start();
    EXPECT_EQ(Frame(), "target 7, target 56");
    m_oScene.RemoveLevel(oTargets);
    // Destroys the old target, so m_pTarget must not be used until it is assigned again below.
    oTargets.Clear();
    m_pDriver->Sc_SetLocalTranslationX(3.0f);
    EXPECT_EQ(Frame(), "");
    EXPECT_FALSE(m_pDriver->m_pLocalTransformedGo.IsResolved());
    // Losing the target does not switch the driver off; it stays ready for the next object of that
    // name.
    EXPECT_TRUE(m_pDriver->Sc_IsActive());

    // A newcomer of that name is driven once a change asks for it.
    qCGameLevel oNewcomers;
    m_pTarget = q2dGraphCreate<qCLocalTransformTestGo>();
    m_pTarget->SetGoName("Target"_qs);
    oNewcomers.AddGameObject(*m_pTarget);
    m_oScene.AddLevel(oNewcomers, true);
    // A value other than the pending 3, so it counts as a change and the position shows which of
    // the two was applied.
    m_pDriver->Sc_SetLocalTranslationX(4.0f);
    Frame();
    ExpectNear(m_pTarget->m_vPos, 4.0f, 0.0f, 0.0f);
    // The newcomers' level is a local and is destroyed before TearDown runs, so the game is
    // stopped and the level removed here. TearDown then finds the game stopped and removes only
    // the fixture's level.
    m_oScene.GameStop();
    m_oScene.RemoveLevel(oNewcomers);
}

// Activated while the scene is stopped, then taken out of the scene: the
// object leaves the scene's step with it, so the scene may go first.
TEST(LocalTransformLifetime, LeavingTheSceneLeavesItsStep)
{
    // Declared outside the inner block so that the level and its driver outlive the scene.
    qCGameLevel oLevel;
    qCLocalTransformTestGo* const pTarget = q2dGraphCreate<qCLocalTransformTestGo>();
    pTarget->SetGoName("Target"_qs);
    oLevel.AddGameObject(*pTarget);
    qCLocalTransformGo* const pDriver = qCTRegisterClass<qCLocalTransformGo>::ms_pMetaClass->CreateObjectPtrT<qCLocalTransformGo>();
    pDriver->m_pLocalTransformedGo.SetTargetName("scene:Target"_qs);
    oLevel.AddGameObject(*pDriver);
    {
        qCGameScene oScene;
        oScene.AddLevel(oLevel, true);
        // The game is never started here: activation alone has to put the step into the scheduler.
        pDriver->Sc_Activate();
        ASSERT_TRUE(pDriver->Sc_IsActive());
        ASSERT_NE(oScene.GrabScheduler().FindFirstStepById(120071812), nullptr);
        oScene.RemoveLevel(oLevel);
        // Leaving the scene switches the driver off, and the step goes with it because no other
        // object uses it.
        EXPECT_FALSE(pDriver->Sc_IsActive());
        EXPECT_EQ(oScene.GrabScheduler().FindFirstStepById(120071812), nullptr);
    }
    oLevel.Clear();   // the driver's destruction touches no scheduler
}

// Written by hand after the game-object part, a value of its own in each
// field: position, rotation, target, local translation, local rotation,
// active on start; the read makes the local values current.
TEST(LocalTransformStoredForm, AHandWrittenObjectFillsEachField)
{
    qCLocalTransformGo oFresh;
    std::string const sFresh = qTestSaveText(oFresh);
    // Keeps the text up to the first float, which is where the position begins, and replaces all
    // that follows. This holds as long as the part before it stores no float.
    std::string const sText = sFresh.substr(0, sFresh.find("f|=")) +
                              "f|=1\nf|=2\nf|=3\nf|=0.1\nf|=0.2\nf|=0.3\nf|=0.9\ni|=2\ns|=scene:Crane\n"
                              "f|=4\nf|=5\nf|=6\nf|=0.4\nf|=0.5\nf|=0.6\nf|=0.7\nb|=1\n}\n";
    qCLocalTransformGo oRead;
    // Prints the text of a fresh object on failure, to compare its layout with the handwritten
    // one.
    ASSERT_TRUE(qTestLoadText(sText, oRead)) << sFresh;
    EXPECT_EQ(oRead.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    // Neither quaternion in the text has unit length, so equality also shows that the read does
    // not normalise them.
    EXPECT_EQ(oRead.GetInitialRot(), qCQuaternion(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_STREQ(oRead.m_pLocalTransformedGo.GetTargetName().m_sz, "scene:Crane");
    EXPECT_EQ(oRead.m_v3InitLocalTranslation, qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(oRead.m_qInitLocalRotation, qCQuaternion(0.4f, 0.5f, 0.6f, 0.7f));
    EXPECT_TRUE(oRead.m_bActiveOnStart);
    EXPECT_EQ(oRead.m_v3CurLocalTranslation, qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(oRead.m_qCurLocalRotation, qCQuaternion(0.4f, 0.5f, 0.6f, 0.7f));
}

TEST(LocalTransformRegistration, ClassAttributesAndScriptMethods)
{
    qCMetaClass const* const pClass =
        dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(120071812));
    ASSERT_NE(pClass, nullptr);
    EXPECT_STREQ(pClass->GetName().m_sz, "qCLocalTransformGo");
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Local transform");
    ASSERT_NE(pClass->GetSuperClass(), nullptr);
    EXPECT_EQ(pClass->GetSuperClass()->GetId(), 120071811u);
    EXPECT_EQ(qGetClassInfo(*pClass), qSClassInfo(1, 0));
    // Fifteen consecutive ids, fields and methods together; the failing id is printed.
    for (unsigned int uId = 120078280; uId <= 120078294; ++uId)
        EXPECT_NE(pClass->FindMember(uId, false), nullptr) << uId;
    qIMetaField const* const pTranslation = pClass->FindField(120078293, false);
    ASSERT_NE(pTranslation, nullptr);
    // Units are told apart by the address of their compute function.
    EXPECT_EQ(pTranslation->m_oUnit.m_pCompute, &qCUnit::M);
}

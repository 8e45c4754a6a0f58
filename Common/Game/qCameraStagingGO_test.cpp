// Camera stagings in a game scene with its camera context: when a staging
// updates, an activator walking through its box, forcing, detection and the
// saved state, the choice between stagings by priority and parent links, the
// interpolation, placement, short names, checks, drawing and stored forms.
#include "Common/Game/qCameraStagingGO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
typedef qCCameraStagingGO::qSForcedActivation tForced;

// A staging's detection step is in the scene's scheduler while it updates.
bool StagingStepRegistered(qCCameraTestWorld& a_roWorld)
{
    // The step is found by priority 80 and the staging's class id, so it stands for the class and
    // not for one staging. The tests that call this keep a single staging in their world, which is
    // why the answer can be read as that staging's own state.
    return a_roWorld.m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(80, 42242567) != nullptr;
}

// A world with a walker, a camera and one staging whose box spans
// (-5, 0, -5) to (5, 4, 5) around (100, 0, 50), detecting with radius 1.
struct StagingFixture : ::testing::Test
{
    // The initialisers all work on m_oWorld, and AddStaging is already called from here, so it may
    // rely on the world but on none of the references that come after it.
    StagingFixture()
        : m_roWalker(m_oWorld.Add<qCCameraTestTarget>("Walker")),
          m_roCamera(m_oWorld.AddCamera("Cam", qCVec3(0.0f, 5.0f, 10.0f), qCVec3::Null)),
          m_roStaging(AddStaging("Stage", "scene:Cam"))
    {
        // Far below the box, whose floor is at y 0, so no staging can activate before a test calls
        // WalkTo.
        m_roWalker.m_vPos = qCVec3(0.0f, -100.0f, 0.0f);
    }
    // Stagings made here share one box and one activator and differ only in name and camera, so a
    // single WalkTo puts the walker inside all of them. The activator and camera are only named at
    // this point; tests that need the objects call m_oWorld.Start() afterwards.
    qCCameraStagingGO& AddStaging(char const* a_szName, char const* a_szCamera)
    {
        qCCameraStagingGO& r = m_oWorld.Add<qCCameraStagingGO>(a_szName);
        r.SetActivatorPtrName("scene:Walker"_qs);
        r.m_oCameraPtr.SetTargetName(qCTStr<char>(a_szCamera));
        r.m_oBox.m_b3Box = qCBox3(qCVec3(-5.0f, 0.0f, -5.0f), qCVec3(5.0f, 4.0f, 5.0f));
        // Row 3 is the translation. The rotation stays identity, so the world box runs from (95,
        // 0, 45) to (105, 4, 55) and a local x is just the world x minus 100.
        r.m_oBox.m_m4Transform.SetRow(3, qCVec3(100.0f, 0.0f, 50.0f));
        r.m_fRadius = 1.0f;
        return r;
    }
    // Stands the walker at local x of the box (y 2, z 0) and runs a frame.
    void WalkTo(float a_fLocalX)
    {
        // Height 2 leaves 2 units to floor and roof, and z is 5 from both side faces. The radius 1
        // sphere therefore fits on those axes and x alone decides the outcome.
        m_roWalker.m_vPos = qCVec3(100.0f + a_fLocalX, 2.0f, 50.0f);
        // Moving the walker changes nothing by itself; the detection step inside the frame
        // compares it with the box.
        m_oWorld.Frame(0.1f);
    }
    // Dereferences the world's pointer, so it must not be called once a test has destroyed the
    // context and nulled m_pContext.
    qCCameraSceneContext& Context() { return *m_oWorld.m_pContext; }

    // Has to stay the first member: members are initialised in declaration order, and the
    // references below are bound to objects that this world creates.
    qCCameraTestWorld m_oWorld;
    qCCameraTestTarget& m_roWalker;
    qCCameraTestCamera& m_roCamera;
    qCCameraStagingGO& m_roStaging;
};
} // namespace

TEST(CameraStagingUpdating, TheConditionOverEveryInput)
{
    // Updating needs a context, a resolved camera and a started game; then
    // forcing 1 alone suffices, forcing 2 forbids it, and without forcing
    // detection, the master-level rule and a resolved activator all must hold.
    for (int iForced = 0; iForced < 3; ++iForced)
        for (bool bDetection : {false, true})
            for (int iMaster = 0; iMaster < 3; ++iMaster)   // any level, master-only off level, master-only on master
                for (bool bActivator : {false, true})
                    for (bool bCamera : {false, true})
                        for (bool bStarted : {false, true})
                        {
                            // A new world for each of the 144 combinations, so no flag, forcing or
                            // scheduler step carries over from the one before.
                            qCCameraTestWorld oWorld;
                            oWorld.Add<qCCameraTestTarget>("Walker");
                            oWorld.AddCamera("Cam", qCVec3(0.0f, 0.0f, 5.0f), qCVec3::Null);
                            qCCameraStagingGO& r = oWorld.Add<qCCameraStagingGO>("Stage");
                            r.SetActivatorPtrName(bActivator ? "scene:Walker"_qs : "scene:Nobody"_qs);
                            r.m_oCameraPtr.SetTargetName(bCamera ? "scene:Cam"_qs : "scene:NoCam"_qs);
                            r.m_bDetectionOnStart = bDetection;
                            r.m_bOnlyWithMasterLevel = iMaster != 0;
                            oWorld.m_oLevel.SetMaster(iMaster == 2);
                            if (bStarted)
                                oWorld.Start();
                            else
                            {
                                // Puts the level into the scene without starting the game, so
                                // registration happens but the started condition stays unmet.
                                // m_bIn is set by hand to match, as Start is not called on this
                                // branch.
                                oWorld.m_oScene.AddLevel(oWorld.m_oLevel, true);
                                oWorld.m_bIn = true;
                            }
                            // No frame runs between this call and the checks, so the call itself
                            // has to bring both the updating flag and the scheduler step up to
                            // date.
                            r.SetActivationForced(static_cast<tForced::EType>(iForced));
                            // With camera and started game given, 36 combinations remain. Forced
                            // on accepts all 12 of its own, forced off none, and no forcing only 2
                            // of 12: detection on, activator found, and either no master rule or a
                            // master level. So 14 of the 144 update.
                            bool const bWanted = bCamera && bStarted
                                                 && (iForced == 1
                                                     || (iForced == 0 && bDetection && iMaster != 1 && bActivator));
                            std::string const sCase = "forced " + std::to_string(iForced) + " detection "
                                                      + std::to_string(bDetection) + " master " + std::to_string(iMaster)
                                                      + " activator " + std::to_string(bActivator) + " camera "
                                                      + std::to_string(bCamera) + " started " + std::to_string(bStarted);
                            EXPECT_EQ(r.IsUpdating(), bWanted) << sCase;
                            // Checked apart from the flag, because a staging could report that it
                            // updates while its step is missing from the scheduler, or the
                            // reverse.
                            EXPECT_EQ(StagingStepRegistered(oWorld), bWanted) << sCase;
                        }
}

TEST(CameraStagingUpdating, WithoutAContextNothingUpdates)
{
    qCCameraTestWorld oWorld;
    // The context goes before the staging is added, so there is none to find at registration.
    oWorld.m_oScene.DestroySceneContext(*oWorld.m_pContext);
    oWorld.m_pContext = nullptr;
    // Inside the default box of -30 to 30 by 0 to 10, and well clear of its faces for the default
    // radius 0.5. Position is thus no reason for the staging to stay inactive.
    oWorld.Add<qCCameraTestTarget>("Walker").m_vPos = qCVec3(0.0f, 2.0f, 0.0f);
    oWorld.AddCamera("Cam", qCVec3(0.0f, 0.0f, 5.0f), qCVec3::Null);
    qCCameraStagingGO& r = oWorld.Add<qCCameraStagingGO>("Stage");
    r.SetActivatorPtrName("scene:Walker"_qs);
    r.m_oCameraPtr.SetTargetName("scene:Cam"_qs);
    oWorld.Start();
    // Forcing on lifts the detection, master level and activator conditions, which leaves the
    // missing context as the only thing that can hold updating back.
    r.Sc_ForceActivated();
    oWorld.Frame(0.1f);
    EXPECT_FALSE(r.IsUpdating());
    EXPECT_FALSE(r.IsActivated());
}

TEST_F(StagingFixture, AWalkerActivatesOnlyWhollyInsideAndLeavesOnlyBeyondItsRadius)
{
    m_oWorld.Start();
    ASSERT_TRUE(m_roStaging.IsUpdating());
    // In along x from -10 to 0 by halves (frames 0 to 20), then back to -8.
    std::vector<float> vPath;
    // Index i stands at -10 + 0.5i, so the entry at -4 falls on index 12: the radius 1 sphere then
    // spans -5 to -3 and just touches the face from inside. Halves are exact in float, so the path
    // hits the thresholds without rounding.
    for (int i = 0; i <= 20; ++i)
        vPath.push_back(-10.0f + 0.5f * float(i));
    // Index 20 + i stands at -0.5i. At -6 (index 32) the centre is exactly one radius outside the
    // face and the staging holds; -6.5 (index 33) is the first position beyond it. Between -4 and
    // -6 the state depends on the direction of travel, which keeps a walker at the edge from
    // toggling it.
    for (int i = 1; i <= 16; ++i)
        vPath.push_back(-0.5f * float(i));
    std::vector<std::pair<int, bool>> vChanges;
    bool bWas = false;
    for (size_t u = 0; u < vPath.size(); ++u)
    {
        WalkTo(vPath[u]);
        // Records transitions only. bWas is updated inside the push, so from here on it holds this
        // frame's state and the next line compares the context against that.
        if (m_roStaging.IsActivated() != bWas)
            vChanges.push_back({int(u), bWas = m_roStaging.IsActivated()});
        EXPECT_EQ(Context().GetActiveStaging() == &m_roStaging, bWas) << u;
    }
    // In when the sphere's near side reaches the face (x = -4); out when the
    // centre is more than the radius past it (x = -6.5, -6 still touches).
    std::vector<std::pair<int, bool>> const vWanted = {{12, true}, {33, false}};
    EXPECT_EQ(vChanges, vWanted);
    // With its only staging gone the context must stop asking for a camera, not keep the last one.
    EXPECT_EQ(Context().GetRequestedCamera(), nullptr);
    EXPECT_TRUE(g_vsCameraTestLog.size() >= 2u && g_vsCameraTestLog[0] == "staged Cam") << "the context took its camera";
}

TEST_F(StagingFixture, ForcingOverridesDetectionAndForcedOffDeactivatesAtOnce)
{
    m_roStaging.m_bDetectionOnStart = false;
    m_oWorld.Start();
    // The walker stands at the box centre from here to the end, so each later change comes from
    // forcing or detection and not from movement.
    WalkTo(0.0f);
    EXPECT_FALSE(m_roStaging.IsUpdating()) << "detection off";
    m_roStaging.Sc_ForceActivated();
    EXPECT_TRUE(m_roStaging.IsUpdating());
    EXPECT_FALSE(m_roStaging.IsActivated()) << "activation waits for the detection step";
    WalkTo(0.0f);
    ASSERT_TRUE(m_roStaging.IsActivated());
    EXPECT_EQ(Context().GetActiveStaging(), &m_roStaging);
    // No frame follows before the checks: forcing off has to deactivate, leave the context's list
    // and drop the step within the call.
    m_roStaging.Sc_ForceDeactivated();
    EXPECT_FALSE(m_roStaging.IsActivated());
    EXPECT_FALSE(m_roStaging.IsUpdating());
    EXPECT_FALSE(StagingStepRegistered(m_oWorld));
    EXPECT_TRUE(Context().GetActiveStagings().IsEmpty());
    EXPECT_EQ(Context().GetActiveStaging(), nullptr);
    // Removing the force does not switch detection on. The flag is still false from
    // m_bDetectionOnStart, so the staging stays idle until detection is enabled below.
    m_roStaging.Sc_NoForcedActivation();
    EXPECT_FALSE(m_roStaging.IsUpdating()) << "back to detection, which is off";
    m_roStaging.Sc_EnableDetection();
    EXPECT_TRUE(m_roStaging.IsUpdating());
    WalkTo(0.0f);
    EXPECT_TRUE(m_roStaging.IsActivated());
    // Stopping the updates must also deactivate. Once the step is gone nothing would notice the
    // walker leaving, and the staging would hold the view for good.
    m_roStaging.Sc_DisableDetection();
    EXPECT_FALSE(m_roStaging.IsActivated()) << "stopping deactivates";
    EXPECT_FALSE(m_roStaging.IsUpdating());
}

TEST_F(StagingFixture, AForcedStagingWithoutItsActivatorSkipsDetection)
{
    m_roStaging.SetActivatorPtrName("scene:Nobody"_qs);
    m_oWorld.Start();
    EXPECT_FALSE(m_roStaging.IsUpdating());
    m_roStaging.Sc_ForceActivated();
    ASSERT_TRUE(m_roStaging.IsUpdating()) << "forcing needs no activator";
    // The step does run in these frames, since the staging is updating, so it has to cope with an
    // unresolved activator each time instead of taking the force as a reason to activate.
    for (int i = 0; i < 3; ++i)
        m_oWorld.Frame(0.1f);
    EXPECT_FALSE(m_roStaging.IsActivated());
    EXPECT_TRUE(Context().GetActiveStagings().IsEmpty());
}

TEST_F(StagingFixture, GameStopClearsDetectionAndForcingAndTheStateRestoresDetection)
{
    m_oWorld.Start();
    m_roStaging.Sc_ForceActivated();
    WalkTo(0.0f);
    ASSERT_TRUE(m_roStaging.IsActivated());
    // Stops the game while the staging is both forced and active, so the stop has to undo the
    // activation as well as reset the two settings.
    m_oWorld.m_oScene.GameStop();
    EXPECT_FALSE(m_roStaging.IsActivated());
    EXPECT_FALSE(m_roStaging.IsUpdating());
    EXPECT_FALSE(m_roStaging.IsDetectionEnabled());
    EXPECT_EQ(m_roStaging.GetActivationForced(), tForced::None);
    EXPECT_TRUE(Context().GetActiveStagings().IsEmpty());

    // Updating resumes although GameStop cleared the flag: the start takes detection from
    // m_bDetectionOnStart, which is true here. The force is not restored, so detection alone
    // carries the result.
    m_oWorld.m_oScene.GameStart();
    ASSERT_TRUE(m_roStaging.IsUpdating());
    qCCameraStagingGoState oState;
    ASSERT_EQ(m_roStaging.GetGoStateType(), qCTRegisterClass<qCCameraStagingGoState>::ms_pMetaClass);
    m_roStaging.Sc_DisableDetection();
    m_roStaging.SaveGoState(oState);
    EXPECT_FALSE(oState.m_bDetectionEnabled);
    // Turns the flag away from the saved value, so the load has to change it back; without this
    // line a load that did nothing would pass.
    m_roStaging.Sc_EnableDetection();
    m_roStaging.LoadGoState(oState);
    EXPECT_FALSE(m_roStaging.IsDetectionEnabled());
    EXPECT_FALSE(m_roStaging.IsUpdating()) << "the load refreshes the updating";
    // The other direction: loading true has to start the updates again, with no frame and no call
    // to Sc_EnableDetection.
    oState.m_bDetectionEnabled = true;
    m_roStaging.LoadGoState(oState);
    EXPECT_TRUE(m_roStaging.IsDetectionEnabled());
    EXPECT_TRUE(m_roStaging.IsUpdating());
}

TEST_F(StagingFixture, MasterOnlyStagingsFollowTheLevelsMasterSignal)
{
    m_roStaging.m_bOnlyWithMasterLevel = true;
    m_oWorld.Start();
    EXPECT_FALSE(m_roStaging.IsUpdating());
    // The level becomes master after the start, so this exercises the signal handler and not the
    // state read when the game starts.
    m_oWorld.m_oLevel.SetMaster(true);
    EXPECT_TRUE(m_roStaging.IsMasterLevelActive());
    EXPECT_TRUE(m_roStaging.IsUpdating());
    WalkTo(0.0f);
    ASSERT_TRUE(m_roStaging.IsActivated());
    // Losing the master level stops and deactivates within the signal, while the walker is still
    // at the centre of the box.
    m_oWorld.m_oLevel.SetMaster(false);
    EXPECT_FALSE(m_roStaging.IsUpdating());
    EXPECT_FALSE(m_roStaging.IsActivated());
    // Forcing runs outside the master level too.
    m_roStaging.Sc_ForceActivated();
    EXPECT_TRUE(m_roStaging.IsUpdating());
}

TEST_F(StagingFixture, UnregisteringAnActiveStagingLeavesTheContextsList)
{
    m_oWorld.Start();
    WalkTo(0.0f);
    ASSERT_TRUE(m_roStaging.IsActivated());
    m_oWorld.m_oScene.RemoveLevel(m_oWorld.m_oLevel);
    // The level was removed directly from the scene, so the world's own record of it is corrected
    // by hand.
    m_oWorld.m_bIn = false;
    EXPECT_FALSE(m_roStaging.IsActivated());
    EXPECT_FALSE(m_roStaging.IsUpdating());
    EXPECT_EQ(m_roStaging.GetCameraContext(), nullptr);
    EXPECT_TRUE(Context().GetActiveStagings().IsEmpty());
    EXPECT_FALSE(StagingStepRegistered(m_oWorld));
    // A connection left behind would let the level's signal call a staging that is no longer
    // registered.
    EXPECT_EQ(m_oWorld.m_oLevel.m_oMasterSignal.GetCount(), 0u) << "disconnected from the level";
}

TEST_F(StagingFixture, AParentNeverOverridesItsChildAndTheChildNeedsAHigherPriority)
{
    qCCameraStagingGO& roChild = AddStaging("Child", "scene:Cam");
    roChild.m_oParentStaging.SetTargetName("scene:Stage"_qs);
    m_oWorld.Start();
    ASSERT_TRUE(roChild.IsStagingParent(m_roStaging));
    EXPECT_FALSE(m_roStaging.IsStagingParent(roChild));
    // Each row gives the parent's priority, the child's priority and whether the child wins. In
    // {5, 0} neither overrides the other: the link rules out the parent despite its 5, and the
    // child's 0 is too low. In {7, 7} the child fails as well, because the comparison is strict.
    struct
    {
        int m_iParent, m_iChild;
        bool m_bChildOverrides;
    } const aCases[] = {{0, 0, false}, {5, 0, false}, {0, 5, true}, {-3, -2, true}, {7, 7, false}};
    for (auto const& c : aCases)
    {
        m_roStaging.m_iPriority = c.m_iParent;
        roChild.m_iPriority = c.m_iChild;
        EXPECT_FALSE(m_roStaging.Overrides(roChild)) << c.m_iParent << " " << c.m_iChild;
        EXPECT_EQ(roChild.Overrides(m_roStaging), c.m_bChildOverrides) << c.m_iParent << " " << c.m_iChild;
    }
    // Unrelated stagings compare priorities only.
    qCCameraStagingGO& roOther = AddStaging("Other", "scene:Cam");
    roOther.m_iPriority = 100;
    EXPECT_TRUE(roOther.Overrides(m_roStaging));
    EXPECT_FALSE(m_roStaging.Overrides(roOther));
}

TEST(CameraStagingChoice, AncestryStopsAfterTwentyOneLinksAndEndsOnALoop)
{
    // A chain S0 <- S1 <- ... <- S22 (each one's parent is the one before).
    std::vector<std::unique_ptr<qCCameraTestStaging>> v;
    // Indices 0 to 22. From S22, 21 links lead to S1 and the 22nd to S0, so these two lie on
    // either side of c_uMaxAncestors.
    for (int i = 0; i < 23; ++i)
    {
        v.push_back(std::make_unique<qCCameraTestStaging>(nullptr, 0.0f, "S"));
        v.back()->m_iPriority = 10;
    }
    // These stagings are in no scene, so nothing resolves their parents by name; the links are set
    // directly.
    for (int i = 1; i < 23; ++i)
        v[i]->m_oParentStaging._SetResolved(qSGoPtrResolvingChangeReason::Registration, *v[i - 1]);
    // S0 and S1 both get 11 against the 10 of S22, so priority would let either override it. Only
    // the ancestor walk tells them apart: S1 is found and refused, while S0 is past the limit and
    // treated as unrelated.
    v[0]->m_iPriority = 11;
    v[1]->m_iPriority = 11;
    EXPECT_TRUE(v[22]->IsStagingParentRec(*v[1])) << "the 21st ancestor";
    EXPECT_FALSE(v[22]->IsStagingParentRec(*v[0])) << "the 22nd is past the limit";
    EXPECT_FALSE(v[1]->Overrides(*v[22]));
    EXPECT_TRUE(v[0]->Overrides(*v[22]));
    // A loop A -> B -> A: both ancestors of each other, and the walk ends.
    qCCameraTestStaging oA(nullptr, 0.0f, "A"), oB(nullptr, 0.0f, "B");
    oA.m_oParentStaging._SetResolved(qSGoPtrResolvingChangeReason::Registration, oB);
    oB.m_oParentStaging._SetResolved(qSGoPtrResolvingChangeReason::Registration, oA);
    // With 3 against the default 0, A would win on priority. It is refused because the loop makes
    // it an ancestor of B, and B is refused too, so neither can replace the other.
    oA.m_iPriority = 3;
    EXPECT_TRUE(oA.IsStagingParentRec(oB));
    EXPECT_TRUE(oA.IsStagingParentRec(oA));
    EXPECT_FALSE(oA.Overrides(oB));
    EXPECT_FALSE(oB.Overrides(oA));
    // Links resolved by hand are also ended by hand, while the stagings they point at are all
    // still alive.
    oA.m_oParentStaging._Terminate();
    oB.m_oParentStaging._Terminate();
    for (auto& p : v)
        p->m_oParentStaging._Terminate();
}

TEST_F(StagingFixture, AtEqualPriorityTheActiveStaysAndTheLatestFollowsItsDeparture)
{
    // Each staging gets its own camera, so the requested camera shows which staging the context
    // follows.
    qCCameraTestCamera& roCam2 = m_oWorld.AddCamera("Cam2", qCVec3(5.0f, 5.0f, 0.0f), qCVec3::Null);
    qCCameraTestCamera& roCam3 = m_oWorld.AddCamera("Cam3", qCVec3(-5.0f, 5.0f, 0.0f), qCVec3::Null);
    (void)roCam2;
    (void)roCam3;
    qCCameraStagingGO& roB = AddStaging("B", "scene:Cam2");
    qCCameraStagingGO& roC = AddStaging("C", "scene:Cam3");
    // Detection starts off so that the loop below can switch the stagings on one at a time;
    // otherwise one frame would activate all three and their order would not be under the test's
    // control.
    for (qCCameraStagingGO* p : {&m_roStaging, &roB, &roC})
        p->m_bDetectionOnStart = false;
    m_oWorld.Start();
    for (qCCameraStagingGO* p : {&m_roStaging, &roB, &roC})
    {
        p->Sc_EnableDetection();
        WalkTo(0.0f);
        ASSERT_TRUE(p->IsActivated());
        // All priorities are 0 and Overrides is strict, so neither B nor C can displace the
        // staging that came first.
        EXPECT_EQ(Context().GetActiveStaging(), &m_roStaging) << "a newcomer does not take over";
    }
    // B and C are both still active at equal priority. The expected successor is C, so the choice
    // here goes by latest activation, not by the order in which the stagings were added.
    m_roStaging.Sc_DisableDetection();
    EXPECT_EQ(Context().GetActiveStaging(), &roC) << "the most recently activated";
    // The active staging has already changed inside the call above; the requested camera is read
    // only after the context has had a frame.
    WalkTo(0.0f);
    EXPECT_EQ(Context().GetRequestedCamera(), &roCam3);
}

TEST(CameraStagingLerp, InterpolatesInOrderAndLeavesTheFog)
{
    qCCameraTestStaging oHolder(nullptr, 0.0f, "L");
    qCCamera oFrom, oTo;
    oFrom.SetPos(qCVec3(0.0f, 0.0f, 10.0f));
    oFrom.SetLookAt(qCVec3::Null, true);
    oFrom.SetRequiredUp(qCVec3(0.0f, 1.0f, 0.0f));
    oFrom.SetFar(100.0f), oFrom.SetNear(1.0f), oFrom.SetHeightFovInDegree(40.0f);
    oTo.SetPos(qCVec3(8.0f, 4.0f, 10.0f));
    oTo.SetLookAt(qCVec3(8.0f, 0.0f, 0.0f), true);
    oTo.SetRequiredUp(qCVec3(1.0f, 0.0f, 0.0f));
    oTo.SetFar(300.0f), oTo.SetNear(3.0f), oTo.SetHeightFovInDegree(80.0f);
    qCCamera oOut;
    // Values set on the output alone. An interpolation that began by copying one of the end
    // cameras whole would overwrite them.
    oOut.m_oFog.m_fNear = 77.0f;
    oOut.m_oFog.m_bEnabled = true;
    // The base staging's own interpolation, not the stand-in's.
    oHolder.qCCameraStagingGO::CameraLerp(oFrom, oTo, 0.25f, oOut);
    CameraTestExpectNear(oOut.m_vPos, qCVec3(2.0f, 1.0f, 10.0f), "position");
    CameraTestExpectNear(oOut.m_vTarget, qCVec3(2.0f, 0.0f, 0.0f), "look-at");
    CameraTestExpectNear(oOut.m_vRequiredUp, qCVec3(0.25f, 0.75f, 0.0f), "up, not normalised");
    // The look distance is the lerp of the two, not the new look-at's distance.
    float const fLerped = oFrom.m_fDistanceToTarget * 0.75f + oTo.m_fDistanceToTarget * 0.25f;
    EXPECT_NEAR(oOut.m_fDistanceToTarget, fLerped, 1e-4f);
    // A quarter of the way from 100 to 300 is 150, from 1 to 3 is 1.5, and from 40 to 80 degrees
    // is 50. The field of view is interpolated as an angle, not through its tangent.
    EXPECT_NEAR(oOut.m_fFar, 150.0f, 1e-4f);
    EXPECT_NEAR(oOut.m_fNear, 1.5f, 1e-5f);
    EXPECT_NEAR(oOut.m_fFovY, 50.0f, 1e-4f);
    EXPECT_EQ(oOut.m_oFog.m_fNear, 77.0f);
    EXPECT_TRUE(oOut.m_oFog.m_bEnabled);
    // Out may be one of the two ends.
    qCCamera oSame = oFrom;
    // The output is also the start camera, so a value of the start must not be needed again after
    // its output counterpart has been written.
    oHolder.qCCameraStagingGO::CameraLerp(oSame, oTo, 1.0f, oSame);
    CameraTestExpectNear(oSame.m_vPos, oTo.m_vPos, "in place");
    EXPECT_NEAR(oSame.m_fFovY, 80.0f, 1e-4f);
}

TEST(CameraStagingPlacement, ScaleClampsAroundTheCentreAndRotationKeepsAxisLengths)
{
    qCCameraStagingGO o;
    // Centre (4, 5, -2) with half-extents (2, 5, 2). The centre is off the local origin so that a
    // resize around the origin would show.
    o.m_oBox.m_b3Box = qCBox3(qCVec3(2.0f, 0.0f, -4.0f), qCVec3(6.0f, 10.0f, 0.0f));
    CameraTestExpectNear(o.GetInitialScale(), qCVec3(2.0f, 5.0f, 2.0f), "half-extents");
    // x rises to 0.1 and y drops to 10000, while z passes unchanged. The box becomes 3.9 to 4.1,
    // -9995 to 10005 and -7 to 3, still around the same centre.
    o.SetInitialScale(qCVec3(0.0f, 20000.0f, 5.0f));
    CameraTestExpectNear(o.GetInitialScale(), qCVec3(0.1f, 10000.0f, 5.0f), "clamped");
    CameraTestExpectNear(o.m_oBox.m_b3Box.GetCenter(), qCVec3(4.0f, 5.0f, -2.0f), "the centre stays");
    // A negative extent is raised to 0.1 like zero, not mirrored. Unclamped, -3 would put the
    // minimum at 7 and the maximum at 1.
    o.SetInitialScale(qCVec3(-3.0f, 1.0f, 1.0f));
    EXPECT_LE(o.m_oBox.m_b3Box.m_v3Min.m_fX, o.m_oBox.m_b3Box.m_v3Max.m_fX) << "never inverted";

    // Rows 0 to 2 are the box's axes and their lengths act as a scale. Three different lengths
    // reveal a rotation that resets them to 1 or swaps them.
    o.m_oBox.m_m4Transform.SetRow(0, qCVec3(2.0f, 0.0f, 0.0f));
    o.m_oBox.m_m4Transform.SetRow(1, qCVec3(0.0f, 3.0f, 0.0f));
    o.m_oBox.m_m4Transform.SetRow(2, qCVec3(0.0f, 0.0f, 4.0f));
    // Set before the rotation, so the exact comparison below also shows that SetInitialRot leaves
    // the translation row alone.
    o.SetInitialPos(qCVec3(7.0f, 8.0f, 9.0f));
    qCQuaternion q;
    q.SetFromEuler(qCVec3(0.3f, -0.7f, 0.2f));
    o.SetInitialRot(q);
    EXPECT_NEAR(o.m_oBox.m_m4Transform.GetRow(0).GetNorm(), 2.0f, 1e-5f);
    EXPECT_NEAR(o.m_oBox.m_m4Transform.GetRow(1).GetNorm(), 3.0f, 1e-5f);
    EXPECT_NEAR(o.m_oBox.m_m4Transform.GetRow(2).GetNorm(), 4.0f, 1e-5f);
    EXPECT_EQ(o.GetInitialPos(), qCVec3(7.0f, 8.0f, 9.0f));
    qCQuaternion const r = o.GetInitialRot();
    // q and -q are the same rotation, hence the absolute value. Reading it back also requires
    // GetInitialRot to take the axis lengths out of the matrix first.
    EXPECT_NEAR(std::fabs(r.Dot(q)), 1.0f, 1e-5f) << "the rotation reads back";
    qCOBox3 oWorld;
    o.GetWorldOBox(oWorld);
    EXPECT_EQ(oWorld.m_m4Transform.GetTranslation(), qCVec3(7.0f, 8.0f, 9.0f));
}

TEST(CameraStagingNames, ShortNamesAndChecks)
{
    struct
    {
        char const* m_szName;
        char const* m_szCamera;
        char const* m_szWanted;
    } const aCases[] = {{"Name", "Cam", "Name-Cam"}, {"", "Cam", "Staging-Cam"}, {"Name", "", "Name"},
                        {"", "", "Camera staging"}};
    for (auto const& c : aCases)
    {
        qCCameraStagingGO o;
        o.SetGoName(qCTStr<char>(c.m_szName));
        // The object is in no scene, so nothing resolves the pointer; the short name has to be
        // built from the stored target name.
        o.m_oCameraPtr.SetTargetName(qCTStr<char>(c.m_szCamera));
        qCTString<char> s;
        o.BuildShortName(s);
        EXPECT_STREQ(s.m_sz, c.m_szWanted) << c.m_szName << "/" << c.m_szCamera;
    }
}

TEST_F(StagingFixture, GameCheckNamesTheThreeUnresolvedReferences)
{
    m_roStaging.SetActivatorPtrName("level:Nobody"_qs);
    m_roStaging.m_oParentStaging.SetTargetName("level:NoParent"_qs);
    m_roStaging.m_oCameraPtr.SetTargetName("level:NoCam"_qs);
    m_oWorld.Start();
    qCGameReport oReport;
    m_roStaging.GameCheck(qSGameCheck::PreStart, oReport);
    ASSERT_EQ(oReport.GetEntryCount(), 3u);
    // The entries are matched by index, so the order of the reports is part of what is checked:
    // activator, parent, camera.
    char const* const aszLabels[] = {"Activator", "Parent staging", "Camera"};
    for (unsigned int u = 0; u < 3; ++u)
        EXPECT_NE(std::string(oReport.GetEntry(u).m_sMessage.m_sz).find(aszLabels[u]), std::string::npos)
            << oReport.GetEntry(u).m_sMessage.m_sz;
    // The references are still unresolved, so an empty report here comes from the check type
    // alone.
    qCGameReport oOther;
    m_roStaging.GameCheck(qSGameCheck::PostStart, oOther);
    EXPECT_EQ(oOther.GetEntryCount(), 0u) << "only the pre-start check";
}

TEST_F(StagingFixture, DebugDrawColoursTheBoxByState)
{
    m_oWorld.Start();
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oState;
    // In alternate mode the box colour follows the live state; in the plain mode used further down
    // it follows m_bDetectionOnStart.
    oState.m_bAlternateMode = true;
    auto const LastColour = [&oRenderer]() { return oRenderer.m_vDrawn.back().m_oOptions.m_cColor; };
    m_roStaging.DebugDraw(oRenderer, oState);
    EXPECT_EQ(LastColour(), qCColor(1.0f, 1.0f, 0.0f, 1.0f)) << "yellow: not active";
    WalkTo(0.0f);
    m_roStaging.DebugDraw(oRenderer, oState);
    qCColor const cFirst = LastColour();
    // No frame runs between the two draws, so the colour has to change from one draw call to the
    // next.
    m_roStaging.DebugDraw(oRenderer, oState);
    EXPECT_NE(LastColour(), cFirst) << "blinks while active and updating";
    m_roStaging.Sc_DisableDetection();
    m_roStaging.DebugDraw(oRenderer, oState);
    EXPECT_EQ(LastColour(), qCColor(0.5f, 0.5f, 0.5f, 1.0f)) << "gray: detection off";
    // Live detection was just disabled, yet the plain colour is the bright green, because
    // m_bDetectionOnStart is still true.
    qCDebugDrawInfo oPlain;
    m_roStaging.DebugDraw(oRenderer, oPlain);
    EXPECT_EQ(LastColour(), qCColor(0.0f, 1.0f, 0.0f, 1.0f)) << "detecting on start";
    m_roStaging.m_bDetectionOnStart = false;
    m_roStaging.DebugDraw(oRenderer, oPlain);
    EXPECT_EQ(LastColour(), qCColor(0.0f, 0.4f, 0.0f, 1.0f)) << "dark: not detecting on start";
    // Marked: a translucent fill, the camera's red line and box, the
    // activator's blue sphere and line.
    size_t const uBefore = oRenderer.m_vDrawn.size();
    qCDebugDrawInfo oMarked;
    oMarked.m_bEmphasis = true;
    m_roStaging.DebugDraw(oRenderer, oMarked);
    std::vector<std::string> vKinds;
    for (size_t u = uBefore; u < oRenderer.m_vDrawn.size(); ++u)
    {
        std::string const& r = oRenderer.m_vDrawn[u].m_sLine;
        // Keeps the first word of the recorded line and the colour, and drops the coordinates. The
        // comparison thus fixes which shapes are drawn and in what order, but not where.
        vKinds.push_back(r.substr(0, r.find(' ')) + " " + qCRecordingImRenderer::C(oRenderer.m_vDrawn[u].m_oOptions.m_cColor));
    }
    // Detection on start is still false at this point, yet the fill is the full green at a quarter
    // alpha and not the dark green of the plain box.
    std::vector<std::string> const vWanted = {"OBox c(0 1 0 0.25)", "Line c(1 0 0 1)", "AABox c(1 0 0 1)",
                                              "Sphere c(0 0 1 1)", "Line c(0 0 1 1)"};
    EXPECT_EQ(vKinds, vWanted) << oRenderer.Log(uBefore);
}

// ------------------------------------------------------------------ storage

namespace
{
std::vector<std::string> StagingSplit(std::string const& a_s)
{
    std::vector<std::string> v;
    size_t u = 0;
    // A piece counts as a line only when a newline ends it; text after the last newline is
    // dropped.
    for (size_t n; (n = a_s.find('\n', u)) != std::string::npos; u = n + 1)
        v.push_back(a_s.substr(u, n - u));
    return v;
}

// A stored staging of that minor laid out by hand: the current form's header
// and game-object part, then the fields that minor stored.
std::string StagingOldText(unsigned int a_uMinor)
{
    qCCameraStagingGO oBlank;
    std::vector<std::string> const v = StagingSplit(qTestSaveText(oBlank));
    std::string sOut;
    size_t u = 0;
    // Copies everything ahead of the opening brace and changes only the minor in the class entry.
    // The loader therefore sees an old version number with an otherwise current header.
    for (; v[u] != "{"; ++u)
    {
        std::string r = v[u];
        size_t const p = r.find("[42242567](1.7)");
        // 15 is the length of "[42242567](1.7)". When the current minor moves on, both the search
        // text and the minor in it have to follow, or the header stays unpatched.
        if (p != std::string::npos)
            r.replace(p, 15, "[42242567](1." + std::to_string(a_uMinor) + ")");
        sOut += r + "\n";
    }
    sOut += "{\n";
    // The ten lines after the brace are the game-object part, taken over as they are. The count
    // must follow any change to what the base class stores, or the fields below shift.
    for (size_t i = u + 1; i < u + 11; ++i)
        sOut += v[i] + "\n";
    auto const F = [&sOut](float a_f) { sOut += "f|=" + std::to_string(a_f) + "\n"; };
    auto const V = [&F](float x, float y, float z) { F(x), F(y), F(z); };
    auto const P = [&sOut](char const* a_sz) { sOut += std::string("i|=2\ns|=") + a_sz + "\n"; };
    unsigned int const m = a_uMinor;
    // Up to minor 5 the box was stored first, as a minimum and a maximum without a matrix. From
    // minor 6 it comes after the detection flag instead.
    if (m <= 5)
        V(-1.0f, -2.0f, -3.0f), V(1.0f, 2.0f, 3.0f);
    P("scene:Walker"), P("scene:Cam");
    // Minor 0 alone has this extra integer. The load must read past it, and since the priority is
    // expected to be 0 for that minor, 99 may not end up there.
    if (m == 0)
        sOut += "i|=99\n";
    if (m >= 1)
        P("scene:Parent");
    if (m >= 2)
        F(2.5f);
    if (m >= 3)
        F(1.5f);
    if (m >= 4)
        sOut += "i|=-4\n";
    if (m >= 5)
        sOut += "b|=0\n";
    if (m >= 6)
    {
        // The matrix by rows: ones on the diagonal at 0, 5, 10 and 15, and element 12, the first
        // of row 3, gives a translation of 9 along x.
        for (int i = 0; i < 16; ++i)
            F(i == 0 || i == 5 || i == 10 || i == 15 ? 1.0f : i == 12 ? 9.0f : 0.0f);
        V(-7.0f, -8.0f, -9.0f), V(7.0f, 8.0f, 9.0f);
    }
    if (m >= 7)
        sOut += "b|=1\n";
    return sOut + "}\n";
}
} // namespace

TEST(CameraStagingStored, EveryMinorLoadsItsFieldsAndKeepsTheRestDefault)
{
    for (unsigned int m = 0; m <= 7; ++m)
    {
        qCCameraStagingGO o;
        // A matrix that is not identity beforehand. For minors up to 5 the load has to reset it,
        // since those forms store none and the 50 would otherwise shift the box.
        o.m_oBox.m_m4Transform.SetRow(3, qCVec3(50.0f, 0.0f, 0.0f));
        std::string const s = StagingOldText(m);
        ASSERT_TRUE(qTestLoadText(s, o)) << m << "\n" << s;
        EXPECT_STREQ(o.m_oActivatorPtr.GetTargetName().m_sz, "scene:Walker") << m;
        EXPECT_STREQ(o.m_oCameraPtr.GetTargetName().m_sz, "scene:Cam") << m;
        EXPECT_STREQ(o.m_oParentStaging.GetTargetName().m_sz, m >= 1 ? "scene:Parent" : "") << m;
        EXPECT_EQ(o.m_fRadius, m >= 2 ? 2.5f : 0.5f) << m;
        EXPECT_EQ(o.m_fBlendTime, m >= 3 ? 1.5f : 0.0f) << m;
        EXPECT_EQ(o.m_iPriority, m >= 4 ? -4 : 0) << m;
        // The flag is stored as 0 from minor 5 on; earlier forms lack it and keep the default
        // true.
        EXPECT_EQ(o.m_bDetectionOnStart, m < 5) << m;
        EXPECT_EQ(o.m_bOnlyWithMasterLevel, m >= 7) << m;
        if (m <= 5)
        {
            // The stored box becomes the local box with an identity matrix.
            EXPECT_EQ(o.m_oBox.m_b3Box.m_v3Min, qCVec3(-1.0f, -2.0f, -3.0f)) << m;
            EXPECT_EQ(o.m_oBox.m_b3Box.m_v3Max, qCVec3(1.0f, 2.0f, 3.0f)) << m;
            EXPECT_TRUE(o.m_oBox.m_m4Transform == qCMatrix4::Identity) << m;
        }
        else
        {
            EXPECT_EQ(o.m_oBox.m_b3Box.m_v3Max, qCVec3(7.0f, 8.0f, 9.0f)) << m;
            EXPECT_EQ(o.m_oBox.m_m4Transform.GetTranslation(), qCVec3(9.0f, 0.0f, 0.0f)) << m;
        }
    }
}

TEST(CameraStagingStored, EveryFieldRoundTripsInTextAndBinary)
{
    qCCameraStagingGO o;
    o.SetGoName("Stage"_qs);
    o.SetActivatorPtrName("scene:Walker"_qs);
    o.m_oCameraPtr.SetTargetName("scene:Cam"_qs);
    o.m_oParentStaging.SetTargetName("scene:Parent"_qs);
    o.m_fRadius = 3.0f;
    o.m_fBlendTime = 2.0f;
    o.m_iPriority = 12;
    o.m_bDetectionOnStart = false;
    o.m_oBox.m_m4Transform.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    o.m_oBox.m_b3Box = qCBox3(qCVec3(-1.0f, 0.0f, -2.0f), qCVec3(1.0f, 3.0f, 2.0f));
    o.m_bOnlyWithMasterLevel = true;
    std::string const sText = qTestSaveText(o);
    qCCameraStagingGO oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    // Saving the loaded object again and comparing the text covers each stored field at once,
    // including those without a check of their own.
    EXPECT_EQ(qTestSaveText(oText), sText);
    EXPECT_EQ(oText.m_iPriority, 12);
    EXPECT_TRUE(oText.m_bOnlyWithMasterLevel);
    EXPECT_EQ(oText.m_oBox.m_b3Box.m_v3Max, qCVec3(1.0f, 3.0f, 2.0f));
    std::vector<unsigned char> const vBinary = qTestSaveBinary(o);
    qCCameraStagingGO oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveText(oBinary), sText);
    // Cuts the data at every third length from 8 up to just short of the end. Each cut has to make
    // the load fail, not pass with the remaining fields at their defaults.
    for (size_t u = 8; u < vBinary.size(); u += 3)
    {
        qCCameraStagingGO oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
    qCCameraStagingGoState oState;
    // The default is true, so a false after loading can only have come from the stored text.
    oState.m_bDetectionEnabled = false;
    std::string const sState = qTestSaveText(oState);
    qCCameraStagingGoState oStateBack;
    ASSERT_TRUE(qTestLoadText(sState, oStateBack));
    EXPECT_FALSE(oStateBack.m_bDetectionEnabled);
}

TEST(CameraStagingStored, ReflectionRows)
{
    qCMetaClass const* const p =
        static_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(42242567));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetLabel().m_sz, "Camera staging");
    // Major 1 and minor 7, the latter being c_uCurrentMinor. Raising the minor means changing this
    // row and adding a case to StagingOldText.
    EXPECT_EQ(qGetClassInfo(*p), qSClassInfo(1, 7));
    EXPECT_TRUE(p->HasFlag(qIMetaItem::c_uFlagOption2)) << "the exposure flag";
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        bool m_bExposed;
    } const aMethods[] = {
        {47314139, "Sc_ForceActivated", false},
        {47314140, "Sc_ForceDeactivated", false},
        {47314141, "Sc_NoForcedActivation", false},
        {105286685, "Sc_EnableDetection", true},
        {105286711, "Sc_DisableDetection", true},
    };
    for (auto const& r : aMethods)
    {
        qIMetaMember const* const pMember = p->FindMember(r.m_uId, false);
        ASSERT_NE(pMember, nullptr) << r.m_szName;
        EXPECT_STREQ(pMember->GetName().m_sz, r.m_szName);
        EXPECT_EQ(pMember->HasFlag(qIMetaItem::c_uFlagOption2), r.m_bExposed) << r.m_szName;
    }
    qCMetaClass const* const pState =
        static_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(5638));
    ASSERT_NE(pState, nullptr);
    EXPECT_STREQ(pState->GetLabel().m_sz, "Camera staging state");
    EXPECT_EQ(qGetClassInfo(*pState), qSClassInfo(1, 0));
    qIMetaMember const* const pAttribute = pState->FindMember(5639, false);
    ASSERT_NE(pAttribute, nullptr);
    EXPECT_STREQ(pAttribute->GetName().m_sz, "m_bDetectionEnabled");
    EXPECT_TRUE(qCCameraStagingGoState().m_bDetectionEnabled);
    qCCameraStagingGO const o;
    EXPECT_EQ(o.m_fRadius, 0.5f);
    EXPECT_TRUE(o.m_bDetectionOnStart);
    EXPECT_EQ(o.m_oBox.m_b3Box.m_v3Min, qCVec3(-30.0f, 0.0f, -30.0f));
    EXPECT_EQ(o.m_oBox.m_b3Box.m_v3Max, qCVec3(30.0f, 10.0f, 30.0f));
}

// The scene destroys its camera context with an active staging and an
// activated camera in modifier mode still in the running game: neither may
// reach into the dead context afterwards.
TEST_F(StagingFixture, AContextDestroyedUnderAnActiveStagingIsNotTouchedAfter)
{
    m_roCamera.m_bApplyToGameCamera = false;
    m_oWorld.Start();
    WalkTo(0.0f);
    ASSERT_TRUE(m_roStaging.IsActivated());
    // The staging keeps updating after this and still has the context it remembered at
    // registration. It has to ask whether the scene still holds that context, as _GetLiveContext
    // does, before leaving or joining its list.
    m_oWorld.m_oScene.DestroySceneContext(*m_oWorld.m_pContext);
    m_oWorld.m_pContext = nullptr;
    // Local x 50 is far beyond the leaving distance of 6, so this frame deactivates the staging
    // and takes it through the path that would normally notify the context.
    WalkTo(50.0f);   // the walker leaves: the staging deactivates
    EXPECT_FALSE(m_roStaging.IsActivated());
    WalkTo(0.0f);    // and comes back: nobody to tell
    // The camera goes through its own activation and deactivation without a context. Nothing is
    // asserted afterwards; the calls only have to return without reaching the destroyed object.
    m_roCamera._Activate();
    m_roCamera._Deactivate();
}

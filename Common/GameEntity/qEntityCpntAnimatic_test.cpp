// Animatic nodes and their player on the skinned strip: activation rules, the
// player's cross-fades and timeline switches, dormancy, the timeline step
// (clamps, mirrors, loop wraps, "MOVE_ANIM" forward motion), named events,
// the graphic object posing the strip every frame with a model hung on its
// tip bone, the root-motion signal, stored forms and registrations.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include <cstring>
#include <memory>

#include "Common/Cinematic/qFloatRampCineBloc.h"
#include "Common/GameEntity/qEntityAnimatic_testutil.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntAnimaticNode.h"
#include "Common/GameEntity/qEntityCpntAnimaticPlayer.h"
#include "Common/GameEntity/qEntitySectorGo.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Builds one small scene, drives its animatic nodes and compares the outcome with worked values.
// The fixture writes resources to a test tree, starts the archive and library managers, fills the
// settings of one entity and spawns it. Tests then activate nodes, run frames or call a component
// directly, and read back times, blend entries, log lines and signalled matrices. The log is
// shared by the whole program, so a test takes it, which also empties it, just before the step
// whose lines it judges. Two tests at the end need no fixture: they cover stored settings and
// class registration.
qIMPLEMENT_CLASS(qCEntityTestAnimaticSettings);
qIMPLEMENT_CLASS(qCEntityTestAnimatic);
qIMPLEMENT_CLASS(qCEntityTestCineBloc);

namespace qEntityCpntAnimaticTest
{
// Keeps the order of the log and copies the matching lines. A line shorter than the prefix
// compares unequal and is dropped, and an empty prefix would match every line.
std::vector<std::string> AnimaticLogOf(std::vector<std::string> const& a_rv, std::string const& a_sPrefix)
{
    std::vector<std::string> v;
    for (std::string const& r : a_rv)
        if (r.compare(0, a_sPrefix.size(), a_sPrefix) == 0)
            v.push_back(r);
    return v;
}

// Receives signals by member pointer and keeps what arrived. On and OnPose share one count, so two
// signals that must be told apart need two counters, as with the activation and deactivation
// counters below. Names and matrices are copied, so they can be read after the signal has
// returned.
struct qSAnimaticCounter
{
    void On(qIEntityCpnt&) { ++m_uCount; }
    void OnEvent(qCGameNamedEvent const& a_ro) { m_vsEvents.push_back(std::string(a_ro.m_oName.m_sName.m_sz)); }
    void OnMatrix(qCMatrix4 const& a_m) { m_vMatrices.push_back(a_m); }
    void OnPose(qCWorldAnimPose&) { ++m_uCount; }
    unsigned int m_uCount = 0;
    std::vector<std::string> m_vsEvents;
    std::vector<qCMatrix4> m_vMatrices;
};

// One entity "Rig": the strip "Body" posed by the "Player", a box "Hat" on
// the strip's "Tip" bone, and animatic nodes over the fixture's 1 s bend:
// "Walk" (once, blend 0.2; a bloc "Rec" over [0, 0.5] firing "STEP", a
// "MOVE_ANIM" ramp over [0, 1]), "Run" (looping, blend 0; a bloc "Long" over
// [0, 10]), "Trot" (once, starting at Run's time, blend 0.2) and "Jog" (whose
// "MOVE_ANIM" is not a ramp).
struct AnimaticFixture : ::testing::Test
{
    // The order here is fixed by what each step reads: the files exist before the managers scan
    // them, the managers run before the animation is requested, the animation exists before
    // AddNode hands it to the nodes, and all settings are complete before they are registered and
    // spawned.
    AnimaticFixture()
    {
        qCGeometry oBox;
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Box"_qs;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer->GrabSingle()->AddBox(qCVec3(-0.1f, -0.1f, -0.1f), qCVec3(0.1f, 0.1f, 0.1f), qColors::White, false);
        // Bounds are rebuilt from the inside out: first the buffer that received the box, then the
        // geometry that holds its mesh.
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oBox._AddMesh(pMesh);
        oBox.RecomputeBBox();
        // The chain stops at the first write that fails and leaves the flag false. A constructor
        // cannot hold a fatal gtest assertion, so the result is stored and each test that uses the
        // fixture asserts it first.
        m_bWritten = !qCSkinnedStripFixture::Write(m_oTree, "Models/Box.qgeo", oBox).empty()
                     && qCSkinnedStripFixture::WriteGeometry(m_oTree, "Models/Strip.qgeo")
                     && qCSkinnedStripFixture::WriteAnimation(m_oTree, "Anims/Bend.qanm", qCSkinnedStripFixture::Bend(),
                                                              qSAnimationKeyFormat::Plain);
        oBox.Unload();
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        qCRscRequest const oRequest(qCRscRequest::c_uNoCooking);
        m_pBend = qCAnimation::Request(qCResourceRef("Anims"_qs, "Bend.qanm"_qs, qCTRegisterClass<qCAnimation>::MetaClass()), oRequest);

        qCEntitySettingsGo& ro = m_pScene->AddSettingsGo("Rig");
        qCEntitySettings& roSettings = ro.GrabEntitySettings();
        m_pBody = AddGfx(roSettings, "Body", "Strip.qgeo");
        // Components refer to each other by name, so the body can name a player whose settings are
        // only added further down. The names are resolved when the entity is spawned; the posing
        // test checks that the body then holds this player.
        m_pBody->m_oAnimNode.m_oCpntName.SetName("Player"_qs);
        qCEntityCpntAnimaticPlayerSettings* const pPlayer = qAnimaticTestNew<qCEntityCpntAnimaticPlayerSettings>();
        pPlayer->m_oCpntId.SetName("Player"_qs);
        pPlayer->m_bAutoActivate = true;
        roSettings.m_vpCpntSettings.AddParam(pPlayer);
        qCEntityCpnt3dGraphicObjectSettings* const pHat = AddGfx(roSettings, "Hat", "Box.qgeo");
        pHat->m_oLocator.m_oGraphicObject.m_oCpntName.SetName("Body"_qs);
        pHat->m_oLocator.m_sLocatorName = "Tip"_qs;

        m_pWalk = AddNode(roSettings, "Walk", false, 0.2f);
        // The bloc spans the first half of the 1 s timeline. A node stopped after a few frames of
        // 0.1 s is therefore still inside it, which is what makes the exit line appear when
        // another node takes over.
        qCEntityTestCineBloc* const pRec = qAnimaticTestAddBloc<qCEntityTestCineBloc>(m_pWalk->m_oCinematic, "Rec", 0.0f, 0.5f);
        pRec->m_sEvent = "STEP"_qs;
        qAnimaticTestAddBloc<qCBasicFloatRampCineBloc>(m_pWalk->m_oCinematic, "MOVE_ANIM", 0.0f, 1.0f);
        m_pRun = AddNode(roSettings, "Run", true, 0.0f);
        qAnimaticTestAddBloc<qCEntityTestCineBloc>(m_pRun->m_oCinematic, "Long", 0.0f, 10.0f);
        qAnimaticTestAddBloc<qCBasicFloatRampCineBloc>(m_pRun->m_oCinematic, "MOVE_ANIM", 0.0f, 1.0f);
        m_pTrot = AddNode(roSettings, "Trot", false, 0.2f);
        m_pTrot->m_oAnimaticStartTimeRef.m_oCpntName.SetName("Run"_qs);
        m_pJog = AddNode(roSettings, "Jog", false, 0.0f);
        qAnimaticTestAddBloc<qCEntityTestCineBloc>(m_pJog->m_oCinematic, "MOVE_ANIM", 0.0f, 1.0f);

        m_pScene->RegisterAll();
        // The tree holds no cooked data, which the settings' default request
        // looks for: the geometries are put in as an uncooked load gives them.
        for (qCEntityCpnt3dGraphicObjectSettings* p : {m_pBody, pHat})
            p->m_rrGeometry.m_ptrResource = qCGeometry::Request(
                qCResourceRef("Models"_qs, p->m_rrGeometry.m_sStreamId, qCTRegisterClass<qCGeometry>::MetaClass()), oRequest);
        // Spawning comes after the geometry pointers were set, because the components are made
        // from these settings. The lookups that follow may give null if a component is missing, so
        // the tests assert the pointers they depend on.
        m_pEntity = m_pScene->Spawn(roSettings, qCEntitySpawnData());
        m_pBodyCpnt = Cpnt<qCEntityCpnt3dGraphicObject>("Body");
        m_pHatCpnt = Cpnt<qCEntityCpnt3dGraphicObject>("Hat");
        m_pPlayerCpnt = Cpnt<qCEntityCpntAnimaticPlayer>("Player");
        m_pWalkCpnt = Cpnt<qCEntityTestAnimatic>("Walk");
        m_pRunCpnt = Cpnt<qCEntityTestAnimatic>("Run");
        m_pTrotCpnt = Cpnt<qCEntityTestAnimatic>("Trot");
        m_pJogCpnt = Cpnt<qCEntityTestAnimatic>("Jog");
        // Drops whatever registration and spawning have logged, so that a test starts from an
        // empty log.
        qAnimaticTestTakeLog();
    }
    // Tear-down runs against the order of set-up. The entity is destroyed while its scene still
    // lives and one more frame runs, then the scene goes, then the resources, and the managers
    // last, library before archives. The log outlives the fixture, so it is cleared for the next
    // test.
    ~AnimaticFixture() override
    {
        if (m_pEntity)
            m_pEntity->DestroyEntity();
        m_pScene->Frame(0.01f);
        m_pScene.reset();
        // Members are destroyed after this body has run, which would be after both managers were
        // shut down. The animation is therefore let go by hand here.
        m_pBend._Set(nullptr);
        qCGeometry::FlushPendingLibraries();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        g_vsAnimaticTestLog.clear();
    }
    // The settings go into the entity's list, and the pointer is returned only so that the caller
    // can set more fields before the spawn. Callers do not destroy it.
    static qCEntityCpnt3dGraphicObjectSettings* AddGfx(qCEntitySettings& a_ro, char const* a_szName, char const* a_szStream)
    {
        qCEntityCpnt3dGraphicObjectSettings* const p = qAnimaticTestNew<qCEntityCpnt3dGraphicObjectSettings>();
        p->m_oCpntId.SetName(qCTStr<char>(a_szName));
        p->m_bAutoActivate = true;
        p->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(a_szStream));
        a_ro.m_vpCpntSettings.AddParam(p);
        return p;
    }
    // Every node gets the same 1 s animation and a timeline of the same length, so animation time
    // and timeline time can be compared directly. Needs m_pBend to have been requested already.
    qCEntityTestAnimaticSettings* AddNode(qCEntitySettings& a_ro, char const* a_szName, bool a_bLoop, float a_fBlend)
    {
        qCEntityTestAnimaticSettings* const p = qAnimaticTestNew<qCEntityTestAnimaticSettings>();
        p->m_oCpntId.SetName(qCTStr<char>(a_szName));
        p->m_bLoop = a_bLoop;
        p->m_fBlendDuration = a_fBlend;
        p->m_pAnimation = m_pBend;
        p->m_oCinematic.m_fDuration = 1.0f;
        a_ro.m_vpCpntSettings.AddParam(p);
        return p;
    }
    template <class T>
    T* Cpnt(char const* a_sz) const
    {
        return m_pEntity->FindFirstEntityCpntT<T>(qCHashId(qCTStr<char>(a_sz), 0), false);
    }
    // The strip has three bones and the tip is the last. Any other count, such as a pose not
    // computed yet, gives -99 in each coordinate, so the comparison fails instead of reading past
    // the array.
    qCVec3 TipOf(qCWorldAnimPose const& a_ro) const
    {
        return a_ro.m_vMatrices.GetLength() == 3 ? a_ro.m_vMatrices[2].GetTranslation() : qCVec3(-99.0f, -99.0f, -99.0f);
    }

    qSEntityTestWarnings m_oWarnings;
    qCTestResourceTree m_oTree;
    bool m_bWritten = false;
    qCTResourcePtr<qCAnimation> m_pBend;
    std::unique_ptr<qCEntityTestScene> m_pScene = std::make_unique<qCEntityTestScene>();
    qCEntityCpnt3dGraphicObjectSettings* m_pBody = nullptr;
    qCEntityTestAnimaticSettings* m_pWalk = nullptr;
    qCEntityTestAnimaticSettings* m_pRun = nullptr;
    qCEntityTestAnimaticSettings* m_pTrot = nullptr;
    qCEntityTestAnimaticSettings* m_pJog = nullptr;
    qCEntity* m_pEntity = nullptr;
    qCEntityCpnt3dGraphicObject* m_pBodyCpnt = nullptr;
    qCEntityCpnt3dGraphicObject* m_pHatCpnt = nullptr;
    qCEntityCpntAnimaticPlayer* m_pPlayerCpnt = nullptr;
    qCEntityTestAnimatic* m_pWalkCpnt = nullptr;
    qCEntityTestAnimatic* m_pRunCpnt = nullptr;
    qCEntityTestAnimatic* m_pTrotCpnt = nullptr;
    qCEntityTestAnimatic* m_pJogCpnt = nullptr;
};
} // namespace qEntityCpntAnimaticTest

using namespace qEntityCpntAnimaticTest;

// Activating a node is a hand-over: it sets its start time, becomes the player's current node and
// switches itself off again. That is why the checks below find it not activated, yet current and
// with its timeline started.
TEST_F(AnimaticFixture, ActivationSetsTheStartTimeAndIsOneShot)
{
    ASSERT_TRUE(m_bWritten);
    ASSERT_TRUE(m_pBend.Get() && !m_pBend->m_bDefaultLoaded);
    ASSERT_TRUE(m_pWalkCpnt && m_pRunCpnt && m_pTrotCpnt && m_pJogCpnt && m_pPlayerCpnt);
    EXPECT_EQ(m_pWalkCpnt->m_pGraphicObject, m_pBodyCpnt);     // first found
    EXPECT_EQ(m_pWalkCpnt->m_pAnimaticPlayer, m_pPlayerCpnt);
    EXPECT_EQ(m_pWalkCpnt->m_pStartTimeRef, nullptr);
    EXPECT_EQ(m_pTrotCpnt->m_pStartTimeRef, m_pRunCpnt);
    EXPECT_NE(m_pWalkCpnt->m_pMoveAnimBloc, nullptr);
    EXPECT_EQ(m_pJogCpnt->m_pMoveAnimBloc, nullptr);             // a "MOVE_ANIM" that is no ramp

    qSAnimaticCounter oOn, oOff;
    m_pWalkCpnt->m_oActivatedSignal.Add(&oOn, &qSAnimaticCounter::On);
    m_pWalkCpnt->m_oDeactivatedSignal.Add(&oOff, &qSAnimaticCounter::On);
    struct
    {
        char const* m_szNode;
        float m_fBefore;
        float m_fAfter;
    } const aCases[] = {
        {"Walk", 0.7f, 0.0f},       // once: restarts at 0
        {"Run", 0.4f, 0.4f},        // looping: keeps its time
        {"Trot", 0.9f, 0.4f},       // takes its reference's (Run's) time
    };
    // The order of the rows matters. Run is left at 0.4 by its own row and no frame runs in
    // between, so Trot, which starts at 0.9, picks up exactly that 0.4.
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szNode);
        qCEntityTestAnimatic* const p = Cpnt<qCEntityTestAnimatic>(r.m_szNode);
        p->SetCurAnimaticTime(r.m_fBefore);
        qIEntityCpnt::SafeActivate(p);
        EXPECT_EQ(p->GetAnimaticTime(), r.m_fAfter);
        EXPECT_FALSE(p->IsActivated());
        EXPECT_EQ(m_pPlayerCpnt->GetCurAnimaticNode(), p);
        EXPECT_TRUE(p->IsStarted());
        EXPECT_EQ(p->m_oCinematic.m_oPlayer.m_fCurTime, r.m_fAfter);
    }
    // Three nodes were activated, but the counters hang on Walk alone, hence one call each.
    EXPECT_EQ(oOn.m_uCount, 1u);                                // on and off within the one call
    EXPECT_EQ(oOff.m_uCount, 1u);
    EXPECT_FALSE(m_pWalkCpnt->IsStarted());                     // the player moved on
}

TEST_F(AnimaticFixture, ThePlayerCrossFadesAndSwitchesTimelines)
{
    ASSERT_TRUE(m_bWritten);
    qCAnimMultiBlendNode const& roStack = m_pPlayerCpnt->m_oBlendNode;
    EXPECT_EQ(&m_pBodyCpnt->m_pAnimNode->GrabAnimNode(), &roStack);
    qSAnimaticCounter oEvents;
    m_pEntity->m_oNamedEventSignal.Add(&oEvents, &qSAnimaticCounter::OnEvent);

    // Walk fades in over 0.2 s; its bloc fires its event into the entity.
    qIEntityCpnt::SafeActivate(m_pWalkCpnt);
    ASSERT_EQ(roStack.m_vpEntries.GetLength(), 1u);
    // The rate is the inverse of the blend time: 1 / 0.2 s = 5 per second.
    EXPECT_EQ(roStack.m_vpEntries[0]->m_fRate, 5.0f);
    m_pScene->Frame(0.1f);
    EXPECT_EQ(AnimaticLogOf(qAnimaticTestTakeLog(), "Rec enter").size(), 1u);
    EXPECT_EQ(oEvents.m_vsEvents, std::vector<std::string>{"STEP"});

    // Again while current: re-blended, the timeline not restarted.
    roStack.m_vpEntries[0]->m_fRate = 1.0f;
    // The rate was overwritten with 1 just before. Finding 5 again shows that the activation went
    // through the blend once more, while the empty log below shows that the timeline was left
    // alone.
    qIEntityCpnt::SafeActivate(m_pWalkCpnt);
    EXPECT_EQ(roStack.m_vpEntries[0]->m_fRate, 5.0f);
    EXPECT_TRUE(m_pWalkCpnt->IsStarted());
    EXPECT_TRUE(qAnimaticTestTakeLog().empty());                // no exit, no enter

    // Trot fades in above Walk; Walk's timeline stops at once, its bloc exits.
    m_pScene->Frame(0.1f);
    qAnimaticTestTakeLog();
    qIEntityCpnt::SafeActivate(m_pTrotCpnt);
    EXPECT_EQ(AnimaticLogOf(qAnimaticTestTakeLog(), "Rec exit").size(), 1u);
    EXPECT_FALSE(m_pWalkCpnt->IsStarted());
    EXPECT_TRUE(m_pTrotCpnt->IsStarted());
    // Walk keeps its entry under Trot because its pose is still needed until the fade is over,
    // even though its timeline has already stopped.
    ASSERT_EQ(roStack.m_vpEntries.GetLength(), 2u);
    EXPECT_EQ(roStack.m_vpEntries[1]->m_pNode, &m_pTrotCpnt->GrabAnimNode());

    // A zero blend: Run alone at full weight at once.
    qIEntityCpnt::SafeActivate(m_pRunCpnt);
    ASSERT_EQ(roStack.m_vpEntries.GetLength(), 1u);
    EXPECT_EQ(roStack.m_vpEntries[0]->m_pNode, &m_pRunCpnt->GrabAnimNode());
    EXPECT_EQ(roStack.m_vpEntries[0]->m_fWeight, 1.0f);

    // Dormant: timelines neither stepped nor started.
    m_pScene->Frame(0.1f);
    qAnimaticTestTakeLog();
    // Sleep affects the timeline only. The current node stays current and its bloc is left at
    // once, so the exit line comes from this call and not from the next frame.
    m_pPlayerCpnt->GoDormant(true);
    EXPECT_FALSE(m_pRunCpnt->IsStarted());
    EXPECT_EQ(AnimaticLogOf(qAnimaticTestTakeLog(), "Long exit").size(), 1u);
    m_pScene->Frame(0.1f);
    EXPECT_TRUE(qAnimaticTestTakeLog().empty());
    qIEntityCpnt::SafeActivate(m_pWalkCpnt);
    EXPECT_EQ(m_pPlayerCpnt->GetCurAnimaticNode(), m_pWalkCpnt);
    EXPECT_FALSE(m_pWalkCpnt->IsStarted());
    m_pScene->Frame(0.1f);                                       // Walk's animation runs on
    EXPECT_TRUE(qAnimaticTestTakeLog().empty());
    // Awake: the timeline restarts at the node's animation time.
    float const fAnimTime = m_pWalkCpnt->GetAnimaticTime();
    EXPECT_GT(fAnimTime, 0.0f);
    m_pPlayerCpnt->GoDormant(false);
    EXPECT_TRUE(m_pWalkCpnt->IsStarted());
    EXPECT_EQ(m_pWalkCpnt->m_oCinematic.m_oPlayer.m_fCurTime, fAnimTime);

    // Any anim node: no animatic node is played after it.
    m_pPlayerCpnt->BlendAnimNode(*m_pJogCpnt, 0.0f);
    EXPECT_EQ(m_pPlayerCpnt->GetCurAnimaticNode(), nullptr);
    EXPECT_FALSE(m_pWalkCpnt->IsStarted());
}

// Timeline and animation are set to chosen times by hand and then stepped once. The time passed in
// is a default one, so the step can only come from the distance between the two clocks, not from a
// frame's delta.
TEST_F(AnimaticFixture, TheTimelineFollowsTheAnimationTime)
{
    ASSERT_TRUE(m_bWritten);
    qSAnimaticCounter oMoves;
    m_pBodyCpnt->m_oRootMotionSignal.Add(&oMoves, &qSAnimaticCounter::OnMatrix);
    // Timelines of 1 s; "Long" spans [0, 10], so its step shows the delta
    // handed to the timeline; the "MOVE_ANIM" ramp rises from 0 to 1 over 1 s.
    struct
    {
        char const* m_szCase;
        bool m_bLoop, m_bReverse;
        // m_fPrev is where the timeline stands and m_fAnimTime where the animation is. In the wrap
        // row 0.1 - 0.9 = -0.8, plus the 1 s length gives a step of 0.2, ending at 1.1. Reversed,
        // the animation time is mirrored first: 1 - 0.7 = 0.3, and 0.3 - 0.2 = 0.1. For the
        // reversed wrap, 1 - 0.9 = 0.1, and 0.1 - 0.8 + 1 = 0.3.
        float m_fPrev, m_fAnimTime;
        char const* m_szStep;       // the first step of "Long"
        float m_fForward;           // 0: no motion
    } const aCases[] = {
        {"inside", false, false, 0.2f, 0.5f, "Long update 0.3 0.5", 0.3f},
        {"past the end", false, false, 0.8f, 1.7f, "Long update 0.2 1", 0.2f},
        {"negative", false, false, 0.0f, -0.5f, "Long update 0 0", 0.0f},
        {"back to 0", false, false, 0.3f, 0.0f, "Long update -0.3 0", 0.0f},
        {"loop", true, false, 0.2f, 0.6f, "Long update 0.4 0.6", 0.4f},
        {"loop wrap", true, false, 0.9f, 0.1f, "Long update 0.2 1.1", 0.0f},
        {"reversed", false, true, 0.2f, 0.7f, "Long update 0.1 0.3", 0.1f},
        {"reversed wrap", true, true, 0.8f, 0.9f, "Long update 0.3 1.1", 0.0f},
    };
    qCEntityTestAnimatic* const p = m_pRunCpnt;
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        // The flags are changed in the settings after the spawn. The component reads them from
        // there at each update, so no new entity is needed for a row.
        m_pRun->m_bLoop = r.m_bLoop;
        m_pRun->m_bReverse = r.m_bReverse;
        // Starting comes before the two times are set, because a start places the timeline itself
        // and would overwrite them. The lines it logs are dropped below for the same reason.
        p->StartAnimatic();
        p->m_oCinematic.m_oPlayer.m_fCurTime = r.m_fPrev;
        p->m_oPlayNode.m_fTime = r.m_fAnimTime;
        qAnimaticTestTakeLog();
        oMoves.m_vMatrices.clear();
        p->UpdateAnimatic(qSTime());
        std::vector<std::string> const v = AnimaticLogOf(qAnimaticTestTakeLog(), "Long update");
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v[0], r.m_szStep);
        if (r.m_fForward == 0.0f)
        {
            // Steps that go back, stand still or cross the loop's end send no matrix at all,
            // rather than an identity one.
            EXPECT_TRUE(oMoves.m_vMatrices.empty());
            continue;
        }
        ASSERT_EQ(oMoves.m_vMatrices.size(), 1u);
        // The received forward value is copied into an otherwise default matrix, so the byte
        // comparison covers the remaining elements exactly. Forward itself is a difference of two
        // ramp values and is compared with a tolerance.
        qCMatrix4 mExpected;
        mExpected.SetRow(3, qCVec3(0.0f, 0.0f, oMoves.m_vMatrices[0].m_af[3][2]));
        EXPECT_EQ(std::memcmp(oMoves.m_vMatrices[0].m_af, mExpected.m_af, sizeof(mExpected.m_af)), 0);
        EXPECT_NEAR(oMoves.m_vMatrices[0].m_af[3][2], r.m_fForward, 1e-5f);
    }
    // A stopped timeline steps nothing and moves nothing.
    m_pRun->m_bLoop = false;
    m_pRun->m_bReverse = false;
    p->StopAnimatic();
    p->m_oPlayNode.m_fTime = 0.5f;
    qAnimaticTestTakeLog();
    oMoves.m_vMatrices.clear();
    // The animation time was moved to 0.5, so a running timeline would have had something to step.
    p->UpdateAnimatic(qSTime());
    EXPECT_TRUE(qAnimaticTestTakeLog().empty());
    EXPECT_TRUE(oMoves.m_vMatrices.empty());
    // A "MOVE_ANIM" bloc of another class moves nothing.
    m_pJogCpnt->StartAnimatic();
    m_pJogCpnt->m_oPlayNode.m_fTime = 0.5f;
    m_pJogCpnt->UpdateAnimatic(qSTime());
    EXPECT_TRUE(oMoves.m_vMatrices.empty());
}

TEST_F(AnimaticFixture, TheStripIsPosedEveryFrameAndTheHatFollowsItsTip)
{
    ASSERT_TRUE(m_bWritten);
    ASSERT_TRUE(m_pBodyCpnt && m_pHatCpnt);
    ASSERT_TRUE(m_pBodyCpnt->IsSkinned());
    EXPECT_EQ(m_pBodyCpnt->m_pAnimNode, m_pPlayerCpnt);
    EXPECT_TRUE(m_pBodyCpnt->IsPostUpdateJoined());            // posed by its anim node
    auto const* const pModel = static_cast<qCAnimGraphic3dObject const*>(m_pBodyCpnt->GetGraphic3dObject());
    qSAnimaticCounter oPoses;
    m_pBodyCpnt->m_oWorldPoseSignal.Add(&oPoses, &qSAnimaticCounter::OnPose);

    qIEntityCpnt::SafeActivate(m_pWalkCpnt);
    // Activation poses once, at time 0: the bind pose, tip at (0, 2, 0).
    qIEntityCpnt::SafeDeactivate(m_pBodyCpnt);
    // Switching the body off and on again makes it pose at once, without a frame, so the checks
    // below can read the pose at time 0.
    qIEntityCpnt::SafeActivate(m_pBodyCpnt);
    // Components of a phase run in joining order: the hat joins again after the body.
    qIEntityCpnt::SafeDeactivate(m_pHatCpnt);
    qIEntityCpnt::SafeActivate(m_pHatCpnt);
    // Addresses are compared: the model draws the component's own pose object and not a copy of
    // it.
    EXPECT_EQ(&pModel->GetDrawnPose(), &m_pBodyCpnt->m_oWorldPose);
    qCVec3 const vTip0 = TipOf(m_pBodyCpnt->m_oWorldPose);
    EXPECT_NEAR(vTip0.m_fX, 0.0f, 1e-5f);
    EXPECT_NEAR(vTip0.m_fY, 2.0f, 1e-5f);
    EXPECT_EQ(oPoses.m_uCount, 0u);                             // the signal is the post-update's

    // Five frames of 0.1 s: Mid turned by 45 degrees about z.
    for (int i = 0; i < 5; ++i)
    {
        m_pScene->Frame(0.1f);
        qCVec3 const vTip = TipOf(m_pBodyCpnt->m_oWorldPose);
        qCVec3 const vHat = m_pHatCpnt->m_oRootNode.GetTranslation();
        EXPECT_NEAR(vHat.m_fX, vTip.m_fX, 1e-5f) << i;           // the same frame
        EXPECT_NEAR(vHat.m_fY, vTip.m_fY, 1e-5f) << i;
        // The player (99) steps the timeline after the model (100) advanced the animation.
        EXPECT_NEAR(m_pWalkCpnt->m_oCinematic.m_oPlayer.m_fCurTime, m_pWalkCpnt->GetAnimaticTime(), 1e-6f) << i;
    }
    EXPECT_EQ(oPoses.m_uCount, 5u);
    EXPECT_NEAR(m_pWalkCpnt->GetAnimaticTime(), 0.5f, 1e-5f);
    qCVec3 const vTip = TipOf(pModel->GetDrawnPose());
    // The tip sits 1 above Mid, which is at (0, 1, 0). Turned by 45 degrees, that arm becomes
    // (-0.707, 0.707), which puts the tip at (-0.707, 1.707).
    float const fHalf = std::sqrt(0.5f);
    EXPECT_NEAR(vTip.m_fX, -fHalf, 1e-4f);
    EXPECT_NEAR(vTip.m_fY, 1.0f + fHalf, 1e-4f);

    // The speed multiplier scales the step; activation resets it.
    m_pBodyCpnt->SetAnimSpeedMultiplier(2.0f);
    // Half a second has been played; 0.1 s at double speed adds 0.2 and gives 0.7.
    m_pScene->Frame(0.1f);
    EXPECT_NEAR(m_pWalkCpnt->GetAnimaticTime(), 0.7f, 1e-5f);
    qIEntityCpnt::SafeDeactivate(m_pBodyCpnt);
    qIEntityCpnt::SafeActivate(m_pBodyCpnt);
    EXPECT_EQ(m_pBodyCpnt->m_fAnimSpeedMultiplier, 1.0f);
}

TEST_F(AnimaticFixture, RootMotionIsSignalledOnlyOffTheIdentity)
{
    ASSERT_TRUE(m_bWritten);
    qSAnimaticCounter oMoves;
    m_pBodyCpnt->m_oRootMotionSignal.Add(&oMoves, &qSAnimaticCounter::OnMatrix);
    qCEntityCpnt3dGraphicObject& ro = *m_pBodyCpnt;
    auto const* const pModel = static_cast<qCAnimGraphic3dObject const*>(ro.GetGraphic3dObject());
    qIEntityCpnt::SafeActivate(m_pWalkCpnt);
    // One real frame fills the local pose with its three keys. The loop below then changes nothing
    // but the root motion and calls the world-pose step directly.
    m_pScene->Frame(0.1f);
    oMoves.m_vMatrices.clear();
    struct
    {
        // The test for identity is exact, without a tolerance. Even -0.0, which compares equal to
        // 0.0 as a number, is signalled, and so is a shift of 1e-30.
        float m_fX, m_fZ;
        bool m_bSignalled;
    } const aCases[] = {{0.0f, 0.0f, false}, {-0.0f, 0.0f, true}, {0.0f, 1e-30f, true}, {0.5f, 0.0f, true}};
    ASSERT_EQ(ro.m_oLocalPose.m_vKeys.GetLength(), 3u);
    for (auto const& r : aCases)
    {
        oMoves.m_vMatrices.clear();
        ro.m_oLocalPose.m_qRootMotionRotation = qCQuaternion::Identity;
        ro.m_oLocalPose.m_v3RootMotionTranslation = qCVec3(r.m_fX, 0.0f, r.m_fZ);
        ro.UpdateWorldAnimPose();
        EXPECT_EQ(oMoves.m_vMatrices.size(), r.m_bSignalled ? 1u : 0u) << r.m_fX << " " << r.m_fZ;
        EXPECT_EQ(&pModel->GetDrawnPose(), &ro.m_oWorldPose);
    }
    // An empty local pose gives the model back its own posing.
    ro.m_oLocalPose.m_vKeys.Clear();
    oMoves.m_vMatrices.clear();
    ro.UpdateWorldAnimPose();
    EXPECT_NE(&pModel->GetDrawnPose(), &ro.m_oWorldPose);
    EXPECT_TRUE(oMoves.m_vMatrices.empty());
}

// One source object is saved as text and as binary, and an older text is cut from the first. All
// three must load to the same values, apart from the reference that the older form does not have.
TEST(qEntityCpntAnimatic, StoredFormsAtEachMinorAndRegistration)
{
    qCEntityTestAnimaticSettings* const pSource = qAnimaticTestNew<qCEntityTestAnimaticSettings>();
    pSource->m_oCpntId.SetName("Walk"_qs);
    pSource->m_oGraphicObject.m_oCpntName.SetName("Body"_qs);
    pSource->m_oAnimaticStartTimeRef.m_oCpntName.SetName("Run"_qs);
    pSource->m_fBlendDuration = 0.5f;
    pSource->m_bLoop = true;
    pSource->m_oCinematic.m_fDuration = 2.0f;
    qAnimaticTestAddBloc<qCEntityTestCineBloc>(pSource->m_oCinematic, "Rec", 0.5f, 1.0f)->m_sEvent = "STEP"_qs;
    std::string const sText = qTestSaveText(*pSource);
    std::vector<unsigned char> const sBinary = qTestSaveBinary(*pSource);
    qISerializer::_DestroyObject(pSource);

    // Minor 0 has no start reference: the sixth picker (three of the base,
    // then graphic object, player, reference) goes.
    size_t uRef = std::string::npos;
    // Each turn searches from one character after the last match, so six turns end on the sixth
    // picker record.
    for (int i = 0; i < 6; ++i)
        uRef = sText.find("\n=C5\n", uRef == std::string::npos ? 0 : uRef + 1);
    ASSERT_NE(uRef, std::string::npos);
    // The 2 covers the newline and the closing brace. The cut thus takes the record from the
    // newline in front of it to its brace, and the text after it still begins with a newline.
    size_t const uRefEnd = sText.find("\n}", uRef + 1) + 2;
    // The version number is lowered together with the cut. With 1.1 left in place, the reader
    // would go on to expect the reference.
    std::string const sMinor0 =
        qTestReplace(sText.substr(0, uRef) + sText.substr(uRefEnd), "[264351039](1.1)", "[264351039](1.0)");
    struct
    {
        char const* m_szCase;
        bool m_bRef;
    } const aCases[] = {{"text", true}, {"binary", true}, {"minor 0", false}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        bool const bBinary = r.m_szCase[0] == 'b';
        qCEntityTestAnimaticSettings* const p = qAnimaticTestNew<qCEntityTestAnimaticSettings>();
        ASSERT_TRUE(bBinary ? qTestLoadBinary(sBinary, *p) : qTestLoadText(r.m_bRef ? sText : sMinor0, *p));
        EXPECT_EQ(p->m_oGraphicObject.m_oCpntName.m_uId, qCHashId("Body"_qs, 0).m_uId);
        EXPECT_EQ(p->m_oAnimaticStartTimeRef.m_oCpntName.m_uId != 0, r.m_bRef);
        EXPECT_EQ(p->m_fBlendDuration, 0.5f);
        EXPECT_TRUE(p->m_bLoop);
        EXPECT_EQ(p->m_oCinematic.m_fDuration, 2.0f);
        ASSERT_NE(p->m_oCinematic.FindBlocByName("Rec"_qs), nullptr);
        // The two current forms must come out unchanged when saved again. The minor 0 text is left
        // out of this, since saving writes the current form.
        if (bBinary)
        {
            EXPECT_EQ(qTestSaveBinary(*p), sBinary);
        }
        else if (r.m_bRef)
        {
            EXPECT_EQ(qTestSaveText(*p), sText);
        }
        qISerializer::_DestroyObject(p);
    }
    // Minor 1 data lacking its timeline fails the whole.
    qCEntityTestAnimaticSettings* const pCut = qAnimaticTestNew<qCEntityTestAnimaticSettings>();
    // The closing brace is put back after the cut, so the record ends properly and the missing
    // timeline is what makes the load fail.
    EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.find("\n=C6\n")) + "\n}\n", *pCut));
    qISerializer::_DestroyObject(pCut);

    // Registered for the game: a user of its context, the blocs' data loaded.
    qCEntityTestScene oScene;
    qCEntitySettingsGo& ro = oScene.AddSettingsGo("Rig");
    qCEntityTestAnimaticSettings* const pNode = qAnimaticTestNew<qCEntityTestAnimaticSettings>();
    qAnimaticTestAddBloc<qCEntityTestCineBloc>(pNode->m_oCinematic, "Rec", 0.0f, 1.0f);
    ro.GrabEntitySettings().m_vpCpntSettings.AddParam(pNode);
    // Registering the settings loads the data of their blocs and enters them as a user of the
    // timeline's context. Removing the level further down undoes both.
    oScene.RegisterAll();
    EXPECT_TRUE(pNode->m_oCinematic.m_bBlocsDataLoaded);
    EXPECT_EQ(pNode->m_oCinematic.m_oContext.FindFirstUserT<qIEntityCpntAnimaticNodeSettings>(), pNode);
    oScene.RemoveLevel(oScene.m_oLevel);
    EXPECT_FALSE(pNode->m_oCinematic.m_bBlocsDataLoaded);
    EXPECT_EQ(pNode->m_oCinematic.m_oContext.m_voUsers.GetLength(), 0u);
}

TEST(qEntityCpntAnimatic, RegistrationTable)
{
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;          // null: none
        // Compared only for rows with a label; in the others the 0 is not looked at. The minor
        // sits in the upper 16 bits of the version value, so version 1.3 gives 3 after the shift.
        unsigned int m_uMinor;
    } const aRows[] = {
        {qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass, 221923192, "Entity Spawner", 0},
        {qCTRegisterClass<qCEntitySpawnerGoState>::ms_pMetaClass, 225021985, " Entity Spawner State", 0},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 259510930, "Entity Sector", 0},
        {qCTRegisterClass<qIEntityCpntAnimNodeSettings>::ms_pMetaClass, 262770537, "Anim Node", 0},
        {qCTRegisterClass<qIEntityCpntAnimNode>::ms_pMetaClass, 262770535, nullptr, 0},
        {qCTRegisterClass<qIEntityCpntAnimaticNodeSettings>::ms_pMetaClass, 264351039, "Animatic Node", 1},
        {qCTRegisterClass<qIEntityCpntAnimaticNode>::ms_pMetaClass, 264351043, nullptr, 0},
        {qCTRegisterClass<qCEntityCpntAnimaticPlayerSettings>::ms_pMetaClass, 262778041, "Animatic Player", 0},
        {qCTRegisterClass<qCEntityCpntAnimaticPlayer>::ms_pMetaClass, 262778039, nullptr, 0},
        {qCTRegisterClass<qC3dGraphicObjectCpntLocator>::ms_pMetaClass, 262619165, "Graphic Object Locator", 0},
        {qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::ms_pMetaClass, 262619161, "3d Graphic Object", 3},
        {qCTRegisterClass<qCEntityCpnt3dGraphicObject>::ms_pMetaClass, 262619173, nullptr, 0},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_uId);
        ASSERT_NE(r.m_pClass, nullptr);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        if (r.m_szLabel)
        {
            EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
            EXPECT_EQ(r.m_pClass->GetVersion().m_uValue >> 16, r.m_uMinor);
        }
    }
    EXPECT_TRUE(qCTRegisterClass<qIEntityCpntAnimaticNodeSettings>::ms_pMetaClass->IsKindOf(
        *qCTRegisterClass<qIEntityCpntAnimNodeSettings>::ms_pMetaClass));
    EXPECT_TRUE(qCTRegisterClass<qCEntityCpntAnimaticPlayer>::ms_pMetaClass->IsKindOf(
        *qCTRegisterClass<qIEntityCpntAnimNode>::ms_pMetaClass));
    qCEntityCpntAnimaticPlayerSettings* const pPlayer = qAnimaticTestNew<qCEntityCpntAnimaticPlayerSettings>();
    // These settings were never put into an entity's list, so the test destroys them itself.
    EXPECT_EQ(pPlayer->GetPriority(), 900);
    EXPECT_FALSE(pPlayer->GetDefaultAutoActivate());
    qISerializer::_DestroyObject(pPlayer);
    qCEntityCpnt3dGraphicObjectSettings* const pGfx = qAnimaticTestNew<qCEntityCpnt3dGraphicObjectSettings>();
    EXPECT_EQ(pGfx->GetPriority(), 1100);
    qISerializer::_DestroyObject(pGfx);
    EXPECT_STREQ(qIGameObject::GetMetaClassCategory(*qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass).m_sLabel.m_sz, "Game Entity");
    EXPECT_STREQ(qIGameObject::GetMetaClassCategory(*qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass).m_sLabel.m_sz, "Game Entity");
    struct
    {
        qIMetaClass const* m_pClass;
        // Ids are unique within a class only: 8106 and 8107 name different methods on the spawner
        // and on the sector, so the lookup goes through each row's class.
        unsigned int m_uId;
        char const* m_szName;
    } const aMethods[] = {
        {qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass, 8106, "Sc_Spawn"},
        {qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass, 8107, "Sc_Despawn"},
        {qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass, 8108, "Sc_IsSpawned"},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 8106, "Sc_IsEnabled"},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 8107, "Sc_IsDisabled"},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 8111, "Sc_SetEnabled"},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 8112, "Sc_SetDisabled"},
    };
    for (auto const& r : aMethods)
    {
        qIMetaMethod const* const p = static_cast<qCMetaClass const*>(r.m_pClass)->FindMethod(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, r.m_szName);
    }
}

// Scenes as the service and the game run them: the stage's start, the
// listeners, guarded scenes, played bits, the actors' and groups' lives,
// kept poses, the sector cameras and pausing.
#include <gtest/gtest.h>

#include <cstring>

#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKLife.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCinematic/KTestCinematic.h"

using namespace kcin;

namespace
{
using Strings = std::vector<std::string>;
// A bloc with these flags is updated, passes control along its links, and is skipped on a later
// start while its played bit is set.
constexpr uint32_t c_u32FlowOnce =
    IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks | IKCinematicElement::ePlayOnce;

// A hook that logs its force locks and answers its shadow component.
class CActorHook : public TKTestClass<2, 60, IKHook>
{
public:
    // Only the shadow ident is answered; any other request gets null.
    IKComponent* GetComponent(unsigned a_uIdent) override
    {
        return a_uIdent == CKCinematicSceneData::c_uShadowIdent ? m_pShadow : nullptr;
    }
    // This override only logs and leaves m_i32LockCount alone. A forced lock therefore shows as a
    // log entry with the count still 0, while an ordinary lock raises the count and logs nothing.
    void LockCount() override { Log().push_back(m_sName + ":force-lock"); }
    std::string m_sName;
    IKComponent* m_pShadow = nullptr;
};

// Serves both as a scene's group and as the life an actor's hook links to, since the test needs
// only the lock flag and count of IKLife.
class CGroupLife : public TKTestClass<4, 61, IKLife>
{
};

// The overrides do nothing, so what the tests see change is the base class's own flags. No test
// hands the camera to a scene or service: constructing one is enough for the scenes to reach it.
class CCamera : public CKSrvCamera
{
public:
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
};

class CSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both classes are registered before any test asks m_W to make one of them.
        m_W.m_World.Register<CActorHook>();
        m_W.m_World.Register<CGroupLife>();
        m_pService = m_W.Make<CKSrvCinematic>(CKSrvCinematic::c_uIdent);
        m_pService->InitializeService();
    }
    // The service holds the scenes and listeners, in this order.
    void Install(std::vector<CKCinematicScene*> const& a_Scenes, std::vector<IKSerializable*> const& a_Listeners)
    {
        // The record is a scene count and its handles, three nulls, a listener count and its
        // handles, and a closing 0. Two scenes without listeners make 2, handle, handle, null,
        // null, null, 0, 0: eight 32-bit words.
        SBytes data;
        data.U32(uint32_t(a_Scenes.size()));
        for (CKCinematicScene* p : a_Scenes)
        {
            data.U32(m_W.Handle(p));
        }
        data.U32(c_u32Null).U32(c_u32Null).U32(c_u32Null).U32(uint32_t(a_Listeners.size()));
        // A null listener is written like the others and is included in the count, so it keeps its
        // place in the order.
        for (IKSerializable* p : a_Listeners)
        {
            data.U32(m_W.Handle(p));
        }
        data.U32(0);
        ASSERT_EQ(m_W.Load(m_pService, data), 1);
    }
    CListener* Listener(char const* a_szName, CKCinematicScene* a_pScene)
    {
        auto* p = m_W.Make<CListener>(CListener::c_uIdent);
        p->m_sName = a_szName;
        p->m_pExpected = a_pScene;
        return p;
    }
    CKCinematicSceneData* Actor(CActorHook* a_pHook, uint8_t a_u8Flags)
    {
        auto* p = m_W.Make<CKCinematicSceneData>(CKCinematicSceneData::c_uIdent);
        p->m_pHook = a_pHook;
        p->m_u8Flags = a_u8Flags;
        return p;
    }
    CActorHook* Hook(char const* a_szName)
    {
        auto* p = m_W.Make<CActorHook>(CActorHook::c_uIdent);
        p->m_sName = a_szName;
        return p;
    }
    static void SetActors(CKCinematicScene* a_pScene, std::vector<CKCinematicSceneData*> const& a_Actors)
    {
        // Fills the scene directly instead of loading it. Call it once per scene: a second call
        // would replace the pointer without freeing the first array.
        a_pScene->m_ppActors = new CKCinematicSceneData*[a_Actors.size()];
        a_pScene->m_u32ActorCount = uint32_t(a_Actors.size());
        std::copy(a_Actors.begin(), a_Actors.end(), a_pScene->m_ppActors);
    }

    CCinematicWorld m_W;
    CKSrvCinematic* m_pService = nullptr;
};

TEST_F(CSceneTest, StageStartsItsSceneOnceThroughTheService)
{
    CKCinematicScene* pScene = m_W.Scene({m_W.Bloc("a", 0)}, 1);
    Install({pScene}, {});
    CKGameStage stage;
    stage.m_pCinematicScene = pScene;
    stage.StartCinematic();
    EXPECT_TRUE(pScene->IsPlaying());
    pScene->StopCinematic();
    // Take returns the log and empties it, so the empty result expected below covers only the
    // stage's second call.
    m_W.Take();
    stage.StartCinematic();
    EXPECT_FALSE(pScene->IsPlaying()) << "the stage starts its scene once";
    EXPECT_EQ(m_W.Take(), Strings{});
}

TEST_F(CSceneTest, ListenersHearStartAndEndInLevelOrder)
{
    CKCinematicScene* pScene = m_W.Scene({m_W.Bloc("a", 1)}, 1);
    // The null between the two listeners checks that a gap stops neither message from reaching the
    // second one.
    Install({pScene}, {Listener("first", pScene), nullptr, Listener("second", pScene)});
    m_pService->StartCinematic(static_cast<IKSerializable*>(pScene));
    // Message 0x0500 goes out before the scene's own blocs start; at the end the order is
    // reversed, and 0x0501 follows the bloc's end.
    EXPECT_EQ(m_W.Take(), (Strings{"first:0500:scene", "second:0500:scene", "a:start"}));
    m_pService->Update(nullptr);
    m_pService->Update(nullptr);
    EXPECT_EQ(m_W.Take(), (Strings{"a:update", "a:end", "first:0501:scene", "second:0501:scene"}));
    EXPECT_FALSE(pScene->IsPlaying());
}

TEST_F(CSceneTest, GuardedPlayedSceneDoesNotStartAndUnguardedOneReplays)
{
    for (bool bGuarded : {true, false})
    {
        CKCinematicScene* pScene = m_W.Scene({m_W.Bloc("a", 0)}, 1);
        Install({pScene}, {});
        // Assigning the whole state also clears the played bit, so the first start below is
        // allowed even for the guarded scene.
        pScene->m_u16State = bGuarded ? CKCinematicScene::eGuarded : 0;
        pScene->StartCinematic();
        pScene->StopCinematic();
        // Being stopped by hand still counts as played; the bloc does not have to run to its end.
        ASSERT_TRUE(pScene->m_u16State & CKCinematicScene::ePlayed);
        // One stage serves the whole loop because only the last way uses it. A stage that had
        // already started its scene would do nothing, and the unguarded case would fail.
        CKGameStage stage;
        stage.m_pCinematicScene = pScene;
        for (int iWay = 0; iWay < 3; ++iWay)
        {
            if (iWay == 0)
            {
                pScene->StartCinematic();
            }
            else if (iWay == 1)
            {
                // The message returns 0 whether or not the scene starts, so only IsPlaying tells
                // the two cases apart.
                EXPECT_EQ(pScene->MessageProc(0x0500, nullptr), 0u);
            }
            else
            {
                stage.StartCinematic();
            }
            EXPECT_EQ(pScene->IsPlaying(), !bGuarded) << "way " << iWay;
            pScene->StopCinematic();
        }
        pScene->SetDefaultState(false);
        pScene->StartCinematic();
        EXPECT_TRUE(pScene->IsPlaying()) << "played bit cleared by the default state";
        pScene->StopCinematic();
    }
    // Disabled by a game state.
    CKCinematicScene* pScene = m_W.Scene({}, 0);
    // Guarded but not yet played, so the guard can't be what blocks the next start. It also shows
    // that a refused start does not set the played bit: if it did, the start after re-enabling
    // would be refused as well.
    pScene->m_u16State = CKCinematicScene::eGuarded;
    // Kind 4 carries the enabled state: value 0 disables the scene and 1 enables it again, both
    // answered with 1. Kind 19, tried last, is not handled and returns 0.
    SApplyGameState state{4, 0};
    EXPECT_EQ(pScene->SetGameState(&state), 1);
    pScene->StartCinematic();
    EXPECT_FALSE(pScene->IsPlaying());
    state.m_u32Value = 1;
    EXPECT_EQ(pScene->SetGameState(&state), 1);
    pScene->StartCinematic();
    EXPECT_TRUE(pScene->IsPlaying());
    state.m_u32Kind = 19;
    EXPECT_EQ(pScene->SetGameState(&state), 0);
}

TEST_F(CSceneTest, StoppingWithoutBandsClearsPlayedBitsAndWithBandsKeepsThem)
{
    for (bool bBands : {false, true})
    {
        // The bloc ends after one update, so the two frames below let the scene finish by itself
        // rather than through StopCinematic.
        CTestBloc* pOnce = m_W.Bloc("once", 1, c_u32FlowOnce);
        CKCinematicScene* pScene = m_W.Scene({pOnce}, 1);
        pScene->m_u8BandFlags = bBands ? CKCinematicScene::eBandsOn : 0;
        pScene->StartCinematic();
        m_W.Run(pScene, 2);
        EXPECT_FALSE(pScene->IsPlaying());
        EXPECT_EQ((pOnce->m_u32Flags & IKCinematicElement::ePlayed) != 0, bBands) << bBands;
        m_W.Take();
        pScene->StartCinematic();
        // With bands the played bit survives the end, so the second start skips the bloc and logs
        // its end. Without bands the bit was cleared and the bloc starts normally.
        Strings const expected = bBands ? Strings{"once:end", "once:start-skipped"} : Strings{"once:start"};
        EXPECT_EQ(m_W.Take(), expected) << "a played play-once bloc does not run again";
        pScene->StopCinematic();
    }
}

TEST_F(CSceneTest, ActorsTakingPartAreLockedAndKeepPoseRestoresTheNodeMatrix)
{
    CActorHook* pFree = Hook("free");
    CActorHook* pLocked = Hook("locked");
    CActorHook* pAside = Hook("aside");
    CActorHook* pLinked = Hook("linked");
    auto* pLinkedLife = m_W.Make<CGroupLife>(CGroupLife::c_uIdent);
    // Reference 0 is the hook's link to its life. With it set, the lock goes to that life and the
    // hook's own count stays 0.
    pLinked->m_apRefs[0] = pLinkedLife;
    // Only the flag is set and the count stays 0, as if something else had locked the hook before
    // the scene started.
    pLocked->m_u32Flags |= eLifeLocked;
    int iShadow = 0;
    // Only the address matters: it is compared with what the scene stored, and nothing may call
    // through it.
    pFree->m_pShadow = reinterpret_cast<IKComponent*>(&iShadow);
    CSGLeaf leaf;
    pAside->m_apRefs[1] = &leaf;
    leaf.LocalMatrix().pos = {1.0f, 2.0f, 3.0f};
    leaf.LocalMatrix().at = {0.0f, 0.6f, 0.8f};
    // A copy by value, taken before the start, so that later changes to the leaf can't alter the
    // pose compared at the end.
    LwMatrix const pose = leaf.LocalMatrix();
    CKCinematicSceneData* pFreeActor = Actor(pFree, CKCinematicSceneData::eTakesPart);
    CKCinematicSceneData* pLockedActor = Actor(pLocked, CKCinematicSceneData::eTakesPart);
    CKCinematicSceneData* pAsideActor = Actor(pAside, CKCinematicSceneData::eKeepPose);
    CKCinematicSceneData* pLinkedActor = Actor(pLinked, CKCinematicSceneData::eTakesPart);
    // An actor without a hook carries both flags, so the locking and the pose code must each skip
    // it, at the start and at the stop.
    CKCinematicSceneData* pNoHook = Actor(nullptr, CKCinematicSceneData::eTakesPart | CKCinematicSceneData::eKeepPose);
    auto* pGroup = m_W.Make<CGroupLife>(CGroupLife::c_uIdent);
    CKCinematicScene* pScene = m_W.Scene({m_W.Bloc("a", 0)}, 1);
    SetActors(pScene, {pFreeActor, pLockedActor, pNoHook, pAsideActor, pLinkedActor});
    pScene->m_ppGroups = new IKSerializable*[1]{pGroup};
    pScene->m_u32GroupCount = 1;

    pScene->StartCinematic();
    EXPECT_TRUE(pFree->m_u32Flags & eLifeLocked);
    EXPECT_EQ(pFree->m_i32LockCount, 1);
    EXPECT_EQ(pFreeActor->m_pShadow, reinterpret_cast<IKComponent*>(&iShadow));
    EXPECT_EQ(pLocked->m_i32LockCount, 0) << "already locked: forced instead";
    EXPECT_EQ(pLockedActor->m_pShadow, nullptr);
    EXPECT_EQ(pAside->m_i32LockCount, 0) << "not taking part";
    EXPECT_EQ(pLinked->m_i32LockCount, 0);
    EXPECT_EQ(pLinkedLife->m_i32LockCount, 1) << "the hook's life link carries its lock";
    EXPECT_TRUE(pGroup->m_u32Flags & eLifeLocked);
    ASSERT_NE(pAsideActor->m_pPoseMatrix, nullptr);
    // Actors are locked before the first bloc starts. Only the hook that was already locked
    // appears in the log.
    EXPECT_EQ(m_W.Take(), (Strings{"locked:force-lock", "a:start"}));

    // Moves the node as a playing scene might; the stop has to bring back the kept matrix.
    leaf.LocalMatrix().pos = {9.0f, 9.0f, 9.0f};
    pScene->StopCinematic();
    EXPECT_FALSE(pFree->m_u32Flags & eLifeLocked);
    EXPECT_EQ(pFree->m_i32LockCount, 0);
    // The stop clears the lock flag even on the hook that was locked before the scene began.
    EXPECT_FALSE(pLocked->m_u32Flags & eLifeLocked);
    EXPECT_FALSE(pLinkedLife->m_u32Flags & eLifeLocked);
    EXPECT_FALSE(pGroup->m_u32Flags & eLifeLocked);
    // The whole matrix is compared byte for byte, so the orientation must come back exactly as
    // well as the position.
    EXPECT_EQ(std::memcmp(&leaf.LocalMatrix(), &pose, sizeof pose), 0);
    EXPECT_EQ(pAsideActor->m_pPoseMatrix, nullptr);
}

TEST_F(CSceneTest, SectorCamerasComeBackOnlyAfterBothScenesEnd)
{
    CCamera camera;
    CKCinematicScene* pFirst = m_W.Scene({m_W.Bloc("a", 0)}, 1);
    CKCinematicScene* pSecond = m_W.Scene({m_W.Bloc("b", 0)}, 1);
    Install({pFirst, pSecond}, {});
    // Both scenes ask for the sector cameras to be off, so neither stop alone decides when they
    // return.
    pFirst->m_u8SectorCameraOff = pSecond->m_u8SectorCameraOff = 1;
    pFirst->StartCinematic();
    pSecond->StartCinematic();
    EXPECT_TRUE(camera.m_u32Flags & CKSrvCamera::eFlagSectorsOff);
    pFirst->StopCinematic();
    // The second scene is still playing and still wants them off, so the first stop must leave the
    // camera's flag and the service's flag set. Both clear together at the last stop.
    EXPECT_TRUE(camera.m_u32Flags & CKSrvCamera::eFlagSectorsOff);
    EXPECT_TRUE(m_pService->m_u8Flags & CKSrvCinematic::eFlagSectorCameraOff);
    pSecond->StopCinematic();
    EXPECT_FALSE(camera.m_u32Flags & CKSrvCamera::eFlagSectorsOff);
    EXPECT_FALSE(m_pService->m_u8Flags & CKSrvCinematic::eFlagSectorCameraOff);
}

TEST_F(CSceneTest, PauseAndResumeReachOnlyActiveUpdatedElements)
{
    CTestBloc* pUpdated = m_W.Bloc("updated", 0);
    CTestBloc* pStill = m_W.Bloc("still", 0, IKCinematicElement::eFollowsLinks);
    CTestBloc* pIdle = m_W.Bloc("idle", 0);
    // The 2 is how many blocs the scene starts, counted from the front. "idle" is third and stays
    // inactive; "still" is started but lacks eUpdated. Neither may be paused, nor may the bloc of
    // the scene that was never started.
    CKCinematicScene* pScene = m_W.Scene({pUpdated, pStill, pIdle}, 2);
    CKCinematicScene* pQuiet = m_W.Scene({m_W.Bloc("quiet", 0)}, 1);
    Install({pScene, pQuiet}, {});
    pScene->StartCinematic();
    m_W.Take();
    m_pService->Pause();
    m_pService->Resume();
    EXPECT_EQ(m_W.Take(), (Strings{"updated:pause", "updated:resume"}));
}

TEST_F(CSceneTest, NullLinksAreSkipped)
{
    CTestBloc* pA = m_W.Bloc("a", 1);
    CKCinematicScene* pScene = m_W.Scene({nullptr, pA, nullptr}, 2);
    // Gives the bloc one link, to slot 2, which is null. The scene meets a null twice: in slot 0
    // when it starts its first two slots, and here when "a" ends. It must still finish.
    CCinematicWorld::Links(pA, 2, 0xFFFF, 1);
    pScene->StartCinematic();
    m_W.Run(pScene, 2);
    EXPECT_EQ(m_W.Take(), (Strings{"a:start", "frame 1", "a:update", "a:end", "frame 2"}));
    EXPECT_FALSE(pScene->IsPlaying());
}
}  // namespace

namespace
{
TEST_F(CSceneTest, SceneListeningToTheServiceDoesNotStartOrStopItselfAgain)
{
    // Level data may name a scene among the listeners: its own start and
    // end messages come back to it while it starts and stops.
    CKCinematicScene* pScene = m_W.Scene({m_W.Bloc("a", 1)}, 1);
    CKCinematicScene* pOther = m_W.Scene({m_W.Bloc("b", 0)}, 1);
    // Each scene is both run by the service and listening to it, so pScene receives its own 0x0500
    // while it is starting.
    Install({pScene, pOther}, {pScene, pOther});
    pScene->StartCinematic();
    EXPECT_TRUE(pScene->IsPlaying());
    EXPECT_TRUE(pOther->IsPlaying()) << "the other scene hears 0x0500 and starts";
    // "b" comes first because the message goes out before pScene starts its own bloc. The single
    // "a:start" shows that the scene did not start again on hearing itself.
    EXPECT_EQ(m_W.Take(), (Strings{"b:start", "a:start"}));
    pScene->StopCinematic();
    EXPECT_FALSE(pScene->IsPlaying());
    EXPECT_FALSE(pOther->IsPlaying()) << "and hears 0x0501 and stops";
}
}  // namespace

#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/IKCamera.h"

namespace
{
// The track does nothing, so a switch shows only in the camera service's fields and in the log.
class CTrack : public TKTestClass<9, 60, IKCamera>
{
public:
    void Start(CVector3 const*) override {}
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float) override {}
};

// A camera service whose one mode holds one sector around the origin with one track.
class CReturnCamera : public CCamera
{
public:
    CReturnCamera()
    {
        // The larger corner comes first, then the smaller: the box runs from -100 to 100 on each
        // axis.
        float const afBox[6] = {100, 100, 100, -100, -100, -100};
        std::memcpy(m_Sector.m_afBox, afBox, sizeof afBox);
        m_Sector.m_u32NbTracks = 1;
        m_Sector.m_ppTracks = new IKCamera*[1]{&m_Track};
        m_Sector.m_u8Flags = CKCameraSector::eFlagActive | CKCameraSector::eFlagActiveAtStart;
        // Builds the chain by hand: the service has one mode, the mode a list of one node, the
        // node the sector, and the sector the track.
        m_Node.m_pNext = nullptr;
        m_Node.m_pSector = &m_Sector;
        m_Mode.m_pFirst = &m_Node;
        m_Mode.m_u32Count = 1;
        m_pModes = &m_Mode;
        m_u32NbModes = 1;
        m_pTargetLeaf = &m_Leaf;
    }
    // m_pModes points at a member of this object, which is already destroyed when the base
    // destructor runs. Clearing the pointer and the count keeps the base from touching it.
    ~CReturnCamera() override
    {
        m_pModes = nullptr;
        m_u32NbModes = 0;
    }
    CSGLeaf* GetTarget() override { return m_pTargetLeaf; }
    void SetTarget(CSGLeaf* a_pLeaf, float a_fTime, bool a_bRestart) override
    {
        char sz[64];
        // Two decimals give a fixed text to compare: a return time of 1.5 logs as "target leaf
        // 1.50 1", where the last 1 is the restart argument.
        std::snprintf(sz, sizeof sz, "target %s %.2f %d", a_pLeaf == &m_Leaf ? "leaf" : "other", double(a_fTime),
                      int(a_bRestart));
        Log().push_back(sz);
    }
    CSGLeaf m_Leaf;
    CTrack m_Track;
    CTrack m_Other;
    CKCameraSector m_Sector;
    SSectorNode m_Node;
    SSectorMode m_Mode;
};

TEST_F(CSceneTest, CameraReturnsToTheSectorsTrackWhenTheSceneEnds)
{
    struct SRow
    {
        bool m_bAlreadyActive;
        bool m_bKeepTransition;
        char const* m_szWhat;
    };
    SRow const aRows[] = {
        {false, false, "switch at once"},
        {false, true, "the transition kept"},
        {true, false, "already the sector's track"},
    };
    for (SRow const& row : aRows)
    {
        CReturnCamera camera;
        camera.m_pActiveCamera = row.m_bAlreadyActive ? static_cast<IKCamera*>(&camera.m_Track) : &camera.m_Other;
        camera.m_u32Flags = row.m_bKeepTransition ? uint32_t(CKSrvCamera::eFlagKeepTransition) : 0u;
        // Duration 3 and kind 2 are set beforehand so that a reset to 0 can be told from fields
        // left untouched.
        camera.m_fNextTransitionDuration = 3.0f;
        camera.m_u8NextTransitionKind = 2;
        // The scene has no blocs, so after the stop the log can hold only the camera's SetTarget
        // call.
        CKCinematicScene* pScene = m_W.Scene({}, 0);
        pScene->m_fCameraReturnTime = 1.5f;
        pScene->StartCinematic();
        m_W.Take();
        pScene->StopCinematic();
        bool const bSwitch = !row.m_bAlreadyActive;
        // When the sector's track is already active no camera is left pending and SetTarget is not
        // called.
        EXPECT_EQ(camera.m_pPendingCamera, bSwitch ? &camera.m_Track : nullptr) << row.m_szWhat;
        EXPECT_EQ(m_W.Take(), bSwitch ? Strings{"target leaf 1.50 1"} : Strings{}) << row.m_szWhat;
        // The first row switches without the keep flag, so duration and kind drop to 0. The second
        // switches but keeps 3 and 2. The third has no keep flag either, yet its values stay
        // because no switch takes place.
        bool const bKept = row.m_bKeepTransition || !bSwitch;
        EXPECT_EQ(camera.m_fNextTransitionDuration, bKept ? 3.0f : 0.0f) << row.m_szWhat;
        EXPECT_EQ(camera.m_u8NextTransitionKind, bKept ? 2 : 0) << row.m_szWhat;
    }
}
}  // namespace

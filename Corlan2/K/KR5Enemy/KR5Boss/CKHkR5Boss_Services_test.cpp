// What the boss asks of the services around it: the camera service's pending
// camera for its two fight cameras, the collision service's sleep of its
// volumes, its collision meshes, its shadow spot, the sounds, particle
// effects, lever and weak point put back at a restart, the heroes' leader
// switch at its death, the rider's mount and the dodge volume; observed on
// the real services and on recording doubles.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "Commun/K/KGameManager/CKPlayer.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

// Named apart: the tests of this library build as one unit.
namespace r5bossservices
{
// AwakeBody and AwakeSpecial test this bit in each volume's m_ui8BVFlags. AwakeForCoupleCollisions
// and AsleepForCoupleCollisions are expected to set and clear it, so the tests see the result on
// the volume itself and need no recorded calls.
constexpr uint8_t c_u8Awake = CKSrvCollision::c_u8FlagAwakeForPairs;

// Derives from IKCommonGameManager because EnableManualLeaderSwitch casts the pages' manager to
// that class before it asks for the hero group. With a manager of another kind the cast gives null
// and the switch stays as it was.
class CBossManager : public TKTestClass<12, 241, IKCommonGameManager>
{
public:
    unsigned GetPlayerClassIndent() override { return CKPlayer::c_uIdent; }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 213); }
};

// The rider's curve jump as the hero keeps it.
class CRider : public khero::CTestHero
{
public:
    // Point 0 is the start, 1 and 2 are the raised middle, which MountHero passes twice, and 3 is
    // the seat.
    CVector3 const& Curve(int a_i) const { return m_avCurve[a_i]; }
    float CurveDuration() const { return m_fCurveDuration; }
};

// A boss with every piece the services act on, the services in the yellow pages.
struct SServiceWorld
{
    // Wires the boss to its pieces first, then runs PostLoad and SetDefaultState, so both see a
    // complete boss. Tests that need a missing or different piece change the pointer afterwards.
    SServiceWorld()
    {
        m_Collision.InitializeService();
        // The boss finds its services through the global yellow pages and returns without effect
        // when one is missing, so a service left out here would make a test see no change instead
        // of an error.
        m_Pages.SetServiceCollision(&m_Collision);
        m_Pages.SetServiceCamera(&m_Camera);
        // The death test depends on this slot: it is where the manager's GetHeroGroup has to find
        // the group.
        m_Manager.m_apLevelObjects[1] = &m_Group;
        m_Pages.SetKGameManager(&m_Manager);
        m_Boss.m_pGrid = &m_Arena.m_Grid;
        m_Boss.m_apCameras[0] = &m_aCameras[0];
        m_Boss.m_apCameras[1] = &m_aCameras[1];
        for (unsigned i = 0; i < 4; ++i)
        {
            m_Boss.m_apSpecialVolumes[i] = &m_aSpecial[i];
        }
        for (unsigned i = 0; i < CKHkR5Boss::c_uBodyVolumes; ++i)
        {
            m_Boss.m_apBodyVolumes[i] = &m_aBody[i];
        }
        // The two slots hold different kinds on purpose. AttachCollisionMeshes gives the boss node
        // and inverse matrix to a CDynamicGround and passes over a mesh that is not one, while
        // SetCollisionMeshesActive switches both.
        m_Boss.m_apCollisionMeshes[0] = &m_LyingMesh;
        m_Boss.m_apCollisionMeshes[1] = &m_DeadMesh;
        m_Boss.m_pShadow = &m_Shadow;
        for (unsigned i = 0; i < 3; ++i)
        {
            m_apAnims[i] = &m_aAnims[i];
        }
        m_LeverAnims.m_ppAnimations = m_apAnims;
        m_LeverAnims.m_u32Count = 3;
        // Starts one entry later than the lever's table, so animation 0 is m_aAnims[0] for the
        // lever and m_aAnims[1] for the weak point, and a mix-up of the two dictionaries would
        // show. The count is 2 because 1 + 2 reaches the end of the three entries.
        m_WeakPointAnims.m_ppAnimations = m_apAnims + 1;
        m_WeakPointAnims.m_u32Count = 2;
        m_Boss.m_pLeverAnims = &m_LeverAnims;
        m_Boss.m_pWeakPointAnims = &m_WeakPointAnims;
        m_Boss.m_pLeverNode = &m_Lever;
        m_Boss.m_pWeakPointNode = &m_WeakPoint;
        // 32 entries make index 31, the open weak point's sound, valid. Each one loops from the
        // start, so a test can tell whether a placing cleared the loop flags.
        for (unsigned i = 0; i < 32; ++i)
        {
            m_apSounds[i] = &m_aSounds[i];
            m_aSounds[i].SetLoop(true);
        }
        m_Sounds.m_ppSounds = m_apSounds;
        m_Sounds.m_u32Count = 32;
        m_Boss.m_pSounds = &m_Sounds;
        // ResetEffectsAtStart reads this flag before it calls ActivateEmitter, so effect 0 gets a
        // switch-off and effect 1, left without the flag, gets none.
        m_aParticles[0].m_ui32Flags |= CParticlesNodeFx::eFlagEmitting;
        m_Boss.m_apParticles[0] = &m_aParticles[0];
        m_Boss.m_apParticles[1] = &m_aParticles[1];
        m_Boss.PostLoad(eSerializationLevel);
        m_Boss.SetDefaultState(false);
        m_Boss.m_u32Flags &= ~uint32_t(eLifeSectorNotLoaded);
    }
    // The pointer tables are plain members of this struct, not memory of the dictionaries, so they
    // are taken out before the dictionaries are destroyed. The pages live in m_Graphic, which
    // outlives m_Manager, so they must let go of the manager here too.
    ~SServiceWorld()
    {
        m_LeverAnims.m_ppAnimations = nullptr;
        m_WeakPointAnims.m_ppAnimations = nullptr;
        m_Sounds.m_ppSounds = nullptr;
        m_Sounds.m_u32Count = 0;
        m_Pages.SetKGameManager(nullptr);
    }
    unsigned AwakeBody() const
    {
        unsigned u = 0;
        for (CKBoundingSphere const& v : m_aBody)
        {
            u += (v.m_ui8BVFlags & c_u8Awake) ? 1 : 0;
        }
        return u;
    }
    // One character per special volume, index 0 first: "1000" means that volume 0 alone is awake,
    // "0001" the dodge volume, index 3.
    std::string AwakeSpecial() const
    {
        std::string s;
        for (CKBoundingSphere const& v : m_aSpecial)
        {
            s += (v.m_ui8BVFlags & c_u8Awake) ? '1' : '0';
        }
        return s;
    }

    // Must stay the first member: m_Pages below binds to the pages inside it, and members are
    // destroyed in reverse order, so the pages are still there while the others go.
    kgl::CGraphicWorld m_Graphic;  // the scene library's frames for nodes
    CKYellowPages& m_Pages = *m_Graphic.m_World.m_pPages;
    CKSrvCollision m_Collision;
    CKSrvCameraService m_Camera;
    CBossManager m_Manager;
    khero::CTestHeroGroup m_Group;
    kr5boss::CTestArena m_Arena{kr5boss::OpenRows(3, 3), {1}};
    CKCamera m_aCameras[2];
    CKBoundingSphere m_aSpecial[4];
    CKBoundingSphere m_aBody[CKHkR5Boss::c_uBodyVolumes];
    CDynamicGround m_LyingMesh;
    CCollisionMesh m_DeadMesh;
    CKShadowCpnt m_Shadow;
    CAnimation m_aAnims[3];
    CAnimation* m_apAnims[3] = {};
    CAnimationDictionary m_LeverAnims;
    CAnimationDictionary m_WeakPointAnims;
    CAnimatedNode m_Lever;
    CAnimatedNode m_WeakPoint;
    CKSound m_aSounds[32];
    CKSound* m_apSounds[32] = {};
    CKSoundDictionaryID m_Sounds;
    kr5boss::CCountingParticles m_aParticles[2];
    // Declared last so that it is destroyed first, while the cameras, volumes, meshes and sounds
    // it points to still exist.
    CKHkR5Boss m_Boss;
};
}  // namespace r5bossservices

using namespace r5bossservices;

TEST(CKHkR5BossServices, FightCamerasArePendingAsCutsAndGiveWayToTheLevelsCamera)
{
    SServiceWorld w;
    CKSrvCameraService& cam = w.m_Camera;
    IKCamera* const pA = &w.m_aCameras[0];
    IKCamera* const pB = &w.m_aCameras[1];
    IKCamera* const pLevel = &w.m_aCameras[1];  // stands for any camera of the level

    // Values other than 0, so that the cut made by SetBossCameraActive, duration 0 and kind 0, can
    // be seen.
    cam.m_fNextTransitionDuration = 2.0f;
    cam.m_u8NextTransitionKind = 3;
    w.m_Boss.m_u32SelectedCamera = 1;
    w.m_Boss.Start();
    EXPECT_EQ(cam.m_pPendingCamera, pA);
    EXPECT_EQ(cam.m_fNextTransitionDuration, 0.0f);
    EXPECT_EQ(cam.m_u8NextTransitionKind, 0);
    EXPECT_EQ(w.m_Boss.m_u32SelectedCamera, 0u);

    // A transition the service keeps is not turned into a cut.
    cam.m_pPendingCamera = nullptr;
    // With this flag set, SetBossCameraActive still makes the camera pending but skips the lines
    // that zero the transition, so the 2.0 below survives the restart.
    cam.m_u32Flags |= CKSrvCamera::eFlagKeepTransition;
    cam.m_fNextTransitionDuration = 2.0f;
    w.m_Boss.Restart();
    EXPECT_EQ(cam.m_pPendingCamera, pA);
    EXPECT_EQ(cam.m_fNextTransitionDuration, 2.0f);
    cam.m_u32Flags = 0;

    // Inactive: only a camera the service shows or is about to show gives way
    // (to the sector's camera: none here).
    struct SRow
    {
        IKCamera* m_pActive;
        IKCamera* m_pPending;
        IKCamera* m_pPendingAfter;
    };
    // Row 1 has camera A shown, row 2 has it pending: both ask for the sector's camera, which is
    // null here. In row 3 the boss's camera is neither, so the call returns before it touches the
    // pending camera.
    SRow const aRows[] = {
        {pA, nullptr, nullptr},
        {pLevel, pA, nullptr},
        {pLevel, pLevel, pLevel},
    };
    for (SRow const& r : aRows)
    {
        cam.m_pActiveCamera = r.m_pActive;
        cam.m_pPendingCamera = r.m_pPending;
        // pLevel and camera B are the same object. With slot 1 filled, switching camera 1 off
        // would match the level's camera and the third row would lose it.
        w.m_Boss.m_apCameras[1] = nullptr;  // camera B missing: skipped
        w.m_Boss.Stop();
        EXPECT_EQ(cam.m_pPendingCamera, r.m_pPendingAfter);
    }
    w.m_Boss.m_apCameras[1] = pB;

    // The camera system on: A pending, selected; off: both give way.
    cam.m_pActiveCamera = pB;
    cam.m_pPendingCamera = nullptr;
    // The message's parameter points to a byte: 1 switches the camera system on, 0 switches it
    // off.
    uint8_t u8On = 1;
    w.m_Boss.MessageProc(0x1301, &u8On);
    EXPECT_EQ(cam.m_pPendingCamera, pA);
    u8On = 0;
    w.m_Boss.MessageProc(0x1301, &u8On);
    EXPECT_EQ(cam.m_pPendingCamera, nullptr);
}

TEST(CKHkR5BossServices, RestartAndSectorChangesWakeAndPutToSleepTheVolumesMeshesAndShadow)
{
    SServiceWorld w;
    // Awake beforehand, like the two meshes below, so the test proves that a placing puts
    // leftovers to sleep and does not merely leave them asleep.
    w.m_aSpecial[2].m_ui8BVFlags = c_u8Awake;
    w.m_LyingMesh.SetActive(true);
    w.m_DeadMesh.SetActive(true);
    w.m_Boss.SectorNowValid();
    EXPECT_EQ(w.AwakeSpecial(), "1000");
    EXPECT_EQ(w.AwakeBody(), CKHkR5Boss::c_uBodyVolumes);
    EXPECT_EQ(w.m_LyingMesh.m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0);
    EXPECT_EQ(w.m_DeadMesh.m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0);
    // m_u8InUse guards both directions: ActiveShadow returns when it is 1 and DesactiveShadow when
    // it is 0. ActiveShadow fills the ground even when no shadow service is found, so the state
    // can be read here without one.
    EXPECT_EQ(w.m_Boss.m_ShadowGround.m_u8InUse, 1);
    EXPECT_EQ(w.m_Boss.m_ShadowGround.m_vPoint, w.m_Boss.m_vInitialPosition);
    EXPECT_EQ(w.m_Boss.m_ShadowGround.m_vNormal, g_unitYVector);

    w.m_Boss.SectorNowInvalid();
    EXPECT_EQ(w.AwakeSpecial(), "0000");
    EXPECT_EQ(w.AwakeBody(), 0u);
    EXPECT_EQ(w.m_Boss.m_ShadowGround.m_u8InUse, 0);

    // Dead at once: the body sleeps at the next frame, the dead mesh is
    // walkable, the shadow is away.
    w.m_Boss.Restart();
    // The sector's end had put the body to sleep, so this shows that Restart wakes it again by
    // itself.
    EXPECT_EQ(w.AwakeBody(), CKHkR5Boss::c_uBodyVolumes);
    SApplyGameState dead{CKHkR5Boss::c_u32DeadGameState, 1};
    ASSERT_EQ(w.m_Boss.SetGameState(&dead), 1);
    EXPECT_EQ(w.m_DeadMesh.m_ui16Flags & ICollisionMesh::c_ui16FlagActive, ICollisionMesh::c_ui16FlagActive);
    EXPECT_EQ(w.m_Boss.m_ShadowGround.m_u8InUse, 0);
    EXPECT_EQ(w.AwakeBody(), CKHkR5Boss::c_uBodyVolumes);
    // No time is passed: the body's sleep comes with the frame and does not wait for any seconds
    // to elapse.
    w.m_Boss.Update(nullptr);
    EXPECT_EQ(w.AwakeBody(), 0u);
}

TEST(CKHkR5BossServices, AMovingMeshFollowsTheBossNodeOnceItsSectorIsLoaded)
{
    SServiceWorld w;
    CSGBranch node;
    w.m_Boss.m_vInitialPosition = CVector3(10.0f, 0.0f, 20.0f);
    w.m_Boss.m_pBossNode = &node;
    // AttachCollisionMeshes writes the inverse through this pointer and skips the write when it is
    // null, so the mesh needs a matrix before the sector becomes valid.
    w.m_LyingMesh.m_pInvertedWorldMatrix = CMatrix34::CreateMatrix();
    w.m_Boss.SectorNowValid();
    // A new position reaches WorldMatrix when the scene graph is updated. AttachCollisionMeshes
    // inverts the world matrix as it finds it, so this update has to come before the second
    // placing.
    node.UpdateSceneGraph(true);
    // Placed without the identity mark, so the world matrix keeps the position.
    EXPECT_EQ(node.WorldMatrix().pos.x, 10.0f);
    EXPECT_EQ(node.WorldMatrix().pos.z, 20.0f);
    EXPECT_EQ(w.m_LyingMesh.m_pNode, &node);
    // The boss is placed again once its mesh follows it: the mesh's matrix is the inverse.
    w.m_Boss.SectorNowValid();
    // The inverse of a pure translation is its negative: a node at (10, 0, 20) gives -10 in x and
    // -20 in z.
    EXPECT_EQ(w.m_LyingMesh.m_pInvertedWorldMatrix->pos.x, -10.0f);
    EXPECT_EQ(w.m_LyingMesh.m_pInvertedWorldMatrix->pos.z, -20.0f);
    EXPECT_EQ(w.m_DeadMesh.m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0);
}

TEST(CKHkR5BossServices, APlacingStopsTheRunningEffectsAndPutsTheLeverAndWeakPointBack)
{
    struct SRow
    {
        bool m_bRestart;
        bool m_bLoopsCleared;
    };
    // A restart and a sector's load reset the same effects but differ on sounds: the restart
    // leaves the 32 loop flags set, the sector's load clears them.
    for (SRow const r : {SRow{true, false}, SRow{false, true}})
    {
        SServiceWorld w;
        // Neither the first animation nor time 0, so the reset by PlayFirstAnimation, which asks
        // for animation 0 with 0.0f, is visible on both fields.
        w.m_Lever.m_pNextAnimation = &w.m_aAnims[2];
        w.m_Lever.m_fTime = 1.5f;
        r.m_bRestart ? w.m_Boss.Restart() : w.m_Boss.SectorNowValid();
        EXPECT_EQ(w.m_Lever.m_pNextAnimation, &w.m_aAnims[0]) << r.m_bRestart;
        EXPECT_EQ(w.m_Lever.m_fTime, 0.0f);
        EXPECT_EQ(w.m_WeakPoint.m_pNextAnimation, &w.m_aAnims[1]);
        // Only the emitter that runs is switched off.
        EXPECT_EQ(w.m_aParticles[0].m_uSwitches, 1u);
        EXPECT_EQ(w.m_aParticles[1].m_uSwitches, 0u);
        unsigned uLooping = 0;
        for (CKSound const& s : w.m_aSounds)
        {
            uLooping += (s.m_u32Flags & CKSound::eFlagLoop) ? 1 : 0;
        }
        EXPECT_EQ(uLooping, r.m_bLoopsCleared ? 0u : 32u);
    }
}

TEST(CKHkR5BossServices, DeathGivesTheHeroesTheirLeaderSwitchBack)
{
    // The true row goes through ExtSetManualSwitchDisabled(false). In the false row the switch is
    // already free and EnableManualLeaderSwitch leaves the group alone; both must end enabled.
    for (bool bDisabled : {true, false})
    {
        SServiceWorld w;
        w.m_Group.ExtSetManualSwitchDisabled(bDisabled);
        SApplyGameState dead{CKHkR5Boss::c_u32DeadGameState, 1};
        w.m_Boss.SetGameState(&dead);
        EXPECT_FALSE(w.m_Group.ExtGetManualSwitchDisabled()) << bDisabled;
    }
}

TEST(CKHkR5BossServices, AHeroMountsOnlyALyingBossThroughTheRaisedMiddlePoint)
{
    SServiceWorld w;
    w.m_Boss.m_fMountHeight = 4.0f;
    w.m_Boss.m_fMountDuration = 0.75f;
    w.m_Boss.m_vInitialPosition = CVector3(10.0f, 0.0f, 20.0f);  // the seat without a hot spot
    CRider hero;
    hero.m_vPosition = CVector3(2.0f, 1.0f, 4.0f);

    // Outside OnGroundHurt, or without a hero: answered, nothing done.
    EXPECT_EQ(w.m_Boss.MessageProc(0x093F, &hero), 0u);
    w.m_Boss.SwitchState(CKHkR5Boss::eOnGroundHurt);
    EXPECT_EQ(w.m_Boss.MessageProc(0x093F, nullptr), 0u);
    EXPECT_EQ(w.m_Boss.m_pRider, nullptr);
    EXPECT_EQ(hero.ExtGetExternController(), nullptr);

    // A hero that may not be taken stays where it is.
    hero.m_bCanTakeControl = false;
    // MountHero asks for control before it stores the rider or starts the jump, so a refusal
    // leaves nothing to undo.
    EXPECT_EQ(w.m_Boss.MessageProc(0x093F, &hero), 0u);
    EXPECT_EQ(w.m_Boss.m_pRider, nullptr);
    EXPECT_EQ(hero.ExtGetExternController(), nullptr);
    hero.m_bCanTakeControl = true;

    // Any value but 0, to show that a successful mount restarts the state timer.
    w.m_Boss.m_fStateTimer = 3.0f;
    EXPECT_EQ(w.m_Boss.MessageProc(0x093F, &hero), 0u);
    EXPECT_EQ(w.m_Boss.m_pRider, &hero);
    EXPECT_EQ(hero.ExtGetExternController(), &w.m_Boss);
    EXPECT_TRUE(hero.ExtGetIAControl());
    EXPECT_EQ(hero.Curve(0), CVector3(2.0f, 1.0f, 4.0f));
    // The middle of (2, 1, 4) and (10, 0, 20) is (6, 0.5, 12); the mount height of 4 raises y to
    // 4.5.
    EXPECT_EQ(hero.Curve(1), CVector3(6.0f, 4.5f, 12.0f));
    EXPECT_EQ(hero.Curve(2), CVector3(6.0f, 4.5f, 12.0f));
    // No hot spot is set for the seat, so vSeat keeps the position that GetBossFrame gave it.
    EXPECT_EQ(hero.Curve(3), CVector3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(hero.CurveDuration(), 0.75f);
    // MountHero clears the rider field before it writes 1 there and leaves the other request bits
    // as they were, hence the mask and shift.
    EXPECT_EQ((w.m_Boss.m_u32Request & CKHkR5Boss::c_u32RiderMask) >> CKHkR5Boss::c_uRiderShift, 1u);
    EXPECT_EQ(w.m_Boss.m_fStateTimer, 0.0f);

    // The player's death gives the rider back.
    EXPECT_EQ(w.m_Boss.MessageProc(0x2602, nullptr), 0u);
    EXPECT_EQ(w.m_Boss.m_pRider, nullptr);
    EXPECT_EQ(hero.ExtGetExternController(), nullptr);
}

TEST(CKHkR5BossServices, UnlinkingPutsTheRiderUnderTheSceneRootWhereItStands)
{
    SServiceWorld w;
    CSGBranch root, seat;
    w.m_Pages.SetCommunSectorRootNode(&root);
    seat.LocalMatrix().pos = LwV3d{5.0f, 6.0f, 7.0f};
    // Clears the matrix flags, identity mark included, so that the position just written counts
    // when world matrices are computed. The same is done for the hero's node below.
    seat.LocalMatrix().flags = 0;
    CRider hero;
    CSGBranch heroNode;
    // ExtGetMovable is expected to take the hero's node from this reference; the assertion below
    // stops the test if it does not.
    hero.m_apRefs[1] = &heroNode;
    CSGLeaf* pNode = hero.ExtGetMovable();
    ASSERT_EQ(pNode, &heroNode);
    seat.AttachChild(pNode);
    pNode->LocalMatrix().pos = LwV3d{1.0f, 0.0f, 0.0f};
    pNode->LocalMatrix().flags = 0;
    // The world matrices must be up to date before UnlinkHero, since the rider keeps its place in
    // the world and not its offset from the seat.
    seat.UpdateSceneGraph(true);
    w.m_Boss.m_pRider = &hero;
    w.m_Boss.UnlinkHero();
    EXPECT_EQ(w.m_Boss.m_pRider, nullptr);
    EXPECT_EQ(pNode->m_pParent, &root);
    // The seat at (5, 6, 7) plus the rider's offset (1, 0, 0) is (6, 6, 7). Under a root at the
    // origin the local position equals that world position.
    EXPECT_EQ(pNode->LocalMatrix().pos.x, 6.0f);
    EXPECT_EQ(pNode->LocalMatrix().pos.z, 7.0f);
    // The root and the hero's node are locals that die before the world does, so the link between
    // them is cut and the pages forget the root.
    root.DetachChild(pNode);
    w.m_Pages.SetCommunSectorRootNode(nullptr);
}

TEST(CKHkR5BossServices, TheDodgeVolumeStartsOnceAndGrowsToItsScaleInItsTime)
{
    struct SRow
    {
        float m_fScale;
        float m_fTime;
        float m_fSpeed;
    };
    // Row 1: the scale grows by |3 - 1| = 2 in 0.5 s, a speed of 4 per second. Row 2: a time of 0
    // allows no division, so the speed becomes the largest float.
    for (SRow const r : {SRow{3.0f, 0.5f, 4.0f}, SRow{3.0f, 0.0f, std::numeric_limits<float>::max()}})
    {
        SServiceWorld w;
        w.m_Boss.m_fDodgeScale = r.m_fScale;
        w.m_Boss.m_fDodgeTime = r.m_fTime;
        w.m_Boss.StartDodgeHero();
        EXPECT_EQ(w.AwakeSpecial(), "0001");
        EXPECT_EQ(w.m_Boss.m_Dodge.m_fCurrent, 1.0f);
        EXPECT_EQ(w.m_Boss.m_Dodge.m_fTarget, r.m_fScale);
        EXPECT_EQ(w.m_Boss.m_Dodge.m_fSpeed, r.m_fSpeed) << r.m_fTime;
        EXPECT_TRUE(w.m_Boss.m_u32BossFlags & CKHkR5Boss::eFlagDodgeGrowing);
        // Growing already: a second start changes nothing.
        w.m_Boss.m_Dodge.m_fCurrent = 2.0f;
        // Put to sleep by hand: StartDodgeHero returns on the growing flag before its wake call,
        // so a second start must leave the volume asleep.
        w.m_aSpecial[3].m_ui8BVFlags = 0;
        w.m_Boss.StartDodgeHero();
        EXPECT_EQ(w.m_Boss.m_Dodge.m_fCurrent, 2.0f);
        EXPECT_EQ(w.AwakeSpecial(), "0000");
    }
}

TEST(CKHkR5BossServices, TheDodgeVolumeGrowsFromItsOwnSizesAndSleepsAtItsScale)
{
    // Scale 3 in 0.5 s at 0.25 s a frame: 1, 2, then 3 where it stops.
    CKAABB box;
    box.m_fRadius = 2.0f;
    box.m_v3HalfExtents = CVector3(1.0f, 2.0f, 0.5f);
    CKAACylinder cylinder;
    cylinder.m_fRadius = 2.0f;
    cylinder.m_fCylinderRadius = 1.5f;
    cylinder.m_fHalfHeight = 4.0f;
    IKBoundingVolume* const apVolumes[] = {&box, &cylinder};
    // Both kinds are tried because each carries sizes of its own besides m_fRadius: half extents
    // for the box, cylinder radius and half height for the cylinder. All of them must follow the
    // scale.
    for (IKBoundingVolume* pVolume : apVolumes)
    {
        SServiceWorld w;
        w.m_Boss.m_apSpecialVolumes[3] = pVolume;
        w.m_Boss.m_fDodgeScale = 3.0f;
        w.m_Boss.m_fDodgeTime = 0.5f;
        kr5boss::CFrameTime time(0.25f);
        w.m_Boss.StartDodgeHero();
        // Base radius 2 times the scales 1, 2 and 3. The speed is 2 / 0.5 = 4, so a frame of 0.25
        // s adds 1. UpdateDodgeHero applies the current scale before it advances it, so the first
        // frame still shows the original size.
        float const afRadii[] = {2.0f, 4.0f, 6.0f};
        for (float fRadius : afRadii)
        {
            EXPECT_TRUE(pVolume->m_ui8BVFlags & c_u8Awake) << fRadius;
            w.m_Boss.UpdateDodgeHero(&time);
            EXPECT_EQ(pVolume->m_fRadius, fRadius);
        }
        // The third update applied scale 3, found it equal to the target, and so put the volume to
        // sleep and cleared the growing flag in that same call.
        EXPECT_FALSE(pVolume->m_ui8BVFlags & c_u8Awake);
        EXPECT_FALSE(w.m_Boss.m_u32BossFlags & CKHkR5Boss::eFlagDodgeGrowing);
        // The volume of this pass is at three times its size, 2 to 6 for the box and 4 to 12 for
        // the cylinder. The other is at its own size: the cylinder has not been used yet in the
        // first pass, and the box was put back by the start that ended it.
        EXPECT_EQ(box.m_v3HalfExtents.y, pVolume == &box ? 6.0f : 2.0f);
        EXPECT_EQ(cylinder.m_fHalfHeight, pVolume == &cylinder ? 12.0f : 4.0f);
        // Not growing: the frame leaves it as it is; the next start puts it back at scale 1.
        w.m_Boss.UpdateDodgeHero(&time);
        EXPECT_EQ(pVolume->m_fRadius, 6.0f);
        // KeepOnce holds on to the sizes of the first start. If the second start took the grown
        // volume as its base, the radius would stay at 6 and each dodge would begin larger than
        // the last.
        w.m_Boss.StartDodgeHero();
        EXPECT_EQ(pVolume->m_fRadius, 2.0f);
        EXPECT_EQ(box.m_v3HalfExtents.x, 1.0f);
        EXPECT_EQ(cylinder.m_fCylinderRadius, 1.5f);
    }
}

TEST(CKHkR5BossServices, ADodgeScaleOrTimeThatIsNoNumberOrNoTimeStillEndsTheDodgeAtOnce)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    struct SRow
    {
        float m_fScale;
        float m_fTime;
        float m_fEnd;  // the scale it stops at
        int m_iFrames;   // to stop
    };
    // No growth sleeps on the first frame; a time with no speed grows in one step and sleeps on the next.
    SRow const aRows[] = {{fNaN, 0.5f, 1.0f, 1}, {fInf, 0.5f, 1.0f, 1}, {3.0f, fNaN, 3.0f, 2},
                          {3.0f, fInf, 3.0f, 2}, {3.0f, 0.0f, 3.0f, 2},  {3.0f, -1.0f, 3.0f, 2}};
    for (SRow const& r : aRows)
    {
        SServiceWorld w;
        w.m_Boss.m_fDodgeScale = r.m_fScale;
        w.m_Boss.m_fDodgeTime = r.m_fTime;
        kr5boss::CFrameTime time(0.25f);
        w.m_Boss.StartDodgeHero();
        int iFrames = 0;
        // The limit of 40 frames turns a dodge that never ends into a failed count instead of a
        // hanging test.
        while (iFrames < 40 && (w.m_Boss.m_u32BossFlags & CKHkR5Boss::eFlagDodgeGrowing))
        {
            w.m_Boss.UpdateDodgeHero(&time);
            ++iFrames;
        }
        EXPECT_EQ(iFrames, r.m_iFrames) << r.m_fScale << " " << r.m_fTime;
        EXPECT_FALSE(w.m_Boss.m_u32BossFlags & CKHkR5Boss::eFlagDodgeGrowing) << r.m_fScale << " " << r.m_fTime;
        EXPECT_EQ(w.AwakeSpecial(), "0000") << r.m_fScale << " " << r.m_fTime;
        EXPECT_EQ(w.m_Boss.m_Dodge.m_fCurrent, r.m_fEnd) << r.m_fScale << " " << r.m_fTime;
    }
}

TEST(CKHkR5BossServices, ARestartStopsTheOpenWeakPointsSound)
{
    // Uses a working sound host with a log, unlike the tests above, because whether a sound really
    // stops has to be seen at the host.
    ksl::CSoundWorld s;
    ASSERT_EQ(s.m_iInitialized, 1);
    s.SetDictionaries({int(CKHkR5Boss::c_u32SoundCount)});
    CKSound aSounds[CKHkR5Boss::c_u32SoundCount];
    CKSound* apSounds[CKHkR5Boss::c_u32SoundCount] = {};
    for (uint32_t i = 0; i < CKHkR5Boss::c_u32SoundCount; ++i)
    {
        s.Ready(aSounds[i], i, "s" + std::to_string(i));
        aSounds[i].Set2D(true);
        apSounds[i] = &aSounds[i];
    }
    CKSoundDictionaryID sounds;
    sounds.m_ppSounds = apSounds;
    sounds.m_u32Count = CKHkR5Boss::c_u32SoundCount;
    CKHkR5Boss boss;
    // The boss has its sounds and nothing else: ResetEffectsAtStart must pass over the absent
    // lever, weak point and particles and still reach the sound.
    boss.m_pSounds = &sounds;
    boss.m_u32Flags &= ~uint32_t(eLifeSectorNotLoaded);
    // Sound 30 is the control: it loops and plays just like 31 and must go on after the restart.
    for (uint32_t u : {30u, 31u})
    {
        aSounds[u].SetLoop(true);
        aSounds[u].Play(0.0f);
    }
    ASSERT_TRUE(aSounds[31].IsActive());
    // Drops what the setup and the two Play calls logged, so the stop entries below come from
    // Restart alone.
    s.m_Host.m_Log.clear();
    boss.Restart();
    EXPECT_EQ(s.m_Host.Only("stop "), std::vector<std::string>{"stop s31"});
    EXPECT_FALSE(aSounds[31].IsActive());
    EXPECT_TRUE(aSounds[30].IsActive());
    // Sound 30 still plays; it is stopped before the local array that holds it goes away.
    for (CKSound& sound : aSounds)
    {
        sound.Stop();
    }
    // The table is a local array that the dictionary does not own, so it is taken out before the
    // dictionary is destroyed.
    sounds.m_ppSounds = nullptr;
    sounds.m_u32Count = 0;
}

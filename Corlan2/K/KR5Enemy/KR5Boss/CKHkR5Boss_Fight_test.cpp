// The boss's frame beside its states: which fight camera the distance and
// the camera stick choose, which contacts wound it or spring a trap on it,
// where a rider is dropped, how the iris and the lever follow their
// requests, the glow and the breathing.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5BossFight.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

// Named apart: the tests of this library build as one unit.
namespace r5bossfighttest
{
using kr5boss::SBossFight;
using B = CKHkR5Boss;

// Drives the boss one step or one frame at a time and reads back what changed. Every test but the
// foot one builds a fresh SBossFight on this uniform arena, places the boss, writes its state,
// requests or contacts straight into the fields, then calls a single update or whole frames.
// Table-driven tests rebuild the fight for each row, so nothing carries over. Cameras, particles,
// contacts and nodes made inside a test die before the fight or boss that points at them, so those
// pointers are cleared by hand before the scope ends.
std::vector<uint32_t> const c_FightWords = {0x001};
// Four rows are needed because the trap test names cell {1, 3}. The second index grows along +Z,
// which is why the slide from {1, 1} to {1, 2} is measured on z alone.
std::vector<std::string> const c_FightRows = {"000", "000", "000", "000"};

// Answers for the camera stick only. Any other stick reads as centred, so code that asked for the
// wrong one would see no push and the "stick from B" row would fail.
class CCameraStick : public IKVirtualSticks
{
public:
    CVector2 GetStickPosition(unsigned a_uStick) const override
    {
        return a_uStick == c_uCameraStick ? m_vCamera : CVector2{};
    }
    CVector2 m_vCamera{};
};

// Swaps the global stick provider for one scope and puts the earlier one back. Declare it after
// the sticks it installs: it is then destroyed first, and the global pointer never outlives them.
struct SStickGuard
{
    // The previous provider is read in the initialiser list, before the body installs the new one.
    // Read any later, it would be the new one, and the destructor would restore a dead object.
    explicit SStickGuard(IKVirtualSticks* a_p) : m_pBefore(IKVirtualSticks::Get()) { IKVirtualSticks::Install(a_p); }
    ~SStickGuard() { IKVirtualSticks::Install(m_pBefore); }
    IKVirtualSticks* m_pBefore;
};
}  // namespace r5bossfighttest

using namespace r5bossfighttest;

// Between the two distances the choice depends on where it started: at 25, A stays A and B stays
// B, so a leader hovering around one bound does not make the view flicker. The stick outranks
// distance: at 35 it still brings B back to A.
TEST(CKHkR5BossFight, TheFarCameraComesBeyondThirtyInViewTheCloseOneBelowTwentyOrOnTheCameraStick)
{
    struct SRow
    {
        char const* m_szCase;
        uint32_t m_u32From;
        float m_fDistance;
        bool m_bInView;
        float m_fStick;
        uint32_t m_u32Selected;
        int m_iPending;  // 0 A, 1 B, -1 none (the level's camera)
    };
    // The out-of-view row keeps selection 0 yet expects no pending camera: the boss gives the view
    // back to the level without forgetting which of its own cameras it had chosen.
    SRow const aRows[] = {
        {"25 from A", 0, 25.0f, true, 0.0f, 0, 0},
        {"25 from B", 1, 25.0f, true, 0.0f, 1, 1},
        {"35 in view", 0, 35.0f, true, 0.0f, 1, 1},
        {"35 out of view", 0, 35.0f, false, 0.0f, 0, -1},
        {"15 from B", 1, 15.0f, true, 0.0f, 0, 0},
        {"stick from B", 1, 35.0f, true, 0.5f, 0, 0},
    };
    for (SRow const& r : aRows)
    {
        SBossFight fight(c_FightRows, c_FightWords);
        auto& b = fight.m_Boss;
        // Index 0 is the bound beyond which the far camera is taken, index 1 the one below which
        // the close camera returns. The first must stay the larger, or the band that keeps the
        // current choice disappears.
        b.m_afCameraDistances[0] = 30.0f;
        b.m_afCameraDistances[1] = 20.0f;
        fight.Place({1, 1}, {1, 1});
        CCameraStick sticks;
        sticks.m_vCamera.x = r.m_fStick;
        SStickGuard const guard(&sticks);
        // The level's camera looks along +Z from behind the leader; the leader
        // stands the distance from the boss, behind it or beside it.
        CKCamera level;
        level.m_fFieldOfView = 60.0f;
        fight.m_Camera.m_pActiveCamera = &level;
        fight.m_Camera.m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);
        CVector3 const vBoss = fight.Position();
        // In view, the line from leader to boss runs along +Z, 0 degrees off the camera's
        // direction. Otherwise it runs along +X, 90 degrees off, which is outside a 60 degree
        // field whether that is taken as a full or a half angle.
        b.m_vLeader = r.m_bInView ? KVec::Sub(vBoss, CVector3(0.0f, 0.0f, r.m_fDistance))
                                  : KVec::Sub(vBoss, CVector3(r.m_fDistance, 0.0f, 0.0f));
        b.m_u32SelectedCamera = r.m_u32From;
        // The pending camera starts out matching the selection, so the null expected in the
        // out-of-view row can only come from the update clearing it.
        fight.m_Camera.m_pPendingCamera = &fight.m_aCameras[r.m_u32From];
        b.UpdateCamera(&fight.m_Time);
        EXPECT_EQ(b.m_u32SelectedCamera, r.m_u32Selected) << r.m_szCase;
        IKCamera* const pWant = r.m_iPending < 0 ? nullptr : &fight.m_aCameras[r.m_iPending];
        EXPECT_EQ(fight.m_Camera.m_pPendingCamera, pWant) << r.m_szCase;
        fight.m_Camera.m_pActiveCamera = nullptr;
    }
}

// Each pass sets up one blocker alone, so either is shown to be enough. The leader stands at 50,
// well past the bound of 30, so distance alone would ask for the far camera; both the selection
// and the pending camera must stay untouched.
TEST(CKHkR5BossFight, TheCamerasStayWhileTheSystemIsOffOrTheServiceSwitches)
{
    for (bool bSwitching : {false, true})
    {
        SBossFight fight(c_FightRows, c_FightWords);
        auto& b = fight.m_Boss;
        b.m_afCameraDistances[0] = 30.0f;
        fight.Place({1, 1}, {1, 1});
        b.m_vLeader = KVec::Sub(fight.Position(), CVector3(0.0f, 0.0f, 50.0f));
        fight.m_Camera.m_pPendingCamera = &fight.m_aCameras[0];
        if (bSwitching)
        {
            fight.m_Camera.m_u32Flags |= CKSrvCamera::eFlagSwitchTransition;
        }
        else
        {
            b.m_u32BossFlags &= ~B::eFlagCameraSystem;
        }
        b.UpdateCamera(&fight.m_Time);
        EXPECT_EQ(b.m_u32SelectedCamera, 0u) << bSwitching;
        EXPECT_EQ(fight.m_Camera.m_pPendingCamera, &fight.m_aCameras[0]) << bSwitching;
    }
}

TEST(CKHkR5BossFight, OnlyAHeroesStrikeOnTheWeakPointOfARampagingBossWoundsItOnceAFrameAndNeverTheRiders)
{
    struct SRow
    {
        char const* m_szCase;
        uint8_t m_u8State;
        bool m_bFromRider;
        uint8_t m_u8Kind;
        uint16_t m_u16Properties;
        bool m_bContact;
        bool m_bWound;
    };
    // The first row meets every condition, and each row after it changes exactly one value. A
    // failing row therefore names the check that broke.
    SRow const aRows[] = {
        {"struck while rampaging", B::eHeroLinked, false, 3, 0x20, true, true},
        {"while lying", B::eOnGroundHurt, false, 3, 0x20, true, false},
        {"while idle", B::eStatic, false, 3, 0x20, true, false},
        {"by the rider", B::eHeroLinked, true, 3, 0x20, true, false},
        {"not an attack", B::eHeroLinked, false, 1, 0x20, true, false},
        {"not striking", B::eHeroLinked, false, 3, 0x00, true, false},
        {"no contact set", B::eHeroLinked, false, 3, 0x20, false, false},
    };
    for (SRow const& r : aRows)
    {
        SBossFight fight(c_FightRows, c_FightWords);
        auto& b = fight.m_Boss;
        fight.Place({1, 1}, {1, 1});
        b.m_u8LifePoints = 3;
        b.m_pRider = &fight.m_Hero0;
        b.m_u8State = r.m_u8State;
        kr5boss::CCountingParticles sparks, wound;
        b.m_apParticles[1] = &sparks;
        // Slot 6 is the effect UpdateHitPointFX watches: while it emits, that method waits for the
        // wound time to run out and then asks the iris to close.
        b.m_apParticles[6] = &wound;
        CKBoundingSphere blow, second;
        blow.m_pOwner = r.m_bFromRider ? static_cast<IKSerializable*>(&fight.m_Hero0) : &fight.m_Hero1;
        blow.m_ui8BVType = r.m_u8Kind;
        blow.m_ui16BVProperties = r.m_u16Properties;
        second.m_pOwner = &fight.m_Hero1;
        second.m_ui8BVType = 3;
        second.m_ui16BVProperties = 0x20;
        kr5boss::CContact first(&fight.m_aSpecial[1], &blow);
        first.m_bContact = r.m_bContact;
        first.m_vPoint = CVector3(1.0f, 2.0f, 3.0f);
        // The boss's volume is the first of the pair in one contact and the second in the other,
        // so code walking the list cannot assume which side is its own.
        kr5boss::CContact other(&second, &fight.m_aSpecial[1]);  // a second hero's blow the same frame
        // The second blow is linked only in the wounding row. In the others it would be a valid
        // strike by the other hero and would hide the refusal being tested.
        first.m_pNext = r.m_bWound ? &other : nullptr;
        fight.m_aSpecial[1].m_pCollisionResults = &first;
        // This clock value must come back as m_fLastWound. The weak point's closing is timed from
        // it, at m_fLastWound + m_fWoundTime.
        fight.m_Time.m_afTotals[IKTime::eGame] = 7.5f;
        b.UpdateBVCollision(&fight.m_Time);
        fight.m_aSpecial[1].m_pCollisionResults = nullptr;
        // Two valid blows in one frame take 3 lives to 2, not to 1.
        EXPECT_EQ(b.m_u8LifePoints, r.m_bWound ? 2 : 3) << r.m_szCase;
        EXPECT_EQ(b.m_sNews, r.m_bWound ? "h" : "") << r.m_szCase;
        EXPECT_EQ(b.m_u8State, r.m_bWound ? uint8_t(B::eHitByHero) : r.m_u8State) << r.m_szCase;
        // Started once each (a start reaches the bridge twice), whatever the second blow.
        EXPECT_EQ(sparks.m_uSwitches, r.m_bWound ? 2u : 0u) << r.m_szCase;
        EXPECT_EQ(wound.m_uSwitches, r.m_bWound ? 2u : 0u) << r.m_szCase;
        if (r.m_bWound)
        {
            // The sparks are moved to the contact point, whose z is 3, rather than left where
            // their node was.
            EXPECT_EQ(sparks.LocalMatrix().pos.z, 3.0f) << r.m_szCase;
            EXPECT_EQ(b.m_fLastWound, 7.5f) << r.m_szCase;
        }
        b.m_pRider = nullptr;
        b.m_apParticles[1] = b.m_apParticles[6] = nullptr;
    }
}

// Being hurt by a trap has two parts: the contact itself, which notifies the trap, sets the flag
// and state and aims the slide, and then the slide, which moves the boss only inside a time window
// and ends with an exact placement on the target.
TEST(CKHkR5BossFight, ATrapsVolumeHurtsTheBossOnlyWhenNotDownAndFromInsideTheArenaAndSlidesItOntoTheTrapsCell)
{
    struct SRow
    {
        char const* m_szCase;
        uint8_t m_u8State;
        bool m_bInside;
        bool m_bHurt;
    };
    SRow const aRows[] = {
        {"walking", B::eMoveFoward, true, true},
        {"idle", B::eStatic, true, true},
        {"hurt already", B::eHurt, true, false},
        {"lying", B::eOnGroundHurt, true, false},
        {"a trap off the arena", B::eStatic, false, false},
    };
    for (SRow const& r : aRows)
    {
        SBossFight fight(c_FightRows, c_FightWords, 0.65f);
        auto& b = fight.m_Boss;
        b.m_afTimings[B::eTimingHurtSlideStart] = 0.2f;
        b.m_afTimings[B::eTimingHurtSlideEnd] = 0.3f;
        fight.Place({1, 1}, {1, 3});
        kr5boss::CTestTrap trap;
        // The trap stands half a unit off the cell's centre on both axes. The target checked below
        // is the centre itself, so aiming at the trap's own position would fail.
        trap.m_vPosition = r.m_bInside ? KVec::Add(fight.Centre(1, 2), CVector3(0.5f, 0.0f, 0.5f))
                                       : CVector3(-50.0f, 0.0f, -50.0f);
        CKBoundingSphere trapVolume;
        trapVolume.m_pOwner = &trap;
        trapVolume.m_ui8BVType = 1;
        trapVolume.m_ui16BVProperties = 0x20;
        kr5boss::CContact touch(&fight.m_aBody[4], &trapVolume);
        fight.m_aBody[4].m_pCollisionResults = &touch;
        b.m_u8State = r.m_u8State;
        b.UpdateBVCollision(&fight.m_Time);
        fight.m_aBody[4].m_pCollisionResults = nullptr;
        // The trap is told of the hit exactly once when it hurts the boss and not at all when the
        // boss ignores it, so a refused contact does not use the trap up.
        EXPECT_EQ(trap.m_uImpacts, r.m_bHurt ? 1u : 0u) << r.m_szCase;
        EXPECT_EQ(bool(b.m_u32BossFlags & B::eFlagTrapped), r.m_bHurt) << r.m_szCase;
        EXPECT_EQ(b.m_u8State, r.m_bHurt ? uint8_t(B::eHurt) : r.m_u8State) << r.m_szCase;
        if (!r.m_bHurt)
        {
            b.m_u8State = B::c_u8NoState;
            continue;
        }
        CVector3 const vTarget = fight.Centre(1, 2);
        EXPECT_EQ(b.m_MovingPosition.m_vTarget, vTarget) << r.m_szCase;
        EXPECT_EQ(b.m_MovingPosition.m_fMaxSpeed, 30.0f);
        EXPECT_EQ(b.m_MovingPosition.m_fSpeed, 10.0f);
        EXPECT_EQ(b.m_MovingPosition.m_fAcceleration, 10.0f);
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[B::eAnimHurtByTrap]) << r.m_szCase;
        // It stands until timing 16, slides until 17, stands again, and
        // lands exactly on the cell's centre.
        std::vector<float> zs;
        CVector3 const vStart = fight.Position();
        // The cap of ten frames keeps a boss that never leaves eHurt from hanging the test. The
        // size check after the loop then protects the indexed reads.
        while (b.m_u8State == B::eHurt && zs.size() < 10)
        {
            fight.Frame();
            zs.push_back(fight.Position().z - vStart.z);
        }
        ASSERT_GE(zs.size(), 6u) << r.m_szCase;
        EXPECT_EQ(zs[0], 0.0f) << r.m_szCase;
        EXPECT_EQ(zs[1], 0.0f) << r.m_szCase;
        // Frames are 0.1 s, so the first two entries fall before the window, the next two inside
        // it and the fifth after it. At about 10 units a second, two frames cover only some 2
        // units, so reaching the target depends on the final placement and not on the slide.
        EXPECT_GT(zs[2], 0.0f) << r.m_szCase;
        EXPECT_GT(zs[3], zs[2]) << r.m_szCase;
        EXPECT_LT(zs[3], 10.0f) << r.m_szCase;  // short of the centre when the window closes
        EXPECT_EQ(zs[4], zs[3]) << r.m_szCase;
        EXPECT_EQ(b.m_u8State, B::eOnGroundHurt) << r.m_szCase;
        EXPECT_EQ(fight.Position(), vTarget) << r.m_szCase;
    }
}

// Covers the whole release: the throw computes the curve and detaches the hero in one update, the
// hero flies by himself, and after landing two further updates clear the request and then let him
// go.
TEST(CKHkR5BossFight, ARiderThrownOffLeapsFromTheSeatToFourUnitsBehindInHalfASecond)
{
    struct SRow
    {
        uint32_t m_u32Orientation;
        float m_fDx, m_fDz;
    };
    // Facing +X, −Z, −X, +Z: behind is −X, +Z, +X, −Z.
    for (SRow const r : {SRow{0, -4, 0}, SRow{1, 0, 4}, SRow{2, 4, 0}, SRow{3, 0, -4}})
    {
        SBossFight fight(c_FightRows, c_FightWords);
        auto& b = fight.m_Boss;
        fight.Place({1, 1}, {1, 1});
        float const afTurn[4] = {90.0f, 180.0f, -90.0f, 0.0f};  // from +Z
        b.SetOrientation(afTurn[r.m_u32Orientation]);
        ASSERT_EQ(b.GetOrientation(), r.m_u32Orientation);
        kr5boss::ScenePass(fight.m_Node);
        // On the seat: held, driven, under the seat's node.
        fight.m_Hero0.ExtTakeControl(&b, EHeroTakeControlPriority(1));
        fight.m_Hero0.ExtSetIAControl(true);
        fight.m_Hero0.ExtSetAnimControl(true);
        fight.m_Hero0.ExtSetDynamicControl(true);
        fight.m_SeatNode.AttachChild(&fight.m_Hero0.m_Node);
        b.m_pRider = &fight.m_Hero0;
        // Phase 2 with request 3 is a seated rider asked to leave. The update answers with phase 3
        // and request 4, which holds until the hero has landed.
        b.SetRiderPhase(2);
        b.SetRiderRequest(3);
        fight.m_Group.ExtSetManualSwitchDisabled(true);
        b.UpdateHerosState(&fight.m_Time);
        CVector3 const vBoss = fight.Position();
        CVector3 const vDrop(vBoss.x + r.m_fDx, vBoss.y, vBoss.z + r.m_fDz);  // no graph node: where it aims
        CVector3 const vSeat(vBoss.x, vBoss.y + 2.0f, vBoss.z);
        // Both inner points of the curve are this one point, straight above the drop. Facing +X
        // with the boss at (x, y, z), the curve runs from (x-4+4, y+2, z), the seat, through (x-4,
        // y+4, z) down to (x-4, y, z), so the hero clears the boss before he falls.
        CVector3 const vMiddle(vDrop.x, vSeat.y + 2.0f, vDrop.z);
        CVector3 const* pCurve = fight.m_Hero0.m_avCurve;
        EXPECT_EQ(pCurve[0], vSeat) << r.m_u32Orientation;
        EXPECT_EQ(pCurve[1], vMiddle) << r.m_u32Orientation;
        EXPECT_EQ(pCurve[2], vMiddle) << r.m_u32Orientation;
        EXPECT_EQ(pCurve[3], vDrop) << r.m_u32Orientation;
        EXPECT_EQ(fight.m_Hero0.m_fCurveDuration, 0.5f);
        // The hero must leave the seat's node at the start of the leap; still attached, he would
        // be carried along by the boss's movements during the flight.
        EXPECT_NE(fight.m_Hero0.m_Node.m_pParent, &fight.m_SeatNode);
        EXPECT_EQ(b.GetRiderPhase(), 3u);
        EXPECT_EQ(b.GetRiderRequest(), 4u);
        // Landed: request 0, then the rider is let go and the switch given back.
        fight.m_Hero0.Land();
        b.UpdateHerosState(&fight.m_Time);
        EXPECT_EQ(b.GetRiderRequest(), 0u);
        // The rider is still held after the first update, because clearing the request and
        // releasing him are separate steps. Code that reads m_pRider must allow for a landed hero
        // in between.
        EXPECT_EQ(b.m_pRider, &fight.m_Hero0);
        b.UpdateHerosState(&fight.m_Time);
        EXPECT_EQ(b.m_pRider, nullptr);
        EXPECT_EQ(fight.m_Hero0.ExtGetExternController(), nullptr);
        EXPECT_FALSE(fight.m_Group.ExtGetManualSwitchDisabled());
    }
}

// Requests go 1 to open and 3 to close; the phase follows through 1 opening, 2 open, 3 closing and
// 0 shut, and the request is set to the resting value once the move is done.
TEST(CKHkR5BossFight, TheIrisOpensWithItsClipAndLoopAndClosesPlayingItBackwards)
{
    SBossFight fight(c_FightRows, c_FightWords);
    auto& b = fight.m_Boss;
    fight.Place({1, 1}, {1, 1});
    CKSound& loop = fight.m_aSounds[B::eSoundWeakPointOpen];
    r5boss::SetField(b.m_u32Request, r5boss::c_uIrisShift, 1);
    fight.Frame();
    // With true, Field reads the phase word, with false the request word. The literal 11 is
    // c_uIrisShift, and the 13 used for the lever is c_uLeverShift.
    EXPECT_EQ(fight.Field(11, true), 1u);
    EXPECT_EQ(fight.m_WeakPoint.m_pNextAnimation, fight.m_apPartAnims[1]);
    EXPECT_EQ(b.m_sNews, "o");
    EXPECT_TRUE(loop.HasPlayingInstance());
    EXPECT_TRUE(loop.GetFlags() & CKSound::eFlagLoop);
    // The glow of the weak point shows while the iris is not shut.
    CSGLeaf glow0, glow1;
    b.m_apGlowNodes[0] = &glow0;
    b.m_apGlowNodes[1] = &glow1;
    int iOpening = 0;
    while (fight.Field(11, true) == 1 && iOpening < 10)
    {
        fight.Frame();
        ++iOpening;
    }
    EXPECT_EQ(iOpening, 3);  // the 0.3 s clip
    EXPECT_EQ(fight.Field(11, false), 2u);
    EXPECT_FALSE(glow1.m_ui32Flags & CSGLeaf::eFlagHidden);
    EXPECT_FALSE(glow0.m_ui32Flags & CSGLeaf::eFlagHidden);
    float const fOpen = fight.m_WeakPoint.m_fTime;
    r5boss::SetField(b.m_u32Request, r5boss::c_uIrisShift, 3);
    fight.Frame();
    // News letters are appended and never reset here, so "oc" also proves that opening was
    // announced only once over all the frames between.
    EXPECT_EQ(b.m_sNews, "oc");
    EXPECT_EQ(fight.Field(11, true), 3u);
    std::vector<float> times;
    while (fight.Field(11, true) == 3 && times.size() < 10)
    {
        fight.Frame();
        times.push_back(fight.m_WeakPoint.m_fTime);
    }
    // Two frames have run since the closing request, yet the clip has gone back by only one 0.1 s
    // step. It rewinds from the time it had reached, with no jump to either end.
    EXPECT_FLOAT_EQ(times[0], fOpen - 0.1f);
    EXPECT_EQ(fight.Field(11, false), 0u);
    EXPECT_FALSE(loop.HasPlayingInstance());
    EXPECT_TRUE(glow1.m_ui32Flags & CSGLeaf::eFlagHidden);
    // Dead, no glow at all.
    b.m_u8State = B::eDeath;
    // Only the glow step is called, so the assigned death state is not itself run. Node 0 goes
    // dark on death, while node 1 also follows the iris.
    b.UpdateGlow();
    EXPECT_TRUE(glow0.m_ui32Flags & CSGLeaf::eFlagHidden);
    b.m_apGlowNodes[0] = b.m_apGlowNodes[1] = nullptr;
}

TEST(CKHkR5BossFight, TheLeverIsPulledThroughItsClipsAndLetGoBackwardsToRest)
{
    SBossFight fight(c_FightRows, c_FightWords);
    auto& b = fight.m_Boss;
    fight.Place({1, 1}, {1, 1});
    r5boss::SetField(b.m_u32Request, r5boss::c_uLeverShift, 1);
    std::string sPhases;
    for (int i = 0; i < 12; ++i)
    {
        // The request is written before the frame runs and is answered in that same frame, so
        // index 5 of the string is already 3.
        if (i == 5)
        {
            r5boss::SetField(b.m_u32Request, r5boss::c_uLeverShift, 3);
        }
        fight.Frame();
        // The field is two bits wide, 0 to 3, so each frame adds exactly one digit and the
        // string's index is the frame number.
        sPhases += char('0' + fight.Field(13, true));
    }
    // Pulling (1) through the 0.3 s clip, pulled (2) on clip 2, then let go
    // (3) from the pulled clip's start: through at once, back to rest on clip 0.
    EXPECT_EQ(sPhases, "111223000000");
    EXPECT_EQ(fight.m_Lever.m_pNextAnimation, fight.m_apPartAnims[0]);
    EXPECT_EQ(fight.Field(13, false), 0u);
}

TEST(CKHkR5BossFight, AnIrisOrLeverAskedTheOtherWayHalfWayTurnsBackFromWhereItIs)
{
    struct SRow
    {
        char const* m_szCase;
        unsigned m_uShift;
        std::vector<std::pair<int, uint32_t>> m_Asks;  // frame, request
        char const* m_szPhases;  // after each frame
        char const* m_szNews;
    };
    // Reopening the iris shows 1 for two frames where a full opening takes three, since the clip
    // resumes part-way. Restarting it from the beginning would give a third 1. The lever rows
    // expect no news at all, as only the iris announces itself.
    SRow const aRows[] = {
        // Open, shut, and open again one frame into the shutting: forward from there.
        {"iris reopened", 11, {{0, 1}, {5, 3}, {7, 1}}, "111223311222", "oco"},
        {"lever let go while pulled in", 13, {{0, 1}, {2, 3}}, "113300000000", ""},
        {"lever pulled again while let go", 13, {{0, 1}, {2, 3}, {4, 1}}, "113311122222", ""},
    };
    for (SRow const& r : aRows)
    {
        SBossFight fight(c_FightRows, c_FightWords);
        auto& b = fight.m_Boss;
        fight.Place({1, 1}, {1, 1});
        std::string sPhases;
        for (int i = 0; i < 12; ++i)
        {
            for (auto const& [iFrame, u32Request] : r.m_Asks)
            {
                if (iFrame == i)
                {
                    r5boss::SetField(b.m_u32Request, r.m_uShift, u32Request);
                }
            }
            fight.Frame();
            sPhases += char('0' + fight.Field(r.m_uShift, true));
        }
        EXPECT_EQ(sPhases, r.m_szPhases) << r.m_szCase;
        EXPECT_EQ(b.m_sNews, r.m_szNews) << r.m_szCase;
        // Whichever way it ended, at 2 or at 0, the request must equal the phase. A request left
        // behind would start the movement again.
        EXPECT_EQ(fight.Field(r.m_uShift, false), fight.Field(r.m_uShift, true)) << r.m_szCase << ": request served";
    }
}

// Two heights instead of one keep a foot near the ground from switching up and down every frame,
// which would repeat whatever a footfall sets off.
TEST(CKHkR5BossFight, AFootGoesDownAtTheFootDownHeightUpAboveTheFootUpHeightAndAFootOffTheGroundStaysAsItIs)
{
    khero::CHeroGroundWorld world(true);  // the flat [-20, 20]^2 at 0, nothing beyond
    ASSERT_TRUE(world.Import());
    CKHkR5Boss boss;
    boss.SetDefaultState(false);
    boss.m_fFootDownDistance = 0.2f;
    boss.m_fFootUpDistance = 0.4f;
    CSGBranch node;
    CSGHotSpot aFeet[2];
    CKAABB aVolumes[2];
    for (unsigned u = 0; u < 2; ++u)
    {
        aFeet[u].m_pNode = &node;
        boss.m_apHotSpots[u] = &aFeet[u];
        boss.m_apBodyVolumes[u] = &aVolumes[u];
        // Bit 0x200 is set on a foot's volume while the foot is up and cleared while it is down,
        // so both volumes start out as raised feet.
        aVolumes[u].m_ui16BVProperties = 0x200;
    }
    // At 0.1 this foot is under the foot-down height of 0.2, but x = 30 lies outside the ground's
    // 20. Only the missing ground keeps it up.
    aFeet[1].m_v3Offset = CVector3(30.0f, 0.1f, 0.0f);  // over no ground
    // Foot 0's height each frame, and what the foot is afterwards (D down, U up).
    float const afHeights[] = {0.5f, 0.1f, 0.3f, 0.5f, 0.3f, 0.2f, -0.5f};
    std::string sFoot0, sVolume0;
    for (float fHeight : afHeights)
    {
        aFeet[0].m_v3Offset = CVector3(1.0f, fHeight, 1.0f);
        boss.UpdateGroundContact();
        sFoot0 += (boss.m_u32BossFlags & B::eFlagFoot0Down) ? 'D' : 'U';
        sVolume0 += (aVolumes[0].m_ui16BVProperties & 0x200) ? 'U' : 'D';
    }
    // Between the two heights a foot stays as it is; below the ground there is no contact.
    EXPECT_EQ(sFoot0, "UDDUUDD");
    EXPECT_EQ(sVolume0, sFoot0);
    EXPECT_FALSE(boss.m_u32BossFlags & B::eFlagFoot1Down);
    EXPECT_EQ(aVolumes[1].m_ui16BVProperties, 0x200);
    for (unsigned u = 0; u < 2; ++u)
    {
        boss.m_apHotSpots[u] = nullptr;
        boss.m_apBodyVolumes[u] = nullptr;
    }
}

TEST(CKHkR5BossFight, BreathingRisesWithTheLivesLostAndStopsOutsideIdleWalkingAndTurning)
{
    SBossFight fight(c_FightRows, c_FightWords);
    auto& b = fight.m_Boss;
    fight.Place({1, 1}, {1, 1});
    b.m_u8InitialLifePoints = 4;
    // Three of four lives are lost, for which the expected pitch is 1.6.
    b.m_u8LifePoints = 1;
    CKSound& breath = fight.m_aSounds[B::eSoundBreathing];
    b.UpdateGeneralSounds(&fight.m_Time);
    EXPECT_TRUE(breath.HasPlayingInstance());
    EXPECT_FLOAT_EQ(breath.GetPitch(), 1.6f);
    b.m_u8State = B::eAttackPunchStandard;
    b.UpdateGeneralSounds(&fight.m_Time);
    EXPECT_FALSE(breath.HasPlayingInstance());
    // A looping breath is left to itself.
    b.m_u8State = B::eEndMoveFoward;
    breath.SetLoop(true);
    b.UpdateGeneralSounds(&fight.m_Time);
    EXPECT_FALSE(breath.HasPlayingInstance());
}

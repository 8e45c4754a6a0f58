// The boss's attacks played frame by frame on an animated node whose clock
// the boss drives: where the charge stops and what follows, where the jump
// lands and what stands still meanwhile, how the fireballs are spaced, how
// the chain sweeps, and where the shots go.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5BossFight.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

// Named apart: the tests of this library build as one unit.
namespace r5bossattacktest
{
using kr5boss::SBossOnNode;
using B = CKHkR5Boss;

// Property words: 0 walk, 1 a wall, 2 walk with the wall ahead hurting, 3 a
// void, 4 walk with a trap.
std::vector<uint32_t> const c_Words = {0x001, 0x200, 0x081, 0x400, 0x101};

// Stands in for a real projectile type and keeps a record of what FireAt is given. The other
// overrides do nothing, so a shot sent through FireFrom would leave no trace in m_Fired.
class CShots : public IKProjectileType
{
public:
    void UpdateProjectilePosition(uint8_t, float) override {}
    void UpdateProjectileCollision(uint8_t, float) override {}
    bool IsProjectileNeedToBeKilled(uint8_t) override { return false; }
    void KillProjectile(uint8_t) override {}
    void ApplyTransform(uint8_t) override {}
    void FireFrom(CVector3 const&, CVector3 const&, float, IKSerializable*, CMatrix34*) override {}
    void FireAt(CVector3 const& a_vFrom, CVector3 const& a_vTarget, float a_fValue, IKSerializable*,
                CVector3 const*, float) override
    {
        // The vectors come in by reference and are copied here, so a test can read a shot after
        // the frames that fired it are over.
        m_Fired.push_back({a_vFrom, a_vTarget, a_fValue});
    }
    void ComputeBoundingCollision(uint8_t) override {}
    struct SShot
    {
        CVector3 m_vFrom, m_vTarget;
        float m_fValue;
    };
    std::vector<SShot> m_Fired;
};

// Frames until the boss leaves a_u8State (or a_iMax frames); the frames run.
int RunWhile(SBossOnNode& a_rFight, uint8_t a_u8State, int a_iMax = 200)
{
    int i = 0;
    // The state is read before each frame, so a boss that is not in a_u8State gives 0 and no frame
    // runs. A return of a_iMax may mean that the boss is still in the state, which is why callers
    // check m_u8State afterwards.
    for (; i < a_iMax && a_rFight.m_Boss.m_u8State == a_u8State; ++i)
    {
        a_rFight.Frame();
    }
    return i;
}

// SwitchState runs the attack's enter step at once, before any frame. Sequence values, timings,
// hot spots and the random seed must therefore be set before this call, and what the enter step
// leaves can be checked straight after it.
void Attack(SBossOnNode& a_rFight, uint8_t a_u8State)
{
    a_rFight.m_Boss.UpdateBehavior(&a_rFight.m_Time);  // the boss's and the leader's cells
    a_rFight.m_Boss.SwitchState(a_u8State);
}

// A sequence that only stands still: a 0.5 s jump, three fireballs 0.3 s
// apart after a 0.5 s charge, a chain sweeping 45 degrees each side in 1 s
// with a shot every 0.2 s.
void SetJumpAndShots(CKR5BossSequence& a_rSequence)
{
    a_rSequence.m_u32Flags = 0;
    a_rSequence.m_fJumpAirTime = 0.5f;
    a_rSequence.m_fFireBallChargeTime = 0.5f;
    a_rSequence.m_fFireBallShotInterval = 0.3f;
    a_rSequence.m_fFireBallAimSpeed = 3.0f;
    a_rSequence.m_u32FireBallShotCount = 3;
    // The half span is in degrees while the speeds below are in radians a second. The whole sweep
    // is 2 * 45 = 90 degrees, or 1.5707964 radians, so at that speed it takes 1 s.
    a_rSequence.m_fChainHalfSpan = 45.0f;
    // Fast enough to reach the start of the sweep in one step: a frame of 0.1 s allows 10 radians,
    // more than a full turn.
    a_rSequence.m_fChainTurnSpeed = 100.0f;
    a_rSequence.m_fChainSweepSpeed = 1.5707964f;
    a_rSequence.m_fChainShotInterval = 0.2f;
}

// Runs one charge for each kind of floor and checks the state that follows it and the place where
// the boss stops. The floor is a single column, so the row number is also the distance from the
// start in cells.
TEST(CKHkR5BossAttack, TheChargeStopsWhereTheFloorSaysAndEndsAsItSays)
{
    struct SRow
    {
        char const* m_szCase;
        char m_cRow2;       // the cell two ahead of the start
        char m_cRow1;       // the first cell ahead
        uint8_t m_u8End;
        // Also chooses the checks below. Row 3 means that the charge ran its full length; a
        // smaller row means that something stopped it early.
        uint8_t m_u8EndRow;  // where the boss stands, on the centre
    };
    // The boss on (0, 0) facing +Z; a charge of three cells.
    SRow const aRows[] = {
        {"open floor", '0', '0', B::eFallDown, 3},
        {"a wall two ahead", '1', '0', B::eTouchWall, 1},
        {"a hurting wall two ahead", '1', '2', B::eHurt, 1},
        {"a void two ahead", '3', '0', B::eFallDown, 1},
    };
    for (SRow const& r : aRows)
    {
        // Each string is one row along +Z and each character picks an entry of c_Words. For the
        // void case the rows become 0, 0, 3, 0, 0, 0, so the charge must end on row 1, the last
        // floor before the void.
        std::vector<std::string> rows = {"0", "0", "0", "0", "0", "0"};
        rows[1][0] = r.m_cRow1;
        rows[2][0] = r.m_cRow2;
        SBossOnNode fight(rows, c_Words);
        fight.m_Sequence.m_u32Flags = 0;
        fight.m_Sequence.m_u32ChargeLength = 3;
        // With frames of 0.1 s and cells 10 units wide, 20 to 40 units a second is 2 to 4 units a
        // frame. The boss needs several frames for each cell and cannot step over one.
        fight.m_Sequence.m_fChargeStartSpeed = 20.0f;
        fight.m_Sequence.m_fChargeMaxSpeed = 40.0f;
        fight.m_Sequence.m_fChargeAcceleration = 20.0f;
        // The leader stands on row 5, past the three cells of the charge, so the charge length
        // ends the open run before the boss gets to the leader.
        fight.Place({0, 0}, {0, 5});
        Attack(fight, B::eAttackPicked);
        RunWhile(fight, B::eAttackPicked);
        EXPECT_EQ(fight.m_Boss.m_u8State, r.m_u8End) << r.m_szCase;
        // The open floor and the void both end in eFallDown, so the state alone does not tell them
        // apart and the row is tested too. The full run is checked by cells crossed and not by an
        // exact position.
        if (r.m_u8End == B::eFallDown && r.m_u8EndRow == 3)
        {
            EXPECT_EQ(fight.m_Boss.m_u32CellsCrossed, 3u) << r.m_szCase;
            EXPECT_EQ(fight.m_Boss.m_BossCell, CPFCellIndex({0, 3})) << r.m_szCase;
        }
        else
        {
            CVector3 const vCentre = fight.Centre(0, r.m_u8EndRow);
            // Compared exactly, not within a tolerance: a charge that is stopped must put the boss
            // on the centre itself. Stopping at the end of a frame's step would leave it a little
            // before or after.
            EXPECT_EQ(fight.Position().z, vCentre.z) << r.m_szCase;
            EXPECT_EQ(fight.Position().x, vCentre.x) << r.m_szCase;
        }
        // However the charge ends, it must clear the attack kind and raise the leader-changed
        // flag.
        EXPECT_EQ(fight.m_Boss.GetAttackKind(), 0u) << r.m_szCase;
        EXPECT_TRUE(fight.m_Boss.m_u32BossFlags & B::eFlagLeaderChanged) << r.m_szCase;
    }
}

// Drives UpdatePosition by hand for one step, with no attack running, so only the moving
// position's own rule for reaching its target is tested. Each facing runs along a different axis
// or sign, and a comparison that is right for +Z can be wrong for -Z.
TEST(CKHkR5BossAttack, TheMovingPositionStopsOnATargetItHasPassedAlongEachFacing)
{
    struct SFacing
    {
        uint32_t m_u32Orientation;
        CVector3 m_vAt;
    };
    // The orientation index goes with a direction: 0 is +X, 1 is -Z, 2 is -X and 3 is +Z. The
    // chain test further down pairs the same indices with turns in degrees from +Z.
    SFacing const aFacings[] = {
        {0, CVector3(1.0f, 0.0f, 0.0f)},
        {1, CVector3(0.0f, 0.0f, -1.0f)},
        {2, CVector3(-1.0f, 0.0f, 0.0f)},
        {3, CVector3(0.0f, 0.0f, 1.0f)},
    };
    // A target ahead is walked towards one step; one left behind (a trap's
    // centre the charge ran past) is taken at once.
    for (SFacing const& f : aFacings)
    {
        // 10 units ahead is far more than one step covers, and -1 puts the target one unit behind
        // the boss.
        for (float fAhead : {10.0f, -1.0f})
        {
            SBossOnNode fight({"000", "000", "000"}, c_Words);
            fight.Place({1, 1}, {1, 2});
            B& boss = fight.m_Boss;
            // Set directly, without turning the node, because the step under test goes by this
            // index.
            boss.m_u32OrientationIndex = f.m_u32Orientation;
            CVector3 const vStart = fight.Centre(1, 1);
            // Gives the point a_fD units from the start along the facing; a negative distance lies
            // behind.
            auto Along = [&](float a_fD) {
                return CVector3(vStart.x + f.m_vAt.x * a_fD, vStart.y, vStart.z + f.m_vAt.z * a_fD);
            };
            boss.m_MovingPosition.m_vCurrent = vStart;
            boss.m_MovingPosition.m_vTarget = Along(fAhead);
            // With the speed already at its maximum and no acceleration, one frame of 0.1 s moves
            // exactly 1.0 * 0.1 = 0.1 units.
            boss.m_MovingPosition.m_fSpeed = boss.m_MovingPosition.m_fMaxSpeed = 1.0f;
            boss.m_MovingPosition.m_fAcceleration = 0.0f;
            boss.UpdatePosition(&fight.m_Time);
            // UpdatePosition is called outside Frame, so the scene pass is run by hand before the
            // position is read.
            kr5boss::ScenePass(fight.m_Node);
            // For the target at 10 the boss must be at 0.1 after the step. For the target at -1 it
            // must be at -1, the target itself, and not at 0.1, further away from it.
            CVector3 const vExpected = fAhead > 0.0f ? Along(0.1f) : Along(fAhead);
            CVector3 const vAt = fight.Position();
            EXPECT_NEAR(vAt.x, vExpected.x, 1e-4f) << f.m_u32Orientation << " " << fAhead;
            EXPECT_NEAR(vAt.z, vExpected.z, 1e-4f) << f.m_u32Orientation << " " << fAhead;
        }
    }
}

TEST(CKHkR5BossAttack, TheChargesRunningSoundStartsAtHalfPitchAndRisesAHundredthAFrame)
{
    kr5boss::SBossFight fight({"0", "0", "0", "0", "0", "0"}, c_Words);
    fight.m_Sequence.m_u32Flags = 0;
    fight.m_Sequence.m_u32ChargeLength = 3;
    fight.m_Sequence.m_fChargeStartSpeed = 20.0f;
    fight.m_Sequence.m_fChargeMaxSpeed = 40.0f;
    fight.m_Sequence.m_fChargeAcceleration = 20.0f;
    fight.m_Boss.m_afTimings[B::eTimingChargeSound] = 0.15f;  // from the second frame of the wind-up
    fight.Place({0, 0}, {0, 5});
    Attack(fight, B::eAttackPicked);
    CKSound* const pRun = fight.m_Boss.GetBossSound(B::eSoundChargeRun);
    ASSERT_NE(pRun, nullptr);
    std::vector<float> vPitches;  // each frame it plays, as the frame left it
    for (int i = 0; i < 200 && fight.m_Boss.m_u8State == B::eAttackPicked; ++i)
    {
        fight.Frame();
        // The state is tested again after the frame, because the frame that ends the charge also
        // stops the sound and must not add a pitch to the list.
        if (fight.m_Boss.m_u8State == B::eAttackPicked && pRun->HasPlayingInstance())
        {
            vPitches.push_back(pRun->GetPitch());
        }
    }
    // Three values give at least two differences to check. With an empty list the next line would
    // read past its end.
    ASSERT_GE(vPitches.size(), 3u);
    // The first frame that plays still shows the starting pitch; the rise begins with the next
    // one, giving 0.50, 0.51, 0.52 and so on.
    EXPECT_FLOAT_EQ(vPitches[0], 0.5f);
    for (size_t u = 1; u < vPitches.size(); ++u)
    {
        EXPECT_NEAR(vPitches[u] - vPitches[u - 1], 0.01f, 1e-5f) << u;
    }
    EXPECT_FALSE(pRun->HasPlayingInstance()) << "stopped when the charge ends";
}

// The trap lies on the first cell ahead, so the charge must stop there after one of its three
// cells and drop the trap once.
TEST(CKHkR5BossAttack, AnArmedTrapOnTheFirstCellStopsTheChargeOnItsCentre)
{
    SBossOnNode fight({"0", "4", "0", "0", "0"}, c_Words);
    fight.m_Sequence.m_u32Flags = 0;
    fight.m_Sequence.m_u32ChargeLength = 3;
    fight.m_Sequence.m_fChargeStartSpeed = 20.0f;
    fight.m_Sequence.m_fChargeMaxSpeed = 40.0f;
    fight.m_Sequence.m_fChargeAcceleration = 20.0f;
    kr5boss::CTestTrap trap;
    trap.m_u8State = 1;
    // The cell keeps a bare pointer, so the trap has to stay in scope for as long as frames run.
    fight.m_Arena.Cell(0, 1).m_pTrap = &trap;
    fight.Place({0, 0}, {0, 4});
    Attack(fight, B::eAttackPicked);
    // The boss may wait on the centre in the same state, so the cap of 30 frames, 3 s, is what
    // bounds the run. The number of frames is not used.
    RunWhile(fight, B::eAttackPicked, 30);
    // The trap's fall hurts the boss; until it does, the boss stands on the centre.
    EXPECT_EQ(trap.m_uDrops, 1u);
    EXPECT_EQ(fight.m_Boss.m_BossCell, CPFCellIndex({0, 1}));
    EXPECT_EQ(fight.Position().z, fight.Centre(0, 1).z);
}

// Follows a jump from take-off to landing. The landing place must be fixed when the attack begins,
// and the node's clock and the camera flag must be held in the air and released afterwards.
TEST(CKHkR5BossAttack, TheJumpLandsWhereTheLeaderStoodWithTheClockAndCamerasStoppedInTheAir)
{
    SBossOnNode fight({"000", "000", "000", "000"}, c_Words);
    fight.m_Sequence.m_u32Flags = 0;
    fight.m_Sequence.m_fJumpAirTime = 0.5f;
    fight.Place({1, 0}, {2, 3});
    Attack(fight, B::eAttackJump);
    // Moved after Attack has run the enter step. A jump that followed the leader would land near
    // (0, 1) and not on (2, 3).
    fight.Lead({0, 1});  // the leader runs off once the jump has begun
    int iAir = 0;
    bool bStill = true;
    // Negative until the first frame in the air, which has no earlier clock value to be compared
    // with.
    float fClock = -1.0f;
    for (int i = 0; i < 100 && fight.m_Boss.m_u8State == B::eAttackJump; ++i)
    {
        // Read before the frame runs, so iAir counts the frames that begin in the air, the landing
        // one among them: 0.5 s at 0.1 s a frame is 5, plus 1 makes 6.
        if (fight.m_Boss.GetAttackSubPhase() == 1)
        {
            ++iAir;
            EXPECT_FALSE(fight.m_Boss.m_u32BossFlags & B::eFlagCameraSystem);
            // Exact equality is meant: a stopped clock keeps the same value, and even a tiny
            // advance counts as a failure.
            bStill = bStill && (fClock < 0.0f || fight.m_Node.m_fTime == fClock);
            fClock = fight.m_Node.m_fTime;
        }
        fight.Frame();
    }
    EXPECT_EQ(fight.m_Boss.m_u8State, B::eStatic);
    EXPECT_EQ(iAir, 6);  // the air time in frames, and the frame that lands
    EXPECT_TRUE(bStill);
    EXPECT_EQ(fight.Position().x, fight.Centre(2, 3).x);
    EXPECT_EQ(fight.Position().z, fight.Centre(2, 3).z);
    // Both must be undone by the end of the jump, or the camera flag would stay cleared and the
    // animation frozen in the states that follow.
    EXPECT_TRUE(fight.m_Boss.m_u32BossFlags & B::eFlagCameraSystem);
    EXPECT_FALSE(fight.m_Boss.m_u32BossFlags & B::eFlagAnimationFrozen);
}

TEST(CKHkR5BossAttack, FireballsAreSpacedByTheirIntervalAndNoneGoesWhenTheLeaderGetsBehind)
{
    struct SRow
    {
        char const* m_szCase;
        bool m_bBehind;  // the leader walks behind during the charge
        // An interval of 0.3 s is three frames of 0.1 s, so three shots fall on frames 0, 3 and 6.
        // An empty list means that the attack must end without firing at all.
        std::vector<int> m_Shots;  // frames of the shots, from the first
    };
    SRow const aRows[] = {
        {"ahead", false, {0, 3, 6}},
        {"walks behind", true, {}},
    };
    for (SRow const& r : aRows)
    {
        SBossOnNode fight({"000", "000", "000", "000"}, c_Words);
        fight.m_Sequence.m_u32Flags = 0;
        fight.m_Sequence.m_fFireBallChargeTime = 0.5f;
        fight.m_Sequence.m_fFireBallShotInterval = 0.3f;
        fight.m_Sequence.m_fFireBallAimSpeed = 3.0f;
        fight.m_Sequence.m_u32FireBallShotCount = 3;
        fight.Place({1, 1}, {1, 3});
        Attack(fight, B::eAttackProjectilFireball);
        // One frame runs with the leader still ahead, so the attack has properly begun. Row 0 is
        // then behind the boss, which stands on row 1 facing +Z.
        if (r.m_bBehind)
        {
            fight.Frame();
            fight.Lead({1, 0});
        }
        std::vector<int> shots;
        int iFirst = -1;
        uint32_t u32Shots = 0;
        for (int i = 0; i < 100 && fight.m_Boss.m_u8State == B::eAttackProjectilFireball; ++i)
        {
            fight.Frame();
            // A shot is noticed by the change in the counter, so two shots in one frame would show
            // as a single entry and fail the comparison of the lists.
            if (fight.m_Boss.m_u32ShotsFired != u32Shots)
            {
                u32Shots = fight.m_Boss.m_u32ShotsFired;
                iFirst = iFirst < 0 ? i : iFirst;
                // Counted from the first shot, so the length of the charge before it does not
                // affect the expected numbers.
                shots.push_back(i - iFirst);
            }
        }
        EXPECT_EQ(fight.m_Boss.m_u8State, B::eStatic) << r.m_szCase;
        EXPECT_EQ(shots, r.m_Shots) << r.m_szCase;
        EXPECT_FALSE(fight.m_Boss.m_u32BossFlags & B::eFlagAnimationFrozen) << r.m_szCase;
        // A wait left over would delay the first shot of a later attack.
        EXPECT_EQ(fight.m_Boss.m_fProjectileWait, 0.0f) << r.m_szCase;
    }
}

// Turns each attack into one line of text, made of the sounds in the order they were played with
// their pitches, and compares it with the expected line. A missing, extra or misplaced sound
// therefore shows up in the same way.
TEST(CKHkR5BossAttack, EachAttackPlaysItsSoundsInTurnAndTheChainRaisesItsSweepsPitchAtEachShot)
{
    struct SRow
    {
        uint8_t m_u8Attack;
        char const* m_szSounds;  // as played, with the sweep's pitch after each chain shot
    };
    SRow const aRows[] = {
        {B::eAttackPunchStandard, "s1@1.00 s2@1.00"},
        {B::eAttackPunchDouble, "s3@1.00 s4@1.00 s5@1.00"},
        {B::eAttackJump, "s27@1.00 s28@1.00 s29@1.00 s30@1.00"},  // the last, the landing's wave
        {B::eAttackProjectilFireball, "s9@1.00 s8@1.00 s10@1.00 s10@1.00 s10@1.00"},
        {B::eAttackProjectilChain, "s11@1.00 s12@1.00 >1.10 s12@1.00 >1.20 s12@1.00 >1.30 s12@1.00 >1.40"},
    };
    for (SRow const& r : aRows)
    {
        kr5boss::SBossFight fight({"000", "000", "000", "000"}, c_Words, 0.6f);
        SetJumpAndShots(fight.m_Sequence);
        for (uint32_t u : {B::eTimingPunchImpact, B::eTimingDoublePunchWindUp, B::eTimingDoublePunchSecondSound,
                           B::eTimingDoublePunchImpact, B::eTimingDoublePunchEnd, B::eTimingJumpSound})
        {
            // Spreads the timings by their index, the first at 0.1 s, the next at 0.2 s and so on,
            // so that no two fall on the same moment and the order of the sounds is definite.
            fight.m_Boss.m_afTimings[u] = 0.1f * float(u + 1);
        }
        fight.m_Boss.m_afTimings[B::eTimingJumpSound] = 0.2f;  // before the take-off ends
        CSGHotSpot spot;  // where both kinds of shot leave from
        spot.m_pNode = &fight.m_Node;
        fight.m_Boss.m_apHotSpots[16] = fight.m_Boss.m_apHotSpots[21] = &spot;
        fight.Place({1, 0}, {1, 3});
        // Collecting starts at the end of the log as it is now, so anything logged while the fight
        // was set up is left out.
        size_t uLog = fight.m_Host.m_Log.size();
        std::string sSounds;
        uint32_t u32Shots = 0;
        auto Collect = [&] {
            for (; uLog < fight.m_Host.m_Log.size(); ++uLog)
            {
                std::string const& sEntry = fight.m_Host.m_Log[uLog];
                // A match at position 0 only, so just entries that begin with "play s" count. For
                // "play s27", substr(6) gives the number 27 and substr(5) the name s27.
                if (sEntry.rfind("play s", 0) != 0)
                {
                    continue;
                }
                int const iSound = std::stoi(sEntry.substr(6));
                if (iSound == B::eSoundBreathing || iSound == B::eSoundWeakPointOpen)
                {
                    continue;  // the boss's own, whatever it does
                }
                char szPitch[16];
                // This is the pitch at the time of collecting, not at the moment of playing.
                // Collect must therefore run after every frame, before a later one changes the
                // pitch.
                std::snprintf(szPitch, sizeof szPitch, "@%.2f", double(fight.m_aSounds[iSound].GetPitch()));
                sSounds += (sSounds.empty() ? "" : " ") + sEntry.substr(5) + szPitch;
            }
            // Comes after the loop over the log, so the sweep's new pitch is written behind the
            // sound of the shot that raised it.
            if (fight.m_Boss.m_u32ShotsFired != u32Shots && r.m_u8Attack == B::eAttackProjectilChain)
            {
                u32Shots = fight.m_Boss.m_u32ShotsFired;
                char szPitch[16];
                std::snprintf(szPitch, sizeof szPitch, " >%.2f", double(fight.m_aSounds[B::eSoundChainSweep].GetPitch()));
                sSounds += szPitch;
            }
        };
        Attack(fight, r.m_u8Attack);
        // Sounds played by the enter step are already in the log before the first frame.
        Collect();
        for (int i = 0; i < 100 && fight.m_Boss.m_u8State == r.m_u8Attack; ++i)
        {
            fight.Frame();
            Collect();
        }
        EXPECT_EQ(fight.m_Boss.m_u8State, B::eStatic) << int(r.m_u8Attack);
        EXPECT_EQ(sSounds, r.m_szSounds) << int(r.m_u8Attack);
        // The spot is declared after the fight and so is destroyed before it. The pointers are
        // cleared first, so the boss is not left holding the address of a dead object.
        fight.m_Boss.m_apHotSpots[16] = fight.m_Boss.m_apHotSpots[21] = nullptr;
    }
}

// The direction of the sweep is drawn at random, so both directions are forced through the seed.
// Either way the aim must cover the same arc, fire the same number of shots and come back to
// straight ahead.
TEST(CKHkR5BossAttack, TheChainSweepsHalfItsSpanEachSideOfTheLeaderEitherWay)
{
    for (bool bBack : {false, true})
    {
        SBossOnNode fight({"000", "000", "000", "000"}, c_Words);
        fight.m_Sequence.m_u32Flags = 0;
        fight.m_Sequence.m_fChainHalfSpan = 45.0f;
        fight.m_Sequence.m_fChainTurnSpeed = 100.0f;  // at the start at once
        fight.m_Sequence.m_fChainSweepSpeed = 1.5707964f;  // the sweep lasts 1 s
        fight.m_Sequence.m_fChainShotInterval = 0.2f;
        fight.Place({1, 0}, {1, 3});
        // A seed whose first draw goes the wanted way.
        unsigned uSeed = 1;
        for (;; ++uSeed)
        {
            std::srand(uSeed);
            if (((std::rand() & 0x8000) != 0) == bBack)
            {
                break;
            }
        }
        // The search has used up the first draw. Seeding again gives the same draw to the enter
        // step, which Attack runs next; anything that called rand in between would upset the
        // direction.
        std::srand(uSeed);
        Attack(fight, B::eAttackProjectilChain);
        float const fQuarter = 0.78539819f;
        // Straight ahead is a quarter turn here, 1.5707964. With 45 degrees each side the sweep
        // runs from 0.785 to 2.356, or from 2.356 to 0.785 when it goes back.
        EXPECT_NEAR(fight.m_Boss.m_Aim.m_fTarget, bBack ? 3.0f * fQuarter : fQuarter, 1e-5f);
        EXPECT_NEAR(fight.m_Boss.m_fSweepEnd, bBack ? fQuarter : 3.0f * fQuarter, 1e-5f);
        // Both start outside the range of the sweep, so the first frame replaces them.
        float fLow = 10.0f;
        float fHigh = -10.0f;
        for (int i = 0; i < 100 && fight.m_Boss.m_u8State == B::eAttackProjectilChain; ++i)
        {
            fight.Frame();
            fLow = std::min(fLow, fight.m_Boss.m_Aim.m_fCurrent);
            fHigh = std::max(fHigh, fight.m_Boss.m_Aim.m_fCurrent);
        }
        EXPECT_EQ(fight.m_Boss.m_u8State, B::eStatic) << bBack;
        // The extremes must match the two ends closely, so the aim has to reach each end and may
        // not overshoot it in any frame.
        EXPECT_NEAR(fLow, fQuarter, 1e-5f) << bBack;
        EXPECT_NEAR(fHigh, 3.0f * fQuarter, 1e-5f) << bBack;
        // One shot per interval over the 1 s sweep.
        EXPECT_EQ(fight.m_Boss.m_u32ShotsFired, 4u) << bBack;
        EXPECT_EQ(fight.m_Boss.m_Aim.m_fCurrent, 1.5707964f) << bBack;
    }
}

// Checks real shot directions in world space for all four facings, with the leader to the left and
// to the right. A sign error in one facing, or a mirrored side, would send the shots about 53
// degrees wide of the leader.
TEST(CKHkR5BossAttack, TheChainShootsTowardsTheLeaderWhicheverWayTheBossFacesAndWhicheverSideTheLeaderIs)
{
    struct SFacing
    {
        float m_fTurn;  // from +Z
        uint32_t m_u32Orientation;
    };
    SFacing const aFacings[] = {{0.0f, 3}, {90.0f, 0}, {-90.0f, 2}, {180.0f, 1}};
    for (SFacing const& f : aFacings)
    {
        for (float fSide : {-1.0f, 1.0f})
        {
            SBossOnNode fight({"00000", "00000", "00000", "00000", "00000"}, c_Words);
            CShots chain;
            CSGHotSpot spot;
            spot.m_pNode = &fight.m_Node;
            auto& boss = fight.m_Boss;
            boss.m_apProjectileTypes[1] = &chain;
            // Shots leave from this spot, which hangs on the boss's own node.
            boss.m_apHotSpots[16] = &spot;
            fight.m_Sequence.m_u32Flags = 0;
            fight.m_Sequence.m_fChainHalfSpan = 5.0f;  // a narrow sweep about the leader
            fight.m_Sequence.m_fChainTurnSpeed = 100.0f;
            // Twice the 5 degree half span is 10 degrees, or 0.17453292 radians, so this sweep
            // also lasts 1 s.
            fight.m_Sequence.m_fChainSweepSpeed = 0.17453292f;  // 10 degrees in 1 s
            fight.m_Sequence.m_fChainShotInterval = 0.2f;
            fight.Place({2, 2}, {2, 4});
            boss.SetOrientation(f.m_fTurn);
            // The turn has to reach the node before the boss's frame is read, since the leader is
            // placed along those axes.
            kr5boss::ScenePass(fight.m_Node);
            ASSERT_EQ(boss.GetOrientation(), f.m_u32Orientation);
            CVector3 vRight, vAt, vBoss;
            boss.GetBossFrame(vRight, vAt, vBoss);
            // Two cells ahead and one to the side: about 27 degrees off the facing.
            boss.m_vLeader = CVector3(vBoss.x + vAt.x * 20.0f + vRight.x * fSide * 10.0f, vBoss.y,
                                      vBoss.z + vAt.z * 20.0f + vRight.z * fSide * 10.0f);
            Attack(fight, B::eAttackProjectilChain);
            RunWhile(fight, B::eAttackProjectilChain);
            EXPECT_EQ(boss.m_u8State, B::eStatic);
            // Without this check a run with no shots would pass, as the loop below would have
            // nothing to compare.
            ASSERT_FALSE(chain.m_Fired.empty()) << f.m_u32Orientation << " " << fSide;
            // With x first and z second the angle is measured from +Z, and the shots below are
            // measured in the same way.
            float const fLeaderAngle = std::atan2(boss.m_vLeader.x - vBoss.x, boss.m_vLeader.z - vBoss.z);
            for (CShots::SShot const& shot : chain.m_Fired)
            {
                float const fShot = std::atan2(shot.m_vTarget.x - vBoss.x, shot.m_vTarget.z - vBoss.z);
                float fOff = std::fabs(fShot - fLeaderAngle);
                // Angles jump from pi to -pi when the direction is near -Z. For 3.1 and -3.1 the
                // plain difference is 6.2, and the wrapped one is about 0.08.
                fOff = std::min(fOff, 6.2831853f - fOff);
                // 5 degrees is 0.087 radians, so 0.1 leaves a little room for rounding and for the
                // aim's steps.
                EXPECT_LT(fOff, 0.1f) << f.m_u32Orientation << " " << fSide;  // within the span, 5 degrees
            }
            boss.m_apProjectileTypes[1] = nullptr;
            boss.m_apHotSpots[16] = nullptr;
        }
    }
}

// Calls ShootProjectile directly. The first kind takes its third argument as the target point; the
// second takes it as a direction and works out the point from the boss's position and the leader's
// distance.
TEST(CKHkR5BossAttack, ShotsGoFromTheirSourceToTheLeaderOrAlongTheSweepAtTheBossesHeight)
{
    SBossOnNode fight({"000", "000", "000", "000"}, c_Words);
    CShots fireballs;
    CShots chain;
    fight.m_Boss.m_apProjectileTypes[0] = &fireballs;
    fight.m_Boss.m_apProjectileTypes[1] = &chain;
    // Set before Place, so the boss stands at this height. On a floor at 0, an aim that wrongly
    // used height 0 would still pass the check on y below.
    fight.m_Arena.m_Grid.m_vOrigin.y = 20.0f;  // a floor above the ground
    fight.Place({1, 0}, {1, 3});
    CVector3 const vBoss = fight.Position();
    CVector3 const vSource(1.0f, 2.0f, 3.0f);
    fight.m_Boss.ShootProjectile(5, vSource, CVector3(7.0f, 8.0f, 9.0f), 2.5f);
    fight.m_Boss.ShootProjectile(6, vSource, CVector3(1.0f, 0.0f, 0.0f), 4.0f);
    // Must leave both records alone, which is why each is expected to hold exactly one shot.
    fight.m_Boss.ShootProjectile(4, vSource, CVector3(), 1.0f);  // no such kind
    ASSERT_EQ(fireballs.m_Fired.size(), 1u);
    ASSERT_EQ(chain.m_Fired.size(), 1u);
    EXPECT_EQ(fireballs.m_Fired[0].m_vTarget, CVector3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(fireballs.m_Fired[0].m_fValue, 2.5f);
    CVector3 const& vAim = chain.m_Fired[0].m_vTarget;
    EXPECT_EQ(chain.m_Fired[0].m_vFrom, vSource);
    // The direction is one unit along +X and the leader is 3 cells of 10 units away, so the aim
    // point lies 30 units along X from the boss and not from the shot's source.
    EXPECT_FLOAT_EQ(vAim.x, vBoss.x + 30.0f);  // as far as the leader, three cells away
    EXPECT_EQ(vAim.y, vBoss.y);
    EXPECT_NE(vBoss.y, 0.0f);
    EXPECT_EQ(vAim.z, vBoss.z);
    EXPECT_TRUE(fight.m_Boss.m_u32BossFlags & B::eFlagProjectileFired);
    fight.m_Boss.m_apProjectileTypes[0] = fight.m_Boss.m_apProjectileTypes[1] = nullptr;
}

// Plays both punches to the end and watches the request, the impact flag and the aim on the way.
// The leader runs behind the boss part of the way through, which must not pull the body round.
TEST(CKHkR5BossAttack, PunchesStrikeOnceAndHandTheChoiceBack)
{
    for (uint8_t u8Punch : {B::eAttackPunchStandard, B::eAttackPunchDouble})
    {
        SBossOnNode fight({"000", "000", "000"}, c_Words, 0.6f);  // the strike outlasts the timings
        fight.m_Sequence.m_u32Flags = 0;
        // 0.5 radians a second is 0.05 a frame, while the leader on (2, 2) is about 0.46 radians
        // to the side. The aim is therefore still moving when the impact comes, and any tracking
        // after it would show.
        fight.m_Sequence.m_fDoublePunchAimSpeed = 0.5f;  // still turning at the impact
        for (uint32_t u : {B::eTimingPunchImpact, B::eTimingDoublePunchWindUp, B::eTimingDoublePunchSecondSound,
                           B::eTimingDoublePunchImpact, B::eTimingDoublePunchEnd})
        {
            fight.m_Boss.m_afTimings[u] = 0.1f * float(u + 1);
        }
        fight.m_Boss.m_afTimings[B::eTimingDoublePunchEnd] = 0.8f;  // frames between the impact and the end
        fight.Place({1, 0}, {2, 2});
        // A request is the state's number less 4. The enter step must use it up, leaving the
        // request at 0 and the same number as the attack kind.
        fight.m_Boss.SetAttackRequest(uint32_t(u8Punch) - 4);
        Attack(fight, u8Punch);
        EXPECT_EQ(fight.m_Boss.GetAttackRequest(), 0u) << int(u8Punch);
        EXPECT_EQ(fight.m_Boss.GetAttackKind(), uint32_t(u8Punch) - 4) << int(u8Punch);
        // Any value other than 0 will do: it shows that the end of the punch really resets the
        // wait.
        fight.m_Boss.m_fAttackWait = 5.0f;
        bool bImpact = false;
        bool bBehind = false;
        float fAimAtImpact = -1.0f;
        float fHighestTarget = 0.0f;
        for (int i = 0; i < 100 && fight.m_Boss.m_u8State == u8Punch; ++i)
        {
            fight.Frame();
            fHighestTarget = std::max(fHighestTarget, fight.m_Boss.m_Aim.m_fTarget);
            // Checked after the frame, so the leader moves only once the second phase has been
            // reached, and only one time.
            if (!bBehind && fight.m_Boss.GetAttackSubPhase() == 1)
            {
                fight.Lead({1, 0}, 0.0f, -15.0f);  // out of the tracked half once the wind-up is over
                bBehind = true;
            }
            bool const bNow = (fight.m_Boss.m_u32BossFlags & B::eFlagImpactLaunched) != 0;
            // Keeps the aim from the first frame that shows the impact; later frames are compared
            // with it.
            if (bNow && !bImpact)
            {
                fAimAtImpact = fight.m_Boss.m_Aim.m_fCurrent;
            }
            if (bNow && u8Punch == B::eAttackPunchDouble && fight.m_Boss.GetAttackSubPhase() == 1)
            {
                EXPECT_EQ(fight.m_Boss.m_Aim.m_fCurrent, fAimAtImpact);  // no tracking after the impact
            }
            bImpact = bImpact || bNow;
        }
        EXPECT_TRUE(bImpact) << int(u8Punch);
        EXPECT_EQ(fight.m_Boss.m_u8State, B::eStatic) << int(u8Punch);
        EXPECT_EQ(fight.m_Boss.GetAttackKind(), 0u) << int(u8Punch);
        EXPECT_EQ(fight.m_Boss.m_fAttackWait, 0.0f) << int(u8Punch);
        EXPECT_FALSE(fight.m_Boss.m_u32BossFlags & B::eFlagImpactLaunched) << int(u8Punch);
        if (u8Punch == B::eAttackPunchDouble)
        {
            EXPECT_GT(fAimAtImpact, 0.0f);  // the body had turned after the leader, off to the side
            // The leader at the side asks for about 0.46 radians, whereas one behind would ask for
            // far more than 1.
            EXPECT_LT(fHighestTarget, 1.0f);  // and never after it behind
        }
    }
}

// Spoils one field of a good sequence at a time. A comparison with NaN is false, and a speed of
// zero or less never arrives, so a wait or turn that only tests for having reached its goal would
// go on without end.
TEST(CKHkR5BossAttack, WaitsAndTurnsTheSequenceGivesAsNaNZeroOrNegativeDoNotHoldTheAttackForEver)
{
    float const fNaN = std::nanf("");
    struct SRow
    {
        char const* m_szCase;
        uint8_t m_u8Attack;
        // A pointer to member, so each row can name the one field to spoil; SetJumpAndShots fills
        // in the rest.
        float CKR5BossSequence::*m_pField;
        float m_fValue;
        // A bad wait or turn speed must not cost any shots. Only the negative sweep speed ends the
        // chain with none fired.
        uint32_t m_u32Shots;
    };
    SRow const aRows[] = {
        {"jump air time NaN", B::eAttackJump, &CKR5BossSequence::m_fJumpAirTime, fNaN, 0},
        {"fireball charge time NaN", B::eAttackProjectilFireball, &CKR5BossSequence::m_fFireBallChargeTime, fNaN, 3},
        {"fireball interval NaN", B::eAttackProjectilFireball, &CKR5BossSequence::m_fFireBallShotInterval, fNaN, 3},
        {"fireball aim speed 0", B::eAttackProjectilFireball, &CKR5BossSequence::m_fFireBallAimSpeed, 0.0f, 3},
        {"fireball aim speed -1", B::eAttackProjectilFireball, &CKR5BossSequence::m_fFireBallAimSpeed, -1.0f, 3},
        {"chain turn speed 0", B::eAttackProjectilChain, &CKR5BossSequence::m_fChainTurnSpeed, 0.0f, 4},
        {"chain turn speed NaN", B::eAttackProjectilChain, &CKR5BossSequence::m_fChainTurnSpeed, fNaN, 4},
        {"chain sweep speed -1", B::eAttackProjectilChain, &CKR5BossSequence::m_fChainSweepSpeed, -1.0f, 0},
    };
    for (SRow const& r : aRows)
    {
        SBossOnNode fight({"000", "000", "000", "000"}, c_Words);
        SetJumpAndShots(fight.m_Sequence);
        fight.m_Sequence.*r.m_pField = r.m_fValue;
        // Off to the side, so the aim really has to turn. With the leader straight ahead an aim
        // speed of 0 would have nothing to do and would prove nothing.
        fight.Place({1, 0}, {2, 3});  // ahead, a little to the side
        Attack(fight, r.m_u8Attack);
        // Up to 100 frames, 10 s, well beyond the times set in the sequence. An attack that hangs
        // is still in its state at the cap and fails the next check.
        RunWhile(fight, r.m_u8Attack, 100);
        EXPECT_EQ(fight.m_Boss.m_u8State, B::eStatic) << r.m_szCase;
        EXPECT_EQ(fight.m_Boss.m_u32ShotsFired, r.m_u32Shots) << r.m_szCase;
        EXPECT_FALSE(fight.m_Boss.m_u32BossFlags & B::eFlagAnimationFrozen) << r.m_szCase;
        EXPECT_TRUE(fight.m_Boss.m_u32BossFlags & B::eFlagCameraSystem) << r.m_szCase;
        // A NaN left in the aim would spread into each later sum that uses it, long after this
        // attack is over.
        EXPECT_FALSE(std::isnan(fight.m_Boss.m_Aim.m_fCurrent)) << r.m_szCase;
    }
}

// Calls each state's enter and exit steps by hand and compares the volumes' property words after
// each. The exit step must put back exactly what the enter step changed.
TEST(CKHkR5BossAttack, AttacksAndTheIdleLeaveTheBodyUntouchableAndThePunchesDisarmTheirStrikeUntilTheyEnd)
{
    struct SRow
    {
        uint8_t m_u8State;
        B::TStateFunc m_pState;
        // From 0x140, untouchable means that 0x40 is gone, leaving 0x100. A punch also swaps the
        // 0x100 of its striking volumes for 0x200, and its exit brings back 0x140.
        uint16_t m_u16FootIn, m_u16StrikeIn;    // volumes 0 and 8 after the enter step
        uint16_t m_u16FootOut, m_u16StrikeOut;  // and after the exit step
    };
    // Every volume starts touchable (0x40) and marked 0x100, the striking
    // volumes 8 to 13 armed by it.
    SRow const aRows[] = {
        {B::eStatic, &B::UpdateStateStatic, 0x100, 0x100, 0x140, 0x140},
        {B::eAttackPunchStandard, &B::UpdateStateAttackPunchStandard, 0x100, 0x200, 0x140, 0x140},
        {B::eAttackPunchDouble, &B::UpdateStateAttackPunchDouble, 0x100, 0x200, 0x140, 0x140},
        {B::eAttackPicked, &B::UpdateStateAttackPicked, 0x140, 0x140, 0x140, 0x140},
        {B::eAttackJump, &B::UpdateStateAttackJump, 0x140, 0x140, 0x140, 0x140},
        {B::eAttackProjectilFireball, &B::UpdateStateAttackProjectilFireball, 0x100, 0x100, 0x140, 0x140},
        {B::eAttackProjectilChain, &B::UpdateStateAttackProjectilChain, 0x100, 0x100, 0x140, 0x140},
    };
    for (SRow const& r : aRows)
    {
        SBossOnNode fight({"000", "000", "000"}, c_Words);
        fight.Place({1, 0}, {1, 2});
        CKBoundingSphere aBody[B::c_uBodyVolumes];
        for (unsigned i = 0; i < B::c_uBodyVolumes; ++i)
        {
            aBody[i].m_ui16BVProperties = 0x140;
            fight.m_Boss.m_apBodyVolumes[i] = &aBody[i];
        }
        B& boss = fight.m_Boss;
        // The state is set directly rather than through SwitchState, so that only the one step
        // called below touches the volumes.
        boss.m_u8State = r.m_u8State;
        (boss.*r.m_pState)(nullptr, B::eEventEnter, B::eStatic);  // the steps between frames pass no time
        EXPECT_EQ(aBody[0].m_ui16BVProperties, r.m_u16FootIn) << int(r.m_u8State);
        EXPECT_EQ(aBody[8].m_ui16BVProperties, r.m_u16StrikeIn) << int(r.m_u8State);
        // 8 and 13 are the two ends of the striking range, while 0 and 14 lie outside it, so a
        // range that is one too long or too short is caught.
        EXPECT_EQ(aBody[13].m_ui16BVProperties, r.m_u16StrikeIn) << int(r.m_u8State);
        EXPECT_EQ(aBody[14].m_ui16BVProperties, r.m_u16FootIn) << int(r.m_u8State);
        (boss.*r.m_pState)(nullptr, B::eEventExit, B::eStatic);
        EXPECT_EQ(aBody[0].m_ui16BVProperties, r.m_u16FootOut) << int(r.m_u8State);
        EXPECT_EQ(aBody[8].m_ui16BVProperties, r.m_u16StrikeOut) << int(r.m_u8State);
        // Taken by reference so that the boss's own array is cleared. The spheres are declared
        // after the fight and are destroyed before it.
        for (IKBoundingVolume*& pVolume : boss.m_apBodyVolumes)
        {
            pVolume = nullptr;
        }
    }
}

// Breaks off an attack while it holds the animation's clock. The exit step that SwitchState runs
// must let the clock go, or the next state's animation would never advance.
TEST(CKHkR5BossAttack, AnAttackCutShortWhileTheClockStandsLeavesItRunning)
{
    for (uint8_t u8Attack : {B::eAttackJump, B::eAttackProjectilFireball})
    {
        SBossOnNode fight({"000", "000", "000", "000"}, c_Words);
        fight.m_Sequence.m_u32Flags = 0;
        // 5 s is longer than the 20 frames, 2 s, allowed below, so the jump cannot land before it
        // is cut short.
        fight.m_Sequence.m_fJumpAirTime = 5.0f;
        fight.m_Sequence.m_fFireBallChargeTime = 5.0f;  // the charge outlasts its animation
        fight.Place({1, 0}, {1, 3});
        Attack(fight, u8Attack);
        for (int i = 0; i < 20 && !(fight.m_Boss.m_u32BossFlags & B::eFlagAnimationFrozen); ++i)
        {
            fight.Frame();
        }
        // If the clock had never been stopped, the checks after this would pass without testing
        // anything.
        ASSERT_TRUE(fight.m_Boss.m_u32BossFlags & B::eFlagAnimationFrozen) << int(u8Attack);
        fight.m_Boss.SwitchState(B::eHurt);  // a trap falls on it
        EXPECT_FALSE(fight.m_Boss.m_u32BossFlags & B::eFlagAnimationFrozen) << int(u8Attack);
        // Read after the switch, so the advance seen below belongs to the one frame run in the new
        // state.
        float const fClock = fight.m_Node.m_fTime;
        fight.Frame();
        EXPECT_GT(fight.m_Node.m_fTime, fClock) << int(u8Attack);
    }
}
}  // namespace r5bossattacktest

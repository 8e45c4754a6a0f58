// The boss walking its arena cell by cell, turning towards its path or the
// leader, idling, roaring, and springing the trap of the cell it walks on;
// frame after frame on an animated node whose clock the boss drives.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/IR5BossTrap.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5BossFight.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

// Named apart: the tests of this library build as one unit.
namespace r5bosswalktest
{
using kr5boss::SBossOnNode;
using B = CKHkR5Boss;

// Property words: 0 walk, 1 a wall, 2 walk with a trap, 3 out of reach (no walk, no wall).
std::vector<uint32_t> const c_Words = {0x001, 0x200, 0x101, 0x000};
// Columns 1 and 2 walled up to row 2: the only way from (0, 0) to (2, 3) goes
// up column 0 and along row 3.
std::vector<std::string> const c_Corridor = {"011", "011", "011", "000"};

using CTrap = kr5boss::CTestTrap;

std::string CellName(CPFCellIndex a_Cell)
{
    return "(" + std::to_string(a_Cell.x) + "," + std::to_string(a_Cell.z) + ")";
}

// Runs until the boss has stood in Static for 5 frames after leaving it, or
// attacks (or a_iMax frames); logs each state entered with the boss's cell, and the
// movement request on entering EndMoveFoward.
std::string Walk(SBossOnNode& a_rFight, int a_iMax = 200)
{
    std::string sLog;
    uint8_t u8State = a_rFight.m_Boss.m_u8State;
    int iStill = 0;
    bool bLeft = false;
    for (int i = 0; i < a_iMax && iStill < 5 && u8State < B::eAttackPunchStandard; ++i)
    {
        a_rFight.Frame();
        B const& b = a_rFight.m_Boss;
        if (b.m_u8State != u8State)
        {
            u8State = b.m_u8State;
            bLeft = true;
            sLog += std::to_string(u8State) + CellName(b.m_BossCell);
            if (u8State == B::eEndMoveFoward)
            {
                sLog += "r" + std::to_string(b.GetMovementRequest());
            }
            sLog += " ";
        }
        iStill = bLeft && u8State == B::eStatic ? iStill + 1 : 0;
    }
    return sLog;
}

TEST(CKHkR5BossWalk, ThePathIsWalkedCornerToCornerWithAQuarterTurnBetween)
{
    SBossOnNode fight(c_Corridor, c_Words);
    fight.Place({0, 0}, {2, 3}, 2.0f);  // the leader a little ahead of the centre, seen from the end
    std::string const sLog = Walk(fight);
    // Rows 1 and 2 pass without a stop; (0, 3) ends the walk asking for a
    // turn; the turn leads to a new walk that ends in the leader's cell,
    // where the boss punches (its wait ran out at its placing).
    EXPECT_EQ(sLog, "2(0,0) 3(0,0) 4(0,3)r2 0(0,3) 1(0,3) 0(0,3) 2(0,3) 3(0,3) 4(2,3)r0 5(2,3) ");
    EXPECT_EQ(fight.m_Boss.GetOrientation(), 0u);  // +X
    CVector3 const vEnd = fight.Position();
    CVector3 const vCentre = fight.Centre(2, 3);
    EXPECT_EQ(vEnd.x, vCentre.x);
    EXPECT_EQ(vEnd.z, vCentre.z);
    EXPECT_EQ(vEnd.y, fight.m_Arena.m_Grid.m_vOrigin.y);
    EXPECT_EQ(fight.m_Boss.m_i16PathIndex, 2);
}

TEST(CKHkR5BossWalk, ALongStepStopsOnTheCentreItWouldPassAndABrokenSpeedMovesNothing)
{
    struct SRow
    {
        float m_fSpeed;  // units a second, 0.1 s a frame
        char const* m_szLog;
    };
    char const* const szWalk = "2(0,0) 3(0,0) 4(0,3)r2 0(0,3) 1(0,3) 0(0,3) 2(0,3) 3(0,3) 4(2,3)r0 5(2,3) ";
    SRow const aRows[] = {
        {12.0f, szWalk},  // steps of 1.2, 1.3, 1.7 and 4 miss the centres' windows
        {13.0f, szWalk},
        {17.0f, szWalk},
        {40.0f, szWalk},
        {150.0f, szWalk},  // more than a cell a frame
        {std::nanf(""), "2(0,0) 3(0,0) "},
        {std::numeric_limits<float>::infinity(), "2(0,0) 3(0,0) "},
    };
    for (SRow const& r : aRows)
    {
        SBossOnNode fight(c_Corridor, c_Words);
        fight.m_Boss.m_fWalkSpeed = r.m_fSpeed;
        fight.Place({0, 0}, {2, 3}, 2.0f);
        EXPECT_EQ(Walk(fight, 100), r.m_szLog) << r.m_fSpeed;
        CVector3 const vAt = fight.Position();
        EXPECT_TRUE(std::isfinite(vAt.x) && std::isfinite(vAt.z)) << r.m_fSpeed;
        EXPECT_TRUE(fight.m_Arena.m_Grid.IsInside(fight.m_Boss.m_BossCell)) << r.m_fSpeed;
    }
}

TEST(CKHkR5BossWalk, TheLeaderSteppingInFrontOfTheWalkEndsItAtTheNextCentreWithNothingAsked)
{
    SBossOnNode fight(c_Corridor, c_Words);
    fight.Place({0, 0}, {0, 3});
    fight.m_Boss.m_fAttackWait = 0.0f;  // no punch to end it instead
    std::string sLog;
    uint8_t u8State = fight.m_Boss.m_u8State;
    for (int i = 0; i < 60 && sLog.find("4(") == std::string::npos; ++i)
    {
        if (fight.m_Boss.m_BossCell == CPFCellIndex({0, 1}) && fight.m_Boss.m_u8State == B::eMoveFoward)
        {
            fight.Lead({0, 2});  // into the cell the boss walks into next
        }
        fight.Frame();
        if (fight.m_Boss.m_u8State != u8State)
        {
            u8State = fight.m_Boss.m_u8State;
            sLog += std::to_string(u8State) + CellName(fight.m_Boss.m_BossCell) + "r" +
                    std::to_string(fight.m_Boss.GetMovementRequest()) + " ";
        }
    }
    // The centre of (0, 1) takes the new path, straight on; the leader's cell ends the walk.
    EXPECT_EQ(sLog, "2(0,0)r1 3(0,0)r1 4(0,2)r0 ");
    EXPECT_EQ(fight.Position().z, fight.Centre(0, 2).z);
}

TEST(CKHkR5BossWalk, EveryWayOutOfTheWalkButHurtStandsOnTheCellCentre)
{
    for (uint8_t u8Next : {B::eHurt, B::eEndMoveFoward, B::eStatic, B::eOrientation, B::eAttackPicked})
    {
        SBossOnNode fight(c_Corridor, c_Words);
        fight.Place({0, 0}, {0, 3});
        ASSERT_TRUE(fight.m_Boss.UpdatePF());
        fight.m_Boss.SwitchState(B::eMoveFoward);
        for (int i = 0; i < 3; ++i)
        {
            fight.Frame();
        }
        CVector3 const vWalked = fight.Position();
        ASSERT_NE(vWalked.z, fight.Centre(0, 0).z);
        fight.m_Boss.SwitchState(u8Next);
        kr5boss::ScenePass(fight.m_Node);  // where the exit put it (Hurt then slides by itself)
        float const fExpected = u8Next == B::eHurt ? vWalked.z : fight.Centre(0, 0).z;
        EXPECT_EQ(fight.Position().z, fExpected) << int(u8Next);
    }
}

TEST(CKHkR5BossWalk, AnArmedTrapOnTheWayDropsOnceAndAWaitingOneIsLeftAlone)
{
    struct SRow
    {
        uint8_t m_u8TrapState;
        uint32_t m_u32Word;  // of the trap's cell
        unsigned m_uDrops;
    };
    SRow const aRows[] = {{1, 2, 1}, {0, 2, 0}, {1, 0, 0}};  // the last: a trap over a cell without the trap bit
    for (SRow const& r : aRows)
    {
        std::vector<std::string> rows = c_Corridor;
        rows[1][0] = char('0' + r.m_u32Word);
        SBossOnNode fight(rows, c_Words);
        CTrap trap;
        trap.m_u8State = r.m_u8TrapState;
        fight.m_Arena.Cell(0, 1).m_pTrap = &trap;
        fight.Place({0, 0}, {0, 3}, 0.0f, 2.0f);
        Walk(fight);
        EXPECT_EQ(trap.m_uDrops, r.m_uDrops) << int(r.m_u8TrapState) << " " << r.m_u32Word;
        EXPECT_EQ(fight.m_Boss.m_BossCell, CPFCellIndex({0, 3}));  // the walk goes on over it
    }
}

TEST(CKHkR5BossWalk, TurnsStartFromWhereTheLeaderStands)
{
    struct SCase
    {
        char const* m_szCase;
        CPFCellIndex m_Leader;
        float m_fDx;
        float m_fDz;
        uint32_t m_u32Attack;
        uint8_t m_u8State;
        uint32_t m_u32Motion;
        uint32_t m_u32Orientation;
        uint32_t m_u32Anim;
    };
    // The boss on (1, 1) facing +Z (orientation 3); an open 3 × 3 arena.
    SCase const aCases[] = {
        {"behind", {1, 0}, 0.0f, 0.0f, 0, B::eOrientation, 5, 1, B::eAnimHalfTurn},
        {"right", {2, 1}, 0.0f, 0.0f, 0, B::eOrientation, 3, 0, B::eAnimTurnRight},
        {"left", {0, 1}, 0.0f, 0.0f, 0, B::eOrientation, 4, 2, B::eAnimTurnLeft},
        {"same cell, ahead", {1, 1}, 0.0f, 3.0f, 0, B::eStatic, 0, 3, B::eAnimIdle},
        // A fireball asked for survives the new path that the enter step finds.
        {"same cell, ahead, a fireball asked", {1, 1}, 0.0f, 3.0f, 5, B::eAttackProjectilFireball, 2, 3,
         B::eAnimFireBallCharge},
    };
    for (SCase const& c : aCases)
    {
        SBossOnNode fight({"000", "000", "000"}, c_Words);
        fight.Place({1, 1}, c.m_Leader, c.m_fDx, c.m_fDz);
        fight.m_Boss.UpdateBehavior(&fight.m_Time);  // the leader's cell and the path
        fight.m_Boss.SetAttackRequest(c.m_u32Attack);
        fight.m_Node.SetNextAnimation(fight.m_apAnims[B::eAnimIdle], 0.0f);
        fight.m_Boss.SwitchState(B::eOrientation);
        EXPECT_EQ(fight.m_Boss.m_u8State, c.m_u8State) << c.m_szCase;
        EXPECT_EQ(fight.m_Boss.GetMotion(), c.m_u32Motion) << c.m_szCase;
        EXPECT_EQ(fight.m_Boss.GetOrientation(), c.m_u32Orientation) << c.m_szCase;
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[c.m_u32Anim]) << c.m_szCase;
    }
}

TEST(CKHkR5BossWalk, StaticRoarsHalfTheTimeOnlyWhileTheLeaderIsOutOfReachAndNeverWhenFrozen)
{
    struct SRow
    {
        char const* m_szCase;
        uint32_t m_u32LeaderWord;  // the leader's cell
        bool m_bFrozen;
        uint32_t m_u32Movement;    // asked for each frame
    };
    SRow const aRows[] = {
        {"out of reach", 3, false, 0},
        {"in reach", 0, false, 0},
        {"out of reach, frozen", 3, true, 0},
        {"in reach, frozen, a turn asked", 0, true, 2},
    };
    for (SRow const& r : aRows)
    {
        std::vector<std::string> rows = {"000", "000", "000"};
        rows[2][1] = char('0' + r.m_u32LeaderWord);
        SBossOnNode fight(rows, c_Words, 0.25f);
        fight.m_Sequence.m_u32Flags = 0;  // the boss only turns: nothing else is asked for
        fight.Place({1, 1}, {1, 2});
        uint8_t u8Freeze = r.m_bFrozen ? 1 : 0;
        fight.m_Boss.MessageProc(0x1303, &u8Freeze);
        fight.m_Boss.SwitchState(B::eStatic);
        // The idle loop ends every 2.5 frames; each end out of reach takes the
        // generator's next draw, replayed here from the same seed.
        std::srand(185);
        std::vector<int> draws;
        for (int i = 0; i < 40; ++i)
        {
            draws.push_back(std::rand());
        }
        std::srand(185);
        size_t uDraw = 0;
        int iFuries = 0;
        int iExpected = 0;
        bool bOnlyStatic = true;
        for (int i = 0; i < 40; ++i)
        {
            bool const bDraws = fight.m_Boss.IsBossAnimationEnded(&fight.m_Time) && r.m_u32LeaderWord == 3 &&
                                !r.m_bFrozen;
            iExpected += bDraws && (draws[uDraw++] & 0x8000) ? 1 : 0;
            fight.m_Boss.SetMovementRequest(r.m_u32Movement);
            uint8_t const u8Next = fight.m_Boss.UpdateStateStatic(&fight.m_Time, B::eEventUpdate, B::eStatic);
            iFuries += u8Next == B::eFury ? 1 : 0;
            bOnlyStatic = bOnlyStatic && (u8Next == B::eStatic || u8Next == B::eFury);
            fight.m_Node.m_fTime += SBossOnNode::c_fDt;
            kr5boss::ScenePass(fight.m_Node);
        }
        EXPECT_TRUE(bOnlyStatic) << r.m_szCase;
        EXPECT_EQ(iFuries, iExpected) << r.m_szCase;
        if (r.m_u32LeaderWord == 3 && !r.m_bFrozen)
        {
            EXPECT_GT(iFuries, 0) << r.m_szCase;
            EXPECT_LT(iFuries, 16) << r.m_szCase;  // 16 loop ends: not every one roars
        }
        else
        {
            EXPECT_EQ(iFuries, 0) << r.m_szCase;
        }
    }
}

TEST(CKHkR5BossWalk, FuryRoarsAtADrawnPitchAndAfterAWoundReleasesTheLeverAndThrowsTheRider)
{
    CKSound roar;
    CKSound* apSounds[B::eSoundCount] = {};
    apSounds[B::eSoundFury] = &roar;
    CKSoundDictionaryID sounds;
    sounds.m_ppSounds = apSounds;
    sounds.m_u32Count = B::eSoundCount;
    struct SRow
    {
        uint8_t m_u8From;
        bool m_bRider;
        uint32_t m_u32Lever;
        uint32_t m_u32Link;
    };
    SRow const aRows[] = {
        {B::eStatic, true, 0, 0},
        {B::eHitByHero, false, 3, 0},
        {B::eHitByHero, true, 3, 3},
    };
    for (SRow const& r : aRows)
    {
        SBossOnNode fight({"000", "000"}, c_Words);
        fight.m_Boss.m_pSounds = &sounds;
        fight.Place({0, 0}, {1, 1});
        fight.m_Boss.m_pRider = r.m_bRider ? reinterpret_cast<IKHkHero*>(&fight) : nullptr;  // never called
        fight.m_Boss.m_u8State = r.m_u8From;
        std::srand(7);
        float const fPitch = 1.2f - 0.4f * float(std::rand() & 0xFFFF) / 65535.0f;
        std::srand(7);
        fight.m_Boss.SwitchState(B::eFury);
        EXPECT_EQ(roar.GetPitch(), fPitch);
        EXPECT_GE(fPitch, 0.8f);
        EXPECT_LE(fPitch, 1.2f);
        EXPECT_EQ(fight.m_Boss.GetMotion(), 6u);
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[B::eAnimFury]);
        EXPECT_EQ((fight.m_Boss.m_u32Request & B::c_u32LeverMask) >> B::c_uLeverShift, r.m_u32Lever);
        EXPECT_EQ((fight.m_Boss.m_u32Request & B::c_u32RiderMask) >> B::c_uRiderShift, r.m_u32Link);
        fight.m_Boss.m_pRider = nullptr;
        // The roar lasts its animation, then the boss stands.
        int iFrames = 0;
        while (fight.m_Boss.m_u8State == B::eFury && iFrames < 10)
        {
            fight.Frame();
            ++iFrames;
        }
        EXPECT_EQ(iFrames, 3);
        EXPECT_EQ(fight.m_Boss.m_u8State, B::eStatic);
    }
    sounds.m_ppSounds = nullptr;
    sounds.m_u32Count = 0;
}
TEST(CKHkR5BossWalk, APathEntryPastItsLengthIsNoCellAndAnAnimationPastTheDictionaryIsNotPlayed)
{
    SBossOnNode fight(c_Corridor, c_Words);
    fight.Place({0, 0}, {0, 3});
    // A path of one cell, with what a longer path left behind it.
    CKR5BossGrid& grid = fight.m_Arena.m_Grid;
    grid.m_aPath[0] = CPFCellIndex{0, 1};
    grid.m_aPath[1] = CPFCellIndex{0, 0};
    grid.m_i16PathLength = 1;
    grid.m_u32PathStatus = CKR5BossGrid::ePathComplete;
    fight.m_Boss.m_i16PathIndex = 0;
    fight.m_Boss.m_u32BossFlags &= ~B::eFlagLeaderChanged;
    fight.m_Boss.SetMovementRequest(1);
    fight.m_Boss.m_u8State = B::eMoveFoward;
    fight.m_Boss.UpdateStateMoveFoward(&fight.m_Time, B::eEventUpdate, B::eMoveFoward);
    EXPECT_EQ(fight.m_Boss.m_i16PathIndex, 0);

    // A dictionary short of the turns: the turn happens, no animation starts.
    fight.m_Anims.m_u32Count = B::eAnimTurnRight;
    CAnimation const* pBefore = fight.m_Node.m_pNextAnimation;
    fight.m_Boss.PlayBossAnimation(B::eAnimTurnRight);
    fight.m_Boss.PlayBossAnimation(B::eAnimCount + 3);
    EXPECT_EQ(fight.m_Node.m_pNextAnimation, pBefore);
    fight.m_apAnims[B::eAnimIdle] = nullptr;  // a hole in the dictionary
    fight.m_Boss.PlayBossAnimation(B::eAnimIdle);
    EXPECT_EQ(fight.m_Node.m_pNextAnimation, pBefore);
    // No sound dictionary: nothing to play or find.
    EXPECT_EQ(fight.m_Boss.GetBossSound(B::eSoundFury), nullptr);
    fight.m_Boss.SwitchState(B::eFury);
    EXPECT_EQ(fight.m_Boss.GetMotion(), 6u);
}
}  // namespace r5bosswalktest

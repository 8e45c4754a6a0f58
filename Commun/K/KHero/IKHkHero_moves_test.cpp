// The hero's moves on the ground fixture with a path-finding graph over the
// flat: the follower's goal formulas, the static goal, the jump ability of
// the path follower, the teleports and the keeping to walkable ground.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

namespace
{
using namespace khero;

// One step of a sixtieth of a second. The tests that simulate walking use it both for the hero's
// own frame and for moving the goal, so the two advance by the same amount of time.
constexpr float c_fMovesDt = 1.0f / 60.0f;

// The ground world with one path-finding node over the flat ([-20, 20]^2,
// heights -1 to 1), its cells walkable but for a blocked square
// [4, 8] x [4, 8]; the heroes tuned for the moves.
struct SMovesWorld
{
    // a_bTwoNodes: the flat as two nodes split at x = 0, joined both ways by
    // open walking transitions (with a_u32JumpClass, one complex transition
    // each way through a portal of that class: a jump).
    // a_bFlatOnly: the flat alone, with its border edges.
    explicit SMovesWorld(bool a_bTwoNodes = false, bool a_bFlatOnly = false, uint32_t a_u32JumpClass = 0)
        : m_World(a_bFlatOnly)
    {
        // The cell size must be set, its derived constants updated and the palette filled before
        // nodes are added. With cells of one unit a character of a row string stands for one unit
        // of ground, so the row and column indices below read directly as offsets from the node's
        // corner.
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        if (a_bTwoNodes)
        {
            // Rows run along z and the characters in a row along x. Forty strings of twenty
            // characters therefore make a node 20 wide and 40 deep, and two of them, with corners
            // at x = -20 and x = 0, fill the flat without overlapping.
            std::vector<std::string> const half(40, std::string(20, '1'));
            m_Graph.AddNode(CVector3(-20.0f, -1.0f, -20.0f), half, 2.0f);
            m_Graph.AddNode(CVector3(0.0f, -1.0f, -20.0f), half, 2.0f);
            // The two strips lie on either side of the seam at x = 0, one unit deep each and as
            // long as the whole border in z. A crossing is thus possible at any z, not only at a
            // doorway.
            CBBox const west = kpftest::Box({-1, -1, -20}, {0, 1, 20});
            CBBox const east = kpftest::Box({0, -1, -20}, {1, 1, 20});
            uint32_t const u32Open = CKPFGraphTransition::c_u32FlagOpen | CKPFGraphTransition::c_u32FlagOpenByDefault |
                                     (a_u32JumpClass ? CKPFGraphTransition::c_u32FlagComplex : 0u);
            CPFCharacter const anyone{0x7FF, 1.0f};
            // The shift binds tighter than the bitwise or, so bit 7 is 0 for the way from west to
            // east and 1 for the way back, while the low bits carry the jump class. The boxes
            // change places too: the side being left comes first.
            m_Graph.Link(0, 1, u32Open, {kpftest::Portal(west, east, a_u32JumpClass | 0u << 7)}, anyone);
            m_Graph.Link(1, 0, u32Open, {kpftest::Portal(east, west, a_u32JumpClass | 1u << 7)}, anyone);
        }
        else
        {
            // Cells marked '1' can be walked and those marked '7' cannot. Indices 24 to 27 counted
            // from the corner at -20 cover -20 + 24 = 4 up to -20 + 28 = 8, in x and z alike.
            std::vector<std::string> rows(40, std::string(40, '1'));
            for (int z = 24; z < 28; ++z)
            {
                for (int x = 24; x < 28; ++x)
                {
                    rows[z][x] = '7';
                }
            }
            m_Graph.AddNode(CVector3(-20.0f, -1.0f, -20.0f), rows, 2.0f);
        }
        // Fatal assertions cannot be used in a constructor, so failures are only recorded here.
        // The result of the import is kept in m_bImported, which the tests assert on before
        // touching the heroes.
        EXPECT_TRUE(m_Graph.Publish());
        EXPECT_EQ(m_Service.InitializeService(), 1);
        // The service borrows the node array of the test graph instead of getting one of its own.
        // Both must describe the same nodes, and the array must outlive its use by the service.
        m_Service.m_Graph.m_ppNodes = m_Graph.m_Graph.m_ppNodes;
        m_Service.m_Graph.m_u32Count = m_Graph.m_Graph.m_u32Count;
        m_bImported = m_World.Import();
        m_World.m_W.m_World.m_pPages->SetServicePathFinding(&m_Service);
        m_World.m_Group.m_u16LeaderViewAngle = 90;
        for (CGroundHero* pHero : {&m_World.m_Leader, &m_World.m_Follower})
        {
            Tune(*pHero);
        }
        // Any non-zero frame number will do. SetDrawn writes 0 for an undrawn hero, so with the
        // counter at 0 a drawn and an undrawn hero would look the same. It has to be set before
        // the two calls below, which copy it.
        g_ui16ThisRenderFrame = 5;
        SetDrawn(m_World.m_Follower, true);
        SetDrawn(m_World.m_Leader, true);
    }
    // Undoes the sharing by hand before the members go. They are destroyed in reverse order, the
    // world first, then the service, then the graph that lent the nodes, so here everything the
    // pointers refer to is still alive. The frame counter is a global and is put back for the
    // tests that follow.
    ~SMovesWorld()
    {
        m_World.m_W.m_World.m_pPages->SetServicePathFinding(nullptr);
        m_Service.m_Graph.Initialize();
        g_ui16ThisRenderFrame = 0;
    }
    // Gives a hero the level's tuning and then overwrites the alternative speed in all five speed
    // modes with 6. That differs from the normal top speed of 4, so a test can tell from the
    // wanted speed alone which of the two was chosen.
    static void Tune(CGroundHero& a_rHero)
    {
        a_rHero.m_bPathFindingGround = true;
        a_rHero.m_Tuning = LevelHeroTuning();
        for (int i = 0; i < 5; ++i)
        {
            a_rHero.m_pSpeedModes[i].m_fAlternativeSpeed = 6.0f;
        }
        // Class 1: the one the transitions allow.
        a_rHero.m_PFCharacter.m_u32Word |= 1u << 3;
        // The bit is needed in both places. IsNextGrid depends on the hero's own character, while
        // ApplyPF builds the follower's current character from this base one; setting just one of
        // them would let one path accept a transition that the other refuses.
        a_rHero.m_PathFindingCpnt.m_BaseCharacter.m_u32Word |= 1u << 3;
    }
    // A hero counts as drawn when its leaf was last rendered in the current frame. The leaf is
    // chosen by the hero's address, so anything that is not the leader is treated as the follower.
    void SetDrawn(CGroundHero& a_rHero, bool a_bDrawn)
    {
        CSGLeaf& leaf = &a_rHero == &m_World.m_Leader ? m_World.m_LeaderLeaf : m_World.m_FollowerLeaf;
        leaf.m_ui16LastRenderFrame = a_bDrawn ? g_ui16ThisRenderFrame : 0;
    }
    // A frame of the follower's own dynamics.
    void Frame(CGroundHero& a_rHero) { m_World.Frame(a_rHero, c_fMovesDt); }

    // Declared first so that it is destroyed last, because the service below holds a pointer to
    // its nodes.
    kpftest::CKTestPFGraph m_Graph;
    CKSrvPathFinding m_Service;
    CHeroGroundWorld m_World;
    bool m_bImported = false;
};

// Turns the leader on the spot around a follower that stands inside the ring and checks whether
// the follower reacts. What counts is the angle between the leader's facing and the direction from
// leader to follower, compared with half the view angle, 45 degrees.
TEST(IKHkHeroMovesTest, AFollowerBesideOrBehindTheLeaderStaysWhileTheLeaderTurns)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& leader = w.m_World.m_Leader;
    CGroundHero& follower = w.m_World.m_Follower;
    CHeroGroundWorld::Place(leader, {0, 0, -10}, {0, 0, 1});
    struct SCase
    {
        CVector3 m_vFollower;  // inside the ring: 2 units from the leader
        float m_fLeaderHeading;
        bool m_bStays;
    };
    float const fPi = 3.14159265f;
    // Behind (-z), beside (+x), in front (+z); the view is 90 degrees wide.
    SCase const aCases[] = {
        {{0, 0, -12}, fPi / 2, true},       {{0, 0, -12}, fPi / 4, true},  {{0, 0, -12}, 0.0f, true},
        {{0, 0, -12}, -fPi / 2 + 0.6f, false}, {{2, 0, -10}, fPi / 2, true},  {{0, 0, -8}, fPi / 2, false},
        {{2, 0, -10}, 0.3f, false},
    };
    // Worked angles: with the follower at z = -12 and the leader at z = -10, headings of pi/2,
    // pi/4 and 0 leave it 180, 135 and 90 degrees off the facing, so it stays. Heading -pi/2 + 0.6
    // brings it within 0.6 radians, about 34 degrees, so it must move. At +x a heading of 0.3 is
    // about 17 degrees off, with the same result.
    for (SCase const& k : aCases)
    {
        SCOPED_TRACE(testing::Message() << k.m_vFollower.x << " " << k.m_vFollower.z << " heading " << k.m_fLeaderHeading);
        CHeroGroundWorld::Place(follower, k.m_vFollower, {0, 0, 1});
        follower.m_PFPoint = CPFPoint{k.m_vFollower, 0};
        // Filled with ones beforehand, so that finding zero afterwards proves the staying branch
        // cleared the flags and did not merely find them empty.
        follower.m_u32PathFollowingFlags = 0xFFu;
        leader.m_fHeading = k.m_fLeaderHeading;
        // Heading and direction are stored separately and must agree. The angle runs from +x
        // towards +z, so pi/2 faces +z.
        leader.m_vDirection = CVector3(std::cos(k.m_fLeaderHeading), 0.0f, std::sin(k.m_fLeaderHeading));
        follower.TrackLeadWithPF(&w.m_World.m_Time);
        EXPECT_EQ(follower.m_u32PathFollowingFlags == 0, k.m_bStays);
        if (k.m_bStays)
        {
            EXPECT_EQ(follower.m_vTrackingTarget, follower.m_vPosition);
            EXPECT_EQ(follower.m_vTrackingTargetDirection, follower.m_vDirection);
            // A staying follower gets its own position as target, so a frame of its dynamics must
            // leave x and z exactly as they were, without any drift.
            w.Frame(follower);
            EXPECT_EQ(follower.m_vPosition.x, k.m_vFollower.x);
            EXPECT_EQ(follower.m_vPosition.z, k.m_vFollower.z);
        }
    }
    // Pushed by the leader (bound to it), the rule is skipped.
    CHeroGroundWorld::Place(follower, {0, 0, -12}, {0, 0, 1});
    leader.m_fHeading = fPi / 2;
    // The touch flag and the owner are set together to say that it is the leader who pushes. The
    // follower here stands behind the leader, where it would otherwise have stayed, yet its path
    // flags are not cleared and its second displacement becomes the leader's move with the sign
    // turned.
    follower.m_u32DynamicFlags |= IKHkHero::eDynTouchedHero;
    follower.m_pLastPushingOwner = &leader;
    leader.m_vMove = CVector3(0.5f, 0.0f, 0.25f);
    follower.TrackLeadWithPF(&w.m_World.m_Time);
    EXPECT_NE(follower.m_u32PathFollowingFlags, 0u);
    EXPECT_EQ(follower.m_vDisplacement2, CVector3(-0.5f, 0.0f, -0.25f));
}

// Calls GoToMovablePos once per case from the same spot and reads the wanted speed and direction.
// No frame is run, so the numbers are those of the formula alone, with a top speed of 4, an
// alternative of 6 and a minimum approach of 1.
TEST(IKHkHeroMovesTest, TheMovingGoalSpeedFollowsTheCatchUpFormulas)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    // The top speed: ComputeSpeedMode(1000) is row 2, entry 4, alternative 6.
    ASSERT_EQ(hero.ComputeSpeedMode(1000.0f), 2);
    // The game delta has to be filled in by hand, as the clock does not run here and the catch-up
    // may depend on the length of the frame.
    w.m_World.m_Time.m_afDeltas[IKTime::eGame] = c_fMovesDt;
    struct SCase
    {
        char const* m_szName;
        float m_fGoalX;        // the goal along +x from the hero at the origin (negative: behind)
        float m_fLeaderSpeed;
        float m_fOwnSpeed;
        bool m_bTop;
        bool m_bDrawn;
        float m_fWanted;
        bool m_bTowardsGoal;  // else along its own direction (+z)
    };
    // In the close cases the expected speed is the leader's less 0.5: 2 gives 1.5, and 1.2 would
    // give 0.7 but is raised to the minimum of 1. With the top speed asked for, 4 takes the place
    // of the leader's 2 and the result is 3.5. A standing leader gives 0, which the minimum does
    // not raise.
    SCase const aCases[] = {
        {"far: top speed", 20.0f, 2.0f, 3.0f, false, true, 4.0f, true},
        // R = 20 / 3, o = 5: 2 + 0.75 x 2.
        {"closer: part of the way to top", 5.0f, 2.0f, 3.0f, false, true, 3.5f, true},
        {"undrawn: the alternative speed", 20.0f, 2.0f, 3.0f, false, false, 6.0f, true},
        {"arrived: matches the leader", 1.2f, 2.0f, 2.0f, false, true, 2.0f, true},
        {"inside half: brakes by the step", 0.5f, 2.0f, 2.0f, false, true, 1.5f, false},
        {"never below the minimum approach", 0.5f, 1.2f, 1.2f, false, true, 1.0f, false},
        {"behind: catches back within a frame", -0.5f, 2.0f, 2.0f, false, true, 1.0f, false},
        {"top speed asked: the leader speed is the top", 0.5f, 2.0f, 2.0f, true, true, 3.5f, false},
        {"stopping", 0.5f, 0.0f, 0.0f, false, true, 0.0f, false},
    };
    for (SCase const& k : aCases)
    {
        SCOPED_TRACE(k.m_szName);
        CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
        // A unit vector (0.36 + 0.64 = 1) that has the goal ahead but points neither at it nor
        // along the final direction. The three possible wanted directions are therefore all
        // different, and a wrong choice shows.
        hero.m_vDirection = CVector3(0.6f, 0.0f, 0.8f);  // facing the goal side, ahead of it
        if (k.m_fGoalX < 0.0f)
        {
            hero.m_vDirection = CVector3(1.0f, 0.0f, 0.0f);
        }
        hero.m_fHorizontalSpeed = k.m_fOwnSpeed;
        hero.m_u32PathFollowingFlags = 0;
        w.SetDrawn(hero, k.m_bDrawn);
        CVector3 const vGoal(k.m_fGoalX, 0.0f, 0.0f);
        CVector3 const vFinal(0.0f, 0.0f, 1.0f);
        bool const bArrived = hero.GoToMovablePos(&w.m_World.m_Time, vGoal, vGoal, vFinal, k.m_fLeaderSpeed, k.m_bTop);
        EXPECT_NEAR(hero.m_fWantedSpeed, k.m_fWanted, 1e-5f);
        // The hero's own direction is the one set above, (0.6, 0, 0.8), or (1, 0, 0) when the goal
        // lies behind it. Close to the goal it keeps that direction and corrects by speed alone.
        CVector3 const vExpected = k.m_bTowardsGoal ? CVector3(1, 0, 0) : hero.m_vDirection;
        // Only the stopping case comes here. With no speed left the hero is to turn in place to
        // the final direction, and arrival is refused until it faces that way.
        if (k.m_fOwnSpeed == 0.0f)
        {
            EXPECT_EQ(hero.m_vWantedDirection, vFinal);
            EXPECT_FALSE(bArrived) << "standing but facing 0.6, 0, 0.8";
        }
        else
        {
            EXPECT_EQ(hero.m_vWantedDirection, vExpected);
            EXPECT_FALSE(bArrived);
        }
    }
    // Standing and facing the final direction within 0.02: arrived.
    for (float fOff : {0.019f, 0.021f})
    {
        CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
        // Left without normalising on purpose: z matches the final direction exactly and x is off
        // by just fOff, so 0.019 and 0.021 fall on either side of the tolerance.
        hero.m_vDirection = CVector3(fOff, 0.0f, 1.0f);
        EXPECT_EQ(hero.GoToMovablePos(&w.m_World.m_Time, {0.2f, 0, 0}, {0.2f, 0, 0}, {0, 0, 1}, 0.0f, false),
                  fOff < 0.02f);
    }
}

// Chases a goal that moves at 1 unit per second for 600 frames, or ten seconds, and so goes from x
// = 1 to x = 11. The hero starts at x = -19, 20 units behind, on the line z = -15, which keeps
// clear of the blocked square.
TEST(IKHkHeroMovesTest, AFollowerTwentyUnitsBehindRunsAtTopSpeedThenKeepsToTheLeader)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    CHeroGroundWorld::Place(hero, {-19, 0, -15}, {1, 0, 0});
    CVector3 vGoal(1.0f, 0.0f, -15.0f);
    float const fLeaderSpeed = 1.0f;
    float fTop = 0.0f;
    bool bReachedTop = false;
    bool bNear = false;
    for (int i = 0; i < 600; ++i)
    {
        // The goal is moved before the request, so each decision is made against where the goal is
        // in this frame.
        vGoal.x += fLeaderSpeed * c_fMovesDt;
        hero.GoToMovablePosWithPF(&w.m_World.m_Time, vGoal, {1, 0, 0}, {1, 0, 0}, fLeaderSpeed, false);
        float const o = std::fabs(vGoal.x - hero.m_vPosition.x);
        // Once the gap has fallen below 1.5 the flag stays set and the upper branch is not entered
        // again. From then on the minimum of 1 has to hold in each frame, even if the gap were to
        // open up again.
        if (o >= 1.5f && !bNear)
        {
            EXPECT_LE(hero.m_fWantedSpeed, 4.0f);
        }
        else
        {
            bNear = true;
            EXPECT_GE(hero.m_fWantedSpeed, 1.0f) << "frame " << i;  // never below the minimum approach
        }
        w.Frame(hero);
        // The highest speed is kept over the whole run, as a single frame above the top speed
        // would not be visible at the end.
        fTop = std::max(fTop, hero.m_fHorizontalSpeed);
        bReachedTop = bReachedTop || std::fabs(hero.m_fHorizontalSpeed - 4.0f) < 1e-4f;
    }
    EXPECT_TRUE(bReachedTop);
    EXPECT_LE(fTop, 4.0f + 1e-4f);
    EXPECT_TRUE(bNear);
    EXPECT_LT(std::fabs(vGoal.x - hero.m_vPosition.x), 1.5f) << "it keeps up with the leader";
}

// First a goal close enough to be taken in one frame, then the turn on the spot, and last the
// speeds asked for at various distances. The arguments of GoToStaticPos are the next point, the
// goal itself, the final direction and a flag that affects the speed of an undrawn hero.
TEST(IKHkHeroMovesTest, AStaticGoalIsReachedExactlyInOneFrameAndArrivalNeedsStandingAndFacing)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    CHeroGroundWorld::Place(hero, {1, 0, 1}, {0, 0, 1});
    CVector3 const vGoal(1.3f, 0.0f, 1.2f);
    // The goal is 0.3 and 0.2 away, about 0.36 in all. The request is not yet fulfilled and asks
    // for no speed, but the next frame puts the hero exactly on the goal. Walking there at even
    // the minimum speed of 1 would cover only a sixtieth of a unit.
    EXPECT_FALSE(hero.GoToStaticPos(vGoal, vGoal, {1, 0, 0}, true));
    EXPECT_EQ(hero.m_fWantedSpeed, 0.0f);
    w.Frame(hero);
    EXPECT_NEAR(hero.m_vPosition.x, 1.3f, 1e-6f);
    EXPECT_NEAR(hero.m_vPosition.z, 1.2f, 1e-6f);
    // There, but still facing +z: it turns to +x, then arrives.
    int iFrames = 0;
    // The request is repeated before each frame, because it both tests the arrival and renews the
    // wanted direction. The limit of 120 frames, two seconds, keeps a hero that never arrives from
    // hanging the test.
    while (!hero.GoToStaticPos(vGoal, vGoal, {1, 0, 0}, true) && iFrames < 120)
    {
        EXPECT_EQ(hero.m_vWantedDirection, CVector3(1, 0, 0));
        w.Frame(hero);
        ++iFrames;
    }
    EXPECT_GT(iFrames, 1);
    EXPECT_LT(iFrames, 120);
    EXPECT_LE(std::fabs(hero.m_vDirection.x - 1.0f), 0.02f);
    // Far: the top speed, the minimum approach only on the last stretch to the goal itself.
    CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
    hero.GoToStaticPos({5, 0, 0}, {5, 0, 0}, {1, 0, 0}, true);
    EXPECT_EQ(hero.m_fWantedSpeed, 4.0f);
    hero.GoToStaticPos({0.8f, 0, 0}, {0.8f, 0, 0}, {1, 0, 0}, true);
    EXPECT_EQ(hero.m_fWantedSpeed, 1.0f);
    // The next point is about 0.71 away, nearer than the 0.8 that has just given the minimum
    // speed. It is not the goal, however, so the hero does not slow down at a mere corner of its
    // path.
    hero.GoToStaticPos({0.7f, 0, 0.1f}, {0.8f, 0, 0}, {1, 0, 0}, true);
    EXPECT_EQ(hero.m_fWantedSpeed, 4.0f);
    // For the same distance an undrawn hero gets 6 with the last argument false and 4 with it
    // true, so passing true holds it to the normal top speed.
    w.SetDrawn(hero, false);
    hero.GoToStaticPos({5, 0, 0}, {5, 0, 0}, {1, 0, 0}, false);
    EXPECT_EQ(hero.m_fWantedSpeed, 6.0f);
    hero.GoToStaticPos({5, 0, 0}, {5, 0, 0}, {1, 0, 0}, true);
    EXPECT_EQ(hero.m_fWantedSpeed, 4.0f);
}

// Sets the jump state by hand, lets ApplyPF work out the follower's current character and then
// checks it twice: by its raw bits and by asking portals of each kind whether they admit it.
TEST(IKHkHeroMovesTest, InTheAirTheJumpsLeftBoundTheJumpTransitionsTaken)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    uint32_t const u32Jumps = 0x70u;  // 1, 2 and 3 jumps allowed by the base character
    struct SCase
    {
        bool m_bInAir;
        int8_t m_i8JumpIndex;
        uint8_t m_au8Enabled[3];
        bool m_abAllowed[3];  // transitions of 1, 2, 3 jumps
    };
    // In a jump, what is left is the number of enabled rows less the index plus one. Two rows at
    // index 0 leave one jump, two at index 1 leave none, and three at index 0 leave two. Falling
    // without a jump has index -1: the one-jump kind is refused, and the longer kinds are allowed
    // up to the number of rows.
    SCase const aCases[] = {
        {false, -1, {1, 1, 0}, {true, true, true}},
        {true, 0, {1, 1, 0}, {true, false, false}},  // the first of two jumps
        {true, 1, {1, 1, 0}, {false, false, false}},
        {true, 0, {1, 1, 1}, {true, true, false}},
        {true, -1, {1, 1, 1}, {false, true, true}},  // falling without a jump
        {true, -1, {1, 1, 0}, {false, true, false}},
    };
    // The portals requiring each kind: what the follower may cross.
    CPFPortal aPortals[3];
    // The portal's bits 2, 4 and 8 match the character's bits 0x10, 0x20 and 0x40, that is, the
    // same bits moved up by three.
    aPortals[0].m_u32Word = 2;
    aPortals[1].m_u32Word = 4;
    aPortals[2].m_u32Word = 8;
    for (SCase const& k : aCases)
    {
        SCOPED_TRACE(testing::Message() << "air " << k.m_bInAir << " index " << int(k.m_i8JumpIndex));
        CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
        // The permission goes into the base character. ApplyPF takes the current character from
        // it, and may only remove jumps from what it grants.
        hero.m_PathFindingCpnt.m_BaseCharacter.m_u32Word |= u32Jumps;
        if (k.m_bInAir)
        {
            hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
        }
        hero.m_i8JumpIndex = k.m_i8JumpIndex;
        for (int i = 0; i < 3; ++i)
        {
            hero.m_pJumps[i].m_u8Enabled = k.m_au8Enabled[i];
        }
        CVector3 vNext, vReachable;
        hero.ApplyPF(&w.m_World.m_Time, {3, 0, 0}, vNext, vReachable);
        CPFCharacter const& c = hero.m_PathFindingCpnt.m_CurrentCharacter;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ((c.m_u32Word >> (4 + i)) & 1u, k.m_abAllowed[i] ? 1u : 0u) << i + 1 << " jumps";
            EXPECT_EQ(aPortals[i].Admits(c), k.m_abAllowed[i]) << i + 1 << " jumps";
        }
        // Only the three jump bits may differ between the two characters. Losing any other bit,
        // such as the class, would also shut the hero out of transitions on foot.
        EXPECT_EQ(c.m_u32Word & ~u32Jumps, hero.m_PathFindingCpnt.m_BaseCharacter.m_u32Word & ~u32Jumps);
    }
}

// The line from the origin to (3, 0, 2) ends before the blocked square that begins at 4, so no
// corner is needed and both results equal the goal.
TEST(IKHkHeroMovesTest, TheFollowerGivesTheNextPointAndTheReachableGoal)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
    CVector3 vNext, vReachable;
    // A straight walk: the goal is the next point and reachable.
    bool const bAt = hero.ApplyPF(&w.m_World.m_Time, {3, 0, 2}, vNext, vReachable);
    EXPECT_TRUE(hero.m_u32PathFollowingFlags & IKHkHero::c_u32PathNextPoint);
    EXPECT_TRUE(bAt);
    EXPECT_EQ(vNext, CVector3(3, 0, 2));
    EXPECT_EQ(vReachable, CVector3(3, 0, 2));
    // Without the service there is no path information: stay.
    {
        CKYellowPages* pPages = w.m_World.m_W.m_World.m_pPages;
        // With no service to ask, ApplyPF gives the hero's own position for both points. A caller
        // that goes to the next point then simply stands, instead of walking to a stale or unset
        // place.
        pPages->SetServicePathFinding(nullptr);
        EXPECT_TRUE(hero.ApplyPF(&w.m_World.m_Time, {3, 0, 2}, vNext, vReachable));
        EXPECT_EQ(vNext, hero.m_vPosition);
        EXPECT_EQ(vReachable, hero.m_vPosition);
        pPages->SetServicePathFinding(&w.m_Service);
    }
}

// The hero stands at x = -2 in the west node and asks for x = 3 in the east one. No frame of its
// dynamics is run, so it stays stuck in the transition while the clock is moved on by hand.
TEST(IKHkHeroMovesTest, AFollowerStuckOnAJumpTransitionPastTheTimeLimitIsTeleportedToItsNextPoint)
{
    SMovesWorld w(true);
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    CHeroGroundWorld::Place(hero, {-2, 0, 0}, {1, 0, 0});
    CVector3 const vStart = hero.m_vPosition;
    kgl::CFxClock& time = w.m_World.m_Time;
    time.m_afTotals[IKTime::eGame] = 10.0f;
    time.m_afDeltas[IKTime::eGame] = 0.25f;
    CVector3 vNext, vReachable;
    hero.ApplyPF(&time, {3, 0, 0}, vNext, vReachable);
    ASSERT_TRUE(hero.m_u32PathFollowingFlags & IKHkHero::c_u32PathJumpTransition) << std::hex
                                                                                    << hero.m_u32PathFollowingFlags;
    // The start time is stamped when the transition begins and must not be renewed by later calls,
    // or the time limit would never run out.
    EXPECT_EQ(hero.m_fJumpTransitionStartTime, 10.0f);
    EXPECT_FALSE(hero.m_u32DynamicFlags & IKHkHero::eDynInAir) << "a walking crossing: no jump";
    // Stuck where it is: the start time holds while the transition lasts.
    for (float fTotal : {10.25f, 10.5f, 10.75f, 11.0f})
    {
        // Quarter seconds are exact in floating point. At 11.0 one full second has gone by and the
        // hero is still left alone; at 11.25 it is moved, so the limit is passed somewhere between
        // 1 and 1.25 seconds.
        time.m_afTotals[IKTime::eGame] = fTotal;
        hero.ApplyPF(&time, {3, 0, 0}, vNext, vReachable);
        EXPECT_EQ(hero.m_vPosition, vStart) << fTotal;
        EXPECT_FALSE(hero.m_u32ControlFlags & IKHkHero::eCtrlTeleported) << fTotal;
    }
    EXPECT_EQ(hero.m_fJumpTransitionStartTime, 10.0f);
    time.m_afTotals[IKTime::eGame] = 11.25f;
    hero.ApplyPF(&time, {3, 0, 0}, vNext, vReachable);
    EXPECT_TRUE(hero.m_u32ControlFlags & IKHkHero::eCtrlTeleported);
    EXPECT_NEAR(hero.m_vPosition.x, vNext.x, 1e-6f);
    EXPECT_NEAR(hero.m_vPosition.z, vNext.z, 1e-6f);
    // Having been put across the seam, the hero finds that its next point is the goal itself, and
    // so it stands at x = 3.
    EXPECT_NEAR(hero.m_vPosition.x, 3.0f, 1e-6f);
}

// Builds a new two-node world for each case with a portal of the wanted kind, and puts the hero
// half a unit before the seam. Two things are checked apart from each other: whether the
// transition is taken, and whether taking it starts a jump.
TEST(IKHkHeroMovesTest, JumpTransitionsOfOneJumpGoFromTheGroundChainedOnesAlsoAtTheTop)
{
    struct SCase
    {
        uint32_t m_u32Kind;  // the portal's class: 2, 4, 8 for 1, 2, 3 jumps
        bool m_bInAir;
        int8_t m_i8JumpIndex;
        uint8_t m_u8Rows;  // jump rows enabled
        float m_fVerticalSpeed;
        bool m_bTaken;  // the follower crosses
        bool m_bJumps;
    };
    // In the air a one-jump transition is taken without a new jump. The two-jump kind waits while
    // the hero still rises at 2 and jumps once it falls at -1. With only two rows enabled, index 0
    // leaves a single jump, so the same transition is not taken at all.
    SCase const aCases[] = {
        {2, false, -1, 3, 0.0f, true, true},  {2, true, 0, 3, -1.0f, true, false},
        {4, false, -1, 3, 0.0f, true, true},  {4, true, 0, 3, 2.0f, true, false},
        {4, true, 0, 3, -1.0f, true, true},   {8, true, -1, 3, 0.0f, true, true},
        // In the first of two jumps no 2-jump transition is taken.
        {4, true, 0, 2, -1.0f, false, false},
    };
    for (SCase const& k : aCases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << k.m_u32Kind << " air " << k.m_bInAir << " vy "
                                        << k.m_fVerticalSpeed << " rows " << int(k.m_u8Rows));
        SMovesWorld w(true, false, k.m_u32Kind);
        ASSERT_TRUE(w.m_bImported);
        CGroundHero& hero = w.m_World.m_Follower;
        CHeroGroundWorld::Place(hero, {-0.5f, 0, 0}, {1, 0, 0});
        hero.m_PathFindingCpnt.m_BaseCharacter.m_u32Word |= 0x70u;  // every jump transition
        // The path-finding component keeps a position of its own, which has to be brought to the
        // place where the hero has just been put before the search starts.
        hero.m_PathFindingCpnt.ResetCurrentPosition(hero.m_vPosition);
        for (uint8_t i = 0; i < 3; ++i)
        {
            hero.m_pJumps[i].m_u8Enabled = i < k.m_u8Rows ? 1 : 0;
        }
        kgl::CFxClock& time = w.m_World.m_Time;
        CVector3 vNext, vReachable;
        bool bJumped = false;
        // The search runs in the service's updates; the hero waits at the exit.
        for (int i = 0; i < 10 && !(hero.m_u32PathFollowingFlags & IKHkHero::c_u32PathJumpTransition); ++i)
        {
            w.m_Service.Update(&time);
            // The air state is written again on each pass, so that ApplyPF meets the same index
            // and vertical speed every time and the comparison below shows only what that one call
            // did.
            if (k.m_bInAir)
            {
                hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
                hero.m_i8JumpIndex = k.m_i8JumpIndex;
                hero.m_fVerticalSpeed = k.m_fVerticalSpeed;
            }
            // The moment of leaving an edge is put far into the past, so that no pass is taken for
            // one just after stepping off an edge.
            hero.m_afEventTimes[IKHkHero::eTimeEdgeLeft] = -1000.0f;
            hero.ApplyPF(&time, {3, 0, 0}, vNext, vReachable);
            // A jump is recognised by the change it makes to the vertical speed. The result is
            // collected over the passes, as the speed is written anew at the start of the next one
            // in the air cases.
            bJumped = bJumped || hero.m_fVerticalSpeed != k.m_fVerticalSpeed;
        }
        EXPECT_EQ((hero.m_u32PathFollowingFlags & IKHkHero::c_u32PathJumpTransition) != 0, k.m_bTaken)
            << std::hex << hero.m_u32PathFollowingFlags;
        if (k.m_bTaken)
        {
            EXPECT_EQ(hero.m_PathFindingCpnt.m_u32PortalClassBits, k.m_u32Kind);
        }
        EXPECT_EQ(bJumped, k.m_bJumps);
    }
}

// IsNextGrid wants two different, existing nodes and an open transition between them that the
// hero's class may take on foot. The cases break one of these conditions at a time: the same node
// twice, -1 on either side, and 7 in a graph of two nodes.
TEST(IKHkHeroMovesTest, NeighbourNodesOnFootAreJoinedByAnOpenWalkingTransitionTheHeroMayTake)
{
    SMovesWorld walk(true);
    ASSERT_TRUE(walk.m_bImported);
    CGroundHero& hero = walk.m_World.m_Follower;
    EXPECT_TRUE(hero.IsNextGrid(0, 1));
    EXPECT_TRUE(hero.IsNextGrid(1, 0));
    EXPECT_FALSE(hero.IsNextGrid(0, 0));
    EXPECT_FALSE(hero.IsNextGrid(-1, 0));
    EXPECT_FALSE(hero.IsNextGrid(1, -1));
    EXPECT_FALSE(hero.IsNextGrid(0, 7));
    // Without the class the transition allows.
    hero.m_PFCharacter.m_u32Word &= ~CPFCharacter::c_u32ClassMask;
    EXPECT_FALSE(hero.IsNextGrid(0, 1));
    hero.m_PFCharacter.m_u32Word |= 1u << 3;
    // Closed.
    walk.m_Graph.m_Transitions[0]->MessageProc(CKPFGraphTransition::c_u16MessageClose, nullptr);
    // Transition 0 is the one linked first, from node 0 to node 1. Each way has its own
    // transition, so closing this one leaves the way back open.
    EXPECT_FALSE(hero.IsNextGrid(0, 1));
    EXPECT_TRUE(hero.IsNextGrid(1, 0));
    // A jump.
    SMovesWorld jump(true, false, 2);
    ASSERT_TRUE(jump.m_bImported);
    // The nodes touch just as before, but a jump class makes the transition complex, and that no
    // longer counts as a step on foot.
    EXPECT_FALSE(jump.m_World.m_Follower.IsNextGrid(0, 1));
}

// Asks for a place on the ground for a point in the air. The place must lie in walkable cells,
// within the node's heights and on ground the group does not forbid; when the same node is asked
// for, the point must already know its node.
TEST(IKHkHeroMovesTest, APlaceOnGroundIsWalkableInItsNodeAndNotForbidden)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vPoint;
        uint16_t m_u16Forbidden;
        bool m_bSameNode;
        int16_t m_i16Node;
        bool m_bPlaced;
    };
    SCase const aCases[] = {
        {"on the flat", {2, 0.5f, 2}, 0, false, -1, true},
        {"the same node asked, none known", {2, 0.5f, 2}, 0, true, -1, false},
        {"the same node asked and kept", {2, 0.5f, 2}, 0, true, 0, true},
        {"forbidden ground", {2, 0.5f, 2}, 0x1, false, -1, false},
        {"blocked cells", {6, 0.5f, 6}, 0, false, -1, false},
        {"above the node", {2, 1.5f, 2}, 0, false, -1, false},
    };
    for (SCase const& k : aCases)
    {
        SCOPED_TRACE(k.m_szName);
        w.m_World.m_Group.m_u16ForbiddenGroundTypes = k.m_u16Forbidden;
        // The contact and the point are both changed by the call. Working on a copy leaves the
        // hero's own contact as it was for the next case.
        CGroundContactDatasInOut ground = hero.m_GroundContact;
        CPFPoint p{k.m_vPoint, k.m_i16Node};
        // Starts at a value that is neither yes nor no, so the check for 0 proves that the call
        // writes it, also when no place is found.
        uint8_t u8Raised = 7;
        bool const bPlaced = hero.PutPosOnGroundIfPFAndGroundAreValid(ground, p, hero.m_PFCharacter, k.m_bSameNode,
                                                                      &u8Raised);
        EXPECT_EQ(bPlaced, k.m_bPlaced);
        EXPECT_EQ(u8Raised, 0);
        if (bPlaced)
        {
            EXPECT_EQ(p.m_i16NodeIndex, 0);
            // The point comes down from 0.5 to -0.009: the flat lies at -0.01, and the hero is
            // kept 0.001 above it.
            EXPECT_NEAR(p.m_vPosition.y, 0.001f - 0.01f, 1e-6f);
            EXPECT_EQ(ground.m_pMesh, w.m_World.m_apGrounds[eGroundFlat]);
        }
    }
    w.m_World.m_Group.m_u16ForbiddenGroundTypes = 0;
}

TEST(IKHkHeroMovesTest, APlaceInShallowWaterIsRaisedToItsSurface)
{
    g_fPFFixedCellSize = 1.0f;
    CKSrvPathFinding::UpdatePFConstant();
    CPFGrid::InitializePalette();
    kpftest::CKTestPFGraph graph;
    // Forty-eight rows instead of forty take the node from z = -20 to z = 28, so that it reaches
    // under the point at z = 24, beyond the flat.
    graph.AddNode(CVector3(-20.0f, -1.0f, -20.0f), std::vector<std::string>(48, std::string(40, '1')), 2.0f);
    ASSERT_TRUE(graph.Publish());
    CKSrvPathFinding service;
    ASSERT_EQ(service.InitializeService(), 1);
    service.m_Graph.m_ppNodes = graph.m_Graph.m_ppNodes;
    service.m_Graph.m_u32Count = graph.m_Graph.m_u32Count;
    CHeroGroundWorld world(false, false, true);
    ASSERT_TRUE(world.Import());
    world.m_W.m_World.m_pPages->SetServicePathFinding(&service);
    CGroundHero& hero = world.m_Follower;
    hero.m_bPathFindingGround = true;
    CGroundContactDatasInOut ground = hero.m_GroundContact;
    CPFPoint p{{0, 0.5f, 24}, -1};
    uint8_t u8Raised = 0;
    EXPECT_TRUE(hero.PutPosOnGroundIfPFAndGroundAreValid(ground, p, hero.m_PFCharacter, false, &u8Raised));
    EXPECT_EQ(u8Raised, 1);
    // The height is exactly that of the water's surface, without the small gap of 0.001 that is
    // kept above plain ground.
    EXPECT_EQ(p.m_vPosition.y, c_fShallowPoolHeight);
    world.m_W.m_World.m_pPages->SetServicePathFinding(nullptr);
    service.m_Graph.Initialize();
}

// A teleport has to find its place before it changes the hero. Were the order reversed, a refused
// one would leave a hero that is stopped or half moved.
TEST(IKHkHeroMovesTest, TeleportToAnUnwalkablePlaceFailsAndChangesNothing)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
    // The speed and the displacement are given values other than zero, because a teleport that
    // resets them too early would otherwise go unnoticed.
    hero.m_fHorizontalSpeed = 2.0f;
    hero.m_vDisplacement = CVector3(1, 0, 0);
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vTo;
    };
    // The blocked square, off the graph, over no ground (the graph ends with the flat), and no place at all.
    float const fNaN = std::nanf("");
    // The node ends at 20, so x = 25 and z = 30 are outside it. The last two targets are not
    // finite, and have to be refused too rather than turned into a cell index.
    for (SCase const& k : {SCase{"blocked cells", {6, 0, 6}}, SCase{"off the graph", {25, 0.3f, 0}},
                           SCase{"beyond the node", {0, 0, 30}}, SCase{"not a number", {fNaN, 0, 0}},
                           SCase{"infinitely far", {0, 0, -INFINITY}}})
    {
        SCOPED_TRACE(k.m_szName);
        CVector3 const vBefore = hero.m_vPosition;
        uint32_t const au32Before[3] = {hero.m_u32DynamicFlags, hero.m_u32ControlFlags, hero.m_u32StateFlags};
        EXPECT_FALSE(hero.Teleport(k.m_vTo, {1, 0, 0}, true, true, -1, false));
        EXPECT_EQ(hero.m_vPosition, vBefore);
        EXPECT_EQ(hero.m_vDirection, CVector3(0, 0, 1));
        EXPECT_EQ(hero.m_fHorizontalSpeed, 2.0f);
        EXPECT_EQ(hero.m_vDisplacement, CVector3(1, 0, 0));
        EXPECT_EQ(hero.m_u32DynamicFlags, au32Before[0]);
        EXPECT_EQ(hero.m_u32ControlFlags, au32Before[1]);
        EXPECT_EQ(hero.m_u32StateFlags, au32Before[2]);
    }
}

// Leaves traces of earlier movement in speeds, displacements, flags and spheres, then teleports
// and expects none of them to survive. Anything left over would act on the hero at its new place
// in the next frame.
TEST(IKHkHeroMovesTest, TeleportResetsSpeedsSpheresAccumulatorsAndTheFollowersPath)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
    CKDynamicBoundingSphere sphere;
    CKBoundingSphere still;
    sphere.SetVelocity(CVector3(1, 2, 3));
    // A dynamic sphere, a plain one and a null entry share the array, so the teleport must step
    // over the null and reset the velocity only where there is one.
    hero.m_ppBoundings = new IKSerializable*[3]{&sphere, &still, nullptr};
    hero.m_fHorizontalSpeed = 3.0f;
    hero.m_fVerticalSpeed = -2.0f;
    hero.m_vDisplacement = CVector3(1, 0, 0);
    hero.m_vDisplacement2 = CVector3(0, 0, 1);
    hero.m_u32ControlFlags |= IKHkHero::eCtrlPathCorrected;
    hero.m_u32DynamicFlags |= IKHkHero::eDynSlidOnEdge | IKHkHero::eDynTouchedHero;
    ASSERT_TRUE(hero.Teleport({-5.5f, 0.5f, 3.5f}, {1, 0, 0}, true, true, -1, false));
    EXPECT_NEAR(hero.m_vPosition.x, -5.5f, 1e-6f);
    EXPECT_NEAR(hero.m_vPosition.y, -0.01f + 0.001f, 1e-4f) << "on the ground under the point";
    EXPECT_NEAR(hero.m_vPosition.z, 3.5f, 1e-6f);
    EXPECT_EQ(hero.m_GroundContact.m_pMesh, w.m_World.m_apGrounds[eGroundFlat]);
    EXPECT_EQ(hero.m_PreviousGroundContact.m_pMesh, w.m_World.m_apGrounds[eGroundFlat]);
    EXPECT_EQ(hero.m_vDirection, CVector3(1, 0, 0));
    EXPECT_EQ(hero.m_fHorizontalSpeed, 0.0f);
    EXPECT_EQ(hero.m_fVerticalSpeed, 0.0f);
    EXPECT_EQ(sphere.GetVelocity(), CVector3());
    // Previous and current position are both set to the new place. If only the current one were,
    // the sphere would seem to have swept the whole way from the old place in one frame.
    EXPECT_EQ(sphere.m_v3PreviousPosition, hero.m_vPosition);
    EXPECT_EQ(sphere.m_v3CurrentPosition, hero.m_vPosition);
    EXPECT_EQ(hero.m_vDisplacement, CVector3());
    EXPECT_EQ(hero.m_vDisplacement2, CVector3());
    EXPECT_FALSE(hero.m_u32ControlFlags & IKHkHero::eCtrlPathCorrected);
    EXPECT_FALSE(hero.m_u32DynamicFlags & (IKHkHero::eDynSlidOnEdge | IKHkHero::eDynTouchedHero));
    EXPECT_TRUE(hero.m_u32ControlFlags & IKHkHero::eCtrlTeleported);
    EXPECT_EQ(hero.m_DynamicEngine.GetCurrent(), c_u8NoState);
    EXPECT_EQ(hero.m_PathFindingCpnt.m_CurrentPosition.m_vPosition, hero.m_vPosition);
    // Not put on ground: anywhere, and no ground.
    ASSERT_TRUE(hero.Teleport({6, 5, 6}, {0, 0, -1}, false, false, -1, true));
    // The point lies above the blocked square and five units up, yet it is accepted as given,
    // since no ground is asked for. The contact is emptied as well, so that the hero does not keep
    // ground it no longer stands on.
    EXPECT_EQ(hero.m_vPosition, CVector3(6, 5, 6));
    EXPECT_EQ(hero.m_GroundContact.m_pMesh, nullptr);
    EXPECT_EQ(hero.m_GroundContact.m_i32FaceIndex, -1);
    EXPECT_EQ(hero.m_PreviousGroundContact.m_pMesh, nullptr);
    // A direction that leans (a node's forward axis) or is not unit: the
    // hero faces its horizontal part, its heading agreeing; a null one keeps
    // the facing it had.
    ASSERT_TRUE(hero.Teleport({6, 5, 6}, {0, 1, -2}, false, false, -1, true));
    // From (0, 1, -2) the height is dropped and the rest scaled to (0, 0, -1). The heading for
    // that is 1.5 pi, as angles run from +x towards +z.
    EXPECT_EQ(hero.m_vDirection, CVector3(0, 0, -1));
    EXPECT_NEAR(hero.GetHeading(), 1.5f * 3.14159265f, 1e-5f);
    ASSERT_TRUE(hero.Teleport({6, 5, 6}, {0, 0, 0}, false, false, -1, true));
    EXPECT_EQ(hero.m_vDirection, CVector3(0, 0, -1));
    EXPECT_NEAR(hero.GetHeading(), 1.5f * 3.14159265f, 1e-5f);
}

// Of the three entries only the first is both active and set on the group's virtual movable; the
// others fail one condition each. Only that one may take over the leader's new position, so that
// it does not see the teleport as a long move.
TEST(IKHkHeroMovesTest, TeleportingTheLeaderMovesTheDetectionEntriesWatchingIt)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CKSrvDetect detect;
    CKYellowPages* pPages = w.m_World.m_W.m_World.m_pPages;
    pPages->SetServiceDetect(&detect);
    CSGLeaf virtualMovable, other;
    w.m_World.m_Group.m_pVirtualMovable = &virtualMovable;
    CKDetectedMovable watching, inactive, elsewhere;
    watching.m_pLeaf = &virtualMovable;
    watching.m_u8Active = 1;
    inactive.m_pLeaf = &virtualMovable;
    elsewhere.m_pLeaf = &other;
    elsewhere.m_u8Active = 1;
    CKDetectedMovable* apMovables[3] = {&watching, &inactive, &elsewhere};
    // The service is lent an array from the stack and does not own it, so pointer and count are
    // cleared again at the end of the test.
    detect.m_ppMovables = apMovables;
    detect.m_u32MovableCount = 3;
    CGroundHero& leader = w.m_World.m_Leader;
    CVector3 const vPathBefore = leader.m_PathFindingCpnt.m_CurrentPosition.m_vPosition;
    ASSERT_TRUE(leader.Teleport({2, 4, 2}, {1, 0, 0}, false, false, -1, false));
    EXPECT_EQ(watching.m_avRecorded[0], CVector3(2, 4, 2));
    EXPECT_EQ(inactive.m_avRecorded[0], CVector3());
    EXPECT_EQ(elsewhere.m_avRecorded[0], CVector3());
    // The leader's path position is left as it was, whereas the follower's is brought along when
    // it teleports.
    EXPECT_EQ(leader.m_PathFindingCpnt.m_CurrentPosition.m_vPosition, vPathBefore);
    detect.m_ppMovables = nullptr;
    detect.m_u32MovableCount = 0;
    w.m_World.m_Group.m_pVirtualMovable = nullptr;
    // The detection service is a local declared after the world and is destroyed before it, so the
    // pages must not keep a pointer to it.
    pPages->SetServiceDetect(nullptr);
    virtualMovable.Destroy();
    other.Destroy();
}

// The hero is moved at once, while its picture keeps an offset back to the old place, and so it is
// seen to glide and not to vanish and reappear.
TEST(IKHkHeroMovesTest, ABlockedFollowerGlidesToItsTargetAndJumpsWhenFar)
{
    struct SCase
    {
        char const* m_szName;
        uint32_t m_u32Dynamic;
        uint32_t m_u32Control;
        CVector3 m_vLastMove;
        CVector3 m_vTarget;
        bool m_bTeleported;
        bool m_bJumps;
    };
    uint32_t const u32Kind1 = IKHkHero::eDynTouchedKind1;
    uint32_t const u32Slid = IKHkHero::eDynSlidOnEdge;
    uint32_t const u32Corrected = IKHkHero::eCtrlPathCorrected;
    // Three things must come together: the hero is touched or bound to the leader, it has slid on
    // an edge or been corrected, and its last move goes against its facing of +z. Each of the last
    // three cases lacks just one of them. A target 3 units away also starts a jump; one at 0.3
    // does not.
    SCase const aCases[] = {
        {"blocked, slid, backwards: far", u32Kind1 | u32Slid, 0, {0, 0, -0.1f}, {0, 0, 3}, true, true},
        {"bound to the leader, corrected: near", IKHkHero::eDynTouchedHero, u32Corrected, {0, 0, -0.1f}, {0.3f, 0, 0},
         true, false},
        {"moving forwards", u32Kind1 | u32Slid, 0, {0, 0, 0.1f}, {0, 0, 3}, false, false},
        {"not corrected", u32Kind1, 0, {0, 0, -0.1f}, {0, 0, 3}, false, false},
        {"not blocked", u32Slid, u32Corrected, {0, 0, -0.1f}, {0, 0, 3}, false, false},
    };
    for (SCase const& k : aCases)
    {
        SCOPED_TRACE(k.m_szName);
        SMovesWorld w;
        ASSERT_TRUE(w.m_bImported);
        CGroundHero& hero = w.m_World.m_Follower;
        CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
        // The leaf is set to the origin, so the expected offset is simply the target with its sign
        // turned, for instance (0, 0, -3) for a target at z = 3.
        w.m_World.m_FollowerLeaf.WorldMatrix().pos = CVector3(0, 0, 0);
        hero.m_u32DynamicFlags |= k.m_u32Dynamic;
        hero.m_u32ControlFlags |= k.m_u32Control;
        hero.m_vLastMove = k.m_vLastMove;
        hero.m_vTrackingTarget = k.m_vTarget;
        hero.m_vTrackingTargetDirection = CVector3(1, 0, 0);
        hero.TeleportHeroIfBlocked(&w.m_World.m_Time);
        EXPECT_EQ(hero.m_vPosition == k.m_vTarget, k.m_bTeleported);
        EXPECT_EQ((hero.m_u32ControlFlags & IKHkHero::eCtrlDisplayOffset) != 0, k.m_bTeleported);
        if (k.m_bTeleported)
        {
            EXPECT_EQ(hero.m_vDisplayOffset, KVec::Sub(CVector3(), k.m_vTarget));
            EXPECT_EQ(hero.m_vDirection, CVector3(1, 0, 0));
        }
        EXPECT_EQ((hero.m_u32DynamicFlags & IKHkHero::eDynInAir) != 0, k.m_bJumps);
    }
}

// The request outlives the frame in which it is made. The hero is marked first, the move waits
// until nobody sees it, and the mark goes only when a teleport has succeeded.
TEST(IKHkHeroMovesTest, TeleportBehindTheCameraWaitsForAnUndrawnFrameAndRetriesWhileItFails)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
    CVector3 const vStart = hero.m_vPosition;
    CKSrvCameraService& camera = w.m_World.m_Camera;
    // The camera looks along +z, so one unit behind it is (7, 6) in x and z, inside the square
    // from 4 to 8. This makes the first attempt fail.
    camera.m_vCurrentPosition = CVector3(7, 1, 7);  // one unit behind lies in the blocked square
    camera.m_vCurrentAt = CVector3(0, 0, 1);
    // Lost off the ground while tracking the leader: marked.
    hero.m_u32StateFlags |= IKHkHero::eStateNoGroundFound | IKHkHero::eStateTrackingLeader;
    EXPECT_FALSE(hero.TeleportBehindCamera(true, true));
    EXPECT_TRUE(hero.m_u32StateFlags & IKHkHero::eStateTeleportBehindCamera);
    EXPECT_EQ(hero.m_vPosition, vStart) << "drawn: not now";
    // With the lost-ground flag removed, only the mark is left to ask for the teleport. The next
    // calls show that it is enough by itself.
    hero.m_u32StateFlags &= ~IKHkHero::eStateNoGroundFound;
    w.SetDrawn(hero, false);
    EXPECT_FALSE(hero.TeleportBehindCamera(true, true));
    EXPECT_TRUE(hero.m_u32StateFlags & IKHkHero::eStateTeleportBehindCamera) << "failed: kept";
    EXPECT_EQ(hero.m_vPosition, vStart);
    camera.m_vCurrentPosition = CVector3(-3, 1, -3);
    // From (-3, -3) one unit behind is (-3, -4), which can be walked. The hero lands there on the
    // ground and takes over the camera's direction.
    EXPECT_TRUE(hero.TeleportBehindCamera(true, true));
    EXPECT_FALSE(hero.m_u32StateFlags & IKHkHero::eStateTeleportBehindCamera);
    EXPECT_NEAR(hero.m_vPosition.x, -3.0f, 1e-6f);
    EXPECT_NEAR(hero.m_vPosition.z, -4.0f, 1e-6f);
    EXPECT_NEAR(hero.m_vPosition.y, -0.009f, 1e-4f);
    EXPECT_EQ(hero.m_vDirection, CVector3(0, 0, 1));
    // Unmarked, a lost hero that does not track the leader stays.
    hero.m_u32StateFlags = IKHkHero::eStateNoGroundFound;
    EXPECT_FALSE(hero.TeleportBehindCamera(true, true));
    EXPECT_FALSE(hero.m_u32StateFlags & IKHkHero::eStateTeleportBehindCamera);
}

// KeepInValidPF may change both the move and the new position it is given. The cases compare an AI
// hero, which is corrected, with the player's leader, which is only marked as unchecked.
TEST(IKHkHeroMovesTest, KeepInValidPFPutsAnAIHeroBackOnTheGridAndLeavesThePlayersLeaderFree)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    struct SCase
    {
        char const* m_szName;
        bool m_bLeader;
        CVector3 m_vNew;
        bool m_bCorrected;
    };
    SCase const aCases[] = {
        {"follower into the blocked square", false, {5.0f, 0.0f, 4.2f}, true},
        {"follower on walkable ground", false, {2.0f, 0.0f, 2.0f}, false},
        {"follower off the node", false, {20.5f, 0.3f, 2.0f}, true},
        {"leader into the blocked square", true, {5.0f, 0.0f, 4.2f}, false},
    };
    for (SCase const& k : aCases)
    {
        SCOPED_TRACE(k.m_szName);
        CGroundHero& hero = k.m_bLeader ? w.m_World.m_Leader : w.m_World.m_Follower;
        // The start is the new position less (0.2, 0, 0.5). For the blocked square that is (4.8,
        // 0, 3.7), still on free cells, so that the move itself crosses the border at z = 4.
        CVector3 const vStart(k.m_vNew.x - 0.2f, 0.0f, k.m_vNew.z - 0.5f);
        CHeroGroundWorld::Place(hero, vStart, {0, 0, 1});
        hero.m_PFPoint = CPFPoint{vStart, 0};
        hero.m_u32PathFollowingFlags = 0;
        // The mark of an unchecked frame must be off, as it would lead into the rescue of a hero
        // coming back under control instead of the plain correction.
        hero.m_u32ControlFlags &= ~IKHkHero::eCtrlUncheckedLastFrame;
        CVector3 vMove = KVec::Sub(k.m_vNew, vStart);
        CVector3 vNew = k.m_vNew;
        hero.KeepInValidPF(&w.m_World.m_Time, vMove, vNew, false);
        EXPECT_EQ((hero.m_u32ControlFlags & IKHkHero::eCtrlPathCorrected) != 0, k.m_bCorrected);
        EXPECT_EQ((hero.m_u32ControlFlags & IKHkHero::eCtrlUncheckedLastFrame) != 0, k.m_bLeader);
        if (!k.m_bCorrected)
        {
            EXPECT_EQ(vNew, k.m_vNew);
            continue;
        }
        CPFPoint p{vNew, 0};
        EXPECT_TRUE(w.m_Service.IsPointInGridWalkable(p, hero.m_PFCharacter)) << vNew.x << " " << vNew.z;
        EXPECT_LE(vNew.x, 20.0f);
        EXPECT_NEAR(vNew.y, -0.009f, 1e-4f);
        // Move and new position describe the same step and must stay in agreement. A corrected
        // position with the old move would let the dynamics work with two different answers.
        EXPECT_EQ(vMove, KVec::Sub(vNew, hero.m_vPosition));
        EXPECT_LT(std::fabs(vNew.x - k.m_vNew.x) + std::fabs(vNew.z - k.m_vNew.z), 2.0f) << "nearby";
    }
    // Jump transitions are left alone; forced, even the leader is kept on the grid.
    CGroundHero& follower = w.m_World.m_Follower;
    follower.m_u32PathFollowingFlags = IKHkHero::c_u32PathJumpTransition;
    CVector3 vMove(0.2f, 0, 0.5f), vNew(5.0f, 0, 4.2f);
    follower.KeepInValidPF(&w.m_World.m_Time, vMove, vNew, false);
    EXPECT_EQ(vNew, CVector3(5.0f, 0, 4.2f));
    CGroundHero& leader = w.m_World.m_Leader;
    CHeroGroundWorld::Place(leader, {4.8f, 0, 3.7f}, {0, 0, 1});
    leader.m_PFPoint = CPFPoint{leader.m_vPosition, 0};
    leader.m_u32ControlFlags &= ~IKHkHero::eCtrlUncheckedLastFrame;
    // The move and the position are still those of the follower's call above, which left them
    // alone. They fit here too, since (4.8, 0, 3.7) plus (0.2, 0, 0.5) is (5, 0, 4.2).
    leader.KeepInValidPF(&w.m_World.m_Time, vMove, vNew, true);
    EXPECT_TRUE(leader.m_u32ControlFlags & IKHkHero::eCtrlPathCorrected);
    EXPECT_TRUE(w.m_Service.IsPointInGridWalkable(CPFPoint{vNew, 0}, leader.m_PFCharacter));
}

// The mark of an unchecked last frame, together with a stored point off the walkable grid, leads
// into the rescue. Depending on the stored node, the target's height and the edge slide, the hero
// waits, jumps or is teleported to its tracking target.
TEST(IKHkHeroMovesTest, AHeroBackUnderControlOffTheGridIsRescuedByJumpOrTeleport)
{
    struct SCase
    {
        char const* m_szName;
        bool m_bFlatOnly;       // border edges to slide on
        CVector3 m_vPosition;   // where it was left
        int16_t m_i16Node;      // its stored node
        bool m_bSlid;
        CVector3 m_vMove;
        float m_fTargetY;       // the tracking target's height
        bool m_bTeleported;
        bool m_bJumps;
    };
    SCase const aCases[] = {
        // Without an edge slide: a valid node waits, so does a target above; else the teleport.
        {"on its node, left on blocked cells", false, {6, 0, 6}, 0, false, {0.1f, 0, 0}, 0.0f, false, false},
        {"no node, target above", false, {6, 0, 6}, -1, false, {0.1f, 0, 0}, 0.5f, false, false},
        {"no node, target level", false, {6, 0, 6}, -1, false, {0.1f, 0, 0}, 0.0f, true, false},
        // Slid on an edge: no edge on the way makes it jump.
        {"slid, no edge ahead", false, {6, 0, 6}, -1, true, {0.1f, 0, 0}, 0.0f, false, true},
        // The flat's border ahead: turned back by 135 degrees or more, teleported; else left.
        {"slid, pushed straight back", true, {25, 0, 0}, -1, true, {0.6f, 0, 0}, 0.0f, true, false},
        {"slid, grazing the edge", true, {25, 0, 0}, -1, true, {0.3f, 0, 0.9f}, 0.0f, false, false},
    };
    for (SCase const& k : aCases)
    {
        SCOPED_TRACE(k.m_szName);
        SMovesWorld w(false, k.m_bFlatOnly);
        ASSERT_TRUE(w.m_bImported);
        CGroundHero& hero = w.m_World.m_Follower;
        // On the flat alone the hero stands half a unit from the border at x = 20, so that the
        // edge lies close ahead. In the other world it stands just beside the blocked square, with
        // no edge on its way.
        CVector3 const vStand = k.m_bFlatOnly ? CVector3(19.5f, 0, 0) : CVector3(5.5f, 0, 3.5f);
        CHeroGroundWorld::Place(hero, vStand, {0, 0, 1});
        CVector3 const vStart = hero.m_vPosition;
        hero.m_PFPoint = CPFPoint{k.m_vPosition, k.m_i16Node};
        hero.m_u32ControlFlags |= IKHkHero::eCtrlUncheckedLastFrame;
        hero.m_u32DynamicFlags = k.m_bSlid ? hero.m_u32DynamicFlags | IKHkHero::eDynSlidOnEdge
                                           : hero.m_u32DynamicFlags & ~IKHkHero::eDynSlidOnEdge;
        // The two pushes differ in their angle to the border's inward direction, -x. The move
        // (0.6, 0, 0) is 180 degrees from it, while (0.3, 0, 0.9) is about 108 degrees from it and
        // stays below the limit of 135.
        hero.m_vLastMove = k.m_vMove;
        hero.m_vTrackingTarget = CVector3(-3, k.m_fTargetY, -3);
        hero.m_vTrackingTargetDirection = CVector3(1, 0, 0);
        CVector3 vMove = k.m_vMove;
        CVector3 vNew = KVec::Add(vStart, k.m_vMove);
        CVector3 const vNewBefore = vNew;
        hero.KeepInValidPF(&w.m_World.m_Time, vMove, vNew, false);
        EXPECT_EQ((hero.m_u32ControlFlags & IKHkHero::eCtrlTeleported) != 0, k.m_bTeleported);
        EXPECT_EQ((hero.m_u32DynamicFlags & IKHkHero::eDynInAir) != 0, k.m_bJumps);
        if (k.m_bTeleported)
        {
            EXPECT_NEAR(hero.m_vPosition.x, -3.0f, 1e-6f);
            EXPECT_NEAR(hero.m_vPosition.z, -3.0f, 1e-6f);
            // The caller goes on with the move and the position it passed in. Had they kept their
            // old values, the rest of the step would carry the hero back from where it was just
            // put.
            EXPECT_EQ(vNew, hero.m_vPosition) << "the dynamics go on from the new place";
            EXPECT_EQ(vMove, CVector3());
        }
        else
        {
            EXPECT_EQ(vNew, vNewBefore);
            EXPECT_EQ(vMove, k.m_vMove);
        }
        EXPECT_FALSE(hero.m_u32ControlFlags & IKHkHero::eCtrlPathCorrected);
    }
}

// Sends the three teleport messages to both heroes. The data points at a record whose first member
// is the object to go to; its world matrix supplies the position and the facing.
TEST(IKHkHeroMovesTest, TheTeleportMessagesReadTheObjectFromTheActionRecord)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CSGLeaf target;
    target.WorldMatrix().pos = CVector3(3.0f, 2.0f, 1.0f);
    target.WorldMatrix().at = CVector3(1.0f, 0.0f, 0.0f);
    kwn::CItem notALeaf;
    struct SAction
    {
        IKSerializable* m_pObject;
        uint32_t m_au32Rest[4];
    };
    // The second record holds an object that is not a leaf and so has no matrix to read, and the
    // third holds none. Both, as well as missing data, must leave the hero where it is.
    SAction leafAction{&target, {}}, wrongAction{&notALeaf, {}}, nullAction{nullptr, {}};
    struct SCase
    {
        unsigned short m_u16Id;
        bool m_bLeader;
        void* m_pData;
        bool m_bTeleports;
    };
    // The number decides who obeys: 0x0C39 moves whichever hero receives it, 0x0C3C only the
    // leader and 0x0C3D only the follower. The return value is 0 in each case and so does not tell
    // whether anything happened.
    SCase const aCases[] = {
        {0x0C39, true, &leafAction, true},   {0x0C39, false, &leafAction, true},  {0x0C3C, true, &leafAction, true},
        {0x0C3C, false, &leafAction, false}, {0x0C3D, true, &leafAction, false},  {0x0C3D, false, &leafAction, true},
        {0x0C39, false, &wrongAction, false}, {0x0C39, false, &nullAction, false}, {0x0C39, false, nullptr, false},
    };
    for (SCase const& k : aCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << k.m_u16Id << " leader " << k.m_bLeader);
        CGroundHero& hero = k.m_bLeader ? w.m_World.m_Leader : w.m_World.m_Follower;
        CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
        CVector3 const vStart = hero.m_vPosition;
        hero.m_u32ControlFlags &= ~IKHkHero::eCtrlTeleported;
        EXPECT_EQ(hero.MessageProc(k.m_u16Id, k.m_pData), 0u);
        EXPECT_EQ((hero.m_u32ControlFlags & IKHkHero::eCtrlTeleported) != 0, k.m_bTeleports);
        // The height of 2 is kept, so these teleports take the object's place as it is and do not
        // look for ground beneath it.
        EXPECT_EQ(hero.m_vPosition, k.m_bTeleports ? CVector3(3, 2, 1) : vStart);
        EXPECT_EQ(hero.m_vDirection, k.m_bTeleports ? CVector3(1, 0, 0) : CVector3(0, 0, 1));
    }
    target.Destroy();
}

// Drives the hero through its outside interface: control is taken and the AI switched on before
// any request. A walk is started by an initialising call that stores the goal, and is then carried
// on by a call that needs only the time.
TEST(IKHkHeroMovesTest, OutsideGoToAndTeleportRequestsReachTheMoves)
{
    SMovesWorld w;
    ASSERT_TRUE(w.m_bImported);
    CGroundHero& hero = w.m_World.m_Follower;
    CHeroGroundWorld::Place(hero, {0, 0, 0}, {0, 0, 1});
    kwn::CItem controller;
    ASSERT_TRUE(hero.ExtTakeControl(&controller, EHeroTakeControlPriority(1)));
    hero.ExtSetIAControl(true);
    hero.ExtTeleport({-2, 0, -3}, {1, 0, 0});
    EXPECT_EQ(hero.m_vPosition, CVector3(-2, 0, -3));
    EXPECT_TRUE(hero.m_u32ControlFlags & IKHkHero::eCtrlTeleported);
    // Without path finding: straight to the goal at the top speed, then landed on it.
    hero.ExtInitializeGoToStaticPosWithoutPF({3, 0, -3}, {1, 0, 0}, 0.0f, true);
    // From (-2, 0, -3) the goal at (3, 0, -3) is five units away along +x. The request is
    // therefore not fulfilled yet and asks for the top speed straight towards it.
    EXPECT_FALSE(hero.ExtGoToStaticPosWithoutPF(&w.m_World.m_Time));
    EXPECT_EQ(hero.m_fWantedSpeed, 4.0f);
    EXPECT_EQ(hero.m_vWantedDirection, CVector3(1, 0, 0));
    // With path finding: the follower's next point is the goal itself.
    hero.ExtInitializeGoToStaticPosWithPF({-2, 0, 0}, {0, 0, 1}, 0.0f, true);
    // The goal lies three units away along +z, and the way is free. Unlike the request before,
    // this one goes through the path follower, which the next-point flag shows.
    EXPECT_FALSE(hero.ExtGoToStaticPosWithPF(&w.m_World.m_Time));
    EXPECT_TRUE(hero.m_u32PathFollowingFlags & IKHkHero::c_u32PathNextPoint);
    EXPECT_EQ(hero.m_fWantedSpeed, 4.0f);
    EXPECT_EQ(hero.m_vWantedDirection, CVector3(0, 0, 1));
    // Control is given back while the controller still exists; as a local declared after the
    // world, it is destroyed before the hero.
    hero.ExtReleaseControl();
}
}  // namespace

// The enemy on real ground: the fight zone's area, the path-finding graph's
// rules, falls, a moving platform and the slides along the wall edge, on the
// heroes' ground fixtures; the blob shadow on that ground.
#include <gtest/gtest.h>

#include <cmath>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"
#include "K/KServices/KServiceShadow/KTestShadowSpots.h"

namespace
{
using kenemy::CTestHkEnemy;

struct SGroundEnemy
{
    SGroundEnemy()
    {
        m_bImported = m_World.Import();
        // These grounds have no path-finding graph: the graph's rules are not tested here.
        m_pSavedPathFinding = g_pYellowPages->GetServicePathFinding();
        g_pYellowPages->SetServicePathFinding(nullptr);
        m_Cpnt.m_Move.m_Tuning.m_fRadius = 0.3f;
        m_Enemy.m_pEnemyCpnt = &m_Cpnt;
        m_Enemy.Initialize();
        m_Zone.m_AreaBox.m_vMin = {-10, -5, -10};
        m_Zone.m_AreaBox.m_vMax = {10, 5, 10};
        m_Zone.AttachChild(&m_Squad);
    }
    ~SGroundEnemy() { g_pYellowPages->SetServicePathFinding(m_pSavedPathFinding); }
    // The enemy's frame: it was at a_vFrom and has moved to a_vTo.
    bool Frame(CVector3 const& a_vFrom, CVector3 const& a_vTo)
    {
        m_Enemy.m_vPosition = a_vFrom;
        m_Enemy.Update(nullptr);
        m_Enemy.m_vPosition = a_vTo;
        return m_Enemy.StickToGround();
    }
    khero::CHeroGroundWorld m_World;
    bool m_bImported = false;
    CKSrvPathFinding* m_pSavedPathFinding = nullptr;
    CKEnemyCpnt m_Cpnt;
    CTestHkEnemy m_Enemy;
    CKGrpSquad m_Squad;
    CKGrpFightZone m_Zone;
};

// On the flat, with a path-finding graph of 1-unit cells: node 0 over x and
// z in [-10, -4] with the cell x in [-8, -7], z in [-8, -7] blocked; node 1
// beside it over x in [-4, 2].
struct SGraphEnemy : SGroundEnemy
{
    SGraphEnemy() : m_fSavedCell(g_fPFFixedCellSize)
    {
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_bReady = m_Service.InitializeService() == 1;
        m_Graph.AddNode({-10, -1, -10}, {"000000", "000000", "007000", "000000", "000000", "000000"});
        m_Graph.AddNode({-4, -1, -10}, {"000000", "000000", "000000", "000000", "000000", "000000"});
        m_bReady = m_bReady && m_Graph.Publish();
        m_Service.m_Graph.m_ppNodes = m_Graph.m_Graph.m_ppNodes;
        m_Service.m_Graph.m_u32Count = m_Graph.m_Graph.m_u32Count;
        g_pYellowPages->SetServicePathFinding(&m_Service);
        m_Enemy.m_PathFinding.m_BaseCharacter.m_fSize = 0.3f;
    }
    ~SGraphEnemy()
    {
        g_pYellowPages->SetServicePathFinding(nullptr);
        m_Service.m_Graph.Initialize();
        g_fPFFixedCellSize = m_fSavedCell;
        CKSrvPathFinding::UpdatePFConstant();
    }
    float m_fSavedCell;
    CKSrvPathFinding m_Service;
    kpftest::CKTestPFGraph m_Graph;
    bool m_bReady = false;
};
}  // namespace

// Outside the area with the previous position inside: put back; outside
// both: killed; both false. Without a squad, or a squad under no zone, there
// is no area to test.
TEST(IKHkEnemyGroundTest, FightZoneAreaPutsBackOrKills)
{
    struct SCase
    {
        char const* m_szWhat;
        int m_iSquad;  // 0 none, 1 the zone's squad, 2 a squad under no zone
        CVector3 m_vFrom, m_vTo;
        bool m_bAnswer;
        bool m_bKilled;
        CVector3 m_vAfter;
    };
    SCase const aCases[] = {
        {"inside", 1, {1, 0.001f, 1}, {2, 0.001f, 1}, true, false, {2, 0.001f, 1}},
        {"on the area's bound", 1, {9, 0.001f, 1}, {10, 0.001f, 1}, true, false, {10, 0.001f, 1}},
        {"stepping out", 1, {9, 0.001f, 1}, {11, 0.001f, 1}, false, false, {9, 0.001f, 1}},
        {"out and out", 1, {12, 0.001f, 1}, {13, 0.001f, 1}, false, true, {13, 0.001f, 1}},
        {"no squad", 0, {12, 0.001f, 1}, {13, 0.001f, 1}, true, false, {13, 0.001f, 1}},
        {"a squad under no zone", 2, {12, 0.001f, 1}, {13, 0.001f, 1}, true, false, {13, 0.001f, 1}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SGroundEnemy g;
        ASSERT_TRUE(g.m_bImported);
        CKGrpSquad lone;
        g.m_Enemy.m_pSquad = c.m_iSquad == 1 ? &g.m_Squad : c.m_iSquad == 2 ? &lone : nullptr;
        g.m_Enemy.SetKilled(false);
        EXPECT_EQ(g.Frame(c.m_vFrom, c.m_vTo), c.m_bAnswer);
        EXPECT_EQ((g.m_Enemy.m_u32Flags & IKHkEnemy::eLifeKilled) != 0, c.m_bKilled);
        EXPECT_NEAR(g.m_Enemy.m_vPosition.x, c.m_vAfter.x, 1e-5f);
        EXPECT_NEAR(g.m_Enemy.m_vPosition.y, c.m_vAfter.y, 1e-5f);
    }
}

// A drop of at least the threshold onto static ground sets the fell bit; the
// next frame clears it.
TEST(IKHkEnemyGroundTest, FallOntoStaticGround)
{
    SGroundEnemy probe;
    ASSERT_TRUE(probe.m_bImported);
    probe.Frame({-5, 0.001f, -5}, {-5, 0.001f, -5});
    float const fContact = probe.m_Enemy.m_vPosition.y;
    ASSERT_NEAR(fContact, 0.001f, 1e-6f);
    struct SCase
    {
        float m_fHeight;     // where the enemy has moved to above the flat
        float m_fThreshold;  // 0: the default 0.5
        bool m_bFell;
    };
    float const fExact = 0.501f;
    SCase const aCases[] = {
        {0.601f, 0, true},
        {0.491f, 0, false},
        {fExact, fExact - fContact, true},  // exactly the threshold
        {fExact, std::nextafter(fExact - fContact, 1.0f), false},
    };
    for (SCase const& c : aCases)
    {
        SGroundEnemy g;
        if (c.m_fThreshold > 0)
        {
            g.m_Enemy.m_fFallThreshold = c.m_fThreshold;
        }
        EXPECT_TRUE(g.Frame({-5, c.m_fHeight, -5}, {-5, c.m_fHeight, -5})) << c.m_fHeight;
        EXPECT_EQ((g.m_Enemy.m_u32Flags & IKHkEnemy::eLifeFell) != 0, c.m_bFell) << c.m_fHeight;
        EXPECT_FLOAT_EQ(g.m_Enemy.m_vPosition.y, fContact);
        g.Frame({-5, fContact, -5}, {-4.9f, fContact, -5});
        EXPECT_EQ(g.m_Enemy.m_u32Flags & IKHkEnemy::eLifeFell, 0u);
    }
    // Off the ledge: a drop of 2, found by the deepened search.
    SGroundEnemy ledge;
    EXPECT_TRUE(ledge.Frame({-19.9f, 0.001f, 0}, {-20.5f, 0.001f, 0}));
    EXPECT_NEAR(ledge.m_Enemy.m_vPosition.y, -1.999f, 1e-5f);
    EXPECT_NE(ledge.m_Enemy.m_u32Flags & IKHkEnemy::eLifeFell, 0u);
}

// On the moving platform the enemy keeps to it as it rises; the fall bit
// is for static ground only.
TEST(IKHkEnemyGroundTest, MovingPlatformCarriesTheEnemy)
{
    SGroundEnemy g;
    ASSERT_TRUE(g.m_bImported);
    EXPECT_TRUE(g.Frame({100, 0.6f, 1}, {100, 0.6f, 1}));
    ASSERT_EQ(g.m_Enemy.GetCurrentGround(), g.m_World.m_pPlatform);
    EXPECT_NEAR(g.m_Enemy.m_vPosition.y, 0.001f, 1e-5f);
    EXPECT_EQ(g.m_Enemy.m_u32Flags & IKHkEnemy::eLifeFell, 0u) << "not on static ground";
    for (float fHeight : {0.5f, 1.5f, 0.75f})
    {
        CMatrix34 m = khero::HeroIdentity();
        m.pos = CVector3(100, fHeight, 0);
        g.m_World.SetPlatform(m);
        CVector3 const v = g.m_Enemy.m_vPosition;
        EXPECT_TRUE(g.Frame(v, v));
        EXPECT_NEAR(g.m_Enemy.m_vPosition.y, fHeight + 0.001f, 1e-4f) << fHeight;
        EXPECT_EQ(g.m_Enemy.GetCurrentGround(), g.m_World.m_pPlatform);
    }
}

// Off the wall ground's edge there is no ground: the slide keeps the enemy
// off the edge by its band (the query's second depth limit, 2), at the
// previous height.
TEST(IKHkEnemyGroundTest, NoGroundSlidesOffTheWallEdge)
{
    SGroundEnemy g;
    ASSERT_TRUE(g.m_bImported);
    g.Frame({57, 0.001f, 0}, {57, 0.001f, 0});
    EXPECT_TRUE(g.Frame({57.5f, 0.001f, 0}, {61, 0.001f, 1}));
    EXPECT_LE(g.m_Enemy.m_vPosition.x, 58.0f + 1e-3f);
    EXPECT_GT(g.m_Enemy.m_vPosition.x, 57.0f);
    EXPECT_FLOAT_EQ(g.m_Enemy.m_vPosition.y, 0.001f) << "at the previous height";
}

// A level whose path-finding service holds no graph: nothing to keep to, so
// an enemy walking on the ground is neither put back nor killed.
TEST(IKHkEnemyGroundTest, AnEmptyGraphKeepsNothing)
{
    SGroundEnemy g;
    ASSERT_TRUE(g.m_bImported);
    CKSrvPathFinding empty;
    g_pYellowPages->SetServicePathFinding(&empty);
    g.m_Enemy.SetKilled(false);
    EXPECT_TRUE(g.Frame({-5, 0.001f, -5}, {-4.5f, 0.001f, -5}));
    EXPECT_EQ(g.m_Enemy.m_u32Flags & IKHkEnemy::eLifeKilled, 0u);
    EXPECT_NEAR(g.m_Enemy.m_vPosition.x, -4.5f, 1e-5f);
    g_pYellowPages->SetServicePathFinding(nullptr);
}

// A step off the graph or its grid: off every node, put back when the
// previous position is on one, else killed; onto another node while not
// crossing, put back; onto a cell the enemy's radius cannot stand in, put
// back when the previous position stands, else going on only when a thin
// enemy could stand there (killed otherwise). A crossing follower whose
// transition is not simple skips the graph.
TEST(IKHkEnemyGroundTest, PathFindingRulesPutBackOrKill)
{
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vFrom, m_vTo;
        uint32_t m_u32Status, m_u32Flags;  // the follower's, after its reset at m_vFrom
        bool m_bAnswer;
        bool m_bKilled;
        bool m_bPutBack;
    };
    constexpr float y = 0.001f;
    constexpr uint32_t X = 0x40, S = 0x400;  // crossing, simple
    SCase const aCases[] = {
        {"walkable", {-9.5f, y, -9.5f}, {-9, y, -9.5f}, 0, 0, true, false, false},
        {"off every node", {-9.5f, y, -9.5f}, {5, y, -9}, 0, 0, false, false, true},
        {"off every node from off every node", {6, y, -9}, {5, y, -9}, 0, 0, false, true, false},
        {"onto the next node", {-4.5f, y, -9}, {-3.5f, y, -9}, 0, 0, false, false, true},
        {"onto the next node while crossing", {-4.5f, y, -9}, {-3.5f, y, -9}, X, S, true, false, false},
        {"crossing, not simple: no graph", {-9.5f, y, -9.5f}, {5, y, -9}, X, 0, true, false, false},
        {"the radius reaches the blocked cell", {-6.2f, y, -7.5f}, {-6.8f, y, -7.5f}, 0, 0, false, false, true},
        {"from the blocked cell, thin enough", {-7.5f, y, -7.5f}, {-6.8f, y, -7.5f}, 0, 0, true, false, false},
        {"into the blocked cell", {-7.6f, y, -7.5f}, {-7.5f, y, -7.5f}, 0, 0, false, true, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SGraphEnemy g;
        ASSERT_TRUE(g.m_bImported && g.m_bReady);
        g.m_Enemy.SetKilled(false);
        g.m_Enemy.m_PathFinding.ResetCurrentPosition(c.m_vFrom);
        g.m_Enemy.m_PathFinding.m_u32Status |= c.m_u32Status;
        g.m_Enemy.m_PathFinding.m_u32Flags |= c.m_u32Flags;
        EXPECT_EQ(g.Frame(c.m_vFrom, c.m_vTo), c.m_bAnswer);
        EXPECT_EQ((g.m_Enemy.m_u32Flags & IKHkEnemy::eLifeKilled) != 0, c.m_bKilled);
        CVector3 const vAfter = c.m_bPutBack ? c.m_vFrom : c.m_vTo;
        EXPECT_NEAR(g.m_Enemy.m_vPosition.x, vAfter.x, 1e-5f);
        EXPECT_NEAR(g.m_Enemy.m_vPosition.y, vAfter.y, 1e-5f);
        EXPECT_NEAR(g.m_Enemy.m_vPosition.z, vAfter.z, 1e-5f);
        EXPECT_FLOAT_EQ(g.m_Enemy.m_PathFinding.m_BaseCharacter.m_fSize, 0.3f) << "the radius is the enemy's again";
    }
    // Put back while crossing a simple transition: the follower starts again
    // from the previous position.
    SGraphEnemy g;
    ASSERT_TRUE(g.m_bImported && g.m_bReady);
    CVector3 const vFrom{-6.2f, y, -7.5f};
    g.m_Enemy.m_PathFinding.ResetCurrentPosition({-9, y, -9});
    g.m_Enemy.m_PathFinding.m_u32Status |= X;
    g.m_Enemy.m_PathFinding.m_u32Flags |= S;
    EXPECT_FALSE(g.Frame(vFrom, {-6.8f, y, -7.5f}));
    EXPECT_EQ(g.m_Enemy.m_vPosition, vFrom);
    EXPECT_EQ(g.m_Enemy.m_PathFinding.m_CurrentPosition.m_vPosition, vFrom);
    EXPECT_EQ(g.m_Enemy.m_PathFinding.m_u32Status & X, 0u) << "reset";
}

// Kinds 2 (below the wall ground by more than the first depth limit) and 4
// (past its edge) slide along the wall edge: the edge at x = 60 moved in by
// the band (the second limit: 2, or the drop + 2 after a drop), stopping the
// slide's 0.002 short of it, at the previous height. Kind 2 with nothing to
// slide against lands on the contact point.
TEST(IKHkEnemyGroundTest, KindsTwoAndFourSlideAlongTheWallEdge)
{
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vFrom, m_vTo;
        int m_iKind;  // the contact found
        CVector3 m_vAfter;
    };
    SCase const aCases[] = {
        {"no ground past the edge", {57.5f, 0.001f, 0}, {61, 0.001f, 1}, 4, {57.998f, 0.001f, 1}},
        {"no ground past the edge after a drop", {57.5f, 0.3f, 0}, {61, 0.001f, 1}, 4, {57.699f, 0.3f, 1}},
        {"below the ground, into the band", {57.5f, -1, 0}, {59.5f, -1, 1}, 2, {57.998f, -1, 1}},
        {"below the ground after a drop", {57.5f, -0.8f, 0}, {59.5f, -1, 1}, 2, {57.798f, -0.8f, 1}},
        {"below the ground, nothing to slide on", {50, -1, 0}, {51, -1, 0.5f}, 2, {51, 0.001f, 0.5f}},
        {"a drop deepens the first limit too", {50, -0.1f, 0}, {51, -0.3f, 0}, 1, {51, 0.001f, 0}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SGroundEnemy g;
        ASSERT_TRUE(g.m_bImported);
        EXPECT_TRUE(g.Frame(c.m_vFrom, c.m_vTo));
        EXPECT_EQ(g.m_Enemy.m_GroundContact.m_i32State, c.m_iKind);
        EXPECT_NEAR(g.m_Enemy.m_vPosition.x, c.m_vAfter.x, 1e-4f);
        EXPECT_NEAR(g.m_Enemy.m_vPosition.y, c.m_vAfter.y, 1e-4f);
        EXPECT_NEAR(g.m_Enemy.m_vPosition.z, c.m_vAfter.z, 1e-4f);
    }
}

// Onto a moving ground from below: the slide starts where the way in from
// the ground box's xz centre crosses the circle of half its xz diagonal, at
// the previous height.
TEST(IKHkEnemyGroundTest, MovingGroundSlideStartsOnTheGroundsCircle)
{
    CBBox box;
    box.m_vMin = {96, -1, -2};
    box.m_vMax = {104, 3, 4};  // centre (100, 1); xz diagonal 10, radius 5
    struct SCase
    {
        CVector3 m_vPosition;
        CVector3 m_vStart;
    };
    SCase const aCases[] = {
        {{103, 9, 5}, {103, -7, 5}},       // along (0.6, 0.8)
        {{100, 0, -10}, {100, -7, -4}},    // straight along -z
        {{98.5f, 2, 1}, {95, -7, 1}},      // inside the circle too: onto it
        {{100, 5, 1}, {100, -7, 1}},       // at the centre
    };
    for (SCase const& c : aCases)
    {
        CVector3 const v = IKHkEnemy::MovingGroundSlideStart(box, c.m_vPosition, -7.0f);
        EXPECT_NEAR(v.x, c.m_vStart.x, 1e-5f) << c.m_vPosition.x;
        EXPECT_EQ(v.y, -7.0f);
        EXPECT_NEAR(v.z, c.m_vStart.z, 1e-5f) << c.m_vPosition.x;
    }
}

// Below the moving platform within the second limit: with no edge there to
// slide on, onto the platform's contact point, the contact kept.
TEST(IKHkEnemyGroundTest, BelowTheMovingPlatformLandsOnIt)
{
    SGroundEnemy g;
    ASSERT_TRUE(g.m_bImported);
    CMatrix34 m = khero::HeroIdentity();
    m.pos = CVector3(100, 1, 0);
    g.m_World.SetPlatform(m);
    EXPECT_TRUE(g.Frame({100, 0, 2}, {100, 0, 3}));
    EXPECT_EQ(g.m_Enemy.GetCurrentGround(), g.m_World.m_pPlatform);
    EXPECT_EQ(g.m_Enemy.m_GroundContact.m_i32State, 2);
    EXPECT_NEAR(g.m_Enemy.m_vPosition.x, 100.0f, 1e-4f);
    EXPECT_NEAR(g.m_Enemy.m_vPosition.y, 1.001f, 1e-4f);
    EXPECT_NEAR(g.m_Enemy.m_vPosition.z, 3.0f, 1e-4f);
}


// The blob shadow: on with a component only, once; off again; following the
// ground contact (world point, face normal, height) and off without ground
// or on a ground marked 0x40.
TEST(IKHkEnemyGroundTest, ShadowFollowsTheGroundContact)
{
    SGroundEnemy g;
    ASSERT_TRUE(g.m_bImported);
    kshadow::STestShadowSpots shadows;
    ASSERT_EQ(shadows.m_iLoaded, 1);
    CSGLeaf leaf;
    g.m_Enemy.m_apRefs[1] = &leaf;
    g.m_Enemy.m_vPosition = {1, 2, 3};
    CKShadowGround& spot = g.m_Enemy.m_ShadowSpot;

    // No component: nothing.
    g.m_Enemy.ActiveShadow();
    EXPECT_EQ(spot.m_u8InUse, 0);
    EXPECT_TRUE(shadows.Displayed().empty());

    CKShadowCpnt component;
    g.m_Enemy.m_pShadowCpnt = &component;
    g.m_Enemy.ActiveShadow();
    g.m_Enemy.ActiveShadow();
    EXPECT_EQ(shadows.Displayed(), std::vector<CSGLeaf*>{&leaf}) << "once";
    EXPECT_EQ(spot.m_u8InUse, 1);
    EXPECT_EQ(spot.m_vPoint, CVector3(1, 2, 3));
    EXPECT_EQ(spot.m_vNormal, g_unitYVector);
    EXPECT_EQ(spot.m_fHeight, 0.0f);
    g.m_Enemy.DesactiveShadow();
    EXPECT_EQ(spot.m_u8InUse, 0);
    EXPECT_TRUE(shadows.Displayed().empty());
    g.m_Enemy.DesactiveShadow();  // already off: nothing
    EXPECT_TRUE(shadows.Displayed().empty());

    // On the flat, 0.4 above it: the contact's point and normal, its height.
    ASSERT_TRUE(g.Frame({2, 0.401f, -3}, {2, 0.401f, -3}));
    ASSERT_EQ(g.m_Enemy.m_GroundContact.m_i32State, 0);
    g.m_Enemy.UpdateShadow();
    EXPECT_EQ(shadows.Displayed(), std::vector<CSGLeaf*>{&leaf});
    EXPECT_EQ(spot.m_u8InUse, 1);
    EXPECT_NEAR(spot.m_vPoint.x, 2.0f, 1e-5f);
    EXPECT_NEAR(spot.m_vPoint.y, 0.001f, 1e-5f);
    EXPECT_NEAR(spot.m_vPoint.z, -3.0f, 1e-5f);
    EXPECT_NEAR(spot.m_vNormal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(spot.m_fHeight, g.m_Enemy.m_GroundContact.m_fDistance, 1e-6f);
    EXPECT_GT(spot.m_fHeight, 0.3f);

    // On the platform, raised: the world point follows the platform.
    CMatrix34 m = khero::HeroIdentity();
    m.pos = CVector3(100, 1.5f, 0);
    g.m_World.SetPlatform(m);
    ASSERT_TRUE(g.Frame({100, 1.501f, 2}, {100, 1.501f, 2}));
    ASSERT_EQ(g.m_Enemy.GetCurrentGround(), g.m_World.m_pPlatform);
    g.m_Enemy.UpdateShadow();
    EXPECT_NEAR(spot.m_vPoint.x, 100.0f, 1e-4f);
    EXPECT_NEAR(spot.m_vPoint.y, 1.501f, 1e-4f);
    EXPECT_NEAR(spot.m_vPoint.z, 2.0f, 1e-4f);

    // A ground marked 0x40: off.
    CGround* pGround = g.m_Enemy.GetCurrentGround();
    pGround->m_ui16Flags |= 0x40;
    g.m_Enemy.UpdateShadow();
    EXPECT_EQ(spot.m_u8InUse, 0);
    EXPECT_TRUE(shadows.Displayed().empty());
    pGround->m_ui16Flags &= uint16_t(~0x40);

    // Found again: on. No ground: off. With kind 4 on a ground it stays on
    // and keeps what it had.
    g.m_Enemy.UpdateShadow();
    EXPECT_EQ(spot.m_u8InUse, 1);
    g.m_Enemy.m_GroundContact.m_pMesh = nullptr;
    g.m_Enemy.UpdateShadow();
    EXPECT_EQ(spot.m_u8InUse, 0);
    EXPECT_TRUE(shadows.Displayed().empty());
    g.m_Enemy.m_GroundContact.m_pMesh = pGround;
    g.m_Enemy.UpdateShadow();
    ASSERT_EQ(spot.m_u8InUse, 1);
    g.m_Enemy.m_GroundContact.m_i32State = CGroundContactDatasInOut::eStateNoGround;
    spot.m_vPoint = {7, 7, 7};
    g.m_Enemy.UpdateShadow();
    EXPECT_EQ(spot.m_u8InUse, 1);
    EXPECT_EQ(spot.m_vPoint, CVector3(7, 7, 7));
    g.m_Enemy.DesactiveShadow();
    g.m_Enemy.m_apRefs[1] = nullptr;
}

// Below the moving platform beside the wall edge: the slide from the
// platform's circle ends in the edge's band (60 +- 2), so the enemy slides
// out of it (x and z by the slide, at the previous height) and the contact
// is cleared.
TEST(IKHkEnemyGroundTest, BelowTheMovingPlatformBesideTheWallSlides)
{
    SGroundEnemy g;
    ASSERT_TRUE(g.m_bImported);
    CMatrix34 m = khero::HeroIdentity();
    m.pos = CVector3(66, 1, 0);  // the platform over x in [61, 71], its circle reaching x = 58.93
    g.m_World.SetPlatform(m);
    CVector3 const vTo{62, -0.5f, 0};
    EXPECT_TRUE(g.Frame({62, -0.5f, 1}, vTo));
    EXPECT_EQ(g.m_Enemy.GetCurrentGround(), nullptr);
    EXPECT_EQ(g.m_Enemy.m_GroundContact.m_i32State, CGroundContactDatasInOut::eStateNoGround);
    EXPECT_EQ(g.m_Enemy.m_GroundContact.m_i32FaceIndex, -1);
    EXPECT_NEAR(g.m_Enemy.m_vPosition.x, vTo.x + g.m_Enemy.m_Slide.m_vCorrection.x, 1e-5f);
    EXPECT_EQ(g.m_Enemy.m_vPosition.y, -0.5f);
    EXPECT_NEAR(g.m_Enemy.m_vPosition.z, vTo.z + g.m_Enemy.m_Slide.m_vCorrection.z, 1e-5f);
    EXPECT_NEAR(g.m_Enemy.m_vPosition.x, 57.998f, 1e-4f) << "out of the band to the wall ground's side";
}

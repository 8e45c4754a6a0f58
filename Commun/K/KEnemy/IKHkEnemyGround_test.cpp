// The enemy on real ground: the fight zone's area, falls, a moving platform
// and the slide along an edge, on the heroes' ground fixtures.
#include <gtest/gtest.h>

#include <cmath>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KCore/CKYellowPages.h"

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

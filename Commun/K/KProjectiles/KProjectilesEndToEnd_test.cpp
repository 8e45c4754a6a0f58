// A fight on the ground fixture: the leader runs a recorded stick script, a
// test enemy chases it around a block of blocked path-finding cells, and a
// turret fires a bouncing ballistic projectile and a bomb at it every second.
// The collision service tests the projectiles against the leader's sphere,
// the leader takes its hits, the projectiles service flies them. Each
// frame's positions of the leader, the enemy and every live projectile, the
// leader's hit count and the messages of the frame match the reviewed trace
// beside this test (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "Common/Kernel/qFile_testutil.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/KTestCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"

char const* qTestSourceDir();

namespace
{
constexpr int c_iFightFrames = 300;
constexpr float c_fFightDt = 1.0f / 30.0f;
constexpr int c_iFireEvery = 30;  // one second
CVector3 const c_vTurret(0.0f, 1.0f, 12.0f);

// The turret: owner of every projectile it fires; hands a hero that asks the
// hit record of the type whose projectile hit it, and logs what it hears.
class CTurret : public TKTestClass<13, 1952, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        char sz[96];
        if (a_u16Message == 0x0C32)
        {
            ++m_iHits;
            std::snprintf(sz, sizeof sz, "hit");
            m_pBallistic->MessageProc(a_u16Message, a_pData);
        }
        else
        {
            CVector3 const& v = *static_cast<CVector3 const*>(a_pData);
            std::snprintf(sz, sizeof sz, "%04x %.4f %.4f %.4f", a_u16Message, double(v.x), double(v.y), double(v.z));
        }
        m_Frame.push_back(sz);
        return 0;
    }
    CKProjectileTypeBallisticPFX* m_pBallistic = nullptr;
    std::vector<std::string> m_Frame;
    int m_iHits = 0;
};

std::vector<khero::SCourseInput> FightInputs()
{
    struct SStretch
    {
        int m_iFrames;
        float m_fX, m_fZ, m_fSpeed;
    };
    SStretch const aStretches[] = {
        {20, 1, 0, 0}, {60, 1, 0, 4}, {40, 0, 1, 4}, {60, -1, 0, 5}, {40, 0, -1, 3}, {80, 1, 0, 2},
    };
    std::vector<khero::SCourseInput> inputs;
    for (SStretch const& s : aStretches)
    {
        for (int i = 0; i < s.m_iFrames; ++i)
        {
            inputs.push_back({CVector3(s.m_fX, 0.0f, s.m_fZ), s.m_fSpeed, false});
        }
    }
    return inputs;
}

std::vector<std::vector<double>> ParseFight(std::string const& a_sText)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(a_sText);
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        std::istringstream values(sLine);
        std::vector<double> row;
        std::string sWord;
        while (values >> sWord)
        {
            char* pEnd = nullptr;
            double const d = std::strtod(sWord.c_str(), &pEnd);
            // Words that are not numbers (message names) compare by their hash.
            row.push_back(pEnd && *pEnd == '\0' ? d : double(std::hash<std::string>{}(sWord) % 1000003u) + 1e7);
        }
        rows.push_back(row);
    }
    return rows;
}

class CFightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kproj::Log().clear();
        ASSERT_TRUE(m_W.Import());
        // The collision service: its pool, and the leader's sphere as the one
        // projectile target, keeping its records on itself.
        m_W.m_Collision.InitializeService();
        m_Sphere.m_fRadius = 0.6f;
        m_Sphere.m_ui8BVFlags = CKSrvCollision::c_u8FlagAwakeForProjectiles | CKSrvCollision::c_u8FlagOwnList;
        m_Sphere.m_pOwner = &m_W.m_Leader;
        kcollision::SLevelRecord level;
        level.m_Pool = kcollision::PoolOf(m_W.m_Collision);
        level.m_Targets = {{&m_Sphere}};
        ASSERT_EQ(kcollision::LoadRecord(m_W.m_Collision, level.Write(m_Table), m_Table), 1);
        m_W.m_Collision.m_pScratchPad = m_W.m_Pad.data();
        m_W.m_Group.m_Counts.m_u8Boundings = 1;
        m_W.m_Leader.m_ppBoundings = m_apBoundings;

        // Path finding: one grid of unit cells over [-10, 10]^2 with a 4 x 4
        // block of blocked cells between the enemy and the leader.
        m_fSavedCell = g_fPFFixedCellSize;
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_pPathFinding = std::make_unique<CKSrvPathFinding>();
        ASSERT_EQ(m_pPathFinding->InitializeService(), 1);
        std::vector<std::string> rows(20, std::string(20, '0'));
        for (int z = 8; z < 12; ++z)
        {
            rows[size_t(z)].replace(8, 4, "7777");
        }
        m_Graph.AddNode({-10, 0, -10}, rows);
        ASSERT_TRUE(m_Graph.Publish());
        m_pPathFinding->m_Graph.m_ppNodes = m_Graph.m_Graph.m_ppNodes;
        m_pPathFinding->m_Graph.m_u32Count = m_Graph.m_Graph.m_u32Count;
        g_pYellowPages->SetServicePathFinding(m_pPathFinding.get());

        // The enemy, a walker of radius 0.3 on the flat.
        CKHkMoveCpnt::STuning& t = m_Cpnt.m_Move.m_Tuning;
        t.m_fRadius = 0.3f;
        t.m_fWalkAnimSpeed = t.m_fRunAnimSpeed = t.m_fStepAnimSpeed = 1.0f;
        t.m_fFastRunSpeed = 5.0f;
        t.m_fRunSpeed = 3.5f;
        t.m_fWalkSpeed = 1.5f;
        t.m_fFastAcceleration = 10.0f;
        t.m_fRunAcceleration = 6.0f;
        t.m_fWalkAcceleration = 4.0f;
        t.m_fFastTurnRate = t.m_fRunTurnRate = t.m_fWalkTurnRate = 4.0f;
        t.m_fWalkThreshold = 0.2f;
        t.m_fRunThreshold = 0.7f;
        t.m_fRunningTurnLimit = 1.5f;
        t.m_fStartRunTurnLimit = 1.0f;
        t.m_fArrivalRadius = 1.5f;
        t.m_fPathDistance = 3.0f;
        t.m_fStaticWeight = 2.0f;
        t.m_fDynamicWeight = 1.0f;
        t.m_fDestinationWeight = 1.0f;
        m_Enemy.m_pEnemyCpnt = &m_Cpnt;
        m_Enemy.m_apRefs[1] = &m_EnemyNode;
        m_Enemy.Initialize();
        m_Enemy.m_vPosition = m_Enemy.m_vPreviousPosition = CVector3(0.0f, 0.001f, -6.0f);
        m_Enemy.SetKilled(false);

        // The turret's two types.
        kproj::SBallisticData ballistic;
        ballistic.m_u8Capacity = 4;
        ballistic.m_u32Flags = CKProjectileTypeBallisticPFX::eFlagBounce | CKProjectileTypeBallisticPFX::eFlagDieOld;
        ballistic.m_afTuning[1] = 0.6f;  // restitution
        ballistic.m_afTuning[3] = 2.5f;  // lifetime
        ballistic.m_u16Properties = IKHkHero::c_u16BVHurtsHero;
        ballistic.m_u8Kind = 2;
        for (unsigned i = 0; i < ballistic.m_u8Capacity; ++i)
        {
            ballistic.m_Nodes.push_back(&m_aBallisticNodes[i]);
        }
        CKTestMemFile ballisticFile;
        kproj::WriteBallistic(&ballisticFile, ballistic, false);
        CKTestMemFile ballisticIn(ballisticFile.m_Bytes);
        ASSERT_EQ(m_Ballistic.Load(&ballisticIn, eSerializationLevel), 1);
        kproj::SBombData bomb;
        bomb.m_u8Capacity = 4;
        bomb.m_afTuning[5] = 1.5f;  // fuse
        for (unsigned i = 0; i < bomb.m_u8Capacity; ++i)
        {
            bomb.m_Nodes.push_back(&m_aBombNodes[i]);
        }
        CKTestMemFile bombFile;
        kproj::WriteBomb(&bombFile, bomb);
        CKTestMemFile bombIn(bombFile.m_Bytes);
        ASSERT_EQ(m_Bomb.Load(&bombIn, eSerializationLevel), 1);
        m_apTypes[0] = &m_Ballistic;
        m_apTypes[1] = &m_Bomb;
        m_Projectiles.m_ppTypes = m_apTypes;
        m_Projectiles.m_ui8TypeCount = 2;
        m_Turret.m_pBallistic = &m_Ballistic;
        m_W.Place(m_W.m_Leader, {0, 0, 6}, {1, 0, 0});
    }
    void TearDown() override
    {
        m_Projectiles.Stop();
        m_Projectiles.m_ppTypes = nullptr;
        m_Projectiles.m_ui8TypeCount = 0;
        m_Ballistic.Destroy();
        m_Bomb.Destroy();
        m_W.m_Leader.m_ppBoundings = nullptr;
        m_Enemy.m_apRefs[1] = nullptr;
        m_Enemy.m_pEnemyCpnt = nullptr;
        g_pYellowPages->SetServicePathFinding(nullptr);
        if (m_pPathFinding)
        {
            m_pPathFinding->m_Graph.Initialize();
            m_pPathFinding.reset();
        }
        g_fPFFixedCellSize = m_fSavedCell;
        CKSrvPathFinding::UpdatePFConstant();
        m_W.m_Collision.Destroy();
    }

    // One frame, in the order the game runs its parts.
    void Frame(int a_iFrame)
    {
        khero::CGroundHero& leader = m_W.m_Leader;
        leader.IAManager(&m_W.m_Time);
        m_W.Frame(leader, c_fFightDt);
        m_W.m_LeaderLeaf.WorldMatrix() = m_W.m_LeaderLeaf.LocalMatrix();
        m_Sphere.LocalMatrix().pos = CVector3(leader.m_vPosition.x, leader.m_vPosition.y + 0.6f, leader.m_vPosition.z);
        m_Sphere.UpdateSceneGraph(true);
        // The enemy chases the leader, pushed around the blocked cells.
        m_Enemy.Update(nullptr);
        CVector3 const vToLeader(leader.m_vPosition.x - m_Enemy.m_vPosition.x, 0.0f,
                                 leader.m_vPosition.z - m_Enemy.m_vPosition.z);
        m_Cpnt.m_Move.Move(m_Enemy.m_vPosition, m_fEnemyAngle, m_vEnemyVelocity, leader.m_vPosition, vToLeader,
                           c_fFightDt, nullptr, &m_Enemy.m_PathFinding, 1, nullptr);
        m_Enemy.StickToGround();
        // The turret, once a second.
        if (a_iFrame % c_iFireEvery == 0)
        {
            CVector3 const vAim(leader.m_vPosition.x, leader.m_vPosition.y + 0.6f, leader.m_vPosition.z);
            m_Ballistic.FireAt(c_vTurret, vAim, 9.0f, &m_Turret, nullptr, 0.0f);
            m_Bomb.FireAt(c_vTurret, leader.m_vPosition, 6.0f, &m_Turret, nullptr, 0.0f);
        }
        kcollision::CClock clock(IKTime::eRunning, c_fFightDt);
        m_W.m_Collision.Update(&clock);
        leader.TestBoundingsCollisions(&m_W.m_Time);
        m_Projectiles.UpdateAllProjectiles(c_fFightDt);
        // The scene pass that follows the game's update: the projectiles'
        // nodes and the volumes under them take their world matrices, and
        // the moving spheres their motion.
        for (CSGBranch* pNodes : {m_aBallisticNodes, m_aBombNodes})
        {
            for (int k = 0; k < 4; ++k)
            {
                pNodes[k].UpdateSceneGraph(true);
                pNodes[k].UpdateAndExtract(nullptr, nullptr);
            }
        }
    }

    std::string Line(int a_iFrame)
    {
        khero::CGroundHero const& leader = m_W.m_Leader;
        char sz[256];
        std::snprintf(sz, sizeof sz, "%3d %.5f %.5f %.5f %.5f %.5f %.5f %d", a_iFrame, double(leader.m_vPosition.x),
                      double(leader.m_vPosition.y), double(leader.m_vPosition.z), double(m_Enemy.m_vPosition.x),
                      double(m_Enemy.m_vPosition.y), double(m_Enemy.m_vPosition.z), m_Turret.m_iHits);
        std::string s = sz;
        for (unsigned i = 0; i < m_Ballistic.m_ui8ActiveCount; ++i)
        {
            CVector3 const& v = m_Ballistic.Record(uint8_t(i)).m_vPosition;
            std::snprintf(sz, sizeof sz, " b %.5f %.5f %.5f", double(v.x), double(v.y), double(v.z));
            s += sz;
        }
        for (unsigned i = 0; i < m_Bomb.m_ui8ActiveCount; ++i)
        {
            CVector3 const& v = m_Bomb.Record(uint8_t(i)).m_vPosition;
            std::snprintf(sz, sizeof sz, " m %.5f %.5f %.5f", double(v.x), double(v.y), double(v.z));
            s += sz;
        }
        for (std::string const& sMessage : m_Turret.m_Frame)
        {
            s += " | " + sMessage;
        }
        m_Turret.m_Frame.clear();
        return s + "\n";
    }

    khero::CHeroGroundWorld m_W;
    CKBoundingSphere m_Sphere;
    IKSerializable* m_apBoundings[1] = {&m_Sphere};
    std::vector<IKSerializable*> m_Table;
    float m_fSavedCell = 0.0f;
    std::unique_ptr<CKSrvPathFinding> m_pPathFinding;
    kpftest::CKTestPFGraph m_Graph;
    CKEnemyCpnt m_Cpnt;
    kenemy::CTestHkEnemy m_Enemy;
    CSGBranch m_EnemyNode;
    float m_fEnemyAngle = 0.0f;
    CVector3 m_vEnemyVelocity;
    CSGBranch m_aBallisticNodes[4];
    CSGBranch m_aBombNodes[4];
    CKProjectileTypeBallisticPFX m_Ballistic;
    CKBomb m_Bomb;
    IKProjectileType* m_apTypes[2] = {};
    CKSrvProjectiles m_Projectiles;
    CTurret m_Turret;
};
}  // namespace

TEST_F(CFightTest, TheFightMatchesTheReviewedTrace)
{
    std::vector<khero::SCourseInput> const inputs = FightInputs();
    ASSERT_EQ(inputs.size(), size_t(c_iFightFrames));
    m_W.m_Leader.m_pInputs = &inputs;
    std::string sTrace;
    float fClosest = 100.0f;
    bool bEnemyInBlock = false;
    int iMostLive = 0;
    for (int i = 0; i < c_iFightFrames; ++i)
    {
        Frame(i);
        sTrace += Line(i);
        CVector3 const& e = m_Enemy.m_vPosition;
        bEnemyInBlock = bEnemyInBlock || (e.x > -2.0f && e.x < 2.0f && e.z > -2.0f && e.z < 2.0f);
        fClosest = std::min(fClosest, std::hypot(e.x - m_W.m_Leader.m_vPosition.x, e.z - m_W.m_Leader.m_vPosition.z));
        iMostLive = std::max(iMostLive, int(m_Ballistic.m_ui8ActiveCount + m_Bomb.m_ui8ActiveCount));
    }
    m_W.m_Leader.m_pInputs = nullptr;

    // What a reviewer checks, whatever the golden file says: the enemy never
    // walks into the blocked block yet gets near the leader; the turret's
    // projectiles fly and die (at most three seconds' worth live); the
    // leader is hit at least once and never more often than it was fired at.
    EXPECT_FALSE(bEnemyInBlock);
    EXPECT_LT(fClosest, 3.0f);
    EXPECT_GT(iMostLive, 0);
    EXPECT_LE(iMostLive, 8);
    EXPECT_GE(m_Turret.m_iHits, 1);
    EXPECT_LE(m_Turret.m_iHits, 2 * c_iFightFrames / c_iFireEvery);

    std::string const sPath = std::string(qTestSourceDir()) + "/KProjectilesEndToEnd_golden.txt";
    std::vector<std::vector<double>> const got = ParseFight(sTrace);
    std::vector<std::vector<double>> const want = ParseFight(qReferenceText(sPath, sTrace));
    ASSERT_EQ(want.size(), got.size()) << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_EQ(want[i].size(), got[i].size()) << "frame " << i;
        for (size_t k = 0; k < got[i].size(); ++k)
        {
            ASSERT_NEAR(want[i][k], got[i][k], 1e-4) << "frame " << i << " column " << k;
        }
    }
}

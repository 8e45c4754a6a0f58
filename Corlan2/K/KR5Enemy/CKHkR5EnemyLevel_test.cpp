// One enemy as a person would see it: a level with the game's enemy group
// and a shielded type-0 component, both read from their level records, and
// one squad that spawns the enemy from its pool. Ten seconds with the test
// states (Respawn goes to Move, Move stays): the idle varies and turns
// special, the tips bonus comes at frame 100 and leaves at 200, the enemy
// burns from 150 and loses its shield at 220, which pops back in after the
// regrow time. Every frame that changes something is traced (animations,
// sounds, effects, trails, the tips effect, the shield and the mirror
// calls); the trace equals the reviewed golden file beside this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KSquad/KTestSquad.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceLife/CKServiceLife.h"

char const* qTestSourceDir();

namespace
{
constexpr int c_iFrames = 300;
constexpr float c_fDt = 1.0f / 30.0f;
constexpr int c_iTipsOn = 100, c_iBurn = 150, c_iTipsOff = 200, c_iShieldLost = 220;
constexpr unsigned c_uAnims = 48, c_uSounds = 19, c_uEffects = 11, c_uSpots = 7;

class CEnemyLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::srand(183);
        CKYellowPages* pPages = m_S.m_W.m_World.m_pPages;
        m_Life.m_i32State = CKServiceLife::eRunning;
        m_S.m_W.m_World.m_Core.m_apRoots[1] = &m_Life;
        m_Manager.m_apLevelObjects[0] = &m_Group;
        pPages->SetKGameManager(&m_Manager);

        // The group: time unit, no blows, no zones, the tips effect.
        kr5enemy::SR5GroupData g;
        g.m_pTipsFx = &m_TipsFx;
        CKTestMemFile groupFile;
        ASSERT_TRUE(kr5enemy::WriteR5Group(&groupFile, g));
        ASSERT_EQ(ksquadtest::LoadFrom(m_Group, groupFile.m_Bytes), 1);
        ASSERT_EQ(m_Group.m_pTipsFx, &m_TipsFx);

        // A shielded type-0 soldier: idle variation, a special idle after 3 loops.
        CKR5EnemyCpnt c;
        c.m_u8HitPoints = 3;
        c.m_fHeight = 1.8f;
        c.m_fPitchLow = 0.9f;
        c.m_fPitchHigh = 1.1f;
        c.m_u8IdleVariation = 1;
        c.m_fVariationProbability = 0.5f;
        c.m_u8SpecialIdle = 1;
        c.m_u8IdleLoopCount = 3;
        c.m_u8ShieldKind = 1;
        c.m_fShieldRegrowTime = 1.0f;
        c.m_fShieldPopInTime = 0.5f;
        CKTestMemFile cpntFile;
        ASSERT_TRUE(kr5enemy::WriteR5EnemyCpnt(&cpntFile, c, {{0.0f, 0.2f}, {0.6f, 1.25f}, {1.0f, 1.0f}}));
        ASSERT_EQ(ksquadtest::LoadFrom(m_Cpnt, cpntFile.m_Bytes), 1);

        // Its model: 48 animations (idles 1 s, the variation 0.8 s, the special idle 1.5 s).
        for (unsigned i = 0; i < c_uAnims; ++i)
        {
            m_aAnims[i].duration = i == 28 ? 0.8f : i == 29 ? 1.5f : 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = c_uAnims;
        m_S.SetDictionaries({int(c_uSounds)});
        for (unsigned i = 0; i < c_uSounds; ++i)
        {
            m_S.Ready(m_aSounds[i], i, "s" + std::to_string(i));
            m_apSounds[i] = &m_aSounds[i];
        }
        m_Sounds.m_ppSounds = m_apSounds;
        m_Sounds.m_u32Count = c_uSounds;
        for (unsigned i = 0; i < c_uEffects; ++i)
        {
            m_apEffects[i] = &m_aEffects[i];
        }
        for (unsigned i = 0; i < c_uSpots; ++i)
        {
            m_aSpots[i].m_pNode = &m_Node;
            m_aSpots[i].m_v3Offset = CVector3(0.0f, 0.25f * float(i), 0.0f);
            m_apSpots[i] = &m_aSpots[i];
        }
        for (unsigned i = 0; i < 3; ++i)
        {
            m_apTrails[i] = &m_aTrails[i];
            m_apTrailData[i] = &m_aTrailData[i];
            m_aTrails[i].m_ppTrails = &m_apTrailData[i];
            m_aTrails[i].m_ui32TrailCount = 1;
        }
        CKHkR5Enemy& e = m_Enemy;
        e.m_pAnimationDictionary = &m_Anims;
        e.m_pSoundDictionary = &m_Sounds;
        e.m_apRefs[1] = &m_Node;
        e.m_ppParticles = m_apEffects;
        e.m_u8ParticleCount = c_uEffects;
        e.m_ppHotSpots = m_apSpots;
        e.m_u8HotSpotCount = c_uSpots;
        e.m_ppTrails = m_apTrails;
        e.m_u8TrailCount = 3;
        e.m_ppObjects = m_apObjects;
        e.m_u8ObjectCount = 1;
        e.m_pEnemyEntityCpnt = &m_Mirror;
        e.m_u8EnemyType = 0;
        e.m_u32Flags |= eLifeAsleep;
        m_Node.m_ui32Flags |= CSGLeaf::eFlagHidden;
        e.Initialize();
        e.Start();

        // The pool and the squad: one place before the enemy's guard post, one enemy in all.
        m_Pool.m_Components.Add(&m_Cpnt);
        m_Pool.AddHookToList(&m_Enemy);
        ksquadtest::FillKey(m_Key, {{{2.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, 0, 0}}, 100.0f, 0);
        m_Choreo.m_apKeys[0] = &m_Key;
        m_Choreo.m_u8KeyCount = 1;
        ksquadtest::SSquadData d;
        d.m_States.resize(1);
        d.m_States[0].m_pChoreography = &m_Choreo;
        d.m_Entries.push_back({&m_Pool, 0, 1, 0});
        ASSERT_EQ(ksquadtest::LoadFrom(m_Squad, ksquadtest::SquadFile(d)), 1);
        ASSERT_EQ(m_Squad.PostLoad(eSerializationLevel), 1);
        m_Spawn.Install(m_Squad.m_SpawnTrigger);
        m_S.m_W.m_World.m_Core.KAwakeGroup(&m_Squad, true);
        m_S.m_Host.m_Log.clear();
    }
    void TearDown() override
    {
        for (CKSound& s : m_aSounds)
        {
            s.Stop();
        }
        if (m_TipsFx.m_pParent)
        {
            m_TipsFx.m_pParent->DetachChild(&m_TipsFx);
        }
        m_Squad.m_SpawnTrigger.m_ppEvents = nullptr;
        m_Squad.m_SpawnTrigger.m_ui32Count = 0;
        m_Squad.m_pFirstHook = nullptr;
        m_Pool.m_pFirstHook = nullptr;
        m_Enemy.m_pNext = nullptr;
        m_Enemy.m_u8State = 255;
        m_Enemy.m_pEnemyEntityCpnt = nullptr;
        m_Enemy.m_apRefs[1] = nullptr;
        m_Enemy.m_pAnimationDictionary = nullptr;
        m_Enemy.m_pSoundDictionary = nullptr;
        m_Enemy.m_ppParticles = nullptr;
        m_Enemy.m_u8ParticleCount = 0;
        m_Enemy.m_ppHotSpots = nullptr;
        m_Enemy.m_u8HotSpotCount = 0;
        m_Enemy.m_ppTrails = nullptr;
        m_Enemy.m_u8TrailCount = 0;
        m_Enemy.m_ppObjects = nullptr;
        m_Enemy.m_u8ObjectCount = 0;
        for (CTrailNodeFx& t : m_aTrails)
        {
            t.m_ppTrails = nullptr;
            t.m_ui32TrailCount = 0;
        }
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        m_Sounds.m_ppSounds = nullptr;
        m_Sounds.m_u32Count = 0;
        m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
        m_Manager.m_apLevelObjects[0] = nullptr;
        m_S.m_W.m_World.m_Core.m_apRoots[1] = nullptr;
    }

    // One game frame: the script's event, the squad, then the enemy.
    void Frame(int a_iFrame)
    {
        switch (a_iFrame)
        {
        case 0:
            m_Squad.Spawn();
            break;
        case c_iTipsOn:
            m_Enemy.ExtSetTipsBonused(true);
            break;
        case c_iBurn:
            m_Enemy.SetBurned(true);
            break;
        case c_iTipsOff:
            m_Enemy.ExtSetTipsBonused(false);
            break;
        case c_iShieldLost:
            // What the Hit state does with a blow that breaks the shield.
            m_Enemy.m_u32Flags |= CKHkR5Enemy::eFlagShieldLost;
            m_Enemy.m_fProtectionTimer = 0.0f;
            m_Shield.m_ui32Flags |= CSGLeaf::eFlagHidden;
            m_Enemy.PlayLooseProtectionFx();
            break;
        default:
            break;
        }
        m_S.m_Clock.Step(c_fDt);
        m_Squad.Update(&m_S.m_Clock);
        if (m_Enemy.m_pSquad)
        {
            m_Enemy.Update(&m_S.m_Clock);
        }
    }

    // What changed in the frame, or an empty string.
    std::string Changes()
    {
        std::string s;
        char sz[96];
        auto Add = [&s](std::string const& a_s) { s += " | " + a_s; };
        // The animation: a blend starts, with its length and start time.
        CAnimation const* pAnim = m_Node.m_pNextAnimation;
        int const iAnim = pAnim ? int(pAnim - m_aAnims) : -1;
        if (iAnim != m_iAnim)
        {
            std::snprintf(sz, sizeof sz, "anim %d blend %.2f at %.4f", iAnim, double(m_Enemy.m_fNextAnimBlend),
                          double(m_Node.m_fTime));
            Add(sz);
            m_iAnim = iAnim;
        }
        for (std::string const& x : m_S.m_Host.m_Log)
        {
            Add("sound " + x);
        }
        m_S.m_Host.m_Log.clear();
        // The point-list effects that got a point this frame, when the set changes.
        std::string sEffects;
        for (unsigned i = 0; i < c_uEffects; ++i)
        {
            if (m_aEffects[i].m_ui8PointCount != 0)
            {
                sEffects += " " + std::to_string(i);
            }
            // The per-frame reset; with no entity host here each frame tries its entity anew.
            m_aEffects[i].m_ui8PointCount = 0;
            m_aEffects[i].m_bCreationFailed = false;
        }
        if (sEffects != m_sEffects)
        {
            Add("effects" + (sEffects.empty() ? std::string(" none") : sEffects));
            m_sEffects = sEffects;
        }
        // The trails in use, with their ends.
        std::string sTrails;
        for (unsigned i = 0; i < 3; ++i)
        {
            STrailNodeData const& t = m_aTrailData[i];
            if (m_Enemy.m_au8TrailSlot[i] != CKHkR5Enemy::c_u8NoTrail && (t.m_ui8Flags & CTrailNodeFx::c_u8Emitting))
            {
                std::snprintf(sz, sizeof sz, " %u %.2f-%.2f", i, double(t.m_vFixedA.y), double(t.m_vFixedB.y));
                sTrails += sz;
            }
        }
        if (sTrails != m_sTrails)
        {
            Add("trails" + (sTrails.empty() ? std::string(" none") : sTrails));
            m_sTrails = sTrails;
        }
        // The tips effect: where it hangs.
        std::snprintf(sz, sizeof sz, "tips %s at %.2f", m_TipsFx.m_pParent == &m_Node ? "on the enemy" : "away",
                      double(m_TipsFx.LocalMatrix().pos.y));
        if (sz != m_sTips)
        {
            Add(sz);
            m_sTips = sz;
        }
        // The shield: shown or hidden, and its scale.
        LwV3d const& r = m_Shield.LocalMatrix().right;
        std::snprintf(sz, sizeof sz, "shield %s %.4f", (m_Shield.m_ui32Flags & CSGLeaf::eFlagHidden) ? "hidden" : "shown",
                      std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z));
        if (sz != m_sShield)
        {
            Add(sz);
            m_sShield = sz;
        }
        for (std::string const& x : m_Mirror.m_Log)
        {
            Add("mirror " + x);
        }
        m_Mirror.m_Log.clear();
        if (m_Spawn.Take())
        {
            Add("squad spawned");
        }
        if (m_Enemy.GetState() != m_u8State)
        {
            m_u8State = m_Enemy.GetState();
            CVector3 const& v = m_Enemy.m_vPosition;
            std::snprintf(sz, sizeof sz, "state %u at %.4f %.4f %.4f yaw %.4f", unsigned(m_u8State), double(v.x),
                          double(v.y), double(v.z), double(m_Enemy.m_fYaw));
            Add(sz);
        }
        return s;
    }

    ksl::CSoundWorld m_S;
    CKServiceLife m_Life;
    CDefaultGameManager m_Manager;
    CKGrpR5Enemy m_Group;
    CKR5EnemyCpnt m_Cpnt;
    CParticlesNodeFx m_TipsFx;
    CAnimation m_aAnims[c_uAnims] = {};
    CAnimation* m_apAnims[c_uAnims] = {};
    CAnimationDictionary m_Anims;
    CKSound m_aSounds[c_uSounds];
    CKSound* m_apSounds[c_uSounds] = {};
    CKSoundDictionaryID m_Sounds;
    CParticlesNodeFx m_aEffects[c_uEffects];
    CParticlesNodeFx* m_apEffects[c_uEffects] = {};
    CSGHotSpot m_aSpots[c_uSpots];
    CSGHotSpot* m_apSpots[c_uSpots] = {};
    STrailNodeData m_aTrailData[3];
    STrailNodeData* m_apTrailData[3] = {};
    CTrailNodeFx m_aTrails[3];
    CTrailNodeFx* m_apTrails[3] = {};
    CSGLeaf m_Shield;
    CSGLeaf* m_apObjects[1] = {&m_Shield};
    CAnimatedNode m_Node;
    kr5enemy::CLogMirror m_Mirror;
    kr5enemy::CTestR5HkEnemy m_Enemy;
    CKGrpPoolSquad m_Pool;
    CKChoreoKey m_Key;
    CKChoreography m_Choreo;
    CKGrpSquad m_Squad;
    ksquadtest::SRecordingStarter m_Spawn;

    int m_iAnim = -1;
    uint8_t m_u8State = 255;
    std::string m_sEffects, m_sTrails, m_sTips, m_sShield;
};
}  // namespace

TEST_F(CEnemyLevelTest, TheEnemysTenSecondsMatchTheReviewedTrace)
{
    std::string sTrace;
    std::vector<int> idles;  // the idle animations in the order they start
    int iShieldBack = -1;
    for (int i = 0; i < c_iFrames; ++i)
    {
        Frame(i);
        std::string const sChanges = Changes();
        if (!sChanges.empty())
        {
            char sz[16];
            std::snprintf(sz, sizeof sz, "%3d", i);
            sTrace += sz + sChanges + "\n";
        }
        if (m_iAnim >= 27 && m_iAnim <= 29 && (idles.empty() || sChanges.find(" anim ") != std::string::npos))
        {
            idles.push_back(m_iAnim);
        }
        if (i > c_iShieldLost && iShieldBack < 0 && !(m_Enemy.m_u32Flags & CKHkR5Enemy::eFlagShieldLost))
        {
            iShieldBack = i;
        }
        // What a reviewer checks, whatever the golden file says.
        if (i == c_iTipsOn)
        {
            EXPECT_EQ(m_TipsFx.m_pParent, &m_Node) << "the tips effect hangs on the enemy's head";
            EXPECT_FLOAT_EQ(m_TipsFx.LocalMatrix().pos.y, 1.2f);
        }
        if (i == c_iTipsOff)
        {
            EXPECT_EQ(m_TipsFx.m_pParent, nullptr) << "and leaves with the bonus";
        }
        if (i == c_iBurn + 1)
        {
            EXPECT_TRUE(m_aSounds[12].IsActive()) << "the burning loop";
            EXPECT_NE(m_Enemy.m_au8TrailSlot[1], CKHkR5Enemy::c_u8NoTrail) << "the burn trail";
        }
    }
    EXPECT_EQ(m_Enemy.GetState(), CKHkR5Enemy::eStateMove);
    ASSERT_GE(idles.size(), 2u);
    EXPECT_EQ(idles.front(), 27);
    EXPECT_EQ(idles.back(), 29) << "the special idle after the third loop";
    EXPECT_EQ(std::count(idles.begin(), idles.end(), 29), 1);
    // One second of regrow in Move, 30 frames after the loss.
    EXPECT_NEAR(iShieldBack - c_iShieldLost, 30, 1);
    EXPECT_EQ(m_Shield.m_ui32Flags & CSGLeaf::eFlagHidden, 0u) << "shown again";
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKHkR5EnemyLevel_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
}

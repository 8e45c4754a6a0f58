// The enemy's frame order, animation blend and idles over a bare animated
// node (no skeleton: a blend simply sets the next animation and its time),
// the node moved under the scene root, and the crash and lost-shield explosions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/KTestFxPools.h"

using Strings = std::vector<std::string>;

namespace
{
// The enemy that also logs the frame's virtual steps.
class CFrameEnemy : public kr5enemy::CTestR5HkEnemy
{
public:
    // These overrides log a word in place of the real step and do not call the base, so the order
    // of a frame can be compared as a list of strings.
    void UpdateBVCollision() override { m_Log.push_back("volumes"); }
    void UpdateShadow() override { m_Log.push_back("shadow"); }
    void UpdateCollidingBVState(IKTime*) override { m_Log.push_back("attackers"); }
};

// A type-0 enemy on a bare animated node with the 48 animations, each a
// second long but for the walks (31, 33: 2 and 4 seconds).
struct SAnimLevel
{
    // The group, dictionary, node, component, particles and hot spots are all wired up before
    // Initialize and Start run, so the enemy starts with its references in place.
    SAnimLevel()
    {
        m_pSaved = g_pYellowPages->GetKGameManager();
        m_Manager.m_apLevelObjects[0] = &m_Group;
        g_pYellowPages->SetKGameManager(&m_Manager);
        for (unsigned i = 0; i < 48; ++i)
        {
            m_aAnims[i].duration = 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        // The two lengths differ so that a kept phase can be told from a kept time: half-way is 1
        // s in animation 31 but 2 s in animation 33.
        m_aAnims[31].duration = 2.0f;
        m_aAnims[33].duration = 4.0f;
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = 48;
        m_Enemy.m_pAnimationDictionary = &m_Dictionary;
        m_Enemy.m_apRefs[1] = &m_Node;
        m_Enemy.m_pEnemyCpnt = &m_Cpnt;
        for (unsigned i = 0; i < 11; ++i)
        {
            m_apParticles[i] = &m_aParticles[i];
        }
        m_Enemy.m_ppParticles = m_apParticles;
        m_Enemy.m_u8ParticleCount = 11;
        // Hot spot i sits i units up the node, so a position read back in a test tells which spot
        // was used: a height of 4 means spot 4.
        for (unsigned i = 0; i < 7; ++i)
        {
            m_aSpots[i].m_pNode = &m_Node;
            m_aSpots[i].m_v3Offset = CVector3(0.0f, float(i), 0.0f);
            m_apSpots[i] = &m_aSpots[i];
        }
        m_Enemy.m_ppHotSpots = m_apSpots;
        m_Enemy.m_u8HotSpotCount = 7;
        m_Enemy.Initialize();
        m_Enemy.Start();
        // Each frame of these tests lasts a quarter of a second, so a one-second animation takes
        // four frames.
        m_Clock.Step(0.25f);
    }
    // The arrays and nodes belong to this struct and are only lent to the enemy and the
    // dictionary, so the pointers and counts are cleared before the members are destroyed.
    ~SAnimLevel()
    {
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
        m_Enemy.m_apRefs[1] = nullptr;
        m_Enemy.m_ppParticles = nullptr;
        m_Enemy.m_u8ParticleCount = 0;
        m_Enemy.m_ppHotSpots = nullptr;
        m_Enemy.m_u8HotSpotCount = 0;
        // A test may leave the tips effect hanging under a node. It is destroyed before m_Node, so
        // it is detached here and leaves no dead child behind.
        if (m_TipsFx.m_pParent)
        {
            m_TipsFx.m_pParent->DetachChild(&m_TipsFx);
        }
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = nullptr;
    }
    // The index comes from a pointer difference, which holds only for animations of m_aAnims; null
    // gives -1.
    int Anim(CAnimation const* a_p) const { return a_p ? int(a_p - m_aAnims) : -1; }
    // The effects that received a point since the last call.
    std::vector<int> Played()
    {
        // Reading also resets the counts, so a call whose result is ignored serves to forget the
        // effects played so far.
        std::vector<int> out;
        for (int i = 0; i < 11; ++i)
        {
            if (m_aParticles[i].m_ui8PointCount != 0)
            {
                out.push_back(i);
            }
            m_aParticles[i].m_ui8PointCount = 0;  // the frame's points, as the per-frame reset clears them
        }
        return out;
    }

    kgl::CGraphicWorld m_Graphic;  // the scene library's maths, for hot spots
    IKGameManager* m_pSaved = nullptr;
    CDefaultGameManager m_Manager;
    CKGrpR5Enemy m_Group;
    CKR5EnemyCpnt m_Cpnt;
    CAnimation m_aAnims[48] = {};
    CAnimation* m_apAnims[48] = {};
    CAnimationDictionary m_Dictionary;
    CAnimatedNode m_Node;
    CParticlesNodeFx m_aParticles[11];
    CParticlesNodeFx* m_apParticles[11] = {};
    CSGHotSpot m_aSpots[7];
    CSGHotSpot* m_apSpots[7] = {};
    CParticlesNodeFx m_TipsFx;
    ksl::CTestClock m_Clock;
    // Declared last, so it is built after the members it points to and destroyed before them.
    CFrameEnemy m_Enemy;
};
}  // namespace

// One Update straight after the placement is enough to leave Respawn and enter Move, so the log
// shows both states' steps within a single frame.
TEST(CKHkR5EnemyAnim, UpdateRunsItsStepsInOrder)
{
    SAnimLevel w;
    w.m_Enemy.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    // Drops what the fixture's start and the placement have logged, leaving the steps of the one
    // Update.
    w.m_Enemy.m_Log.clear();
    w.m_Enemy.Update(&w.m_Clock);
    EXPECT_EQ(w.m_Enemy.m_Log, (Strings{"volumes", "respawn update 0", "respawn exit 1", "move enter 0", "shadow",
                                        "attackers"}));
    EXPECT_EQ(w.Anim(w.m_Node.m_pNextAnimation), 27) << "the animation step ran between the states and the shadow";
}

// The phase is carried over when the move bit is set and the animation playing is itself a move.
// The last two cases take away one of these conditions each, and the new animation then starts at
// 0.
TEST(CKHkR5EnemyAnim, BlendStartsAtZeroOrAtTheSamePhaseOfAMove)
{
    struct SCase
    {
        char const* m_pName;
        uint8_t m_u8State;
        bool m_bMoveBit;
        uint8_t m_u8Playing;
        float m_fPlayingTime;
        float m_fWant;
    };
    // Half-way through walk 31 (2 s) into 33 (4 s): 2 s, plus the advance:
    // 2 x speed x dt in Move, dt + speed x dt elsewhere (speed 1.5, dt 0.25).
    SCase const aCases[] = {
        {"move, in Move", 1, true, 31, 3.0f, 2.0f + 0.75f},
        {"move, elsewhere", 2, true, 31, 3.0f, 2.0f + 0.625f},
        {"no move bit", 1, false, 31, 3.0f, 0.0f},
        {"from an idle", 1, true, 27, 0.5f, 0.0f},
    };
    for (SCase const& k : aCases)
    {
        SAnimLevel w;
        w.m_Cpnt.m_Move.m_fAnimRate = 1.5f;
        w.m_Enemy.m_u8State = k.m_u8State;
        w.m_Enemy.m_u8CurAnim = k.m_u8Playing;
        // For the first two cases, 3 s into the 2 s walk is one loop and a half, a phase of 0.5,
        // so the 4 s walk starts at 2 s. The advance is 2 x 1.5 x 0.25 = 0.75 in Move and 0.25 +
        // 1.5 x 0.25 = 0.625 elsewhere.
        w.m_Node.SetNextAnimation(&w.m_aAnims[k.m_u8Playing], k.m_fPlayingTime);
        w.m_Enemy.SetNextAnimAndBlend(33, 0.2f);
        // The backwards bit is set together with the move bit, yet the expected times still add
        // the advance: it does not turn the start of a blend around. One UpdateAnim must use up
        // both bits.
        w.m_Enemy.m_u32Flags = k.m_bMoveBit ? CKHkR5Enemy::eFlagMoveAnim | CKHkR5Enemy::eFlagBackwards : 0u;
        w.m_Enemy.UpdateAnim(&w.m_Clock);
        EXPECT_EQ(w.Anim(w.m_Node.m_pNextAnimation), 33) << k.m_pName;
        EXPECT_FLOAT_EQ(w.m_Node.m_fTime, k.m_fWant) << k.m_pName;
        EXPECT_EQ(w.m_Enemy.m_u8CurAnim, 33) << k.m_pName;
        EXPECT_EQ(w.m_Enemy.m_u32Flags & (CKHkR5Enemy::eFlagMoveAnim | CKHkR5Enemy::eFlagBackwards), 0u) << k.m_pName;
        // The state was written straight into the field with no enter step run, so it is taken out
        // again before the level is torn down.
        w.m_Enemy.m_u8State = 255;
    }
}

// The first frame starts 27 at 0 and the second brings it to 0.25. With the same animation
// requested, a third plain frame would advance it further; the pending hit is what sends it back
// to 0.
TEST(CKHkR5EnemyAnim, APendingHitRestartsTheSameAnimation)
{
    SAnimLevel w;
    w.m_Enemy.UpdateAnim(&w.m_Clock);  // 27 starts
    w.m_Enemy.UpdateAnim(&w.m_Clock);
    EXPECT_EQ(w.m_Node.m_fTime, 0.25f);
    w.m_Enemy.SetPendingHit(2);
    w.m_Enemy.UpdateAnim(&w.m_Clock);
    EXPECT_EQ(w.Anim(w.m_Node.m_pNextAnimation), 27);
    EXPECT_EQ(w.m_Node.m_fTime, 0.0f) << "blended in again from its start";
}

// The hook keeps what its kind tests found until the pointer they were made
// on changes: a component, group or node swapped between frames is seen.
TEST(CKHkR5EnemyAnim, LookupsFollowASwappedComponentGroupOrNode)
{
    SAnimLevel w;
    CKR5EnemyCpnt otherCpnt;
    CKEnemyCpnt plainCpnt;
    CKGrpR5Enemy otherGroup;
    CAnimatedNode otherNode;
    CKHkR5Enemy& e = w.m_Enemy;
    EXPECT_EQ(e.GetR5Cpnt(), &w.m_Cpnt);
    EXPECT_EQ(e.GetR5Group(), &w.m_Group);
    EXPECT_EQ(e.GetAnimatedNode(), &w.m_Node);
    struct SCase
    {
        CKEnemyCpnt* m_pCpnt;
        IKSerializable* m_pLevelObject;
        IKSerializable* m_pLeaf;
        CKR5EnemyCpnt* m_pCpntSeen;
        CKGrpR5Enemy* m_pGroupSeen;
        CAnimatedNode* m_pNodeSeen;
    };
    // The rows run in order on the same enemy, so each lookup begins with the previous row's
    // result remembered. The last row goes from null back to the first objects, which shows that
    // an empty result is not kept either, and restores the fixture's pointers.
    SCase const aCases[] = {
        {&otherCpnt, &otherGroup, &otherNode, &otherCpnt, &otherGroup, &otherNode},
        {&plainCpnt, &w.m_Cpnt, &w.m_TipsFx, nullptr, nullptr, nullptr},  // of other kinds
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {&w.m_Cpnt, &w.m_Group, &w.m_Node, &w.m_Cpnt, &w.m_Group, &w.m_Node},
    };
    for (SCase const& c : aCases)
    {
        e.m_pEnemyCpnt = c.m_pCpnt;
        w.m_Manager.m_apLevelObjects[0] = c.m_pLevelObject;
        e.m_apRefs[1] = c.m_pLeaf;
        EXPECT_EQ(e.GetR5Cpnt(), c.m_pCpntSeen);
        EXPECT_EQ(e.GetR5Group(), c.m_pGroupSeen);
        EXPECT_EQ(e.GetAnimatedNode(), c.m_pNodeSeen);
    }
    // A frame after the swap plays on the new node.
    w.m_Enemy.UpdateAnim(&w.m_Clock);  // 27 starts on the first node
    e.m_apRefs[1] = &otherNode;
    // The other node is given the animation the enemy already has as current, so the frame starts
    // no blend and just advances it by 0.25. The first node stays at the 0 it started from.
    otherNode.SetNextAnimation(&w.m_aAnims[27], 0.0f);
    w.m_Enemy.UpdateAnim(&w.m_Clock);
    EXPECT_EQ(otherNode.m_fTime, 0.25f);
    EXPECT_EQ(w.m_Node.m_fTime, 0.0f);
    // The other node is a local that is destroyed before the fixture, so the enemy must not be
    // left pointing at it.
    e.m_apRefs[1] = &w.m_Node;
}

// Time goes from 0.5 down to 0.25 in the first frame. That frame clears the flag, so the second
// adds its quarter and comes back to 0.5.
TEST(CKHkR5EnemyAnim, WalkingBackwardsStepsTimeDown)
{
    SAnimLevel w;
    // Current and next are made equal so that no blend starts and resets the time under test.
    w.m_Enemy.m_u8CurAnim = w.m_Enemy.m_u8NextAnim = 23;
    w.m_Node.SetNextAnimation(&w.m_aAnims[23], 0.5f);
    w.m_Enemy.m_u32Flags = CKHkR5Enemy::eFlagBackwards;
    w.m_Enemy.UpdateAnim(&w.m_Clock);
    EXPECT_EQ(w.m_Node.m_fTime, 0.25f);
    w.m_Enemy.UpdateAnim(&w.m_Clock);
    EXPECT_EQ(w.m_Node.m_fTime, 0.5f) << "bit 7 lasts one frame";
}

TEST(CKHkR5EnemyAnim, SpecialIdleAfterTheThirdLoopAndSeededVariations)
{
    // Without variation: 27 loops three times (a second each, 4 frames a loop), then 29.
    {
        SAnimLevel w;
        w.m_Cpnt.m_u8SpecialIdle = 1;
        w.m_Cpnt.m_u8IdleLoopCount = 3;
        std::vector<int> played;
        // The first frame only starts 27 at 0. Frames 2 to 13 add twelve quarters, which is three
        // loops of a second, and 29 shows on frame 14; hence thirteen times 27 in the expected
        // list.
        for (int i = 0; i < 14; ++i)
        {
            w.m_Enemy.UpdateAnim(&w.m_Clock);
            played.push_back(w.Anim(w.m_Node.m_pNextAnimation));
        }
        std::vector<int> want(13, 27);
        want.push_back(29);
        EXPECT_EQ(played, want);
    }
    // With variation: each finished loop draws 28 or 27 from the seeded generator.
    {
        SAnimLevel w;
        w.m_Cpnt.m_u8IdleVariation = 1;
        w.m_Cpnt.m_fVariationProbability = 0.5f;
        w.m_Cpnt.m_u8IdleLoopCount = 5;
        // The expected draws are taken first, then the same seed is set again so that the enemy
        // draws the same numbers. This holds as long as nothing else draws from the generator in
        // between.
        std::srand(11);
        std::vector<int> want;
        for (int i = 0; i < 5; ++i)
        {
            // The low 16 bits are scaled to the range 0 to 1 and compared with the probability:
            // 0x4000 gives about 0.25 and so 28, while 0xC000 gives about 0.75 and so 27.
            want.push_back(float(KRand() & 0xFFFF) / 65535.0f < 0.5f ? 28 : 27);
        }
        std::srand(11);
        std::vector<int> requested;
        w.m_Enemy.UpdateAnim(&w.m_Clock);  // 27 starts
        // Five loops of four frames fit well within 40; the limit ends the test if the loop ends
        // are not seen.
        for (int i = 0; i < 40 && requested.size() < 5; ++i)
        {
            CKHkR5Enemy const& e = w.m_Enemy;
            // This has to be asked before the update, which changes the time and may change the
            // animation. Frames where another animation is already requested are left out, since
            // no idle is drawn there.
            bool const bLoopEnds = e.m_u8NextAnim == e.m_u8CurAnim && e.IsAnimFinished(e.m_u8CurAnim, 0.25f);
            w.m_Enemy.UpdateAnim(&w.m_Clock);
            if (bLoopEnds)
            {
                // The request is recorded even when the draw gives the animation already playing,
                // so repeated values count as draws too.
                requested.push_back(e.m_u8NextAnim);
            }
        }
        EXPECT_EQ(requested, want);
    }
}

TEST(CKHkR5EnemyAnim, AnticipationQuartersPlayEffects3To6)
{
    struct SCase
    {
        float m_fTime;
        int m_iEffect;
    };
    // With a one-second animation the effect is 3 plus the whole part of four times the time: 0.74
    // gives 2.96 and so effect 5, and 0.75 gives exactly 3 and so effect 6. A boundary belongs to
    // the later quarter.
    for (SCase k : {SCase{0.0f, 3}, SCase{0.24f, 3}, SCase{0.25f, 4}, SCase{0.5f, 5}, SCase{0.74f, 5},
                    SCase{0.75f, 6}, SCase{0.99f, 6}})
    {
        SAnimLevel w;
        w.m_Enemy.m_u8CurAnim = 39;
        w.m_Node.SetNextAnimation(&w.m_aAnims[39], k.m_fTime);
        w.m_Enemy.PlayAnticipationFx();
        EXPECT_EQ(w.Played(), std::vector<int>{k.m_iEffect}) << k.m_fTime;
    }
}

TEST(CKHkR5EnemyAnim, OffensiveWalkAndRunArmAttackZero)
{
    struct SCase
    {
        uint8_t m_u8Anim;
        bool m_bWalk;
        bool m_bRun;
        bool m_bOffensive;
    };
    // These numbers are the move columns of SetNextMvtAnim on its bases 22 and 30. The walk switch
    // arms 23 and 32 but not 25, the run switch arms 26 and 34 but not 31, and idle 27 stays
    // unarmed with both switches on.
    SCase const aCases[] = {
        {23, true, false, true},  {32, true, false, true},  {25, true, false, false}, {34, false, true, true},
        {26, false, true, true},  {31, false, true, false}, {27, true, true, false},
    };
    for (SCase const& k : aCases)
    {
        SAnimLevel w;
        w.m_Cpnt.m_u8OffensiveWalk = k.m_bWalk;
        w.m_Cpnt.m_u8OffensiveRun = k.m_bRun;
        w.m_Enemy.m_u8CurAnim = k.m_u8Anim;
        // Starting from attack 2 makes the result readable: 0 means the call armed it, and 2 means
        // it left the attack alone.
        w.m_Enemy.SetCurrentAttack(2);
        // Forgets the effects played during the set-up, so that the check below sees those of the
        // call under test.
        w.Played();
        w.m_Enemy.UpdateRunWalkOffensivity();
        EXPECT_EQ(w.m_Enemy.CurrentAttack(), k.m_bOffensive ? 0 : 2) << +k.m_u8Anim;
        EXPECT_EQ(w.Played(), k.m_bOffensive ? std::vector<int>{6} : std::vector<int>{}) << +k.m_u8Anim;
    }
}

// The effect belongs to the group and the enemy only borrows it: UpdateTipsBonus hangs it under
// the enemy's node while the bonus is set and takes it off once the bonus is gone. Setting the
// bonus is therefore followed by an update before the parent is checked.
TEST(CKHkR5EnemyAnim, TipsEffectFollowsTheBonusAtHotSpotZero)
{
    SAnimLevel w;
    w.m_Group.m_pTipsFx = &w.m_TipsFx;
    w.m_Enemy.UpdateTipsBonus();
    EXPECT_EQ(w.m_TipsFx.m_pParent, nullptr);
    w.m_Enemy.ExtSetTipsBonused(true);
    w.m_Enemy.UpdateTipsBonus();
    EXPECT_EQ(w.m_TipsFx.m_pParent, &w.m_Node);
    // Hot spot 0 has a zero offset, so the 1.2 is the height that the update itself adds.
    EXPECT_EQ(w.m_TipsFx.LocalMatrix().pos.y, 1.2f);
    EXPECT_EQ(w.m_TipsFx.LocalMatrix().pos.x, 0.0f);
    w.m_Enemy.ExtSetTipsBonused(false);
    w.m_Enemy.UpdateTipsBonus();
    EXPECT_EQ(w.m_TipsFx.m_pParent, nullptr);
    // The effect is destroyed before the group, so the group gives up its pointer first.
    w.m_Group.m_pTipsFx = nullptr;
}

namespace
{
// The game's manager, hearing of each tips-bonused enemy that leaves.
class CTipsManager : public CKR5GameManager
{
public:
    // Records the pointer without calling the base, so the length of the list tells how many times
    // the manager was told.
    void ExtTipsBonusedEnemyIsDead(IKHook const* a_pEnemy) override { m_Dead.push_back(a_pEnemy); }
    std::vector<IKHook const*> m_Dead;
};
}  // namespace

// The fixture's default manager is replaced by one that records the call, and the enemy is
// despawned three times: without the bonus, with it, and once more after the second call has
// cleared it.
TEST(CKHkR5EnemyAnim, ADespawnedTipsEnemyTellsTheManagerAndGivesTheEffectBack)
{
    SAnimLevel w;
    kgl::CFxHost host;  // the effect's entity, so that its emitter shows
    std::snprintf(w.m_TipsFx.m_szModelName, sizeof w.m_TipsFx.m_szModelName, "Fx\\Tips");
    host.m_Settings["Fx\\Tips"] = true;
    CTipsManager manager;
    // The enemy finds its group, and through it the tips effect, in slot 0 of the current manager,
    // so the replacement needs the group there as well.
    manager.m_apLevelObjects[0] = &w.m_Group;
    g_pYellowPages->SetKGameManager(&manager);
    w.m_Group.m_pTipsFx = &w.m_TipsFx;
    CKHkR5Enemy& e = w.m_Enemy;
    // Not bonused: the manager hears nothing and the effect stays where it is.
    e.OnPreDespawn();
    EXPECT_TRUE(manager.m_Dead.empty());
    EXPECT_EQ(w.m_TipsFx.m_pParent, nullptr);
    e.ExtSetTipsBonused(true);
    e.UpdateTipsBonus();
    ASSERT_EQ(w.m_TipsFx.m_pParent, &w.m_Node);
    std::vector<std::string> vCalls = host.TakeCalls();
    EXPECT_NE(std::find(vCalls.begin(), vCalls.end(), "activate 1"), vCalls.end()) << "switched on over the enemy";
    e.OnPreDespawn();
    EXPECT_EQ(manager.m_Dead, (std::vector<IKHook const*>{&e})) << "told once, with the enemy itself";
    EXPECT_EQ(e.m_u32Flags & CKHkR5Enemy::eFlagTips, 0u);
    EXPECT_EQ(w.m_TipsFx.m_pParent, nullptr) << "detached";
    vCalls = host.TakeCalls();
    EXPECT_NE(std::find(vCalls.begin(), vCalls.end(), "deactivate 1"), vCalls.end()) << "and switched off";

    // The despawn before this one cleared the tips flag, and that is what keeps the manager from
    // being told twice about the same enemy.
    e.OnPreDespawn();
    EXPECT_EQ(manager.m_Dead.size(), 1u) << "a second despawn tells nothing more";
    w.m_Group.m_pTipsFx = nullptr;
    // The recording manager is a local that is destroyed before the fixture, so the fixture's
    // manager is put back, and the slot is emptied because the group is not the local manager's
    // own.
    g_pYellowPages->SetKGameManager(&w.m_Manager);
    manager.m_apLevelObjects[0] = nullptr;
}

TEST(CKHkR5EnemyAnim, AFullTrailPoolLeavesTheSlotFreeAndTheNextFrameTriesAgain)
{
    SAnimLevel w;
    STrailNodeData data;
    STrailNodeData* apData[1] = {&data};
    CTrailNodeFx aTrails[3];
    CTrailNodeFx* apTrails[3] = {&aTrails[0], &aTrails[1], &aTrails[2]};
    // Only the middle trail node gets a trail, and just one, so a single busy trail is enough to
    // make the pool full.
    aTrails[1].m_ppTrails = apData;
    aTrails[1].m_ui32TrailCount = 1;
    w.m_Enemy.m_ppTrails = apTrails;
    w.m_Enemy.m_u8TrailCount = 3;
    data.m_ui8Flags = CTrailNodeFx::c_u8Emitting;  // another owner holds the only trail
    w.m_Enemy.SetBurned(true);
    w.m_Enemy.UpdateBurn();
    // 255 marks a slot that holds no trail. The enemy stays burned, so the next UpdateBurn asks
    // for one again.
    EXPECT_EQ(w.m_Enemy.m_au8TrailSlot[1], 255);
    data.m_ui8Flags = 0;
    w.m_Enemy.UpdateBurn();
    EXPECT_EQ(w.m_Enemy.m_au8TrailSlot[1], 0) << "taken on the next frame";
    // From hot spot 5 to hot spot 6 (offsets 5 and 6 up the node).
    EXPECT_EQ(data.m_vFixedA.y, 5.0f);
    EXPECT_EQ(data.m_vFixedB.y, 6.0f);
    EXPECT_EQ(w.Played(), std::vector<int>{7}) << "the burning effect at hot spot 0";
    w.m_Enemy.SetBurned(false);
    w.m_Enemy.UpdateBurn();
    EXPECT_EQ(w.m_Enemy.m_au8TrailSlot[1], 255);
    EXPECT_EQ(data.m_ui8Flags & CTrailNodeFx::c_u8Emitting, 0) << "given back";
    // The trail arrays are locals that are destroyed before the fixture, so the enemy and the
    // trail node let go of them here.
    aTrails[1].m_ppTrails = nullptr;
    aTrails[1].m_ui32TrailCount = 0;
    w.m_Enemy.m_ppTrails = nullptr;
    w.m_Enemy.m_u8TrailCount = 0;
}

TEST(CKHkR5EnemyAnim, ALostShieldComesBackInMoveAfterTheRegrowTime)
{
    SAnimLevel w;
    CSGLeaf shield;
    // The shield is object 0 of the enemy, and its hidden flag is what the regrowth has to clear.
    CSGLeaf* apObjects[1] = {&shield};
    w.m_Enemy.m_ppObjects = apObjects;
    w.m_Enemy.m_u8ObjectCount = 1;
    w.m_Cpnt.m_fShieldRegrowTime = 0.6f;
    w.m_Cpnt.m_fShieldPopInTime = 0.5f;
    shield.m_ui32Flags |= CSGLeaf::eFlagHidden;
    w.m_Enemy.m_u32Flags = CKHkR5Enemy::eFlagShieldLost;
    w.m_Enemy.m_u8State = CKHkR5Enemy::eStateAttack;
    w.m_Enemy.UpdateProtectionRespawn(&w.m_Clock);
    EXPECT_EQ(w.m_Enemy.m_fProtectionTimer, 0.0f) << "only in Move";
    w.m_Enemy.m_u8State = CKHkR5Enemy::eStateMove;
    // Two frames bring the timer to 0.5, still under 0.6; the third reaches 0.75 and brings the
    // shield back.
    for (int i = 0; i < 2; ++i)
    {
        w.m_Enemy.UpdateProtectionRespawn(&w.m_Clock);
    }
    EXPECT_NE(w.m_Enemy.m_u32Flags & CKHkR5Enemy::eFlagShieldLost, 0u) << "0.5 s of 0.6";
    w.m_Enemy.UpdateProtectionRespawn(&w.m_Clock);
    EXPECT_EQ(w.m_Enemy.m_u32Flags & CKHkR5Enemy::eFlagShieldLost, 0u);
    // The same timer measures the wait and then the pop-in, so it has to begin again at 0 when the
    // shield returns.
    EXPECT_EQ(w.m_Enemy.m_fProtectionTimer, 0.0f);
    EXPECT_EQ(shield.m_ui32Flags & CSGLeaf::eFlagHidden, 0u) << "shown again";
    // Then it pops in: the timer grows to the pop-in time and stops there.
    for (int i = 0; i < 4; ++i)
    {
        // The timer goes 0.25, 0.5 and then stays at 0.5 for the last two frames, which shows the
        // limit holding and not just being reached.
        w.m_Enemy.UpdateProtectionRespawn(&w.m_Clock);
    }
    EXPECT_EQ(w.m_Enemy.m_fProtectionTimer, 0.5f);
    w.m_Enemy.m_u8State = 255;
    w.m_Enemy.m_ppObjects = nullptr;
    w.m_Enemy.m_u8ObjectCount = 0;
}

TEST(CKHkR5EnemyAnim, AttachToRootNodeKeepsTheWorldPosition)
{
    SAnimLevel w;
    CSGSectorRoot root;
    CNode parent;
    root.UpdateSceneGraph(true);
    CMatrix34 m;
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    m.pos = {1.0f, 2.0f, 3.0f};
    parent.SetLocalMatrix(&m);
    parent.AttachChild(&w.m_Node);
    m.pos = {0.5f, 0.0f, -1.0f};
    w.m_Node.SetLocalMatrix(&m);
    // The parent is updated before its child so that the node's world position is current when
    // AttachToRootNode has to preserve it.
    parent.UpdateSceneGraph(true);
    w.m_Node.UpdateSceneGraph(true);
    IKSerializable* pSavedRoot = g_pYellowPages->GetCommunSectorRootNode<IKSerializable>();
    // The case without a root runs first, while the node still hangs under its parent; after the
    // real attach there would be nothing left to compare.
    g_pYellowPages->SetCommunSectorRootNode(nullptr);
    w.m_Enemy.AttachToRootNode();
    EXPECT_EQ(w.m_Node.m_pParent, &parent) << "without a root the node stays where it hangs";
    g_pYellowPages->SetCommunSectorRootNode(&root);
    w.m_Enemy.AttachToRootNode();
    EXPECT_EQ(w.m_Node.m_pParent, &root);
    // The root was not moved, so the local position under it equals the world one: (1, 2, 3) +
    // (0.5, 0, -1) = (1.5, 2, 2).
    LwV3d const& p = w.m_Node.LocalMatrix().pos;
    EXPECT_FLOAT_EQ(p.x, 1.5f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 2.0f);
    // Current and previous position must both take the new value, so that their difference does
    // not look like a movement.
    for (CVector3 const& v : {w.m_Enemy.m_vPosition, w.m_Enemy.m_vPreviousPosition})
    {
        EXPECT_FLOAT_EQ(v.x, 1.5f);
        EXPECT_FLOAT_EQ(v.y, 2.0f);
        EXPECT_FLOAT_EQ(v.z, 2.0f);
    }
    // The root is a local and the yellow pages are global, so the node is detached and the saved
    // root put back before the root is destroyed.
    root.DetachChild(&w.m_Node);
    g_pYellowPages->SetCommunSectorRootNode(pSavedRoot);
}

TEST(CKHkR5EnemyAnim, CrashAndLostShieldExplosionsComeFromTheirData)
{
    SAnimLevel w;
    w.m_Enemy.m_vPreviousPosition = CVector3(1.0f, 2.0f, 3.0f);
    w.m_Enemy.PlayCrashFx();  // no effect service: nothing
    CKExplosionNodeFx aBlasts[2];
    // From here on there is an effect service with two free explosions, and the two calls below
    // take them in pool order.
    kfx::CFxPools pools({{CKExplosionNodeFx::c_uIdent, {&aBlasts[0], &aBlasts[1]}}});
    w.m_Enemy.PlayCrashFx();
    w.m_Enemy.PlayLooseProtectionFx();
    struct SCase
    {
        char const* m_pName;
        CKExplosionFxData const* m_pData;
        float m_fX, m_fY, m_fZ;
    };
    // The rows must stay in the order of the two calls above, because row i is checked against
    // explosion i. The node stands at the origin, so hot spot 4 is at (0, 4, 0).
    SCase const aCases[2] = {
        {"crash, at the previous position", &w.m_Cpnt.m_CrashExplosion, 1.0f, 2.0f, 3.0f},
        {"lost shield, at hot spot 4", &w.m_Cpnt.m_LostShieldExplosion, 0.0f, 4.0f, 0.0f},
    };
    for (unsigned i = 0; i < 2; ++i)
    {
        SCase const& k = aCases[i];
        CKExplosionNodeFx const& b = aBlasts[i];
        EXPECT_EQ(b.m_pData, k.m_pData) << k.m_pName;
        EXPECT_EQ(b.GetEffectPosition().x, k.m_fX) << k.m_pName;
        EXPECT_EQ(b.GetEffectPosition().y, k.m_fY) << k.m_pName;
        EXPECT_EQ(b.GetEffectPosition().z, k.m_fZ) << k.m_pName;
        EXPECT_NE(b.m_u8State & CKExplosionNodeFx::eLaunched, 0) << k.m_pName;
        EXPECT_FALSE(b.IsReservedBy(&w.m_Enemy)) << k.m_pName << ": unlocked, it runs on its own";
    }
    w.m_Enemy.PlayCrashFx();  // both busy: nothing more
    EXPECT_EQ(aBlasts[0].GetEffectPosition().x, 1.0f);
}

// Trails 0 (move) and 2 (death, thrown to a hero) between their points; a
// newly taken trail gets the trail colour but for the flight to a hero.
TEST(CKHkR5EnemyAnim, TrailsRunBetweenTheirPointsAndTakeTheColour)
{
    struct SCase
    {
        char const* m_pName;
        uint8_t m_u8Trail;
        // A pointer to member lets one body drive the three trail methods, none of which takes an
        // argument.
        void (CKHkR5Enemy::*m_pRun)();
        // The move trail goes from the position up by the enemy's height, 2 + 1.5 = 3.5. The death
        // trail reaches 0.15 to each side along the right axis (0, 0, -1), so z runs from 3 - 0.15
        // = 2.85 to 3.15. The thrown trail goes 0.3 straight up.
        CVector3 m_vA, m_vB;
        bool m_bColour;
    };
    // The node stands at (1, 2, 3) turned a quarter about +Y: its right axis is (0, 0, -1).
    SCase const aCases[] = {
        {"move", 0, &CKHkR5Enemy::UpdateMoveTrailFx, {1.0f, 2.0f, 3.0f}, {1.0f, 3.5f, 3.0f}, true},
        {"death", 2, &CKHkR5Enemy::PlayDeathTrailFx, {1.0f, 2.0f, 2.85f}, {1.0f, 2.0f, 3.15f}, true},
        {"thrown to a hero", 2, &CKHkR5Enemy::PlayThrownToHeroTrailFx, {1.0f, 2.0f, 3.0f}, {1.0f, 2.3f, 3.0f}, false},
    };
    for (SCase const& k : aCases)
    {
        SAnimLevel w;
        STrailNodeData data;
        STrailNodeData* apData[1] = {&data};
        CTrailNodeFx aTrails[3];
        CTrailNodeFx* apTrails[3] = {&aTrails[0], &aTrails[1], &aTrails[2]};
        aTrails[k.m_u8Trail].m_ppTrails = apData;
        aTrails[k.m_u8Trail].m_ui32TrailCount = 1;
        CKHkR5Enemy& e = w.m_Enemy;
        e.m_ppTrails = apTrails;
        e.m_u8TrailCount = 3;
        w.m_Cpnt.m_fHeight = 1.5f;
        w.m_Cpnt.m_fMoveTrailSpeed = 2.0f;
        w.m_Cpnt.m_u32TrailColor = 0x11223344u;
        e.m_vPosition = CVector3(1.0f, 2.0f, 3.0f);
        e.m_fYaw = 1.5707964f;
        e.ApplyTransform();
        // ApplyTransform is followed by a scene update so that the node's world matrix matches the
        // new position and yaw before a trail method runs.
        w.m_Node.UpdateSceneGraph(true);
        // 2.5 is above the move trail speed of 2, so the move trail is allowed to run.
        e.m_vMotion = CVector3(0.0f, 0.0f, 2.5f);
        (e.*k.m_pRun)();
        // The pool has one trail, so a taken slot must read 0. The test stops here otherwise,
        // since the points below would mean nothing.
        ASSERT_EQ(e.m_au8TrailSlot[k.m_u8Trail], 0) << k.m_pName;
        EXPECT_NEAR(data.m_vFixedA.x, k.m_vA.x, 1e-5f) << k.m_pName;
        EXPECT_NEAR(data.m_vFixedA.y, k.m_vA.y, 1e-5f) << k.m_pName;
        EXPECT_NEAR(data.m_vFixedA.z, k.m_vA.z, 1e-5f) << k.m_pName;
        EXPECT_NEAR(data.m_vFixedB.x, k.m_vB.x, 1e-5f) << k.m_pName;
        EXPECT_NEAR(data.m_vFixedB.y, k.m_vB.y, 1e-5f) << k.m_pName;
        EXPECT_NEAR(data.m_vFixedB.z, k.m_vB.z, 1e-5f) << k.m_pName;
        EXPECT_EQ(data.m_ui32Color, k.m_bColour ? 0x11223344u : 0u) << k.m_pName;
        EXPECT_EQ((data.m_ui8Flags & CTrailNodeFx::c_u8ColorChanged) != 0, k.m_bColour) << k.m_pName;
        // The next frame moves the trail it holds and sets no colour again.
        data.m_ui32Color = 0;
        // Raising the enemy from 2 to 4 must carry the trail's point up by the same 2, on the slot
        // already held. The colour was zeroed just before so that a second write would show.
        e.m_vPosition = CVector3(1.0f, 4.0f, 3.0f);
        e.ApplyTransform();
        w.m_Node.UpdateSceneGraph(true);
        (e.*k.m_pRun)();
        EXPECT_EQ(e.m_au8TrailSlot[k.m_u8Trail], 0) << k.m_pName;
        EXPECT_NEAR(data.m_vFixedA.y, k.m_vA.y + 2.0f, 1e-5f) << k.m_pName;
        EXPECT_EQ(data.m_ui32Color, 0u) << k.m_pName;
        // A colour asked for a trail past the three slots changes nothing.
        e.SetTrailColour(3, 0x55u);
        if (k.m_u8Trail == 0)
        {
            // The speed now equals the limit instead of passing it, which is enough to end the
            // trail.
            e.m_vMotion = CVector3(0.0f, 0.0f, 2.0f);  // not above the trail speed: given back
            e.UpdateMoveTrailFx();
            EXPECT_EQ(e.m_au8TrailSlot[0], 255) << k.m_pName;
            EXPECT_EQ(data.m_ui8Flags & CTrailNodeFx::c_u8Emitting, 0) << k.m_pName;
        }
        // For trail 0 the slot was already given back above, so here FreeTrail also runs on a slot
        // that holds 255.
        e.FreeTrail(k.m_u8Trail);
        aTrails[k.m_u8Trail].m_ppTrails = nullptr;
        aTrails[k.m_u8Trail].m_ui32TrailCount = 0;
        e.m_ppTrails = nullptr;
        e.m_u8TrailCount = 0;
    }
}

// The enemy on the heroes' ground fixtures: deadly and repulsing grounds, a
// pinned enemy, leaving the ground, and the skid trail of a thrown enemy.
#include <gtest/gtest.h>

#include <string>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KBasic/KReference.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"
#include "K/KServices/KServiceFx/KTestFxPools.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace
{
// Test fixture that puts one enemy on the hero ground world and lends it a component on the stack.
// It changes two things outside itself, the path-finding service and a ground's property word, and
// its destructor puts both back so that later tests start from the same world.
struct SGroundR5Enemy
{
    // A constructor cannot use ASSERT, so the result of the import is kept in m_bImported and each
    // test asserts it before going on.
    SGroundR5Enemy()
    {
        m_bImported = m_World.Import();
        // No path-finding graph under these grounds.
        m_pSavedPathFinding = g_pYellowPages->GetServicePathFinding();
        g_pYellowPages->SetServicePathFinding(nullptr);
        m_Cpnt.m_Move.m_Tuning.m_fRadius = 0.3f;
        m_Enemy.m_pEnemyCpnt = &m_Cpnt;
        m_Enemy.Initialize();
        m_Enemy.Start();
        // Starts from a live enemy, so a killed flag seen later comes from the frame under test.
        m_Enemy.SetKilled(false);
    }
    // Runs before the members are destroyed, so the ground that m_pGround points to is still
    // there. m_pGround stays null when MarkGround was not called or found no mesh, and then there
    // is no word to restore.
    ~SGroundR5Enemy()
    {
        if (m_pGround)
        {
            m_pGround->m_ui16SecondFlags = m_u16SavedFlags;
        }
        g_pYellowPages->SetServicePathFinding(m_pSavedPathFinding);
    }
    // The enemy's frame: it was at a_vFrom and has moved to a_vTo.
    bool Stick(CVector3 const& a_vFrom, CVector3 const& a_vTo)
    {
        // Both positions matter: StickToGround takes x and z back from the previous one when the
        // enemy is pinned past Move.
        m_Enemy.m_vPreviousPosition = a_vFrom;
        m_Enemy.m_vPosition = a_vTo;
        return m_Enemy.StickToGround();
    }
    // The flat under (-5, 0, -5), its property word given a_u16Bits too.
    bool MarkGround(uint16_t a_u16Bits)
    {
        // This first frame serves to find the mesh under the enemy. The bits are added after it,
        // so they take effect from the next Stick. Call this once per fixture, because a second
        // call would save the word already marked.
        Stick({-5, 0.001f, -5}, {-5, 0.001f, -5});
        m_pGround = m_Enemy.m_GroundContact.m_pMesh;
        if (!m_pGround)
        {
            return false;
        }
        m_u16SavedFlags = m_pGround->m_ui16SecondFlags;
        m_pGround->m_ui16SecondFlags |= a_u16Bits;
        return true;
    }
    // Members are destroyed in reverse order: the enemy goes first, then the component it points
    // to, then the world.
    khero::CHeroGroundWorld m_World;
    bool m_bImported = false;
    CKSrvPathFinding* m_pSavedPathFinding = nullptr;
    CKR5EnemyCpnt m_Cpnt;
    kr5enemy::CTestR5HkEnemy m_Enemy;
    CGround* m_pGround = nullptr;
    uint16_t m_u16SavedFlags = 0;
};
}  // namespace

TEST(CKHkR5EnemyGround, DeadlyKillsInAnyStateAndRepulseOutsideHit)
{
    struct SCase
    {
        uint16_t m_u16Bits;
        uint8_t m_u8State;
        bool m_bKilled;
        uint8_t m_u8Pending;
    };
    // Bit 2 (word 4) must kill in all three states tried. Bit 3 (word 8) must leave pending hit 2
    // in Move but none in Hit, and an unmarked ground must do neither.
    SCase const aCases[] = {
        {1u << 2, CKHkR5Enemy::eStateMove, true, 0},  {1u << 2, CKHkR5Enemy::eStateAttack, true, 0},
        {1u << 2, CKHkR5Enemy::eStateHit, true, 0},   {1u << 3, CKHkR5Enemy::eStateMove, false, 2},
        {1u << 3, CKHkR5Enemy::eStateHit, false, 0},  {0, CKHkR5Enemy::eStateMove, false, 0},
    };
    for (SCase const& k : aCases)
    {
        std::string const s = std::to_string(k.m_u16Bits) + " in " + std::to_string(k.m_u8State);
        SGroundR5Enemy g;
        ASSERT_TRUE(g.m_bImported);
        ASSERT_TRUE(g.MarkGround(k.m_u16Bits)) << s;
        g.m_Enemy.m_u8State = k.m_u8State;
        // Cleared so that a kind found afterwards was set by the Stick below.
        g.m_Enemy.SetPendingHit(0);
        g.Stick({-5, 0.001f, -5}, {-5, 0.001f, -5});
        EXPECT_EQ((g.m_Enemy.m_u32Flags & CKHkR5Enemy::eFlagKilled) != 0, k.m_bKilled) << s;
        EXPECT_EQ(g.m_Enemy.PendingHit(), k.m_u8Pending) << s;
        if (k.m_u8Pending == 2)
        {
            EXPECT_EQ(g.m_Enemy.m_oHitProps.m_fKnockBack1, 10.0f);
            EXPECT_EQ(g.m_Enemy.m_oHitProps.m_fKnockBack2, 30.0f);
            EXPECT_EQ(g.m_Enemy.m_oHitProps.m_u8Damage, 1);
            // With forward at (0, 0, 1), the push direction is its negation and z comes out as -1.
            EXPECT_EQ(g.m_Enemy.m_v3HitDir.z, -1.0f) << "minus the forward axis";
        }
        // The state was written straight into the field without being entered, so it is taken out
        // again before the fixture goes.
        g.m_Enemy.m_u8State = 255;
    }
}

// The properties an activator or level logic switches are the ground's second
// word: the same bits among its ground-type flags neither kill nor push.
TEST(CKHkR5EnemyGround, OnlyThePropertyWordKillsOrPushes)
{
    SGroundR5Enemy g;
    ASSERT_TRUE(g.m_bImported);
    // Adds no bits; the call is made to find the mesh and fill m_pGround.
    ASSERT_TRUE(g.MarkGround(0));
    uint16_t const u16Types = g.m_pGround->m_ui16Flags;
    g.m_pGround->m_ui16Flags |= (1u << 2) | (1u << 3);
    g.m_Enemy.m_u8State = CKHkR5Enemy::eStateMove;
    g.m_Enemy.SetPendingHit(0);
    g.Stick({-5, 0.001f, -5}, {-5, 0.001f, -5});
    // The fixture saves the second word but not this one, so the test restores it itself, before
    // the checks.
    g.m_pGround->m_ui16Flags = u16Types;
    EXPECT_EQ(g.m_Enemy.m_u32Flags & CKHkR5Enemy::eFlagKilled, 0u);
    EXPECT_EQ(g.m_Enemy.PendingHit(), 0);
    g.m_Enemy.m_u8State = 255;
}

// In Move the pin is ignored and the enemy ends at (-4.5, -5.25); in Attack, a later state, x and
// z return to (-5, -5).
TEST(CKHkR5EnemyGround, PinnedPastMoveKeepsItsPlace)
{
    for (uint8_t u8State : {uint8_t(CKHkR5Enemy::eStateMove), uint8_t(CKHkR5Enemy::eStateAttack)})
    {
        SGroundR5Enemy g;
        ASSERT_TRUE(g.m_bImported);
        g.m_Enemy.m_u8State = u8State;
        g.m_Enemy.m_u32Flags |= CKHkR5Enemy::eFlagPinned;
        g.Stick({-5, 0.001f, -5}, {-4.5f, 0.001f, -5.25f});
        // Mirrors the order comparison in StickToGround, so both depend on the numeric order of
        // the states.
        bool const bPast = u8State > CKHkR5Enemy::eStateMove;
        // The unary plus promotes the state to int, so a failure prints a number instead of a
        // character.
        EXPECT_EQ(g.m_Enemy.m_vPosition.x, bPast ? -5.0f : -4.5f) << +u8State;
        EXPECT_EQ(g.m_Enemy.m_vPosition.z, bPast ? -5.0f : -5.25f) << +u8State;
        g.m_Enemy.m_u8State = 255;
    }
}

TEST(CKHkR5EnemyGround, OffTheGroundInMoveRequestsTheIdleOfItsShield)
{
    struct SCase
    {
        uint8_t m_u8State;
        bool m_bShieldLost;
        uint8_t m_u8Want;
    };
    // Off the ground in Move, animation 27 is requested with the shield and 19 without it. In
    // Attack the request must stay at the 40 set beforehand.
    for (SCase k : {SCase{CKHkR5Enemy::eStateMove, false, 27}, SCase{CKHkR5Enemy::eStateMove, true, 19},
                    SCase{CKHkR5Enemy::eStateAttack, false, 40}})
    {
        SGroundR5Enemy g;
        ASSERT_TRUE(g.m_bImported);
        g.m_Enemy.m_u8State = k.m_u8State;
        g.m_Enemy.m_u32Flags |= k.m_bShieldLost ? uint32_t(CKHkR5Enemy::eFlagShieldLost) : 0u;
        // A request unlike either idle, with its own blend of 0.04, so that an untouched request
        // can be told from one replaced with a blend of 0.2.
        g.m_Enemy.SetNextAnimAndBlend(40, 0.04f);
        EXPECT_FALSE(g.Stick({60, 0.0f, 60}, {60, 0.0f, 60})) << "no ground there";
        EXPECT_EQ(g.m_Enemy.m_u8NextAnim, k.m_u8Want) << +k.m_u8State << " " << k.m_bShieldLost;
        EXPECT_EQ(g.m_Enemy.m_fNextAnimBlend, k.m_u8Want == 40 ? 0.04f : 0.2f);
        g.m_Enemy.m_u8State = 255;
    }
}

TEST(CKHkR5EnemyGround, TheSkidTrailFollowsTheGroundUpToTheSkidHeight)
{
    SGroundR5Enemy g;
    ASSERT_TRUE(g.m_bImported);
    // One skid trail in the effect service's pool: 8 vertices a ribbon, 4 points an edge.
    CKHedgeHopTrailNodeFx trail;
    // Builds the effect from a record written in memory: a null reference, then the two counts.
    // The 8 passed to Write is the size in bytes of two 32-bit values, not the vertex count.
    ASSERT_EQ(kgl::FxRead(kgl::FxWrite([](IKFile* f) {
                              uint32_t const au[2] = {8, 4};
                              return KWriteReference(f, nullptr) && f->Write(au, 8) == 8;
                          }),
                          [&](IKFile* f) { return trail.Load(f, eSerializationLevel); }),
              1);
    trail.PostLoad(eSerializationLevel);
    // The pool holds a pointer to the local trail, so it is declared after the trail and destroyed
    // before it.
    kfx::CFxPools pools({{CKHedgeHopTrailNodeFx::c_uIdent, {&trail}}});
    g.m_Cpnt.m_fSkidHeight = 0.5f;
    g.m_Cpnt.m_SkidTrail.m_fHalfWidth = 1.0f;
    g.m_Cpnt.m_SkidTrail.m_fHeadHeight = 0.25f;
    g.m_Cpnt.m_SkidTrail.m_fPointSpacing = 1.0f;
    ASSERT_TRUE(g.Stick({-5, 0.001f, -5}, {-5, 0.001f, -5}));
    // The measured ground height, available once Stick has found a contact; the step heights below
    // are added to it.
    float const fGround = g.m_Enemy.m_GroundContact.m_v3Projection.y;
    g.m_Enemy.m_v3HitDir = CVector3(3.0f, 0.0f, 0.0f);  // flying toward +X; the node stands upright

    struct SStep
    {
        char const* m_pName;
        float m_fHeight;  // above the ground
        bool m_bHeld;
    };
    // The steps share one enemy and one trail, so their order counts. With a limit of 0.5, heights
    // 0.2 and 0.5 hold the trail and 0.75 lets it go. At 0.1 the enemy is low enough again, but
    // the pool's one trail is still fading.
    SStep const aSteps[] = {
        {"skidding", 0.2f, true},
        {"at the skid height", 0.5f, true},
        {"above it", 0.75f, false},
        {"down again while the released trail still fades", 0.1f, false},
    };
    for (SStep const& k : aSteps)
    {
        // Only the height changes; the ground contact is still the one found by the Stick above.
        g.m_Enemy.m_vPosition.y = fGround + k.m_fHeight;
        g.m_Enemy.UpdateTrailOnGroundFx();
        EXPECT_EQ(g.m_Enemy.m_pGroundTrail, k.m_bHeld ? &trail : nullptr) << k.m_pName;
        EXPECT_EQ(trail.IsReservedBy(&g.m_Enemy), k.m_bHeld) << k.m_pName;
        if (k.m_bHeld)
        {
            // On the ground under the enemy, the ribbons either side of the flight.
            EXPECT_FLOAT_EQ(trail.m_avHead[0][0].y, fGround) << k.m_pName;
            EXPECT_FLOAT_EQ(trail.m_avHead[0][0].x, -5.0f) << k.m_pName;
            // Flying along X puts the ribbons apart along Z: with a half width of 1, -5 + 1 = -4
            // and -5 - 1 = -6.
            EXPECT_FLOAT_EQ(trail.m_avHead[0][0].z, -4.0f) << k.m_pName;
            EXPECT_FLOAT_EQ(trail.m_avHead[1][0].z, -6.0f) << k.m_pName;
        }
    }
    EXPECT_EQ(trail.m_u8TrailFlags, CKHedgeHopTrailNodeFx::c_u8Fading) << "switched off, left to fade";
    EXPECT_FALSE(trail.IsFree()) << "it runs on until faded";
    trail.StopFx();  // faded out
    // The enemy is still 0.1 above the ground from the last step, so a free trail was all it
    // lacked.
    g.m_Enemy.UpdateTrailOnGroundFx();
    EXPECT_EQ(g.m_Enemy.m_pGroundTrail, &trail) << "taken again once free";
    EXPECT_EQ(trail.m_u8TrailFlags, CKHedgeHopTrailNodeFx::c_u8Recording);
    g.m_Enemy.Stop();
    EXPECT_EQ(g.m_Enemy.m_pGroundTrail, nullptr);
    EXPECT_TRUE(trail.IsFree()) << "stopping the enemy gives the trail back stopped";
    trail.Destroy();
}

TEST(CKHkR5EnemyGround, TheShadowShowsOnTheGroundButNotWhenHeldDeadAirborneOrJumping)
{
    SGroundR5Enemy w;
    ASSERT_TRUE(w.m_bImported);
    // Adds no bits, but its Stick gives the enemy a ground contact for the shadow.
    ASSERT_TRUE(w.MarkGround(0));
    CKShadowCpnt shadow;
    CKHkR5Enemy& e = w.m_Enemy;
    struct SCase
    {
        char const* m_szCase;
        bool m_bShadowCpnt;
        uint8_t m_u8State;
        uint32_t m_u32Flags;
        uint8_t m_u8Anim;
        uint8_t m_u8JumpAttack;
        bool m_bShown;
    };
    SCase const aCases[] = {
        {"on the ground in Move", true, CKHkR5Enemy::eStateMove, 0, 27, 0, true},
        {"attacking", true, CKHkR5Enemy::eStateAttack, 0, 40, 0, true},
        {"held by a hero", true, CKHkR5Enemy::eStateTakenByHero, 0, 27, 0, false},
        {"dead", true, CKHkR5Enemy::eStateDead, 0, 27, 0, false},
        {"airborne", true, CKHkR5Enemy::eStateMove, CKHkR5Enemy::eFlagAirborne, 27, 0, false},
        {"in the jump attack", true, CKHkR5Enemy::eStateAttack, 0, 43, 1, false},
        {"animation 43 of an ordinary attack", true, CKHkR5Enemy::eStateAttack, 0, 43, 0, true},
        {"no shadow component", false, CKHkR5Enemy::eStateMove, 0, 27, 0, false},
    };
    // One enemy serves all the cases, so the fields that decide the outcome are written again in
    // each round.
    for (SCase const& k : aCases)
    {
        e.m_pShadowCpnt = k.m_bShadowCpnt ? &shadow : nullptr;
        e.m_u8State = k.m_u8State;
        // Replaces the airborne bit alone, so it does not carry over from the case before and the
        // other flags survive.
        e.m_u32Flags = (e.m_u32Flags & ~uint32_t(CKHkR5Enemy::eFlagAirborne)) | k.m_u32Flags;
        e.m_u8CurAnim = k.m_u8Anim;
        w.m_Cpnt.m_u8JumpAttack = k.m_u8JumpAttack;
        // From a shadow that shows and from none, the frame leaves the same.
        for (uint8_t u8Before : {uint8_t(0), uint8_t(1)})
        {
            // Without a component UpdateShadow returns at once and would leave a 1 standing, so
            // that case starts from 0 both times.
            e.m_ShadowSpot.m_u8InUse = k.m_bShadowCpnt ? u8Before : 0;
            e.UpdateShadow();
            EXPECT_EQ(e.m_ShadowSpot.m_u8InUse != 0, k.m_bShown) << k.m_szCase << ", from " << int(u8Before);
        }
    }
    // The shadow was declared after the fixture and is destroyed before it, so the enemy must not
    // keep its address.
    e.m_pShadowCpnt = nullptr;
    e.m_ShadowSpot.m_u8InUse = 0;
}

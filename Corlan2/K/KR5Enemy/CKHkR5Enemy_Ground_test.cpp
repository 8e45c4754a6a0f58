// The enemy on the heroes' ground fixtures: deadly and repulsing grounds, a
// pinned enemy, and leaving the ground.
#include <gtest/gtest.h>

#include <string>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"

namespace
{
struct SGroundR5Enemy
{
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
        m_Enemy.SetKilled(false);
    }
    ~SGroundR5Enemy()
    {
        if (m_pGround)
        {
            m_pGround->m_ui16Flags = m_u16SavedFlags;
        }
        g_pYellowPages->SetServicePathFinding(m_pSavedPathFinding);
    }
    // The enemy's frame: it was at a_vFrom and has moved to a_vTo.
    bool Stick(CVector3 const& a_vFrom, CVector3 const& a_vTo)
    {
        m_Enemy.m_vPreviousPosition = a_vFrom;
        m_Enemy.m_vPosition = a_vTo;
        return m_Enemy.StickToGround();
    }
    // The flat under (-5, 0, -5), its flags given a_u16Bits too.
    bool MarkGround(uint16_t a_u16Bits)
    {
        Stick({-5, 0.001f, -5}, {-5, 0.001f, -5});
        m_pGround = m_Enemy.m_GroundContact.m_pMesh;
        if (!m_pGround)
        {
            return false;
        }
        m_u16SavedFlags = m_pGround->m_ui16Flags;
        m_pGround->m_ui16Flags |= a_u16Bits;
        return true;
    }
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
        g.m_Enemy.SetPendingHit(0);
        g.Stick({-5, 0.001f, -5}, {-5, 0.001f, -5});
        EXPECT_EQ((g.m_Enemy.m_u32Flags & CKHkR5Enemy::eFlagKilled) != 0, k.m_bKilled) << s;
        EXPECT_EQ(g.m_Enemy.PendingHit(), k.m_u8Pending) << s;
        if (k.m_u8Pending == 2)
        {
            EXPECT_EQ(g.m_Enemy.m_oHitProps.m_fKnockBack1, 10.0f);
            EXPECT_EQ(g.m_Enemy.m_oHitProps.m_fKnockBack2, 30.0f);
            EXPECT_EQ(g.m_Enemy.m_oHitProps.m_u8Damage, 1);
            EXPECT_EQ(g.m_Enemy.m_v3HitDir.z, -1.0f) << "minus the forward axis";
        }
        g.m_Enemy.m_u8State = 255;
    }
}

TEST(CKHkR5EnemyGround, PinnedPastMoveKeepsItsPlace)
{
    for (uint8_t u8State : {uint8_t(CKHkR5Enemy::eStateMove), uint8_t(CKHkR5Enemy::eStateAttack)})
    {
        SGroundR5Enemy g;
        ASSERT_TRUE(g.m_bImported);
        g.m_Enemy.m_u8State = u8State;
        g.m_Enemy.m_u32Flags |= CKHkR5Enemy::eFlagPinned;
        g.Stick({-5, 0.001f, -5}, {-4.5f, 0.001f, -5.25f});
        bool const bPast = u8State > CKHkR5Enemy::eStateMove;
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
    for (SCase k : {SCase{CKHkR5Enemy::eStateMove, false, 27}, SCase{CKHkR5Enemy::eStateMove, true, 19},
                    SCase{CKHkR5Enemy::eStateAttack, false, 40}})
    {
        SGroundR5Enemy g;
        ASSERT_TRUE(g.m_bImported);
        g.m_Enemy.m_u8State = k.m_u8State;
        g.m_Enemy.m_u32Flags |= k.m_bShieldLost ? uint32_t(CKHkR5Enemy::eFlagShieldLost) : 0u;
        g.m_Enemy.SetNextAnimAndBlend(40, 0.04f);
        EXPECT_FALSE(g.Stick({60, 0.0f, 60}, {60, 0.0f, 60})) << "no ground there";
        EXPECT_EQ(g.m_Enemy.m_u8NextAnim, k.m_u8Want) << +k.m_u8State << " " << k.m_bShieldLost;
        EXPECT_EQ(g.m_Enemy.m_fNextAnimBlend, k.m_u8Want == 40 ? 0.04f : 0.2f);
        g.m_Enemy.m_u8State = 255;
    }
}

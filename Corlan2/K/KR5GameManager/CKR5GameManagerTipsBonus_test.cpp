// The tips bonus's weighted draw over a table of weights, random numbers
// and exclusions, its rows, and the notifications' flags with their reset.
#include <gtest/gtest.h>

#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/KTestClasses.h"

namespace
{
using G = CKR5GameManager;

// With S the weights' 8-bit sum, r picks the threshold ((S r) >> 16) + 1;
// the candidates are walked by increasing index until their running sum
// reaches it.
TEST(CKR5GameManagerTipsBonus, TheWeightedDrawWalksItsCandidatesByIncreasingIndex)
{
    struct SRow
    {
        std::vector<uint8_t> m_Weights;
        std::vector<uint8_t> m_Exclusion;  // empty: none
        uint32_t m_u32Random;
        uint8_t m_u8Elected;
    };
    SRow const aRows[] = {
        {{0, 3, 1}, {}, 0, 1},          // threshold 1
        {{0, 3, 1}, {}, 32768, 1},      // threshold 3
        {{0, 3, 1}, {}, 49151, 1},      // threshold 3
        {{0, 3, 1}, {}, 49152, 2},      // threshold 4
        {{0, 3, 1}, {}, 65535, 2},
        {{0, 3, 1}, {}, 0x1C000, 2},    // only the low 16 bits count
        {{0, 0, 0}, {}, 0, 255},
        {{}, {}, 0, 255},
        {{0, 3, 1}, {0, 0xFF, 0}, 0, 2},  // index 1 excluded
        {{0, 3, 1}, {0xFF, 0xFF, 0xFF}, 0, 255},
        {{0, 3, 1}, {0, 1, 0}, 65535, 2},  // only 0xFF excludes
        {{200, 100}, {}, 65535, 0},     // S = 300 & 0xFF = 44: the first reaches any threshold
        {{128, 128}, {}, 0, 255},       // S wraps to 0: nothing drawn
        {{1, 1}, {}, 32767, 0},         // the two heroes: the lower half of r elects hero 0
        {{1, 1}, {}, 32768, 1},
    };
    for (SRow const& r : aRows)
    {
        uint8_t au8Scratch[8] = {};
        uint8_t const u8Count = uint8_t(r.m_Weights.size());
        EXPECT_EQ(G::TipsBonusElect(r.m_Weights.data(), au8Scratch, u8Count,
                                    r.m_Exclusion.empty() ? nullptr : r.m_Exclusion.data(), r.m_u32Random),
                  r.m_u8Elected)
            << int(u8Count) << " weights, r " << r.m_u32Random;
    }
    // The drawing form takes its number from the engine's generator: a
    // single candidate always wins.
    uint8_t const au8Single[3] = {0, 0, 9};
    uint8_t au8Scratch[3] = {};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(G::TipsBonusGetElected(au8Single, au8Scratch, 3, nullptr), 2u);
    }
}

TEST(CKR5GameManagerTipsBonus, RowsHoldTheirHitKindsAndRewardsTheirBonusKinds)
{
    EXPECT_EQ(G::sg_uiR5TipsBonusHitsList[0][0], 2u);
    EXPECT_EQ(G::sg_uiR5TipsBonusHitsList[6][0], 6u);
    EXPECT_EQ(G::sg_uiR5TipsBonusHitsList[6][6], 1u);
    EXPECT_EQ(G::sg_uiR5TipsBonusHitsList[7][1], 5u) << "the dog's bite";
    for (auto const& row : G::sg_uiR5TipsBonusHitsList)
    {
        for (unsigned u = 1u + row[0]; u < 7; ++u)
        {
            EXPECT_EQ(row[u], 0u) << "unused places are 0";
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(G::sg_uiR5TipsBonusBonusType, G::sg_uiR5TipsBonusBonusType + 4),
              (std::vector<uint8_t>{7, 5, 8, 1}));
}

// Each notification sets its own bit, only for the tip's enemy; the reset
// clears bits 13 to 17, 20 and 21 and keeps every other.
TEST(CKR5GameManagerTipsBonus, NotificationsMarkTheTipsEnemyAndTheResetClearsThem)
{
    CKTestWorld world;
    CKR5GameManager m;
    TKTestClass<2, 903, IKHook> enemy, other;
    m.m_pTipsBonusEnemy = &enemy;
    IKHook const* pEnemy = &enemy;
    IKHook const* pOther = &other;
    using FNotify = void (G::*)(IKHook const*);
    struct SRow
    {
        FNotify m_pfNotify;
        uint32_t m_u32Bit;
    };
    SRow const aRows[] = {
        {&G::ExtPlayerRoundBashHitEnemy, 1u << 13}, {&G::ExtPlayerPowerHammerCrashEnemy, 1u << 14},
        {&G::ExtPlayerWhipEnemy, 1u << 15},         {&G::ExtPlayerSmashEnemy, 1u << 16},
        {&G::ExtSnibbetBitEnemy, 1u << 17},
    };
    for (SRow const& r : aRows)
    {
        m.m_u32RequestFlags = 0;
        (m.*r.m_pfNotify)(pOther);
        (m.*r.m_pfNotify)(nullptr);
        EXPECT_EQ(m.m_u32RequestFlags, 0u) << "another hook";
        (m.*r.m_pfNotify)(pEnemy);
        EXPECT_EQ(m.m_u32RequestFlags, r.m_u32Bit);
    }
    m.m_pTipsBonusEnemy = nullptr;
    m.m_u32RequestFlags = 0;
    m.ExtPlayerWhipEnemy(nullptr);
    EXPECT_EQ(m.m_u32RequestFlags, 0u) << "no tip: nothing marked";
    m.m_u32RequestFlags = 0xFFFFFFFF;
    m.TipsBonusResetFlags();
    EXPECT_EQ(m.m_u32RequestFlags, 0xFFCC1FFFu);
}
}  // namespace

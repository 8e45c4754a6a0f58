// Boss sequences: the record and the two weighted attack draws.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "K/KCore/KGlobal.h"

// The sanitizers' allocation hooks; a plain build skips the allocation check.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(void const volatile*, size_t),
                                                         void (*)(void const volatile*)) __attribute__((weak));

namespace
{
// Gives each word a distinct value, so that a field read from the wrong offset shows up as a
// mismatch.
TEST(CKR5BossSequence, TheRecordLoadsInFileOrder)
{
    // Every 4-byte word of the record holds its own number, the weights 11 to 16.
    std::vector<unsigned char> bytes;
    for (uint32_t u = 0; u < 24; ++u)
    {
        // The low byte is the word's index and the three upper bytes are the index plus one: word
        // 1 is 0x02020201. The largest, 0x18181817, is still an ordinary float, so no word is a
        // NaN.
        uint32_t const u32 = 0x01010100u * (u + 1) + u;
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t const*>(&u32), reinterpret_cast<uint8_t const*>(&u32) + 4);
    }
    for (uint8_t u8 = 11; u8 <= 16; ++u8)
    {
        bytes.push_back(u8);
    }
    ASSERT_EQ(bytes.size(), 102u);
    CKTestMemFile in(bytes);
    CKR5BossSequence s;
    ASSERT_EQ(s.Load(&in, eSerializationLevel), 1);
    // Reads the expected word straight from the bytes with the same kind of copy as the loader, so
    // the comparison holds whatever the machine's byte order.
    auto Word = [&](unsigned a_uWord) {
        uint32_t u32;
        std::memcpy(&u32, bytes.data() + 4 * a_uWord, 4);
        return u32;
    };
    // Fields are compared by bit pattern, which demands an exact copy and leaves no room for
    // rounding or tolerance.
    auto Bits = [](float a_f) {
        uint32_t u32;
        std::memcpy(&u32, &a_f, 4);
        return u32;
    };
    EXPECT_EQ(s.m_u32Flags, Word(0));
    EXPECT_EQ(Bits(s.m_fLyingTime), Word(1));
    EXPECT_EQ(Bits(s.m_fRidingTime), Word(2));
    EXPECT_EQ(Bits(s.m_fAttackWait), Word(3));
    // Listed in record order, so entry u must match word 4 + u, bytes 16 to 43.
    float const* apf[] = {&s.m_fPunchAimSpeed, &s.m_fDoublePunchAimSpeed, &s.m_fJumpAirTime, &s.m_fProjectileWait,
                          &s.m_fFireBallChargeTime, &s.m_fFireBallShotInterval, &s.m_fFireBallAimSpeed};
    for (unsigned u = 0; u < 7; ++u)
    {
        EXPECT_EQ(Bits(*apf[u]), Word(4 + u)) << u;
    }
    EXPECT_EQ(s.m_u32FireBallShotCount, Word(11));
    // These follow the shot count, which is word 11 and an integer, so entry u matches word 12 +
    // u.
    float const* apfChain[] = {&s.m_fFireBallProjectileValue, &s.m_fChainTurnSpeed, &s.m_fChainHalfSpan,
                               &s.m_fChainSweepSpeed, &s.m_fChainShotInterval, &s.m_fChainProjectileValue};
    for (unsigned u = 0; u < 6; ++u)
    {
        EXPECT_EQ(Bits(*apfChain[u]), Word(12 + u)) << u;
    }
    EXPECT_EQ(s.m_u32ChargeLength, Word(19));  // after the reserved word 18
    EXPECT_EQ(Bits(s.m_fChargeStartSpeed), Word(20));
    EXPECT_EQ(Bits(s.m_fChargeMaxSpeed), Word(21));
    EXPECT_EQ(Bits(s.m_fChargeAcceleration), Word(22));
    EXPECT_EQ(std::vector<uint8_t>(s.m_au8Weights, s.m_au8Weights + 6), (std::vector<uint8_t>{11, 12, 13, 14, 15, 16}));
    // The test writer writes the same bytes back (the reserved words aside).
    std::vector<uint8_t> written = kr5boss::SequenceRecord(s, Word(18));
    // Bytes 92 to 95 are the second reserved word, which Load skips. They are copied from the
    // source so that the comparison covers only what the sequence can hold.
    written[92] = bytes[92], written[93] = bytes[93], written[94] = bytes[94], written[95] = bytes[95];
    EXPECT_EQ(written, bytes);

    // Only the level's type reads the record; the others read nothing and succeed.
    for (ESerializationType eOther : {eSerializationGame, eSerializationLevelTexts, eSerializationActivePlayer})
    {
        CKTestMemFile other(bytes);
        CKR5BossSequence untouched;
        EXPECT_EQ(untouched.Load(&other, eOther), 1) << int(eOther);
        // A position still at 0 shows that nothing was consumed, so whatever follows in the file
        // would still be read from the right place.
        EXPECT_EQ(other.m_uPosition, 0u) << int(eOther);
        EXPECT_EQ(untouched.m_u32Flags, 0u) << int(eOther);
    }

    // Tries each length from 0 to 101 bytes. From 4 bytes on, the flags word is present in the
    // cut, so flags that stay 0 show that no field is assigned before the full read succeeds.
    for (size_t uCut = 0; uCut < bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(uCut)));
        CKR5BossSequence fresh;
        EXPECT_EQ(fresh.Load(&cut, eSerializationLevel), 0) << "cut at " << uCut;
        EXPECT_EQ(fresh.m_u32Flags, 0u) << "cut at " << uCut;
    }
}

// A 2 × 1 arena: the leader stands on (1, 0) with the case's word, the boss
// on (0, 0); the boss's forward cell facing +X is the leader's (walkable),
// facing −X there is none.
struct SDrawArena
{
    // For a boss facing +X the leader's cell is also the cell ahead, so this one word gives both
    // the permissions and the walk bit that the picked attack asks for. That is why the cases add
    // eCellWalk to their permission bits.
    explicit SDrawArena(uint32_t a_u32LeaderWord) : m_Arena({"01"}, {CKR5BossGrid::eCellWalk, a_u32LeaderWord}) {}
    CKR5BossCell const* Leader() { return &m_Arena.Cell(1, 0); }
    kr5boss::CTestArena m_Arena;
};

// Runs each case through both draws with fixed values of r, so the expected kinds are exact and no
// statistics are needed.
TEST(CKR5BossSequence, DrawsFollowWeightsPermissionsRangesAndTheCellAhead)
{
    constexpr uint8_t c_u8No = CKR5BossSequence::c_u8NoAttack;
    struct SCase
    {
        char const* m_szName;
        uint32_t m_u32Flags;
        std::vector<uint8_t> m_Weights;
        uint32_t m_u32LeaderWord;
        float m_fDistance;
        // Direction 0 faces +X, towards the leader; direction 2 faces -X, off the grid.
        uint8_t m_u8Direction;
        uint8_t m_au8Attack[4];      // for r = 0, 32767, 32768, 65535
        uint8_t m_au8Projectile[4];
    };
    uint32_t const u32Walk = CKR5BossGrid::eCellWalk;
    // In the first case the table is 1, 1, 1, 2 and the index (3 * r) >> 16 comes to 0, 1, 1 and
    // 2, so each r gives a punch. In the second the table is 1, 2, 2, 2, and the same indices give
    // 1, 2, 2, 2.
    SCase const aCases[] = {
        {"punch 3, double punch 1", 0x06, {3, 1, 0, 0, 0, 0}, u32Walk | 0x0A, 1.0f, 0, {1, 1, 1, 1}, {c_u8No, c_u8No, c_u8No, c_u8No}},
        {"punch 1, double punch 3", 0x06, {1, 3, 0, 0, 0, 0}, u32Walk | 0x0A, 1.0f, 0, {1, 2, 2, 2}, {c_u8No, c_u8No, c_u8No, c_u8No}},
        {"double punch out of range", 0x06, {1, 3, 0, 0, 0, 0}, u32Walk | 0x0A, 3.0f, 0, {1, 1, 1, 1}, {c_u8No, c_u8No, c_u8No, c_u8No}},
        {"picked alone", 0x08, {0, 0, 5, 0, 0, 0}, u32Walk | 0x04, 1.0f, 0, {3, 3, 3, 3}, {c_u8No, c_u8No, c_u8No, c_u8No}},
        {"picked, no cell ahead", 0x08, {0, 0, 5, 0, 0, 0}, u32Walk | 0x04, 1.0f, 2, {c_u8No, c_u8No, c_u8No, c_u8No}, {c_u8No, c_u8No, c_u8No, c_u8No}},
        {"jump counted, not drawn", 0x10, {0, 0, 0, 4, 0, 0}, u32Walk | 0x40, 9.0f, 0, {c_u8No, c_u8No, c_u8No, c_u8No}, {c_u8No, c_u8No, c_u8No, c_u8No}},
        {"jump drawn", 0x50, {0, 0, 0, 4, 0, 0}, u32Walk | 0x40, 9.0f, 0, {4, 4, 4, 4}, {c_u8No, c_u8No, c_u8No, c_u8No}},
        {"jump too close", 0x50, {0, 0, 0, 4, 0, 0}, u32Walk | 0x40, 4.0f, 0, {c_u8No, c_u8No, c_u8No, c_u8No}, {c_u8No, c_u8No, c_u8No, c_u8No}},
        {"no permission", 0x7E, {1, 1, 1, 1, 1, 1}, u32Walk, 1.0f, 0, {c_u8No, c_u8No, c_u8No, c_u8No}, {c_u8No, c_u8No, c_u8No, c_u8No}},
        {"projectiles 2 and 2", 0x30, {0, 0, 0, 0, 2, 2}, u32Walk | 0x30, 1.0f, 0, {c_u8No, c_u8No, c_u8No, c_u8No}, {5, 5, 6, 6}},
        {"walking only", 0x01, {9, 9, 9, 9, 9, 9}, 0x7FF, 1.0f, 0, {c_u8No, c_u8No, c_u8No, c_u8No}, {c_u8No, c_u8No, c_u8No, c_u8No}},
    };
    // Punch reaches to 4, double punch to 2, and 5 divides picked from jump. Distance 3 therefore
    // admits the punch but not the double punch, and distance 4 is too close for the jump.
    float const afRanges[3] = {4.0f, 2.0f, 5.0f};
    // The two ends of the range and the two values around its middle. With a projectile total of 4
    // the middle pair falls on indices 1 and 2, where the table passes from 5 to 6.
    uint16_t const au16R[4] = {0, 32767, 32768, 65535};
    for (SCase const& c : aCases)
    {
        SDrawArena arena(c.m_u32LeaderWord);
        ASSERT_TRUE(arena.m_Arena.m_bLoaded);
        CKR5BossSequence s;
        s.m_u32Flags = c.m_u32Flags;
        std::copy(c.m_Weights.begin(), c.m_Weights.end(), s.m_au8Weights);
        for (unsigned u = 0; u < 4; ++u)
        {
            EXPECT_EQ(s.GetRandomAttack(arena.Leader(), c.m_fDistance, &arena.m_Arena.m_Grid, {0, 0}, afRanges,
                                        c.m_u8Direction, au16R[u]),
                      c.m_au8Attack[u])
                << c.m_szName << " r " << au16R[u];
            EXPECT_EQ(s.GetRandomProjectileAttack(arena.Leader(), au16R[u]), c.m_au8Projectile[u])
                << c.m_szName << " r " << au16R[u];
        }
    }
}

// Detects use of the generator by replaying a seed: if a draw took no value, the next KRand still
// returns the seed's first one.
TEST(CKR5BossSequence, ARandomValueIsDrawnOnlyWhenAnAttackQualifies)
{
    SDrawArena arena(CKR5BossGrid::eCellWalk | 0x02);
    CKR5BossSequence s;
    s.m_u32Flags = 0x02;
    s.m_au8Weights[0] = 2;
    float const afRanges[3] = {2.0f, 2.0f, 5.0f};
    std::srand(7);
    // The reference value, taken before the same seed is set again.
    uint32_t const u32First = KRand();
    std::srand(7);
    // Out of range: nothing qualifies, no value is taken.
    EXPECT_EQ(s.GetRandomAttack(arena.Leader(), 3.0f, &arena.m_Arena.m_Grid, {0, 0}, afRanges, 0), 255);
    // The flags hold only the punch, so the projectile total is 0 and this overload returns before
    // it asks for a random value.
    EXPECT_EQ(s.GetRandomProjectileAttack(arena.Leader()), 255);
    // Checks both calls above at once, as either of them taking a value would have moved the
    // generator on.
    EXPECT_EQ(KRand(), u32First);
    std::srand(7);
    // The punch alone fills the table with two equal entries, so the result is 1 whatever r turns
    // out to be.
    EXPECT_EQ(s.GetRandomAttack(arena.Leader(), 1.0f, &arena.m_Arena.m_Grid, {0, 0}, afRanges, 0), 1);
    EXPECT_NE(KRand(), u32First);
    // No cell: nothing is allowed.
    EXPECT_EQ(s.GetTotalFrequencyWithCellFlags(nullptr), 0u);
    // The distance and ranges would admit the punch, so the 255 comes from the missing cell alone.
    EXPECT_EQ(s.GetRandomAttack(nullptr, 1.0f, &arena.m_Arena.m_Grid, {0, 0}, afRanges, 0), 255);
}

// The state is static because the hooks are plain function pointers with no context argument.
struct SSequenceAllocations
{
    static inline long s_lCount = 0;
    static inline bool s_bCounting = false;
    static void OnAlloc(void const volatile*, size_t)
    {
        // Once installed, the hook also runs for allocations made by the test framework and the
        // setup, so it counts only between the two switches of s_bCounting.
        if (s_bCounting)
        {
            ++s_lCount;
        }
    }
    static void OnFree(void const volatile*) {}
    static bool Install()
    {
        // The function-local static installs the hooks once and keeps the answer for later calls.
        // The weak symbol is null when no sanitizer runtime supplies it, so its address is tested
        // before the call.
        static bool const s_bInstalled =
            __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(OnAlloc, OnFree);
        return s_bInstalled;
    }
};

TEST(CKR5BossSequence, DrawsAllocateNothing)
{
    if (!SSequenceAllocations::Install())
    {
        GTEST_SKIP() << "no allocation hooks in this build";
    }
    SDrawArena arena(0x7FF);
    CKR5BossSequence s;
    // All seven flags, full weights and a leader word of 0x7FF make the tables large, so the draws
    // are measured under load and not on an early return.
    s.m_u32Flags = 0x7F;
    std::fill(std::begin(s.m_au8Weights), std::end(s.m_au8Weights), uint8_t(255));
    float const afRanges[3] = {2.0f, 2.0f, 5.0f};
    SSequenceAllocations::s_lCount = 0;
    SSequenceAllocations::s_bCounting = true;
    unsigned uAttacks = 0;
    for (int i = 0; i < 64; ++i)
    {
        uAttacks += s.GetRandomAttack(arena.Leader(), 1.0f, &arena.m_Arena.m_Grid, {0, 0}, afRanges, 0) != 255;
        uAttacks += s.GetRandomProjectileAttack(arena.Leader()) != 255;
    }
    // Counting stops before the checks, since the framework may allocate while it evaluates or
    // reports them.
    SSequenceAllocations::s_bCounting = false;
    EXPECT_EQ(SSequenceAllocations::s_lCount, 0);
    // 64 rounds of two draws. At distance 1 both punches qualify each time, so 128 confirms that
    // every draw went through its table.
    EXPECT_EQ(uAttacks, 128u);
}
}  // namespace

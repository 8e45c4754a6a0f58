// Registration limits, counting with its clamps, the per-period rates, the
// current-entry guard and the allocator kind names.
#include "Common/Kernel/qMemoryStats.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Drives the statistics table through registration, counting, rates and its fatal checks. The
// fixture gives each of its tests a fresh table, while the flag and the current index remain
// shared with the process-wide one and are restored afterwards. Fatal paths run in a child process
// through EXPECT_EXIT, so the parent's table survives and the test can go on. They expect status
// 232, which is 1000 & 0xFF, as only the low eight bits of an exit code reach the parent.
constexpr int c_iFatalExitStatusMemoryStats = 1000 & 0xFF;
constexpr char const* c_szFatal = "A fatal error occurred";

// Each test counts on a table of its own; its destructor clears the shared
// "initialised" flag, which the fixture puts back for the process-wide table.
class qCBasicMemoryStatsTest : public ::testing::Test
{
protected:
    // The constructor sets the flag and registers the default entry, so the first index a test
    // gets is 1.
    void SetUp() override { m_pStats = std::make_unique<qCBasicMemoryStats>(); }
    void TearDown() override
    {
        // The table must go first: its destructor clears the flag, which would undo the next line
        // and leave g_oBasicMemoryStats not counting.
        m_pStats.reset();
        g_bBasicAllocStatsInitialized = true;
        g_uBasicMemoryStatsTlsIndex = 0;
    }
    qCBasicMemoryStatValue const& _Value(unsigned a_uIndex) const { return m_pStats->GetValues()[a_uIndex]; }

    std::unique_ptr<qCBasicMemoryStats> m_pStats;
};
using qCBasicMemoryStatsDeathTest = qCBasicMemoryStatsTest;
} // namespace

TEST(qCBasicMemoryStatsGlobal, HoldsTheDefaultEntry)
{
    ASSERT_TRUE(g_bBasicAllocStatsInitialized);
    // At least one, not exactly one, since other code in the process may register entries of its
    // own.
    ASSERT_GE(g_oBasicMemoryStats.GetValues().GetLength(), 1u);
    qCBasicMemoryStatValue const& rDefault = g_oBasicMemoryStats.GetValues()[0];
    EXPECT_EQ(rDefault.m_uId, 0u);
    EXPECT_TRUE(rDefault.m_sName.Equals("<default>"));
    EXPECT_EQ(rDefault.m_sAllocSizeMax, ~uint64_t(0));
}

TEST_F(qCBasicMemoryStatsTest, RegistrationAppendsEntriesUpTo127)
{
    // Indexes follow the order of registration, not the id: 42 gets 1 and 7 gets 2, behind the
    // default entry at 0.
    EXPECT_EQ(m_pStats->RegisterId(42, "Meshes"_qs, 1000), 1u);
    EXPECT_EQ(m_pStats->RegisterId(7, "Sounds"_qs, 2000), 2u);
    EXPECT_EQ(m_pStats->_FindIndex(7), 2u);
    EXPECT_EQ(m_pStats->_FindIndex(8), qCBasicMemoryStats::c_uInvalidIndex);
    EXPECT_TRUE(_Value(1).m_sName.Equals("Meshes"));
    EXPECT_EQ(_Value(2).m_sAllocSizeMax, 2000u);
    m_pStats->SetAllocSizeMax(2, 5);
    m_pStats->SetAllocSizeMax(99, 5);           // not registered: ignored
    EXPECT_EQ(_Value(2).m_sAllocSizeMax, 5u);

    // Starting at 100 keeps clear of the ids 0, 7 and 42, as a duplicate would be fatal. The
    // repeated name is allowed; only ids must differ. Three entries exist, so 124 are added.
    for (unsigned uId = 100; m_pStats->GetValues().GetLength() < 127; ++uId)
        m_pStats->RegisterId(uId, "Filler"_qs, 0);
    EXPECT_EQ(m_pStats->GetValues().GetLength(), 127u);
}

TEST_F(qCBasicMemoryStatsDeathTest, BrokenRegistrationsAreFatal)
{
    // Id 0 already belongs to the default entry.
    EXPECT_EXIT(m_pStats->RegisterId(0, "Again"_qs, 0), testing::ExitedWithCode(c_iFatalExitStatusMemoryStats), c_szFatal);
    // A local array is not constant text, and the entry would keep a view of it after the array is
    // gone.
    char acName[] = "Owned";
    EXPECT_EXIT(m_pStats->RegisterId(1, qCTStr<char>(acName), 0), testing::ExitedWithCode(c_iFatalExitStatusMemoryStats),
                c_szFatal);
    // These 126 entries and the default one fill the table to 127, so the new id 500 fails for
    // lack of room.
    for (unsigned uId = 1; uId < 127; ++uId)
        m_pStats->RegisterId(uId, "Filler"_qs, 0);
    EXPECT_EXIT(m_pStats->RegisterId(500, "Last"_qs, 0), testing::ExitedWithCode(c_iFatalExitStatusMemoryStats), c_szFatal);
}

TEST_F(qCBasicMemoryStatsTest, CountingClampsAtZero)
{
    unsigned const uIndex = m_pStats->RegisterId(3, "Textures"_qs, 0);
    m_pStats->Alloc(uIndex, 100);
    m_pStats->Alloc(uIndex, 20);
    EXPECT_EQ(_Value(uIndex).m_uLiveCount, 2u);
    EXPECT_EQ(_Value(uIndex).m_sCurSize, 120u);
    // 120 + 300 - 100 = 320; the live count does not move.
    m_pStats->Realloc(uIndex, 100, 300);
    EXPECT_EQ(_Value(uIndex).m_sCurSize, 320u);
    // 320 + 10 is less than the old size of 1000, so the total clamps to 0.
    m_pStats->Realloc(uIndex, 1000, 10);
    EXPECT_EQ(_Value(uIndex).m_sCurSize, 0u);
    // Three releases meet two allocations: the live count goes 1, 0, 0, while the period count
    // records all three.
    m_pStats->Dealloc(uIndex, 50);
    m_pStats->Dealloc(uIndex, 50);
    m_pStats->Dealloc(uIndex, 50);
    EXPECT_EQ(_Value(uIndex).m_uLiveCount, 0u);
    EXPECT_EQ(_Value(uIndex).m_sCurSize, 0u);
    EXPECT_EQ(_Value(uIndex).m_uAllocs, 2u);
    EXPECT_EQ(_Value(uIndex).m_uReallocs, 2u);
    EXPECT_EQ(_Value(uIndex).m_uDeallocs, 3u);
    EXPECT_EQ(_Value(0).m_uAllocs, 0u);         // the other entries are untouched

    m_pStats->SetIndexAllocValues(uIndex, 77, 4);
    EXPECT_EQ(_Value(uIndex).m_sCurSize, 77u);
    EXPECT_EQ(_Value(uIndex).m_uLiveCount, 4u);
}

TEST_F(qCBasicMemoryStatsTest, FetchRecentsDividesAndResetsThePeriod)
{
    for (int i = 0; i < 10; ++i)
        m_pStats->Alloc(0, 1);
    for (int i = 0; i < 7; ++i)
        m_pStats->Dealloc(0, 1);
    // 10 / 4 gives 2 and 7 / 4 gives 1, both rounded down.
    m_pStats->FetchRecents(4);
    EXPECT_EQ(_Value(0).m_uRecentAllocs, 2u);
    EXPECT_EQ(_Value(0).m_uRecentDeallocs, 1u);
    EXPECT_EQ(_Value(0).m_uAllocs, 0u);
    EXPECT_EQ(_Value(0).m_uDeallocs, 0u);
    EXPECT_EQ(_Value(0).m_uLiveCount, 3u);      // not a period counter
}

TEST_F(qCBasicMemoryStatsTest, TheGuardSelectsTheCurrentEntry)
{
    unsigned const uIndex = m_pStats->RegisterId(9, "Scripts"_qs, 0);
    // With no guard in place this goes to index 0, the default entry.
    m_pStats->Alloc(5);
    {
        qCBasicMemoryStatsTlsGuard const oGuard(uIndex);
        EXPECT_EQ(g_uBasicMemoryStatsTlsIndex, uIndex);
        m_pStats->Alloc(30);
        // Inside the guard the size runs 30, then 30 + 40 - 30 = 40, then 30 after the release;
        // the default entry keeps its 5.
        m_pStats->Realloc(30, 40);
        m_pStats->Dealloc(10);
    }
    EXPECT_EQ(g_uBasicMemoryStatsTlsIndex, 0u);
    EXPECT_EQ(_Value(0).m_sCurSize, 5u);
    EXPECT_EQ(_Value(uIndex).m_sCurSize, 30u);
}

TEST_F(qCBasicMemoryStatsTest, NothingCountsWhileNotInitialised)
{
    // Clearing the flag by hand gives the state before a table's construction or after its
    // destruction.
    g_bBasicAllocStatsInitialized = false;
    EXPECT_EQ(m_pStats->RegisterId(5, "Late"_qs, 0), qCBasicMemoryStats::c_uInvalidIndex);
    m_pStats->Alloc(0, 10);
    m_pStats->Alloc(99, 10);                    // not even an index check
    // A divisor of 0 is fatal on a running table, but the flag is looked at first, so this simply
    // returns.
    m_pStats->FetchRecents(0);
    EXPECT_EQ(_Value(0).m_uAllocs, 0u);
    EXPECT_EQ(m_pStats->GetValues().GetLength(), 1u);
}

TEST_F(qCBasicMemoryStatsDeathTest, BadIndexesAndDivisorsAreFatal)
{
    // Only the default entry exists, so 1 is the lowest index out of range.
    EXPECT_EXIT(m_pStats->Alloc(1, 10), testing::ExitedWithCode(c_iFatalExitStatusMemoryStats), c_szFatal);
    EXPECT_EXIT(m_pStats->Dealloc(1, 10), testing::ExitedWithCode(c_iFatalExitStatusMemoryStats), c_szFatal);
    EXPECT_EXIT(m_pStats->SetIndexAllocValues(1, 0, 0), testing::ExitedWithCode(c_iFatalExitStatusMemoryStats), c_szFatal);
    EXPECT_EXIT(m_pStats->FetchRecents(0), testing::ExitedWithCode(c_iFatalExitStatusMemoryStats), c_szFatal);
}

TEST(qEAllocator, NamesTheThreeKinds)
{
    EXPECT_TRUE(qEAllocator::GetName(qEAllocator::eAllocator).Equals("Allocator"));
    EXPECT_TRUE(qEAllocator::GetName(qEAllocator::eBasic).Equals("Basic"));
    EXPECT_TRUE(qEAllocator::GetName(qEAllocator::eStack).Equals("Stack"));
    EXPECT_TRUE(qEAllocator::GetName(qEAllocator::eBasic).IsConst());
    // Equal addresses show that the name comes from a lasting table, not from a string built for
    // each call.
    EXPECT_EQ(&qEAllocator::GetName(1), &qEAllocator::GetName(1));
    EXPECT_EXIT(qEAllocator::GetName(3), testing::ExitedWithCode(c_iFatalExitStatusMemoryStats), c_szFatal);
}

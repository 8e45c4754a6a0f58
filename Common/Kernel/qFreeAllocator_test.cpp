/*
 * Checks the pool table through its public counters, links and addresses as well as its calls, so
 * these tests pin the exact layout of a block and the order in which slots come out. Each test
 * starts with all 32 pools unclaimed, which is why fixed table indices and block counts can be
 * expected. Some tests ask the table for a pool directly, others go through proxies that bind on
 * their first allocation. The last two cover the fatal exit of a full table and several threads
 * sharing one pool.
 */
#include "Common/Kernel/qFreeAllocator.h"

#include "Common/Kernel/qMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Every test starts from an empty table.
class qCFreeAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Unclaims whatever ran before, so the first size a test requests lands in pool 0.
        // InitializeAll only raises the flag that AllInitialized reports; claiming a pool does not
        // depend on it.
        qCFreeAllocator::TerminateAll();
        qCFreeAllocator::InitializeAll();
    }
    // Blocks are released whole, so a test may end with slots it never returned.
    void TearDown() override { qCFreeAllocator::TerminateAll(); }

    // Meaningful only for pools inside g_aFreeAllocators, which is where GetOrRequest finds every
    // pool it returns.
    static unsigned int IndexOf(qCFreeAllocator const* a_p) { return unsigned(a_p - g_aFreeAllocators); }
};

constexpr int c_iFatalExitStatusFreeAllocator = 1000 & 0xFF;  // what the parent sees of exit code 1000
} // namespace

TEST_F(qCFreeAllocatorTest, BlockGeometry)
{
    // Worked by hand from slots x stride + 48: for 24 bytes 1024 / 24 = 42 slots, and 42 x 24 + 48
    // = 1056. For 200 bytes the quotient 5 is raised to 16, giving 16 x 200 + 48 = 3248.
    struct
    {
        unsigned int uSize, uSlots;
        size_t sBlock;
    } const aCases[] = {
        {24, 42, 1056},
        {200, 16, 3248},
        {32, 32, 1072},
        {1024, 16, 16432},
        {4, 256, 2096},   // stride 8
        {2, 256, 2096},   // 512 capped; stride 8
        {1, 256, 2096},
        {8, 128, 1072},
        {12, 85, 1068},
    };
    for (auto const& c : aCases)
    {
        EXPECT_EQ(qCFreeAllocator::GetSlotsPerBlock(c.uSize), c.uSlots) << c.uSize;
        EXPECT_EQ(qCFreeAllocator::GetBlockSize(c.uSize), c.sBlock) << c.uSize;

        qCFreeAllocator* p = qCFreeAllocator::GetOrRequest(c.uSize);
        void* pSlot = p->Allocate();
        // Each case has a size of its own and therefore an unclaimed pool, so exactly one block
        // exists after the first allocation.
        EXPECT_EQ(p->m_uBlockCount, 1u);
        EXPECT_EQ(p->m_uTotalCount, c.uSlots);
        EXPECT_EQ(p->m_uFreeCount, c.uSlots - 1);
        EXPECT_EQ(qCRealignAllocator::_ReadSize(p->m_pFirstBlock), c.sBlock) << c.uSize;

        char* const pBlock = static_cast<char*>(p->m_pFirstBlock);
        char* const pFirst = qCFreeAllocator::_GetFirstSlot(pBlock);
        // The second word of the block header holds the address of slot 0; it is copied out
        // bytewise because blocks are only requested with 4-byte alignment.
        void* pHeaderFirst;
        std::memcpy(&pHeaderFirst, pBlock + sizeof(void*), sizeof(void*));
        EXPECT_EQ(pHeaderFirst, pFirst);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pFirst) % 32, 0u);
        EXPECT_GE(pFirst, pBlock + 16);
        // With a block address that is a multiple of 4, rounding block + 16 up to 32 adds at most
        // 28, so slot 0 starts no later than block + 44.
        EXPECT_LT(pFirst, pBlock + 48);
        // The highest slot goes first, and it ends inside the block.
        size_t const sStride = qCFreeAllocator::GetSlotStride(c.uSize);
        EXPECT_EQ(pSlot, pFirst + (c.uSlots - 1) * sStride) << c.uSize;
        EXPECT_LE(static_cast<char*>(pSlot) + sStride, pBlock + c.sBlock) << c.uSize;
        p->Deallocate(pSlot);
    }
}

TEST_F(qCFreeAllocatorTest, FreshBlockGivesItsSlotsFromTheTopAndReusesReleasedOnesFirst)
{
    // Size 32 gives 32 slots per block, numbered 0 to 31, so the first three allocations take
    // slots 31, 30 and 29.
    qCFreeAllocator* p = qCFreeAllocator::GetOrRequest(32);
    char* a = static_cast<char*>(p->Allocate());
    char* b = static_cast<char*>(p->Allocate());
    char* c = static_cast<char*>(p->Allocate());
    char* const pFirst = qCFreeAllocator::_GetFirstSlot(p->m_pFirstBlock);
    EXPECT_EQ(a, pFirst + 31 * 32);
    EXPECT_EQ(b, pFirst + 30 * 32);
    EXPECT_EQ(c, pFirst + 29 * 32);
    p->Deallocate(b);
    // The chain is last in, first out: the slot just released is its head again, ahead of slot 28.
    EXPECT_EQ(p->Allocate(), b);

    // Past the first block: a second one, then the older free slots.
    std::vector<void*> v;
    // Slots 28 down to 0 are the 29 still free, so this drains the block exactly and ends on slot
    // 0.
    for (int i = 0; i < 29; ++i)
        v.push_back(p->Allocate());
    EXPECT_EQ(v.back(), pFirst);
    EXPECT_EQ(p->m_uFreeCount, 0u);
    void* pNew = p->Allocate();
    EXPECT_EQ(p->m_uBlockCount, 2u);
    EXPECT_EQ(p->m_uTotalCount, 64u);
    // m_pFirstBlock now names the second block, because new blocks are linked in at the front.
    EXPECT_EQ(pNew, qCFreeAllocator::_GetFirstSlot(p->m_pFirstBlock) + 31 * 32);
}

// Slots below 8 bytes must not share bytes with their neighbours' links:
// every slot of several blocks comes out once, 8 bytes apart at least, and
// survives being filled while the others are free.
TEST_F(qCFreeAllocatorTest, SmallSlotsNeverOverlap)
{
    for (unsigned int uSize : {1u, 2u, 4u, 6u, 12u})
    {
        qCFreeAllocator* p = qCFreeAllocator::GetOrRequest(uSize);
        // Two full blocks and three slots more, so a third block is always opened: 2 x 256 + 3 =
        // 515 slots for size 4, 2 x 85 + 3 = 173 for size 12.
        unsigned int const n = 2 * qCFreeAllocator::GetSlotsPerBlock(uSize) + 3;
        std::vector<char*> v;
        for (unsigned int i = 0; i < n; ++i)
        {
            char* pSlot = static_cast<char*>(p->Allocate());
            // Overwrites the object's bytes while other slots are still in the chain. If strides
            // were below 8, this could destroy a neighbour's link and a later Allocate would
            // follow a broken address.
            std::memset(pSlot, 0xA5, uSize);
            v.push_back(pSlot);
        }
        std::set<char*> oDistinct(v.begin(), v.end());
        EXPECT_EQ(oDistinct.size(), n) << uSize;
        std::vector<char*> vSorted(oDistinct.begin(), oDistinct.end());
        for (size_t i = 1; i < vSorted.size(); ++i)
            EXPECT_GE(size_t(vSorted[i] - vSorted[i - 1]), std::max(uSize, 8u)) << uSize;
        for (char* pSlot : v)
            p->Deallocate(pSlot);
        // The released slots sit on top of those never handed out, so the next n allocations must
        // return the same n addresses, in whatever order.
        std::set<char*> oAgain;
        for (unsigned int i = 0; i < n; ++i)
            oAgain.insert(static_cast<char*>(p->Allocate()));
        EXPECT_EQ(oAgain, oDistinct) << uSize;
    }
}

TEST_F(qCFreeAllocatorTest, PoolsAreClaimedInOrderOfFirstRequest)
{
    // Proxies claim nothing when constructed; pool 0 goes to size 24 only when a allocates, and b
    // then finds the same pool by its size.
    qCFreeAllocatorProxy a(24), b(24), c(40);
    EXPECT_EQ(a.m_pPool, nullptr);
    void* pa = a.Allocate();
    void* pb = b.Allocate();
    EXPECT_EQ(a.m_pPool, b.m_pPool);
    EXPECT_EQ(IndexOf(a.m_pPool), 0u);
    void* pc = c.Allocate();
    EXPECT_EQ(IndexOf(c.m_pPool), 1u);
    EXPECT_EQ(g_aFreeAllocators[2].m_uObjectSize, 0u);

    qCFreeAllocatorProxy oCopy(c);
    EXPECT_EQ(oCopy.m_pPool, c.m_pPool);
    qCFreeAllocatorProxy oFromPool(*b.m_pPool);
    EXPECT_EQ(oFromPool.m_uObjectSize, 24u);
    // Any proxy bound to the right pool may return a slot, not just the one that allocated it.
    oFromPool.Deallocate(pa);
    b.Deallocate(pb);
    c.Clear();
    EXPECT_EQ(c.m_pPool, nullptr);
    EXPECT_EQ(c.m_uObjectSize, 40u);
    c.Deallocate(pc);  // a proxy with no pool returns the slot to the pool of its size
    // Equal counts show that the slot went back to pool 1, although c had lost its pointer and had
    // to look the pool up by size 40.
    EXPECT_EQ(g_aFreeAllocators[1].m_uFreeCount, g_aFreeAllocators[1].m_uTotalCount);

    EXPECT_TRUE(qCFreeAllocator::AllInitialized());
    qCFreeAllocator::TerminateAll();
    EXPECT_FALSE(qCFreeAllocator::AllInitialized());
    for (qCFreeAllocator const& ro : g_aFreeAllocators)
    {
        EXPECT_EQ(ro.m_uObjectSize, 0u);
        EXPECT_EQ(ro.m_pFirstBlock, nullptr);
        EXPECT_EQ(ro.m_uBlockCount, 0u);
    }
    // Size 40 now takes pool 0, the one a still points to. The size comparison in the proxy's
    // Allocate notices that 40 is not 24 and binds a to pool 1 instead.
    EXPECT_EQ(IndexOf(qCFreeAllocator::GetOrRequest(40)), 0u);
    // A proxy bound before the table was emptied finds the pool of its size again.
    void* p = a.Allocate();
    EXPECT_EQ(IndexOf(a.m_pPool), 1u);
    EXPECT_EQ(a.m_pPool->m_uObjectSize, 24u);
    a.Deallocate(p);
}

TEST_F(qCFreeAllocatorTest, TerminatingOnePoolReleasesItsBlocks)
{
    uint64_t const uBefore = g_sTotalDealloc.load();
    qCFreeAllocator* p = qCFreeAllocator::GetOrRequest(200);
    // At 16 slots per block the 17th allocation opens a second block. None of the 20 slots is
    // returned: Terminate walks the chain of blocks, not the free slots, so outstanding slots do
    // not hold a block back.
    for (int i = 0; i < 20; ++i)
        p->Allocate();
    EXPECT_EQ(p->m_uBlockCount, 2u);
    p->Terminate();
    EXPECT_EQ(g_sTotalDealloc.load() - uBefore, 2 * 3248u);
    EXPECT_EQ(p->m_uObjectSize, 0u);
    EXPECT_EQ(p->m_uTotalCount, 0u);
    EXPECT_EQ(p->m_pFreeChain, nullptr);
}

TEST_F(qCFreeAllocatorTest, InitTermFunctionDrivesTheTable)
{
    // Claims pool 0 and gives it a block, so that the terminate call has something to release.
    qCFreeAllocator::GetOrRequest(16)->Allocate();
    _qInitTermAllFreeAlloctors(false);
    EXPECT_FALSE(qCFreeAllocator::AllInitialized());
    EXPECT_EQ(g_aFreeAllocators[0].m_uObjectSize, 0u);
    _qInitTermAllFreeAlloctors(true);
    EXPECT_TRUE(qCFreeAllocator::AllInitialized());
}

TEST_F(qCFreeAllocatorTest, ThirtyThreeSizesAreFatalThirtyTwoAreNot)
{
    // Sizes 8, 16, ... 256 fill the table in order, one pool each.
    for (unsigned int u = 1; u <= 32; ++u)
        EXPECT_EQ(IndexOf(qCFreeAllocator::GetOrRequest(u * 8)), u - 1);
    // A full table still serves the sizes it already knows: 136 was the 17th request and is found
    // at index 16.
    EXPECT_EQ(IndexOf(qCFreeAllocator::GetOrRequest(17 * 8)), 16u);
    // The death test runs the 33rd request in a child process, so this process and its table carry
    // on.
    EXPECT_EXIT(qCFreeAllocator::GetOrRequest(33 * 8), ::testing::ExitedWithCode(c_iFatalExitStatusFreeAllocator),
                "A fatal error occurred");
}

TEST_F(qCFreeAllocatorTest, ThreadsShareOnePoolWithoutHandingOutASlotTwice)
{
    // Only its size is used. Each thread builds its own proxy because the proxy's pool pointer is
    // written without a lock; the pool behind it is what the mutex guards.
    qCFreeAllocatorProxy oShared(48);
    constexpr int c_iThreads = 4;
    constexpr int c_iRounds = 2000;
    auto const Work = [&](int a_iId) {
        qCFreeAllocatorProxy oLocal(oShared.m_uObjectSize);
        std::vector<int*> v;
        for (int r = 0; r < c_iRounds; ++r)
        {
            int* p = static_cast<int*>(oLocal.Allocate());
            *p = a_iId;
            v.push_back(p);
            // Every third round releases the oldest slot, so slots keep moving between threads
            // while each thread's holdings grow by two per three rounds.
            if (r % 3 == 2)
            {
                // The thread's id must still be there; a slot handed to two threads at once could
                // show the other's id.
                EXPECT_EQ(*v.front(), a_iId);
                oLocal.Deallocate(v.front());
                v.erase(v.begin());
            }
        }
        for (int* p : v)
        {
            EXPECT_EQ(*p, a_iId);
            oLocal.Deallocate(p);
        }
    };
    std::vector<std::thread> vThreads;
    for (int i = 0; i < c_iThreads; ++i)
        vThreads.emplace_back(Work, i);
    for (std::thread& o : vThreads)
        o.join();
    // Read only after the joins, so no thread is still changing the counts. Equal counts mean that
    // every slot came back.
    qCFreeAllocator const& ro = g_aFreeAllocators[0];
    EXPECT_EQ(ro.m_uObjectSize, 48u);
    EXPECT_EQ(ro.m_uFreeCount, ro.m_uTotalCount);
}

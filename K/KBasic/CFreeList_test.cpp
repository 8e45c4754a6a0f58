// Free lists: block layout, slot spacing, reuse and the shared lists.
#include "K/KBasic/CFreeList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>

namespace
{
// Sets up the shared lists afresh for each test and frees their blocks afterwards. The tests
// follow the chains as the allocator stores them, with the start of a free slot or of a block
// holding the next address, and so check layout, spacing, reuse and locking from the outside.
struct CFreeListTest : ::testing::Test
{
    void SetUp() override { InitializeFreeLists(); }
    void TearDown() override { DestroyFreeLists(); }
};

TEST_F(CFreeListTest, ListSevenBlockGives128SlotsOf40BytesInAddressOrder)
{
    CFreeList& list = g_aKFreeLists[7];
    // The list was just purged, so the chain holds this block's slots and no others.
    ASSERT_TRUE(list.AllocateBlock());
    int iCount = 0;
    uintptr_t uPrevious = 0;
    for (void* pSlot = list.m_pFreeHead; pSlot; pSlot = *static_cast<void**>(pSlot), ++iCount)
    {
        uintptr_t uAddress = reinterpret_cast<uintptr_t>(pSlot);
        if (iCount > 0)
        {
            EXPECT_EQ(uAddress - uPrevious, 40u);
        }
        uPrevious = uAddress;
    }
    EXPECT_EQ(iCount, 128);
}

TEST_F(CFreeListTest, SlotsAreSpacedForTheirLinkAndAligned)
{
    struct Case
    {
        int m_iList;
        uint32_t m_u32Stride;
        uint32_t m_u32PerBlock;
    };
    // The stride is the size rounded up to 8: 4 gives (4 + 7) & ~7 = 8, 12 gives 16 and 20 gives
    // 24.
    const Case cases[] = {{0, 8, 2047}, {1, 8, 2047}, {2, 16, 1024}, {3, 16, 1024},
                          {4, 24, 512}, {5, 24, 512}, {6, 32, 512}, {7, 40, 128}};
    for (Case const& c : cases)
    {
        CFreeList& list = g_aKFreeLists[c.m_iList];
        EXPECT_EQ(list.m_u32SlotsPerBlock, c.m_u32PerBlock);
        EXPECT_EQ(list.GetSlotStride(), c.m_u32Stride);
        auto* pFirst = static_cast<unsigned char*>(list.Allocate());
        auto* pSecond = static_cast<unsigned char*>(list.Allocate());
        ASSERT_NE(pFirst, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pFirst) % 8, 0u);
        EXPECT_EQ(static_cast<uint32_t>(pSecond - pFirst), c.m_u32Stride);
        std::memset(pFirst, 0xAB, list.m_u32SlotSize);  // a full slot does not reach the next one
        EXPECT_EQ(list.Allocate(), pSecond + c.m_u32Stride);
    }
}

TEST_F(CFreeListTest, FreedSlotsComeBackFirstAndBlocksChainOn)
{
    CFreeList& list = g_aKFreeLists[6];
    std::set<void*> slots;
    for (int i = 0; i < 600; ++i)  // past one block of 512
    {
        slots.insert(list.Allocate());
    }
    // A slot handed out twice would leave the set smaller than 600.
    EXPECT_EQ(slots.size(), 600u);
    EXPECT_EQ(slots.count(nullptr), 0u);
    void* pSome = *slots.begin();
    list.Free(pSome);
    EXPECT_EQ(list.Allocate(), pSome);

    list.FreeAll();
    std::set<void*> again;
    // Two blocks of 512 hold 1024 slots, so this empties the chain without a third block, and the
    // 600 earlier slots must be among them.
    for (int i = 0; i < 1024; ++i)
    {
        again.insert(list.Allocate());
    }
    EXPECT_EQ(again.size(), 1024u);
    EXPECT_TRUE(std::includes(again.begin(), again.end(), slots.begin(), slots.end())) << "the same two blocks";

    list.Purge();
    EXPECT_EQ(list.m_pBlocks, nullptr);
    EXPECT_EQ(list.m_pFreeHead, nullptr);
}
}  // namespace

// A loading thread takes nodes while the main thread gives others back: no
// slot is ever handed to both, and every slot is back in the chain at the end.
TEST_F(CFreeListTest, TwoThreadsTakeAndGiveBackOnOneSharedList)
{
    CFreeList& rList = g_aKFreeLists[5];
    constexpr int c_iRounds = 20000;
    // Each thread holds at most 16 slots, so the two need 32 at most and one block of 512 is
    // enough.
    constexpr int c_iHeld = 16;
    std::atomic<int> iClashes{0};
    auto const work = [&](uintptr_t a_uTag) {
        void* apHeld[c_iHeld] = {};
        for (int r = 0; r < c_iRounds; ++r)
        {
            // Works as a ring: a slot taken in round r is checked and freed in round r + 16, which
            // leaves the other thread time to clash.
            int const i = r % c_iHeld;
            if (apHeld[i])
            {
                // The holder's tag must still be there; a second owner's tag or a chain link would
                // have replaced it.
                if (*static_cast<uintptr_t*>(apHeld[i]) != a_uTag)
                {
                    ++iClashes;  // another thread was handed the same slot
                }
                rList.Free(apHeld[i]);
            }
            apHeld[i] = rList.Allocate();
            if (apHeld[i])
            {
                *static_cast<uintptr_t*>(apHeld[i]) = a_uTag;
            }
        }
        for (void* p : apHeld)
        {
            rList.Free(p);
        }
    };
    std::thread loading(work, uintptr_t(0xA1));
    work(uintptr_t(0xB2));
    // The chain is read without the lock below, so the other thread must be done first.
    loading.join();
    EXPECT_EQ(iClashes.load(), 0);
    // Every slot of every block is free again and each is in the chain once.
    std::set<void*> seen;
    for (void* p = rList.m_pFreeHead; p && seen.size() < 1u << 20; p = *static_cast<void**>(p))
    {
        // insert reports false for a slot already seen, so a slot linked twice is caught.
        EXPECT_TRUE(seen.insert(p).second);
    }
    uint32_t u32Blocks = 0;
    for (void* p = rList.m_pBlocks; p; p = *static_cast<void**>(p))
    {
        ++u32Blocks;
    }
    EXPECT_EQ(seen.size(), size_t(u32Blocks) * rList.m_u32SlotsPerBlock);
}

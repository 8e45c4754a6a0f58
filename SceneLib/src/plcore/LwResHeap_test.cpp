// Resource heap (first fit inside one area) and data-block manager.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/src/LwTestHost.h"

namespace {

// The tests drive two allocators. The first carves blocks from a caller's fixed area, and the
// second packs blocks into one buffer that grows and shrinks. For the heap, each test initialises
// an aligned area, allocates, resizes and frees, then walks the block list and reads the totals
// back. The manager tests need a live test engine, because the buffer comes from its counted
// memory functions. They check block offsets, recall order, the shrink rule that acts on every
// 64th emptying, and what survives a failed growth.
struct Stats {
    LwUInt32 uUsed, uFree, uLargestUsed, uLargestFree, uSmallestUsed, uSmallestFree;
};

Stats GetStats(void *pHeap) {
    Stats s;
    EXPECT_TRUE(_lwResHeapGetStats(pHeap, &s.uUsed, &s.uFree, &s.uLargestUsed, &s.uLargestFree, &s.uSmallestUsed,
                                   &s.uSmallestFree));
    return s;
}

// Blocks tile the area, no two free blocks touch, the first free block is the lowest.
void ExpectConsistent(void *pHeap, LwUInt32 uPayloadTotal) {
    auto *pRecord = static_cast<LwResHeap *>(pHeap);
    // Counts every header as well as its payload, so the sum does not depend on how the area is
    // split. An untouched heap of 944 free bytes gives 944 + 48 = 992, and any mix of blocks must
    // give the same.
    LwUInt32 uTotal = 0;
    const lwResHeapBlockHeader *pLowestFree = nullptr;
    for (lwResHeapBlockHeader *p = pRecord->m_pFirst; p; p = p->m_pNext) {
        uTotal += p->m_uSize + 48;
        bool bFree = !(p->m_uFlags & 1);
        if (bFree && !pLowestFree) {
            pLowestFree = p;
        }
        // The last block has no neighbour, so the address, back link and merging checks apply only
        // to pairs.
        if (p->m_pNext) {
            EXPECT_EQ(reinterpret_cast<LwUInt8 *>(p) + 48 + p->m_uSize, reinterpret_cast<LwUInt8 *>(p->m_pNext));
            EXPECT_EQ(p->m_pNext->m_pPrev, p);
            EXPECT_FALSE(bFree && !(p->m_pNext->m_uFlags & 1)) << "two free blocks touch";
        }
    }
    EXPECT_EQ(uTotal, uPayloadTotal + 48);
    EXPECT_EQ(pRecord->m_pFirstFree, pLowestFree);
}

// Steps back over the 48-byte header that precedes a payload, so it accepts only addresses the
// heap itself returned.
LwUInt32 HeaderOfSize(void *pPayload) {
    return reinterpret_cast<lwResHeapBlockHeader *>(static_cast<LwUInt8 *>(pPayload) - 48)->m_uSize;
}

struct Area {
    alignas(32) LwUInt8 aBytes[1024];
};

}  // namespace

// The first payload starts 32 + 48 = 80 bytes in. A size of 127 ends at 96 and leaves 16 bytes,
// which is refused, while 128 and 159 both end at 128 and leave 48.
TEST(LwResHeap, InitNeedsRoomForOnePayload) {
    static Area area;
    struct Case {
        LwUInt32 uSize;
        LwBool bOk;
        LwUInt32 uPayload;
    };
    // Header at area + 32, end at the last 32-byte boundary.
    const Case cases[] = {{100, 0, 0}, {127, 0, 0}, {128, 1, 48}, {159, 1, 48}, {1024, 1, 944}, {8, 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(_lwResHeapInit(area.aBytes, c.uSize), c.bOk) << c.uSize;
        if (c.bOk) {
            EXPECT_EQ(GetStats(area.aBytes).uFree, c.uPayload) << c.uSize;
        }
    }
    EXPECT_TRUE(_lwResHeapClose());
}

TEST(LwResHeap, FirstFitSplitsAndMerges) {
    static Area area;
    ASSERT_TRUE(_lwResHeapInit(area.aBytes, sizeof(area.aBytes)));
    void *a = _lwResHeapAlloc(area.aBytes, 10);
    // The heap record takes the first 32 bytes and the block header the next 48, which puts the
    // payload at 80.
    ASSERT_EQ(a, area.aBytes + 80);
    void *b = _lwResHeapAlloc(area.aBytes, 64);
    void *c = _lwResHeapAlloc(area.aBytes, 33);
    ASSERT_TRUE(a && b && c);
    Stats s = GetStats(area.aBytes);
    // Requests are rounded up to multiples of 32: 10 becomes 32, 64 stays, and 33 becomes 64.
    EXPECT_EQ(s.uUsed, 32u + 64u + 64u);
    // Each of the three splits also spends 48 bytes on a new header, so 944 - 160 - 144 leaves
    // 640.
    EXPECT_EQ(s.uFree, 944u - 160u - 3 * 48u);
    EXPECT_EQ(s.uSmallestUsed, 32u);
    // The one free block holds 640 bytes, so 700 has nowhere to go, and the failed request must
    // leave the list intact.
    EXPECT_EQ(_lwResHeapAlloc(area.aBytes, 700), nullptr);
    ExpectConsistent(area.aBytes, 944);

    _lwResHeapFree(b);
    ExpectConsistent(area.aBytes, 944);
    EXPECT_EQ(_lwResHeapAlloc(area.aBytes, 40), b);  // first fit reuses the hole, too small to split
    _lwResHeapFree(b);
    _lwResHeapFree(a);  // merges with the free block after it
    EXPECT_EQ(static_cast<LwResHeap *>(static_cast<void *>(area.aBytes))->m_pFirstFree->m_uSize, 32u + 64u + 48u);
    ExpectConsistent(area.aBytes, 944);
    _lwResHeapFree(c);  // everything merges back into one block
    s = GetStats(area.aBytes);
    // The freed block has a free neighbour on both sides: 144 + 48 + 64 + 48 + 640 = 944, with two
    // headers turned back into payload.
    EXPECT_EQ(s.uFree, 944u);
    EXPECT_EQ(s.uUsed, 0u);
    // With no used block the minimum keeps its starting value, the largest 32-bit number, so
    // callers must not read it as a size.
    EXPECT_EQ(s.uSmallestUsed, 0xFFFFFFFFu);

    // A leftover of 64 bytes or less stays with the block.
    void *pWhole = _lwResHeapAlloc(area.aBytes, 944 - 64);
    // The request of 880 rounds up to 896 and leaves 48 bytes, so the block takes the whole 944.
    EXPECT_EQ(GetStats(area.aBytes).uUsed, 944u);
    _lwResHeapFree(pWhole);
    ExpectConsistent(area.aBytes, 944);
}

TEST(LwResHeap, ReallocGrowsInPlaceMovesAndShrinks) {
    static Area area;
    ASSERT_TRUE(_lwResHeapInit(area.aBytes, sizeof(area.aBytes)));
    auto *a = static_cast<LwUInt8 *>(_lwResHeapAlloc(area.aBytes, 32));
    // The pattern shows later whether a move carried the old contents along.
    memset(a, 0x5A, 32);
    EXPECT_EQ(_lwResHeapRealloc(a, 200), a);  // the free rest follows: in place
    EXPECT_EQ(HeaderOfSize(a), 224u);
    ExpectConsistent(area.aBytes, 944);

    auto *b = static_cast<LwUInt8 *>(_lwResHeapAlloc(area.aBytes, 32));
    // 300 rounds up to 320, more than a's 224 bytes, and the next block is in use, so the data
    // moves to the free space behind b. The old a becomes a hole of 224 bytes.
    auto *pMoved = static_cast<LwUInt8 *>(_lwResHeapRealloc(a, 300));  // b is in the way
    ASSERT_NE(pMoved, nullptr);
    EXPECT_NE(pMoved, a);
    EXPECT_EQ(pMoved[0], 0x5A);
    EXPECT_EQ(pMoved[31], 0x5A);
    ExpectConsistent(area.aBytes, 944);

    // On failure the caller still owns b, and the used total below still counts its 32 bytes.
    EXPECT_EQ(_lwResHeapRealloc(b, 2000), nullptr);  // no room: the old block stays
    EXPECT_EQ(GetStats(area.aBytes).uUsed, 320u + 32u);

    EXPECT_EQ(_lwResHeapRealloc(pMoved, 64), pMoved);  // frees more than 64 bytes: split
    EXPECT_EQ(GetStats(area.aBytes).uUsed, 64u + 32u);
    ExpectConsistent(area.aBytes, 944);
    // The request rounds up to 32, and the 32 bytes saved could not even hold a 48-byte header.
    EXPECT_EQ(_lwResHeapRealloc(pMoved, 10), pMoved);  // 32 bytes freed: unchanged
    EXPECT_EQ(GetStats(area.aBytes).uUsed, 64u + 32u);

    // First fit puts this in the hole a left, whose first 32 bytes were filled with 0x5A, so the
    // zeros have to be written and cannot be there by luck.
    auto *pZero = static_cast<LwUInt8 *>(_lwResHeapCalloc(area.aBytes, 4, 8));
    ASSERT_NE(pZero, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(pZero), 32), std::string(32, '\0'));
    // The product is 2^32, which wraps to 0 in 32 bits. It has to be refused instead of becoming a
    // tiny block.
    EXPECT_EQ(_lwResHeapCalloc(area.aBytes, 0x10000, 0x10000), nullptr);
    ExpectConsistent(area.aBytes, 944);
}

TEST(LwDataBlockMgr, BlocksRecallInOrderAndTheBufferShrinks) {
    LwTestEngine engine;
    LwDataBlockMgr *pMgr = _lwDataBlockMgrCreate();
    ASSERT_NE(pMgr, nullptr);
    EXPECT_EQ(LwTestMemory::s_Requests.back().m_uHint, 0x30411u);
    // Static storage lets the lambda reach the vector without a capture, and only a lambda without
    // captures converts to a plain callback pointer.
    static std::vector<LwInt32> s_Recalled;
    auto fpRecall = [](void *pData) { s_Recalled.push_back(*static_cast<LwInt32 *>(pData)); };
    for (LwInt32 i = 0; i < 7; ++i) {
        // The value is stored at once because the next creation may move the buffer and leave this
        // address stale.
        auto *pData = static_cast<LwInt32 *>(_lwDataBlockMgrCreateBlock(pMgr, 5, fpRecall));
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pData) % 8, 0u);
        *pData = i;
    }
    EXPECT_EQ(pMgr->m_uNumBlocks, 7u);
    EXPECT_EQ(pMgr->m_uOffsetsCapacity, 10u);
    // Each block is an 8-byte callback plus 5 data bytes rounded up to 8, so 16 in all, and block
    // 3 starts at offset 48.
    EXPECT_EQ(pMgr->m_uUsed, 7u * 16u);
    EXPECT_EQ(pMgr->m_puOffsets[3], 48u);
    _lwDataBlockMgrRecallBlocks(pMgr, 1);
    _lwDataBlockMgrRecallBlocks(pMgr, 0);
    EXPECT_EQ(s_Recalled, (std::vector<LwInt32>{0, 1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1, 0}));

    _lwDataBlockMgrEmptyBlocks(pMgr);
    EXPECT_EQ(pMgr->m_uUsed, 0u);
    EXPECT_EQ(pMgr->m_uNumBlocks, 0u);
    EXPECT_EQ(pMgr->m_uHighWater, 112u);
    ASSERT_NE(_lwDataBlockMgrCreateBlock(pMgr, 8, fpRecall), nullptr);
    // Together with the emptying above, these 62 make 63, one short of the wrap. The high-water
    // mark stays at 112, since the later block used only 16 bytes.
    for (int i = 1; i < 63; ++i) {
        _lwDataBlockMgrEmptyBlocks(pMgr);
    }
    EXPECT_EQ(pMgr->m_uCapacity, 112u);  // not yet the 64th emptying
    ASSERT_NE(_lwDataBlockMgrCreateBlock(pMgr, 8, fpRecall), nullptr);
    _lwDataBlockMgrEmptyBlocks(pMgr);  // wraps: 112 > 1.5 x 112? no
    EXPECT_EQ(pMgr->m_uCapacity, 112u);
    // The mark restarts at every wrap, so the next 64 emptyings are judged only by their own use.
    EXPECT_EQ(pMgr->m_uHighWater, 0u);
    ASSERT_NE(_lwDataBlockMgrCreateBlock(pMgr, 8, fpRecall), nullptr);
    // Only the first of these rounds holds data, 16 bytes, and the 64th compares the capacity with
    // that peak.
    for (int i = 0; i < 64; ++i) {
        _lwDataBlockMgrEmptyBlocks(pMgr);
    }
    EXPECT_EQ(pMgr->m_uCapacity, 16u);  // 112 > 1.5 x 16: back to the high-water mark
    // A whole cycle without blocks leaves a mark of 0, so the buffer itself is released.
    for (int i = 0; i < 64; ++i) {
        _lwDataBlockMgrEmptyBlocks(pMgr);
    }
    EXPECT_EQ(pMgr->m_uCapacity, 0u);
    EXPECT_EQ(pMgr->m_pData, nullptr);
    EXPECT_TRUE(_lwDataBlockMgrDestroy(pMgr));
}

TEST(LwDataBlockMgr, FailedGrowthRecordsAndKeepsTheBlocks) {
    LwTestEngine engine;
    LwDataBlockMgr *pMgr = _lwDataBlockMgrCreate();
    ASSERT_NE(_lwDataBlockMgrCreateBlock(pMgr, 8, nullptr), nullptr);
    // Resetting the count makes the next memory request number 1, the one chosen to fail. The
    // 64-byte block needs it, since it does not fit behind the 16 bytes in use.
    LwTestMemory::s_iCount = 0;
    LwTestMemory::s_iFailAt = 1;
    EXPECT_EQ(_lwDataBlockMgrCreateBlock(pMgr, 64, nullptr), nullptr);
    LwTestMemory::s_iFailAt = 0;
    LwError error;
    LwErrorGet(&error);
    EXPECT_EQ(error.m_iErrorCode, E_LW_NOMEM);
    EXPECT_EQ(pMgr->m_uNumBlocks, 1u);
    EXPECT_EQ(pMgr->m_uUsed, 16u);
    _lwDataBlockMgrRecallBlocks(pMgr, 1);  // a null callback is skipped
    // With the 8-byte callback and the 16 bytes already used the total would be 0x80000008, past
    // the signed 32-bit range.
    EXPECT_EQ(_lwDataBlockMgrCreateBlock(pMgr, 0x7FFFFFF0, nullptr), nullptr);
    EXPECT_TRUE(_lwDataBlockMgrDestroy(pMgr));
}

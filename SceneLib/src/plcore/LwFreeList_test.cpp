// Free lists with the real allocator (engine flags 0) and the bypass (flags 1).

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SceneLib/src/LwTestHost.h"

namespace {

// Reads the bitmap of the front block, right behind its links. The list must have a block, or this
// would look behind the sentinel.
LwUInt8 *BitmapOf(LwFreeList *pList) {
    return reinterpret_cast<LwUInt8 *>(pList->m_lBlockList.m_pNext) + sizeof(LwLLLink);
}

LwInt32 CountBlocks(const LwFreeList *pList) {
    LwInt32 iCount = 0;
    for (const LwLLLink *p = pList->m_lBlockList.m_pNext; p != &pList->m_lBlockList; p = p->m_pNext) {
        ++iCount;
    }
    return iCount;
}

bool Filled(const void *pEntry, LwUInt8 uByte, size_t uSize) {
    const auto *p = static_cast<const LwUInt8 *>(pEntry);
    for (size_t i = 0; i < uSize; ++i) {
        if (p[i] != uByte) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(LwFreeList, EntrySizeFollowsTheAlignment) {
    LwTestEngine engine(0);
    struct Case {
        LwInt32 iSize;
        LwInt32 iAlignment;
        LwUInt32 uEntrySize;
        LwUInt32 uAlignment;
    };
    // Covers rounding up (10 at 8 gives 16), the default alignment of 4 for 0 (10 becomes 12),
    // exact fits, and 12, which is not a power of two.
    const Case cases[] = {{10, 8, 16, 8}, {10, 0, 12, 4}, {16, 16, 16, 16}, {1, 4, 4, 4}, {13, 1, 13, 1}, {7, 12, 12, 12}};
    for (const Case &c : cases) {
        // Replaces the diagnostic, so that the comparison below cannot see the alignment warning
        // of an earlier case.
        _lwdbsprintf("-");
        LwFreeList *pList = _lwFreeListCreate(c.iSize, 10, c.iAlignment, 0x30000, "here", 7);
        ASSERT_NE(pList, nullptr);
        EXPECT_EQ(pList->m_uEntrySize, c.uEntrySize) << c.iSize << "@" << c.iAlignment;
        EXPECT_EQ(pList->m_uAlignment, c.uAlignment);
        EXPECT_EQ(pList->m_uEntrySizeRequested, LwUInt32(c.iSize));
        // Ten entries need ten bits: (10 + 7) / 8 = 2 bytes.
        EXPECT_EQ(pList->m_uHeapSize, 2u);
        EXPECT_EQ(pList->m_uFlags, 2u);
        EXPECT_STREQ(pList->m_pFileCreate, "here");
        EXPECT_EQ(pList->m_iLineCreate, 7);
        EXPECT_EQ(std::string(_lwdbGetDiagnostic()) == "unspecified alignment, defaulting to 4, might be wasting space",
                  c.iAlignment == 0);
        // Entries land on the alignment, the block has the documented size.
        LwTestMemory::s_Requests.clear();
        void *pEntry = LwFreeListAlloc(pList, 0x30123);
        ASSERT_EQ(LwTestMemory::s_Requests.size(), 1u);
        // For the first case 2 + 10 * 16 + 8 + 15 = 185 bytes. The next check shows that the
        // allocation's own hint reaches the allocator whole, not the one given at creation.
        EXPECT_EQ(LwTestMemory::s_Requests[0].m_uSize, 2 + 10 * c.uEntrySize + c.uAlignment + 15);
        EXPECT_EQ(LwTestMemory::s_Requests[0].m_uHint, 0x30123u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pEntry) % c.uAlignment, 0u);
        EXPECT_TRUE(LwFreeListDestroy(pList));
    }
}

TEST(LwFreeList, RefusesSizesThatCannotMakeABlock) {
    LwTestEngine engine(0);
    struct Case {
        LwInt32 iSize, iPerBlock;
    };
    // The first four fail as zero or negative. The last two are positive but need more than 2^31
    // bytes for one block, which shows only when the product is formed in 64 bits.
    const Case cases[] = {{0, 4}, {-4, 4}, {8, 0}, {8, -1}, {0x7FFFFFF0, 2}, {64, 0x7FFFFFFF}};
    for (const Case &c : cases) {
        LwError error;
        // Empties the record, because a pending error would hide the one this case should produce.
        LwErrorGet(&error);
        EXPECT_EQ(_lwFreeListCreate(c.iSize, c.iPerBlock, 4, 0, "", 0), nullptr) << c.iSize << " x " << c.iPerBlock;
        LwErrorGet(&error);
        EXPECT_EQ(error.m_iErrorCode, E_LW_BADPARAM);
    }
}

TEST(LwFreeList, AllocationFillsAndUsesTheBitmapMostSignificantBitFirst) {
    LwTestEngine engine(0);
    // Six bytes at alignment 4 become entries of 8, leaving two bytes of padding that tell the
    // requested size from the rounded one.
    LwFreeList *pList = _lwFreeListCreate(6, 10, 4, 0x30000, "", 0);
    std::vector<LwUInt8 *> entries;
    for (int i = 0; i < 10; ++i) {
        entries.push_back(static_cast<LwUInt8 *>(LwFreeListAlloc(pList, 0)));
        EXPECT_TRUE(Filled(entries.back(), 0xDD, 8));
    }
    EXPECT_EQ(CountBlocks(pList), 1);
    EXPECT_EQ(BitmapOf(pList)[0], 0xFF);
    // Entries 8 and 9 take the two top bits of the second byte: 0x80 | 0x40 = 0xC0.
    EXPECT_EQ(BitmapOf(pList)[1], 0xC0);
    for (int i = 1; i < 10; ++i) {
        EXPECT_EQ(entries[i] - entries[i - 1], 8);
    }
    ASSERT_EQ(LwFreeListFree(pList, entries[3]), pList);
    // Entry 3 has the mask 0x80 >> 3 = 0x10, and 0xFF without it is 0xEF.
    EXPECT_EQ(BitmapOf(pList)[0], 0xEF);
    EXPECT_TRUE(Filled(entries[3], 0xEE, 6));  // the requested size only
    EXPECT_EQ(entries[3][6], 0xDD);
    // The same address comes back because bit 3 is the only clear one among the ten.
    EXPECT_EQ(LwFreeListAlloc(pList, 0), entries[3]);  // first clear bit

    void *pEleventh = LwFreeListAlloc(pList, 0);  // a second block, in front
    EXPECT_EQ(CountBlocks(pList), 2);
    EXPECT_EQ(BitmapOf(pList)[0], 0x80);
    EXPECT_EQ(LwFreeListFree(pList, pEleventh), pList);
    EXPECT_EQ(CountBlocks(pList), 1);  // flags 2: released with its last entry
    EXPECT_TRUE(LwFreeListDestroy(pList));
}

TEST(LwFreeList, FreeChecksTheAddress) {
    LwTestEngine engine(0);
    LwFreeList *pList = _lwFreeListCreate(8, 8, 8, 0x30000, "", 0);
    // Stays in use for the rest of the test, so the block survives when other entries are freed.
    auto *pFirst = static_cast<LwUInt8 *>(LwFreeListAlloc(pList, 0));
    LwUInt8 aOutside[8];
    struct Case {
        void *pAddress;
        const char *pWhat;
    };
    // One past the last entry and the inside of an entry would index past the
    // bitmap or fill past the entry: both are refused like a foreign address.
    const Case cases[] = {{aOutside, "foreign"}, {pFirst + 8 * 8, "one past the end"}, {pFirst + 3, "inside"}};
    for (const Case &c : cases) {
        _lwdbsprintf("-");
        EXPECT_EQ(LwFreeListFree(pList, c.pAddress), nullptr) << c.pWhat;
        // Position 17 follows from the message's start: "Entry " is 6 characters, "0x" and eight
        // digits are 10, and a space is 1.
        EXPECT_EQ(std::string(_lwdbGetDiagnostic()).find("was not allocated from this FreeList"), 17u) << c.pWhat;
    }
    // The refused addresses must not have changed the bitmap; entry 0 is still the one in use.
    EXPECT_EQ(BitmapOf(pList)[0], 0x80);
    void *pSecond = LwFreeListAlloc(pList, 0);
    ASSERT_EQ(LwFreeListFree(pList, pSecond), pList);
    // The address is still found because pFirst keeps the block alive. Had the first free released
    // the block, the second would return null.
    EXPECT_EQ(LwFreeListFree(pList, pSecond), pList);  // a second free proceeds with a diagnostic
    EXPECT_NE(std::string(_lwdbGetDiagnostic()).find("was not previously allocated"), std::string::npos);
    EXPECT_EQ(CountBlocks(pList), 1);
    EXPECT_TRUE(LwFreeListDestroy(pList));
}

TEST(LwFreeList, FlagsCallerRecordsAndPreallocation) {
    LwTestEngine engine(0);
    LwFreeList record;
    size_t uRequests = LwTestMemory::s_Requests.size();
    // The block count of 4 does not lead to an allocation, as the unchanged number of requests and
    // the empty block list show.
    LwFreeList *pList = LwFreeListCreateAndPreallocateSpace(16, 4, 4, 4, &record, 0x30000);
    ASSERT_EQ(pList, &record);
    EXPECT_EQ(LwTestMemory::s_Requests.size(), uRequests);  // no block, no record allocated
    EXPECT_EQ(CountBlocks(pList), 0);
    // 3 is the static bit, 1, together with the bit that releases emptied blocks, 2.
    EXPECT_EQ(LwFreeListGetFlags(pList), 3u);
    EXPECT_EQ(_lwFreeListGetAllList()->m_pNext, &record.m_lLink);  // linked at the front

    LwFreeList *pOwned = LwFreeListCreateAndPreallocateSpace(16, 4, 4, 4, nullptr, 0x30000);
    EXPECT_EQ(LwFreeListGetFlags(pOwned), 2u);
    // Bit 1 is ignored, since it would make LwFreeListDestroy keep a record that it has to free.
    LwFreeListSetFlags(pOwned, 1);
    EXPECT_EQ(LwFreeListGetFlags(pOwned), 2u);
    LwFreeListSetFlags(pOwned, 0x10);
    EXPECT_EQ(LwFreeListGetFlags(pOwned), 0x12u);
    EXPECT_TRUE(LwFreeListDestroy(pOwned));

    LwFreeListAlloc(pList, 0);
    // The record is a local variable, so it must leave the global list before the test returns.
    EXPECT_TRUE(LwFreeListDestroy(pList));  // frees the block, keeps the record
    EXPECT_EQ(CountBlocks(&record), 0);
    EXPECT_NE(_lwFreeListGetAllList()->m_pNext, &record.m_lLink);
}

TEST(LwFreeList, PurgeReleasesEmptyBlocksOnly) {
    LwTestEngine engine(0);
    // With two entries per block, a and b fill the first block and c opens a second.
    LwFreeList *pList = _lwFreeListCreate(24, 2, 8, 0x30000, "", 0);
    EXPECT_EQ(LwFreeListPurge(pList), 0);
    pList->m_uFlags = 0;  // keep emptied blocks: nothing else can clear bit 1
    void *a = LwFreeListAlloc(pList, 0);
    void *b = LwFreeListAlloc(pList, 0);
    void *c = LwFreeListAlloc(pList, 0);  // second block
    LwFreeListFree(pList, a);
    LwFreeListFree(pList, b);
    ASSERT_EQ(CountBlocks(pList), 2);
    EXPECT_EQ(LwFreeListPurge(pList), 24);
    EXPECT_EQ(CountBlocks(pList), 1);
    // The flags are 0, so freeing c leaves its empty block in place for the purge over all lists
    // that follows.
    EXPECT_EQ(LwFreeListFree(pList, c), pList);  // the used block was kept
    EXPECT_EQ(LwFreeListPurgeAllFreeLists(), 24);
    EXPECT_EQ(CountBlocks(pList), 0);
    EXPECT_TRUE(LwFreeListDestroy(pList));
}

TEST(LwFreeList, PurgePutsEachKeptBlockBackAtTheFront) {
    LwTestEngine engine(0);
    LwFreeList *pList = _lwFreeListCreate(8, 1, 8, 0x30000, "", 0);   // one entry per block
    // Without the release flag, freeing b leaves an empty block in the middle for the purge to
    // remove.
    pList->m_uFlags = 0;
    void *a = LwFreeListAlloc(pList, 0);
    void *b = LwFreeListAlloc(pList, 0);
    void *c = LwFreeListAlloc(pList, 0);
    void *d = LwFreeListAlloc(pList, 0);
    LwFreeListFree(pList, b);
    auto blocks = [&] {
        std::vector<const LwLLLink *> order;
        for (const LwLLLink *p = pList->m_lBlockList.m_pNext; p != &pList->m_lBlockList; p = p->m_pNext)
            order.push_back(p);
        return order;
    };
    std::vector<const LwLLLink *> before = blocks();   // newest first: d, c, b, a
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(LwFreeListPurge(pList), 8);
    // The purge visits d, c, b, a, frees b and puts each other block at the front: d, then c, d,
    // then a, c, d. Indexes 3, 1 and 0 of the old order name a, c and d.
    EXPECT_EQ(blocks(), (std::vector<const LwLLLink *>{before[3], before[1], before[0]}));   // a, c, d
    for (void *p : {a, c, d})
        LwFreeListFree(pList, p);
    EXPECT_TRUE(LwFreeListDestroy(pList));
}

TEST(LwFreeList, ForAllUsedVisitsInUseEntriesAndAllowsFreeing) {
    LwTestEngine engine(0);
    LwFreeList *pList = _lwFreeListCreate(8, 3, 8, 0x30000, "", 0);
    // A list without blocks returns itself and never calls the callback.
    EXPECT_EQ(LwFreeListForAllUsed(pList, [](void *, void *) { FAIL(); }, nullptr), pList);
    std::vector<void *> entries;
    // Seven entries at three per block make three blocks, the last with a single entry.
    for (int i = 0; i < 7; ++i) {
        entries.push_back(LwFreeListAlloc(pList, 0));
    }
    LwFreeListFree(pList, entries[1]);
    // Carries both the list and the result through the callback's data pointer, as a lambda with
    // captures would not convert to a function pointer.
    struct Visit {
        LwFreeList *pList;
        std::set<void *> seen;
    } visit{pList, {}};
    auto fpFreeIt = [](void *pEntry, void *pData) {
        auto *pVisit = static_cast<Visit *>(pData);
        pVisit->seen.insert(pEntry);
        // Freeing a block's last entry releases that block in the middle of the walk, which the
        // copied bitmap and the saved next link must withstand.
        LwFreeListFree(pVisit->pList, pEntry);
    };
    EXPECT_EQ(LwFreeListForAllUsed(pList, fpFreeIt, &visit), pList);
    EXPECT_EQ(visit.seen.size(), 6u);
    EXPECT_EQ(visit.seen.count(entries[1]), 0u);
    EXPECT_EQ(CountBlocks(pList), 0);  // every block emptied and released on the way
    EXPECT_TRUE(LwFreeListDestroy(pList));
}

TEST(LwFreeList, OffBypassesTheBlocksButKeepsTheRecords) {
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF);
    LwFreeList *pList = _lwFreeListCreate(10, 8, 8, 0x30000, "", 0);
    ASSERT_NE(pList, nullptr);
    // Cleared after the creation, so the request for the list's record is not counted.
    LwTestMemory::s_Requests.clear();
    void *pEntry = LwFreeListAlloc(pList, 0x30777);
    ASSERT_EQ(LwTestMemory::s_Requests.size(), 1u);
    // The bypass asks for the rounded entry size: 10 bytes at alignment 8 give 16.
    EXPECT_EQ(LwTestMemory::s_Requests[0].m_uSize, 16u);
    EXPECT_EQ(LwTestMemory::s_Requests[0].m_uHint, 0x30777u);
    EXPECT_EQ(CountBlocks(pList), 0);
    EXPECT_EQ(LwFreeListFree(pList, pEntry), pList);
    // The entry went straight back to the allocator instead of being marked free in a block.
    EXPECT_EQ(LwTestMemory::s_Live.count(pEntry), 0u);
    EXPECT_TRUE(LwFreeListDestroy(pList));
}

TEST(LwFreeList, MemoryCloseDestroysForgottenLists) {
    for (LwUInt32 uFlags : {0u, 1u}) {
        {
            // The inner scope ends the engine before the checks. The list is never destroyed here,
            // so shutting down has to release its block and record.
            LwTestEngine engine(uFlags);
            LwFreeList *pList = _lwFreeListCreate(32, 4, 8, 0x30000, "", 0);
            if (uFlags == 0) {
                // Entries live in the list's blocks only while free lists are on.
                LwFreeListAlloc(pList, 0);
                LwFreeListAlloc(pList, 0);
            }
        }
        EXPECT_TRUE(LwTestMemory::s_Live.empty()) << LwTestMemory::s_Live.size() << " flags " << uFlags;
    }
    // The shared pointers must be null again, or the next engine would use lists whose memory is
    // gone.
    EXPECT_EQ(_masterFreeListPtr, nullptr);
    EXPECT_EQ(_LwSListFreeList, nullptr);
}

TEST(LwMemory, DefaultsAndLastAllocation) {
    // Null in place of memory functions selects the library's own defaults, which the checks below
    // name.
    ASSERT_TRUE(LwEngineInit(nullptr, 0, 0));
    LwMemoryFunctions *pFuncs = LwOsGetMemoryInterface();
    EXPECT_EQ(pFuncs->m_fpMalloc, HMalloc);
    EXPECT_EQ(pFuncs->m_fpRealloc, HRealloc);
    EXPECT_EQ(pFuncs->m_fpCalloc, HCalloc);
    // Keep this call and the following line adjacent, with nothing inserted between them: the
    // expected line number is computed as __LINE__ - 1.
    void *p = LwMalloc(10, 0);
    const LwUInt32 uLine = __LINE__ - 1;
    EXPECT_NE(std::string(LwMemoryGetLastAllocFile()).find("LwFreeList_test.cpp"), std::string::npos);
    EXPECT_EQ(LwMemoryGetLastAllocLine(), uLine);
    // Another thread's allocations are its own to ask about.
    LwUInt32 uOtherLine = 0;
    // Joined in the same statement, so uOtherLine is written before it is read. The file and line
    // are passed explicitly to give this thread a value that cannot be mistaken for the main
    // thread's.
    std::thread([&] {
        LwFree(LwMalloc(4, 0, "other.cpp", 7));
        uOtherLine = LwMemoryGetLastAllocLine();
    }).join();
    EXPECT_EQ(uOtherLine, 7u);
    EXPECT_EQ(LwMemoryGetLastAllocLine(), uLine);
    // The block may move, so the result has to replace p before it is freed.
    p = LwRealloc(p, 100, 0);
    auto *pZero = static_cast<LwUInt8 *>(LwCalloc(4, 4, 0));
    EXPECT_TRUE(Filled(pZero, 0, 16));
    LwFree(p);
    LwFree(pZero);
    EXPECT_TRUE(LwEngineTerm());

    // The second function is missing, so initialisation must refuse the table and leave the engine
    // status at 0.
    const LwMemoryFunctions incomplete = {LwTestMemory::Malloc, nullptr, LwTestMemory::Realloc, LwTestMemory::Calloc};
    EXPECT_FALSE(LwEngineInit(&incomplete, 0, 0));
    EXPECT_EQ(staticGlobals.m_iEngineStatus, 0);
}

// The resource arena: least-recently-used eviction, frame ageing, usage and
// the arena size before and after the module opens.

#include "SceneLib/src/plcore/LwResources.h"

#include <gtest/gtest.h>

#include <vector>

#include "SceneLib/src/LwTestHost.h"

namespace {

// Checks which entries the arena evicts, in which order, and what its callers see when a request
// is refused. Each test starts an engine, gives the arena a small limit where eviction matters,
// and allocates entries whose sizes make the sums easy to follow. Evictions are seen in two ways:
// the owner's pointer turns null, and the destroy callback adds the entry's size to a shared list.
// That list outlives each test, so tests that read it clear it first.
std::vector<LwInt32> g_Destroyed;
// The size stands in for the entry's identity, which is why the entries within a test have
// different sizes.
void NoteDestroy(LwResEntry *pEntry) { g_Destroyed.push_back(pEntry->m_iSize); }

LwError TakeErrorResources() {
    LwError error;
    LwErrorGet(&error);
    return error;
}

// Its own address is passed as the owner and the address of pEntry as the back reference, so a
// null pEntry shows that the arena freed the entry.
struct Owner {
    LwResEntry *pEntry = nullptr;
};

}  // namespace

TEST(LwResources, EvictsTheOlderListTailFirst) {
    LwTestEngine engine;
    ASSERT_TRUE(LwResourcesSetArenaSize(100));
    Owner older, current, extra;
    g_Destroyed.clear();
    ASSERT_NE(LwResourcesAllocateResEntry(&older, &older.pEntry, 60, NoteDestroy), nullptr);
    // Moves the entry of 60 to the older list, making it the first candidate for eviction.
    _lwResourcesPurge();
    ASSERT_NE(LwResourcesAllocateResEntry(&current, &current.pEntry, 30, NoteDestroy), nullptr);
    // 60 + 30 + 20 = 110 exceeds 100, and dropping the 60 leaves 50, so one eviction is enough.
    LwResEntry *pEntry = LwResourcesAllocateResEntry(&extra, &extra.pEntry, 20, NoteDestroy);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(extra.pEntry, pEntry);
    EXPECT_EQ(pEntry->m_pOwner, &extra);
    EXPECT_EQ(older.pEntry, nullptr);
    EXPECT_EQ(g_Destroyed, std::vector<LwInt32>{60});
    // Only the 30 and the 20 belong to this frame; the evicted 60 had already aged and is not
    // added.
    EXPECT_EQ(LwResourcesGetArenaUsage(), 50u);
    EXPECT_EQ(LwTestMemory::s_Requests.back().m_uHint, 0x3040Bu);
    EXPECT_EQ(LwTestMemory::s_Requests.back().m_uSize, sizeof(LwResEntry) + 20);
}

TEST(LwResources, EvictsThisFramesLeastRecentWhenNothingIsOlder) {
    LwTestEngine engine;
    ASSERT_TRUE(LwResourcesSetArenaSize(100));
    Owner a, b, c;
    g_Destroyed.clear();
    LwResourcesAllocateResEntry(&a, &a.pEntry, 60, NoteDestroy);
    LwResourcesAllocateResEntry(&b, &b.pEntry, 30, NoteDestroy);
    // Without this call a would be the tail and would be evicted instead.
    LwResourcesUseResEntry(a.pEntry);  // b is now the least recent
    ASSERT_NE(LwResourcesAllocateResEntry(&c, &c.pEntry, 20, NoteDestroy), nullptr);
    EXPECT_EQ(b.pEntry, nullptr);
    EXPECT_EQ(g_Destroyed, std::vector<LwInt32>{30});
    // The result of 110 is above the limit of 100, which shows how much the frame really wanted.
    EXPECT_EQ(LwResourcesGetArenaUsage(), 30u + 60u + 20u);  // evicted while in use counts this frame
    _lwResourcesPurge();
    // Ageing moves the two survivors to the older list and clears the evicted bytes, so nothing
    // counts for the new frame.
    EXPECT_EQ(LwResourcesGetArenaUsage(), 0u);
}

TEST(LwResources, RefusesWhatCannotFit) {
    LwTestEngine engine;
    ASSERT_TRUE(LwResourcesSetArenaSize(100));
    Owner owner;
    // A non-null dummy that is never followed; it only makes the clearing of the pointer visible.
    owner.pEntry = reinterpret_cast<LwResEntry *>(&owner);
    TakeErrorResources();
    // The arena is empty and 150 exceeds the limit of 100, so there is nothing to evict that would
    // help.
    EXPECT_EQ(LwResourcesAllocateResEntry(&owner, &owner.pEntry, 150, nullptr), nullptr);
    EXPECT_EQ(owner.pEntry, nullptr);
    LwError error = TakeErrorResources();
    EXPECT_EQ(error.m_iErrorCode, E_LW_INSUFFICIENTRESOURCES);
    EXPECT_EQ(error.m_iPluginID, lwCOREPLUGINID);

    owner.pEntry = reinterpret_cast<LwResEntry *>(&owner);
    EXPECT_EQ(LwResourcesAllocateResEntry(&owner, &owner.pEntry, -4, nullptr), nullptr);
    EXPECT_EQ(owner.pEntry, nullptr);
    EXPECT_EQ(TakeErrorResources().m_iErrorCode, E_LW_BADPARAM);

    // Restarting the count makes the next memory request the failing one. The size of 10 fits, so
    // the call gets past the room check and reaches the allocator.
    LwTestMemory::s_iCount = 0;
    LwTestMemory::s_iFailAt = 1;
    EXPECT_EQ(LwResourcesAllocateResEntry(&owner, nullptr, 10, nullptr), nullptr);
    LwTestMemory::s_iFailAt = 0;
    EXPECT_EQ(TakeErrorResources().m_iErrorCode, E_LW_NOMEM);
    // The failed entry was never linked or counted.
    EXPECT_EQ(LwResourcesGetArenaUsage(), 0u);

    // A size that wraps the running total past the sign bit still cannot fit:
    // refused, not handed to the allocator (made to fail here, so a wrapped
    // check shows as E_LW_NOMEM).
    Owner held;
    ASSERT_NE(LwResourcesAllocateResEntry(&held, &held.pEntry, 16, nullptr), nullptr);
    owner.pEntry = reinterpret_cast<LwResEntry *>(&owner);
    LwTestMemory::s_iCount = 0;
    LwTestMemory::s_iFailAt = 1;
    // 16 + 0x7FFFFFF8 = 0x80000008, which is negative as a signed 32-bit number and would look
    // smaller than 100. Summed in 64 bits, it is over the limit.
    EXPECT_EQ(LwResourcesAllocateResEntry(&owner, &owner.pEntry, 0x7FFFFFF8, nullptr), nullptr);
    LwTestMemory::s_iFailAt = 0;
    EXPECT_EQ(TakeErrorResources().m_iErrorCode, E_LW_INSUFFICIENTRESOURCES);
    EXPECT_EQ(owner.pEntry, nullptr);
    EXPECT_EQ(held.pEntry, nullptr);  // evicted while trying
}

TEST(LwResources, PurgeAgesTheFrameAndEmptyingNotifiesOlderFirst) {
    LwTestEngine engine;
    Owner a, b, c;
    g_Destroyed.clear();
    LwResourcesAllocateResEntry(&a, &a.pEntry, 1, NoteDestroy);
    _lwResourcesPurge();
    LwResourcesAllocateResEntry(&b, &b.pEntry, 2, NoteDestroy);
    LwResourcesAllocateResEntry(&c, &c.pEntry, 3, NoteDestroy);
    // Counts 2 + 3; the entry of size 1 aged with the purge before them.
    EXPECT_EQ(LwResourcesGetArenaUsage(), 5u);
    _lwResourcesPurge();  // older list now: c, b, a
    EXPECT_EQ(LwResourcesGetArenaUsage(), 0u);
    // Takes b out of the middle of the older list, leaving c, a there and b alone in the current
    // frame.
    LwResourcesUseResEntry(b.pEntry);
    EXPECT_EQ(LwResourcesGetArenaUsage(), 2u);
    EXPECT_TRUE(LwResourcesEmptyArena());
    // The older list goes first from its front, giving 3 and then 1, and the current frame's 2
    // follows.
    EXPECT_EQ(g_Destroyed, (std::vector<LwInt32>{3, 1, 2}));
    EXPECT_EQ(a.pEntry, nullptr);
    EXPECT_EQ(b.pEntry, nullptr);
    EXPECT_EQ(LwResourcesGetArenaUsage(), 0u);
}

TEST(LwResources, FreeingAnEntryOutsideOrInsideTheArena) {
    LwTestEngine engine;
    Owner a;
    LwResEntry *pEntry = LwResourcesAllocateResEntry(&a, &a.pEntry, 8, nullptr);
    EXPECT_TRUE(LwResourcesFreeResEntry(pEntry));
    EXPECT_EQ(a.pEntry, nullptr);
    // Freeing unlinks the entry, so its 8 bytes leave the usage and are not counted as evicted.
    EXPECT_EQ(LwResourcesGetArenaUsage(), 0u);
    Owner b;
    // The limit is inclusive: a request equal to the free space passes without any eviction.
    ASSERT_NE(LwResourcesAllocateResEntry(&b, &b.pEntry, 0x800000, nullptr), nullptr);  // the whole arena: fits
}

TEST(LwResources, ArenaSizeBeforeAndAfterOpen) {
    // The engine is left unopened here, so the size is set while the arena has no globals yet.
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    EXPECT_TRUE(LwResourcesSetArenaSize(1234));
    EXPECT_EQ(LwEngineInstance->m_uResArenaInitSize, 1234u);
    ASSERT_TRUE(engine.Open());
    ASSERT_TRUE(engine.Start());
    EXPECT_EQ(LwResourcesGetArenaSize(), 1234u);

    Owner a, b;
    LwResourcesAllocateResEntry(&a, &a.pEntry, 700, nullptr);
    // 700 + 700 = 1400 exceeds 1234, so the first entry has to go.
    LwResourcesAllocateResEntry(&b, &b.pEntry, 700, nullptr);
    EXPECT_EQ(a.pEntry, nullptr);  // evicted to make room
    // Shrinking evicts at once: the 700 still held is one byte too many.
    EXPECT_TRUE(LwResourcesSetArenaSize(699));
    EXPECT_EQ(b.pEntry, nullptr);
    EXPECT_EQ(LwResourcesGetArenaSize(), 699u);
    // Read as signed, the limit is -2147483648, which even an empty arena exceeds, so the call
    // reports failure.
    EXPECT_FALSE(LwResourcesSetArenaSize(0x80000000u));  // negative as a signed size: nothing can fit
}

TEST(LwResources, ArenaCallsOutsideTheStartedEngineAreRefused) {
    {
        // The inner scope ends this engine's life before the checks, so they run after the arena
        // has been opened and closed once.
        LwTestEngine engine;
        ASSERT_TRUE(engine.m_bStart);
    }
    TakeErrorResources();
    Owner owner;
    owner.pEntry = reinterpret_cast<LwResEntry *>(&owner);
    EXPECT_EQ(LwResourcesGetArenaUsage(), 0u);   // after a full cycle
    EXPECT_EQ(TakeErrorResources().m_iErrorCode, E_LW_BADENGINESTATE);
    EXPECT_EQ(LwResourcesGetArenaSize(), 0u);
    EXPECT_EQ(TakeErrorResources().m_iErrorCode, E_LW_BADENGINESTATE);
    // The refusal comes before any globals are read, and the owner's dummy pointer is still
    // cleared.
    EXPECT_EQ(LwResourcesAllocateResEntry(&owner, &owner.pEntry, 8, nullptr), nullptr);
    EXPECT_EQ(owner.pEntry, nullptr);
    EXPECT_FALSE(LwResourcesEmptyArena());
    _lwResourcesPurge();   // nothing to age
    LwTestEngine opened(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(opened.Open());
    // The arena opens when the engine starts, so opening the engine alone is not enough.
    EXPECT_EQ(LwResourcesGetArenaUsage(), 0u);   // opened, not started
    EXPECT_EQ(TakeErrorResources().m_iErrorCode, E_LW_BADENGINESTATE);
}

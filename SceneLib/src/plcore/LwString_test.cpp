// String helpers of the engine's string table, paths and time; simple lists.

#include "SceneLib/src/plcore/LwString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SceneLib/src/LwTestHost.h"

// Checks the string, path and time helpers by direct calls, without an engine; the table test
// fills a local table instead of the engine's. The list tests each start an LwTestEngine first and
// read the list's own fields to follow its capacity. Through LwTestMemory they look at the hint of
// an allocation request or make allocations fail.
TEST(LwString, CaseInsensitiveCompare) {
    struct Case {
        const LwChar *pA;
        const LwChar *pB;
        LwInt32 iExpected;
    };
    // "ABC" against "abd" gives 'c' - 'd' = -1 after folding. '[' comes right after 'Z', so it
    // catches a folding range that is one too wide.
    const Case cases[] = {
        {"abc", nullptr, 0}, {nullptr, "abc", 0}, {"ABC", "abd", -1}, {"ABC", "abc", 0},
        {"abc", "ab", 'c'},  {"[", "a", '[' - 'a'}, {"", "", 0},        {"Zq", "zQ", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StrICmp(c.pA, c.pB), c.iExpected) << (c.pA ? c.pA : "null") << " " << (c.pB ? c.pB : "null");
    }
}

TEST(LwString, FindCharactersAndChangeCase) {
    const LwChar *pText = "a/b/c";
    EXPECT_EQ(StrChr(pText, '/'), pText + 1);
    EXPECT_EQ(StrRChr(pText, '/'), pText + 3);
    EXPECT_EQ(StrChr(pText, 0), pText + 5);
    EXPECT_EQ(StrRChr(pText, 0), pText + 5);
    EXPECT_EQ(StrChr(pText, 'x'), nullptr);
    EXPECT_EQ(StrRChr(pText, 'x'), nullptr);

    // A writable array, because the case functions change the text in place; StrLwr therefore
    // starts from the upper-case result, not from the mixed text.
    LwChar aText[] = "MiXed 9_z";
    EXPECT_STREQ(StrUpr(aText), "MIXED 9_Z");
    EXPECT_STREQ(StrLwr(aText), "mixed 9_z");
    EXPECT_EQ(StrUpr(nullptr), nullptr);
    EXPECT_EQ(StrLwr(nullptr), nullptr);
}

TEST(LwString, TableHoldsTheLibraryFunctions) {
    LwStringFunctions table;
    // Cleared first so that a slot left unfilled compares as null and not as stray stack contents.
    memset(&table, 0, sizeof(table));
    _lwStringFillTable(&table);
    EXPECT_EQ(table.m_fpStrICmp, StrICmp);
    EXPECT_EQ(table.m_fpStrChr, StrChr);
    EXPECT_EQ(table.m_fpStrRChr, StrRChr);
    EXPECT_EQ(table.m_fpStrUpr, StrUpr);
    EXPECT_EQ(table.m_fpStrLwr, StrLwr);
    LwChar aBuffer[16];
    table.m_fpSprintf(aBuffer, "%d-%s", 7, "x");
    EXPECT_STREQ(aBuffer, "7-x");
    EXPECT_EQ(table.m_fpStrlen("abcd"), 4u);
    int i = 0;
    EXPECT_EQ(table.m_fpSscanf("42", "%d", &i), 1);
    EXPECT_EQ(i, 42);
}

TEST(LwString, AbsolutePaths) {
    struct Case {
        const LwChar *pPath;
        LwBool bAbsolute;
    };
    // A drive letter and colon are enough without a backslash, as in "C:data". "C" and "" check
    // that short texts end the test early, and "1:x" that a digit is no drive.
    const Case cases[] = {{"C:data", 1}, {"z:\\x", 1}, {"\\data", 1}, {"/data", 0},
                          {"data", 0},   {"1:x", 0},  {"", 0},        {"C", 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(_lwpathisabsolute(c.pPath), c.bAbsolute) << c.pPath;
    }
}

TEST(LwString, CurrentTimeFitsOrFails) {
    LwChar aBuffer[64];
    ASSERT_EQ(_lwgetcurrenttime(aBuffer, sizeof(aBuffer)), aBuffer);
    size_t uLength = strlen(aBuffer);
    EXPECT_EQ(uLength, 25u);  // "Www Mmm dd hh:mm:ss yyyy\n"
    EXPECT_EQ(aBuffer[uLength - 1], '\n');
    // Only two bytes long although 26 is passed as its size: this works because the refusal comes
    // before any write, which the 'q' check confirms.
    LwChar aSmall[2] = {'q', 'q'};
    EXPECT_EQ(_lwgetcurrenttime(aSmall, 26), nullptr);  // the text is not shorter than size - 1
    EXPECT_EQ(_lwgetcurrenttime(aSmall, 0), nullptr);
    EXPECT_EQ(aSmall[0], 'q');
}

TEST(LwSList, GrowsByAQuarterAndKeepsOrder) {
    LwTestEngine engine;
    ASSERT_TRUE(engine.m_bStart);
    LwSList *pList = _lwSListCreate(sizeof(LwInt32), 0x30000);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(_lwSListGetArray(pList), nullptr);
    std::vector<LwInt32> capacities;
    for (LwInt32 i = 0; i < 15; ++i) {
        auto *pEntry = static_cast<LwInt32 *>(_lwSListGetNewEntry(pList, 0x30000));
        ASSERT_NE(pEntry, nullptr);
        *pEntry = i;
        // Notes the capacity only when it changes, so the vector holds one number per growth step.
        if (capacities.empty() || capacities.back() != pList->m_iCapacity) {
            capacities.push_back(pList->m_iCapacity);
        }
    }
    // One entry at a time, the capacity grows by a quarter rounded down, but by at least 1: 4 to
    // 5, 7 to 8, 8 to 10, 10 to 12, 12 to 15.
    EXPECT_EQ(capacities, (std::vector<LwInt32>{1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15}));
    EXPECT_EQ(_lwSListGetNumEntries(pList), 15);
    EXPECT_EQ(static_cast<LwInt32 *>(_lwSListGetEnd(pList)) - static_cast<LwInt32 *>(_lwSListGetBegin(pList)), 15);

    // Entry i holds the value i, so removing index 3 moves 4 into its place and leaves 14 at index
    // 13. With 14 entries left, index 14 is the first one out of range.
    EXPECT_TRUE(_lwSListDestroyEntry(pList, 3));
    EXPECT_FALSE(_lwSListDestroyEntry(pList, 14));  // out of range: nothing moves
    EXPECT_FALSE(_lwSListDestroyEntry(pList, -1));
    ASSERT_EQ(_lwSListGetNumEntries(pList), 14);
    EXPECT_EQ(*static_cast<LwInt32 *>(_lwSListGetEntry(pList, 2)), 2);
    EXPECT_EQ(*static_cast<LwInt32 *>(_lwSListGetEntry(pList, 3)), 4);
    EXPECT_EQ(*static_cast<LwInt32 *>(_lwSListGetEntry(pList, 13)), 14);

    _lwSListDestroyEndEntries(pList, 4);
    EXPECT_EQ(_lwSListGetNumEntries(pList), 10);
    void *pArray = pList->m_pEntries;
    // Emptying drops the entries but not the storage: the accessor answers null while the field
    // still points at the array.
    _lwSListEmpty(pList);
    EXPECT_EQ(_lwSListGetArray(pList), nullptr);
    EXPECT_EQ(pList->m_pEntries, pArray);  // kept
    EXPECT_TRUE(_lwSListDestroy(pList));
}

TEST(LwSList, ManyEntriesAndToArray) {
    LwTestEngine engine;
    LwSList *pList = _lwSListCreateZQB(8, 2, 0x30000);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->m_iCapacity, 2);
    // Reads the latest request, so it has to come before anything else allocates.
    EXPECT_EQ(LwTestMemory::s_Requests.back().m_uHint, 0x30000u | lwMEMHINTFLAG_RESIZABLE);
    ASSERT_NE(_lwSListGetNewEntries(pList, 1, 0x30000), nullptr);
    auto *pThree = static_cast<LwUInt8 *>(_lwSListGetNewEntries(pList, 3, 0x30000));
    ASSERT_NE(pThree, nullptr);
    // One entry is in use and three are wanted, which exceeds 2. The new capacity is the old one,
    // plus a quarter of it, plus the request: 2 + 0 + 3 = 5.
    EXPECT_EQ(pList->m_iCapacity, 2 + 2 / 4 + 3);
    // Entries are 8 bytes and one is already taken, so the new block starts at byte 8.
    EXPECT_EQ(pThree, pList->m_pEntries + 8);
    EXPECT_EQ(_lwSListGetNewEntries(pList, -1, 0), nullptr);
    void *pArray = _lwSListToArray(pList);
    ASSERT_NE(pArray, nullptr);
    // The same pointer goes to _lwSListDestroyArray next, so releasing must leave it usable. The
    // list itself is not used again after the conversion.
    EXPECT_TRUE(_lwSListReleaseArray(pArray));
    EXPECT_TRUE(_lwSListDestroyArray(pArray));

    LwSList *pEmpty = _lwSListCreateZQB(8, 4, 0x30000);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(_lwSListToArray(pEmpty), nullptr);  // an empty list frees its array
}

TEST(LwSList, FailedGrowthLeavesTheListAsItWas) {
    LwTestEngine engine;
    LwSList *pList = _lwSListCreate(4, 0x30000);
    ASSERT_NE(_lwSListGetNewEntry(pList, 0), nullptr);
    // The count restarts here so that the failure setting applies to the requests that follow, not
    // to those made while setting up.
    LwTestMemory::s_iCount = 0;
    LwTestMemory::s_iFailAt = 1;
    EXPECT_EQ(_lwSListGetNewEntry(pList, 0), nullptr);
    EXPECT_EQ(_lwSListGetNewEntries(pList, 3, 0), nullptr);
    // Switched off before the huge request below, so that its refusal comes from the size and not
    // from a forced failure: 0x7FFFFFF0 entries of 4 bytes are nearly 2^33 bytes.
    LwTestMemory::s_iFailAt = 0;
    LwError error;
    LwErrorGet(&error);
    EXPECT_EQ(error.m_iErrorCode, E_LW_NOMEM);
    EXPECT_EQ(pList->m_iCapacity, 1);
    EXPECT_EQ(pList->m_iNumEntries, 1);
    EXPECT_NE(pList->m_pEntries, nullptr);
    // A growth past 2^31 bytes is refused, never wrapped.
    EXPECT_EQ(_lwSListGetNewEntries(pList, 0x7FFFFFF0, 0), nullptr);
    EXPECT_EQ(pList->m_iCapacity, 1);
    EXPECT_TRUE(_lwSListDestroy(pList));
}

// The free functions: ids, texts, wide texts, curves, checksums and frame marking.
#include "K/KCore/KGlobal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwTestHost.h"

namespace
{
// The vector holds one element more than the text, because the terminator is widened too. It owns
// the characters, so a pointer from data() is good only while the vector lives; the tests keep the
// vectors in named variables for that reason.
std::vector<uint16_t> Wide(char const* a_szText)
{
    std::vector<uint16_t> text(std::strlen(a_szText) + 1);
    StringToWString(text.data(), a_szText);
    return text;
}

char* Alloc(char* a_pBuffer, size_t a_uSize, size_t* a_puSize, char const* a_szFormat, ...)
    __attribute__((format(printf, 4, 5)));
// Turns a variable argument list into the va_list that KAllocStringOrSPrintf takes. The result is
// either a_pBuffer itself or a heap block that the caller must release with std::free.
char* Alloc(char* a_pBuffer, size_t a_uSize, size_t* a_puSize, char const* a_szFormat, ...)
{
    va_list args;
    va_start(args, a_szFormat);
    char* pText = KAllocStringOrSPrintf(a_szFormat, args, a_pBuffer, a_uSize, a_puSize);
    va_end(args);
    return pText;
}

TEST(KGlobal, IdsAndNames)
{
    struct Case
    {
        char const* m_szText;
        uint32_t m_u32Id;
        uint16_t m_u16Id;
    };
    // The fifth byte wraps onto the first: for "abcde", 0x61 ^ 0x65 = 0x04 gives 0x64636204. On 16
    // bits a, c and e meet in the low byte (0x61 ^ 0x63 ^ 0x65 = 0x67), b and d in the high byte
    // (0x62 ^ 0x64 = 0x06).
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 0x00636261, 0x6202},
        {"abcde", 0x64636204, 0x0667},
    };
    for (Case const& c : cases)
    {
        EXPECT_EQ(GetIdFromString(c.m_szText), c.m_u32Id) << c.m_szText;
        EXPECT_EQ(GetIdFromStringOn16Bits(c.m_szText), c.m_u16Id) << c.m_szText;
    }
    EXPECT_STREQ(GetNameFromFileName("C:\\Data/Levels\\L01.KWN"), "L01.KWN");
    EXPECT_STREQ(GetNameFromFileName("Data/Levels/L02.KWN"), "L02.KWN");
    EXPECT_STREQ(GetNameFromFileName("L03.KWN"), "L03.KWN");
}

TEST(KGlobal, NarrowTexts)
{
    struct Case
    {
        size_t m_uSize;
        char const* m_szExpected;
    };
    // Ten characters need eleven bytes, so 10 is the largest size that still cuts and 11 the exact
    // fit; size 1 has room for the terminator alone.
    const Case cases[] = {{4, "012"}, {10, "012345678"}, {11, "0123456789"}, {40, "0123456789"}, {1, ""}};
    for (Case const& c : cases)
    {
        char szDst[48];
        // With the buffer full of 'x', a missing terminator shows up as extra characters instead
        // of passing on a stray zero byte.
        std::memset(szDst, 'x', sizeof(szDst));
        KStrncpy(szDst, "0123456789", c.m_uSize);
        EXPECT_STREQ(szDst, c.m_szExpected) << c.m_uSize;
    }
    char szUntouched[4] = "abc";
    KStrncpy(szUntouched, "0123456789", 0);
    EXPECT_STREQ(szUntouched, "abc");

    char szPath[] = "a\\b\\c";
    EXPECT_FALSE(KStrReplaceChar(szPath, '\\', '/'));
    EXPECT_STREQ(szPath, "a/b/c");

    char szSmall[6];
    EXPECT_EQ(KsnPrintf(szSmall, sizeof(szSmall), "%d", 1234), 4);
    EXPECT_STREQ(szSmall, "1234");
    EXPECT_EQ(KsnPrintf(szSmall, sizeof(szSmall), "%d", 1234567), -1);
    EXPECT_STREQ(szSmall, "12345");
}

TEST(KGlobal, AllocStringUsesTheBufferElseGrowsPast1024)
{
    char szBuffer[16];
    size_t uSize = 0;
    EXPECT_EQ(Alloc(szBuffer, sizeof(szBuffer), &uSize, "%s-%d", "ab", 7), szBuffer);
    EXPECT_STREQ(szBuffer, "ab-7");
    EXPECT_EQ(uSize, 0u);

    std::string sLong(3000, 'q');
    // The text is 3002 characters plus the terminator, too long for 1024 and 2048 bytes. The first
    // try still writes to the small buffer, which must be left terminated.
    char* pText = Alloc(szBuffer, sizeof(szBuffer), &uSize, "<%s>", sLong.c_str());
    ASSERT_NE(pText, szBuffer);
    EXPECT_EQ(szBuffer[sizeof(szBuffer) - 1], 0);
    EXPECT_EQ(uSize, 4096u);  // 1024, 2048, 4096
    EXPECT_EQ(std::string(pText), "<" + sLong + ">");
    std::free(pText);

    pText = Alloc(nullptr, 0, &uSize, "%s", "short");
    EXPECT_EQ(uSize, 1024u);
    EXPECT_STREQ(pText, "short");
    std::free(pText);

    CFormatString text("%s %d", "level", 3);
    EXPECT_STREQ(text.GetString(), "level 3");
}

TEST(KGlobal, WideTexts)
{
    auto hello = Wide("hello world");
    auto world = Wide("world");
    auto empty = Wide("");
    EXPECT_EQ(WStringLen(hello.data()), 11u);
    EXPECT_EQ(WStringChr(hello.data(), 'o'), hello.data() + 4);
    EXPECT_EQ(WStringChr(hello.data(), 'z'), nullptr);
    EXPECT_EQ(WStringStr(hello.data(), world.data()), hello.data() + 6);
    EXPECT_EQ(WStringStr(hello.data(), empty.data()), nullptr);
    EXPECT_EQ(WStringStr(empty.data(), world.data()), nullptr);

    struct Case
    {
        std::vector<uint16_t> m_A, m_B;
        int m_iExpected;
    };
    // When one text is the start of the other, the longer one is greater, since the terminator 0
    // is below any other character. 0x8000 read as signed would be negative and sort below 0x0041.
    const Case cases[] = {
        {Wide("abc"), Wide("abc"), 0},
        {Wide("abcd"), Wide("abc"), 1},
        {Wide("abc"), Wide("abcd"), -1},
        {{0x8000, 0}, {0x0041, 0}, 1},  // unsigned
        {Wide("abb"), Wide("abc"), -1},
    };
    for (Case const& c : cases)
    {
        EXPECT_EQ(WStringCmp(c.m_A.data(), c.m_B.data()), c.m_iExpected);
    }

    uint16_t aBuffer[32];
    EXPECT_EQ(WStringCpy(aBuffer, world.data()), aBuffer + 5);
    WStringCat(aBuffer, world.data());
    char szNarrow[32];
    WStringToString(szNarrow, aBuffer);
    EXPECT_STREQ(szNarrow, "worldworld");
    uint16_t aHigh[] = {0x1241, 0};
    WStringToString(szNarrow, aHigh);
    EXPECT_STREQ(szNarrow, "A");

    uint16_t aPrinted[256];
    EXPECT_EQ(WStringPrint(aPrinted, "%s=%d", "x", 5), 3);
    WStringToString(szNarrow, aPrinted);
    EXPECT_STREQ(szNarrow, "x=5");
    std::string sLong(600, 'w');
    EXPECT_EQ(WStringPrint(aPrinted, "%s", sLong.c_str()), 255);  // cut, never past the 256 characters
}

TEST(KGlobal, Curves)
{
    // Decasteljau works in this memory, so the global must point at it before the first call and
    // be null again before the vector is destroyed.
    std::vector<unsigned char> pad(c_uScratchPadSize);
    g_pScratchPad = pad.data();
    const CVector3 line[] = {{0, 0, 0}, {2, 4, -2}};
    CVector3 out[3];
    Decasteljau(2, line, 3, out);
    EXPECT_TRUE(out[0] == CVector3(0, 0, 0));
    EXPECT_TRUE(out[1] == CVector3(1, 2, -1));
    EXPECT_TRUE(out[2] == CVector3(2, 4, -2));

    const CVector3 quad[] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    CVector3 one[1] = {{9, 9, 9}};
    Decasteljau(3, quad, 1, one);
    EXPECT_TRUE(one[0] == CVector3(0, 0, 0));  // m = 1: the start point
    CVector3 mid[3];
    // Three results step t by 0.5. At the middle one the first reduction gives (0.5, 1, 0) and
    // (1.5, 1, 0), the second (1, 1, 0).
    Decasteljau(3, quad, 3, mid);
    EXPECT_FLOAT_EQ(mid[1].x, 1.0f);
    EXPECT_FLOAT_EQ(mid[1].y, 1.0f);

    // Refused: too few points, no result, more than the pad holds, no pad.
    std::vector<CVector3> many(1367, CVector3(1, 1, 1));
    CVector3 untouched[2] = {{7, 7, 7}, {7, 7, 7}};
    Decasteljau(1, line, 2, untouched);
    Decasteljau(2, line, 0, untouched);
    // Reducing n points stores n - 1 of them at 12 bytes each: 1366 take 16392 bytes, over the
    // pad's 16384, while 1365 take 16380.
    Decasteljau(1367, many.data(), 2, untouched);
    EXPECT_TRUE(untouched[0] == CVector3(7, 7, 7));
    Decasteljau(1366, many.data(), 2, untouched);  // 1365 points fill the pad
    EXPECT_FLOAT_EQ(untouched[1].x, 1.0f);
    g_pScratchPad = nullptr;
    // The accepted call above has overwritten both results, so the marker value is set again
    // before the refusal is checked.
    untouched[0] = CVector3(7, 7, 7);
    Decasteljau(2, line, 1, untouched);
    EXPECT_TRUE(untouched[0] == CVector3(7, 7, 7));

    // Many results at once make the same sums, to the bit, as one result at a
    // time from the same parameters (0, then the step added once per result).
    g_pScratchPad = pad.data();
    std::srand(3);
    for (int iCount : {2, 3, 8, 13, 170, 171, 400})
    {
        std::vector<CVector3> points(static_cast<size_t>(iCount));
        for (CVector3& p : points)
        {
            p = CVector3(float(std::rand() % 2001) / 7.0f - 140.0f, float(std::rand() % 2001) / 3.0f,
                         -float(std::rand() % 2001) / 11.0f);
        }
        for (int iResults : {1, 2, 7, 8, 9, 16, 33})
        {
            std::vector<CVector3> got(static_cast<size_t>(iResults));
            Decasteljau(iCount, points.data(), iResults, got.data());
            // A single result would divide by zero here, so its step is 0. The loop adds the step
            // up rather than multiplying by r, because the two round differently and the
            // comparison is bit for bit.
            float const fStep = iResults > 1 ? 1.0f / float(iResults - 1) : 0.0f;
            float fT = 0.0f;
            for (int r = 0; r < iResults; ++r, fT += fStep)
            {
                // The reduction overwrites its points, so each result starts from a fresh copy.
                // Going upwards, work[i + 1] still holds the previous level's value when work[i]
                // is written, and the last level leaves the curve point in work[0].
                std::vector<CVector3> work(points.begin(), points.end());
                for (int iLevel = iCount - 1; iLevel > 0; --iLevel)
                {
                    for (int i = 0; i < iLevel; ++i)
                    {
                        work[size_t(i)] = CVector3(work[size_t(i)].x + (work[size_t(i) + 1].x - work[size_t(i)].x) * fT,
                                                   work[size_t(i)].y + (work[size_t(i) + 1].y - work[size_t(i)].y) * fT,
                                                   work[size_t(i)].z + (work[size_t(i) + 1].z - work[size_t(i)].z) * fT);
                    }
                }
                EXPECT_EQ(std::memcmp(&got[size_t(r)], &work[0], sizeof(CVector3)), 0)
                    << iCount << " points, result " << r << " of " << iResults;
            }
        }
    }
    g_pScratchPad = nullptr;

    CVector3 p0(0, 0, 0), p1(1, 3, 0), p2(2, 3, 0), p3(3, 0, 5), v;
    GetBSplinePosition(v, p0, p1, p2, p3, 0.0f);
    EXPECT_TRUE(v == p0);
    GetBSplinePosition(v, p0, p1, p2, p3, 1.0f);
    EXPECT_TRUE(v == p3);
    // At 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8: x = (0 + 3 + 6 + 3) / 8 = 1.5 and y = (0
    // + 9 + 9 + 0) / 8 = 2.25.
    GetBSplinePosition(v, p0, p1, p2, p3, 0.5f);
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, 2.25f);
}

TEST(KGlobal, Checksums)
{
    EXPECT_EQ(KReflect(0x1, 8), 0x80u);
    EXPECT_EQ(KReflect(0x3, 4), 0xCu);
    // The register starts at 0, not at all ones as in the common CRC-32, whose value for these
    // digits is 0xCBF43926; the two must not be mixed. Empty input gives just the inverted 0.
    EXPECT_EQ(KComputeCRC32("123456789", 9), 0xD202D277u);
    EXPECT_EQ(KComputeCRC32("", 0), 0xFFFFFFFFu);
    EXPECT_EQ(KComputeCRC16("123456789", 9), 0xBB3D);
    EXPECT_EQ(KComputeCRC16("", 0), 0);
    // 70000 is past the 65535 limit. A length merely cut to 16 bits would read 4464 bytes instead
    // and give another checksum.
    std::vector<unsigned char> big(70000, 0x5A);
    EXPECT_EQ(KComputeCRC16(big.data(), big.size()), KComputeCRC16(big.data(), 65535));
}

// Counts the host's dirty-list locks.
struct SCountingLock
{
    static inline int s_iMutex = 0;
    static inline int s_iLocks = 0;
    static void* Mutex() { return &s_iMutex; }
    static void Lock(void*) { ++s_iLocks; }
    static void Unlock(void*) {}
};
const LwDirtyFrameListLockHooks s_countingHooks = {SCountingLock::Mutex, SCountingLock::Lock, SCountingLock::Unlock};

TEST(KGlobal, FrameUpdateObjectsListsTheRootOnceUnderTheLock)
{
    LwTestEngine engine;
    ASSERT_TRUE(engine.m_bStart);
    LwFrameSetDirtyFrameListLockHooks(&s_countingHooks);
    SCountingLock::s_iLocks = 0;
    LwFrame* pRoot = LwFrameCreate();
    LwFrame* pChild = LwFrameCreate();
    LwFrameAddChild(pRoot, pChild);
    // Building the hierarchy may leave the root marked, and a marked root takes no lock. Syncing
    // first gives the unmarked root that the next call needs.
    _lwFrameSyncDirty();
    ASSERT_EQ(pRoot->object.internalFlags & 0x03, 0);
    SCountingLock::s_iLocks = 0;

    // The call on the child marks the root with 0x03, which lists it, and puts the 0x0C bits on
    // the child itself.
    FrameUpdateObjects(pChild);
    EXPECT_EQ(SCountingLock::s_iLocks, 1);
    EXPECT_EQ(pRoot->object.internalFlags & 0x03, 0x03);
    EXPECT_EQ(pChild->object.internalFlags & 0x0C, 0x0C);
    // The list is circular through its head: when the head leads to the root's link and that link
    // leads back to the head, the root is the one entry.
    LwLLLink* pHead = &LwEngineInstance->m_lDirtyFrameList;
    ASSERT_EQ(pHead->m_pNext, &pRoot->dirtyLink);
    EXPECT_EQ(pRoot->dirtyLink.m_pNext, pHead);  // listed once

    // The root's 0x03 bits are already set, so it is not listed again, but it still gains its own
    // 0x0C bits, making 0x0F.
    FrameUpdateObjects(pRoot);
    EXPECT_EQ(SCountingLock::s_iLocks, 1);  // marked already: no lock
    EXPECT_EQ(pRoot->object.internalFlags & 0x0F, 0x0F);
    EXPECT_EQ(pRoot->dirtyLink.m_pNext, pHead);

    _lwFrameSyncDirty();
    LwFrameSetDirtyFrameListLockHooks(nullptr);
    LwFrameDestroyHierarchy(pRoot);
}
}  // namespace

/*
 * Builds shared strings from separate buffers and checks which of them end up on the same block,
 * what the block's count and size are, and when it leaves the global tree. A hook that replaces
 * the key function forces collisions, so that look-up has to tell texts apart by width, length and
 * content. The fixture requires an empty tree after each test, which ties every test to releasing
 * all it made.
 */
#include "Common/Kernel/qSharedString.h"

#include "Common/Kernel/qHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using qCSharedA = qCTSharedString<char>;
using qCSharedW = qCTSharedString<wchar_t>;

// Every key collides while it lives.
class qCForcedCollision
{
public:
    // The hook is process-wide, and a block keeps the key it was made with. An equal text built
    // after the hook is gone would therefore get another block unless its real key were the same.
    qCForcedCollision() { qCSharedStringManager::ms_pfCrcHook = &Same; }
    ~qCForcedCollision() { qCSharedStringManager::ms_pfCrcHook = nullptr; }
    static unsigned long long Same(const void*, unsigned long long) { return 42; }
};

class qCSharedStringTest : public testing::Test
{
protected:
    // Called once the test body's locals are gone, so a block still in the tree means a reference
    // was not given back.
    void TearDown() override { EXPECT_TRUE(g_oSharedStringManager.IsEmpty()); }
};

std::string Text(const qCSharedA& a_s)
{
    return std::string(a_s.m_sz, a_s.GetLength());
}
} // namespace

TEST_F(qCSharedStringTest, EmptyTextHasNoBlock)
{
    for (const qCTStr<char>& s : {qCTStr<char>(), qCTStr<char>(""), ""_qs})
    {
        const qCSharedA o(s);
        EXPECT_EQ(o.m_pData, nullptr);
        EXPECT_EQ(o.m_sz, c_szaEmpty);
        // Length 0 with the constant bit set and the pure bit clear.
        EXPECT_EQ(o.m_uStrWord, 0x40000000u);
    }
    const qCSharedA oDefault;
    EXPECT_EQ(oDefault.m_uStrWord, 0x40000000u);
}

TEST_F(qCSharedStringTest, EqualTextsShareOneCountedBlock)
{
    char ac1[] = "hello", ac2[] = "hello";
    {
        // Two buffers at different addresses, so the match comes from comparing bytes. The first
        // string creates the block with count 1, the second raises it to 2.
        const qCSharedA o1{qCTStr<char>(ac1)}, o2{qCTStr<char>(ac2)};
        ASSERT_NE(o1.m_pData, nullptr);
        EXPECT_EQ(o1.m_pData, o2.m_pData);
        EXPECT_EQ(o1.m_pData->m_uRefCount, 2u);
        EXPECT_EQ(o1.m_sz, o2.m_sz);
        EXPECT_NE(o1.m_sz, ac1); // a copy, after the 64-byte header
        EXPECT_EQ(reinterpret_cast<const char*>(o1.m_sz), reinterpret_cast<const char*>(o1.m_pData) + 64);
        // Five characters and a terminator after the header: 70 bytes. Any size other than 64
        // marks a copy, which is why the string is not constant.
        EXPECT_EQ(o1.m_pData->m_uAllocSize, 64u + 6u);
        EXPECT_FALSE(o1.IsConst());
        EXPECT_FALSE(o1.IsPure());
        EXPECT_EQ(o1.m_pData->m_u64Crc, qCrc64(reinterpret_cast<const unsigned char*>("hello"), 5, 0));
        ac1[0] = 'X'; // the block owns its characters
        EXPECT_EQ(Text(o1), "hello");

        // Copying takes the block from the source without a look-up and sets the pure bit,
        // whatever the source had.
        const qCSharedA o3(o1);
        EXPECT_EQ(o1.m_pData->m_uRefCount, 3u);
        EXPECT_TRUE(o3.IsPure());
        EXPECT_EQ(Text(o3), "hello");
    }
}

TEST_F(qCSharedStringTest, ConstantTextIsPointedAtNotCopied)
{
    static const char c_szLiteral[] = "literal";
    // The block will only point at this text, so the array must outlive it; static storage ensures
    // that.
    const qCTStr<char> sLiteral(c_szLiteral, 7, true, true);
    const qCSharedA o(sLiteral);
    EXPECT_EQ(o.m_sz, c_szLiteral);
    EXPECT_TRUE(o.IsConst());
    EXPECT_EQ(o.m_pData->m_uAllocSize, 64u);

    // A non-constant copy of the same text shares the constant block.
    std::string sCopy = "literal";
    const qCSharedA oCopy{qCTStr<char>(sCopy)};
    EXPECT_EQ(oCopy.m_pData, o.m_pData);
    // Look-up ignores whether the given text is constant, so the string takes its pointer from the
    // block found and sCopy's buffer is not kept.
    EXPECT_EQ(oCopy.m_sz, c_szLiteral);
    EXPECT_EQ(o.m_pData->m_uRefCount, 2u);
}

TEST_F(qCSharedStringTest, WideTextIsKeyedByItsBytes)
{
    const wchar_t awc[] = L"abc";
    const qCSharedW o(qCTStr<wchar_t>(awc, 3));
    ASSERT_NE(o.m_pData, nullptr);
    EXPECT_EQ(o.m_pData->m_u64Crc, qCrc64(reinterpret_cast<const unsigned char*>(awc), 12, 0));
    // Three characters and a terminator of full width, 4 bytes each: 64 + 16 = 80.
    EXPECT_EQ(o.m_pData->m_uAllocSize, 64u + 4u * 4u);
    EXPECT_EQ(std::wstring(o.m_sz, o.GetLength()), L"abc");
    EXPECT_EQ(o.m_sz[3], L'\0');
}

TEST_F(qCSharedStringTest, ClearOfTheOnlyStringReleasesTheBlock)
{
    qCSharedA o(qCTStr<char>("only"));
    EXPECT_FALSE(g_oSharedStringManager.IsEmpty());
    o.Clear();
    EXPECT_TRUE(g_oSharedStringManager.IsEmpty());
    EXPECT_EQ(o.m_pData, nullptr);
    EXPECT_EQ(o.m_sz, c_szaEmpty);
    EXPECT_EQ(o.GetLength(), 0u);
    EXPECT_TRUE(o.IsConst());
    o.Clear(); // nothing to release
}

// A view into a longer text: the copy ends at the view's length.
TEST_F(qCSharedStringTest, CopyOfAViewIsTerminatedAtItsLength)
{
    const char acLonger[] = "abcdef";
    const qCSharedA o(qCTStr<char>(acLonger, 3));
    EXPECT_EQ(Text(o), "abc");
    // Copying four characters instead of writing the terminator would put 'd' here.
    EXPECT_EQ(o.m_sz[3], '\0');
    EXPECT_EQ(std::strlen(o.m_sz), 3u);
}

// Texts forced to one key keep separate blocks and get their own text back.
TEST_F(qCSharedStringTest, CollidingKeysKeepTextsApart)
{
    qCForcedCollision oCollide;
    // "alpha", "alphb" and "gamma" have equal lengths and differ in content; "al" is a prefix of
    // "alpha", so only the length separates those two.
    const char* const aszTexts[] = {"alpha", "beta", "gamma", "alphb", "al"};
    std::vector<std::unique_ptr<qCSharedA>> v;
    for (const char* sz : aszTexts)
        v.push_back(std::make_unique<qCSharedA>(qCTStr<char>(sz)));
    for (size_t i = 0; i < v.size(); ++i)
    {
        EXPECT_EQ(Text(*v[i]), aszTexts[i]);
        EXPECT_EQ(v[i]->m_pData->m_u64Crc, 42u);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(v[i]->m_pData, v[j]->m_pData);
    }
    EXPECT_EQ(g_oSharedStringManager._GetRoot()->_CountNodes(), 5u);

    // Each text finds its own block among the colliding ones.
    std::string sGamma = "gamma";
    const qCSharedA oGamma{qCTStr<char>(sGamma)};
    EXPECT_EQ(oGamma.m_pData, v[2]->m_pData);
    EXPECT_EQ(v[2]->m_pData->m_uRefCount, 2u);

    // The remaining pointers move down one place, so v[0] is now "beta"; the blocks themselves do
    // not move.
    v.erase(v.begin()); // "alpha" goes; the others stay found
    const qCSharedA oBeta(qCTStr<char>("beta"));
    EXPECT_EQ(oBeta.m_pData, v[0]->m_pData);
    EXPECT_EQ(g_oSharedStringManager._GetRoot()->_CountNodes(), 4u);

    // Two widths never share: a narrow "a" and a wide character whose bytes start with "a".
    const char ac[] = {'a', 'b', 'c', 'd', 0};
    wchar_t wc[2] = {};
    std::memcpy(wc, ac, 4);
    // Key 42, length 1 and the first byte are the same for both strings, so the character size is
    // what keeps them apart.
    const qCSharedA oNarrow(qCTStr<char>(ac, 1));
    const qCSharedW oWide(qCTStr<wchar_t>(wc, 1));
    EXPECT_NE(static_cast<void*>(oNarrow.m_pData), static_cast<void*>(oWide.m_pData));
    EXPECT_EQ(oWide.m_sz[0], wc[0]);
    EXPECT_EQ(Text(oNarrow), "a");
}

// Keys that collide in groups among keys that do not: the tree stays ordered
// by key and every text finds its own block again.
TEST_F(qCSharedStringTest, CollisionsAmongDistinctKeysKeepTheTreeOrdered)
{
    struct qCKeyByFirstByte
    {
        qCKeyByFirstByte() { qCSharedStringManager::ms_pfCrcHook = &Key; }
        ~qCKeyByFirstByte() { qCSharedStringManager::ms_pfCrcHook = nullptr; }
        static unsigned long long Key(const void* a_p, unsigned long long) { return *static_cast<const char*>(a_p); }
    } oHook;
    std::vector<std::string> vsTexts;
    // As 7 and 9 share no factor, the letters run through all nine of a to i in mixed order (a, h,
    // f, d, ...). Forty texts give each key four or five blocks, and the number keeps the texts
    // distinct.
    for (int i = 0; i < 40; ++i)
        vsTexts.push_back(std::string(1, char('a' + (i * 7) % 9)) + std::to_string(i));
    std::vector<std::unique_ptr<qCSharedA>> v;
    for (const std::string& s : vsTexts)
        v.push_back(std::make_unique<qCSharedA>(qCTStr<char>(s.c_str())));

    unsigned long long u64Previous = 0;
    unsigned int uCount = 0;
    for (qCTinyNodeRbTreeNodeBase* p = g_oSharedStringManager._GetFirst(); p != qCTinyNodeRbTreeBase::_EndMarker();
         p = g_oSharedStringManager._GetNext(p), ++uCount)
    {
        const unsigned long long u64Key = static_cast<qCSharedStringData*>(p)->m_u64Crc;
        // Equal neighbours are allowed because colliding blocks sit side by side.
        EXPECT_LE(u64Previous, u64Key);
        u64Previous = u64Key;
    }
    EXPECT_EQ(uCount, vsTexts.size());
    for (size_t i = 0; i < vsTexts.size(); ++i)
    {
        const std::string sCopy = vsTexts[i];
        const qCSharedA oAgain{qCTStr<char>(sCopy.c_str())};
        EXPECT_EQ(oAgain.m_pData, v[i]->m_pData) << vsTexts[i];
        EXPECT_EQ(Text(oAgain), vsTexts[i]);
    }
}

// Many texts with real keys: every one finds its block, and all go at the end.
TEST_F(qCSharedStringTest, ManyTextsShareAndRelease)
{
    std::vector<std::unique_ptr<qCSharedA>> v;
    for (int iRound = 0; iRound < 2; ++iRound)
        for (int i = 0; i < 200; ++i)
        {
            // s dies with each iteration, so the strings depend on the block's own copy.
            const std::string s = "name" + std::to_string(i);
            v.push_back(std::make_unique<qCSharedA>(qCTStr<char>(s)));
        }
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(v[i]->m_pData, v[i + 200]->m_pData);
        EXPECT_EQ(Text(*v[i]), "name" + std::to_string(i));
    }
    // 400 strings, but the second round only raised counts, leaving one node per text.
    EXPECT_EQ(g_oSharedStringManager._GetRoot()->_CountNodes(), 200u);
}

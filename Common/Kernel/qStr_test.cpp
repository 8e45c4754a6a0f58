// Text views: the length-and-flags word, the shared empty texts, comparison,
// advancing (never outside the text) and code-point counting.
#include "Common/Kernel/qStr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
char const c_szAbc[] = "abc";
char const c_szEmptyElsewhere[] = "";   // an empty text that is not the shared one
char const c_acZeroFirst[3] = {0, 'a', 'b'};   // bytes that begin with a zero

struct SViewCase
{
    char const* m_szName;
    qCTStr<char> m_s;
    unsigned int m_uWord;
    bool m_bSharedEmpty;
};

TEST(qCTStr, WordAndEmptyTextOfEachConstructor)
{
    std::string const sStd = "xy";
    std::string const sStdEmpty;
    qCTStr<char> const sNotPure(c_szAbc, 3, true, false);
    SViewCase const aCases[] = {
        {"default", qCTStr<char>(), 0xC0000000u, true},
        {"literal", "abc"_qs, 0xC0000003u, false},
        {"empty literal", ""_qs, 0xC0000000u, true},
        {"pointer", qCTStr<char>(c_szAbc), 0x80000003u, false},
        {"pointer and length", qCTStr<char>(c_szAbc, 2), 0x80000002u, false},
        {"empty pointer", qCTStr<char>(c_szEmptyElsewhere), 0x80000000u, true},
        {"bytes beginning with a zero keep their length", qCTStr<char>(c_acZeroFirst, 3), 0x80000003u, false},
        {"length 0 and a null pointer", qCTStr<char>(nullptr, 0u), 0x80000000u, true},
        {"length 0 on a text", qCTStr<char>(c_szAbc, 0u), 0x80000000u, true},
        {"flags const only", qCTStr<char>(c_szAbc, true, false), 0x40000003u, false},
        {"flags none", qCTStr<char>(c_szAbc, 3u, false, false), 0x00000003u, false},
        {"flags, bytes beginning with a zero", qCTStr<char>(c_acZeroFirst, 2u, true, true), 0xC0000002u, false},
        {"flags, length 0", qCTStr<char>(c_szAbc, 0u, false, true), 0x80000000u, true},
        {"standard string", qCTStr<char>(sStd), 0x80000002u, false},
        {"empty standard string", qCTStr<char>(sStdEmpty), 0x80000000u, true},
        {"copy of a constant view", qCTStr<char>("abc"_qs), 0xC0000003u, false},
        {"copy sets pure", qCTStr<char>(sNotPure), 0xC0000003u, false},
    };
    for (SViewCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        EXPECT_EQ(rCase.m_s.m_uStrWord, rCase.m_uWord);
        EXPECT_EQ(rCase.m_s.m_sz == c_szaEmpty, rCase.m_bSharedEmpty);
        EXPECT_EQ(rCase.m_s.GetLength(), rCase.m_uWord & 0x3FFFFFFFu);
        EXPECT_EQ(rCase.m_s.IsConst(), (rCase.m_uWord & 0x40000000u) != 0);
        EXPECT_EQ(rCase.m_s.IsPure(), (rCase.m_uWord & 0x80000000u) != 0);
    }
    // The bit-fields name the same bits as the word.
    qCTStr<char> const sLiteral = "abc"_qs;
    EXPECT_EQ(sLiteral.m_uLength, 3u);
    EXPECT_EQ(sLiteral.m_bConst, 1u);
    EXPECT_EQ(sLiteral.m_bPure, 1u);
}

TEST(qCTStr, UncheckedFormKeepsThePointerAndStandardStringItsData)
{
    qCTStr<char> const sRaw(c_szEmptyElsewhere, nullptr, 0, false, true);
    EXPECT_EQ(sRaw.m_sz, c_szEmptyElsewhere);
    EXPECT_EQ(sRaw.m_uStrWord, 0x80000000u);
    std::string const sStd = "xy";
    EXPECT_EQ(qCTStr<char>(sStd).m_sz, sStd.data());
    qCTStr<wchar_t> const sWide = L"abc"_qs;
    EXPECT_EQ(sWide.m_uStrWord, 0xC0000003u);
    EXPECT_EQ(qCTStr<wchar_t>(L"").m_sz, c_szwEmpty);
}

TEST(qCTStr, SharedViewsOfTheKernel)
{
    EXPECT_EQ(c_sEmptyA.m_sz, c_szaEmpty);
    EXPECT_EQ(c_sEmptyA.m_uStrWord, 0xC0000000u);
    EXPECT_EQ(c_sEmptyW.m_sz, c_szwEmpty);
    EXPECT_EQ(c_sEmptyW.m_uStrWord, 0xC0000000u);
    EXPECT_EQ(c_sEmpty.m_sz, c_szaEmpty);
    EXPECT_EQ(c_sEmpty.m_uStrWord, 0xC0000000u);
    EXPECT_EQ(c_sTrue.m_uStrWord, 0xC0000004u);
    EXPECT_EQ(c_sTrue, "true");
    EXPECT_EQ(c_sFalse.m_uStrWord, 0xC0000005u);
    EXPECT_EQ(c_sFalse, "false");
    EXPECT_EQ(g_iInitEmptyString, 0);
    EXPECT_EQ(c_szaEmpty[0], 0);
    EXPECT_EQ(c_szwEmpty[0], 0);
}

TEST(qCTStr, AssignmentTakesTextAndConstantButKeepsPure)
{
    qCTStr<char> sView(c_szAbc, 3u, false, false);
    sView = "hello"_qs;
    EXPECT_EQ(sView.m_uStrWord, 0x40000005u);
    EXPECT_EQ(sView, "hello");
    qCTStr<char> sPure;
    sPure = qCTStr<char>(c_szAbc, 2u, false, false);
    EXPECT_EQ(sPure.m_uStrWord, 0x80000002u);
}

TEST(qCTStr, Comparisons)
{
    char const szAbcd[] = "abcd";
    struct SCase
    {
        qCTStr<char> m_s1;
        qCTStr<char> m_s2;
        bool m_bEqual;
    } const aCases[] = {
        {"abc"_qs, qCTStr<char>(c_szAbc), true},
        {qCTStr<char>(szAbcd, 3), "abc"_qs, true},   // characters after the length are not read
        {"abc"_qs, "abd"_qs, false},
        {"abc"_qs, "ab"_qs, false},
        {qCTStr<char>(), ""_qs, true},
        {qCTStr<char>("a\0b", 3), qCTStr<char>("a\0c", 3), false},   // embedded zero compared as a byte
    };
    for (SCase const& rCase : aCases)
    {
        EXPECT_EQ(rCase.m_s1 == rCase.m_s2, rCase.m_bEqual) << rCase.m_s1.m_sz << " / " << rCase.m_s2.m_sz;
        EXPECT_EQ(rCase.m_s1 != rCase.m_s2, !rCase.m_bEqual);
        EXPECT_EQ(rCase.m_s1.Equals(rCase.m_s2), rCase.m_bEqual);
    }
    // With a bare pointer both texts are read to their terminators.
    EXPECT_TRUE("abc"_qs == "abc");
    EXPECT_FALSE(qCTStr<char>(szAbcd, 3) == "abc");
    EXPECT_TRUE(qCTStr<char>(szAbcd, 3) != "abc");
    EXPECT_TRUE(L"x"_qs == L"x");
    EXPECT_TRUE(L"x"_qs != L"y"_qs);
}

TEST(qCTStr, AdvancingNeverLeavesTheText)
{
    qCTStr<char> const sLiteral = "abcd"_qs;
    struct SCase
    {
        unsigned int m_uCount;
        char const* m_szTail;
        unsigned int m_uWord;
    } const aCases[] = {
        {0, "abcd", 0xC0000004u},
        {1, "bcd", 0xC0000003u},
        {3, "d", 0xC0000001u},
        {4, "", 0xC0000000u},   // the shared empty view
        {5, "", 0xC0000000u},   // past the end: still the shared empty view
        {0xFFFFFFFFu, "", 0xC0000000u},
    };
    for (auto const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_uCount);
        qCTStr<char> const sTail = sLiteral + rCase.m_uCount;
        EXPECT_STREQ(sTail.m_sz, rCase.m_szTail);
        EXPECT_EQ(sTail.m_uStrWord, rCase.m_uWord);
        qCTStr<char> sInPlace = sLiteral;
        sInPlace += rCase.m_uCount;
        EXPECT_EQ(sInPlace.m_uStrWord, rCase.m_uWord);
        EXPECT_EQ(sInPlace.m_sz, sTail.m_sz);
    }
    EXPECT_EQ((sLiteral + 4).m_sz, c_szaEmpty);
    EXPECT_EQ((sLiteral + -1).m_uStrWord, 0xC0000000u);
    // A non-constant view stays non-constant; the tail is pure.
    qCTStr<char> const sPlain(c_szAbc, 3u, false, false);
    EXPECT_EQ((sPlain + 1).m_uStrWord, 0x80000002u);
    // In place, the empty result is constant and keeps the view's pure flag.
    qCTStr<char> sNotPure(c_szAbc, 3u, false, false);
    sNotPure += 3u;
    EXPECT_EQ(sNotPure.m_uStrWord, 0x40000000u);
    EXPECT_EQ(sNotPure.m_sz, c_szaEmpty);
    // A zero inside the length is one of the view's bytes: the tail keeps it.
    EXPECT_EQ((qCTStr<char>("a\0b", 3) + 1).m_uStrWord, 0x80000002u);
    qCTStr<char> sZero("a\0b", 3);
    ++sZero;
    EXPECT_EQ(sZero.m_uStrWord, 0x80000002u);
    EXPECT_EQ(sZero.GetLast(), 'b');
}

TEST(qCTStr, IncrementWalksAndStopsAtTheEnd)
{
    qCTStr<char> s = "ab"_qs;
    ++s;
    EXPECT_EQ(s, "b");
    ++s;
    EXPECT_EQ(s.m_uStrWord, 0xC0000000u);
    ++s;
    EXPECT_EQ(s.m_sz, c_szaEmpty);
    EXPECT_EQ(s.m_uStrWord, 0xC0000000u);
}

// An empty view over a heap block of one character: reading before it or
// moving past it would be caught by the address sanitizer.
TEST(qCTStr, EmptyViewIsNeverReadOutside)
{
    // A length of 0 one past a block: the pointer is not read (the address sanitizer would tell).
    std::unique_ptr<char[]> const pBytes(new char[2]{'a', 'b'});
    EXPECT_EQ(qCTStr<char>(pBytes.get() + 2, 0u).m_sz, c_szaEmpty);
    std::unique_ptr<char[]> const pBlock(new char[1]{0});
    qCTStr<char> s(pBlock.get(), nullptr, 0, false, true);
    EXPECT_EQ(s.GetFirst(), 0);
    EXPECT_EQ(s.GetLast(), 0);
    ++s;
    EXPECT_EQ(s.GetLength(), 0u);
    EXPECT_EQ(s.GetLast(), 0);
    EXPECT_EQ("abc"_qs.GetLast(), 'c');
    EXPECT_EQ("abc"_qs.GetFirst(), 'a');
    EXPECT_EQ("abc"_qs[3], 0);
    EXPECT_EQ("abc"_qs.GetAt(1), 'b');
}

TEST(qCTStr, CodepointsOfUtf8AndWideTexts)
{
    char const szEllipsis[] = "a\xE2\x80\xA6" "b";   // a, U+2026, b
    struct SCase
    {
        qCTStr<char> m_s;
        unsigned int m_uCodepoints;
        unsigned int m_uCharsForTwo;
    } const aCases[] = {
        {qCTStr<char>(szEllipsis), 3, 4},
        {""_qs, 0, 0},
        {"ab"_qs, 2, 2},
        {qCTStr<char>("h\xC3\xA9llo", 3), 2, 3},          // only the view's bytes
        {qCTStr<char>("h\xC3\xA9llo", 2), 1, 1},          // a sequence cut by the length is not complete
        {qCTStr<char>("a\xC3\x28z"), 1, 1},               // decoding stops at an invalid sequence
        {qCTStr<char>("\xF0\x9F\x98\x80!"), 2, 5},        // four-byte sequence
        {qCTStr<char>("\xED\xA0\x80"), 0, 0},             // surrogate
        {qCTStr<char>("\xC0\xAF"), 0, 0},                 // overlong
    };
    for (SCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_s.m_sz);
        EXPECT_EQ(rCase.m_s.ComputeCodepointsCount(), rCase.m_uCodepoints);
        EXPECT_EQ(rCase.m_s.ComputeLengthForCodepointsCount(2), rCase.m_uCharsForTwo);
        EXPECT_EQ(rCase.m_s.ContainsMoreCodepointsThan(2), rCase.m_uCharsForTwo < rCase.m_s.GetLength());
    }
    EXPECT_TRUE(qCTStr<char>(szEllipsis).ContainsMoreCodepointsThan(2));
    EXPECT_FALSE(qCTStr<char>(szEllipsis).ContainsMoreCodepointsThan(3));

    qCTStr<wchar_t> const sWide = L"abc"_qs;
    EXPECT_EQ(sWide.ComputeCodepointsCount(), 3u);
    EXPECT_EQ(sWide.ComputeLengthForCodepointsCount(2), 2u);
    EXPECT_EQ(sWide.ComputeLengthForCodepointsCount(5), 3u);
    EXPECT_TRUE(sWide.ContainsMoreCodepointsThan(2));
    EXPECT_FALSE(sWide.ContainsMoreCodepointsThan(3));
}
} // namespace

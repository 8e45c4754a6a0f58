// Number parsers with their validity, case-insensitive search, bounded copy,
// the text hash and the character conversions.
#include "Common/Kernel/qStringUtil.h"

#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Runs the free text functions on fixed inputs. The integer and hexadecimal parsers are driven by
// rows of this template, which pair a text with the validity and value it must give, and
// SCOPED_TRACE names the row that fails. The float and pointer parsers are checked call by call.
// Search results are compared by address, as an offset into the searched text, and no state passes
// from one test to another.
template <class V> struct _qSParse
{
    char const* m_sz;
    bool m_bOk;
    V m_Value;
};
} // namespace

TEST(qStrToInt, RangeCheckedAfterTheConversion)
{
    // The rows sit on both sides of each 32-bit limit: 2147483647 parses, while 2147483648 must
    // give 0 and not wrap to a negative number.
    _qSParse<int32_t> const aCases[] = {
        {"12", true, 12},          {" -12x", true, -12},          {"", false, 0},
        {"abc", false, 0},         {"-", false, 0},               {"2147483647", true, 2147483647},
        {"2147483648", false, 0},  {"-2147483648", true, INT32_MIN}, {"-2147483649", false, 0},
        {"99999999999999999999", false, 0}, {"12abc", true, 12},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_sz);
        // The flag starts as the opposite of the expected answer, so a parser that forgets to set
        // it fails the row.
        bool bOk = !c.m_bOk;
        EXPECT_EQ(qStrToInt(c.m_sz, bOk), c.m_Value);
        EXPECT_EQ(bOk, c.m_bOk);
        // The wide form follows the same rules.
        wchar_t aw[32] = {};
        // Going through unsigned char keeps a byte above 0x7F from being sign-extended. The zeroed
        // array supplies the terminator, so a row must stay below 32 characters; the longest has
        // 20.
        for (size_t i = 0; c.m_sz[i]; ++i)
            aw[i] = static_cast<unsigned char>(c.m_sz[i]);
        bOk = !c.m_bOk;
        EXPECT_EQ(qStrToInt(aw, bOk), c.m_Value);
        EXPECT_EQ(bOk, c.m_bOk);
    }
}

TEST(qStrToUInt, RefusesAMinusSignEvenAfterBlanks)
{
    // "\t-0" is refused although its value would fit: the sign itself is the error. 4294967296 is
    // 2^32 and must be refused, not wrapped to 0.
    _qSParse<uint32_t> const aCases[] = {
        {"-1", false, 0},         {"  -1", false, 0},   {"\t-0", false, 0},       {"4294967295", true, 4294967295u},
        {"4294967296", false, 0}, {" 7", true, 7},      {"+7", true, 7},          {"", false, 0},
        {"x1", false, 0},         {"12abc", true, 12},  {"99999999999999999999", false, 0},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_sz);
        bool bOk = !c.m_bOk;
        EXPECT_EQ(qStrToUInt(c.m_sz, bOk), c.m_Value);
        EXPECT_EQ(bOk, c.m_bOk);
    }
}

TEST(qStrToUInt64, OverflowAndTextWithoutDigitsAreRefused)
{
    // The accepted maximum is 2^64 - 1; one more has to be reported as overflow.
    _qSParse<uint64_t> const aCases[] = {
        {"abc", false, 0}, {"18446744073709551615", true, UINT64_MAX}, {"18446744073709551616", false, 0},
        {" -5", false, 0}, {"42 rest", true, 42},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_sz);
        bool bOk = !c.m_bOk;
        EXPECT_EQ(qStrToUInt64(c.m_sz, bOk), c.m_Value);
        EXPECT_EQ(bOk, c.m_bOk);
    }
    // The wide form refuses a sign too, rather than wrapping -1 to the largest value.
    bool bOk = true;
    EXPECT_EQ(qStrToUInt64(L"-1", bOk), 0u);
    EXPECT_FALSE(bOk);
}

TEST(qStrToInt64, OverflowIsRefused)
{
    // The two limits differ in size by one: 9223372036854775808 is valid with a minus sign and
    // refused without it.
    _qSParse<int64_t> const aCases[] = {
        {"-9223372036854775808", true, INT64_MIN}, {"9223372036854775808", false, 0}, {"", false, 0}, {"-3x", true, -3},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_sz);
        bool bOk = !c.m_bOk;
        EXPECT_EQ(qStrToInt64(c.m_sz, bOk), c.m_Value);
        EXPECT_EQ(bOk, c.m_bOk);
    }
}

TEST(qStrToFloat, InfinitiesAreNotValidButTheirValueIsKept)
{
    bool bOk = true;
    // 1e999 is beyond the range of float, so the result is infinity. The flag reports the failure
    // while the sign of the value still tells the direction.
    float f = qStrToFloat("1e999", bOk);
    EXPECT_FALSE(bOk);
    EXPECT_TRUE(std::isinf(f) && f > 0);
    f = qStrToFloat("-1e999", bOk);
    EXPECT_FALSE(bOk);
    EXPECT_TRUE(std::isinf(f) && f < 0);
    // NaN counts as valid, so a caller that needs a finite number has to test for it separately.
    f = qStrToFloat("nan", bOk);
    EXPECT_TRUE(bOk);
    EXPECT_TRUE(std::isnan(f));
    // The exponent belongs to the number, 2.5 * 10 = 25, and reading stops at 'x'.
    EXPECT_FLOAT_EQ(qStrToFloat("2.5e1xyz", bOk), 25.0f);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(qStrToFloat("", bOk), 0.0f);
    EXPECT_FALSE(bOk);
    EXPECT_FLOAT_EQ(qStrToFloat(L"-0.5", bOk), -0.5f);
    EXPECT_TRUE(bOk);
}

TEST(qStrHexaToUInt, ScansHexadecimalWithOrWithoutPrefix)
{
    // The values stay below 2^31, so the signed and the unsigned parser can share the rows: "0xff"
    // is 15 * 16 + 15 = 255.
    _qSParse<uint32_t> const aCases[] = {
        {"0xff", true, 255}, {"FF", true, 255}, {" 1a", true, 26}, {"zz", false, 0}, {"", false, 0},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_sz);
        bool bOk = !c.m_bOk;
        EXPECT_EQ(qStrHexaToUInt(c.m_sz, bOk), c.m_Value);
        EXPECT_EQ(bOk, c.m_bOk);
        bOk = !c.m_bOk;
        EXPECT_EQ(qStrHexaToInt(c.m_sz, bOk), static_cast<int32_t>(c.m_Value));
        EXPECT_EQ(bOk, c.m_bOk);
    }
    bool bOk = false;
    EXPECT_EQ(qStrHexaToUInt(L"0x10", bOk), 16u);
    EXPECT_TRUE(bOk);
}

TEST(qStrToPtr, NeedsThePrefixAndReads64Bits)
{
    bool bOk = false;
    // Bit 32 is the lowest one that a 32-bit scan would lose.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(qStrToPtr("0x0000000100000000", bOk)), uintptr_t(1) << 32);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(qStrToPtr("0xffffffffffffffff", bOk)), UINTPTR_MAX);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(qStrToPtr("100000000", bOk), nullptr);
    EXPECT_FALSE(bOk);
    // A leading blank is refused here, although the hexadecimal parsers accept " 1a".
    EXPECT_EQ(qStrToPtr(" 0x10", bOk), nullptr);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(qStrToPtr(L"0x20", bOk)), 0x20u);
    EXPECT_TRUE(bOk);
}

TEST(qStrIStr, FindsIgnoringCaseAndNeverFindsAnEmptyText)
{
    char const* const sz = "abc";
    EXPECT_EQ(qStrIStr(sz, "B"), sz + 1);
    EXPECT_EQ(qStrIStr(sz, "BC"), sz + 1);
    EXPECT_EQ(qStrIStr(sz, ""), nullptr);
    EXPECT_EQ(qStrIStr(sz, "abcd"), nullptr);
    EXPECT_EQ(qStrIStr(sz, "x"), nullptr);
    wchar_t const* const wsz = L"xYz";
    EXPECT_EQ(qStrIStr(wsz, L"yZ"), wsz + 1);
}

TEST(qStrNIStr, ComparesTheFirstNCharactersOfTheSearchedText)
{
    char const* const sz = "xABCz";
    // Two characters of "bcq" take part, so "bc" matches "BC" at index 2 and the 'q' is not
    // compared.
    EXPECT_EQ(qStrNIStr(sz, "bcq", 2), sz + 2);
    EXPECT_EQ(qStrNIStr(sz, "bcq", 0), nullptr);   // 0 compares all of it
    EXPECT_EQ(qStrNIStr(sz, "bc", 9), sz + 2);     // shorter than n: all of it
    EXPECT_EQ(qStrNIStr(sz, "", 3), nullptr);
}

TEST(qStrIChr, LowersBothSidesAndZeroFindsTheTerminator)
{
    char const* const sz = "aBc";
    EXPECT_EQ(qStrIChr(sz, 'b'), sz + 1);
    EXPECT_EQ(qStrIChr(sz, 'C'), sz + 2);
    EXPECT_EQ(qStrIChr(sz, 'z'), nullptr);
    EXPECT_EQ(qStrIChr(sz, '\0'), sz + 3);
}

TEST(qStrNCpy, CopiesAtMostNCharactersAndTerminates)
{
    char ac[8];
    // The filler makes a missing terminator visible: without it the text would go on with 'x'
    // after "hel".
    std::memset(ac, 'x', sizeof(ac));
    qStrNCpy(ac, "hello", 3);
    EXPECT_STREQ(ac, "hel");
    qStrNCpy(ac, "hi", 5);
    EXPECT_STREQ(ac, "hi");
    // Four elements are exactly the three copied characters plus the terminator, the smallest
    // destination allowed for a count of 3.
    wchar_t aw[4];
    qStrNCpy(aw, L"abcdef", 3);
    EXPECT_STREQ(aw, L"abc");
}

TEST(qStrEndsWith, AnswersWhereTheSuffixStarts)
{
    char const* const sz = "file.txt";
    EXPECT_EQ(qStrEndsWith(sz, ".txt"), sz + 4);
    // The suffix is compared with case, unlike the qStrIStr searches.
    EXPECT_EQ(qStrEndsWith(sz, "TXT"), nullptr);
    EXPECT_EQ(qStrEndsWith("xt", ".txt"), nullptr);
    // An empty suffix matches at the terminator, index 8, whereas qStrIStr does not find an empty
    // text.
    EXPECT_EQ(qStrEndsWith(sz, ""), sz + 8);
}

TEST(qStrHashKey, MultipliesBy33AndAddsSignedBytes)
{
    EXPECT_EQ(qStrHashKey(""), 0u);
    // 'a' is 97 and 'b' is 98: 97 * 33 + 98 = 3299.
    EXPECT_EQ(qStrHashKey("ab"), 3299u);
    // A byte above 0x7F counts as a negative value.
    EXPECT_EQ(qStrHashKey("\xE9"), static_cast<uint32_t>(-23));
    // 3201 - 23 = 3178; an unsigned byte would give 3201 + 233 = 3434 and so a different key.
    EXPECT_EQ(qStrHashKey("a\xE9"), 97u * 33u - 23u);
}

TEST(qChr, ConversionsAndQuoteTest)
{
    EXPECT_EQ(qChrWideToAscii(static_cast<wchar_t>(0x141)), 0x41);
    EXPECT_EQ(qChrAsciiToWide(static_cast<char>(0xE9)), 0xE9u);
    // The rows lie on the edges of the two kept ranges and just outside them. 0x141 keeps its low
    // byte 0x41, while 0x180 becomes the fallback.
    struct
    {
        uint32_t m_c;
        char m_cExpected;
    } const aUnicode[] = {{0x1F, '?'}, {0x20, ' '}, {0x7E, '~'}, {0x7F, '?'}, {0x9F, '?'}, {0xA0, '\xA0'}, {0x141, '\x41'},
                          {0x17F, '\x7F'}, {0x180, '?'}, {0x4E2D, '?'}};
    for (auto const& c : aUnicode)
        EXPECT_EQ(qChrUnicodeToAscii(c.m_c, '?'), c.m_cExpected) << std::hex << c.m_c;
    for (uint32_t const c : {0x22u, 0x27u, 0x60u, 0xABu, 0xBBu, 0x2018u, 0x201Fu, 0x2039u, 0x203Au})
        EXPECT_TRUE(qChrIsQuote(c)) << std::hex << c;
    // Direct neighbours of the quote ranges, such as 0x2017 and 0x2020 around 0x2018 to 0x201F,
    // must not match.
    for (uint32_t const c : {0x21u, 0x2017u, 0x2020u, 0x2032u, 0x203Bu, 0x300Cu})
        EXPECT_FALSE(qChrIsQuote(c)) << std::hex << c;
    // Compared by address: the function must hand out the shared constant and not another copy of
    // the text.
    EXPECT_EQ(qBoolToString(true).m_sz, c_sTrue.m_sz);
    EXPECT_TRUE(qBoolToString(false) == "false");
}

TEST(qStrScan, CountsTheFieldsAssigned)
{
    int i = 0, j = 0;
    EXPECT_EQ(qStrScan("3 4", "%d %d", &i, &j), 2);
    EXPECT_EQ(i + j, 7);
    // The second field stops at 'x', so one assignment is counted and j keeps its earlier value.
    EXPECT_EQ(qStrScan("3 x", "%d %d", &i, &j), 1);
    // The input ends before the first conversion, which the C library reports as EOF and not as 0
    // fields.
    EXPECT_EQ(qStrScan("", "%d", &i), -1);
    EXPECT_EQ(qStrScan(L"5", L"%d", &i), 1);
    EXPECT_EQ(i, 5);
}

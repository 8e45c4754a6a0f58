// The UTF-8 automaton against the library encoder, conversions with their
// modes and counters, encoding of invalid code points, code-point classes,
// blocks and the fallback chains.
#include "Common/Kernel/qUnicode.h"

#include "Common/Containers/qBuffer.h"
#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <string>
#include <utf8.h>
#include <vector>

namespace
{
// Feeds the bytes to the automaton: the code points completed, and whether it
// ended accepting (and never rejected).
bool _Decode(std::string const& a_sBytes, std::vector<uint32_t>& a_rvOut)
{
    // State 0 means that no sequence is open. Both variables live across the bytes, since a code
    // point of several bytes is built up over several calls.
    uint32_t uState = 0, uCodepoint = 0;
    for (unsigned char const uByte : a_sBytes)
    {
        // State 1 is the rejecting state. The code points completed before it stay in a_rvOut.
        if (_qUtf8Decode(&uState, &uCodepoint, uByte) == 1)
            return false;
        if (uState == 0)
            a_rvOut.push_back(uCodepoint);
    }
    // A text that stops inside a sequence rejects no byte but leaves a state other than 0, so
    // "\xE2\x80" alone gives false. An empty text gives true.
    return uState == 0;
}

// Has the signature that DecodeFromUtf8 expects of a callback. The context pointer must be a
// std::vector<uint32_t>, as it is cast back without a check.
void _Collect(uint32_t a_c, void* a_pContext) { static_cast<std::vector<uint32_t>*>(a_pContext)->push_back(a_c); }

std::string _Text(qCTString<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }
} // namespace

TEST(qSUnicodeUtf8, AutomatonDecodesEveryEncodedCodePoint)
{
    for (uint32_t c = 1; c <= 0x10FFFF; ++c)
    {
        // Surrogates are code points without a UTF-8 form, and utf8::append throws for them.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string sBytes;
        utf8::append(c, std::back_inserter(sBytes));
        std::vector<uint32_t> v;
        ASSERT_TRUE(_Decode(sBytes, v)) << std::hex << c;
        ASSERT_EQ(v.size(), 1u) << std::hex << c;
        ASSERT_EQ(v[0], c);
    }
}

TEST(qSUnicodeUtf8, AutomatonRejectsWhatTheLibraryCallsInvalid)
{
    // Every two-byte sequence, and three- and four-byte ones around each
    // boundary of the continuation ranges.
    for (unsigned int b0 = 0x80; b0 < 0x100; ++b0)
        for (unsigned int b1 = 1; b1 < 0x100; ++b1)
        {
            // b1 also runs through the ASCII range, so a lead byte followed by a plain character,
            // such as C3 28, is covered next to well-formed pairs such as C3 A9.
            std::string const s = {char(b0), char(b1)};
            std::vector<uint32_t> v;
            ASSERT_EQ(_Decode(s, v), utf8::is_valid(s.begin(), s.end())) << std::hex << b0 << " " << b1;
        }
    // The range allowed for the second byte depends on the lead: E0 needs A0 to BF, ED allows 80
    // to 9F, F0 needs 90 to BF and F4 allows 80 to 8F. The list holds both sides of each of these
    // limits.
    unsigned int const auEdges[] = {0x01, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    for (unsigned int b0 = 0xE0; b0 < 0x100; ++b0)
        for (unsigned int const b1 : auEdges)
            for (unsigned int const b2 : auEdges)
                for (unsigned int const b3 : auEdges)
                {
                    std::string const s3 = {char(b0), char(b1), char(b2)};
                    // With a three-byte lead the fourth byte has to stand by itself: E1 80 80 01
                    // is valid, E1 80 80 80 is not.
                    std::string const s4 = {char(b0), char(b1), char(b2), char(b3)};
                    std::vector<uint32_t> v;
                    ASSERT_EQ(_Decode(s3, v), utf8::is_valid(s3.begin(), s3.end())) << std::hex << b0 << b1 << b2;
                    v.clear();
                    ASSERT_EQ(_Decode(s4, v), utf8::is_valid(s4.begin(), s4.end())) << std::hex << b0 << b1 << b2 << b3;
                }
}

TEST(qSUnicodeUtf8, DecodeToACallback)
{
    std::vector<uint32_t> v;
    // uCount starts at 9 so that the check for 0 proves the call writes it, even when there is no
    // error.
    uint32_t uEnd = 0, uCount = 9;
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // "b" is one.
    qSUnicode::DecodeFromUtf8("a\xE2\x80\xA6" "b", _Collect, &v, uEnd, uCount);
    EXPECT_EQ(v, (std::vector<uint32_t>{'a', 0x2026, 'b'}));
    // 0xFFFFFFFF is the value reported when no error was met.
    EXPECT_EQ(uEnd, 0xFFFFFFFFu);
    EXPECT_EQ(uCount, 0u);
    // After an invalid byte nothing more is delivered; the end is the length.
    v.clear();
    // C3 opens a two-byte sequence and 28 cannot continue it, so only "a" arrives. The end
    // reported is 5, the length of the whole text, and not the place of the bad byte.
    qSUnicode::DecodeFromUtf8("a\xC3\x28zz", _Collect, &v, uEnd, uCount);
    EXPECT_EQ(v, (std::vector<uint32_t>{'a'}));
    EXPECT_EQ(uEnd, 5u);
    v.clear();
    // The text ends inside a three-byte sequence: "a" and "b" have been delivered by then, and the
    // result is 0.
    EXPECT_EQ(qSUnicode::DecodeFromUtf8("ab\xE2\x80", _Collect, &v), 0u);
    EXPECT_EQ(v.size(), 2u);
}

TEST(qSUnicodeUtf8, CountsAndLengths)
{
    // Five bytes, 1 + 3 + 1, for three code points.
    char const* const sz = "a\xE2\x80\xA6" "b";
    uint32_t uFirst = 0, uCount = 9;
    EXPECT_EQ(qSUnicode::ComputeCodepointsCountFromUtf8(sz), 3u);
    // Two code points take 1 + 3 = 4 bytes. Asking for 9, more than there are, stops at the end
    // and gives 5.
    EXPECT_EQ(qSUnicode::ComputeCharsCountForUtf8Codepoints(sz, 2), 4u);
    EXPECT_EQ(qSUnicode::ComputeCharsCountForUtf8Codepoints(sz, 0), 0u);
    EXPECT_EQ(qSUnicode::ComputeCharsCountForUtf8Codepoints(sz, 9), 5u);
    EXPECT_EQ(qSUnicode::ComputeLengthFromUtf8(sz, '?', uFirst, uCount), 5u);   // U+2026 is written "..."
    EXPECT_EQ(uCount, 0u);
    // The wide zero asks for the length in wide characters, where U+2026 needs no replacement and
    // counts as one.
    EXPECT_EQ(qSUnicode::ComputeLengthFromUtf8(sz, L'\0', uFirst, uCount), 3u);
    EXPECT_EQ(uFirst, 0xFFFFFFFFu);
    // U+4E2D has no replacement in single-byte text, so the mode alone decides what becomes of it.
    char const* const szCjk = "x\xE4\xB8\xAD" "y";
    struct
    {
        char m_cMode;
        // The length depends on the mode: "?" and mode 1 put one character in its place (3 in
        // all), mode 2 leaves it out (2), and mode 0 ends the text in front of it (1).
        uint32_t m_uLength;
    } const aModes[] = {{'?', 3}, {1, 3}, {2, 2}, {3, 2}, {0, 1}};
    for (auto const& c : aModes)
    {
        EXPECT_EQ(qSUnicode::ComputeLengthFromUtf8(szCjk, c.m_cMode, uFirst, uCount), c.m_uLength) << int(c.m_cMode);
        // The position is that of the byte which completes the code point: x is at 0 and E4 B8 AD
        // at 1 to 3, hence 3.
        EXPECT_EQ(uFirst, 3u);
        EXPECT_EQ(uCount, 1u);
    }
    // The view forms stop at the view's length.
    EXPECT_EQ(qCTStr<char>(sz, 2).ComputeCodepointsCount(), 1u);
    EXPECT_EQ(qCTStr<char>(sz).ComputeLengthForCodepointsCount(2), 4u);
}

TEST(qSUnicodeUtf8, ConvertToSingleByteText)
{
    // A replacement such as "OE" for U+0152 is no error, so those rows keep a count of 0 and a
    // position of 0xFFFFFFFF. Malformed bytes differ from a character that cannot be written: C3
    // 28 ends the text with nothing written, even in mode "?", while U+4E2D becomes "?" and the
    // text goes on.
    struct
    {
        char const* m_szUtf8;
        char m_cMode;
        char const* m_szExpected;
        uint32_t m_uCount, m_uFirst;
    } const aCases[] = {
        {"\xC5\x92uvre\xE2\x80\xA6", '?', "OEuvre...", 0, 0xFFFFFFFFu},
        {"a\xE4\xB8\xAD" "b", '?', "a?b", 1, 3},
        {"a\xE4\xB8\xAD" "b", 0, "a", 1, 3},
        {"\xC3\x28", '?', "", 1, 1},
        {"\xE2\x80\x9C" "q\xE2\x80\x9D\xE2\x80\x8B", '?', "\"q\"", 0, 0xFFFFFFFFu},   // zero-width space writes nothing
        {"\xE2\x80\xB0", '?', "o/oo", 0, 0xFFFFFFFFu},
        {"caf\xC3\xA9", '?', "caf\xE9", 0, 0xFFFFFFFFu},
    };
    for (auto const& c : aCases)
    {
        qCTString<char> s;
        uint32_t uFirst = 0, uCount = 0;
        qSUnicode::ConvertFromUtf8(c.m_szUtf8, c.m_cMode, uFirst, uCount, s);
        EXPECT_EQ(_Text(s), c.m_szExpected) << c.m_szUtf8;
        EXPECT_EQ(uCount, c.m_uCount) << c.m_szUtf8;
        EXPECT_EQ(uFirst, c.m_uFirst) << c.m_szUtf8;
    }
}

TEST(qSUnicodeUtf8, ConvertToWideText)
{
    // The conversion appends, so the ">" stays in front: 1 + 600 + 1 gives a length of 602, with
    // the last character at index 601.
    qCTString<wchar_t> w(L">");
    uint32_t uFirst = 0, uCount = 0;
    std::string sLong(600, 'x');   // more than one decoding chunk
    sLong += "\xF0\x9F\x98\x80";
    qSUnicode::ConvertFromUtf8(sLong.c_str(), L'\0', uFirst, uCount, w);
    EXPECT_EQ(w.GetLength(), 602u);
    // The code point is expected whole in one element, which needs a wchar_t of 32 bits.
    EXPECT_EQ(static_cast<uint32_t>(w[601]), 0x1F600u);
    EXPECT_EQ(uCount, 0u);
    qCTString<wchar_t> wBad;
    qSUnicode::ConvertFromUtf8("ab\xC3\x28", L'\0', uFirst, uCount, wBad);
    EXPECT_TRUE(wBad == L"ab");
    // Index 3 is the byte 28, at which the sequence opened by C3 failed, and not the lead byte
    // itself.
    EXPECT_EQ(uFirst, 3u);
    EXPECT_EQ(uCount, 1u);
    qCTString<wchar_t> wPlain;
    qSUnicode::ConvertFromUtf8("\xC3\xA9", wPlain);
    EXPECT_EQ(static_cast<uint32_t>(wPlain[0]), 0xE9u);
}

TEST(qSUnicodeUtf8, ConvertFromWideWithFallbacksAndModes)
{
    // Written as numbers and closed with a 0 by hand, because the conversion finds the end by the
    // terminator. U+0152 is at index 2 and U+4E2D at index 3.
    wchar_t const awText[] = {'a', 0xE9, 0x152, 0x4E2D, 'b', 0};
    struct
    {
        bool m_bFallbacks;
        char m_cMode;
        char const* m_szExpected;
        // U+0152 has the fallback "OE" and U+4E2D has none, so the first row counts one of each.
        // Without fallbacks both are errors. Mode 1 writes the low byte: 0x152 gives 0x52, "R",
        // and 0x4E2D gives 0x2D, "-". Mode 0 stops at the first error and so counts only one, and
        // mode 3 also ends before the "b".
        unsigned int m_uFallbacks, m_uErrors;
    } const aCases[] = {
        {true, '?', "a\xE9OE?b", 1, 1}, {false, '?', "a\xE9??b", 0, 2}, {false, 1, "a\xE9R-b", 0, 2},
        {false, 2, "a\xE9" "b", 0, 2},  {false, 0, "a\xE9", 0, 1},      {true, 3, "a\xE9OE", 1, 1},
    };
    for (auto const& c : aCases)
    {
        qCTString<char> s;
        unsigned int uFirstFallback = 0, uFallbacks = 0, uFirstError = 0, uErrors = 0;
        qSUnicode::ConvertFromWide(awText, c.m_bFallbacks, uFirstFallback, uFallbacks, c.m_cMode, uFirstError, uErrors, s);
        EXPECT_EQ(_Text(s), c.m_szExpected) << int(c.m_cMode);
        EXPECT_EQ(uFallbacks, c.m_uFallbacks);
        EXPECT_EQ(uErrors, c.m_uErrors);
        // Positions are indexes into the wide source, not into the output. Each first position is
        // 0xFFFFFFFF when its event did not occur.
        EXPECT_EQ(uFirstFallback, c.m_uFallbacks ? 2u : 0xFFFFFFFFu);
        // With fallbacks U+0152 is replaced and the first error moves on to index 3. Without them
        // it is the error itself, at index 2.
        EXPECT_EQ(uFirstError, c.m_bFallbacks ? 3u : 2u);
    }
}

TEST(qSUnicodeUtf8, EncodeWritesReplacementForInvalidCodePoints)
{
    // Surrogates and values past U+10FFFF have no UTF-8 form: U+FFFD is
    // written, and nothing is thrown.
    struct
    {
        uint32_t m_c;
        char const* m_szExpected;
    } const aCases[] = {{'A', "A"},           {0xE9, "\xC3\xA9"},         {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
                        {0xD800, "\xEF\xBF\xBD"}, {0xDFFF, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"}, {0xFFFFFFFF, "\xEF\xBF\xBD"},
                        {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (auto const& c : aCases)
    {
        qCTString<char> s;
        qSUnicode::EncodeToUtf8(s, c.m_c);
        EXPECT_EQ(_Text(s), c.m_szExpected) << std::hex << c.m_c;
    }
    // The last element is a lone surrogate, which must come out as the three bytes of U+FFFD.
    wchar_t const awText[] = {'x', 0xE9, static_cast<wchar_t>(0xD801), 0};
    // The "<" shows that encoding appends to the text already there.
    qCTString<char> s("<");
    qSUnicode::EncodeToUtf8(s, qCTStr<wchar_t>(awText));
    EXPECT_EQ(_Text(s), "<x\xC3\xA9\xEF\xBF\xBD");
}

TEST(qSUnicode, CodePointClasses)
{
    struct
    {
        // A pointer to the predicate lets one loop check every class. Each row pairs members with
        // close neighbours outside the class, which pins the limits.
        bool (*m_pf)(uint32_t);
        // The space class is a chosen set and not all of Unicode's spaces: 0x2002 is in, 0x2001
        // and 0x3000 are out. The no-break spaces 0xA0 and 0x202F are spaces but not breakable.
        std::vector<uint32_t> m_vYes, m_vNo;
    } const aCases[] = {
        {qSUnicode::IsSpaceCodepoint, {0x20, 0xA0, 0x2002, 0x200B, 0x202F}, {0x21, 0x2001, 0x200C, 0x3000}},
        {qSUnicode::IsBreakableCodepoint, {0x20, 0x2002, 0x200B}, {0xA0, 0x202F}},
        {qSUnicode::IsPunctuationCodepoint, {'!', ',', '.', ':', ';', '?', 0xA1, 0xBF, 0x2026}, {'-', 0x2025}},
        {qSUnicode::IsQuotationCodepoint, {0x22, 0x27, 0x60, 0xAB, 0xBB, 0x2018, 0x201F, 0x2032, 0x2037, 0x2039, 0x203A, 0x300C, 0x300F},
         {0x2038, 0x300B, 0x3010}},
        {qSUnicode::IsLatinPrintableCodepoint, {0x20, 0x7E}, {0x1F, 0x7F}},
        {qSUnicode::IsDigitCodepoint, {'0', '9'}, {'/', ':'}},
    };
    for (auto const& c : aCases)
    {
        for (uint32_t const u : c.m_vYes)
            EXPECT_TRUE(c.m_pf(u)) << std::hex << u;
        for (uint32_t const u : c.m_vNo)
            EXPECT_FALSE(c.m_pf(u)) << std::hex << u;
    }
    EXPECT_TRUE(qSUnicode::IsLatinPrintable(""));
    EXPECT_FALSE(qSUnicode::IsLatinPrintable("a\n"));
    EXPECT_EQ(qSUnicode::GetCharW(0x2019), static_cast<wchar_t>(0x2019));
    // A code point above the range that GetCharW passes on gives wchar_t(-1), which callers must
    // tell from a real character.
    EXPECT_EQ(qSUnicode::GetCharW(0x1FFFF), static_cast<wchar_t>(-1));
    EXPECT_TRUE(qSUnicode::GetStringMayContainUft8("a\xC3\xA9"));
    EXPECT_FALSE(qSUnicode::GetStringMayContainUft8("abc"));
    EXPECT_TRUE(qSUnicode::HasUtf8BomHeader("\xEF\xBB\xBF#version"));
    // The three mark bytes alone are not enough: what follows them decides too, so "#version" is
    // accepted and "int" is not.
    EXPECT_FALSE(qSUnicode::HasUtf8BomHeader("\xEF\xBB\xBFint"));
    EXPECT_FALSE(qSUnicode::HasUtf8BomHeader("\xEF\xBB"));
}

TEST(qSUnicode, Blocks)
{
    EXPECT_EQ(qSUnicode::GetRange(0x3042), qSUnicode::qSRange::Hiragana);
    EXPECT_EQ(qSUnicode::GetRange(0x4E2D), qSUnicode::qSRange::Unknown);
    EXPECT_EQ(qSUnicode::GetRange(0x41), qSUnicode::qSRange::LatinPrintable);
    // There are 20 values, so 19 is the last one and 99 lies outside. Both give the same label,
    // and a number out of range needs no check by the caller.
    EXPECT_TRUE(qSUnicode::qSRange::GetLabel(19) == "<unknown>");
    EXPECT_TRUE(qSUnicode::qSRange::GetLabel(qSUnicode::GetRange(0x416)) == "Cyrillic");
    EXPECT_TRUE(qSUnicode::qSRange::GetLabel(99) == "<unknown>");
    EXPECT_TRUE(qSUnicode::IsInRange(0x30FF, qSUnicode::qSRange::Katakana));
    // The last code point of a block belongs to it: 0x30FF is inside and 0x3100 is the first one
    // past it.
    EXPECT_FALSE(qSUnicode::IsInRange(0x3100, qSUnicode::qSRange::Katakana));
    EXPECT_EQ(qSUnicode::qSRange::GetValuesCount(), 20u);
}

TEST(qSUnicodeFallback, SingleReplacementsAndChains)
{
    struct
    {
        // One call makes one step. 0x416 gives 0x17D, and only a second call on that gives "Z". A
        // result of 0 means there is no single replacement, which includes 0x2026, whose
        // replacement is three dots.
        uint32_t m_c, m_uExpected;
    } const aCases[] = {{0x416, 0x17D}, {0x17D, 'Z'}, {0x202F, 0xA0}, {0xA0, ' '}, {0xE9, 'e'},  {0xA2, 'c'},
                        {0x44F, 0xE2},  {0x401, 0xCB}, {0x451, 0xEB}, {0x4E2D, 0},   {0x2026, 0}, {0x178, 'Y'}};
    for (auto const& c : aCases)
        EXPECT_EQ(qSUnicode::GetFallbackCharacter(c.m_c), c.m_uExpected) << std::hex << c.m_c;
    // Follows the whole chain, 0x416 to 0x17D to "Z", and uses the given character only where the
    // chain has no printable end. A printable character such as "k" comes back as it is.
    EXPECT_EQ(qChrFallBackToLatinPrintable(0x416, '?'), 'Z');
    EXPECT_EQ(qChrFallBackToLatinPrintable(0x4E2D, '?'), '?');
    EXPECT_EQ(qChrFallBackToLatinPrintable('k', '?'), 'k');
    EXPECT_EQ(_qUnicodeGetFallbackCharacterCyrillicRussianIso9(0x41), 0xCBu);
}

TEST(qSUnicodeFallback, MultipleReplacements)
{
    struct
    {
        uint32_t m_c;
        // The replacements are again a single step and may be unprintable themselves: 0x2030 gives
        // 0xB0 first, which needs a further step to become "o".
        std::vector<uint32_t> m_vExpected;
    } const aCases[] = {{0xBD, {'1', '/', '2'}}, {0xDF, {'s', 's'}}, {0x2030, {0xB0, '/', 'o', 'o'}}, {0x425, {}},
                        {0x416, {0x17D}},         {0x4E2D, {}},        {0xA9, {'(', 'c', ')'}}};
    for (auto const& c : aCases)
    {
        // Four entries are needed, since 0x2030 fills them all. The call gets no size, so the
        // array must be large enough, and only the first uCount entries are read.
        qSUnicode::ECodepoint aOut[4];
        uint32_t const uCount = qSUnicode::GetFallbackCharacters(c.m_c, aOut);
        EXPECT_EQ(std::vector<uint32_t>(aOut, aOut + uCount), c.m_vExpected) << std::hex << c.m_c;
    }
    qCTString<char> s;
    EXPECT_EQ(_qSUnicodeFallback(0x427, s), 1u);   // U+010C, then its own replacement
    EXPECT_EQ(_Text(s), "C");
    // Returns the number of characters appended, and 0 when there is no replacement.
    EXPECT_EQ(_qSUnicodeFallback(0x4E2D, s), 0u);
}

TEST(qSUnicodeFallback, NonLatinPrintableText)
{
    qCTString<char> s;
    // The input is UTF-8 here, and one character may grow into several: U+00BD becomes "1/2" and
    // U+00DF becomes "ss".
    EXPECT_TRUE(qSUnicode::FallbackNonLatinPrintable(s, qCTStr<char>("\xC2\xBD Stra\xC3\x9F" "e"), '?'));
    EXPECT_EQ(_Text(s), "1/2 Strasse");
    qCTString<char> sCjk;
    EXPECT_TRUE(qSUnicode::FallbackNonLatinPrintable(sCjk, qCTStr<char>("a\xE4\xB8\xAD"), '?'));
    EXPECT_EQ(_Text(sCjk), "a?");
    // The result tells whether something was replaced, so an empty text gives false.
    EXPECT_FALSE(qSUnicode::FallbackNonLatinPrintable(sCjk, ""_qs, '?'));

    // The form that works in place takes each char as one code point, not as UTF-8: the byte E9
    // becomes "e", and the tab, which has no replacement, becomes "_".
    qCTString<char> sInPlace("caf\xE9\t"_qs);
    EXPECT_TRUE(qSUnicode::FallbackNonLatinPrintable(sInPlace, '_'));
    EXPECT_EQ(_Text(sInPlace), "cafe_");
    qCTString<char> sPlain("plain"_qs);
    EXPECT_FALSE(qSUnicode::FallbackNonLatinPrintable(sPlain, '_'));
    // A text with nothing to replace must be left untouched, so the string made from a literal
    // still reports itself as constant.
    EXPECT_TRUE(sPlain.IsConst());
    wchar_t const awText[] = {0x416, 0x4E2D, 'a', 0};
    qCTString<wchar_t> w(awText);
    EXPECT_TRUE(qSUnicode::FallbackNonLatinPrintable(w, '?'));
    EXPECT_TRUE(w == L"Z?a");
}

TEST(qSUnicodeSimple16, BytesAsLetters)
{
    char ac[8] = {};
    // Each byte becomes two letters counted from "a", low half first: "A" is 0x41, so 1 gives "b"
    // and 4 gives "e".
    qSUnicode::EncodeToSimple16("A", qCTBuffer<char>(ac, 2));
    EXPECT_EQ(ac[0], 'b');
    EXPECT_EQ(ac[1], 'e');
    // Never written past the buffer's room.
    char acSmall[5] = {0, 0, 0, 0, 'z'};
    // Three bytes would need six letters and there is room for four. The "z" behind the room is
    // the guard that shows an overrun.
    qSUnicode::EncodeToSimple16("ABC", qCTBuffer<char>(acSmall, 4));
    EXPECT_EQ(acSmall[4], 'z');
    // Zero-filled and one larger than the room passed on, so the result is terminated for the
    // string comparison in any case.
    char acOut[4] = {};
    qSUnicode::DecodeFromSimple16("beb", qCTBuffer<char>(acOut, 3));   // the odd last letter is dropped
    EXPECT_STREQ(acOut, "A");
}

TEST(qSUnicodeFallback, RecordHoldsUpToThreeCodePoints)
{
    qSUnicodeFallback o;
    EXPECT_EQ(o.m_uIsSet, 0u);
    EXPECT_EQ(o.m_aCodepoints[0], 0u);
    o.Set('a', 'b', 'c');
    // Setting fewer code points must clear the ones left from the call before, or "b" and "c"
    // would still follow "x".
    o.Set('x');
    EXPECT_EQ(o.m_aCodepoints[0], uint32_t('x'));
    EXPECT_EQ(o.m_aCodepoints[1], 0u);
    EXPECT_EQ(o.m_uIsSet, 1u);
    o.Set('p', 'q');
    EXPECT_EQ(o.m_aCodepoints[1], uint32_t('q'));
    EXPECT_EQ(o.m_aCodepoints[2], 0u);
}

// Zero-terminated text wrappers (comparisons, prefixes, request filtering,
// element lists, scanning) and the small inline texts.
#include "Common/Kernel/qSz.h"

#include "Common/Containers/qTypeSpecifierUtil.h"
#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

// Checks a bare-pointer text wrapper and a small text that stores its own characters, in narrow
// and wide forms. Many expectations compare addresses rather than contents, because the wrapper's
// contract includes which pointer comes back: the caller's, a position inside the caller's text,
// or one shared empty text. The remaining cases check answers at the edges, such as empty input, a
// zero character, a prefix longer than the text and a number that cannot be parsed. Each test
// builds its own objects, so the tests can run in any order.
TEST(qCTSz, EmptyTextsAreTheSharedEmptyText)
{
    char const acEmpty[] = "";
    EXPECT_EQ(qCTSz<char>(acEmpty).m_sz, c_szaEmpty);
    EXPECT_EQ(qCTSz<char>().m_sz, c_szaEmpty);
    EXPECT_EQ(qCTSz<wchar_t>(L"").m_sz, c_szwEmpty);
    EXPECT_EQ(qCTSz<char>(acEmpty, nullptr).m_sz, acEmpty);   // stored unchanged
    qCTSz<char> s;
    // Assignment stores the pointer as given, while the one-argument constructor replaces an empty
    // text with the shared one.
    s = acEmpty;
    EXPECT_EQ(s.m_sz, acEmpty);
    char const* const sz = "abc";
    // The sum is built by the one-argument constructor, so stepping onto the terminator at index 3
    // gives the shared empty text, not sz + 3.
    EXPECT_EQ((qCTSz<char>(sz) + 3).m_sz, c_szaEmpty);
    EXPECT_EQ((qCTSz<char>(sz) + 1).m_sz, sz + 1);
}

TEST(qCTSz, AViewOfABareTextKeepsItsPointer)
{
    char const acEmpty[] = "";
    char const acText[] = "abc";
    qCTStr<char> const sEmpty(qCTSz<char>(acEmpty, nullptr));
    EXPECT_EQ(sEmpty.m_sz, acEmpty);                  // no shared empty text put in its place
    // The length sits in the low bits, so an empty view leaves just the top bit set.
    EXPECT_EQ(sEmpty.m_uStrWord, 0x80000000u);
    qCTStr<char> const sText = qCTSz<char>(acText);
    EXPECT_EQ(sText.m_sz, acText);
    EXPECT_EQ(sText.m_uStrWord, 0x80000003u);         // pure, not constant
    qCTStr<wchar_t> const sWide(qCTSz<wchar_t>(L"xy"));
    EXPECT_EQ(sWide.GetLength(), 2u);
}

TEST(qCTSz, Comparisons)
{
    qCTSz<char> const s("Abc");
    EXPECT_TRUE(s == "Abc");
    EXPECT_TRUE(s != "abc");
    EXPECT_TRUE(s.EqualsInsensitive("aBC"));
    EXPECT_EQ(s.CompareInsensitive("ABC"), 0);
    EXPECT_LT(s.Compare("B"), 0);
    EXPECT_TRUE(s.IsLess("B"));
    // Two characters compare only "Ab"; a third reaches 'c' against 'z'.
    EXPECT_TRUE(s.EqualsN("Abz", 2));
    EXPECT_FALSE(s.EqualsN("Abz", 3));
    EXPECT_TRUE(qCTSz<wchar_t>(L"x").EqualsInsensitive(L"X"));
}

TEST(qCTSz, PrefixesAndContainment)
{
    qCTSz<char> const s("abc");
    qCTSz<char> const sEmpty;
    // An empty prefix compares zero characters, so it matches even the empty text.
    EXPECT_TRUE(s.StartsWith(""));
    EXPECT_TRUE(sEmpty.StartsWith(""));
    EXPECT_TRUE(s.StartsWith("ab"));
    EXPECT_FALSE(s.StartsWith("abcd"));
    EXPECT_TRUE(s.StartsWith('a'));
    EXPECT_TRUE(s.StartsWith("ab"_qs));
    EXPECT_FALSE(s.StartsWith("abcd"_qs));   // stops at the text's terminator
    // Contains answers a zero itself: FindFirst stops at the terminator without matching it and
    // would report it absent.
    EXPECT_TRUE(s.Contains('\0'));
    EXPECT_TRUE(sEmpty.Contains('\0'));
    EXPECT_TRUE(s.Contains("bc"));
    EXPECT_FALSE(s.Contains('z'));
    EXPECT_TRUE(s.ContainsInsensitive('B'));
    EXPECT_TRUE(s.ContainsInsensitive("BC"));
    EXPECT_EQ(s.FindFirst('b').m_sz, s.m_sz + 1);
    EXPECT_EQ(s.FindFirst('z').m_sz, c_szaEmpty);
    EXPECT_EQ(s.FindFirst('\0').m_sz, c_szaEmpty);
}

TEST(qCTSz, ContainsOnly)
{
    EXPECT_TRUE(qCTSz<char>("").ContainsOnly('a'));
    EXPECT_TRUE(qCTSz<char>("aaa").ContainsOnly('a'));
    EXPECT_FALSE(qCTSz<char>("aab").ContainsOnly('a'));
    // Nothing but the terminator is 0: the answer is whether the text is empty,
    // read without going past it.
    EXPECT_TRUE(qCTSz<char>("").ContainsOnly('\0'));
    EXPECT_FALSE(qCTSz<char>("a").ContainsOnly('\0'));
    EXPECT_FALSE(qCTSz<wchar_t>(L"a").ContainsOnly(L'\0'));
}

TEST(qCTSz, MatchesRequestString)
{
    // Words are looked up separately, so order and position don't matter: "foo" and "BAR" both
    // occur in "xbarfoo". Runs of blanks and a trailing blank add no word.
    struct
    {
        char const* m_szText;
        char const* m_szRequest;
        bool m_bMatch;
    } const aCases[] = {
        {"xbarfoo", "foo  BAR", true}, {"foo", "foo  BAR", false}, {"anything", "", true}, {"anything", "   ", true},
        {"", "a", false},              {"Tree View", " view tree ", true}, {"abc", "abcd", false},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(qCTSz<char>(c.m_szText).MatchesRequestString(c.m_szRequest), c.m_bMatch)
            << "'" << c.m_szText << "' / '" << c.m_szRequest << "'";
    EXPECT_TRUE(qCTSz<wchar_t>(L"Alpha Beta").MatchesRequestString(L"beta"));
}

TEST(qCTSz, FindFirstSplitEqual)
{
    // The elements start at 0, 4 and 7. Lengths are compared before characters, so "ab" passes
    // over "abc" and matches at 4.
    char const* const sz = "abc;ab;x";
    EXPECT_EQ(qCTSz<char>(sz).FindFirstSplitEqual("ab", ';').m_sz, sz + 4);
    EXPECT_EQ(qCTSz<char>(sz).FindFirstSplitEqual("abc", ';').m_sz, sz);
    EXPECT_EQ(qCTSz<char>(sz).FindFirstSplitEqual("x", ';').m_sz, sz + 7);
    EXPECT_EQ(qCTSz<char>("ab;c").FindFirstSplitEqual("abc", ';').m_sz, c_szaEmpty);
    // The empty element lies between the separators at 1 and 2, so the result starts on the second
    // one.
    EXPECT_EQ(qCTSz<char>("a;;b").FindFirstSplitEqual("", ';').m_sz[0], ';');   // the empty element
    EXPECT_EQ(qCTSz<char>("").FindFirstSplitEqual("a", ';').m_sz, c_szaEmpty);
}

TEST(qCTSz, LatinPrintable)
{
    EXPECT_EQ(qCTSz<char>("ab\tc").GetFirstNonLatinPrintableCharacterIndex(), 2u);
    EXPECT_EQ(qCTSz<char>("abc").GetFirstNonLatinPrintableCharacterIndex(), 0xFFFFFFFFu);
    EXPECT_TRUE(qCTSz<char>("").IsLatinPrintable());
    // Narrow characters are judged byte by byte as unsigned values, without decoding UTF-8; the
    // byte 0xC3 is already refused.
    EXPECT_FALSE(qCTSz<char>("caf\xC3\xA9").IsLatinPrintable());
    wchar_t const awText[] = {'a', 0x100, 0};
    EXPECT_EQ(qCTSz<wchar_t>(awText).GetFirstNonLatinPrintableCharacterIndex(), 1u);
}

TEST(qCTSz, ScanningUsesTheParsers)
{
    bool bOk = false;
    EXPECT_EQ(qCTSz<char>("-12").ScanInt(bOk), -12);
    EXPECT_TRUE(bOk);
    // A negative number is refused with 0 and a false flag, not wrapped to a large unsigned value.
    EXPECT_EQ(qCTSz<char>("-12").ScanUInt(bOk), 0u);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(qCTSz<char>("ff").ScanHexaUInt(bOk), 255u);
    EXPECT_EQ(qCTSz<char>("ff").ScanHexaInt(), 255);
    EXPECT_FLOAT_EQ(qCTSz<char>("0.25").ScanFloat(), 0.25f);
    EXPECT_EQ(qCTSz<char>("0x10").ScanPtr(), reinterpret_cast<void*>(0x10));
    EXPECT_EQ(qCTSz<wchar_t>(L"77").ScanInt(bOk), 77);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(qCTSz<wchar_t>(L"-1").ScanUInt(bOk), 0u);
    EXPECT_FALSE(bOk);
    int i = 0, j = 0;
    // The result counts the converted fields; the product below confirms that both values arrived.
    EXPECT_EQ(qCTSz<char>("3,4").Scan("%d,%d", &i, &j), 2);
    EXPECT_EQ(i * j, 12);
}

TEST(qCTStrChars, CarriesItsOwnCharacters)
{
    qCTStrChars<char> s('a', 'b');
    EXPECT_EQ(s.m_uStrWord, 0x80000002u);
    EXPECT_EQ(s.m_sz, s.m_acChars);
    EXPECT_STREQ(s.m_sz, "ab");
    // Set returns the updated word: the length bits become 1 and the top bit is kept.
    EXPECT_EQ(s.Set('x'), 0x80000001u);
    EXPECT_STREQ(s.m_sz, "x");
    // Unused places are zeroed, so the earlier 'b' does not linger.
    EXPECT_EQ(s.m_acChars[1], 0);
    // Four characters fill the text; the fifth place is kept for the terminator.
    s.Set('1', '2', '3', '4');
    EXPECT_STREQ(s.m_sz, "1234");
    s.Clear();
    EXPECT_EQ(s.GetLength(), 0u);
    EXPECT_EQ(s.m_acChars[0], 0);
    qCTStrChars<wchar_t> const w(L'p', L'q', L'r');
    EXPECT_TRUE(w == L"pqr");
    // A copy points at its own characters.
    qCTStrChars<char> const sCopy(qCTStrChars<char>('k', 'm'));
    EXPECT_EQ(sCopy.m_sz, sCopy.m_acChars);
    EXPECT_STREQ(sCopy.m_sz, "km");
    EXPECT_EQ(sCopy.GetLength(), 2u);
    // Moved as raw bytes it would point into the place it left: containers refuse it.
    static_assert(!qSTIsBytewiseRelocatable<qCTStrChars<char>>::c_bValue);
    static_assert(!qSTIsBytewiseRelocatable<qCTStrChars<wchar_t>>::c_bValue);
    // A plain view points at characters held elsewhere, so moving its bytes leaves the pointer
    // valid.
    static_assert(qSTIsBytewiseRelocatable<qCTStr<char>>::c_bValue);
    // Usable wherever a view is expected.
    qCTString<char> sOut;
    // The temporary ends with this statement, so sOut must hold its own copy of the character for
    // the next check.
    sOut._AddStr(qCTStrChars<char>('/'));
    EXPECT_TRUE(sOut == "/");
}

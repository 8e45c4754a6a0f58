// Searching, splitting and replacing in views; editing of owning strings with
// copy on write (constant text stays shared when nothing changes).
#include "Common/Kernel/qString.h"

#include "Common/Containers/qVector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// Pins down exact results for searches and splits on views and for edits on owning strings. Many
// checks read the raw m_uStrWord: its low bits hold the length, 0x40000000 marks constant text and
// 0x80000000 is the pure flag. An emptied owning string is therefore expected to read exactly
// 0x40000000. Comparing m_sz pointers shows whether text was shared or copied, which comparing
// characters could not. The tests share only the constants and the helper below, so they can run
// in any order.
constexpr unsigned int c_uNone = 0xFFFFFFFFu;

// Copies by the view's length, not up to a terminator, so a wrong length shows up as a wrong text.
std::string _Text(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }

// A constant text longer than the 15 characters of a first buffer.
constexpr qCTStr<char> c_sTwenty = "abcdefghijklmnopqrst"_qs;
} // namespace

TEST(qCTStrSearch, FindFirstIndex)
{
    struct
    {
        char const* m_szText;
        // Searching for '\0' must fail: the terminator lies behind the text and is not one of its
        // characters.
        char m_c;
        unsigned int m_uExpected;
    } const aCases[] = {{"abc", 'a', 0}, {"bca", 'a', 2}, {"xyz", 'a', c_uNone}, {"", 'a', c_uNone}, {"abc", '\0', c_uNone}};
    for (auto const& c : aCases)
        EXPECT_EQ(qCTStr<char>(c.m_szText).FindFirstIndex(c.m_c), c.m_uExpected) << c.m_szText;
    EXPECT_EQ("abcabc"_qs.FindFirstIndex("ca"_qs), 2u);
    EXPECT_EQ("abcabc"_qs.FindFirstIndex("cb"_qs), c_uNone);
    EXPECT_EQ("abc"_qs.FindFirstIndex("abcd"_qs), c_uNone);
    // The two text searches differ on an empty text: the exact one finds it at index 0, the
    // insensitive one below reports nothing found.
    EXPECT_EQ("abc"_qs.FindFirstIndex(""_qs), 0u);
    EXPECT_EQ(L"wxyz"_qs.FindFirstIndex(L"yz"_qs), 2u);
    EXPECT_EQ("aXbc"_qs.FindFirstIndexInsensitive("xB"_qs), 1u);
    EXPECT_EQ("abc"_qs.FindFirstIndexInsensitive(""_qs), c_uNone);
    EXPECT_EQ("abC"_qs.FindFirstIndexInsensitive('c'), 2u);
    EXPECT_EQ("abc"_qs.FindFirstIndexInsensitive('\0'), c_uNone);
}

TEST(qCTStrSearch, FindFirstGivesTails)
{
    qCTStr<char> const s = "abcabc"_qs;
    qCTStr<char> const sTail = s.FindFirst("ca"_qs);
    // A tail points into the searched text, so no characters are copied. The match is at index 2
    // of 6, which leaves the length 4 seen in the next check.
    EXPECT_EQ(sTail.m_sz, s.m_sz + 2);
    EXPECT_EQ(sTail.m_uStrWord, 0xC0000004u);   // constant copied, pure set
    // A missed text gives the shared empty view.
    qCTStr<char> const sMiss = s.FindFirst("zz"_qs);
    EXPECT_EQ(sMiss.m_sz, c_szaEmpty);
    EXPECT_EQ(sMiss.m_uStrWord, 0xC0000000u);
    // A missed character gives a length-0 tail at the shared empty text with
    // the constant flag of the searched view.
    qCTStr<char> const sMissChar = qCTStr<char>("abc").FindFirst('z');
    EXPECT_EQ(sMissChar.m_sz, c_szaEmpty);
    EXPECT_EQ(sMissChar.m_uStrWord, 0x80000000u);
    // The same miss on a literal also carries 0x40000000, because the searched view is constant
    // here and the one above is not.
    EXPECT_EQ(s.FindFirst('z').m_uStrWord, 0xC0000000u);
    EXPECT_EQ(_Text(s.FindFirst('c')), "cabc");
    EXPECT_EQ(s.FindFirst('\0').GetLength(), 0u);
}

TEST(qCTStrSearch, FindLast)
{
    qCTStr<char> const s = "abab"_qs;
    // "ab" occurs at 0 and 2; the later one must win.
    EXPECT_EQ(s.FindLast("ab"_qs).m_sz, s.m_sz + 2);
    EXPECT_EQ(s.FindLast("abc"_qs).m_uStrWord, 0xC0000000u);
    // A searched text longer than the view is a plain miss, so the start position must not be
    // computed by an unchecked subtraction.
    EXPECT_EQ("ab"_qs.FindLast("abab"_qs).m_uStrWord, 0xC0000000u);
    qCTStr<char> const sEnd = s.FindLast(""_qs);   // matches at the end
    EXPECT_EQ(sEnd.GetLength(), 0u);
    // The empty tail points at the shared empty text and not at s.m_sz + 4.
    EXPECT_EQ(sEnd.m_sz, c_szaEmpty);
    EXPECT_EQ(_Text(s.FindLast('a')), "ab");
    EXPECT_EQ(s.FindLast('\0').GetLength(), 0u);
    EXPECT_EQ(s.FindLast('z').m_uStrWord, 0xC0000000u);
    EXPECT_EQ(_Text(s.FindLast("ba"_qs)), "bab");
}

TEST(qCTStrSearch, EndsWith)
{
    qCTStr<char> const s = "file.txt"_qs;
    EXPECT_TRUE(s.EndsWith(".txt"_qs));
    EXPECT_TRUE(s.EndsWithInsensitive("TXT"_qs));
    EXPECT_FALSE(s.EndsWith("TXT"_qs));
    EXPECT_FALSE("xt"_qs.EndsWith("file.txt"_qs));
    EXPECT_FALSE("xt"_qs.EndsWithInsensitive("file.txt"_qs));
    EXPECT_TRUE(s.EndsWith(""_qs));
    EXPECT_TRUE(s.EndsWith('t'));
    // An empty view has no last character, so even '\0' does not match, although a terminator may
    // follow the text.
    EXPECT_FALSE(""_qs.EndsWith('\0'));
    EXPECT_FALSE(""_qs.EndsWith('t'));
}

TEST(qCTStrSearch, SearchesStayWithinTheViewsLength)
{
    // The view stops before "xyz": nothing beyond its length may be found.
    char const acText[] = "abcxyz";
    // A view of the first three characters of a longer buffer. A search that relied on the
    // terminator would run on into "xyz".
    qCTStr<char> const sPart(acText, 3);
    EXPECT_EQ(sPart.FindFirstIndex('x'), c_uNone);
    // "cx" starts inside the view and ends outside it, so the last possible start must depend on
    // the searched length too.
    EXPECT_EQ(sPart.FindFirstIndex("cx"_qs), c_uNone);
    EXPECT_EQ(sPart.FindFirstIndexInsensitive("X"_qs), c_uNone);
    EXPECT_EQ(sPart.FindLast('z').m_uStrWord, 0xC0000000u);
    EXPECT_TRUE(sPart.EndsWith("bc"_qs));
    qCTString<char> sOut;
    // With nothing to replace, the output still receives the view's own three characters, and no
    // more.
    sPart.Replace("x"_qs, "-"_qs, sOut);
    EXPECT_TRUE(sOut == "abc");
}

// After a match the scan goes on behind it: in "aaa" the "aa" at 0 becomes "b", the single 'a'
// left cannot match, and the result is "ba".
TEST(qCTStrSearch, ReplaceIntoAnotherStringIsNotOverlapping)
{
    struct
    {
        char const* m_szText;
        char const* m_szFrom;
        char const* m_szTo;
        char const* m_szExpected;
    } const aCases[] = {
        {"aaa", "aa", "b", "ba"}, {"abcabc", "bc", "", "aa"}, {"x", "x", "yy", "yy"}, {"abc", "z", "y", "abc"},
        {"abc", "", "y", "abc"},   // an empty searched text is never found
        {"", "a", "b", ""},
    };
    for (auto const& c : aCases)
    {
        // The prefix shows that Replace appends to the output string and does not clear it.
        qCTString<char> sOut("pre:");
        qCTStr<char>(c.m_szText).Replace(qCTStr<char>(c.m_szFrom), qCTStr<char>(c.m_szTo), sOut);
        EXPECT_EQ(std::string(sOut.m_sz), std::string("pre:") + c.m_szExpected) << c.m_szText;
    }
}

TEST(qCTStrSearch, CopyTo)
{
    char ac[4];
    EXPECT_TRUE("abc"_qs.CopyTo(ac, 4));
    EXPECT_STREQ(ac, "abc");
    // The size counts the terminator: 3 leaves room for "ab" and the zero. The false result
    // reports the cut, but the buffer still holds a terminated text.
    EXPECT_FALSE("abc"_qs.CopyTo(ac, 3));
    EXPECT_STREQ(ac, "ab");
    // No room even for a terminator: nothing is written.
    ac[0] = 'q';
    EXPECT_FALSE("abc"_qs.CopyTo(ac + 1, 0));
    EXPECT_EQ(ac[0], 'q');
}

// Adjacent, leading and trailing separators each produce an empty field, which is dropped unless
// asked for. With empty fields kept, an empty text yields one empty field and not zero fields.
TEST(qCTStrSearch, SplitKeepsEmptyFieldsOnlyWhenAsked)
{
    struct
    {
        char const* m_szText;
        bool m_bKeepEmpty;
        std::vector<std::string> m_vExpected;
    } const aCases[] = {
        {"a,,b", false, {"a", "b"}},  {"a,,b", true, {"a", "", "b"}}, {",a", true, {"", "a"}}, {",a", false, {"a"}},
        {"", false, {}},              {"", true, {""}},               {"a,", true, {"a", ""}}, {"abc", false, {"abc"}},
    };
    for (auto const& c : aCases)
    {
        qCTVector<qCTString<char>, qCBasicAllocator, 0> v;
        v.Add() = "stale";   // cleared first
        qCTStr<char>(c.m_szText).Split(',', v, c.m_bKeepEmpty);
        std::vector<std::string> vGot;
        for (unsigned int i = 0; i < v.GetLength(); ++i)
            vGot.push_back(_Text(v[i]));
        // The separator count fixes the field count when empty ones are kept: "a,,b" has two
        // commas and so three fields.
        EXPECT_EQ(vGot, c.m_vExpected) << c.m_szText << " keep " << c.m_bKeepEmpty;
    }
    qCTVector<qCTString<wchar_t>, qCBasicAllocator, 0> vw;
    L"x;y"_qs.Split(L';', vw, false);
    ASSERT_EQ(vw.GetLength(), 2u);
    EXPECT_TRUE(vw[1] == L"y");
}

TEST(qCTStringEdit, RemoveCopiesConstantTextFirst)
{
    // Built from a constant view, the string shares the literal's characters. The first edit must
    // copy them, since writing through the shared pointer would change the literal.
    qCTString<char> s(c_sTwenty);
    ASSERT_TRUE(s.IsConst());
    s.Remove(0);
    EXPECT_FALSE(s.IsConst());
    EXPECT_EQ(_Text(s), "bcdefghijklmnopqrst");
    EXPECT_EQ(std::strcmp(c_sTwenty.m_sz, "abcdefghijklmnopqrst"), 0);   // the literal is untouched
    // After the first removal 19 characters are left, so 18 is the last valid index.
    s.Remove(18);
    EXPECT_EQ(_Text(s), "bcdefghijklmnopqrs");
    s.Remove(99);   // past the end: nothing
    EXPECT_EQ(s.GetLength(), 18u);
    qCTString<char> sOne("x");
    sOne.Remove(0);
    // Removing the last character puts the string back into the constant empty state with capacity
    // 0, not into an owned text of length 0.
    EXPECT_EQ(sOne.m_uStrWord, 0x40000000u);
    EXPECT_EQ(sOne.m_uCapacity, 0u);
}

TEST(qCTStringEdit, RemoveRange)
{
    struct
    {
        unsigned int m_uIndex, m_uCount;
        char const* m_szExpected;
    } const aCases[] = {{1, 2, "adef"}, {0, 0, "abcdef"}, {4, 2, "abcd"}, {9, 1, "abcdef"}, {4, 9, "abcd"}, {0, 5, "f"}};
    for (auto const& c : aCases)
    {
        qCTString<char> s("abcdef"_qs);
        s.RemoveRange(c.m_uIndex, c.m_uCount);
        EXPECT_EQ(_Text(s), c.m_szExpected) << c.m_uIndex << "," << c.m_uCount;
    }
    qCTString<char> s("abcdef"_qs);
    // Compare {4, 9} above, which keeps "abcd": a count equal to the length empties the string,
    // while a larger one is clipped at the index.
    s.RemoveRange(3, 6);   // the whole length, whatever the index
    EXPECT_EQ(s.m_uStrWord, 0x40000000u);
}

TEST(qCTStringEdit, RemoveAnyKeepsConstantTextWhenAbsent)
{
    qCTString<char> s(c_sTwenty);
    EXPECT_EQ(s.RemoveAny('x'), 0u);
    EXPECT_TRUE(s.IsConst());
    // The same pointer proves that no copy was made for a search that found nothing.
    EXPECT_EQ(s.m_sz, c_sTwenty.m_sz);
    qCTString<char> sA("a.b.c."_qs);
    EXPECT_EQ(sA.RemoveAny('.'), 3u);
    EXPECT_EQ(_Text(sA), "abc");
    qCTString<char> sAll("...");
    EXPECT_EQ(sAll.RemoveAny('.'), 3u);
    // When every character goes, the string must return to the constant empty state.
    EXPECT_EQ(sAll.m_uStrWord, 0x40000000u);
}

TEST(qCTStringEdit, RemoveAnyTextWithACallersMatch)
{
    // The match gets two positions and a character count and answers true when they are equal, so
    // the removal itself knows nothing about case.
    auto const Exact = [](char const* a_p1, char const* a_p2, unsigned int a_u) { return std::strncmp(a_p1, a_p2, a_u) == 0; };
    auto const Insensitive = [](char const* a_p1, char const* a_p2, unsigned int a_u) {
        return strncasecmp(a_p1, a_p2, a_u) == 0;
    };
    qCTString<char> s("abABabx"_qs);
    // The exact match takes "ab" at 0 and at 4 and keeps "AB", which the insensitive call then
    // removes.
    EXPECT_EQ(s._RemoveAny("ab"_qs, Exact), 2u);
    EXPECT_EQ(_Text(s), "ABx");
    EXPECT_EQ(s._RemoveAny("ab"_qs, Insensitive), 1u);
    EXPECT_EQ(_Text(s), "x");
    qCTString<char> sAaa("aaa"_qs);
    // Matches do not overlap: after "aa" at 0 only one 'a' is left.
    EXPECT_EQ(sAaa._RemoveAny("aa"_qs, Exact), 1u);
    EXPECT_EQ(_Text(sAaa), "a");
    // An empty searched text would match everywhere without advancing.
    qCTString<char> sKeep(c_sTwenty);
    EXPECT_EQ(sKeep._RemoveAny(""_qs, Exact), 0u);
    EXPECT_EQ(sKeep.m_sz, c_sTwenty.m_sz);
    // Removing a text that lies in the string itself.
    qCTString<char> sSelf("xyxyz");
    // The searched view points at the first two characters of the buffer being edited. Closing the
    // gaps overwrites them, so the second "xy" is found only if the searched text survives the
    // edit.
    EXPECT_EQ(sSelf._RemoveAny(qCTStr<char>(sSelf.m_sz, 2), Exact), 2u);
    EXPECT_EQ(_Text(sSelf), "z");
}

TEST(qCTStringEdit, EndsAndTrim)
{
    qCTString<char> s("name.tga"_qs);
    // A false answer must leave the text alone; the next call still finds ".tga".
    EXPECT_FALSE(s.RemoveEndIfIs(".png"_qs));
    EXPECT_TRUE(s.ReplaceEndIfIs(".tga"_qs, ".png"_qs));
    EXPECT_EQ(_Text(s), "name.png");
    s.ReplaceEnd(".png"_qs, ""_qs);
    EXPECT_EQ(_Text(s), "name");
    EXPECT_TRUE(s.RemoveEndIfIs("name"_qs));
    EXPECT_EQ(s.m_uStrWord, 0x40000000u);

    qCTString<char> sBlanks("   "_qs);
    sBlanks.TrimRight(' ');
    // Trimming away every character ends in the constant empty state, the same as a string that
    // never held text.
    EXPECT_EQ(sBlanks.m_uStrWord, 0x40000000u);
    qCTString<char> sA("a  ");
    sA.TrimRight(' ');
    EXPECT_EQ(_Text(sA), "a");
    qCTString<char> sEmpty;
    sEmpty.TrimRight(' ');
    EXPECT_EQ(sEmpty.m_uStrWord, 0x40000000u);
}

TEST(qCTStringEdit, ReplaceCharactersAndTexts)
{
    qCTString<char> s(c_sTwenty);
    // The constant holds only 'a' to 't', so nothing matches and the text must stay shared.
    EXPECT_EQ(s.Replace('z', 'y'), 0u);
    EXPECT_TRUE(s.IsConst());
    qCTString<char> sDots("a.b.c");
    EXPECT_EQ(sDots.Replace('.', '/'), 2u);
    EXPECT_EQ(_Text(sDots), "a/b/c");

    qCTString<char> sAaa("aaa"_qs);
    EXPECT_EQ(sAaa.Replace("aa"_qs, "b"_qs), 1u);
    EXPECT_EQ(_Text(sAaa), "ba");
    qCTString<char> sWhole("old"_qs);
    EXPECT_EQ(sWhole.Replace("old"_qs, "new"_qs), 1u);
    EXPECT_TRUE(sWhole.IsConst());   // the result is only the constant "new": shared
    EXPECT_EQ(_Text(sWhole), "new");
    qCTString<char> sNoLoop("abc");
    EXPECT_EQ(sNoLoop.Replace(""_qs, "x"_qs), 0u);
    EXPECT_EQ(_Text(sNoLoop), "abc");
    qCTString<char> sEmpty;
    EXPECT_EQ(sEmpty.Replace("a"_qs, "b"_qs), 0u);
    EXPECT_EQ(sEmpty.m_uStrWord, 0x40000000u);
    qCTString<wchar_t> w(L"a-b-c");
    // The replacement is longer than the searched text, so the result grows from 5 to 7
    // characters.
    EXPECT_EQ(w.Replace(L"-"_qs, L"--"_qs), 2u);
    EXPECT_TRUE(w == L"a--b--c");
}

TEST(qCTStringEdit, CaseMappingOwnsTheTextAndLeavesHighBytes)
{
    // 0xC3 0xA9 is one two-byte UTF-8 character. Mapping either byte on its own would break the
    // sequence, so bytes from 0x80 up must pass through unchanged.
    qCTString<char> s("Ab\xC3\xA9z"_qs);
    s.ToUpper();
    EXPECT_FALSE(s.IsConst());
    EXPECT_EQ(_Text(s), "AB\xC3\xA9Z");
    s.ToLower();
    EXPECT_EQ(_Text(s), "ab\xC3\xA9z");
    qCTString<char> sSame("abc"_qs);
    sSame.ToLower();
    // Case mapping takes its own copy even when no character changes, unlike Replace and
    // RemoveAny, which keep constant text shared.
    EXPECT_FALSE(sSame.IsConst());
}

TEST(qCTStringEdit, SubStr)
{
    qCTString<char> const s("abcdef"_qs);
    EXPECT_EQ(_Text(s.SubStr(2, 3)), "cde");
    // The count is clipped to the four characters behind index 2.
    EXPECT_EQ(_Text(s.SubStr(2, 99)), "cdef");
    qCTString<char> sOut("old");
    // An index equal to the length is allowed and gives an empty text, replacing what the output
    // held before.
    s.SubStr(6, 1, sOut);
    EXPECT_EQ(sOut.GetLength(), 0u);
    s.SubStr(0, 0, sOut);
    EXPECT_EQ(sOut.m_uStrWord, 0x40000000u);
}

TEST(qCTStringEdit, Concat)
{
    qCTString<char> aParts[3] = {qCTString<char>("a"), qCTString<char>(), qCTString<char>("b")};
    qCTString<char> s("old");
    s.Concat('/', qCTBuffer<qCTString<char>>(aParts, 3));
    // An empty part still gets its separators, hence the two slashes.
    EXPECT_EQ(_Text(s), "a//b");
    qCTString<char> aOne[1] = {qCTString<char>("x"_qs)};
    s.Concat('/', qCTBuffer<qCTString<char>>(aOne, 1));
    EXPECT_TRUE(s.IsConst());   // one constant part is shared
    s.Concat('/', qCTBuffer<qCTString<char>>(aOne, 0));
    EXPECT_EQ(s.m_uStrWord, 0x40000000u);
    // The string may be one of its own parts.
    qCTString<char> aSelf[2] = {qCTString<char>("left"), qCTString<char>("right")};
    // The destination is also the first part, so "left" must be read before the destination's text
    // is replaced.
    aSelf[0].Concat('+', qCTBuffer<qCTString<char>>(aSelf, 2));
    EXPECT_EQ(_Text(aSelf[0]), "left+right");
}

// Parts whose total passes the longest length end the program before anything
// is copied, even when the total would wrap to a small 32-bit number.
void _ConcatPastTheLongestLength()
{
    // The view claims 2^30 - 1 characters but has one behind it. Marking it constant lets the
    // strings below share it; a copy would read far past the literal.
    qCTStr<char> const sHuge("y", nullptr, 0x3FFFFFFFu, true, true);   // shared, never read
    qCTString<char> aParts[5] = {qCTString<char>(sHuge), qCTString<char>(sHuge), qCTString<char>(sHuge),
                                 qCTString<char>(sHuge), qCTString<char>("12345678")};
    qCTString<char> s;
    // Four parts of 2^30 - 1 make 2^32 - 4; the 8 characters of the last part and 4 separators
    // bring it to 2^32 + 8. In 32 bits that wraps to 8, which would pass a length check made after
    // the sum.
    s.Concat('/', qCTBuffer<qCTString<char>>(aParts, 5));   // 2^32 + 8 characters
}

TEST(qCTStringEditDeathTest, ConcatPastTheLongestLengthIsFatal)
{
    // A process passes on only the low 8 bits of its exit code, so 1000 is seen as 232. The check
    // runs in a child process, which keeps the fatal exit from ending the test run.
    EXPECT_EXIT(_ConcatPastTheLongestLength(), ::testing::ExitedWithCode(1000 & 0xFF), "A fatal error occurred");
}

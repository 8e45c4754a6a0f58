/*
 * Feeds short texts to the fixing steps and compares the whole result, mostly from tables of input
 * and expected output. One test compares buffer addresses to prove that a text without changes
 * still shares its constant, and that a change leaves the constant untouched. The last test runs
 * the steps together through the language policies, which it fills first and resets afterwards
 * because they are shared by the process.
 */
#include "Common/Kernel/qTextFix.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qLocal.h"

namespace
{
// Built from pointer and length, so a wrong stored length shows up even when the characters are
// right.
std::wstring Text(qCTStr<wchar_t> const& a_rs)
{
    return std::wstring(a_rs.m_sz, a_rs.GetLength());
}

// Serves the steps that take nothing but the text, so that they can stand in a table as function
// pointers.
std::wstring Fixed(wchar_t const* a_sz, void (*a_pfFix)(qCTString<wchar_t>&))
{
    qCTString<wchar_t> s(qCTStr<wchar_t>(a_sz, static_cast<unsigned int>(std::wcslen(a_sz)), true, true));
    a_pfFix(s);
    return Text(s);
}
} // namespace

TEST(qTextFix, PunctuationPrefix)
{
    // "?!" keeps its form because the character before the mark is punctuation, and a lone "!"
    // because position 0 is not looked at. "a!b!" shows that an insertion at the later mark does
    // not disturb the earlier one.
    struct
    {
        wchar_t const* m_szText;
        uint32_t m_uMark;
        uint32_t m_uSpace;
        wchar_t const* m_szExpected;
    } const aCases[] = {
        {L"Oui!", '!', 0x202F, L"Oui\u202F!"},
        {L"Oui !", '!', 0x202F, L"Oui\u202F!"},
        {L"Oui\u202F!", '!', 0x202F, L"Oui\u202F!"},
        {L"?!", '!', 0x202F, L"?!"},
        {L"!", '!', 0x202F, L"!"},
        {L"a!b!", '!', 0x202F, L"a\u202F!b\u202F!"},
        {L"Quoi   ?", '?', 0, L"Quoi?"},
        {L"   ?", '?', 0, L"?"},             // the mark moves down to position 0, taking every space
        {L"a ?", '?', 0, L"a?"},
        {L"a\u2026", 0x2026, 0x00A0, L"a\u00A0\u2026"},
        {L"", '!', 0x202F, L""},
    };
    for (auto const& c : aCases)
    {
        qCTString<wchar_t> s(qCTStr<wchar_t>(c.m_szText, static_cast<unsigned int>(std::wcslen(c.m_szText)), true, true));
        _qFixTextPunctuationPrefix(s, c.m_uMark, c.m_uSpace);
        EXPECT_EQ(Text(s), c.m_szExpected) << static_cast<int>(c.m_uMark);
    }
}

TEST(qTextFix, DotsSpacesAndTheirEdges)
{
    // Each dot step is also given a run one dot longer than its own, which must stay whole. The
    // mixed run of three different spaces shows that the first one survives, here the plain space.
    struct
    {
        wchar_t const* m_szText;
        void (*m_pfFix)(qCTString<wchar_t>&);
        wchar_t const* m_szExpected;
    } const aCases[] = {
        {L"a..b", &_qFixTextTwoDotsToEllipsis, L"a\u2026b"},
        {L"..", &_qFixTextTwoDotsToEllipsis, L"\u2026"},
        {L"a...b", &_qFixTextTwoDotsToEllipsis, L"a...b"},
        {L"a..b..", &_qFixTextTwoDotsToEllipsis, L"a\u2026b\u2026"},
        {L"a...b", &_qFixTextThreeDotsToEllipsis, L"a\u2026b"},
        {L"...", &_qFixTextThreeDotsToEllipsis, L"\u2026"},
        {L"a....b", &_qFixTextThreeDotsToEllipsis, L"a....b"},
        {L"a..b", &_qFixTextThreeDotsToEllipsis, L"a..b"},
        {L"a  b  ", &_qFixTextRemoveEndingSpaces, L"a  b"},
        {L"   ", &_qFixTextRemoveEndingSpaces, L""},
        {L"a  b  ", &_qFixTextRemoveDuplicateSpaces, L"a b "},
        {L"a \u202F\u00A0b", &_qFixTextRemoveDuplicateSpaces, L"a b"},
        {L" ", &_qFixTextRemoveDuplicateSpaces, L" "},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(Fixed(c.m_szText, c.m_pfFix), c.m_szExpected) << std::wstring(c.m_szText).size();
}

TEST(qTextFix, ConstantTextWithNothingToChangeStaysShared)
{
    // Has no '!', only single spaces inside, none at the end and a single final dot, so none of
    // the five steps finds anything to change.
    qCTStr<wchar_t> const sConstant = L"Rien a changer."_qs;
    qCTString<wchar_t> s(sConstant);
    _qFixTextPunctuationPrefix(s, '!', 0x202F);
    _qFixTextTwoDotsToEllipsis(s);
    _qFixTextThreeDotsToEllipsis(s);
    _qFixTextRemoveEndingSpaces(s);
    _qFixTextRemoveDuplicateSpaces(s);
    // The same address means that no step made a copy, not even one with equal contents.
    EXPECT_EQ(s.m_sz, sConstant.m_sz);
    EXPECT_TRUE(s.IsConst());

    // A change copies it first: the constant text is untouched.
    _qFixTextPunctuationPrefix(s, '.', 0x202F);
    // Inserting before the final dot needs a writable buffer, so the text must now live at another
    // address while the constant keeps its characters.
    EXPECT_NE(s.m_sz, sConstant.m_sz);
    EXPECT_EQ(Text(sConstant), L"Rien a changer.");
    EXPECT_EQ(Text(s), L"Rien a changer\u202F.");
}

TEST(qTextFix, FixSpaceAndQuotation)
{
    qCTString<wchar_t> s(L"ab c"_qs);
    // The calls build on each other. The insertion at 1 moves the old space from 2 to 3, where the
    // next call replaces it and answers 0, as the length is unchanged; the removal at 1 then
    // answers -1.
    EXPECT_EQ(_qFixSpace(s, 0x202F, 1, nullptr), 1);
    EXPECT_EQ(Text(s), L"a\u202Fb c");
    EXPECT_EQ(_qFixSpace(s, 0x202F, 3, nullptr), 0);
    EXPECT_EQ(Text(s), L"a\u202Fb\u202Fc");
    EXPECT_EQ(_qFixSpace(s, 0, 1, nullptr), -1);
    EXPECT_EQ(Text(s), L"ab\u202Fc");
    // Without the callback a space would be inserted before the a; its answer for that character
    // prevents it.
    EXPECT_EQ(_qFixSpace(s, 0x202F, 0, [](wchar_t a_c) { return a_c == L'a'; }), 0);

    // The single quotes around non are left alone and do not count as marks. In the last row the
    // apostrophe is skipped as well, so the double quote is the first mark and becomes an opening
    // one, although nothing closes it.
    struct
    {
        wchar_t const* m_szText;
        uint32_t m_uSpace;
        wchar_t const* m_szExpected;
    } const aCases[] = {
        {L"Il dit \"oui\" et 'non'.", 0x202F, L"Il dit \u00AB\u202Foui\u202F\u00BB et 'non'."},
        {L"Il dit \" oui \".", 0x202F, L"Il dit \u00AB\u202Foui\u202F\u00BB."},
        {L"\u00AB oui \u00BB", 0, L"\u00ABoui\u00BB"},
        {L"\"a\" \"b\"", 0xFFFFFFFF, L"\u00ABa\u00BB \u00ABb\u00BB"},
        {L"l'\"ami", 0x202F, L"l'\u00AB\u202Fami"},
    };
    for (auto const& c : aCases)
    {
        qCTString<wchar_t> t(qCTStr<wchar_t>(c.m_szText));
        _qFixTextQuotation(t, 0x00AB, 0x00BB, c.m_uSpace);
        EXPECT_EQ(Text(t), c.m_szExpected) << std::wstring(c.m_szText).size();
    }
}

TEST(qTextFix, WildcardsAndRegularExpressions)
{
    qCTString<char> s;
    _qFixFileSearchRegexp("*.ot;*.level.ot"_qs, s);
    // Both wildcards are converted, while the dot inside "level.ot" stays as it was.
    EXPECT_EQ(std::string(s.m_sz, s.GetLength()), ".*\\.ot;.*\\.level.ot");
    qCRegExp oExp(".*");
    EXPECT_FALSE(oExp.IsValid());
    EXPECT_FALSE(oExp.Match("anything"));
    // Even a pattern that would match any text is answered with false.
    EXPECT_FALSE(qCRegExp::Match(".*", "anything"));
}

TEST(qCLocalPolicy, FixTextAppliesTheSetStepsButNeverQuotes)
{
    // Fills the shared table of language policies that the rows below read.
    qCLocalPolicy::ApplyDefaultPolicies();
    // The German row depends on the order of steps: the no-break space goes before an ellipsis,
    // which exists only once the two dots have been replaced. The Japanese row keeps its dots and
    // loses just the repeated space. The French row keeps its straight quotes although the other
    // steps apply.
    struct
    {
        unsigned int m_uLanguage;
        wchar_t const* m_szText;
        wchar_t const* m_szExpected;
    } const aCases[] = {
        {qSLanguage::FR, L"Quoi ? Oui!  Non... \"bof\"  ", L"Quoi\u202F? Oui\u202F! Non\u2026 \"bof\""},
        {qSLanguage::EN, L"What ?  Yes ! Well..", L"What? Yes! Well\u2026"},
        {qSLanguage::DE, L"Na..", L"Na\u00A0\u2026"},
        {qSLanguage::JP, L"a..b  !", L"a..b !"},
        {qSLanguage::ES, L"", L""},
    };
    for (auto const& c : aCases)
    {
        qCTString<wchar_t> s(qCTStr<wchar_t>(c.m_szText));
        qCLocalPolicy::GetLanguagePolicy(c.m_uLanguage).FixText(s);
        EXPECT_EQ(Text(s), c.m_szExpected) << c.m_uLanguage;
    }
    // Undefined settings leave the text alone.
    qCTString<wchar_t> t(qCTStr<wchar_t>(L"a..  !"));
    // A policy as constructed has its settings undefined, so both the dots and the repeated spaces
    // remain.
    qCLocalPolicy().FixText(t);
    EXPECT_EQ(Text(t), L"a..  !");

    qCLocalPolicy const& roPtBr = qCLocalPolicy::GetLanguagePolicy(qSLanguage::PT_BR);
    EXPECT_EQ(roPtBr.m_uPrimaryOpeningQuote, 0x201Cu);
    // Settings are independent of each other: this language leaves the exclamation mark's spacing
    // undefined and still replaces three dots.
    EXPECT_EQ(roPtBr.m_uExclamationPrefix, qCLocalPolicy::c_uUndefined);
    EXPECT_TRUE(roPtBr.m_bReplaceThreeDotsWithEllipsis);
    EXPECT_EQ(qCLocalPolicy::GetLanguagePolicy(qSLanguage::ES).m_uInnerParenthesisSpace, qCLocalPolicy::c_uUndefined);
    EXPECT_EQ(qCLocalPolicy::GetLanguagePolicy(qSLanguage::SV).m_uPrimaryOpeningQuote, 0x201Du);

    // Puts all 29 entries back to undefined settings, so that later tests do not depend on this
    // one having run.
    for (unsigned int i = 0; i < 29; ++i)
        qCLocalPolicy::GrabLanguagePolicy(i) = qCLocalPolicy();
}

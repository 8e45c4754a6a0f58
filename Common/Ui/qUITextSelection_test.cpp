// The caret and selection model over a text it does not own.
#include "Common/Ui/qUITextSelection.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Exercises the selection model on small strings, partly through tables of cases and partly
// through sequences in which each call continues from the state the last one left. The fixture
// owns the string and hands its address to the selection, so a test can change the text directly
// and the selection sees it. It is built in place and not copied, because a copied selection would
// still point at the string of the source fixture. Text() turns the result into a std::string, so
// that EXPECT_EQ compares characters and not pointers.
struct qSTextSelectionFixture
{
    qCTString<char> m_sText;
    qCUITextSelection m_Sel;
    explicit qSTextSelectionFixture(char const* a_sz) : m_sText(a_sz) { m_Sel.m_psText = &m_sText; }
    std::string Text() const { return m_sText.m_sz; }
};
} // namespace

// Each row checks three results: the text, the caret just behind the inserted bytes, and an extent
// of 0.
TEST(qCUITextSelection, ReplacingTheSelection)
{
    struct Case
    {
        char const* m_szText;
        int m_iPos, m_iExtent;
        char const* m_szWith;
        char const* m_szExpected;
        int m_iCaret;
    };
    // The first row and the empty text take the branch that replaces the whole text. In the last
    // row caret 9 is clamped to 2, so "c" is appended and the caret ends at 3.
    Case const aCases[] = {
        {"abc", 3, -3, "x", "x", 1},         // all selected
        {"abcd", 1, 2, "XY", "aXYd", 3},     // bc
        {"abcd", 3, -2, "", "ad", 1},        // bc, anchor left of the caret
        {"abcd", 2, 0, "Z", "abZcd", 3},     // insertion
        {"", 0, 0, "q", "q", 1},
        {"ab", 9, 0, "c", "abc", 3},         // a caret left past the end stays inside
    };
    for (Case const& c : aCases)
    {
        qSTextSelectionFixture o(c.m_szText);
        o.m_Sel.SetSelectionPosExtent(c.m_iPos, c.m_iExtent);
        o.m_Sel.ReplaceSelection(qCTStr<char>(c.m_szWith));
        EXPECT_EQ(c.m_szExpected, o.Text()) << c.m_szText << " / " << c.m_szWith;
        EXPECT_EQ(c.m_iCaret, o.m_Sel.GetSelectionPos()) << c.m_szText;
        EXPECT_EQ(0, o.m_Sel.GetSelectionExtent());
    }
    qSTextSelectionFixture o("abc");
    o.m_Sel.SelectAll();
    EXPECT_EQ(3, o.m_Sel.GetSelectionPos());
    EXPECT_EQ(-3, o.m_Sel.GetSelectionExtent());
    EXPECT_STREQ("abc", o.m_Sel.GetSelection().m_sz);
}

// Both directions share one table, as they differ only when nothing is selected.
TEST(qCUITextSelection, DeletingForwardsAndBackwards)
{
    struct Case
    {
        char const* m_szText;
        int m_iPos, m_iExtent;
        bool m_bBack;
        bool m_bResult;
        char const* m_szExpected;
        int m_iCaret;
    };
    // At caret 2 in "abcd", deleting backwards removes b and moves the caret to 1, while deleting
    // forwards removes c and leaves it at 2. The row with extent -4 covers the branch for a fully
    // selected text.
    Case const aCases[] = {
        {"abcd", 0, 0, true, false, "abcd", 0},   // nothing before the caret
        {"abcd", 4, 0, false, false, "abcd", 4},  // nothing after it
        {"abcd", 2, 0, true, true, "acd", 1},
        {"abcd", 2, 0, false, true, "abd", 2},
        {"abcd", 1, 2, false, true, "ad", 1},
        {"abcd", 4, -4, true, true, "", 0},
        {"", 0, 0, true, false, "", 0},
    };
    for (Case const& c : aCases)
    {
        qSTextSelectionFixture o(c.m_szText);
        o.m_Sel.SetSelectionPosExtent(c.m_iPos, c.m_iExtent);
        // This check also performs the deletion, so it has to come before the checks of the text
        // and caret.
        EXPECT_EQ(c.m_bResult, c.m_bBack ? o.m_Sel.BackDelete() : o.m_Sel.Delete()) << c.m_szText << c.m_iPos;
        EXPECT_EQ(c.m_szExpected, o.Text());
        EXPECT_EQ(c.m_iCaret, o.m_Sel.GetSelectionPos());
    }
}

TEST(qCUITextSelection, CaretMovesKeepTheAnchorWhenExtending)
{
    qSTextSelectionFixture o("abcd");
    o.m_Sel.SetSelectionPosExtent(3, 0);
    o.m_Sel.MoveCaretBegin(true);                         // Shift-Home: abc, caret kept
    EXPECT_EQ(3, o.m_Sel.GetSelectionPos());
    EXPECT_STREQ("abc", o.m_Sel.GetSelection().m_sz);
    // Caret 3 and extent -3 become 2 and -2: the anchor stays at 0 and the selection shrinks by
    // one byte.
    o.m_Sel.MoveCaretLeft(true);
    EXPECT_STREQ("ab", o.m_Sel.GetSelection().m_sz);

    o.m_Sel.SetSelectionStartEnd(1, 3);
    // The caret is at 1 with the anchor at 3, so collapsing gives 1, where a step to the left
    // would have given 0.
    o.m_Sel.MoveCaretLeft(false);
    EXPECT_EQ(1, o.m_Sel.GetSelectionPos());
    EXPECT_EQ(0, o.m_Sel.GetSelectionExtent());
    o.m_Sel.SetSelectionStartEnd(1, 3);
    // From the same selection the caret jumps to 3, the right edge; a single step would have given
    // 2.
    o.m_Sel.MoveCaretRight(false);
    EXPECT_EQ(3, o.m_Sel.GetSelectionPos());

    o.m_Sel.SetSelectionPosExtent(0, 0);
    // At offset 0 neither the plain nor the extending move may go below the start.
    o.m_Sel.MoveCaretLeft(false);
    o.m_Sel.MoveCaretLeft(true);
    EXPECT_EQ(0, o.m_Sel.GetSelectionPos());
    o.m_Sel.MoveCaretEnd(false);
    // The same limit at the end: both moves to the right leave the caret at 4.
    o.m_Sel.MoveCaretRight(true);
    o.m_Sel.MoveCaretRight(false);
    EXPECT_EQ(4, o.m_Sel.GetSelectionPos());
    o.m_Sel.SetSelectionPosExtent(1, 0);
    o.m_Sel.MoveCaretEnd(true);
    EXPECT_STREQ("bcd", o.m_Sel.GetSelection().m_sz);
}

TEST(qCUITextSelection, LinesSplitAtLineFeeds)
{
    qSTextSelectionFixture o("ab\ncd");
    EXPECT_STREQ("ab", o.m_Sel.GetLine(0).m_sz);
    EXPECT_STREQ("cd", o.m_Sel.GetLine(1).m_sz);
    EXPECT_STREQ("ab", o.m_Sel.GetLine(2).m_sz);       // past the end: line 0
    // A trailing line feed opens one more, empty line, which starts at offset 3, the length of the
    // text.
    qSTextSelectionFixture oTrailing("ab\n");
    EXPECT_STREQ("", oTrailing.m_Sel.GetLine(1).m_sz);
}

// The owner shortens its text behind the selection's back (caret 6, anchor 4
// in "abcdef", then "ab"): every operation first brings both back inside.
TEST(qCUITextSelection, AShortenedTextClampsCaretAndAnchorFirst)
{
    struct Case
    {
        char const* m_szName;
        // A plain function pointer is enough here, because none of the lambdas captures anything.
        void (*m_pfOperation)(qCUITextSelection&);
        char const* m_szExpected;
        int m_iCaret, m_iExtent;
    };
    // Clamping turns caret 6 and anchor 4 into 2 and 2, so every row starts from caret 2 with
    // nothing selected. Extending left then gives caret 1 and extent 1, while extending to the
    // beginning gives extent -2.
    Case const aCases[] = {
        {"replace", [](qCUITextSelection& r) { r.ReplaceSelection('x'); }, "abx", 3, 0},
        {"delete", [](qCUITextSelection& r) { EXPECT_FALSE(r.Delete()); }, "ab", 2, 0},
        {"back delete", [](qCUITextSelection& r) { EXPECT_TRUE(r.BackDelete()); }, "a", 1, 0},
        {"begin extending", [](qCUITextSelection& r) { r.MoveCaretBegin(true); }, "ab", 2, -2},
        {"end extending", [](qCUITextSelection& r) { r.MoveCaretEnd(true); }, "ab", 2, 0},
        {"left extending", [](qCUITextSelection& r) { r.MoveCaretLeft(true); }, "ab", 1, 1},
        {"right", [](qCUITextSelection& r) { r.MoveCaretRight(false); }, "ab", 2, 0},
        {"right extending", [](qCUITextSelection& r) { r.MoveCaretRight(true); }, "ab", 2, 0},
    };
    for (Case const& c : aCases)
    {
        qSTextSelectionFixture o("abcdef");
        o.m_Sel.SetSelectionPosExtent(6, -2);
        // Assigning to the member keeps its address, so m_psText stays valid while the stored
        // offsets become too large.
        o.m_sText = qCTString<char>("ab");
        // GetSelection clamps only local values, so the operation on the next line still meets the
        // stored 6 and -2.
        EXPECT_STREQ("", o.m_Sel.GetSelection().m_sz) << c.m_szName;
        c.m_pfOperation(o.m_Sel);
        EXPECT_EQ(c.m_szExpected, o.Text()) << c.m_szName;
        EXPECT_EQ(c.m_iCaret, o.m_Sel.GetSelectionPos()) << c.m_szName;
        EXPECT_EQ(c.m_iExtent, o.m_Sel.GetSelectionExtent()) << c.m_szName;
    }
    // Extremes do not overflow the anchor.
    qSTextSelectionFixture o("abc");
    // The anchor sum is 4294967294, beyond an int; caret and anchor both clamp to 3, and the step
    // left gives caret 2 and extent 1.
    o.m_Sel.SetSelectionPosExtent(2147483647, 2147483647);
    o.m_Sel.MoveCaretLeft(true);
    EXPECT_EQ(2, o.m_Sel.GetSelectionPos());
    EXPECT_EQ(1, o.m_Sel.GetSelectionExtent());
}

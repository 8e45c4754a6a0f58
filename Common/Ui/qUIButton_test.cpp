// Buttons and labels in a desktop fed by scripted frames and drawn into the
// recording 2D module: sizes, clicks, the skin cells and the text placement.
#include "Common/Ui/qUIButton.h"
#include "Common/Render/qFontLayout.h"
#include "Common/Ui/qUIItem.h"
#include "Common/Ui/qUi_testutil.h"

#include <algorithm>

namespace
{
using qSF = qSUiFrame;

// Who heard what, in order.
struct qSButtonCalls
{
    // Both handlers append to this one list, so a test can check the order across the two kinds of
    // event as well as their number.
    std::vector<std::string> m_v;
    void OnClick(qCUIEvent& a_ro) { m_v.push_back(qUiFormat("click %d %d", a_ro.m_i2MousePos.m_iX, a_ro.m_i2MousePos.m_iY)); }
    void OnValue(qCUIValueEvent& a_ro) { m_v.push_back(qUiFormat("value %d", a_ro.m_bValidated)); }
};

// A 32 x 32 texture no library owns (the counts never reach a library).
qCTResourcePtr<qCTexture> qUIButtonTestIcon()
{
    // Static, so that the texture outlives the pointers handed out; each call returns the same
    // object, which lets a test recognise it by address.
    static qCTexture s_oIcon;
    s_oIcon._SetDimensions(qCUInt2(32, 32));
    qCTResourcePtr<qCTexture> p;
    p._Set(&s_oIcon);
    return p;
}

class qCButtonTest : public qCUiTest
{
public:
    // The title doubles as the identifier. The size is set last, after SetTitle has worked out the
    // minimum.
    qCUIButton* AddButton(qCUIWindow& a_roParent, char const* a_szTitle, qCIntRect const& a_roRect)
    {
        qCUIButton* const p = new qCUIButton();
        a_roParent.AddChild(*p);
        p->SetIdentifier(a_szTitle);
        p->SetTitle(qCTStr<char>(a_szTitle));
        p->_SetPosition(a_roRect.m_i2TopLeft);
        p->SetSize(a_roRect.m_i2Size.m_iX, a_roRect.m_i2Size.m_iY, true);
        return p;
    }
};
} // namespace

TEST_F(qCButtonTest, ConstructionSetsMarginsTabbingAndTheItemDefaults)
{
    qCUIButton* const p = AddButton(*m_pDesktop, "b", qCIntRect(0, 0, 50, 20));
    EXPECT_EQ(qCUIMargin(4, 2, 4, 2), p->m_InnerMargin);
    EXPECT_TRUE(p->HasFlag(qCUIWindow::c_uFlagTabStop));
    // The number is spelled out on purpose of the check: a changed id in the header's
    // qDECLARE_CLASS fails here.
    EXPECT_EQ(5759u, p->GetClassId());

    qCUIItem oItem;
    EXPECT_EQ(qCColor(1.0f, 1.0f, 1.0f, 0.0f), oItem.m_cBackground);
    EXPECT_EQ(qColors::Red, oItem.GetTextColor(qColors::Red));     // transparent black: the owner's
    oItem.m_cTextColor = qColors::Green;
    EXPECT_EQ(qColors::Green, oItem.GetTextColor(qColors::Red));
    // The upper half is filled and the lower half is 1, so a tag cut to 32 bits would read back as
    // 1 and fail the comparison.
    oItem.m_uTag = 0xFFFFFFFF00000001ull;                            // 64 bits, not a pointer
    EXPECT_EQ(0xFFFFFFFF00000001ull, oItem.m_uTag);
}

// The test font: 8 pixels a character, 16-pixel lines.
TEST_F(qCButtonTest, MinimumSizeFollowsTitleAndIcon)
{
    // The minimum leaves out the inner margins and does not depend on the 50 by 20 size given
    // below. "Ok" with an icon is 2 x 8 + 16 + 4 = 36 wide; "a\nbcd" takes its longest line, 3 x 8
    // = 24, and two lines, 2 x 16 = 32.
    struct qSCase
    {
        char const* m_szTitle;
        bool m_bIcon;
        qCInt2 m_i2Min;
    } const aCases[] = {
        {"Ok", false, qCInt2(16, 16)},
        {"", false, qCInt2(0, 16)},
        {"", true, qCInt2(20, 16)},              // line height + 4
        {"Ok", true, qCInt2(36, 16)},
        {"a\nbcd", false, qCInt2(24, 32)},
    };
    for (qSCase const& c : aCases)
    {
        qCUIButton* const p = AddButton(*m_pDesktop, c.m_szTitle, qCIntRect(0, 0, 50, 20));
        if (c.m_bIcon)
            p->SetIcon(qUIButtonTestIcon());
        EXPECT_EQ(c.m_i2Min, p->m_i2MinInternalClientSize) << "\"" << c.m_szTitle << "\" icon " << c.m_bIcon;
        p->DestroyAndDelete();
    }
}

TEST_F(qCButtonTest, AClickSendsTheCallbackThenOneValidatedValue)
{
    qCUIButton* const p = AddButton(*m_pDesktop, "b", qCIntRect(10, 10, 60, 20));
    qSButtonCalls oCalls;
    p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(&oCalls, &qSButtonCalls::OnValue);
    // Three frames make a click: hover, left button down, button up. The pointer moves one pixel
    // before the release, still inside the button, and the click counts all the same.
    for (qSF const& f : {qSF(0.1f, qCInt2(20, 15)), qSF(0.1f, qCInt2(20, 15), qSF::L), qSF(0.1f, qCInt2(21, 15))})
        Run(f);
    EXPECT_EQ(std::vector<std::string>{"value 1"}, oCalls.m_v);     // no callback: the value event alone

    oCalls.m_v.clear();
    p->m_OnClick = qCTCall1<qCUIEvent&>(&oCalls, &qSButtonCalls::OnClick);
    // The pointer is already over the button from the frames above, so pressing and releasing is
    // enough.
    for (qSF const& f : {qSF(0.1f, qCInt2(22, 16), qSF::L), qSF(0.1f, qCInt2(22, 16))})
        Run(f);
    ASSERT_EQ(2u, oCalls.m_v.size());
    EXPECT_EQ("value 1", oCalls.m_v[1]);
    // A search from position 0 backwards can match only at the very start, so this is a prefix
    // test; the coordinates after "click" are left open.
    EXPECT_EQ(0u, oCalls.m_v[0].rfind("click", 0)) << oCalls.m_v[0];
}

TEST_F(qCButtonTest, ADisabledAncestorBlocksClicksButNotHover)
{
    qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pParent->SetSize(200, 100, true);
    pParent->SetFlag(qCUIWindow::c_uFlagReceiveMouse, true);
    qCUIButton* const p = AddButton(*pParent, "b", qCIntRect(10, 10, 60, 20));
    // Only the parent is disabled and the button's own flag stays as it was, so the result rests
    // on IsEnabledRecursive looking up the chain.
    pParent->SetFlag(qCUIWindow::c_uFlagEnabled, false);
    qSButtonCalls oCalls;
    p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(&oCalls, &qSButtonCalls::OnValue);
    p->m_OnClick = qCTCall1<qCUIEvent&>(&oCalls, &qSButtonCalls::OnClick);
    for (qSF const& f : {qSF(0.1f, qCInt2(20, 15)), qSF(0.1f, qCInt2(20, 15), qSF::L), qSF(0.1f, qCInt2(21, 15))})
        Run(f);
    EXPECT_TRUE(oCalls.m_v.empty());
    // The hover flag does not depend on being enabled, and Draw picks its cell by that flag alone,
    // so a disabled button still shows the hovered cell.
    EXPECT_TRUE(p->HasFlag(qCUIWindow::c_uFlagMouseOver));
}

// Skin cells (172 normal, 129 hovered), the icon square and the text beside it,
// alphas from the icon colour and the cumulative alpha.
TEST_F(qCButtonTest, DrawingUsesTheSkinCellIconAndTitle)
{
    m_o2d.m_bLogQuads = true;
    qCTResourcePtr<qCTexture> const pIcon = qUIButtonTestIcon();
    m_o2d.m_pNamedTexture = pIcon.Get();
    m_o2d.m_szTextureName = "icon";
    qCUIWindow* const pFaded = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pFaded->SetSize(300, 200, true);
    pFaded->m_fAlpha = 0.5f;
    qCUIButton* const pPlain = AddButton(*pFaded, "Ok", qCIntRect(10, 10, 60, 24));
    pPlain->m_cTextColor = qColors::Red;
    qCUIButton* const pIconic = AddButton(*pFaded, "Go", qCIntRect(10, 50, 80, 24));
    pIconic->SetIcon(pIcon);
    // The icon's alpha is a product: 0.5 here times the cumulative 0.5 from the faded parent gives
    // 0.25, while the titles are drawn at 0.5.
    pIconic->m_cIconColor = qCColor(1.0f, 1.0f, 1.0f, 0.5f);
    pIconic->SetTextHAlign(qEGfxAlign::Left);
    // The point lies within x 10 to 90 and y 50 to 74, so this button takes the row at 129 and the
    // plain one keeps 172.
    Run(qSF(0.1f, qCInt2(20, 60)));          // hovers the iconic one
    // Whatever the frame above logged is dropped, so the golden text holds the lines of one Draw
    // only.
    m_oLog.m_vLines.clear();
    Draw();
    ExpectGolden("button_draw", m_oLog.Text());
}

TEST_F(qCButtonTest, LabelZoomIsClamped)
{
    // The label needs no desktop or parent here, since SetTextZoom changes its member and measures
    // nothing.
    qCUILabel oLabel;
    struct
    {
        float m_fIn, m_fOut;
    } const aCases[] = {{0.0f, 0.001f}, {5000.0f, 1000.0f}, {0.5f, 0.5f}, {-3.0f, 0.001f}, {std::nanf(""), 0.001f}};
    for (auto const& c : aCases)
    {
        oLabel.SetTextZoom(c.m_fIn);
        // Exact comparison of floats works because the setter returns either the input itself or
        // one of the two bounds, without arithmetic.
        EXPECT_EQ(c.m_fOut, oLabel.GetTextZoom()) << c.m_fIn;
    }
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), oLabel.m_InnerMargin);
}

TEST_F(qCButtonTest, AnEmptyLabelStillNeedsOneLineAtItsZoom)
{
    qCUILabel* const p = new qCUILabel();
    m_pDesktop->AddChild(*p);
    // The zoom has to come before the title: SetTextZoom leaves the minimum alone, and it is
    // SetTitle that measures with the new zoom.
    p->SetTextZoom(0.7f);
    p->SetTitle(""_qs);
    EXPECT_EQ(qCInt2(0, 11), p->m_i2MinInternalClientSize);        // trunc(16 x 0.7)
    p->SetTitle("abc"_qs);
    EXPECT_EQ(qCInt2(16, 11), p->m_i2MinInternalClientSize);       // 24 x 0.7, 16 x 0.7
}

// Justified: one call, unwrapped text, justification on. Line feed: the title
// wrapped to the client width, drawn without justification.
TEST_F(qCButtonTest, LabelsWrapOrJustify)
{
    m_o2d.m_bLogQuads = true;
    auto const AddLabel = [this](int a_iY, bool a_bJustify, bool a_bLineFeed) {
        qCUILabel* const p = new qCUILabel();
        m_pDesktop->AddChild(*p);
        p->SetTitle("aa bb cc"_qs);
        p->SetTextJustify(a_bJustify);
        p->SetTextAutoLineFeed(a_bLineFeed);
        p->_SetPosition(qCInt2(0, a_iY));
        // With margins of 0 the client width is 40 pixels, or five characters of 8. "aa bb" just
        // fits and "cc" goes to a second line, hence the height of 2 x 16 = 32 for the wrapped
        // label and 16 for the plain one.
        p->SetSize(40, 40, true);
        // The colour's own alpha of 0.5 matters to the golden text, because a label multiplies it
        // by the cumulative alpha.
        p->m_cTextColor = qCColor(0.0f, 0.0f, 1.0f, 0.5f);
        return p;
    };
    qCUILabel* const pJustified = AddLabel(0, true, false);
    qCUILabel* const pWrapped = AddLabel(100, false, true);
    qCUILabel* const pPlain = AddLabel(200, false, false);
    EXPECT_EQ(32, pWrapped->ComputeHeightFromWrappedText());
    EXPECT_EQ(16, pPlain->ComputeHeightFromWrappedText());
    (void)pJustified;
    m_oLog.m_vLines.clear();
    Draw();
    ExpectGolden("label_draw", m_oLog.Text());
}

namespace
{
// Counts the characters it sees; the post drawer logs what the modifier saw.
class qCCountingModifier : public qITextDrawRectModifier
{
public:
    void ModifyRect(qS2dUvRectModifierInfo&, qC2dUvRect&) override { ++m_uSeen; }
    unsigned int m_uSeen = 0;
};
class qCLoggingPostDrawer : public qITextPostDrawer
{
public:
    // The log is kept by reference and is the one the quads go to, so it must outlive this object.
    explicit qCLoggingPostDrawer(qSUiLog& a_roLog) : m_roLog(a_roLog) {}
    void PostDraw(qCUiDrawer&, qITextDrawRectModifier& a_roModifier) override
    {
        // The cast holds only because this test pairs the drawer with a qCCountingModifier and no
        // other modifier type.
        m_roLog.Add(qUiFormat("post %u", static_cast<qCCountingModifier&>(a_roModifier).m_uSeen));
    }
    qSUiLog& m_roLog;
};
} // namespace

// The post drawer runs once the label's glyphs are laid out (its modifier has
// seen all three), and only when the label holds both.
TEST_F(qCButtonTest, ALabelsPostDrawerFollowsItsTextWithTheModifier)
{
    m_o2d.m_bLogQuads = true;
    // The label stores plain pointers to these two objects, so they have to live until its last
    // Draw.
    qCCountingModifier oModifier;
    qCLoggingPostDrawer oPost(m_oLog);
    qCUILabel* const p = new qCUILabel();
    m_pDesktop->AddChild(*p);
    p->SetTitle("abc"_qs);
    p->SetSize(60, 20, true);
    struct qSCase
    {
        bool m_bModifier, m_bPost;
    };
    qSCase const aCases[] = {{true, true}, {true, false}, {false, true}};
    for (qSCase const& c : aCases)
    {
        // Back to zero for each case, so that "post 3" stands for the three characters of a single
        // draw.
        oModifier.m_uSeen = 0;
        p->m_pTextModifier = c.m_bModifier ? &oModifier : nullptr;
        p->m_pTextPostDrawer = c.m_bPost ? &oPost : nullptr;
        m_oLog.m_vLines.clear();
        Draw();
        std::string const sLog = m_oLog.Text();
        // Each glyph of "abc" is one quad, and the label's background is off by default, so three
        // quads are expected in each case, with or without a modifier.
        EXPECT_EQ(std::count_if(m_oLog.m_vLines.begin(), m_oLog.m_vLines.end(),
                                [](std::string const& s) { return s.rfind("quad", 0) == 0; }),
                  3)
            << sLog;
        // The bool on the right converts to 1 or 0: one "post 3" line when both pointers are set,
        // otherwise none.
        EXPECT_EQ(std::count(m_oLog.m_vLines.begin(), m_oLog.m_vLines.end(), "post 3"), c.m_bModifier && c.m_bPost)
            << sLog;
    }
}

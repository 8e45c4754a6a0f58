// Sections: remembered states, header clicks, nested middle clicks, the
// auto-hidden header and the title-only mode.
#include "Common/Ui/qUIOpenCloseWindow.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;

// Drives sections through simulated frames on a test desktop and checks their state, their event
// log and their drawing. Add creates a section whose title doubles as its identifier and routes
// its open events into m_oLog, while AddAt also gives it a fixed place and size so that Click can
// aim at known pixels. The tests then read the section's public members, or compare the collected
// log lines with an expected string or a golden file.
class qCOpenCloseTest : public qCUiTest
{
public:
    // The remembered states live in a static map that outlasts the fixture, so it is emptied on
    // both sides of a test to keep identifiers from leaking into the next one.
    qCOpenCloseTest() { qCUIOpenCloseWindow::_ClearOpenStatusMap(); }
    ~qCOpenCloseTest() override { qCUIOpenCloseWindow::_ClearOpenStatusMap(); }

    qCUIOpenCloseWindow* Add(qCUIWindow& a_roParent, char const* a_szTitle)
    {
        qCUIOpenCloseWindow* const p = a_roParent.AddOpenClose(qCTStr<char>(a_szTitle), nullptr);
        p->SetIdentifier(a_szTitle);
        p->m_OnOpenChanged = qCTCall1<qCUIEvent&>(this, &qCOpenCloseTest::OnOpen);
        return p;
    }
    void OnOpen(qCUIEvent& a_ro)
    {
        // Gives lines such as "open inner 1", whose order the middle-click test compares.
        m_oLog.Add(qUiFormat("open %s %d", a_ro.m_pWindow->m_sIdentifier.m_sz, a_ro.m_bOpen));
    }
    qCUIOpenCloseWindow* AddAt(char const* a_szTitle, qCInt2 const& a_roPos)
    {
        qCUIOpenCloseWindow* const p = Add(*m_pDesktop, a_szTitle);
        p->_SetPosition(a_roPos);
        // At 200 wide from x 20, the section covers the x 100 that the clicks use.
        p->SetSize(200, 100, true);
        p->LayoutChildren(true);
        return p;
    }
    void Click(qCInt2 const& a_roPos, unsigned int a_uButton)
    {
        Run(qSF(0.5f, a_roPos, a_uButton));
        // The second frame has no button down, so the next Click starts from a released button.
        Run(qSF(0.1f, a_roPos, 0));
    }
};
} // namespace

TEST_F(qCOpenCloseTest, ConstructionBuildsHeaderLabelAndPanel)
{
    qCUIOpenCloseWindow* const p = Add(*m_pDesktop, "Section");
    EXPECT_EQ(5768u, p->GetClassId());
    EXPECT_EQ(6042u, p->m_pPanel->GetClassId());
    qCMetaClass const* const pPanelClass = dynamic_cast<qCMetaClass const*>(p->m_pPanel->GetMetaClass());
    ASSERT_NE(pPanelClass, nullptr);
    // The panel's only constructor needs an owner, so there is nothing for the meta-class to call
    // by default.
    EXPECT_EQ(pPanelClass->m_pfDefaultConstruct, nullptr) << "only its section builds a panel";
    EXPECT_EQ(pPanelClass->m_pfCopyConstruct, nullptr);
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), p->m_InnerMargin);
    EXPECT_EQ(&qIUILayouter::VertMini, p->m_pLayouter);
    EXPECT_EQ(&qCUIOpenCloseWindow::c_oOpenCloseHeaderLayouter, p->m_pHeaderWnd->m_pLayouter);
    EXPECT_EQ(8, p->m_pPanel->m_InnerMargin.m_iLeft);
    EXPECT_STREQ("Section", p->m_pTitleLabel->m_sTitle.m_sz);
    EXPECT_STREQ("Section", p->m_pPanel->m_sToolTip.m_sz);
    EXPECT_TRUE(p->IsOpen());
    p->SetMarginBarSize(3);
    EXPECT_EQ(3, p->m_pPanel->m_InnerMargin.m_iRight);
    qCUILayoutWindow* const pIcons = p->GetHeaderIconWnd();
    // The second call must return the window made by the first, not add another.
    EXPECT_EQ(pIcons, p->GetHeaderIconWnd());
    EXPECT_EQ(5, pIcons->m_Margin.m_iLeft);
}

// A title class that is no window, or a window class that cannot be built
// through its meta-class, gives the plain label rather than no title at all.
TEST_F(qCOpenCloseTest, ATitleClassThatMakesNoWindowFallsBackToALabel)
{
    // Covers a class that is no window, the window base class and the panel, which is a window but
    // has no default constructor.
    for (qIMetaClass const* pClass : {static_cast<qIMetaClass const*>(qCTRegisterClass<qC2dElementDesc>::MetaClass()),
                                      static_cast<qIMetaClass const*>(qCTRegisterClass<qCUIWindow>::MetaClass()),
                                      static_cast<qIMetaClass const*>(qCTRegisterClass<qCUIOpenCloseWindowPanel>::MetaClass())})
    {
        if (!pClass)
            continue;
        qCUIOpenCloseWindow* const p = m_pDesktop->AddOpenClose("Section"_qs, pClass);
        ASSERT_NE(p->m_pTitleLabel, nullptr) << pClass->GetName().m_sz;
        // Accepts either outcome: a title of the requested class if it could be built, otherwise
        // exactly the plain label.
        EXPECT_TRUE(p->m_pTitleLabel->GetMetaClass()->IsKindOf(*pClass) ||
                    p->m_pTitleLabel->GetMetaClass() == qCTRegisterClass<qCUILabel>::MetaClass())
            << pClass->GetName().m_sz;
        EXPECT_EQ(p->m_pTitleLabel->m_pParent, p->m_pHeaderWnd);
        p->DestroyAndDelete();
    }
}

TEST_F(qCOpenCloseTest, MemoIdsShareTheStateAcrossSections)
{
    qCUIOpenCloseWindow* const pA = Add(*m_pDesktop, "a");
    pA->SetOpenCloseMemoId("lights"_qs, true);
    // Records false under "lights", which then outweighs the default of true that the second
    // section passes.
    pA->SetOpen(false);
    qCUIOpenCloseWindow* const pB = Add(*m_pDesktop, "b");
    pB->SetOpenCloseMemoId("lights"_qs, true);           // built later: closed, as remembered
    EXPECT_FALSE(pB->IsOpen());
    EXPECT_FALSE(pB->m_pPanel->IsVisible());

    qCUIOpenCloseWindow* const pC = Add(*m_pDesktop, "c");
    pC->SetOpenCloseMemoId("never"_qs, false);            // unknown: the default, now recorded
    EXPECT_FALSE(pC->IsOpen());
    // Starts as true, so the false read below can only have come from the map.
    bool bOpen = true;
    ASSERT_TRUE(qCUIOpenCloseWindow::_FindOpenStatus("never"_qs, bOpen));
    EXPECT_FALSE(bOpen);
    qCUIOpenCloseWindow::_ClearOpenStatusMap();
    EXPECT_FALSE(qCUIOpenCloseWindow::_FindOpenStatus("lights"_qs, bOpen));
}

TEST_F(qCOpenCloseTest, HeaderClicksToggleOnlyAboveTheHeaderBottom)
{
    qCUIOpenCloseWindow* const p = AddAt("s", qCInt2(20, 20));
    p->m_pPanel->AddLabel("content"_qs, false);
    // The header's bottom is relative to the section, so the section's y of 20 is added for each
    // click. A header ending at 18 gives clicks at 40, just below it, and at 36, inside it.
    int const iHeader = p->m_pHeaderWnd->GetPos().m_iY + p->m_pHeaderWnd->GetHeight();
    // Keeps the click two pixels above the header's bottom from landing above the section.
    ASSERT_GT(iHeader, 2);
    Click(qCInt2(100, 20 + iHeader + 2), qSF::L);          // below the header: nothing
    EXPECT_TRUE(p->IsOpen());
    Click(qCInt2(100, 20 + iHeader - 2), qSF::L);
    EXPECT_FALSE(p->IsOpen());
    Click(qCInt2(100, 21), qSF::L);
    EXPECT_TRUE(p->IsOpen());
    p->SetTitleOnly(true);
    Click(qCInt2(100, 21), qSF::L);                        // title-only: no toggling
    // One check covers both attempts: had either the click or this call closed the section, IsOpen
    // would be false.
    p->SetOpen(false);
    EXPECT_TRUE(p->IsOpen());
}

TEST_F(qCOpenCloseTest, MiddleClickOpensEveryNestedSection)
{
    qCUIOpenCloseWindow* const pOuter = AddAt("outer", qCInt2(20, 20));
    // Nested through the panels, so the recursion has to pass through windows that are not
    // sections to reach the deepest one.
    qCUIOpenCloseWindow* const pInner = Add(*pOuter->m_pPanel, "inner");
    qCUIOpenCloseWindow* const pDeepest = Add(*pInner->m_pPanel, "deepest");
    pOuter->SetOpenRec(false);
    EXPECT_FALSE(pInner->IsOpen());
    EXPECT_FALSE(pDeepest->IsOpen());
    // Drops the events from closing, so that only those caused by the click are compared.
    m_oLog.m_vLines.clear();
    Click(qCInt2(100, 22), qSF::M);
    EXPECT_TRUE(pOuter->IsOpen());
    EXPECT_TRUE(pInner->IsOpen());
    EXPECT_TRUE(pDeepest->IsOpen());
    EXPECT_FALSE(pOuter->m_bLayoutLocked);
    ASSERT_NE(nullptr, m_oMgr.GetFocus());                 // the section, or the title the click also reached
    EXPECT_TRUE(m_oMgr.GetFocus() == pOuter || pOuter->IsAncestorOf(*m_oMgr.GetFocus()));
    std::string sOpens;
    for (std::string const& r : m_oLog.m_vLines)
        if (r.rfind("open", 0) == 0)
            sOpens += r + "|";
    // Each section appears once, and before the sections inside it, because SetOpenBelow switches
    // a section and then descends.
    EXPECT_EQ("open outer 1|open inner 1|open deepest 1|", sOpens);
}

TEST_F(qCOpenCloseTest, AutoHiddenHeaderNeedsVisibleContent)
{
    qCUIOpenCloseWindow* const p = AddAt("s", qCInt2(20, 20));
    p->m_bAutoHideHeader = true;
    qCUILabel* const pLabel = p->m_pPanel->AddLabel("content"_qs, false);
    // With its only label hidden the panel has no visible content, so the measured height stays
    // within c_iAutoHideMinHeight and layout hides the header.
    pLabel->HideRightNow();
    p->LayoutChildren(true);
    Run(qSF(1.0f));
    EXPECT_FALSE(p->m_pHeaderWnd->IsVisible());
    pLabel->_SetVisible(true, true);
    p->LayoutChildren(true);
    EXPECT_TRUE(p->m_pHeaderWnd->IsVisible());
}

// Header bar, front line, the open bar beside the panel and the state icon,
// open then closed then title-only.
TEST_F(qCOpenCloseTest, DrawingFollowsTheState)
{
    // Static, so the texture is still there whenever the section's icon pointers are released. Its
    // fixed 12 x 12 size makes the state icon's rectangle independent of the real image files.
    static qCTexture s_oIcon;
    s_oIcon._SetDimensions(qCUInt2(12, 12));
    qCUIOpenCloseWindow* const p = AddAt("s", qCInt2(20, 30));
    p->m_rOpenIcon._Set(&s_oIcon);
    p->m_rCloseIcon._Set(&s_oIcon);
    p->m_pPanel->AddLabel("content"_qs, false);
    std::string s;
    // Keeps only lines that begin with rect, line or split, under a heading for the state, so
    // other log entries cannot disturb the comparison.
    auto const Frame = [&](char const* a_szName) {
        m_oLog.m_vLines.clear();
        Draw();
        s += std::string("-- ") + a_szName + "\n";
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("rect", 0) == 0 || r.rfind("line", 0) == 0 || r.rfind("split", 0) == 0)
                s += r + "\n";
    };
    Frame("open");
    // Closing switches to the closed bar colour and drops the strip beside the panel.
    p->SetOpen(false);
    Frame("closed");
    // Reopens the section before the mode takes hold; the header is then a single rectangle in the
    // front colour, without front line or state icon.
    p->SetTitleOnly(true);
    Frame("title only");
    ExpectGolden("open_close_draw", s);
}

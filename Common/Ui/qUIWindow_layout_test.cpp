// Sizing, propagation, placement and the layouters' rules.
#include "Common/Ui/qUi_testutil.h"

#include <cmath>
#include <limits>

namespace
{
// Answers a fixed client need and places nothing.
class qCFixedNeedLayouter : public qCUILayouterNull
{
public:
    explicit qCFixedNeedLayouter(qCInt2 a_i2Need) : m_i2Need(a_i2Need) {}
    // Ignores the window, so a test sets the need by number and doesn't have to build children for
    // it.
    qCInt2 CalcChildrenSize(qCUIWindow&) const override { return m_i2Need; }
    qCInt2 m_i2Need;
};

// Keeps the previous rect of each event, so the vector's length also tells how often the handler
// ran.
struct qSSizeEvents
{
    std::vector<qCIntRect> m_vPrevious;
    void OnSize(qCUISizeEvent& a_ro) { m_vPrevious.push_back(a_ro.m_Rect); }
};

// A fixed-size child: auto sizing off, so its minimum size is its size.
qCUIWindow* _AddFixed(qCUIWindow& a_roParent, int a_iWidth, int a_iHeight, int a_iOuter = 0)
{
    qCUIWindow* const p = a_roParent.AddLayoutWindow(qIUILayouter::Null);
    // Set before the size, because SetSize starts the parent's layout and that one should already
    // count these margins.
    p->m_Margin.Set(a_iOuter);
    p->SetSize(a_iWidth, a_iHeight, true);
    return p;
}

// The need of 100 by 40 grows by 5+5 across and 25+5 down to 110 by 70.
TEST_F(qCUiTest, AutoSizeWrapsTheLayoutersNeedInTheInnerMarginsAndCallsOnlyTheHandler)
{
    qCFixedNeedLayouter const oNeed(qCInt2(100, 40));
    qCRecordingWindow* const pWindow = AddRecording(*m_pDesktop, "w", qCIntRect(0, 0, 10, 10));
    // The fields are written directly, which starts no layout; the only one that counts is the
    // call after the log is cleared.
    pWindow->m_bAutoWidth = pWindow->m_bAutoHeight = true;
    pWindow->m_InnerMargin = qCUIMargin(5, 25, 5, 5);
    pWindow->m_pLayouter = &oNeed;
    qSSizeEvents oEvents;
    pWindow->m_OnSizeChanged = qCTCall1<qCUISizeEvent&>(&oEvents, &qSSizeEvents::OnSize);
    m_oLog.m_vLines.clear();
    pWindow->LayoutChildren(true);
    EXPECT_EQ(pWindow->GetSize(), qCInt2(110, 70));
    ASSERT_EQ(oEvents.m_vPrevious.size(), 1u);
    EXPECT_EQ(oEvents.m_vPrevious[0].m_i2Size, qCInt2(10, 10));
    // An empty log shows that LayoutChildren went to the handler directly and not through the
    // window's own OnSizeChanged.
    EXPECT_TRUE(m_oLog.m_vLines.empty()) << m_oLog.Text();

    m_oLog.m_vLines.clear();
    // Auto width is turned on again to show that SetSize clears it even though 110 by 70 is
    // already the size and nothing else happens.
    pWindow->m_bAutoWidth = true;
    pWindow->SetSize(110, 70, true);
    EXPECT_FALSE(pWindow->m_bAutoWidth);
    EXPECT_TRUE(m_oLog.m_vLines.empty()) << "the same size sends nothing";
}

// The layout window keeps the top margin of 0 from its constructor, because SetTitle stops at any
// class other than qCUIWindow itself. Taking the title away gives 5.
TEST_F(qCUiTest, ATitleWidensTheTopBandOfAPlainWindowOnly)
{
    qCUIWindow* const pPlain = m_pDesktop->AddWindow();
    qCUIWindow* const pLayout = m_pDesktop->AddLayoutWindow();
    pPlain->SetTitle("Title");
    pLayout->SetTitle("Title");
    EXPECT_EQ(pPlain->m_InnerMargin.m_iTop, 25);
    EXPECT_EQ(pLayout->m_InnerMargin.m_iTop, 0);
    pPlain->SetTitle("");
    EXPECT_EQ(pPlain->m_InnerMargin.m_iTop, 5);
}

TEST_F(qCUiTest, PlacementCallsUseTheParentsSizeAndMargins)
{
    qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pParent->m_InnerMargin.Set(5);
    pParent->SetSize(200, 100, true);
    qCUIWindow* const pChild = _AddFixed(*pParent, 50, 20, 10);
    // 12 is left and right together: 200 less twice 5 and twice 10 is 170, starting at 5+10 = 15.
    // The edges are kept as attachment, which turns auto width off.
    pChild->MoveTo(static_cast<qSUIWindowAttach::EType>(12), true);
    EXPECT_EQ(pChild->GetWidth(), 170);
    EXPECT_EQ(pChild->GetPos().m_iX, 15);
    EXPECT_EQ(pChild->m_uAttach, 12u);
    EXPECT_FALSE(pChild->m_bAutoWidth);

    pParent->SetSize(310, 110, true);   // a 300 by 100 client
    // The client's own ratio is 3, so 2 is limited by the height: 100 high, 200 wide, and
    // (300-200)/2 = 50 to the left of it.
    pChild->FitToParentWithRatio(2.0f);
    EXPECT_EQ(pChild->m_Rect, qCIntRect(50, 0, 200, 100));

    qCUIWindow* const pBare = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pBare->SetSize(200, 100, true);
    qCUIWindow* const pWide = _AddFixed(*pBare, 50, 20);
    // From 180 a window 50 wide would end at 230 in a parent of 200, so it is moved back to 150
    // and keeps its width.
    pWide->_SetPosition(qCInt2(180, 0));
    pWide->EnsureFitsInParent(false);
    EXPECT_EQ(pWide->GetPos(), qCInt2(150, 0));
    EXPECT_EQ(pWide->GetWidth(), 50);
    pBare->SetSize(30, 100, true);
    // A parent of 30 can't hold 50: the left edge stays at 0 and the width is cut to 30.
    pWide->EnsureFitsInParent(true);
    EXPECT_EQ(pWide->GetPos().m_iX, 0);
    EXPECT_EQ(pWide->GetWidth(), 30) << "narrowed only when the parent is narrower and resizing is asked";
}

// A ratio of nothing (a 0 by 0 window, NaN) or a parent without a client
// area gives no size to scale to: the window keeps its own.
TEST_F(qCUiTest, FittingWithNoRatioOrIntoNoClientAreaKeepsTheSize)
{
    qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pParent->SetSize(300, 100, true);
    qCUIWindow* const pEmpty = _AddFixed(*pParent, 0, 0);
    // 0 divided by 0 is NaN, and every comparison with NaN is false, so it needs its own test
    // before the sizes are worked out.
    pEmpty->FitToParentKeepRatio();
    EXPECT_EQ(pEmpty->GetSize(), qCInt2(0, 0));
    qCUIWindow* const pChild = _AddFixed(*pParent, 20, 10);
    pChild->FitToParentWithRatio(std::nanf(""));
    EXPECT_EQ(pChild->GetSize(), qCInt2(20, 10));
    pParent->SetSize(300, 0, true);
    // With a client height of 0, an infinite ratio would end in 0 times infinity, a NaN that has
    // no defined conversion to int. The check on the client area returns before that.
    pChild->FitToParentWithRatio(std::numeric_limits<float>::infinity());
    EXPECT_EQ(pChild->GetSize(), qCInt2(20, 10));
}

// pAuto grows with its children, 40+60 = 100 high. Its parent pFixed is laid out again but can't
// grow, so the walk ends there and pTop is never reached.
TEST_F(qCUiTest, LayoutAllParentsStopsAfterAFixedSizeAncestor)
{
    qCUIWindow* const pTop = m_pDesktop->AddLayoutWindow(qIUILayouter::VertMini);
    qCUIWindow* const pFixed = pTop->AddLayoutWindow(qIUILayouter::VertMini);
    pFixed->SetSize(300, 300, true);
    qCUIWindow* const pAuto = pFixed->AddLayoutWindow(qIUILayouter::VertMini);
    _AddFixed(*pAuto, 40, 40);
    // Taken after the first child is in, so that only the growth caused by the second one is
    // compared.
    qCInt2 const i2Top = pTop->GetSize();
    qCUIWindow* const pGrow = _AddFixed(*pAuto, 60, 60);
    EXPECT_EQ(pAuto->GetSize(), qCInt2(300, 100)) << "as wide as its stacking parent, as high as its children";
    EXPECT_EQ(pTop->GetSize(), i2Top) << "the walk ends after the fixed-size parent";
    (void)pGrow;
}

TEST_F(qCUiTest, MinimumSizeChangesWaitForTheRecursivePassToEnd)
{
    class qCMinWindow : public qCUIWindow
    {
    public:
        // Reports its new minimum from inside the recalculation, which is just the call that must
        // be held back during a recursive pass.
        void RecalcMinClientSize() override
        {
            m_i2MinSize = qCInt2(30, 30);
            OnMinSizeChanged();
        }
    };
    qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(qIUILayouter::VertMini);
    qCMinWindow* const pChild = new qCMinWindow();
    pParent->AddChild(*pChild);
    // AddChild has already run RecalcMinClientSize once, so the minimum and the size are put back
    // before the pass under test.
    pChild->m_i2MinSize = qCInt2();
    // Not fixed, so both axes can still follow the minimum later.
    pChild->SetSize(10, 10, false);
    // The pass sets the minimum to 30 by 30 again, but OnMinSizeChanged returns inside it and the
    // size stays.
    pParent->_RecurseRecalcMinSize();
    EXPECT_EQ(pChild->GetSize(), qCInt2(10, 10)) << "nothing applied inside the pass";
    qCTestFont const oOther(8.0f, 16);
    // SetFont runs the same pass and then LayoutAllParents, which is what makes the minimum show
    // in the size.
    pParent->SetFont(&oOther);
    EXPECT_EQ(pChild->GetSize().m_iY, 40) << "the following layout applies it";
}

// The layouters' rules, each case a parent of given available size and children.
TEST_F(qCUiTest, LayoutersPlaceTheirVisibleChildren)
{
    struct qSCase
    {
        char const* m_szWhat;
        qIUILayouter const* m_pLayouter;
        qCInt2 m_i2Client;
        std::vector<qCInt2> m_vChildren;      // fixed sizes
        int m_iHidden;                         // index of a hidden child, -1 for none
        int m_iOuter;                          // outer margins of every child
        std::string m_sExpected;               // "x,y wxh" per visible child
    };
    // The parents hold layouters by pointer, so this one has to live as long as the loop that uses
    // it.
    qCUILayouterHorzMini const oRight(1, qCUILayouterHorzMini::c_iNoExpand);
    // Some of the sums: the last of two takes 100-20 = 80; centring 11 in 20 gives 9/2 = 4; the
    // equal split is 90/3 = 30 with the hidden child counted though not placed; stacking with
    // outer margins of 1 gives 50-2 = 48 wide and the second child at 1+10+1+1 = 13. In HorzFlow
    // 60+60 exceeds 100, so the second child starts a row, at the greater of 10 and 12.
    qSCase const aCases[] = {
        {"HorzMini right-aligned from 1", &oRight, {100, 20}, {{20, 20}, {20, 20}, {20, 20}}, -1, 0,
         "0,0 20x20 80,0 20x20 60,0 20x20"},
        {"HorzMini expand -1: the last takes the spare", &qIUILayouter::HorzMiniExpandLast, {100, 20},
         {{20, 20}, {20, 20}}, -1, 0, "0,0 20x20 20,0 80x20"},
        {"HorzMini expand 0: the first takes it", &qIUILayouter::HorzMiniExpandFirst, {100, 20},
         {{20, 20}, {20, 20}}, -1, 0, "0,0 80x20 80,0 20x20"},
        {"HorzMini centres with truncation", &qIUILayouter::HorzMini, {100, 20}, {{10, 11}}, -1, 0, "0,4 10x11"},
        {"HorzMini outer margins", &qIUILayouter::HorzMini, {100, 30}, {{10, 10}, {10, 10}}, -1, 2,
         "2,12 10x6 16,12 10x6"},
        {"HorzEqual divides by every child", &qIUILayouter::HorzEqual, {90, 20}, {{5, 5}, {5, 5}, {5, 5}}, 1, 0,
         "0,0 30x20 30,0 30x20"},
        {"HorzEqual without children divides nothing", &qIUILayouter::HorzEqual, {90, 20}, {}, -1, 0, ""},
        {"HorzFlow starts a row when full", &qIUILayouter::HorzFlow, {100, 50}, {{60, 10}, {60, 12}, {30, 10}}, -1,
         0, "0,0 60x10 0,12 60x12 60,12 30x10"},
        {"VertMini stacks at the full width", &qIUILayouter::VertMini, {50, 100}, {{10, 10}, {20, 15}}, -1, 1,
         "1,1 48x10 1,13 48x15"},
        // The new column's offset also takes the wider of the last column and this child.
        {"VertFlow starts a column when full", &qIUILayouter::VertFlow, {100, 30}, {{10, 20}, {15, 20}, {5, 5}}, -1,
         0, "0,0 10x20 15,0 15x20 15,20 5x5"},
        {"BoundChildren leaves them", &qIUILayouter::BoundChildren, {100, 30}, {{10, 20}}, -1, 0, "0,0 10x20"},
    };
    for (qSCase const& roCase : aCases)
    {
        qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(*roCase.m_pLayouter);
        // Locked while the children come in, or each added child would start a layout and change
        // the sizes the case gives.
        pParent->m_bLayoutLocked = true;
        for (unsigned int i = 0; i < roCase.m_vChildren.size(); ++i)
        {
            qCUIWindow* const pChild = _AddFixed(*pParent, roCase.m_vChildren[i].m_iX, roCase.m_vChildren[i].m_iY,
                                                 roCase.m_iOuter);
            // A hidden child stays in the list; it is only left out of the text put together
            // below.
            if (static_cast<int>(i) == roCase.m_iHidden)
                pChild->HideRightNow();
        }
        // One layout: a fixed child's minimum is its current size, which a layout may change.
        pParent->SetSize(roCase.m_i2Client.m_iX, roCase.m_i2Client.m_iY, true);
        pParent->m_bLayoutLocked = false;
        // Without recomputing, so the children are placed in the client size of the case and the
        // parent doesn't shrink to fit them.
        pParent->LayoutChildren(false);
        std::string sGot;
        for (qCUIWindow* p = pParent->GetFirstChild(); p; p = p->GetNextSibling())
            if (p->IsVisible())
                sGot += qUiFormat("%s%d,%d %dx%d", sGot.empty() ? "" : " ", p->GetPos().m_iX, p->GetPos().m_iY,
                                  p->GetWidth(), p->GetHeight());
        EXPECT_EQ(sGot, roCase.m_sExpected) << roCase.m_szWhat;
        // Each case removes its parent and children, so the next one starts on a desktop without
        // them.
        pParent->DestroyAndDelete();
    }
}

TEST_F(qCUiTest, AttachedChildrenFollowTheMovedEdges)
{
    qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pParent->SetSize(100, 100, true);
    // Leaves m_LastRect equal to the 100 by 100 rect, the base from which the edges move.
    pParent->LayoutAllParents();
    qCUIWindow* const pStretch = _AddFixed(*pParent, 20, 20);
    qCUIWindow* const pRight = _AddFixed(*pParent, 20, 20);
    qCUIWindow* const pLeft = _AddFixed(*pParent, 20, 20);
    // The bits are written directly and not through SetAttach, after adding, because AddChild
    // clears them.
    pStretch->m_uAttach = qSUIWindowAttach::Left | qSUIWindowAttach::Right;
    pRight->m_uAttach = qSUIWindowAttach::Right;
    pLeft->m_uAttach = qSUIWindowAttach::Left;
    // Out and back: at 110 the stretched child is 30 wide and the right one sits at 10; at 100
    // again both are back at 20 and 0, so no step leaves a remainder.
    for (int iDelta : {10, -10})
    {
        pParent->SetSize(pParent->GetWidth() + iDelta, 100, true);
        EXPECT_EQ(pStretch->GetWidth(), 20 + (iDelta > 0 ? 10 : 0)) << iDelta;
        EXPECT_EQ(pRight->GetPos().m_iX, iDelta > 0 ? 10 : 0) << iDelta;
        EXPECT_EQ(pLeft->GetPos().m_iX, 0) << iDelta;
    }
}

// A column holds a row of two fixed children and a titled plain window, so stacking, lining up and
// the title's top band all go into one result.
TEST_F(qCUiTest, NestedLayoutsGiveTheDumpedTree)
{
    qCUIWindow* const pColumn = m_pDesktop->AddLayoutWindow();
    pColumn->SetIdentifier("column");
    qCUIWindow* const pRow = pColumn->AddLineLayoutWindow();
    pRow->SetIdentifier("row");
    _AddFixed(*pRow, 30, 10)->SetIdentifier("a");
    _AddFixed(*pRow, 40, 20)->SetIdentifier("b");
    qCUIWindow* const pPlain = pColumn->AddWindow();
    pPlain->SetIdentifier("plain");
    pPlain->SetTitle("Plain");
    _AddFixed(*pPlain, 50, 5)->SetIdentifier("c");
    std::string s;
    // Dumped from the desktop down, so a change to any of these rules shows in the text, wherever
    // in the tree it happens.
    Dump(*m_pDesktop, s);
    ExpectGolden("layout_nested", s);
}
} // namespace

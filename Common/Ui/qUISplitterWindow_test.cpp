// Splitter and sizeable windows: pane layout per mode, the bar and band hit
// ranges, drags, double clicks, collapse and the re-opening during a drag.
#include "Common/Ui/qUISplitterWindow.h"

#include "Common/Kernel/qPlatform.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
class qCSplitterTest : public qCUiTest
{
public:
    qCUISplitterWindow* AddSplitter(int a_iWidth, int a_iHeight)
    {
        qCUISplitterWindow* const p = new qCUISplitterWindow();
        m_pDesktop->AddChild(*p);
        p->_SetPosition(qCInt2(0, 0));
        p->SetSize(a_iWidth, a_iHeight, true);
        return p;
    }
    qCUISizeableWindow* AddSizeable(qCUISizeableWindow::EBorder a_eBorder, int a_iSize)
    {
        qCUISizeableWindow* const p = new qCUISizeableWindow();
        m_pDesktop->AddChild(*p);
        p->Dock(a_eBorder, a_iSize, 0);
        return p;
    }
    // One frame with a double click of the left button at the point.
    void DoubleClick(qCInt2 const& a_roPos)
    {
        qCUIMouseBtnStatus o = BuildStatus(qSUiFrame::L, 0);
        o.m_Left.m_bDoubleClick = true;
        m_oMgr._InjectMouseInformation(*m_pDesktop, a_roPos, o);
        m_oMgr._InjectMouseInformation(*m_pDesktop, a_roPos, BuildStatus(0, qSUiFrame::L));
        m_uPreviousHeld = 0;
    }
    static std::string Rect(qCUIWindow const& a_ro)
    {
        return qUiFormat("%d %d %d %d", a_ro.GetPos().m_iX, a_ro.GetPos().m_iY, a_ro.GetWidth(), a_ro.GetHeight());
    }
};
} // namespace

TEST_F(qCSplitterTest, PanesFollowTheMode)
{
    qCUISplitterWindow* const p = AddSplitter(600, 300);
    EXPECT_EQ(200, p->m_pFirstPane->GetWidth());
    EXPECT_EQ("208 0 392 300", Rect(*p->m_pSecondPane));
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), p->m_InnerMargin);

    // Mode 3 with a pane lower than 100: 100 high, full width, second 8 below.
    p->m_pFirstPane->SetHeight(40);
    p->SetSplitterMode(qCUISplitterWindow::ESplitterMode::TopFixed, 100);
    EXPECT_EQ("0 0 600 100", Rect(*p->m_pFirstPane));
    EXPECT_EQ("0 108 600 192", Rect(*p->m_pSecondPane));
    EXPECT_EQ(p->m_pFirstPane, p->GetKeptPane());
    // A higher pane keeps its height.
    p->m_pFirstPane->SetHeight(150);
    p->SetSplitterMode(qCUISplitterWindow::ESplitterMode::TopFixed, 100);
    EXPECT_EQ("0 0 600 150", Rect(*p->m_pFirstPane));

    // Mode 1, 600 wide, second pane 150: first 442, second at 450.
    p->m_pSecondPane->SetWidth(150);
    p->SetSplitterMode(qCUISplitterWindow::ESplitterMode::RightFixed, 0);
    EXPECT_EQ("0 0 442 300", Rect(*p->m_pFirstPane));
    EXPECT_EQ("450 0 150 300", Rect(*p->m_pSecondPane));
    EXPECT_EQ(p->m_pSecondPane, p->GetKeptPane());

    // Mode 2: the bottom pane is kept.
    p->m_pSecondPane->SetHeight(60);
    p->SetSplitterMode(qCUISplitterWindow::ESplitterMode::BottomFixed, 0);
    EXPECT_EQ("0 0 600 232", Rect(*p->m_pFirstPane));
    EXPECT_EQ("0 240 600 60", Rect(*p->m_pSecondPane));

    // An unknown mode is mode 0.
    p->SetSplitterMode(static_cast<qCUISplitterWindow::ESplitterMode::Type>(7), 0);
    EXPECT_EQ(qCUISplitterWindow::ESplitterMode::LeftFixed, p->m_eSplitterMode);
    // A resize of the splitter lays the panes out again.
    p->SetSize(500, 200, true);
    EXPECT_EQ("0 0 600 200", Rect(*p->m_pFirstPane));
    p->DestroyAndDelete();
}

TEST_F(qCSplitterTest, BarIsHitStrictlyInside)
{
    qCUISplitterWindow* const p = AddSplitter(600, 300);
    struct
    {
        int m_iX;
        bool m_bHit;
    } const aCases[] = {{199, false}, {200, false}, {201, true}, {204, true}, {207, true}, {208, false}};
    for (auto const& r : aCases)
        EXPECT_EQ(r.m_bHit, p->IsMouseOverSizer(qCInt2(r.m_iX, 50))) << r.m_iX;
    p->m_pFirstPane->SetHeight(0);
    p->SetSplitterMode(qCUISplitterWindow::ESplitterMode::TopFixed, 100);
    EXPECT_FALSE(p->IsMouseOverSizer(qCInt2(204, 100)));
    EXPECT_TRUE(p->IsMouseOverSizer(qCInt2(204, 101)));
    p->DestroyAndDelete();
}

TEST_F(qCSplitterTest, DragAndDoubleClickOnTheBar)
{
    qCUISplitterWindow* const p = AddSplitter(600, 300);
    Run(qSUiFrame(0.01f, qCInt2(300, 50)));
    Run(qSUiFrame(0.01f, qCInt2(204, 50)));
    EXPECT_EQ(3u, static_cast<unsigned int>(qPlatform::GetCursorType()));
    Run(qSUiFrame(0.01f, qCInt2(204, 50), qSUiFrame::L));
    EXPECT_TRUE(p->m_bDragging);
    // Unlimited: the bar follows the mouse past the far pane.
    Run(qSUiFrame(0.01f, qCInt2(250, 60), qSUiFrame::L));
    EXPECT_EQ(246, p->m_pFirstPane->GetWidth());
    Run(qSUiFrame(0.01f, qCInt2(630, 60), qSUiFrame::L));
    EXPECT_EQ(626, p->m_pFirstPane->GetWidth());
    EXPECT_EQ(-34, p->m_pSecondPane->GetWidth());
    Run(qSUiFrame(0.01f, qCInt2(630, 60), 0));
    EXPECT_FALSE(p->m_bDragging);
    p->m_pFirstPane->SetWidth(200);
    p->UpdatePanesSize();

    // Double click: 0, then back to 200; the cursor returns to the arrow.
    DoubleClick(qCInt2(204, 50));
    EXPECT_EQ(0, p->m_pFirstPane->GetWidth());
    EXPECT_EQ(0u, static_cast<unsigned int>(qPlatform::GetCursorType()));
    EXPECT_TRUE(p->IsCollapsed());
    DoubleClick(qCInt2(4, 50));
    EXPECT_EQ(200, p->m_pFirstPane->GetWidth());

    // Horizontal bar: cursor 4.
    p->m_pFirstPane->SetHeight(0);
    p->SetSplitterMode(qCUISplitterWindow::ESplitterMode::TopFixed, 100);
    Run(qSUiFrame(0.01f, qCInt2(300, 104)));
    EXPECT_EQ(4u, static_cast<unsigned int>(qPlatform::GetCursorType()));
    p->DestroyAndDelete();
}

TEST_F(qCSplitterTest, CollapseRemembersTheSize)
{
    qCUISplitterWindow* const p = AddSplitter(600, 300);
    // A pane of 0 before any collapse comes back at 200.
    p->m_pFirstPane->SetWidth(0);
    p->ToggleCollapse();
    EXPECT_EQ(200, p->m_pFirstPane->GetWidth());
    // A pane dragged to 5 counts as collapsed and toggles 5 <-> 0.
    p->m_pFirstPane->SetWidth(5);
    EXPECT_TRUE(p->IsCollapsed());
    p->ToggleCollapse();
    EXPECT_EQ(0, p->m_pFirstPane->GetWidth());
    EXPECT_EQ(5, p->m_iExpandedSize);
    p->ToggleCollapse();
    EXPECT_EQ(5, p->m_pFirstPane->GetWidth());
    p->m_pFirstPane->SetWidth(9);
    EXPECT_FALSE(p->IsCollapsed());
    p->DestroyAndDelete();
}

// A drag passing over the bar of a collapsed pane opens it.
TEST_F(qCSplitterTest, DragOverTheBarExpandsTheCollapsedPane)
{
    qCUISplitterWindow* const p = AddSplitter(600, 300);
    qCRecordingWindow* const pSource = AddRecording(*p->m_pSecondPane, "source", qCIntRect(100, 100, 50, 50));
    pSource->m_bStartsDrag = true;
    p->ToggleCollapse();
    ASSERT_EQ(0, p->m_pFirstPane->GetWidth());
    Run(qSUiFrame(0.01f, qCInt2(120, 120), qSUiFrame::L));
    Run(qSUiFrame(0.01f, qCInt2(130, 120), qSUiFrame::L));
    ASSERT_TRUE(m_oMgr.m_DragData.HasItems());
    Run(qSUiFrame(0.01f, qCInt2(50, 120), qSUiFrame::L));
    EXPECT_EQ(0, p->m_pFirstPane->GetWidth());   // not over the bar
    Run(qSUiFrame(0.01f, qCInt2(4, 120), qSUiFrame::L));
    EXPECT_EQ(200, p->m_pFirstPane->GetWidth());
    Run(qSUiFrame(0.01f, qCInt2(4, 120), 0));

    // A pane dragged down to 5 pixels is not closed and reopened by every
    // pass of a drag over its bar: it keeps its width.
    p->m_pFirstPane->SetWidth(5);
    p->UpdatePanesSize();
    Run(qSUiFrame(0.01f, qCInt2(120, 120), qSUiFrame::L));
    Run(qSUiFrame(0.01f, qCInt2(130, 120), qSUiFrame::L));
    ASSERT_TRUE(m_oMgr.m_DragData.HasItems());
    for (int i = 0; i < 3; ++i)
    {
        Run(qSUiFrame(0.01f, qCInt2(7, 120), qSUiFrame::L));
        EXPECT_EQ(5, p->m_pFirstPane->GetWidth()) << "pass " << i;
    }
    Run(qSUiFrame(0.01f, qCInt2(7, 120), 0));
    p->DestroyAndDelete();
}

TEST_F(qCSplitterTest, SizeableCollapsesToItsBand)
{
    // Docked left: the band on the right, 300 -> 8 -> 300, x unchanged.
    qCUISizeableWindow* const pLeft = AddSizeable(qCUISizeableWindow::Left, 300);
    EXPECT_EQ("0 0 300 480", Rect(*pLeft));
    EXPECT_EQ(qCUISizeableWindow::Right, pLeft->m_eSizerSide);
    EXPECT_EQ(qCUIMargin(0, 0, 8, 0), pLeft->m_InnerMargin);
    EXPECT_EQ(7u, pLeft->m_uAttach);
    pLeft->ToggleCollapse();
    EXPECT_EQ("0 0 8 480", Rect(*pLeft));
    EXPECT_TRUE(pLeft->IsCollapsed());
    pLeft->ToggleCollapse();
    EXPECT_EQ("0 0 300 480", Rect(*pLeft));
    pLeft->DestroyAndDelete();

    // Docked right: the right edge stays at 640 both ways.
    qCUISizeableWindow* const pRight = AddSizeable(qCUISizeableWindow::Right, 300);
    EXPECT_EQ("340 0 300 480", Rect(*pRight));
    EXPECT_EQ(11u, pRight->m_uAttach);
    pRight->Collapse();
    EXPECT_EQ("632 0 8 480", Rect(*pRight));
    pRight->Collapse();
    EXPECT_EQ("632 0 8 480", Rect(*pRight));
    pRight->UnCollapse();
    EXPECT_EQ("340 0 300 480", Rect(*pRight));
    pRight->DestroyAndDelete();

    // Nothing remembered and no content: at least 25.
    qCUISizeableWindow* const pTop = AddSizeable(qCUISizeableWindow::Top, 5);
    EXPECT_EQ(13u, pTop->m_uAttach);
    pTop->ToggleCollapse();
    EXPECT_EQ(25, pTop->GetHeight());
    pTop->DestroyAndDelete();
    qCUISizeableWindow* const pBottom = AddSizeable(qCUISizeableWindow::Bottom, 100);
    EXPECT_EQ(14u, pBottom->m_uAttach);
    EXPECT_EQ("0 380 640 100", Rect(*pBottom));
    pBottom->ToggleCollapse();
    EXPECT_EQ("0 472 640 8", Rect(*pBottom));
    pBottom->DestroyAndDelete();
}

TEST_F(qCSplitterTest, SizerHitRangesForEachSide)
{
    qCUISizeableWindow o;
    o.SetSize(100, 60, true);
    struct
    {
        qCUISizeableWindow::EBorder m_eSide;
        int m_iCoord;
        bool m_bHit;
    } const aCases[] = {
        {qCUISizeableWindow::Left, -9, false},  {qCUISizeableWindow::Left, -8, true},
        {qCUISizeableWindow::Left, 0, true},    {qCUISizeableWindow::Left, 1, false},
        {qCUISizeableWindow::Right, 92, false}, {qCUISizeableWindow::Right, 93, true},
        {qCUISizeableWindow::Right, 99, true},  {qCUISizeableWindow::Right, 100, false},
        {qCUISizeableWindow::Top, -9, false},   {qCUISizeableWindow::Top, -8, true},
        {qCUISizeableWindow::Top, 0, true},     {qCUISizeableWindow::Top, 1, false},
        {qCUISizeableWindow::Bottom, 52, false}, {qCUISizeableWindow::Bottom, 53, true},
        {qCUISizeableWindow::Bottom, 59, true}, {qCUISizeableWindow::Bottom, 60, false},
    };
    for (auto const& r : aCases)
    {
        o.SetDraggableSizerSide(r.m_eSide);
        bool const bAlongX = r.m_eSide == qCUISizeableWindow::Left || r.m_eSide == qCUISizeableWindow::Right;
        qCInt2 const i2(bAlongX ? r.m_iCoord : 30, bAlongX ? 30 : r.m_iCoord);
        EXPECT_EQ(r.m_bHit, o.IsMouseOverSizer(i2)) << r.m_eSide << " " << r.m_iCoord;
    }
}

TEST_F(qCSplitterTest, SizeableBandDrags)
{
    // The right band dragged 500 px left of the left edge leaves 8.
    qCUISizeableWindow* const p = AddSizeable(qCUISizeableWindow::Left, 300);
    Run(qSUiFrame(0.01f, qCInt2(296, 100), qSUiFrame::L));
    EXPECT_TRUE(p->m_bDragging);
    Run(qSUiFrame(0.01f, qCInt2(250, 100), qSUiFrame::L));
    EXPECT_EQ(254, p->GetWidth());
    Run(qSUiFrame(0.01f, qCInt2(1, 100), qSUiFrame::L));
    p->SetWidth(300);
    p->m_oLastMousePos = qCInt2(296, 100);
    m_oMgr._InjectMouseInformation(*m_pDesktop, qCInt2(-500, 100), BuildStatus(qSUiFrame::L, qSUiFrame::L));
    EXPECT_EQ(8, p->GetWidth());
    Run(qSUiFrame(0.01f, qCInt2(1, 100), 0));
    EXPECT_FALSE(p->m_bDragging);
    p->DestroyAndDelete();

    // Docked right, band on the left: the left edge follows, the right stays.
    qCUISizeableWindow* const pRight = AddSizeable(qCUISizeableWindow::Right, 300);
    Run(qSUiFrame(0.01f, qCInt2(344, 100), qSUiFrame::L));
    Run(qSUiFrame(0.01f, qCInt2(300, 100), qSUiFrame::L));
    EXPECT_EQ("296 0 344 480", Rect(*pRight));
    Run(qSUiFrame(0.01f, qCInt2(310, 100), qSUiFrame::L));
    EXPECT_EQ("306 0 334 480", Rect(*pRight));
    Run(qSUiFrame(0.01f, qCInt2(310, 100), 0));
    pRight->DestroyAndDelete();

    // A bottom band: the cursor changes and a double click toggles, but no
    // drag resizes it and nothing is drawn for it.
    qCUISizeableWindow* const pTop = AddSizeable(qCUISizeableWindow::Top, 100);
    ASSERT_EQ(qCUISizeableWindow::Bottom, pTop->m_eSizerSide);
    Run(qSUiFrame(0.01f, qCInt2(300, 20)));
    Run(qSUiFrame(0.01f, qCInt2(300, 96)));
    EXPECT_EQ(4u, static_cast<unsigned int>(qPlatform::GetCursorType()));
    Run(qSUiFrame(0.01f, qCInt2(300, 96), qSUiFrame::L));
    Run(qSUiFrame(0.01f, qCInt2(300, 150), qSUiFrame::L));
    EXPECT_EQ(100, pTop->GetHeight());
    Run(qSUiFrame(0.01f, qCInt2(300, 150), 0));
    m_oLog.m_vLines.clear();
    Draw();
    for (std::string const& r : m_oLog.m_vLines)
        EXPECT_EQ(std::string::npos, r.find("split")) << r;
    DoubleClick(qCInt2(300, 96));
    EXPECT_EQ(8, pTop->GetHeight());
    EXPECT_EQ(0u, static_cast<unsigned int>(qPlatform::GetCursorType()));
    pTop->DestroyAndDelete();
}

// The bars drawn with their texel grids: vertical, then horizontal.
TEST_F(qCSplitterTest, BarsDrawWithTheirGrids)
{
    qCUISplitterWindow* const p = AddSplitter(600, 300);
    m_oLog.m_vLines.clear();
    Draw();
    std::string s;
    for (std::string const& r : m_oLog.m_vLines)
        if (r.rfind("split", 0) == 0)
            s += r + "\n";
    p->m_pFirstPane->SetHeight(0);
    p->SetSplitterMode(qCUISplitterWindow::ESplitterMode::TopFixed, 100);
    m_oLog.m_vLines.clear();
    Draw();
    for (std::string const& r : m_oLog.m_vLines)
        if (r.rfind("split", 0) == 0)
            s += r + "\n";
    p->DestroyAndDelete();
    qCUISizeableWindow* const pLeft = AddSizeable(qCUISizeableWindow::Right, 100);
    m_oLog.m_vLines.clear();
    Draw();
    for (std::string const& r : m_oLog.m_vLines)
        if (r.rfind("split", 0) == 0)
            s += r + "\n";
    pLeft->DestroyAndDelete();
    EXPECT_EQ("split texture tex 0 0 5 20 6 31 7 32 to 200 0 208 300 (1.00 1.00 1.00 1.00)\n"
              "split texture tex 0 0 20 5 31 6 32 7 to 0 100 600 108 (1.00 1.00 1.00 1.00)\n"
              "split texture tex 0 0 5 20 6 31 7 32 to 540 0 548 480 (1.00 1.00 1.00 1.00)\n",
              s);
}

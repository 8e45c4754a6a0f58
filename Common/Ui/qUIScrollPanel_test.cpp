// The scroll panel: its children, sizes, wheel, rows made visible at once or
// by a smooth move, and its place in the desktop's time signal.
#include "Common/Ui/qUIScrollPanel.h"
#include "Common/Ui/qUi_testutil.h"

#include <climits>

namespace
{
using qSF = qSUiFrame;

class qCScrollPanelTest : public qCUiTest
{
public:
    // A 100 by 100 panel (a 90 by 100 mask) over a layer of the given extent.
    qCUIScrollPanel* AddPanel(unsigned int a_uOrientation, float a_fSpeed, bool a_bAnchored, int a_iLayer)
    {
        qCUIScrollPanel* const p = new qCUIScrollPanel();
        m_pDesktop->AddChild(*p);
        p->SetSize(100, 100, true);
        p->InitScrollPanel(a_uOrientation, a_fSpeed, a_bAnchored, false);
        p->UpdateScrollPanelSize();
        if (a_uOrientation == 0)
            p->GetScrollingLayer()->SetSize(a_iLayer, 90, true);
        else
            p->GetScrollingLayer()->SetSize(90, a_iLayer, true);
        p->ComputeScrollSize();
        return p;
    }
    static void Wheel(qCUIScrollPanel& a_ro, int a_iNotch)
    {
        qCUIEvent o(a_ro);
        o.m_MouseBtnStatus.m_iWheel = a_iNotch;
        a_ro.OnMouseEvent(o);
    }
};
} // namespace

TEST_F(qCScrollPanelTest, InitBuildsBarMaskAndScrollingLayer)
{
    qCUIScrollPanel* const p = AddPanel(1, 0.0f, false, 400);
    ASSERT_TRUE(p->GetScrollBar() && p->GetMaskLayer() && p->GetScrollingLayer());
    EXPECT_STREQ("ScrollBarScrollLayer", p->GetScrollBar()->m_sTitle.m_sz);
    EXPECT_STREQ("ScrollPanelMaskLayer", p->GetMaskLayer()->m_sTitle.m_sz);
    EXPECT_STREQ("ScrollPanelScrollingLayer", p->GetScrollingLayer()->m_sTitle.m_sz);
    EXPECT_EQ(p, p->GetScrollBar()->m_pParent);
    EXPECT_EQ(p, p->GetMaskLayer()->m_pParent);
    EXPECT_EQ(p->GetMaskLayer(), p->GetScrollingLayer()->m_pParent);
    EXPECT_TRUE(p->GetMaskLayer()->HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_EQ(qCIntRect(90, 0, 10, 100), p->GetScrollBar()->m_Rect);
    EXPECT_EQ(qCInt2(90, 100), p->GetMaskLayer()->GetSize());
    EXPECT_FLOAT_EQ(0.25f, p->GetScrollBar()->m_fThumbRatio);
    EXPECT_FLOAT_EQ(0.5f, p->GetScrollBar()->m_fFixedThumbRatio);
    qCUIScrollPanel* const pAnchored = AddPanel(1, 0.0f, true, 400);
    EXPECT_EQ(1.0f, pAnchored->GetScrollBar()->GetScrollPos());   // anchored bars start at the end
    EXPECT_EQ(qCInt2(0, -300), pAnchored->GetScrollingLayer()->GetPos());
}

TEST_F(qCScrollPanelTest, ShortContentSitsAgainstTheEndWhenAnchored)
{
    qCUIScrollPanel* const pVertical = AddPanel(1, 0.0f, true, 40);
    EXPECT_EQ(1.0f, pVertical->GetScrollBar()->m_fThumbRatio);
    EXPECT_EQ(qCInt2(0, 60), pVertical->GetScrollingLayer()->GetPos());
    qCUIScrollPanel* const pHorizontal = AddPanel(0, 0.0f, true, 40);
    EXPECT_EQ(qCIntRect(0, 90, 100, 10), pHorizontal->GetScrollBar()->m_Rect);
    EXPECT_EQ(qCInt2(60, 0), pHorizontal->GetScrollingLayer()->GetPos());
    qCUIScrollPanel* const pFree = AddPanel(1, 0.0f, false, 40);
    EXPECT_EQ(qCInt2(0, 0), pFree->GetScrollingLayer()->GetPos());
}

TEST_F(qCScrollPanelTest, CursorSettingsGiveTheFixedRatio)
{
    struct qSCase
    {
        bool m_bFixed, m_bPixels;
        float m_fSize, m_fExpected;
    } const aCases[] = {
        {false, false, 30.0f, 0.5f}, {true, true, 25.0f, 0.25f}, {true, true, 250.0f, 1.0f},
        {true, false, 0.3f, 0.3f},   {true, false, 3.0f, 1.0f},   // size × mask ÷ 100
    };
    for (qSCase const& c : aCases)
    {
        qCUIScrollPanel* const p = AddPanel(1, 0.0f, false, 400);
        p->InitCursorSettings(c.m_bFixed, c.m_bPixels, c.m_fSize);
        p->ComputeScrollSize();
        EXPECT_EQ(c.m_bFixed, p->GetScrollBar()->m_bFixedSize);
        EXPECT_FLOAT_EQ(c.m_fExpected, p->GetScrollBar()->m_fFixedThumbRatio) << c.m_fSize;
        p->DestroyAndDelete();
    }
}

TEST_F(qCScrollPanelTest, ImmediateViewMovesLayerAndBarAtOnce)
{
    qCUIScrollPanel* const p = AddPanel(1, 0.0f, false, 400);
    struct qSCase
    {
        int m_iTop, m_iBottom, m_iY;
        float m_fBar;
    } const aCases[] = {
        {10, 50, 0, 0.0f},                                 // visible already: nothing
        {150, 170, -70, 70.0f / 300.0f},                   // below: its bottom at the mask's
        {100, 160, -70, 70.0f / 300.0f},                   // fully visible now
        {20, 40, -20, 20.0f / 300.0f},                     // above: its top at the mask's
        {380, 420, -320, 1.0f},                            // past the end: the bar stops at 1
        // Rows at the ends of the int range: as near as an int goes, no overflow.
        {INT_MIN, INT_MIN + 10, INT_MAX, -float(INT_MAX) / 300.0f},
        {INT_MAX - 10, INT_MAX, 100 - INT_MAX, 1.0f},
    };
    for (qSCase const& c : aCases)
    {
        p->ViewScrollTopBottom(c.m_iTop, c.m_iBottom);
        EXPECT_EQ(c.m_iY, p->GetScrollingLayer()->GetPos().m_iY) << c.m_iTop;
        EXPECT_FLOAT_EQ(c.m_fBar, p->GetScrollBar()->GetScrollPos()) << c.m_iTop;
        EXPECT_FALSE(p->m_bSmoothMove);
    }
}

TEST_F(qCScrollPanelTest, SmoothMoveBringsLayerAndBarTogether)
{
    qCUIScrollPanel* const p = AddPanel(1, 2.0f, false, 400);   // 800 pixels a second
    EXPECT_EQ(800.0f, p->m_oLayerFollower.m_fSpeed);
    p->ViewScrollTopBottom(10, 50);
    EXPECT_FALSE(p->m_bSmoothMove);                        // a visible row starts no move
    p->ViewScrollTopBottom(350, 390);
    EXPECT_TRUE(p->m_bSmoothMove);
    EXPECT_EQ(0, p->GetScrollingLayer()->GetPos().m_iY);
    Run(qSF(0.1f));
    EXPECT_EQ(-80, p->GetScrollingLayer()->GetPos().m_iY);
    EXPECT_NEAR(80.0f / 300.0f, p->GetScrollBar()->GetScrollPos(), 1e-5f);
    Run(qSF(0.1f));
    Run(qSF(0.1f));
    EXPECT_TRUE(p->m_bSmoothMove);
    Run(qSF(0.1f));                                        // 320 pixels reach the 290
    EXPECT_EQ(-290, p->GetScrollingLayer()->GetPos().m_iY);
    EXPECT_FLOAT_EQ(290.0f / 300.0f, p->GetScrollBar()->GetScrollPos());
    EXPECT_FALSE(p->m_bSmoothMove);
}

TEST_F(qCScrollPanelTest, WheelStepsAndOrientationTwo)
{
    qCUIScrollPanel* const p = AddPanel(1, 0.0f, false, 400);
    Wheel(*p, 1);                                          // up at the start: stays
    EXPECT_EQ(0.0f, p->GetScrollBar()->GetScrollPos());
    Wheel(*p, -1);                                         // 10 / 400 of the bar
    EXPECT_FLOAT_EQ(0.025f, p->GetScrollBar()->GetScrollPos());
    EXPECT_EQ(-7, p->GetScrollingLayer()->GetPos().m_iY); // 0.025 · 0.75 · 400 = 7.5
    Wheel(*p, 3);                                          // not a single notch: nothing
    EXPECT_FLOAT_EQ(0.025f, p->GetScrollBar()->GetScrollPos());
    EXPECT_FLOAT_EQ(0.025f, p->ComputeScrollStepRatio());

    qCUIScrollPanel* const p2 = AddPanel(2, 0.0f, false, 400);
    EXPECT_EQ(qCIntRect(90, 0, 10, 100), p2->GetScrollBar()->m_Rect);   // laid out as vertical
    EXPECT_FLOAT_EQ(0.25f, p2->GetScrollBar()->m_fThumbRatio);
    Wheel(*p2, -1);                                        // an extent of 1: the whole range
    EXPECT_EQ(1.0f, p2->GetScrollBar()->GetScrollPos());
    EXPECT_EQ(-300, p2->GetScrollingLayer()->GetPos().m_iY);
}

// Extents of zero would divide by zero: the bar stays at the start, all
// visible, and the wheel does nothing.
TEST_F(qCScrollPanelTest, ZeroExtentsDivideByNothing)
{
    qCUIScrollPanel* const p = AddPanel(1, 0.0f, false, 0);
    EXPECT_EQ(1.0f, p->GetScrollBar()->m_fThumbRatio);
    EXPECT_EQ(0.0f, p->ComputeScrollStepRatio());
    Wheel(*p, -1);
    EXPECT_EQ(0.0f, p->GetScrollBar()->GetScrollPos());
    p->GetScrollingLayer()->SetSize(90, 100, true);        // as tall as the mask
    p->GetScrollBar()->SetScrollPos(0.5f);
    p->ViewScrollTopBottom(0, 100);
    EXPECT_EQ(0.0f, p->GetScrollBar()->GetScrollPos());
}

TEST_F(qCScrollPanelTest, UpdateIsInTheTimeSignalExactlyWhileVisible)
{
    unsigned int const uBefore = m_pDesktop->m_TimeSignal.GetCount();
    qCUIScrollPanel* const p = AddPanel(1, 1.0f, false, 400);
    EXPECT_TRUE(p->m_oUpdateProxy.IsConnected());
    p->HideRightNow();
    EXPECT_FALSE(p->m_oUpdateProxy.IsConnected());
    p->_SetVisible(true, true);
    EXPECT_TRUE(p->m_oUpdateProxy.IsConnected());
    m_pDesktop->HideRightNow();                            // an ancestor hidden
    EXPECT_FALSE(p->m_oUpdateProxy.IsConnected());
    m_pDesktop->_SetVisible(true, true);
    EXPECT_TRUE(p->m_oUpdateProxy.IsConnected());
    m_pDesktop->RemoveChild(*p);                           // out of the desktop: out of its signal
    EXPECT_FALSE(p->m_oUpdateProxy.IsConnected());
    EXPECT_EQ(uBefore, m_pDesktop->m_TimeSignal.GetCount());
    m_pDesktop->AddChild(*p);
    EXPECT_TRUE(p->m_oUpdateProxy.IsConnected());
    p->DestroyAndDelete();
    EXPECT_EQ(uBefore, m_pDesktop->m_TimeSignal.GetCount());
}

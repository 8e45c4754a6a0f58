// The skinned scroll bar (geometry, drawing, scripted drags), the scroll
// information of the built-in bar and the scroll window's proxy.
#include "Common/Kernel/qPlatform.h"
#include "Common/Ui/qUIScrollBar.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;

// The textures are static, so an index gives the same object on each call and a test can recognise
// a picture by its address. The uneven 8 by 32 size makes a turned picture show in its uvs. The
// index is not checked and must stay below 3.
qCTResourcePtr<qCTexture> qUIScrollBarTestTexture(unsigned int a_uIndex)
{
    static qCTexture s_aTextures[3];
    s_aTextures[a_uIndex]._SetDimensions(qCUInt2(8, 32));
    qCTResourcePtr<qCTexture> p;
    p._Set(&s_aTextures[a_uIndex]);
    return p;
}

class qCScrollBarTest : public qCUiTest
{
public:
    qCScrollBarTest() { m_o2d.m_bLogQuads = true; }

    // Puts a bar of the given rectangle on the desktop and routes its value events into the log.
    // The handler is attached last, so the log holds only what a test does to the bar after its
    // setup.
    qCUIScrollBar* AddBar(qCIntRect const& a_roRect, uint32_t a_uDir, float a_fRatio, float a_fPos)
    {
        qCUIScrollBar* const p = new qCUIScrollBar();
        m_pDesktop->AddChild(*p);
        p->_SetPosition(a_roRect.m_i2TopLeft);
        p->SetSize(a_roRect.m_i2Size.m_iX, a_roRect.m_i2Size.m_iY, true);
        p->InitScrollBar(a_uDir, a_fRatio, a_fPos);
        p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCScrollBarTest::OnValue);
        return p;
    }
    // Logs the position the bar holds when the event arrives, which shows that the bar stores the
    // new value before it notifies. The cast requires the sender to be a scroll bar, so this
    // handler must not be attached to another kind of window.
    void OnValue(qCUIValueEvent& a_ro)
    {
        m_oLog.Add(qUiFormat("value %.3f validated %d", static_cast<qCUIScrollBar&>(*a_ro.m_pWindow).GetScrollPos(),
                             a_ro.m_bValidated));
    }
    // The window's own draw at the desktop origin, quads without their uvs.
    std::vector<std::string> DrawAlone(qCUIWindow& a_roWindow, bool a_bUvs = false)
    {
        // Emptying the log first means that a later call of Lines sees this draw alone, which the
        // split test relies on.
        m_oLog.m_vLines.clear();
        qCUiDrawer oDrawer;
        a_roWindow.Draw(oDrawer);
        // Quads may still wait in the 2D buffer after Draw, so it is flushed before the log is
        // read.
        m_o2d.Flush2DTextureBuffer();
        std::vector<std::string> v;
        // Only lines starting with "quad" are cut at their uvs; others are kept whole. Without a "
        // uv" part find gives npos and the quad line stays whole too.
        for (std::string const& s : m_oLog.m_vLines)
            v.push_back(!a_bUvs && s.rfind("quad", 0) == 0 ? s.substr(0, s.find(" uv")) : s);
        return v;
    }
    // Picks log lines that contain the text anywhere, not just at their start, and keeps their
    // order. The log itself is left as it is.
    std::vector<std::string> Lines(char const* a_szPrefix) const
    {
        std::vector<std::string> v;
        for (std::string const& s : m_oLog.m_vLines)
            if (s.find(a_szPrefix) != std::string::npos)
                v.push_back(s);
        return v;
    }
};
} // namespace

// Checks the thumb's pixels on a track of 100. A ratio of 0.25 gives a thumb of 25 and a travel of
// 75, so position 0.5 starts it at 37.5, cut to 37, and ends it at 62. When the ratio in force
// reaches 1 the expected list is empty: the track goes as well as the thumb.
TEST_F(qCScrollBarTest, ThumbFollowsRatioPositionAndModeOrHides)
{
    struct qSCase
    {
        char const* m_szName;
        uint32_t m_uDir;
        float m_fRatio, m_fPos;
        bool m_bFixed;
        float m_fFixed;
        std::vector<std::string> m_vExpected;
    } const aCases[] = {
        {"vertical quarter at half", 1, 0.25f, 0.5f, false, 0.0f,
         {"quad other 0.00 0.00 10.00 100.00", "quad named 0.00 37.00 10.00 62.00"}},
        {"vertical at the end", 1, 0.25f, 1.0f, false, 0.0f,
         {"quad other 0.00 0.00 10.00 100.00", "quad named 0.00 75.00 10.00 100.00"}},
        {"fixed mode uses the fixed ratio", 1, 0.25f, 0.0f, true, 0.5f,
         {"quad other 0.00 0.00 10.00 100.00", "quad named 0.00 0.00 10.00 50.00"}},
        {"ratio 1 hides", 1, 1.0f, 0.5f, false, 0.0f, {}},
        {"ratio above 1 hides", 1, 3.0f, 0.5f, false, 0.0f, {}},
        {"fixed ratio 1 hides", 1, 0.25f, 0.5f, true, 1.0f, {}},
    };
    qCTResourcePtr<qCTexture> const pThumb = qUIScrollBarTestTexture(1);
    // The log calls this one texture "named" and the rest "other", which tells the thumb's quad
    // from the track's.
    m_o2d.m_pNamedTexture = pThumb.Get();
    for (qSCase const& c : aCases)
    {
        qCUIScrollBar* const p = AddBar(qCIntRect(0, 0, 10, 100), c.m_uDir, c.m_fRatio, c.m_fPos);
        p->m_apTextures[qSScrollBarTexture::ScrollBkg] = qUIScrollBarTestTexture(0);
        p->m_apTextures[qSScrollBarTexture::ScrollCursor] = pThumb;
        // The mode and its ratio are set after InitScrollBar has run, so the bar has to take them
        // up without being initialised again.
        p->m_bFixedSize = c.m_bFixed;
        p->SetScrollCursorFixSizeRatio(c.m_fFixed);
        EXPECT_EQ(c.m_vExpected, DrawAlone(*p)) << c.m_szName;
        p->DestroyAndDelete();
    }
}

TEST_F(qCScrollBarTest, HorizontalPlainBarTurnsItsPicturesAQuarter)
{
    qCUIScrollBar* const p = AddBar(qCIntRect(0, 0, 100, 10), 0, 0.25f, 0.5f);
    p->m_apTextures[qSScrollBarTexture::ScrollBkg] = qUIScrollBarTestTexture(0);
    p->m_apTextures[qSScrollBarTexture::ScrollCursor] = qUIScrollBarTestTexture(1);
    m_o2d.m_pNamedTexture = p->m_apTextures[qSScrollBarTexture::ScrollCursor].Get();
    // The expected uvs can be worked out by hand. Half the picture is 4 by 16, so its corners lie
    // sqrt(16 + 256) = 16.49 from the centre, and the turned corner sits 11.66 away on each axis.
    // That gives u = (4 + 11.66) / 8 = 1.958 and v = (16 - 11.66) / 32 = 0.136; the opposite
    // corner gives -0.958 and 0.864.
    std::vector<std::string> const v = DrawAlone(*p, true);
    ASSERT_EQ(2u, v.size());
    // The 8 by 32 pictures turned about their centre: their corners lie on
    // the circle through the texture's corners, a quarter turn on.
    EXPECT_EQ(0u, v[0].find("quad other 0.00 0.00 100.00 10.00 uv 1.958 0.136 -0.958 0.864")) << v[0];
    EXPECT_EQ(0u, v[1].find("quad named 37.00 0.00 62.00 10.00 uv 1.958 0.136 -0.958 0.864")) << v[1];
    // Only the direction changes, so the same 100 by 10 rectangle now has a track 10 high. A
    // quarter of it is 2.5, cut to a thumb of 2; half of the remaining 8 puts it at 4 to 6. The
    // uvs are back to the unturned picture.
    p->m_uDirection = 1;
    std::vector<std::string> const vVertical = DrawAlone(*p, true);
    ASSERT_EQ(2u, vVertical.size());
    EXPECT_EQ(0u, vVertical[0].find("quad other 0.00 0.00 100.00 10.00 uv 0.000 0.000 1.000 1.000")) << vVertical[0];
    EXPECT_EQ(0u, vVertical[1].find("quad named 0.00 4.00 100.00 6.00 uv 0.000 0.000 1.000 1.000")) << vVertical[1];
}

// Each split9 line gives the texture's split, the inner and outer screen rectangles, the repeat
// counts and the colour. The window's alpha scales only the colour's alpha: 0.8 times 0.5 logs
// 0.40.
TEST_F(qCScrollBarTest, SplitModeDrawsNinePatchesInTheirColoursTimesAlpha)
{
    qCUIScrollBar* const p = AddBar(qCIntRect(0, 0, 20, 100), 1, 0.25f, 0.5f);
    p->m_fAlpha = 0.5f;
    p->m_bSplit = true;
    // A hostile repeat count is held to the middle's pixels.
    p->SetScrollTexture(0, qUIScrollBarTestTexture(0), qCInt2(2, 3), qCInt2(6, 29), qCInt2(4, 5), qCUInt2(4294967295u, 2),
                        qCColor(1.0f, 0.0f, 0.0f, 0.8f));
    // A repeat of 0 is raised to 1. The inner rectangle is relative to the thumb, so a thumb 25
    // high with a corner of 2 ends its middle at 23, while the outer one keeps the client position
    // 37 to 62.
    p->SetScrollTexture(2, qUIScrollBarTestTexture(2), qCInt2(1, 1), qCInt2(7, 31), qCInt2(2, 2), qCUInt2(0, 0),
                        qCColor(0.0f, 1.0f, 0.0f, 1.0f));
    p->m_bMouseOverThumb = true;                           // the "over" picture is the thumb's
    std::vector<std::string> const v = DrawAlone(*p);
    std::vector<std::string> const vExpected = {
        "split9 texture tex 0 0 2 3 6 29 8 32 scr 4 5 16 95 0 0 20 100 rep 12 2 (1.00 0.00 0.00 0.40)",
        "split9 texture tex 0 0 1 1 7 31 8 32 scr 2 2 18 23 0 37 20 62 rep 1 1 (0.00 1.00 0.00 0.50)"};
    EXPECT_EQ(vExpected, Lines("split9"));
    // Picture 1 was never set, so a thumb that is not hovered has nothing to draw.
    p->m_bMouseOverThumb = false;                          // no plain thumb picture: the track alone
    DrawAlone(*p);
    EXPECT_EQ(std::vector<std::string>{vExpected[0]}, Lines("split9"));
}

// The thumb is 25 of 100 pixels, so the mouse has 75 pixels of travel and 15 of them make 0.2.
// Each frame is measured from the press, not from the frame before, which is why a mouse held
// still sends the same value again.
TEST_F(qCScrollBarTest, DragMovesByTrackShareAndSendsAnEventEveryHeldFrameOffStart)
{
    qCUIScrollBar* const p = AddBar(qCIntRect(100, 100, 10, 100), 1, 0.25f, 0.0f);
    Run(qSF(0.016f, qCInt2(105, 110)));
    Run(qSF(0.016f, qCInt2(105, 110), qSF::L));            // press on the thumb (y 0..25)
    EXPECT_TRUE(p->m_bDragging);
    EXPECT_EQ(p, m_oMgr.m_pMouseStealer);
    Run(qSF(0.016f, qCInt2(105, 125), qSF::L));            // 15 pixels on a 75-pixel travel
    Run(qSF(0.016f, qCInt2(105, 125), qSF::L));            // held still off the start: again
    // With no distance from the press the frame is passed over: no event goes out and the position
    // keeps its last value of 0.2.
    Run(qSF(0.016f, qCInt2(105, 110), qSF::L));            // back on the start: nothing
    EXPECT_FLOAT_EQ(0.2f, p->GetScrollPos());
    // 189 pixels over a travel of 75 would be 2.52. The pointer is far outside the bar here, and
    // the drag reaches it only through the capture.
    Run(qSF(0.016f, qCInt2(105, 300 - 1), qSF::L));        // far below: clamped
    // The pointer has moved in the release frame too, yet the log gains no fourth value.
    Run(qSF(0.016f, qCInt2(105, 150)));                    // release
    EXPECT_FALSE(p->m_bDragging);
    EXPECT_EQ(nullptr, m_oMgr.m_pMouseStealer);
    std::vector<std::string> const vExpected = {"value 0.200 validated 1", "value 0.200 validated 1",
                                                "value 1.000 validated 1"};
    EXPECT_EQ(vExpected, Lines("value"));
}

TEST_F(qCScrollBarTest, MouseQuitKeepsTheDragAndAPressOffTheThumbStartsNone)
{
    qCUIScrollBar* const p = AddBar(qCIntRect(100, 100, 10, 100), 1, 0.25f, 0.0f);
    // Local y is 50 while the thumb covers 0 to 25, so this press lands on the bare track.
    Run(qSF(0.016f, qCInt2(105, 150), qSF::L));            // below the thumb
    EXPECT_FALSE(p->m_bDragging);
    EXPECT_FALSE(p->m_bMouseOverThumb);
    Run(qSF(0.016f, qCInt2(105, 150)));
    // The thumb's edges: hit for x < p.x <= x + w.
    p->OnMouseOver(qCInt2(0, 10), qCUIMouseBtnStatus());
    EXPECT_FALSE(p->m_bMouseOverThumb);
    p->OnMouseOver(qCInt2(10, 25), qCUIMouseBtnStatus());
    EXPECT_TRUE(p->m_bMouseOverThumb);
    // The drag is set by hand, so the quit is tested alone: it must clear the hover flag and leave
    // the drag.
    p->m_bDragging = true;
    p->OnMouseQuit();
    EXPECT_FALSE(p->m_bMouseOverThumb);
    EXPECT_TRUE(p->m_bDragging);
}

// From 0.3, a delta of -5 stops at 0, 0.4 then gives 0.4 and 7 stops at 1. The last call stores 2
// as it is and adds no line to the log.
TEST_F(qCScrollBarTest, ManualScrollClampsAndNotifiesSetScrollPosStoresSilently)
{
    qCUIScrollBar* const p = AddBar(qCIntRect(0, 0, 10, 100), 1, 0.25f, 0.3f);
    p->ManualScroll(-5.0f);
    EXPECT_EQ(0.0f, p->GetScrollPos());
    p->ManualScroll(0.4f);
    p->ManualScroll(7.0f);
    p->SetScrollPos(2.0f);
    EXPECT_EQ(2.0f, p->GetScrollPos());
    std::vector<std::string> const vExpected = {"value 0.000 validated 1", "value 0.400 validated 1",
                                                "value 1.000 validated 1"};
    EXPECT_EQ(vExpected, Lines("value"));
}

// The expected sizes follow content / (content + hidden part): 200 / (200 + 100) is 2/3 and 300 /
// (300 + 200) is 0.6. Positions are worked out in whole pixels of the visible length first, hence
// the steps of 0.01.
TEST(qCUiScrollHelper, ScrollInformation)
{
    struct qSCase
    {
        int m_iContent, m_iVisible, m_iOffset;
        bool m_bBar;
        float m_fSize, m_fPos;
    } const aCases[] = {
        {200, 100, 0, true, 2.0f / 3.0f, 0.0f},
        {200, 100, -100, true, 2.0f / 3.0f, 0.34f},       // (100 - 66)·-100 / -100 = 34
        {300, 100, -7, true, 0.6f, 0.01f},                // -280 / -200 → 1
        {300, 100, 7, true, 0.6f, -0.01f},                // 280 / -200 → -1, toward zero
        {100, 100, 0, false, 0.0f, 0.0f},
        {50, 100, 0, false, 0.0f, 0.0f},
        {200, 0, 0, false, 0.0f, 0.0f},                   // nothing visible: no bar, no division
        {200, -5, 0, false, 0.0f, 0.0f},
    };
    for (qSCase const& c : aCases)
    {
        qCUiScrollHelper::qCUiScrollInfo o;
        EXPECT_EQ(c.m_bBar, qCUiScrollHelper::ComputeScrollInfo(c.m_iContent, c.m_iVisible, c.m_iOffset, o))
            << c.m_iContent << " " << c.m_iVisible;
        // Without a bar the info is not looked at, so its contents then are no part of what is
        // tested.
        if (c.m_bBar)
        {
            EXPECT_NEAR(c.m_fSize, o.m_fThumbSize, 1e-5f) << c.m_iContent;
            EXPECT_NEAR(c.m_fPos, o.m_fThumbPos, 1e-5f) << c.m_iOffset;
        }
    }
}

namespace
{
// Builds on the bar's fixture for its quad log and line filter. Each test starts with an empty
// scroll window at (100, 100) on the desktop.
class qCScrollWindowTest : public qCScrollBarTest
{
public:
    qCScrollWindowTest()
    {
        m_pWindow = new qCUIScrollWindow();
        m_pWindow->SetIdentifier("scroll");
        m_pDesktop->AddChild(*m_pWindow);
        m_pWindow->_SetPosition(qCInt2(100, 100));
        m_pWindow->SetSize(110, 110, true);                // client 100 by 100
    }
    qCUIScrollWindow* m_pWindow = nullptr;
};
} // namespace

TEST_F(qCScrollWindowTest, ChildrenThatFitShowNoBarAndKeepTheOffsetAtZero)
{
    AddRecording(*m_pWindow, "child", qCIntRect(0, 0, 50, 80));
    // An offset left over from longer content: drawing has to bring both axes back to 0, since 50
    // by 80 fits into 100 by 100.
    m_pWindow->m_i2ClientOffset = qCInt2(-5, -30);
    m_oLog.m_vLines.clear();
    Draw();
    EXPECT_EQ(qCInt2(0, 0), m_pWindow->m_i2ClientOffset);
    EXPECT_TRUE(Lines("rect").empty());
    // Hidden children count; the union's bottom-right is the content size.
    qCUIWindow* const pHidden = AddRecording(*m_pWindow, "hidden", qCIntRect(20, 150, 30, 70));
    pHidden->HideRightNow();
    EXPECT_EQ(qCInt2(50, 220), m_pWindow->ComputeChildrenSize());
    m_pWindow->ScrollToBottom();
    EXPECT_EQ(-120, m_pWindow->m_i2ClientOffset.m_iY);    // -220 clamped to 100 - 220
    m_pWindow->ScrollToTop();
    EXPECT_EQ(0, m_pWindow->m_i2ClientOffset.m_iY);
}

// The fractions are applied to the band's full height of 110, not to the client's 100. The thumb
// starts at 100 + 0.2 · 110 = 122 and is 0.6 · 110 = 66 long; it is drawn 2 pixels further down
// and 2 shorter, giving 124 and 64.
TEST_F(qCScrollWindowTest, BuiltInBarSitsInTheRightMargin)
{
    AddRecording(*m_pWindow, "child", qCIntRect(0, 0, 50, 300));
    m_pWindow->m_i2ClientOffset.m_iY = -100;
    m_oLog.m_vLines.clear();
    Draw();
    // Content 300, visible 100, offset -100: size 0.6, k 60, position 40·-100 / -200 = 20 → 0.2.
    std::vector<std::string> const vExpected = {
        "rect 200.00 100.00 10.00 110.00 (1.00 1.00 1.00 1.00)",
        "rect 201.00 124.00 7.00 64.00 (0.50 0.50 0.50 1.00)"};
    EXPECT_EQ(vExpected, Lines("rect"));
    // The band's one-pixel grey outline.
    std::vector<std::string> const vOutline = {
        "line 200.00 100.00 210.00 100.00 w 1.00 (0.50 0.50 0.50 1.00)",
        "line 210.00 100.00 210.00 210.00 w 1.00 (0.50 0.50 0.50 1.00)",
        "line 210.00 210.00 200.00 210.00 w 1.00 (0.50 0.50 0.50 1.00)",
        "line 200.00 210.00 200.00 100.00 w 1.00 (0.50 0.50 0.50 1.00)"};
    EXPECT_EQ(vOutline, Lines("line 2"));
}

TEST_F(qCScrollWindowTest, PressesWheelAndDragOfTheProxy)
{
    qCRecordingWindow* const pChild = AddRecording(*m_pWindow, "child", qCIntRect(0, 0, 80, 400));
    // The proxy does not measure the children itself; its limits come from this size.
    m_pWindow->m_oProxy.m_i2ContentSize = m_pWindow->ComputeChildrenSize();
    Run(qSF(0.016f, qCInt2(150, 150), qSF::WheelDown));   // no focus anywhere in it: nothing
    EXPECT_EQ(0, m_pWindow->m_i2ClientOffset.m_iY);
    m_oLog.m_vLines.clear();
    Run(qSF(0.016f, qCInt2(150, 150), qSF::L));           // inside the client area: the child's
    Run(qSF(0.016f, qCInt2(150, 150)));
    EXPECT_FALSE(Lines("child OnMouseEvent 45 45 L110").empty()) << m_oLog.Text();
    EXPECT_FALSE(m_pWindow->m_oProxy.m_bVerticalDrag);
    // The wheel needs the focus in the window or in one of its children. A notch is a tenth of the
    // full height, 110 / 10 = 11.
    pChild->SetFocus();
    Run(qSF(0.016f, qCInt2(150, 150), qSF::WheelDown));   // focus in a child: H / 10 per notch
    EXPECT_EQ(-11, m_pWindow->m_i2ClientOffset.m_iY);
    // Back to the top, so that the drag distances below count from 0.
    m_pWindow->m_i2ClientOffset.m_iY = 0;

    // Starts from a known cursor, so both the change to 1 during the drag and the return to 0
    // after it can be seen.
    qPlatform::SetCursorType(static_cast<qPlatform::qCursor::EType>(0));
    Run(qSF(0.016f, qCInt2(205, 120), qSF::L));           // right of the client area: the bar
    EXPECT_TRUE(m_pWindow->m_oProxy.m_bVerticalDrag);
    // The press on the bar takes the focus away from the child that held it.
    EXPECT_EQ(m_pWindow, m_oMgr.GetFocus());
    EXPECT_EQ(m_pWindow, m_oMgr.m_pMouseStealer);
    EXPECT_EQ(1u, static_cast<unsigned int>(qPlatform::GetCursorType()));
    // s = 100·400 / 700 / 100 = 0.571; divisor trunc(0.429·110) = 47; 300·10 / 47 = 63.
    Run(qSF(0.016f, qCInt2(205, 130), qSF::L));
    EXPECT_EQ(-63, m_pWindow->m_i2ClientOffset.m_iY);
    Run(qSF(0.016f, qCInt2(205, 600 - 200), qSF::L));     // far down: clamped to 100 - 400
    EXPECT_EQ(-300, m_pWindow->m_i2ClientOffset.m_iY);
    Run(qSF(0.016f, qCInt2(205, 400)));                   // release
    EXPECT_FALSE(m_pWindow->m_oProxy.m_bVerticalDrag);
    EXPECT_EQ(nullptr, m_oMgr.m_pMouseStealer);
    EXPECT_EQ(0u, static_cast<unsigned int>(qPlatform::GetCursorType()));
}

// A window of a few pixels has no thumb travel to divide by: the drag leaves
// the offset alone instead of dividing by zero.
TEST_F(qCScrollWindowTest, TinyWindowDragKeepsTheOffset)
{
    m_pWindow->SetSize(12, 1, true);                      // full height 1: trunc((1 - s)·1) = 0
    AddRecording(*m_pWindow, "child", qCIntRect(0, 0, 1, 400));
    m_pWindow->m_oProxy.m_i2ContentSize = m_pWindow->ComputeChildrenSize();
    // The drag is set up by hand and the proxy called directly. The movement comes from the
    // desktop's mouse delta, and the left button must read as down, or the call would count as a
    // release.
    m_pWindow->m_oProxy.m_bVerticalDrag = true;
    m_pDesktop->m_MousePosState.m_vDelta = qCVec2(0.0f, 30.0f);
    qCUIMouseBtnStatus oHeld;
    oHeld.m_Left.m_bDown = true;
    EXPECT_TRUE(m_pWindow->m_oProxy.HandleMouseOver(qCInt2(11, 1), oHeld));
    EXPECT_EQ(0, m_pWindow->m_i2ClientOffset.m_iY);
    // Ends the handmade drag before the fixture is torn down.
    m_pWindow->m_oProxy.m_bVerticalDrag = false;
}

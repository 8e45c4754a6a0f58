// Drawing through the UI drawer into the recording 2D module: clipping,
// rotation, alpha, the skin, and the desktop's drag feedback.
#include "Common/Ui/qUi_testutil.h"

#include <limits>
#include <numbers>

namespace
{
using qSF = qSUiFrame;

struct qSRowPainter
{
    void OnPaint(qCUIPaintEvent& a_ro) { a_ro.m_pWindow->SkinDraw(a_ro.m_rDrawer, 1, 0.0f); }
};

// A desktop with: a clipping parent at (10, 10) 100x100 holding a child wholly
// outside it (with a grandchild), a non-clipping child poking out, a hidden
// child at alpha 0 and one still fading; a quarter-turned window with a child;
// a window painted with skin row 1.
TEST_F(qCUiTest, TheTreeDrawsClippedTurnedAndFaded)
{
    qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pParent->SetIdentifier("parent");
    pParent->_SetPosition(qCInt2(10, 10));
    pParent->SetSize(100, 100, true);
    pParent->m_InnerMargin.Set(5);
    auto const AddPlain = [](qCUIWindow& a_roParent, int a_iX, int a_iY, int a_iW, int a_iH) {
        qCUIWindow* const p = a_roParent.AddLayoutWindow(qIUILayouter::Null);
        p->_SetPosition(qCInt2(a_iX, a_iY));
        p->SetSize(a_iW, a_iH, true);
        p->m_InnerMargin.Set(1);
        return p;
    };
    qCUIWindow* const pOutside = AddPlain(*pParent, 200, 0, 20, 20);
    AddPlain(*pOutside, 0, 0, 5, 5);
    qCUIWindow* const pPoking = AddPlain(*pParent, 80, 80, 40, 40);
    pPoking->SetFlag(qCUIWindow::c_uFlagClip, false);
    qCUIWindow* const pGone = AddPlain(*pParent, 0, 0, 10, 10);
    pGone->HideRightNow();
    qCUIWindow* const pFading = AddPlain(*pParent, 20, 0, 10, 10);
    pFading->m_fFadeDuration = 1.0f;
    pFading->Hide();
    Run(qSF(0.5f));

    qCUIWindow* const pTurned = AddPlain(*m_pDesktop, 300, 100, 40, 20);
    pTurned->m_fAngle = std::numbers::pi_v<float> / 2.0f;
    AddPlain(*pTurned, 2, 2, 6, 6);

    qSRowPainter oPainter;
    qCUIWindow* const pRow = AddPlain(*m_pDesktop, 400, 300, 50, 30);
    pRow->m_OnPaint = qCTCall1<qCUIPaintEvent&>(&oPainter, &qSRowPainter::OnPaint);
    // Layout windows draw nothing: give every window the plain look to see it.
    struct qSSkin
    {
        void OnPaint(qCUIPaintEvent& a_ro) { a_ro.m_pWindow->SkinDraw(a_ro.m_rDrawer, 0, 0.0f); }
    } oSkin;
    std::vector<qCUIWindow*> vAll{pParent, pOutside, pOutside->GetFirstChild(), pPoking, pGone, pFading, pTurned,
                                  pTurned->GetFirstChild()};
    for (qCUIWindow* p : vAll)
        p->m_OnPaint = qCTCall1<qCUIPaintEvent&>(&oSkin, &qSSkin::OnPaint);

    m_oLog.m_vLines.clear();
    m_oRenderLog.m_s.clear();
    Draw();
    EXPECT_EQ(m_oRenderLog.m_s, "BeginRenderingUiOnView(640x480) EndRenderingUiOnView ");
    ExpectGolden("draw_tree", m_oLog.Text());
}

// A rotation that is no number (from data) turns nothing, as for the mouse:
// the window and its children are drawn as unturned, never through a NaN transform.
TEST_F(qCUiTest, ANonFiniteAngleDrawsTheWindowUnturned)
{
    for (float fAngle : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        qCUIWindow* const pTurned = m_pDesktop->AddWindow();
        pTurned->SetSize(40, 20, true);
        pTurned->m_fAngle = fAngle;
        pTurned->AddWindow();
        m_oLog.m_vLines.clear();
        Draw();
        unsigned int uTransforms = 0;
        for (std::string const& s : m_oLog.m_vLines)
        {
            if (s.rfind("transform", 0) != 0)
                continue;
            ++uTransforms;
            EXPECT_EQ(s, "transform 1.00 0.00 0.00 1.00 0.00 0.00") << fAngle;
        }
        EXPECT_GE(uTransforms, 2u) << "the window and its child each set one";
        pTurned->DestroyAndDelete();
    }
}

TEST_F(qCUiTest, NothingIsDrawnForATransparentDesktopOrWithDrawingOff)
{
    m_pDesktop->AddWindow();
    m_pDesktop->m_fAlpha = 0.0f;
    Draw();
    m_pDesktop->m_fAlpha = 1.0f;
    m_oMgr.m_bUiDrawing = false;
    Draw();
    EXPECT_TRUE(m_oLog.m_vLines.empty()) << m_oLog.Text();
    EXPECT_EQ(m_oRenderLog.m_s, "");
}

TEST_F(qCUiTest, ADragShowsItsBoxOnlyOnAFocusedRenderWindow)
{
    qCRecordingRenderWindow oWindow(m_oRenderLog);
    m_pRenderWindow = &oWindow;
    Run(qSF(0.1f, {100, 200}));
    m_oMgr.m_DragData.m_vItems.AddParam(qCTypedPtr());
    m_oMgr.m_DragData.m_sText = "Item";
    m_oLog.m_vLines.clear();
    Draw();
    EXPECT_EQ(m_oLog.Text(), "clip 0 0 640 480\ntransform 1.00 0.00 0.00 1.00 0.00 0.00\nunclip\n")
        << "unfocused: the desktop only, no box";
    oWindow.SetFocus();
    m_oLog.Add("-- no drop text");
    Draw();
    m_oLog.Add("-- accepted, a 12-pixel drop text, a picture");
    m_oFont.m_oBmFont.m_uLineHeight = 12;
    m_oMgr.m_DragData.m_sDropText = "Drop here";
    m_oMgr.m_bDropAccepted = true;
    qCTexture oPicture;
    oPicture._SetDimensions(qCUInt2(32, 32));
    m_oMgr.m_DragData.m_pPicture = &oPicture;
    m_o2d.m_pNamedTexture = &oPicture;
    m_o2d.m_szTextureName = "picture";
    m_o2d.m_bLogQuads = true;
    Draw();
    m_o2d.Flush2DTextureBuffer();            // the render module's end of UI rendering does it
    m_oMgr.m_DragData.Reset();
    ExpectGolden("draw_drag", m_oLog.Text());
}
} // namespace

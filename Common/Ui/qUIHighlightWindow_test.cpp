// The highlight: a random fade and alpha from the C generator, a rectangle
// cut to the clip at the cumulative alpha, and deletion the frame after the
// fade ends.
#include "Common/Ui/qUIHighlightWindow.h"
#include "Common/Kernel/qColor.h"
#include "Common/Ui/qUi_testutil.h"

#include <cstdlib>

TEST_F(qCUiTest, AHighlightBlinksFadesAndIsDeletedTheFrameAfterItsAlphaReachesZero)
{
    std::srand(1);
    float const fFade = static_cast<float>(std::rand() % 1000) * 0.001f * 0.2f + 0.2f;
    float const fAlpha = static_cast<float>(std::rand() % 1000) * 0.001f * 0.2f + 0.4f;
    std::srand(1);
    m_pDesktop->HighLight(qCInt2(620, 470), qCInt2(40, 20));
    auto* const pHighlight = static_cast<qCUIHighlightWindow*>(m_pDesktop->GetFirstChild());
    ASSERT_NE(pHighlight, nullptr);
    EXPECT_EQ(pHighlight->GetClassId(), 5736u);
    EXPECT_EQ(pHighlight->GetMetaClass(), qCTRegisterClass<qCUILayoutWindow>::MetaClass());
    EXPECT_EQ(pHighlight->m_fFadeDuration, fFade);
    EXPECT_GE(fFade, 0.2f);
    EXPECT_LT(fFade, 0.4f);
    EXPECT_EQ(pHighlight->m_fAlpha, fAlpha);
    EXPECT_GE(fAlpha, 0.4f);
    EXPECT_LT(fAlpha, 0.6f);
    EXPECT_FALSE(pHighlight->IsVisible());   // fading out
    EXPECT_FALSE(pHighlight->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    EXPECT_FALSE(pHighlight->HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_EQ(pHighlight->m_cColor, g_cSelectAnim);
    EXPECT_EQ(pHighlight->m_Rect, qCIntRect(620, 470, 40, 20));

    // Cut to the desktop's clip, at the alpha of the moment.
    Draw();
    std::string const sRect = qUiFormat("rect 620.00 470.00 20.00 10.00 (%.2f %.2f %.2f %.2f)", g_cSelectAnim.m_fR,
                                        g_cSelectAnim.m_fG, g_cSelectAnim.m_fB, fAlpha);
    EXPECT_NE(m_oLog.Text().find(sRect), std::string::npos) << m_oLog.Text();

    // Faded frame after frame; gone one frame after its alpha reaches 0.
    unsigned int uFrames = 0;
    while (pHighlight->m_fAlpha > 0.0f && uFrames < 100)
    {
        Run(qSUiFrame(0.05f));
        ++uFrames;
        m_oLog.m_vLines.clear();
        Draw();
        if (pHighlight->m_fAlpha > 0.0f)
        {
            EXPECT_NE(m_oLog.Text().find("rect 620.00 470.00 20.00 10.00"), std::string::npos);
        }
    }
    EXPECT_EQ(uFrames, static_cast<unsigned int>(fFade / 0.05f) + 1);
    EXPECT_EQ(m_pDesktop->GetFirstChild(), pHighlight);   // still there this frame
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pHighlight));
    Run(qSUiFrame(0.05f));
    EXPECT_EQ(m_pDesktop->GetFirstChild(), nullptr);
}

TEST_F(qCUiTest, AHighlightCoversAWindowsClientAreaOrAPartOfIt)
{
    qCUIWindow* const pPanel = m_pDesktop->AddWindow();
    pPanel->_SetPosition(qCInt2(100, 50));
    pPanel->SetSize(200, 100, true);
    pPanel->m_InnerMargin = qCUIMargin(4, 6, 8, 10);
    qCUIWindow* const pInner = pPanel->AddWindow();
    pInner->_SetPosition(qCInt2(10, 20));
    pInner->SetSize(50, 40, true);
    m_pDesktop->HighLight(*pPanel);
    m_pDesktop->HighLight(*pInner, qCInt2(3, 4), qCInt2(7, 8));
    qCUIWindow* const pFirst = pPanel->GetNextSibling();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->m_Rect, qCIntRect(104, 56, 188, 84));
    ASSERT_NE(pFirst->GetNextSibling(), nullptr);
    // 100 + 4 + 10 + 5 + 3, 50 + 6 + 20 + 5 + 4 (the inner window's margins are 5).
    EXPECT_EQ(pFirst->GetNextSibling()->m_Rect, qCIntRect(122, 85, 7, 8));
}

// The manager's seams that need the widgets: the fonts' loading with the
// shared tooltip label, a tooltip shown beside the mouse, and message boxes.
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;
} // namespace

TEST_F(qCUiTest, LoadingTheFontsMakesTheSharedTooltipLabel)
{
    m_oMgr._LoadFonts();
    ASSERT_TRUE(m_oMgr.m_bFontsLoaded);
    qCUIWindow* const pTip = m_oMgr.m_pSharedToolTipWnd;
    ASSERT_NE(pTip, nullptr);
    EXPECT_EQ(pTip->GetClassId(), 5765u);
    EXPECT_TRUE(static_cast<qCUILabel*>(pTip)->m_bDrawBackground);
    EXPECT_EQ(pTip->m_pParent, m_pDesktop);
    EXPECT_EQ(pTip->m_fFadeDuration, 0.1f);
    EXPECT_FALSE(pTip->IsVisible());
    EXPECT_EQ(pTip->m_fAlpha, 0.0f);
    EXPECT_FALSE(pTip->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    EXPECT_EQ(pTip->m_Margin, qCUIMargin(10, 10, 10, 10));
    EXPECT_EQ(m_oMgr.m_pToolTipOwner, nullptr);
    m_oMgr._LoadFonts();                                   // once only
    EXPECT_EQ(m_oMgr.m_pSharedToolTipWnd, pTip);
}

// The mouse at (40, 50) over a window at (20, 30): p = (20, 20) in it, the
// tooltip at its desktop position + p + (15, 15) + (5, 5) = (60, 70).
TEST_F(qCUiTest, AHoveredWindowShowsItsTooltipBesideTheMouse)
{
    m_oMgr._LoadFonts();
    qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pParent->SetSize(300, 300, true);
    qCUIButton* const pButton = pParent->AddButton("Go"_qs);
    pButton->m_InnerMargin.Set(0);
    pButton->_SetPosition(qCInt2(20, 30));
    pButton->SetSize(100, 40, true);
    pButton->SetToolTip("Starts the race"_qs);
    Run(qSF(0.1f, qCInt2(40, 50)));
    qCUIWindow* const pTip = m_oMgr.m_pSharedToolTipWnd;
    EXPECT_EQ(m_oMgr.m_pToolTipOwner, pButton);
    EXPECT_EQ(pTip->m_sTitle, "Starts the race"_qs);
    EXPECT_EQ(pTip->m_pParent, m_pDesktop);
    EXPECT_EQ(pTip->GetPos(), qCInt2(60, 70));
    EXPECT_TRUE(pTip->IsVisible());
    EXPECT_EQ(pTip->m_cTextColor, qColors::Blue);

    // Its parent destroyed, the tooltip goes back under the first desktop.
    pTip->m_pParent->RemoveChild(*pTip);
    pParent->AddChild(*pTip);
    pParent->DestroyAndDelete();
    EXPECT_EQ(m_oMgr.m_pSharedToolTipWnd, pTip);
    EXPECT_EQ(pTip->m_pParent, m_pDesktop);
}

TEST_F(qCUiTest, AMessageBoxIsACentredModalWindowThatOkRemoves)
{
    m_oMgr.ShowMessageBox("Saved"_qs);
    qCUIWindow* const pBox = m_oMgr.GetTopModal();
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->m_pParent, m_pDesktop);
    EXPECT_EQ(pBox->m_fFadeDuration, 0.25f);
    EXPECT_EQ(pBox->m_pLayouter, &qIUILayouter::VertMini);
    qCUILabel* const pLabel = pBox->FindChildByTypeT<qCUILabel>();
    qCUIButton* const pOk = pBox->FindChildByTypeT<qCUIButton>();
    ASSERT_NE(pLabel, nullptr);
    ASSERT_NE(pOk, nullptr);
    EXPECT_EQ(pLabel->m_sTitle, "Saved"_qs);
    EXPECT_EQ(pOk->m_sTitle, "Ok"_qs);
    EXPECT_EQ(pLabel->m_Margin, qCUIMargin(10, 10, 10, 10));
    EXPECT_EQ(pOk->m_Margin, qCUIMargin(10, 10, 10, 10));
    // Centred on the 640 x 480 desktop.
    EXPECT_EQ(pBox->GetPos().m_iX, (640 - pBox->GetWidth()) / 2);
    EXPECT_EQ(pBox->GetPos().m_iY, (480 - pBox->GetHeight()) / 2);

    qCInt2 const i2OkAt = pOk->ComputeScreenPosition();
    qCInt2 const i2Ok(i2OkAt.m_iX + pOk->GetWidth() / 2, i2OkAt.m_iY + pOk->GetHeight() / 2);
    Run(qSF(0.5f, i2Ok));
    Run(qSF(0.1f, i2Ok, qSF::L));
    Run(qSF(0.1f, i2Ok));                                  // the click queues the box
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pBox));
    Run(qSF(0.1f, i2Ok));                                  // gone in the next frame
    EXPECT_FALSE(m_oMgr.HasTopModal());
    EXPECT_EQ(m_pDesktop->FindChildByTypeT<qCUIButton>(), nullptr);
}

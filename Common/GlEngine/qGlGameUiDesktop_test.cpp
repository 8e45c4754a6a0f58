// The game's desktop letterboxed on the software rasteriser: a 16:10 main
// desktop holding the game desktop, drawn by the toolkit over a grey clear,
// shows the black bars above and below the 16:9 layer, against a reviewed
// PNG in testdata/, with probes on the rows where the bars meet the layer.
#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qGameUiDesktop.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

class qCGlGameUiDesktopTest : public qCGl2dModuleTest
{
};

TEST_F(qCGlGameUiDesktopTest, TheGameDesktopLetterboxesASixteenByTenWindow)
{
    constexpr int c_iW = 288, c_iH = 180;
    m_o2d.SetViewSize(qCUInt2(c_iW, c_iH));
    g_oGl.Viewport(0, 0, c_iW, c_iH);
    m_pModule->Clear(qCColor(0.5f, 0.5f, 0.5f, 1.0f), true, false, false);

    auto pMgr = std::make_unique<qCUIWindowMgr>();
    qCUIDesktop* const pDesktop = pMgr->_AddDesktop(nullptr);
    qCGameUiDesktop* const pGame = new qCGameUiDesktop();
    pDesktop->AddChild(*pGame);
    pDesktop->SetSize(c_iW, c_iH, true);
    pGame->SetSize(c_iW, c_iH, true);

    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, c_iW, c_iH);
    pDesktop->DrawWithChildren(oDrawer);
    m_o2d.Flush2DTextureBuffer();
    g_oGl.ReadBuffer(GL_BACK);   // the module starts with no read buffer
    qSTestImage const oFrame = qReadFramebuffer(c_iW, c_iH);
    pMgr->_RemoveDesktop(*pDesktop);
    pMgr->FreeModuleResources();
    pMgr.reset();

    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/GameUiDesktop.png", "GameUiDesktop"));
    // Top bar rows 0-8, the layer's grey 9-170, the bottom bar from 171 on.
    auto const Grey = [&](int a_iX, int a_iY) { return oFrame.vRgba[(size_t(a_iY) * c_iW + a_iX) * 4]; };
    for (int x : {0, 143, 287})
    {
        EXPECT_EQ(Grey(x, 0), 0) << x;
        EXPECT_EQ(Grey(x, 8), 0) << x;
        EXPECT_NEAR(Grey(x, 9), 128, 1) << x;
        EXPECT_NEAR(Grey(x, 170), 128, 1) << x;
        EXPECT_EQ(Grey(x, 171), 0) << x;
        EXPECT_EQ(Grey(x, 179), 0) << x;
    }
}

// What a person sees of the progression menu on the generated screens, drawn
// on the software rasteriser at 320 x 180: the figurine tab as the shop
// opens it (figurine 5 owned and current), the figurine's model drawn by the
// viewer's own pipeline through the figurine shader into the picture the
// tab shows, after the model has turned for a while. Compared with a
// reviewed PNG of testdata/, whose content is listed beside it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cmake/qTestPaths.h"

#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/Ui/qUiDrawer.h"
#include "tools/qContentMake/qContentBonus.h"
#include "tools/qContentMake/qContentProgression_testutil.h"

namespace
{
class qCContentProgressionPicture : public qCGl2dModuleTest
{
protected:
    qCContentProgressionPicture()
    {
        m_iFrameWidth = 320;
        m_iFrameHeight = 180;
    }
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        LoadSystemFont(m_oFont, m_oPage);
        m_pWorld = std::make_unique<qCProgressionWorld>(320, 180);
        *qCTSingleton<qI2dRenderModule>::_GrabPointer() = &m_o2d;
        *qCTSingleton<qIRenderModule>::_GrabPointer() = m_pModule.get();
        m_o2d.m_pDefaultFont = &m_oFont;
        m_pModule->m_pDefaultFont._Set(&m_oFont);
        m_pWorld->m_pKit->m_oMgr.GetSkin()->SetFont(&m_oFont);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_pWorld.reset();
            m_o2d.Flush2DTextureBuffer();
            m_o2d.m_pDefaultFont = nullptr;
            m_pModule->m_pDefaultFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            m_pModule->UninstallTexture(m_oPage);
        }
        qCGl2dModuleTest::TearDown();
    }
    ::testing::AssertionResult Draws(char const* a_szName)
    {
        // As the program's frame: the UI over the main view, after the
        // viewer's pipeline drew into its own target.
        m_pModule->BeginRenderingUiOnView(qCUInt2(320u, 180u));
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, 320, 180);
        m_pWorld->m_pKit->m_pDesktop->DrawWithChildren(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        m_pModule->EndRenderingUiOnView();
        std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
        return qMatchesReferencePng(ReadFrame(), sReference, a_szName);
    }

    qCTexture m_oPage;
    qCFont m_oFont;
    std::unique_ptr<qCProgressionWorld> m_pWorld;
};
} // namespace

TEST_F(qCContentProgressionPicture, TheFigurineTabWithItsTurningModel)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    qCProgressionWorld& w = *m_pWorld;
    ASSERT_TRUE(w.m_bTree);
    w.Register();
    for (unsigned int u : {0u, 2u, 5u, 9u})
        w.m_pGame->GrabProfile().m_abFigurineItems[u] = true;
    w.SetFigurine(5, "Personnages/Heros/Grummet/Her_Grummet01.fbx", nullptr);
    qCZ4ProgressionMenuGs& ro = w.Open(5);
    ASSERT_EQ(ro.m_oFigurineViewer.GetGeoms().GetLength(), 1u);
    // The menu's fade in, and the model turning at its drift for 1.5 s.
    for (int i = 0; i < 24; ++i)
        w.Frame();
    EXPECT_NEAR(ro.m_oFigurineViewer.GetAngle(), 0.5f * 25 * 0.0625f, 1e-3f);
    EXPECT_TRUE(Draws("ContentProgressionFigurines"));
}

// What a person sees of the HUD on the software rasteriser, 320 x 180,
// through the GL 2D module: its four screens written by the level writer and
// built in a game desktop, each heart's and shield's five pictures given
// flat quarter textures (k of four columns lit), health 10 and shield 5 over
// three hearts and three shields, the helmet count, and a bronze grade
// event. Guarded by testdata/Z4Hud.png, whose content is listed in
// testdata/Z4Hud.txt.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/qGameUiDesktop.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4Hud.h"
#include "bridge/qCZ4Hud_testutil.h"
#include "cmake/qTestPaths.h"

namespace
{
class qCZ4HudPictureTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        LoadSystemFont(m_oFont, m_oPage);
        // A label with no font of its own takes the render module's default
        // one, which this harness never loads.
        if (qIRenderModule* const pRender = qIRenderModule::Get())
        {
            m_pWasDefaultFont = pRender->m_pDefaultFont;
            pRender->m_pDefaultFont._Set(&m_oFont);
        }
        m_pArchive = std::make_unique<qCWindowDescTestArchive>(qZ4HudTest::HudLevels(""));
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pMgr->GetSkin()->SetFont(&m_oFont);
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(c_iWidth, c_iHeight, true);
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(c_iWidth, c_iHeight, true);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        m_oGame.m_pGameScene = &m_oScene;
        m_oGame.GrabProfile().m_uLifeContainers = 3;
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_oHud.Destroy();
            m_o2d.Flush2DTextureBuffer();
            m_oGame.m_pGameScene = nullptr;
            if (m_oScene.IsStarted())
                m_oScene.GameStop();
            if (m_pMgr)
            {
                m_pMgr->_RemoveDesktop(*m_pDesktop);
                m_pMgr->FreeModuleResources();
                m_pMgr.reset();
            }
            if (qIRenderModule* const pRender = qIRenderModule::Get())
                pRender->m_pDefaultFont = m_pWasDefaultFont;
            m_pWasDefaultFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            if (m_oPage.m_uInstallState == 1)
                m_pModule->UninstallTexture(m_oPage);
            m_pArchive.reset();
        }
        qCGl2dModuleTest::TearDown();
    }
    // Four texels across: the first a_uLit in a_cLit, the others in a_cDark.
    qCTexture& Quarters(unsigned int a_uLit, qCColor4u a_cLit, qCColor4u a_cDark)
    {
        std::vector<qCColor4u> v(4, a_cDark);
        for (unsigned int u = 0; u < a_uLit && u < 4; ++u)
            v[u] = a_cLit;
        return Texture(4, 1, v);
    }

    std::unique_ptr<qCWindowDescTestArchive> m_pArchive;
    qCGameScene m_oScene;
    qCTexture m_oPage;
    qCFont m_oFont;
    qCTResourcePtr<qCFont> m_pWasDefaultFont;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    qCZ4Hud m_oHud;
};
} // namespace

TEST_F(qCZ4HudPictureTest, HeartsShieldsAndABronzeGradeAsReviewed)
{
    if (!HasContext())
        return;
    m_oHud.Create(m_oGame);
    ASSERT_NE(m_oHud.GetFrontHolder().GetWindow(), nullptr);
    ASSERT_EQ(m_oHud.GetHearts().GetLength(), 3u);
    for (unsigned int k = 0; k < 5; ++k)
    {
        qCTexture& rHeart = Quarters(k, qCColor4u(230, 30, 40, 255), qCColor4u(70, 10, 10, 255));
        qCTexture& rShield = Quarters(k, qCColor4u(40, 140, 255, 255), qCColor4u(10, 30, 70, 255));
        for (qCZ4HudLifeElementGameUi const* p : m_oHud.GetHearts())
            static_cast<qCUIPicture*>(p->m_apPictures[k])->SetTexture(&rHeart);
        for (qCZ4HudLifeElementGameUi const* p : m_oHud.GetShields())
            static_cast<qCUIPicture*>(p->m_apPictures[k])->SetTexture(&rShield);
    }
    qCUIWindow* const pBack = m_oHud.GetBackHolder().GetWindow();
    qCTexture& rBronze = Texture(1, 1, {qCColor4u(205, 127, 50, 255)});
    pBack->FindChildByIdentifierRecT<qCUIPicture>("CHALLENGE_BRONZE_PICTURE"_qs)->SetTexture(&rBronze);

    qCZ4Profile& ro = m_oGame.GrabProfile();
    ro.m_uHealth = 10;
    ro.m_uShield = 5;
    ro.m_uHelmets = 42;
    m_oHud.DisplayChallengeNewGrade(qSZ4Grades::Bronze, 3.0f);
    qSTime t;
    t.m_fDelta = 1.0f / 30.0f;
    m_oHud.Update(ro, t);
    // Any fade ends before the frame is drawn.
    qSTime tUi;
    for (unsigned int u = 0; u < 30; ++u)
    {
        tUi.Increment(t.m_fDelta);
        m_pMgr->CallWindowUpdates(tUi);
    }

    m_oStates.SetClearColor(qColors::Black);
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
    m_pDesktop->DrawWithChildren(oDrawer);
    m_o2d.Flush2DTextureBuffer();
    qSTestImage const oFrame = ReadFrame();
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/Z4Hud.png", "Z4Hud"));
}

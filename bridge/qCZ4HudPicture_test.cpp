// What a person sees of the HUD on the software rasteriser, 320 x 180,
// through the GL 2D module: its four screens written by the level writer and
// built in a game desktop, each heart's and shield's five pictures given
// flat quarter textures (k of four columns lit), health 10 and shield 5 over
// three hearts and three shields, the helmet count, and a bronze grade
// event; over it the message-box HUD's subtitle, whose text carries the Punch
// key (a key cap of the keyboard atlas with its letter) and the helmet
// picture, both drawn by the text icons. Guarded by testdata/Z4Hud.png,
// whose content is listed in testdata/Z4Hud.txt.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/qGameInputDef.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Engine/qUIGameInputDisplay.h"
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
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"
#include "cmake/qTestPaths.h"

namespace
{
// The HUD's screens and the message-box screen.
std::vector<qSWindowDescTestLevel> HudPictureLevels()
{
    std::vector<qSWindowDescTestLevel> v = qZ4HudTest::HudLevels("");
    v.push_back(qZ4HudTest::MessageBoxLevel());
    return v;
}

qCResourceRef HudPictureHelmetRef()
{
    return qCResourceRef("Ui"_qs, "Textures/icon_helm.png"_qs, qCTRegisterClass<qCTexture>::MetaClass(), false);
}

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
        m_pArchive = std::make_unique<qCWindowDescTestArchive>(HudPictureLevels(),
                                                               std::vector<std::string>{"Ui/Textures/icon_helm.png"});
        // The helmet icon: a gold helmet with a dark visor slit on its right,
        // its lower corners half transparent, written as a cooked texture the
        // icon's request loads.
        std::vector<qCColor4u> vHelmet(8 * 8, qCColor4u(0, 0, 0, 0));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                bool const bDome = y >= 1 && (y > 2 || (x >= 2 && x <= 5)) && x >= 1 && x <= 6;
                if (!bDome)
                    continue;
                bool const bSlit = y == 4 && x >= 4;
                uint8_t const uAlpha = y == 7 && (x <= 2 || x >= 5) ? 128 : 255;
                vHelmet[size_t(y) * 8 + size_t(x)] = bSlit ? qCColor4u(40, 20, 0, 255) : qCColor4u(250, 200, 40, uAlpha);
            }
        ASSERT_TRUE(qWriteCookedTexture(HudPictureHelmetRef(), qCUInt2(8, 8), qSTexturePixelFormat::RGBA8, vHelmet.data(),
                                        vHelmet.size() * 4));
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
            m_oMsgHud.Destroy();
            m_oHud.Destroy();
            if (m_pInputs)
            {
                // The atlas texture is the harness's, not the library's.
                m_pInputs->GetKeyboardAtlas()->m_pTexture._Set(nullptr);
                m_pInputs->Clear();
                m_pInputs.reset();
                g_pCGameInputDefList = m_pWasInputs;
            }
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

    // The input list in keyboard mode: "Hero Punch" on J, whose cap is the
    // keyboard atlas's key background (cell (0, 0) of its 8 x 4 grid, two by
    // two texels of four darker greys, the lower right half transparent)
    // with the letter over it.
    void KeyboardInputs()
    {
        m_pWasInputs = g_pCGameInputDefList;
        m_pInputs = std::make_unique<qCGameInputDefList>();
        g_pCGameInputDefList = m_pInputs.get();
        std::vector<qCColor4u> vAtlas(16 * 8, qCColor4u(255, 0, 255, 255));
        vAtlas[0] = qCColor4u(160, 160, 160, 255);
        vAtlas[1] = qCColor4u(130, 130, 130, 255);
        vAtlas[16] = qCColor4u(100, 100, 100, 255);
        vAtlas[17] = qCColor4u(70, 70, 70, 128);
        qCTexture& rAtlas = Texture(16, 8, vAtlas);
        qCGameInputAtlas* const pPad = m_pInputs->AddInputAtlas();
        pPad->SetDefaultPadLayout();
        qCGameInputAtlas* const pKeyboard = m_pInputs->AddInputAtlas();
        pKeyboard->SetDefaultKeyboardLayout();
        pKeyboard->m_pTexture._Set(&rAtlas);
        m_pInputs->Initialize(pPad, pKeyboard, true);
        m_pInputs->AddInputDef("Hero Punch"_qs, qCGameInputCombo(qSInputKey::KEY_J), qCGameInputCombo(qSInputKey::KEY_PadButton0));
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
    qCZ4MessageBoxHud m_oMsgHud;
    qCZ4RecordingFrontEndHost m_oHost;
    qCGameInputDefList* m_pWasInputs = nullptr;
    std::unique_ptr<qCGameInputDefList> m_pInputs;
};
} // namespace

TEST_F(qCZ4HudPictureTest, HeartsShieldsABronzeGradeAndASubtitleWithIconsAsReviewed)
{
    if (!HasContext())
        return;
    KeyboardInputs();
    m_oHud.Create(m_oGame);
    ASSERT_TRUE(m_oMsgHud.Create(m_oGame));
    ASSERT_NE(m_oMsgHud.GetHitControl(), nullptr);
    // The style's colour tints the key cap and draws its letter.
    m_oMsgHud.GetHitControl()->SetTextColor(qCColor(1.0f, 0.85f, 0.3f, 1.0f));
    m_oHost.m_pPlayMessageBoxHud = &m_oMsgHud;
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
    // The game engine's private-use icons: Punch, then the helmet.
    m_oMsgHud.ChangeSubtitle("Hit \xEE\x80\x80  for a \xEE\x80\x82"_qs, 0);
    m_oMsgHud.ShowSubtitle();
    m_oMsgHud.Update(m_oScene.GetTime());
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
    EXPECT_EQ(m_oMsgHud.m_oTextModifier.m_uIconCount, 0u) << "the icons were drawn and forgotten";
    qSTestImage const oFrame = ReadFrame();
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/Z4Hud.png", "Z4Hud"));
}

// What a person sees of a cinematic screen: 320 x 180 on the software
// rasteriser, desktop 0 drawn by the UI pass over a grey clear, a cinematic
// saved by the object-file writer and loaded back, played in fixed frames of
// 1/30 s: black bars (fade 1 s over 5 s), a subtitle in the system font
// fading in, and a fade-in picture (an asymmetric, partly transparent L)
// uncovering the screen. One reviewed PNG per moment, each with facts from
// the UI tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Cinematic/q2dCineBloc.h"
#include "Common/Cinematic/qCinematic.h"
#include "Common/Cinematic/qPictureFadeCineBloc.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
class qCGlCinematicTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        LoadSystemFont(m_oFont, m_oPage);
        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pMgr->GetSkin()->SetFont(&m_oFont);
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(c_iWidth, c_iHeight, true);
        m_oGame.m_pUIWindowMgr = m_pMgr.get();
        m_oScene._SetGame(&m_oGame);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_o2d.Flush2DTextureBuffer();
            m_oScene._SetGame(nullptr);
            m_pMgr->_RemoveDesktop(*m_pDesktop);
            m_pMgr->FreeModuleResources();
            m_pMgr.reset();
            m_oFont.m_rPageTexture._Set(nullptr);
            if (m_oPage.m_uInstallState == 1)
                m_pModule->UninstallTexture(m_oPage);
        }
        qCGl2dModuleTest::TearDown();
    }
    unsigned int Count() const
    {
        unsigned int u = 0;
        for (qCUIWindow* p = m_pDesktop->GetFirstChild(); p; p = p->GetNextSibling())
            ++u;
        return u;
    }
    qSTestImage Draw()
    {
        m_oStates.SetClearColor(qCColor(0.5f, 0.5f, 0.5f, 1.0f));
        g_oGl.Clear(GL_COLOR_BUFFER_BIT);
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
        m_pDesktop->DrawWithChildren(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        return ReadFrame();
    }

    qCTexture m_oPage;
    qCFont m_oFont;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
    qIGame m_oGame;
    qCGameScene m_oScene;
};
} // namespace

TEST_F(qCGlCinematicTest, CinematicScreenAsReviewed)
{
    if (!HasContext())
        return;
    // The picture: an opaque red L (left column, bottom row) over a half-transparent blue square.
    std::vector<qCColor4u> vPicture(8 * 8, qCColor4u(0, 0, 255, 128));
    for (int i = 0; i < 8; ++i)
        vPicture[size_t(i) * 8] = vPicture[7 * 8 + size_t(i)] = qCColor4u(255, 0, 0, 255);
    qCTexture& rPicture = Texture(8, 8, vPicture);

    std::string sSaved;
    {
        qCCinematic oWritten;
        oWritten.m_fDuration = 6.0f;
        qCCineBlocBlackBars* const pBars = qCTRegisterClass<qCCineBlocBlackBars>::MetaClass()->CreateObjectPtrT<qCCineBlocBlackBars>();
        pBars->m_fDuration = 5.0f;
        pBars->m_fFadeDuration = 1.0f;
        oWritten.AddBloc(*pBars);
        qCCineBloc2dText* const pText = qCTRegisterClass<qCCineBloc2dText>::MetaClass()->CreateObjectPtrT<qCCineBloc2dText>();
        pText->m_sText = "Long ago..."_qs;
        pText->m_cColor = qCColor(1.0f, 1.0f, 0.0f, 1.0f);
        pText->m_fStartTime = 0.25f;
        pText->m_fDuration = 1.5f;
        pText->m_fFadeDuration = 0.5f;
        pText->m_fPosX = 0.0f;
        pText->m_fPosY = 0.3f;
        pText->m_eHReference = pText->m_eVReference = pText->m_eHPivot = pText->m_eVPivot = qEGfxAlign::Center;
        pText->m_uLine = 1;
        oWritten.AddBloc(*pText);
        qCPictureCineBlocFadeIn* const pFade = qCTRegisterClass<qCPictureCineBlocFadeIn>::MetaClass()->CreateObjectPtrT<qCPictureCineBlocFadeIn>();
        pFade->m_fStartTime = 1.5f;
        pFade->m_fDuration = 2.0f;
        pFade->m_uLine = 2;
        oWritten.AddBloc(*pFade);
        ASSERT_TRUE(SaveObjectFileBytes(oWritten, true, sSaved));
    }
    qCCinematic oCinematic;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sSaved.data()), sSaved.size(), oCinematic));
    ASSERT_EQ(oCinematic.m_vpBlocs.GetLength(), 3u);
    qCCineBlocBlackBars& roBars = *static_cast<qCCineBlocBlackBars*>(oCinematic.m_vpBlocs[0]);
    qCPictureCineBlocFadeIn& roFade = *static_cast<qCPictureCineBlocFadeIn*>(oCinematic.m_vpBlocs[2]);
    roFade.m_pTexture._Set(&rPicture);          // as if its picture reference had loaded
    oCinematic.m_oContext.m_pScene = &m_oScene;
    unsigned int const uBaseline = Count();
    oCinematic.LoadBlocsData();
    oCinematic.m_oPlayer.Restart(false, 0.0f, true);
    qSTime oFrame;
    oFrame.m_fDelta = 1.0f / 30.0f;
    for (int i = 0; i < 15; ++i)
        oCinematic.m_oPlayer.Update(oFrame);
    // 0.5 s: bars at half alpha, the subtitle half faded in, the picture hidden.
    ASSERT_NE(roBars.m_oBars.m_pTop, nullptr);
    EXPECT_EQ(roBars.m_oBars.m_pTop->GetHeight(), 22);
    EXPECT_NEAR(roBars.m_oBars.m_pTop->m_fAlpha, 0.5f, 1e-3f);
    ASSERT_NE(roFade.GetPictureWindow(), nullptr);
    EXPECT_FALSE(roFade.GetPictureWindow()->IsVisible());
    EXPECT_TRUE(qMatchesReferencePng(Draw(), std::string(Q_TEST_SOURCE_DIR) + "/testdata/CinematicBarsHalf.png",
                                     "CinematicBarsHalf"));
    for (int i = 0; i < 60; ++i)
        oCinematic.m_oPlayer.Update(oFrame);
    // 2.5 s: bars opaque, the subtitle gone, the picture half way through its fade.
    EXPECT_NEAR(roBars.m_oBars.m_pTop->m_fAlpha, 1.0f, 1e-3f);
    EXPECT_EQ(roBars.m_oBars.m_pBottom->GetPos().m_iY, c_iHeight - 22);
    EXPECT_TRUE(roFade.GetPictureWindow()->IsVisible());
    EXPECT_NEAR(roFade.GetPictureWindow()->m_fAlpha, 0.5f, 1e-3f);
    EXPECT_TRUE(qMatchesReferencePng(Draw(), std::string(Q_TEST_SOURCE_DIR) + "/testdata/CinematicBarsOpaque.png",
                                     "CinematicBarsOpaque"));
    oCinematic.m_oPlayer.Stop();
    oCinematic.UnloadBlocsData();
    EXPECT_EQ(Count(), uBaseline);
    roFade.m_pTexture._Set(nullptr);
}

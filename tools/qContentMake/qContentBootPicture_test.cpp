// What a person sees of the game's boot on the generated tree, drawn on the
// software rasteriser at 320 x 180 through the GL 2D module: the game's root
// state plays the first logo clip, then shows its loading frame, then the
// press-start screen, whose label blinks (shown at t, gone at t + pi/2 s).
// Each picture is compared with a reviewed PNG of testdata/ whose content is
// listed in the .txt of the same name.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Common/ConsolesEngine/qEngagementGs.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Render/qFont.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Theora/qTheoraVideoDecoder.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUi_testutil.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qCZ4Video.h"
#include "cmake/qTestPaths.h"

namespace
{
// The UI kit as a part, its desktop sized to the frame, holding the game's
// desktop with its layers; the GL modules replace its recording ones.
struct qSBootPictureKit : qCUiTest
{
    qSBootPictureKit()
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
    }
    void TestBody() override {}
    qCGameUiDesktop* m_pGameDesktop = nullptr;
};

class qCContentBootPicture : public qCGl2dModuleTest
{
protected:
    qCContentBootPicture()
    {
        m_iFrameWidth = 320;
        m_iFrameHeight = 180;
    }
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
        LoadSystemFont(m_oFont, m_oPage);
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        g_oArchiveManager.Init(sRoot);
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini")));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bTree = true;
        qIVideoDecoder::RegisterImplementation(&_qNewTheoraVideoDecoder, ".ogv"_qs, 0);
        m_bDecoder = true;
        if (!qLocal::IsKindExisting("GAM"_qs))
            qLocal::AddKind("GAM"_qs, qSLanguage::EN);
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::EN);
        m_pKit = std::make_unique<qSBootPictureKit>();
        *qCTSingleton<qI2dRenderModule>::_GrabPointer() = &m_o2d;
        *qCTSingleton<qIRenderModule>::_GrabPointer() = m_pModule.get();
        m_o2d.m_pDefaultFont = &m_oFont;
        m_pModule->m_pDefaultFont._Set(&m_oFont);
        m_pKit->m_oMgr.GetSkin()->SetFont(&m_oFont);
        m_pKit->m_pDesktop->SetSize(320, 180, true);
        m_pKit->m_pGameDesktop->SetSize(320, 180, true);
        m_pGame = std::make_unique<qCZ4Game>();
        m_pGame->m_pGameDesktop = m_pKit->m_pGameDesktop;
        m_pGame->AddMenuKeyActions();
        m_pGame->m_rCommonLocalText = c_rCommonLocalText;
        m_pGame->m_rCommonLocalText.Load();
        m_pRoot = qCTRegisterClass<qCZ4RootGs>::MetaClass()->CreateObjectPtrT<qCZ4RootGs>();
        m_pGame->GrabStack().Push(*m_pRoot);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            if (m_pGame)
            {
                m_pGame->GrabStack().PopAll();
                m_pGame->RemoveMenuKeyActions();
                m_pGame->m_rCommonLocalText.Unload();
                m_pGame.reset();
            }
            m_o2d.Flush2DTextureBuffer();
            m_pKit.reset();
            if (m_bTree)
            {
                g_oLibraryManager.ShutDown();
                g_oArchiveManager.ShutDown();
            }
            if (m_bDecoder)
                qIVideoDecoder::_qInitTermVideoDecoders(false);
            m_o2d.m_pDefaultFont = nullptr;
            m_pModule->m_pDefaultFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            m_pModule->UninstallTexture(m_oPage);
            for (qCInputKeyState& ro : g_aInputKeyStates)
                ro = qCInputKeyState();
        }
        qCGl2dModuleTest::TearDown();
    }
    // One frame: key states, key actions, the states, the UI.
    void Frame(float a_fDt)
    {
        m_tFrame.Increment(a_fDt);
        for (uint32_t k = 1; k < qSInputKey::KEY_Count; ++k)
            g_aInputKeyStates[k].Update(m_tFrame, false);
        for (qCInputKeyAction* p = qCInputModule::GetKeyActions().GetFirst(); !qCInputModule::GetKeyActions().IsEnd(p);
             p = p->GetNext())
            p->Update(m_tFrame);
        m_pGame->GrabStack().Update(m_tFrame);
        m_pKit->Run(qSUiFrame(a_fDt));
    }
    template <class F>
    bool FramesUntil(F a_fn, float a_fDt, unsigned int a_uMax = 400)
    {
        for (unsigned int u = 0; u < a_uMax && !a_fn(); ++u)
            Frame(a_fDt);
        return a_fn();
    }
    bool TopIs(unsigned int a_uClassId) const
    {
        qIGameState const* const p = m_pGame->GrabStack().GetTop();
        return p && p->GetMetaClass()->GetId() == a_uClassId;
    }
    qSTestImage Draw()
    {
        m_pModule->Clear(qCColor(0.0f, 0.0f, 0.0f, 1.0f), true, true, false);
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, 320, 180);
        m_pKit->m_pDesktop->DrawWithChildren(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        return ReadFrame();
    }
    static std::string Reference(char const* a_szName)
    {
        return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
    }
    // Boots to the press-start screen, the splash's fade over.
    bool BootToPressStart()
    {
        if (!FramesUntil([&] { return TopIs(qCEngagementGs::c_uClassId); }, 0.125f))
            return false;
        for (int i = 0; i < 8; ++i)
            Frame(0.125f);
        return TopIs(qCEngagementGs::c_uClassId);
    }

    qCTexture m_oPage;
    qCFont m_oFont;
    bool m_bTree = false;
    bool m_bDecoder = false;
    std::unique_ptr<qSBootPictureKit> m_pKit;
    std::unique_ptr<qCZ4Game> m_pGame;
    qCZ4RootGs* m_pRoot = nullptr;
    qSTime m_tFrame;
};
} // namespace

TEST_F(qCContentBootPicture, AFrameOfTheFirstLogoClip)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(FramesUntil([&] { return TopIs(qCZ4VideoGs::c_uClassId); }, 1.0f / 60.0f, 4));
    EXPECT_STREQ(m_pRoot->GetLogoVideo().m_rVideo.m_sStreamId.m_sz, "Corvane.ogv");
    // One second into the two-second clip.
    for (int i = 0; i < 8; ++i)
        Frame(0.125f);
    ASSERT_TRUE(TopIs(qCZ4VideoGs::c_uClassId));
    EXPECT_TRUE(qMatchesReferencePng(Draw(), Reference("ContentBootLogo"), "ContentBootLogo"));
}

TEST_F(qCContentBootPicture, TheLoadingFrame)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(FramesUntil([&] { return m_pRoot->GetBootStep() > qCZ4RootGs::c_iLastBootStep; }, 0.125f));
    // 0.3 s of the 0.35 s before the load: the frame faded in, the spinner turning.
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    ASSERT_FALSE(m_pRoot->IsRootLevelLoaded());
    qSTestImage const oFrame = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oFrame, Reference("ContentBootLoading"), "ContentBootLoading"));
    // The spinner is small beside the tolerance: turned, its square leaves
    // the corners of its unturned box to the band while its centre is gold.
    qCUIWindow const* const pSpinner =
        m_pRoot->GrabLoadingWindow().GetWindow()->FindChildByIdentifierRec("ROTATING_PICTURE"_qs);
    ASSERT_NE(pSpinner, nullptr);
    qCInt2 const i2At = pSpinner->ComputeScreenPosition();
    int const iW = pSpinner->GetWidth(), iH = pSpinner->GetHeight();
    uint8_t const* const pCentre = oFrame.At(i2At.m_iX + iW / 2, i2At.m_iY + iH / 2);
    EXPECT_GT(int(pCentre[0]), 150) << "gold at the centre";
    for (qCInt2 const i2Corner : {qCInt2(i2At.m_iX + 1, i2At.m_iY + 1), qCInt2(i2At.m_iX + iW - 2, i2At.m_iY + iH - 2)})
        EXPECT_LT(int(oFrame.At(i2Corner.m_iX, i2Corner.m_iY)[0]), 100) << "the band at a corner: the square turned";
}

TEST_F(qCContentBootPicture, PressStartBlinksOnlyItsLabel)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(BootToPressStart());
    qCEngagementGs const* const pScreen = static_cast<qCEngagementGs const*>(m_pGame->GrabStack().GetTop());
    qCUILabel const* const pLabel = pScreen->GetPressStartLabel();
    ASSERT_NE(pLabel, nullptr);
    // The blink turns at 2 rad/s: its angle read back from the label's alpha
    // and its trend over a short frame, then one frame to a whole turn
    // (fully shown), and pi/2 s later half a turn more (gone).
    float const fPi = 3.14159265f;
    Frame(0.0625f);
    float const fBefore = pLabel->m_cTextColor.m_fA;
    Frame(0.0625f);
    float const fAlpha = pLabel->m_cTextColor.m_fA;
    float fAngle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, 2.0f * fAlpha - 1.0f)));
    if (fAlpha > fBefore)
        fAngle = 2.0f * fPi - fAngle;
    Frame((2.0f * fPi - fAngle) / 2.0f);
    ASSERT_NEAR(pLabel->m_cTextColor.m_fA, 1.0f, 1e-3f);
    qSTestImage const oShown = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oShown, Reference("ContentBootPressStartShown"), "ContentBootPressStartShown"));
    Frame(fPi / 2.0f);
    ASSERT_NEAR(pLabel->m_cTextColor.m_fA, 0.0f, 1e-3f);
    qSTestImage const oGone = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oGone, Reference("ContentBootPressStartGone"), "ContentBootPressStartGone"));
    // Only the label's rectangle changed, and it did change.
    qCInt2 const i2Pos = pLabel->ComputeScreenPosition();
    int const iLeft = i2Pos.m_iX, iTop = i2Pos.m_iY;
    int const iRight = iLeft + int(pLabel->GetWidth()), iBottom = iTop + int(pLabel->GetHeight());
    unsigned int uInside = 0, uOutside = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
        {
            uint8_t const* const a = oShown.At(x, y);
            uint8_t const* const b = oGone.At(x, y);
            bool bDiffers = false;
            for (int c = 0; c < 3; ++c)
                bDiffers = bDiffers || std::abs(int(a[c]) - int(b[c])) > 2;
            if (!bDiffers)
                continue;
            (x >= iLeft && x < iRight && y >= iTop && y < iBottom ? uInside : uOutside) += 1;
        }
    EXPECT_GT(uInside, 20u) << "the label's text went";
    EXPECT_EQ(uOutside, 0u) << "nothing else changed";
}

// What a person sees of the generated screens, drawn on the software
// rasteriser at 320 x 180 through the GL 2D module, every resource (levels,
// skin, flat picture, fonts) read from the generated tree as the program
// reads it: the splash with its loading frame shown, the press-start
// screen, and a two-answer system message box over the splash. Each is
// compared with a reviewed PNG of testdata/, whose content is listed in the
// .txt of the same name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameState.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Render/qFont.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUi_testutil.h"
#include "cmake/qTestPaths.h"

namespace
{
struct qSScreensPictureGame : qIGame
{
};

// The UI kit as a part: its desktop sized to the frame; the GL modules
// replace its recording ones once it is built.
struct qSScreensPictureKit : qCUiTest
{
    qSScreensPictureKit() : m_oStack(m_oGame) {}
    void TestBody() override {}
    qSScreensPictureGame m_oGame;
    qCGameStateStack m_oStack;
    qSTime m_tFrame;
};

qCResourceRef ScreensPictureLevel(char const* a_szStream)
{
    return qCResourceRef("Ui"_qs, qCTStr<char>(a_szStream), qCTRegisterClass<qCGameStream>::MetaClass());
}

class qCContentScreensPicture : public qCGl2dModuleTest
{
protected:
    qCContentScreensPicture()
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
        // The generated tree, read as the program reads it.
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        g_oArchiveManager.Init(sRoot);
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini")));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bTree = true;
        // The game's language kind, as the game makes it at start: English.
        if (!qLocal::IsKindExisting("GAM"_qs))
            qLocal::AddKind("GAM"_qs, qSLanguage::EN);
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::EN);
        m_pKit = std::make_unique<qSScreensPictureKit>();
        *qCTSingleton<qI2dRenderModule>::_GrabPointer() = &m_o2d;
        *qCTSingleton<qIRenderModule>::_GrabPointer() = m_pModule.get();
        m_o2d.m_pDefaultFont = &m_oFont;
        m_pModule->m_pDefaultFont._Set(&m_oFont);
        m_pKit->m_oMgr.GetSkin()->SetFont(&m_oFont);
        m_pKit->m_pDesktop->SetSize(320, 180, true);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_oScreen.DestroyGameUi();
            if (m_pKit)
                m_pKit->m_oStack.PopAll(m_pKit->m_tFrame);
            qCModalSystemMessageGs::ConfigureUi(nullptr, qCResourceRef(), nullptr, qCIntRect(), {});
            qCModalSystemMessageGs::ConfigureKeys(nullptr, nullptr);
            m_oScene.reset();
            m_o2d.Flush2DTextureBuffer();
            m_pKit.reset();
            if (m_bTree)
            {
                g_oLibraryManager.ShutDown();
                g_oArchiveManager.ShutDown();
            }
            m_o2d.m_pDefaultFont = nullptr;
            m_pModule->m_pDefaultFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            m_pModule->UninstallTexture(m_oPage);
        }
        qCGl2dModuleTest::TearDown();
    }
    qCGameScene& Scene()
    {
        if (!m_oScene)
            m_oScene = std::make_unique<qCGameScene>();
        return *m_oScene;
    }
    // Builds the screen over the whole desktop, every window shown as built.
    qCUIWindow* Build(char const* a_szStream)
    {
        qCUIDesktop& rDesktop = *m_pKit->m_pDesktop;
        if (!m_oScreen.CreateGameUiFromLevel(Scene(), ScreensPictureLevel(a_szStream), rDesktop, rDesktop.m_Rect))
            return nullptr;
        return m_oScreen.GetWindow();
    }
    // A few frames: fades end, the stack updates.
    void Frames(unsigned int a_uCount, float a_fDt)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            m_pKit->m_tFrame.Increment(a_fDt);
            m_pKit->m_oStack.Update(m_pKit->m_tFrame);
            m_pKit->Run(qSUiFrame(a_fDt));
        }
    }
    ::testing::AssertionResult Draws(char const* a_szName)
    {
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, 320, 180);
        m_pKit->m_pDesktop->DrawWithChildren(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
        return qMatchesReferencePng(ReadFrame(), sReference, a_szName);
    }

    qCTexture m_oPage;
    qCFont m_oFont;
    bool m_bTree = false;
    std::unique_ptr<qSScreensPictureKit> m_pKit;
    std::unique_ptr<qCGameScene> m_oScene;
    qC2dWindowDescHolder m_oScreen;
    qCInputKeyAction m_oOk, m_oCancel;
};
} // namespace

TEST_F(qCContentScreensPicture, TheSplashShowsItsLoadingFrame)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    qCUIWindow* const pSplash = Build("Menus/SplashScreenUiDesc.level.ot");
    ASSERT_NE(pSplash, nullptr);
    Frames(4, 0.25f);
    EXPECT_TRUE(Draws("ContentSplashLoading"));
}

TEST_F(qCContentScreensPicture, ThePressStartScreenAsReviewed)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    ASSERT_NE(Build("Menus/EngagementUiDesc.level.ot"), nullptr);
    Frames(4, 0.25f);
    EXPECT_TRUE(Draws("ContentPressStart"));
}

TEST_F(qCContentScreensPicture, ATwoAnswerMessageBoxOverTheSplash)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    ASSERT_NE(Build("Menus/SplashScreenUiDesc.level.ot"), nullptr);
    qCUIDesktop& rDesktop = *m_pKit->m_pDesktop;
    m_oOk.SetKeys(qSInputKey::KEY_Return, 0, 0);
    m_oCancel.SetKeys(qSInputKey::KEY_Esc, 0, 0);
    qCModalSystemMessageGs::ConfigureUi(&Scene(), ScreensPictureLevel("Menus/SystemMessageUiDesc.level.ot"), &rDesktop,
                                        qCIntRect(0, 0, 320, 180), {});
    qCModalSystemMessageGs::ConfigureKeys(&m_oOk, &m_oCancel);
    qCModalSystemMessageGs* const p =
        qCTRegisterClass<qCModalSystemMessageGs>::MetaClass()->CreateObjectPtrT<qCModalSystemMessageGs>();
    p->Initialize("Quit"_qs, "Progress is kept"_qs, "Leave the game?"_qs, qCModalSystemMessageGs::OkCancel);
    m_pKit->m_oStack.Push(m_pKit->m_tFrame, *p);
    ASSERT_NE(p->GetWindow(), nullptr);
    Frames(4, 0.25f);
    EXPECT_TRUE(Draws("ContentMessageBox"));
}

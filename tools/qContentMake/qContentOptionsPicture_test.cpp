// What a person sees of the game's options menu on the generated screens,
// drawn on the software rasteriser at 320 x 180 through the GL 2D module:
// the audio tab after one Right on the effects volume (80% to 85%). Compared
// with a reviewed PNG of testdata/, whose content is listed beside it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/Kernel/qLocal.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Render/qFont.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUi_testutil.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameOptionsMenuGs.h"
#include "cmake/qTestPaths.h"

namespace
{
// The UI kit as a part, its desktop sized to the frame, holding the game's
// desktop with its layers; the GL modules replace its recording ones.
struct qSOptionsPictureKit : qCUiTest
{
    // The layer ids and labels are parallel tables read with the same index, so both need an entry
    // for each value below qSZ4GameUiLayer::Count.
    qSOptionsPictureKit()
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
    }
    // The fixture creates the kit itself instead of through a TEST macro, so this pure virtual of
    // the test base needs a body; it is never the code under test.
    void TestBody() override {}
    qCGameUiDesktop* m_pGameDesktop = nullptr;
};

class qCContentOptionsPicture : public qCGl2dModuleTest
{
protected:
    qCContentOptionsPicture()
    {
        // Set in the constructor because gtest runs SetUp after it. The desktop sizes, the draw
        // clip and the reference picture all rely on the same 320 x 180.
        m_iFrameWidth = 320;
        m_iFrameHeight = 180;
    }
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        // Key states are global: clearing them here and in TearDown keeps a key held by one test
        // from showing as held in the next.
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
        LoadSystemFont(m_oFont, m_oPage);
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        g_oArchiveManager.Init(sRoot);
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini")));
        g_oLibraryManager.Init(&g_oArchiveManager);
        // Reached only when the archive scan succeeded, since a failed ASSERT leaves SetUp at
        // once. TearDown reads it to decide whether to shut the two managers down.
        m_bTree = true;
        // The game's language kind, as the game makes it at start: English.
        if (!qLocal::IsKindExisting("GAM"_qs))
            qLocal::AddKind("GAM"_qs, qSLanguage::EN);
        // Done even when the kind already exists, as an earlier test in the process may have left
        // it on another language.
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::EN);
        // Create the kit before the two singleton pointers are set below, so that the GL modules
        // are the ones left in place.
        m_pKit = std::make_unique<qSOptionsPictureKit>();
        *qCTSingleton<qI2dRenderModule>::_GrabPointer() = &m_o2d;
        *qCTSingleton<qIRenderModule>::_GrabPointer() = m_pModule.get();
        m_o2d.m_pDefaultFont = &m_oFont;
        m_pModule->m_pDefaultFont._Set(&m_oFont);
        m_pKit->m_oMgr.GetSkin()->SetFont(&m_oFont);
        m_pKit->m_pDesktop->SetSize(320, 180, true);
        m_pKit->m_pGameDesktop->SetSize(320, 180, true);
        m_oScene = std::make_unique<qCGameScene>();
        m_oGame = std::make_unique<qCZ4Game>();
        m_oGame->m_pGameDesktop = m_pKit->m_pGameDesktop;
        // The game only borrows the scene, which the fixture owns; TearDown nulls this pointer
        // before it destroys the game, and the scene after that.
        m_oGame->m_pGameScene = m_oScene.get();
        m_oGame->AddMenuKeyActions();
        // The entries' titles come from the game's common texts, as in the program.
        m_oGame->m_rCommonLocalText = c_rCommonLocalText;
        m_oGame->m_rCommonLocalText.Load();
    }
    void TearDown() override
    {
        if (HasContext())
        {
            if (m_oGame)
            {
                // States leave the stack first, while the game, its desktop and its texts still
                // exist.
                m_oGame->GrabStack().PopAll();
                m_oGame->RemoveMenuKeyActions();
                m_oGame->m_rCommonLocalText.Unload();
                m_oGame->m_pGameScene = nullptr;
                m_oGame.reset();
            }
            m_oScene.reset();
            m_o2d.Flush2DTextureBuffer();
            m_pKit.reset();
            if (m_bTree)
            {
                g_oLibraryManager.ShutDown();
                g_oArchiveManager.ShutDown();
            }
            // The font and its page are fixture members, so the modules' pointers to them are
            // cleared before the fixture is destroyed.
            m_o2d.m_pDefaultFont = nullptr;
            m_pModule->m_pDefaultFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            m_pModule->UninstallTexture(m_oPage);
            for (qCInputKeyState& ro : g_aInputKeyStates)
                ro = qCInputKeyState();
        }
        qCGl2dModuleTest::TearDown();
    }
    // Frames with these keys held: key states, key actions, the states, the UI.
    void Frames(unsigned int a_uCount, float a_fDt, std::vector<uint32_t> const& a_vuHeld = {})
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            // The order within a frame matters: time, then key states, then the actions, then the
            // game states and the UI, so a key pressed in this frame reaches the menu in the same
            // frame.
            m_tFrame.Increment(a_fDt);
            for (uint32_t k = 1; k < qSInputKey::KEY_Count; ++k)
            {
                bool bDown = false;
                for (uint32_t h : a_vuHeld)
                    bDown = bDown || h == k;
                // Keys that are not held are updated too, with false; that is how a key held in
                // one call of Frames is released by the next call.
                g_aInputKeyStates[k].Update(m_tFrame, bDown);
            }
            for (qCInputKeyAction* p = qCInputModule::GetKeyActions().GetFirst();
                 !qCInputModule::GetKeyActions().IsEnd(p); p = p->GetNext())
                p->Update(m_tFrame);
            m_oGame->GrabStack().Update(m_tFrame);
            m_pKit->Run(qSUiFrame(a_fDt));
        }
    }
    ::testing::AssertionResult Draws(char const* a_szName)
    {
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, 320, 180);
        m_pKit->m_pDesktop->DrawWithChildren(oDrawer);
        // Submits the batched 2D drawing; the frame must hold it before ReadFrame copies the
        // pixels.
        m_o2d.Flush2DTextureBuffer();
        std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
        return qMatchesReferencePng(ReadFrame(), sReference, a_szName);
    }

    qCTexture m_oPage;
    qCFont m_oFont;
    bool m_bTree = false;
    std::unique_ptr<qSOptionsPictureKit> m_pKit;
    std::unique_ptr<qCGameScene> m_oScene;
    std::unique_ptr<qCZ4Game> m_oGame;
    qSTime m_tFrame;
};
} // namespace

TEST_F(qCContentOptionsPicture, TheAudioTabAfterOneRight)
{
    // Returning early from SetUp without a failure does not stop gtest from running the body, so
    // the context is tested again here.
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    // Set before the menu is pushed, so the entry starts from 80%.
    m_oGame->GrabLocalSettings().m_fSfxVolume = 0.8f;
    qCZ4GameOptionsMenuGs* const p =
        qCTRegisterClass<qCZ4GameOptionsMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4GameOptionsMenuGs>();
    m_oGame->GrabStack().Push(*p);
    ASSERT_NE(p->GetWindow(), nullptr);
    ASSERT_EQ(p->GetOptions().GetLength(), 4u + 14u + 5u);
    Frames(4, 0.25f);
    // One short frame with the key down makes a single step: 0.80 + 0.05 = 0.85. The four frames
    // after it run with the key up, one second in all, before the picture is taken.
    Frames(1, 0.0625f, {qSInputKey::KEY_Right});
    Frames(4, 0.25f);
    // Checking the value and its label before drawing tells a wrong step apart from a wrong
    // picture. The float comparison allows for rounding in the sum.
    ASSERT_FLOAT_EQ(m_oGame->GetLocalSettings().m_fSfxVolume, 0.85f);
    ASSERT_NE(p->GetOptions()[0]->m_pValueLabel, nullptr);
    EXPECT_STREQ(p->GetOptions()[0]->m_pValueLabel->m_sTitle.m_sz, "85%");
    EXPECT_TRUE(Draws("ContentOptionsAudio"));
}

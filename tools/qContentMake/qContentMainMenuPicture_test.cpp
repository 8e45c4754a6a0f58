// What a person sees of the title menu on the generated screens, drawn on the
// software rasteriser at 320 x 180 through the GL 2D module: the menu with no
// save yet (continue greyed, new game highlighted), then the exit question
// its exit button opens over it. Compared with reviewed PNGs of testdata/,
// whose content is listed beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Render/qFont.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUi_testutil.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4MainMenuGs.h"
#include "bridge/qCZ4RootGs.h"
#include "cmake/qTestPaths.h"

namespace
{
// The game's root as far as the menu needs it (the exit question): none of
// its boot runs.
class qCContentMainMenuRoot : public qCZ4RootGs
{
    qDECLARE_CLASS(qCContentMainMenuRoot, qCZ4RootGs, 0x7E57C149u)

public:
    // Names qIGameState directly, so the parent's own OnEnter is passed over while the base
    // state's still runs. OnExit mirrors it to keep the pair matched.
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
    // Empty because Frames updates the whole stack, which would otherwise run the parent's
    // per-frame code.
    void PreUpdate(qSTime const&) override {}
    void PostUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCContentMainMenuRoot);

// The UI kit as a part, its desktop sized to the frame, holding the game's
// desktop with its layers; the GL modules replace its recording ones.
struct qSMainMenuPictureKit : qCUiTest
{
    qSMainMenuPictureKit()
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        // The index u picks the id and the label together, so both arrays must keep the same order
        // and hold Count entries.
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
    }
    // gtest leaves TestBody pure virtual; this empty override lets make_unique build the kit as a
    // plain object.
    void TestBody() override {}
    qCGameUiDesktop* m_pGameDesktop = nullptr;
};

class qCContentMainMenuPicture : public qCGl2dModuleTest
{
protected:
    // The same 320 x 180 is repeated for both desktops in SetUp and for the clip in Draws; all of
    // them must change together.
    qCContentMainMenuPicture()
    {
        m_iFrameWidth = 320;
        m_iFrameHeight = 180;
    }
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        // Key states are global, so whatever an earlier test left in them is wiped here, and again
        // in TearDown.
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
        LoadSystemFont(m_oFont, m_oPage);
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        g_oArchiveManager.Init(sRoot);
        // A failed assertion leaves SetUp at once, with m_bTree still false and no game or kit
        // built; TearDown tests for both cases.
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini")));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bTree = true;
        // Kinds are held by qLocal and not by the fixture, so GAM may already be there.
        if (!qLocal::IsKindExisting("GAM"_qs))
            qLocal::AddKind("GAM"_qs, qSLanguage::EN);
        // The pictures contain text, so the language is fixed whatever was current before.
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::EN);
        // Built before the two singleton assignments that follow: they put the GL modules in place
        // of the kit's recording ones.
        m_pKit = std::make_unique<qSMainMenuPictureKit>();
        *qCTSingleton<qI2dRenderModule>::_GrabPointer() = &m_o2d;
        *qCTSingleton<qIRenderModule>::_GrabPointer() = m_pModule.get();
        m_o2d.m_pDefaultFont = &m_oFont;
        m_pModule->m_pDefaultFont._Set(&m_oFont);
        m_pKit->m_oMgr.GetSkin()->SetFont(&m_oFont);
        m_pKit->m_pDesktop->SetSize(320, 180, true);
        m_pKit->m_pGameDesktop->SetSize(320, 180, true);
        m_oScene = std::make_unique<qCGameScene>();
        m_oGame = std::make_unique<qCZ4Game>();
        // Raw pointers to objects owned through the kit and m_oScene; TearDown destroys the game
        // before either of them.
        m_oGame->m_pGameDesktop = m_pKit->m_pGameDesktop;
        m_oGame->m_pGameScene = m_oScene.get();
        // The actions must exist before ConfigureKeys below takes the addresses of two of them.
        m_oGame->AddMenuKeyActions();
        m_oGame->m_rCommonLocalText = c_rCommonLocalText;
        m_oGame->m_rCommonLocalText.Load();
        // No save yet: a fresh folder.
        std::filesystem::create_directories(m_oFolder / "_Save");
        g_oSavesMgr.Initialize(qCTStr<char>((m_oFolder / "_Save/").c_str()));
        // Start order is saves manager, local settings, profile; TearDown terminates them in
        // reverse.
        m_oGame->GrabLocalSettings().Initialize();
        m_oGame->GrabProfile().Initialize(*m_oGame);
        // The system message boxes as the root configures them.
        qCUIWindow* const pWarn = m_pKit->m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::WarnMessage));
        qCModalSystemMessageGs::ConfigureUi(m_oScene.get(), c_rrMainMenuPictureBox, pWarn,
                                            m_pKit->m_pGameDesktop->GetRootRect(), {});
        qCModalSystemMessageGs::ConfigureKeys(&m_oGame->GrabMenuKeyAction(qSZ4MenuKeyAction::Validate),
                                              &m_oGame->GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel));
    }
    void TearDown() override
    {
        if (HasContext())
        {
            if (m_oGame)
            {
                // States leave the stack first, while the message box setup, profile, settings and
                // saves they may use are still up.
                m_oGame->GrabStack().PopAll();
                // The box setup is static and would outlive the fixture, so its pointers to the
                // scene, window and key actions are cleared before those go.
                qCModalSystemMessageGs::ConfigureUi(nullptr, qCResourceRef(), nullptr, qCIntRect(), {});
                qCModalSystemMessageGs::ConfigureKeys(nullptr, nullptr);
                m_oGame->GrabProfile().Terminate();
                m_oGame->GrabLocalSettings().Terminate();
                g_oSavesMgr.Terminate();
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
                // Libraries go before archives, since the library manager was initialised with a
                // pointer to the archive manager.
                g_oLibraryManager.ShutDown();
                g_oArchiveManager.ShutDown();
            }
            // Both modules point at m_oFont, a member of this fixture, so they let go of it before
            // it is destroyed.
            m_o2d.m_pDefaultFont = nullptr;
            m_pModule->m_pDefaultFont._Set(nullptr);
            // The font drops its reference to the page before that texture is uninstalled.
            m_oFont.m_rPageTexture._Set(nullptr);
            m_pModule->UninstallTexture(m_oPage);
            for (qCInputKeyState& ro : g_aInputKeyStates)
                ro = qCInputKeyState();
        }
        qCGl2dModuleTest::TearDown();
    }
    // Runs a_uCount steps in a fixed order: time, raw keys, key actions, game states, then the UI.
    // Every key from index 1 is fed false, so nothing is pressed by input.
    void Frames(unsigned int a_uCount, float a_fDt)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            m_tFrame.Increment(a_fDt);
            for (uint32_t k = 1; k < qSInputKey::KEY_Count; ++k)
                g_aInputKeyStates[k].Update(m_tFrame, false);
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
        // Drawing is batched in the 2D module; without this flush ReadFrame could miss the last of
        // it.
        m_o2d.Flush2DTextureBuffer();
        // "ContentMainMenu", for instance, is compared with testdata/ContentMainMenu.png under the
        // test source folder.
        std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
        return qMatchesReferencePng(ReadFrame(), sReference, a_szName);
    }

    static inline qCResourceRef const c_rrMainMenuPictureBox{"Ui"_qs, "Menus/SystemMessageUiDesc.level.ot"_qs, nullptr};
    qCTestFolder m_oFolder;
    qCTexture m_oPage;
    qCFont m_oFont;
    bool m_bTree = false;
    std::unique_ptr<qSMainMenuPictureKit> m_pKit;
    std::unique_ptr<qCGameScene> m_oScene;
    std::unique_ptr<qCZ4Game> m_oGame;
    qSTime m_tFrame;
};
} // namespace

TEST_F(qCContentMainMenuPicture, ContinueGreyedNewGameHighlightedThenTheExitQuestion)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    // The root goes in first, beneath the menu, because the exit question needs it.
    m_oGame->GrabStack().Push(*qCTRegisterClass<qCContentMainMenuRoot>::MetaClass()->CreateObjectPtrT<qCContentMainMenuRoot>());
    qCZ4MainMenuGs* const p = qCTRegisterClass<qCZ4MainMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4MainMenuGs>();
    m_oGame->GrabStack().Push(*p);
    ASSERT_NE(p->GetWindow(), nullptr);
    // Six steps of 0.25 s give the menu 1.5 s before it is drawn.
    Frames(6, 0.25f);
    // State is asserted before the picture, so a wrong menu state is told apart from wrong
    // drawing. The picture check only uses EXPECT, so a mismatch still lets the exit question be
    // tested.
    ASSERT_FALSE(p->IsContinueEnabled());
    ASSERT_NE(p->m_pZone, nullptr);
    ASSERT_EQ(p->m_pZone->GetCurrent(), p->m_pNewGameButton);
    ASSERT_EQ(p->m_pContinueButton->GetState(), qSUIGameButtonState::Disabled);
    EXPECT_TRUE(Draws("ContentMainMenu"));

    ASSERT_NE(p->m_pExitButton, nullptr);
    p->m_pExitButton->ManualPress();
    // Read with no frame in between: the press itself must have put the box on top of the stack.
    qCModalSystemMessageGs* const pBox = dynamic_cast<qCModalSystemMessageGs*>(m_oGame->GrabStack().GetTop());
    ASSERT_NE(pBox, nullptr);
    ASSERT_NE(pBox->GetWindow(), nullptr);
    Frames(6, 0.25f);
    EXPECT_TRUE(Draws("ContentMainMenuExit"));
}

// What a person sees of play's menus on the generated screens, drawn on the
// software rasteriser at 320 x 180 through the GL 2D module, the keys struck
// frame by frame as a player strikes them: the play state over the title
// menu and a root. Over level 0 run by the game engine (its opening scene
// watched to its end), Escape opens the pause menu over the paused level,
// the shop buys an object, the skin menu switches the heroes' model, the
// exit question returns to the title menu. The ending (play's game-engine
// calls answered by a quiet stand-in, so no level streams) runs its clip,
// the credits and returns to the title menu with the profile saved on the
// root settings' spawn point. Compared with reviewed PNGs of testdata/,
// whose content is listed beside them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the test kits read the paths it defines
#include "Common/Basis/qCamera.h"
#include "Common/ConsolesEngine/qGameCreditsGs.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderVariant.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Render/qFont.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Theora/qTheoraVideoDecoder.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUi_testutil.h"
#include "Common/Video/qVideo.h"
#include "K/KCore/CKGameModule.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4FrontEndHost.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4MainMenuGs.h"
#include "bridge/qCZ4MirrorEntityHost.h"
#include "bridge/qCZ4PauseMenuGs.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qCZ4RootSettingGo.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qCZ4SkinMenuGs.h"
#include "bridge/qZ4Common.h"
#include "bridge/qCZ4Video.h"
#include "tools/qContentMake/qContentClock_testutil.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
// The game's root as far as the menus need it: none of its boot runs.
class qCContentPauseRunRoot : public qCZ4RootGs
{
    qDECLARE_CLASS(qCContentPauseRunRoot, qCZ4RootGs, 0x7E57C157u)

public:
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
    void PreUpdate(qSTime const&) override {}
    void PostUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCContentPauseRunRoot);

// The play state's game-engine calls, answered without a game engine: it
// steps, and the profile keeps what the test gave it.
class qCContentPauseRunCalls : public qIZ4PlayGsCalls
{
public:
    qCContentPauseRunCalls() { qIZ4PlayGsCalls::Install(this); }
    ~qCContentPauseRunCalls() override { qIZ4PlayGsCalls::Install(nullptr); }
    void ZorbInit(char const*) override {}
    bool ZorbLoopStep() override { return true; }
    void ImportKGame() override {}
    void StartGame() override {}
    void PauseGameManager() override {}
    void PauseGameLoop() override {}
    void ResumeGameLoop() override {}
    void StopAndUnloadGame() override {}
    void SetTimeScale(float) override {}
    void ActiveVibration(bool) override {}
    bool HasRendererRoot() override { return true; }
    void UpdateInputs(qSTime const&) override {}
    void ProcessAsync() override {}
    void SynchronizeCamera(qCZ4PlayGsSync&) override {}
    void SynchronizeSceneGraph(qCZ4PlayGsSync&) override {}
    void CopyFromKR5Structure(qCZ4Profile&) override {}
};

// The UI kit as a part, its desktop sized to the frame, holding the game's
// desktop with its layers; the GL modules replace its recording ones.
struct qSPauseRunKit : qCUiTest
{
    qSPauseRunKit()
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
    }
    void TestBody() override {}
    qCGameUiDesktop* m_pGameDesktop = nullptr;
};

std::string _qPauseRunStr(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz ? a_rs.m_sz : "", a_rs.GetLength());
}

void _qPauseRunName(IKGameObject& a_ro, char const* a_sz)
{
    std::strncpy(a_ro.m_szName, a_sz, IKGameObject::c_iMaxName);
    a_ro.m_i16NameLength = static_cast<int16_t>(std::strlen(a_sz));
}

// A shop row's look from its colours and frames: "owned", "unaffordable",
// "plain", "?" for any other mix (no object row is ever locked).
std::string _qPauseRunRowLook(qCZ4ShopMenuGs const& a_ro, unsigned int a_uItem)
{
    for (qCZ4ShopMenuElementGameUi const* p : a_ro.m_vpRows)
    {
        if (p->m_uCategory != unsigned(qSZ4CategoryItems::Object) || p->m_uItemIndex != a_uItem)
            continue;
        if (!p->m_pTitleLabel || !p->m_pSmallPicture || !p->m_pPriceLabel || !p->m_pMainButton)
            return "?";
        qCColor const oTitle = p->m_pTitleLabel->m_cTextColor, oPicture = p->m_pSmallPicture->m_cTint,
                      oPrice = p->m_pPriceLabel->m_cTextColor;
        bool const bPrice = p->m_pPriceFrame && p->m_pPriceFrame->IsVisible();
        bool const bOwned = p->m_pOwnedFrame && p->m_pOwnedFrame->IsVisible();
        bool const bRefused = p->m_pMainButton->m_bLocked;
        qCColor const W = qColors::White, D = c_cZ4Menu_Disabled, U = c_cZ4Menu_Unafordable;
        if (oTitle == D && oPicture == D && oPrice == W && !bPrice && bOwned && bRefused)
            return "owned";
        if (oTitle == D && oPicture == W && oPrice == U && bPrice && !bOwned && bRefused)
            return "unaffordable";
        if (oTitle == W && oPicture == W && oPrice == W && bPrice && !bOwned && !bRefused)
            return "plain";
        return "?";
    }
    return "no row";
}

// Whether the game engine plays a scene of its cinematic service.
bool _qPauseRunScenePlaying()
{
    CKSrvCinematic* const p = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
    unsigned uCount = 0;
    CKCinematicScene** const pp = p ? p->GetSceneList(uCount) : nullptr;
    for (unsigned u = 0; pp && u < uCount; ++u)
        if (pp[u] && pp[u]->IsPlaying())
            return true;
    return false;
}

// The clip decoder alone registered while it lives, whatever the process
// registered before.
class qCContentPauseRunClipDecoder
{
public:
    qCContentPauseRunClipDecoder()
        : m_vpDecoders(g_vpVideoDecoderNew), m_vsExt(g_vsVideoDecoderExt), m_viPrio(g_vsVideoDecoderPrio)
    {
        qIVideoDecoder::_qInitTermVideoDecoders(false);
        qIVideoDecoder::RegisterImplementation(&_qNewTheoraVideoDecoder, ".ogv"_qs, 0);
    }
    ~qCContentPauseRunClipDecoder()
    {
        g_vpVideoDecoderNew = m_vpDecoders;
        g_vsVideoDecoderExt = m_vsExt;
        g_vsVideoDecoderPrio = m_viPrio;
    }

private:
    qCTVector<qIVideoDecoder::tFactory> m_vpDecoders;
    qCTVector<qCTString<char>> m_vsExt;
    qCTVector<int> m_viPrio;
};

class qCContentPauseRunPicture : public qCGl2dModuleTest
{
protected:
    qCContentPauseRunPicture()
    {
        m_iFrameWidth = 320;
        m_iFrameHeight = 180;
    }
    void SetUp() override
    {
        if (!m_bLevel)
            m_pCalls = std::make_unique<qCContentPauseRunCalls>();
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
        if (m_bLevel)
        {
            // The window has the focus (play pauses when it loses it), and
            // the game engine's classes are registered.
            qPlatform::SetHasFocusFunction([] { return true; });
            qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
        }
        if (!qLocal::IsKindExisting("GAM"_qs))
            qLocal::AddKind("GAM"_qs, qSLanguage::EN);
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::EN);
        m_pKit = std::make_unique<qSPauseRunKit>();
        *qCTSingleton<qI2dRenderModule>::_GrabPointer() = &m_o2d;
        *qCTSingleton<qIRenderModule>::_GrabPointer() = m_pModule.get();
        m_o2d.m_pDefaultFont = &m_oFont;
        m_pModule->m_pDefaultFont._Set(&m_oFont);
        m_pKit->m_oMgr.GetSkin()->SetFont(&m_oFont);
        m_pKit->m_pDesktop->SetSize(320, 180, true);
        m_pKit->m_pGameDesktop->SetSize(320, 180, true);
        m_pGame = std::make_unique<qCZ4Game>();
        m_pScene = std::make_unique<qCZ4GameScene>();
        m_pScene->_SetGame(m_pGame.get());
        qCZ4Bridge::SetupGameScene(*m_pScene);
        m_pGame->m_pGameDesktop = m_pKit->m_pGameDesktop;
        m_pGame->m_pGameScene = m_pScene.get();
        m_pGame->AddMenuKeyActions();
        m_pGame->m_rCommonLocalText = c_rCommonLocalText;
        m_pGame->m_rCommonLocalText.Load();
        std::filesystem::create_directories(m_oFolder / "_Save");
        g_oSavesMgr.Initialize(qCTStr<char>((m_oFolder / "_Save/").c_str()));
        m_pGame->GrabLocalSettings().Initialize();
        m_pGame->GrabProfile().Initialize(*m_pGame);
        qCUIWindow* const pWarn = m_pKit->m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::WarnMessage));
        qCModalSystemMessageGs::ConfigureUi(m_pScene.get(), c_rrPauseRunBox, pWarn, m_pKit->m_pGameDesktop->GetRootRect(), {});
        qCModalSystemMessageGs::ConfigureKeys(&m_pGame->GrabMenuKeyAction(qSZ4MenuKeyAction::Validate),
                                              &m_pGame->GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel));
        m_pPreviousHost = qIZ4FrontEndHost::Get();
        m_pHost = std::make_unique<qCZ4FrontEndHost>(m_pGame.get());
        qIZ4FrontEndHost::Install(m_pHost.get());
        qCZ4PlayGs::_SetZorbInit(false);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            if (m_pGame)
            {
                m_pGame->GrabStack().PopAll();
                if (m_bLevel)
                {
                    m_pTime.reset();
                    Zorb_Shutdown();
                }
                if (m_pSettingsLevel)
                    m_pScene->GrabStreamer().RemoveMasterLevel(*m_pSettingsLevel);
                qIZ4FrontEndHost::Install(m_pPreviousHost);
                qCModalSystemMessageGs::ConfigureUi(nullptr, qCResourceRef(), nullptr, qCIntRect(), {});
                qCModalSystemMessageGs::ConfigureKeys(nullptr, nullptr);
                m_pGame->GrabProfile().Terminate();
                m_pGame->GrabLocalSettings().Terminate();
                g_oSavesMgr.Terminate();
                m_pGame->RemoveMenuKeyActions();
                m_pGame->m_rCommonLocalText.Unload();
                m_pGame->m_pGameScene = nullptr;
                qCZ4Bridge::UnSetupGameScene();
                m_pScene->_SetGame(nullptr);
                m_pGame.reset();
            }
            qCZ4PlayGs::_SetZorbInit(false);
            qCZ4Bridge::SetCorlanAndGrummetUseNewModel(false);
            m_pScene.reset();
            m_pHost.reset();
            m_o2d.Flush2DTextureBuffer();
            m_pKit.reset();
            if (m_bLevel)
            {
                qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
                qPlatform::SetHasFocusFunction(nullptr);
                g_oShaderLibrary.FlushPendingResources();
                g_oShaderVariantLibrary.FlushPendingResources();
                g_oMaterialLibrary.FlushPendingResources();
                qCGeometry::FlushPendingLibraries();
                g_oRenderTargetLibrary.FlushPendingResources();
            }
            if (m_bTree)
            {
                g_oLibraryManager.ShutDown();
                g_oArchiveManager.ShutDown();
            }
            m_o2d.m_pDefaultFont = nullptr;
            m_pModule->m_pDefaultFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            m_pModule->UninstallTexture(m_oPage);
            for (qCInputKeyState& ro : g_aInputKeyStates)
                ro = qCInputKeyState();
        }
        qCGl2dModuleTest::TearDown();
    }

    template <class T>
    T& Push()
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        m_pGame->GrabStack().Push(*p);
        return *p;
    }
    // Root, title menu and play, as a new game leaves them.
    void Start()
    {
        // A hero alive: play pauses only then.
        m_pGame->GrabProfile().m_uLifeContainers = 3;
        m_pGame->GrabProfile().m_uHealth = 12;
        Push<qCContentPauseRunRoot>();
        m_pMenu = &Push<qCZ4MainMenuGs>();
        Frames(4);
        EXPECT_FALSE(m_pMenu->IsContinueEnabled()) << "no save yet";
        m_pPlay = &Push<qCZ4PlayGs>();
        Frames(8);
        if (m_bLevel)
        {
            // Level 0 streams in and its stage starts its scene; the player
            // watches it to its end (the sample game binds no skip key). The
            // game engine's clock steps with the frames (Frame).
            ASSERT_TRUE(FramesUntil(600, [] {
                return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0 &&
                       _qPauseRunScenePlaying();
            })) << "level 0 was not loaded, or its stage did not start its scene";
            ASSERT_TRUE(FramesUntil(1200, [] { return !_qPauseRunScenePlaying(); })) << "the scene did not end";
            // The camera goes back from the scene's track to the level's:
            // frames until it stands still for 15 of them; the game clock is
            // held from there.
            qCCamera const& roCamera = m_pGame->GrabCamera();
            qCVec3 vLast = roCamera.m_vPos, vLastTarget = roCamera.m_vTarget;
            unsigned int uStill = 0;
            ASSERT_TRUE(FramesUntil(600, [&] {
                bool const bStill = roCamera.m_vPos == vLast && roCamera.m_vTarget == vLastTarget;
                uStill = bStill ? uStill + 1 : 0;
                vLast = roCamera.m_vPos;
                vLastTarget = roCamera.m_vTarget;
                return uStill >= 15;
            })) << "the camera never stood still";
            ASSERT_NE(m_pTime, nullptr);
            m_pTime->HoldGame(true);
            Frames(8);
        }
    }
    // Frames until the condition holds.
    template <class F>
    bool FramesUntil(unsigned int a_uMax, F const& a_fnDone)
    {
        for (unsigned int u = 0; u < a_uMax; ++u)
        {
            Frame();
            if (a_fnDone())
                return true;
        }
        return false;
    }
    // One frame as the program runs it: the keys held now, the key actions,
    // the states, the scene, the UI, then the saves manager.
    void Frame(std::vector<uint32_t> const& a_vuHeld = {})
    {
        m_tFrame.Increment(c_fDt);
        if (m_bLevel && g_pTimeManager && g_pTimeManager->m_pTime)
        {
            // The game engine's clock stepped with the test's frames in place
            // of the wall clock: the level behind the menus then stands where
            // its frames put it, on a loaded machine as on an idle one.
            if (!m_pTime)
                m_pTime = std::make_unique<qContentClock::CTestGameTime>(qContentClock::CTestGameTime::eStepped);
            m_pTime->Step(c_fDt);
        }
        for (uint32_t k = 1; k < qSInputKey::KEY_Count; ++k)
        {
            bool bDown = false;
            for (uint32_t h : a_vuHeld)
                bDown = bDown || h == k;
            g_aInputKeyStates[k].Update(m_tFrame, bDown);
        }
        for (qCInputKeyAction* p = qCInputModule::GetKeyActions().GetFirst(); !qCInputModule::GetKeyActions().IsEnd(p);
             p = p->GetNext())
            p->Update(m_tFrame);
        m_pGame->GrabStack().Update(m_tFrame);
        m_pScene->GameUpdate(m_tFrame);
        m_pKit->Run(qSUiFrame(c_fDt));
        g_oSavesMgr.Update(m_tFrame);
    }
    void Frames(unsigned int a_uCount)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
            Frame();
    }
    // A key down for one frame, then up, then the screen's fades.
    void Strike(uint32_t a_uKey, unsigned int a_uSettle = 0)
    {
        Frame({a_uKey});
        Frame();
        Frames(a_uSettle);
    }
    template <class T>
    T* Top() const
    {
        return dynamic_cast<T*>(m_pGame->GrabStack().GetTop());
    }
    static std::string Current(qCUINavigableZone const* a_pZone)
    {
        qCUINavigable const* const p = a_pZone ? a_pZone->GetCurrent() : nullptr;
        return p ? std::string(p->m_sIdentifier.m_sz) : std::string("<none>");
    }
    ::testing::AssertionResult Draws(char const* a_szName)
    {
        if (m_bLevel)
            DrawLevel();
        m_pModule->BeginRenderingUiOnView(qCUInt2(320u, 180u));
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, 320, 180);
        m_pKit->m_pDesktop->DrawWithChildren(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        m_pModule->EndRenderingUiOnView();
        std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
        return qMatchesReferencePng(ReadFrame(), sReference, a_szName);
    }

    // The game scene's graph from the game's camera (the play state keeps it
    // on the game engine's), lit by level 0's own light objects (their render
    // lights are in the graph while sector 1 shows), under the UI.
    void DrawLevel()
    {
        m_pScene->GrabSceneGraph().StepRun(qSTime());
        qCRenderPipeline oPipeline;
        qCViewRenderLayer* const pLayer = new qCViewRenderLayer;
        pLayer->SetName("scene"_qs);
        pLayer->AddDefaultOpaquePass();
        pLayer->AddDefaultTransparentPass();
        pLayer->AddDefaultAdditivePass();
        pLayer->SetEnabled(true);
        pLayer->SetCamera(&m_pGame->GrabCamera());
        pLayer->m_bNoColorClear = true;
        pLayer->m_bNoDepthClear = true;
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        oPipeline.SetDefaultSceneGraph(&m_pScene->GrabSceneGraph());
        qCGfxView oView;
        oView.SetSize(qCUInt2(320u, 180u));
        m_pModule->BeginRenderingOnView(oView);
        m_pModule->Clear(qCColor(0.35f, 0.55f, 0.8f, 1.0f), true, true, false);
        m_pModule->EndRenderingOnView(oView);
        oPipeline.Render(oView);
        oPipeline.SetDefaultSceneGraph(nullptr);
    }

    static constexpr float c_fDt = 0.0625f;
    static inline qCResourceRef const c_rrPauseRunBox{"Ui"_qs, "Menus/SystemMessageUiDesc.level.ot"_qs, nullptr};
    qCTestFolder m_oFolder;
    qCTexture m_oPage;
    qCFont m_oFont;
    bool m_bTree = false;
    std::unique_ptr<qSPauseRunKit> m_pKit;
    std::unique_ptr<qCZ4GameScene> m_pScene;
    std::unique_ptr<qCZ4Game> m_pGame;
    std::unique_ptr<qCZ4FrontEndHost> m_pHost;
    qIZ4FrontEndHost* m_pPreviousHost = nullptr;
    std::unique_ptr<qCContentPauseRunCalls> m_pCalls;  // null: the game engine itself runs level 0
    bool m_bLevel = false;                              // set by a fixture of the real level before SetUp
    std::unique_ptr<qContentClock::CTestGameTime> m_pTime;  // the level's clock, from its first frame
    qCStreamedGameLevel* m_pSettingsLevel = nullptr;
    qCZ4MainMenuGs* m_pMenu = nullptr;
    qCZ4PlayGs* m_pPlay = nullptr;
    qSTime m_tFrame;
};

// The same frames with the game engine running level 0 behind play.
class qCContentPauseRunLevelPicture : public qCContentPauseRunPicture
{
protected:
    qCContentPauseRunLevelPicture() { m_bLevel = true; }
};
} // namespace

constexpr unsigned int c_uPauseRunHelmets = 100;

TEST_F(qCContentPauseRunLevelPicture, PauseThenShopSkinAndExitToTheTitleMenu)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    qCZ4Profile& roProfile = m_pGame->GrabProfile();
    roProfile.m_uHelmets = c_uPauseRunHelmets;
    Start();
    ASSERT_EQ(Top<qCZ4PlayGs>(), m_pPlay);
    ASSERT_NE(qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Object), nullptr)
        << "play did not register the catalogue of its settings level";

    // Escape: the pause menu over the paused play.
    Strike(qSInputKey::KEY_Esc, 8);
    qCZ4PauseMenuGs* pPause = Top<qCZ4PauseMenuGs>();
    ASSERT_NE(pPause, nullptr);
    EXPECT_TRUE(m_pScene->IsPaused());
    ASSERT_NE(pPause->m_pZone, nullptr);
    EXPECT_EQ(Current(pPause->m_pZone), "RESUME_BUTTON");
    EXPECT_TRUE(Draws("ContentPauseMenu"));

    // Down to the shop (fast travel has nowhere to go: skipped), Return.
    for (unsigned int u = 0; u < 4; ++u)
        Strike(qSInputKey::KEY_Down);
    ASSERT_EQ(Current(pPause->m_pZone), "SHOP_BUTTON");
    Strike(qSInputKey::KEY_Return, 8);
    qCZ4ShopMenuGs* const pShop = Top<qCZ4ShopMenuGs>();
    ASSERT_NE(pShop, nullptr);
    // The rows as the game engine's state leaves them: its heroes start at
    // full health (every life container full), so the two healing objects
    // cannot be bought and show as owned; the shield heart (no shield yet)
    // and the others are plain with 100 helmets. Each row's price is the
    // catalogue's; after the purchase every row dearer than what is left
    // turns unaffordable at once.
    EXPECT_EQ(roProfile.m_uHealth, qCZ4Profile::c_uHealthPerContainer * roProfile.m_uLifeContainers)
        << "the game engine's heroes do not start at full health";
    EXPECT_LT(roProfile.m_uShield, qCZ4Profile::c_uMaxShield);
    struct
    {
        unsigned int m_uItem;
        char const* m_szBefore;
        char const* m_szAfter;
    } const aRows[] = {
        {qSZ4ObjectItems::RoastMeat, "owned", "owned"},
        {qSZ4ObjectItems::FullRoastedHam, "owned", "owned"},
        {qSZ4ObjectItems::ShieldHeart, "plain", "plain"},
        {qSZ4ObjectItems::Consumable_1, "plain", "plain"},
        {qSZ4ObjectItems::Consumable_2, "plain", "unaffordable"},
        {qSZ4ObjectItems::LuckyCharm, "plain", "unaffordable"},
    };
    for (auto const& r : aRows)
        EXPECT_EQ(_qPauseRunRowLook(*pShop, r.m_uItem), r.m_szBefore) << "object " << r.m_uItem << " before";
    // Down the objects' rows to the sixth (it opens no other menu).
    for (unsigned int u = 0; u < 5; ++u)
        Strike(qSInputKey::KEY_Down);
    unsigned int uCategory = 0, uItem = 0;
    ASSERT_TRUE(pShop->GetCurrentSelection(uCategory, uItem));
    ASSERT_EQ(uCategory, unsigned(qSZ4CategoryItems::Object));
    ASSERT_EQ(uItem, 5u);
    unsigned int const uPrice = qCZ4ShopMenuGs::GetItemDescListGo(uCategory)->GetItemDesc(uItem).GetPrice();
    ASSERT_GT(uPrice, 0u);
    ASSERT_LE(uPrice, c_uPauseRunHelmets) << "the object is affordable";
    // Return on the object: bought, the helmets drop by its price, and the
    // detail panel's picture bounces; the picture a quarter second in.
    Frame({qSInputKey::KEY_Return});
    Frame();
    EXPECT_EQ(roProfile.m_uHelmets, c_uPauseRunHelmets - uPrice);
    for (auto const& r : aRows)
    {
        unsigned int const uRowPrice = qCZ4ShopMenuGs::GetItemDescListGo(uCategory)->GetItemDesc(r.m_uItem).GetPrice();
        EXPECT_EQ(_qPauseRunRowLook(*pShop, r.m_uItem), r.m_szAfter)
            << "object " << r.m_uItem << " (price " << uRowPrice << ") after, " << roProfile.m_uHelmets << " helmets left";
    }
    Frames(2);
    ASSERT_NE(pShop->m_pLargePictureFrame, nullptr);
    qC2dElementAnim const* const pAnim = pShop->m_pLargePictureFrame->m_pPlayingAnim;
    EXPECT_EQ(pAnim ? _qPauseRunStr(pAnim->m_sName) : std::string("none"), "JustBoughtItem");
    EXPECT_TRUE(Draws("ContentShopBought"));

    // Back: the pause menu again; down to the skins, the other model.
    Strike(qSInputKey::KEY_Esc, 8);
    ASSERT_EQ(Top<qCZ4PauseMenuGs>(), pPause);
    Strike(qSInputKey::KEY_Down);
    ASSERT_EQ(Current(pPause->m_pZone), "SKIN_BUTTON");
    Strike(qSInputKey::KEY_Return, 8);
    qCZ4SkinMenuGs* const pSkin = Top<qCZ4SkinMenuGs>();
    ASSERT_NE(pSkin, nullptr);
    EXPECT_FALSE(qCZ4Bridge::GetHeroesUseNewModel());
    // Corlan's and Grummet's nodes are the hero node kind: the bridge gave
    // each both models.
    CKLoadingManager const* const pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    for (unsigned int h = 0; h < 2; ++h)
    {
        auto* const pHero = pLoading ? dynamic_cast<CKHkR5Hero*>(
                                           pLoading->GetInstance(CKHkR5Hero::c_uClassType, CKHkR5Hero::c_uClassID, h))
                                     : nullptr;
        CNode* const pNode = pHero ? dynamic_cast<CNode*>(pHero->GetSceneLeaf()) : nullptr;
        EXPECT_TRUE(h == 0 ? qCZ4Bridge::IsCorlanNode(pNode) : qCZ4Bridge::IsGrummetNode(pNode)) << "hero " << h;
    }
    Strike(qSInputKey::KEY_Right);
    Strike(qSInputKey::KEY_Return, 8);
    EXPECT_TRUE(qCZ4Bridge::GetHeroesUseNewModel()) << "the heroes' model did not switch";
    EXPECT_TRUE(roProfile.m_bHeroesUseNewModel);
    ASSERT_EQ(Top<qCZ4PauseMenuGs>(), pPause) << "the skin menu stays";

    // The save the switch asked for is written a second later.
    Frames(20);
    EXPECT_TRUE(roProfile.GrabSaveHelper().m_bExists);
    // Resumed: the level again, its heroes in their other model. No picture
    // here: once play runs, the level's marching figures follow the real
    // clock, so no two runs draw the same frame.
    Strike(qSInputKey::KEY_Esc, 8);
    ASSERT_EQ(Top<qCZ4PlayGs>(), m_pPlay);
    // Paused again, down to exit (fast travel skipped), Return, and Return
    // on the question.
    Strike(qSInputKey::KEY_Esc, 8);
    pPause = Top<qCZ4PauseMenuGs>();
    ASSERT_NE(pPause, nullptr);
    for (unsigned int u = 0; u < 9; ++u)
        Strike(qSInputKey::KEY_Down);
    ASSERT_EQ(Current(pPause->m_pZone), "EXIT_BUTTON");
    Strike(qSInputKey::KEY_Return, 8);
    ASSERT_NE(Top<qCModalSystemMessageGs>(), nullptr);
    Strike(qSInputKey::KEY_Return, 8);
    ASSERT_EQ(Top<qCZ4MainMenuGs>(), m_pMenu);
    EXPECT_TRUE(m_pMenu->HasFocus(true));
    EXPECT_FALSE(m_pScene->IsPaused());
    EXPECT_TRUE(m_pMenu->IsContinueEnabled());
    ASSERT_NE(m_pMenu->m_pContinueButton, nullptr);
    EXPECT_NE(m_pMenu->m_pContinueButton->GetState(), qSUIGameButtonState::Disabled);
}

// The game engine's side of the ending: a manager and structure of the sample
// stage with two spawn points, the profile standing on the one the root
// settings do not name.
TEST_F(qCContentPauseRunPicture, TheEndingPlaysItsClipAndCreditsAndSavesTheRootSpawnPoint)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    CKYellowPages oPages;
    CDefaultGameManager oManager;
    CKDefaultGameStructure oStructure;
    CKGameStage oKStage;
    std::list<CKGameSpawnPoint> lKSpawnPoints;
    oManager.m_pGameStructure = &oStructure;
    oStructure.m_pGameManager = &oManager;
    oPages.SetKGameManager(&oManager);
    _qPauseRunName(oKStage, qContentWorld::c_szStageName);
    oKStage.m_pStructure = &oStructure;
    oKStage.m_i32Level = 1;
    oStructure.m_aStages.Add(&oKStage);
    std::string const sRootPoint = qContentWorld::c_szSpawnPointName;
    std::string const sOtherPoint = "SPW_Capitale_Dunmarch_Well";
    qCZ4Profile& roProfile = m_pGame->GrabProfile();
    qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
    pStage->m_sName = qCTStr<char>(qContentWorld::c_szStageName + 4);
    for (std::string const& s : {sOtherPoint, sRootPoint})
    {
        CKGameSpawnPoint& ro = lKSpawnPoints.emplace_back();
        _qPauseRunName(ro, s.c_str());
        ro.m_pStage = &oKStage;
        oKStage.m_aSpawnPoints.Add(&ro);
        qCZ4ModuleSpawnpoint* const p = qZ4NewProfileObject<qCZ4ModuleSpawnpoint>();
        p->m_sShortName = qCTStr<char>(s.c_str() + 13);
        p->m_bState = p->m_bIsUnlock = true;
        pStage->m_vpSpawnPoints.AddParam(p);
    }
    roProfile.m_vpGameStages.AddParam(pStage);
    roProfile.m_pCurrentSpawnPoint = pStage->m_vpSpawnPoints[0];

    Start();
    // The root's settings level, as the root loads it at boot.
    ASSERT_TRUE(m_pScene->GrabStreamer().AddMasterLevel(qCZ4RootGs::c_rSettingsLevel, &m_pSettingsLevel, true));
    auto* const pRoot = static_cast<qCZ4RootGs*>(
        m_pGame->GrabStack().FindTopMostOfKind(*qCTRegisterClass<qCZ4RootGs>::MetaClass()));
    ASSERT_NE(pRoot->m_pRootSettingsGo, nullptr);
    std::string const sRootName = _qPauseRunStr(pRoot->m_pRootSettingsGo->GetSpawnPointName());
    ASSERT_EQ(sRootName, sRootPoint.substr(13));

    // The game engine's call: the ending over play, the clip first.
    qCContentPauseRunClipDecoder const oDecoder;
    qCZ4MirrorEntityHost::Grab().LaunchEndGameGs();
    bool bClipSeen = false;
    for (unsigned int u = 0; u < 200 && !Top<qCGameCreditsGs>(); ++u)
    {
        Frame();
        bClipSeen = bClipSeen || Top<qCZ4VideoGs>() != nullptr;
    }
    EXPECT_TRUE(bClipSeen) << "the ending clip never played";
    qCGameCreditsGs* const pCredits = Top<qCGameCreditsGs>();
    ASSERT_NE(pCredits, nullptr);
    // The credits a second in; under their page play's HUD is held black.
    Frames(16);
    qCUIWindow* const pBack = m_pPlay->GetHud().GetBackHolder().GetWindow();
    qCUIWindow const* const pBlack = pBack ? pBack->FindChildByIdentifierRec("VIDEO_BLACK_BCKGRND_PICTURE"_qs) : nullptr;
    EXPECT_TRUE(pBlack && pBlack->IsVisible()) << "play's HUD is not black under the credits";
    EXPECT_TRUE(Draws("ContentEndingCredits"));

    // Back: the credits fade out, and the ending leaves play for the title menu.
    Strike(qSInputKey::KEY_Esc);
    for (unsigned int u = 0; u < 60 && Top<qCZ4MainMenuGs>() != m_pMenu; ++u)
        Frame();
    ASSERT_EQ(Top<qCZ4MainMenuGs>(), m_pMenu)
        << "on top: " << _qPauseRunStr(m_pGame->GrabStack().GetTop()->GetMetaClass()->GetName());
    EXPECT_TRUE(m_pMenu->HasFocus(true));
    EXPECT_EQ(m_pGame->GrabStack().FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()), nullptr);

    // The profile was saved with the root settings' spawn point: read back in another game.
    Frames(20);
    std::string const sProfile = m_oFolder / "_Save/Profile.ob";
    ASSERT_TRUE(std::filesystem::exists(sProfile));
    m_pGame->GrabStack().PopAll();
    roProfile.Terminate();
    qCZ4Game oOther;
    oOther.GrabProfile().Initialize(oOther);
    g_oSavesMgr.StartLoading(oOther.GrabProfile().GrabSaveHelper());
    qCZ4ModuleSpawnpoint const* const pLoaded = oOther.GrabProfile().m_pCurrentSpawnPoint;
    EXPECT_EQ(pLoaded ? _qPauseRunStr(pLoaded->m_sShortName) : std::string("none"), sRootName);
    oOther.GrabProfile().Terminate();
    roProfile.Initialize(*m_pGame);
    oPages.SetKGameManager(nullptr);
}

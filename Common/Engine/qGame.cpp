// The game's start, stop, exit and update.
#include "Common/Engine/qGame.h"

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Engine/qUserProfile.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qScreenDevice.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Reflection/qMetaClass.h"

// Runs a game's life around one stack of states. InitializeGame pushes the first state, Update
// then drives the stack once per frame, and ExitGame pops everything, which ends the run because
// Update answers false on an empty stack. Start and Stop only switch the started flag and
// interactive mode, and leave the states where they are. The remaining methods prepare what
// surrounds the stack: start options from the settings, the UI desktop, the view's scene layer and
// the level's objects.
qIMPLEMENT_CLASS(qIGame);

void qIGame::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game"_qs);
    // Derived games inherit this constructor and stay constructible.
    if (a_roMetaClass.GetId() == c_uClassId)
        qRefuseReflectedConstruction(a_roMetaClass);
}

qIGame::qIGame() : m_oStack(*this)
{
    m_oFreeCamera.SetPos({100.0f, 30.0f, 80.0f});
    m_oFreeCamera.SetLookAt({0.0f, 0.0f, 0.0f}, true);
    // The manipulation state is static, so constructing a game resets it for the whole program.
    // Passing false moves the smoothed position and target along with the goals, so the free
    // camera starts in place instead of gliding in.
    ForceStandardMouseManipulationPosition(m_oFreeCamera, false);
}

qIGame::~qIGame() = default;

void qIGame::PostModuleInitialization()
{
    // Must be set before GetDesktop is called below, which reads this member and answers null
    // without it.
    m_pUIWindowMgr = qCUIWindowMgr::Get();
    m_pProfileMgr = *qCLocalGameInfoManager::_GrabPointer();
    qCUIDesktop* const pDesktop = GetDesktop();
    if (!pDesktop)
        return;   // no UI: nothing to put the game's on
    m_pGameDesktop = new qCGameUiDesktop();
    pDesktop->AddChild(*m_pGameDesktop);
    m_pGameDesktop->FitToParent(true, 0);
}

qCUIDesktop* qIGame::GetDesktop() const
{
    return m_pUIWindowMgr ? m_pUIWindowMgr->GetDesktop(0) : nullptr;
}

void qIGame::InitializeGame(qSTime const& a_rt, qIGameState& a_roFirst)
{
    m_oStack.Push(a_rt, a_roFirst);
}

void qIGame::ExitGame(qSTime const& a_rt)
{
    // Set before the pops, so a state's exit hooks already see IsExiting() as true.
    m_bExiting = true;
    m_oStack.PopAll(a_rt);
}

void qIGame::PreModuleInitialization(qIGameState&)
{
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    if (!pEngine)
        return;
    qCConfigFile const& roSettings = pEngine->GrabEngineConfigFile();
    unsigned int uScreenIndex = 0;
    // A missing setting or an index past the list leaves the start options alone: with two
    // displays, 1 picks the second and 2 is ignored.
    if (roSettings.ReadUInt("Render", "StartScreenIndex", uScreenIndex))
    {
        qCTVector<qCScreenDevice> vDevices;
        qCScreenDevice::Enum(vDevices, true);
        if (uScreenIndex < vDevices.GetLength())
            pEngine->SetStartOptions(qCUInt2(0, 0), false, vDevices[uScreenIndex].m_sName, true);
    }
    unsigned int uFullScreen = 0;
    if (roSettings.ReadUInt("Render", "Fullscreen", uFullScreen))
        pEngine->SetStartOptions(qCUInt2(0, 0), uFullScreen != 0, qCTStr<char>(), true);
}

void qIGame::Start(qSTime const& a_rt)
{
    m_bStarted = true;
    m_tLastFrameTime = a_rt;
    qPlatform::StartInteractiveMode();
}

void qIGame::Stopping()
{
    m_oStack.StoppingGame();
}

void qIGame::Stop(qSTime const& a_rt)
{
    m_bStarted = false;
    m_tLastFrameTime = a_rt;
    qPlatform::StopInteractiveMode();
}

bool qIGame::PreUpdate(qSTime const& a_rt)
{
    m_tLastFrameTime = a_rt;
    return m_oStack.Update(a_rt);
}

void qIGame::LoadConfigAndRpcIdentify(qCCommandLine const&, bool)
{
    if (qCLocalGameInfoManager* const pManager = qCLocalGameInfoManager::Get())
        pManager->CreateDefaultProfile();
}

bool qIGame::Update(qSTime const& a_rt)
{
    // Cheat callbacks run ahead of the states' update, even in the frame that ends the run.
    if (qCInputModule* const pInput = *qCInputModule::_GrabPointer())
        pInput->CallCheatsCb();
    if (!PreUpdate(a_rt))
        return false;
    PostUpdate(a_rt);
    // Counted again because PostUpdate may have emptied the stack, and because an overriding
    // PreUpdate can answer true without looking at it.
    return m_oStack.GetCount() != 0;
}

void qIGame::SetEditionSceneGraph(qCTResourcePtr<qCGfxView> const& a_rpView, qCSceneGraph* a_pGraph)
{
    if (qCGfxView* const pView = a_rpView.Get())
        if (qCRenderPipeline* const pPipeline = pView->GetPipeline())
            pPipeline->SetDefaultSceneGraph(a_pGraph);
}

void qIGame::SetupRenderPipeline(qCTResourcePtr<qCGfxView> const& a_rpView, qSGameRenderPipelineMode::Type) const
{
    qCGfxView* const pView = a_rpView.Get();
    if (!pView)
        return;
    // An existing pipeline is kept, so each call adds one more layer to it.
    if (!pView->GetPipeline())
        pView->SetPipeline(new qCRenderPipeline);
    qCViewRenderLayer* const pScene = new qCViewRenderLayer;
    pScene->SetName("scene"_qs);
    pScene->AddDefaultOpaquePass();
    pScene->AddDefaultTransparentPass();
    pScene->AddDefaultAdditivePass();
    pScene->AddDefaultImRenderOpaquePass();
    pScene->SetEnabled(true);               // the scene layer is drawn
    pView->GetPipeline()->AddLayer(*pScene);
}

void qIGame::OptimizeLevel(qCGameLevel& a_roLevel, qCResourceCookingInfo&, qCGameLevelLinks&) const
{
    // The flag starts out true, so a game that needs its objects' sync must clear it first.
    if (!m_bOptimizeLevel)
        return;
    qCTVector<qCGameObject*> const& rvpObjects = a_roLevel.GetGameObjects();
    for (unsigned int u = 0; u < rvpObjects.GetLength(); ++u)
        if (rvpObjects[u]->IsSyncEnabled())
            rvpObjects[u]->SetSyncEnabled(false);
}

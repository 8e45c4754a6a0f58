// The play state: its entry, frame and exit, the pause menu, the autosave,
// the challenge reward, the black bands and the game engine's videos.
#include "bridge/qCZ4PlayGs.h"

#include <cmath>
#include <cstdio>

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUIPicture.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Challenge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4InputBridge.h"
#include "bridge/qCZ4PauseMenuGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qIZ4FrontEndHost.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4PlayGs);
qIMPLEMENT_CLASS(qCZ4PauseMenuGs);

qCResourceRef const c_rrInGameSettingsLevel("Settings"_qs, "InGameSettings.level.ot"_qs, nullptr);
qCResourceRef const c_rrBlackBandsLevelUI("Ui"_qs, "Menus/BlackBandsUiDesc.level.ot"_qs, nullptr);

namespace
{
// Lives for the process: the game engine is started once.
bool s_bZorbInit = false;
qCTVector<qCBasic3dGraphNode*> g_vNodesToDestroy;

qIZ4PlayGsCalls s_oDefaultCalls;
qIZ4PlayGsCalls* s_pCalls = nullptr;

CKGameLoop* _PlayGameLoop()
{
    return g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr;
}

CKLoadingManager* _PlayLoadingManager()
{
    return g_pYellowPages ? dynamic_cast<CKLoadingManager*>(g_pYellowPages->GetLoadingInterface()) : nullptr;
}

IKGameManager* _PlayGameManager()
{
    CKGameLoop* const pLoop = _PlayGameLoop();
    return pLoop ? pLoop->m_pGameManager : nullptr;
}
} // namespace

// ---- The outside calls -----------------------------------------------------------

void qIZ4PlayGsCalls::Install(qIZ4PlayGsCalls* a_pCalls)
{
    s_pCalls = a_pCalls;
}

qIZ4PlayGsCalls& qIZ4PlayGsCalls::Get()
{
    return s_pCalls ? *s_pCalls : s_oDefaultCalls;
}

void qIZ4PlayGsCalls::ZorbInit(char const* a_szCommandLine)
{
    Zorb_Init(a_szCommandLine);
}

bool qIZ4PlayGsCalls::ZorbLoopStep()
{
    return Zorb_LoopStep();
}

void qIZ4PlayGsCalls::ImportKGame()
{
    if (CKLoadingManager* const pLoading = _PlayLoadingManager())
        pLoading->ImportKGame();
}

void qIZ4PlayGsCalls::StartGame()
{
    if (IKGameManager* const pManager = _PlayGameManager())
        pManager->StartGame();
}

void qIZ4PlayGsCalls::PauseGameManager()
{
    if (IKGameManager* const pManager = _PlayGameManager())
        pManager->Pause();
}

void qIZ4PlayGsCalls::PauseGameLoop()
{
    if (CKGameLoop* const pLoop = _PlayGameLoop())
        pLoop->Pause();
}

void qIZ4PlayGsCalls::ResumeGameLoop()
{
    if (CKGameLoop* const pLoop = _PlayGameLoop())
        pLoop->Resume();
}

void qIZ4PlayGsCalls::StopAndUnloadGame()
{
    if (CKGameLoop* const pLoop = _PlayGameLoop())
        pLoop->Stop();
    if (CKLoadingManager* const pLoading = _PlayLoadingManager())
    {
        pLoading->UnloadKLevel();
        pLoading->UnloadKGame();
        pLoading->DestroyGame();
    }
    if (g_pYellowPages)
    {
        if (CLocManager* const pLoc = g_pYellowPages->GetLocManager())
            pLoc->DestroyGame();
        if (CKCoreManager* const pCore = g_pYellowPages->GetCoreManager())
            pCore->DestroyGame();
    }
}

void qIZ4PlayGsCalls::SetTimeScale(float a_fScale)
{
    if (g_pTimeManager)
        g_pTimeManager->m_fTimeScale = a_fScale;
}

void qIZ4PlayGsCalls::ActiveVibration(bool a_bOn)
{
    if (g_pYellowPages)
        if (CKInput* const pInput = g_pYellowPages->GetInputModule<CKInput>())
            pInput->ActiveVibration(a_bOn);
}

bool qIZ4PlayGsCalls::HasRendererRoot()
{
    return g_pYellowPages && g_pYellowPages->GetRendererRootNode();
}

void qIZ4PlayGsCalls::ExtPlayerTakeHelmet(unsigned int a_uCount)
{
    qZ4FrontEnd::ExtPlayerTakeHelmet(a_uCount);
}

void qIZ4PlayGsCalls::FlushPendingResources()
{
    g_oLibraryManager.FlushPendingResources(false);
}

void qIZ4PlayGsCalls::UpdateInputs(qSTime const& a_rt)
{
    if (qCZ4InputBridge* const pInputs = *qCZ4InputBridge::_GrabPointer())
        pInputs->UpdateInputs(a_rt);
}

void qIZ4PlayGsCalls::ProcessAsync()
{
    qCZ4Bridge::ProcessAsync();
}

void qIZ4PlayGsCalls::SynchronizeCamera() {}

void qIZ4PlayGsCalls::SynchronizeSceneGraph() {}

void qIZ4PlayGsCalls::UpdateMirror2d() {}

void qIZ4PlayGsCalls::CopyFromKR5Structure(qCZ4Profile& a_roProfile)
{
    a_roProfile.CopyFromKR5Structure();
}

void qIZ4PlayGsCalls::PauseCheck() {}

void qIZ4PlayGsCalls::Autosave() {}

void qIZ4PlayGsCalls::ResetPunchLevel(qCZ4Hud& a_roHud)
{
    a_roHud.OnKNotifyPunchLevel(0, 0.0f);
}

void qIZ4PlayGsCalls::ChallengeReward() {}

void qIZ4PlayGsCalls::IncrementUnloadCount()
{
    qCZ4Bridge::IncrementUnloadCount();
}

void qIZ4PlayGsCalls::UpdateMessageBoxHud(qCZ4MessageBoxHud& a_roHud, qSTime const& a_rt)
{
    a_roHud.Update(a_rt);
}

void qIZ4PlayGsCalls::UpdateHud(qCZ4Hud& a_roHud, qCZ4Profile const& a_roProfile, qSTime const& a_rt)
{
    a_roHud.Update(a_roProfile, a_rt);
}

// ---- The state ----------------------------------------------------------------------

qCZ4PlayGs::qCZ4PlayGs() = default;

qCZ4PlayGs::~qCZ4PlayGs() = default;

bool qCZ4PlayGs::IsZorbInit()
{
    return s_bZorbInit;
}

void qCZ4PlayGs::_SetZorbInit(bool a_bInit)
{
    s_bZorbInit = a_bInit;
}

void qCZ4PlayGs::DeferNodeDestroy(qCBasic3dGraphNode& a_roNode)
{
    g_vNodesToDestroy.AddParam(&a_roNode);
}

unsigned int qCZ4PlayGs::GetDeferredNodeCount()
{
    return g_vNodesToDestroy.GetLength();
}

qCZ4PlayGs* qCZ4PlayGs::FindTopMost(qIGame* a_pGame)
{
    if (!a_pGame)
        return nullptr;
    qIGameState* const p = a_pGame->GrabStack().FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass());
    return static_cast<qCZ4PlayGs*>(p);
}

bool qCZ4PlayGs::BuildCommandLine(qCTStr<char> const& a_rsRoot, qCTString<char>& a_rsOut)
{
    // A quote inside would end the quoted path early and hand the rest of
    // the root to the game engine as arguments.
    if (a_rsRoot.FindFirstIndex('"') != 0xFFFFFFFF)
        return false;
    qCTString<char> sLine;
    sLine += "-Path \"";
    sLine._AddStr(a_rsRoot);
    sLine += "K\\\" ";
    if (qCCommandLine const* const pLine = *qCCommandLine::_GrabPointer())
        for (unsigned int u = 1; u < pLine->GetCount(); ++u)
        {
            sLine += (*pLine)[u];
            sLine += " ";
        }
    a_rsOut = sLine;
    return true;
}

bool qCZ4PlayGs::SplitVideoPath(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsFolder, qCTString<char>& a_rsName)
{
    (void)a_rsPath;
    a_rsFolder.Clear();
    a_rsName.Clear();
    return false;
}

qCZ4Game* qCZ4PlayGs::_GetZ4Game() const
{
    return dynamic_cast<qCZ4Game*>(GetGame());
}

qCZ4Profile* qCZ4PlayGs::_GetProfile() const
{
    qCZ4Game* const pGame = _GetZ4Game();
    return pGame ? &pGame->GrabProfile() : nullptr;
}

bool qCZ4PlayGs::_IsPauseMenuOnStack() const
{
    qCGameStateStack const* const pStack = GetStack();
    return pStack && pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PauseMenuGs>::MetaClass());
}

void qCZ4PlayGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
}

void qCZ4PlayGs::OnExit(qSTime const& a_rt)
{
    qIGameState::OnExit(a_rt);
}

void qCZ4PlayGs::OnChildPushing(qSTime const&)
{
    qIZ4PlayGsCalls::Get().PauseGameLoop();
}

void qCZ4PlayGs::OnChildPoped(qSTime const&)
{
    qIZ4PlayGsCalls::Get().ResumeGameLoop();
}

void qCZ4PlayGs::PreUpdate(qSTime const&) {}

void qCZ4PlayGs::AskPauseGs() {}

void qCZ4PlayGs::AskRestart()
{
    if (qCZ4Profile* const pProfile = _GetProfile())
        pProfile->OnRestart();
}

qCZ4VideoGs* qCZ4PlayGs::PlayVideo(qCTStr<char> const&)
{
    return nullptr;
}

void qCZ4PlayGs::ActiveVideoBackgrnd()
{
    m_oHud.ActiveVideoBackground();
}

void qCZ4PlayGs::DeactiveVideoBckgrnd()
{
    if (m_uVideoCount == 0)
        m_oHud.DeactiveVideoBackground();
}

void qCZ4PlayGs::SetReadyForSave(bool a_bReady)
{
    (void)a_bReady;
}

void qCZ4PlayGs::SetActiveFrontHud(bool) {}

void qCZ4PlayGs::OnChallengeMsgProcess(qCTStr<char> const&) {}

void qCZ4PlayGs::_OnShowBlackBands() {}

void qCZ4PlayGs::_OnHideBlackBands() {}

void qCZ4PlayGs::_DestroyDeferredNodes() {}

void qCZ4PlayGs::_RewardStep(float) {}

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
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUIPicture.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKSrvCinematic.h"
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

// Runs the game engine as one state of the host's state stack. OnEnter starts the engine, or
// re-imports the game into one already started, and builds the HUD and black bands. PreUpdate
// steps the engine while the state has focus, copies its camera, scene and profile data to the
// host, then handles pausing, saving and challenge rewards. OnExit takes everything down, cutting
// the callbacks into this state before the engine stops. Much of the engine work passes through a
// replaceable qIZ4PlayGsCalls object, while the engine-started flag and the queue of nodes to
// destroy are shared by all instances of the state.
qIMPLEMENT_CLASS(qCZ4PlayGs);

qCResourceRef const c_rrInGameSettingsLevel("Settings"_qs, "InGameSettings.level.ot"_qs, nullptr);
qCResourceRef const c_rrBlackBandsLevelUI("Ui"_qs, "Menus/BlackBandsUiDesc.level.ot"_qs, nullptr);

namespace
{
// Lives for the process: the game engine is started once.
bool s_bZorbInit = false;
// Nodes queued by DeferNodeDestroy. The queue holds raw pointers and owns them until
// _DestroyDeferredNodes deletes them when the state exits.
qCTVector<qCBasic3dGraphNode*> g_vNodesToDestroy;

qIZ4PlayGsCalls s_oDefaultCalls;
// Null selects s_oDefaultCalls. The pointer is not owned, so an installed object must outlive its
// use.
qIZ4PlayGsCalls* s_pCalls = nullptr;

CKGameLoop* _PlayGameLoop()
{
    return g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr;
}

CKLoadingManager* _PlayLoadingManager()
{
    // A loading interface of another type gives null through the dynamic_cast, just as missing
    // yellow pages do, so callers have a single case to test.
    return g_pYellowPages ? dynamic_cast<CKLoadingManager*>(g_pYellowPages->GetLoadingInterface()) : nullptr;
}

IKGameManager* _PlayGameManager()
{
    // The manager belongs to the loaded game, not to the process: StopAndUnloadGame deletes it and
    // clears it from the loop. Ask for it again at each use instead of keeping the pointer.
    CKGameLoop* const pLoop = _PlayGameLoop();
    return pLoop ? pLoop->m_pGameManager : nullptr;
}
} // namespace

// ---- The debug node kind -------------------------------------------------------------

namespace
{
// 0 means no filter, so every kind counts as drawn. Another value lets just the matching kind
// through: with 3 here, IsCurrentlyDrawn(3) is true and IsCurrentlyDrawn(2) is false.
unsigned int g_eCurrentlyDraw = 0;
}

unsigned int qSZ4DebugNodeShown::GetCurrentNodeShown()
{
    return g_eCurrentlyDraw;
}

bool qSZ4DebugNodeShown::IsCurrentlyDrawn(unsigned int a_uKind)
{
    return g_eCurrentlyDraw == 0 || g_eCurrentlyDraw == a_uKind;
}

// ---- The outside calls -----------------------------------------------------------

void qIZ4PlayGsCalls::Install(qIZ4PlayGsCalls* a_pCalls)
{
    // Passing null goes back to the default calls. The state's methods fetch Get() anew on each
    // run, so a change takes effect from the next method call, not in the middle of a frame.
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

// Undoes the import in a fixed order: the loop stops first so that nothing steps a game being
// unloaded, then level, game and game file go, then the game manager, and last the game's data in
// the localisation and core managers. The loop and the yellow pages themselves stay, which lets a
// later OnEnter import again without a new ZorbInit.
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
    // The game file made the game manager: it goes with the game, and the
    // next import makes a new one (it would drop this one unreleased).
    if (CKGameLoop* const pLoop = _PlayGameLoop(); pLoop && pLoop->m_pGameManager)
    {
        IKGameManager* const pManager = pLoop->m_pGameManager;
        // The loop lets go of the manager before it is destroyed, so the loop never holds a
        // pointer to a deleted object. The local copy keeps it reachable for the two calls that
        // follow.
        pLoop->SetGameManager(nullptr);
        pManager->DestroyManager();
        KDeleteClass(pManager);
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

void qIZ4PlayGsCalls::SynchronizeCamera(qCZ4PlayGsSync& a_roSync)
{
    a_roSync._SynchronizeCamera();
}

void qIZ4PlayGsCalls::SynchronizeSceneGraph(qCZ4PlayGsSync& a_roSync)
{
    a_roSync._SynchronizeSceneGraph();
}

void qIZ4PlayGsCalls::UpdateMirror2d(qCZ4Billboard2dMirror& a_roMirror)
{
    a_roMirror.Update();
}

void qIZ4PlayGsCalls::CopyFromKR5Structure(qCZ4Profile& a_roProfile)
{
    a_roProfile.CopyFromKR5Structure();
}

// Does nothing by default. PreUpdate calls it right before deciding on the pause menu, which gives
// an installed object a hook at that point of the frame. Autosave and ChallengeReward mark their
// own steps in the same way.
void qIZ4PlayGsCalls::PauseCheck() {}

void qIZ4PlayGsCalls::Autosave() {}

void qIZ4PlayGsCalls::ResetPunchLevel(qCZ4Hud& a_roHud)
{
    // Level 0 is the same notice _OnShowBlackBands sends to the HUD directly, so both ways clear
    // the punch display alike.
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

// Hands the node over: it is deleted at the next OnExit, so the caller must not delete it and must
// queue it only once, since each entry is deleted in turn.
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
    // The static_cast is sound because the stack was searched for this very class. A null result
    // stays null, so callers must be ready for no play state.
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
    // Counting starts at 1 because entry 0 is not an argument to pass on. Without a command line
    // object the line holds the path alone.
    if (qCCommandLine const* const pLine = *qCCommandLine::_GrabPointer())
        for (unsigned int u = 1; u < pLine->GetCount(); ++u)
        {
            sLine += (*pLine)[u];
            sLine += " ";
        }
    a_rsOut = sLine;
    return true;
}

// Derives a folder and a bare name from a game path. Videos\intro05.vid gives the name intro05 and
// the folder 05/, because the last two characters read as a number. Where they do not, one
// character is used: introA.vid gives A/. Both outputs are cleared first, so they are empty when
// the answer is false.
bool qCZ4PlayGs::SplitVideoPath(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsFolder, qCTString<char>& a_rsName)
{
    a_rsFolder.Clear();
    a_rsName.Clear();
    // The last backslash-separated part holding ".vid"; the first part when none does.
    char const* const sz = a_rsPath.m_sz;
    unsigned int const uLength = a_rsPath.GetLength();
    unsigned int uPartStart = 0, uPartLength = 0;
    bool bFound = false;
    unsigned int uStart = 0;
    // The loop runs one step past the last character so that the end of the string closes the
    // final part just as a backslash would. The length test comes first and keeps sz from being
    // read there.
    for (unsigned int u = 0; u <= uLength; ++u)
    {
        if (u < uLength && sz[u] != '\\')
            continue;
        unsigned int const uCount = u - uStart;
        bool bVid = false;
        for (unsigned int k = 0; k + 4 <= uCount && !bVid; ++k)
            bVid = sz[uStart + k] == '.' && sz[uStart + k + 1] == 'v' && sz[uStart + k + 2] == 'i' && sz[uStart + k + 3] == 'd';
        // The first part, the one starting at 0, is taken even without the extension, as a
        // fallback. Later parts count only if they hold it, and each such part replaces the one
        // before, so the last match wins.
        if (bVid || uStart == 0)
        {
            if (bVid || !bFound)
            {
                uPartStart = uStart;
                uPartLength = uCount;
            }
            bFound = bFound || bVid;
        }
        uStart = u + 1;
    }
    // The extension's 4 characters go; a part that short leaves no name.
    if (uPartLength <= 4)
        return false;
    // At least 1 here, because parts of 4 characters or fewer have returned already. The
    // one-character folder below therefore always has a character to take.
    unsigned int const uNameLength = uPartLength - 4;
    a_rsName.AddRange(a_rsPath, uPartStart, uNameLength);
    // The folder: the name's last two characters when they read as a number, else its last one.
    unsigned int uFolderLength = 1;
    if (uNameLength >= 2)
    {
        char const acTwo[3] = {a_rsName.m_sz[uNameLength - 2], a_rsName.m_sz[uNameLength - 1], 0};
        bool bNumber = false;
        qStrToUInt(acTwo, bNumber);
        if (bNumber)
            uFolderLength = 2;
    }
    a_rsFolder.AddRange(a_rsName, uNameLength - uFolderLength, uFolderLength);
    a_rsFolder += "/";
    return true;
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
    // Searches the whole stack, not just its top, so a pause menu covered by another state still
    // counts. A state that is on no stack answers false.
    qCGameStateStack const* const pStack = GetStack();
    return pStack && pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PauseMenuGs>::MetaClass());
}

// ---- Entry and exit ---------------------------------------------------------------

void qCZ4PlayGs::OnEnter(qSTime const& a_rt)
{
    qIZ4PlayGsCalls& roCalls = qIZ4PlayGsCalls::Get();
    qIGameState::OnEnter(a_rt);
    qCZ4Bridge::RequestStartLoadingScreen();

    qCTString<char> sLine;
    bool const bLine = BuildCommandLine(g_oArchiveManager.GetRootDirectory(), sLine);
    if (!bLine)
        std::fprintf(stderr, "Zorb: the game engine is not started: its data path cannot be given for the resource "
                             "folder \"%s\", which holds a '\"'\n",
                     g_oArchiveManager.GetRootDirectory().m_sz);

    qCZ4Game* const pGame = _GetZ4Game();
    qCGameScene* const pScene = pGame ? pGame->GetGameScene() : nullptr;
    // The streamer writes the level through the pointer's address. Resetting it on failure matters
    // because OnExit removes the master level only when this pointer is set.
    if (pScene && !pScene->GrabStreamer().AddMasterLevel(c_rrInGameSettingsLevel, &m_pInGameSettingsLevel, true))
        m_pInGameSettingsLevel = nullptr;

    // A refused command line starts nothing: the first frame's step answers
    // false and the state leaves.
    if (bLine)
    {
        // Only the first entry in the process starts the engine. Later entries find it running
        // with its game unloaded by OnExit, so they import and start the game instead. Calling
        // ZorbInit again would start the engine twice.
        if (s_bZorbInit)
        {
            roCalls.ImportKGame();
            roCalls.StartGame();
        }
        else
        {
            roCalls.ZorbInit(sLine.m_sz);
            roCalls.ActiveVibration(pGame ? pGame->GetLocalSettings().m_bVibration : true);
            s_bZorbInit = true;
        }
        // Set on every entry, not only the first, so a scale left over from an earlier game does
        // not carry into this one.
        roCalls.SetTimeScale(sLine.FindFirstIndex("-FAST"_qs) != 0xFFFFFFFFu ? c_fFastTimeScale : 1.0f);
    }

    if (pGame)
    {
        // Under the HUD and the bands: built before both in the same layer.
        m_oMirror2d.Create(*pGame);
        m_oHud.Create(*pGame);
        m_oMessageBoxHud.Create(*pGame);
        qCGameUiDesktop* const pDesktop = pGame->GetGameDesktop();
        qCUIWindow* const pLayer =
            pDesktop ? pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::InGame)) : nullptr;
        if (pScene && pLayer)
            m_oBlackBands.CreateGameUiFromLevel(*pScene, c_rrBlackBandsLevelUI, *pLayer, pDesktop->GetRootRect());
    }
    // Looks the two pictures up by identifier and hides them at once, so no bands show before a
    // cinematic asks for them. Either pointer may stay null, and the band methods test for that.
    if (qCUIWindow const* const pBands = m_oBlackBands.GetWindow())
    {
        m_pUpperBand = pBands->FindChildByIdentifierRecT<qCUIPicture>("BLACK_BAND_UP_PICTURE"_qs);
        m_pLowerBand = pBands->FindChildByIdentifierRecT<qCUIPicture>("BLACK_BAND_DOWN_PICTURE"_qs);
        if (m_pUpperBand)
            m_pUpperBand->HideRightNow();
        if (m_pLowerBand)
            m_pLowerBand->HideRightNow();
    }
    // The callbacks carry a raw pointer to this state. They must be emptied in OnExit, or the
    // cinematic service would call into a destroyed state.
    if (CKSrvCinematic* const pCinematic = qCZ4Bridge::GetKSrvCinematic())
    {
        pCinematic->m_BandsShown = {this, [](void* a_p) { static_cast<qCZ4PlayGs*>(a_p)->_OnShowBlackBands(); }};
        pCinematic->m_BandsHidden = {this, [](void* a_p) { static_cast<qCZ4PlayGs*>(a_p)->_OnHideBlackBands(); }};
    }

    m_oPauseKey.SetKeys(c_uPauseKey, c_uPausePadKey, qSInputKey::KEY_Count);
    m_oPauseKey.AddToModule(0xFFFFFFFFu);
    // The flag keeps the handler from being added twice, which would process each challenge
    // message twice, and tells OnExit whether there is anything to remove.
    if (!m_bSignalConnected)
    {
        qCZ4Bridge::GrabGameManagerMessageCall().Add(this, &qCZ4PlayGs::OnChallengeMsgProcess);
        m_bSignalConnected = true;
    }
    qCZ4Bridge::RequestStopLoadingScreen();
}

// Children are detached before their parent is deleted, and the node leaves its own parent before
// the delete, so no graph link is left pointing at freed memory. Clearing the queue afterwards
// stops a second call from deleting the nodes again.
void qCZ4PlayGs::_DestroyDeferredNodes()
{
    for (unsigned int u = 0; u < g_vNodesToDestroy.GetLength(); ++u)
    {
        qCBasic3dGraphNode* const pNode = g_vNodesToDestroy[u];
        pNode->DetachAllChildren(false);
        pNode->DestroyAllObjects();
        pNode->DetachFromParent();
        delete pNode;
    }
    g_vNodesToDestroy.Clear();
}

void qCZ4PlayGs::OnExit(qSTime const& a_rt)
{
    qIZ4PlayGsCalls& roCalls = qIZ4PlayGsCalls::Get();
    if (m_bSignalConnected)
    {
        // The call is rebuilt from the same object and method that OnEnter added, which is how the
        // list finds the entry to remove.
        qCZ4Bridge::GrabGameManagerMessageCall().Remove(qCTCall1<qCTStr<char> const&>(this, &qCZ4PlayGs::OnChallengeMsgProcess));
        m_bSignalConnected = false;
    }
    _DestroyDeferredNodes();
    m_oPauseKey.RemoveFromModule();
    m_oHud.Destroy();
    // Before the game engine stops: stopping its service hides the bands
    // through the callback, into a state whose bands are gone.
    if (CKSrvCinematic* const pCinematic = qCZ4Bridge::GetKSrvCinematic())
    {
        pCinematic->m_BandsShown = {};
        pCinematic->m_BandsHidden = {};
    }
    m_pUpperBand = nullptr;
    m_pLowerBand = nullptr;
    m_oBlackBands.DestroyGameUi();
    m_oMirror2d.Destroy();
    roCalls.StopAndUnloadGame();
    m_oMessageBoxHud.Destroy();
    if (m_pInGameSettingsLevel)
    {
        if (qCZ4Game* const pGame = _GetZ4Game())
            if (qCGameScene* const pScene = pGame->GetGameScene())
                pScene->GrabStreamer().RemoveMasterLevel(c_rrInGameSettingsLevel, true);
        m_pInGameSettingsLevel = nullptr;
    }
    // A video chain armed in this game must not start a scene in the next.
    if (CKSrvCinematic* const pCinematic = qCZ4Bridge::GetKSrvCinematic())
        pCinematic->ResetVideoChain();
    qIGameState::OnExit(a_rt);
}

// While any child state covers this one, the game loop stands still; OnChildPoped sets it going
// again. This holds for videos as well as for the pause menu.
void qCZ4PlayGs::OnChildPushing(qSTime const&)
{
    qIZ4PlayGsCalls::Get().PauseGameLoop();
}

void qCZ4PlayGs::OnChildPoped(qSTime const&)
{
    qIZ4PlayGsCalls::Get().ResumeGameLoop();
}

// ---- The frame ----------------------------------------------------------------------

void qCZ4PlayGs::PreUpdate(qSTime const& a_rt)
{
    qIZ4PlayGsCalls& roCalls = qIZ4PlayGsCalls::Get();
    qCZ4Profile* const pProfile = _GetProfile();
    // Stays true without focus, so a covered state clears the punch display unless the pause menu
    // is on the stack. With focus it is true only at zero health.
    bool bPunchReset = true;
    if (HasFocus(true))
    {
        roCalls.FlushPendingResources();
        roCalls.UpdateInputs(a_rt);
        // A false answer only asks for the pop. The rest of the frame still runs, so the steps
        // below must cope with an engine that has just ended.
        if (!roCalls.ZorbLoopStep())
            AskPopThisStateRec();
        roCalls.ProcessAsync();
        roCalls.SynchronizeCamera(m_oSync);
        if (roCalls.HasRendererRoot())
            roCalls.SynchronizeSceneGraph(m_oSync);
        roCalls.UpdateMirror2d(m_oMirror2d);
        if (pProfile)
            roCalls.CopyFromKR5Structure(*pProfile);
        // Read after CopyFromKR5Structure, so it is this frame's health. Without a profile it is
        // 0, which rules out the pause menu and resets the punch level.
        unsigned int const uHealth = pProfile ? pProfile->m_uHealth : 0;

        roCalls.PauseCheck();
        // The stroke is eaten whether or not it pauses. A child asked for
        // during this frame (a video) goes first: asking for the pause menu
        // too would drop it.
        bool const bStroke = m_oPauseKey._GetAndEat(m_oPauseKey.GetJustStroke());
        // Losing the platform's focus pauses the game just as the key does. Zero health blocks
        // both, so the menu cannot open over a dead player.
        if ((bStroke || !qPlatform::HasFocus()) && !m_pPendingChild && uHealth != 0)
            AskPauseGs();

        roCalls.Autosave();
        // A dirty profile waits here, frame after frame, until no video holds saving back and the
        // saves manager is available. The dirty mark is cleared before the save is asked for, so
        // the next frame does not ask again for the same change.
        if (pProfile && pProfile->IsDirty() && m_bReadyForSave && g_oSavesMgr.IsAvailable())
        {
            pProfile->FlushHeroStats();
            pProfile->CleanDirty();
            qCSavesManager::tSlots vpSlots;
            // Needs no null test: a profile comes only from the game object, so a profile here
            // proves the game exists. Settings and profile go into the same save request.
            vpSlots.AddParam(&_GetZ4Game()->GrabLocalSettings().GrabSaveHelper());
            vpSlots.AddParam(&pProfile->GrabSaveHelper());
            g_oSavesMgr.StartSaving(vpSlots, qCSavesManager::c_fWaitBeforeSaving);
        }
        bPunchReset = uHealth == 0;
    }
    if (bPunchReset && !_IsPauseMenuOnStack())
        roCalls.ResetPunchLevel(m_oHud);
    roCalls.ChallengeReward();
    _RewardStep(a_rt.m_fDelta);
    roCalls.IncrementUnloadCount();
    roCalls.UpdateMessageBoxHud(m_oMessageBoxHud, a_rt);
    if (pProfile)
        roCalls.UpdateHud(m_oHud, *pProfile, a_rt);
}

// ---- Pause, restart, saving and the HUD --------------------------------------------

void qCZ4PlayGs::AskPauseGs()
{
    qCZ4Bridge::OnPauseMenuGsAskFromPlayGs();
    qCZ4PauseMenuGs* const pPause = qCTRegisterClass<qCZ4PauseMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4PauseMenuGs>();
    qIZ4PlayGsCalls::Get().PauseGameManager();
    AskPushChildState(*pPause);
}

void qCZ4PlayGs::AskRestart()
{
    if (qCZ4Profile* const pProfile = _GetProfile())
        pProfile->OnRestart();
}

void qCZ4PlayGs::ActiveVideoBackgrnd()
{
    m_oHud.ActiveVideoBackground();
}

void qCZ4PlayGs::DeactiveVideoBckgrnd()
{
    // Takes effect only when no video is counted any more, so SetReadyForSave(true) has to come
    // first for the last video. With overlapping videos the background stays until the final one
    // ends.
    if (m_uVideoCount == 0)
        m_oHud.DeactiveVideoBackground();
}

// Counts the videos that hold saving back. Two calls with false make the count 2; the first true
// leaves 1 and saving stays off, the second reaches 0 and allows it. A true at 0 only sets the
// flag, so the unsigned count cannot wrap round.
void qCZ4PlayGs::SetReadyForSave(bool a_bReady)
{
    if (!a_bReady)
    {
        ++m_uVideoCount;
        m_bReadyForSave = false;
    }
    else if (m_uVideoCount == 0)
        m_bReadyForSave = true;
    else if (--m_uVideoCount == 0)
        m_bReadyForSave = true;
}

void qCZ4PlayGs::SetActiveFrontHud(bool a_bActive)
{
    m_oHud.SetFrontVisible(a_bActive);
}

// ---- Challenges and black bands ------------------------------------------------------

void qCZ4PlayGs::OnChallengeMsgProcess(qCTStr<char> const& a_rsMessage)
{
    qCZ4Profile* const pProfile = _GetProfile();
    if (!pProfile)
        return;
    qCZ4Challenge* const pChallenge = pProfile->GetChallenge();
    if (a_rsMessage.Equals("KMSG_R5_GM_CHALLENGE_START"_qs))
    {
        // A challenge still open is paid out in full at once and stopped before the new one
        // starts. Clearing m_bCollecting keeps _RewardStep from paying the new challenge on the
        // old one's timer.
        if (pChallenge)
        {
            qIZ4PlayGsCalls::Get().ExtPlayerTakeHelmet(pChallenge->CollectAllReward());
            pProfile->StopChallenge();
            m_bCollecting = false;
        }
        pProfile->StartChallenge();
        m_oHud.OnBaseChallengeInit();
        return;
    }
    bool const bTimeout = a_rsMessage.Equals("KMSG_R5_GM_CHALLENGE_TIMEOUT"_qs);
    bool const bLadderUp = a_rsMessage.Equals("KMSG_R5_GM_CHALLENGE_LADDER_UP"_qs);
    bool const bDeath = a_rsMessage.Equals("KMSG_R5_GM_CHALLENGE_DEATH"_qs);
    // The other challenge messages speak of the current challenge: without
    // one they are ignored.
    if (!pChallenge || !(bTimeout || bLadderUp || bDeath))
        return;
    if (bTimeout)
    {
        // A negative grade means nothing was earned: the frame is hidden and no payment begins.
        // Otherwise the challenge is kept open, since _RewardStep still has to draw its reward
        // from it.
        int const iGrade = pChallenge->m_iCurrentGrade;
        if (iGrade >= 0)
        {
            m_bCollecting = true;
            m_fRewardElapsed = 0.0f;
            m_oHud.DisplayChallengeReward(static_cast<qSZ4Grades::EType>(iGrade), m_fRewardDuration, false,
                                          pChallenge->GetTotalReward());
        }
        m_oHud.HideBaseChallengeFrame();
    }
    else if (bLadderUp)
    {
        int const iGrade = pChallenge->LadderUp();
        m_oHud.OnBaseChallengeLadderUp(static_cast<qSZ4Grades::EType>(iGrade));
        // Reaching grade 2 starts the payment straight away instead of waiting for the timeout.
        // Lower grades only update the frame.
        if (iGrade == 2)
        {
            m_bCollecting = true;
            m_fRewardElapsed = 0.0f;
            m_oHud.DisplayChallengeReward(qSZ4Grades::EType(2), m_fRewardDuration, true, pChallenge->GetTotalReward());
        }
    }
    else
    {
        // A death stops the challenge without paying it. If a payment was running, _RewardStep
        // finds no challenge on its next run and ends it.
        pProfile->StopChallenge();
        m_oHud.HideBaseChallengeFrame();
    }
}

// Spreads the reward over m_fRewardDuration. The fraction passed on is the share of the whole time
// gone by, not this frame's share: with a duration of 2 seconds and 0.5 elapsed it is 0.25. The
// helmets given are the amount the challenge reports for this step.
void qCZ4PlayGs::_RewardStep(float a_fDelta)
{
    if (!m_bCollecting)
        return;
    qCZ4Profile* const pProfile = _GetProfile();
    qCZ4Challenge* const pChallenge = pProfile ? pProfile->GetChallenge() : nullptr;
    if (!pChallenge)
    {
        // The challenge went meanwhile (a restart, a death): nothing left to pay.
        m_bCollecting = false;
        return;
    }
    m_fRewardElapsed += a_fDelta;
    float fFraction = m_fRewardElapsed / m_fRewardDuration;
    // A long frame can overshoot the end, so the fraction is held at 1. Whether payment is over is
    // decided by CollectAmountOfReward, not by the timer, and the challenge is stopped only once
    // it answers false.
    if (fFraction > 1.0f)
    {
        m_fRewardElapsed = 0.0f;
        fFraction = 1.0f;
    }
    uint32_t uAmount = 0;
    m_bCollecting = pChallenge->CollectAmountOfReward(uAmount, fFraction);
    qIZ4PlayGsCalls::Get().ExtPlayerTakeHelmet(uAmount);
    if (!m_bCollecting)
        pProfile->StopChallenge();
}

void qCZ4PlayGs::_OnShowBlackBands()
{
    if (m_pUpperBand)
    {
        m_pUpperBand->_SetVisible(true, true);
        if (m_pLowerBand)
            m_pLowerBand->_SetVisible(true, true);
        m_oHud.SetFrontVisible(false);
    }
    // Under a pause menu the punch and potion displays are left alone, in line with the punch
    // reset test in PreUpdate.
    if (!_IsPauseMenuOnStack())
    {
        m_oHud.OnKNotifyPunchLevel(0, 0.0f);
        m_oHud.OnHidePotion();
    }
}

void qCZ4PlayGs::_OnHideBlackBands()
{
    // A hide without bands on screen does nothing. Otherwise it would bring back a front HUD that
    // something else had hidden through SetActiveFrontHud.
    if (!m_pUpperBand || !m_pUpperBand->IsVisible())
        return;
    m_pUpperBand->_SetVisible(false, true);
    if (m_pLowerBand)
        m_pLowerBand->_SetVisible(false, true);
    m_oHud.SetFrontVisible(true);
    m_oHud.OnShowPotion();
}

// ---- Videos ----------------------------------------------------------------------------

qCZ4VideoGs* qCZ4PlayGs::PlayVideo(qCTStr<char> const& a_rsPath)
{
    // For Videos\intro05.vid the streams become 05/intro05.ogv, 05/intro05_MainAudio.ogg and a
    // voice track ending in the language's symbol. The answer is null for an unusable path or
    // without a scene, so callers must test it. The name check comes before the child state is
    // created, so a refusal leaves nothing behind.
    qCTString<char> sFolder, sName;
    if (!SplitVideoPath(a_rsPath, sFolder, sName))
        return nullptr;
    qCZ4Game* const pGame = _GetZ4Game();
    qCGameScene* const pScene = pGame ? pGame->GetGameScene() : nullptr;
    if (!pScene)
        return nullptr;
    qCTString<char> sVideo, sMain, sVoice;
    qStringBlindFormat(sVideo, "{}{}.ogv", qCTStr<char>(sFolder), qCTStr<char>(sName));
    qStringBlindFormat(sMain, "{}{}_MainAudio.ogg", qCTStr<char>(sFolder), qCTStr<char>(sName));
    unsigned int const uLanguage = unsigned(qLocal::GetKindCurrentLanguage(c_sZ4DefaultGameKind));
    qStringBlindFormat(sVoice, "{}{}_{}.ogg", qCTStr<char>(sFolder), qCTStr<char>(sName),
                       qSLanguage::GetSymbol(uLanguage < 29 ? uLanguage : 0u));
    // A name from game data that would leave the archive is not played.
    if (!qIsSafeResourceStreamId(sVideo))
        return nullptr;

    qCZ4VideoGs* const pVideoGs = qCTRegisterClass<qCZ4VideoGs>::MetaClass()->CreateObjectPtrT<qCZ4VideoGs>();
    m_oVideo.m_rVideo = qCResourceRef(c_sZ4VideoArchive, sVideo, nullptr);
    m_oVideo.m_rMainTrack = qCResourceRef(c_sZ4VideoArchive, sMain, nullptr);
    m_oVideo.m_rSecondTrack = qCResourceRef(c_sZ4VideoArchive, sVoice, nullptr);
    // Each library's default request.
    m_oVideo.m_rVideo.Load();
    m_oVideo.m_rMainTrack.Load();
    m_oVideo.m_rSecondTrack.Load();
    qCMusic const* const pVoice = m_oVideo.m_rSecondTrack.GetResource();
    // A voice track that is absent, not loaded or only the library's default counts as missing. It
    // is unloaded and replaced by the track of language 0, the same language an index of 29 or
    // more falls back to.
    if (!pVoice || pVoice->GetResourceState() != qIResource::Loaded || pVoice->m_bDefaultLoaded)
    {
        m_oVideo.m_rSecondTrack.Unload();
        sVoice.Clear();
        qStringBlindFormat(sVoice, "{}{}_{}.ogg", qCTStr<char>(sFolder), qCTStr<char>(sName), qSLanguage::GetSymbol(0));
        m_oVideo.m_rSecondTrack = qCResourceRef(c_sZ4VideoArchive, sVoice, nullptr);
        m_oVideo.m_rSecondTrack.Load();
    }
    pVideoGs->Setup(*pScene, m_oVideo);
    AskPushChildState(*pVideoGs);
    return pVideoGs;
}

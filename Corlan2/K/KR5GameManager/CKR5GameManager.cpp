// The game manager's life, frame and messages: the state table set up and
// freed with the manager, the frame's contextual action and state step
// around the common manager's update, the level logic's messages forwarded
// by name to the host, and the game flow's entry points.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <iterator>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/IKR5BossLife.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"

// ---- The host ----------------------------------------------------------------

unsigned KR5HostDifficultyLvl()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    // Without a host the game still runs on fixed values: difficulty 1 here, four hearts, and no
    // stored health or shield in the functions below.
    return pHost ? pHost->GetCurrentDifficultyLvl() : 1;
}

unsigned KR5HostHeartCount()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    return pHost ? pHost->GetHeartCount() : 4;
}

unsigned KR5HostStoredHealth()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    return pHost ? pHost->GetStoredHealth() : 0;
}

unsigned KR5HostStoredShield()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    return pHost ? pHost->GetStoredShield() : 0;
}

void KR5HostGameManagerMessage(char const* a_szName)
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnGameManagerMessage(a_szName);
    }
}

namespace
{
// Names of the game-manager messages 106 (0x6a) to 123 (0x7b).
char const* const s_aszR5GmMessageNames[] = {
    "KMSG_R5_GM_ACQUIRE_COMBO",
    "KMSG_R5_GM_SHOW_MSGBOX_OK",
    "KMSG_R5_GM_SHOW_MSGBOX_YES_NO",
    "KMSG_R5_GM_BOSS_SHOW_HEALTH",
    "KMSG_R5_GM_BOSS_HIDE_HEALTH",
    "KMSG_R5_GM_THE_END",
    "KMSG_R5_GM_TIPS_BONUS_HELP",
    "KMSG_R5_GM_STOP_TIPS_BONUS",
    "KMSG_R5_GM_SHOW_TUTO_FURY",
    "KMSG_R5_GM_HIDE_TUTO_FURY",
    "KMSG_R5_GM_CHALLENGE_START",
    "KMSG_R5_GM_CHALLENGE_LADDER_UP",
    "KMSG_R5_GM_CHALLENGE_TIMEOUT",
    "KMSG_R5_GM_CHALLENGE_DEATH",
    "KMSG_R5_GM_CUSTOM_MSG1",
    "KMSG_R5_GM_CUSTOM_MSG2",
    "KMSG_R5_GM_CUSTOM_MSG3",
    "KMSG_R5_GM_CUSTOM_MSG4",
};
constexpr uint8_t c_u8R5GmFirstMessage = 0x6a;

// A u32 argument of a message; 0 without one.
uint32_t R5GmArgument(void const* a_pData)
{
    return a_pData ? *static_cast<uint32_t const*>(a_pData) : 0;
}

// Whether a cinematic scene of the service runs with black bands. The scene
// class's type information lives in the cinematic service's library.
__attribute__((no_sanitize("vptr"))) bool R5GmBlackBandsRunning()
{
    CKSrvCinematic* pCinematics = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
    if (!pCinematics)
    {
        return false;
    }
    unsigned uCount = 0;
    CKCinematicScene** ppScenes = pCinematics->GetSceneList(uCount);
    // The list pointer is tested in the loop condition, so a null list ends the search at once
    // whatever count came with it; null entries are skipped one by one.
    for (unsigned u = 0; ppScenes && u < uCount; ++u)
    {
        if (ppScenes[u] && ppScenes[u]->IsPlaying() && ppScenes[u]->AreBlackBandsOn())
        {
            return true;
        }
    }
    return false;
}
}  // namespace

char const* R5GmGetInfoName(uint8_t a_u8Number)
{
    // The subtraction wraps for numbers below 0x6a, which is why the lower bound is tested as
    // well. Number 0x6d gives index 3, the boss health message; 0x7c gives 18, one past the table,
    // and so the "!" name.
    unsigned const uIndex = unsigned(a_u8Number) - c_u8R5GmFirstMessage;
    return a_u8Number >= c_u8R5GmFirstMessage && uIndex < std::size(s_aszR5GmMessageNames)
               ? s_aszR5GmMessageNames[uIndex]
               : "!";
}

// ---- Construction and the manager's life --------------------------------------

CKR5GameManager::CKR5GameManager()
{
    m_vLogoVideos.Reserve(8);
    m_vDemoVideos.Reserve(8);
    m_vSouvenirVideos.Reserve(20);
    m_u32PriorityCapacity = 0;  // the common manager's class list: made by its game record
}

CKR5GameManager::~CKR5GameManager()
{
    m_bLeaderPowerInstalled = false;
    FreeLevelLists();
}

int CKR5GameManager::InitializeManager()
{
    // The base's result is kept and returned at the end, so the fields and the state table are set
    // up even if the base reported a failure. A table that cannot be made returns 0 regardless.
    int const iResult = IKCommonGameManager::InitializeManager();
    m_u8DemoVideoIndex = 0;
    // The title value marks a first arrival in the menu level: InitializeState then leaves the
    // manager idle, and StartGame begins the boot sequence.
    m_eMenuOutGameOpeningState = eMenuOpeningTitle;
    m_pPreviousVideo = nullptr;
    m_u8VideoReturnState = eR5GMIdle;
    // Entries are found by position, so a state's number must equal its place here. Adding or
    // moving a state means changing the enumeration and this list together; an entry left out at
    // the end would be a null member pointer, not a compile error.
    static constexpr TStateTable<CKR5GameManager>::FState s_apStates[eR5GMStateCount] = {
        &CKR5GameManager::UpdateStateOpening,       &CKR5GameManager::UpdateStateVideo,
        &CKR5GameManager::UpdateStateLogos,         &CKR5GameManager::UpdateStateOnBoot,
        &CKR5GameManager::UpdateStateLanguageUI,    &CKR5GameManager::UpdateStateVideoSouvenir,
        &CKR5GameManager::UpdateStatePostCardSouvenir, &CKR5GameManager::UpdateStatePause,
        &CKR5GameManager::UpdateStateInGame,        &CKR5GameManager::UpdateStateDead,
        &CKR5GameManager::UpdateStateTheEnd,        &CKR5GameManager::UpdateStateTipsBonusHelp,
        &CKR5GameManager::UpdateStateIdle,
    };
    if (!m_oStates.Initialize(s_apStates, eR5GMStateCount))
    {
        return 0;
    }
    m_bLeaderPowerInstalled = true;
    return iResult;
}

void CKR5GameManager::DestroyManager()
{
    IKCommonGameManager::DestroyManager();
    m_oStates.Free();
    m_bLeaderPowerInstalled = false;
}

int CKR5GameManager::RecursiveRegistration(ESerializationType a_eType)
{
    // The interfaces are registered only if the base succeeded, and the level's own objects only
    // after both.
    if (IKCommonGameManager::RecursiveRegistration(a_eType) != 1 || FUIRecursiveRegistration(a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The level's registered object is there in every level the game ships;
    // a level without one has nothing to forward.
    if (m_pLevelRegisteredObject && m_pLevelRegisteredObject->RecursiveRegistration(a_eType) != 1)
    {
        return 0;
    }
    for (CTriggerStarter* pTrigger : {&m_oMsgBoxOkTrigger, &m_oMsgBoxYesTrigger, &m_oMsgBoxNoTrigger, &m_oDeathTrigger,
                                      &m_oFlamingRoundBashTrigger})
    {
        pTrigger->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKR5GameManager::PostLoad(ESerializationType a_eType)
{
    if (IKCommonGameManager::PostLoad(a_eType) != 1 || FUIPostLoad(a_eType) != 1)
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        for (CTriggerStarter* pTrigger : {&m_oMsgBoxOkTrigger, &m_oMsgBoxYesTrigger, &m_oMsgBoxNoTrigger,
                                          &m_oDeathTrigger, &m_oFlamingRoundBashTrigger})
        {
            pTrigger->PostLoad(a_eType);
        }
        KRegisterType("Game Manager", 16);
        KRegisterType("Modules non finis", 20);
        KRegisterTypeForDebugAndRelease("Menu selection gamestate", 17);
        KRegisterTypeForDebugAndRelease("Testeurs", 18);
        // Loading a level replaces its objects, so the helmet tilt is applied again to the new
        // interfaces and the tips enemy of the previous level is forgotten.
        FUIApplyHelmetTiltState();
        m_pTipsBonusEnemy = nullptr;
    }
    else if (a_eType == eSerializationOptions)
    {
        // Options take effect as soon as their own record has been loaded; level and game records
        // do not touch them.
        InternApplyOptions(m_oOptionsData, true);
    }
    return 1;
}

int CKR5GameManager::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        // Only accessors 201 and 200 are answered here, each by offering a member function; any
        // other id, and any other kind of request, falls through to the base.
        if (pInfo->m_u32AccessorId == 201)
        {
            pInfo->Offer<&CKR5GameManager::ExtPlayerIsCorlanLeader>();
            return 0;
        }
        if (pInfo->m_u32AccessorId == 200)
        {
            pInfo->Offer<&CKR5GameManager::ExtPlayerIsOnValidGround>();
            return 0;
        }
    }
    return IKCommonGameManager::GetInfo(a_pInfo, a_eType);
}

CKR5GameStructure* CKR5GameManager::GetR5GameStructure() const
{
    // The common manager holds the structure by its base type, so the kind is checked before the
    // cast. Callers must expect null, both without a structure and with one of another class.
    return m_pGameStructure && m_pGameStructure->IsKindOfClass(R5Ident::c_uGameStructure)
               ? static_cast<CKR5GameStructure*>(m_pGameStructure)
               : nullptr;
}

void CKR5GameManager::ApplyGameStateToLevel()
{
    if (m_pGameStructure)
    {
        m_pGameStructure->ApplyGameStateToLevel();
    }
}

// ---- State table ----------------------------------------------------------------

void CKR5GameManager::ChangeState(uint8_t a_u8State)
{
    m_oStates.Change(this, m_pStateTime, a_u8State);
}

// ---- Level start, restart, stop ---------------------------------------------------

void CKR5GameManager::ClearRequestsAndSuppression()
{
    // With both suppression bits clear and the time at 0, a first frame of plain play shows the
    // action and the interfaces without the usual delay. If that frame is suppressed instead,
    // Update sees a fresh change and pushes the time out of reach.
    m_u32RequestFlags &= ~(R5GMFlag::c_u32TheEndRequested | R5GMFlag::c_u32HelpRequested | c_u32RequestLoadGame |
                           c_u32RequestSaveOptions | R5GMFlag::c_u32SuppressedNow | R5GMFlag::c_u32SuppressedLast);
    m_fContextualActionTime = 0.0f;
}

// The screen fades in from opaque black.
__attribute__((no_sanitize("vptr"))) void CKR5GameManager::FadeIn()
{
    CColorizedScreenFx* pFx = CColorizedScreenFx::Find();
    if (!pFx)
    {
        return;
    }
    pFx->SetActive(true);
    pFx->SetColorizeParameters(CColor{0, 0, 0, 255}, CMaterial::eBlendAlpha, CColorizedScreenFx::ePriority2,
                               CColorizedScreenFx::eColorFade, CColor{0, 0, 0, 0}, 1.0f, 1.0f);
}

void CKR5GameManager::Start()
{
    IKCommonGameManager::Start();
    m_pInputDico = nullptr;
    if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr)
    {
        int const iDico = pInput->GetInputDicoIndex("R5GameManager");
        // Only indices 0 to 254 are accepted, so a negative "not found" result or a larger index
        // never reaches the narrowing cast; the dictionary then stays null.
        m_pInputDico = iDico >= 0 && iDico < 255 ? pInput->GetInputDico(uint8_t(iDico), 0) : nullptr;
    }
    FUIStart();
    m_u32RequestFlags &= ~(R5GMFlag::c_u32TipsParticleRequest | R5GMFlag::c_u32TipsRewardRequest);
    if (IKR5TipsBonusEnemy* pEnemy = TipsBonusEnemy())
    {
        // The enemy's mark is taken off before the pointer is dropped, as nothing here could reach
        // that enemy afterwards. Restart does the same.
        pEnemy->ExtSetTipsBonused(false);
    }
    m_pTipsBonusEnemy = nullptr;
    ClearRequestsAndSuppression();
    ExtPlayerResetMultiplier();
    // The starting state is chosen once the old requests are gone, so a request left by the
    // previous level cannot override it in the first frame.
    InitializeState();
    FadeIn();
}

void CKR5GameManager::Restart()
{
    IKCommonGameManager::Restart();
    m_u32RequestFlags &= ~(R5GMFlag::c_u32TheEndRequested | R5GMFlag::c_u32HelpRequested);
    if (CKR5GameStructure* pStructure = GetR5GameStructure())
    {
        // A restart begins with health reset, which Start does not do; it also goes straight to
        // the in-game state instead of asking InitializeState.
        pStructure->ResetHealth();
    }
    ClearRequestsAndSuppression();
    FUIRestart();
    m_u32RequestFlags &= ~(R5GMFlag::c_u32TipsParticleRequest | R5GMFlag::c_u32TipsRewardRequest);
    if (IKR5TipsBonusEnemy* pEnemy = TipsBonusEnemy())
    {
        pEnemy->ExtSetTipsBonused(false);
    }
    m_pTipsBonusEnemy = nullptr;
    FadeIn();
    ChangeState(eR5GMInGame);
}

void CKR5GameManager::Stop()
{
    IKCommonGameManager::Stop();
    ChangeState(eR5GMIdle);
    FUIStop();
}

void CKR5GameManager::Pause()
{
    IKCommonGameManager::Pause();
    // Resume has no matching call to show them: Update decides their visibility anew each frame
    // from the contextual action time.
    ShowInGameInterfaces(false);
}

void CKR5GameManager::Resume()
{
    IKCommonGameManager::Resume();
}

void CKR5GameManager::ShowInGameInterfaces(bool a_bShow)
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->ShowUI(a_bShow);
    }
    if (m_pFlashInGameBoss)
    {
        m_pFlashInGameBoss->ShowUI(a_bShow);
    }
}

bool CKR5GameManager::IsMenuLevel()
{
    // Slot 0 of the level stages is the menu's. It must be tested for null, or an empty slot would
    // match a structure that has no current stage and an ordinary level would pass for the menu.
    return m_pGameStructure && m_apLevelStages[0] &&
           m_pGameStructure->GetCurrentLevelGameStage() == static_cast<CKGameStage*>(m_apLevelStages[0]);
}

void CKR5GameManager::InitializeState()
{
    if (IsMenuLevel())
    {
        ExtActivateCameraSectorMode(0);
        // Coming back from a game opens the menu directly. On the title opening the manager waits
        // in idle until StartGame moves it to the boot state.
        ChangeState(m_eMenuOutGameOpeningState != eMenuOpeningTitle ? eR5GMOpening : eR5GMIdle);
    }
    else
    {
        ChangeState(eR5GMInGame);
    }
}

void CKR5GameManager::StartGame()
{
    IKCommonGameManager::StartGame();
    if (IsMenuLevel())
    {
        ChangeState(eR5GMOnBoot);
    }
}

void CKR5GameManager::ExitLevel(uint32_t a_u32Level) { IKCommonGameManager::ExitLevel(a_u32Level); }
void CKR5GameManager::ExitGame() { IKCommonGameManager::ExitGame(); }
void CKR5GameManager::NewGame() { IKCommonGameManager::NewGame(); }

// ---- The frame ----------------------------------------------------------------------

void CKR5GameManager::Update(IKTime* a_pTime)
{
    // Kept for ChangeState, which takes no time argument and may be called from messages between
    // two updates.
    m_pStateTime = a_pTime;
    float const fPlayClock = a_pTime ? a_pTime->GetTotal(IKTime::ePlay) : 0.0f;
    // 1-3: the contextual action is suppressed outside plain play.
    bool const bWasSuppressed = (m_u32RequestFlags & R5GMFlag::c_u32SuppressedNow) != 0;
    CVideoManager* pVideos = g_pYellowPages ? g_pYellowPages->GetVideoManager() : nullptr;
    // Plain play means the in-game state, a running clock, no full-screen video and no cinematic
    // with black bands. Losing one of these is enough to suppress the action; a frame without a
    // time object counts as suppressed too.
    bool const bSuppressed = GetCurrentState() != eR5GMInGame || !a_pTime ||
                             a_pTime->GetState() != IKTime::eRunning ||
                             (pVideos && pVideos->IsFullScreenVideoRunning()) || R5GmBlackBandsRunning();
    // This frame's value goes in the "now" bit and the previous one in the "last" bit, so a change
    // between frames can be told from a steady state.
    m_u32RequestFlags = (m_u32RequestFlags & ~(R5GMFlag::c_u32SuppressedNow | R5GMFlag::c_u32SuppressedLast)) |
                        (bWasSuppressed ? R5GMFlag::c_u32SuppressedLast : 0) |
                        (bSuppressed ? R5GMFlag::c_u32SuppressedNow : 0);
    if (bWasSuppressed && !bSuppressed)
    {
        // Only the change back to play sets the time. If play resumes at clock 20, the action
        // returns at 20 plus the delay; setting it every frame would keep moving that moment away.
        m_fContextualActionTime = fPlayClock + c_fContextualActionDelay;
    }
    else if (!bWasSuppressed && bSuppressed)
    {
        // Until play resumes, the play clock stays below this time, which hides both the action
        // here and the interfaces further down.
        m_fContextualActionTime = c_fNeverTime;
    }
    // 4: the usable object's contextual action.
    if (!m_pUsableObject || int(m_pUsableObject->GetClassID()) == -1 || fPlayClock < m_fContextualActionTime)
    {
        ExtHideContextualAction();
    }
    else
    {
        // The usable object writes its answer into this pair: the action, then its value. One that
        // ignores the message leaves -1 and 0, and those are what gets shown.
        int32_t ai32Action[2] = {-1, 0};
        m_pUsableObject->MessageProc(c_u16MsgContextualAction, ai32Action);
        ExtShowContextualAction(ai32Action[0]);
        ExtRefreshContextualActionValue(uint32_t(ai32Action[1]));
    }
    // 5: the level.
    IKCommonGameManager::Update(a_pTime);
    // 6: the state step.
    uint8_t const u8Before = GetCurrentState();
    // The state is read after the level's update, so changes made by level logic are already in
    // the "before" value. The "after" value is the step's own result and does not follow the
    // request changes below, so the later tests judge only what the step did.
    uint8_t const u8After = m_oStates.Update(this, a_pTime);
    // 7: the requests the level logic left.
    if (m_u32RequestFlags & R5GMFlag::c_u32TheEndRequested)
    {
        // Requests wait in flags until the state step is over, so level logic never swaps the
        // state under a running step. When both are pending, the help's change is made last.
        ChangeState(eR5GMTheEnd);
        m_u32RequestFlags &= ~R5GMFlag::c_u32TheEndRequested;
    }
    if (m_u32RequestFlags & R5GMFlag::c_u32HelpRequested)
    {
        m_u32RequestFlags &= ~(R5GMFlag::c_u32HelpRequested | R5GMFlag::c_u32HelpHeld);
        ChangeState(eR5GMTipsBonusHelp);
    }
    // 8: play time, on the real clock.
    if (u8After == eR5GMInGame || u8After == eR5GMDead)
    {
        if (CKR5GameStructure* pStructure = GetR5GameStructure(); pStructure && a_pTime)
        {
            // Real time is used, so slowed or stopped play time does not distort the total; only
            // frames whose step ended in the in-game or dead state count.
            pStructure->m_fPlayTime += a_pTime->GetDelta(IKTime::eReal);
        }
    }
    // 9-10: the interfaces.
    ShowInGameInterfaces(m_fContextualActionTime <= fPlayClock);
    FUIUpdate();
    // 11: a death ended: the level again, from the current spawn point's sector.
    if (u8Before == eR5GMDead && u8After == eR5GMIdle)
    {
        CKGameSpawnPoint* pSpawnPoint = GetCurrentGameSpawnPoint();
        // Without a current spawn point, -2 is passed in place of a sector.
        RequestRestart(pSpawnPoint ? pSpawnPoint->m_i32Sector : -2);
    }
    // 12: the menu level's boot sequence.
    if (u8After == eR5GMIdle && IsMenuLevel())
    {
        // Each step of the sequence ends by going idle, and the state just left tells what
        // follows: language choice, then logos, then the press-start video. Idle reached from
        // another state starts nothing, and neither does idle outside the menu level.
        if (u8Before == eR5GMLanguageUI)
        {
            ChangeState(eR5GMLogos);
        }
        else if (u8Before == eR5GMLogos)
        {
            m_pNextVideo = m_pPressStartVideo;
            ChangeState(eR5GMVideo);
        }
    }
}

// ---- Messages -------------------------------------------------------------------------

unsigned CKR5GameManager::BaseMessageProc(unsigned short a_u16Id, void* a_pData)
{
    // The qualified name bypasses virtual dispatch; a plain call to MessageProc would come back to
    // this class and recurse.
    return IKCommonGameManager::MessageProc(a_u16Id, a_pData);
}

unsigned CKR5GameManager::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    // The level logic's messages reach the host by name before anything acts on them.
    uint8_t const u8Class = uint8_t(a_u16Id >> 8);
    // The high byte is the message's class and the low byte its number: 0x2670 splits into class
    // 0x26 and number 0x70.
    uint8_t const u8Number = uint8_t(a_u16Id & 0xFF);
    if (u8Class == 0x26)
    {
        // Class 0x26 messages with no name in the table still reach the host, under the name "!".
        KR5HostGameManagerMessage(R5GmGetInfoName(u8Number));
    }
    unsigned const uBase = BaseMessageProc(a_u16Id, a_pData);
    // A base result of 2 or 3 ends the message here and goes back unchanged. The host has been
    // told by then, so it also hears of messages this manager does not act on.
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    bool bHandled = true;
    switch (a_u16Id)
    {
    case 0x0500:
    {
        auto* pScene = static_cast<IKSerializable*>(a_pData);
        // The payload arrives untyped, so its kind is checked before the cast; a scene without
        // black bands leaves the interfaces alone.
        if (pScene && pScene->IsKindOfClass(CKCinematicScene::c_uIdent) &&
            static_cast<CKCinematicScene*>(pScene)->AreBlackBandsOn())
        {
            ShowInGameInterfaces(false);
            TipsBonusStop();
        }
        break;
    }
    case 0x0501: break;
    case 0x2300: FUIMessageProc(static_cast<IKSerializable*>(a_pData)); break;
    case 0x2501:
    {
        auto* pVideo = static_cast<IKSerializable*>(a_pData);
        // Videos drawn on a texture are part of the scenery and neither unlock anything nor hide
        // the interfaces.
        if (pVideo && pVideo->IsKindOfClass(IKVideo::c_uIdent) &&
            !(static_cast<IKVideo*>(pVideo)->m_ui32Flags & IKVideo::eFlagOnTexture))
        {
            if (CKR5GameStructure* pStructure = GetR5GameStructure())
            {
                // Unlocking happens in whatever state the video starts, while the interfaces are
                // hidden only during play.
                pStructure->SetVideoUnlocked(static_cast<IKVideo*>(pVideo));
            }
            if (GetCurrentState() == eR5GMInGame)
            {
                ShowInGameInterfaces(false);
                TipsBonusStop();
            }
        }
        break;
    }
    case 0x2502:
    {
        auto* pVideo = static_cast<IKSerializable*>(a_pData);
        if (GetCurrentState() == eR5GMInGame && pVideo && pVideo->IsKindOfClass(IKVideo::c_uIdent) &&
            !(static_cast<IKVideo*>(pVideo)->m_ui32Flags & IKVideo::eFlagOnTexture))
        {
            // The counterpart of 0x2501: after a full-screen video during play, the picture
            // returns through the fade.
            FadeIn();
        }
        break;
    }
    case 0x266a:
        if (CKR5GameStructure* pStructure = GetR5GameStructure())
        {
            // A message without a payload acquires combo 0, as the argument reader turns null into
            // 0.
            pStructure->SetComboAcquired(int(R5GmArgument(a_pData)), true);
        }
        break;
    case 0x266b: ExtShowMessageBox(c_uMsgBoxKindOk, 0, R5GmArgument(a_pData)); break;
    case 0x266c: ExtShowMessageBox(c_uMsgBoxKindYesNo, 1, R5GmArgument(a_pData)); break;
    case 0x266d: ExtBossShowHealth(); break;
    case 0x266e: ExtBossHideHealth(); break;
    // This and the help request only leave a flag; Update changes the state after its state step.
    // Raised during the level's update, the flag is served in the same frame.
    case 0x266f: m_u32RequestFlags |= R5GMFlag::c_u32TheEndRequested; break;
    case 0x2670: m_u32RequestFlags |= R5GMFlag::c_u32HelpRequested; break;
    case 0x2671: TipsBonusStop(); break;
    // Numbers 0x72 to 0x7b have no action here beyond the host's call but still count as handled.
    // So 0x2672 returns 0, while 0x267c returns 1 unless the base returned 0.
    default: bHandled = u8Class == 0x26 && u8Number > 0x71 && u8Number <= 0x7b; break;
    }
    return bHandled || uBase == 0 ? 0 : 1;
}

// ---- Game flow ---------------------------------------------------------------------------

void CKR5GameManager::LoadMenuOutGameLevel(EMenuOutGameOpeningState a_eState)
{
    // The opening is recorded even if no spawn point is found; in that case the next level and
    // sector keep their earlier values.
    m_eMenuOutGameOpeningState = a_eState;
    CKGameSpawnPoint* pSpawnPoint = m_pMenuOutGameState ? m_pMenuOutGameState->m_pSpawnPoint : nullptr;
    if (pSpawnPoint && pSpawnPoint->m_pStage)
    {
        m_i32NumNextLevel = pSpawnPoint->m_pStage->m_i32Level;
        m_i32InitialSector = pSpawnPoint->m_i32Sector;
    }
}

void CKR5GameManager::LoadAndStartChapter(unsigned int a_uChapter)
{
    if (a_uChapter < c_uChapterCount && m_apChapterStates[a_uChapter])
    {
        // The new game comes first, since the chapter's state is laid over it; in the other order
        // the reset would follow the chapter's data. A chapter out of range or without a state
        // skips both, and the current level starts as it is.
        NewGame();
        m_apChapterStates[a_uChapter]->ApplyToStructure();
    }
    StartCurrentLevel();
}

void CKR5GameManager::StartCurrentLevel()
{
    // Marks the title as passed, so the next arrival in the menu level goes to the opening state
    // instead of repeating the boot sequence.
    m_eMenuOutGameOpeningState = eMenuOpeningGame;
    ChangeState(eR5GMIdle);
    if (CKGameSpawnPoint* pSpawnPoint = GetCurrentGameSpawnPoint())
    {
        pSpawnPoint->MessageProc(eGameMessageSpawnGoTo, nullptr);  // 0x0203: current, and the next level and sector
    }
}

IKSerializable* CKR5GameManager::GetLoadingLevelVideo(int a_iLevel)
{
    // The unsigned counter is tested before it is lowered, so the loop runs from the last slot
    // down to 0 without wrapping. If two stages share a level number, the higher slot wins.
    for (unsigned u = c_uLevelStageCount; u-- > 0;)
    {
        CKR5GameStage const* pStage = m_apLevelStages[u];
        if (pStage && pStage->m_i32Level == a_iLevel)
        {
            // Only the menu slot has two videos: the boot one before the title has been passed,
            // and its ordinary loading video after that.
            return u == 0 && m_eMenuOutGameOpeningState == eMenuOpeningTitle ? m_pBootLoadingVideo
                                                                             : m_apLoadingVideos[u];
        }
    }
    return nullptr;
}

IKSerializable* CKR5GameManager::GetNextDemoVideo()
{
    if (m_vDemoVideos.m_u32Count == 0)
    {
        return nullptr;
    }
    // The index outlives the list it was used on, so it is brought back into range before the
    // access in case the list is now shorter.
    if (m_u8DemoVideoIndex >= m_vDemoVideos.m_u32Count)
    {
        m_u8DemoVideoIndex = 0;
    }
    IKVideo* pVideo = m_vDemoVideos[m_u8DemoVideoIndex];
    // The index moves on after the video has been taken and wraps at the end: with three videos,
    // index 2 returns the third and stores 0.
    m_u8DemoVideoIndex = uint8_t(m_u8DemoVideoIndex + 1u >= m_vDemoVideos.m_u32Count ? 0 : m_u8DemoVideoIndex + 1);
    return pVideo;
}

void CKR5GameManager::ExtActivateCameraSectorMode(unsigned char a_u8Mode)
{
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (pCamera && a_u8Mode < pCamera->m_u32NbModes)
    {
        pCamera->m_u32CurrentMode = a_u8Mode;
    }
}

// The camera follows the first leader, or the hook that controls it when the
// camera already follows that hook. True when the camera was already right.
bool CKR5GameManager::CheckAndRepairServiceCameraTargetedLeaf()
{
    IKGrpHero* pGroup = GetHeroGroup();
    IKHkHero* pLeader = GetFirstLeader();
    CSGLeaf* pLeaf = pLeader ? pLeader->GetSceneLeaf() : nullptr;
    if (!pGroup || !pLeaf)
    {
        // With no group, leader or leaf there is nothing to aim at, so this reports the camera as
        // right and changes nothing.
        return true;
    }
    IKSerializable* pController = pLeader->ExtGetExternController();
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (pController && pController->IsKindOfClass(eIdentIKHook) && pCamera)
    {
        CSGLeaf* pHookLeaf = static_cast<IKHook*>(pController)->GetSceneLeaf();
        // A hook that controls the leader may hold the camera; retargeting would pull it off that
        // hook. If the camera follows something else, the leader's leaf is used even while a hook
        // is in control.
        if (pHookLeaf && pCamera->GetTarget() == pHookLeaf)
        {
            return true;
        }
    }
    // Compared before the call below, which would otherwise make the answer true each time. The
    // target is set in either case, because the call also carries the listener.
    bool const bRight = pCamera && pCamera->GetTarget() == pLeaf;
    pGroup->ExtChangeCameraAndListenerTarget(pLeaf, false);
    return bRight;
}

void CKR5GameManager::CheatHurtBoss()
{
    IKBaseGroup* pBosses = m_pBossGroup && m_pBossGroup->IsKindOfClass(eIdentIKBaseGroup)
                               ? static_cast<IKBaseGroup*>(m_pBossGroup)
                               : nullptr;
    // Only the first hook of the group is tried. The dynamic cast gives null both for an empty
    // first entry and for a hook without the boss life interface.
    IKR5BossLife* pBoss = pBosses ? dynamic_cast<IKR5BossLife*>(*pBosses->GetHookList()) : nullptr;
    // A boss with no life points left is not sent back into its hurt state.
    if (pBoss && pBoss->GetCurrentLifePoint(0) != 0)
    {
        pBoss->ForceStateToHurt();
    }
}

// ---- Save slots ---------------------------------------------------------------------

void CKR5GameManager::FUIPostMessage(IKSerializable* a_pInterface, char const* a_szName)
{
    CKR5FlashInterface const* pInterface =
        a_pInterface && a_pInterface->IsKindOfClass(CKR5FlashInterface::c_uIdent)
            ? static_cast<CKR5FlashInterface*>(a_pInterface)
            : nullptr;
    // Null, an object of another kind or an interface whose UI is not valid simply drops the
    // message, so callers can pass their menu pointers unchecked.
    if (pInterface && pInterface->IsFlashUIValid())
    {
        pInterface->PostMessageOut(a_szName);
    }
}

void CKR5GameManager::StartSlotSelector(bool a_bLoad)
{
    if (a_bLoad)
    {
        FUIPostMessage(m_pFlashMenuOutGame, "BtnMainUI_StartLoading");
    }
    else if (m_pFlashMenuInGame && m_pFlashMenuInGame->m_pFlashUI && m_pFlashMenuInGame->m_pFlashUI->IsRunning())
    {
        FUIPostMessage(m_pFlashMenuInGame, "BtnSavingUI_RestartUI");
    }
    else
    {
        if (m_pFlashMenuInGame)
        {
            m_pFlashMenuInGame->StartInterface();
        }
        FUIPostMessage(m_pFlashMenuInGame, "BtnPauseUI_StartSavingUI");
        RequestPause();
    }
    ExtHideContextualAction();
    // -1 means no slot chosen yet, which is what keeps UpdateSlotSelector returning true. The
    // cancel flag is cleared with it, or a cancel left from an earlier selection would end this
    // one at once.
    m_i32SlotSelection = -1;
    m_u32RequestFlags &= ~R5GMFlag::c_u32SelectionCancelled;
}

bool CKR5GameManager::UpdateSlotSelector(bool, uint32_t* a_pu32Slot)
{
    if (a_pu32Slot)
    {
        *a_pu32Slot = uint32_t(m_i32SlotSelection);
    }
    FUIUpdate();
    if (m_u32RequestFlags & R5GMFlag::c_u32SelectionCancelled)
    {
        // A cancel is used up when it is seen, and ends the selection without a slot having been
        // picked.
        m_u32RequestFlags &= ~R5GMFlag::c_u32SelectionCancelled;
        return false;
    }
    return m_i32SlotSelection == -1;
}

void CKR5GameManager::StopSlotSelector(bool a_bLoad)
{
    // The loading page is closed by PostLoadGameFromMemcard, which knows whether the load
    // succeeded; only the saving page is closed here.
    if (!a_bLoad)
    {
        FUIPostMessage(m_pFlashMenuInGame, "BtnPauseUI_StopSaving");
    }
}

void CKR5GameManager::PostLoadGameFromMemcard(EMCReturnState a_eResult)
{
    if (a_eResult != eMCDone)
    {
        // A failed load leaves the menu where it was.
        FUIPostMessage(m_pFlashMenuOutGame, "BtnMainUI_StopLoading");
        return;
    }
    if (m_pFlashMenuOutGame)
    {
        // The restart precedes the message, so the menu receives the request for its game page in
        // its fresh state.
        m_pFlashMenuOutGame->Restart();
    }
    FUIPostMessage(m_pFlashMenuOutGame, "BtnMainUI_StartGameUI");
    m_eMenuOutGameOpeningState = eMenuOpeningGame;
}

void CKR5GameManager::PostSaveOptionsOnMemcard(EMCReturnState a_eResult)
{
    // Results 0 and 1 close the options page; from 2 upwards it stays open.
    if (int(a_eResult) < 2)
    {
        FUIPostMessage(FUIGetUIParent(), "BtnOptionsUI_Quit");
    }
}

IKSerializable* CKR5GameManager::FUIGetUIParent() const
{
    // The options page can belong to either menu, and the current state tells which one is in use.
    // In other states this returns null, which FUIPostMessage ignores.
    switch (GetCurrentState())
    {
    case eR5GMOpening:
    case eR5GMPostCardSouvenir: return m_pFlashMenuOutGame;
    case eR5GMPause:
    case eR5GMInGame:
    case eR5GMTheEnd: return m_pFlashMenuInGame;
    default: return nullptr;
    }
}

// ---- Leader power seam ------------------------------------------------------------------

// The level potion's activity; none without a potion group.
bool CKR5GameManager::IsPotionPowerOn() const
{
    IKR5LevelPotion const* pPotion = GetLevelPotion();
    return pPotion && pPotion->IsPotionActive();
}

// The first leader's fight flag word; a hero that keeps none ignores it.
void CKR5GameManager::SetLeaderFightFlags(uint32_t a_u32Bits)
{
    if (IKHkHero* pLeader = GetFirstLeader())
    {
        pLeader->ExtAddFightFlags(a_u32Bits);
    }
}

// The game manager's common behaviour: level changes, requests to the game
// loop, players and structure, and the default manager.
#include "K/KCore/IKGameManager.h"

#include "K/KBasic/CColor.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKPlayer.h"
#include "K/KCore/IKTime.h"

// Carries the game from one level to the next and passes start, pause and stop requests to the
// game loop. A level change is only noted in m_i32NumNextLevel; a later BasicUpdate unloads the
// old level, loads the new one and starts the clock again. The manager owns one array of players,
// where index 0 is the game being played and the others are save slots, and one game structure.
// Saving copies the structure into the active player and from there into the chosen slot, and
// loading goes the opposite way. BasicInitializeManager must succeed before players or structure
// can be used.
K_REGISTER_CLASS(CDefaultGameManager, 12, 49, 1);

namespace
{
// Null without yellow pages, without a graphic module, or when that module does not offer these
// services. Callers test for it, so the manager also runs with no graphics at all.
IKGraphicLoopServices* IKGameManagerServices()
{
    IKModule* pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<IKModule>() : nullptr;
    return dynamic_cast<IKGraphicLoopServices*>(pGraphic);
}

CKGameLoop* IKGameManagerLoop()
{
    return g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr;
}

CKLoadingManager* IKGameManagerLoading()
{
    return g_pYellowPages ? g_pYellowPages->GetLoadingManager<CKLoadingManager>() : nullptr;
}

CLocManager* IKGameManagerLoc()
{
    return g_pYellowPages ? g_pYellowPages->GetLocManager<CLocManager>() : nullptr;
}

// The game clock's state: running, paused or stopped (stopped without a clock).
int32_t IKGameManagerClock()
{
    CTimeManager* pTimes = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    IKTime* pTime = pTimes ? pTimes->GetTime() : nullptr;
    return pTime ? pTime->GetState() : IKTime::eStopped;
}
}  // namespace

// ---- Set-up and tear-down --------------------------------------------------------------

int IKGameManager::BasicInitializeManager()
{
    // -1 stands for no level, no pending level and no slot. The sector uses -2 instead, the value
    // RequestRestart takes as a wish to stay in the present sector.
    m_i32CurrentLevel = -1;
    m_i32NumNextLevel = -1;
    m_i32InitialSector = -2;
    for (IKSerializable*& rpObject : m_apLevelObjects)
    {
        rpObject = nullptr;
    }
    m_pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel<IKUpdatable>() : nullptr;
    m_i32CurrentSlot = -1;
    CKCoreFactory* pFactory = g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
    unsigned const uPlayerIdent = GetPlayerClassIndent();
    unsigned short u16Size = 0;
    // The factory makes all players as one block of the concrete class and reports the size of one
    // element, which GetPlayer later needs as its stride.
    IKBaseClass* pPlayers = pFactory ? pFactory->CreateArrayClass(KIdentType(uPlayerIdent), KIdentId(uPlayerIdent),
                                                                  c_uPlayerCount, &u16Size)
                                     : nullptr;
    m_pPlayers = dynamic_cast<IKPlayer*>(pPlayers);
    if (!m_pPlayers)
    {
        if (pPlayers)
        {
            // The block was made but its class is no player, so it goes back to the factory here;
            // m_pPlayers is null and nothing else would release it.
            pFactory->DeleteArrayClass(pPlayers);
        }
        return 0;
    }
    m_u16PlayerSize = u16Size;
    m_pGameStructure = KCreateClassAs<IKGameStructure>(GetGameStructureClassIdent());
    if (!m_pGameStructure)
    {
        // The players already exist at this point. Destroying them here means a failed set-up
        // leaves neither half behind.
        BasicDestroyManager();
        return 0;
    }
    m_pGameStructure->SetGameManager(this);
    return 1;
}

// Called on every unload of a level, a failed import's included: nothing the
// level's block gave the manager may outlive the level's memory.
void IKGameManager::BasicDestroy()
{
    for (IKSerializable*& rpObject : m_apLevelObjects)
    {
        rpObject = nullptr;
    }
    m_oTriggerStarter = CTriggerStarter{};
}

void IKGameManager::BasicDestroyManager()
{
    if (m_pPlayers)
    {
        if (CKCoreFactory* pFactory = g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr)
        {
            pFactory->DeleteArrayClass(m_pPlayers);
        }
        m_pPlayers = nullptr;
        m_u16PlayerSize = 0;
    }
    if (m_pGameStructure)
    {
        KDeleteClass(m_pGameStructure);
        m_pGameStructure = nullptr;
    }
}

IKPlayer* IKGameManager::GetPlayer(unsigned a_uIndex) const
{
    if (!m_pPlayers || a_uIndex >= c_uPlayerCount)
    {
        // An index past the end answers null, as does a manager without players, so callers can
        // pass an index derived from a slot number without checking it first.
        return nullptr;
    }
    // The array's elements are of the concrete class, m_u16PlayerSize bytes apart.
    return reinterpret_cast<IKPlayer*>(reinterpret_cast<char*>(m_pPlayers) + size_t(a_uIndex) * m_u16PlayerSize);
}

// Answers a request for objects by type and id with the ones this manager already owns, for the
// classes of which no second set may be made. The caller provides a_ppOut with room for a_uCount
// entries and does not become the owner of what is put there. False means that the class is not
// one of the manager's, or that more players are asked for than exist.
bool IKGameManager::FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                              IKSerializable**& a_ppOut)
{
    if (a_uType != 12 || !a_ppOut)
    {
        return false;
    }
    unsigned const uIdent = KMakeIdent(a_uType, a_uId);
    if (m_pPlayers && uIdent == GetPlayerClassIndent())
    {
        if (a_uCount > c_uPlayerCount)
        {
            return false;  // there are no more players than that
        }
        for (unsigned u = 0; u < a_uCount; ++u)
        {
            a_ppOut[u] = GetPlayer(u);
        }
        return true;
    }
    if (m_pGameStructure && uIdent == GetGameStructureClassIdent())
    {
        a_ppOut[0] = m_pGameStructure;
        return true;
    }
    return false;
}

// ---- Starting and changing levels ------------------------------------------------------

void IKGameManager::BasicStartGame()
{
    CKLoadingManager* pLoading = IKGameManagerLoading();
    CLocManager* pLoc = IKGameManagerLoc();
    if (pLoading)
    {
        // The texts of language 0 come first and stay in use when the system language is 0 or
        // unknown.
        pLoading->ImportKLocalizedDatas(0, eSerializationGlobalTexts, 0xFFFFFFFF);
        uint32_t const u32System = pLoc ? pLoc->GetLocSystemLanguage() : 0;
        if (u32System != 0)
        {
            if (CKCoreManager* pCore = g_pYellowPages->GetCoreManager())
            {
                // The texts just imported have to go before those of the system language take
                // their place.
                pCore->DestroyLocalizedData();
            }
            pLoading->ImportKLocalizedDatas(u32System, eSerializationGlobalTexts, 0xFFFFFFFF);
            // LoadNextLevel reads this value to choose the language of the level's own texts, so
            // it must be set before the first level is loaded.
            pLoc->m_ui32CurrentLanguage = u32System;
        }
    }
    // The result is not needed here: after a failure the number stays pending, and BasicUpdate
    // makes the next attempt.
    LoadNextLevel();
    ApplyDefaultOptions();
    RequestStart();
}

// Replaces the current level by the pending one and answers true only when the import succeeded.
// The pending number is cleared on success alone; after a failure it stays set, which is how
// BasicUpdate recognises the failure and tries again. The old level is unloaded before the import,
// so a failure leaves no level at all rather than the former one.
bool IKGameManager::LoadNextLevel()
{
    int32_t const i32Next = m_i32NumNextLevel;
    if (i32Next == -1)
    {
        return false;
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnLevelStartLoading(i32Next);
    }
    CKLoadingManager* pLoading = IKGameManagerLoading();
    // The second test catches a level that the loading manager holds although this manager has no
    // current number for it.
    if (m_i32CurrentLevel != -1 || (pLoading && pLoading->IsLevelLoaded()))
    {
        UnloadCurrentLevel();
    }
    IKGraphicLoopServices* pServices = IKGameManagerServices();
    if (pServices)
    {
        pServices->StartCurrentLoadingVideo(GetLoadingLevelVideo(i32Next));
        // From here on each way out has to call ProgressLoadingStop, the failing one included.
        pServices->ProgressLoadingStart();
    }
    // Levels travel as one byte: another number would load another level.
    int const iImported = pLoading && i32Next >= 0 && i32Next <= 255
                              ? K_Err(pLoading->ImportKLevel(static_cast<unsigned char>(i32Next)),
                                      "K_Err: CKYellowPages::GetLoadingManager()->ImportKLevel(m_i32NumNextLevel)")
                              : 0;
    if (iImported != 1)
    {
        if (pServices)
        {
            pServices->ProgressLoadingStop();
        }
        return false;
    }
    // The number has to be current before the level texts are imported further down, because it
    // selects them.
    m_i32CurrentLevel = i32Next;
    m_i32NumNextLevel = -1;
    if (auto* pLevel = g_pYellowPages->GetCurrentLevel<CKLevel>())
    {
        pLevel->LoadInitialSector(m_i32InitialSector);
    }
    // A chosen start sector counts for one load only; the next level begins without one.
    m_i32InitialSector = -2;
    CLocManager* pLoc = IKGameManagerLoc();
    pLoading->ImportKLocalizedDatas(pLoc ? pLoc->m_ui32CurrentLanguage : 0, eSerializationLevelTexts,
                                    static_cast<unsigned>(m_i32CurrentLevel));
    if (CKCoreManager* pCore = g_pYellowPages->GetCoreManager())
    {
        pCore->UpdateLocalizedData(false);
    }
    if (pServices)
    {
        pServices->ProgressLoadingStop();
    }
    return true;
}

// Brings the clock to a stop, then unloads the level. A paused clock is resumed first because the
// stop is only issued to a running one, and the state is read afresh for the second test so that a
// resumed clock is caught by it.
void IKGameManager::UnloadCurrentLevel()
{
    CKGameLoop* pLoop = IKGameManagerLoop();
    if (pLoop && IKGameManagerClock() == IKTime::ePaused)
    {
        pLoop->Resume();
    }
    if (pLoop && IKGameManagerClock() == IKTime::eRunning)
    {
        pLoop->Stop();
    }
    if (CKLoadingManager* pLoading = IKGameManagerLoading())
    {
        pLoading->UnloadKLevel();
    }
    m_i32CurrentLevel = -1;
}

void IKGameManager::BasicUpdate(IKTime* a_pTime)
{
    if (m_i32NumNextLevel != -1)
    {
        if (CKGameLoop* pLoop = IKGameManagerLoop())
        {
            pLoop->ModalLoop();
        }
        // Unloading the old level stopped the clock, and RequestStart acts only on a stopped
        // clock, so the two calls belong together in this order.
        LoadNextLevel();
        RequestStart();
    }
    // A level that failed to load is not run: what is left of it is gone, and
    // the next frame tries it again.
    bool const bLevelFailed = m_i32NumNextLevel != -1;
    // The clock may be running again after RequestStart even though the load failed, so its state
    // alone cannot decide whether there is a level to update.
    if (!bLevelFailed && a_pTime && a_pTime->GetState() == IKTime::eRunning)
    {
        if (auto* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel<CKLevel>() : nullptr)
        {
            pLevel->Update(a_pTime);
        }
    }
}

// Only records the wish, so it can be called from within the level's own update: the level is not
// unloaded until BasicUpdate runs again. The value 0xFFFFFFFF turns into -1 and thereby cancels a
// pending change.
void IKGameManager::BasicExitLevel(uint32_t a_u32Level)
{
    m_i32NumNextLevel = static_cast<int32_t>(a_u32Level);
    m_i32InitialSector = -2;
}

void IKGameManager::BasicExitGame()
{
    if (CKGameLoop* pLoop = IKGameManagerLoop())
    {
        pLoop->ExitGame();
    }
}

bool IKGameManager::LoopExitGame()
{
    CKGameLoop* pLoop = IKGameManagerLoop();
    if (pLoop && IKGameManagerClock() == IKTime::ePaused)
    {
        pLoop->Resume();
    }
    if (pLoop && IKGameManagerClock() == IKTime::eRunning)
    {
        pLoop->Stop();
    }
    if (IKGraphicLoopServices* pServices = IKGameManagerServices())
    {
        pServices->DisplayBlankScreen(g_opacBlack);
    }
    return true;
}

void IKGameManager::BasicNewGame()
{
    // Starts at 1 because player 0 is the active one, which is reset after the slots.
    for (unsigned u = 1; u < c_uPlayerCount; ++u)
    {
        if (IKPlayer* pSlot = GetPlayer(u))
        {
            pSlot->InitializeNewGame();
        }
    }
    if (IKPlayer* pActive = GetPlayer(0))
    {
        pActive->InitializeNewGame();
    }
}

void IKGameManager::UpdateInitialize()
{
    if (!m_pGameStructure)
    {
        return;
    }
    if (CKGameSpawnPoint* pSpawnPoint = m_pGameStructure->GetCurrentSpawnPoint())
    {
        pSpawnPoint->ApplyToLevel();
    }
    if (CKGameStage* pStage = m_pGameStructure->GetCurrentLevelGameStage())
    {
        pStage->StartCinematic();
    }
}

CKGameSpawnPoint* IKGameManager::GetCurrentGameSpawnPoint() const
{
    return m_pGameStructure ? m_pGameStructure->GetCurrentSpawnPoint() : nullptr;
}

// True means that nothing had to be done, which includes having no leader or no camera. False
// means that the camera followed something else and has just been turned to the leader.
bool IKGameManager::CheckAndRepairServiceCameraTargetedLeaf()
{
    CSGLeaf* pLeader = GetLeaderLeaf();
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (!pLeader || !pCamera || pCamera->GetTarget() == pLeader)
    {
        return true;
    }
    pCamera->SetTarget(pLeader, 1.0f, false);
    return false;
}

// ---- Requests to the game loop ---------------------------------------------------------

void IKGameManager::Start()
{
    if (m_pGameStructure)
    {
        m_pGameStructure->ApplyGameStateToLevel();
    }
}

void IKGameManager::Restart()
{
    if (m_pGameStructure)
    {
        m_pGameStructure->ApplyGameStateToLevel();
    }
}

void IKGameManager::RequestStart()
{
    CKGameLoop* pLoop = IKGameManagerLoop();
    // Only a stopped clock is started; a paused one is left to RequestResume. With no clock the
    // state reads as stopped, so the loop is still started.
    if (!pLoop || IKGameManagerClock() != IKTime::eStopped)
    {
        return;
    }
    pLoop->SetDefaultState(false);
    pLoop->Start();
    m_pSpawnPointToSave = nullptr;
    // Save, load and option requests made before the start are dropped together with the spawn
    // point to save, so none of them is carried into the new run. Other request bits survive.
    m_u32RequestFlags &= ~(c_u32RequestSaveGame | c_u32RequestLoadGame | c_u32RequestSaveOptions);
}

// Restarts the level, in another sector if one is given. Unlike RequestStart it does not look at
// the clock, so it also works on a running or paused game. The sector is changed before the loop
// restarts, so the restart already finds the new one in place.
void IKGameManager::RequestRestart(int a_iSector)
{
    if (a_iSector != -2)
    {
        if (auto* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel<CKLevel>() : nullptr)
        {
            pLevel->ChangeSector(a_iSector, true);
        }
    }
    if (CKGameLoop* pLoop = IKGameManagerLoop())
    {
        pLoop->SetDefaultState(true);
        pLoop->Restart();
    }
    m_oTriggerStarter.Activate();
    m_pSpawnPointToSave = nullptr;
    m_u32RequestFlags &= ~(c_u32RequestSaveGame | c_u32RequestLoadGame | c_u32RequestSaveOptions);
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnRestart();
    }
}

void IKGameManager::RequestPause()
{
    CKGameLoop* pLoop = IKGameManagerLoop();
    if (pLoop && IKGameManagerClock() == IKTime::eRunning)
    {
        pLoop->Pause();
    }
}

void IKGameManager::RequestResume()
{
    CKGameLoop* pLoop = IKGameManagerLoop();
    if (pLoop && IKGameManagerClock() == IKTime::ePaused)
    {
        pLoop->Resume();
    }
}

void IKGameManager::RequestStop()
{
    CKGameLoop* pLoop = IKGameManagerLoop();
    if (pLoop && IKGameManagerClock() == IKTime::eRunning)
    {
        pLoop->Stop();
    }
}

// ---- Serialization ---------------------------------------------------------------------

int IKGameManager::BasicRecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationActivePlayer && a_eType != eSerializationSaveSlots &&
        a_eType != eSerializationOptions)
    {
        return 1;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    IKPlayer* pActive = GetPlayer(0);
    if (pActive)
    {
        // This has to come before the copy into a slot below: the slot takes its data from the
        // active player, which must already hold the present state of the structure.
        pActive->CopyGameStructure();
    }
    if (a_eType == eSerializationActivePlayer && pActive)
    {
        pActive->RecursiveRegistration(a_eType);
    }
    if (a_eType == eSerializationSaveSlots)
    {
        // Slot numbers start at 0 but slots begin at player 1, so current slot 2 is player 3. With
        // no slot chosen the number is -1, which no player matches, and no stored game is
        // overwritten.
        for (unsigned u = 1; u < c_uPlayerCount; ++u)
        {
            IKPlayer* pSlot = GetPlayer(u);
            if (!pSlot)
            {
                continue;
            }
            // Only the slot saved into takes the game played; the others
            // keep the games they hold, which the save writes back as they were.
            if (static_cast<int32_t>(u) - 1 == m_i32CurrentSlot)
            {
                // pActive needs no test of its own: it comes from the same array as pSlot, so one
                // is null only when the other is.
                pSlot->CopyPlayerGameData(pActive);
                pSlot->m_u8InUse = 1;
            }
            pSlot->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

// Only the options hold data of the manager itself, the 4 bytes of the language in use; other
// kinds succeed without writing. BasicLoad reads the same 4 bytes back, so both have to change
// together.
int IKGameManager::BasicSave(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationOptions)
    {
        return 1;
    }
    CLocManager* pLoc = IKGameManagerLoc();
    uint32_t const u32Language = pLoc ? pLoc->m_ui32CurrentLanguage : 0;
    return a_pFile->Write(&u32Language, 4) == 4 ? 1 : 0;
}

int IKGameManager::BasicLoad(IKFile* a_pFile, ESerializationType a_eType)
{
    switch (a_eType)
    {
    case eSerializationLevel:
        // The order follows the file: five references, then the trigger starter. If the references
        // fail, the starter is not read, since the position would be wrong for it.
        return KReadReferences(a_pFile, m_apLevelObjects, 5) && m_oTriggerStarter.Load(a_pFile, a_eType) == 1 ? 1 : 0;
    case eSerializationGame:
        // The level number of a saved game goes straight into the pending level, so loading a game
        // is enough to make the next BasicUpdate change to that level.
        if (!KFileReadExact(a_pFile, &m_i32NumNextLevel, 4))
        {
            return 0;
        }
        m_i32OptionsLanguage = -1;
        return 1;
    // The language is only kept here and not applied to the localisation manager; -1 means that no
    // options were read since the last game load.
    case eSerializationOptions: return KFileReadExact(a_pFile, &m_i32OptionsLanguage, 4) ? 1 : 0;
    default: return 1;
    }
}

int IKGameManager::BasicPostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        return m_oTriggerStarter.PostLoad(a_eType);
    }
    // The reverse of the copy made when saving: the chosen slot goes into the active player, then
    // the active player's state into the structure. The slots must be loaded by then, and without
    // a chosen slot the game being played is left as it is.
    if (a_eType == eSerializationSaveSlots && m_i32CurrentSlot >= 0)
    {
        IKPlayer* pActive = GetPlayer(0);
        IKPlayer* pSlot = GetPlayer(static_cast<unsigned>(m_i32CurrentSlot) + 1);
        if (pActive && pSlot)
        {
            pActive->CopyPlayerGameData(pSlot);
            // The state is applied after the copy, as it would otherwise bring back the game
            // played before the load.
            if (pActive->m_pGameState)
            {
                pActive->m_pGameState->ApplyToStructure();
            }
        }
    }
    return 1;
}

// ---- The default manager ---------------------------------------------------------------

// The cinematic service's type information lives in its own library, above
// the core, which programs of the core alone do not link: the call through the
// yellow pages skips the sanitizer's dynamic type check.
__attribute__((no_sanitize("vptr"))) void CDefaultGameManager::Start()
{
    // The base applies the game state to the level first; the input settings then return to
    // configuration 0 in each service that is present.
    IKGameManager::Start();
    if (IKGraphicLoopServices* pServices = IKGameManagerServices())
    {
        pServices->ActivateMappingConfig(0);
    }
    if (CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
    {
        pCamera->SetInputConfig(0);
    }
    if (CKSrvCinematic* pCinematics = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr)
    {
        pCinematics->SetInputConfig(0);
    }
}

void CDefaultGameManager::StartGame()
{
    OnBootDoMCDisplayMessage();
    BasicStartGame();
}

// The default manager offers no slot selection: it answers false and reports 0xFFFFFFFF, which
// read as a signed number is the -1 used for no slot. A caller that does not want the slot may
// pass null.
bool CDefaultGameManager::UpdateSlotSelector(bool, uint32_t* a_pu32Slot)
{
    if (a_pu32Slot)
    {
        *a_pu32Slot = 0xFFFFFFFF;
    }
    return false;
}

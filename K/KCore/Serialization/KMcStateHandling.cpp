// The memory-card state machine. On a card that holds no project and opens
// no file (this platform's) a check ends with 1, a boot load of the options
// with 2, and any other load or save with 1.
#include "K/KCore/Serialization/KMcStateHandling.h"

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CIMCManager.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKLoadingInterfaces.h"

// Runs one memory-card check, load or save to its end inside StartOperations, through a table of
// state functions. Each takes enter, update and exit events, and what it returns on update is the
// index of the next state. A load or save goes through initialization, card checking, opening,
// operating and closing to success or failure, then ending; a check goes from card checking
// straight to success or failure. The states share the open file, the result and m_bRunning
// through SMcStatesParams, and the one global engine is reset after every run.
SMcStateEngine g_cMcStateEngine;
// Indexed by the eMc constants below, so both must keep the same order: McFailure sits at 6, as
// eMcFailure says.
KMcStateFunc const g_aMcStateFuncs[8] = {McInitialization, McCardChecking, McPreOperate, McOperate,
                                         McPostOperate,    McSuccess,      McFailure,    McEnding};

namespace
{
constexpr uint8_t eMcInitialization = 0;
constexpr uint8_t eMcCardChecking = 1;
constexpr uint8_t eMcPreOperate = 2;
constexpr uint8_t eMcOperate = 3;
constexpr uint8_t eMcPostOperate = 4;
constexpr uint8_t eMcSuccess = 5;
constexpr uint8_t eMcFailure = 6;
constexpr uint8_t eMcEnding = 7;

uint8_t KMcFail(SMcStatesParams* a_pParams, uint32_t a_u32Result)
{
    a_pParams->m_u32Result = a_u32Result;
    return eMcFailure;
}

// The passes of the operation, in file order: options, then the active player and the slots.
template <class F>
bool KMcEachPass(SMcStatesParams const* a_pParams, F&& a_fPass)
{
    // The first pass that fails stops the rest. With neither options nor game asked for, no pass
    // runs and the answer is true.
    if (a_pParams->m_bOptions && !a_fPass(eSerializationOptions))
    {
        return false;
    }
    return !a_pParams->m_bGame || (a_fPass(eSerializationActivePlayer) && a_fPass(eSerializationSaveSlots));
}
}  // namespace

uint32_t KMcNeededFreeSpaceKB()
{
    uint32_t const u32Bytes = g_ui32GameFileSize + g_ui32OptionFileSize + 5 * g_ui32NbLevels * g_ui32SingleLevelFileSize;
    // Rounds up to whole KB, then up to a multiple of ten: 100000 bytes give 101025 >> 10 = 98,
    // then 107 / 10 * 10 = 100.
    return (((u32Bytes + 1025) >> 10) + 9) / 10 * 10;
}

uint8_t McInitialization(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t)
{
    switch (a_eEvent)
    {
    case eStateEnter:
        a_pParams->m_u32Step = 0;
        a_pParams->m_u32Error = 0;
        a_pParams->m_u32Progress = 0;
        a_pParams->m_u32Retries = 9;
        // Must be set on enter, because the loop in StartOperations tests it before the first
        // update.
        a_pParams->m_bRunning = true;
        a_pParams->m_bFreeSpaceAsked = a_pParams->m_bNeedFreeSpace;
        // Stays set once any run with these parameters needed free space, while the flag above
        // tells of this run only.
        a_pParams->m_bAnyFreeSpaceAsked = a_pParams->m_bAnyFreeSpaceAsked || a_pParams->m_bNeedFreeSpace;
        a_pParams->m_i32FoundSlot = -1;
        if (a_pParams->m_pMCManager)
        {
            a_pParams->m_pMCManager->ResetValidationCount();
        }
        return c_u8NoMcState;
    case eStateUpdate: return eMcCardChecking;
    default: return c_u8NoMcState;
    }
}

uint8_t McCardChecking(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent != eStateUpdate)
    {
        return c_u8NoMcState;
    }
    CIMCManager* pCard = a_pParams->m_pMCManager;
    if (!pCard || !pCard->CheckStillCardInserted())
    {
        return KMcFail(a_pParams, eMCNoCard);
    }
    if (!pCard->CheckFormat() || !pCard->CheckIntegrity())
    {
        return KMcFail(a_pParams, 6);
    }
    if (a_pParams->m_eOperation == eMcOperationCheck)
    {
        // A usable save needs a project on the card.
        return pCard->ProjectExist() ? eMcSuccess : KMcFail(a_pParams, eMCNoSave);
    }
    // A save may go on without a project; only a load needs one already there.
    if (a_pParams->m_eOperation == eMcOperationLoad && !pCard->ProjectExist())
    {
        return KMcFail(a_pParams, a_pParams->m_bBoot ? eMCNoProject : eMCNoSave);
    }
    return eMcPreOperate;
}

uint8_t McPreOperate(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent != eStateUpdate)
    {
        return c_u8NoMcState;
    }
    bool const bSave = a_pParams->m_eOperation == eMcOperationSave;
    CFileIOManager* pFiles = a_pParams->m_pFileManager;
    // The file stays in the parameters for McOperate to use and McPostOperate to close.
    a_pParams->m_pFile =
        pFiles ? pFiles->OpenFile("save", bSave ? IKFile::eOpenWriteNoStream : IKFile::eOpenReadNoStream,
                                  CFileIOManager::eFileMemoryCard, CFileIOManager::ePathUnchanged, false,
                                  static_cast<int>(a_pParams->m_au32Geometry[6]), nullptr)
               : nullptr;
    return a_pParams->m_pFile ? eMcOperate : KMcFail(a_pParams, eMCNoSave);
}

uint8_t McOperate(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent != eStateUpdate)
    {
        return c_u8NoMcState;
    }
    IKFile* pFile = a_pParams->m_pFile;
    bool bDone;
    if (a_pParams->m_eOperation == eMcOperationSave)
    {
        IKSavingInterfaces* pSaving = a_pParams->m_pSavingInterface;
        bDone = pSaving && KMcEachPass(a_pParams, [&](ESerializationType a_ePass) {
                    return pSaving->ExportMemoryCard(pFile, a_ePass, 0) == 1;
                });
    }
    else
    {
        CKLoadingManager* pLoading = a_pParams->m_pLoadingManager;
        bDone = pLoading && KMcEachPass(a_pParams, [&](ESerializationType a_ePass) {
                    return pLoading->ImportMemoryCard(pFile, a_ePass, 0) == 1;
                });
    }
    // A failed pass goes on to McPostOperate too, so that the file gets closed.
    a_pParams->m_u32Result = bDone ? eMCDone : eMCNoSave;
    return eMcPostOperate;
}

uint8_t McPostOperate(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent != eStateUpdate)
    {
        return c_u8NoMcState;
    }
    if (a_pParams->m_pFile)
    {
        int const iClosed = a_pParams->m_pFileManager->CloseFile(a_pParams->m_pFile);
        // Cleared so that StartOperations does not close the file a second time.
        a_pParams->m_pFile = nullptr;
        // A failed close turns a finished operation into a failed one; an earlier failure keeps
        // its result.
        if (iClosed != 0 && a_pParams->m_u32Result == eMCDone)
        {
            a_pParams->m_u32Result = eMCNoSave;
        }
    }
    return a_pParams->m_u32Result == eMCDone ? eMcSuccess : eMcFailure;
}

uint8_t McSuccess(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent == eStateEnter)
    {
        // A check comes here straight from McCardChecking, with the result still at the eMCNoSave
        // that StartOperations set.
        a_pParams->m_u32Result = eMCDone;
    }
    return a_eEvent == eStateUpdate ? eMcEnding : c_u8NoMcState;
}

uint8_t McFailure(SMcStatesParams*, STATE_EVENT a_eEvent, uint8_t)
{
    return a_eEvent == eStateUpdate ? eMcEnding : c_u8NoMcState;
}

uint8_t McEnding(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent == eStateEnter)
    {
        // Cleared on enter, so the loop stops before this state gets an update.
        a_pParams->m_bRunning = false;
    }
    return c_u8NoMcState;
}

uint32_t StartOperations(SMcStatesParams* a_pParams)
{
    // Without the pages every lookup below gives null, and McCardChecking then fails the run with
    // eMCNoCard.
    CKYellowPages* pPages = g_pYellowPages;
    a_pParams->m_pFileManager = pPages ? pPages->GetFileIOManager() : nullptr;
    a_pParams->m_pMCManager = a_pParams->m_pFileManager ? a_pParams->m_pFileManager->GetMCManager() : nullptr;
    a_pParams->m_pSavingInterface = pPages ? pPages->GetSavingInterface() : nullptr;
    a_pParams->m_pLoadingManager = pPages ? pPages->GetLoadingManager<CKLoadingManager>() : nullptr;
    a_pParams->m_pGameManager = pPages ? pPages->GetKGameManager() : nullptr;
    a_pParams->m_pMessageBox =
        pPages ? dynamic_cast<IKGraphicLoopServices*>(pPages->GetGraphicModule<IKModule>()) : nullptr;
    if (a_pParams->m_bNeedFreeSpace)
    {
        if (CLocManager* pLoc = pPages ? pPages->GetLocManager<CLocManager>() : nullptr)
        {
            pLoc->SetVarValue("TRC_MC_NEED_FREE_SPACE", KMcNeededFreeSpaceKB());
        }
    }
    uint32_t u32At = g_ui32GameFileSize + 2 + g_ui32OptionFileSize;
    a_pParams->m_au32Geometry[0] = g_ui32GameFileSize + 1;
    a_pParams->m_au32Geometry[1] = g_ui32GameFileSize + 2;
    // With a game size of 100, an options size of 20 and 50 bytes of levels per step, the seven
    // entries are 101, 102, 122, 172, 222, 272 and 322.
    for (uint32_t u = 2; u < 7; ++u, u32At += g_ui32NbLevels * g_ui32SingleLevelFileSize)
    {
        a_pParams->m_au32Geometry[u] = u32At;
    }

    SMcStateEngine& rEngine = g_cMcStateEngine;
    for (uint32_t u = 0; u < 8; ++u)
    {
        rEngine.m_apfStates[u] = g_aMcStateFuncs[u];
    }
    rEngine.m_u32Count = 8;
    // A state still current in the shared engine gets its exit before the new run takes over.
    if (rEngine.m_u8Current != c_u8NoMcState)
    {
        rEngine.m_apfStates[rEngine.m_u8Current](a_pParams, eStateExit, 0);
    }
    rEngine.m_u8Current = 0;
    a_pParams->m_u32Result = eMCNoSave;
    rEngine.m_apfStates[0](a_pParams, eStateEnter, c_u8NoMcState);

    CKTrcManager* pTrc = pPages ? pPages->GetTrcManager() : nullptr;
    // The flag is kept here, held at 0 while the states run and put back after the loop.
    uint8_t const u8Enabled = pTrc ? pTrc->m_u8EnableA : 0;
    if (pTrc)
    {
        pTrc->m_u8EnableA = 0;
    }
    // A state that leads nowhere while the operation still runs would loop for ever: it ends the run.
    while (a_pParams->m_bRunning && rEngine.m_u8Current < rEngine.m_u32Count)
    {
        uint8_t const u8Current = rEngine.m_u8Current;
        uint8_t const u8Next = rEngine.m_apfStates[u8Current](a_pParams, eStateUpdate, u8Current);
        // A state that returns its own index stays current and is updated again, with no exit or
        // enter.
        if (u8Next == u8Current)
        {
            continue;
        }
        rEngine.m_apfStates[u8Current](a_pParams, eStateExit, u8Next);
        rEngine.m_u8Current = u8Next;
        // An index outside the table has no function to enter, and the loop condition then ends
        // the run.
        if (u8Next < rEngine.m_u32Count)
        {
            rEngine.m_apfStates[u8Next](a_pParams, eStateEnter, u8Current);
        }
    }
    if (pTrc)
    {
        pTrc->m_u8EnableA = u8Enabled;
    }
    // Closes a file left open by a run that stopped before McPostOperate.
    if (a_pParams->m_pFile && a_pParams->m_pFileManager)
    {
        a_pParams->m_pFileManager->CloseFile(a_pParams->m_pFile);
        a_pParams->m_pFile = nullptr;
    }
    rEngine = SMcStateEngine();
    return a_pParams->m_u32Result;
}

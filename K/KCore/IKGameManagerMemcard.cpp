// The game manager's memory-card operations: the boot check, saving and
// loading the game data and the options, with their prompts and the slot
// selector.
#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CIMCManager.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKPlayer.h"
#include "K/KCore/Serialization/KMcStateHandling.h"

namespace
{
constexpr uint32_t c_u32PromptNoCard = 0x4000013B;
constexpr uint32_t c_au32PromptUnusableCard[3] = {0x40000135, 0x4000013C, 0x40000134};  // results 4, 5, 6
constexpr uint32_t c_u32PromptRetry = 0x40000178;
constexpr uint32_t c_u32PromptCardRemoved = 0x4000012F;
// Also the default answer of the retry prompt. With no graphic services to show it, asking counts
// as giving up, so the retry loops end instead of spinning.
constexpr int c_iAnswerGiveUp = 5;
constexpr int c_iAnswerClosedByItself = 7;

CIMCManager* IKGameManagerCard()
{
    CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    return pFiles ? pFiles->GetMCManager() : nullptr;
}

bool IKGameManagerCardInserted()
{
    CIMCManager* pCard = IKGameManagerCard();
    return pCard && pCard->CheckStillCardInserted();
}

bool IKGameManagerCardRemoved()
{
    CIMCManager* pCard = IKGameManagerCard();
    return !pCard || pCard->CheckStillNoCardInserted();
}

// Shows a modal prompt through the graphic module and returns its answer. When that module is
// absent or does not offer the loop services, a_iDefault comes back at once, so each caller picks
// a default that ends its own loop.
int IKGameManagerAsk(uint32_t a_u32TextId, int a_iCombine, int a_iDefault, bool (*a_pfClose)())
{
    IKModule* pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<IKModule>() : nullptr;
    auto* pServices = dynamic_cast<IKGraphicLoopServices*>(pGraphic);
    return pServices ? pServices->ModalPromptMessage(a_u32TextId, a_iCombine, a_iDefault, a_pfClose, 1.0f)
                     : a_iDefault;
}

// A slot of -1 goes with the operations that touch no game slot: the check and the options-only
// load and save.
int IKGameManagerRun(EMcOperation a_eOperation, bool a_bOptions, bool a_bGame, int32_t a_i32Slot, bool a_bBoot)
{
    SMcStatesParams oParams;
    oParams.m_eOperation = a_eOperation;
    oParams.m_bOptions = a_bOptions;
    oParams.m_bGame = a_bGame;
    oParams.m_i32Slot = a_i32Slot;
    oParams.m_bBoot = a_bBoot;
    return static_cast<int>(StartOperations(&oParams));
}

// Runs one modal turn of the game loop while a slot selector is open. It does nothing when there
// is no game loop.
void IKGameManagerModalFrame()
{
    if (CKGameLoop* pLoop = g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr)
    {
        pLoop->ModalLoop();
    }
}
}  // namespace

int IKGameManager::AskToRetry()
{
    return IKGameManagerAsk(c_u32PromptRetry, 3, c_iAnswerGiveUp, nullptr);
}

void IKGameManager::ApplyDefaultOptionsNow()
{
    // The reset comes before the virtual call, so a derived manager may choose a language there
    // and have it kept.
    m_i32OptionsLanguage = -1;
    ApplyDefaultOptions();
}

int IKGameManager::OnBootDoMCOperation()
{
    m_i32BootMCResult = IKGameManagerRun(eMcOperationLoad, true, false, -1, true);
    return m_i32BootMCResult;
}

// Loads the options until a pass settles the matter. Only a prompt that closed by itself leads to
// another pass: with result 3 the prompt closes when a card goes in, answers 7, and the load runs
// again. Any other answer goes on with the default options.
void IKGameManager::OnBootDoMCDisplayMessage()
{
    for (;;)
    {
        int iResult = OnBootDoMCOperation();
        bool const bInserted = IKGameManagerCardInserted();
        if (iResult == eMCDone && bInserted)
        {
            break;
        }
        if ((iResult == eMCNoProject || iResult == c_iAnswerClosedByItself) && bInserted)
        {
            ApplyDefaultOptionsNow();
            break;
        }
        if (iResult == eMCDone || iResult == eMCNoProject || iResult == c_iAnswerClosedByItself)
        {
            // Result 0 with the card gone becomes 3 here, so the player gets the no-card prompt.
            // m_i32BootMCResult keeps the raw 0.
            iResult = eMCNoCard;  // the card went in the meantime
        }
        int iAnswer;
        if (iResult == eMCNoCard)
        {
            iAnswer = IKGameManagerAsk(c_u32PromptNoCard, 1, 0, IKGameManagerCardInserted);
        }
        else if (iResult >= 4 && iResult <= 6)
        {
            // Result 4 takes entry 0 of the table, 6 takes entry 2. This prompt waits for the card
            // to be taken out, where the no-card prompt waits for one to be put in.
            iAnswer = IKGameManagerAsk(c_au32PromptUnusableCard[iResult - 4], 1, 0, IKGameManagerCardRemoved);
        }
        else
        {
            ApplyDefaultOptionsNow();
            break;
        }
        // Done before the answer is tested, so a further pass loads over the defaults and not over
        // leftovers of the failed load.
        ApplyDefaultOptionsNow();
        if (iAnswer != c_iAnswerClosedByItself)
        {
            break;
        }
    }
    // Still -1 means that no language was set, and the current one stays.
    if (m_i32OptionsLanguage != -1)
    {
        if (CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr)
        {
            pCore->ChangeCurrentLanguage(static_cast<uint32_t>(m_i32OptionsLanguage), false);
        }
    }
}

void IKGameManager::SaveGameOnMemcard(CKGameSpawnPoint* a_pSpawnPoint)
{
    // Only the latest request counts, as a second one replaces the spawn point. The pointer is
    // kept, not copied, so the spawn point must live until the save is made.
    m_pSpawnPointToSave = a_pSpawnPoint;
    m_u32RequestFlags |= c_u32RequestSaveGame;
}

bool IKGameManager::ForceDirectSaveGameOnMemcard(CKGameSpawnPoint* a_pSpawnPoint)
{
    m_pSpawnPointToSave = a_pSpawnPoint;
    return InternSaveGameOnMemcard();
}

bool IKGameManager::InternSaveGameOnMemcard()
{
    PreSaveGameOnMemcard();
    CKGameSpawnPoint* pRemembered = m_pGameStructure ? m_pGameStructure->GetCurrentSpawnPoint() : nullptr;
    if (m_pGameStructure)
    {
        // The spawn point has to be current before the export, so that the game structure holds it
        // while the data is saved. A failed save puts the former one back below.
        m_pGameStructure->SetCurrentSpawnPoint(m_pSpawnPointToSave);
    }
    int iResult;
    for (;;)
    {
        iResult = ExportMCFiles(true, true, true);
        // Results 0, 1 and 3 end the loop unasked; 2 and anything from 4 up offer a retry.
        // ExportMCFiles returns 1 once the player has given up there, so the question is not put
        // twice.
        if ((iResult != eMCNoProject && iResult <= eMCNoCard) || AskToRetry() == c_iAnswerGiveUp)
        {
            break;
        }
    }
    // The hook runs before the spawn point is put back, so after a failure it still sees the one
    // meant for the save.
    PostSaveGameOnMemcard(static_cast<EMCReturnState>(iResult));
    if (iResult != eMCDone && m_pGameStructure)
    {
        m_pGameStructure->SetCurrentSpawnPoint(pRemembered);
    }
    return iResult == eMCDone;
}

bool IKGameManager::InternLoadGameFromMemcard()
{
    PreLoadGameFromMemcard();
    int const iResult = ImportMCFiles(false, true, true);
    PostLoadGameFromMemcard(static_cast<EMCReturnState>(iResult));
    return iResult == eMCDone;
}

bool IKGameManager::InternSaveOptionsOnMemcard()
{
    PreSaveOptionsOnMemcard();
    int const iResult = ExportMCFiles(true, false, true);
    PostSaveOptionsOnMemcard(static_cast<EMCReturnState>(iResult));
    return iResult == eMCDone;
}

// Options alone are saved directly, with no check or slot choice. A game save checks the card,
// lets the player pick a slot, then saves to it.
int IKGameManager::ExportMCFiles(bool a_bOptions, bool a_bGame, bool)
{
    if (!a_bGame)
    {
        return IKGameManagerRun(eMcOperationSave, a_bOptions, false, -1, false);
    }
    for (;;)  // the whole export, again after a removed card or a retry result
    {
        int iResult = IKGameManagerRun(eMcOperationCheck, false, false, -1, false);
        if (iResult == eMCNoProject)
        {
            // With no save project on the card, the five slots in memory cannot match anything
            // there, so they are marked free before the selector opens. Index 0, the active
            // player, is left alone.
            for (unsigned u = 1; u < c_uPlayerCount; ++u)
            {
                if (IKPlayer* pSlot = GetPlayer(u))
                {
                    pSlot->m_u8InUse = 0;
                }
            }
        }
        else if (iResult == 4)
        {
            if (AskToRetry() == c_iAnswerGiveUp)
            {
                return eMCNoSave;
            }
            continue;
        }
        else if (iResult == eMCNoSave || iResult == eMCNoCard || iResult == 6)
        {
            return eMCNoCard;
        }
        StartSlotSelector(false);
        // All bits set means no slot chosen; the selector writes the choice here.
        uint32_t u32Slot = 0xFFFFFFFF;
        bool bRestart = false;
        for (;;)
        {
            bool bRemoved = false;
            // True means that the selector is still open. Each turn runs a frame and then looks
            // for a removed card.
            while (UpdateSlotSelector(false, &u32Slot))
            {
                IKGameManagerModalFrame();
                if (CIMCManager* pCard = IKGameManagerCard(); pCard && pCard->CardRemovedDuringProccess())
                {
                    bRemoved = true;
                    break;
                }
            }
            if (bRemoved)
            {
                IKGameManagerAsk(c_u32PromptCardRemoved, 1, 0, nullptr);
                if (AskToRetry() == c_iAnswerGiveUp)
                {
                    StopSlotSelector(false);
                    m_i32CurrentSlot = -1;
                    return eMCNoSave;
                }
                // Leaves both loops by way of StopSlotSelector, then starts again from the card
                // check, since another card may be in by then.
                bRestart = true;
                break;
            }
            if (u32Slot != 0xFFFFFFFF)
            {
                break;
            }
            // The selector closed without a choice. Unless the player gives up, the inner loop
            // polls it again without a new StartSlotSelector.
            if (AskToRetry() == c_iAnswerGiveUp)
            {
                StopSlotSelector(false);
                m_i32CurrentSlot = -1;
                return eMCNoSave;
            }
        }
        StopSlotSelector(false);
        if (bRestart)
        {
            continue;
        }
        m_i32CurrentSlot = static_cast<int32_t>(u32Slot);
        iResult = IKGameManagerRun(eMcOperationSave, a_bOptions, true, m_i32CurrentSlot, false);
        // The slot is current only while the save runs. On result 8 the player chooses again after
        // a new check.
        m_i32CurrentSlot = -1;
        if (iResult != eMCRetry)
        {
            return iResult;
        }
    }
}

int IKGameManager::ImportMCFiles(bool a_bOptions, bool a_bGame, bool)
{
    if (!a_bGame)
    {
        return IKGameManagerRun(eMcOperationLoad, a_bOptions, false, -1, false);
    }
    for (;;)
    {
        IKGameManagerModalFrame();
        int iResult = IKGameManagerRun(eMcOperationCheck, false, false, -1, false);
        // Unlike the export, a load needs an existing project, so result 2 ends it here too, and
        // no retry is offered.
        if (iResult != eMCDone)
        {
            return iResult;
        }
        StartSlotSelector(true);
        uint32_t u32Slot = 0xFFFFFFFF;
        while (UpdateSlotSelector(true, &u32Slot))
        {
            IKGameManagerModalFrame();
            if (CIMCManager* pCard = IKGameManagerCard(); pCard && pCard->CardRemovedDuringProccess())
            {
                IKGameManagerAsk(c_u32PromptCardRemoved, 1, 0, nullptr);
                StopSlotSelector(true);
                return eMCNoCard;
            }
        }
        StopSlotSelector(true);
        // Closing the selector without a choice cancels the load, reported as 1.
        if (u32Slot == 0xFFFFFFFF)
        {
            return eMCNoSave;
        }
        // The slot stays current: the load's post-load copies it to the active player.
        m_i32CurrentSlot = static_cast<int32_t>(u32Slot);
        iResult = IKGameManagerRun(eMcOperationLoad, a_bOptions, true, m_i32CurrentSlot, false);
        if (iResult != eMCRetry)
        {
            return iResult;
        }
    }
}

// The core manager's localised-data operations and the language switch.
#include "K/KCore/CKCoreManager.h"

#include <initializer_list>

#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKServiceManager.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKGameManager.h"

namespace
{
// Runs a_Call on the graphics, input and sound modules in that order and skips a slot that holds
// none. g_pYellowPages is read here without a test, so both callers return early when it is null.
template <class TCall>
void CoreLanguageModules(TCall a_Call)
{
    for (IKModule* pModule : {g_pYellowPages->GetGraphicModule<IKModule>(), g_pYellowPages->GetInputModule<IKModule>(),
                              g_pYellowPages->GetSoundModule<IKModule>()})
    {
        if (pModule)
        {
            a_Call(pModule);
        }
    }
}

// Service ids run from 0 to m_u32MaxID inclusive, hence the <= in the loop. An id without a
// service is skipped, and a null service manager ends the loop before its first pass.
template <class TCall>
void CoreLanguageServices(TCall a_Call)
{
    CKServiceManager* pServices = g_pYellowPages->GetServiceManager();
    for (uint32_t i = 0; pServices && i <= pServices->m_u32MaxID; ++i)
    {
        if (IKService* pService = pServices->FindService(i))
        {
            a_Call(pService);
        }
    }
}
}  // namespace

void CKCoreManager::UpdateLocalizedData(bool a_bReload)
{
    if (!g_pYellowPages)
    {
        return;
    }
    if (CLocManager* pLoc = g_pYellowPages->GetLocManager())
    {
        pLoc->UpdateLocalizedData(a_bReload, nullptr);
    }
    CoreLanguageModules([a_bReload](IKModule* a_p) { a_p->UpdateLocalizedData(a_bReload, nullptr); });
    CoreLanguageServices([a_bReload](IKService* a_p) { a_p->UpdateLocalizedData(a_bReload, nullptr); });
}

void CKCoreManager::DestroyLocalizedData()
{
    if (!g_pYellowPages)
    {
        return;
    }
    CoreLanguageModules([](IKModule* a_p) { a_p->DestroyLocalizedData(); });
    if (CLocManager* pLoc = g_pYellowPages->GetLocManager())
    {
        pLoc->DestroyLocalizedData();
    }
    CoreLanguageServices([](IKService* a_p) { a_p->DestroyLocalizedData(); });
}

void CKCoreManager::ChangeCurrentLanguage(uint32_t a_u32Language, bool a_bReload)
{
    // Asking for the current language returns here even with a_bReload set, before anything has
    // been destroyed.
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    if (!pLoc || a_u32Language == pLoc->m_ui32CurrentLanguage)
    {
        return;
    }
    CKTrcManager* pTrc = g_pYellowPages->GetTrcManager();
    // Remembers whether events were on, so that the end of the switch does not turn on events that
    // were off before it.
    bool bHeldOff = pTrc && pTrc->m_u8EnableA;
    if (bHeldOff)
    {
        pTrc->DisableEvents();
    }
    DestroyLocalizedData();
    if (CKLoadingManager* pLoading = g_pYellowPages->GetLoadingManager())
    {
        IKGameManager* pGame = g_pYellowPages->GetKGameManager();
        // Global texts belong to no level and pass 0xFFFFFFFF; without a game manager the level
        // texts pass -1, which converts to the same value.
        pLoading->ImportKLocalizedDatas(a_u32Language, eSerializationGlobalTexts, 0xFFFFFFFF);
        pLoading->ImportKLocalizedDatas(a_u32Language, eSerializationLevelTexts,
                                        static_cast<uint32_t>(pGame ? pGame->m_i32CurrentLevel : -1));
    }
    // Set before the update, so that code called by UpdateLocalizedData already reads the new
    // language.
    pLoc->m_ui32CurrentLanguage = a_u32Language;
    UpdateLocalizedData(a_bReload);
    if (bHeldOff)
    {
        pTrc->EnableEvents();
    }
}

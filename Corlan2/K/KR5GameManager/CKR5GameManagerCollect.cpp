// The game manager's answers to the collectables: a caught diamond helmet
// and a visited shopping area.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"

void CKR5GameManager::ExtPlayerTakeDiamondHelmet(CKBeaconAccessor& a_rAccessor)
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    if (!pStructure || uint64_t(pStructure->m_uPlayerHealth) + pStructure->m_uPlayerShield == 0)
    {
        return;
    }
    CKGameStage* pCurrent = pStructure->GetCurrentLevelGameStage();
    CKR5DiamondHelmet* pHelmet = pCurrent && pCurrent->IsKindOfClass(CKR5GameStage::c_uIdent)
                                     ? static_cast<CKR5GameStage*>(pCurrent)->GetDiamondHelmet(a_rAccessor)
                                     : nullptr;
    FUIApplyHelmetTiltState();
    if (pHelmet)
    {
        pHelmet->ExtCatched();
    }
}

void CKR5GameManager::ExtShoppingAreaVisit(IKSerializable* a_pArea)
{
    if (ExtShowMessageBox(c_uMsgBoxKindYesNo, 1, m_uShoppingQuestionTextId) != c_uMsgBoxYes)
    {
        return;
    }
    auto const* pSpot = dynamic_cast<IKR5ShoppingSpot const*>(a_pArea);
    CKGameSpawnPoint* pSpawnPoint = pSpot ? pSpot->GetShoppingSpawnPoint() : nullptr;
    if (pSpawnPoint && m_pGameStructure)
    {
        m_pGameStructure->SetCurrentSpawnPoint(pSpawnPoint);
    }
    LoadMenuOutGameLevel(eMenuOpeningSouvenirs);
}

// The game manager's answers to the collectables: a caught diamond helmet
// and a visited shopping area.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"

namespace
{
// Appends a_pText (or "NO_TEXT" when null) at a_ruAt, leaving room for the terminator.
void R5CollectAppend(uint16_t const* a_pText, uint16_t* a_pOut, unsigned a_uSize, unsigned& a_ruAt)
{
    static constexpr uint16_t c_awNoText[] = {'N', 'O', '_', 'T', 'E', 'X', 'T', 0};
    // a_ruAt carries over from call to call, so once the buffer is full every later append writes
    // nothing. With a_uSize 9 the index stops at 8, and with a_uSize 1 not even the first
    // character goes in.
    for (uint16_t const* p = a_pText ? a_pText : c_awNoText; *p && a_ruAt + 1 < a_uSize; ++p)
    {
        a_pOut[a_ruAt++] = *p;
    }
}
}  // namespace

// Joins caption, quote, name and quote with no space of its own, so a gap before the name has to
// come from the caption text: "Found " and "Ruby" give Found "Ruby". A text that does not fit is
// cut off, closing quote included.
void KR5DiamondHelmetText(uint32_t a_uCaptionTextId, uint32_t a_uNameTextId, uint16_t* a_pOut, unsigned a_uSize)
{
    if (!a_pOut || a_uSize == 0)
    {
        return;
    }
    static constexpr uint16_t c_awQuote[] = {'"', 0};
    CLocManager const* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    unsigned uAt = 0;
    R5CollectAppend(pLoc ? pLoc->GetText(a_uCaptionTextId) : nullptr, a_pOut, a_uSize, uAt);
    R5CollectAppend(c_awQuote, a_pOut, a_uSize, uAt);
    R5CollectAppend(pLoc ? pLoc->GetText(a_uNameTextId) : nullptr, a_pOut, a_uSize, uAt);
    R5CollectAppend(c_awQuote, a_pOut, a_uSize, uAt);
    // uAt is at most a_uSize - 1 here, which holds because a zero size returned early.
    a_pOut[uAt] = 0;
}

void CKR5GameManager::ExtPlayerTakeDiamondHelmet(CKBeaconAccessor& a_rAccessor)
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    // Shield alone keeps the player able to collect. The sum is taken in 64 bits so that two large
    // values cannot wrap round to zero.
    if (!pStructure || uint64_t(pStructure->m_uPlayerHealth) + pStructure->m_uPlayerShield == 0)
    {
        return;
    }
    CKGameStage* pCurrent = pStructure->GetCurrentLevelGameStage();
    // The class check must come before the static_cast. Only the current stage is searched, so a
    // beacon of another stage's helmet gives null.
    CKR5DiamondHelmet* pHelmet = pCurrent && pCurrent->IsKindOfClass(CKR5GameStage::c_uIdent)
                                     ? static_cast<CKR5GameStage*>(pCurrent)->GetDiamondHelmet(a_rAccessor)
                                     : nullptr;
    FUIApplyHelmetTiltState();
    if (pHelmet)
    {
        pHelmet->ExtCatched();
    }
    if (m_pFlashInGame)
    {
        m_pFlashInGame->UpdateHelmets(CKR5FlashInGame::eObjectIncreased);
    }
    if (pHelmet && m_pFlashInGame)
    {
        uint16_t au16Text[c_uMessageBoxTextLength];
        KR5DiamondHelmetText(m_uDiamondHelmetTextId, pHelmet->m_uNameTextId, au16Text, c_uMessageBoxTextLength);
        m_pFlashInGame->GotDiamondHelmet(pHelmet);
        m_pFlashInGame->ShowDiamondHelmetText(au16Text);
    }
}

void CKR5GameManager::ExtShoppingAreaVisit(IKSerializable* a_pArea)
{
    // Any answer but yes leaves the spawn point and the level untouched.
    if (ExtShowMessageBox(c_uMsgBoxKindYesNo, 1, m_uShoppingQuestionTextId) != c_uMsgBoxYes)
    {
        return;
    }
    // A null area, or one that does not implement the interface, gives a null spot: the current
    // spawn point is then kept, but the menu level is still loaded.
    auto const* pSpot = dynamic_cast<IKR5ShoppingSpot const*>(a_pArea);
    CKGameSpawnPoint* pSpawnPoint = pSpot ? pSpot->GetShoppingSpawnPoint() : nullptr;
    if (pSpawnPoint && m_pGameStructure)
    {
        m_pGameStructure->SetCurrentSpawnPoint(pSpawnPoint);
    }
    LoadMenuOutGameLevel(eMenuOpeningSouvenirs);
}

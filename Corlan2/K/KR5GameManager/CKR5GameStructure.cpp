// The game structure's player values and the stages' collectables.
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

// Clears the multiplier and reloads the stored shield at every difficulty; only the health depends
// on the level.
void CKR5GameStructure::ResetHealth()
{
    m_u16Multiplier = 0;
    m_uPlayerShield = KR5HostStoredShield();
    // With 5 hearts, difficulty 0 gives 20. Difficulty 1 uses the stored health but never less
    // than 16, so 12 becomes 16 and 24 stays 24. Other levels ignore both hearts and stored
    // health.
    switch (KR5HostDifficultyLvl())
    {
    case 0: m_uPlayerHealth = KR5HostHeartCount() * 4; break;
    case 1:
    {
        uint32_t const uStored = KR5HostStoredHealth();
        m_uPlayerHealth = uStored > 16 ? uStored : 16;
        break;
    }
    default: m_uPlayerHealth = 16; break;
    }
}

void CKR5GameStructure::SetComboAcquired(int a_iCombo, bool a_bAcquired)
{
    // Valid indices are 0 to 2; a negative or larger one leaves the flags unchanged.
    if (a_iCombo >= 0 && static_cast<unsigned>(a_iCombo) < c_uComboCount)
    {
        m_abCombosAcquired[a_iCombo] = a_bAcquired ? 1 : 0;
    }
}

void CKR5GameStructure::SetVideoUnlocked(IKVideo* a_pVideo)
{
    // The test runs before the decrement, so u goes from count - 1 down to 0 and an empty array is
    // skipped without wrapping.
    for (uint32_t u = m_aStages.m_u32Count; u-- > 0;)
    {
        // A null entry or a stage of another class casts to null and is passed over. The search
        // ends at the first stage that reports the video, so an earlier stage listing it too is
        // not reached.
        auto* pStage = dynamic_cast<CKR5GameStage*>(m_aStages[u]);
        if (pStage && pStage->SetVideoUnlocked(a_pVideo))
        {
            return;
        }
    }
}

void CKR5GameStructure::ExtSetPlayerHealth(unsigned int a_uHealth)
{
    // The limit follows the current heart count: with 3 hearts, 100 is stored as 12 and 7 stays 7.
    uint32_t const uMax = KR5HostHeartCount() * 4;
    m_uPlayerHealth = a_uHealth < uMax ? a_uHealth : uMax;
}

void CKR5GameStructure::ExtSetPlayerShield(unsigned int a_uShield)
{
    m_uPlayerShield = a_uShield < c_uMaxShield ? a_uShield : c_uMaxShield;
}

void CKR5GameStructure::SetPostCardBought(int a_iCard, bool a_bBought)
{
    if (a_iCard >= 0 && static_cast<unsigned>(a_iCard) < c_uPostCardCount)
    {
        m_abPostCardsBought[a_iCard] = a_bBought ? 1 : 0;
    }
}

namespace
{
// The sum of a stage query over the game's stages, the last stage first.
template <class tQuery>
uint32_t R5StructureSumStages(TKGameArray<CKGameStage*> const& a_rStages, tQuery&& a_Query)
{
    uint32_t u32Sum = 0;
    for (uint32_t u = a_rStages.m_u32Count; u-- > 0;)
    {
        CKGameStage* pStage = a_rStages[u];
        // This class check is what makes the static_cast below valid; null entries and other stage
        // classes add nothing.
        if (pStage && pStage->IsKindOfClass(CKR5GameStage::c_uIdent))
        {
            u32Sum += a_Query(*static_cast<CKR5GameStage*>(pStage));
        }
    }
    return u32Sum;
}
}  // namespace

uint32_t CKR5GameStructure::ExtGetDiamondHelmetCurrentNb()
{
    return R5StructureSumStages(m_aStages, [](CKR5GameStage& a_r) { return a_r.ExtGetDiamondHelmetCurrentNb(); });
}

uint32_t CKR5GameStructure::ExtGetDiamondHelmetTotalNb()
{
    return R5StructureSumStages(m_aStages, [](CKR5GameStage& a_r) { return a_r.ExtGetDiamondHelmetTotalNb(); });
}

uint32_t CKR5GameStructure::GetNbDiamondHelmet(bool const* a_pbPresent)
{
    // Null counts every listed helmet; otherwise the pointed-to value selects the present or the
    // absent ones.
    return R5StructureSumStages(m_aStages, [a_pbPresent](CKR5GameStage& a_r) { return a_r.GetNbDiamondHelmet(a_pbPresent); });
}

uint32_t CKR5GameStructure::GetNbVideo(bool const* a_pbPresent)
{
    return R5StructureSumStages(m_aStages, [a_pbPresent](CKR5GameStage& a_r) { return a_r.GetNbVideo(a_pbPresent); });
}

uint32_t CKR5GameStructure::GetNbShoppingArea(bool const* a_pbPresent)
{
    return R5StructureSumStages(m_aStages, [a_pbPresent](CKR5GameStage& a_r) { return a_r.GetNbShoppingArea(a_pbPresent); });
}

uint32_t CKR5GameStructure::GetCountForProgressModuleTotalNb()
{
    return R5StructureSumStages(m_aStages, [](CKR5GameStage& a_r) { return a_r.GetCountForProgressModuleTotalNb(); });
}

uint32_t CKR5GameStructure::GetCountForProgressModuleCurrentNb()
{
    return R5StructureSumStages(m_aStages, [](CKR5GameStage& a_r) { return a_r.GetCountForProgressModuleCurrentNb(); });
}

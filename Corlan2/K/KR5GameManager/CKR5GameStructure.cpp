// The game structure's player values and the stages' collectables.
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

void CKR5GameStructure::ResetHealth()
{
    m_u16Multiplier = 0;
    m_uPlayerShield = KR5HostStoredShield();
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
    if (a_iCombo >= 0 && static_cast<unsigned>(a_iCombo) < c_uComboCount)
    {
        m_abCombosAcquired[a_iCombo] = a_bAcquired ? 1 : 0;
    }
}

void CKR5GameStructure::SetVideoUnlocked(IKVideo* a_pVideo)
{
    for (uint32_t u = m_aStages.m_u32Count; u-- > 0;)
    {
        auto* pStage = dynamic_cast<CKR5GameStage*>(m_aStages[u]);
        if (pStage && pStage->SetVideoUnlocked(a_pVideo))
        {
            return;
        }
    }
}

// The video entries' own record (the video each wraps) comes with their
// class: until then no entry wraps a video.
bool CKR5GameStage::SetVideoUnlocked(IKVideo*)
{
    return false;
}

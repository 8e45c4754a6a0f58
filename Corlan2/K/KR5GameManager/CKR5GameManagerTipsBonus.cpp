// The tips bonus's tables, the heroes' notifications that feed it (bits 13
// to 17 of the request word, only for the tip's enemy) and its weighted draw.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KCore/KGlobal.h"

// Each row starts with its hit count, then one kind per hit, so hit h of a row is at [row][1 + h].
// Row 3 has five hits, of kinds 3, 2, 4, 0 and 1. Zero is also a real kind, so only the count
// separates a hit from the padding.
uint8_t const CKR5GameManager::sg_uiR5TipsBonusHitsList[11][7] = {
    {2, 0, 3, 0, 0, 0, 0}, {3, 3, 2, 1, 0, 0, 0}, {3, 3, 2, 0, 0, 0, 0}, {5, 3, 2, 4, 0, 1, 0},
    {4, 6, 3, 2, 1, 0, 0}, {4, 6, 3, 2, 0, 0, 0}, {6, 6, 3, 2, 4, 0, 1}, {1, 5, 0, 0, 0, 0, 0},
    {4, 0, 1, 2, 3, 0, 0}, {4, 0, 2, 0, 2, 0, 0}, {4, 0, 1, 3, 0, 0, 0},
};
// Indexed by the drawn reward type, 0 to 3.
uint8_t const CKR5GameManager::sg_uiR5TipsBonusBonusType[4] = {7, 5, 8, 1};

namespace
{
// Each value is a shift from the first action bit, so the order must match the bits
// TipsBonusEvaluate tests: eTipsSmash, 3, sets bit 13 + 3 = 16.
enum ER5TipsAction : uint32_t
{
    eTipsRoundBash = 0,
    eTipsPowerHammerCrash = 1,
    eTipsWhip = 2,
    eTipsSmash = 3,
    eTipsSnibbetBite = 4,
};
}  // namespace

// ---- Notifications ----

void CKR5GameManager::TipsBonusNotify(IKHook const* a_pHook, unsigned a_uAction)
{
    // The null test matters because m_pTipsBonusEnemy is null while no tip runs, and a null hook
    // would match it.
    if (a_pHook && a_pHook == m_pTipsBonusEnemy)
    {
        m_u32RequestFlags |= R5GMFlag::c_u32TipsActionFirst << a_uAction;
    }
}

void CKR5GameManager::ExtPlayerRoundBashHitEnemy(IKHook const* a_pHook) { TipsBonusNotify(a_pHook, eTipsRoundBash); }
void CKR5GameManager::ExtPlayerPowerHammerCrashEnemy(IKHook const* a_pHook)
{
    TipsBonusNotify(a_pHook, eTipsPowerHammerCrash);
}
void CKR5GameManager::ExtPlayerWhipEnemy(IKHook const* a_pHook) { TipsBonusNotify(a_pHook, eTipsWhip); }
void CKR5GameManager::ExtPlayerSmashEnemy(IKHook const* a_pHook) { TipsBonusNotify(a_pHook, eTipsSmash); }
void CKR5GameManager::ExtSnibbetBitEnemy(IKHook const* a_pHook) { TipsBonusNotify(a_pHook, eTipsSnibbetBite); }

// ---- Weighted draw ----

uint8_t CKR5GameManager::TipsBonusElect(uint8_t const* a_pWeights, uint8_t* a_pScratch, uint8_t a_u8Count,
                                        uint8_t const* a_pExclusion, uint32_t a_u32Random)
{
    uint8_t u8Candidates = 0;
    uint8_t u8Sum = 0;  // the weights add up in 8 bits
    for (uint8_t i = a_u8Count; i-- > 0;)
    {
        // Only the exact value 0xFF excludes an entry, and a null exclusion table excludes
        // nothing.
        if (a_pWeights[i] != 0 && !(a_pExclusion && a_pExclusion[i] == 0xFF))
        {
            // Candidates are stored from the highest index down; the second loop reads them
            // backwards and so adds the weights in rising index order. The scratch needs room for
            // a_u8Count entries.
            a_pScratch[u8Candidates++] = i;
            u8Sum = uint8_t(u8Sum + a_pWeights[i]);
        }
    }
    if (u8Sum == 0 || u8Candidates == 0)
    {
        return 255;
    }
    // Scales the low 16 random bits to 1..sum. With weights {1, 3} and 0x4000, 4 * 0x4000 >> 16 is
    // 1, so the threshold is 2: index 0 reaches only 1, index 1 reaches 4 and wins.
    uint32_t const u32Threshold = ((uint32_t(u8Sum) * (a_u32Random & 0xFFFF)) >> 16) + 1;
    uint8_t u8Running = 0;
    for (uint8_t k = u8Candidates; k-- > 0;)
    {
        u8Running = uint8_t(u8Running + a_pWeights[a_pScratch[k]]);
        if (u8Running >= u32Threshold)
        {
            return a_pScratch[k];
        }
    }
    return 255;
}

uint8_t CKR5GameManager::TipsBonusGetElected(uint8_t const* a_pWeights, uint8_t* a_pScratch, uint8_t a_u8Count,
                                             uint8_t const* a_pExclusion)
{
    return TipsBonusElect(a_pWeights, a_pScratch, a_u8Count, a_pExclusion, KRand());
}

// A boss sequence's record and its two weighted attack draws.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"

#include <cstring>

#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossCell.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"

namespace
{
// Per kind 1 to 4: the flag that counts it and writes it, the leader cell's
// permission, and the flag that lets it take part.
struct SMeleeKind
{
    uint32_t m_u32CountFlag;
    uint32_t m_u32Permission;
    uint32_t m_u32DrawFlag;
};
// Row k serves kind k + 1, and the same k indexes m_au8Weights and the range tests in DrawAttack,
// so the rows must stay in kind order. The jump is the one row whose two flags differ: with 0x10
// alone its weight is counted but never drawn, and only 0x50 lets it into the table.
constexpr SMeleeKind c_aMelee[4] = {
    {CKR5BossSequence::eFlagPunch, CKR5BossGrid::eCellPunch, CKR5BossSequence::eFlagPunch},
    {CKR5BossSequence::eFlagDoublePunch, CKR5BossGrid::eCellDoublePunch, CKR5BossSequence::eFlagDoublePunch},
    {CKR5BossSequence::eFlagPicked, CKR5BossGrid::eCellPicked, CKR5BossSequence::eFlagPicked},
    {CKR5BossSequence::eFlagFireBall, CKR5BossGrid::eCellJump, CKR5BossSequence::eFlagJump},
};
// Entry k of both projectile arrays belongs to weight 4 + k and to kind 5 + k, so the two must
// keep the same order.
constexpr uint32_t c_au32ProjectileFlags[2] = {CKR5BossSequence::eFlagFireBall, CKR5BossSequence::eFlagChain};
constexpr uint32_t c_au32ProjectilePermissions[2] = {CKR5BossGrid::eCellFireBall, CKR5BossGrid::eCellChain};

// The six weights of at most 255 each fit this table; kept on the stack.
constexpr unsigned c_uTableSize = 6 * 255;

// Copies the bytes because a byte buffer has no promised alignment for a float or a 32-bit read.
// The value takes the machine's own byte order, and nothing checks the offset, so offset plus size
// must stay within the record.
template <class T>
T Field(uint8_t const* a_pRecord, unsigned a_uOffset)
{
    T value;
    std::memcpy(&value, a_pRecord + a_uOffset, sizeof value);
    return value;
}

// A missing cell reads as a word with no permission bits, so both totals become 0 and every draw
// for it ends in c_u8NoAttack.
uint32_t CellWord(CKR5BossCell const* a_pCell)
{
    return a_pCell ? a_pCell->GetPropertyWord() : 0;
}
}  // namespace

int CKR5BossSequence::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The whole record goes to the stack before any field is assigned; this is what leaves the
    // sequence as it was when the read fails.
    uint8_t au8Record[c_uRecordSize];
    if (!KFileReadExact(a_pFile, au8Record, c_uRecordSize))
    {
        return 0;
    }
    // File order differs from the fields': lying and riding come before the wait.
    m_u32Flags = Field<uint32_t>(au8Record, 0);
    m_fLyingTime = Field<float>(au8Record, 4);
    m_fRidingTime = Field<float>(au8Record, 8);
    m_fAttackWait = Field<float>(au8Record, 12);
    m_fPunchAimSpeed = Field<float>(au8Record, 16);
    m_fDoublePunchAimSpeed = Field<float>(au8Record, 20);
    m_fJumpAirTime = Field<float>(au8Record, 24);
    m_fProjectileWait = Field<float>(au8Record, 28);
    m_fFireBallChargeTime = Field<float>(au8Record, 32);
    m_fFireBallShotInterval = Field<float>(au8Record, 36);
    m_fFireBallAimSpeed = Field<float>(au8Record, 40);
    m_u32FireBallShotCount = Field<uint32_t>(au8Record, 44);
    m_fFireBallProjectileValue = Field<float>(au8Record, 48);
    m_fChainTurnSpeed = Field<float>(au8Record, 52);
    m_fChainHalfSpan = Field<float>(au8Record, 56);
    m_fChainSweepSpeed = Field<float>(au8Record, 60);
    m_fChainShotInterval = Field<float>(au8Record, 64);
    m_fChainProjectileValue = Field<float>(au8Record, 68);
    // 72: reserved.
    m_u32ChargeLength = Field<uint32_t>(au8Record, 76);
    m_fChargeStartSpeed = Field<float>(au8Record, 80);
    m_fChargeMaxSpeed = Field<float>(au8Record, 84);
    m_fChargeAcceleration = Field<float>(au8Record, 88);
    // 92: reserved.
    std::memcpy(m_au8Weights, au8Record + 96, sizeof m_au8Weights);
    return 1;
}

// Looks only at the count flag and the cell's permission, not at distance, grid or draw flag. A
// total above 0 therefore doesn't promise an attack: flags 0x10 with jump weight 4 on a cell that
// permits the jump give 4 here, yet DrawAttack returns 255.
uint32_t CKR5BossSequence::GetTotalFrequencyWithCellFlags(CKR5BossCell const* a_pCell) const
{
    uint32_t const u32Word = CellWord(a_pCell);
    uint32_t u32Total = 0;
    for (unsigned k = 0; k < 4; ++k)
    {
        if ((m_u32Flags & c_aMelee[k].m_u32CountFlag) && (u32Word & c_aMelee[k].m_u32Permission))
        {
            u32Total += m_au8Weights[k];
        }
    }
    return u32Total;
}

uint32_t CKR5BossSequence::GetTotalProjectileFrequencyWithCellFlags(CKR5BossCell const* a_pCell) const
{
    uint32_t const u32Word = CellWord(a_pCell);
    uint32_t u32Total = 0;
    for (unsigned k = 0; k < 2; ++k)
    {
        if ((m_u32Flags & c_au32ProjectileFlags[k]) && (u32Word & c_au32ProjectilePermissions[k]))
        {
            u32Total += m_au8Weights[4 + k];
        }
    }
    return u32Total;
}

uint8_t CKR5BossSequence::GetRandomAttack(CKR5BossCell const* a_pCell, float a_fDistance, CKR5BossGrid const* a_pGrid,
                                          CPFCellIndex a_BossCell, float const (&a_afRanges)[3],
                                          uint8_t a_u8Direction) const
{
    // The negative value can't be mistaken for a given r, because the other overload passes a
    // uint16_t, which widens to 0 to 65535.
    return DrawAttack(a_pCell, a_fDistance, a_pGrid, a_BossCell, a_afRanges, a_u8Direction, -1);
}

uint8_t CKR5BossSequence::GetRandomAttack(CKR5BossCell const* a_pCell, float a_fDistance, CKR5BossGrid const* a_pGrid,
                                          CPFCellIndex a_BossCell, float const (&a_afRanges)[3], uint8_t a_u8Direction,
                                          uint16_t a_u16R) const
{
    return DrawAttack(a_pCell, a_fDistance, a_pGrid, a_BossCell, a_afRanges, a_u8Direction, a_u16R);
}

uint8_t CKR5BossSequence::DrawAttack(CKR5BossCell const* a_pCell, float a_fDistance, CKR5BossGrid const* a_pGrid,
                                     CPFCellIndex a_BossCell, float const (&a_afRanges)[3], uint8_t a_u8Direction,
                                     int32_t a_i32R) const
{
    // What the loop below can admit is a subset of what this total counts, so a total of 0 already
    // settles the answer and spares the grid queries.
    if (GetTotalFrequencyWithCellFlags(a_pCell) == 0)
    {
        return c_u8NoAttack;
    }
    uint32_t const u32Word = CellWord(a_pCell);
    // Entry k is the situation test for kind k + 1. Picked needs a distance below the third range
    // and the jump one at or above it, so the two never compete in one draw: with a range of 5, a
    // distance of exactly 5 leaves only the jump. Without a grid neither qualifies.
    bool const abInRange[4] = {
        a_fDistance < a_afRanges[0],
        a_fDistance < a_afRanges[1],
        a_fDistance < a_afRanges[2] && a_pGrid && a_pGrid->IsFowardCellIsValidForPicked(a_BossCell, a_u8Direction),
        a_fDistance >= a_afRanges[2] && a_pGrid &&
            a_pGrid->IsFowardCellsValidForJump(a_BossCell, a_u8Direction, a_fDistance),
    };
    // Left uninitialised, since only the first n entries are written and read. Four weights fill
    // at most 1020 of its 1530 bytes.
    uint8_t au8Table[c_uTableSize];
    unsigned n = 0;
    for (unsigned k = 0; k < 4; ++k)
    {
        SMeleeKind const& rKind = c_aMelee[k];
        if ((m_u32Flags & rKind.m_u32DrawFlag) && (u32Word & rKind.m_u32Permission) && abInRange[k] &&
            (m_u32Flags & rKind.m_u32CountFlag))
        {
            // Each kind takes as many consecutive entries as its weight: weights 1 and 3 for the
            // two punches give 1, 2, 2, 2 and n = 4. A weight of 0 adds no entry.
            std::memset(au8Table + n, int(k + 1), m_au8Weights[k]);
            n += m_au8Weights[k];
        }
    }
    // Reached when weights were counted but range, cells ahead or draw flag ruled them all out. It
    // must come before the index below, where n - 1 would wrap.
    if (n == 0)
    {
        return c_u8NoAttack;  // no random value is drawn
    }
    uint32_t const u32R = a_i32R < 0 ? (KRand() & 0xFFFF) : uint32_t(a_i32R);
    // n − 1, not n: with several entries the table's last one is never drawn.
    return au8Table[((n - 1) * u32R) >> 16];
}

uint8_t CKR5BossSequence::GetRandomProjectileAttack(CKR5BossCell const* a_pCell) const
{
    // Tested here as well as in the overload below, so that no random value is used up when no
    // projectile is allowed.
    if (GetTotalProjectileFrequencyWithCellFlags(a_pCell) == 0)
    {
        return c_u8NoAttack;
    }
    return GetRandomProjectileAttack(a_pCell, uint16_t(KRand() & 0xFFFF));
}

uint8_t CKR5BossSequence::GetRandomProjectileAttack(CKR5BossCell const* a_pCell, uint16_t a_u16R) const
{
    uint32_t const u32Total = GetTotalProjectileFrequencyWithCellFlags(a_pCell);
    if (u32Total == 0)
    {
        return c_u8NoAttack;
    }
    uint32_t const u32Word = CellWord(a_pCell);
    uint8_t au8Table[2 * 255];
    unsigned n = 0;
    for (unsigned k = 0; k < 2; ++k)
    {
        if ((m_u32Flags & c_au32ProjectileFlags[k]) && (u32Word & c_au32ProjectilePermissions[k]))
        {
            std::memset(au8Table + n, int(eAttackFireBall + k), m_au8Weights[4 + k]);
            n += m_au8Weights[4 + k];
        }
    }
    // This draw scales by the full total, so each entry can come up. Weights 2 and 2 give the
    // table 5, 5, 6, 6: r = 32767 picks index 1, a 5, and r = 32768 picks index 2, a 6. As r stays
    // below 65536, the index stays below the total, which equals n because both loops apply the
    // same tests.
    return au8Table[(u32Total * uint32_t(a_u16R)) >> 16];
}

// A boss cell's record, its re-labelling by level logic and its place.
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossCell.h"

#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

// Reads a cell's grid, trap, label, place and step cost, and keeps the cost in step with the label
// when level logic changes it. A message passes its new index to SetCellPropertiesIndex, which
// looks up the word through the grid and derives the cost from it. The cell stores only the index,
// so permissions and position are worked out through the grid on each call.
int CKR5BossCell::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    CKR5BossGrid* pGrid = nullptr;
    IKSerializable* pTrap = nullptr;
    uint8_t au8Record[7];  // property index, column, row, step cost
    if (!KReadReferenceOfKind(a_pFile, pGrid, CKR5BossGrid::c_uIdent, false) ||
        !KReadReferenceOfKind(a_pFile, pTrap, c_uTrapIdent, false) || !KFileReadExact(a_pFile, au8Record, 7))
    {
        return 0;
    }
    m_pGrid = pGrid;
    m_pTrap = pTrap;
    // Built low byte first, whatever the machine's order: 2C 01 00 00 gives 300.
    m_u32PropertyIndex = uint32_t(au8Record[0]) | uint32_t(au8Record[1]) << 8 | uint32_t(au8Record[2]) << 16 |
                         uint32_t(au8Record[3]) << 24;
    m_u8Column = au8Record[4];
    m_u8Row = au8Record[5];
    m_u8StepCost = au8Record[6];
    return 1;
}

unsigned CKR5BossCell::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    if (a_u16Message != c_u16MsgSetProperty)
    {
        return 1;
    }
    if (a_pData)
    {
        SetCellPropertiesIndex(uint32_t(*static_cast<int32_t const*>(a_pData)));
    }
    // The message counts as handled even without data; other messages return 1.
    return 0;
}

void CKR5BossCell::SetCellPropertiesIndex(uint32_t a_u32Index)
{
    m_u32PropertyIndex = a_u32Index;
    if (m_pGrid)
    {
        // Replaces the loaded cost; without a grid the old one stays.
        m_u8StepCost = (m_pGrid->GetPropertyWord(a_u32Index) & CKR5BossGrid::eCellWalk) ? c_u8CostWalk : c_u8CostClosed;
    }
}

uint32_t CKR5BossCell::GetPropertyWord() const
{
    return m_pGrid ? m_pGrid->GetPropertyWord(m_u32PropertyIndex) : 0;
}

void CKR5BossCell::GetPosition(CVector3& a_rPosition) const
{
    CVector3 const vOrigin = m_pGrid ? m_pGrid->m_vOrigin : g_nullVector;
    a_rPosition = CVector3(float(m_u8Column) * CKR5BossGrid::c_fCellSize + vOrigin.x, vOrigin.y,
                           float(m_u8Row) * CKR5BossGrid::c_fCellSize + vOrigin.z);
}

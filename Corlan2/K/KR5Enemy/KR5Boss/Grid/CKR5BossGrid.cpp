// The boss arena's record, its cell queries and its path search.
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"

#include <algorithm>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

// Holds the boss arena as columns of cell pointers with a shared table of property words, and
// searches it for paths. Load builds the arrays and the search, then PostLoad gives each cell its
// starting label, which also sets its step cost. SearchPath turns a start and a goal into a
// status, a length and a list of turning points, which GetPoint and IsAtLastPFCell read until the
// next search. The direction queries step to one neighbour and test its word. Destroy returns
// everything to the empty state and also serves as the clean-up for a failed load.
unsigned CKR5BossGridCost::Key(CKR5BossGrid const& a_rGrid, CPFCellIndex a_Cell)
{
    return unsigned(a_Cell.x) * a_rGrid.m_u8RowCount + a_Cell.z;
}

// Keys run column by column from 0 to this count less one: with 2 columns and 3 rows, cell (1, 2)
// has key 1 * 3 + 2 = 5, the last.
unsigned CKR5BossGridCost::KeyCount(CKR5BossGrid const& a_rGrid)
{
    return unsigned(a_rGrid.m_u8ColumnCount) * a_rGrid.m_u8RowCount;
}

int CKR5BossGrid::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Frees an earlier arena first, so a second load doesn't leak and a failed one leaves an empty
    // grid, not the old one.
    Destroy();
    uint8_t au8Counts[2];
    if (!KFileReadExact(a_pFile, au8Counts, 2) || au8Counts[0] == 0 || au8Counts[1] == 0)
    {
        return 0;
    }
    uint8_t const u8Columns = au8Counts[0];
    uint8_t const u8Rows = au8Counts[1];
    unsigned const uCells = unsigned(u8Columns) * u8Rows;
    if (!KReferencesFit(a_pFile, uCells))
    {
        return 0;
    }
    // Counts are set only once both levels of arrays exist, so Destroy frees what was made.
    m_pppCells = new (std::nothrow) CKR5BossCell**[u8Columns]();
    m_ppu8PropertyIndices = new (std::nothrow) uint8_t*[u8Columns]();
    if (!m_pppCells || !m_ppu8PropertyIndices)
    {
        Destroy();
        return 0;
    }
    // Set before the inner arrays are made, so that Destroy visits each column if one of them
    // fails. The outer arrays start zeroed, so columns not yet reached are null and deleting them
    // does nothing.
    m_u8ColumnCount = u8Columns;
    bool bOk = true;
    for (unsigned c = 0; c < u8Columns && bOk; ++c)
    {
        m_pppCells[c] = new (std::nothrow) CKR5BossCell*[u8Rows]();
        m_ppu8PropertyIndices[c] = new (std::nothrow) uint8_t[u8Rows]();
        bOk = m_pppCells[c] && m_ppu8PropertyIndices[c];
    }
    m_u8RowCount = u8Rows;
    // A reference to anything but a cell leaves no cell there: the spot is impassable.
    for (unsigned c = 0; c < u8Columns && bOk; ++c)
    {
        for (unsigned r = 0; r < u8Rows && bOk; ++r)
        {
            bOk = KReadReferenceOfKind(a_pFile, m_pppCells[c][r], CKR5BossCell::c_uIdent, false);
        }
    }
    float afOrigin[3];
    uint8_t u8Words = 0;
    // Checks in one go that the words and one index byte per cell are still there: 2 words and 6
    // cells need 14 bytes. The table is allocated only after this.
    bOk = bOk && KFileReadExact(a_pFile, afOrigin, sizeof afOrigin) && KFileReadExact(a_pFile, &u8Words, 1) &&
          KFileHasBytesLeft(a_pFile, uint64_t(u8Words) * 4 + uCells);
    if (bOk && u8Words)
    {
        m_pu32Properties = new (std::nothrow) uint32_t[u8Words];
        bOk = m_pu32Properties && KFileReadExact(a_pFile, m_pu32Properties, u8Words * 4u);
        m_u8PropertyCount = bOk ? u8Words : 0;
    }
    for (unsigned c = 0; c < u8Columns && bOk; ++c)
    {
        bOk = KFileReadExact(a_pFile, m_ppu8PropertyIndices[c], u8Rows);
    }
    // The map follows the arena. A search never holds more nodes than cells,
    // so a small arena's pool stops at cells + 1 + the 4 of the capacity test:
    // that test then never fires, as with the full pool, and a small record
    // asks for no more memory than its size warrants.
    unsigned const uNodes = std::min(uCells + 5, c_uNodeCapacity);
    bOk = bOk && m_Search.InitializeAstar(uCells, uNodes, c_uPathCapacity, 1.0f);
    if (!bOk)
    {
        Destroy();
        return 0;
    }
    // Assigned last, so a load that fails doesn't change the origin.
    m_vOrigin = CVector3(afOrigin[0], afOrigin[1], afOrigin[2]);
    return 1;
}

int CKR5BossGrid::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        ResetCellProperties();
    }
    return 1;
}

// Puts back the labels from the record, which undoes any later re-labelling by message, and
// overwrites the index and cost that the cells loaded themselves. Each cell derives its cost
// through its own grid pointer.
void CKR5BossGrid::ResetCellProperties()
{
    for (unsigned c = 0; c < m_u8ColumnCount; ++c)
    {
        for (unsigned r = 0; r < m_u8RowCount; ++r)
        {
            if (m_pppCells[c][r])
            {
                m_pppCells[c][r]->SetCellPropertiesIndex(m_ppu8PropertyIndices[c][r]);
            }
        }
    }
}

void CKR5BossGrid::Destroy()
{
    m_Search.Destroy();
    for (unsigned c = 0; c < m_u8ColumnCount; ++c)
    {
        if (m_pppCells)
        {
            // Frees the column's array of pointers only; the cells themselves are not deleted
            // here.
            delete[] m_pppCells[c];
        }
        if (m_ppu8PropertyIndices)
        {
            delete[] m_ppu8PropertyIndices[c];
        }
    }
    delete[] m_pppCells;
    delete[] m_ppu8PropertyIndices;
    delete[] m_pu32Properties;
    m_pppCells = nullptr;
    m_ppu8PropertyIndices = nullptr;
    m_pu32Properties = nullptr;
    m_u8ColumnCount = 0;
    m_u8RowCount = 0;
    m_u8PropertyCount = 0;
    m_u32PathStatus = ePathNone;
    m_i16PathLength = 0;
}

CVector3 CKR5BossGrid::GetCenterCell(CPFCellIndex a_Cell) const
{
    return CVector3(float(a_Cell.x) * c_fCellSize + m_vOrigin.x + 5.0f, m_vOrigin.y,
                    float(a_Cell.z) * c_fCellSize + m_vOrigin.z + 5.0f);
}

// The search fills its buffer from goal to start, while m_aPath is kept from start to goal, so
// both ways out of this method reverse the order.
void CKR5BossGrid::SearchPath(CPFCellIndex a_Start, CPFCellIndex a_Goal)
{
    if (!IsInside(a_Start) || !IsInside(a_Goal))
    {
        m_u32PathStatus = ePathNone;
        m_i16PathLength = 0;
        return;
    }
    CPFCellIndex aBuffer[c_uPathCapacity];
    int16_t const i16Length = m_Search.FindPath(*this, a_Start, a_Goal, aBuffer, c_uPathCapacity);
    m_i16PathLength = i16Length;
    // A negative length is kept as it is and marks a partial path; m_aPath is then not rewritten,
    // so its entries are not the new result.
    m_u32PathStatus = i16Length > 0 ? ePathComplete : i16Length == 0 ? ePathNone : ePathPartial;
    if (i16Length <= 0)
    {
        return;
    }
    uint16_t const u16Count = uint16_t(std::min<int>(i16Length, int(c_uPathCapacity)));
    // Returns 0 for one or two cells, where there is nothing to leave out; the loop below then
    // copies them reversed.
    uint16_t const u16Kept = OptimizeBossGridPath(aBuffer, u16Count, m_aPath);
    if (u16Kept)
    {
        m_i16PathLength = int16_t(u16Kept);
        return;
    }
    for (uint16_t u = 0; u < u16Count; ++u)
    {
        m_aPath[u] = aBuffer[u16Count - 1 - u];
    }
}

void CKR5BossGrid::SearchPath(CVector3 const& a_vStart, CVector3 const& a_vGoal)
{
    CPFCellIndex start;
    CPFCellIndex goal;
    if (!FindIndexFromVector(a_vStart, start) || !FindIndexFromVector(a_vGoal, goal))
    {
        m_u32PathStatus = ePathNone;
        m_i16PathLength = 0;
        return;
    }
    SearchPath(start, goal);
}

// Keeps the two ends and the cells where the path turns. The goal-first path (2,1), (2,0), (1,0),
// (0,0) becomes (0,0), (2,0), (2,1): (1,0) shares its row with both neighbours and is dropped,
// while (2,0) is a corner.
uint16_t CKR5BossGrid::OptimizeBossGridPath(CPFCellIndex const* a_pPath, uint16_t a_u16Count, CPFCellIndex* a_pOut)
{
    if (a_u16Count < 3)
    {
        return 0;
    }
    uint16_t u16Out = 0;
    a_pOut[u16Out++] = a_pPath[a_u16Count - 1];
    // Stops at 1 because the loop reads k - 1 and the goal at index 0 is added afterwards; the
    // check for three entries keeps the unsigned start from wrapping.
    for (unsigned k = a_u16Count - 2u; k >= 1; --k)
    {
        CPFCellIndex const& rBefore = a_pPath[k + 1];
        CPFCellIndex const& rHere = a_pPath[k];
        CPFCellIndex const& rAfter = a_pPath[k - 1];
        bool const bStraight = (rBefore.x == rHere.x && rHere.x == rAfter.x) ||
                               (rBefore.z == rHere.z && rHere.z == rAfter.z);
        if (!bStraight)
        {
            a_pOut[u16Out++] = rHere;
        }
    }
    a_pOut[u16Out++] = a_pPath[0];
    return u16Out;
}

// Gives the null vector unless the last search was complete. The entry is checked against the
// capacity, not the path's length, so the caller must stay below m_i16PathLength.
void CKR5BossGrid::GetPoint(uint16_t a_u16Entry, CVector3& a_rPosition) const
{
    a_rPosition = g_nullVector;
    if ((m_u32PathStatus & ePathComplete) && a_u16Entry < c_uPathCapacity)
    {
        FindVectorFromIndex(m_aPath[a_u16Entry], a_rPosition);
    }
}

bool CKR5BossGrid::IsAtLastPFCell(CVector3 const& a_vPosition) const
{
    if (m_u32PathStatus != ePathComplete || m_i16PathLength <= 0)
    {
        return false;
    }
    CPFCellIndex cell;
    FindIndexFromVector(a_vPosition, cell);
    // The last entry is the goal cell, whether the path was shortened or just reversed.
    return cell == m_aPath[m_i16PathLength - 1];
}

// Writes a_rNext even when it returns false for a cell outside, so callers must test the result
// first. Counts are bytes, so the highest index is 254 and a step up reaches 255, which is outside
// too.
bool CKR5BossGrid::GetNeighbour(CPFCellIndex a_Cell, uint8_t a_u8Direction, CPFCellIndex& a_rNext) const
{
    // Eight-bit steps: 0 − 1 is 255, which no grid reaches.
    switch (a_u8Direction)
    {
    case 0: a_rNext = CPFCellIndex{uint8_t(a_Cell.x + 1), a_Cell.z}; break;
    case 1: a_rNext = CPFCellIndex{a_Cell.x, uint8_t(a_Cell.z - 1)}; break;
    case 2: a_rNext = CPFCellIndex{uint8_t(a_Cell.x - 1), a_Cell.z}; break;
    case 3: a_rNext = CPFCellIndex{a_Cell.x, uint8_t(a_Cell.z + 1)}; break;
    default: return false;
    }
    return IsInside(a_rNext);
}

// The edge of the grid counts as an obstacle, and in the next method as void.
bool CKR5BossGrid::IsFowardCellIsObstacle(CPFCellIndex a_Cell, uint8_t a_u8Direction) const
{
    CPFCellIndex next;
    return !GetNeighbour(a_Cell, a_u8Direction, next) || (GetCellWord(next) & eCellObstacle);
}

bool CKR5BossGrid::IsFowardCellIsVoid(CPFCellIndex a_Cell, uint8_t a_u8Direction) const
{
    CPFCellIndex next;
    return !GetNeighbour(a_Cell, a_u8Direction, next) || (GetCellWord(next) & eCellVoid);
}

// Here the edge answers false, so a picked attack needs a real cell ahead that can be walked on
// and isn't void.
bool CKR5BossGrid::IsFowardCellIsValidForPicked(CPFCellIndex a_Cell, uint8_t a_u8Direction) const
{
    CPFCellIndex next;
    if (!GetNeighbour(a_Cell, a_u8Direction, next))
    {
        return false;
    }
    uint32_t const u32Word = GetCellWord(next);
    return (u32Word & eCellWalk) && !(u32Word & eCellVoid);
}

// True at the edge as well, so the answer alone doesn't show that a cell lies ahead.
bool CKR5BossGrid::IsFowardCellIsWalkAllowed(CPFCellIndex a_Cell, uint8_t a_u8Direction) const
{
    CPFCellIndex next;
    return !GetNeighbour(a_Cell, a_u8Direction, next) || (GetCellWord(next) & eCellWalk);
}

// Fails for a spot inside the grid that has no cell, and then leaves a_rIndex as the caller set
// it.
bool CKR5BossGrid::InternGetNextCellPropertiesIndex(CPFCellIndex a_Cell, uint8_t a_u8Direction,
                                                    uint32_t& a_rIndex) const
{
    CPFCellIndex next;
    CKR5BossCell const* pCell = GetNeighbour(a_Cell, a_u8Direction, next) ? GetCell(next) : nullptr;
    if (!pCell)
    {
        return false;
    }
    a_rIndex = pCell->m_u32PropertyIndex;
    return true;
}

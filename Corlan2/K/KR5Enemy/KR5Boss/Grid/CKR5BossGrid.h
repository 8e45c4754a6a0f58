// The boss's arena: a flat grid of 10 × 10 unit cells, the cells' property
// words, and the four-connected A* of the path-finding service run over it.
// Loaded from the level, never updated by the loop; the boss asks it where
// things are and which way to go. A search allocates nothing.
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossCell.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"
#include "K/KServices/KServicePathFinding/PFAstarCost.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"
#include "K/KServices/KServicePathFinding/TAstar.h"

class CKR5BossGrid;

// How the search walks the arena: rows − 1, columns + 1, rows + 1, columns − 1;
// a cell's own step cost to enter it; squared distance to the goal.
struct CKR5BossGridCost
{
    static unsigned Key(CKR5BossGrid const& a_rGrid, CPFCellIndex a_Cell);  // column × rows + row
    static unsigned KeyCount(CKR5BossGrid const& a_rGrid);
    static bool Same(CPFCellIndex a_A, CPFCellIndex a_B) { return a_A == a_B; }
    static float Heuristic(CKR5BossGrid const&, CPFCellIndex a_Cell, CPFCellIndex a_Goal, float a_fWeight)
    {
        int const iDx = int(a_Cell.x) - int(a_Goal.x);
        int const iDz = int(a_Cell.z) - int(a_Goal.z);
        return a_fWeight * float(iDx * iDx + iDz * iDz);
    }
    static unsigned MaxNeighbours(CKR5BossGrid const&, CPFCellIndex) { return 4; }
    template <class TFn>
    static void ForEachNeighbour(CKR5BossGrid const& a_rGrid, CPFCellIndex a_Cell, TFn&& a_Fn);
};

using CKR5BossAstar = TAstar<TAstarCell<unsigned char>, CPFCellIndex, CKR5BossGrid, CKR5BossGridCost>;

class CKR5BossGrid : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 215;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 13772
    static constexpr unsigned c_uPathCapacity = 400;
    static constexpr unsigned c_uNodeCapacity = 400;
    static constexpr float c_fCellSize = 10.0f;
    static constexpr float c_fPointLift = 0.01f;
    static constexpr CPFCellIndex c_NoCell{0xFF, 0xFF};

    enum EPathStatus : uint32_t
    {
        ePathNone = 1,
        ePathComplete = 2,
        ePathPartial = 33,
    };
    // The bits of a cell's property word the boss, the grid and the draws read.
    enum ECellBit : uint32_t
    {
        eCellWalk = 1u << 0,
        eCellPunch = 1u << 1,
        eCellPicked = 1u << 2,
        eCellDoublePunch = 1u << 3,
        eCellFireBall = 1u << 4,
        eCellChain = 1u << 5,
        eCellJump = 1u << 6,
        eCellHurtingWall = 1u << 7,
        eCellTrap = 1u << 8,
        eCellObstacle = 1u << 9,
        eCellVoid = 1u << 10,
    };

    CKR5BossGrid() = default;
    ~CKR5BossGrid() override { Destroy(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    // Type 0: the grid record. 0, the grid left empty, when it is short, has
    // no column or no row, or the search cannot be set up.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // every cell takes its index from the table
    int Save(IKFile*, ESerializationType) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    void Initialize() {}
    void Destroy() override;

    // Gives every cell back the index of the table (undoing level logic's re-labels).
    void ResetCellProperties();

    bool FindIndexFromVector(CVector3 const& a_vPosition, CPFCellIndex& a_rCell) const;
    bool FindVectorFromIndex(CPFCellIndex a_Cell, CVector3& a_rPosition) const;  // the centre, 0.01 up
    CVector3 GetCenterCell(CPFCellIndex a_Cell) const;                         // the centre on the floor; no test
    void SearchPath(CPFCellIndex a_Start, CPFCellIndex a_Goal);               // both inside the grid
    void SearchPath(CVector3 const& a_vStart, CVector3 const& a_vGoal);
    void GetPoint(uint16_t a_u16Entry, CVector3& a_rPosition) const;
    bool IsAtLastPFCell(CVector3 const& a_vPosition) const;
    bool IsFowardCellIsObstacle(CPFCellIndex a_Cell, uint8_t a_u8Direction) const;
    bool IsFowardCellIsVoid(CPFCellIndex a_Cell, uint8_t a_u8Direction) const;
    bool IsFowardCellIsValidForPicked(CPFCellIndex a_Cell, uint8_t a_u8Direction) const;
    bool IsFowardCellIsWalkAllowed(CPFCellIndex a_Cell, uint8_t a_u8Direction) const;
    bool IsFowardCellsValidForJump(CPFCellIndex, uint8_t, float) const { return true; }
    bool InternGetNextCellPropertiesIndex(CPFCellIndex a_Cell, uint8_t a_u8Direction, uint32_t& a_rIndex) const;

    // The neighbour in a direction (0 +X, 1 −Z, 2 −X, 3 +Z); false outside the grid.
    bool GetNeighbour(CPFCellIndex a_Cell, uint8_t a_u8Direction, CPFCellIndex& a_rNext) const;
    // The cell there, or null outside the grid or where the level gave none of this class.
    CKR5BossCell* GetCell(CPFCellIndex a_Cell) const;
    // The word a property index names; 0 (nothing allowed, impassable) for an
    // index outside the table.
    uint32_t GetPropertyWord(uint32_t a_u32Index) const;
    uint32_t GetCellWord(CPFCellIndex a_Cell) const;  // 0 outside the grid or without a cell
    bool IsInside(CPFCellIndex a_Cell) const { return a_Cell.x < m_u8ColumnCount && a_Cell.z < m_u8RowCount; }

    // Keeps the start, every turning cell and the goal of a path written goal
    // first, start last; 0 for fewer than 3 cells.
    static uint16_t OptimizeBossGridPath(CPFCellIndex const* a_pPath, uint16_t a_u16Count, CPFCellIndex* a_pOut);

    CKR5BossCell*** m_pppCells = nullptr;  // [column][row]; the arrays are the grid's, the cells are not
    CVector3 m_vOrigin;                    // minimum corner of cell (0, 0); y is the floor
    CKR5BossAstar m_Search;
    uint32_t m_u32PathStatus = ePathNone;
    CPFCellIndex m_aPath[c_uPathCapacity] = {};  // start to goal
    int16_t m_i16PathLength = 0;                 // negative after a partial search
    uint8_t** m_ppu8PropertyIndices = nullptr;   // [column][row], as the record gives them
    uint8_t m_u8RowCount = 0;
    uint8_t m_u8ColumnCount = 0;
    uint8_t m_u8PropertyCount = 0;
    uint32_t* m_pu32Properties = nullptr;
};

// Asked several times a frame by the boss: inline.
inline CKR5BossCell* CKR5BossGrid::GetCell(CPFCellIndex a_Cell) const
{
    return IsInside(a_Cell) ? m_pppCells[a_Cell.x][a_Cell.z] : nullptr;
}

inline uint32_t CKR5BossGrid::GetPropertyWord(uint32_t a_u32Index) const
{
    int32_t const i32Index = int32_t(a_u32Index);
    return i32Index >= 0 && i32Index < int32_t(m_u8PropertyCount) ? m_pu32Properties[i32Index] : 0;
}

inline uint32_t CKR5BossGrid::GetCellWord(CPFCellIndex a_Cell) const
{
    CKR5BossCell const* pCell = GetCell(a_Cell);
    return pCell ? GetPropertyWord(pCell->m_u32PropertyIndex) : 0;
}

inline bool CKR5BossGrid::FindIndexFromVector(CVector3 const& a_vPosition, CPFCellIndex& a_rCell) const
{
    float const fColumn = (a_vPosition.x - m_vOrigin.x) * 0.1f;
    float const fRow = (a_vPosition.z - m_vOrigin.z) * 0.1f;
    // Written so that a NaN falls outside too; compared as floats before any conversion.
    if (!(fColumn >= 0.0f) || !(fRow >= 0.0f) || !(fColumn < float(m_u8ColumnCount)) ||
        !(fRow < float(m_u8RowCount)))
    {
        a_rCell = c_NoCell;
        return false;
    }
    a_rCell = CPFCellIndex{uint8_t(fColumn), uint8_t(fRow)};
    return true;
}

inline bool CKR5BossGrid::FindVectorFromIndex(CPFCellIndex a_Cell, CVector3& a_rPosition) const
{
    if (!IsInside(a_Cell))
    {
        return false;
    }
    a_rPosition = CVector3((float(a_Cell.x) + 0.5f) * c_fCellSize + m_vOrigin.x, m_vOrigin.y + c_fPointLift,
                           (float(a_Cell.z) + 0.5f) * c_fCellSize + m_vOrigin.z);
    return true;
}

template <class TFn>
void CKR5BossGridCost::ForEachNeighbour(CKR5BossGrid const& a_rGrid, CPFCellIndex a_Cell, TFn&& a_Fn)
{
    TAstarCell<unsigned char>::ForEachAdjacent(a_Cell, [&](CPFCellIndex a_Next) {
        CKR5BossCell const* pCell = a_rGrid.GetCell(a_Next);
        if (pCell && !CKR5BossCell::IsCostImpassable(pCell->m_u8StepCost))
        {
            a_Fn(a_Next, float(pCell->m_u8StepCost));
        }
    });
}

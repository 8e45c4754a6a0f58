// The area of a path-finding graph node: its bounds and the grid whose cell
// (0, 0) starts at the minimum corner. Besides cell lookups it owns the grid
// algorithms (PFTools): line and band tests, path smoothing, free points and
// dynamic obstacles. Each reads the grid through the palette and cost mask
// that the caller has set for its character.
#pragma once

#include <cstdint>

#include "K/KBasic/CBBox.h"
#include "K/KBasic/CVector3.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

class CPFSector
{
public:
    CPFSector() = default;
    CPFSector(CPFSector const&) = delete;
    CPFSector& operator=(CPFSector const&) = delete;
    virtual ~CPFSector() = default;

    virtual int Save(IKFile* a_pFile, ESerializationType a_eType);  // the two corners, no grid
    // Minimum corner, maximum corner, grid. 0, area empty, when the file ends
    // first, a corner is not finite, the corners are inverted or the grid is refused.
    virtual int Load(IKFile* a_pFile, ESerializationType a_eType);
    void Destroy();

    // Truncated cell units; the maximum edge belongs to the last cell. A
    // point before the minimum corner, past the maximum or NaN gives the
    // width (height): outside, which callers test.
    CPFCellIndex FindIndexFromVector(CVector3 const& a_vPosition) const
    {
        return CPFCellIndex{CellOf((a_vPosition.x - m_Bounds.m_vMin.x) * g_fPFInvertFixedCellSize, m_Grid.m_u8Width),
                            CellOf((a_vPosition.z - m_Bounds.m_vMin.z) * g_fPFInvertFixedCellSize, m_Grid.m_u8Height)};
    }
    CVector3 FindVectorFromIndex(CPFCellIndex a_Cell) const;  // the cell centre at min.y + 0.01
    bool IsPointInGrid(int a_iX, int a_iZ) const { return m_Grid.IsInside(a_iX, a_iZ); }
    bool IsInside(CVector3 const& a_v) const  // bounds included on all three axes
    {
        CBBox const& b = m_Bounds;
        return a_v.x >= b.m_vMin.x && a_v.x <= b.m_vMax.x && a_v.z >= b.m_vMin.z && a_v.z <= b.m_vMax.z &&
               a_v.y >= b.m_vMin.y && a_v.y <= b.m_vMax.y;
    }
    CVector2 ToCellUnits(CVector3 const& a_vPoint) const;  // relative to the minimum corner

    // Grid algorithms (PFTools). Points as CVector2 are in cell units.
    bool IsPathWalkable(CVector2 const& a_vFrom, CVector2 const& a_vTo, bool a_bStrict) const;
    // The two lines offset by the half width (world units) to each side; the centre line is not tested.
    bool IsPathWalkableWithWidth(CVector2 const& a_vFrom, CVector2 const& a_vTo, float a_fHalfWidth, bool a_bStrict) const;
    // The corner cells of an A* cell path (a_pCells[0] the goal cell), at
    // most a_u16Capacity of them; 0xFFFF when they do not fit.
    uint16_t OptimizeGridPath(CVector3 const& a_vSearchStart, CVector3 const& a_vSearchGoal, float a_fHalfWidth,
                              CPFCellIndex const* a_pCells, uint16_t a_u16Count, CPFCellIndex* a_pOut,
                              uint16_t a_u16Capacity) const;
    static constexpr uint16_t c_u16PathOverflow = 0xFFFF;
    // The point's cell centre when walkable, else the nearest walkable cell
    // centre within 100 rings (the point's Y); false, (0, 0, 0), when none.
    bool FindNearestPointFromObstacleBis(CVector3 const& a_vPoint, CVector3& a_rOut) const;
    // A position near the point whose disc of a_fRadius stays off blocked cells.
    bool FindNearestVectorInCellFromObstacleBis(CVector3 const& a_vPoint, CVector3& a_rOut, float a_fRadius) const;
    // Sets or clears the dynamic-obstacle bit of the cells of the box, clamped to the area.
    bool SetDynamicObstacle(CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn);
    // From a blocked point's cell along the grid line to the cell of a_vTowards:
    // the first walkable cell's centre. False for a walkable point or when none is met.
    bool FindNearestPointFromObstacle(CVector3 const& a_vPoint, CVector3 const& a_vTowards, CVector3& a_rOut) const;
    // From a blocked point's cell along its row and column, both ways: the
    // walkable cell centre nearest the point. False for a walkable point or when none is met.
    bool FindNearestPointFromObstacle(CVector3 const& a_vPoint, CVector3& a_rOut) const;
    // The cells of the disc (a midpoint circle filled row by row); false when
    // the disc misses the area.
    bool SetCircularDynamicObstacle(CVector3 const& a_vCentre, float a_fRadius, bool a_bOn);
    // The four rows of one step of the circle walk, mirrored into all octants.
    void SetOctalDynamicObstacle(int a_iCentreX, int a_iCentreZ, int a_iX, int a_iZ, bool a_bOn);

    CBBox m_Bounds;
    CPFGrid m_Grid;

private:
    // Truncated in int, not in a byte: out-of-range values and NaN would wrap
    // into the grid. Below 0, past the size or NaN gives the size (outside);
    // the maximum edge itself belongs to the last cell. Inline: the movers
    // ask for a cell every frame.
    static uint8_t CellOf(float a_fUnits, uint8_t a_u8Size)
    {
        if (!(a_fUnits > -1.0f) || !(a_fUnits < float(a_u8Size) + 1.0f))
        {
            return a_u8Size;
        }
        int const iCell = int(a_fUnits);
        if (iCell < 0 || iCell > a_u8Size)
        {
            return a_u8Size;
        }
        return uint8_t(iCell == a_u8Size && a_u8Size > 0 ? iCell - 1 : iCell);
    }
};

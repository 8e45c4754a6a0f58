// Node areas: their file form and the conversions between positions and cells.
#include "K/KServices/KServicePathFinding/PFGrid/CPFSector.h"

#include <cmath>

#include "K/KCore/IKFile.h"

namespace
{
// Stores and restores an area's corners and converts between world positions and cell units. Load
// reads both corners in file order, checks them with the helpers here, and lets the grid read
// itself from where the corners end. In a CVector2 of cell units, y carries the world's z.
bool IsFinite(CVector3 const& a_v)
{
    return std::isfinite(a_v.x) && std::isfinite(a_v.y) && std::isfinite(a_v.z);
}

// An inverted area contains nothing, and clamping to it has no answer.
bool IsOrdered(CVector3 const& a_vMin, CVector3 const& a_vMax)
{
    return a_vMin.x <= a_vMax.x && a_vMin.y <= a_vMax.y && a_vMin.z <= a_vMax.z;
}

bool WriteVector(IKFile* a_pFile, CVector3 const& a_v)
{
    float const af[3] = {a_v.x, a_v.y, a_v.z};
    return a_pFile->Write(af, sizeof af) == sizeof af;
}

bool ReadVector(IKFile* a_pFile, CVector3& a_rv)
{
    float af[3] = {};
    if (!KFileReadExact(a_pFile, af, sizeof af))
    {
        return false;
    }
    a_rv = CVector3{af[0], af[1], af[2]};
    return true;
}
}  // namespace

int CPFSector::Save(IKFile* a_pFile, ESerializationType)
{
    return WriteVector(a_pFile, m_Bounds.m_vMin) && WriteVector(a_pFile, m_Bounds.m_vMax) ? 1 : 0;
}

int CPFSector::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Emptying first means that every early return leaves an empty area. The bounds are set last,
    // once the grid has loaded, so they never describe a refused record.
    Destroy();
    CVector3 vMin, vMax;
    if (!ReadVector(a_pFile, vMin) || !ReadVector(a_pFile, vMax) || !IsFinite(vMin) || !IsFinite(vMax) || !IsOrdered(vMin, vMax) ||
        m_Grid.Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    m_Bounds.m_vMin = vMin;
    m_Bounds.m_vMax = vMax;
    return 1;
}

void CPFSector::Destroy()
{
    m_Grid.Destroy();
    m_Bounds = CBBox{};
}

CVector3 CPFSector::FindVectorFromIndex(CPFCellIndex a_Cell) const
{
    // Half a cell is added because a cell's position is its minimum corner: index 2 gives 2.5
    // cells from the area's edge.
    return CVector3{m_Bounds.m_vMin.x + (a_Cell.x + 0.5f) * g_fPFFixedCellSize, m_Bounds.m_vMin.y + 0.01f,
                    m_Bounds.m_vMin.z + (a_Cell.z + 0.5f) * g_fPFFixedCellSize};
}

CVector2 CPFSector::ToCellUnits(CVector3 const& a_v) const
{
    return CVector2{(a_v.x - m_Bounds.m_vMin.x) * g_fPFInvertFixedCellSize,
                    (a_v.z - m_Bounds.m_vMin.z) * g_fPFInvertFixedCellSize};
}

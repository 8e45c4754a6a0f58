// Grid algorithms of the node areas: line and band tests, path smoothing,
// free points and dynamic obstacles. Every read goes through the palette and
// the cost mask that the caller set for its character.
#include <cmath>
#include <cstdlib>

#include "K/KServices/KServicePathFinding/PFGrid/CPFSector.h"

namespace
{
// Truncation towards zero without the undefined conversion of huge values:
// anything that far is outside every grid, and stays so.
int ToolTrunc(float a_f)
{
    // Grid sides fit in a byte, so a million cells lies far beyond any grid while still fitting an
    // int and leaving room for small sums.
    constexpr float c_fFar = 1.0e6f;
    if (a_f > c_fFar)
    {
        return int(c_fFar);
    }
    if (a_f < -c_fFar)
    {
        return -int(c_fFar);
    }
    return int(a_f);
}

bool ToolCellWalkable(CPFGrid const& a_Grid, int a_iX, int a_iZ)
{
    // The range test must come first, on the ints: the casts would turn column 256 into 0 and -1
    // into 255, which may be real cells.
    return a_Grid.IsInside(a_iX, a_iZ) && a_Grid.IsCellWalkable(CPFCellIndex{uint8_t(a_iX), uint8_t(a_iZ)});
}

CVector2 ToolCentre(CPFCellIndex a_Cell)
{
    return CVector2{a_Cell.x + 0.5f, a_Cell.z + 0.5f};
}

float ToolClamp(float a_f, float a_fLo, float a_fHi)
{
    return a_f < a_fLo ? a_fLo : a_f > a_fHi ? a_fHi : a_f;
}
}  // namespace

namespace
{
// One line walk's view of the grid: which masked codes pass, decided once
// per call from the palette, so each cell costs one nibble and one look-up.
struct SToolLineGrid
{
    // The table is indexed by the raw nibble, with the mask applied here. With a mask of 7, code
    // 12 takes the verdict of code 4, so a dynamic obstacle does not stop this character. Later
    // palette changes are not seen, so an object must not outlive the call it was made for.
    SToolLineGrid(CPFGrid const& a_Grid, bool a_bStrict)
        : m_pCodes(a_Grid.m_pCodes), m_uWidth(a_Grid.m_u8Width), m_uHeight(a_Grid.m_u8Height)
    {
        for (unsigned u = 0; u < 16; ++u)
        {
            uint8_t const u8Cost = CPFGrid::m_aPalette[u & a_Grid.m_u8CostMask];
            // Strict asks for cost 1 exactly; a cell that is walkable at a higher cost fails it.
            m_abPass[u] = a_bStrict ? u8Cost == 1 : CPFGrid::IsCostWalkable(u8Cost);
        }
    }
    // Cells outside the grid pass.
    bool Passes(int a_iX, int a_iZ) const
    {
        // As unsigned, -1 becomes a huge number, so one comparison per axis catches both sides of
        // the grid.
        if (unsigned(a_iX) >= m_uWidth || unsigned(a_iZ) >= m_uHeight)
        {
            return true;
        }
        // Row by row, two cells to a byte, the even one in the high nibble. In a grid 4 wide, cell
        // (1, 2) is b = 9: byte 4, low nibble.
        unsigned const b = m_uWidth * unsigned(a_iZ) + unsigned(a_iX);
        uint8_t const u8Byte = m_pCodes[b >> 1];
        return m_abPass[(b & 1) ? (u8Byte & 0x0F) : (u8Byte >> 4)];
    }

    uint8_t const* m_pCodes;
    unsigned m_uWidth;
    unsigned m_uHeight;
    bool m_abPass[16];
};

// The crossings from r to the end; TSafe when the minor coordinate may leave
// the range an int holds.
template <bool TXMajor, bool TSafe>
bool ToolWalkCrossings(SToolLineGrid const& a_Grid, float r, float a_fEnd, float m, float a_fSlope, int w)
{
    // r is a grid line across the major axis and m the minor coordinate there. From (0.5, 0.5) to
    // (3.5, 2.0) the slope is 0.5: r = 1, m = 0.75 tests (1, 0); r = 2, m = 1.25 tests (2, 1) and,
    // as the row changed, (1, 1); r = 3, m = 1.75 tests (3, 1). The end cell (3, 2) is left to the
    // caller, which has tested it already.
    for (; r < a_fEnd; r += 1.0f, m += a_fSlope)
    {
        int const c = TSafe ? ToolTrunc(m) : int(m);
        // The half keeps the cast away from the whole number: at r = 5 the cell ahead is 5, and r
        // - 0.5 below gives 4.
        int const iAhead = int(r + 0.5f);
        if (!(TXMajor ? a_Grid.Passes(iAhead, c) : a_Grid.Passes(c, iAhead)))
        {
            return false;
        }
        // The line entered row c somewhere between the previous grid line and this one, so it also
        // touched the cell of that row before the line.
        if (c != w)
        {
            int const iBehind = int(r - 0.5f);
            if (!(TXMajor ? a_Grid.Passes(iBehind, c) : a_Grid.Passes(c, iBehind)))
            {
                return false;
            }
        }
        w = c;
    }
    return true;
}
}  // namespace

bool CPFSector::IsPathWalkable(CVector2 const& a_vFrom, CVector2 const& a_vTo, bool a_bStrict) const
{
    // Both range tests in ToolTrunc are false for NaN, so NaN has to be turned away before the
    // first conversion.
    if (!std::isfinite(a_vFrom.x) || !std::isfinite(a_vFrom.y) || !std::isfinite(a_vTo.x) || !std::isfinite(a_vTo.y))
    {
        return false;
    }
    int const iFromX = ToolTrunc(a_vFrom.x), iFromZ = ToolTrunc(a_vFrom.y);
    int const iToX = ToolTrunc(a_vTo.x), iToZ = ToolTrunc(a_vTo.y);
    // Nothing is read here: a line that stays in one cell passes even when that cell is blocked.
    if (iFromX == iToX && iFromZ == iToZ)
    {
        return true;
    }
    SToolLineGrid const grid(m_Grid, a_bStrict);
    // The walk starts at the first grid line after the lower end, so it does not test the cell it
    // starts from, and it stops before the upper end. Both end cells are therefore tested here.
    // Ends outside the grid pass.
    if (!grid.Passes(iFromX, iFromZ) || !grid.Passes(iToX, iToZ))
    {
        return false;
    }
    // Walk the grid lines across the major axis; the extra cell behind each
    // crossing where the row changes keeps the line from cutting corners.
    bool const bXMajor = std::fabs(a_vTo.x - a_vFrom.x) >= std::fabs(a_vTo.y - a_vFrom.y);
    // From here on the axes are named by role, and the template flag swaps them back when a cell
    // is read. As the major axis has the longer difference, the slope stays within -1 and 1.
    float const fFromMajor = bXMajor ? a_vFrom.x : a_vFrom.y, fFromMinor = bXMajor ? a_vFrom.y : a_vFrom.x;
    float const fToMajor = bXMajor ? a_vTo.x : a_vTo.y, fToMinor = bXMajor ? a_vTo.y : a_vTo.x;
    // The walk runs from the lower major end, whichever way the caller goes, so a line and its
    // reverse visit the same crossings and get the same answer.
    bool const bFromIsLo = fFromMajor <= fToMajor;
    float const fLoMajor = bFromIsLo ? fFromMajor : fToMajor, fLoMinor = bFromIsLo ? fFromMinor : fToMinor;
    float const fHiMajor = bFromIsLo ? fToMajor : fFromMajor, fHiMinor = bFromIsLo ? fToMinor : fFromMinor;
    int const iMajorSize = bXMajor ? m_Grid.m_u8Width : m_Grid.m_u8Height;

    float r = float(ToolTrunc(fLoMajor)) + 1.0f;
    // The divisor is not zero: a major difference of zero would make both points equal, and those
    // returned at the same-cell test.
    float const fSlope = (fHiMinor - fLoMinor) / (fHiMajor - fLoMajor);
    float m = fLoMinor + (r - fLoMajor) * fSlope;
    int w = ToolTrunc(fLoMinor);
    // Crossings well before the grid test only outside cells: start just before it.
    if (r < -2.0f)
    {
        // m moves along the line with r, and w is taken again from the new m. With the old w, the
        // rows passed in the jump would count as a change at the first crossing.
        m += (-2.0f - r) * fSlope;
        r = -2.0f;
        w = ToolTrunc(m);
    }
    // Crossings past the far side meet outside cells, which pass. With r at least -2 and a side of
    // at most 255, the loop stays short however long the line is.
    float const fEnd = std::fmin(fHiMajor, float(iMajorSize + 2));
    // The minor coordinate moves at most one per crossing: bounded at both
    // ends, it is bounded throughout.
    constexpr float c_fIntSafe = 1.0e6f;
    float const fLast = m + std::fmax(fEnd - r, 0.0f) * fSlope;
    // True selects the walk that truncates with limits at each crossing; the usual line takes the
    // plain cast.
    bool const bSafe = !(std::fabs(m) < c_fIntSafe && std::fabs(fLast) < c_fIntSafe);
    if (bXMajor)
    {
        return bSafe ? ToolWalkCrossings<true, true>(grid, r, fEnd, m, fSlope, w)
                     : ToolWalkCrossings<true, false>(grid, r, fEnd, m, fSlope, w);
    }
    return bSafe ? ToolWalkCrossings<false, true>(grid, r, fEnd, m, fSlope, w)
                 : ToolWalkCrossings<false, false>(grid, r, fEnd, m, fSlope, w);
}

// Turns the direction into a unit vector and moves both ends sideways along its normal (-dz, dx).
// From (1.5, 1.5) to (4.5, 1.5) with k = 0.4, the tested lines run at z = 1.9 and z = 1.1, both in
// row 1.
bool CPFSector::IsPathWalkableWithWidth(CVector2 const& a_vFrom, CVector2 const& a_vTo, float a_fHalfWidth,
                                        bool a_bStrict) const
{
    float dx = a_vTo.x - a_vFrom.x;
    float dz = a_vTo.y - a_vFrom.y;
    float const fLength = std::sqrt(dx * dx + dz * dz);
    // Equal points have no direction. Zero offsets then put both edges on the same point, and the
    // same-cell test accepts it.
    if (fLength > 0.0f)
    {
        dx /= fLength;
        dz /= fLength;
    }
    else
    {
        dx = dz = 0.0f;
    }
    float const k = a_fHalfWidth * g_fPFInvertFixedCellSize;
    // The two edges of the band, left then right of the direction.
    return IsPathWalkable(CVector2{a_vFrom.x - k * dz, a_vFrom.y + k * dx}, CVector2{a_vTo.x - k * dz, a_vTo.y + k * dx},
                          a_bStrict) &&
           IsPathWalkable(CVector2{a_vFrom.x + k * dz, a_vFrom.y - k * dx}, CVector2{a_vTo.x + k * dz, a_vTo.y - k * dx},
                          a_bStrict);
}

// a_pCells runs from goal to start, but the result is in order of travel. It leaves out the exact
// start and goal, so 0 means that no point between them is needed. On c_u16PathOverflow the
// contents of a_pOut are not a path.
uint16_t CPFSector::OptimizeGridPath(CVector3 const& a_vSearchStart, CVector3 const& a_vSearchGoal, float a_fHalfWidth,
                                     CPFCellIndex const* a_pCells, uint16_t a_u16Count, CPFCellIndex* a_pOut,
                                     uint16_t a_u16Capacity) const
{
    constexpr int c_iKeptCapacity = CPFGrid::c_iMaxCells;
    int const n = a_u16Count;
    CVector2 const s = ToCellUnits(a_vSearchStart);
    CVector2 const g = ToCellUnits(a_vSearchGoal);
    if (n < 2)
    {
        return 0;
    }
    // With two neighbouring cells the choices are tried from short to long: straight to the goal,
    // by the goal cell's centre, by the start cell's centre, and last by both centres without a
    // further test.
    if (n == 2)
    {
        if (IsPathWalkableWithWidth(s, g, a_fHalfWidth, false))
        {
            return 0;
        }
        if (a_u16Capacity < 1)
        {
            return c_u16PathOverflow;
        }
        if (IsPathWalkableWithWidth(s, ToolCentre(a_pCells[0]), a_fHalfWidth, false))
        {
            a_pOut[0] = a_pCells[0];
            return 1;
        }
        a_pOut[0] = a_pCells[1];
        if (IsPathWalkableWithWidth(ToolCentre(a_pCells[1]), g, a_fHalfWidth, false))
        {
            return 1;
        }
        if (a_u16Capacity < 2)
        {
            return c_u16PathOverflow;
        }
        a_pOut[1] = a_pCells[0];
        return 2;
    }
    // This limit also protects aKept. The first pass stores the start cell, at most one cell in
    // each of its n - 2 rounds, and the goal cell, so never more than n.
    if (n > c_iKeptCapacity)
    {
        return c_u16PathOverflow;
    }

    // First pass: keep the corners, dropping the inner corner of a turn after
    // a turn when the square's fourth corner is free and the costs are equal.
    CPFCellIndex aKept[c_iKeptCapacity];
    int k = 0;
    aKept[k++] = a_pCells[n - 1];
    // What the previous three cells were decides how the next turn is treated. Starting as
    // eTurnKept sends a turn at the very start through the square test below, as if it followed
    // another turn.
    enum EPrevious
    {
        eTurnKept,
        eTurnDropped,
        eStraight
    } ePrevious = eTurnKept;
    for (int i = n - 1; i >= 2; --i)
    {
        CPFCellIndex const P = a_pCells[i], Q = a_pCells[i - 1], R = a_pCells[i - 2];
        if ((P.x == Q.x && Q.x == R.x) || (P.z == Q.z && Q.z == R.z))
        {
            // P is the corner the previous round dropped. A straight run starts from it, so it is
            // needed after all. On (0,0), (1,0), (1,1), (2,1), (2,2), (2,3) over free cells of
            // equal cost, three turns are dropped, then the straight triple brings back (2,1).
            if (ePrevious == eTurnDropped && !(P == a_pCells[n - 1]))
            {
                aKept[k++] = P;
            }
            ePrevious = eStraight;
            continue;
        }
        // A turn that ends a straight run is a real corner, kept without looking at the square.
        if (ePrevious == eStraight)
        {
            aKept[k++] = Q;
            ePrevious = eTurnKept;
            continue;
        }
        // X completes the square of P, Q and R by taking P's coordinate on the axis of the first
        // step. P (0,0), Q (1,0), R (1,1) give X (0,1).
        CPFCellIndex X = R;
        if (Q.x != P.x)
        {
            X.x = P.x;
        }
        if (Q.z != P.z)
        {
            X.z = P.z;
        }
        uint8_t const u8Cost = m_Grid.FindPaletteCost(P);
        // Equal costs keep the shortcut from trading one terrain for another. X itself need only
        // be walkable; its cost is not compared.
        if (m_Grid.FindPaletteCost(Q) == u8Cost && m_Grid.FindPaletteCost(R) == u8Cost && ToolCellWalkable(m_Grid, X.x, X.z))
        {
            ePrevious = eTurnDropped;
        }
        else
        {
            aKept[k++] = Q;
            ePrevious = eTurnKept;
        }
    }
    aKept[k++] = a_pCells[0];

    // Second pass: from each anchor, the farthest kept point still in sight;
    // the first and last legs ask for cost-1 cells only.
    auto Point = [&](int j) { return j == 0 ? s : j == k + 1 ? g : ToolCentre(aKept[j - 1]); };
    int iOut = 0;
    int a = 0;
    // Points are numbered 0 for the start, 1 to k for the kept cells and k + 1 for the goal. When
    // the leg from anchor a to j is blocked, point j - 1, stored as aKept[j - 2], is put out and
    // becomes the anchor. The short leg from j - 1 to j is taken over from the cell path untested,
    // so the loop moves on to j + 1.
    for (int j = 2; j <= k + 1; ++j)
    {
        bool const bStrict = j == 2 || j == k + 1;
        if (!IsPathWalkableWithWidth(Point(a), Point(j), a_fHalfWidth, bStrict))
        {
            if (iOut >= a_u16Capacity)
            {
                return c_u16PathOverflow;
            }
            a_pOut[iOut++] = aKept[j - 2];
            a = j - 1;
        }
    }
    return uint16_t(iOut);
}

bool CPFSector::FindNearestPointFromObstacleBis(CVector3 const& a_vPoint, CVector3& a_rOut) const
{
    CPFCellIndex const cell = FindIndexFromVector(a_vPoint);
    if (ToolCellWalkable(m_Grid, cell.x, cell.z))
    {
        // This way out gives the area's floor height plus 0.01, while the ring search below
        // returns the height of the point.
        a_rOut = FindVectorFromIndex(cell);
        return true;
    }
    // The null vector also serves as the mark for nothing found yet, read by Try and after each
    // ring.
    a_rOut = g_nullVector;
    int const x0 = cell.x, z0 = cell.z;
    int const iWidth = m_Grid.m_u8Width, iHeight = m_Grid.m_u8Height;
    float fBest = 0.0f;
    auto Try = [&](int x, int z) {
        if (!ToolCellWalkable(m_Grid, x, z))
        {
            return;
        }
        CVector3 const v = FindVectorFromIndex(CPFCellIndex{uint8_t(x), uint8_t(z)});
        float const dx = v.x - a_vPoint.x, dy = v.y - a_vPoint.y, dz = v.z - a_vPoint.z;
        // The height difference is the same for every cell, so it does not affect which one wins.
        // On equal distances the cell tried first stays.
        float const fDistance = dx * dx + dy * dy + dz * dz;
        if (a_rOut == g_nullVector || fDistance < fBest)
        {
            a_rOut = v;
            fBest = fDistance;
        }
    };
    // Ring i is the border of a square 2i + 1 cells wide: two full rows, then two columns without
    // the corners the rows covered. Ring 1 is 3 + 3 + 1 + 1 = 8 cells. Sides beyond the grid are
    // skipped whole.
    for (int i = 1; i <= 100; ++i)
    {
        if (z0 - i >= 0)
        {
            for (int x = x0 - i; x <= x0 + i; ++x)
            {
                Try(x, z0 - i);
            }
        }
        if (z0 + i < iHeight)
        {
            for (int x = x0 - i; x <= x0 + i; ++x)
            {
                Try(x, z0 + i);
            }
        }
        if (x0 - i >= 0)
        {
            for (int z = z0 - i + 1; z <= z0 + i - 1; ++z)
            {
                Try(x0 - i, z);
            }
        }
        if (x0 + i < iWidth)
        {
            for (int z = z0 - i + 1; z <= z0 + i - 1; ++z)
            {
                Try(x0 + i, z);
            }
        }
        // The search ends with the first ring that has a walkable cell, after all of that ring has
        // been compared.
        if (!(a_rOut == g_nullVector))
        {
            a_rOut.y = a_vPoint.y;
            return true;
        }
    }
    return false;
}

bool CPFSector::FindNearestVectorInCellFromObstacleBis(CVector3 const& a_vPoint, CVector3& a_rOut, float a_fRadius) const
{
    CVector3 c;
    if (!FindNearestPointFromObstacleBis(a_vPoint, c))
    {
        return false;
    }
    float const fHalf = g_fPFHalfFixedCellSize;
    // The margin of 0.001 keeps the result off the cell's edges, where a lookup could give the
    // neighbour.
    CVector3 out{ToolClamp(a_vPoint.x, c.x - fHalf + 0.001f, c.x + fHalf - 0.001f), c.y,
                 ToolClamp(a_vPoint.z, c.z - fHalf + 0.001f, c.z + fHalf - 0.001f)};
    // The inner square keeps a disc of the radius inside the cell.
    float const h = fHalf - a_fRadius;
    // With a half cell of 0.5 and a radius of 0.3, h is 0.2 and the centre may lie within 0.199 of
    // the cell's centre on each axis.
    float const afInnerX[2] = {c.x - h + 0.001f, c.x + h - 0.001f};
    float const afInnerZ[2] = {c.z - h + 0.001f, c.z + h - 0.001f};
    // sx and sz tell over which side the disc reaches out of the cell: -1, 1, or 0 for neither.
    int const sx = out.x < afInnerX[0] ? -1 : out.x > afInnerX[1] ? 1 : 0;
    int const sz = out.z < afInnerZ[0] ? -1 : out.z > afInnerZ[1] ? 1 : 0;
    float const fInnerX = afInnerX[sx > 0 ? 1 : 0];
    float const fInnerZ = afInnerZ[sz > 0 ? 1 : 0];
    CPFCellIndex const cell = FindIndexFromVector(c);
    int const cx = cell.x, cz = cell.z;
    // Cells outside the grid count as blocked here, so the disc is also kept from reaching over
    // the area's border.
    bool const bXFree = sx != 0 && ToolCellWalkable(m_Grid, cx + sx, cz);
    bool const bZFree = sz != 0 && ToolCellWalkable(m_Grid, cx, cz + sz);
    // An axis is pulled back to the inner square when the neighbour on that side is blocked. With
    // both neighbours free, the diagonal cell can still touch the disc at the shared corner, which
    // the last branch handles.
    if (sz == 0)
    {
        if (sx != 0 && !bXFree)
        {
            out.x = fInnerX;
        }
    }
    else if (sx == 0)
    {
        if (!bZFree)
        {
            out.z = fInnerZ;
        }
    }
    else if (!bXFree)
    {
        out.x = fInnerX;
        if (!bZFree)
        {
            out.z = fInnerZ;
        }
    }
    else if (!bZFree)
    {
        out.z = fInnerZ;
    }
    else if (!ToolCellWalkable(m_Grid, cx + sx, cz + sz))
    {
        // Round the blocked diagonal's corner: the disc keeps its radius from it.
        CVector3 const clamped = out;
        float const fKx = c.x + sx * fHalf, fKz = c.z + sz * fHalf;
        float const fDx = a_vPoint.x - fKx, fDz = a_vPoint.z - fKz;
        float const fD = std::sqrt(fDx * fDx + fDz * fDz);
        if (fD > 0.0f)
        {
            // The point is pushed straight away from the corner until it is the radius plus 0.001
            // off. At 0.1 from the corner with radius 0.3 the offset is scaled by 3.01. Farther
            // points are used as given, not clamped.
            if (fD < a_fRadius + 0.001f)
            {
                float const fScale = (a_fRadius + 0.001f) / fD;
                out = CVector3{fKx + fDx * fScale, c.y, fKz + fDz * fScale};
            }
            else
            {
                out = a_vPoint;
            }
        }
        else
        {
            // Exactly on the corner there is no direction to push in, so x is pulled back instead.
            out.x = fInnerX;
        }
        CPFCellIndex const now = FindIndexFromVector(out);
        // Either result may lie in another cell, whose neighbours were not tested. The clamped
        // point is then restored and pulled back on the axis that needs the smaller move.
        if (now.x != cx || now.z != cz)
        {
            out = clamped;
            if (std::fabs(out.x - fInnerX) <= std::fabs(out.z - fInnerZ))
            {
                out.x = fInnerX;
            }
            else
            {
                out.z = fInnerZ;
            }
        }
    }
    a_rOut = out;
    return true;
}

bool CPFSector::SetDynamicObstacle(CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn)
{
    CVector3 vMin = a_vMin;
    if (!IsInside(vMin))
    {
        m_Bounds.GetNearestFromPoint(a_vMin, vMin);
    }
    CVector3 vMax;
    if (IsInside(a_vMax))
    {
        // A maximum on a cell edge belongs to the cell before it.
        vMax = CVector3{a_vMax.x - 0.001f, a_vMax.y - 0.001f, a_vMax.z - 0.001f};
    }
    else
    {
        m_Bounds.GetNearestFromPoint(a_vMax, vMax);
    }
    // Where cells are one unit wide and the area starts at x = 10, a box from 11 to 13 gives lo 1
    // and, from 12.999, hi 2: two columns, not three.
    CPFCellIndex const lo = FindIndexFromVector(vMin);
    CPFCellIndex const hi = FindIndexFromVector(vMax);
    // Outside cells (a degenerate box or area) are never written.
    int const iHiX = hi.x < m_Grid.m_u8Width ? hi.x : m_Grid.m_u8Width - 1;
    int const iHiZ = hi.z < m_Grid.m_u8Height ? hi.z : m_Grid.m_u8Height - 1;
    // An outside lo equals the size, which is above the limited hi, so the loop does not run.
    for (int z = lo.z; z <= iHiZ; ++z)
    {
        for (int x = lo.x; x <= iHiX; ++x)
        {
            // Just the obstacle bit changes, so clearing it later brings back the terrain code.
            // Overlapping obstacles share that one bit, and clearing one clears the common cells.
            m_Grid.SetDynamicElement(CPFCellIndex{uint8_t(x), uint8_t(z)}, a_bOn);
        }
    }
    return true;
}

bool CPFSector::FindNearestPointFromObstacle(CVector3 const& a_vPoint, CVector3 const& a_vTowards,
                                             CVector3& a_rOut) const
{
    CPFCellIndex const from = FindIndexFromVector(a_vPoint);
    CPFCellIndex const to = FindIndexFromVector(a_vTowards);
    if (ToolCellWalkable(m_Grid, from.x, from.z))
    {
        return false;
    }
    // Integer line walk from the cell to the target cell, the start excluded.
    int x = from.x, z = from.z;
    // dz is held negative so that one error term e serves both axes. From (0, 0) to (3, 1), e
    // starts at 3 - 1 = 2 and the walk visits (1, 0), (2, 1), (3, 1). A round may step on both
    // axes; the two cells beside such a diagonal step are not looked at.
    int const dx = std::abs(to.x - x), dz = -std::abs(to.z - z);
    int const sx = x < to.x ? 1 : -1, sz = z < to.z ? 1 : -1;
    int e = dx + dz;
    while (x != to.x || z != to.z)
    {
        int const e2 = 2 * e;
        if (e2 >= dz)
        {
            e += dz;
            x += sx;
        }
        if (e2 <= dx)
        {
            e += dx;
            z += sz;
        }
        // The target cell is the last one tested. If it lies outside the grid, its index is
        // refused like any other outside cell.
        if (ToolCellWalkable(m_Grid, x, z))
        {
            a_rOut = FindVectorFromIndex(CPFCellIndex{uint8_t(x), uint8_t(z)});
            return true;
        }
    }
    return false;
}

bool CPFSector::FindNearestPointFromObstacle(CVector3 const& a_vPoint, CVector3& a_rOut) const
{
    CPFCellIndex const cell = FindIndexFromVector(a_vPoint);
    if (ToolCellWalkable(m_Grid, cell.x, cell.z))
    {
        return false;
    }
    bool bFound = false;
    float fBest = 0.0f;
    // The longer side is enough for the arms to reach the ends of the row and the column from any
    // cell.
    int const iReach = m_Grid.m_u8Width > m_Grid.m_u8Height ? m_Grid.m_u8Width : m_Grid.m_u8Height;
    for (int d = 1; d <= iReach; ++d)
    {
        int const aiCells[4][2] = {{cell.x - d, cell.z}, {cell.x + d, cell.z}, {cell.x, cell.z - d}, {cell.x, cell.z + d}};
        for (auto const& xz : aiCells)
        {
            if (!ToolCellWalkable(m_Grid, xz[0], xz[1]))
            {
                continue;
            }
            CVector3 const v = FindVectorFromIndex(CPFCellIndex{uint8_t(xz[0]), uint8_t(xz[1])});
            float const fx = v.x - a_vPoint.x, fy = v.y - a_vPoint.y, fz = v.z - a_vPoint.z;
            float const fDistance = fx * fx + fy * fy + fz * fz;
            // Distance is measured from the point itself, not from its cell's centre, so all four
            // arms are followed to the end and compared. On a tie the earlier find stays.
            if (!bFound || fDistance < fBest)
            {
                bFound = true;
                fBest = fDistance;
                a_rOut = v;
            }
        }
    }
    return bFound;
}

bool CPFSector::SetCircularDynamicObstacle(CVector3 const& a_vCentre, float a_fRadius, bool a_bOn)
{
    CBBox const& b = m_Bounds;
    float const fNearX = ToolClamp(a_vCentre.x, b.m_vMin.x, b.m_vMax.x);
    float const fNearZ = ToolClamp(a_vCentre.z, b.m_vMin.z, b.m_vMax.z);
    float const fDx = a_vCentre.x - fNearX, fDz = a_vCentre.z - fNearZ;
    // Compares the squared distance to the nearest spot of the area, in x and z alone. The negated
    // test also refuses a NaN radius.
    if (!(a_fRadius >= 0.0f) || fDx * fDx + fDz * fDz > a_fRadius * a_fRadius)
    {
        return false;
    }
    CVector2 const units = ToCellUnits(a_vCentre);
    int const cx = ToolTrunc(units.x), cz = ToolTrunc(units.y);
    // The radius is cut to whole cells: 2.7 cells count as 2, and anything below one cell marks
    // the centre cell alone.
    int const r = ToolTrunc(a_fRadius * g_fPFInvertFixedCellSize);
    // d decides whether z shrinks as x grows. For r = 2 the steps are (0, 2) and (1, 2), which
    // fill rows of 3, 5, 5, 5 and 3 cells. Some rows are written twice, which changes nothing.
    int x = 0, z = r, d = 1 - r;
    while (x <= z)
    {
        SetOctalDynamicObstacle(cx, cz, x, z, a_bOn);
        if (d < 0)
        {
            d += 2 * x + 3;
        }
        else
        {
            d += 2 * (x - z) + 5;
            --z;
        }
        ++x;
    }
    return true;
}

void CPFSector::SetOctalDynamicObstacle(int a_iCentreX, int a_iCentreZ, int a_iX, int a_iZ, bool a_bOn)
{
    auto Row = [&](int a_iRow, int a_iHalf) {
        if (a_iRow < 0 || a_iRow >= m_Grid.m_u8Height)
        {
            return;
        }
        // The centre may lie outside the grid, so each row is cut to it before the casts to a
        // byte. A row wholly to one side ends with iTo below iFrom and writes nothing: centre -5
        // with half width 2 gives 0 to -3.
        int const iFrom = a_iCentreX - a_iHalf < 0 ? 0 : a_iCentreX - a_iHalf;
        int const iTo = a_iCentreX + a_iHalf >= m_Grid.m_u8Width ? m_Grid.m_u8Width - 1 : a_iCentreX + a_iHalf;
        for (int x = iFrom; x <= iTo; ++x)
        {
            m_Grid.SetDynamicElement(CPFCellIndex{uint8_t(x), uint8_t(a_iRow)}, a_bOn);
        }
    };
    // Each offset pairs with the other as half width: the rows a_iZ away are a_iX wide to each
    // side, and the reverse.
    Row(a_iCentreZ + a_iZ, a_iX);
    Row(a_iCentreZ - a_iZ, a_iX);
    Row(a_iCentreZ + a_iX, a_iZ);
    Row(a_iCentreZ - a_iX, a_iZ);
}

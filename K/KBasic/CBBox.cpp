// Boxes: growth, transforms, overlap, segment tests and subdivision.
#include "K/KBasic/CBBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"

namespace
{
// Returns a reference to one component, so a loop over axis numbers 0, 1 and 2 can both read and
// write a corner. An index other than 0 or 1 falls through to z, so callers keep the range
// themselves, as DivideAlong does before its first use.
inline float& CBBoxAxis(CVector3& a_v, int a_iAxis)
{
    return a_iAxis == 0 ? a_v.x : a_iAxis == 1 ? a_v.y : a_v.z;
}
inline float CBBoxAxis(CVector3 const& a_v, int a_iAxis)
{
    return a_iAxis == 0 ? a_v.x : a_iAxis == 1 ? a_v.y : a_v.z;
}

// The order of every per-axis test: x, z, y.
constexpr int c_aiCBBoxTestOrder[3] = {0, 2, 1};

// The separating-axis test of a segment from a to b; a_fRadius widens every bound.
bool CBBoxSegmentTest(CBBox const& a_Box, CVector3 const& a_vA, CVector3 const& a_vB, float a_fRadius)
{
    // Compares the segment's own bounds with the box first. This rejects most distant segments
    // cheaply, and it also rejects an empty box, whose min of +FLT_MAX lies above finite points.
    // The comparisons are strict, so a segment that only touches a face goes on to the tests
    // below.
    for (int iAxis : c_aiCBBoxTestOrder)
    {
        float fA = CBBoxAxis(a_vA, iAxis), fB = CBBoxAxis(a_vB, iAxis);
        if (std::max(fA, fB) + a_fRadius < CBBoxAxis(a_Box.m_vMin, iAxis) ||
            std::min(fA, fB) - a_fRadius > CBBoxAxis(a_Box.m_vMax, iAxis))
        {
            return false;
        }
    }
    // Doubled coordinates: m is twice the segment's midpoint from the box
    // centre, e the whole segment, s the whole box.
    CVector3 m(a_vA.x + a_vB.x - (a_Box.m_vMin.x + a_Box.m_vMax.x), a_vA.y + a_vB.y - (a_Box.m_vMin.y + a_Box.m_vMax.y),
               a_vA.z + a_vB.z - (a_Box.m_vMin.z + a_Box.m_vMax.z));
    CVector3 e(a_vB.x - a_vA.x, a_vB.y - a_vA.y, a_vB.z - a_vA.z);
    CVector3 s(a_Box.m_vMax.x - a_Box.m_vMin.x, a_Box.m_vMax.y - a_Box.m_vMin.y, a_Box.m_vMax.z - a_Box.m_vMin.z);
    // The remaining separating axes are the cross products of the segment with x, y and z. Since
    // m, e and s are all doubled half-quantities, both sides carry the same factor of four and no
    // halving is needed. This first one works in the y-z plane, the next in z-x, the last in x-y.
    if (std::fabs(m.z * e.y - e.z * m.y) > s.z * std::fabs(e.y) + s.y * std::fabs(e.z) + a_fRadius)
    {
        return false;
    }
    if (std::fabs(e.z * m.x - m.z * e.x) > s.z * std::fabs(e.x) + s.x * std::fabs(e.z) + a_fRadius)
    {
        return false;
    }
    // With a box from 0 to 2, the segment (-1, 0.5, 1) to (0.5, -1, 1) gives m = (-2.5, -2.5, 0)
    // and e = (1.5, -1.5, 0). The left side is 7.5 against 2 * 1.5 + 2 * 1.5 = 6, so it misses,
    // although its bounds overlap the box on each axis.
    return std::fabs(e.x * m.y - m.x * e.y) <= s.y * std::fabs(e.x) + s.x * std::fabs(e.y) + a_fRadius;
}
}  // namespace

void CBBox::AddPoint(float a_fX, float a_fY, float a_fZ)
{
    // Max and min are updated independently, not as alternatives, because the first point added to
    // an empty box has to set both corners.
    m_vMax.x = std::max(m_vMax.x, a_fX);
    m_vMax.y = std::max(m_vMax.y, a_fY);
    m_vMax.z = std::max(m_vMax.z, a_fZ);
    m_vMin.x = std::min(m_vMin.x, a_fX);
    m_vMin.y = std::min(m_vMin.y, a_fY);
    m_vMin.z = std::min(m_vMin.z, a_fZ);
}

void CBBox::AddPoint(CVector3 const& a_vPoint)
{
    AddPoint(a_vPoint.x, a_vPoint.y, a_vPoint.z);
}

void CBBox::AddPoint(CVector3 const* a_pPoints, int a_iCount)
{
    // A count of zero or less adds nothing and leaves the pointer unread.
    for (int i = 0; i < a_iCount; ++i)
    {
        AddPoint(a_pPoints[i]);
    }
}

void CBBox::Calculate(CVector3 const* a_pPoints, int a_iCount)
{
    AddPoint(a_pPoints, a_iCount);
}

void CBBox::AddBSphere(CVector3 const& a_vCenter, float a_fRadius)
{
    // Adds the six points where the sphere meets the axes through its centre, which is enough to
    // reach centre - radius and centre + radius on each axis. A negative radius only swaps the low
    // and high points, so the bounds come out the same.
    for (int iAxis = 0; iAxis < 3; ++iAxis)
    {
        CVector3 vLow = a_vCenter, vHigh = a_vCenter;
        CBBoxAxis(vLow, iAxis) -= a_fRadius;
        CBBoxAxis(vHigh, iAxis) += a_fRadius;
        AddPoint(vLow);
        AddPoint(vHigh);
    }
}

void CBBox::AddAAQuad(CVector3 const& a_vCenter, CVector2 const& a_vHalfSize, uint8_t a_ui8Direction)
{
    float x = a_vCenter.x, y = a_vCenter.y, z = a_vCenter.z, h0 = a_vHalfSize.x, h1 = a_vHalfSize.y;
    // Two opposite corners are enough to bound the flat quad. The box gains no thickness along the
    // normal, and the Neg and Pos directions share a case because facing does not alter the
    // bounds.
    switch (a_ui8Direction)
    {
    case eAAQuadXNeg:
    case eAAQuadXPos:
        AddPoint(x, y - h0, z - h1);
        AddPoint(x, y + h0, z + h1);
        break;
    case eAAQuadYNeg:
    case eAAQuadYPos:
        AddPoint(x - h0, y, z - h1);
        AddPoint(x + h0, y, z + h1);
        break;
    case eAAQuadZNeg:
    case eAAQuadZPos:
        AddPoint(x - h0, y - h1, z);
        AddPoint(x + h0, y + h1, z);
        break;
    default: break;
    }
}

void CBBox::AddBBox(CBBox const& a_Box, CMatrix34 const* a_pMatrix)
{
    CBBox transformed;
    if (a_pMatrix)
    {
        transformed.ComputeAABBox(a_Box, *a_pMatrix);
    }
    CBBox const& box = a_pMatrix ? transformed : a_Box;
    // Corner by corner, so that merging an empty box changes nothing.
    m_vMax.x = std::max(m_vMax.x, box.m_vMax.x);
    m_vMax.y = std::max(m_vMax.y, box.m_vMax.y);
    m_vMax.z = std::max(m_vMax.z, box.m_vMax.z);
    m_vMin.x = std::min(m_vMin.x, box.m_vMin.x);
    m_vMin.y = std::min(m_vMin.y, box.m_vMin.y);
    m_vMin.z = std::min(m_vMin.z, box.m_vMin.z);
}

// Bounds the transformed box without building its eight corners. A point maps to x * right + y *
// up + z * at + pos, so each output axis is a sum of three independent terms, and taking the
// smaller or larger of each term gives the extreme of the sum.
void CBBox::ComputeAABBox(CBBox const& a_Box, CMatrix34 const& a_Matrix)
{
    CVector3 const* apRows[3] = {static_cast<CVector3 const*>(&a_Matrix.right), static_cast<CVector3 const*>(&a_Matrix.up),
                                 static_cast<CVector3 const*>(&a_Matrix.at)};
    CBBox source = a_Box;  // a_Box may be this box
    for (int i = 0; i < 3; ++i)
    {
        // Both bounds start at the translation. With pos.z = 30, right.z = -1 and source x from 1
        // to 2, the term runs from -2 to -1 and output z from 28 to 29; the negative factor is why
        // min and max are chosen again for each term.
        float fMin = CBBoxAxis(static_cast<CVector3 const&>(a_Matrix.pos), i), fMax = fMin;
        for (int j = 0; j < 3; ++j)
        {
            float fM = CBBoxAxis(*apRows[j], i);
            float fA = fM * CBBoxAxis(source.m_vMin, j), fB = fM * CBBoxAxis(source.m_vMax, j);
            fMin += std::min(fA, fB);
            fMax += std::max(fA, fB);
        }
        CBBoxAxis(m_vMin, i) = fMin;
        CBBoxAxis(m_vMax, i) = fMax;
    }
}

bool CBBox::ComputeAABBIntersection(CBBox const& a_Other, CBBox& a_rOut) const
{
    // Separation on one axis settles the answer before anything is written, so a_rOut keeps its
    // former value when the result is false.
    for (int iAxis : c_aiCBBoxTestOrder)
    {
        if (CBBoxAxis(m_vMin, iAxis) > CBBoxAxis(a_Other.m_vMax, iAxis) ||
            CBBoxAxis(a_Other.m_vMin, iAxis) > CBBoxAxis(m_vMax, iAxis))
        {
            return false;
        }
    }
    // Each component is read before it is overwritten, so a_rOut may be one of the two input
    // boxes.
    for (int i = 0; i < 3; ++i)
    {
        CBBoxAxis(a_rOut.m_vMin, i) = std::max(CBBoxAxis(m_vMin, i), CBBoxAxis(a_Other.m_vMin, i));
        CBBoxAxis(a_rOut.m_vMax, i) = std::min(CBBoxAxis(m_vMax, i), CBBoxAxis(a_Other.m_vMax, i));
    }
    return true;
}

bool CBBox::IsInside(CBBox const& a_Box) const
{
    // The comparisons are inclusive: a box lies inside itself, and an empty box counts as inside a
    // box with finite corners.
    return m_vMax.x <= a_Box.m_vMax.x && m_vMax.y <= a_Box.m_vMax.y && m_vMax.z <= a_Box.m_vMax.z &&
           m_vMin.x >= a_Box.m_vMin.x && m_vMin.y >= a_Box.m_vMin.y && m_vMin.z >= a_Box.m_vMin.z;
}

void CBBox::GetNearestFromPoint(CVector3 const& a_vPoint, CVector3& a_rOut) const
{
    // The box must not be empty, since std::clamp is undefined when the lower bound exceeds the
    // upper. A point already inside comes back unchanged.
    a_rOut.x = std::clamp(a_vPoint.x, m_vMin.x, m_vMax.x);
    a_rOut.y = std::clamp(a_vPoint.y, m_vMin.y, m_vMax.y);
    a_rOut.z = std::clamp(a_vPoint.z, m_vMin.z, m_vMax.z);
}

bool CBBox::GetLineEntrance(CVector3 const& a_vOrigin, CVector3 const& a_vDirection) const
{
    // The direction is a full displacement, not a unit vector: its length decides where the end
    // point falls.
    CVector3 vEnd(a_vOrigin.x + a_vDirection.x, a_vOrigin.y + a_vDirection.y, a_vOrigin.z + a_vDirection.z);
    bool bOriginOutside = false;
    for (int iAxis : c_aiCBBoxTestOrder)
    {
        float fEnd = CBBoxAxis(vEnd, iAxis), fOrigin = CBBoxAxis(a_vOrigin, iAxis);
        float fMin = CBBoxAxis(m_vMin, iAxis), fMax = CBBoxAxis(m_vMax, iAxis);
        if (!(fEnd > fMin && fEnd < fMax))
        {
            return false;
        }
        bOriginOutside = bOriginOutside || fOrigin < fMin || fOrigin > fMax;
    }
    return bOriginOutside;
}

bool CBBox::GetLineIntersection(CVector3 const& a_vOrigin, CVector3 const& a_vEnd) const
{
    // Despite the name, the test covers only the stretch between the two points, not the infinite
    // line.
    return CBBoxSegmentTest(*this, a_vOrigin, a_vEnd, 0.0f);
}

bool CBBox::GetSegmentIntersection(CVector3 const& a_vOrigin, CVector3 const& a_vEnd) const
{
    return CBBoxSegmentTest(*this, a_vOrigin, a_vEnd, 0.0f);
}

bool CBBox::GetLineIntersection(CLine const& a_Line) const
{
    return GetLineIntersection(a_Line, 0.0f);
}

bool CBBox::GetLineIntersection(CLine const& a_Line, float a_fRadius) const
{
    CVector3 const& o = a_Line.m_vOrigin;
    CVector3 const& d = a_Line.m_vDirection;
    // The line's direction carries its length, so the tested segment ends at origin + direction.
    return CBBoxSegmentTest(*this, o, CVector3(o.x + d.x, o.y + d.y, o.z + d.z), a_fRadius);
}

void CBBox::SetCenterAndExtent(CVector3 const& a_vCenter, CVector3 const& a_vExtent)
{
    *this = CBBox();
    // The extent is a half size. The box has already been reset here, so neither argument may
    // refer to one of its own corners.
    AddPoint(a_vCenter.x + a_vExtent.x, a_vCenter.y + a_vExtent.y, a_vCenter.z + a_vExtent.z);
    AddPoint(a_vCenter.x - a_vExtent.x, a_vCenter.y - a_vExtent.y, a_vCenter.z - a_vExtent.z);
}

void CBBox::Scale(float a_fScale)
{
    Scale(*this, a_fScale);
}

void CBBox::Scale(CBBox const& a_Box, float a_fScale)
{
    CBBox source = a_Box;  // both corners from before the scaling
    for (int i = 0; i < 3; ++i)
    {
        float fMax = CBBoxAxis(source.m_vMax, i), fMin = CBBoxAxis(source.m_vMin, i);
        // This is centre plus or minus a_fScale times the half size, written in terms of the
        // corners. For 0 to 2 at scale 2, max is (3 * 2 - 1 * 0) / 2 = 3 and min is (-1 * 2 + 3 *
        // 0) / 2 = -1. A negative scale exchanges the corners.
        CBBoxAxis(m_vMax, i) = ((1.0f + a_fScale) * fMax + (1.0f - a_fScale) * fMin) * 0.5f;
        CBBoxAxis(m_vMin, i) = ((1.0f - a_fScale) * fMax + (1.0f + a_fScale) * fMin) * 0.5f;
    }
}

void CBBox::Inflate(float a_fX, float a_fY, float a_fZ)
{
    // The margins are absolute and apply to each side, so the size grows by twice the margin.
    // Negative margins shrink the box and turn it inside out once they exceed half its size.
    m_vMax.x += a_fX;
    m_vMax.y += a_fY;
    m_vMax.z += a_fZ;
    m_vMin.x -= a_fX;
    m_vMin.y -= a_fY;
    m_vMin.z -= a_fZ;
}

void CBBox::DivideAlong(int a_iAxis, CBBox* a_pOut, int a_iCount) const
{
    if (a_iAxis < 0 || a_iAxis > 2 || a_iCount < 1)
    {
        return;
    }
    float fMin = CBBoxAxis(m_vMin, a_iAxis), fMax = CBBoxAxis(m_vMax, a_iAxis);
    float fStep = (fMax - fMin) / static_cast<float>(a_iCount);
    for (int i = 0; i < a_iCount; ++i)
    {
        a_pOut[i] = *this;
        // Lower bounds are counted from the box's min and upper bounds back from its max, so the
        // outer faces match the box without rounding drift. For 0 to 6 in three slabs the step is
        // 2, and slab 1 runs from 0 + 2 to 6 - 2.
        CBBoxAxis(a_pOut[i].m_vMin, a_iAxis) = fMin + static_cast<float>(i) * fStep;
        CBBoxAxis(a_pOut[i].m_vMax, a_iAxis) = fMax - static_cast<float>(a_iCount - i - 1) * fStep;
    }
}

void CBBox::DivideOctree(CBBox* a_pOut) const
{
    // The octants share this one centre, so neighbours meet without a gap. The box's corners are
    // still read while the output is written, so a_pOut must not contain this box.
    CVector3 vCenter((m_vMin.x + m_vMax.x) * 0.5f, (m_vMin.y + m_vMax.y) * 0.5f, (m_vMin.z + m_vMax.z) * 0.5f);
    for (int k = 0; k < 8; ++k)
    {
        for (int i = 0; i < 3; ++i)
        {
            // For k = 6, binary 110, the octant takes the lower half of x and the upper halves of
            // y and z.
            bool bUpper = (k >> i) & 1;
            CBBoxAxis(a_pOut[k].m_vMin, i) = bUpper ? CBBoxAxis(vCenter, i) : CBBoxAxis(m_vMin, i);
            CBBoxAxis(a_pOut[k].m_vMax, i) = bUpper ? CBBoxAxis(m_vMax, i) : CBBoxAxis(vCenter, i);
        }
    }
}

void CBBox::GetCorners(void* a_pOut, int a_iStride) const
{
    float const fY[2] = {m_vMin.y, m_vMax.y};
    auto* pOut = static_cast<unsigned char*>(a_pOut);
    for (int iLevel = 0; iLevel < 2; ++iLevel)
    {
        CVector3 const avCorners[4] = {{m_vMin.x, fY[iLevel], m_vMin.z},
                                       {m_vMax.x, fY[iLevel], m_vMin.z},
                                       {m_vMax.x, fY[iLevel], m_vMax.z},
                                       {m_vMin.x, fY[iLevel], m_vMax.z}};
        for (CVector3 const& vCorner : avCorners)
        {
            // The copy goes byte by byte because the stride may place a corner at any address, for
            // instance inside a vertex record. Bytes between corners are left as they were.
            std::memcpy(pOut, &vCorner, sizeof vCorner);
            pOut += a_iStride;
        }
    }
}

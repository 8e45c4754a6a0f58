// The game engine's segments: origin + t * direction for t in [0, 1], in 3D
// with segment and triangle queries, and in 2D with distance, intersection
// and circle queries. Vectors are rows, y is up.
#pragma once

#include "K/KBasic/CVector3.h"

struct CLine
{
    CVector3 m_vOrigin;
    CVector3 m_vDirection;

    // t and u on both segments where they pass closest, when the two lie
    // within the distance; false for parallel segments.
    bool FindLineIntersection(CLine const& a_Other, float a_fMaxDistance, float& a_rT, float& a_rU) const;
    // The closest point on this line (t not clamped); for near-parallel
    // segments the midpoint of this origin and the other's end.
    void FindBestLineIntersection(CLine const& a_Other, CVector3& a_rOut) const;
    // The distance along the segment to the front face of the triangle, -1 for none.
    float GetTriangleIntersection(CVector3 const& a_vA, CVector3 const& a_vB, CVector3 const& a_vC) const;
};

struct CLine2D
{
    CVector2 m_vOrigin;
    CVector2 m_vDirection;

    float SquareDistanceToPoint(CVector2 const& a_vPoint) const;
    bool FindLineIntersection(CLine2D const& a_Other, float& a_rT, float& a_rU) const;
    // 0, 1 or 2 hits within the segment (t1 <= t2 for two; t1 for one).
    int FindCircleIntersections(CVector2 const& a_vCenter, float a_fRadius, float& a_rT1, float& a_rT2) const;
};

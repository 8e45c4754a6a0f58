// The game engine's segments: origin + t * direction for t in [0, 1], in 3D
// with segment and triangle queries, and in 2D with distance, intersection
// and circle queries. Vectors are rows, y is up.
#pragma once

#include <cmath>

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
    static constexpr float c_fRootSlack = 0.00001f;  // parameters count within [-slack, 1 + slack]

    CVector2 m_vOrigin;
    CVector2 m_vDirection;

    float SquareDistanceToPoint(CVector2 const& a_vPoint) const;
    // Inline: the edge queries run it for every record of every step.
    bool FindLineIntersection(CLine2D const& a_Other, float& a_rT, float& a_rU) const
    {
        float const c = m_vDirection.x * a_Other.m_vDirection.y - m_vDirection.y * a_Other.m_vDirection.x;
        if (c == 0.0f)
        {
            return false;
        }
        float const wx = a_Other.m_vOrigin.x - m_vOrigin.x, wy = a_Other.m_vOrigin.y - m_vOrigin.y;
        a_rT = (wx * a_Other.m_vDirection.y - wy * a_Other.m_vDirection.x) / c;
        if (!(a_rT >= -c_fRootSlack && a_rT <= 1.0f + c_fRootSlack))
        {
            return false;
        }
        a_rU = (wx * m_vDirection.y - wy * m_vDirection.x) / c;
        return a_rU >= -c_fRootSlack && a_rU <= 1.0f + c_fRootSlack;
    }
    // 0, 1 or 2 hits within the segment (t1 <= t2 for two; t1 for one).
    // Inline as well: the radius queries run it twice for most records.
    int FindCircleIntersections(CVector2 const& a_vCenter, float a_fRadius, float& a_rT1, float& a_rT2) const
    {
        CVector2 const& d = m_vDirection;
        float const a = d.x * d.x + d.y * d.y;
        if (a == 0.0f)
        {
            return 0;
        }
        CVector2 const oc{m_vOrigin.x - a_vCenter.x, m_vOrigin.y - a_vCenter.y};
        float const b = 2.0f * (d.x * oc.x + d.y * oc.y);
        float const k = oc.x * oc.x + oc.y * oc.y - a_fRadius * a_fRadius;
        float const fDisc = b * b - 4.0f * a * k;
        if (fDisc < 0.0f)
        {
            return 0;
        }
        float const fRoot = std::sqrt(fDisc);
        a_rT1 = (fRoot - b) / (2.0f * a);
        a_rT2 = (-b - fRoot) / (2.0f * a);
        bool const b1 = a_rT1 >= -c_fRootSlack && a_rT1 <= 1.0f + c_fRootSlack;
        bool const b2 = a_rT2 >= -c_fRootSlack && a_rT2 <= 1.0f + c_fRootSlack;
        if (b1 && b2)
        {
            if (a_rT2 < a_rT1)
            {
                float const fSwap = a_rT1;
                a_rT1 = a_rT2;
                a_rT2 = fSwap;
            }
            return 2;
        }
        if (b2)
        {
            a_rT1 = a_rT2;
            return 1;
        }
        return b1 ? 1 : 0;
    }
};

// Segment queries in 3D and 2D.
#include "K/KBasic/CLine.h"

#include <cmath>

namespace
{
// Answers proximity, crossing and hit queries for segments stored as an origin and a full-length
// direction, so parameter 0 is the start and 1 the end. The 3D queries build a normal from a cross
// product and later divide by its squared length or by a dot product with it, so they first turn
// away the case in which that divisor vanishes. The 2D distance query projects the point and
// clamps to the ends.
inline CVector3 CLineSub(CVector3 const& a, CVector3 const& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline CVector3 CLineCross(CVector3 const& a, CVector3 const& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float CLineDot(CVector3 const& a, CVector3 const& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline CVector3 CLineAt(CVector3 const& a_vOrigin, CVector3 const& a_vDirection, float a_fT)
{
    return {a_vOrigin.x + a_fT * a_vDirection.x, a_vOrigin.y + a_fT * a_vDirection.y, a_vOrigin.z + a_fT * a_vDirection.z};
}
inline float CLineCross2D(CVector2 const& a, CVector2 const& b)
{
    return a.x * b.y - a.y * b.x;
}
}  // namespace

bool CLine::FindLineIntersection(CLine const& a_Other, float a_fMaxDistance, float& a_rT, float& a_rU) const
{
    CVector3 const& d = m_vDirection;
    CVector3 const& d2 = a_Other.m_vDirection;
    CVector3 n = CLineCross(d, d2);
    float fN2 = CLineDot(n, n);
    if (fN2 == 0.0f)
    {
        return false;
    }
    CVector3 w = CLineSub(a_Other.m_vOrigin, m_vOrigin);
    // Crossing w with d2 removes u, and the dot with n removes the gap between the lines, which
    // leaves t times |n|^2. For d = (2,0,0), d2 = (0,2,0), w = (1,-1,0.5): n = (0,0,4) and t = 8 /
    // 16 = 0.5.
    a_rT = CLineDot(CLineCross(w, d2), n) / fN2;
    // The outputs count only when the answer is true: a_rT is already written here, a_rU not yet.
    if (a_rT < 0.0f || a_rT > 1.0f)
    {
        return false;
    }
    a_rU = CLineDot(CLineCross(w, d), n) / fN2;
    if (a_rU < 0.0f || a_rU > 1.0f)
    {
        return false;
    }
    CVector3 gap = CLineSub(CLineAt(m_vOrigin, d, a_rT), CLineAt(a_Other.m_vOrigin, d2, a_rU));
    return CLineDot(gap, gap) <= a_fMaxDistance * a_fMaxDistance;
}

void CLine::FindBestLineIntersection(CLine const& a_Other, CVector3& a_rOut) const
{
    CVector3 n = CLineCross(m_vDirection, a_Other.m_vDirection);
    float fN2 = CLineDot(n, n);
    // The limit is on the squared cross product, so length matters as well as angle: perpendicular
    // segments of length 0.1 give 0.0001 and take the midpoint.
    if (fN2 <= 0.001f)
    {
        CVector3 vOtherEnd = CLineAt(a_Other.m_vOrigin, a_Other.m_vDirection, 1.0f);
        a_rOut = CVector3((m_vOrigin.x + vOtherEnd.x) * 0.5f, (m_vOrigin.y + vOtherEnd.y) * 0.5f,
                          (m_vOrigin.z + vOtherEnd.z) * 0.5f);
        return;
    }
    CVector3 w = CLineSub(a_Other.m_vOrigin, m_vOrigin);
    a_rOut = CLineAt(m_vOrigin, m_vDirection, CLineDot(CLineCross(w, a_Other.m_vDirection), n) / fN2);
}

float CLine::GetTriangleIntersection(CVector3 const& a_vA, CVector3 const& a_vB, CVector3 const& a_vC) const
{
    CVector3 e1 = CLineSub(a_vB, a_vA), e2 = CLineSub(a_vC, a_vA);
    CVector3 n = CLineCross(e1, e2);
    float fDn = CLineDot(m_vDirection, n);
    // The normal faces the viewer of a counter-clockwise triangle, so a hit from the front has a
    // negative dot product. The negated test also stops a NaN.
    if (!(fDn < 0.0f))
    {
        return -1.0f;  // parallel or from behind
    }
    float t = CLineDot(CLineSub(a_vA, m_vOrigin), n) / fDn;
    if (t < 0.0f || t > 1.0f)
    {
        return -1.0f;
    }
    CVector3 q = CLineSub(CLineAt(m_vOrigin, m_vDirection, t), a_vA);
    // Solve q = s e1 + r e2 on the two axes other than the normal's largest.
    float fAx = std::fabs(n.x), fAy = std::fabs(n.y), fAz = std::fabs(n.z);
    // The determinant below equals the dropped component of n up to sign, so dropping the largest
    // keeps the divisor as far from zero as it can be.
    int i0 = 1, i1 = 2;  // drop x
    if (fAy >= fAx && fAy >= fAz)
    {
        i0 = 0, i1 = 2;
    }
    else if (fAz >= fAx && fAz >= fAy)
    {
        i0 = 0, i1 = 1;
    }
    auto Get = [](CVector3 const& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
    float fDet = Get(e1, i0) * Get(e2, i1) - Get(e1, i1) * Get(e2, i0);
    if (fDet == 0.0f)
    {
        return -1.0f;
    }
    float s = (Get(q, i0) * Get(e2, i1) - Get(q, i1) * Get(e2, i0)) / fDet;
    float r = (Get(e1, i0) * Get(q, i1) - Get(e1, i1) * Get(q, i0)) / fDet;
    // s and r are the shares of the two edges; s + r > 1 lies beyond the side from B to C.
    if (s < 0.0f || s > 1.0f || r < 0.0f || s + r > 1.0f)
    {
        return -1.0f;
    }
    // t is a fraction of the segment, so the direction's length turns it into a distance.
    return std::sqrt(CLineDot(m_vDirection, m_vDirection)) * t;
}

float CLine2D::SquareDistanceToPoint(CVector2 const& a_vPoint) const
{
    CVector2 const& o = m_vOrigin;
    CVector2 const& d = m_vDirection;
    CVector2 w{a_vPoint.x - o.x, a_vPoint.y - o.y};
    float f = w.x * d.x + w.y * d.y;
    float fD2 = d.x * d.x + d.y * d.y;
    if (f < 0.0f || fD2 == 0.0f)  // behind the origin, or a segment of no length
    {
        return w.x * w.x + w.y * w.y;
    }
    // f / fD2 is the parameter of the projection. For (0,0) to (4,0) and the point (2,3) it is 8 /
    // 16, giving (2,0) and a squared distance of 9.
    CVector2 vNear = f > fD2 ? CVector2{o.x + d.x, o.y + d.y} : CVector2{o.x + f / fD2 * d.x, o.y + f / fD2 * d.y};
    float dx = vNear.x - a_vPoint.x, dy = vNear.y - a_vPoint.y;
    return dx * dx + dy * dy;
}


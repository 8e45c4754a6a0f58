// Read-only questions of the triangle mesh: areas, random points and segment
// casts, triangle by triangle in stored order (no acceleration structure).
#include "Common/Math/qTriangleMesh.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{
// The segment test on a triangle whose edges u, v and normal n = u x v the
// caller has (n not zero).
inline int _Intersect(qCVec3 const& a_vStart, qCVec3 const& d, qCVec3 const& p0, qCVec3 const& u, qCVec3 const& v,
                      qCVec3 const& n, float& a_rfRatio)
{
    qCVec3 const w0 = a_vStart - p0;
    float const a = -n.Dot(w0);
    float const b = n.Dot(d);
    if (std::fabs(double(b)) < 1e-8)
        return a == 0.0f ? 2 : 0;
    float const r = a / b;
    // Written as what a hit must satisfy, so that a NaN (a corner or an end
    // point not a number) is no hit.
    if (!(r >= 0.0f))
        return 0;
    qCVec3 const w = a_vStart + d * r - p0;
    float const uu = u.Dot(u), uv = u.Dot(v), vv = v.Dot(v), wu = w.Dot(u), wv = w.Dot(v);
    float const D = uv * uv - uu * vv;
    double const s = double((uv * wv - vv * wu) / D);
    double const t = double((uv * wu - uu * wv) / D);
    if (!(s >= -0.01 && s <= 1.01 && t >= -0.01 && s + t <= 1.01))
        return 0;
    a_rfRatio = r;
    return 1;
}
} // namespace

int intersect_RayTriangle(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, qCVec3 const& a_p0, qCVec3 const& a_p1,
                          qCVec3 const& a_p2, float& a_rfRatio)
{
    qCVec3 const u = a_p1 - a_p0, v = a_p2 - a_p0;
    qCVec3 const n = u.Cross(v);
    if (n.m_fX == 0.0f && n.m_fY == 0.0f && n.m_fZ == 0.0f)
        return -1;
    return _Intersect(a_vStart, a_vEnd - a_vStart, a_p0, u, v, n, a_rfRatio);
}

float qSTriangleMesh::GetTriangleArea(unsigned int a_uTriangle) const
{
    uint32_t const* const pu = m_vTriangles[a_uTriangle].m_auIndices;
    qCVec3 const& p0 = m_vVertices[pu[0]].m_v3Position;
    return 0.5f * (m_vVertices[pu[1]].m_v3Position - p0).Cross(m_vVertices[pu[2]].m_v3Position - p0).GetNorm();
}

qCVec3 qSTriangleMesh::GetRandomPointOnTriangle(unsigned int a_uTriangle) const
{
    uint32_t const* const pu = m_vTriangles[a_uTriangle].m_auIndices;
    float const s = std::sqrt(float(std::rand() % 1000) * 0.001f);
    float const t = float(std::rand() % 1000) * 0.001f;
    return m_vVertices[pu[0]].m_v3Position * (1.0f - s) + m_vVertices[pu[1]].m_v3Position * (s * (1.0f - t)) +
           m_vVertices[pu[2]].m_v3Position * (s * t);
}

namespace
{

// The index of the first (or, with a_bClosest, the nearest) hit, with its ratio.
bool _Cast(qSTriangleMesh const& a_roMesh, qCVec3 const& a_vStart, qCVec3 const& a_vEnd, bool a_bCullBack,
           bool a_bClosest, float& a_rfRatio)
{
    qCVec3 const vDir = a_vEnd - a_vStart;
    float const fDirSquare = vDir.GetSquareNorm();
    float fBest = FLT_MAX;
    bool bHit = false;
    qSVertex const* const pV = a_roMesh.m_vVertices.GetData();
    for (qSTriangle const& rT : a_roMesh.m_vTriangles)
    {
        qCVec3 const& p0 = pV[rT.m_auIndices[0]].m_v3Position;
        qCVec3 const& p1 = pV[rT.m_auIndices[1]].m_v3Position;
        qCVec3 const& p2 = pV[rT.m_auIndices[2]].m_v3Position;
        qCVec3 const u = p1 - p0, v = p2 - p0;
        // Most triangles are rejected here, before their normal is made: the
        // hit's coordinate along u, without a division, far outside [0, 1].
        // Only for triangles that are neither slivers (|u x v|^2 = uu vv - uv^2
        // below 1e-3 uu vv) nor grazed (|det|^2 below 1e-6 |d|^2 uu vv, which
        // bounds 1e-6 |d|^2 |n|^2): their rounding stays far below the margin.
        qCVec3 const h = vDir.Cross(v);
        float const fDet = u.Dot(h);
        float const fU = (a_vStart - p0).Dot(h) * (fDet < 0.0f ? -1.0f : 1.0f);
        float const fAbsDet = std::fabs(fDet);
        if (fU < -0.05f * fAbsDet || fU > 1.05f * fAbsDet)
        {
            float const uu = u.GetSquareNorm(), vv = v.GetSquareNorm(), uv = u.Dot(v);
            if (fDet * fDet >= 1e-6f * fDirSquare * uu * vv && uv * uv <= 0.999f * uu * vv)
                continue;
        }
        qCVec3 const n = u.Cross(v);
        float const fSquare = n.GetSquareNorm();
        if (fSquare <= 9e-12f)
            continue;
        if (a_bCullBack && !(vDir.Dot(n) < 0.0f))
            continue;
        float r = 0.0f;
        if (_Intersect(a_vStart, vDir, p0, u, v, n, r) != 1)
            continue;
        if (!a_bClosest)
        {
            a_rfRatio = r;
            return true;
        }
        if (r < fBest)
        {
            fBest = r;
            bHit = true;
        }
    }
    a_rfRatio = fBest;
    return bHit;
}

qCVec3 _At(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, float a_fRatio)
{
    return a_vStart * (1.0f - a_fRatio) + a_vEnd * a_fRatio;
}
} // namespace

bool qSTriangleMesh::RayCast(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, qCVec3& a_rPoint) const
{
    float r;
    if (!_Cast(*this, a_vStart, a_vEnd, false, false, r))
        return false;
    a_rPoint = _At(a_vStart, a_vEnd, r);
    return true;
}

bool qSTriangleMesh::RayCastFrontFaceCulling(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, qCVec3* a_pPoint) const
{
    float r;
    if (!_Cast(*this, a_vStart, a_vEnd, true, false, r))
        return false;
    if (a_pPoint)
        *a_pPoint = _At(a_vStart, a_vEnd, r);
    return true;
}

bool qSTriangleMesh::RayCastClosest(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, qCVec3& a_rPoint) const
{
    float r;
    if (!_Cast(*this, a_vStart, a_vEnd, false, true, r))
        return false;
    a_rPoint = _At(a_vStart, a_vEnd, r);
    return true;
}

bool qSTriangleMesh::RayCastY(qCVec2 const& a_vXZ, qCMatrix4 a_mTransform, bool a_bAll, qCVec3& a_rPoint,
                              qCColor* a_pColor) const
{
    a_rPoint.m_fY = -FLT_MAX;
    bool bHit = false;
    qCVec2 const& p = a_vXZ;
    // Each vertex transformed once (the same values as per corner); under the
    // identity the positions are read where they are.
    qCTVector<qCVec3> vPoints;
    char const* pBase = reinterpret_cast<char const*>(&m_vVertices.GetData()->m_v3Position);
    size_t uStride = sizeof(qSVertex);
    if (!(a_mTransform == qCMatrix4::Identity))
    {
        vPoints.SetLength(GetNbVertices(), true);
        for (unsigned int v = 0; v < GetNbVertices(); ++v)
            vPoints[v] = a_mTransform.TransformPoint(m_vVertices[v].m_v3Position);
        pBase = reinterpret_cast<char const*>(vPoints.GetData());
        uStride = sizeof(qCVec3);
    }
    auto const _Point = [pBase, uStride](uint32_t a_u) -> qCVec3 const& {
        return *reinterpret_cast<qCVec3 const*>(pBase + a_u * uStride);
    };
    for (qSTriangle const& rT : m_vTriangles)
    {
        qCVec3 const& p0 = _Point(rT.m_auIndices[0]);
        qCVec3 const& p1 = _Point(rT.m_auIndices[1]);
        qCVec3 const& p2 = _Point(rT.m_auIndices[2]);
        // The 2D test first: it rejects most triangles, and the order of the skips changes no answer.
        if (!qCVec2::IsPointInTriangle(p, qCVec2(p0.m_fX, p0.m_fZ), qCVec2(p1.m_fX, p1.m_fZ), qCVec2(p2.m_fX, p2.m_fZ)))
            continue;
        qCVec3 const u = p1 - p0, v = p2 - p0;
        qCVec3 const n = u.Cross(v);
        if (n.m_fX == 0.0f && n.m_fY == 0.0f && n.m_fZ == 0.0f)
            continue;
        float const fNorm = n.GetNorm();
        if (fNorm < 0.1f || std::fabs(n.m_fY) / fNorm < 0.1f)
            continue;
        float const fTop = std::fmax(p0.m_fY, std::fmax(p1.m_fY, p2.m_fY)) + 1.0f;
        float const fBottom = std::fmin(p0.m_fY, std::fmin(p1.m_fY, p2.m_fY)) - 1.0f;
        qCVec3 const vStart(p.m_fX, fTop, p.m_fY), vEnd(p.m_fX, fBottom, p.m_fY);
        float r = 0.0f;
        // A triangle the 2D test took at its very edge but the cast missed gives no height.
        if (_Intersect(vStart, vEnd - vStart, p0, u, v, n, r) != 1)
            continue;
        float const y = vStart.m_fY * (1.0f - r) + vEnd.m_fY * r;
        if (y > a_rPoint.m_fY)
            a_rPoint = qCVec3(p.m_fX, y, p.m_fY);
        if (a_pColor)
            *a_pColor = m_vVertices[rT.m_auIndices[0]].m_cColor;
        bHit = true;
        if (!a_bAll)
            return true;
    }
    return bHit;
}

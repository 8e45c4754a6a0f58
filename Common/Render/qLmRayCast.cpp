// Segment tests of the lightmap baker against prepared triangles and their octree.
#include "Common/Render/qLmRayCast.h"

#include "Common/Render/qLmMesh.h"

#include <cmath>

namespace qLmRayCastLocal
{
// Tells whether a segment strikes the front of a triangle, searching many of them through an
// octree. Set does the costly part once per triangle (plane, projection axes, inverse edge
// matrix), so Intersect is left with dot products and one division. Create copies the triangles
// down into leaf nodes; RayCast skips nodes whose box the segment misses and stops at the first
// triangle that Intersect accepts. The query record carries the input and takes the result. Its
// hit pointer refers to a copy held in a leaf, so it does not outlive Destroy or another Create.
constexpr float c_fPlaneEpsilon = 1e-5f;

bool Overlaps(qCBox3 const& a_a, qCBox3 const& a_b)
{
    // Closed boxes: touching counts.
    return a_a.m_v3Min.m_fX <= a_b.m_v3Max.m_fX && a_a.m_v3Max.m_fX >= a_b.m_v3Min.m_fX &&
           a_a.m_v3Min.m_fY <= a_b.m_v3Max.m_fY && a_a.m_v3Max.m_fY >= a_b.m_v3Min.m_fY &&
           a_a.m_v3Min.m_fZ <= a_b.m_v3Max.m_fZ && a_a.m_v3Max.m_fZ >= a_b.m_v3Min.m_fZ;
}

// One axis of the slab test; false when the segment misses that slab. Forced
// inline and free of local arrays: this is the bake's hottest loop, and the
// tests run it unoptimised under the sanitizers.
[[gnu::always_inline]] inline bool Slab(float a_fOrigin, float a_fDirection, float a_fLow, float a_fHigh, float& a_rfNear,
                                        float& a_rfFar)
{
    // A segment parallel to the slab would divide by zero here, so the origin alone decides and
    // the interval stays as it was.
    if (a_fDirection == 0.0f)
        return a_fOrigin >= a_fLow && a_fOrigin <= a_fHigh;
    float const t0 = (a_fLow - a_fOrigin) / a_fDirection, t1 = (a_fHigh - a_fOrigin) / a_fDirection;
    // A negative direction swaps the two crossings: origin 3, direction -1 and slab 0 to 1 give t0
    // = 3 and t1 = 2, so the segment enters at 2 and leaves at 3.
    float const tLow = t0 < t1 ? t0 : t1, tHigh = t0 < t1 ? t1 : t0;
    a_rfNear = tLow > a_rfNear ? tLow : a_rfNear;
    a_rfFar = tHigh < a_rfFar ? tHigh : a_rfFar;
    return true;
}

bool SlabTest(qCBox3 const& a_b, qLmIntersectData const& a_ro)
{
    float fNear = -3.40282347e+38f, fFar = 3.40282347e+38f;
    qCVec3 const& o = a_ro.m_v3Origin;
    qCVec3 const& d = a_ro.m_v3Direction;
    if (!Slab(o.m_fX, d.m_fX, a_b.m_v3Min.m_fX, a_b.m_v3Max.m_fX, fNear, fFar) ||
        !Slab(o.m_fY, d.m_fY, a_b.m_v3Min.m_fY, a_b.m_v3Max.m_fY, fNear, fFar) ||
        !Slab(o.m_fZ, d.m_fZ, a_b.m_v3Min.m_fZ, a_b.m_v3Max.m_fZ, fNear, fFar))
        return false;
    // The direction has unit length, so these values are distances and compare directly with
    // m_fLength. A box that is only reached at the far end of the segment is refused, because
    // fNear must be less than the length.
    return fNear <= fFar && fNear < a_ro.m_fLength && fFar > 0.0f;
}
} // namespace qLmRayCastLocal

// m_v3Delta must stay declared before m_fLength in the class, because members initialise in
// declaration order and the length is taken from the delta.
qLmIntersectData::qLmIntersectData(qCVec3 const& a_vOrigin, qCVec3 const& a_vTarget, unsigned int a_uIgnoredTriangle)
    : m_v3Origin(a_vOrigin), m_v3Target(a_vTarget), m_v3Delta(a_vTarget - a_vOrigin),
      m_fLength(m_v3Delta.GetNorm()), m_uIgnoredTriangle(a_uIgnoredTriangle)
{
    // A zero-length segment has no direction to normalise. Intersect refuses it anyway, as both
    // ends lie at the same distance from the plane.
    m_v3Direction = m_fLength > 0.0f ? m_v3Delta / m_fLength : qCVec3();
}

void qLmIntersectData::ComputeNormal(qCVec3& a_rvOut) const
{
    // Needs an earlier hit, since the pointer starts null. u weighs the second vertex, v the
    // third, and the first gets the rest.
    qCVec3 const* an = m_pHitObject->m_av3Normals;
    qCVec3 const v = an[0] * (1.0f - m_fU - m_fV) + an[1] * m_fU + an[2] * m_fV;
    a_rvOut = v / v.GetNorm();
}

void qCLmTriangleObject::Set(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_n0,
                             qCVec3 const& a_n1, qCVec3 const& a_n2)
{
    m_oBox.Extend(a_p0);
    m_oBox.Extend(a_p1);
    m_oBox.Extend(a_p2);
    m_av3Normals[0] = a_n0;
    m_av3Normals[1] = a_n1;
    m_av3Normals[2] = a_n2;
    qCVec3 const e1 = a_p1 - a_p0, e2 = a_p2 - a_p0;
    // The corner order decides which side is the front. The corners must span an area, or the norm
    // is zero.
    qCVec3 const n = e1.Cross(e2);
    m_v3PlaneNormal = n / n.GetNorm();
    m_fPlaneOffset = m_v3PlaneNormal.Dot(a_p0);
    int const iAxis = qGetAxe(m_v3PlaneNormal);
    unsigned int const k = static_cast<unsigned int>(iAxis < 0 ? -iAxis : iAxis);
    m_uAxisU = (k + 1) % 3;
    m_uAxisV = (k + 2) % 3;
    m_fP0U = qLmComponent(a_p0, m_uAxisU);
    m_fP0V = qLmComponent(a_p0, m_uAxisV);
    // Columns are the edges in (u, v): [e1u e2u; e1v e2v].
    float const a = qLmComponent(e1, m_uAxisU), b = qLmComponent(e2, m_uAxisU);
    float const c = qLmComponent(e1, m_uAxisV), d = qLmComponent(e2, m_uAxisV);
    // With U and V following k cyclically, this equals component k of the unnormalised normal, so
    // the dropped axis must be one along which the normal is not zero.
    float const fDet = a * d - b * c;
    // For projected edges (2, 0) and (0, 4) the determinant is 8 and the inverse is {0.5, 0, 0,
    // 0.25}; an offset of (1, 1) from the first vertex then gives u = 0.5, v = 0.25.
    m_afInverse[0] = d / fDet;
    m_afInverse[1] = -b / fDet;
    m_afInverse[2] = -c / fDet;
    m_afInverse[3] = a / fDet;
}

bool qCLmTriangleObject::Intersect(qLmIntersectData& a_roData) const
{
    // Written out: the hottest test of the bake, also run unoptimised.
    qCVec3 const& n = m_v3PlaneNormal;
    qCVec3 const& o = a_roData.m_v3Origin;
    qCVec3 const& t = a_roData.m_v3Target;
    float const ho = n.m_fX * o.m_fX + n.m_fY * o.m_fY + n.m_fZ * o.m_fZ - m_fPlaneOffset;
    float const ht = n.m_fX * t.m_fX + n.m_fY * t.m_fY + n.m_fZ * t.m_fZ - m_fPlaneOffset;
    bool const bCrosses = (ho > qLmRayCastLocal::c_fPlaneEpsilon && ht < -qLmRayCastLocal::c_fPlaneEpsilon) ||
                          (ho < -qLmRayCastLocal::c_fPlaneEpsilon && ht > qLmRayCastLocal::c_fPlaneEpsilon);
    if (!bCrosses)
        return false;
    float const fApproach = m_v3PlaneNormal.Dot(a_roData.m_v3Delta);
    if (!(fApproach <= -qLmRayCastLocal::c_fPlaneEpsilon))
        return false;   // back faces are never hit
    // From z = 1 to z = -1 through the plane z = 0, ho is 1 and fApproach is -2, so the factor is
    // 0.5. The point is stored before the edge test, so a miss can change it too.
    a_roData.m_v3HitPoint = a_roData.m_v3Origin + a_roData.m_v3Delta * (ho / -fApproach);
    float const du = qLmComponent(a_roData.m_v3HitPoint, m_uAxisU) - m_fP0U;
    float const dv = qLmComponent(a_roData.m_v3HitPoint, m_uAxisV) - m_fP0V;
    float const u = m_afInverse[0] * du + m_afInverse[1] * dv;
    float const v = m_afInverse[2] * du + m_afInverse[3] * dv;
    // Phrased as a negated acceptance so that a NaN in u or v counts as a miss.
    if (!(u > 0.0f && v > 0.0f && u + v <= 1.0f))
        return false;
    a_roData.m_pHitObject = this;
    a_roData.m_fU = u;
    a_roData.m_fV = v;
    return true;
}

qCLmOctree::~qCLmOctree()
{
    Destroy();
}

void qCLmOctree::Destroy()
{
    // Each child's destructor calls Destroy in turn, which frees the whole subtree.
    delete[] m_pChildren;
    m_pChildren = nullptr;
    m_vTriangles.Clear();
}

void qCLmOctree::Create(qCTVector<qCLmTriangleObject> const& a_rvTriangles, qCBox3 const* a_pBounds)
{
    // This empties m_vTriangles, so the argument must not be this node's own list.
    Destroy();
    _Create(a_rvTriangles, a_pBounds, 0);
}

void qCLmOctree::_Create(qCTVector<qCLmTriangleObject> const& a_rvTriangles, qCBox3 const* a_pBounds,
                         unsigned int a_uDepth)
{
    qCBox3 oAll;   // the single point at the origin
    for (qCLmTriangleObject const& ro : a_rvTriangles)
        oAll.Extend(ro.m_oBox);
    bool bSplit = true;
    if (a_pBounds)
    {
        m_oBounds = *a_pBounds;
        // An octant of an unbounded root is half its size, below the factor of 4, so such a tree
        // stops after one split.
        bSplit = oAll.GetRadius() > 4.0f * m_oBounds.GetRadius();
    }
    else
        m_oBounds = oAll;
    bSplit = bSplit && a_uDepth < c_uMaxDepth;
    // A triangle whose box crosses a border is copied into every octant it touches; one outside
    // the given bounds is dropped and cannot be hit.
    for (qCLmTriangleObject const& ro : a_rvTriangles)
        if (qLmRayCastLocal::Overlaps(ro.m_oBox, m_oBounds))
            m_vTriangles.AddParam(ro);
    if (!bSplit || !m_vTriangles.GetLength())
        return;
    m_pChildren = new qCLmOctree[8];
    qCVec3 const vMid = m_oBounds.GetCenter();
    qCVec3 const av[3] = {m_oBounds.m_v3Min, vMid, m_oBounds.m_v3Max};
    for (unsigned int i = 0; i < 2; ++i)
        for (unsigned int j = 0; j < 2; ++j)
            for (unsigned int k = 0; k < 2; ++k)
            {
                qCBox3 const oChild(qCVec3(av[i].m_fX, av[j].m_fY, av[k].m_fZ),
                                    qCVec3(av[i + 1].m_fX, av[j + 1].m_fY, av[k + 1].m_fZ));
                m_pChildren[i * 4 + j * 2 + k]._Create(m_vTriangles, &oChild, a_uDepth + 1);
            }
    // The children filter this list, so it is cleared only after the last one is built. RayCast
    // relies on triangles being held in leaves alone.
    m_vTriangles.Clear();
}

// m_uIgnoredTriangle is not looked at here; a caller that needs it must handle it around this
// call.
bool qCLmOctree::RayCast(qLmIntersectData& a_roData) const
{
    if (!qLmRayCastLocal::SlabTest(m_oBounds, a_roData))
        return false;
    if (m_pChildren)
    {
        for (unsigned int i = 0; i < 8; ++i)
            if (m_pChildren[i].RayCast(a_roData))
                return true;
        return false;
    }
    for (qCLmTriangleObject const& ro : m_vTriangles)
        if (ro.Intersect(a_roData))
            return true;
    return false;
}

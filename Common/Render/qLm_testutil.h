// Test support for the lightmap baker: two dummy materials, quads and grids
// added to a mesh, triangle objects of a mesh, and a ray caster over the
// octree that honours the query's ignored triangle.
#pragma once

#include "Common/Render/qLmLightmap.h"
#include "Common/Render/qLmMesh.h"
#include "Common/Render/qLmRayCast.h"

#include <cmath>

// The material type is the caller's; the baker only compares the pointers.
inline char g_acLmTestMaterials[2];
inline qCLmMaterial* qLmTestMaterial(unsigned int a_u)
{
    return reinterpret_cast<qCLmMaterial*>(&g_acLmTestMaterials[a_u]);
}

inline unsigned int qLmAddTestCorner(qCLmMesh& a_ro, qCVec3 const& a_vPosition, qCVec3 const& a_vNormal)
{
    qCLmCorner o;
    o.m_v3Position = a_vPosition;
    o.m_v3Normal = a_vNormal;
    a_ro.AddCorner(o);
    return a_ro.m_vCorners.GetLength() - 1;
}

// Two triangles of four fresh corners: centre c, half axes a and b; they face a x b.
inline void qLmAddTestQuad(qCLmMesh& a_ro, qCVec3 const& a_vCentre, qCVec3 const& a_vA, qCVec3 const& a_vB,
                           qCLmMaterial* a_pMaterial, uint32_t a_uKey = 0)
{
    qCVec3 const n = a_vA.Cross(a_vB) / a_vA.Cross(a_vB).GetNorm();
    unsigned int const c0 = qLmAddTestCorner(a_ro, a_vCentre - a_vA - a_vB, n);
    unsigned int const c1 = qLmAddTestCorner(a_ro, a_vCentre + a_vA - a_vB, n);
    unsigned int const c2 = qLmAddTestCorner(a_ro, a_vCentre + a_vA + a_vB, n);
    unsigned int const c3 = qLmAddTestCorner(a_ro, a_vCentre - a_vA + a_vB, n);
    a_ro.AddTriangle(c0, c1, c2, a_pMaterial);
    a_ro.m_vTriangles[a_ro.m_vTriangles.GetLength() - 1].m_uSubMeshKey = a_uKey;
    a_ro.AddTriangle(c0, c2, c3, a_pMaterial);
    a_ro.m_vTriangles[a_ro.m_vTriangles.GetLength() - 1].m_uSubMeshKey = a_uKey;
}

// An n x n grid of unit cells in y = 0 facing +Y, one corner per grid point.
// Cells of column x < a_uSplit take material 1, the others material 0.
// Triangles go in reverse order when asked.
inline void qLmAddTestGrid(qCLmMesh& a_ro, unsigned int a_uN, unsigned int a_uSplit = 0, bool a_bReverse = false)
{
    unsigned int const uFirst = a_ro.m_vCorners.GetLength();
    for (unsigned int z = 0; z <= a_uN; ++z)
        for (unsigned int x = 0; x <= a_uN; ++x)
            qLmAddTestCorner(a_ro, qCVec3(float(x), 0.0f, float(z)), qCVec3(0.0f, 1.0f, 0.0f));
    auto const fnCorner = [&](unsigned int x, unsigned int z) { return uFirst + z * (a_uN + 1) + x; };
    unsigned int const uCells = a_uN * a_uN;
    for (unsigned int i = 0; i < uCells; ++i)
    {
        unsigned int const uCell = a_bReverse ? uCells - 1 - i : i;
        unsigned int const x = uCell % a_uN, z = uCell / a_uN;
        qCLmMaterial* const p = qLmTestMaterial(x < a_uSplit ? 1 : 0);
        // (x, z), (x, z + 1), (x + 1, z) faces +Y.
        a_ro.AddTriangle(fnCorner(x, z), fnCorner(x, z + 1), fnCorner(x + 1, z), p);
        a_ro.AddTriangle(fnCorner(x + 1, z), fnCorner(x, z + 1), fnCorner(x + 1, z + 1), p);
    }
}

inline unsigned int qLmChartsWithTriangles(qCLmMesh const& a_ro)
{
    unsigned int u = 0;
    for (qCLmChart const& ro : a_ro.m_vCharts)
        u += ro.m_viTriangles.GetLength() ? 1u : 0u;
    return u;
}

// One triangle object per mesh triangle, in index order (removed ones included
// so that indices match), from corner positions and normals.
inline qCTVector<qCLmTriangleObject> qLmTestTriangleObjects(qCLmMesh const& a_ro)
{
    qCTVector<qCLmTriangleObject> v;
    for (qCLmTriangle const& roT : a_ro.m_vTriangles)
    {
        qCLmCorner const* ac[3] = {&a_ro.m_vCorners[roT.m_auCorners[0]], &a_ro.m_vCorners[roT.m_auCorners[1]],
                                   &a_ro.m_vCorners[roT.m_auCorners[2]]};
        v.Add().Set(ac[0]->m_v3Position, ac[1]->m_v3Position, ac[2]->m_v3Position, ac[0]->m_v3Normal,
                    ac[1]->m_v3Normal, ac[2]->m_v3Normal);
    }
    return v;
}

// Searches the octree; when the first hit it finds is the ignored triangle
// (compared by plane and box: the octree holds copies), it falls back to the
// whole list without that triangle.
class qCLmTestRayCaster : public qILmRayCaster
{
public:
    explicit qCLmTestRayCaster(qCTVector<qCLmTriangleObject> const& a_rv) : m_vTriangles(a_rv)
    {
        m_oOctree.Create(m_vTriangles, nullptr);
    }
    bool RayCast(qLmIntersectData& a_ro) const override
    {
        if (!m_oOctree.RayCast(a_ro))
            return false;
        if (a_ro.m_uIgnoredTriangle >= m_vTriangles.GetLength() || !_Same(*a_ro.m_pHitObject, m_vTriangles[a_ro.m_uIgnoredTriangle]))
            return true;
        for (unsigned int i = 0; i < m_vTriangles.GetLength(); ++i)
            if (i != a_ro.m_uIgnoredTriangle && m_vTriangles[i].Intersect(a_ro))
                return true;
        return false;
    }

    qCTVector<qCLmTriangleObject> m_vTriangles;
    qCLmOctree m_oOctree;

private:
    static bool _Same(qCLmTriangleObject const& a_a, qCLmTriangleObject const& a_b)
    {
        return a_a.m_v3PlaneNormal == a_b.m_v3PlaneNormal && a_a.m_fPlaneOffset == a_b.m_fPlaneOffset &&
               a_a.m_oBox == a_b.m_oBox;
    }
};

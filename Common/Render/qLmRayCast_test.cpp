// Segment tests against prepared triangles and the octree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Common/Render/qLmRayCast.h"
#include "Common/Render/qLm_testutil.h"

namespace
{
// The unit right triangle in z = a_fZ facing +Z: its (u, v) are (x, y).
qCLmTriangleObject qLmRayCastTest_Triangle(float a_fZ = 0.0f)
{
    qCLmTriangleObject o;
    // The three vertex normals differ so that a blended normal shows the weight of each vertex
    // separately.
    o.Set({0, 0, a_fZ}, {1, 0, a_fZ}, {0, 1, a_fZ}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    return o;
}

// Counts the levels below a node: a leaf gives 0, a node with eight leaves gives 1.
unsigned int qLmRayCastTest_Depth(qCLmOctree const& a_ro)
{
    unsigned int u = 0;
    if (a_ro.m_pChildren)
        for (unsigned int i = 0; i < 8; ++i)
            u = std::max(u, 1 + qLmRayCastTest_Depth(a_ro.m_pChildren[i]));
    return u;
}
} // namespace

TEST(qCLmTriangleObject, SegmentCases)
{
    qCLmTriangleObject const o = qLmRayCastTest_Triangle();
    EXPECT_EQ(o.m_v3PlaneNormal, qCVec3(0, 0, 1));
    EXPECT_EQ(o.m_oBox, qCBox3(qCVec3(0, 0, 0), qCVec3(1, 1, 0)));
    struct
    {
        char const* m_szName;
        qCVec3 m_vFrom, m_vTo;
        bool m_bHit;
    } const a[] = {
        {"front to back inside", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, true},
        {"back to front", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 1}, false},
        {"ends on the plane", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}, false},
        {"starts on the plane", {0.25f, 0.25f, 0}, {0.25f, 0.25f, -1}, false},
        {"ends within 1e-5 of the plane", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -0.000005f}, false},
        {"u = 0", {0.0f, 0.5f, 1}, {0.0f, 0.5f, -1}, false},
        {"v = 0", {0.5f, 0.0f, 1}, {0.5f, 0.0f, -1}, false},
        {"u + v = 1", {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, true},
        {"outside", {0.75f, 0.5f, 1}, {0.75f, 0.5f, -1}, false},
        {"parallel", {0.25f, 0.25f, 1}, {0.5f, 0.25f, 1}, false},
        {"slanted", {-0.5f, 0.25f, 2}, {1.0f, 0.25f, -2}, true},
    };
    for (auto const& r : a)
    {
        // A fresh record for each row, because Intersect does not clear m_pHitObject on a miss and
        // a hit from the row before would remain.
        qLmIntersectData d(r.m_vFrom, r.m_vTo, 0);
        EXPECT_EQ(o.Intersect(d), r.m_bHit) << r.m_szName;
        EXPECT_EQ(d.m_pHitObject, r.m_bHit ? &o : nullptr) << r.m_szName;
    }
    qLmIntersectData d({-0.5f, 0.25f, 2}, {1.0f, 0.25f, -2}, 0);
    ASSERT_TRUE(o.Intersect(d));
    // The start is 2 above the plane and the delta drops by 4, so the hit is halfway: x = -0.5 +
    // 0.5 * 1.5 = 0.25. The length comes from 1.5 squared plus 4 squared.
    EXPECT_EQ(d.m_v3HitPoint, qCVec3(0.25f, 0.25f, 0));
    EXPECT_FLOAT_EQ(d.m_fLength, std::sqrt(18.25f));
}

TEST(qLmIntersectData, ComputeNormalBlendsTheVertexNormals)
{
    qCLmTriangleObject const o = qLmRayCastTest_Triangle();
    qLmIntersectData d({0.25f, 0.5f, 1}, {0.25f, 0.5f, -1}, 0);
    ASSERT_TRUE(o.Intersect(d));
    EXPECT_FLOAT_EQ(d.m_fU, 0.25f);
    EXPECT_FLOAT_EQ(d.m_fV, 0.5f);
    qCVec3 n;
    d.ComputeNormal(n);
    // 0.25 z + 0.25 x + 0.5 y, normalised.
    float const f = 1.0f / std::sqrt(0.25f * 0.25f * 2 + 0.25f);
    EXPECT_FLOAT_EQ(n.m_fX, 0.25f * f);
    EXPECT_FLOAT_EQ(n.m_fY, 0.5f * f);
    EXPECT_FLOAT_EQ(n.m_fZ, 0.25f * f);
}

TEST(qCLmOctree, WithoutBoundsAFilledBoxSplitsOnceIntoOctants)
{
    // Small triangles spread through the box (0, 0, 0) - (4, 4, 4), origin included.
    qCTVector<qCLmTriangleObject> v;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z)
            {
                qCVec3 const p(float(x) + 0.25f, float(y) + 0.25f, float(z) + 0.5f);
                v.Add().Set(p, p + qCVec3(0.5f, 0, 0), p + qCVec3(0, 0.5f, 0), {0, 0, 1}, {0, 0, 1}, {0, 0, 1});
            }
    qCLmOctree o;
    o.Create(v, nullptr);
    // The smallest corner is at 0.25, yet the box begins at 0 because the origin is included. The
    // far side is 3 + 0.25 + 0.5 = 3.75 in x and y, and 3 + 0.5 in z.
    EXPECT_EQ(o.m_oBounds, qCBox3(qCVec3(0, 0, 0), qCVec3(3.75f, 3.75f, 3.5f)));
    ASSERT_NE(o.m_pChildren, nullptr);
    EXPECT_EQ(o.m_vTriangles.GetLength(), 0u);
    EXPECT_EQ(qLmRayCastTest_Depth(o), 1u);
    // Child (i, j, k) is octant i in x, j in y, k in z, k fastest.
    EXPECT_EQ(o.m_pChildren[1].m_oBounds.m_v3Min, qCVec3(0, 0, 1.75f));
    EXPECT_EQ(o.m_pChildren[2].m_oBounds.m_v3Min, qCVec3(0, 1.875f, 0));
    EXPECT_EQ(o.m_pChildren[4].m_oBounds.m_v3Min, qCVec3(1.875f, 0, 0));
    unsigned int uHeld = 0;
    for (unsigned int i = 0; i < 8; ++i)
        uHeld += o.m_pChildren[i].m_vTriangles.GetLength();
    // A lower bound, since a triangle that crosses an octant border would be held more than once.
    EXPECT_GE(uHeld, 64u);
    // Every triangle is still found.
    for (qCLmTriangleObject const& r : v)
    {
        // The centre of the box lies on the long edge, where u + v = 1. Moving back by 0.1 in x
        // and y leaves an offset of 0.15 on legs of 0.5, so u = v = 0.3, well inside.
        qCVec3 const c = (r.m_oBox.m_v3Min + r.m_oBox.m_v3Max) * 0.5f - qCVec3(0.1f, 0.1f, 0);
        qLmIntersectData d(c + qCVec3(0, 0, 0.25f), c - qCVec3(0, 0, 0.25f), 0);
        EXPECT_TRUE(o.RayCast(d));
    }
    // Starts beyond the root's box and moves away from it, so the first slab test already ends the
    // search.
    qLmIntersectData dMiss({10, 10, 10}, {11, 11, 11}, 0);
    EXPECT_FALSE(o.RayCast(dMiss));
}

TEST(qCLmOctree, AnswersTheFirstHitInOrderNotTheNearest)
{
    qCTVector<qCLmTriangleObject> v;
    // The far triangle goes in first, so that list order and distance disagree.
    v.AddParam(qLmRayCastTest_Triangle(-1.0f));   // far
    v.AddParam(qLmRayCastTest_Triangle(1.0f));    // near
    qCLmOctree o;
    qCBox3 const oBounds(qCVec3(-5, -5, -5), qCVec3(5, 5, 5));   // large enough not to split
    o.Create(v, &oBounds);
    EXPECT_EQ(o.m_pChildren, nullptr);
    qLmIntersectData d({0.25f, 0.25f, 3}, {0.25f, 0.25f, -3}, 0);
    ASSERT_TRUE(o.RayCast(d));
    // The hit is the octree's own copy, not the element of v.
    EXPECT_EQ(d.m_pHitObject, &o.m_vTriangles[0]);
    EXPECT_EQ(d.m_v3HitPoint.m_fZ, -1.0f);
}

TEST(qCLmOctree, SmallGivenBoundsStopAtTheDepthLimit)
{
    // The triangles' box always holds the origin, so bounds far from it stay
    // much smaller than that box at every level; a tiny triangle is kept by one
    // octant per level.
    qCTVector<qCLmTriangleObject> v;
    qCVec3 const p(50.3f, 50.3f, 50.37f), n(0, 0, 1);
    v.Add().Set(p, p + qCVec3(0.001f, 0, 0), p + qCVec3(0, 0.001f, 0), n, n, n);
    qCBox3 const oBounds(qCVec3(50, 50, 50), qCVec3(51, 51, 51));
    qCLmOctree o;
    o.Create(v, &oBounds);
    // The triangles' box is about 50 times the bounds at the start, and the ratio doubles with
    // each halving, so the factor of 4 never stops the splitting and the depth limit must.
    EXPECT_EQ(qLmRayCastTest_Depth(o), qCLmOctree::c_uMaxDepth);
    qCVec3 const c = p + qCVec3(0.0003f, 0.0003f, 0);
    // Half a length of 0.001 is still a hundred times the plane tolerance of 1e-5, so both ends
    // count as off the plane.
    qLmIntersectData d(c + qCVec3(0, 0, 0.001f), c - qCVec3(0, 0, 0.001f), 0);
    EXPECT_TRUE(o.RayCast(d));
}

TEST(qCLmTestRayCaster, HonoursTheIgnoredTriangle)
{
    qCTVector<qCLmTriangleObject> v;
    v.AddParam(qLmRayCastTest_Triangle(1.0f));
    v.AddParam(qLmRayCastTest_Triangle(-1.0f));
    qCLmTestRayCaster const o(v);
    // Child 0 is the lower half in z, so the octree meets the triangle at -1 first. That is not
    // the ignored one, and the answer stands without the fallback.
    qLmIntersectData d0({0.25f, 0.25f, 3}, {0.25f, 0.25f, -3}, 0);
    ASSERT_TRUE(o.RayCast(d0));
    EXPECT_EQ(d0.m_v3HitPoint.m_fZ, -1.0f);
    // Ending at z = 0 keeps the segment from the triangle at -1; the one at 1 is hit, and ignoring
    // index 1 does not affect it.
    qLmIntersectData d1({0.25f, 0.25f, 3}, {0.25f, 0.25f, 0}, 1);
    ASSERT_TRUE(o.RayCast(d1));
    EXPECT_EQ(d1.m_v3HitPoint.m_fZ, 1.0f);
    // Here the octree finds the ignored triangle itself. The fallback then tries the one at -1,
    // which the segment does not reach.
    qLmIntersectData d2({0.25f, 0.25f, 3}, {0.25f, 0.25f, 0}, 0);
    EXPECT_FALSE(o.RayCast(d2));
}

// Packing charts into lumel maps, lightmap coordinates and rasterising.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Common/Render/qLmLumelMap.h"
#include "Common/Render/qLm_testutil.h"

namespace
{
// A +Y right triangle of legs a (along z, the chart's u) and b (along x, its v) at (x0, z0).
void qLmLumelMapTest_AddTriangle(qCLmMesh& a_ro, float a_fX0, float a_fZ0, float a_fA, float a_fB)
{
    qCVec3 const vUp(0, 1, 0);
    unsigned int const c0 = qLmAddTestCorner(a_ro, {a_fX0, 0, a_fZ0}, vUp);
    unsigned int const c1 = qLmAddTestCorner(a_ro, {a_fX0, 0, a_fZ0 + a_fA}, vUp);
    unsigned int const c2 = qLmAddTestCorner(a_ro, {a_fX0 + a_fB, 0, a_fZ0}, vUp);
    a_ro.AddTriangle(c0, c1, c2, qLmTestMaterial(0));
}

struct qCLmLumelMapTestMesh
{
    qCLmMesh m_o;
    ~qCLmLumelMapTestMesh()
    {
        for (qCLmSubMesh* p : m_o.m_vpSubMeshes)
            delete p->m_pLumelMap;
    }
    qCLmLumelMap* Map() const { return m_o.m_vpSubMeshes.GetLength() ? m_o.m_vpSubMeshes[0]->m_pLumelMap : nullptr; }
};
} // namespace

TEST(qCLmRegion2i, FindPlace)
{
    qCLmRegion2i o;
    o.SetBounds(qCIntRect(0, 0, 20, 10));
    qCInt2 p(-1, -1);
    EXPECT_FALSE(o.FindPlace(21, 5, p));
    EXPECT_FALSE(o.FindPlace(5, 11, p));
    ASSERT_TRUE(o.FindPlace(20, 10, p));
    EXPECT_EQ(p, qCInt2(0, 0));
    ASSERT_TRUE(o.FindPlace(5, 5, p));
    EXPECT_EQ(p, qCInt2(0, 0));
    o.ExcludeRect(qCIntRect(p.m_iX, p.m_iY, 5, 5));
    // Closed boxes: one empty column between.
    ASSERT_TRUE(o.FindPlace(5, 5, p));
    EXPECT_EQ(p, qCInt2(6, 0));
    o.ExcludeRect(qCIntRect(p.m_iX, p.m_iY, 5, 5));
    ASSERT_TRUE(o.FindPlace(8, 3, p));
    EXPECT_EQ(p, qCInt2(12, 0));
    o.ExcludeRect(qCIntRect(p.m_iX, p.m_iY, 8, 3));
    // Right of every rectangle is taken or out of bounds: below the first.
    ASSERT_TRUE(o.FindPlace(4, 4, p));
    EXPECT_EQ(p, qCInt2(0, 6));
    o.ExcludeRect(qCIntRect(p.m_iX, p.m_iY, 4, 4));
    ASSERT_TRUE(o.FindPlace(5, 3, p));
    EXPECT_EQ(p, qCInt2(5, 6));
    o.ExcludeRect(qCIntRect(p.m_iX, p.m_iY, 5, 3));
    EXPECT_FALSE(o.FindPlace(10, 9, p));
    o.SetBounds(qCIntRect(0, 0, 4, 4));
    EXPECT_EQ(o.m_vExcluded.GetLength(), 0u);
}

TEST(qCLmMesh, PackingSizesAndChartBounds)
{
    struct
    {
        char const* m_szName;
        float m_fFirstLength;             // lumels of the first triangle's u extent (lumel size 1)
        bool m_bSecond;                   // a one-lumel triangle beside it
        bool m_bMapped;
        int m_iFirstWidth;
        qCInt2 m_i2Second;
    } const aCases[] = {
        {"one lumel", 1, false, true, 5, {}},
        {"half a lumel", 0.5f, false, true, 5, {}},
        // Fits the 54 square only below the first chart (a 56 square would take it on the right).
        {"50 + 4 wide, area 54", 46, true, true, 50, {0, 6}},
        // 55 wide needs the 104 square, where the second goes right with one empty column.
        {"55 wide, area 104", 51, true, true, 55, {56, 0}},
        {"1004 wide", 1000, false, true, 1004, {}},
        {"1005 wide", 1001, false, false, 1005, {}},
    };
    for (auto const& r : aCases)
    {
        std::srand(1);
        qCLmLumelMapTestMesh o;
        o.m_o.m_fLumelSize = 1.0f;
        qCLmMesh& m = o.m_o;
        // Far apart: two charts. The first is the larger, so it is placed first.
        qLmLumelMapTest_AddTriangle(m, 0, 0, r.m_fFirstLength, 1);
        if (r.m_bSecond)
            qLmLumelMapTest_AddTriangle(m, 100, 2000, 1, 0.5f);
        m.Build();
        ASSERT_EQ(o.Map() != nullptr, r.m_bMapped) << r.m_szName;
        qCLmChart const& roFirst = m.m_vCharts[m.m_vTriangles[0].m_iChart];
        EXPECT_EQ(roFirst.m_fMaxU - roFirst.m_fMinU, float(r.m_iFirstWidth)) << r.m_szName;
        EXPECT_EQ(roFirst.m_fMinU, -2.0f) << r.m_szName;
        if (!r.m_bMapped)
            continue;
        EXPECT_EQ(qCInt2(roFirst.m_iOriginX, roFirst.m_iOriginY), qCInt2(0, 0)) << r.m_szName;
        int iWidth = r.m_iFirstWidth, iHeight = 5;
        if (r.m_bSecond)
        {
            qCLmChart const& roSecond = m.m_vCharts[m.m_vTriangles[1].m_iChart];
            EXPECT_EQ(qCInt2(roSecond.m_iOriginX, roSecond.m_iOriginY), r.m_i2Second) << r.m_szName;
            iWidth = std::max(iWidth, r.m_i2Second.m_iX + 5);
            iHeight = std::max(iHeight, r.m_i2Second.m_iY + 5);
        }
        // The map ends at the far edges of the placed charts.
        EXPECT_EQ(o.Map()->m_iWidth, iWidth) << r.m_szName;
        EXPECT_EQ(o.Map()->m_iHeight, iHeight) << r.m_szName;
    }
}

TEST(qCLmMesh, LumelSizeThatIsNoPositiveNumberGivesNoMap)
{
    for (float f : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        std::srand(1);
        qCLmLumelMapTestMesh o;
        o.m_o.m_fLumelSize = f;
        qLmLumelMapTest_AddTriangle(o.m_o, 0, 0, 1, 1);
        o.m_o.Build();
        ASSERT_EQ(o.m_o.m_vpSubMeshes.GetLength(), 1u);
        EXPECT_EQ(o.Map(), nullptr) << f;
    }
}

TEST(qCLmMesh, EqualAreasPackInChartOrder)
{
    std::srand(1);
    qCLmLumelMapTestMesh o;
    o.m_o.m_fLumelSize = 1.0f;
    for (int i = 0; i < 4; ++i)
        qLmLumelMapTest_AddTriangle(o.m_o, 0, float(i) * 100.0f, 1, 1);
    o.m_o.Build();
    ASSERT_NE(o.Map(), nullptr);
    for (int i = 0; i < 4; ++i)
    {
        qCLmChart const& ro = o.m_o.m_vCharts[o.m_o.m_vTriangles[i].m_iChart];
        EXPECT_EQ(ro.m_iOriginX, 6 * i) << i;
        EXPECT_EQ(ro.m_iOriginY, 0) << i;
    }
}

TEST(qCLmMesh, LightmapUvOfASnappedMinimumIsTheThirdColumnsCentre)
{
    std::srand(1);
    qCLmLumelMapTestMesh o;
    o.m_o.m_fLumelSize = 0.5f;
    qLmLumelMapTest_AddTriangle(o.m_o, 0, 0, 2, 2);         // the larger: placed first
    qLmLumelMapTest_AddTriangle(o.m_o, 10, 1.5f, 0.5f, 1);   // u from 1.5, a multiple of 0.5
    o.m_o.Build();
    ASSERT_NE(o.Map(), nullptr);
    qCLmTriangle const& roT = o.m_o.m_vTriangles[1];
    qCLmChart const& ro = o.m_o.m_vCharts[roT.m_iChart];
    EXPECT_EQ(ro.m_iOriginX, 9);   // right of the 8-lumel chart
    qCVec2 const& v = o.m_o.m_vCorners[roT.m_auCorners[0]].m_v2LightmapUv;
    EXPECT_FLOAT_EQ(v.m_fX, (2.5f + 9.0f) * 0.0009765625f);
    EXPECT_FLOAT_EQ(v.m_fY, (2.5f + 0.0f) * 0.0009765625f);
    qCVec2 const& vFar = o.m_o.m_vCorners[roT.m_auCorners[1]].m_v2LightmapUv;   // one lumel further in u
    EXPECT_FLOAT_EQ(vFar.m_fX, (3.5f + 9.0f) * 0.0009765625f);
}

TEST(qCLmMesh, UncoveredLumelsStayInvalidUnlessANeighbourFillsThem)
{
    std::srand(1);
    qCLmLumelMapTestMesh o;
    o.m_o.m_fLumelSize = 1.0f;
    qLmLumelMapTest_AddTriangle(o.m_o, 0, 0, 1, 1);
    o.m_o.Build();
    qCLmLumelMap const* p = o.Map();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_iWidth, 5);
    ASSERT_EQ(p->m_iHeight, 5);
    // Samples sit at -2 .. 2 in both axes; the triangle covers [0, 1]: columns and rows 2 and 3.
    auto const fnAt = [p](int c, int r) -> qCLmLumel const& { return p->m_vLumels[unsigned(r * 5 + c)]; };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(fnAt(0, i).m_bValid) << "two away, column " << i;
        EXPECT_FALSE(fnAt(i, 0).m_bValid) << "two away, row " << i;
    }
    ASSERT_TRUE(fnAt(2, 2).m_bValid);
    EXPECT_EQ(fnAt(2, 2).m_uTriangle, 0u);
    EXPECT_EQ(fnAt(2, 2).m_v3Position, qCVec3(0, 0, 0));
    EXPECT_EQ(fnAt(2, 2).m_v3Normal, qCVec3(0, 1, 0));
    // Filled from its right neighbour: a copy of it.
    ASSERT_TRUE(fnAt(1, 2).m_bValid);
    EXPECT_EQ(fnAt(1, 2).m_v3Position, fnAt(2, 2).m_v3Position);
    ASSERT_TRUE(fnAt(2, 1).m_bValid);
    EXPECT_EQ(fnAt(2, 1).m_v3Position, fnAt(2, 2).m_v3Position);
    EXPECT_EQ(p->ComputeValidLumelsCount(), unsigned(std::count_if(p->m_vLumels.begin(), p->m_vLumels.end(),
                                                                   [](qCLmLumel const& r) { return r.m_bValid; })));
}

TEST(qCBarycentricTriangle, CoordinatesOfProjectedPoints)
{
    qCVec3 const ap[3] = {{0, 5, 0}, {0, 5, 2}, {4, 5, 0}};
    qCBarycentricTriangle o;
    o.Set(ap, 1);   // Y: u is z, v is x
    EXPECT_EQ(o.m_av2Points[1], qCVec2(2, 0));
    EXPECT_EQ(o.m_av2Points[2], qCVec2(0, 4));
    float l0, l1, l2;
    o.Compute(qCVec2(1, 1), l0, l1, l2);
    EXPECT_FLOAT_EQ(l1, 0.5f);
    EXPECT_FLOAT_EQ(l2, 0.25f);
    EXPECT_FLOAT_EQ(l0, 0.25f);
    o.Compute(qCVec2(-2, 0), l0, l1, l2);   // outside: not clamped
    EXPECT_FLOAT_EQ(l1, -1.0f);
    EXPECT_FLOAT_EQ(l0, 2.0f);
}

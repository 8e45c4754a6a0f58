// Charting and the simplifier of the lightmap baker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Common/Render/qLmLumelMap.h"
#include "Common/Render/qLm_testutil.h"

namespace
{
// The sub-mesh destructor leaves its lumel map alone, so the tests free the maps here. Call it
// last, while the mesh still exists: the sub-meshes keep their old map pointers afterwards.
void qLmMeshTest_FreeMaps(qCLmMesh& a_ro)
{
    for (qCLmSubMesh* p : a_ro.m_vpSubMeshes)
        delete p->m_pLumelMap;
}
} // namespace

// Both X directions share code 0, while Y and Z keep their sign. The folded case in ChartEdgeCases
// checks the same rule on a whole chart.
TEST(qGetAxe, AxisCodes)
{
    struct
    {
        qCVec3 m_v;
        int m_iCode;
    } const a[] = {
        {{1, 0, 0}, 0},     {{-1, 0, 0}, 0},    {{0, 1, 0}, 1},     {{0, -1, 0}, -1},  {{0, 0, 1}, 2},
        {{0, 0, -1}, -2},   {{0.6f, 0.8f, 0}, 1}, {{-0.8f, 0.6f, 0}, 0},
        // Ties: x against y goes to y, and the larger of those against z goes to z.
        {{0.5f, 0.5f, 0.1f}, 1}, {{0.5f, 0.1f, 0.5f}, 2}, {{0.1f, -0.5f, 0.5f}, 2}, {{0.5f, 0.5f, 0.5f}, 2},
        {{0.5f, -0.5f, 0.1f}, -1},
    };
    for (auto const& r : a)
        EXPECT_EQ(qGetAxe(r.m_v), r.m_iCode) << r.m_v.m_fX << " " << r.m_v.m_fY << " " << r.m_v.m_fZ;
}

// Each row fills an empty mesh, runs the full Build and states how many charts should hold
// triangles. The first row is the base case; the next three change one thing each that must keep
// its two triangles apart.
TEST(qCLmMesh, ChartEdgeCases)
{
    qCVec3 const vUp(0, 1, 0);
    struct
    {
        char const* m_szName;
        std::function<void(qCLmMesh&)> m_fnFill;
        unsigned int m_uCharts;
    } const aCases[] = {
        {"shared corners, +Y",
         [&](qCLmMesh& m)
         {
             // The four corners form a unit square wound to face +Y. Both triangles use the same
             // corners b and c, so they meet along a real shared edge.
             unsigned int const a = qLmAddTestCorner(m, {0, 0, 0}, vUp), b = qLmAddTestCorner(m, {0, 0, 1}, vUp);
             unsigned int const c = qLmAddTestCorner(m, {1, 0, 0}, vUp), d = qLmAddTestCorner(m, {1, 0, 1}, vUp);
             m.AddTriangle(a, b, c, qLmTestMaterial(0));
             m.AddTriangle(c, b, d, qLmTestMaterial(0));
         },
         1},
        {"shared positions only",
         [&](qCLmMesh& m)
         {
             unsigned int const a = qLmAddTestCorner(m, {0, 0, 0}, vUp), b = qLmAddTestCorner(m, {0, 0, 1}, vUp);
             unsigned int const c = qLmAddTestCorner(m, {1, 0, 0}, vUp);
             // c2 and b2 repeat the positions of c and b, but AddCorner makes a new vertex for
             // each. The triangles touch in space without sharing an edge, so they stay two
             // charts.
             unsigned int const c2 = qLmAddTestCorner(m, {1, 0, 0}, vUp), b2 = qLmAddTestCorner(m, {0, 0, 1}, vUp);
             unsigned int const d = qLmAddTestCorner(m, {1, 0, 1}, vUp);
             m.AddTriangle(a, b, c, qLmTestMaterial(0));
             m.AddTriangle(c2, b2, d, qLmTestMaterial(0));
         },
         2},
        {"different materials",
         [&](qCLmMesh& m)
         {
             unsigned int const a = qLmAddTestCorner(m, {0, 0, 0}, vUp), b = qLmAddTestCorner(m, {0, 0, 1}, vUp);
             unsigned int const c = qLmAddTestCorner(m, {1, 0, 0}, vUp), d = qLmAddTestCorner(m, {1, 0, 1}, vUp);
             m.AddTriangle(a, b, c, qLmTestMaterial(0));
             m.AddTriangle(c, b, d, qLmTestMaterial(1));
         },
         2},
        {"different sub-mesh keys",
         [&](qCLmMesh& m)
         {
             unsigned int const a = qLmAddTestCorner(m, {0, 0, 0}, vUp), b = qLmAddTestCorner(m, {0, 0, 1}, vUp);
             unsigned int const c = qLmAddTestCorner(m, {1, 0, 0}, vUp), d = qLmAddTestCorner(m, {1, 0, 1}, vUp);
             m.AddTriangle(a, b, c, qLmTestMaterial(0));
             m.AddTriangle(c, b, d, qLmTestMaterial(0));
             // AddTriangle takes no key and leaves it at 0, so it is set here, before Build groups
             // the triangles.
             m.m_vTriangles[1].m_uSubMeshKey = 1;
         },
         2},
        {"+X and -X folded along a shared edge",
         [&](qCLmMesh& m)
         {
             // All four points lie in the plane x = 0, with c and d on opposite sides of the edge
             // a-b. Using a, b in the same order in both triangles gives opposite normals, yet
             // both have axis code 0 and form one chart.
             unsigned int const a = qLmAddTestCorner(m, {0, 0, 0}, {1, 0, 0}), b = qLmAddTestCorner(m, {0, 1, 0}, {1, 0, 0});
             unsigned int const c = qLmAddTestCorner(m, {0, 0, 1}, {1, 0, 0}), d = qLmAddTestCorner(m, {0, 0, -1}, {-1, 0, 0});
             m.AddTriangle(a, b, c, qLmTestMaterial(0));
             m.AddTriangle(a, b, d, qLmTestMaterial(0));
             // Checked before Build, so the normals must already be set by AddTriangle.
             EXPECT_EQ(m.m_vTriangles[0].m_v3Normal, qCVec3(1, 0, 0));
             EXPECT_EQ(m.m_vTriangles[1].m_v3Normal, qCVec3(-1, 0, 0));
         },
         1},
        {"+Y against +X across an edge", [&](qCLmMesh& m)
         {
             // The triangles share corners a and b, but one faces along Y (code 1) and the other
             // along X (code 0), so they cannot flatten along the same axis.
             unsigned int const a = qLmAddTestCorner(m, {0, 0, 0}, vUp), b = qLmAddTestCorner(m, {0, 0, 1}, vUp);
             unsigned int const c = qLmAddTestCorner(m, {1, 0, 0}, vUp), d = qLmAddTestCorner(m, {0, -1, 0}, {1, 0, 0});
             m.AddTriangle(a, b, c, qLmTestMaterial(0));
             m.AddTriangle(a, d, b, qLmTestMaterial(0));
         },
         2},
        {"6 x 6 grid", [](qCLmMesh& m) { qLmAddTestGrid(m, 6); }, 1},
        {"6 x 6 grid, triangles reversed", [](qCLmMesh& m) { qLmAddTestGrid(m, 6, 0, true); }, 1},
        {"6 x 6 grid, two materials", [](qCLmMesh& m) { qLmAddTestGrid(m, 6, 3); }, 2},
    };
    for (auto const& r : aCases)
    {
        // Build draws debug colours from rand(); a fixed seed makes each row repeatable.
        std::srand(1);
        qCLmMesh m;
        // One unit covers 4 lumels here, against 10 at the default size of 0.1.
        m.m_fLumelSize = 0.25f;
        r.m_fnFill(m);
        m.Build();
        EXPECT_EQ(qLmChartsWithTriangles(m), r.m_uCharts) << r.m_szName;
        // Every live triangle sits in the chart that lists it.
        for (unsigned int c = 0; c < m.m_vCharts.GetLength(); ++c)
            for (int t : m.m_vCharts[c].m_viTriangles)
                EXPECT_EQ(m.m_vTriangles[t].m_iChart, int(c)) << r.m_szName;
        qLmMeshTest_FreeMaps(m);
    }
}

// Two materials split the grid into two charts that meet along one column of points. Build has to
// duplicate the corners there, since a corner holds a single lightmap position.
TEST(qCLmMesh, ChartsShareNoCorner)
{
    std::srand(1);
    qCLmMesh m;
    m.m_fLumelSize = 0.25f;
    qLmAddTestGrid(m, 6, 3);
    // Taken before Build, which appends the duplicated corners.
    unsigned int const uCornersBefore = m.m_vCorners.GetLength();
    m.Build();
    ASSERT_EQ(qLmChartsWithTriangles(m), 2u);
    std::vector<int> viOwner(m.m_vCorners.GetLength(), -1);
    for (qCLmTriangle const& ro : m.m_vTriangles)
        for (unsigned int k = 0; k < 3; ++k)
        {
            unsigned int const c = ro.m_auCorners[k];
            ASSERT_LT(c, m.m_vCorners.GetLength());
            // The first triangle to use a corner claims it for its chart; any later use from
            // another chart fails the comparison below.
            if (viOwner[c] < 0)
                viOwner[c] = ro.m_iChart;
            EXPECT_EQ(viOwner[c], ro.m_iChart) << "corner " << c;
            // The copy still stands where the vertex does.
            EXPECT_EQ(m.m_vCorners[c].m_v3Position, m.VertexPosition(ro.m_auVertices[k]));
        }
    // The seam column's 7 points now have one corner per side.
    EXPECT_EQ(m.m_vCorners.GetLength(), uCornersBefore + 7);
    qLmMeshTest_FreeMaps(m);
}

TEST(qCLmMesh, RefusedCornersZeroAreaAndOutOfOrderKeys)
{
    std::srand(1);
    qCLmMesh m;
    m.m_fLumelSize = 0.25f;
    qCVec3 const vUp(0, 1, 0);
    unsigned int const a = qLmAddTestCorner(m, {0, 0, 0}, vUp), b = qLmAddTestCorner(m, {0, 0, 1}, vUp);
    unsigned int const c = qLmAddTestCorner(m, {1, 0, 0}, vUp), d = qLmAddTestCorner(m, {1, 0, 1}, vUp);
    unsigned int const e = qLmAddTestCorner(m, {2, 0, 0}, vUp);
    // Five corners exist, indices 0 to 4, so 5 is the first index out of range. The next call
    // tries the largest unsigned value.
    EXPECT_FALSE(m.AddTriangle(a, b, 5, qLmTestMaterial(0)));
    EXPECT_FALSE(m.AddTriangle(a, 0xFFFFFFFFu, c, qLmTestMaterial(0)));
    EXPECT_EQ(m.m_vTriangles.GetLength(), 0u);
    ASSERT_TRUE(m.AddTriangle(a, b, c, qLmTestMaterial(0)));
    // a, c and e lie on the X axis at 0, 1 and 2. The triangle is accepted and takes index 1, so
    // the next one becomes index 2.
    ASSERT_TRUE(m.AddTriangle(a, c, e, qLmTestMaterial(0)));   // collinear: no area
    ASSERT_TRUE(m.AddTriangle(c, b, d, qLmTestMaterial(1)));
    EXPECT_TRUE(m.m_vTriangles[1].m_bRemoved);
    // e is used by the flat triangle alone, so an empty list shows that a removed triangle is not
    // registered with its vertices.
    EXPECT_EQ(m.m_vVertices[m.m_vCorners[e].m_uVertex].m_viTriangles.GetLength(), 0u);
    // Keys not in first-appearance order.
    m.m_vTriangles[0].m_uSubMeshKey = 7;
    // 7 comes before 3 by triangle index, so the expected sub-mesh order below tells first
    // appearance from sorting by key.
    m.m_vTriangles[2].m_uSubMeshKey = 3;
    m.Build();
    EXPECT_EQ(m.m_vTriangles[1].m_iChart, -1);
    ASSERT_EQ(m.m_vpSubMeshes.GetLength(), 2u);
    uint32_t const auKeys[2] = {7, 3};
    int const aiTriangle[2] = {0, 2};
    for (unsigned int i = 0; i < 2; ++i)
    {
        qCLmSubMesh const& ro = *m.m_vpSubMeshes[i];
        EXPECT_EQ(ro.m_uSubMeshKey, auKeys[i]);
        ASSERT_EQ(ro.m_viTriangles.GetLength(), 1u);
        EXPECT_EQ(ro.m_viTriangles[0], aiTriangle[i]);
        // One entry per sub-mesh in the first LOD, so the flat triangle is in neither list.
        ASSERT_EQ(ro.m_pvLods[0].GetLength(), 1u);
        EXPECT_EQ(ro.m_pvLods[0][0].m_uSubMeshKey, auKeys[i]);
        ASSERT_NE(ro.m_pLumelMap, nullptr);
        for (qCLmLumel const& roL : ro.m_pLumelMap->m_vLumels)
        {
            // An invalid lumel may hold any triangle index; a valid one must not name the flat
            // triangle.
            EXPECT_TRUE(!roL.m_bValid || roL.m_uTriangle != 1u);
        }
    }
    // Includes the removed triangle: its corner indices must stay in range too, even though no
    // chart holds it.
    for (unsigned int t = 0; t < m.m_vTriangles.GetLength(); ++t)
        for (unsigned int k : m.m_vTriangles[t].m_auCorners)
            EXPECT_LT(k, m.m_vCorners.GetLength());
    qLmMeshTest_FreeMaps(m);
}

namespace
{
// What CollapseEdge has to put back and what Collapse and Split may change. Vertex lists are
// compared in order, so a reordered list counts as a difference. Normals, vertex flags and the
// cursor are not part of it.
struct qSLmMeshSnapshot
{
    std::vector<unsigned int> m_vuCorners, m_vuVertices;
    std::vector<bool> m_vbRemoved;
    std::vector<std::vector<int>> m_vviVertexTriangles;
    bool operator==(qSLmMeshSnapshot const&) const = default;
};

qSLmMeshSnapshot qLmMeshTest_Snapshot(qCLmMesh const& a_ro)
{
    qSLmMeshSnapshot o;
    for (qCLmTriangle const& ro : a_ro.m_vTriangles)
    {
        o.m_vuCorners.insert(o.m_vuCorners.end(), ro.m_auCorners, ro.m_auCorners + 3);
        o.m_vuVertices.insert(o.m_vuVertices.end(), ro.m_auVertices, ro.m_auVertices + 3);
        o.m_vbRemoved.push_back(ro.m_bRemoved);
    }
    for (qCLmVertex const& ro : a_ro.m_vVertices)
        o.m_vviVertexTriangles.emplace_back(ro.m_viTriangles.begin(), ro.m_viTriangles.end());
    return o;
}

// Exact float comparison works because collapses switch corner indices and never alter a position.
bool qLmMeshTest_OnGridBorder(qCVec3 const& a_v, float a_fN)
{
    return a_v.m_fX == 0.0f || a_v.m_fZ == 0.0f || a_v.m_fX == a_fN || a_v.m_fZ == a_fN;
}
} // namespace

// A 4 x 4 grid has 25 points, 16 of them on the border, and 32 triangles. Build is not called, so
// this covers the simplifier on a mesh as it was added.
TEST(qCLmMesh, CollapseEdgeLeavesTheFullMeshAndStepsAreExactInverses)
{
    qCLmMesh m;
    qLmAddTestGrid(m, 4);
    qSLmMeshSnapshot const oFull = qLmMeshTest_Snapshot(m);
    m.CollapseEdge();
    EXPECT_TRUE(qLmMeshTest_Snapshot(m) == oFull);
    EXPECT_EQ(m.m_iCollapseCursor, 0);
    // At most the 9 inner vertices can go; the border holds the rest.
    unsigned int const uRecords = m.m_vCollapses.GetLength();
    ASSERT_GT(uRecords, 0u);
    ASSERT_LE(uRecords, 9u);
    for (qCLmEdgeCollapse const& r : m.m_vCollapses)
        for (int c : r.m_viOldCorners)
            EXPECT_FALSE(qLmMeshTest_OnGridBorder(m.m_vCorners[c].m_v3Position, 4.0f)) << "a border vertex moved";

    // A stack of states: back() is the mesh before the step being tested, and the full mesh stays
    // at the bottom.
    std::vector<qSLmMeshSnapshot> vSteps{oFull};
    unsigned int uCollapses = 0;
    while (m.Collapse())
    {
        ++uCollapses;
        qSLmMeshSnapshot const oNow = qLmMeshTest_Snapshot(m);
        EXPECT_FALSE(oNow == vSteps.back());
        // One step down and up again is the identity.
        ASSERT_TRUE(m.Split());
        EXPECT_TRUE(qLmMeshTest_Snapshot(m) == vSteps.back());
        // Applied again so the outer loop moves on; after the Split alone it would repeat the same
        // record forever.
        ASSERT_TRUE(m.Collapse());
        vSteps.push_back(oNow);
    }
    EXPECT_EQ(uCollapses, uRecords);
    // An inner vertex has two triangles on every edge: each collapse removes two.
    unsigned int uLive = 0;
    for (qCLmTriangle const& ro : m.m_vTriangles)
        uLive += ro.m_bRemoved ? 0u : 1u;
    // With all 9 inner vertices gone, 32 - 18 = 14 triangles would remain.
    EXPECT_EQ(uLive, 32u - 2u * uRecords);
    // One state is popped per undone record, so only the full mesh should be left on the stack.
    while (m.Split())
        vSteps.pop_back();
    ASSERT_EQ(vSteps.size(), 1u);
    EXPECT_TRUE(qLmMeshTest_Snapshot(m) == oFull);
    EXPECT_FALSE(m.Split());
}

// A seam vertex has different corners on each side. An edge along the seam has one triangle per
// side, so GetCornerForCollapse finds a match for both. An edge leaving the seam has both
// triangles on one side, the other side finds none, and CanCollapse refuses.
TEST(qCLmMesh, CollapsesNeverCrossACornerSeam)
{
    std::srand(1);
    qCLmMesh m;
    m.m_fLumelSize = 0.25f;
    qLmAddTestGrid(m, 4, 2);   // the seam runs along x = 2
    m.Build();
    // One chart per corner is enough because Build leaves no corner shared between charts.
    std::vector<int> viChartOfCorner(m.m_vCorners.GetLength(), -1);
    for (qCLmTriangle const& ro : m.m_vTriangles)
        for (unsigned int c : ro.m_auCorners)
            viChartOfCorner[c] = ro.m_iChart;
    m.CollapseEdge();
    ASSERT_GT(m.m_vCollapses.GetLength(), 0u);
    // Guards against an empty pass: without a moved seam vertex the check on x = 2 would never
    // have run.
    bool bSeamMoved = false;
    for (qCLmEdgeCollapse const& r : m.m_vCollapses)
        for (unsigned int i = 0; i < r.m_viChangedTriangles.GetLength(); ++i)
        {
            int const iChart = m.m_vTriangles[r.m_viChangedTriangles[i]].m_iChart;
            EXPECT_EQ(viChartOfCorner[r.m_viNewCorners[i]], iChart) << "a corner of the other side";
            qCVec3 const& vOld = m.m_vCorners[r.m_viOldCorners[i]].m_v3Position;
            if (vOld.m_fX == 2.0f)
            {
                bSeamMoved = true;
                // A seam vertex only slides along the seam.
                EXPECT_EQ(m.m_vCorners[r.m_viNewCorners[i]].m_v3Position.m_fX, 2.0f);
            }
        }
    EXPECT_TRUE(bSeamMoved);
    // Replays the records to the end and back on a mesh that has been through Build, leaving it
    // full again.
    while (m.Collapse())
    {
    }
    while (m.Split())
    {
    }
    qLmMeshTest_FreeMaps(m);
}

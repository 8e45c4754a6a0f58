/*
 * Checks the 2D outline mesh from two sides: what the box builders append, and what a save and
 * load keep or refuse. Edges are compared as one string of index pairs, so a wrong order, offset
 * or missing closing edge shows at once. Stored data comes from a real save, from a payload
 * written by hand, or from a scripted loader whose reads fail part of the way. The refused loads
 * must leave a mesh with no edges.
 */
#include "Common/Math/qEdgeMesh2d.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Math/qMathSerialize_testutil.h"

namespace
{
// Writes each edge as start-end and a space, in stored order; an empty mesh gives an empty string.
std::string EdgeMesh2dTest_Edges(qC2dEdgeMesh const& a_ro)
{
    std::string s;
    for (qC2dEdge const& r : a_ro.m_vEdges)
        s += std::to_string(r.m_auIndex[0]) + "-" + std::to_string(r.m_auIndex[1]) + " ";
    return s;
}
} // namespace

TEST(qC2dEdgeMesh, BoxesAppendFourCornersAndAClosedLoopAfterTheVerticesThere)
{
    qC2dEdgeMesh o;
    o.AddBox2(qCBox2(qCVec2(1.0f, 2.0f), qCVec2(3.0f, 5.0f)));
    o.AddRec(qCVec2(0.0f, 0.0f));                       // zero size: four equal vertices
    ASSERT_EQ(o.m_vVertices.GetLength(), 8u);
    EXPECT_EQ(EdgeMesh2dTest_Edges(o), "0-1 1-2 2-3 3-0 4-5 5-6 6-7 7-4 ");
    EXPECT_EQ(o.m_vVertices[0].m_v2Position, qCVec2(1.0f, 2.0f));
    EXPECT_EQ(o.m_vVertices[1].m_v2Position, qCVec2(3.0f, 2.0f));
    EXPECT_EQ(o.m_vVertices[2].m_v2Position, qCVec2(3.0f, 5.0f));
    EXPECT_EQ(o.m_vVertices[3].m_v2Position, qCVec2(1.0f, 5.0f));
    // The zero box has its minimum at 0 * -0.5, which is -0.0 and compares equal to 0.0.
    EXPECT_EQ(o.m_vVertices[7].m_v2Position, qCVec2(0.0f, 0.0f));
    o.AddCircle(qCVec2(1.0f, 1.0f), 2.0f, 16);
    EXPECT_EQ(o.m_vVertices.GetLength(), 8u);
    EXPECT_EQ(o.m_vEdges.GetLength(), 8u);
    o.ClearContent();
    EXPECT_EQ(o.m_vVertices.GetLength() + o.m_vEdges.GetLength(), 0u);
}

TEST(qC2dEdgeMesh, StoresLayoutEdgesThenVerticesAndRefusesEdgesPastTheVertices)
{
    qC2dEdgeMesh o;
    o.AddRec(qCVec2(2.0f, 4.0f));
    for (bool bBinary : {false, true})
    {
        qC2dEdgeMesh oLoaded;
        ASSERT_TRUE(qMathSerTest::_Load(qMathSerTest::_Save(o, bBinary), oLoaded, bBinary));
        EXPECT_EQ(EdgeMesh2dTest_Edges(oLoaded), "0-1 1-2 2-3 3-0 ");
        ASSERT_EQ(oLoaded.m_vVertices.GetLength(), 4u);
        // Vertex 2 is the maximum corner: half of size (2, 4).
        EXPECT_EQ(oLoaded.m_vVertices[2].m_v2Position, qCVec2(1.0f, 2.0f));
    }
    std::string const sText = qMathSerTest::_TextPayload(qMathSerTest::_Save(o, false));
    EXPECT_LT(sText.find("Vector.Length=4"), sText.find("f|"));   // edges before vertices

    qC2dEdgeMesh oBad;
    oBad.AddRec(qCVec2(2.0f, 4.0f));
    // Four vertices allow indices 0 to 3, so the closing edge 3-4 is the smallest overshoot.
    oBad.m_vEdges[3].Set(3, 4);                         // one past the vertices
    qC2dEdgeMesh oLoaded;
    EXPECT_FALSE(qMathSerTest::_Load(qMathSerTest::_Save(oBad, false), oLoaded, false));
    EXPECT_EQ(oLoaded.m_vEdges.GetLength(), 0u);
}
TEST(qC2dEdgeMesh, ReadsAHandWrittenFileFieldByFieldAndAFailedLoadLeavesNoEdge)
{
    // Layout, the edges (each layout, start, end), then the vertices (each layout, x, y).
    std::string const sPayload = "u|=0\nu|Vector.Length=2\nu|=0\nu|=1\nu|=2\nu|=0\nu|=2\nu|=0\n"
                                 "u|Vector.Length=3\nu|=0\nf|=1.5\nf|=-2\nu|=0\nf|=3\nf|=4\nu|=0\nf|=5\nf|=6\n";
    // Saving an empty mesh supplies a well-formed file around the payload, which then takes the
    // place of the empty mesh's own fields.
    qC2dEdgeMesh oEmpty;
    std::string sFile = qMathSerTest::_Save(oEmpty, false);
    // Keeps the opening brace with the character after it, and everything from the last closing
    // brace on.
    sFile.replace(sFile.find('{') + 2, sFile.rfind('}') - sFile.find('{') - 2, sPayload);
    qC2dEdgeMesh o;
    ASSERT_TRUE(qMathSerTest::_Load(sFile, o, false));
    EXPECT_EQ(EdgeMesh2dTest_Edges(o), "1-2 2-0 ");
    ASSERT_EQ(o.m_vVertices.GetLength(), 3u);
    EXPECT_EQ(o.m_vVertices[0].m_v2Position, qCVec2(1.5f, -2.0f));
    EXPECT_EQ(o.m_vVertices[2].m_v2Position, qCVec2(5.0f, 6.0f));

    // Reads that fail after the edges came in: the mesh is left empty, never
    // with edges naming vertices it lacks.
    struct
    {
        // In the first script, layout 0 and one edge 0-5 are followed by a count of 6 vertices,
        // but the values end after the first x. Edge 0-5 would be valid had all six arrived, so it
        // is the failed read that must empty the mesh.
        char const* szCase;
        qMathSerTest::qCScriptedLoader oLoader;
    } aCases[] = {
        {"vertices cut short", {0, 1, 0, 0, 5, 6, 0, 1.0}},
        {"no vertices at all", {0, 1, 0, 0, 5}},
        {"a vertex of another layout", {0, 1, 0, 0, 0, 1, 1, 1.0, 2.0}},
        {"an edge of another layout", {0, 1, 1, 0, 0, 1, 0, 1.0, 2.0}},
    };
    for (auto& c : aCases)
    {
        qC2dEdgeMesh oMesh;
        // Starting with a filled mesh shows that a failed load also drops what was there before.
        oMesh.AddRec(qCVec2(1.0f, 1.0f));
        EXPECT_FALSE(oMesh.Serialize(c.oLoader, "Mesh")) << c.szCase;
        EXPECT_EQ(oMesh.m_vEdges.GetLength(), 0u) << c.szCase;
        EXPECT_EQ(oMesh.m_vVertices.GetLength(), 0u) << c.szCase;
    }
}

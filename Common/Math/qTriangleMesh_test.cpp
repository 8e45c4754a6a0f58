// The triangle mesh's data model and layers, its builders and edits, its bone
// operations, its casts, and the registration of its classes.
#include "Common/Math/qHexagon.h"
#include "Common/Math/qIcosahedron.h"
#include "Common/Math/qLine3d.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A mesh carrying one layer of each class, filled with non-zero elements.
void _AddAllLayers(qSTriangleMesh& a_roMesh)
{
    // On a mesh without layers these land at index 0 to 3 in this order, and later checks pick
    // them by that index. The vertices must be there first, because a new layer is sized to the
    // current vertex count.
    qCVec2VertexLayer* const p2 = a_roMesh.AddVertexLayerT<qCVec2VertexLayer>(qIVertexLayer::c_sNameUV1);
    qCVec3VertexLayer* const p3 = a_roMesh.AddVertexLayerT<qCVec3VertexLayer>(qIVertexLayer::c_sNameTangent);
    qCVec4VertexLayer* const p4 = a_roMesh.AddVertexLayerT<qCVec4VertexLayer>(qIVertexLayer::c_sNameBlind0);
    qCSkinningVertexLayer* const pS = a_roMesh.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning);
    // Elements carry their vertex number, so one copied to the wrong place shows up, and the
    // constant 1 keeps vertex 0's vectors from being all zero.
    for (unsigned int v = 0; v < a_roMesh.GetNbVertices(); ++v)
    {
        p2->m_vtData[v] = qCVec2(float(v), 1.0f);
        p3->m_vtData[v] = qCVec3(float(v), 0.0f, 1.0f);
        p4->m_vtData[v] = qCVec4(float(v), 0.0f, 0.0f, 1.0f);
        // Uses bones 0, 1 and 2 in turn, so with four bone names exactly the fourth is unused.
        pS->m_vtData[v].SetRigidX(uint8_t(v % 3));
    }
}

// The invariant behind the mesh edits: a layer holds one element per vertex, and a triangle names
// vertices that exist. A layer left behind by an edit would be read past its end at the next
// lookup by vertex index.
void _ExpectLayersInStep(qSTriangleMesh const& a_roMesh, char const* a_szWhat)
{
    for (qIVertexLayer const* pLayer : a_roMesh.m_vpVertexLayers)
        EXPECT_EQ(pLayer->GetDataCount(), a_roMesh.GetNbVertices()) << a_szWhat << " " << pLayer->m_sName.m_sz;
    for (qSTriangle const& rT : a_roMesh.m_vTriangles)
        for (uint32_t u : rT.m_auIndices)
            EXPECT_LT(u, a_roMesh.GetNbVertices()) << a_szWhat;
}

// Sets the position alone; the other members keep what the constructor gives, so two calls with
// the same numbers make vertices that weld together.
qSVertex _V(float x, float y, float z)
{
    qSVertex v;
    v.m_v3Position = qCVec3(x, y, z);
    return v;
}

// Two triangles (0, 1, 2) and (3, 4, 5) of the given vertices.
void _TwoTriangles(qSTriangleMesh& a_roMesh, qSVertex const (&a_aV)[6])
{
    a_roMesh.AddTrianglesAndVertices(qCTBuffer<qSVertex const>(a_aV, 6));
}
} // namespace

// Appended vertices are zeroed rather than constructed, which the transparent black colour shows.
// AddVertices returns the first new vertex, here the start of the array because the mesh was
// empty. GetName answers null for a value that has no name.
TEST(qSTriangleMesh, NewMeshIsEmptyAndAppendedVerticesAreAllZero)
{
    qSTriangleMesh oMesh;
    EXPECT_EQ(oMesh.GetNbVertices(), 0u);
    EXPECT_EQ(oMesh.GetNbTriangles(), 0u);
    EXPECT_EQ(oMesh.m_vpVertexLayers.GetLength(), 0u);
    EXPECT_EQ(oMesh.m_uTriangleSerializationFormat, 0u);
    EXPECT_EQ(oMesh.m_uVertexSerializationFormat, 0u);
    qSVertex const* const pV = oMesh.AddVertices(2);
    EXPECT_EQ(pV, oMesh.m_vVertices.GetData());
    EXPECT_EQ(pV[1].m_cColor, qCColor(0.0f, 0.0f, 0.0f, 0.0f));   // not the colour's default white
    EXPECT_EQ(pV[1].m_v3Normal, qCVec3(0.0f));
    EXPECT_EQ(std::string(qSTriangleMeshTriangleSerializationFormat::GetName(2)), "MinimumBits");
    EXPECT_EQ(std::string(qSTriangleMeshVertexSerializationFormat::GetName(1)), "P3F16_N3F16_T2F16_C4U8");
    EXPECT_EQ(qSVec3VertexLayerSerializationFormat::GetName(3), nullptr);
}

// Two layers of the same name may sit side by side, and a lookup or a delete by name takes the
// first. The element counts go 5, 5 + 2 = 7, then 3 after the cut, without the caller touching the
// layers.
TEST(qSTriangleMesh, LayersFollowTheVertexCountAndLookupsTakeTheFirst)
{
    qSTriangleMesh oMesh;
    oMesh.AddVertices(5);
    qCSkinningVertexLayer* const pFirst = oMesh.AddVertexLayerT<qCSkinningVertexLayer>("skinning");
    qCSkinningVertexLayer* const pSecond = oMesh.AddVertexLayerT<qCSkinningVertexLayer>("skinning");
    ASSERT_EQ(pFirst->GetDataCount(), 5u);
    EXPECT_EQ(pFirst->m_vtData[4], qSSkinningWeights());
    // Four one-byte bone indices and four floats: 4 + 16 = 20 bytes.
    EXPECT_EQ(pFirst->GetDataElementSize(), 20u);
    oMesh.AddVertices(2);
    EXPECT_EQ(pFirst->GetDataCount(), 7u);
    oMesh.SetVertexCount(3);
    EXPECT_EQ(pSecond->GetDataCount(), 3u);
    EXPECT_EQ(oMesh.FindVeryexLayer("skinning"), pFirst);
    // Names are compared with their case.
    EXPECT_EQ(oMesh.FindVeryexLayer("Skinning"), nullptr);
    // Removes the first of the two, so the next lookup finds the second. pFirst must not be used
    // from here on.
    oMesh.DeleteVertexLayer("skinning");
    EXPECT_EQ(oMesh.FindVeryexLayer("skinning"), pSecond);

    pSecond->m_vtData[2].SetRigidX(9);
    // With false the clone has the class and the name but no elements; with true the elements come
    // too. A clone belongs to no mesh, so it is destroyed by hand below.
    qIVertexLayer* const pEmpty = pSecond->CloneVertexLayer(false);
    qIVertexLayer* const pFull = pSecond->CloneVertexLayer(true);
    EXPECT_EQ(pEmpty->GetMetaClass(), pSecond->GetMetaClass());
    EXPECT_EQ(std::string(pEmpty->m_sName.m_sz), "skinning");
    EXPECT_EQ(pEmpty->GetDataCount(), 0u);
    EXPECT_EQ(static_cast<qCSkinningVertexLayer*>(pFull)->m_vtData[2].m_auIndices[0], 9u);
    qIVertexLayer::Destroy(pEmpty);
    qIVertexLayer::Destroy(pFull);

    oMesh.m_vsBoneNames.Add() = "bone";
    // Drops the layers themselves, not just their elements, so pSecond is not usable after this.
    oMesh.ClearContent();
    EXPECT_EQ(oMesh.m_vpVertexLayers.GetLength(), 0u);
    EXPECT_EQ(oMesh.m_vsBoneNames.GetLength(), 1u);   // bone names stay
}

// Consecutive threes of the buffer become triangles, numbered from the vertices already there.
// Seven vertices after one existing give 1 + 7 = 8 vertices and 7 / 3 = 2 triangles, (1, 2, 3) and
// (4, 5, 6).
TEST(qSTriangleMesh, TrianglesAndVerticesFromABufferExtendTheLayers)
{
    qSTriangleMesh oMesh;
    oMesh.AddVertices(1);
    qCVec2VertexLayer* const pUV = oMesh.AddVertexLayerT<qCVec2VertexLayer>("uv1");
    qSVertex aV[7];
    for (unsigned int i = 0; i < 7; ++i)
        aV[i] = _V(float(i), 0.0f, 0.0f);
    // An empty buffer adds nothing and returns null, so the result has to be tested before use
    // when the buffer may be empty.
    EXPECT_EQ(oMesh.AddTrianglesAndVertices(qCTBuffer<qSVertex const>(aV, 0)), nullptr);
    qSVertex* const pFirst = oMesh.AddTrianglesAndVertices(qCTBuffer<qSVertex const>(aV, 7));
    // Points at the first new vertex, one past the vertex that was there before.
    EXPECT_EQ(pFirst, oMesh.m_vVertices.GetData() + 1);
    EXPECT_EQ(oMesh.GetNbVertices(), 8u);
    ASSERT_EQ(oMesh.GetNbTriangles(), 2u);   // the seventh vertex has no triangle
    EXPECT_EQ(oMesh.m_vTriangles[1], (qSTriangle{{4, 5, 6}}));
    EXPECT_EQ(pUV->GetDataCount(), 8u);
}

// CopyFrom makes layers of its own, while TransferFrom empties the source and replaces what the
// target held. The format is a setting of each mesh and stays where it is.
TEST(qSTriangleMesh, TransferAndCopyMoveEverythingButTheFormats)
{
    qSTriangleMesh oSource;
    oSource.AddBox(qCVec3(0.0f), qCVec3(1.0f), qColors::White, false);
    oSource.m_vsBoneNames.Add() = "root";
    _AddAllLayers(oSource);
    // Set to something other than the default, so that the target's 0 further down proves the
    // format was not carried over.
    oSource.SetTrianglesSerializationFormat(qSTriangleMeshTriangleSerializationFormat::MinimumBits);

    qSTriangleMesh oCopy;
    oCopy.CopyFrom(oSource, false);
    ASSERT_EQ(oCopy.m_vpVertexLayers.GetLength(), 4u);
    EXPECT_EQ(static_cast<qCVec3VertexLayer*>(oCopy.m_vpVertexLayers[1])->m_vtData[5], qCVec3(5.0f, 0.0f, 1.0f));
    // Compares the pointers: a shared layer would be owned by two meshes.
    EXPECT_NE(oCopy.m_vpVertexLayers[1], oSource.m_vpVertexLayers[1]);

    qSTriangleMesh oTarget;
    // Three vertices that must disappear: after the transfer the count is the box's 8, not 11.
    oTarget.AddVertices(3);
    oTarget.TransferFrom(oSource);
    EXPECT_EQ(oTarget.GetNbVertices(), 8u);
    EXPECT_EQ(oTarget.GetNbTriangles(), 12u);
    EXPECT_EQ(oTarget.m_vpVertexLayers.GetLength(), 4u);
    EXPECT_EQ(oTarget.m_vsBoneNames.GetLength(), 1u);
    EXPECT_EQ(oTarget.m_uTriangleSerializationFormat, 0u);
    // The source is left as an empty mesh with neither layers nor bone names.
    EXPECT_EQ(oSource.GetNbVertices(), 0u);
    EXPECT_EQ(oSource.GetNbTriangles(), 0u);
    EXPECT_EQ(oSource.m_vsBoneNames.GetLength(), 0u);
    EXPECT_EQ(oSource.m_vpVertexLayers.GetLength(), 0u);
}

// Runs each edit on a fresh box of 8 vertices carrying four layers, then checks the layers against
// the new vertex count. A new operation that adds, drops or reorders vertices belongs in this
// table.
TEST(qSTriangleMesh, EveryOperationKeepsOneElementPerVertexInEveryLayer)
{
    // The cases capture this mesh, the vertices and the matrix by reference, so these have to be
    // declared before the table and outlive it.
    qSTriangleMesh oOther;
    oOther.AddBox(qCVec3(0.0f), qCVec3(1.0f), qColors::White, false);
    _AddAllLayers(oOther);
    // The second triangle repeats the corners of the first, which gives the weld case something to
    // merge.
    qSVertex aV[6] = {_V(0, 0, 0), _V(1, 0, 0), _V(0, 1, 0), _V(0, 0, 0), _V(1, 0, 0), _V(0, 1, 0)};
    qCMatrix4 mMove;
    mMove.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    struct
    {
        char const* szName;
        std::function<void(qSTriangleMesh&)> fnOp;
    } const aCases[] = {
        {"AddVertices", [](qSTriangleMesh& m) { m.AddVertices(3); }},
        {"SetVertexCount", [](qSTriangleMesh& m) { m.SetVertexCount(12); }},
        {"AddTriangleAndVertices", [](qSTriangleMesh& m) { m.AddTriangleAndVertices(); }},
        {"AddTrianglesAndVertices", [&](qSTriangleMesh& m) { _TwoTriangles(m, aV); }},
        {"AddIcosahedron", [](qSTriangleMesh& m) { m.AddIcosahedron(qCVec3(0.0f), 1.0f, qColors::Red); }},
        {"AddSphere", [](qSTriangleMesh& m) { m.AddSphere(qCVec3(0.0f), 1.0f, 6, 2); }},
        {"AddBox sized", [](qSTriangleMesh& m) { m.AddBox(qCVec3(0.0f), qCVec3(2.0f), qColors::Red, true); }},
        {"AddTube", [](qSTriangleMesh& m) { m.AddTube(1.0f, 1.0f, 6, qColors::Red); }},
        {"SetAsStrip", [](qSTriangleMesh& m) { m.SetAsStrip(2, true); }},
        {"AddFan", [](qSTriangleMesh& m) { m.AddFan(5); }},
        {"AddQuads", [](qSTriangleMesh& m) { m.AddQuads(2); }},
        {"Add2dQuadXY", [](qSTriangleMesh& m) { m.Add2dQuadXY(qCVec2(0, 0), qCVec2(1, 1), 0.5f); }},
        {"BuildDisk", [](qSTriangleMesh& m) { m.BuildDisk(qCVec3(0.0f), 2.0f, qCVec3(0, 1, 0), 6); }},
        {"WeldCoincident", [&](qSTriangleMesh& m) { _TwoTriangles(m, aV); m.WeldCoincident(); }},
        {"RemoveEmptyFaces", [](qSTriangleMesh& m) { m.RemoveEmptyFaces(10.0f); }},
        {"RemoveUnusedVertices", [](qSTriangleMesh& m) { m.AddVertices(4); m.RemoveUnusedVertices(); }},
        {"ComputeTangentBinormals", [](qSTriangleMesh& m) { m.ComputeTangentBinormals(); }},
        {"SplitEdgesAtPoint", [](qSTriangleMesh& m) { m.SplitEdgesAtPoint(qCVec3(0.5f, 0.0f, 0.0f)); }},
        {"SplitVertices", [](qSTriangleMesh& m) { m.SplitVertices(); }},
        {"AddMesh", [&](qSTriangleMesh& m) { m.AddMesh(oOther, false); }},
        {"AddMesh transformed", [&](qSTriangleMesh& m) { m.AddMesh(oOther, mMove, false); }},
        {"FastAddMesh", [&](qSTriangleMesh& m) { m.FastAddMesh(oOther, mMove); }},
        {"CopyFrom without layers", [&](qSTriangleMesh& m) { m.CopyFrom(oOther, true); }},
        {"SoftSkin", [](qSTriangleMesh& m) {
             // These two bones sit on two corners of the unit box, so those vertices take the
             // single-bone branch of SoftSkin and the other six share their weight between both
             // bones.
             qCVec3 const aBones[2] = {qCVec3(0.0f), qCVec3(1.0f)};
             m.SoftSkin(qCTBuffer<qCVec3 const>(aBones, 2), 1.0f, 2);
         }},
        {"RemoveUnusedBones", [](qSTriangleMesh& m) {
             // The weights use bones 0 to 2, so one of the four names is dropped.
             m.m_vsBoneNames.SetLength(4, true);
             m.RemoveUnusedBones(false);
         }},
    };
    for (auto const& rCase : aCases)
    {
        // Built anew for each case, so the result of one operation cannot hide a fault in the
        // next.
        qSTriangleMesh oMesh;
        oMesh.AddBox(qCVec3(0.0f), qCVec3(1.0f), qColors::White, false);
        _AddAllLayers(oMesh);
        rCase.fnOp(oMesh);
        _ExpectLayersInStep(oMesh, rCase.szName);
        EXPECT_GE(oMesh.m_vpVertexLayers.GetLength(), 4u) << rCase.szName;   // tangents add "binormal"
    }
}

// An instance is a mesh pointer with a matrix, so one mesh can stand in several places and counts
// and bounds go by instance. A set is flat when it is empty or holds a single instance under the
// identity; flattening bakes the instances into one mesh.
TEST(qCTriangleMeshInstances, FlatnessCountsBoundsAndFlattening)
{
    qCMatrix4 mMove;
    mMove.SetRow(3, qCVec3(10.0f, 0.0f, 0.0f));
    qCTriangleMeshInstances oSet;
    EXPECT_TRUE(oSet.IsFlattened());
    qSTriangleMesh* const pMesh = oSet.AddNewMesh(qCMatrix4::Identity);
    pMesh->AddBox(qCVec3(0.0f), qCVec3(1.0f), qColors::White, false);
    EXPECT_TRUE(oSet.IsFlattened());
    // The same mesh a second time: 2 x 8 = 16 vertices and 2 x 12 = 24 triangles, though one mesh
    // is stored.
    oSet.AddMesh(pMesh, mMove);
    EXPECT_EQ(oSet.m_vpMeshes.GetLength(), 1u);   // one mesh, two instances
    EXPECT_FALSE(oSet.IsFlattened());
    EXPECT_EQ(oSet.GetVertexCount(), 16u);
    EXPECT_EQ(oSet.GetTriangleCount(), 24u);
    qCBox3 oBox;
    oSet.ComputeBBox(oBox);
    // The second box is moved by 10 along x, so its far side is at 1 + 10 = 11, while the minimum
    // stays with the first box.
    EXPECT_EQ(oBox.m_v3Max, qCVec3(11.0f, 1.0f, 1.0f));
    EXPECT_EQ(oBox.m_v3Min, qCVec3(0.0f, 0.0f, 0.0f));
    // Turned instances: the box of every vertex put through its matrix, both bounds.
    qCMatrix4 mTurn;
    qCQuaternion qTurn;
    qTurn.SetFromEuler(qCVec3(0.3f, 0.5235988f, -0.2f));
    mTurn.SetOrientation(qTurn);
    mTurn.SetRow(3, qCVec3(-2.0f, 3.0f, 0.5f));
    qCTriangleMeshInstances oTurned;
    qSTriangleMesh* const pTurned = oTurned.AddNewMesh(mTurn);
    pTurned->AddBox(qCVec3(-0.5f, 0.0f, -0.25f), qCVec3(1.5f, 2.0f, 0.25f), qColors::White, false);
    oTurned.AddMesh(pTurned, mMove);
    // Starts inside out, so the first vertex sets both bounds.
    qCBox3 oExpected(qCVec3(FLT_MAX), qCVec3(-FLT_MAX));
    for (qCTriangleMeshInstances::qSInstance const& r : oTurned.m_vInstances)
        for (qSVertex const& v : r.m_pMesh->m_vVertices)
            oExpected.Extend(r.m_mTransform.TransformPoint(v.m_v3Position));
    qCBox3 oTurnedBox;
    oTurned.ComputeBBox(oTurnedBox);
    // Compared exactly: the set's box must equal the one from transformed vertices to the last
    // bit. Turning just the mesh's own box would in general give a larger one.
    EXPECT_EQ(oTurnedBox.m_v3Min, oExpected.m_v3Min);
    EXPECT_EQ(oTurnedBox.m_v3Max, oExpected.m_v3Max);
    EXPECT_LT(oTurnedBox.m_v3Min.m_fX, -2.0f);   // the turn reaches past the translation
    // After this the single mesh has real copies of both instances, 16 vertices, and no matrix is
    // left to apply.
    oSet.SelfFlatten();
    ASSERT_TRUE(oSet.IsFlattened());
    EXPECT_EQ(oSet.GetSingle()->GetNbVertices(), 16u);

    qCTriangleMeshInstances oOne;
    // One instance is not enough to be flat: its matrix must be the identity as well.
    oOne.AddNewMesh(mMove);
    EXPECT_FALSE(oOne.IsFlattened());
    qCTriangleMeshInstances oLazy;
    // On an empty set GrabSingle creates the mesh and its instance instead of returning null.
    EXPECT_NE(oLazy.GrabSingle(), nullptr);
    EXPECT_EQ(oLazy.m_vInstances.GetLength(), 1u);
}

// Each level splits a triangle into four, and neighbours share the midpoint of their common edge.
// Level 1 has 20 x 4 = 80 triangles and 12 + 30 = 42 vertices; without sharing it would have 12 +
// 60 = 72.
TEST(qIcosahedron, TablesAreBitExactAndLevelsSubdivideWithSharedMidpoints)
{
    qCTBuffer<qCVec3 const> const av = qIcosahedron::GetVertices();
    ASSERT_EQ(av.GetLength(), 12u);
    ASSERT_EQ(qIcosahedron::GetTriangles().GetLength(), 20u);
    // Compares the bits, so even a change in the last place of a table constant fails.
    EXPECT_EQ(std::bit_cast<uint32_t>(av[1].m_fX), 0x3F069650u);
    EXPECT_EQ(std::bit_cast<uint32_t>(av[1].m_fY), 0x3F59C440u);
    EXPECT_EQ(av[11], qCVec3(-av[1].m_fY, 0.0f, av[1].m_fX));
    EXPECT_EQ(qIcosahedron::GetTriangles()[19], (qSTriangle{{9, 8, 1}}));
    for (unsigned int n = 0; n <= 3; ++n)
    {
        qCTVector<qCVec3> vV;
        qCTVector<qSTriangle> vT;
        qIcosahedron::BuildSubdividedIcosphere(n, vV, vT);
        // 4 to the power n, written as a shift by 2n: 1, 4, 16, 64.
        unsigned int const uPow = 1u << (2 * n);
        EXPECT_EQ(vT.GetLength(), 20 * uPow) << n;
        EXPECT_EQ(vV.GetLength(), 10 * uPow + 2) << n;   // no midpoint twice
        for (qCVec3 const& rV : vV)
            EXPECT_NEAR(rV.GetNorm(), 1.0f, 1e-6f);
        if (n == 1)
        {
            // The first triangle of the table is (0, 11, 5), so the first midpoint made lies
            // between vertices 0 and 11. It is pushed out to the unit sphere and stored at 12,
            // right behind the original vertices.
            qCVec3 vMid = av[0] + av[11];
            vMid = vMid / vMid.GetNorm();
            EXPECT_EQ(vV[12], vMid);
            EXPECT_EQ(vT[0], (qSTriangle{{12, 13, 14}}));   // the first triangle becomes its middle
        }
    }
}

// The order of the tables matters as much as their values: the subdivision and AddIcosahedron take
// vertices and triangles by index, so a reordered table would change the meshes built from it.
TEST(qIcosahedron, TablesListTheUnitIcosahedronAndTheHexagonInOrder)
{
    float const a = std::bit_cast<float>(0x3F069650u), b = std::bit_cast<float>(0x3F59C440u);
    qCVec3 const av3Expected[12] = {{-a, b, 0}, {a, b, 0},  {-a, -b, 0}, {a, -b, 0}, {0, -a, b},  {0, a, b},
                                    {0, -a, -b}, {0, a, -b}, {b, 0, -a},  {b, 0, a},  {-b, 0, -a}, {-b, 0, a}};
    qSTriangle const aExpected[20] = {{{0, 11, 5}}, {{0, 5, 1}},  {{0, 1, 7}},   {{0, 7, 10}}, {{0, 10, 11}},
                                      {{1, 5, 9}},  {{5, 11, 4}}, {{11, 10, 2}}, {{10, 7, 6}}, {{7, 1, 8}},
                                      {{3, 9, 4}},  {{3, 4, 2}},  {{3, 2, 6}},   {{3, 6, 8}},  {{3, 8, 9}},
                                      {{4, 9, 5}},  {{2, 4, 11}}, {{6, 2, 10}},  {{8, 6, 7}},  {{9, 8, 1}}};
    for (unsigned int i = 0; i < 12; ++i)
        EXPECT_EQ(qIcosahedron::GetVertices()[i], av3Expected[i]) << i;
    for (unsigned int t = 0; t < 20; ++t)
    {
        qSTriangle const& rT = qIcosahedron::GetTriangles()[t];
        EXPECT_EQ(rT, aExpected[t]) << t;
        // Wound to face outwards.
        qCVec3 const& p0 = av3Expected[rT.m_auIndices[0]];
        // The solid is centred on the origin, so a corner's position points outwards, and a normal
        // with a positive dot product to it faces out.
        qCVec3 const vNormal = (av3Expected[rT.m_auIndices[1]] - p0).Cross(av3Expected[rT.m_auIndices[2]] - p0);
        EXPECT_GT(vNormal.Dot(p0), 0.0f) << t;
    }
    // An icosahedron added to a mesh is the table scaled, moved and offset.
    qSTriangleMesh oMesh;
    // One vertex already there moves the numbers up by 1: table vertex 11 is found at 12, and the
    // triangle (0, 11, 5) becomes (1, 12, 6).
    oMesh.AddVertices(1);
    oMesh.AddIcosahedron(qCVec3(1.0f, 2.0f, 3.0f), 2.0f, qColors::Red);
    EXPECT_EQ(oMesh.m_vVertices[12].m_v3Position, qCVec3(1.0f, 2.0f, 3.0f) + av3Expected[11] * 2.0f);
    EXPECT_EQ(oMesh.m_vVertices[12].m_cColor, qColors::Red);
    EXPECT_EQ(oMesh.m_vTriangles[0], (qSTriangle{{1, 12, 6}}));

    // The height of a unit triangle, half the square root of 3, which puts the corner (0.5, h) at
    // distance 1 from the centre.
    float const h = 0.8660254f;
    EXPECT_EQ(c_v3HexGridX, qCVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(c_v3HexGridY, qCVec3(0.0f, 0.0f, h));
    // Seven points for six corners: the last repeats the first, so a loop can draw side k from
    // point k to k + 1 without wrapping.
    qCVec3 const av3Hexagon[7] = {{-1, 0, 0}, {-0.5f, 0, h}, {0.5f, 0, h}, {1, 0, 0}, {0.5f, 0, -h}, {-0.5f, 0, -h}, {-1, 0, 0}};
    for (unsigned int k = 0; k < 7; ++k)
        EXPECT_EQ(c_av3HexGridPoint[k], av3Hexagon[k]) << k;
}

// Counts for each shape plus one or two corners that pin down its numbering. The Add builders
// append behind existing content, while BuildBox replaces it, which its bare counts of 8 and 16
// show.
TEST(qSTriangleMesh, ShapeBuildersGiveTheirCountsAndCorners)
{
    qSTriangleMesh oMesh;
    oMesh.AddVertices(1);
    // Two poles and 3 rings of 8 give 26 vertices, 27 with the one before. The 2 gaps between
    // rings take 2 x 8 x 2 = 32 triangles and the two caps 2 x 8 = 16, together 48.
    oMesh.AddSphere(qCVec3(1.0f, 2.0f, 3.0f), 2.0f, 8, 3);
    EXPECT_EQ(oMesh.GetNbVertices(), 27u);
    EXPECT_EQ(oMesh.GetNbTriangles(), 48u);
    // first + 2: azimuth 0 on the ring nearest the north pole (phi 45 degrees).
    qCVec3 const vRing = oMesh.m_vVertices[3].m_v3Position;
    EXPECT_NEAR(vRing.m_fX, 1.0f + 2.0f * std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(vRing.m_fY, 2.0f + 2.0f * std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(vRing.m_fZ, 3.0f, 1e-5f);
    // The north pole, the first vertex added: the centre's height 2 plus the radius 2.
    EXPECT_EQ(oMesh.m_vVertices[1].m_v3Position, qCVec3(1.0f, 4.0f, 3.0f));
    EXPECT_EQ(oMesh.m_vTriangles[0].m_auIndices[0], 3u);   // offset by the vertex already there

    // A sized box has twice the vertices and measures its texture coordinates in lengths: by
    // corner 2 the sides of 2 and 4 add up to 6, where the plain box has 2.
    struct
    {
        bool bSized;
        unsigned int uVertices;
        qCVec2 v2Corner2;
    } const aBoxes[] = {{false, 8, {2.0f, 0.0f}}, {true, 16, {2.0f + 4.0f, 0.0f}}};
    for (auto const& rCase : aBoxes)
    {
        oMesh.BuildBox(qCVec3(0.0f), qCVec3(4.0f, 3.0f, 2.0f), qColors::Red, rCase.bSized);
        EXPECT_EQ(oMesh.GetNbVertices(), rCase.uVertices);
        EXPECT_EQ(oMesh.GetNbTriangles(), 12u);
        EXPECT_EQ(oMesh.m_vVertices[2].m_v2TexCoord, rCase.v2Corner2);
        EXPECT_EQ(oMesh.m_vVertices[2].m_v3Position, qCVec3(4.0f, 0.0f, 2.0f));
    }

    qSTriangleMesh oStrip;
    // Three quads in a row share their edges, so 2 x (3 + 1) = 8 vertices are enough. Each of the
    // 6 triangles is followed by its reverse for the other side, so triangle 3 is (2, 1, 3) turned
    // round.
    oStrip.AddStrip(3, true);
    EXPECT_EQ(oStrip.GetNbTriangles(), 12u);
    EXPECT_EQ(oStrip.GetNbVertices(), 8u);
    EXPECT_EQ(oStrip.m_vTriangles[3], (qSTriangle{{3, 1, 2}}));

    // The disk lies at its radius (the normal form scales its unit axes).
    qSTriangleMesh oDisk;
    // The normal has length 2 on purpose: it must affect neither the radius of 3 nor the length of
    // the stored normal. Vertex 0 is the centre, and 1 to 8 are the rim.
    oDisk.BuildDisk(qCVec3(0.0f), 3.0f, qCVec3(0.0f, 2.0f, 0.0f), 8);
    ASSERT_EQ(oDisk.GetNbVertices(), 9u);
    for (unsigned int i = 1; i < 9; ++i)
        EXPECT_NEAR(oDisk.m_vVertices[i].m_v3Position.GetNorm(), 3.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(oDisk.m_vVertices[0].m_v3Normal.m_fY), 1.0f, 1e-6f);
}

// One copy of the profile is placed at each path point, and neighbouring copies are joined by two
// triangles per profile edge. Five profile points whose last equals the first make 4 vertices per
// ring, so 8 vertices and 4 x 2 = 8 triangles.
TEST(qSTriangleMesh, ExtrusionOfAClosedProfileReusesItsFirstPoint)
{
    qCLine3d oProfile, oPath;
    for (qCVec3 const& v : {qCVec3(0, 0, 0), qCVec3(1, 0, 0), qCVec3(1, 1, 0), qCVec3(0, 1, 0), qCVec3(0, 0, 0)})
        oProfile.AddPoint(v);
    oPath.AddPoint(qCVec3(0.0f));
    oPath.AddPoint(qCVec3(0.0f, 0.0f, 2.0f));
    qSTriangleMesh oMesh;
    oMesh.CreateExtrusion(oProfile, oPath, qSTriangleMesh::eExtrudeTranslate, qCVec3(0.0f));
    EXPECT_EQ(oMesh.GetNbVertices(), 8u);
    ASSERT_EQ(oMesh.GetNbTriangles(), 8u);
    // The last side runs from profile point 3 back to 0, where an open profile would have gone on
    // to a fifth vertex.
    EXPECT_EQ(oMesh.m_vTriangles[6], (qSTriangle{{3, 7, 0}}));
    EXPECT_EQ(oMesh.m_vTriangles[7], (qSTriangle{{0, 7, 4}}));
    // Vertex 6 is ring 1, profile point 2 (4 + 2). Its texture coordinate holds the lengths
    // travelled: 2 along the path and 1 + 1 = 2 along the profile.
    EXPECT_EQ(oMesh.m_vVertices[6].m_v3Position, qCVec3(1.0f, 1.0f, 2.0f));
    EXPECT_EQ(oMesh.m_vVertices[6].m_v2TexCoord, qCVec2(2.0f, 2.0f));
    // An empty profile still clears the mesh, so no earlier result stays behind.
    oMesh.CreateExtrusion(qCLine3d(), oPath, qSTriangleMesh::eExtrudeTranslate, qCVec3(0.0f));
    EXPECT_EQ(oMesh.GetNbVertices(), 0u);
}

// Two vertices merge when their members compare equal as numbers, with no tolerance. The first of
// the equals survives, survivors keep their order, and the triangles are redirected to them.
TEST(qSTriangleMesh, WeldMergesExactlyEqualVerticesFirstSurvivorFirst)
{
    qSVertex const a = _V(0, 0, 0), b = _V(1, 0, 0), c = _V(0, 1, 0), d = _V(1, 1, 0);
    qSVertex bAlpha = b;
    // A difference in alpha alone has to keep two vertices apart.
    bAlpha.m_cColor.m_fA = 0.5f;
    qSVertex bMinusZero = b;
    // Minus zero equals zero as a float but has other bits, so a comparison of raw memory would
    // miss this pair.
    bMinusZero.m_v3Position.m_fZ = -0.0f;
    qSVertex aNaN = a;
    // A NaN is not equal even to itself, so the two copies of this vertex stay separate although
    // they are identical byte for byte.
    aNaN.m_v3Normal.m_fX = std::nanf("");
    struct
    {
        char const* szName;
        qSVertex aV[6];
        unsigned int uMerged;
    } const aCases[] = {
        {"two shared pairs", {a, b, c, b, d, c}, 2},
        {"alpha differs", {a, b, c, bAlpha, d, c}, 1},
        {"minus zero", {a, b, c, bMinusZero, d, c}, 2},
        {"NaN equals nothing", {aNaN, b, c, aNaN, d, a}, 0},
    };
    for (auto const& rCase : aCases)
    {
        qSTriangleMesh oMesh;
        _TwoTriangles(oMesh, rCase.aV);
        EXPECT_EQ(oMesh.WeldCoincident(), rCase.uMerged) << rCase.szName;
        EXPECT_EQ(oMesh.GetNbVertices(), 6u - rCase.uMerged) << rCase.szName;
        EXPECT_EQ(oMesh.m_vVertices[0].m_v3Position, rCase.aV[0].m_v3Position) << rCase.szName;
        for (unsigned int t = 0; t < 2; ++t)
            for (unsigned int k = 0; k < 3; ++k)
            {
                // Looks through the new indices and expects the old corner: welding may renumber a
                // triangle but not move it.
                qSVertex const& rWas = rCase.aV[3 * t + k];
                qSVertex const& rNow = oMesh.m_vVertices[oMesh.m_vTriangles[t].m_auIndices[k]];
                EXPECT_EQ(rNow.m_v3Position, rWas.m_v3Position) << rCase.szName;
            }
    }
    // The first two shared pairs: the kept order is a, b, c, d.
    qSTriangleMesh oMesh;
    // Vertices 3 and 5 merge into 1 and 2, and d moves from place 4 to 3, so the second triangle
    // reads (1, 3, 2).
    qSVertex const aV[6] = {a, b, c, b, d, c};
    _TwoTriangles(oMesh, aV);
    oMesh.WeldCoincident();
    EXPECT_EQ(oMesh.m_vVertices[3].m_v3Position, d.m_v3Position);
    EXPECT_EQ(oMesh.m_vTriangles[1], (qSTriangle{{1, 3, 2}}));

    // The skinning layer takes part; other layers do not.
    qSTriangleMesh oSkinned;
    _TwoTriangles(oSkinned, aV);
    // The differing uv at vertex 3 does not stop b from merging, while the differing weights at
    // vertex 5 keep c apart. That leaves one merge of the two.
    oSkinned.AddVertexLayerT<qCVec2VertexLayer>("uv1")->m_vtData[3] = qCVec2(5.0f, 5.0f);
    oSkinned.AddVertexLayerT<qCSkinningVertexLayer>("skinning")->m_vtData[5].SetRigidX(1);
    EXPECT_EQ(oSkinned.WeldCoincident(), 1u);
}

// Follows one mesh through area, normals and clean-up, then a second through the splits. The steps
// build on each other: the empty face must still be there for the normals and be gone before the
// vertices are compacted.
TEST(qSTriangleMesh, CleaningNormalsAndSplits)
{
    qSTriangleMesh oMesh;
    // The second triangle has its corners on one line, so its area is 0.
    qSVertex const aV[6] = {_V(0, 0, 0), _V(1, 0, 0), _V(0, 1, 0), _V(0, 0, 0), _V(1, 0, 0), _V(2, 0, 0)};
    _TwoTriangles(oMesh, aV);
    // A face goes when its area is below the limit, so a limit of 0 removes nothing, not even a
    // face of area 0. With 0.1 the flat one goes and the one of 0.5 stays.
    EXPECT_EQ(oMesh.RemoveEmptyFaces(0.0f), 0u);
    EXPECT_FLOAT_EQ(oMesh.GetTriangleArea(0), 0.5f);

    // A degenerate face adds nothing: no NaN reaches a normal.
    oMesh.GenerateNormals();
    EXPECT_EQ(oMesh.m_vVertices[0].m_v3Normal, qCVec3(0.0f, 0.0f, 1.0f));
    // Vertex 5 belongs to the flat face alone, so its normal stays zero instead of becoming 0 / 0.
    EXPECT_EQ(oMesh.m_vVertices[5].m_v3Normal, qCVec3(0.0f));

    EXPECT_EQ(oMesh.RemoveEmptyFaces(0.1f), 1u);
    qCVec2VertexLayer* const pUV = oMesh.AddVertexLayerT<qCVec2VertexLayer>("uv1");
    pUV->m_vtData[2] = qCVec2(7.0f, 7.0f);
    // Leaves vertices 0, 3 and 4 unused. The kept ones, 1, 2 and 5, become 0, 1 and 2, so the
    // triangle (2, 1, 5) turns into (1, 0, 2).
    oMesh.m_vTriangles[0].Set(2, 1, 5);
    EXPECT_EQ(oMesh.RemoveUnusedVertices(), 3u);
    EXPECT_EQ(oMesh.m_vTriangles[0], (qSTriangle{{1, 0, 2}}));
    EXPECT_EQ(pUV->m_vtData[1], qCVec2(7.0f, 7.0f));   // compacted with the vertices

    // Splits: 0.5 % along an edge does not split, the middle does.
    qSTriangleMesh oSplit;
    // The new vertices are zero, so corner 0 needs no position: it is the origin.
    oSplit.AddTriangleAndVertices();
    oSplit.m_vVertices[1].m_v3Position = qCVec3(1.0f, 0.0f, 0.0f);
    oSplit.m_vVertices[2].m_v3Position = qCVec3(0.0f, 1.0f, 0.0f);
    // A point this close to a corner would cut off a needle-thin triangle.
    oSplit.SplitEdgesAtPoint(qCVec3(0.005f, 0.0f, 0.0f));
    EXPECT_EQ(oSplit.GetNbTriangles(), 1u);
    // The new vertex 3 lies on the edge from 0 to 1, and both halves keep corner 2 and the
    // winding.
    oSplit.SplitEdgesAtPoint(qCVec3(0.5f, 0.0f, 0.0f));
    ASSERT_EQ(oSplit.GetNbTriangles(), 2u);
    EXPECT_EQ(oSplit.m_vTriangles[0], (qSTriangle{{2, 0, 3}}));
    EXPECT_EQ(oSplit.m_vTriangles[1], (qSTriangle{{2, 3, 1}}));
    // Fully split means that no two triangles share a vertex; here both use 2 and 3.
    EXPECT_FALSE(oSplit.ComputeIsMeshFullySplitted());
    // Gives each corner its own vertex in triangle order: 2 x 3 = 6 vertices, the second triangle
    // being (3, 4, 5). An empty mesh counts as split already.
    oSplit.SplitVertices();
    EXPECT_TRUE(oSplit.ComputeIsMeshFullySplitted());
    EXPECT_EQ(oSplit.GetNbVertices(), 6u);
    EXPECT_EQ(oSplit.m_vTriangles[1], (qSTriangle{{3, 4, 5}}));
    EXPECT_EQ(oSplit.m_vVertices[5].m_v3Position, qCVec3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(qSTriangleMesh().ComputeIsMeshFullySplitted());
}

// Appended triangles are offset by the vertex count before the merge. Layers are paired by name,
// and missing ones are created when the layer counts differ, as the empty mesh below shows. The
// bone names come along to a mesh that has none.
TEST(qSTriangleMesh, MergingOffsetsTransformsAndMatchesLayersByName)
{
    qSTriangleMesh oOther;
    oOther.AddTriangleAndVertices();
    oOther.m_vVertices[1].m_v3Position = qCVec3(1.0f, 0.0f, 0.0f);
    oOther.m_vVertices[1].m_v3Normal = qCVec3(0.0f, 0.0f, 1.0f);
    oOther.AddVertexLayerT<qCVec2VertexLayer>("uv2")->m_vtData[1] = qCVec2(3.0f, 4.0f);
    oOther.m_vsBoneNames.Add() = "b";

    // Same layer count, other names: no new layer.
    qSTriangleMesh oSameCount;
    oSameCount.AddVertices(2);
    oSameCount.AddVertexLayerT<qCVec2VertexLayer>("uv1");
    oSameCount.AddMesh(oOther, false);
    EXPECT_EQ(oSameCount.m_vpVertexLayers.GetLength(), 1u);
    // Two vertices were there, so (0, 1, 2) becomes (2, 3, 4).
    EXPECT_EQ(oSameCount.m_vTriangles[0], (qSTriangle{{2, 3, 4}}));
    EXPECT_EQ(oSameCount.m_vsBoneNames.GetLength(), 1u);

    // Scales x by 2 and z by 4 and moves y by 5. Position (1, 0, 0) becomes (2, 5, 0); the normal
    // along z must come out with length 1, free of both the scale and the move.
    qCMatrix4 mScale;
    mScale.SetRow(0, qCVec3(2.0f, 0.0f, 0.0f));
    mScale.SetRow(2, qCVec3(0.0f, 0.0f, 4.0f));
    mScale.SetRow(3, qCVec3(0.0f, 5.0f, 0.0f));
    qSTriangleMesh oMesh;
    oMesh.AddMesh(oOther, mScale, false);
    ASSERT_EQ(oMesh.m_vpVertexLayers.GetLength(), 1u);
    EXPECT_EQ(static_cast<qCVec2VertexLayer*>(oMesh.m_vpVertexLayers[0])->m_vtData[1], qCVec2(3.0f, 4.0f));
    EXPECT_EQ(oMesh.m_vVertices[1].m_v3Position, qCVec3(2.0f, 5.0f, 0.0f));
    EXPECT_EQ(oMesh.m_vVertices[1].m_v3Normal, qCVec3(0.0f, 0.0f, 1.0f));
    // Appends a second copy, so its vertex 1 is found at 3 + 1 = 4 and its triangle is (3, 4, 5).
    oMesh.FastAddMesh(oOther, mScale);
    EXPECT_EQ(oMesh.m_vVertices[4].m_v3Position, qCVec3(2.0f, 5.0f, 0.0f));
    EXPECT_EQ(oMesh.m_vTriangles[1], (qSTriangle{{3, 4, 5}}));
}

// The source grows while it is read. Counts have to be taken before the append, and pointers into
// the arrays after it; otherwise the loop would chase its own end or read memory the array has
// given up.
TEST(qSTriangleMesh, AMeshMergesIntoItself)
{
    struct
    {
        char const* szName;
        std::function<void(qSTriangleMesh&)> fnOp;
    } const aCases[] = {
        {"AddMesh", [](qSTriangleMesh& m) { m.AddMesh(m, false); }},
        {"AddMesh transformed", [](qSTriangleMesh& m) { m.AddMesh(m, qCMatrix4::Identity, false); }},
        {"FastAddMesh", [](qSTriangleMesh& m) { m.FastAddMesh(m, qCMatrix4::Identity); }},
    };
    for (auto const& rCase : aCases)
    {
        qSTriangleMesh oMesh;
        // The sized box has 16 vertices and 12 triangles, so the merged mesh must have 32 and 24,
        // with the indices of the second half raised by 16.
        oMesh.AddBox(qCVec3(0.0f), qCVec3(1.0f, 2.0f, 3.0f), qColors::White, true);
        _AddAllLayers(oMesh);
        rCase.fnOp(oMesh);
        ASSERT_EQ(oMesh.GetNbVertices(), 32u) << rCase.szName;
        ASSERT_EQ(oMesh.GetNbTriangles(), 24u) << rCase.szName;
        for (unsigned int t = 0; t < 12; ++t)
            for (unsigned int k = 0; k < 3; ++k)
                EXPECT_EQ(oMesh.m_vTriangles[12 + t].m_auIndices[k], oMesh.m_vTriangles[t].m_auIndices[k] + 16)
                    << rCase.szName << " " << t;
        // The whole vertex is compared, not just the position: the identity must leave normals as
        // they were too.
        for (unsigned int v = 0; v < 16; ++v)
            EXPECT_EQ(oMesh.m_vVertices[16 + v], oMesh.m_vVertices[v]) << rCase.szName << " " << v;
        _ExpectLayersInStep(oMesh, rCase.szName);
    }
}

TEST(qSTriangleMesh, LayersOfAnotherClassUnderAKnownNameAreLeftAlone)
{
    // A stored mesh may carry any layer class under "tangent" or "skinning":
    // the operations that need a class look for that class.
    qSTriangleMesh oMesh;
    // The edges from corner 0 are (3, 0, 0) with uv (1, 0) and (0, 0, 1) with uv (0, 1). The
    // tangent is 0 x e2 - 1 x e1 = (-3, 0, 0), normalised to (-1, 0, 0); the binormal is 1 x e2 =
    // (0, 0, 1).
    qSVertex aV[3] = {_V(0, 0, 0), _V(3, 0, 0), _V(0, 0, 1)};
    aV[1].m_v2TexCoord = qCVec2(1.0f, 0.0f);
    aV[2].m_v2TexCoord = qCVec2(0.0f, 1.0f);
    oMesh.AddTrianglesAndVertices(qCTBuffer<qSVertex const>(aV, 3));
    // A 2-vector layer under the tangent name. Treating it as a 3-vector layer would write past
    // its smaller elements.
    qCVec2VertexLayer* const pFlat = oMesh.AddVertexLayerT<qCVec2VertexLayer>(qIVertexLayer::c_sNameTangent);
    pFlat->m_vtData[1] = qCVec2(7.0f, 8.0f);
    oMesh.ComputeTangentBinormals();
    // The foreign layer stays first and untouched, and the tangent and binormal layers are added
    // behind it: 1 + 2 = 3.
    ASSERT_EQ(oMesh.m_vpVertexLayers.GetLength(), 3u);
    EXPECT_EQ(oMesh.m_vpVertexLayers[0], pFlat);
    EXPECT_EQ(pFlat->m_vtData[1], qCVec2(7.0f, 8.0f));
    // CastT gives null for a layer of another class, so these casts check the classes as well.
    qCVec3VertexLayer const* const pTangent = qIVertexLayer::CastT<qCVec3VertexLayer>(oMesh.m_vpVertexLayers[1]);
    qCVec3VertexLayer const* const pBinormal = qIVertexLayer::CastT<qCVec3VertexLayer>(oMesh.m_vpVertexLayers[2]);
    ASSERT_NE(pTangent, nullptr);
    ASSERT_NE(pBinormal, nullptr);
    EXPECT_EQ(std::string(pTangent->m_sName.m_sz), "tangent");
    EXPECT_EQ(std::string(pBinormal->m_sName.m_sz), "binormal");
    // T = dv1 e2 - dv2 e1 and B = du1 e2 - du2 e1, normalised.
    EXPECT_EQ(pTangent->m_vtData[2], qCVec3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pBinormal->m_vtData[2], qCVec3(0.0f, 0.0f, 1.0f));
    oMesh.ComputeTangentBinormals();   // found again, not added twice
    EXPECT_EQ(oMesh.m_vpVertexLayers.GetLength(), 3u);

    qSTriangleMesh oWeld;
    qSVertex const aTwice[6] = {_V(0, 0, 0), _V(1, 0, 0), _V(0, 1, 0), _V(0, 0, 0), _V(1, 0, 0), _V(0, 1, 0)};
    _TwoTriangles(oWeld, aTwice);
    // Under the skinning name but without weights, so the differing element at vertex 3 must not
    // keep it from merging: all three pairs weld.
    oWeld.AddVertexLayerT<qCVec2VertexLayer>(qIVertexLayer::c_sNameSkinning)->m_vtData[3] = qCVec2(1.0f, 1.0f);
    EXPECT_EQ(oWeld.WeldCoincident(), 3u);   // no weights to compare
    EXPECT_EQ(oWeld.m_vpVertexLayers[0]->GetDataCount(), 3u);
    // Weights go to a skinning layer of their own behind it, added once.
    qCVec3 const aBones[2] = {qCVec3(0.0f, 0.0f, 1.0f), qCVec3(0.0f, 0.0f, 3.0f)};
    // The first call adds the layer, and the second has to find it again rather than add a third.
    // Vertex 0 is at distances 1 and 3 from the bones, which gives 1 / (1 + 1/3) = 0.75 for the
    // nearer one.
    oWeld.SoftSkin(qCTBuffer<qCVec3 const>(aBones, 2), 1.0f, 2);
    oWeld.SoftSkin(qCTBuffer<qCVec3 const>(aBones, 2), 1.0f, 2);
    ASSERT_EQ(oWeld.m_vpVertexLayers.GetLength(), 2u);
    qCSkinningVertexLayer const* const pSkin = qIVertexLayer::CastT<qCSkinningVertexLayer>(oWeld.m_vpVertexLayers[1]);
    ASSERT_NE(pSkin, nullptr);
    EXPECT_FLOAT_EQ(pSkin->m_vtData[0].m_afWeights[0], 0.75f);
}

// Fixes the exact index patterns, because the winding decides which side of a face is the front. A
// front quad is (1, 2, 3), (3, 4, 1), and the backface quad takes the same corners the other way
// round, (1, 3, 2), (3, 1, 4).
TEST(qSTriangleMesh, PrimitiveBuildersAppendTheirIndexPatterns)
{
    // The two box cases differ in their first four triangles: with sizes these use the extra
    // vertices 9 to 16, so two opposite faces can have texture coordinates of their own, while the
    // other four share 1 to 8.
    struct
    {
        char const* szName;
        std::function<void(qSTriangleMesh&)> fnOp;
        unsigned int uNewVertices;
        std::vector<qSTriangle> vExpected;   // appended after one vertex already there
    } const aCases[] = {
        {"AddStrip", [](qSTriangleMesh& m) { m.AddStrip(2, false); }, 6, {{{1, 2, 3}}, {{3, 2, 4}}, {{3, 4, 5}}, {{5, 4, 6}}}},
        {"AddStrip double-sided", [](qSTriangleMesh& m) { m.AddStrip(1, true); }, 4,
         {{{1, 2, 3}}, {{3, 2, 1}}, {{3, 2, 4}}, {{4, 2, 3}}}},
        {"AddTube", [](qSTriangleMesh& m) { m.AddTube(1.0f, 1.0f, 1, qColors::Red); }, 4, {{{1, 2, 3}}, {{3, 2, 4}}}},
        {"AddFan", [](qSTriangleMesh& m) { m.AddFan(4); }, 4, {{{1, 2, 3}}, {{1, 3, 4}}}},
        {"AddQuads", [](qSTriangleMesh& m) { m.AddQuads(2); }, 8, {{{1, 2, 3}}, {{3, 4, 1}}, {{5, 6, 7}}, {{7, 8, 5}}}},
        {"AddBackfaceQuads", [](qSTriangleMesh& m) { m.AddBackfaceQuads(1); }, 4, {{{1, 3, 2}}, {{3, 1, 4}}}},
        {"Add2dQuadXY", [](qSTriangleMesh& m) { m.Add2dQuadXY(qCVec2(0, 0), qCVec2(1, 1), 0.0f); }, 4,
         {{{1, 2, 3}}, {{3, 4, 1}}}},
        {"BuildDisk", [](qSTriangleMesh& m) { m.BuildDisk(qCVec3(0.0f), qCVec3(1, 0, 0), qCVec3(0, 0, 1), 3); }, 4,
         {{{1, 2, 3}}, {{1, 3, 4}}, {{1, 4, 2}}}},
        {"AddBox", [](qSTriangleMesh& m) { m.AddBox(qCVec3(0.0f), qCVec3(1.0f), qColors::Red, false); }, 8,
         {{{1, 4, 3}}, {{1, 3, 2}}, {{5, 6, 7}}, {{5, 7, 8}}, {{1, 2, 6}}, {{1, 6, 5}}, {{4, 1, 5}}, {{4, 5, 8}},
          {{3, 4, 8}}, {{3, 8, 7}}, {{2, 3, 7}}, {{2, 7, 6}}}},
        {"AddBox sized", [](qSTriangleMesh& m) { m.AddBox(qCVec3(0.0f), qCVec3(1.0f), qColors::Red, true); }, 16,
         {{{9, 12, 11}}, {{9, 11, 10}}, {{13, 14, 15}}, {{13, 15, 16}}, {{1, 2, 6}}, {{1, 6, 5}}, {{4, 1, 5}},
          {{4, 5, 8}}, {{3, 4, 8}}, {{3, 8, 7}}, {{2, 3, 7}}, {{2, 7, 6}}}},
        // Rings of 3 over 2 rings: ring pairs, then north and south per segment.
        {"AddSphere", [](qSTriangleMesh& m) { m.AddSphere(qCVec3(0.0f), 1.0f, 3, 2); }, 8,
         {{{3, 4, 7}}, {{3, 7, 6}}, {{4, 5, 8}}, {{4, 8, 7}}, {{5, 3, 6}}, {{5, 6, 8}}, {{1, 4, 3}}, {{2, 6, 7}},
          {{1, 5, 4}}, {{2, 7, 8}}, {{1, 3, 5}}, {{2, 8, 6}}}},
    };
    for (auto const& rCase : aCases)
    {
        qSTriangleMesh oMesh;
        // A vertex in front of the shape makes a builder that forgets the offset fail, since its
        // indices would start at 0.
        oMesh.AddVertices(1);
        rCase.fnOp(oMesh);
        EXPECT_EQ(oMesh.GetNbVertices(), 1 + rCase.uNewVertices) << rCase.szName;
        ASSERT_EQ(oMesh.GetNbTriangles(), rCase.vExpected.size()) << rCase.szName;
        for (unsigned int t = 0; t < rCase.vExpected.size(); ++t)
            EXPECT_EQ(oMesh.m_vTriangles[t], rCase.vExpected[t]) << rCase.szName << " " << t;
    }

    // The turned quad: each corner (dx, dy) becomes (dx cos - dy sin, dx sin + dy cos).
    qSTriangleMesh oQuad;
    // The second argument holds half sizes. Corner 0 is (-2, -1) from the centre, and a quarter
    // turn makes it (1, -2), so it lands on (11, 18); corner 1, (2, -1), becomes (1, 2) and lands
    // on (11, 22).
    qSVertex const* const pQ =
        oQuad.Add2dQuadXY(qCVec2(10.0f, 20.0f), qCVec2(2.0f, 1.0f), float(M_PI) / 2.0f, qCBox2(qCVec2(0.1f, 0.2f), qCVec2(0.3f, 0.4f)));
    EXPECT_NEAR(pQ[0].m_v3Position.m_fX, 11.0f, 1e-5f);
    EXPECT_NEAR(pQ[0].m_v3Position.m_fY, 18.0f, 1e-5f);
    EXPECT_NEAR(pQ[1].m_v3Position.m_fX, 11.0f, 1e-5f);
    EXPECT_NEAR(pQ[1].m_v3Position.m_fY, 22.0f, 1e-5f);
    // The texture box does not turn with the quad: corner 1 keeps the right and lower bounds,
    // corner 3 the left and upper ones.
    EXPECT_EQ(pQ[1].m_v2TexCoord, qCVec2(0.3f, 0.2f));
    EXPECT_EQ(pQ[3].m_v2TexCoord, qCVec2(0.1f, 0.4f));

    // The tube's pair i lies at t = 2 pi i / segments, bottom then top.
    qSTriangleMesh oTube;
    // With 4 segments, pair 1 is a quarter of the way round and stored at 2 and 3. Its x equals
    // the radius 2, so x goes with the sine of t, and the second argument is half the height.
    qSVertex const* const pT = oTube.AddTube(2.0f, 0.5f, 4, qColors::Red);
    EXPECT_NEAR(pT[2].m_v3Position.m_fX, 2.0f, 1e-6f);
    EXPECT_EQ(pT[2].m_v3Position.m_fY, -0.5f);
    EXPECT_EQ(pT[3].m_v3Position.m_fY, 0.5f);
    EXPECT_NEAR(pT[3].m_v3Normal.m_fX, 1.0f, 1e-6f);
    EXPECT_EQ(pT[3].m_cColor, qColors::Red);
}

// The colour is scaled by the ambient factor plus the light times how squarely the direction meets
// the normal, and alpha is left alone. Facing the light, 0.5 + 2 x 1 = 2.5 turns (0.5, 0.4, 0.2)
// into (1.25, 1, 0.5), with red then limited to 1.
TEST(qSTriangleMesh, VertexLightingScalesByAmbientAndAddsLightFacingAway)
{
    // In the last two cases the light adds nothing: the direction runs along the normal or at
    // right angles to it. The limit of 1 then does not apply, so ambient 3 gives red 1.5.
    struct
    {
        char const* szName;
        float fAmbient, fLight;
        qCVec3 vDirection;
        qCColor cExpected;
    } const aCases[] = {
        {"lit from above, limited to 1", 0.5f, 2.0f, {0, -1, 0}, {1.0f, 1.0f, 0.5f, 0.7f}},
        {"light behind: ambient only", 0.5f, 2.0f, {0, 1, 0}, {0.25f, 0.2f, 0.1f, 0.7f}},
        {"ambient alone is not limited", 3.0f, 2.0f, {1, 0, 0}, {1.5f, 1.2f, 0.6f, 0.7f}},
    };
    for (auto const& rCase : aCases)
    {
        qSTriangleMesh oMesh;
        qSVertex* const pV = oMesh.AddVertices(1);
        pV->m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
        pV->m_cColor = qCColor(0.5f, 0.4f, 0.2f, 0.7f);
        oMesh.ApplyVertexColorLighting(rCase.fAmbient, rCase.fLight, rCase.vDirection);
        qCColor const& c = oMesh.m_vVertices[0].m_cColor;
        EXPECT_FLOAT_EQ(c.m_fR, rCase.cExpected.m_fR) << rCase.szName;
        EXPECT_FLOAT_EQ(c.m_fG, rCase.cExpected.m_fG) << rCase.szName;
        EXPECT_FLOAT_EQ(c.m_fB, rCase.cExpected.m_fB) << rCase.szName;
        EXPECT_EQ(c.m_fA, 0.7f) << rCase.szName;
    }
}

// The profile's x is measured sideways from the path point and its y stays upright. Radial
// extrusion takes the direction away from the pivot as sideways; following the path takes the
// horizontal direction at right angles to the path.
TEST(qSTriangleMesh, ExtrusionPlacesRadialAndPathFollowingRings)
{
    // An upright line one unit out from the path, with two points, so each path point gives two
    // vertices and each path segment two triangles.
    qCLine3d oProfile;
    oProfile.AddPoint(qCVec3(1.0f, 0.0f, 0.0f));
    oProfile.AddPoint(qCVec3(1.0f, 3.0f, 0.0f));
    // At the bend of the second path the direction is next minus previous, (2, 0, 2), and sideways
    // is (0.707, 0, -0.707), hence z = 2 - 0.707. On the closed path both ends use (2, 0, 0) - (2,
    // 0, 2) = (0, 0, -2), so first and last ring coincide.
    struct
    {
        char const* szName;
        qSTriangleMesh::EExtrudeType eType;
        std::vector<qCVec3> vPath;
        std::vector<qCVec3> vExpected;   // vertex i x 2 + k
    } const aCases[] = {
        {"radial from the pivot", qSTriangleMesh::eExtrudeRadial, {{0, 0, 2}, {2, 0, 0}},
         {{0, 0, 3}, {0, 3, 3}, {3, 0, 0}, {3, 3, 0}}},
        {"follows the path", qSTriangleMesh::eExtrudeFollowPath, {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}},
         {{1, 0, 0}, {1, 3, 0}, {std::sqrt(0.5f), 0, 2 - std::sqrt(0.5f)}, {std::sqrt(0.5f), 3, 2 - std::sqrt(0.5f)},
          {2, 0, 1}, {2, 3, 1}}},
        // A closed path takes path[1] - path[N-2] at both ends.
        {"closed path", qSTriangleMesh::eExtrudeFollowPath, {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 0}},
         {{-1, 0, 0}, {-1, 3, 0}, {2 + std::sqrt(0.5f), 0, -std::sqrt(0.5f)}, {2 + std::sqrt(0.5f), 3, -std::sqrt(0.5f)},
          {2, 0, 3}, {2, 3, 3}, {-1, 0, 0},
          {-1, 3, 0}}},
    };
    for (auto const& rCase : aCases)
    {
        qCLine3d oPath;
        for (qCVec3 const& v : rCase.vPath)
            oPath.AddPoint(v);
        qSTriangleMesh oMesh;
        oMesh.CreateExtrusion(oProfile, oPath, rCase.eType, qCVec3(0.0f));
        ASSERT_EQ(oMesh.GetNbVertices(), rCase.vExpected.size()) << rCase.szName;
        EXPECT_EQ(oMesh.GetNbTriangles(), 2 * (rCase.vPath.size() - 1)) << rCase.szName;
        // Steps from the address of x through y and z, which relies on the three floats lying next
        // to each other.
        for (unsigned int v = 0; v < rCase.vExpected.size(); ++v)
            for (unsigned int c = 0; c < 3; ++c)
                EXPECT_NEAR((&oMesh.m_vVertices[v].m_v3Position.m_fX)[c], (&rCase.vExpected[v].m_fX)[c], 1e-5f)
                    << rCase.szName << " vertex " << v;
        // (path length so far, profile length so far)
        EXPECT_NEAR(oMesh.m_vVertices[3].m_v2TexCoord.m_fX, (rCase.vPath[1] - rCase.vPath[0]).GetNorm(), 1e-5f);
        // Vertex 3 is the upper profile point of the second ring, so it has travelled the whole
        // profile length of 3.
        EXPECT_EQ(oMesh.m_vVertices[3].m_v2TexCoord.m_fY, 3.0f);
    }
}

// DetectForm sorts records into three: 0 for full weight on bone 0, 1 for full weight on another
// bone in the first slot, 2 for the rest. The count it hands back is that of the slots without
// weight, such as 2 for two halves.
TEST(qSSkinningWeights, FormsOfRecords)
{
    // In the fourth record one bone has the full weight, yet a leftover index 3 in a slot without
    // weight makes it form 2, because the short forms could not give that index back.
    struct
    {
        uint8_t auIndices[4];
        float afWeights[4];
        unsigned int uForm, uCount;
    } const aCases[] = {
        {{0, 0, 0, 0}, {1, 0, 0, 0}, 0, 3},
        {{7, 0, 0, 0}, {1, 0, 0, 0}, 1, 3},
        {{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, 2, 2},
        {{0, 0, 3, 0}, {1, 0, 0, 0}, 2, 3},
        {{1, 2, 3, 4}, {0.25f, 0.25f, 0.25f, 0.25f}, 2, 0},
    };
    for (auto const& rCase : aCases)
    {
        qSSkinningWeights oW;
        std::copy(std::begin(rCase.auIndices), std::end(rCase.auIndices), oW.m_auIndices);
        std::copy(std::begin(rCase.afWeights), std::end(rCase.afWeights), oW.m_afWeights);
        unsigned int uCount = 0;
        EXPECT_EQ(oW.DetectForm(uCount), rCase.uForm);
        EXPECT_EQ(uCount, rCase.uCount);
    }
}

// An index at or past the bone count must neither keep a bone alive nor be used to look one up.
// Removal leaves such an index as it is, and a split writes it as 255.
TEST(qSTriangleMesh, BoneOperationsSkipIndicesThatNameNoBone)
{
    qSTriangleMesh oMesh;
    oMesh.AddTriangleAndVertices();
    for (char const* sz : {"a", "b", "c"})
        oMesh.m_vsBoneNames.Add() = sz;
    qCSkinningVertexLayer* const pSkin = oMesh.AddVertexLayerT<qCSkinningVertexLayer>("skinning");
    for (unsigned int v = 0; v < 3; ++v)
        pSkin->m_vtData[v].SetRigidX(2);
    // Its weight puts the slot in use, so the check against the bone count is what skips it, not
    // an empty weight.
    pSkin->m_vtData[1].m_auIndices[1] = 255;   // stored past the bones
    pSkin->m_vtData[1].m_afWeights[1] = 0.5f;
    EXPECT_EQ(oMesh.RemoveUnusedBones(false), 2u);
    ASSERT_EQ(oMesh.m_vsBoneNames.GetLength(), 1u);
    EXPECT_EQ(std::string(oMesh.m_vsBoneNames[0].m_sz), "c");
    // Bone 2 has become bone 0 now that a and b are gone.
    EXPECT_EQ(pSkin->m_vtData[0].m_auIndices[0], 0u);
    EXPECT_EQ(pSkin->m_vtData[1].m_auIndices[1], 255u);
    // A second run finds nothing unused and changes nothing.
    EXPECT_EQ(oMesh.RemoveUnusedBones(false), 0u);

    qCTVector<qSTriangleMesh*> vpOut;
    // Three bones are fewer than the limit of 4, so nothing is split and vpOut stays empty for the
    // real split below.
    qSTriangleMesh oFew;
    oFew.m_vsBoneNames.SetLength(3, true);
    oFew.AddVertexLayerT<qCSkinningVertexLayer>("skinning");
    EXPECT_FALSE(oFew.SplitMaxBones(4, vpOut));

    // Four bones, triangle t on bone t: groups of at most three bones.
    qSTriangleMesh oFour;
    qCSkinningVertexLayer* const pFour = oFour.AddVertexLayerT<qCSkinningVertexLayer>("skinning");
    // The first three triangles fill group 0, as 2 + 1 = 3 is still below 4. Triangle 3 would make
    // it 4, so it opens the second group.
    for (unsigned int t = 0; t < 4; ++t)
    {
        oFour.m_vsBoneNames.Add() = std::to_string(t).c_str();
        oFour.AddTriangleAndVertices();
        for (unsigned int k = 0; k < 3; ++k)
            pFour->m_vtData[3 * t + k].SetRigidX(uint8_t(t));
    }
    // Vertex 11 is the last corner of triangle 3, so it turns up as vertex 2 of the second mesh.
    pFour->m_vtData[11].m_auIndices[1] = 200;   // names no bone: 255 in the output
    pFour->m_vtData[11].m_afWeights[1] = 0.1f;
    ASSERT_TRUE(oFour.SplitMaxBones(4, vpOut));
    ASSERT_EQ(vpOut.GetLength(), 2u);
    EXPECT_EQ(vpOut[0]->m_vsBoneNames.GetLength(), 3u);
    EXPECT_EQ(vpOut[0]->GetNbTriangles(), 3u);
    ASSERT_EQ(vpOut[1]->m_vsBoneNames.GetLength(), 1u);
    EXPECT_EQ(std::string(vpOut[1]->m_vsBoneNames[0].m_sz), "3");
    qCSkinningVertexLayer const* const pOut = static_cast<qCSkinningVertexLayer*>(vpOut[1]->FindVeryexLayer("skinning"));
    // Bone 3 is the sole bone of its group, so its index there is 0.
    EXPECT_EQ(pOut->m_vtData[2].m_auIndices[0], 0u);
    EXPECT_EQ(pOut->m_vtData[2].m_auIndices[1], 255u);
    // The split hands its meshes over, so they are destroyed here.
    for (qSTriangleMesh* pMesh : vpOut)
        qSTriangleMesh::Destroy(pMesh);
}

// Vertex 0 is at distances 3, 1 and 10 from the bones. With two influences, bone 1 comes first
// with 1 / (1 + 1/3) = 0.75, then bone 0 with 0.25, and bone 2 drops out.
TEST(qSTriangleMesh, SoftSkinWeighsByInverseDistance)
{
    qCVec3 const aBones[3] = {qCVec3(0.0f, 0.0f, 3.0f), qCVec3(0.0f, 0.0f, 1.0f), qCVec3(0.0f, 0.0f, 10.0f)};
    qSTriangleMesh oMesh;
    oMesh.AddVertices(2);
    oMesh.m_vVertices[1].m_v3Position = aBones[2];   // on a bone
    qCSkinningVertexLayer* const pSkin = oMesh.AddVertexLayerT<qCSkinningVertexLayer>("skinning");
    // A weight from before in a slot the call does not fill; it has to be gone afterwards, or the
    // sum would pass 1.
    pSkin->m_vtData[0].m_afWeights[3] = 0.7f;
    oMesh.SoftSkin(qCTBuffer<qCVec3 const>(aBones, 3), 1.0f, 2);
    EXPECT_EQ(oMesh.m_vpVertexLayers.GetLength(), 1u);
    qSSkinningWeights const& rW = pSkin->m_vtData[0];
    EXPECT_EQ(rW.m_auIndices[0], 1u);
    EXPECT_EQ(rW.m_auIndices[1], 0u);
    EXPECT_FLOAT_EQ(rW.m_afWeights[0], 0.75f);
    EXPECT_FLOAT_EQ(rW.m_afWeights[1], 0.25f);
    EXPECT_EQ(rW.m_afWeights[3], 0.0f);
    // Vertex 1 is on bone 2 itself. Distance 0 would give an infinite weight and then NaN after
    // the division, so that bone alone gets 1.
    EXPECT_EQ(pSkin->m_vtData[1].m_auIndices[0], 2u);
    EXPECT_EQ(pSkin->m_vtData[1].m_afWeights[0], 1.0f);

    // A bone at a NaN position is never among the nearest.
    qCVec3 const aWithNaN[3] = {qCVec3(std::nanf("")), aBones[1], aBones[0]};
    qSTriangleMesh oNaN;
    oNaN.AddVertices(1);
    // The bone at NaN has index 0 and would stay in front if the sort did not move it back. The
    // two real ones follow with the same 0.75 and 0.25 as above.
    oNaN.SoftSkin(qCTBuffer<qCVec3 const>(aWithNaN, 3), 1.0f, 2);
    qSSkinningWeights const& rNaN = static_cast<qCSkinningVertexLayer*>(oNaN.m_vpVertexLayers[0])->m_vtData[0];
    EXPECT_EQ(rNaN.m_auIndices[0], 1u);
    EXPECT_EQ(rNaN.m_auIndices[1], 2u);
    EXPECT_FLOAT_EQ(rNaN.m_afWeights[0], 0.75f);
    EXPECT_FLOAT_EQ(rNaN.m_afWeights[1], 0.25f);

    // More influences than bones or than a record holds: clamped.
    oMesh.SoftSkin(qCTBuffer<qCVec3 const>(aBones, 3), 2.0f, 9);
    // Nine influences are cut to the three bones, so three slots share the weight and the fourth
    // stays at 0.
    float fSum = 0.0f;
    for (float f : pSkin->m_vtData[0].m_afWeights)
        fSum += f;
    EXPECT_NEAR(fSum, 1.0f, 1e-6f);
    EXPECT_EQ(pSkin->m_vtData[0].m_afWeights[3], 0.0f);
}

// The result is 1 for a hit, 0 for a miss, 2 for a segment lying in the plane and -1 for a
// triangle without area. The edges are widened by 0.01 of the triangle's own coordinates, so a
// point 0.005 outside still hits and one 0.02 outside does not.
TEST(qSTriangleMesh, SegmentTestsAndCasts)
{
    qCVec3 const p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    // Hits are limited at the start but not at the end. From z = 3 to z = 1 the plane is met at
    // ratio 3 / 2 = 1.5, past the end point, and still counts; behind the start the ratio is
    // negative and does not.
    struct
    {
        char const* szName;
        qCVec3 vStart, vEnd;
        int iResult;
    } const aCases[] = {
        {"through", {0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, -1.0f}, 1},
        {"ends 1 before", {0.2f, 0.2f, 3.0f}, {0.2f, 0.2f, 1.0f}, 1},
        {"behind the start", {0.2f, 0.2f, -1.0f}, {0.2f, 0.2f, -3.0f}, 0},
        {"0.5 % outside", {-0.005f, 0.5f, 1.0f}, {-0.005f, 0.5f, -1.0f}, 1},
        {"2 % outside", {-0.02f, 0.5f, 1.0f}, {-0.02f, 0.5f, -1.0f}, 0},
        {"in the plane", {0.2f, 0.2f, 0.0f}, {0.3f, 0.2f, 0.0f}, 2},
        {"parallel", {0.2f, 0.2f, 1.0f}, {0.3f, 0.2f, 1.0f}, 0},
    };
    for (auto const& rCase : aCases)
    {
        float r = -5.0f;
        EXPECT_EQ(intersect_RayTriangle(rCase.vStart, rCase.vEnd, p0, p1, p2, r), rCase.iResult) << rCase.szName;
    }
    float r = 0.0f;
    // Two equal corners make the normal zero, which is reported apart from a plain miss.
    EXPECT_EQ(intersect_RayTriangle(qCVec3(0.0f), qCVec3(1.0f), p0, p1, p1, r), -1);

    // Two parallel triangles, the farther stored first; facing +z.
    qSTriangleMesh oMesh;
    // Between z = 1 and z = -3 the planes are met at ratios 0.25 (z = 0) and 0.75 (z = -2).
    // RayCast stops at the first stored hit, -2, while RayCastClosest compares the ratios and
    // gives 0.
    qSVertex const aV[6] = {_V(0, 0, -2), _V(1, 0, -2), _V(0, 1, -2), _V(0, 0, 0), _V(1, 0, 0), _V(0, 1, 0)};
    _TwoTriangles(oMesh, aV);
    qCVec3 vHit;
    ASSERT_TRUE(oMesh.RayCast(qCVec3(0.2f, 0.2f, 1.0f), qCVec3(0.2f, 0.2f, -3.0f), vHit));
    EXPECT_FLOAT_EQ(vHit.m_fZ, -2.0f);
    ASSERT_TRUE(oMesh.RayCastClosest(qCVec3(0.2f, 0.2f, 1.0f), qCVec3(0.2f, 0.2f, -3.0f), vHit));
    EXPECT_FLOAT_EQ(vHit.m_fZ, 0.0f);
    // The segment runs against the normals, so it meets front faces. This cast accepts null for
    // the point when the yes or no is enough.
    EXPECT_TRUE(oMesh.RayCastFrontFaceCulling(qCVec3(0.2f, 0.2f, 1.0f), qCVec3(0.2f, 0.2f, -3.0f), nullptr));
    // From below, the direction agrees with the normals and both faces are culled; the plain cast
    // over the same segment still hits.
    EXPECT_FALSE(oMesh.RayCastFrontFaceCulling(qCVec3(0.2f, 0.2f, -5.0f), qCVec3(0.2f, 0.2f, 3.0f), &vHit));
    EXPECT_TRUE(oMesh.RayCast(qCVec3(0.2f, 0.2f, -5.0f), qCVec3(0.2f, 0.2f, 3.0f), vHit));
    EXPECT_FALSE(oMesh.RayCastClosest(qCVec3(5.0f, 5.0f, 1.0f), qCVec3(5.0f, 5.0f, -3.0f), vHit));

    qCBox3 oBox;
    oMesh.ComputeVerticesBoundingBox(oBox);
    EXPECT_EQ(oBox.m_v3Min, qCVec3(0.0f, 0.0f, -2.0f));
    qSTriangleMesh().ComputeVerticesBoundingBox(oBox);
    // The minimum stays above the maximum, which is how a caller can recognise a box without
    // points.
    EXPECT_GT(oBox.m_v3Min.m_fX, oBox.m_v3Max.m_fX);   // left empty
}

// Comparisons with NaN are false, so the segment test is written as conditions a hit has to meet.
// The other way round, a NaN would slip past the rejections, and the first-hit cast would return
// it before reaching the real triangle.
TEST(qSTriangleMesh, ATriangleWithANaNCornerIsNeverHit)
{
    // The NaN triangle first, a real one behind it on the same segment.
    qSTriangleMesh oMesh;
    qSVertex const aV[6] = {_V(std::nanf(""), 0, 0), _V(1, 0, 0), _V(0, 1, 0), _V(0, 0, -1), _V(9, 0, -1), _V(0, 9, -1)};
    _TwoTriangles(oMesh, aV);
    qCVec3 const vStart(0.5f, 0.5f, 1.0f), vEnd(0.5f, 0.5f, -3.0f);
    float r = -5.0f;
    // The answer is 0 and not -1: the normal holds NaN, so it does not compare equal to zero and
    // the triangle does not count as one without area.
    EXPECT_EQ(intersect_RayTriangle(vStart, vEnd, aV[0].m_v3Position, aV[1].m_v3Position, aV[2].m_v3Position, r), 0);
    EXPECT_EQ(intersect_RayTriangle(qCVec3(std::nanf("")), vEnd, aV[3].m_v3Position, aV[4].m_v3Position, aV[5].m_v3Position, r), 0);
    // A miss leaves the caller's ratio untouched.
    EXPECT_EQ(r, -5.0f);
    qCVec3 vHit;
    ASSERT_TRUE(oMesh.RayCast(vStart, vEnd, vHit));
    // The plane z = -1 is met at ratio 0.5, and 1 x 0.5 - 3 x 0.5 is exact in floats, so no
    // tolerance is needed.
    EXPECT_EQ(vHit.m_fZ, -1.0f);
    ASSERT_TRUE(oMesh.RayCastFrontFaceCulling(vStart, vEnd, &vHit));
    EXPECT_EQ(vHit.m_fZ, -1.0f);
    ASSERT_TRUE(oMesh.RayCastClosest(vStart, vEnd, vHit));
    EXPECT_EQ(vHit.m_fZ, -1.0f);
}

// RayCastY looks straight down at a point given as (x, z). With a_bAll it goes through the whole
// mesh and gives the greatest height; without, it stops at the first stored triangle under the
// point, here the lower one.
TEST(qSTriangleMesh, VerticalCastFindsTheSurfaceHeight)
{
    // Two stacked horizontal triangles (lower first) and a wall.
    qSTriangleMesh oMesh;
    qSVertex aV[6] = {_V(0, 1, 0), _V(0, 1, 1), _V(1, 1, 0), _V(0, 3, 0), _V(0, 3, 1), _V(1, 3, 0)};
    aV[0].m_cColor = qColors::Red;
    aV[3].m_cColor = qColors::White;
    _TwoTriangles(oMesh, aV);
    qCVec3 vPoint;
    qCColor cColor;
    // Both triangles cover the point, and the answer is the upper height 3 with the colour of that
    // triangle's first corner.
    ASSERT_TRUE(oMesh.RayCastY(qCVec2(0.2f, 0.2f), qCMatrix4::Identity, true, vPoint, &cColor));
    EXPECT_FLOAT_EQ(vPoint.m_fY, 3.0f);
    EXPECT_EQ(vPoint.m_fX, 0.2f);
    EXPECT_EQ(cColor, qColors::White);
    ASSERT_TRUE(oMesh.RayCastY(qCVec2(0.2f, 0.2f), qCMatrix4::Identity, false, vPoint, &cColor));
    EXPECT_FLOAT_EQ(vPoint.m_fY, 1.0f);
    EXPECT_EQ(cColor, qColors::Red);
    qCMatrix4 mUp;
    // The matrix is applied to the vertices and not to the point, so the height comes back in the
    // transformed space: 3 + 10 = 13.
    mUp.SetRow(3, qCVec3(0.0f, 10.0f, 0.0f));
    ASSERT_TRUE(oMesh.RayCastY(qCVec2(0.2f, 0.2f), mUp, true, vPoint, nullptr));
    EXPECT_FLOAT_EQ(vPoint.m_fY, 13.0f);
    EXPECT_FALSE(oMesh.RayCastY(qCVec2(2.0f, 2.0f), qCMatrix4::Identity, true, vPoint, nullptr));

    qSTriangleMesh oWall;
    // The first wall leans by 0.01, so seen from above it is a thin strip that does contain the
    // point. Its normal is about (0, -0.01, 1), and a vertical part below 0.1 marks it as too
    // steep to stand on a height. The second is exactly upright.
    qSVertex const aWall[6] = {_V(0, 0, 0), _V(1, 0, 0), _V(0, 1, 0.01f), _V(0, 0, 0), _V(0, 1, 0), _V(1, 0, 0)};
    _TwoTriangles(oWall, aWall);
    EXPECT_FALSE(oWall.RayCastY(qCVec2(0.1f, 0.001f), qCMatrix4::Identity, true, vPoint, nullptr));
}

// A line is visible and pickable from the start. Inserting puts the point before the given index,
// and bounds are computed afresh on each call.
TEST(qCLine3d, EditingAndBounds)
{
    qCLine3d oLine;
    EXPECT_TRUE(oLine.IsVisible());
    EXPECT_TRUE(oLine.m_bPickable);
    // Filled with other values first, to show that a line without points gives the zero box
    // instead of leaving the argument alone.
    qCBox3 oBox(qCVec3(5.0f), qCVec3(6.0f));
    oLine.ComputeBoundingBox(oBox);
    EXPECT_EQ(oBox, qCBox3(qCVec3(0.0f), qCVec3(0.0f)));
    oLine.AddPoint(qCVec3(1.0f, 2.0f, 3.0f));
    oLine.AddPoint(qCVec3(-1.0f, 0.0f, 0.0f));
    // The order is now (1, 2, 3), (0, 5, 0), (-1, 0, 0), so the box takes its bounds from
    // different points: top 5 from the middle one, x from the outer two.
    oLine.InsertPoint(1, qCVec3(0.0f, 5.0f, 0.0f));
    ASSERT_EQ(oLine.m_vPoints.GetLength(), 3u);
    EXPECT_EQ(oLine.m_vPoints[1], qCVec3(0.0f, 5.0f, 0.0f));
    oLine.ComputeBoundingBox(oBox);
    EXPECT_EQ(oBox, qCBox3(qCVec3(-1.0f, 0.0f, 0.0f), qCVec3(1.0f, 5.0f, 3.0f)));
    oLine.RemovePoint(0);
    EXPECT_EQ(oLine.m_vPoints[0], qCVec3(0.0f, 5.0f, 0.0f));
    qCLine3d oCopy;
    // Hidden before the copy: had CopyFrom brought the flag along, the line would be visible
    // again.
    oCopy.SetVisible(false);
    oCopy.CopyFrom(oLine);
    EXPECT_EQ(oCopy.m_vPoints.GetLength(), 2u);
    EXPECT_FALSE(oCopy.IsVisible());   // the points only
    oCopy.Clear();
    EXPECT_EQ(oCopy.m_vPoints.GetLength(), 0u);
}

// Ids and versions are part of what identifies a class to the registry, so a changed number here
// is a change to the registration and not just to a label. An id of 0 under uSuper means that no
// base class is registered.
TEST(qSTriangleMesh, ClassesAreRegisteredWithTheirIdsBasesAndVersions)
{
    struct
    {
        unsigned int uId;
        char const* szName;
        unsigned int uSuper;
        unsigned int uVersion;
    } const aCases[] = {
        {1941987, "qSTriangleMesh", 0, 0x00010001},
        {222192790, "qIVertexLayer", 1941868, 0},   // under qISerializable
        {222193080, "qCVec2VertexLayer", 222192790, 0x00010001},
        {222532171, "qCVec3VertexLayer", 222192790, 0x00010001},
        {222192923, "qCVec4VertexLayer", 222192790, 0},
        {222265247, "qCSkinningVertexLayer", 222192790, 0x00010001},
        {2376391, "qCLine3d", 0, 0},
    };
    for (auto const& rCase : aCases)
    {
        qCMetaClass const* const p =
            static_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(rCase.uId));
        // Ends the test at once when a class is missing, since the lines below read through the
        // pointer.
        ASSERT_NE(p, nullptr) << rCase.szName;
        EXPECT_EQ(std::string(p->GetName().m_sz, p->GetName().GetLength()), rCase.szName);
        qIMetaClass const* const pSuper = p->GetSuperClass();
        EXPECT_EQ(pSuper ? pSuper->GetId() : 0u, rCase.uSuper) << rCase.szName;
        // A version of 0 in the table means that it is not compared, not that the class has
        // version 0.
        if (rCase.uVersion)
        {
            EXPECT_EQ(p->GetVersion(), qCVersion(rCase.uVersion)) << rCase.szName;
        }
    }
    qCMetaClass const* const pMesh =
        static_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(1941987));
    EXPECT_EQ(std::string(pMesh->GetLabel().m_sz), "Triangle Mesh");
    // The counts are registered under the names of their getters, with a readable label beside
    // them.
    qIMetaProperty const* const pCount = pMesh->FindPropertyByName("GetNbVertices", false);
    ASSERT_NE(pCount, nullptr);
    EXPECT_EQ(std::string(pCount->GetLabel().m_sz), "Vertex count");
    qIMetaProperty const* const pTriangles = pMesh->FindPropertyByName("GetNbTriangles", false);
    ASSERT_NE(pTriangles, nullptr);
    EXPECT_EQ(std::string(pTriangles->GetLabel().m_sz), "Triangle count");
    qCMetaClass const* const pLine =
        static_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(2376391));
    EXPECT_EQ(std::string(pLine->GetLabel().m_sz), "Line 3D");
}

TEST(qSTriangleMesh, ClosestCastAgreesWithTheSegmentTestOnEveryTriangle)
{
    // Random triangles, slivers included, and random segments: the cast's
    // early rejection must never lose a hit of the full test.
    std::srand(7);
    // Gives values from -1 to 1 in steps of 0.001. The fixed seed makes a failure repeat with the
    // same triangle and segment on the same C library.
    auto fnRand = [] { return float(std::rand() % 2001 - 1000) * 0.001f; };
    qSTriangleMesh oMesh;
    for (unsigned int t = 0; t < 300; ++t)
    {
        qSVertex* const pV = oMesh.AddTriangleAndVertices();
        qCVec3 const vBase(fnRand(), fnRand(), fnRand());
        // A third of the triangles are fifty times smaller, so that both large and tiny edges go
        // through the early rejection.
        float const fSize = t % 3 == 0 ? 0.01f : 0.5f;
        for (unsigned int k = 0; k < 3; ++k)
            pV[k].m_v3Position = vBase + qCVec3(fnRand(), fnRand(), fnRand()) * fSize;
        // Puts the third corner 0.0001 beside the middle of the opposite edge. On such a triangle
        // the quick test's rounding can exceed its margin, which is why the cast sends slivers to
        // the full test.
        if (t % 5 == 0)   // a sliver
            pV[2].m_v3Position = pV[0].m_v3Position + (pV[1].m_v3Position - pV[0].m_v3Position) * 0.5f + qCVec3(1e-4f, 0, 0);
    }
    unsigned int uHits = 0;
    for (unsigned int i = 0; i < 400; ++i)
    {
        // The triangles stay within 1.5 of the origin along z, so segments from 3 to -3 start and
        // end outside them and cross the whole cloud.
        qCVec3 const vStart(fnRand() * 2.0f, fnRand() * 2.0f, 3.0f);
        qCVec3 const vEnd(fnRand() * 2.0f, fnRand() * 2.0f, -3.0f);
        float fBest = FLT_MAX;
        for (qSTriangle const& rT : oMesh.m_vTriangles)
        {
            qCVec3 const& p0 = oMesh.m_vVertices[rT.m_auIndices[0]].m_v3Position;
            qCVec3 const& p1 = oMesh.m_vVertices[rT.m_auIndices[1]].m_v3Position;
            qCVec3 const& p2 = oMesh.m_vVertices[rT.m_auIndices[2]].m_v3Position;
            float r = 0.0f;
            // Uses the same smallest normal as the cast. Without it, this loop would count hits on
            // triangles that the cast leaves out by design, and the two could disagree.
            if ((p1 - p0).Cross(p2 - p0).GetSquareNorm() > 9e-12f && intersect_RayTriangle(vStart, vEnd, p0, p1, p2, r) == 1 &&
                r < fBest)
                fBest = r;
        }
        qCVec3 vHit;
        bool const bHit = oMesh.RayCastClosest(vStart, vEnd, vHit);
        // FLT_MAX stands for no hit, so both sides must agree on misses as well as on hits.
        ASSERT_EQ(bHit, fBest != FLT_MAX) << i;
        if (bHit)
        {
            ++uHits;
            // Exact equality holds because both sides put the same ratio through the same formula;
            // a lost nearer hit or a different triangle would show as another point.
            EXPECT_EQ(vHit, vStart * (1.0f - fBest) + vEnd * fBest) << i;
        }
    }
    // Makes sure the comparison was not empty: if the segments missed nearly everything, the loop
    // would pass without testing the rejection.
    EXPECT_GT(uHits, 20u);
}

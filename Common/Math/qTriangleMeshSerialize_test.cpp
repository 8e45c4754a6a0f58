// The stored forms of meshes, layers and instance sets: every triangle, vertex
// and layer form round-trips through text and binary files (exact or within
// one quantum), index widths and bit counts follow the vertex count, older
// versions read, and malformed streams are refused leaving an empty mesh.
#include "Common/Math/qTriangleMeshSerialize_testutil.h"

#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qValueSerialization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

qIMPLEMENT_CLASS(qCMeshTestHolder);

namespace
{
using tTriFormat = qSTriangleMeshTriangleSerializationFormat;
using tVtxFormat = qSTriangleMeshVertexSerializationFormat;

// Takes the holder by mutable reference because saving and loading share the same Serialize calls.
// Where a test has set m_fWrite, that function runs inside this call, so whatever it captured by
// reference must still be alive here.
std::string _Save(qCMeshTestHolder& a_roHolder, bool a_bBinary)
{
    return a_bBinary ? SaveBinary(a_roHolder) : SaveText(a_roHolder);
}

// The value of the first text line "<kind>|<name>=<value>" (blocks: "<name>(bin)=<value>").
std::string _TextValue(std::string const& a_sFile, std::string const& a_sName)
{
    // The form with a kind before the bar is tried first, then the block form at the start of a
    // line. A name that occurs several times yields its first occurrence in the file.
    size_t u = a_sFile.find("|" + a_sName + "=");
    if (u == std::string::npos)
        u = a_sFile.find("\n" + a_sName + "=");
    if (u == std::string::npos)
        return "<none>";
    // Both separators are one character long, so adding 2 skips the separator and the equals sign
    // in either form. With "|BitsCount=48" found at u, the value starts at u + 9 + 2.
    size_t const uStart = u + a_sName.size() + 2;
    // On a last line without a newline, find returns npos and the huge length is cut by substr to
    // the end of the file.
    return a_sFile.substr(uStart, a_sFile.find('\n', uStart) - uStart);
}

bool _SameTriangles(qSTriangleMesh const& a_roA, qSTriangleMesh const& a_roB)
{
    // The counts must agree before the loop, which indexes both lists with the range of the first
    // one.
    if (a_roA.GetNbTriangles() != a_roB.GetNbTriangles())
        return false;
    for (unsigned int t = 0; t < a_roA.GetNbTriangles(); ++t)
        if (!(a_roA.m_vTriangles[t] == a_roB.m_vTriangles[t]))
            return false;
    return true;
}

void _ExpectNear(qCVec3 const& a_a, qCVec3 const& a_b, float a_fTolerance, char const* a_szWhat)
{
    // The tolerance applies to each axis on its own, not to the distance between the vectors. A
    // tolerance of zero demands equal components.
    EXPECT_NEAR(a_a.m_fX, a_b.m_fX, a_fTolerance) << a_szWhat;
    EXPECT_NEAR(a_a.m_fY, a_b.m_fY, a_fTolerance) << a_szWhat;
    EXPECT_NEAR(a_a.m_fZ, a_b.m_fZ, a_fTolerance) << a_szWhat;
}

// A stream written by hand after the holder's "not instances" flag.
void _Write(qCMeshTestHolder& a_roHolder, std::function<bool(qISerializer&)> a_fBody)
{
    // The body is captured by value because it runs later, at each save, when the argument of
    // _Write is gone. Objects the body itself holds by reference are not copied, so they have to
    // outlive the saves.
    a_roHolder.m_fWrite = [a_fBody](qISerializer& s) {
        // Serialize takes its value by reference, so the flag needs a named variable. False sends
        // the loader down the single-mesh path, and a body that starts with its own flag must be
        // set on m_fWrite directly instead.
        bool b = false;
        return s.Serialize(b, "") && a_fBody(s);
    };
}

// The argument is taken by value to give Serialize a variable it can refer to, which lets callers
// pass literals. The result is passed on so that a chain of && stops at the first failed write.
bool _U32(qISerializer& s, unsigned int u) { return s.Serialize(u, ""); }
bool _U8(qISerializer& s, unsigned char u) { return s.Serialize(u, ""); }
bool _F32(qISerializer& s, float f) { return s.Serialize(f, ""); }
bool _Str(qISerializer& s, char const* sz)
{
    qCTString<char> str(sz);
    return s.Serialize(str, "");
}
bool _Vec(qISerializer& s, std::initializer_list<float> a_lf)
{
    // Floats go out one by one with no count in front, so the list must match the field order the
    // reader expects. A caller that needs a vector length writes it first with _U32.
    for (float f : a_lf)
        if (!_F32(s, f))
            return false;
    return true;
}
} // namespace

TEST(qTriangleMeshSerialize, EveryFormRoundTripsThroughTextAndBinaryFiles)
{
    // The loops cover 3 triangle forms, 3 vertex forms, 3 layer settings and 2 file kinds, 54
    // combinations in all. The trace message below is what tells a failing combination from the
    // others.
    for (unsigned int uTri : {0u, 1u, 2u})
        for (unsigned int uVtx : {0u, 1u, 2u})
            // Layer formats: plain, L16, and for the 3-vector layer a value no
            // reader knows (read as plain, so it must be written plain too).
            for (unsigned int uLayers : {0u, 1u, 7u})
                for (bool bBinary : {false, true})
                {
                    // Only setting 1 is compact. The unknown value 7 counts as plain in all the
                    // checks below, including the one for an identical second file.
                    bool const bCompactLayers = uLayers == 1;
                    SCOPED_TRACE(testing::Message() << "triangles " << uTri << " vertices " << uVtx << " layer format "
                                                    << uLayers << (bBinary ? " binary" : " text"));
                    qCMeshTestHolder oSaved;
                    qSTriangleMesh& roMesh = oSaved.m_oMesh;
                    // 300 vertices are too many for one-byte indices, so the integer form has to
                    // use two bytes and the bit form 9 bits. The sample has two triangles fewer
                    // than vertices, which gives the 298 expected below.
                    qFillSampleMesh(roMesh, 300);
                    roMesh.SetTrianglesSerializationFormat(tTriFormat::EType(uTri));
                    roMesh.SetVertexSerializationFormat(tVtxFormat::EType(uVtx));
                    unsigned int const uLayerFormat = bCompactLayers ? 1 : 0;
                    // The layers are picked out by their real class because the format member
                    // belongs to the derived classes. The 4-vector layer matches none of the casts
                    // and keeps its single plain form.
                    for (qIVertexLayer* p : roMesh.m_vpVertexLayers)
                    {
                        if (auto* p2 = dynamic_cast<qCVec2VertexLayer*>(p))
                            p2->m_uFormat = uLayerFormat;
                        // This layer gets the raw setting, so the unknown value 7 reaches it while
                        // the other two kinds receive 0 for that pass.
                        if (auto* p3 = dynamic_cast<qCVec3VertexLayer*>(p))
                            p3->m_uFormat = uLayers;
                        if (auto* pS = dynamic_cast<qCSkinningVertexLayer*>(p))
                            pS->m_uFormat = uLayerFormat;
                    }
                    std::string const sFile = _Save(oSaved, bBinary);
                    qCMeshTestHolder oLoaded;
                    // ASSERT stops the test at a failed load, since the checks that follow index
                    // vertices and triangles that would not be there.
                    ASSERT_TRUE(qLoadMeshTestHolder(sFile, oLoaded));
                    qSTriangleMesh const& roRead = oLoaded.m_oMesh;
                    ASSERT_EQ(roRead.GetNbVertices(), 300u);
                    ASSERT_EQ(roRead.GetNbTriangles(), 298u);
                    EXPECT_TRUE(_SameTriangles(roRead, roMesh));
                    EXPECT_EQ(roRead.m_uTriangleSerializationFormat, uTri);
                    // Compact vertices need the count of a compact triangle form: under plain triangles they are written plain.
                    bool const bCompact = uTri != 0 && uVtx != 0;
                    // A compact request under plain triangles must come back as 0. The file has to
                    // state the form really written, or the reader would take plain vertices for
                    // packed records.
                    EXPECT_EQ(roRead.m_uVertexSerializationFormat, bCompact ? uVtx : 0u);
                    for (unsigned int v = 0; v < 300; ++v)
                    {
                        qSVertex const& rA = roMesh.m_vVertices[v];
                        qSVertex const& rB = roRead.m_vVertices[v];
                        if (!bCompact)
                        {
                            // Plain vertices are stored as full floats, so equality is demanded
                            // and the tolerances below are skipped.
                            EXPECT_TRUE(rA == rB) << v;
                            continue;
                        }
                        // Positions span 150 x 1.5 x 100 units over 65534 steps; normals 2 over 65534 (A16B15 a little more).
                        _ExpectNear(rA.m_v3Position, rB.m_v3Position, 150.0f / 65534.0f, "position");
                        // The normal has a looser bound in form 2 because z is not stored there
                        // but rebuilt from x and y. Near z = 0 a small error in those two grows in
                        // the square root.
                        _ExpectNear(rA.m_v3Normal, rB.m_v3Normal, uVtx == 2 ? 1e-3f : 2.0f / 65534.0f, "normal");
                        EXPECT_NEAR(rA.m_v2TexCoord.m_fX, rB.m_v2TexCoord.m_fX, 1.0f / 65534.0f);
                        EXPECT_NEAR(rA.m_v2TexCoord.m_fY, rB.m_v2TexCoord.m_fY, 1.0f / 65534.0f);
                        EXPECT_NEAR(rA.m_cColor.m_fG, rB.m_cColor.m_fG, 1.0f / 255.0f);
                        EXPECT_NEAR(rA.m_cColor.m_fA, rB.m_cColor.m_fA, 1.0f / 255.0f);
                    }
                    ASSERT_EQ(roRead.m_vsBoneNames.GetLength(), 3u);
                    EXPECT_EQ(std::string(roRead.m_vsBoneNames[2].m_sz), "head");
                    ASSERT_EQ(roRead.m_vpVertexLayers.GetLength(), 4u);
                    auto const* pUV = dynamic_cast<qCVec2VertexLayer const*>(roRead.m_vpVertexLayers[0]);
                    auto const* pTangent = dynamic_cast<qCVec3VertexLayer const*>(roRead.m_vpVertexLayers[1]);
                    auto const* pBlind = dynamic_cast<qCVec4VertexLayer const*>(roRead.m_vpVertexLayers[2]);
                    auto const* pSkin = dynamic_cast<qCSkinningVertexLayer const*>(roRead.m_vpVertexLayers[3]);
                    // One null among the four casts fails here, before a pointer is used. It also
                    // fixes the order of the layers, since each cast is tied to one position in
                    // the list.
                    ASSERT_TRUE(pUV && pTangent && pBlind && pSkin);
                    EXPECT_EQ(std::string(pSkin->m_sName.m_sz), "skinning");
                    for (unsigned int v = 0; v < 300; ++v)
                    {
                        float const f = static_cast<float>(v);
                        // The y values run from 0 to -299, so one quantizer step over them is 299
                        // / 65534. The bound of 340 / 65534 leaves some room above that. For plain
                        // layers the tolerance is 0, meaning exact.
                        float const fUV = bCompactLayers ? 340.0f / 65534.0f : 0.0f;
                        EXPECT_NEAR(pUV->m_vtData[v].m_fY, -f, fUV);
                        // These values reach 2.99, so a whole step is just under the 3 / 65534
                        // allowed, while rounding to the nearest code errs by about half a step.
                        EXPECT_NEAR(pTangent->m_vtData[v].m_fY, f * 0.01f, bCompactLayers ? 3.0f / 65534.0f : 0.0f);
                        EXPECT_EQ(pBlind->m_vtData[v].m_fX, f);
                        // Weights are compared exactly even for the compact skinning form, because
                        // that form also carries the full weights after its packed records and the
                        // reader keeps those.
                        EXPECT_TRUE(pSkin->m_vtData[v] == static_cast<qCSkinningVertexLayer const*>(roMesh.m_vpVertexLayers[3])->m_vtData[v]);
                    }
                    // What was read saves again as it was read: plain forms give the
                    // very file, compact ones a file that loads and saves unchanged.
                    std::string const sAgain = _Save(oLoaded, bBinary);
                    // Setting 7 takes this branch too, as does a compact vertex request under
                    // plain triangles. In both cases the first save must already have written the
                    // plain form, or the second file would differ.
                    if (!bCompact && !bCompactLayers)
                    {
                        EXPECT_TRUE(sAgain == sFile);
                    }
                    qCMeshTestHolder oReloaded;
                    ASSERT_TRUE(qLoadMeshTestHolder(sAgain, oReloaded));
                    // After one pass through the quantizers the values must be stable. If a
                    // further load and save moved them again, repeated saving would slowly shift a
                    // mesh.
                    EXPECT_TRUE(_Save(oReloaded, bBinary) == sAgain);
                }
}

TEST(qTriangleMeshSerialize, IndexWidthsAndBitCountsFollowTheVertexCount)
{
    struct qSCase
    {
        unsigned int m_uFormat, m_uVertices, m_uTriangles;
        char const* m_szName;
        unsigned int m_uExpected;   // block bytes for "Tris", the bit count for "BitsCount"
    };
    // Form 1 picks the width from the vertex count, not from the highest index: 255 vertices take
    // 6 x 1 bytes, 256 already take 6 x 2, and 65536 take 6 x 4. Form 2 uses the bits of the
    // highest index: 256 vertices need 8 bits, so 6 x 8 = 48, and 257 need 9, so 54. One vertex
    // needs no bits at all.
    qSCase const aCases[] = {
        {1, 255, 2, "Tris(bin)", 6},   {1, 256, 2, "Tris(bin)", 12},  {1, 65536, 2, "Tris(bin)", 24},
        {2, 0, 0, "BitsCount", 0},     {2, 1, 2, "BitsCount", 0},     {2, 256, 2, "BitsCount", 48},
        {2, 257, 2, "BitsCount", 54},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_szName << " V=" << c.m_uVertices);
        qCMeshTestHolder oSaved;
        qSTriangleMesh& roMesh = oSaved.m_oMesh;
        roMesh.SetVertexCount(c.m_uVertices);
        for (unsigned int t = 0; t < c.m_uTriangles; ++t)
            roMesh.m_vTriangles.Add().Set(0, c.m_uVertices / 2, c.m_uVertices - 1 - t);
        // The format is set after the mesh is filled and before the first save, which reads it.
        roMesh.SetTrianglesSerializationFormat(tTriFormat::EType(c.m_uFormat));
        std::string const sText = _Save(oSaved, false);
        std::string const sValue = _TextValue(sText, c.m_szName);
        if (c.m_uFormat == 1)
            EXPECT_EQ(sValue.size(), 2 * c.m_uExpected + 1) << sValue;   // two letters a byte, then 'z'
        else
        {
            EXPECT_EQ(sValue, std::to_string(c.m_uExpected));
            // With a bit count of 0 the writer leaves the block out altogether, so both sides of
            // this comparison must be true together or false together.
            EXPECT_EQ(_TextValue(sText, "Bytes(bin)") == "<none>", c.m_uExpected == 0);
        }
        for (bool bBinary : {false, true})
        {
            qCMeshTestHolder oLoaded;
            ASSERT_TRUE(qLoadMeshTestHolder(_Save(oSaved, bBinary), oLoaded));
            // Without bits per index a fresh mesh reads no triangle.
            bool const bNoBits = c.m_uFormat == 2 && c.m_uVertices < 2;
            // The bit form stores no triangle count. The reader divides the bits by three times
            // the index width, which for 257 vertices is 54 / 27 = 2. With a width of 0 there is
            // nothing to divide by.
            EXPECT_EQ(oLoaded.m_oMesh.GetNbTriangles(), bNoBits ? 0u : c.m_uTriangles);
            if (!bNoBits)
            {
                EXPECT_TRUE(_SameTriangles(oLoaded.m_oMesh, roMesh));
            }
        }
    }
    // A mesh that already holds triangles keeps their count (all on vertex 0).
    qCMeshTestHolder oOne;
    oOne.m_oMesh.SetVertexCount(1);
    oOne.m_oMesh.m_vTriangles.Add().Set(0, 0, 0);
    oOne.m_oMesh.m_vTriangles.Add().Set(0, 0, 0);
    oOne.m_oMesh.SetTrianglesSerializationFormat(tTriFormat::MinimumBits);
    std::string const sFile = _Save(oOne, true);
    qCMeshTestHolder oInto;
    // The target is sized before the load, because a bit count of 0 cannot tell how many triangles
    // there were. The reader leaves the existing count alone, so 2 stays 2 where a fresh mesh
    // would stay at 0.
    oInto.m_oMesh.m_vTriangles.SetLength(2, true);
    ASSERT_TRUE(qLoadMeshTestHolder(sFile, oInto));
    EXPECT_EQ(oInto.m_oMesh.GetNbTriangles(), 2u);
}

TEST(qTriangleMeshSerialize, OlderVersionsRead)
{
    // One triangle in the old plain form: the count 1, then the indices 0, 1 and 2 as full
    // integers.
    auto const fTriangle = [](qISerializer& s) { return _U32(s, 1) && _U32(s, 0) && _U32(s, 1) && _U32(s, 2); };
    // The vertex body shared by versions 0 and 1. Here bone influences, binormal and tangent sit
    // inside the vertex itself, where later versions keep them in layers. The vertex number f is
    // planted in several fields so that a field read from the wrong place shows up in the checks.
    auto const fLegacyVertices = [](qISerializer& s) {
        if (!_U32(s, 3))
            return false;
        for (unsigned int v = 0; v < 3; ++v)
        {
            float const f = static_cast<float>(v);
            // Position (f, 1, 2), normal (0, 1, 0) and texture coordinate (0.5, f). Vertex 2
            // therefore has position x = 2 and texture y = 2.
            if (!_Vec(s, {f, 1.0f, 2.0f, 0.0f, 1.0f, 0.0f, 0.5f, f}))
                return false;
            // Four influences, each a bone byte followed by its weight. The first names bone v
            // with full weight and the rest are zero, so vertex 2 must end up with bone index 2 in
            // slot 0.
            for (unsigned int k = 0; k < 4; ++k)
                if (!_U8(s, static_cast<unsigned char>(k == 0 ? v : 0)) || !_F32(s, k == 0 ? 1.0f : 0.0f))
                    return false;
            if (!_Vec(s, {0.0f, 0.0f, f, f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f, 1.0f}))   // binormal, tangent, colour
                return false;
        }
        return true;
    };
    struct qSCase
    {
        unsigned int m_uVersion;
        bool m_bBones;
        char const* m_szLayers;   // the layers expected, in order
    };
    // Versions 0 and 1 get the same vertex data but give different layers. Version 0 drops the
    // extra fields, version 1 turns them into layers, and the skinning layer appears only if the
    // mesh has bones. Version 2 has no such fields in its vertices, so no layer is made even with
    // a bone present.
    for (qSCase const& c : {qSCase{0, true, ""}, qSCase{1, true, "skinning tangent binormal "},
                            qSCase{1, false, "tangent binormal "}, qSCase{2, true, ""}})
        for (bool bBinary : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << c.m_uVersion << " bones " << c.m_bBones << " binary " << bBinary);
            qCMeshTestHolder oWriter;
            // Capturing by reference works because the writer is saved within this same pass of
            // the loop, while c and the helper lambdas are still alive.
            _Write(oWriter, [&](qISerializer& s) {
                if (!_U32(s, c.m_uVersion) || !fTriangle(s))
                    return false;
                // A version 2 vertex is 12 floats: position, normal, texture coordinate and
                // colour. The three rows match the legacy ones in the fields checked below, so one
                // set of checks serves all versions.
                bool const bVertices = c.m_uVersion == 2 ? _U32(s, 3) && _Vec(s, {0, 1, 2, 0, 1, 0, 0.5f, 0, 1, 0.5f, 0.25f, 1})
                                                              && _Vec(s, {1, 1, 2, 0, 1, 0, 0.5f, 1, 1, 0.5f, 0.25f, 1})
                                                              && _Vec(s, {2, 1, 2, 0, 1, 0, 0.5f, 2, 1, 0.5f, 0.25f, 1})
                                                        : fLegacyVertices(s);
                // The tail is the bone count, the bone names, one more string and, from version 2
                // on, a layer count. Writing that count for an older version would leave data the
                // old form does not have.
                return bVertices && _U32(s, c.m_bBones ? 1 : 0) && (!c.m_bBones || _Str(s, "root")) && _Str(s, "")
                    && (c.m_uVersion < 2 || _U32(s, 0));
            });
            qCMeshTestHolder oLoaded;
            ASSERT_TRUE(qLoadMeshTestHolder(_Save(oWriter, bBinary), oLoaded));
            qSTriangleMesh const& roMesh = oLoaded.m_oMesh;
            ASSERT_EQ(roMesh.GetNbVertices(), 3u);
            ASSERT_EQ(roMesh.GetNbTriangles(), 1u);
            EXPECT_EQ(roMesh.m_vVertices[2].m_v3Position.m_fX, 2.0f);
            EXPECT_EQ(roMesh.m_vVertices[2].m_v2TexCoord.m_fY, 2.0f);
            EXPECT_EQ(roMesh.m_vVertices[2].m_cColor.m_fB, 0.25f);
            std::string sLayers;
            for (qIVertexLayer const* p : roMesh.m_vpVertexLayers)
                sLayers += std::string(p->m_sName.m_sz) + " ";
            // Comparing the joined names checks number, order and naming of the layers at once.
            // The casts below can therefore skip absent layers without hiding a lost one.
            EXPECT_EQ(sLayers, c.m_szLayers);
            if (auto const* pTangent = dynamic_cast<qCVec3VertexLayer const*>(roMesh.FindVeryexLayer("tangent")))
            {
                EXPECT_EQ(pTangent->m_vtData[2].m_fX, 2.0f);
            }
            if (auto const* pSkin = dynamic_cast<qCSkinningVertexLayer const*>(roMesh.FindVeryexLayer("skinning")))
            {
                EXPECT_EQ(pSkin->m_vtData[2].m_auIndices[0], 2u);
            }
        }
}

TEST(qTriangleMeshSerialize, InstancesStoreEachMeshOnce)
{
    for (bool bBinary : {false, true})
    {
        qCMeshTestHolder oSaved;
        oSaved.m_bInstances = true;
        qCMatrix4 mShifted = qCMatrix4::Identity;
        // One changed element is enough to tell the second instance's transform from the identity
        // of the first.
        mShifted.m_af[3][0] = 5.0f;
        // Adds the mesh to the list and an instance of it as well, and the set owns the entry
        // behind the returned pointer. AddMesh below adds only an instance, which makes one mesh
        // and two instances.
        qSTriangleMesh* const pMesh = oSaved.m_oInstances.AddNewMesh(qCMatrix4::Identity);
        qFillSampleMesh(*pMesh, 4);
        oSaved.m_oInstances.AddMesh(pMesh, mShifted);
        qCMeshTestHolder oLoaded;
        // The loading holder must be told that it expects a set before the load, to match the flag
        // at the start of the stream.
        oLoaded.m_bInstances = true;
        ASSERT_TRUE(qLoadMeshTestHolder(_Save(oSaved, bBinary), oLoaded));
        ASSERT_EQ(oLoaded.m_oInstances.m_vpMeshes.GetLength(), 1u);
        ASSERT_EQ(oLoaded.m_oInstances.m_vInstances.GetLength(), 2u);
        // Pointer equality shows that the stored index was turned back into the shared mesh, not
        // into a second copy with equal contents.
        EXPECT_EQ(oLoaded.m_oInstances.m_vInstances[0].m_pMesh, oLoaded.m_oInstances.m_vpMeshes[0]);
        EXPECT_EQ(oLoaded.m_oInstances.m_vInstances[1].m_pMesh, oLoaded.m_oInstances.m_vpMeshes[0]);
        EXPECT_EQ(oLoaded.m_oInstances.m_vInstances[1].m_mTransform.m_af[3][0], 5.0f);
        EXPECT_EQ(oLoaded.m_oInstances.m_vpMeshes[0]->GetNbTriangles(), 2u);
    }
    // An instance of a mesh past the list is refused, leaving no mesh.
    qCMeshTestHolder oBad;
    oBad.m_fWrite = [](qISerializer& s) {
        // The stream lists zero meshes and then one instance naming mesh 0. With an empty list
        // even index 0 lies past the end. The flag is true here, so _Write, which writes false,
        // cannot be used.
        bool b = true;
        return s.Serialize(b, "") && _U32(s, 1) && _U32(s, 0) && _U32(s, 1) && _U32(s, 0) && qCMatrix4(qCMatrix4::Identity).Serialize(s, "");
    };
    qCMeshTestHolder oLoaded;
    oLoaded.m_bInstances = true;
    EXPECT_FALSE(qLoadMeshTestHolder(SaveBinary(oBad), oLoaded));
    EXPECT_EQ(oLoaded.m_oInstances.m_vpMeshes.GetLength(), 0u);
    EXPECT_EQ(oLoaded.m_oInstances.m_vInstances.GetLength(), 0u);
}

TEST(qTriangleMeshSerialize, MalformedStreamsAreRefusedLeavingAnEmptyMesh)
{
    // Version 3, SmallestInteger triangles over V vertices, then plain vertices.
    auto const fHeader = [](qISerializer& s, unsigned int a_uVertices) { return _U32(s, 3) && _U8(s, 1) && _U32(s, a_uVertices); };
    // A valid ending for the cases below: plain vertices with their own count, no bones, a string
    // and no layers. With the rest of the stream in order, the refusal has to come from the one
    // planted error.
    auto const fPlainTail = [](qISerializer& s, unsigned int a_uVertices) {
        if (!_U8(s, 0) || !_U32(s, a_uVertices))
            return false;
        for (unsigned int v = 0; v < a_uVertices; ++v)
            if (!_Vec(s, {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}))
                return false;
        return _U32(s, 0) && _Str(s, "") && _U32(s, 0);
    };
    struct qSCase
    {
        char const* m_szWhat;
        std::function<bool(qISerializer&)> m_fBody;
    };
    qSCase const aCases[] = {
        {"version 4", [](qISerializer& s) { return _U32(s, 4); }},
        {"an index past the vertices",
         [&](qISerializer& s) {
             // Three vertices allow the indices 0 to 2, so 3 is the first value out of range. The
             // block has the right size of 3 bytes, which leaves the index itself as the only
             // thing to refuse.
             unsigned char ab[3] = {0, 1, 3};
             return fHeader(s, 3) && _U32(s, 1) && s.Serialize(static_cast<void*>(ab), 3, "Tris") && fPlainTail(s, 3);
         }},
        {"a short index block",
         [&](qISerializer& s) {
             // One triangle over 3 vertices takes 3 one-byte indices, but the block holds 2. Both
             // indices present are in range, so only the length is at odds with the count.
             unsigned char ab[2] = {0, 1};
             return fHeader(s, 3) && _U32(s, 1) && s.Serialize(static_cast<void*>(ab), 2, "Tris") && fPlainTail(s, 3);
         }},
        {"a bit count that is no whole triangle",
         [&](qISerializer& s) {
             // Three vertices need 2 bits per index and 6 per triangle, so 5 bits cannot be split
             // into triangles. One byte is the right block size for 5 bits, which keeps the block
             // length out of the question.
             unsigned char ab[1] = {0};
             return _U32(s, 3) && _U8(s, 2) && _U32(s, 3) && _U32(s, 5) && s.Serialize(static_cast<void*>(ab), 1, "Bytes")
                 && fPlainTail(s, 3);
         }},
        {"a quantizer with an infinite bound",
         [&](qISerializer& s) {
             // The array has one element because C++ has no empty arrays, and the length 0 passed
             // below is what counts. With no triangles and no vertices, the first axis of the
             // position quantizer is reached at once, with minus infinity as its minimum.
             unsigned char ab[1] = {0};
             return fHeader(s, 0) && _U32(s, 0) && s.Serialize(static_cast<void*>(ab), 0, "Tris") && _U8(s, 1) && _U8(s, 0)
                 && _U8(s, 0) && _F32(s, -INFINITY) && _F32(s, 1.0f) && _U32(s, 65534);
         }},
        {"compact vertices under plain triangles", [](qISerializer& s) { return _U32(s, 3) && _U8(s, 0) && _U32(s, 0) && _U8(s, 1); }},
        {"a layer entry that is no vertex layer",
         [&](qISerializer& s) {
             // Static storage keeps the object alive after this body returns, so the pointer
             // handed to the serializer stays valid for the rest of the save. The holder is
             // serializable but does not derive from the vertex layer class, which is what the
             // reader must notice.
             static qCMeshTestHolder s_oOther;
             qISerializable* p = &s_oOther;
             return _U32(s, 2) && _U32(s, 0) && _U32(s, 0) && _U32(s, 0) && _Str(s, "") && _U32(s, 1)
                 && s.Serialize(p, "Vector[0]");
         }},
        {"a vector count beyond the input", [](qISerializer& s) { return _U32(s, 2) && _U32(s, 900000); }},
    };
    for (qSCase const& c : aCases)
        for (bool bBinary : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.m_szWhat << (bBinary ? " binary" : " text"));
            qCMeshTestHolder oWriter;
            _Write(oWriter, c.m_fBody);
            std::string const sFile = _Save(oWriter, bBinary);
            qCMeshTestHolder oLoaded;
            // The target is filled beforehand so that the zero counts below prove that a refused
            // load clears old contents. On a fresh holder they would hold without any clearing.
            qFillSampleMesh(oLoaded.m_oMesh, 5);
            EXPECT_FALSE(qLoadMeshTestHolder(sFile, oLoaded));
            EXPECT_EQ(oLoaded.m_oMesh.GetNbVertices(), 0u);
            EXPECT_EQ(oLoaded.m_oMesh.GetNbTriangles(), 0u);
            EXPECT_EQ(oLoaded.m_oMesh.m_vpVertexLayers.GetLength(), 0u);
        }
}

TEST(qTriangleMeshSerialize, LayersFollowTheMeshAndRefuseOverlongRecords)
{
    // A layer stored with two elements under a three-vertex mesh gets three.
    qCMeshTestHolder oSaved;
    qFillSampleMesh(oSaved.m_oMesh, 3);
    // Only the 4-vector layer is shortened. The cast relies on the sample's layer order, which the
    // round-trip test checks: 2-vector, 3-vector, 4-vector, skinning.
    static_cast<qCVec4VertexLayer*>(oSaved.m_oMesh.m_vpVertexLayers[2])->m_vtData.SetLength(2, true);
    for (bool bBinary : {false, true})
    {
        qCMeshTestHolder oLoaded;
        ASSERT_TRUE(qLoadMeshTestHolder(_Save(oSaved, bBinary), oLoaded));
        for (qIVertexLayer const* p : oLoaded.m_oMesh.m_vpVertexLayers)
            EXPECT_EQ(p->GetDataCount(), 3u) << p->m_sName.m_sz;
    }

    // A "Smallest" record claiming five influences is refused.
    qFillSampleMesh(oSaved.m_oMesh, 3);
    auto* const pSkin = static_cast<qCSkinningVertexLayer*>(oSaved.m_oMesh.m_vpVertexLayers[3]);
    pSkin->m_uFormat = 1;
    std::string const sGood = SaveText(oSaved);
    // Form 2 over three vertices: the third record (two influences) counts them first.
    size_t const uForm = sGood.find("uc|=2\nuc|u8BoneIndex=1\n");
    // Stops here if the pattern is absent, since replace would throw on npos. The pattern needs a
    // 2 directly followed by a bone index, so the form byte, which is followed by a count, does
    // not match.
    ASSERT_NE(uForm, std::string::npos);
    qCMeshTestHolder oLoaded;
    // The unedited text must load first. Only then does the refusal further down point to the
    // changed digit and not to some other part of the file.
    ASSERT_TRUE(qLoadMeshTestHolder(sGood, oLoaded));
    std::string sBad = sGood;
    // Old and new text are both 5 characters long, so nothing else in the file moves. A record has
    // room for four influences, and 5 is the first count beyond that.
    sBad.replace(uForm, 5, "uc|=5");
    qCMeshTestHolder oRefused;
    EXPECT_FALSE(qLoadMeshTestHolder(sBad, oRefused));   // the layers are read first: the mesh is never reached
}

namespace
{
// A byte block as the text files hold it: two letters a..p per byte, low half first, then 'z'.
std::string _Letters(std::vector<unsigned char> const& a_vBytes)
{
    std::string s;
    for (unsigned char u : a_vBytes)
    {
        // Each half byte becomes one letter from 'a' on. The bytes 2, 0, 1 give "ca", "aa", "ba",
        // and with the end mark the block reads "caaabaz".
        s += static_cast<char>('a' + (u & 15));
        s += static_cast<char>('a' + (u >> 4));
    }
    return s + "z";
}

void _Put16(std::vector<unsigned char>& a_rv, size_t a_uOffset, unsigned int a_u)
{
    // Low byte first. The code 300 is 0x012C and is stored as 0x2C, 0x01. The cast drops the
    // higher bits, so values are expected to fit 16 bits.
    a_rv[a_uOffset] = static_cast<unsigned char>(a_u);
    a_rv[a_uOffset + 1] = static_cast<unsigned char>(a_u >> 8);
}

// One compact vertex's codes: position, normal (three codes, or the two
// A16B15 words), texture coordinate, colour bytes.
struct qSCodes
{
    // These are raw codes, not floats. For the A16B15 form only the first two normal entries are
    // used, and the third stays 0 when it is left out of the initializer.
    unsigned int m_auPosition[3], m_auNormal[3], m_auTexCoord[2];
    unsigned char m_auColor[4];
};

// The records as the format's table lays them out: format 1 colour at 0,
// position at 4, normal at 10, texture coordinate at 16 (20 bytes); format 2
// position at 0, normal words at 6, texture coordinate at 10, colour at 14 (18 bytes).
std::vector<unsigned char> _Records(std::vector<qSCodes> const& a_vCodes, bool a_bFormat2)
{
    // The two bytes saved per record come from the normal, which shrinks from three words to two.
    // The remaining fields keep their size and only change place.
    size_t const uStride = a_bFormat2 ? 18 : 20;
    std::vector<unsigned char> v(uStride * a_vCodes.size());
    for (size_t i = 0; i < a_vCodes.size(); ++i)
    {
        qSCodes const& c = a_vCodes[i];
        size_t const o = i * uStride;
        size_t const uPosition = a_bFormat2 ? 0 : 4, uNormal = a_bFormat2 ? 6 : 10, uTexCoord = a_bFormat2 ? 10 : 16,
                     uColor = a_bFormat2 ? 14 : 0;
        for (unsigned int a = 0; a < 3; ++a)
            _Put16(v, o + uPosition + 2 * a, c.m_auPosition[a]);
        for (unsigned int a = 0; a < (a_bFormat2 ? 2u : 3u); ++a)
            _Put16(v, o + uNormal + 2 * a, c.m_auNormal[a]);
        _Put16(v, o + uTexCoord, c.m_auTexCoord[0]);
        _Put16(v, o + uTexCoord + 2, c.m_auTexCoord[1]);
        for (unsigned int k = 0; k < 4; ++k)
            v[o + uColor + k] = c.m_auColor[k];
    }
    return v;
}

// Quantizer lines: u8 version 0, then per axis u8 0, minimum, maximum, top.
std::string _QuantizerLines(std::initializer_list<std::pair<char const*, char const*>> a_lRanges)
{
    // The bounds come in as text and are written as given, so the reader's own number parsing is
    // tested too. A position needs three ranges and a texture coordinate two, with no axis count
    // stored.
    std::string s = "uc|=0\n";
    for (auto const& r : a_lRanges)
        s += std::string("uc|=0\nf|=") + r.first + "\nf|=" + r.second + "\nu|=65534\n";
    return s;
}

void _ExpectColor(qCColor const& a_c, unsigned char const (&a_au)[4], unsigned int a_uVertex)
{
    EXPECT_FLOAT_EQ(a_c.m_fR, a_au[0] / 255.0f) << a_uVertex;
    EXPECT_FLOAT_EQ(a_c.m_fG, a_au[1] / 255.0f) << a_uVertex;
    EXPECT_FLOAT_EQ(a_c.m_fB, a_au[2] / 255.0f) << a_uVertex;
    EXPECT_FLOAT_EQ(a_c.m_fA, a_au[3] / 255.0f) << a_uVertex;
}
} // namespace

TEST(qTriangleMeshSerialize, HandWrittenStreamsReadFieldByField)
{
    // Ranges with steps of whole units, so that a code reads back exactly:
    // x = code, y = 10 + 2 code, z = code - 65534; u = code, v = 1000 + code.
    std::string const sPositions = _QuantizerLines({{"0", "65534"}, {"10", "131078"}, {"-65534", "0"}});
    std::string const sTexCoords = _QuantizerLines({{"0", "65534"}, {"1000", "66534"}});
    // Computes the expected position from the codes independently of the reader. Code 200 on y
    // gives 10 + 2 x 200 = 410, and code 300 on z gives -65234.
    auto const fPosition = [](qSCodes const& c) {
        return qCVec3(float(c.m_auPosition[0]), 10.0f + 2.0f * float(c.m_auPosition[1]), float(c.m_auPosition[2]) - 65534.0f);
    };
    auto const fTexCoord = [](qSCodes const& c) { return qCVec2(float(c.m_auTexCoord[0]), 1000.0f + float(c.m_auTexCoord[1])); };

    // ---- version 3: "SmallestInteger" triangles, vertex format 1, bones, one layer of each class.
    std::vector<qSCodes> const vCodes1 = {
        {{1, 2, 3}, {0, 65534, 32767}, {5, 6}, {10, 20, 30, 40}},
        {{100, 200, 300}, {65534, 0, 0}, {7, 8}, {50, 60, 70, 80}},
        {{65534, 0, 65534}, {32767, 0, 65534}, {65534, 0}, {255, 0, 128, 1}},
    };
    // Three elements with two 16-bit codes each make 12 bytes.
    std::vector<unsigned char> vUV(12);
    for (unsigned int a = 0; a < 6; ++a)
        _Put16(vUV, 2 * a, 100 * (a + 1));   // x codes 100, 300, 500; y codes 200, 400, 600
    // The text is written out in full so that the reader is checked against fixed input and not
    // against this program's own writer. A "C" number in an object line refers to the class table,
    // and the four layers stand before the holder, which names them by "&0" to "&3". The counts in
    // the header must match what follows.
    std::string const sFile = std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=7\n")
        + "*Class0=qCMeshTestHolder[910950](1.0)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
        + "*Class2=qCVec2VertexLayer[222193080](1.1)<[222192790]\n*Class3=qIVertexLayer[222192790](1.0)<[1941868]\n"
        + "*Class4=qCVec3VertexLayer[222532171](1.1)<[222192790]\n*Class5=qCVec4VertexLayer[222192923](1.0)<[222192790]\n"
        + "*Class6=qCSkinningVertexLayer[222265247](1.1)<[222192790]\n"
        + "*Objects=4\n*SingleObject0=C2\n*SingleObject1=C4\n*SingleObject2=C5\n*SingleObject3=C6\n"
        // "uv1": format 1 (L16), three elements, x in [0, 65534], y in [-65534, 0].
        + "SingleObject0=C2\n{\ns|=uv1\nuc|=1\nu|=3\n" + _QuantizerLines({{"0", "65534"}, {"-65534", "0"}})
        + "Buff(bin)=" + _Letters(vUV) + "\n}\n"
        // "tangent": format 0, the plain vector.
        + "SingleObject1=C4\n{\ns|=tangent\nuc|=0\nu|Vector.Length=3\n"
        + "f|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\nf|=7\nf|=8\nf|=9\n}\n"
        + "SingleObject2=C5\n{\ns|=blind0\nu|Vector.Length=3\n"
        + "f|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\nf|=7\nf|=8\nf|=9\nf|=10\nf|=11\nf|=12\n}\n"
        // "skinning": "Smallest", three records of form 2 (consumed), then the vector that is kept.
        + "SingleObject3=C6\n{\ns|=skinning\nuc|=1\nu|=3\nuc|=2\n"
        + "uc|=1\nuc|u8BoneIndex=1\n"
        + "uc|=2\nuc|u8BoneIndex=0\nuc|u8BoneIndex=1\nu|u16Weight=49151\n"
        + "uc|=0\n"
        + "u|Vector.Length=3\n"
        + "uc|=1\nf|=1\nuc|=0\nf|=0\nuc|=0\nf|=0\nuc|=0\nf|=0\n"
        + "uc|=0\nf|=0.75\nuc|=1\nf|=0.25\nuc|=0\nf|=0\nuc|=0\nf|=0\n"
        + "uc|=3\nf|=0.5\nuc|=4\nf|=0.25\nuc|=5\nf|=0.125\nuc|=6\nf|=0.125\n}\n"
        + "Object=C0\n{\nb|=0\n"
        + "u|=3\nuc|=1\nu|=3\nu|=1\nTris(bin)=" + _Letters({2, 0, 1}) + "\n"
        + "uc|=1\n" + sPositions + sTexCoords + "Tris(bin)=" + _Letters(_Records(vCodes1, false)) + "\n"
        + "u|Vector.Length=2\ns|Vector[0]=hip\ns|Vector[1]=knee\ns|=\n"
        + "u|Vector.Length=4\nVector[0]=&0\nVector[1]=&1\nVector[2]=&2\nVector[3]=&3\n}\n";
    qCMeshTestHolder oLoaded;
    ASSERT_TRUE(qLoadMeshTestHolder(sFile, oLoaded));
    qSTriangleMesh const& roMesh = oLoaded.m_oMesh;
    EXPECT_EQ(roMesh.m_uTriangleSerializationFormat, 1u);
    EXPECT_EQ(roMesh.m_uVertexSerializationFormat, 1u);
    ASSERT_EQ(roMesh.GetNbTriangles(), 1u);
    EXPECT_EQ(roMesh.m_vTriangles[0], (qSTriangle{{2, 0, 1}}));
    ASSERT_EQ(roMesh.GetNbVertices(), 3u);
    // The expected normals follow from code / 32767 - 1, so 0 gives -1, 32767 gives 0 and 65534
    // gives 1. They are not of unit length: the reader must return the components as stored,
    // without normalizing.
    qCVec3 const av3Normals[3] = {{-1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, -1.0f}, {0.0f, -1.0f, 1.0f}};
    for (unsigned int v = 0; v < 3; ++v)
    {
        qSVertex const& rV = roMesh.m_vVertices[v];
        EXPECT_EQ(rV.m_v3Position, fPosition(vCodes1[v])) << v;
        _ExpectNear(rV.m_v3Normal, av3Normals[v], 1e-4f, "normal");
        EXPECT_EQ(rV.m_v2TexCoord, fTexCoord(vCodes1[v])) << v;
        _ExpectColor(rV.m_cColor, vCodes1[v].m_auColor, v);
    }
    ASSERT_EQ(roMesh.m_vsBoneNames.GetLength(), 2u);
    EXPECT_EQ(std::string(roMesh.m_vsBoneNames[1].m_sz), "knee");
    ASSERT_EQ(roMesh.m_vpVertexLayers.GetLength(), 4u);
    auto const* pUV = dynamic_cast<qCVec2VertexLayer const*>(roMesh.m_vpVertexLayers[0]);
    auto const* pTangent = dynamic_cast<qCVec3VertexLayer const*>(roMesh.m_vpVertexLayers[1]);
    auto const* pBlind = dynamic_cast<qCVec4VertexLayer const*>(roMesh.m_vpVertexLayers[2]);
    auto const* pSkin = dynamic_cast<qCSkinningVertexLayer const*>(roMesh.m_vpVertexLayers[3]);
    ASSERT_TRUE(pUV && pTangent && pBlind && pSkin);
    EXPECT_EQ(std::string(pUV->m_sName.m_sz), "uv1");
    EXPECT_EQ(pUV->m_uFormat, 1u);
    // The codes 100 and 200 map to x = 100 and y = 200 - 65534, which shows that the axes use
    // separate ranges.
    EXPECT_EQ(pUV->m_vtData[0], qCVec2(100.0f, 200.0f - 65534.0f));
    EXPECT_EQ(pUV->m_vtData[2], qCVec2(500.0f, 600.0f - 65534.0f));
    EXPECT_EQ(pTangent->m_vtData[1], qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(pBlind->m_vtData[2], qCVec4(9.0f, 10.0f, 11.0f, 12.0f));
    EXPECT_EQ(pSkin->m_uFormat, 1u);
    // The packed record for this vertex holds no influence, while the vector after it holds four.
    // Finding bones 3 to 6 here proves that the vector is the source kept.
    qSSkinningWeights const& rW = pSkin->m_vtData[2];
    for (unsigned int k = 0; k < 4; ++k)
        EXPECT_EQ(rW.m_auIndices[k], 3 + k) << k;
    EXPECT_EQ(rW.m_afWeights[0], 0.5f);
    EXPECT_EQ(rW.m_afWeights[1], 0.25f);
    EXPECT_EQ(pSkin->m_vtData[1].m_afWeights[0], 0.75f);

    // ---- version 3: "MinimumBits" triangles over five vertices (3 bits each), vertex format 2.
    // Indices 4 1 3, 0 2 4 at bits 0, 3, 6, 9, 12, 15: 0x220CC.
    // A16B15 words: component A = y (SignedNorm16), B = x (SignedNorm15), the sign bit of z.
    std::vector<qSCodes> const vCodes2 = {
        {{1, 2, 3}, {65534, 16383}, {5, 6}, {10, 20, 30, 40}},
        {{4, 5, 6}, {32767, 32766}, {7, 8}, {50, 60, 70, 80}},
        {{7, 8, 9}, {32767, 16383 | 0x8000}, {9, 10}, {90, 100, 110, 120}},
        {{10, 11, 12}, {0, 16383}, {11, 12}, {130, 140, 150, 160}},
        {{13, 14, 15}, {32767, 0}, {13, 14}, {170, 180, 190, 200}},
    };
    // x comes from code / 16383 - 1, y from code / 32767 - 1, and z is the root of what remains to
    // unit length. The third vertex has x = y = 0 with the top bit set, so z must be -1 and not 1.
    qCVec3 const av3Normals2[5] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
    qCMeshTestHolder oWriter;
    _Write(oWriter, [&](qISerializer& s) {
        // The 18 bits fill the bytes from the low end, so 0x220CC becomes CC, 20, 02. The upper
        // six bits of the last byte are unused.
        unsigned char abBits[3] = {0xCC, 0x20, 0x02};
        std::vector<unsigned char> vRecords = _Records(vCodes2, true);
        auto const fQuantizer = [&](std::initializer_list<std::pair<float, float>> a_l) {
            bool b = _U8(s, 0);
            for (auto const& r : a_l)
                b = b && _U8(s, 0) && _F32(s, r.first) && _F32(s, r.second) && _U32(s, 65534);
            return b;
        };
        // The vertex count 5 stands before the bit count 18 because it gives the index width of 3
        // bits, and 18 / 9 = 2 triangles. The packed vertices carry no count of their own and rely
        // on that same 5, giving a block of 5 x 18 = 90 bytes.
        return _U32(s, 3) && _U8(s, 2) && _U32(s, 5) && _U32(s, 18) && s.Serialize(static_cast<void*>(abBits), 3, "Bytes")
            && _U8(s, 2) && fQuantizer({{0.0f, 65534.0f}, {10.0f, 131078.0f}, {-65534.0f, 0.0f}})
            && _U8(s, 0) && _U8(s, 1) && _U8(s, 0)   // normal quantizer: version, A, B
            && fQuantizer({{0.0f, 65534.0f}, {1000.0f, 66534.0f}})
            && s.Serialize(static_cast<void*>(vRecords.data()), static_cast<unsigned int>(vRecords.size()), "Tris")
            && _U32(s, 0) && _Str(s, "") && _U32(s, 0);
    });
    // The writer runs again for each file kind, so the body builds its buffers anew on every call.
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCMeshTestHolder oBits;
        ASSERT_TRUE(qLoadMeshTestHolder(_Save(oWriter, bBinary), oBits));
        qSTriangleMesh const& roBits = oBits.m_oMesh;
        EXPECT_EQ(roBits.m_uTriangleSerializationFormat, 2u);
        EXPECT_EQ(roBits.m_uVertexSerializationFormat, 2u);
        ASSERT_EQ(roBits.GetNbTriangles(), 2u);
        EXPECT_EQ(roBits.m_vTriangles[0], (qSTriangle{{4, 1, 3}}));
        EXPECT_EQ(roBits.m_vTriangles[1], (qSTriangle{{0, 2, 4}}));
        ASSERT_EQ(roBits.GetNbVertices(), 5u);
        for (unsigned int v = 0; v < 5; ++v)
        {
            qSVertex const& rV = roBits.m_vVertices[v];
            EXPECT_EQ(rV.m_v3Position, fPosition(vCodes2[v])) << v;
            _ExpectNear(rV.m_v3Normal, av3Normals2[v], 1e-4f, "A16B15 normal");
            EXPECT_EQ(rV.m_v2TexCoord, fTexCoord(vCodes2[v])) << v;
            _ExpectColor(rV.m_cColor, vCodes2[v].m_auColor, v);
        }
    }

    // ---- an instance set: two meshes, two instances naming them in the other order.
    qCMeshTestHolder oSet;
    oSet.m_fWrite = [](qISerializer& s) {
        bool b = true;
        auto const fMesh = [&](unsigned int a_uVertices) {   // version 2: plain vectors, no layer
            // No triangles, then vertices with their own count. The two meshes differ in vertex
            // count, 1 and 3, so a swapped pair would be noticed.
            bool bOk = _U32(s, 2) && _U32(s, 0) && _U32(s, a_uVertices);
            for (unsigned int v = 0; v < a_uVertices; ++v)
                bOk = bOk && _Vec(s, {float(v), 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1});
            return bOk && _U32(s, 0) && _Str(s, "") && _U32(s, 0);
        };
        qCMatrix4 mA = qCMatrix4::Identity, mB = qCMatrix4::Identity;
        // The two matrices differ from the identity in different elements, so the checks also
        // catch transforms attached to the wrong instance or read with rows and columns exchanged.
        mA.m_af[3][0] = 5.0f;
        mB.m_af[0][1] = 2.0f;
        // All meshes come before the instances, so an index can be resolved as soon as it is read.
        // The first instance names mesh 1 and the second mesh 0, which a reader that simply paired
        // them in order would get wrong.
        return s.Serialize(b, "") && _U32(s, 1) && _U32(s, 2) && fMesh(1) && fMesh(3) && _U32(s, 2) && _U32(s, 1)
            && mA.Serialize(s, "") && _U32(s, 0) && mB.Serialize(s, "");
    };
    qCMeshTestHolder oSetLoaded;
    oSetLoaded.m_bInstances = true;
    ASSERT_TRUE(qLoadMeshTestHolder(SaveBinary(oSet), oSetLoaded));
    qCTriangleMeshInstances const& roSet = oSetLoaded.m_oInstances;
    ASSERT_EQ(roSet.m_vpMeshes.GetLength(), 2u);
    EXPECT_EQ(roSet.m_vpMeshes[1]->GetNbVertices(), 3u);
    ASSERT_EQ(roSet.m_vInstances.GetLength(), 2u);
    EXPECT_EQ(roSet.m_vInstances[0].m_pMesh, roSet.m_vpMeshes[1]);
    EXPECT_EQ(roSet.m_vInstances[0].m_mTransform.m_af[3][0], 5.0f);
    EXPECT_EQ(roSet.m_vInstances[1].m_pMesh, roSet.m_vpMeshes[0]);
    EXPECT_EQ(roSet.m_vInstances[1].m_mTransform.m_af[0][1], 2.0f);
}

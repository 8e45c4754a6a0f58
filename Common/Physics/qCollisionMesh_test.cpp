// The collision mesh: stored form (empty, every kind in order, unknown ids,
// refused counts and cut data), bounds, default box, install with and without
// a module, memory estimate and dump text.
#include <gtest/gtest.h>

#include <string>

#include "Common/Physics/qCollisionMesh.h"
#include "Common/Physics/qPhysics_testutil.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Gives each shape a matrix of its own, so that a mix-up between shapes shows after loading. For 2
// the last row is (2, 4, -2).
qCMatrix4 CollisionTestMatrix(float a_f)
{
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRotation(qCVec3(0.0f, a_f, 0.0f));
    m.SetRow(3, qCVec3(a_f, 2.0f * a_f, -a_f));
    return m;
}

// Box, sphere, cylinder, triangle mesh: in this order in the list.
void CollisionTestFill(qCCollisionMesh& a_ro)
{
    qC3dShapeList& r = a_ro.m_oShapes;
    r.AddBox(CollisionTestMatrix(1.0f), qCBox3(qCVec3(-1.0f, -2.0f, -3.0f), qCVec3(1.0f, 2.0f, 3.0f)));
    // A new shape goes to the front of the list, so each one is moved to the end right after it is
    // added. Without these moves the order would be mesh, cylinder, sphere, box.
    r.MoveLast(*r.GetFirst());
    qCSphere3dShape* const pSphere = r.AddSphere();
    pSphere->m_m4Local = CollisionTestMatrix(2.0f);
    pSphere->m_oSphere = qCSphere(qCVec3(0.5f, 0.25f, 0.0f), 2.0f);
    r.MoveLast(*pSphere);
    qCCylinder3dShape* const pCylinder = r.AddCylinder();
    pCylinder->m_m4Local = CollisionTestMatrix(3.0f);
    pCylinder->m_oCylinder.m_fRadius = 1.5f;
    pCylinder->m_oCylinder.m_fTop = 1.0f;
    pCylinder->m_oCylinder.m_fBottom = -0.5f;
    r.MoveLast(*pCylinder);
    qCMesh3dShape* const pMesh = r.AddEmptyMesh();
    pMesh->m_m4Local = CollisionTestMatrix(4.0f);
    qSVertex* const pV = pMesh->m_oMesh.AddVertices(4);
    pV[0].m_v3Position = qCVec3(0.0f, 0.0f, 0.0f);
    pV[1].m_v3Position = qCVec3(1.0f, 0.0f, 0.0f);
    pV[2].m_v3Position = qCVec3(0.0f, 0.0f, 1.0f);
    pV[3].m_v3Position = qCVec3(1.0f, 1.0f, 1.0f);
    // The count makes room for the triangles, so it comes before they are set. Their indices stay
    // below the 4 vertices added above.
    pMesh->m_oMesh.SetTriangleCount(2);
    pMesh->m_oMesh.m_vTriangles[0].Set(0, 1, 2);
    pMesh->m_oMesh.m_vTriangles[1].Set(1, 3, 2);
    r.MoveLast(*pMesh);
}

bool CollisionTestLoad(std::string const& a_s, qCCollisionMesh& a_ro)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}

// The type ids in list order, so one comparison checks the kinds, their order and their number.
std::vector<unsigned int> CollisionTestTypes(qCCollisionMesh const& a_ro)
{
    std::vector<unsigned int> v;
    for (qI3dShape const* p = a_ro.m_oShapes.GetFirst(); !qC3dShapeList::IsEnd(p); p = p->GetNext())
        v.push_back(p->m_uShapeType);
    return v;
}
} // namespace

TEST(CollisionMesh, EmptyMeshIsOneZeroWordAndTheEmptyCylinder)
{
    qCCollisionMesh o;
    std::string s;
    ASSERT_TRUE(SaveObjectFileBytes(o, true, s));
    // Beside a one-box mesh: the same bytes but the count, less the box's
    // type id, matrix and corners.
    qCCollisionMesh oOne;
    // The box's values do not matter here, only the bytes it takes.
    oOne.m_oShapes.AddBox();
    std::string sOne;
    ASSERT_TRUE(SaveObjectFileBytes(oOne, true, sOne));
    oOne.Clear();
    // The count is looked for together with the box's type id, since a lone 1 could turn up
    // elsewhere in the file.
    size_t const uAt = sOne.find(Word(1) + Word(42244338));
    ASSERT_NE(uAt, std::string::npos);
    // 4 bytes of type id, sixteen floats of matrix and two corners of three floats: 92 in all.
    EXPECT_EQ(s.size(), sOne.size() - (4 + 64 + 24));
    EXPECT_EQ(s.substr(0, uAt), sOne.substr(0, uAt));
    EXPECT_EQ(s.substr(uAt, 4), Word(0));
    // Past the count, the rest of the empty file must equal what follows the box in the other one.
    // With the equal start checked above, this shows that nothing else in the file depends on the
    // number of shapes.
    EXPECT_EQ(s.substr(uAt + 4), sOne.substr(uAt + 4 + 4 + 64 + 24));
    qCCollisionMesh oLoaded;
    // A shape is already there before the load, so the zero length below proves that loading
    // clears the list.
    oLoaded.m_oShapes.AddBox();
    ASSERT_TRUE(CollisionTestLoad(s, oLoaded));
    EXPECT_EQ(oLoaded.m_oShapes.GetLength(), 0u);
    qCCylinder oCylinder;
    oLoaded.ComputeBoundingCylinder(oCylinder);
    EXPECT_EQ(oCylinder.m_v3Center, qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(oCylinder.m_fRadius, -3.4028235e38f);
    EXPECT_EQ(oCylinder.m_fTop, -3.4028235e38f);
    EXPECT_EQ(oCylinder.m_fBottom, 3.4028235e38f);
    qCTString<char> sInfo;
    oLoaded.DumpInfo(sInfo);
    EXPECT_STREQ(sInfo.m_sz, "0 Shapes");
}

TEST(CollisionMesh, EveryKindRoundTripsInOrderTextAndBinary)
{
    qCCollisionMesh oSaved;
    CollisionTestFill(oSaved);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        std::string s;
        ASSERT_TRUE(SaveObjectFileBytes(oSaved, bBinary, s));
        qCCollisionMesh oLoaded;
        ASSERT_TRUE(CollisionTestLoad(s, oLoaded));
        // The ids of box, sphere, cylinder and triangle mesh, in the order CollisionTestFill
        // leaves them. The casts further down rely on this order.
        EXPECT_EQ(CollisionTestTypes(oLoaded), (std::vector<unsigned int>{42244338, 1882830, 887, 48514439}));
        qI3dShape const* p = oLoaded.m_oShapes.GetFirst();
        // The same factors that CollisionTestFill passed to CollisionTestMatrix, one per shape
        // from first to last.
        for (float f : {1.0f, 2.0f, 3.0f, 4.0f})
        {
            EXPECT_EQ(p->m_m4Local, CollisionTestMatrix(f));
            p = p->GetNext();
        }
        qI3dShape const* const pBox = oLoaded.m_oShapes.GetFirst();
        EXPECT_EQ(static_cast<qCBox3dShape const*>(pBox)->m_oBox, qCBox3(qCVec3(-1.0f, -2.0f, -3.0f), qCVec3(1.0f, 2.0f, 3.0f)));
        qCSphere const& rSphere = static_cast<qCSphere3dShape const*>(pBox->GetNext())->m_oSphere;
        EXPECT_EQ(rSphere.m_v3Center, qCVec3(0.5f, 0.25f, 0.0f));
        EXPECT_EQ(rSphere.m_fRadius, 2.0f);
        qCCylinder const& rCylinder = static_cast<qCCylinder3dShape const*>(pBox->GetNext()->GetNext())->m_oCylinder;
        EXPECT_EQ(rCylinder.m_fRadius, 1.5f);
        EXPECT_EQ(rCylinder.m_fTop, 1.0f);
        EXPECT_EQ(rCylinder.m_fBottom, -0.5f);
        qSTriangleMesh const& rMesh = static_cast<qCMesh3dShape const*>(oLoaded.m_oShapes.GetLast())->m_oMesh;
        ASSERT_EQ(rMesh.GetNbVertices(), 4u);
        ASSERT_EQ(rMesh.GetNbTriangles(), 2u);
        EXPECT_EQ(rMesh.m_vVertices[3].m_v3Position, qCVec3(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(rMesh.m_vTriangles[1].m_auIndices[1], 3u);
        qCTString<char> sInfo;
        oLoaded.DumpInfo(sInfo);
        EXPECT_STREQ(sInfo.m_sz, "4 Shapes");
        unsigned int uRam = 0, uVram = 0, uBaseRam = 0;
        // The base class's share is measured on its own with a qualified call, so the check sees
        // just what the mesh adds: 4 * 48 + 2 * 12 = 216 bytes.
        oLoaded.qIResource::EstimateMemorySize(uBaseRam, uVram);
        oLoaded.EstimateMemorySize(uRam, uVram);
        EXPECT_EQ(uRam, uBaseRam + 48u * 4u + 12u * 2u);
        oLoaded.Clear();
    }
    oSaved.Clear();
}

TEST(CollisionMesh, BadDataFailsAndLeavesNoShape)
{
    qCCollisionMesh oSaved;
    CollisionTestFill(oSaved);
    std::string s;
    ASSERT_TRUE(SaveObjectFileBytes(oSaved, true, s));
    oSaved.Clear();
    // Four shapes, the first of them a box: the two words together mark where the count is stored.
    size_t const uCount = s.find(Word(4) + Word(42244338));
    ASSERT_NE(uCount, std::string::npos);
    // The triangle mesh is the last shape stored, so a cut behind its id leaves the three shapes
    // before it whole.
    size_t const uMesh = s.find(Word(48514439));
    ASSERT_NE(uMesh, std::string::npos);
    struct Row
    {
        char const* szCase;
        std::string sBytes;
        bool bLoads;
        std::vector<unsigned int> vTypes;
    };
    std::string sUnknown = s;
    // The word after the count is the first shape's type id. The loaded list still starts with the
    // box's id, because the load adds a real box for an id it does not know.
    SetWord(sUnknown, uCount + 4, 4242);    // a box's data follows either way
    std::string sCountMax = s, sCountMore = s;
    // At 17 bytes or more per shape this count would need about 73 GB of input, so it is refused
    // before the loop.
    SetWord(sCountMax, uCount, 0xFFFFFFFF);
    // This count passes the size check: four ids and matrices alone take 272 bytes, enough for 16
    // shapes at 17 bytes each. The load can only fail once it looks for the fifth shape.
    SetWord(sCountMore, uCount, 5);
    // The mesh cut keeps its id, its matrix and 12 bytes of its data. The last cut leaves 16 bytes
    // after the count, and by the check in Serialize 16 / 17 allows no shape at all, so a count of
    // 4 is too many before any matrix is read.
    std::vector<Row> const vRows = {
        {"unknown id reads as a box", sUnknown, true, {42244338, 1882830, 887, 48514439}},
        {"count near 2^32", sCountMax, false, {}},
        {"one shape more than stored", sCountMore, false, {}},
        {"triangle mesh cut short", s.substr(0, uMesh + 80), false, {}},
        {"cut inside a matrix", s.substr(0, uCount + 20), false, {}},
    };
    for (Row const& r : vRows)
    {
        SCOPED_TRACE(r.szCase);
        qCCollisionMesh o;
        EXPECT_EQ(CollisionTestLoad(r.sBytes, o), r.bLoads);
        // For the refused rows the expected list is empty, so shapes read before the failure must
        // be gone as well.
        EXPECT_EQ(CollisionTestTypes(o), r.vTypes);
        o.Clear();
    }
}

TEST(CollisionMesh, DefaultBoundsAndTheBoundingCylinder)
{
    qCCollisionMesh o;
    o.LoadDefault();
    EXPECT_TRUE(o.m_bDefaultLoaded);
    ASSERT_EQ(CollisionTestTypes(o), (std::vector<unsigned int>{42244338}));
    EXPECT_EQ(static_cast<qCBox3dShape const*>(o.m_oShapes.GetFirst())->m_oBox,
              qCBox3(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(o.m_oShapes.GetFirst()->m_m4Local, qCMatrix4::Identity);
    // A second box that reaches past the default one on the positive side only, so the joint
    // bounds take their minimum from the first and their maximum from the second.
    o.m_oShapes.AddBox(qCBox3(qCVec3(1.0f, 0.0f, 2.0f), qCVec3(3.0f, 4.0f, 6.0f)));
    qCBox3 oBox;
    o.ComputeBounding(oBox);
    EXPECT_EQ(oBox, qCBox3(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(3.0f, 4.0f, 6.0f)));
    qCCylinder oCylinder;
    o.ComputeBoundingCylinder(oCylinder);
    EXPECT_EQ(oCylinder.m_v3Center, oBox.GetCenter());
    // The bounds measure 3.5 by 4.5 by 6.5, so the halves in X and Z are 1.75 and 3.25.
    EXPECT_FLOAT_EQ(oCylinder.m_fRadius, std::sqrt(1.75f * 1.75f + 3.25f * 3.25f));
    // The difference is the full height, and the zero sum below shows that top and bottom lie
    // evenly about the centre.
    EXPECT_FLOAT_EQ(oCylinder.m_fTop - oCylinder.m_fBottom, 4.5f);
    EXPECT_FLOAT_EQ(oCylinder.m_fTop + oCylinder.m_fBottom, 0.0f);
    // Unload has to undo both effects of LoadDefault, the box and the flag.
    o.Unload();
    EXPECT_EQ(o.m_oShapes.GetLength(), 0u);
    EXPECT_FALSE(o.m_bDefaultLoaded);
}

TEST(CollisionMesh, InstallWithAndWithoutAModule)
{
    g_vsPhysicsTestLog.clear();
    {
        // No module: the handle stays null and nothing is reached.
        qCCollisionMesh o;
        CollisionTestFill(o);
        o.m_oRequest = qCRscRequest(qCRscRequest::c_uInstall);
        EXPECT_TRUE(o.Install());
        EXPECT_EQ(o.GetInstalledHandle(), nullptr);
        EXPECT_EQ(o.m_oShapes.GetLength(), 4u);
        EXPECT_TRUE(o.Uninstall());
        EXPECT_EQ(o.GetInstalledHandle(), nullptr);
        o.Clear();
    }
    // Creating the module is enough for qIPhysicModule::Get() to find it, so the case without a
    // module has to run before this line.
    qCPhysicsTestModule oModule;
    struct Row
    {
        unsigned int uRequest;
        unsigned int uInstalledShapes;
    };
    // 0x20 is c_uRequestSingleBox. The first row installs the four shapes as they are, the second
    // only the box of their bounds.
    for (Row const& r : {Row{qCRscRequest::c_uInstall, 4u}, Row{qCRscRequest::c_uInstall | 0x20u, 1u}})
    {
        SCOPED_TRACE(r.uRequest);
        qCCollisionMesh o;
        CollisionTestFill(o);
        qCBox3 oBefore;
        o.ComputeBounding(oBefore);
        o.m_oRequest = qCRscRequest(r.uRequest);
        EXPECT_TRUE(o.Install());
        EXPECT_EQ(oModule.m_vuInstalledCounts.back(), r.uInstalledShapes);
        EXPECT_EQ(o.m_oShapes.GetLength(), r.uInstalledShapes);
        qCBox3 oAfter;
        o.ComputeBounding(oAfter);
        // Trading the shapes for their bounding box must leave the bounds exactly as they were.
        EXPECT_EQ(oAfter, oBefore);
        if (r.uInstalledShapes == 1)
        {
            EXPECT_EQ(o.m_oShapes.GetFirst()->m_uShapeType, 42244338u);
            // The box is already in the mesh's own space, so a matrix other than identity would
            // move it a second time.
            EXPECT_EQ(o.m_oShapes.GetFirst()->m_m4Local, qCMatrix4::Identity);
        }
        // Kept here because Uninstall nulls the member, and the module must be given this same
        // handle back.
        qPhysicMeshHandle const h = o.GetInstalledHandle();
        EXPECT_NE(h, nullptr);
        EXPECT_TRUE(o.Uninstall());
        EXPECT_EQ(o.GetInstalledHandle(), nullptr);
        EXPECT_EQ(oModule.m_vhUninstalled.back(), h);
        o.Clear();
    }
}

TEST(CollisionMesh, MissingMeshGetsTheUnitBoxThroughItsLibrary)
{
    // The folder and the settings file are written before the archive manager opens the tree, and
    // the libraries start after that.
    qCTestResourceTree oTree;
    oTree.AddFolder("Col");
    oTree.Write(oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    g_oArchiveManager.Init(qCTStr<char>(oTree.Path()));
    qStartLibrariesOnTree(oTree);
    {
        // The tree holds no such file, so the library has to fall back on LoadDefault. The pointer
        // lives in a block of its own, so the mesh is released before the managers shut down.
        qCTResourcePtr<qCCollisionMesh> p =
            qCCollisionMesh::Request(qCResourceRef("Col"_qs, "missing.col"_qs, nullptr), qCRscRequest());
        ASSERT_NE(p.Get(), nullptr);
        EXPECT_TRUE(p->m_bDefaultLoaded);
        ASSERT_EQ(p->m_oShapes.GetLength(), 1u);
        EXPECT_EQ(static_cast<qCBox3dShape const*>(p->m_oShapes.GetFirst())->m_oBox,
                  qCBox3(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(0.5f, 0.5f, 0.5f)));
    }
    // Shut down in the reverse order of the start: libraries first, then the archives.
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}

TEST(CollisionMesh, LoadFromASourceWithoutAnImporterIsAFailure)
{
    // Nothing imports collision meshes here: the load must say so, so that
    // the library gives the unit box instead of keeping an empty mesh.
    qCCollisionMesh o;
    EXPECT_FALSE(o.LoadFromEntry());
    // The failed load adds no default box by itself; that step is left to the library.
    EXPECT_EQ(o.m_oShapes.GetLength(), 0u);
    EXPECT_TRUE(o.UsesCooking());
    // The screenshot function gives an empty pointer whatever it is asked for.
    EXPECT_EQ(qCCollisionMesh::TakeCollisionMeshScreenShot(qCResourceRef(), 64).Get(), nullptr);
}

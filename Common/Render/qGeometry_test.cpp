// Geometries, meshes, locators and skeletons: the stored forms read back
// (embedded materials, a skeleton without bones left out, a mesh without a
// name before 1.2), the box, locator look-up and unload, bone data checks.
#include "Common/Render/qGeometry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A dynamic mesh: a named unit box moved by a_fX, with a dynamic material;
// installed as they are made unless a_bInstall is false.
qCTResourcePtr<qCMesh> _qGeometryMesh(char const* a_szName, float a_fX, bool a_bInstall = true)
{
    // One flag goes into all three requests, so mesh, buffer and material are all asked to install
    // or none is. The install-order test passes false so that its own call has every step left to
    // do.
    unsigned int const uInstall = a_bInstall ? qCRscRequest::c_uInstall : 0u;
    qCTResourcePtr<qCMesh> p = qCMesh::RequestDynamic(qCRscRequest(uInstall));
    p->m_sName = qCTStr<char>(a_szName);
    p->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(uInstall));
    p->m_pMeshBuffer->LoadDefault();
    for (qSVertex& r : p->m_pMeshBuffer->GrabSingle()->m_vVertices)
        r.m_v3Position.m_fX += a_fX;
    // The vertices were moved by hand, so the buffer's box is out of date until this call, and
    // _AddMesh builds the geometry's box from it. With a_fX 10 the box runs from 9.5 to 10.5 in x.
    p->m_pMeshBuffer->RecomputeBBox();
    p->m_pMaterial = qCMaterial::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(),
                                                       qCTRegisterClass<qCMaterial>::MetaClass(), false),
                                         qCRscRequest(4u | uInstall));
    // The value differs from mesh to mesh, so a mix-up shows: "Wing" at 10 gets 12, which the
    // reload test looks for.
    p->m_pMaterial->m_fSpecExponentMul = a_fX + 2.0f;
    p->m_pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "u_Diffuse.px.ot"_qs);   // as a load leaves it
    return p;
}
} // namespace

TEST(qCGeometry, StoredFormReadsBackMeshesLocatorsAndLeavesOutAnEmptySkeleton)
{
    qCGeometry oSaved;
    oSaved._AddMesh(_qGeometryMesh("Hull", 0.0f));
    oSaved._AddMesh(_qGeometryMesh("Wing", 10.0f));
    qCLocator oLocator;
    oLocator.m_sName = "Muzzle"_qs;
    oLocator.m_sBoneName = "Gun"_qs;
    oLocator.m_oTransform.m_af[3][1] = 4.0f;
    oSaved.m_vLocators.AddParam(oLocator);
    // This skeleton is requested without bones. It is there in memory, yet the stored form must
    // say that there is none.
    oSaved.m_pSkeleton = qCSkeleton::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
        qCRscRequest::Default);
    ASSERT_NE(oSaved.m_pSkeleton.Get(), nullptr);
    // The union of both meshes: "Hull" covers -0.5 to 0.5 in x and "Wing" 9.5 to 10.5, while y and
    // z are the same for both.
    EXPECT_EQ(oSaved.m_oBox, qCBox3(qCVec3(-0.5f), qCVec3(10.5f, 0.5f, 0.5f)));

    bool bOk = false;
    std::string const sText = qTestSaveText(oSaved, &bOk);
    ASSERT_TRUE(bOk);
    qCGeometry oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded));
    ASSERT_EQ(oLoaded.GetMeshCount(), 2u);
    EXPECT_EQ(oLoaded.m_pSkeleton.Get(), nullptr);       // no bones: not saved
    EXPECT_EQ(oLoaded.m_oBox, oSaved.m_oBox);
    EXPECT_STREQ(oLoaded.m_vpMeshes[1]->m_sName.m_sz, "Wing");
    ASSERT_NE(oLoaded.m_vpMeshes[1]->m_pMaterial.Get(), nullptr);
    EXPECT_EQ(oLoaded.m_vpMeshes[1]->m_pMaterial->m_fSpecExponentMul, 12.0f);   // embedded: a dynamic material
    EXPECT_EQ(oLoaded.m_vpMeshes[1]->m_pMeshBuffer->GetVertexCount(), 16u);
    ASSERT_EQ(oLoaded.m_vLocators.GetLength(), 1u);
    EXPECT_STREQ(oLoaded.m_vLocators[0].m_sBoneName.m_sz, "Gun");
    EXPECT_EQ(oLoaded.m_vLocators[0].m_oTransform.m_af[3][1], 4.0f);
    // Saving the loaded geometry must give the same text again, so a stored field lost or altered
    // on loading shows here even without a check of its own.
    EXPECT_EQ(qTestSaveText(oLoaded), sText);

    // A mesh stored before 1.2 has no name.
    std::string sOld = qTestReplace(sText, "qCMesh[5824](1.2)", "qCMesh[5824](1.1)");
    // The name lines must go together with the version number. A reader of 1.1 does not expect
    // them, and a line left in would stand where the next field belongs.
    sOld = qTestReplace(qTestReplace(sOld, "s|=Hull\n", ""), "s|=Wing\n", "");
    qCGeometry oOld;
    ASSERT_TRUE(qTestLoadText(sOld, oOld)) << sOld;
    ASSERT_EQ(oOld.GetMeshCount(), 2u);
    EXPECT_EQ(oOld.m_vpMeshes[0]->m_sName.GetLength(), 0u);

    // A cut body fails; the meshes read so far stay.
    qCGeometry oCut;
    // The text stops just before the second mesh's name, its last field. The class table still
    // says 1.2, where the name is required, so the load has to fail although the buffer and
    // material before it are complete.
    EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.find("s|=Wing")) + "}\n}\n}\n", oCut));
}

// Each mesh with a buffer draws it at the matrix, in the meshes' order.
TEST(qCGeometry, DebugDrawingDrawsEachMeshBufferAtTheMatrix)
{
    qCGeometry o;
    // Drawing goes through the recording renderer below, so the meshes need no install.
    o._AddMesh(_qGeometryMesh("Hull", 0.0f, false));
    qCTResourcePtr<qCMesh> const pBare = qCMesh::RequestDynamic(qCRscRequest(0));
    o._AddMesh(pBare);                      // no buffer: nothing drawn
    o._AddMesh(_qGeometryMesh("Wing", 1.0f, false));
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_oDefaultOptions.m_cColor = qCColor(0.0f, 1.0f, 0.0f, 1.0f);
    qCMatrix4 m = qCMatrix4::Identity;
    // Row 3 holds the translation, which the log prints as (5|6|7).
    m.SetRow(3, qCVec3(5.0f, 6.0f, 7.0f));
    o.DebugDrawAt(m, oRenderer, oInfo);
    // Three meshes give two draws: the one without a buffer is passed over and does not end the
    // loop, since "Wing" comes after it.
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 2u) << oRenderer.Log();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // whatever the line holds after the colour is left open.
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.rfind("MeshBuffer at (5|6|7) c(0 1 0 1)", 0), 0u) << oRenderer.Log();
    o.Unload();
}

TEST(qCGeometry, BoxLocatorLookUpAndUnload)
{
    qCGeometry o;
    // Without meshes the box is turned inside out, its minimum at the largest float and its
    // maximum at the lowest, so that growing it by a first box gives just that box.
    o.RecomputeBBox();
    EXPECT_EQ(o.m_oBox, qCBox3(qCVec3(3.402823466e+38f), qCVec3(-3.402823466e+38f)));
    EXPECT_EQ(o.GetMaxDistanceBoneToVx(), 0.0f);
    qCTResourcePtr<qCMesh> const pMesh = _qGeometryMesh("One", 2.0f);
    pMesh->m_pMeshBuffer->m_fMaxDistanceBoneToVx = 3.5f;
    o._AddMesh(pMesh);
    // With a single mesh the box is the buffer's own, here 1.5 to 2.5 in x.
    EXPECT_EQ(o.m_oBox, pMesh->m_pMeshBuffer->GetBBox());
    EXPECT_EQ(o.GetMaxDistanceBoneToVx(), 3.5f);
    EXPECT_TRUE(o.ContainsBuffer(pMesh->m_pMeshBuffer.Get()));
    qCTString<char> sInfo;
    o.DumpInfo(sInfo);
    // The word stays plural for a single mesh.
    EXPECT_STREQ(sInfo.m_sz, "1 Meshes");

    qCLocator oLocator;
    oLocator.m_sName = "LeftHand"_qs;
    o.m_vLocators.AddParam(oLocator);
    EXPECT_EQ(o.FindLocatorByName("LEFTHAND"_qs, false), nullptr);
    // Compared by address: the result is the element in the geometry's own list, not a copy, so a
    // caller must not keep it past a change to that list or an unload.
    EXPECT_EQ(o.FindLocatorByName("LEFTHAND"_qs, true), &o.m_vLocators[0]);
    EXPECT_EQ(o.FindLocatorByName("LeftHand"_qs, false), &o.m_vLocators[0]);

    o.Unload();
    EXPECT_EQ(o.GetMeshCount(), 0u);
    EXPECT_EQ(o.m_vLocators.GetLength(), 0u);
    // An unloaded geometry has an all-zero box, unlike the inside-out one that RecomputeBBox gives
    // for no meshes. Code that looks for an empty geometry by its box has to know both.
    EXPECT_EQ(o.m_oBox, qCBox3(qCVec3(0.0f), qCVec3(0.0f)));
    // These ids are written into stored class tables, as in qCMesh[5824], so a changed id would no
    // longer agree with data already saved.
    EXPECT_EQ(qCMesh::c_uClassId, 5824u);
    EXPECT_EQ(qCGeometry::c_uClassId, 5816u);
}

TEST(qCSkeleton, BonesReadBackWithTheirOwnerAndAParentPastTheBonesIsRefused)
{
    qCSkeleton oSaved;
    oSaved.m_vBones.SetLength(2, true);
    oSaved.m_vBones[0].m_sName = "Root"_qs;
    oSaved.m_vBones[1].m_sName = "Arm"_qs;
    oSaved.m_vBones[1].m_sSkinName = "arm_skin"_qs;
    oSaved.m_vBones[1].m_uParent = 0;
    // The two matrices undo each other, +2 and -2 along x. The different signs show a load that
    // swaps them.
    oSaved.m_vBones[1].m_oWorldBindPose.m_af[3][0] = 2.0f;
    oSaved.m_vBones[1].m_oInvBindPose.m_af[3][0] = -2.0f;
    // The bones were filled in by hand, so the box has to be asked for. It spans their bind
    // positions, "Root" at the origin and "Arm" at x 2, and is therefore flat in y and z.
    oSaved.RecomputeBindPoseBounding();
    EXPECT_EQ(oSaved.m_oBindPoseBox, qCBox3(qCVec3(0.0f), qCVec3(2.0f, 0.0f, 0.0f)));
    std::string const sText = qTestSaveText(oSaved);
    qCSkeleton oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << sText;
    ASSERT_EQ(oLoaded.GetBoneCount(), 2u);
    // An address means nothing in a file, so loading has to point each bone at the skeleton being
    // filled.
    EXPECT_EQ(oLoaded.m_vBones[1].m_pOwner, &oLoaded);
    EXPECT_STREQ(oLoaded.m_vBones[1].m_sSkinName.m_sz, "arm_skin");
    EXPECT_EQ(oLoaded.GetInvBindPose(1).m_af[3][0], -2.0f);
    EXPECT_EQ(oLoaded.m_oBindPoseBox, oSaved.m_oBindPoseBox);

    // With two bones the valid parents are 0 and 1. The value 2 is the first one past them, so a
    // check that wrongly lets the count itself through is caught as well.
    oSaved.m_vBones[1].m_uParent = 2;
    qCSkeleton oBad;
    EXPECT_FALSE(qTestLoadText(qTestSaveText(oSaved), oBad));
}

namespace
{
// Also logs the module's mesh and geometry steps.
class qCGeometryRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    // The overrides return true to report success, so that the steps after them still run and
    // reach the log.
    bool InstallMesh(qCMesh&) override
    {
        m_roLog.Add("InstallMesh");
        return true;
    }
    bool UninstallMesh(qCMesh&) override
    {
        m_roLog.Add("UninstallMesh");
        return true;
    }
    bool InstallGeometry(qCGeometry&) override
    {
        m_roLog.Add("InstallGeometry");
        return true;
    }
    bool UninstallGeometry(qCGeometry&) override
    {
        m_roLog.Add("UninstallGeometry");
        return true;
    }
};

qCResourceRef _qGeometryRef(char const* a_szArchive, char const* a_szStream, qIMetaClass* a_pClass)
{
    return qCResourceRef(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream), a_pClass, false);
}

// The object as the cooked data of the entry the reference names, where loads look.
bool _qGeometryWriteCooked(qISerializable& a_ro, qCResourceRef const& a_roRef)
{
    // The entry is known only after a scan, so callers add the source and scan before they write
    // cooked data. Without an entry nothing is written and the result is false.
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(a_roRef);
    if (!pEntry)
        return false;
    qCConfigFileSet oSet;
    if (pEntry->m_sSourcePath.GetLength() != 0)
        qCResourceCookingInfo::ConfigureConfigFileSet(pEntry->m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
    // The cooked file's path is worked out from the class, the entry, the settings and the
    // platform. They must be the same as a load uses, or the load would look for another file.
    qCResourceCookingInfo const oInfo(*a_roRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension,
                                      "_Cooking"_qs, &oSet, &qCCookingPlatform::PfmEditor);
    // The folder comes first, because the file is saved into it. If it cannot be made, the save is
    // not tried.
    return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
           qISerializable::SaveContentToFile(a_ro, oInfo.m_sCookedFilePath.m_sz, true);
}
} // namespace

class qCGeometryTreeTest : public qCRenderResourceTreeTest
{
};

TEST_F(qCGeometryTreeTest, AnArchivedMaterialIsReferencedAndSharedOnReload)
{
    qCMaterial oSource;
    oSource.m_fSpecExponentMul = 7.0f;
    AddSource("Mats/Stone.mat.ot");
    Scan();
    qCResourceRef const oStoneRef = _qGeometryRef("Mats", "Stone.mat.ot", qCTRegisterClass<qCMaterial>::MetaClass());
    // The cooked file has to be in place before the request below, which reads it. The 7 checked
    // afterwards shows that the material's values came from there.
    ASSERT_TRUE(_qGeometryWriteCooked(oSource, oStoneRef));
    qCTResourcePtr<qCMaterial> const pStone = qCMaterial::Request(oStoneRef, qCRscRequest::DefaultMaterial);
    ASSERT_NE(pStone.Get(), nullptr);
    ASSERT_EQ(pStone->m_fSpecExponentMul, 7.0f);

    qCGeometry oSaved;
    for (char const* szName : {"Left", "Right"})
    {
        qCTResourcePtr<qCMesh> const pMesh = _qGeometryMesh(szName, 0.0f);
        // This replaces the dynamic material the helper made. An archived one has an archive and a
        // stream name, so the mesh can store these in place of the material's body.
        pMesh->m_pMaterial = pStone;
        oSaved._AddMesh(pMesh);
    }
    bool bOk = false;
    std::string const sText = qTestSaveText(oSaved, &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_NE(sText.find("Stone.mat.ot"), std::string::npos) << sText;
    EXPECT_EQ(sText.find("qCMaterial[5822]"), std::string::npos) << sText;   // no material body inside

    qCGeometry oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << sText;
    ASSERT_EQ(oLoaded.GetMeshCount(), 2u);
    // Both meshes must get the very object that is already loaded, hence the comparison of
    // addresses. A second copy with equal values would fail here.
    EXPECT_EQ(oLoaded.m_vpMeshes[0]->m_pMaterial.Get(), pStone.Get());
    EXPECT_EQ(oLoaded.m_vpMeshes[1]->m_pMaterial.Get(), pStone.Get());

    // Reinstancing every material reads each again from its file.
    pStone->m_fSpecExponentMul = 1.0f;
    qCMaterial::_ReInstanciateAllMaterials();
    // The material is refilled in place: pStone still points to it, and the 1 set in memory has
    // given way to the file's 7.
    EXPECT_EQ(pStone->m_fSpecExponentMul, 7.0f);
    oLoaded.Unload();
    oSaved.Unload();
}

// A geometry written by hand: a locator, one mesh with an archived material,
// a one-vertex buffer and a name, no skeleton, then the box; a different
// value in each field.
TEST_F(qCGeometryTreeTest, AHandWrittenGeometryFillsEachField)
{
    AddSource("Mats/Stone.mat.ot");
    Scan();
    qCResourceRef const oStoneRef = _qGeometryRef("Mats", "Stone.mat.ot", qCTRegisterClass<qCMaterial>::MetaClass());
    // Its values do not matter here. The entry just needs cooked data that loads, so that the
    // mesh's reference can be resolved.
    qCMaterial oSource;
    ASSERT_TRUE(_qGeometryWriteCooked(oSource, oStoneRef));
    // Each table row gives a class its index, name, id, version and parent id. The bodies below
    // refer to the index, so =C4 opens a mesh and =C5 its buffer; reordering the rows means
    // renumbering the bodies.
    std::string sText =
        "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=6\n*Class0=qCGeometry[5816](1.1)<[6070]\n"
        "*Class1=qIResource[6070](1.1)<[126890]\n*Class2=qIApiObject[126890](1.0)<[1941868]\n"
        "*Class3=qISerializable[1941868](1.0)\n*Class4=qCMesh[5824](1.2)<[6070]\n"
        "*Class5=qCMeshBuffer[5825](1.4)<[6070]\n*Objects=0\nObject=C0\n{\n"
        "// typeof(_qCVector)\nu|Vector.Length=1\n";
    // The locator's matrix, row by row, with 11, 12, 13 as the translation in its last row. The
    // cast to int writes "11" where a float would give "11.000000".
    for (float f : {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 11, 12, 13, 1})
        sText += "f|value[]=" + std::to_string(int(f)) + "\n";
    // Fields are told apart by their order alone. After the locator come mesh count 1 and no
    // skeleton; the mesh starts with embedded flag 0, so an archive and a stream name follow, then
    // the buffer and the mesh's name. The six numbers at the end are the geometry's box.
    sText += "s|=Muzzle\ns|=Gun\nu|=1\nb|=0\n"
             "=C4\n{\nb|=0\ns|=Mats\ns|=Stone.mat.ot\n"
             "=C5\n{\nb|=0\nu|=3\nuc|=0\n// typeof(_qCVector)\nu|Vector.Length=1\nu|=0\nu|=0\nu|=0\nuc|=0\n"
             "// typeof(_qCVector)\nu|Vector.Length=1\nf|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=1\nf|=0\nf|=0\n"
             "f|r=1\nf|g=1\nf|b=1\nf|a=1\n// typeof(_qCVector)\nu|Vector.Length=0\ns|=\n"
             "// typeof(_qCVector)\nu|Vector.Length=0\n"
             "f|=-1\nf|=-2\nf|=-3\nf|=4\nf|=5\nf|=6\nf|=7.5\n}\n"
             "s|=Hull\n}\n"
             "f|=-10\nf|=-20\nf|=-30\nf|=40\nf|=50\nf|=60\n}\n";
    qCGeometry o;
    ASSERT_TRUE(qTestLoadText(sText, o)) << sText;
    ASSERT_EQ(o.m_vLocators.GetLength(), 1u);
    EXPECT_STREQ(o.m_vLocators[0].m_sName.m_sz, "Muzzle");
    EXPECT_STREQ(o.m_vLocators[0].m_sBoneName.m_sz, "Gun");
    EXPECT_EQ(o.m_vLocators[0].m_oTransform.m_af[3][0], 11.0f);
    EXPECT_EQ(o.m_vLocators[0].m_oTransform.m_af[3][2], 13.0f);
    EXPECT_EQ(o.m_pSkeleton.Get(), nullptr);
    ASSERT_EQ(o.GetMeshCount(), 1u);
    qCMesh const& rMesh = *o.m_vpMeshes[0];
    ASSERT_NE(rMesh.m_pMaterial.Get(), nullptr);
    EXPECT_STREQ(rMesh.m_pMaterial->GetStreamId().m_sz, "Stone.mat.ot");
    EXPECT_STREQ(rMesh.m_sName.m_sz, "Hull");
    qCMeshBuffer const& rBuffer = *rMesh.m_pMeshBuffer;
    ASSERT_EQ(rBuffer.GetVertexCount(), 1u);
    EXPECT_EQ(rBuffer.m_oInstances.GetSingle()->m_vVertices[0].m_v3Position, qCVec3(1.0f, 2.0f, 3.0f));
    // The stored box is taken as it is: worked out from the single vertex it would be the point
    // (1, 2, 3).
    EXPECT_EQ(rBuffer.GetBBox(), qCBox3(qCVec3(-1.0f, -2.0f, -3.0f), qCVec3(4.0f, 5.0f, 6.0f)));
    EXPECT_EQ(rBuffer.m_fMaxDistanceBoneToVx, 7.5f);
    EXPECT_EQ(o.GetMaxDistanceBoneToVx(), 7.5f);
    // Also read, not rebuilt from the meshes, whose buffer box is ten times smaller.
    EXPECT_EQ(o.m_oBox, qCBox3(qCVec3(-10.0f, -20.0f, -30.0f), qCVec3(40.0f, 50.0f, 60.0f)));
    o.Unload();
}

TEST_F(qCGeometryTreeTest, AGeometrySourceLoadsThroughItsEntry)
{
    qCGeometry oSource;
    oSource._AddMesh(_qGeometryMesh("Hull", 3.0f));
    qCLocator oLocator;
    oLocator.m_sName = "Exhaust"_qs;
    oSource.m_vLocators.AddParam(oLocator);
    AddSource("Models/Ship.qgeo");
    AddSource("Models/Broken.qgeo", "not an object file");
    Scan();
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(
        _qGeometryRef("Models", "Ship.qgeo", qCTRegisterClass<qCGeometry>::MetaClass()));
    ASSERT_NE(pEntry, nullptr);
    // The path comes from the entry, which exists only after the scan, so the geometry is saved
    // over the added file at this point.
    ASSERT_TRUE(qISerializable::SaveContentToFile(oSource, pEntry->m_sSourcePath.m_sz, true));
    // This test writes no cooked data, so the content has to come from the ".qgeo" source itself.
    qCTResourcePtr<qCGeometry> const pShip =
        qCGeometry::Request(_qGeometryRef("Models", "Ship.qgeo", qCTRegisterClass<qCGeometry>::MetaClass()),
                            qCRscRequest(qCRscRequest::c_uInstall | qCRscRequest::c_uNoCooking));
    ASSERT_NE(pShip.Get(), nullptr);
    // A failed load gives a geometry too, so this flag is what tells the real content from the
    // default.
    EXPECT_FALSE(pShip->m_bDefaultLoaded);
    ASSERT_EQ(pShip->GetMeshCount(), 1u);
    EXPECT_STREQ(pShip->m_vpMeshes[0]->m_sName.m_sz, "Hull");
    EXPECT_EQ(pShip->m_oBox, oSource.m_oBox);
    EXPECT_NE(pShip->FindLocatorByName("exhaust"_qs, true), nullptr);

    // A source that is not a geometry fails its load: the default geometry.
    qCTResourcePtr<qCGeometry> const pBroken =
        qCGeometry::Request(_qGeometryRef("Models", "Broken.qgeo", qCTRegisterClass<qCGeometry>::MetaClass()),
                            qCRscRequest(qCRscRequest::c_uInstall | qCRscRequest::c_uNoCooking));
    // The pointer is set even though the load failed. Callers that need the real content must look
    // at m_bDefaultLoaded, not at null.
    ASSERT_NE(pBroken.Get(), nullptr);
    EXPECT_TRUE(pBroken->m_bDefaultLoaded);
    oSource.Unload();
}

TEST(qCGeometry, InstallGoesBufferMaterialMeshAndUninstallKeepsTheMaterial)
{
    // Declared before the module, which writes to it, so that it is destroyed after the module.
    qSRenderCallLog oLog;
    qCGeometryRecordingModule oModule(oLog);
    qCGeometry o;
    o._AddMesh(_qGeometryMesh("A", 0.0f, false));
    qCMesh& rMesh = *o.m_vpMeshes[0];
    // Nothing is installed yet, so this one call has to bring up the mesh and its parts before the
    // geometry's own step.
    g_oGeometryLibrary._InstallResourceNow(o);
    std::string const sInstall = oLog.m_s;
    size_t const uBuffer = sInstall.find("InstallMeshBuffer(16,12,");
    size_t const uMaterial = sInstall.find("InstallMaterial");
    // The blank matters: without it the search would stop at "InstallMeshBuffer", which begins
    // with the same letters, and the order checks would compare the wrong position.
    size_t const uMesh = sInstall.find("InstallMesh ");
    size_t const uGeometry = sInstall.find("InstallGeometry");
    ASSERT_NE(uBuffer, std::string::npos) << sInstall;
    ASSERT_NE(uMaterial, std::string::npos) << sInstall;
    ASSERT_NE(uMesh, std::string::npos) << sInstall;
    ASSERT_NE(uGeometry, std::string::npos) << sInstall;
    // The positions in the log stand for the order in time. The mesh's step comes after those of
    // the buffer and material it draws with, and the geometry's comes last.
    EXPECT_LT(uBuffer, uMaterial);
    EXPECT_LT(uMaterial, uMesh);
    EXPECT_LT(uMesh, uGeometry);
    EXPECT_TRUE(rMesh.m_uInstallState && rMesh.m_pMeshBuffer->m_uInstallState && rMesh.m_pMaterial->m_uInstallState);

    // Emptied so that the next check can compare the whole log. An unexpected extra step, such as
    // one for the material, would then fail it.
    oLog.m_s.clear();
    g_oGeometryLibrary._UnInstallResourceNow(o);
    EXPECT_EQ(oLog.m_s, "UninstallMeshBuffer UninstallMesh UninstallGeometry ");
    EXPECT_FALSE(rMesh.m_pMeshBuffer->m_uInstallState);
    EXPECT_TRUE(rMesh.m_pMaterial->m_uInstallState);   // shared: it stays
    // The uninstall above left the material installed, so it is taken down by hand while the
    // recording module still exists.
    g_oMaterialLibrary._UnInstallResourceNow(*rMesh.m_pMaterial);
    o.Unload();
}

TEST(qCGeometry, SortMeshesByNameIgnoresCaseAndNeedsANameForEachMesh)
{
    qCGeometry o;
    for (char const* sz : {"b", "C", "a"})
        o._AddMesh(_qGeometryMesh(sz, 0.0f));
    // Joins the names in their present order. Each is a single letter, so one short string shows
    // the whole order.
    auto fnNames = [&o]
    {
        std::string s;
        for (unsigned int u = 0; u < o.GetMeshCount(); ++u)
            s += o.m_vpMeshes[u]->m_sName.m_sz;
        return s;
    };
    auto fnList = [](std::initializer_list<char const*> a_l)
    {
        qCTVector<qCTString<char>> v;
        for (char const* sz : a_l)
            v.AddParam(qCTString<char>(sz));
        return v;
    };
    o.SortMeshesByName(fnList({"b"}));            // a single name: unchanged
    EXPECT_EQ(fnNames(), "bCa");
    o.SortMeshesByName(fnList({"b", "C"}));       // not one per mesh: unchanged
    EXPECT_EQ(fnNames(), "bCa");
    // Ignoring case gives a, b, C. A plain character comparison would put the capital first and
    // give "Cab".
    o.SortMeshesByName(fnList({"b", "C", "a"}));
    EXPECT_EQ(fnNames(), "abC");
    // The names given decide, not the meshes' own.
    o.SortMeshesByName(fnList({"Z", "y", "X"}));
    // The meshes stood as a, b, C and were given Z, y, X. Ascending, X comes first, then y and Z,
    // which turns the order round to C, b, a.
    EXPECT_EQ(fnNames(), "Cba");
    o.Unload();
}

TEST(qCGeometry, MeshDataOfVersionOneZeroAlwaysEmbedsItsMaterial)
{
    qCGeometry oSaved;
    oSaved._AddMesh(_qGeometryMesh("Hull", 1.0f, false));
    bool bOk = false;
    std::string const sText = qTestSaveText(oSaved, &bOk);
    ASSERT_TRUE(bOk);
    // The mesh's class index in the table, then its body without the embedded flag and the name.
    size_t const uClass = sText.find("=qCMesh[5824](1.2)");
    ASSERT_NE(uClass, std::string::npos) << sText;
    // Cuts the digits out of the table row: in "*Class4=qCMesh" the six characters of "*Class" are
    // skipped and the text up to the equals sign is kept, here "4". The index is looked up because
    // it depends on which classes the saver listed.
    std::string const sIndex = sText.substr(sText.rfind("*Class", uClass) + 6, uClass - sText.rfind("*Class", uClass) - 6);
    std::string const sBody = "=C" + sIndex + "\n{\n";
    // Makes sure that the flag line is where the replacement below looks for it. Otherwise the old
    // form would still contain it.
    ASSERT_NE(sText.find(sBody + "b|=1\n"), std::string::npos) << sText;
    // Three edits make the older form: the version number, the embedded flag that 1.0 lacks, and
    // the name. The material's body stays and must be read without a flag announcing it.
    std::string const sOld = qTestReplace(qTestReplace(qTestReplace(sText, "qCMesh[5824](1.2)", "qCMesh[5824](1.0)"),
                                                       sBody + "b|=1\n", sBody),
                                          "s|=Hull\n", "");
    qCGeometry oLoaded;
    ASSERT_TRUE(qTestLoadText(sOld, oLoaded)) << sOld;
    ASSERT_EQ(oLoaded.GetMeshCount(), 1u);
    qCMesh const& r = *oLoaded.m_vpMeshes[0];
    ASSERT_NE(r.m_pMaterial.Get(), nullptr);
    // The helper set 1 + 2 = 3 for a mesh moved by 1.
    EXPECT_EQ(r.m_pMaterial->m_fSpecExponentMul, 3.0f);     // the embedded material's own value
    EXPECT_EQ(r.m_sName.GetLength(), 0u);
    EXPECT_EQ(r.m_pMeshBuffer->GetVertexCount(), 16u);
    oLoaded.Unload();
    oSaved.Unload();
}
TEST(qCLocator, AHandWrittenListLoadsFieldByField)
{
    // Written by hand: each locator is its transform (sixteen floats, row by
    // row), then its name, then its bone name, all without member names.
    std::string const sHead = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=4
*Class0=qCGeometry[5816](1.1)<[6070]
*Class1=qIResource[6070](1.1)<[126890]
*Class2=qIApiObject[126890](1.0)<[1941868]
*Class3=qISerializable[1941868](1.0)
*Objects=0
Object=C0
{
// typeof(_qCVector)
u|Vector.Length=2
)";
    std::string sFirst;
    // Sixteen different values, 1.5 to 16.5, so that a swapped row and column or a shift by one
    // shows: element [3][1] must be 14.5.
    for (unsigned int u = 0; u < 16; ++u)
        sFirst += "f|value[]=" + std::to_string(u + 1) + ".5\n";
    sFirst += "s|=Muzzle\ns|=Gun\n";
    // An identity matrix moved by -2 in y, with an empty bone name, which must load as an empty
    // string and not end the list early.
    std::string const sSecond = "f|value[]=1\nf|value[]=0\nf|value[]=0\nf|value[]=0\n"
                                "f|value[]=0\nf|value[]=1\nf|value[]=0\nf|value[]=0\n"
                                "f|value[]=0\nf|value[]=0\nf|value[]=1\nf|value[]=0\n"
                                "f|value[]=0\nf|value[]=-2\nf|value[]=0\nf|value[]=1\n"
                                "s|=Scope\ns|=\n";
    // No meshes, no skeleton, then the box that version 1.1 requires, here the inside-out box of a
    // geometry without meshes.
    std::string const sTail = "u|=0\nb|=0\n"
                              "f|=3.40282347e+38\nf|=3.40282347e+38\nf|=3.40282347e+38\n"
                              "f|=-3.40282347e+38\nf|=-3.40282347e+38\nf|=-3.40282347e+38\n}\n";
    qCGeometry o;
    ASSERT_TRUE(qTestLoadText(sHead + sFirst + sSecond + sTail, o));
    ASSERT_EQ(o.m_vLocators.GetLength(), 2u);
    qCLocator const& r = o.m_vLocators[0];
    for (unsigned int u = 0; u < 16; ++u)
        EXPECT_EQ(r.m_oTransform.m_af[u / 4][u % 4], float(u + 1) + 0.5f) << u;
    EXPECT_STREQ(r.m_sName.m_sz, "Muzzle");
    EXPECT_STREQ(r.m_sBoneName.m_sz, "Gun");
    EXPECT_EQ(o.m_vLocators[1].m_oTransform.m_af[3][1], -2.0f);
    EXPECT_STREQ(o.m_vLocators[1].m_sName.m_sz, "Scope");
    EXPECT_EQ(o.m_vLocators[1].m_sBoneName.GetLength(), 0u);
    EXPECT_EQ(o.FindLocatorByName("scope"_qs, true), &o.m_vLocators[1]);

    // A locator cut after its name fails the load.
    qCGeometry oCut;
    // The search finds the empty bone name, since the line for "Scope" has text after the equals
    // sign. The second locator thus lacks just its last field.
    EXPECT_FALSE(qTestLoadText(sHead + sFirst + sSecond.substr(0, sSecond.find("s|=\n")) + "}\n", oCut));
}

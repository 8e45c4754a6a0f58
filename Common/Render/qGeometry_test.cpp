// Geometries, meshes, locators and skeletons: the stored forms read back
// (embedded materials, a skeleton without bones left out, a mesh without a
// name before 1.2), the box, locator look-up and unload, bone data checks.
#include "Common/Render/qGeometry.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Render/qRenderSettings.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A dynamic mesh: a named unit box moved by a_fX, with a dynamic material.
qCTResourcePtr<qCMesh> _qGeometryMesh(char const* a_szName, float a_fX)
{
    qCTResourcePtr<qCMesh> p = qCMesh::RequestDynamic(qCRscRequest::Default);
    p->m_sName = qCTStr<char>(a_szName);
    p->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest::Default);
    p->m_pMeshBuffer->LoadDefault();
    for (qSVertex& r : p->m_pMeshBuffer->GrabSingle()->m_vVertices)
        r.m_v3Position.m_fX += a_fX;
    p->m_pMeshBuffer->RecomputeBBox();
    p->m_pMaterial = qCMaterial::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(),
                                                       qCTRegisterClass<qCMaterial>::MetaClass(), false),
                                         qCRscRequest::DefaultMaterial);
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
    oSaved.m_pSkeleton = qCSkeleton::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
        qCRscRequest::Default);
    ASSERT_NE(oSaved.m_pSkeleton.Get(), nullptr);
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
    EXPECT_EQ(qTestSaveText(oLoaded), sText);

    // A mesh stored before 1.2 has no name.
    std::string sOld = qTestReplace(sText, "qCMesh[5824](1.2)", "qCMesh[5824](1.1)");
    sOld = qTestReplace(qTestReplace(sOld, "s|=Hull\n", ""), "s|=Wing\n", "");
    qCGeometry oOld;
    ASSERT_TRUE(qTestLoadText(sOld, oOld)) << sOld;
    ASSERT_EQ(oOld.GetMeshCount(), 2u);
    EXPECT_EQ(oOld.m_vpMeshes[0]->m_sName.GetLength(), 0u);

    // A cut body fails; the meshes read so far stay.
    qCGeometry oCut;
    EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.find("s|=Wing")) + "}\n}\n}\n", oCut));
}

TEST(qCGeometry, BoxLocatorLookUpAndUnload)
{
    qCGeometry o;
    o.RecomputeBBox();
    EXPECT_EQ(o.m_oBox, qCBox3(qCVec3(3.402823466e+38f), qCVec3(-3.402823466e+38f)));
    EXPECT_EQ(o.GetMaxDistanceBoneToVx(), 0.0f);
    qCTResourcePtr<qCMesh> const pMesh = _qGeometryMesh("One", 2.0f);
    pMesh->m_pMeshBuffer->m_fMaxDistanceBoneToVx = 3.5f;
    o._AddMesh(pMesh);
    EXPECT_EQ(o.m_oBox, pMesh->m_pMeshBuffer->GetBBox());
    EXPECT_EQ(o.GetMaxDistanceBoneToVx(), 3.5f);
    EXPECT_TRUE(o.ContainsBuffer(pMesh->m_pMeshBuffer.Get()));
    qCTString<char> sInfo;
    o.DumpInfo(sInfo);
    EXPECT_STREQ(sInfo.m_sz, "1 Meshes");

    qCLocator oLocator;
    oLocator.m_sName = "LeftHand"_qs;
    o.m_vLocators.AddParam(oLocator);
    EXPECT_EQ(o.FindLocatorByName("LEFTHAND"_qs, false), nullptr);
    EXPECT_EQ(o.FindLocatorByName("LEFTHAND"_qs, true), &o.m_vLocators[0]);
    EXPECT_EQ(o.FindLocatorByName("LeftHand"_qs, false), &o.m_vLocators[0]);

    o.Unload();
    EXPECT_EQ(o.GetMeshCount(), 0u);
    EXPECT_EQ(o.m_vLocators.GetLength(), 0u);
    EXPECT_EQ(o.m_oBox, qCBox3(qCVec3(0.0f), qCVec3(0.0f)));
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
    oSaved.m_vBones[1].m_oWorldBindPose.m_af[3][0] = 2.0f;
    oSaved.m_vBones[1].m_oInvBindPose.m_af[3][0] = -2.0f;
    oSaved.RecomputeBindPoseBounding();
    EXPECT_EQ(oSaved.m_oBindPoseBox, qCBox3(qCVec3(0.0f), qCVec3(2.0f, 0.0f, 0.0f)));
    std::string const sText = qTestSaveText(oSaved);
    qCSkeleton oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << sText;
    ASSERT_EQ(oLoaded.GetBoneCount(), 2u);
    EXPECT_EQ(oLoaded.m_vBones[1].m_pOwner, &oLoaded);
    EXPECT_STREQ(oLoaded.m_vBones[1].m_sSkinName.m_sz, "arm_skin");
    EXPECT_EQ(oLoaded.GetInvBindPose(1).m_af[3][0], -2.0f);
    EXPECT_EQ(oLoaded.m_oBindPoseBox, oSaved.m_oBindPoseBox);

    oSaved.m_vBones[1].m_uParent = 2;
    qCSkeleton oBad;
    EXPECT_FALSE(qTestLoadText(qTestSaveText(oSaved), oBad));
}

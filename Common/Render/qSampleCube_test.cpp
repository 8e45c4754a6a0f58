// The sample cube as the program's tree ships it: written under its entry's
// cooked name, it loads back from the archive as the unit cube in one
// emissive colour.
#include <gtest/gtest.h>

#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qSampleCube_testutil.h"

class qCSampleCubeTest : public qCRenderResourceTreeTest
{
};

TEST_F(qCSampleCubeTest, LoadsBackFromItsArchiveAsTheUnitCubeInOneEmissiveColour)
{
    ASSERT_TRUE(qAddSampleCubeArchive(m_oTree.Path()));
    Scan();
    ASSERT_TRUE(qWriteSampleCube());
    {
        qCTResourcePtr<qCGeometry> const pGeometry = qCGeometry::Request(
            qCResourceRef(qCTStr<char>(c_szSampleCubeArchive), qCTStr<char>(c_szSampleCubeStream),
                          qCTRegisterClass<qCGeometry>::MetaClass(), false),
            qCRscRequest(0u));  // not installed: without a render module an install would put the default material in
        ASSERT_NE(pGeometry.Get(), nullptr);
        EXPECT_FALSE(pGeometry->m_bDefaultLoaded);
        ASSERT_EQ(pGeometry->GetMeshCount(), 1u);
        EXPECT_EQ(pGeometry->m_oBox, qCBox3(qCVec3(-0.5f), qCVec3(0.5f)));
        qCMesh const& rMesh = *pGeometry->m_vpMeshes[0];
        ASSERT_NE(rMesh.m_pMeshBuffer.Get(), nullptr);
        EXPECT_EQ(rMesh.m_pMeshBuffer->GrabSingle()->m_vTriangles.GetLength(), 12u);
        qCMaterial const* const pMaterial = rMesh.m_pMaterial.Get();
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_STREQ(pMaterial->m_oShaderRef.m_sStreamId.m_sz, "u_EmissiveColor.px.ot");
        ASSERT_EQ(pMaterial->m_oParams.GetParamCount(), 1u) << "u_color alone";
        auto const* const pColor = dynamic_cast<qCVec4ShaderParam const*>(pMaterial->m_oParams.GetParam(0));
        ASSERT_NE(pColor, nullptr);
        EXPECT_EQ(pColor->m_oId, qCGfxId("u_color"));
        EXPECT_EQ(pColor->GetValue(), qCVec4(qSampleCubeColor()));
        EXPECT_EQ(pMaterial->m_oCastsShadows, qCTriBool::False);
        EXPECT_EQ(pMaterial->m_oReceivesShadows, qCTriBool::False);
    }
    qCGeometry::FlushPendingLibraries();
}

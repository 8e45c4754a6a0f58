// The whole bake on a small scene, against a picture kept beside the test: a
// unit cube on a ground quad, lit by a shadowed omni light and a directional
// light, with ambient occlusion, through the octree ray caster.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/Render/qLmLightmap.h"
#include "Common/Render/qLm_testutil.h"

namespace
{
// The mean red of the patches whose triangle faces n.
float qLmBakeTest_MeanOfFacing(qCLmLightmapManager const& a_ro, qCLmMesh const& a_roMesh, qCVec3 const& a_vN)
{
    float f = 0.0f;
    unsigned int u = 0;
    for (qCLmPatch const& ro : a_ro.m_vPatches)
        if (a_roMesh.m_vTriangles[ro.m_uTriangle].m_v3Normal == a_vN)
        {
            f += ro.m_oColor.m_fR;
            ++u;
        }
    return u ? f / float(u) : -1.0f;
}

// The red of the ground patch nearest p.
float qLmBakeTest_GroundAt(qCLmLightmapManager const& a_ro, qCVec3 const& a_p)
{
    float fBest = 1e9f, f = -1.0f;
    for (qCLmPatch const& ro : a_ro.m_vPatches)
        if (ro.m_v3Position.m_fY == 0.0f && ro.m_v3Normal.m_fY > 0.99f && (ro.m_v3Position - a_p).GetNorm() < fBest)
        {
            fBest = (ro.m_v3Position - a_p).GetNorm();
            f = ro.m_oColor.m_fR;
        }
    return f;
}
} // namespace

TEST(qCLmLightmapManager, CubeOnGroundMatchesTheReferencePicture)
{
    std::srand(1);
    qCLmMesh oMesh;
    oMesh.m_fLumelSize = 0.05f;
    qCLmMaterial* const p = qLmTestMaterial(0);
    // The cube, key 0: six faces of two triangles, each face its own corners.
    qCVec3 const vC(0, 0.5f, 0);
    qCVec3 const X(0.5f, 0, 0), Y(0, 0.5f, 0), Z(0, 0, 0.5f);
    qLmAddTestQuad(oMesh, vC + X, Y, Z, p);
    qLmAddTestQuad(oMesh, vC - X, Z, Y, p);
    qLmAddTestQuad(oMesh, vC + Y, Z, X, p);
    qLmAddTestQuad(oMesh, vC - Y, X, Z, p);
    qLmAddTestQuad(oMesh, vC + Z, X, Y, p);
    qLmAddTestQuad(oMesh, vC - Z, Y, X, p);
    // The ground, key 1: 2.6 x 2.6 around the cube.
    qLmAddTestQuad(oMesh, qCVec3(0, 0, 0), qCVec3(0, 0, 1.3f), qCVec3(1.3f, 0, 0), p, 1);
    ASSERT_EQ(oMesh.m_vTriangles.GetLength(), 14u);
    oMesh.Build();
    ASSERT_EQ(oMesh.m_vpSubMeshes.GetLength(), 2u);

    qCLmLightmapManager o;
    o.m_vTriangleObjects = qLmTestTriangleObjects(oMesh);
    qCLmTestRayCaster const oCaster(o.m_vTriangleObjects);
    o.m_pRayCaster = &oCaster;
    qCLmOmniLight& roOmni = o.m_vOmniLights.Add();
    roOmni.m_oColor = qCColor(1.0f, 0.85f, 0.6f, 1.0f);
    roOmni.m_fAmbient = 0.05f;
    roOmni.m_fDiffuse = 1.0f;
    roOmni.m_bCastShadows = true;
    roOmni.m_v3Position = qCVec3(2.5f, 3.0f, 0.8f);
    roOmni.m_fInnerRadius = 1.0f;
    roOmni.m_fOuterRadius = 8.0f;
    qCLmDirectLight& roDirect = o.m_vDirectLights.Add();
    roDirect.m_oColor = qCColor(0.15f, 0.2f, 0.35f, 1.0f);
    roDirect.m_fAmbient = 0.1f;
    roDirect.m_fDiffuse = 1.0f;
    roDirect.m_v3Direction = qCVec3(0.48f, -0.8f, 0.36f);
    for (qCLmSubMesh* pSub : oMesh.m_vpSubMeshes)
    {
        ASSERT_NE(pSub->m_pLumelMap, nullptr);
        o.AddInstance(*pSub->m_pLumelMap, qCMatrix4::Identity);
    }
    qCLmSettings oSettings;
    oSettings.m_bAmbientOc = true;
    oSettings.m_uAoRaysCount = 16;
    o.ComputeLightmaps(oSettings);
    ASSERT_EQ(o.m_vpPictures.GetLength(), 1u);

    // What a person sees: the face toward the omni light is the brighter, and
    // the cube shades the ground behind it (a point in the open, farther from
    // the light, is brighter).
    EXPECT_GT(qLmBakeTest_MeanOfFacing(o, oMesh, qCVec3(1, 0, 0)), qLmBakeTest_MeanOfFacing(o, oMesh, qCVec3(-1, 0, 0)) + 0.1f);
    float const fShadow = qLmBakeTest_GroundAt(o, qCVec3(-0.8f, 0, -0.25f));
    float const fOpen = qLmBakeTest_GroundAt(o, qCVec3(-0.8f, 0, -1.2f));
    EXPECT_GT(fOpen, fShadow + 0.05f);
    EXPECT_EQ(o.m_uRayCount, o.m_vPatches.GetLength() * (1000u + 16u));

    qCLmPicture const& roPicture = *o.m_vpPictures[0];
    ASSERT_EQ(roPicture.m_uChannels, 4u);
    qSTestImage oActual = qSTestImage::Filled(int(roPicture.m_uWidth), int(roPicture.m_uHeight), 0, 0, 0, 0);
    std::copy_n(roPicture.m_pPixels, oActual.vRgba.size(), oActual.vRgba.begin());
    std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/qLmBake_test.png";
    if (qRegenerateReferenceImages())
    {
        ASSERT_TRUE(qWritePng(sReference, oActual));
    }
    qSTestImage oReference;
    ASSERT_TRUE(qReadPng(sReference, oReference)) << sReference << " (Q_REGENERATE_REFERENCE_IMAGES=1 writes it)";
    ASSERT_EQ(oReference.iWidth, oActual.iWidth);
    ASSERT_EQ(oReference.iHeight, oActual.iHeight);
    bool const bSame = oReference.vRgba == oActual.vRgba;
    if (!bSame)
        qWritePng("qLmBake_test.actual.png", oActual);
    EXPECT_TRUE(bSame) << "the bake differs from " << sReference << "; see qLmBake_test.actual.png";

    for (qCLmPicture* pPicture : o.m_vpPictures)
        delete pPicture;
    for (qCLmSubMesh* pSub : oMesh.m_vpSubMeshes)
        delete pSub->m_pLumelMap;
}

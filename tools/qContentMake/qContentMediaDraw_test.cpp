// Shipped materials drawn on the software rasteriser with the shipped shaders,
// as the generated tree holds them: the particle material the default sphere
// billboard setup finds, through the default passes a view layer sorts
// materials into (two overlapping quads in two vertex colours add up), and
// the video decoding material as a UI picture draws it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEffect.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qColor.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "bridge/qCZ4Video.h"
#include "cmake/qTestPaths.h"

namespace
{
// The camera ten units in front of the scene: depth = world z from 0 to 1,
// x and y as they are (clip space).
class qCContentParticleLayer : public qCGlTestViewLayer
{
public:
    qCContentParticleLayer()
    {
        m_oView = qCMatrix4::Identity;
        m_oView.SetRow(3, qCVec3(0.0f, 0.0f, 10.0f));
        m_oProjection = qCMatrix4::Identity;
        m_oProjection.SetRow(2, qCVec3(0.0f, 0.0f, 2.0f));
        m_oProjection.SetRow(3, qCVec3(0.0f, 0.0f, -21.0f));
    }
};

struct qSContentParticleQuad
{
    float m_fX0, m_fY0, m_fX1, m_fY1, m_fDepth;
    qCColor m_cColor;
};

class qCContentParticleDrawTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        // The generated tree, whose "@shaders" holds the shipped shader sources.
        g_oArchiveManager.Init(qCTStr<char>(Q_RESOURCE_ROOT));
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTStr<char>((std::string(Q_RESOURCE_ROOT) + "EngineSettings.ini").c_str())));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        m_oSettings.m_oEmitSettings.Clear();
        m_oSettings.m_oEmitSettings.m_vpSettings.Clear();
        m_oSettings.m_oRenderSettings.Clear();
        m_oSettings.m_oRenderSettings.m_vpSettings.Clear();
        if (m_pModule)
        {
            for (auto& rp : m_vpQuads)
                m_pModule->UninstallMeshBuffer(*rp);
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oShaderLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            g_oTextureLibrary.FlushPendingResources();
        }
        ShutDownFolder();
        if (m_pModule)
            m_pModule->FreeModuleResources();
        qCGlslModuleTest::TearDown();
    }
    // Each quad a mesh of its own in its vertex colour, handed with the
    // material to the first of the layer's passes that takes it.
    void Hand(qCViewRenderLayer& a_roLayer, qCMaterial& a_roMaterial, std::vector<qSContentParticleQuad> const& a_vQuads)
    {
        m_vWorlds.resize(a_vQuads.size());
        m_vBoxes.resize(a_vQuads.size());
        for (size_t i = 0; i < a_vQuads.size(); ++i)
        {
            qSContentParticleQuad const& q = a_vQuads[i];
            m_vpQuads.push_back(std::make_unique<qCMeshBuffer>());
            qCMeshBuffer& rQuad = *m_vpQuads.back();
            qGlTestQuad(rQuad);
            for (qSVertex& rVertex : rQuad.GrabSingle()->m_vVertices)
                rVertex.m_cColor = q.m_cColor;
            rQuad.InvalidateAllLockFlags();
            ASSERT_TRUE(m_pModule->InstallMeshBuffer(rQuad));
            qCMatrix4& rWorld = m_vWorlds[i];
            rWorld = qCMatrix4::Identity;
            rWorld.SetRow(0, qCVec3(q.m_fX1 - q.m_fX0, 0.0f, 0.0f));
            rWorld.SetRow(1, qCVec3(0.0f, q.m_fY1 - q.m_fY0, 0.0f));
            rWorld.SetRow(3, qCVec3(q.m_fX0, q.m_fY0, q.m_fDepth));
            m_vBoxes[i] = qCBox3(qCVec3(q.m_fX0, q.m_fY0, q.m_fDepth), qCVec3(q.m_fX1, q.m_fY1, q.m_fDepth));
            qCDrawPrimitive o;
            o.m_pMeshData = &rQuad;
            o.m_pMaterial = &a_roMaterial;
            o.m_pWorldMatrix = &rWorld;
            o.m_pWorldBox = &m_vBoxes[i];
            bool bTaken = false;
            for (unsigned int u = 0; u < a_roLayer.m_vpAutoPasses.GetLength() && !bTaken; ++u)
                if (a_roLayer.m_vpAutoPasses[u]->CanAddObject(o))
                {
                    a_roLayer.m_vpAutoPasses[u]->AddObject(o, nullptr);
                    bTaken = true;
                }
            EXPECT_TRUE(bTaken) << "quad " << i;
        }
    }

    qCGlStates m_oStates;
    qC3dParticleEffectSetting m_oSettings;
    std::vector<std::unique_ptr<qCMeshBuffer>> m_vpQuads;
    std::vector<qCMatrix4> m_vWorlds;
    std::vector<qCBox3> m_vBoxes;
};
} // namespace

// Over the layer's grey, an orange quad at the upper left and a blue one at
// the lower right: additive, so their overlap holds both and the grey below;
// sorted into the blended pass the second would cover the first there, into
// the opaque pass the grey would go, without the vertex colour both would be
// white, upside down the orange would light the lower left.
TEST_F(qCContentParticleDrawTest, TheDefaultSetupsMaterialAddsVertexColoursOverTheFrame)
{
    m_oSettings.CreateDefaultSphereBillboardSetup();
    ASSERT_EQ(m_oSettings.m_oRenderSettings.GetCount(), 1u);
    auto const* pBillboard = dynamic_cast<qI3dBillboardParticleRendererSettings const*>(&m_oSettings.m_oRenderSettings.Get(0));
    ASSERT_NE(pBillboard, nullptr);
    qCMaterial* const pMaterial = pBillboard->m_pMaterial.Get();
    ASSERT_NE(pMaterial, nullptr);
    ASSERT_FALSE(pMaterial->m_bDefaultLoaded);

    qCRenderPipeline oPipeline;
    qCContentParticleLayer* const pLayer = new qCContentParticleLayer;
    pLayer->AddDefaultOpaquePass();
    pLayer->AddDefaultTransparentPass();
    pLayer->AddDefaultAdditivePass();
    pLayer->SetEnabled(true);
    pLayer->SetContexts();
    oPipeline.AddLayer(*pLayer);
    oPipeline._ComputeLayersOrdering();
    Hand(*pLayer, *pMaterial,
         {
             {-0.75f, -0.25f, 0.25f, 0.75f, 0.2f, qCColor(0.3f, 0.15f, 0.0f, 1.0f)},   // orange
             {-0.25f, -0.75f, 0.75f, 0.25f, 0.3f, qCColor(0.0f, 0.15f, 0.3f, 1.0f)},   // blue
         });
    qCGfxView oView;
    oView.SetSize(qCUInt2(c_iWidth, c_iHeight));
    oPipeline.Render(oView);
    qSTestImage const oFrame = ReadFrame();
    oPipeline.RemoveLayer(*pLayer);
    delete pLayer;

    // Orange covers x 40..200, y 22..112; blue x 120..280, y 67..157; grey 0.5.
    struct
    {
        int m_iX, m_iY;
        int m_aiRgb[3];
    } const aProbes[] = {
        {60, 40, {204, 166, 128}},    // orange alone
        {160, 90, {204, 204, 204}},   // both
        {260, 140, {128, 166, 204}},  // blue alone
        {300, 20, {128, 128, 128}},   // the grey
        {60, 140, {128, 128, 128}},   // the grey, where a flipped orange would be
    };
    for (auto const& ro : aProbes)
    {
        uint8_t const* const p = oFrame.At(ro.m_iX, ro.m_iY);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], ro.m_aiRgb[c], 2) << "(" << ro.m_iX << ", " << ro.m_iY << ") channel " << c;
    }
}

namespace
{
// The 2D module's fixture on the generated tree, as the video state draws:
// a UI picture's quad through the shipped decoding material.
class qCContentVideoDecodeDrawTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        g_oArchiveManager.Init(qCTStr<char>(Q_RESOURCE_ROOT));
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTStr<char>((std::string(Q_RESOURCE_ROOT) + "EngineSettings.ini").c_str())));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;
    }
    void TearDown() override
    {
        m_pMaterial._Set(nullptr);
        if (m_bScanned)
        {
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oShaderLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            g_oLibraryManager.ShutDown();
            g_oArchiveManager.ShutDown();
        }
        qCGl2dModuleTest::TearDown();
    }

    qCTResourcePtr<qCMaterial> m_pMaterial;
    bool m_bScanned = false;
};
} // namespace

// A 2 x 2 picture of Y, Cb, Cr bytes (as the decoder leaves them for this
// material) over the whole frame: each quarter shows the colour the
// decoder's own conversion to RGBA gives, halved by the picture's tint.
TEST_F(qCContentVideoDecodeDrawTest, TheDecodingMaterialShowsTheColoursTheDecoderWouldConvert)
{
    m_pMaterial = qCMaterial::Request(qCZ4VideoGs::c_rDecodeMaterial, qCRscRequest::Default);
    ASSERT_NE(m_pMaterial.Get(), nullptr);
    ASSERT_FALSE(m_pMaterial->m_bDefaultLoaded);
    // Red, green (top); blue, a light grey (bottom).
    uint8_t const au8Y[4] = {81, 145, 41, 180}, au8Cb[4] = {90, 54, 240, 128}, au8Cr[4] = {240, 34, 110, 128};
    std::vector<qCColor4u> vYuv(4), vRgba(4);
    for (unsigned int u = 0; u < 4; ++u)
        vYuv[u] = qCColor4u(au8Y[u], au8Cb[u], au8Cr[u], 255);
    qColorConversion::YUV_TO_RGBA32(vRgba.data(), au8Y, au8Cb, au8Cr, 2, 2, 8, 2, 2, 0, 0, false);
    qCTexture& rPicture = Texture(2, 2, vYuv);
    qC2dUvRect oQuad;
    oQuad.m_fLeft = -1.0f;
    oQuad.m_fTop = 1.0f;
    oQuad.m_fRight = 1.0f;
    oQuad.m_fBottom = -1.0f;
    oQuad.m_cColor = qCColor(0.5f, 0.5f, 0.5f, 1.0f);
    m_pModule->Draw2DTexuresIn3d(&rPicture, &oQuad, 1, *m_pMaterial.Get());
    qSTestImage const oFrame = ReadFrame();
    int const aiX[4] = {80, 240, 80, 240}, aiY[4] = {45, 45, 135, 135};
    for (unsigned int u = 0; u < 4; ++u)
    {
        uint8_t const* const p = oFrame.At(aiX[u], aiY[u]);
        uint8_t const au8Want[3] = {vRgba[u].m_u8R, vRgba[u].m_u8G, vRgba[u].m_u8B};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], au8Want[c] / 2.0, 2.5) << "quarter " << u << " channel " << c;
    }
}

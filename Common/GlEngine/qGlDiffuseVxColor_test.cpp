// The shipped "u_DiffuseVxColor" shader on the software rasteriser: a quad
// over the whole view, its texture four coloured quarters, its vertex colour
// one colour along the top edge and another along the bottom. Each point
// must show its own quarter's texel times the colour interpolated at its
// height, so a flipped texture, a lost vertex colour or a lost texture shows.
#include <gtest/gtest.h>

#include <cmath>

#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"

namespace
{
// Why the probes can't mix quarters: a probe at u = 0.4 lands at texel position 3.2, which blends
// the centres 2.5 and 3.5, both in the left half; u = 0.6 lands at 4.8 and blends 4.5 with 5.5,
// both in the right half.
constexpr unsigned int c_uDvcSize = 8;   // quarters of 4 x 4 texels: bilinear filtering stays inside one
// Top-left, top-right, bottom-left, bottom-right of the image (v = 0 on top).
constexpr qCColor4u c_aoDvcQuarters[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
// Red falls from top to bottom while green and blue rise, so an interpolation running upside down
// gives other values in all three channels.
qCColor const c_oDvcTop(1.0f, 0.5f, 0.25f, 1.0f);
qCColor const c_oDvcBottom(0.2f, 1.0f, 0.6f, 1.0f);

void _qDvcFillTexture(qCTexture& a_ro)
{
    a_ro.Lock();
    a_ro.SetDimensions(qCUInt2(c_uDvcSize, c_uDvcSize));
    auto* const p = static_cast<qCColor4u*>(a_ro.GetOrAllocPixelsRaw(4, 4));
    // Integer division picks the quarter: with x = 2, y = 5 the row part is (5 * 2 / 8) * 2 = 2
    // and the column part 2 * 2 / 8 = 0, so index 2, the bottom-left blue.
    for (unsigned int y = 0; y < c_uDvcSize; ++y)
        for (unsigned int x = 0; x < c_uDvcSize; ++x)
            p[y * c_uDvcSize + x] = c_aoDvcQuarters[(y * 2 / c_uDvcSize) * 2 + x * 2 / c_uDvcSize];
    a_ro.Unlock();
}
} // namespace

// Fixture that assembles shader, texture, material and mesh by hand instead of loading a scene.
// The shader and g_pCurrentGlStates hold raw pointers to members of this object, so TearDown has
// to cut them before the fixture dies.
class qCGlDiffuseVxColorTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        CopyShippedShaders();
        m_pShader = qCShader::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()), qCRscRequest::Default);
        // The request carries an empty resource name; this entry is what names the shader.
        m_oEntry.m_oName.SetName("u_DiffuseVxColor.px.ot"_qs);
        m_pShader->m_pArchiveEntry = &m_oEntry;
        m_pTexture = qCTexture::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false),
            qCRscRequest(37));
        _qDvcFillTexture(*m_pTexture);
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()),
            qCRscRequest::Default);
        m_pMaterial->m_pShader = m_pShader;
        m_pMaterial->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
        // Without culling the result doesn't hang on the winding of the two triangles.
        m_pMaterial->SetFaceCulling(qCMaterial::NoCulling);
        qCTextureShaderParam* const pDiffuse = m_pMaterial->m_oParams.AddParamTexture(qCGfxId("u_diffuse"));
        pDiffuse->m_bModified = true;
        pDiffuse->m_tValue = m_pTexture;
        // The quad in clip space (identity camera), v = 0 along the top.
        m_oQuad.Lock();
        qSTriangleMesh& rMesh = *m_oQuad.GrabSingle();
        qCTVector<qSVertex>& rv = rMesh.SetVertexCount(4);
        // Bit 0 of i means right and bit 1 means bottom: i = 2 gives position (-1, -1), texture
        // coordinate (0, 1) and the bottom colour.
        for (unsigned int i = 0; i < 4; ++i)
        {
            bool const bRight = (i & 1) != 0, bBottom = (i & 2) != 0;
            rv[i].m_v3Position = qCVec3(bRight ? 1.0f : -1.0f, bBottom ? -1.0f : 1.0f, 0.0f);
            rv[i].m_v2TexCoord = qCVec2(bRight ? 1.0f : 0.0f, bBottom ? 1.0f : 0.0f);
            rv[i].m_cColor = bBottom ? c_oDvcBottom : c_oDvcTop;
        }
        // The triangles share the diagonal from vertex 1 to 2. Colour varies with height alone, so
        // it is the same linear ramp in both and shows no seam.
        qCTVector<qSTriangle>& rt = rMesh.SetTriangleCount(2);
        rt[0].Set(0, 2, 1);
        rt[1].Set(1, 2, 3);
        m_oQuad.InvalidateAllLockFlags();
        m_oQuad.Unlock();
        // A failure here leaves SetUp at once; googletest then skips the test body but still runs
        // TearDown, with g_pCurrentGlStates not yet pointing at m_oStates.
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(m_oQuad));
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        if (m_pModule)
        {
            if (g_pCurrentGlStates == &m_oStates)
                g_pCurrentGlStates = nullptr;
            m_pModule->UninstallMeshBuffer(m_oQuad);
            // The material refers to both the texture and the shader, so it is let go first.
            m_pMaterial._Set(nullptr);
            m_pTexture._Set(nullptr);
            if (m_pShader.Get())
            {
                m_pShader->ClearAllVariants();
                // m_oEntry is a member of the fixture; the shader must not keep its address once
                // the fixture's own pointer is dropped.
                m_pShader->m_pArchiveEntry = nullptr;
                m_pShader._Set(nullptr);
            }
            // Pending resources are flushed while the module still has its own resources and the
            // base has not yet torn down.
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            g_oTextureLibrary.FlushPendingResources();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    qCGlStates m_oStates;
    qCArchiveEntry m_oEntry;
    qCTResourcePtr<qCShader> m_pShader;
    qCTResourcePtr<qCTexture> m_pTexture;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCMeshBuffer m_oQuad;
};

TEST_F(qCGlDiffuseVxColorTest, TheTextureTimesTheVertexColourOverTheWholeQuad)
{
    qCRenderContext oContext(qCMatrix4::Identity, qCMatrix4::Identity);
    g_oGl.Viewport(0, 0, c_iWidth, c_iHeight);
    g_oGl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    g_oGl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    static qCBox3 const s_oEverywhere(qCVec3(-100.0f), qCVec3(100.0f));
    qCDrawPrimitiveEx o;
    o.m_pMeshData = &m_oQuad;
    o.m_pMaterial = m_pMaterial.Get();
    o.m_pWorldMatrix = &qCMatrix4::Identity;
    o.m_pWorldBox = &s_oEverywhere;
    o.m_bUnlit = true;
    // The variant is chosen once material, mesh and the unlit flag are set, and the effect below
    // can only be bound to a variant already chosen.
    o.SelectShaderVariant(oContext);
    ASSERT_NE(o.m_pShaderVariant, nullptr);
    qCRenderEffect oEffect;
    oEffect.m_pVariant = o.m_pShaderVariant;
    ASSERT_TRUE(oEffect.Bind());
    m_pModule->ApplyMaterial(*m_pMaterial, oEffect);
    m_pModule->ApplyPrimitiveParams(*m_pMaterial, o, oContext, oEffect);
    m_pModule->DrawPrimitive(o, &oContext, &oEffect);
    m_pModule->UnApplyMaterial(*m_pMaterial);
    oEffect.Unbind();
    qSTestImage const oFrame = ReadFrame();

    // Points well inside each quarter, clear of the texel boundaries.
    for (float fV : {0.15f, 0.4f, 0.6f, 0.85f})
        for (float fU : {0.15f, 0.4f, 0.6f, 0.85f})
        {
            int const iX = int(fU * float(c_iWidth)), iY = int(fV * float(c_iHeight));
            // The half moves to the pixel's centre. With 180 rows, fV = 0.15 gives row 27 and fT =
            // 27.5 / 180 = 0.153; the red there is 1 - 0.8 * 0.153 = 0.878, so the red quarter
            // should read 224.
            float const fT = (float(iY) + 0.5f) / float(c_iHeight);   // 0 on the top edge
            qCColor4u const& rTexel = c_aoDvcQuarters[(fV < 0.5f ? 0 : 2) + (fU < 0.5f ? 0 : 1)];
            float const afVertex[3] = {c_oDvcTop.m_fR + (c_oDvcBottom.m_fR - c_oDvcTop.m_fR) * fT,
                                       c_oDvcTop.m_fG + (c_oDvcBottom.m_fG - c_oDvcTop.m_fG) * fT,
                                       c_oDvcTop.m_fB + (c_oDvcBottom.m_fB - c_oDvcTop.m_fB) * fT};
            uint8_t const auTexel[3] = {rTexel.m_u8R, rTexel.m_u8G, rTexel.m_u8B};
            uint8_t const* const pPixel = oFrame.At(iX, iY);
            // The white quarter checks the vertex colour in three channels; the others check it in
            // one and expect zero in the rest. Alpha isn't compared.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pPixel[c], std::lround(float(auTexel[c]) * afVertex[c]), 3)
                    << "channel " << c << " at (" << iX << ", " << iY << ")";
        }
}

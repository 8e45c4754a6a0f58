// The lens layer against a recording render module: lists keyed by
// (material, texture, occlusion), quads moving between them, and what a frame
// draws (one additive draw per list, nothing without triangles, material or
// perspective camera).
#include "Common/Render/qLensRenderLayer.h"

#include <gtest/gtest.h>

#include <regex>

#include "Common/Basis/qCamera.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderStates.h"
#include "Common/Render/qShaderCompileParam.h"

namespace
{
class qCLensLayerRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    void PrepareRender(qIRenderLayer&, qCGfxView const&) override { m_roLog.Add("PrepareRender"); }
    void EndRender(qIRenderLayer&, qCGfxView const&) override { m_roLog.Add("EndRender"); }
    void ApplyRenderStates(qCRenderStates const& a_ro) override
    {
        m_roLog.Add("States(t" + std::to_string(a_ro.m_uDepthTest) + (a_ro.m_bDepthWrite ? " dw" : "") +
                    (a_ro.m_bColorWrite ? " cw" : "") + " b" + std::to_string(a_ro.m_uBlendMode) + ")");
    }
    void BindShaderVariant(qCShaderVariant& a_roVariant) override
    {
        m_pBound = &a_roVariant;
        qCRecordingRenderModule::BindShaderVariant(a_roVariant);
    }
    void DrawPrimitive(qCDrawPrimitiveEx const& a_ro, qCRenderContext* a_pContext, qCRenderEffect*) override
    {
        m_roLog.Add("Draw(" + std::to_string(a_ro.m_pMeshData->GetTriangleCount()) + (a_pContext ? ",context)" : ")"));
    }
    qCShaderVariant const* m_pBound = nullptr;
};

// Appends one quad at x when asked to; records the flag it was given.
class qCLensTestQuad : public qILensRenderQuad
{
public:
    void BuildMesh(qSTriangleMesh& a_roMesh, qCMatrix4 const&, qCCamera const&, float a_fAspect,
                   qCTResourcePtr<qCRenderTarget> const&, bool a_bOcclusion) const override
    {
        m_bLastOcclusion = a_bOcclusion;
        m_fLastAspect = a_fAspect;
        if (m_bVisible)
            a_roMesh.Add2dQuadXY(qCVec2(m_fX, 0.0f), qCVec2(0.1f, 0.1f), 0.0f);
    }
    bool m_bVisible = true;
    float m_fX = 0.0f;
    mutable bool m_bLastOcclusion = false;
    mutable float m_fLastAspect = 0.0f;
};

class qCLensRenderLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (qCTResourcePtr<qCMaterial>* p : {&m_pMatA, &m_pMatB})
        {
            *p = qCMaterial::Request(
                qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
                qCRscRequest(4u));
            (*p)->m_pShader = m_oShader.m_pShader;
        }
        for (qCTResourcePtr<qCTexture>* p : {&m_pTexA, &m_pTexB})
            *p = qCTexture::Request(
                qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false),
                qCRscRequest(0u));
        m_oView.SetSize(qCUInt2(320, 160));
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 1.0f), true);
        m_oLayer.m_pCamera = &m_oCamera;
    }
    void TearDown() override
    {
        for (qCLensTestQuad* p : {&m_oQ1, &m_oQ2, &m_oQ3})
            m_oLayer.RemoveQuad(*p);
    }
    std::string _Frame()
    {
        m_oLog.m_s.clear();
        m_oLayer.Render(m_oPipeline, m_oView);
        std::string s = std::regex_replace(m_oLog.m_s, std::regex("InstallShaderVariant\\(\\d+\\) |InstallMeshBuffer\\([^)]*\\) |UninstallMeshBuffer "), "");
        s = std::regex_replace(s, std::regex("Apply\\(\\d+,"), "Apply(V,");
        return std::regex_replace(s, std::regex("Bind\\(\\d+\\)"), "Bind(V)");
    }

    qSRenderCallLog m_oLog;
    qCLensLayerRecordingModule m_oModule{m_oLog};
    qSRecordingShader m_oShader;
    qCTResourcePtr<qCMaterial> m_pMatA, m_pMatB;
    qCTResourcePtr<qCTexture> m_pTexA, m_pTexB;
    qCGfxView m_oView;
    qCCamera m_oCamera;
    qCRenderPipeline m_oPipeline;
    qCLensRenderLayer m_oLayer;
    qCLensTestQuad m_oQ1, m_oQ2, m_oQ3;
};
} // namespace

TEST_F(qCLensRenderLayerTest, ListsPerKeyAndQuadsMovingBetweenThem)
{
    EXPECT_STREQ(m_oLayer.GetName().m_sz, "Lens render layer");
    EXPECT_TRUE(m_oLayer.IsEnabled());
    m_oQ1.SetMaterialAndTexture(m_pMatA, m_pTexA);
    m_oQ2.SetMaterialAndTexture(m_pMatA, m_pTexA);
    m_oQ3.SetMaterialAndTexture(m_pMatA, m_pTexA);
    m_oLayer.AddQuad(m_oQ1, false);
    m_oLayer.AddQuad(m_oQ2, true);          // same material and texture, other flag: another list
    m_oLayer.AddQuad(m_oQ3, false);
    EXPECT_EQ(m_oLayer.m_oQuadLists.GetLength(), 2u);
    EXPECT_EQ(m_oQ1.m_pQuadList, m_oQ3.m_pQuadList);
    EXPECT_NE(m_oQ1.m_pQuadList, m_oQ2.m_pQuadList);
    EXPECT_EQ(m_oQ1.m_pQuadList->m_lQuads.GetFirst(), &m_oQ3);   // inserted at the head
    EXPECT_EQ(m_oQ1.m_pLayer, &m_oLayer);

    // The same material again keeps the list.
    qCLensMaterialRenderQuadList* const pList = m_oQ1.m_pQuadList;
    m_oQ1.SetMaterial(m_pMatA);
    EXPECT_EQ(m_oQ1.m_pQuadList, pList);
    EXPECT_EQ(m_oLayer.m_oQuadLists.GetLength(), 2u);

    // A new texture moves the quad (its flag kept); the emptied list is freed.
    m_oQ2.SetTexture(m_pTexB);
    EXPECT_EQ(m_oLayer.m_oQuadLists.GetLength(), 2u);
    EXPECT_TRUE(m_oQ2.m_pQuadList->m_bOcclusion);
    EXPECT_EQ(m_oQ2.m_pQuadList->m_pTexture.Get(), m_pTexB.Get());
    m_oQ3.SetMaterialAndTexture(m_pMatB, m_pTexB);
    EXPECT_EQ(m_oLayer.m_oQuadLists.GetLength(), 3u);
    m_oQ1.SetMaterialAndTexture(m_pMatB, m_pTexB);
    EXPECT_EQ(m_oQ1.m_pQuadList, m_oQ3.m_pQuadList);
    EXPECT_EQ(m_oLayer.m_oQuadLists.GetLength(), 2u);
    EXPECT_EQ(m_oLayer._TryFindMatQuadList(m_pMatA, m_pTexA), nullptr);
    EXPECT_EQ(m_oLayer._TryFindMatQuadList(m_pMatB, m_pTexB), m_oQ1.m_pQuadList);

    m_oLayer.RemoveQuad(m_oQ1);
    EXPECT_EQ(m_oQ1.m_pLayer, nullptr);
    EXPECT_EQ(m_oQ1.m_pQuadList, nullptr);
    m_oLayer.RemoveQuad(m_oQ3);
    m_oLayer.RemoveQuad(m_oQ2);
    EXPECT_TRUE(m_oLayer.m_oQuadLists.IsEmpty());
    // A quad going away leaves its layer.
    {
        qCLensTestQuad oShortLived;
        m_oLayer.AddQuad(oShortLived, false);
        EXPECT_EQ(m_oLayer.m_oQuadLists.GetLength(), 1u);
    }
    EXPECT_TRUE(m_oLayer.m_oQuadLists.IsEmpty());
}

// The quiet moves take only quads of this layer: a list holding a quad that
// does not know its layer would keep it after the quad is gone.
TEST_F(qCLensRenderLayerTest, QuietMovesLeaveQuadsOfNoOrAnotherLayerAlone)
{
    qCLensRenderLayer oOther;
    m_oQ2.SetMaterialAndTexture(m_pMatA, m_pTexA);
    oOther.AddQuad(m_oQ2, true);
    {
        qCLensTestQuad oLoose;
        m_oLayer._ChangeQuadMaterial(oLoose, m_pMatB);
        m_oLayer._ChangeQuadTexture(oLoose, m_pTexB);
        m_oLayer._ChangeQuadMaterial(m_oQ2, m_pMatB);
        m_oLayer._ChangeQuadTexture(m_oQ2, m_pTexB);
        EXPECT_TRUE(m_oLayer.m_oQuadLists.IsEmpty());
        EXPECT_EQ(oLoose.m_pLayer, nullptr);
    }
    EXPECT_EQ(m_oQ2.m_pLayer, &oOther);
    EXPECT_EQ(m_oQ2.m_pQuadList->m_pMaterial.Get(), m_pMatA.Get());

    // A quad of this layer moves without taking the resource.
    m_oLayer.AddQuad(m_oQ1, true);
    m_oLayer._ChangeQuadTexture(m_oQ1, m_pTexB);
    EXPECT_EQ(m_oQ1.m_pQuadList->m_pTexture.Get(), m_pTexB.Get());
    EXPECT_TRUE(m_oQ1.m_pQuadList->m_bOcclusion);
    EXPECT_EQ(m_oQ1.m_pTexture.Get(), nullptr);
    m_oLayer.RemoveQuad(m_oQ1);
    oOther.RemoveQuad(m_oQ2);
}

TEST_F(qCLensRenderLayerTest, OneAdditiveDrawPerListAndNothingWithoutTrianglesMaterialOrPerspective)
{
    EXPECT_EQ(_Frame(), "");                // no list: not even PrepareRender

    m_oQ1.SetMaterialAndTexture(m_pMatA, m_pTexA);
    m_oQ2.SetMaterialAndTexture(m_pMatA, m_pTexA);
    m_oQ2.m_fX = 0.5f;
    m_oLayer.AddQuad(m_oQ1, true);
    m_oLayer.AddQuad(m_oQ2, true);
    EXPECT_EQ(_Frame(), "PrepareRender Bind(V) ApplyMaterial(-) Apply(V,u_texture,{0,true}) States(t0 cw b2) Draw(4) "
                        "UnBind(V) UnApplyMaterial(-) EndRender ");
    EXPECT_TRUE(m_oQ1.m_bLastOcclusion);
    EXPECT_EQ(m_oQ1.m_fLastAspect, 2.0f);
    // The key the layer asked for (a dynamic shader answers every key with its default variant).
    unsigned long long uKey = 0;
    for (auto const& rPair : m_oShader.m_pShader->m_vVariants)
        if (rPair.m_Value.Get() == m_oModule.m_pBound)
            uKey = rPair.m_Key;
    EXPECT_EQ((uKey >> qCShaderCompileParam::c_uNoVertexTransformBit) & 1u, 1u);
    EXPECT_EQ((uKey >> qCShaderCompileParam::c_uLightCountBit) & 7u, 6u);
    EXPECT_EQ((uKey >> qCShaderCompileParam::c_uCustomizeOutColorBit) & 1u, 0u);
    EXPECT_EQ(m_oQ1.m_pQuadList->m_pTextureParam->GetValue().Get(), m_pTexA.Get());

    // Everything off screen: the mesh is empty, no draw.
    m_oQ1.m_bVisible = m_oQ2.m_bVisible = false;
    EXPECT_EQ(_Frame(), "PrepareRender EndRender ");
    m_oQ1.m_bVisible = true;

    // A list without material draws nothing; the other still draws.
    m_oQ3.m_fX = -0.5f;
    m_oQ3.SetTexture(m_pTexB);
    m_oLayer.AddQuad(m_oQ3, false);
    EXPECT_EQ(_Frame(), "PrepareRender Bind(V) ApplyMaterial(-) Apply(V,u_texture,{0,true}) States(t0 cw b2) Draw(2) "
                        "UnBind(V) UnApplyMaterial(-) EndRender ");

    // No camera, or an orthographic one: the layer opens and closes only.
    m_oLayer.m_pCamera = nullptr;
    EXPECT_EQ(_Frame(), "PrepareRender EndRender ");
    m_oLayer.m_pCamera = &m_oCamera;
    m_oCamera.m_bOrthographic = true;
    EXPECT_EQ(_Frame(), "PrepareRender EndRender ");
}

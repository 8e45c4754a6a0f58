// Scene "passes": a pipeline's layer draws the three default passes on the
// software rasteriser. Flat quads through the batches: an opaque band and a
// Binary quad, three half-transparent quads of one variant handed over
// nearest first (the pass draws them farthest first), a fourth hidden behind
// the band, an additive strip across them, and a quad whose shader fails,
// drawn with the error material. The probes compute each region from the
// blend factors; the PNG beside the test guards the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qViewRenderLayer.h"

namespace
{
constexpr char c_szBrokenFragment[] = "this is not a shader\n";
constexpr int c_iSceneWidth = 160, c_iSceneHeight = 90;

// Clears to grey, sets the camera one ten units in front of the scene
// (depth = world z from 0 to 1, x and y as they are) and draws its passes.
class qCPassesTestLayer : public qCGlTestViewLayer
{
public:
    qCPassesTestLayer()
    {
        qCMatrix4 oView = qCMatrix4::Identity;
        oView.SetRow(3, qCVec3(0.0f, 0.0f, 10.0f));
        m_oProjection = qCMatrix4::Identity;
        m_oProjection.SetRow(2, qCVec3(0.0f, 0.0f, 2.0f));
        m_oProjection.SetRow(3, qCVec3(0.0f, 0.0f, -21.0f));
        m_oView = oView;
    }
};

// One quad of the scene: corners in x and y, a depth, a colour.
struct qSPassesQuad
{
    float m_fX0, m_fY0, m_fX1, m_fY1, m_fDepth;
    qCColor m_cColor;
    unsigned int m_uAlphaMode;
    bool m_bBroken;
};
} // namespace

class qCGlRenderPassTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        qCTestFolder::Write(m_oFolder / "@shaders/Flat.gl.vx", c_szGlTestPositionVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Flat.gl.px", c_szColorFragment);
        qCTestFolder::Write(m_oFolder / "@shaders/Broken.gl.vx", c_szGlTestPositionVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Broken.gl.px", c_szBrokenFragment);
        m_pFlat = _Shader(m_oFlatEntry, "Flat.px.ot");
        m_pBroken = _Shader(m_oBrokenEntry, "Broken.px.ot");
        // The module's error material, drawn with the flat shader in red.
        m_pSavedError = m_pModule->m_apBuiltInMaterials[4];
        m_pError = qCMaterial::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()),
                                       qCRscRequest::Default);
        _SetUp(*m_pError, qCColor(1.0f, 0.0f, 0.0f, 1.0f), qCMaterial::AlphaMode::Opaque, false);
        m_pModule->m_apBuiltInMaterials[4] = m_pError;
        qCMeshBuffer& r = m_oQuad;
        qGlTestQuad(r);
        r.InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(r));
        g_oGl.Viewport(0, 0, c_iSceneWidth, c_iSceneHeight);
        m_oStates.Init();                   // the window's state cache, as the engine makes it current
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            m_pModule->m_apBuiltInMaterials[4] = m_pSavedError;
            m_pError._Set(nullptr);
            m_vpMaterials.clear();
            for (qCTResourcePtr<qCShader>* pp : {&m_pFlat, &m_pBroken})
                if (pp->Get())
                {
                    (*pp)->ClearAllVariants();
                    (*pp)->m_pArchiveEntry = nullptr;
                    pp->_Set(nullptr);
                }
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            m_pModule->UninstallMeshBuffer(m_oQuad);
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    // A dynamic shader named as an entry of "@shaders", so that its variants compile those sources.
    static qCTResourcePtr<qCShader> _Shader(qCArchiveEntry& a_roEntry, char const* a_szName)
    {
        qCTResourcePtr<qCShader> p =
            qCShader::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()),
                              qCRscRequest::Default);
        a_roEntry.m_oName.SetName(qCTStr<char>(a_szName));
        if (p.Get())
            p->m_pArchiveEntry = &a_roEntry;
        return p;
    }
    void _SetUp(qCMaterial& a_ro, qCColor const& a_c, unsigned int a_uMode, bool a_bBroken)
    {
        a_ro.m_pShader = a_bBroken ? m_pBroken : m_pFlat;
        a_ro.m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(a_c));
        a_ro.m_uAlphaMode = a_uMode;
        a_ro.SetFaceCulling(qCMaterial::NoCulling);
    }
    // Each quad's world matrix and box, and a material of its own.
    void Hand(qCViewRenderLayer& a_roLayer, std::vector<qSPassesQuad> const& a_vQuads)
    {
        m_vWorlds.resize(a_vQuads.size());
        m_vBoxes.resize(a_vQuads.size());
        for (size_t i = 0; i < a_vQuads.size(); ++i)
        {
            qSPassesQuad const& q = a_vQuads[i];
            qCMatrix4& rWorld = m_vWorlds[i];
            rWorld = qCMatrix4::Identity;
            rWorld.SetRow(0, qCVec3(q.m_fX1 - q.m_fX0, 0.0f, 0.0f));
            rWorld.SetRow(1, qCVec3(0.0f, q.m_fY1 - q.m_fY0, 0.0f));
            rWorld.SetRow(3, qCVec3(q.m_fX0, q.m_fY0, q.m_fDepth));
            m_vBoxes[i] = qCBox3(qCVec3(q.m_fX0, q.m_fY0, q.m_fDepth), qCVec3(q.m_fX1, q.m_fY1, q.m_fDepth));
            m_vpMaterials.push_back(std::make_unique<qCMaterial>());
            _SetUp(*m_vpMaterials.back(), q.m_cColor, q.m_uAlphaMode, q.m_bBroken);
            qCDrawPrimitive o;
            o.m_pMeshData = &m_oQuad;
            o.m_pMaterial = m_vpMaterials.back().get();
            o.m_pWorldMatrix = &rWorld;
            o.m_pWorldBox = &m_vBoxes[i];
            for (unsigned int u = 0; u < a_roLayer.m_vpAutoPasses.GetLength(); ++u)
                if (a_roLayer.m_vpAutoPasses[u]->CanAddObject(o))
                {
                    a_roLayer.m_vpAutoPasses[u]->AddObject(o, nullptr);
                    break;
                }
        }
    }

    qCGlStates m_oStates;
    qCArchiveEntry m_oFlatEntry, m_oBrokenEntry;
    qCTResourcePtr<qCShader> m_pFlat, m_pBroken;
    qCTResourcePtr<qCMaterial> m_pError, m_pSavedError;
    qCMeshBuffer m_oQuad;
    std::vector<std::unique_ptr<qCMaterial>> m_vpMaterials;
    std::vector<qCMatrix4> m_vWorlds;
    std::vector<qCBox3> m_vBoxes;
};

TEST_F(qCGlRenderPassTest, TheDefaultPassesDrawOpaqueThenBlendedFarthestFirstThenAdditive)
{
    qCRenderPipeline oPipeline;
    qCPassesTestLayer* const pLayer = new qCPassesTestLayer;
    pLayer->AddDefaultOpaquePass();
    pLayer->AddDefaultTransparentPass();
    pLayer->AddDefaultAdditivePass();
    pLayer->SetEnabled(true);
    pLayer->SetContexts();
    oPipeline.AddLayer(*pLayer);
    oPipeline._ComputeLayersOrdering();
    using M = qCMaterial::AlphaMode;
    Hand(*pLayer, {
                      {0.4f, -1.0f, 1.0f, 1.0f, 0.1f, {1.0f, 1.0f, 1.0f, 1.0f}, M::Opaque, false},      // band
                      {-0.9f, -0.9f, -0.6f, -0.5f, 0.15f, {0.0f, 1.0f, 1.0f, 1.0f}, M::Binary, false},  // cyan
                      {-0.1f, 0.0f, 0.5f, 0.8f, 0.2f, {1.0f, 0.0f, 0.0f, 0.5f}, M::Blend, false},       // red, nearest
                      {-0.3f, -0.3f, 0.3f, 0.5f, 0.3f, {0.0f, 1.0f, 0.0f, 0.5f}, M::Blend, false},      // green
                      {-0.5f, -0.6f, 0.1f, 0.2f, 0.4f, {0.0f, 0.0f, 1.0f, 0.5f}, M::Blend, false},      // blue
                      {0.6f, -0.8f, 0.9f, -0.4f, 0.5f, {1.0f, 0.0f, 1.0f, 0.5f}, M::Blend, false},      // behind the band
                      {-0.7f, -0.15f, 0.8f, -0.05f, 0.05f, {1.0f, 1.0f, 0.0f, 0.5f}, M::Additive, false},
                      {-0.95f, 0.6f, -0.75f, 0.9f, 0.1f, {0.0f, 0.0f, 1.0f, 1.0f}, M::Opaque, true},    // fails
                  });
    // Red, green and blue share one variant; the strip and the quads have theirs.
    ASSERT_EQ(pLayer->m_vpAutoPasses[1]->m_vBatches.GetLength(), 1u);
    qCGfxView oView;
    oView.SetSize(qCUInt2(c_iSceneWidth, c_iSceneHeight));
    oPipeline.Render(oView);
    g_oGl.ReadBuffer(GL_BACK);
    qSTestImage const oFrame = qReadFramebuffer(c_iSceneWidth, c_iSceneHeight);

    // Alpha: src * a + dst * (1 - a); additive: src * a + dst; farthest first.
    struct qSRgb
    {
        float r, g, b;
    };
    auto const Over = [](qSRgb d, qSRgb s, float a) { return qSRgb{s.r * a + d.r * (1 - a), s.g * a + d.g * (1 - a), s.b * a + d.b * (1 - a)}; };
    auto const Add = [](qSRgb d, qSRgb s, float a) {
        return qSRgb{std::fmin(1.0f, d.r + s.r * a), std::fmin(1.0f, d.g + s.g * a), std::fmin(1.0f, d.b + s.b * a)};
    };
    qSRgb const cGrey{0.5f, 0.5f, 0.5f}, cRed{1, 0, 0}, cGreen{0, 1, 0}, cBlue{0, 0, 1}, cYellow{1, 1, 0};
    qSRgb const cB = Over(cGrey, cBlue, 0.5f), cBG = Over(cB, cGreen, 0.5f);
    struct
    {
        char const* m_szRegion;
        float m_fX, m_fY;
        qSRgb m_c;
    } const aProbes[] = {
        {"background", -0.8f, 0.3f, cGrey},
        {"band", 0.7f, 0.6f, {1, 1, 1}},
        {"band over the hidden quad", 0.75f, -0.6f, {1, 1, 1}},
        {"band over red", 0.45f, 0.5f, {1, 1, 1}},
        {"binary", -0.75f, -0.7f, {0, 1, 1}},
        {"error material", -0.85f, 0.75f, {1, 0, 0}},
        {"blue", -0.4f, -0.4f, cB},
        {"green", -0.2f, 0.4f, Over(cGrey, cGreen, 0.5f)},
        {"red", 0.3f, 0.7f, Over(cGrey, cRed, 0.5f)},
        {"green under blue", -0.2f, -0.2f, cBG},
        {"red over green", 0.2f, 0.4f, Over(Over(cGrey, cGreen, 0.5f), cRed, 0.5f)},
        {"all three", 0.0f, 0.1f, Over(cBG, cRed, 0.5f)},
        {"strip over blue", -0.4f, -0.1f, Add(cB, cYellow, 0.5f)},
        {"strip over green under blue", -0.2f, -0.1f, Add(cBG, cYellow, 0.5f)},
        {"strip over the background", -0.6f, -0.1f, Add(cGrey, cYellow, 0.5f)},
        {"strip over the band", 0.7f, -0.1f, {1, 1, 1}},
    };
    for (auto const& p : aProbes)
    {
        int const iX = int((p.m_fX + 1.0f) * 0.5f * c_iSceneWidth);
        int const iY = int((1.0f - p.m_fY) * 0.5f * c_iSceneHeight);
        uint8_t const* const pPixel = oFrame.At(iX, iY);
        float const afWant[3] = {p.m_c.r, p.m_c.g, p.m_c.b};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pPixel[c], afWant[c] * 255.0f, 3.0f) << p.m_szRegion << " channel " << c;
    }
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/ScenePasses.png", "ScenePasses"));
    for (unsigned int u = 0; u < pLayer->m_vpAutoPasses.GetLength(); ++u)
        for (unsigned int b = 0; b < pLayer->m_vpAutoPasses[u]->m_vBatches.GetLength(); ++b)
            EXPECT_EQ(pLayer->m_vpAutoPasses[u]->m_vBatches[b].m_Value->GetLength(), 0u);
}

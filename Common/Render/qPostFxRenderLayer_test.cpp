// Post-effect layers on a recording module: the frame's calls, which texture
// each slot binds, the constants of the building blocks, target sizes, and
// the stock glow graph the pipeline builds.
#include "Common/Render/qPostFxRenderLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderPipeline_testutil.h"

namespace
{
// Also logs the layer frame's bracket, its states and the quad.
class qCPostFxRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    // These overrides write to the log that the recording base module also uses, so one string
    // shows how the frame's bracket, the shader calls and the quad follow each other.
    void PrepareRender(qIRenderLayer&, qCGfxView const&) override { m_roLog.Add("PrepareRender"); }
    void EndRender(qIRenderLayer&, qCGfxView const&) override { m_roLog.Add("EndRender"); }
    void ApplyRenderStates(qCRenderStates const& a_ro) override
    {
        // Writes the depth test number, "w" or "-" for depth writing, and the blend mode. A layer
        // whose states were left alone logs "States(0,-,0)".
        m_roLog.Add("States(" + std::to_string(a_ro.m_uDepthTest) + (a_ro.m_bDepthWrite ? ",w" : ",-") + "," +
                    std::to_string(a_ro.m_uBlendMode) + ")");
    }
    // The depth is cut to an integer, so 0.0 and 0.5 would both log "Quad(0)".
    void RenderFullScreenQuad(float a_fDepth) override { m_roLog.Add("Quad(" + std::to_string(int(a_fDepth)) + ")"); }
};

// Gives each test a fresh pipeline, a 1280x720 view and a module that records its calls. The
// members are built from top to bottom and destroyed in reverse, so the log has to stay above the
// module that writes to it.
class qCPostFxLayerTest : public ::testing::Test
{
protected:
    qCPostFxLayerTest()
    {
        // A quarter of this size is exactly 320x180, so the expected sizes of the glow chain
        // involve no rounding. The unequal sides also make a mix-up of width and height visible.
        m_oView.SetSize(qCUInt2(1280, 720));
        m_pView._Set(&m_oView);
    }
    ~qCPostFxLayerTest() override
    {
        // The destructor's body runs before any member is destroyed, so the variants are released
        // while the module and its log still exist.
        if (m_oShader.m_pShader.Get())
            m_oShader.m_pShader->ClearAllVariants();
    }
    // A layer of the pipeline with a 64x32 target and the recording shader.
    template <class T = qCPostFxRenderLayer>
    T* _Layer(char const* a_szName, qCUInt2 const& a_roSize = qCUInt2(64, 32))
    {
        T* const p = qAddPostFxLayer<T>(m_oPipeline, qCTStr<char>(a_szName));
        // Has to come before the shader is replaced, because Create makes a new material. Setting
        // the recording shader first would put it on a material that is then dropped, or on none
        // at all.
        p->Create(a_roSize, qShaderArchiveRef("DirectCopy.px.ot"));
        p->m_pMaterial->m_pShader = m_oShader.m_pShader;
        return p;
    }
    // A slot without a parameter and a parameter without a texture both read as null here. Tests
    // that need to tell them apart look at the parameter pointer itself.
    static qCTexture* _Bound(qCTextureShaderParam const* a_p) { return a_p ? a_p->GetValue().Get() : nullptr; }
    // Expects a layer that has a target with a colour texture; it does not check for null.
    static qCTexture* _Color(qIRenderLayer const& a_ro) { return a_ro.GetRenderTarget()->GetColor(0).Get(); }

    qSRenderCallLog m_oLog;
    qCPostFxRecordingModule m_oModule{m_oLog};
    qSRecordingShader m_oShader;
    std::string m_sLayerLog;                // outlives the pipeline's logging layers
    qCRenderPipeline m_oPipeline;
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
};

qCTexture* PostFxNewTexture()
{
    qCTResourcePtr<qCRenderTarget> p =
        qCRenderTarget::Request(qCRenderTarget::DynamicRef(), g_oRenderTargetLibrary.GetDefaultRscRequest());
    p->Lock();
    p->Create(qCUInt2(4, 4));
    p->CreateColor(qSTexturePixelFormat::RGBA8, 0);
    p->Unlock();
    static std::vector<qCTResourcePtr<qCRenderTarget>> s_vKeep;
    // Keeps the target alive until the program ends, so the raw texture pointer returned below
    // does not depend on the local pointer p.
    s_vKeep.push_back(p);
    return p->GetColor(0).Get();
}
} // namespace

// Renders three times: a full frame, the same layer after its first input has lost its target, and
// a layer whose material has no shader. Input c sits at index 2, where the custom map has to hide
// it.
TEST_F(qCPostFxLayerTest, RenderBindsInputsAndCustomMapsThenDrawsTheQuadBetweenPrepareAndEnd)
{
    qCPostFxRenderLayer* const pA = _Layer("a");
    qCPostFxRenderLayer* const pB = _Layer("b");
    qCPostFxRenderLayer* const pC = _Layer("c");
    qCPostFxRenderLayer* const p = _Layer("fx", qCUInt2(40, 20));
    for (qCPostFxRenderLayer* pInput : {pA, pB, pC})
        p->AddInputDependency(*pInput);
    qCTResourcePtr<qCTexture> pCustom;
    pCustom._Set(PostFxNewTexture());
    p->SetCustomMapColor(2, pCustom);
    p->m_oPixelParams.AddParam(qCVec4(1.0f, 2.0f, 3.0f, 4.0f));
    p->m_oVertexParams.AddParam(qCVec4(5.0f, 6.0f, 7.0f, 8.0f));

    // Clears what the setup logged, so that the comparison below sees one frame only.
    m_oLog.m_s.clear();
    p->Render(m_oPipeline, m_oView);
    // The shader files the requested key under its own variant.
    std::string const sKey =
        std::to_string(m_oShader.m_pShader->GetVariant(qCPostFxRenderLayer::ComputeVariantKey())->m_oKey.m_uKey);
    // Starts at the first PrepareRender, which drops anything logged ahead of it. The string fixes
    // the order: states, variant, bind, vertex constants, the layer's own set, and the quad while
    // the effect is still bound.
    EXPECT_EQ(m_oLog.m_s.substr(m_oLog.m_s.find("PrepareRender")),
              "PrepareRender States(0,-,0) InstallShaderVariant(" + sKey + ") Bind(" + sKey + ") Apply(" + sKey + ",VertexParams,{1,true}) Apply(" + sKey +
                  ",FxTexture0,{0,true}) Quad(0) UnBind(" + sKey + ") EndRender ");
    EXPECT_EQ(_Bound(p->m_apColorParams[0]), _Color(*pA));
    EXPECT_EQ(_Bound(p->m_apColorParams[1]), _Color(*pB));
    EXPECT_EQ(_Bound(p->m_apColorParams[2]), pCustom.Get()) << "the custom map overrides input 2";
    // Slot 3 has neither an input nor a custom map, so _BindSlot returned before it could add a
    // parameter.
    EXPECT_EQ(p->m_apColorParams[3], nullptr);
    EXPECT_EQ(p->m_apDepthParams[0], nullptr) << "depths only on request";
    ASSERT_NE(p->m_pScreenSizeParam, nullptr);
    // The 40x20 target differs from the 1280x720 view, so these values show that the layer's own
    // target is measured.
    EXPECT_FLOAT_EQ(p->m_pScreenSizeParam->GetValue().m_fX, 1.0f / 40.0f);
    EXPECT_FLOAT_EQ(p->m_pScreenSizeParam->GetValue().m_fY, 1.0f / 20.0f);
    ASSERT_NE(p->m_pPixelParamsParam, nullptr);
    EXPECT_FLOAT_EQ(p->m_pPixelParamsParam->m_vtValues[0].m_fZ, 3.0f);
    EXPECT_EQ(p->m_pVertexParamsParam->m_uUsed, 1u);

    // An input without a target leaves its slot's earlier texture.
    qCTexture* const pOld = _Color(*pA);
    // With no target on input 0 the slot's texture is null, and _BindSlot leaves the parameter
    // alone. The texture from the first render therefore has to be there still.
    pA->m_pRenderTarget._Set(nullptr);
    p->Render(m_oPipeline, m_oView);
    EXPECT_EQ(_Bound(p->m_apColorParams[0]), pOld);

    // An effect that does not bind draws nothing; the frame is still bracketed.
    m_oModule.m_bFailVariants = true;
    qCPostFxRenderLayer* const pFailing = _Layer("failing");
    pFailing->m_pMaterial->m_pShader._Set(nullptr);
    m_oLog.m_s.clear();
    pFailing->Render(m_oPipeline, m_oView);
    // No variant, Apply or Quad entry may appear between the states and EndRender. The whole log
    // is compared this time, so a stray call before PrepareRender would fail the test as well.
    EXPECT_EQ(m_oLog.m_s, "PrepareRender States(0,-,0) EndRender ");
    m_oModule.m_bFailVariants = false;
}

TEST_F(qCPostFxLayerTest, NoInputsBindsNothingAndStillDrawsAMixerTakesTheViewSize)
{
    // Built without _Layer, which would give the layer a 64x32 target of its own. A mixer has to
    // take its target from the view.
    qCPostFxRenderLayer* const p = qAddPostFxLayer<qCPostFxRenderLayer>(m_oPipeline, "mix"_qs);
    // The factor 0.5 must have no effect: the screen size checked below is that of the full
    // 1280x720 view, not of 640x360.
    p->CreateMixer(m_pView, 0.5f, qShaderArchiveRef("CombineFx.px.ot"));
    p->m_pMaterial->m_pShader = m_oShader.m_pShader;
    EXPECT_EQ(p->GetRenderTarget().Get(), nullptr) << "the view has no target of its own: the window";
    m_oLog.m_s.clear();
    p->Render(m_oPipeline, m_oView);
    EXPECT_NE(m_oLog.m_s.find("Quad(0)"), std::string::npos) << m_oLog.m_s;
    for (qCTextureShaderParam* pParam : p->m_apColorParams)
        EXPECT_EQ(pParam, nullptr);
    EXPECT_FLOAT_EQ(p->m_pScreenSizeParam->GetValue().m_fX, 1.0f / 1280.0f);
    EXPECT_FLOAT_EQ(p->m_pScreenSizeParam->GetValue().m_fY, 1.0f / 720.0f);
}

TEST_F(qCPostFxLayerTest, InputDepthsBindTheFirstEightInputsOnly)
{
    qCPostFxRenderLayer* const p = _Layer("fx");
    p->m_bBindInputDepths = true;
    std::vector<qCPostFxRenderLayer*> vInputs;
    // Ten inputs for eight slots: inputs 8 and 9 have depths too, but the parameter arrays end at
    // index 7, so the loop in Render has to stop there.
    for (int i = 0; i < 10; ++i)
    {
        qCPostFxRenderLayer* const pIn = qAddPostFxLayer<qCPostFxRenderLayer>(m_oPipeline, "in"_qs);
        pIn->CreateColorAndDepthRt(qCUInt2(8, 8), qSTexturePixelFormat::RGBA8, 1);
        p->AddInputDependency(*pIn);
        vInputs.push_back(pIn);
    }
    qCTResourcePtr<qCTexture> pCustom;
    pCustom._Set(PostFxNewTexture());
    // Slot 1 also has an input with a depth of its own, so the check below shows that the custom
    // map takes precedence.
    p->SetCustomMapDepth(1, pCustom);
    p->Render(m_oPipeline, m_oView);
    EXPECT_EQ(_Bound(p->m_apDepthParams[0]), vInputs[0]->GetRenderTarget()->GetDepth().Get());
    EXPECT_EQ(_Bound(p->m_apDepthParams[1]), pCustom.Get());
    EXPECT_EQ(_Bound(p->m_apDepthParams[7]), vInputs[7]->GetRenderTarget()->GetDepth().Get());
}

TEST_F(qCPostFxLayerTest, VariantKeyIsNoVertexTransformWithSixLightsAndNothingElseOfTheListedFields)
{
    qCShaderCompileParam const o = qCPostFxRenderLayer::ComputeVariantKey();
    EXPECT_EQ(o.GetField(qCShaderCompileParam::c_uNoVertexTransformBit, 1), 1u);
    // The light count is read as three bits wide, which holds values up to 7; 6 is stored as
    // binary 110.
    EXPECT_EQ(o.GetField(qCShaderCompileParam::c_uLightCountBit, 3), 6u);
    EXPECT_EQ(o.GetField(qCShaderCompileParam::c_uCustomizeOutColorBit, 1), 0u);
    EXPECT_EQ(o.GetField(15, 4), 0u) << "user flags";
    qCShaderCompileParamOut oOut;
    o.BuildCompileParams(oOut);
    std::string s;
    for (unsigned int u = 0; u < oOut.GetCount(); ++u)
        s += std::string(oOut.GetDefines()[u]) + " ";
    // Each define was joined with a space after it, and the search text includes that space.
    // Otherwise "-DSH_LIGHTS=6" would also match a longer number such as 60.
    EXPECT_NE(s.find("-DSH_NOVXTRANSFORM "), std::string::npos) << s;
    EXPECT_NE(s.find("-DSH_LIGHTS=6 "), std::string::npos) << s;
    EXPECT_EQ(qCPostFxRenderLayer::ShaderNameOf(qShaderArchiveRef("DownFilterFx.px.ot")), "DownFilterFx"_qs);
    EXPECT_EQ(qCPostFxRenderLayer::ShaderNameOf(qShaderArchiveRef("sub/Glow.px.ot")), "Glow"_qs);
}

TEST_F(qCPostFxLayerTest, CreateFromTheViewRoundsUpWithTheCeilingKeepsTheFactorObtainedAndRefusesBadFactors)
{
    qCGfxView oOdd;
    // Neither side divides by four: a quarter is 319.5 by 179.25. Rounding up gives 320x180 and
    // rounding down 319x179, so the two modes differ on both axes.
    oOdd.SetSize(qCUInt2(1278, 717));
    qCTResourcePtr<qCGfxView> pOdd;
    pOdd._Set(&oOdd);
    qCPostFxRenderLayer* const p = qAddPostFxLayer<qCPostFxRenderLayer>(m_oPipeline, "q"_qs);
    ASSERT_TRUE(p->Create(pOdd, 0.25f, qShaderArchiveRef("DownFilterFx.px.ot"), true));
    EXPECT_EQ(p->GetRenderTarget()->GetSize().m_uX, 320u);
    EXPECT_EQ(p->GetRenderTarget()->GetSize().m_uY, 180u);
    // The stored factor is about 0.2504, taken from the rounded width, and not the 0.25 that was
    // asked for.
    EXPECT_FLOAT_EQ(p->m_fAutoSizeFactor, 320.0f / 1278.0f);
    EXPECT_TRUE(p->m_bCeilSize);
    EXPECT_EQ(qCPostFxRenderLayer::ShaderNameOf(p->m_pMaterial->m_oShaderRef), "DownFilterFx"_qs);
    ASSERT_TRUE(p->Create(pOdd, 0.25f, qShaderArchiveRef("DownFilterFx.px.ot"), false));
    EXPECT_EQ(p->GetRenderTarget()->GetSize().m_uX, 319u);
    EXPECT_EQ(p->GetRenderTarget()->GetSize().m_uY, 179u);

    qCRenderTarget* const pKept = p->GetRenderTarget().Get();
    // Zero, a negative number, NaN and infinity each have to be refused before a new target is
    // made, which is why the pointer is compared and not just the size.
    for (float f : {0.0f, -0.25f, NAN, INFINITY})
    {
        EXPECT_FALSE(p->Create(pOdd, f, qShaderArchiveRef("X.px.ot"), true)) << f;
        EXPECT_EQ(p->GetRenderTarget().Get(), pKept) << f;
    }
    // A tiny factor is still valid: 1278 * 0.0001 is about 0.13, which would round down to 0, yet
    // the target comes out as 1x1.
    ASSERT_TRUE(p->Create(pOdd, 0.0001f, qShaderArchiveRef("X.px.ot"), false));
    EXPECT_EQ(p->GetRenderTarget()->GetSize().m_uX, 1u) << "at least one texel";
    EXPECT_EQ(p->GetRenderTarget()->GetSize().m_uY, 1u);
}

// Needs no fixture, because the functions called here are static and work on numbers alone,
// without a module, a pipeline or a layer.
TEST(qCPostFxBuildingBlocks, ConstantsOfTheDownFilterHalfSizeKawaseAndBlurs)
{
    qCTVector<qCVec4> v;
    qCDownFilterPostFx::ComputeOffsets(qCUInt2(320, 180), v);
    ASSERT_EQ(v.GetLength(), 16u);
    for (int i = -2; i <= 1; ++i)
        for (int j = -2; j <= 1; ++j)
        {
            // The index runs through j first: entries 0 to 3 share i = -2, and entry 15 belongs to
            // i = 1, j = 1.
            qCVec4 const& r = v[unsigned(4 * (i + 2) + (j + 2))];
            EXPECT_FLOAT_EQ(r.m_fX, (i - 0.5f) / 1280.0f) << i << "," << j;
            EXPECT_FLOAT_EQ(r.m_fY, (j - 0.5f) / 720.0f) << i << "," << j;
        }

    // Passes 2 and 3 share the distance 2.5, so the repeated value is intended.
    float const afK[] = {0.5f, 1.5f, 2.5f, 2.5f, 3.5f};
    for (unsigned int u = 0; u < 5; ++u)
    {
        qCVec4 const o = qCKawaseBlurPostFx::ComputeOffset(qCUInt2(100, 50), u);
        EXPECT_FLOAT_EQ(o.m_fX, afK[u] / 100.0f) << u;
        EXPECT_FLOAT_EQ(o.m_fY, afK[u] / 50.0f) << u;
    }

    // The second case shows that the weights add up to the intensity, here 2.5. The third doubles
    // the spread, which moves the taps twice as far out and makes the weights fall faster, as
    // exp(-d*d/2) instead of exp(-d*d/8).
    struct
    {
        float m_fIntensity, m_fSpread;
    } const aCases[] = {{1.0f, 1.0f}, {2.5f, 1.0f}, {1.0f, 2.0f}};
    for (auto const& r : aCases)
    {
        qCHorizontalBlurPostFx::ComputeTaps(0.01f, 1.0f, r.m_fIntensity, r.m_fSpread, v);
        ASSERT_EQ(v.GetLength(), 9u);
        float fSum = 0.0f, fRaw = 0.0f;
        for (int i = 0; i < 9; ++i)
        {
            float const fD = float(i - 4), fX = fD * 0.25f * r.m_fSpread;
            // Leaves out the constant factors that ComputeTaps applies, because they cancel once
            // each weight is divided by the sum.
            fRaw += std::exp(-2.0f * fX * fX);
        }
        for (int i = 0; i < 9; ++i)
        {
            float const fD = float(i - 4), fX = fD * 0.25f * r.m_fSpread;
            EXPECT_NEAR(v[unsigned(i)].m_fY, std::exp(-2.0f * fX * fX) / fRaw * r.m_fIntensity, 1e-6f);
            EXPECT_FLOAT_EQ(v[unsigned(i)].m_fX, fD * 0.01f * r.m_fSpread);
            fSum += v[unsigned(i)].m_fY;
        }
        EXPECT_NEAR(fSum, r.m_fIntensity, 1e-5f);
    }
    // Spread 1: exp(-d^2/8).
    qCHorizontalBlurPostFx::ComputeTaps(1.0f, 1.0f, 1.0f, 1.0f, v);
    // A ratio of two weights is free of the normalisation. Entry 0 lies four steps from the centre
    // at entry 4, which gives exp(-2), about 0.135; entry 3 lies one step away and gives about
    // 0.882.
    EXPECT_NEAR(v[0].m_fY / v[4].m_fY, std::exp(-16.0f / 8.0f), 1e-6f);
    EXPECT_NEAR(v[3].m_fY / v[4].m_fY, std::exp(-1.0f / 8.0f), 1e-6f);
}

TEST_F(qCPostFxLayerTest, BlocksFillTheirConstantsFromTheirTargetAndTheView)
{
    qCHorizontalBlurPostFx* const pH = _Layer<qCHorizontalBlurPostFx>("h", qCUInt2(320, 180));
    qCVerticalBlurPostFx* const pV = _Layer<qCVerticalBlurPostFx>("v", qCUInt2(320, 180));
    qCHalfSize* const pHalf = _Layer<qCHalfSize>("half", qCUInt2(160, 90));
    // Makes the 320x180 blur input 0 of the half-size layer, so entry 2 has to report 320 and not
    // the layer's own 160.
    pHalf->AddInputDependency(*pH);
    qCKawaseBlurPostFx* const pK = _Layer<qCKawaseBlurPostFx>("k", qCUInt2(100, 50));
    pK->m_uPass = 4;
    for (qCPostFxRenderLayer* p : {static_cast<qCPostFxRenderLayer*>(pH), static_cast<qCPostFxRenderLayer*>(pV),
                                   static_cast<qCPostFxRenderLayer*>(pHalf), static_cast<qCPostFxRenderLayer*>(pK)})
        p->Render(m_oPipeline, m_oView);
    // On 1280x720 the horizontal offsets stretch by 1280/720, the vertical shrink by 720/1280.
    EXPECT_FLOAT_EQ(pH->m_oPixelParams[8].m_fX, 4.0f / 320.0f * 1280.0f / 720.0f);
    // Entry 8 is the outermost tap, four steps from the centre: 4/180 * 0.5625 = 0.0125. The same
    // tap of the horizontal blur is at 4/320 * 1.78, about 0.022.
    EXPECT_FLOAT_EQ(pV->m_oPixelParams[8].m_fX, 4.0f / 180.0f * 720.0f / 1280.0f);
    EXPECT_EQ(pH->m_pPixelParamsParam->m_uUsed, 9u);
    ASSERT_EQ(pHalf->m_oVertexParams.GetLength(), 9u);
    // A quarter of a texel on a target 160 wide: 1 / (4 * 160).
    EXPECT_FLOAT_EQ(pHalf->m_oVertexParams[0].m_fX, 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(pHalf->m_oVertexParams[1].m_fY, 90.0f);
    EXPECT_FLOAT_EQ(pHalf->m_oVertexParams[2].m_fX, 320.0f);
    EXPECT_FLOAT_EQ(pHalf->m_oVertexParams[3].m_fY, 0.25f);
    EXPECT_FLOAT_EQ(pK->m_oVertexParams[0].m_fX, 3.5f / 100.0f);
    // The block computes entry 0 alone, but the vector was extended to nine entries, and all nine
    // are uploaded.
    EXPECT_EQ(pK->m_pVertexParamsParam->m_uUsed, 9u);
}

TEST_F(qCPostFxLayerTest, BloomGraphRetargetsTheSceneAndAppendsTheChainInOrder)
{
    std::string& sLog = m_sLayerLog;
    m_oPipeline.AddLayer(*new qCLogRenderLayer(sLog, "other"));
    m_oPipeline.CreateBloomPostFxGraph(m_oView);
    EXPECT_EQ(m_oPipeline.GetLayerCount(), 1u) << "no scene layer: nothing changes";

    qCLogRenderLayer* const pScene = new qCLogRenderLayer(sLog, "scene");
    m_oPipeline.AddLayer(*pScene);
    m_oPipeline.CreateBloomPostFxGraph(m_oView);
    // The two layers added here plus seven of the chain: down filter, bright pass, four blurs and
    // the combine layer.
    ASSERT_EQ(m_oPipeline.GetLayerCount(), 9u);
    EXPECT_FALSE(pScene->IsEnabled());
    ASSERT_NE(pScene->GetRenderTarget().Get(), nullptr);
    EXPECT_EQ(pScene->GetRenderTarget()->GetSize().m_uX, 1280u);
    EXPECT_EQ(pScene->GetRenderTarget()->GetColor(0)->m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA8));
    ASSERT_NE(pScene->GetRenderTarget()->GetDepth().Get(), nullptr);
    EXPECT_EQ(pScene->GetRenderTarget()->GetDepth()->m_uPixelFormat, unsigned(qSTexturePixelFormat::Depth));

    m_oPipeline._ComputeLayersOrdering();
    std::vector<qIRenderLayer*> vOrder;
    for (qIRenderLayer* p = m_oPipeline.GetRenderOrder().GetFirst(); !m_oPipeline.GetRenderOrder().IsEnd(p);
         p = p->GetNext())
        vOrder.push_back(p);
    std::vector<qIRenderLayer*> vExpected;
    // Index 0 is the unrelated layer and index 1 the scene. The chain follows at 2 to 8 in the
    // order it was appended, and the scene is put in front because the chain reads it.
    for (unsigned int u : {2u, 3u, 4u, 5u, 6u, 7u, 8u})
        vExpected.push_back(m_oPipeline.GetLayer(u));
    vExpected.insert(vExpected.begin(), pScene);
    std::vector<qIRenderLayer*> vGot;
    for (qIRenderLayer* p : vOrder)
        if (p != m_oPipeline.GetLayer(0))
            vGot.push_back(p);
    EXPECT_EQ(vGot, vExpected) << "scene, down, bright, H1, V1, H2, V2, combine";

    std::string sShaders;
    for (unsigned int u = 2; u < 9; ++u)
    {
        qCPostFxRenderLayer const* const p = static_cast<qCPostFxRenderLayer const*>(m_oPipeline.GetLayer(u));
        sShaders += std::string(p->GetName().m_sz) + "=" + qCPostFxRenderLayer::ShaderNameOf(p->m_pMaterial->m_oShaderRef).m_sz + " ";
        // The combine layer at index 8 is left out because its target is null here, and the size
        // checks would dereference it.
        if (u < 8)
        {
            EXPECT_EQ(p->GetRenderTarget()->GetSize().m_uX, 320u) << u;
            EXPECT_EQ(p->GetRenderTarget()->GetSize().m_uY, 180u) << u;
        }
    }
    EXPECT_EQ(sShaders, "DownFilterFx=DownFilterFx DownFilterFx=BrightPassFx HorizontalBlurFx1=HorizontalBlurFx "
                        "VerticalBlurFx1=VerticalBlurFx HorizontalBlurFx2=HorizontalBlurFx VerticalBlurFx2=VerticalBlurFx "
                        "CombineFx=CombineFx ");
    // Layers 2 and 3 share this name, so the lookup has to return the one added first.
    EXPECT_EQ(m_oPipeline.FindLayerByName("DownFilterFx"_qs), m_oPipeline.GetLayer(2));
    EXPECT_NE(dynamic_cast<qCDownFilterPostFx*>(m_oPipeline.GetLayer(2)), nullptr);
    auto* const pCombine = static_cast<qCPostFxRenderLayer*>(m_oPipeline.GetLayer(8));
    EXPECT_EQ(pCombine->GetRenderTarget().Get(), nullptr) << "the view's target";
    ASSERT_EQ(pCombine->GetInputDependencyCount(), 2u);
    // The order of the inputs sets the slots: the scene's colour goes to slot 0 and the last blur
    // to slot 1.
    EXPECT_EQ(pCombine->GetInputDependency(0), pScene);
    EXPECT_EQ(pCombine->GetInputDependency(1), m_oPipeline.GetLayer(7));
    ASSERT_EQ(pCombine->m_oPixelParams.GetLength(), 1u);
    EXPECT_EQ(pCombine->m_oPixelParams[0].m_fW, 0.0f);
    EXPECT_EQ(pCombine->m_oPixelParams[0].m_fX, 1.0f);
    for (unsigned int u : {4u, 6u})
        EXPECT_NE(dynamic_cast<qCHorizontalBlurPostFx*>(m_oPipeline.GetLayer(u)), nullptr) << u;
    for (unsigned int u : {5u, 7u})
        EXPECT_NE(dynamic_cast<qCVerticalBlurPostFx*>(m_oPipeline.GetLayer(u)), nullptr) << u;

    m_oPipeline.CreateBloomPostFxGraph(m_oView);
    // 9 + 7 = 16: the scene is found again by its name even though the first call disabled it, so
    // only the seven chain layers are added.
    EXPECT_EQ(m_oPipeline.GetLayerCount(), 16u) << "a second call appends a second graph";
}

// A copy made through the reflection starts empty, whatever its source holds.
TEST_F(qCPostFxLayerTest, AReflectionCopyTakesNothingFromItsSource)
{
    qCPostFxRenderLayer* const pSource = _Layer("source");
    pSource->m_oPixelParams.AddParam(qCVec4(1, 2, 3, 4));
    pSource->m_oVertexParams.AddParam(qCVec4(5, 6, 7, 8));
    // Layer 0 is pSource itself, the only layer in this pipeline. Its own colour texture serves
    // for both custom maps, since they only have to be set for the copy to be compared.
    pSource->SetCustomMapColor(1, m_oPipeline.GetLayer(0)->GetRenderTarget()->GetColor(0));
    pSource->SetCustomMapDepth(0, m_oPipeline.GetLayer(0)->GetRenderTarget()->GetColor(0));
    pSource->m_eColorFormat = qSTexturePixelFormat::R8;
    pSource->m_bBindInputDepths = true;
    pSource->m_oRenderStates.m_uBlendMode = 2;
    pSource->Render(m_oPipeline, m_oView);   // handles and parameters made
    // Makes sure the source really holds a cached parameter; without that, the null check on the
    // copy would prove nothing.
    ASSERT_NE(pSource->m_pScreenSizeParam, nullptr);

    qCMetaClass const* const pClass = static_cast<qCMetaClass const*>(qCTRegisterClass<qCPostFxRenderLayer>::MetaClass());
    ASSERT_NE(pClass->m_pfCopyConstruct, nullptr);
    // Raw storage with the size and alignment of the layer. No destructor runs on it by itself, so
    // DestructObject at the end has to destroy the copy.
    alignas(qCPostFxRenderLayer) unsigned char acStorage[sizeof(qCPostFxRenderLayer)];
    pClass->CopyConstructObject(acStorage, pSource);
    auto* const pCopy = reinterpret_cast<qCPostFxRenderLayer*>(acStorage);
    EXPECT_EQ(pCopy->m_pMaterial.Get(), nullptr);
    EXPECT_EQ(pCopy->m_oPixelParams.GetLength(), 0u);
    EXPECT_EQ(pCopy->m_oVertexParams.GetLength(), 0u);
    EXPECT_EQ(pCopy->m_oCustomMapColor.GetLength(), 0u);
    EXPECT_EQ(pCopy->m_oCustomMapDepth.GetLength(), 0u);
    EXPECT_EQ(pCopy->m_eColorFormat, qSTexturePixelFormat::RGBA8);
    EXPECT_FALSE(pCopy->m_bBindInputDepths);
    EXPECT_EQ(pCopy->m_oParams.m_vpParams.GetLength(), 0u);
    EXPECT_EQ(pCopy->m_oVertexShaderParams.m_vpParams.GetLength(), 0u);
    EXPECT_EQ(pCopy->m_pScreenSizeParam, nullptr);
    EXPECT_EQ(pCopy->m_apColorParams[0], nullptr);
    EXPECT_EQ(pCopy->m_oRenderStates.m_uBlendMode, qCRenderStates().m_uBlendMode);
    EXPECT_EQ(pCopy->GetRenderTarget().Get(), nullptr);
    pClass->DestructObject(pCopy);
}

TEST_F(qCPostFxLayerTest, ThePostEffectPassKeepsNothingAndDrawsNothing)
{
    qCPostFxRenderPass* const pPass = new qCPostFxRenderPass(qCUInt2(640, 360));
    EXPECT_STREQ(pPass->GetName().m_sz, "PostFX");
    qCDrawPrimitive oPrimitive;
    // A null material is fine here because AddObject reads neither of its arguments.
    EXPECT_EQ(pPass->AddObject(oPrimitive, nullptr), nullptr);
    for (qCResourcePtr const& rp : pPass->m_apResources)
        EXPECT_EQ(rp.Get(), nullptr);
    m_oLog.m_s.clear();
    pPass->_Render();
    EXPECT_EQ(m_oLog.m_s, "") << "not even its render states";
    // The pass was not handed to any owner, so the test deletes it.
    delete pPass;
}

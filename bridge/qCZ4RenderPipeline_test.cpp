// The game pipeline on a recording module and a 320 x 180 view: its layer
// table, parameter table and bindings, what each settings record writes, and
// the switches (3D rendering, render ratio, scene graphs, post effects).
#include "bridge/qCZ4RenderPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Common/Render/qColorGradingSettings.h"
#include "Common/Render/qDeferredLightsRenderLayer.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qPostFxRenderLayer.h"
#include "Common/Render/qRenderPass.h"
#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "bridge/qCZ4AmbientLightingSettings.h"
#include "bridge/qCZ4FogSettings.h"
#include "bridge/qCZDeferredLightingSettings.h"

namespace
{
struct qSZ4PipelineFixture
{
    qSZ4PipelineFixture()
    {
        // Resources made for the layers go with the libraries at the end.
        g_oArchiveManager.Init("/nonexistent/z4pipeline/"_qs);
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_oView.SetSize(qCUInt2(320, 180));
        m_oView.CreateOffScreenRt(true);
        m_pView._Set(&m_oView);
        m_pPipeline = new qCZ4RenderPipeline;
        m_oView.SetPipeline(m_pPipeline);
        m_pPipeline->CreateLayers(m_pView);
    }
    ~qSZ4PipelineFixture()
    {
        m_oView.SetPipeline(nullptr);
        m_oView.m_pOffScreenRt = qCTResourcePtr<qCRenderTarget>();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qCZ4RenderPipeline& P() { return *m_pPipeline; }

    qSRenderCallLog m_oCalls;
    qCFrameRecordingModule m_oModule{m_oCalls};
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
    qCZ4RenderPipeline* m_pPipeline = nullptr;
};

qCRenderTarget const& Target(qIRenderLayer const* a_p)
{
    return *a_p->GetRenderTarget().Get();
}

// The parameters of that name in the set.
std::vector<qIShaderParam*> Params(qCShaderParamSet const& a_ro, char const* a_szName)
{
    std::vector<qIShaderParam*> v;
    for (unsigned int u = 0; u < a_ro.GetParamCount(); ++u)
        if (a_ro.GetParam(u)->m_oId == qCGfxId(a_szName))
            v.push_back(a_ro.GetParam(u));
    return v;
}

template <class T>
T const& Value(qCShaderParamSet const& a_ro, char const* a_szName)
{
    std::vector<qIShaderParam*> const v = Params(a_ro, a_szName);
    EXPECT_EQ(v.size(), 1u) << a_szName;
    static T const s_tNone{};
    auto const* p = v.empty() ? nullptr : dynamic_cast<qCTShaderParam<T> const*>(v[0]);
    EXPECT_NE(p, nullptr) << a_szName;
    return p ? p->GetValue() : s_tNone;
}

std::vector<std::string> RenderOrder(qCRenderPipeline const& a_ro)
{
    std::vector<std::string> v;
    qCTNodeList<qIRenderLayer, 0> const& rl = a_ro.GetRenderOrder();
    for (qIRenderLayer* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
        v.push_back(p->GetName().m_sz);
    return v;
}

std::vector<std::string> PassNames(qCViewRenderLayer const& a_ro)
{
    std::vector<std::string> v;
    for (unsigned int u = 0; u < a_ro.GetPassCount(); ++u)
        v.push_back(a_ro.GetPass(u)->GetName().m_sz);
    return v;
}

std::vector<qIRenderLayer*> Inputs(qCDependantRenderLayer const& a_ro)
{
    return std::vector<qIRenderLayer*>(a_ro.m_vpInputs.GetData(), a_ro.m_vpInputs.GetData() + a_ro.m_vpInputs.GetLength());
}
} // namespace

TEST(qCZ4RenderPipeline, LayerTable)
{
    qSZ4PipelineFixture o;
    qCZ4RenderPipeline& p = o.P();
    // Named layers in the order of the table, blocs between them.
    std::vector<std::string> const vOrder = RenderOrder(p);
    std::vector<std::string> const vNamed = {"Base Layer", "Bg Layer", "Deffered Lighting Layer", "Pre Lighting Transparent Layer",
                                             "Lighting PostFx", "BG Transparent Layer", "Transparent Layer", "Color PostFx", "Copy PostFx"};
    size_t uAt = 0;
    for (std::string const& s : vNamed)
    {
        auto const it = std::find(vOrder.begin() + uAt, vOrder.end(), s);
        ASSERT_NE(it, vOrder.end()) << s << " in order";
        uAt = size_t(it - vOrder.begin());
        EXPECT_EQ(p.FindLayerByName(qCTStr<char>(s.c_str())) != nullptr, true) << s;
    }
    EXPECT_EQ(vOrder.back(), "Copy PostFx");
    EXPECT_EQ(vOrder.size(), p.GetLayerCount()) << "every layer is reached from the copy";
    for (unsigned int u = 0; u < p.GetLayerCount(); ++u)
        EXPECT_EQ(p.GetLayer(u)->IsEnabled(), p.GetLayer(u) == p.m_pCopyPostFxLayer) << p.GetLayer(u)->GetName().m_sz;
    // The blocs sit where the table puts them.
    auto const Pos = [&](qIRenderLayer const* a_p) { return std::find(vOrder.begin(), vOrder.end(), a_p->GetName().m_sz) - vOrder.begin(); };
    EXPECT_LT(Pos(p.m_pBgLayer), Pos(p.m_oSsaoBloc.GrabLastLayer()));
    EXPECT_LT(Pos(p.m_oSsaoBloc.GrabLastLayer()), Pos(p.m_pDeferredLightingLayer));
    EXPECT_LT(Pos(p.m_pTransparentLayer), Pos(p.m_oGlowBloc.GrabLastLayer()));
    EXPECT_LT(Pos(p.m_oDofBloc.GrabLastLayer()), Pos(p.m_pColorPostFxLayer));

    // Targets: own formats and links.
    qCRenderTarget const& roBase = Target(p.m_pBaseLayer);
    EXPECT_EQ(roBase.GetSize(), qCUInt2(320, 180));
    unsigned int const auFormats[3] = {qSTexturePixelFormat::RGBA16F, qSTexturePixelFormat::RGBA16F, qSTexturePixelFormat::RGBA8};
    for (unsigned int u = 0; u < 3; ++u)
    {
        ASSERT_NE(roBase.GetColor(u).Get(), nullptr) << u;
        EXPECT_EQ(roBase.GetColor(u)->m_uPixelFormat, auFormats[u]) << u;
        EXPECT_EQ(Target(p.m_pBgLayer).GetColor(u).Get(), roBase.GetColor(u).Get()) << "linked " << u;
    }
    ASSERT_NE(roBase.GetDepth().Get(), nullptr);
    EXPECT_TRUE(p.m_pBaseLayer->m_bDecompressDepth);
    qCTexture const* const pBgDepth = Target(p.m_pBgLayer).GetDepth().Get();
    EXPECT_EQ(pBgDepth, roBase.GetDepth().Get());
    EXPECT_EQ(Target(p.m_pDeferredLightingLayer).GetColor(0)->m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA8));
    EXPECT_EQ(Target(p.m_pLightingPostFxLayer).GetColor(0)->m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA16F));
    EXPECT_EQ(Target(p.m_pColorPostFxLayer).GetColor(0)->m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA8));
    EXPECT_EQ(Target(p.m_pPreLightingTransparentLayer).GetColor(0).Get(), roBase.GetColor(0).Get());
    EXPECT_EQ(Target(p.m_pPreLightingTransparentLayer).GetDepth().Get(), pBgDepth);
    EXPECT_EQ(Target(p.m_pBgTransparentLayer).GetColor(0).Get(), Target(p.m_pLightingPostFxLayer).GetColor(0).Get());
    EXPECT_EQ(Target(p.m_pBgTransparentLayer).GetDepth().Get(), pBgDepth);
    EXPECT_EQ(Target(p.m_pTransparentLayer).GetColor(0).Get(), Target(p.m_pBgTransparentLayer).GetColor(0).Get());
    EXPECT_EQ(Target(p.m_pTransparentLayer).GetDepth().Get(), pBgDepth);
    EXPECT_EQ(p.m_pCopyPostFxLayer->GetRenderTarget().Get(), o.m_oView.GetOffScreenRt().Get());
    for (qCViewRenderLayer* pLayer : {p.m_pBgLayer, p.m_pPreLightingTransparentLayer, p.m_pBgTransparentLayer, p.m_pTransparentLayer})
        EXPECT_TRUE(pLayer->m_bNoColorClear && pLayer->m_bNoDepthClear) << pLayer->GetName().m_sz;
    EXPECT_FALSE(p.m_pBaseLayer->m_bNoColorClear || p.m_pBaseLayer->m_bNoDepthClear);

    // Passes, with depth write and polygon offset.
    using tNames = std::vector<std::string>;
    EXPECT_EQ(PassNames(*p.m_pBaseLayer), (tNames{"Opaque", "OpaqueTransparent", "OpaqueShadow"}));
    EXPECT_EQ(PassNames(*p.m_pBgLayer), (tNames{"Opaque", "OpaqueTransparent"}));
    EXPECT_EQ(PassNames(*p.m_pPreLightingTransparentLayer), (tNames{"PreLightTransparent", "PreLightAdditive"}));
    EXPECT_EQ(PassNames(*p.m_pBgTransparentLayer), (tNames{"AdditionalOpaque", "Transparent", "Additive"}));
    tNames const vTransparent = PassNames(*p.m_pTransparentLayer);
    ASSERT_EQ(vTransparent.size(), 6u);
    EXPECT_EQ(tNames(vTransparent.begin(), vTransparent.begin() + 4), (tNames{"AdditionalOpaque", "OpaquePatch", "Transparent", "Additive"}));
    EXPECT_EQ(vTransparent.back(), "Shadows");
    for (qCViewRenderLayer* pLayer : {p.m_pBaseLayer, p.m_pBgLayer})
    {
        EXPECT_TRUE(pLayer->GetPass(1)->m_oStates.m_bDepthWrite) << pLayer->GetName().m_sz;
    }
    EXPECT_FALSE(p.m_pBaseLayer->GetPass(2)->m_oStates.m_bDepthWrite);
    qCRenderStates const& roShadows = p.m_pTransparentLayer->GetPass(5)->m_oStates;
    EXPECT_EQ(roShadows.m_fPolygonOffsetFactor, -1.0f);
    EXPECT_EQ(roShadows.m_fPolygonOffsetUnits, -1.0f);
    for (qCViewRenderLayer* pLayer : {p.m_pBaseLayer, p.m_pBgLayer})
        EXPECT_FALSE(pLayer->m_bPreventShadows);
    for (qCViewRenderLayer* pLayer : {p.m_pPreLightingTransparentLayer, p.m_pBgTransparentLayer, p.m_pTransparentLayer})
        EXPECT_TRUE(pLayer->m_bPreventShadows);

    // Inputs.
    qIRenderLayer* const pSsao = p.m_oSsaoBloc.GrabLastLayer();
    using tLayers = std::vector<qIRenderLayer*>;
    EXPECT_TRUE(Inputs(*p.m_pBaseLayer).empty());
    EXPECT_EQ(Inputs(*p.m_pBgLayer), (tLayers{p.m_pBaseLayer}));
    EXPECT_EQ(Inputs(*p.m_pDeferredLightingLayer), (tLayers{pSsao}));
    EXPECT_EQ(Inputs(*p.m_pPreLightingTransparentLayer), (tLayers{p.m_pDeferredLightingLayer}));
    EXPECT_EQ(Inputs(*p.m_pLightingPostFxLayer), (tLayers{p.m_pPreLightingTransparentLayer, pSsao, p.m_pDeferredLightingLayer}));
    EXPECT_EQ(Inputs(*p.m_pBgTransparentLayer), (tLayers{p.m_pLightingPostFxLayer}));
    EXPECT_EQ(Inputs(*p.m_pTransparentLayer), (tLayers{p.m_pBgTransparentLayer}));
    EXPECT_EQ(Inputs(*p.m_pColorPostFxLayer), (tLayers{p.m_oDofBloc.GrabLastLayer(), p.m_oGlowBloc.GrabLastLayer()}));
    EXPECT_EQ(Inputs(*p.m_pCopyPostFxLayer), (tLayers{p.m_pColorPostFxLayer}));
    EXPECT_TRUE(p.m_pLightingPostFxLayer->m_bBindInputDepths);
    EXPECT_TRUE(p.m_pColorPostFxLayer->m_bBindInputDepths);

    // The geometry buffer's textures for the deferred lights; the glow's size.
    EXPECT_EQ(p.m_pDeferredLightingLayer->m_pZParam->GetValue().Get(), pBgDepth);
    EXPECT_EQ(p.m_pDeferredLightingLayer->m_pNZParam->GetValue().Get(), roBase.GetColor(1).Get());
    EXPECT_EQ(p.m_pDeferredLightingLayer->m_pASParam->GetValue().Get(), roBase.GetColor(2).Get());
    EXPECT_EQ(p.m_oGlowBloc.m_uReferenceWidth, 1920u);
    EXPECT_EQ(p.m_oGlowBloc.m_uReferenceHeight, 1080u);
    EXPECT_EQ(p.m_oGlowBloc.m_uMaxLevels, 4u);
    EXPECT_EQ(p.m_pColorPostFxLayer->m_fAutoSizeFactor, 0.0f) << "no resizing until a render ratio";
}

TEST(qCZ4RenderPipeline, GlowBaseSizeOfATargetWithoutHeightCountsItAs1080High)
{
    EXPECT_EQ(qCZ4RenderPipeline::ComputeGlowBaseSize(qCUInt2(320, 180)), qCUInt2(1920, 1080));
    EXPECT_EQ(qCZ4RenderPipeline::ComputeGlowBaseSize(qCUInt2(1000, 333)), qCUInt2(3243, 1080)) << "truncated";
    EXPECT_EQ(qCZ4RenderPipeline::ComputeGlowBaseSize(qCUInt2(640, 0)), qCUInt2(640, 1080));
}

// The game pipeline on a recording module and a 320 x 180 view: its layer
// table, parameter table and bindings, what each settings record writes, and
// the switches (3D rendering, render ratio, scene graphs, post effects).
#include "bridge/qCZ4RenderPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <string>
#include <tuple>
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
// Brings up the archives, the libraries, an off-screen view and a pipeline whose layers exist but
// whose parameters don't, since Init is left to each test. The body of the destructor undoes this
// in reverse: view first, then libraries, then archives.
struct qSZ4PipelineFixture
{
    qSZ4PipelineFixture()
    {
        // Resources made for the layers go with the libraries at the end.
        g_oArchiveManager.Init("/nonexistent/z4pipeline/"_qs);
        // The library manager is handed the archive manager, so the archives are initialised first
        // and shut down last.
        g_oLibraryManager.Init(&g_oArchiveManager);
        // Entries of their own, so each name is a resource of its own (nothing loads).
        qCArchive& roPostFx = g_oArchiveManager._CreateArchive("PostFx"_qs, false);
        // The switch test compares material pointers, so two of these names sharing one resource
        // would break its inequality checks.
        for (char const* sz : {"LightingFx.mat.ot", "PostFx.mat.ot", "NoPostFx.mat.ot"})
            roPostFx.AddEntry(qCTStr<char>(sz), qCTStr<char>(sz));
        // The glow's expected reference size follows from this one: 320 * 1080 / 180 = 1920 wide
        // at 1080 high.
        m_oView.SetSize(qCUInt2(320, 180));
        m_oView.CreateOffScreenRt(true);
        m_pView._Set(&m_oView);
        // The fixture never deletes the pipeline. It hands it to the view and keeps a plain
        // pointer, which must not be used once the destructor has called SetPipeline(nullptr).
        m_pPipeline = new qCZ4RenderPipeline;
        m_oView.SetPipeline(m_pPipeline);
        m_pPipeline->CreateLayers(m_pView);
    }
    ~qSZ4PipelineFixture()
    {
        // Members are destroyed after this body has run, so the view would still hold its pipeline
        // and off-screen target when the libraries shut down. Both are let go here, while the
        // managers are still up.
        m_oView.SetPipeline(nullptr);
        m_oView.m_pOffScreenRt = qCTResourcePtr<qCRenderTarget>();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qCZ4RenderPipeline& P() { return *m_pPipeline; }

    qSRenderCallLog m_oCalls;
    // Takes a reference to the log, so m_oCalls has to stay declared above it: members are built
    // in order of declaration and destroyed in reverse.
    qCFrameRecordingModule m_oModule{m_oCalls};
    qCGfxView m_oView;
    // Declared after m_oView, so it is destroyed first and never outlives the view it points at.
    qCTResourcePtr<qCGfxView> m_pView;
    qCZ4RenderPipeline* m_pPipeline = nullptr;
};

// Dereferences the layer's target without a check, so it may be called only for a layer that has
// one.
qCRenderTarget const& Target(qIRenderLayer const* a_p)
{
    return *a_p->GetRenderTarget().Get();
}

// The parameters of that name in the set.
std::vector<qIShaderParam*> Params(qCShaderParamSet const& a_ro, char const* a_szName)
{
    // Collects each match instead of stopping at the first, so a caller can tell an unbound name
    // (0) from one bound once (1) and from one bound twice (2).
    std::vector<qIShaderParam*> v;
    for (unsigned int u = 0; u < a_ro.GetParamCount(); ++u)
        if (a_ro.GetParam(u)->m_oId == qCGfxId(a_szName))
            v.push_back(a_ro.GetParam(u));
    return v;
}

// Reads a parameter that must be bound exactly once and hold exactly type T. A missing name or
// another type is recorded as a failure, and a default T is returned so that the test can go on
// without following a null pointer.
template <class T>
T const& Value(qCShaderParamSet const& a_ro, char const* a_szName)
{
    std::vector<qIShaderParam*> const v = Params(a_ro, a_szName);
    EXPECT_EQ(v.size(), 1u) << a_szName;
    // Static because the function returns a reference, which would dangle if it named a local.
    static T const s_tNone{};
    auto const* p = v.empty() ? nullptr : dynamic_cast<qCTShaderParam<T> const*>(v[0]);
    EXPECT_NE(p, nullptr) << a_szName;
    return p ? p->GetValue() : s_tNone;
}

// Walks the pipeline's linked list of layers from first to end and copies the names, so the result
// stays valid when the order is rebuilt. With 3D rendering off it is empty.
std::vector<std::string> RenderOrder(qCRenderPipeline const& a_ro)
{
    std::vector<std::string> v;
    qCTNodeList<qIRenderLayer, 0> const& rl = a_ro.GetRenderOrder();
    for (qIRenderLayer* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
        v.push_back(p->GetName().m_sz);
    return v;
}

// Names come in index order, so position u here is the pass that GetPass(u) returns. The depth
// write checks rely on that.
std::vector<std::string> PassNames(qCViewRenderLayer const& a_ro)
{
    std::vector<std::string> v;
    for (unsigned int u = 0; u < a_ro.GetPassCount(); ++u)
        v.push_back(a_ro.GetPass(u)->GetName().m_sz);
    return v;
}

// Copies the input pointers into a standard vector, so one EXPECT_EQ compares their number, their
// order and the identity of each layer.
std::vector<qIRenderLayer*> Inputs(qCDependantRenderLayer const& a_ro)
{
    return std::vector<qIRenderLayer*>(a_ro.m_vpInputs.GetData(), a_ro.m_vpInputs.GetData() + a_ro.m_vpInputs.GetLength());
}
} // namespace

// Checks the state that CreateLayers alone leaves behind, as Init is not called here: render
// order, shared targets, passes, the graph of inputs and the textures handed to the lighting
// layers.
TEST(qCZ4RenderPipeline, LayerTable)
{
    qSZ4PipelineFixture o;
    qCZ4RenderPipeline& p = o.P();
    // Named layers in the order of the table, blocs between them.
    std::vector<std::string> const vOrder = RenderOrder(p);
    std::vector<std::string> const vNamed = {"Base Layer", "Bg Layer", "Deffered Lighting Layer", "Pre Lighting Transparent Layer",
                                             "Lighting PostFx", "BG Transparent Layer", "Transparent Layer", "Color PostFx", "Copy PostFx"};
    // Each search starts where the previous name was found. If "Bg Layer" came before "Base
    // Layer", the search from the base layer's position would run to the end and the assertion
    // would fail.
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
    // The copy layer alone is enabled. The others still stand in the render order because they are
    // reached through inputs, so their disabled state doesn't keep them from being rendered.
    for (unsigned int u = 0; u < p.GetLayerCount(); ++u)
        EXPECT_EQ(p.GetLayer(u)->IsEnabled(), p.GetLayer(u) == p.m_pCopyPostFxLayer) << p.GetLayer(u)->GetName().m_sz;
    // The blocs sit where the table puts them.
    auto const Pos = [&](qIRenderLayer const* a_p) { return std::find(vOrder.begin(), vOrder.end(), a_p->GetName().m_sz) - vOrder.begin(); };
    // The blocs' layers are missing from the name table above, so each bloc is placed by its last
    // layer: ambient occlusion between background and deferred lighting, glow after the
    // transparents, depth of field before the colour pass.
    EXPECT_LT(Pos(p.m_pBgLayer), Pos(p.m_oSsaoBloc.GrabLastLayer()));
    EXPECT_LT(Pos(p.m_oSsaoBloc.GrabLastLayer()), Pos(p.m_pDeferredLightingLayer));
    EXPECT_LT(Pos(p.m_pTransparentLayer), Pos(p.m_oGlowBloc.GrabLastLayer()));
    EXPECT_LT(Pos(p.m_oDofBloc.GrabLastLayer()), Pos(p.m_pColorPostFxLayer));

    // Targets: own formats and links.
    qCRenderTarget const& roBase = Target(p.m_pBaseLayer);
    EXPECT_EQ(roBase.GetSize(), qCUInt2(320, 180));
    unsigned int const auFormats[3] = {qSTexturePixelFormat::RGBA16F, qSTexturePixelFormat::RGBA16F, qSTexturePixelFormat::RGBA8};
    // Equal pointers, not just equal formats, show that the background layer draws into the base
    // layer's three colour textures.
    for (unsigned int u = 0; u < 3; ++u)
    {
        ASSERT_NE(roBase.GetColor(u).Get(), nullptr) << u;
        EXPECT_EQ(roBase.GetColor(u)->m_uPixelFormat, auFormats[u]) << u;
        EXPECT_EQ(Target(p.m_pBgLayer).GetColor(u).Get(), roBase.GetColor(u).Get()) << "linked " << u;
    }
    ASSERT_NE(roBase.GetDepth().Get(), nullptr);
    EXPECT_TRUE(p.m_pBaseLayer->m_bDecompressDepth);
    // Kept for the checks below: the transparent layers, the deferred lights and later g_OpaqueZ
    // have to refer to this same depth texture.
    qCTexture const* const pBgDepth = Target(p.m_pBgLayer).GetDepth().Get();
    EXPECT_EQ(pBgDepth, roBase.GetDepth().Get());
    EXPECT_EQ(Target(p.m_pDeferredLightingLayer).GetColor(0)->m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA8));
    EXPECT_EQ(Target(p.m_pLightingPostFxLayer).GetColor(0)->m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA16F));
    EXPECT_EQ(Target(p.m_pColorPostFxLayer).GetColor(0)->m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA8));
    EXPECT_EQ(Target(p.m_pPreLightingTransparentLayer).GetColor(0).Get(), roBase.GetColor(0).Get());
    EXPECT_EQ(Target(p.m_pPreLightingTransparentLayer).GetDepth().Get(), pBgDepth);
    // Background transparents blend straight onto the output of the lighting pass, and the
    // transparent layer goes on in the same texture, so no copy is needed between them.
    EXPECT_EQ(Target(p.m_pBgTransparentLayer).GetColor(0).Get(), Target(p.m_pLightingPostFxLayer).GetColor(0).Get());
    EXPECT_EQ(Target(p.m_pBgTransparentLayer).GetDepth().Get(), pBgDepth);
    EXPECT_EQ(Target(p.m_pTransparentLayer).GetColor(0).Get(), Target(p.m_pBgTransparentLayer).GetColor(0).Get());
    EXPECT_EQ(Target(p.m_pTransparentLayer).GetDepth().Get(), pBgDepth);
    EXPECT_EQ(p.m_pCopyPostFxLayer->GetRenderTarget().Get(), o.m_oView.GetOffScreenRt().Get());
    // These layers draw into targets that earlier layers have filled, so a clear would wipe that
    // work. The base layer comes first and is the one that clears, as the check after the loop
    // demands.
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
    // An assertion, because begin() + 4 and GetPass(5) below would reach past the end of a shorter
    // list.
    ASSERT_EQ(vTransparent.size(), 6u);
    EXPECT_EQ(tNames(vTransparent.begin(), vTransparent.begin() + 4), (tNames{"AdditionalOpaque", "OpaquePatch", "Transparent", "Additive"}));
    EXPECT_EQ(vTransparent.back(), "Shadows");
    for (qCViewRenderLayer* pLayer : {p.m_pBaseLayer, p.m_pBgLayer})
    {
        // Pass 1 is "OpaqueTransparent" in both layers. It has to write depth, unlike the base
        // layer's pass 2, "OpaqueShadow".
        EXPECT_TRUE(pLayer->GetPass(1)->m_oStates.m_bDepthWrite) << pLayer->GetName().m_sz;
    }
    EXPECT_FALSE(p.m_pBaseLayer->GetPass(2)->m_oStates.m_bDepthWrite);
    // Index 5 is the last of the six passes, the one just checked to be named "Shadows".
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
    // The order of this list matters. The three inputs take colour slots 0, 1 and 2, which is why
    // the custom textures checked further down begin at slot 3.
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
    // The same two for the lighting pass, in the slots its shader reads after its three inputs.
    qCTVector<qCTResourcePtr<qCTexture>> const& rvCustom = p.m_pLightingPostFxLayer->m_oCustomMapColor;
    // The vector is five long although two entries are set: its index is the slot number, so slots
    // 0 to 2 have to exist as null placeholders. The assertion also guards the two reads below.
    ASSERT_EQ(rvCustom.GetLength(), 5u);
    EXPECT_EQ(rvCustom[3].Get(), roBase.GetColor(1).Get());
    EXPECT_EQ(rvCustom[4].Get(), roBase.GetColor(2).Get());
    for (unsigned int u = 0; u < 3; ++u)
        EXPECT_EQ(rvCustom[u].Get(), nullptr) << "slot " << u << " stays the input's";
    EXPECT_EQ(p.m_oGlowBloc.m_uReferenceWidth, 1920u);
    EXPECT_EQ(p.m_oGlowBloc.m_uReferenceHeight, 1080u);
    EXPECT_EQ(p.m_oGlowBloc.m_uMaxLevels, 4u);
    EXPECT_EQ(p.m_pColorPostFxLayer->m_fAutoSizeFactor, 0.0f) << "no resizing until a render ratio";
}

// The width is scaled so that the height becomes 1080 while the proportions stay: 320 * 1080 / 180
// = 1920.
TEST(qCZ4RenderPipeline, GlowBaseSizeOfATargetWithoutHeightCountsItAs1080High)
{
    EXPECT_EQ(qCZ4RenderPipeline::ComputeGlowBaseSize(qCUInt2(320, 180)), qCUInt2(1920, 1080));
    // 1000 * 1080 / 333 is about 3243.24, and the fraction is dropped.
    EXPECT_EQ(qCZ4RenderPipeline::ComputeGlowBaseSize(qCUInt2(1000, 333)), qCUInt2(3243, 1080)) << "truncated";
    // A height of zero can't be divided by. Counted as 1080 it leaves the width alone: 640 * 1080
    // / 1080 = 640.
    EXPECT_EQ(qCZ4RenderPipeline::ComputeGlowBaseSize(qCUInt2(640, 0)), qCUInt2(640, 1080));
}

namespace
{
struct qSParamRow
{
    char const* m_szName;
    int m_iSet;                             // 0 global, 1 lighting, 2 colour
};
// The expected bindings, walked before Init, after Init and after Destroy. A name bound in two
// sets has a row for each, as g_CameraNearFar does. A parameter added to the pipeline needs a row
// here to be covered by those walks.
qSParamRow const c_aParams[] = {
    {"g_ViewMat", 0}, {"g_RenderTargetResolution", 0}, {"g_ViewPos", 0}, {"g_CameraNearFar", 0}, {"g_AmbientTop", 0},
    {"g_AmbientBottom", 0}, {"g_AmbientRatio", 0}, {"g_AmbientSunColor", 0}, {"g_AmbientSunDirection", 0},
    {"g_AmbientSunSpecPower", 0}, {"g_AmbientSunAnglePower", 0}, {"g_OpaqueZ", 0}, {"g_InvViewProj", 1},
    {"g_CameraNearFar", 1}, {"g_SsaoMix", 1}, {"g_FogNominalHeight", 1}, {"g_FogIntensity", 1}, {"g_NearIntensity", 1},
    {"g_FogColor", 1}, {"g_FogRange", 1}, {"g_FogHeightRange", 1}, {"g_FogWorldHeightRange", 1}, {"g_NearColor", 1},
    {"g_NearRange", 1}, {"g_Saturation", 2}, {"g_GlowMix", 2}, {"g_ColorGrading", 2},
};

// Turns the set number of a row into the real set. Set 0 is a static shared by pipelines, while
// sets 1 and 2 belong to layers of this one, so they can be read only while its layers exist.
qCShaderParamSet const& Set(qCZ4RenderPipeline& a_ro, int a_iSet)
{
    return a_iSet == 0 ? static_cast<qCShaderParamSet const&>(qCMaterial::ms_oGlobalParams)
                       : a_iSet == 1 ? a_ro.m_pLightingPostFxLayer->m_oParams : a_ro.m_pColorPostFxLayer->m_oParams;
}

// Compares exactly, without a tolerance, because the values are expected to arrive in the
// parameter unchanged.
void ExpectVec4(qCVec4 const& a_v, float a_fX, float a_fY, float a_fZ, float a_fW, char const* a_szWhat)
{
    EXPECT_EQ(a_v.m_fX, a_fX) << a_szWhat;
    EXPECT_EQ(a_v.m_fY, a_fY) << a_szWhat;
    EXPECT_EQ(a_v.m_fZ, a_fZ) << a_szWhat;
    EXPECT_EQ(a_v.m_fW, a_fW) << a_szWhat;
}
} // namespace

// Follows the bindings through a whole life. The global set is static and outlasts a pipeline, so
// a parameter left in it would still be there when the next pipeline binds the same name.
TEST(qCZ4RenderPipeline, ParameterTableFromInitToDestroy)
{
    {
        // A pipeline that goes with its view without Destroy leaves nothing in the global set.
        qSZ4PipelineFixture oGone;
        oGone.P().Init();
    }
    for (qSParamRow const& r : c_aParams)
    {
        // Sets 1 and 2 went away with the first pipeline's layers, so only the global rows can be
        // looked at here.
        if (r.m_iSet == 0)
        {
            EXPECT_EQ(Params(qCMaterial::ms_oGlobalParams, r.m_szName).size(), 0u) << r.m_szName;
        }
    }
    qSZ4PipelineFixture o;
    qCZ4RenderPipeline& p = o.P();
    EXPECT_EQ(Params(qCMaterial::ms_oGlobalParams, "g_OpaqueZ").size(), 1u) << "bound by CreateLayers";
    EXPECT_EQ(Params(qCMaterial::ms_oGlobalParams, "g_AmbientTop").size(), 0u) << "not before Init";
    p.Init();
    // Each name is looked up in all three sets, which also catches a binding in the wrong one.
    // g_CameraNearFar is the exception: its global row must accept one in set 1, and its lighting
    // row one in set 0.
    for (qSParamRow const& r : c_aParams)
        for (int iSet = 0; iSet < 3; ++iSet)
            EXPECT_EQ(Params(Set(p, iSet), r.m_szName).size(), iSet == r.m_iSet || (iSet < 2 && std::string(r.m_szName) == "g_CameraNearFar") ? 1u : 0u)
                << r.m_szName << " in set " << iSet;
    EXPECT_EQ(p.m_vpBlocs.GetLength(), 3u);
    EXPECT_EQ(p.m_vpBlocs[0], &p.m_oSsaoBloc);
    EXPECT_EQ(p.m_vpBlocs[1], &p.m_oGlowBloc);
    EXPECT_EQ(p.m_vpBlocs[2], &p.m_oDofBloc);

    // Defaults: white sky and ground, a transparent black sun straight up, black fog over 100 to 1000 m.
    qCShaderParamSet const& roGlobal = qCMaterial::ms_oGlobalParams;
    qCShaderParamSet const& roLighting = p.m_pLightingPostFxLayer->m_oParams;
    qCShaderParamSet const& roColor = p.m_pColorPostFxLayer->m_oParams;
    ExpectVec4(Value<qCVec4>(roGlobal, "g_AmbientTop"), 1, 1, 1, 1, "sky");
    ExpectVec4(Value<qCVec4>(roGlobal, "g_AmbientBottom"), 1, 1, 1, 1, "ground");
    ExpectVec4(Value<qCVec4>(roGlobal, "g_AmbientSunColor"), 0, 0, 0, 0, "sun");
    EXPECT_EQ(Value<qCVec3>(roGlobal, "g_AmbientSunDirection"), qCVec3(0, 1, 0));
    EXPECT_EQ(Value<float>(roGlobal, "g_AmbientRatio"), 1.0f);
    // A fixed default, not the size of the view, which is 320 wide here.
    EXPECT_EQ(Value<qCVec2>(roGlobal, "g_RenderTargetResolution").m_fX, 1920.0f);
    EXPECT_EQ(Value<qCTResourcePtr<qCTexture>>(roGlobal, "g_OpaqueZ").Get(), Target(p.m_pBgLayer).GetDepth().Get());
    ExpectVec4(Value<qCVec4>(roLighting, "g_FogColor"), 0, 0, 0, 1, "fog");
    EXPECT_EQ(Value<qCVec2>(roLighting, "g_FogRange").m_fX, 100.0f);
    EXPECT_EQ(Value<qCVec2>(roLighting, "g_FogRange").m_fY, 1000.0f);
    EXPECT_EQ(Value<qCVec2>(roLighting, "g_CameraNearFar").m_fY, 1000.0f);
    EXPECT_EQ(Value<float>(roLighting, "g_FogIntensity"), 1.0f);
    EXPECT_EQ(Value<float>(roColor, "g_Saturation"), 1.0f);
    EXPECT_EQ(Value<qCTResourcePtr<qCTexture>>(roColor, "g_ColorGrading").Get(),
              qCColorGradingSettings::GetDefaultColorGradingTexture().Get());
    // The two setters write straight into the bound parameters, so the new values can be read back
    // without rendering a frame.
    p.SetFogRatio(0.25f);
    p.SetSaturation(0.5f);
    EXPECT_EQ(Value<float>(roLighting, "g_FogIntensity"), 0.25f);
    EXPECT_EQ(Value<float>(roColor, "g_Saturation"), 0.5f);

    p.Destroy();
    // Destroy unbinds the parameters but leaves the layers standing, which is why their sets can
    // still be read here.
    for (qSParamRow const& r : c_aParams)
        for (int iSet = 0; iSet < 3; ++iSet)
            EXPECT_EQ(Params(Set(p, iSet), r.m_szName).size(), 0u) << r.m_szName << " after Destroy";
    EXPECT_EQ(p.m_vpBlocs.GetLength(), 0u);
    // The default grading texture is static as well, so Destroy has to let it go rather than leave
    // it to the pipeline's members.
    EXPECT_EQ(qCColorGradingSettings::GetDefaultColorGradingTexture().Get(), nullptr);
}

// Overloads of ApplySettings send a record to one of three places: a shader parameter, a field of
// a layer or bloc, or the pipeline's own record, read back through a getter. Fields of one kind
// get different values, so that a mix-up shows.
TEST(qCZ4RenderPipeline, EachSettingsClassWritesItsParameters)
{
    qSZ4PipelineFixture o;
    qCZ4RenderPipeline& p = o.P();
    p.Init();
    qCShaderParamSet const& roGlobal = qCMaterial::ms_oGlobalParams;
    qCShaderParamSet const& roLighting = p.m_pLightingPostFxLayer->m_oParams;
    qCShaderParamSet const& roColor = p.m_pColorPostFxLayer->m_oParams;

    qCZ4AmbientLightingSettings oAmbient;
    oAmbient.m_cSkyColor = qCColor(0.1f, 0.2f, 0.3f, 0.4f);
    oAmbient.m_cGroundColor = qCColor(0.5f, 0.6f, 0.7f, 0.8f);
    oAmbient.m_fRatio = 2.5f;
    oAmbient.m_cSunColor = qCColor(1, 0.9f, 0.8f, 1);
    oAmbient.m_fSunSpecularPower = 8.0f;
    oAmbient.m_fSunAnglePower = 3.0f;
    p.ApplySettings(oAmbient);
    ExpectVec4(Value<qCVec4>(roGlobal, "g_AmbientTop"), 0.1f, 0.2f, 0.3f, 0.4f, "sky");
    ExpectVec4(Value<qCVec4>(roGlobal, "g_AmbientBottom"), 0.5f, 0.6f, 0.7f, 0.8f, "ground");
    ExpectVec4(Value<qCVec4>(roGlobal, "g_AmbientSunColor"), 1, 0.9f, 0.8f, 1, "sun");
    EXPECT_EQ(Value<float>(roGlobal, "g_AmbientRatio"), 2.5f);
    EXPECT_EQ(Value<float>(roGlobal, "g_AmbientSunSpecPower"), 8.0f);
    EXPECT_EQ(Value<float>(roGlobal, "g_AmbientSunAnglePower"), 3.0f);
    // Sun (sin Y cos P, sin P, cos Y cos P).
    struct
    {
        float m_fYaw, m_fPitch;
        qCVec3 m_v;
    } const aSuns[] = {{0.0f, 1.5707964f, qCVec3(0, 1, 0)}, {1.5707964f, 0.0f, qCVec3(1, 0, 0)}, {0.0f, 0.0f, qCVec3(0, 0, 1)},
                       {3.1415927f, 0.5235988f, qCVec3(0, 0.5f, -0.8660254f)}};
    // In the last row yaw is 180 degrees and pitch 30, so sin P = 0.5, cos P = 0.866 and cos Y =
    // -1, which gives (0, 0.5, -0.866). Yaw 0 looks along +Z and a yaw of 90 degrees along +X.
    for (auto const& r : aSuns)
    {
        oAmbient.m_fSunYaw = r.m_fYaw;
        oAmbient.m_fSunPitch = r.m_fPitch;
        p.ApplySettings(oAmbient);
        qCVec3 const v = Value<qCVec3>(roGlobal, "g_AmbientSunDirection");
        // A tolerance is needed because the float angles only come near pi and pi / 2, so their
        // sine or cosine is a tiny number instead of zero.
        EXPECT_NEAR(v.m_fX, r.m_v.m_fX, 1e-6f) << r.m_fYaw << " " << r.m_fPitch;
        EXPECT_NEAR(v.m_fY, r.m_v.m_fY, 1e-6f) << r.m_fYaw << " " << r.m_fPitch;
        EXPECT_NEAR(v.m_fZ, r.m_v.m_fZ, 1e-6f) << r.m_fYaw << " " << r.m_fPitch;
    }

    qCZ4FogSettings oFog;
    oFog.m_cFogColor = qCColor(0.2f, 0.3f, 0.4f, 1);
    oFog.m_v2FogRange = qCVec2(5, 50);
    oFog.m_v2FogHeightRange = qCVec2(-3, 4);
    oFog.m_v2FogWorldHeightRange = qCVec2(-6, 7);
    oFog.m_cNearColor = qCColor(0.9f, 0.8f, 0.7f, 0.6f);
    oFog.m_v2NearRange = qCVec2(2, 9);
    p.ApplySettings(oFog);
    ExpectVec4(Value<qCVec4>(roLighting, "g_FogColor"), 0.2f, 0.3f, 0.4f, 1, "fog");
    ExpectVec4(Value<qCVec4>(roLighting, "g_NearColor"), 0.9f, 0.8f, 0.7f, 0.6f, "near");
    // The first row spells out its type because the list takes its element type from it. The other
    // rows are bare braces and are converted to that type.
    for (auto const& [szName, fX, fY] : {std::tuple<char const*, float, float>{"g_FogRange", 5, 50}, {"g_FogHeightRange", -3, 4},
                                         {"g_FogWorldHeightRange", -6, 7}, {"g_NearRange", 2, 9}})
    {
        EXPECT_EQ(Value<qCVec2>(roLighting, szName).m_fX, fX) << szName;
        EXPECT_EQ(Value<qCVec2>(roLighting, szName).m_fY, fY) << szName;
    }

    qCZDeferredLightingSettings oDeferred;
    oDeferred.m_fLightFadeStartDist = 12.0f;
    // An end of 0 lies below the start of 12 and still has to reach m_fMaxDist as it is, neither
    // clamped nor swapped.
    oDeferred.m_fLightFadeEndDist = 0.0f;
    p.ApplySettings(oDeferred);
    EXPECT_EQ(p.m_pDeferredLightingLayer->m_fFadeStartDist, 12.0f);
    EXPECT_EQ(p.m_pDeferredLightingLayer->m_fMaxDist, 0.0f);

    qCSsaoRenderBlocSettings oSsao;
    oSsao.m_fSsaoMix = 0.75f;
    p.ApplySettings(oSsao);
    EXPECT_EQ(Value<float>(roLighting, "g_SsaoMix"), 0.75f);
    qCInfiniteBlurRenderBlocSettings oBlur;
    // Despite its name this field has an effect: it is the value that ends up in g_GlowMix.
    oBlur.m_fReserved = 0.4f;
    p.ApplySettings(oBlur);
    EXPECT_EQ(Value<float>(roColor, "g_GlowMix"), 0.4f);
    qCColorGradingSettings oGrading;
    oGrading.m_pWorkTexture = qCTexture::RequestEmpty(qCUInt2(16, 16), qCRscRequest::Default);
    p.ApplySettings(oGrading);
    EXPECT_EQ(Value<qCTResourcePtr<qCTexture>>(roColor, "g_ColorGrading").Get(), oGrading.m_pWorkTexture.Get());
    // Without a work texture the parameter goes back to the default one. It must not keep the
    // texture of the previous call.
    oGrading.m_pWorkTexture = qCTResourcePtr<qCTexture>();
    p.ApplySettings(oGrading);
    EXPECT_EQ(Value<qCTResourcePtr<qCTexture>>(roColor, "g_ColorGrading").Get(),
              qCColorGradingSettings::GetDefaultColorGradingTexture().Get());

    // These values are checked in the pipeline's own copy of the record, not in a shader
    // parameter.
    qCZ4DynamicLightSettings oDynamic;
    oDynamic.m_bEnable = false;
    oDynamic.m_afDiffuseIntensity[2] = 0.3f;
    p.ApplySettings(oDynamic);
    EXPECT_FALSE(p.GetDynamicLightSettings().m_bEnable);
    EXPECT_EQ(p.GetDynamicLightSettings().m_afDiffuseIntensity[2], 0.3f);

    qCZ4GameRenderSettings oGame;
    oGame.m_fStartDisappearDist = 40.0f;
    // One factor sizes both the occlusion layer and its blur layer, so the two stay at the same
    // scale.
    oGame.m_fSsaoRtSizeFactor = 0.5f;
    oGame.m_fDofRtSizeFactor = 0.25f;
    p.ApplySettings(oGame);
    EXPECT_EQ(p.GetGameRenderSettings().m_fStartDisappearDist, 40.0f);
    EXPECT_EQ(p.m_oSsaoBloc.m_pSsaoLayer->m_fAutoSizeFactor, 0.5f);
    EXPECT_EQ(p.m_oSsaoBloc.m_pBlurLayer->m_fAutoSizeFactor, 0.5f);
    EXPECT_EQ(p.m_oDofBloc.m_pComposite->m_fAutoSizeFactor, 0.25f);
    p.Destroy();
}

// Each switch is turned on and off again, since the way back must restore the earlier state: the
// same number of layers, null scene graphs and the very same material object.
TEST(qCZ4RenderPipeline, SwitchesRatiosAndSceneGraphs)
{
    // Post effects before the layers exist: nothing happens.
    qCZ4RenderPipeline oEmpty;
    // A pipeline without CreateLayers has no layers to write to, so these calls have to return
    // without touching one.
    oEmpty.SetPostFxEnable(false);
    oEmpty.SetRenderRatio(0.5f);
    oEmpty.SetDefaultSceneGraph(nullptr);
    EXPECT_EQ(oEmpty.GetLayerCount(), 0u);

    qSZ4PipelineFixture o;
    qCZ4RenderPipeline& p = o.P();
    unsigned int const uAll = p.GetLayerCount();
    p.Enable3dRendering(false);
    // Switching off empties the render order but doesn't delete the layers, so switching on again
    // brings back all uAll of them.
    EXPECT_TRUE(RenderOrder(p).empty());
    // Off, a frame calls the module as a pipeline without layers does.
    qCRenderPipeline oNoLayers;
    // The log is cleared before each frame, so that each recording holds the calls of that one
    // frame. The empty pipeline's frame on the same view is the baseline for the two comparisons
    // below.
    o.m_oCalls.m_s.clear();
    oNoLayers.Render(o.m_oView);
    std::string const sNothing = o.m_oCalls.m_s;
    o.m_oCalls.m_s.clear();
    p.Render(o.m_oView);
    EXPECT_EQ(o.m_oCalls.m_s, sNothing);
    p.Enable3dRendering(true);
    EXPECT_EQ(RenderOrder(p).size(), uAll);
    o.m_oCalls.m_s.clear();
    p.Render(o.m_oView);
    EXPECT_GT(o.m_oCalls.m_s.size(), sNothing.size());

    p.SetRenderRatio(0.5f);
    // The casts give the list one element type, as the layers are of different classes. Layers
    // that share textures have to get the same factor, or their targets would no longer match in
    // size.
    for (qIRenderLayer* pLayer : {static_cast<qIRenderLayer*>(p.m_pBgLayer), static_cast<qIRenderLayer*>(p.m_pBaseLayer),
                                  static_cast<qIRenderLayer*>(p.m_pDeferredLightingLayer),
                                  static_cast<qIRenderLayer*>(p.m_pPreLightingTransparentLayer),
                                  static_cast<qIRenderLayer*>(p.m_pLightingPostFxLayer),
                                  static_cast<qIRenderLayer*>(p.m_pBgTransparentLayer),
                                  static_cast<qIRenderLayer*>(p.m_pTransparentLayer),
                                  static_cast<qIRenderLayer*>(p.m_pColorPostFxLayer)})
        EXPECT_EQ(pLayer->m_fAutoSizeFactor, 0.5f) << pLayer->GetName().m_sz;
    // A factor of 0 means no resizing. The copy layer writes into the view's own off-screen
    // target, so it keeps full size while the layers before it shrink.
    EXPECT_EQ(p.m_pCopyPostFxLayer->m_fAutoSizeFactor, 0.0f);
    EXPECT_EQ(p.m_pCopyPostFxLayer->GetRenderTarget().Get(), o.m_oView.GetOffScreenRt().Get());

    qCSceneGraph oDefault, oBackground;
    p.SetDefaultSceneGraph(&oDefault);
    p.SetBackgroundSceneGraph(&oBackground);
    // Two different graphs are set, so a layer wired to the wrong group fails here. The deferred
    // lights belong to the default group, although they are checked apart because their class
    // keeps the graph in a field.
    for (qCViewRenderLayer* pLayer : {p.m_pBaseLayer, p.m_pTransparentLayer, p.m_pPreLightingTransparentLayer})
        EXPECT_EQ(pLayer->GetSceneGraph(), &oDefault) << pLayer->GetName().m_sz;
    EXPECT_EQ(p.m_pDeferredLightingLayer->m_pSceneGraph, &oDefault);
    for (qCViewRenderLayer* pLayer : {p.m_pBgLayer, p.m_pBgTransparentLayer})
        EXPECT_EQ(pLayer->GetSceneGraph(), &oBackground) << pLayer->GetName().m_sz;
    // The graphs are locals declared after the fixture and are destroyed before it, so the layers
    // must drop their pointers first. Null has to reach the same layers as a real graph did.
    p.SetDefaultSceneGraph(nullptr);
    p.SetBackgroundSceneGraph(nullptr);
    for (qCViewRenderLayer* pLayer : {p.m_pBaseLayer, p.m_pTransparentLayer, p.m_pPreLightingTransparentLayer, p.m_pBgLayer,
                                      p.m_pBgTransparentLayer})
        EXPECT_EQ(pLayer->GetSceneGraph(), nullptr) << pLayer->GetName().m_sz;
    EXPECT_EQ(p.m_pDeferredLightingLayer->m_pSceneGraph, nullptr);

    qCMaterial const* const pPostFx = p.m_pColorPostFxLayer->m_pMaterial.Get();
    ASSERT_NE(pPostFx, nullptr);
    // Turning effects off swaps the colour layer's material and leaves the layer in place. The
    // substitute must also differ from the lighting material, which the next checks tell by
    // pointer.
    p.SetPostFxEnable(false);
    EXPECT_NE(p.m_pColorPostFxLayer->m_pMaterial.Get(), pPostFx);
    EXPECT_NE(p.m_pColorPostFxLayer->m_pMaterial.Get(), p.m_pLightingPostFxLayer->m_pMaterial.Get());
    p.SetPostFxEnable(true);
    EXPECT_EQ(p.m_pColorPostFxLayer->m_pMaterial.Get(), pPostFx);
}

// Loads the cooked material files from disk, unlike the tests above, whose archive entries are
// bare names. It therefore needs no fixture, but the resource tree must be present.
TEST(qCZ4RenderPipeline, TheCookedFullScreenMaterialsDrawTheirShadersOnBothFaces)
{
    struct
    {
        char const* m_szMaterial;
        char const* m_szShader;
    } const aRows[] = {
        {"LightingFx.mat.ot", "LightingFx.px.ot"},
        {"PostFx.mat.ot", "ColorPostFx.px.ot"},
        {"NoPostFx.mat.ot", "DirectCopy.px.ot"},
    };
    for (auto const& r : aRows)
    {
        // The root is joined without a separator, so Q_RESOURCE_ROOT has to end with one. The
        // first row gives the root followed by _Cooking/PostFx/LightingFx.mat.ot.Material.gen.
        std::string const sPath = std::string(Q_RESOURCE_ROOT) + "_Cooking/PostFx/" + r.m_szMaterial + ".Material.gen";
        qCMaterial o;
        // An assertion, because the checks below would otherwise read a material that was never
        // filled.
        ASSERT_TRUE(qISerializable::LoadContentFromFile(o, sPath.c_str(), true)) << sPath;
        EXPECT_STREQ(o.m_oShaderRef.m_sArchiveId.m_sz, "shaders") << r.m_szMaterial;
        EXPECT_STREQ(o.m_oShaderRef.m_sStreamId.m_sz, r.m_szShader) << r.m_szMaterial;
        EXPECT_EQ(o.m_uFaceCulling, unsigned(qCMaterial::NoCulling)) << r.m_szMaterial;
        // Each shader has its source beside its entry.
        std::string const sShader(r.m_szShader);
        // Drops the last five characters, "px.ot", and appends "gl.px", so LightingFx.px.ot
        // becomes LightingFx.gl.px. This holds only for shader names with that ending.
        EXPECT_TRUE(std::filesystem::exists(std::string(Q_RESOURCE_ROOT) + "@shaders/" + sShader.substr(0, sShader.size() - 5) + "gl.px"))
            << sShader;
    }
}

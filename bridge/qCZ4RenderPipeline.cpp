// The game pipeline's layers, parameters and the settings it turns into them.
#include "bridge/qCZ4RenderPipeline.h"

#include "Common/Basis/qCamera.h"
#include "Common/Render/qColorGradingSettings.h"
#include "Common/Render/qDeferredLightsRenderLayer.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qPostFxRenderLayer.h"
#include "Common/Render/qRenderPass.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qViewRenderLayer.h"
#include "bridge/qCZ4AmbientLightingSettings.h"
#include "bridge/qCZ4FogSettings.h"
#include "bridge/qCZDeferredLightingSettings.h"

// These references are built at namespace scope, normally before main, so the class registration
// behind MetaClass() must be usable that early. What they name is requested later, when layers are
// created or a material is swapped.
qCResourceRef const g_rrBrightPassFx = qShaderArchiveRef("16bGlowBrightPass.px.ot");
qCResourceRef const g_rrDirectCopyFx = qShaderArchiveRef("DirectCopy.px.ot");
qCResourceRef const g_rrLightingFxMaterial("PostFx"_qs, "LightingFx.mat.ot"_qs, qCTRegisterClass<qCMaterial>::MetaClass());
qCResourceRef const g_rrNoPostFxMaterial("PostFx"_qs, "NoPostFx.mat.ot"_qs, qCTRegisterClass<qCMaterial>::MetaClass());
qCResourceRef const g_rrPostFxMaterial("PostFx"_qs, "PostFx.mat.ot"_qs, qCTRegisterClass<qCMaterial>::MetaClass());

namespace
{
// A view layer added to the pipeline under its name.
qCViewRenderLayer* AddViewLayer(qCRenderPipeline& a_roPipeline, qCTStr<char> const& a_rsName)
{
    // Gives back the pointer that CreateLayers keeps as a member. Only the name is set here:
    // passes, targets and dependencies are the caller's to add.
    qCViewRenderLayer* const p = new qCViewRenderLayer;
    a_roPipeline.AddLayer(*p);
    p->SetName(a_rsName);
    return p;
}

// Colour and depth drawn over what an earlier layer left.
void KeepTargets(qCViewRenderLayer& a_ro)
{
    // For layers that draw into linked targets. Without these flags such a layer would wipe the
    // picture that it is meant to add to.
    a_ro.m_bNoColorClear = true;
    a_ro.m_bNoDepthClear = true;
}

// Gives an empty pointer for a missing layer or target, so CreateLayers can wire layers without
// testing each one. In the geometry buffer slot 0 is the base colour, 1 the normals and 2 the
// ambient and specular scales.
qCTResourcePtr<qCTexture> TargetColor(qIRenderLayer const* a_p, unsigned int a_uSlot)
{
    qCRenderTarget const* const pTarget = a_p ? a_p->GetRenderTarget().Get() : nullptr;
    return pTarget ? pTarget->GetColor(a_uSlot) : qCTResourcePtr<qCTexture>();
}

qCTResourcePtr<qCTexture> TargetDepth(qIRenderLayer const* a_p)
{
    qCRenderTarget const* const pTarget = a_p ? a_p->GetRenderTarget().Get() : nullptr;
    return pTarget ? pTarget->GetDepth() : qCTResourcePtr<qCTexture>();
}

// Gives 0 by 0 where there is no target. ComputeGlowBaseSize accepts that size and answers 0 by
// 1080.
qCUInt2 TargetSize(qIRenderLayer const* a_p)
{
    qCRenderTarget const* const pTarget = a_p ? a_p->GetRenderTarget().Get() : nullptr;
    return pTarget ? pTarget->GetSize() : qCUInt2(0, 0);
}
} // namespace

// Works whether or not Destroy() was called. After Destroy() both helpers run a second time: the
// flag turns the first into a no-op, and the parameters have to accept being destroyed again.
qCZ4RenderPipeline::~qCZ4RenderPipeline()
{
    // The blocs are members: none may stay registered past them; the global
    // set outlives every pipeline, so nothing of this one may stay in it.
    _UnregisterBlocs();
    _DestroyParams();
}

// Undoes the registration made by Init, at most once for each Init, so both Destroy() and the
// destructor may call it.
void qCZ4RenderPipeline::_UnregisterBlocs()
{
    if (!m_bBlocsRegistered)
        return;
    UnregisterRenderPipelineBloc(m_oSsaoBloc);
    UnregisterRenderPipelineBloc(m_oGlowBloc);
    UnregisterRenderPipelineBloc(m_oDofBloc);
    m_bBlocsRegistered = false;
}

// Fits the target's shape to a height of 1080, so that the glow's reference size follows the
// aspect ratio and not the resolution. A target of 2560 by 1440 gives 2560 * 1080 / 1440 = 1920 by
// 1080.
qCUInt2 qCZ4RenderPipeline::ComputeGlowBaseSize(qCUInt2 const& a_roTargetSize)
{
    // A height of 0 would divide by zero; with 1080 in its place the width passes through
    // unchanged.
    unsigned int const uHeight = a_roTargetSize.m_uY ? a_roTargetSize.m_uY : 1080u;
    // The product is taken in 64 bits, as 32 bits would overflow for widths above 3976821. The
    // division truncates: 1366 by 768 gives 1920.94 and so 1920.
    return qCUInt2(static_cast<unsigned int>(uint64_t(a_roTargetSize.m_uX) * 1080u / uHeight), 1080u);
}

// Layers are made in the order in which the picture passes through them, because each links or
// samples the targets of earlier ones, and a target read too early would be an empty pointer. The
// dependencies give the order of drawing. Call this before Init, which puts the lighting and
// colour parameters into the layers made here and skips them if there are none.
void qCZ4RenderPipeline::CreateLayers(qCTResourcePtr<qCGfxView> const& a_rpView)
{
    // 1. The geometry buffer: base colour, normal and depth, one more.
    m_pBaseLayer = AddViewLayer(*this, "Base Layer"_qs);
    m_pBaseLayer->AddDefaultOpaquePass();
    // These objects blend but also write depth, so that the later steps reading the depth buffer
    // see them as surfaces.
    m_pBaseLayer->AddManualTransparentPass("OpaqueTransparent"_qs)->m_oStates.m_bDepthWrite = true;
    m_pBaseLayer->AddManualTransparentPass("OpaqueShadow"_qs);
    // The place in this array is the slot that TargetColor is later asked for, and the 3 passed
    // below must match its length.
    qSTexturePixelFormat::Type const aeFormats[3] = {qSTexturePixelFormat::RGBA16F, qSTexturePixelFormat::RGBA16F,
                                                     qSTexturePixelFormat::RGBA8};
    m_pBaseLayer->CreateColorsAndDepthRt(a_rpView, aeFormats, 3);
    m_pBaseLayer->m_bDecompressDepth = true;

    // 2. The background into the same buffer.
    m_pBgLayer = AddViewLayer(*this, "Bg Layer"_qs);
    m_pBgLayer->AddDefaultOpaquePass();
    m_pBgLayer->AddManualTransparentPass("OpaqueTransparent"_qs)->m_oStates.m_bDepthWrite = true;
    // The background draws into the base layer's own targets, so from here on the buffer read
    // through m_pBgLayer holds scene and background together.
    m_pBgLayer->CreateLinkedColorsAndDepthFromRL(a_rpView, *m_pBaseLayer);
    KeepTargets(*m_pBgLayer);
    // The base layer is the one that may clear the shared buffer, so it has to be drawn first.
    m_pBgLayer->AddInputDependency(*m_pBaseLayer);

    // 3. The opaque depth for every material.
    m_oOpaqueZ.Init(qCMaterial::ms_oGlobalParams, qCGfxId("g_OpaqueZ"), TargetDepth(m_pBgLayer));

    // 4. Ambient occlusion from the normals.
    m_oSsaoBloc.CreateLayers(a_rpView, *this, *m_pBgLayer, TargetColor(m_pBgLayer, 1));
    // Uses the settings held at this moment. Those that ApplySettings stored before the layers
    // existed therefore still take effect.
    m_oSsaoBloc.UpdateAutoRenderTargetSizeFactor(m_oGameRenderSettings.m_fSsaoRtSizeFactor);
    // May be null, hence the tests before it is used as a dependency of the lights and of the
    // lighting pass.
    qIRenderLayer* const pSsaoLayer = m_oSsaoBloc.GrabLastLayer();

    // 5. Deferred point lights.
    m_pDeferredLightingLayer = new qCDeferredLightsRenderLayer;
    AddLayer(*m_pDeferredLightingLayer);
    m_pDeferredLightingLayer->SetName("Deffered Lighting Layer"_qs);
    m_pDeferredLightingLayer->CreateColorOnlyRt(a_rpView, qSTexturePixelFormat::RGBA8, 1);
    // The lights read depth, normals and scales through the background layer, since only after it
    // is the shared buffer complete.
    m_pDeferredLightingLayer->m_pZParam->SetValue(TargetDepth(m_pBgLayer));
    m_pDeferredLightingLayer->m_pNZParam->SetValue(TargetColor(m_pBgLayer, 1));
    m_pDeferredLightingLayer->m_pASParam->SetValue(TargetColor(m_pBgLayer, 2));
    if (pSsaoLayer)
        m_pDeferredLightingLayer->AddInputDependency(*pSsaoLayer);

    // 6. Transparent objects that the lighting lights.
    m_pPreLightingTransparentLayer = AddViewLayer(*this, "Pre Lighting Transparent Layer"_qs);
    KeepTargets(*m_pPreLightingTransparentLayer);
    // Links only the base colour and the depth. These objects blend into the colour that the
    // lighting pass will read, while normals and scales stay those of the surface behind them.
    m_pPreLightingTransparentLayer->CreateLinkedColorAndDepth(a_rpView, TargetColor(m_pBgLayer, 0), TargetDepth(m_pBgLayer));
    m_pPreLightingTransparentLayer->AddManualTransparentPass("PreLightTransparent"_qs);
    m_pPreLightingTransparentLayer->AddManualAdditivePass("PreLightAdditive"_qs);
    m_pPreLightingTransparentLayer->SetPreventShadows(true);
    // Places this layer after the lights, which themselves wait for the background, so the
    // geometry buffer is finished before anything is blended into it.
    m_pPreLightingTransparentLayer->AddInputDependency(*m_pDeferredLightingLayer);

    // 7. The lighting pass.
    m_pLightingPostFxLayer = qAddPostFxLayer<qCPostFxRenderLayer>(*this, "Lighting PostFx"_qs);
    // Set before the target is made. Floating point keeps light above 1, which an 8-bit target
    // would cut off before the glow's bright pass could see it.
    m_pLightingPostFxLayer->m_eColorFormat = qSTexturePixelFormat::RGBA16F;
    m_pLightingPostFxLayer->CreateWithMaterial(a_rpView, 1.0f, qCMaterial::Request(g_rrLightingFxMaterial, qCRscRequest::Default));
    m_pLightingPostFxLayer->m_bBindInputDepths = true;
    // The normals and the ambient and specular scales of the geometry buffer,
    // past the three inputs.
    m_pLightingPostFxLayer->SetCustomMapColor(c_uLightingNormalSlot, TargetColor(m_pBgLayer, 1));
    m_pLightingPostFxLayer->SetCustomMapColor(c_uLightingAmbientSpecularSlot, TargetColor(m_pBgLayer, 2));
    // The inputs are added in a fixed order: the picture with its pre-lit transparents, the
    // occlusion, then the lights. The two custom slots above are counted past these three, so an
    // input added here has to be matched there.
    m_pLightingPostFxLayer->AddInputDependency(*m_pPreLightingTransparentLayer);
    if (pSsaoLayer)
        m_pLightingPostFxLayer->AddInputDependency(*pSsaoLayer);
    m_pLightingPostFxLayer->AddInputDependency(*m_pDeferredLightingLayer);

    // 8. The background's transparent objects over the lit picture.
    m_pBgTransparentLayer = AddViewLayer(*this, "BG Transparent Layer"_qs);
    KeepTargets(*m_pBgTransparentLayer);
    // From here the colour is the lit picture, but the depth is still that of the geometry buffer,
    // so opaque objects go on hiding what lies behind them.
    m_pBgTransparentLayer->CreateLinkedColorAndDepth(a_rpView, TargetColor(m_pLightingPostFxLayer, 0), TargetDepth(m_pBgLayer));
    m_pBgTransparentLayer->AddManualOpaquePass("AdditionalOpaque"_qs);
    m_pBgTransparentLayer->AddDefaultTransparentPass();
    m_pBgTransparentLayer->AddDefaultAdditivePass();
    m_pBgTransparentLayer->SetPreventShadows(true);
    m_pBgTransparentLayer->AddInputDependency(*m_pLightingPostFxLayer);

    // 9. The scene's transparent objects.
    m_pTransparentLayer = AddViewLayer(*this, "Transparent Layer"_qs);
    KeepTargets(*m_pTransparentLayer);
    // These are the targets the background's transparents used, passed along: the lit colour with
    // the geometry buffer's depth.
    m_pTransparentLayer->CreateLinkedColorAndDepth(a_rpView, TargetColor(m_pBgTransparentLayer, 0), TargetDepth(m_pBgTransparentLayer));
    m_pTransparentLayer->AddManualOpaquePass("AdditionalOpaque"_qs);
    m_pTransparentLayer->AddManualTransparentPass("OpaquePatch"_qs);
    m_pTransparentLayer->AddDefaultTransparentPass();
    m_pTransparentLayer->AddDefaultAdditivePass();
    m_pTransparentLayer->AddDefaultImRenderOpaquePass();
    // The negative offset pulls the shadow polygons slightly toward the viewer, so that they do
    // not flicker against the surfaces they lie on.
    qCRenderStates& roShadows = m_pTransparentLayer->AddManualTransparentPass("Shadows"_qs)->m_oStates;
    roShadows.m_fPolygonOffsetFactor = -1.0f;
    roShadows.m_fPolygonOffsetUnits = -1.0f;
    m_pTransparentLayer->SetPreventShadows(true);
    m_pTransparentLayer->AddInputDependency(*m_pBgTransparentLayer);

    // 10. Each scene graph walked once a frame.
    m_pTransparentLayer->TransferAutoPassExtractionTo(*m_pBaseLayer, true);
    // A layer may hand its walk only to one that has the same graph. SetDefaultSceneGraph gives
    // one graph to the base and these two layers.
    m_pPreLightingTransparentLayer->TransferAutoPassExtractionTo(*m_pBaseLayer, true);
    // The background pair shares its own graph, set by SetBackgroundSceneGraph.
    m_pBgTransparentLayer->TransferAutoPassExtractionTo(*m_pBgLayer, true);

    // 11. Glow.
    qCUInt2 const oGlowSize = ComputeGlowBaseSize(TargetSize(m_pBgLayer));
    // The level count and the reference size are set before CreateLayers, which builds the glow's
    // layers from them.
    m_oGlowBloc.m_uMaxLevels = c_uGlowLevels;
    m_oGlowBloc.m_uReferenceWidth = oGlowSize.m_uX;
    m_oGlowBloc.m_uReferenceHeight = oGlowSize.m_uY;
    m_oGlowBloc.CreateLayers(*this, *m_pTransparentLayer, g_rrBrightPassFx, a_rpView, qSTexturePixelFormat::RGBA16F);

    // 12. Depth of field.
    m_oDofBloc.CreateLayers(a_rpView, *this, *m_pTransparentLayer, false);
    m_oDofBloc.UpdateAutoRenderTargetSizeFactor(m_oGameRenderSettings.m_fDofRtSizeFactor);

    // 13. Saturation, glow and colour grading.
    m_pColorPostFxLayer = qAddPostFxLayer<qCPostFxRenderLayer>(*this, "Color PostFx"_qs);
    // Eight bits are enough here: this layer gives the finished picture, and only the copy follows
    // it.
    m_pColorPostFxLayer->m_eColorFormat = qSTexturePixelFormat::RGBA8;
    m_pColorPostFxLayer->CreateWithMaterial(a_rpView, 1.0f, qCMaterial::Request(g_rrPostFxMaterial, qCRscRequest::Default));
    m_pColorPostFxLayer->m_bBindInputDepths = true;
    // The picture comes through the depth of field and the glow is added as a second input. A bloc
    // without a last layer adds none.
    if (qIRenderLayer* const p = m_oDofBloc.GrabLastLayer())
        m_pColorPostFxLayer->AddInputDependency(*p);
    if (qIRenderLayer* const p = m_oGlowBloc.GrabLastLayer())
        m_pColorPostFxLayer->AddInputDependency(*p);
    m_pColorPostFxLayer->UpdateAutoRenderTargetSizeFactor(0.0f);

    // 14. The copy into the view's own target: the one output root.
    m_pCopyPostFxLayer = qAddPostFxLayer<qCPostFxRenderLayer>(*this, "Copy PostFx"_qs);
    m_pCopyPostFxLayer->Create(a_rpView, 1.0f, g_rrDirectCopyFx, false);
    // Replaces the layer's target with that of the view, so the result lands where the view
    // expects it. Without a view the pointer is empty.
    m_pCopyPostFxLayer->m_pRenderTarget = a_rpView.Get() ? a_rpView->GetOffScreenRt() : qCTResourcePtr<qCRenderTarget>();
    m_pCopyPostFxLayer->UpdateAutoRenderTargetSizeFactor(0.0f);
    m_pCopyPostFxLayer->AddInputDependency(*m_pColorPostFxLayer);
    m_pCopyPostFxLayer->SetEnabled(true);
    // Comes last, since the order is worked out from the dependencies added above.
    _ComputeLayersOrdering();
}

// Creates the shader parameters, the shared ones in the global set and the others in the set of
// the layer that reads them, and registers the blocs. The start values hold until UpdateRenderCam
// and ApplySettings write new ones.
void qCZ4RenderPipeline::Init()
{
    // Loaded first, because m_oColorGrading takes this texture as its start value below.
    qCColorGradingSettings::LoadDefaultColorGradingTexture();
    qCShaderParamSet& roGlobal = qCMaterial::ms_oGlobalParams;
    // Default-built settings supply the start values, so the defaults are kept in one place, in
    // the settings classes.
    qCZ4AmbientLightingSettings const oAmbient;
    qCZ4FogSettings const oFog;
    m_oViewMat.Init(roGlobal, qCGfxId("g_ViewMat"), qCMatrix4::Identity);
    m_oRenderTargetResolution.Init(roGlobal, qCGfxId("g_RenderTargetResolution"), qCVec2(1920.0f, 1080.0f));
    m_oViewPos.Init(roGlobal, qCGfxId("g_ViewPos"), qCVec3(0.0f, 0.0f, 0.0f));
    m_oCameraNearFar.Init(roGlobal, qCGfxId("g_CameraNearFar"), qCVec2(1.0f, 1000.0f));
    m_oAmbientTop.Init(roGlobal, qCGfxId("g_AmbientTop"), oAmbient.m_cSkyColor);
    m_oAmbientBottom.Init(roGlobal, qCGfxId("g_AmbientBottom"), oAmbient.m_cGroundColor);
    m_oAmbientRatio.Init(roGlobal, qCGfxId("g_AmbientRatio"), 1.0f);
    m_oAmbientSunColor.Init(roGlobal, qCGfxId("g_AmbientSunColor"), oAmbient.m_cSunColor);
    m_oAmbientSunDirection.Init(roGlobal, qCGfxId("g_AmbientSunDirection"), qCVec3(0.0f, 1.0f, 0.0f));
    m_oAmbientSunSpecPower.Init(roGlobal, qCGfxId("g_AmbientSunSpecPower"), 1.0f);
    m_oAmbientSunAnglePower.Init(roGlobal, qCGfxId("g_AmbientSunAnglePower"), 1.0f);
    m_oSsaoBloc.Init();
    // The lighting parameters live in the layer's own set, so without the layer there is nowhere
    // to put them.
    if (m_pLightingPostFxLayer)
    {
        qCShaderParamSet& roLighting = m_pLightingPostFxLayer->m_oParams;
        m_oInvViewProj.Init(roLighting, qCGfxId("g_InvViewProj"), qCMatrix4::Identity);
        // The same name as the global parameter above, but in the layer's set. UpdateRenderCam
        // writes both, and they must stay equal.
        m_oLightingCameraNearFar.Init(roLighting, qCGfxId("g_CameraNearFar"), qCVec2(1.0f, 1000.0f));
        // No occlusion is mixed in until SSAO settings are applied; the glow mix below starts at 0
        // in the same way.
        m_oSsaoMix.Init(roLighting, qCGfxId("g_SsaoMix"), 0.0f);
        m_oFogNominalHeight.Init(roLighting, qCGfxId("g_FogNominalHeight"), 0.0f);
        m_oFogIntensity.Init(roLighting, qCGfxId("g_FogIntensity"), 1.0f);
        m_oNearIntensity.Init(roLighting, qCGfxId("g_NearIntensity"), 1.0f);
        m_oFogColor.Init(roLighting, qCGfxId("g_FogColor"), oFog.m_cFogColor);
        m_oFogRange.Init(roLighting, qCGfxId("g_FogRange"), oFog.m_v2FogRange);
        m_oFogHeightRange.Init(roLighting, qCGfxId("g_FogHeightRange"), oFog.m_v2FogHeightRange);
        m_oFogWorldHeightRange.Init(roLighting, qCGfxId("g_FogWorldHeightRange"), oFog.m_v2FogWorldHeightRange);
        m_oNearColor.Init(roLighting, qCGfxId("g_NearColor"), oFog.m_cNearColor);
        m_oNearRange.Init(roLighting, qCGfxId("g_NearRange"), oFog.m_v2NearRange);
    }
    m_oDofBloc.Init();
    if (m_pColorPostFxLayer)
    {
        qCShaderParamSet& roColor = m_pColorPostFxLayer->m_oParams;
        m_oSaturation.Init(roColor, qCGfxId("g_Saturation"), 1.0f);
        m_oGlowMix.Init(roColor, qCGfxId("g_GlowMix"), 0.0f);
        m_oColorGrading.Init(roColor, qCGfxId("g_ColorGrading"), qCColorGradingSettings::GetDefaultColorGradingTexture());
    }
    // A second Init must not register the same blocs again.
    if (!m_bBlocsRegistered)
    {
        RegisterRenderPipelineBloc(m_oSsaoBloc);
        RegisterRenderPipelineBloc(m_oGlowBloc);
        RegisterRenderPipelineBloc(m_oDofBloc);
        m_bBlocsRegistered = true;
    }
}

// Undoes Init, and also drops the parameter that CreateLayers made. Each Init needs its own call,
// because the destructor neither destroys the blocs nor unloads the grading texture.
void qCZ4RenderPipeline::Destroy()
{
    // First, so that the global set no longer reaches the blocs while they are taken down.
    _UnregisterBlocs();
    _DestroyParams();
    m_oSsaoBloc.Destroy();
    m_oDofBloc.Destroy();
    // Comes after _DestroyParams, because m_oColorGrading may still hold the default texture until
    // then.
    qCColorGradingSettings::UnloadDefaultColorGradingTexture();
}

// Each parameter has to be destroyed in the set it was made in. The layers must still exist at
// this point, as two of the sets are theirs.
void qCZ4RenderPipeline::_DestroyParams()
{
    qCShaderParamSet& roGlobal = qCMaterial::ms_oGlobalParams;
    m_oViewMat.Destroy(roGlobal);
    m_oRenderTargetResolution.Destroy(roGlobal);
    m_oViewPos.Destroy(roGlobal);
    m_oCameraNearFar.Destroy(roGlobal);
    m_oAmbientTop.Destroy(roGlobal);
    m_oAmbientBottom.Destroy(roGlobal);
    m_oAmbientRatio.Destroy(roGlobal);
    m_oAmbientSunColor.Destroy(roGlobal);
    m_oAmbientSunDirection.Destroy(roGlobal);
    m_oAmbientSunSpecPower.Destroy(roGlobal);
    m_oAmbientSunAnglePower.Destroy(roGlobal);
    // Made by CreateLayers and not by Init, so calling Init again after Destroy does not bring it
    // back.
    m_oOpaqueZ.Destroy(roGlobal);
    // The same test as in Init: without the layer its parameters were never made.
    if (m_pLightingPostFxLayer)
    {
        qCShaderParamSet& roLighting = m_pLightingPostFxLayer->m_oParams;
        m_oInvViewProj.Destroy(roLighting);
        m_oLightingCameraNearFar.Destroy(roLighting);
        m_oSsaoMix.Destroy(roLighting);
        m_oFogNominalHeight.Destroy(roLighting);
        m_oFogIntensity.Destroy(roLighting);
        m_oNearIntensity.Destroy(roLighting);
        m_oFogColor.Destroy(roLighting);
        m_oFogRange.Destroy(roLighting);
        m_oFogHeightRange.Destroy(roLighting);
        m_oFogWorldHeightRange.Destroy(roLighting);
        m_oNearColor.Destroy(roLighting);
        m_oNearRange.Destroy(roLighting);
    }
    if (m_pColorPostFxLayer)
    {
        qCShaderParamSet& roColor = m_pColorPostFxLayer->m_oParams;
        m_oSaturation.Destroy(roColor);
        m_oGlowMix.Destroy(roColor);
        m_oColorGrading.Destroy(roColor);
    }
}

// The layers keep the pointer, not a copy, so the camera must live until another is set. Layers
// not yet created are skipped, and the call has to be repeated once they exist.
void qCZ4RenderPipeline::SetMainRenderCamera(qCCamera const& a_roCamera)
{
    // The layers only read the camera.
    qCCamera* const pCamera = const_cast<qCCamera*>(&a_roCamera);
    for (qCViewRenderLayer* p : {m_pBaseLayer, m_pBgLayer, m_pBgTransparentLayer, m_pTransparentLayer,
                                 m_pPreLightingTransparentLayer})
        if (p)
            p->SetCamera(pCamera);
    // Not a view layer, so it is missing from the loop above; its pointer is const and needs no
    // cast.
    if (m_pDeferredLightingLayer)
        m_pDeferredLightingLayer->m_pCamera = &a_roCamera;
}

// Lets the view be culled by another camera than the one it is drawn from. UpdateRenderCam sets
// only the render camera, so the culling camera has to be given here. The deferred lights are not
// included.
void qCZ4RenderPipeline::SetMainCullingCamera(qCCamera const& a_roCamera)
{
    qCCamera* const pCamera = const_cast<qCCamera*>(&a_roCamera);
    for (qCViewRenderLayer* p : {m_pBgLayer, m_pBaseLayer, m_pBgTransparentLayer, m_pTransparentLayer,
                                 m_pPreLightingTransparentLayer})
        if (p)
            p->SetCullingCamera(pCamera);
}

// Call this whenever the camera moves: the layers follow it through their pointer, but the
// matrices, position and ranges in the parameters are values taken now and would go stale.
void qCZ4RenderPipeline::UpdateRenderCam(qCCamera const& a_roCamera)
{
    SetMainRenderCamera(a_roCamera);
    qCMatrix4 mView = qCMatrix4::Identity;
    a_roCamera.ComputeViewMatrix(mView);
    m_oViewMat.SetValue(mView);
    m_oViewPos.SetValue(a_roCamera.m_vPos);
    m_oCameraNearFar.SetValue(qCVec2(a_roCamera.m_fNear, a_roCamera.m_fFar));
    // The size at the current render ratio. A change by SetRenderRatio should come before this
    // call, or the resolution and the projection below belong to the old size.
    qCUInt2 const oSize = TargetSize(m_pBaseLayer);
    m_oRenderTargetResolution.SetValue(qCVec2(float(oSize.m_uX), float(oSize.m_uY)));
    m_oSsaoBloc.Update(a_roCamera);
    qCMatrix4 mViewProj, mInverse;
    a_roCamera.ComputeViewProjectionMatrix(oSize, mViewProj, false, false);
    // The inverse leads from a place on the screen and its depth back to a position in the world,
    // which the lighting pass needs to work from the depth buffer.
    mInverse.Invert(mViewProj);
    m_oInvViewProj.SetValue(mInverse);
    // The lighting layer's own copy of the range set globally above.
    m_oLightingCameraNearFar.SetValue(qCVec2(a_roCamera.m_fNear, a_roCamera.m_fFar));
    m_oDofBloc.Update(a_roCamera);
}

// Scales the layers that draw the picture but not the copy, whose target is the view's own: the
// inner picture may shrink while the output keeps its size. Occlusion and depth of field follow
// the factors of the game render settings instead.
void qCZ4RenderPipeline::SetRenderRatio(float a_fRatio)
{
    for (qIRenderLayer* p : {static_cast<qIRenderLayer*>(m_pBgLayer), static_cast<qIRenderLayer*>(m_pBaseLayer),
                             static_cast<qIRenderLayer*>(m_pDeferredLightingLayer),
                             static_cast<qIRenderLayer*>(m_pPreLightingTransparentLayer),
                             static_cast<qIRenderLayer*>(m_pLightingPostFxLayer),
                             static_cast<qIRenderLayer*>(m_pBgTransparentLayer),
                             static_cast<qIRenderLayer*>(m_pTransparentLayer),
                             static_cast<qIRenderLayer*>(m_pColorPostFxLayer)})
        if (p)
            p->UpdateAutoRenderTargetSizeFactor(a_fRatio);
}

// Both background layers must get the same graph, because the transparent one leaves the walk to
// m_pBgLayer.
void qCZ4RenderPipeline::SetBackgroundSceneGraph(qCSceneGraph* a_pGraph)
{
    if (m_pBgLayer)
        m_pBgLayer->SetSceneGraph(a_pGraph);
    if (m_pBgTransparentLayer)
        m_pBgTransparentLayer->SetSceneGraph(a_pGraph);
}

// The base layer walks this graph for the two transparent layers as well, so all three change
// together. The lights are taken from the same graph.
void qCZ4RenderPipeline::SetDefaultSceneGraph(qCSceneGraph* a_pGraph)
{
    for (qCViewRenderLayer* p : {m_pBaseLayer, m_pTransparentLayer, m_pPreLightingTransparentLayer})
        if (p)
            p->SetSceneGraph(a_pGraph);
    if (m_pDeferredLightingLayer)
        m_pDeferredLightingLayer->m_pSceneGraph = a_pGraph;
}

// The copy is the only output, so switching it off leaves nothing that calls for the layers before
// it.
void qCZ4RenderPipeline::Enable3dRendering(bool a_bEnable)
{
    if (m_pCopyPostFxLayer)
        m_pCopyPostFxLayer->SetEnabled(a_bEnable);
    // A changed enable flag has its effect through the order, which therefore has to be computed
    // again.
    _ComputeLayersOrdering();
}

void qCZ4RenderPipeline::SetPostFxEnable(bool a_bEnable)
{
    if (!m_pColorPostFxLayer)
        return;
    // Swaps the material and leaves the layer in place, since the copy takes its picture from it:
    // switching the layer off would cut the chain.
    m_pColorPostFxLayer->ReloadMaterial(
        qCMaterial::Request(a_bEnable ? g_rrPostFxMaterial : g_rrNoPostFxMaterial, qCRscRequest::Default));
}

// Finds the settings' class by trying casts in turn, and the first match wins; a class derived
// from one tested here would have to be tested before it. Unknown settings reach only the base
// class. Grading settings without a work texture fall back on the default one, which Init must
// have loaded.
void qCZ4RenderPipeline::ApplySettings(qIRenderPipelineSettings const& a_roSettings)
{
    qCRenderPipeline::ApplySettings(a_roSettings);
    if (auto const* p = dynamic_cast<qCSsaoRenderBlocSettings const*>(&a_roSettings))
        m_oSsaoMix.SetValue(p->m_fSsaoMix);
    else if (auto const* p = dynamic_cast<qCInfiniteBlurRenderBlocSettings const*>(&a_roSettings))
        m_oGlowMix.SetValue(p->m_fReserved);
    else if (auto const* p = dynamic_cast<qCZ4AmbientLightingSettings const*>(&a_roSettings))
    {
        m_oAmbientTop.SetValueColor(p->m_cSkyColor);
        m_oAmbientBottom.SetValueColor(p->m_cGroundColor);
        m_oAmbientRatio.SetValue(p->m_fRatio);
        m_oAmbientSunColor.SetValueColor(p->m_cSunColor);
        m_oAmbientSunSpecPower.SetValue(p->m_fSunSpecularPower);
        m_oAmbientSunAnglePower.SetValue(p->m_fSunAnglePower);
        // Computed from the settings at this moment, so a later change of the sun needs the
        // settings applied again.
        m_oAmbientSunDirection.SetValue(p->ComputeSunDirection());
    }
    else if (auto const* p = dynamic_cast<qCZDeferredLightingSettings const*>(&a_roSettings))
    {
        // These distances are stored only in the layer: applied before CreateLayers, they are lost
        // and must be applied again.
        if (m_pDeferredLightingLayer)
        {
            m_pDeferredLightingLayer->m_fFadeStartDist = p->m_fLightFadeStartDist;
            m_pDeferredLightingLayer->m_fMaxDist = p->m_fLightFadeEndDist;
        }
    }
    else if (auto const* p = dynamic_cast<qCZ4FogSettings const*>(&a_roSettings))
    {
        m_oFogColor.SetValueColor(p->m_cFogColor);
        m_oFogRange.SetValue(p->m_v2FogRange);
        m_oFogHeightRange.SetValue(p->m_v2FogHeightRange);
        m_oFogWorldHeightRange.SetValue(p->m_v2FogWorldHeightRange);
        m_oNearColor.SetValueColor(p->m_cNearColor);
        m_oNearRange.SetValue(p->m_v2NearRange);
    }
    else if (auto const* p = dynamic_cast<qCColorGradingSettings const*>(&a_roSettings))
        m_oColorGrading.SetValue(p->m_pWorkTexture.Get() ? p->m_pWorkTexture
                                                         : qCColorGradingSettings::GetDefaultColorGradingTexture());
    else if (auto const* p = dynamic_cast<qCZ4DynamicLightSettings const*>(&a_roSettings))
        m_oDynamicLightSettings = *p;
    else if (auto const* p = dynamic_cast<qCZ4GameRenderSettings const*>(&a_roSettings))
    {
        // Kept as a copy for CreateLayers, which reads both size factors from it; the two calls
        // below bring layers that already exist up to date.
        m_oGameRenderSettings = *p;
        m_oSsaoBloc.UpdateAutoRenderTargetSizeFactor(p->m_fSsaoRtSizeFactor);
        m_oDofBloc.UpdateAutoRenderTargetSizeFactor(p->m_fDofRtSizeFactor);
    }
}

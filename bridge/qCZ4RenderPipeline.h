// The game's render pipeline for one game view: opaque geometry into a
// three-target geometry buffer, ambient occlusion and deferred point lights
// from it, one full-screen lighting pass (ambient, sun, fog), transparent
// geometry on top, glow and depth of field, a colour pass (saturation, glow,
// colour grading) and a final copy into the view's own target. The blended
// render settings reach it through ApplySettings. Main thread only.
#pragma once

#include "Common/Render/qDofRenderBloc.h"
#include "Common/Render/qInfiniteBlurRenderBloc.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qShaderParamHolder.h"
#include "Common/Render/qSsaoRenderBloc.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4GameRenderSettings.h"

class qCCamera;
class qCDeferredLightsRenderLayer;
class qCGfxView;
class qCPostFxRenderLayer;
class qCViewRenderLayer;

// The shaders and materials the pipeline asks the resource tree for.
extern qCResourceRef const g_rrBrightPassFx;
extern qCResourceRef const g_rrDirectCopyFx;
extern qCResourceRef const g_rrLightingFxMaterial;
extern qCResourceRef const g_rrNoPostFxMaterial;
extern qCResourceRef const g_rrPostFxMaterial;

class qCZ4RenderPipeline : public qCRenderPipeline
{
public:
    static constexpr unsigned int c_uGlowLevels = 4;
    // The lighting pass reads colours 1 and 2 of the geometry buffer in these slots.
    static constexpr unsigned int c_uLightingNormalSlot = 3;
    static constexpr unsigned int c_uLightingAmbientSpecularSlot = 4;

    qCZ4RenderPipeline() = default;
    ~qCZ4RenderPipeline() override;

    // The layers for the view, once, right after construction.
    void CreateLayers(qCTResourcePtr<qCGfxView> const& a_rpView);
    // At game start: the default colour-grading texture, the parameters
    // (global, ambient occlusion, lighting, depth of field, colour), then the
    // three blocs registered. Destroy undoes it at game stop.
    void Init();
    void Destroy();

    void UpdateRenderCam(qCCamera const& a_roCamera);      // once a frame, before rendering
    void SetMainRenderCamera(qCCamera const& a_roCamera);
    void SetMainCullingCamera(qCCamera const& a_roCamera);
    // The automatic target factor of the eight layers that follow the view;
    // the copy always writes into the view's own target.
    void SetRenderRatio(float a_fRatio);
    void SetBackgroundSceneGraph(qCSceneGraph* a_pGraph);
    void SetDefaultSceneGraph(qCSceneGraph* a_pGraph) override;
    // Off: not even the copy to the view is drawn.
    void Enable3dRendering(bool a_bEnable);
    void ApplySettings(qIRenderPipelineSettings const& a_roSettings) override;
    void SetFogNominalHeight(float a_f) { m_oFogNominalHeight.SetValue(a_f); }
    void SetFogRatio(float a_f) { m_oFogIntensity.SetValue(a_f); }
    void SetNearRatio(float a_f) { m_oNearIntensity.SetValue(a_f); }
    void SetSaturation(float a_f) { m_oSaturation.SetValue(a_f); }
    void SetPostFxEnable(bool a_bEnable);   // nothing before CreateLayers

    // The glow's base size for a background target of W x H: (W * 1080 / H,
    // 1080), a target without height counting as 1080 high.
    static qCUInt2 ComputeGlowBaseSize(qCUInt2 const& a_roTargetSize);

    qCZ4DynamicLightSettings const& GetDynamicLightSettings() const { return m_oDynamicLightSettings; }
    qCZ4GameRenderSettings const& GetGameRenderSettings() const { return m_oGameRenderSettings; }

    qCViewRenderLayer* m_pBgLayer = nullptr;
    qCViewRenderLayer* m_pBaseLayer = nullptr;
    qCSsaoRenderBloc m_oSsaoBloc;
    qCDeferredLightsRenderLayer* m_pDeferredLightingLayer = nullptr;
    qCViewRenderLayer* m_pPreLightingTransparentLayer = nullptr;
    qCPostFxRenderLayer* m_pLightingPostFxLayer = nullptr;
    qCViewRenderLayer* m_pBgTransparentLayer = nullptr;
    qCViewRenderLayer* m_pTransparentLayer = nullptr;
    qCInfiniteBlurRenderBloc m_oGlowBloc;
    qCDofRenderBloc m_oDofBloc;
    qCPostFxRenderLayer* m_pColorPostFxLayer = nullptr;
    qCPostFxRenderLayer* m_pCopyPostFxLayer = nullptr;

    // Global set.
    qCMatrix4ShaderParamHolder m_oViewMat;
    qCVec2ShaderParamHolder m_oRenderTargetResolution;
    qCVec3ShaderParamHolder m_oViewPos;
    qCVec2ShaderParamHolder m_oCameraNearFar;
    qCVec4ShaderParamHolder m_oAmbientTop;
    qCVec4ShaderParamHolder m_oAmbientBottom;
    qCFloatShaderParamHolder m_oAmbientRatio;
    qCVec4ShaderParamHolder m_oAmbientSunColor;
    qCVec3ShaderParamHolder m_oAmbientSunDirection;
    qCFloatShaderParamHolder m_oAmbientSunSpecPower;
    qCFloatShaderParamHolder m_oAmbientSunAnglePower;
    qCTextureShaderParamHolder m_oOpaqueZ;
    // Lighting layer's set.
    qCMatrix4ShaderParamHolder m_oInvViewProj;
    qCVec2ShaderParamHolder m_oLightingCameraNearFar;
    qCFloatShaderParamHolder m_oSsaoMix;
    qCFloatShaderParamHolder m_oFogNominalHeight;
    qCFloatShaderParamHolder m_oFogIntensity;
    qCFloatShaderParamHolder m_oNearIntensity;
    qCVec4ShaderParamHolder m_oFogColor;
    qCVec2ShaderParamHolder m_oFogRange;
    qCVec2ShaderParamHolder m_oFogHeightRange;
    qCVec2ShaderParamHolder m_oFogWorldHeightRange;
    qCVec4ShaderParamHolder m_oNearColor;
    qCVec2ShaderParamHolder m_oNearRange;
    // Colour layer's set.
    qCFloatShaderParamHolder m_oSaturation;
    qCFloatShaderParamHolder m_oGlowMix;
    qCTextureShaderParamHolder m_oColorGrading;

    qCZ4DynamicLightSettings m_oDynamicLightSettings;
    qCZ4GameRenderSettings m_oGameRenderSettings;

private:
    void _UnregisterBlocs();
    void _DestroyParams();                  // each holder from the set it was made in
    bool m_bBlocsRegistered = false;
};

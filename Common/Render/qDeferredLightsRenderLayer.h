// Accumulates the scene graph's deferred omni lights into a colour-only
// target: one unit sphere scaled to each light's reach, drawn additively with
// "PrepassLightsOmni", which rebuilds positions from the scene's depth ("u_Z")
// and normals from an earlier layer's buffer ("u_NZ"). The scene graph and the
// camera are borrowed and set by the owner each frame. Main thread only.
#pragma once

#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qShaderParamSet.h"

class qCCamera;
class qCSceneGraph;
class qC3dOmniLight;

class qCDeferredLightsRenderLayer : public qCDependantRenderLayer
{
    qDECLARE_CLASS(qCDeferredLightsRenderLayer, qCDependantRenderLayer, 221487540)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    qCDeferredLightsRenderLayer();
    ~qCDeferredLightsRenderLayer() override;

    // Without a scene graph or a camera the target is only cleared.
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;

    // The light's colour after the distance fade, or false when it is not drawn
    // for its flags, reach, intensities or distance d from the camera.
    bool ComputeLightColor(qC3dOmniLight const& a_roLight, float a_fDistance, qCColor& a_rcOut) const;

    qCTextureShaderParam* m_pZParam = nullptr;
    qCTextureShaderParam* m_pNZParam = nullptr;
    qCTextureShaderParam* m_pASParam = nullptr;
    float m_fFadeStartDist = 0.0f;
    float m_fMaxDist = 0.0f;                // 0: no distance test and no fade
    qCSceneGraph* m_pSceneGraph = nullptr;
    qCCamera const* m_pCamera = nullptr;
    qCTResourcePtr<qCMeshBuffer> m_pSphereMesh;
    qCShaderParamSet m_oParams;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCMatrix4ShaderParam* m_pNormalInvViewParam = nullptr;
    qCMatrix4ShaderParam* m_pInvViewProjParam = nullptr;
    qCVec4ShaderParam* m_pLightPosParam = nullptr;
    qCVec4ShaderParam* m_pLightColParam = nullptr;
    qCVec4ShaderParam* m_pLightRadParam = nullptr;
};

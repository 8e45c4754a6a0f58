// Shadow maps: a shadow layer draws the depth of the casters one light sees
// into its own square depth target and publishes the map and its matrix on
// the light's render light. Layers are pooled by a shadow-layer cache and
// lent, per frame, to one view layer's use; they never enter a pipeline's
// render order. Main thread only.
#pragma once

#include <cstdint>

#include "Common/Containers/qNodeList.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Render/qRenderCuller.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderPass.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qShadowSurface.h"
#include "Common/Resource/qGlobalResourceRef.h"

class qCCamera;
class qCGfxView;
class qCRenderLight;
class qCShader;

// The depth shader of the archive "shaders" the shadow material draws with.
extern qCTGlobalResourceRef<qCShader, 0> g_rrShadowShader;

// What a light needs of a shadow layer.
class qCShadowRenderLayerSpecs
{
public:
    bool Fit(qCShadowRenderLayerSpecs const& a_roOther) const { return m_uShadowMapFactor == a_roOther.m_uShadowMapFactor; }
    uint32_t m_uShadowMapFactor = 1;
};

// Depth only: every primitive is drawn with the layer's "shadow" material.
class qCShadowRenderPass : public qCAutoMaterialRenderPass
{
public:
    qCShadowRenderPass() { m_pCuller = &m_oOwnCuller; }

    // Whatever its material: only the light's frustum decides.
    bool CanAddObject(qCDrawPrimitive const& a_roPrimitive) override;
    qCDrawPrimitiveEx* AddObject(qCDrawPrimitive const& a_roPrimitive, qCMaterial const*) override
    {
        return qCMaterialRenderPass::AddObject(a_roPrimitive, m_pShadowMaterial.Get());
    }
    void Render() override;                 // the light's planes into the context first

    qIRenderCuller* m_pCuller = nullptr;
    qCFrustumRenderCuller m_oOwnCuller;
    qCMatrix4 m_mLightView;
    qCMatrix4 m_mEyeView;
    qCMatrix4 m_mLightProjection;
    qCTResourcePtr<qCMaterial> m_pShadowMaterial;
};

class qCShadowRenderLayer : public qIRenderLayer, public qCTNodeListNode<qCShadowRenderLayer, 0>
{
    qDECLARE_CLASS(qCShadowRenderLayer, qIRenderLayer, 75659931)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label "Shadow render layer"
    unsigned int GetClassId() const override { return c_uClassId; }
    typedef qCTNodeListNode<qCShadowRenderLayer, 0> tPoolLink;

    qCShadowRenderLayer();                  // fills the module's capabilities

    void Setup(qCCamera const& a_roCamera, qCRenderLight& a_roLight)
    {
        m_pCamera = &a_roCamera;
        m_pRenderLight = &a_roLight;
    }
    // A map size of 0 computes it from the factor.
    void CreateShadow(unsigned int a_uMapSize, qCShadowRenderLayerSpecs const& a_roSpecs);
    unsigned int ComputeBestMapSize(unsigned int a_uFactor) const;

    // The light's matrices and the pass's context; spot kinds and an omni
    // with an override look from a cone, directional lights from a box.
    void Update(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    // Nothing while the render settings' shadows are off.
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    void PostRender(qCRenderPipeline&, qCGfxView const&) override { m_oPass.PostRender(); }
    virtual void OnSetUserDataFromPipeline(void*) {}
    virtual bool AddObject(qCDrawPrimitive const& a_roPrimitive);   // true when the light's frustum holds it

    qCShadowRenderPass* AddPass();          // Opaque and Binary, depth only
    void ClearPasses() {}
    unsigned int GetShadowSize() const;     // the map's width; 0 before CreateShadow
    uint64_t GetVideoMemorySize() const;

    void ComputeSpotShadow(qCGfxView const& a_roView);
    void ComputeDirectShadow(qCGfxView const& a_roView);
    void ComputeDirectShadowCss(qCGfxView const&) {}
    // One cascade split between two view distances; no frame uses it.
    void ComputeCascadedShadowMatrix(qCGfxView const& a_roView, qCVec3 const& a_vDirection, qCMatrix4& a_rmLightView,
                                     qCMatrix4& a_rmLightProjection, float a_fSplitNear, float a_fSplitFar) const;

    using qIRenderLayer::operator new;
    using qIRenderLayer::operator delete;

    qCCamera const* m_pCamera = nullptr;
    qCShadowSurface m_oSurface;
    qCRenderLight* m_pRenderLight = nullptr;
    qCTResourcePtr<qCMaterial> m_pShadowMaterial;
    qSRenderModuleCaps m_oCaps;
    qIRenderCuller* m_pExternalCuller = nullptr;
    qCShadowRenderPass m_oPass;

private:
    // Steps shared by both computations once the view and projection are set.
    void _FinishShadowMatrices();
};

// The layers one view layer was lent this frame, and the casters handed to them.
class qCShadowLayerUse
{
public:
    qCShadowLayerUse() = default;
    qCShadowLayerUse(qCShadowLayerUse const&) = delete;
    qCShadowLayerUse& operator=(qCShadowLayerUse const&) = delete;
    // Layers still lent (their cache is gone) are destroyed here.
    ~qCShadowLayerUse();

    void AddPrimitive(qCDrawPrimitive const& a_roPrimitive);   // to every layer
    // Each layer's map, then its depth decompressed.
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView);
    void PostRender(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView);
    void PostUpdate() {}

    qCTNodeList<qCShadowRenderLayer, 0> m_lLayers;
    bool m_bBusy = false;
};

// The eight corners of the -1..1 cube through the matrix, divided by w.
void qGetFrustumCorners(qCMatrix4 const& a_roMatrix, qCVec3* a_pvOut);

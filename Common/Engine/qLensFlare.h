// Lens flares on the settings/runtime framework: the settings and runtime
// bases, the group of a light's flare settings, and the pool that puts the
// runtimes' quads into a lens layer, computes the emission and fades it with
// the query layer's occlusion result (read one frame late when alternating).
#pragma once

#include "Common/Engine/qRsSettings.h"
#include "Common/Kernel/qCall.h"
#include "Common/Render/qLensRenderLayer.h"
#include "Common/Render/qQueryRenderLayer.h"

class qCAdvancedLensRenderQuadParam;
class qCLensFlareRuntimePool;

struct qSLensFlareEmissionParam
{
    qCVec3 m_vPosition{0.0f, 0.0f, 0.0f};
    qCVec3 m_vDirection{0.0f, 0.0f, 1.0f};  // unit
    float m_fIntensity = 1.0f;
};

class qILensFlareRsSettings : public qIRsSettings
{
    qDECLARE_CLASS(qILensFlareRsSettings, qIRsSettings, 79609642)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qILensFlareRsRuntime : public qIRsRuntime, public qILensRenderQuad
{
    qDECLARE_CLASS(qILensFlareRsRuntime, qIRsRuntime, 79609643)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qILensFlareRsRuntime() = default;

    // The scene depth at the point's pixel is not beyond the point. A point
    // behind the eye or outside the target counts as visible; the matrix is
    // not read.
    bool _IsPointOccluded(qCVec3 const& a_vPoint, qCMatrix4 const& a_mViewProj, qCCamera const& a_roCamera,
                          qCTResourcePtr<qCRenderTarget> const& a_rpDepth) const;
    // Takes back what was appended past the counts when the emission point is hidden.
    void _CheckOcclusionOnMesh(qSLensFlareEmissionParam const& a_roEmission, qSTriangleMesh& a_roMesh,
                               qCMatrix4 const& a_mViewProj, qCCamera const& a_roCamera,
                               qCTResourcePtr<qCRenderTarget> const& a_rpDepth, unsigned int a_uVertexCount,
                               unsigned int a_uTriangleCount) const;
    // The defaults, then the pool's emission and fade when there is a pool.
    void _ComputeEmission(qSLensFlareEmissionParam& a_roEmission) const;
    // The pool no longer names a layer that is gone.
    void _OnLayerDestroyed(qCLensRenderLayer& a_roLayer) override;

    qCLensFlareRuntimePool* m_pPool = nullptr;
};

// Holds qILensFlareRsSettings only; reflected as the group base.
class qCLensFlareSettingsGroup : public qIRsSettingsGroup
{
public:
    qCLensFlareSettingsGroup() = default;
    void _GroupSlot() override {}
    static qIMetaClass* GetSettingsBaseClass() { return qCTRegisterClass<qILensFlareRsSettings>::MetaClass(); }
    // The parameter set of each advanced settings object, in order.
    void IterateQuadParams(qCTCall1<qCAdvancedLensRenderQuadParam&> const& a_roCall) const;
};

class qCLensFlareRuntimePool : public qCRsRuntimePool
{
public:
    qCLensFlareRuntimePool() = default;
    ~qCLensFlareRuntimePool() override;     // leaves the layer, then the runtimes go

    void RuntimeAdd(qIRsRuntime& a_roRuntime) override;      // into the layer, occlusion off
    void RuntimeRemove(qIRsRuntime& a_roRuntime) override;
    void AddToLayer(qCLensRenderLayer& a_roLayer, bool a_bOcclusion);
    void RemoveFromLayer();
    void RemoveFromLayer(qCLensRenderLayer&) { RemoveFromLayer(); }
    // The owner's emission, then the occlusion fade of the slot read this frame.
    void ComputeEmissionPositionAndDirection(qSLensFlareEmissionParam& a_roEmission) const;

    // 0 at a ratio of 0.25 or less, 1 from 0.55, linear between.
    static float ComputeFade(float a_fRatio);

    qCQueryRenderLayerPrim* m_pQueryPrim = nullptr;   // borrowed
    qCLensRenderLayer* m_pLayer = nullptr;            // borrowed
    qCTCall1<qSLensFlareEmissionParam&> m_oEmissionCall;
};

namespace qLensFlare
{
// The depth-read switch of the render settings (off by default).
bool IsDepthOcclusionOn();
// A settings object's loaded material and texture into its runtime's quad.
void TakeMaterialAndTexture(qILensRenderQuad& a_roQuad, qCTResourcePtr<qCMaterial> const& a_pMaterial,
                            qCTResourcePtr<qCTexture> const& a_pTexture);
// The unit viewing direction; +Z when the look-at point is on the eye.
qCVec3 ViewDirection(qCCamera const& a_roCamera);
} // namespace qLensFlare

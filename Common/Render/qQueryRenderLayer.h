// The query render layer: for each registered primitive, a small sphere drawn
// against the target's depth inside an occlusion query, and the pixel count a
// fully visible sphere would cover. It never reads results: the owners of the
// primitives do, one frame late when the slots alternate.
#pragma once

#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderPipeline.h"

class qCCamera;

class qCQueryRenderLayerPrim
{
public:
    struct qSSlot
    {
        unsigned int m_uExpected = 0;       // pixels of the sphere fully visible
        unsigned int m_uVisible = 0;        // written by the reader
        float m_fRatio = 0.0f;              // visible / expected, written by the reader
        qCRenderQueryParams m_oQuery;
    };

    qCQueryRenderLayerPrim() = default;
    qCQueryRenderLayerPrim(qCQueryRenderLayerPrim const&) = delete;
    qCQueryRenderLayerPrim& operator=(qCQueryRenderLayerPrim const&) = delete;

    // The slot the layer writes this frame, and the one a reader reads.
    static unsigned int WriteSlot(unsigned int a_uFrame);
    static unsigned int ReadSlot(unsigned int a_uFrame);

    qCVec3 m_vPosition;
    bool m_bEnabled = true;
    float m_fRadius = 0.0f;                 // 0 or less: not drawn
    qSSlot m_aoSlots[2];
};

class qCQueryRenderLayer : public qIRenderLayer
{
    qDECLARE_CLASS(qCQueryRenderLayer, qIRenderLayer, 154260791)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    qCQueryRenderLayer();
    ~qCQueryRenderLayer() override;

    void RegisterPrimitive(qCQueryRenderLayerPrim& a_roPrim) { m_vpPrims.AddParam(&a_roPrim); }
    void UnregisterPrimitive(qCQueryRenderLayerPrim& a_roPrim);   // its first occurrence
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;

    // trunc((W d)^2 pi 0.35) with d the projected length of the radius, at
    // least 1 and saturated; false (nothing written) when the point lies on
    // the eye plane.
    static bool ComputeExpectedPixels(qCMatrix4 const& a_mViewProj, qCVec3 const& a_vPosition, qCVec3 const& a_vLeft,
                                      float a_fRadius, unsigned int a_uViewWidth, unsigned int& a_ruExpected);

    qCTVector<qCQueryRenderLayerPrim*> m_vpPrims;   // not owned
    qCCamera* m_pCamera = nullptr;
    qCTResourcePtr<qCMeshBuffer> m_pSphereMesh;
};

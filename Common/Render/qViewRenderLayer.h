// The view render layer: draws a scene graph as one camera sees it. Each
// update computes the camera's matrices and frustum, harvests the lights
// that reach the view (asking the shadow cache for their maps) and walks the
// scene once through its parser, which culls every primitive and routes it
// to a pass; several layers can share one walk by transferring their
// automatic passes. Main thread only.
#pragma once

#include "Common/Math/qInt2.h"
#include "Common/Math/qPlane.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qRenderCuller.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderPass.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qShadowRenderLayer.h"

class qCCamera;
class qCSceneGraph;
class qCViewRenderLayer;

// Culls each primitive and hands it to the passes that take it; casters go
// to the shadow maps first, visible or not.
class qCSceneGraphParser : public qIDrawPrimitiveHandler
{
    qDECLARE_VIRTUAL_CLASS(qCSceneGraphParser, qCNullClass, 218286782)

public:
    static void StaticConstructor(qCMetaClass&) {}
    virtual unsigned int GetClassId() const { return c_uClassId; }

    qCSceneGraphParser() = default;
    qCSceneGraphParser(qCSceneGraphParser const&) = default;   // member by member
    qCSceneGraphParser& operator=(qCSceneGraphParser const&) = default;

    bool _InsertPrimitive(qCDrawPrimitive const& a_roPrimitive) override;
    qCRenderLightConfig const* GetLightConfig() const override { return m_pLightConfig; }
    qCMaterial* GetErrorMaterial() const override { return m_pErrorMaterial; }
    qCCamera const* GetCamera() const override { return m_pCamera; }
    qIRenderCuller const* GetCuller() const override { return m_pCuller; }

    // A pass of another layer ends the restriction; front ones are offered first.
    void RegisterAutoPass(qCRenderPass& a_roPass, bool a_bFront);
    qCRenderPass* _GetForceRenderPass(qCDrawPrimitive const& a_roPrimitive) const;
    void HarvestSceneGraphNodes(qCSceneGraph& a_roGraph);

    qCViewRenderLayer* m_pRestrictingLayer = nullptr;   // while it extracts for its own passes only
    qCShadowLayerUse* m_pShadowUse = nullptr;
    qCRenderLightConfig* m_pLightConfig = nullptr;
    qCMaterial* m_pErrorMaterial = nullptr;
    qCRenderPipeline* m_pPipeline = nullptr;
    qIRenderCuller* m_pCuller = nullptr;
    qCTVector<qCRenderPass*> m_vpAutoPasses;
    qCCamera* m_pCamera = nullptr;
};

class qCViewRenderLayer : public qCDependantRenderLayer, public qCTNodeListNode<qCViewRenderLayer, 0>
{
    qDECLARE_CLASS(qCViewRenderLayer, qCDependantRenderLayer, 75659950)

public:
    static constexpr unsigned int c_uLightCapacity = 128;
    typedef qCTNodeListNode<qIRenderLayer, 0> tRenderOrderNode;

    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    qCViewRenderLayer();                    // the target follows the view size (factor 1)
    ~qCViewRenderLayer() override;          // destroys its passes and its own shadow cache

    void _SetPipeline(qCRenderPipeline* a_pPipeline) override;
    // Unless shadows are prevented, the pipeline's cache becomes the one in use.
    void AddedToPipeline() override;
    void RemovingFromToPipeline() override; // lent maps go back; an own cache releases its maps
    // Setup, then (unless another layer walks for it) the walk of the scene.
    void Update(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    // Shadow maps, then (with a camera) clear, matrices and passes.
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    void PostRender(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    // Matrices, frustum, cullers and pass contexts, the lights and their
    // maps; then the same for every layer that extracts through this one.
    void _UpdateSetup(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView);
    void HarvestLights(qCRenderPipeline& a_roPipeline, qCSceneGraph& a_roGraph, qCGfxView const& a_roView);
    // This layer's automatic passes are filled by the other's walk (appended,
    // or in front and sharing). Refused for itself or a layer that already
    // extracts through this one, which would set up without end.
    bool TransferAutoPassExtractionTo(qCViewRenderLayer& a_roOther, bool a_bAppend);
    void TransferAutoPassExtractionTo(qCSceneGraphParser& a_roParser, bool a_bAppend);

    // "Opaque" (Opaque and Binary), "Transparent" (Blend, farthest first),
    // "Additive": owned by the layer, offered primitives automatically.
    qCAutoMaterialRenderPass* AddDefaultOpaquePass();
    qCAutoMaterialRenderPass* AddDefaultTransparentPass();
    qCAutoMaterialRenderPass* AddDefaultAdditivePass();
    // Reached only by the name a material or an override forces.
    qCMaterialRenderPass* AddManualOpaquePass(qCTStr<char> const& a_rsName);
    qCMaterialRenderPass* AddManualTransparentPass(qCTStr<char> const& a_rsName);
    qCMaterialRenderPass* AddManualAdditivePass(qCTStr<char> const& a_rsName);
    qCImRenderPassOpaque* AddDefaultImRenderOpaquePass();
    qCRenderPass* FindPassByName(qCTStr<char> const& a_rsName) const;   // the first of that name
    // "layer.pass" for every pass with a name not starting with "~".
    void ListPassNames(qCTVector<qCTString<char>>& a_rvOut) const;

    void SetSceneGraph(qCSceneGraph* a_pGraph);
    // The render camera, also the parser's; null draws nothing.
    void SetCamera(qCCamera* a_pCamera)
    {
        m_pRenderCamera = a_pCamera;
        m_oParser.m_pCamera = a_pCamera;
    }
    void SetCullingCamera(qCCamera* a_pCamera) { m_pCullingCamera = a_pCamera; }
    void SetCuller(qIRenderCuller* a_pCuller);   // null: the own frustum culler
    qCSceneGraph* GetSceneGraph() const { return m_pSceneGraph; }
    void SetPreventShadows(bool a_bPrevent);
    void SetExternalShadowCache(qCShadowLayerCache& a_roCache) { m_pShadowCache = &a_roCache; }
    void CreateOwnShadowCache();
    qCShadowLayerCache* GetShadowCache() const { return m_pShadowCache; }
    qCRenderLightConfig& GetLightConfig() { return m_oLightConfig; }
    unsigned int GetPassCount() const { return m_vpPasses.GetLength(); }
    qCRenderPass* GetPass(unsigned int a_uIndex) const { return m_vpPasses[a_uIndex]; }

    using qIRenderLayer::operator new;
    using qIRenderLayer::operator delete;
    using qIRenderLayer::GetNext;
    using qIRenderLayer::IsLinked;
    using qIRenderLayer::GetOwner;

    qCRenderLightConfig m_oLightConfig;
    qCTVector<qCRenderPass*> m_vpPasses;
    qCTVector<qCAutoMaterialRenderPass*> m_vpAutoPasses;
    bool m_bDecompressDepth = false;
    bool m_bPreventShadows = false;
    bool m_bExtractionTransferred = false;
    bool m_bNoDepthClear = false;
    bool m_bNoColorClear = false;
    bool m_bOwnClearColor = false;
    qCColor m_cClearColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    qCSceneGraph* m_pSceneGraph = nullptr;
    qCShadowLayerCache* m_pShadowCache = nullptr;
    qCShadowLayerCache* m_pOwnShadowCache = nullptr;
    qCTVector<qCViewRenderLayer*> m_vpFedLayers;
    qCMatrix4 m_mView;
    qCMatrix4 m_mProjection;
    qCFrustum m_oFrustum;
    qCCamera* m_pRenderCamera = nullptr;
    qCCamera* m_pCullingCamera = nullptr;
    qIRenderCuller* m_pCuller = nullptr;
    qCFrustumRenderCuller m_oFrustumCuller;   // always the lights' culler
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    qCUInt2 m_u2FixedSize;                  // (0, 0): the view's size
    qCMaterial* m_pErrorMaterial = nullptr;
    bool m_bErrorMaterialTaken = false;
    qCShadowLayerUse m_oShadowUse;
    qCSceneGraphParser m_oParser;

private:
    bool _FeedsFrom(qCViewRenderLayer const& a_roLayer, unsigned int a_uDepth) const;
    void _RequestShadow(qCRenderPipeline& a_roPipeline, qC3dLightBase const& a_roLight, qCRenderLight& a_roRender,
                        qCGfxView const& a_roView);
    void _ReclaimShadows();
    template <class T>
    T* _AddPass(T* a_pPass);
    qCAutoMaterialRenderPass* _AddAutoPass(qCTStr<char> const& a_rsName);
};

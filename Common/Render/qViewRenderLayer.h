// The view render layer: the layer that draws a scene graph through its
// passes. Here: its passes (default automatic ones, manual ones reached by
// name, the debug-draw pass), their lookup and listing, its light
// configuration and its place among the pipeline's shadow caches. Walking the
// scene, culling and drawing come with the scene graph. Main thread only.
#pragma once

#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderPass.h"
#include "Common/Render/qRenderPipeline.h"

class qCSceneGraph;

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

    // Unless shadows are prevented, the pipeline's cache becomes the one in use.
    void AddedToPipeline() override;
    void RemovingFromToPipeline() override; // an own cache releases its maps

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

    void SetSceneGraph(qCSceneGraph* a_pGraph) { m_pSceneGraph = a_pGraph; }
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

private:
    template <class T>
    T* _AddPass(T* a_pPass);
    qCAutoMaterialRenderPass* _AddAutoPass(qCTStr<char> const& a_rsName);
};

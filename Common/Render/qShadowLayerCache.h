// The pool of shadow layers of one pipeline (or one view layer): at most four
// layers live at a time and are lent per frame to view layers' uses, matched
// by their map factor, and given back to the end of the free list, so the
// layer returned earliest is tried first. Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"

class qCCamera;
class qCGfxView;
class qC3dLightBase;
class qCRenderLight;
class qCRenderPipeline;
class qCShadowLayerUse;
class qCShadowRenderLayer;
class qCShadowRenderLayerSpecs;
class qIMetaClass;

class qCShadowLayerCache
{
public:
    static constexpr unsigned int c_uMaxLayers = 4;

    qCShadowLayerCache() = default;
    qCShadowLayerCache(qCShadowLayerCache const&) = delete;
    qCShadowLayerCache& operator=(qCShadowLayerCache const&) = delete;
    ~qCShadowLayerCache() { Dealloc(); }

    // Lends the light a layer (updated at once) and publishes its surface on
    // the render light; false, with has-shadow cleared, when none can be had
    // or the light has no shadow projection (an omni without override).
    bool CreateOrDeleteShadowLayer(qCRenderPipeline& a_roPipeline, qC3dLightBase const& a_roLight,
                                   qCRenderLight& a_roRenderLight, qCCamera const& a_roCamera,
                                   qCGfxView const& a_roView, qCShadowLayerUse& a_roUse);
    // A free layer of the same factor, else a new one; at the maximum with
    // only unfitting free layers, those are all destroyed first. Null when
    // every layer is lent.
    qCShadowRenderLayer* GetUnusedShadowLayer(qCShadowRenderLayerSpecs const& a_roSpecs, qCShadowLayerUse& a_roUse);
    void RecclaimShadowLayers(qCShadowLayerUse& a_roUse);   // to the end of the free list
    // Destroys every free layer and lowers the count by their number; layers
    // lent are untouched.
    void Dealloc();
    void PreRender() {}
    void PostUpdate() {}
    // A change of the render module's default map size (from a non-zero one)
    // drops the free layers, whose maps have the old size.
    void PostRender();
    // A class derived from the shadow layer; the default makes plain ones. A
    // class the cache could not make layers of (not a shadow layer, or
    // abstract) is refused with a warning and the class in use stays.
    bool SetShadowLayerMetaClass(qIMetaClass const& a_roClass);
    void SetShadowLayerUserData(void* a_pData) { m_pUserData = a_pData; }

    qIMetaClass const* m_pLayerClass = nullptr;
    void* m_pUserData = nullptr;
    qCTNodeList<qCShadowRenderLayer, 0> m_lFreeLayers;
    unsigned int m_uAllocatedCount = 0;
    unsigned int m_uMaxCount = c_uMaxLayers;
    int m_iForcedMapSize = -1;              // -1: the size is computed
    unsigned int m_uLastDefaultMapSize = 0;
};

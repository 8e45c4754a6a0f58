// The pool of shadow layers of one pipeline (or one view layer): at most four
// layers live at a time and are handed out per frame, keyed by their map
// factor. Only the pool's bookkeeping and its frame hooks are here; shadow
// layers and their users come with the shadow layer. Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"

class qIRenderLayer;

class qCShadowLayerCache
{
public:
    static constexpr unsigned int c_uMaxLayers = 4;

    qCShadowLayerCache() = default;
    qCShadowLayerCache(qCShadowLayerCache const&) = delete;
    qCShadowLayerCache& operator=(qCShadowLayerCache const&) = delete;
    ~qCShadowLayerCache() { Dealloc(); }

    // Destroys every free layer and lowers the count by their number; layers
    // handed out are untouched.
    void Dealloc();
    void PreRender() {}
    void PostUpdate() {}
    // A change of the render module's default map size (from a non-zero one)
    // drops the free layers, whose maps have the old size.
    void PostRender();

    // Free layers, linked through their render-order link: a shadow layer
    // never enters a pipeline's render order.
    qCTNodeList<qIRenderLayer, 0> m_lFreeLayers;
    unsigned int m_uAllocatedCount = 0;
    unsigned int m_uMaxCount = c_uMaxLayers;
    int m_iForcedMapSize = -1;              // -1: the size is computed
    unsigned int m_uLastDefaultMapSize = 0;
    void* m_pUserData = nullptr;
};

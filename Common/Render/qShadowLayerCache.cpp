// The shadow-layer pool's release and frame hooks.
#include "Common/Render/qShadowLayerCache.h"

#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderPipeline.h"

// Deletes the layers on the free list and no others. The count drops by one per layer and stops at
// 0, so it cannot wrap.
void qCShadowLayerCache::Dealloc()
{
    while (!m_lFreeLayers.IsEmpty())
    {
        qIRenderLayer* const pLayer = m_lFreeLayers.RemoveFirst();
        delete pLayer;
        if (m_uAllocatedCount > 0)
            --m_uAllocatedCount;
    }
}

void qCShadowLayerCache::PostRender()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    unsigned int const uSize = pModule ? pModule->GetDefaultShadowMapSize() : 0u;
    // A remembered size of 0 releases nothing; a change from 1024 to 2048 does.
    if (uSize != m_uLastDefaultMapSize && m_uLastDefaultMapSize != 0)
        Dealloc();
    m_uLastDefaultMapSize = uSize;
}

// The light configuration's storage.
#include "Common/Render/qRenderLight.h"

#include <new>

#include "Common/Kernel/qMemory.h"

namespace qRenderLightLocal
{
qCRenderLight* NewLights(unsigned int a_uCount)
{
    if (a_uCount == 0)
        return nullptr;
    void* const pBlock = qCBasicAllocator::Allocate(sizeof(qCRenderLight) * a_uCount, alignof(qCRenderLight));
    qCRenderLight* const p = static_cast<qCRenderLight*>(pBlock);
    for (unsigned int u = 0; u < a_uCount; ++u)
        ::new (p + u) qCRenderLight();
    return p;
}
} // namespace qRenderLightLocal

qCRenderLightConfig qCRenderLightConfig::Empty(128);

qCRenderLightConfig::qCRenderLightConfig(unsigned int a_uCapacity)
    : m_pOmniLights(qRenderLightLocal::NewLights(a_uCapacity)),
      m_pSpotLights(qRenderLightLocal::NewLights(a_uCapacity)),
      m_pDirectionalLights(qRenderLightLocal::NewLights(a_uCapacity)),
      m_uCapacity(a_uCapacity)
{
}

qCRenderLightConfig::~qCRenderLightConfig()
{
    // Render lights are plain records: no destructor to run.
    for (qCRenderLight* p : {m_pOmniLights, m_pSpotLights, m_pDirectionalLights})
        if (p)
            qCBasicAllocator::Deallocate(p);
}

qCRenderLight* qCRenderLightConfig::AddDirectionalRenderLight(qCRenderLight const& a_roLight)
{
    if (m_uDirectionalCount >= m_uCapacity)
        return nullptr;
    qCRenderLight& r = m_pDirectionalLights[m_uDirectionalCount++];
    r = a_roLight;
    return &r;
}

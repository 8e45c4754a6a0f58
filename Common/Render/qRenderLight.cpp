// The light configuration's storage.
#include "Common/Render/qRenderLight.h"

#include <new>

#include "Common/Kernel/qMemory.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qRenderSettings.h"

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

namespace qRenderLightLocal
{
qCRenderLight* Next(qCRenderLight* a_pArray, unsigned int& a_ruCount, unsigned int a_uCapacity, unsigned int& a_ruRejected)
{
    if (a_ruCount >= a_uCapacity)
    {
        ++a_ruRejected;
        return nullptr;
    }
    return &a_pArray[a_ruCount++];
}
} // namespace qRenderLightLocal

void qCRenderLightConfig::_SetupLightBasics(qCRenderLight& a_roOut, qC3dLightBase& a_roLight)
{
    a_roOut.m_cColor = a_roLight.m_cColor;
    a_roOut.m_fDiffuseIntensity = a_roLight.m_fDiffuseIntensity;
    a_roOut.m_fAmbientIntensity = a_roLight.m_fAmbientIntensity;
    a_roOut.m_fSpecularExponent = a_roLight.m_fSpecularExponent;
    a_roOut.m_fSpecularIntensity = a_roLight.m_fSpecularIntensity;
    a_roOut.m_fShadowBiasBase = a_roLight.m_fShadowBiasBase;
    a_roOut.m_fShadowBiasBoostRatio = a_roLight.m_fShadowBiasBoostRatio;
    a_roOut.m_bFilled = true;
    a_roOut.m_bHasShadow = false;
    a_roOut.m_pShadowSurface = nullptr;
    a_roOut.m_bLightOutOfShadow = a_roLight.IsLightOutOfShadow();
    a_roOut.m_vPosition = a_roLight.GetWorldTransform().GetRow(3);
    a_roOut.m_bShadowFrontFaceCull =
        a_roLight.m_oShadowFaceCull.GetOrDefault(qCRenderSettings::Get().m_bDefaultShadowFrontFaceCull);
    a_roOut.m_pSourceLight = &a_roLight;
    a_roOut.m_bShadowOverrideActive = a_roLight.m_bShadowOverrideActive;
    if (a_roLight.m_bShadowOverrideActive)
    {
        a_roOut.m_fShadowOverrideHalfAngle = a_roLight.m_fShadowOverrideHalfAngle;
        a_roOut.m_vShadowOverrideDirection = a_roLight.m_vShadowOverrideDirection;
        a_roOut.m_vShadowOverridePosition = a_roLight.m_vShadowOverridePosition;
    }
}

qCRenderLight* qCRenderLightConfig::AddLight(qC3dOmniLight& a_roLight)
{
    qCRenderLight* const p = qRenderLightLocal::Next(m_pOmniLights, m_uOmniCount, m_uCapacity, m_uRejectedCount);
    if (!p)
        return nullptr;
    _SetupLightBasics(*p, a_roLight);
    p->m_uType = qCRenderLight::Omni;
    p->m_fDistMin = a_roLight.m_fDistMin;
    p->m_fDistMax = a_roLight.m_fDistMax;
    return p;
}

qCRenderLight* qCRenderLightConfig::AddLight(qC3dSpotLight& a_roLight)
{
    qCRenderLight* const p = qRenderLightLocal::Next(m_pSpotLights, m_uSpotCount, m_uCapacity, m_uRejectedCount);
    if (!p)
        return nullptr;
    _SetupLightBasics(*p, a_roLight);
    p->m_uType = a_roLight.m_iSpotShadowMode == 1   ? qCRenderLight::SpotShadowOnly
                 : a_roLight.m_iSpotShadowMode == 2 ? qCRenderLight::SpotShadowAfterAll
                                                    : qCRenderLight::Spot;
    p->m_fDistMin = a_roLight.m_fDistMin;
    p->m_fDistMax = a_roLight.m_fDistMax;
    p->m_vDirection = a_roLight.GetWorldTransform().GetRow(2);
    p->m_fConeAngle = a_roLight.m_fAngleMax;
    return p;
}

qCRenderLight* qCRenderLightConfig::AddLight(qC3dDirectionalLight& a_roLight)
{
    qCRenderLight* const p =
        qRenderLightLocal::Next(m_pDirectionalLights, m_uDirectionalCount, m_uCapacity, m_uRejectedCount);
    if (!p)
        return nullptr;
    _SetupLightBasics(*p, a_roLight);
    p->m_uType = qCRenderLight::Directional;
    p->m_fShadowExtent = a_roLight.m_fShadowExtent;
    p->m_fShadowNear = a_roLight.m_fShadowNear;
    p->m_fShadowFar = a_roLight.m_fShadowFar;
    p->m_vDirection = a_roLight.GetWorldTransform().GetRow(2);
    p->m_vUp = a_roLight.GetWorldTransform().GetRow(1);
    return p;
}

// The light configuration's storage.
#include "Common/Render/qRenderLight.h"

#include <cmath>
#include <limits>
#include <new>

#include "Common/Kernel/qMemory.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qRenderSettings.h"

namespace qRenderLightLocal
{
// Allocates raw memory and constructs each light in place, so the block must go back through
// qCBasicAllocator::Deallocate and not delete[]. A count of 0 gives null.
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

// Has room for 128 lights of each kind, and its constructor calls the allocator during static
// initialisation.
qCRenderLightConfig qCRenderLightConfig::Empty(128);
// Shared by all configurations, so a change to one moves the count for the others too.
unsigned int qCRenderLightConfig::ms_uChanges = 0;

// The capacity applies to each kind of light separately, not to their sum. With 0 nothing is
// allocated, and every add returns null because any count is already at the limit.
qCRenderLightConfig::qCRenderLightConfig(unsigned int a_uCapacity)
    : m_pOmniLights(qRenderLightLocal::NewLights(a_uCapacity)),
      m_pSpotLights(qRenderLightLocal::NewLights(a_uCapacity)),
      m_pDirectionalLights(qRenderLightLocal::NewLights(a_uCapacity)),
      m_uCapacity(a_uCapacity)
{
    if (a_uCapacity == 0)
        return;
    // Rounds up to a multiple of four because reaches are stored in groups of four lights: 5
    // becomes 8, giving 48 floats, or two groups of 24. The 16-byte alignment puts each row of
    // four floats on its own boundary.
    m_uReachStride = (a_uCapacity + 3u) & ~3u;
    size_t const sFloats = size_t(m_uReachStride) * 6u;
    m_pOmniReach = static_cast<float*>(qCBasicAllocator::Allocate(sizeof(float) * sFloats, 16));
    for (size_t s = 0; s < sFloats; ++s)
        m_pOmniReach[s] = 0.0f;
}

qCRenderLightConfig::~qCRenderLightConfig()
{
    // Render lights are plain records: no destructor to run.
    for (qCRenderLight* p : {m_pOmniLights, m_pSpotLights, m_pDirectionalLights})
        if (p)
            qCBasicAllocator::Deallocate(p);
    if (m_pOmniReach)
        qCBasicAllocator::Deallocate(m_pOmniReach);
}

// Stores the box around an omni light as a low and a high bound per axis. The index is not
// checked: callers keep it below the capacity and make sure m_pOmniReach exists.
void qCRenderLightConfig::_SetOmniReach(unsigned int a_uIndex)
{
    qCRenderLight const& r = m_pOmniLights[a_uIndex];
    float const fRadius = r.m_fDistMax;
    qCVec3 const& v = r.m_vPosition;
    float const afCentre[3] = {v.m_fX, v.m_fY, v.m_fZ};
    bool const bFinite = std::isfinite(fRadius) && std::isfinite(v.m_fX) && std::isfinite(v.m_fY) &&
                         std::isfinite(v.m_fZ);
    float const fInf = std::numeric_limits<float>::infinity();
    for (unsigned int uAxis = 0; uAxis < 3; ++uAxis)
    {
        float fLo, fHi;
        // Written as a negated comparison so that a NaN radius lands here along with negative
        // ones. One NaN coordinate empties its own axis, which is enough to empty the whole box.
        if (!(fRadius >= 0.0f) || std::isnan(afCentre[uAxis]))
        {
            fLo = fInf;                     // the search never takes it: an empty reach
            fHi = -fInf;
        }
        else if (!bFinite)
        {
            fLo = -fInf;                    // infinities reach in ways a box cannot bound
            fHi = fInf;
        }
        else
        {
            // 2^-20 of the magnitudes is several roundings of the search's
            // own subtraction: whatever it takes lies inside.
            float const c = afCentre[uAxis];
            // For a centre of 100 and a radius of 28 the margin is 128 / 2^20, about 0.00012, so
            // the bounds lie just outside 72 and 128. If huge finite values overflow, the bounds
            // become infinite, which only widens the box.
            float const fMargin = (std::fabs(c) + fRadius) * 0x1p-20f;
            fLo = (c - fRadius) - fMargin;
            fHi = (c + fRadius) + fMargin;
        }
        // Each group holds six rows of four floats: low and high for X, then Y, then Z, with one
        // column per light. Light 6 is column 2 of group 1 and starts at 24 + 2 = 26; its Y bounds
        // are at 34 and 38.
        float* const pGroup = m_pOmniReach + (a_uIndex / 4u) * 24u + a_uIndex % 4u;
        pGroup[(2 * uAxis) * 4u] = fLo;
        pGroup[(2 * uAxis + 1) * 4u] = fHi;
    }
}

// Rebuilds the reach of every stored omni light. The boxes are copies, so a position or m_fDistMax
// changed after AddLight shows up in them only after this call.
void qCRenderLightConfig::SealOmniReach()
{
    if (!m_pOmniReach)
        return;
    unsigned int const uCount = m_uOmniCount < m_uCapacity ? m_uOmniCount : m_uCapacity;
    for (unsigned int u = 0; u < uCount; ++u)
        _SetOmniReach(u);
    m_uOmniReachCount = uCount;
    ++ms_uChanges;
}

qCRenderLight* qCRenderLightConfig::AddDirectionalRenderLight(qCRenderLight const& a_roLight)
{
    // A full array returns null here without counting a rejection or a change, unlike the AddLight
    // overloads.
    if (m_uDirectionalCount >= m_uCapacity)
        return nullptr;
    ++ms_uChanges;
    qCRenderLight& r = m_pDirectionalLights[m_uDirectionalCount++];
    r = a_roLight;
    return &r;
}

namespace qRenderLightLocal
{
// Hands out the next slot without clearing it, so the caller must fill it. With a capacity of 128
// the 129th request gets null and raises the rejected count, which all three kinds share.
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
    // Row 3 of the world transform is the position; the spot and directional overloads take the
    // direction from row 2, and the latter its up vector from row 1.
    a_roOut.m_vPosition = a_roLight.GetWorldTransform().GetRow(3);
    a_roOut.m_bShadowFrontFaceCull =
        a_roLight.m_oShadowFaceCull.GetOrDefault(qCRenderSettings::Get().m_bDefaultShadowFrontFaceCull);
    // A plain pointer back to the scene light, which must outlive any use of it through this
    // record.
    a_roOut.m_pSourceLight = &a_roLight;
    a_roOut.m_bShadowOverrideActive = a_roLight.m_bShadowOverrideActive;
    // When the override is off these fields keep whatever the slot held before, so check
    // m_bShadowOverrideActive before reading them.
    if (a_roLight.m_bShadowOverrideActive)
    {
        a_roOut.m_fShadowOverrideHalfAngle = a_roLight.m_fShadowOverrideHalfAngle;
        a_roOut.m_vShadowOverrideDirection = a_roLight.m_vShadowOverrideDirection;
        a_roOut.m_vShadowOverridePosition = a_roLight.m_vShadowOverridePosition;
    }
}

qCRenderLight* qCRenderLightConfig::AddLight(qC3dOmniLight& a_roLight)
{
    // Counted before the room check, so a rejected light moves the counter as well.
    ++ms_uChanges;
    qCRenderLight* const p = qRenderLightLocal::Next(m_pOmniLights, m_uOmniCount, m_uCapacity, m_uRejectedCount);
    if (!p)
        return nullptr;
    _SetupLightBasics(*p, a_roLight);
    p->m_uType = qCRenderLight::Omni;
    p->m_fDistMin = a_roLight.m_fDistMin;
    p->m_fDistMax = a_roLight.m_fDistMax;
    // Kept in step only while every earlier light's reach is written.
    unsigned int const uIndex = static_cast<unsigned int>(p - m_pOmniLights);
    if (m_pOmniReach && m_uOmniReachCount == uIndex)
    {
        // Must follow the basics and m_fDistMax, since the box is computed from the stored record.
        // If the reach count lags, say 2 at index 3, the box stays unwritten until SealOmniReach.
        _SetOmniReach(uIndex);
        m_uOmniReachCount = uIndex + 1;
    }
    return p;
}

qCRenderLight* qCRenderLightConfig::AddLight(qC3dSpotLight& a_roLight)
{
    ++ms_uChanges;
    qCRenderLight* const p = qRenderLightLocal::Next(m_pSpotLights, m_uSpotCount, m_uCapacity, m_uRejectedCount);
    if (!p)
        return nullptr;
    _SetupLightBasics(*p, a_roLight);
    // Modes other than 1 and 2 give an ordinary spot light.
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
    ++ms_uChanges;
    // Shares its array and count with AddDirectionalRenderLight, so both draw on the same
    // capacity.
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

// The per-view copy of one light (a flat record the light choice and the
// shadow layers read) and the light configuration of one view layer: render
// lights by kind, allocated once and overwritten every frame.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec3.h"

class qC3dLightBase;
class qC3dOmniLight;
class qC3dSpotLight;
class qC3dDirectionalLight;
class qCShadowSurface;

class qCRenderLight
{
public:
    enum EType : unsigned int { Omni = 0, Spot = 1, Directional = 2, SpotShadowOnly = 4, SpotShadowAfterAll = 5 };

    unsigned int m_uType = Omni;
    qCColor m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    float m_fDiffuseIntensity = 1.0f;
    float m_fAmbientIntensity = 0.0f;
    float m_fSpecularExponent = 1.0f;
    float m_fSpecularIntensity = 1.0f;
    bool m_bFilled = false;
    bool m_bHasShadow = false;              // set by the shadow-layer cache
    qCShadowSurface* m_pShadowSurface = nullptr;
    bool m_bLightOutOfShadow = true;
    float m_fShadowBiasBase = 0.00001f;
    float m_fShadowBiasBoostRatio = 0.0f;
    qCVec3 m_vPosition = qCVec3(0.0f, 0.0f, 0.0f);
    bool m_bShadowFrontFaceCull = false;
    float m_fDistMin = 4.0f;
    float m_fDistMax = 6.0f;
    qCVec3 m_vDirection = qCVec3(0.0f, 0.0f, 0.0f);
    qCVec3 m_vUp = qCVec3(0.0f, 0.0f, 0.0f);
    float m_fConeAngle = 0.0f;
    bool m_bShadowOverrideActive = false;
    float m_fShadowOverrideHalfAngle = 0.0f;
    qCVec3 m_vShadowOverrideDirection = qCVec3(0.0f, 0.0f, 0.0f);
    qCVec3 m_vShadowOverridePosition = qCVec3(0.0f, 0.0f, 0.0f);
    float m_fShadowExtent = 0.0f;
    float m_fShadowNear = 0.0f;
    float m_fShadowFar = 0.0f;
    qC3dLightBase* m_pSourceLight = nullptr;
};

// Room for the capacity of each kind; the callers keep the counts within it.
class qCRenderLightConfig
{
public:
    explicit qCRenderLightConfig(unsigned int a_uCapacity);
    ~qCRenderLightConfig();
    qCRenderLightConfig(qCRenderLightConfig const&) = delete;
    qCRenderLightConfig& operator=(qCRenderLightConfig const&) = delete;

    void Clear()
    {
        m_uOmniCount = m_uSpotCount = m_uDirectionalCount = m_uRejectedCount = 0;
        m_uOmniReachCount = 0;
        ++ms_uChanges;
    }
    unsigned int GetTotalLightsCount() const { return m_uOmniCount + m_uSpotCount + m_uDirectionalCount; }
    // A copy of a ready render light (its type too) in the next directional
    // element; null when the directional lights are full.
    qCRenderLight* AddDirectionalRenderLight(qCRenderLight const& a_roLight);
    // The next element of the kind filled from the light node. A kind that is
    // full refuses (null) and counts the light as rejected, so no harvest can
    // write past its array.
    qCRenderLight* AddLight(qC3dOmniLight& a_roLight);
    qCRenderLight* AddLight(qC3dSpotLight& a_roLight);
    qCRenderLight* AddLight(qC3dDirectionalLight& a_roLight);
    // What the three kinds share.
    static void _SetupLightBasics(qCRenderLight& a_roOut, qC3dLightBase& a_roLight);

    // Each omni light's reach as a box (position -/+ maximum distance, a
    // little wider so that rounding never makes it narrower than the light
    // search's own test), four lights side by side per axis so the search
    // rejects four in a few instructions before testing any one. AddLight
    // keeps it; omni lights written by hand need SealOmniReach before a search.
    void SealOmniReach();
    bool IsOmniReachSealed() const { return m_pOmniReach && m_uOmniReachCount == m_uOmniCount; }
    // The reach boxes of lights a_uFirst to a_uFirst + 3 (a_uFirst a
    // multiple of four, below m_uCapacity): six rows of four, row a being 0
    // min x, 1 max x, 2 min y, 3 max y, 4 min z, 5 max z; one block of a
    // group's rows, so a search walks them with one pointer.
    float const* GetOmniReachGroup(unsigned int a_uFirst) const { return m_pOmniReach + (a_uFirst / 4u) * 24u; }

    qCRenderLight* m_pOmniLights = nullptr;
    qCRenderLight* m_pSpotLights = nullptr;
    qCRenderLight* m_pDirectionalLights = nullptr;
    unsigned int m_uOmniCount = 0;
    unsigned int m_uSpotCount = 0;
    unsigned int m_uDirectionalCount = 0;
    unsigned int m_uRejectedCount = 0;
    unsigned int m_uCapacity = 0;

    static qCRenderLightConfig Empty;       // capacity 128
    // Bumped by every Clear, AddLight, AddDirectionalRenderLight and
    // SealOmniReach of any configuration: render-light values filled for a
    // draw stay valid while it is unchanged (main thread only).
    static unsigned int ms_uChanges;

private:
    void _SetOmniReach(unsigned int a_uIndex);

    float* m_pOmniReach = nullptr;          // per group of four lights, six rows of four
    unsigned int m_uReachStride = 0;
    unsigned int m_uOmniReachCount = 0;     // the first lights whose reach is written
};

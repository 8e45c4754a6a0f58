// Setting up a primitive's light choice and its light mode in the variant key.
#include "Common/Render/qLightsParams.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Common/Math/qBox3.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qShadowSurface.h"

namespace qLightsParamsLocal
{
#if defined(__SSE2__)
// A box as lanes x, y, z (0 in the fourth), loaded once per draw.
struct qSBoxLanes
{
    __m128 m_vMin, m_vMax;
};

[[gnu::always_inline]] inline __m128 Lanes(qCVec3 const& a_v)
{
    double dXY;                             // x and y in one load, at any alignment
    std::memcpy(&dXY, &a_v.m_fX, sizeof(dXY));
    __m128 const vXY = _mm_castpd_ps(_mm_set_sd(dXY));
    return _mm_movelh_ps(vXY, _mm_load_ss(&a_v.m_fZ));
}

[[gnu::always_inline]] inline qSBoxLanes BoxLanes(qCBox3 const& a_roBox)
{
    return {Lanes(a_roBox.m_v3Min), Lanes(a_roBox.m_v3Max)};
}

// The box point nearest to the centre reaches it within the radius: the
// squared distance first (most lights miss on it), then each axis; exactly
// at the radius counts. The three axes go side by side, each lane doing what
// one axis alone would (clamp by max then min, the sum added x, y, then z),
// so the answer is the same for every input, NaN included. Inlined into the
// light loops: it is most of their time.
[[gnu::always_inline]] inline bool BoxMeetsSphere(qSBoxLanes const& a_roBox, qCVec3 const& a_vCentre, float a_fRadius)
{
    __m128 const vCentre = Lanes(a_vCentre);
    // max(lo, c) keeps c unless lo is larger, min(hi, t) takes hi only when
    // smaller: std::min(std::max(c, lo), hi), lane by lane.
    __m128 const vOffset = _mm_sub_ps(_mm_min_ps(a_roBox.m_vMax, _mm_max_ps(a_roBox.m_vMin, vCentre)), vCentre);
    __m128 const vSquare = _mm_mul_ps(vOffset, vOffset);
    __m128 const vSum = _mm_add_ss(_mm_add_ss(vSquare, _mm_shuffle_ps(vSquare, vSquare, 1)),
                                   _mm_movehl_ps(vSquare, vSquare));
    if (!(_mm_cvtss_f32(vSum) <= a_fRadius * a_fRadius))
        return false;
    __m128 const vAbs = _mm_andnot_ps(_mm_set1_ps(-0.0f), vOffset);
    return (_mm_movemask_ps(_mm_cmple_ps(vAbs, _mm_set1_ps(a_fRadius))) & 7) == 7;
}

// The box's bounds one axis per register, each in every lane.
struct qSBoxAxes
{
    __m128 m_avMin[3], m_avMax[3];
};

[[gnu::always_inline]] inline qSBoxAxes BoxAxes(qSBoxLanes const& a_roBox)
{
    return {{_mm_shuffle_ps(a_roBox.m_vMin, a_roBox.m_vMin, 0x00), _mm_shuffle_ps(a_roBox.m_vMin, a_roBox.m_vMin, 0x55),
             _mm_shuffle_ps(a_roBox.m_vMin, a_roBox.m_vMin, 0xAA)},
            {_mm_shuffle_ps(a_roBox.m_vMax, a_roBox.m_vMax, 0x00), _mm_shuffle_ps(a_roBox.m_vMax, a_roBox.m_vMax, 0x55),
             _mm_shuffle_ps(a_roBox.m_vMax, a_roBox.m_vMax, 0xAA)}};
}

[[gnu::always_inline]] inline bool IsWellFormed(qSBoxLanes const& a_roBox)
{
    return (_mm_movemask_ps(_mm_cmple_ps(a_roBox.m_vMin, a_roBox.m_vMax)) & 7) == 7;   // NaN: not
}

// A bit per light of a group of four (its reach block) whose reach box
// overlaps the box on every axis; the box must be well formed (IsWellFormed).
[[gnu::always_inline]] inline unsigned int ReachMask(qSBoxAxes const& a_roAxes, float const* a_pfGroup)
{
    __m128 vMeets = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (unsigned int uAxis = 0; uAxis < 3; ++uAxis)
    {
        __m128 const vLo = _mm_load_ps(a_pfGroup + 8 * uAxis);
        __m128 const vHi = _mm_load_ps(a_pfGroup + 8 * uAxis + 4);
        vMeets = _mm_and_ps(vMeets, _mm_and_ps(_mm_cmple_ps(a_roAxes.m_avMin[uAxis], vHi),
                                               _mm_cmpge_ps(a_roAxes.m_avMax[uAxis], vLo)));
    }
    return static_cast<unsigned int>(_mm_movemask_ps(vMeets));
}
#else
using qSBoxLanes = qCBox3;
inline qCBox3 BoxLanes(qCBox3 const& a_roBox) { return a_roBox; }

// The box point nearest to the centre reaches it within the radius: the
// squared distance first (most lights miss on it), then each axis; exactly
// at the radius counts.
inline bool BoxMeetsSphere(qCBox3 const& a_roBox, qCVec3 const& a_vCentre, float a_fRadius)
{
    auto const Offset = [](float a_f, float a_fMin, float a_fMax) { return std::min(std::max(a_f, a_fMin), a_fMax) - a_f; };
    float const fX = Offset(a_vCentre.m_fX, a_roBox.m_v3Min.m_fX, a_roBox.m_v3Max.m_fX);
    float const fY = Offset(a_vCentre.m_fY, a_roBox.m_v3Min.m_fY, a_roBox.m_v3Max.m_fY);
    float const fZ = Offset(a_vCentre.m_fZ, a_roBox.m_v3Min.m_fZ, a_roBox.m_v3Max.m_fZ);
    if (!(fX * fX + fY * fY + fZ * fZ <= a_fRadius * a_fRadius))
        return false;
    return std::fabs(fX) <= a_fRadius && std::fabs(fY) <= a_fRadius && std::fabs(fZ) <= a_fRadius;
}

using qSBoxAxes = qCBox3;
inline qCBox3 BoxAxes(qCBox3 const& a_roBox) { return a_roBox; }

inline bool IsWellFormed(qCBox3 const& a_roBox)
{
    return a_roBox.m_v3Min.m_fX <= a_roBox.m_v3Max.m_fX && a_roBox.m_v3Min.m_fY <= a_roBox.m_v3Max.m_fY &&
           a_roBox.m_v3Min.m_fZ <= a_roBox.m_v3Max.m_fZ;
}

inline unsigned int ReachMask(qCBox3 const& a_roBox, float const* a_pfGroup)
{
    float const afMin[3] = {a_roBox.m_v3Min.m_fX, a_roBox.m_v3Min.m_fY, a_roBox.m_v3Min.m_fZ};
    float const afMax[3] = {a_roBox.m_v3Max.m_fX, a_roBox.m_v3Max.m_fY, a_roBox.m_v3Max.m_fZ};
    unsigned int uMask = 0;
    for (unsigned int u = 0; u < 4; ++u)
    {
        bool bMeets = true;
        for (unsigned int uAxis = 0; uAxis < 3; ++uAxis)
            bMeets = bMeets && afMin[uAxis] <= a_pfGroup[8 * uAxis + 4 + u] && afMax[uAxis] >= a_pfGroup[8 * uAxis + u];
        uMask |= bMeets ? 1u << u : 0u;
    }
    return uMask;
}
#endif
} // namespace qLightsParamsLocal

// Once per taken light of every lit draw: inlined into the light loop, with
// the settings read once by the caller.
[[gnu::always_inline]] inline bool qCLightsParams::_HandleLightAdd(qCRenderLight const& a_roLight, float a_fSpecular,
                                                                 qCRenderSettings const& a_roSettings)
{
    unsigned int const uSlot = GetLightCount();
    if (uSlot >= 4)
        return !a_roSettings.m_bFlagLightOverflow;
    m_apLights[uSlot] = &a_roLight;
    bool const bSpecular = a_fSpecular > 0.0f;
    if (m_pKey)
    {
        if ((m_uState & c_uShadowsAllowed) && a_roSettings.m_bShadows)
            m_pKey->SetShadow(uSlot, a_roLight.m_bHasShadow);
        m_pKey->SetLightType(uSlot, a_roLight.m_uType);
        m_pKey->SetLightSpecular(uSlot, bSpecular);
    }
    if (bSpecular)
        m_uState |= c_uHasSpecular;
    m_uState = (m_uState & ~c_uCountMask) | (uSlot + 1);
    return true;
}

void qCLightsParams::FindLights(qCRenderLightConfig const& a_roConfig, qCMaterial const& a_roMaterial,
                                qCDrawPrimitive const& a_roPrimitive)
{
    using qLightsParamsLocal::BoxMeetsSphere;
    using qLightsParamsLocal::BoxLanes;
    qCRenderSettings const& roSettings = qCRenderSettings::Get();
    if (roSettings.m_bForceDefaultLights)
    {
        SetDefaultLights();
        return;
    }
    if (a_roConfig.GetTotalLightsCount() == 0 && a_roConfig.m_uRejectedCount == 0)
    {
        SetNoLights();
        return;
    }
    m_uState &= c_uShadowsAllowed;
    for (qCRenderLight const*& rp : m_apLights)
        rp = nullptr;
    float const fSpecularMul = a_roMaterial.GetSpecIntensityMul();
    bool bOverflow = false;
    // Without a world box, only the lights that need none (directional) can be tested.
    qCBox3 const* const pBox = a_roPrimitive.m_pWorldBox;
    auto const Take = [&](qCRenderLight const& a_roLight, bool a_bDirection) __attribute__((always_inline)) {
        unsigned int const uBefore = GetLightCount();
        if (!_HandleLightAdd(a_roLight, fSpecularMul * a_roLight.m_fSpecularIntensity, roSettings))
            return false;
        if (a_bDirection && GetLightCount() != uBefore)
            m_uState |= c_uNeedsDirections;
        return true;
    };
    // Loaded straight from the primitive's box (a whole copy first would be
    // read back across two stores) into values the stores below cannot alias.
    static qCBox3 const s_oNoBox;
    qLightsParamsLocal::qSBoxLanes const oBox = BoxLanes(pBox ? *pBox : s_oNoBox);
    if (pBox && a_roConfig.IsOmniReachSealed() && qLightsParamsLocal::IsWellFormed(oBox))
    {
        // Four lights at a time by their reach boxes; only those whose box
        // meets the primitive's are tested, still in configuration order.
        qLightsParamsLocal::qSBoxAxes const oAxes = qLightsParamsLocal::BoxAxes(oBox);
        unsigned int const uCount = a_roConfig.m_uOmniCount;
        for (unsigned int uFirst = 0; uFirst < uCount && !bOverflow; uFirst += 4)
        {
            unsigned int uMask = qLightsParamsLocal::ReachMask(oAxes, a_roConfig.GetOmniReachGroup(uFirst));
            if (uCount - uFirst < 4)
                uMask &= (1u << (uCount - uFirst)) - 1u;
            for (; uMask != 0; uMask &= uMask - 1u)
            {
                qCRenderLight const& r = a_roConfig.m_pOmniLights[uFirst + unsigned(std::countr_zero(uMask))];
                if (BoxMeetsSphere(oBox, r.m_vPosition, r.m_fDistMax) && !Take(r, false))
                {
                    bOverflow = true;
                    break;
                }
            }
        }
    }
    else if (pBox)
    {
        qCRenderLight const* const pEnd = a_roConfig.m_pOmniLights + a_roConfig.m_uOmniCount;
        for (qCRenderLight const* p = a_roConfig.m_pOmniLights; p != pEnd; ++p)
            if (BoxMeetsSphere(oBox, p->m_vPosition, p->m_fDistMax) && !Take(*p, false))
            {
                bOverflow = true;
                break;
            }
    }
    for (unsigned int u = 0; pBox && !bOverflow && u < a_roConfig.m_uSpotCount; ++u)
    {
        qCRenderLight const& roLight = a_roConfig.m_pSpotLights[u];
        float fDist, fRadius;
        qC3dSpotLight::ComputeBoundingSphere(roLight.m_fConeAngle, roLight.m_fDistMax, fDist, fRadius);
        if (BoxMeetsSphere(oBox, roLight.m_vPosition + roLight.m_vDirection * fDist, fRadius))
            bOverflow = !Take(roLight, true);
    }
    for (unsigned int u = 0; !bOverflow && u < a_roConfig.m_uDirectionalCount; ++u)
        bOverflow = !Take(a_roConfig.m_pDirectionalLights[u], true);
    if (m_pKey)
        m_pKey->SetField(qCShaderCompileParam::c_uLightCountBit, qCShaderCompileParam::c_uLightCountWidth,
                         bOverflow ? 5u : GetLightCount());
}

int qCLightsParams::CompareForBatchSort(qCLightsParams const& a_roA, qCLightsParams const& a_roB)
{
    int const iState = static_cast<int>(a_roA.m_uState - a_roB.m_uState);
    if (iState != 0)
        return iState;
    return std::memcmp(a_roA.m_apLights, a_roB.m_apLights, sizeof(a_roA.m_apLights));
}

namespace qLightsParamsLocal
{
struct qSLightParamIds
{
    qCGfxId m_oPos{"lightsPosArray"};
    qCGfxId m_oColor{"lightsColorArray"};
    qCGfxId m_oConfig{"lightsConfigArray"};
    qCGfxId m_oConfig2{"lightsConfig2Array"};
    qCGfxId m_oDir{"lightsDirArray"};
    qCGfxId m_oMapSize{"shadowMapSizeArray"};
    qCGfxId m_aoMatrix[4] = {qCGfxId("shadowMatrix0"), qCGfxId("shadowMatrix1"), qCGfxId("shadowMatrix2"),
                             qCGfxId("shadowMatrix3")};
    qCGfxId m_aoTexture[4] = {qCGfxId("shadowTexture0"), qCGfxId("shadowTexture1"), qCGfxId("shadowTexture2"),
                              qCGfxId("shadowTexture3")};
    // Built with the others; no frame fills them.
    qCGfxId m_oDirectShadowMatrixs{"gDirectShadowMatrixs"};
    qCGfxId m_oDirectShadowNearSplits{"gDirectShadowNearSplits"};
    qCGfxId m_oDirectShadowFarSplits{"gDirectShadowFarSplits"};
};

qSLightParamIds const& Ids()
{
    static qSLightParamIds const s_oIds;
    return s_oIds;
}

// The set's parameter of that id and kind, made on first use. The kinds
// here are leaf classes: their class id tells them apart without a
// dynamic cast, which would cost more than the rest of a draw's lights.
template <class P, class Add>
P* FindOrAdd(qCShaderParamSet& a_roSet, qCGfxId const& a_roId, Add a_fnAdd)
{
    qIShaderParam* const p = a_roSet._FindParam(a_roId);
    if (p && p->GetClassId() == P::c_uClassId)
        return static_cast<P*>(p);
    return a_fnAdd();
}

qCVec4ArrayShaderParam* Vec4Array(qCShaderParamSet& a_roSet, qCGfxId const& a_roId)
{
    return FindOrAdd<qCVec4ArrayShaderParam>(a_roSet, a_roId, [&] { return a_roSet.AddParamVec4Array(a_roId, 4); });
}
} // namespace qLightsParamsLocal

void qSLightParamSlots::Resolve(qCShaderParamSet& a_roSet)
{
    using namespace qLightsParamsLocal;
    qSLightParamIds const& roIds = Ids();
    m_pPos = FindOrAdd<qCVec3ArrayShaderParam>(a_roSet, roIds.m_oPos,
                                               [&] { return a_roSet.AddParamVec3Array(roIds.m_oPos, 4); });
    m_pColor = Vec4Array(a_roSet, roIds.m_oColor);
    m_pConfig = Vec4Array(a_roSet, roIds.m_oConfig);
    m_pConfig2 = Vec4Array(a_roSet, roIds.m_oConfig2);
    m_pDir = Vec4Array(a_roSet, roIds.m_oDir);
    m_pMapSize = Vec4Array(a_roSet, roIds.m_oMapSize);
    for (unsigned int i = 0; i < 4; ++i)
    {
        m_apMatrix[i] = FindOrAdd<qCMatrix4ShaderParam>(a_roSet, roIds.m_aoMatrix[i],
                                                        [&] { return a_roSet.AddParamMatrix4(roIds.m_aoMatrix[i]); });
        m_apTexture[i] = FindOrAdd<qCTextureShaderParam>(a_roSet, roIds.m_aoTexture[i],
                                                         [&] { return a_roSet.AddParamTexture(roIds.m_aoTexture[i]); });
    }
}

void qSLightParamSlots::SetAllClear()
{
    m_pPos->m_bModified = false;
    m_pColor->m_bModified = false;
    m_pConfig->m_bModified = false;
    m_pConfig2->m_bModified = false;
    m_pDir->m_bModified = false;
    m_pMapSize->m_bModified = false;
    for (unsigned int i = 0; i < 4; ++i)
    {
        m_apMatrix[i]->m_bModified = false;
        m_apTexture[i]->m_bModified = false;
    }
}

void qCLightsParams::ComputeParams(qCShaderParamSet& a_roSet, qCMaterial const& a_roMaterial) const
{
    qSLightParamSlots oSlots;
    ComputeParams(oSlots, a_roSet, a_roMaterial);
}

void qCLightsParams::ComputeParams(qSLightParamSlots& a_roSlots, qCShaderParamSet& a_roSet,
                                   qCMaterial const& a_roMaterial) const
{
    unsigned int const uCount = GetLightCount();
    if (uCount == 0 || uCount > 4)
        return;
    if (!a_roSlots.IsResolved())
        a_roSlots.Resolve(a_roSet);
    qSLightParamSlots const& roSlots = a_roSlots;

    // Each entry goes straight into its array (at most its capacity): short
    // block copies of whole local arrays cost more than the values. Map sizes
    // are kept aside: they are written only when some light has a map.
    bool const bSpecular = (m_uState & c_uHasSpecular) != 0;
    bool const bDirections = (m_uState & c_uNeedsDirections) != 0;
    auto const Room = [uCount](auto const* a_p) { return std::min(uCount, a_p->GetCapacity()); };
    unsigned int const uPos = Room(roSlots.m_pPos), uColor = Room(roSlots.m_pColor),
                       uConfig = Room(roSlots.m_pConfig), uConfig2 = Room(roSlots.m_pConfig2),
                       uDir = Room(roSlots.m_pDir);
    qCVec3* const pPos = roSlots.m_pPos->m_vtValues.GetData();
    qCVec4* const pColor = roSlots.m_pColor->m_vtValues.GetData();
    qCVec4* const pConfig = roSlots.m_pConfig->m_vtValues.GetData();
    qCVec4* const pConfig2 = roSlots.m_pConfig2->m_vtValues.GetData();
    qCVec4* const pDir = roSlots.m_pDir->m_vtValues.GetData();
    float const fExponentMul = a_roMaterial.GetSpecExponentMul(), fIntensityMul = a_roMaterial.GetSpecIntensityMul();
    qCVec4 avMapSize[4] = {};
    bool bAnyShadowMap = false;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        qCRenderLight const* const pLight = m_apLights[i];
        if (!pLight)
        {
            // An empty slot reads as no light: nothing, white.
            if (i < uPos)
                pPos[i] = qCVec3();
            if (i < uColor)
                pColor[i] = qCVec4(1, 1, 1, 1);
            if (i < uConfig)
                pConfig[i] = qCVec4();
            if (bSpecular && i < uConfig2)
                pConfig2[i] = qCVec4();
            if (bDirections && i < uDir)
                pDir[i] = qCVec4();
            continue;
        }
        qCRenderLight const& r = *pLight;
        if (i < uPos)
            pPos[i] = r.m_vPosition;
        if (i < uColor)
            pColor[i] = qCVec4(r.m_cColor);
        if (i < uConfig)
        {
            // A band of no width would divide by zero in the fall-off.
            float const fMax = r.m_fDistMax > r.m_fDistMin ? r.m_fDistMax : r.m_fDistMin + 0.01f;
            pConfig[i] = qCVec4(r.m_fDistMin, fMax, r.m_fAmbientIntensity, r.m_fDiffuseIntensity);
        }
        if (bSpecular && i < uConfig2)
            pConfig2[i] = qCVec4(r.m_fSpecularExponent * fExponentMul, r.m_fSpecularIntensity * fIntensityMul, 0.0f,
                                 0.0f);
        if (bDirections && i < uDir)
        {
            // Omni and directional lights have no cone: the cosine of 0 (or
            // -0) is exactly 1, without the call.
            float const fCos = r.m_fConeAngle == 0.0f ? 1.0f : std::cos(r.m_fConeAngle);
            pDir[i] = qCVec4(r.m_vDirection.m_fX, r.m_vDirection.m_fY, r.m_vDirection.m_fZ, fCos);
        }
        if ((m_uState & c_uShadowsAllowed) && r.m_bHasShadow && r.m_pShadowSurface &&
            r.m_pShadowSurface->m_pShadowTexture.Get())
        {
            qCTexture const& roMap = *r.m_pShadowSurface->m_pShadowTexture;
            float const fW = float(roMap.GetWidth()), fH = float(roMap.GetHeight());
            avMapSize[i] = qCVec4(fW, fH, fW > 0.0f ? 1.0f / fW : 0.0f, fH > 0.0f ? 1.0f / fH : 0.0f);
            roSlots.m_apMatrix[i]->SetValue(r.m_pShadowSurface->m_mShadowMatrix);
            // Most fills give an entry the map it already holds: the
            // reference is then left as it is, only marked.
            qCTextureShaderParam& roTexture = *roSlots.m_apTexture[i];
            if (roTexture.GetValue().Get() != &roMap)
                roTexture.SetValue(r.m_pShadowSurface->m_pShadowTexture);
            else
                roTexture.m_bModified = true;
            bAnyShadowMap = true;
        }
    }
    auto const Written = [](auto* a_p, unsigned int a_uUsed) {
        a_p->m_uUsed = a_uUsed;
        a_p->m_bModified = true;
    };
    Written(roSlots.m_pPos, uPos);
    Written(roSlots.m_pColor, uColor);
    Written(roSlots.m_pConfig, uConfig);
    if (bSpecular)
        Written(roSlots.m_pConfig2, uConfig2);
    if (bDirections)
        Written(roSlots.m_pDir, uDir);
    if (bAnyShadowMap)
    {
        // Entry by entry: a block copy of one to four entries compiles to a
        // string move that costs more than the rest of the fill.
        unsigned int const uMap = Room(roSlots.m_pMapSize);
        qCVec4* const pMap = roSlots.m_pMapSize->m_vtValues.GetData();
        switch (uMap)
        {
        case 4:
            pMap[3] = avMapSize[3];
            [[fallthrough]];
        case 3:
            pMap[2] = avMapSize[2];
            [[fallthrough]];
        case 2:
            pMap[1] = avMapSize[1];
            [[fallthrough]];
        case 1:
            pMap[0] = avMapSize[0];
            break;
        default:
            break;
        }
        Written(roSlots.m_pMapSize, uMap);
    }
}

/*
 * Works out how wide a shadow map is from a settings key, a light's factor and the texture limit,
 * and finds the float step at which a value stops changing.
 */
#include "Common/Render/qShadowMapSize.h"

#include <cmath>

#include "Common/Kernel/qConfigFile.h"

uint32_t qComputeShadowMapSize(uint32_t a_uFactor, uint32_t a_uModuleDefault, uint32_t a_uBaseSize,
                               uint32_t a_uMaxTextureSize)
{
    if (a_uModuleDefault != 0)
        return a_uModuleDefault;
    uint64_t const uBase = a_uBaseSize != 0 ? a_uBaseSize : 2048u;
    uint64_t const uFactor = a_uFactor != 0 ? a_uFactor : 1u;
    uint64_t const uSize = uBase * uFactor;   // both below 2^32: no wrap in 64 bits
    return uSize < a_uMaxTextureSize ? static_cast<uint32_t>(uSize) : a_uMaxTextureSize;
}

float qGetEpsilon(float a_fValue)
{
    if (!std::isfinite(a_fValue))
        return 0.0f;
    // For 1.0 the halving ends at 2^-23: half of that, 2^-24, is a tie that rounds back to 1.
    float fStep = a_fValue * 0.5f;
    while (a_fValue + fStep * 0.5f != a_fValue)
        fStep *= 0.5f;
    return fStep;
}

uint32_t qReadShadowMapSizeKey(qCConfigFile const& a_roFile)
{
    unsigned int uSize = 2048;
    if (!a_roFile.ReadUInt("Render", "ShadowMapSize", uSize))
        uSize = 2048;   // a failed read may have written part of it
    return uSize;
}

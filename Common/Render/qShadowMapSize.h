// Shadow-map sizing helpers of the shadow layers.
#pragma once

#include <cstdint>

class qCConfigFile;

// The size of a light's shadow map: the render module's default when it is not
// 0, else the base size times the light's factor, limited by the largest
// texture. A base of 0 reads as 2048 and a factor of 0 as 1; the product
// saturates instead of wrapping, so no map is ever 0 pixels wide.
uint32_t qComputeShadowMapSize(uint32_t a_uFactor, uint32_t a_uModuleDefault, uint32_t a_uBaseSize,
                               uint32_t a_uMaxTextureSize);

// The smallest step that still changes the value when half of it is added
// (0 for 0 and for non-finite values, which would never settle).
float qGetEpsilon(float a_fValue);

// The base size: key "ShadowMapSize" of section "Render", 2048 when the key is
// missing or unreadable ("-1" reads as 4294967295, which the cap then limits).
uint32_t qReadShadowMapSizeKey(qCConfigFile const& a_roFile);

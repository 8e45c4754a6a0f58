// What lit primitives read of a light's shadow: the map, the matrix from world
// positions to map coordinates (x, y in 0..1, depth in 0..1) and how it was drawn.
#pragma once

#include <cstdint>

#include "Common/Math/qMatrix4.h"
#include "Common/Render/qTexture.h"

class qCShadowSurface
{
public:
    qCTResourcePtr<qCTexture> m_pShadowTexture;   // null until the layer has a map
    qCMatrix4 m_mShadowMatrix;
    bool m_bFrontFaceCull = false;
    uint32_t m_uShadowMapFactor = 1;
};

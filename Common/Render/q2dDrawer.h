// The drawer 2D clients draw through: it wraps the 2D render module with a
// uniform scale and an offset, and remembers the clip rectangle last sent so
// an unchanged clip request costs nothing. Only its construction is here; the
// drawing operations come with the 2D render module.
#pragma once

#include <cstdint>

#include "Common/Kernel/qSingleton.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qVec2.h"

class qI2dRenderModule;

class qC2dDrawer
{
public:
    qC2dDrawer() : m_p2dRenderModule(*qCTSingleton<qI2dRenderModule>::_GrabPointer()) {}

    qI2dRenderModule* m_p2dRenderModule;    // the module singleton at construction, or null
    float m_fScale = 1.0f;
    qCVec2 m_v2Offset = qCVec2(0.0f, 0.0f);
    // "None": a position and a size no clip request can equal.
    qCIntRect m_oClipRect = qCIntRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
};

// The fixed-function states a draw asks for; the back end's state cache
// applies only what differs from the current ones.
#pragma once

#include "Common/Math/qRect.h"

class qCRenderStates
{
public:
    unsigned int m_uDepthTest = 0;          // 0 off, 1 less, 2 less or equal, 3 greater, 4 greater or equal, 5 equal
    bool m_bDepthWrite = false;
    bool m_bColorWrite = true;
    unsigned int m_uBlendMode = 0;          // 0 none, 1 alpha, 2 additive, 3 one-one
    unsigned int m_uBlendEquation = 0;      // 0 add, 1 subtract, 2 min, 3 max
    qCIntRect m_oScissor;                   // empty: no scissor
    float m_fPolygonOffsetFactor = 0.0f;
    float m_fPolygonOffsetUnits = 0.0f;

    // Every field back to its default but the scissor, which a pass keeps.
    void Reset()
    {
        qCIntRect const oScissor = m_oScissor;
        *this = qCRenderStates();
        m_oScissor = oScissor;
    }
};

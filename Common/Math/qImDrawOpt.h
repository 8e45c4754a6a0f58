// What travels with every debug draw: qCImDrawOpt (render switches, colour,
// size and transform of one draw) and qCDebugDrawInfo (how much a DebugDraw
// operation shows, its colours and default options, and whether a named flag
// of qDebugDrawFlags.h is on). Plain values; the render back end turns the
// options into render states: additive wins over alpha blending, the alpha
// test keeps alpha above 0.5, the depth-test mode is 2 x m_bDepthTest.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qMatrix4.h"

class qCImDrawOpt
{
public:
    static qCImDrawOpt const DefaultValues;

    // The material reference and texture handle belong to the render back
    // end, which alone reads them; null: its default debug material, no texture.
    void const* m_pMaterial = nullptr;
    void const* m_pTexture = nullptr;
    unsigned int m_eFaceCulling = 0;                    // the back end's face-culling mode
    bool m_bDepthWrite = true;
    bool m_bDepthTest = true;
    bool m_bAlphaBlend = false;
    bool m_bAlphaTest = false;                          // keeps fragments whose alpha is above 0.5
    bool m_bWireframe = true;
    bool m_bAdditive = false;                           // wins over alpha blending
    qCColor m_cColor;
    float m_fSize = 1.0f;                               // line width and point size
    qCMatrix4 m_m4Transform = qCMatrix4::Identity;      // for mesh-based primitives

    constexpr qCImDrawOpt() = default;
    explicit qCImDrawOpt(qCColor const& a_rcColor) : m_cColor(a_rcColor) {}
    qCImDrawOpt(qCImDrawOpt const&) = default;
    qCImDrawOpt(qCImDrawOpt const& a_roOther, qCColor const& a_rcColor) : qCImDrawOpt(a_roOther) { m_cColor = a_rcColor; }
    qCImDrawOpt& operator=(qCImDrawOpt const&) = default;
};

class qCDebugDrawInfo
{
public:
    bool m_bEmphasis = false;                           // the first state: the object of interest
    bool m_bSecondaryEmphasis = false;                  // the second state: emphasis through another object
    bool m_bAlternateMode = false;
    float m_fScale = 1.0f;
    qCColor m_cColor;                                   // colour of drawn aids
    qCColor m_cAltColor;
    qCImDrawOpt m_oDefaultOptions;

    // The key is registered (present and named) in the flags registry and on.
    bool HasFlag(int a_iKey) const;
};

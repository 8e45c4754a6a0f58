// The four texture coordinates of a 2D quad on their own (top-left,
// top-right, bottom-right, bottom-left), set from texture pixels through the
// texture's reciprocal size.
#pragma once

#include "Common/Math/qInt2.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qVec2.h"

class qCTexture;

class qC2dQuadUv
{
public:
    void SetAsPixelUvs(qCInt2 const& a_a, qCInt2 const& a_b, qCInt2 const& a_c, qCInt2 const& a_d,
                       qCTexture const& a_roTexture);
    void SetAsPixelRect(qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight, qCTexture const& a_roTexture);
    void SetAsPixelRect(qCIntRect const& a_roRect, qCTexture const& a_roTexture);   // position and size
    // All eight floats equal, in order: a NaN makes two quads unequal.
    bool operator==(qC2dQuadUv const& a_ro) const;
    bool operator!=(qC2dQuadUv const& a_ro) const { return !(*this == a_ro); }

    qCVec2 m_av[4] = {qCVec2(0.0f, 0.0f), qCVec2(1.0f, 0.0f), qCVec2(1.0f, 1.0f), qCVec2(0.0f, 1.0f)};
};

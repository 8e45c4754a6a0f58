// Quad texture coordinates from texture pixels.
#include "Common/Render/q2dQuadUv.h"

#include "Common/Render/qTexture.h"

#include <climits>

// Turns integer pixel positions into texture coordinates by multiplying them by the texture's
// reciprocal size. Both rectangle forms lead to the same step: position and size become two
// opposite corners, and those become four, clockwise from the top-left. Equality compares the
// resulting floats exactly.
void qC2dQuadUv::SetAsPixelUvs(qCInt2 const& a_a, qCInt2 const& a_b, qCInt2 const& a_c, qCInt2 const& a_d,
                               qCTexture const& a_roTexture)
{
    qCInt2 const* const ap[4] = {&a_a, &a_b, &a_c, &a_d};
    for (unsigned int u = 0; u < 4; ++u)
        m_av[u] = qCVec2(float(ap[u]->m_iX) * a_roTexture.GetInvWidth(), float(ap[u]->m_iY) * a_roTexture.GetInvHeight());
}

void qC2dQuadUv::SetAsPixelRect(qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight, qCTexture const& a_roTexture)
{
    // For example, (8, 4) and (24, 20) give the corners (8, 4), (24, 4), (24, 20) and (8, 20).
    SetAsPixelUvs(a_roTopLeft, qCInt2(a_roBottomRight.m_iX, a_roTopLeft.m_iY), a_roBottomRight,
                  qCInt2(a_roTopLeft.m_iX, a_roBottomRight.m_iY), a_roTexture);
}

namespace
{
// The far edge of a rectangle whose position and size are each near the int
// range: held to it rather than overflowing.
int qQuadUvFarEdge(int a_iPos, int a_iSize)
{
    // Added in 64 bits because the sum may not fit an int: INT_MAX and 10 give INT_MAX.
    long long const l = static_cast<long long>(a_iPos) + a_iSize;
    return l > INT_MAX ? INT_MAX : l < INT_MIN ? INT_MIN : static_cast<int>(l);
}
} // namespace

void qC2dQuadUv::SetAsPixelRect(qCIntRect const& a_roRect, qCTexture const& a_roTexture)
{
    qCInt2 const& rPos = a_roRect.m_i2TopLeft;
    SetAsPixelRect(rPos,
                   qCInt2(qQuadUvFarEdge(rPos.m_iX, a_roRect.m_i2Size.m_iX), qQuadUvFarEdge(rPos.m_iY, a_roRect.m_i2Size.m_iY)),
                   a_roTexture);
}

bool qC2dQuadUv::operator==(qC2dQuadUv const& a_ro) const
{
    for (unsigned int u = 0; u < 4; ++u)
        if (!(m_av[u].m_fX == a_ro.m_av[u].m_fX) || !(m_av[u].m_fY == a_ro.m_av[u].m_fY))
            return false;
    return true;
}

// The 2D box: XZ footprints, the triangle test and segment clipping.
#include "Common/Math/qBox2.h"

#include "Common/Math/qBox3.h"

#include <algorithm>

namespace
{
// Outcodes: 1 left, 2 right, 8 above (y < min), 4 below; borders are inside.
unsigned int _qOutCode(qCBox2 const& a_b, qCVec2 const& a_p)
{
    unsigned int u = 0;
    if (a_p.m_fX < a_b.m_v2Min.m_fX)
        u = 1;
    else if (a_p.m_fX > a_b.m_v2Max.m_fX)
        u = 2;
    if (a_p.m_fY < a_b.m_v2Min.m_fY)
        u |= 8;
    else if (a_p.m_fY > a_b.m_v2Max.m_fY)
        u |= 4;
    return u;
}

bool _qContains(qCBox2 const& a_b, qCVec2 const& a_p) { return _qOutCode(a_b, a_p) == 0; }

// Barycentric test with edges ab and ac excluded and bc included; a flat
// triangle (d = 0) contains nothing.
bool _qIsPointInTriangle(qCVec2 const& a_p, qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c)
{
    float const d = (a_c.m_fY - a_a.m_fY) * (a_b.m_fX - a_a.m_fX) - (a_b.m_fY - a_a.m_fY) * (a_c.m_fX - a_a.m_fX);
    if (d == 0.0f)
        return false;
    float const u = ((a_c.m_fY - a_a.m_fY) * (a_p.m_fX - a_a.m_fX) - (a_p.m_fY - a_a.m_fY) * (a_c.m_fX - a_a.m_fX)) / d;
    float const v = ((a_b.m_fX - a_a.m_fX) * (a_p.m_fY - a_a.m_fY) - (a_p.m_fX - a_a.m_fX) * (a_b.m_fY - a_a.m_fY)) / d;
    return u > 0.0f && v > 0.0f && u + v <= 1.0f;
}

// Moves whichever end carries the bit onto the line x = a_fX (a_bX) or y = a_fY.
void _qClip(qCBox2 const& a_b, qCVec2& a_p0, qCVec2& a_p1, unsigned int a_uBit, float a_fEdge, bool a_bX)
{
    qCVec2& p = (_qOutCode(a_b, a_p0) & a_uBit) ? a_p0 : a_p1;
    if (!(_qOutCode(a_b, p) & a_uBit))
        return;
    if (a_bX)
        p = {a_fEdge, a_p0.m_fY + (a_fEdge - a_p0.m_fX) * (a_p1.m_fY - a_p0.m_fY) / (a_p1.m_fX - a_p0.m_fX)};
    else
        p = {a_p0.m_fX + (a_fEdge - a_p0.m_fY) * (a_p1.m_fX - a_p0.m_fX) / (a_p1.m_fY - a_p0.m_fY), a_fEdge};
}
} // namespace

void qCBox2::SetFromXZ(qCBox3 const& a_b)
{
    m_v2Min.SetFromXZ(a_b.m_v3Min);
    m_v2Max.SetFromXZ(a_b.m_v3Max);
}

bool qCBox2::EqualsXZ(qCBox3 const& a_b) const { return m_v2Min.EqualsXZ(a_b.m_v3Min) && m_v2Max.EqualsXZ(a_b.m_v3Max); }

void qCBox2::SetOrExtend(qCVec3 const& a_p, float a_fRadius)
{
    qCVec2 const vLow(a_p.m_fX - a_fRadius, a_p.m_fZ - a_fRadius), vHigh(a_p.m_fX + a_fRadius, a_p.m_fZ + a_fRadius);
    if (m_v2Min == qCVec2::Null && m_v2Max == qCVec2::Null)
    {
        m_v2Min = vLow;
        m_v2Max = vHigh;
        return;
    }
    m_v2Min = {std::min(m_v2Min.m_fX, vLow.m_fX), std::min(m_v2Min.m_fY, vLow.m_fY)};
    m_v2Max = {std::max(m_v2Max.m_fX, vHigh.m_fX), std::max(m_v2Max.m_fY, vHigh.m_fY)};
}

bool qCBox2::LineIntersects(qCVec2 a_p0, qCVec2 a_p1) const
{
    auto const settled = [this, &a_p0, &a_p1](bool& a_rbResult)
    {
        unsigned int const u0 = _qOutCode(*this, a_p0), u1 = _qOutCode(*this, a_p1);
        if ((u0 | u1) == 0)
            return a_rbResult = true, true;
        if (u0 & u1)
            return a_rbResult = false, true;
        return false;
    };
    bool bResult = false;
    if (settled(bResult))
        return bResult;
    // A clipped end that needs a division by a zero span cannot carry the bit:
    // both ends would lie on the same side and have been settled above.
    _qClip(*this, a_p0, a_p1, 1, m_v2Min.m_fX, true);
    _qClip(*this, a_p0, a_p1, 2, m_v2Max.m_fX, true);
    if (settled(bResult))
        return bResult;
    _qClip(*this, a_p0, a_p1, 8, m_v2Min.m_fY, false);
    _qClip(*this, a_p0, a_p1, 4, m_v2Max.m_fY, false);
    return _qContains(*this, a_p0) || _qContains(*this, a_p1);
}

bool qCBox2::TriangleIntersects(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c) const
{
    qCVec2 const aCorners[4] = {m_v2Min, {m_v2Min.m_fX, m_v2Max.m_fY}, {m_v2Max.m_fX, m_v2Min.m_fY}, m_v2Max};
    for (qCVec2 const& v : aCorners)
        if (_qIsPointInTriangle(v, a_a, a_b, a_c))
            return true;
    if (LineIntersects(a_a, a_b) || LineIntersects(a_b, a_c) || LineIntersects(a_c, a_a))
        return true;
    return _qContains(*this, a_a) || _qContains(*this, a_b) || _qContains(*this, a_c);
}

namespace
{
// 0 low, 1 high, 2 across the split.
unsigned int _qBox2_Side(float a_fMin, float a_fMax, float a_fSplit)
{
    return a_fMin >= a_fSplit ? 1u : (a_fMax < a_fSplit ? 0u : 2u);
}

unsigned int _qBox2_Quarter(unsigned int a_uX, unsigned int a_uSecond)
{
    return a_uX == 2 || a_uSecond == 2 ? 4u : a_uX * 2 + a_uSecond;
}
} // namespace

unsigned int qGetQuadQuater(qCBox2 const& a_b, qCVec2 const& a_vCentre)
{
    return _qBox2_Quarter(_qBox2_Side(a_b.m_v2Min.m_fX, a_b.m_v2Max.m_fX, a_vCentre.m_fX),
                          _qBox2_Side(a_b.m_v2Min.m_fY, a_b.m_v2Max.m_fY, a_vCentre.m_fY));
}

unsigned int qGetQuadQuater(qCBox3 const& a_b, qCVec2 const& a_vCentre)
{
    return _qBox2_Quarter(_qBox2_Side(a_b.m_v3Min.m_fX, a_b.m_v3Max.m_fX, a_vCentre.m_fX),
                          _qBox2_Side(a_b.m_v3Min.m_fZ, a_b.m_v3Max.m_fZ, a_vCentre.m_fY));
}

// The oriented box: world bounds, nearest points and the sphere tests, all
// worked out in the frame's local space.
#include "Common/Math/qOBox3.h"

#include <algorithm>
#include <cmath>

namespace
{
// The three floats must lie together in memory in x, y, z order, and a_i must stay below 3.
float _qAtOBox3(qCVec3 const& a_v, unsigned int a_i) { return (&a_v.m_fX)[a_i]; }

// Per axis into [min, max]; an inverted axis gives its max, never a fault.
float _qClamp(float a_f, float a_fMin, float a_fMax) { return std::min(std::max(a_f, a_fMin), a_fMax); }
qCVec3 _qClamp(qCVec3 const& a_p, qCBox3 const& a_b)
{
    return {_qClamp(a_p.m_fX, a_b.m_v3Min.m_fX, a_b.m_v3Max.m_fX), _qClamp(a_p.m_fY, a_b.m_v3Min.m_fY, a_b.m_v3Max.m_fY),
            _qClamp(a_p.m_fZ, a_b.m_v3Min.m_fZ, a_b.m_v3Max.m_fZ)};
}

qCVec3 _qAbs(qCVec3 const& a_v) { return {std::fabs(a_v.m_fX), std::fabs(a_v.m_fY), std::fabs(a_v.m_fZ)}; }
} // namespace

void qCOBox3::ComputeWorldBox(qCBox3& a_rOut) const { a_rOut.Transform(m_m4Transform, m_b3Box.m_v3Min, m_b3Box.m_v3Max); }

qCVec3 qCOBox3::ComputeWorldCenter() const { return m_m4Transform.TransformPoint(m_b3Box.GetCenter()); }

// The diagonal goes through as a direction, so the frame's translation has no part in it; rotation
// can turn components negative, hence _qAbs.
qCVec3 qCOBox3::GetWorldExtent() const { return _qAbs(m_m4Transform.TransformVector(m_b3Box.GetExtent())); }

void qCOBox3::GetWorldCorners(qCVec3 a_aOut[8]) const
{
    m_b3Box.GetCorners(a_aOut);
    m_m4Transform.TransformPoints(a_aOut, a_aOut, 8);
}

void qCOBox3::GetWorldFaceCenters(qCVec3 a_aOut[6]) const
{
    m_b3Box.GetFaceCenters(a_aOut);
    m_m4Transform.TransformPoints(a_aOut, a_aOut, 6);
}

void qCOBox3::GetWorldXZ(qCBox2& a_rOut) const
{
    qCBox3 oWorld;
    ComputeWorldBox(oWorld);
    oWorld.GetXZ(a_rOut);
}

void qCOBox3::ComputeNearestPoint(qCVec3 const& a_p, qCVec3& a_rOut) const
{
    // Clamping each local axis on its own finds the nearest point only because the axes are
    // orthogonal.
    a_rOut = m_m4Transform.TransformPoint(_qClamp(m_m4Transform.OrthoInvTransformPoint(a_p), m_b3Box));
}

bool qCOBox3::ContainsPoint(qCVec3 const& a_p) const
{
    qCVec3 const vLocal = m_m4Transform.OrthoInvTransformPoint(a_p);
    // Strict comparisons keep points on a face inside; no number lies within an inverted axis.
    for (unsigned int i = 0; i < 3; ++i)
        if (_qAtOBox3(vLocal, i) < _qAtOBox3(m_b3Box.m_v3Min, i) || _qAtOBox3(vLocal, i) > _qAtOBox3(m_b3Box.m_v3Max, i))
            return false;
    return true;
}

bool qCOBox3::ContainsSphere(qCVec3 const& a_vCentre, float a_fRadius) const
{
    qCVec3 const vLocal = m_m4Transform.OrthoInvTransformPoint(a_vCentre);
    // Brings the radius into local units by one axis's length: under a scale of 2, a radius of 3
    // becomes 1.5.
    float const fRadius = a_fRadius / m_m4Transform.GetRow(2).GetNorm();
    // With local bounds 0 to 10 and a radius of 1.5 the centre must lie from 1.5 to 8.5. A sphere
    // wider than the box leaves no such range, and the negated form makes NaN fail too.
    for (unsigned int i = 0; i < 3; ++i)
        if (!(_qAtOBox3(m_b3Box.m_v3Min, i) + fRadius <= _qAtOBox3(vLocal, i) && _qAtOBox3(vLocal, i) <= _qAtOBox3(m_b3Box.m_v3Max, i) - fRadius))
            return false;
    return true;
}

bool qCOBox3::GetProximity(qCVec3 const& a_vCentre, float a_fRadius) const
{
    qCVec3 const vLocal = m_m4Transform.OrthoInvTransformPoint(a_vCentre);
    float const fRadius = a_fRadius / m_m4Transform.GetRow(2).GetNorm();
    for (unsigned int i = 0; i < 3; ++i)
        if (_qAtOBox3(vLocal, i) < _qAtOBox3(m_b3Box.m_v3Min, i) - fRadius)
            return false;
    for (unsigned int i = 0; i < 3; ++i)
        if (_qAtOBox3(vLocal, i) > _qAtOBox3(m_b3Box.m_v3Max, i) + fRadius)
            return false;
    // The axis tests let through centres near an edge or corner that are still too far off: 1
    // beyond on two axes with a radius of 1.2 compares 1.44 with 2, so there is no contact.
    return fRadius * fRadius >= (_qClamp(vLocal, m_b3Box) - vLocal).GetSquareNorm();
}

bool qCOBox3::IntersectsSegment(qCVec3 const& a_p0, qCVec3 const& a_p1, float* a_pT) const
{
    // An affine mapping keeps ratios along the segment, so a fraction found in local space holds
    // for the world segment.
    return m_b3Box.IntersectsSegment(m_m4Transform.OrthoInvTransformPoint(a_p0), m_m4Transform.OrthoInvTransformPoint(a_p1),
                                     a_pT);
}

bool qCOBox3::Intersects(qCBox3 const& a_b) const
{
    qCBox3 oWorld;
    ComputeWorldBox(oWorld);
    for (unsigned int i = 0; i < 3; ++i)
        if (_qAtOBox3(oWorld.m_v3Max, i) < _qAtOBox3(a_b.m_v3Min, i) || _qAtOBox3(a_b.m_v3Max, i) < _qAtOBox3(oWorld.m_v3Min, i))
            return false;
    return true;
}

bool qCOBox3::Intersects(qCOBox3 const& a_b) const
{
    qCBox3 oOther;
    a_b.ComputeWorldBox(oOther);
    return Intersects(oOther);
}

void qCOBox3::InflateWorld(float a_fDistance)
{
    // Without _qAbs a rotated frame could give negative components and pull faces inwards. It also
    // means that a negative distance grows the box.
    qCVec3 const vLocal = _qAbs(m_m4Transform.OrthoInvTransformVector(qCVec3(a_fDistance)));
    m_b3Box.m_v3Min -= vLocal;
    m_b3Box.m_v3Max += vLocal;
}

// Only the translation row changes, so a_v is in world space and m_b3Box stays as it is.
void qCOBox3::Offset(qCVec3 const& a_v) { m_m4Transform.SetRow(3, m_m4Transform.GetTranslation() + a_v); }

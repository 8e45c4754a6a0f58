// The bounding shapes' constructions and containment tests.
#include "Common/Math/qShapes.h"

#include "Common/Math/qSpherical.h"

#include <cmath>
#include <cstdlib>

// The squared radius is a quarter of the squared distance, so the root is needed only for the
// radius. Ends (0, 0, 0) and (0, 6, 8) give 100 / 4 = 25, radius 5 and centre (0, 3, 4).
void qCSphere::SetContains(qCVec3 const& a_a, qCVec3 const& a_b)
{
    m_v3Center = (a_a + a_b) * 0.5f;
    m_fSquareRadius = (a_b - a_a).GetSquareNorm() * 0.25f;
    m_fRadius = std::sqrt(m_fSquareRadius);
}

// With R the radius and h the height, the rim is at distance R when R^2 = (h - R)^2 + (h tan)^2,
// so R = h (1 + tan^2) / 2. For 45 degrees and height 2 that is 2, with the centre in the base.
// The axis must have unit length, and the radius must be set before the centre, which uses it.
void qCSphere::SetContainsCone(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHalfAngle, float a_fHeight)
{
    float const fTan = std::tan(a_fHalfAngle);
    SetRadius(a_fHeight * 0.5f * (1.0f + fTan * fTan));
    m_v3Center = a_vApex + a_vAxis * m_fRadius;
}

qCVec3 qCSphere::ComputeRandomPoint() const
{
    float const c_fPi = 3.14159265f;
    // Each draw is one of 0, 0.001 up to 0.999. Separate statements fix the order in which rand()
    // is consumed, so a given seed repeats the same point.
    float const f1 = static_cast<float>(std::rand() % 1000) * 0.001f;
    float const f2 = static_cast<float>(std::rand() % 1000) * 0.001f;
    float const f3 = static_cast<float>(std::rand() % 1000) * 0.001f;
    qCVec3 v;
    // The cube root makes the distance follow the volume: f1 = 0.125 gives half the radius, and
    // half the radius encloses an eighth of the sphere.
    v.Set(qCSpherical(f2 * 2.0f * c_fPi, f3 * c_fPi - c_fPi * 0.5f, m_fRadius * std::cbrt(f1)));
    return m_v3Center + v;
}

void qCCone::Ui_SetAt(qCVec3 const& a_v)
{
    float const fSquare = a_v.GetSquareNorm();
    if (fSquare > c_fNormalizableSquareEpsilon)
        m_v3At = a_v / std::sqrt(fSquare);
}

bool qCCylinder::Contains(qCVec3 const& a_p) const
{
    if (a_p.m_fY < m_v3Center.m_fY + m_fBottom || a_p.m_fY > m_v3Center.m_fY + m_fTop)
        return false;
    float const dx = m_v3Center.m_fX - a_p.m_fX, dz = m_v3Center.m_fZ - a_p.m_fZ;
    // Rejects by the bounding square before any squaring.
    if (std::fabs(dx) > m_fRadius || std::fabs(dz) > m_fRadius)
        return false;
    return dx * dx + dz * dz <= m_fRadius * m_fRadius;
}

bool qCCylinder::ContainsSphere(qCVec3 const& a_vCentre, float a_fRadius) const
{
    if (a_vCentre.m_fY < m_v3Center.m_fY + m_fBottom + a_fRadius || a_vCentre.m_fY > m_v3Center.m_fY + m_fTop - a_fRadius)
        return false;
    // Shrinking the cylinder by the sphere's radius reduces the question to its centre. A sphere
    // wider than the cylinder makes this negative, say 1 - 3 = -2, and the fabs tests then refuse
    // it; the squares alone would compare against 4.
    float const fRadius = m_fRadius - a_fRadius;
    float const dx = m_v3Center.m_fX - a_vCentre.m_fX, dz = m_v3Center.m_fZ - a_vCentre.m_fZ;
    if (std::fabs(dx) > fRadius || std::fabs(dz) > fRadius)
        return false;
    return dx * dx + dz * dz <= fRadius * fRadius;
}

qCPyramid::qCPyramid(qCVec3 const& a_vApex, qCVec3 const& a_b1, qCVec3 const& a_b2, qCVec3 const& a_b3, qCVec3 const& a_b4)
    : m_av3Points{a_vApex, a_b1, a_b2, a_b3, a_b4}
{
    for (unsigned int k = 0; k < 4; ++k)
    {
        qCVec3 const& b1 = m_av3Points[1 + k];
        // The remainder closes the ring: the fourth side joins the last base corner to the first.
        qCVec3 const& b2 = m_av3Points[1 + (k + 1) % 4];
        qCVec3 vNormal = (b1 - a_vApex).Cross(b2 - a_vApex);
        // The apex and two neighbouring corners must not lie on one line, or the normal has zero
        // length and cannot be scaled.
        vNormal = vNormal / vNormal.GetNorm();
        m_aPlanes[k] = {vNormal, vNormal.Dot(a_vApex)};
    }
}

// Only a box wholly outside one side is refused. True can therefore also come back for a box near
// an edge that touches nothing, or one beyond the base, which has no plane.
bool qCPyramid::Intersects(qCBox3 const& a_b) const
{
    for (qCPlane const& oPlane : m_aPlanes)
        if (oPlane.IsBoxInsideNegativeHalfSpace(a_b))
            return false;
    return true;
}

// The world box encloses the oriented one, so false still holds for it, while true may be reported
// more often.
bool qCPyramid::Intersects(qCOBox3 const& a_b) const
{
    qCBox3 oWorld;
    a_b.ComputeWorldBox(oWorld);
    return Intersects(oWorld);
}

qCVec3 qCOArc3::ComputePoint(float a_fT, float a_fRadiusScale) const
{
    // Angles are blended as plain numbers without wrapping: from 6 to 0.5 the arc runs back
    // through 3.25 at t = 0.5. A t outside 0 to 1 continues past the ends.
    float const fAngle = m_fStartAngle * (1.0f - a_fT) + m_fEndAngle * a_fT;
    float const fRadius = m_fRadius * a_fRadiusScale;
    return m_v3Center + m_v3SineAxis * (std::sin(fAngle) * fRadius) + m_v3CosineAxis * (std::cos(fAngle) * fRadius);
}

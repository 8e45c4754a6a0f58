// The extent union's tests, measures, random points, bounds, stored form and drawing.
#include "Common/Math/qExtentUnion.h"

#include "Common/Kernel/qRandom.h"
#include "Common/Math/qGeometry.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qShapes.h"
#include "Common/Serialization/qSerializer.h"

#include <algorithm>
#include <cmath>

// Answers geometric questions about one shape centred on its own origin with Y as its axis: a box,
// sphere, cylinder or cone, chosen by m_eKind. Each operation first passes the kind through
// _qExtentUnion_Kind and then works with that kind's sizes in the local frame. Overloads taking a
// matrix move the point into that frame, or move the shape's bounds or drawing out of it.
// _LocalBounds is the shared source for the bounding boxes and for the ray test of cylinders and
// cones. The cone has no clamping, inflation or random points, and those calls leave their output
// or the shape as it was.
qIMPLEMENT_CLASS(qCExtentUnion);

namespace
{
constexpr float c_fExtentUnionHalfPi = 1.5707964f;

// Any kind outside the four is a box.
qSExtent::EType _qExtentUnion_Kind(qSExtent::EType a_eKind)
{
    // The range test relies on Cylinder lying between Sphere and Cone in the enum. A stored kind
    // of 9, for example, behaves as a box while m_eKind itself keeps the 9.
    return a_eKind >= qSExtent::Sphere && a_eKind <= qSExtent::Cone ? a_eKind : qSExtent::Box;
}

// The limits are symmetric about the centre: with a half size of 2, 5 becomes 2 and -5 becomes -2.
float _qExtentUnion_Clamp(float a_f, float a_fHalf) { return std::min(std::max(a_f, -a_fHalf), a_fHalf); }
// The floor at zero stops a negative margin from turning a size inside out: 2 with a margin of -3
// gives 0, not -1.
float _qExtentUnion_Grow(float a_f, float a_fMargin) { return std::max(0.0f, a_f + a_fMargin); }

// The point moved into the cone's own frame: its apex at the origin.
qCVec3 _qExtentUnion_ConeLocal(qCVec3 const& a_p, float a_fHalfHeight)
{
    // The apex sits at y = -half height and the cone opens towards +Y, so after the shift it spans
    // y from 0 to twice the half height, as the qGeometry cone calls take it.
    return qCVec3(a_p.m_fX, a_p.m_fY + a_fHalfHeight, a_p.m_fZ);
}

// p scaled to the radius when it lies beyond it: the origin for a radius of 1e-7 or less.
template <class V> V _qExtentUnion_ClampLength(V const& a_v, float a_fRadius)
{
    float const fSquare = a_v.GetSquareNorm();
    // Comparing squares spares the root for points already inside, which come back unchanged.
    if (fSquare <= a_fRadius * a_fRadius)
        return a_v;
    if (a_fRadius <= 1e-7f)
        return V();
    // For (3, 4) and a radius of 2.5 the square is 25 against 6.25, the factor is 2.5 / 5, and the
    // result is (1.5, 2).
    return a_v * (a_fRadius / std::sqrt(fSquare));
}
} // namespace

qCTStr<char> qSExtent::GetLabel(unsigned int a_uKind)
{
    static char const* const s_aszLabels[] = {"Box", "Sphere", "Cylinder", "Cone"};
    // The labels follow the numeric order of the kinds, so a new kind needs both an entry here and
    // a higher limit; a number past the last label gives an empty string.
    return a_uKind < 4 ? qCTStr<char>(s_aszLabels[a_uKind]) : qCTStr<char>();
}

void qCExtentUnion::SetBox(qCVec3 const& a_vHalfSize)
{
    m_eKind = qSExtent::Box;
    m_v3BoxHalfSize = a_vHalfSize;
}

void qCExtentUnion::SetSphere(float a_fRadius)
{
    m_eKind = qSExtent::Sphere;
    m_fSphereRadius = a_fRadius;
}

void qCExtentUnion::SetCylinder(float a_fRadius, float a_fHalfHeight)
{
    m_eKind = qSExtent::Cylinder;
    m_fCylinderRadius = a_fRadius;
    m_fCylinderHalfHeight = a_fHalfHeight;
}

void qCExtentUnion::SetCone(float a_fHalfAngle, float a_fHalfHeight)
{
    // Kind and sizes are set together, as the kind decides which sizes the other methods use. The
    // angle is in radians, and the base radius is derived from it rather than stored.
    m_eKind = qSExtent::Cone;
    m_fConeHalfAngle = a_fHalfAngle;
    m_fConeHalfHeight = a_fHalfHeight;
}

float qCExtentUnion::GetHalfHeight() const
{
    switch (_qExtentUnion_Kind(m_eKind))
    {
    case qSExtent::Sphere: return m_fSphereRadius;
    case qSExtent::Cylinder: return m_fCylinderHalfHeight;
    case qSExtent::Cone: return m_fConeHalfHeight;
    default: return m_v3BoxHalfSize.m_fY;
    }
}

// The full height times the tangent: a half height of 1 and a half angle of 45 degrees give a base
// radius of 2. Changing the height at a fixed angle therefore changes the base too.
float qCExtentUnion::GetConeBaseRadius() const { return 2.0f * m_fConeHalfHeight * std::tan(m_fConeHalfAngle); }

// ---------------------------------------------------------------- containment and clamping

bool qCExtentUnion::ContainsPoint(qCVec3 const& a_p) const
{
    switch (_qExtentUnion_Kind(m_eKind))
    {
    // The surface counts as inside for the sphere and the cylinder, but not for the box below. A
    // sphere of radius 0 still contains its centre, while a box with a zero half size contains
    // nothing.
    case qSExtent::Sphere: return a_p.GetSquareNorm() <= m_fSphereRadius * m_fSphereRadius;
    case qSExtent::Cylinder:
        return std::fabs(a_p.m_fY) <= m_fCylinderHalfHeight
            && a_p.m_fX * a_p.m_fX + a_p.m_fZ * a_p.m_fZ <= m_fCylinderRadius * m_fCylinderRadius;
    case qSExtent::Cone:
        return qGeometry::PointIsInAACone(_qExtentUnion_ConeLocal(a_p, m_fConeHalfHeight), m_fConeHalfAngle,
                                          2.0f * m_fConeHalfHeight);
    default:
        return std::fabs(a_p.m_fX) < m_v3BoxHalfSize.m_fX && std::fabs(a_p.m_fY) < m_v3BoxHalfSize.m_fY
            && std::fabs(a_p.m_fZ) < m_v3BoxHalfSize.m_fZ;
    }
}

bool qCExtentUnion::ContainsPoint(qCVec3 const& a_p, float a_fMargin) const
{
    switch (_qExtentUnion_Kind(m_eKind))
    {
    case qSExtent::Sphere:
    {
        // The radius is floored before squaring because the square would hide a negative sign:
        // radius 1 with margin -3 would otherwise give 4 and accept points up to distance 2.
        float const r = _qExtentUnion_Grow(m_fSphereRadius, a_fMargin);
        return a_p.GetSquareNorm() <= r * r;
    }
    case qSExtent::Cylinder:
    {
        float const r = _qExtentUnion_Grow(m_fCylinderRadius, a_fMargin);
        // The height needs no such floor: a negative sum is below any absolute value, so the test
        // fails by itself.
        return std::fabs(a_p.m_fY) <= m_fCylinderHalfHeight + a_fMargin && a_p.m_fX * a_p.m_fX + a_p.m_fZ * a_p.m_fZ <= r * r;
    }
    case qSExtent::Cone:
        return qGeometry::PointIsInAACone(_qExtentUnion_ConeLocal(a_p, m_fConeHalfHeight), m_fConeHalfAngle,
                                          2.0f * m_fConeHalfHeight, a_fMargin);
    default:
        return std::fabs(a_p.m_fX) < m_v3BoxHalfSize.m_fX + a_fMargin && std::fabs(a_p.m_fY) < m_v3BoxHalfSize.m_fY + a_fMargin
            && std::fabs(a_p.m_fZ) < m_v3BoxHalfSize.m_fZ + a_fMargin;
    }
}

bool qCExtentUnion::ContainsPoint(qCVec3 const& a_vWorld, qCMatrix4 const& a_m) const
{
    // The shape is centred and unrotated in its own frame, so the point is brought there instead
    // of the shape being moved out.
    return ContainsPoint(a_m.OrthoInvTransformPoint(a_vWorld));
}

// A point inside comes back unchanged, and one outside moves to the surface. a_rOut may be the
// same object as a_p, since each result is complete before it is assigned. For a cone a_rOut is
// not written, so the caller has to give it a value beforehand.
void qCExtentUnion::ClampPoint(qCVec3& a_rOut, qCVec3 const& a_p) const
{
    switch (_qExtentUnion_Kind(m_eKind))
    {
    case qSExtent::Sphere: a_rOut = _qExtentUnion_ClampLength(a_p, m_fSphereRadius); return;
    case qSExtent::Cylinder:
    {
        // The disc and the height are independent, so clamping them separately gives the nearest
        // point. The 2D vector carries z in its m_fY, which is why vRound.m_fY goes into the third
        // place below.
        qCVec2 const vRound = _qExtentUnion_ClampLength(qCVec2(a_p.m_fX, a_p.m_fZ), m_fCylinderRadius);
        a_rOut = qCVec3(vRound.m_fX, _qExtentUnion_Clamp(a_p.m_fY, m_fCylinderHalfHeight), vRound.m_fY);
        return;
    }
    case qSExtent::Cone: return;                        // no nearest point is computed for a cone
    default:
        a_rOut = qCVec3(_qExtentUnion_Clamp(a_p.m_fX, m_v3BoxHalfSize.m_fX), _qExtentUnion_Clamp(a_p.m_fY, m_v3BoxHalfSize.m_fY),
                        _qExtentUnion_Clamp(a_p.m_fZ, m_v3BoxHalfSize.m_fZ));
        return;
    }
}

void qCExtentUnion::ClampPoint(qCVec3& a_rOut, qCVec3 const& a_p, float a_fMargin) const
{
    // The margin goes into a copy, so this shape keeps its sizes. A negative margin larger than
    // the sizes collapses the copy to its centre, and the point is clamped to there.
    qCExtentUnion oGrown(*this);
    oGrown.Inflate(a_fMargin);
    oGrown.ClampPoint(a_rOut, a_p);
}

// Sizes stop at zero, so opposite margins do not always cancel: a radius of 2 inflated by -3 and
// then by 3 ends at 3. A cone keeps its sizes.
void qCExtentUnion::Inflate(float a_fMargin)
{
    switch (_qExtentUnion_Kind(m_eKind))
    {
    case qSExtent::Sphere: m_fSphereRadius = _qExtentUnion_Grow(m_fSphereRadius, a_fMargin); return;
    case qSExtent::Cylinder:
        m_fCylinderRadius = _qExtentUnion_Grow(m_fCylinderRadius, a_fMargin);
        m_fCylinderHalfHeight = _qExtentUnion_Grow(m_fCylinderHalfHeight, a_fMargin);
        return;
    case qSExtent::Cone: return;
    default:
        m_v3BoxHalfSize = qCVec3(_qExtentUnion_Grow(m_v3BoxHalfSize.m_fX, a_fMargin), _qExtentUnion_Grow(m_v3BoxHalfSize.m_fY, a_fMargin),
                                 _qExtentUnion_Grow(m_v3BoxHalfSize.m_fZ, a_fMargin));
        return;
    }
}

// ---------------------------------------------------------------- penetration and rays

float qCExtentUnion::ComputePenetration(qCVec3 const& a_p) const
{
    // The depth falls out of the same calculation as the normal, which is dropped here.
    qCVec3 vNormal;
    return ComputePenetrationAndNormal(a_p, vNormal);
}

// The depth is positive inside, zero on the surface and negative outside. For the sphere, cylinder
// and box the normal has unit length and points out through the face that gave the depth. Outside
// an edge or corner of the cylinder or box, the value is the largest overshoot along one
// direction, not the straight distance to the shape.
float qCExtentUnion::ComputePenetrationAndNormal(qCVec3 const& a_p, qCVec3& a_rNormal) const
{
    switch (_qExtentUnion_Kind(m_eKind))
    {
    case qSExtent::Sphere:
    {
        float const fLength = a_p.GetNorm();
        // At the centre there is no direction to divide out, so up is chosen; the depth there is
        // close to the whole radius.
        a_rNormal = fLength <= 1e-7f ? qCVec3::UnitY : a_p / fLength;
        return m_fSphereRadius - fLength;
    }
    case qSExtent::Cylinder:
    {
        float const fRho = std::sqrt(a_p.m_fX * a_p.m_fX + a_p.m_fZ * a_p.m_fZ);
        float const fSide = m_fCylinderRadius - fRho, fCap = m_fCylinderHalfHeight - std::fabs(a_p.m_fY);
        // The nearer surface wins, and a tie goes to the side. With radius 2 and half height 3,
        // the point (1, 2.5, 0) has 1 to the side and 0.5 to the cap, so the normal is +Y and the
        // depth 0.5.
        if (fSide > fCap)
        {
            a_rNormal = qCVec3(0.0f, a_p.m_fY >= 0.0f ? 1.0f : -1.0f, 0.0f);
            return fCap;
        }
        // On the axis no horizontal direction exists, so X stands in and the division by zero is
        // avoided.
        a_rNormal = fRho <= 1e-7f ? qCVec3::UnitX : qCVec3(a_p.m_fX / fRho, 0.0f, a_p.m_fZ / fRho);
        return fSide;
    }
    case qSExtent::Cone:
        // The shift to the apex is a pure translation, so the returned normal needs no conversion
        // back.
        return qGeometry::ComputePointPenetrationAndNormalInAACone(_qExtentUnion_ConeLocal(a_p, m_fConeHalfHeight),
                                                                   m_fConeHalfAngle, 2.0f * m_fConeHalfHeight, a_rNormal);
    default:
    {
        unsigned int uAxis = 0;
        // Starts with X and looks for the axis with the least depth. Half sizes (1, 2, 3) and the
        // point (0.5, -1.8, 0) give 0.5, 0.2 and 3, so Y wins with the normal (0, -1, 0). Ties
        // keep the earlier axis.
        float fDepth = m_v3BoxHalfSize.m_fX - std::fabs(a_p.m_fX);
        for (unsigned int i = 1; i < 3; ++i)
        {
            // Indexing from m_fX relies on the three coordinates lying next to each other in
            // memory, in the order x, y, z.
            float const f = (&m_v3BoxHalfSize.m_fX)[i] - std::fabs((&a_p.m_fX)[i]);
            if (f < fDepth)
            {
                fDepth = f;
                uAxis = i;
            }
        }
        a_rNormal = qCVec3::Null;
        (&a_rNormal.m_fX)[uAxis] = (&a_p.m_fX)[uAxis] >= 0.0f ? 1.0f : -1.0f;
        return fDepth;
    }
    }
}

// a_pHit may be null, and it is written only when the result is true.
bool qCExtentUnion::IntersectsRay(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCVec3* a_pHit) const
{
    qSExtent::EType const eKind = _qExtentUnion_Kind(m_eKind);
    if (eKind == qSExtent::Box)
    {
        float t = 0.0f;
        // t is the fraction of the way from a_vFrom to a_vTo, so the hit point is found by
        // interpolating between them.
        if (!qGeometry::SegmentIntersectsAABox(a_vFrom, a_vTo, -m_v3BoxHalfSize, m_v3BoxHalfSize, &t))
            return false;
        if (a_pHit)
            *a_pHit = a_vFrom + (a_vTo - a_vFrom) * t;
        return true;
    }
    // The cylinder and the cone are tested as the sphere of their local box,
    // rather than by a sphere radius they do not use.
    float fRadius = m_fSphereRadius;
    if (eKind != qSExtent::Sphere)
    {
        qCVec3 vMin, vMax;
        _LocalBounds(vMin, vMax);
        // The bounds are symmetric, so the length of the upper corner is the radius of the sphere
        // around the whole box. A cylinder of radius 3 and half height 4 gives the root of 9 + 16
        // + 9, about 5.83, so a hit can lie well off the real surface.
        fRadius = vMax.GetNorm();
    }
    qCVec3 vP1, vP2;
    if (!qIntersect::LineSphere(a_vFrom, a_vTo, qCVec3::Null, fRadius, &vP1, &vP2))
        return false;
    // Of the two crossing points the one closer to a_vFrom is returned, whatever order they come
    // in; the first is kept on a tie.
    if (a_pHit)
        *a_pHit = (vP2 - a_vFrom).GetSquareNorm() < (vP1 - a_vFrom).GetSquareNorm() ? vP2 : vP1;
    return true;
}

// ---------------------------------------------------------------- random points

namespace
{
// Shared by both public overloads. a_bMargin selects a different spread of distances as well as
// the grown size, so a margin of 0 does not give the same points as the overload without a margin.
void _qExtentUnion_RandomPoint(qCExtentUnion const& a_roExtent, qCVec3& a_rOut, qCRandom& a_roRandom, bool a_bMargin,
                               float a_fMargin)
{
    switch (_qExtentUnion_Kind(a_roExtent.m_eKind))
    {
    case qSExtent::Sphere:
    {
        // The order of the draws is part of the result: swapping them changes which point a given
        // random sequence produces.
        float const fTheta = a_roRandom.GetFloatAroundZero(c_fExtentUnionHalfPi);
        float const fPhi = a_roRandom.GetFloatAroundZero(c_fExtentUnionHalfPi);
        float const u = a_roRandom.GetFloat(0.0f, 1.0f);
        // With a margin, the cube root spreads the distance evenly by volume: u = 0.5 gives 0.79
        // of the radius. Without one, the cube gathers points near the centre: the same u gives
        // 0.125.
        float const fRho = a_bMargin ? std::cbrt(u) * _qExtentUnion_Grow(a_roExtent.m_fSphereRadius, a_fMargin)
                                     : u * u * u * a_roExtent.m_fSphereRadius;
        a_rOut = qCVec3(std::sin(fTheta) * std::cos(fPhi) * fRho, std::sin(fPhi) * fRho, std::cos(fTheta) * std::cos(fPhi) * fRho);
        return;
    }
    case qSExtent::Cylinder:
    {
        float const fTheta = a_roRandom.GetFloatAroundZero(c_fExtentUnionHalfPi);
        float const u = a_roRandom.GetFloat(0.0f, 1.0f);
        float const y = a_roRandom.GetFloatAroundZero(a_bMargin ? _qExtentUnion_Grow(a_roExtent.m_fCylinderHalfHeight, a_fMargin)
                                                                : a_roExtent.m_fCylinderHalfHeight);
        // The disc counterpart of the sphere's rule: with a margin u = 0.25 gives half the radius,
        // evenly by area, and without one it gives a sixteenth.
        float const fRho = a_bMargin ? std::sqrt(u) * _qExtentUnion_Grow(a_roExtent.m_fCylinderRadius, a_fMargin)
                                     : u * u * a_roExtent.m_fCylinderRadius;
        a_rOut = qCVec3(std::sin(fTheta) * fRho, y, std::cos(fTheta) * fRho);
        return;
    }
    // No number is drawn and a_rOut stays as the caller left it.
    case qSExtent::Cone: return;
    default:
    {
        qCVec3 const& h = a_roExtent.m_v3BoxHalfSize;
        // Separate statements fix the order x, y, z; as arguments of a single call they could be
        // drawn in another order.
        float const x = a_roRandom.GetFloatAroundZero(a_bMargin ? _qExtentUnion_Grow(h.m_fX, a_fMargin) : h.m_fX);
        float const y = a_roRandom.GetFloatAroundZero(a_bMargin ? _qExtentUnion_Grow(h.m_fY, a_fMargin) : h.m_fY);
        float const z = a_roRandom.GetFloatAroundZero(a_bMargin ? _qExtentUnion_Grow(h.m_fZ, a_fMargin) : h.m_fZ);
        a_rOut = qCVec3(x, y, z);
        return;
    }
    }
}
} // namespace

void qCExtentUnion::ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom) const
{
    _qExtentUnion_RandomPoint(*this, a_rOut, a_roRandom, false, 0.0f);
}

void qCExtentUnion::ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom, float a_fMargin) const
{
    _qExtentUnion_RandomPoint(*this, a_rOut, a_roRandom, true, a_fMargin);
}

// ---------------------------------------------------------------- bounds and scale

void qCExtentUnion::_LocalBounds(qCVec3& a_rMin, qCVec3& a_rMax) const
{
    switch (_qExtentUnion_Kind(m_eKind))
    {
    case qSExtent::Sphere: a_rMax = qCVec3(m_fSphereRadius); break;
    case qSExtent::Cylinder: a_rMax = qCVec3(m_fCylinderRadius, m_fCylinderHalfHeight, m_fCylinderRadius); break;
    case qSExtent::Cone:
    {
        // The cone is as wide as its base even though it narrows to a point at the other end, so R
        // bounds both horizontal axes.
        float const R = GetConeBaseRadius();
        a_rMax = qCVec3(R, m_fConeHalfHeight, R);
        break;
    }
    default: a_rMax = m_v3BoxHalfSize; break;
    }
    a_rMin = -a_rMax;
}

// Replaces whatever the box held, while ExtendBounding grows the box it is given.
void qCExtentUnion::ComputeBounding(qCBox3& a_rBox) const { _LocalBounds(a_rBox.m_v3Min, a_rBox.m_v3Max); }

void qCExtentUnion::ExtendBounding(qCBox3& a_rBox) const
{
    qCVec3 vMin, vMax;
    _LocalBounds(vMin, vMax);
    a_rBox.Extend(vMin, vMax);
}

void qCExtentUnion::ExtendBounding(qCBox3& a_rBox, qCMatrix4 const& a_m) const
{
    if (_qExtentUnion_Kind(m_eKind) == qSExtent::Sphere)
    {
        // Rotation does not change a sphere, so its bounds come straight from the centre and
        // radius. Going through a local cube would loosen them: turned by 45 degrees it reaches
        // 1.41 times the radius. The matrix contributes its translation here and no scale.
        qCVec3 const vCentre = a_m.GetTranslation(), vRadius(m_fSphereRadius);
        a_rBox.Extend(vCentre - vRadius, vCentre + vRadius);
        return;
    }
    qCVec3 vMin, vMax;
    _LocalBounds(vMin, vMax);
    a_rBox.Extend(a_m, vMin, vMax);
}

void qCExtentUnion::Scale(qCVec3 const& a_vScale)
{
    // The horizontal factor of the round kinds: the one further from 1, z on a tie.
    float const k = std::fabs(a_vScale.m_fX - 1.0f) > std::fabs(a_vScale.m_fZ - 1.0f) ? a_vScale.m_fX : a_vScale.m_fZ;
    switch (_qExtentUnion_Kind(m_eKind))
    {
    case qSExtent::Sphere: m_fSphereRadius *= 1.0f + (a_vScale - qCVec3::UnitAll).GetAbsMax(); return;
    case qSExtent::Cylinder:
        m_fCylinderHalfHeight *= a_vScale.m_fY;
        // For a scale of (0.5, 1, 1.2) the distances from 1 are 0.5 and 0.2, so the radius is
        // halved; a round shape cannot take both factors.
        m_fCylinderRadius *= k;
        return;
    case qSExtent::Cone:
    {
        float const fHeight = 2.0f * m_fConeHalfHeight;
        float const fScaledHalfHeight = m_fConeHalfHeight * a_vScale.m_fY;
        // The new angle is the one whose base radius is k times the old at the new height. With 45
        // degrees, half height 1 and scale (2, 1, 1) it is atan2(4, 2), about 63.4 degrees, and
        // the base grows from 2 to 4. atan2 also copes with a height scaled to zero, where a
        // quotient would divide by zero.
        m_fConeHalfAngle = std::atan2(k * fHeight * std::tan(m_fConeHalfAngle), 2.0f * fScaledHalfHeight);
        m_fConeHalfHeight = fScaledHalfHeight;
        return;
    }
    default: m_v3BoxHalfSize = m_v3BoxHalfSize * a_vScale; return;
    }
}

// ---------------------------------------------------------------- stored form

bool qCExtentUnion::Serialize(qISerializer& a_roSerializer, char const*)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Loads go into a copy, taken only when every value was read.
    qCExtentUnion oRead(*this);
    // Saving writes from this object, while loading fills the copy, so a failure at any later step
    // leaves the object unchanged.
    qCExtentUnion& r = bSaving ? *this : oRead;
    unsigned int uLayout = 1;
    // Files below version 6 have no layout number in front of the kind, so reading one there would
    // consume the kind instead; they count as layout 0.
    if (bSaving || a_roSerializer.IsFileVersionAtLeast(6))
    {
        if (!a_roSerializer.Serialize(uLayout, nullptr))
            return false;
    }
    else
        uLayout = 0;
    int iKind = static_cast<int>(r.m_eKind);
    if (!a_roSerializer.Serialize(iKind, nullptr))
        return false;
    // The number is kept as read, even outside the four kinds. Such a value reads and writes the
    // box extent below and survives another save.
    r.m_eKind = static_cast<qSExtent::EType>(iKind);
    bool bRead;
    // Just the sizes of the current kind are stored, so the kind has to be known before this
    // point. Changing the order or number of values in a branch changes the stored form.
    switch (_qExtentUnion_Kind(r.m_eKind))
    {
    case qSExtent::Sphere: bRead = a_roSerializer.Serialize(r.m_fSphereRadius, "Sphere radius"); break;
    case qSExtent::Cylinder:
        bRead = a_roSerializer.Serialize(r.m_fCylinderRadius, "Cylinder radius")
             && a_roSerializer.Serialize(r.m_fCylinderHalfHeight, "Cylinder half height");
        break;
    case qSExtent::Cone:
        bRead = a_roSerializer.Serialize(r.m_fConeHalfAngle, "Cone half angle")
             && a_roSerializer.Serialize(r.m_fConeHalfHeight, "Cone half height");
        break;
    default: bRead = r.m_v3BoxHalfSize.Serialize(a_roSerializer, "Box extent"); break;
    }
    if (!bRead)
        return false;
    if (!bSaving)
    {
        // Layout 0 allowed negative sizes; only the values just read are its.
        if (uLayout == 0)
            switch (_qExtentUnion_Kind(r.m_eKind))
            {
            // A layout 0 radius of -2 becomes 2 here, before the copy replaces the object.
            case qSExtent::Sphere: r.m_fSphereRadius = std::fabs(r.m_fSphereRadius); break;
            case qSExtent::Cylinder:
                r.m_fCylinderRadius = std::fabs(r.m_fCylinderRadius);
                r.m_fCylinderHalfHeight = std::fabs(r.m_fCylinderHalfHeight);
                break;
            case qSExtent::Cone:
                r.m_fConeHalfAngle = std::fabs(r.m_fConeHalfAngle);
                r.m_fConeHalfHeight = std::fabs(r.m_fConeHalfHeight);
                break;
            default:
                r.m_v3BoxHalfSize = qCVec3(std::fabs(r.m_v3BoxHalfSize.m_fX), std::fabs(r.m_v3BoxHalfSize.m_fY),
                                           std::fabs(r.m_v3BoxHalfSize.m_fZ));
                break;
            }
        *this = oRead;
    }
    return true;
}

// ---------------------------------------------------------------- drawing

void qCExtentUnion::DebugDraw(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions,
                              bool a_b3d) const
{
    if (a_b3d)
        DebugDraw3d(a_roRenderer, a_m, a_roOptions);
    else
        DebugDraw2d(a_roRenderer, a_m, a_roOptions);
}

void qCExtentUnion::DebugDraw2d(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const
{
    qSExtent::EType const eKind = _qExtentUnion_Kind(m_eKind);
    if (eKind != qSExtent::Box)
    {
        // The cone is shown by its base circle, but drawn at the centre of the shape rather than
        // at the height of the base.
        float const fRadius = eKind == qSExtent::Sphere ? m_fSphereRadius
                            : eKind == qSExtent::Cylinder ? m_fCylinderRadius
                                                          : GetConeBaseRadius();
        // Row 1 of the matrix is the shape's Y axis in the world, so the circle lies across that
        // axis.
        a_roRenderer.DrawCircle(a_m.GetTranslation(), fRadius, a_m.GetRow(1), a_roOptions);
        return;
    }
    float const x = m_v3BoxHalfSize.m_fX, z = m_v3BoxHalfSize.m_fZ;
    // The fifth point repeats the first to close the rectangle, which lies at half height in the
    // local XZ plane.
    qCVec3 av[5] = {{-x, 0, z}, {-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}};
    // The points are transformed in place, so av holds world positions from here on.
    a_m.TransformPoints(av, av, 5);
    a_roRenderer.DrawLine3d(qCTBuffer<qCVec3 const>(av, 5), a_roOptions);
}

void qCExtentUnion::DebugDraw3d(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const
{
    switch (_qExtentUnion_Kind(m_eKind))
    {
    case qSExtent::Sphere: a_roRenderer.DrawSphere(a_m, m_fSphereRadius, a_roOptions); return;
    case qSExtent::Cylinder:
        a_roRenderer.DrawCylinder(m_fCylinderRadius, m_fCylinderHalfHeight, -m_fCylinderHalfHeight, a_m, a_roOptions);
        return;
    case qSExtent::Cone:
    {
        qCCone oCone;
        oCone.m_v3At = a_m.GetRow(1);
        // The matrix places the centre while the drawn cone starts at its apex, so the apex is
        // half the height back along the axis. A half height of 2 puts it 2 units below the
        // centre, with a full height of 4.
        oCone.m_v3Apex = a_m.GetTranslation() - oCone.m_v3At * m_fConeHalfHeight;
        oCone.m_fHeight = 2.0f * m_fConeHalfHeight;
        oCone.m_fHalfAngle = m_fConeHalfAngle;
        a_roRenderer.DrawCone(oCone, a_roOptions);
        return;
    }
    default: a_roRenderer.DrawOBox(qCBox3(-m_v3BoxHalfSize, m_v3BoxHalfSize), a_m, a_roOptions); return;
    }
}

// The axis-aligned box: centre and extent accessors, extension, transformed
// bounds, the intersection tests and the text form.
#include "Common/Math/qBox3.h"

#include "Common/Math/qBox2.h"
#include "Common/Math/qGeometry.h"
#include "Common/Math/qPlane.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Indexes the vector as an array, which relies on x, y and z being three adjacent floats in that
// order. The index must be below 3; nothing checks it.
float& _qAt(qCVec3& a_v, unsigned int a_i) { return (&a_v.m_fX)[a_i]; }
float _qAt(qCVec3 const& a_v, unsigned int a_i) { return (&a_v.m_fX)[a_i]; }

// In std::min and std::max a comparison with NaN is false and the first argument is returned.
// Extend passes the box first, so a NaN coordinate in the added point leaves that bound as it was.
qCVec3 _qMin(qCVec3 const& a_a, qCVec3 const& a_b)
{
    return {std::min(a_a.m_fX, a_b.m_fX), std::min(a_a.m_fY, a_b.m_fY), std::min(a_a.m_fZ, a_b.m_fZ)};
}
qCVec3 _qMax(qCVec3 const& a_a, qCVec3 const& a_b)
{
    return {std::max(a_a.m_fX, a_b.m_fX), std::max(a_a.m_fY, a_b.m_fY), std::max(a_a.m_fZ, a_b.m_fZ)};
}

// Moves both bounds of one axis so that its centre lands on the value.
void _qSetCenter(qCBox3& a_b, unsigned int a_i, float a_f)
{
    // For bounds 0 and 2 and a new centre of 5 the shift is 5 - 1 = 4, giving 4 and 6.
    float const fDelta = a_f - (_qAt(a_b.m_v3Min, a_i) + _qAt(a_b.m_v3Max, a_i)) * 0.5f;
    _qAt(a_b.m_v3Min, a_i) += fDelta;
    _qAt(a_b.m_v3Max, a_i) += fDelta;
}

// Moves both bounds of one axis by half the change of its extent.
void _qSetExtent(qCBox3& a_b, unsigned int a_i, float a_f)
{
    // For bounds 0 and 2 and a new extent of 4 the half change is 1, giving -1 and 3. Extent 0
    // collapses the axis onto its centre, and a negative one leaves min above max.
    float const fHalfChange = (a_f - (_qAt(a_b.m_v3Max, a_i) - _qAt(a_b.m_v3Min, a_i))) * 0.5f;
    _qAt(a_b.m_v3Min, a_i) -= fHalfChange;
    _qAt(a_b.m_v3Max, a_i) += fHalfChange;
}

// Holds the format text per character type. The primary template has no body, so any other
// character type fails to compile.
template <class T> struct _qSText;
template <> struct _qSText<char>
{
    static constexpr char const* c_sz = "Min{0}  Max{1}";
};
template <> struct _qSText<wchar_t>
{
    static constexpr wchar_t const* c_sz = L"Min{0}  Max{1}";
};
} // namespace

void qCBox3::SetCenter(qCVec3 const& a_v)
{
    for (unsigned int i = 0; i < 3; ++i)
        _qSetCenter(*this, i, _qAt(a_v, i));
}
void qCBox3::SetCenterX(float a_f) { _qSetCenter(*this, 0, a_f); }
void qCBox3::SetCenterY(float a_f) { _qSetCenter(*this, 1, a_f); }
void qCBox3::SetCenterZ(float a_f) { _qSetCenter(*this, 2, a_f); }

void qCBox3::SetExtent(qCVec3 const& a_v)
{
    for (unsigned int i = 0; i < 3; ++i)
        _qSetExtent(*this, i, _qAt(a_v, i));
}
void qCBox3::SetExtentX(float a_f) { _qSetExtent(*this, 0, a_f); }
void qCBox3::SetExtentY(float a_f) { _qSetExtent(*this, 1, a_f); }
void qCBox3::SetExtentZ(float a_f) { _qSetExtent(*this, 2, a_f); }

void qCBox3::Extend(qCVec3 const& a_p)
{
    // On the empty box, min(FLT_MAX, p) and max(-FLT_MAX, p) both give p, so the first point needs
    // no special case.
    m_v3Min = _qMin(m_v3Min, a_p);
    m_v3Max = _qMax(m_v3Max, a_p);
}

// Adding an empty box changes nothing, because its bounds lose every comparison with finite ones.
void qCBox3::Extend(qCBox3 const& a_b)
{
    m_v3Min = _qMin(m_v3Min, a_b.m_v3Min);
    m_v3Max = _qMax(m_v3Max, a_b.m_v3Max);
}

// The two points may come in any order; they need not be a min and a max.
void qCBox3::Extend(qCVec3 const& a_a, qCVec3 const& a_b)
{
    m_v3Min = _qMin(m_v3Min, _qMin(a_a, a_b));
    m_v3Max = _qMax(m_v3Max, _qMax(a_a, a_b));
}

void qCBox3::Transform(qCMatrix4 const& a_m, qCVec3 const& a_vMin, qCVec3 const& a_vMax)
{
    // Each output axis sums, per input axis, the smaller and the larger of the
    // two bounds' contributions: exactly the bounds of the eight corners.
    qCVec3 const vTranslation = a_m.GetTranslation();
    // Both bounds start at the translation, and the products of the three input axes are added to
    // it.
    qCVec3 vMin = vTranslation, vMax = vTranslation;
    for (unsigned int i = 0; i < 3; ++i)
        for (unsigned int j = 0; j < 3; ++j)
        {
            // Row j is the input axis and column i the output axis; the fourth column is not read.
            // A negative entry swaps the roles of the bounds: -2 with bounds 1 and 3 gives -2 and
            // -6, so -6 goes to the minimum and -2 to the maximum.
            float const e = a_m.m_af[j][i] * _qAt(a_vMin, j);
            float const f = a_m.m_af[j][i] * _qAt(a_vMax, j);
            _qAt(vMin, i) += std::min(e, f);
            _qAt(vMax, i) += std::max(e, f);
        }
    // Stored last because the arguments are references and may be this box's own bounds. An
    // inverted input comes out upright, so the empty box would become one spanning the float
    // range; pass a box that holds something.
    m_v3Min = vMin;
    m_v3Max = vMax;
}

void qCBox3::Extend(qCMatrix4 const& a_m, qCVec3 const& a_vMin, qCVec3 const& a_vMax)
{
    // The default content of the temporary does not count, as Transform overwrites both bounds.
    qCBox3 oBox;
    oBox.Transform(a_m, a_vMin, a_vMax);
    Extend(oBox);
}

void qCBox3::Extend(qCMatrix4 const& a_m, qCBox3 const& a_b) { Extend(a_m, a_b.m_v3Min, a_b.m_v3Max); }

bool qCBox3::IntersectsSegment(qCVec3 const& a_p0, qCVec3 const& a_p1, float* a_pT) const
{
    return qGeometry::SegmentIntersectsAABox(a_p0, a_p1, m_v3Min, m_v3Max, a_pT);
}

bool qCBox3::IntersectsHalfSpace(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c) const
{
    return qGeometry::AABoxIntersectsHalfSpace(m_v3Min, m_v3Max, a_a, a_b, a_c);
}

bool qCBox3::IntersectsHalfSpace(qCPlane const& a_plane) const
{
    return qGeometry::AABoxIntersectsHalfSpace(m_v3Min, m_v3Max, a_plane.m_v3Normal, a_plane.m_fDistance);
}

bool qCBox3::ComputeBoxIntersect(qCBox3 const& a_b, qCBox3& a_rOut) const
{
    // The overlap runs from the larger of the two minima to the smaller of the two maxima.
    qCVec3 const vLow = _qMax(m_v3Min, a_b.m_v3Min), vHigh = _qMin(m_v3Max, a_b.m_v3Max);
    // Equality fails too: [0,1] and [1,2] give low 1 and high 1. A box that is flat on one axis
    // therefore intersects nothing, not even itself.
    for (unsigned int i = 0; i < 3; ++i)
        if (_qAt(vLow, i) >= _qAt(vHigh, i))
            return false;
    // Written after all three axes have passed, and from local copies, so the output may be one of
    // the two input boxes.
    a_rOut = {vLow, vHigh};
    return true;
}

bool qCBox3::IntersectsCone(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle) const
{
    qCVec3 vCentre;
    float fRadius;
    // The sphere stands in for the cone, so true can also mean that the box meets the sphere but
    // misses the cone.
    qGeometry::ComputeConeBoundingSphere(a_vApex, a_vAxis, a_fHeight, a_fHalfAngle, vCentre, fRadius);
    return qGeometry::AABoxIntersectsSphere(m_v3Min, m_v3Max, vCentre, fRadius);
}

void qCBox3::ScaleFromCenter(qCVec3 const& a_vScale)
{
    // Each side moves by half the growth, worked out before either bound changes. For bounds 0 and
    // 2, scale 2 moves them by 1 to -1 and 3. Scale 0 leaves the centre, and a negative scale
    // inverts the box.
    qCVec3 const vMove = (a_vScale - qCVec3::UnitAll) * GetExtent() * 0.5f;
    m_v3Min -= vMove;
    m_v3Max += vMove;
}

void qCBox3::ScaleFromCenter(float a_fScale) { ScaleFromCenter(qCVec3(a_fScale)); }

void qCBox3::Set(qCVec3 const* a_pPoints, unsigned int a_uCount)
{
    // The pointer is not read for a count of 0, so it may be null.
    if (a_uCount == 0)
    {
        m_v3Min = qCVec3(FLT_MAX);
        m_v3Max = qCVec3(-FLT_MAX);
        return;
    }
    // Starting from the first point keeps the origin of a default box, or any earlier content, out
    // of the result.
    m_v3Min = m_v3Max = a_pPoints[0];
    for (unsigned int i = 1; i < a_uCount; ++i)
        Extend(a_pPoints[i]);
}

void qCBox3::GetCorners(qCVec3 a_aOut[8]) const
{
    // For example i = 5 (binary 101) is max x, min y, max z.
    for (unsigned int i = 0; i < 8; ++i)
        a_aOut[i] = {(i & 4) ? m_v3Max.m_fX : m_v3Min.m_fX, (i & 2) ? m_v3Max.m_fY : m_v3Min.m_fY,
                     (i & 1) ? m_v3Max.m_fZ : m_v3Min.m_fZ};
}

void qCBox3::GetVertices(qCVec3 a_aOut[8]) const
{
    // Bits 0 and 1 have changed places against GetCorners: index 1 is max y here and max z there.
    // Code that relies on fixed indices must keep to one of the two.
    for (unsigned int i = 0; i < 8; ++i)
        a_aOut[i] = {(i & 4) ? m_v3Max.m_fX : m_v3Min.m_fX, (i & 1) ? m_v3Max.m_fY : m_v3Min.m_fY,
                     (i & 2) ? m_v3Max.m_fZ : m_v3Min.m_fZ};
}

void qCBox3::GetFaceCenters(qCVec3 a_aOut[6]) const
{
    qCVec3 const vCentre = GetCenter();
    for (unsigned int i = 0; i < 3; ++i)
    {
        // Both faces of an axis start as the centre and then have that one coordinate replaced;
        // axis 1 fills entries 2 and 3.
        a_aOut[2 * i] = vCentre;
        _qAt(a_aOut[2 * i], i) = _qAt(m_v3Min, i);
        a_aOut[2 * i + 1] = vCentre;
        _qAt(a_aOut[2 * i + 1], i) = _qAt(m_v3Max, i);
    }
}

void qCBox3::GetXZ(qCBox2& a_rOut) const
{
    // World Z lands in the y of the 2D box, the same mapping as in qCBox2::SetFromXZ.
    a_rOut.m_v2Min = {m_v3Min.m_fX, m_v3Min.m_fZ};
    a_rOut.m_v2Max = {m_v3Max.m_fX, m_v3Max.m_fZ};
}

void qCBox3::FixInverted()
{
    // Axes are handled separately, so upright ones stay as they are. The empty box is inverted on
    // all three and would come out spanning the float range.
    for (unsigned int i = 0; i < 3; ++i)
        if (_qAt(m_v3Min, i) > _qAt(m_v3Max, i))
            std::swap(_qAt(m_v3Min, i), _qAt(m_v3Max, i));
}

void qCBox3::Format(qCTString<char>& a_rsOut) const { qStringBlindFormat(a_rsOut, _qSText<char>::c_sz, m_v3Min, m_v3Max); }
void qCBox3::Format(qCTString<wchar_t>& a_rsOut) const
{
    qStringBlindFormat(a_rsOut, _qSText<wchar_t>::c_sz, m_v3Min, m_v3Max);
}

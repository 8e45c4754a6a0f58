// qCMatrix4 and qCMatrix2: products, rotations, transforms, inverses,
// projections and the text form. Every operation reads its operands fully
// before it writes, so the result may be one of them.
#include "Common/Math/qMatrix4.h"

#include "Common/Math/qMatrix2.h"

#include <cmath>

namespace
{
// Implements 4x4 and 2D affine matrices for row vectors: rows 0 to 2 hold the axes and row 3 the
// translation, so in a written product the left factor acts first. Rotations are set through
// SetRow, which leaves the fourth column alone. Point, array and matrix transforms build on
// TransformVector. General inverses divide cofactors by a determinant, while the Ortho forms use
// dot products and need perpendicular axes. Projections and the view matrix replace the whole
// matrix.
float _qDeterminent3x3(float const a_af[4][4])
{
    return a_af[0][0] * (a_af[1][1] * a_af[2][2] - a_af[1][2] * a_af[2][1]) -
           a_af[0][1] * (a_af[1][0] * a_af[2][2] - a_af[1][2] * a_af[2][0]) +
           a_af[0][2] * (a_af[1][0] * a_af[2][1] - a_af[1][1] * a_af[2][0]);
}

// The 2x2 minors of the top two rows (s) and of the bottom two rows (c), from
// which both the determinant and the adjugate are built.
struct _qSMinors
{
    // The index stands for a column pair: 0 to 5 are columns 01, 02, 03, 12, 13 and 23. The s
    // values come from rows 0 and 1, the c values from rows 2 and 3. They are copies, so they
    // outlive a change to the source matrix.
    float s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;

    explicit _qSMinors(float const a[4][4])
        : s0(a[0][0] * a[1][1] - a[1][0] * a[0][1]), s1(a[0][0] * a[1][2] - a[1][0] * a[0][2]),
          s2(a[0][0] * a[1][3] - a[1][0] * a[0][3]), s3(a[0][1] * a[1][2] - a[1][1] * a[0][2]),
          s4(a[0][1] * a[1][3] - a[1][1] * a[0][3]), s5(a[0][2] * a[1][3] - a[1][2] * a[0][3]),
          c0(a[2][0] * a[3][1] - a[3][0] * a[2][1]), c1(a[2][0] * a[3][2] - a[3][0] * a[2][2]),
          c2(a[2][0] * a[3][3] - a[3][0] * a[2][3]), c3(a[2][1] * a[3][2] - a[3][1] * a[2][2]),
          c4(a[2][1] * a[3][3] - a[3][1] * a[2][3]), c5(a[2][2] * a[3][3] - a[3][2] * a[2][3])
    {
    }

    // Laplace expansion over row pairs: each top minor meets the bottom minor of the two other
    // columns, such as s0 (columns 0 and 1) with c5 (columns 2 and 3). For the identity only s0
    // and c5 are 1, which gives 1.
    float GetDeterminent() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

// In and out may be the same array: each element is read before it is written.
template <class F> void _qTransformArray(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount, F const& a_fnTransform)
{
    // Only an exact overlap works. With a_pOut at a_pIn + 1, the first write would replace the
    // second input before it is read. A count of 0 touches neither array.
    for (unsigned int i = 0; i < a_uCount; ++i)
        a_pOut[i] = a_fnTransform(a_pIn[i]);
}
} // namespace

// Compares exactly, without a tolerance: 0.0f equals -0.0f, and a matrix that holds a NaN is not
// even equal to itself.
bool qCMatrix4::operator==(qCMatrix4 const& a_m) const
{
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            if (m_af[r][c] != a_m.m_af[r][c])
                return false;
    return true;
}

// Writes columns 0 to 2 and keeps the fourth element of the row, so callers that need a clean
// affine matrix must set that column themselves. a_uRow must be below 4.
void qCMatrix4::SetRow(unsigned int a_uRow, qCVec3 const& a_v)
{
    m_af[a_uRow][0] = a_v.m_fX;
    m_af[a_uRow][1] = a_v.m_fY;
    m_af[a_uRow][2] = a_v.m_fZ;
}

// Computes b a, row i of b with column j of a, so b acts first. With a translation by (1, 0, 0) as
// a and a scale by 2 as b, p goes to 2p + (1, 0, 0); with the two exchanged it goes to 2p + (2, 0,
// 0).
void qCMatrix4::Mul(qCMatrix4 const& a_a, qCMatrix4 const& a_b)
{
    qCMatrix4 mResult;
    for (unsigned int i = 0; i < 4; ++i)
        for (unsigned int j = 0; j < 4; ++j)
            mResult.m_af[i][j] = a_b.m_af[i][0] * a_a.m_af[0][j] + a_b.m_af[i][1] * a_a.m_af[1][j] +
                                 a_b.m_af[i][2] * a_a.m_af[2][j] + a_b.m_af[i][3] * a_a.m_af[3][j];
    *this = mResult;
}

void qCMatrix4::SelfTranspose()
{
    // The inner loop starts past the diagonal so that each pair is swapped once. Starting at 0
    // would swap every pair twice and leave the matrix as it was.
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = r + 1; c < 4; ++c)
        {
            float const f = m_af[r][c];
            m_af[r][c] = m_af[c][r];
            m_af[c][r] = f;
        }
}

// ---------------------------------------------------------------- rotations

void qCMatrix4::SetOrientation(qCQuaternion const& a_q)
{
    SetRow(0, a_q.ComputeRight());
    SetRow(1, a_q.ComputeUp());
    SetRow(2, a_q.ComputeAt());
}

// Each axis is scaled before it becomes a row, so the scale acts along the object's own axes,
// ahead of the rotation. Translation and fourth column stay as they are.
void qCMatrix4::SetOrientation(qCQuaternion const& a_q, qCVec3 const& a_vScale)
{
    SetRow(0, a_q.ComputeRight() * a_vScale.m_fX);
    SetRow(1, a_q.ComputeUp() * a_vScale.m_fY);
    SetRow(2, a_q.ComputeAt() * a_vScale.m_fZ);
}

void qCMatrix4::SetOrientation(qAxis3d::EType a_eAxis)
{
    // The table gives, for the chosen axis, the signed axis that local axis i turns to. Rows come
    // straight from the axis vectors, so no sine or cosine rounding enters.
    for (unsigned int i = 0; i < 3; ++i)
        SetRow(i, c_av3Axis3d[c_aaeAxis3dRotation[a_eAxis][i]]);
}

// Angles are in radians and act about X first, then Y, then Z. For (0, 0, pi/2) row 0 becomes
// about (0, 1, 0), so the X axis turns to Y.
void qCMatrix4::SetRotation(qCVec3 const& a_vEuler)
{
    float const sx = std::sin(a_vEuler.m_fX), cx = std::cos(a_vEuler.m_fX);
    float const sy = std::sin(a_vEuler.m_fY), cy = std::cos(a_vEuler.m_fY);
    float const sz = std::sin(a_vEuler.m_fZ), cz = std::cos(a_vEuler.m_fZ);
    SetRow(0, {cy * cz, cy * sz, -sy});
    SetRow(1, {sx * sy * cz - cx * sz, cx * cz + sx * sy * sz, sx * cy});
    SetRow(2, {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy});
}

void qCMatrix4::SetRotation(qCVec3 const& a_vEuler, qCVec3 const& a_vPivot)
{
    SetRotation(a_vEuler);
    // Picks the translation that keeps the pivot in place, and needs the new rows, so SetRotation
    // runs first. For a half turn about Z and the pivot (1, 0, 0), the pivot rotates to (-1, 0,
    // 0), the translation becomes (2, 0, 0), and the sum is the pivot again.
    SetRow(3, a_vPivot - TransformVector(a_vPivot));
}

void qCMatrix4::SetInverseRotation(qCVec3 const& a_vEuler)
{
    SetRotation(a_vEuler);
    // The inverse of a rotation is its transpose. Only the upper 3x3 is exchanged; SelfTranspose
    // would also swap the translation with the fourth column.
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = r + 1; c < 3; ++c)
        {
            float const f = m_af[r][c];
            m_af[r][c] = m_af[c][r];
            m_af[c][r] = f;
        }
}

// a_vAt becomes row 2 as passed and is not normalised here, so it must have unit length if the
// result is to be a pure rotation.
void qCMatrix4::SetRotationFromAtBestUp(qCVec3 const& a_vAt, qCVec3 const& a_vBestUp)
{
    qCVec3 vRight, vUp;
    qCVec3::BuildBaseFromAtBestUp(vRight, vUp, a_vAt, a_vBestUp);
    SetRow(0, vRight);
    SetRow(1, vUp);
    SetRow(2, a_vAt);
}

// The 2D translation lands in row 3, not in the third row, and the Z row stays that of the
// identity, so z passes through unchanged.
void qCMatrix4::Set(qCMatrix2 const& a_m)
{
    *this = Identity;
    m_af[0][0] = a_m.m_fA00;
    m_af[0][1] = a_m.m_fA01;
    m_af[1][0] = a_m.m_fA10;
    m_af[1][1] = a_m.m_fA11;
    m_af[3][0] = a_m.m_fTx;
    m_af[3][1] = a_m.m_fTy;
}

// Turns the axis rows themselves, so the new rotation acts after the one already held, about the
// outer axes. Row 3 is left out, which turns the object in place instead of around the origin.
void qCMatrix4::Rotate(qCVec3 const& a_vEuler)
{
    qCMatrix4 mRotation;
    mRotation.SetRotation(a_vEuler);
    for (unsigned int i = 0; i < 3; ++i)
        SetRow(i, mRotation.TransformVector(GetRow(i)));
}

void qCMatrix4::Rotate(qAxis3d::EType a_eAxis)
{
    // Row i becomes the row of the image of axis i, negated for a negative
    // image: an exchange of rows, so the values are kept exactly.
    qCVec3 const avRows[3] = {GetRow(0), GetRow(1), GetRow(2)};
    // Unlike the Euler overload, this turn acts before the matrix, on its local axes. Table values
    // 0 to 2 are the positive axes and 3 to 5 the negative ones: an image of 4 puts -avRows[1]
    // into row i. The copies are needed because a later row may read one already overwritten.
    for (unsigned int i = 0; i < 3; ++i)
    {
        unsigned int const uImage = c_aaeAxis3dRotation[a_eAxis][i];
        SetRow(i, uImage < 3 ? avRows[uImage] : -avRows[uImage - 3]);
    }
}

// ---------------------------------------------------------------- transforms

qCVec3 qCMatrix4::TransformVector(qCVec3 const& a_v) const
{
    // Row vector times the upper 3x3. Row 3 is not read, which makes this the form for directions
    // and offsets.
    return {a_v.m_fX * m_af[0][0] + a_v.m_fY * m_af[1][0] + a_v.m_fZ * m_af[2][0],
            a_v.m_fX * m_af[0][1] + a_v.m_fY * m_af[1][1] + a_v.m_fZ * m_af[2][1],
            a_v.m_fX * m_af[0][2] + a_v.m_fY * m_af[1][2] + a_v.m_fZ * m_af[2][2]};
}

qCVec3 qCMatrix4::TransformPoint(qCVec3 const& a_p) const { return TransformVector(a_p) + GetTranslation(); }

qCVec3 qCMatrix4::TransformPointH(qCVec3 const& a_p) const
{
    // w comes from the fourth column. It is 1 for an affine matrix, and for PerspectiveRH it is
    // -z, so a point at z = -5 is divided by 5. Points where w is 0 have no finite image.
    float const w = a_p.m_fX * m_af[0][3] + a_p.m_fY * m_af[1][3] + a_p.m_fZ * m_af[2][3] + m_af[3][3];
    return TransformPoint(a_p) / w;
}

qCVec3 qCMatrix4::TransformVectorH(qCVec3 const& a_v) const
{
    // The m_af[3][3] term is left out, as a vector has no position. With an affine fourth column
    // of (0, 0, 0, 1) w would be 0, so this needs a projective matrix and a vector for which w is
    // not 0.
    float const w = a_v.m_fX * m_af[0][3] + a_v.m_fY * m_af[1][3] + a_v.m_fZ * m_af[2][3];
    return TransformVector(a_v) / w;
}

void qCMatrix4::TransformPoints(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const
{
    _qTransformArray(a_pIn, a_pOut, a_uCount, [this](qCVec3 const& a_v) { return TransformPoint(a_v); });
}

void qCMatrix4::TransformVectors(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const
{
    _qTransformArray(a_pIn, a_pOut, a_uCount, [this](qCVec3 const& a_v) { return TransformVector(a_v); });
}

void qCMatrix4::TransformPointsH(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const
{
    _qTransformArray(a_pIn, a_pOut, a_uCount, [this](qCVec3 const& a_v) { return TransformPointH(a_v); });
}

void qCMatrix4::TransformVectorsH(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const
{
    _qTransformArray(a_pIn, a_pOut, a_uCount, [this](qCVec3 const& a_v) { return TransformVectorH(a_v); });
}

void qCMatrix4::TransformMatrix(qCMatrix4 const& a_m, qCMatrix4& a_rOut) const
{
    // Gives the same as Mul(*this, a_m) for affine matrices, so a_m acts first. The fourth column
    // of a_m is not read; the result keeps that of a default matrix. Building it aside lets a_rOut
    // be a_m or this matrix.
    qCMatrix4 mResult;
    for (unsigned int i = 0; i < 3; ++i)
        mResult.SetRow(i, TransformVector(a_m.GetRow(i)));
    mResult.SetRow(3, TransformPoint(a_m.GetTranslation()));
    a_rOut = mResult;
}

qCQuaternion qCMatrix4::TransformRotation(qCQuaternion const& a_q) const
{
    // Only the at and up axes are carried over and the right axis follows from them, so a
    // mirroring in this matrix cannot show in the quaternion.
    return qCQuaternion::FromAtAndUp(TransformVector(a_q.ComputeAt()), TransformVector(a_q.ComputeUp()));
}

// The offset is measured along the matrix's own axes, including their scale: with row 0 at (2, 0,
// 0), an offset of (1, 0, 0) moves the translation by (2, 0, 0).
void qCMatrix4::LocalTranslate(qCVec3 const& a_v) { SetRow(3, GetTranslation() + TransformVector(a_v)); }

void qCMatrix4::LocalTranslateNegative(qCVec3 const& a_v) { SetRow(3, GetTranslation() - TransformVector(a_v)); }

void qCMatrix4::ComputeLocalTranslation(qCMatrix4 const& a_m, qCVec3 const& a_v)
{
    *this = a_m;
    // The copy has to come first, because the offset is turned by the axes this matrix now holds.
    LocalTranslate(a_v);
}

// ---------------------------------------------------------------- inverses

float qCMatrix4::GetDeterminent() const { return _qSMinors(m_af).GetDeterminent(); }

float qCMatrix4::GetDeterminent3x3() const { return _qDeterminent3x3(m_af); }

// The limit is absolute and so depends on scale: a uniform scale of 0.004 has the determinant
// 6.4e-8 and is refused, while 0.005 gives 1.25e-7 and passes.
bool qCMatrix4::CanBeInverted() const { return std::fabs(GetDeterminent()) > 1e-7f; }

bool qCMatrix4::TryInvert(qCMatrix4 const& a_m)
{
    float const fDeterminent = a_m.GetDeterminent();
    // Written as a negated test so that a NaN determinant is refused too. On failure this matrix
    // keeps its old content.
    if (!(std::fabs(fDeterminent) > 1e-7f))
        return false;
    Invert(a_m, fDeterminent);
    return true;
}

// Does not test the determinant, which must not be 0; TryInvert is the form that reports a
// singular matrix.
void qCMatrix4::Invert(qCMatrix4 const& a_m) { Invert(a_m, a_m.GetDeterminent()); }

void qCMatrix4::Invert(qCMatrix4 const& a_m, float a_fDeterminent)
{
    auto const& a = a_m.m_af;
    // Inverse as adjugate over determinant. Columns 0 and 1 of the result use the bottom minors
    // (c), columns 2 and 3 the top ones (s). a_fDeterminent must belong to a_m, since it is used
    // as given.
    _qSMinors const n(a);
    float const k = 1.0f / a_fDeterminent;
    // Needed because a still refers to a_m, which may be this matrix: writing in place would spoil
    // elements that later lines read.
    qCMatrix4 r;
    r.m_af[0][0] = (a[1][1] * n.c5 - a[1][2] * n.c4 + a[1][3] * n.c3) * k;
    r.m_af[0][1] = (-a[0][1] * n.c5 + a[0][2] * n.c4 - a[0][3] * n.c3) * k;
    r.m_af[0][2] = (a[3][1] * n.s5 - a[3][2] * n.s4 + a[3][3] * n.s3) * k;
    r.m_af[0][3] = (-a[2][1] * n.s5 + a[2][2] * n.s4 - a[2][3] * n.s3) * k;
    r.m_af[1][0] = (-a[1][0] * n.c5 + a[1][2] * n.c2 - a[1][3] * n.c1) * k;
    r.m_af[1][1] = (a[0][0] * n.c5 - a[0][2] * n.c2 + a[0][3] * n.c1) * k;
    r.m_af[1][2] = (-a[3][0] * n.s5 + a[3][2] * n.s2 - a[3][3] * n.s1) * k;
    r.m_af[1][3] = (a[2][0] * n.s5 - a[2][2] * n.s2 + a[2][3] * n.s1) * k;
    r.m_af[2][0] = (a[1][0] * n.c4 - a[1][1] * n.c2 + a[1][3] * n.c0) * k;
    r.m_af[2][1] = (-a[0][0] * n.c4 + a[0][1] * n.c2 - a[0][3] * n.c0) * k;
    r.m_af[2][2] = (a[3][0] * n.s4 - a[3][1] * n.s2 + a[3][3] * n.s0) * k;
    r.m_af[2][3] = (-a[2][0] * n.s4 + a[2][1] * n.s2 - a[2][3] * n.s0) * k;
    r.m_af[3][0] = (-a[1][0] * n.c3 + a[1][1] * n.c1 - a[1][2] * n.c0) * k;
    r.m_af[3][1] = (a[0][0] * n.c3 - a[0][1] * n.c1 + a[0][2] * n.c0) * k;
    r.m_af[3][2] = (-a[3][0] * n.s3 + a[3][1] * n.s1 - a[3][2] * n.s0) * k;
    r.m_af[3][3] = (a[2][0] * n.s3 - a[2][1] * n.s1 + a[2][2] * n.s0) * k;
    *this = r;
}

void qCMatrix4::InvertTranspose3x3(qCMatrix4 const& a_m)
{
    auto const& a = a_m.m_af;
    float const fDeterminent = _qDeterminent3x3(a);
    // Every element is read before any is written (a_m may be this), and the
    // result goes straight to the members: building it in a whole-matrix
    // temporary stalled on reading back the scattered stores, once per draw.
    float c[3][3];
    // Cofactors over the determinant, without a transpose, give the inverse transpose, the matrix
    // that keeps normals perpendicular under uneven scale. For a scale of (2, 1, 1) the
    // determinant is 2 and c[0][0] is 1 / 2.
    if (std::fabs(fDeterminent) > 1e-7f)
    {
        float const k = 1.0f / fDeterminent;
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 3; ++j)
            {
                // Cofactor (i, j): the cyclic order of the other rows and
                // columns carries the sign.
                unsigned int const i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                // For (0, 1) the indices are rows 1, 2 and columns 2, 0, giving a12 a20 - a10 a22,
                // which is already the negated minor.
                c[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) * k;
            }
    }
    else
    {
        // A nearly singular 3x3 has no usable inverse, so it is copied unchanged instead of
        // dividing by almost 0.
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 3; ++j)
                c[i][j] = a[i][j];
    }
    for (unsigned int i = 0; i < 3; ++i)
    {
        for (unsigned int j = 0; j < 3; ++j)
            m_af[i][j] = c[i][j];
        m_af[i][3] = 0.0f;
    }
    // The result is a pure 3x3 transform: translation and fourth column are reset in both cases,
    // whatever a_m held there.
    m_af[3][0] = m_af[3][1] = m_af[3][2] = 0.0f;
    m_af[3][3] = 1.0f;
}

qCVec3 qCMatrix4::OrthoNormInvTransformVector(qCVec3 const& a_v) const
{
    // Dot products with the rows multiply by the transpose, which is the inverse only while the
    // rows are perpendicular and of unit length.
    return {a_v.Dot(GetRow(0)), a_v.Dot(GetRow(1)), a_v.Dot(GetRow(2))};
}

qCVec3 qCMatrix4::OrthoNormInvTransformPoint(qCVec3 const& a_p) const
{
    // The translation acts last in the forward transform, so it must be taken off first here.
    return OrthoNormInvTransformVector(a_p - GetTranslation());
}

qCVec3 qCMatrix4::OrthoInvTransformVector(qCVec3 const& a_v) const
{
    qCVec3 const v0 = GetRow(0), v1 = GetRow(1), v2 = GetRow(2);
    // The rows must be perpendicular but may be scaled. One division by the square norm undoes
    // both the row's length in the dot product and the scale: row (2, 0, 0) and v = (2, 0, 0) give
    // 4 / 4 = 1. A row of length 0 cannot be undone.
    return {a_v.Dot(v0) / v0.GetSquareNorm(), a_v.Dot(v1) / v1.GetSquareNorm(), a_v.Dot(v2) / v2.GetSquareNorm()};
}

qCVec3 qCMatrix4::OrthoInvTransformPoint(qCVec3 const& a_p) const { return OrthoInvTransformVector(a_p - GetTranslation()); }

void qCMatrix4::OrthoNormInvTransformPoints(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const
{
    _qTransformArray(a_pIn, a_pOut, a_uCount, [this](qCVec3 const& a_v) { return OrthoNormInvTransformPoint(a_v); });
}

void qCMatrix4::OrthoNormInvTransformVectors(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const
{
    _qTransformArray(a_pIn, a_pOut, a_uCount, [this](qCVec3 const& a_v) { return OrthoNormInvTransformVector(a_v); });
}

void qCMatrix4::OrthoInvTransformPoints(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const
{
    _qTransformArray(a_pIn, a_pOut, a_uCount, [this](qCVec3 const& a_v) { return OrthoInvTransformPoint(a_v); });
}

void qCMatrix4::OrthoInvTransformVectors(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const
{
    _qTransformArray(a_pIn, a_pOut, a_uCount, [this](qCVec3 const& a_v) { return OrthoInvTransformVector(a_v); });
}

qCQuaternion qCMatrix4::OrthoNormInvTransformRotation(qCQuaternion const& a_q) const
{
    return qCQuaternion::FromAtAndUp(OrthoNormInvTransformVector(a_q.ComputeAt()),
                                     OrthoNormInvTransformVector(a_q.ComputeUp()));
}

qCQuaternion qCMatrix4::OrthoInvTransformRotation(qCQuaternion const& a_q) const
{
    return qCQuaternion::FromAtAndUp(OrthoInvTransformVector(a_q.ComputeAt()), OrthoInvTransformVector(a_q.ComputeUp()));
}

qCVec3 qInvTransformPoint(qCVec3 const& a_p, qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation)
{
    // Undoes a rotation followed by a move to a_vPosition, hence the subtraction before the
    // inverse rotation.
    return a_qRotation.InvTransformVector(a_p - a_vPosition);
}

// ---------------------------------------------------------------- projections

void qCMatrix4::PerspectiveRH(float a_fFovY, float a_fAspect, float a_fNear, float a_fFar, bool a_bZeroToOneDepth)
{
    // Cotangent of half the vertical angle, in radians; 90 degrees gives 1. Half the angle must
    // not be a multiple of pi, or the sine is 0.
    float const c = std::cos(a_fFovY * 0.5f) / std::sin(a_fFovY * 0.5f);
    float const fRange = a_fFar - a_fNear;
    *this = qCMatrix4();
    m_af[0][0] = c / a_fAspect;
    m_af[1][1] = c;
    // Makes w equal to -z, the distance in front of a camera looking down -Z. The next line must
    // clear the 1 of the default matrix, or w would be one too large.
    m_af[2][3] = -1.0f;
    m_af[3][3] = 0.0f;
    if (a_bZeroToOneDepth)
    {
        // Maps z = -near to 0 and z = -far to 1. With near 1 and far 3 both terms are -1.5: z = -1
        // gives 0, and z = -3 gives 3, divided by w = 3.
        m_af[2][2] = -a_fFar / fRange;
        m_af[3][2] = -a_fNear * a_fFar / fRange;
    }
    else
    {
        // Maps the near plane to -1 and the far plane to 1 after the division by w.
        m_af[2][2] = -(a_fNear + a_fFar) / fRange;
        m_af[3][2] = -2.0f * a_fNear * a_fFar / fRange;
    }
}

void qCMatrix4::OrthographicRH(float a_fWidth, float a_fHeight, float a_fNear, float a_fFar)
{
    *this = qCMatrix4();
    m_af[0][0] = 2.0f / a_fWidth;
    m_af[1][1] = 2.0f / a_fHeight;
    // Depth runs from 0 at z = -near to 1 at z = -far, unlike the overload with four edges, which
    // gives -1 to 1.
    m_af[2][2] = 1.0f / (a_fNear - a_fFar);
    m_af[3][2] = a_fNear / (a_fNear - a_fFar);
}

void qCMatrix4::OrthographicRH(float a_fLeft, float a_fTop, float a_fRight, float a_fBottom, float a_fNear, float a_fFar)
{
    *this = qCMatrix4();
    // The edges map to -1 and 1, with top at 1. For left 0 and right 800, x = 800 gives 2 - 1 = 1.
    // Top may be less than bottom, as in screen coordinates: the Y scale then turns negative.
    m_af[0][0] = 2.0f / (a_fRight - a_fLeft);
    m_af[1][1] = 2.0f / (a_fTop - a_fBottom);
    m_af[2][2] = -2.0f / (a_fFar - a_fNear);
    m_af[3][0] = -(a_fLeft + a_fRight) / (a_fRight - a_fLeft);
    m_af[3][1] = -(a_fTop + a_fBottom) / (a_fTop - a_fBottom);
    m_af[3][2] = -(a_fNear + a_fFar) / (a_fFar - a_fNear);
}

void qCMatrix4::LookAtRH(qCVec3 const& a_vEye, qCVec3 const& a_vTarget, qCVec3 const& a_vUp)
{
    // z points from the target back to the eye, so the camera looks along its own -Z, as the
    // projections above expect.
    qCVec3 z = a_vEye - a_vTarget;
    z.SelfNormalizeOr(qCVec3::UnitZ);
    qCVec3 x = a_vUp.Cross(z);
    x.SelfNormalizeOr(qCVec3::UnitX);
    qCVec3 y = z.Cross(x);
    y = y / y.GetNorm();
    // The axes are the columns: the view matrix is the inverse of the camera's frame.
    *this = qCMatrix4();
    qCVec3 const* const apvAxes[3] = {&x, &y, &z};
    for (unsigned int c = 0; c < 3; ++c)
    {
        m_af[0][c] = apvAxes[c]->m_fX;
        m_af[1][c] = apvAxes[c]->m_fY;
        m_af[2][c] = apvAxes[c]->m_fZ;
    }
    // Puts the eye at the origin: each component is the negated eye position measured along one
    // camera axis.
    SetRow(3, {-x.Dot(a_vEye), -y.Dot(a_vEye), -z.Dot(a_vEye)});
}

void qCMatrix4::Slerp(qCMatrix4 const& a_a, qCMatrix4 const& a_b, float a_fT)
{
    // The end values copy the whole matrix, scale and fourth column included. In between, the
    // rotation passes through quaternions, so scale is lost there and the fourth column becomes
    // (0, 0, 0, 1).
    if (a_fT == 0.0f)
    {
        *this = a_a;
        return;
    }
    if (a_fT == 1.0f)
    {
        *this = a_b;
        return;
    }
    qCQuaternion q;
    q.Slerp(qCQuaternion::FromAtAndUp(a_a.GetRow(2), a_a.GetRow(1)), qCQuaternion::FromAtAndUp(a_b.GetRow(2), a_b.GetRow(1)),
            a_fT);
    // Blended linearly, so a_fT = 0.25 takes three quarters of a_a. It is read before anything is
    // written, as a_a or a_b may be this matrix.
    qCVec3 const vTranslation = a_a.GetTranslation() * (1.0f - a_fT) + a_b.GetTranslation() * a_fT;
    SetOrientation(q);
    m_af[0][3] = m_af[1][3] = m_af[2][3] = 0.0f;
    SetRow(3, vTranslation);
    m_af[3][3] = 1.0f;
}

// ---------------------------------------------------------------- tests and text

bool qCMatrix4::IsRotationIdentity() const
{
    // Only the six off-diagonal elements are tested, exactly against 0. The diagonal is not looked
    // at, so a pure scale such as (2, 3, 4) passes.
    return m_af[0][1] == 0.0f && m_af[0][2] == 0.0f && m_af[1][0] == 0.0f && m_af[1][2] == 0.0f && m_af[2][0] == 0.0f &&
           m_af[2][1] == 0.0f;
}

bool qMat4IsValid(qCMatrix4 const& a_m)
{
    // Checks for infinities and NaN in the axes and the translation. The fourth column is not part
    // of the test.
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            if (!std::isfinite(a_m.m_af[r][c]))
                return false;
    return true;
}

namespace
{
// Appends the rows in brackets with a bar between them. GetRow yields three components, so the
// fourth column does not appear in the text.
template <class T> void _qFormatMatrix(qCMatrix4 const& a_m, qCTString<T>& a_rsOut)
{
    a_rsOut._AddChar(static_cast<T>('['));
    for (unsigned int r = 0; r < 4; ++r)
    {
        if (r)
            a_rsOut._AddChar(static_cast<T>('|'));
        a_m.GetRow(r).Format(a_rsOut);
    }
    a_rsOut._AddChar(static_cast<T>(']'));
}
} // namespace

void qCMatrix4::Format(qCTString<char>& a_rsOut) const { _qFormatMatrix(*this, a_rsOut); }
void qCMatrix4::Format(qCTString<wchar_t>& a_rsOut) const { _qFormatMatrix(*this, a_rsOut); }

// ---------------------------------------------------------------- qCMatrix2

void qCMatrix2::Mul(qCMatrix2 const& a_a, qCMatrix2 const& a_b)
{
    // b acts first, so its translation is sent through a as a point, which also adds a's own
    // translation. It is computed before the assignment, as either operand may be this matrix.
    qCVec2 const vTranslation = a_a.TransformPoint({a_b.m_fTx, a_b.m_fTy});
    *this = {a_b.m_fA00 * a_a.m_fA00 + a_b.m_fA01 * a_a.m_fA10, a_b.m_fA00 * a_a.m_fA01 + a_b.m_fA01 * a_a.m_fA11,
             a_b.m_fA10 * a_a.m_fA00 + a_b.m_fA11 * a_a.m_fA10, a_b.m_fA10 * a_a.m_fA01 + a_b.m_fA11 * a_a.m_fA11,
             vTranslation.m_fX, vTranslation.m_fY};
}

// The new translation is the old one, negated and sent through the new axes. With identity axes
// and a translation of (3, 4) it becomes (-3, -4).
void qCMatrix2::Inverse(qCMatrix2 const& a_m)
{
    *this = {a_m.m_fA11,
             -a_m.m_fA01,
             -a_m.m_fA10,
             a_m.m_fA00,
             a_m.m_fA10 * a_m.m_fTy - a_m.m_fA11 * a_m.m_fTx,
             a_m.m_fA01 * a_m.m_fTx - a_m.m_fA00 * a_m.m_fTy};
}

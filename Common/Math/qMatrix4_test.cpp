// Matrix products, rotations, inverses, projections, interpolation and text;
// the 2D matrix; the transform bundle and the screen projection.
#include "Common/Math/qMatrix2.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qTransform.h"

#include "Common/Kernel/qRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// This is pi/2 rounded to float, so its computed cosine is about -4e-8 rather than 0. Expectations
// built on it therefore need a tolerance instead of exact equality.
constexpr float c_fHalfPi = 1.5707964f;

qCMatrix4 _Translation(qCVec3 const& a_v)
{
    qCMatrix4 m;
    m.SetRow(3, a_v);
    return m;
}

// Fills column 3 as well, so the result is a general 4x4 matrix and not an affine one. The values
// depend on the generator's state, which is why callers set the seed first to get the same
// matrices on each run.
qCMatrix4 _Random(qCRandom& a_rRandom)
{
    qCMatrix4 m;
    for (auto& row : m.m_af)
        for (float& f : row)
            f = a_rRandom.GetFloat(-2, 2);
    return m;
}

void _ExpectNearMatrix4(qCVec3 const& a_a, qCVec3 const& a_b, float a_fTolerance = 1e-5f)
{
    EXPECT_NEAR(a_a.m_fX, a_b.m_fX, a_fTolerance);
    EXPECT_NEAR(a_a.m_fY, a_b.m_fY, a_fTolerance);
    EXPECT_NEAR(a_a.m_fZ, a_b.m_fZ, a_fTolerance);
}

// A tolerance of 0 passes only when the elements compare equal, and a NaN on either side fails at
// any tolerance. The index suffix tells which of the 16 elements differed.
void _ExpectNearMatrix4(qCMatrix4 const& a_a, qCMatrix4 const& a_b, float a_fTolerance = 1e-5f)
{
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            EXPECT_NEAR(a_a.m_af[r][c], a_b.m_af[r][c], a_fTolerance) << "m[" << r << "][" << c << "]";
}

// Formats through the "{0}" placeholder instead of calling Format directly. The string is built
// from pointer and length, so a wrong length shows up in the comparison too.
template <class V> std::string _Text(V const& a_v)
{
    qCTString<char> s;
    qStringBlindFormat(s, "{0}", a_v);
    return std::string(s.m_sz, s.GetLength());
}
} // namespace

TEST(qCMatrix4, MulAppliesTheSecondOperandFirst)
{
    qCMatrix4 mRotZ;
    mRotZ.SetRotation({0, 0, c_fHalfPi});
    qCMatrix4 m;
    // The rotation is the second operand and so acts first: (1, 0, 0) turns to (0, 1, 0) and is
    // then moved to (1, 1, 0). With the operands swapped the same point would end at (0, 2, 0).
    m.Mul(_Translation({1, 0, 0}), mRotZ);
    _ExpectNearMatrix4(m.TransformPoint({0, 0, 0}), {1, 0, 0});
    _ExpectNearMatrix4(m.TransformPoint({1, 0, 0}), {1, 1, 0});
}

TEST(qCMatrix4, MulMayWriteIntoEitherOperand)
{
    qCRandom oRandom;
    oRandom.m_uSeed = 7;
    qCMatrix4 const a = _Random(oRandom), b = _Random(oRandom);
    qCMatrix4 mExpected;
    mExpected.Mul(a, b);
    qCMatrix4 mA = a, mB = b;
    // Each operand is overwritten in its own call, since a product that wrote rows too early could
    // spoil one side and not the other. The comparisons are exact, so aliasing may not change even
    // the rounding.
    mA.Mul(mA, b);
    mB.Mul(a, mB);
    EXPECT_EQ(mA, mExpected);
    EXPECT_EQ(mB, mExpected);
    qCMatrix4 mSquare = a, mExpectedSquare;
    mExpectedSquare.Mul(a, a);
    // The hardest aliasing case: result and both operands are one object.
    mSquare.MulAligned16(mSquare, mSquare);
    EXPECT_EQ(mSquare, mExpectedSquare);
    // Element (0, 1) of b a, spelled out.
    float const f = b.m_af[0][0] * a.m_af[0][1] + b.m_af[0][1] * a.m_af[1][1] + b.m_af[0][2] * a.m_af[2][1] +
                    b.m_af[0][3] * a.m_af[3][1];
    // With row vectors the element is row 0 of b times column 1 of a. Swapping the operands would
    // use row 0 of a and column 1 of b instead.
    EXPECT_FLOAT_EQ(mExpected.m_af[0][1], f);
}

TEST(qCMatrix4, InversesAndDeterminants)
{
    qCRandom oRandom;
    oRandom.m_uSeed = 99;
    for (int i = 0; i < 20; ++i)
    {
        qCMatrix4 const m = _Random(oRandom);
        qCMatrix4 mInverse, mProduct;
        // A failed TryInvert would leave mInverse at identity and make the checks below
        // meaningless, so the test stops here.
        ASSERT_TRUE(mInverse.TryInvert(m));
        mProduct.Mul(m, mInverse);
        // The tolerance is wider than the default because a small determinant gives large inverse
        // elements, which magnify rounding error.
        _ExpectNearMatrix4(mProduct, qCMatrix4::Identity, 2e-3f);
        mInverse.Invert(mInverse);  // in place
        _ExpectNearMatrix4(mInverse, m, 2e-3f);
    }

    qCMatrix4 mDiag;
    mDiag.m_af[0][0] = 2;
    mDiag.m_af[1][1] = 3;
    mDiag.m_af[2][2] = 4;
    mDiag.m_af[3][3] = 0.5f;
    // 2 * 3 * 4 * 0.5 = 12 for the full matrix, while the 3x3 form leaves out m[3][3] and gives
    // 24. The 0.5 is there to tell the two apart.
    EXPECT_FLOAT_EQ(mDiag.GetDeterminent(), 12.0f);
    EXPECT_FLOAT_EQ(mDiag.GetDeterminent3x3(), 24.0f);

    // |det| = 1e-7 is not enough: the target is left as it was.
    qCMatrix4 mSmall;
    mSmall.m_af[0][0] = 1e-7f;
    EXPECT_FLOAT_EQ(mSmall.GetDeterminent(), 1e-7f);
    EXPECT_FALSE(mSmall.CanBeInverted());
    // The target is deliberately not the identity, so that an untouched target can be told from
    // one that was reset.
    qCMatrix4 mTarget = _Translation({5, 6, 7});
    EXPECT_FALSE(mTarget.TryInvert(mSmall));
    EXPECT_EQ(mTarget, _Translation({5, 6, 7}));
    // Doubling the element lifts the determinant above the strict 1e-7 limit, and the inverse's
    // first element becomes 1 / 2e-7 = 5e6.
    mSmall.m_af[0][0] = 2e-7f;
    EXPECT_TRUE(mTarget.TryInvert(mSmall));
    EXPECT_FLOAT_EQ(mTarget.m_af[0][0], 5e6f);
}

TEST(qCMatrix4, InvertTranspose3x3)
{
    qCMatrix4 m;
    m.SetRotation({0.3f, -0.7f, 1.1f});
    // A pure rotation equals its own inverse transpose, so it would prove little. With row 0
    // doubled, the expected row 0 is the unit axis times 0.5 rather than times 2.
    m.SetRow(0, m.GetRow(0) * 2.0f);
    m.m_af[0][3] = 5;
    m.SetRow(3, {1, 2, 3});
    qCMatrix4 mExpected;
    mExpected.Invert(m);
    mExpected.SelfTranspose();
    qCMatrix4 mResult;
    mResult.InvertTranspose3x3(m);
    for (unsigned int r = 0; r < 3; ++r)
    {
        // The 3x3 part of the 4x4 inverse transpose matches, since m is affine
        // but for m[0][3]; compare the pure 3x3 inverse transpose.
        qCMatrix4 m3 = m;
        // With column 3 back in affine form, the translation reaches only row 3 of the 4x4
        // inverse. The upper 3x3 block is then exactly the inverse of the 3x3 part.
        m3.m_af[0][3] = 0;
        qCMatrix4 mInverse;
        mInverse.Invert(m3);
        // The swapped indices on mInverse do the transposing.
        for (unsigned int c = 0; c < 3; ++c)
            EXPECT_NEAR(mResult.m_af[r][c], mInverse.m_af[c][r], 1e-5f);
        EXPECT_EQ(mResult.m_af[r][3], 0.0f);
    }
    EXPECT_EQ(mResult.GetRow(3), qCVec3::Null);
    EXPECT_EQ(mResult.m_af[3][3], 1.0f);

    // In place: every element is read before any is overwritten.
    qCMatrix4 mInPlace = m;
    mInPlace.InvertTranspose3x3(mInPlace);
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            EXPECT_EQ(mInPlace.m_af[r][c], mResult.m_af[r][c]) << r << " " << c;

    // Singular: the 3x3 part is copied, column 3 and row 3 still cleared.
    qCMatrix4 mSingular = m;
    // Two equal rows make the 3x3 determinant vanish. Row 2 of the result is therefore expected to
    // hold m's row 1.
    mSingular.SetRow(2, mSingular.GetRow(1));
    mSingular.InvertTranspose3x3(mSingular);
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            EXPECT_EQ(mSingular.m_af[r][c], r == 2 ? m.m_af[1][c] : m.m_af[r][c]);
    EXPECT_EQ(mSingular.m_af[0][3], 0.0f);
    EXPECT_EQ(mSingular.GetRow(3), qCVec3::Null);
    EXPECT_EQ(mSingular.m_af[3][3], 1.0f);
}

TEST(qCMatrix4, RotationSettersAgreeWithEachOther)
{
    qCVec3 const vEuler(0.4f, -1.2f, 2.5f);
    qCMatrix4 mEuler, mQuat, mInverse;
    mEuler.SetRotation(vEuler);
    qCQuaternion q;
    q.SetFromEuler(vEuler);
    mQuat.SetOrientation(q);
    _ExpectNearMatrix4(mEuler, mQuat);
    mInverse.SetInverseRotation(vEuler);
    // The inverse of a rotation is its transpose, so transposing back must give mEuler. The zero
    // tolerance asks for equal elements, not just close ones.
    mInverse.SelfTranspose();
    _ExpectNearMatrix4(mInverse, mEuler, 0.0f);

    // X first: a quarter turn about X then one about Z sends +Y to +Z, then +Z stays.
    qCMatrix4 mXZ;
    // The order matters here: with Z first, +Y would go to -X and then stay there, instead of
    // ending at +Z.
    mXZ.SetRotation({c_fHalfPi, 0, c_fHalfPi});
    _ExpectNearMatrix4(mXZ.TransformVector(qCVec3::UnitY), qCVec3::UnitZ);
    _ExpectNearMatrix4(mXZ.TransformVector(qCVec3::UnitX), qCVec3::UnitY);

    qCMatrix4 mScaled;
    mScaled.SetOrientation(q, {2, 3, 4});
    _ExpectNearMatrix4(mScaled.GetRow(1), q.ComputeUp() * 3.0f);

    // A turn about a pivot keeps the pivot in place.
    qCMatrix4 mPivot;
    mPivot.SetRotation(vEuler, {1, 2, 3});
    _ExpectNearMatrix4(mPivot.TransformPoint({1, 2, 3}), {1, 2, 3});

    qCMatrix4 mAt;
    // The best-up vector has length 5, yet row 1 must come out with unit length. Row 0 is up x at:
    // (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    mAt.SetRotationFromAtBestUp(qCVec3::UnitX, qCVec3(0, 5, 0));
    _ExpectNearMatrix4(mAt.GetRow(0), {0, 0, -1});
    _ExpectNearMatrix4(mAt.GetRow(1), {0, 1, 0});
    EXPECT_EQ(mAt.GetRow(2), qCVec3::UnitX);
}

TEST(qCMatrix4, AxisQuarterTurnsFollowTheRightHandRule)
{
    qCRandom oRandom;
    oRandom.m_uSeed = 3;
    qCMatrix4 mBase = _Random(oRandom);
    // Affine, as the product with the turn then keeps column 3 too.
    mBase.m_af[0][3] = mBase.m_af[1][3] = mBase.m_af[2][3] = 0.0f;
    mBase.m_af[3][3] = 1.0f;
    for (unsigned int e = 0; e < qAxis3d::Count; ++e)
    {
        SCOPED_TRACE(e);
        qCVec3 const vAxis = c_av3Axis3d[e];
        // A quaternion holds the sine and cosine of half the angle, so a quarter turn uses pi/4.
        float const s = std::sin(c_fHalfPi * 0.5f), c = std::cos(c_fHalfPi * 0.5f);
        qCMatrix4 mExpected, mTurn;
        mExpected.SetOrientation(qCQuaternion(vAxis.m_fX * s, vAxis.m_fY * s, vAxis.m_fZ * s, c));
        mTurn.SetOrientation(qAxis3d::EType(e));
        _ExpectNearMatrix4(mTurn, mExpected);

        // Rotate applies the turn before the current transform, exactly.
        qCMatrix4 m = mBase, mProduct;
        m.Rotate(qAxis3d::EType(e));
        // This is mTurn times mBase, which only recombines the three axis rows. Row 3 of the turn
        // is (0, 0, 0, 1), so the translation comes through unchanged, as the last check requires.
        mProduct.Mul(mBase, mTurn);
        EXPECT_EQ(m, mProduct);
        EXPECT_EQ(m.GetRow(3), mBase.GetRow(3));
    }
}

TEST(qCMatrix4, TransformsAndTranslations)
{
    qCMatrix4 m;
    // A quarter turn about Y sends +Z to +X and +X to -Z. The expected values up to the end of
    // this test build on that and on the translation of 10 along x.
    m.SetRotation({0, c_fHalfPi, 0});
    m.SetRow(3, {10, 0, 0});
    _ExpectNearMatrix4(m.TransformVector(qCVec3::UnitZ), qCVec3::UnitX);
    _ExpectNearMatrix4(m.TransformPoint(qCVec3::UnitZ), {11, 0, 0});

    qCVec3 av[2] = {{0, 0, 1}, {1, 0, 0}};
    m.TransformPoints(av, av, 2);  // in place
    _ExpectNearMatrix4(av[0], {11, 0, 0});
    // (1, 0, 0) turns to (0, 0, -1), and adding the translation gives (10, 0, -1).
    _ExpectNearMatrix4(av[1], {10, 0, -1});

    qCMatrix4 h;  // w = 2 for points and vectors along x
    h.m_af[0][3] = 1;
    h.m_af[3][3] = 1;
    // For the point, w = 1 * 1 + 1 = 2. The vector below skips m[3][3], so it needs x = 2 to reach
    // the same w.
    _ExpectNearMatrix4(h.TransformPointH({1, 4, 0}), {0.5f, 2, 0});
    _ExpectNearMatrix4(h.TransformVectorH({2, 4, 0}), {1, 2, 0});

    qCMatrix4 mLocal = m;
    mLocal.LocalTranslate({0, 0, 2});  // along the frame's own at axis (world +X)
    _ExpectNearMatrix4(mLocal.GetTranslation(), {12, 0, 0});
    mLocal.LocalTranslateNegative({0, 0, 2});
    _ExpectNearMatrix4(mLocal.GetTranslation(), {10, 0, 0});
    qCMatrix4 mCopy;
    // mCopy starts as identity, so the 10 in the result can only come from m: 10 - 1 = 9.
    mCopy.ComputeLocalTranslation(m, {0, 0, -1});
    _ExpectNearMatrix4(mCopy.GetTranslation(), {9, 0, 0});

    // TransformMatrix is the affine product with m applied first.
    qCMatrix4 mOther;
    mOther.SetRotation({0.3f, 0.2f, 0.1f});
    mOther.SetRow(3, {1, 2, 3});
    mOther.m_af[1][3] = 7;  // ignored: the result is affine
    qCMatrix4 mComposed, mExpected;
    m.TransformMatrix(mOther, mComposed);
    mOther.m_af[1][3] = 0;
    mExpected.Mul(m, mOther);
    _ExpectNearMatrix4(mComposed, mExpected);

    qCQuaternion q;
    q.SetFromEuler({0.5f, 0, 0});
    qCQuaternion const qTransformed = m.TransformRotation(q);
    // The quaternion q acts first and m's rotation second, so turning q's at axis by m must give
    // the at axis of the combined rotation.
    _ExpectNearMatrix4(qTransformed.ComputeAt(), m.TransformVector(q.ComputeAt()));

    // Rotate turns every axis row and keeps the translation.
    qCMatrix4 mRot = m;
    mRot.Rotate(qCVec3(0, 0, c_fHalfPi));
    _ExpectNearMatrix4(mRot.GetRow(0), {0, 0, -1});  // at the turn's axis: unchanged
    _ExpectNearMatrix4(mRot.GetRow(1), {-1, 0, 0});
    // Had the translation been turned as well, (10, 0, 0) would have become (0, 10, 0).
    EXPECT_EQ(mRot.GetTranslation(), m.GetTranslation());
}

TEST(qCMatrix4, OrthogonalInverseTransforms)
{
    qCMatrix4 m;
    m.SetRotation({0.7f, -0.3f, 1.9f});
    m.SetRow(3, {4, -5, 6});
    qCVec3 const p(1.5f, 2.5f, -3.5f);
    _ExpectNearMatrix4(m.OrthoNormInvTransformPoint(m.TransformPoint(p)), p);
    _ExpectNearMatrix4(m.InvTransformPointT<qSBaseProperty::Orthonormal>(m.TransformPoint(p)), p);
    _ExpectNearMatrix4(m.OrthoNormInvTransformVector(m.TransformVector(p)), p);

    qCMatrix4 mScaled = m;
    // Scaled axes need a division by their squared length. With row 0 doubled, a plain dot product
    // would return 1.5 * 4 = 6 for x instead of 1.5.
    mScaled.SetRow(0, m.GetRow(0) * 2.0f);
    mScaled.SetRow(2, m.GetRow(2) * 0.5f);
    _ExpectNearMatrix4(mScaled.OrthoInvTransformPoint(mScaled.TransformPoint(p)), p);
    _ExpectNearMatrix4(mScaled.InvTransformPointT<qSBaseProperty::Orthogonal>(mScaled.TransformPoint(p)), p);
    qCVec3 av[1] = {mScaled.TransformVector(p)};
    mScaled.OrthoInvTransformVectors(av, av, 1);
    _ExpectNearMatrix4(av[0], p);

    qCQuaternion q;
    q.SetFromEuler({0.1f, 0.2f, 0.3f});
    qCQuaternion const qBack = m.OrthoNormInvTransformRotation(m.TransformRotation(q));
    // q and -q stand for the same rotation, so the sign of the dot product is ignored.
    EXPECT_NEAR(std::fabs(qBack.Dot(q)), 1.0f, 1e-5f);

    qCQuaternion qRotation;
    qRotation.SetFromEuler({0.7f, -0.3f, 1.9f});
    _ExpectNearMatrix4(qInvTransformPoint(m.TransformPoint(p), m.GetTranslation(), qRotation), p);
}

TEST(qCMatrix4, ProjectionsMapNearAndFarToTheirDepthRange)
{
    float const fNear = 0.5f, fFar = 100.0f;
    struct
    {
        bool bZeroToOne;
        float fNearDepth, fFarDepth;
    } const aCases[] = {{true, 0.0f, 1.0f}, {false, -1.0f, 1.0f}};
    for (auto const& c : aCases)
    {
        qCMatrix4 m;
        m.PerspectiveRH(1.0f, 1.5f, fNear, fFar, c.bZeroToOne);
        // The view looks along -Z, so the near and far planes lie at negative z.
        EXPECT_NEAR(m.TransformPointH({0, 0, -fNear}).m_fZ, c.fNearDepth, 1e-5f);
        EXPECT_NEAR(m.TransformPointH({0, 0, -fFar}).m_fZ, c.fFarDepth, 1e-4f);
        // These two elements make w equal to -z, the distance in front of the eye, which
        // TransformPointH then divides by.
        EXPECT_EQ(m.m_af[2][3], -1.0f);
        EXPECT_EQ(m.m_af[3][3], 0.0f);
        // The vertical field of view is 1 radian, so the scale is the cotangent of the half angle
        // 0.5. The x scale is that divided by the aspect ratio.
        EXPECT_FLOAT_EQ(m.m_af[1][1], 1.0f / std::tan(0.5f));
        EXPECT_FLOAT_EQ(m.m_af[0][0], m.m_af[1][1] / 1.5f);
    }

    qCMatrix4 mOrtho;
    mOrtho.OrthographicRH(4.0f, 2.0f, 1.0f, 11.0f);  // depth 0 to 1
    _ExpectNearMatrix4(mOrtho.TransformPoint({2, 1, -1}), {1, 1, 0});
    _ExpectNearMatrix4(mOrtho.TransformPoint({0, 0, -11}), {0, 0, 1});

    qCMatrix4 mBox;
    // The box spans x from -2 to 6 and y from -1 to 3, off centre on both axes, so the translation
    // is tested as well as the scale. For example, x = 6 gives (6 - 2) / 4 = 1.
    mBox.OrthographicRH(-2.0f, 3.0f, 6.0f, -1.0f, 1.0f, 11.0f);  // left, top, right, bottom: depth -1 to 1
    _ExpectNearMatrix4(mBox.TransformPoint({-2, -1, -1}), {-1, -1, -1});
    _ExpectNearMatrix4(mBox.TransformPoint({6, 3, -11}), {1, 1, 1});
}

TEST(qCMatrix4, LookAtLooksAlongMinusZ)
{
    qCMatrix4 m;
    // Looking along -Z with +Y up leaves the axes as they are, so each point simply maps to itself
    // minus the eye position.
    m.LookAtRH({1, 2, 3}, {1, 2, -7}, qCVec3::UnitY);
    _ExpectNearMatrix4(m.TransformPoint({1, 2, 3}), qCVec3::Null);
    _ExpectNearMatrix4(m.TransformPoint({1, 2, -7}), {0, 0, -10});
    _ExpectNearMatrix4(m.TransformPoint({1, 5, 3}), {0, 3, 0});
    EXPECT_EQ(m.m_af[3][3], 1.0f);

    // Up along the view direction: x falls back on +X.
    qCMatrix4 mDegenerate;
    mDegenerate.LookAtRH({0, 5, 0}, {0, 0, 0}, qCVec3::UnitY);
    // The view's x axis is stored down column 0, since points are row vectors.
    EXPECT_EQ(mDegenerate.m_af[0][0], 1.0f);
    EXPECT_EQ(mDegenerate.m_af[1][0], 0.0f);
    EXPECT_EQ(mDegenerate.m_af[2][0], 0.0f);
    _ExpectNearMatrix4(mDegenerate.TransformPoint({0, 0, 0}), {0, 0, -5});
}

TEST(qCMatrix4, SlerpKeepsTheEndsExactlyAndBlendsBetween)
{
    qCMatrix4 a, b;
    a.SetRotation({0, 0, 0});
    // The scale here and the 9 in column 3 would be lost in interpolation, so equality at t = 0
    // shows that a is copied whole.
    a.SetRow(0, {2, 0, 0});  // scaled
    a.m_af[1][3] = 9;
    a.SetRow(3, {0, 0, 0});
    b.SetRotation({0, c_fHalfPi, 0});
    b.SetRow(3, {4, 0, 0});
    qCMatrix4 m;
    m.Slerp(a, b, 0.0f);
    EXPECT_EQ(m, a);
    m.Slerp(a, b, 1.0f);
    EXPECT_EQ(m, b);
    // Halfway is an eighth of a turn about Y, and the translation is midway between 0 and 4, which
    // is 2.
    m.Slerp(a, b, 0.5f);
    qCMatrix4 mHalf;
    mHalf.SetRotation({0, c_fHalfPi * 0.5f, 0});
    mHalf.SetRow(3, {2, 0, 0});
    _ExpectNearMatrix4(m, mHalf);  // scale and column 3 are not kept
    a.Slerp(a, b, 0.5f);    // into an operand
    _ExpectNearMatrix4(a, mHalf);
}

TEST(qCMatrix4, ValidityAndRotationIdentityIgnoreWhatTheyDoNotTest)
{
    qCMatrix4 m;
    m.m_af[0][0] = 2;
    m.m_af[1][1] = 3;
    m.m_af[2][2] = 4;
    EXPECT_TRUE(m.IsRotationIdentity());
    m.m_af[2][1] = -0.0f;  // compares equal to 0
    EXPECT_TRUE(m.IsRotationIdentity());
    // There is no tolerance: even a tiny nonzero off-diagonal element counts as a rotation.
    m.m_af[1][2] = 1e-30f;
    EXPECT_FALSE(m.IsRotationIdentity());

    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    struct
    {
        unsigned int r, c;
        float f;
        bool bValid;
    } const aCases[] = {
        {0, 3, fNaN, true}, {3, 3, fInf, true}, {0, 0, fNaN, false}, {3, 2, fNaN, false}, {2, 1, -fInf, false},
        {1, 1, 3.4028235e38f, true},
    };
    // Each case changes one element of an identity matrix. Bad values in column 3 are accepted,
    // those in the translation row are not, and the largest finite float still counts as finite.
    for (auto const& c : aCases)
    {
        qCMatrix4 mCase;
        mCase.m_af[c.r][c.c] = c.f;
        EXPECT_EQ(qMat4IsValid(mCase), c.bValid) << c.r << "," << c.c;
    }
}

TEST(qCMatrix4, TextFormShowsTheFourRowsWithoutColumn3)
{
    EXPECT_EQ(_Text(qCMatrix4::Identity), "[[1|0|0]|[0|1|0]|[0|0|1]|[0|0|0]]");
    qCMatrix4 m = _Translation({1.5f, -2, 3});
    m.m_af[0][3] = 7;
    EXPECT_EQ(_Text(m), "[[1|0|0]|[0|1|0]|[0|0|1]|[1.5|-2|3]]");
    qCTString<wchar_t> s;
    m.Format(s);
    EXPECT_EQ(std::wstring(s.m_sz, s.GetLength()), L"[[1|0|0]|[0|1|0]|[0|0|1]|[1.5|-2|3]]");

    qCTransform t;
    t.m_mMatrix = m;
    t.m_vVector = {0, 0, 0.5f};
    // Only the matrix's translation row appears in the text, not its axes. A negative zero prints
    // as "-0", so the sign of a zero matters to this comparison.
    EXPECT_EQ(_Text(t), "[[1.5|-2|3]|[0|-0|0]|[0|0|0.5]]");
    EXPECT_EQ(qCTransform().m_qRotation, qCQuaternion::Identity);
}

TEST(qCMatrix4, SetFromA2dMatrixWritesAll16)
{
    // Starting from nonzero leftovers reveals any element that Set fails to write.
    qCMatrix4 m = _Translation({9, 9, 9});
    m.m_af[2][3] = 5;
    m.Set(qCMatrix2(1, 2, 3, 4, 5, 6));
    qCMatrix4 mExpected;
    mExpected.m_af[0][0] = 1;
    mExpected.m_af[0][1] = 2;
    mExpected.m_af[1][0] = 3;
    mExpected.m_af[1][1] = 4;
    // The 2D translation (5, 6) goes to row 3, not row 2, with z = 0. Row 2 stays the identity's.
    mExpected.SetRow(3, {5, 6, 0});
    EXPECT_EQ(m, mExpected);
}

TEST(qCMatrix2, ProductOrderAndTheAdjugateInverse)
{
    qCMatrix2 const mScale(2, 0, 0, 2, 0, 0);
    qCMatrix2 const mMove(1, 0, 0, 1, 3, 4);
    qCMatrix2 m;
    // (1, 1) moves to (4, 5) and doubles to (8, 10). In the other order it doubles to (2, 2) and
    // moves to (5, 6), as the next two products expect.
    m.Mul(mScale, mMove);  // move first, then scale
    EXPECT_EQ(m.TransformPoint({1, 1}), qCVec2(8, 10));
    qCMatrix2 n = mMove;
    n *= mScale;           // scale first, then move
    EXPECT_EQ(n.TransformPoint({1, 1}), qCVec2(5, 6));
    n = mMove;
    n.Mul(n, mScale);      // aliasing
    EXPECT_EQ(n.TransformPoint({1, 1}), qCVec2(5, 6));

    // Not divided by the determinant: a scale by 2 stays a scale by 2.
    qCMatrix2 mInverse;
    mInverse.Inverse(mScale);
    EXPECT_EQ(mInverse, mScale);
    EXPECT_EQ(mScale.GetDeterminent(), 4.0f);

    // Exact for a rotation with a translation.
    qCMatrix2 const mTurn(0, 1, -1, 0, 3, -2);
    // The determinant is 0 * 0 - 1 * (-1) = 1, so here the adjugate equals the true inverse. (5,
    // 7) maps to (-4, 3) and back.
    mInverse.Inverse(mTurn);
    EXPECT_EQ(mInverse.TransformPoint(mTurn.TransformPoint({5, 7})), qCVec2(5, 7));
    EXPECT_NE(mInverse, mTurn);
}

TEST(qCScreenProjection, PixelsMapThroughTheInverseViewProjection)
{
    qCMatrix4 mView, mProjection, mViewProjection;
    mView.LookAtRH({0, 0, 10}, {0, 0, 0}, qCVec3::UnitY);
    mProjection.PerspectiveRH(1.2f, 2.0f, 1.0f, 50.0f, true);
    // The view is the second operand, so it is applied before the projection.
    mViewProjection.Mul(mProjection, mView);
    qCScreenProjection oProjection;
    ASSERT_TRUE(oProjection.m_mInverse.TryInvert(mViewProjection));
    // The reciprocal sizes scale pixels to the 0 to 1 range: 400 / 800 = 0.5 is the middle of the
    // screen.
    oProjection.m_fInvWidth = 1.0f / 800.0f;
    oProjection.m_fInvHeight = 1.0f / 400.0f;
    // The screen centre at depth 0 is the centre of the near plane.
    _ExpectNearMatrix4(oProjection.ProjectScreenPoint(400, 200, 0.0f), {0, 0, 9}, 1e-4f);
    // The far plane lies 50 in front of the eye at z = 10, hence -40. The tolerance is wider
    // because depth precision is poor near the far plane.
    _ExpectNearMatrix4(oProjection.ProjectViewPoint({0, 0}, 1.0f), {0, 0, -40}, 2e-2f);
    // The top left pixel lies up and to the left.
    qCVec3 const v = oProjection.ProjectScreenPoint(qCVec2(0, 0), 0.0f);
    EXPECT_LT(v.m_fX, 0.0f);
    // Pixel y grows downwards while view y grows upwards, so the top row must give a positive y.
    EXPECT_GT(v.m_fY, 0.0f);
    EXPECT_EQ(oProjection.ProjectScreenPoint(qCInt2(800, 400), 0.0f), oProjection.ProjectScreenPoint(800.0f, 400.0f, 0.0f));
}

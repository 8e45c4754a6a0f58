// Quaternion conversions, rotation with combine modes, query, log/exp/pow.
#include "SceneLib/tool/anim/LtQuat.h"

#include "SceneLib/src/LwTestHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// GoogleTest builds a new fixture object for each test, so m_engine is constructed again every
// time. PendingError reads the error code that a failed call has recorded.
struct LtQuatTest : ::testing::Test {
    LwTestEngine m_engine;
    LwInt32 PendingError() {
        LwError error;
        LwErrorGet(&error);
        return error.m_iErrorCode;
    }
};

// Components are compared one by one with an absolute tolerance. q and -q are the same rotation
// but do not match here, so the sign a function chooses is part of what is tested.
void ExpectQuat(const LtQuat &q, float x, float y, float z, float w, float eps = 1e-4f) {
    EXPECT_NEAR(q.imaginaryPart.x, x, eps);
    EXPECT_NEAR(q.imaginaryPart.y, y, eps);
    EXPECT_NEAR(q.imaginaryPart.z, z, eps);
    EXPECT_NEAR(q.realPart, w, eps);
}

LwMatrixTag Diagonal(float a, float b, float c) {
    LwMatrixTag m = {};
    m.right = {a, 0, 0};
    m.up = {0, b, 0};
    m.at = {0, 0, c};
    return m;
}

// Each diagonal steers the conversion into one branch. For (1, -1, -1) the trace is -1 and x is
// the largest entry: s = sqrt(1 + 1 + 1 + 1) = 2, so x = s / 2 = 1.
TEST_F(LtQuatTest, FromMatrixBranches) {
    ASSERT_TRUE(m_engine.m_bStart);
    struct Case { LwMatrixTag m; float x, y, z, w; };
    const Case cases[] = {
        {Diagonal(1, 1, 1), 0, 0, 0, 1},      // trace branch
        {Diagonal(1, -1, -1), 1, 0, 0, 0},    // X: 180 degrees about x
        {Diagonal(-1, 1, -1), 0, 1, 0, 0},    // Y
        {Diagonal(-1, -1, 1), 0, 0, 1, 0},    // Z
        {Diagonal(-1, -1, -1), 0, 0, 0.70710678f, 0},   // equal diagonal below 0: Z branch, s = sqrt(2)
        {Diagonal(0, 0, -1), 0, 0.70710678f, 0, 0},     // x ties y: the later axis, Y
        {Diagonal(0, -1, 0), 0, 0, 0.70710678f, 0},     // x ties z: the later axis, Z
    };
    for (const Case &c : cases) {
        LtQuat q;
        ASSERT_EQ(LtQuatConvertFromMatrix(&q, &c.m), 1);
        ExpectQuat(q, c.x, c.y, c.z, c.w);
    }
    // A null argument is answered with 0 and leaves no error pending, unlike LtQuatRotate, which
    // records E_LW_NULLP.
    LtQuat q;
    EXPECT_EQ(LtQuatConvertFromMatrix(&q, nullptr), 0);
    EXPECT_EQ(LtQuatConvertFromMatrix(nullptr, &cases[0].m), 0);
    EXPECT_EQ(PendingError(), LwInt32(E_LW_NOERROR));
}

// Mode 0 replaces, so q may be uninitialised. The axis has length 2; unless it is normalised, z
// would come out as 1.414 instead of sin 45 = 0.7071.
TEST_F(LtQuatTest, RotateNormalisesAxisAndCombines) {
    LtQuat q;
    LwV3d z2 = {0, 0, 2};
    ASSERT_EQ(LtQuatRotate(&q, &z2, 90.0f, 0), &q);
    ExpectQuat(q, 0, 0, 0.70710678f, 0.70710678f);

    // Pre-combine (old·r) applies r first: rotate about x, then query the whole.
    LwV3d x = {1, 0, 0};
    LtQuat pre = q, post = q;
    LtQuatRotate(&pre, &x, 90.0f, 1);
    LtQuatRotate(&post, &x, 90.0f, 2);
    LwV3d v = {0, 1, 0}, vPre, vPost;
    LtQuatTransformVectors(&vPre, &v, 1, &pre);
    LtQuatTransformVectors(&vPost, &v, 1, &post);
    // For q·r the rotation of r acts first: y -> z under x, then z stays under z.
    EXPECT_NEAR(vPre.z, 1.0f, 1e-4f);
    // For r·q the z rotation acts first: y -> -x, then -x stays under x.
    EXPECT_NEAR(vPost.x, -1.0f, 1e-4f);

    // An unknown combine mode must be refused before anything is written, hence the byte
    // comparison with the copy.
    LtQuat before = q;
    EXPECT_EQ(LtQuatRotate(&q, &x, 10.0f, 3), nullptr);
    EXPECT_EQ(PendingError(), E_LW_BADPARAM);
    EXPECT_EQ(std::memcmp(&q, &before, sizeof q), 0);
    EXPECT_EQ(LtQuatRotate(nullptr, &x, 10.0f, 0), nullptr);
    EXPECT_EQ(PendingError(), E_LW_NULLP);
}

// The angle is reported within 0 to 180 degrees. With w = -0.7071, 2 * acos(w) is 270 degrees
// about +z, which comes back as 90 degrees about -z. The identity has no axis and gives a zero
// vector.
TEST_F(LtQuatTest, QueryRotateFlipsAxisPastHalfTurn) {
    struct Case { LtQuat q; LwV3d axis; float angle; };
    const Case cases[] = {
        {{{0, 0, 0}, 1}, {0, 0, 0}, 0.0f},
        {{{0, 0, 0.70710678f}, 0.70710678f}, {0, 0, 1}, 90.0f},
        {{{0, 0, 0.70710678f}, -0.70710678f}, {0, 0, -1}, 90.0f},   // w < 0: same rotation, axis negated
        {{{1, 0, 0}, 0}, {1, 0, 0}, 180.0f},
    };
    for (const Case &c : cases) {
        LwV3d axis;
        float angle;
        ASSERT_EQ(LtQuatQueryRotate(&c.q, &axis, &angle), &c.q);
        EXPECT_NEAR(axis.x, c.axis.x, 1e-3f);
        EXPECT_NEAR(axis.y, c.axis.y, 1e-3f);
        EXPECT_NEAR(axis.z, c.axis.z, 1e-3f);
        EXPECT_NEAR(angle, c.angle, 0.05f);
    }
    float angle;
    EXPECT_EQ(LtQuatQueryRotate(&cases[0].q, nullptr, &angle), nullptr);
    EXPECT_EQ(PendingError(), E_LW_NULLP);
}

TEST_F(LtQuatTest, ToMatrixGeneralAndUnitForms) {
    // The squared length is 2. The general form divides by it: right.x = 1 - 2 * 1 / 2 = 0 and
    // right.y = 2 * 1 / 2 = 1, a quarter turn about z.
    LtQuat q = {{0, 0, 1}, 1};
    LwMatrixTag m = {};
    // A marker that shows the conversion leaves the padding alone.
    m.pad1 = 77;
    LtQuatConvertToMatrix(&q, &m);
    EXPECT_NEAR(m.right.x, 0, 1e-6f);
    EXPECT_NEAR(m.right.y, 1, 1e-6f);
    EXPECT_NEAR(m.up.x, -1, 1e-6f);
    EXPECT_EQ(m.flags, 3u);
    EXPECT_EQ(m.pad1, 77u);
    // The unit form skips the division, so the same input gives 1 - 2 = -1 and 2. Callers must
    // pass a unit quaternion to get a rotation.
    LtQuatUnitConvertToMatrix(&q, &m);
    EXPECT_EQ(m.right.x, -1.0f);
    EXPECT_EQ(m.right.y, 2.0f);
    EXPECT_EQ(m.right.z, 0.0f);

    // Matrix -> quaternion -> matrix is the same rotation.
    LwMatrixTag r;
    LwMatrixSetIdentity(&r);
    LwV3d axis = {1, -2, 0.5f};
    // At 140 degrees the trace is 1 + 2 * cos 140 = -0.53, negative as in the axis cases of the
    // branch test.
    LwMatrixRotate(&r, &axis, 140.0f, lwCOMBINEREPLACE);
    LtQuat back;
    LtQuatConvertFromMatrix(&back, &r);
    LwMatrixTag again;
    LtQuatConvertToMatrix(&back, &again);
    EXPECT_NEAR(again.up.z, r.up.z, 1e-3f);
    EXPECT_NEAR(again.at.x, r.at.x, 1e-3f);
}

TEST_F(LtQuatTest, LogExpPowIdentities) {
    LtQuat one = {{0, 0, 0}, 1}, zero = {{0, 0, 0}, 0}, out;
    LtQuatLog(&out, &one);
    ExpectQuat(out, 0, 0, 0, 0);
    LtQuatExp(&out, &zero);
    ExpectQuat(out, 0, 0, 0, 1);

    // The squared length is 0.85, so this is no unit quaternion: log has to keep ln|q|, about
    // -0.08, in the real part for exp to restore the length.
    LtQuat q = {{0.2f, -0.4f, 0.1f}, 0.8f};
    LtQuatPow(&out, &q, 1.0f);
    ExpectQuat(out, 0.2f, -0.4f, 0.1f, 0.8f, 1e-3f);
    LtQuatPow(&out, &q, 0.0f);
    ExpectQuat(out, 0, 0, 0, 1);
    LtQuat logq, expLog;
    LtQuatLog(&logq, &q);
    LtQuatExp(&expLog, &logq);
    ExpectQuat(expLog, 0.2f, -0.4f, 0.1f, 0.8f, 1e-3f);

    LtQuat unit;
    LwV3d axis = {0, 1, 0};
    LtQuatRotate(&unit, &axis, 80.0f, 0);
    // The exponent scales the angle: half of 80 degrees is 40.
    LtQuatUnitPow(&out, &unit, 0.5f);
    LwV3d outAxis;
    float angle;
    LtQuatQueryRotate(&out, &outAxis, &angle);
    EXPECT_NEAR(angle, 40.0f, 0.05f);

    LtQuatLog(nullptr, &q);
    EXPECT_EQ(PendingError(), E_LW_NULLP);
}

TEST_F(LtQuatTest, ReciprocalSquareAndRoots) {
    LtQuat q = {{1, 2, 3}, 4}, inv, product;
    // The squared length is 30, so the reciprocal is the conjugate (-1, -2, -3, 4) / 30.
    LtQuatReciprocal(&inv, &q);
    LtQuatMultiply(&product, &q, &inv);
    ExpectQuat(product, 0, 0, 0, 1, 1e-5f);

    // Zero has no reciprocal; the output must then keep its old value.
    LtQuat zero = {{0, 0, 0}, 0}, untouched = {{9, 9, 9}, 9};
    LtQuatReciprocal(&untouched, &zero);
    ExpectQuat(untouched, 9, 9, 9, 9);

    LtQuat square = q, root;
    // Input and output are the same object, so the old real part must still be available for the
    // imaginary part. The square is (8, 16, 24), 2 with length 30; the root has w = sqrt((30 + 2)
    // / 2) = 4 and (8, 16, 24) / (2 * 4) = (1, 2, 3).
    LtQuatSquare(&square, &square);
    LtQuatSquareRoot(&root, &square);
    ExpectQuat(root, 1, 2, 3, 4, 2e-3f);

    // A negative real has pure imaginary roots: (2i)^2 = -4.
    LtQuat minusFour = {{0, 0, 0}, -4}, r2, check;
    // Here w is sqrt((4 - 4) / 2) = 0 and cannot be divided by, so the root is placed on the x
    // axis.
    LtQuatSquareRoot(&r2, &minusFour);
    ExpectQuat(r2, 2, 0, 0, 0);
    LtQuatSquare(&check, &r2);
    ExpectQuat(check, 0, 0, 0, -4);
}

TEST_F(LtQuatTest, TransformVectorsRotatesArrays) {
    LtQuat q;
    LwV3d z = {0, 0, 1};
    LtQuatRotate(&q, &z, 90.0f, 0);
    const LwV3d in[2] = {{1, 0, 0}, {0, 1, 5}};
    LwV3d out[2];
    LtQuatTransformVectors(out, in, 2, &q);
    EXPECT_NEAR(out[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(out[1].x, -1.0f, 1e-5f);
    EXPECT_NEAR(out[1].z, 5.0f, 1e-5f);
    // A count of 0 must write nothing.
    LwV3d keep = {7, 7, 7};
    LtQuatTransformVectors(&keep, in, 0, &q);
    EXPECT_EQ(keep.x, 7.0f);
}

} // namespace

// Square-root tables, normalisers, transforms, bounding boxes and colours.
#include "SceneLib/src/plcore/LwBBox.h"
#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwVector.h"

#include "SceneLib/src/LwTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Checks the table-driven roots, the normalisers and the transforms against a running engine, and
// boxes and colours without one. The fixture starts an LwTestEngine for each of its tests, because
// roots and transforms read the vector module's globals. Roots are compared exactly where the
// input falls on a table entry and within a tolerance across the wide range.
struct LwVectorTest : ::testing::Test {
    LwTestEngine m_engine;
};

LwInt32 PendingErrorVector() {
    LwError error;
    LwErrorGet(&error);
    return error.m_iErrorCode;
}

TEST_F(LwVectorTest, TableRootsAreExactOnSquaresAndZero) {
    ASSERT_TRUE(m_engine.m_bStart);
    struct Case { float in, root, inverse; };
    // The nonzero inputs are powers of four, which all use the entry built from 1.0, so exact
    // comparison is fair. -0.0f checks that the sign bit is ignored in the zero test.
    const Case cases[] = {{1.0f, 1.0f, 1.0f}, {4.0f, 2.0f, 0.5f}, {16.0f, 4.0f, 0.25f}, {0.25f, 0.5f, 2.0f},
                          {0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f}};
    for (const Case &c : cases) {
        EXPECT_EQ(_lwSqrt(c.in), c.root) << c.in;
        EXPECT_EQ(_lwInvSqrt(c.in), c.inverse) << c.in;
    }
}

TEST_F(LwVectorTest, InverseTableIsBuiltInSinglePrecision) {
    // Entries where 1.0f / sqrtf(x) and the exactly rounded 1 / sqrt(x) differ by one unit.
    struct Case { LwUInt32 in, inverse; };
    // The low 12 bits of each input are zero, so the lookup returns that very entry. The last
    // input lies in [2, 4) and covers the other half of the table.
    const Case cases[] = {{0x3F80A000u, 0x3F7F6096u}, {0x3F80B000u, 0x3F7F50B4u}, {0x3F80E000u, 0x3F7F2125u},
                          {0x40006000u, 0x3F34C138u}};
    for (const Case &c : cases) {
        float in, result;
        std::memcpy(&in, &c.in, 4);
        result = _lwInvSqrt(in);
        LwUInt32 bits;
        std::memcpy(&bits, &result, 4);
        EXPECT_EQ(bits, c.inverse) << std::hex << c.in;
    }
}

TEST_F(LwVectorTest, TableRootsStayCloseOverTheRange) {
    // Growing by a factor that is no power of two varies the mantissa as well as the exponent.
    for (float x = 1e-6f; x < 1e6f; x *= 1.37f) {
        // Rounding to the nearest entry shifts x by at most 1 part in 4096, and a root halves that
        // to about 1.2e-4, inside the 2e-4 allowed.
        EXPECT_NEAR(_lwSqrt(x), std::sqrt(x), std::sqrt(x) * 2e-4f) << x;
        EXPECT_NEAR(_lwInvSqrt(x), 1.0f / std::sqrt(x), 2e-4f / std::sqrt(x)) << x;
    }
}

TEST_F(LwVectorTest, NormalizeReturnsLengthAndFlagsZeroVectors) {
    LwV3d v = {3.0f, 0.0f, 4.0f}, out;
    EXPECT_NEAR(LwV3dNormalize(&out, &v), 5.0f, 1e-3f);
    EXPECT_NEAR(out.x, 0.6f, 1e-3f);
    EXPECT_NEAR(out.z, 0.8f, 1e-3f);
    EXPECT_EQ(PendingErrorVector(), LwInt32(E_LW_NOERROR));

    LwV3d zero = {0, 0, 0};
    // out still holds the unit vector from above, so the zero check on x shows that it was
    // overwritten.
    EXPECT_EQ(LwV3dNormalize(&out, &zero), 0.0f);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(PendingErrorVector(), E_LW_ZEROLENGTH);

    LwV2d z2 = {0, 0}, o2;
    EXPECT_EQ(LwV2dNormalize(&o2, &z2), 0.0f);
    EXPECT_EQ(PendingErrorVector(), E_LW_ZEROLENGTH);
}

TEST_F(LwVectorTest, CrossPerpAndLineNormal) {
    LwV3d x = {1, 0, 0}, y = {0, 1, 0}, z;
    LwV3dCrossProduct(&z, &x, &y);
    EXPECT_EQ(z.z, 1.0f);
    LwV2d a = {1, 2}, p;
    LwV2dPerp(&p, &a);
    EXPECT_EQ(p.x, -2.0f);
    EXPECT_EQ(p.y, 1.0f);
    LwV2d b = {1, 0}, c = {3, 0}, n;
    LwV2dLineNormal(&n, &b, &c);   // (b.y - c.y, c.x - b.x) = (0, 2) -> (0, 1)
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 1.0f);
}

TEST_F(LwVectorTest, TransformsUseRowVectorsAndCanBeReplaced) {
    // The rows turn x into +y and y into -x, then pos is added: (1, 0, 0) becomes (10, 21, 30) and
    // (0, 2, 0) becomes (8, 20, 30).
    LwMatrix m = {};
    m.right = {0, 1, 0};
    m.up = {-1, 0, 0};
    m.at = {0, 0, 1};
    m.pos = {10, 20, 30};
    LwV3d in[2] = {{1, 0, 0}, {0, 2, 0}}, out[2];
    LwV3dTransformPoints(out, in, 2, &m);
    EXPECT_EQ(out[0].x, 10.0f);
    EXPECT_EQ(out[0].y, 21.0f);
    EXPECT_EQ(out[1].x, 8.0f);
    // The same input as a direction skips pos and gives (0, 1, 0).
    LwV3dTransformVector(&out[0], &in[0], &m);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(out[0].y, 1.0f);

    // Static so that the lambda needs no capture; only a captureless lambda converts to a plain
    // function pointer.
    static int s_calls = 0;
    _lwVectorSetMultFn([](LwV3d *o, const LwV3d *, const LwMatrixTag *) { ++s_calls; return o; }, nullptr, nullptr,
                       nullptr);
    LwV3dTransformPoint(&out[0], &in[0], &m);
    EXPECT_EQ(s_calls, 1);
    // Puts the default back: the count must stay at 1 and y must return to 21.
    _lwVectorSetMultFn(nullptr, nullptr, nullptr, nullptr);
    LwV3dTransformPoint(&out[0], &in[0], &m);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(out[0].y, 21.0f);
}

TEST(LwBBox, GrowsAndContainsItsSurface) {
    const LwV3d points[] = {{1, 2, 3}, {-1, 5, 0}, {0, 0, 4}};
    LwBBox box;
    LwBBoxCalculate(&box, points, 3);
    EXPECT_EQ(box.inf.x, -1.0f);
    EXPECT_EQ(box.inf.y, 0.0f);
    EXPECT_EQ(box.sup.y, 5.0f);
    EXPECT_EQ(box.sup.z, 4.0f);
    // The first point is a corner, made of inf.x, sup.y and sup.z, so the bounds count as inside.
    // The second misses on x alone, by 0.001.
    const LwV3d surface = {-1, 5, 4}, outside = {-1.001f, 1, 1};
    EXPECT_EQ(LwBBoxContainsPoint(&box, &surface), 1);
    EXPECT_EQ(LwBBoxContainsPoint(&box, &outside), 0);

    LwBBox untouched = {{7, 7, 7}, {7, 7, 7}};
    // With no points the box keeps its old contents.
    LwBBoxCalculate(&untouched, points, 0);
    EXPECT_EQ(untouched.sup.x, 7.0f);
}

TEST(LwColor, RealToByteRoundsAndWrapsWithoutUndefinedConversions) {
    struct Case { float in; LwUInt8 out; };
    const float inf = std::numeric_limits<float>::infinity();
    // Values are scaled by 255, raised by 0.5 and cut toward zero: 0.5 gives 128.0 and so 128,
    // 0.001 gives 0.755 and so 0.
    const Case cases[] = {
        {1.0f, 255}, {0.5f, 128}, {0.0f, 0}, {0.001f, 0},
        {2.0f, 254},            // 510.5 -> 510, low byte: the documented wrap
        {-1.0f, 0x02},          // -254.5 -> -254, low byte 0x02
        {std::nanf(""), 0},     // NaN -> 0
        {inf, 0xFF},            // clamped to INT32_MAX, low byte 0xFF
        {-inf, 0x00},           // INT32_MIN, low byte 0
        {1e20f, 0xFF},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(_lwRealToColorByte(c.in), c.out) << c.in;
    }
    LwRGBAReal real = {1.0f, 0.5f, 0.0f, 1.0f};
    LwRGBA rgba;
    LwRGBAFromLwRGBAReal(&rgba, &real);
    EXPECT_EQ(rgba.red, 255);
    EXPECT_EQ(rgba.green, 128);
    LwRGBAReal back;
    LwRGBARealFromLwRGBA(&back, &rgba);
    // The factor is about 1/255, so a full byte comes back as nearly 1.
    EXPECT_FLOAT_EQ(back.red, 255 * 0.003921569f);
}

} // namespace

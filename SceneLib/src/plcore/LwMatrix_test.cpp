// Matrix flags, products, inversion, orthonormalisation, rotations with
// combine modes, decomposition and the matrix chunk.
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwStream.h"

#include "SceneLib/src/LwTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Checks the matrix functions against hand-computed values, against each other and against a
// scalar reference product. The fixture holds a test engine for the length of a test, since
// creation, streams and error reporting work through the library. Many cases set the flags by hand
// first, because the flags choose between the shortcut, orthonormal and general paths. The chunk
// tests run the writer and both readers through memory streams and also check the raw words.
struct LwMatrixTest : ::testing::Test {
    LwTestEngine m_engine;
    LwInt32 PendingError() {
        LwError error;
        LwErrorGet(&error);
        return error.m_iErrorCode;
    }
};

// Neither orthonormal nor singular: right and at have dot product 2*1 + 1*4 = 6, and the
// determinant is 2*12 - 3 = 21. Flags and pads start at zero.
LwMatrix General() {
    LwMatrix m = {};
    m.right = {2, 0, 1};
    m.up = {0, 3, 0};
    m.at = {1, 0, 4};
    m.pos = {5, 6, 7};
    return m;
}

void ExpectNear(const LwV3d &v, float x, float y, float z, float eps = 1e-4f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// A new matrix carries the identity bit 0x20000 and both orthonormal bits. LwMatrixUpdate clears
// them, so later calls no longer rely on them.
TEST_F(LwMatrixTest, CreateIsIdentityWithAllFlags) {
    ASSERT_TRUE(m_engine.m_bStart);
    LwMatrix *m = LwMatrixCreate();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0x20003u);
    EXPECT_EQ(m->up.y, 1.0f);
    EXPECT_EQ(m->pos.x, 0.0f);
    LwMatrixUpdate(m);
    EXPECT_EQ(m->flags, 0u);
    EXPECT_EQ(LwMatrixDestroy(m), 1);
}

TEST_F(LwMatrixTest, IdentityOperandCopiesTheOtherBitForBit) {
    LwMatrix identity;
    LwMatrixSetIdentity(&identity);
    identity.flags = 0x20003;
    LwMatrix g = General();
    // Odd flags and a filled pad word show that the shortcut copies the whole struct, not just the
    // axes and position.
    g.flags = 0x8BC00;
    g.pad1 = 0x11111111;
    LwMatrix out;
    LwMatrixMultiply(&out, &identity, &g);
    EXPECT_EQ(std::memcmp(&out, &g, sizeof g), 0);
    LwMatrixMultiply(&out, &g, &identity);
    EXPECT_EQ(std::memcmp(&out, &g, sizeof g), 0);

    // Without the optimisation the full product runs and the flags are ANDed.
    _lwMatrixSetOptimizations(0);
    LwMatrixMultiply(&out, &identity, &g);
    // The two values share no bit, so the result is 0; a copy would have kept 0x8BC00.
    EXPECT_EQ(out.flags, 0x20003u & 0x8BC00u);
    ExpectNear(out.pos, 5, 6, 7);
}

TEST_F(LwMatrixTest, ProductMapsRowVectorsAThenB) {
    LwMatrix a = General(), b = {}, out;
    a.flags = 0;
    b.right = {0, 1, 0};
    b.up = {-1, 0, 0};
    b.at = {0, 0, 1};
    b.pos = {1, 0, 0};
    b.flags = 3;
    LwMatrixMultiply(&out, &a, &b);
    // By hand, a takes (1, 1, 1) to (8, 9, 12) and b takes that to (-8, 8, 12). Multiplying in the
    // other order would give a different point.
    LwV3d p = {1, 1, 1}, viaProduct, viaSteps;
    LwV3dTransformPoint(&viaSteps, &p, &a);
    LwV3dTransformPoint(&viaSteps, &viaSteps, &b);
    LwV3dTransformPoint(&viaProduct, &p, &out);
    ExpectNear(viaProduct, viaSteps.x, viaSteps.y, viaSteps.z);
}

// Flags 0 select the general inverse and flags 3 the orthonormal one; the inverse reports the same
// kind as its source.
TEST_F(LwMatrixTest, InverseUndoesTheMatrixOnEachPath) {
    LwMatrix general = General();
    general.flags = 0;
    LwMatrix rotation;
    LwMatrixSetIdentity(&rotation);
    LwV3d axis = {1, 2, 3}, t = {4, 5, 6};
    LwMatrixRotate(&rotation, &axis, 33.0f, lwCOMBINEREPLACE);
    LwMatrixTranslate(&rotation, &t, lwCOMBINEPOSTCONCAT);
    for (LwMatrix *m : {&general, &rotation}) {
        LwMatrix inverse, product;
        LwMatrixInvert(&inverse, m);
        EXPECT_EQ(inverse.flags, (m->flags & 3) == 3 ? 3u : 0u);
        // With the shortcut off the product is computed in full; it is switched on again before
        // the error is measured.
        _lwMatrixSetOptimizations(0);
        LwMatrixMultiply(&product, m, &inverse);
        _lwMatrixSetOptimizations(0x20000);
        EXPECT_LT(_lwMatrixIdentityError(&product), 1e-6f);
    }
}

TEST_F(LwMatrixTest, SingularInverseUsesFactorOne) {
    LwMatrix m = {};
    // Up is twice right, so the rows are dependent and the determinant comes out as exactly zero:
    // 1*4 + 2*(-2) + 3*0.
    m.right = {1, 2, 3};
    m.up = {2, 4, 6};
    m.at = {0, 0, 1};
    ASSERT_EQ(_lwMatrixDeterminant(&m), 0.0f);
    LwMatrix inverse;
    LwMatrixInvert(&inverse, &m);
    // The adjugate itself: finite, no division by zero.
    EXPECT_EQ(inverse.right.x, 4.0f * 1 - 6.0f * 0);
    EXPECT_EQ(inverse.flags, 0u);
}

TEST_F(LwMatrixTest, RotateNormalisesTheAxisAndConvertsDegrees) {
    LwMatrix m;
    LwMatrixSetIdentity(&m);
    // Length 2 on purpose: without normalising, the result would not be a pure rotation. A quarter
    // turn about z takes x to y and y to -x, as the rows below show.
    LwV3d axis = {0, 0, 2};
    ASSERT_EQ(LwMatrixRotate(&m, &axis, 90.0f, lwCOMBINEREPLACE), &m);
    ExpectNear(m.right, 0, 1, 0);
    ExpectNear(m.up, -1, 0, 0);
    EXPECT_EQ(m.flags, 3u);
}

// The codes 3, -1 and 7 lie outside the three combine modes. The byte comparison covers flags and
// pads too, so a refused call may not touch even those.
TEST_F(LwMatrixTest, BadCombineIsRefusedAndLeavesTheMatrix) {
    LwMatrix m = General(), before = m, other = General();
    LwV3d v = {1, 1, 1};
    EXPECT_EQ(LwMatrixTranslate(&m, &v, 3), nullptr);
    EXPECT_EQ(PendingError(), E_LW_BADPARAM);
    EXPECT_EQ(LwMatrixScale(&m, &v, -1), nullptr);
    EXPECT_EQ(LwMatrixRotate(&m, &v, 10.0f, 7), nullptr);
    EXPECT_EQ(LwMatrixTransform(&m, &other, 3), nullptr);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    // Compares just the tail of the diagnostic, so text in front of the message does not matter.
    EXPECT_STREQ(_lwdbGetDiagnostic() + std::strlen(_lwdbGetDiagnostic()) - std::strlen("Invalid combination type"),
                 "Invalid combination type");
}

TEST_F(LwMatrixTest, TranslateAndScaleCombineModes) {
    struct Case { LwInt32 combine; LwV3d pos; };
    LwV3d t = {1, 2, 3};
    // Pre-concatenated, the offset passes through the matrix axes first: (1, 2, 3) becomes (5, 6,
    // 13), and adding (5, 6, 7) gives (10, 12, 20). Post-concatenated, it is simply added, giving
    // (6, 8, 10).
    const Case cases[] = {{lwCOMBINEREPLACE, {1, 2, 3}}, {lwCOMBINEPRECONCAT, {5 + 2 + 3, 6 + 6, 7 + 1 + 12}},
                          {lwCOMBINEPOSTCONCAT, {6, 8, 10}}};
    for (const Case &c : cases) {
        LwMatrix m = General();
        m.flags = 0x20003;
        LwMatrixTranslate(&m, &t, c.combine);
        ExpectNear(m.pos, c.pos.x, c.pos.y, c.pos.z);
        // A translation ends the identity but leaves the axes orthonormal, so bit 0x20000 goes and
        // the low two bits stay.
        EXPECT_EQ(m.flags & 0x20000u, 0u);
        EXPECT_EQ(m.flags & 3u, 3u);
    }
    LwMatrix s;
    LwMatrixSetIdentity(&s);
    LwV3d two = {2, 2, 2};
    LwMatrixScale(&s, &two, lwCOMBINEREPLACE);
    // Even a uniform scale makes the axes longer than one, so the orthonormal bits are dropped
    // along with the identity bit.
    EXPECT_EQ(s.flags & 0x20003u, 0u);
    LwMatrix post = General();
    LwV3d k = {1, 10, 100};
    LwMatrixScale(&post, &k, lwCOMBINEPOSTCONCAT);
    // Post-scaling also acts on the position: 5*1, 6*10 and 7*100.
    ExpectNear(post.pos, 5, 60, 700);
}

TEST_F(LwMatrixTest, RotateAndTransformPreAndPostConcatenate) {
    // Pre-concatenating applies the operand first, post-concatenating after the matrix.
    LwV3d axis = {1, 2, 3};
    LwMatrix rotation;
    LwMatrixSetIdentity(&rotation);
    LwMatrixRotate(&rotation, &axis, 40.0f, lwCOMBINEREPLACE);
    LwMatrix other = General();
    other.pos = {-1, 0.5f, 2};
    other.up = {0, 1, 1};
    other.flags = 0;
    // Compares the twelve components within a tolerance; flags and pads are left out.
    auto expectSame = [](const LwMatrix &a, const LwMatrix &b, const char *what) {
        SCOPED_TRACE(what);
        ExpectNear(a.right, b.right.x, b.right.y, b.right.z);
        ExpectNear(a.up, b.up.x, b.up.y, b.up.z);
        ExpectNear(a.at, b.at.x, b.at.y, b.at.z);
        ExpectNear(a.pos, b.pos.x, b.pos.y, b.pos.z);
    };
    const LwMatrix base = General();
    for (LwInt32 combine : {lwCOMBINEPRECONCAT, lwCOMBINEPOSTCONCAT}) {
        // Each mode starts from a fresh copy of base, and the expected value comes from an
        // explicit product with the operand on the left for pre and on the right for post.
        LwMatrix expected, m = base;
        if (combine == lwCOMBINEPRECONCAT)
            LwMatrixMultiply(&expected, &rotation, &base);
        else
            LwMatrixMultiply(&expected, &base, &rotation);
        ASSERT_EQ(LwMatrixRotate(&m, &axis, 40.0f, combine), &m);
        expectSame(m, expected, "rotate");

        m = base;
        if (combine == lwCOMBINEPRECONCAT)
            LwMatrixMultiply(&expected, &other, &base);
        else
            LwMatrixMultiply(&expected, &base, &other);
        ASSERT_EQ(LwMatrixTransform(&m, &other, combine), &m);
        expectSame(m, expected, "transform");
    }
    // The two orders differ for these matrices, so each mode is told apart.
    LwMatrix pre = base, post = base;
    LwMatrixTransform(&pre, &other, lwCOMBINEPRECONCAT);
    LwMatrixTransform(&post, &other, lwCOMBINEPOSTCONCAT);
    // The positions are (5, 7.5) and (16, 6.5) in x and y, a difference of 12, far above rounding.
    EXPECT_GT(std::fabs(pre.pos.x - post.pos.x) + std::fabs(pre.pos.y - post.pos.y), 0.1f);
    LwMatrix replaced = base;
    LwMatrixTransform(&replaced, &other, lwCOMBINEREPLACE);
    expectSame(replaced, other, "replace");
}

// Results that are computed, not copied, write their pad words: a matrix
// saved after a product is then the same bytes on every run.
// The product stores whole rows with the flags and pads folded in; every
// component must still be the scalar sum in the scalar order, bit for bit,
// also for signed zeros, infinities, NaNs and denormals, and the garbage in
// b's flag and pad words must not leak into any lane.
TEST_F(LwMatrixTest, ProductIsTheScalarSumsBitForBitWithFlagsAndPads) {
    // The value 1e-40 is below the smallest normal float, so it is stored as a denormal and would
    // vanish if denormals were flushed to zero.
    const float inf = INFINITY, nan = NAN, tiny = 1e-40f;
    struct Case {
        LwMatrix a, b;
    };
    auto matrix = [](LwV3d r, LwV3d u, LwV3d t, LwV3d p, LwUInt32 flags, LwUInt32 pad) {
        LwMatrix m;
        m.right = r, m.up = u, m.at = t, m.pos = p;
        m.flags = flags, m.pad1 = m.pad2 = m.pad3 = pad;
        return m;
    };
    Case cases[] = {
        {General(), matrix({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3, 0)},
        {matrix({-0.0f, 0, 0}, {0, -0.0f, 0}, {0, 0, -0.0f}, {-0.0f, -0.0f, -0.0f}, 0x1, 0),
         matrix({1, -0.0f, 0}, {-0.0f, 1, 0}, {0, 0, 1}, {-0.0f, 0, -0.0f}, 0x3, 0x80000001u)},
        {matrix({inf, 1, 0}, {0, nan, 0}, {tiny, 0, 3}, {1e30f, -1e30f, 2}, 0x2, 0),
         matrix({1e10f, 2, 0}, {0.1f, 0.2f, 0.3f}, {tiny, -tiny, 7}, {inf, 0, -inf}, 0x3, 0x7FC00001u)},
        {matrix({1.1f, 2.2f, 3.3f}, {4.4f, 5.5f, 6.6f}, {7.7f, 8.8f, 9.9f}, {-1.5f, 2.5f, -3.5f}, 0, 0),
         matrix({0.3f, -0.7f, 1.9f}, {2.1f, 0.01f, -4}, {5, 6.5f, -0.25f}, {10, -20, 30}, 0x3, 0x00000001u)},
    };
    // The reference sums below are computed at run time, not folded.
    asm volatile("" : : "r"(cases) : "memory");
    for (const Case &c : cases) {
        LwMatrix out;
        // A word the product fails to write keeps this pattern and breaks the byte comparison.
        std::memset(&out, 0xA5, sizeof out);
        LwMatrixMultiply(&out, &c.a, &c.b);
        LwMatrix expected = {};
        const LwV3d *aRows[4] = {&c.a.right, &c.a.up, &c.a.at, &c.a.pos};
        LwV3d *outRows[4] = {&expected.right, &expected.up, &expected.at, &expected.pos};
        for (int i = 0; i < 4; ++i) {
            const LwV3d &v = *aRows[i];
            auto lane = [&](float r, float u, float t, float p) {
                // Float addition is not associative, so the reference fixes the order: x and y
                // terms first, then z, then the translation.
                float sum = v.x * r + v.y * u;
                sum = sum + v.z * t;
                // Rows other than pos must skip the addition altogether, because adding +0 to -0
                // gives +0 and the comparison would see it.
                return i == 3 ? sum + p : sum;
            };
            *outRows[i] = {lane(c.b.right.x, c.b.up.x, c.b.at.x, c.b.pos.x),
                           lane(c.b.right.y, c.b.up.y, c.b.at.y, c.b.pos.y),
                           lane(c.b.right.z, c.b.up.z, c.b.at.z, c.b.pos.z)};
        }
        // The pads of expected stay zero from its initialiser, although some b operands carry
        // nonzero pads.
        expected.flags = c.a.flags & c.b.flags;
        // Bytes are compared because == treats -0 and +0 as equal and a NaN as unequal to itself.
        EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0) << "flags " << c.a.flags << " x " << c.b.flags;
    }
}

TEST_F(LwMatrixTest, ComputedResultsWriteZeroPads) {
    LwMatrix a = General(), b = General();
    a.flags = b.flags = 0;
    b.pos = {1, 2, 3};
    LwMatrix orthonormal;
    LwMatrixSetIdentity(&orthonormal);
    orthonormal.pos = {4, 5, 6};
    // Selects the orthonormal inverse, while a above has zero flags and takes the general one.
    orthonormal.flags = lwMATRIXTYPEORTHONORMAL;
    // Fills the output with a nonzero pattern, so a zero pad afterwards must have been written by
    // the call.
    auto stale = [] {
        LwMatrix m;
        std::memset(&m, 0xA5, sizeof m);
        return m;
    };
    auto expectZeroPads = [](const LwMatrix &m, const char *what) {
        EXPECT_EQ(m.pad1, 0u) << what;
        EXPECT_EQ(m.pad2, 0u) << what;
        EXPECT_EQ(m.pad3, 0u) << what;
    };
    LwMatrix out = stale();
    expectZeroPads(*LwMatrixMultiply(&out, &a, &b), "product");
    out = stale();
    expectZeroPads(*LwMatrixInvert(&out, &a), "general inverse");
    out = stale();
    expectZeroPads(*LwMatrixInvert(&out, &orthonormal), "orthonormal inverse");
    for (LwInt32 combine : {lwCOMBINEPRECONCAT, lwCOMBINEPOSTCONCAT}) {
        LwMatrix m = General();
        m.flags = 0;
        expectZeroPads(*LwMatrixTransform(&m, &b, combine), "transform");
    }
}

TEST_F(LwMatrixTest, OptimizeSetsFlagsFromTolerances) {
    LwMatrix m;
    LwMatrixSetIdentity(&m);
    m.flags = 0;
    // Starts from cleared flags, so the bits found afterwards come from measuring the matrix. Null
    // is passed in place of tolerances.
    LwMatrixOptimize(&m, nullptr);
    EXPECT_EQ(m.flags, 0x20003u);
    m.pos.x = 1.0f;
    LwMatrixOptimize(&m, nullptr);
    // Moving the position ends the identity but not the orthonormality of the axes.
    EXPECT_EQ(m.flags, 3u);
    // Comparisons with NaN are false, so an error test written the wrong way round would accept
    // this axis as unit length.
    m.right.x = std::nanf("");
    LwMatrixOptimize(&m, nullptr);
    EXPECT_EQ(m.flags & 1u, 0u);
}

TEST_F(LwMatrixTest, OrthoNormalizeRepairsAndKeepsZeroAxesCase) {
    LwMatrix m = General();
    m.flags = 0x100;
    LwMatrixOrthoNormalize(&m, &m);
    // Adds the two orthonormal bits and keeps the unrelated 0x100.
    EXPECT_EQ(m.flags, 0x103u);
    EXPECT_LT(_lwMatrixNormalError(&m), 1e-5f);
    EXPECT_LT(_lwMatrixOrthogonalError(&m), 1e-5f);
    ExpectNear(m.pos, 5, 6, 7);

    // Axes whose squared length overflows still come out unit length.
    LwMatrix huge = {};
    // Squaring 3e38 exceeds the float range, yet the length itself, about 3.16e38, still fits.
    // Right and up are already perpendicular.
    huge.right = {3e38f, 1e38f, 0};
    huge.up = {-1e38f, 3e38f, 0};
    huge.at = {0, 0, 2e38f};
    LwMatrixOrthoNormalize(&huge, &huge);
    EXPECT_LT(_lwMatrixNormalError(&huge), 1e-5f);
    EXPECT_LT(_lwMatrixOrthogonalError(&huge), 1e-5f);

    LwMatrix zeroRight = {};
    zeroRight.up = {0, 2, 0};
    zeroRight.at = {0, 0, 3};
    LwMatrixOrthoNormalize(&zeroRight, &zeroRight);
    // The missing axis is rebuilt from the other two: the cross product of unit up and unit at is
    // (1, 0, 0).
    ExpectNear(zeroRight.right, 1, 0, 0);
}

TEST_F(LwMatrixTest, QueryRotateRecoversAxisAndAngle) {
    LwMatrix m;
    LwMatrixSetIdentity(&m);
    // A negative axis checks the sign: the query must give back (0, -1, 0) with +60 and not the
    // equivalent (0, 1, 0) with -60.
    LwV3d axis = {0, -1, 0};
    LwMatrixRotate(&m, &axis, 60.0f, lwCOMBINEREPLACE);
    LwV3d outAxis, centre;
    float angle;
    LwMatrixQueryRotate(&m, &outAxis, &angle, &centre);
    ExpectNear(outAxis, 0, -1, 0);
    EXPECT_NEAR(angle, 60.0f, 0.05f);

    // At 180 degrees the rotation matrix is symmetric, so differences between mirrored elements no
    // longer reveal the axis. The looser tolerance allows for this case.
    LwMatrix half;
    LwMatrixSetIdentity(&half);
    LwV3d x = {1, 0, 0};
    LwMatrixRotate(&half, &x, 180.0f, lwCOMBINEREPLACE);
    LwMatrixQueryRotate(&half, &outAxis, &angle, &centre);
    ExpectNear(outAxis, 1, 0, 0, 1e-3f);
    EXPECT_NEAR(angle, 180.0f, 0.05f);
}

TEST_F(LwMatrixTest, ChunkOfTheIdentityIs76BytesAndRoundTrips) {
    LwMatrix m;
    LwMatrixSetIdentity(&m);
    m.flags = 0x20003;
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    ASSERT_NE(LwMatrixStreamWrite(&m, out), nullptr);
    LwMemory mem;
    LwStreamClose(out, &mem);
    ASSERT_EQ(mem.length, 76u);
    // Nineteen words make up the 76 bytes: three for the matrix header, three for the structure
    // header, twelve reals and the flags word at index 18.
    LwUInt32 words[19];
    std::memcpy(words, mem.start, sizeof words);
    EXPECT_EQ(words[0], 13u);
    EXPECT_EQ(words[1], 64u);
    EXPECT_EQ(words[2], 0x1C020065u);
    EXPECT_EQ(words[3], 1u);
    EXPECT_EQ(words[4], 52u);
    // The identity bit set above is not saved, so the matrix read back has flags 3 and not
    // 0x20003.
    EXPECT_EQ(words[18], 3u);

    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ASSERT_TRUE(LwStreamFindChunk(in, lwID_MATRIX, nullptr, nullptr));
    LwMatrix *read = LwMatrixStreamRead(in, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->flags, 3u);
    EXPECT_EQ(read->right.x, 1.0f);
    LwStreamClose(in, nullptr);

    LwStream *again = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    LwMatrixStreamWrite(read, again);
    LwMemory mem2;
    LwStreamClose(again, &mem2);
    ASSERT_EQ(mem2.length, mem.length);
    // Rewriting the loaded matrix gives the same bytes, so orthonormalising unit axes on both ways
    // changes nothing.
    EXPECT_EQ(std::memcmp(mem.start, mem2.start, mem.length), 0);
    LwMatrixDestroy(read);
    // Closing a written memory stream hands its buffer to the caller, who frees it.
    LwFree(mem.start);
    LwFree(mem2.start);
}

TEST_F(LwMatrixTest, HandWrittenChunkLoadsEveryFieldInItsPlace) {
    // Written byte by byte, not by the writer: a different value in every
    // field, and flags with only the perpendicular bit (so nothing is
    // orthonormalised) plus high bits the reader must drop.
    std::vector<LwUInt8> bytes;
    // Least significant byte first, the order in which the stream stores its words.
    auto put = [&bytes](LwUInt32 word) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<LwUInt8>(word >> (8 * i)));
    };
    auto putReal = [&put](float value) {
        LwUInt32 word;
        std::memcpy(&word, &value, 4);
        put(word);
    };
    // Starts directly with the structure header, type 1 and size 52, because the readers do not
    // look for the matrix chunk themselves.
    put(1), put(52), put(0x1C020065);
    // Multiples of 1.5 up to 18 are exact in a float, so the checks below can use equality.
    for (int i = 1; i <= 12; ++i)
        putReal(static_cast<float>(i) * 1.5f);
    put(0xF0000002u);
    // The vector owns these bytes, so nothing is freed after the streams close.
    LwMemory mem = {bytes.data(), static_cast<LwUInt32>(bytes.size())};

    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwMatrix *read = LwMatrixStreamRead(in, nullptr);
    LwStreamClose(in, nullptr);
    ASSERT_NE(read, nullptr);
    const LwV3d *rows[4] = {&read->right, &read->up, &read->at, &read->pos};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(rows[r]->x, (3 * r + 1) * 1.5f) << r;
        EXPECT_EQ(rows[r]->y, (3 * r + 2) * 1.5f) << r;
        EXPECT_EQ(rows[r]->z, (3 * r + 3) * 1.5f) << r;
    }
    // Masking 0xF0000002 with 3 leaves 2, whereas the info reader below returns the word whole.
    EXPECT_EQ(read->flags, 2u);
    LwMatrixDestroy(read);

    in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwMatrixChunkInfo info;
    LwInt32 size = 0;
    ASSERT_NE(LwMatrixChunkInfoRead(in, &info, &size), nullptr);
    LwStreamClose(in, nullptr);
    EXPECT_EQ(size, 64);
    EXPECT_EQ(info.up.y, 5 * 1.5f);
    EXPECT_EQ(info.at.x, 7 * 1.5f);
    EXPECT_EQ(info.type, 0xF0000002u);
}

TEST_F(LwMatrixTest, ChunkInfoReadReportsSizeAndSkipsExtra) {
    // A structure chunk of 56 bytes: the record plus one extra word.
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    _lwStreamWriteChunkHeader(out, lwID_STRUCT, 56);
    float values[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 9, 8, 7};
    LwStreamWriteReal(out, values, sizeof values);
    // The first word is the record's type, the second the extra one: 48 + 8 = 56 bytes.
    LwInt32 tail[2] = {3, 0x7777};
    LwStreamWriteInt32(out, tail, sizeof tail);
    LwInt32 after = 42;
    LwStreamWriteInt32(out, &after, 4);
    LwMemory mem;
    LwStreamClose(out, &mem);

    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwMatrixChunkInfo info;
    LwInt32 size = 0;
    ASSERT_NE(LwMatrixChunkInfoRead(in, &info, &size), nullptr);
    // The full chunk size with its header, 56 + 12, not just the part that was understood.
    EXPECT_EQ(size, 68);
    EXPECT_EQ(info.pos.x, 9.0f);
    EXPECT_EQ(info.type, 3u);
    LwInt32 next = 0;
    ASSERT_NE(LwStreamReadInt32(in, &next, 4), nullptr);
    // Reading 42 shows that the stream stands right after the chunk; without the skip this would
    // be 0x7777.
    EXPECT_EQ(next, 42);
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

} // namespace

// Integer pairs and rectangles: conversions, intersection, union, expansion,
// interpolation and the text forms, for the signed, unsigned and float forms.
#include "Common/Math/qRect.h"
#include "Common/Math/qTransform.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Takes any type with a Format for narrow strings, so pairs go through it as well as rectangles.
// Format appends, and the fresh string makes the result this value's text and nothing else.
template <class V> std::string _TextRect(V const& a_v)
{
    qCTString<char> s;
    a_v.Format(s);
    return std::string(s.m_sz, s.GetLength());
}
// Same for the wide overload of Format, which is a separate function and so needs a check of its
// own.
template <class V> std::wstring _WideText(V const& a_v)
{
    qCTString<wchar_t> s;
    a_v.Format(s);
    return std::wstring(s.m_sz, s.GetLength());
}
} // namespace

TEST(qCInt2, ConversionsTruncateTowardsZeroAndCopyBitPatterns)
{
    // Rounding down would give -2 for -1.7; truncation gives -1.
    EXPECT_EQ(qCInt2(qCVec2(-1.7f, 2.9f)), qCInt2(-1, 2));
    // Through a signed 64-bit integer, low 32 bits kept.
    EXPECT_EQ(qCUInt2(qCVec2(-1.5f, 3.99f)), qCUInt2(4294967295u, 3));
    // 5e9 is exact as a float. Its low 32 bits are 5000000000 - 4294967296 = 705032704, which is
    // what the cast on the right yields too.
    EXPECT_EQ(qCUInt2(qCVec2(5e9f, 0.0f)).m_uX, static_cast<uint32_t>(5000000000ll));
    EXPECT_EQ(qCUInt2(qCInt2(-1, 7)), qCUInt2(0xFFFFFFFFu, 7));
    EXPECT_EQ(qCInt2(qCUInt2(0x80000000u, 7)), qCInt2(INT32_MIN, 7));
    EXPECT_EQ(qCVec2(qCInt2(-3, 4)), qCVec2(-3, 4));
    // A float has 24 significant bits, so 4294967295 cannot be held and rounds up to 4294967296.
    EXPECT_EQ(qCVec2(qCUInt2(0xFFFFFFFFu, 4)), qCVec2(4294967296.0f, 4));
    // Unsigned interpolation reads the values as unsigned.
    EXPECT_EQ(qCUInt2::Lerp(qCUInt2(0, 10), qCUInt2(0xFFFFFFFFu, 20), 0.5f), qCUInt2(0x80000000u, 15));
}

// Each row gives two inputs, the returned flag and the rectangle left behind. In the third row the
// left edge is max(0, 5) = 5, the top max(0, -5) = 0, the right min(10, 15) = 10 and the bottom
// min(10, 5) = 5, hence a size of 5 by 5.
TEST(qCIntRect, IntersectionTable)
{
    struct
    {
        qCIntRect a, b;
        bool bResult;
        qCIntRect out;
    } const aCases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, true, {10, 0, 0, 5}},      // touching: zero width
        {{0, 0, 10, 10}, {20, 20, 5, 5}, false, {0, 0, 0, 0}},     // apart: zeroed
        {{0, 0, 10, 10}, {5, -5, 10, 10}, true, {5, 0, 5, 5}},
        {{0, 0, 0, 5}, {0, 0, 10, 10}, true, {0, 0, 0, 5}},        // (0, 5) is not empty
        {{-10, -10, 20, 20}, {-5, -5, 2, 2}, true, {-5, -5, 2, 2}},
    };
    for (auto const& c : aCases)
    {
        // The target starts with values that no row expects, so a result that was not written
        // shows up, including the zeroed one of the row that does not meet.
        qCIntRect r(99, 99, 99, 99);
        EXPECT_EQ(r.ComputeIntersection(c.a, c.b), c.bResult) << _TextRect(c.a) << _TextRect(c.b);
        EXPECT_EQ(r, c.out) << _TextRect(c.a) << _TextRect(c.b);
    }
    // An empty input leaves the target as it was.
    qCIntRect r(1, 2, 3, 4);
    // Tried with the empty rectangle on either side, since each input has to be checked. Its
    // corner (5, 5) lies inside the other rectangle, so only its size can cause the refusal.
    EXPECT_FALSE(r.ComputeIntersection({5, 5, 0, 0}, {0, 0, 10, 10}));
    EXPECT_FALSE(r.ComputeIntersection({0, 0, 10, 10}, {5, 5, 0, 0}));
    EXPECT_EQ(r, qCIntRect(1, 2, 3, 4));
}

TEST(qCIntRect, UnionExpandExtendAndLerp)
{
    qCIntRect r;
    r.ComputeUnion({100, 100, 0, 0}, {0, 0, 5, 5});
    EXPECT_EQ(r, qCIntRect(0, 0, 5, 5)) << "an empty rectangle's position does not count";
    r.ComputeUnion({0, 0, 5, 5}, {100, 100, 0, 0});
    EXPECT_EQ(r, qCIntRect(0, 0, 5, 5));
    // The edges are min(0, -2) = -2 and min(0, 3) = 0, then max(5, 2) = 5 and max(5, 13) = 13. The
    // size is their difference, 7 by 13.
    r.ComputeUnion({0, 0, 5, 5}, {-2, 3, 4, 10});
    EXPECT_EQ(r, qCIntRect(-2, 0, 7, 13));

    r = {10, 10, 4, 4};
    // The amount goes on every side: the corner moves by 2 and the size grows by twice that, 4 + 4
    // = 8.
    r.Expand(2);
    EXPECT_EQ(r, qCIntRect(8, 8, 8, 8));
    // The axes are independent and a negative amount shrinks: X goes from 8 to 7 with width 10, Y
    // from 8 to 9 with height 6.
    r.Expand(1, -1);
    EXPECT_EQ(r, qCIntRect(7, 9, 10, 6));
    r = {INT32_MIN, 0, INT32_MAX, 0};
    r.Expand(1);    // wraps like the integers
    // X is INT32_MIN - 1, which wraps to INT32_MAX, and the width INT32_MAX + 2 wraps to INT32_MIN
    // + 1.
    EXPECT_EQ(r, qCIntRect(INT32_MAX, -1, INT32_MIN + 1, 2));

    // Extending keeps the old right and bottom edges.
    r = {10, 10, 10, 10};
    r.Extend(qCInt2(5, 30));
    EXPECT_EQ(r, qCIntRect(5, 10, 15, 20));
    r.Extend(qCIntRect(12, 0, 2, 2));
    EXPECT_EQ(r, qCIntRect(5, 0, 15, 30)) << "a rectangle inside the old edges never shrinks it";

    EXPECT_EQ(qCIntRect::Lerp({0, 0, 10, 10}, {10, -10, 20, 11}, 0.5f), qCIntRect(5, -5, 15, 10));  // 10.5 truncated
    // The height -0.5 becomes 0, not -1, so truncation can turn a small negative size into a zero
    // one.
    EXPECT_EQ(qCIntRect(qCFloatRect(-1.5f, 2.5f, 3.9f, -0.5f)), qCIntRect(-1, 2, 3, 0));
}

TEST(qCUIntRect, ComparesUnsignedButInterpolatesSigned)
{
    // 0x80000000 is beyond every signed value but a plain large unsigned one.
    qCUIntRect r;
    // The right edges are 0x8000000A and 0x80000005. The smaller one less the left edge 0x80000000
    // leaves a width of 5.
    EXPECT_TRUE(r.ComputeIntersection({0x80000000u, 0, 10, 10}, {0, 0, 0x80000005u, 10}));
    EXPECT_EQ(r, qCUIntRect(0x80000000u, 0, 5, 10));
    EXPECT_TRUE(r.ComputeIntersection({0, 0, 10, 10}, {10, 0, 5, 5}));
    EXPECT_EQ(r, qCUIntRect(10, 0, 0, 5));
    EXPECT_FALSE(r.ComputeIntersection({0, 0, 10, 10}, {20, 20, 5, 5}));
    EXPECT_EQ(r, qCUIntRect());
    r.ComputeUnion({100, 100, 0, 0}, {1, 2, 3, 4});
    EXPECT_EQ(r, qCUIntRect(1, 2, 3, 4));
    r.ComputeUnion({1, 2, 3, 4}, {0x80000000u, 0, 1, 1});
    // The far right edge is 0x80000001, and less the left edge 1 that is a width of 0x80000000.
    // The height runs from 0 to 2 + 4 = 6.
    EXPECT_EQ(r, qCUIntRect(1, 0, 0x80000000u, 6));

    // -1 and 1 read as signed meet at 0, where unsigned reading would give 2^31.
    EXPECT_EQ(qCUIntRect::Lerp({0xFFFFFFFFu, 0, 0, 0}, {1, 0, 0, 0}, 0.5f), qCUIntRect(0, 0, 0, 0));
    // 0xFFFFFFFE is -2 when read as signed; halfway from 0 is -1, stored as 0xFFFFFFFF.
    EXPECT_EQ(qCUIntRect::Lerp({0, 0, 0, 0}, {0xFFFFFFFEu, 0, 0, 0}, 0.5f), qCUIntRect(0xFFFFFFFFu, 0, 0, 0));
    r = {10, 10, 4, 4};
    r.Expand(2u);
    EXPECT_EQ(r, qCUIntRect(8, 8, 8, 8));
    EXPECT_EQ(qCUIntRect(qCFloatRect(-1.5f, 2, 3, 4)), qCUIntRect(0xFFFFFFFFu, 2, 3, 4));
}

TEST(qCFloatRect, IntersectionUnionAndBottomRight)
{
    qCFloatRect r(9, 9, 9, 9);
    EXPECT_TRUE(r.ComputeIntersection({0, 0, 10, 10}, {10, 0, 5, 5}));
    EXPECT_EQ(r, qCFloatRect(10, 0, 0, 5));
    EXPECT_FALSE(r.ComputeIntersection({0, 0, 10, 10}, {20, 20, 5, 5}));
    EXPECT_EQ(r, qCFloatRect::Null);
    r = {1, 1, 1, 1};
    // Equal corners make no difference here: the zero size alone stops the call before it writes
    // to the target.
    EXPECT_FALSE(r.ComputeIntersection({0, 0, 0, 0}, qCFloatRect::Unit));
    EXPECT_EQ(r, qCFloatRect(1, 1, 1, 1));
    r.ComputeUnion({100, 100, 0, 0}, {0, 0, 5, 5});
    EXPECT_EQ(r, qCFloatRect(0, 0, 5, 5));
    r.Expand(0.5f);
    EXPECT_EQ(r, qCFloatRect(-0.5f, -0.5f, 6, 6));
    // A quarter of the way: 0.25 * 2 = 0.5, 0.25 * 4 = 1 and 1 + 0.25 * 2 = 1.5. These values are
    // exact in binary, so comparing with == is sound.
    EXPECT_EQ(qCFloatRect::Lerp({0, 0, 1, 1}, {2, 4, 3, 1}, 0.25f), qCFloatRect(0.5f, 1, 1.5f, 1));

    r = {10, 10, 4, 4};
    EXPECT_EQ(r.GetBottomRight(), qCVec2(14, 14));
    r.Ui_SetBootomRight({6, 12});
    EXPECT_EQ(r, qCFloatRect(10, 10, -4, 2)) << "the top left stays; the width goes negative";
}

TEST(qCIntRect, TextForms)
{
    EXPECT_EQ(_TextRect(qCInt2(640, 480)), "[640,480]");
    EXPECT_EQ(_TextRect(qCInt2(-1, 0)), "[-1,0]");
    EXPECT_EQ(_TextRect(qCUInt2(0xFFFFFFFFu, 1)), "[4294967295,1]");
    EXPECT_EQ(_TextRect(qCIntRect(0, 0, 640, 480)), "[[0,0]|[640,480]]");
    EXPECT_EQ(_TextRect(qCUIntRect(1, 2, 3, 4)), "[[1,2]|[3,4]]");
    EXPECT_EQ(_WideText(qCIntRect(-5, 0, 1, 2)), L"[[-5,0]|[1,2]]");
    qCTString<char> s;
    // As a format argument, a pair gives the same text as its own Format.
    qStringBlindFormat(s, "at {0}", qCInt2(3, 4));
    EXPECT_STREQ(s.m_sz, "at [3,4]");
}

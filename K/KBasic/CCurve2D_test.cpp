// Curves: interpolation, comparison and the file form.
#include "K/KBasic/CCurve2D.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "K/KCore/KTestFile.h"

namespace
{
// Checks curve lookup, comparison and the file form. CurveBytes writes the file bytes itself, so
// they serve both as input for Load and as the expected output of Save; Loaded turns them into a
// curve. A nonzero count delta makes the head claim more or fewer points than follow, which gives
// the refused files.
std::vector<unsigned char> CurveBytes(uint32_t a_u32Version, std::vector<CVector2> const& a_Points, int a_iCountDelta = 0)
{
    CKTestMemFile file;
    uint32_t u32Count = uint32_t(int(a_Points.size()) + a_iCountDelta);
    file.Write(&a_u32Version, 4);
    // A version 0 file is the 4 version bytes alone.
    if (a_u32Version != 0)
    {
        file.Write(&u32Count, 4);
        for (CVector2 const& p : a_Points)
        {
            file.Write(&p, 8);
        }
    }
    return file.m_Bytes;
}

CCurve2D Loaded(std::vector<CVector2> const& a_Points)
{
    CCurve2D curve;
    CKTestMemFile file(CurveBytes(1, a_Points));
    EXPECT_EQ(curve.Load(&file), 1);
    return curve;
}

TEST(CCurve2D, InterpolatesBetweenItsPoints)
{
    struct Case
    {
        std::vector<CVector2> m_Points;
        float m_fX;
        float m_fY;
        char const* m_szWhat;
    };
    const std::vector<CVector2> three = {{0, 10}, {2, 20}, {6, 0}};
    // At x = 1 the segment (0, 10) to (2, 20) gives 10 + 1 * 10 / 2 = 15. NaN compares false with
    // everything, so it passes both end checks and fits no segment.
    const Case cases[] = {
        {{}, 1.0f, 0.0f, "empty"},
        {{{5, 7}}, -100.0f, 7.0f, "one point"},
        {three, -1.0f, 10.0f, "below the first"},
        {three, 9.0f, 0.0f, "above the last"},
        {three, 2.0f, 20.0f, "on a point"},
        {three, 1.0f, 15.0f, "between"},
        {three, 5.0f, 5.0f, "between, falling"},
        {three, std::numeric_limits<float>::quiet_NaN(), 0.0f, "no segment holds it"},
    };
    for (Case const& c : cases)
    {
        EXPECT_FLOAT_EQ(Loaded(c.m_Points).GetLinearInterpolatedValue(c.m_fX), c.m_fY) << c.m_szWhat;
    }
    EXPECT_TRUE(Loaded(three) == Loaded(three));
    EXPECT_TRUE(Loaded(three) != Loaded({{0, 10}, {2, 20}, {6, 0.5f}}));
    // These are the first two points of three, so the count alone must tell the curves apart.
    EXPECT_TRUE(Loaded(three) != Loaded({{0, 10}, {2, 20}}));
    CCurve2D copy = Loaded(three);
    EXPECT_TRUE(copy == Loaded(three));
}

TEST(CCurve2D, SavesLoadsAndKeepsItsPointsForVersionZero)
{
    std::vector<CVector2> points;
    for (int i = 0; i < 20; ++i)
    {
        points.push_back({float(i), float(i * i)});
    }
    CCurve2D curve = Loaded(points);
    EXPECT_EQ(curve.m_ui32Capacity, 40u) << "20 points: floor(20 / 20) * 20 + 20";
    CKTestMemFile saved;
    ASSERT_EQ(curve.Save(&saved), 1);
    EXPECT_EQ(saved.m_Bytes, CurveBytes(1, points));

    CKTestMemFile versionZero(CurveBytes(0, {}));
    EXPECT_EQ(curve.Load(&versionZero), 1);
    EXPECT_EQ(curve.m_ui32Count, 20u) << "version 0 keeps the points";
    EXPECT_FLOAT_EQ(curve.GetLinearInterpolatedValue(3.0f), 9.0f);

    // A count the bytes cannot hold, or a file that ends: refused, curve unchanged.
    for (std::vector<unsigned char> bad : {CurveBytes(1, {{1, 1}}, 1), CurveBytes(1, {{1, 1}}, 0x10000000)})
    {
        // Both heads promise more than the 8 bytes that follow: 2 points need 16 bytes, 0x10000001
        // points need 0x80000008.
        CKTestMemFile file(bad);
        EXPECT_EQ(curve.Load(&file), 0);
        EXPECT_EQ(curve.m_ui32Count, 20u);
    }
    KForEachStrictPrefix(CurveBytes(1, {{1, 2}}), [&](std::vector<unsigned char> a_Prefix, size_t a_uLength) {
        // A cut inside the head fails a read and a cut inside the point fails the size check, so
        // the curve's 20 points are not touched.
        CKTestMemFile file(a_Prefix);
        EXPECT_EQ(curve.Load(&file), 0) << a_uLength;
        EXPECT_EQ(curve.m_ui32Count, 20u) << a_uLength;
    });
}
}  // namespace

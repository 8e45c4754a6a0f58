// Segments: segment-segment, segment-triangle, point distance and circle queries.
#include "K/KBasic/CLine.h"

#include <gtest/gtest.h>

namespace
{
// Exercises the segment queries on small axis-aligned shapes whose answers can be worked out by
// hand. The 3D tests cover crossing segments, the parallel fallback and the one-sided triangle
// hit; the 2D test covers distance, crossing and circle hits. Tables carry a label that is printed
// when a row fails.
TEST(CLine, SegmentsMeetWithinTheDistance)
{
    CLine a{{0, 0, 0}, {2, 0, 0}};
    float t = -1, u = -1;
    // The segments cross at (1, 0) seen along z but lie 0.5 apart in z, so a distance of 0.6
    // accepts them and 0.4 does not.
    EXPECT_TRUE(a.FindLineIntersection(CLine{{1, -1, 0.5f}, {0, 2, 0}}, 0.6f, t, u));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FALSE(a.FindLineIntersection(CLine{{1, -1, 0.5f}, {0, 2, 0}}, 0.4f, t, u)) << "too far apart";
    EXPECT_FALSE(a.FindLineIntersection(CLine{{3, -1, 0}, {0, 2, 0}}, 1.0f, t, u)) << "t beyond 1";
    EXPECT_FALSE(a.FindLineIntersection(CLine{{0, 1, 0}, {1, 0, 0}}, 5.0f, t, u)) << "parallel";

    CVector3 out;
    a.FindBestLineIntersection(CLine{{1, -1, 0}, {0, 2, 0}}, out);
    EXPECT_EQ(out, CVector3(1, 0, 0));
    // The other segment ends at (4, 2, 0), so halfway from this origin is (2, 1, 0).
    a.FindBestLineIntersection(CLine{{0, 2, 0}, {4, 0, 0}}, out);
    EXPECT_EQ(out, CVector3(2, 1, 0)) << "parallel: midpoint of this origin and the other's end";
}

TEST(CLine, TriangleHitsOnlyTheFrontFace)
{
    // Counter-clockwise seen from +z: the front faces +z.
    CVector3 a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    struct Case
    {
        CLine m_Line;
        float m_fAnswer;
        char const* m_szWhat;
    };
    // The first row meets the plane at t = 0.5 of a segment 4 long, hence 2. The fourth lands at
    // (3, 3), where the edge shares are 0.75 each and their sum 1.5 is outside.
    const Case cases[] = {
        {{{1, 1, 2}, {0, 0, -4}}, 2.0f, "from the front"},
        {{{1, 1, -2}, {0, 0, 4}}, -1.0f, "from behind"},
        {{{1, 1, 2}, {0, 0, -1}}, -1.0f, "too short"},
        {{{3, 3, 2}, {0, 0, -4}}, -1.0f, "beside the hypotenuse"},
        {{{1, 1, 2}, {1, 0, 0}}, -1.0f, "parallel"},
    };
    for (Case const& k : cases)
    {
        EXPECT_FLOAT_EQ(k.m_Line.GetTriangleIntersection(a, b, c), k.m_fAnswer) << k.m_szWhat;
    }
}

TEST(CLine2D, DistanceIntersectionAndCircles)
{
    CLine2D line{{0, 0}, {4, 0}};
    // The point projects before the start, so the distance is to (0, 0): 9 + 16. At x = 7 below,
    // it is to the end (4, 0).
    EXPECT_FLOAT_EQ(line.SquareDistanceToPoint({-3, 4}), 25.0f);
    EXPECT_FLOAT_EQ(line.SquareDistanceToPoint({2, 3}), 9.0f);
    EXPECT_FLOAT_EQ(line.SquareDistanceToPoint({7, 4}), 25.0f);
    // A segment of no length is its origin: the distance to it, not 0/0.
    CLine2D const point{{1, 1}, {0, 0}};
    EXPECT_FLOAT_EQ(point.SquareDistanceToPoint({4, 5}), 25.0f);
    EXPECT_FLOAT_EQ(point.SquareDistanceToPoint({1, 1}), 0.0f);

    float t = 0, u = 0;
    EXPECT_TRUE(line.FindLineIntersection(CLine2D{{1, -1}, {0, 2}}, t, u));
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FALSE(line.FindLineIntersection(CLine2D{{0, 1}, {4, 0}}, t, u)) << "parallel";
    EXPECT_FALSE(line.FindLineIntersection(CLine2D{{1, 1}, {0, 2}}, t, u)) << "u beyond 1";

    struct Circle
    {
        CLine2D m_Line;
        int m_iHits;
        float m_fT1, m_fT2;
        char const* m_szWhat;
    };
    // From the centre the roots are -0.25 and 0.25, and only the second is on the segment. The
    // third row reaches x = -1 exactly at t = 1, while its other root is 5/3. For the last row the
    // roots are 6 and -2, both off the segment.
    const Circle circles[] = {
        {{{-2, 0}, {4, 0}}, 2, 0.25f, 0.75f, "through"},
        {{{0, 0}, {4, 0}}, 1, 0.25f, 0, "from inside, leaving"},
        {{{-4, 0}, {3, 0}}, 1, 1.0f, 0, "into it, ending inside"},
        {{{-2, 3}, {4, 0}}, 0, 0, 0, "missing"},
        {{{0, 0}, {0, 0}}, 0, 0, 0, "no direction"},
        {{{0, -0.5f}, {0, 0.25f}}, 0, 0, 0, "wholly inside"},
    };
    for (Circle const& c : circles)
    {
        float t1 = -9, t2 = -9;
        ASSERT_EQ(c.m_Line.FindCircleIntersections({0, 0}, 1.0f, t1, t2), c.m_iHits) << c.m_szWhat;
        // Outputs past the hit count may hold a rejected root, so they are not compared.
        if (c.m_iHits >= 1)
        {
            EXPECT_FLOAT_EQ(t1, c.m_fT1) << c.m_szWhat;
        }
        if (c.m_iHits == 2)
        {
            EXPECT_FLOAT_EQ(t2, c.m_fT2) << c.m_szWhat;
        }
    }
}
}  // namespace

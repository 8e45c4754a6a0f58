// Boxes: growth from empty, entrance and segment tests, scaling, transforms,
// subdivision and the corner order.
#include "K/KBasic/CBBox.h"

#include <gtest/gtest.h>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"

namespace
{
// Sets the corners directly, min before max, the reverse of how CBBox stores them. The tests use
// it to get known boxes without relying on AddPoint, which is itself under test.
CBBox Box(CVector3 a_vMin, CVector3 a_vMax)
{
    CBBox box;
    box.m_vMin = a_vMin;
    box.m_vMax = a_vMax;
    return box;
}

// The text names the case in a failure message, which matters where one loop checks several rows.
void ExpectBox(CBBox const& a_Box, CVector3 a_vMin, CVector3 a_vMax, char const* a_szWhat)
{
    EXPECT_EQ(a_Box.m_vMin, a_vMin) << a_szWhat;
    EXPECT_EQ(a_Box.m_vMax, a_vMax) << a_szWhat;
}

TEST(CBBox, AnEmptyBoxTakesTheBoundsOfWhatIsAdded)
{
    CBBox box;
    EXPECT_EQ(box.m_vMax, CVector3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f));
    EXPECT_EQ(box.m_vMin, CVector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f));
    box.AddPoint(1.0f, -2.0f, 3.0f);
    ExpectBox(box, {1, -2, 3}, {1, -2, 3}, "one point");

    CBBox grown;
    grown.AddBSphere({0, 0, 0}, 2.0f);
    ExpectBox(grown, {-2, -2, -2}, {2, 2, 2}, "sphere");
    grown.AddBBox(CBBox());
    ExpectBox(grown, {-2, -2, -2}, {2, 2, 2}, "merging an empty box changes nothing");

    struct Quad
    {
        uint8_t m_u8Direction;
        CVector3 m_vMin, m_vMax;
    };
    // The centre is (1, 2, 3) and the half sizes are 1 and 3. Direction 0 fixes x at 1 and spreads
    // y to 2 ± 1 and z to 3 ± 3; direction 5 fixes z at 3 and spreads x to 1 ± 1 and y to 2 ± 3.
    const Quad quads[] = {{0, {1, 1, 0}, {1, 3, 6}}, {3, {0, 2, 0}, {2, 2, 6}}, {5, {0, -1, 3}, {2, 5, 3}}};
    for (Quad const& q : quads)
    {
        CBBox quad;
        quad.AddAAQuad({1, 2, 3}, {1, 3}, q.m_u8Direction);
        ExpectBox(quad, q.m_vMin, q.m_vMax, "quad");
    }
    CBBox none;
    // 6 is the first value past the last direction.
    none.AddAAQuad({1, 2, 3}, {1, 3}, 6);
    EXPECT_EQ(none.m_vMin.x, CBBox::c_fHuge) << "another direction adds nothing";

    CBBox centred;
    // This far point would survive as the max corner if SetCenterAndExtent merely grew the box.
    centred.AddPoint(100.0f, 100.0f, 100.0f);
    centred.SetCenterAndExtent({1, 2, 3}, {1, 1, 2});
    ExpectBox(centred, {0, 1, 1}, {2, 3, 5}, "SetCenterAndExtent empties first");
}

TEST(CBBox, EntranceAndSegmentTests)
{
    CBBox box = Box({0, 0, 0}, {2, 2, 2});
    struct Entrance
    {
        CVector3 m_vOrigin, m_vDirection;
        bool m_bEnters;
        char const* m_szWhat;
    };
    // The second vector is a displacement: -1 + 2 ends at 1, inside, while -1 + 1 ends at 0, on
    // the face, and fails the strict comparison.
    const Entrance entrances[] = {
        {{-1, 1, 1}, {2, 0, 0}, true, "from outside to the middle"},
        {{0.5f, 1, 1}, {0.5f, 0, 0}, false, "both ends inside"},
        {{-1, 1, 1}, {1, 0, 0}, false, "the end on a face"},
        {{-1, 1, 1}, {4, 0, 0}, false, "the end beyond"},
        {{1, 1, 3}, {0, 0, -2}, true, "along z"},
    };
    for (Entrance const& e : entrances)
    {
        EXPECT_EQ(box.GetLineEntrance(e.m_vOrigin, e.m_vDirection), e.m_bEnters) << e.m_szWhat;
    }

    struct Segment
    {
        CVector3 m_vA, m_vB;
        float m_fRadius;
        bool m_bHits;
        char const* m_szWhat;
    };
    // The two rows at x = 2.5 differ only in radius: 2.5 - 1 = 1.5 reaches the face at 2, while
    // 2.5 - 0.4 = 2.1 stays beyond it. The two corner rows both overlap the box's bounds, so only
    // the cross product test can tell them apart.
    const Segment segments[] = {
        {{-1, 1, 1}, {3, 1, 1}, 0.0f, true, "through"},
        {{-1, 3, 1}, {3, 3, 1}, 0.0f, false, "above"},
        {{2.5f, 1, 1}, {2.5f, 1.2f, 1}, 1.0f, true, "beside, within the radius"},
        {{2.5f, 1, 1}, {2.5f, 1.2f, 1}, 0.4f, false, "beside, beyond the radius"},
        {{-1, -1, 1}, {-0.5f, 3, 1}, 0.0f, false, "beside, across y"},
        {{-1, 0.5f, 1}, {0.5f, -1, 1}, 0.0f, false, "past the corner, in the x-y plane"},
        {{-1, 1.5f, 1}, {1.5f, -1, 1}, 0.0f, true, "across the corner"},
        {{2, 0, 0}, {2, 2, 2}, 0.0f, true, "on a face"},
        {{0.5f, 0.5f, 0.5f}, {1, 1, 1}, 0.0f, true, "inside"},
    };
    for (Segment const& s : segments)
    {
        // A CLine holds a displacement, hence B - A. Each row goes through the radius overload,
        // and the rows of radius 0 must also agree with the overloads that take none.
        CLine line{s.m_vA, CVector3(s.m_vB.x - s.m_vA.x, s.m_vB.y - s.m_vA.y, s.m_vB.z - s.m_vA.z)};
        EXPECT_EQ(box.GetLineIntersection(line, s.m_fRadius), s.m_bHits) << s.m_szWhat;
        if (s.m_fRadius == 0.0f)
        {
            EXPECT_EQ(box.GetSegmentIntersection(s.m_vA, s.m_vB), s.m_bHits) << s.m_szWhat;
            EXPECT_EQ(box.GetLineIntersection(s.m_vA, s.m_vB), s.m_bHits) << s.m_szWhat;
            EXPECT_EQ(box.GetLineIntersection(line), s.m_bHits) << s.m_szWhat;
        }
    }
}

TEST(CBBox, OverlapContainmentAndNearestPoint)
{
    CBBox a = Box({0, 0, 0}, {2, 2, 2});
    CBBox out;
    // The boxes share only the plane z = 2, so the result is a flat box with equal z bounds.
    EXPECT_TRUE(a.ComputeAABBIntersection(Box({1, -1, 2}, {3, 1, 4}), out));
    ExpectBox(out, {1, 0, 2}, {2, 1, 2}, "touching on z overlaps");
    EXPECT_FALSE(a.ComputeAABBIntersection(Box({0, 0, 2.5f}, {1, 1, 3}), out));
    EXPECT_TRUE(Box({0.5f, 0, 1}, {1, 2, 2}).IsInside(a));
    EXPECT_FALSE(Box({0.5f, 0, 1}, {1, 2.5f, 2}).IsInside(a));
    CVector3 near;
    // x is raised from -1 to 0, y already lies in range, and z is lowered from 5 to 2.
    a.GetNearestFromPoint({-1, 1, 5}, near);
    EXPECT_EQ(near, CVector3(0, 1, 2));
}

TEST(CBBox, ScaleInflateAndTransform)
{
    CBBox box = Box({0, 2, -4}, {2, 6, 4});
    CBBox same = box;
    same.Scale(1.0f);
    ExpectBox(same, {0, 2, -4}, {2, 6, 4}, "Scale(1)");
    CBBox point = box;
    point.Scale(0.0f);
    ExpectBox(point, {1, 4, 0}, {1, 4, 0}, "Scale(0)");
    // Starts empty to show that the two-argument form takes its size from the source and not from
    // the box it is called on.
    CBBox twice;
    twice.Scale(box, 2.0f);
    ExpectBox(twice, {-1, 0, -8}, {3, 8, 8}, "Scale(box, 2)");
    box.Inflate(1, 2, 3);
    ExpectBox(box, {-1, 0, -7}, {3, 8, 7}, "Inflate");

    // A quarter turn about y (x goes to -z) and a move.
    CMatrix34 m;
    m.right = {0, 0, -1};
    m.up = {0, 1, 0};
    m.at = {1, 0, 0};
    m.pos = {10, 20, 30};
    CBBox turned;
    // Output x comes from source z, 3 to 7, moved by 10; output y is 2 to 4 moved by 20. Output z
    // is the negated source x moved by 30, which checks that the bounds are put back in order
    // after a sign change.
    turned.ComputeAABBox(Box({1, 2, 3}, {2, 4, 7}), m);
    ExpectBox(turned, {13, 22, 28}, {17, 24, 29}, "ComputeAABBox");
    CBBox merged = Box({0, 0, 0}, {1, 1, 1});
    // The turned box starts at x = 13, well away from the unit box, so the merged bounds must span
    // the gap between them.
    merged.AddBBox(Box({1, 2, 3}, {2, 4, 7}), &m);
    ExpectBox(merged, {0, 0, 0}, {17, 24, 29}, "AddBBox with a matrix");
}

TEST(CBBox, SubdivisionAndCorners)
{
    CBBox box = Box({0, 0, 0}, {4, 2, 6});
    CBBox slabs[3];
    box.DivideAlong(2, slabs, 3);
    for (int i = 0; i < 3; ++i)
    {
        ExpectBox(slabs[i], {0, 0, 2.0f * i}, {4, 2, 2.0f * i + 2}, "slab");
    }
    struct Refused
    {
        int m_iAxis, m_iCount;
    };
    // One axis too high, one too low and a count of zero. The output boxes start empty, so a min
    // still at c_fHuge shows that nothing was written.
    for (Refused r : {Refused{3, 2}, Refused{-1, 2}, Refused{0, 0}})
    {
        CBBox untouched[2];
        box.DivideAlong(r.m_iAxis, untouched, r.m_iCount);
        EXPECT_EQ(untouched[0].m_vMin.x, CBBox::c_fHuge) << r.m_iAxis << " " << r.m_iCount;
    }
    CBBox octants[8];
    box.DivideOctree(octants);
    ExpectBox(octants[0], {0, 0, 0}, {2, 1, 3}, "octant 0");
    // 5 is binary 101, so bits 0 and 2 select the upper halves.
    ExpectBox(octants[5], {2, 0, 3}, {4, 1, 6}, "octant 5: upper x and z");
    ExpectBox(octants[2], {0, 1, 0}, {2, 2, 3}, "octant 2: upper y");

    // The padding makes the stride larger than a corner, so a version that packed the corners
    // together would fail.
    struct SStrided
    {
        CVector3 m_v;
        float m_fPad;
    } corners[8];
    box.GetCorners(corners, sizeof(SStrided));
    const CVector3 expected[8] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 6}, {0, 0, 6}, {0, 2, 0}, {4, 2, 0}, {4, 2, 6}, {0, 2, 6}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(corners[i].m_v, expected[i]) << i;
    }
}
}  // namespace

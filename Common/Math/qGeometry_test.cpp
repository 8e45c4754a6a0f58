// The closed-form geometry functions at their boundaries.
#include "Common/Math/qGeometry.h"

#include <gtest/gtest.h>

TEST(qGeometry, SegmentIntersectsAABoxTable)
{
    qCVec3 const vMin(0, 0, 0), vMax(1, 1, 1);
    struct
    {
        qCVec3 a, b;
        bool bResult;
        float fT;   // entry parameter, when true
    } const aCases[] = {
        {{-1, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, true, 0.5f},
        {{2, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, true, 0.5f},          // the other direction
        {{0.5f, 0.5f, 0.5f}, {3, 3, 3}, true, 0.0f},             // starts inside
        {{-1, 1, 0.5f}, {2, 1, 0.5f}, true, 1.0f / 3.0f},        // in the face plane y = 1, across the face
        {{-1, 0, 0}, {-1, 1, 1}, false, 0},                      // parallel to x, outside the slab
        {{0.5f, 2, 0.5f}, {0.5f, 1.5f, 0.5f}, false, 0},         // short of the box
        {{-1, 2, 0.5f}, {2, -1.01f, 0.5f}, true, 1.0f / 3.0f},   // across the corner region, entering at x = 0
        {{-1, 3.1f, 0.5f}, {3.1f, -1, 0.5f}, false, 0},          // misses the corner (x + y = 2.1)
        {{0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}, true, 0}, // a point inside
    };
    for (auto const& c : aCases)
    {
        float t = -1;
        SCOPED_TRACE(testing::Message() << c.a.m_fX << "," << c.a.m_fY << " -> " << c.b.m_fX << "," << c.b.m_fY);
        EXPECT_EQ(qGeometry::SegmentIntersectsAABox(c.a, c.b, vMin, vMax, &t), c.bResult);
        if (c.bResult)
        {
            EXPECT_NEAR(t, c.fT, 1e-6f);
        }
        else
        {
            EXPECT_EQ(t, -1.0f) << "untouched";
        }
        EXPECT_EQ(qGeometry::SegmentIntersectsAABox(c.a, c.b, vMin, vMax, nullptr), c.bResult);
    }
}

TEST(qGeometry, BoxesAndConesAgainstHalfSpaces)
{
    qCVec3 const vMin(0, 0, 0), vMax(1, 2, 3);
    struct
    {
        qCVec3 n;
        float d;
        bool bResult;
    } const aBoxes[] = {
        {{1, 0, 0}, 0.0f, false},   // the box touches x = 0 from the positive side
        {{1, 0, 0}, 0.01f, true},
        {{-1, 0, 0}, -1.0f, false},
        {{-1, 0, 0}, -0.99f, true},
        {{0, 0, 2}, 0.5f, true},    // an unnormalised normal
        {{1, 1, 1}, 0.0f, false},
        {{-1, -1, -1}, -6.0f, false},
        {{-1, -1, -1}, -5.9f, true},
    };
    for (auto const& c : aBoxes)
        EXPECT_EQ(qGeometry::AABoxIntersectsHalfSpace(vMin, vMax, c.n, c.d), c.bResult)
            << c.n.m_fX << " " << c.n.m_fY << " " << c.n.m_fZ << " " << c.d;
    // The plane x = 0.5 cuts the box; only the unnormalised normal's length decides.
    EXPECT_FALSE(qGeometry::AABoxIntersectsHalfSpace(vMin, vMax, {0.5f, 0, 0}, {0.5f, 0.09f, 0}, {0.5f, 0, 1}))
        << "a normal of squared length 0.0081";
    EXPECT_TRUE(qGeometry::AABoxIntersectsHalfSpace(vMin, vMax, {0.5f, 0, 0}, {0.5f, 0.1f, 0}, {0.5f, 0, 1.01f}));
    EXPECT_FALSE(qGeometry::AABoxIntersectsHalfSpace(vMin, vMax, {0, 0, 0}, {0, 0.1f, 0}, {0, 0, 1.01f})) << "touching";

    // Apex at y = 5 opening down, height 2, 45 degrees: the base rim reaches y = 3.
    qCVec3 const vApex(0, 5, 0), vDown(0, -1, 0);
    float const fQuarter = 0.78539819f;
    struct
    {
        qCVec3 n;
        float d;
        bool bResult;
    } const aCones[] = {
        {{0, 1, 0}, 5.0f, true},    // apex on the plane
        {{0, 1, 0}, 3.0f, false},   // the base touches the plane: not strictly below
        {{0, 1, 0}, 3.01f, true},
        {{1, 0, 0}, 2.01f, true},   // the rim reaches x = 2
        {{1, 0, 0}, -1.99f, true},  // the rim reaches x = -2
        {{1, 0, 0}, -2.01f, false},
        {{1, 0, 0}, -1.0f, true},
        {{0, -1, 0}, -5.0f, true},  // apex on the plane, facing the other way
        {{0, -1, 0}, -5.01f, false},
    };
    for (auto const& c : aCones)
        EXPECT_EQ(qGeometry::ConeIntersectsHalfSpace(vApex, vDown, 2, fQuarter, c.n, c.d), c.bResult)
            << c.n.m_fX << " " << c.n.m_fY << " " << c.n.m_fZ << " " << c.d;
}

TEST(qGeometry, ThreePlanes)
{
    qCVec3 p(9, 9, 9);
    EXPECT_TRUE(qGeometry::Compute3PlanesIntersection({1, 0, 0}, 1, {0, 1, 0}, 2, {0, 0, 1}, 3, p));
    EXPECT_EQ(p, qCVec3(1, 2, 3));
    EXPECT_TRUE(qGeometry::Compute3PlanesIntersection({1, 1, 0}, 2, {0, 2, 0}, 4, {0, 0, -1}, 1, p));
    EXPECT_EQ(p, qCVec3(0, 2, -1));
    p = {9, 9, 9};
    EXPECT_FALSE(qGeometry::Compute3PlanesIntersection({1, 0, 0}, 1, {2, 0, 0}, 3, {0, 0, 1}, 3, p)) << "two parallel planes";
    EXPECT_FALSE(qGeometry::Compute3PlanesIntersection({1e-3f, 0, 0}, 1, {0, 1e-2f, 0}, 1, {0, 0, 1e-2f}, 1, p))
        << "determinant 1e-7";
    EXPECT_EQ(p, qCVec3(9, 9, 9));
}

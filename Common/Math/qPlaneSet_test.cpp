// The plane set's outside and inside tests, strict at the boundary, and its
// builders from a pyramid and from a quad seen from an eye.
#include "Common/Math/qPlaneSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The unit cube [-1, 1]^3 as six planes, normals out.
qCPlaneSet _Cube()
{
    qCPlaneSet o;
    // With normals in opposite pairs every distance is +1: the face x = -1 is written as -x = 1.
    qCVec3 const aN[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (unsigned int i = 0; i < 6; ++i)
        o.m_aPlanes[i] = qCPlane(aN[i], 1.0f);
    o.m_uCount = 6;
    return o;
}

// The tolerance of 1e-3 fits expected values written with three decimals. The label tells which
// plane failed, since the checks share these lines.
void _ExpectPlane(qCPlane const& a_p, qCVec3 const& a_vN, float a_fD, char const* a_szWhat)
{
    EXPECT_NEAR(a_p.m_v3Normal.m_fX, a_vN.m_fX, 1e-3f) << a_szWhat;
    EXPECT_NEAR(a_p.m_v3Normal.m_fY, a_vN.m_fY, 1e-3f) << a_szWhat;
    EXPECT_NEAR(a_p.m_v3Normal.m_fZ, a_vN.m_fZ, 1e-3f) << a_szWhat;
    EXPECT_NEAR(a_p.m_fDistance, a_fD, 1e-3f) << a_szWhat;
}
} // namespace

// With a count of 0 the loops do not run, so the outside tests fall through to false and the
// inside tests to true, whatever the size of the object.
TEST(qCPlaneSet, EmptySetIsNeverOutsideAndContainsEverything)
{
    qCPlaneSet const o;
    EXPECT_FALSE(o.IsPointOutside(qCVec3(1e9f)));
    EXPECT_FALSE(o.IsBoxOutside(qCBox3(qCVec3(0.0f), qCVec3(1.0f))));
    EXPECT_TRUE(o.IsSphereInside(qCVec3(0.0f), 1e9f));
    EXPECT_TRUE(o.IsBoxInside(qCBox3(qCVec3(0.0f), qCVec3(1.0f))));
    EXPECT_TRUE(o.IsConeInside(qCVec3(0.0f), qCVec3(0, 0, 1), 1.0f, 0.5f));
}

TEST(qCPlaneSet, OutsideAndInsideAreStrict)
{
    qCPlaneSet const o = _Cube();
    // Touching fails both tests. From outside, 3 > 1 + 2 is false; from inside, 0.5 < 1 - 0.5 is
    // false. At 3.1 the sphere clears the plane x = 1 and is outside.
    struct
    {
        char const* szName;
        qCVec3 vCenter;
        float fRadius;
        bool bOutside, bInside;
    } const aSpheres[] = {
        {"centre", {0, 0, 0}, 0.5f, false, true},
        {"touching from outside", {3, 0, 0}, 2.0f, false, false},
        {"touching from inside", {0.5f, 0, 0}, 0.5f, false, false},
        {"beyond", {3.1f, 0, 0}, 2.0f, true, false},
        {"straddling", {1, 0, 0}, 0.5f, false, false},
    };
    for (auto const& rCase : aSpheres)
    {
        EXPECT_EQ(o.IsSphereOutside(rCase.vCenter, rCase.fRadius), rCase.bOutside) << rCase.szName;
        // The qCSphere overload goes through qCPlane's own test while the other one compares in
        // place, so the two are checked against each other here.
        EXPECT_EQ(o.IsSphereOutside(qCSphere(rCase.vCenter, rCase.fRadius)), rCase.bOutside) << rCase.szName;
        EXPECT_EQ(o.IsSphereInside(rCase.vCenter, rCase.fRadius), rCase.bInside) << rCase.szName;
    }
    EXPECT_TRUE(o.IsPointOutside(qCVec3(0.0f, 0.0f, 1.01f)));
    EXPECT_FALSE(o.IsPointOutside(qCVec3(0.0f, 0.0f, 1.0f)));

    qCBox3 const oSmall(qCVec3(-0.5f), qCVec3(0.5f));
    EXPECT_TRUE(o.IsBoxInside(oSmall));
    EXPECT_FALSE(o.IsBoxOutside(oSmall));
    qCMatrix4 mFar;
    // Row 3 holds the translation. The moved box spans x from 4.5 to 5.5, wholly past the plane x
    // = 1.
    mFar.SetRow(3, qCVec3(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(o.IsBoxOutside(oSmall, mFar));
    EXPECT_FALSE(o.IsBoxInside(oSmall, mFar));
    qCOBox3 oOriented;
    oOriented.m_m4Transform = mFar;
    oOriented.m_b3Box = oSmall;
    EXPECT_TRUE(o.IsBoxOutside(oOriented));
    EXPECT_FALSE(o.IsBoxInside(oOriented));

    EXPECT_TRUE(o.IsLineOutside(qCVec3(2, -5, 0), qCVec3(3, 5, 0)));
    EXPECT_FALSE(o.IsLineOutside(qCVec3(-5, 0, 0), qCVec3(5, 0, 0)));
    // The line's box starts at x = 2. Grown by 1.5 it starts at 0.5 and no longer lies wholly past
    // the plane x = 1.
    EXPECT_FALSE(o.IsLineOutside(qCVec3(2, -5, 0), qCVec3(3, 5, 0), 1.5f));

    // The apex is already past x = 1 and the cone opens away from the cube. The two cones below
    // start at the centre: a height of 0.5 ends before the face, a height of 2 goes through it.
    EXPECT_TRUE(o.IsConeOutside(qCVec3(3, 0, 0), qCVec3(1, 0, 0), 1.0f, 0.3f));
    EXPECT_TRUE(o.IsConeInside(qCVec3(0, 0, 0), qCVec3(1, 0, 0), 0.5f, 0.3f));
    EXPECT_FALSE(o.IsConeInside(qCVec3(0, 0, 0), qCVec3(1, 0, 0), 2.0f, 0.3f));
}

TEST(qCPlaneSet, CopiesZeroTheUnusedSlotsAndProjectionsRespectTheCapacity)
{
    qCPlaneSet oSource = _Cube();
    // Lowering the count leaves four real planes in the slots behind it, so the copy has something
    // it must not carry over.
    oSource.m_uCount = 2;
    qCPlaneSet const oCopy(oSource);
    EXPECT_EQ(oCopy.m_uCount, 2u);
    EXPECT_EQ(oCopy.m_aPlanes[1].m_v3Normal, qCVec3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(oCopy.m_aPlanes[2].m_v3Normal, qCVec3(0.0f));
    EXPECT_EQ(oCopy.m_aPlanes[5].m_fDistance, 0.0f);

    qCPlaneSet const oCube = _Cube();
    // The value 9 marks entries that have not been written, so a write past the capacity would
    // show in the third one.
    qCVec3 aOut[3] = {qCVec3(9.0f), qCVec3(9.0f), qCVec3(9.0f)};
    EXPECT_EQ(oCube.ComputeProjectedPointOnPlanes(qCVec3(0.5f, 0.5f, 0.0f), aOut, 2), 2u);
    EXPECT_EQ(aOut[0], qCVec3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(aOut[1], qCVec3(-1.0f, 0.5f, 0.0f));
    EXPECT_EQ(aOut[2], qCVec3(9.0f));   // untouched past the capacity
}

TEST(qCPlaneSet, FromAPyramidTheApexSeesTheBase)
{
    // Apex at the origin looking down -z at a square base at z = -1.
    qCPyramid const oPyramid(qCVec3(0.0f), qCVec3(-1, -1, -1), qCVec3(1, -1, -1), qCVec3(1, 1, -1), qCVec3(-1, 1, -1));
    qCPlaneSet o;
    o.ComputeFromPyramid(oPyramid);
    ASSERT_EQ(o.m_uCount, 6u);
    // Exact equality is right here because slot 4 is built by negating the normal of slot 5, not
    // by a second cross product.
    EXPECT_EQ(o.m_aPlanes[4].m_v3Normal, -o.m_aPlanes[5].m_v3Normal);
    EXPECT_EQ(o.m_aPlanes[4].m_fDistance, 0.0f);   // through the apex
    // (2, 0, 0) x (2, 2, 0) = (0, 0, 4), so the normal is (0, 0, 1), and its dot product with a
    // corner at z = -1 gives the distance -1.
    _ExpectPlane(o.m_aPlanes[5], qCVec3(0.0f, 0.0f, 1.0f), -1.0f, "base");
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_NEAR(o.m_aPlanes[i].m_v3Normal.GetNorm(), 1.0f, 1e-6f);
    // Each side holds the apex and two base corners.
    EXPECT_NEAR(o.m_aPlanes[0].m_v3Normal.Dot(qCVec3(1, -1, -1)) - o.m_aPlanes[0].m_fDistance, 0.0f, 1e-6f);
}

TEST(qCPlaneSet, FromAQuadSeenFromTheEye)
{
    qCPlaneSet o;
    ASSERT_TRUE(o.ComputeFromXYQuad(qCVec3(0.0f, 0.0f, -5.0f), qCMatrix4::Identity, qCVec2(1.0f, 1.0f)));
    ASSERT_EQ(o.m_uCount, 5u);
    // The components are 5 / sqrt(26) = 0.981 and 1 / sqrt(26) = 0.196, from an eye 5 units away
    // and a half size of 1.
    _ExpectPlane(o.m_aPlanes[0], qCVec3(-0.981f, 0.0f, -0.196f), 0.981f, "left");
    _ExpectPlane(o.m_aPlanes[1], qCVec3(0.981f, 0.0f, -0.196f), 0.981f, "right");
    _ExpectPlane(o.m_aPlanes[2], qCVec3(0.0f, 0.981f, -0.196f), 0.981f, "top");
    _ExpectPlane(o.m_aPlanes[3], qCVec3(0.0f, -0.981f, -0.196f), 0.981f, "bottom");
    _ExpectPlane(o.m_aPlanes[4], qCVec3(0.0f, 0.0f, -1.0f), 0.0f, "quad");
    EXPECT_FALSE(o.IsPointOutside(qCVec3(0.0f, 0.0f, 3.0f)));
    // The region widens with distance from the eye: at z = 1 it reaches x = 1.2 and at z = 2 it
    // reaches 1.4. This box stays within 0.5, while the last one below starts at 1.5 and so misses
    // the region altogether.
    EXPECT_TRUE(o.IsBoxInside(qCBox3(qCVec3(-0.5f, -0.5f, 1.0f), qCVec3(0.5f, 0.5f, 2.0f))));
    EXPECT_FALSE(o.IsBoxInside(qCBox3(qCVec3(-0.5f, -0.5f, -1.0f), qCVec3(0.5f, 0.5f, 2.0f))));   // before the quad
    EXPECT_FALSE(o.IsBoxInside(qCBox3(qCVec3(1.5f, -0.5f, 1.0f), qCVec3(2.5f, 0.5f, 2.0f))));      // off to the side

    // Half sizes of 0 make the edges zero vectors, so the first cross product already fails.
    // Reusing the filled set shows that the count really goes from 5 back to 0.
    EXPECT_FALSE(o.ComputeFromXYQuad(qCVec3(0.0f, 0.0f, -5.0f), qCMatrix4::Identity, qCVec2(0.0f, 0.0f)));
    EXPECT_EQ(o.m_uCount, 0u);
}

// The extent union per kind: containment, clamping, penetration, rays, random
// points, bounds, scaling, the stored form (current and layout 0) and drawing.
#include "Common/Math/qExtentUnion.h"

#include "Common/Kernel/qRandom.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qMathSerialize_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qMathSerTest;

namespace
{
// The angle is pi/4, whose tangent is 1. A cone of half height 1 therefore has base radius 2 * 1 *
// 1 = 2 and, at height y, the radius y + 1, so the wanted values in the tables can be checked by
// hand.
float const c_fQuarter = 0.78539819f;

// A cone has no constructor of its own, so this starts from the default box and switches the kind.
// The box half sizes stay at (1, 1, 1) underneath.
qCExtentUnion _Cone(float a_fHalfAngle, float a_fHalfHeight)
{
    qCExtentUnion o;
    o.SetCone(a_fHalfAngle, a_fHalfHeight);
    return o;
}

// Writes the kind directly, since no setter can produce one outside the four. EType has a fixed
// underlying type, so numbers such as 7 or -1 are valid values of it and not undefined behaviour.
qCExtentUnion _Kind(int a_iKind, qCVec3 const& a_vHalfSize)
{
    qCExtentUnion o(a_vHalfSize);
    o.m_eKind = static_cast<qSExtent::EType>(a_iKind);
    return o;
}

// An absolute tolerance, fit for the small sizes used here. A NaN in either vector makes the
// comparison false, so it fails the check.
bool _Near(qCVec3 const& a_a, qCVec3 const& a_b) { return (a_a - a_b).GetNorm() < 1e-5f; }

// Failure messages print a vector in the same form as the drawing log.
std::string _Text(qCVec3 const& a_v) { return qCRecordingImRenderer::V(a_v); }

// Marks a case that calls the overload without a margin. Zero would not do, because a margin of 0
// is a real argument and takes another path: random points use a root of u instead of a power. NaN
// is not equal to itself, so the cases must test it with std::isnan.
float const c_fNoMargin = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(qCExtentUnion, ConstructionLabelsAndSetters)
{
    qCExtentUnion const oDefault;
    EXPECT_EQ(oDefault.m_eKind, qSExtent::Box);
    EXPECT_EQ(oDefault.m_v3BoxHalfSize, qCVec3(1, 1, 1));
    // One float makes a sphere and two make a cylinder. Neither constructor names the box half
    // size, which is left to the vector's default and not to the (1, 1, 1) of the default extent.
    qCExtentUnion const oSphere(2.0f), oCylinder(1.0f, 3.0f);
    EXPECT_EQ(oSphere.m_eKind, qSExtent::Sphere);
    EXPECT_EQ(oSphere.m_v3BoxHalfSize, qCVec3());
    EXPECT_EQ(oCylinder.m_eKind, qSExtent::Cylinder);
    EXPECT_EQ(oCylinder.GetHalfHeight(), 3.0f);
    // One object goes through the setters in turn, so that values left by an earlier kind can be
    // checked at the end. The half height is the radius for a sphere and the Y half size for a
    // box, here 8 of (7, 8, 9).
    qCExtentUnion o(qCVec3(1, 2, 3));
    o.SetSphere(4);
    EXPECT_EQ(o.GetHalfHeight(), 4.0f);
    o.SetCone(0.5f, 6);
    EXPECT_EQ(o.GetHalfHeight(), 6.0f);
    o.SetBox(qCVec3(7, 8, 9));
    EXPECT_EQ(o.GetHalfHeight(), 8.0f);
    EXPECT_EQ(o.m_fSphereRadius, 4.0f) << "the other kinds' values stay";
    EXPECT_EQ(o.m_fConeHalfAngle, 0.5f);
    EXPECT_STREQ(qSExtent::GetLabel(0).m_sz, "Box");
    EXPECT_STREQ(qSExtent::GetLabel(3).m_sz, "Cone");
    // 4 is the first number past the last kind and must give an empty label, not a read past the
    // names.
    EXPECT_EQ(qSExtent::GetLabel(4).GetLength(), 0u);
}

TEST(qCExtentUnion, ContainsPoints)
{
    // The points sit on or just beside a boundary. The box is strict, so (1, 0, 0) is outside
    // until a margin of 0.1 makes the half size 1.1. A sphere of 2 with margin -3 clamps to radius
    // 0 and, being inclusive, still holds its centre. (0.8, 0, 0.8) lies within the cylinder's
    // radius on each axis, but 0.64 + 0.64 = 1.28 exceeds 1, so a per-axis test would wrongly
    // accept it.
    struct
    {
        char const* szCase;
        qCExtentUnion o;
        qCVec3 p;
        float fMargin;
        bool bWant;
    } const aCases[] = {
        {"box inside", qCExtentUnion(), {0.5f, 0.5f, 0.5f}, c_fNoMargin, true},
        {"box surface: outside", qCExtentUnion(), {1, 0, 0}, c_fNoMargin, false},
        {"box grown", qCExtentUnion(), {1, 0, 0}, 0.1f, true},
        {"box shrunk", qCExtentUnion(), {0.5f, 0, 0}, -0.6f, false},
        {"sphere surface: inside", qCExtentUnion(2.0f), {2, 0, 0}, c_fNoMargin, true},
        {"sphere beyond", qCExtentUnion(2.0f), {2.01f, 0, 0}, c_fNoMargin, false},
        {"sphere shrunk to 0", qCExtentUnion(2.0f), {0, 0, 0}, -3.0f, true},
        {"sphere shrunk to 0, off centre", qCExtentUnion(2.0f), {0.01f, 0, 0}, -3.0f, false},
        {"cylinder rim", qCExtentUnion(1.0f, 2.0f), {1, 2, 0}, c_fNoMargin, true},
        {"cylinder above", qCExtentUnion(1.0f, 2.0f), {0, 2.01f, 0}, c_fNoMargin, false},
        {"cylinder beside", qCExtentUnion(1.0f, 2.0f), {0.8f, 0, 0.8f}, c_fNoMargin, false},
        {"cylinder grown", qCExtentUnion(1.0f, 2.0f), {0, 2.4f, 0}, 0.5f, true},
        {"cone apex", _Cone(c_fQuarter, 1), {0, -1, 0}, c_fNoMargin, true},
        {"cone side", _Cone(c_fQuarter, 1), {1, 0, 0}, c_fNoMargin, true},
        {"cone beside", _Cone(c_fQuarter, 1), {1.1f, 0, 0}, c_fNoMargin, false},
        {"cone beyond the base", _Cone(c_fQuarter, 1), {0, 1.01f, 0}, c_fNoMargin, false},
        {"cone grown past the base", _Cone(c_fQuarter, 1), {0, 1.05f, 0}, 0.1f, true},
        {"cone grown below the apex", _Cone(c_fQuarter, 1), {0, -1.05f, 0}, 0.1f, true},
        {"unknown kind: a box", _Kind(7, {2, 2, 2}), {1.5f, 0, 0}, c_fNoMargin, true},
        {"unknown kind: strict", _Kind(-1, {2, 2, 2}), {2, 0, 0}, c_fNoMargin, false},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(std::isnan(c.fMargin) ? c.o.ContainsPoint(c.p) : c.o.ContainsPoint(c.p, c.fMargin), c.bWant) << c.szCase;

    // The rows are the frame's axes in the world, with the translation in row 3: local X points
    // along -Z and local Z along +X.
    qCMatrix4 m;
    m.SetRow(0, qCVec3(0, 0, -1));
    m.SetRow(2, qCVec3(1, 0, 0));
    m.SetRow(3, qCVec3(10, 0, 0));
    qCExtentUnion const oLong(qCVec3(3, 1, 1));         // long along its X, the world's -Z
    // Less the translation, the first point is (0, 0, -2.5), which is 2.5 along local X and within
    // 3. The second is (2.5, 0, 0), which is 2.5 along local Z and beyond 1. Ignoring the rotation
    // would turn both answers round.
    EXPECT_TRUE(oLong.ContainsPoint(qCVec3(10, 0, -2.5f), m));
    EXPECT_FALSE(oLong.ContainsPoint(qCVec3(12.5f, 0, 0), m));
}

TEST(qCExtentUnion, ClampsToTheNearestPoint)
{
    // A value that no clamp here can produce. Each output starts with it, so a cone case that
    // expects it back proves that nothing was written.
    qCVec3 const vSet(9, 9, 9);
    // For the cylinder, (3, 5, 4) lies 5 from the axis, so X and Z shrink by 1/5 to 0.6 and 0.8
    // while Y is cut separately to 2. The box (1, 2, 3) with margin -2 would be (-1, 0, 1);
    // clamped at 0 it is (0, 0, 1), which sends (5, -5, 5) to (0, 0, 1).
    struct
    {
        char const* szCase;
        qCExtentUnion o;
        qCVec3 p;
        float fMargin;
        qCVec3 vWant;
    } const aCases[] = {
        {"sphere: onto the surface", qCExtentUnion(2.0f), {0, 3, 0}, c_fNoMargin, {0, 2, 0}},
        {"sphere: inside stays", qCExtentUnion(2.0f), {1, 0, 0}, c_fNoMargin, {1, 0, 0}},
        {"sphere of radius 0: the origin", qCExtentUnion(0.0f), {5, 5, 5}, c_fNoMargin, {0, 0, 0}},
        {"sphere shrunk", qCExtentUnion(2.0f), {0, 3, 0}, -1.0f, {0, 1, 0}},
        {"sphere shrunk below 0", qCExtentUnion(2.0f), {0, 3, 0}, -5.0f, {0, 0, 0}},
        {"cylinder: side and cap", qCExtentUnion(1.0f, 2.0f), {3, 5, 4}, c_fNoMargin, {0.6f, 2, 0.8f}},
        {"cylinder: the cap only", qCExtentUnion(1.0f, 2.0f), {0.1f, -3, 0}, c_fNoMargin, {0.1f, -2, 0}},
        {"cylinder of radius 0", qCExtentUnion(0.0f, 2.0f), {3, 1, 4}, c_fNoMargin, {0, 1, 0}},
        {"cylinder grown", qCExtentUnion(1.0f, 2.0f), {0, 5, 3}, 1.0f, {0, 3, 2}},
        {"box", qCExtentUnion(qCVec3(1, 2, 3)), {5, -5, 0}, c_fNoMargin, {1, -2, 0}},
        {"box shrunk, never below 0", qCExtentUnion(qCVec3(1, 2, 3)), {5, -5, 5}, -2.0f, {0, 0, 1}},
        {"cone: left as it was", _Cone(c_fQuarter, 1), {5, 5, 5}, c_fNoMargin, vSet},
        {"cone with a margin: left as it was", _Cone(c_fQuarter, 1), {5, 5, 5}, 1.0f, vSet},
    };
    for (auto const& c : aCases)
    {
        qCVec3 vOut = vSet;
        if (std::isnan(c.fMargin))
            c.o.ClampPoint(vOut, c.p);
        else
            c.o.ClampPoint(vOut, c.p, c.fMargin);
        EXPECT_TRUE(_Near(vOut, c.vWant)) << c.szCase << ": " << _Text(vOut);
    }
}

TEST(qCExtentUnion, PenetrationAndOutwardNormal)
{
    // 1 / sqrt(2), the components of the side normal of a 45 degree cone. The cone widens upwards,
    // so its outward side normal points down.
    float const s = 0.70710677f;
    // Some points have no direction of their own, and the table fixes what they get: +Y at a
    // sphere's centre, +X on a cylinder's axis, and X first when box faces tie. For the cone side,
    // the radius at y = 0 is 1, the point is 0.5 short of it, and 0.5 * cos(45 degrees) = 0.3536
    // is the distance to the slanted side, nearer than the base at 1.
    struct
    {
        char const* szCase;
        qCExtentUnion o;
        qCVec3 p;
        float fDepth;
        qCVec3 vNormal;
    } const aCases[] = {
        {"sphere", qCExtentUnion(2.0f), {0, 1, 0}, 1, {0, 1, 0}},
        {"sphere centre", qCExtentUnion(2.0f), {0, 0, 0}, 2, {0, 1, 0}},
        {"sphere outside", qCExtentUnion(2.0f), {3, 0, 0}, -1, {1, 0, 0}},
        {"cylinder side", qCExtentUnion(1.0f, 2.0f), {0.5f, 0, 0}, 0.5f, {1, 0, 0}},
        {"cylinder top", qCExtentUnion(1.0f, 2.0f), {0, 1.8f, 0}, 0.2f, {0, 1, 0}},
        {"cylinder bottom", qCExtentUnion(1.0f, 2.0f), {0, -1.8f, 0}, 0.2f, {0, -1, 0}},
        {"cylinder axis", qCExtentUnion(1.0f, 2.0f), {0, 0, 0}, 1, {1, 0, 0}},
        {"box x", qCExtentUnion(qCVec3(1, 2, 3)), {0.5f, 0, 0}, 0.5f, {1, 0, 0}},
        {"box -y", qCExtentUnion(qCVec3(1, 2, 3)), {0, -1.9f, 0}, 0.1f, {0, -1, 0}},
        {"box -z", qCExtentUnion(qCVec3(1, 2, 3)), {0, 0, -2.5f}, 0.5f, {0, 0, -1}},
        {"box tie: x first", qCExtentUnion(), {0, 0, 0}, 1, {1, 0, 0}},
        {"cone base", _Cone(c_fQuarter, 1), {0, 0.9f, 0}, 0.1f, {0, 1, 0}},
        {"cone below the apex", _Cone(c_fQuarter, 1), {0, -1.5f, 0}, -0.5f, {0, -1, 0}},
        {"cone side", _Cone(c_fQuarter, 1), {0.5f, 0, 0}, 0.35355339f, {s, -s, 0}},
    };
    for (auto const& c : aCases)
    {
        // The normal starts as a vector of no use, so a branch that forgets to write it fails.
        qCVec3 n(9, 9, 9);
        EXPECT_NEAR(c.o.ComputePenetrationAndNormal(c.p, n), c.fDepth, 1e-6f) << c.szCase;
        EXPECT_TRUE(_Near(n, c.vNormal)) << c.szCase << ": " << _Text(n);
        // The two methods must agree exactly, not just nearly, so a change to the depth in one has
        // to be matched in the other.
        EXPECT_EQ(c.o.ComputePenetration(c.p), c.o.ComputePenetrationAndNormal(c.p, n)) << c.szCase;
    }
}

TEST(qCExtentUnion, RaysMeetTheBoxOrTheBoundingSphere)
{
    // Both shapes end at y = 1, yet the rays at y = 1.2 and y = 2.5 must hit, because only the
    // bounding sphere is tested. Callers therefore get hits beside the real surface.
    qCExtentUnion oCylinder(1.0f, 1.0f), oCone = _Cone(c_fQuarter, 1);
    // For the sphere a segment that ends inside counts as a miss: from -5 to 0 it enters at -1,
    // but the exit at +1 lies past its end.
    struct
    {
        char const* szCase;
        qCExtentUnion o;
        qCVec3 a, b;
        bool bWant;
        qCVec3 vHit;
    } const aCases[] = {
        {"box", qCExtentUnion(), {-5, 0, 0}, {5, 0, 0}, true, {-1, 0, 0}},
        {"box missed", qCExtentUnion(), {-5, 2, 0}, {5, 2, 0}, false, {}},
        {"sphere: the nearer crossing", qCExtentUnion(1.0f), {-5, 0, 0}, {5, 0, 0}, true, {-1, 0, 0}},
        {"sphere from the far side", qCExtentUnion(1.0f), {5, 0, 0}, {-5, 0, 0}, true, {1, 0, 0}},
        {"sphere: the exit beyond the segment", qCExtentUnion(1.0f), {-5, 0, 0}, {0, 0, 0}, false, {}},
        // The cylinder (1, 1) by the sphere of its box, radius sqrt(3); the cone (R 2, h 1) by radius 3.
        {"cylinder", oCylinder, {-5, 1.2f, 0}, {5, 1.2f, 0}, true, {-std::sqrt(3.0f - 1.44f), 1.2f, 0}},
        {"cylinder missed", oCylinder, {-5, 1.8f, 0}, {5, 1.8f, 0}, false, {}},
        {"cone", oCone, {-5, 2.5f, 0}, {5, 2.5f, 0}, true, {-std::sqrt(9.0f - 6.25f), 2.5f, 0}},
    };
    for (auto const& c : aCases)
    {
        // The preset value shows that a miss leaves the caller's hit point alone. The second call
        // passes null and must give the same answer without writing.
        qCVec3 vHit(9, 9, 9);
        EXPECT_EQ(c.o.IntersectsRay(c.a, c.b, &vHit), c.bWant) << c.szCase;
        EXPECT_EQ(c.o.IntersectsRay(c.a, c.b, nullptr), c.bWant) << c.szCase;
        if (c.bWant)
        {
            EXPECT_TRUE(_Near(vHit, c.vHit)) << c.szCase << ": " << _Text(vHit);
        }
        else
        {
            EXPECT_EQ(vHit, qCVec3(9, 9, 9)) << c.szCase;
        }
    }
}

TEST(qCExtentUnion, RandomPointsLieInTheVolumeAndSphereAndCylinderOnesInZAtLeast0)
{
    // The cone is left out because it produces no points; it is checked at the end of this test.
    qCExtentUnion const aKinds[] = {qCExtentUnion(2.0f), qCExtentUnion(1.0f, 3.0f), qCExtentUnion(qCVec3(1, 2, 3))};
    for (qCExtentUnion const& o : aKinds)
        for (float fMargin : {c_fNoMargin, 0.5f, -0.5f})
        {
            SCOPED_TRACE(std::string(qSExtent::GetLabel(static_cast<unsigned int>(o.m_eKind)).m_sz) + " margin "
                         + std::to_string(fMargin));
            // The volume the points must fill. Inflate applies the margin to the stored sizes, so
            // the sphere of 2 with margin -0.5 becomes one of 1.5.
            qCExtentUnion oRange(o);
            if (!std::isnan(fMargin))
                oRange.Inflate(fMargin);
            // Slack for rounding: a point computed on the surface can land a hair outside it, and
            // the box excludes its own surface.
            qCExtentUnion oSlightlyLarger(oRange);
            oSlightlyLarger.Inflate(1e-5f);
            // oCount starts from the same seed and is moved on three draws for each point. Equal
            // seeds at the end show the number of draws, which relies on a draw of either type
            // moving the seed by the same step.
            qCRandom oRandom, oCount;
            oRandom.m_uSeed = oCount.m_uSeed = 1234;
            float fFarthest = 0.0f;
            for (int i = 0; i < 500; ++i)
            {
                qCVec3 p;
                if (std::isnan(fMargin))
                    o.ComputeRandomPoint(p, oRandom);
                else
                    o.ComputeRandomPoint(p, oRandom, fMargin);
                for (int k = 0; k < 3; ++k)
                    oCount.GetBool();
                ASSERT_TRUE(oSlightlyLarger.ContainsPoint(p)) << _Text(p);
                if (o.m_eKind != qSExtent::Box)
                {
                    ASSERT_GE(p.m_fZ, -1e-6f) << _Text(p);   // cos(pi/2) rounds a hair below 0
                }
                fFarthest = std::max(fFarthest, p.GetNorm());
            }
            EXPECT_EQ(oRandom.m_uSeed, oCount.m_uSeed) << "three draws a point";
            qCBox3 oBox;
            oRange.ComputeBounding(oBox);
            // Guards against points that are all valid but bunched at the centre. For the sphere
            // of 2 the corner of its bounds is 3.46 away, so some point must lie farther out than
            // 1.73.
            EXPECT_GT(fFarthest, 0.5f * oBox.m_v3Max.GetNorm()) << "the points spread";
        }

    // The draws in their order, against the formulas: sphere theta, phi, u with
    // rho = u^3 r (cube root with a margin); cylinder theta, u, y with rho = u^2 r
    // (square root with a margin); box x, y, z.
    float const c_fHalfPi = 1.5707964f;
    // oGot and oDraw run in step through all three shapes. A draw added, dropped or moved in one
    // shape therefore also upsets the shapes after it.
    for (uint32_t uSeed : {7u, 4242u})
        for (bool bMargin : {false, true})
        {
            SCOPED_TRACE(std::to_string(uSeed) + (bMargin ? " margin" : ""));
            qCRandom oGot, oDraw;
            oGot.m_uSeed = oDraw.m_uSeed = uSeed;
            qCVec3 p;
            bMargin ? qCExtentUnion(2.0f).ComputeRandomPoint(p, oGot, 0.5f) : qCExtentUnion(2.0f).ComputeRandomPoint(p, oGot);
            // The draws go into variables before use because their order matters. Declarators in
            // one declaration are evaluated from left to right, while the order of function
            // arguments is not fixed.
            float const fTheta = oDraw.GetFloatAroundZero(c_fHalfPi), fPhi = oDraw.GetFloatAroundZero(c_fHalfPi);
            float const u = oDraw.GetFloat(0.0f, 1.0f);
            // The margin changes the formula as well as the radius. With u = 0.5 the distance is
            // 0.125 * 2 = 0.25 without a margin and 0.794 * 2.5 = 1.98 with one.
            float const fRho = bMargin ? std::cbrt(u) * 2.5f : u * u * u * 2.0f;
            EXPECT_TRUE(_Near(p, qCVec3(std::sin(fTheta) * std::cos(fPhi) * fRho, std::sin(fPhi) * fRho,
                                        std::cos(fTheta) * std::cos(fPhi) * fRho))) << "sphere " << _Text(p);
            bMargin ? qCExtentUnion(1.0f, 3.0f).ComputeRandomPoint(p, oGot, 0.5f) : qCExtentUnion(1.0f, 3.0f).ComputeRandomPoint(p, oGot);
            float const fTheta2 = oDraw.GetFloatAroundZero(c_fHalfPi), u2 = oDraw.GetFloat(0.0f, 1.0f);
            float const y = oDraw.GetFloatAroundZero(bMargin ? 3.5f : 3.0f);
            float const fRho2 = bMargin ? std::sqrt(u2) * 1.5f : u2 * u2;
            EXPECT_TRUE(_Near(p, qCVec3(std::sin(fTheta2) * fRho2, y, std::cos(fTheta2) * fRho2))) << "cylinder " << _Text(p);
            qCExtentUnion const oBox(qCVec3(1, 2, 3));
            bMargin ? oBox.ComputeRandomPoint(p, oGot, -0.5f) : oBox.ComputeRandomPoint(p, oGot);
            // The box takes a negative margin here, giving half sizes 0.5, 1.5 and 2.5. Its
            // coordinates are the draws themselves, so the comparison can be exact.
            float const h = bMargin ? -0.5f : 0.0f;
            float const x = oDraw.GetFloatAroundZero(1 + h), yb = oDraw.GetFloatAroundZero(2 + h), z = oDraw.GetFloatAroundZero(3 + h);
            EXPECT_EQ(p, qCVec3(x, yb, z)) << "box";
        }

    // A margin that takes the radius to 0 puts every point at the centre; the
    // cone draws nothing and leaves the output.
    qCRandom oRandom;
    oRandom.m_uSeed = 99;
    qCVec3 p(9, 9, 9);
    qCExtentUnion(2.0f).ComputeRandomPoint(p, oRandom, -2.0f);
    EXPECT_EQ(p, qCVec3());
    // Taken after the sphere's draws, so the comparison below covers the two cone calls alone.
    uint32_t const uSeed = oRandom.m_uSeed;
    p = qCVec3(9, 9, 9);
    _Cone(c_fQuarter, 1).ComputeRandomPoint(p, oRandom);
    _Cone(c_fQuarter, 1).ComputeRandomPoint(p, oRandom, 1.0f);
    EXPECT_EQ(p, qCVec3(9, 9, 9));
    EXPECT_EQ(oRandom.m_uSeed, uSeed);
}

TEST(qCExtentUnion, BoundsInflateAndScale)
{
    struct
    {
        char const* szCase;
        qCExtentUnion o;
        qCVec3 vMax;
    } const aBounds[] = {
        {"sphere", qCExtentUnion(2.0f), {2, 2, 2}},
        {"cylinder", qCExtentUnion(1.0f, 2.0f), {1, 2, 1}},
        {"cone", _Cone(c_fQuarter, 1), {2, 1, 2}},
        {"box", qCExtentUnion(qCVec3(1, 2, 3)), {1, 2, 3}},
        {"unknown kind", _Kind(9, {1, 2, 3}), {1, 2, 3}},
    };
    for (auto const& c : aBounds)
    {
        qCBox3 oBox;
        c.o.ComputeBounding(oBox);
        EXPECT_TRUE(_Near(oBox.m_v3Max, c.vMax) && _Near(oBox.m_v3Min, -c.vMax)) << c.szCase;
        // The starting box already reaches 5 in X, beyond every extent in the table, so that side
        // must stay while the other sides grow. This tells extending from overwriting.
        qCBox3 oGrown(qCVec3(0, 0, 0), qCVec3(5, 0.5f, 0));
        c.o.ExtendBounding(oGrown);
        EXPECT_TRUE(_Near(oGrown.m_v3Min, -c.vMax) && _Near(oGrown.m_v3Max, qCVec3(5, c.vMax.m_fY, c.vMax.m_fZ))) << c.szCase;
    }
    // In a frame: the sphere by its translation alone, the others by their transformed box.
    qCMatrix4 m;
    // Local X goes to -Z and local Z to +X, so half sizes (1, 2, 3) become (3, 2, 1) in the world,
    // around (10, 0, 0).
    m.SetRow(0, qCVec3(0, 0, -1));
    m.SetRow(2, qCVec3(1, 0, 0));
    m.SetRow(3, qCVec3(10, 0, 0));
    // Extending only ever grows a box, so it starts as a point at the volume's centre. Starting at
    // the world origin would keep the origin inside the result.
    qCBox3 oBox(qCVec3(10, 0, 0), qCVec3(10, 0, 0));
    qCExtentUnion(qCVec3(1, 2, 3)).ExtendBounding(oBox, m);
    EXPECT_TRUE(_Near(oBox.m_v3Min, {7, -2, -1}) && _Near(oBox.m_v3Max, {13, 2, 1})) << _Text(oBox.m_v3Min) << _Text(oBox.m_v3Max);
    qCMatrix4 mScaled;
    // An X axis of length 5 would stretch a transformed box to 5 in X. The sphere must still reach
    // only 1 to each side.
    mScaled.SetRow(0, qCVec3(5, 0, 0));
    mScaled.SetRow(3, qCVec3(10, 0, 0));
    oBox = qCBox3(qCVec3(10, 0, 0), qCVec3(10, 0, 0));
    qCExtentUnion(1.0f).ExtendBounding(oBox, mScaled);
    EXPECT_TRUE(_Near(oBox.m_v3Min, {9, -1, -1}) && _Near(oBox.m_v3Max, {11, 1, 1}));

    qCExtentUnion oBoxKind(qCVec3(1, 2, 3)), oSphere(1.0f), oCylinder(1.0f, 2.0f), oCone = _Cone(c_fQuarter, 1);
    // Each axis is clamped by itself: 1 - 1.5 stops at 0 while the others become 0.5 and 1.5.
    oBoxKind.Inflate(-1.5f);
    EXPECT_EQ(oBoxKind.m_v3BoxHalfSize, qCVec3(0, 0.5f, 1.5f));
    oSphere.Inflate(-2.0f);
    EXPECT_EQ(oSphere.m_fSphereRadius, 0.0f);
    oCylinder.Inflate(0.5f);
    EXPECT_EQ(oCylinder.m_fCylinderRadius, 1.5f);
    EXPECT_EQ(oCylinder.m_fCylinderHalfHeight, 2.5f);
    oCone.Inflate(1.0f);
    EXPECT_EQ(oCone.m_fConeHalfHeight, 1.0f);
    EXPECT_EQ(oCone.m_fConeHalfAngle, c_fQuarter);

    // Round shapes take one factor for their radius, the one furthest from 1. The cylinder scaled
    // by X 1.5 and Z 0.25 differs by 0.5 and 0.75, so Z wins and the radius is 0.25. Making a cone
    // taller keeps its base, so its angle has to narrow: base 2 over a full height of 4 gives a
    // tangent of 0.5.
    struct
    {
        char const* szCase;
        qCExtentUnion o;
        qCVec3 vScale;
        float fWant1, fWant2;                           // sphere radius; cylinder radius and half height; cone base radius and half height
    } const aScales[] = {
        {"sphere: the component furthest from 1", qCExtentUnion(2.0f), {1, 3, 0.5f}, 6, 0},
        {"sphere: negative wins", qCExtentUnion(2.0f), {0.5f, 1, 1.2f}, 1, 0},
        {"cylinder by x", qCExtentUnion(1.0f, 2.0f), {2, 3, 1}, 2, 6},
        {"cylinder by z", qCExtentUnion(1.0f, 2.0f), {1.5f, 1, 0.25f}, 0.25f, 2},
        {"cone unscaled", _Cone(c_fQuarter, 1), {1, 1, 1}, 2, 1},
        {"cone wider", _Cone(c_fQuarter, 1), {2, 1, 1}, 4, 1},
        {"cone taller: the base stays", _Cone(c_fQuarter, 1), {1, 2, 1}, 2, 2},
        {"box", qCExtentUnion(qCVec3(1, 2, 3)), {2, 0.5f, 1}, 2, 1},
    };
    for (auto const& c : aScales)
    {
        qCExtentUnion o(c.o);
        o.Scale(c.vScale);
        // The result is read through the bounds, so a cone is judged by its base radius and not by
        // its stored angle.
        qCBox3 oScaled;
        o.ComputeBounding(oScaled);
        EXPECT_NEAR(oScaled.m_v3Max.m_fX, c.fWant1, 1e-5f) << c.szCase;
        // 0 means that the second size is not checked, as for the spheres.
        if (c.fWant2 != 0)
        {
            EXPECT_NEAR(oScaled.m_v3Max.m_fY, c.fWant2, 1e-5f) << c.szCase;
        }
    }
    qCExtentUnion oUnit = _Cone(0.3f, 2);
    oUnit.Scale(qCVec3(1, 1, 1));
    // The stored angle may differ by a few units in the last place, but no more, after a scale of
    // 1.
    EXPECT_FLOAT_EQ(oUnit.m_fConeHalfAngle, 0.3f);
}

TEST(qCExtentUnion, StoredFormRoundTripsAndReadsLayout0)
{
    qCExtentUnion const aKinds[] = {qCExtentUnion(qCVec3(1, 2.5f, 3)), qCExtentUnion(2.0f), qCExtentUnion(1.0f, 3.0f),
                                    _Cone(0.5f, 4), _Kind(7, {4, 5, 6})};
    for (qCExtentUnion const& o : aKinds)
        for (bool bBinary : {false, true})
        {
            SCOPED_TRACE(std::to_string(o.m_eKind) + (bBinary ? " binary" : " text"));
            qCExtentUnion oSaved(o);
            std::string const sFile = _Save(oSaved, bBinary);
            // Starts as a cylinder with sizes found in none of the cases, so a value that the load
            // fails to set shows up.
            qCExtentUnion oLoaded(0.25f, 0.75f);
            ASSERT_TRUE(_Load(sFile, oLoaded, bBinary));
            EXPECT_EQ(oLoaded.m_eKind, o.m_eKind);
            // Saving the loaded extent must give the same file again, which compares every stored
            // value without listing the fields of each kind. Kind 7 must come back as 7, not as a
            // plain box.
            EXPECT_EQ(_Save(oLoaded, bBinary), sFile);
        }
    // Only the kind's values are stored, under their keys, after the layout 1 and the kind.
    qCExtentUnion oCylinder(-1.5f, -2.0f);
    // Current saves keep negative sizes as they are; taking the absolute value belongs to layout 0
    // alone.
    EXPECT_EQ(_TextPayload(_Save(oCylinder, false)), "u|=1\ni|=2\nf|Cylinder radius=-1.5\nf|Cylinder half height=-2\n");
    qCExtentUnion oCone = _Cone(0.5f, 4);
    EXPECT_EQ(_TextPayload(_Save(oCone, false)), "u|=1\ni|=3\nf|Cone half angle=0.5\nf|Cone half height=4\n");

    // An object file of format 1.5 has no layout number: layout 0, whose negative sizes load as absolute values.
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.5\n//FLAGS=0\n*Objects=0\n"
                              "Object=qCMathSerTestHolder[910901](1.0)<qISerializable[1941868](1.0)\n";
    std::string const sValues = "i|=2\nf|Cylinder radius=-1.5\nf|Cylinder half height=-2\n";
    qCExtentUnion oLoaded;
    // Negative values in kinds that the file does not hold. They show that the absolute value is
    // applied only to what was read, not to the whole object.
    oLoaded.m_fSphereRadius = -0.5f;
    oLoaded.m_v3BoxHalfSize = qCVec3(-1, 2, -3);
    ASSERT_TRUE(_Load(sHead + sValues, oLoaded, false));
    EXPECT_EQ(oLoaded.m_eKind, qSExtent::Cylinder);
    EXPECT_EQ(oLoaded.m_fCylinderRadius, 1.5f);
    EXPECT_EQ(oLoaded.m_fCylinderHalfHeight, 2.0f);
    EXPECT_EQ(oLoaded.m_v3BoxHalfSize, qCVec3(-1, 2, -3)) << "what the file does not hold stays, sign and all";
    EXPECT_EQ(oLoaded.m_fSphereRadius, -0.5f);
    struct
    {
        char const* szValues;
        qCExtentUnion oWant;
    } const aLayout0[] = {
        {"i|=1\nf|Sphere radius=-2\n", qCExtentUnion(2.0f)},
        {"i|=3\nf|Cone half angle=-0.5\nf|Cone half height=-4\n", _Cone(0.5f, 4.0f)},
        {"i|=0\nf|=-1\nf|=2\nf|=-3\n", qCExtentUnion(qCVec3(1, 2, 3))},
    };
    for (auto const& c : aLayout0)
    {
        qCExtentUnion o;
        ASSERT_TRUE(_Load(sHead + c.szValues, o, false)) << c.szValues;
        // The expected side is saved in the current layout, so the two files match only if the old
        // signs were dropped. The const_cast is there because one non-const Serialize both loads
        // and saves; the table is const, so saving must not write to it.
        EXPECT_EQ(_Save(o, false), _Save(const_cast<qCExtentUnion&>(c.oWant), false)) << c.szValues;
    }
    // From format 1.6 on the layout number comes first, and layout 1 keeps the signs.
    std::string s16 = sHead + "u|=1\n" + sValues;
    s16.replace(s16.find("//V1.5"), 6, "//V1.6");
    ASSERT_TRUE(_Load(s16, oLoaded, false));
    EXPECT_EQ(oLoaded.m_fCylinderRadius, -1.5f);
    s16.replace(s16.find("u|=1\n"), 5, "");
    EXPECT_FALSE(_Load(s16, oLoaded, false)) << "the kind read as the layout: the file runs short";

    // A read that fails leaves the extent as it was, though the kind was read.
    struct
    {
        char const* szCase;
        qCScriptedLoader oLoader;
        bool bWant;
    } aReads[] = {
        {"a whole sphere", {1, 1, 2.5}, true},
        {"no radius", {1, 1}, false},
        {"a cone without its height", {1, 3, 0.5}, false},
        {"a box cut in its extent", {1, 0, 1, 2}, false},
        {"no kind", {1}, false},
    };
    // The loader is used up by reading, so the cases are taken by non-const reference.
    for (auto& c : aReads)
    {
        // A cylinder, a kind that none of the lists names, so a kind stored before the read has
        // fully succeeded is noticed. Its half height must stay at 3 after a good read too.
        qCExtentUnion o(1.0f, 3.0f);
        EXPECT_EQ(o.Serialize(c.oLoader, "Value"), c.bWant) << c.szCase;
        EXPECT_EQ(o.m_eKind, c.bWant ? qSExtent::Sphere : qSExtent::Cylinder) << c.szCase;
        EXPECT_EQ(o.m_fSphereRadius, c.bWant ? 2.5f : 0.0f) << c.szCase;
        EXPECT_EQ(o.m_fCylinderHalfHeight, 3.0f) << c.szCase;
    }
}

TEST(qCExtentUnion, DrawsItsVolumeFlatOrInSpace)
{
    qCMatrix4 m;
    m.SetRow(3, qCVec3(1, 2, 3));
    qCImDrawOpt const& d = qCImDrawOpt::DefaultValues;
    // The tail that the default options add to each recorded line.
    std::string const sWhite = " c(1 1 1 1) [WDT s1]";
    // Flat drawing drops the height: the cylinder of half height 4 is only a circle of 1.5, the
    // cone is its base circle of 2, and the box uses its X and Z half sizes 1 and 2, giving
    // corners from (0, 2, 1) to (2, 2, 5) around (1, 2, 3).
    struct
    {
        qCExtentUnion o;
        bool b3d;
        std::string sWant;
    } const aCases[] = {
        {qCExtentUnion(2.0f), false, "Circle (1|2|3) r2 axes (1|0|-1)(1|0|1)" + sWhite + "\n"},
        {qCExtentUnion(1.5f, 4.0f), false, "Circle (1|2|3) r1.5 axes (1|0|-1)(1|0|1)" + sWhite + "\n"},
        {_Cone(c_fQuarter, 1), false, "Circle (1|2|3) r2 axes (1|0|-1)(1|0|1)" + sWhite + "\n"},
        {qCExtentUnion(qCVec3(1, 5, 2)), false,
         "LineWC (0|2|5) (0|2|1) w1" + sWhite + "\nLineWC (0|2|1) (2|2|1) w1" + sWhite + "\nLineWC (2|2|1) (2|2|5) w1" + sWhite
             + "\nLineWC (2|2|5) (0|2|5) w1" + sWhite + "\n"},
        {qCExtentUnion(2.0f), true, "Sphere at (1|2|3) r2" + sWhite + "\n"},
        {qCExtentUnion(1.5f, 4.0f), true, "Cylinder (0|0|0) r1.5 top 4 bottom -4 at (1|2|3)" + sWhite + "\n"},
        {qCExtentUnion(qCVec3(1, 5, 2)), true, "OBox (-1|-5|-2) (1|5|2) at (1|2|3)" + sWhite + "\n"},
    };
    for (auto const& c : aCases)
    {
        qCRecordingImRenderer r;
        c.o.DebugDraw(r, m, d, c.b3d);
        EXPECT_EQ(r.Log(), c.sWant) << c.o.m_eKind << (c.b3d ? " 3D" : " 2D");
    }
    // The cone in space: apex h below the origin along the frame's Y, length 2h.
    qCRecordingImRenderer r;
    _Cone(c_fQuarter, 1).DebugDraw(r, m, d, true);
    // An assertion that stops the test, since the lines below index the first and the last of the
    // nine records.
    ASSERT_EQ(r.m_vDrawn.size(), 9u);
    // With the origin at (1, 2, 3) and h = 1 the apex is at y = 1 and the base at y = 3. The first
    // line runs from the apex to the rim point 2 along -Z, so its z is 3 - 2 = 1.
    EXPECT_EQ(r.m_vDrawn[0].m_sLine, "LineWC (1|1|3) (1|3|1) w1" + sWhite);
    EXPECT_EQ(r.m_vDrawn[8].m_sLine, "Circle (1|3|3) r2 axes (1|0|-1)(1|0|1)" + sWhite);
}

// Signed axes, snapping, axis freedom, and spherical and cylindrical coordinates.
#include "Common/Math/qAxis3d.h"
#include "Common/Math/qSpherical.h"

#include "Common/Kernel/qRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// Checks axis choice, the axis tables, axis freedom and the two polar coordinate types against
// values worked out by hand. Most tests run a table of inputs and expected results through one
// function, with the edge cases (ties, zero, negative zero, NaN) as rows of their own. The last
// test instead replays the random generator's arithmetic beside the real one and compares seeds as
// well as results. No state is shared between tests, so they can run in any order.
TEST(qAxis3d, MaxAxisTakesTheSignBitAndPrefersZOnTies)
{
    struct
    {
        qCVec3 v;
        qAxis3d::EType eMax;
        unsigned int uAbsMax;
    } const aCases[] = {
        {{0, -2, 2}, qAxis3d::PosZ, 2},
        {{-3, 1, 0}, qAxis3d::NegX, 0},
        {{-0.0f, 0, 0}, qAxis3d::PosZ, 2},
        {{0, 0, -0.0f}, qAxis3d::NegZ, 2},
        {{2, -2, 1}, qAxis3d::PosX, 0},     // x and y tied: X
        {{0, -5, 1}, qAxis3d::NegY, 1},
    };
    for (auto const& c : aCases)
    {
        EXPECT_EQ(qAxis3d::GetMaxAxis(c.v), c.eMax) << c.v.m_fX << "," << c.v.m_fY << "," << c.v.m_fZ;
        EXPECT_EQ(qAxis3d::GetAbsMaxAxis(c.v), c.uAbsMax);
    }
}

TEST(qAxis3d, SnapTakesTheFirstOfTheLargestProducts)
{
    qCVec3 const x = qCVec3::UnitX, y = qCVec3::UnitY, z = qCVec3::UnitZ;
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // For {0, -0.2, 0.1} the six products are 0, -0.2, 0.1, 0, 0.2, -0.1, so index 4 wins. The
    // zero vector ties everywhere and keeps index 0, while NaN never wins and leaves 6.
    struct
    {
        qCVec3 v;
        unsigned int uExpected;
    } const aCases[] = {
        {{0, 0, -1}, 5}, {{0.5f, 0.5f, 0}, 0}, {{0, -0.2f, 0.1f}, 4}, {{0, 0, 0}, 0}, {{fNaN, fNaN, fNaN}, 6},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(unsigned(qAxis3d::Snap(c.v, x, y, z)), c.uExpected);

    // In a turned frame the result names the frame's axis.
    EXPECT_EQ(qAxis3d::Snap({0, 1, 0}, z, x, y), qAxis3d::PosZ);

    EXPECT_EQ(qAxis3d::PlaneSnap({3, 0, -2}, x, z), qAxis3d::PosX);
    EXPECT_EQ(qAxis3d::PlaneSnap({-3, 0, -2}, x, z), qAxis3d::NegX);
    // The 9 along y plays no part, since only the products with the two given axes are formed.
    EXPECT_EQ(qAxis3d::PlaneSnap({1, 9, 1}, x, z), qAxis3d::PosZ);   // tie: Z
    // Both comparisons with zero fail, which leads to the negative Z branch.
    EXPECT_EQ(qAxis3d::PlaneSnap({0, 0, 0}, x, z), qAxis3d::NegZ);
    EXPECT_EQ(qAxis3d::WorldPlaneSnap({0.1f, 0, -0.5f}), qAxis3d::NegZ);

    // Ties keep the earlier frame axis; the origin is not used.
    EXPECT_EQ(qAxis3d::GetAbsMaxAlongAxis(1, {}, {0, -2, 0}, {0, 2, 0}, {0, 1, 0}), 0u);
    // The z components are 1, -3 and 3: the second wins by size, and the third only equals it.
    EXPECT_EQ(qAxis3d::GetAbsMaxAlongAxis(2, {}, {0, 0, 1}, {0, 0, -3}, {0, 0, 3}), 1u);
    EXPECT_EQ(qAxis3d::GetAbsMaxAlongAxis(0, {}, {1, 0, 0}, {2, 0, 0}, {-4, 0, 0}), 2u);
}

TEST(qAxis3d, TablesAndFreedom)
{
    char const* const aszLabels[] = {"Right", "Up", "At", "Left", "Bottom", "Back"};
    for (unsigned int e = 0; e < qAxis3d::Count; ++e)
    {
        EXPECT_STREQ(c_asz3Axis3dLabels[e], aszLabels[e]);
        // The modulo makes the pairing work both ways: 1 leads to 4, and 4 leads back to 7 % 6 =
        // 1.
        EXPECT_EQ(c_av3Axis3d[(e + 3) % 6], -c_av3Axis3d[e]);
        // The turn about e keeps e and is the opposite turn of e + 3.
        EXPECT_EQ(c_aaeAxis3dRotation[e][e], e);
        // Turning about e and then about its opposite must restore each axis: about +X, Y goes to
        // Z, and about -X, Z goes back to Y.
        for (unsigned int a = 0; a < qAxis3d::Count; ++a)
            EXPECT_EQ(c_aaeAxis3dRotation[(e + 3) % 6][c_aaeAxis3dRotation[e][a]], a);
    }

    qCAxisFreedom oFreedom;
    // One entry serves both signs, as NegY is 4 and 4 % 3 = 1. NegX maps to entry 0, which stays
    // locked.
    oFreedom.m_abFree[1] = 1;
    EXPECT_TRUE(oFreedom.IsFree(qAxis3d::NegY));
    EXPECT_TRUE(oFreedom.IsFree(qAxis3d::PosY));
    EXPECT_FALSE(oFreedom.IsFree(qAxis3d::NegX));
}

TEST(qCSpherical, FromVectorMeasuresLongitudeFromZTowardsX)
{
    float const c_fPi = 3.1415927f;
    struct
    {
        qCVec3 v;
        qCVec3 sExpected;   // longitude, latitude, radius (the constructor would wrap 2 pi)
    } const aCases[] = {
        {{0, 0, 0}, {}},
        {{1e-7f, 0, 0}, {}},
        {{1, 0, 0}, {c_fPi / 2, 0, 1}},
        {{0, 0, 1}, {6.2831855f, 0, 1}},    // 2 pi, not 0
        {{0, 0, -1}, {c_fPi, 0, 1}},
        {{-1, 0, 0}, {4.712389f, 0, 1}},
        {{1, 0, 1}, {c_fPi / 4, 0, std::sqrt(2.0f)}},
        {{1, 0, -1}, {3 * c_fPi / 4, 0, std::sqrt(2.0f)}},
        {{-1, 0, -1}, {5 * c_fPi / 4, 0, std::sqrt(2.0f)}},
        {{-1, 0, 1}, {7 * c_fPi / 4, 0, std::sqrt(2.0f)}},
        {{0, 2, 0}, {0, c_fPi / 2, 2}},
    };
    for (auto const& c : aCases)
    {
        // The starting values match no row, so a member that Set left unwritten would show up,
        // above all in the zero vector rows.
        qCSpherical s(9, 1, 9);
        s.Set(c.v);
        EXPECT_NEAR(s.m_fLongitude, c.sExpected.m_fX, 1e-6f) << c.v.m_fX << "," << c.v.m_fY << "," << c.v.m_fZ;
        EXPECT_NEAR(s.m_fLatitude, c.sExpected.m_fY, 1e-6f);
        EXPECT_NEAR(s.m_fRadius, c.sExpected.m_fZ, 1e-6f);
    }
    qCSpherical s;
    s.Set({0, 0, 1});
    EXPECT_EQ(s.m_fLongitude, 6.2831855f);

    // Back to a vector.
    qCVec3 const v(-2, 1.5f, 0.5f);
    // A negative x with a positive z puts the longitude in the last quarter, about 4.96, so the
    // way back is tested beyond pi.
    s.Set(v);
    qCVec3 w;
    w.Set(s);
    EXPECT_NEAR(w.m_fX, v.m_fX, 1e-5f);
    EXPECT_NEAR(w.m_fY, v.m_fY, 1e-5f);
    EXPECT_NEAR(w.m_fZ, v.m_fZ, 1e-5f);

    // Longitude pi / 2 points along +X, so radius 2 lands in x and the height goes to y unchanged.
    w.Set(qCCylindrical(3.1415927f / 2, 4, 2));
    EXPECT_NEAR(w.m_fX, 2, 1e-6f);
    EXPECT_EQ(w.m_fY, 4);
    EXPECT_NEAR(w.m_fZ, 0, 1e-6f);
}

TEST(qCSpherical, ConstructorWrapsLongitudeWithItsSignAndClampsLatitude)
{
    // -7 + 2 pi is about -0.717: a full turn is removed but the sign stays. Latitude 2 is cut to
    // pi / 2.
    qCSpherical const s(-7, 2, 3);
    EXPECT_NEAR(s.m_fLongitude, -0.7168147f, 1e-6f);
    EXPECT_EQ(s.m_fLatitude, 1.5707964f);
    EXPECT_EQ(s.m_fRadius, 3);
    EXPECT_EQ(qCSpherical(7, -2, 1).m_fLatitude, -1.5707964f);
    EXPECT_NEAR(qCSpherical(7, 0, 1).m_fLongitude, 0.7168145f, 1e-6f);
    qCCylindrical const c(-7, 2, 3);  // stored as given
    EXPECT_EQ(c.m_fLongitude, -7);
    EXPECT_EQ(c.m_fHeight, 2);
}

TEST(qCSpherical, RandomizeOnSphereUsesTwoOrThreeDraws)
{
    // The draws spelled out: the generator's step, its 15 bits, and the scale.
    uint32_t uState = 2024;
    // Each call advances uState, with the multiplication wrapping at 32 bits. The scale is about 1
    // / 32767, so a draw runs from 0 to about 1.
    auto const fnDraw = [&uState] {
        uState = uState * 214013u + 2531011u;
        return float((uState >> 16) & 0x7FFFu) * 3.0518509e-5f;
    };
    for (int i = 0; i < 50; ++i)
    {
        // Kept so that both overloads can be started from the same seed and compared with the same
        // draws.
        uint32_t const uStart = uState;
        float const fLongitude = fnDraw() * 6.2831855f;
        // The draws stand in separate statements because their order matters: longitude, then
        // latitude, then radius.
        float const u = 2.0f * fnDraw() - 1.0f;
        float const fRadius = fnDraw() * 5.0f;

        qCRandom oRandom;
        oRandom.m_uSeed = uStart;
        qCSpherical s;
        s.RandomizeOnSphere(oRandom, 5.0f);
        // Equal seeds prove that exactly three draws were taken.
        EXPECT_EQ(oRandom.m_uSeed, uState);
        EXPECT_EQ(s.m_fLongitude, fLongitude);
        // Squaring drops the sign of u, so it is put back by the choice of branch: u = -0.5 gives
        // about -0.785. Exact equality needs the same order of multiplication as the tested code.
        EXPECT_EQ(s.m_fLatitude, u >= 0 ? 3.1415927f * u * u : -3.1415927f * u * u);
        EXPECT_EQ(s.m_fRadius, fRadius);
        EXPECT_LE(std::fabs(s.m_fLatitude), 3.1415927f);

        oRandom.m_uSeed = uStart;
        s.RandomizeOnSphere(oRandom);
        EXPECT_EQ(s.m_fRadius, 1.0f);
        EXPECT_EQ(s.m_fLongitude, fLongitude);
        oRandom.m_uSeed = oRandom.m_uSeed * 214013u + 2531011u;  // the third draw was not taken
        EXPECT_EQ(oRandom.m_uSeed, uState);
    }
}

// Quaternion rotations, conversions, Euler angles and interpolation.
#include "K/KBasic/CQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SceneLib/src/LwTestHost.h"

namespace
{
struct CQuaternionTest : ::testing::Test
{
    // The test framework builds a new fixture for each test, so the library is set up afresh every
    // time. Tests that depend on it check m_bStart first.
    LwTestEngine m_engine;
};

// Compares component by component, so q and -q count as different here.
void ExpectQ(LtQuat const& a_q, float x, float y, float z, float w, float eps = 1e-4f)
{
    EXPECT_NEAR(a_q.imaginaryPart.x, x, eps);
    EXPECT_NEAR(a_q.imaginaryPart.y, y, eps);
    EXPECT_NEAR(a_q.imaginaryPart.z, z, eps);
    EXPECT_NEAR(a_q.realPart, w, eps);
}

// Same rotation: q and -q both qualify.
float SameRotation(LtQuat const& a_qA, LtQuat const& a_qB)
{
    // For unit quaternions this is the cosine of half the angle between the rotations: 1 means the
    // same rotation.
    return std::fabs(LwV3dDotProduct(&a_qA.imaginaryPart, &a_qB.imaginaryPart) + a_qA.realPart * a_qB.realPart);
}

TEST_F(CQuaternionTest, NormalizeNeedsASquaredLengthAboveAThousandth)
{
    ASSERT_TRUE(m_engine.m_bStart);
    struct Case
    {
        CQuaternion m_q;
        float x, y, z, w;
    };
    // The first two have squared lengths 0 and 0.0004 and fall back to the identity. The third
    // sits at the limit, where rounding may pick either branch, but both lead to (0, 0, 0, 1). The
    // last two are really scaled, by 1/2 and 1/5.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, 0, 0, 1},
        {{0.01f, 0.01f, 0.01f, 0.01f}, 0, 0, 0, 1},
        {{0, 0, 0, std::sqrt(0.001f)}, 0, 0, 0, 1},
        {{0, 0, 0, 2}, 0, 0, 0, 1},
        {{0, 3, 0, 4}, 0, 0.6f, 0, 0.8f},
    };
    for (Case c : cases)
    {
        c.m_q.Normalize();
        ExpectQ(c.m_q, c.x, c.y, c.z, c.w, 2e-3f);
    }
}

TEST_F(CQuaternionTest, SetRotationComposesWithoutReset)
{
    ASSERT_TRUE(m_engine.m_bStart);
    // The length of 5 shows that the axis need not be a unit vector.
    CVector3 const vAxis(0, 0, 5);
    CQuaternion q;
    q.SetRotation(vAxis, 90.0f);
    // Composing (0, 0, 0.7071, 0.7071) with itself gives z = 0.5 + 0.5 = 1 and w = 0.5 - 0.5 = 0.
    // A call that reset first would leave the quarter turn.
    q.SetRotation(vAxis, 90.0f);
    ExpectQ(q, 0, 0, 1, 0);  // a half turn about z

    CQuaternion qOurs(0.1f, 0.2f, 0.3f, 0.9f);
    LtQuat qLibrary = qOurs;
    qOurs.Rotate({1, 1, 0}, 40.0f);
    LwV3d vAxis2 = {1, 1, 0};
    LtQuatRotate(&qLibrary, &vAxis2, 40.0f, 1);
    // Tolerance 0, since Rotate must give exactly what the library call gives.
    ExpectQ(qOurs, qLibrary.imaginaryPart.x, qLibrary.imaginaryPart.y, qLibrary.imaginaryPart.z, qLibrary.realPart, 0);
}

TEST_F(CQuaternionTest, MatrixFormsAgreeWithTheLibraryRotation)
{
    ASSERT_TRUE(m_engine.m_bStart);
    CVector3 const vAxis(1, 2, 2);
    CQuaternion q;
    q.SetRotation(vAxis, 50.0f);
    LwMatrix mLibrary;
    // The library builds the same turn directly as a matrix, a reference that does not pass
    // through the quaternion formulas.
    LwMatrixRotate(&mLibrary, &vAxis, 50.0f, lwCOMBINEREPLACE);

    CMatrix34 m;
    m.pos = {1, 2, 3};
    q.SetUnitMatrixOrientation(m);
    for (auto pRow : {&LwMatrix::right, &LwMatrix::up, &LwMatrix::at})
    {
        EXPECT_NEAR((m.*pRow).x, (mLibrary.*pRow).x, 1e-3f);
        EXPECT_NEAR((m.*pRow).y, (mLibrary.*pRow).y, 1e-3f);
        EXPECT_NEAR((m.*pRow).z, (mLibrary.*pRow).z, 1e-3f);
    }
    EXPECT_EQ(m.pos.z, 3.0f);
    EXPECT_EQ(m.flags & lwMATRIXTYPEMASK, 3u);

    // A quaternion of any length gives the same rotation through s = 2 / |q|^2.
    CQuaternion qLong = q;
    // Length 3 makes the squared length 9, so the factor becomes 2/9 and the rows must match those
    // of the unit quaternion.
    LtQuatScale(&qLong, &qLong, 3.0f);
    CMatrix34 mLong;
    mLong.pos = {1, 2, 3};
    qLong.ConvertToMatrix(mLong);
    EXPECT_NEAR(mLong.up.y, m.up.y, 1e-4f);
    EXPECT_NEAR(mLong.at.x, m.at.x, 1e-4f);
    EXPECT_EQ(mLong.pos.z, 0.0f);
    EXPECT_EQ(mLong.flags & lwMATRIXTYPEMASK, 3u);
    // ConvertToMatrix has just zeroed the position, so it is set again to show that
    // SetMatrixOrientation keeps it.
    mLong.pos = {1, 2, 3};
    qLong.SetMatrixOrientation(mLong);
    EXPECT_EQ(mLong.pos.z, 3.0f);
    EXPECT_EQ(mLong.flags & lwMATRIXTYPEMASK, 2u);

    CQuaternion qBack;
    qBack.ConvertFromMatrixUnit(m);
    // The way back through a matrix may end at -q, so the rotations are compared and not the
    // components.
    EXPECT_NEAR(SameRotation(qBack, q), 1.0f, 1e-4f);
}

TEST_F(CQuaternionTest, TwoAngleRotationIsTheProductOfTheTwoTurns)
{
    ASSERT_TRUE(m_engine.m_bStart);
    // The two-angle form takes radians and LtQuatRotate degrees, hence the factor.
    float const fA = 0.7f, fB = -0.4f, fToDeg = 57.29578f;
    LwV3d const vX = {1, 0, 0}, vY = {0, 1, 0}, vZ = {0, 0, 1};
    struct Case
    {
        ETwoAxis m_eAxes;
        LwV3d m_vFirst, m_vSecond;
    };
    const Case cases[] = {{eTwoAxisXY, vX, vY}, {eTwoAxisYZ, vY, vZ}, {eTwoAxisXZ, vX, vZ}};
    for (Case const& c : cases)
    {
        LtQuat qFirst = {}, qSecond = {}, qProduct;
        // The last argument 0 replaces the value. With 1 the turn would be composed onto a zero
        // quaternion and stay zero.
        LtQuatRotate(&qFirst, &c.m_vFirst, fA * fToDeg, 0);
        LtQuatRotate(&qSecond, &c.m_vSecond, fB * fToDeg, 0);
        // The order matters: swapping the factors flips the sign of the cross term, for XZ the y
        // component of about 0.068.
        LtQuatMultiply(&qProduct, &qFirst, &qSecond);
        CQuaternion q;
        q.SetRotation(fA, fB, c.m_eAxes);
        ExpectQ(q, qProduct.imaginaryPart.x, qProduct.imaginaryPart.y, qProduct.imaginaryPart.z, qProduct.realPart);
    }
}

TEST_F(CQuaternionTest, EulerRoundTripsAwayFromThePoles)
{
    // The sweep runs from -88.9 to about 88.7 degrees. The sine of 88.9 is 0.9998, still under the
    // 0.9999 at which QuatToEuler switches to its pole branch.
    for (float fPitch = -88.9f; fPitch < 89.0f; fPitch += 11.1f)
    {
        for (float fRoll : {-170.0f, -45.0f, 0.0f, 30.0f, 120.0f})
        {
            // Roll and yaw stay clear of 180 degrees, where the same angle could come back with
            // the other sign and fail a comparison of numbers.
            for (float fYaw : {-90.0f, 0.0f, 10.0f, 179.0f})
            {
                CVector3 const vIn(fRoll, fPitch, fYaw);
                CQuaternion q;
                q.EulerToQuaternion(&vIn);
                CVector3 vOut;
                q.QuatToEuler(&vOut);
                EXPECT_NEAR(vOut.x, fRoll, 1e-3f) << fRoll << " " << fPitch << " " << fYaw;
                EXPECT_NEAR(vOut.y, fPitch, 1e-3f) << fRoll << " " << fPitch << " " << fYaw;
                EXPECT_NEAR(vOut.z, fYaw, 1e-3f) << fRoll << " " << fPitch << " " << fYaw;
            }
        }
    }
}

TEST_F(CQuaternionTest, BothPolesRoundTripAsRotations)
{
    for (float fPitch : {90.0f, -90.0f})
    {
        for (float fRoll : {-60.0f, 0.0f, 25.0f})
        {
            for (float fYaw : {0.0f, 40.0f, -130.0f})
            {
                CVector3 const vIn(fRoll, fPitch, fYaw);
                CQuaternion q;
                q.EulerToQuaternion(&vIn);
                CVector3 vOut;
                q.QuatToEuler(&vOut);
                // The pole branch assigns the pitch as a constant, so it can be compared this
                // tightly.
                EXPECT_FLOAT_EQ(vOut.y, fPitch) << fRoll << " " << fYaw;
                EXPECT_EQ(vOut.z, 0.0f);
                CQuaternion qBack;
                qBack.EulerToQuaternion(&vOut);
                // The angles themselves change, the rotation does not: roll 25, pitch 90, yaw 40
                // comes back as roll -15, yaw 0, and at pitch -90 as roll 65.
                EXPECT_NEAR(SameRotation(qBack, q), 1.0f, 1e-5f) << fPitch << " " << fRoll << " " << fYaw;
            }
        }
    }
}

TEST_F(CQuaternionTest, SlerpTakesTheShortWayAndLerpsWhenClose)
{
    CQuaternion const q(0.0f, 0.6f, 0.0f, 0.8f);
    CQuaternion const qNeg(-0.0f, -0.6f, -0.0f, -0.8f);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        CQuaternion r;
        // The dot product is -1, so the second operand is flipped back to q and the linear weights
        // add up to 1. Without the flip, t = 0.5 would cancel to zero.
        r.Slerp(q, qNeg, t);
        ExpectQ(r, 0, 0.6f, 0, 0.8f);
    }
    // Sine and cosine of 22.5 degrees, the half angle of a 45 degree turn, which is midway between
    // the identity and the quarter turn.
    float const s = std::sin(0.7853982f / 2), c = std::cos(0.7853982f / 2);
    CQuaternion const qIdentity, qQuarter(0, 0, std::sin(0.7853982f), std::cos(0.7853982f));
    CQuaternion r;
    r.Slerp(qIdentity, qQuarter, 0.5f);
    ExpectQ(r, 0, 0, s, c);

    // Close enough: plain linear weights, not renormalised.
    CQuaternion const qNear(0.0f, 0.0f, 0.01f, 1.0f);
    r.Slerp(qIdentity, qNear, 0.5f);
    // Renormalising would move w to about 0.9999875, which is off by far more than the tolerance
    // of 1e-7.
    ExpectQ(r, 0, 0, 0.005f, 1.0f, 1e-7f);
}
}  // namespace

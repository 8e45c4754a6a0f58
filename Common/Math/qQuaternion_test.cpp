// Quaternion conversions, interpolation and text form.
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr float c_fPi = 3.1415927f;

void _ExpectNearQuaternion(qCQuaternion const& a_a, qCQuaternion const& a_b, float a_fTolerance = 1e-6f)
{
    EXPECT_NEAR(a_a.m_fX, a_b.m_fX, a_fTolerance);
    EXPECT_NEAR(a_a.m_fY, a_b.m_fY, a_fTolerance);
    EXPECT_NEAR(a_a.m_fZ, a_b.m_fZ, a_fTolerance);
    EXPECT_NEAR(a_a.m_fW, a_b.m_fW, a_fTolerance);
}

void _ExpectNearQuaternion(qCVec3 const& a_a, qCVec3 const& a_b, float a_fTolerance = 1e-6f)
{
    EXPECT_NEAR(a_a.m_fX, a_b.m_fX, a_fTolerance);
    EXPECT_NEAR(a_a.m_fY, a_b.m_fY, a_fTolerance);
    EXPECT_NEAR(a_a.m_fZ, a_b.m_fZ, a_fTolerance);
}

qCQuaternion _FromEuler(qCVec3 const& a_v)
{
    qCQuaternion q;
    q.SetFromEuler(a_v);
    return q;
}
} // namespace

TEST(qCQuaternion, EulerAnglesRotateAboutXThenYThenZ)
{
    float const s = std::sin(c_fPi / 4);
    qCQuaternion const qZ = _FromEuler({0, 0, c_fPi / 2});
    _ExpectNearQuaternion(qZ, {0, 0, s, std::cos(c_fPi / 4)});
    _ExpectNearQuaternion(qZ.ComputeRight(), {0, 1, 0});

    // X first: +Y goes to +Z under the X turn, and stays under the Z turn.
    qCQuaternion const qXZ = _FromEuler({c_fPi / 2, 0, c_fPi / 2});
    _ExpectNearQuaternion(qXZ.TransformVector(qCVec3::UnitY), qCVec3::UnitZ);
    _ExpectNearQuaternion(qXZ.InvTransformVector(qCVec3::UnitZ), qCVec3::UnitY);

    qCVec3 const vAngles(0.3f, -0.6f, 1.2f);
    _ExpectNearQuaternion(_FromEuler(vAngles).ComputeEuler(), vAngles, 1e-5f);

    qCVec3 const vIdentity = qCQuaternion::Identity.ComputeEuler();
    EXPECT_EQ(vIdentity, qCVec3(0, 0, 0));
    EXPECT_TRUE(std::signbit(vIdentity.m_fY));  // asin(-2 (0 - 0)) = -0
    EXPECT_FALSE(std::signbit(vIdentity.m_fX));

    // A half turn about Z: atan2 gives +pi, brought to -pi.
    qCQuaternion const qHalf(0, 0, 1, 0);
    EXPECT_FLOAT_EQ(qHalf.ComputeEuler().m_fZ, c_fPi);
    EXPECT_FLOAT_EQ(qHalf.Ui_ComputeEuler().m_fZ, -c_fPi);
    EXPECT_FLOAT_EQ(qHalf.Ui_ComputeEuler().m_fY, 0.0f);
}

// At a pole of the Y angle the X and Z turns share an axis: ComputeEuler gives
// it all to X, so the angles rebuild the rotation where splitting the turn
// between two atan2 of float noise did not (up to a half turn off at the pole).
TEST(qCQuaternion, EulerAnglesAtThePolesRebuildTheRotation)
{
    float const afXZ[][2] = {{0.0f, 0.0f}, {0.7f, -1.9f}, {-2.5f, 2.9f}, {3.0f, 0.4f}};
    for (float const fSign : {1.0f, -1.0f})
    {
        for (double const dFromPole : {0.0, 1e-5, 1e-4})
        {
            for (auto const& xz : afXZ)
            {
                SCOPED_TRACE(testing::Message() << fSign << " pole, " << dFromPole << " off, x " << xz[0] << " z " << xz[1]);
                qCQuaternion const q = _FromEuler({xz[0], fSign * static_cast<float>(1.5707963267948966 - dFromPole), xz[1]});
                qCVec3 const vAngles = q.ComputeEuler();
                qCQuaternion const qBack = _FromEuler(vAngles);
                for (qCVec3 const& v : {qCVec3::UnitX, qCVec3::UnitY, qCVec3::UnitZ})
                    _ExpectNearQuaternion(qBack.TransformVector(v), q.TransformVector(v), 2e-4f);
                if (dFromPole == 0.0)
                {
                    EXPECT_EQ(vAngles.m_fY, fSign * c_fPi / 2);
                    EXPECT_EQ(vAngles.m_fZ, 0.0f);
                }
            }
        }
    }
    // A little further from the pole the angles are the ones the rotation was built from.
    _ExpectNearQuaternion(_FromEuler({0.7f, 1.5f, -1.9f}).ComputeEuler(), {0.7f, 1.5f, -1.9f}, 2e-5f);
}

TEST(qCQuaternion, FromMatrixTakesEachBranch)
{
    struct
    {
        float afDiagonal[3];
        qCQuaternion qExpected;
    } const aCases[] = {
        {{1, 1, 1}, {0, 0, 0, 1}},        // trace
        {{1, -1, -1}, {1, 0, 0, 0}},      // half turn about X: first diagonal branch
        {{-1, 1, -1}, {0, 1, 0, 0}},      // about Y
        {{-1, -1, 1}, {0, 0, 1, 0}},      // about Z
    };
    for (auto const& c : aCases)
    {
        qCMatrix4 m;
        for (unsigned int i = 0; i < 3; ++i)
            m.m_af[i][i] = c.afDiagonal[i];
        qCQuaternion q(9, 9, 9, 9);
        q.SetFromMatrix(m);
        EXPECT_EQ(q, c.qExpected);
    }

    // Round trip through a general rotation.
    qCQuaternion const q = _FromEuler({2.0f, 0.5f, -2.5f});
    qCMatrix4 m;
    m.SetOrientation(q);
    qCQuaternion qBack;
    qBack.SetFromMatrix(m);
    EXPECT_NEAR(std::fabs(qBack.Dot(q)), 1.0f, 1e-6f);
}

TEST(qCQuaternion, FromAtAndUp)
{
    qCQuaternion const q = qCQuaternion::FromAtAndUp({0, 0, -3}, {0, 2, 0});
    _ExpectNearQuaternion(q.ComputeAt(), {0, 0, -1});
    _ExpectNearQuaternion(q.ComputeUp(), {0, 1, 0});
    _ExpectNearQuaternion(q.ComputeRight(), {-1, 0, 0});

    // Up along at: right falls back on +X.
    qCQuaternion const qDegenerate = qCQuaternion::FromAtAndUp({0, 1, 0}, {0, 1, 0});
    _ExpectNearQuaternion(qDegenerate.ComputeRight(), {1, 0, 0});
    _ExpectNearQuaternion(qDegenerate.ComputeAt(), {0, 1, 0});
}

TEST(qCQuaternion, SlerpNegatesTheFirstArgumentOnly)
{
    qCQuaternion const q = _FromEuler({0.2f, 0.9f, -0.4f});
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        qCQuaternion r;
        r.Slerp(q, -q, t);
        _ExpectNearQuaternion(r, -q);
    }

    // Ten degrees apart: linear, then renormalised.
    qCQuaternion const a = _FromEuler({0, 0, 0}), b = _FromEuler({0, 0.17453292f, 0});
    qCQuaternion r;
    r.Slerp(a, b, 0.25f);
    qCQuaternion qLinear(a.m_fX * 0.75f + b.m_fX * 0.25f, a.m_fY * 0.75f + b.m_fY * 0.25f, a.m_fZ * 0.75f + b.m_fZ * 0.25f,
                         a.m_fW * 0.75f + b.m_fW * 0.25f);
    float const fNorm = std::sqrt(qLinear.GetSquareNorm());
    _ExpectNearQuaternion(r, {qLinear.m_fX / fNorm, qLinear.m_fY / fNorm, qLinear.m_fZ / fNorm, qLinear.m_fW / fNorm}, 1e-7f);

    // A quarter turn apart: on the arc.
    r.Slerp(a, _FromEuler({0, c_fPi / 2, 0}), 0.5f);
    _ExpectNearQuaternion(r, _FromEuler({0, c_fPi / 4, 0}));
    qCQuaternion c = a;
    c.Slerp(c, _FromEuler({0, c_fPi / 2, 0}), 0.5f);  // into an operand
    _ExpectNearQuaternion(c, r);
}

TEST(qCQuaternion, RotationFromTo)
{
    struct
    {
        qCVec3 vFrom, vTo;
        qCQuaternion qExpected;
    } const aCases[] = {
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0, 0}},      // opposite: half turn about the given axis
        {{0, 0, 2}, {0, 0, 5}, {0, 0, 0, 1}},       // same direction: identity
        {{1, 0, 0}, {0, 3, 0}, {0, 0, std::sin(c_fPi / 4), std::cos(c_fPi / 4)}},
        // 135 degrees apart: turned by 135 degrees, not by the 45 its sine alone gives.
        {{1, 0, 0}, {-1, 1, 0}, {0, 0, std::sin(3 * c_fPi / 8), std::cos(3 * c_fPi / 8)}},
    };
    for (auto const& c : aCases)
    {
        qCQuaternion q;
        q.SetRotationFromTo(c.vFrom, c.vTo, {0, 1, 0});
        _ExpectNearQuaternion(q, c.qExpected);
    }
}

// Each pair is made by turning from by the angle about an axis perpendicular
// to it (in double), and checked by turning from with the result.
TEST(qCQuaternion, RotationFromToTurnsFromOntoToAtEveryAngle)
{
    struct
    {
        qCVec3 vFrom, vPerpendicular;
        double dScale;   // |to| / |from|
    } const aFrames[] = {
        {{1, 0, 0}, {0, 1, 0}, 1.0},
        {{0, 0, 3}, {1, 0, 0}, 0.5},
        {{0.3f, -0.5f, 0.8f}, {0.8f, 0.0f, -0.3f}, 2.0},
        {{0.01f, 0.02f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1.0},   // short: below the acute side's threshold
    };
    for (auto const& f : aFrames)
    {
        for (double const dDegrees : {0.0, 45.0, 90.0, 135.0, 179.9, 180.0})
        {
            SCOPED_TRACE(testing::Message() << "from " << f.vFrom.m_fX << "," << f.vFrom.m_fY << "," << f.vFrom.m_fZ
                                            << " by " << dDegrees);
            // k: unit, perpendicular to from; to = (from cos + (k x from) sin) * scale.
            double const dFrom[3] = {f.vFrom.m_fX, f.vFrom.m_fY, f.vFrom.m_fZ};
            double const dP[3] = {f.vPerpendicular.m_fX, f.vPerpendicular.m_fY, f.vPerpendicular.m_fZ};
            double const dPNorm = std::sqrt(dP[0] * dP[0] + dP[1] * dP[1] + dP[2] * dP[2]);
            double const k[3] = {dP[0] / dPNorm, dP[1] / dPNorm, dP[2] / dPNorm};
            double const kx[3] = {k[1] * dFrom[2] - k[2] * dFrom[1], k[2] * dFrom[0] - k[0] * dFrom[2],
                                  k[0] * dFrom[1] - k[1] * dFrom[0]};
            double const dAngle = dDegrees * 3.14159265358979323846 / 180.0;
            qCVec3 vTo;
            float* const pfTo = &vTo.m_fX;
            for (int i = 0; i < 3; ++i)
                pfTo[i] = static_cast<float>((dFrom[i] * std::cos(dAngle) + kx[i] * std::sin(dAngle)) * f.dScale);

            qCQuaternion q;
            q.SetRotationFromTo(f.vFrom, vTo, f.vPerpendicular);
            EXPECT_NEAR(q.GetSquareNorm(), 1.0f, 1e-5f);
            float const fFrom = f.vFrom.GetNorm(), fTo = vTo.GetNorm();
            qCVec3 const vTurned = q.TransformVector(f.vFrom) / fFrom;
            // Up to a right angle the angle still comes from the sine alone,
            // whose float asin is good to about 5e-4 radians next to 90 degrees.
            float const fTolerance = dDegrees == 90.0 ? 1e-3f : dDegrees == 0.0 || dDegrees == 180.0 ? 1e-6f : 2e-5f;
            _ExpectNearQuaternion(vTurned, vTo / fTo, fTolerance);
        }
    }

    // Within a tenth of a degree of a half turn: before, about 0.1 degree.
    qCQuaternion q;
    q.SetRotationFromTo({1, 0, 0}, {-1, 0.002f, 0}, {0, 1, 0});
    _ExpectNearQuaternion(q.TransformVector({1, 0, 0}), qCVec3(-1, 0.002f, 0) / qCVec3(-1, 0.002f, 0).GetNorm(), 1e-6f);
}

TEST(qCQuaternion, OppositeVectorsTurnHalfAboutAPerpendicularOfFrom)
{
    struct
    {
        qCVec3 vFrom, vAxis;
        qCVec3 vExpectedAxis;   // null: any unit perpendicular of from
    } const aCases[] = {
        {{2, 0, 0}, {0, 3, 0}, {0, 1, 0}},        // made unit
        {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},        // made perpendicular
        {{0, 0, 1}, {0, 0, -4}, {0, 0, 0}},       // along from
        {{0.6f, 0.8f, 0}, {0, 0, 0}, {0, 0, 0}},  // null
        {{1e-3f, 0, 0}, {0, 0, 1e-3f}, {0, 0, 1}},  // short: still opposite, not the identity
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.vAxis.m_fX << "," << c.vAxis.m_fY << "," << c.vAxis.m_fZ);
        qCQuaternion q;
        q.SetRotationFromTo(c.vFrom, -c.vFrom * 2.0f, c.vAxis);
        EXPECT_EQ(q.m_fW, 0.0f);
        qCVec3 const vAxis(q.m_fX, q.m_fY, q.m_fZ);
        EXPECT_NEAR(vAxis.GetSquareNorm(), 1.0f, 1e-6f);
        EXPECT_NEAR(vAxis.Dot(c.vFrom), 0.0f, 1e-6f);
        if (c.vExpectedAxis != qCVec3::Null)
            _ExpectNearQuaternion(vAxis, c.vExpectedAxis);
        _ExpectNearQuaternion(q.TransformVector(c.vFrom), -c.vFrom, 1e-6f);
    }
}

TEST(qCQuaternion, HeadingAndAngle)
{
    EXPECT_NEAR(_FromEuler({0, 0.7f, 0}).ComputeAtXZAngle(), 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(_FromEuler({0, -c_fPi / 2, 0}).ComputeAtXZAngle(), -c_fPi / 2);  // |at.z| below 1e-6
    EXPECT_FLOAT_EQ(_FromEuler({0.01f, c_fPi / 2, 0}).ComputeAtXZAngle(), c_fPi / 2);

    qCQuaternion const q = _FromEuler({0, 0, 0.5f});
    EXPECT_NEAR(qCQuaternion::Identity.ComputeAngleWith(q), 0.5f, 1e-5f);
    // The sign of the dot is kept: -q is a full turn away.
    EXPECT_NEAR(qCQuaternion::Identity.ComputeAngleWith(-q), 2 * c_fPi - 0.5f, 1e-5f);
    EXPECT_EQ(q.ComputeAngleWith(q), 0.0f);
}

TEST(qCQuaternion, TextFormIsTheEulerAngles)
{
    qCTString<char> s;
    qStringBlindFormat(s, "{0}", qCQuaternion::Identity);
    EXPECT_EQ(std::string(s.m_sz, s.GetLength()), "[0|-0|0]");
    qCTString<wchar_t> w;
    _FromEuler({0.5f, 0, 0}).Format(w);
    EXPECT_EQ(std::wstring(w.m_sz, w.GetLength()), L"[0.5|-0|0]");
}

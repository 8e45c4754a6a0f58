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
        // 135 degrees apart: the angle comes from the sine, so 45 degrees.
        {{1, 0, 0}, {-1, 1, 0}, {0, 0, std::sin(c_fPi / 8), std::cos(c_fPi / 8)}},
    };
    for (auto const& c : aCases)
    {
        qCQuaternion q;
        q.SetRotationFromTo(c.vFrom, c.vTo, {0, 1, 0});
        _ExpectNearQuaternion(q, c.qExpected);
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

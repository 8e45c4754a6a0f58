// Quaternion conversions and interpolation.
#include "Common/Math/qQuaternion.h"

#include "Common/Math/qMatrix4.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fPiQuaternion = 3.1415927f;
constexpr float c_fTwoPi = 6.2831855f;
// |sin| of the Y angle from which ComputeEuler treats it as a pole (about
// 0.03 degrees from it): there the float round trip through SetFromEuler
// loses less by snapping to the pole than by splitting the turn between X and Z.
constexpr float c_fEulerPoleSine = 0.9999999f;
constexpr qCVec3 c_avWorldAxes[3] = {qCVec3::UnitX, qCVec3::UnitY, qCVec3::UnitZ};
} // namespace

void qCQuaternion::_NormalizeIfNeeded()
{
    float const fSquare = GetSquareNorm();
    if (fSquare != 1.0f)
    {
        float const fNorm = std::sqrt(fSquare);
        m_fX /= fNorm;
        m_fY /= fNorm;
        m_fZ /= fNorm;
        m_fW /= fNorm;
    }
}

qCVec3 qCQuaternion::ComputeRight() const
{
    return {1.0f - 2.0f * (m_fY * m_fY + m_fZ * m_fZ), 2.0f * (m_fX * m_fY + m_fZ * m_fW), 2.0f * (m_fX * m_fZ - m_fY * m_fW)};
}

qCVec3 qCQuaternion::ComputeUp() const
{
    return {2.0f * (m_fX * m_fY - m_fZ * m_fW), 1.0f - 2.0f * (m_fX * m_fX + m_fZ * m_fZ), 2.0f * (m_fY * m_fZ + m_fX * m_fW)};
}

qCVec3 qCQuaternion::ComputeAt() const
{
    return {2.0f * (m_fX * m_fZ + m_fY * m_fW), 2.0f * (m_fY * m_fZ - m_fX * m_fW), 1.0f - 2.0f * (m_fX * m_fX + m_fY * m_fY)};
}

void qCQuaternion::ComputeBase(qCVec3& a_rRight, qCVec3& a_rUp, qCVec3& a_rAt) const
{
    a_rRight = ComputeRight();
    a_rUp = ComputeUp();
    a_rAt = ComputeAt();
}

void qCQuaternion::SetFromMatrix(qCMatrix4 const& a_m)
{
    auto const& m = a_m.m_af;
    float const d0 = m[0][0], d1 = m[1][1], d2 = m[2][2];
    float const t = d0 + d1 + d2 + 1.0f;
    if (t > 1e-4f)
    {
        float const s = 2.0f * std::sqrt(t);
        *this = {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s / 4.0f};
    }
    else if (d0 > d1 && d0 > d2)
    {
        float const s = 2.0f * std::sqrt(1.0f + d0 - d1 - d2);
        *this = {s / 4.0f, (m[1][0] + m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s};
    }
    else if (d1 > d2)
    {
        float const s = 2.0f * std::sqrt(1.0f + d1 - d0 - d2);
        *this = {(m[1][0] + m[0][1]) / s, s / 4.0f, (m[2][1] + m[1][2]) / s, (m[2][0] - m[0][2]) / s};
    }
    else
    {
        float const s = 2.0f * std::sqrt(1.0f + d2 - d0 - d1);
        *this = {(m[0][2] + m[2][0]) / s, (m[2][1] + m[1][2]) / s, s / 4.0f, (m[0][1] - m[1][0]) / s};
    }
    _NormalizeIfNeeded();
}

qCQuaternion qCQuaternion::FromAtAndUp(qCVec3 const& a_vAt, qCVec3 const& a_vUp)
{
    qCVec3 const vAt = a_vAt / a_vAt.GetNorm();
    qCVec3 const vUp = a_vUp / a_vUp.GetNorm();
    qCVec3 vRight = vUp.Cross(vAt);
    vRight.SelfNormalizeOr(qCVec3::UnitX);
    qCVec3 vUpOut = vAt.Cross(vRight);
    vUpOut.SelfNormalizeOr(qCVec3::UnitY);
    qCMatrix4 m;
    m.SetRow(0, vRight);
    m.SetRow(1, vUpOut);
    m.SetRow(2, vAt);
    qCQuaternion q;
    q.SetFromMatrix(m);
    return q;
}

qCVec3 qCQuaternion::TransformVector(qCVec3 const& a_v) const
{
    return ComputeRight() * a_v.m_fX + ComputeUp() * a_v.m_fY + ComputeAt() * a_v.m_fZ;
}

qCVec3 qCQuaternion::InvTransformVector(qCVec3 const& a_v) const
{
    return qCQuaternion(-m_fX, -m_fY, -m_fZ, m_fW).TransformVector(a_v);
}

void qCQuaternion::Slerp(qCQuaternion const& a_a, qCQuaternion const& a_b, float a_fT)
{
    qCQuaternion a = a_a;
    qCQuaternion const b = a_b;
    float c = a.Dot(b);
    if (c < 0.0f)
    {
        a = -a;
        c = -c;
    }
    float fWeightA = 1.0f - a_fT, fWeightB = a_fT;
    if (1.0f - c >= 0.05f)
    {
        float const fTheta = std::acos(c);
        float const fSin = std::sin(fTheta);
        fWeightA = std::sin((1.0f - a_fT) * fTheta) / fSin;
        fWeightB = std::sin(a_fT * fTheta) / fSin;
    }
    *this = {a.m_fX * fWeightA + b.m_fX * fWeightB, a.m_fY * fWeightA + b.m_fY * fWeightB,
             a.m_fZ * fWeightA + b.m_fZ * fWeightB, a.m_fW * fWeightA + b.m_fW * fWeightB};
    _NormalizeIfNeeded();
}

void qCQuaternion::SetFromEuler(qCVec3 const& a_vAngles)
{
    float const cx = std::cos(a_vAngles.m_fX * 0.5f), sx = std::sin(a_vAngles.m_fX * 0.5f);
    float const cy = std::cos(a_vAngles.m_fY * 0.5f), sy = std::sin(a_vAngles.m_fY * 0.5f);
    float const cz = std::cos(a_vAngles.m_fZ * 0.5f), sz = std::sin(a_vAngles.m_fZ * 0.5f);
    *this = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz};
    _NormalizeIfNeeded();
}

qCVec3 qCQuaternion::ComputeEuler() const
{
    float const x = m_fX, y = m_fY, z = m_fZ, w = m_fW;
    float const g = 2.0f * (x * z - y * w);
    if (std::fabs(g) >= c_fEulerPoleSine)
    {
        // At a pole the X and Z turns share one axis, and the floats left to
        // the two atan2 are noise: all of the turn goes to X, none to Z.
        return {std::atan2(2.0f * (x * w - y * z), 1.0f - 2.0f * (x * x + z * z)), g > 0.0f ? -c_fPiQuaternion * 0.5f : c_fPiQuaternion * 0.5f,
                0.0f};
    }
    return {std::atan2(2.0f * (w * x + y * z), w * w - x * x - y * y + z * z), std::asin(std::clamp(-g, -1.0f, 1.0f)),
            std::atan2(2.0f * (w * z + x * y), w * w + x * x - y * y - z * z)};
}

qCVec3 qCQuaternion::Ui_ComputeEuler() const
{
    // The angles come from atan2 and asin, so one turn at most is needed.
    auto const fnWrap = [](float a) {
        while (a >= c_fPiQuaternion)
            a -= c_fTwoPi;
        while (a < -c_fPiQuaternion)
            a += c_fTwoPi;
        return a;
    };
    qCVec3 const v = ComputeEuler();
    return {fnWrap(v.m_fX), fnWrap(v.m_fY), fnWrap(v.m_fZ)};
}

float qCQuaternion::ComputeAtXZAngle() const
{
    qCVec3 const vAt = ComputeAt();
    if (std::fabs(vAt.m_fZ) < 1e-6f)
        return vAt.m_fX < 0.0f ? -c_fPiQuaternion * 0.5f : c_fPiQuaternion * 0.5f;
    return std::atan2(vAt.m_fX, vAt.m_fZ);
}

float qCQuaternion::ComputeAngleWith(qCQuaternion const& a_q) const
{
    return 2.0f * std::acos(std::clamp(Dot(a_q), -1.0f, 1.0f));
}

namespace
{
// A turn by a_fTheta about the direction of the cross product c (|c|^2 given).
qCQuaternion _TurnAboutCross(qCVec3 const& a_c, float a_fSquare, float a_fTheta)
{
    qCVec3 const vAxis = a_c * (std::sin(a_fTheta * 0.5f) / std::sqrt(a_fSquare));
    return {vAxis.m_fX, vAxis.m_fY, vAxis.m_fZ, std::cos(a_fTheta * 0.5f)};
}
} // namespace

void qCQuaternion::SetRotationFromTo(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCVec3 const& a_vHalfTurnAxis)
{
    qCVec3 const c = a_vFrom.Cross(a_vTo);
    float const fSquare = c.GetSquareNorm();
    float const fDot = a_vFrom.Dot(a_vTo);
    float const fLengths = a_vFrom.GetSquareNorm() * a_vTo.GetSquareNorm();
    // The sine of the angle squared, against the threshold: short vectors are
    // measured by their angle, not by their cross product's length.
    bool const bApart = fSquare > 0.0f && fSquare >= c_fNormalizableSquareEpsilon * fLengths;
    if (fDot < 0.0f)
    {
        // More than a right angle apart: the sine alone would give the
        // supplement, so the cosine's sign picks the side (atan2 of both).
        if (bApart)
        {
            *this = _TurnAboutCross(c, fSquare, std::atan2(std::sqrt(fSquare), fDot));
            return;
        }
        // Opposite: a half turn about an axis perpendicular to from, the given
        // one made perpendicular, or, when it lies along from (or is null),
        // the one perpendicular to from and the world axis least along it.
        qCVec3 vAxis = a_vHalfTurnAxis;
        float const fFromSquare = a_vFrom.GetSquareNorm();
        if (fFromSquare > 0.0f)
            vAxis -= a_vFrom * (vAxis.Dot(a_vFrom) / fFromSquare);
        float fAxisSquare = vAxis.GetSquareNorm();
        if (!(fAxisSquare > c_fNormalizableSquareEpsilon * a_vHalfTurnAxis.GetSquareNorm()))
        {
            qCVec3 const vAbs(std::fabs(a_vFrom.m_fX), std::fabs(a_vFrom.m_fY), std::fabs(a_vFrom.m_fZ));
            vAxis = a_vFrom.Cross(c_avWorldAxes[vAbs.GetMinIndex()]);
            fAxisSquare = vAxis.GetSquareNorm();
        }
        vAxis = fAxisSquare > 0.0f ? vAxis / std::sqrt(fAxisSquare) : qCVec3::UnitY;
        *this = {vAxis.m_fX, vAxis.m_fY, vAxis.m_fZ, 0.0f};
        return;
    }
    if (fSquare >= c_fNormalizableSquareEpsilon || bApart)
    {
        float const fTheta = std::asin(std::min(1.0f, std::sqrt(fSquare / fLengths)));
        *this = _TurnAboutCross(c, fSquare, fTheta);
    }
    else
        *this = Identity;
}

void qCQuaternion::Format(qCTString<char>& a_rsOut) const { ComputeEuler().Format(a_rsOut); }
void qCQuaternion::Format(qCTString<wchar_t>& a_rsOut) const { ComputeEuler().Format(a_rsOut); }

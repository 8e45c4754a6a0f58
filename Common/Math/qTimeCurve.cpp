// Time curves and the smoothing helpers.
#include "Common/Math/qTimeCurve.h"

#include "Common/Serialization/qValueSerialization.h"

#include <cmath>

namespace
{
constexpr float c_fPiTimeCurve = 3.1415927f;
constexpr float c_fTwoPiTimeCurve = 6.2831855f;

// The asymptotic angle's wrap: strictly above pi loses a turn.
float _qWrapAbove(float a_f)
{
    // At most one turn is removed or added. That is enough for the difference of two angles within
    // [-pi, pi], which lies within two pi: -3 - 3 = -6 becomes about 0.283.
    if (a_f > c_fPiTimeCurve)
        return a_f - c_fTwoPiTimeCurve;
    return a_f < -c_fPiTimeCurve ? a_f + c_fTwoPiTimeCurve : a_f;
}

// The two algorithms' wrap: pi itself loses a turn.
float _qWrapFrom(float a_f)
{
    // A target exactly half a turn ahead therefore gives -pi, and the angle sets off in the
    // negative direction.
    if (a_f >= c_fPiTimeCurve)
        return a_f - c_fTwoPiTimeCurve;
    return a_f < -c_fPiTimeCurve ? a_f + c_fTwoPiTimeCurve : a_f;
}

float _qClampTimeCurve(float a_f, float a_fMin, float a_fMax) { return a_f < a_fMin ? a_fMin : (a_f > a_fMax ? a_fMax : a_f); }
} // namespace

// ---------------------------------------------------------------- time curve

bool qCTimeCurveKey::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    // Only the position carries the caller's name; the time follows it unnamed and is skipped if
    // the position fails.
    return m_v3Position.Serialize(a_roSerializer, a_szName) && a_roSerializer.Serialize(m_fTime, nullptr);
}

void qCTimeCurve::AddKey(float a_fTime, qCVec3 const& a_vPosition)
{
    qCTimeCurveKey& ro = m_vKeys.Add();
    ro.m_v3Position = a_vPosition;
    ro.m_fTime = a_fTime;
    // The length already includes the new key, so 1 means the first. Its position starts the box,
    // because extending the all-zero box would keep the origin inside the bounds.
    if (m_vKeys.GetLength() == 1)
        m_oWorldBBox = qCBox3(a_vPosition, a_vPosition);
    else
        m_oWorldBBox.Extend(a_vPosition);
}

void qCTimeCurve::MoveKey(unsigned int a_uIndex, qCVec3 const& a_vPosition, bool a_bRecalcBox)
{
    if (a_uIndex >= m_vKeys.GetLength())
        return;
    m_vKeys[a_uIndex].m_v3Position = a_vPosition;
    // The box is rebuilt from all keys because Extend can only grow it, and a moved key may have
    // been the one holding a side out. Without the rebuild, RecalcWorldBBox must run before the
    // box is relied on.
    if (a_bRecalcBox)
        RecalcWorldBBox();
}

void qCTimeCurve::RecalcWorldBBox()
{
    // This reset is what an empty curve ends up with; otherwise the first key overwrites it.
    m_oWorldBBox = qCBox3();
    for (unsigned int u = 0; u < m_vKeys.GetLength(); ++u)
    {
        qCVec3 const& rv = m_vKeys[u].m_v3Position;
        if (u == 0)
            m_oWorldBBox = qCBox3(rv, rv);
        else
            m_oWorldBBox.Extend(rv);
    }
}

bool qCTimeCurve::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCTimeCurveKey>>::Serialize(a_roSerializer, m_vKeys, a_szName);
    // Reading goes into a local vector, and the members change only after the whole read has
    // succeeded.
    qCTVector<qCTimeCurveKey> vRead;
    if (!qSTSerialize<qCTVector<qCTimeCurveKey>>::Serialize(a_roSerializer, vRead, a_szName))
        return false;
    m_vKeys = vRead;
    RecalcWorldBBox();
    return true;
}

// ---------------------------------------------------------------- scalars

float qSmoothFloat(float a_fCurrent, float a_fTarget, float a_fDeltaTime, float a_fSpeedUp, float a_fSpeedDown)
{
    // From 0 toward 10 at speed 50, a delta of 0.1 gives 5; a delta of 1 would give 50 and is cut
    // to 10.
    if (a_fTarget > a_fCurrent)
        return std::fmin(a_fTarget, a_fCurrent + a_fDeltaTime * a_fSpeedUp);
    if (a_fTarget < a_fCurrent)
        return std::fmax(a_fTarget, a_fCurrent - a_fDeltaTime * a_fSpeedDown);
    return a_fTarget;
}

float qCSmoothFloat::UpdateCurrentValue(float a_fDeltaTime)
{
    // No step leads away from NaN or an infinity: such a value would never clear.
    if (!std::isfinite(m_fCurrent))
        m_fCurrent = m_fTarget;
    else if (m_fCurrent != m_fTarget)
    {
        float const fStep = a_fDeltaTime * m_fSpeed;
        float const fDiff = m_fTarget - m_fCurrent;
        // The last step assigns the target itself instead of adding, so the two compare equal
        // afterwards and the value rests. At 8 with target 10 and a step of 4, the result is
        // exactly 10.
        if (fStep >= std::fabs(fDiff))
            m_fCurrent = m_fTarget;
        else
            m_fCurrent += fDiff >= 0.0f ? fStep : -fStep;
    }
    return m_fCurrent;
}

void qCSmoothFloatAccelDecelAlgo::SetMaxSpeed(float a_f)
{
    m_fMaxSpeed = a_f;
    if (m_fSpeed > a_f)
        m_fSpeed = a_f;
}

float qCSmoothFloatAccelDecelAlgo::Update(float a_fTarget, float a_fCurrent, float a_fDeltaTime)
{
    if (a_fCurrent == a_fTarget)
        return a_fCurrent;
    float const fDiff = a_fTarget - a_fCurrent;
    // The rate is picked by whether the target lies above or below, and is added with its own
    // sign. At speed 3 with a deceleration of -4, one second gives -1, so 5 moves to 4.
    m_fSpeed += (fDiff > 0.0f ? m_fAcceleration : m_fDeceleration) * a_fDeltaTime;
    m_fSpeed = _qClampTimeCurve(m_fSpeed, -m_fMaxSpeed, m_fMaxSpeed);
    float const fStep = m_fSpeed * a_fDeltaTime;
    // Landing on the target leaves m_fSpeed as it is, so the next move starts with that speed.
    return std::fabs(fDiff) < std::fabs(fStep) ? a_fTarget : a_fCurrent + fStep;
}

qCVec3 qCSmoothVec3SpeedAlgo::Update(qCVec3 const& a_vTarget, qCVec3 const& a_vCurrent, float a_fDeltaTime) const
{
    if (a_vCurrent == a_vTarget)
        return a_vCurrent;
    float const fStep = a_fDeltaTime * m_fSpeed;
    qCVec3 const vDiff = a_vTarget - a_vCurrent;
    float const fSquare = vDiff.GetSquareNorm();
    // Comparing squares puts off the root until it is needed, and a zero distance returns here,
    // before the division. For a difference of (3, 4, 0) and a step of 2, 4 is below 25, so the
    // difference is scaled by 2 / 5 to (1.2, 1.6, 0).
    if (fStep * fStep >= fSquare)
        return a_vTarget;
    return a_vCurrent + vDiff * (fStep / std::sqrt(fSquare));
}

// ---------------------------------------------------------------- angles

float qCAsymptoticAngle::UpdateCurrentAngle(float a_fDeltaTime)
{
    if (m_fCurrent == m_fTarget)
        return m_fCurrent;
    float const fDiff = _qWrapAbove(m_fTarget - m_fCurrent);
    float const k = a_fDeltaTime * m_fRate;
    // For k of 0 or more the fraction stays below 1, so a long frame cannot overshoot. From 3 to
    // -3 with k = 10, 10/11 of 0.283 is added, and 3.257 wraps to about -3.026.
    m_fCurrent = _qWrapAbove(m_fCurrent + fDiff * k / (k + 1.0f));
    return m_fCurrent;
}

float qCSmoothAngleSpeedAlgo::Update(float a_fTarget, float a_fCurrent, float a_fDeltaTime) const
{
    if (a_fCurrent == a_fTarget)
        return a_fCurrent;
    float const fDiff = _qWrapFrom(a_fTarget - a_fCurrent);
    // The wrapped difference is at most pi for angles in range, so a step of pi already arrives.
    // The limit also keeps the sum below within one turn of the range.
    float const fStep = _qClampTimeCurve(a_fDeltaTime * m_fAngularSpeed, -c_fPiTimeCurve, c_fPiTimeCurve);
    if (fStep >= std::fabs(fDiff))
        return a_fTarget;
    if (fDiff >= 0.0f)
    {
        float const f = a_fCurrent + fStep;
        // 3 plus a step of 0.2 gives 3.2, which wraps to about -3.083. Exactly pi is kept here,
        // unlike in _qWrapFrom.
        return f > c_fPiTimeCurve ? f - c_fTwoPiTimeCurve : f;
    }
    float const f = a_fCurrent - fStep;
    return f < -c_fPiTimeCurve ? f + c_fTwoPiTimeCurve : f;
}

float qCSmoothAngleAccelAlgo::Update(float a_fTarget, float a_fCurrent, float a_fDeltaTime)
{
    if (a_fCurrent == a_fTarget)
        return a_fCurrent;
    float const fDiff = _qWrapFrom(a_fTarget - a_fCurrent);
    float fAccel = m_fAngularAcceleration * a_fDeltaTime;
    // The speed change is turned to point at the target, whatever the sign of
    // m_fAngularAcceleration. With speed 0.5, a change of 0.5 and the target on the negative side,
    // the speed drops to 0 and the angle stays put for that update.
    if ((fAccel >= 0.0f) != (fDiff >= 0.0f))
        fAccel = -fAccel;
    float const fSpeed = _qClampTimeCurve(m_fAngularSpeed + fAccel, -m_fMaxAngularSpeed, m_fMaxAngularSpeed);
    float const fStep = a_fDeltaTime * fSpeed;
    if (std::fabs(fStep) >= std::fabs(fDiff))
    {
        m_fAngularSpeed = 0.0f;
        return a_fTarget;
    }
    // The new speed is stored only when the target was not reached; arrival has already returned
    // with the speed at 0.
    m_fAngularSpeed = fSpeed;
    return _qWrapFrom(a_fCurrent + fStep);
}

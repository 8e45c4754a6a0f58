// Smoothed-value steps.
#include "K/KBasic/CSmoothedValue.h"

#include <cmath>

namespace
{
using KSmooth::StepAngular;
using KSmooth::StepLinear;

// The speed moves towards the maximum by acceleration * dt, stopping on it.
float Accelerate(float a_fSpeed, float a_fMaxSpeed, float a_fAcceleration, float a_fDt)
{
    // StepLinear moves either way, so a speed above the maximum comes down at the same rate: speed
    // 4, maximum 1, acceleration 2 and dt 1 give 2.
    return StepLinear(a_fSpeed, a_fMaxSpeed, a_fAcceleration * a_fDt);
}
}  // namespace

float CSmoothedFloat32AcceleratedLinear::UpdateCurrentValue(float a_fDt)
{
    // An exact comparison works here because StepLinear returns the target itself on arrival.
    if (m_fCurrent != m_fTarget)
    {
        m_fSpeed = Accelerate(m_fSpeed, m_fMaxSpeed, m_fAcceleration, a_fDt);
        // The step uses the speed just updated: from rest with target 5, maximum 3, acceleration 2
        // and dt 1, the value goes to 2, then to 5 at speed 3.
        m_fCurrent = StepLinear(m_fCurrent, m_fTarget, m_fSpeed * a_fDt);
    }
    else if (m_fSpeed > 0.0f)
    {
        // Slowing starts on the update after arrival, since the arriving one took the branch
        // above.
        m_fSpeed -= m_fAcceleration * a_fDt;
        if (m_fSpeed < 0.0f)
        {
            m_fSpeed = 0.0f;
        }
    }
    return m_fCurrent;
}

float CSmoothedFloat32AcceleratedAngular::UpdateCurrentValue(float a_fDt)
{
    if (m_fCurrent != m_fTarget)
    {
        m_fSpeed = Accelerate(m_fSpeed, m_fMaxSpeed, m_fAcceleration, a_fDt);
        m_fCurrent = StepAngular(m_fCurrent, m_fTarget, m_fSpeed * a_fDt);
    }
    return m_fCurrent;
}

CVector3 CSmoothedCVector3AcceleratedLinear::UpdateCurrentVector(float a_fDt)
{
    if (m_vCurrent == m_vTarget)
    {
        return m_vCurrent;
    }
    m_fSpeed += m_fAcceleration * a_fDt;
    // The sign of the acceleration tells from which side the speed meets its limit: 5 with
    // acceleration -3 and limit 1 goes to 2, then to 1. With acceleration 0 the speed is not
    // limited.
    if (m_fAcceleration > 0.0f ? m_fSpeed > m_fMaxSpeed : m_fAcceleration < 0.0f && m_fSpeed < m_fMaxSpeed)
    {
        m_fSpeed = m_fMaxSpeed;
    }
    LwV3d vDir;
    LwV3dSub(&vDir, &m_vTarget, &m_vCurrent);
    if (std::isnan(vDir.x) || std::isnan(vDir.y) || std::isnan(vDir.z))
    {
        m_vCurrent = m_vTarget;  // a NaN current would never come back
        return m_vCurrent;
    }
    float fDist = LwV3dLength(&vDir);
    // Guards the division; the direction is then left unscaled.
    if (fDist != 0.0f)
    {
        LwV3dScale(&vDir, &vDir, 1.0f / fDist);
    }
    float fStep = m_fSpeed * a_fDt;
    if (fStep > fDist)
    {
        m_vCurrent = m_vTarget;
    }
    else
    {
        LwV3dIncrementScaled(&m_vCurrent, &vDir, fStep);
    }
    return m_vCurrent;
}

void CSmoothedCColorLinear::SetCurrentColor(CColor a_Color)
{
    m_Current = a_Color;
    // The floats must follow the bytes, because Step moves on from the floats.
    m_afCurrent[0] = a_Color.r;
    m_afCurrent[1] = a_Color.g;
    m_afCurrent[2] = a_Color.b;
    m_afCurrent[3] = a_Color.a;
}

CColor CSmoothedCColorLinear::Step(float a_fStep)
{
    float const afTarget[4] = {float(m_Target.r), float(m_Target.g), float(m_Target.b), float(m_Target.a)};
    float afWay[4];
    float fLength2 = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        afWay[i] = afTarget[i] - m_afCurrent[i];
        fLength2 += afWay[i] * afWay[i];
    }
    // The second test covers a step of 0 on the target, which would otherwise divide 0 by 0 below.
    if (a_fStep * a_fStep > fLength2 || fLength2 <= 0.0f)
    {
        SetCurrentColor(m_Target);
        return m_Current;
    }
    float const fScale = a_fStep / std::sqrt(fLength2);
    for (int i = 0; i < 4; ++i)
    {
        // Fractions stay in the floats, so steps too small to change a byte still add up.
        m_afCurrent[i] += afWay[i] * fScale;
    }
    // Truncated, and kept within a byte against rounding past either end.
    auto Byte = [](float a_f) { return uint8_t(a_f <= 0.0f ? 0.0f : (a_f >= 255.0f ? 255.0f : a_f)); };
    m_Current = CColor{Byte(m_afCurrent[0]), Byte(m_afCurrent[1]), Byte(m_afCurrent[2]), Byte(m_afCurrent[3])};
    return m_Current;
}

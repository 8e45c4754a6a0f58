// Values that move towards a target at a bounded speed, optionally with an
// acceleration, advanced by one step of dt seconds per update. Angular kinds
// hold radians in [0, 2pi) and take the shorter way round.
#pragma once

#include <cmath>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"

// The steps every kind takes, inline: heroes and cameras take several a frame.
namespace KSmooth
{
// a_fStep (at least 0) towards the target, stopping on it.
inline float StepLinear(float a_fCurrent, float a_fTarget, float a_fStep)
{
    if (std::isnan(a_fCurrent))
    {
        return a_fTarget;  // no step would ever bring it back
    }
    if (a_fCurrent < a_fTarget)
    {
        return a_fCurrent + a_fStep >= a_fTarget ? a_fTarget : a_fCurrent + a_fStep;
    }
    return a_fCurrent - a_fStep <= a_fTarget ? a_fTarget : a_fCurrent - a_fStep;
}

// a_fStep the shorter way round towards the target, stopping on it; both in [0, 2pi).
inline float StepAngular(float a_fCurrent, float a_fTarget, float a_fStep)
{
    constexpr float c_fPi = 3.1415927f;
    constexpr float c_fTwoPi = 6.2831855f;
    if (std::isnan(a_fCurrent))
    {
        return a_fTarget;
    }
    float d = a_fTarget - a_fCurrent;
    if (d < 0.0f)
    {
        d += c_fTwoPi;
    }
    if (d <= c_fPi)
    {
        if (a_fStep > d)
        {
            return a_fTarget;
        }
        a_fCurrent += a_fStep;
        return a_fCurrent >= c_fTwoPi ? a_fCurrent - c_fTwoPi : a_fCurrent;
    }
    if (a_fStep > c_fTwoPi - d)
    {
        return a_fTarget;
    }
    a_fCurrent -= a_fStep;
    return a_fCurrent < 0.0f ? a_fCurrent + c_fTwoPi : a_fCurrent;
}
}  // namespace KSmooth

struct CSmoothedFloat32Linear
{
    float m_fTarget = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fCurrent = 0.0f;

    float UpdateCurrentValue(float a_fDt)
    {
        if (m_fCurrent != m_fTarget)
        {
            m_fCurrent = KSmooth::StepLinear(m_fCurrent, m_fTarget, m_fSpeed * a_fDt);
        }
        return m_fCurrent;
    }
};

struct CSmoothedFloat32Angular
{
    float m_fTarget = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fCurrent = 0.0f;

    float UpdateCurrentValue(float a_fDt)
    {
        if (m_fCurrent != m_fTarget)
        {
            m_fCurrent = KSmooth::StepAngular(m_fCurrent, m_fTarget, m_fSpeed * a_fDt);
        }
        return m_fCurrent;
    }
};

struct CSmoothedFloat32AcceleratedLinear
{
    float m_fTarget = 0.0f;
    float m_fMaxSpeed = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fCurrent = 0.0f;

    float UpdateCurrentValue(float a_fDt);  // at the target the speed decays to 0
};

struct CSmoothedFloat32AcceleratedAngular
{
    float m_fTarget = 0.0f;
    float m_fMaxSpeed = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fCurrent = 0.0f;

    float UpdateCurrentValue(float a_fDt);  // at the target the speed is kept
};

struct CSmoothedCVector3AcceleratedLinear
{
    CVector3 m_vTarget;
    CVector3 m_vCurrent;
    float m_fMaxSpeed = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fAcceleration = 0.0f;

    CVector3 UpdateCurrentVector(float a_fDt);
};

// A colour moving towards its target, its channels held as floats (0 to 255)
// and given out truncated. A step of s colour units goes straight along the
// way left, or lands on the target when s is longer than that way.
struct CSmoothedCColorLinear
{
    CColor m_Target;
    CColor m_Current;
    float m_fRate = 0.0f;
    float m_afCurrent[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // r, g, b, a

    void SetCurrentColor(CColor a_Color);  // the channels from its bytes
    CColor Step(float a_fStep);            // the current colour afterwards
};

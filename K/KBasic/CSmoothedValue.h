// Values that move towards a target at a bounded speed, optionally with an
// acceleration, advanced by one step of dt seconds per update. Angular kinds
// hold radians in [0, 2pi) and take the shorter way round.
#pragma once

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"

struct CSmoothedFloat32Linear
{
    float m_fTarget = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fCurrent = 0.0f;

    float UpdateCurrentValue(float a_fDt);
};

struct CSmoothedFloat32Angular
{
    float m_fTarget = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fCurrent = 0.0f;

    float UpdateCurrentValue(float a_fDt);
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

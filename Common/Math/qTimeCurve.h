// Time curves and smoothing: a time-stamped list of 3D positions with its
// bounds, and small stateful helpers that move a value toward a target over
// frames (at a speed, with acceleration, or asymptotically; angles along the
// shorter arc, kept in [-pi, pi]). The frame delta in seconds is an argument
// of every update and never stored. None of these is reflected.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qBox3.h"

class qISerializer;

struct qCTimeCurveKey
{
    qCVec3 m_v3Position;
    float m_fTime = 0.0f;                               // seconds

    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // position, then time
};

// Keys in insertion order (not sorted by time); the box bounds them, except
// after a MoveKey without recalculation. Without keys the box is all zero.
class qCTimeCurve
{
public:
    qCBox3 m_oWorldBBox;
    qCTVector<qCTimeCurveKey> m_vKeys;

    void AddKey(float a_fTime, qCVec3 const& a_vPosition);
    // An index past the last key changes nothing.
    void MoveKey(unsigned int a_uIndex, qCVec3 const& a_vPosition, bool a_bRecalcBox);
    void RecalcWorldBBox();
    // The keys in the vector form; the box is rebuilt after a load. A failed
    // load leaves the curve as it was.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
};

// The new value: toward the target at speedUp (upward) or speedDown, never past it.
float qSmoothFloat(float a_fCurrent, float a_fTarget, float a_fDeltaTime, float a_fSpeedUp, float a_fSpeedDown);

// A value moving to its target at a constant speed (units per second).
struct qCSmoothFloat
{
    float m_fTarget = 0.0f;
    float m_fCurrent = 0.0f;
    float m_fSpeed = 0.0f;

    float UpdateCurrentValue(float a_fDeltaTime);       // the new current value
};

// A value moving to its target with acceleration toward it and deceleration
// away (signed), under a maximum speed; the speed is kept between updates.
class qCSmoothFloatAccelDecelAlgo
{
public:
    qCSmoothFloatAccelDecelAlgo(float a_fAcceleration, float a_fDeceleration, float a_fMaxSpeed)
        : m_fAcceleration(a_fAcceleration), m_fDeceleration(a_fDeceleration), m_fMaxSpeed(a_fMaxSpeed)
    {
    }
    void SetAcceleration(float a_f) { m_fAcceleration = a_f; }
    void SetDeceleration(float a_f) { m_fDeceleration = a_f; }
    void SetMaxSpeed(float a_f);                        // lowers a larger current speed (a negative one stays)
    float GetSpeed() const { return m_fSpeed; }
    float Update(float a_fTarget, float a_fCurrent, float a_fDeltaTime);

private:
    float m_fAcceleration;
    float m_fDeceleration;
    float m_fMaxSpeed;
    float m_fSpeed = 0.0f;
};

// A point moving to its target at a constant speed.
struct qCSmoothVec3SpeedAlgo
{
    float m_fSpeed = 0.0f;

    qCVec3 Update(qCVec3 const& a_vTarget, qCVec3 const& a_vCurrent, float a_fDeltaTime) const;
};

// An angle that removes the fraction k / (k + 1) of what remains each update
// (k = delta time x rate): it never reaches the target in finite time.
struct qCAsymptoticAngle
{
    float m_fTarget = 0.0f;
    float m_fCurrent = 0.0f;
    float m_fRate = 0.0f;                               // per second

    float UpdateCurrentAngle(float a_fDeltaTime);
};

// An angle moving to its target at a constant angular speed.
struct qCSmoothAngleSpeedAlgo
{
    float m_fAngularSpeed = 0.0f;                       // radians per second

    float Update(float a_fTarget, float a_fCurrent, float a_fDeltaTime) const;
};

// An angle moving to its target with an angular acceleration toward it; the
// speed is kept between updates and reset to 0 on arrival.
struct qCSmoothAngleAccelAlgo
{
    float m_fAngularAcceleration = 0.0f;
    float m_fMaxAngularSpeed = 0.0f;
    float m_fAngularSpeed = 0.0f;

    float Update(float a_fTarget, float a_fCurrent, float a_fDeltaTime);
};

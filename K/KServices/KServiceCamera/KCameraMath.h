// Vector arithmetic of the camera service and its tracks, in line: the
// per-frame pipeline runs a few hundred of these. Normalising a zero vector
// leaves it zero, which every caller relies on for "no direction".
#pragma once

#include <cmath>

#include "K/KBasic/CVector3.h"

namespace KCam
{
inline CVector3 Add(CVector3 const& a, CVector3 const& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline CVector3 Sub(CVector3 const& a, CVector3 const& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline CVector3 Scale(CVector3 const& a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}
inline CVector3 AddScaled(CVector3 const& a, CVector3 const& b, float f)  // a + b f
{
    return {a.x + b.x * f, a.y + b.y * f, a.z + b.z * f};
}
inline float Dot(CVector3 const& a, CVector3 const& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline CVector3 Cross(CVector3 const& a, CVector3 const& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(CVector3 const& a)
{
    return std::sqrt(Dot(a, a));
}
inline float LengthXZ(CVector3 const& a)
{
    return std::sqrt(a.x * a.x + a.z * a.z);
}
inline CVector3 Normalized(CVector3 const& a)
{
    float const f = Length(a);
    return f > 0.0f ? Scale(a, 1.0f / f) : a;
}
inline CVector3 NormalizedXZ(CVector3 const& a)  // the horizontal part, normalised; y is 0
{
    float const f = LengthXZ(a);
    return f > 0.0f ? CVector3{a.x / f, 0.0f, a.z / f} : CVector3{a.x, 0.0f, a.z};
}

// cos 1 degree: closer than this to the vertical, the previous right axis guides the basis.
inline constexpr float c_fLookAtVerticalLimit = 0.9998477f;
inline constexpr float c_fDegToRad = 0.01745329f;
inline constexpr float c_fRadToDeg = 57.29578f;

// The look-at basis from the position towards the target: only the sign and
// length of up.y count. A target on the position changes nothing; looking
// straight up or down keeps the previous right axis.
inline void LookAt(CVector3 const& a_vPosition, CVector3 const& a_vTarget, CVector3 const& a_vUp, CVector3& a_rvX,
                   CVector3& a_rvY, CVector3& a_rvZ)
{
    CVector3 const d = Sub(a_vTarget, a_vPosition);
    float const fLength = Length(d);
    if (fLength == 0.0f)
    {
        return;
    }
    CVector3 const z = Scale(d, 1.0f / fLength);
    CVector3 const u = Normalized(CVector3{0.0f, a_vUp.y, 0.0f});
    if (std::fabs(Dot(u, z)) < c_fLookAtVerticalLimit)
    {
        a_rvX = Normalized(Cross(u, z));
        a_rvY = Cross(z, a_rvX);
    }
    else
    {
        a_rvY = Normalized(Cross(z, a_rvX));
        a_rvX = Cross(a_rvY, z);
    }
    a_rvZ = z;
}
}  // namespace KCam

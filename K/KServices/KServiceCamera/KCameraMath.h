// Vector arithmetic of the camera service and its tracks, in line: the
// per-frame pipeline runs a few hundred of these. The plain operations are
// the shared ones of KVector3Ops.h.
#pragma once

#include <cmath>

#include "K/KBasic/CVector3.h"
#include "K/KBasic/KVector3Ops.h"

namespace KCam
{
using KVec::Add;
using KVec::AddScaled;
using KVec::Cross;
using KVec::Dot;
using KVec::Length;
using KVec::Scale;
using KVec::Sub;

inline float LengthXZ(CVector3 const& a)
{
    return std::sqrt(a.x * a.x + a.z * a.z);
}
using KVec::Normalized;
inline CVector3 NormalizedXZ(CVector3 const& a)  // the horizontal part, normalised; y is 0
{
    float const f = LengthXZ(a);
    return f > 0.0f ? CVector3{a.x / f, 0.0f, a.z / f} : CVector3{a.x, 0.0f, a.z};
}

// A distance along a looped path, in [0, length): 0 for a length that is not
// positive or a distance or length that is not finite. Adding or taking the
// length away until in range would never end on those.
inline float WrapOnLoop(float a_fDistance, float a_fLength)
{
    if (!(a_fLength > 0.0f) || !std::isfinite(a_fLength) || !std::isfinite(a_fDistance))
    {
        return 0.0f;
    }
    float fWrapped = std::fmod(a_fDistance, a_fLength);
    if (fWrapped < 0.0f)
    {
        fWrapped += a_fLength;
    }
    return fWrapped < a_fLength ? fWrapped : 0.0f;  // a tiny negative rounds up to the length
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

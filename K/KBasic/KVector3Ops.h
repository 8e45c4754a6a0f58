// Vector arithmetic in line, for the services that build frames and paths by
// hand (CVector3 has no operators). Normalising a zero vector leaves it zero,
// which callers rely on for "no direction".
#pragma once

#include <cmath>

#include "K/KBasic/CVector3.h"

namespace KVec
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
inline CVector3 Normalized(CVector3 const& a)
{
    float const f = Length(a);
    return f > 0.0f ? Scale(a, 1.0f / f) : a;
}
}  // namespace KVec

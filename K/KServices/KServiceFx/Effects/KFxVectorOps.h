// Vector sums, scales and products of the effects that build their frames by hand.
#pragma once

#include <cmath>

#include "K/KBasic/CVector3.h"

inline CVector3 FxAdd(CVector3 const& a_A, CVector3 const& a_B)
{
    return {a_A.x + a_B.x, a_A.y + a_B.y, a_A.z + a_B.z};
}

inline CVector3 FxSub(CVector3 const& a_A, CVector3 const& a_B)
{
    return {a_A.x - a_B.x, a_A.y - a_B.y, a_A.z - a_B.z};
}

inline CVector3 FxScaled(CVector3 const& a_A, float a_f)
{
    return {a_A.x * a_f, a_A.y * a_f, a_A.z * a_f};
}

inline CVector3 FxCross(CVector3 const& a_A, CVector3 const& a_B)
{
    return {a_A.y * a_B.z - a_A.z * a_B.y, a_A.z * a_B.x - a_A.x * a_B.z, a_A.x * a_B.y - a_A.y * a_B.x};
}

inline float FxDot(CVector3 const& a_A, CVector3 const& a_B)
{
    return a_A.x * a_B.x + a_A.y * a_B.y + a_A.z * a_B.z;
}

// The unit vector along a_v, a_v itself when it has no length; its length in a_rfLength.
inline CVector3 FxUnit(CVector3 const& a_v, float& a_rfLength)
{
    a_rfLength = std::sqrt(FxDot(a_v, a_v));
    return a_rfLength > 0.0f ? FxScaled(a_v, 1.0f / a_rfLength) : a_v;
}

inline float FxDistance(CVector3 const& a_A, CVector3 const& a_B)
{
    CVector3 const v = FxSub(a_B, a_A);
    return std::sqrt(FxDot(v, v));
}

// The effects' own vector helpers over the shared operations of KVector3Ops.h.
#pragma once

#include <cmath>

#include "K/KBasic/KVector3Ops.h"

// The unit vector along a_v, a_v itself when it has no length; its length in a_rfLength.
inline CVector3 FxUnit(CVector3 const& a_v, float& a_rfLength)
{
    a_rfLength = KVec::Length(a_v);
    return a_rfLength > 0.0f ? KVec::Scale(a_v, 1.0f / a_rfLength) : a_v;
}

inline float FxDistance(CVector3 const& a_A, CVector3 const& a_B)
{
    return KVec::Length(KVec::Sub(a_B, a_A));
}

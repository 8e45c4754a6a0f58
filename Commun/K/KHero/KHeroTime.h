// The frame time and total the hero's dynamics read from the game time.
#pragma once

#include <cmath>

#include "K/KCore/IKTime.h"

// 0 without time or when the delta is not a usable number: the dynamics then move nothing.
inline float KHeroFrameTime(IKTime* a_pTime)
{
    float const f = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    return f > 0.0f && std::isfinite(f) ? f : 0.0f;
}

inline float KHeroTotalTime(IKTime* a_pTime)
{
    return a_pTime ? a_pTime->GetTotal(IKTime::eGame) : 0.0f;
}

inline constexpr float c_fHeroRadiansPerDegree = 3.14159265358979f / 180.0f;

// qCFloatInterval: a float range picked from at random or mapped to 0..1.
#pragma once

#include "Common/Math/qVec2.h"

class qCFloatInterval
{
public:
    qDECLARE_CLASS(qCFloatInterval, qCNullClass, 81692256)
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    float m_fMin = 0.0f;
    float m_fMax = 0.0f;

    constexpr qCFloatInterval() = default;
    constexpr qCFloatInterval(float a_fMin, float a_fMax) : m_fMin(a_fMin), m_fMax(a_fMax) {}

    constexpr bool operator==(qCFloatInterval const&) const = default;

    // One of 1000 evenly spaced values from the minimum up to, not including,
    // the maximum, drawn from the C library's rand() (not the engine's qCRandom).
    float GetRandom() const;
    // (v - min) / (max - min) clamped to [0, 1].
    float CalcClampedLerp(float a_fValue) const;
};

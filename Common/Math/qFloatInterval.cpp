// The float interval's draws and mapping.
#include "Common/Math/qFloatInterval.h"

#include <cstdlib>

float qCFloatInterval::GetRandom() const
{
    // The draw tops out at 999, so an interval of 2 to 4 yields 2 up to 3.998 in steps of 0.002.
    return m_fMin + static_cast<float>(std::rand() % 1000) * 0.001f * (m_fMax - m_fMin);
}

float qCFloatInterval::CalcClampedLerp(float a_fValue) const
{
    float const fT = (a_fValue - m_fMin) / (m_fMax - m_fMin);
    if (fT <= 0.0f)
        return 0.0f;
    if (fT > 1.0f)
        return 1.0f;
    return fT;
}

// Spherical and cylindrical coordinates and their conversions to vectors.
#include "Common/Math/qSpherical.h"

#include "Common/Kernel/qRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fPiSpherical = 3.1415927f;
constexpr float c_fTwoPiSpherical = 6.2831855f;
constexpr float c_fHalfPi = 1.5707964f;
} // namespace

// A longitude of 7 becomes about 0.717 and -7 becomes about -0.717, while a latitude of 2 is held
// at 1.5707964.
qCSpherical::qCSpherical(float a_fLongitude, float a_fLatitude, float a_fRadius)
    : m_fLongitude(std::fmod(a_fLongitude, c_fTwoPiSpherical)), m_fLatitude(std::clamp(a_fLatitude, -c_fHalfPi, c_fHalfPi)),
      m_fRadius(a_fRadius)
{
}

void qCSpherical::Set(qCVec3 const& a_v)
{
    float const fRadius = a_v.GetNorm();
    // A vector this short has no usable direction, and the division by the radius further down
    // would fail at zero.
    if (fRadius < 1e-6f)
    {
        *this = Null;
        return;
    }
    // The arctangent covers a quarter turn only, so the signs of x and z select the offset: (x, z)
    // = (1, -1) gives pi - pi/4, (-1, -1) gives pi + pi/4 and (-1, 1) gives 2 pi - pi/4.
    float const x = a_v.m_fX, z = a_v.m_fZ;
    if (z > 0.0f)
        m_fLongitude = x > 0.0f ? std::atan(x / z) : c_fTwoPiSpherical - std::atan(-x / z);
    else if (z < 0.0f)
        m_fLongitude = x > 0.0f ? c_fPiSpherical - std::atan(-x / z) : std::atan(x / z) + c_fPiSpherical;
    else
        m_fLongitude = x > 0.0f ? c_fHalfPi : x < 0.0f ? 4.712389f : 0.0f;
    m_fLatitude = std::asin(a_v.m_fY / fRadius);
    m_fRadius = fRadius;
}

void qCSpherical::RandomizeOnSphere(qCRandom& a_rRandom)
{
    m_fLongitude = a_rRandom.GetFloat(0.0f, 1.0f) * c_fTwoPiSpherical;
    // Spreads the draw over -1 to 1; squaring then keeps the sign apart, so u = -0.5 yields a
    // latitude of -pi/4.
    float const u = 2.0f * a_rRandom.GetFloat(0.0f, 1.0f) - 1.0f;
    m_fLatitude = u >= 0.0f ? c_fPiSpherical * u * u : -c_fPiSpherical * u * u;
    m_fRadius = 1.0f;
}

void qCSpherical::RandomizeOnSphere(qCRandom& a_rRandom, float a_fMaxRadius)
{
    // The first call sets the radius to 1 and must come first, or it would overwrite the drawn
    // one.
    RandomizeOnSphere(a_rRandom);
    m_fRadius = a_rRandom.GetFloat(0.0f, 1.0f) * a_fMaxRadius;
}

void qCVec3::Set(qCSpherical const& a_s)
{
    // Angles of zero point along +Z, and a longitude of pi/2 along +X.
    float const fCosLatitude = std::cos(a_s.m_fLatitude);
    *this = {std::sin(a_s.m_fLongitude) * fCosLatitude * a_s.m_fRadius, std::sin(a_s.m_fLatitude) * a_s.m_fRadius,
             std::cos(a_s.m_fLongitude) * fCosLatitude * a_s.m_fRadius};
}

void qCVec3::Set(qCCylindrical const& a_c)
{
    *this = {std::sin(a_c.m_fLongitude) * a_c.m_fRadius, a_c.m_fHeight, std::cos(a_c.m_fLongitude) * a_c.m_fRadius};
}

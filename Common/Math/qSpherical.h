// Spherical and cylindrical coordinates of orbiting cameras and random
// directions. Longitude is measured in the XZ plane from +Z towards +X; the
// spherical latitude is the elevation towards +Y.
#pragma once

#include "Common/Math/qVec3.h"

class qCRandom;

class qCSpherical
{
public:
    qDECLARE_CLASS(qCSpherical, qCNullClass, 1882845)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    float m_fLongitude = 0.0f;          // radians
    float m_fLatitude = 0.0f;           // radians
    float m_fRadius = 0.0f;             // metres

    static const qCSpherical Null;

    constexpr qCSpherical() = default;
    // The longitude keeps its sign modulo 2 pi; the latitude is clamped to the poles.
    qCSpherical(float a_fLongitude, float a_fLatitude, float a_fRadius);

    constexpr bool operator==(qCSpherical const&) const = default;

    // Longitude in [0, 2 pi]; x = 0 in front (z > 0) gives 2 pi, not 0.
    void Set(qCVec3 const& a_v);
    // Two draws of the generator (three with a radius): latitude +-pi u^2, so
    // directions gather near the equator; the radius is 1 or r * a_fMaxRadius.
    void RandomizeOnSphere(qCRandom& a_rRandom);
    void RandomizeOnSphere(qCRandom& a_rRandom, float a_fMaxRadius);
};

class qCCylindrical
{
public:
    qDECLARE_CLASS(qCCylindrical, qCNullClass, 1882851)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    float m_fLongitude = 0.0f;          // radians
    float m_fHeight = 0.0f;             // metres, along Y
    float m_fRadius = 0.0f;             // metres

    static const qCCylindrical Null;

    constexpr qCCylindrical() = default;
    constexpr qCCylindrical(float a_fLongitude, float a_fHeight, float a_fRadius)
        : m_fLongitude(a_fLongitude), m_fHeight(a_fHeight), m_fRadius(a_fRadius)
    {
    }

    constexpr bool operator==(qCCylindrical const&) const = default;
};

inline constexpr qCSpherical qCSpherical::Null{};
inline constexpr qCCylindrical qCCylindrical::Null{};

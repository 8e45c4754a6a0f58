// The game engine's vectors. CVector3 is the scene library's LwV3d with the
// engine's queries on top, so a vector goes to the library as it is. Angle
// queries answer radians in [0, 2pi); the horizontal plane is x-z.
#pragma once

#include "SceneLib/src/plcore/LwVector.h"

struct CVector2
{
    float x = 0.0f;
    float y = 0.0f;
};

struct CVector3 : LwV3d
{
    constexpr CVector3() : LwV3d{0.0f, 0.0f, 0.0f} {}
    constexpr CVector3(float a_fX, float a_fY, float a_fZ) : LwV3d{a_fX, a_fY, a_fZ} {}
    constexpr CVector3(LwV3d const& a_v) : LwV3d(a_v) {}

    bool operator==(CVector3 const& a_v) const { return x == a_v.x && y == a_v.y && z == a_v.z; }

    // Box test on each axis first (x, z, y), then the sphere; the three-argument
    // forms take the squared distance already computed.
    bool GetProximityTo(CVector3 const& a_vOther, float a_fDistance) const;
    bool GetProximityTo(CVector3 const& a_vOther, float a_fDistance, float a_fSquaredDistance) const;
    bool Get2DProximityTo(CVector3 const& a_vOther, float a_fDistance) const;
    bool Get2DProximityTo(CVector3 const& a_vOther, float a_fDistance, float a_fSquaredDistance) const;

    void NormalizedCrossProduct(CVector3 const& a_vA, CVector3 const& a_vB);  // zero stays zero

    float GetAngleAroundXAxis() const;      // plane (y, z), from +y towards +z
    float GetAngleAroundYAxis() const;      // plane (x, z), from +x towards +z
    float GetAngleAroundYAxisFromZ() const; // plane (z, x), from +z towards +x
    float GetAngleAroundZAxis() const;      // plane (x, y), from +x towards +y
};
static_assert(sizeof(CVector3) == sizeof(LwV3d), "a vector is the library's vector");

inline constexpr CVector3 g_nullVector{0.0f, 0.0f, 0.0f};
inline constexpr CVector3 g_unitXVector{1.0f, 0.0f, 0.0f};
inline constexpr CVector3 g_unitYVector{0.0f, 1.0f, 0.0f};
inline constexpr CVector3 g_unitZVector{0.0f, 0.0f, 1.0f};
inline constexpr CVector3 g_unitAllVector{1.0f, 1.0f, 1.0f};
inline constexpr CVector3 g_NegUnitXVector{-1.0f, 0.0f, 0.0f};
inline constexpr CVector3 g_NegUnitYVector{0.0f, -1.0f, 0.0f};
inline constexpr CVector3 g_NegUnitZVector{0.0f, 0.0f, -1.0f};
inline constexpr CVector2 g_unitXVector2{1.0f, 0.0f};
inline constexpr CVector2 g_unitYVector2{0.0f, 1.0f};
inline constexpr CVector2 g_unitAllVector2{1.0f, 1.0f};
inline constexpr CVector2 g_nullVector2{0.0f, 0.0f};
inline constexpr CVector2 g_NegUnitXVector2{-1.0f, 0.0f};
inline constexpr CVector2 g_NegUnitYVector2{0.0f, -1.0f};

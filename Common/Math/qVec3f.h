// qCVec3f: a three-component vector in the first three lanes of a 16-byte
// aligned block of four floats, for code that works on whole registers. No
// operation reads the fourth lane; the constants keep it 0 (or the extreme
// float for MinFloat and MaxFloat).
#pragma once

#include "Common/Math/qVec3.h"
#include "Common/Simd/qSimd.h"

class alignas(16) qCVec3f
{
public:
    qDECLARE_CLASS(qCVec3f, qCNullClass, 1882843)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    // "m_fX", "m_fY", "m_fZ"; the fourth lane is not stored.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f, m_fW = 0.0f;

    // Taken from the kernel's lane tables: Null is entry 0 of the zero-one
    // masks, UnitX 1, UnitY 2, UnitZ 4, UnitAll 7.
    static const qCVec3f Null, UnitX, UnitY, UnitZ, UnitAll, MinFloat, MaxFloat;

    constexpr qCVec3f() = default;
    constexpr qCVec3f(float a_fX, float a_fY, float a_fZ) : m_fX(a_fX), m_fY(a_fY), m_fZ(a_fZ) {}
    constexpr explicit qCVec3f(qSoftSimd::qC4Float const& a_v) : m_fX(a_v.x), m_fY(a_v.y), m_fZ(a_v.z), m_fW(a_v.w) {}

    constexpr bool operator==(qCVec3f const& a_v) const   // three lanes
    {
        return m_fX == a_v.m_fX && m_fY == a_v.m_fY && m_fZ == a_v.m_fZ;
    }

    // Lane accessors of the reflected properties.
    float _GetX() const { return m_fX; }
    float _GetY() const { return m_fY; }
    float _GetZ() const { return m_fZ; }
    void _SetX(float a_f) { m_fX = a_f; }
    void _SetY(float a_f) { m_fY = a_f; }
    void _SetZ(float a_f) { m_fZ = a_f; }

    qCVec2 GetXY() const { return {m_fX, m_fY}; }
    qCVec2 GetXZ() const { return {m_fX, m_fZ}; }
    void SetXZ(qCVec2 const& a_v) { m_fX = a_v.m_fX; m_fZ = a_v.m_fY; }  // as qCVec3::SetXZ: y kept

    void Format(qCTString<char>& a_rsOut) const;    // the qCVec3 form, "[x|y|z]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

static_assert(sizeof(qCVec3f) == 16 && alignof(qCVec3f) == 16);

inline constexpr qCVec3f qCVec3f::Null{c_Simdf4MaskZeroOne[0]};
inline constexpr qCVec3f qCVec3f::UnitX{c_Simdf4MaskZeroOne[1]};
inline constexpr qCVec3f qCVec3f::UnitY{c_Simdf4MaskZeroOne[2]};
inline constexpr qCVec3f qCVec3f::UnitZ{c_Simdf4MaskZeroOne[4]};
inline constexpr qCVec3f qCVec3f::UnitAll{c_Simdf4MaskZeroOne[7]};
inline constexpr qCVec3f qCVec3f::MinFloat{c_Simdf4FloatMin};
inline constexpr qCVec3f qCVec3f::MaxFloat{c_Simdf4FloatMax};

template <> struct qSTStringFormat<qCVec3f> : qSTMemberStringFormat<qCVec3f> {};

// qCVec4: four floats for shader constants, laid out like a colour so that the
// two are interchangeable (AsColor views the same storage).
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"

#include <cstddef>

class qCVec4
{
public:
    qDECLARE_CLASS(qCVec4, qCNullClass, 41876522)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f, m_fW = 0.0f;

    static const qCVec4 Null, UnitAll;

    constexpr qCVec4() = default;
    constexpr qCVec4(float a_fX, float a_fY, float a_fZ, float a_fW) : m_fX(a_fX), m_fY(a_fY), m_fZ(a_fZ), m_fW(a_fW) {}
    constexpr explicit qCVec4(qCColor const& a_c) : m_fX(a_c.m_fR), m_fY(a_c.m_fG), m_fZ(a_c.m_fB), m_fW(a_c.m_fA) {}

    constexpr bool operator==(qCVec4 const&) const = default;

    qCColor& AsColor() { return *reinterpret_cast<qCColor*>(this); }
    qCColor const& AsColor() const { return *reinterpret_cast<qCColor const*>(this); }

    void Format(qCTString<char>& a_rsOut) const;    // appends "[x|y|z|w]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

// AsColor relies on the two types having the same four floats in the same places.
static_assert(sizeof(qCVec4) == sizeof(qCColor) && alignof(qCVec4) == alignof(qCColor));
static_assert(offsetof(qCColor, m_fA) == offsetof(qCVec4, m_fW));

inline constexpr qCVec4 qCVec4::Null{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr qCVec4 qCVec4::UnitAll{1.0f, 1.0f, 1.0f, 1.0f};

template <> struct qSTStringFormat<qCVec4> : qSTMemberStringFormat<qCVec4> {};

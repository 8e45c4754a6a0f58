// Rectangles of screen areas: a top-left corner and a size, y growing
// downwards. A rectangle is empty only when both sizes are 0; (0, 5) is not.
// The integer forms wrap on overflow like the integers they hold.
#pragma once

#include "Common/Math/qInt2.h"

class qCFloatRect;

class qCIntRect
{
public:
    qDECLARE_CLASS(qCIntRect, qCNullClass, 1882837)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    // A "typeof" debug comment, then the top left and the size as four ints.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCInt2 m_i2TopLeft;
    qCInt2 m_i2Size;

    static const qCIntRect Null;

    constexpr qCIntRect() = default;
    constexpr qCIntRect(int32_t a_iX, int32_t a_iY, int32_t a_iWidth, int32_t a_iHeight)
        : m_i2TopLeft(a_iX, a_iY), m_i2Size(a_iWidth, a_iHeight)
    {
    }
    explicit qCIntRect(qCFloatRect const& a_r);    // truncated towards zero

    constexpr bool operator==(qCIntRect const&) const = default;
    bool IsEmpty() const { return m_i2Size.m_iX == 0 && m_i2Size.m_iY == 0; }

    // Computed in float, truncated towards zero.
    static qCIntRect Lerp(qCIntRect const& a_a, qCIntRect const& a_b, float a_fT);
    // False with this untouched when either is empty; false with this zeroed
    // when they do not meet; touching rectangles meet with a zero size.
    bool ComputeIntersection(qCIntRect const& a_a, qCIntRect const& a_b);
    void ComputeUnion(qCIntRect const& a_a, qCIntRect const& a_b);     // an empty one's position does not count
    void Expand(int32_t a_iD);
    void Expand(int32_t a_iDx, int32_t a_iDy);
    // The old right and bottom edges are not kept when the corner moves.
    void Extend(qCInt2 const& a_p);
    void Extend(qCIntRect const& a_r);                                 // may shrink the rectangle

    void Format(qCTString<char>& a_rsOut) const;    // appends "[[x,y]|[w,h]]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

class qCUIntRect
{
public:
    qDECLARE_CLASS(qCUIntRect, qCNullClass, 188846)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    // A "typeof" debug comment, then four ints (the bit patterns of the unsigned values).
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCUInt2 m_u2TopLeft;
    qCUInt2 m_u2Size;

    constexpr qCUIntRect() = default;
    constexpr qCUIntRect(uint32_t a_uX, uint32_t a_uY, uint32_t a_uWidth, uint32_t a_uHeight)
        : m_u2TopLeft(a_uX, a_uY), m_u2Size(a_uWidth, a_uHeight)
    {
    }
    explicit qCUIntRect(qCFloatRect const& a_r);   // through the signed conversion

    constexpr bool operator==(qCUIntRect const&) const = default;
    bool IsEmpty() const { return m_u2Size.m_uX == 0 && m_u2Size.m_uY == 0; }

    // The values read as signed, computed in float, truncated towards zero.
    static qCUIntRect Lerp(qCUIntRect const& a_a, qCUIntRect const& a_b, float a_fT);
    // As qCIntRect's, with unsigned comparisons and sums.
    bool ComputeIntersection(qCUIntRect const& a_a, qCUIntRect const& a_b);
    void ComputeUnion(qCUIntRect const& a_a, qCUIntRect const& a_b);
    void Expand(uint32_t a_uD);
    void Expand(uint32_t a_uDx, uint32_t a_uDy);
    void Extend(qCUInt2 const& a_p);
    void Extend(qCUIntRect const& a_r);

    void Format(qCTString<char>& a_rsOut) const;    // appends "[[x,y]|[w,h]]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

class qCFloatRect
{
public:
    qDECLARE_CLASS(qCFloatRect, qCNullClass, 213480901)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    // A "typeof" debug comment, then the top left and the size as four floats.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCVec2 m_v2TopLeft;
    qCVec2 m_v2Size;

    static const qCFloatRect Null, Unit;

    constexpr qCFloatRect() = default;
    constexpr qCFloatRect(float a_fX, float a_fY, float a_fWidth, float a_fHeight)
        : m_v2TopLeft(a_fX, a_fY), m_v2Size(a_fWidth, a_fHeight)
    {
    }

    constexpr bool operator==(qCFloatRect const&) const = default;
    bool IsEmpty() const { return m_v2Size.m_fX == 0.0f && m_v2Size.m_fY == 0.0f; }

    qCVec2 GetBottomRight() const { return m_v2TopLeft + m_v2Size; }
    void Ui_SetBootomRight(qCVec2 const& a_v) { m_v2Size = a_v - m_v2TopLeft; }  // the top left stays

    static qCFloatRect Lerp(qCFloatRect const& a_a, qCFloatRect const& a_b, float a_fT);
    bool ComputeIntersection(qCFloatRect const& a_a, qCFloatRect const& a_b);
    void ComputeUnion(qCFloatRect const& a_a, qCFloatRect const& a_b);
    void Expand(float a_fD);
    void Expand(float a_fDx, float a_fDy);
};

inline constexpr qCIntRect qCIntRect::Null{};
inline constexpr qCFloatRect qCFloatRect::Null{};
inline constexpr qCFloatRect qCFloatRect::Unit{0.0f, 0.0f, 1.0f, 1.0f};

template <> struct qSTStringFormat<qCIntRect> : qSTMemberStringFormat<qCIntRect> {};
template <> struct qSTStringFormat<qCUIntRect> : qSTMemberStringFormat<qCUIntRect> {};

// Integer pairs and rectangles: conversions, interpolation, intersection and
// union, and the text forms. The three rectangles share one algorithm over
// their element type, so signed, unsigned and float rectangles differ only in
// how they compare and add.
#include "Common/Math/qRect.h"

#include <cstdint>
#include <type_traits>

namespace
{
// Declared without a body, so formatting into a string of any character type other than the two
// below fails to compile.
template <class T> struct _qSTextRect;
template <> struct _qSTextRect<char>
{
    static constexpr char const* c_szPair = "[{0},{1}]";
    // Each placeholder takes a whole pair, first the corner and then the size, not a single
    // number.
    static constexpr char const* c_szRect = "[{0}|{1}]";
};
template <> struct _qSTextRect<wchar_t>
{
    static constexpr wchar_t const* c_szPair = L"[{0},{1}]";
    static constexpr wchar_t const* c_szRect = L"[{0}|{1}]";
};

// Signed sums wrap like the unsigned ones instead of overflowing.
template <class T> T _qAdd(T a_a, T a_b)
{
    // Overflow of signed integers is undefined in C++, so the sum is made in uint32_t and cast
    // back: 2147483647 + 1 becomes -2147483648. Unsigned and float values take the plain branch.
    if constexpr (std::is_same_v<T, int32_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(a_a) + static_cast<uint32_t>(a_b));
    else
        return a_a + a_b;
}
template <class T> T _qSub(T a_a, T a_b)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(a_a) - static_cast<uint32_t>(a_b));
    else
        return a_a - a_b;
}
// On a tie, or when a float comparison involves NaN, _qMin and _qMax both return the first
// argument.
template <class T> T _qMin(T a_a, T a_b) { return a_b < a_a ? a_b : a_a; }
template <class T> T _qMax(T a_a, T a_b) { return a_a < a_b ? a_b : a_a; }

// A rectangle as four values of one type.
template <class T> struct _qSRect
{
    T x, y, w, h;

    // Empty means that both sizes are zero. A rectangle of width 0 and height 5 is not empty and
    // still takes part in intersections and unions.
    bool IsEmpty() const { return w == T(0) && h == T(0); }
};

// _qFrom and _qTo are the only places that know the member names of the three rectangle types; the
// overload chosen here also fixes the element type T of the templates below.
_qSRect<int32_t> _qFrom(qCIntRect const& a_r) { return {a_r.m_i2TopLeft.m_iX, a_r.m_i2TopLeft.m_iY, a_r.m_i2Size.m_iX, a_r.m_i2Size.m_iY}; }
_qSRect<uint32_t> _qFrom(qCUIntRect const& a_r) { return {a_r.m_u2TopLeft.m_uX, a_r.m_u2TopLeft.m_uY, a_r.m_u2Size.m_uX, a_r.m_u2Size.m_uY}; }
_qSRect<float> _qFrom(qCFloatRect const& a_r) { return {a_r.m_v2TopLeft.m_fX, a_r.m_v2TopLeft.m_fY, a_r.m_v2Size.m_fX, a_r.m_v2Size.m_fY}; }
void _qTo(_qSRect<int32_t> const& a_r, qCIntRect& a_rOut) { a_rOut = qCIntRect(a_r.x, a_r.y, a_r.w, a_r.h); }
void _qTo(_qSRect<uint32_t> const& a_r, qCUIntRect& a_rOut) { a_rOut = qCUIntRect(a_r.x, a_r.y, a_r.w, a_r.h); }
void _qTo(_qSRect<float> const& a_r, qCFloatRect& a_rOut) { a_rOut = qCFloatRect(a_r.x, a_r.y, a_r.w, a_r.h); }

template <class R> bool _qComputeIntersection(R& a_rThis, R const& a_ra, R const& a_rb)
{
    // Both inputs are copied before anything is written, so a_rThis may be the same object as
    // either of them.
    auto const a = _qFrom(a_ra), b = _qFrom(a_rb);
    // An empty input returns false and leaves a_rThis as it was, whereas disjoint rectangles below
    // return false and set it to zero.
    if (a.IsEmpty() || b.IsEmpty())
        return false;
    typedef decltype(a.x) T;
    // Works on edges instead of sizes: x 0, w 10 and x 4, w 10 give left 4 and right min(10, 14) =
    // 10, so the width is 6.
    T const left = _qMax(a.x, b.x), right = _qMin(_qAdd(a.x, a.w), _qAdd(b.x, b.w));
    T const top = _qMax(a.y, b.y), bottom = _qMin(_qAdd(a.y, a.h), _qAdd(b.y, b.h));
    // The comparison is strict, so rectangles that merely touch count as intersecting, with a size
    // of zero on that axis. It must come before the subtraction, which for unsigned values would
    // wrap to a huge size.
    if (right < left || bottom < top)
    {
        _qTo(_qSRect<T>{T(0), T(0), T(0), T(0)}, a_rThis);
        return false;
    }
    _qTo(_qSRect<T>{left, top, _qSub(right, left), _qSub(bottom, top)}, a_rThis);
    return true;
}

template <class R> void _qComputeUnion(R& a_rThis, R const& a_ra, R const& a_rb)
{
    auto const a = _qFrom(a_ra), b = _qFrom(a_rb);
    // An empty rectangle adds nothing, not even its position; otherwise an empty one at (0, 0)
    // would stretch the union to the origin. When both are empty the result is a_rb.
    if (a.IsEmpty())
    {
        a_rThis = a_rb;
        return;
    }
    if (b.IsEmpty())
    {
        a_rThis = a_ra;
        return;
    }
    typedef decltype(a.x) T;
    T const left = _qMin(a.x, b.x), top = _qMin(a.y, b.y);
    // For x 2, w 3 and x 10, w 5 the left edge is 2 and the right edge max(5, 15) = 15, so the
    // width is 13, gap included.
    T const right = _qMax(_qAdd(a.x, a.w), _qAdd(b.x, b.w)), bottom = _qMax(_qAdd(a.y, a.h), _qAdd(b.y, b.h));
    _qTo(_qSRect<T>{left, top, _qSub(right, left), _qSub(bottom, top)}, a_rThis);
}

template <class R, class T> void _qExpand(R& a_rThis, T a_dx, T a_dy)
{
    auto r = _qFrom(a_rThis);
    r.x = _qSub(r.x, a_dx);
    r.y = _qSub(r.y, a_dy);
    // The size grows by twice the distance because the corner has already moved out by one: x 10,
    // w 20 expanded by 3 becomes x 7, w 26. A negative distance shrinks a signed or float
    // rectangle in the same way.
    r.w = _qAdd(r.w, _qAdd(a_dx, a_dx));
    r.h = _qAdd(r.h, _qAdd(a_dy, a_dy));
    _qTo(r, a_rThis);
}

// Grows the rectangle to take in [x, x + w] x [y, y + h]; its own right and
// bottom edges stay where they were unless the other reaches further.
template <class R, class T> void _qExtend(R& a_rThis, T a_x, T a_y, T a_w, T a_h)
{
    auto r = _qFrom(a_rThis);
    // The far edges must be taken before x and y move, since w and h are measured from the old
    // corner. With x 5, w 5 and a point at 2, right stays 10, x becomes 2 and w becomes 8. Unlike
    // the union, an empty rectangle still counts with its position.
    T const right = _qMax(_qAdd(r.x, r.w), _qAdd(a_x, a_w)), bottom = _qMax(_qAdd(r.y, r.h), _qAdd(a_y, a_h));
    r.x = _qMin(r.x, a_x);
    r.y = _qMin(r.y, a_y);
    r.w = _qSub(right, r.x);
    r.h = _qSub(bottom, r.y);
    _qTo(r, a_rThis);
}

// The four members of rectangles read as signed, interpolated in float and
// truncated towards zero.
template <class R> R _qLerpSigned(R const& a_ra, R const& a_rb, float a_fT)
{
    auto const a = _qFrom(a_ra), b = _qFrom(a_rb);
    typedef decltype(a.x) T;
    auto const lerp = [a_fT](T a_a, T a_b)
    {
        // Unsigned members pass through int32_t first, so 4294967295 counts as -1: halfway between
        // it and 3 lies 1. a_fT is not clamped.
        float const f = static_cast<float>(static_cast<int32_t>(a_a)) * (1.0f - a_fT) +
                        static_cast<float>(static_cast<int32_t>(a_b)) * a_fT;
        // Goes through int32_t because converting a negative float straight to an unsigned type is
        // undefined. 12.5 becomes 12 and -2.5 becomes -2.
        return static_cast<T>(static_cast<int32_t>(f));
    };
    R out;
    _qTo(_qSRect<T>{lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.w, b.w), lerp(a.h, b.h)}, out);
    return out;
}

template <class T, class P> void _qFormatPair(P const& a_p, qCTString<T>& a_rsOut)
{
    // The pairs name their members differently, so the branch must be chosen at compile time; the
    // discarded one would not compile for the other type.
    if constexpr (std::is_same_v<P, qCInt2>)
        qStringBlindFormat(a_rsOut, _qSTextRect<T>::c_szPair, a_p.m_iX, a_p.m_iY);
    else
        qStringBlindFormat(a_rsOut, _qSTextRect<T>::c_szPair, a_p.m_uX, a_p.m_uY);
}
} // namespace

qCUInt2 qCUInt2::Lerp(qCUInt2 const& a_a, qCUInt2 const& a_b, float a_fT)
{
    // Reads the values as unsigned, unlike _qLerpSigned, which the unsigned rectangle uses: here
    // 4294967295 is a large number, not -1.
    auto const lerp = [a_fT](uint32_t a_uA, uint32_t a_uB)
    { return _Truncate(static_cast<float>(a_uA) * (1.0f - a_fT) + static_cast<float>(a_uB) * a_fT); };
    return {lerp(a_a.m_uX, a_b.m_uX), lerp(a_a.m_uY, a_b.m_uY)};
}

void qCInt2::Format(qCTString<char>& a_rsOut) const { _qFormatPair(*this, a_rsOut); }
void qCInt2::Format(qCTString<wchar_t>& a_rsOut) const { _qFormatPair(*this, a_rsOut); }
void qCUInt2::Format(qCTString<char>& a_rsOut) const { _qFormatPair(*this, a_rsOut); }
void qCUInt2::Format(qCTString<wchar_t>& a_rsOut) const { _qFormatPair(*this, a_rsOut); }

qCIntRect::qCIntRect(qCFloatRect const& a_r) : m_i2TopLeft(a_r.m_v2TopLeft), m_i2Size(a_r.m_v2Size) {}
qCIntRect qCIntRect::Lerp(qCIntRect const& a_a, qCIntRect const& a_b, float a_fT) { return _qLerpSigned(a_a, a_b, a_fT); }
bool qCIntRect::ComputeIntersection(qCIntRect const& a_a, qCIntRect const& a_b) { return _qComputeIntersection(*this, a_a, a_b); }
void qCIntRect::ComputeUnion(qCIntRect const& a_a, qCIntRect const& a_b) { _qComputeUnion(*this, a_a, a_b); }
void qCIntRect::Expand(int32_t a_iD) { _qExpand(*this, a_iD, a_iD); }
void qCIntRect::Expand(int32_t a_iDx, int32_t a_iDy) { _qExpand(*this, a_iDx, a_iDy); }
// A point is a rectangle of size zero, so the right and bottom edges can reach the point itself.
void qCIntRect::Extend(qCInt2 const& a_p) { _qExtend(*this, a_p.m_iX, a_p.m_iY, 0, 0); }
void qCIntRect::Extend(qCIntRect const& a_r)
{
    _qExtend(*this, a_r.m_i2TopLeft.m_iX, a_r.m_i2TopLeft.m_iY, a_r.m_i2Size.m_iX, a_r.m_i2Size.m_iY);
}
void qCIntRect::Format(qCTString<char>& a_rsOut) const
{
    qStringBlindFormat(a_rsOut, _qSTextRect<char>::c_szRect, m_i2TopLeft, m_i2Size);
}
void qCIntRect::Format(qCTString<wchar_t>& a_rsOut) const
{
    qStringBlindFormat(a_rsOut, _qSTextRect<wchar_t>::c_szRect, m_i2TopLeft, m_i2Size);
}

qCUIntRect::qCUIntRect(qCFloatRect const& a_r)
    : m_u2TopLeft(qCInt2(a_r.m_v2TopLeft)), m_u2Size(qCInt2(a_r.m_v2Size))
{
}
qCUIntRect qCUIntRect::Lerp(qCUIntRect const& a_a, qCUIntRect const& a_b, float a_fT) { return _qLerpSigned(a_a, a_b, a_fT); }
bool qCUIntRect::ComputeIntersection(qCUIntRect const& a_a, qCUIntRect const& a_b)
{
    return _qComputeIntersection(*this, a_a, a_b);
}
void qCUIntRect::ComputeUnion(qCUIntRect const& a_a, qCUIntRect const& a_b) { _qComputeUnion(*this, a_a, a_b); }
void qCUIntRect::Expand(uint32_t a_uD) { _qExpand(*this, a_uD, a_uD); }
void qCUIntRect::Expand(uint32_t a_uDx, uint32_t a_uDy) { _qExpand(*this, a_uDx, a_uDy); }
// The zeros must be unsigned: _qExtend deduces one type T from all four arguments, and a plain 0
// would not compile.
void qCUIntRect::Extend(qCUInt2 const& a_p) { _qExtend(*this, a_p.m_uX, a_p.m_uY, 0u, 0u); }
void qCUIntRect::Extend(qCUIntRect const& a_r)
{
    _qExtend(*this, a_r.m_u2TopLeft.m_uX, a_r.m_u2TopLeft.m_uY, a_r.m_u2Size.m_uX, a_r.m_u2Size.m_uY);
}
void qCUIntRect::Format(qCTString<char>& a_rsOut) const
{
    qStringBlindFormat(a_rsOut, _qSTextRect<char>::c_szRect, m_u2TopLeft, m_u2Size);
}
void qCUIntRect::Format(qCTString<wchar_t>& a_rsOut) const
{
    qStringBlindFormat(a_rsOut, _qSTextRect<wchar_t>::c_szRect, m_u2TopLeft, m_u2Size);
}

qCFloatRect qCFloatRect::Lerp(qCFloatRect const& a_a, qCFloatRect const& a_b, float a_fT)
{
    // Computed in float throughout, without the truncation of the integer rectangles; a_fT outside
    // 0 to 1 extrapolates.
    float const u = 1.0f - a_fT;
    return {a_a.m_v2TopLeft.m_fX * u + a_b.m_v2TopLeft.m_fX * a_fT, a_a.m_v2TopLeft.m_fY * u + a_b.m_v2TopLeft.m_fY * a_fT,
            a_a.m_v2Size.m_fX * u + a_b.m_v2Size.m_fX * a_fT, a_a.m_v2Size.m_fY * u + a_b.m_v2Size.m_fY * a_fT};
}
bool qCFloatRect::ComputeIntersection(qCFloatRect const& a_a, qCFloatRect const& a_b)
{
    return _qComputeIntersection(*this, a_a, a_b);
}
void qCFloatRect::ComputeUnion(qCFloatRect const& a_a, qCFloatRect const& a_b) { _qComputeUnion(*this, a_a, a_b); }
void qCFloatRect::Expand(float a_fD) { _qExpand(*this, a_fD, a_fD); }
void qCFloatRect::Expand(float a_fDx, float a_fDy) { _qExpand(*this, a_fDx, a_fDy); }

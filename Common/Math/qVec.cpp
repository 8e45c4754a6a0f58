// The component queries and text forms of the vector types.
#include "Common/Math/qVec3f.h"
#include "Common/Math/qVec4.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace
{
// Normalises vectors with a fallback, picks their extreme components, copies signs and writes
// vectors as text. Text takes two routes: the three-component types go through one placeholder
// string chosen by character type, while the two- and four-component types append float by float
// from the address of their first member. The sign functions work on the raw bits of the floats,
// and the component queries use plain comparisons. No state is kept between calls.
template <class T> struct _qSVecText;
template <> struct _qSVecText<char>
{
    static constexpr char const* c_szVec3 = "[{0}|{1}|{2}]";
};
template <> struct _qSVecText<wchar_t>
{
    static constexpr wchar_t const* c_szVec3 = L"[{0}|{1}|{2}]";
};

// "[" then the floats separated by "|" then "]", each float in the kernel's
// default float form.
template <class T> void _qAddFloats(qCTString<T>& a_rsOut, float const* a_af, unsigned int a_uCount)
{
    qCTTextTypeFormatParam<T> oDefault;
    a_rsOut._AddChar(static_cast<T>('['));
    for (unsigned int i = 0; i < a_uCount; ++i)
    {
        // The separator goes before each float but the first, so 1 and 2 give "[1|2]" without a
        // trailing bar; a count of 0 gives "[]".
        if (i)
            a_rsOut._AddChar(static_cast<T>('|'));
        qSTStringFormat<float>::Format(a_af[i], a_rsOut, oDefault);
    }
    a_rsOut._AddChar(static_cast<T>(']'));
}

// T is deduced from the output string and selects the narrow or wide placeholder text.
template <class T> void _qFormatVec3(float a_fX, float a_fY, float a_fZ, qCTString<T>& a_rsOut)
{
    qStringBlindFormat(a_rsOut, _qSVecText<T>::c_szVec3, a_fX, a_fY, a_fZ);
}

uint32_t _qSignBit(float a_f) { return std::bit_cast<uint32_t>(a_f) & 0x80000000u; }
// The magnitude's own sign is masked off first, so -2.5 with sign 0 gives 2.5. a_uSign may hold
// bit 31 only, as _qSignBit returns it; other bits would corrupt the value.
float _qWithSign(float a_fMagnitude, uint32_t a_uSign)
{
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a_fMagnitude) & 0x7FFFFFFFu) | a_uSign);
}
} // namespace

void qCVec2::SetFromXZ(qCVec3 const& a_v)
{
    m_fX = a_v.m_fX;
    m_fY = a_v.m_fZ;
}

bool qCVec2::EqualsXZ(qCVec3 const& a_v) const { return m_fX == a_v.m_fX && m_fY == a_v.m_fZ; }

// The address of m_fX is read as an array of two floats, so m_fY must stay directly behind it.
void qCVec2::Format(qCTString<char>& a_rsOut) const { _qAddFloats(a_rsOut, &m_fX, 2); }
void qCVec2::Format(qCTString<wchar_t>& a_rsOut) const { _qAddFloats(a_rsOut, &m_fX, 2); }

bool qCVec3::SelfNormalizeOr(qCVec3 const& a_vFallback)
{
    float const fSquare = GetSquareNorm();
    // A NaN square fails this comparison too and takes the fallback. The limit corresponds to a
    // length of about 0.0017.
    if (fSquare > c_fNormalizableSquareEpsilon)
    {
        if (fSquare <= FLT_MAX)
        {
            *this = *this / std::sqrt(fSquare);
            return true;
        }
        // The square overflowed: finite components are scaled down first (the
        // largest becomes 1); an infinite one has no direction to keep.
        float const fLargest = std::fmax(std::fabs(m_fX), std::fmax(std::fabs(m_fY), std::fabs(m_fZ)));
        if (fLargest <= FLT_MAX)
        {
            // With the largest component at 1 the square norm lies between 1 and 3 and cannot
            // overflow: (3e20, 0, 0) becomes (1, 0, 0).
            qCVec3 const vScaled = *this / fLargest;
            *this = vScaled / vScaled.GetNorm();
            return true;
        }
    }
    *this = a_vFallback;
    return false;
}

unsigned int qCVec3::GetMaxIndex() const
{
    // Strict comparisons settle ties: (1, 3, 3) gives 1, because 3 < 3 fails.
    if (m_fX < m_fY)
        return m_fY < m_fZ ? 2u : 1u;
    return m_fX < m_fZ ? 2u : 0u;
}

unsigned int qCVec3::GetMinIndex() const
{
    if (m_fX > m_fY)
        return m_fY > m_fZ ? 2u : 1u;
    return m_fX > m_fZ ? 2u : 0u;
}

float qCVec3::GetAbsMax() const
{
    // Absolute values decide, but the original component is returned: (-5, 3, 4) gives -5.
    float const fX = std::fabs(m_fX), fY = std::fabs(m_fY), fZ = std::fabs(m_fZ);
    if (fY > fX)
        return fZ > fY ? m_fZ : m_fY;
    return fZ > fX ? m_fZ : m_fX;
}

float qCVec3::GetAbsMin() const
{
    float const fX = std::fabs(m_fX), fY = std::fabs(m_fY), fZ = std::fabs(m_fZ);
    if (fX > fY)
        return fY > fZ ? m_fZ : m_fY;
    return fX > fZ ? m_fZ : m_fX;
}

// *this can serve as the magnitude because CopySign builds the whole result before assigning it.
void qCVec3::SelfCopySign(qCVec3 const& a_vSign) { CopySign(a_vSign, *this); }

void qCVec3::CopySign(qCVec3 const& a_vSign, qCVec3 const& a_vMagnitude)
{
    *this = {_qWithSign(a_vMagnitude.m_fX, _qSignBit(a_vSign.m_fX)), _qWithSign(a_vMagnitude.m_fY, _qSignBit(a_vSign.m_fY)),
             _qWithSign(a_vMagnitude.m_fZ, _qSignBit(a_vSign.m_fZ))};
}

void qCVec3::Format(qCTString<char>& a_rsOut) const { _qFormatVec3(m_fX, m_fY, m_fZ, a_rsOut); }
void qCVec3::Format(qCTString<wchar_t>& a_rsOut) const { _qFormatVec3(m_fX, m_fY, m_fZ, a_rsOut); }
void qCVec3f::Format(qCTString<char>& a_rsOut) const { _qFormatVec3(m_fX, m_fY, m_fZ, a_rsOut); }
void qCVec3f::Format(qCTString<wchar_t>& a_rsOut) const { _qFormatVec3(m_fX, m_fY, m_fZ, a_rsOut); }
// Needs m_fX to m_fW declared consecutively, as they are read as an array of four.
void qCVec4::Format(qCTString<char>& a_rsOut) const { _qAddFloats(a_rsOut, &m_fX, 4); }
void qCVec4::Format(qCTString<wchar_t>& a_rsOut) const { _qAddFloats(a_rsOut, &m_fX, 4); }

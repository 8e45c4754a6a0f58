// Normalisation, float markers, pointer tests and type names.
#include "Common/Kernel/qBaseUtils.h"

#include <cmath>
#include <cstring>
#include <cxxabi.h>

#include "Common/Kernel/qAssertion.h"

namespace
{
// Rounded values of 2/65535, 1/65535, 2/255 and 1/255. A full-scale product can land a hair off 1,
// which is why the conversions clamp their results.
constexpr float c_fTwoOver65535 = 3.0518044e-5f;
constexpr float c_fOneOver65535 = 1.5259022e-5f;
constexpr float c_fTwoOver255 = 0.007843138f;
constexpr float c_fOneOver255 = 0.003921569f;

float _qClampSigned(float a_f)
{
    return a_f < -1.0f ? -1.0f : (a_f > 1.0f ? 1.0f : a_f);
}

float _qAtMostOne(float a_f)
{
    return a_f > 1.0f ? 1.0f : a_f;
}

// Truncation toward zero; outside the 64-bit range the conversion would be
// undefined, so such values (and NaN) give 0.
int64_t _qTruncate(float a_f)
{
    float const fTruncated = std::trunc(a_f);
    // The comparison is negated so that NaN, for which it is false, also takes the zero path. The
    // limit lies just under 2^63, about 9.2233720e18, so the cast stays in range.
    if (!(std::fabs(fTruncated) < 9.2233715e18f))
        return 0;
    return static_cast<int64_t>(fTruncated);
}
} // namespace

unsigned short qUnsignedNormalizedToUInt16(float a_fValue)
{
    // The mask wraps instead of saturating: 2.0 gives 131070, whose low 16 bits are 65534.
    return static_cast<unsigned short>(_qTruncate(a_fValue * 65535.0f) & 0xFFFF);
}

unsigned char qUnsignedNormalizedToUInt8(float a_fValue)
{
    return static_cast<unsigned char>(_qTruncate(a_fValue * 255.0f) & 0xFF);
}

float qSignedNormalizedFromInt16(short a_iValue)
{
    // The sum is done in int, so shifting -32768..32767 to 0..65535 cannot overflow. Zero becomes
    // about 0.000015, not exactly 0.
    return _qClampSigned(static_cast<float>(a_iValue + 32768) * c_fTwoOver65535 - 1.0f);
}

float qSignedNormalizedFromUInt16(unsigned short a_uValue)
{
    return _qClampSigned(static_cast<float>(a_uValue) * c_fTwoOver65535 - 1.0f);
}

float qUnsignedNormalizedFromUInt16(unsigned short a_uValue)
{
    return _qAtMostOne(static_cast<float>(a_uValue) * c_fOneOver65535);
}

float qSignedNormalizedFromUInt8(unsigned char a_uValue)
{
    return _qClampSigned(static_cast<float>(a_uValue) * c_fTwoOver255 - 1.0f);
}

float qSignedNormalizedFromInt8(signed char a_iValue)
{
    // Without an offset 0 stays exactly 0, while -128 gives about -1.004 and needs the clamp.
    return _qClampSigned(static_cast<float>(a_iValue) * c_fTwoOver255);
}

float qUnsignedNormalizedFromUInt8(unsigned char a_uValue)
{
    return _qAtMostOne(static_cast<float>(a_uValue) * c_fOneOver255);
}

void qInvalidateFloat(float& a_rfValue)
{
    uint32_t const uBits = 0x7F800002u;
    std::memcpy(&a_rfValue, &uBits, sizeof(uBits));
}

bool qIsFloatNaN(float const& a_rfValue)
{
    uint32_t uBits;
    std::memcpy(&uBits, &a_rfValue, sizeof(uBits));
    // Masking off the sign leaves infinity equal to 0x7F800000; a larger pattern has mantissa bits
    // set and is a NaN.
    return (uBits & 0x7FFFFFFFu) > 0x7F800000u;
}

bool __qIsSpecialAddress(void const* a_p)
{
    uintptr_t const u = reinterpret_cast<uintptr_t>(a_p);
    return u < 128 || u == ~uintptr_t(0) || u == 0xFEEEFEEEu;
}

void __qGetNullRef()
{
    qAssertion::_Fatal("__qGetNullRef", "a reference to a missing object was asked for", __LINE__);
}

tForceUsePf g_pfForceUse = nullptr;

int _qForceUse(void const* a_p)
{
    return g_pfForceUse ? g_pfForceUse(a_p) : 0;
}

char const* qRtti::GetTypeIdentifier(std::type_info const& a_roType)
{
    return a_roType.name();
}

char* qRtti::GetTypeName(std::type_info const& a_roType)
{
    int iStatus = 0;
    // Given a null buffer, the demangler allocates the name with malloc, hence the caller's free.
    char* const sz = abi::__cxa_demangle(a_roType.name(), nullptr, nullptr, &iStatus);
    return iStatus == 0 ? sz : nullptr;
}

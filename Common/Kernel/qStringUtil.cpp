// Zero-terminated text helpers and number parsers (char and wchar_t forms).
// Case folding goes through the C library's one-character mappings; bytes are
// handed to them as unsigned values so the high half of a byte text is safe.
#include "Common/Kernel/qStringUtil.h"

#include "Common/Kernel/qString.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace
{
// Implements text search, copying, character mapping and number parsing for char and wchar_t
// alike. Small overload pairs hide the C library's separate byte and wide functions, so one
// template can hold the logic for both, and most public functions below just forward to these
// templates. The parsers report success through a_bOk and accept text behind the number, so
// "12abc" reads as 12. The integer parsers return 0 on failure, which only a_bOk tells apart from
// a parsed 0. Case mapping follows the current C locale.
inline int _qLower(char a_c) { return std::tolower(static_cast<unsigned char>(a_c)); }
inline wint_t _qLower(wchar_t a_c) { return std::towlower(static_cast<wint_t>(a_c)); }
inline int _qUpper(char a_c) { return std::toupper(static_cast<unsigned char>(a_c)); }
inline wint_t _qUpper(wchar_t a_c) { return std::towupper(static_cast<wint_t>(a_c)); }

// Copies up to a_uCount characters and then writes a terminator, so the destination needs room for
// a_uCount + 1. With 3, "abcdef" becomes "abc" and four characters are written. Unlike strncpy it
// does not pad a short text with zeros.
template <typename T> void _qNCpy(T* a_szDst, const T* a_szSrc, unsigned int a_uCount)
{
    unsigned int i = 0;
    for (; i < a_uCount && a_szSrc[i] != 0; ++i)
        a_szDst[i] = a_szSrc[i];
    a_szDst[i] = 0;
}

template <typename T> const T* _qIChr(const T* a_sz, T a_c)
{
    const auto cLow = _qLower(a_c);
    for (;; ++a_sz)
    {
        // Compared before the end test, so searching for 0 finds the terminator and does not
        // return null.
        if (_qLower(*a_sz) == cLow)
            return a_sz;
        if (*a_sz == 0)
            return nullptr;
    }
}

// Case-insensitive comparison of at most a_uCount characters of a_szFind at a_sz;
// a_uCount 0 compares all of a_szFind.
template <typename T> bool _qIMatchAt(const T* a_sz, const T* a_szFind, unsigned int a_uCount)
{
    for (unsigned int i = 0; a_uCount == 0 || i < a_uCount; ++i)
    {
        // Comes before the count is used up when a_szFind is shorter than a_uCount: its end counts
        // as a full match.
        if (a_szFind[i] == 0)
            return true;
        if (_qUpper(a_sz[i]) != _qUpper(a_szFind[i]))
            return false; // also stops at a_sz's terminator, a_szFind[i] being non-zero
    }
    return true;
}

// An empty searched text gives null, where strstr would return the start. With a_uCount 2,
// searching "abz" in "xABc" compares only "ab" and finds position 1.
template <typename T> const T* _qNIStr(const T* a_sz, const T* a_szFind, unsigned int a_uCount)
{
    if (*a_szFind == 0)
        return nullptr;
    for (; *a_sz != 0; ++a_sz)
        if (_qIMatchAt(a_sz, a_szFind, a_uCount))
            return a_sz;
    return nullptr;
}

inline const char* _qSkipBlanks(const char* a_sz)
{
    while (*a_sz == ' ' || *a_sz == '\t')
        ++a_sz;
    return a_sz;
}
inline const wchar_t* _qSkipBlanks(const wchar_t* a_sz)
{
    while (*a_sz == L' ' || *a_sz == L'\t')
        ++a_sz;
    return a_sz;
}

inline long _qToLong(const char* a_sz, char** a_pEnd) { return std::strtol(a_sz, a_pEnd, 10); }
inline long _qToLong(const wchar_t* a_sz, wchar_t** a_pEnd) { return std::wcstol(a_sz, a_pEnd, 10); }
inline unsigned long long _qToULL(const char* a_sz, char** a_pEnd) { return std::strtoull(a_sz, a_pEnd, 10); }
inline unsigned long long _qToULL(const wchar_t* a_sz, wchar_t** a_pEnd) { return std::wcstoull(a_sz, a_pEnd, 10); }
inline long long _qToLL(const char* a_sz, char** a_pEnd) { return std::strtoll(a_sz, a_pEnd, 10); }
inline long long _qToLL(const wchar_t* a_sz, wchar_t** a_pEnd) { return std::wcstoll(a_sz, a_pEnd, 10); }
inline float _qToFloat(const char* a_sz, char** a_pEnd) { return std::strtof(a_sz, a_pEnd); }
inline float _qToFloat(const wchar_t* a_sz, wchar_t** a_pEnd) { return std::wcstof(a_sz, a_pEnd); }

template <typename T> int32_t _qStrToInt(const T* a_sz, bool& a_bOk)
{
    T* pEnd = nullptr;
    const long lValue = _qToLong(a_sz, &pEnd);
    // No digits leave pEnd at the start. Where long is wider than 32 bits, 2147483648 is read in
    // full and then refused by the range test.
    a_bOk = pEnd != a_sz && lValue >= INT32_MIN && lValue <= INT32_MAX;
    return a_bOk ? static_cast<int32_t>(lValue) : 0;
}

// Unsigned parsers refuse a minus sign themselves: strtoul would negate it.
template <typename T> uint64_t _qStrToUnsigned(const T* a_sz, uint64_t a_uMax, bool& a_bOk)
{
    a_bOk = false;
    if (*_qSkipBlanks(a_sz) == '-')
        return 0;
    T* pEnd = nullptr;
    // The C library sets errno on overflow but never clears it on success, so an older error would
    // otherwise be taken for this one.
    errno = 0;
    const unsigned long long uValue = _qToULL(a_sz, &pEnd);
    // a_uMax lets one template serve both widths: 4294967296 passes for 64 bits and fails for 32.
    if (errno != 0 || pEnd == a_sz || uValue > a_uMax)
        return 0;
    a_bOk = true;
    return uValue;
}

template <typename T> int64_t _qStrToInt64(const T* a_sz, bool& a_bOk)
{
    T* pEnd = nullptr;
    errno = 0;
    const long long lValue = _qToLL(a_sz, &pEnd);
    // On overflow strtoll returns the nearest limit, which is also a valid input; only errno tells
    // the two apart.
    a_bOk = errno == 0 && pEnd != a_sz;
    return a_bOk ? lValue : 0;
}

template <typename T> float _qStrToFloat(const T* a_sz, bool& a_bOk)
{
    T* pEnd = nullptr;
    const float fValue = _qToFloat(a_sz, &pEnd);
    // Refuses overflow such as "1e99" and a written "inf" alike. The value is returned even then,
    // so a caller that ignores a_bOk gets the infinity.
    a_bOk = pEnd != a_sz && !std::isinf(fValue);
    return fValue;
}
} // namespace

void qStrNCpy(char* a_szDst, const char* a_szSrc, unsigned int a_uCount) { _qNCpy(a_szDst, a_szSrc, a_uCount); }
void qStrNCpy(wchar_t* a_szDst, const wchar_t* a_szSrc, unsigned int a_uCount) { _qNCpy(a_szDst, a_szSrc, a_uCount); }
const char* qStrIChr(const char* a_sz, char a_c) { return _qIChr(a_sz, a_c); }
const wchar_t* qStrIChr(const wchar_t* a_sz, wchar_t a_c) { return _qIChr(a_sz, a_c); }
// The count 0 makes the comparison use all of a_szFind.
const char* qStrIStr(const char* a_sz, const char* a_szFind) { return _qNIStr(a_sz, a_szFind, 0); }
const wchar_t* qStrIStr(const wchar_t* a_sz, const wchar_t* a_szFind) { return _qNIStr(a_sz, a_szFind, 0); }
// A caller's a_uCount of 0 does not mean an empty comparison: it also compares all of a_szFind.
const char* qStrNIStr(const char* a_sz, const char* a_szFind, unsigned int a_uCount) { return _qNIStr(a_sz, a_szFind, a_uCount); }
const wchar_t* qStrNIStr(const wchar_t* a_sz, const wchar_t* a_szFind, unsigned int a_uCount)
{
    return _qNIStr(a_sz, a_szFind, a_uCount);
}

// Answers where the suffix starts inside a_sz, or null; the comparison is case-sensitive. An empty
// suffix gives the address of the terminator.
const char* qStrEndsWith(const char* a_sz, const char* a_szSuffix)
{
    const size_t uLength = std::strlen(a_sz);
    const size_t uSuffix = std::strlen(a_szSuffix);
    // Without this test the subtraction below would wrap and pStart would lie outside the text.
    if (uLength < uSuffix)
        return nullptr;
    const char* pStart = a_sz + (uLength - uSuffix);
    return std::strcmp(pStart, a_szSuffix) == 0 ? pStart : nullptr;
}

// Multiplies by 33 and adds each byte, wrapping at 32 bits: "ab" gives 97 * 33 + 98 = 3299, and an
// empty text gives 0. Going through signed char keeps keys with high bytes the same on platforms
// where char is unsigned. Changing any step changes every key.
uint32_t qStrHashKey(const char* a_sz)
{
    uint32_t uHash = 0;
    for (; *a_sz != 0; ++a_sz)
        uHash = uHash * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*a_sz)));
    return uHash;
}

char qChrWideToAscii(wchar_t a_c) { return static_cast<char>(static_cast<uint32_t>(a_c) & 0xFFu); }
// The cast prevents sign extension: byte 0xE9 gives 233 and not a huge value.
unsigned int qChrAsciiToWide(char a_c) { return static_cast<unsigned char>(a_c); }

char qChrUnicodeToAscii(uint32_t a_c, char a_cFallback)
{
    // Control characters, 0x00 to 0x1F and 0x7F to 0x9F, get the fallback, as does everything
    // above 0x17F.
    if ((a_c >= 0x20 && a_c <= 0x7E) || (a_c >= 0xA0 && a_c <= 0x17F))
        return static_cast<char>(a_c & 0xFFu);
    return a_cFallback;
}

// Covers the ASCII double quote, apostrophe and backtick, the double angle quotes, the curly and
// low quotes U+2018 to U+201F and the single angle quotes.
bool qChrIsQuote(uint32_t a_c)
{
    return a_c == 0x22 || a_c == 0x27 || a_c == 0x60 || a_c == 0xAB || a_c == 0xBB || (a_c >= 0x2018 && a_c <= 0x201F) ||
           a_c == 0x2039 || a_c == 0x203A;
}

const qCTStr<char>& qBoolToString(bool a_b) { return a_b ? c_sTrue : c_sFalse; }

// The call uses up a_Args; the caller still has to end the list and must not read from it again.
int qStrScanArgs(const char* a_sz, const char* a_szFormat, va_list a_Args) { return std::vsscanf(a_sz, a_szFormat, a_Args); }
int qStrScanArgs(const wchar_t* a_sz, const wchar_t* a_szFormat, va_list a_Args)
{
    return std::vswscanf(a_sz, a_szFormat, a_Args);
}

int qStrScan(const char* a_sz, const char* a_szFormat, ...)
{
    va_list Args;
    va_start(Args, a_szFormat);
    // Answers the number of fields stored, or EOF when the input ends before the first one. The
    // pointers behind the format must match it in type and number.
    const int iResult = std::vsscanf(a_sz, a_szFormat, Args);
    va_end(Args);
    return iResult;
}

int qStrScan(const wchar_t* a_sz, const wchar_t* a_szFormat, ...)
{
    va_list Args;
    va_start(Args, a_szFormat);
    const int iResult = std::vswscanf(a_sz, a_szFormat, Args);
    va_end(Args);
    return iResult;
}

int32_t qStrToInt(const char* a_sz, bool& a_bOk) { return _qStrToInt(a_sz, a_bOk); }
int32_t qStrToInt(const wchar_t* a_sz, bool& a_bOk) { return _qStrToInt(a_sz, a_bOk); }
// The cast loses nothing, because larger values were already refused against UINT32_MAX.
uint32_t qStrToUInt(const char* a_sz, bool& a_bOk) { return static_cast<uint32_t>(_qStrToUnsigned(a_sz, UINT32_MAX, a_bOk)); }
uint32_t qStrToUInt(const wchar_t* a_sz, bool& a_bOk) { return static_cast<uint32_t>(_qStrToUnsigned(a_sz, UINT32_MAX, a_bOk)); }
uint64_t qStrToUInt64(const char* a_sz, bool& a_bOk) { return _qStrToUnsigned(a_sz, UINT64_MAX, a_bOk); }
uint64_t qStrToUInt64(const wchar_t* a_sz, bool& a_bOk) { return _qStrToUnsigned(a_sz, UINT64_MAX, a_bOk); }
int64_t qStrToInt64(const char* a_sz, bool& a_bOk) { return _qStrToInt64(a_sz, a_bOk); }
int64_t qStrToInt64(const wchar_t* a_sz, bool& a_bOk) { return _qStrToInt64(a_sz, a_bOk); }
float qStrToFloat(const char* a_sz, bool& a_bOk) { return _qStrToFloat(a_sz, a_bOk); }
float qStrToFloat(const wchar_t* a_sz, bool& a_bOk) { return _qStrToFloat(a_sz, a_bOk); }

uint32_t qStrHexaToUInt(const char* a_sz, bool& a_bOk)
{
    unsigned int uValue = 0;
    // Comparing with 1 rules out both 0 (no hex digits) and EOF (empty text). The scan accepts the
    // digits with or without a leading 0x, so "ff" and "0xff" both give 255.
    a_bOk = qStrScan(a_sz, "%x", &uValue) == 1;
    return a_bOk ? uValue : 0;
}

uint32_t qStrHexaToUInt(const wchar_t* a_sz, bool& a_bOk)
{
    unsigned int uValue = 0;
    a_bOk = qStrScan(a_sz, L"%x", &uValue) == 1;
    return a_bOk ? uValue : 0;
}

// Keeps the bit pattern, so "FFFFFFFF" gives -1.
int32_t qStrHexaToInt(const char* a_sz, bool& a_bOk) { return static_cast<int32_t>(qStrHexaToUInt(a_sz, a_bOk)); }
int32_t qStrHexaToInt(const wchar_t* a_sz, bool& a_bOk) { return static_cast<int32_t>(qStrHexaToUInt(a_sz, a_bOk)); }

void* qStrToPtr(const char* a_sz, bool& a_bOk)
{
    unsigned long long uValue = 0;
    // The 0x in the format must appear in the text, so "1F" fails while "0x1F" works; at most 16
    // characters are read behind it. A successful "0x0" also returns null, so callers have to
    // check a_bOk.
    a_bOk = qStrScan(a_sz, "0x%16llx", &uValue) == 1;
    return a_bOk ? reinterpret_cast<void*>(static_cast<uintptr_t>(uValue)) : nullptr;
}

void* qStrToPtr(const wchar_t* a_sz, bool& a_bOk)
{
    unsigned long long uValue = 0;
    a_bOk = qStrScan(a_sz, L"0x%16llx", &uValue) == 1;
    return a_bOk ? reinterpret_cast<void*>(static_cast<uintptr_t>(uValue)) : nullptr;
}

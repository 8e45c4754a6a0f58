#include "Common/Serialization/qTextLoader.h"

#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "Common/Reflection/qMetaClassLister.h"

namespace
{
constexpr unsigned int c_uMaxLineBuffer = 0x40000000;   // past this a line is refused, not grown
constexpr unsigned int c_uHeaderLineLimit = 65000;      // longer header lines count as empty

bool _IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first line feed, carriage return or NUL before a_pEnd, else a_pEnd:
// where a line's text stops. Sixteen bytes at a time while that many are
// left (value lines are short: one block usually holds the whole line).
#if defined(__x86_64__)
// Bit i set where byte i of the block is a line feed, carriage return or NUL.
inline unsigned int _qTextLoaderStopMask(__m128i a_v)
{
    __m128i const vFeedOrReturn = _mm_or_si128(_mm_cmpeq_epi8(a_v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(a_v, _mm_set1_epi8('\r')));
    __m128i const vHit = _mm_or_si128(vFeedOrReturn, _mm_cmpeq_epi8(a_v, _mm_setzero_si128()));
    return static_cast<unsigned int>(_mm_movemask_epi8(vHit));
}

// The first bytes of a line that hold no value: '/', '{' and '}'.
constexpr struct STextLoaderSkippedStart
{
    bool m_ab[256] = {};
    constexpr STextLoaderSkippedStart()
    {
        for (unsigned char const c : {'/', '{', '}'})
            m_ab[c] = true;
    }
    constexpr bool operator[](unsigned char a_c) const { return m_ab[a_c]; }
} c_abTextLoaderSkippedStart;

// Bit i set where byte i of the block is a control character up to '\r':
// among them the three that stop a line. Two operations where three
// comparisons would take five; the usual value line holds none of the others.
inline unsigned int _qTextLoaderLowMask(__m128i a_v)
{
    return static_cast<unsigned int>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a_v, _mm_set1_epi8('\r')), a_v)));
}

// Bit i set where byte i of the block is '='.
inline unsigned int _qTextLoaderEqualsMask(__m128i a_v)
{
    return static_cast<unsigned int>(_mm_movemask_epi8(_mm_cmpeq_epi8(a_v, _mm_set1_epi8('='))));
}
#endif

char const* _qTextLoaderLineStop(char const* a_p, char const* a_pEnd)
{
#if defined(__x86_64__)
    while (a_pEnd - a_p >= 16)
    {
        if (unsigned int const uMask = _qTextLoaderStopMask(_mm_loadu_si128(reinterpret_cast<__m128i const*>(a_p))))
            return a_p + __builtin_ctz(uMask);
        a_p += 16;
    }
#endif
    while (a_p != a_pEnd && *a_p != '\n' && *a_p != '\r' && *a_p != 0)
        ++a_p;
    return a_p;
}

// The same stop, and through a_rpEquals the first '=' before it (null when
// none): a value line is usually found and split by one block.
char const* _qTextLoaderLineStopAndEquals(char const* a_p, char const* a_pEnd, char const*& a_rpEquals)
{
    a_rpEquals = nullptr;
#if defined(__x86_64__)
    while (a_pEnd - a_p >= 16)
    {
        __m128i const v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(a_p));
        unsigned int const uStop = _qTextLoaderStopMask(v);
        unsigned int uEquals = _qTextLoaderEqualsMask(v);
        if (uStop)
            uEquals &= (uStop & (0u - uStop)) - 1;      // only those before the stop
        if (uEquals && !a_rpEquals)
            a_rpEquals = a_p + __builtin_ctz(uEquals);
        if (uStop)
            return a_p + __builtin_ctz(uStop);
        a_p += 16;
    }
#endif
    for (; a_p != a_pEnd && *a_p != '\n' && *a_p != '\r' && *a_p != 0; ++a_p)
        if (*a_p == '=' && !a_rpEquals)
            a_rpEquals = a_p;
    return a_p;
}

// True when the a_uLength bytes at a_p hold no '\\'; a_pEnd bounds what may
// be read past them (a value of a line read in place: its text's end).
// Sixteen bytes at a time while that many can be read.
[[gnu::always_inline]] inline bool _qHasNoBackslash(char const* a_p, unsigned int a_uLength, char const* a_pEnd)
{
#if defined(__x86_64__)
    while (a_pEnd - a_p >= 16)
    {
        unsigned int uMask = static_cast<unsigned int>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<__m128i const*>(a_p)), _mm_set1_epi8('\\'))));
        if (a_uLength <= 16)
            return (uMask & ((1u << a_uLength) - 1)) == 0;
        if (uMask)
            return false;
        a_p += 16;
        a_uLength -= 16;
    }
#endif
    return !std::memchr(a_p, '\\', a_uLength);
}

// Decimal digits only, at least one, up to the end: false otherwise.
bool _ParseIndex(char const* a_p, char const* a_pEnd, unsigned int& a_ruOut)
{
    if (a_p == a_pEnd)
        return false;
    unsigned long long u = 0;
    for (; a_p != a_pEnd; ++a_p)
    {
        if (!_IsDigit(*a_p))
            return false;
        u = u * 10 + static_cast<unsigned int>(*a_p - '0');
        if (u > 0xFFFFFFFFull)
            return false;
    }
    a_ruOut = static_cast<unsigned int>(u);
    return true;
}

// Leading digits before a_pEnd, at least one; a_rp moves past them.
bool _ParseLeadingUnsigned(char const*& a_rp, char const* a_pEnd, unsigned long long a_uMax, unsigned int& a_ruOut)
{
    if (a_rp == a_pEnd || !_IsDigit(*a_rp))
        return false;
    unsigned long long u = 0;
    while (a_rp != a_pEnd && _IsDigit(*a_rp))
    {
        u = u * 10 + static_cast<unsigned int>(*a_rp++ - '0');
        if (u > a_uMax)
            return false;
    }
    a_ruOut = static_cast<unsigned int>(u);
    return true;
}

// A class id as "%i" wrote it: signed decimal, read back modulo 2^32.
bool _ParseClassId(char const*& a_rp, char const* a_pEnd, unsigned int& a_ruOut)
{
    bool const bNegative = a_rp != a_pEnd && *a_rp == '-';
    if (bNegative)
        ++a_rp;
    unsigned int u = 0;
    if (!_ParseLeadingUnsigned(a_rp, a_pEnd, 0x80000000ull, u))
        return false;
    a_ruOut = bNegative ? 0u - u : u;
    return true;
}

// Skips a line's leading tabs; false for a line that holds no value: empty,
// starting with '/', '{' or '}', or with '/' as its second character.
bool _qIsDataLine(char const*& a_rp, unsigned int& a_ruLength)
{
    while (a_ruLength && *a_rp == '\t')
        ++a_rp, --a_ruLength;
    return a_ruLength != 0 && a_rp[0] != '/' && a_rp[0] != '{' && a_rp[0] != '}' && (a_ruLength < 2 || a_rp[1] != '/');
}

// The start of a number field: spaces and tabs skipped (no other white
// space), then a '+' only when a digit (or, for a float, a '.') follows, so
// that the sign belongs to the number. Null when the field cannot hold one.
char const* _qNumberStart(char const* a_p, char const* a_pEnd, bool a_bFloat)
{
    while (a_p != a_pEnd && (*a_p == ' ' || *a_p == '\t'))
        ++a_p;
    if (a_p != a_pEnd && *a_p == '+')
    {
        ++a_p;
        if (a_p == a_pEnd || !(_IsDigit(*a_p) || (a_bFloat && *a_p == '.')))
            return nullptr;
    }
    return a_p;
}

// A decimal integer at the start of the field, whatever follows it; out of
// T's range refuses. For an unsigned T no sign but '+' is taken, so "-1" is
// never read as a large value. Independent of the C locale.
template <class T>
[[gnu::noinline]] bool _qParseIntegerInGeneral(char const* a_p, char const* a_pEnd, T& a_rOut)
{
    a_p = _qNumberStart(a_p, a_pEnd, false);
    if (!a_p)
        return false;
    T Value{};
    std::from_chars_result const oResult = std::from_chars(a_p, a_pEnd, Value, 10);
    if (oResult.ec != std::errc() || oResult.ptr == a_p)
        return false;
    a_rOut = Value;
    return true;
}

template <class T>
[[gnu::always_inline]] inline bool _qParseInteger(char const* a_p, char const* a_pEnd, T& a_rOut)
{
    // Most values are short digit runs (flags, counts, modes, indexes): no
    // sign, no space, and up to nine digits fit every integer kind read here.
    if (a_p != a_pEnd && _IsDigit(*a_p))
    {
        unsigned int u = static_cast<unsigned int>(*a_p - '0');
        char const* p = a_p + 1;
        char const* const pStop = a_pEnd - a_p > 9 ? a_p + 9 : a_pEnd;
        while (p != pStop && _IsDigit(*p))
            u = u * 10 + static_cast<unsigned int>(*p++ - '0');
        if (p == a_pEnd || !_IsDigit(*p))
        {
            a_rOut = static_cast<T>(u);
            return true;
        }
    }
    return _qParseIntegerInGeneral(a_p, a_pEnd, a_rOut);
}

[[gnu::always_inline]] inline bool _qParseUnsigned(char const* a_p, char const* a_pEnd, unsigned long long a_uMax,
                                                   unsigned long long& a_ruOut)
{
    unsigned long long u = 0;
    if (!_qParseInteger(a_p, a_pEnd, u) || u > a_uMax)
        return false;
    a_ruOut = u;
    return true;
}

// A decimal float at the start of the field: it must hold a digit ("nan",
// "inf" and "" do not), hexadecimal is refused, a value too large for a
// float refuses and one too small becomes 0 (or a subnormal), as before
// (beyond even a long double's range, it refuses too).
bool _qParseFloat(char const* a_p, char const* a_pEnd, float& a_rfOut)
{
    a_p = _qNumberStart(a_p, a_pEnd, true);
    if (!a_p)
        return false;
    char const* pDigits = a_p + (a_p != a_pEnd && *a_p == '-' ? 1 : 0);
    if (a_pEnd - pDigits >= 2 && pDigits[0] == '0' && (pDigits[1] == 'x' || pDigits[1] == 'X'))
        return false;
    float f = 0.0f;
    std::from_chars_result oResult = std::from_chars(a_p, a_pEnd, f, std::chars_format::general);
    if (oResult.ec == std::errc::result_out_of_range)
    {
        long double d = 0.0L;
        oResult = std::from_chars(a_p, a_pEnd, d, std::chars_format::general);
        if (oResult.ec != std::errc() || !(std::fabs(d) < 1.0L))
            return false;
        f = static_cast<float>(d);
    }
    else if (oResult.ec != std::errc())
        return false;
    bool bDigit = false;
    for (char const* p = pDigits; p != oResult.ptr && !bDigit; ++p)
        bDigit = _IsDigit(*p);
    if (!bDigit || std::isinf(f))
        return false;
    a_rfOut = f;
    return true;
}
} // namespace

char const* FileGetLine(qIReadTextStream& a_roStream, unsigned int* a_puCount, qCTVector<char>& a_rvBuffer)
{
    if (a_roStream.IsEof())
        return nullptr;
    if (a_rvBuffer.GetLength() < 256)
        a_rvBuffer.SetLength(256, true);
    unsigned int uUsed = 0;
    for (;;)
    {
        unsigned int const uRoom = a_rvBuffer.GetLength() - uUsed;
        char* const p = a_rvBuffer.m_ptData + uUsed;
        p[0] = 0;
        int const iRead = a_roStream.ReadLine(p, uRoom);
        if (iRead >= 0)
        {
            uUsed += static_cast<unsigned int>(iRead);
            break;
        }
        // -1 with a full buffer: the line goes on; anything else is a failed read.
        unsigned int const uGot = static_cast<unsigned int>(strnlen(p, uRoom));
        if (uGot != uRoom - 1 || a_rvBuffer.GetLength() >= c_uMaxLineBuffer)
            return nullptr;
        uUsed += uGot;
        a_rvBuffer.SetLength(a_rvBuffer.GetLength() * 2, true);
    }
    a_rvBuffer[uUsed] = 0;
    if (a_puCount)
        *a_puCount = uUsed;
    return a_rvBuffer.m_ptData;
}

char const* FileGetDataLine(qIReadTextStream& a_roStream, unsigned int* a_puCount, qCTVector<char>& a_rvBuffer)
{
    if (a_puCount)
        *a_puCount = 0;
    for (;;)
    {
        if (a_roStream.IsEof())
            return "";
        unsigned int uLength = 0;
        char const* p = FileGetLine(a_roStream, &uLength, a_rvBuffer);
        if (!p)
            return nullptr;
        if (!_qIsDataLine(p, uLength))
            continue;
        if (a_puCount)
            *a_puCount = uLength;
        return p;
    }
}

char const* FileGetDataOnDataLine(qIReadTextStream& a_roStream, unsigned int* a_puCount, qCTVector<char>& a_rvBuffer)
{
    unsigned int uLength = 0;
    char const* const p = FileGetDataLine(a_roStream, &uLength, a_rvBuffer);
    char const* const pEquals = p ? static_cast<char const*>(std::memchr(p, '=', uLength)) : nullptr;
    if (!pEquals)
    {
        if (a_puCount)
            *a_puCount = 0;
        return "";
    }
    if (a_puCount)
        *a_puCount = uLength - static_cast<unsigned int>(pEquals + 1 - p);
    return pEquals + 1;
}

qIMetaClass* qFindStoredClassByName(qCTStr<char> const& a_rsName)
{
    char const* sz = a_rsName.m_sz;
    if (a_rsName.Equals("qI3dParticleRendererBillboardSettings"_qs))
        sz = "qI3dBillboardParticleRendererSettings";
    return qCMetaClassLister::GrabInstance().TryFindMetaClassByName(sz, true);
}

// ------------------------------------------------------------------ loader

bool qCTextLoader::Open(char const* a_szPath)
{
    Close();
    qCTVector<unsigned char> vuBytes;
    if (qGetBinaryFileContent(qCTStr<char>(a_szPath), vuBytes))
    {
        m_sFileText.Clear();
        m_sFileText.AddRange(qCTStr<char>(reinterpret_cast<char const*>(vuBytes.m_ptData), vuBytes.GetLength()), 0,
                             vuBytes.GetLength());
        m_pStream = &m_oFile;               // closed: the text is read in place, the stream only names the source
        m_uLinesRead = 0;
        m_szFailureRule = nullptr;
        m_pMemory = nullptr;
        m_bInPlace = true;
        m_bFileLines = true;
        m_pNext = m_sFileText.m_sz;
        m_pEnd = m_sFileText.m_sz + m_sFileText.GetLength();
        if (_Start())
            return true;
        Close();
        return false;
    }
    // Too big to hold whole (or unreadable as a whole): line by line.
    if (!m_oFile.OpenAsRead(qCTStr<char>(a_szPath)))
        return false;
    if (!Open(m_oFile))
    {
        m_oFile.Close();
        return false;
    }
    return true;
}

void qCTextLoader::Close()
{
    if (m_pStream == &m_oFile)
        m_oFile.Close();
    m_pStream = nullptr;
    m_pMemory = nullptr;
    m_bInPlace = false;
    m_pNext = m_pEnd = nullptr;
    m_sFileText.Clear();
}

qCTStr<char> qCTextLoader::GetDebugDataSourceName() const
{
    return m_pStream ? m_pStream->GetDebugDataSourceName() : "<Null Text Stream>"_qs;
}

char const* qCTextLoader::_Line(unsigned int& a_ruLength)
{
    a_ruLength = 0;
    if (!m_bInPlace)
    {
        if (m_pStream->IsEof())
            return "";
        ++m_uLinesRead;
        return FileGetLine(*m_pStream, &a_ruLength, m_vcLine);
    }
    if (m_pNext >= m_pEnd)
        return "";
    ++m_uLinesRead;
    // A line runs to its line feed; its text stops at the first carriage
    // return or NUL, as the text streams cut it (in a memory stream's text
    // the NUL is its end: see _NextLineStart).
    char const* const pStart = m_pNext;
    char const* const pTextEnd = _qTextLoaderLineStop(pStart, m_pEnd);
    m_pNext = _NextLineStart(pTextEnd);
    if (!m_bFileLines)
        _SetMemoryPosition(m_pNext);
    a_ruLength = static_cast<unsigned int>(pTextEnd - pStart);
    return pStart;
}

char const* qCTextLoader::_NextLineStart(char const* a_pTextEnd)
{
    if (a_pTextEnd == m_pEnd)
        return m_pEnd;
    if (m_bFileLines)
    {
        char const* const pFeed = *a_pTextEnd == '\n' ? a_pTextEnd
            : static_cast<char const*>(std::memchr(a_pTextEnd, '\n', static_cast<size_t>(m_pEnd - a_pTextEnd)));
        return pFeed ? pFeed + 1 : m_pEnd;
    }
    // A memory stream's text ends at its first NUL. It is found as the lines
    // are read rather than searched for when the stream is opened: every
    // search here stops at a NUL, and the end is moved to the first one met.
    // The rest of a line cut by a carriage return is passed over up to its
    // line feed; then every line end that follows.
    char const* pNext = a_pTextEnd;
    while (*pNext == '\r')
    {
        pNext = _qTextLoaderLineStop(pNext + 1, m_pEnd);
        if (pNext == m_pEnd)
            return m_pEnd;
    }
    while (pNext < m_pEnd && (*pNext == '\n' || *pNext == '\r'))
        ++pNext;
    if (pNext < m_pEnd && *pNext == 0)
        m_pEnd = pNext;
    return pNext;
}

void qCTextLoader::_SetMemoryPosition(char const* a_pNext)
{
    m_pMemory->m_iPosition = a_pNext < m_pEnd ? static_cast<int>(a_pNext - m_pMemory->m_sContent.m_sz)
                                              : static_cast<int>(m_pMemory->m_sContent.GetLength());
}

bool qCTextLoader::_ReadHeaderLine(qCTString<char>& a_rsOut)
{
    bool const bMore = m_bInPlace ? m_pNext < m_pEnd : !m_pStream->IsEof();
    unsigned int uLength = 0;
    char const* const p = _Line(uLength);
    if (!bMore || !p)
        return false;
    a_rsOut.Clear();
    if (uLength < c_uHeaderLineLimit)
        a_rsOut.AddRange(qCTStr<char>(p, uLength), 0, uLength);
    return true;
}

bool qCTextLoader::Open(qIReadTextStream& a_roStream)
{
    Close();
    m_pStream = &a_roStream;
    m_uLinesRead = 0;
    m_szFailureRule = nullptr;
    // A file of its own: nothing of one read before (its class table, the
    // descriptions per object turned off by it) carries over.
    _ResetClassTable();
    m_bUseLoadInfoStack = true;
    m_pMemory = dynamic_cast<qCMemoryTextStream*>(&a_roStream);
    m_bInPlace = m_pMemory != nullptr;
    m_bFileLines = false;
    if (m_pMemory)
    {
        // A NUL ends a memory stream's text.
        qCTString<char> const& rs = m_pMemory->m_sContent;
        unsigned int const uPosition = m_pMemory->m_iPosition < 0 ? 0u : static_cast<unsigned int>(m_pMemory->m_iPosition);
        m_pNext = rs.m_sz + (uPosition < rs.GetLength() ? uPosition : rs.GetLength());
        m_pEnd = rs.m_sz + rs.GetLength();
        // A NUL further on is met by the line searches (see _NextLineStart).
        if (m_pNext < m_pEnd && *m_pNext == 0)
            m_pEnd = m_pNext;
    }
    if (_Start())
        return true;
    m_pStream = nullptr;
    m_pMemory = nullptr;
    m_bInPlace = false;
    return false;
}

bool qCTextLoader::_Start()
{
    qCTString<char> sLine;
    if (!_ReadHeaderLine(sLine))
        return _Fail("missing first line");
    if (!_ReadHeaderLine(sLine))
        return _Fail("missing version line");
    char const* const pEnd = sLine.m_sz + sLine.GetLength();
    char const* p = std::strchr(sLine.m_sz, 'V');
    unsigned int uMajor = 0;
    unsigned int uMinor = 0;
    if (!p || !_ParseLeadingUnsigned(++p, pEnd, 0xFFFF, uMajor) || p == pEnd || *p++ != '.'
        || !_ParseLeadingUnsigned(p, pEnd, 0xFFFF, uMinor))
        return _Fail("malformed version line");
    if (uMajor != c_uTextMajorVersion || uMinor > c_uTextMinorVersion)
        return _Fail("unsupported version");
    m_oVersion = qMakeClassVersion(uMajor, uMinor);
    if (uMinor >= 3)
    {
        unsigned int uFlags = 0;
        if (!_ReadHeaderLine(sLine) || std::strncmp(sLine.m_sz, "//FLAGS=", 8) != 0)
            return _Fail("missing flags line");
        p = sLine.m_sz + 8;
        if (!_ParseLeadingUnsigned(p, sLine.m_sz + sLine.GetLength(), 0x7FFFFFFF, uFlags))
            return _Fail("malformed flags line");
        for (unsigned int u = 0; u < uFlags; ++u)
        {
            if (!_ReadHeaderLine(sLine) || std::strncmp(sLine.m_sz, "//FLAG:", 7) != 0)
                return _Fail("malformed flag line");
            char const* const pEquals = std::strchr(sLine.m_sz + 7, '=');
            if (!pEquals)
                return _Fail("flag without value");
            unsigned int const uNameLength = static_cast<unsigned int>(pEquals - sLine.m_sz - 7);
            ProcessFlag(qCTStr<char>(sLine.m_sz + 7, uNameLength), qCTStr<char>(pEquals + 1));
        }
    }
    return true;
}

char const* qCTextLoader::_DataLine(unsigned int& a_ruLength)
{
    for (;;)
    {
        bool const bMore = m_bInPlace ? m_pNext < m_pEnd : !m_pStream->IsEof();
        if (!bMore)
        {
            a_ruLength = 0;
            return "";
        }
        unsigned int uLength = 0;
        char const* p = _Line(uLength);
        if (!p)
            return nullptr;
        if (!_qIsDataLine(p, uLength))
            continue;
        a_ruLength = uLength;
        return p;
    }
}

inline char const* qCTextLoader::_Value(unsigned int& a_ruLength)
{
    if (m_bInPlace)                         // only while open
        return _InPlaceValue(a_ruLength);
    m_bValueHasEquals = false;
    a_ruLength = 0;
    if (!m_pStream)
        return nullptr;
    SValue const o = _StreamValue();
    a_ruLength = o.m_uLength;
    return o.m_p;
}

qCTextLoader::SValue qCTextLoader::_StreamValue()
{
    unsigned int uLength = 0;
    char const* const p = _DataLine(uLength);
    if (!p)
        return {nullptr, 0};
    char const* const pEquals = static_cast<char const*>(std::memchr(p, '=', uLength));
    if (!pEquals)
        return {"", 0};
    m_bValueHasEquals = true;
    return {pEquals + 1, uLength - static_cast<unsigned int>(pEquals + 1 - p)};
}

// _Value on text read in place: the lines _DataLine would pass and split the
// same way, each found with one search.
inline char const* qCTextLoader::_InPlaceValue(unsigned int& a_ruLength)
{
    char const* pNext = m_pNext;
#if defined(__x86_64__)
    // The usual line first: within two blocks, its first control character
    // the line feed that ends it (so no leading tab, carriage return or NUL)
    // and, in a memory stream's text, not followed by another line end or
    // the NUL. Any other goes the general way, from its start.
    while (m_pEnd - pNext >= 32)
    {
        // Both blocks at once: whether a line needs the second is no branch.
        __m128i const v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(pNext));
        __m128i const vSecond = _mm_loadu_si128(reinterpret_cast<__m128i const*>(pNext + 16));
        unsigned int const uLow = _qTextLoaderLowMask(v) | (_qTextLoaderLowMask(vSecond) << 16);
        if (!uLow)
            break;
        unsigned int const uLength = static_cast<unsigned int>(__builtin_ctz(uLow));
        char const* const pAfter = pNext + uLength + 1;
        if (uLength == 0 || pNext[uLength] != '\n')
            break;
        if (pAfter < m_pEnd && static_cast<unsigned char>(*pAfter) <= '\r' && !m_bFileLines
            && (*pAfter == '\n' || *pAfter == '\r' || *pAfter == 0))
            break;
        ++m_uLinesRead;
        char const* const p = pNext;
        pNext = pAfter;
        // Not a value: a comment or a brace (the second byte is at worst the line feed).
        if (c_abTextLoaderSkippedStart[static_cast<unsigned char>(p[0])] || p[1] == '/')
            continue;
        // Inside an object only the loader reads: the stream's position is
        // brought up to date when the outermost object has been read.
        if (m_uLoadDepth == 0 && !m_bFileLines)
            _SetMemoryPosition(pNext);
        m_pNext = pNext;
        unsigned int const uEquals
            = (_qTextLoaderEqualsMask(v) | (_qTextLoaderEqualsMask(vSecond) << 16)) & ((1u << uLength) - 1);
        m_bValueHasEquals = uEquals != 0;
        if (!uEquals)
        {
            a_ruLength = 0;
            return "";
        }
        char const* const pValue = p + __builtin_ctz(uEquals) + 1;
        a_ruLength = static_cast<unsigned int>(p + uLength - pValue);
        return pValue;
    }
#endif
    SValue const o = _InPlaceValueByLines(pNext);
    a_ruLength = o.m_uLength;
    return o.m_p;
}

// The general way, from a_pNext (the lines before it already passed).
qCTextLoader::SValue qCTextLoader::_InPlaceValueByLines(char const* a_pNext)
{
    char const* pValue = "";
    unsigned int uValueLength = 0;
    bool bEquals = false;
    char const* pNext = a_pNext;
    while (pNext < m_pEnd)
    {
        ++m_uLinesRead;
        char const* p = pNext;
        char const* pEquals = nullptr;
        char const* const pTextEnd = _qTextLoaderLineStopAndEquals(p, m_pEnd, pEquals);
        pNext = _NextLineStart(pTextEnd);
        unsigned int uLength = static_cast<unsigned int>(pTextEnd - p);
        if (!_qIsDataLine(p, uLength))
            continue;
        if (pEquals)
        {
            bEquals = true;
            pValue = pEquals + 1;
            uValueLength = static_cast<unsigned int>(pTextEnd - pValue);
        }
        break;
    }
    if (!m_bFileLines && pNext != m_pNext)
        _SetMemoryPosition(pNext);
    m_pNext = pNext;
    m_bValueHasEquals = bEquals;
    return {pValue, uValueLength};
}

bool qCTextLoader::ProcessObjectAndPointers(qISerializable& a_roObject, char const*)
{
    if (!m_pStream)
        return _Fail("loader not open");
    m_pMainObject = &a_roObject;
    unsigned int const uMinor = GetMinorVersion();
    bool bOk = uMinor < 10 || _ReadClassTable();
    bOk = bOk && (uMinor < 1 || _ReadObjectTable());
    // The format has no end marker and braces are never checked: at the end
    // of the text every further value reads as an empty line, so a file cut
    // inside its last number loads with the digits it still has.
    return _LoadObjectsAndMain(bOk, a_roObject);
}

bool qCTextLoader::_ReadClassTable()
{
    _ResetClassTable();
    unsigned int uCount = 0;
    if (!Serialize(uCount, "Classes"))
        return false;
    if (uCount > c_uMaxClasses)
        return _Fail("more than 512 classes");
    for (unsigned int u = 0; u < uCount; ++u)
    {
        unsigned int uLength = 0;
        char const* p = _Value(uLength);
        if (!p || uLength == 0)
            return _Fail("missing class row");
        char const* const pEnd = p + uLength;
        char const* const pBracket = static_cast<char const*>(std::memchr(p, '[', uLength));
        if (!pBracket)
            return _Fail("class row without '['");
        qCMetaClassSaveInfo oRow;
        oRow.m_sName.AddRange(qCTStr<char>(p, static_cast<unsigned int>(pBracket - p)), 0,
                              static_cast<unsigned int>(pBracket - p));
        char const* q = pBracket + 1;
        if (!_ParseClassId(q, pEnd, oRow.m_uId))
            return _Fail("malformed class id");
        char const* const pParen = static_cast<char const*>(std::memchr(q, '(', static_cast<size_t>(pEnd - q)));
        if (!pParen)
            return _Fail("class row without '('");
        q = pParen + 1;
        unsigned int uMajor = 0;
        unsigned int uMinor = 0;
        if (!_ParseLeadingUnsigned(q, pEnd, 0xFFFF, uMajor))
            return _Fail("malformed class major");
        char const* const pDot = static_cast<char const*>(std::memchr(q, '.', static_cast<size_t>(pEnd - q)));
        if (!pDot)
            return _Fail("class row without '.'");
        q = pDot + 1;
        if (!_ParseLeadingUnsigned(q, pEnd, 0xFFFF, uMinor))
            return _Fail("malformed class minor");
        if (char const* const pParent = static_cast<char const*>(std::memchr(q, '[', static_cast<size_t>(pEnd - q))))
        {
            q = pParent + 1;
            if (!_ParseClassId(q, pEnd, oRow.m_uParentId))
                return _Fail("malformed parent id");
        }
        oRow.m_uVersionMaj = static_cast<unsigned short>(uMajor);
        oRow.m_uVersionMin = static_cast<unsigned short>(uMinor);
        m_vClassTable.AddParam(oRow);
    }
    // With a table every class version is read from it: the per-object
    // descriptions' stack is not needed (each object read would push one).
    if (uCount)
        m_bUseLoadInfoStack = false;
    RebuildBuildMetaClassInfoCache();
    return true;
}

bool qCTextLoader::_ReadObjectTable()
{
    unsigned int uCount = 0;
    if (!Serialize(uCount, "Objects"))
        return false;
    bool const bTable = GetMinorVersion() >= 10;
    // Objects are made one row at a time, so the count never sizes anything.
    for (unsigned int u = 0; u < uCount; ++u)
    {
        unsigned int uLength = 0;
        char const* p = _Value(uLength);
        if (!p || uLength == 0)
            return _Fail("missing object row");
        qISerializable* pObject = nullptr;
        if (bTable)
        {
            unsigned int uClass = 0;
            if (!_ParseIndex(p + 1, p + uLength, uClass) || uClass >= m_vClassTable.GetLength())
                return _Fail("object class index outside the class table");
            if (qIMetaClass const* const pRowClass = _GetRowClass(uClass))
                pObject = static_cast<qISerializable*>(pRowClass->CreateObject());
        }
        else if (char const* const pBracket = static_cast<char const*>(std::memchr(p, '[', uLength)))
        {
            char const* q = pBracket + 1;
            unsigned int uId = 0;
            if (!_ParseClassId(q, p + uLength, uId))
                return _Fail("malformed object class id");
            pObject = _CreateTableObject(qCMetaClassLister::GrabInstance().TryFindMetaClass(uId));
        }
        else
        {
            m_sScratch.Clear();
            m_sScratch.AddRange(qCTStr<char>(p, uLength), 0, uLength);
            pObject = _CreateTableObject(qFindStoredClassByName(m_sScratch));
        }
        if (!pObject)
            return _Fail("object of an unknown, abstract or non-serializable class");
        m_vpObjects.AddParam(pObject);
    }
    return true;
}

bool qCTextLoader::Serialize(qISerializable& a_roObject, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing object line");
    return _ReadObject(a_roObject, p, uLength);
}

bool qCTextLoader::_ReadObject(qISerializable& a_roObject, char const* a_pValue, unsigned int a_uLength)
{
    if (!PushLoadInfo())
        return _Fail("objects nested deeper than 30 levels");
    bool bHarvested;
    if (GetMinorVersion() >= 10)
    {
        unsigned int uClass = 0;
        if (a_uLength == 0 || a_pValue[0] != 'C' || !_ParseIndex(a_pValue + 1, a_pValue + a_uLength, uClass)
            || uClass >= m_vClassTable.GetLength())
        {
            PopLoadInfo();
            return _Fail("object class index outside the class table");
        }
        bHarvested = _CheckStoredChain(a_roObject, uClass);
    }
    else
    {
        // The descriptions are copied: reading the object reuses the line buffer.
        qCTString<char> sDescriptions;
        sDescriptions.AddRange(qCTStr<char>(a_pValue, a_uLength), 0, a_uLength);
        qCTextLoaderHarvester oHarvester(*this, a_roObject, sDescriptions.m_sz, sDescriptions.GetLength());
        bHarvested = a_roObject.HarvestClassInfo(oHarvester);
    }
    if (!bHarvested)
    {
        PopLoadInfo();
        return _Fail("refused class chain");
    }
    bool const bOk = a_roObject.Serialize(*this);
    PopLoadInfo();
    if (m_pMemory && m_uLoadDepth == 0)
        _SetMemoryPosition(m_pNext);
    if (!bOk)
        return _Fail("object content refused");
    RegisterPostLoad(a_roObject);
    return true;
}

bool qCTextLoader::CreateAndUnSerializeObject(qISerializable*& a_rpOut)
{
    a_rpOut = nullptr;
    if (GetMinorVersion() >= 10)
        return _Fail("class descriptions per object only before minor 10");
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing object line");
    char const* const pParen = static_cast<char const*>(std::memchr(p, '(', uLength));
    if (!pParen)
        return _Fail("object line without class");
    char const* pNameEnd = static_cast<char const*>(std::memchr(p, '[', static_cast<size_t>(pParen - p)));
    if (!pNameEnd)
        pNameEnd = pParen;
    qCTString<char> sName;
    sName.AddRange(qCTStr<char>(p, static_cast<unsigned int>(pNameEnd - p)), 0, static_cast<unsigned int>(pNameEnd - p));
    qISerializable* const pObject = _CreateTableObject(qFindStoredClassByName(sName));
    if (!pObject)
        return _Fail("object of an unknown, abstract or non-serializable class");
    if (!_ReadObject(*pObject, p, uLength))
    {
        _DestroyObject(pObject);
        return false;
    }
    a_rpOut = pObject;
    return true;
}

// ------------------------------------------------------------------ values

bool qCTextLoader::Serialize(qISerializable*& a_rpObject, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing pointer");
    if (uLength == 4 && std::memcmp(p, "NULL", 4) == 0)
        a_rpObject = nullptr;
    else if (uLength == 4 && std::memcmp(p, "MAIN", 4) == 0)
        a_rpObject = m_pMainObject;
    else
    {
        unsigned int uIndex = 0;
        if (uLength == 0 || p[0] != '&' || !_ParseIndex(p + 1, p + uLength, uIndex) || uIndex >= m_vpObjects.GetLength())
            return _Fail("pointer outside the object table");
        a_rpObject = m_vpObjects[uIndex];
        _NotePointerRead(uIndex);
    }
    return true;
}

bool qCTextLoader::Serialize(int& a_ri, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing int");
    if (!_qParseInteger(p, p + uLength, a_ri))
        return _Fail("malformed int");
    return true;
}

bool qCTextLoader::Serialize(unsigned int& a_ru, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p || !_qParseInteger(p, p + uLength, a_ru))
        return _Fail("malformed unsigned int");
    return true;
}

bool qCTextLoader::Serialize(long long& a_ri, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing long long");
    if (!_qParseInteger(p, p + uLength, a_ri))
        return _Fail("malformed long long");
    return true;
}

bool qCTextLoader::Serialize(unsigned long long& a_ru, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p || !_qParseInteger(p, p + uLength, a_ru))
        return _Fail("malformed unsigned long long");
    return true;
}

bool qCTextLoader::Serialize(float& a_rf, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing float");
    if (!_qParseFloat(p, p + uLength, a_rf))
        return _Fail("malformed float");
    return true;
}

bool qCTextLoader::Serialize(bool& a_rb, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    unsigned long long u = 0;
    if (!p || !_qParseUnsigned(p, p + uLength, 1, u))
        return _Fail("malformed bool");
    a_rb = u != 0;
    return true;
}

bool qCTextLoader::Serialize(unsigned char& a_ru, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    unsigned long long u = 0;
    if (!p || !_qParseUnsigned(p, p + uLength, 255, u))
        return _Fail("malformed unsigned char");
    a_ru = static_cast<unsigned char>(u);
    return true;
}

bool qCTextLoader::Serialize(qCTString<char>& a_rs, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing string");
    // A value without escapes (nearly all) is copied as it stands. An empty
    // one may be a literal: nothing around it is read.
    if (uLength == 0 || _qHasNoBackslash(p, uLength, m_bInPlace ? m_pEnd : p + uLength))
        a_rs = qCTStr<char>(p, uLength);
    else
        qUnescapeTextValue(p, uLength, a_rs);
    return true;
}

bool qCTextLoader::Serialize(char* a_pBuffer, unsigned int a_uSize, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing string");
    qUnescapeTextValue(p, uLength, m_sScratch);
    if (m_sScratch.GetLength() + 1 > a_uSize)
        return _Fail("string longer than its buffer");
    std::memcpy(a_pBuffer, m_sScratch.m_sz, m_sScratch.GetLength() + 1);
    return true;
}

bool qCTextLoader::Serialize(qCTString<wchar_t>& a_rs, char const*)
{
    unsigned int uLength = 0;
    if (!m_pStream)
        return _Fail("loader not open");
    char const* p = _DataLine(uLength);
    if (!p || uLength < 10 || std::memcmp(p, "qCStringW|", 10) != 0)
        return _Fail("missing wide string line");
    p = _DataLine(uLength);
    unsigned long long uVersion = 0;
    if (!p || uLength < 4 || std::memcmp(p, "ver=", 4) != 0 || !_qParseUnsigned(p + 4, p + uLength, 0, uVersion))
        return _Fail("wide string version not 0");
    unsigned int uCount = 0;
    if (!Serialize(uCount, "length"))
        return false;
    qCTString<wchar_t> sOut;
    // One line per character, so the count never sizes anything before its lines are read.
    for (unsigned int u = 0; u < uCount; ++u)
    {
        unsigned int uChar = 0;
        if (!Serialize(uChar, "char"))
            return false;
        sOut._AddChar(static_cast<wchar_t>(uChar));
    }
    a_rs = sOut;
    return true;
}

static int _qLetterValue(char c) { return c >= 'a' && c <= 'p' ? c - 'a' : -1; }

bool qCTextLoader::Serialize(void* a_pBuffer, unsigned int a_uSize, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p || !m_bValueHasEquals)
        return _Fail("missing byte buffer");
    bool const bEnd = GetMinorVersion() >= 2;
    unsigned long long const uLetters = 2ull * a_uSize;
    if (uLength != uLetters + (bEnd ? 1 : 0) || (bEnd && p[uLetters] != 'z'))
        return _Fail("byte buffer of another size");
    unsigned char* const pBytes = static_cast<unsigned char*>(a_pBuffer);
    for (unsigned int u = 0; u < a_uSize; ++u)
    {
        int const iLow = _qLetterValue(p[u * 2]);
        int const iHigh = _qLetterValue(p[u * 2 + 1]);
        if (iLow < 0 || iHigh < 0)
            return _Fail("byte buffer letter outside a..p");
        pBytes[u] = static_cast<unsigned char>(iLow | (iHigh << 4));
    }
    return true;
}

// --------------------------------------------------------- legacy harvester

bool qCTextLoaderHarvester::OnNewClass(qCTStr<char> const& a_rsName, unsigned int a_uId, unsigned int a_uMajor,
                                       unsigned int a_uMinor)
{
    if (m_iAddedClasses > 0)
    {
        --m_iAddedClasses;
        return true;
    }
    if (m_bStopped)
        return true;
    qCTString<char> sStoredName;
    qSClassInfo oInfo;
    if (m_pText >= m_pEnd)
    {
        // The stored chain is shorter: only a handler that names this class accepts the level.
        qCSerializationChangeInfo oChange(m_roLoader, sStoredName, a_rsName, oInfo, m_iAddedClasses);
        oChange.m_uLoadedId = 0;
        oChange.m_uCurrentId = a_uId;
        if (!m_roObject.OnLoadingChangedClassHierarchy(oChange) || !sStoredName.Equals(a_rsName))
            return false;
        m_roLoader.AddLoadedClassInfo(a_uId, a_rsName, oInfo);
        return true;
    }
    char const* p = m_pText;
    while (p < m_pEnd && *p != '(' && *p != '[')
        ++p;
    sStoredName.AddRange(qCTStr<char>(m_pText, static_cast<unsigned int>(p - m_pText)), 0,
                         static_cast<unsigned int>(p - m_pText));
    if (p >= m_pEnd)
        return false;
    bool bHasId = false;
    unsigned int uStoredId = 0;
    if (*p == '[')
    {
        char const* const pDigits = ++p;
        while (p < m_pEnd && *p != ']')
            ++p;
        if (p >= m_pEnd || !_ParseIndex(pDigits, p, uStoredId))
            return false;
        bHasId = true;
        ++p;                                // ']'
        if (p >= m_pEnd || *p != '(')
            return false;
    }
    ++p;                                    // '('
    unsigned int uMajor = 0;
    unsigned int uMinor = 0;
    char const* const pMajor = p;
    while (p < m_pEnd && *p != '.')
        ++p;
    if (p >= m_pEnd || !_ParseIndex(pMajor, p, uMajor) || uMajor > 0xFFFF)
        return false;
    char const* const pMinor = ++p;
    while (p < m_pEnd && *p != ')')
        ++p;
    if (p >= m_pEnd || !_ParseIndex(pMinor, p, uMinor) || uMinor > 0xFFFF)
        return false;
    ++p;                                    // ')'
    oInfo = qSClassInfo(uMajor, uMinor);
    unsigned int uRecordId = a_uId;
    if ((bHasId && uStoredId != a_uId) || !sStoredName.Equals(a_rsName))
    {
        bool const bNamesEqual = sStoredName.Equals(a_rsName);
        qCSerializationChangeInfo oChange(m_roLoader, sStoredName, a_rsName, oInfo, m_iAddedClasses);
        oChange.m_uLoadedId = uStoredId;
        oChange.m_uCurrentId = a_uId;
        if (!m_roObject.OnLoadingChangedClassHierarchy(oChange))
            return false;
        uRecordId = oChange.m_uLoadedId ? oChange.m_uLoadedId : a_uId;
        if (bNamesEqual || !sStoredName.Equals(a_rsName))
            m_bStopped = true;
    }
    if (oInfo.m_uMajor != a_uMajor || oInfo.m_uMinor > a_uMinor)
        return false;
    m_roLoader.AddLoadedClassInfo(uRecordId, a_rsName, oInfo);
    if (p < m_pEnd)
        ++p;                                // the separator
    m_pText = p;
    return true;
}

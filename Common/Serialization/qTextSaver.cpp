#include "Common/Serialization/qTextSaver.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Common/Kernel/qFile.h"
#include "Common/Reflection/qMetaClass.h"

namespace
{
// Decimal digits of a number, as "%d", "%u", "%lld" and "%llu" write them.
constexpr unsigned int c_uNumber = 24;    // room reserved for any number written

template <class T>
char* _qDecimal(char* a_p, T a_Value)
{
    return std::to_chars(a_p, a_p + c_uNumber, a_Value).ptr;
}

constexpr unsigned int c_uFloatDigits = 9;

// 10^0 to 10^31: the powers a float's digits need in 128-bit products.
constexpr auto c_auTextSaverPow10 = [] {
    struct
    {
        unsigned __int128 m_au[32];
    } o{};
    o.m_au[0] = 1;
    for (unsigned int u = 1; u < 32; ++u)
        o.m_au[u] = o.m_au[u - 1] * 10;
    return o;
}();

// Each byte's two letters for "(bin)=" values: 'a' + low half, 'a' + high half.
constexpr auto c_oTextSaverByteLetters = [] {
    struct
    {
        char m_ac[512];
    } o{};
    for (unsigned int u = 0; u < 256; ++u)
    {
        o.m_ac[u * 2] = static_cast<char>('a' + (u & 15));
        o.m_ac[u * 2 + 1] = static_cast<char>('a' + (u >> 4));
    }
    return o;
}();

char* _qTextSaverFloatSlow(char* a_p, float a_f)
{
    return std::to_chars(a_p, a_p + c_uNumber, static_cast<double>(a_f), std::chars_format::general,
                         static_cast<int>(c_uFloatDigits))
        .ptr;
}
} // namespace

char* qWriteFloatText(char* a_p, float a_f)
{
    uint32_t uBits;
    std::memcpy(&uBits, &a_f, 4);
    unsigned int const uBiased = (uBits >> 23) & 0xFF;
    unsigned int const uFraction = uBits & 0x7FFFFF;
    // Exponents where every product below stays within 128 bits (values from
    // about 7e-21 up); subnormals, infinities and NaN go the long way.
    int const iExp2 = static_cast<int>(uBiased) - 150;
    if (uBiased == 0 || uBiased == 0xFF || iExp2 < -90)
    {
        if (uBiased != 0 || uFraction != 0)
            return _qTextSaverFloatSlow(a_p, a_f);
        if (uBits >> 31)
            *a_p++ = '-';
        *a_p++ = '0';
        return a_p;
    }
    unsigned int const uMantissa = uFraction | 0x800000u;
    // The value is m * 2^e with 2^23 <= m < 2^24. Its decimal exponent is the
    // estimate (log10(2) from below) or one more: the digits over
    // 10^(estimate - 8) have nine or ten places, found exactly as N / D. A
    // value below 2^24 has D a power of two; one of 10^9 or more has e > 0,
    // so D is a power of ten.
    int iExp10 = ((iExp2 + 23) * 78913) >> 18;
    int const iPower = iExp10 - 8;
    unsigned __int128 uNum = uMantissa;
    unsigned __int128 uDen = 1;
    unsigned __int128 uQuotient;
    unsigned __int128 uRest;
    if (iExp2 >= 0)
        uNum <<= iExp2;
    if (iPower < 0)
    {
        // One 64 by 64 bit product while the power fits a word (every value
        // from about 1e-11 up), else the full one.
        if (iPower >= -19 && iExp2 < 40)
            uNum = static_cast<unsigned __int128>(static_cast<uint64_t>(uNum))
                * static_cast<uint64_t>(c_auTextSaverPow10.m_au[-iPower]);
        else
            uNum *= c_auTextSaverPow10.m_au[-iPower];
    }
    if (iPower > 0)
    {
        uDen = c_auTextSaverPow10.m_au[iPower];
        uQuotient = uNum / uDen;
        uRest = uNum - uQuotient * uDen;
    }
    else if (iExp2 < 0)
    {
        uDen <<= -iExp2;
        uQuotient = uNum >> -iExp2;
        uRest = uNum & (uDen - 1);
    }
    else
    {
        uQuotient = uNum;
        uRest = 0;
    }
    if (uQuotient < 100000000u || uQuotient >= 10000000000ull)
        return _qTextSaverFloatSlow(a_p, a_f);          // not expected: the estimate is never off by more
    if (uQuotient >= 1000000000u)
    {
        uint64_t const uTen = static_cast<uint64_t>(uQuotient);
        uRest += (uTen % 10) * uDen;
        uQuotient = uTen / 10;
        uDen *= 10;
        ++iExp10;
    }
    // Half to even, as the C library rounds the exact value.
    unsigned int uDigits = static_cast<unsigned int>(uQuotient);
    if (uRest * 2 > uDen || (uRest * 2 == uDen && (uDigits & 1)))
        ++uDigits;
    if (uDigits == 1000000000u)
    {
        uDigits = 100000000u;
        ++iExp10;
    }
    if (uBits >> 31)
        *a_p++ = '-';
    // The first digit, then the other eight as characters in one word (the
    // first in the lowest byte), split in lanes: halves, pairs, digits. Kept
    // in registers: byte stores read back as a word would stall.
    char const cFirst = static_cast<char>('0' + uDigits / 100000000u);
    unsigned int const uLast8 = uDigits % 100000000u;
    uint64_t uLanes = (uLast8 / 10000) | (uint64_t(uLast8 % 10000) << 32);
    uint64_t uHigh = ((uLanes * 10486) >> 20) & 0x0000007F0000007Full;
    uLanes = uHigh | ((uLanes - uHigh * 100) << 16);
    uHigh = ((uLanes * 103) >> 10) & 0x000F000F000F000Full;
    uLanes = uHigh | ((uLanes - uHigh * 10) << 8);
    // Trailing zero digits are the zero bytes at the top of the word.
    unsigned int const uKept = uLanes ? 9 - static_cast<unsigned int>(__builtin_clzll(uLanes)) / 8 : 1;
    uint64_t const uText = uLanes | 0x3030303030303030ull;
    // The caller leaves room for c_uNumber characters: pieces are written
    // whole and only the kept characters counted.
    if (iExp10 < -4 || iExp10 >= static_cast<int>(c_uFloatDigits))
    {
        a_p[0] = cFirst;
        a_p[1] = '.';
        std::memcpy(a_p + 2, &uText, 8);
        a_p += uKept > 1 ? uKept + 1 : 1;
        unsigned int const uExp = static_cast<unsigned int>(iExp10 < 0 ? -iExp10 : iExp10);
        a_p[0] = 'e';
        a_p[1] = iExp10 < 0 ? '-' : '+';
        a_p[2] = static_cast<char>('0' + uExp / 10);
        a_p[3] = static_cast<char>('0' + uExp % 10);
        return a_p + 4;
    }
    if (iExp10 < 0)
    {
        // "0." and up to three zeros before the digits.
        std::memcpy(a_p, "0.000", 5);
        a_p += 1 - iExp10;
        a_p[0] = cFirst;
        std::memcpy(a_p + 1, &uText, 8);
        return a_p + uKept;
    }
    unsigned int const uWhole = static_cast<unsigned int>(iExp10) + 1;
    a_p[0] = cFirst;
    std::memcpy(a_p + 1, &uText, 8);
    if (uKept <= uWhole)
        return a_p + uWhole;
    // The fraction is the word's characters from the whole part's end on.
    uint64_t const uFractionText = uText >> (8 * (uWhole - 1));
    a_p[uWhole] = '.';
    std::memcpy(a_p + uWhole + 1, &uFractionText, 8);
    return a_p + uKept + 1;
}

bool qCTextSaver::Open(char const* a_szPath)
{
    Close();
    m_sTargetPath = a_szPath;
    qCTString<char> const sTemporary(m_sTargetPath, ".tmp");
    if (!m_oFile.OpenAsWriteCreate(sTemporary))
    {
        m_sTargetPath.Clear();
        return false;
    }
    if (!Open(m_oFile))
    {
        m_pStream = &m_oFile;               // so Close removes the temporary
        m_bSaveFailed = true;
        Close();
        return false;
    }
    return true;
}

bool qCTextSaver::Open(qIWriteTextStream& a_roStream)
{
    m_pStream = &a_roStream;
    m_bSaveFailed = false;
    m_szFailureRule = nullptr;
    m_uBlock = 0;
    bool bOk = m_pStream->PrintF("//QPROJECT qCTextSaver\n//V%u.%u\n", c_uTextMajorVersion, c_uTextMinorVersion);
    bOk = bOk && (m_bCooked ? m_pStream->PrintF("//FLAGS=1\n//FLAG:%s=1\n", "Cooked") : m_pStream->PrintF("//FLAGS=0\n"));
    if (!bOk)
    {
        m_pStream = nullptr;
        return _Failed();
    }
    return true;
}

bool qCTextSaver::Close()
{
    _Flush();
    bool const bOwned = m_pStream == &m_oFile;
    m_pStream = nullptr;
    if (!bOwned)
        return true;
    // The temporary's bytes reach the disk before it takes the target's
    // place, and the folder after: a crash leaves the old file or the new one.
    if (!m_bSaveFailed && (std::fflush(m_oFile.m_pFile) != 0 || !qFileReplaceSync(fileno(m_oFile.m_pFile))))
        m_bSaveFailed = true;
    m_oFile.Close();
    qCTString<char> const sTemporary(m_sTargetPath, ".tmp");
    bool const bReplaced = !m_bSaveFailed && qFileReplaceCommit(sTemporary.m_sz, m_sTargetPath.m_sz);
    if (!bReplaced)
        std::remove(sTemporary.m_sz);
    m_sTargetPath.Clear();
    return bReplaced;
}

bool qCTextSaver::ProcessObjectAndPointers(qISerializable& a_roObject, char const* a_szName)
{
    m_bBatch = true;
    _UseMemoryBlock();
    bool const bOk = _ProcessGraph(a_roObject, a_szName);
    m_bBatch = false;
    bool const bFlushed = _Flush();
    m_pMemory = nullptr;
    m_pBlock = m_acBlock;
    if (bFlushed && bOk)
        return true;
    m_bSaveFailed = true;
    return false;
}

void qCTextSaver::_UseMemoryBlock()
{
    m_pMemory = dynamic_cast<qCMemoryTextStream*>(m_pStream);
    if (!m_pMemory)
        return;
    qCTString<char>& rsText = m_pMemory->m_sContent;
    unsigned int const uLength = rsText.GetLength();
    // Resize leaves the length as it was and grows the buffer by doubling.
    m_pBlock = rsText.Resize(uLength + c_uBlock) + uLength;
}

bool qCTextSaver::_Flush()
{
    if (m_uBlock == 0)
        return true;
    unsigned int const uUsed = m_uBlock;
    m_uBlock = 0;
    if (m_pMemory)
    {
        // The lines are in the text already: they become part of it.
        qCTString<char>& rsText = m_pMemory->m_sContent;
        unsigned int const uLength = rsText.GetLength() + uUsed;
        rsText.m_uLength = uLength;
        m_pBlock[uUsed] = 0;
        if (m_bBatch)
            m_pBlock = rsText.Resize(uLength + c_uBlock) + uLength;
        return true;
    }
    // WriteLine adds the last line feed back.
    if (!m_pStream || !m_pStream->WriteLine(qCTStr<char>(m_acBlock, nullptr, uUsed - 1, false, true)))
        return _Failed();
    return true;
}

char* qCTextSaver::_BeginLineSlow(char const* a_szPrefix, unsigned int a_uPrefix, char const* a_szName,
                                  size_t a_sValue, bool a_bEquals)
{
    if (!m_pStream)
        return _Failed(), nullptr;
    size_t const sName = a_szName ? std::strlen(a_szName) : 0;
    size_t const sLine = a_uPrefix + sName + (a_bEquals ? 1 : 0) + a_sValue + 1;
    char* p;
    if (sLine > c_uBlock - m_uBlock && !_Flush())
        return nullptr;
    m_bLongLine = sLine > c_uBlock;
    if (!m_bLongLine)
        p = m_pBlock + m_uBlock;
    else
    {
        if (sLine > 0xFFFFFFFFu)
            return _Failed(), nullptr;
        m_vcLongLine.SetLength(static_cast<unsigned int>(sLine), false);
        p = m_vcLongLine.m_ptData;
    }
    std::memcpy(p, a_szPrefix, a_uPrefix);
    p += a_uPrefix;
    if (sName)
        std::memcpy(p, a_szName, sName);
    p += sName;
    if (a_bEquals)
        *p++ = '=';
    return p;
}

bool qCTextSaver::_EndLineSlow(char* a_pEnd)
{
    if (m_bLongLine)
    {
        // A line longer than the block went to its own buffer: straight to the stream.
        unsigned int const uLength = static_cast<unsigned int>(a_pEnd - m_vcLongLine.m_ptData);
        bool const bWritten = m_pStream->WriteLine(qCTStr<char>(m_vcLongLine.m_ptData, nullptr, uLength, false, true));
        if (m_pMemory)
            _UseMemoryBlock();              // the text grew past the block, and may have moved
        return bWritten || _Failed();
    }
    *a_pEnd++ = '\n';
    m_uBlock = static_cast<unsigned int>(a_pEnd - m_pBlock);
    return m_bBatch || _Flush();
}

bool qCTextSaver::_WriteValue(char const* a_szPrefix, unsigned int a_uPrefix, char const* a_szName,
                              char const* a_pValue, unsigned int a_uLength)
{
    char* const p = _BeginLine(a_szPrefix, a_uPrefix, a_szName, a_uLength);
    if (!p)
        return false;
    if (a_uLength)
        std::memcpy(p, a_pValue, a_uLength);
    return _EndLine(p + a_uLength);
}

bool qCTextSaver::_WriteBare(char const* a_szLine, unsigned int a_uLength)
{
    char* const p = _BeginLine(a_szLine, a_uLength, nullptr, 0, false);
    return p && _EndLine(p);
}

bool qCTextSaver::_ProcessGraph(qISerializable& a_roObject, char const* a_szName)
{
    if (!m_pStream || !qISerializer::ProcessObjectAndPointers(a_roObject, a_szName))
        return _Failed();
    char* p = _BeginLine("*Classes", 8, nullptr, c_uNumber);
    if (!p || !_EndLine(_qDecimal(p, m_vClassTable.GetLength())))
        return false;
    for (unsigned int u = 0; u < m_vClassTable.GetLength(); ++u)
    {
        // "*Class%d=%s[%i](%d.%d)", then "<[%i]" for a class with a parent.
        qCMetaClassSaveInfo const& ro = m_vClassTable[u];
        p = _BeginLine("*Class", 6, nullptr, ro.m_sName.GetLength() + 5 * c_uNumber + 16, false);
        if (!p)
            return false;
        p = _qDecimal(p, u);
        *p++ = '=';
        std::memcpy(p, ro.m_sName.m_sz, ro.m_sName.GetLength());
        p += ro.m_sName.GetLength();
        *p++ = '[';
        p = _qDecimal(p, static_cast<int>(ro.m_uId));
        *p++ = ']';
        *p++ = '(';
        p = _qDecimal(p, static_cast<int>(ro.m_uVersionMaj));
        *p++ = '.';
        p = _qDecimal(p, static_cast<int>(ro.m_uVersionMin));
        *p++ = ')';
        if (ro.m_uParentId != c_uNoParent)
        {
            *p++ = '<';
            *p++ = '[';
            p = _qDecimal(p, static_cast<int>(ro.m_uParentId));
            *p++ = ']';
        }
        if (!_EndLine(p))
            return false;
    }
    p = _BeginLine("*Objects", 8, nullptr, c_uNumber);
    if (!p || !_EndLine(_qDecimal(p, m_vpObjects.GetLength())))
        return false;
    for (unsigned int u = 0; u < m_vpObjects.GetLength(); ++u)
    {
        qIMetaClass const* const pClass = m_vpObjects[u]->GetMetaClass();
        unsigned int const uClass = pClass ? _FindClassIndex(pClass->GetId()) : 0xFFFFFFFF;
        if (uClass == 0xFFFFFFFF || !(p = _BeginLine("", 0, nullptr, 13 + 2 * c_uNumber + 2, false)))
            return _Failed();
        std::memcpy(p, "*SingleObject", 13);
        p = _qDecimal(p + 13, u);
        *p++ = '=';
        *p++ = 'C';
        if (!_EndLine(_qDecimal(p, uClass)))
            return false;
    }
    for (unsigned int u = 0; u < m_vpObjects.GetLength(); ++u)
    {
        // As Serialize(object, "SingleObject<u>") writes it, the name put together in place.
        _ReplayPointersOf(u);
        if (!(p = _BeginLine("", 0, nullptr, 12 + 2 * c_uNumber + 4, false)))
            return _Failed();
        std::memcpy(p, "SingleObject", 12);
        p = _qDecimal(p + 12, u);
        *p++ = '=';
        if (!_WriteObject(*m_vpObjects[u], p))
            return _Failed();
    }
    _ReplayPointersOf(m_vpObjects.GetLength());
    return Serialize(a_roObject, a_szName) || _Failed();
}

void qCTextSaver::AddDebug(char const* a_szText)
{
    if (!m_pStream || !a_szText || !*a_szText)
        return;
    m_sLine = "// ";
    for (char const* p = a_szText; *p; ++p)
    {
        m_sLine._AddChar(*p);
        if (*p == '\n')
            m_sLine += "//";
    }
    if (char* const p = _BeginLine("", 0, nullptr, m_sLine.GetLength(), false))
    {
        std::memcpy(p, m_sLine.m_sz, m_sLine.GetLength());
        _EndLine(p + m_sLine.GetLength());
    }
}

bool qCTextSaver::Serialize(qISerializable*& a_rpObject, char const* a_szName)
{
    if (!a_rpObject)
        return _WriteValue("", 0, a_szName, "NULL", 4);
    if (a_rpObject == m_pMainObject)
        return _WriteValue("", 0, a_szName, "MAIN", 4);
    unsigned int const uIndex = _SavedIndexOf(a_rpObject);
    if (uIndex == qCObjectIndexMap::c_uNone)
        return _Failed();                   // the pre-pass did not see this pointer
    char* p = _BeginLine("", 0, a_szName, c_uNumber + 1);
    if (!p)
        return false;
    *p++ = '&';
    return _EndLine(_qDecimal(p, uIndex));
}

bool qCTextSaver::Serialize(qISerializable& a_roObject, char const* a_szName)
{
    char* const p = _BeginLine("", 0, a_szName, c_uNumber + 3);
    return p && _WriteObject(a_roObject, p);
}

bool qCTextSaver::_WriteObject(qISerializable& a_roObject, char* p)
{
    qIMetaClass const* const pClass = a_roObject.GetMetaClass();
    unsigned int const uClass = pClass ? _FindClassIndex(pClass->GetId()) : 0xFFFFFFFF;
    if (uClass == 0xFFFFFFFF || !m_pStream)
        return _Failed();
    // "C<class>" and the "{" line written as one.
    *p++ = 'C';
    p = _qDecimal(p, static_cast<int>(uClass));
    *p++ = '\n';
    *p++ = '{';
    if (!_EndLine(p))
        return false;
    qISerializable const* const pOuter = m_pWriting;
    m_pWriting = &a_roObject;
    bool const bWritten = a_roObject.Serialize(*this);
    m_pWriting = pOuter;
    if (!bWritten)
        return _Failed();
    return _WriteBare("}", 1);
}

bool qCTextSaver::Serialize(int& a_ri, char const* a_szName)
{
    char* const p = _BeginLine("i|", 2, a_szName, c_uNumber);
    return p && _EndLine(_qDecimal(p, a_ri));
}

bool qCTextSaver::Serialize(unsigned int& a_ru, char const* a_szName)
{
    char* const p = _BeginLine("u|", 2, a_szName, c_uNumber);
    return p && _EndLine(_qDecimal(p, a_ru));
}

bool qCTextSaver::Serialize(long long& a_ri, char const* a_szName)
{
    char* const p = _BeginLine("i|", 2, a_szName, c_uNumber);
    return p && _EndLine(_qDecimal(p, a_ri));
}

bool qCTextSaver::Serialize(unsigned long long& a_ru, char const* a_szName)
{
    char* const p = _BeginLine("u|", 2, a_szName, c_uNumber);
    return p && _EndLine(_qDecimal(p, a_ru));
}

bool qCTextSaver::Serialize(float& a_rf, char const* a_szName)
{
    // Written as "%.9g" does, a NaN or an infinity would be "nan" or "inf",
    // which no load reads: the whole file would be lost with it.
    uint32_t uBits;
    std::memcpy(&uBits, &a_rf, 4);
    if ((uBits & 0x7F800000u) == 0x7F800000u) [[unlikely]]
        return _FailNotFinite(a_szName);
    char* const p = _BeginLine("f|", 2, a_szName, c_uNumber);
    return p && _EndLine(qWriteFloatText(p, a_rf));
}

bool qCTextSaver::_FailNotFinite(char const* a_szName)
{
    if (!m_szFailureRule)
    {
        qIMetaClass const* const pClass = m_pWriting ? m_pWriting->GetMetaClass() : nullptr;
        m_sFailure = "float ";
        if (a_szName && *a_szName)
        {
            m_sFailure += "\"";
            m_sFailure += a_szName;
            m_sFailure += "\" ";
        }
        else
            m_sFailure += "without a name ";
        if (pClass)
        {
            m_sFailure += "of ";
            m_sFailure += pClass->GetName().m_sz;
            m_sFailure += " ";
        }
        m_sFailure += "is not finite: a text file cannot hold it";
        _Fail(m_sFailure.m_sz, 0);
    }
    return _Failed();
}

bool qCTextSaver::Serialize(bool& a_rb, char const* a_szName) { return _WriteValue("b|", 2, a_szName, a_rb ? "1" : "0", 1); }

bool qCTextSaver::Serialize(unsigned char& a_ru, char const* a_szName)
{
    char* const p = _BeginLine("uc|", 3, a_szName, c_uNumber);
    return p && _EndLine(_qDecimal(p, static_cast<int>(a_ru)));
}

void qEscapeTextValue(char const* a_pText, unsigned int a_uLength, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    bool bEscape = false;
    for (unsigned int u = 0; u < a_uLength && !bEscape; ++u)
        bEscape = a_pText[u] == '\n' || a_pText[u] == '\r' || a_pText[u] == '\\';
    if (!bEscape)
    {
        a_rsOut.AddRange(qCTStr<char>(a_pText, a_uLength), 0, a_uLength);
        return;
    }
    for (unsigned int u = 0; u < a_uLength; ++u)
    {
        char const c = a_pText[u];
        if (c == '\\')
            a_rsOut += "\\\\";
        else if (c == '\n')
            a_rsOut += "\\n";
        else if (c == '\r')
            a_rsOut += "\\r";       // a raw carriage return would end the line on reading
        else
            a_rsOut._AddChar(c);
    }
}

void qUnescapeTextValue(char const* a_pText, unsigned int a_uLength, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    if (!std::memchr(a_pText, '\\', a_uLength))
    {
        a_rsOut.AddRange(qCTStr<char>(a_pText, a_uLength), 0, a_uLength);
        return;
    }
    for (unsigned int u = 0; u < a_uLength; ++u)
    {
        char const c = a_pText[u];
        if (c != '\\' || u + 1 == a_uLength)
        {
            a_rsOut._AddChar(c);
            continue;
        }
        char const cNext = a_pText[u + 1];
        if (cNext == 'n')
            a_rsOut._AddChar('\n');
        else if (cNext == 'r')
            a_rsOut._AddChar('\r');
        else if (cNext == '\\')
            a_rsOut._AddChar('\\');
        else
        {
            a_rsOut._AddChar('\\');
            a_rsOut._AddChar(cNext);
        }
        ++u;
    }
}

bool qCTextSaver::_WriteText(char const* a_szPrefix, char const* a_szName, char const* a_pText, unsigned int a_uLength)
{
    for (unsigned int u = 0; u < a_uLength; ++u)
        if (a_pText[u] == '\n' || a_pText[u] == '\r' || a_pText[u] == '\\')
        {
            qEscapeTextValue(a_pText, a_uLength, m_sLine);
            return _WriteValue(a_szPrefix, 2, a_szName, m_sLine.m_sz, m_sLine.GetLength());
        }
    return _WriteValue(a_szPrefix, 2, a_szName, a_pText, a_uLength);
}

bool qCTextSaver::Serialize(qCTString<char>& a_rs, char const* a_szName)
{
    return _WriteText("s|", a_szName, a_rs.m_sz, a_rs.GetLength());
}

bool qCTextSaver::Serialize(char* a_pBuffer, unsigned int a_uSize, char const* a_szName)
{
    return _WriteText("s|", a_szName, a_pBuffer, static_cast<unsigned int>(strnlen(a_pBuffer, a_uSize)));
}

bool qCTextSaver::Serialize(qCTString<wchar_t>& a_rs, char const* a_szName)
{
    char* p = _BeginLine("qCStringW|", 10, a_szName, 0, false);
    if (!p || !_EndLine(p) || !_WriteBare("ver=0", 5))
        return false;
    unsigned int uLength = a_rs.GetLength();
    if (!Serialize(uLength, "length"))
        return false;
    for (unsigned int u = 0; u < uLength; ++u)
    {
        unsigned int uChar = static_cast<unsigned int>(a_rs.m_sz[u]);
        if (!Serialize(uChar, "char"))
            return false;
    }
    return true;
}

bool qCTextSaver::Serialize(void* a_pBuffer, unsigned int a_uSize, char const* a_szName)
{
    // "%s(bin)=": two letters a..p per byte, low half first, then "z".
    unsigned char const* const pBytes = static_cast<unsigned char const*>(a_pBuffer);
    char* p = _BeginLine("", 0, a_szName, 7 + 2 * size_t(a_uSize), false);
    if (!p)
        return false;
    std::memcpy(p, "(bin)=", 6);
    p += 6;
    for (unsigned int u = 0; u < a_uSize; ++u, p += 2)
        std::memcpy(p, c_oTextSaverByteLetters.m_ac + pBytes[u] * 2, 2);
    *p++ = 'z';
    return _EndLine(p);
}

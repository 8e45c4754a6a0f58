#include "Common/Serialization/qTextSaver.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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
    bool bOk = m_pStream->PrintF("//QPROJECT qCTextSaver\n//V%u.%u\n", c_uTextMajorVersion, c_uTextMinorVersion);
    bOk = bOk && (m_bCooked ? m_pStream->PrintF("//FLAGS=1\n//FLAG:%s=1\n", "Cooked") : m_pStream->PrintF("//FLAGS=0\n"));
    if (!bOk)
    {
        m_pStream = nullptr;
        return _Failed();
    }
    return true;
}

void qCTextSaver::Close()
{
    bool const bOwned = m_pStream == &m_oFile;
    m_pStream = nullptr;
    if (!bOwned)
        return;
    m_oFile.Close();
    qCTString<char> const sTemporary(m_sTargetPath, ".tmp");
    if (m_bSaveFailed || std::rename(sTemporary.m_sz, m_sTargetPath.m_sz) != 0)
        std::remove(sTemporary.m_sz);
    m_sTargetPath.Clear();
}

bool qCTextSaver::ProcessObjectAndPointers(qISerializable& a_roObject, char const* a_szName)
{
    if (_ProcessGraph(a_roObject, a_szName))
        return true;
    m_bSaveFailed = true;
    return false;
}

bool qCTextSaver::_ProcessGraph(qISerializable& a_roObject, char const* a_szName)
{
    if (!m_pStream || !qISerializer::ProcessObjectAndPointers(a_roObject, a_szName))
        return _Failed();
    m_oObjectIndex.Build(m_vpObjects);
    if (!m_pStream->PrintF("*Classes=%u\n", m_vClassTable.GetLength()))
        return _Failed();
    for (unsigned int u = 0; u < m_vClassTable.GetLength(); ++u)
    {
        qCMetaClassSaveInfo const& ro = m_vClassTable[u];
        bool const bOk = ro.m_uParentId == c_uNoParent
            ? m_pStream->PrintF("*Class%u=%s[%i](%d.%d)\n", u, ro.m_sName.m_sz, static_cast<int>(ro.m_uId),
                                ro.m_uVersionMaj, ro.m_uVersionMin)
            : m_pStream->PrintF("*Class%u=%s[%i](%d.%d)<[%i]\n", u, ro.m_sName.m_sz, static_cast<int>(ro.m_uId),
                                ro.m_uVersionMaj, ro.m_uVersionMin, static_cast<int>(ro.m_uParentId));
        if (!bOk)
            return _Failed();
    }
    if (!m_pStream->PrintF("*Objects=%u\n", m_vpObjects.GetLength()))
        return _Failed();
    for (unsigned int u = 0; u < m_vpObjects.GetLength(); ++u)
    {
        qIMetaClass const* const pClass = m_vpObjects[u]->GetMetaClass();
        unsigned int const uClass = pClass ? _FindClassIndex(pClass->GetId()) : 0xFFFFFFFF;
        if (uClass == 0xFFFFFFFF || !_Line("*SingleObject%u=C%u", u, uClass))
            return _Failed();
    }
    char acName[32];
    for (unsigned int u = 0; u < m_vpObjects.GetLength(); ++u)
    {
        std::snprintf(acName, sizeof(acName), "SingleObject%u", u);
        if (!Serialize(*m_vpObjects[u], acName))
            return _Failed();
    }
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
    m_pStream->WriteLine(m_sLine);
}

bool qCTextSaver::_Line(char const* a_szFormat, ...)
{
    if (!m_pStream)
        return _Failed();
    va_list Args;
    va_start(Args, a_szFormat);
    int const iLength = std::vsnprintf(m_acLine, sizeof(m_acLine), a_szFormat, Args);
    va_end(Args);
    if (iLength < 0)
        return _Failed();
    if (static_cast<unsigned int>(iLength) < sizeof(m_acLine))
        return m_pStream->WriteLine(qCTStr<char>(m_acLine, static_cast<unsigned int>(iLength))) || _Failed();
    // Longer than the line buffer: formatted again into a text of its size.
    qCTString<char> sLong;
    char* const p = sLong.Resize(static_cast<unsigned int>(iLength) + 1);
    va_start(Args, a_szFormat);
    std::vsnprintf(p, static_cast<size_t>(iLength) + 1, a_szFormat, Args);
    va_end(Args);
    return m_pStream->WriteLine(qCTStr<char>(p, static_cast<unsigned int>(iLength))) || _Failed();
}

bool qCTextSaver::_WriteValue(char const* a_szPrefix, char const* a_szName, char const* a_pValue, size_t a_sLength)
{
    char const* const szName = a_szName ? a_szName : "";
    size_t const sPrefix = std::strlen(a_szPrefix);
    size_t const sName = std::strlen(szName);
    size_t const sTotal = sPrefix + sName + 1 + a_sLength;
    if (!m_pStream)
        return _Failed();
    if (sTotal >= sizeof(m_acLine))
        return _Line("%s%s=%.*s", a_szPrefix, szName, static_cast<int>(a_sLength), a_pValue);
    std::memcpy(m_acLine, a_szPrefix, sPrefix);
    std::memcpy(m_acLine + sPrefix, szName, sName);
    m_acLine[sPrefix + sName] = '=';
    std::memcpy(m_acLine + sPrefix + sName + 1, a_pValue, a_sLength);
    return m_pStream->WriteLine(qCTStr<char>(m_acLine, static_cast<unsigned int>(sTotal))) || _Failed();
}

bool qCTextSaver::_Write(char const* a_szPrefix, char const* a_szName, char const* a_szValue)
{
    return _WriteValue(a_szPrefix, a_szName, a_szValue, std::strlen(a_szValue));
}

namespace
{
// Decimal digits of a number, as "%d", "%u", "%lld" and "%llu" write them.
template <class T>
size_t _qDecimal(T a_Value, char (&a_rac)[32])
{
    return static_cast<size_t>(std::to_chars(a_rac, a_rac + sizeof(a_rac), a_Value).ptr - a_rac);
}
} // namespace

bool qCTextSaver::Serialize(qISerializable*& a_rpObject, char const* a_szName)
{
    char ac[40];
    if (!a_rpObject)
        return _Write("", a_szName, "NULL");
    if (a_rpObject == m_pMainObject)
        return _Write("", a_szName, "MAIN");
    unsigned int const uIndex = m_oObjectIndex.Find(a_rpObject);
    if (uIndex == qCObjectIndexMap::c_uNone)
        return _Failed();                   // the pre-pass did not see this pointer
    char acIndex[32];
    size_t const sLength = _qDecimal(uIndex, acIndex);
    ac[0] = '&';
    std::memcpy(ac + 1, acIndex, sLength);
    return _WriteValue("", a_szName, ac, sLength + 1);
}

bool qCTextSaver::Serialize(qISerializable& a_roObject, char const* a_szName)
{
    qIMetaClass const* const pClass = a_roObject.GetMetaClass();
    unsigned int const uClass = pClass ? _FindClassIndex(pClass->GetId()) : 0xFFFFFFFF;
    if (uClass == 0xFFFFFFFF || !m_pStream)
        return _Failed();
    char ac[40];
    ac[0] = 'C';
    char acIndex[32];
    size_t const sLength = _qDecimal(static_cast<int>(uClass), acIndex);
    std::memcpy(ac + 1, acIndex, sLength);
    if (!_WriteValue("", a_szName, ac, sLength + 1) || !_Line("{"))
        return false;
    if (!a_roObject.Serialize(*this))
        return _Failed();
    return _Line("}");
}

bool qCTextSaver::Serialize(int& a_ri, char const* a_szName)
{
    char ac[32];
    return _WriteValue("i|", a_szName, ac, _qDecimal(a_ri, ac));
}

bool qCTextSaver::Serialize(unsigned int& a_ru, char const* a_szName)
{
    char ac[32];
    return _WriteValue("u|", a_szName, ac, _qDecimal(a_ru, ac));
}

bool qCTextSaver::Serialize(long long& a_ri, char const* a_szName)
{
    char ac[32];
    return _WriteValue("i|", a_szName, ac, _qDecimal(a_ri, ac));
}

bool qCTextSaver::Serialize(unsigned long long& a_ru, char const* a_szName)
{
    char ac[32];
    return _WriteValue("u|", a_szName, ac, _qDecimal(a_ru, ac));
}

bool qCTextSaver::Serialize(float& a_rf, char const* a_szName)
{
    // As "%.9g" writes it (the float promoted to double).
    char ac[32];
    char const* const pEnd =
        std::to_chars(ac, ac + sizeof(ac), static_cast<double>(a_rf), std::chars_format::general, 9).ptr;
    return _WriteValue("f|", a_szName, ac, static_cast<size_t>(pEnd - ac));
}

bool qCTextSaver::Serialize(bool& a_rb, char const* a_szName) { return _Write("b|", a_szName, a_rb ? "1" : "0"); }

bool qCTextSaver::Serialize(unsigned char& a_ru, char const* a_szName)
{
    char ac[32];
    return _WriteValue("uc|", a_szName, ac, _qDecimal(static_cast<int>(a_ru), ac));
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
    qEscapeTextValue(a_pText, a_uLength, m_sLine);
    return _Write(a_szPrefix, a_szName, m_sLine.m_sz);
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
    if (!_Line("qCStringW|%s", a_szName ? a_szName : "") || !_Line("ver=0"))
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
    unsigned char const* const pBytes = static_cast<unsigned char const*>(a_pBuffer);
    char* const pLetters = m_sLine.Resize(a_uSize * 2 + 2);
    for (unsigned int u = 0; u < a_uSize; ++u)
    {
        pLetters[u * 2] = static_cast<char>('a' + (pBytes[u] & 15));
        pLetters[u * 2 + 1] = static_cast<char>('a' + (pBytes[u] >> 4));
    }
    pLetters[a_uSize * 2] = 'z';
    pLetters[a_uSize * 2 + 1] = 0;
    return _Line("%s(bin)=%s", a_szName ? a_szName : "", pLetters);
}

#include "Common/Serialization/qTextLoader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/Reflection/qMetaClassLister.h"

namespace
{
constexpr unsigned int c_uMaxLineBuffer = 0x40000000;   // past this a line is refused, not grown
constexpr unsigned int c_uHeaderLineLimit = 65000;      // longer header lines count as empty

bool _IsDigit(char c) { return c >= '0' && c <= '9'; }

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

// Leading digits of a NUL-terminated text, at least one; a_rp moves past them.
bool _ParseLeadingUnsigned(char const*& a_rp, unsigned long long a_uMax, unsigned int& a_ruOut)
{
    if (!_IsDigit(*a_rp))
        return false;
    unsigned long long u = 0;
    while (_IsDigit(*a_rp))
    {
        u = u * 10 + static_cast<unsigned int>(*a_rp++ - '0');
        if (u > a_uMax)
            return false;
    }
    a_ruOut = static_cast<unsigned int>(u);
    return true;
}

// A class id as "%i" wrote it: signed decimal, read back modulo 2^32.
bool _ParseClassId(char const*& a_rp, unsigned int& a_ruOut)
{
    bool const bNegative = *a_rp == '-';
    if (bNegative)
        ++a_rp;
    unsigned int u = 0;
    if (!_ParseLeadingUnsigned(a_rp, 0x80000000ull, u))
        return false;
    a_ruOut = bNegative ? 0u - u : u;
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

// The next data line and its length; a_ruLines counts every line read.
static char const* _qNextDataLine(qIReadTextStream& a_roStream, qCTVector<char>& a_rvBuffer, unsigned int& a_ruLength,
                                  unsigned long long& a_ruLines)
{
    for (;;)
    {
        if (a_roStream.IsEof())
        {
            a_ruLength = 0;
            return "";
        }
        unsigned int uLength = 0;
        char const* p = FileGetLine(a_roStream, &uLength, a_rvBuffer);
        ++a_ruLines;
        if (!p)
            return nullptr;
        while (*p == '\t')
            ++p, --uLength;
        if (uLength == 0 || p[0] == '/' || p[0] == '{' || p[0] == '}' || (uLength > 1 && p[1] == '/'))
            continue;
        a_ruLength = uLength;
        return p;
    }
}

char const* FileGetDataLine(qIReadTextStream& a_roStream, unsigned int* a_puCount, qCTVector<char>& a_rvBuffer)
{
    unsigned int uLength = 0;
    unsigned long long uLines = 0;
    char const* const p = _qNextDataLine(a_roStream, a_rvBuffer, uLength, uLines);
    if (a_puCount)
        *a_puCount = p ? uLength : 0;
    return p;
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
}

qCTStr<char> qCTextLoader::GetDebugDataSourceName() const
{
    return m_pStream ? m_pStream->GetDebugDataSourceName() : "<Null Text Stream>"_qs;
}

bool qCTextLoader::_ReadHeaderLine(qCTString<char>& a_rsOut)
{
    unsigned int uLength = 0;
    char const* const p = FileGetLine(*m_pStream, &uLength, m_vcLine);
    ++m_uLinesRead;
    if (!p)
        return false;
    if (uLength >= c_uHeaderLineLimit)
        a_rsOut.Clear();
    else
        a_rsOut = p;
    return true;
}

bool qCTextLoader::Open(qIReadTextStream& a_roStream)
{
    m_pStream = &a_roStream;
    m_uLinesRead = 0;
    m_szFailureRule = nullptr;
    qCTString<char> sLine;
    if (!_ReadHeaderLine(sLine))
        return _Fail("missing first line"), m_pStream = nullptr, false;
    if (!_ReadHeaderLine(sLine))
        return _Fail("missing version line"), m_pStream = nullptr, false;
    char const* p = std::strchr(sLine.m_sz, 'V');
    unsigned int uMajor = 0;
    unsigned int uMinor = 0;
    if (!p || !_ParseLeadingUnsigned(++p, 0xFFFF, uMajor) || *p++ != '.' || !_ParseLeadingUnsigned(p, 0xFFFF, uMinor))
        return _Fail("malformed version line"), m_pStream = nullptr, false;
    if (uMajor != c_uTextMajorVersion || uMinor > c_uTextMinorVersion)
        return _Fail("unsupported version"), m_pStream = nullptr, false;
    m_oVersion = qMakeClassVersion(uMajor, uMinor);
    if (uMinor >= 3)
    {
        unsigned int uFlags = 0;
        if (!_ReadHeaderLine(sLine) || std::strncmp(sLine.m_sz, "//FLAGS=", 8) != 0)
            return _Fail("missing flags line"), m_pStream = nullptr, false;
        p = sLine.m_sz + 8;
        if (!_ParseLeadingUnsigned(p, 0x7FFFFFFF, uFlags))
            return _Fail("malformed flags line"), m_pStream = nullptr, false;
        for (unsigned int u = 0; u < uFlags; ++u)
        {
            if (!_ReadHeaderLine(sLine) || std::strncmp(sLine.m_sz, "//FLAG:", 7) != 0)
                return _Fail("malformed flag line"), m_pStream = nullptr, false;
            char const* const pEquals = std::strchr(sLine.m_sz + 7, '=');
            if (!pEquals)
                return _Fail("flag without value"), m_pStream = nullptr, false;
            unsigned int const uNameLength = static_cast<unsigned int>(pEquals - sLine.m_sz - 7);
            ProcessFlag(qCTStr<char>(sLine.m_sz + 7, uNameLength), qCTStr<char>(pEquals + 1));
        }
    }
    return true;
}

char const* qCTextLoader::_Value(unsigned int& a_ruLength)
{
    m_bValueHasEquals = false;
    a_ruLength = 0;
    if (!m_pStream)
        return nullptr;
    unsigned int uLength = 0;
    char const* const p = _qNextDataLine(*m_pStream, m_vcLine, uLength, m_uLinesRead);
    if (!p)
        return nullptr;
    char const* const pEquals = static_cast<char const*>(std::memchr(p, '=', uLength));
    if (!pEquals)
        return "";
    m_bValueHasEquals = true;
    a_ruLength = uLength - static_cast<unsigned int>(pEquals + 1 - p);
    return pEquals + 1;
}

bool qCTextLoader::ProcessObjectAndPointers(qISerializable& a_roObject, char const*)
{
    if (!m_pStream)
        return _Fail("loader not open");
    m_pMainObject = &a_roObject;
    unsigned int const uMinor = GetMinorVersion();
    bool bOk = uMinor < 10 || _ReadClassTable();
    bOk = bOk && (uMinor < 1 || _ReadObjectTable());
    return _LoadObjectsAndMain(bOk, a_roObject);
}

bool qCTextLoader::_ReadClassTable()
{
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
        char const* const pBracket = std::strchr(p, '[');
        if (!pBracket)
            return _Fail("class row without '['");
        qCMetaClassSaveInfo oRow;
        oRow.m_sName.AddRange(qCTStr<char>(p, static_cast<unsigned int>(pBracket - p)), 0,
                              static_cast<unsigned int>(pBracket - p));
        char const* q = pBracket + 1;
        if (!_ParseClassId(q, oRow.m_uId))
            return _Fail("malformed class id");
        char const* const pParen = std::strchr(q, '(');
        if (!pParen)
            return _Fail("class row without '('");
        q = pParen + 1;
        unsigned int uMajor = 0;
        unsigned int uMinor = 0;
        if (!_ParseLeadingUnsigned(q, 0xFFFF, uMajor))
            return _Fail("malformed class major");
        char const* const pDot = std::strchr(q, '.');
        if (!pDot)
            return _Fail("class row without '.'");
        q = pDot + 1;
        if (!_ParseLeadingUnsigned(q, 0xFFFF, uMinor))
            return _Fail("malformed class minor");
        if (char const* const pParent = std::strchr(q, '['))
        {
            q = pParent + 1;
            if (!_ParseClassId(q, oRow.m_uParentId))
                return _Fail("malformed parent id");
        }
        oRow.m_uVersionMaj = static_cast<unsigned short>(uMajor);
        oRow.m_uVersionMin = static_cast<unsigned short>(uMinor);
        m_vClassTable.AddParam(oRow);
    }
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
        qIMetaClass* pClass = nullptr;
        if (bTable)
        {
            unsigned int uClass = 0;
            if (!_ParseIndex(p + 1, p + uLength, uClass) || uClass >= m_vClassTable.GetLength())
                return _Fail("object class index outside the class table");
            pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(m_vClassTable[uClass].m_uId);
        }
        else if (char const* const pBracket = std::strchr(p, '['))
        {
            char const* q = pBracket + 1;
            unsigned int uId = 0;
            if (!_ParseClassId(q, uId))
                return _Fail("malformed object class id");
            pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(uId);
        }
        else
            pClass = qFindStoredClassByName(qCTStr<char>(p, uLength));
        qISerializable* const pObject = _CreateTableObject(pClass);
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
        qCClassInfoLoaderHarvester oHarvester(*this, a_roObject, m_vClassTable[uClass].m_uId);
        bHarvested = a_roObject.HarvestClassInfo(oHarvester);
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
    if (std::strcmp(p, "NULL") == 0)
        a_rpObject = nullptr;
    else if (std::strcmp(p, "MAIN") == 0)
        a_rpObject = m_pMainObject;
    else
    {
        unsigned int uIndex = 0;
        if (p[0] != '&' || !_ParseIndex(p + 1, p + uLength, uIndex) || uIndex >= m_vpObjects.GetLength())
            return _Fail("pointer outside the object table");
        a_rpObject = m_vpObjects[uIndex];
    }
    return true;
}

bool qCTextLoader::Serialize(int& a_ri, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing int");
    char* pEnd = nullptr;
    errno = 0;
    long long const i = std::strtoll(p, &pEnd, 10);
    if (pEnd == p || errno == ERANGE || i < INT32_MIN || i > INT32_MAX)
        return _Fail("malformed int");
    a_ri = static_cast<int>(i);
    return true;
}

static bool _qParseUnsigned(char const* a_p, unsigned long long a_uMax, unsigned long long& a_ruOut)
{
    while (*a_p == ' ' || *a_p == '\t')
        ++a_p;
    if (*a_p == '-')
        return false;
    char* pEnd = nullptr;
    errno = 0;
    unsigned long long const u = std::strtoull(a_p, &pEnd, 10);
    if (pEnd == a_p || errno == ERANGE || u > a_uMax)
        return false;
    a_ruOut = u;
    return true;
}

bool qCTextLoader::Serialize(unsigned int& a_ru, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    unsigned long long u = 0;
    if (!p || !_qParseUnsigned(p, 0xFFFFFFFFull, u))
        return _Fail("malformed unsigned int");
    a_ru = static_cast<unsigned int>(u);
    return true;
}

bool qCTextLoader::Serialize(long long& a_ri, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing long long");
    char* pEnd = nullptr;
    errno = 0;
    long long const i = std::strtoll(p, &pEnd, 10);
    if (pEnd == p || errno == ERANGE)
        return _Fail("malformed long long");
    a_ri = i;
    return true;
}

bool qCTextLoader::Serialize(unsigned long long& a_ru, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    unsigned long long u = 0;
    if (!p || !_qParseUnsigned(p, ~0ull, u))
        return _Fail("malformed unsigned long long");
    a_ru = u;
    return true;
}

bool qCTextLoader::Serialize(float& a_rf, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    if (!p)
        return _Fail("missing float");
    char* pEnd = nullptr;
    float const f = std::strtof(p, &pEnd);
    if (pEnd == p || std::isinf(f))
        return _Fail("malformed float");
    a_rf = f;
    return true;
}

bool qCTextLoader::Serialize(bool& a_rb, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    unsigned long long u = 0;
    if (!p || !_qParseUnsigned(p, 1, u))
        return _Fail("malformed bool");
    a_rb = u != 0;
    return true;
}

bool qCTextLoader::Serialize(unsigned char& a_ru, char const*)
{
    unsigned int uLength = 0;
    char const* const p = _Value(uLength);
    unsigned long long u = 0;
    if (!p || !_qParseUnsigned(p, 255, u))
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
    char const* p = _qNextDataLine(*m_pStream, m_vcLine, uLength, m_uLinesRead);
    if (!p || std::strncmp(p, "qCStringW|", 10) != 0)
        return _Fail("missing wide string line");
    p = _qNextDataLine(*m_pStream, m_vcLine, uLength, m_uLinesRead);
    unsigned long long uVersion = 0;
    if (!p || std::strncmp(p, "ver=", 4) != 0 || !_qParseUnsigned(p + 4, 0, uVersion))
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

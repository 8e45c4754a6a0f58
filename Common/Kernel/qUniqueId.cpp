// Unique ids and their text forms, and the named version values.
#include "Common/Kernel/qUniqueId.h"

#include <cstdio>
#include <cstring>

#include "Common/Kernel/qStringUtil.h"
#include "Platform/System/PfSystem.h"

// The constexpr constructor gives these values at compile time, so initializers in other files can
// read them whatever the order of start-up.
qCVersion const qCVersion::Null(0);
qCVersion const qCVersion::Latest(0xFFFFFFFFu);
qCVersion const qCVersion::ReflectionVersion(1);

namespace
{
// The 4 + 2 + 2 + 8 bytes leave no padding, which the memcpy to and from the four words relies on.
struct qSUniqueIdFields
{
    uint32_t m_u32Data1;
    uint16_t m_u16Data2;
    uint16_t m_u16Data3;
    uint8_t m_au8Data4[8];
};
static_assert(sizeof(qSUniqueIdFields) == 16 && sizeof(qCUniqueId) == 16, "both views cover the same 16 bytes");

template <class T>
void _qFormatUniqueId(qCUniqueId const& a_roId, qCTString<T>& a_rsOut, bool a_bBraced)
{
    // The braced form takes 36 characters, two braces and the terminator, 39 in all.
    char acText[40];
    if (a_bBraced)
    {
        qSUniqueIdFields oFields;
        // Copying the bytes avoids reading the id through a pointer to an unrelated type, which
        // the language does not allow.
        std::memcpy(&oFields, &a_roId, sizeof(oFields));
        std::snprintf(acText, sizeof(acText), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", oFields.m_u32Data1,
                      oFields.m_u16Data2, oFields.m_u16Data3, oFields.m_au8Data4[0], oFields.m_au8Data4[1],
                      oFields.m_au8Data4[2], oFields.m_au8Data4[3], oFields.m_au8Data4[4], oFields.m_au8Data4[5],
                      oFields.m_au8Data4[6], oFields.m_au8Data4[7]);
        a_rsOut._AddStr(qCTStr<char>(acText));
        return;
    }
    // The words are printed as numbers, so on a little-endian machine the digits come in another
    // order than in the braced form, and Scan cannot read this text back.
    a_rsOut.AddHexadecimal(a_roId.m_u32Val1);
    a_rsOut._AddChar(T('-'));
    a_rsOut.AddHexadecimal(a_roId.m_u32Val2);
    a_rsOut._AddChar(T('-'));
    a_rsOut.AddHexadecimal(a_roId.m_u32Val3);
    a_rsOut._AddChar(T('-'));
    a_rsOut.AddHexadecimal(a_roId.m_u32Val4);
}

template <class T>
void _qFormatUniqueIdArg(qCUniqueId const& a_roId, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
{
    qCTStr<T> const& rsCode = _qStringFormatCode<T>(a_rParam);
    // The length is tested first, so the first character is not read from an empty code.
    _qFormatUniqueId(a_roId, a_rsOut, rsCode.GetLength() == 0 || rsCode[0] == T('c'));
}
} // namespace

void qCUniqueId::Generate()
{
    uint8_t au8Bytes[16];
    // On failure the id is set to null, so an older value cannot pass for a new one. Callers check
    // IsNull().
    if (!Pf::GenerateUuid(au8Bytes))
    {
        SetNull();
        return;
    }
    std::memcpy(static_cast<void*>(this), au8Bytes, sizeof(au8Bytes));
}

bool qCUniqueId::Scan(char const* a_szText)
{
    if (!a_szText)
        return false;
    unsigned int au[11] = {};
    // %x stores an unsigned int, so the fields are read at full width here and narrowed below.
    int const iRead = qStrScan(a_szText, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", &au[0], &au[1], &au[2],
                               &au[3], &au[4], &au[5], &au[6], &au[7], &au[8], &au[9], &au[10]);
    // Nothing has been written to the id yet, so a text that fails part of the way leaves the old
    // value whole.
    if (iRead != 11)
        return false;
    qSUniqueIdFields oFields;
    oFields.m_u32Data1 = au[0];
    oFields.m_u16Data2 = static_cast<uint16_t>(au[1]);
    oFields.m_u16Data3 = static_cast<uint16_t>(au[2]);
    for (unsigned int i = 0; i < 8; ++i)
        oFields.m_au8Data4[i] = static_cast<uint8_t>(au[3 + i]);
    std::memcpy(static_cast<void*>(this), &oFields, sizeof(oFields));
    return true;
}

void qCUniqueId::Format(qCTString<char>& a_rsOut, bool a_bBraced) const
{
    _qFormatUniqueId(*this, a_rsOut, a_bBraced);
}

void qCUniqueId::Format(qCTString<wchar_t>& a_rsOut, bool a_bBraced) const
{
    _qFormatUniqueId(*this, a_rsOut, a_bBraced);
}

// The char and wchar_t forms both lead to the same template, so a format code means the same for
// either kind of text.
template <>
void _qSTStringFormatDecl<qCUniqueId>::Format(qCUniqueId const& a_roId, qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam)
{
    _qFormatUniqueIdArg(a_roId, a_rsOut, a_rParam);
}

template <>
void _qSTStringFormatDecl<qCUniqueId>::Format(qCUniqueId const& a_roId, qCTString<wchar_t>& a_rsOut,
                                              qITypeFormatParam& a_rParam)
{
    _qFormatUniqueIdArg(a_roId, a_rsOut, a_rParam);
}

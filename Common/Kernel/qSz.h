// qCTSz<T>: a bare zero-terminated text with the comparisons, prefix and
// containment tests, word filtering and number scanning used on C texts; it
// owns nothing and has no length. qCTStrChars<T>: a view carrying up to four
// characters of its own, for passing a short text without allocating.
#pragma once

#include "Common/Kernel/qStr.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Kernel/qUnicode.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <strings.h>

template <class T>
class qCTSz
{
public:
    T const* m_sz;                          // never null

    qCTSz() : m_sz(_qTEmptySz<T>) {}
    qCTSz(T const* a_sz) : m_sz(a_sz && a_sz[0] ? a_sz : _qTEmptySz<T>) {}
    qCTSz(T const* a_sz, void*) : m_sz(a_sz) {}   // stored unchanged
    qCTSz& operator=(T const* a_sz)
    {
        m_sz = a_sz;
        return *this;
    }

    T const* Sz() const { return m_sz; }
    operator T const*() const { return m_sz; }
    T operator[](unsigned int a_uIndex) const { return m_sz[a_uIndex]; }
    qCTSz operator+(unsigned int a_uCount) const { return qCTSz(m_sz + a_uCount); }
    bool IsEmpty() const { return m_sz[0] == 0; }
    bool IsNotEmpty() const { return m_sz[0] != 0; }

    bool Equals(T const* a_sz) const { return _Cmp(m_sz, a_sz) == 0; }
    bool Equals(qCTSz const& a_rs) const { return Equals(a_rs.m_sz); }
    bool operator==(T const* a_sz) const { return Equals(a_sz); }
    bool operator==(qCTSz const& a_rs) const { return Equals(a_rs.m_sz); }
    bool operator!=(T const* a_sz) const { return !Equals(a_sz); }
    bool operator!=(qCTSz const& a_rs) const { return !Equals(a_rs.m_sz); }
    bool EqualsN(T const* a_sz, unsigned int a_uCount) const { return _NCmp(m_sz, a_sz, a_uCount) == 0; }
    bool EqualsInsensitive(T const* a_sz) const { return _ICmp(m_sz, a_sz) == 0; }
    int Compare(T const* a_sz) const { return _Cmp(m_sz, a_sz); }
    int CompareInsensitive(T const* a_sz) const { return _ICmp(m_sz, a_sz); }
    bool IsLess(T const* a_sz) const { return _Cmp(m_sz, a_sz) < 0; }

    // At the first a_c, or the shared empty text when a_c is absent (or 0).
    qCTSz FindFirst(T a_c) const
    {
        for (T const* p = m_sz; *p != 0; ++p)
            if (*p == a_c)
                return qCTSz(p);
        return qCTSz();
    }

    bool StartsWith(T a_c) const { return m_sz[0] == a_c; }
    bool StartsWith(T const* a_szPrefix) const { return _NCmp(m_sz, a_szPrefix, _Len(a_szPrefix)) == 0; }
    bool StartsWith(qCTSz const& a_rsPrefix) const { return StartsWith(a_rsPrefix.m_sz); }
    bool StartsWith(qCTStr<T> const& a_rsPrefix) const
    {
        unsigned int const uLength = a_rsPrefix.GetLength();
        for (unsigned int i = 0; i < uLength; ++i)
            if (m_sz[i] == 0 || m_sz[i] != a_rsPrefix.m_sz[i])
                return false;       // stops at our terminator
        return true;
    }

    bool Contains(T a_c) const { return a_c == 0 || FindFirst(a_c).IsNotEmpty(); }
    // Every character equals a_c; true for the empty text. Nothing but the
    // terminator equals 0, so ContainsOnly(0) is IsEmpty().
    bool ContainsOnly(T a_c) const
    {
        if (a_c == 0)
            return IsEmpty();
        for (T const* p = m_sz; *p != 0; ++p)
            if (*p != a_c)
                return false;
        return true;
    }
    bool Contains(T const* a_sz) const { return _Str(m_sz, a_sz) != nullptr; }
    bool ContainsInsensitive(T a_c) const { return qStrIChr(m_sz, a_c) != nullptr; }
    bool ContainsInsensitive(T const* a_sz) const { return qStrIStr(m_sz, a_sz) != nullptr; }

    // Every blank-separated word of the request occurs in the text, ignoring
    // case; an empty or blank request matches everything.
    bool MatchesRequestString(T const* a_szRequest) const
    {
        T const* p = a_szRequest;
        for (;;)
        {
            while (*p == ' ')
                ++p;
            if (*p == 0)
                return true;
            T const* pWord = p;
            while (*p != 0 && *p != ' ')
                ++p;
            if (!qStrNIStr(m_sz, pWord, static_cast<unsigned int>(p - pWord)))
                return false;
        }
    }

    // The text is a list of elements separated by a_cSeparator: at the start
    // of the first element equal to a_szKey (running on to the end of the
    // text), or the shared empty text.
    qCTSz FindFirstSplitEqual(T const* a_szKey, T a_cSeparator) const
    {
        unsigned int const uKey = _Len(a_szKey);
        T const* pElement = m_sz;
        for (;;)
        {
            T const* pEnd = pElement;
            while (*pEnd != 0 && *pEnd != a_cSeparator)
                ++pEnd;
            if (static_cast<unsigned int>(pEnd - pElement) == uKey && _NCmp(pElement, a_szKey, uKey) == 0)
                return qCTSz(pElement);
            if (*pEnd == 0)
                return qCTSz();
            pElement = pEnd + 1;
        }
    }

    bool IsLatinPrintable() const { return GetFirstNonLatinPrintableCharacterIndex() == 0xFFFFFFFFu; }
    unsigned int GetFirstNonLatinPrintableCharacterIndex() const   // 0xFFFFFFFF when every character is
    {
        for (unsigned int i = 0; m_sz[i] != 0; ++i)
        {
            uint32_t const c = sizeof(T) == 1 ? static_cast<unsigned char>(m_sz[i]) : static_cast<uint32_t>(m_sz[i]);
            if (!qSUnicode::IsLatinPrintableCodepoint(c))
                return i;
        }
        return 0xFFFFFFFFu;
    }

    int Scan(T const* a_szFormat, ...) const
    {
        va_list Args;
        va_start(Args, a_szFormat);
        int const iResult = qStrScanArgs(m_sz, a_szFormat, Args);
        va_end(Args);
        return iResult;
    }

    void* ScanPtr() const { bool b; return qStrToPtr(m_sz, b); }
    void* ScanPtr(bool& a_bOk) const { return qStrToPtr(m_sz, a_bOk); }
    int ScanInt() const { bool b; return qStrToInt(m_sz, b); }
    int ScanInt(bool& a_bOk) const { return qStrToInt(m_sz, a_bOk); }
    unsigned int ScanUInt() const { bool b; return qStrToUInt(m_sz, b); }
    unsigned int ScanUInt(bool& a_bOk) const { return qStrToUInt(m_sz, a_bOk); }
    float ScanFloat() const { bool b; return qStrToFloat(m_sz, b); }
    float ScanFloat(bool& a_bOk) const { return qStrToFloat(m_sz, a_bOk); }
    int ScanHexaInt() const { bool b; return qStrHexaToInt(m_sz, b); }
    int ScanHexaInt(bool& a_bOk) const { return qStrHexaToInt(m_sz, a_bOk); }
    unsigned int ScanHexaUInt() const { bool b; return qStrHexaToUInt(m_sz, b); }
    unsigned int ScanHexaUInt(bool& a_bOk) const { return qStrHexaToUInt(m_sz, a_bOk); }

private:
    static unsigned int _Len(T const* a_sz) { return static_cast<unsigned int>(std::char_traits<T>::length(a_sz)); }
    static int _Cmp(T const* a_sz1, T const* a_sz2)
    {
        if constexpr (sizeof(T) == 1)
            return std::strcmp(a_sz1, a_sz2);
        else
            return std::wcscmp(a_sz1, a_sz2);
    }
    static int _NCmp(T const* a_sz1, T const* a_sz2, unsigned int a_uCount)
    {
        if constexpr (sizeof(T) == 1)
            return std::strncmp(a_sz1, a_sz2, a_uCount);
        else
            return std::wcsncmp(a_sz1, a_sz2, a_uCount);
    }
    static int _ICmp(T const* a_sz1, T const* a_sz2)
    {
        if constexpr (sizeof(T) == 1)
            return strcasecmp(a_sz1, a_sz2);
        else
            return wcscasecmp(a_sz1, a_sz2);
    }
    static T const* _Str(T const* a_sz, T const* a_szFind)
    {
        if constexpr (sizeof(T) == 1)
            return std::strstr(a_sz, a_szFind);
        else
            return std::wcsstr(a_sz, a_szFind);
    }
};

template <class T>
qCTStr<T>::qCTStr(qCTSz<T> const& a_rs) : qCTStr(a_rs.m_sz, nullptr, _Length(a_rs.m_sz), false, true)
{
}

// A view whose text (up to four characters) lives in the object itself. A copy
// points at its own characters, never into the object it was copied from.
template <class T>
class qCTStrChars : public qCTStr<T>
{
    using tStr = qCTStr<T>;

public:
    T m_acChars[5];

    explicit qCTStrChars(T a_c0) : tStr(m_acChars, nullptr, 0, false, true) { Set(a_c0); }
    qCTStrChars(T a_c0, T a_c1) : tStr(m_acChars, nullptr, 0, false, true) { Set(a_c0, a_c1); }
    qCTStrChars(T a_c0, T a_c1, T a_c2) : tStr(m_acChars, nullptr, 0, false, true) { Set(a_c0, a_c1, a_c2); }
    qCTStrChars(T a_c0, T a_c1, T a_c2, T a_c3) : tStr(m_acChars, nullptr, 0, false, true) { Set(a_c0, a_c1, a_c2, a_c3); }
    qCTStrChars(qCTStrChars const& a_rs) : tStr(m_acChars, nullptr, 0, false, true) { *this = a_rs; }
    qCTStrChars& operator=(qCTStrChars const& a_rs)
    {
        std::memcpy(m_acChars, a_rs.m_acChars, sizeof(m_acChars));
        this->m_sz = m_acChars;
        this->m_uStrWord = a_rs.m_uStrWord;
        return *this;
    }

    unsigned int Set(T a_c0) { return _Set(1, a_c0, 0, 0, 0); }
    unsigned int Set(T a_c0, T a_c1) { return _Set(2, a_c0, a_c1, 0, 0); }
    unsigned int Set(T a_c0, T a_c1, T a_c2) { return _Set(3, a_c0, a_c1, a_c2, 0); }
    unsigned int Set(T a_c0, T a_c1, T a_c2, T a_c3) { return _Set(4, a_c0, a_c1, a_c2, a_c3); }
    void Clear() { _Set(0, 0, 0, 0, 0); }

private:
    unsigned int _Set(unsigned int a_uCount, T a_c0, T a_c1, T a_c2, T a_c3)
    {
        m_acChars[0] = a_c0;
        m_acChars[1] = a_c1;
        m_acChars[2] = a_c2;
        m_acChars[3] = a_c3;
        m_acChars[4] = 0;
        this->m_uStrWord = (this->m_uStrWord & ~tStr::c_uLengthMask) | a_uCount;
        return this->m_uStrWord;
    }
};

// Its text pointer points into the object, so containers that move elements as
// raw bytes must refuse it (Common/Containers/qTypeSpecifierUtil.h).
template <class T>
struct qSTIsBytewiseRelocatable;
template <class T>
struct qSTIsBytewiseRelocatable<qCTStrChars<T> >
{
    static constexpr bool c_bValue = false;
};

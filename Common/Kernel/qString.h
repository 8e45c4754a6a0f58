// The owning string qCTString<T>: a text view plus the capacity of its own
// buffer. Constant text (literals, "abc"_qs) is shared until first written;
// an owned buffer holds at least 15 characters besides the terminator and grows
// to the larger of twice its capacity and the needed length; assigning an empty
// text releases it. All memory comes from qCBasicAllocator.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qStr.h"

// The low N bytes of the value as 2 x N lower-case hexadecimal digits (N = 1,
// 2, 4 or 8); the kernel's one hexadecimal writer (qStringFormat.cpp).
template <class T, unsigned int N>
void _qCTStringAddHexadecimal(unsigned long a_uValue, qCTString<T>& a_rsOut);

template <class T>
class qCTString : public qCTStr<T>
{
    using tStr = qCTStr<T>;
    using TOther = std::conditional_t<std::is_same_v<T, char>, wchar_t, char>;
    static constexpr unsigned int c_uLengthMask = tStr::c_uLengthMask;
    static constexpr unsigned int c_uConstBit = tStr::c_uConstBit;
    static constexpr unsigned int c_uPureBit = tStr::c_uPureBit;

public:
    static constexpr unsigned int c_uMinCapacity = 15;

    [[no_unique_address]] qCBasicAllocator m_oAllocator;
    unsigned int m_uCapacity;               // characters besides the terminator; 0 when nothing is owned
    bool m_bReserved;                       // false, unused by the kernel

    // The empty constant string (word 0x40000000, capacity 0).
    qCTString() : tStr(_qTEmptySz<T>, nullptr, 0, true, false), m_uCapacity(0), m_bReserved(false) {}
    // A constant source is shared; any other is copied into a buffer of at
    // least 15 characters (even an empty one).
    qCTString(tStr const& a_rs) : qCTString() { _InitFrom(a_rs); }
    qCTString(qCTString const& a_rs) : qCTString() { _InitFrom(a_rs); }
    // A pointer is always copied, even when it points at a literal.
    qCTString(T const* a_sz) : qCTString() { _AddStr(tStr(a_sz)); }
    qCTString(tStr const& a_rs1, T const* a_sz2) : qCTString() { _Assign(a_rs1, tStr(a_sz2)); }
    qCTString(T const* a_sz1, T const* a_sz2) : qCTString() { _Assign(tStr(a_sz1), tStr(a_sz2)); }
    ~qCTString() { _Release(); }

    qCTString& operator=(qCTString const& a_rs) { _Assign(a_rs); return *this; }
    qCTString& operator=(tStr const& a_rs) { _Assign(a_rs); return *this; }
    qCTString& operator=(T const* a_sz) { _Assign(tStr(a_sz)); return *this; }

    // Advancing would lose the owned block.
    qCTString& operator++() = delete;

    // Assignment. The length word is replaced, the constant flag follows the
    // path taken, the pure flag stays.
    void _Assign(tStr const& a_rs);                         // shares a constant view, copies any other
    void _Assign(qCTStr<TOther> const& a_rs);               // width conversion, never shared
    void _Assign(tStr const& a_rs1, tStr const& a_rs2);     // concatenation
    void _Assign(tStr const* const* a_ppsViews, unsigned int a_uCount);
    void _Assign(tStr const* a_psViews, unsigned int a_uCount, unsigned long a_uStride);
    void Set(tStr const* const* a_ppsViews, unsigned int a_uCount) { _Assign(a_ppsViews, a_uCount); }
    void Set(tStr const* a_psViews, unsigned int a_uCount) { _Assign(a_psViews, a_uCount, sizeof(tStr)); }

    // Appending.
    void _AddStr(tStr const& a_rs);
    void _AddStr(qCTStr<TOther> const& a_rs);               // width conversion
    qCTString& operator+=(char const* a_sz) { _AddStr(qCTStr<char>(a_sz)); return *this; }
    template <class U = T>
        requires std::is_same_v<U, wchar_t>
    qCTString& operator+=(wchar_t const* a_sz)
    {
        _AddStr(tStr(a_sz));
        return *this;
    }
    unsigned int _AddChar(T a_c);                           // returns the new word
    unsigned int _AddChar(TOther a_c);                      // width conversion
    void AddRange(tStr const& a_rs, unsigned int a_uStart, unsigned int a_uCount);   // range unchecked
    // Decodes UTF-8 and appends it; answers the error count and stores the
    // offset of the first error through a_puFirst (0xFFFFFFFF when none).
    // For char strings the fallback selects what an unconvertible code point
    // gives: 0 stops, 1 its low 8 bits, 2 and 3 nothing, any other value itself.
    unsigned int AddUtf8(char const* a_szUtf8, T a_cFallback, unsigned int* a_puFirst);

    // The members of one width only are member templates (U is always T), so
    // that instantiating the class never instantiates the other width's ones;
    // qString.cpp instantiates them for their width.
    template <class U = T>
        requires std::is_same_v<U, char>
    __attribute__((format(printf, 2, 3))) void Print(char const* a_szFormat, ...);
    template <class U = T>
        requires std::is_same_v<U, char>
    __attribute__((format(printf, 2, 0))) void Print(char const* a_szFormat, va_list a_Args);
    template <class U = T>
        requires std::is_same_v<U, char>
    __attribute__((format(printf, 2, 3))) void AddPrint(char const* a_szFormat, ...);
    template <class U = T>
        requires std::is_same_v<U, char>
    __attribute__((format(printf, 2, 0))) void AddPrint(char const* a_szFormat, va_list a_Args);
    template <class U = T>
        requires std::is_same_v<U, wchar_t>
    void Print(wchar_t const* a_szFormat, ...);
    template <class U = T>
        requires std::is_same_v<U, wchar_t>
    void Print(wchar_t const* a_szFormat, va_list a_Args);
    template <class U = T>
        requires std::is_same_v<U, wchar_t>
    void AddPrint(wchar_t const* a_szFormat, ...);
    template <class U = T>
        requires std::is_same_v<U, wchar_t>
    void AddPrint(wchar_t const* a_szFormat, va_list a_Args);

    // Lower-case hexadecimal, zero-padded to two digits per byte of the type.
    void AddHexadecimal(signed char a_v) { _qCTStringAddHexadecimal<T, 1>(static_cast<unsigned char>(a_v), *this); }
    void AddHexadecimal(unsigned char a_v) { _qCTStringAddHexadecimal<T, 1>(a_v, *this); }
    void AddHexadecimal(short a_v) { _qCTStringAddHexadecimal<T, 2>(static_cast<unsigned short>(a_v), *this); }
    void AddHexadecimal(unsigned short a_v) { _qCTStringAddHexadecimal<T, 2>(a_v, *this); }
    void AddHexadecimal(int a_v) { _qCTStringAddHexadecimal<T, 4>(static_cast<unsigned int>(a_v), *this); }
    void AddHexadecimal(unsigned int a_v) { _qCTStringAddHexadecimal<T, 4>(a_v, *this); }
    void AddHexadecimal(long a_v) { _qCTStringAddHexadecimal<T, 8>(static_cast<unsigned long>(a_v), *this); }
    void AddHexadecimal(unsigned long a_v) { _qCTStringAddHexadecimal<T, 8>(a_v, *this); }
    void AddHexadecimal(long long a_v) { _qCTStringAddHexadecimal<T, 8>(static_cast<unsigned long>(a_v), *this); }
    void AddHexadecimal(unsigned long long a_v) { _qCTStringAddHexadecimal<T, 8>(static_cast<unsigned long>(a_v), *this); }
    void AddHexadecimal(void const* a_p) { _qCTStringAddHexadecimal<T, 8>(reinterpret_cast<uintptr_t>(a_p), *this); }

    // Each byte as two letters 'a' + low nibble, 'a' + high nibble, and back.
    template <class U = T>
        requires std::is_same_v<U, char>
    void EncodeSimple16(qCTStr<char> const& a_rs);
    template <class U = T>
        requires std::is_same_v<U, char>
    void DecodeSimple16(qCTStr<char> const& a_rs);

    // A writable buffer of at least n characters besides the terminator; the
    // length word is left to the caller. n = 0 releases the buffer and returns null.
    T* Resize(unsigned int a_uCount)
    {
        if (a_uCount == 0)
        {
            Clear();
            return nullptr;
        }
        if (a_uCount <= m_uCapacity)
            return _GetBuffer();
        return _Grow(a_uCount);
    }
    // Owns a buffer of at least n characters: from constant text, 15 or n
    // (the first min(capacity, length) characters kept); from an owned buffer,
    // the larger of twice the capacity and n. A length past 0x3FFFFFFF is fatal.
    T* _Grow(unsigned int a_uCount);
    void Clear()                            // releases the buffer; empty constant string, pure kept
    {
        _Release();
        this->m_sz = _qTEmptySz<T>;
        this->m_uStrWord = (this->m_uStrWord & c_uPureBit) | c_uConstBit;
        m_uCapacity = 0;
    }
    void ReduceLength(unsigned int a_uLength);
    void ReduceToCodepointsCount(unsigned int a_uCount);
    T* UnConstBuffer();                     // copies constant text into an owned buffer
    T* UnConstBufferIfNeeded() { return this->IsConst() ? UnConstBuffer() : _GetBuffer(); }
    bool SelfCheck() const;                 // every character in the safe file-name set

    // Editing (qStringSearch.cpp). Every write first turns constant text into
    // an owned buffer; an operation that finds nothing to change keeps it shared.
    // Positions and counts past the text change nothing.
    unsigned int Remove(unsigned int a_uIndex);             // returns the new word
    void RemoveRange(unsigned int a_uIndex, unsigned int a_uCount);
    unsigned int RemoveAny(T a_c);                          // how many were removed
    // Removes each position p where a_pfMatch(p, text of a_rs, its length) holds,
    // skipping the match; an empty a_rs is never found.
    unsigned int _RemoveAny(tStr const& a_rs, bool (*a_pfMatch)(T const*, T const*, unsigned int));
    bool RemoveEndIfIs(tStr const& a_rs);
    void ReplaceEnd(tStr const& a_rsOldEnd, tStr const& a_rsNewEnd);   // the caller knows the text ends with the old end
    bool ReplaceEndIfIs(tStr const& a_rsOldEnd, tStr const& a_rsNewEnd);
    unsigned int Replace(T a_cFrom, T a_cTo);
    unsigned int Replace(tStr const& a_rsFrom, tStr const& a_rsTo);    // rebuilt and assigned, even without a match
    void ToLower();                         // the C library's mapping; bytes 0x80-0xFF unchanged
    void ToUpper();
    void TrimRight(T a_c);
    qCTString SubStr(unsigned int a_uStart, unsigned int a_uCount) const;
    void SubStr(unsigned int a_uStart, unsigned int a_uCount, qCTString& a_rsOut) const;
    void Concat(T a_cSeparator, qCTBuffer<qCTString<T>> const& a_rParts);

private:
    T* _GetBuffer() const { return const_cast<T*>(this->m_sz); }
    void _SetLength(unsigned int a_uLength)
    {
        this->m_uStrWord = (this->m_uStrWord & ~c_uLengthMask) | (a_uLength & c_uLengthMask);
    }
    static size_t _BlockSize(unsigned int a_uCapacity) { return (size_t(a_uCapacity) + 1) * sizeof(T); }
    void _Release()
    {
        if (m_uCapacity != 0 && !this->IsConst())
            qCBasicAllocator::Deallocate(_GetBuffer(), _BlockSize(m_uCapacity), alignof(T));
    }
    void _InitFrom(tStr const& a_rs);
    // Offset of a text inside our own buffer, or -1: a source that lies in the
    // buffer must be found again once a reallocation has moved it.
    std::ptrdiff_t _FindOwnedOffset(T const* a_p) const
    {
        if (m_uCapacity == 0 || this->IsConst())
            return -1;
        uintptr_t const uBuffer = reinterpret_cast<uintptr_t>(this->m_sz);
        uintptr_t const uText = reinterpret_cast<uintptr_t>(a_p);
        if (uText < uBuffer || uText > uBuffer + size_t(m_uCapacity) * sizeof(T))
            return -1;
        return static_cast<std::ptrdiff_t>((uText - uBuffer) / sizeof(T));
    }
    T* _GrowKeeping(unsigned int a_uCount, T const*& a_rpSource)
    {
        std::ptrdiff_t const iOffset = _FindOwnedOffset(a_rpSource);
        T* const pBuffer = _Grow(a_uCount);
        if (iOffset >= 0)
            a_rpSource = pBuffer + iOffset;
        return pBuffer;
    }
    bool _AliasesAny(tStr const* const* a_ppsViews, unsigned int a_uCount) const;
    void _Swap(qCTString& a_rs);
    void _AddPrint(T const* a_szFormat, va_list a_Args);
};

// Appending is the hot path: kept inline so a loop of single characters costs
// a compare and two stores until the buffer is full.
template <class T>
inline unsigned int qCTString<T>::_AddChar(T a_c)
{
    unsigned int const uLength = this->GetLength();
    T* const pBuffer = Resize(uLength + 1);
    // Resize has checked the new length against the mask (and may have
    // cleared the constant flag), so adding one to the word cannot carry into
    // the flags. The word is written before the characters: a char store may
    // alias it, and the next call would wait on a reload.
    unsigned int const uWord = this->m_uStrWord + 1;
    this->m_uStrWord = uWord;
    pBuffer[uLength] = a_c;
    pBuffer[uLength + 1] = 0;
    return uWord;
}

template <class T>
inline unsigned int qCTString<T>::_AddChar(TOther a_c)
{
    if constexpr (sizeof(T) == 1)
        return _AddChar(static_cast<T>(static_cast<unsigned int>(a_c) & 0xFFu));   // low 8 bits
    else
        return _AddChar(static_cast<T>(static_cast<unsigned char>(a_c)));         // byte as its code point
}

template <class T>
inline void qCTString<T>::_AddStr(tStr const& a_rs)
{
    unsigned int const uAdded = a_rs.GetLength();
    if (uAdded == 0)
        return;
    unsigned int const uLength = this->GetLength();
    if (uLength == 0)
    {
        _Assign(a_rs);
        return;
    }
    unsigned int const uTotal = uLength + uAdded;
    T const* pSource = a_rs.m_sz;
    T* const pBuffer = uTotal <= m_uCapacity ? _GetBuffer() : _GrowKeeping(uTotal, pSource);
    std::memmove(pBuffer + uLength, pSource, size_t(uAdded) * sizeof(T));
    pBuffer[uTotal] = 0;
    _SetLength(uTotal);
}

template <class T>
inline void qCTString<T>::AddRange(tStr const& a_rs, unsigned int a_uStart, unsigned int a_uCount)
{
    if (a_uCount == 0)
        return;
    unsigned int const uLength = this->GetLength();
    unsigned int const uTotal = uLength + a_uCount;
    T const* pSource = a_rs.m_sz + a_uStart;
    T* const pBuffer = uTotal <= m_uCapacity ? _GetBuffer() : _GrowKeeping(uTotal, pSource);
    std::memmove(pBuffer + uLength, pSource, size_t(a_uCount) * sizeof(T));
    pBuffer[uTotal] = 0;
    _SetLength(uTotal);
}

template <class T>
inline void qCTString<T>::_Assign(tStr const& a_rs)
{
    if (a_rs.IsConst())
    {
        _Release();
        m_uCapacity = 0;
        this->m_sz = a_rs.m_sz;
        this->m_uStrWord = (this->m_uStrWord & c_uPureBit) | c_uConstBit | a_rs.GetLength();
        return;
    }
    unsigned int const uLength = a_rs.GetLength();
    if (uLength == 0)
    {
        Clear();
        return;
    }
    T const* pSource = a_rs.m_sz;
    T* const pBuffer = uLength <= m_uCapacity ? _GetBuffer() : _GrowKeeping(uLength, pSource);
    std::memmove(pBuffer, pSource, size_t(uLength) * sizeof(T));
    pBuffer[uLength] = 0;
    _SetLength(uLength);
}

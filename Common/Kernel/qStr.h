// The text view qCTStr<T>: a pointer and one 32-bit word (length, constant and
// pure flags), and the shared empty texts. A view owns nothing and never
// allocates; it is valid as long as the text it points at.
#pragma once

#include <cstring>
#include <cwchar>
#include <string>

// Character types as they are named in type names ("qCTString<qCharA>").
using qCharA = char;
using qCharW = wchar_t;                     // 32 bits: one UTF-32 code point per character

// One shared empty text per character type. Arrays, not literals: an inline
// array has one address in the whole program, so "is this the shared empty
// text" is a pointer comparison in every translation unit.
inline constexpr char _qaEmptyTextA[1] = {};
inline constexpr wchar_t _qaEmptyTextW[1] = {};
inline constexpr char const* c_szaEmpty = _qaEmptyTextA;
inline constexpr wchar_t const* c_szwEmpty = _qaEmptyTextW;

class qCBasicAllocator;
template <class T> class qCTString;
template <class T> class qCTSz;
template <class T> class qCTBuffer;
template <class T, class Allocator, unsigned long Alignment> class qCTVector;

template <class T> inline constexpr T const* _qTEmptySz = nullptr;
template <> inline constexpr char const* _qTEmptySz<char> = c_szaEmpty;
template <> inline constexpr wchar_t const* _qTEmptySz<wchar_t> = c_szwEmpty;

// A view of a text. Word layout: bits 0-29 the length in characters (without
// the terminator), bit 30 constant (static text, never owned, shared by owning
// strings until written), bit 31 pure (set in every bare view, clear in every
// owning string). Lengths are masked to 30 bits; the flags are kept unless an
// operation says otherwise.
// A view of length 0 is always the shared empty text, whatever pointer it was
// given (which is then never read: it may be null or one past a buffer). A
// view given a length keeps it, even over bytes that begin with a zero: the
// bytes are the caller's, and a length dropped to 0 would let a copy of
// "length" characters read past the shared one.
template <class T>
class qCTStr
{
public:
    static constexpr unsigned int c_uLengthMask = 0x3FFFFFFFu;
    static constexpr unsigned int c_uConstBit = 0x40000000u;
    static constexpr unsigned int c_uPureBit = 0x80000000u;

    T const* m_sz;                          // never null
    union
    {
        unsigned int m_uStrWord;
        struct
        {
            unsigned int m_uLength : 30;
            unsigned int m_bConst : 1;
            unsigned int m_bPure : 1;
        };
    };

    // The shared empty text, constant and pure (word 0xC0000000).
    constexpr qCTStr() : m_sz(_qTEmptySz<T>), m_uStrWord(c_uConstBit | c_uPureBit) {}
    // Not constant: the pointer may be a caller's buffer.
    constexpr qCTStr(T const* a_sz) : qCTStr(a_sz, _Length(a_sz), false, true) {}
    constexpr qCTStr(T const* a_sz, unsigned int a_uLength) : qCTStr(a_sz, a_uLength, false, true) {}
    // Same text, constant flag copied, pure set.
    constexpr qCTStr(qCTStr const& a_rs) : m_sz(a_rs.m_sz), m_uStrWord(a_rs.m_uStrWord | c_uPureBit) {}
    qCTStr(std::basic_string<T> const& a_rs) : qCTStr(a_rs.data(), static_cast<unsigned int>(a_rs.size()), false, true) {}
    constexpr qCTStr(T const* a_sz, bool a_bConst, bool a_bPure) : qCTStr(a_sz, _Length(a_sz), a_bConst, a_bPure) {}
    constexpr qCTStr(T const* a_sz, unsigned int a_uLength, bool a_bConst, bool a_bPure)
        : m_sz(a_uLength ? a_sz : _qTEmptySz<T>), m_uStrWord(_Word(a_uLength, a_bConst, a_bPure))
    {
    }
    // The bare text's pointer as it is (no shared empty text put in its
    // place), length to its terminator, not constant. Defined in qSz.h.
    qCTStr(qCTSz<T> const& a_rs);
    // Unchecked: the pointer is stored as given (the void* only selects this form).
    constexpr qCTStr(T const* a_sz, void*, unsigned int a_uLength, bool a_bConst, bool a_bPure)
        : m_sz(a_sz), m_uStrWord(_Word(a_uLength, a_bConst, a_bPure))
    {
    }

    // Takes the text, length and constant flag; this view's pure flag stays.
    qCTStr& operator=(qCTStr const& a_rs)
    {
        m_sz = a_rs.m_sz;
        m_uStrWord = (a_rs.m_uStrWord & ~c_uPureBit) | (m_uStrWord & c_uPureBit);
        return *this;
    }

    void _SetConst(bool a_bConst) { m_uStrWord = (m_uStrWord & ~c_uConstBit) | (a_bConst ? c_uConstBit : 0u); }
    void _SetEmpty()                        // shared empty text, constant, pure kept
    {
        m_sz = _qTEmptySz<T>;
        m_uStrWord = (m_uStrWord & c_uPureBit) | c_uConstBit;
    }

    qCTStr const& Str() const { return *this; }
    constexpr unsigned int GetLength() const { return m_uStrWord & c_uLengthMask; }
    constexpr bool IsConst() const { return (m_uStrWord & c_uConstBit) != 0; }
    constexpr bool IsPure() const { return (m_uStrWord & c_uPureBit) != 0; }

    T GetAt(unsigned int a_uIndex) const { return m_sz[a_uIndex]; }      // unchecked; the length gives the terminator
    T operator[](unsigned int a_uIndex) const { return m_sz[a_uIndex]; }
    T GetFirst() const { return m_sz[0]; }                                // the terminator when empty
    T GetLast() const { return m_sz[GetLength() ? GetLength() - 1 : 0]; } // the terminator when empty
    void SelfCheck() const {}               // pointer checks are compiled out

    // With a zero-terminated text: the C comparison of both texts.
    bool Equals(T const* a_sz) const { return _Compare(m_sz, a_sz) == 0; }
    bool operator==(T const* a_sz) const { return Equals(a_sz); }
    bool operator!=(T const* a_sz) const { return !Equals(a_sz); }
    // With a view: same length and same characters; nothing after the length is read.
    bool Equals(qCTStr const& a_rs) const
    {
        unsigned int const uLength = GetLength();
        return uLength == a_rs.GetLength() && std::memcmp(m_sz, a_rs.m_sz, uLength * sizeof(T)) == 0;
    }
    bool operator==(qCTStr const& a_rs) const { return Equals(a_rs); }
    bool operator!=(qCTStr const& a_rs) const { return !Equals(a_rs); }

    // The tail from character n, constant flag kept, pure set. n at or past the
    // length gives the shared empty view (word 0xC0000000): never a pointer
    // outside the text.
    qCTStr operator+(unsigned int a_uCount) const
    {
        unsigned int const uLength = GetLength();
        if (a_uCount >= uLength)
            return qCTStr();
        return qCTStr(m_sz + a_uCount, uLength - a_uCount, IsConst(), true);
    }
    qCTStr operator+(int a_iCount) const { return operator+(static_cast<unsigned int>(a_iCount)); }
    // In place; at or past the length the view becomes the shared empty text
    // (constant set, pure kept).
    qCTStr& operator+=(unsigned int a_uCount)
    {
        unsigned int const uLength = GetLength();
        if (a_uCount >= uLength)
        {
            _SetEmpty();
            return *this;
        }
        m_sz += a_uCount;
        m_uStrWord = (m_uStrWord & ~c_uLengthMask) | (uLength - a_uCount);
        return *this;
    }
    qCTStr& operator++() { return *this += 1u; }   // an empty view stays empty

    // Code points: UTF-8 for char texts, one per character for wchar_t. Only
    // the view's own characters are read.
    unsigned int ComputeCodepointsCount() const;
    unsigned int ComputeLengthForCodepointsCount(unsigned int a_uCount) const;   // characters of the first n code points
    bool ContainsMoreCodepointsThan(unsigned int a_uCount) const;

    // Searching (qStringSearch.cpp). Results that are views are tails of this
    // text: constant flag copied, pure set; a tail of length 0 is the shared
    // empty text. Every read stays within the view's length. Indices are
    // 0xFFFFFFFF when nothing is found.
    qCTStr FindFirst(qCTStr const& a_rs) const;             // the shared empty view when absent
    qCTStr FindFirst(T a_c) const;                          // the length-0 tail when absent (and for 0)
    unsigned int FindFirstIndex(qCTStr const& a_rs) const;
    unsigned int FindFirstIndex(T a_c) const;
    unsigned int FindFirstIndexInsensitive(qCTStr const& a_rs) const;   // an empty text is never found
    unsigned int FindFirstIndexInsensitive(T a_c) const;
    qCTStr FindLast(qCTStr const& a_rs) const;              // an empty text matches at the end
    qCTStr FindLast(T a_c) const;                           // 0 finds the end; absent gives the shared empty view
    bool EndsWith(qCTStr const& a_rs) const;
    bool EndsWith(T a_c) const;
    bool EndsWithInsensitive(qCTStr const& a_rs) const;
    // Appends this text to a_rsOut with every occurrence of a_rsFrom replaced,
    // left to right, not overlapping; an empty a_rsFrom is never found.
    void Replace(qCTStr const& a_rsFrom, qCTStr const& a_rsTo, qCTString<T>& a_rsOut) const;
    bool CopyTo(T* a_pDestination, unsigned int a_uSize) const;   // false when cut to a_uSize - 1 characters
    // Clears a_rvOut, then one element per piece between separators; empty
    // pieces only with a_bKeepEmpty.
    void Split(T a_cSeparator, qCTVector<qCTString<T>, qCBasicAllocator, 0>& a_rvOut, bool a_bKeepEmpty) const;

protected:
    static constexpr unsigned int _Word(unsigned int a_uLength, bool a_bConst, bool a_bPure)
    {
        return (a_uLength & c_uLengthMask) | (a_bConst ? c_uConstBit : 0u) | (a_bPure ? c_uPureBit : 0u);
    }
    static constexpr unsigned int _Length(T const* a_sz)
    {
        return static_cast<unsigned int>(std::char_traits<T>::length(a_sz));
    }
    static int _Compare(T const* a_sz1, T const* a_sz2)
    {
        if constexpr (sizeof(T) == 1)
            return std::strcmp(a_sz1, a_sz2);
        else
            return std::wcscmp(a_sz1, a_sz2);
    }
};

// Bounded UTF-8 counting used by the code-point operations of char views
// (the decoding automaton of qUnicode.h).
unsigned int _qStrUtf8CountCodepoints(char const* a_sz, unsigned int a_uLength);
unsigned int _qStrUtf8CharsForCodepoints(char const* a_sz, unsigned int a_uLength, unsigned int a_uCount);

template <>
inline unsigned int qCTStr<char>::ComputeCodepointsCount() const
{
    return _qStrUtf8CountCodepoints(m_sz, GetLength());
}
template <>
inline unsigned int qCTStr<char>::ComputeLengthForCodepointsCount(unsigned int a_uCount) const
{
    return _qStrUtf8CharsForCodepoints(m_sz, GetLength(), a_uCount);
}
template <>
inline bool qCTStr<char>::ContainsMoreCodepointsThan(unsigned int a_uCount) const
{
    return ComputeLengthForCodepointsCount(a_uCount) < GetLength();
}
template <>
inline unsigned int qCTStr<wchar_t>::ComputeCodepointsCount() const
{
    return GetLength();
}
template <>
inline unsigned int qCTStr<wchar_t>::ComputeLengthForCodepointsCount(unsigned int a_uCount) const
{
    return a_uCount < GetLength() ? a_uCount : GetLength();
}
template <>
inline bool qCTStr<wchar_t>::ContainsMoreCodepointsThan(unsigned int a_uCount) const
{
    return a_uCount < GetLength();
}

// A constant view of a literal: both flags set, so "abc"_qs has the word
// 0xC0000003. Only real literals reach these operators, never a buffer whose
// text may change or die.
constexpr qCTStr<char> operator""_qs(char const* a_sz, std::size_t a_sLength)
{
    return qCTStr<char>(a_sz, static_cast<unsigned int>(a_sLength), true, true);
}
constexpr qCTStr<wchar_t> operator""_qs(wchar_t const* a_sz, std::size_t a_sLength)
{
    return qCTStr<wchar_t>(a_sz, static_cast<unsigned int>(a_sLength), true, true);
}

extern qCTStr<char> const c_sEmptyA;        // shared empty text, word 0xC0000000
extern qCTStr<wchar_t> const c_sEmptyW;
extern qCTStr<char> c_sEmpty;               // set again by _qInitEmptyString
extern qCTStr<char> const c_sTrue;          // "true", word 0xC0000004
extern qCTStr<char> const c_sFalse;         // "false", word 0xC0000005
extern int g_iInitEmptyString;

int _qInitEmptyString();                    // sets c_sEmpty to the shared empty view, returns 0

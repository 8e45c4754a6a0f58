// Searching, splitting and replacing in text views, and the editing operations
// of owning strings. Searches are bounded by the views' lengths (a view need
// not be terminated where its length ends); an empty searched text is never
// found where finding it would never advance.
#include "Common/Kernel/qString.h"

#include "Common/Containers/qBuffer.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Containers/qVector.h"

#include <cctype>
#include <cstring>
#include <cwctype>
#include <strings.h>

namespace
{
// Marks "no match" for the index searches. It cannot clash with a real position, because owning
// strings are held to c_uLengthMask, 0x3FFFFFFF characters.
constexpr unsigned int c_uNotFoundStringSearch = 0xFFFFFFFFu;

template <class T> inline T const* _qFindChar(T const* a_p, T a_c, unsigned int a_uCount)
{
    // Both calls are bounded by a_uCount rather than by a terminator, so a zero character inside
    // the range does not end the search. The choice is made at compile time by character size:
    // bytes go to memchr, wider characters to wmemchr.
    if constexpr (sizeof(T) == 1)
        return static_cast<T const*>(std::memchr(a_p, a_c, a_uCount));
    else
        return std::wmemchr(a_p, a_c, a_uCount);
}

template <class T> inline bool _qSame(T const* a_p1, T const* a_p2, unsigned int a_uCount)
{
    // memcmp counts bytes, hence the multiplication by the character size. A count of 0 compares
    // equal, and _qFind and the end tests rely on that.
    return std::memcmp(a_p1, a_p2, size_t(a_uCount) * sizeof(T)) == 0;
}

// Position of the first occurrence of a_pFind (a_uFind characters, at least
// one) in a_p (a_uCount characters) at or after a_uFrom, or c_uNotFoundStringSearch.
template <class T>
unsigned int _qFind(T const* a_p, unsigned int a_uCount, unsigned int a_uFrom, T const* a_pFind, unsigned int a_uFind)
{
    // The order of the two tests matters: the first guarantees that a_uCount - a_uFind cannot wrap
    // below zero in the second. With 5 characters and a searched text of 2, the last possible
    // start is 3, so a_uFrom = 4 is answered as not found.
    if (a_uFind > a_uCount || a_uFrom > a_uCount - a_uFind)
        return c_uNotFoundStringSearch;
    unsigned int const uLast = a_uCount - a_uFind;   // last position a match can start at
    T const cFirst = a_pFind[0];
    // No step in the loop header: the body jumps straight to the character after each failed
    // candidate.
    for (unsigned int uAt = a_uFrom; uAt <= uLast;)
    {
        // Looks for the first character among the remaining possible starts, uAt to uLast
        // inclusive. Any hit therefore has a_uFind characters left in the text, and the comparison
        // below cannot run past the end.
        T const* const pHit = _qFindChar(a_p + uAt, cFirst, uLast - uAt + 1);
        if (!pHit)
            return c_uNotFoundStringSearch;
        unsigned int const uHit = static_cast<unsigned int>(pHit - a_p);
        // The first character is already known to match, so the comparison covers the rest. For a
        // one-character search that is a count of 0, which is a match at once.
        if (_qSame(pHit + 1, a_pFind + 1, a_uFind - 1))
            return uHit;
        // Advances by one and not by a_uFind, so overlapping candidates are tried. Searching "aab"
        // in "aaab" fails at 0 and is then found at 1.
        uAt = uHit + 1;
    }
    return c_uNotFoundStringSearch;
}

// The cast to unsigned char is required: tolower is undefined for negative values other than EOF,
// and a plain char above 0x7F may be negative.
inline unsigned int _qFold(char a_c) { return static_cast<unsigned int>(std::tolower(static_cast<unsigned char>(a_c))); }
inline unsigned int _qFold(wchar_t a_c) { return static_cast<unsigned int>(std::towlower(static_cast<wint_t>(a_c))); }
inline unsigned int _qRaise(char a_c) { return static_cast<unsigned int>(std::toupper(static_cast<unsigned char>(a_c))); }
inline unsigned int _qRaise(wchar_t a_c) { return static_cast<unsigned int>(std::towupper(static_cast<wint_t>(a_c))); }

// Folds each pair to lower case and stops at the first difference. It has the same parameters as
// _qSame, so either one fits the a_pfMatch argument of _RemoveAny. A count of 0 answers true.
template <class T> inline bool _qSameInsensitive(T const* a_p1, T const* a_p2, unsigned int a_uCount)
{
    for (unsigned int i = 0; i < a_uCount; ++i)
        if (_qFold(a_p1[i]) != _qFold(a_p2[i]))
            return false;
    return true;
}

// Bytes 0x80-0xFF are left alone: they are parts of UTF-8 sequences.
inline char _qToLower(char a_c) { return static_cast<unsigned char>(a_c) >= 0x80 ? a_c : static_cast<char>(std::tolower(a_c)); }
inline char _qToUpper(char a_c) { return static_cast<unsigned char>(a_c) >= 0x80 ? a_c : static_cast<char>(std::toupper(a_c)); }
// The wide forms pass every character through the C library, so what changes depends on the
// current locale. The mapping is one character to one character, which is why ToLower and ToUpper
// can work in place without touching the length.
inline wchar_t _qToLower(wchar_t a_c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(a_c))); }
inline wchar_t _qToUpper(wchar_t a_c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(a_c))); }
} // namespace

// ---------------------------------------------------------------- views

template <class T>
qCTStr<T> qCTStr<T>::FindFirst(qCTStr const& a_rs) const
{
    // The answer is a view from the match to the end of this text, not just the matched part:
    // finding "." in "a.b.c" gives ".b.c". It points into the same characters, so it is valid for
    // as long as they are. An empty a_rs is found at 0 and gives the whole text.
    unsigned int const uAt = FindFirstIndex(a_rs);
    return uAt == c_uNotFoundStringSearch ? qCTStr() : qCTStr(m_sz + uAt, GetLength() - uAt, IsConst(), true);
}

template <class T>
qCTStr<T> qCTStr<T>::FindFirst(T a_c) const
{
    unsigned int const uAt = FindFirstIndex(a_c);
    if (uAt == c_uNotFoundStringSearch)
        return qCTStr(_qTEmptySz<T>, 0, IsConst(), true);
    return qCTStr(m_sz + uAt, GetLength() - uAt, IsConst(), true);
}

template <class T>
unsigned int qCTStr<T>::FindFirstIndex(qCTStr const& a_rs) const
{
    // _qFind reads a_pFind[0] and needs at least one character, so the empty text has to be
    // answered before the call.
    if (a_rs.GetLength() == 0)
        return 0;   // an empty text is found at the start
    return _qFind(m_sz, GetLength(), 0, a_rs.m_sz, a_rs.GetLength());
}

template <class T>
unsigned int qCTStr<T>::FindFirstIndex(T a_c) const
{
    // Zero is refused up front instead of being searched for. RemoveAny(T) and Replace(T, T) start
    // with this call, so passing 0 to them leaves the text unchanged and returns 0.
    if (a_c == 0)
        return c_uNotFoundStringSearch;
    T const* const p = _qFindChar(m_sz, a_c, GetLength());
    return p ? static_cast<unsigned int>(p - m_sz) : c_uNotFoundStringSearch;
}

template <class T>
unsigned int qCTStr<T>::FindFirstIndexInsensitive(qCTStr const& a_rs) const
{
    unsigned int const uFind = a_rs.GetLength(), uLength = GetLength();
    // An empty searched text is not found here, unlike in the case-sensitive FindFirstIndex, which
    // answers 0 for it.
    if (uFind == 0 || uFind > uLength)
        return c_uNotFoundStringSearch;
    for (unsigned int uAt = 0; uAt + uFind <= uLength; ++uAt)
    {
        bool bSame = true;
        // Compares upper-case forms, while _qSameInsensitive compares lower-case ones. The bSame
        // condition ends the inner loop at the first difference.
        for (unsigned int i = 0; i < uFind && bSame; ++i)
            bSame = _qRaise(m_sz[uAt + i]) == _qRaise(a_rs.m_sz[i]);
        if (bSame)
            return uAt;
    }
    return c_uNotFoundStringSearch;
}

template <class T>
unsigned int qCTStr<T>::FindFirstIndexInsensitive(T a_c) const
{
    if (a_c == 0)
        return c_uNotFoundStringSearch;
    // The one-character view refers to this local array. That is enough because only an index
    // leaves the function, not a view.
    T const acFind[2] = {a_c, 0};
    return FindFirstIndexInsensitive(qCTStr(acFind, 1));
}

template <class T>
qCTStr<T> qCTStr<T>::FindLast(qCTStr const& a_rs) const
{
    unsigned int const uFind = a_rs.GetLength(), uLength = GetLength();
    // Must come before the loop: uLength - uFind is unsigned and would wrap for a searched text
    // longer than this one.
    if (uFind > uLength)
        return qCTStr();
    // Counts down with an unsigned index: the test compares before decrementing, so position 0 is
    // still tried and the loop then ends. For "ab" in "abab" it starts at 3, tests 2 and returns
    // the view of the last "ab". An empty a_rs matches at uLength and gives an empty view at the
    // end of the text.
    for (unsigned int uAt = uLength - uFind + 1; uAt-- > 0;)
        if (_qSame(m_sz + uAt, a_rs.m_sz, uFind))
            return qCTStr(m_sz + uAt, uLength - uAt, IsConst(), true);
    return qCTStr();
}

template <class T>
qCTStr<T> qCTStr<T>::FindLast(T a_c) const
{
    unsigned int const uLength = GetLength();
    if (a_c == 0)
        return qCTStr(_qTEmptySz<T>, 0, IsConst(), true);   // the terminator
    for (unsigned int uAt = uLength; uAt-- > 0;)
        if (m_sz[uAt] == a_c)
            return qCTStr(m_sz + uAt, uLength - uAt, IsConst(), true);
    return qCTStr();
}

template <class T>
bool qCTStr<T>::EndsWith(qCTStr const& a_rs) const
{
    unsigned int const uFind = a_rs.GetLength(), uLength = GetLength();
    // The length test runs first and keeps the start of the comparison inside the text. An empty
    // a_rs is an end of any text, the empty one included.
    return uFind <= uLength && _qSame(m_sz + uLength - uFind, a_rs.m_sz, uFind);
}

template <class T>
bool qCTStr<T>::EndsWith(T a_c) const
{
    // The length test protects the index: for an empty text, GetLength() - 1 would wrap to the
    // largest unsigned value.
    return GetLength() != 0 && m_sz[GetLength() - 1] == a_c;
}

template <class T>
bool qCTStr<T>::EndsWithInsensitive(qCTStr const& a_rs) const
{
    unsigned int const uFind = a_rs.GetLength(), uLength = GetLength();
    return uFind <= uLength && _qSameInsensitive(m_sz + uLength - uFind, a_rs.m_sz, uFind);
}

// Appends to a_rsOut without clearing it, so existing contents stay in front of the result. An
// empty text adds nothing.
template <class T>
void qCTStr<T>::Replace(qCTStr const& a_rsFrom, qCTStr const& a_rsTo, qCTString<T>& a_rsOut) const
{
    unsigned int const uLength = GetLength(), uFrom = a_rsFrom.GetLength();
    if (uLength == 0)
        return;
    // With nothing to search for, the text is appended unchanged. _qFind could not be called here,
    // as it needs at least one character to look for.
    if (uFrom == 0)
    {
        a_rsOut.AddRange(*this, 0, uLength);
        return;
    }
    unsigned int uAt = 0;
    for (;;)
    {
        unsigned int const uHit = _qFind(m_sz, uLength, uAt, a_rsFrom.m_sz, uFrom);
        if (uHit == c_uNotFoundStringSearch)
            break;
        // Copies the stretch between the previous match and this one, then the replacement. The
        // search resumes behind the match in the source text, so inserted text is not searched
        // again.
        a_rsOut.AddRange(*this, uAt, uHit - uAt);
        a_rsOut._AddStr(a_rsTo);
        uAt = uHit + uFrom;
    }
    // Adds what follows the last match, or the whole text when there was none, since uAt is then
    // still 0.
    a_rsOut.AddRange(*this, uAt, uLength - uAt);
}

// Answers true when the whole text and its terminator fit. Otherwise the destination holds a
// terminated prefix: "hello" into a size of 4 gives "hel" and false. With a size of 0 nothing is
// written.
template <class T>
bool qCTStr<T>::CopyTo(T* a_pDestination, unsigned int a_uSize) const
{
    if (a_uSize == 0)
        return false;       // no room even for the terminator
    unsigned int const uLength = GetLength();
    // Strictly less, because the terminator needs one place of its own.
    if (uLength < a_uSize)
    {
        std::memcpy(a_pDestination, m_sz, size_t(uLength) * sizeof(T));
        a_pDestination[uLength] = 0;
        return true;
    }
    std::memcpy(a_pDestination, m_sz, size_t(a_uSize - 1) * sizeof(T));
    a_pDestination[a_uSize - 1] = 0;
    return false;
}

template <class T>
void qCTStr<T>::Split(T a_cSeparator, qCTVector<qCTString<T>, qCBasicAllocator, 0>& a_rvOut, bool a_bKeepEmpty) const
{
    a_rvOut.Clear();
    unsigned int const uLength = GetLength();
    unsigned int uStart = 0;
    // Runs one step past the last character so that the end of the text closes the final part just
    // as a separator would. The test on uAt < uLength comes first, so m_sz is not read at that
    // extra position.
    for (unsigned int uAt = 0; uAt <= uLength; ++uAt)
    {
        if (uAt < uLength && m_sz[uAt] != a_cSeparator)
            continue;
        // "a,,b," split at ',' gives "a", "", "b", "" with a_bKeepEmpty and "a", "b" without it.
        // An empty text gives one empty part with the flag and no parts without it.
        if (uAt > uStart || a_bKeepEmpty)
            a_rvOut.Add().AddRange(*this, uStart, uAt - uStart);
        uStart = uAt + 1;
    }
}

// ---------------------------------------------------------------- owning strings

template <class T>
unsigned int qCTString<T>::Remove(unsigned int a_uIndex)
{
    unsigned int const uLength = this->GetLength();
    // An index past the end changes nothing. Every path returns the current m_uStrWord, so the
    // return value does not tell whether a character was removed.
    if (a_uIndex >= uLength)
        return this->m_uStrWord;
    // Removing the sole character goes through Clear() instead of leaving an empty text in a
    // writable buffer.
    if (uLength == 1)
    {
        Clear();
        return this->m_uStrWord;
    }
    // The text may be a shared constant, so a writable buffer has to be obtained before any
    // character is changed. Writes go through the returned pointer, not through an m_sz read
    // earlier.
    T* const pBuffer = UnConstBufferIfNeeded();
    // Source and destination overlap, hence memmove. The count leaves out the terminator, which is
    // written next: removing index 1 from "hello" moves the 3 characters "llo" down and puts the
    // zero at 4.
    std::memmove(pBuffer + a_uIndex, pBuffer + a_uIndex + 1, size_t(uLength - a_uIndex - 1) * sizeof(T));
    pBuffer[uLength - 1] = 0;
    _SetLength(uLength - 1);
    return this->m_uStrWord;
}

template <class T>
void qCTString<T>::RemoveRange(unsigned int a_uIndex, unsigned int a_uCount)
{
    unsigned int const uLength = this->GetLength();
    if (a_uCount == 0)
        return;
    if (a_uCount == uLength)
    {
        Clear();
        return;
    }
    if (a_uIndex >= uLength)
        return;
    // Written as a subtraction, which is safe from wrapping because a_uIndex < uLength here.
    // Testing a_uIndex + a_uCount instead could overflow for a very large count.
    if (a_uCount > uLength - a_uIndex)
        a_uCount = uLength - a_uIndex;   // the range stops at the end of the text
    T* const pBuffer = UnConstBufferIfNeeded();
    unsigned int const uEnd = a_uIndex + a_uCount;
    if (uEnd < uLength)
        std::memmove(pBuffer + a_uIndex, pBuffer + uEnd, size_t(uLength - uEnd) * sizeof(T));
    // Reached when the range starts at 0 and was cut back to the whole text, as with index 0 and
    // count 9 on 5 characters.
    if (uLength - a_uCount == 0)
    {
        Clear();
        return;
    }
    pBuffer[uLength - a_uCount] = 0;
    _SetLength(uLength - a_uCount);
}

template <class T>
unsigned int qCTString<T>::RemoveAny(T a_c)
{
    unsigned int const uFirst = this->FindFirstIndex(a_c);
    // Leaving here keeps a text without a_c untouched and spares obtaining a writable buffer.
    if (uFirst == c_uNotFoundStringSearch)
        return 0;
    unsigned int const uLength = this->GetLength();
    T* const pBuffer = UnConstBufferIfNeeded();
    unsigned int uWrite = uFirst;
    // Compacts in place in one pass: uWrite never gets ahead of uRead, so no character is
    // overwritten before it is read. Removing 'a' from "banana" starts at 1 and leaves "bnn", with
    // uWrite at 3 and 3 removed.
    for (unsigned int uRead = uFirst; uRead < uLength; ++uRead)
        if (pBuffer[uRead] != a_c)
            pBuffer[uWrite++] = pBuffer[uRead];
    unsigned int const uRemoved = uLength - uWrite;
    ReduceLength(uWrite);
    return uRemoved;
}

// Removes every non-overlapping occurrence, as judged by a_pfMatch, and returns how many there
// were. The matcher decides whether case counts; it must compare exactly the number of characters
// it is given.
template <class T>
unsigned int qCTString<T>::_RemoveAny(tStr const& a_rs, bool (*a_pfMatch)(T const*, T const*, unsigned int))
{
    unsigned int const uFind = a_rs.GetLength(), uLength = this->GetLength();
    if (uFind == 0 || uFind > uLength)
        return 0;
    unsigned int const uLast = uLength - uFind;
    unsigned int uFirst = 0;
    // Finds the first match before anything is written, so a text without a match keeps its
    // buffer. The characters before uFirst stay where they are.
    while (uFirst <= uLast && !a_pfMatch(this->m_sz + uFirst, a_rs.m_sz, uFind))
        ++uFirst;
    if (uFirst > uLast)
        return 0;
    // The searched text may lie in our own buffer; keep a copy of it before
    // the text is rewritten.
    qCTString const sFind(qCTStr<T>(a_rs.m_sz, nullptr, uFind, false, true));
    T* const pBuffer = UnConstBufferIfNeeded();
    unsigned int uRead = uFirst, uWrite = uFirst, uRemoved = 0;
    while (uRead < uLength)
    {
        // The uRead <= uLast test keeps the matcher from reading past the end of the text. Matches
        // are sought in the unread original characters, so text that closes up is not matched
        // again: removing "ab" from "aabb" leaves "ab" and returns 1.
        if (uRead <= uLast && a_pfMatch(pBuffer + uRead, sFind.m_sz, uFind))
        {
            uRead += uFind;
            ++uRemoved;
        }
        else
            pBuffer[uWrite++] = pBuffer[uRead++];
    }
    ReduceLength(uWrite);
    return uRemoved;
}

// An empty a_rs counts as a matching end: the answer is true and the text stays as it is.
template <class T>
bool qCTString<T>::RemoveEndIfIs(tStr const& a_rs)
{
    if (!this->EndsWith(a_rs))
        return false;
    if (a_rs.GetLength() != 0)
        ReduceLength(this->GetLength() - a_rs.GetLength());
    return true;
}

template <class T>
void qCTString<T>::ReplaceEnd(tStr const& a_rsOldEnd, tStr const& a_rsNewEnd)
{
    unsigned int const uLength = this->GetLength(), uOld = a_rsOldEnd.GetLength();
    // Only the length of a_rsOldEnd is used; its characters are not compared. An old end as long
    // as the text or longer removes all of it. ReplaceEndIfIs is the form that checks first.
    ReduceLength(uOld < uLength ? uLength - uOld : 0);
    _AddStr(a_rsNewEnd);
}

template <class T>
bool qCTString<T>::ReplaceEndIfIs(tStr const& a_rsOldEnd, tStr const& a_rsNewEnd)
{
    // When the end does not match, the text is left alone and the new end is not added.
    if (!RemoveEndIfIs(a_rsOldEnd))
        return false;
    _AddStr(a_rsNewEnd);
    return true;
}

template <class T>
unsigned int qCTString<T>::Replace(T a_cFrom, T a_cTo)
{
    unsigned int uAt = this->FindFirstIndex(a_cFrom);
    if (uAt == c_uNotFoundStringSearch)
        return 0;
    unsigned int const uLength = this->GetLength();
    // The match was kept as an index and not as a pointer, so it stays valid if the text moves to
    // another buffer here.
    T* const pBuffer = UnConstBufferIfNeeded();
    unsigned int uCount = 0;
    for (; uAt < uLength; ++uAt)
        if (pBuffer[uAt] == a_cFrom)
        {
            pBuffer[uAt] = a_cTo;
            ++uCount;
        }
    return uCount;
}

template <class T>
unsigned int qCTString<T>::Replace(tStr const& a_rsFrom, tStr const& a_rsTo)
{
    unsigned int const uLength = this->GetLength(), uFrom = a_rsFrom.GetLength();
    qCTString sResult;
    unsigned int uAt = 0, uCount = 0;
    // An empty a_rsFrom skips the search; the text is then rebuilt unchanged and the count is 0.
    if (uFrom != 0)
    {
        for (;;)
        {
            unsigned int const uHit = _qFind(this->m_sz, uLength, uAt, a_rsFrom.m_sz, uFrom);
            if (uHit == c_uNotFoundStringSearch)
                break;
            if (uCount++ == 0 && uHit != 0)
                sResult.Resize(uLength);   // room for the text as it was: most results are near it
            // All searching and copying reads this string while the result grows apart from it.
            // That allows a replacement longer than the searched text: "a" to "aa" in "aba" gives
            // "aabaa" and a count of 2.
            sResult.AddRange(*this, uAt, uHit - uAt);
            sResult._AddStr(a_rsTo);
            uAt = uHit + uFrom;
        }
    }
    sResult.AddRange(*this, uAt, uLength - uAt);
    // The rebuilt text takes this one's place; an empty result is the empty
    // constant string, and one that only shares a constant text stays shared.
    if (sResult.GetLength() == 0)
        sResult.Clear();
    // Up to this point this string has only been read, so a_rsFrom and a_rsTo may be views into
    // its own text. Swapping any earlier would pull the characters from under them.
    _Swap(sResult);
    return uCount;
}

template <class T>
void qCTString<T>::ToLower()
{
    T* const pBuffer = UnConstBufferIfNeeded();
    for (unsigned int i = 0, uLength = this->GetLength(); i < uLength; ++i)
        pBuffer[i] = _qToLower(pBuffer[i]);
}

template <class T>
void qCTString<T>::ToUpper()
{
    T* const pBuffer = UnConstBufferIfNeeded();
    for (unsigned int i = 0, uLength = this->GetLength(); i < uLength; ++i)
        pBuffer[i] = _qToUpper(pBuffer[i]);
}

template <class T>
void qCTString<T>::TrimRight(T a_c)
{
    unsigned int uLength = this->GetLength();
    while (uLength > 0 && this->m_sz[uLength - 1] == a_c)
        --uLength;
    // The loop only measures; the text is cut once, here. If every character equals a_c, the new
    // length is 0.
    ReduceLength(uLength);
}

template <class T>
qCTString<T> qCTString<T>::SubStr(unsigned int a_uStart, unsigned int a_uCount) const
{
    qCTString sOut;
    SubStr(a_uStart, a_uCount, sOut);
    return sOut;
}

template <class T>
void qCTString<T>::SubStr(unsigned int a_uStart, unsigned int a_uCount, qCTString& a_rsOut) const
{
    unsigned int const uLength = this->GetLength();
    // A start at or past the end gives an empty result, and the test keeps uLength - a_uStart
    // below from wrapping.
    if (a_uStart >= uLength)
    {
        a_rsOut.Clear();
        return;
    }
    // a_rsOut must be a different string from this one, since it is emptied before the characters
    // are read.
    a_rsOut.Clear();
    a_rsOut.AddRange(*this, a_uStart, uLength - a_uStart);
    // The whole tail was added, and is now cut if fewer characters were asked for. For "hello"
    // with start 1 and count 3, "ello" is added and cut to "ell"; a count past the end simply
    // keeps the tail.
    if (a_uCount < uLength - a_uStart)
        a_rsOut.ReduceLength(a_uCount);
}

template <class T>
void qCTString<T>::Concat(T a_cSeparator, qCTBuffer<qCTString<T>> const& a_rParts)
{
    unsigned int const uParts = a_rParts.GetLength();
    if (uParts == 0)
    {
        Clear();
        return;
    }
    if (uParts == 1)
    {
        _Assign(a_rParts[0]);
        return;
    }
    // Built apart: this string may itself be one of the parts.
    unsigned long long uTotal = uParts - 1;
    // Summed in 64 bits, starting from one separator between each two parts, so the total cannot
    // wrap before it is checked against c_uLengthMask. "a", "bc" and "d" give 2 + 4 = 6.
    for (unsigned int i = 0; i < uParts; ++i)
        uTotal += a_rParts[i].GetLength();
    if (uTotal > c_uLengthMask)
        qAssertion::_Fatal("qCTString::Concat", "text longer than 0x3FFFFFFF characters", __LINE__);
    qCTString sResult;
    // The exact size is known, so one Resize serves all parts. With at least two parts there is at
    // least one separator, so the total is not 0 here.
    T* const pBuffer = sResult.Resize(static_cast<unsigned int>(uTotal));
    T* p = pBuffer;
    for (unsigned int i = 0; i < uParts; ++i)
    {
        unsigned int const uPart = a_rParts[i].GetLength();
        std::memcpy(p, a_rParts[i].m_sz, size_t(uPart) * sizeof(T));
        p += uPart;
        // A separator goes between parts and not after the last one. Empty parts still get theirs,
        // so "a", "" and "b" joined with ',' give "a,,b".
        if (i + 1 < uParts)
            *p++ = a_cSeparator;
    }
    *p = 0;
    // The characters were written directly into the buffer, so the length has to be recorded by
    // hand before the swap hands the text over.
    sResult._SetLength(static_cast<unsigned int>(uTotal));
    _Swap(sResult);
}

// Only these members are defined here, so only they are instantiated here.
#define Q_STRING_SEARCH_INSTANCES(T)                                                                             \
    template qCTStr<T> qCTStr<T>::FindFirst(qCTStr const&) const;                                                \
    template qCTStr<T> qCTStr<T>::FindFirst(T) const;                                                            \
    template unsigned int qCTStr<T>::FindFirstIndex(qCTStr const&) const;                                        \
    template unsigned int qCTStr<T>::FindFirstIndex(T) const;                                                    \
    template unsigned int qCTStr<T>::FindFirstIndexInsensitive(qCTStr const&) const;                             \
    template unsigned int qCTStr<T>::FindFirstIndexInsensitive(T) const;                                         \
    template qCTStr<T> qCTStr<T>::FindLast(qCTStr const&) const;                                                 \
    template qCTStr<T> qCTStr<T>::FindLast(T) const;                                                             \
    template bool qCTStr<T>::EndsWith(qCTStr const&) const;                                                      \
    template bool qCTStr<T>::EndsWith(T) const;                                                                  \
    template bool qCTStr<T>::EndsWithInsensitive(qCTStr const&) const;                                           \
    template void qCTStr<T>::Replace(qCTStr const&, qCTStr const&, qCTString<T>&) const;                         \
    template bool qCTStr<T>::CopyTo(T*, unsigned int) const;                                                     \
    template void qCTStr<T>::Split(T, qCTVector<qCTString<T>, qCBasicAllocator, 0>&, bool) const;                \
    template unsigned int qCTString<T>::Remove(unsigned int);                                                    \
    template void qCTString<T>::RemoveRange(unsigned int, unsigned int);                                         \
    template unsigned int qCTString<T>::RemoveAny(T);                                                            \
    template unsigned int qCTString<T>::_RemoveAny(qCTStr<T> const&, bool (*)(T const*, T const*, unsigned int)); \
    template bool qCTString<T>::RemoveEndIfIs(qCTStr<T> const&);                                                 \
    template void qCTString<T>::ReplaceEnd(qCTStr<T> const&, qCTStr<T> const&);                                  \
    template bool qCTString<T>::ReplaceEndIfIs(qCTStr<T> const&, qCTStr<T> const&);                              \
    template unsigned int qCTString<T>::Replace(T, T);                                                           \
    template unsigned int qCTString<T>::Replace(qCTStr<T> const&, qCTStr<T> const&);                             \
    template void qCTString<T>::ToLower();                                                                       \
    template void qCTString<T>::ToUpper();                                                                       \
    template void qCTString<T>::TrimRight(T);                                                                    \
    template qCTString<T> qCTString<T>::SubStr(unsigned int, unsigned int) const;                                \
    template void qCTString<T>::SubStr(unsigned int, unsigned int, qCTString<T>&) const;                         \
    template void qCTString<T>::Concat(T, qCTBuffer<qCTString<T>> const&);

// The template bodies live in this source file, so other files can link only against what is
// instantiated here. A new member defined above also needs an entry in the list, and these lines
// must stay below the definitions.
Q_STRING_SEARCH_INSTANCES(char)
Q_STRING_SEARCH_INSTANCES(wchar_t)
#undef Q_STRING_SEARCH_INSTANCES

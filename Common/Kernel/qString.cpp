// The out-of-line half of qCTString<T> (growth, conversions, concatenation of
// several views, formatted appending) and the shared empty views. Instantiated
// here for char and wchar_t, the only two character types of the system.
#include "Common/Kernel/qString.h"

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qStringPrint.h"
#include "Common/Kernel/qUnicode.h"

constinit qCTStr<char> const c_sEmptyA;
constinit qCTStr<wchar_t> const c_sEmptyW;
// Not const, unlike its neighbours, because _qInitEmptyString assigns it during start-up.
// constinit makes it a constructed view even before that.
constinit qCTStr<char> c_sEmpty;
constinit qCTStr<char> const c_sTrue = "true"_qs;
constinit qCTStr<char> const c_sFalse = "false"_qs;

// Returns a value only so that the initializer of a global can call it.
int _qInitEmptyString()
{
    c_sEmpty = qCTStr<char>(c_szaEmpty, nullptr, 0, true, true);
    return 0;
}

// Runs with the dynamic initializers, whose order between source files is not fixed: one in
// another file may still see c_sEmpty as it was default-constructed.
int g_iInitEmptyString = _qInitEmptyString();

// Takes over constant text by pointer, without allocating, so that text must outlive this string;
// other text is copied into an own buffer. To be called only while this string owns no block,
// since the constant branch overwrites m_sz without releasing anything.
template <class T>
void qCTString<T>::_InitFrom(tStr const& a_rs)
{
    if (a_rs.IsConst())
    {
        this->m_sz = a_rs.m_sz;
        // The word carries the length and the flags together, so one assignment copies them all
        // except the pure bit.
        this->m_uStrWord = a_rs.m_uStrWord & ~c_uPureBit;
        return;
    }
    // Even an empty source gets its own buffer of 15 characters here.
    unsigned int const uLength = a_rs.GetLength();
    T* const pBuffer = _Grow(uLength);
    std::memcpy(pBuffer, a_rs.m_sz, size_t(uLength) * sizeof(T));
    pBuffer[uLength] = 0;
    _SetLength(uLength);
}

// Makes a larger owned buffer and leaves the length to the caller. Constant text moves to a new
// block: a request for 10 gets 15 characters, one for 40 gets 40. An owned block at least doubles:
// from 15, a request for 20 gives 30 and one for 100 gives 100. Pointers into the old block must
// not be used afterwards.
template <class T>
T* qCTString<T>::_Grow(unsigned int a_uCount)
{
    if (a_uCount > c_uLengthMask)
        qAssertion::_Fatal("qCTString::_Grow", "text longer than 0x3FFFFFFF characters", __LINE__);
    T* pBuffer;
    unsigned int uCapacity;
    if (this->IsConst())
    {
        uCapacity = a_uCount < 16 ? c_uMinCapacity : a_uCount;
        pBuffer = static_cast<T*>(qCBasicAllocator::Allocate(_BlockSize(uCapacity), alignof(T)));
        unsigned int const uLength = this->GetLength();
        // A request below the present length cuts the copy: 40 constant characters with a request
        // for 20 keep 20, while the stored length says 40 until the caller sets it. The capacity
        // leaves out the terminator, so index uCapacity is still inside the block.
        unsigned int const uKept = uLength < uCapacity ? uLength : uCapacity;
        std::memcpy(pBuffer, this->m_sz, size_t(uKept) * sizeof(T));
        pBuffer[uKept] = 0;
        // Marks the block as owned. With the bit still set, the next _Grow would take it for
        // constant text, allocate again and lose it.
        this->m_uStrWord &= ~c_uConstBit;
    }
    else
    {
        // Doubling stops at the longest possible length: past it the capacity
        // could not be used, and twice it would wrap.
        unsigned int const uTwice = m_uCapacity > c_uLengthMask / 2 ? c_uLengthMask : 2 * m_uCapacity;
        uCapacity = uTwice > a_uCount ? uTwice : a_uCount;
        // The old size is computed from m_uCapacity, so that field may change only after this
        // call.
        pBuffer = static_cast<T*>(
            qCBasicAllocator::Reallocate(_GetBuffer(), _BlockSize(m_uCapacity), _BlockSize(uCapacity), alignof(T)));
    }
    this->m_sz = pBuffer;
    m_uCapacity = uCapacity;
    return pBuffer;
}

// Converts from the other character type one character at a time, with no change of encoding;
// AddUtf8 is the one that decodes.
template <class T>
void qCTString<T>::_Assign(qCTStr<TOther> const& a_rs)
{
    unsigned int const uLength = a_rs.GetLength();
    if (uLength == 0)
    {
        Clear();
        return;
    }
    T* const pBuffer = Resize(uLength);
    for (unsigned int i = 0; i < uLength; ++i)
    {
        // Narrowing keeps the low byte, so 0x20AC becomes 0xAC. Widening goes through unsigned
        // char, so byte 0xE9 becomes 0x00E9 and not a sign-extended value where char is signed.
        if constexpr (sizeof(T) == 1)
            pBuffer[i] = static_cast<T>(static_cast<unsigned int>(a_rs.m_sz[i]) & 0xFFu);
        else
            pBuffer[i] = static_cast<T>(static_cast<unsigned char>(a_rs.m_sz[i]));
    }
    pBuffer[uLength] = 0;
    _SetLength(uLength);
}

template <class T>
void qCTString<T>::_AddStr(qCTStr<TOther> const& a_rs)
{
    unsigned int const uAdded = a_rs.GetLength();
    if (uAdded == 0)
        return;
    unsigned int const uLength = this->GetLength();
    // Both lengths are at most 0x3FFFFFFF, so the sum can't wrap in 32 bits.
    unsigned int const uTotal = uLength + uAdded;
    T* const pBuffer = Resize(uTotal);
    for (unsigned int i = 0; i < uAdded; ++i)
    {
        if constexpr (sizeof(T) == 1)
            pBuffer[uLength + i] = static_cast<T>(static_cast<unsigned int>(a_rs.m_sz[i]) & 0xFFu);
        else
            pBuffer[uLength + i] = static_cast<T>(static_cast<unsigned char>(a_rs.m_sz[i]));
    }
    pBuffer[uTotal] = 0;
    _SetLength(uTotal);
}

// Testing the start of each view is enough: a view of our own text also begins inside our buffer.
template <class T>
bool qCTString<T>::_AliasesAny(tStr const* const* a_ppsViews, unsigned int a_uCount) const
{
    for (unsigned int i = 0; i < a_uCount; ++i)
        if (_FindOwnedOffset(a_ppsViews[i]->m_sz) >= 0)
            return true;
    return false;
}

// Exchanges pointer, word and capacity without touching the characters. The const bit travels in
// the word, so each block keeps its right owner.
template <class T>
void qCTString<T>::_Swap(qCTString& a_rs)
{
    T const* const pText = this->m_sz;
    unsigned int const uWord = this->m_uStrWord;
    unsigned int const uCapacity = m_uCapacity;
    this->m_sz = a_rs.m_sz;
    this->m_uStrWord = a_rs.m_uStrWord;
    m_uCapacity = a_rs.m_uCapacity;
    a_rs.m_sz = pText;
    a_rs.m_uStrWord = uWord;
    a_rs.m_uCapacity = uCapacity;
}

template <class T>
void qCTString<T>::_Assign(tStr const& a_rs1, tStr const& a_rs2)
{
    if (a_rs1.GetLength() == 0)
    {
        _Assign(a_rs2);
        return;
    }
    tStr const* apsViews[2] = {&a_rs1, &a_rs2};
    _Assign(apsViews, 2);
}

template <class T>
void qCTString<T>::_Assign(tStr const* const* a_ppsViews, unsigned int a_uCount)
{
    // Pieces taken from our own buffer would be overwritten or moved while we
    // write: build the result aside and take it over.
    if (_AliasesAny(a_ppsViews, a_uCount))
    {
        // The nested call can't come back here: the new string has no buffer that one of the views
        // could lie in. After the swap our old buffer belongs to sResult, so the views stay
        // readable until the text is complete.
        qCTString sResult;
        sResult._Assign(a_ppsViews, a_uCount);
        _Swap(sResult);
        return;
    }
    // Summed in 64 bits, since five pieces of the greatest length would wrap 32 bits and could
    // slip under the limit check.
    unsigned long long uTotal = 0;
    for (unsigned int i = 0; i < a_uCount; ++i)
        uTotal += a_ppsViews[i]->GetLength();
    if (uTotal > c_uLengthMask)
        qAssertion::_Fatal("qCTString::_Assign", "text longer than 0x3FFFFFFF characters", __LINE__);
    if (uTotal == 0)
    {
        Clear();
        return;
    }
    unsigned int const uLength = static_cast<unsigned int>(uTotal);
    T* const pBuffer = Resize(uLength);
    // Index of the next free character: "ab", "" and "cde" go to 0, 2 and 2, and the terminator to
    // 5.
    unsigned int uAt = 0;
    for (unsigned int i = 0; i < a_uCount; ++i)
    {
        unsigned int const uPiece = a_ppsViews[i]->GetLength();
        std::memcpy(pBuffer + uAt, a_ppsViews[i]->m_sz, size_t(uPiece) * sizeof(T));
        uAt += uPiece;
    }
    pBuffer[uLength] = 0;
    _SetLength(uLength);
}

template <class T>
void qCTString<T>::_Assign(tStr const* a_psViews, unsigned int a_uCount, unsigned long a_uStride)
{
    // The views lie a_uStride bytes apart (in an array of records that start
    // with a view): gather their addresses and concatenate as above.
    enum { eOnStack = 16 };
    // Up to 16 addresses need no allocation; from 17 on the list comes from the heap and is given
    // back below with the same size and alignment.
    tStr const* apsOnStack[eOnStack] = {};
    tStr const** ppsViews = apsOnStack;
    if (a_uCount > eOnStack)
        ppsViews = static_cast<tStr const**>(qCBasicAllocator::Allocate(a_uCount * sizeof(tStr const*), alignof(tStr const*)));
    char const* pAt = reinterpret_cast<char const*>(a_psViews);
    // The stride counts bytes, hence the steps on a char pointer. Each record must begin with its
    // view for the cast to hold.
    for (unsigned int i = 0; i < a_uCount; ++i, pAt += a_uStride)
        ppsViews[i] = reinterpret_cast<tStr const*>(pAt);
    _Assign(ppsViews, a_uCount);
    if (ppsViews != apsOnStack)
        qCBasicAllocator::Deallocate(ppsViews, a_uCount * sizeof(tStr const*), alignof(tStr const*));
}

// Appends the converted text and returns the count the converter reports. For an empty source
// *a_puFirst is left unset, so a caller that reads it must initialize it. a_szUtf8 must not be
// null, as its first byte is read at once.
template <class T>
unsigned int qCTString<T>::AddUtf8(char const* a_szUtf8, T a_cFallback, unsigned int* a_puFirst)
{
    if (a_szUtf8[0] == 0)
        return 0;
    unsigned int uFirst = 0xFFFFFFFFu;
    unsigned int uCount = 0;
    qSUnicode::ConvertFromUtf8(a_szUtf8, a_cFallback, uFirst, uCount, *this);
    if (a_puFirst)
        *a_puFirst = uFirst;
    return uCount;
}

// Formats straight behind the present text. An owned buffer is tried as it is; when the result is
// cut, the buffer grows and the whole format runs again from the same index. The length changes
// only on success, so a failure leaves the old text.
template <class T>
void qCTString<T>::_AddPrint(T const* a_szFormat, va_list a_Args)
{
    unsigned int const uAt = this->GetLength();
    unsigned int uWritten = 0;
    _EStrPrint eResult;
    if (!this->IsConst())
    {
        T* const pBuffer = _GetBuffer();
        // The size passed includes the terminator: capacity 15 with 10 characters used gives 6,
        // room for five more and the NUL.
        eResult = _qStrPrintArgs(uWritten, pBuffer + uAt, m_uCapacity - uAt + 1, a_szFormat, a_Args);
        if (eResult == _EStrPrint::eFits)
        {
            _SetLength(uAt + uWritten);
            return;
        }
        if (eResult == _EStrPrint::eFailed)
        {
            // A failed attempt may have written behind the old text; ending it here again hides
            // that.
            pBuffer[uAt] = 0;
            return;
        }
    }
    // The first size to try: twice the capacity if there is one, else twice the constant text but
    // at least the minimum. 20 constant characters give 40, and 5 give 15.
    unsigned int uTarget = m_uCapacity != 0 ? 2 * m_uCapacity : (2 * uAt > c_uMinCapacity ? 2 * uAt : c_uMinCapacity);
    do
    {
        T* const pBuffer = _Grow(uTarget);
        eResult = _qStrPrintArgs(uWritten, pBuffer + uAt, m_uCapacity - uAt + 1, a_szFormat, a_Args);
        if (eResult == _EStrPrint::eFailed)
        {
            pBuffer[uAt] = 0;
            return;
        }
        // Past the longest length _Grow ends the program rather than loop.
        uTarget = m_uCapacity > c_uLengthMask / 2 ? c_uLengthMask + 1 : 2 * m_uCapacity;
    } while (eResult == _EStrPrint::eCut);
    // Reached only when the last attempt fitted, as a failure returns and a cut result loops.
    _SetLength(uAt + uWritten);
}

template <class T>
template <class U>
    requires std::is_same_v<U, char>
void qCTString<T>::Print(char const* a_szFormat, ...)
{
    // The old text is given up before formatting, so a failure leaves an empty string. Arguments
    // must not point into this string's own buffer, which is written from index 0.
    _SetLength(0);
    va_list Args;
    va_start(Args, a_szFormat);
    _AddPrint(a_szFormat, Args);
    va_end(Args);
}
template <class T>
template <class U>
    requires std::is_same_v<U, char>
void qCTString<T>::Print(char const* a_szFormat, va_list a_Args)
{
    _SetLength(0);
    _AddPrint(a_szFormat, a_Args);
}
template <class T>
template <class U>
    requires std::is_same_v<U, char>
void qCTString<T>::AddPrint(char const* a_szFormat, ...)
{
    va_list Args;
    va_start(Args, a_szFormat);
    _AddPrint(a_szFormat, Args);
    va_end(Args);
}
template <class T>
template <class U>
    requires std::is_same_v<U, char>
void qCTString<T>::AddPrint(char const* a_szFormat, va_list a_Args)
{
    _AddPrint(a_szFormat, a_Args);
}
template <class T>
template <class U>
    requires std::is_same_v<U, wchar_t>
void qCTString<T>::Print(wchar_t const* a_szFormat, ...)
{
    _SetLength(0);
    va_list Args;
    va_start(Args, a_szFormat);
    _AddPrint(a_szFormat, Args);
    va_end(Args);
}
template <class T>
template <class U>
    requires std::is_same_v<U, wchar_t>
void qCTString<T>::Print(wchar_t const* a_szFormat, va_list a_Args)
{
    _SetLength(0);
    _AddPrint(a_szFormat, a_Args);
}
template <class T>
template <class U>
    requires std::is_same_v<U, wchar_t>
void qCTString<T>::AddPrint(wchar_t const* a_szFormat, ...)
{
    va_list Args;
    va_start(Args, a_szFormat);
    _AddPrint(a_szFormat, Args);
    va_end(Args);
}
template <class T>
template <class U>
    requires std::is_same_v<U, wchar_t>
void qCTString<T>::AddPrint(wchar_t const* a_szFormat, va_list a_Args)
{
    _AddPrint(a_szFormat, a_Args);
}

// Appends two characters for each source character: 3 characters behind a text of 4 make 11.
template <class T>
template <class U>
    requires std::is_same_v<U, char>
void qCTString<T>::EncodeSimple16(qCTStr<char> const& a_rs)
{
    unsigned int const uSource = a_rs.GetLength();
    if (uSource == 0)
        return;
    unsigned int const uLength = this->GetLength();
    unsigned long long const uTotal = uLength + 2ull * uSource;
    if (uTotal > c_uLengthMask)
        qAssertion::_Fatal("qCTString::EncodeSimple16", "text longer than 0x3FFFFFFF characters", __LINE__);
    // Grown even when the capacity would do, as formatted appending does.
    char const* pSource = a_rs.m_sz;
    // The source may lie in our own text, whose block can move here. That is why its length was
    // taken before, and why pSource is handed in and used afterwards in place of a_rs.m_sz.
    char* const pBuffer = _GrowKeeping(static_cast<unsigned int>(uTotal), pSource);
    // Writing starts behind the old text, so a source inside that text is not overwritten while it
    // is read.
    _qStrEncodeSimple16(pSource, uSource, pBuffer + uLength);
    pBuffer[uTotal] = 0;
    _SetLength(static_cast<unsigned int>(uTotal));
}

// Appends one character for each pair in the source. An odd last character is ignored: 5
// characters give 2, and a single one gives nothing.
template <class T>
template <class U>
    requires std::is_same_v<U, char>
void qCTString<T>::DecodeSimple16(qCTStr<char> const& a_rs)
{
    unsigned int const uBytes = a_rs.GetLength() / 2;
    if (uBytes == 0)
        return;
    unsigned int const uLength = this->GetLength();
    char const* pSource = a_rs.m_sz;
    char* const pBuffer = _GrowKeeping(uLength + uBytes, pSource);
    _qStrDecodeSimple16(pSource, uBytes, pBuffer + uLength);
    pBuffer[uLength + uBytes] = 0;
    _SetLength(uLength + uBytes);
}

// Only ever shortens; an equal or greater length changes nothing.
template <class T>
void qCTString<T>::ReduceLength(unsigned int a_uLength)
{
    if (a_uLength >= this->GetLength())
        return;
    T* const pBuffer = Resize(a_uLength);
    // For 0 the work is left to Resize alone: no terminator or length is set here.
    if (a_uLength == 0)
        return;
    pBuffer[a_uLength] = 0;
    _SetLength(a_uLength);
}

// The limit counts codepoints while ReduceLength counts characters of T, so it is converted first.
template <class T>
void qCTString<T>::ReduceToCodepointsCount(unsigned int a_uCount)
{
    unsigned int const uLength = this->ComputeLengthForCodepointsCount(a_uCount);
    if (uLength < this->GetLength())
        ReduceLength(uLength);
}

template <class T>
T* qCTString<T>::UnConstBuffer()
{
    // Only constant text is copied: an owned buffer is already ours, and
    // copying it would lose the block.
    if (!this->IsConst())
        return _GetBuffer();
    // Asking for the present length keeps the whole text, so the stored length stays right and
    // needs no update.
    return _Grow(this->GetLength());
}

// Judges only the characters, by the rule for file paths; capacity and flags are not looked at.
template <class T>
bool qCTString<T>::SelfCheck() const
{
    return qFilePath::IsSafeCharset(*this);
}

template class qCTString<char>;
template class qCTString<wchar_t>;
// Instantiating the class does not instantiate its member templates, so each one defined in this
// source needs its own line for other sources to link against it.
template void qCTString<char>::Print(char const*, ...);
template void qCTString<char>::Print(char const*, va_list);
template void qCTString<char>::AddPrint(char const*, ...);
template void qCTString<char>::AddPrint(char const*, va_list);
template void qCTString<char>::EncodeSimple16(qCTStr<char> const&);
template void qCTString<char>::DecodeSimple16(qCTStr<char> const&);
template void qCTString<wchar_t>::Print(wchar_t const*, ...);
template void qCTString<wchar_t>::Print(wchar_t const*, va_list);
template void qCTString<wchar_t>::AddPrint(wchar_t const*, ...);
template void qCTString<wchar_t>::AddPrint(wchar_t const*, va_list);

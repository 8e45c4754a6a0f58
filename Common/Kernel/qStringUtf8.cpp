// Minimal UTF-8 decoding for the strings: every read is bounded by the
// caller's count or by the text's terminator, never past either.
#include "Common/Kernel/qStringUtf8.h"

#include "Common/Kernel/qString.h"

// Decodes UTF-8 one sequence at a time and builds counting and conversion on that step. The
// decoder answers a byte count or 0, and callers advance by that count, so they stay on sequence
// boundaries. It writes the code point only on success and the bad offset only on failure. The
// counting functions are bounded by a length as well as the terminator, while the converters walk
// a terminated text and handle each code point in a callback. The two Simple16 functions at the
// end stand apart and turn bytes into letters and back.
unsigned int _qStrUtf8Decode(char const* a_sz, unsigned int a_uAvailable, unsigned int& a_ruCodepoint,
                             unsigned int& a_ruBadOffset)
{
    if (a_uAvailable == 0)
    {
        a_ruBadOffset = 0;
        return 0;
    }
    unsigned char const* const p = reinterpret_cast<unsigned char const*>(a_sz);
    unsigned int const uLead = p[0];
    unsigned int uBytes;
    unsigned int uLow = 0x80, uHigh = 0xBF;   // accepted range of the second byte
    if (uLead < 0x80)
    {
        a_ruCodepoint = uLead;
        return 1;
    }
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and
    // leads above 0xF4 would pass U+10FFFF.
    if (uLead < 0xC2 || uLead > 0xF4)
    {
        a_ruBadOffset = 0;
        return 0;
    }
    if (uLead < 0xE0)
        uBytes = 2;
    else if (uLead < 0xF0)
    {
        uBytes = 3;
        if (uLead == 0xE0)
            uLow = 0xA0;                    // overlong below U+0800
        else if (uLead == 0xED)
            uHigh = 0x9F;                   // surrogates
    }
    else
    {
        uBytes = 4;
        if (uLead == 0xF0)
            uLow = 0x90;                    // overlong below U+10000
        else if (uLead == 0xF4)
            uHigh = 0x8F;                   // past U+10FFFF
    }
    // Keeps the payload bits of the lead: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    unsigned int uCodepoint = uLead & (0x7Fu >> uBytes);
    for (unsigned int i = 1; i < uBytes; ++i)
    {
        // Tested before the read, so a cut sequence never touches a byte beyond the caller's
        // count. E2 82 with 2 bytes available fails with offset 2.
        if (i >= a_uAvailable)
        {
            a_ruBadOffset = a_uAvailable;
            return 0;
        }
        unsigned int const uByte = p[i];
        // Only the second byte has a narrowed range; later ones take the full 0x80 to 0xBF.
        unsigned int const uMin = i == 1 ? uLow : 0x80;
        unsigned int const uMax = i == 1 ? uHigh : 0xBF;
        if (uByte < uMin || uByte > uMax)   // the terminator stops here too
        {
            a_ruBadOffset = i;
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        uCodepoint = (uCodepoint << 6) | (uByte & 0x3F);
    }
    a_ruCodepoint = uCodepoint;
    return uBytes;
}

// Counts up to the length, the terminator or the first invalid sequence, whichever comes first;
// what follows an invalid sequence is not counted.
unsigned int _qStrUtf8CountCodepoints(char const* a_sz, unsigned int a_uLength)
{
    unsigned int uCount = 0;
    unsigned int uAt = 0;
    while (uAt < a_uLength && a_sz[uAt] != 0)
    {
        unsigned int uCodepoint, uBad;
        unsigned int const uBytes = _qStrUtf8Decode(a_sz + uAt, a_uLength - uAt, uCodepoint, uBad);
        if (uBytes == 0)
            break;
        uAt += uBytes;
        ++uCount;
    }
    return uCount;
}

// Answers how many bytes the first a_uCount code points take, so a cut there never splits a
// sequence. A shorter or invalid text gives the bytes decoded until then.
unsigned int _qStrUtf8CharsForCodepoints(char const* a_sz, unsigned int a_uLength, unsigned int a_uCount)
{
    unsigned int uAt = 0;
    for (unsigned int i = 0; i < a_uCount && uAt < a_uLength && a_sz[uAt] != 0; ++i)
    {
        unsigned int uCodepoint, uBad;
        unsigned int const uBytes = _qStrUtf8Decode(a_sz + uAt, a_uLength - uAt, uCodepoint, uBad);
        if (uBytes == 0)
            break;
        uAt += uBytes;
    }
    return uAt;
}

namespace
{
// Decodes the zero-terminated text and hands each code point and the offset
// of its last byte to a_fnEach, which answers false to stop. An invalid
// sequence is recorded as one error at the offending byte and ends the walk.
template <class F>
void _WalkUtf8(char const* a_szUtf8, unsigned int& a_ruFirst, unsigned int& a_ruCount, F&& a_fnEach)
{
    a_ruFirst = 0xFFFFFFFFu;
    a_ruCount = 0;
    unsigned int uAt = 0;
    while (a_szUtf8[uAt] != 0)
    {
        unsigned int uCodepoint, uBad;
        // Passing 4 is fine even near the end: the terminator is no valid continuation byte, so
        // decoding stops on it.
        unsigned int const uBytes = _qStrUtf8Decode(a_szUtf8 + uAt, 4, uCodepoint, uBad);
        if (uBytes == 0)
        {
            // Replaces an offset that the callback may have stored for an earlier code point.
            a_ruFirst = uAt + uBad;
            ++a_ruCount;
            return;
        }
        if (!a_fnEach(uCodepoint, uAt + uBytes - 1))
            return;
        uAt += uBytes;
    }
}
} // namespace

void _qStrConvertFromUtf8(char const* a_szUtf8, char a_cFallback, unsigned int& a_ruFirst, unsigned int& a_ruCount,
                          qCTString<char>& a_rsOut)
{
    // As an unsigned value, a fallback character from the high half falls into the default case
    // whatever the sign of char.
    unsigned char const uMode = static_cast<unsigned char>(a_cFallback);
    _WalkUtf8(a_szUtf8, a_ruFirst, a_ruCount, [&](unsigned int a_uCodepoint, unsigned int a_uLastByte) {
        if (a_uCodepoint <= 0xFF)
        {
            a_rsOut._AddChar(static_cast<char>(a_uCodepoint));
            return true;
        }
        // 0xFFFFFFFF means no error yet, so only the first offset is kept. For "a", U+20AC, "b"
        // the three bytes lie at 1 to 3, so the offset is 3; fallback 1 appends 0xAC and '?' gives
        // "a?b".
        if (a_ruFirst == 0xFFFFFFFFu)
            a_ruFirst = a_uLastByte;
        ++a_ruCount;
        switch (uMode)
        {
        case 0:
            // Ends the walk; characters appended before stay in the output.
            return false;
        case 1:
            a_rsOut._AddChar(static_cast<char>(a_uCodepoint & 0xFF));
            return true;
        case 2:
        case 3:
            return true;
        default:
            a_rsOut._AddChar(static_cast<char>(uMode));
            return true;
        }
    });
}

void _qStrConvertFromUtf8(char const* a_szUtf8, wchar_t, unsigned int& a_ruFirst, unsigned int& a_ruCount,
                          qCTString<wchar_t>& a_rsOut)
{
    // The callback never reports an error, so the count can only come from an invalid sequence and
    // is at most 1.
    _WalkUtf8(a_szUtf8, a_ruFirst, a_ruCount, [&](unsigned int a_uCodepoint, unsigned int) {
        a_rsOut._AddChar(static_cast<wchar_t>(a_uCodepoint));
        return true;
    });
}

// The low half comes first: 0x4B gives 'a' + 11 and 'a' + 4, the letters "le". No terminator is
// written.
void _qStrEncodeSimple16(char const* a_pSource, unsigned int a_uBytes, char* a_pOut)
{
    for (unsigned int i = 0; i < a_uBytes; ++i)
    {
        unsigned int const uByte = static_cast<unsigned char>(a_pSource[i]);
        a_pOut[2 * i] = static_cast<char>('a' + (uByte & 15));
        a_pOut[2 * i + 1] = static_cast<char>('a' + (uByte >> 4));
    }
}

void _qStrDecodeSimple16(char const* a_pSource, unsigned int a_uBytes, char* a_pOut)
{
    for (unsigned int i = 0; i < a_uBytes; ++i)
    {
        // Reverses the encoding: "le" gives 11 and 4, and 11 | (4 << 4) is 0x4B again.
        unsigned int const uLow = static_cast<unsigned int>(a_pSource[2 * i] - 'a');
        unsigned int const uHigh = static_cast<unsigned int>(a_pSource[2 * i + 1] - 'a');
        a_pOut[i] = static_cast<char>((uLow | (uHigh << 4)) & 0xFF);
    }
}

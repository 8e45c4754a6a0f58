// Code-point classes, the UTF-8 automaton and the conversions built on it.
// The fallback tables live in qUnicodeFallback.cpp.
#include "Common/Kernel/qUnicode.h"

#include "Common/Kernel/qString.h"
#include "Common/Containers/qBuffer.h"

#include <cstring>
#include <utf8.h>

// Byte classes (0-11; a lead byte keeps 0xFF >> class payload bits), then the
// transitions. States: 0 accept, 1 reject, 2 one continuation due, 3 two due,
// 4 after E0 (A0-BF next: no overlong), 5 after ED (80-9F: no surrogate),
// 6 after F0 (90-BF: no overlong), 7 three due, 8 after F4 (80-8F: <= 10FFFF).
const uint8_t c_au8Utf8d[400] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 00-1F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 20-3F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 40-5F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 60-7F
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,  // 80-9F
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  // A0-BF
    8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // C0-DF
    10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 11, 6, 6, 6, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,  // E0-FF
    0, 1, 2, 3, 5, 8, 7, 1, 1, 1, 4, 6, 1, 1, 1, 1,  // state 0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // state 1
    1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1,  // state 2
    1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1,  // state 3
    1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1,  // state 4
    1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1,  // state 5
    1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1,  // state 6
    1, 3, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1,  // state 7
    1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // state 8
};

namespace
{
// Must stay the number of the reject state in c_au8Utf8d; all the decoding loops below compare the
// automaton's answer with it.
constexpr uint32_t c_uReject = 1;
// Serves both as "no offset" and as "no conversion exists". Zero could mean neither, since it is a
// valid offset and a valid length.
constexpr uint32_t c_uNone = 0xFFFFFFFFu;

// Keeps the offset of the first problem only and counts all of them. Callers must start a_uFirst
// at c_uNone and a_uCount at 0, or the first offset is never taken.
inline void _qNoteProblem(uint32_t a_uOffset, uint32_t& a_uFirst, uint32_t& a_uCount)
{
    if (a_uFirst == c_uNone)
        a_uFirst = a_uOffset;
    ++a_uCount;
}

// Walks the text to its terminator, calling a_fnCodepoint(codepoint, offset of
// its last byte) for each complete code point; a_fnCodepoint answers false to
// stop. A text that ends inside a sequence is fed its terminator, which the
// automaton rejects, so a cut sequence is reported like an invalid one.
// Answers the offset of the rejected byte, or c_uNone.
template <typename F> uint32_t _qWalkUtf8(const char* a_sz, F&& a_fnCodepoint)
{
    uint32_t uState = 0, uCodepoint = 0;
    for (uint32_t i = 0;; ++i)
    {
        // Where char is signed, a byte such as 0xC3 would turn into a huge number and index far
        // outside the class table without this cast.
        const uint32_t uByte = static_cast<unsigned char>(a_sz[i]);
        if (uByte == 0 && uState == 0)
            return c_uNone;
        // The offset is that of the byte that broke the sequence, not of its lead byte: for C3 28
        // the answer is 1.
        if (_qUtf8Decode(&uState, &uCodepoint, uByte) == c_uReject)
            return i;
        // Stopping on request gives the same answer as reaching the end, so a caller that needs to
        // tell them apart has to remember that it stopped.
        if (uState == 0 && !a_fnCodepoint(uCodepoint, i))
            return c_uNone;
    }
}

// Leaves out the surrogates D800 to DFFF and everything above 10FFFF, which have no valid UTF-8
// form.
inline bool _qIsEncodable(uint32_t a_c) { return a_c <= 0x10FFFF && (a_c < 0xD800 || a_c > 0xDFFF); }
} // namespace

// Index r holds the first and last code point of block r.
const uint32_t c_aau32UnicodeRanges[qSUnicode::qSRange::Unknown][2] = {
    {0x20, 0x7F},     {0xA0, 0xFF},     {0x100, 0x17F},   {0x180, 0x24F},   {0x250, 0x2AF},
    {0x2B0, 0x2FF},   {0x300, 0x36F},   {0x370, 0x3FF},   {0x400, 0x4FF},   {0x500, 0x52F},
    {0x1100, 0x11FF}, {0x1E00, 0x1EFF}, {0x1F00, 0x1FFF}, {0x2000, 0x206F}, {0x2070, 0x209F},
    {0x20A0, 0x20CF}, {0x3000, 0x303F}, {0x3040, 0x309F}, {0x30A0, 0x30FF},
};

// Indexed by range like c_aau32UnicodeRanges, with one more entry for Unknown. A new range needs
// its entry at the same index in both tables, or labels and limits drift apart.
const qCTStr<char> c_asUnicodeRangeNames[qSUnicode::qSRange::Unknown + 1] = {
    "LatinPrintable"_qs,
    "LatinSupplement"_qs,
    "LatinExtendedA"_qs,
    "LatinExtendedB"_qs,
    "IpaExtensions"_qs,
    "SpacingModifierLetters"_qs,
    "CombiningDiacriticalMarks"_qs,
    "GreekAndCoptic"_qs,
    "Cyrillic"_qs,
    "CyrillicSupplementary"_qs,
    "HangulJamo"_qs,
    "LatinExtendedAdditional"_qs,
    "GreekExtended"_qs,
    "GeneralPunctuation"_qs,
    "SuperscriptsAndSubscripts"_qs,
    "CurrencySymbols"_qs,
    "CjkSymbolsAndPunctuation"_qs,
    "Hiragana"_qs,
    "Katakana"_qs,
    "<unknown>"_qs,
};

// Listed in the order of the names above, with Unknown as the last entry.
const qSUnicode::qSRange::EType qSUnicode::qSRange::m_aeValues[Unknown + 1] = {
    LatinPrintable,    LatinSupplement,  LatinExtendedA,           LatinExtendedB, IpaExtensions,
    SpacingModifierLetters, CombiningDiacriticalMarks, GreekAndCoptic, Cyrillic, CyrillicSupplementary,
    HangulJamo,        LatinExtendedAdditional, GreekExtended,     GeneralPunctuation, SuperscriptsAndSubscripts,
    CurrencySymbols,   CjkSymbolsAndPunctuation, Hiragana,         Katakana,       Unknown,
};

const qCTStr<char>& qSUnicode::qSRange::GetLabel(unsigned int a_uRange)
{
    // An index past the table is taken to the last entry, so any number gets a label, "<unknown>"
    // at worst.
    return c_asUnicodeRangeNames[a_uRange < Unknown ? a_uRange : Unknown];
}

// Tab and line breaks do not count as spaces here. The no-break spaces 0xA0 and 0x202F do, and
// they are what IsBreakableCodepoint leaves out.
bool qSUnicode::IsSpaceCodepoint(uint32_t a_c) { return a_c == 0x20 || a_c == 0xA0 || (a_c >= 0x2002 && a_c <= 0x200B) || a_c == 0x202F; }
bool qSUnicode::IsBreakableCodepoint(uint32_t a_c) { return a_c == 0x20 || (a_c >= 0x2002 && a_c <= 0x200B); }

bool qSUnicode::IsPunctuationCodepoint(uint32_t a_c)
{
    switch (a_c)
    {
    // The three numbers are the inverted exclamation mark, the inverted question mark and the
    // ellipsis.
    case '!': case ',': case '.': case ':': case ';': case '?': case 0xA1: case 0xBF: case 0x2026: return true;
    default: return false;
    }
}

bool qSUnicode::IsQuotationCodepoint(uint32_t a_c)
{
    // Besides the typographic marks this takes in the backtick (0x60), the prime marks 0x2032 to
    // 0x2037 and the CJK corner brackets 0x300C to 0x300F.
    return a_c == 0x22 || a_c == 0x27 || a_c == 0x60 || a_c == 0xAB || a_c == 0xBB || (a_c >= 0x2018 && a_c <= 0x201F) ||
           (a_c >= 0x2032 && a_c <= 0x2037) || a_c == 0x2039 || a_c == 0x203A || (a_c >= 0x300C && a_c <= 0x300F);
}

bool qSUnicode::IsLatinPrintable(const char* a_sz)
{
    // Judges single bytes, not decoded code points, and an empty text passes.
    for (; *a_sz != 0; ++a_sz)
        if (!IsLatinPrintableCodepoint(static_cast<unsigned char>(*a_sz)))
            return false;
    return true;
}

wchar_t qSUnicode::GetCharW(uint32_t a_c) { return static_cast<wchar_t>(static_cast<int16_t>(a_c & 0xFFFFu)); }

qSUnicode::qSRange::EType qSUnicode::GetRange(uint32_t a_c)
{
    // The blocks do not overlap, so the first hit is the only one. Code points in the gaps, such
    // as 0x80 to 0x9F, end up as Unknown.
    for (unsigned int i = 0; i < qSRange::Unknown; ++i)
        if (a_c >= c_aau32UnicodeRanges[i][0] && a_c <= c_aau32UnicodeRanges[i][1])
            return static_cast<qSRange::EType>(i);
    return qSRange::Unknown;
}

bool qSUnicode::IsInRange(uint32_t a_c, qSRange::EType a_eRange)
{
    // Unknown is turned away first because it has no row in the table; testing the limits before
    // it would read past the end.
    return a_eRange < qSRange::Unknown && a_c >= c_aau32UnicodeRanges[a_eRange][0] && a_c <= c_aau32UnicodeRanges[a_eRange][1];
}

void qSUnicode::DecodeFromUtf8(const char* a_sz, void (*a_pfCallback)(uint32_t, void*), void* a_pContext, uint32_t& a_uEnd,
                               uint32_t& a_uCount)
{
    a_uEnd = c_uNone;
    a_uCount = 0;
    const uint32_t uRejected = _qWalkUtf8(a_sz, [&](uint32_t a_c, uint32_t) {
        a_pfCallback(a_c, a_pContext);
        return true;
    });
    // Code points before the bad byte have already been passed to the callback. a_uEnd then
    // becomes the offset of the terminator: for 61 FF 62 the rejected byte is 1, two bytes remain
    // from there, and the result is 3. For a text without a bad sequence it stays c_uNone.
    if (uRejected != c_uNone)
        a_uEnd = uRejected + static_cast<uint32_t>(std::strlen(a_sz + uRejected));
}

uint32_t qSUnicode::DecodeFromUtf8(const char* a_sz, void (*a_pfCallback)(uint32_t, void*), void* a_pContext)
{
    uint32_t uEnd = 0, uCount = 0;
    DecodeFromUtf8(a_sz, a_pfCallback, a_pContext, uEnd, uCount);
    return uCount;
}

// The views' forms: bounded by the view's length as well as by a terminator.
unsigned int _qStrUtf8CharsForCodepoints(char const* a_sz, unsigned int a_uLength, unsigned int a_uCount)
{
    uint32_t uState = 0, uCodepoint = 0, uBytes = 0, uDone = 0;
    for (uint32_t i = 0; i < a_uLength && uDone < a_uCount && a_sz[i] != 0; ++i)
    {
        if (_qUtf8Decode(&uState, &uCodepoint, static_cast<unsigned char>(a_sz[i])) == c_uReject)
            break;
        if (uState == 0)
        {
            // Moves on only at the end of a complete code point, so a sequence cut off by the
            // length is left out: 61 C3 A9 with a length of 2 and two code points wanted gives 1,
            // not 2.
            uBytes = i + 1;
            ++uDone;
        }
    }
    return uBytes;
}

unsigned int _qStrUtf8CountCodepoints(char const* a_sz, unsigned int a_uLength)
{
    uint32_t uState = 0, uCodepoint = 0, uCount = 0;
    // A sequence still open when the length runs out is not counted, and an invalid byte ends the
    // count with what came before it.
    for (uint32_t i = 0; i < a_uLength && a_sz[i] != 0; ++i)
    {
        if (_qUtf8Decode(&uState, &uCodepoint, static_cast<unsigned char>(a_sz[i])) == c_uReject)
            break;
        if (uState == 0)
            ++uCount;
    }
    return uCount;
}

uint32_t qSUnicode::ComputeCharsCountForUtf8Codepoints(const char* a_sz, uint32_t a_uCodepoints)
{
    uint32_t uBytes = 0, uDone = 0;
    // Needed because the walk counts a code point before it decides to stop; without it a request
    // for none would give the bytes of the first.
    if (a_uCodepoints == 0)
        return 0;
    _qWalkUtf8(a_sz, [&](uint32_t, uint32_t a_uLast) {
        uBytes = a_uLast + 1;
        // Stops once enough are counted. For 61 C3 A9 and two code points, the first call sets 1
        // byte and goes on, the second ends at offset 2, sets 3 bytes and stops.
        return ++uDone < a_uCodepoints;
    });
    return uBytes;
}

uint32_t qSUnicode::ComputeCodepointsCountFromUtf8(const char* a_sz)
{
    uint32_t uCount = 0;
    // The walk's answer is dropped, so text with a bad sequence gives the number of code points
    // before it.
    _qWalkUtf8(a_sz, [&](uint32_t, uint32_t) {
        ++uCount;
        return true;
    });
    return uCount;
}

uint32_t qSUnicode::ComputeLengthFromUtf8(const char* a_sz, wchar_t, uint32_t& a_uEnd, uint32_t& a_uCount)
{
    a_uEnd = c_uNone;
    a_uCount = 0;
    // One wide character per code point, which is what the wide ConvertFromUtf8 writes; both stop
    // at the same rejected byte. The unnamed wchar_t only selects this overload.
    return ComputeCodepointsCountFromUtf8(a_sz);
}

uint32_t qSUnicode::ComputeLengthFromUtf8(const char* a_sz, char a_cMode, uint32_t& a_uFirst, uint32_t& a_uCount)
{
    a_uFirst = c_uNone;
    a_uCount = 0;
    const unsigned char uMode = static_cast<unsigned char>(a_cMode);
    uint32_t uLength = 0;
    // Measures what the char form of ConvertFromUtf8 would write, without the terminator, so the
    // treatment of a_cMode has to stay the same in both. For 61 E2 82 AC 62, whose middle code
    // point 0x20AC has no char form, mode '?' gives 3 and mode 0 stops at 1.
    _qWalkUtf8(a_sz, [&](uint32_t a_c, uint32_t a_uLast) {
        const uint32_t uBytes = _qGetConvertionLengthFromUnicode<char>(a_c);
        if (uBytes != c_uNone)
        {
            uLength += uBytes;
            return true;
        }
        _qNoteProblem(a_uLast, a_uFirst, a_uCount);
        // Mode 0 ends at the first code point without a char form. Modes 2 and 3 leave it out, and
        // any other mode writes one character for it.
        if (uMode == 0)
            return false;
        if (uMode != 2 && uMode != 3)
            ++uLength;
        return true;
    });
    return uLength;
}

// Looks for a byte of 0x80 or more and does not check sequences, so single-byte text with accented
// letters answers true as well.
bool qSUnicode::GetStringMayContainUft8(const char* a_sz)
{
    for (; *a_sz != 0; ++a_sz)
        if (static_cast<unsigned char>(*a_sz) >= 0x80)
            return true;
    return false;
}

// A byte order mark alone is not enough: the character right after it must be '#'.
bool qSUnicode::HasUtf8BomHeader(const char* a_sz)
{
    // Tested byte by byte so a shorter text stops at its terminator.
    return static_cast<unsigned char>(a_sz[0]) == 0xEF && static_cast<unsigned char>(a_sz[1]) == 0xBB &&
           static_cast<unsigned char>(a_sz[2]) == 0xBF && a_sz[3] == '#';
}

void qSUnicode::ConvertFromUtf8(const char* a_sz, char a_cMode, uint32_t& a_uFirst, uint32_t& a_uCount, qCTString<char>& a_sOut)
{
    a_uFirst = c_uNone;
    a_uCount = 0;
    const unsigned char uMode = static_cast<unsigned char>(a_cMode);
    const uint32_t uRejected = _qWalkUtf8(a_sz, [&](uint32_t a_c, uint32_t a_uLast) {
        if (_qConvertFromUnicode<char>(a_c, a_sOut))
            return true;
        _qNoteProblem(a_uLast, a_uFirst, a_uCount);
        // Stopping here makes the walk answer c_uNone, so the same problem is not noted a second
        // time below.
        if (uMode == 0)
            return false;
        // Mode 1 keeps the low byte, so 0x20AC becomes 0xAC. Modes 2 and 3 write nothing, and a
        // higher value is itself the replacement character.
        if (uMode == 1)
            a_sOut._AddChar(static_cast<char>(a_c & 0xFFu));
        else if (uMode != 2 && uMode != 3)
            a_sOut._AddChar(a_cMode);
        return true;
    });
    // A malformed sequence ends the conversion in every mode. The output keeps what was converted
    // before it, and no replacement is written.
    if (uRejected != c_uNone)
        _qNoteProblem(uRejected, a_uFirst, a_uCount);
}

void qSUnicode::ConvertFromUtf8(const char* a_sz, wchar_t, uint32_t& a_uFirst, uint32_t& a_uCount, qCTString<wchar_t>& a_sOut)
{
    a_uFirst = c_uNone;
    a_uCount = 0;
    // Decoded in chunks on the stack: one append per chunk, not per code
    // point. ASCII bytes between sequences skip the automaton.
    enum { eChunk = 256 };
    wchar_t awChunk[eChunk];
    uint32_t uUsed = 0, uState = 0, uCodepoint = 0;
    for (uint32_t i = 0;; ++i)
    {
        const uint32_t uByte = static_cast<unsigned char>(a_sz[i]);
        // The state matters: a byte below 0x80 in the middle of a sequence must reach the
        // automaton to be rejected, not be copied as text.
        if (uState == 0 && uByte < 0x80)
        {
            if (uByte == 0)
                break;
            awChunk[uUsed++] = static_cast<wchar_t>(uByte);
        }
        else
        {
            // A terminator inside a sequence is rejected here too.
            if (_qUtf8Decode(&uState, &uCodepoint, uByte) == c_uReject)
            {
                _qNoteProblem(i, a_uFirst, a_uCount);
                break;
            }
            if (uState != 0)
                continue;
            awChunk[uUsed++] = static_cast<wchar_t>(uCodepoint);
        }
        // Checked after every write, so the next one has room. A text of 300 ASCII characters
        // makes one append of 256 and a last one of 44.
        if (uUsed == eChunk)
        {
            a_sOut._AddStr(qCTStr<wchar_t>(awChunk, nullptr, uUsed, false, true));
            uUsed = 0;
        }
    }
    // Also reached after a rejected byte, so the code points decoded before it still get to the
    // output.
    if (uUsed != 0)
        a_sOut._AddStr(qCTStr<wchar_t>(awChunk, nullptr, uUsed, false, true));
}

void qSUnicode::ConvertFromUtf8(const char* a_sz, qCTString<wchar_t>& a_sOut)
{
    uint32_t uFirst = 0, uCount = 0;
    // The wide zero only picks the overload. The problem offset and count are dropped, so a caller
    // cannot tell that a malformed text was cut short.
    ConvertFromUtf8(a_sz, L'\0', uFirst, uCount, a_sOut);
}

void qSUnicode::ConvertFromWide(const wchar_t* a_sz, bool a_bUseFallbacks, unsigned int& a_uFirstFallback,
                                unsigned int& a_uFallbackCount, char a_cMode, unsigned int& a_uFirstError,
                                unsigned int& a_uErrorCount, qCTString<char>& a_sOut)
{
    a_uFirstFallback = a_uFirstError = c_uNone;
    a_uFallbackCount = a_uErrorCount = 0;
    const unsigned char uMode = static_cast<unsigned char>(a_cMode);
    for (uint32_t i = 0; a_sz[i] != 0; ++i)
    {
        const uint32_t c = static_cast<uint32_t>(a_sz[i]);
        // Values up to 0xFF are copied as single bytes, not encoded as UTF-8, and are neither
        // fallbacks nor errors.
        if (c <= 0xFF)
        {
            a_sOut._AddChar(static_cast<char>(c));
            continue;
        }
        // A nonzero answer means the fallback dealt with the character. Otherwise, or with
        // fallbacks off, it becomes an error. Offsets in both reports count wide characters, not
        // bytes of output.
        if (a_bUseFallbacks && _qSUnicodeFallback(c, a_sOut) != 0)
        {
            _qNoteProblem(i, a_uFirstFallback, a_uFallbackCount);
            continue;
        }
        _qNoteProblem(i, a_uFirstError, a_uErrorCount);
        // A mode above 3 is written as the replacement character, 1 writes the low byte and 2
        // drops the character. With 0 or 3 the conversion ends here, keeping the output so far and
        // reporting one error.
        if (uMode > 3)
            a_sOut._AddChar(a_cMode);
        else if (uMode == 1)
            a_sOut._AddChar(static_cast<char>(c & 0xFFu));
        else if (uMode != 2)
            return;
    }
}

void qSUnicode::EncodeToUtf8(qCTString<char>& a_sOut, uint32_t a_c)
{
    // Checked before handing to utf8::append, whose checked form would throw.
    char acBytes[4];
    // Surrogates and values above 0x10FFFF become U+FFFD. Four bytes are the most a code point
    // needs; 0x20AC takes three, E2 82 AC.
    const char* pEnd = utf8::append(_qIsEncodable(a_c) ? a_c : 0xFFFDu, acBytes);
    a_sOut._AddStr(qCTStr<char>(acBytes, static_cast<uint32_t>(pEnd - acBytes)));
}

void qSUnicode::EncodeToUtf8(qCTString<char>& a_sOut, const qCTStr<wchar_t>& a_sText)
{
    // Gathers the whole encoded text first, so a_sOut gets one append after what it already holds.
    qCTString<char> sEncoded;
    for (uint32_t i = 0; i < a_sText.GetLength(); ++i)
        EncodeToUtf8(sEncoded, static_cast<uint32_t>(a_sText[i]));
    a_sOut._AddStr(sEncoded);
}

void _qStrEncodeSimple16(char const* a_pSource, unsigned int a_uBytes, char* a_pOut)
{
    for (unsigned int i = 0; i < a_uBytes; ++i)
    {
        unsigned int const uByte = static_cast<unsigned char>(a_pSource[i]);
        // The low half of the byte comes first, as a letter from 'a' to 'p': 0x41 becomes "be".
        // The output takes two characters per byte and gets no terminator.
        a_pOut[2 * i] = static_cast<char>('a' + (uByte & 15));
        a_pOut[2 * i + 1] = static_cast<char>('a' + (uByte >> 4));
    }
}

void _qStrDecodeSimple16(char const* a_pSource, unsigned int a_uBytes, char* a_pOut)
{
    for (unsigned int i = 0; i < a_uBytes; ++i)
    {
        unsigned int const uLow = static_cast<unsigned int>(a_pSource[2 * i] - 'a');
        unsigned int const uHigh = static_cast<unsigned int>(a_pSource[2 * i + 1] - 'a');
        // Reverses the order used when encoding: "be" gives 1 and 4, joined to 0x41. Letters are
        // not checked, so input outside 'a' to 'p' gives meaningless bytes, not an error.
        a_pOut[i] = static_cast<char>((uLow | (uHigh << 4)) & 0xFF);
    }
}

void qSUnicode::EncodeToSimple16(const char* a_sz, const qCTBuffer<char>& a_Out)
{
    // Up to the terminator, and never past the room of a_Out.
    const uint32_t uBytes = static_cast<uint32_t>(strnlen(a_sz, a_Out.m_uLength / 2));
    _qStrEncodeSimple16(a_sz, uBytes, a_Out.m_ptData);
}

void qSUnicode::DecodeFromSimple16(const char* a_sz, const qCTBuffer<char>& a_Out)
{
    // Whole pairs only: an odd last letter is dropped rather than read past.
    const uint32_t uBytes = static_cast<uint32_t>(strnlen(a_sz, size_t(a_Out.m_uLength) * 2) / 2);
    _qStrDecodeSimple16(a_sz, uBytes, a_Out.m_ptData);
}

// Must agree case by case with _qConvertFromUnicode<char> below, since lengths are measured here
// and written there. A new replacement needs its length here and its text there.
template <> uint32_t _qGetConvertionLengthFromUnicode<char>(uint32_t a_c)
{
    if (a_c <= 0xFF)
        return 1;
    switch (a_c)
    {
    case 0x152: case 0x153: return 2;
    case 0x2002: case 0x2003: case 0x2004: case 0x2005: case 0x2006: case 0x2007: case 0x2008: case 0x2009:
    case 0x200A: case 0x202F: return 1;
    // Zero is a success: these zero-width characters convert to nothing, unlike c_uNone, which
    // makes the caller report a problem.
    case 0x200B: case 0x200C: case 0x200D: return 0;
    case 0x2012: case 0x2013: case 0x2014: case 0x2015: return 1;
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2039: case 0x203A: return 1;
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return 1;
    case 0x2022: case 0x2023: case 0x2024: return 1;
    case 0x2025: return 2;
    case 0x2026: return 3;
    case 0x2057: return 4;
    case 0x2030: return 4;
    case 0x2034: case 0x2037: return 3;
    default: return c_uNone;
    }
}

template <> bool _qConvertFromUnicode<char>(uint32_t a_c, qCTString<char>& a_sOut)
{
    if (a_c <= 0xFF)
    {
        a_sOut._AddChar(static_cast<char>(a_c));
        return true;
    }
    const char* sz = nullptr;
    switch (a_c)
    {
    case 0x152: sz = "OE"; break;
    case 0x153: sz = "oe"; break;
    case 0x2002: case 0x2003: case 0x2004: case 0x2005: case 0x2006: case 0x2007: case 0x2008: case 0x2009:
    case 0x200A: case 0x202F: sz = " "; break;
    // Answers true without writing, so dropping a zero-width character is not reported as a
    // problem.
    case 0x200B: case 0x200C: case 0x200D: return true;
    case 0x2012: case 0x2013: case 0x2014: case 0x2015: sz = "-"; break;
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2039: case 0x203A: sz = "'"; break;
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: sz = "\""; break;
    case 0x2022: case 0x2023: case 0x2024: sz = "."; break;
    case 0x2025: sz = ".."; break;
    case 0x2026: sz = "..."; break;
    case 0x2057: sz = "...."; break;
    case 0x2030: sz = "o/oo"; break;
    case 0x2034: case 0x2037: sz = "'''"; break;
    // Nothing has been appended at this point, so the caller can still put its own replacement in
    // the right place.
    default: return false;
    }
    a_sOut._AddStr(qCTStr<char>(sz));
    return true;
}

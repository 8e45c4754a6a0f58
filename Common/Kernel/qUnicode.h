// Code points and encodings: classes of code points, the named Unicode blocks,
// UTF-8 decoding (a byte-driven automaton), encoding to UTF-8, conversion to
// single-byte (ISO 8859-1) text and the near-Latin fallback tables.
// Conversions never fail as a whole: counters report the first problem.
#pragma once

#include <cstdint>

template <typename T> class qCTStr;
template <typename T> class qCTString;
template <typename T> class qCTBuffer;

struct qSUnicode
{
    typedef uint32_t ECodepoint;

    struct qSRange
    {
        enum EType : unsigned int
        {
            LatinPrintable,
            LatinSupplement,
            LatinExtendedA,
            LatinExtendedB,
            IpaExtensions,
            SpacingModifierLetters,
            CombiningDiacriticalMarks,
            GreekAndCoptic,
            Cyrillic,
            CyrillicSupplementary,
            HangulJamo,
            LatinExtendedAdditional,
            GreekExtended,
            GeneralPunctuation,
            SuperscriptsAndSubscripts,
            CurrencySymbols,
            CjkSymbolsAndPunctuation,
            Hiragana,
            Katakana,
            Unknown,
        };
        static const EType m_aeValues[Unknown + 1];
        static unsigned int GetValuesCount() { return Unknown + 1; }
        static const qCTStr<char>& GetLabel(unsigned int a_uRange);  // "<unknown>" past the table
    };

    // Code-point classes.
    static bool IsSpaceCodepoint(uint32_t a_c);
    static bool IsBreakableCodepoint(uint32_t a_c);
    static bool IsPunctuationCodepoint(uint32_t a_c);
    static bool IsQuotationCodepoint(uint32_t a_c);
    static bool IsLatinPrintableCodepoint(uint32_t a_c) { return a_c >= 0x20 && a_c <= 0x7E; }
    static bool IsDigitCodepoint(uint32_t a_c) { return a_c >= 0x30 && a_c <= 0x39; }
    static bool IsLatinPrintable(const char* a_sz);                   // true for the empty text
    static wchar_t GetCharW(uint32_t a_c);                            // low 16 bits, signed
    static qSRange::EType GetRange(uint32_t a_c);                     // Unknown when in no block
    static bool IsInRange(uint32_t a_c, qSRange::EType a_eRange);

    // UTF-8 decoding. a_uEnd receives the text's length in bytes when it ends
    // inside a sequence or after an invalid byte, else 0xFFFFFFFF.
    static void DecodeFromUtf8(const char* a_sz, void (*a_pfCallback)(uint32_t, void*), void* a_pContext, uint32_t& a_uEnd,
                               uint32_t& a_uCount);
    static uint32_t DecodeFromUtf8(const char* a_sz, void (*a_pfCallback)(uint32_t, void*), void* a_pContext);
    static uint32_t ComputeCharsCountForUtf8Codepoints(const char* a_sz, uint32_t a_uCodepoints);  // bytes of the first n
    static uint32_t ComputeCodepointsCountFromUtf8(const char* a_sz);
    static uint32_t ComputeLengthFromUtf8(const char* a_sz, wchar_t, uint32_t& a_uEnd, uint32_t& a_uCount);
    static uint32_t ComputeLengthFromUtf8(const char* a_sz, char a_cMode, uint32_t& a_uFirst, uint32_t& a_uCount);
    static bool GetStringMayContainUft8(const char* a_sz);            // some byte >= 0x80
    static bool HasUtf8BomHeader(const char* a_sz);                   // EF BB BF then '#'

    // Conversion to single-byte text. a_cMode for a code point without a
    // single-byte form: 0 stops, 1 writes its low byte, 2 and 3 skip it, any
    // other value (as an unsigned byte) is written in its place.
    static void ConvertFromUtf8(const char* a_sz, char a_cMode, uint32_t& a_uFirst, uint32_t& a_uCount, qCTString<char>& a_sOut);
    static void ConvertFromUtf8(const char* a_sz, wchar_t, uint32_t& a_uFirst, uint32_t& a_uCount, qCTString<wchar_t>& a_sOut);
    static void ConvertFromUtf8(const char* a_sz, qCTString<wchar_t>& a_sOut);
    static void ConvertFromWide(const wchar_t* a_sz, bool a_bUseFallbacks, unsigned int& a_uFirstFallback,
                                unsigned int& a_uFallbackCount, char a_cMode, unsigned int& a_uFirstError,
                                unsigned int& a_uErrorCount, qCTString<char>& a_sOut);

    // Encoding to UTF-8; surrogates and values above 0x10FFFF become U+FFFD.
    static void EncodeToUtf8(qCTString<char>& a_sOut, uint32_t a_c);
    static void EncodeToUtf8(qCTString<char>& a_sOut, const qCTStr<wchar_t>& a_sText);

    // Fallbacks towards Latin characters.
    static ECodepoint GetFallbackCharacter(uint32_t a_c);                         // 0 when none
    static uint32_t GetFallbackCharacters(uint32_t a_c, ECodepoint (&a_aOut)[4]);  // count, 0 when none
    static bool FallbackNonLatinPrintable(qCTString<char>& a_sOut, const qCTStr<char>& a_sUtf8, char a_cFallback);
    static bool FallbackNonLatinPrintable(qCTString<char>& a_sText, char a_cFallback);
    static bool FallbackNonLatinPrintable(qCTString<wchar_t>& a_sText, char a_cFallback);

    // Byte text as letters: each byte becomes 'a' + low nibble, 'a' + high nibble.
    static void EncodeToSimple16(const char* a_sz, const qCTBuffer<char>& a_Out);  // a_Out holds twice the length
    static void DecodeFromSimple16(const char* a_sz, const qCTBuffer<char>& a_Out);
};

// Up to three replacement code points, zero-terminated, and whether any were set.
struct qSUnicodeFallback
{
    qSUnicode::ECodepoint m_aCodepoints[4] = {};
    uint32_t m_uIsSet = 0;

    void Set(qSUnicode::ECodepoint a_c0) { _Set(a_c0, 0, 0, 1); }
    void Set(qSUnicode::ECodepoint a_c0, qSUnicode::ECodepoint a_c1) { _Set(a_c0, a_c1, 0, 2); }
    void Set(qSUnicode::ECodepoint a_c0, qSUnicode::ECodepoint a_c1, qSUnicode::ECodepoint a_c2) { _Set(a_c0, a_c1, a_c2, 3); }

private:
    void _Set(qSUnicode::ECodepoint a_c0, qSUnicode::ECodepoint a_c1, qSUnicode::ECodepoint a_c2, unsigned int a_uCount)
    {
        m_aCodepoints[0] = a_c0;
        m_aCodepoints[1] = a_c1;
        m_aCodepoints[2] = a_c2;
        m_aCodepoints[a_uCount] = 0;   // the slot after the last one given
        m_uIsSet = 1;
    }
};

// The decoding automaton: 256 byte classes, then 9 states x 16 classes.
// State 0 accepts, state 1 rejects and is never left.
extern const uint8_t c_au8Utf8d[400];
extern const uint32_t c_aau32UnicodeRanges[qSUnicode::qSRange::Unknown][2];
extern const qCTStr<char> c_asUnicodeRangeNames[qSUnicode::qSRange::Unknown + 1];

inline uint32_t _qUtf8Decode(uint32_t* a_puState, uint32_t* a_puCodepoint, uint32_t a_uByte)
{
    const uint32_t uType = c_au8Utf8d[a_uByte & 0xFFu];
    *a_puCodepoint = (*a_puState != 0) ? ((a_uByte & 0x3Fu) | (*a_puCodepoint << 6)) : ((0xFFu >> uType) & a_uByte);
    *a_puState = c_au8Utf8d[256 + *a_puState * 16 + uType];
    return *a_puState;
}

// Single-byte forms of code points: appends and answers true, or answers false.
template <typename T> bool _qConvertFromUnicode(uint32_t a_c, qCTString<T>& a_sOut);
template <typename T> uint32_t _qGetConvertionLengthFromUnicode(uint32_t a_c);  // 0xFFFFFFFF when none
template <> bool _qConvertFromUnicode<char>(uint32_t a_c, qCTString<char>& a_sOut);
template <> uint32_t _qGetConvertionLengthFromUnicode<char>(uint32_t a_c);
qSUnicode::ECodepoint _qUnicodeGetFallbackCharacterCyrillicRussianIso9(uint32_t a_c);
uint32_t _qSUnicodeFallback(uint32_t a_c, qCTString<char>& a_sOut);        // characters appended
void _qSUnicode_FallbackNonLatinPrintable(qCTString<char>& a_sOut, uint32_t a_c, char a_cFallback);
char qChrFallBackToLatinPrintable(uint32_t a_c, char a_cFallback);

// The two-letters-per-byte code over counted bytes: a_pOut holds 2 x a_uBytes
// letters when encoding, a_uBytes bytes when decoding.
void _qStrEncodeSimple16(char const* a_pSource, unsigned int a_uBytes, char* a_pOut);
void _qStrDecodeSimple16(char const* a_pSource, unsigned int a_uBytes, char* a_pOut);

// Near-Latin replacements for characters a font or a single-byte text cannot
// show: accents dropped, ligatures split, Russian Cyrillic transliterated.
// Chains are followed a bounded number of steps, so no table entry can loop.
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qUnicode.h"

namespace
{
// Replaces characters by Latin look-alikes through table lookups. GetFallbackCharacter makes one
// single-character step, and GetFallbackCharacters first consults the multi-character table. A
// result may itself need replacing, so the callers repeat the lookup: _qSUnicodeFallback until a
// value fits one byte, the printable variants until it lies in 0x20 to 0x7E. This constant bounds
// each of those loops and the recursion. Appending variants may lengthen the text, while the
// in-place ones swap one character for one.
constexpr unsigned int c_uMaxChain = 8;

struct _qSFallbackRun
{
    // The step must not be 0, because the lookup takes a remainder by it. A step of 2 picks one
    // letter case where upper and lower alternate: 0x100, 0x102 and 0x104 give 'A', while 0x101,
    // 0x103 and 0x105 belong to the 'a' run.
    uint32_t m_uFirst, m_uLast, m_uStep;  // m_uFirst, m_uFirst + step, ... m_uLast
    // May lie outside the printable range and need another lookup: 0x202F gives 0xA0, which gives
    // a space.
    uint32_t m_uResult;
};

// One replacement per code point (Cyrillic is handled apart).
const _qSFallbackRun c_aFallbackRuns[] = {
    {0xA0, 0xA0, 1, ' '},     {0x2002, 0x2006, 1, ' '}, {0x2009, 0x2009, 1, ' '}, {0x202F, 0x202F, 1, 0xA0},
    {0xA1, 0xA1, 1, '!'},     {0xAB, 0xAB, 1, '"'},     {0xBB, 0xBB, 1, '"'},     {0x201C, 0x201F, 1, '"'},
    {0x2033, 0x2033, 1, '"'}, {0x22, 0x22, 1, '\''},    {0x60, 0x60, 1, '\''},    {0xB4, 0xB4, 1, '\''},
    {0x2018, 0x201B, 1, '\''}, {0x2032, 0x2032, 1, '\''}, {0x2039, 0x203A, 1, '\''}, {0x2012, 0x2015, 1, '-'},
    {0x2022, 0x2024, 1, '.'}, {0xF7, 0xF7, 1, '/'},     {0xB9, 0xB9, 1, '1'},     {0xB2, 0xB2, 1, '2'},
    {0xB3, 0xB3, 1, '3'},     {0xBF, 0xBF, 1, '?'},     {0xD7, 0xD7, 1, 'x'},
    {0xC0, 0xC5, 1, 'A'},     {0x100, 0x104, 2, 'A'},   {0xDF, 0xDF, 1, 'B'},     {0xC7, 0xC7, 1, 'C'},
    {0x106, 0x10C, 2, 'C'},   {0x10E, 0x110, 2, 'D'},   {0xC8, 0xCB, 1, 'E'},     {0x112, 0x11A, 2, 'E'},
    {0x11C, 0x122, 2, 'G'},   {0x124, 0x126, 2, 'H'},   {0xCC, 0xCF, 1, 'I'},     {0x128, 0x130, 2, 'I'},
    {0x134, 0x134, 1, 'J'},   {0x136, 0x136, 1, 'K'},   {0xA3, 0xA3, 1, 'L'},     {0x139, 0x141, 2, 'L'},
    {0xD1, 0xD1, 1, 'N'},     {0x143, 0x147, 2, 'N'},   {0xD2, 0xD6, 1, 'O'},     {0xD8, 0xD8, 1, 'O'},
    {0x14C, 0x150, 2, 'O'},   {0x154, 0x158, 2, 'R'},   {0x15A, 0x160, 2, 'S'},   {0x162, 0x166, 2, 'T'},
    {0xD9, 0xDC, 1, 'U'},     {0x168, 0x172, 2, 'U'},   {0x174, 0x174, 1, 'W'},   {0xA5, 0xA5, 1, 'Y'},
    {0xDD, 0xDD, 1, 'Y'},     {0x176, 0x178, 2, 'Y'},   {0x179, 0x17D, 2, 'Z'},
    {0xE0, 0xE5, 1, 'a'},     {0x101, 0x105, 2, 'a'},   {0x180, 0x180, 1, 'b'},   {0xA2, 0xA2, 1, 'c'},
    {0xA9, 0xA9, 1, 'c'},     {0xE7, 0xE7, 1, 'c'},     {0x107, 0x10D, 2, 'c'},   {0x10F, 0x111, 2, 'd'},
    {0xE8, 0xEB, 1, 'e'},     {0x113, 0x11B, 2, 'e'},   {0x11D, 0x123, 2, 'g'},   {0x125, 0x127, 2, 'h'},
    {0xEC, 0xEF, 1, 'i'},     {0x129, 0x131, 2, 'i'},   {0x135, 0x135, 1, 'j'},   {0x137, 0x137, 1, 'k'},
    {0x13A, 0x142, 2, 'l'},   {0xF1, 0xF1, 1, 'n'},     {0x144, 0x148, 2, 'n'},   {0x149, 0x149, 1, 'n'},
    {0xAF, 0xB0, 1, 'o'},     {0xF2, 0xF6, 1, 'o'},     {0xF8, 0xF8, 1, 'o'},     {0x14D, 0x151, 2, 'o'},
    {0xAE, 0xAE, 1, 'r'},     {0x155, 0x159, 2, 'r'},   {0x15B, 0x161, 2, 's'},   {0x17F, 0x17F, 1, 's'},
    {0x163, 0x167, 2, 't'},   {0xB5, 0xB5, 1, 'u'},     {0xF9, 0xFC, 1, 'u'},     {0x169, 0x173, 2, 'u'},
    {0x175, 0x175, 1, 'w'},   {0xFD, 0xFD, 1, 'y'},     {0xFF, 0xFF, 1, 'y'},     {0x177, 0x177, 1, 'y'},
    {0x17A, 0x17E, 2, 'z'},
};

// Code points whose replacement is several characters (or none).
struct _qSFallbackMulti
{
    uint32_t m_c;
    // Four values fill the array and leave no terminator, as for 0x2030, so readers must also stop
    // at index 4.
    uint32_t m_auOut[4];  // zero-terminated when shorter than 4
};

// Takes precedence over the single-character tables in GetFallbackCharacters: 0xA9 becomes "(c)"
// there but plain 'c' from GetFallbackCharacter. An empty entry ends the search with a count of 0,
// so 0x425 yields nothing here although the Cyrillic table holds 'H' for it.
const _qSFallbackMulti c_aFallbackMulti[] = {
    {0x22, {'\'', '\''}},   {0xA9, {'(', 'c', ')'}}, {0xAE, {'(', 'r', ')'}}, {0xAB, {'<', '<'}},
    {0xBB, {'>', '>'}},     {0xB1, {'+', '-'}},      {0xB2, {'^', '2'}},      {0xB3, {'^', '3'}},
    {0xB9, {'^', '1'}},     {0xBC, {'1', '/', '4'}}, {0xBD, {'1', '/', '2'}}, {0xBE, {'3', '/', '4'}},
    {0xC6, {'A', 'E'}},     {0xE6, {'a', 'e'}},      {0xDF, {'s', 's'}},      {0x132, {'I', 'J'}},
    {0x133, {'i', 'j'}},    {0x152, {'O', 'E'}},     {0x153, {'o', 'e'}},     {0x2020, {'+'}},
    {0x2021, {'+', '+'}},   {0x2025, {'.', '.'}},    {0x2026, {'.', '.', '.'}}, {0x202F, {' '}},
    {0x2030, {0xB0, '/', 'o', 'o'}}, {0x2039, {'<'}}, {0x203A, {'>'}},
    {0x425, {}},            {0x429, {}},             {0x445, {}},             {0x449, {}},
};

// Russian Cyrillic after ISO 9, А (U+0410) to я (U+044F).
const uint16_t c_au16CyrillicIso9[64] = {
    'A', 'B', 'V', 'G', 'D', 'E', 0x17D, 'Z', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
    'R', 'S', 'T', 'U', 'F', 'H', 'C', 0x10C, 0x160, 0x15C, '"', 'Y', '\'', 0xC8, 0xDB, 0xC2,
    'a', 'b', 'v', 'g', 'd', 'e', 0x17E, 'z', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
    'r', 's', 't', 'u', 'f', 'h', 'c', 0x10D, 0x161, 0x15D, '"', 'y', '\'', 0xE8, 0xFB, 0xE2,
};

// 0x401 and 0x451 lie outside the contiguous block and need their own tests.
bool _qIsCyrillicRussian(uint32_t a_c) { return a_c == 0x401 || a_c == 0x451 || (a_c >= 0x410 && a_c <= 0x44F); }
} // namespace

// Never answers 0, so it cannot signal a missing entry; GetFallbackCharacter therefore checks
// _qIsCyrillicRussian first. Some results are accented letters that need a further step, such as
// 0x416 to 0x17D and then to 'Z'.
qSUnicode::ECodepoint _qUnicodeGetFallbackCharacterCyrillicRussianIso9(uint32_t a_c)
{
    if (a_c >= 0x410 && a_c <= 0x44F)
        return c_au16CyrillicIso9[a_c - 0x410];
    if (a_c == 0x451)
        return 0xEB;
    return 0xCB;  // Ё, and the answer for anything else
}

qSUnicode::ECodepoint qSUnicode::GetFallbackCharacter(uint32_t a_c)
{
    if (_qIsCyrillicRussian(a_c))
        return _qUnicodeGetFallbackCharacterCyrillicRussianIso9(a_c);
    // The range test comes first so that the unsigned subtraction cannot wrap. The first matching
    // run wins.
    for (const _qSFallbackRun& Run : c_aFallbackRuns)
        if (a_c >= Run.m_uFirst && a_c <= Run.m_uLast && (a_c - Run.m_uFirst) % Run.m_uStep == 0)
            return Run.m_uResult;
    return 0;
}

uint32_t qSUnicode::GetFallbackCharacters(uint32_t a_c, ECodepoint (&a_aOut)[4])
{
    for (const _qSFallbackMulti& Multi : c_aFallbackMulti)
        if (Multi.m_c == a_c)
        {
            // The count is the only end marker the caller gets: no terminator is copied, and slots
            // past the count stay unwritten.
            uint32_t uCount = 0;
            for (; uCount < 4 && Multi.m_auOut[uCount] != 0; ++uCount)
                a_aOut[uCount] = Multi.m_auOut[uCount];
            return uCount;
        }
    a_aOut[0] = GetFallbackCharacter(a_c);
    return a_aOut[0] != 0 ? 1 : 0;
}

// At least one replacement is made even if a_c already fits one byte. Accented results up to 0xFF
// are kept: 0x42D appends 0xC8, not 'E'.
uint32_t _qSUnicodeFallback(uint32_t a_c, qCTString<char>& a_sOut)
{
    qSUnicode::ECodepoint aReplacement[4];
    const uint32_t uCount = qSUnicode::GetFallbackCharacters(a_c, aReplacement);
    uint32_t uAppended = 0;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        uint32_t c = aReplacement[i];
        for (unsigned int uStep = 0; c > 0xFF && uStep < c_uMaxChain; ++uStep)
            c = qSUnicode::GetFallbackCharacter(c);
        // A chain can end at 0 for want of an entry, or still exceed 0xFF when the steps run out;
        // such a part is dropped and not counted.
        if (c != 0 && c <= 0xFF)
        {
            a_sOut._AddChar(static_cast<char>(c));
            ++uAppended;
        }
    }
    return uAppended;
}

char qChrFallBackToLatinPrintable(uint32_t a_c, char a_cFallback)
{
    // The test precedes the lookup, so the input and up to eight successive replacements are
    // examined. 0x42D passes through 0xC8 to 'E'.
    for (unsigned int uStep = 0; a_c != 0 && uStep <= c_uMaxChain; ++uStep)
    {
        if (qSUnicode::IsLatinPrintableCodepoint(a_c))
            return static_cast<char>(a_c);
        a_c = qSUnicode::GetFallbackCharacter(a_c);
    }
    return a_cFallback;
}

namespace
{
// Expands depth first, so the parts come out in order: 0x2030 gives 0xB0, '/', 'o', 'o', and 0xB0
// then resolves to 'o', making "o/oo". Printable input is kept before any lookup, which is why a
// double quote stays itself despite its table entry.
void _qFallbackNonLatinPrintable(qCTString<char>& a_sOut, uint32_t a_c, char a_cFallback, unsigned int a_uDepth)
{
    if (qSUnicode::IsLatinPrintableCodepoint(a_c))
    {
        a_sOut._AddChar(static_cast<char>(a_c));
        return;
    }
    qSUnicode::ECodepoint aReplacement[4];
    // At the depth limit the array stays unset, but a count of 0 keeps it from being read.
    const uint32_t uCount = a_uDepth < c_uMaxChain ? qSUnicode::GetFallbackCharacters(a_c, aReplacement) : 0;
    if (uCount == 0)
    {
        // A fallback of 0 drops the character. The test applies to each part of an expansion
        // separately.
        if (a_cFallback != 0)
            a_sOut._AddChar(a_cFallback);
        return;
    }
    for (uint32_t i = 0; i < uCount; ++i)
        _qFallbackNonLatinPrintable(a_sOut, aReplacement[i], a_cFallback, a_uDepth + 1);
}

template <typename T> bool _qFallbackInPlace(qCTString<T>& a_sText, char a_cFallback)
{
    bool bReplaced = false;
    T* pText = nullptr;
    for (uint32_t i = 0; i < a_sText.GetLength(); ++i)
    {
        // Bytes go through unsigned char because a signed char would extend 0xE9 to 0xFFFFFFE9 and
        // miss the tables.
        const uint32_t c = sizeof(T) == 1 ? static_cast<unsigned char>(a_sText[i]) : static_cast<uint32_t>(a_sText[i]);
        if (qSUnicode::IsLatinPrintableCodepoint(c))
            continue;
        // The writable buffer is requested at the first replacement, so fully printable text is
        // never touched.
        if (pText == nullptr)
            pText = a_sText.UnConstBufferIfNeeded();
        // The length stays the same, so here a fallback of 0 is stored as a zero character instead
        // of dropping one.
        pText[i] = static_cast<T>(qChrFallBackToLatinPrintable(c, a_cFallback));
        bReplaced = true;
    }
    return bReplaced;
}
} // namespace

void _qSUnicode_FallbackNonLatinPrintable(qCTString<char>& a_sOut, uint32_t a_c, char a_cFallback)
{
    _qFallbackNonLatinPrintable(a_sOut, a_c, a_cFallback, 0);
}

// Appends to a_sOut without clearing it. True means the input was not empty, not that something
// was replaced.
bool qSUnicode::FallbackNonLatinPrintable(qCTString<char>& a_sOut, const qCTStr<char>& a_sUtf8, char a_cFallback)
{
    const uint32_t uLength = a_sUtf8.GetLength();
    if (uLength == 0)
        return false;
    // Bounded by the view's length: a view need not be terminated.
    uint32_t uState = 0, uCodepoint = 0;
    for (uint32_t i = 0; i < uLength; ++i)
    {
        // State 1 is an invalid sequence: the rest is ignored and what was appended stays. A
        // sequence cut off at the end adds nothing, since state 0 is not reached again.
        if (_qUtf8Decode(&uState, &uCodepoint, static_cast<unsigned char>(a_sUtf8[i])) == 1)
            break;
        // State 0 marks a complete code point: C3 89 gives 0xC9 after its second byte, which
        // appends 'E'.
        if (uState == 0)
            _qSUnicode_FallbackNonLatinPrintable(a_sOut, uCodepoint, a_cFallback);
    }
    return true;
}

// Each byte counts as a code point of its own, so this suits single-byte text: UTF-8 C3 89 would
// become 'A' followed by the fallback.
bool qSUnicode::FallbackNonLatinPrintable(qCTString<char>& a_sText, char a_cFallback) { return _qFallbackInPlace(a_sText, a_cFallback); }
bool qSUnicode::FallbackNonLatinPrintable(qCTString<wchar_t>& a_sText, char a_cFallback) { return _qFallbackInPlace(a_sText, a_cFallback); }

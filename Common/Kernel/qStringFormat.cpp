// The placeholder scan and the formatters of the kernel's value types.
// Format texts come from data files, so a printf conversion named in a code is
// handed to printf only when it is one conversion that fits the argument's
// type; anything else copies the placeholder unchanged.
#include "Common/Kernel/qStringFormat.h"

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qStringPrint.h"
#include "Common/Kernel/qUnicode.h"

#include <cctype>
#include <cwctype>

// Expands a format text with brace placeholders into an output string, and turns single values
// into text for that expansion. The scan copies plain text, reads the short code inside each
// placeholder, wraps it in a parameter object and calls the formatting function of the chosen
// argument. The Format functions lead to the _qFormatValue overload for the value's type, which
// reads the code back from the parameter and appends to the output. A formatter that cannot honour
// a code writes nothing and refuses, and the scan then copies the placeholder. The work is written
// once as templates over the character width; plain overloads near the end fix that width.
qCTVector<qICustomTextTypeFormat*, qCBasicAllocator, 0> g_vpCustomUIntTextTypeFormats;
qCTCall1<bool, void> const c_oStringBlindFormatNullPrePostCall;
// Written in place of a label when an enum value equals the number of values. constinit forces
// compile-time initialisation, so formatting that runs during static construction already finds it
// filled.
constinit qCTStr<char> const c_sStringFormatEnumValueCount = "_Count"_qs;

// One specialisation per width, because each returns a constant of its own concrete type. The
// result is a reference, so it must name an object that outlives the call, not a temporary.
template <>
qCTStr<char> const& qCTTextTypeFormatParam<char>::_EmptyCode()
{
    return c_sEmptyA;
}
template <>
qCTStr<wchar_t> const& qCTTextTypeFormatParam<wchar_t>::_EmptyCode()
{
    return c_sEmptyW;
}

// Stores the address, not a copy, so the format object must stay alive until it is unregistered.
// Both character widths share the one list, and adding the same object twice gives two entries.
template <class T>
void qCTTextTypeFormatParam<T>::RegisterCustomUInt(qICustomTextTypeFormat& a_rFormat)
{
    g_vpCustomUIntTextTypeFormats.Add() = &a_rFormat;
}

// Removes the first matching entry and moves the later ones down, which keeps their order: from A,
// B, C, removing B moves C into slot 1 and cuts the length to 2. An object that is not in the list
// changes nothing; one registered twice needs two calls.
template <class T>
void qCTTextTypeFormatParam<T>::UnregisterCustomUInt(qICustomTextTypeFormat& a_rFormat)
{
    qCTVector<qICustomTextTypeFormat*, qCBasicAllocator, 0>& rv = g_vpCustomUIntTextTypeFormats;
    for (unsigned int i = 0; i < rv.GetLength(); ++i)
        if (rv[i] == &a_rFormat)
        {
            for (unsigned int j = i + 1; j < rv.GetLength(); ++j)
                rv[j - 1] = rv[j];
            rv.SetLength(rv.GetLength() - 1, false);
            return;
        }
}

// These must come after the _EmptyCode specialisations: a specialisation has to be declared before
// anything instantiates the member it replaces.
template class qCTTextTypeFormatParam<char>;
template class qCTTextTypeFormatParam<wchar_t>;

namespace
{
// ---------------------------------------------------------------- helpers

template <class T> inline bool _qIsDigit(T a_c) { return a_c >= '0' && a_c <= '9'; }

// Finds the letter at any position, which is what lets letters be combined: "fU" asks for both
// quotes and upper case.
template <class T> bool _qCodeHas(qCTStr<T> const& a_rsCode, char a_c)
{
    for (unsigned int i = 0; i < a_rsCode.GetLength(); ++i)
        if (a_rsCode[i] == static_cast<T>(a_c))
            return true;
    return false;
}

// The length is tested first, so an empty code is never indexed.
template <class T> inline bool _qCodeStarts(qCTStr<T> const& a_rsCode, char a_c)
{
    return a_rsCode.GetLength() != 0 && a_rsCode[0] == static_cast<T>(a_c);
}

// Appends plain ASCII text of either width.
template <class T> void _qAddAscii(qCTString<T>& a_rsOut, char const* a_sz, unsigned int a_uLength)
{
    if constexpr (sizeof(T) == 1)
        a_rsOut.AddRange(qCTStr<char>(a_sz, nullptr, a_uLength, false, true), 0, a_uLength);
    else
    {
        // There is no bound check, so callers must pass at most 32 characters. The longest text
        // from the decimal writer is 20 characters, and hexadecimal gives at most 16.
        wchar_t aw[32];
        for (unsigned int i = 0; i < a_uLength; ++i)
            aw[i] = static_cast<wchar_t>(a_sz[i]);
        a_rsOut.AddRange(qCTStr<wchar_t>(aw, nullptr, a_uLength, false, true), 0, a_uLength);
    }
}
// For literals only: N counts the terminator, so one character is dropped. An array without a
// terminator must go through the overload that takes a length.
template <class T, unsigned int N> void _qAddAscii(qCTString<T>& a_rsOut, char const (&a_sz)[N])
{
    _qAddAscii(a_rsOut, a_sz, N - 1);
}

// Digits are produced lowest first, so the buffer is filled from its end backwards. The loop body
// runs before its test, so 0 gives "0". The largest 64-bit value has 20 digits, which leaves room
// for a sign; the caller passes the magnitude and the sign separately.
template <class T> void _qAddDecimal(qCTString<T>& a_rsOut, unsigned long long a_uValue, bool a_bNegative)
{
    char ac[24];
    char* p = ac + sizeof(ac);
    do
    {
        *--p = static_cast<char>('0' + a_uValue % 10);
        a_uValue /= 10;
    } while (a_uValue != 0);
    if (a_bNegative)
        *--p = '-';
    _qAddAscii(a_rsOut, p, static_cast<unsigned int>(ac + sizeof(ac) - p));
}

// Writes exactly a_uDigits digits, padding with zeros and dropping higher bits: 0x1f with 4 digits
// gives "001f". The count must not exceed 16, the size of the buffer and the number of hexadecimal
// digits in the value.
template <class T> void _qAddHex(qCTString<T>& a_rsOut, unsigned long long a_uValue, unsigned int a_uDigits)
{
    static char const c_acDigits[] = "0123456789abcdef";
    char ac[16];
    for (unsigned int i = 0; i < a_uDigits; ++i)
        ac[a_uDigits - 1 - i] = c_acDigits[(a_uValue >> (4 * i)) & 15u];
    _qAddAscii(a_rsOut, ac, a_uDigits);
}

// A printf conversion named by a placeholder's code: one '%', flags, width,
// precision, the length modifier the argument needs, one conversion letter
// of the argument's kind, then plain characters. No '*' (it would read an
// argument that is not there), no 'n' (it would write through one), no
// second conversion.
enum class _EPrintfKind
{
    eInt,           // a bool, passed as int
    // One kind serves float too, since a float is widened to double before it reaches printf.
    eDouble,
    eNarrowText,
    eWideText,
};

// Walks the code once in printf's own order; the caller has already checked that it starts with
// '%'. For a double, "%5.2f" passes: width 5, precision 2, letter 'f'. "%d%d" fails for a bool at
// the second '%', and "%*d" fails because '*' is not a conversion letter in the list.
template <class T> bool _qIsSafePrintfCode(qCTStr<T> const& a_rsCode, _EPrintfKind a_eKind)
{
    unsigned int const uLength = a_rsCode.GetLength();
    unsigned int i = 1;                      // after the '%'
    // Reading past the end gives 0, which matches no flag, digit or letter. The loops below
    // therefore stop by themselves, and a code that ends early, such as "%-", arrives at the test
    // for a zero conversion.
    auto const At = [&](unsigned int a_u) -> unsigned int {
        return a_u < uLength ? static_cast<unsigned int>(a_rsCode[a_u]) : 0u;
    };
    while (At(i) == '-' || At(i) == '+' || At(i) == ' ' || At(i) == '#' || At(i) == '0')
        ++i;
    while (_qIsDigit(At(i)))
        ++i;
    if (At(i) == '.')
    {
        ++i;
        while (_qIsDigit(At(i)))
            ++i;
    }
    // A single 'l' is taken. In "%llf" the second 'l' is left standing as the conversion letter,
    // which no list contains, so the code is refused.
    bool bLong = false;
    if (At(i) == 'l')
    {
        bLong = true;
        ++i;
    }
    unsigned int const uConversion = At(i);
    if (uConversion == 0)
        return false;
    char const* szLetters = nullptr;
    switch (a_eKind)
    {
    case _EPrintfKind::eInt:
        // With 'l' printf would read a long where an int was passed, so the empty list refuses
        // each letter.
        szLetters = bLong ? "" : "diouxXc";
        break;
    case _EPrintfKind::eDouble:
        szLetters = "fFeEgGaA";              // 'l' changes nothing for a double
        break;
    case _EPrintfKind::eNarrowText:
        // "%s" reads char and "%ls" reads wchar_t in printf and wprintf alike, so the argument's
        // width decides here, not the output's. The wrong pairing would read the text with the
        // wrong character size.
        szLetters = bLong ? "" : "s";
        break;
    case _EPrintfKind::eWideText:
        szLetters = bLong ? "s" : "";
        break;
    }
    bool bMatch = false;
    for (char const* p = szLetters; *p != 0; ++p)
        bMatch = bMatch || uConversion == static_cast<unsigned char>(*p);
    if (!bMatch)
        return false;
    // Trailing plain characters are allowed, as in "%d ms", but another '%' would start a
    // conversion with no argument behind it.
    for (++i; i < uLength; ++i)
        if (At(i) == '%')
            return false;
    return true;
}

// The code as a terminated printf format (codes are at most 5 characters).
template <class T> struct _qSPrintfFormat
{
    // Seven characters and the terminator. The callers build this object as a temporary inside the
    // AddPrint call; it lives until that full expression ends, so the pointer stays valid while
    // printing.
    T m_ac[8];
    explicit _qSPrintfFormat(qCTStr<T> const& a_rsCode)
    {
        unsigned int const uLength = a_rsCode.GetLength() < 7 ? a_rsCode.GetLength() : 7;
        for (unsigned int i = 0; i < uLength; ++i)
            m_ac[i] = a_rsCode[i];
        m_ac[uLength] = 0;
    }
};

// ---------------------------------------------------------------- value formatters

template <class V, class T> void _qFormatInteger(V a_Value, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
{
    // 'x' is looked for before 's', and whatever holds neither gives plain decimal. Integers have
    // no printf path: "%5d" gives plain decimal, and "%x" gives the fixed-width hexadecimal
    // because it contains an 'x'.
    qCTStr<T> const& rsCode = _qStringFormatCode<T>(a_rParam);
    if (_qCodeHas(rsCode, 'x'))
    {
        using tUnsigned = std::make_unsigned_t<V>;
        // The type's size sets the number of digits, so an int 10 gives "0000000a" and a short -1
        // gives "ffff".
        _qAddHex(a_rsOut, static_cast<tUnsigned>(a_Value), 2 * sizeof(V));
        return;
    }
    if (_qCodeHas(rsCode, 's'))
    {
        // Signed values are sign-extended: -1 is the largest size.
        _qStringFormatSize(static_cast<unsigned long long>(static_cast<long long>(a_Value)), a_rsOut);
        return;
    }
    if constexpr (std::is_signed_v<V>)
    {
        long long const lValue = a_Value;
        // Negated in unsigned arithmetic, because the lowest long long has no positive counterpart
        // and negating it as signed would overflow. It comes out as 9223372036854775808 with the
        // sign added separately.
        unsigned long long const uMagnitude = lValue < 0 ? 0ull - static_cast<unsigned long long>(lValue) : lValue;
        _qAddDecimal(a_rsOut, uMagnitude, lValue < 0);
    }
    else
        _qAddDecimal(a_rsOut, a_Value, false);
}

template <class T> void _qFormatBool(bool a_b, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
{
    qCTStr<T> const& rsCode = _qStringFormatCode<T>(a_rParam);
    if (_qCodeStarts(rsCode, '%'))
    {
        if (!_qIsSafePrintfCode(rsCode, _EPrintfKind::eInt))
        {
            // Must happen before anything is appended. The scan adds the placeholder text after
            // this call, so earlier output would be left standing in front of it.
            _qStringFormatRefuse<T>(a_rParam);
            return;
        }
        a_rsOut.AddPrint(_qSPrintfFormat<T>(rsCode).m_ac, a_b ? 1 : 0);
        return;
    }
    // No code, a code of several characters, or 'l' gives the words. Of the other single letters,
    // 'x' gives "01" or "00" and the rest give 1 or 0. The length test comes first, so the
    // character is read only when it exists.
    if (rsCode.GetLength() != 1 || rsCode[0] == 'l')
    {
        if (a_b)
            _qAddAscii(a_rsOut, "true");
        else
            _qAddAscii(a_rsOut, "false");
    }
    else if (rsCode[0] == 'x')
        _qAddAscii(a_rsOut, a_b ? "01" : "00", 2);
    else
        a_rsOut._AddChar(static_cast<T>(a_b ? '1' : '0'));
}

template <class T> void _qFormatFloat(double a_d, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
{
    qCTStr<T> const& rsCode = _qStringFormatCode<T>(a_rParam);
    if (_qCodeStarts(rsCode, '%'))
    {
        if (!_qIsSafePrintfCode(rsCode, _EPrintfKind::eDouble))
        {
            _qStringFormatRefuse<T>(a_rParam);
            return;
        }
        a_rsOut.AddPrint(_qSPrintfFormat<T>(rsCode).m_ac, a_d);
        return;
    }
    // Only the first character counts. "%g" keeps six significant digits, so 1234567 gives
    // "1.23457e+06"; 'x' selects the exact hexadecimal notation of "%a".
    bool const bHexa = _qCodeStarts(rsCode, 'x');
    if constexpr (sizeof(T) == 1)
        a_rsOut.AddPrint(bHexa ? "%a" : "%g", a_d);
    else
        a_rsOut.AddPrint(bHexa ? L"%a" : L"%g", a_d);
}

// A plain char may be negative, and toupper is defined only for unsigned char values and EOF,
// hence the cast. The mapping follows the C locale in force.
template <class TText> inline unsigned int _qUpper(TText a_c)
{
    if constexpr (sizeof(TText) == 1)
        return static_cast<unsigned int>(std::toupper(static_cast<unsigned char>(a_c)));
    else
        return static_cast<unsigned int>(std::towupper(static_cast<wint_t>(a_c)));
}
template <class TText> inline unsigned int _qLower(TText a_c)
{
    if constexpr (sizeof(TText) == 1)
        return static_cast<unsigned int>(std::tolower(static_cast<unsigned char>(a_c)));
    else
        return static_cast<unsigned int>(std::towlower(static_cast<wint_t>(a_c)));
}

// Appends one character of a text of width TText to an output of width T:
// narrowed to its low 8 bits, or widened as the byte's code point.
template <class T, class TText> inline void _qAddTextChar(qCTString<T>& a_rsOut, unsigned int a_c)
{
    if constexpr (sizeof(T) == 1)
        a_rsOut._AddChar(static_cast<char>(a_c & 0xFFu));
    else if constexpr (sizeof(TText) == 1)
        a_rsOut._AddChar(static_cast<wchar_t>(a_c & 0xFFu));
    else
        a_rsOut._AddChar(static_cast<wchar_t>(a_c));
}

// The text rules shared by pointers and views. a_sz is null only for a null
// pointer argument; a_uLength is the number of characters to read.
template <class T, class TText>
void _qFormatText(TText const* a_sz, unsigned int a_uLength, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
{
    qCTStr<T> const& rsCode = _qStringFormatCode<T>(a_rParam);
    // Text of the other width is converted exactly (narrow text is UTF-8),
    // then formatted as text of the output's width. A printf code names the
    // argument's own width, so that path takes the text as it is.
    if constexpr (sizeof(T) != sizeof(TText))
        if (a_sz && !_qCodeStarts(rsCode, '%'))
        {
            // Holds the text in the output's width. Its length can differ from a_uLength, since
            // one wide character may take several UTF-8 bytes, so the call below uses the
            // converted length.
            qCTString<T> sConverted;
            if constexpr (sizeof(T) == 1)
                qSUnicode::EncodeToUtf8(sConverted, qCTStr<wchar_t>(a_sz, nullptr, a_uLength, false, true));
            else
            {
                qCTString<char> sTerminated;   // the decoder reads to a terminator
                sTerminated.AddRange(qCTStr<char>(a_sz, nullptr, a_uLength, false, true), 0, a_uLength);
                qSUnicode::ConvertFromUtf8(sTerminated.m_sz, sConverted);
            }
            // Goes one level deep: the widths now match, so the conversion block is not compiled
            // into the function called here.
            _qFormatText(sConverted.m_sz, sConverted.GetLength(), a_rsOut, a_rParam);
            return;
        }
    if (_qCodeStarts(rsCode, '%'))
    {
        // The kind follows the text's width, not the output's: a narrow argument needs "%s" even
        // when the output is wide. A null pointer gets here for either width, because the
        // conversion above skips it.
        if (!_qIsSafePrintfCode(rsCode, sizeof(TText) == 1 ? _EPrintfKind::eNarrowText : _EPrintfKind::eWideText))
        {
            _qStringFormatRefuse<T>(a_rParam);
            return;
        }
        // printf reads to a terminator: hand it a terminated copy of the
        // view's characters, and a null text as "NULL".
        qCTString<TText> sText;
        // AddRange copies just a_uLength characters and adds a terminator, so a view of the first
        // 3 characters of "abcdef" prints as "abc".
        if (a_sz)
            sText.AddRange(qCTStr<TText>(a_sz, nullptr, a_uLength, false, true), 0, a_uLength);
        else if constexpr (sizeof(TText) == 1)
            sText = "NULL"_qs;
        else
            sText = L"NULL"_qs;
        a_rsOut.AddPrint(_qSPrintfFormat<T>(rsCode).m_ac, sText.m_sz);
        return;
    }
    // Quoting is independent of the case letters: "fU" turns abc into 'ABC'. A null pointer is
    // quoted as well.
    bool const bQuote = _qCodeHas(rsCode, 'f');
    if (bQuote)
        a_rsOut._AddChar(static_cast<T>('\''));
    // 'U' is tested before 'u' and wins if both are present. The text for a null pointer follows
    // the same case, "NULL" or "null".
    if (_qCodeHas(rsCode, 'U'))
    {
        if (!a_sz)
            _qAddAscii(a_rsOut, "NULL");
        else
            for (unsigned int i = 0; i < a_uLength; ++i)
                _qAddTextChar<T, TText>(a_rsOut, _qUpper(a_sz[i]));
    }
    else if (_qCodeHas(rsCode, 'u'))
    {
        if (!a_sz)
            _qAddAscii(a_rsOut, "null");
        else
            for (unsigned int i = 0; i < a_uLength; ++i)
                _qAddTextChar<T, TText>(a_rsOut, _qLower(a_sz[i]));
    }
    else if (!a_sz)
        _qAddAscii(a_rsOut, "NULL");
    else if constexpr (sizeof(T) == sizeof(TText))   // the other width was converted above
        a_rsOut.AddRange(qCTStr<T>(a_sz, nullptr, a_uLength, false, true), 0, a_uLength);
    if (bQuote)
        a_rsOut._AddChar(static_cast<T>('\''));
}

template <class T> void _qFormatPointer(void const* a_p, qCTString<T>& a_rsOut)
{
    // The width is fixed at 16 digits, so a null pointer prints as 0x and sixteen zeros.
    _qAddAscii(a_rsOut, "0x");
    _qAddHex(a_rsOut, reinterpret_cast<uintptr_t>(a_p), 16);
}

template <class T> void _qFormatValue(bool a_b, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam) { _qFormatBool(a_b, a_rsOut, a_rParam); }
// A character ignores its code. When the widths differ, the _AddChar overloads convert: a wide
// character keeps its low 8 bits, and a narrow one is taken as an unsigned byte.
template <class T> void _qFormatValue(char a_c, qCTString<T>& a_rsOut, qITypeFormatParam&) { a_rsOut._AddChar(a_c); }
template <class T> void _qFormatValue(wchar_t a_c, qCTString<T>& a_rsOut, qITypeFormatParam&) { a_rsOut._AddChar(a_c); }
template <class T> void _qFormatValue(float a_f, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam) { _qFormatFloat(a_f, a_rsOut, a_rParam); }
template <class T> void _qFormatValue(double a_d, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam) { _qFormatFloat(a_d, a_rsOut, a_rParam); }
template <class T> void _qFormatValue(void const* a_p, qCTString<T>& a_rsOut, qITypeFormatParam&) { _qFormatPointer(a_p, a_rsOut); }
// Writes nothing and does not refuse, so the placeholder vanishes from the output.
template <class T> void _qFormatValue(qNoFormatType const&, qCTString<T>&, qITypeFormatParam&) {}
template <class T> void _qFormatValue(char const* a_sz, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
{
    // strlen must not see a null pointer. The pointer itself is passed on unchanged, so
    // _qFormatText can still tell null from an empty text.
    _qFormatText(a_sz, a_sz ? static_cast<unsigned int>(std::strlen(a_sz)) : 0u, a_rsOut, a_rParam);
}
template <class T> void _qFormatValue(wchar_t const* a_sz, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
{
    _qFormatText(a_sz, a_sz ? static_cast<unsigned int>(std::wcslen(a_sz)) : 0u, a_rsOut, a_rParam);
}
template <class T, class TText> void _qFormatValue(qCTStr<TText> const& a_rs, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
{
    // The view's own length is used, so its text needs no terminator.
    _qFormatText(a_rs.m_sz, a_rs.GetLength(), a_rsOut, a_rParam);
}
template <class T> void _qFormatValue(qCColor const& a_rColor, qCTString<T>& a_rsOut, qITypeFormatParam&)
{
    // The components get a parameter of their own, so the placeholder's code has no effect on
    // them. Components 1, 0.5, 0 and 1 give "[1|0.5|0|1]".
    qCTTextTypeFormatParam<T> oEmpty;
    a_rsOut._AddChar(static_cast<T>('['));
    _qFormatFloat(a_rColor.m_fR, a_rsOut, oEmpty);
    a_rsOut._AddChar(static_cast<T>('|'));
    _qFormatFloat(a_rColor.m_fG, a_rsOut, oEmpty);
    a_rsOut._AddChar(static_cast<T>('|'));
    _qFormatFloat(a_rColor.m_fB, a_rsOut, oEmpty);
    a_rsOut._AddChar(static_cast<T>('|'));
    _qFormatFloat(a_rColor.m_fA, a_rsOut, oEmpty);
    a_rsOut._AddChar(static_cast<T>(']'));
}
// The three excluded types have overloads of their own. signed char and unsigned char are not
// excluded and so print as numbers: 65 gives "65", while a char 'A' gives "A".
template <class V, class T>
    requires std::is_integral_v<V> && (!std::is_same_v<V, bool>) && (!std::is_same_v<V, char>) && (!std::is_same_v<V, wchar_t>)
void _qFormatValue(V a_Value, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
{
    _qFormatInteger(a_Value, a_rsOut, a_rParam);
}

// ---------------------------------------------------------------- the scan

template <class TChar>
void __qStringBlindFormat(qCTString<TChar>& a_rsOut, TChar const* a_szFormat, void const* const* a_apArg,
                          qTStringFormatFunc<TChar> const* a_apfFormat, unsigned int a_uCount,
                          qCTCall1<bool, void> const& a_roPrePost)
{
    // Counts placeholders, numbered ones included, and serves as the index for those without a
    // digit. In "{1} {}" the second placeholder is at ordinal 1, so both take argument 1.
    unsigned int uOrdinal = 0;
    TChar const* p = a_szFormat;
    bool const bPrePost = a_roPrePost.IsSet();
    for (;;)
    {
        // Plain text up to the next brace, in one append.
        TChar const* pRun = p;
        while (*p != 0 && *p != '{')
            ++p;
        if (p != pRun)
        {
            unsigned int const uRun = static_cast<unsigned int>(p - pRun);
            a_rsOut.AddRange(qCTStr<TChar>(pRun, nullptr, uRun, false, true), 0, uRun);
        }
        if (*p == 0)
            return;

        // Readable in any case: p is at a brace, so the next character is at worst the terminator.
        TChar const d = p[1];
        bool const bDigit = _qIsDigit(d);
        TChar acCode[6];
        unsigned int uCodeLength = 0;
        // At most one digit is skipped. For "{12}" the code reader starts at '2', finds neither
        // '}' nor ':' and returns null, so the brace is kept as text.
        TChar const* const pEnd = (bDigit || d == '}' || d == ':')
                                      ? _qStringFormatGetCode(p + 1 + (bDigit ? 1 : 0), acCode, uCodeLength)
                                      : nullptr;
        if (!pEnd)
        {
            // Not a placeholder: the brace is plain text.
            a_rsOut._AddChar(static_cast<TChar>('{'));
            // Steps over the brace alone, so a placeholder right behind it is still found: "{{}"
            // with the argument 7 gives "{7".
            ++p;
            continue;
        }
        unsigned int const uIndex = bDigit ? static_cast<unsigned int>(d - '0') : uOrdinal;
        // Advances before the range check, so a placeholder left as written still uses up its
        // ordinal.
        ++uOrdinal;
        unsigned int const uPlaceholder = static_cast<unsigned int>(pEnd - p);
        // No argument in that slot: the placeholder stays as written.
        if (uIndex >= a_uCount || uIndex >= c_uStringBlindFormatMaxArgs)
        {
            a_rsOut.AddRange(qCTStr<TChar>(p, nullptr, uPlaceholder, false, true), 0, uPlaceholder);
            p = pEnd;
            continue;
        }
        // The code buffer, this view and the parameter last for one pass of the loop, so a
        // formatter must not keep pointers to them.
        qCTStr<TChar> const sCode(acCode, uCodeLength);
        qCTTextTypeFormatParam<TChar> oParam(sCode);
        // The callback brackets the argument's own output: true just before, false just after.
        // Plain text and copied placeholders are appended outside that pair.
        if (bPrePost)
            a_roPrePost.Call(true);
        a_apfFormat[uIndex](a_apArg[uIndex], a_rsOut, oParam);
        if (bPrePost)
            a_roPrePost.Call(false);
        if (oParam.m_bRefused)
            a_rsOut.AddRange(qCTStr<TChar>(p, nullptr, uPlaceholder, false, true), 0, uPlaceholder);
        p = pEnd;
    }
}

// Starts behind the brace and optional digit, and returns the position after '}', or null when
// this is no placeholder. From ":x}" it stores "x" with length 1. "{:}" gives an empty code, just
// like "{}". On failure the code stays empty.
template <class T> T const* __qStringFormatGetCode(T const* a_p, T (&a_acCode)[6], unsigned int& a_ruLength)
{
    a_acCode[0] = 0;
    a_ruLength = 0;
    if (*a_p == '}')
        return a_p + 1;
    if (*a_p != ':')
        return nullptr;
    T const* const pCode = a_p + 1;
    unsigned int uLength = 0;
    while (pCode[uLength] != '}')
    {
        // Stops at the terminator, and as soon as the code is too long.
        if (pCode[uLength] == 0 || uLength == 5)
            return nullptr;
        ++uLength;
    }
    for (unsigned int i = 0; i < uLength; ++i)
        a_acCode[i] = pCode[i];
    a_acCode[uLength] = 0;
    a_ruLength = uLength;
    return pCode + uLength + 1;
}

// The digits after the dot are not a decimal fraction but a count of the next lower unit, 0 to
// 1023: 1536 bytes give "1.0512KB", one kilobyte and 512 bytes. Whatever is smaller than that
// lower unit is dropped.
template <class T> void __qStringFormatSize(unsigned long long a_uBytes, qCTString<T>& a_rsOut)
{
    constexpr unsigned long long c_uKilo = 1024ull, c_uMega = c_uKilo * 1024ull, c_uGiga = c_uMega * 1024ull;
    char cUnit = 0;
    unsigned long long uWhole = a_uBytes;
    uint32_t uRemainder = 0;
    if (a_uBytes >= c_uGiga)
    {
        uWhole = a_uBytes / c_uGiga;
        // Both terms may lose their high bits in the 32-bit cast, but unsigned subtraction wraps
        // and the true difference is below 1024, so the result is still right. The largest 64-bit
        // size gives 17179869183 whole units and remainder 1023.
        uRemainder = static_cast<uint32_t>(a_uBytes / c_uMega) - static_cast<uint32_t>(uWhole * 1024ull);
        cUnit = 'G';
    }
    else if (a_uBytes >= c_uMega)
    {
        uWhole = a_uBytes / c_uMega;
        uRemainder = static_cast<uint32_t>(a_uBytes / c_uKilo - uWhole * 1024ull);
        cUnit = 'M';
    }
    else if (a_uBytes >= c_uKilo)
    {
        uWhole = a_uBytes / c_uKilo;
        uRemainder = static_cast<uint32_t>(a_uBytes % c_uKilo);
        cUnit = 'K';
    }
    _qAddDecimal(a_rsOut, uWhole, false);
    // An exact multiple gets no dot, so 1024 gives "1KB".
    if (uRemainder != 0)
    {
        // Four digits: the remainder counts units of the next lower size.
        char ac[5] = {'.', static_cast<char>('0' + uRemainder / 1000 % 10), static_cast<char>('0' + uRemainder / 100 % 10),
                      static_cast<char>('0' + uRemainder / 10 % 10), static_cast<char>('0' + uRemainder % 10)};
        _qAddAscii(a_rsOut, ac, 5);
    }
    if (cUnit != 0)
        a_rsOut._AddChar(static_cast<T>(cUnit));
    a_rsOut._AddChar(static_cast<T>('B'));
}

template <class T>
void __qStringFormatEnumValue(unsigned int a_uCount, unsigned int a_uValue, qCTStr<char> const& a_rsLabel, qCTString<T>& a_rsOut)
{
    // A value equal to the count is not looked up by its label: with count 4, the value 4 gives
    // "_Count(4)". Labels are narrow, so for wide output _AddStr converts them.
    a_rsOut._AddStr(a_uValue == a_uCount ? c_sStringFormatEnumValueCount : a_rsLabel);
    a_rsOut._AddChar(static_cast<T>('('));
    _qAddDecimal(a_rsOut, a_uValue, false);
    a_rsOut._AddChar(static_cast<T>(')'));
}
} // namespace

// The type of V selects the _qFormatValue overload at compile time. Supporting another type takes
// both such an overload and an instantiation in the list below.
template <class V>
void _qSTStringFormatDecl<V>::Format(V const& a_rValue, qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam)
{
    _qFormatValue(a_rValue, a_rsOut, a_rParam);
}
template <class V>
void _qSTStringFormatDecl<V>::Format(V const& a_rValue, qCTString<wchar_t>& a_rsOut, qITypeFormatParam& a_rParam)
{
    _qFormatValue(a_rValue, a_rsOut, a_rParam);
}

template struct _qSTStringFormatDecl<bool>;
template struct _qSTStringFormatDecl<char>;
template struct _qSTStringFormatDecl<wchar_t>;
template struct _qSTStringFormatDecl<signed char>;
template struct _qSTStringFormatDecl<unsigned char>;
template struct _qSTStringFormatDecl<short>;
template struct _qSTStringFormatDecl<unsigned short>;
template struct _qSTStringFormatDecl<int>;
template struct _qSTStringFormatDecl<unsigned int>;
template struct _qSTStringFormatDecl<long>;
template struct _qSTStringFormatDecl<unsigned long>;
template struct _qSTStringFormatDecl<long long>;
template struct _qSTStringFormatDecl<unsigned long long>;
template struct _qSTStringFormatDecl<float>;
template struct _qSTStringFormatDecl<double>;
template struct _qSTStringFormatDecl<void const*>;
template struct _qSTStringFormatDecl<char const*>;
template struct _qSTStringFormatDecl<wchar_t const*>;
template struct _qSTStringFormatDecl<qCTStr<char>>;
template struct _qSTStringFormatDecl<qCTStr<wchar_t>>;
template struct _qSTStringFormatDecl<qNoFormatType>;
template struct _qSTStringFormatDecl<qCColor>;

void _qStringBlindFormat(qCTString<char>& a_rsOut, char const* a_szFormat, void const* const* a_apArg,
                         qTStringFormatFunc<char> const* a_apfFormat, unsigned int a_uCount,
                         qCTCall1<bool, void> const& a_roPrePost)
{
    __qStringBlindFormat(a_rsOut, a_szFormat, a_apArg, a_apfFormat, a_uCount, a_roPrePost);
}

void _qStringBlindFormat(qCTString<wchar_t>& a_rsOut, wchar_t const* a_szFormat, void const* const* a_apArg,
                         qTStringFormatFunc<wchar_t> const* a_apfFormat, unsigned int a_uCount,
                         qCTCall1<bool, void> const& a_roPrePost)
{
    __qStringBlindFormat(a_rsOut, a_szFormat, a_apArg, a_apfFormat, a_uCount, a_roPrePost);
}

char const* _qStringFormatGetCode(char const* a_p, char (&a_acCode)[6], unsigned int& a_ruLength)
{
    return __qStringFormatGetCode(a_p, a_acCode, a_ruLength);
}
wchar_t const* _qStringFormatGetCode(wchar_t const* a_p, wchar_t (&a_acCode)[6], unsigned int& a_ruLength)
{
    return __qStringFormatGetCode(a_p, a_acCode, a_ruLength);
}

// The size argument is ignored, and the text is read up to its terminator. The pointer is tested
// before its first character is read, and null is passed on so that it prints as a null text, not
// an empty one.
void _qStringFormatSz(char const* a_sz, unsigned int, qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam)
{
    _qFormatValue(a_sz && a_sz[0] == 0 ? c_szaEmpty : a_sz, a_rsOut, a_rParam);
}
void _qStringFormatSz(wchar_t const* a_sz, unsigned int, qCTString<wchar_t>& a_rsOut, qITypeFormatParam& a_rParam)
{
    _qFormatValue(a_sz && a_sz[0] == 0 ? c_szwEmpty : a_sz, a_rsOut, a_rParam);
}

void _qStringFormatSize(unsigned long long a_uBytes, qCTString<char>& a_rsOut) { __qStringFormatSize(a_uBytes, a_rsOut); }
void _qStringFormatSize(unsigned long long a_uBytes, qCTString<wchar_t>& a_rsOut) { __qStringFormatSize(a_uBytes, a_rsOut); }

void _qStringFormatEnumValue(unsigned int a_uCount, unsigned int a_uValue, qCTStr<char> const& a_rsLabel,
                             qCTString<char>& a_rsOut, qITypeFormatParam&)
{
    __qStringFormatEnumValue(a_uCount, a_uValue, a_rsLabel, a_rsOut);
}
void _qStringFormatEnumValue(unsigned int a_uCount, unsigned int a_uValue, qCTStr<char> const& a_rsLabel,
                             qCTString<wchar_t>& a_rsOut, qITypeFormatParam&)
{
    __qStringFormatEnumValue(a_uCount, a_uValue, a_rsLabel, a_rsOut);
}

template <class T, unsigned int N>
void _qCTStringAddHexadecimal(unsigned long a_uValue, qCTString<T>& a_rsOut)
{
    // Keeps the digit count, twice N, within the 16 characters that _qAddHex can hold.
    static_assert(N == 1 || N == 2 || N == 4 || N == 8);
    _qAddHex(a_rsOut, a_uValue, 2 * N);
}
// The header only declares this template, so each pair of width and byte count that AddHexadecimal
// uses has to be instantiated here, or linking fails.
template void _qCTStringAddHexadecimal<char, 1>(unsigned long, qCTString<char>&);
template void _qCTStringAddHexadecimal<char, 2>(unsigned long, qCTString<char>&);
template void _qCTStringAddHexadecimal<char, 4>(unsigned long, qCTString<char>&);
template void _qCTStringAddHexadecimal<char, 8>(unsigned long, qCTString<char>&);
template void _qCTStringAddHexadecimal<wchar_t, 1>(unsigned long, qCTString<wchar_t>&);
template void _qCTStringAddHexadecimal<wchar_t, 2>(unsigned long, qCTString<wchar_t>&);
template void _qCTStringAddHexadecimal<wchar_t, 4>(unsigned long, qCTString<wchar_t>&);
template void _qCTStringAddHexadecimal<wchar_t, 8>(unsigned long, qCTString<wchar_t>&);

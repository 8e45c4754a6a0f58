// The placeholder scan, the formatters of the kernel's types, the byte-size
// text, bounded printing, and the refusal of printf codes that do not fit
// their argument (format texts come from data files).
#include "Common/Kernel/qStringFormat.h"

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qStringPrint.h"
#include "Common/Kernel/qSz.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

// A type of another subsystem becomes formattable by its own specialisation.
namespace
{
// A type the kernel has no formatter for, so its arguments take the last branch of
// qSTStringBlindFormat, which calls qSTStringFormat<tValue>.
struct _qSPoint
{
    int m_iX, m_iY;
};
} // namespace
// The primary qSTStringFormat has no body, so this specialisation must be visible before the first
// format call that takes a _qSPoint. Deriving from the Decl template is what brings in both Format
// overloads.
template <>
struct qSTStringFormat<_qSPoint> : _qSTStringFormatDecl<_qSPoint>
{
};
// _qSTStringFormatDecl only declares Format. A width that is formatted to but never defined
// compiles and then fails at link time, so narrow and wide each get their own definition.
template <>
void _qSTStringFormatDecl<_qSPoint>::Format(_qSPoint const& a_r, qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam)
{
    // The code is compared whole, unlike the integer formatters, which accept an x anywhere in it.
    // "{0:x}" selects hexadecimal here, while any other code quietly falls back to decimal.
    bool const bHexa = _qStringFormatCode<char>(a_rParam) == "x";
    a_rsOut.AddPrint(bHexa ? "(%x;%x)" : "(%d;%d)", a_r.m_iX, a_r.m_iY);
}
// Leaves the parameter unnamed because the wide text ignores the code: a wide "{0:x}" of this type
// still prints decimal.
template <>
void _qSTStringFormatDecl<_qSPoint>::Format(_qSPoint const& a_r, qCTString<wchar_t>& a_rsOut, qITypeFormatParam&)
{
    a_rsOut.AddPrint(L"(%d;%d)", a_r.m_iX, a_r.m_iY);
}

namespace
{
// Takes the arguments by reference so that a literal keeps its array type and goes through the
// array branch of the blind formatter; by value it would decay to a pointer and that branch would
// go untested. The result is built from the length, so a wrong length shows up too.
template <class... A> std::string _Format(char const* a_szFormat, A const&... a_Args)
{
    qCTString<char> s;
    qStringBlindFormat(s, a_szFormat, a_Args...);
    return std::string(s.m_sz, s.GetLength());
}

template <class... A> std::wstring _FormatW(wchar_t const* a_szFormat, A const&... a_Args)
{
    qCTString<wchar_t> s;
    qStringBlindFormat(s, a_szFormat, a_Args...);
    return std::wstring(s.m_sz, s.GetLength());
}

// Logs the pre/post calls as text: the call before a placeholder adds "<" and the call after it
// adds ">", so a missing, doubled or swapped call changes the string.
class _qCRecorder
{
public:
    // Not owned; the string must outlive the recorder.
    std::string* m_ps;
    void OnPlaceholder(bool a_bBefore) { *m_ps += a_bBefore ? "<" : ">"; }
};
} // namespace

// "{}" takes the argument whose index is the number of placeholders already met. In "{1} {}" the
// second placeholder has ordinal 1, so it picks 'b' again rather than starting at argument 0.
TEST(qStringBlindFormat, PlaceholdersPickTheirArguments)
{
    EXPECT_EQ(_Format("{0} and {0}", 7), "7 and 7");
    EXPECT_EQ(_Format("{1}{0}", 5, "text"), "text5");
    EXPECT_EQ(_Format("{} {} {1}", 1, 2), "1 2 2");
    // The ordinal counts every placeholder, numbered ones too.
    EXPECT_EQ(_Format("{1} {}", 'a', 'b'), "b b");
    EXPECT_EQ(_Format("Cannot attach to {0}/{1} on start", "host", 8080), "Cannot attach to host/8080 on start");
    EXPECT_EQ(_Format("FILE;{0};{1};\n", 1u, -2), "FILE;1;-2;\n");
    EXPECT_EQ(_Format("no placeholders"), "no placeholders");
    EXPECT_EQ(_Format(""), "");
}

// A malformed "{" is copied as one ordinary character and the scan goes on right behind it. In
// "{{0}" the first brace is therefore kept and "{0}" is still replaced, giving "{1". "{10}" fails
// because a digit must be followed by "}" or ":".
TEST(qStringBlindFormat, MalformedPlaceholdersAreCopiedAsTheyStand)
{
    // The code limit is tested from both sides: five characters, "abcde", are accepted and,
    // meaning nothing to an int, leave the plain "1"; six, "abcdef", make the placeholder
    // malformed.
    struct
    {
        char const* m_szFormat;
        char const* m_szExpected;
    } const aCases[] = {
        {"{10}", "{10}"},         {"{x}", "{x}"},         {"{0:abcdef}", "{0:abcdef}"}, {"{:ab", "{:ab"},
        {"{", "{"},               {"a{", "a{"},           {"{{0}", "{1"},               {"{0", "{0"},
        {"}{0}", "}1"},           {"{0:}", "1"},          {"{0:abcde}", "1"},           {"{:}", "1"},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(_Format(c.m_szFormat, 1), c.m_szExpected) << c.m_szFormat;
}

TEST(qStringBlindFormat, PlaceholdersBeyondTheArgumentsAreCopiedUnchanged)
{
    // Slots past the arguments given hold no value: reading them would read
    // outside the argument tables.
    EXPECT_EQ(_Format("{1}", 5), "{1}");
    // Seven arguments fill slots 0 to 6, so 7 is the first index out of range and 9 the largest
    // that one digit can name.
    EXPECT_EQ(_Format("{7}{8}{9}", 1, 2, 3, 4, 5, 6, 7), "{7}{8}{9}");
    // The third "{}" has ordinal 2, which is not below the count of 2, so it is copied.
    EXPECT_EQ(_Format("{} {} {}", 1, 2), "1 2 {}");
    EXPECT_EQ(_Format("{0:x} {1:s}"), "{0:x} {1:s}");
    // The last valid slot: an off-by-one in the index check would copy this placeholder instead.
    EXPECT_EQ(_Format("{6}", 0, 1, 2, 3, 4, 5, 6), "6");
}

TEST(qStringBlindFormat, PrePostCallableSurroundsEveryPlaceholderOnly)
{
    std::string sLog;
    _qCRecorder oRecorder{&sLog};
    qCTCall1<bool, void> const oCall(&oRecorder, &_qCRecorder::OnPlaceholder);
    qCStringBlindFormatArgsSet oArgs;
    int const i = 4;
    char const* const sz = "z";
    // The count is what bounds the scan. It must match the slots filled by hand, because the slots
    // left over hold null formatters here, not the qNoFormatType ones that qStringBlindFormat puts
    // in.
    oArgs.m_uArgCount = 2;
    oArgs.m_apArg[0] = &i;
    // The slot holds the address of the pointer variable, not the text itself, because the
    // formatter for char const* dereferences once to reach the pointer. Both i and sz must outlive
    // the set and its copies.
    oArgs.m_apArg[1] = &sz;
    oArgs.m_apfFormat[0] = &qSTStringBlindFormat<int, char>::Format;
    oArgs.m_apfFormat[1] = &qSTStringBlindFormat<char const*, char>::Format;
    qCTString<char> s;
    oArgs.FormatAllArgs(s, "a{0}b{1}c", oCall);
    EXPECT_TRUE(s == "a4bzc");
    // Two pairs for two placeholders: the literal a, b and c cause no calls.
    EXPECT_EQ(sLog, "<><>");
    qCStringBlindFormatArgsSet oCopy;
    // Copies addresses, not values, so the copy still refers to the same i and sz.
    oCopy.Copy(oArgs);
    EXPECT_EQ(oCopy.GetArgument(1), &sz);
    EXPECT_EQ(oCopy.GetFormatFunc(0), oArgs.m_apfFormat[0]);
    EXPECT_EQ(oCopy.GetArgument(7), nullptr);
    EXPECT_EQ(oCopy.GetFormatFunc(9), nullptr);
    qCTString<char> sOne;
    oCopy.FormatArg(0, sOne, qCTTextTypeFormatParam<char>::GetEmpty());
    // Index 8 lies past the table, so GetFormatFunc answers null and nothing is appended.
    oCopy.FormatArg(8, sOne, qCTTextTypeFormatParam<char>::GetEmpty());
    oCopy.FormatArg(5, sOne, qCTTextTypeFormatParam<char>::GetEmpty());   // an empty slot
    EXPECT_TRUE(sOne == "4");
}

// Hexadecimal output has two digits per byte of the argument's type: short -2 gives "fffe", and
// 10L gives sixteen digits, which assumes an eight-byte long. For the size code, int -1 is widened
// to 64 bits with its sign, so it reads as the largest unsigned value.
TEST(qStringBlindFormat, Integers)
{
    struct
    {
        std::string m_sGot;
        char const* m_szExpected;
    } const aCases[] = {
        {_Format("{0}", -1), "-1"},
        {_Format("{0:x}", -1), "ffffffff"},
        {_Format("{0:s}", -1), "17179869183.1023GB"},
        {_Format("{0:x}", static_cast<unsigned char>(255)), "ff"},
        {_Format("{0:x}", static_cast<short>(-2)), "fffe"},
        {_Format("{0:x}", 10L), "000000000000000a"},
        {_Format("{0:x}", 10ULL), "000000000000000a"},
        {_Format("{0:%x}", 255), "000000ff"},        // the letter is looked for anywhere in the code
        {_Format("{0}", static_cast<signed char>(-128)), "-128"},
        {_Format("{0}", static_cast<unsigned short>(65535)), "65535"},
        {_Format("{0}", INT64_MIN), "-9223372036854775808"},
        {_Format("{0}", UINT64_MAX), "18446744073709551615"},
        {_Format("{0:s}", 1536u), "1.0512KB"},
        {_Format("{0:s}", 0), "0B"},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(c.m_sGot, c.m_szExpected);
}

// A zero remainder drops the fraction, as in "3MB". Otherwise it is padded to four digits: 1048576
// + 1024 is 1 MB and 1 KB, hence "1.0001MB". Anything smaller than the next lower unit is lost, so
// the largest value shows 1023 MB after its gigabytes and nothing below.
TEST(qStringBlindFormat, ByteSizes)
{
    struct
    {
        unsigned long long m_uBytes;
        char const* m_szExpected;
    } const aCases[] = {
        {0, "0B"},       {1000, "1000B"},     {1023, "1023B"},     {1024, "1KB"},
        {1536, "1.0512KB"}, {3145728, "3MB"}, {1048576 + 1024, "1.0001MB"}, {1073741824ull + 536870912ull, "1.0512GB"},
        {~0ull, "17179869183.1023GB"},
    };
    for (auto const& c : aCases)
    {
        // A fresh string for each row, since the formatter appends to what is there.
        qCTString<char> s;
        _qStringFormatSize(c.m_uBytes, s);
        EXPECT_TRUE(s == c.m_szExpected) << c.m_uBytes << " gave " << s.m_sz;
    }
}

// Letter codes are matched whole for a bool: "x" gives two digits for its one byte and "i" gives
// one digit, but "xx" and "l" fall back to the word. A code with a fitting printf conversion
// prints the value as an int, so "%3d" pads false to "  0".
TEST(qStringBlindFormat, Bools)
{
    EXPECT_EQ(_Format("{0}", true), "true");
    EXPECT_EQ(_Format("{0}", false), "false");
    EXPECT_EQ(_Format("{0:x}", true), "01");
    EXPECT_EQ(_Format("{0:x}", false), "00");
    EXPECT_EQ(_Format("{0:i}", true), "1");
    EXPECT_EQ(_Format("{0:i}", false), "0");
    EXPECT_EQ(_Format("{0:xx}", true), "true");
    EXPECT_EQ(_Format("{0:l}", false), "false");
    EXPECT_EQ(_Format("{0:%d}", true), "1");
    EXPECT_EQ(_Format("{0:%3d}", false), "  0");
}

// The codes f, u and U quote, lower and raise the text, and they combine: "fU" gives "'ABC'". A
// null pointer is first turned into NULL and then treated like any text, so "u" gives "null" and
// "f" gives "'NULL'".
TEST(qStringBlindFormat, Texts)
{
    char const* const szNull = nullptr;
    wchar_t const* const wszNull = nullptr;
    qCTString<char> const sOwned("Ab");
    EXPECT_EQ(_Format("{0:fU}", "abc"), "'ABC'");
    EXPECT_EQ(_Format("{0:u}", "AbC"), "abc");
    EXPECT_EQ(_Format("{0:f}", "x"), "'x'");
    EXPECT_EQ(_Format("{0}", szNull), "NULL");
    EXPECT_EQ(_Format("{0:u}", szNull), "null");
    EXPECT_EQ(_Format("{0:U}", szNull), "NULL");
    EXPECT_EQ(_Format("{0:f}", szNull), "'NULL'");
    EXPECT_EQ(_Format("{0}", wszNull), "NULL");
    EXPECT_EQ(_Format("{0}", sOwned), "Ab");
    EXPECT_EQ(_Format("{0:U}", "ab"_qs), "AB");
    EXPECT_EQ(_Format("{0}", L"wide"), "wide");
    EXPECT_EQ(_Format("{0:%s}", "p"), "p");
    EXPECT_EQ(_Format("{0:%4s}", "p"), "   p");
    EXPECT_EQ(_Format("{0:%ls}", L"w"), "w");
    // A view is read to its length, never to a terminator beyond it.
    char const acText[] = {'a', 'b', 'c', 'd'};
    // Two characters of an array that has no terminator. The "%s" case matters most: printf would
    // run past the array unless the view's length bounds it.
    qCTStr<char> const sPart(acText, nullptr, 2, false, true);
    EXPECT_EQ(_Format("[{0}]", sPart), "[ab]");
    EXPECT_EQ(_Format("[{0:%s}]", sPart), "[ab]");
    EXPECT_EQ(_Format("{0}{1}", 'c', L'd'), "cd");
    // A single wide character is cut to its low byte, 0x141 to 0x41, which is 'A'. Wide texts are
    // converted to UTF-8 instead.
    std::string const sWideIntoNarrow = _Format("{0}", static_cast<wchar_t>(0x141));
    EXPECT_EQ(sWideIntoNarrow, "A");
}

// A conversion that does not match what is passed is undefined behaviour in printf: "%n" writes
// through its argument, "%*d" consumes an extra int and "%Lf" expects a long double. "%lf" is
// accepted because the l changes nothing for a double.
TEST(qStringBlindFormat, PrintfCodesMustBeOneConversionOfTheArgumentsType)
{
    // Anything else is copied unchanged, never handed to printf.
    struct
    {
        // The last row shows that a refusal concerns one placeholder only: the scan goes on and
        // still formats "{1}".
        std::string m_sGot;
        char const* m_szExpected;
    } const aCases[] = {
        {_Format("{0:%n}", true), "{0:%n}"},
        {_Format("{0:%*d}", true), "{0:%*d}"},
        {_Format("{0:%d%d}", true), "{0:%d%d}"},
        {_Format("{0:%s}", true), "{0:%s}"},
        {_Format("{0:%ld}", true), "{0:%ld}"},
        {_Format("{0:%}", true), "{0:%}"},
        {_Format("{0:%%}", 1.5), "{0:%%}"},
        {_Format("{0:%d}", 1.5), "{0:%d}"},
        {_Format("{0:%s}", 1.5), "{0:%s}"},
        {_Format("{0:%Lf}", 1.5), "{0:%Lf}"},
        {_Format("{0:%d}", "text"), "{0:%d}"},
        {_Format("{0:%n}", "text"), "{0:%n}"},
        {_Format("{0:%ls}", "text"), "{0:%ls}"},
        {_Format("{0:%s}", L"text"), "{0:%s}"},
        {_Format("{0:%s%s}", "text"), "{0:%s%s}"},
        {_Format("{0:%.2f}", 1.5), "1.50"},
        {_Format("{0:%5.1f}", 2.25f), "  2.2"},
        {_Format("{0:%lf}", 0.5), "0.500000"},
        {_Format("{0:%e}", 1.0), "1.000000e+00"},
        {_Format("{0:%x}", true), "1"},
        {_Format("a{0:%n}b{1}", true, 2), "a{0:%n}b2"},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(c.m_sGot, c.m_szExpected);
}

// Pointers to anything but text are written as addresses with sixteen digits, whatever the value.
// A null one is therefore all zeros, not the NULL of a null text.
TEST(qStringBlindFormat, FloatsPointersAndColours)
{
    EXPECT_EQ(_Format("{0}", 0.5f), "0.5");
    EXPECT_EQ(_Format("{0}", 1e20), "1e+20");
    EXPECT_EQ(_Format("{0:x}", 1.0), "0x1p+0");
    EXPECT_EQ(_Format("{0}", qCColor()), "[1|1|1|1]");
    EXPECT_EQ(_Format("{0}", qCColor(0.5f, 0, 0.25f, 1)), "[0.5|0|0.25|1]");
    void const* const pHigh = reinterpret_cast<void const*>(uintptr_t(0x123456789ABCull));
    EXPECT_EQ(_Format("{0}", pHigh), "0x0000123456789abc");
    void* const pNull = nullptr;
    EXPECT_EQ(_Format("{0:x}", pNull), "0x0000000000000000");
    int const i = 0;
    std::string const sAddress = _Format("{0}", &i);
    // Two characters for "0x" and sixteen digits. The address itself varies from run to run, so
    // only its shape is checked.
    EXPECT_EQ(sAddress.size(), 18u);
    EXPECT_EQ(sAddress.substr(0, 2), "0x");
}

TEST(qStringBlindFormat, TextOfTheOtherWidthIsConvertedExactly)
{
    // Narrow text is UTF-8, whatever the process's locale.
    EXPECT_EQ(_Format("[{0}|{1}]", L"caf\u00E9", 5), "[caf\xC3\xA9|5]");
    EXPECT_EQ(_Format("{0}", qCTStr<wchar_t>(L"\u20AC\U0001F600")), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(_Format("{0:f}", L"\u00E9"), "'\xC3\xA9'");
    EXPECT_EQ(_FormatW(L"[{0}]", "caf\xC3\xA9"), L"[caf\u00E9]");
    // A view of narrow text is read to its length only.
    char const acText[] = {'\xC3', '\xA9', '\xC3', '\xA9'};
    // The view covers two of the four bytes, which form one character; reading on would give a
    // second one.
    EXPECT_EQ(_FormatW(L"[{0}]", qCTStr<char>(acText, nullptr, 2, false, true)), L"[\u00E9]");
}

// A bare qCTSz is handed on as its m_sz pointer, so codes, null handling and width conversion are
// those of plain text pointers.
TEST(qStringBlindFormat, BareTextsFormatLikeTheOtherTexts)
{
    qCTSz<char> const sNarrow("ab");
    qCTSz<wchar_t> const sWide(L"\u00E9");
    EXPECT_EQ(_Format("{0}|{1}|{2:U}", sNarrow, sWide, sNarrow), "ab|\xC3\xA9|AB");
    EXPECT_EQ(_FormatW(L"{0}|{1}", sNarrow, sWide), L"ab|\u00E9");
}

// The output width does not limit the argument width: narrow text and codes such as U work in wide
// output. A single char differs from narrow text, though: byte 0xE9 becomes U+00E9 directly,
// without UTF-8 decoding.
TEST(qStringBlindFormat, WideOutput)
{
    EXPECT_EQ(_FormatW(L"{0}-{1:x}-{2}", 12, 255u, L"w"), L"12-000000ff-w");
    EXPECT_EQ(_FormatW(L"{0:U}", "narrow"), L"NARROW");
    EXPECT_EQ(_FormatW(L"{0}", "narrow"), L"narrow");
    EXPECT_EQ(_FormatW(L"{0} {1}", true, 0.25), L"true 0.25");
    EXPECT_EQ(_FormatW(L"{0:%ls}", L"w"), L"w");
    EXPECT_EQ(_FormatW(L"{0:%n}", L"w"), L"{0:%n}");
    EXPECT_EQ(_FormatW(L"{3}", 1), L"{3}");
    EXPECT_EQ(_FormatW(L"{0:s}", 1024), L"1KB");
    // A char is widened as its byte's code point.
    EXPECT_EQ(_FormatW(L"{0}", static_cast<char>(0xE9)), std::wstring(1, wchar_t(0xE9)));
}

TEST(qStringBlindFormat, ZeroTerminatedTextHelper)
{
    qCTString<char> s;
    // Named because the parameter keeps only the address of this view; a temporary would be gone
    // before the first call reads the code.
    qCTStr<char> const sCode("U"_qs);
    qCTTextTypeFormatParam<char> oParam(sCode);
    _qStringFormatSz("abc", 3, s, oParam);
    _qStringFormatSz("", 0, s, oParam);
    // Length 0 as in the call before, but a null pointer writes NULL where an empty text writes
    // nothing.
    _qStringFormatSz(nullptr, 0, s, oParam);
    EXPECT_TRUE(s == "ABCNULL") << s.m_sz;
    qCTString<wchar_t> w;
    _qStringFormatSz(L"w", 1, w, qCTTextTypeFormatParam<wchar_t>::GetEmpty());
    EXPECT_TRUE(w == L"w");
}

TEST(qStringBlindFormat, EnumValueText)
{
    qCTString<char> s;
    _qStringFormatEnumValue(3, 1, "Medium"_qs, s, qCTTextTypeFormatParam<char>::GetEmpty());
    EXPECT_TRUE(s == "Medium(1)");
    // Needed because the formatter appends; without it the second text would follow "Medium(1)".
    s.Clear();
    // A value equal to the count replaces the given label with "_Count".
    _qStringFormatEnumValue(3, 3, "Medium"_qs, s, qCTTextTypeFormatParam<char>::GetEmpty());
    EXPECT_TRUE(s == "_Count(3)");
}

TEST(qCTTextTypeFormatParam, LettersOfTheCode)
{
    qCTStr<char> const sCode("nx"_qs);
    qCTTextTypeFormatParam<char> const oParam(sCode);
    EXPECT_TRUE(oParam.HasName());
    EXPECT_TRUE(oParam.HasNameOrLabel());
    EXPECT_TRUE(oParam.HasHexadecimal());
    EXPECT_FALSE(oParam.HasLabel());
    EXPECT_FALSE(oParam.HasInteger());
    // Compares addresses, not contents: the empty parameter must refer to the shared empty view
    // itself.
    EXPECT_EQ(qCTTextTypeFormatParam<wchar_t>::GetEmpty().m_psCode, &c_sEmptyW);
    EXPECT_EQ(&qCTTextTypeFormatParam<char>::GetEmpty(), &qCTTextTypeFormatParam<char>::GetEmpty());
}

TEST(qCTTextTypeFormatParam, CustomFormatsRegisterAndUnregisterInOrder)
{
    qICustomTextTypeFormat a, b, c;
    // The registry is global and may already hold entries, so every check is relative to this
    // length.
    unsigned int const uBefore = g_vpCustomUIntTextTypeFormats.GetLength();
    qCTTextTypeFormatParam<char>::RegisterCustomUInt(a);
    // Registered through the wide type while its neighbours use the narrow one, which shows that
    // both widths reach the same list.
    qCTTextTypeFormatParam<wchar_t>::RegisterCustomUInt(b);
    qCTTextTypeFormatParam<char>::RegisterCustomUInt(c);
    qCTTextTypeFormatParam<wchar_t>::UnregisterCustomUInt(b);
    ASSERT_EQ(g_vpCustomUIntTextTypeFormats.GetLength(), uBefore + 2);
    EXPECT_EQ(g_vpCustomUIntTextTypeFormats[uBefore], &a);
    EXPECT_EQ(g_vpCustomUIntTextTypeFormats[uBefore + 1], &c);
    qCTTextTypeFormatParam<char>::UnregisterCustomUInt(b);   // not there: nothing changes
    EXPECT_EQ(g_vpCustomUIntTextTypeFormats.GetLength(), uBefore + 2);
    // The registry stores pointers to these locals, so they must be taken out before the test
    // returns.
    qCTTextTypeFormatParam<char>::UnregisterCustomUInt(a);
    qCTTextTypeFormatParam<char>::UnregisterCustomUInt(c);
    EXPECT_EQ(g_vpCustomUIntTextTypeFormats.GetLength(), uBefore);
}

TEST(qStrPrint, CutOutputKeepsATerminatedPrefix)
{
    char ac[4];
    // A value no call here produces, so a count left unwritten is noticed.
    unsigned int uWritten = 99;
    // True means the text was cut. The size of 4 includes the terminator, so three characters
    // remain, and the count leaves the terminator out.
    EXPECT_TRUE(qStrPrint(uWritten, ac, 4, "%s", "0123456789"));
    EXPECT_EQ(uWritten, 3u);
    EXPECT_STREQ(ac, "012");
    EXPECT_FALSE(qStrPrint(uWritten, ac, 4, "%d", 12));
    EXPECT_EQ(uWritten, 2u);
    EXPECT_STREQ(ac, "12");
    wchar_t aw[4];
    EXPECT_TRUE(qStrPrint(uWritten, aw, 4, L"%ls", L"abcdef"));
    EXPECT_EQ(uWritten, 3u);
    EXPECT_STREQ(aw, L"abc");
}

TEST(qStrPrint, ARefusedPrintIsNotACut)
{
    // The C locale cannot write U+4E2D as bytes: retrying with a larger buffer
    // would never end, so the answer is an empty text, not a cut.
    char ac[8] = "xxxxxxx";
    unsigned int uWritten = 99;
    wchar_t const awText[] = {0x4E2D, 0};
    EXPECT_FALSE(qStrPrint(uWritten, ac, 8, "%ls", awText));
    EXPECT_EQ(uWritten, 0u);
    EXPECT_STREQ(ac, "");
    qCTString<char> s("keep");
    // A refused print appends nothing and leaves the earlier text intact.
    s.AddPrint("%ls", awText);
    EXPECT_TRUE(s == "keep");
}

TEST(qStrPrint, PrintArgListAnswersTheNeededLength)
{
    // qPrintArgList takes a va_list, which only a variadic function can start, hence the wrapper.
    auto const Call = [](char* a_p, unsigned int a_uSize, char const* a_szFormat, ...) {
        va_list Args;
        va_start(Args, a_szFormat);
        int const i = qPrintArgList(a_p, a_uSize, a_szFormat, Args);
        va_end(Args);
        return i;
    };
    char ac[4];
    // The answer is the full length without the terminator, even though only three characters fit;
    // a caller would need six elements for the whole text.
    EXPECT_EQ(Call(ac, 4, "%s", "hello"), 5);
    EXPECT_STREQ(ac, "hel");
}

TEST(qCTPrint, FilledOnceFromAPrintfFormat)
{
    qCTPrint<char> const s("%d-%s", 42, "x");
    EXPECT_TRUE(s == "42-x");
    // A qCTPrint reaches the text formatter through its text base class and needs no
    // specialisation of its own.
    EXPECT_EQ(_Format("[{0}]", s), "[42-x]");
    wchar_t const* const wszLong = L"long text that does not fit in fifteen characters";
    qCTPrint<wchar_t> const w(L"%ls", wszLong);
    EXPECT_EQ(w.GetLength(), std::wcslen(wszLong));
    EXPECT_TRUE(w == wszLong);
}

// Higher bytes than the type has are dropped, so 0x1FF as one byte gives "ff", and short values
// are padded, so 0xA as two bytes gives "000a". The expected text is the four results in a row.
TEST(_qCTStringAddHexadecimal, WritesTwoDigitsPerByteOfTheType)
{
    qCTString<char> s;
    _qCTStringAddHexadecimal<char, 1>(0x1FF, s);
    _qCTStringAddHexadecimal<char, 2>(0xA, s);
    _qCTStringAddHexadecimal<char, 4>(0xDEADBEEF, s);
    _qCTStringAddHexadecimal<char, 8>(0x1ul << 40, s);
    EXPECT_TRUE(s == "ff000adeadbeef0000010000000000") << s.m_sz;
}

TEST(qStringBlindFormat, OtherTypesPlugInTheirFormatter)
{
    EXPECT_EQ(_Format("p={0} {0:x} {1}", _qSPoint{10, -1}, 3), "p=(10;-1) (a;ffffffff) 3");
    EXPECT_EQ(_FormatW(L"{0}", _qSPoint{1, 2}), L"(1;2)");
    // The format may be a view too (a literal or an owning string).
    qCTString<char> const sFormat("[{0}]");
    qCTString<char> s;
    // The output is not cleared between the two calls, so the second appends; its "{}" counts from
    // 0 again, since ordinals belong to one call.
    qStringBlindFormat(s, sFormat, _qSPoint{0, 0});
    qStringBlindFormat(s, "<{}>"_qs, 5);
    EXPECT_TRUE(s == "[(0;0)]<5>") << s.m_sz;
}

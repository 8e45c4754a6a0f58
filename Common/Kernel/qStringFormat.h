// The placeholder formatter behind every message and generated line: "{N}"
// names argument N (one digit), "{}" takes the next, and ":code" (at most 5
// characters) selects a variant. The scan is blind: it sees an array of
// argument addresses and one of formatter functions, so one compiled loop
// serves every argument type. Formatters only ever append.
//
// A type becomes formattable by specialising qSTStringFormat:
//   template <> struct qSTStringFormat<qCDate> : _qSTStringFormatDecl<qCDate> {};
// and defining both _qSTStringFormatDecl<qCDate>::Format members (char and
// wchar_t output). The code of the placeholder is _qStringFormatCode<TChar>(param).
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"

// Format parameter: what a formatter learns of its placeholder.
struct qITypeFormatParam
{
    unsigned int m_uParamKind = 0;          // read by no formatter
};

class qICustomTextTypeFormat
{
public:
    virtual ~qICustomTextTypeFormat() = default;
};

template <class T>
class qCTTextTypeFormatParam : public qITypeFormatParam
{
public:
    qCTStr<T> const* m_psCode;              // not owned
    // Set by a formatter that refuses its code (a printf conversion that does
    // not fit the argument): the placeholder is then copied unchanged.
    bool m_bRefused = false;

    qCTTextTypeFormatParam() : m_psCode(&_EmptyCode()) {}
    explicit qCTTextTypeFormatParam(qCTStr<T> const& a_rsCode) : m_psCode(&a_rsCode) {}

    bool HasName() const { return _Has('n'); }
    bool HasLabel() const { return _Has('l'); }
    bool HasNameOrLabel() const { return _Has('n') || _Has('l'); }
    bool HasInteger() const { return _Has('i'); }
    bool HasHexadecimal() const { return _Has('x'); }

    static qCTTextTypeFormatParam& GetEmpty()
    {
        static qCTTextTypeFormatParam s_oEmpty;
        return s_oEmpty;
    }
    // Both widths share one registry.
    static void RegisterCustomUInt(qICustomTextTypeFormat& a_rFormat);
    static void UnregisterCustomUInt(qICustomTextTypeFormat& a_rFormat);

private:
    static qCTStr<T> const& _EmptyCode();
    bool _Has(char a_c) const
    {
        for (unsigned int i = 0; i < m_psCode->GetLength(); ++i)
            if ((*m_psCode)[i] == static_cast<T>(a_c))
                return true;
        return false;
    }
};

extern qCTVector<qICustomTextTypeFormat*, qCBasicAllocator, 0> g_vpCustomUIntTextTypeFormats;

// The code of the placeholder being formatted (the shared empty view when none).
template <class TChar>
inline qCTStr<TChar> const& _qStringFormatCode(qITypeFormatParam& a_rParam)
{
    return *static_cast<qCTTextTypeFormatParam<TChar>&>(a_rParam).m_psCode;
}
template <class TChar>
inline void _qStringFormatRefuse(qITypeFormatParam& a_rParam)
{
    static_cast<qCTTextTypeFormatParam<TChar>&>(a_rParam).m_bRefused = true;
}

// An argument slot without an argument; it has no text.
struct qNoFormatType
{
};

template <class TChar>
using qTStringFormatFunc = void (*)(void const*, qCTString<TChar>&, qITypeFormatParam&);

// One specialisation per value type; see the top of this file.
template <class V>
struct qSTStringFormat;

template <class V>
struct _qSTStringFormatDecl
{
    static void Format(V const& a_rValue, qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam);
    static void Format(V const& a_rValue, qCTString<wchar_t>& a_rsOut, qITypeFormatParam& a_rParam);
};

class qCColor;
class qCFileOpen;
template <class T> class qCTSz;
template <> struct qSTStringFormat<bool> : _qSTStringFormatDecl<bool> {};
template <> struct qSTStringFormat<char> : _qSTStringFormatDecl<char> {};
template <> struct qSTStringFormat<wchar_t> : _qSTStringFormatDecl<wchar_t> {};
template <> struct qSTStringFormat<signed char> : _qSTStringFormatDecl<signed char> {};
template <> struct qSTStringFormat<unsigned char> : _qSTStringFormatDecl<unsigned char> {};
template <> struct qSTStringFormat<short> : _qSTStringFormatDecl<short> {};
template <> struct qSTStringFormat<unsigned short> : _qSTStringFormatDecl<unsigned short> {};
template <> struct qSTStringFormat<int> : _qSTStringFormatDecl<int> {};
template <> struct qSTStringFormat<unsigned int> : _qSTStringFormatDecl<unsigned int> {};
template <> struct qSTStringFormat<long> : _qSTStringFormatDecl<long> {};
template <> struct qSTStringFormat<unsigned long> : _qSTStringFormatDecl<unsigned long> {};
template <> struct qSTStringFormat<long long> : _qSTStringFormatDecl<long long> {};
template <> struct qSTStringFormat<unsigned long long> : _qSTStringFormatDecl<unsigned long long> {};
template <> struct qSTStringFormat<float> : _qSTStringFormatDecl<float> {};
template <> struct qSTStringFormat<double> : _qSTStringFormatDecl<double> {};
template <> struct qSTStringFormat<void const*> : _qSTStringFormatDecl<void const*> {};
template <> struct qSTStringFormat<char const*> : _qSTStringFormatDecl<char const*> {};
template <> struct qSTStringFormat<wchar_t const*> : _qSTStringFormatDecl<wchar_t const*> {};
template <> struct qSTStringFormat<qCTStr<char>> : _qSTStringFormatDecl<qCTStr<char>> {};
template <> struct qSTStringFormat<qCTStr<wchar_t>> : _qSTStringFormatDecl<qCTStr<wchar_t>> {};
template <> struct qSTStringFormat<qNoFormatType> : _qSTStringFormatDecl<qNoFormatType> {};
template <> struct qSTStringFormat<qCColor> : _qSTStringFormatDecl<qCColor> {};
template <> struct qSTStringFormat<qCFileOpen> : _qSTStringFormatDecl<qCFileOpen> {};   // qFile.cpp

// Reinterprets an argument address as its type and calls the type's
// formatter. Texts reach the text formatters whatever their exact type
// (arrays, non-constant pointers, owning strings, qCTPrint, bare qCTSz);
// other pointers are written as addresses.
template <class V, class TChar>
struct qSTStringBlindFormat
{
    static void Format(void const* a_pArg, qCTString<TChar>& a_rsOut, qITypeFormatParam& a_rParam)
    {
        using tValue = std::remove_cv_t<V>;
        if constexpr (std::is_array_v<tValue>)
        {
            using tElement = std::remove_cv_t<std::remove_extent_t<tValue>>;
            static_assert(std::is_same_v<tElement, char> || std::is_same_v<tElement, wchar_t>, "only text arrays format");
            tElement const* const sz = static_cast<tElement const*>(a_pArg);
            qSTStringFormat<tElement const*>::Format(sz, a_rsOut, a_rParam);
        }
        else if constexpr (std::is_pointer_v<tValue>)
        {
            using tPointee = std::remove_cv_t<std::remove_pointer_t<tValue>>;
            if constexpr (std::is_same_v<tPointee, char> || std::is_same_v<tPointee, wchar_t>)
            {
                tPointee const* const sz = *static_cast<tValue const*>(a_pArg);
                qSTStringFormat<tPointee const*>::Format(sz, a_rsOut, a_rParam);
            }
            else
            {
                void const* const p = *static_cast<tValue const*>(a_pArg);
                qSTStringFormat<void const*>::Format(p, a_rsOut, a_rParam);
            }
        }
        else if constexpr (std::is_base_of_v<qCTSz<char>, tValue>)
            qSTStringFormat<char const*>::Format(static_cast<tValue const*>(a_pArg)->m_sz, a_rsOut, a_rParam);
        else if constexpr (std::is_base_of_v<qCTSz<wchar_t>, tValue>)
            qSTStringFormat<wchar_t const*>::Format(static_cast<tValue const*>(a_pArg)->m_sz, a_rsOut, a_rParam);
        else if constexpr (std::is_base_of_v<qCTStr<char>, tValue>)
            qSTStringFormat<qCTStr<char>>::Format(*static_cast<tValue const*>(a_pArg), a_rsOut, a_rParam);
        else if constexpr (std::is_base_of_v<qCTStr<wchar_t>, tValue>)
            qSTStringFormat<qCTStr<wchar_t>>::Format(*static_cast<tValue const*>(a_pArg), a_rsOut, a_rParam);
        else
            qSTStringFormat<tValue>::Format(*static_cast<tValue const*>(a_pArg), a_rsOut, a_rParam);
    }
};

// The pre/post callable of the front end: empty, so never called.
extern qCTCall1<bool, void> const c_oStringBlindFormatNullPrePostCall;

// The scan (out of line, one per width). a_uCount is the number of real
// arguments: a placeholder whose index is not below it is copied unchanged.
void _qStringBlindFormat(qCTString<char>& a_rsOut, char const* a_szFormat, void const* const* a_apArg,
                         qTStringFormatFunc<char> const* a_apfFormat, unsigned int a_uCount,
                         qCTCall1<bool, void> const& a_roPrePost);
void _qStringBlindFormat(qCTString<wchar_t>& a_rsOut, wchar_t const* a_szFormat, void const* const* a_apArg,
                         qTStringFormatFunc<wchar_t> const* a_apfFormat, unsigned int a_uCount,
                         qCTCall1<bool, void> const& a_roPrePost);

// Parses the rest of a placeholder after "{" (and its digit): "}" or ":code}".
// Answers the position after "}", or null for a malformed placeholder.
char const* _qStringFormatGetCode(char const* a_p, char (&a_acCode)[6], unsigned int& a_ruLength);
wchar_t const* _qStringFormatGetCode(wchar_t const* a_p, wchar_t (&a_acCode)[6], unsigned int& a_ruLength);

constexpr unsigned int c_uStringBlindFormatMaxArgs = 7;

template <class TChar, class... A>
struct _qSTStringBlindFormatTable
{
    static constexpr qTStringFormatFunc<TChar> Make(unsigned int a_uSlot)
    {
        qTStringFormatFunc<TChar> const apf[] = {&qSTStringBlindFormat<A, TChar>::Format...,
                                                 &qSTStringBlindFormat<qNoFormatType, TChar>::Format};
        return a_uSlot < sizeof...(A) ? apf[a_uSlot] : &qSTStringBlindFormat<qNoFormatType, TChar>::Format;
    }
    static constexpr qTStringFormatFunc<TChar> apfFormat[c_uStringBlindFormatMaxArgs] = {Make(0), Make(1), Make(2), Make(3),
                                                                                          Make(4), Make(5), Make(6)};
};

inline constexpr qNoFormatType c_oNoFormatArg{};

template <class TChar, class TFmtChar, class... A>
void qStringBlindFormat(qCTString<TChar>& a_rsOut, TFmtChar const* a_szFormat, A const&... a_Args)
{
    static_assert(std::is_same_v<TChar, TFmtChar>, "the format text has the output's width");
    static_assert(sizeof...(A) <= c_uStringBlindFormatMaxArgs, "at most seven arguments");
    void const* apArg[c_uStringBlindFormatMaxArgs] = {static_cast<void const*>(std::addressof(a_Args))...};
    for (unsigned int i = sizeof...(A); i < c_uStringBlindFormatMaxArgs; ++i)
        apArg[i] = &c_oNoFormatArg;
    constexpr unsigned int uCount = (0u + ... + (std::is_same_v<std::remove_cv_t<A>, qNoFormatType> ? 0u : 1u));
    _qStringBlindFormat(a_rsOut, a_szFormat, apArg, _qSTStringBlindFormatTable<TChar, A...>::apfFormat, uCount,
                        c_oStringBlindFormatNullPrePostCall);
}

// A format held in a view (a literal "..."_qs or an owning string): it must be
// terminated, as both are.
template <class TChar, class... A>
void qStringBlindFormat(qCTString<TChar>& a_rsOut, qCTStr<TChar> const& a_rsFormat, A const&... a_Args)
{
    qStringBlindFormat(a_rsOut, a_rsFormat.m_sz, a_Args...);
}

// A stored argument list (addresses, not values) for formatting later.
class qCStringBlindFormatArgsSet
{
public:
    unsigned int m_uArgCount = 0;
    void const* m_apArg[c_uStringBlindFormatMaxArgs] = {};
    qTStringFormatFunc<char> m_apfFormat[c_uStringBlindFormatMaxArgs] = {};

    qCStringBlindFormatArgsSet() = default;
    void Copy(qCStringBlindFormatArgsSet const& a_rOther) { *this = a_rOther; }

    // Slots past the seven hold nothing: null, and no call.
    void const* GetArgument(unsigned int a_uIndex) const { return a_uIndex < c_uStringBlindFormatMaxArgs ? m_apArg[a_uIndex] : nullptr; }
    qTStringFormatFunc<char> GetFormatFunc(unsigned int a_uIndex) const
    {
        return a_uIndex < c_uStringBlindFormatMaxArgs ? m_apfFormat[a_uIndex] : nullptr;
    }
    void FormatArg(unsigned int a_uIndex, qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam) const
    {
        if (qTStringFormatFunc<char> const pfFormat = GetFormatFunc(a_uIndex))
            pfFormat(m_apArg[a_uIndex], a_rsOut, a_rParam);
    }
    void FormatAllArgs(qCTString<char>& a_rsOut, char const* a_szFormat, qCTCall1<bool, void> const& a_roPrePost) const
    {
        _qStringBlindFormat(a_rsOut, a_szFormat, m_apArg, m_apfFormat, m_uArgCount, a_roPrePost);
    }
};

// Texts shared by the formatters of other types. A null a_sz is written as a
// null text pointer is ("NULL").
void _qStringFormatSz(char const* a_sz, unsigned int a_uLength, qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam);
void _qStringFormatSz(wchar_t const* a_sz, unsigned int a_uLength, qCTString<wchar_t>& a_rsOut, qITypeFormatParam& a_rParam);
// Whole units of B, KB, MB or GB, the remainder in the next lower unit as four
// digits: 1536 gives "1.0512KB".
void _qStringFormatSize(unsigned long long a_uBytes, qCTString<char>& a_rsOut);
void _qStringFormatSize(unsigned long long a_uBytes, qCTString<wchar_t>& a_rsOut);
// "Label(value)", or "_Count(value)" when the value is the count.
void _qStringFormatEnumValue(unsigned int a_uCount, unsigned int a_uValue, qCTStr<char> const& a_rsLabel,
                             qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam);
void _qStringFormatEnumValue(unsigned int a_uCount, unsigned int a_uValue, qCTStr<char> const& a_rsLabel,
                             qCTString<wchar_t>& a_rsOut, qITypeFormatParam& a_rParam);
extern qCTStr<char> const c_sStringFormatEnumValueCount;   // "_Count"

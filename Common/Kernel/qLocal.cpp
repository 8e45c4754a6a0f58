// Languages, localized-content kinds, the system language's detection at
// start-up and the per-language typographic policies.
#include "Common/Kernel/qLocal.h"

#include <cstring>
#include <string>
#include <vector>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTextFix.h"
#include "Platform/System/PfSystem.h"

// The index is the language value. The find functions cast it straight to the enum, so the three
// tables and the policies must keep the same order: index 23 is "PT-BR", "Brazilian" and
// "brazilian". A new language needs an entry in each table and a change to every 29.
qCTStr<char> const c_asLanguageSymbol[29] = {
    "EN"_qs, "FR"_qs, "DE"_qs, "ES"_qs, "IT"_qs,   "PT"_qs,    "NL"_qs, "NO"_qs, "SV"_qs, "FI"_qs,
    "PL"_qs, "CZ"_qs, "SK"_qs, "EL"_qs, "RO"_qs,   "BG"_qs,    "HU"_qs, "UK"_qs, "RU"_qs, "JP"_qs,
    "ZH-S"_qs, "ZH-T"_qs, "KO"_qs, "PT-BR"_qs, "DA"_qs, "TH"_qs, "TR"_qs, "C0"_qs, "C1"_qs};

qCTStr<char> const c_asLanguageLabel[29] = {
    "English"_qs,  "French"_qs,    "German"_qs,    "Spanish"_qs,   "Italian"_qs,
    "Portuguese"_qs, "Dutch"_qs,   "Norwegian"_qs, "Swedish"_qs,   "Finnish"_qs,
    "Polish"_qs,   "Czech"_qs,     "Slovak"_qs,    "Greek"_qs,     "Romanian"_qs,
    "Bulgarian"_qs, "Hungarian"_qs, "Ukrainian"_qs, "Russian"_qs,  "Japanese"_qs,
    "Simplified Chinese"_qs, "Traditional Chinese"_qs, "Korean"_qs, "Brazilian"_qs, "Danish"_qs,
    "Thai"_qs,     "Turkish"_qs,   "Custom0"_qs,   "Custom1"_qs};

// Steam's own language names, such as "koreana" and "schinese"; they must stay spelled as Steam
// gives them or the lookup fails.
qCTStr<char> const c_asSteamLanguageNames[29] = {
    "english"_qs,  "french"_qs,    "german"_qs,    "spanish"_qs,   "italian"_qs,
    "portuguese"_qs, "dutch"_qs,   "norwegian"_qs, "swedish"_qs,   "finnish"_qs,
    "polish"_qs,   "czech"_qs,     ""_qs,          "greek"_qs,     "romanian"_qs,
    "bulgarian"_qs, "hungarian"_qs, "ukrainian"_qs, "russian"_qs,  "japanese"_qs,
    "schinese"_qs, "tchinese"_qs,  "koreana"_qs,   "brazilian"_qs, "danish"_qs,
    "thai"_qs,     "turkish"_qs,   ""_qs,          ""_qs};

// Appending can move the records, so a pointer or reference into this vector holds only until the
// next kind is added or the vector is cleared.
qCTVector<qCLocalKind, qCBasicAllocator, 0> g_vLocalKinds;

// The system language is kept as an ordinary kind under this name, so its getter, setter and
// notifiers simply pass this name to the kind functions.
qCTStr<char> const qLocal::SystemKindSymbol = "SYS"_qs;

namespace
{
// Returns the value so that the check can stand inside an index expression. A negative number
// converted to unsigned is large and is caught by the same test.
unsigned int _qCheckedLanguage(unsigned int a_uValue, char const* a_szWhere)
{
    if (a_uValue >= 29)
        qAssertion::_Fatal(a_szWhere, "language out of range", __LINE__);
    return a_uValue;
}

// Only a to z are folded, on both sides, so "zh-s" equals "ZH-S" whatever the locale.
bool _qEqualsIgnoringAsciiCase(qCTStr<char> const& a_rsSymbol, char const* a_sz)
{
    unsigned int i = 0;
    for (; i < a_rsSymbol.GetLength(); ++i)
    {
        char c = a_sz[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        char s = a_rsSymbol[i];
        if (s >= 'a' && s <= 'z')
            s = static_cast<char>(s - 'a' + 'A');
        if (c != s)  // a shorter text stops at its terminator
            return false;
    }
    // The text must end where the symbol ends. "PT" against "PT-BR" matches two characters and
    // then meets '-', so the search goes on to the longer symbol.
    return a_sz[i] == 0;
}

qSLanguage::EType _qFindExact(qCTStr<char> const (&a_asTable)[29], qCTStr<char> const& a_rsText)
{
    for (unsigned int i = 0; i < 29; ++i)
        if (a_asTable[i].Equals(a_rsText))
            return static_cast<qSLanguage::EType>(i);
    return qSLanguage::None;
}

// The first record with the name wins; null when there is none, which the callers turn into None,
// an empty list or no action.
qCLocalKind* _qLocalFindKind(qCTStr<char> const& a_rsName)
{
    for (unsigned int i = 0; i < g_vLocalKinds.GetLength(); ++i)
        if (g_vLocalKinds[i].m_sName.Equals(a_rsName))
            return &g_vLocalKinds[i];
    return nullptr;
}

qCLocalKind& _qLocalAppendKind(qCTStr<char> const& a_rsName)
{
    qCLocalKind& roKind = g_vLocalKinds.Add();
    roKind.m_sName = a_rsName;
    return roKind;
}

bool _qStartsWith(std::string const& a_rsText, char const* a_szPrefix)
{
    return a_rsText.compare(0, std::strlen(a_szPrefix), a_szPrefix) == 0;
}
} // namespace

// Languages ------------------------------------------------------------------------

qCTStr<char> const& qSLanguage::GetSymbol(unsigned int a_uValue)
{
    return c_asLanguageSymbol[_qCheckedLanguage(a_uValue, "qSLanguage::GetSymbol")];
}

qCTStr<char> const& qSLanguage::GetLabel(unsigned int a_uValue)
{
    return c_asLanguageLabel[_qCheckedLanguage(a_uValue, "qSLanguage::GetLabel")];
}

qSLanguage::EType qSLanguage::FindLanguageFromSymbol(char const* a_szSymbol)
{
    if (!a_szSymbol)
        return None;
    for (unsigned int i = 0; i < 29; ++i)
        if (_qEqualsIgnoringAsciiCase(c_asLanguageSymbol[i], a_szSymbol))
            return static_cast<EType>(i);
    return None;
}

qSLanguage::EType qSLanguage::FindLanguageFromLabel(qCTStr<char> const& a_rsLabel)
{
    return _qFindExact(c_asLanguageLabel, a_rsLabel);
}

qSLanguage::EType qSLanguage::FindLanguageFromSteamName(qCTStr<char> const& a_rsName)
{
    return _qFindExact(c_asSteamLanguageNames, a_rsName);
}

// Kinds ------------------------------------------------------------------------------

qSLanguage::EType qLocal::AddKind(qCTStr<char> const& a_rsName, qSLanguage::EType a_eLanguage)
{
    // None takes the system language as it stands now. The value is copied, so a later change of
    // the system language leaves this kind alone.
    qSLanguage::EType const eCurrent = a_eLanguage == qSLanguage::None ? GetSystemLanguage() : a_eLanguage;
    qCLocalKind& roKind = _qLocalAppendKind(a_rsName);
    roKind.m_eCurrentLanguage = eCurrent;
    roKind.m_veAvailableLanguages.AddParam(a_eLanguage);
    return eCurrent;
}

void qLocal::AddKind(qCTStr<char> const& a_rsName, qCTBuffer<qSLanguage::EType const> const& a_aeLanguages)
{
    qCLocalKind& roKind = _qLocalAppendKind(a_rsName);
    roKind.m_veAvailableLanguages.CopyFrom(a_aeLanguages.GetData(), a_aeLanguages.GetLength());
    // The first language listed becomes the current one, and an empty list gives None. The kind is
    // new and has no notifiers yet, so nothing is called.
    roKind.m_eCurrentLanguage = a_aeLanguages.GetLength() ? a_aeLanguages[0] : qSLanguage::None;
}

void qLocal::AddKindAvailableLanguage(qCTStr<char> const& a_rsName, qSLanguage::EType a_eLanguage)
{
    if (qCLocalKind* const pKind = _qLocalFindKind(a_rsName))
        pKind->m_veAvailableLanguages.AddParam(a_eLanguage);
}

void qLocal::GetKindAvailableLanguages(qCTStr<char> const& a_rsName, qCTVector<qSLanguage::EType, qCBasicAllocator, 0>& a_rveOut)
{
    a_rveOut = GetKindAvailableLanguages(a_rsName);
}

// The reference points into the kind's record and is good only until kinds are added or cleared.
// The overload with an output vector makes a copy for callers that keep the list.
qCTVector<qSLanguage::EType, qCBasicAllocator, 0> const& qLocal::GetKindAvailableLanguages(qCTStr<char> const& a_rsName)
{
    // Gives an unknown name something to refer to that outlives the call.
    static qCTVector<qSLanguage::EType, qCBasicAllocator, 0> const s_veNone;
    qCLocalKind const* const pKind = _qLocalFindKind(a_rsName);
    return pKind ? pKind->m_veAvailableLanguages : s_veNone;
}

bool qLocal::GetKindAvailableLanguage(qCTStr<char> const& a_rsName, qSLanguage::EType a_eLanguage)
{
    return GetKindAvailableLanguages(a_rsName).Find(a_eLanguage, nullptr);
}

qSLanguage::EType qLocal::GetKindCurrentLanguage(qCTStr<char> const& a_rsName)
{
    qCLocalKind const* const pKind = _qLocalFindKind(a_rsName);
    return pKind ? pKind->m_eCurrentLanguage : qSLanguage::None;
}

void qLocal::ChangeKindCurrentLanguage(qCTStr<char> const& a_rsName, qSLanguage::EType a_eLanguage)
{
    qCLocalKind* const pKind = _qLocalFindKind(a_rsName);
    // Setting the language it already has calls nobody, so a notifier may set the same language
    // again without starting another round.
    if (!pKind || pKind->m_eCurrentLanguage == a_eLanguage)
        return;
    qSLanguage::EType const eOld = pKind->m_eCurrentLanguage;
    // Stored before the calls, so a notifier that asks for the current language gets the new one.
    pKind->m_eCurrentLanguage = a_eLanguage;
    // A notifier may add kinds (moving the records) or notifiers: call copies.
    qCTString<char> const sName(pKind->m_sName);
    // This round works on the list as it was: a notifier added meanwhile is not called for this
    // change, and one removed meanwhile still is, so its target must live until the round ends.
    qCTVector<qTLanguageChangeCall, qCBasicAllocator, 0> const voNotifiers(pKind->m_voNotifiers);
    for (unsigned int i = 0; i < voNotifiers.GetLength(); ++i)
        voNotifiers[i].Call(sName, eOld, a_eLanguage);
}

void qLocal::AddKindLanguageChangeNotifier(qCTStr<char> const& a_rsName, qTLanguageChangeCall const& a_roCall)
{
    if (qCLocalKind* const pKind = _qLocalFindKind(a_rsName))
        pKind->m_voNotifiers.AddParam(a_roCall);
}

void qLocal::RemoveKindLanguageChangeNotifier(qCTStr<char> const& a_rsName, qTLanguageChangeCall const& a_roCall)
{
    if (qCLocalKind* const pKind = _qLocalFindKind(a_rsName))
        pKind->m_voNotifiers.FindAndRemove(a_roCall);
}

bool qLocal::IsKindExisting(qCTStr<char> const& a_rsName)
{
    return _qLocalFindKind(a_rsName) != nullptr;
}

unsigned int qLocal::GetAllKindsCount()
{
    return g_vLocalKinds.GetLength();
}

unsigned int qLocal::GetKindIndex(qCTStr<char> const& a_rsName)
{
    qCLocalKind const* const pKind = _qLocalFindKind(a_rsName);
    // The records lie in one block, so the distance from the first is the index. A found record
    // means the vector is not empty, which makes element 0 valid. The value for an unknown name is
    // out of range for GetKindNameByIndex, so test it first.
    return pKind ? static_cast<unsigned int>(pKind - &g_vLocalKinds[0]) : 0xFFFFFFFFu;
}

qCLocalKind const& qLocal::GetKindNameByIndex(unsigned int a_uIndex)
{
    if (a_uIndex >= g_vLocalKinds.GetLength())
        qAssertion::_Fatal("qLocal::GetKindNameByIndex", "a_uIndex", __LINE__);
    return g_vLocalKinds[a_uIndex];
}

void qLocal::SetSystemLanguage(qSLanguage::EType a_eLanguage)
{
    ChangeKindCurrentLanguage(SystemKindSymbol, a_eLanguage);
}

qSLanguage::EType qLocal::GetSystemLanguage()
{
    return GetKindCurrentLanguage(SystemKindSymbol);
}

qCTStr<char> const& qLocal::GetSystemLanguageSymbol()
{
    qSLanguage::EType const eLanguage = GetSystemLanguage();
    // Without a system kind, as before start-up or after the kinds are cleared, the language is
    // None and the answer is an empty text; GetSymbol is called only for values below None.
    return eLanguage < qSLanguage::None ? qSLanguage::GetSymbol(eLanguage) : c_sEmptyA;
}

void qLocal::AddSystemLanguageChangeNotifier(qTLanguageChangeCall const& a_roCall)
{
    AddKindLanguageChangeNotifier(SystemKindSymbol, a_roCall);
}

void qLocal::RemoveSystemLanguageChangeNotifer(qTLanguageChangeCall const& a_roCall)
{
    RemoveKindLanguageChangeNotifier(SystemKindSymbol, a_roCall);
}

// The kind is the text between the first '~' of the file name and the next '.'. In "a/menu~VO.ogg"
// the slash is at 1, the tilde at 6 and the dot at 9, so 2 characters from 7 give "VO". A path
// without '/', '~' or a later '.' gives an empty kind.
void qLocal::DetectKindFromFileName(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsKind)
{
    // Cleared first so that every early return leaves an empty kind; the path must therefore not
    // be the same string as the output.
    a_rsKind.Clear();
    unsigned int const uLength = a_rsPath.GetLength();
    unsigned int uSlash = uLength;
    for (unsigned int i = uLength; i > 0; --i)
        if (a_rsPath[i - 1] == '/')
        {
            uSlash = i - 1;
            break;
        }
    if (uSlash == uLength)
        return;
    // Starts behind the last slash, so a '~' in a folder name is not taken for the mark.
    unsigned int uTilde = uSlash + 1;
    while (uTilde < uLength && a_rsPath[uTilde] != '~')
        ++uTilde;
    if (uTilde >= uLength)
        return;
    unsigned int uDot = uTilde + 1;
    while (uDot < uLength && a_rsPath[uDot] != '.')
        ++uDot;
    if (uDot >= uLength)
        return;
    a_rsKind.AddRange(a_rsPath, uTilde + 1, uDot - uTilde - 1);
}

void qLocal::DetectRegisteredKindFromFileName(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsKind,
                                              qCTStr<char> const& a_rsDefault)
{
    DetectKindFromFileName(a_rsPath, a_rsKind);
    // Covers both a path without a kind and a kind nobody has added.
    if (!IsKindExisting(a_rsKind))
        a_rsKind = a_rsDefault;
}

float qLocal::GetReadingDuration(qCTStr<char> const& a_rsText, qSLanguage::EType)
{
    // Grows with the length alone, and the language is not used: an empty text gives 1, and 20
    // characters give 3.
    return 1.0f + 0.1f * static_cast<float>(a_rsText.GetLength());
}

qSLanguage::EType qLocal::GetPlatformLanguage()
{
    // The first matching prefix wins, so the two longer Chinese entries must stay before "zh":
    // "zh-Hant-TW" would otherwise end as ZH_S.
    static struct
    {
        char const* m_szPrefix;
        qSLanguage::EType m_eLanguage;
    } const c_aPrefixes[] = {
        {"zh-Hans", qSLanguage::ZH_S}, {"zh-Hant", qSLanguage::ZH_T}, {"zh", qSLanguage::ZH_S},
        {"en", qSLanguage::EN},        {"fr", qSLanguage::FR},        {"de", qSLanguage::DE},
        {"es", qSLanguage::ES},        {"it", qSLanguage::IT},        {"pt", qSLanguage::PT},
        {"pl", qSLanguage::PL},        {"ru", qSLanguage::RU},        {"ko", qSLanguage::KO},
    };
    std::vector<std::string> vsPreferred;
    Pf::PreferredLanguages(vsPreferred);
    // The user's order counts before the table's. With "ja" then "fr-CA" preferred, "ja" has no
    // entry and the answer is FR.
    for (std::string const& rsLanguage : vsPreferred)
        for (auto const& roPrefix : c_aPrefixes)
            if (_qStartsWith(rsLanguage, roPrefix.m_szPrefix))
                return roPrefix.m_eLanguage;
    return qSLanguage::None;
}

// The command line wins over the platform's preference, and English is the last resort, so the
// answer is never None.
qSLanguage::EType qLocal::_DetectLocalSystemLanguage()
{
    qCCommandLine const* const pCommandLine = *qCTSingleton<qCCommandLine>::_GrabPointer();
    // The singleton may not exist, and then the platform decides.
    char const* const szValue = pCommandLine ? pCommandLine->FindValue("-loc"_qs) : nullptr;
    // One separator character after the key ("-loc=fr", "-loc:FR"); a bare
    // "-loc" has no language.
    if (szValue && szValue[0])
    {
        // Skips the separator, whatever character it is; the test above makes sure there is one to
        // skip. "=fr" is looked up as "fr". A lone "=" or an unknown symbol finds nothing and
        // falls through to the platform.
        qSLanguage::EType const eLanguage = qSLanguage::FindLanguageFromSymbol(szValue + 1);
        if (eLanguage != qSLanguage::None)
            return eLanguage;
    }
    qSLanguage::EType const eLanguage = GetPlatformLanguage();
    return eLanguage == qSLanguage::None ? qSLanguage::EN : eLanguage;
}

static void _qInitTermLocalKinds(bool a_bInit)
{
    if (!a_bInit)
    {
        // Drops the notifiers along with the kinds; from here on lookups by name find nothing.
        g_vLocalKinds.Clear();
        return;
    }
    qSLanguage::EType const eLanguage = qLocal::_DetectLocalSystemLanguage();
    // Written straight into the new record, so no change is announced. Its list of available
    // languages starts empty.
    _qLocalAppendKind(qLocal::SystemKindSymbol).m_eCurrentLanguage = eLanguage;
}
static qCGlobalFunction _qInitTermLocalKinds_GlobFunc(&_qInitTermLocalKinds, 9999);

// No information feed of the languages is registered in this system.
static void _qLocalInfoFeedRegistration(bool)
{
}
static qCGlobalFunction _qLocalInfoFeedRegistration_GlobFunc(&_qLocalInfoFeedRegistration, 9999);

// Policies ---------------------------------------------------------------------------

namespace
{
qCLocalPolicy g_aLocalTextCleanings[29];
} // namespace

void qCLocalPolicy::SetPrimaryQuotes(unsigned int a_uOpen, unsigned int a_uClose)
{
    m_uPrimaryOpeningQuote = a_uOpen;
    m_uPrimaryClosingQuote = a_uClose;
}

// An undefined prefix skips its step, while 0 is a real value and still reaches the helper. Quotes
// and inner spaces are not handled here.
void qCLocalPolicy::FixText(qCTString<wchar_t>& a_rsText) const
{
    if (a_rsText.GetLength() == 0)
        return;
    if (m_uExclamationPrefix != c_uUndefined)
        _qFixTextPunctuationPrefix(a_rsText, '!', m_uExclamationPrefix);
    if (m_uQuestionPrefix != c_uUndefined)
        _qFixTextPunctuationPrefix(a_rsText, '?', m_uQuestionPrefix);
    if (m_uColonPrefix != c_uUndefined)
        _qFixTextPunctuationPrefix(a_rsText, ':', m_uColonPrefix);
    if (m_uSemicolonPrefix != c_uUndefined)
        _qFixTextPunctuationPrefix(a_rsText, ';', m_uSemicolonPrefix);
    if (m_bReplaceTwoDotsWithEllipsis)
        _qFixTextTwoDotsToEllipsis(a_rsText);
    if (m_bReplaceThreeDotsWithEllipsis)
        _qFixTextThreeDotsToEllipsis(a_rsText);
    // Must follow the two dot replacements, so that an ellipsis they have just made gets its
    // prefix too. German, for one, has 0x00A0 here.
    if (m_uEllipsisPrefix != c_uUndefined)
        _qFixTextPunctuationPrefix(a_rsText, 0x2026, m_uEllipsisPrefix);
    // The space clean-ups come last and see the text with all prefixes already applied.
    if (m_bRemoveEndingSpaces)
        _qFixTextRemoveEndingSpaces(a_rsText);
    if (m_bRemoveDuplicateSpaces)
        _qFixTextRemoveDuplicateSpaces(a_rsText);
}

qCLocalPolicy const& qCLocalPolicy::GetLanguagePolicy(unsigned int a_uLanguage)
{
    return g_aLocalTextCleanings[_qCheckedLanguage(a_uLanguage, "qCLocalPolicy::GetLanguagePolicy")];
}

// Changes made through this reference are seen by every later GetLanguagePolicy and last until
// ApplyDefaultPolicies resets them.
qCLocalPolicy& qCLocalPolicy::GrabLanguagePolicy(unsigned int a_uLanguage)
{
    return g_aLocalTextCleanings[_qCheckedLanguage(a_uLanguage, "qCLocalPolicy::GrabLanguagePolicy")];
}

// Works in two passes: every language goes back to a common base, then the languages with a row
// get their own signs. One without a row, such as Polish, keeps the base.
void qCLocalPolicy::ApplyDefaultPolicies()
{
    constexpr unsigned int U = c_uUndefined;
    struct qSDefault
    {
        // Code points for wide text. m_uMarks serves four signs at once: for French, 0x202F, the
        // narrow no-break space, goes with '!', '?', ':' and ';'. U switches a step off, which 0
        // does not: FixText runs the '!' helper for English but skips it for Dutch.
        unsigned int m_uLanguage, m_uOpen, m_uClose, m_uInnerQuotes, m_uInnerParenthesis, m_uMarks, m_uEllipsis;
        bool m_bDots;
    };
    static qSDefault const c_aDefaults[] = {
        {qSLanguage::EN, 0x201C, 0x201D, 0, 0, 0, 0, true},
        {qSLanguage::FR, 0x00AB, 0x00BB, 0x202F, 0x202F, 0x202F, 0, true},
        {qSLanguage::DE, 0x00BB, 0x00AB, 0, 0, 0, 0x00A0, true},
        {qSLanguage::ES, 0x00AB, 0x00BB, 0x202F, U, 0x202F, 0, true},
        {qSLanguage::IT, 0x00AB, 0x00BB, 0x202F, U, 0, 0, true},
        {qSLanguage::PT, 0x00AB, 0x00BB, 0, U, 0, 0, true},
        {qSLanguage::NL, 0x201C, 0x201D, 0, U, U, U, true},
        {qSLanguage::NO, 0x201D, 0x201D, 0, U, U, U, true},
        {qSLanguage::SV, 0x201D, 0x201D, 0, U, U, U, true},
        {qSLanguage::FI, 0x201D, 0x201D, 0, U, U, U, true},
        {qSLanguage::ZH_S, U, U, U, U, U, U, true},
        {qSLanguage::ZH_T, U, U, U, U, U, U, true},
        {qSLanguage::PT_BR, 0x201C, 0x201D, U, U, U, U, true},
    };
    for (qCLocalPolicy& roPolicy : g_aLocalTextCleanings)
    {
        // A fresh object wipes earlier changes, so calling this again gives the same result.
        roPolicy = qCLocalPolicy();
        roPolicy.m_bRemoveEndingSpaces = true;
        roPolicy.m_bRemoveDuplicateSpaces = true;
    }
    for (qSDefault const& roDefault : c_aDefaults)
    {
        // Sets only the members the row covers; the two space flags from the first pass stay on.
        qCLocalPolicy& roPolicy = g_aLocalTextCleanings[roDefault.m_uLanguage];
        roPolicy.m_uPrimaryOpeningQuote = roDefault.m_uOpen;
        roPolicy.m_uPrimaryClosingQuote = roDefault.m_uClose;
        roPolicy.m_uInnerQuotesSpace = roDefault.m_uInnerQuotes;
        roPolicy.m_uInnerParenthesisSpace = roDefault.m_uInnerParenthesis;
        roPolicy.m_uExclamationPrefix = roPolicy.m_uQuestionPrefix = roDefault.m_uMarks;
        roPolicy.m_uColonPrefix = roPolicy.m_uSemicolonPrefix = roDefault.m_uMarks;
        roPolicy.m_uEllipsisPrefix = roDefault.m_uEllipsis;
        roPolicy.m_bReplaceTwoDotsWithEllipsis = roPolicy.m_bReplaceThreeDotsWithEllipsis = roDefault.m_bDots;
    }
}

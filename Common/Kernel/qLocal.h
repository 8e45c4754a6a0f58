// Languages and the per-purpose language choice: the 29 languages with their
// symbols, labels and store names; named kinds of localized content (the
// system kind "SYS" and the game's), each with a current language, available
// languages and change notifiers; the system language detected at start-up;
// and the per-language typographic policies that clean displayed texts.
// Main thread only; no lock.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"

struct qSLanguage
{
    enum EType : unsigned int
    {
        EN, FR, DE, ES, IT, PT, NL, NO, SV, FI,
        PL, CZ, SK, EL, RO, BG, HU, UK, RU, JP,
        ZH_S, ZH_T, KO, PT_BR, DA, TH, TR, C0, C1,
        None,                               // 29: no language
    };
    static unsigned int GetValuesCount() { return 29; }
    static qCTStr<char> const& GetSymbol(unsigned int a_uValue);   // the value must be below 29
    static qCTStr<char> const& GetLabel(unsigned int a_uValue);
    static EType FindLanguageFromSymbol(char const* a_szSymbol);              // ASCII case ignored
    static EType FindLanguageFromLabel(qCTStr<char> const& a_rsLabel);        // exact
    static EType FindLanguageFromSteamName(qCTStr<char> const& a_rsName);     // exact
};
extern qCTStr<char> const c_asLanguageSymbol[29];
extern qCTStr<char> const c_asLanguageLabel[29];
extern qCTStr<char> const c_asSteamLanguageNames[29];

using qTLanguageChangeCall = qCTCall3<qCTStr<char> const&, qSLanguage::EType, qSLanguage::EType>;

class qCLocalKind
{
public:
    qCTString<char> m_sName;
    qSLanguage::EType m_eCurrentLanguage = qSLanguage::None;
    qCTVector<qSLanguage::EType, qCBasicAllocator, 0> m_veAvailableLanguages;
    qCTVector<qTLanguageChangeCall, qCBasicAllocator, 0> m_voNotifiers;   // called with (name, old, new)
};

// Every kind, in registration order.
extern qCTVector<qCLocalKind, qCBasicAllocator, 0> g_vLocalKinds;

// The operations that change or read one kind require it to exist (the
// look-ups that answer 29, all-ones or false excepted); the first kind of a
// name is the one used.
namespace qLocal
{
extern qCTStr<char> const SystemKindSymbol;  // "SYS"

qSLanguage::EType AddKind(qCTStr<char> const& a_rsName, qSLanguage::EType a_eLanguage);  // 29: the system's
void AddKind(qCTStr<char> const& a_rsName, qCTBuffer<qSLanguage::EType const> const& a_aeLanguages);  // not empty
void AddKindAvailableLanguage(qCTStr<char> const& a_rsName, qSLanguage::EType a_eLanguage);
void GetKindAvailableLanguages(qCTStr<char> const& a_rsName, qCTVector<qSLanguage::EType, qCBasicAllocator, 0>& a_rveOut);
qCTVector<qSLanguage::EType, qCBasicAllocator, 0> const& GetKindAvailableLanguages(qCTStr<char> const& a_rsName);
bool GetKindAvailableLanguage(qCTStr<char> const& a_rsName, qSLanguage::EType a_eLanguage);
qSLanguage::EType GetKindCurrentLanguage(qCTStr<char> const& a_rsName);   // 29 without the kind
void ChangeKindCurrentLanguage(qCTStr<char> const& a_rsName, qSLanguage::EType a_eLanguage);
void AddKindLanguageChangeNotifier(qCTStr<char> const& a_rsName, qTLanguageChangeCall const& a_roCall);
void RemoveKindLanguageChangeNotifier(qCTStr<char> const& a_rsName, qTLanguageChangeCall const& a_roCall);
bool IsKindExisting(qCTStr<char> const& a_rsName);
unsigned int GetAllKindsCount();
unsigned int GetKindIndex(qCTStr<char> const& a_rsName);                 // 0xFFFFFFFF without the kind
qCLocalKind const& GetKindNameByIndex(unsigned int a_uIndex);             // its first field is the name

void SetSystemLanguage(qSLanguage::EType a_eLanguage);
qSLanguage::EType GetSystemLanguage();                                   // 29 without the system kind
qCTStr<char> const& GetSystemLanguageSymbol();                           // requires the system kind
void AddSystemLanguageChangeNotifier(qTLanguageChangeCall const& a_roCall);
void RemoveSystemLanguageChangeNotifer(qTLanguageChangeCall const& a_roCall);

// The kind named in a file name: after the last "/", between the first "~"
// and the first "." after it; empty when the path has no "/", "~" or ".".
void DetectKindFromFileName(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsKind);
void DetectRegisteredKindFromFileName(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsKind,
                                      qCTStr<char> const& a_rsDefault);
float GetReadingDuration(qCTStr<char> const& a_rsText, qSLanguage::EType a_eLanguage);  // 1 + 0.1 x length
qSLanguage::EType GetPlatformLanguage();                                 // from the user's preferences; 29 if none
qSLanguage::EType _DetectLocalSystemLanguage();                          // "-loc", else the platform's, else English
} // namespace qLocal

// Typographic settings of one language. Code points: 0xFFFFFFFF undefined
// (leave the text alone), 0 no space.
class qCLocalPolicy
{
public:
    static constexpr unsigned int c_uUndefined = 0xFFFFFFFFu;

    unsigned int m_uPrimaryOpeningQuote = c_uUndefined;
    unsigned int m_uPrimaryClosingQuote = c_uUndefined;
    unsigned int m_uInnerQuotesSpace = c_uUndefined;
    unsigned int m_uInnerParenthesisSpace = c_uUndefined;
    unsigned int m_uExclamationPrefix = c_uUndefined;
    unsigned int m_uQuestionPrefix = c_uUndefined;
    unsigned int m_uColonPrefix = c_uUndefined;
    unsigned int m_uSemicolonPrefix = c_uUndefined;
    unsigned int m_uEllipsisPrefix = c_uUndefined;
    bool m_bReplaceTwoDotsWithEllipsis = false;
    bool m_bReplaceThreeDotsWithEllipsis = false;
    bool m_bRemoveEndingSpaces = false;
    bool m_bRemoveDuplicateSpaces = false;

    qCLocalPolicy() = default;
    qCLocalPolicy(qCLocalPolicy const&) = default;
    qCLocalPolicy& operator=(qCLocalPolicy const&) = default;

    void SetPrimaryQuotes(unsigned int a_uOpen, unsigned int a_uClose);
    void SetInnerQuotesSpace(unsigned int a_uSpace) { m_uInnerQuotesSpace = a_uSpace; }
    void SetInnerParenthesisSpace(unsigned int a_uSpace) { m_uInnerParenthesisSpace = a_uSpace; }
    void SetExclamationPrefix(unsigned int a_uSpace) { m_uExclamationPrefix = a_uSpace; }
    void SetQuestionPrefix(unsigned int a_uSpace) { m_uQuestionPrefix = a_uSpace; }
    void SetColonPrefix(unsigned int a_uSpace) { m_uColonPrefix = a_uSpace; }
    void SetSemicolonPrefix(unsigned int a_uSpace) { m_uSemicolonPrefix = a_uSpace; }
    void SetEllipsisPrefix(unsigned int a_uSpace) { m_uEllipsisPrefix = a_uSpace; }
    void UndefinePrimaryQuotes() { m_uPrimaryOpeningQuote = m_uPrimaryClosingQuote = c_uUndefined; }
    void UndefineInnerQuotesSpace() { m_uInnerQuotesSpace = c_uUndefined; }
    void UndefineInnerParenthesisSpace() { m_uInnerParenthesisSpace = c_uUndefined; }
    void UndefineExclamationPrefix() { m_uExclamationPrefix = c_uUndefined; }
    void UndefineQuestionPrefix() { m_uQuestionPrefix = c_uUndefined; }
    void UndefineColonPrefix() { m_uColonPrefix = c_uUndefined; }
    void UndefineSemicolonPrefix() { m_uSemicolonPrefix = c_uUndefined; }
    void UndefineEllipsisPrefix() { m_uEllipsisPrefix = c_uUndefined; }
    void SetReplaceTwoDotsWithEllipsis(bool a_b) { m_bReplaceTwoDotsWithEllipsis = a_b; }
    void SetReplaceThreeDotsWithEllipsis(bool a_b) { m_bReplaceThreeDotsWithEllipsis = a_b; }
    void SetRemoveEndingSpaces(bool a_b) { m_bRemoveEndingSpaces = a_b; }
    void SetRemoveDuplicateSpaces(bool a_b) { m_bRemoveDuplicateSpaces = a_b; }

    // Punctuation prefixes, dots to ellipsis, ellipsis prefix, ending and
    // duplicate spaces, each when set. Quotation marks are not applied here.
    void FixText(qCTString<wchar_t>& a_rsText) const;

    static qCLocalPolicy const& GetLanguagePolicy(unsigned int a_uLanguage);   // below 29
    static qCLocalPolicy& GrabLanguagePolicy(unsigned int a_uLanguage);
    static void ApplyDefaultPolicies();      // no start-up path calls it
};

// The localized text resource: one table in the current language, read from
// its cooked streams (the ids, one language, the raw texts) and answering
// look-ups by index, id, raw text or sentence. Look-ups never fail: every
// missing value is a constant placeholder in angle brackets.
#pragma once

#include "Common/Localization/qLocalTextTable.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource.h"

class qISerializer;

extern qCTStr<char> const c_sLocalTextNullSentenceA;   // "<null>": a cell that stands for an empty sentence

class qCLocalText : public qIResource
{
    qDECLARE_CLASS(qCLocalText, qIResource, 22016549)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    typedef qCTVector<qCTString<char>> tSentences;
    static constexpr unsigned int c_uNotFound = 0xFFFFFFFFu;

    qCLocalText() = default;
    qCLocalText(qCLocalText const&) = delete;
    ~qCLocalText() override;

    unsigned int GetClassId() const override { return c_uClassId; }
    bool LoadFromEntry() override { return false; }     // tables load only through cooking
    void LoadDefault() override;                        // every look-up answers its default placeholder
    void Unload() override;
    bool UsesCooking() const override { return true; }
    // The id stream at a_rsPath, the language stream beside it (missing: empty
    // sentences) and the raw stream (required). A failure clears the text.
    bool LoadFromCooking(qCTStr<char> const& a_rsPath) override;

    static qCTResourcePtr<qCLocalText> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    unsigned int GetSentencesCount() const { return m_vSentences.GetLength(); }
    qCTStr<char> const& GetId(unsigned int a_uIndex) const;
    qCTStr<char> const& GetRaw(unsigned int a_uIndex) const;
    // The sentence, else the raw text, else the id, else a placeholder; "<null>" gives "".
    qCTStr<char> const& GetSentence(unsigned int a_uIndex) const;
    unsigned int FindIndexFromId(qCTStr<char> const& a_rsId) const;               // exact; all ones when absent
    unsigned int FindFirstIndexFromRaw(qCTStr<char> const& a_rsRaw) const;
    unsigned int FindFirstIndexFromSentence(qCTStr<char> const& a_rsSentence) const;
    bool IsLoadedWithRaw() const { return true; }
    qSLanguage::EType GetLoadedLanguage() const { return m_eLoadedLanguage; }
    qCTStr<char> const& GetTextKind() const { return m_sKind; }
    bool IsDefaultLoaded() const { return m_bDefaultLoaded; }

    // The cooked body: u32 version 0, u32 count (ignored when read), then the
    // list as a vector of strings. More than 1,000,000 strings are refused.
    static bool SerializeSentences(tSentences& a_rvList, qISerializer& a_roSerializer);
    static bool SerializeSentences(qCTVector<qCTString<wchar_t>>& a_rvList, qISerializer& a_roSerializer);

    // Why the last cooked load failed, for tests: the rule, the file suffix
    // ("" for the id stream) and the byte offset in it. Nothing is logged.
    qCTStr<char> GetLoadFailureRule() const { return m_szFailureRule ? qCTStr<char>(m_szFailureRule) : qCTStr<char>(); }
    qCTStr<char> const& GetLoadFailureFile() const { return m_sFailureFile; }
    unsigned long long GetLoadFailurePosition() const { return m_uFailurePosition; }

    // The language-change listener of the text's kind: reloads the text.
    void _LanguangeChanged(qCTStr<char> const& a_rsKind, qSLanguage::EType a_eOld, qSLanguage::EType a_eNew);

private:
    void _Clear();
    bool _Fail(char const* a_szRule, qCTStr<char> const& a_rsFile, unsigned long long a_uPosition);

    qSLanguage::EType m_eLoadedLanguage = qSLanguage::None;
    qCTString<char> m_sKind;
    tSentences m_vIds;
    tSentences m_vRaws;
    tSentences m_vSentences;
    char const* m_szFailureRule = nullptr;
    qCTString<char> m_sFailureFile;
    unsigned long long m_uFailurePosition = 0;
};

extern qCTLibrary<qCLocalText> g_oLocalTextLibrary;

// Reads base + "." + the type's suffix into the list. With an expected count
// the list ends with exactly that many strings (cut or padded) and a missing
// file gives that many empty ones; without, the file must exist. The failed
// loader's rule and offset go to the out parameters when given.
bool _qLocalTextLoadLang(qCLocalText::tSentences& a_rvList, qCTStr<char> const& a_rsBase, unsigned int a_uType,
                         unsigned int a_uExpected, char const** a_pszFailureRule = nullptr,
                         unsigned long long* a_puFailurePosition = nullptr);
// The kind's current language, or the system's when the kind has none.
qSLanguage::EType _qLocalTextGetLanguageToLoad(qCTStr<char> const& a_rsKind);
// Every character that the sentences of every visible table use in that
// language, in order of first appearance.
void qLocalTextExtractLangToString(qSLanguage::EType a_eLanguage, qCTString<wchar_t>& a_rsOut);

// The localized text resource: cooked loading, look-ups and placeholders.
#include "Common/Localization/qLocalText.h"

#include "Common/Kernel/qFile.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Kernel/qUnicode.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCLocalText);

// Doubles as a mark: loading makes each sentence with this text share this very buffer, and
// GetSentence then compares addresses instead of characters.
qCTStr<char> const c_sLocalTextNullSentenceA("<null>", true, true);

qCTLibrary<qCLocalText> g_oLocalTextLibrary;

namespace
{
// The look-ups return references, so these answers have to be objects that outlive the call and
// not temporaries.
qCTStr<char> const c_sDefaultId("<default id>", true, true);
qCTStr<char> const c_sDefaultRaw("<default raw>", true, true);
qCTStr<char> const c_sDefaultSentence("<default sentence>", true, true);
qCTStr<char> const c_sInvalidId("<no id, invalid sentence index>", true, true);
qCTStr<char> const c_sInvalidRaw("<no raw, invalid sentence index>", true, true);
qCTStr<char> const c_sInvalidSentence("<no sentence, invalid sentence index>", true, true);
qCTStr<char> const c_sEmptySentence("<empty sentence, empty raw, no id>", true, true);

// A list's strings are read one by one after this check: each takes at
// least its 4-byte length, so no count sizes more than the input holds.
template <class S>
bool _qSerializeSentenceList(qCTVector<S>& a_rvList, qISerializer& a_roSerializer)
{
    unsigned int uVersion = 0;
    unsigned int uCount = a_rvList.GetLength();
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(uVersion, "Version") && a_roSerializer.Serialize(uCount, "Count")
            && qSTSerialize<qCTVector<S>>::Serialize(a_roSerializer, a_rvList, "Sentences");
    // The version and the count are read past: no stored value depends on them.
    a_rvList.Clear();
    if (!a_roSerializer.Serialize(uVersion, "Version") || !a_roSerializer.Serialize(uCount, "Count"))
        return false;
    bool bLegacy = false;
    // The product is taken in 64 bits: a count of 0x40000000 gives 4 GB and is refused, where 32
    // bits would wrap to 0 and let it through to SetLength.
    if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy) || uCount * 4ull > a_roSerializer.GetRemainingInput())
        return false;
    a_rvList.SetLength(uCount, true);
    for (unsigned int u = 0; u < uCount; ++u)
        if (!a_roSerializer.Serialize(a_rvList[u], "Vector[]"))
        {
            a_rvList.Clear();
            return false;
        }
    // The legacy layout closes with one more 32-bit value. It is read to move past it and its
    // content is ignored, but a stream that ends before it fails.
    unsigned int uEnd = 0;
    return !bLegacy || a_roSerializer.Serialize(uEnd, "End");
}
} // namespace

void qCLocalText::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Localized text"_qs);
    // Tables are reached through explicit references, never by extension.
    RegisterResourceFileExtensions(a_roMetaClass, ""_qs);
}

// The notifier holds this object's address, so it must go before the object does. The call is
// built from the same object and method as in LoadFromCooking. The kind may have been removed in
// the meantime, hence the second test.
qCLocalText::~qCLocalText()
{
    if (m_sKind.GetLength() != 0 && qLocal::IsKindExisting(m_sKind))
        qLocal::RemoveKindLanguageChangeNotifier(m_sKind, qTLanguageChangeCall(this, &qCLocalText::_LanguangeChanged));
}

qCTResourcePtr<qCLocalText> qCLocalText::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCLocalText> pText;
    g_oLocalTextLibrary.RequestResource(a_roRef, a_roRequest, pText, nullptr);
    return pText;
}

bool qCLocalText::SerializeSentences(tSentences& a_rvList, qISerializer& a_roSerializer)
{
    return _qSerializeSentenceList(a_rvList, a_roSerializer);
}

bool qCLocalText::SerializeSentences(qCTVector<qCTString<wchar_t>>& a_rvList, qISerializer& a_roSerializer)
{
    return _qSerializeSentenceList(a_rvList, a_roSerializer);
}

// Reads the column whose file is the base path, a dot and the type's flag, as in ".FR". A non-zero
// a_uExpected makes the file optional and fixes the row count; with 0 the file must exist and
// keeps its own count. On failure the list is left empty, and the rule and position are written
// where the caller gave a pointer.
bool _qLocalTextLoadLang(qCLocalText::tSentences& a_rvList, qCTStr<char> const& a_rsBase, unsigned int a_uType,
                         unsigned int a_uExpected, char const** a_pszFailureRule,
                         unsigned long long* a_puFailurePosition)
{
    qCTString<char> sFile(a_rsBase, ".");
    sFile._AddStr(_qLocalTextGetLangFileNameFlag(a_uType));
    // A missing translation is not an error: the rows are created empty, and GetSentence then
    // shows the raw text or the id for them.
    if (a_uExpected != 0 && !qFile::GetFileExists(sFile))
    {
        a_rvList.Clear();
        a_rvList.SetLength(a_uExpected, true);
        return true;
    }
    qCBinaryLoader oLoader;
    if (!oLoader.Open(sFile) || !qCLocalText::SerializeSentences(a_rvList, oLoader))
    {
        if (a_pszFailureRule)
            *a_pszFailureRule = oLoader.GetFailureRule().GetLength() ? oLoader.GetFailureRule().m_sz : "unreadable stream";
        if (a_puFailurePosition)
            *a_puFailurePosition = oLoader.GetFailurePosition();
        a_rvList.Clear();
        return false;
    }
    // Brings the rows in line with the ids. Three sentences for four ids gain an empty fourth;
    // surplus sentences are dropped.
    if (a_uExpected != 0)
        a_rvList.SetLength(a_uExpected, true);
    return true;
}

// The kind's own language comes first, then the system's. The result can still be None, which
// LoadFromCooking handles.
qSLanguage::EType _qLocalTextGetLanguageToLoad(qCTStr<char> const& a_rsKind)
{
    qSLanguage::EType const eLanguage = qLocal::GetKindCurrentLanguage(a_rsKind);
    return eLanguage == qSLanguage::None ? qLocal::GetSystemLanguage() : eLanguage;
}

// Loads ids, then sentences, then raws. The ids come first because their count sizes the
// sentences. A failure in one stream empties the whole table through _Fail, so columns of
// different loads are not mixed.
bool qCLocalText::LoadFromCooking(qCTStr<char> const& a_rsPath)
{
    _Clear();
    m_szFailureRule = nullptr;
    // Done on the first load only, as _Clear leaves the kind in place. A reload would otherwise
    // add the notifier a second time, while the destructor removes it once.
    if (m_sKind.GetLength() == 0)
    {
        qLocal::DetectRegisteredKindFromFileName(a_rsPath, m_sKind, qLocal::SystemKindSymbol);
        if (qLocal::IsKindExisting(m_sKind))
            qLocal::AddKindLanguageChangeNotifier(m_sKind, qTLanguageChangeCall(this, &qCLocalText::_LanguangeChanged));
    }
    // Asked again on each load, which is how a reload after a language change ends up with another
    // stream.
    m_eLoadedLanguage = _qLocalTextGetLanguageToLoad(m_sKind);
    {
        qCBinaryLoader oLoader;
        if (!oLoader.Open(a_rsPath) || !SerializeSentences(m_vIds, oLoader))
            return _Fail(oLoader.GetFailureRule().GetLength() ? oLoader.GetFailureRule().m_sz : "missing id stream",
                         qCTStr<char>(), oLoader.GetFailurePosition());
    }
    char const* szRule = "missing stream";
    unsigned long long uPosition = 0;
    // Without a language (no system kind) there is no language stream to read.
    if (m_eLoadedLanguage == qSLanguage::None)
        m_vSentences.SetLength(m_vIds.GetLength(), true);
    else if (!_qLocalTextLoadLang(m_vSentences, a_rsPath, m_eLoadedLanguage, m_vIds.GetLength(), &szRule, &uPosition))
        return _Fail(szRule, _qLocalTextGetLangFileNameFlag(m_eLoadedLanguage), uPosition);
    // A sentence stored as "<null>" is meant to be shown as nothing, unlike an empty one, which
    // falls back to the raw text or the id.
    for (unsigned int u = 0; u < m_vSentences.GetLength(); ++u)
        if (m_vSentences[u] == c_sLocalTextNullSentenceA)
            m_vSentences[u] = c_sLocalTextNullSentenceA;   // shared, so look-ups know it by address
    szRule = "missing stream";
    // The expected count is 0, so this stream has to exist and its length is not matched to the
    // ids. It can be shorter than the sentences, which is why look-ups test the raw index
    // separately.
    if (!_qLocalTextLoadLang(m_vRaws, a_rsPath, c_uLocalTextColumnRaw, 0, &szRule, &uPosition))
        return _Fail(szRule, c_sLocalTextRaw, uPosition);
    // An empty raw list is accepted and gets one blank per sentence, so GetRaw answers "" for a
    // valid row instead of the invalid-index text.
    if (m_vRaws.GetLength() == 0)
        m_vRaws.SetLength(m_vSentences.GetLength(), true);
    return true;
}

// Drops what was already loaded before noting the reason, so a failed table has no rows. An empty
// file name stands for the id stream, which has no suffix. Returns false so that callers can
// return its result directly.
bool qCLocalText::_Fail(char const* a_szRule, qCTStr<char> const& a_rsFile, unsigned long long a_uPosition)
{
    _Clear();
    m_szFailureRule = a_szRule;
    m_sFailureFile = a_rsFile;
    m_uFailurePosition = a_uPosition;
    return false;
}

// Empties the content but leaves the kind, and with it the language notifier, as well as the
// failure details and the default flag.
void qCLocalText::_Clear()
{
    m_eLoadedLanguage = qSLanguage::None;
    m_vIds.Clear();
    m_vRaws.Clear();
    m_vSentences.Clear();
}

// With the flag set, the look-ups answer before they test the index, so the empty lists do not
// matter and each row number gives the default text.
void qCLocalText::LoadDefault()
{
    _Clear();
    m_bDefaultLoaded = true;
}

// The language notifier stays in place after this; the destructor is what removes it.
void qCLocalText::Unload()
{
    _Clear();
    qIResource::Unload();
}

void qCLocalText::_LanguangeChanged(qCTStr<char> const&, qSLanguage::EType, qSLanguage::EType)
{
    // This very text: a look-up by its ids would reload only the first text
    // of those ids, and one asked with another request word would keep the
    // old language. A text without an entry has nothing to reload from.
    if (m_pArchiveEntry)
        g_oLocalTextLibrary.ReloadResource(*this);
}

qCTStr<char> const& qCLocalText::GetId(unsigned int a_uIndex) const
{
    if (IsDefaultLoaded())
        return c_sDefaultId;
    return a_uIndex < m_vIds.GetLength() ? m_vIds[a_uIndex] : c_sInvalidId;
}

qCTStr<char> const& qCLocalText::GetRaw(unsigned int a_uIndex) const
{
    if (IsDefaultLoaded())
        return c_sDefaultRaw;
    return a_uIndex < m_vRaws.GetLength() ? m_vRaws[a_uIndex] : c_sInvalidRaw;
}

// Tries the sentence, then the raw text, then the id, so an untranslated row still shows something
// recognisable. The number of sentences decides whether the index is valid; the other two lists
// are tested on their own because their lengths may differ.
qCTStr<char> const& qCLocalText::GetSentence(unsigned int a_uIndex) const
{
    if (IsDefaultLoaded())
        return c_sDefaultSentence;
    if (a_uIndex >= m_vSentences.GetLength())
        return c_sInvalidSentence;
    qCTString<char> const& rsSentence = m_vSentences[a_uIndex];
    if (rsSentence.GetLength() != 0)
    {
        // Compares addresses, which works because LoadFromCooking made such sentences share the
        // constant's buffer. The answer is an empty string, without the fallback below.
        if (rsSentence.m_sz == c_sLocalTextNullSentenceA.m_sz)
            return c_sEmpty;
        return rsSentence;
    }
    if (a_uIndex < m_vRaws.GetLength() && m_vRaws[a_uIndex].GetLength() != 0)
        return m_vRaws[a_uIndex];
    if (a_uIndex < m_vIds.GetLength())
        return m_vIds[a_uIndex];
    return c_sEmptySentence;
}

namespace
{
// Goes through the rows from the start, so the lowest index wins among duplicates. An empty list,
// as after LoadDefault, gives c_uNotFound.
unsigned int _qFindFirst(qCLocalText::tSentences const& a_rvList, qCTStr<char> const& a_rsText)
{
    for (unsigned int u = 0; u < a_rvList.GetLength(); ++u)
        if (a_rvList[u].Equals(a_rsText))
            return u;
    return qCLocalText::c_uNotFound;
}
} // namespace

unsigned int qCLocalText::FindIndexFromId(qCTStr<char> const& a_rsId) const { return _qFindFirst(m_vIds, a_rsId); }
unsigned int qCLocalText::FindFirstIndexFromRaw(qCTStr<char> const& a_rsRaw) const { return _qFindFirst(m_vRaws, a_rsRaw); }
// Searches the stored sentences and not what GetSentence shows: a row that displays its raw text
// or id is not found by that text, and a null sentence is found under "<null>".
unsigned int qCLocalText::FindFirstIndexFromSentence(qCTStr<char> const& a_rsSentence) const
{
    return _qFindFirst(m_vSentences, a_rsSentence);
}

namespace
{
// Called by the UTF-8 decoder for each code point, with the output string passed through the
// untyped pointer. The string itself is the record of what was seen, so characters stay in order
// of first appearance.
void _qAddUnseenCodepoint(uint32_t a_uCodepoint, void* a_pOut)
{
    qCTString<wchar_t>& rsOut = *static_cast<qCTString<wchar_t>*>(a_pOut);
    wchar_t const c = static_cast<wchar_t>(a_uCodepoint);
    if (rsOut.FindFirstIndex(c) == 0xFFFFFFFFu)
        rsOut._AddChar(c);
}
} // namespace

// Appends to a_rsOut without clearing it, so characters already there count as seen and several
// calls can add up. The kinds keep a_eLanguage afterwards; a caller that needs the former
// languages has to save and restore them.
void qLocalTextExtractLangToString(qSLanguage::EType a_eLanguage, qCTString<wchar_t>& a_rsOut)
{
    // Every kind first: the tables already loaded reload in that language.
    for (unsigned int u = 0; u < qLocal::GetAllKindsCount(); ++u)
    {
        qCTString<char> const sKind(qLocal::GetKindNameByIndex(u).m_sName);
        qLocal::ChangeKindCurrentLanguage(sKind, a_eLanguage);
    }
    for (auto itArchive = g_oArchiveManager.GetArchivesList().GetFirst(); !itArchive.IsEnd(); itArchive.Next())
    {
        if (!itArchive->IsVisibleForUser())
            continue;
        for (auto itEntry = itArchive->GetResourcesList().GetFirst(); !itEntry.IsEnd(); itEntry.Next())
        {
            // Tables are recognised by the end of their name, since the class registers no file
            // extension to go by.
            if (!itEntry->GetName().EndsWith(".xls"_qs))
                continue;
            qCTResourcePtr<qCLocalText> const pText = qCLocalText::Request(
                qCResourceRef(itArchive->GetArchiveId(), itEntry->GetName(), nullptr), qCRscRequest::Default);
            // Without a text there is nothing to decode, so the entry is passed over and the
            // remaining tables are still read.
            if (!pText.Get())
                continue;
            // Invalid UTF-8 ends a sentence's decoding; what came before it counts.
            for (unsigned int uIndex = 0; uIndex < pText->GetSentencesCount(); ++uIndex)
                qSUnicode::DecodeFromUtf8(pText->GetSentence(uIndex).m_sz, &_qAddUnseenCodepoint, &a_rsOut);
        }
    }
}

// Sentences and sentence sets: index resolution, registration, stored forms.
#include "Common/Localization/qLocalSentence.h"

#include "Common/Kernel/qUnicode.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCLocalSentence);
qIMPLEMENT_CLASS(qCLocalSentencesSetItem);
qIMPLEMENT_CLASS(qCLocalSentencesSet);

// Read both when a sentence registers and when it unregisters, to add and to remove its callback.
// Keep it unchanged while sentences are registered, so that the two calls pair up.
bool g_bCLocalSentenceTextReloadedCallbacks = false;
// One generator shared by all sets, so a draw from one set advances the sequence for the others.
qCRandom g_oLocalSentencesSetRandom{1};

namespace
{
// Placeholders with static lifetime: the getters return references, so they need a string that
// outlives the call when there is no sentence to give.
qCTStr<char> const c_sIndexInvalid("<local sentence index invalid>", true, true);
qCTStr<char> const c_sTextNotLoaded("<local sentence text not loaded>", true, true);
} // namespace

// ------------------------------------------------------------------ sentence

void qCLocalSentence::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Local sentence"_qs);
}

void qCLocalSentence::EnableTextReloadedCallbacks(bool a_bEnable)
{
    g_bCLocalSentenceTextReloadedCallbacks = a_bEnable;
}

// Stores the reference and the ID only. m_uIndex keeps its value until _RefreshSentenceIndex or a
// reload resolves the new ID.
void qCLocalSentence::Set(qCTResourceRef<qCLocalText> const& a_roRef, qCTStr<char> const& a_rsId)
{
    m_oText = a_roRef;
    m_sId = a_rsId;
}

void qCLocalSentence::Set(qCTStr<char> const& a_rsArchive, qCTStr<char> const& a_rsResource, qCTStr<char> const& a_rsId)
{
    m_oText = qCResourceRef(a_rsArchive, a_rsResource, qCTRegisterClass<qCLocalText>::MetaClass());
    m_sId = a_rsId;
}

// Looks up by m_uIndex, not by ID, and loads nothing. A text that is not loaded is reported before
// an unresolved index.
qCTStr<char> const& qCLocalSentence::GetSentence() const
{
    qCLocalText const* const pText = m_oText.GetResource();
    if (!pText)
        return c_sTextNotLoaded;
    return m_uIndex == c_uNoIndex ? c_sIndexInvalid : pText->GetSentence(m_uIndex);
}

qCTStr<char> const& qCLocalSentence::GetRaw() const
{
    qCLocalText const* const pText = m_oText.GetResource();
    if (!pText)
        return c_sTextNotLoaded;
    return m_uIndex == c_uNoIndex ? c_sIndexInvalid : pText->GetRaw(m_uIndex);
}

// Answers the empty string instead of a placeholder when no sentence is chosen. A chosen sentence
// whose text is not loaded still yields the placeholder from GetSentence.
qCTStr<char> const& qCLocalSentence::GetSentenceIfSet() const
{
    if (m_uIndex == c_uNoIndex || m_oText.IsEmpty())
        return c_sEmpty;
    return GetSentence();
}

void qCLocalSentence::BuildShortName(qCTString<char>& a_rsOut) const
{
    qCTStr<char> const& rsSentence = GetSentence();
    // Counts codepoints, not bytes, so the cut never splits a multi-byte character. A sentence of
    // 20 codepoints is copied whole; one of 25 keeps its first 20 and gains three dots.
    if (!rsSentence.ContainsMoreCodepointsThan(20))
    {
        a_rsOut = rsSentence;
        return;
    }
    a_rsOut.Clear();
    a_rsOut.AddRange(rsSentence, 0, rsSentence.ComputeLengthForCodepointsCount(20));
    a_rsOut += "...";
}

// Resolves m_sId to an index in the text. Without an ID, a text reference or a loadable text, the
// index stays as it is.
void qCLocalSentence::_RefreshSentenceIndex()
{
    if (m_sId.GetLength() == 0 || m_oText.IsEmpty())
        return;
    // Declared at method scope so that a text loaded just for this lookup is held until the search
    // below is done.
    qCTResourcePtr<qCLocalText> pLoaded;
    qCLocalText const* pText = m_oText.GetResource();
    if (!pText)
    {
        // Reached only when the text is not already loaded; uses the request remembered from
        // registration.
        _qLoadResourceByType(m_oText, *qCTRegisterClass<qCLocalText>::MetaClass(), pLoaded, &m_oRequest, nullptr);
        pText = pLoaded.Get();
    }
    if (!pText)
        return;
    unsigned int const uIndex = pText->FindIndexFromId(m_sId);
    // An ID that is not found keeps the previous index rather than invalidating it.
    if (uIndex != c_uNoIndex && uIndex != m_uIndex)
        m_uIndex = uIndex;
}

// Unregisters a sentence that is still registered, so the text's signal keeps no callback to a
// destroyed object.
qCLocalSentence::~qCLocalSentence()
{
    if (m_oRegistered.m_b)
        OnGameUnregister();
}

void qCLocalSentence::OnGameRegister(qCRscRequest const& a_roRequest)
{
    m_oRegistered.m_b = true;
    // Stored before the refresh below, which may load with this request.
    m_oRequest = a_roRequest;
    if (!m_oText.IsEmpty())
        m_oText.Load(&a_roRequest);
    if (qCLocalText* const pText = m_oText.GetResource())
    {
        // The callback can only be attached to a loaded text; if loading gave none, the sentence
        // is registered without a callback and without a refreshed index.
        if (g_bCLocalSentenceTextReloadedCallbacks)
            pText->m_oEventSignal.Add(qCTCall1<qCRscEvent&>(this, &qCLocalSentence::_OnTextReloaded));
        _RefreshSentenceIndex();
    }
}

void qCLocalSentence::OnGameUnregister()
{
    // The callback is removed before Unload, while the text can still be reached through m_oText.
    // The ID and the index survive unregistering.
    if (qCLocalText* const pText = m_oText.GetResource(); pText && g_bCLocalSentenceTextReloadedCallbacks)
        pText->m_oEventSignal.Remove(qCTCall1<qCRscEvent&>(this, &qCLocalSentence::_OnTextReloaded));
    m_oText.Unload();
    m_oRequest = qCRscRequest::Default;
    m_oRegistered.m_b = false;
}

void qCLocalSentence::_OnTextReloaded(qCRscEvent& a_roEvent)
{
    qCLocalText const* const pText = m_oText.GetResource();
    if (a_roEvent.m_uKind != 3 || m_sId.GetLength() == 0 || !pText)
        return;
    // Unlike _RefreshSentenceIndex, this takes the result even when the ID is gone from the
    // reloaded text: the old index could now point at another sentence, so the getters show the
    // invalid placeholder instead.
    m_uIndex = pText->FindIndexFromId(m_sId);
    // Called after the index is updated, so the delegate reads the new sentence.
    if (m_oReloadDelegate.IsSet())
        m_oReloadDelegate(*this);
}

// An empty reference counts as valid, since no sentence was asked for. Otherwise the first failing
// check fills a_rsMessage and ends the method; on success the message is left untouched.
bool qCLocalSentence::GameCheck(qCTString<char>& a_rsMessage) const
{
    if (m_oText.IsEmpty())
        return true;
    // Loads through a separate reference, so checking does not alter this const sentence's own
    // m_oText.
    qCTResourceRef<qCLocalText> oCheck;
    oCheck = static_cast<qCResourceRef const&>(m_oText);
    oCheck.Load(&qCRscRequest::Default);
    qCLocalText const* const pText = oCheck.GetResource();
    if (!pText || pText->IsDefaultLoaded())
    {
        a_rsMessage = "Local text resource file '"_qs;
        a_rsMessage._AddStr(m_oText.m_sStreamId);
        a_rsMessage += "' loaded as default";
        return false;
    }
    if (m_sId.GetLength() == 0)
    {
        a_rsMessage = "Sentence ID is empty"_qs;
        return false;
    }
    // Must come before GetId below, which needs a real index.
    if (m_uIndex == c_uNoIndex)
    {
        a_rsMessage = "Sentence index is invalid"_qs;
        return false;
    }
    qCTStr<char> const& rsTextId = pText->GetId(m_uIndex);
    // The index and the ID are stored side by side and can drift apart when the text file changes;
    // this catches an index that now belongs to another ID.
    if (!rsTextId.Equals(m_sId))
    {
        a_rsMessage.Print("Sentence ID '%s' does not match with local text file sentence ID '%s' at index %u", m_sId.m_sz,
                          rsTextId.m_sz, m_uIndex);
        return false;
    }
    return true;
}

bool qCLocalSentence::Serialize(qISerializer& a_roSerializer, char const*)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving writes 2; loading replaces it with the stored version, which decides the steps below.
    unsigned int uVersion = 2;
    if (!a_roSerializer.Serialize(uVersion, "Version") || !static_cast<qCResourceRef&>(m_oText).Serialize(a_roSerializer, ""))
        return false;
    // A cooked save resolves the index from the ID just before writing it, so the stored index
    // matches the current text if the ID is found there.
    if (bSaving && a_roSerializer.m_bCooked)
        _RefreshSentenceIndex();
    if (!a_roSerializer.Serialize(m_uIndex, "Index"))
        return false;
    // Data of version 0 holds no ID, so reading one would consume the bytes that follow.
    if (uVersion >= 1 && !a_roSerializer.Serialize(m_sId, "Id"))
        return false;
    // IDs stored before version 2 may hold characters outside printable Latin; these are replaced
    // by '-' on loading.
    if (!bSaving && uVersion < 2)
        qSUnicode::FallbackNonLatinPrintable(m_sId, '-');
    return true;
}

// ----------------------------------------------------------------------- set

bool qCLocalSentencesSetItem::Serialize(qISerializer& a_roSerializer, char const*)
{
    unsigned int uVersion = 1;
    return a_roSerializer.Serialize(uVersion, "Version") && a_roSerializer.Serialize(m_uIndex, "Index")
        && a_roSerializer.Serialize(m_sId, "Id");
}

void qCLocalSentencesSet::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Local sentence"_qs);
}

bool qCLocalSentencesSet::Serialize(qISerializer& a_roSerializer, char const*)
{
    unsigned int uVersion = 1;
    if (!a_roSerializer.Serialize(uVersion, "Version") || !static_cast<qCResourceRef&>(m_oText).Serialize(a_roSerializer, "")
        || !qSTSerialize<qCTVector<qCLocalSentencesSetItem>>::Serialize(a_roSerializer, m_vItems, "Items"))
        return false;
    // Owner pointers are not stored, so they are rebuilt once the items are in place.
    if (!a_roSerializer.IsSaving())
        for (unsigned int u = 0; u < m_vItems.GetLength(); ++u)
            m_vItems[u].m_pOwner = this;
    return true;
}

// Resolves all items against one loaded text. Items without an ID, or with an ID that is not
// found, keep their stored index.
void qCLocalSentencesSet::OnGameRegister()
{
    if (m_oText.IsEmpty())
        return;
    m_oText.Load(&qCRscRequest::Default);
    qCLocalText const* const pText = m_oText.GetResource();
    if (!pText)
        return;
    for (unsigned int u = 0; u < m_vItems.GetLength(); ++u)
    {
        qCLocalSentencesSetItem& roItem = m_vItems[u];
        if (roItem.m_sId.GetLength() == 0)
            continue;
        unsigned int const uIndex = pText->FindIndexFromId(roItem.m_sId);
        if (uIndex != qCLocalSentence::c_uNoIndex && uIndex != roItem.m_uIndex)
            roItem.m_uIndex = uIndex;
    }
}

namespace
{
// Shared by the three getters below: it picks the placeholder when the text or the index is
// missing, and otherwise applies the given lookup.
template <class F>
qCTStr<char> const& _qSetLookUp(qCTResourceRef<qCLocalText> const& a_roText, qCLocalSentencesSetItem const& a_roItem,
                                F a_fLookUp)
{
    qCLocalText const* const pText = a_roText.GetResource();
    if (!pText)
        return c_sTextNotLoaded;
    return a_roItem.m_uIndex == qCLocalSentence::c_uNoIndex ? c_sIndexInvalid : a_fLookUp(*pText, a_roItem.m_uIndex);
}
} // namespace

// a_uItem is a position in m_vItems; the item there supplies the index into the text.
qCTStr<char> const& qCLocalSentencesSet::GetId(unsigned int a_uItem) const
{
    // The lambda must spell out its reference return type. A deduced one would return a copy, and
    // the helper would then hand back a reference to a temporary.
    return _qSetLookUp(m_oText, m_vItems[a_uItem], [](qCLocalText const& t, unsigned int i) -> qCTStr<char> const& { return t.GetId(i); });
}

qCTStr<char> const& qCLocalSentencesSet::GetRaw(unsigned int a_uItem) const
{
    return _qSetLookUp(m_oText, m_vItems[a_uItem], [](qCLocalText const& t, unsigned int i) -> qCTStr<char> const& { return t.GetRaw(i); });
}

qCTStr<char> const& qCLocalSentencesSet::GetSentence(unsigned int a_uItem) const
{
    return _qSetLookUp(m_oText, m_vItems[a_uItem],
                       [](qCLocalText const& t, unsigned int i) -> qCTStr<char> const& { return t.GetSentence(i); });
}

qCTStr<char> const& qCLocalSentencesSet::GetRandomSentence() const
{
    // An empty set would draw modulo zero.
    if (m_vItems.GetLength() == 0)
        return c_sIndexInvalid;
    // The argument is the last position, not the count: three items pass 2.
    return GetSentence(static_cast<unsigned int>(g_oLocalSentencesSetRandom.GetInt(static_cast<int>(m_vItems.GetLength() - 1))));
}

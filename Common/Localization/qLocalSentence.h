// References to sentences of a localized text table: one sentence (table and
// id, with its index resolved in the loaded table) and a set of sentences of
// one table with a random pick. Each holds its table only between game
// registration and unregistration.
#pragma once

#include "Common/Kernel/qRandom.h"
#include "Common/Localization/qLocalText.h"

class qCLocalSentence
{
    qDECLARE_CLASS(qCLocalSentence, qCNullClass, 875)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    typedef qCTCall1<qCLocalSentence&> tReloadDelegate;
    static constexpr unsigned int c_uNoIndex = 0xFFFFFFFFu;

    qCLocalSentence() = default;
    qCLocalSentence(qCLocalSentence const&) = default;    // shares the loaded table
    qCLocalSentence& operator=(qCLocalSentence const&) = default;
    // Destroyed while registered: leaves its text's signal first.
    ~qCLocalSentence();

    void Set(qCTResourceRef<qCLocalText> const& a_roRef, qCTStr<char> const& a_rsId);
    void Set(qCTStr<char> const& a_rsArchive, qCTStr<char> const& a_rsResource, qCTStr<char> const& a_rsId);
    void SetId(qCTStr<char> const& a_rsId) { m_sId = a_rsId; }
    qCTString<char> const& GetId() const { return m_sId; }
    unsigned int GetIndex() const { return m_uIndex; }
    qCTResourceRef<qCLocalText> const& GetText() const { return m_oText; }

    // "<local sentence text not loaded>" outside registration,
    // "<local sentence index invalid>" while the index is unknown.
    qCTStr<char> const& GetSentence() const;
    qCTStr<char> const& GetRaw() const;
    qCTStr<char> const& GetSentenceIfSet() const;          // "" when the index or the reference is unset
    void BuildShortName(qCTString<char>& a_rsOut) const;   // 20 code points, then "..."

    void OnGameRegister(qCRscRequest const& a_roRequest);
    void OnPostGameRegister() {}
    void OnGameUnregister();
    bool GameCheck(qCTString<char>& a_rsMessage) const;
    // u32 version 2, the table reference, the u32 index (resolved first in a
    // cooked save), then the id (from version 1).
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
    void SetReloadDelegate(tReloadDelegate const& a_roDelegate) { m_oReloadDelegate = a_roDelegate; }

    static void EnableTextReloadedCallbacks(bool a_bEnable);
    void _OnTextReloaded(qCRscEvent& a_roEvent);
    void _RefreshSentenceIndex();

private:
    qCTResourceRef<qCLocalText> m_oText;
    qCRscRequest m_oRequest = qCRscRequest::Default;
    unsigned int m_uIndex = c_uNoIndex;
    qCTString<char> m_sId;
    tReloadDelegate m_oReloadDelegate;

    // Set by this object's own registration only: a copy was never registered.
    struct qSRegisteredMark
    {
        bool m_b = false;
        qSRegisteredMark() = default;
        qSRegisteredMark(qSRegisteredMark const&) {}
        qSRegisteredMark& operator=(qSRegisteredMark const&) { return *this; }
    } m_oRegistered;
};

class qCLocalSentencesSet;

class qCLocalSentencesSetItem
{
    qDECLARE_CLASS(qCLocalSentencesSetItem, qCNullClass, 877)

    qCLocalSentencesSetItem() = default;
    explicit qCLocalSentencesSetItem(qCLocalSentencesSet* a_pOwner) : m_pOwner(a_pOwner) {}
    qCLocalSentencesSetItem(qCLocalSentencesSet* a_pOwner, unsigned int a_uIndex, qCTStr<char> const& a_rsId)
        : m_pOwner(a_pOwner), m_uIndex(a_uIndex), m_sId(a_rsId)
    {
    }
    // u32 version 1, the u32 index, the id.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCLocalSentencesSet* m_pOwner = nullptr;   // not stored; set again on loading
    unsigned int m_uIndex = qCLocalSentence::c_uNoIndex;
    qCTString<char> m_sId;
};

class qCLocalSentencesSet
{
    qDECLARE_CLASS(qCLocalSentencesSet, qCNullClass, 876)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCLocalSentencesSet() = default;
    qCLocalSentencesSet(qCLocalSentencesSet const&) = default;    // items copied as they are, owners included
    qCLocalSentencesSet& operator=(qCLocalSentencesSet const&) = default;

    // u32 version 1, the table reference, the items.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
    void OnGameRegister();
    void OnGameUnregister() { m_oText.Unload(); }

    unsigned int GetCount() const { return m_vItems.GetLength(); }
    qCTStr<char> const& GetId(unsigned int a_uItem) const;
    qCTStr<char> const& GetRaw(unsigned int a_uItem) const;
    qCTStr<char> const& GetSentence(unsigned int a_uItem) const;
    // A sentence drawn by the shared generator; "<local sentence index invalid>" for an empty set.
    qCTStr<char> const& GetRandomSentence() const;

    qCTResourceRef<qCLocalText> m_oText;
    qCTVector<qCLocalSentencesSetItem> m_vItems;
};

extern bool g_bCLocalSentenceTextReloadedCallbacks;
extern qCRandom g_oLocalSentencesSetRandom;   // seed 1 at start

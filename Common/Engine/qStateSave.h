// The stored states of a scene's state stores, the part of a game save that
// puts the logic of a scene back: one entry per multi-state store (its index)
// and one per mono-state store (a record per listed object). Entries and items
// are only ever added, except through _RemoveUnusedEntriesFromSave. Main thread only.
#pragma once

#include "Common/Engine/qGoPtr.h"
#include "Common/Serialization/qSerializable.h"

class qCGameReport;
class qCGameScene;
class qCMonoStateSaveEntry;
class qCMonoStateStoreGo;
class qCMultiStateStoreGo;
class qCStateSave;
class qIGoState;

class qCMultiStateSaveEntry : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCMultiStateSaveEntry, qISerializable, 112055925)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMultiStateSaveEntry();
    qCMultiStateSaveEntry(qCMultiStateSaveEntry const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // the base, the store, the saved index
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_oStore.GetTargetName(); }
    qCMultiStateStoreGo* GetStore() const;                      // not kept resolved
    void GameCheck(qCGameReport&) const {}
    bool GetContainsSceneReference() const { return false; }
    void SetParent(qCStateSave* a_pParent);

    qCTGoPtr<qCMultiStateStoreGo> m_oStore;                     // "scene:<store name>"
    unsigned int m_uSavedState = 0;
    qCStateSave* m_pParent = nullptr;                           // not owned, not stored
};

class qCMonoStateSaveEntryItem : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCMonoStateSaveEntryItem, qISerializable, 112486287)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMonoStateSaveEntryItem();
    qCMonoStateSaveEntryItem(qCMonoStateSaveEntryItem const&) = delete;
    ~qCMonoStateSaveEntryItem() override;

    bool Serialize(qISerializer& a_roSerializer) override;     // the base, the target, the record (null allowed)
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_oTarget.GetTargetName(); }
    // A state type of void keeps any old record; a record of another class is replaced.
    void SaveState();
    void LoadState() const;                                     // only a record of the target's very state class
    void SetParent(qCMonoStateSaveEntry* a_pParent);

    qCTGoPtr<qCGameObject> m_oTarget;                           // "<level short name>:<name>"
    qIGoState* m_pState = nullptr;                              // owned; null until first saved
    qCMonoStateSaveEntry* m_pParent = nullptr;                  // not owned, not stored
};

class qCMonoStateSaveEntry : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCMonoStateSaveEntry, qISerializable, 112484232)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMonoStateSaveEntry();
    qCMonoStateSaveEntry(qCMonoStateSaveEntry const&) = delete;
    ~qCMonoStateSaveEntry() override;

    bool Serialize(qISerializer& a_roSerializer) override;     // the base, the store, the items
    // "{0}: {1}/{2} entries saved": items with a record out of all items.
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    qCMonoStateStoreGo* GetStore() const;                       // not kept resolved
    void SaveState(qCTStr<char> const& a_rsLevel);              // a level short name, or empty for all
    void LoadState(qCTStr<char> const& a_rsLevel);
    void _RemoveUnusedEntriesFromSave(qCMonoStateStoreGo const& a_roStore, qCTStr<char> const& a_rsContext);
    void GameCheck(qCGameReport& a_roReport) const;
    bool GetContainsSceneReference() const;
    void SetParent(qCStateSave* a_pParent);
    void ClearItems();

    qCTGoPtr<qCMonoStateStoreGo> m_oStore;                      // "scene:<store name>"
    qCTVector<qCMonoStateSaveEntryItem*> m_vpItems;             // owned, in first-saved order
    qCStateSave* m_pParent = nullptr;                           // not owned, not stored
};

class qCStateSave : public qISerializable, public qIGoPtrOwner
{
    qDECLARE_CLASS(qCStateSave, qISerializable, 112052840)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);     // the label "Save state"
    unsigned int GetClassId() const override { return c_uClassId; }

    qCStateSave() = default;
    qCStateSave(qCStateSave const&) = delete;
    qCStateSave& operator=(qCStateSave const&) = delete;
    ~qCStateSave() override { Clear(); }

    void SetScene(qCGameScene* a_pScene) { m_pScene = a_pScene; }
    qCGameScene* GetScene() const { return m_pScene; }

    void SynchroEntriesWithScene();                             // an entry for each named store without one
    void SynchroValuesFromScene(qCTStr<char> const& a_rsLevel); // filter: a level short name, or all
    void ApplyToScene(qCTStr<char> const& a_rsLevel);
    void GameCheck(qCGameReport& a_roReport) const;
    bool GetContainsSceneReference() const;
    void Clear();                                               // multi entries, then mono entries
    // The base, then the multi-state and mono-state entry vectors.
    bool Serialize(qISerializer& a_roSerializer) override;

    // Pointers of entries resolve in the bound scene.
    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const& a_rsContext) const override;
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const override;
    void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const override;

    qCTVector<qCMultiStateSaveEntry*> m_vpMultiEntries;         // owned
    qCTVector<qCMonoStateSaveEntry*> m_vpMonoEntries;           // owned
    qCGameScene* m_pScene = nullptr;            // not owned, not stored
};

// State save: entries per store, items per saved object, saving and applying
// values, checks, stored form and the pointer-owner answers.
#include "Common/Engine/qStateSave.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Engine/qMonoStateStore.h"
#include "Common/Engine/qMultiStateStore.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qValueSerialization.h"

// Copies state between a scene's stores and a save object that can be serialized.
// SynchroEntriesWithScene gives each named store an entry, SynchroValuesFromScene fills the
// entries, and ApplyToScene writes them back. A multi entry keeps one state number, while a mono
// entry keeps one item per target object, each owning a state record of that object's state type.
// Stores and objects are held as named pointers resolved on use, so whatever is not loaded is
// passed over and its saved value stays. The save owns its entries, and mono entries own their
// items.
qIMPLEMENT_CLASS(qCMultiStateSaveEntry);
qIMPLEMENT_CLASS(qCMonoStateSaveEntryItem);
qIMPLEMENT_CLASS(qCMonoStateSaveEntry);
qIMPLEMENT_CLASS(qCStateSave);

namespace
{
// Destroys the elements and then empties the vector, so no destroyed pointer stays in it; used for
// teardown, before a read and after a failed one.
template <class T>
void StateSaveDestroyAll(qCTVector<T*>& a_rvp)
{
    for (unsigned int u = 0; u < a_rvp.GetLength(); ++u)
        qISerializer::_DestroyObject(a_rvp[u]);
    a_rvp.Clear();
}

// Saved as the generic vector; read through the owned-pointer reader, each
// read element given its parent whether or not the whole read succeeded.
template <class T, class P>
bool StateSaveSerializeOwned(qISerializer& a_roSerializer, qCTVector<T*>& a_rvp, P* a_pParent, char const* a_szName)
{
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<T*>>::Serialize(a_roSerializer, a_rvp, a_szName);
    // The old elements must go before the read, since the vector holds their only owning pointers.
    StateSaveDestroyAll(a_rvp);
    bool const bRead = qTLoadOwnedVector(a_roSerializer, a_rvp);
    for (unsigned int u = 0; u < a_rvp.GetLength(); ++u)
        a_rvp[u]->SetParent(a_pParent);
    // A partial read is thrown away, so failure leaves an empty vector, not half a list.
    if (!bRead)
        StateSaveDestroyAll(a_rvp);
    return bRead;
}

// Byte distance of a member from the start of a live sample object, as attribute registration
// needs it.
template <class T>
unsigned long StateSaveOffset(T const& a_roSample, void const* a_pMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}

// Tells whether an object has no state to save; a null type and class id 2 both count as none.
bool StateSaveIsVoid(qIMetaClass const* a_pType) { return !a_pType || a_pType->GetId() == 2; }

// An entry for each named store of the list that has none. An entry already
// bearing the store's name covers it too: namesake stores in two levels would
// otherwise add one more entry, resolving to the first of them, on every save.
template <class TStore, class TEntry>
void StateSaveAddEntries(qCTNodeList<TStore, 0> const& a_rlStores, qCTVector<TEntry*>& a_rvpEntries,
                         qCStateSave* a_pParent)
{
    // The qualified GetNext follows the links of this very list, whatever other list nodes the
    // store derives from.
    for (TStore* p = a_rlStores.GetFirst(); !a_rlStores.IsEnd(p); p = p->qCTNodeListNode<TStore, 0>::GetNext())
    {
        // Entries refer to stores by name, so a store without one could not be found again.
        if (!p->GetGoName().GetLength())
            continue;
        // The target name is the context and the store name: a store called Doors becomes
        // scene:Doors.
        qCTString<char> sName("scene:"_qs);
        sName._AddStr(p->GetGoName());
        bool bCovered = false;
        for (unsigned int u = 0; !bCovered && u < a_rvpEntries.GetLength(); ++u)
            bCovered = a_rvpEntries[u]->GetStore() == p || a_rvpEntries[u]->m_oStore.GetTargetName().Equals(sName);
        if (bCovered)
            continue;
        TEntry* const pEntry = qCTRegisterClass<TEntry>::ms_pMetaClass->template CreateObjectPtrT<TEntry>();
        pEntry->SetParent(a_pParent);
        a_rvpEntries.AddParam(pEntry);
        pEntry->m_oStore.SetTargetName(sName);
    }
}
} // namespace

// -------------------------------------------------------------- multi entry

void qCMultiStateSaveEntry::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Progress Entry"_qs); }

qCMultiStateSaveEntry::qCMultiStateSaveEntry()
    : m_oStore(this, static_cast<qCMultiStateStoreGo*>(nullptr), qSGoPtrContext::Default)
{
}

bool qCMultiStateSaveEntry::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && m_oStore.Serialize(a_roSerializer, "Store")
        && a_roSerializer.Serialize(m_uSavedState, "SavedState");
}

// Resolved anew on each call; null while the store cannot be found, which callers must check.
qCMultiStateStoreGo* qCMultiStateSaveEntry::GetStore() const
{
    return static_cast<qCMultiStateStoreGo*>(m_oStore.TestResolve());
}

// Moves both pointers together. Entries are built without a parent, so whoever creates or loads
// one must call this.
void qCMultiStateSaveEntry::SetParent(qCStateSave* a_pParent)
{
    m_pParent = a_pParent;
    m_pActualOwner = a_pParent;
}

// --------------------------------------------------------------------- item

qCMonoStateSaveEntryItem::qCMonoStateSaveEntryItem()
    : m_oTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Level)
{
}

// The item owns its record; the target is only referred to.
qCMonoStateSaveEntryItem::~qCMonoStateSaveEntryItem() { qISerializer::_DestroyObject(m_pState); }

bool qCMonoStateSaveEntryItem::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !m_oTarget.Serialize(a_roSerializer, "Target"))
        return false;
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(m_pState, "State");
    // The old record is destroyed and the pointer nulled before reading, so a failed read leaves
    // no stale pointer for the destructor to destroy again.
    qISerializer::_DestroyObject(m_pState);
    m_pState = nullptr;
    // Read into a local first: m_pState takes the record only once it is accepted. A null record
    // is valid and means nothing has been saved yet.
    qIGoState* pRead = nullptr;
    // A record of a class that is not a state is refused; a read one is ours even if a later field fails.
    if (!a_roSerializer.Serialize(pRead, "State"))
        return false;
    if (pRead && !a_roSerializer.AdoptTableObject(pRead))
        return false;
    m_pState = pRead;
    return true;
}

void qCMonoStateSaveEntryItem::SetParent(qCMonoStateSaveEntry* a_pParent)
{
    m_pParent = a_pParent;
    m_pActualOwner = a_pParent;
}

// Takes the target's current state into the record. When the target does not resolve or has no
// state type, it returns early and the earlier record survives, so saving with a level unloaded
// does not lose that level's data.
void qCMonoStateSaveEntryItem::SaveState()
{
    qCGameObject const* const pTarget = m_oTarget.TestResolve();
    if (!pTarget)
        return;
    qIMetaClass const* const pType = pTarget->GetGoStateType();
    if (StateSaveIsVoid(pType))
        return;
    // A record of exactly the right class is reused; any other is replaced, because SaveGoState is
    // to fill a record of the target's own type.
    if (!m_pState || m_pState->GetMetaClass() != pType)
    {
        qISerializer::_DestroyObject(m_pState);
        m_pState = nullptr;
        // The kind check is what makes the cast below valid, since the type comes from the object.
        if (pType->IsKindOf(*qCTRegisterClass<qIGoState>::MetaClass()))
            m_pState = static_cast<qIGoState*>(qISerializer::_CreateTableObject(pType));
        if (!m_pState)
            return;
    }
    pTarget->SaveGoState(*m_pState);
}

// Applies the record only if its class is exactly the target's current state type. A mismatch is
// passed over and the record is kept.
void qCMonoStateSaveEntryItem::LoadState() const
{
    qCGameObject* const pTarget = m_oTarget.TestResolve();
    if (pTarget && m_pState && m_pState->GetMetaClass() == pTarget->GetGoStateType())
        pTarget->LoadGoState(*m_pState);
}

// --------------------------------------------------------------- mono entry

void qCMonoStateSaveEntry::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Store entry"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_progressstore.png"_qs);
    // A default-built sample provides the address from which the member offset is measured.
    qCMonoStateSaveEntry const oSample;
    qTRegisterAttribute<qCTVector<qCMonoStateSaveEntryItem*>>(a_roMetaClass, 112487809, "m_vpItems"_qs,
                                                              StateSaveOffset(oSample, &oSample.m_vpItems));
}

qCMonoStateSaveEntry::qCMonoStateSaveEntry()
    : m_oStore(this, static_cast<qCMonoStateStoreGo*>(nullptr), qSGoPtrContext::Default)
{
}

qCMonoStateSaveEntry::~qCMonoStateSaveEntry() { ClearItems(); }

void qCMonoStateSaveEntry::ClearItems() { StateSaveDestroyAll(m_vpItems); }

bool qCMonoStateSaveEntry::Serialize(qISerializer& a_roSerializer)
{
    // Store comes before Items in the stored form, and the first failure ends the chain, so the
    // order has to stay as it is.
    return qISerializable::Serialize(a_roSerializer) && m_oStore.Serialize(a_roSerializer, "Store")
        && StateSaveSerializeOwned(a_roSerializer, m_vpItems, this, "Items");
}

void qCMonoStateSaveEntry::SetParent(qCStateSave* a_pParent)
{
    m_pParent = a_pParent;
    m_pActualOwner = a_pParent;
}

qCMonoStateStoreGo* qCMonoStateSaveEntry::GetStore() const
{
    return static_cast<qCMonoStateStoreGo*>(m_oStore.TestResolve());
}

// With three items of which two hold a record, the text reads scene:Doors: 2/3 entries saved.
void qCMonoStateSaveEntry::BuildShortName(qCTString<char>& a_rsOut) const
{
    unsigned int uWithRecord = 0;
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
        uWithRecord += m_vpItems[u]->m_pState ? 1u : 0u;
    a_rsOut.Clear();
    qStringBlindFormat(a_rsOut, "{0}: {1}/{2} entries saved", m_oStore.GetTargetName(), uWithRecord,
                       m_vpItems.GetLength());
}

// Saves the store's targets that belong to one level, or all of them when the level name is empty.
// Items are created on demand and none are removed here.
void qCMonoStateSaveEntry::SaveState(qCTStr<char> const& a_rsLevel)
{
    qCMonoStateStoreGo const* const pStore = GetStore();
    if (!pStore)
        return;
    bool const bAll = a_rsLevel.GetLength() == 0;
    // The restriction matters only when a level is named: a store restricted to L1 is skipped for
    // L2 but still saved when the name is empty.
    if (pStore->m_sRestrictToLevel.GetLength() && !bAll && !pStore->m_sRestrictToLevel.Equals(a_rsLevel))
        return;
    qCTVector<qCMonoStateStoreGoEntry*> const& rvpEntries = pStore->m_vpEntries;
    // Looks for one entry of this level before resolving every item, so a store with nothing there
    // costs little.
    bool bWork = bAll;
    for (unsigned int u = 0; !bWork && u < rvpEntries.GetLength(); ++u)
        bWork = rvpEntries[u]->m_pTarget.IsContextEqualTo(a_rsLevel);
    if (!bWork)
        return;
    // Items are matched by the object their target resolves to now.
    qCTVector<qCGameObject*> vpResolved;
    // Runs parallel to m_vpItems: index u in both means the same item, so the two must grow
    // together.
    vpResolved.SetLength(m_vpItems.GetLength(), false);
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
        vpResolved[u] = m_vpItems[u]->m_oTarget.TestResolve();
    for (unsigned int e = 0; e < rvpEntries.GetLength(); ++e)
    {
        qCMonoStateStoreGoEntry const& roEntry = *rvpEntries[e];
        if (!bAll && !roEntry.m_pTarget.IsContextEqualTo(a_rsLevel))
            continue;
        qCGameObject* const pObject = roEntry.GetTarget();
        // An entry that does not resolve now gets no item, and an item it already has keeps its
        // record.
        if (!pObject)
            continue;
        qCMonoStateSaveEntryItem* pItem = nullptr;
        // The first item resolving to this object wins, so two entries that name the same object
        // share one item.
        for (unsigned int u = 0; !pItem && u < m_vpItems.GetLength(); ++u)
            if (vpResolved[u] == pObject)
                pItem = m_vpItems[u];
        if (!pItem)
        {
            pItem = qCTRegisterClass<qCMonoStateSaveEntryItem>::ms_pMetaClass->CreateObjectPtrT<qCMonoStateSaveEntryItem>();
            pItem->SetParent(this);
            pItem->m_oTarget.SetTargetName(roEntry.m_pTarget.GetTargetName());
            m_vpItems.AddParam(pItem);
            // Keeps the parallel list in step and lets a later entry for the same object find this
            // new item.
            vpResolved.AddParam(pItem->m_oTarget.TestResolve());
        }
        pItem->SaveState();
    }
}

// Works from the saved items, not from the store: an item is applied even if the store no longer
// lists its target, and the store's level restriction is not consulted.
void qCMonoStateSaveEntry::LoadState(qCTStr<char> const& a_rsLevel)
{
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
    {
        qCMonoStateSaveEntryItem const& roItem = *m_vpItems[u];
        if (!a_rsLevel.GetLength() || roItem.m_oTarget.IsContextEqualTo(a_rsLevel))
            roItem.LoadState();
    }
}

// Drops items of one context that the store no longer lists. Items of other contexts count as used
// and stay.
void qCMonoStateSaveEntry::_RemoveUnusedEntriesFromSave(qCMonoStateStoreGo const& a_roStore,
                                                        qCTStr<char> const& a_rsContext)
{
    for (unsigned int u = 0; u < m_vpItems.GetLength();)
    {
        qCMonoStateSaveEntryItem* const pItem = m_vpItems[u];
        bool bUsed = !pItem->m_oTarget.IsContextEqualTo(a_rsContext);
        for (unsigned int e = 0; !bUsed && e < a_roStore.m_vpEntries.GetLength(); ++e)
        {
            qIGoPtr const& roTarget = a_roStore.m_vpEntries[e]->m_pTarget;
            // Compares the two pointers with each other and does not resolve either of them here.
            bUsed = roTarget.IsContextEqualTo(a_rsContext) && roTarget == pItem->m_oTarget;
        }
        if (bUsed)
        {
            ++u;
            continue;
        }
        // The index stays put after a removal because the slot now holds an item not yet looked
        // at: removing Y from X, Y, Z leaves Z at index 1. The item leaves the list before it is
        // destroyed.
        m_vpItems.Remove(u);
        qISerializer::_DestroyObject(pItem);
    }
}

bool qCMonoStateSaveEntry::GetContainsSceneReference() const
{
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
        if (m_vpItems[u]->m_oTarget.IsContextScene())
            return true;
    return false;
}

// Reports two things: an error, given once however many items refer to the scene, and an info line
// for each store target that resolves but has no item. The first needs only the items, so it comes
// before the store is resolved.
void qCMonoStateSaveEntry::GameCheck(qCGameReport& a_roReport) const
{
    qCTString<char> sText;
    if (GetContainsSceneReference())
    {
        qStringBlindFormat(sText, "Found scene references in {0}", m_oStore.GetTargetName());
        a_roReport.AddEntry(qSGameReportLevel::Error, sText, 0, static_cast<qIGameAtom const*>(nullptr));
    }
    qCMonoStateStoreGo const* const pStore = GetStore();
    if (!pStore)
        return;
    for (unsigned int e = 0; e < pStore->m_vpEntries.GetLength(); ++e)
    {
        qCMonoStateStoreGoEntry const& roEntry = *pStore->m_vpEntries[e];
        if (!roEntry.GetTarget())
            continue;
        bool bSaved = false;
        // Matches by pointer comparison, whereas SaveState matches by the object resolved.
        for (unsigned int u = 0; !bSaved && u < m_vpItems.GetLength(); ++u)
            bSaved = m_vpItems[u]->m_oTarget == roEntry.m_pTarget;
        if (bSaved)
            continue;
        // The text is shared by all messages, so it is emptied before each one.
        sText.Clear();
        qStringBlindFormat(sText, "Save misses entry for {0} of {1}", roEntry.m_pTarget.GetTargetName(),
                           m_oStore.GetTargetName());
        a_roReport.AddEntry(qSGameReportLevel::Info, sText, 0, static_cast<qIGameAtom const*>(nullptr));
    }
}

// --------------------------------------------------------------- state save

void qCStateSave::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Save state"_qs);
    // One sample serves both offsets; it has to live until both lists are registered.
    qCStateSave const oSample;
    qTRegisterAttribute<qCTVector<qCMultiStateSaveEntry*>>(a_roMetaClass, 112060662, "m_vpMultiEntries"_qs,
                                                           StateSaveOffset(oSample, &oSample.m_vpMultiEntries));
    qTRegisterAttribute<qCTVector<qCMonoStateSaveEntry*>>(a_roMetaClass, 112482929, "m_vpMonoEntries"_qs,
                                                          StateSaveOffset(oSample, &oSample.m_vpMonoEntries));
}

// Destroys the entries of both kinds and leaves the scene pointer as it is.
void qCStateSave::Clear()
{
    StateSaveDestroyAll(m_vpMultiEntries);
    StateSaveDestroyAll(m_vpMonoEntries);
}

// Multi entries precede mono entries in the stored form. Each list replaces what was held, and a
// failure in the first means the second is not read.
bool qCStateSave::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer)
        && StateSaveSerializeOwned(a_roSerializer, m_vpMultiEntries, this, "MultiEntries")
        && StateSaveSerializeOwned(a_roSerializer, m_vpMonoEntries, this, "MonoEntries");
}

// Only adds entries; those whose store has gone are kept with their values. Without a scene it
// does nothing.
void qCStateSave::SynchroEntriesWithScene()
{
    if (!m_pScene)
        return;
    StateSaveAddEntries(m_pScene->GetMultiStores(), m_vpMultiEntries, this);
    StateSaveAddEntries(m_pScene->GetMonoStores(), m_vpMonoEntries, this);
}

// Fills existing entries and creates none, so a new store is saved only after
// SynchroEntriesWithScene has run. The level name limits the mono entries alone; multi entries
// take their store's current state whatever the level.
void qCStateSave::SynchroValuesFromScene(qCTStr<char> const& a_rsLevel)
{
    for (unsigned int u = 0; u < m_vpMultiEntries.GetLength(); ++u)
        if (qCMultiStateStoreGo const* const pStore = m_vpMultiEntries[u]->GetStore())
            m_vpMultiEntries[u]->m_uSavedState = pStore->GetCurrentState();
    for (unsigned int u = 0; u < m_vpMonoEntries.GetLength(); ++u)
        m_vpMonoEntries[u]->SaveState(a_rsLevel);
}

void qCStateSave::ApplyToScene(qCTStr<char> const& a_rsLevel)
{
    // Multi stores are set first and for any level, then mono items follow for the level given. An
    // entry whose store does not resolve is passed over and keeps its value for a later call.
    for (unsigned int u = 0; u < m_vpMultiEntries.GetLength(); ++u)
        if (qCMultiStateStoreGo* const pStore = m_vpMultiEntries[u]->GetStore())
            pStore->SetCurrentState(m_vpMultiEntries[u]->m_uSavedState, true);
    for (unsigned int u = 0; u < m_vpMonoEntries.GetLength(); ++u)
        m_vpMonoEntries[u]->LoadState(a_rsLevel);
}

void qCStateSave::GameCheck(qCGameReport& a_roReport) const
{
    for (unsigned int u = 0; u < m_vpMultiEntries.GetLength(); ++u)
        m_vpMultiEntries[u]->GameCheck(a_roReport);
    for (unsigned int u = 0; u < m_vpMonoEntries.GetLength(); ++u)
        m_vpMonoEntries[u]->GameCheck(a_roReport);
}

// Looks at mono items only. Multi entries are not asked, and an entry's own reference to its store
// does not count.
bool qCStateSave::GetContainsSceneReference() const
{
    for (unsigned int u = 0; u < m_vpMonoEntries.GetLength(); ++u)
        if (m_vpMonoEntries[u]->GetContainsSceneReference())
            return true;
    return false;
}

qCTBuffer<qCGameObject*> const& qCStateSave::GetSelectableGoList(qCTStr<char> const& a_rsContext) const
{
    // The result is a reference, so without a scene it has to name a lasting object: the shared
    // empty buffer.
    if (!m_pScene)
        return qCGameObject::c_vpEmptyGameObjectBuffer;
    if (a_rsContext.Equals(ContextScene))
        return m_pScene->GetGameObjectsForGoPtr();
    return m_pScene->GetOtherCtxGameObjects(a_rsContext);
}

// Splits contexts the same way as GetSelectableGoList: the scene context goes to the scene's own
// lookup, any other name to the lookup for that context. Null without a scene.
qCGameObject* qCStateSave::ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const
{
    if (!m_pScene)
        return nullptr;
    if (a_rsContext.Equals(ContextScene))
        return m_pScene->_ResolveSceneGo(a_rsName);
    return m_pScene->_ResolveOtherCtxGo(a_rsContext, a_rsName);
}

void qCStateSave::GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const
{
    // Without a scene the lister is not called at all and so receives no contexts.
    if (m_pScene)
        m_pScene->_GetAvaliableContexts(a_roLister);
}

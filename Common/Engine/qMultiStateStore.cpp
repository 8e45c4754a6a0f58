// Multi state stores, apply objects, their targets and snapshots.
#include "Common/Engine/qMultiStateStore.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qValueSerialization.h"

// Lets one store hold a state index and spread it to apply objects, each with its own list of
// targets and one snapshot per state. An apply object finds its store in GameStart, links itself
// into the store's list and loads the current state; later changes reach it through that list. The
// link has two sides, the list node and m_pRegisteredStore, and either object's destructor undoes
// both. To load a state, the apply object resolves its targets and hands them to the snapshot with
// that index.
qIMPLEMENT_CLASS(qCMultiStateStoreGo);
qIMPLEMENT_CLASS(qCStateApplyTarget);
qIMPLEMENT_CLASS(qCStateApplyState);
qIMPLEMENT_CLASS(qCMultiStateApplyGo);

namespace
{
// These name the list-node bases, so that GetOwner, GetNext and IsLinked can be called on exactly
// that base.
typedef qCTNodeListNode<qCMultiStateStoreGo, 0> tMultiStoreNode;
typedef qCTNodeListNode<qCMultiStateApplyGo, 0> tMultiApplyNode;

template <class T>
void MultiStateDestroyAll(qCTVector<T*>& a_rvp)
{
    // The test comes before the decrement, so length 2 visits 1 and then 0, and an empty vector
    // visits nothing although the index is unsigned.
    for (unsigned int u = a_rvp.GetLength(); u-- > 0;)
        qISerializer::_DestroyObject(a_rvp[u]);
    a_rvp.Clear();
}
} // namespace

// ------------------------------------------------------------------- store

void qCMultiStateStoreGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Multi State Store"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_progressstore.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    qCMultiStateStoreGo const oSample;
    char const* const pBase = reinterpret_cast<char const*>(&oSample);
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 112063178, "m_sStateName0"_qs,
                                         static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_sStateName0) - pBase));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 112063179, "m_sStateName1"_qs,
                                         static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_sStateName1) - pBase));
}

// Two names for two states: index 0 and index 1, the same count that SynchronizeStatesWithStore
// brings the snapshots to.
qCMultiStateStoreGo::qCMultiStateStoreGo() : m_sStateName0("Off"_qs), m_sStateName1("On"_qs) {}

qCMultiStateStoreGo::~qCMultiStateStoreGo()
{
    // Each apply object still points back here. Clearing that pointer keeps its later
    // UnregisterStore from calling into a destroyed store.
    while (!m_lApplies.IsEmpty())
        m_lApplies.RemoveFirst()->m_pRegisteredStore = nullptr;
    if (tMultiStoreNode::List* const pList = tMultiStoreNode::GetOwner())
        pList->Remove(*this);
}

bool qCMultiStateStoreGo::Serialize(qISerializer& a_roSerializer)
{
    // The order of the fields is the stored format. The current state is not among them.
    return qIImmaterialGo::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sStateName0, "StateName0")
        && a_roSerializer.Serialize(m_sStateName1, "StateName1");
}

void qCMultiStateStoreGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    if (m_pScene)
        m_pScene->RegisterStore(*this);
}

void qCMultiStateStoreGo::OnGameUnregister()
{
    qIImmaterialGo::OnGameUnregister();
    if (m_pScene)
        m_pScene->UnregisterStore(*this);
}

// The node must be in no list at this point; RegisterStore sees to that before it calls.
void qCMultiStateStoreGo::Register(qCMultiStateApplyGo& a_roApply) { m_lApplies.AddFirst(a_roApply); }

void qCMultiStateStoreGo::Unregister(qCMultiStateApplyGo& a_roApply)
{
    // An apply object that is in no list, or in another store's, is left alone, so an unmatched
    // call does no harm to either list.
    if (a_roApply.tMultiApplyNode::GetOwner() == &m_lApplies)
        m_lApplies.Remove(a_roApply);
}

void qCMultiStateStoreGo::LoadState(unsigned int a_uIndex)
{
    // The next link is read after the load, so loading a state must not take p out of this list.
    for (qCMultiStateApplyGo* p = m_lApplies.GetFirst(); !m_lApplies.IsEnd(p); p = p->tMultiApplyNode::GetNext())
        p->LoadStateByIndex(a_uIndex);
}

void qCMultiStateStoreGo::SetCurrentState(unsigned int a_uIndex, bool a_bApply)
{
    // The index is kept without a range test; each apply object ignores an index it has no
    // snapshot for. With a_bApply false nothing is loaded now, but an apply object that starts
    // later still picks the state up.
    m_uCurrentState = a_uIndex;
    if (a_bApply)
        LoadState(a_uIndex);
}

// ------------------------------------------------------------------ target

void qCStateApplyTarget::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Multi State Apply Target"_qs);
    _qRegisterAccessorProperty<qCStateApplyTarget>(a_roMetaClass, 112031190, "UiGetObject/UiSetObject"_qs,
                                                   &qCStateApplyTarget::UiGetObject, &qCStateApplyTarget::UiSetObject);
}

// The target names itself as the pointer's owner and passes the owner's questions on to its apply
// object.
qCStateApplyTarget::qCStateApplyTarget() : m_oTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default) {}

bool qCStateApplyTarget::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && m_oTarget.Serialize(a_roSerializer, "Target");
}

qCTBuffer<qCGameObject*> const& qCStateApplyTarget::GetSelectableGoList(qCTStr<char> const& a_rsContext) const
{
    // Without an apply object the three owner methods still answer: an empty list here, null from
    // ResolveGo, and no contexts.
    return m_pOwner ? m_pOwner->GetSelectableGoList(a_rsContext) : qCGameObject::c_vpEmptyGameObjectBuffer;
}

qCGameObject* qCStateApplyTarget::ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const
{
    return m_pOwner ? m_pOwner->ResolveGo(a_rsName, a_rsContext) : nullptr;
}

void qCStateApplyTarget::GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const
{
    if (m_pOwner)
        m_pOwner->GetAvaliableContexts(a_roLister);
}

// ------------------------------------------------------------------- state

void qCStateApplyState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("State"_qs);
    qCStateApplyState const oSample;
    qTRegisterAttribute<qCGoStateBuffer>(a_roMetaClass, 112030007, "m_oState"_qs,
                                         static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_oState)
                                                                    - reinterpret_cast<char const*>(&oSample)));
}

bool qCStateApplyState::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oState, "State");
}

// ------------------------------------------------------------------- apply

void qCMultiStateApplyGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Multi State Apply"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_progressapply.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
}

qCMultiStateApplyGo::qCMultiStateApplyGo()
    : m_oStore(this, static_cast<qCMultiStateStoreGo*>(nullptr), qSGoPtrContext::Default)
{
}

qCMultiStateApplyGo::~qCMultiStateApplyGo()
{
    // Leaves the store's list while the node still exists; otherwise the store would walk into a
    // destroyed object.
    UnregisterStore();
    Clear();
}

bool qCMultiStateApplyGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qIImmaterialGo::Serialize(a_roSerializer) || !m_oStore.Serialize(a_roSerializer, "Store"))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCStateApplyTarget*>>::Serialize(a_roSerializer, m_vpTargets, "Targets")
            && qSTSerialize<qCTVector<qCStateApplyState*>>::Serialize(a_roSerializer, m_vpStates, "States");
    // Loading replaces what is there, and both vectors own their objects, so those are destroyed
    // first.
    Clear();
    // The states are read only if the targets were. Owners are set even after a failure, and then
    // both lists are dropped together, so targets never remain without their states.
    bool const bRead = qTLoadOwnedVector(a_roSerializer, m_vpTargets) && qTLoadOwnedVector(a_roSerializer, m_vpStates);
    for (unsigned int u = 0; u < m_vpTargets.GetLength(); ++u)
        m_vpTargets[u]->m_pOwner = this;
    for (unsigned int u = 0; u < m_vpStates.GetLength(); ++u)
        m_vpStates[u]->m_pOwner = this;
    if (!bRead)
        Clear();
    return bRead;
}

void qCMultiStateApplyGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    // Only an unnamed object borrows the name of its store's pointer; a named one adds nothing
    // here.
    if (!GetGoName().GetLength())
        a_rsOut._AddStr(m_oStore.GetTargetName());
}

void qCMultiStateApplyGo::GameStart()
{
    qIImmaterialGo::GameStart();
    RegisterStore();
    // SetCurrentState reaches only objects already in the list, so one that starts later has to
    // fetch the state itself.
    if (m_pRegisteredStore)
        LoadStateByIndex(m_pRegisteredStore->GetCurrentState());
}

void qCMultiStateApplyGo::OnGameUnregister()
{
    qIImmaterialGo::OnGameUnregister();
    UnregisterStore();
}

void qCMultiStateApplyGo::RegisterStore()
{
    if (m_oStore.IsEmpty())
        return;
    // If the store does not resolve, an existing registration is left as it is.
    qCMultiStateStoreGo* const pStore = static_cast<qCMultiStateStoreGo*>(m_oStore.TestResolve());
    if (!pStore)
        return;
    // Nothing unregisters between two starts of a scene: the list is intrusive.
    if (m_pRegisteredStore == pStore && tMultiApplyNode::IsLinked())
        return;
    // A node can be in one list at a time, so a changed store pointer means leaving the old store
    // before joining the new one.
    UnregisterStore();
    m_pRegisteredStore = pStore;
    pStore->Register(*this);
}

void qCMultiStateApplyGo::UnregisterStore()
{
    // Makes repeated calls harmless: unregistering from the game and then being destroyed passes
    // through here twice.
    if (!m_pRegisteredStore)
        return;
    m_pRegisteredStore->Unregister(*this);
    m_pRegisteredStore = nullptr;
}

void qCMultiStateApplyGo::FillPointers(qCTVector<qCGameObject*>& a_rvpObjects) const
{
    a_rvpObjects.SetLength(m_vpTargets.GetLength(), false);
    // Slot u always belongs to target u. A target that yields no object keeps its slot, so the
    // later ones do not move up.
    for (unsigned int u = 0; u < m_vpTargets.GetLength(); ++u)
        a_rvpObjects[u] = m_vpTargets[u]->GetGo();
}

void qCMultiStateApplyGo::LoadStateByIndex(unsigned int a_uIndex)
{
    // With two snapshots, indices 0 and 1 load and index 2 does nothing; without snapshots every
    // index is ignored.
    if (a_uIndex >= m_vpStates.GetLength())
        return;
    qCTVector<qCGameObject*> vpObjects;
    FillPointers(vpObjects);
    m_vpStates[a_uIndex]->Load(vpObjects);
}

void qCMultiStateApplyGo::SynchronizeStatesWithStore()
{
    if (!m_oStore.TestResolve())
        return;
    // Brings the count to exactly two while keeping the first ones: three snapshots lose index 2,
    // one gains a second, none gains two. Surplus ones are destroyed while the slot still holds
    // their pointer.
    while (m_vpStates.GetLength() > 2)
    {
        qISerializer::_DestroyObject(m_vpStates[m_vpStates.GetLength() - 1]);
        m_vpStates.Remove(m_vpStates.GetLength() - 1);
    }
    while (m_vpStates.GetLength() < 2)
    {
        qCStateApplyState* const pState =
            qCTRegisterClass<qCStateApplyState>::ms_pMetaClass->CreateObjectPtrT<qCStateApplyState>();
        pState->m_pOwner = this;
        m_vpStates.AddParam(pState);
    }
    qCTVector<qCGameObject*> vpObjects;
    FillPointers(vpObjects);
    // Kept snapshots are synchronized as well as new ones, so all of them follow the present
    // target list.
    for (unsigned int u = 0; u < m_vpStates.GetLength(); ++u)
        m_vpStates[u]->Synchronize(vpObjects);
}

void qCMultiStateApplyGo::Clear()
{
    MultiStateDestroyAll(m_vpStates);
    MultiStateDestroyAll(m_vpTargets);
}

// Does not test whether the object is already a target. The vector owns the result, so the
// reference ends with Clear or a load. Snapshots are not touched here; SynchronizeStatesWithStore
// hands them the longer object list.
qCStateApplyTarget& qCMultiStateApplyGo::AddTarget(qCGameObject const& a_roObject)
{
    qCStateApplyTarget* const pTarget =
        qCTRegisterClass<qCStateApplyTarget>::ms_pMetaClass->CreateObjectPtrT<qCStateApplyTarget>();
    pTarget->m_pOwner = this;
    pTarget->m_oTarget.SetTargetName(a_roObject, qSGoPtrContext::Scene);
    m_vpTargets.AddParam(pTarget);
    return *pTarget;
}

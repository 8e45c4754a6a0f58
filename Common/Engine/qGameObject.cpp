// Game objects: registrations, the game cycle fanned out to components, the
// synchronization parent, the stored form across minors, checks, debug
// drawing and the script methods.
#include "Common/Engine/qGameObject.h"

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Engine/qMonoStateStore.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameVar.h"
#include "Common/Kernel/qUiEditorControl.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qTypedPtr.h"
#include "Common/Serialization/qSerializer.h"

// Gives game objects their shared behaviour: a list of components, some owned and some merely
// attached, to which registration, start, stop, update and drawing are passed on. An object
// registers first, which hands its game and scene to the components and links those to be updated.
// It may then follow a synchronization parent of its own class, with member components paired by
// their offset inside the object. Unregistering undoes this, parent link first and update list
// last. Contexts, names and script moves go through the scene and level, so code using them tests
// those pointers before use.
qIMPLEMENT_CLASS(qIGameObject);
qIMPLEMENT_CLASS(qCGameObject);
qIMPLEMENT_CLASS(qIImmaterialGo);
// Levels list their objects in this vector type.
qIMPLEMENT_COLLECTION(qCTVector<qCGameObject*, qCBasicAllocator, 0>);

// Returned by reference from GetSelectableGoList when the object has no scene or level, so it has
// to outlive the call.
qCTBuffer<qCGameObject*> const qCGameObject::c_vpEmptyGameObjectBuffer;

qIMetaClass* _qGetGameObjectMetaClass() { return qCTRegisterClass<qCGameObject>::ms_pMetaClass; }


// ------------------------------------------------------------ qIGameObject

void qIGameObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game object"_qs);
    qRefuseReflectedConstruction(a_roMetaClass);
}

bool qIGameObject::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // A file written when the atom stood directly at this place in the chain has no row for the
    // composite; the composite is announced as a class inserted between, at version 1.0.
    if (a_roInfo.m_rsLoadedName.Equals(qIGameAtom::ClassName())
        && a_roInfo.m_rsCurrentName.Equals(qIGameComposite::ClassName()))
        return a_roInfo.HandleNewIntermediateClass(qIGameAtom::ClassName(), qIGameComposite::ClassName(), 1, 0);
    return qIGameComposite::OnLoadingChangedClassHierarchy(a_roInfo);
}

// ------------------------------------------------------------ qCGameObject

void qCGameObject::SetGoName(qCTStr<char> const& a_rsName)
{
    m_sName = a_rsName;
    // The scene finds objects by name through an index, which would go on answering with the old
    // name. Outside a scene there is no index to reset.
    if (m_pScene)
        m_pScene->_InvalidateNameIndex();
}

void qCGameObject::ClearGoName()
{
    m_sName.Clear();
    if (m_pScene)
        m_pScene->_InvalidateNameIndex();
}

// A target's position from a script argument: a vector, or a game object's position.
bool qCGameObject::FindScriptPosFromParameter(qCTypedPtr const& a_roTarget, qCVec3& a_rvOut)
{
    if (!a_roTarget.m_pObject || !a_roTarget.m_pMetaClass)
        return false;
    // Vectors have to match the exact meta-class, while a game object may be of a derived class.
    // On a false return a_rvOut is left as it was, so callers must test the result before reading
    // it.
    if (a_roTarget.m_pMetaClass == qCTRegisterClass<qCVec3>::ms_pMetaClass)
    {
        a_rvOut = *static_cast<qCVec3 const*>(a_roTarget.m_pObject);
        return true;
    }
    if (a_roTarget.m_pMetaClass->IsKindOf(*qCTRegisterClass<qCGameObject>::ms_pMetaClass))
    {
        // The cast starts from an untyped pointer and adjusts nothing, so m_pObject must already
        // be the address of the qCGameObject part.
        a_rvOut = static_cast<qCGameObject const*>(a_roTarget.m_pObject)->GetPos();
        return true;
    }
    return false;
}

bool qCGameObject::FindScriptPosRotFromParameter(qCTypedPtr const& a_roTarget, qCVec3& a_rvPos, qCQuaternion& a_rqRot)
{
    if (!a_roTarget.m_pObject || !a_roTarget.m_pMetaClass)
        return false;
    if (a_roTarget.m_pMetaClass == qCTRegisterClass<qCVec3>::ms_pMetaClass)
    {
        a_rvPos = *static_cast<qCVec3 const*>(a_roTarget.m_pObject);
        // A bare vector carries no rotation, so the caller gets the identity; both outputs stay
        // untouched when the method returns false.
        a_rqRot = qCQuaternion::Identity;
        return true;
    }
    if (a_roTarget.m_pMetaClass->IsKindOf(*qCTRegisterClass<qCGameObject>::ms_pMetaClass))
    {
        qCGameObject const& ro = *static_cast<qCGameObject const*>(a_roTarget.m_pObject);
        a_rvPos = ro.GetPos();
        a_rqRot = ro.GetRot();
        return true;
    }
    return false;
}

void qCGameObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The minor must equal the 11 that Serialize uses while saving. A new stored field needs both
    // numbers raised together, with its own test on the loaded minor.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 11));
    a_roMetaClass.SetLabel("Game object"_qs);
    a_roMetaClass.SetIcon(qIcons::Actor);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagAbstract, true);
    // With both functions null, reflection has no way to make or copy a plain qCGameObject.
    a_roMetaClass.m_pfDefaultConstruct = nullptr;
    a_roMetaClass.m_pfCopyConstruct = nullptr;
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_GetGoName, 1273886, "Sc_GetGoName"_qs).SetLabel("Get object name"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_GetPos, 42559152, "GetPos"_qs).SetLabel("Get object position"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_GetDistanceTo, 22442414, "Sc_GetDistanceTo"_qs, "Target"_qs)
        .SetHelp("Get distance between this game object and Target"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_GetProximity, 22442413, "Sc_GetProximity"_qs, "Target"_qs,
                     "Distance"_qs)
        .SetHelp("Get whether this game object is within Distance from Target"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_LookTowards, 43612168, "Sc_LookTowards"_qs, "Target"_qs)
        .SetHelp("Orient this game object so that it looks towards Target"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_MoveTowards, 43612169, "Sc_MoveTowards"_qs, "Target"_qs,
                     "Speed"_qs)
        .SetHelp("Move this game object towards Target at Speed"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_ForcePosition, 52164311, "Sc_ForcePosition"_qs, "Target"_qs)
        .SetHelp("Teleport instantly this game object at Target"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_TranslatePosition, 43612956, "Sc_TranslatePosition"_qs,
                     "Direction"_qs, "Speed"_qs)
        .SetHelp("Translate this game object in the given direction at given speed"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_SetOrientation, 43613592, "Sc_SetOrientation"_qs,
                     "Direction vector"_qs)
        .SetHelp("Orient this game object in the specified direction"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameObject::Sc_GetLevel, 43626549, "Sc_GetLevel"_qs)
        .SetHelp("Get the level where the game object is registered"_qs);
}

qCTypedPtr qCGameObject::Sc_GetLevel() const
{
    // An object outside a level yields an empty typed pointer; otherwise the level travels with
    // its runtime meta-class, so a script sees the real type.
    return m_pLevel ? qCTypedPtr(m_pLevel, m_pLevel->GetMetaClass()) : qCTypedPtr();
}

// The parent pointer starts with no target, typed as a plain game object; OnGameRegister and
// Serialize later narrow it to the real class, which is not yet known while this constructor runs.
qCGameObject::qCGameObject() : m_oSyncParent(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default) {}

qCGameObject::~qCGameObject()
{
    // Only components handed over through AddOwnedComponent are destroyed here. Those attached
    // with AddExistingComponent alone belong to whoever created them.
    for (unsigned int u = 0; u < m_vpOwnedComponents.GetLength(); ++u)
        _DestroyOwnedComponent(*m_vpOwnedComponents[u]);
    m_vpOwnedComponents.Clear();
}

void qCGameObject::BuildShortName(qCTString<char>& a_rsOut) const
{
    // An unnamed object is shown by its class label, so the text is empty only when there is
    // neither name nor label.
    if (m_sName.GetLength())
        a_rsOut._AddStr(m_sName);
    else if (qIMetaClass const* const pClass = GetMetaClass())
        a_rsOut._AddStr(pClass->GetLabel());
}

void qCGameObject::BuildLevelName(qCTString<char>& a_rsOut) const
{
    // The colon follows only when the streamer supplied a level name, which makes the result a
    // ready prefix for an object name, as in "Level:".
    if (m_pScene && m_pLevel && m_pScene->GetStreamer().TryGetNameFromLevel(*m_pLevel, a_rsOut))
        a_rsOut._AddChar(':');
}

bool qCGameObject::GetVisibleInEditionVisible() const
{
    return !GetMetaClass()->IsKindOf(*qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass);
}

qCGameFlagsMgr* qCGameObject::GetFlagsMgr() { return qCGameFlagsMgr::Get(); }

// The void type stands for "no save class"; GameCheck compares against it to warn about objects
// that are registered for save without one.
qIMetaClass const* qCGameObject::GetGoStateType() const { return qTGetNativeMetaClass<void>(); }

qIGoStateStore* qCGameObject::TryGetStateStore() const
{
    if (!m_pScene)
        return nullptr;
    qCTNodeList<qCMonoStateStoreGo, 0> const& rlStores = m_pScene->GetMonoStores();
    // A linear walk that asks each store in turn and returns the first one holding this object, so
    // the cost grows with the number of stores in the scene.
    for (qCMonoStateStoreGo* p = rlStores.GetFirst(); !rlStores.IsEnd(p); p = p->qCTNodeListNode<qCMonoStateStoreGo, 0>::GetNext())
        if (p->ContainsGo(*this))
            return p;
    return nullptr;
}

// ------------------------------------------------------------- components

qCGoComponent* qCGameObject::TryFindFirstComponentOfClass(unsigned int a_uClassId, qCTStr<char> const& a_rsName) const
{
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
    {
        qCGoComponent* const p = m_vpComponents[u];
        // The class id must match exactly, so a component of a derived class is not found. An
        // empty name matches any component of the class, and the first in list order wins.
        if (p->GetClassId() == a_uClassId && (!a_rsName.GetLength() || p->m_sName.Equals(a_rsName)))
            return p;
    }
    return nullptr;
}

// Attaches a component without taking ownership: it must stay alive until it is removed or the
// object is done with it.
void qCGameObject::AddExistingComponent(qCGoComponent& a_roComponent, qCTStr<char> const& a_rsName)
{
    a_roComponent.m_sName = a_rsName;
    a_roComponent.m_pOwner = this;
    _AppendComponent(a_roComponent);
    // On an unregistered object this is enough, since OnGameRegister later walks the list and does
    // the remaining steps for each component.
    if (!IsGameRegistered())
        return;
    a_roComponent.m_pGame = m_pGame;
    a_roComponent.m_pScene = m_pScene;
    // Linking at the head means a component added during GameUpdate is not visited in that pass,
    // because the walk only moves forward from where it stands.
    if (a_roComponent.IsGameUpdatable())
        m_oUpdatableComponents.AddFirst(a_roComponent);
    a_roComponent.OnGameRegister();
}

void qCGameObject::_AppendComponent(qCGoComponent& a_roComponent)
{
    // The first component needs no heap block: the buffer is pointed at the member
    // m_pFirstComponent with length 1 and its capacity left at 0. While that holds, the buffer
    // must not grow or free its data by itself, which is why adding and removing both test for
    // this address first.
    if (m_vpComponents.GetLength() == 0 && m_vpComponents.GetCapacity() == 0)
    {
        m_pFirstComponent = &a_roComponent;
        m_vpComponents.m_ptData = &m_pFirstComponent;
        m_vpComponents.m_uLength = 1;
        return;
    }
    if (m_vpComponents.m_ptData == &m_pFirstComponent)
    {
        // The second one: the list moves to a block of its own.
        m_vpComponents.m_ptData = nullptr;
        m_vpComponents.m_uLength = 0;
        // The buffer is emptied by hand before this call so that it does not take the member's
        // address for a block of its own. With A stored inline and B added, the new block holds A,
        // B and m_pFirstComponent goes back to null.
        m_vpComponents.SetLength(2, false);
        m_vpComponents[0] = m_pFirstComponent;
        m_vpComponents[1] = &a_roComponent;
        m_pFirstComponent = nullptr;
        return;
    }
    // Reached once the list has had a heap block, including one that still has capacity after its
    // entries were removed.
    m_vpComponents.AddParam(&a_roComponent);
}

void qCGameObject::_RemoveFromComponents(qCGoComponent& a_roComponent)
{
    // A list in its own block can use the ordinary removal, even when one entry remains; it does
    // not move back to the inline slot.
    if (m_vpComponents.m_ptData != &m_pFirstComponent)
    {
        m_vpComponents.FindAndRemove(&a_roComponent);
        return;
    }
    if (m_pFirstComponent != &a_roComponent)
        return;
    // Detaches the buffer from the member and restores length 0 with capacity 0, the state in
    // which _AppendComponent uses the inline slot again.
    m_vpComponents.m_ptData = nullptr;
    m_vpComponents.m_uLength = 0;
    m_pFirstComponent = nullptr;
}

void qCGameObject::_DestroyOwnedComponent(qCGoComponent& a_roComponent)
{
    // Made through its meta-class (as a loader makes it): destroyed the same way.
    a_roComponent.GetMetaClass()->DestroyObject(dynamic_cast<void*>(&a_roComponent));
}

void qCGameObject::AddOwnedComponent(qCGoComponent& a_roComponent, qCTStr<char> const& a_rsName)
{
    // Being on both lists is what ownership means here: m_vpComponents drives the calls,
    // m_vpOwnedComponents decides who gets destroyed.
    m_vpOwnedComponents.AddParam(&a_roComponent);
    AddExistingComponent(a_roComponent, a_rsName);
}

namespace
{
// Unlinks by the node's own mark: the component's answer may have changed since.
void UnlinkUpdatableComponent(qCTTinyNodeList<qCGoComponent, 0>& a_roList, qCGoComponent& a_roComponent,
                               qCGoComponent*& a_rpNextUpdated)
{
    qCTinyNodeBase& roNode = qCTTinyNodeList<qCGoComponent, 0>::_Node(a_roComponent);
    // A component that was never updatable, or was already taken out, is left alone, so calling
    // this twice does no harm.
    if (!roNode.IsLinked())
        return;
    // Moves GameUpdate's cursor on before the link is lost. With A, B, C in the list and A
    // removing B during its update, the cursor goes from B to C; otherwise the walk would continue
    // from a node no longer in the list.
    if (a_rpNextUpdated == &a_roComponent)
        a_rpNextUpdated = qCTTinyNodeList<qCGoComponent, 0>::GetNext(a_roComponent);
    a_roList.Remove(a_roComponent);
    // Restores the unlinked mark that the IsLinked test above depends on.
    roNode.m_pNext = qCTinyNodeBase::_Unlinked();
}
} // namespace

void qCGameObject::RemoveComponent(qCGoComponent& a_roComponent)
{
    // A component that is not registered is in no update list and has had no OnGameRegister to
    // balance, so it skips straight to the lists.
    if (a_roComponent.IsGameRegistered())
    {
        a_roComponent.OnGameUnregister();
        UnlinkUpdatableComponent(m_oUpdatableComponents, a_roComponent, m_pNextUpdated);
    }
    _RemoveFromComponents(a_roComponent);
    // The removal's result tells whether the object owned the component. If it did, the component
    // is destroyed here and the caller's reference is dead on return; if not, it lives on with its
    // holder.
    if (m_vpOwnedComponents.FindAndRemove(&a_roComponent))
        _DestroyOwnedComponent(a_roComponent);
}

bool qCGameObject::SerializeOwnedComponent(qISerializer& a_roSerializer, qCGoComponent*& a_rpComponent,
                                           qCTStr<char> const& a_rsName)
{
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(a_rpComponent, "");
    // Reads into a local, so a_rpComponent keeps its old value if reading or adoption fails. A
    // stored null is valid: the pointer becomes null, nothing is attached and the result is true.
    qCGoComponent* pRead = nullptr;
    if (!a_roSerializer.Serialize(pRead, ""))
        return false;
    // The object owns what it reads; the loader's discard then leaves it alone.
    if (pRead && !a_roSerializer.AdoptTableObject(pRead))
        return false;
    a_rpComponent = pRead;
    if (pRead)
        AddOwnedComponent(*pRead, a_rsName);
    return true;
}

// -------------------------------------------------------------- lifecycle

void qCGameObject::OnGameRegister()
{
    qIGameComposite::OnGameRegister();
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
    {
        qCGoComponent& ro = *m_vpComponents[u];
        ro.m_pGame = m_pGame;
        ro.m_pScene = m_pScene;
        // Set again although AddExistingComponent already did, because OnGameUnregister clears the
        // owner and an object may be registered anew.
        ro.m_pOwner = this;
        ro.OnGameRegister();
        // Asked after the component's own registration, so the answer can depend on what was set
        // up there. Since each goes in at the head, updates run in the reverse of list order.
        if (ro.IsGameUpdatable())
            m_oUpdatableComponents.AddFirst(ro);
    }
    // A second pass, so synchronization is settled only once the components of the first pass are
    // registered. A component may take part only if the object does and the component lies inside
    // the object's memory.
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
    {
        qCGoComponent& ro = *m_vpComponents[u];
        bool const bAllowed = IsSyncAllowed() && GetSyncComponentPossible(ro);
        if (ro.IsSyncAllowed() != bAllowed)
            ro.SetSyncAllowed(bAllowed);
    }
    // Still the general type means nobody narrowed it yet. Pairing components by offset makes
    // sense only between objects of matching layout, hence the object's own class.
    if (m_oSyncParent.GetTargetType() == qCTRegisterClass<qCGameObject>::ms_pMetaClass)
        m_oSyncParent.SpecializeTargetType(*GetMetaClass());
    // A target that can already be found is linked now; otherwise OnPostGameRegister gets another
    // chance.
    if (m_oSyncParent._TryToResolve(qSGoPtrResolvingChangeReason::Registration))
        SyncParentGoResolved();
}

void qCGameObject::OnPostGameRegister()
{
    qIGameComposite::OnPostGameRegister();
    if (m_oSyncParent.SceneChanged())
    {
        // The old link is undone first. Otherwise a component without a counterpart in the new
        // parent would keep following the old parent's component.
        if (GetSyncParent())
            SyncParentGoUnresolved();
        if (m_oSyncParent.IsResolved())
            SyncParentGoResolved();
    }
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        m_vpComponents[u]->OnPostGameRegister();
}

void qCGameObject::OnGameUnregister()
{
    // The parent link goes before anything else is torn down, while the components are still
    // registered and the pointer is still resolved.
    if (GetSyncParent())
        SyncParentGoUnresolved();
    m_oSyncParent.Unresolve();
    qIGameComposite::OnGameUnregister();
    // Runs backwards through the list, the reverse of registration. The owner, scene and game are
    // cleared only after each component's OnGameUnregister, which may still need them.
    for (unsigned int u = m_vpComponents.GetLength(); u-- > 0;)
    {
        qCGoComponent& ro = *m_vpComponents[u];
        ro.OnGameUnregister();
        ro.m_pOwner = nullptr;
        ro.m_pScene = nullptr;
        ro.m_pGame = nullptr;
    }
    // Each unlink also moves m_pNextUpdated on if needed, so an object unregistered from within
    // its own GameUpdate ends that walk with a null cursor.
    while (qCGoComponent* const p = m_oUpdatableComponents.GetFirst())
        UnlinkUpdatableComponent(m_oUpdatableComponents, *p, m_pNextUpdated);
}

bool qCGameObject::_WantedVisibility(bool a_bVisible) const
{
    // The object's own wish counts only if the level is shown by its parent object; without a
    // level the wish alone decides.
    return a_bVisible && (!m_pLevel || m_pLevel->IsVisibleFromParentGo());
}

namespace
{
void RefreshGameObjectInEditor(qCGameObject const& a_roObject)
{
    if (g_oCUiEditorControl.IsObjectSelected(a_roObject))
        g_oCUiEditorControl.RefreshPropGrid();
}
} // namespace

void qCGameObject::GameStart()
{
    qIGameComposite::GameStart();
    // Kept for GameStop, which brings back the edition visibility whatever the game changed
    // meanwhile. An object hidden in edition but visible on start is shown here and hidden again
    // on stop.
    m_bVisibleInEditionAtStart = m_bVisibleInEdition;
    bool const bWanted = _WantedVisibility(m_bVisibleOnStart);
    if (IsVisible() != bWanted)
        SetVisible(bWanted);
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        m_vpComponents[u]->GameStart();
    RefreshGameObjectInEditor(*this);
}

void qCGameObject::GameStop()
{
    qIGameComposite::GameStop();
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        m_vpComponents[u]->GameStop();
    // The flag is restored before the visibility itself, so both agree with the state saved at
    // start when the property grid refreshes.
    SetVisibleInEdition(m_bVisibleInEditionAtStart);
    bool const bWanted = _WantedVisibility(m_bVisibleInEditionAtStart);
    if (IsVisible() != bWanted)
        SetVisible(bWanted);
    RefreshGameObjectInEditor(*this);
}

void qCGameObject::GameReinit()
{
    qIGameComposite::GameReinit();
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        m_vpComponents[u]->GameReinit();
}

void qCGameObject::GameUpdate(qSTime const& a_rTime)
{
    // The next one is taken before each call: a component may take itself,
    // or another one, out of its object while it updates.
    for (qCGoComponent* p = m_oUpdatableComponents.GetFirst(); p; p = m_pNextUpdated)
    {
        // The cursor is a member rather than a local so that UnlinkUpdatableComponent can correct
        // it. After the call p is not read again, as the component may be gone.
        m_pNextUpdated = qCTTinyNodeList<qCGoComponent, 0>::GetNext(*p);
        p->GameUpdate(a_rTime);
    }
    m_pNextUpdated = nullptr;
}

// ---------------------------------------------------------- synchronization

bool qCGameObject::GetSyncComponentPossible(qCGoComponent const& a_roComponent) const
{
    // Inside means strictly after the start and before the end: a heap
    // component elsewhere, below or above the object, is not a member.
    std::uintptr_t const uStart = reinterpret_cast<std::uintptr_t>(dynamic_cast<void const*>(this));
    // The start is that of the most derived object, because the size below is the whole runtime
    // class's. For an object at 1000 with size 200, a component at 1064 qualifies, while 1000 and
    // 1200 do not.
    std::uintptr_t const uAddress = reinterpret_cast<std::uintptr_t>(&a_roComponent);
    std::uintptr_t const uSize = GetMetaClass()->GetObjectSizeAndAlign().m_uSize;
    return uAddress > uStart && uAddress < uStart + uSize;
}

void qCGameObject::_LinkComponentSyncParents(qCGameObject& a_roParent)
{
    std::uintptr_t const uStart = reinterpret_cast<std::uintptr_t>(dynamic_cast<void const*>(this));
    std::uintptr_t const uParentStart = reinterpret_cast<std::uintptr_t>(dynamic_cast<void const*>(&a_roParent));
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
    {
        qCGoComponent& ro = *m_vpComponents[u];
        // Components outside the object are skipped, since their distance from its start says
        // nothing about their role.
        if (!ro.IsSyncAllowed() || !GetSyncComponentPossible(ro))
            continue;
        // The parent's component at the same offset, taken from its own list.
        std::uintptr_t const uOffset = reinterpret_cast<std::uintptr_t>(&ro) - uStart;
        // Searching the parent's list, rather than computing an address, ensures the match is a
        // component actually attached there. One that sits 64 bytes into this object pairs with
        // the one 64 bytes into the parent; without a match it gets no parent.
        for (unsigned int v = 0; v < a_roParent.m_vpComponents.GetLength(); ++v)
        {
            qCGoComponent* const pParentComponent = a_roParent.m_vpComponents[v];
            if (reinterpret_cast<std::uintptr_t>(pParentComponent) - uParentStart == uOffset)
            {
                ro.SetSyncParent(*pParentComponent);
                break;
            }
        }
    }
}

void qCGameObject::SyncParentGoResolved()
{
    qCGameObject* const pParent = m_oSyncParent.Get();
    // A refused parent (this object, or one that follows it) links no component either.
    if (pParent && SetSyncParent(*pParent))
        _LinkComponentSyncParents(*pParent);
}

void qCGameObject::SyncParentGoUnresolved()
{
    ClearSyncParent();
    // Only components that were paired have anything to clear, as _LinkComponentSyncParents may
    // have skipped some.
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        if (m_vpComponents[u]->GetSyncParent())
            m_vpComponents[u]->ClearSyncParent();
}

void qCGameObject::SetSyncEnabled(bool a_bEnabled)
{
    if (a_bEnabled == m_bSyncEnabled)
        return;
    m_bSyncEnabled = a_bEnabled;
    // Switching off also forgets the target, so switching on again starts with no parent. The link
    // is cleared before the pointer is emptied, while the parent is still known.
    if (!a_bEnabled && m_oSyncParent.GetTargetName().GetLength())
    {
        if (GetSyncParent())
            SyncParentGoUnresolved();
        qCTGoPtr<qCGameObject> oEmpty;
        m_oSyncParent = oEmpty;
    }
    SetSyncAllowed(a_bEnabled);
    // Only components inside the object follow the switch, by the same test OnGameRegister
    // applies.
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        if (GetSyncComponentPossible(*m_vpComponents[u]))
            m_vpComponents[u]->SetSyncAllowed(a_bEnabled);
}

// -------------------------------------------------------------- transform

void qCGameObject::RegisterTransformChangedCallbacks(qCTCall1<unsigned int> const& a_roOnInit,
                                                     qCTCall1<unsigned int> const& a_roOnCur, bool a_bRegister)
{
    // Both callbacks are added or removed as a pair; to unregister, pass the same two that were
    // registered.
    if (a_bRegister)
    {
        m_oInitialTransformChanged.Add(a_roOnInit);
        m_oCurrentTransformChanged.Add(a_roOnCur);
    }
    else
    {
        m_oInitialTransformChanged.Remove(a_roOnInit);
        m_oCurrentTransformChanged.Remove(a_roOnCur);
    }
}

void qCGameObject::OffsetEnginePos(qCVec3 const& a_vOffset, bool)
{
    // Moves the current position only; the initial one stays. Listeners are told before the
    // components receive the same offset.
    SetPos(GetPos() + a_vOffset);
    CurTransformChanged(qSGameTransformBits::Position);
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        m_vpComponents[u]->OffsetEnginePos(a_vOffset);
}

void qCGameObject::UiResetObjectToInitState()
{
    if (!m_pScene)
        return;
    // Passing each value back through its own setter leaves the initial transform unchanged but
    // lets the setters act on it; listeners then hear of position and rotation together.
    SetInitialPos(GetInitialPos());
    SetInitialRot(GetInitialRot());
    InitTransformChanged(qSGameTransformBits::Both);
}

// A one-unit cube around the initial position, not the current one: (2, 0, 5) gives (1.5, -0.5,
// 4.5) to (2.5, 0.5, 5.5). Only m_b3Box is written, so callers must set the transform themselves.
void qCGameObject::GetWorldOBox(qCOBox3& a_roBox) const
{
    qCVec3 const v = GetInitialPos();
    qCVec3 const vHalf(0.5f, 0.5f, 0.5f);
    a_roBox.m_b3Box = qCBox3(v - vHalf, v + vHalf);
}

// ------------------------------------------------------------ owner side

qCTBuffer<qCGameObject*> const& qCGameObject::GetSelectableGoList(qCTStr<char> const& a_rsContext) const
{
    // The context tests here and in ResolveGo must stay in step, or an object offered for
    // selection could not be found again by name. Names other than the three built-in contexts are
    // left to the scene.
    if (!m_pScene || !m_pLevel)
        return c_vpEmptyGameObjectBuffer;
    if (a_rsContext.Equals(ContextLevel))
        return m_pLevel->GetGameObjects();
    if (a_rsContext.Equals(ContextSibling))
        return m_pScene->GetSiblingGameObjects(*m_pLevel);
    if (a_rsContext.Equals(ContextScene))
        return m_pScene->GetGameObjectsForGoPtr();
    return m_pScene->GetOtherCtxGameObjects(a_rsContext);
}

qCGameObject* qCGameObject::ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const
{
    if (!m_pScene || !m_pLevel)
        return nullptr;
    if (a_rsContext.Equals(ContextLevel))
        return m_pLevel->_ResolveLevelGo(a_rsName);
    if (a_rsContext.Equals(ContextSibling))
        return m_pScene->_ResolveSiblingGo(*m_pLevel, a_rsName);
    if (a_rsContext.Equals(ContextScene))
        return m_pScene->_ResolveSceneGo(a_rsName);
    return m_pScene->_ResolveOtherCtxGo(a_rsContext, a_rsName);
}

void qCGameObject::GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const
{
    if (m_pScene && m_pLevel)
        m_pScene->_GetAvaliableContexts(a_roLister);
}

// ----------------------------------------------------------------- checks

void qCGameObject::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        m_vpComponents[u]->GameCheck(a_eType, a_roReport);
    // With synchronization off an empty parent is normal, so only an enabled object is warned
    // about.
    if (a_eType == qSGameCheck::PreStart && m_bSyncEnabled)
        qWarnIfGoPtrEmptyOrNotFound(a_roReport, m_oSyncParent, "Invalid synchronization parent"_qs, 0, this);
    if (a_eType == qSGameCheck::SaveGame && UiIsRegisteredForSave() && GetGoStateType() == qTGetNativeMetaClass<void>())
    {
        qCTString<char> sText;
        qStringBlindFormat(sText, "Object {0} added for save, but has no save class", m_sName);
        a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0, this);
    }
}

// ----------------------------------------------------------- debug drawing

void qCGameObject::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    static constexpr int c_iWorldOBoxFlag = 264442687;
    if (a_roInfo.HasFlag(c_iWorldOBoxFlag))
    {
        qCOBox3 oBox;
        // Set first, because GetWorldOBox fills in the box alone.
        oBox.m_m4Transform = qCMatrix4::Identity;
        GetWorldOBox(oBox);
        a_roRenderer.DrawOBox(oBox, qCImDrawOpt(qColors::Yellow));
    }
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        m_vpComponents[u]->DebugDraw(a_roRenderer, a_roInfo);
}

void qCGameObject::Draw3dAdapter(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCOBox3 oBox;
    oBox.m_m4Transform = qCMatrix4::Identity;
    GetWorldOBox(oBox);
    // A box with both corners at zero means there is nothing to show, and this also skips the
    // components.
    if (oBox.m_b3Box.m_v3Min == qCVec3::Null && oBox.m_b3Box.m_v3Max == qCVec3::Null)
        return;
    for (unsigned int u = 0; u < m_vpComponents.GetLength(); ++u)
        m_vpComponents[u]->DebugDraw(a_roRenderer, a_roInfo);
    // The box stands in for an object with no component to draw, and only while it is emphasized.
    if (!m_vpComponents.GetLength() && (a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis))
    {
        // Grown on every side so the outline lies just outside the box: a one-unit edge becomes
        // 1.04.
        qCVec3 const vGrow(0.02f, 0.02f, 0.02f);
        oBox.m_b3Box = qCBox3(oBox.m_b3Box.m_v3Min - vGrow, oBox.m_b3Box.m_v3Max + vGrow);
        a_roRenderer.DrawOBox(oBox, a_roInfo.m_oDefaultOptions);
    }
}

// ------------------------------------------------------------ stored form

bool qCGameObject::Serialize(qISerializer& a_roSerializer)
{
    if (!qIGameComposite::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // The order of the fields below is the stored format, and each test names the minors that hold
    // a field. Saving runs as minor 11, so the blocks for exactly 2 and 9 serve loading only. A
    // minor 9 file, for example, yields the name, folder, prefab flag, both visibility flags, pick
    // flag and raw game flags, then stops with synchronization off.
    unsigned int const uMinor = bSaving ? 11 : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_sName, ""))
        return false;
    if (uMinor == 2)
    {
        // Minor 2 stored a flag here that is no longer kept; it must still be read, or the fields
        // after it would be taken from the wrong place.
        bool bDropped = false;
        if (!a_roSerializer.Serialize(bDropped, ""))
            return false;
        m_bPickAllowed = true;
    }
    if (uMinor >= 4 && !a_roSerializer.Serialize(m_sTvFolderName, ""))
        return false;
    if (uMinor >= 5 && !a_roSerializer.Serialize(m_bExcludedFromPrefab, ""))
        return false;
    if (uMinor >= 7
        && (!a_roSerializer.Serialize(m_bVisibleOnStart, "") || !a_roSerializer.Serialize(m_bVisibleInEdition, "")))
        return false;
    if (uMinor >= 8 && !a_roSerializer.Serialize(m_bPickAllowed, ""))
        return false;
    if (uMinor == 9 && !a_roSerializer.Serialize(m_uGameFlags, ""))
        return false;
    // From minor 10 on the flags manager handles the flags instead of the raw number that minor 9
    // stored.
    if (uMinor >= 10 && !GetFlagsMgr()->SerializeFlags(a_roSerializer, *this, m_uGameFlags))
        return false;
    // Narrowed before the parent is read below, so the loaded pointer already has the object's
    // class as its target type.
    if (!bSaving)
        m_oSyncParent.SpecializeTargetType(*GetMetaClass());
    if (uMinor < 11)
    {
        m_bSyncEnabled = false;
        return true;
    }
    if (!a_roSerializer.Serialize(m_bSyncEnabled, ""))
        return false;
    // The parent is stored only when the flag is set. The flag comes just before it, so reading
    // and writing make the same choice.
    return !m_bSyncEnabled || m_oSyncParent.Serialize(a_roSerializer, "");
}

bool qCGameObject::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qIGameObject::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    if (!a_roInfo.m_rsLoadedName.Equals(qISerializable::ClassName()))
        return false;
    if (a_roInfo.m_rsCurrentName.Equals(qIGameAtom::ClassName()))
    {
        // The stored row is taken over as the atom's, name and id together, unlike the game object
        // case further down, which leaves the row as it is.
        a_roInfo.m_rsLoadedName = qIGameAtom::ClassName();
        a_roInfo.m_uLoadedId = qIGameAtom::c_uClassId;
        a_roInfo.m_riAddedClasses += 2;
        return true;
    }
    if (!a_roInfo.m_rsCurrentName.Equals(qIGameObject::ClassName()))
        return false;
    // The game object's bases came later: the stored row, still the
    // serializable, ends the stored chain, so every base up to it reads as
    // absent (renaming it would leave those bases looking for rows the file
    // does not have).
    a_roInfo.m_riAddedClasses += 2;
    return true;
}

// ---------------------------------------------------------- script methods

float qCGameObject::Sc_GetDistanceTo(qCTypedPtr a_oTarget) const
{
    qCVec3 v;
    // A real distance is not negative, so -1 tells a script that the target gave no position.
    return FindScriptPosFromParameter(a_oTarget, v) ? (v - GetPos()).GetNorm() : -1.0f;
}

bool qCGameObject::Sc_GetProximity(qCTypedPtr a_oTarget, float a_fDistance) const
{
    qCVec3 v;
    if (!FindScriptPosFromParameter(a_oTarget, v))
        return false;
    qCVec3 const d = v - GetPos();
    // The axis tests reject far targets cheaply and also refuse a negative distance, whose square
    // would be positive. At distance 5 an offset of (3, 0, 4) passes, 25 against 25, while (4, 0,
    // 4) clears the axes but fails with 32.
    return std::fabs(d.m_fX) <= a_fDistance && std::fabs(d.m_fY) <= a_fDistance && std::fabs(d.m_fZ) <= a_fDistance
        && d.GetSquareNorm() <= a_fDistance * a_fDistance;
}

void qCGameObject::Sc_LookTowards(qCTypedPtr a_oTarget)
{
    qCVec3 v;
    // A target at the object's own position gives a zero direction, which Sc_SetOrientation
    // ignores.
    if (FindScriptPosFromParameter(a_oTarget, v))
        Sc_SetOrientation(v - GetPos());
}

void qCGameObject::Sc_ForcePosition(qCTypedPtr a_oTarget)
{
    qCVec3 v;
    // The rotation stays as it is, even when the target is an object with its own; an unusable
    // target moves nothing.
    if (FindScriptPosFromParameter(a_oTarget, v))
        SetPos(v);
}

void qCGameObject::Sc_MoveTowards(qCTypedPtr a_oTarget, float a_fSpeed)
{
    qCVec3 vTarget;
    if (!m_pScene || !FindScriptPosFromParameter(a_oTarget, vTarget))
        return;
    qCVec3 v = GetPos();
    // Speed is in units per unit of scene time: speed 6 with a delta of 0.5 gives a step of 3, so
    // a script calls this on each update to keep moving.
    v.SelfSetCloser(vTarget, a_fSpeed * m_pScene->GetTime().m_fDelta);
    SetPos(v);
}

void qCGameObject::Sc_TranslatePosition(qCVec3 a_vDirection, float a_fSpeed)
{
    float const fSquare = a_vDirection.GetSquareNorm();
    // Written so that a direction holding a NaN moves nothing either.
    if (!m_pScene || a_fSpeed == 0.0f || !(fSquare > 3e-6f))
        return;
    // Dividing by the length makes the direction's size irrelevant. For (0, 0, 4), speed 6 and
    // delta 0.5 the factor is 3 / 4, so the object moves by (0, 0, 3). A negative speed moves it
    // the opposite way.
    SetPos(GetPos() + a_vDirection * (a_fSpeed * m_pScene->GetTime().m_fDelta / std::sqrt(fSquare)));
}

void qCGameObject::Sc_SetOrientation(qCVec3 a_vDirection)
{
    // A direction this short has no dependable heading, so the rotation is kept: a length of 0.001
    // squares to 1e-6 and is ignored. A NaN fails the comparison as well.
    if (a_vDirection.GetSquareNorm() > 3e-6f)
        SetRot(qCQuaternion::FromAtAndUp(a_vDirection, qCVec3::UnitY));
}

// --------------------------------------------------------- qIImmaterialGo

void qIImmaterialGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Immaterial game object"_qs);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagAbstract, true);
    a_roMetaClass.m_pfDefaultConstruct = nullptr;
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

qIImmaterialGo::qIImmaterialGo()
{
    // Overrides what the game object set up: hidden and not pickable by default. Loading can still
    // change m_bPickAllowed, as Serialize reads it from the file.
    m_bVisible = false;
    m_bPickAllowed = false;
    m_bImRVisible = false;
}

bool qIImmaterialGo::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // The game object's own cases come first, and the two below see only what it did not handle.
    if (qCGameObject::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    // Inserted over the game object, at its current version: the game
    // object's own row is then read for the level below.
    if (a_roInfo.m_rsLoadedName.Equals(qCGameObject::ClassName()) && a_roInfo.m_rsCurrentName.Equals(ClassName()))
        return a_roInfo.HandleNewIntermediateClass(qCGameObject::ClassName(), ClassName(), 1,
                                                   qGetClassInfo(*qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass).m_uMinor);
    // Files may hold the class under a spelling that ends in a capital O; it is mapped to the
    // current name.
    return a_roInfo.HandleClassNameChange("qIImmaterialGO"_qs, ClassName());
}

void qIImmaterialGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // With the minimum above the maximum the box is empty, and growing it by a point gives just
    // that point. It also differs from the all-zero box on which Draw3dAdapter returns, so
    // attached components are still drawn.
    a_roBox.m_b3Box = qCBox3(qCVec3(FLT_MAX, FLT_MAX, FLT_MAX), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

// Event tracks: key ownership, editor operations, stored forms and registration.
#include "Common/Math/qEventTrack.h"

#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qUiEditorControl.h"
#include "Common/Math/qMathReflection_local.h"
#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

#include <algorithm>

// Keeps a list of heap-made keys owned by the track, and registers the classes so that an editor
// and a serializer can reach them by id. Keys are built through their meta-class and go back to it
// in _Destroy, and a key in the list is unloaded before it is freed. Loading takes two steps:
// Serialize checks the read pointers and parks them in m_vpPendingKeys, then OnPostLoad puts them
// in place of the old keys. The static editor entries find their track through the parent record
// and end in the same AddKey and RemoveKey as other callers.
qIMPLEMENT_CLASS(qIEventTrackKey);
qIMPLEMENT_CLASS(qCEventTrackKeyString);
qIMPLEMENT_CLASS(qCEventTrack);
qIMPLEMENT_CLASS(qITrackEditionAccess);
qIMPLEMENT_COLLECTION(qCTVector<qIEventTrackKey*, qCBasicAllocator, 0>);

qITrackEditionAccess::~qITrackEditionAccess() = default;

// ---------------------------------------------------------------- keys

void qIEventTrackKey::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Event track key"_qs);
    _qAddAttribute<float>(a_roMetaClass, 109158441, "m_fTime", _qMemberOffset<qCEventTrackKeyString>(&qIEventTrackKey::m_fTime), nullptr)
        .SetUnit(qCUnit::S);
}

bool qIEventTrackKey::Serialize(qISerializer& a_roSerializer)
{
    // The time has no name in the stored form, so its place right after the base data identifies
    // it; a derived key appends its own values behind it.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fTime, nullptr);
}

void qIEventTrackKey::_BuildShortName(qCTString<char>& a_rsOut, qCTStr<char> const& a_rsWhat) const
{
    qStringBlindFormat(a_rsOut, "{0}s : {1}", m_fTime, a_rsWhat);
}

void qIEventTrackKey::BuildShortName(qCTString<char>& a_rsOut) const
{
    qIMetaClass const* const pClass = GetMetaClass();
    // Without a meta-class the second part is empty, so a key at 1.5 reads "1.5s : ".
    _BuildShortName(a_rsOut, pClass ? pClass->GetLabel() : qCTStr<char>());
}

void qCEventTrackKeyString::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("String key"_qs);
    _qAddAttribute<qCTString<char>>(a_roMetaClass, 109158440, "m_sEventName", _qMemberOffset<qCEventTrackKeyString>(&qCEventTrackKeyString::m_sEventName),
                                    nullptr);
}

bool qCEventTrackKeyString::Serialize(qISerializer& a_roSerializer)
{
    return qIEventTrackKey::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sEventName, nullptr);
}

void qCEventTrackKeyString::BuildShortName(qCTString<char>& a_rsOut) const
{
    _BuildShortName(a_rsOut, m_sEventName);
}

// ---------------------------------------------------------------- track

void qCEventTrack::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Event track"_qs);
    _qAddAttribute<qCTVector<qIEventTrackKey*>>(a_roMetaClass, 109158496, "m_vpKeys", _qMemberOffset<qCEventTrack>(&qCEventTrack::m_vpKeys),
                                                "Keys");
    // The two methods form one property: reading it gives the base class id that limits the
    // choice, and writing a class id to it adds a key of that class.
    _qAddProperty<qCEventTrack, &qCEventTrack::Ui_GetKeyBaseClassId, &qCEventTrack::Ui_CreateKey>(
        a_roMetaClass, 8211, "Ui_GetKeyBaseClassId/Ui_CreateKey", "Add new");
}

qCEventTrack::qCEventTrack(qCEventTrack const& a_roOther) : qISerializable(a_roOther)
{
    // Copying through the key's own meta-class keeps its derived class. The copies are not loaded
    // here, and keys still pending in the source are left out.
    for (qIEventTrackKey* const pKey : a_roOther.m_vpKeys)
        m_vpKeys.AddParam(static_cast<qIEventTrackKey*>(pKey->GetMetaClass()->CopyCreateObject(pKey)));
}

void qCEventTrack::_Destroy(qIEventTrackKey& a_roKey)
{
    a_roKey.GetMetaClass()->DestroyObject(&a_roKey);
}

void qCEventTrack::Clear()
{
    for (qIEventTrackKey* const pKey : m_vpKeys)
    {
        pKey->Unload();
        _Destroy(*pKey);
    }
    // The freed pointers stay in the vector until this call, so nothing may walk the list in
    // between.
    m_vpKeys.Clear();
}

void qCEventTrack::AddKey(qIEventTrackKey& a_roKey)
{
    m_vpKeys.AddParam(&a_roKey);
    a_roKey.Load();
}

void qCEventTrack::RemoveKey(qIEventTrackKey& a_roKey)
{
    // The key leaves the list before it is freed, so Unload already runs with the track no longer
    // holding it.
    m_vpKeys.FindAndRemove(&a_roKey);
    a_roKey.Unload();
    _Destroy(a_roKey);
}

void qCEventTrack::RemoveKey(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpKeys.GetLength())
        return;
    qIEventTrackKey* const pKey = m_vpKeys[a_uIndex];
    pKey->Unload();
    _Destroy(*pKey);
    m_vpKeys.Remove(a_uIndex);
}

void qCEventTrack::LoadKeyData()
{
    for (qIEventTrackKey* const pKey : m_vpKeys)
        pKey->Load();
}

void qCEventTrack::UnloadKeyData()
{
    for (qIEventTrackKey* const pKey : m_vpKeys)
        pKey->Unload();
}

void qCEventTrack::Ui_CreateKey(unsigned int a_uClassId)
{
    qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(a_uClassId);
    qIMetaClass const* const pKeyClass = qCTRegisterClass<qIEventTrackKey>::ms_pMetaClass;
    // This test is what makes the cast to qIEventTrackKey below valid, since the class id comes
    // from the caller.
    if (!pClass || !pKeyClass || !pClass->IsKindOf(*pKeyClass))
        return;
    // Null for a kind that cannot be built (abstract, or without construction).
    qISerializable* const pKey = qISerializer::_CreateTableObject(pClass);
    if (!pKey)
        return;
    AddKey(*static_cast<qIEventTrackKey*>(pKey));
    g_oCUiEditorControl.RefreshPropGrid();
}

qCEventTrack* qCEventTrack::_TrackOf(qCRecSubject const& a_roSubject)
{
    qCRecSubject const* const pParent = a_roSubject.GetParent();
    qIMetaClass const* const pTrackClass = qCTRegisterClass<qCEventTrack>::ms_pMetaClass;
    // An empty value has no type to ask, so IsEmpty must be tested before GetType.
    if (!pParent || pParent->m_oValue.IsEmpty() || !pParent->m_oValue.GetType()->IsKindOf(*pTrackClass))
        return nullptr;
    return static_cast<qCEventTrack*>(pParent->m_oValue.GetValuePtr());
}

void qCEventTrack::Ui_RemoveIndexedKey(qCRecSubject const& a_roSubject, unsigned int a_uIndex)
{
    if (qCEventTrack* const pTrack = _TrackOf(a_roSubject))
        pTrack->RemoveKey(a_uIndex);
}

void qCEventTrack::Ui_CloneIndexedKey(qCRecSubject const& a_roSubject, unsigned int a_uIndex)
{
    qCEventTrack* const pTrack = _TrackOf(a_roSubject);
    if (!pTrack || a_uIndex >= pTrack->m_vpKeys.GetLength())
        return;
    qIEventTrackKey& roKey = *pTrack->m_vpKeys[a_uIndex];
    qIEventTrackKey* const pClone = static_cast<qIEventTrackKey*>(roKey.GetMetaClass()->CreateObject());
    // The clone starts as a default object of the same class and then receives the source's
    // values, which can fail.
    if (!qISerializable::CopyValues(*pClone, roKey))
    {
        // The clone is neither listed nor loaded yet, so it is freed directly, without Unload.
        _Destroy(*pClone);
        return;
    }
    // The clone goes to the end of the list with the source's time: cloning index 1 of three keys
    // gives index 3.
    pTrack->AddKey(*pClone);
}

bool qCEventTrack::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qIEventTrackKey*>>::Serialize(a_roSerializer, m_vpKeys, nullptr);
    // Until the whole load succeeds the read keys belong to the loader's
    // object table, which frees them when the load fails.
    qCTVector<qIEventTrackKey*> vpRead;
    if (!qSTSerialize<qCTVector<qIEventTrackKey*>>::Serialize(a_roSerializer, vpRead, nullptr))
        return false;
    // One owner per key: a null or twice-listed key would be freed twice or called through null.
    qCTVector<qIEventTrackKey*> vpSorted = vpRead;
    // Sorting a copy keeps the stored order in vpRead. It brings a null to the front and equal
    // pointers side by side: A, B, A becomes A, A, B, which adjacent_find catches.
    std::sort(vpSorted.begin(), vpSorted.end());
    if ((vpSorted.GetLength() && !vpSorted[0]) || std::adjacent_find(vpSorted.begin(), vpSorted.end()) != vpSorted.end())
        return false;
    m_vpPendingKeys = vpRead;
    m_bKeysPending = true;
    return true;
}

void qCEventTrack::OnPostLoad(qISerializerPostLoad&)
{
    // Called again (a table object, a copy of values) it finds nothing pending.
    if (!m_bKeysPending)
        return;
    // The former keys must be freed before the list is overwritten, or they would leak. The new
    // ones are not loaded here; that is left to LoadKeyData.
    Clear();
    m_vpKeys = m_vpPendingKeys;
    m_vpPendingKeys.Clear();
    m_bKeysPending = false;
}

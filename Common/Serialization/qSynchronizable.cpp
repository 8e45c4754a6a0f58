// Sync modes on meta items, the field list of a synchronizable object, the
// links of the sync tree and the copies of field values down it.
#include "Common/Serialization/qSynchronizable.h"

#include "Common/Reflection/qMetaClassRevision.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qSerializer.h"

// Keeps objects in step with a parent object, one reflected field at a time. A mode is looked up
// on the field, then on its type, and finally falls back to the object's default; the results form
// a per-object list that every later copy consults. Allowing sync builds that list, linking to a
// parent copies the Sync fields in and on down the subtree, and later changes travel only when an
// apply method is called. Saving writes the list as field ids and modes, and loading rebuilds it
// before refreshing it against the current class.
qIMPLEMENT_ENUM(qSSyncMode::EType, qSSyncMode::c_uEnumId);
qIMPLEMENT_CLASS(qSSyncFieldInfo);
qIMPLEMENT_CLASS(qISynchronizable);

namespace
{
// Serves both as the index argument when a whole field is read or written and as the starting
// value of ids and modes being loaded.
constexpr unsigned int c_uNoIndex = 0xFFFFFFFFu;
}

qCTStr<char> qSSyncMode::GetLabel(unsigned int a_uMode)
{
    switch (a_uMode)
    {
    case Desync: return "Desync"_qs;
    case Sync: return "Sync"_qs;
    case Disabled: return "Disabled"_qs;
    default: return qCTStr<char>();
    }
}

void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSSyncMode::EType*)
{
    a_roMetaClass.SetLabel("Synchronization mode"_qs);
    // Each value id is 218558820 plus the mode, so Sync (1) has 218558821, and the names must
    // match those GetLabel returns.
    a_roMetaClass.AddEnumValue(218558820, qSSyncMode::Desync, "Desync"_qs);
    a_roMetaClass.AddEnumValue(218558821, qSSyncMode::Sync, "Sync"_qs);
    a_roMetaClass.AddEnumValue(218558822, qSSyncMode::Disabled, "Disabled"_qs);
}

// ------------------------------------------------------------ modes on items

void qSetSyncMode(qIMetaItem& a_roItem, unsigned int a_uMode)
{
    a_roItem.AddUserData(*new qCTMetaItemUserData<unsigned int>(c_uSyncModeUserDataId, a_uMode));
}

unsigned int qGetSyncMode(qIMetaItem const& a_roItem)
{
    qIMetaItemUserData const* const pData = a_roItem.FindUserData(c_uSyncModeUserDataId);
    // The cast is unchecked, so whatever is stored under this id must be a qCTMetaItemUserData of
    // unsigned int.
    return pData ? static_cast<qCTMetaItemUserData<unsigned int> const*>(pData)->m_tValue
                 : static_cast<unsigned int>(qSSyncMode::Count);
}

// The walk starts at the class itself, so its own mode beats an inherited one. An explicit Desync
// (0) also ends it, since only Count means unset.
unsigned int qGetMetaClassSyncMode(qIMetaClass const& a_roClass)
{
    for (qIMetaClass const* p = &a_roClass; p; p = p->GetSuperClass())
    {
        unsigned int const uMode = qGetSyncMode(*p);
        if (uMode != qSSyncMode::Count)
            return uMode;
    }
    return qSSyncMode::Count;
}

unsigned int qGetMetaFieldSyncMode(qIMetaField const& a_roField)
{
    unsigned int const uMode = qGetSyncMode(a_roField);
    if (uMode != qSSyncMode::Count)
        return uMode;
    qIMetaType const* const pType = a_roField.GetType();
    if (!pType)
        return qSSyncMode::Count;
    // Only a class has ancestors to search; any other type answers for itself, and this test is
    // also what makes the cast below valid.
    if (pType->GetItemType() != qIMetaItem::c_uItemMetaClass)
        return qGetSyncMode(*pType);
    return qGetMetaClassSyncMode(static_cast<qIMetaClass const&>(*pType));
}

// ------------------------------------------------------------- field infos

void qSSyncFieldInfo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Synchronization field info"_qs);
    _qRegisterAccessorProperty<qSSyncFieldInfo>(a_roMetaClass, 218558844, "Ui_GetFieldLabel"_qs,
                                                &qSSyncFieldInfo::Ui_GetFieldLabel, &qCNullClass::NullSetter)
        .SetLabel("Field"_qs);
    _qRegisterAccessorProperty<qSSyncFieldInfo>(a_roMetaClass, 218558845, "GetMode"_qs, &qSSyncFieldInfo::GetMode,
                                                &qCNullClass::NullSetter)
        .SetLabel("Mode"_qs);
}

// --------------------------------------------------------- synchronizables

void qISynchronizable::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Synchronized"_qs);
    // Serialize tests the stored minor against 0 to learn whether the members are in the file, so
    // saving with minor 0 would make them unreadable.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

qISynchronizable::~qISynchronizable()
{
    ClearAllSyncChildren();
    ClearSyncParent();
}

// Linear search that dereferences m_pField, so no entry may hold a null field. The result points
// into the vector and must not be kept across an add or a remove.
qSSyncFieldInfo* qISynchronizable::_FindInfo(unsigned int a_uFieldId)
{
    for (qSSyncFieldInfo& roInfo : m_vSyncFieldInfos)
        if (roInfo.m_pField->GetId() == a_uFieldId)
            return &roInfo;
    return nullptr;
}

qSSyncFieldInfo const* qISynchronizable::_FindInfo(unsigned int a_uFieldId) const
{
    return const_cast<qISynchronizable*>(this)->_FindInfo(a_uFieldId);
}

// Only an explicit Disabled refuses a field here; an unset mode (3) passes and is replaced by the
// object's default in RefreshSyncFieldModes.
bool qISynchronizable::IsSyncFieldAllowed(qIMetaField const& a_roField)
{
    return a_roField.m_pAspect && a_roField.m_pAspect->IsDefault() && !a_roField._IsIndexed()
        && !a_roField.HasFlag(qIMetaField::c_uFlagReadOnly) && a_roField._CanSetValue()
        && qGetMetaFieldSyncMode(a_roField) != qSSyncMode::Disabled;
}

namespace
{
// Per thread, the classes lately found to declare no reflected field
// anywhere up their chain (each object read refreshes once, and most kinds
// have none), good while the chain revision stays the one they were found at.
struct qSSynchronizableFieldlessClasses
{
    unsigned int m_uRevision = 0;
    unsigned int m_uNext = 0;
    qIMetaClass const* m_apClasses[4] = {};
};
// One copy per thread, so lookups and updates need no lock.
thread_local qSSynchronizableFieldlessClasses t_oSynchronizableFieldless;

bool SynchronizableChainHasFields(qIMetaClass const* a_pClass)
{
    qSSynchronizableFieldlessClasses& ro = t_oSynchronizableFieldless;
    unsigned int const uRevision = qGetMetaClassChainRevision();
    if (ro.m_uRevision != uRevision)
    {
        // A changed chain may have given a remembered class some fields, so all four slots are
        // emptied at once.
        ro = qSSynchronizableFieldlessClasses();
        ro.m_uRevision = uRevision;
    }
    if (!a_pClass)
        return false;
    for (qIMetaClass const* p : ro.m_apClasses)
        if (p == a_pClass)
            return false;
    for (qIMetaClass const* p = a_pClass; p; p = p->GetSuperClass())
        if (p->GetFields().GetFirst())
            return true;
    // The mask makes the slots a ring: after 0, 1, 2, 3 the fifth class overwrites slot 0. Only
    // negative answers are stored.
    ro.m_apClasses[ro.m_uNext++ & 3] = a_pClass;
    return false;
}
} // namespace

void qISynchronizable::RefreshSyncFieldModes()
{
    if (!m_bSyncAllowed || m_bSyncModesRefreshed)
        return;
    // Set before the early return below, so a class without fields also counts as refreshed.
    m_bSyncModesRefreshed = true;
    // Nothing to collect when no class up the chain declares a reflected field.
    if (!SynchronizableChainHasFields(GetMetaClass()))
        return;
    qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpFields;
    GetMetaClass()->GetFields(vpFields, true);
    for (qIMetaField const* pField : vpFields)
    {
        bool const bAdmitted = IsSyncFieldAllowed(*pField);
        // An existing entry keeps its mode, which is how loaded or edited modes survive. With
        // 910314 (Disabled) and 910312:1 loaded, the first is removed, the second stays 1, and
        // 910311 and 910313 are appended with their looked-up modes.
        if (qSSyncFieldInfo* const pInfo = _FindInfo(pField->GetId()))
        {
            if (!bAdmitted)
                m_vSyncFieldInfos.Remove(static_cast<unsigned int>(pInfo - m_vSyncFieldInfos.GetData()));
            continue;
        }
        if (!bAdmitted)
            continue;
        unsigned int uMode = qGetMetaFieldSyncMode(*pField);
        if (uMode == qSSyncMode::Count)
            uMode = m_uSyncDefaultMode;
        m_vSyncFieldInfos.AddParam(qSSyncFieldInfo{pField, uMode});
    }
}

void qISynchronizable::SetSyncAllowed(bool a_bAllowed)
{
    m_bSyncAllowed = a_bAllowed;
    if (a_bAllowed)
    {
        RefreshSyncFieldModes();
        return;
    }
    m_pSyncParent = nullptr;
    // Modes set by SetSyncFieldMode are lost here; resetting the flag below lets the next allowing
    // build a new list.
    m_vSyncFieldInfos.Clear();
    m_bSyncModesRefreshed = false;
}

unsigned int qISynchronizable::GetSyncFieldMode(unsigned int a_uFieldId) const
{
    if (!m_bSyncAllowed)
        return qSSyncMode::Count;
    qSSyncFieldInfo const* const pInfo = _FindInfo(a_uFieldId);
    return pInfo ? pInfo->m_uMode : static_cast<unsigned int>(qSSyncMode::Disabled);
}

unsigned int qISynchronizable::GetSyncFieldMode(qIMetaField const& a_roField) const
{
    return GetSyncFieldMode(a_roField.GetId());
}

// Changes the mode only. No value is copied, so a field switched to Sync keeps its old value until
// an apply method runs.
void qISynchronizable::SetSyncFieldMode(qIMetaField const& a_roField, unsigned int a_uMode)
{
    if (qSSyncFieldInfo* const pInfo = _FindInfo(a_roField.GetId()))
        pInfo->m_uMode = a_uMode;
}

// In a chain a, b, c with c lowest, a field that is Sync in b and c comes from a; once b is Desync
// the walk stops at b.
qISynchronizable const* qISynchronizable::GetSyncFieldSource(unsigned int a_uFieldId) const
{
    qISynchronizable const* p = this;
    while (p->m_pSyncParent)
    {
        qSSyncFieldInfo const* const pInfo = p->_FindInfo(a_uFieldId);
        if (!pInfo || pInfo->m_uMode != qSSyncMode::Sync)
            break;
        p = p->m_pSyncParent;
    }
    return p;
}

bool qISynchronizable::HasSyncAncestor(qISynchronizable const& a_roOther) const
{
    for (qISynchronizable const* p = m_pSyncParent; p; p = p->m_pSyncParent)
        if (p == &a_roOther)
            return true;
    return false;
}

bool qISynchronizable::SetSyncParent(qISynchronizable& a_roParent)
{
    // A cycle would make every walk up or down the tree endless.
    if (&a_roParent == this || a_roParent.HasSyncAncestor(*this))
        return false;
    // The list node can sit in one list at a time, so the former parent is left before AddFirst.
    ClearSyncParent();
    m_pSyncParent = &a_roParent;
    a_roParent.m_oSyncChildren.AddFirst(*this);
    // The object takes its new values first, because the next call hands them on to its own
    // children.
    SyncFieldApplyAllFromParent();
    SyncFieldApplyAllToChildrenRec();
    return true;
}

qISynchronizable* qISynchronizable::ClearSyncParent()
{
    // Read before it is cleared; after SetSyncAllowed(false) it is already null, and so is the
    // result.
    qISynchronizable* const pFormer = m_pSyncParent;
    // Disallowing forgets the pointer while the links may still be there.
    if (m_pOwner)
        m_pOwner->Remove(*this);
    m_pSyncParent = nullptr;
    return pFormer;
}

// Children keep the values last copied to them; only the links go.
void qISynchronizable::ClearAllSyncChildren()
{
    while (!m_oSyncChildren.IsEmpty())
        m_oSyncChildren.RemoveFirst()->m_pSyncParent = nullptr;
}

bool qISynchronizable::_IsSyncField(qIMetaField const& a_roField) const
{
    if (!m_bSyncAllowed)
        return false;
    qSSyncFieldInfo const* const pInfo = _FindInfo(a_roField.GetId());
    return pInfo && pInfo->m_uMode == qSSyncMode::Sync;
}

// Does not look at the mode: a direct call copies even a Desync field, so callers test
// _IsSyncField first. Both objects must be of the field's class, though the parent may be derived
// from it.
void qISynchronizable::SyncFieldApplyFromParent(qIMetaField const& a_roField)
{
    // A parent of another class would be read with this class's field offsets.
    if (!m_pSyncParent || !a_roField.GetClass() || !m_pSyncParent->GetMetaClass()->IsKindOf(*a_roField.GetClass())
        || !GetMetaClass()->IsKindOf(*a_roField.GetClass()))
        return;
    qCVariant oValue;
    a_roField._GetValue(m_pSyncParent, oValue, c_uNoIndex, 0);
    if (!oValue.IsEmpty())
        a_roField.SetValue(this, oValue, c_uNoIndex, 0);
}

void qISynchronizable::SyncFieldApplyToChildrenRec(qIMetaField const& a_roField) const
{
    for (qISynchronizable* p = m_oSyncChildren.GetFirst(); !m_oSyncChildren.IsEnd(p); p = p->GetNext())
    {
        // A child that does not sync the field shields its whole subtree, as its value has not
        // changed.
        if (!p->_IsSyncField(a_roField))
            continue;
        // The child is updated before the recursion, since its children read from it and not from
        // the top object.
        p->SyncFieldApplyFromParent(a_roField);
        p->SyncFieldApplyToChildrenRec(a_roField);
    }
}

void qISynchronizable::SyncFieldApplyAllFromParent()
{
    if (!m_pSyncParent || !m_bSyncAllowed)
        return;
    qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpFields;
    GetMetaClass()->GetFields(vpFields, true);
    for (qIMetaField const* pField : vpFields)
        if (IsSyncFieldAllowed(*pField) && _IsSyncField(*pField))
            SyncFieldApplyFromParent(*pField);
}

// Goes below every child, even one that copied nothing, because other fields or lower objects may
// still sync.
void qISynchronizable::SyncFieldApplyAllToChildrenRec() const
{
    for (qISynchronizable* p = m_oSyncChildren.GetFirst(); !m_oSyncChildren.IsEnd(p); p = p->GetNext())
    {
        p->SyncFieldApplyAllFromParent();
        p->SyncFieldApplyAllToChildrenRec();
    }
}

// ------------------------------------------------------------ serialization

bool qISynchronizable::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // The loaded class info is asked for only when loading. With minor 0 the members keep the
    // values the object already had.
    bool const bMembers = bSaving || a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor != 0;
    if (bMembers && !a_roSerializer.Serialize(m_bSyncAllowed, "SyncAllowed"))
        return false;
    if (m_bSyncAllowed)
    {
        if (bMembers && !a_roSerializer.Serialize(m_uSyncDefaultMode, "SyncDefaultMode"))
            return false;
        // A stored mode is 0, 1 or 2.
        if (!bSaving && m_uSyncDefaultMode > qSSyncMode::Disabled)
            return false;
        if (bSaving)
        {
            unsigned int uCount = m_vSyncFieldInfos.GetLength();
            if (!a_roSerializer.Serialize(uCount, "SyncFieldsCount"))
                return false;
            for (qSSyncFieldInfo& roInfo : m_vSyncFieldInfos)
            {
                // The field is stored by id, since a pointer means nothing in another run.
                unsigned int uId = roInfo.m_pField->GetId();
                if (!a_roSerializer.Serialize(uId, "FieldId") || !a_roSerializer.Serialize(roInfo.m_uMode, "Mode"))
                    return false;
            }
            return true;
        }
        unsigned int uCount = 0;
        if (bMembers)
        {
            if (!a_roSerializer.Serialize(uCount, "SyncFieldsCount"))
                return false;
            // The read list replaces the one the object had, so no field gets two entries.
            m_vSyncFieldInfos.Clear();
            // Lets the refresh at the end run again, to drop loaded entries no longer admitted and
            // add fields the file did not list.
            m_bSyncModesRefreshed = false;
        }
        qIMetaClass const* const pClass = uCount ? GetMetaClass() : nullptr;
        for (unsigned int u = 0; u < uCount; ++u)
        {
            unsigned int uId = c_uNoIndex;
            // Starts above Disabled, so a mode left unset by the read is refused below.
            unsigned int uMode = c_uNoIndex;
            if (!a_roSerializer.Serialize(uId, "FieldId") || !a_roSerializer.Serialize(uMode, "Mode"))
                return false;
            if (uMode > qSSyncMode::Disabled)
                return false;
            qIMetaField const* const pField = pClass->FindField(uId, true);
            // An id the class chain does not know is skipped without failing the load, and of two
            // entries for one field the first wins.
            if (pField && !_FindInfo(uId))
                m_vSyncFieldInfos.AddParam(qSSyncFieldInfo{pField, uMode});
        }
    }
    // Runs after the list is read so that stored modes take precedence over looked-up ones; it
    // does nothing when sync is disallowed.
    if (!bSaving)
        RefreshSyncFieldModes();
    return true;
}

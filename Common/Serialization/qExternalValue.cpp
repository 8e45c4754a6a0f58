// External values and their sets: editing, inheritance, applying and storage.
#include "Common/Serialization/qExternalValue.h"

#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qTextSerializationAccess.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCExternalValue);
qIMPLEMENT_CLASS(qCExternalValueSet);
qIMPLEMENT_COLLECTION(qCTVector<qCExternalValue*>);

namespace
{
constexpr unsigned int c_uWholeField = 0xFFFFFFFFu;

template <class C, class M>
unsigned long _qOffsetOf(M C::*a_pMember)
{
    // The distance is measured on a real default object, because offsetof is only conditionally
    // supported for classes with virtual functions. C must be default constructible for this.
    C const o;
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&(o.*a_pMember)) - reinterpret_cast<char const*>(&o));
}
} // namespace

// ------------------------------------------------------------ one value

void qCExternalValue::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // Generic editing must not write the value: its type follows the field.
    qTRegisterAttribute<qCVariant>(a_roMetaClass, 1877, "m_oValue"_qs, _qOffsetOf(&qCExternalValue::m_oValue))
        .SetFlag(qIMetaField::c_uFlagReadOnly, true);
}

void qCExternalValue::SetMetaField(qIMetaField const& a_roField, bool)
{
    m_pField = &a_roField;
    m_oValue.Destruct();
    // The variant owns the new object (true). A field without a type leaves the value empty, and
    // CanBeApplied then returns false.
    if (qIMetaType const* const pType = a_roField.GetType())
        m_oValue.Construct(pType->CreateObject(), *pType, true);
}

// The type is not compared with the field's: a float can be set for an int field, and CanBeApplied
// then reports the mismatch.
void qCExternalValue::SetValue(qCVariant const& a_roValue)
{
    m_oValue.Destruct();
    if (!a_roValue.IsEmpty())
        m_oValue.ConstructCopy(a_roValue);
}

void qCExternalValue::CopyFrom(qCExternalValue const& a_roOther)
{
    m_pField = a_roOther.m_pField;
    SetValue(a_roOther.m_oValue);
}

// a_pObject carries no type, so the caller must pass an object of a class that has the field. Sets
// check the field against their target class with _CanApply beforehand.
bool qCExternalValue::ApplyValue(void* a_pObject) const
{
    return m_pField && m_pField->SetValue(a_pObject, m_oValue, c_uWholeField, 0);
}

bool qCExternalValue::CanBeApplied() const
{
    return m_pField && !m_oValue.IsEmpty() && m_pField->GetType() && m_oValue.GetType()->Equals(*m_pField->GetType());
}

bool qCExternalValue::CanHandleField(qIMetaField const& a_roField)
{
    qIMetaType const* const pType = a_roField.GetType();
    return !a_roField._IsIndexed() && pType && pType->GetItemType() == qIMetaItem::c_uItemMetaClass
        && pType->HasFlag(qIMetaItem::c_uFlagNoVTable);
}

bool qCExternalValue::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    unsigned int uFieldId = 0;
    unsigned int uClassId = 0;
    if (a_roSerializer.IsSaving())
    {
        // The file identifies the field by its own id and that of its class, so a value without
        // either cannot be saved.
        if (!m_pField || !m_pField->GetClass())
            return false;
        uFieldId = m_pField->GetId();
        uClassId = m_pField->GetClass()->GetId();
    }
    if (!a_roSerializer.Serialize(uFieldId, "FieldId") || !a_roSerializer.Serialize(uClassId, "ClassId"))
        return false;
    if (!a_roSerializer.IsSaving())
    {
        qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(uClassId);
        // With true the search covers the base classes as well, so a field that has moved to a
        // base class under the same id is still found.
        qIMetaField const* const pField = pClass ? pClass->FindField(uFieldId, true) : nullptr;
        if (!pField)
            return false;
        m_pField = pField;
    }
    return qSTSerialize<qCVariant>::Serialize(a_roSerializer, m_oValue, "Value");
}

// --------------------------------------------------------------- the set

void qCExternalValueSet::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qTRegisterAttribute<qCTVector<qCExternalValue*>>(a_roMetaClass, 1871, "m_vpValues"_qs,
                                                     _qOffsetOf(&qCExternalValueSet::m_vpValues));
}

bool qCExternalValueSet::CanApplyToMetaClass(qIMetaClass const& a_roClass) const
{
    for (qIMetaClass const* p = &a_roClass; p; p = p->GetSuperClass())
        if (p->GetId() == m_uTargetMetaClassId)
            return true;
    return false;
}

bool qCExternalValueSet::AddParent(qCExternalValueSet& a_roParent)
{
    // A cycle would make every lookup through the parents endless.
    if (&a_roParent == this || a_roParent.HasAncestor(*this))
        return false;
    // The lookups take the first match, so the order of the AddParent calls decides which parent
    // wins. Only the pointer is kept: a parent must outlive this set or be removed first.
    m_vpParents.AddParam(&a_roParent);
    return true;
}

void qCExternalValueSet::RemoveParent(qCExternalValueSet& a_roParent)
{
    m_vpParents.FindAndRemove(&a_roParent);
}

bool qCExternalValueSet::HasParent(qCExternalValueSet const& a_roParent) const
{
    for (qCExternalValueSet const* p : m_vpParents)
        if (p == &a_roParent)
            return true;
    return false;
}

// The recursion ends only because AddParent refuses cycles, so m_vpParents must not be filled
// around it.
bool qCExternalValueSet::HasAncestor(qCExternalValueSet const& a_roAncestor) const
{
    if (HasParent(a_roAncestor))
        return true;
    for (qCExternalValueSet const* p : m_vpParents)
        if (p->HasAncestor(a_roAncestor))
            return true;
    return false;
}

qCExternalValue const* qCExternalValueSet::FindValueInThis(unsigned int a_uFieldId) const
{
    for (qCExternalValue const* p : m_vpValues)
        if (p->m_pField && p->m_pField->GetId() == a_uFieldId)
            return p;
    return nullptr;
}

qCExternalValue const* qCExternalValueSet::FindValueInThisOrParents(unsigned int a_uFieldId) const
{
    qCExternalValue const* const p = FindValueInThis(a_uFieldId);
    return p ? p : FindValueInParents(a_uFieldId);
}

// The search goes depth first: the first parent's whole ancestry is asked before the second
// parent. With parents A and B, a value that A merely inherits wins over one that B holds itself.
qCExternalValue const* qCExternalValueSet::FindValueInParents(unsigned int a_uFieldId) const
{
    for (qCExternalValueSet const* pParent : m_vpParents)
        if (qCExternalValue const* const p = pParent->FindValueInThisOrParents(a_uFieldId))
            return p;
    return nullptr;
}

// Meant for a field without a value here: an existing one is not looked for, and FindValueInThis
// would keep returning it, since the copy goes to the end of the list.
qCExternalValue* qCExternalValueSet::CreateParentValueOverride(unsigned int a_uFieldId)
{
    qCExternalValue const* const pFound = FindValueInParents(a_uFieldId);
    if (!pFound)
        return nullptr;
    // Created through the meta-class because _DeleteAllValues destroys the values that way.
    qCExternalValue* const pValue = qCTRegisterClass<qCExternalValue>::ms_pMetaClass->CreateObjectPtrT<qCExternalValue>();
    pValue->CopyFrom(*pFound);
    _AddValue(*pValue);
    return pValue;
}

void qCExternalValueSet::_RemoveValue(qCExternalValue& a_roValue)
{
    // From here on the caller has to free the value, as Clear no longer sees it.
    m_vpValues.FindAndRemove(&a_roValue);
}

void qCExternalValueSet::_DeleteAllValues()
{
    // Values are made through their meta-class (by the editor or by a loader).
    for (qCExternalValue* p : m_vpValues)
        if (p)
            p->GetMetaClass()->DestroyObject(p);
    m_vpValues.Clear();
}

void qCExternalValueSet::Clear()
{
    // The parents are kept; RemoveAllParents drops those.
    m_uTargetMetaClassId = 0;
    _DeleteAllValues();
}

// Only this set is asked, so a field with a value in a parent still counts as vacant. Without a
// known target class the output stays as it was.
void qCExternalValueSet::_GetVacantFields(qCTVector<qIMetaField const*>& a_rvpOut) const
{
    if (!m_uTargetMetaClassId)
        return;
    qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(m_uTargetMetaClassId);
    if (!pClass)
        return;
    for (qIMetaField const* p = pClass->GetFields().GetFirst(); p; p = p->GetPreviousField())
        if (!FindValueInThis(p->GetId()))
            a_rvpOut.AddParam(p);
}

bool qCExternalValueSet::_CanApply(qCExternalValue const& a_roValue) const
{
    // A value read from a file may name a field of any class: only the
    // target's own fields and those of its ancestors fit an object of it.
    if (!a_roValue.CanBeApplied() || !a_roValue.m_pField->GetClass())
        return false;
    qIMetaClass const* const pTarget = qCMetaClassLister::GrabInstance().TryFindMetaClass(m_uTargetMetaClassId);
    return pTarget && pTarget->IsKindOf(*a_roValue.m_pField->GetClass());
}

void qCExternalValueSet::CollectValuesToApply(qCTVector<qCExternalValue const*>& a_rvpOut) const
{
    for (qCExternalValue const* p : m_vpValues)
        if (_CanApply(*p))
            a_rvpOut.AddParam(p);
}

void qCExternalValueSet::CollectValuesToApplyRec(qCTVector<qCExternalValue const*>& a_rvpOut) const
{
    // Own values hide the parents' ones, and an earlier parent a later one,
    // as the lookups do.
    qCTVector<qCExternalValue const*> vpCandidates;
    // An own value that cannot be applied is dropped here and so hides nothing; a parent's value
    // for the same field can still be applied.
    CollectValuesToApply(vpCandidates);
    // The candidates go to each parent as its output list, so a parent already leaves out fields
    // that are taken. With own 910351 = 5, a first parent 910351 = 1 and 910352 = 10, and a second
    // 910352 = 20 and 910353 = 30, the list becomes 5, 10, 30.
    for (qCExternalValueSet const* pParent : m_vpParents)
        pParent->CollectValuesToApplyRec(vpCandidates);
    for (qCExternalValue const* pCandidate : vpCandidates)
    {
        bool bHidden = false;
        for (qCExternalValue const* pKept : a_rvpOut)
            bHidden = bHidden || pKept->m_pField->GetId() == pCandidate->m_pField->GetId();
        // The parents checked their values against their own target class, so each is checked
        // again for the target of this set.
        if (!bHidden && _CanApply(*pCandidate))
            a_rvpOut.AddParam(pCandidate);
    }
}

void qCExternalValueSet::ApplyValues(void* a_pObject) const
{
    qCTVector<qCExternalValue const*> vpValues;
    CollectValuesToApplyRec(vpValues);
    for (qCExternalValue const* p : vpValues)
        p->ApplyValue(a_pObject);
}

bool qCExternalValueSet::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_uTargetMetaClassId, "TargetClassId"))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCExternalValue*>>::Serialize(a_roSerializer, m_vpValues, "Values");
    // The old values are freed while the list still points at them. A load that fails later
    // therefore leaves the set without them.
    _DeleteAllValues();
    if (!qSTSerialize<qCTVector<qCExternalValue*>>::Serialize(a_roSerializer, m_vpValues, "Values"))
        return false;
    // The set frees its values: each must be there once.
    for (unsigned int u = 0; u < m_vpValues.GetLength(); ++u)
        for (unsigned int v = 0; v <= u; ++v)
            if (!m_vpValues[u] || (v < u && m_vpValues[v] == m_vpValues[u]))
                return false;
    return true;
}

// Text serialization accesses, reflected fields and variants.
#include "Common/Serialization/qTextSerializationAccess.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qKernelTypesReflection.h"

// Gives types a way to be written to and read from a serializer through reflection. Start-up
// registration attaches an access to the meta class of each supported type, and a lookup by type
// finds it again, so values, fields and variants all go through the same route. A class is stored
// as a field count followed by one record per field; loading reads the records in exactly that
// order and matches them to the present class by id and type. A variant stores its type id ahead
// of its value, so that loading can create the object first. A false result anywhere ends the
// whole operation, leaving the serializer partway through a record.
qIMPLEMENT_CLASS(qITextSerializationAccess);

namespace
{
template <class A>
void _AddAccess(qIMetaClass* a_pBuilt)
{
    // Only once the classes are built (7000 runs first at start-up).
    if (!a_pBuilt || !qCMetaClassLister::GrabInstance().HasMetaClass(*a_pBuilt))
        return;
    // The adapter is registered under the access interface, which is what lets the lookup cast
    // what it finds back to that interface.
    static_cast<qCMetaClass*>(a_pBuilt)->AddMetaAdapter(*new qCTMetaAdapterImpl<qITextSerializationAccess, A>(),
                                                         nullptr, 0, qCTStr<char>());
}

template <class T>
void _AddNativeAccess()
{
    _AddAccess<qCTProcessTextSerializationAccess<T>>(qTGetNativeMetaClass<T>());
}

qCGlobalFunction _qCreateNativeTextSerializationAccesses_GlobFunc(&_qCreateNativeTextSerializationAccesses,
                                                                  qSGlobalFunctionPriority::ReflectionSpecificAccess,
                                                                  nullptr);
} // namespace

// Runs through the global function object above; a call with false does nothing, so the adapters
// are not removed here.
void _qCreateNativeTextSerializationAccesses(bool a_bInit)
{
    if (!a_bInit)
        return;
    _AddNativeAccess<bool>();
    _AddNativeAccess<int>();
    _AddNativeAccess<unsigned int>();
    _AddNativeAccess<long long>();
    _AddNativeAccess<unsigned long long>();
    _AddNativeAccess<float>();
    _AddAccess<qCTProcessTextSerializationAccess<qCTString<char>>>(qCTRegisterClass<qCTString<char>>::ms_pMetaClass);
    _AddAccess<qCTProcessTextSerializationAccess<qCTString<wchar_t>>>(
        qCTRegisterClass<qCTString<wchar_t>>::ms_pMetaClass);
    // The colour has no access of its own kind: it is stored field by field, through its reflected
    // attributes.
    _AddAccess<qCMetaFieldsTextSerializationAccess>(qCTRegisterClass<qCColor>::ms_pMetaClass);
}

// Null when the type has no default aspect or no access is found for it; callers treat null as a
// failure.
qITextSerializationAccess const* qFindTextSerializationAccess(qIMetaType const& a_roType)
{
    qIMetaAspect const* const pAspect = a_roType.GetDefaultAspect();
    if (!pAspect)
        return nullptr;
    return static_cast<qITextSerializationAccess const*>(a_roType.FindAdaptedApi(
        *qCTRegisterClass<qITextSerializationAccess>::ms_pMetaClass, *pAspect, true));
}

namespace
{
// The downcast holds only because the item type was checked first. Null for an empty value or a
// type that is not a class, so callers can go on to use the value's pointer.
qCMetaClass const* _SubjectClass(qCSubject const& a_roSubject)
{
    qIMetaType const* const pType = a_roSubject.m_oValue.GetType();
    if (!pType || a_roSubject.m_oValue.IsEmpty() || pType->GetItemType() != qIMetaItem::c_uItemMetaClass)
        return nullptr;
    return static_cast<qCMetaClass const*>(pType);
}
} // namespace

namespace
{
// One value through its access, as a subject of the type's default aspect.
bool _SerializeValue(qISerializer& a_roSerializer, qITextSerializationAccess const& a_roAccess, qCVariant const& a_roValue,
                     char const* a_szName)
{
    qCSubject const oSubject(a_roValue, nullptr, 0);
    return a_roAccess.Serialize(a_roSerializer, oSubject, a_szName);
}

// The serialized ones of a class's fields, already listed, with their count first.
bool _qSaveFieldList(qISerializer& a_roSerializer, qCSubject const& a_roSubject,
                     qCTVector<qIMetaField const*, qCBasicAllocator, 0> const& vpAll)
{
    // The count has to come before the records because the loader loops on it. It covers flagged
    // fields only, with the same test as the loop below: of three fields with two flagged, 2 is
    // written and two records follow.
    unsigned int uCount = 0;
    for (qIMetaField const* p : vpAll)
        uCount += p->HasFlag(qIMetaField::c_uFlagSerialized);
    if (!a_roSerializer.Serialize(uCount, "Fields count"))
        return false;
    void* const pObject = a_roSubject.m_oValue.GetValuePtr();
    for (qIMetaField const* p : vpAll)
    {
        if (!p->HasFlag(qIMetaField::c_uFlagSerialized))
            continue;
        qIMetaType const* const pType = p->GetType();
        qITextSerializationAccess const* const pAccess = pType ? qFindTextSerializationAccess(*pType) : nullptr;
        // Skipping the field instead would leave fewer records than the count already written.
        if (!pAccess)
            return false;
        // Local copies, since the serializer takes its values by non-const reference for both
        // directions.
        unsigned int uId = p->GetId();
        qCMetaTypeFullId oFullId = pType->ComputeFullId();
        bool bIndexed = p->_IsIndexed();
        if (!a_roSerializer.Serialize(uId, "Field id")
            || !qSTSerialize<qCMetaTypeFullId>::Serialize(a_roSerializer, oFullId, "Field type full id")
            || !a_roSerializer.Serialize(bIndexed, "Field indexed"))
            return false;
        // Only an indexed field stores its element count. The loader assumes 1 when the indexed
        // flag is false, so both sides must keep this condition the same.
        unsigned int uMax = bIndexed ? p->_GetIndexMax(pObject) : 1;
        if (bIndexed && !a_roSerializer.Serialize(uMax, "Field index max"))
            return false;
        for (unsigned int u = 0; u < uMax; ++u)
        {
            qCVariant oValue;
            // A field that is not indexed is asked for with the index 0xFFFFFFFF rather than 0.
            p->_GetValue(pObject, oValue, bIndexed ? u : 0xFFFFFFFFu, 0);
            if (oValue.IsEmpty() || !_SerializeValue(a_roSerializer, *pAccess, oValue, "Field value"))
                return false;
        }
    }
    return true;
}
} // namespace

bool qCMetaFieldsTextSerializationAccess::Serialize(qISerializer& a_roSerializer, qCSubject const& a_roSubject,
                                                    char const*) const
{
    if (!a_roSerializer.IsSaving())
        return qReflectionSerialization::LoadFields(a_roSerializer, a_roSubject);
    // A class that lists no field at all (a vector reflected by its methods)
    // has nothing to store its value by: an empty record would lose it.
    qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpAll;
    if (qCMetaClass const* const pClass = _SubjectClass(a_roSubject))
        pClass->GetFields(vpAll, true);
    return vpAll.GetLength() && _qSaveFieldList(a_roSerializer, a_roSubject, vpAll);
}

bool _qInvokeParentSerializationAccess(qISerializer& a_roSerializer, qCSubject const& a_roSubject, char const* a_szName)
{
    qCMetaClass const* const pClass = _SubjectClass(a_roSubject);
    qIMetaClass const* const pParent = pClass ? pClass->GetSuperClass() : nullptr;
    qITextSerializationAccess const* const pAccess = pParent ? qFindTextSerializationAccess(*pParent) : nullptr;
    if (!pAccess)
        return false;
    // A super class starts at the object's address: classes derive singly.
    qCVariant oParent;
    // The variant is only a view on the object: the last argument is false, so it does not destroy
    // the parent part of an object that is still in use.
    oParent.Construct(a_roSubject.m_oValue.GetValuePtr(), *pParent, false);
    return pAccess->Serialize(a_roSerializer, qCSubject(oParent, nullptr, 0), a_szName);
}

bool qReflectionSerialization::SerializeFields(qISerializer& a_roSerializer, qCSubject const& a_roSubject)
{
    return a_roSerializer.IsSaving() ? SaveFields(a_roSerializer, a_roSubject) : LoadFields(a_roSerializer, a_roSubject);
}

// Unlike the access above, a class that lists no fields is saved here without failure, as a count
// of 0.
bool qReflectionSerialization::SaveFields(qISerializer& a_roSerializer, qCSubject const& a_roSubject)
{
    qCMetaClass const* const pClass = _SubjectClass(a_roSubject);
    if (!pClass)
        return false;
    qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpAll;
    pClass->GetFields(vpAll, true);
    return _qSaveFieldList(a_roSerializer, a_roSubject, vpAll);
}

// Moves the serializer past stored values nobody wants by reading them into one temporary, reused
// for each. A value's extent is known only to its access, so a type without one cannot be skipped.
bool qReflectionSerialization::LoadDummyValues(qISerializer& a_roSerializer, qIMetaType const& a_roType,
                                               unsigned int a_uCount)
{
    // Comes before the lookup, so that nothing to skip succeeds even for a type without an access.
    if (a_uCount == 0)
        return true;
    qITextSerializationAccess const* const pAccess = qFindTextSerializationAccess(a_roType);
    void* const pTemporary = pAccess ? a_roType.CreateObject() : nullptr;
    if (!pTemporary)
        return false;
    qCVariant oValue;
    oValue.Construct(pTemporary, a_roType, true);           // destroyed with the variant
    for (unsigned int u = 0; u < a_uCount; ++u)
        if (!_SerializeValue(a_roSerializer, *pAccess, oValue, ""))
            return false;
    return true;
}

bool qReflectionSerialization::LoadFields(qISerializer& a_roSerializer, qCSubject const& a_roSubject)
{
    qCMetaClass const* const pClass = _SubjectClass(a_roSubject);
    if (!pClass)
        return false;
    void* const pObject = a_roSubject.m_oValue.GetValuePtr();
    unsigned int uFields = 0;
    if (!a_roSerializer.Serialize(uFields, "Fields count"))
        return false;
    for (unsigned int uField = 0; uField < uFields; ++uField)
    {
        unsigned int uId = 0;
        qCMetaTypeFullId oFullId;
        bool bIndexed = false;
        unsigned int uCount = 1;
        // The order mirrors the saving side. The element count is read only after a true indexed
        // flag; otherwise uCount keeps its 1.
        if (!a_roSerializer.Serialize(uId, "Field id")
            || !qSTSerialize<qCMetaTypeFullId>::Serialize(a_roSerializer, oFullId, "Field type full id")
            || !a_roSerializer.Serialize(bIndexed, "Field indexed")
            || (bIndexed && !a_roSerializer.Serialize(uCount, "Field index max")))
            return false;
        qIMetaField const* const pField = pClass->FindField(uId, true);
        qIMetaType const* pStoredType = qCMetaClassLister::GrabInstance().TryFindMetaClassByFullId(oFullId);
        // Comparing full type ids keeps a value from being read by the access of a different type,
        // which would misread the lines that follow.
        if (!pField || pField->GetItemType() != qIMetaItem::c_uItemAttribute || !pField->GetType()
            || pField->GetType()->ComputeFullId() != oFullId)
        {
            // Gone, not an attribute, or of another type now: the stored values are read and dropped.
            if (!pStoredType || !LoadDummyValues(a_roSerializer, *pStoredType, uCount))
                return false;
            continue;
        }
        qIMetaType const& roType = *pField->GetType();
        qITextSerializationAccess const* const pAccess = qFindTextSerializationAccess(roType);
        if (!pAccess)
            return false;
        unsigned int const uMax = pField->_IsIndexed() ? pField->_GetIndexMax(pObject) : 1;
        // The stored and present element counts may differ. With 5 stored and 3 present, 3 are
        // read in place and 2 dropped below; with 2 stored and 4 present, 2 are read and the last
        // two elements keep what they had.
        unsigned int const uRead = uCount < uMax ? uCount : uMax;
        for (unsigned int u = 0; u < uRead; ++u)
        {
            // A view on the attribute's storage: read in place.
            qCVariant oValue;
            pField->_GetValue(pObject, oValue, pField->_IsIndexed() ? u : 0xFFFFFFFFu, 0);
            if (oValue.IsEmpty() || !_SerializeValue(a_roSerializer, *pAccess, oValue, "Field value"))
                return false;
        }
        // Without this the next field id would be read from a leftover element. uRead never
        // exceeds uCount, so the subtraction cannot wrap.
        if (!LoadDummyValues(a_roSerializer, roType, uCount - uRead))
            return false;
    }
    return true;
}

bool qSTSerialize<qCVariant>::Serialize(qISerializer& s, qCVariant& a_roVariant, char const*)
{
    unsigned int uVersion = 0;
    bool bHasValue = !a_roVariant.IsEmpty();
    if (!s.Serialize(uVersion, "Version") || !s.Serialize(bHasValue, "HasValue"))
        return false;
    if (s.IsSaving())
    {
        if (!bHasValue)
            return true;
        qIMetaType const& roType = *a_roVariant.GetType();
        qCMetaTypeFullId oFullId = roType.ComputeFullId();
        qITextSerializationAccess const* const pAccess = qFindTextSerializationAccess(roType);
        // Loading finds the type by this same id, so a type the lister cannot find is refused now
        // instead of being written as a value that could not be read back.
        if (!pAccess || qCMetaClassLister::GrabInstance().TryFindMetaClassByFullId(oFullId) == nullptr)
            return false;
        return qSTSerialize<qCMetaTypeFullId>::Serialize(s, oFullId, "FullId")
            && _SerializeValue(s, *pAccess, a_roVariant, "Value");
    }
    if (!bHasValue)
        return true;
    qCMetaTypeFullId oFullId;
    if (!qSTSerialize<qCMetaTypeFullId>::Serialize(s, oFullId, "FullId"))
        return false;
    qIMetaType const* const pType = qCMetaClassLister::GrabInstance().TryFindMetaClassByFullId(oFullId);
    qITextSerializationAccess const* const pAccess = pType ? qFindTextSerializationAccess(*pType) : nullptr;
    // The value is loaded into a new object rather than into the variant, which therefore keeps
    // its old value if anything fails up to the swap at the end.
    void* const pObject = pAccess ? pType->CreateObject() : nullptr;
    if (!pObject)
        return false;
    qCVariant oView;
    // A view that does not own the object, because ownership passes to the caller's variant only
    // once the load has succeeded.
    oView.Construct(pObject, *pType, false);
    if (!_SerializeValue(s, *pAccess, oView, "Value"))
    {
        // Nothing owns the object yet, so it has to be destroyed by hand on this path.
        pType->DestroyObject(pObject);
        return false;
    }
    // The old value is released before the variant takes over the new object; with true it now
    // destroys that object itself.
    a_roVariant.Destruct();
    a_roVariant.Construct(pObject, *pType, true);
    return true;
}

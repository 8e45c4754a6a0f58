// Collection meta-classes, their names, the "Objects" property, native-array
// attributes and the collection access.
#include "Common/Reflection/qCollectionMetaClass.h"

#include "Common/Kernel/qGlobalFunction.h"

// Describes collections to the reflection system: it composes names and labels for buffer, vector,
// array, map, list and pair meta-classes, reads and writes single elements by index, and forwards
// edits to installed hooks. Buffers and vectors start under a placeholder name, which
// BuildFinalName replaces using the element type's own name. A global function gives each listed
// buffer meta-class its "Objects" property; vectors reach that property through their superclass,
// the buffer. Element access works on a shared head of count and data pointer and hands out views
// into the storage, not copies.
qIMPLEMENT_CLASS(qICollectionAccess);

// Can be called repeatedly: the buffer constructor and _qSetUnderCollectionBase both call it
// before they use ms_pMetaClass. The first call creates and registers the base, later ones find it
// in the lister by its id.
template <>
void qCTRegisterClass<qICollectionBase>::InitializeMetaClass()
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    if (qIMetaClass* const pFound = roLister.TryFindMetaClass(qICollectionBase::c_uClassId))
    {
        ms_pMetaClass = pFound;
        return;
    }
    qCMetaClass* const pMetaClass = new qCMetaClass();
    ms_pMetaClass = pMetaClass;
    pMetaClass->SetName("qICollectionBase"_qs);
    pMetaClass->SetLabel("Collection"_qs);
    // The id has to be set before registration, because the lookup above searches by it.
    pMetaClass->SetId(qICollectionBase::c_uClassId);
    roLister.RegisterMetaClass(*pMetaClass, nullptr);
}

namespace
{
// The placeholders double as a "not named yet" mark: BuildFinalName composes a name only while
// m_sName still equals one of them.
qCTStr<char> const c_sBufferPlaceholder("qCTBuffer<>", true, true);
qCTStr<char> const c_sVectorPlaceholder("qCTVectorr<>", true, true);

// "<prefix><element name>>" and "<label prefix><element label or name>".
void _qBuildCollectionName(qIMetaClass& a_roMetaClass, qIMetaType const* a_pElement, char const* a_szName,
                           char const* a_szLabel)
{
    // Without an element type nothing is changed, so the placeholder name stays.
    if (!a_pElement)
        return;
    // The element goes first, because its name is copied into this one. For a buffer of buffers of
    // int, the inner name must be complete before the outer one wraps it, or the outer would
    // contain the inner placeholder.
    const_cast<qIMetaType*>(a_pElement)->BuildFinalName();
    qCTString<char> sName(a_szName);
    a_pElement->AppendName(sName);
    sName._AddChar('>');
    a_roMetaClass.SetName(sName);
    qCTString<char> sLabel(a_szLabel);
    sLabel._AddStr(a_pElement->GetLabel());
    a_roMetaClass.SetLabel(sLabel);
}

qCGlobalFunction _qRegisterBufferObjectProperties_GlobFunc(&_qRegisterBufferObjectProperties,
                                                           qSGlobalFunctionPriority::ReflectionAdditionalAccess,
                                                           "_qRegisterBufferObjectProperties");
} // namespace

void _qRegisterBufferObjectProperties(bool a_bInit)
{
    // The call with false does nothing; the properties are not taken back here.
    if (a_bInit)
        qIBufferMetaClass::RegisterBufferObjectProperties();
}

void qICollectionMetaClass::Clear()
{
    qCMetaClass::Clear();
    m_sComposedName.Clear();
    m_sComposedLabel.Clear();
}

// ------------------------------------------------------------------ buffers

qIBufferMetaClass::qIBufferMetaClass(qIMetaType const* a_pElement) : m_pObjectType(a_pElement)
{
    // Makes sure the common base exists, so that Initialize can find it in ms_pMetaClass.
    qCTRegisterClass<qICollectionBase>::InitializeMetaClass();
    SetName(c_sBufferPlaceholder);
    SetLabel("Buffer"_qs);
    SetId(c_uClassId);
}

void qIBufferMetaClass::Initialize()
{
    // The superclass is linked before the base initialization runs, so that step already sees the
    // class in its place under qICollectionBase.
    if (qIMetaClass* const pBase = qCTRegisterClass<qICollectionBase>::ms_pMetaClass)
        SetSuperClass(*pBase);
    qCMetaClass::Initialize();
}

void qIBufferMetaClass::BuildFinalName()
{
    // A second call is harmless: after the first the name no longer equals the placeholder and is
    // left alone.
    if (m_sName.Equals(c_sBufferPlaceholder))
        _qBuildCollectionName(*this, m_pObjectType, "qCTBuffer<", "Buffer of ");
}

void qIBufferMetaClass::CleanFinalName()
{
    qCMetaClass::CleanFinalName();
    // Passes the clean-up on to the element type, so a nested collection is cleaned down to its
    // innermost element.
    if (m_pObjectType)
        const_cast<qIMetaType*>(m_pObjectType)->CleanFinalName();
}

void qIBufferMetaClass::RegisterBufferObjectProperties()
{
    for (qIMetaClass* pMetaClass : qCMetaClassLister::GrabInstance().GetMetaClasses())
    {
        // Only buffers pass, which also makes the cast below valid. Vectors are skipped because
        // their GetObjectField asks the buffer above them.
        if (pMetaClass->GetId() != c_uClassId)
            continue;
        qIBufferMetaClass& roBuffer = *static_cast<qIBufferMetaClass*>(pMetaClass);
        // Each buffer meta-class gets a property of its own, since SetClass ties the property to
        // one element type. Run this once: another pass would register a second "Objects" on every
        // buffer.
        qIBufferObjectMetaProperty* const pProperty = new qIBufferObjectMetaProperty();
        __qRegisterProperty(0, roBuffer, *pProperty, qIBufferObjectMetaProperty::c_uMemberId, "Objects"_qs,
                            qCTStr<char>());
        roBuffer.m_pObjectField = pProperty;
    }
}

// ------------------------------------------------------------------ vectors

qIVectorMetaClass::qIVectorMetaClass()
{
    SetName(c_sVectorPlaceholder);
    SetLabel("Vector"_qs);
    SetId(c_uClassId);
}

// A vector stores no element type and asks its superclass. The cast is unchecked, so the
// superclass of a vector must be a qIBufferMetaClass. Before one is set the answer is null.
qIMetaType const* qIVectorMetaClass::GetObjectType() const
{
    qIMetaClass const* const pSuper = GetSuperClass();
    return pSuper ? static_cast<qIBufferMetaClass const*>(pSuper)->GetObjectType() : nullptr;
}

qIBufferObjectMetaProperty* qIVectorMetaClass::GetObjectField() const
{
    // Also null while the buffer has not yet been given its "Objects" property.
    qIMetaClass const* const pSuper = GetSuperClass();
    return pSuper ? static_cast<qIBufferMetaClass const*>(pSuper)->GetObjectField() : nullptr;
}

void qIVectorMetaClass::BuildFinalName()
{
    if (m_sName.Equals(c_sVectorPlaceholder))
        _qBuildCollectionName(*this, GetObjectType(), "qCTVector<", "Vector of ");
}

void qIVectorMetaClass::CleanFinalName()
{
    qCMetaClass::CleanFinalName();
    if (qIMetaType const* const pElement = GetObjectType())
        const_cast<qIMetaType*>(pElement)->CleanFinalName();
}

// ---------------------------------------------------------- "Objects"

void qIBufferObjectMetaProperty::SetClass(qCMetaClass* a_pClass)
{
    qIMetaProperty::SetClass(a_pClass);
    // The property's type is the element type of the buffer it belongs to, so a_pClass must be a
    // qIBufferMetaClass. Detaching with null clears the type, and _GetValue and _SetValue then do
    // nothing.
    SetType(a_pClass ? static_cast<qIBufferMetaClass*>(a_pClass)->GetObjectType() : nullptr);
}

unsigned int qIBufferObjectMetaProperty::_GetIndexMax(void const* a_pBuffer) const
{
    return static_cast<_qSBufferHead const*>(a_pBuffer)->m_uLength;
}

void qIBufferObjectMetaProperty::_GetValue(void* a_pBuffer, qCVariant& a_roOut, unsigned int a_uIndex,
                                           unsigned int) const
{
    _qSBufferHead const& roHead = *static_cast<_qSBufferHead const*>(a_pBuffer);
    // On a bad index or without a type the out value keeps what it held, so a caller cannot tell
    // failure from the variant alone unless it passed an empty one.
    if (a_uIndex >= roHead.m_uLength || !m_pType)
        return;
    unsigned long const uSize = m_pType->GetObjectSizeAndAlign().m_uSize;
    // The step is in bytes: with 12-byte elements, index 2 lies 24 bytes past m_pData. The variant
    // refers to the element in place, so it must not outlive the buffer's storage.
    a_roOut.Construct(static_cast<char*>(roHead.m_pData) + a_uIndex * uSize, *m_pType, false);
}

// Replaces an element by destroying it and copy-constructing the new value in the same memory. The
// value is read as an object of m_pType without conversion, so the caller must pass one of that
// type.
void qIBufferObjectMetaProperty::_SetValue(void* a_pBuffer, qCVariant const& a_roValue, unsigned int a_uIndex,
                                           unsigned int) const
{
    _qSBufferHead const& roHead = *static_cast<_qSBufferHead const*>(a_pBuffer);
    if (a_uIndex >= roHead.m_uLength || !m_pType || a_roValue.IsEmpty())
        return;
    unsigned long const uSize = m_pType->GetObjectSizeAndAlign().m_uSize;
    void* const pElement = static_cast<char*>(roHead.m_pData) + a_uIndex * uSize;
    void const* pSource = a_roValue.GetValuePtr();
    // The value may be the element itself (or lie inside it): copy it out first.
    void* pTemporary = nullptr;
    // Tests whether the source starts within the element's bytes, from pElement up to but not
    // including pElement + uSize. Without the temporary, the destruct below would destroy the
    // source before it is copied.
    if (static_cast<char const*>(pSource) >= static_cast<char const*>(pElement) &&
        static_cast<char const*>(pSource) < static_cast<char const*>(pElement) + uSize)
        pSource = pTemporary = m_pType->CopyCreateObject(pSource);
    m_pType->DestructObject(pElement);
    m_pType->CopyConstructObject(pElement, pSource);
    // Only the temporary is destroyed here; a source outside the element still belongs to the
    // caller.
    if (pTemporary)
        m_pType->DestroyObject(pTemporary);
}

// ------------------------------------------------------------ fixed arrays

void _qInitArrayMetaClass(qIMetaClass& a_roMetaClass, qIMetaType const& a_roElement, unsigned int a_uCount,
                          unsigned long a_uSize, unsigned long a_uAlign)
{
    // Writes straight into the meta-class's name. With an element named float and a count of 4 it
    // becomes "qCTArray<float, 4>". The element's name is taken as it stands at this moment.
    qCTString<char>& rsName = a_roMetaClass.m_sName;
    rsName.Clear();
    rsName._AddStr("qCTArray<"_qs);
    a_roElement.AppendName(rsName);
    rsName.AddPrint(", %u>", a_uCount);
    qCTString<char> sLabel;
    sLabel.Print("Array of %u ", a_uCount);
    a_roElement.AppendLabel(sLabel);
    a_roMetaClass.SetLabel(sLabel);
    // Size and alignment come from the caller and are not derived from the element and count.
    a_roMetaClass.SetObjectSizeAndAlign(a_uSize, a_uAlign);
    a_roMetaClass.SetId(17615501);
}

namespace
{
void _qSetUnderCollectionBase(qIMetaClass& a_roMetaClass)
{
    // Creates the base on first use, so the order in which collection meta-classes are initialized
    // does not matter.
    qCTRegisterClass<qICollectionBase>::InitializeMetaClass();
    if (qIMetaClass* const pBase = qCTRegisterClass<qICollectionBase>::ms_pMetaClass)
        static_cast<qCKindMetaClass&>(a_roMetaClass).SetSuperClass(*pBase);
}
} // namespace

void _qInitMapMetaClass(qICollectionMetaClass& a_roMetaClass, qIMetaType const& a_roPair)
{
    // The cast is unchecked: a map's element type must be a pair meta-class, whose two halves are
    // the key and value types. For int and float the name becomes "qCTMap<int, float>".
    qIPairMetaClass const& roPair = static_cast<qIPairMetaClass const&>(a_roPair);
    qCTString<char>& rsName = a_roMetaClass.m_sComposedName;
    rsName = "qCTMap<"_qs;
    roPair.m_pFirstType->AppendName(rsName);
    rsName._AddStr(", "_qs);
    roPair.m_pSecondType->AppendName(rsName);
    rsName._AddChar('>');
    a_roMetaClass.SetName(rsName);
    qCTString<char>& rsLabel = a_roMetaClass.m_sComposedLabel;
    rsLabel = "Map of "_qs;
    roPair.m_pFirstType->AppendLabel(rsLabel);
    rsLabel._AddStr(" to "_qs);
    roPair.m_pSecondType->AppendLabel(rsLabel);
    a_roMetaClass.SetLabel(rsLabel);
    _qSetUnderCollectionBase(a_roMetaClass);
    a_roMetaClass.SetId(17615400);
}

// The element type is ignored, so node lists of different elements share one name and label.
void _qInitNodeListMetaClass(qICollectionMetaClass& a_roMetaClass, qIMetaType const&)
{
    a_roMetaClass.SetName("qCTNodeList<>"_qs);
    a_roMetaClass.SetLabel("Node list"_qs);
    _qSetUnderCollectionBase(a_roMetaClass);
    a_roMetaClass.SetId(17615401);
}

void _qInitTinyNodeListMetaClass(qICollectionMetaClass& a_roMetaClass, qIMetaType const& a_roElement,
                                 unsigned int a_uCount)
{
    qCTString<char>& rsName = a_roMetaClass.m_sComposedName;
    rsName = "qCTTinyNodeList<"_qs;
    a_roElement.AppendName(rsName);
    // The count goes into the name only. Lists of the same element with different counts therefore
    // differ in name but share a label.
    rsName.AddPrint(", %d>", static_cast<int>(a_uCount));
    a_roMetaClass.SetName(rsName);
    qCTString<char>& rsLabel = a_roMetaClass.m_sComposedLabel;
    rsLabel = "Tiny node list of "_qs;
    a_roElement.AppendLabel(rsLabel);
    a_roMetaClass.SetLabel(rsLabel);
    // Fixed at 8 bytes with alignment 8, whatever the element type and count.
    a_roMetaClass.SetObjectSizeAndAlign(8, 8);
    a_roMetaClass.SetId(17615497);
}

// Keeps pointers to both types, which must outlive this meta-class. The name is composed here at
// once, with no placeholder stage, so both types need their names by now.
qIPairMetaClass::qIPairMetaClass(qIMetaType const& a_roFirst, qIMetaType const& a_roSecond)
    : m_pFirstType(&a_roFirst), m_pSecondType(&a_roSecond)
{
    m_sComposedName = "qCTPair<"_qs;
    a_roFirst.AppendName(m_sComposedName);
    m_sComposedName._AddStr(", "_qs);
    a_roSecond.AppendName(m_sComposedName);
    m_sComposedName._AddChar('>');
    SetName(m_sComposedName);
    m_sComposedLabel = "Pair of "_qs;
    a_roFirst.AppendLabel(m_sComposedLabel);
    m_sComposedLabel._AddStr(" and "_qs);
    a_roSecond.AppendLabel(m_sComposedLabel);
    SetLabel(m_sComposedLabel);
    SetId(c_uClassId);
}

void qIPairMetaClass::Clear()
{
    qCMetaClass::Clear();
    m_sComposedName.Clear();
    m_sComposedLabel.Clear();
}

// Writes the pair's own id, then the first type's, then the second's. The order matters: it keeps
// a pair of int and float distinct from a pair of float and int.
void qIPairMetaClass::AppendId(qCMetaTypeFullId& a_roId) const
{
    a_roId.Append(c_uClassId, false);
    m_pFirstType->AppendId(a_roId);
    m_pSecondType->AppendId(a_roId);
}

void qINativeArrayMetaAttribute::_GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int a_uIndex,
                                           unsigned int a_uExtra) const
{
    // The index 0xFFFFFFFF skips the range check and goes on to the base method. Any other must be
    // below m_uCount: with a count of 4, index 4 returns and leaves the out value alone.
    if (a_uIndex != 0xFFFFFFFFu && a_uIndex >= m_uCount)
        return;
    qIMetaAttribute::_GetValue(a_pObject, a_roOut, a_uIndex, a_uExtra);
}

void qINativeArrayMetaAttribute::GetChildren(void* a_pObject, qCTVector<qCRecSubject, qCBasicAllocator, 0>& a_rvOut) const
{
    unsigned long const uSize = m_pType->GetObjectSizeAndAlign().m_uSize;
    for (unsigned int i = 0; i < m_uCount; ++i)
    {
        qCVariant oElement;
        // With offset 16 and 4-byte elements, child 3 lies at byte 16 + 3 * 4 = 28 of the object.
        // The variant refers to the array in place.
        oElement.Construct(static_cast<char*>(a_pObject) + m_uOffset + i * uSize, *m_pType, false);
        // Children are appended to what the vector already holds, each with this attribute and its
        // index, so it can be traced back to its slot.
        a_rvOut.AddParam(oElement, nullptr, 0, this, i);
    }
}

// -------------------------------------------------------- collection access

bool qICollectionAccess::SetLength(qCRecSubject const& a_roSubject, unsigned int a_uLength) const
{
    // The test of the pointer comes first, so a null hook is never called. A false can mean either
    // no hook or a refusal by the hook; CanSetLength tells them apart.
    return m_pfSetLength && m_pfSetLength(a_roSubject, a_uLength);
}

bool qICollectionAccess::AddObject(qCRecSubject const& a_roSubject) const
{
    return m_pfAddObject && m_pfAddObject(a_roSubject);
}

bool qICollectionAccess::RemoveIndexedObject(qCRecSubject const& a_roSubject, unsigned int a_uIndex) const
{
    // The index is passed on without a check against GetLength, so the hook has to deal with one
    // past the end.
    return m_pfRemoveIndexedObject && m_pfRemoveIndexedObject(a_roSubject, a_uIndex);
}

bool qICollectionAccess::CloneIndexedObject(qCRecSubject const& a_roSubject, unsigned int a_uIndex) const
{
    return m_pfCloneIndexedObject && m_pfCloneIndexedObject(a_roSubject, a_uIndex);
}

bool qICollectionAccess::SwapIndexedObjects(qCRecSubject const& a_roSubject, unsigned int a_uFirst,
                                            unsigned int a_uSecond) const
{
    // Equal indexes are not filtered out and reach the hook too.
    return m_pfSwapIndexedObjects && m_pfSwapIndexedObjects(a_roSubject, a_uFirst, a_uSecond);
}

bool qICollectionAccess::CopyIndexedObject(qCRecSubject const& a_roSubject, unsigned int a_uIndex,
                                           qCTString<char>& a_rsText, bool a_bFlag) const
{
    return m_pfCopyIndexedObject && m_pfCopyIndexedObject(a_roSubject, a_uIndex, a_rsText, a_bFlag);
}

bool qICollectionAccess::PasteValuesIndexedObject(qCRecSubject const& a_roSubject, unsigned int a_uIndex,
                                                  qCTString<char>& a_rsText) const
{
    return m_pfPasteValuesIndexedObject && m_pfPasteValuesIndexedObject(a_roSubject, a_uIndex, a_rsText);
}

bool qICollectionAccess::PasteObjectAsNew(qCRecSubject const& a_roSubject, qCTStr<char> const& a_rsText) const
{
    return m_pfPasteObjectAsNew && m_pfPasteObjectAsNew(a_roSubject, a_rsText);
}

void qICollectionAccess::GetAddObjectLabel(qCRecSubject const& a_roSubject, qCTString<char>& a_rsOut) const
{
    if (m_pfAddObjectLabel)
    {
        // The hook receives the string with its old content, while the default path below
        // overwrites it.
        m_pfAddObjectLabel(a_roSubject, a_rsOut);
        return;
    }
    a_rsOut = "Add new item to "_qs;
    // The field's label, or the value type's for a root subject.
    if (a_roSubject.m_pField)
        a_rsOut._AddStr(a_roSubject.m_pField->GetLabel());
    else if (qIMetaType const* const pType = a_roSubject.m_oValue.GetType())
        a_rsOut._AddStr(pType->GetLabel());
}

void qICollectionAccess::GetObjectLabel(qCRecSubject const& a_roCollection, unsigned int a_uIndex,
                                        qCTString<char>& a_rsOut) const
{
    if (m_pfObjectLabel)
        m_pfObjectLabel(a_roCollection, a_uIndex, a_rsOut);
    else
        GetDefaultObjectLabel(a_roCollection, a_uIndex, a_rsOut);
}

void qICollectionAccess::GetDefaultObjectLabel(qCRecSubject const&, unsigned int a_uIndex, qCTString<char>& a_rsOut)
{
    // The index counts from 0. By printf rules the space flag reserves a place for the sign and
    // the width is at least 2, so index 3 gives "Item  3" and index 12 gives "Item  12", both with
    // two blanks.
    a_rsOut.Print("Item % 2d", static_cast<int>(a_uIndex));
}

void qICollectionAccess::GetObjectFolder(qCRecSubject const& a_roCollection, unsigned int a_uIndex,
                                         qCTString<char>& a_rsOut) const
{
    if (m_pfObjectFolder)
        m_pfObjectFolder(a_roCollection, a_uIndex, a_rsOut);
}

void qICollectionAccess::GetObjectExtraIcons(qCRecSubject const& a_roCollection, unsigned int a_uIndex,
                                             qCCollectionAccessExtraIconInfoVector& a_rvOut) const
{
    // Without a hook the vector is not cleared, so a caller that reuses one must empty it first.
    if (m_pfExtraIcons)
        m_pfExtraIcons(a_roCollection, a_uIndex, a_rvOut);
}

unsigned int qIBufferCollectionAccess::GetLength(qCVariant const& a_roCollection) const
{
    // An empty variant counts as length 0. Otherwise the value must begin with a _qSBufferHead, as
    // the pointer is read as one.
    return a_roCollection.IsEmpty() ? 0 : static_cast<_qSBufferHead const*>(a_roCollection.GetValuePtr())->m_uLength;
}

qIMetaProperty* qIBufferCollectionAccess::GetObjectField(qCVariant const& a_roCollection) const
{
    qIMetaType const* const pType = a_roCollection.GetType();
    if (!pType)
        return nullptr;
    // The id decides which cast is valid. Both branches end at the same buffer property, since the
    // vector forwards to its superclass; other types give null.
    if (pType->GetId() == qIBufferMetaClass::c_uClassId)
        return static_cast<qIBufferMetaClass const*>(pType)->GetObjectField();
    if (pType->GetId() == qIVectorMetaClass::c_uClassId)
        return static_cast<qIVectorMetaClass const*>(pType)->GetObjectField();
    return nullptr;
}

bool _qGetBufferObject(qCVariant const& a_roCollection, unsigned int a_uIndex, qIMetaType const* a_pElementType,
                       unsigned long a_uElementSize, qCVariant& a_roOut)
{
    // Both checks return before a_roOut is touched, so on false it still holds its earlier value.
    if (a_roCollection.IsEmpty() || !a_pElementType)
        return false;
    _qSBufferHead const& roHead = *static_cast<_qSBufferHead const*>(a_roCollection.GetValuePtr());
    if (a_uIndex >= roHead.m_uLength)
        return false;
    // The element size comes from the caller and must match a_pElementType, or every index above 0
    // would point to the wrong byte. The result is a view that is valid only while the buffer
    // keeps this storage.
    a_roOut.Construct(static_cast<char*>(roHead.m_pData) + a_uIndex * a_uElementSize, *a_pElementType, false);
    return true;
}

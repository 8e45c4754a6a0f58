// Member bases: categories, chain links, offsets, call arguments.
#include "Common/Reflection/qMetaMember.h"

#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaType.h"
#include "Common/Reflection/qSubject.h"

// The class and type pointers stay as they were.
void qIMetaMember::Clear()
{
    qIMetaItem::Clear();
    m_sCategory.Clear();
}

qIMetaField::qIMetaField(bool a_bOption1, bool a_bOption2, bool a_bSerialized) : qIMetaMember(a_bOption1, a_bOption2)
{
    // The masks passed here are bit sets, so one call drops both flags. Attributes then pass true
    // for the serialized flag and properties false.
    SetFlag(c_uFlagConst | c_uFlagReadOnly, false);
    SetFlag(c_uFlagSerialized, a_bSerialized);
}

qIMetaField::~qIMetaField()
{
    _DestroyConstraints();
}

void qIMetaField::Clear()
{
    qIMetaMember::Clear();
    _DestroyConstraints();
}

// Emptying the list after the deletes matters: Clear and the destructor both come through here,
// and a stale pointer would be deleted twice.
void qIMetaField::_DestroyConstraints()
{
    for (qIMetaConstraint* pConstraint : m_vpConstraints)
        delete pConstraint;
    m_vpConstraints.Clear();
}

void qIMetaField::AddConstraint(qIMetaConstraint& a_roConstraint)
{
    m_vpConstraints.AddParam(&a_roConstraint);
}

// Constraints run in the order they were added, and an empty list accepts everything. Apply may
// alter the value behind the variant, which is why SetValue hands over a copy.
bool qIMetaField::ApplyConstraints(qCVariant const& a_roValue) const
{
    for (qIMetaConstraint const* pConstraint : m_vpConstraints)
        if (!pConstraint->Apply(a_roValue))
            return false;
    return true;
}

bool qIMetaField::SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int a_uIndex,
                           unsigned int a_uExtra) const
{
    // The emptiness test must come first, since the type check below reads the value's type.
    if (a_roValue.IsEmpty() || !_CanSetValue())
        return false;
    // 0xFFFFFFFF stands for the whole field and skips the bound. With a bound of 4, index 3 passes
    // and 4 is refused; a field that isn't indexed skips this test.
    if (a_uIndex != 0xFFFFFFFFu && _IsIndexed() && a_uIndex >= _GetIndexMax(a_pObject))
        return false;
    // The variant-value property has no type and takes any value.
    if (m_pType && !a_roValue.GetType()->IsKindOf(*m_pType))
        return false;
    if (m_vpConstraints.GetLength() == 0)
    {
        _SetValue(a_pObject, a_roValue, a_uIndex, a_uExtra);
        return true;
    }
    // The object is written only after the last constraint has accepted, so a refusal midway
    // leaves both it and the caller's value unchanged.
    qCVariant oCopy;
    oCopy.ConstructCopy(a_roValue);
    if (!ApplyConstraints(oCopy))
        return false;
    _SetValue(a_pObject, oCopy, a_uIndex, a_uExtra);
    return true;
}

// Subjects without an object are skipped, so an empty list, or one with no objects at all, answers
// true.
bool qIMetaField::AreAllValuesEqualTo(qCTBuffer<qCRecSubject> const& a_aSubjects, qCVariant const& a_roValue) const
{
    for (qCRecSubject const& roSubject : a_aSubjects)
    {
        void* const pObject = roSubject.m_oValue.GetValuePtr();
        if (!pObject)
            continue;
        qCVariant oValue;
        _GetValue(pObject, oValue, 0xFFFFFFFFu, 0);
        // An empty variant on either side counts as a difference, even when both are empty.
        if (oValue.IsEmpty() || a_roValue.IsEmpty() ||
            !qTestVariantValuesEquality(*oValue.GetType(), oValue.GetValuePtr(), a_roValue.GetValuePtr()))
            return false;
    }
    return true;
}

// The adapter must come from new, because the user data entry deletes it when the entry goes. With
// neither an aspect given nor a type set, the aspect stays null and neither FindAdapter overload
// returns the adapter.
void qIMetaField::AddAdapter(qIMetaAdapter& a_roAdapter, qIMetaAspect* a_pAspect)
{
    unsigned int const uKey = a_roAdapter.GetApiMetaClass()->GetId();
    AddUserData(*new qCTOwnPointerMetaItemUserData<qIMetaAdapter>(uKey, &a_roAdapter));
    if (!a_pAspect && m_pType)
        a_pAspect = const_cast<qIMetaAspect*>(m_pType->GetDefaultAspect());
    a_roAdapter.m_pAspect = a_pAspect;
}

qIMetaAdapter* qIMetaField::FindAdapter(unsigned int a_uKey) const
{
    qIMetaItemUserData* const pData = FindUserData(a_uKey);
    if (!pData)
        return nullptr;
    // The cast relies on the keys of API classes being used for adapter entries alone; the owning
    // entry derives from this type.
    qIMetaAdapter* const pAdapter = static_cast<qCTMetaItemUserData<qIMetaAdapter*>*>(pData)->m_tValue;
    return pAdapter->m_pAspect && pAdapter->m_pAspect->IsDefault() ? pAdapter : nullptr;
}

qIMetaAdapter* qIMetaField::FindAdapter(unsigned int a_uKey, qIMetaAspect const& a_roAspect) const
{
    qIMetaItemUserData* const pData = FindUserData(a_uKey);
    if (!pData)
        return nullptr;
    qIMetaAdapter* const pAdapter = static_cast<qCTMetaItemUserData<qIMetaAdapter*>*>(pData)->m_tValue;
    // Aspects are matched by address, and this one need not be a default aspect.
    return pAdapter->m_pAspect == &a_roAspect ? pAdapter : nullptr;
}

void* qIMetaField::FindAdaptedApi(unsigned int a_uKey) const
{
    qIMetaAdapter* const pAdapter = FindAdapter(a_uKey);
    return pAdapter ? pAdapter->GetApiPtr() : nullptr;
}

void* qIMetaField::FindAdaptedApi(unsigned int a_uKey, qIMetaAspect const& a_roAspect) const
{
    qIMetaAdapter* const pAdapter = FindAdapter(a_uKey, a_roAspect);
    return pAdapter ? pAdapter->GetApiPtr() : nullptr;
}

void qIMetaAttribute::_GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int a_uIndex, unsigned int) const
{
    // The false makes a view that owns nothing, so the variant must not outlive the object.
    a_roOut.Construct(static_cast<char*>(a_pObject) + GetAttributeOffset(a_uIndex), *m_pType, false);
}

void qIMetaAttribute::_SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int a_uIndex,
                                unsigned int) const
{
    void* const pValue = static_cast<char*>(a_pObject) + GetAttributeOffset(a_uIndex);
    // The slot already holds a live value, and copy construction treats it as raw memory; without
    // this step, whatever the old value owned would leak.
    m_pType->DestructObject(pValue);
    m_pType->CopyConstructObject(pValue, a_roValue.GetValuePtr());
}

void qIMetaAttribute::GetChildren(void* a_pObject, qCTVector<qCRecSubject, qCBasicAllocator, 0>& a_rvOut) const
{
    qCVariant oValue;
    _GetValue(a_pObject, oValue, 0xFFFFFFFFu, 0);
    a_rvOut.AddParam(qCSubject(oValue, nullptr, 0), this, 0xFFFFFFFFu);
}

// Indices run from 0, so an aspect using GetFourAdapters yields 0 to 3. Results are added after
// what the vector already holds.
void qIMetaAspect::GetAdapters(qCVariant const& a_roValue, qCTVector<qCSubject, qCBasicAllocator, 0>& a_rvOut) const
{
    unsigned int const uCount = GetAdaptersCount(a_roValue);
    for (unsigned int i = 0; i < uCount; ++i)
        a_rvOut.AddParam(a_roValue, this, i);
}

void qIMetaAspect::GetAdapterChildren(qCSubject const& a_roSubject,
                                      qCTVector<qCSubject, qCBasicAllocator, 0>& a_rvOut) const
{
    qCTVector<qSAdapterChild, qCBasicAllocator, 0> vChildren;
    // Picks the virtual overload by its vector type. The base version adds nothing, so a plain
    // aspect yields no children.
    GetAdapterChildren(a_roSubject, vChildren);
    for (qSAdapterChild const& roChild : vChildren)
        a_rvOut.AddParam(roChild.m_oValue, roChild.m_pAspect, roChild.m_uIndex);
}

unsigned long qIMetaAttribute::GetAttributeOffset(unsigned int a_uIndex) const
{
    if (a_uIndex == 0 || a_uIndex == 0xFFFFFFFFu || !m_pType)
        return m_uOffset;
    // With offset 16 and a 4-byte type, index 3 gives 16 + 3 * 4 = 28. Without a type there is no
    // element size, so the case above returns the plain offset.
    return m_uOffset + static_cast<unsigned long>(a_uIndex) * m_pType->GetObjectSizeAndAlign().m_uSize;
}

void qIMetaProperty::Clear()
{
    qIMetaField::Clear();
    m_sGuessedLabel.Clear();
}

qIMetaCall::qIMetaCall() : qIMetaMember(false, true)
{
    m_oReturn.SetName("return"_qs);
}

qIMetaCall::~qIMetaCall()
{
    for (qCMetaArgument* pArgument : m_vpArguments)
        delete pArgument;
}

void qIMetaCall::Clear()
{
    qIMetaMember::Clear();
    for (qCMetaArgument* pArgument : m_vpArguments)
        delete pArgument;
    // Must follow the deletes, or the destructor would free the same arguments again.
    m_vpArguments.Clear();
    m_oReturn.Clear();
    m_sCleanName.Clear();
}

void qIMetaCall::SetName(qCTStr<char> const& a_rsName)
{
    qIMetaMember::SetName(a_rsName);
    // Derived from the stored name, so the base call has to run first. Each rename overwrites
    // changes made through GrabCleanName.
    m_sCleanName = qIMetaItem::GetCleanName(m_sName);
}

qCMetaArgument& qIMetaCall::AddArgument()
{
    qCMetaArgument* const pArgument = new qCMetaArgument();
    m_vpArguments.AddParam(pArgument);
    // The reference survives later additions, since growing the list moves pointers and not
    // arguments. The call keeps ownership.
    return *pArgument;
}

void qIMetaAdapter::Clear()
{
    qIMetaMember::Clear();
    // Only detaches: the aspect is not deleted, and field lookups no longer return this adapter
    // until it gets an aspect again.
    m_pAspect = nullptr;
}

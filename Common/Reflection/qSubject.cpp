// Subject records.
#include "Common/Reflection/qSubject.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMember.h"

// Reads and writes reflected fields through a tree of subjects, where a parent's value designates
// the object that its children's fields belong to. BuildFieldChild links a child and fills its
// value from that object, while later reads and writes go back to the object through the field. A
// write that lands in a copy owned by a parent is carried upwards by SetValue, so the ancestors
// must stay linked and alive while a child is used. Labels and units are found along the same
// parent links, and access interfaces on the field before the value type.
qCSubject::qCSubject(qCVariant const& a_roValue, qIMetaAspect const* a_pAspect, unsigned int a_uIndex)
    : m_oValue(a_roValue), m_pAspect(a_pAspect), m_uIndex(a_uIndex)
{
    // An empty value has no type to ask, so its aspect stays null and the base FindApi then
    // returns null.
    if (!m_pAspect && m_oValue.GetType())
        m_pAspect = m_oValue.GetType()->GetDefaultAspect();
}

void qCSubject::Copy(qCSubject const& a_roOther)
{
    m_oValue = a_roOther.m_oValue;
    m_pAspect = a_roOther.m_pAspect;
    m_uIndex = a_roOther.m_uIndex;
}

bool qCSubject::operator==(qCSubject const& a_roOther) const
{
    // Addresses are compared, not contents, so equal values held in two separate copies count as
    // different.
    return m_oValue.GetValuePtr() == a_roOther.m_oValue.GetValuePtr() && m_pAspect == a_roOther.m_pAspect &&
           m_uIndex == a_roOther.m_uIndex;
}

void* qCSubject::FindApi(qIMetaClass const& a_roApi, bool a_bRecursive) const
{
    if (m_oValue.IsEmpty() || !m_pAspect)
        return nullptr;
    return m_oValue.GetType()->FindAdaptedApi(a_roApi, *m_pAspect, a_bRecursive);
}

qCRecSubject::qCRecSubject(qCSubject const& a_roSubject, qIMetaField const* a_pField, unsigned int a_uElementIndex)
    : qCSubject(a_roSubject), m_pMember(a_pField), m_pField(a_pField), m_uElementIndex(a_uElementIndex)
{
}

void qCRecSubject::Copy(qCRecSubject const& a_roOther)
{
    qCSubject::Copy(a_roOther);
    m_pMember = a_roOther.m_pMember;
    m_pField = a_roOther.m_pField;
    m_uElementIndex = a_roOther.m_uElementIndex;
}

// ---------------------------------------------------------- record subjects

void qCRecSubject::Set(void* a_pObject, qIMetaType const& a_roType, qIMetaAspect const* a_pAspect,
                       unsigned int a_uIndex, qIMetaField const* a_pField, unsigned int a_uElementIndex)
{
    qCVariant oView;
    // The view designates a_pObject itself, so writes below this subject reach the caller's
    // object, which must outlive it.
    oView.Construct(a_pObject, a_roType, false);
    Set(oView, a_pAspect, a_uIndex, a_pField, a_uElementIndex);
}

void qCRecSubject::Set(qCVariant const& a_roValue, qIMetaAspect const* a_pAspect, unsigned int a_uIndex,
                       qIMetaField const* a_pField, unsigned int a_uElementIndex)
{
    // The temporary's constructor resolves a null aspect. Only value, aspect and index are taken
    // over, so a subject already in a tree keeps its place.
    qCSubject::Copy(qCSubject(a_roValue, a_pAspect, a_uIndex));
    m_pMember = a_pField;
    m_pField = a_pField;
    m_uElementIndex = a_uElementIndex;
}

void qCRecSubject::SetAsMethod(qIMetaMethod const& a_roMethod)
{
    m_oValue.Destruct();
    m_pAspect = nullptr;
    m_uIndex = 0;
    m_pMember = &a_roMethod;
    // The null field makes _Write refuse and stops the upward walks of SetValue and FindFieldUnits
    // at this level.
    m_pField = nullptr;
    m_uElementIndex = 0xFFFFFFFFu;
}

void qCRecSubject::BuildFieldChild(qCRecSubject& a_roChild)
{
    // Linking comes before the early return, so a method child still gets the parent that
    // InvokeMethod needs.
    AddChild(a_roChild);
    void* const pObject = m_oValue.GetValuePtr();
    if (!a_roChild.m_pField || !pObject)
        return;
    a_roChild.m_pField->_GetValue(pObject, a_roChild.m_oValue, 0xFFFFFFFFu, 0);
    // The type is known only after the read, so a child set with an empty value gets its aspect
    // here; one chosen beforehand is kept.
    if (!a_roChild.m_pAspect && a_roChild.m_oValue.GetType())
        a_roChild.m_pAspect = a_roChild.m_oValue.GetType()->GetDefaultAspect();
}

// Asks the field anew each time, so a change made after BuildFieldChild is seen even where
// m_oValue holds an older copy.
void qCRecSubject::GetValue(qCVariant& a_roOut) const
{
    void* const pObject = _GetParentObject();
    if (!m_pField || !pObject)
    {
        a_roOut = m_oValue;
        return;
    }
    m_pField->_GetValue(pObject, a_roOut, m_uElementIndex, m_uIndex);
}

bool qCRecSubject::_Write(qCVariant const& a_roValue) const
{
    void* const pObject = _GetParentObject();
    // The order of the tests matters: a non-null pObject proves that m_pParent may be
    // dereferenced.
    return m_pField && pObject && m_pField->SetValue(pObject, a_roValue, m_uElementIndex, m_pParent->m_uIndex);
}

bool qCRecSubject::SetValue(qCVariant const& a_roValue) const
{
    // For Owner.Vec.Y this changes Y inside the copy that Vec holds; the loop then starts at Vec
    // and stores the whole copy into Owner.
    if (!_Write(a_roValue))
        return false;
    // A copy held by an ancestor (a value read through a getter) is stored
    // back into its own owner, and so on up to the first root or method level.
    for (qCRecSubject const* p = m_pParent; p && p->m_pParent && p->m_pField; p = p->m_pParent)
        if (p->m_oValue.IsOwned() && !p->m_pField->HasFlag(qIMetaField::c_uFlagReadOnly) && p->m_pField->_CanSetValue())
            p->_Write(p->m_oValue);
    // The result stands for the first write; what the ancestors' _Write returned does not alter
    // it.
    return true;
}

bool qCRecSubject::TrySetValue(qCVariant const& a_roValue) const
{
    if (!m_pField || m_pField->HasFlag(qIMetaField::c_uFlagReadOnly) || !m_pField->_CanSetValue())
        return false;
    return SetValue(a_roValue);
}

bool qCRecSubject::InvokeMethod(qCTBuffer<qCVariant> const& a_aArguments, qCVariant* a_pResult) const
{
    qIMetaMethod const* const pMethod = GetMethod();
    void* const pObject = _GetParentObject();
    return pMethod && pObject && pMethod->Invoke(pObject, a_aArguments, a_pResult);
}

qIMetaMethod const* qCRecSubject::GetMethod() const
{
    // The kind is tested before the cast because m_pMember can just as well be a field.
    return m_pMember && m_pMember->GetItemType() == qIMetaItem::c_uItemMethod
             ? static_cast<qIMetaMethod const*>(m_pMember)
             : nullptr;
}

qCTStr<char> qCRecSubject::GetLabel() const
{
    if (m_pMember)
        return m_pMember->GetLabel();
    if (!m_oValue.IsEmpty())
        return m_oValue.GetType()->GetLabel();
    return qCTStr<char>();
}

void qCRecSubject::ComputeLabelRec(qCTString<char>& a_rsOut, qCTStr<char> const& a_rsSeparator) const
{
    if (m_pParent)
    {
        // The ancestors append first, so the text grows from the root down; a_rsOut is extended,
        // not cleared.
        m_pParent->ComputeLabelRec(a_rsOut, a_rsSeparator);
        a_rsOut._AddStr(a_rsSeparator);
    }
    a_rsOut._AddStr(GetLabel());
}

template <class C>
void qCRecSubject::_FormatTo(qCTString<C>& a_rsOut) const
{
    if (m_pParent)
    {
        m_pParent->_FormatTo(a_rsOut);
        a_rsOut._AddChar(C('.'));
    }
    a_rsOut._AddStr(GetLabel());
}

void qCRecSubject::FormatTo(qCTString<char>& a_rsOut) const
{
    // The braces are added outside the recursion, so they enclose the whole path once.
    a_rsOut._AddChar('{');
    _FormatTo(a_rsOut);
    a_rsOut._AddChar('}');
}

void qCRecSubject::FormatTo(qCTString<wchar_t>& a_rsOut) const
{
    a_rsOut._AddChar(L'{');
    _FormatTo(a_rsOut);
    a_rsOut._AddChar(L'}');
}

qIMetaItemUserData* qCRecSubject::GetIconData() const
{
    // With a field, the aspect and the value are not consulted: the result is the field's icon,
    // else its declared type's, else null.
    if (m_pField)
    {
        qIMetaItemUserData* const pData = m_pField->GetIconData();
        return pData || !m_pField->GetType() ? pData : m_pField->GetType()->GetIconData();
    }
    if (m_pAspect && !m_pAspect->IsDefault())
        if (qIMetaItemUserData* const pData = m_pAspect->GetIconData())
            return pData;
    return m_oValue.IsEmpty() ? nullptr : m_oValue.GetType()->GetIconData();
}

qCUnitConvert const& qCRecSubject::FindFieldUnits() const
{
    // A component without a unit takes that of the nearest field above it, so Y would use one set
    // on Vec. The walk ends at the first level without a field.
    for (qCRecSubject const* p = this; p && p->m_pField; p = p->m_pParent)
        if (p->m_pField->m_oUnit.m_pCompute || p->m_pField->m_oUnit.m_pDisplay)
            return p->m_pField->m_oUnit;
    return qCUnitConvert::Null;
}

void* qCRecSubject::FindApi(qIMetaClass const& a_roApi, bool a_bRecursive) const
{
    if (m_pField)
    {
        // a_bRecursive has no part in the field lookup; it applies only to the search on the value
        // type.
        qIMetaAdapter const* const pAdapter =
            m_pAspect ? m_pField->FindAdapter(a_roApi.GetId(), *m_pAspect) : m_pField->FindAdapter(a_roApi.GetId());
        if (pAdapter)
            return pAdapter->GetApiPtr();
    }
    return qCSubject::FindApi(a_roApi, a_bRecursive);
}

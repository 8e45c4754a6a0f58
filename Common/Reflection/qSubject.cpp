// Subject records.
#include "Common/Reflection/qSubject.h"

#include "Common/Reflection/qMetaMember.h"

qCSubject::qCSubject(qCVariant const& a_roValue, qIMetaAspect const* a_pAspect, unsigned int a_uIndex)
    : m_oValue(a_roValue), m_pAspect(a_pAspect), m_uIndex(a_uIndex)
{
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

// Serial classes and the set of serial types.
#include "Common/Serialization/qSerialTypeSet.h"

qCSerialClass::~qCSerialClass()
{
    // Each pass takes a field off the head, so the loop ends with an empty list and fields that
    // outlive the class don't point back at it.
    while (!m_lFields.IsEmpty())
        m_lFields.RemoveFirst()->m_pClass = nullptr;
}

void qCSerialClass::AddField(qCSerialField& a_roField)
{
    m_lFields.AddFirst(a_roField);
    a_roField.m_pClass = this;
}

void qCSerialClass::RemoveField(qCSerialField& a_roField)
{
    if (a_roField.m_pClass != this)
        return;
    m_lFields.Remove(a_roField);
    a_roField.m_pClass = nullptr;
}

void qCSerialTypeSet::_AddType(qISerialType& a_roType)
{
    m_vpTypes.AddParam(&a_roType);
    a_roType.m_pOwner = this;
}

void qCSerialTypeSet::_RemoveType(qISerialType& a_roType)
{
    // The owner is cleared only if the type was found here, so a type held by another set keeps
    // its owner.
    if (m_vpTypes.FindAndRemove(&a_roType))
        a_roType.m_pOwner = nullptr;
}

qISerialType* qCSerialTypeSet::FindType(unsigned int a_uId) const
{
    for (qISerialType* pType : m_vpTypes)
        if (pType->GetId() == a_uId)
            return pType;
    return nullptr;
}

void qCSerialTypeSet::Clear()
{
    for (qISerialType* pType : m_vpTypes)
        delete pType;
    // The pointers dangle after the deletes; emptying the list keeps a later Clear, such as the
    // destructor's, from deleting them again.
    m_vpTypes.Clear();
}

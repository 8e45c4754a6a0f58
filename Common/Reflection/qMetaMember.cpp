// Member bases: categories, chain links, offsets, call arguments.
#include "Common/Reflection/qMetaMember.h"

#include "Common/Reflection/qMetaType.h"

void qIMetaMember::Clear()
{
    qIMetaItem::Clear();
    m_sCategory.Clear();
}

qIMetaField::qIMetaField(bool a_bOption1, bool a_bOption2, bool a_bSerialized) : qIMetaMember(a_bOption1, a_bOption2)
{
    SetFlag(c_uFlagConst | c_uFlagReadOnly, false);
    SetFlag(c_uFlagSerialized, a_bSerialized);
}

unsigned long qIMetaAttribute::GetAttributeOffset(unsigned int a_uIndex) const
{
    if (a_uIndex == 0 || a_uIndex == 0xFFFFFFFFu || !m_pType)
        return m_uOffset;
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
    m_vpArguments.Clear();
    m_oReturn.Clear();
    m_sCleanName.Clear();
}

void qIMetaCall::SetName(qCTStr<char> const& a_rsName)
{
    qIMetaMember::SetName(a_rsName);
    m_sCleanName = qIMetaItem::GetCleanName(m_sName);
}

qCMetaArgument& qIMetaCall::AddArgument()
{
    qCMetaArgument* const pArgument = new qCMetaArgument();
    m_vpArguments.AddParam(pArgument);
    return *pArgument;
}

void qIMetaAdapter::Clear()
{
    qIMetaMember::Clear();
    m_pAspect = nullptr;
}

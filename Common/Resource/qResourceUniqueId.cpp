// The resource unique id and its stored form.
#include "Common/Resource/qResourceUniqueId.h"

#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCResourceUniqueId);

void qCResourceUniqueId::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Offsets taken on an object: the class is not standard-layout.
    qCResourceUniqueId const oSample;
    auto const Offset = [&oSample](void const* a_pMember) {
        return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&oSample));
    };
    struct qSAttribute
    {
        qIMetaType const* m_pType;
        unsigned int m_uId;
        char const* m_szName;
        unsigned long m_uOffset;
    } const aAttributes[] = {
        {qTGetMetaType<qCResourceRef>(), 105476172, "m_oRef", Offset(&oSample.m_oRef)},
        {qTGetMetaType<qCUniqueId>(), 105476182, "m_oId", Offset(&oSample.m_oId)},
    };
    for (qSAttribute const& a : aAttributes)
    {
        qIMetaAttribute* const pAttribute = new qIMetaAttribute();
        pAttribute->SetType(a.m_pType);
        __qRegisterAttribute(0, a_roMetaClass, *pAttribute, a.m_uId, qCTStr<char>(a.m_szName, true, true),
                             g_sCurrentCategory, a.m_uOffset);
    }
}

void qCResourceUniqueId::SetupNew(qCResourceRef const& a_roRef)
{
    m_oId.Generate();
    m_oRef = a_roRef;
}

void qCResourceUniqueId::SetNull()
{
    m_oRef.Clear();
    m_oId.SetNull();
}

void qCResourceUniqueId::BuildLabel(qCTString<char>& a_rsOut) const
{
    if (m_oRef.IsEmpty())
    {
        a_rsOut = "(Empty)"_qs;
        return;
    }
    a_rsOut = m_oRef.m_sArchiveId;
    a_rsOut._AddChar('/');
    a_rsOut._AddStr(m_oRef.m_sStreamId);
}

bool qCResourceUniqueId::Serialize(qISerializer& a_roSerializer, char const*)
{
    unsigned int uVersion = 1;
    return a_roSerializer.Serialize(uVersion, "") && m_oRef.Serialize(a_roSerializer, "")
        && qSTSerialize<qCUniqueId>::Serialize(a_roSerializer, m_oId, "");
}

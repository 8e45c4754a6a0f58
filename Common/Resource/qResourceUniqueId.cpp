// The resource unique id and its stored form.
#include "Common/Resource/qResourceUniqueId.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qValueSerialization.h"

// Pairs a resource reference with a generated id and treats the two as one value: they are set,
// cleared and stored together. The label is made from the reference alone, so two ids for one
// resource read the same.
qIMPLEMENT_CLASS(qCResourceUniqueId);

void qCResourceUniqueId::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Offsets taken on an object: the class is not standard-layout.
    qCResourceUniqueId const oSample;
    // Gives the distance in bytes from the start of the sample object to one of its members.
    auto const Offset = [&oSample](void const* a_pMember) {
        return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&oSample));
    };
    qTRegisterAttribute<qCResourceRef>(a_roMetaClass, 105476172, "m_oRef"_qs, Offset(&oSample.m_oRef));
    qTRegisterAttribute<qCUniqueId>(a_roMetaClass, 105476182, "m_oId"_qs, Offset(&oSample.m_oId));
}

// Each call generates another id, even for a reference that was set up before.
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
    // The && chain stops at the first step that fails, so the id is not touched once the version
    // or the reference has failed. The order is the stored layout.
    return a_roSerializer.Serialize(uVersion, "") && m_oRef.Serialize(a_roSerializer, "")
        && qSTSerialize<qCUniqueId>::Serialize(a_roSerializer, m_oId, "");
}

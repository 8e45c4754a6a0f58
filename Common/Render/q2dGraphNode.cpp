// The node base, connector, note node, shader-node layer and generation output.
#include "Common/Render/q2dGraphNode.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qI2dGraphNode);
qIMPLEMENT_CLASS(qC2dGraphConnector);
qIMPLEMENT_CLASS(qCNoteGraphNode);
qIMPLEMENT_CLASS(qI2dShaderGraphNode);
qIMPLEMENT_CLASS(qIFile2dGraphNode);

namespace q2dGraphNodeIds
{
constexpr unsigned int c_uName = 6046001;   // member id of the display name
} // namespace q2dGraphNodeIds

void qI2dGraphNode::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // Kinds without a static constructor of their own run this one: the
    // attribute belongs to the base only.
    if (&a_roMetaClass != qCTRegisterClass<qI2dGraphNode>::MetaClass())
        return;
    // The offset is taken from a concrete kind: the base cannot be built.
    qCNoteGraphNode const oSample;
    unsigned long const uOffset = static_cast<unsigned long>(
        reinterpret_cast<char const*>(&oSample.m_sName)
        - reinterpret_cast<char const*>(static_cast<qI2dGraphNode const*>(&oSample)));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, q2dGraphNodeIds::c_uName, "m_sName"_qs, uOffset)
        .SetLabel("Display name"_qs);
}

qI2dGraphNode::~qI2dGraphNode() { RemoveAllPlugs(); }

bool qI2dGraphNode::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
    {
        return qSTSerialize<qCTVector<qI2dGraphPlug*>>::Serialize(a_roSerializer, m_vpInPlugs, "")
            && qSTSerialize<qCTVector<qI2dGraphPlug*>>::Serialize(a_roSerializer, m_vpOutPlugs, "")
            && m_vPos.Serialize(a_roSerializer, "") && m_vSize.Serialize(a_roSerializer, "")
            && a_roSerializer.Serialize(m_sName, "");
    }
    RemoveAllPlugs();
    // Read plugs are adopted: a failed load leaves them to this node, which destroys them.
    if (!qTLoadOwnedVector(a_roSerializer, m_vpInPlugs) || !qTLoadOwnedVector(a_roSerializer, m_vpOutPlugs)
        || !m_vPos.Serialize(a_roSerializer, "") || !m_vSize.Serialize(a_roSerializer, "")
        || !a_roSerializer.Serialize(m_sName, ""))
        return false;
    if (a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
    {
        qCTString<char> sDropped;
        return a_roSerializer.Serialize(sDropped, "");
    }
    return true;
}

void qI2dGraphNode::OnPostLoad(qISerializerPostLoad& a_roSerializer)
{
    // A plug's stored owner may name another node (read after this one, it
    // cannot be set while reading): the node whose list holds it owns it, or a
    // graph removing that node would keep connectors to the plugs it destroys.
    // The loader forgets the replaced pointer: a node that only it reached is
    // freed as unreached rather than left to nobody.
    qISerializer* const pLoader = dynamic_cast<qISerializer*>(&a_roSerializer);
    for (qCTVector<qI2dGraphPlug*>* pList : {&m_vpInPlugs, &m_vpOutPlugs})
        for (unsigned int u = 0; u < pList->GetLength(); ++u)
        {
            qI2dGraphPlug& roPlug = *(*pList)[u];
            if (pLoader && roPlug.m_pOwner && roPlug.m_pOwner != this)
                pLoader->ForgetPointerRead(&roPlug, roPlug.m_pOwner);
            roPlug.m_pOwner = this;
        }
}

qI2dGraphPlug& qI2dGraphNode::_AddPlugIn(qI2dGraphPlug& a_roPlug, qCTStr<char> const& a_rsName)
{
    m_vpInPlugs.AddParam(&a_roPlug);
    a_roPlug.m_uDirection = qI2dGraphPlug::c_uIn;
    a_roPlug.m_sName = a_rsName;
    a_roPlug.m_pOwner = this;
    return a_roPlug;
}

qI2dGraphPlug& qI2dGraphNode::_AddPlugOut(qI2dGraphPlug& a_roPlug, qCTStr<char> const& a_rsName)
{
    m_vpOutPlugs.AddParam(&a_roPlug);
    a_roPlug.m_uDirection = qI2dGraphPlug::c_uOut;
    a_roPlug.m_sName = a_rsName;
    a_roPlug.m_pOwner = this;
    return a_roPlug;
}

void qI2dGraphNode::_RemovePlug(qI2dGraphPlug& a_roPlug)
{
    if (!m_vpInPlugs.FindAndRemove(&a_roPlug))
        m_vpOutPlugs.FindAndRemove(&a_roPlug);
}

void qI2dGraphNode::RemoveAllPlugs()
{
    for (qCTVector<qI2dGraphPlug*>* pList : {&m_vpInPlugs, &m_vpOutPlugs})
    {
        for (unsigned int u = 0; u < pList->GetLength(); ++u)
            qISerializer::_DestroyObject((*pList)[u]);
        pList->Clear();
    }
}

namespace
{
// The plug's index in the list, or all ones.
unsigned int q2dGraphNodeIndexOf(qCTVector<qI2dGraphPlug*> const& a_rvpList, qI2dGraphPlug const* a_pPlug)
{
    for (unsigned int u = 0; u < a_rvpList.GetLength(); ++u)
        if (a_rvpList[u] == a_pPlug)
            return u;
    return 0xFFFFFFFFu;
}

// a_iStep -1 moves up, +1 down; false when the plug is not in the list or has no neighbour there.
bool q2dGraphNodeSwap(qCTVector<qI2dGraphPlug*>& a_rvpList, qI2dGraphPlug const* a_pPlug, int a_iStep, bool& a_rbFound)
{
    unsigned int const u = q2dGraphNodeIndexOf(a_rvpList, a_pPlug);
    a_rbFound = u != 0xFFFFFFFFu;
    if (!a_rbFound)
        return false;
    unsigned int const uOther = u + static_cast<unsigned int>(a_iStep);
    if ((a_iStep < 0 && u == 0) || (a_iStep > 0 && uOther >= a_rvpList.GetLength()))
        return false;
    qI2dGraphPlug* const p = a_rvpList[u];
    a_rvpList[u] = a_rvpList[uOther];
    a_rvpList[uOther] = p;
    return true;
}

qI2dGraphPlug* q2dGraphNodeFind(qCTVector<qI2dGraphPlug*> const& a_rvpList, qCTStr<char> const& a_rsName)
{
    for (unsigned int u = 0; u < a_rvpList.GetLength(); ++u)
        if (a_rvpList[u]->m_sName.Equals(a_rsName))
            return a_rvpList[u];
    return nullptr;
}
} // namespace

bool qI2dGraphNode::MovePlugUp(qI2dGraphPlug& a_roPlug)
{
    bool bFound = false;
    bool const bMoved = q2dGraphNodeSwap(m_vpInPlugs, &a_roPlug, -1, bFound)
        || (!bFound && q2dGraphNodeSwap(m_vpOutPlugs, &a_roPlug, -1, bFound));
    if (bMoved)
        OnPlugOrderModified();
    return bMoved;
}

bool qI2dGraphNode::MovePlugDown(qI2dGraphPlug& a_roPlug)
{
    bool bFound = false;
    bool const bMoved = q2dGraphNodeSwap(m_vpInPlugs, &a_roPlug, 1, bFound)
        || (!bFound && q2dGraphNodeSwap(m_vpOutPlugs, &a_roPlug, 1, bFound));
    if (bMoved)
        OnPlugOrderModified();
    return bMoved;
}

qI2dGraphPlug* qI2dGraphNode::FindInPlugByName(qCTStr<char> const& a_rsName) const
{
    return q2dGraphNodeFind(m_vpInPlugs, a_rsName);
}

qI2dGraphPlug* qI2dGraphNode::FindOutPlugByName(qCTStr<char> const& a_rsName) const
{
    return q2dGraphNodeFind(m_vpOutPlugs, a_rsName);
}

// ------------------------------------------------------------------ connector

bool qC2dGraphConnector::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_pSource, "")
        && a_roSerializer.Serialize(m_pTarget, "");
}

// ------------------------------------------------------------ shader node

bool qI2dShaderGraphNode::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qI2dGraphNode::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    return a_roInfo.HandleNewIntermediateClass(qI2dGraphNode::ClassName(), qI2dShaderGraphNode::ClassName(), 1, 0);
}

// ------------------------------------------------------------------ output

qCTString<char> qC2dGraphOutput::GetUid(qI2dGraphNode const& a_roNode)
{
    if (m_pParent)
        return m_pParent->GetUid(a_roNode);
    for (unsigned int u = 0; u < m_vIds.GetLength(); ++u)
        if (m_vIds[u].m_pNode == &a_roNode)
            return m_vIds[u].m_sId;
    qCTString<char> sId;
    sId.Print("Node%u", m_vIds.GetLength() + 1);
    for (unsigned int u = 0; u < a_roNode.m_sName.GetLength(); ++u)
    {
        char const c = a_roNode.m_sName.m_sz[u];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            sId._AddChar(c);
    }
    // The count runs into the name's own digits: node 1 named "1B" and node
    // 11 named "B" would both be "Node11B". A taken name gets "_" and a
    // number, which no built name holds.
    qCTString<char> const sBase = sId;
    for (unsigned int uSuffix = 2; _IsUidTaken(sId); ++uSuffix)
    {
        sId = sBase;
        sId.AddPrint("_%u", uSuffix);
    }
    m_vIds.AddParam(qSNodeId{&a_roNode, sId});
    return sId;
}

bool qC2dGraphOutput::_IsUidTaken(qCTString<char> const& a_rsId) const
{
    for (unsigned int u = 0; u < m_vIds.GetLength(); ++u)
        if (m_vIds[u].m_sId.Equals(a_rsId))
            return true;
    return false;
}

// Graph editing, stored forms and the shader graph kinds.
#include "Common/Render/q2dGraph.h"

#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qValueSerialization.h"

// A graph owns its nodes through a list of pointers, and its connectors point at plugs without
// owning them, so each edit has to keep the two lists in step. Loading runs in two stages:
// Serialize reads the counter, nodes and connectors, then OnPostLoad drops connectors that reach
// outside the graph and queues the objects left without a holder for deletion. The graph's own
// plugs, the frame, count as valid connector ends beside those of its nodes. The shader graph
// kinds build on this with a fixed set of frame plugs and extra versioned data.
qIMPLEMENT_CLASS(qC2dGraph);
qIMPLEMENT_CLASS(qCPostFxGraph);
qIMPLEMENT_CLASS(qCPixelShaderFxGraph);
qIMPLEMENT_CLASS(qCVertexShaderFxGraph);

// Minor version 1 is the first whose stream holds the node counter; Serialize tests for it.
void qC2dGraph::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 1)); }

// Destroys the nodes still listed. To keep them alive, call UnrefAllNodesAndClearConnectors first.
qC2dGraph::~qC2dGraph() { ClearNodes(); }

bool qC2dGraph::Serialize(qISerializer& a_roSerializer)
{
    if (!qI2dShaderGraphNode::Serialize(a_roSerializer))
        return false;
    // The order here must match the reading order below: counter, nodes, connectors.
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(m_uNodeCounter, "")
            && qSTSerialize<qCTVector<qI2dGraphNode*>>::Serialize(a_roSerializer, m_vpNodes, "")
            && qSTSerialize<qCTVector<qC2dGraphConnector>>::Serialize(a_roSerializer, m_vConnectors, "");
    if (a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1)
    {
        if (!a_roSerializer.Serialize(m_uNodeCounter, ""))
            return false;
    }
    else
        m_uNodeCounter = 0;
    // Clear only forgets the pointers. Nodes held before a load must already be destroyed, as
    // LoadFromFile does through ClearNodes.
    m_vpNodes.Clear();
    m_vConnectors.Clear();
    // Read nodes are adopted: a failed load leaves them to this graph.
    return qTLoadOwnedVector(a_roSerializer, m_vpNodes)
        && qSTSerialize<qCTVector<qC2dGraphConnector>>::Serialize(a_roSerializer, m_vConnectors, "");
}

namespace q2dGraphLocal
{
bool Lists(qCTVector<qI2dGraphPlug*> const& a_rv, qI2dGraphPlug const* a_p)
{
    for (unsigned int i = 0; i < a_rv.GetLength(); ++i)
        if (a_rv[i] == a_p)
            return true;
    return false;
}
} // namespace q2dGraphLocal

// Only compares the address and never reads through it, so any pointer, null included, may be
// asked about.
bool qC2dGraph::IsOwnNode(qI2dGraphNode const* a_pNode) const
{
    for (unsigned int u = 0; u < m_vpNodes.GetLength(); ++u)
        if (m_vpNodes[u] == a_pNode)
            return true;
    return false;
}

// a_bFrame decides whether the graph's own plugs count as well as those of its nodes. Null is
// never an own plug, so a connector with an open end is dropped as foreign.
bool qC2dGraph::IsOwnPlug(qI2dGraphPlug const* a_pPlug, bool a_bFrame) const
{
    if (!a_pPlug)
        return false;
    if (q2dGraphLocal::Lists(m_vpInPlugs, a_pPlug) || q2dGraphLocal::Lists(m_vpOutPlugs, a_pPlug))
        return a_bFrame;
    for (unsigned int u = 0; u < m_vpNodes.GetLength(); ++u)
        if (q2dGraphLocal::Lists(m_vpNodes[u]->m_vpInPlugs, a_pPlug) ||
            q2dGraphLocal::Lists(m_vpNodes[u]->m_vpOutPlugs, a_pPlug))
            return true;
    return false;
}

void qC2dGraph::DropForeignConnectors(qCTVector<qI2dGraphPlug*>* a_pvpForeign)
{
    for (unsigned int u = 0; u < m_vConnectors.GetLength();)
    {
        qC2dGraphConnector const& ro = m_vConnectors[u];
        if (IsOwnPlug(ro.m_pSource, true) && IsOwnPlug(ro.m_pTarget, true))
        {
            ++u;
            continue;
        }
        // Both ends are reported, even if just one is foreign, and a plug may be listed twice;
        // OnPostLoad sorts this out. They are read before Remove, because ro refers into the
        // vector.
        if (a_pvpForeign)
            for (qI2dGraphPlug* p : {ro.m_pSource, ro.m_pTarget})
                if (p)
                    a_pvpForeign->AddParam(p);
        // The index stays put, since another connector now sits at it.
        m_vConnectors.Remove(u);
    }
}

void qC2dGraph::OnPostLoad(qISerializerPostLoad& a_roSerializer)
{
    qI2dShaderGraphNode::OnPostLoad(a_roSerializer);
    qCTVector<qI2dGraphPlug*> vpForeign;
    DropForeignConnectors(&vpForeign);
    // Without a full serializer there is no deletion queue; the connectors are gone, but no object
    // is queued.
    qISerializer* const pLoader = dynamic_cast<qISerializer*>(&a_roSerializer);
    if (!pLoader)
        return;
    // Freed after post-load: nothing of this graph points at them any more.
    // Loaded as the main object, this graph's own pointers hold nothing now.
    // Another graph of the same file may have queued one already.
    bool const bCountMain = pLoader->m_pMainObject != this;
    qCTVector<qISerializable*>& rvpQueued = pLoader->m_vpDeleteAfterPostLoad;
    for (unsigned int u = 0; u < vpForeign.GetLength(); ++u)
    {
        qI2dGraphPlug* const pPlug = vpForeign[u];
        // The owner is a candidate too, since a foreign plug can belong to a node that no list
        // holds.
        qISerializable* const apCandidates[2] = {pPlug, pPlug->m_pOwner};
        for (qISerializable* p : apCandidates)
        {
            // Skips what is still in use: this graph, its nodes and plugs, and objects held
            // elsewhere. For a connector from an own plug to a plug of an unlisted node, the own
            // plug and its node stay, while the other plug and its node go on to the queue check.
            // A plug is not a node, so null is passed in its place.
            if (!p || p == this || IsOwnNode(static_cast<qI2dGraphNode const*>(p == pPlug ? nullptr : p)) ||
                (p == pPlug && IsOwnPlug(pPlug, true)) || pLoader->IsTableObjectHeld(p, bCountMain))
                continue;
            // Two connectors can share a plug, and two plugs an owner; queueing an object twice
            // would delete it twice.
            bool bQueued = false;
            for (unsigned int k = 0; !bQueued && k < rvpQueued.GetLength(); ++k)
                bQueued = rvpQueued[k] == p;
            if (!bQueued)
                pLoader->AddObjectToDeleteAfterPostLoad(*p);
        }
    }
}

void qC2dGraph::BuildResourceDependencies(qCTVector<qCResourceRef>& a_rvOut) const
{
    for (unsigned int u = 0; u < m_vpNodes.GetLength(); ++u)
        m_vpNodes[u]->BuildResourceDependencies(a_rvOut);
}

// The graph takes ownership, so a node may be listed only once: ClearNodes destroys every entry.
// The counter counts additions and does not fall when nodes are removed. An empty name leaves the
// node's own name in place.
void qC2dGraph::AddNode(qI2dGraphNode& a_roNode, qCTStr<char> const& a_rsName)
{
    m_vpNodes.AddParam(&a_roNode);
    ++m_uNodeCounter;
    if (a_rsName.GetLength())
        a_roNode.m_sName = a_rsName;
}

// Connectors go first, while the node's plugs can still be read for their owner. A node that is
// not in the list loses its connectors here but is not destroyed.
void qC2dGraph::RemoveNode(qI2dGraphNode& a_roNode)
{
    for (unsigned int u = 0; u < m_vConnectors.GetLength();)
    {
        qC2dGraphConnector const& ro = m_vConnectors[u];
        if ((ro.m_pSource && ro.m_pSource->m_pOwner == &a_roNode) || (ro.m_pTarget && ro.m_pTarget->m_pOwner == &a_roNode))
            m_vConnectors.Remove(u);
        else
            ++u;
    }
    if (m_vpNodes.FindAndRemove(&a_roNode))
        qISerializer::_DestroyObject(&a_roNode);
}

void qC2dGraph::ClearNodes()
{
    for (unsigned int u = 0; u < m_vpNodes.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpNodes[u]);
    m_vpNodes.Clear();
    m_vConnectors.Clear();
}

// Gives up ownership without destroying anything, so the caller must already hold the node
// pointers.
void qC2dGraph::UnrefAllNodesAndClearConnectors()
{
    m_vpNodes.Clear();
    m_vConnectors.Clear();
}

// Adds without looking for duplicates or checking the ends. The reference points into the
// connector list, so use it before the list changes.
qC2dGraphConnector& qC2dGraph::AddConnector(qI2dGraphPlug* a_pSource, qI2dGraphPlug* a_pTarget)
{
    return m_vConnectors.AddParam(a_pSource, a_pTarget);
}

qC2dGraphConnector const* qC2dGraph::FindConnector(qI2dGraphPlug const* a_pSource, qI2dGraphPlug const* a_pTarget) const
{
    for (unsigned int u = 0; u < m_vConnectors.GetLength(); ++u)
        if (m_vConnectors[u].m_pSource == a_pSource && m_vConnectors[u].m_pTarget == a_pTarget)
            return &m_vConnectors[u];
    return nullptr;
}

// The first connector into the plug wins; later ones with the same target are not seen.
qC2dGraphConnector const* qC2dGraph::FindSourceConnectorOfPlug(qI2dGraphPlug const* a_pPlug) const
{
    for (unsigned int u = 0; u < m_vConnectors.GetLength(); ++u)
        if (m_vConnectors[u].m_pTarget == a_pPlug)
            return &m_vConnectors[u];
    return nullptr;
}

// Null means either no connector or a connector whose source is null.
qI2dGraphPlug* qC2dGraph::FindSourceOfPlug(qI2dGraphPlug const* a_pPlug) const
{
    qC2dGraphConnector const* const p = FindSourceConnectorOfPlug(a_pPlug);
    return p ? p->m_pSource : nullptr;
}

bool qC2dGraph::IsPlugConnected(qI2dGraphPlug const* a_pPlug) const
{
    for (unsigned int u = 0; u < m_vConnectors.GetLength(); ++u)
        if (m_vConnectors[u].m_pSource == a_pPlug || m_vConnectors[u].m_pTarget == a_pPlug)
            return true;
    return false;
}

// Frames all nodes with a margin of 50 on each side. A single node at (100, 200) of size (80, 40)
// gives position (50, 150) and size (180, 140).
void qC2dGraph::AutoComputePosAndSize()
{
    if (!m_vpNodes.GetLength())
    {
        m_vPos = qCVec2(100.0f, 100.0f);
        m_vSize = qCVec2(250.0f, 150.0f);
        return;
    }
    qI2dGraphNode const& roFirst = *m_vpNodes[0];
    // Starting from the first node rather than zero keeps the origin out of the box when all nodes
    // lie away from it.
    float fMinX = roFirst.m_vPos.m_fX, fMinY = roFirst.m_vPos.m_fY;
    float fMaxX = fMinX + roFirst.m_vSize.m_fX, fMaxY = fMinY + roFirst.m_vSize.m_fY;
    for (unsigned int u = 1; u < m_vpNodes.GetLength(); ++u)
    {
        qI2dGraphNode const& ro = *m_vpNodes[u];
        fMinX = ro.m_vPos.m_fX < fMinX ? ro.m_vPos.m_fX : fMinX;
        fMinY = ro.m_vPos.m_fY < fMinY ? ro.m_vPos.m_fY : fMinY;
        float const fRight = ro.m_vPos.m_fX + ro.m_vSize.m_fX, fBottom = ro.m_vPos.m_fY + ro.m_vSize.m_fY;
        fMaxX = fRight > fMaxX ? fRight : fMaxX;
        fMaxY = fBottom > fMaxY ? fBottom : fMaxY;
    }
    m_vPos = qCVec2(fMinX - 50.0f, fMinY - 50.0f);
    m_vSize = qCVec2(fMaxX + 50.0f - (fMinX - 50.0f), fMaxY + 50.0f - (fMinY - 50.0f));
}

// ------------------------------------------------------------------ kinds

qCPostFxGraph::qCPostFxGraph()
{
    m_sName = "PostFx";
    _AddPlugIn(*q2dGraphCreate<qCShaderGraphPlugTexture>(), "inTexture"_qs);
    _AddPlugIn(*q2dGraphCreate<qCShaderGraphPlugTexture>(), "inZBuff"_qs);
    _AddPlugIn(*q2dGraphCreate<qCShaderGraphPlugTexture>(), "inBlurTexture"_qs);
    _AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat2>(), "inUVs"_qs);
    qC2dGraphPlugFloat2* const pPixSize = q2dGraphCreate<qC2dGraphPlugFloat2>();
    // The one input whose default is set here; the others keep what their plug type starts with.
    pPixSize->m_tDefaultValue = qCVec2(1.0f, 1.0f);
    _AddPlugIn(*pPixSize, "inPixSize"_qs);
    _AddPlugOut(*q2dGraphCreate<qC2dGraphPlugColor>(), "outClr"_qs);
}

void qCPixelShaderFxGraph::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The minor version must equal the 4 that Serialize assumes when saving.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    a_roMetaClass.SetLabel("Shader graph"_qs);
}

bool qCPixelShaderFxGraph::Serialize(qISerializer& a_roSerializer)
{
    if (!qC2dGraph::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving stamps the current generator version; after a load the field keeps the file's version
    // until then.
    if (bSaving)
        m_u16GeneratorVersion = c_u16CurrentGeneratorVersion;
    // Minor 0 holds neither extra field, 1 to 3 only the generator version, and 4 the values too.
    // Saving takes the newest layout.
    unsigned int const uMinor = bSaving ? 4 : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_u16GeneratorVersion, ""))
        return false;
    if (uMinor < 4)
    {
        // Older files have no values, so any left from before the load must not survive it.
        m_vuValues.Clear();
        return true;
    }
    return qSTSerialize<qCTVector<unsigned int>>::Serialize(a_roSerializer, m_vuValues, "");
}

bool qCPixelShaderFxGraph::LoadFromFile(qCTStr<char> const& a_rsPath)
{
    // Runs before the file is opened, so a failed open returns false and leaves the graph without
    // nodes or connectors.
    ClearNodes();
    qCTextLoader oLoader;
    qCTString<char> const sPath(a_rsPath);
    return oLoader.Open(sPath.m_sz) && oLoader.ProcessObjectAndPointers(*this, "ShaderGraph");
}

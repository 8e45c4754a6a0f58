// Shader text from node graphs: one function per node, named by the output's
// table, and one per graph that calls the nodes feeding its outputs in
// dependency order. A cycle among those nodes cannot be ordered: it is
// reported through the output and the graph's own function is not written.
#include <cstring>

#include "Common/Render/q2dGraph.h"

namespace q2dGraphGenerate
{
// The node whose output feeds the plug, or null (no connection, no source, a
// source plug without owner); the graph itself when one of its inputs feeds it.
qI2dGraphNode const* SourceNode(qC2dGraph const& a_roGraph, qI2dGraphPlug const* a_pPlug, qI2dGraphPlug const** a_ppSource)
{
    // The source plug is handed back even when it has no owner and the result is null. Callers
    // therefore test the returned node, not the plug, before they use either.
    qI2dGraphPlug const* const pSource = a_roGraph.FindSourceOfPlug(a_pPlug);
    *a_ppSource = pSource;
    return pSource ? pSource->m_pOwner : nullptr;
}

// Compares addresses, so two nodes with equal names stay distinct. An absent node gives
// 0xFFFFFFFF, which is larger than any real index, so callers have to test for it before they
// compare positions.
unsigned int IndexOf(qCTVector<qI2dGraphNode const*> const& a_rvp, qI2dGraphNode const* a_p)
{
    for (unsigned int u = 0; u < a_rvp.GetLength(); ++u)
        if (a_rvp[u] == a_p)
            return u;
    return 0xFFFFFFFFu;
}

// "(t)(v)", "t(v)" or "v" after the style.
void AddConverted(qCTString<char>& a_rsOut, unsigned int a_uStyle, char const* a_szType, qCTStr<char> const& a_rsValue)
{
    // For the type float2 and the value Node1Src_c, style 1 gives (float2)(Node1Src_c), style 2
    // gives float2(Node1Src_c), and any other style, such as the initial 0, adds Node1Src_c alone.
    if (a_uStyle == 1)
        a_rsOut.AddPrint("(%s)(%s)", a_szType, a_rsValue.m_sz);
    else if (a_uStyle == 2)
        a_rsOut.AddPrint("%s(%s)", a_szType, a_rsValue.m_sz);
    else
        a_rsOut += a_rsValue.m_sz;
}

// One step of the walk: a node and the index of the input to follow when the walk comes back to
// it.
struct SVisit
{
    qI2dGraphNode const* m_pNode;
    unsigned int m_uNextPlug;
};

// A node reachable from the roots that reads, directly or not, its own
// output; null when the roots' sources form no cycle. Depth first, without
// recursion: fuzzed graphs may chain many nodes.
qI2dGraphNode const* FindCycle(qC2dGraph const& a_roGraph, qCTVector<qI2dGraphNode const*> const& a_rvpRoots)
{
    // vpOnPath holds the same nodes as vStack, in the same order, so that IndexOf can search them.
    // Both must be pushed and popped together. vpDone holds nodes whose sources have all been
    // followed without meeting a cycle.
    qCTVector<qI2dGraphNode const*> vpDone, vpOnPath;
    qCTVector<SVisit> vStack;
    for (unsigned int uRoot = 0; uRoot < a_rvpRoots.GetLength(); ++uRoot)
    {
        if (IndexOf(vpDone, a_rvpRoots[uRoot]) != 0xFFFFFFFFu)
            continue;
        vStack.AddParam(SVisit{a_rvpRoots[uRoot], 0});
        vpOnPath.AddParam(a_rvpRoots[uRoot]);
        while (vStack.GetLength())
        {
            // This reference points into vStack, so it must not be used after the push or the
            // removal further down.
            SVisit& r = vStack[vStack.GetLength() - 1];
            qCTVector<qI2dGraphPlug*> const& rvpIn = r.m_pNode->m_vpInPlugs;
            if (r.m_uNextPlug >= rvpIn.GetLength())
            {
                // Every input has been followed, so the node cannot lie on a cycle. It is recorded
                // before the stack shrinks, because r refers to the entry about to be removed.
                vpDone.AddParam(r.m_pNode);
                vpOnPath.Remove(vpOnPath.GetLength() - 1);
                vStack.Remove(vStack.GetLength() - 1);
                continue;
            }
            qI2dGraphPlug const* pSource = nullptr;
            // The plug index is advanced here, before a push can move the stack's storage, and the
            // walk resumes at the next input later.
            qI2dGraphNode const* const pNext = SourceNode(a_roGraph, rvpIn[r.m_uNextPlug++], &pSource);
            // The graph's own inputs end a path, since they are parameters and not calls. Skipping
            // finished nodes keeps a source shared by many readers from being walked again for
            // each of them.
            if (!pNext || pNext == &a_roGraph || IndexOf(vpDone, pNext) != 0xFFFFFFFFu)
                continue;
            // The source is still being followed, so the path leads back to it. A node that reads
            // its own output is caught here too, as it is on the path itself.
            if (IndexOf(vpOnPath, pNext) != 0xFFFFFFFFu)
                return pNext;
            vStack.AddParam(SVisit{pNext, 0});
            vpOnPath.AddParam(pNext);
        }
    }
    return nullptr;
}

// The nodes feeding the graph's outputs, each after every node it reads
// from; false (with the node) when they form a cycle, which the ordering
// passes below would never leave.
bool BuildCallList(qC2dGraph const& a_roGraph, qCTVector<qI2dGraphNode const*>& a_rvpList, qI2dGraphNode const** a_ppCycle)
{
    // Starts with the nodes read directly by the outputs, each once, in output order. Nodes that
    // feed no output, directly or not, never enter the list and so are never called.
    for (unsigned int u = 0; u < a_roGraph.m_vpOutPlugs.GetLength(); ++u)
    {
        qI2dGraphPlug const* pSource = nullptr;
        qI2dGraphNode const* const pNode = SourceNode(a_roGraph, a_roGraph.m_vpOutPlugs[u], &pSource);
        if (pNode && pNode != &a_roGraph && IndexOf(a_rvpList, pNode) == 0xFFFFFFFFu)
            a_rvpList.AddParam(pNode);
    }
    *a_ppCycle = FindCycle(a_roGraph, a_rvpList);
    // The caller's list holds only the direct sources at this point, so it is not usable as a call
    // order after a false return.
    if (*a_ppCycle)
        return false;
    // Passes until none inserts. The index is unsigned on purpose: lowered
    // from 0 it wraps, so no later source counts as lying after the node and
    // the final raise brings it back to 0.
    bool bInserted = true;
    // If A reads B and C, and both read D, the list grows from A to B A, then C B A, and in the
    // second pass to D C B A. The third pass inserts nothing and ends the loop.
    while (bInserted)
    {
        bInserted = false;
        for (unsigned int i = 0; i < a_rvpList.GetLength(); ++i)
        {
            qI2dGraphNode const* const pNode = a_rvpList[i];
            for (unsigned int uPlug = 0; uPlug < pNode->m_vpInPlugs.GetLength(); ++uPlug)
            {
                qI2dGraphPlug const* pSource = nullptr;
                qI2dGraphNode const* const pSourceNode = SourceNode(a_roGraph, pNode->m_vpInPlugs[uPlug], &pSource);
                if (!pSourceNode || pSourceNode == &a_roGraph)
                    continue;
                // The absent case has to come first: 0xFFFFFFFF would otherwise pass the test k >
                // i and be used as an index to remove.
                unsigned int const k = IndexOf(a_rvpList, pSourceNode);
                if (k == 0xFFFFFFFFu)
                {
                    *a_rvpList.Insert(0) = pSourceNode;
                    // The insertion at the front moved pNode one place back, so the index follows
                    // it. The new node itself is looked at in the next pass, which bInserted
                    // forces.
                    ++i;
                    bInserted = true;
                }
                else if (k > i)
                {
                    // Moves the source directly before its reader. Removing at k first leaves
                    // position i unchanged, because k is greater than i.
                    a_rvpList.Remove(k);
                    *a_rvpList.Insert(i) = pSourceNode;
                    // After the loop's own increment the index lands on the source just moved, so
                    // its inputs are checked again at the new place, and then those of its reader.
                    --i;
                }
            }
        }
    }
    return true;
}

// The local holding a node's output, or the graph input's own name.
void AddSourceReference(qCTString<char>& a_rsOut, qC2dGraphOutput& a_roOutput, qC2dGraph const& a_roGraph,
                        qI2dGraphNode const& a_roSourceNode, qI2dGraphPlug const& a_roSource)
{
    // Inside the graph's function its inputs are parameters, so their plain names are in scope.
    // Outputs of other nodes need the node's unique name in front, as in Node1AddFloat_r, because
    // several nodes may have an output called r.
    if (&a_roSourceNode == &a_roGraph)
    {
        a_rsOut += a_roSource.m_sName.m_sz;
        return;
    }
    a_rsOut += a_roOutput.GetUid(a_roSourceNode).m_sz;
    a_rsOut += "_";
    a_rsOut += a_roSource.m_sName.m_sz;
}

void ReportCycle(qC2dGraphOutput& a_roOutput, qC2dGraph const& a_roGraph, qI2dGraphNode const& a_roNode)
{
    qCTString<char> sText;
    sText.Print("Graph '%s': node '%s' is part of a cycle of connections; the graph's function is not written.",
                a_roGraph.m_sName.m_sz, a_roNode.m_sName.m_sz);
    a_roOutput.ReportFailure(sText);
}
} // namespace q2dGraphGenerate

bool qC2dGraphOutput::SetFormat(qCTStr<char> const& a_rsFormat)
{
    m_sFormat = a_rsFormat;
    bool const bHlsl = m_sFormat.Equals(".hlsl.px"_qs);
    // Mode 1 is the cast form and mode 2 the constructor form used by AddConverted. A false result
    // is no refusal: any text other than .hlsl.px is stored and selects mode 2.
    m_uFormatMode = bHlsl ? 1 : 2;
    return bHlsl;
}

void qC2dGraphOutput::ForgetNodes(qC2dGraph const& a_roGraph)
{
    // The entries are cleared in the root output, so a call on a child is passed up the chain of
    // parents.
    if (m_pParent)
    {
        m_pParent->ForgetNodes(a_roGraph);
        return;
    }
    // Without recursion: graphs read from files may nest deeply.
    qCTVector<qI2dGraphNode const*> vpPending;
    // The graph and its nested nodes must still exist during this call, since the walk reads their
    // types and node lists.
    vpPending.AddParam(&a_roGraph);
    while (vpPending.GetLength())
    {
        qI2dGraphNode const* const pNode = vpPending[vpPending.GetLength() - 1];
        vpPending.Remove(vpPending.GetLength() - 1);
        // The entry stays in the list and only its pointer is cleared, so a comparison with this
        // address no longer finds it.
        for (unsigned int u = 0; u < m_vIds.GetLength(); ++u)
            if (m_vIds[u].m_pNode == pNode)
                m_vIds[u].m_pNode = nullptr;
        qC2dGraph const* pGraph = dynamic_cast<qC2dGraph const*>(pNode);
        if (!pGraph)
            if (qIFile2dGraphNode const* const pFile = dynamic_cast<qIFile2dGraphNode const*>(pNode))
                pGraph = pFile->m_pIncludedGraph;
        // Still null for a plain node and for a file node without an included graph; neither has
        // anything further to visit.
        if (pGraph)
            for (unsigned int u = 0; u < pGraph->m_vpNodes.GetLength(); ++u)
                vpPending.AddParam(pGraph->m_vpNodes[u]);
    }
}

void qC2dGraphOutput::ReportFailure(qCTStr<char> const& a_rsText)
{
    // The failure is kept in the root, so it can be read there whichever nested output reported
    // it. Only the first text is stored.
    qC2dGraphOutput& roRoot = GetRoot();
    if (roRoot.m_bFailed)
        return;
    roRoot.m_bFailed = true;
    roRoot.m_sFailure = a_rsText;
}

void qI2dShaderGraphNode::Generate(qC2dGraphOutput& a_roOutput) const
{
    qCTString<char>& rsCode = a_roOutput.m_sCode;
    rsCode += "void ";
    rsCode += a_roOutput.GetUid(*this).m_sz;
    rsCode += "(";
    bool bFirst = true;
    // qC2dGraph::Generate sets m_pGraph only around its own function, so the functions of plain
    // nodes keep all their inputs even when the option is on.
    qC2dGraph const* const pCurrent = a_roOutput.m_bOnlyConnectedInputs ? a_roOutput.m_pGraph : nullptr;
    for (unsigned int u = 0; u < m_vpInPlugs.GetLength(); ++u)
    {
        qI2dGraphPlug const& ro = *m_vpInPlugs[u];
        if (pCurrent && !pCurrent->IsPlugConnected(&ro))
            continue;
        rsCode += bFirst ? "" : ", ";
        bFirst = false;
        if (!std::strcmp(ro.GetTypeName(), "sampler2D"))
            rsCode.AddPrint("Q_PARAM_TEX_DECLARE(%s)", ro.m_sName.m_sz);
        else
            rsCode.AddPrint("in %s %s", ro.GetTypeName(), ro.m_sName.m_sz);
    }
    for (unsigned int u = 0; u < m_vpOutPlugs.GetLength(); ++u)
    {
        qI2dGraphPlug const& ro = *m_vpOutPlugs[u];
        // bFirst carries over from the inputs, so a node without inputs starts its list with the
        // first output and no comma. Calls written by qC2dGraph::GenerateInner rely on this order
        // of inputs, then outputs.
        rsCode += bFirst ? "" : ", ";
        bFirst = false;
        rsCode.AddPrint("out %s %s", ro.GetTypeName(), ro.m_sName.m_sz);
    }
    rsCode += ")\n{\n";
    GenerateInner(a_roOutput);
    a_roOutput.m_sCode += "}\n";
}

void qC2dGraph::Generate(qC2dGraphOutput& a_roOutput) const
{
    // All nodes are prepared before the first function text is written, and PostGenerate runs only
    // after the last one.
    for (unsigned int u = 0; u < m_vpNodes.GetLength(); ++u)
        m_vpNodes[u]->PreGenerate(a_roOutput);
    qCTVector<qI2dGraphNode const*> vpEmitted;
    for (unsigned int u = 0; u < m_vpNodes.GetLength(); ++u)
    {
        // Names are unique per node: only a node listed twice repeats one.
        if (q2dGraphGenerate::IndexOf(vpEmitted, m_vpNodes[u]) != 0xFFFFFFFFu)
            continue;
        // The name is requested before the node writes itself, so a nested graph is numbered ahead
        // of its contents: Node2Inner gets its number before Node3Deep, although Deep's function
        // comes first in the text.
        vpEmitted.AddParam(m_vpNodes[u]);
        (void)a_roOutput.GetUid(*m_vpNodes[u]);
        m_vpNodes[u]->Generate(a_roOutput);
        a_roOutput.m_sCode += "\n";
    }
    for (unsigned int u = 0; u < m_vpNodes.GetLength(); ++u)
        m_vpNodes[u]->PostGenerate(a_roOutput);

    // This list serves only to find a cycle before anything of the graph's function is written.
    // The base Generate writes the header before it calls GenerateInner, so a refusal there would
    // leave an empty function behind.
    qCTVector<qI2dGraphNode const*> vpCalls;
    qI2dGraphNode const* pCycle = nullptr;
    if (!q2dGraphGenerate::BuildCallList(*this, vpCalls, &pCycle))
    {
        q2dGraphGenerate::ReportCycle(a_roOutput, *this, *pCycle);
        return;
    }
    a_roOutput.m_pGraph = this;
    // The qualified call runs the base version, which writes the header and calls this class's
    // GenerateInner. An unqualified call would enter this method again without end.
    qI2dShaderGraphNode::Generate(a_roOutput);
    a_roOutput.m_pGraph = nullptr;
}

void qC2dGraph::GenerateInner(qC2dGraphOutput& a_roOutput) const
{
    // Checked here as well because this method can be called without Generate. The body is
    // collected in sBody, so a refusal adds nothing to the output.
    qCTVector<qI2dGraphNode const*> vpCalls;
    qI2dGraphNode const* pCycle = nullptr;
    if (!q2dGraphGenerate::BuildCallList(*this, vpCalls, &pCycle))
    {
        q2dGraphGenerate::ReportCycle(a_roOutput, *this, *pCycle);
        return;
    }
    unsigned int const uStyle = a_roOutput.m_uFormatMode;
    qCTString<char> sBody;
    for (unsigned int uCall = 0; uCall < vpCalls.GetLength(); ++uCall)
    {
        qI2dGraphNode const& roNode = *vpCalls[uCall];
        qCTString<char> const sUid = a_roOutput.GetUid(roNode);
        // Each output becomes a local declared before the call, as the node's function fills it
        // through an out parameter.
        for (unsigned int u = 0; u < roNode.m_vpOutPlugs.GetLength(); ++u)
        {
            qI2dGraphPlug const& ro = *roNode.m_vpOutPlugs[u];
            sBody.AddPrint("%s %s_%s;\n", ro.GetTypeName(), sUid.m_sz, ro.m_sName.m_sz);
        }
        sBody += sUid.m_sz;
        sBody += "(";
        bool bFirst = true;
        for (unsigned int u = 0; u < roNode.m_vpInPlugs.GetLength(); ++u)
        {
            qI2dGraphPlug const& roIn = *roNode.m_vpInPlugs[u];
            sBody += bFirst ? "" : ", ";
            bFirst = false;
            char const* const szType = roIn.GetTypeName();
            qI2dGraphPlug const* pSource = nullptr;
            qI2dGraphNode const* const pSourceNode = q2dGraphGenerate::SourceNode(*this, &roIn, &pSource);
            // An unconnected input passes its default value, converted in the chosen style: for a
            // float, (float)(0.000000) in style 1.
            if (!pSourceNode)
            {
                q2dGraphGenerate::AddConverted(sBody, uStyle, szType, roIn.GetDefaultValueAsString());
                continue;
            }
            qCTString<char> sReference;
            q2dGraphGenerate::AddSourceReference(sReference, a_roOutput, *this, *pSourceNode, *pSource);
            // Connected textures are tested first and go through the macro that matches
            // Q_PARAM_TEX_DECLARE in the function header, so they never get a conversion.
            if (!std::strcmp(szType, "sampler2D"))
                sBody.AddPrint("Q_PARAM_TEX(%s)", sReference.m_sz);
            else if (!std::strcmp(szType, pSource->GetTypeName()))
                sBody += sReference.m_sz;
            else
                q2dGraphGenerate::AddConverted(sBody, uStyle, szType, sReference);
        }
        for (unsigned int u = 0; u < roNode.m_vpOutPlugs.GetLength(); ++u)
        {
            sBody += bFirst ? "" : ", ";
            bFirst = false;
            sBody.AddPrint("%s_%s", sUid.m_sz, roNode.m_vpOutPlugs[u]->m_sName.m_sz);
        }
        sBody += ");\n\n";
    }
    for (unsigned int u = 0; u < m_vpOutPlugs.GetLength(); ++u)
    {
        qI2dGraphPlug const& roOut = *m_vpOutPlugs[u];
        qI2dGraphPlug const* pSource = nullptr;
        qI2dGraphNode const* const pSourceNode = q2dGraphGenerate::SourceNode(*this, &roOut, &pSource);
        if (!pSourceNode)
        {
            // A default is written to an output without conversion in every style, unlike the
            // default of a node's input.
            sBody.AddPrint("%s = %s;\n", roOut.m_sName.m_sz, roOut.GetDefaultValueAsString().m_sz);
            continue;
        }
        qCTString<char> sReference;
        q2dGraphGenerate::AddSourceReference(sReference, a_roOutput, *this, *pSourceNode, *pSource);
        sBody.AddPrint("%s = ", roOut.m_sName.m_sz);
        // Written whenever the style asks, even between equal types.
        q2dGraphGenerate::AddConverted(sBody, uStyle, roOut.GetTypeName(), sReference);
        sBody += ";\n";
    }
    a_roOutput.m_sCode += sBody.m_sz;
}

// The graph's node array and its file form.
#include "K/KServices/KServicePathFinding/PFGraph/CPFGraph.h"

#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

// Holds the level's nodes as an array of pointers that is loaded completely or not at all. A load
// empties the graph, checks the count against the limit and the bytes left, reads every reference
// and only then numbers the nodes, so a refused file changes no node's index. The array is freed
// here, the nodes are not.
void CPFGraph::Initialize()
{
    m_ppNodes = nullptr;
    m_u32Count = 0;
}

bool CPFGraph::AllocateNodes(uint32_t a_u32Count)
{
    Destroy();
    if (a_u32Count > c_u32MaxNodes)
    {
        return false;
    }
    if (a_u32Count == 0)
    {
        return true;
    }
    // The empty parentheses make every entry null; all must be filled before NumberNodes follows
    // them.
    m_ppNodes = new (std::nothrow) CKPFGraphNode*[a_u32Count]();
    if (!m_ppNodes)
    {
        return false;
    }
    m_u32Count = a_u32Count;
    return true;
}

void CPFGraph::NumberNodes()
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        // AllocateNodes limits the count to 500, so the index fits 16 bits. A node listed twice
        // keeps its later index.
        m_ppNodes[i]->m_u16NodeIndex = uint16_t(i);
    }
}

int CPFGraph::Load(IKFile* a_pFile, ESerializationType)
{
    Destroy();
    uint32_t u32Count = 0;
    // More nodes than the graph search's tables hold would overrun them.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || u32Count > c_u32MaxNodes || !KReferencesFit(a_pFile, u32Count) ||
        !AllocateNodes(u32Count))
    {
        Destroy();
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadReferenceOfKind(a_pFile, m_ppNodes[i], CKPFGraphNode::c_uIdent, true))
        {
            Destroy();
            return 0;
        }
    }
    NumberNodes();
    return 1;
}

int CPFGraph::Save(IKFile* a_pFile, ESerializationType) const
{
    if (a_pFile->Write(&m_u32Count, 4) != 4)
    {
        return 0;
    }
    if (m_u32Count == 0)
    {
        return 1;
    }
    // The array holds nodes; the writer takes the serialisable view of each.
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        if (!KWriteReference(a_pFile, m_ppNodes[i]))
        {
            return 0;
        }
    }
    return 1;
}

void CPFGraph::Destroy()
{
    delete[] m_ppNodes;
    m_ppNodes = nullptr;
    m_u32Count = 0;
}

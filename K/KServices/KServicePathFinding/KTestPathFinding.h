// Test helper: path-finding grids, nodes and graphs built in memory, and
// writers of the stored forms that the loaders read. Objects live as long as
// the builder; run it inside a CKTestWorld (the overlap lists use the shared
// free lists). Tests only.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/IKFile.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphTransition.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFGraph.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFSector.h"

namespace kpftest
{
// A box from its two corners.
inline CBBox Box(CVector3 const& a_vMin, CVector3 const& a_vMax)
{
    CBBox box;
    box.m_vMin = a_vMin;
    box.m_vMax = a_vMax;
    return box;
}

// Rows of hexadecimal cell codes, row z = 0 first, all of one length:
// {"0127", "7700"} is a 4 x 2 grid.
inline bool FillGrid(CPFGrid& a_Grid, std::vector<std::string> const& a_Rows)
{
    if (a_Rows.empty() || !a_Grid.InitializeGridSize(uint8_t(a_Rows[0].size()), uint8_t(a_Rows.size())))
    {
        return false;
    }
    for (size_t z = 0; z < a_Rows.size(); ++z)
    {
        for (size_t x = 0; x < a_Rows[z].size(); ++x)
        {
            char const c = a_Rows[z][x];
            uint8_t const u8Code = uint8_t(c <= '9' ? c - '0' : c - 'A' + 10);
            a_Grid.SetElement(CPFCellIndex{uint8_t(x), uint8_t(z)}, u8Code);
        }
    }
    return true;
}

// A grid of one code everywhere.
inline bool FillGrid(CPFGrid& a_Grid, int a_iWidth, int a_iHeight, uint8_t a_u8Code)
{
    if (!a_Grid.InitializeGridSize(uint8_t(a_iWidth), uint8_t(a_iHeight)))
    {
        return false;
    }
    std::memset(a_Grid.m_pCodes, a_u8Code * 0x11, size_t(a_Grid.GetByteCount()));
    return true;
}

// The area's grid from the rows, its bounds from a_vMin to the grid's far
// corner at the current cell size and a_fHeight above.
inline bool FillArea(CPFSector& a_Area, CVector3 const& a_vMin, std::vector<std::string> const& a_Rows,
                     float a_fHeight = 2.0f)
{
    if (!FillGrid(a_Area.m_Grid, a_Rows))
    {
        return false;
    }
    a_Area.m_Bounds = Box(a_vMin, CVector3{a_vMin.x + a_Area.m_Grid.m_u8Width * g_fPFFixedCellSize, a_vMin.y + a_fHeight,
                                          a_vMin.z + a_Area.m_Grid.m_u8Height * g_fPFFixedCellSize});
    return true;
}

inline CPFPortal Portal(CBBox const& a_BoxA, CBBox const& a_BoxB, uint32_t a_u32Word)
{
    CPFPortal portal;
    portal.m_BoxA = a_BoxA;
    portal.m_BoxB = a_BoxB;
    portal.m_u32Word = a_u32Word;
    return portal;
}

// Nodes, transitions and the graph over them. Link and Overlap only record;
// Publish gives each node its transition array and list and fills the graph.
class CKTestPFGraph
{
public:
    ~CKTestPFGraph()
    {
        m_Graph.Destroy();
        for (auto& pNode : m_Nodes)
        {
            pNode->Destroy();
        }
    }

    CKPFGraphNode& AddNode(CVector3 const& a_vMin, std::vector<std::string> const& a_Rows, float a_fHeight = 2.0f)
    {
        m_Nodes.push_back(std::make_unique<CKPFGraphNode>());
        m_Links.emplace_back();
        m_Overlaps.emplace_back();
        FillArea(m_Nodes.back()->m_Area, a_vMin, a_Rows, a_fHeight);
        return *m_Nodes.back();
    }

    CKPFGraphTransition& Link(size_t a_From, size_t a_To, uint32_t a_u32Flags, std::vector<CPFPortal> const& a_Portals,
                              CPFCharacter const& a_Allowed = CPFCharacter{})
    {
        m_Transitions.push_back(std::make_unique<CKPFGraphTransition>());
        CKPFGraphTransition& t = *m_Transitions.back();
        t.m_u32Flags = a_u32Flags;
        t.m_pTarget = m_Nodes[a_To].get();
        t.m_AllowedCharacter = a_Allowed;
        t.AllocatePortals(uint32_t(a_Portals.size()));
        for (size_t i = 0; i < a_Portals.size(); ++i)
        {
            t.m_pPortals[i].m_BoxA = a_Portals[i].m_BoxA;
            t.m_pPortals[i].m_BoxB = a_Portals[i].m_BoxB;
            t.m_pPortals[i].m_u32Word = a_Portals[i].m_u32Word;
        }
        m_Links[a_From].push_back(&t);
        return t;
    }

    // Stored order: the list in memory comes out reversed, as a load gives it.
    void Overlap(size_t a_Node, std::vector<size_t> const& a_Stored) { m_Overlaps[a_Node] = a_Stored; }

    bool Publish()
    {
        if (!m_Graph.AllocateNodes(uint32_t(m_Nodes.size())))
        {
            return false;
        }
        for (size_t i = 0; i < m_Nodes.size(); ++i)
        {
            CKPFGraphNode& node = *m_Nodes[i];
            m_Graph.m_ppNodes[i] = &node;
            node.FreeOverlappingNodes();
            if (!node.AllocateTransitions(uint32_t(m_Links[i].size())))
            {
                return false;
            }
            for (size_t t = 0; t < m_Links[i].size(); ++t)
            {
                node.m_ppTransitions[t] = m_Links[i][t];
            }
            for (size_t o : m_Overlaps[i])
            {
                if (!node.AddOverlappingNode(m_Nodes[o].get()))
                {
                    return false;
                }
            }
        }
        m_Graph.NumberNodes();
        return true;
    }

    CKPFGraphNode& Node(size_t a_i) { return *m_Nodes[a_i]; }

    std::vector<std::unique_ptr<CKPFGraphNode>> m_Nodes;
    std::vector<std::unique_ptr<CKPFGraphTransition>> m_Transitions;
    std::vector<std::vector<CKPFGraphTransition*>> m_Links;
    std::vector<std::vector<size_t>> m_Overlaps;
    CPFGraph m_Graph;
};

// A memory file over its own block: writers fill it, loaders read it back.
struct SPFMemFile
{
    SPFMemFile()
    {
        m_Block.Create(16, 256);
        m_File.Open(reinterpret_cast<char const*>(&m_Block), IKFile::eOpenReadWrite, nullptr);
    }
    explicit SPFMemFile(std::vector<uint8_t> const& a_Bytes) : SPFMemFile()
    {
        m_File.Write(a_Bytes.data(), unsigned(a_Bytes.size()));
        Rewind();
    }
    void Rewind() { m_File.Seek(0, IKFile::eSeekBegin); }
    std::vector<uint8_t> Bytes() const
    {
        return std::vector<uint8_t>(m_Block.m_pData, m_Block.m_pData + m_Block.m_i32Length);
    }
    IKFile* operator->() { return &m_File; }
    IKFile* Get() { return &m_File; }

    CFileInMem m_Block;
    CKFileMem m_File;
};

// Writers of the stored forms (references raw, as a file without a loading
// interface carries them).
inline bool Put(IKFile* a_pFile, void const* a_pData, unsigned a_uSize)
{
    return a_pFile->Write(a_pData, a_uSize) == a_uSize;
}
inline bool PutU32(IKFile* a_pFile, uint32_t a_u32)
{
    return Put(a_pFile, &a_u32, 4);
}
inline bool PutVector(IKFile* a_pFile, CVector3 const& a_v)
{
    float const af[3] = {a_v.x, a_v.y, a_v.z};
    return Put(a_pFile, af, 12);
}

inline bool WriteGrid(IKFile* a_pFile, uint8_t a_u8Width, uint8_t a_u8Height, std::vector<uint8_t> const& a_Bytes)
{
    uint8_t const au8Size[2] = {a_u8Width, a_u8Height};
    return Put(a_pFile, au8Size, 2) && Put(a_pFile, a_Bytes.data(), unsigned(a_Bytes.size()));
}

inline bool WriteGrid(IKFile* a_pFile, CPFGrid const& a_Grid)
{
    std::vector<uint8_t> bytes(a_Grid.m_pCodes, a_Grid.m_pCodes + a_Grid.GetByteCount());
    return WriteGrid(a_pFile, a_Grid.m_u8Width, a_Grid.m_u8Height, bytes);
}

inline bool WriteSector(IKFile* a_pFile, CPFSector const& a_Area)
{
    return PutVector(a_pFile, a_Area.m_Bounds.m_vMin) && PutVector(a_pFile, a_Area.m_Bounds.m_vMax) &&
           WriteGrid(a_pFile, a_Area.m_Grid);
}

inline bool WritePortal(IKFile* a_pFile, CPFPortal const& a_Portal)
{
    return PutVector(a_pFile, a_Portal.m_BoxA.m_vMin) && PutVector(a_pFile, a_Portal.m_BoxA.m_vMax) &&
           PutVector(a_pFile, a_Portal.m_BoxB.m_vMin) && PutVector(a_pFile, a_Portal.m_BoxB.m_vMax) &&
           PutU32(a_pFile, a_Portal.m_u32Word);
}

inline bool WriteTransition(IKFile* a_pFile, CKPFGraphTransition const& a_T, IKSerializable* a_pTarget)
{
    if (!PutU32(a_pFile, a_T.m_u32Flags) || !KWriteReference(a_pFile, a_pTarget) ||
        !a_T.m_AllowedCharacter.Save(a_pFile) || !PutU32(a_pFile, a_T.m_u32PortalCount))
    {
        return false;
    }
    for (uint32_t i = 0; i < a_T.m_u32PortalCount; ++i)
    {
        if (!WritePortal(a_pFile, a_T.m_pPortals[i]))
        {
            return false;
        }
    }
    return true;
}

inline bool WriteNode(IKFile* a_pFile, CPFSector const& a_Area, std::vector<IKSerializable*> a_Transitions,
                      std::vector<IKSerializable*> a_Overlaps)
{
    return WriteSector(a_pFile, a_Area) && PutU32(a_pFile, uint32_t(a_Transitions.size())) &&
           KWriteReferences(a_pFile, a_Transitions.data(), unsigned(a_Transitions.size())) &&
           PutU32(a_pFile, uint32_t(a_Overlaps.size())) &&
           KWriteReferences(a_pFile, a_Overlaps.data(), unsigned(a_Overlaps.size()));
}

inline bool WriteGraph(IKFile* a_pFile, std::vector<IKSerializable*> a_Nodes)
{
    return PutU32(a_pFile, uint32_t(a_Nodes.size())) &&
           KWriteReferences(a_pFile, a_Nodes.data(), unsigned(a_Nodes.size()));
}
}  // namespace kpftest

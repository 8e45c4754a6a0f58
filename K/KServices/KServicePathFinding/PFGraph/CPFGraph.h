// The path-finding graph the service holds: the level's nodes in the order
// of the file (node i has index i) and the character of the graph search in
// progress. The nodes belong to the level; the graph holds their array.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"

class IKFile;
class CKPFGraphNode;

class CPFGraph
{
public:
    static constexpr uint32_t c_u32MaxNodes = 500;  // what the graph search's tables hold

    CPFGraph() = default;
    CPFGraph(CPFGraph const&) = delete;
    CPFGraph& operator=(CPFGraph const&) = delete;
    ~CPFGraph() { Destroy(); }

    void Initialize();  // no nodes, nothing freed
    // u32 count, that many node references. 0, graph empty, when the file
    // ends first, the count is above c_u32MaxNodes or a reference is no node.
    int Load(IKFile* a_pFile, ESerializationType a_eType);
    int Save(IKFile* a_pFile, ESerializationType a_eType) const;
    void Destroy();  // frees the array, count 0
    // Allocates a_u32Count null entries in place of the old ones; false, graph empty, over
    // c_u32MaxNodes or when memory runs out.
    bool AllocateNodes(uint32_t a_u32Count);
    void NumberNodes();  // node i gets index i

    CKPFGraphNode** m_ppNodes = nullptr;
    uint32_t m_u32Count = 0;
    CPFCharacter m_CurrentCharacter;
};

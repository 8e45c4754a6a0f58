// A graph node, class (12, 16): an area with its grid, the transitions that
// leave it and the list of other nodes whose areas overlap it (other floors).
// The list cells come from the shared 16-byte free list.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFSector.h"

class CKPFGraphTransition;

class CKPFGraphNode : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 16;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32MaxTransitions = 0xFFFF;

    // One cell of the overlapping-node list.
    struct SOverlap
    {
        CKPFGraphNode* m_pNode;
        SOverlap* m_pNext;
    };

    CKPFGraphNode() = default;
    ~CKPFGraphNode() override { Destroy(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // list cells back to the pool, transitions array freed, area destroyed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // not in passes 4 to 6
    int Save(IKFile*, ESerializationType) override { return 1; }     // writes nothing
    // Level pass: area, transition count and references, overlapping-node
    // count and references. 0, node empty, when the file ends first, a count
    // is out of range or a reference names no transition (node).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }

    int16_t FindTransitionTo(CKPFGraphNode const* a_pNode) const;  // first transition to it, -1 for none
    // The own index, replaced by every overlapping node in list order that
    // contains the point, until one whose minimum Y is above the point.
    uint16_t FindBestNodeIndexForPoint(CVector3 const& a_vPoint) const;

    // Allocates a_u32Count null transitions in place of the old ones; false, none, over
    // c_u32MaxTransitions or when memory runs out.
    bool AllocateTransitions(uint32_t a_u32Count);
    bool AddOverlappingNode(CKPFGraphNode* a_pNode);  // at the head; false when the pool is out of cells
    void FreeOverlappingNodes();

    CPFSector m_Area;
    CKPFGraphTransition** m_ppTransitions = nullptr;
    uint16_t m_u16TransitionCount = 0;
    uint16_t m_u16NodeIndex = 0;
    SOverlap* m_pOverlapping = nullptr;
};

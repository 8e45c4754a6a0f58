// The path-finding service, service (1, 6): owns the level's graph of nodes
// and answers path requests through 20 slots. A request's graph search and
// each node's grid search run in later updates, at most one search per slot
// per update; the mover pulls points with GetNextPoint. It also answers the
// immediate point and segment queries. All memory is had at InitializeService
// and with the service: a search allocates nothing. Main thread only.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"
#include "K/KServices/KServicePathFinding/CPFPathSlot.h"
#include "K/KServices/KServicePathFinding/PFAstarCost.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFGraph.h"

class CKPFGraphTransition;

class CKSrvPathFinding : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 6;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr int c_iSlotCount = 20;
    // The two searches' limits: index table, pool, third limit, heuristic weight.
    static constexpr uint32_t c_u32CellIndexTable = 10000;
    static constexpr uint32_t c_u32CellPool = 2500;
    static constexpr uint32_t c_u32CellThirdLimit = 1000;
    static constexpr float c_fCellWeight = 0.1f;
    static constexpr uint32_t c_u32GraphIndexTable = 500;
    static constexpr uint32_t c_u32GraphPool = 500;
    static constexpr uint32_t c_u32GraphThirdLimit = 500;
    static constexpr float c_fGraphWeight = 1.0f;

    // The outcome of one search of a slot.
    struct SSearchResult
    {
        uint32_t m_u32Status;
        uint32_t m_u32Length;
    };

    CKSrvPathFinding();   // the yellow pages' path-finding service from now on
    ~CKSrvPathFinding() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_Graph.Destroy(); }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // pass 0: itself, then every node
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // pass 0: the f32 cell size only
    // The graph in every pass; in the level pass then the cell size, the half
    // and inverse following it. 0x20002, graph empty and cell size kept, when
    // the graph is refused or the size is not a finite positive number.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    void SetDefaultState(bool a_bRestart) override;  // every transition to its default
    void Start() override {}
    void Restart() override { FreeAllSlots(); }
    void Stop() override { FreeAllSlots(); }
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;  // UpdatePath of every slot in use, in slot order
    int InitializeService() override;       // the searches' tables; 0 when memory runs out
    void DestroyService() override;

    // Path requests.
    int8_t AskForPath(CPFPoint const& a_Start, CPFPoint const& a_End, CPFCharacter const& a_Character);  // -1: none free
    // The slot's status; with points available also the next point, and the
    // new node's index when the path enters it (0x42).
    uint32_t GetNextPoint(int8_t a_i8Slot, int16_t& a_ri16Node, CVector3& a_rvPoint);
    void FreeSlot(int8_t a_i8Slot);  // ignores an index out of range
    CPFPathSlot* GetSlot(int8_t a_i8Slot) { return a_i8Slot >= 0 && a_i8Slot < c_iSlotCount ? &m_aSlots[a_i8Slot] : nullptr; }
    int8_t FindFreeSlotInStock() const;
    void FreeAllSlots();

    // The searches a slot goes through.
    void UpdatePath(CPFPathSlot& a_rSlot);
    SSearchResult SearchPFGraph(CPFPathSlot& a_rSlot);
    SSearchResult SearchPFGrid(CPFPathSlot& a_rSlot);
    // Where the current node's grid search starts and ends, and the exit and
    // entry points towards the next node; false when no portal of a complex
    // transition admits the character (or the nodes are not joined).
    bool InitializeSearchPFGrid(CPFPathSlot& a_rSlot, CVector3& a_rvStart, CVector3& a_rvGoal);
    void UpdateSectors(CPFPathSlot& a_rSlot);
    // The plain cell A* between two points of one node: its length, -1 when
    // they have no node or different ones, 0 when a cell is outside or blocked.
    int16_t FindNonOptimizedPathInGrid(CPFPoint const& a_Start, CPFPoint const& a_Goal, CPFCharacter const& a_Character,
                                       CPFCellIndex* a_pPath, uint32_t a_u32Capacity);
    static void UpdatePFConstant();  // half and inverse cell size from the cell size

    // ---- Queries ------------------------------------------------------------------
    // Each query that reads a grid first sets that grid's cost mask and the
    // palette for the character. Node indices out of range answer false.
    // The point's node: its own, a transition's target, then the first node
    // of the graph holding it, each refined through its overlaps; -1 and false for none.
    bool UpdateGraphNodeIndex(CPFPoint& a_rPoint) const;
    // The point's cell is free and, unless the point lies in the widened box A
    // of an open simple transition, the character's disc stays off blocked cells.
    bool IsPointInGridWalkable(CPFPoint const& a_Point, CPFCharacter const& a_Character) const;
    // Both points walkable and one area holding both; the line (thin) or the
    // band of the character's size is free.
    bool IsPathWalkableInSameGrid(CPFPoint const& a_From, CPFPoint const& a_To, CPFCharacter const& a_Character,
                                  bool a_bThin) const;
    // Across the open simple transition between the two nodes: both sides of
    // the crossing are free; the stretch at the crossing is not tested.
    bool IsPathWalkableOnTwoGrids(CPFPoint const& a_From, CPFPoint const& a_To, CPFCharacter const& a_Character) const;
    // A graph search at once in a borrowed slot; false when all slots are busy.
    bool IsPathWalkableInGraph(CPFPoint const& a_From, CPFPoint const& a_To, CPFCharacter const& a_Character,
                               int16_t* a_pi16NodeCount = nullptr);
    CPFPoint FindNearestPointInBox(CVector3 const& a_vPoint) const;  // the earliest of equally near nodes; -1 without nodes
    // True when the point lies in its node; else it moves just inside the node's bounds: false.
    bool IsValidOrFindNearestPointInTheBox(CPFPoint& a_rPoint) const;
    // The point's cell and its offsets from the cell's minimum corner in world
    // units; nothing written for a point in no node.
    void FindCellIndexAndInfos(CPFPoint const& a_Point, float& a_rfDx, float& a_rfDz, CPFCellIndex& a_rCell) const;
    CKPFGraphTransition* FindTransitionBetween(int a_iFrom, int a_iTo) const;
    bool IsTransitionOpenBetween(int a_iFrom, int a_iTo) const;
    bool IsTransitionSimpleBetween(int a_iFrom, int a_iTo) const;
    void FindCellCenterFrom3dPosition(CPFPoint const& a_Point, CVector3& a_rvOut) const;  // unchanged in no node
    // The box in the given node and in every other node that one of its
    // corners falls in, each node once: true.
    bool SetDynamicObstacleWide(int a_iNode, CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn);
    CKPFGraphNode* GetNode(int a_iIndex) const
    {
        return a_iIndex >= 0 && uint32_t(a_iIndex) < m_Graph.m_u32Count ? m_Graph.m_ppNodes[a_iIndex] : nullptr;
    }
    // ---- End of queries -----------------------------------------------------------

    CPFGraph m_Graph;
    CPFGraphAstar m_GraphSearch;
    CPFCellAstar m_CellSearch;
    CPFPathSlot m_aSlots[c_iSlotCount];

private:
    // The searches' outputs before they go to a slot.
    CPFGraphNodeIndex m_aGraphPath[CPFPathSlot::c_u32GraphPathCapacity];
    CPFCellIndex m_aCellPath[c_u32CellPool];
};

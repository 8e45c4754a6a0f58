// qCQuadTree2: the ground-plane quadtree behind the partitioning interface.
// Unlike qCBasicQuadTree2 it owns its agents (from a pool), keeps one active
// list per agent kind, and walks its lists with registered iterators so a
// query's callback may destroy or move agents, the reported one included.
// Same split and merge rules (more than 8 own agents below depth 12 split;
// an empty subtree under fewer than 8 own agents merges). Main thread only.
#pragma once

#include "Common/Kernel/qFreeAllocator.h"
#include "Common/Kernel/qSafeNodeList.h"
#include "Common/Math/qBox2.h"
#include "Common/Math/qPartitioning.h"
#include "Common/Math/qQuadTree2.h"

class qCQuadTree2;
class qCQuadTree2Cell;

class qCQuadTree2Agent : public qIPartitioningAgent, public qCTSafeNode<qCQuadTree2Agent, 0>
{
public:
    qCQuadTree2* m_pTree = nullptr;
    qCQuadTree2Cell* m_pCell = nullptr;                 // null until first placed
    qCBox2 m_oBounding = qCBox2::MinFloat;
    bool m_bActive = false;

    explicit qCQuadTree2Agent(qCQuadTree2& a_roTree, unsigned int a_uKind) : m_pTree(&a_roTree) { m_uKind = a_uKind; }
    qCQuadTree2Agent(qCQuadTree2Agent const&) = delete;
    qCQuadTree2Agent& operator=(qCQuadTree2Agent const&) = delete;

    void UpdateBoundingAlignedBox(qCBox3 const& a_oBox) override;
    void UpdateBoundingBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m) override;
    void UpdateBoundingSphere(qCVec3 const& a_vCentre, float a_fRadius) override;
    // Its box's corners at heights -1 to 1; an inactive one at half the lightness.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void Activate() override;
    void Deactivate() override;

    void _SetBounding(qCBox2 const& a_oBox);
};

class qCQuadTree2Cell
{
public:
    typedef qCTSafeNodeList<qCQuadTree2Agent, 0> tList;

    qCQuadTree2* m_pTree = nullptr;
    qCQuadTree2Cell* m_pParent = nullptr;
    qCQuadTree2Cell* m_pSubCells = nullptr;             // four, one pool slot
    qCBox2 m_oBox;
    qSQuadTreeQuarter::EType m_eQuarter = qSQuadTreeQuarter::Straddle;
    tList m_oInactiveAgents;
    tList* m_pActiveAgentLists = nullptr;               // one per kind, one pool slot
    uint32_t m_uActiveAgentListCount = 0;
    uint32_t m_uSubtreeAgentCount = 0;

    unsigned int CountOwn() const;
    tList& ListOf(qCQuadTree2Agent const& a_roAgent)
    {
        return a_roAgent.m_bActive ? m_pActiveAgentLists[a_roAgent.m_uKind] : m_oInactiveAgents;
    }
};

class qCQuadTree2Traverser : public qIPartitioningTraverser
{
public:
    void* m_pUserData = nullptr;                        // the current query's
    tFunction m_pfFunction = nullptr;
    qCBox2 m_oQueryBox = qCBox2::MinFloat;
    qCQuadTree2* m_pTree = nullptr;
    qCQuadTree2Agent const* m_pQueryAgent = nullptr;
    bool m_bPrune = false;                              // as the basic traverser's

    // As the basic tree's query, over the kinds named (all when none); the
    // query agent must be this tree's and placed, else nothing is reported.
    void TraverseAgentNearbies(tFunction a_pfFunction, qIPartitioningAgent const& a_roQueryAgent, void* a_pUserData) override;

private:
    void _VisitList(qCQuadTree2Cell::tList& a_roList);
    void _VisitOwn(qCQuadTree2Cell& a_roCell);
    void _VisitSubtree(qCQuadTree2Cell& a_roCell);
};

class qCQuadTree2 : public qIPartitioning
{
public:
    qCQuadTree2Cell m_oRoot;
    uint32_t m_uAgentCount = 0;
    uint32_t m_uKindCount = 0;
    qCQuadTree2Cell::tList m_oUnplacedAgents;           // created without a box so far
    qCFreeAllocatorProxy m_oAgentPool;
    qCFreeAllocatorProxy m_oKindListsPool;
    qCFreeAllocatorProxy m_oSubCellsPool;

    explicit qCQuadTree2(unsigned int a_uKindCount);
    ~qCQuadTree2() override;                            // destroys the agents it still owns
    qCQuadTree2(qCQuadTree2 const&) = delete;
    qCQuadTree2& operator=(qCQuadTree2 const&) = delete;

    unsigned int GetAgentCount() const override { return m_uAgentCount; }
    // A near agent lends its box and cell; without one the agent waits unplaced.
    qIPartitioningAgent* CreateAgent(unsigned int a_uKind, qIPartitioningAgent* a_pNear) override;
    void DestroyAgent(qIPartitioningAgent& a_roAgent) override;
    qIPartitioningTraverser* CreateTraverser() override;
    void DestroyTraverser(qIPartitioningTraverser& a_roTraverser) override;
    void AddTraverser(qCQuadTree2Traverser& a_roTraverser) { a_roTraverser.m_pTree = this; }
    void RemoveTraverser(qCQuadTree2Traverser& a_roTraverser) { a_roTraverser.m_pTree = nullptr; }
    void Update() override { _UpdateTreeForm(m_oRoot, 0); }
    // Every cell as a box, taller the deeper it is.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    void SetRootBounding(qCBox2 const& a_oBox) { m_oRoot.m_oBox = a_oBox; }
    void Clear();                                       // agents of collapsed cells move to the root

    unsigned int _UpdateTreeForm(qCQuadTree2Cell& a_roCell, unsigned int a_uDepth);
    void _Relocate(qCQuadTree2Agent& a_roAgent);
    void _Place(qCQuadTree2Agent& a_roAgent);           // first placement of an unplaced agent
    static void _Link(qCQuadTree2Cell& a_roCell, qCQuadTree2Agent& a_roAgent);
    static void _Unlink(qCQuadTree2Agent& a_roAgent);

private:
    qCQuadTree2Cell& _FindCellDown(qCQuadTree2Cell& a_roFrom, qCBox2 const& a_oBox) const;
    void _InitCell(qCQuadTree2Cell& a_roCell);
    void _ReleaseCellLists(qCQuadTree2Cell& a_roCell);
    void _CreateSubCells(qCQuadTree2Cell& a_roCell);
    void _CollapseSubCells(qCQuadTree2Cell& a_roCell);
    void _DrawCell(qCImRenderer const& a_roRenderer, qCQuadTree2Cell const& a_roCell, unsigned int a_uDepth) const;
};

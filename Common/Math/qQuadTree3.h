// qCQuadTree3: the partitioning of 3D boxes that splits on the ground plane
// only (X and Z); each cell also keeps the vertical range (Y) of what it and
// its subtree hold, grown as agents arrive and never shrunk. One active list
// per agent type; lists are safe, so a callback may remove agents during a
// walk. Splits at 9 agents (depths 0 to 11), merges an empty subtree under a
// cell of at most 7. Main thread only.
#pragma once

#include "Common/Kernel/qFreeAllocator.h"
#include "Common/Kernel/qSafeNodeList.h"
#include "Common/Math/qBox2.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qPartitioning.h"
#include "Common/Math/qPlaneSet.h"
#include "Common/Math/qQuadTree2.h"

class qCQuadTree3;
class qCQuadTree3Cell;

class qCQuadTree3Agent : public qIPartitioningAgent, public qCTSafeNode<qCQuadTree3Agent, 0u>
{
public:
    qCQuadTree3* m_pTree = nullptr;
    qCQuadTree3Cell* m_pCell = nullptr;                 // null until filed
    qCBox3 m_oBox{qCVec3::MinFloat, qCVec3::MinFloat};
    bool m_bActive = false;

    qCQuadTree3Agent(qCQuadTree3& a_roTree, unsigned int a_uType) : m_pTree(&a_roTree) { m_uKind = a_uType; }
    qCQuadTree3Agent(qCQuadTree3Agent const&) = delete;
    qCQuadTree3Agent& operator=(qCQuadTree3Agent const&) = delete;

    // Each sets the box, then files the agent again.
    void UpdateBoundingAlignedBox(qCBox3 const& a_oBox) override;
    void UpdateBoundingBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m) override;
    void UpdateBoundingSphere(qCVec3 const& a_vCentre, float a_fRadius) override;   // the cube around the sphere
    // The box's corners; an inactive one at half the lightness.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void Activate() override;
    void Deactivate() override;
};

class qCQuadTree3Cell
{
public:
    typedef qCTSafeNodeList<qCQuadTree3Agent, 0u> tList;

    qCQuadTree3* m_pTree = nullptr;
    qCQuadTree3Cell* m_pParent = nullptr;
    qCQuadTree3Cell* m_pSubCells = nullptr;             // four in one block, or null
    qCBox3 m_oBox{qCVec3(0.0f, 3.4028235e38f, 0.0f), qCVec3(0.0f, -3.4028235e38f, 0.0f)};   // Y starts empty
    uint32_t m_uQuarter = 4;                            // 4 for the root
    tList m_oInactiveAgents;
    tList* m_pActiveAgentLists = nullptr;               // one per type
    uint32_t m_uActiveAgentListCount = 0;
    uint32_t m_uSubtreeAgentCount = 0;                  // as of the last update
    bool m_bMarked = false;                             // once set, Y growth stops here

    unsigned int CountOwn() const;
    tList& ListOf(qCQuadTree3Agent const& a_roAgent)
    {
        return a_roAgent.m_bActive ? m_pActiveAgentLists[a_roAgent.m_uKind] : m_oInactiveAgents;
    }
};

class qCQuadTree3Traverser : public qIPartitioningTraverser
{
public:
    void* m_pUserData = nullptr;                        // the current walk's
    qCBox3 m_oQueryBox{qCVec3::MinFloat, qCVec3::MinFloat};
    qCQuadTree3* m_pTree = nullptr;
    qCQuadTree3Agent const* m_pQueryAgent = nullptr;
    tFunction m_pfFunction = nullptr;

    // From the query agent's cell: its subtree depth first, then its ancestors;
    // every active agent of the listed types whose box overlaps (inclusive).
    void TraverseAgentNearbies(tFunction a_pfFunction, qIPartitioningAgent const& a_roQueryAgent, void* a_pUserData) override;
    // Every active agent of the listed types whose box the frustum does not have outside.
    void TraverseFrustumNearbies(tFunction a_pfFunction, qCFrustum const& a_roFrustum, void* a_pUserData) override;
    // Every active agent of the listed types whose box overlaps the sphere's box.
    void TraverseSphereNearbies(tFunction a_pfFunction, qCSphere const& a_roSphere, void* a_pUserData) override;

private:
    qCPlaneSet m_oFrustumPlanes;                        // the frustum walk's
    bool m_bFrustum = false;
    void _VisitList(qCQuadTree3Cell::tList& a_roList);
    void _VisitOwn(qCQuadTree3Cell& a_roCell);
    void _VisitSubtree(qCQuadTree3Cell& a_roCell, bool a_bPruneXZ);
    void _End();
};

class qCQuadTree3 : public qIPartitioning
{
public:
    qCQuadTree3Cell m_oRoot;
    uint32_t m_uAgentCount = 0;
    uint32_t m_uTypeCount = 0;
    qCQuadTree3Cell::tList m_oUnfiledAgents;            // created without bounds so far
    uint32_t m_uTraversalCount = 0;
    qCFreeAllocatorProxy m_oAgentPool;
    qCFreeAllocatorProxy m_oTypeListsPool;
    qCFreeAllocatorProxy m_oSubCellsPool;

    explicit qCQuadTree3(unsigned int a_uTypeCount);
    ~qCQuadTree3() override;                            // destroys the agents it still holds
    qCQuadTree3(qCQuadTree3 const&) = delete;
    qCQuadTree3& operator=(qCQuadTree3 const&) = delete;

    unsigned int GetAgentCount() const override { return m_uAgentCount; }
    // A template agent lends its box and cell; without one the agent waits unfiled.
    qIPartitioningAgent* CreateAgent(unsigned int a_uType, qIPartitioningAgent* a_pTemplate) override;
    void DestroyAgent(qIPartitioningAgent& a_roAgent) override;
    qIPartitioningTraverser* CreateTraverser() override;
    void DestroyTraverser(qIPartitioningTraverser& a_roTraverser) override;
    void Update() override;                             // re-forms the tree; not during a walk
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    void SetRootBounding(qCBox2 const& a_oBox);         // X from x, Z from y; Y emptied
    void Clear();                                       // agents of destroyed cells go to the root; not during a walk

    unsigned int _UpdateTreeForm(qCQuadTree3Cell& a_roCell, unsigned int a_uDepth);
    void _File(qCQuadTree3Agent& a_roAgent);
    static void _GrowY(qCQuadTree3Cell& a_roCell, qCBox3 const& a_oBox);
    static void _MarkUp(qCQuadTree3Cell& a_roCell);

private:
    void _Link(qCQuadTree3Cell& a_roCell, qCQuadTree3Agent& a_roAgent);
    static void _Unlink(qCQuadTree3Agent& a_roAgent);
    qCQuadTree3Cell& _FindCellDown(qCQuadTree3Cell& a_roFrom, qCBox3 const& a_oBox) const;
    void _InitCell(qCQuadTree3Cell& a_roCell);
    void _ReleaseCellLists(qCQuadTree3Cell& a_roCell);
    void _CreateSubCells(qCQuadTree3Cell& a_roCell);
    void _CollapseSubCells(qCQuadTree3Cell& a_roCell);
    void _DrawCell(qCImRenderer const& a_roRenderer, qCQuadTree3Cell const& a_roCell) const;
};

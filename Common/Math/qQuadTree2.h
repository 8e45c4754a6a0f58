// qCBasicQuadTree2: the loose quadtree of the ground plane (world X and Z; y
// of a qCBox2 is world Z). Agents are embedded in the objects they stand for
// and sit in the deepest cell one of whose quarters wholly holds their box;
// straddling agents stay up. Adding, removing, moving and (de)activating an
// agent never allocate; cells split and merge only in the once-per-frame
// _UpdateTreeForm. Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qCall.h"
#include "Common/Math/qBox2.h"

#include <cstdint>

class qCBox3;
class qCMatrix4;
class qCBasicQuadTree2;
class qCBasicQuadTree2Cell;

struct qSQuadTreeQuarter
{
    enum EType : uint32_t
    {
        LowLow = 0,                                     // low x, low y
        LowHigh = 1,                                    // low x, high y
        HighLow = 2,                                    // high x, low y
        HighHigh = 3,
        Straddle = 4,                                   // no single quarter; also the root's own index
    };
};

// Closed bounds: boxes touching at an edge overlap; any NaN fails.
inline bool qQuadTree2_Overlap(qCBox2 const& a_q, qCBox2 const& a_b)
{
    return a_q.m_v2Max.m_fX >= a_b.m_v2Min.m_fX && a_q.m_v2Max.m_fY >= a_b.m_v2Min.m_fY && a_b.m_v2Max.m_fX >= a_q.m_v2Min.m_fX
        && a_b.m_v2Max.m_fY >= a_q.m_v2Min.m_fY;
}
// The box lies in the cell box, borders included.
inline bool qQuadTree2_Inside(qCBox2 const& a_b, qCBox2 const& a_cell)
{
    return a_b.m_v2Min.m_fX >= a_cell.m_v2Min.m_fX && a_b.m_v2Min.m_fY >= a_cell.m_v2Min.m_fY
        && a_cell.m_v2Max.m_fX >= a_b.m_v2Max.m_fX && a_cell.m_v2Max.m_fY >= a_b.m_v2Max.m_fY;
}
inline qCVec2 qQuadTree2_Centre(qCBox2 const& a_b)
{
    return qCVec2((a_b.m_v2Min.m_fX + a_b.m_v2Max.m_fX) * 0.5f, (a_b.m_v2Min.m_fY + a_b.m_v2Max.m_fY) * 0.5f);
}
// Sub-cell q of a cell box: 0 and 1 low x, 0 and 2 low y.
qCBox2 qQuadTree2_SubBox(qCBox2 const& a_b, unsigned int a_uQuarter);
// Whether a query may skip the sub-cells its box misses (the root's sub-cells
// 0 and 3, null when it has none).
bool qQuadTree2_CanPrune(qCBox2 const& a_oQuery, qCBox2 const& a_oRoot, qCBox2 const* a_pRootSubCells0, qCBox2 const* a_pRootSubCells3);

class qCBasicQuadTree2Agent : public qCTNodeListNode<qCBasicQuadTree2Agent, 0>
{
public:
    qCBasicQuadTree2* m_pTree = nullptr;                // null while in no tree
    qCBasicQuadTree2Cell* m_pCell = nullptr;
    qCBox2 m_oBounding = qCBox2::MinFloat;
    bool m_bActive = false;                             // only active agents are reported

    qCBasicQuadTree2Agent() = default;
    // Leaves its tree: an owner destroyed while listed must not leave a dangling link.
    ~qCBasicQuadTree2Agent();
    qCBasicQuadTree2Agent(qCBasicQuadTree2Agent const&) = delete;
    qCBasicQuadTree2Agent& operator=(qCBasicQuadTree2Agent const&) = delete;

    // Each form compares the new box with the stored one; a changed box of an
    // agent in a tree relocates it.
    void SetBounding(qCBox2 const& a_oBox);
    void SetBoundingAlignedBox(qCBox3 const& a_oBox);                              // its x and z
    void SetBoundingBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m);                // the enclosing box of the moved box
    void SetBoundingSphere(qCVec3 const& a_vCentre, float a_fRadius);
    void SetBoundingCircle(qCVec2 const& a_vCentre, float a_fRadius);
    void Activate();
    void Deactivate();
    void RemoveFromTree();                              // nothing when in no tree
};

class qCBasicQuadTree2Cell
{
public:
    qCBasicQuadTree2* m_pTree = nullptr;
    qCBasicQuadTree2Cell* m_pParent = nullptr;          // null for the root
    qCBasicQuadTree2Cell* m_pSubCells = nullptr;        // null or four cells in one block
    qCBox2 m_oBox;
    qSQuadTreeQuarter::EType m_eQuarter = qSQuadTreeQuarter::Straddle;
    qCTNodeList<qCBasicQuadTree2Agent, 0> m_oInactiveAgents;   // the cell's own agents, newest first
    qCTNodeList<qCBasicQuadTree2Agent, 0> m_oActiveAgents;
    uint32_t m_uSubtreeAgentCount = 0;                  // as counted by the last tree update
};

class qCBasicQuadTree2
{
public:
    qCBasicQuadTree2Cell m_oRoot;
    uint32_t m_uAgentCount = 0;
    uint32_t m_uMaxDepth = 12;
    uint32_t m_uMaxAgentsPerCell = 8;
    // Blocks of four cells a merge gave back, reused by the next split so a
    // formed tree whose agents keep moving allocates nothing; freed with the tree.
    void* m_pSpareSubCells = nullptr;

    qCBasicQuadTree2();
    // Collapses the cells and lets go of the agents still held, clearing
    // their tree pointers so their own destructors touch nothing freed.
    virtual ~qCBasicQuadTree2();
    qCBasicQuadTree2(qCBasicQuadTree2 const&) = delete;
    qCBasicQuadTree2& operator=(qCBasicQuadTree2 const&) = delete;

    void SetRootBounding(qCBox2 const& a_oBox);         // moves no agent
    void AddAgent(qCBasicQuadTree2Agent& a_roAgent);    // placed downward from the root
    void RemoveAgent(qCBasicQuadTree2Agent& a_roAgent);
    // The split and merge pass; answers the subtree's agent count.
    unsigned int _UpdateTreeForm(qCBasicQuadTree2Cell& a_roCell, unsigned int a_uDepth);
    // Collapses every sub-cell; agents of collapsed cells move to the root.
    void Clear();

    void _Relocate(qCBasicQuadTree2Agent& a_roAgent);
    qCBasicQuadTree2Cell& _FindCellDown(qCBasicQuadTree2Cell& a_roFrom, qCBox2 const& a_oBox) const;
    static void _Link(qCBasicQuadTree2Cell& a_roCell, qCBasicQuadTree2Agent& a_roAgent);
    static void _Unlink(qCBasicQuadTree2Agent& a_roAgent);

private:
    void _CreateSubCells(qCBasicQuadTree2Cell& a_roCell);
    void _CollapseSubCells(qCBasicQuadTree2Cell& a_roCell);
};

class qCBasicQuadTree2Traverser
{
public:
    typedef qCTCall2<qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent&, void> tCall;

    tCall const* m_pCall = nullptr;                     // the current query's, null between queries
    qCBox2 m_oQueryBox = qCBox2::MinFloat;
    qCBasicQuadTree2* m_pTree = nullptr;                // set by the owner
    qCBasicQuadTree2Agent const* m_pQueryAgent = nullptr;
    // The current query skips sub-cells its box misses: an agent of such a
    // cell cannot overlap a query box lying inside the root's (see .cpp).
    bool m_bPrune = false;

    virtual ~qCBasicQuadTree2Traverser() = default;

    // Every active agent overlapping the query agent's box, but the query
    // agent: its cell's subtree depth first (own agents, then quarters 0 to
    // 3), then each ancestor's own agents up to the root; newest first in
    // each cell. A callback may remove the agent it is given. A query agent
    // in no cell reports nothing.
    void TraverseAgentNearbies(tCall const& a_roCall, qCBasicQuadTree2Agent const& a_roQueryAgent);

private:
    void _VisitOwn(qCBasicQuadTree2Cell& a_roCell);
    void _VisitSubtree(qCBasicQuadTree2Cell& a_roCell);
};

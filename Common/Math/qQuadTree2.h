// qCBasicQuadTree2: the loose quadtree of the ground plane (world X and Z; y
// of a qCBox2 is world Z). Agents are embedded in the objects they stand for
// and sit in the deepest cell one of whose quarters wholly holds their box;
// straddling agents stay up. Cells split and merge only in the once-per-frame
// _UpdateTreeForm. Main thread only.
//
// Beside each cell's active list, the tree keeps the same agents' boxes in a
// slot store (a box array and an agent array), kept in step by every link,
// unlink, move and (de)activation, so a query scans boxes in memory order and
// loads only the agents it reports; the lists stay the truth. Each cell owns
// a slice of the store: free slots first, then its active agents newest
// first. A cell outgrowing its slice moves it to the store's free end; the
// next tree update then lays every slice out anew, depth first (a cell's
// slice, then its quarters' subtrees in order, the query's own order) with a
// little room to spare, into a second store it then swaps in. Adding,
// removing, moving and (de)activating agents allocate only when a store must
// grow: once a tree is formed, never.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qCall.h"
#include "Common/Math/qBox2.h"

#include <cstdint>

class qCBox3;
class qCMatrix4;
class qCBasicQuadTree2;
class qCBasicQuadTree2Cell;
class qCBasicQuadTree2Agent;
struct qSBasicQuadTree2Walk;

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

// Bounds holding nothing yet: growing them by a box gives that box.
inline constexpr qCBox2 qQuadTree2_NoBounds{qCVec2(3.40282347e+38f, 3.40282347e+38f), qCVec2(-3.40282347e+38f, -3.40282347e+38f)};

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
// The box lies across a line through the centre: qGetQuadQuater's 4, which
// keeps an agent in a cell that has quarters. NaN bounds lie across.
inline bool qQuadTree2_Across(qCBox2 const& a_b, qCVec2 const& a_vCentre)
{
    return !(a_b.m_v2Min.m_fX >= a_vCentre.m_fX || a_b.m_v2Max.m_fX < a_vCentre.m_fX)
        || !(a_b.m_v2Min.m_fY >= a_vCentre.m_fY || a_b.m_v2Max.m_fY < a_vCentre.m_fY);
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
    uint32_t m_uSlot = 0;                               // active in a cell: how many of its own active agents are older

    qCBasicQuadTree2Agent() = default;
    // Leaves its tree: an owner destroyed while listed must not leave a dangling link.
    ~qCBasicQuadTree2Agent();
    qCBasicQuadTree2Agent(qCBasicQuadTree2Agent const&) = delete;
    qCBasicQuadTree2Agent& operator=(qCBasicQuadTree2Agent const&) = delete;

    // Each form compares the new box with the stored one; a changed box of an
    // agent in a tree relocates it.
    inline void SetBounding(qCBox2 const& a_oBox);
    void SetBoundingAlignedBox(qCBox3 const& a_oBox);                              // its x and z
    void SetBoundingBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m);                // the enclosing box of the moved box
    void SetBoundingSphere(qCVec3 const& a_vCentre, float a_fRadius);
    void SetBoundingCircle(qCVec2 const& a_vCentre, float a_fRadius)
    {
        SetBounding(qCBox2(qCVec2(a_vCentre.m_fX - a_fRadius, a_vCentre.m_fY - a_fRadius),
                           qCVec2(a_vCentre.m_fX + a_fRadius, a_vCentre.m_fY + a_fRadius)));
    }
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
    // Its slice of the store: [m_uSlotEnd - m_uSlotCapacity, m_uSlotEnd),
    // the active agents in the last m_uSlotCount, newest first; the agent
    // with m_uSlot k at m_uSlotEnd - 1 - k. Free slots have NaN boxes.
    uint32_t m_uSlotEnd = 0;
    uint32_t m_uSlotCapacity = 0;
    uint32_t m_uSlotCount = 0;
    // Boxes holding every own active agent's box: [0] of those crossing the
    // x centre line when last placed or moved, [1] of the others. They grow
    // with each agent placed or moved and are made tight by the root's update;
    // a query meeting neither skips the cell's own agents.
    qCBox2 m_aOwnActiveBounds[2] = {qQuadTree2_NoBounds, qQuadTree2_NoBounds};
};

class qCBasicQuadTree2
{
public:
    qCBasicQuadTree2Cell m_oRoot;
    uint32_t m_uAgentCount = 0;
    uint32_t m_uMaxDepth = 12;
    uint32_t m_uMaxAgentsPerCell = 8;
    // Blocks of four cells a merge gave back, reused by the next split so a
    // formed tree whose agents keep moving allocates nothing; chained through
    // the first cell's parent; freed with the tree.
    qCBasicQuadTree2Cell* m_pSpareSubCells = nullptr;
    // The slot store, and a second one the update lays the slices out into.
    qCBox2* m_aSlotBoxes = nullptr;
    qCBasicQuadTree2Agent** m_aSlotAgents = nullptr;
    uint32_t m_uSlotsUsed = 0;                          // the free end starts here
    uint32_t m_uSlotsCapacity = 0;
    qCBox2* m_aSpareSlotBoxes = nullptr;
    qCBasicQuadTree2Agent** m_aSpareSlotAgents = nullptr;
    uint32_t m_uSpareSlotsCapacity = 0;
    uint32_t m_uSlotEdits = 0;                          // bumped when slots are added, removed or moved
    bool m_bLayOutSlots = false;                        // a slice moved or was dropped since the last lay-out
    // The queries under way, innermost first: an agent leaving an active list
    // steps on each walk about to visit it, so a callback may remove, move or
    // destroy any agent, not only the one it is given.
    qSBasicQuadTree2Walk* m_pWalks = nullptr;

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
    // _Relocate of an agent whose new box lies in its cell and in none of the
    // cell's quarters: the agent stays, and only its slot's box changes.
    static void _MoveInCell(qCBasicQuadTree2Agent& a_roAgent);
    qCBasicQuadTree2Cell& _FindCellDown(qCBasicQuadTree2Cell& a_roFrom, qCBox2 const& a_oBox) const;
    static void _Link(qCBasicQuadTree2Cell& a_roCell, qCBasicQuadTree2Agent& a_roAgent);
    static void _Unlink(qCBasicQuadTree2Agent& a_roAgent);
    // The slot of an active agent: the newest as it joins the front of the
    // active list, taken out keeping the others' order.
    static void _AddSlot(qCBasicQuadTree2Cell& a_roCell, qCBasicQuadTree2Agent& a_roAgent);
    static void _RemoveSlot(qCBasicQuadTree2Agent& a_roAgent);
    static void _RebuildSlots(qCBasicQuadTree2Cell& a_roCell);
    // Lays every slice out anew, depth first, making the own bounds tight
    // (done by the root's update when a slice moved or was dropped).
    void _LayOutSlots();

private:
    void _CreateSubCells(qCBasicQuadTree2Cell& a_roCell);
    void _CollapseSubCells(qCBasicQuadTree2Cell& a_roCell);
    void _MoveSlice(qCBasicQuadTree2Cell& a_roCell, uint32_t a_uCapacity);
    uint32_t _CountLaidOutSlots(qCBasicQuadTree2Cell const& a_roCell) const;
    uint32_t _LayOutSlots(qCBasicQuadTree2Cell& a_roCell, uint32_t a_uAt);
    void _TightenOwnBounds(qCBasicQuadTree2Cell& a_roCell);
};

// Most moves keep an agent in its cell, which needs no search.
inline void qCBasicQuadTree2Agent::SetBounding(qCBox2 const& a_oBox)
{
    if (a_oBox == m_oBounding)
        return;
    m_oBounding = a_oBox;
    if (!m_pTree)
        return;
    qCBasicQuadTree2Cell const* const pCell = m_pCell;
    if (pCell && qQuadTree2_Inside(a_oBox, pCell->m_oBox)
        && (!pCell->m_pSubCells || qQuadTree2_Across(a_oBox, qQuadTree2_Centre(pCell->m_oBox))))
        qCBasicQuadTree2::_MoveInCell(*this);
    else
        m_pTree->_Relocate(*this);
}

// The list walk of one query: the agent it goes on with after a callback.
struct qSBasicQuadTree2Walk
{
    qCBasicQuadTree2Agent* m_pNext = nullptr;
    qSBasicQuadTree2Walk* m_pOuter = nullptr;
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
    // each cell. A callback may remove, move or destroy agents (not cells:
    // no tree update): the walk goes on with those still to come. A query
    // agent in no cell reports nothing.
    void TraverseAgentNearbies(tCall const& a_roCall, qCBasicQuadTree2Agent const& a_roQueryAgent);

private:
    void _VisitOwn(qCBasicQuadTree2Cell& a_roCell, qSBasicQuadTree2Walk& a_roWalk);
    void _VisitOwnList(qCBasicQuadTree2Cell& a_roCell, qSBasicQuadTree2Walk& a_roWalk);
    void _VisitSubtree(qCBasicQuadTree2Cell& a_roCell, qSBasicQuadTree2Walk& a_roWalk);
};

// The basic quadtree: placement, relocation, the split and merge pass, queries.
#include "Common/Math/qQuadTree2.h"

#include "Common/Kernel/qMemory.h"
#include "Common/Math/qBox3.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

// Bit 1 of the quarter chooses the high X half and bit 0 the high Y half: of (0, 0)-(8, 8),
// quarter 2 is (4, 0)-(8, 4). qQuadTree2_CanPrune compares its result with stored boxes by ==, so
// the arithmetic must stay the same for both uses.
qCBox2 qQuadTree2_SubBox(qCBox2 const& a_b, unsigned int a_uQuarter)
{
    qCVec2 const c = qQuadTree2_Centre(a_b);
    bool const bHighX = a_uQuarter >= 2;
    bool const bHighY = (a_uQuarter & 1) != 0;
    return qCBox2(qCVec2(bHighX ? c.m_fX : a_b.m_v2Min.m_fX, bHighY ? c.m_fY : a_b.m_v2Min.m_fY),
                  qCVec2(bHighX ? a_b.m_v2Max.m_fX : c.m_fX, bHighY ? a_b.m_v2Max.m_fY : c.m_fY));
}

// ------------------------------------------------------------------ agent

qCBasicQuadTree2Agent::~qCBasicQuadTree2Agent()
{
    // The cell's lists and slots point straight at the agent, so it has to leave them before its
    // memory goes. After the tree was destroyed first, m_pTree is null and nothing happens.
    RemoveFromTree();
}

// The tree is flat: world X and Z become the box's X and Y, and height is dropped.
void qCBasicQuadTree2Agent::SetBoundingAlignedBox(qCBox3 const& a_oBox)
{
    qCBox2 o;
    o.SetFromXZ(a_oBox);
    SetBounding(o);
}

// The moved box is enclosed in an axis-aligned one before it is flattened, so a rotated box gets
// bounds larger than its own footprint.
void qCBasicQuadTree2Agent::SetBoundingBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m)
{
    qCBox3 oMoved;
    oMoved.Transform(a_m, a_oBox.m_v3Min, a_oBox.m_v3Max);
    SetBoundingAlignedBox(oMoved);
}

// Uses the square around the sphere's circle in the XZ plane, so queries may also report agents
// that only meet its corners.
void qCBasicQuadTree2Agent::SetBoundingSphere(qCVec3 const& a_vCentre, float a_fRadius)
{
    SetBounding(qCBox2(qCVec2(a_vCentre.m_fX - a_fRadius, a_vCentre.m_fZ - a_fRadius),
                       qCVec2(a_vCentre.m_fX + a_fRadius, a_vCentre.m_fZ + a_fRadius)));
}

// m_bActive says which of the cell's two lists holds the agent, so flag and list change together.
// Only active agents own a slot. AddFirst and _AddSlot both put the newest agent in front, which
// keeps list order and slot order equal. An agent outside a tree just keeps the flag for _Link.
void qCBasicQuadTree2Agent::Activate()
{
    if (m_bActive)
        return;
    m_bActive = true;
    if (m_pCell)
    {
        m_pCell->m_oInactiveAgents.Remove(*this);
        m_pCell->m_oActiveAgents.AddFirst(*this);
        qCBasicQuadTree2::_AddSlot(*m_pCell, *this);
    }
}

void qCBasicQuadTree2Agent::Deactivate()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    if (m_pCell)
    {
        // The slot goes first, while the agent is still linked: _RemoveSlot reads its next agent
        // to move running walks on.
        qCBasicQuadTree2::_RemoveSlot(*this);
        m_pCell->m_oActiveAgents.Remove(*this);
        m_pCell->m_oInactiveAgents.AddFirst(*this);
    }
}

void qCBasicQuadTree2Agent::RemoveFromTree()
{
    if (m_pTree)
        m_pTree->RemoveAgent(*this);
}

// ------------------------------------------------------------------- tree

qCBasicQuadTree2::qCBasicQuadTree2()
{
    m_oRoot.m_pTree = this;
}

qCBasicQuadTree2::~qCBasicQuadTree2()
{
    // Every agent climbs to the root, which then lets go of them: scene
    // teardown may free the tree before the objects embedding agents.
    Clear();
    for (auto* pList : {&m_oRoot.m_oActiveAgents, &m_oRoot.m_oInactiveAgents})
        while (!pList->IsEmpty())
        {
            qCBasicQuadTree2Agent* const p = pList->RemoveFirst();
            // With both pointers null, the agent's own destructor later finds no tree to leave.
            p->m_pTree = nullptr;
            p->m_pCell = nullptr;
        }
    m_oRoot.m_uSlotCount = 0;
    m_uAgentCount = 0;
    while (qCBasicQuadTree2Cell* const aSub = m_pSpareSubCells)
    {
        // Spare groups of four are chained through the first cell's m_pParent, which must be read
        // before that cell is destroyed. The cells were built by placement new in raw memory,
        // hence the explicit destructor calls.
        m_pSpareSubCells = aSub[0].m_pParent;
        for (unsigned int u = 0; u < 4; ++u)
            aSub[u].~qCBasicQuadTree2Cell();
        qCBasicAllocator::Deallocate(aSub);
    }
    for (void* p : {static_cast<void*>(m_aSlotBoxes), static_cast<void*>(m_aSlotAgents), static_cast<void*>(m_aSpareSlotBoxes),
                    static_cast<void*>(m_aSpareSlotAgents)})
        if (p)
            qCBasicAllocator::Deallocate(p);
}

// Changes the root's box alone: existing sub-cells keep their boxes and agents their cells.
void qCBasicQuadTree2::SetRootBounding(qCBox2 const& a_oBox)
{
    m_oRoot.m_oBox = a_oBox;
}

// Goes down while the box falls into one quarter. A result of 4 or more means no single quarter
// takes it, and it stays at this level. Only centre lines are tested, not the cell's outer sides,
// so a box outside the root still gets a cell.
qCBasicQuadTree2Cell& qCBasicQuadTree2::_FindCellDown(qCBasicQuadTree2Cell& a_roFrom, qCBox2 const& a_oBox) const
{
    qCBasicQuadTree2Cell* p = &a_roFrom;
    while (p->m_pSubCells)
    {
        unsigned int const uQuarter = qGetQuadQuater(a_oBox, qQuadTree2_Centre(p->m_oBox));
        if (uQuarter >= 4)
            break;
        p = &p->m_pSubCells[uQuarter];
    }
    return *p;
}

// Sets the cell, list and slot, but neither m_pTree nor m_uAgentCount; AddAgent and RemoveAgent
// look after those, so that moves between cells leave the count alone.
void qCBasicQuadTree2::_Link(qCBasicQuadTree2Cell& a_roCell, qCBasicQuadTree2Agent& a_roAgent)
{
    a_roAgent.m_pCell = &a_roCell;
    if (a_roAgent.m_bActive)
    {
        a_roCell.m_oActiveAgents.AddFirst(a_roAgent);
        _AddSlot(a_roCell, a_roAgent);
    }
    else
        a_roCell.m_oInactiveAgents.AddFirst(a_roAgent);
}

void qCBasicQuadTree2::_Unlink(qCBasicQuadTree2Agent& a_roAgent)
{
    if (a_roAgent.m_pCell)
    {
        if (a_roAgent.m_bActive)
        {
            // Before the list removal, since _RemoveSlot needs the agent's link to the next one.
            _RemoveSlot(a_roAgent);
            a_roAgent.m_pCell->m_oActiveAgents.Remove(a_roAgent);
        }
        else
            a_roAgent.m_pCell->m_oInactiveAgents.Remove(a_roAgent);
    }
    a_roAgent.m_pCell = nullptr;
}

namespace qQuadTree2Slots
{
// A free slot: NaN bounds overlap nothing.
qCBox2 const c_oFree(qCVec2(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()),
                     qCVec2(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()));
// qQuadTree2_Overlap without early outs: most slots miss, and unpredictably.
inline bool Overlap(qCBox2 const& a_q, qCBox2 const& a_b)
{
    // Touching edges count as overlap. Any comparison with NaN is false, so a free slot fails here
    // without a test of its own.
    return (a_q.m_v2Max.m_fX >= a_b.m_v2Min.m_fX) & (a_q.m_v2Max.m_fY >= a_b.m_v2Min.m_fY) & (a_b.m_v2Max.m_fX >= a_q.m_v2Min.m_fX)
         & (a_b.m_v2Max.m_fY >= a_q.m_v2Min.m_fY);
}

// Room laid out for a cell's n active agents: a few may join before the next update.
uint32_t LaidOutCapacity(uint32_t a_uCount)
{
    // Eight agents get 8 + 1 + 2 = 11 slots and an empty cell gets one.
    return a_uCount + 1 + a_uCount / 4;
}

// Grows the cell's own bounds that an agent of this box belongs to. A NaN
// box overlaps nothing and need not be held: the comparisons keep the bounds.
inline void Grow(qCBasicQuadTree2Cell& a_roCell, qCBox2 const& a_b)
{
    // Bounds 0 hold the agents that cross the cell's vertical centre line, bounds 1 all others.
    // Agents staying in a split cell tend to lie along one of its centre lines, so two thin boxes
    // reject more queries than one box around both. In a cell with X from 0 to 8, an agent from 3
    // to 5 goes to 0 and one from 5 to 6 to 1.
    float const fCentreX = (a_roCell.m_oBox.m_v2Min.m_fX + a_roCell.m_oBox.m_v2Max.m_fX) * 0.5f;
    qCBox2& r = a_roCell.m_aOwnActiveBounds[a_b.m_v2Min.m_fX < fCentreX && a_b.m_v2Max.m_fX >= fCentreX ? 0 : 1];
    // The argument order matters: std::min and std::max return their first argument when the
    // comparison is false, so a NaN in the second leaves the bounds as they were.
    r.m_v2Min.m_fX = std::min(r.m_v2Min.m_fX, a_b.m_v2Min.m_fX);
    r.m_v2Min.m_fY = std::min(r.m_v2Min.m_fY, a_b.m_v2Min.m_fY);
    r.m_v2Max.m_fX = std::max(r.m_v2Max.m_fX, a_b.m_v2Max.m_fX);
    r.m_v2Max.m_fY = std::max(r.m_v2Max.m_fY, a_b.m_v2Max.m_fY);
}

template <class T>
T* Allocate(uint32_t a_uCount)
{
    // Raw memory without constructors: a slot has to be written before it is read.
    return static_cast<T*>(qCBasicAllocator::Allocate(size_t(a_uCount) * sizeof(T), alignof(T)));
}
} // namespace qQuadTree2Slots

// Gives the cell a larger slice at the end of the used store and copies its slots there. A slice
// fills from its end downwards: the k-th oldest agent sits at m_uSlotEnd - 1 - k, and the free
// slots lie below the newest.
void qCBasicQuadTree2::_MoveSlice(qCBasicQuadTree2Cell& a_roCell, uint32_t a_uCapacity)
{
    if (m_uSlotsCapacity - m_uSlotsUsed < a_uCapacity)
    {
        // At least doubles, but takes more if the request needs it: with 64 slots, 62 used and 8
        // wanted, max(128, 70) gives 128.
        uint32_t const uCapacity = std::max(std::max(64u, 2 * m_uSlotsCapacity), m_uSlotsUsed + a_uCapacity);
        auto* const aBoxes = qQuadTree2Slots::Allocate<qCBox2>(uCapacity);
        auto* const aAgents = qQuadTree2Slots::Allocate<qCBasicQuadTree2Agent*>(uCapacity);
        for (uint32_t u = 0; u < m_uSlotsUsed; ++u)
        {
            aBoxes[u] = m_aSlotBoxes[u];
            aAgents[u] = m_aSlotAgents[u];
        }
        if (m_aSlotBoxes)
        {
            qCBasicAllocator::Deallocate(m_aSlotBoxes);
            qCBasicAllocator::Deallocate(m_aSlotAgents);
        }
        m_aSlotBoxes = aBoxes;
        m_aSlotAgents = aAgents;
        m_uSlotsCapacity = uCapacity;
    }
    uint32_t const uEnd = m_uSlotsUsed + a_uCapacity;
    // Marks the low part of the new slice as free; the cell's m_uSlotCount agents take the top.
    for (uint32_t u = m_uSlotsUsed; u < uEnd - a_roCell.m_uSlotCount; ++u)
    {
        m_aSlotBoxes[u] = qQuadTree2Slots::c_oFree;
        m_aSlotAgents[u] = nullptr;
    }
    for (uint32_t k = 0; k < a_roCell.m_uSlotCount; ++k)
    {
        m_aSlotBoxes[uEnd - 1 - k] = m_aSlotBoxes[a_roCell.m_uSlotEnd - 1 - k];
        m_aSlotAgents[uEnd - 1 - k] = m_aSlotAgents[a_roCell.m_uSlotEnd - 1 - k];
    }
    m_uSlotsUsed = uEnd;
    // Set only after the copy, which still finds the old slice through m_uSlotEnd.
    a_roCell.m_uSlotEnd = uEnd;
    a_roCell.m_uSlotCapacity = a_uCapacity;
    // The old slice now belongs to no cell, and the next layout pass reclaims the space.
    m_bLayOutSlots = true;
    // Tells a running traversal that its cached store pointers and slot range may no longer hold.
    ++m_uSlotEdits;
}

// A full slice is moved first, with capacity going 0, 4, 8, 16. The new agent then takes the slot
// just below the newest: with end 20 and 3 agents that is slot 16.
void qCBasicQuadTree2::_AddSlot(qCBasicQuadTree2Cell& a_roCell, qCBasicQuadTree2Agent& a_roAgent)
{
    qCBasicQuadTree2& roTree = *a_roCell.m_pTree;
    if (a_roCell.m_uSlotCount == a_roCell.m_uSlotCapacity)
        roTree._MoveSlice(a_roCell, std::max(4u, 2 * a_roCell.m_uSlotCapacity));
    uint32_t const u = a_roCell.m_uSlotEnd - 1 - a_roCell.m_uSlotCount;
    roTree.m_aSlotBoxes[u] = a_roAgent.m_oBounding;
    qQuadTree2Slots::Grow(a_roCell, a_roAgent.m_oBounding);
    roTree.m_aSlotAgents[u] = &a_roAgent;
    // The index counts from the slice's end, oldest agent 0, so moving or laying out a slice needs
    // no change in the agents.
    a_roAgent.m_uSlot = a_roCell.m_uSlotCount++;
    ++roTree.m_uSlotEdits;
}

// Frees the agent's slot and moves on any walk whose next agent is this one, including the outer
// walks of nested traversals. The agent must still be in its cell and its active list, as both are
// read here.
void qCBasicQuadTree2::_RemoveSlot(qCBasicQuadTree2Agent& a_roAgent)
{
    qCBasicQuadTree2Cell& roCell = *a_roAgent.m_pCell;
    qCBasicQuadTree2& roTree = *roCell.m_pTree;
    // Every agent leaving an active list comes here first, still linked.
    for (qSBasicQuadTree2Walk* pWalk = roTree.m_pWalks; pWalk; pWalk = pWalk->m_pOuter)
        if (pWalk->m_pNext == &a_roAgent)
            pWalk->m_pNext = a_roAgent.GetNext();
    // The newer ones close the gap, keeping their order.
    for (uint32_t k = a_roAgent.m_uSlot + 1; k < roCell.m_uSlotCount; ++k)
    {
        // With end 20 and four agents in slots 19 to 16, removing index 1 (slot 18) moves 17 to 18
        // and 16 to 17, and slot 16 becomes free.
        uint32_t const uFrom = roCell.m_uSlotEnd - 1 - k;
        roTree.m_aSlotBoxes[uFrom + 1] = roTree.m_aSlotBoxes[uFrom];
        roTree.m_aSlotAgents[uFrom + 1] = roTree.m_aSlotAgents[uFrom];
        roTree.m_aSlotAgents[uFrom + 1]->m_uSlot = k - 1;
    }
    // The lowest occupied slot, found with the count from before the removal.
    uint32_t const uFreed = roCell.m_uSlotEnd - roCell.m_uSlotCount;
    roTree.m_aSlotBoxes[uFreed] = qQuadTree2Slots::c_oFree;
    roTree.m_aSlotAgents[uFreed] = nullptr;
    --roCell.m_uSlotCount;
    ++roTree.m_uSlotEdits;
}

// After agents left the active list in one sweep.
void qCBasicQuadTree2::_RebuildSlots(qCBasicQuadTree2Cell& a_roCell)
{
    qCBasicQuadTree2& roTree = *a_roCell.m_pTree;
    // The list is the truth here and the slots follow it; it may only have shrunk, since the slice
    // is not enlarged.
    uint32_t const uCount = a_roCell.m_oActiveAgents.GetLength();
    uint32_t u = a_roCell.m_uSlotEnd - a_roCell.m_uSlotCount;
    // From 5 agents down to 2 with end 20, slots 15 to 17 become free and 18 and 19 are filled
    // again.
    for (; u < a_roCell.m_uSlotEnd - uCount; ++u)
    {
        roTree.m_aSlotBoxes[u] = qQuadTree2Slots::c_oFree;
        roTree.m_aSlotAgents[u] = nullptr;
    }
    // The list starts with the newest agent and u runs upwards, so the newest takes the lowest
    // slot and the last one gets index 0.
    for (qCBasicQuadTree2Agent* p = a_roCell.m_oActiveAgents.GetFirst(); !a_roCell.m_oActiveAgents.IsEnd(p); p = p->GetNext(), ++u)
    {
        roTree.m_aSlotBoxes[u] = p->m_oBounding;
        roTree.m_aSlotAgents[u] = p;
        p->m_uSlot = a_roCell.m_uSlotEnd - 1 - u;
    }
    a_roCell.m_uSlotCount = uCount;
    ++roTree.m_uSlotEdits;
}

// Must add up exactly what the recursive _LayOutSlots hands out, because the spare store is sized
// from this sum.
uint32_t qCBasicQuadTree2::_CountLaidOutSlots(qCBasicQuadTree2Cell const& a_roCell) const
{
    uint32_t u = qQuadTree2Slots::LaidOutCapacity(a_roCell.m_uSlotCount);
    if (a_roCell.m_pSubCells)
        for (unsigned int q = 0; q < 4; ++q)
            u += _CountLaidOutSlots(a_roCell.m_pSubCells[q]);
    return u;
}

// Copies the cell's slots to the spare store from a_uAt on, then lays its sub-cells out behind it,
// so each subtree is one contiguous run. Returns the first slot after the subtree. The own bounds
// are rebuilt on the way, as each box passes through here anyway.
uint32_t qCBasicQuadTree2::_LayOutSlots(qCBasicQuadTree2Cell& a_roCell, uint32_t a_uAt)
{
    uint32_t const uCount = a_roCell.m_uSlotCount;
    uint32_t const uEnd = a_uAt + qQuadTree2Slots::LaidOutCapacity(uCount);
    for (uint32_t u = a_uAt; u < uEnd - uCount; ++u)
    {
        m_aSpareSlotBoxes[u] = qQuadTree2Slots::c_oFree;
        m_aSpareSlotAgents[u] = nullptr;
    }
    a_roCell.m_aOwnActiveBounds[0] = a_roCell.m_aOwnActiveBounds[1] = qQuadTree2_NoBounds;
    for (uint32_t k = 0; k < uCount; ++k)
    {
        m_aSpareSlotBoxes[uEnd - 1 - k] = m_aSlotBoxes[a_roCell.m_uSlotEnd - 1 - k];
        m_aSpareSlotAgents[uEnd - 1 - k] = m_aSlotAgents[a_roCell.m_uSlotEnd - 1 - k];
        qQuadTree2Slots::Grow(a_roCell, m_aSpareSlotBoxes[uEnd - 1 - k]);
    }
    // Written after the copy, because until then m_uSlotEnd refers to the slice in the old store.
    a_roCell.m_uSlotEnd = uEnd;
    a_roCell.m_uSlotCapacity = uEnd - a_uAt;
    uint32_t uAt = uEnd;
    if (a_roCell.m_pSubCells)
        for (unsigned int q = 0; q < 4; ++q)
            uAt = _LayOutSlots(a_roCell.m_pSubCells[q], uAt);
    return uAt;
}

// Grow only widens, so bounds stay too large after agents move or leave. This starts again from
// empty bounds and the occupied slots.
void qCBasicQuadTree2::_TightenOwnBounds(qCBasicQuadTree2Cell& a_roCell)
{
    a_roCell.m_aOwnActiveBounds[0] = a_roCell.m_aOwnActiveBounds[1] = qQuadTree2_NoBounds;
    for (uint32_t u = a_roCell.m_uSlotEnd - a_roCell.m_uSlotCount; u < a_roCell.m_uSlotEnd; ++u)
        qQuadTree2Slots::Grow(a_roCell, m_aSlotBoxes[u]);
    if (a_roCell.m_pSubCells)
        for (unsigned int q = 0; q < 4; ++q)
            _TightenOwnBounds(a_roCell.m_pSubCells[q]);
}

void qCBasicQuadTree2::_LayOutSlots()
{
    // For 400 slots the spare store must hold 400 + 100 + 64 = 564; if it does not, 664 are
    // allocated, which leaves room before the next reallocation.
    uint32_t const uTotal = _CountLaidOutSlots(m_oRoot);
    // Room for slices outgrown before the next update, so that a formed tree
    // does not grow its store every frame.
    if (m_uSpareSlotsCapacity < uTotal + uTotal / 4 + 64)
    {
        if (m_aSpareSlotBoxes)
        {
            // Nothing is copied over: the spare store's contents are dead until the layout below
            // fills them.
            qCBasicAllocator::Deallocate(m_aSpareSlotBoxes);
            qCBasicAllocator::Deallocate(m_aSpareSlotAgents);
        }
        m_uSpareSlotsCapacity = uTotal + uTotal / 2 + 64;
        m_aSpareSlotBoxes = qQuadTree2Slots::Allocate<qCBox2>(m_uSpareSlotsCapacity);
        m_aSpareSlotAgents = qQuadTree2Slots::Allocate<qCBasicQuadTree2Agent*>(m_uSpareSlotsCapacity);
    }
    _LayOutSlots(m_oRoot, 0);
    // The old store becomes the spare for the next layout, so a tree of steady size switches
    // between two buffers without allocating.
    std::swap(m_aSlotBoxes, m_aSpareSlotBoxes);
    std::swap(m_aSlotAgents, m_aSpareSlotAgents);
    std::swap(m_uSlotsCapacity, m_uSpareSlotsCapacity);
    m_uSlotsUsed = uTotal;
    m_bLayOutSlots = false;
    ++m_uSlotEdits;
}

void qCBasicQuadTree2::AddAgent(qCBasicQuadTree2Agent& a_roAgent)
{
    // Also covers an agent already in this tree: it is taken out and placed afresh, and the count
    // stays right.
    if (a_roAgent.m_pTree)
        a_roAgent.m_pTree->RemoveAgent(a_roAgent);
    a_roAgent.m_pTree = this;
    _Link(_FindCellDown(m_oRoot, a_roAgent.m_oBounding), a_roAgent);
    ++m_uAgentCount;
}

void qCBasicQuadTree2::RemoveAgent(qCBasicQuadTree2Agent& a_roAgent)
{
    if (a_roAgent.m_pTree != this)
        return;
    --m_uAgentCount;
    _Unlink(a_roAgent);
    a_roAgent.m_pTree = nullptr;
}

// Climbs until a cell's box holds the agent, then goes down from there, which keeps a short move
// near its old cell. The root ends the climb even when the agent lies outside it.
void qCBasicQuadTree2::_Relocate(qCBasicQuadTree2Agent& a_roAgent)
{
    qCBasicQuadTree2Cell* p = a_roAgent.m_pCell ? a_roAgent.m_pCell : &m_oRoot;
    while (p->m_pParent && !qQuadTree2_Inside(a_roAgent.m_oBounding, p->m_oBox))
        p = p->m_pParent;
    qCBasicQuadTree2Cell& roFound = _FindCellDown(*p, a_roAgent.m_oBounding);
    if (&roFound == a_roAgent.m_pCell)
    {
        if (a_roAgent.m_bActive)
        {
            // In the same cell the slot is overwritten in place. m_uSlotEdits stays as it is,
            // because no slot changes owner and a running traversal may go on.
            m_aSlotBoxes[roFound.m_uSlotEnd - 1 - a_roAgent.m_uSlot] = a_roAgent.m_oBounding;
            qQuadTree2Slots::Grow(roFound, a_roAgent.m_oBounding);
        }
        return;
    }
    _Unlink(a_roAgent);
    _Link(roFound, a_roAgent);
}

// Refreshes slot and bounds without looking for a cell: the caller must know that the agent's cell
// still suits its new box. An inactive agent has no slot to refresh.
void qCBasicQuadTree2::_MoveInCell(qCBasicQuadTree2Agent& a_roAgent)
{
    if (!a_roAgent.m_bActive)
        return;
    qCBasicQuadTree2Cell& roCell = *a_roAgent.m_pCell;
    roCell.m_pTree->m_aSlotBoxes[roCell.m_uSlotEnd - 1 - a_roAgent.m_uSlot] = a_roAgent.m_oBounding;
    qQuadTree2Slots::Grow(roCell, a_roAgent.m_oBounding);
}

void qCBasicQuadTree2::_CreateSubCells(qCBasicQuadTree2Cell& a_roCell)
{
    qCBasicQuadTree2Cell* aSub = m_pSpareSubCells;
    // Takes the group last put back by _CollapseSubCells, whose first m_pParent holds the next
    // spare group.
    if (aSub)
        m_pSpareSubCells = aSub[0].m_pParent;
    else
    {
        aSub = static_cast<qCBasicQuadTree2Cell*>(
            qCBasicAllocator::Allocate(4 * sizeof(qCBasicQuadTree2Cell), alignof(qCBasicQuadTree2Cell)));
        for (unsigned int u = 0; u < 4; ++u)
            new (&aSub[u]) qCBasicQuadTree2Cell();
    }
    // A spare cell comes back empty.
    for (unsigned int u = 0; u < 4; ++u)
    {
        // A reused group still carries its old tree position and slice, so each of these fields is
        // set again. With capacity 0, the first active agent makes _AddSlot fetch a slice.
        qCBasicQuadTree2Cell* const p = &aSub[u];
        p->m_pTree = this;
        p->m_pParent = &a_roCell;
        p->m_pSubCells = nullptr;
        p->m_oBox = qQuadTree2_SubBox(a_roCell.m_oBox, u);
        p->m_eQuarter = static_cast<qSQuadTreeQuarter::EType>(u);
        p->m_uSubtreeAgentCount = 0;
        p->m_uSlotEnd = p->m_uSlotCapacity = p->m_uSlotCount = 0;
        p->m_aOwnActiveBounds[0] = p->m_aOwnActiveBounds[1] = qQuadTree2_NoBounds;
    }
    a_roCell.m_pSubCells = aSub;
}

void qCBasicQuadTree2::_CollapseSubCells(qCBasicQuadTree2Cell& a_roCell)
{
    qCBasicQuadTree2Cell* const aSub = a_roCell.m_pSubCells;
    if (!aSub)
        return;
    for (unsigned int u = 0; u < 4; ++u)
    {
        // Works from the bottom up, so each group joins the spare chain with no sub-cells of its
        // own.
        _CollapseSubCells(aSub[u]);
        // Agents left below (the caller's mistake) go up rather than dangle.
        for (auto* pList : {&aSub[u].m_oActiveAgents, &aSub[u].m_oInactiveAgents})
            while (!pList->IsEmpty())
                _Link(m_oRoot, *pList->RemoveFirst());
        // The lists were emptied directly, without _RemoveSlot, so the count is reset by hand.
        aSub[u].m_uSlotCount = 0;
    }
    // The collapsed cells' slices are no longer anyone's.
    m_bLayOutSlots = true;
    aSub[0].m_pParent = m_pSpareSubCells;
    m_pSpareSubCells = aSub;
    a_roCell.m_pSubCells = nullptr;
}

// Turns the tree into a single root cell that holds all agents. They stay in the tree and
// m_uAgentCount is unchanged.
void qCBasicQuadTree2::Clear()
{
    _CollapseSubCells(m_oRoot);
}

// Handles sub-cells before their parent, merges or splits, and returns the number of agents in the
// subtree. The root call ends the pass by putting slots and bounds in order.
unsigned int qCBasicQuadTree2::_UpdateTreeForm(qCBasicQuadTree2Cell& a_roCell, unsigned int a_uDepth)
{
    unsigned int const uOwn = a_roCell.m_oActiveAgents.GetLength() + a_roCell.m_oInactiveAgents.GetLength();
    unsigned int uBelow = 0;
    if (a_roCell.m_pSubCells)
    {
        for (unsigned int u = 0; u < 4; ++u)
            uBelow += _UpdateTreeForm(a_roCell.m_pSubCells[u], a_uDepth + 1);
        // Merging needs empty sub-cells and fewer agents than the limit, splitting more than the
        // limit. With a limit of 8, a cell splits at 9 and merges at 7 or fewer, so one at exactly
        // 8 does not flip back and forth.
        if (uBelow == 0 && uOwn < m_uMaxAgentsPerCell)
            _CollapseSubCells(a_roCell);
    }
    else if (uOwn > m_uMaxAgentsPerCell && a_uDepth < m_uMaxDepth)
    {
        _CreateSubCells(a_roCell);
        qCVec2 const c = qQuadTree2_Centre(a_roCell.m_oBox);
        // Each agent moves down once; the new cells split in a later pass.
        for (auto* pList : {&a_roCell.m_oActiveAgents, &a_roCell.m_oInactiveAgents})
        {
            qCBasicQuadTree2Agent* p = pList->GetFirst();
            while (!pList->IsEnd(p))
            {
                // Read before the move, because _Link puts the agent into another list and changes
                // its links.
                qCBasicQuadTree2Agent* const pNext = p->GetNext();
                unsigned int const uQuarter = qGetQuadQuater(p->m_oBounding, c);
                if (uQuarter < 4)
                {
                    // Taken from the list alone; the slots of this cell are stale until
                    // _RebuildSlots runs once after the sweep, instead of closing the gap for each
                    // agent.
                    pList->Remove(*p);
                    _Link(a_roCell.m_pSubCells[uQuarter], *p);
                }
                p = pNext;
            }
        }
        _RebuildSlots(a_roCell);
    }
    // uOwn was taken before a split, so agents just moved down are counted once here, though the
    // new sub-cells show 0 until the next pass.
    a_roCell.m_uSubtreeAgentCount = uOwn + uBelow;
    // The own bounds made tight again, while laying the slices out if they must be.
    if (&a_roCell == &m_oRoot)
    {
        if (m_bLayOutSlots)
            _LayOutSlots();
        else
            _TightenOwnBounds(m_oRoot);
    }
    return uOwn + uBelow;
}

// -------------------------------------------------------------- traverser

void qCBasicQuadTree2Traverser::_VisitOwn(qCBasicQuadTree2Cell& a_roCell, qSBasicQuadTree2Walk& a_roWalk)
{
    qCBasicQuadTree2 const& roTree = *a_roCell.m_pTree;
    // The store stays where it is while no slot is edited.
    qCBox2 const* const aBoxes = roTree.m_aSlotBoxes;
    qCBasicQuadTree2Agent* const* const aAgents = roTree.m_aSlotAgents;
    // Compared after each callback; a difference means that aBoxes, aAgents and the slot range can
    // no longer be used.
    uint32_t const uEdits = roTree.m_uSlotEdits;
    qCBox2 oQuery = m_oQueryBox;
    // One test per bounds box can skip the cell's whole slice.
    if (!qQuadTree2Slots::Overlap(oQuery, a_roCell.m_aOwnActiveBounds[0]) && !qQuadTree2Slots::Overlap(oQuery, a_roCell.m_aOwnActiveBounds[1]))
        return;
    for (uint32_t u = a_roCell.m_uSlotEnd - a_roCell.m_uSlotCount, uEnd = a_roCell.m_uSlotEnd; u < uEnd; ++u)
    {
        if (!qQuadTree2Slots::Overlap(oQuery, aBoxes[u]))
            continue;
        qCBasicQuadTree2Agent* const p = aAgents[u];
        if (p == m_pQueryAgent)
            continue;
        // Set before the call, so that _RemoveSlot can move it on if the callback takes out the
        // next agent as well.
        a_roWalk.m_pNext = p->GetNext();
        m_pCall->Call(*this, *p);
        // The callback changed the slots (took the agent out, say): go on
        // along the list from where the agent was.
        if (roTree.m_uSlotEdits != uEdits)
        {
            _VisitOwnList(a_roCell, a_roWalk);
            return;
        }
        // The callback receives this traverser, so the query box is read again after it returns.
        oQuery = m_oQueryBox;
    }
}

void qCBasicQuadTree2Traverser::_VisitOwnList(qCBasicQuadTree2Cell& a_roCell, qSBasicQuadTree2Walk& a_roWalk)
{
    auto& roList = a_roCell.m_oActiveAgents;
    // The next agent is read before each call, and stepped on by the tree
    // should the callback take it out of this list.
    while (!roList.IsEnd(a_roWalk.m_pNext))
    {
        // The walk runs towards older agents while new ones join at the front, so an agent added
        // to this list during the walk is not visited.
        qCBasicQuadTree2Agent* const p = a_roWalk.m_pNext;
        a_roWalk.m_pNext = p->GetNext();
        if (p != m_pQueryAgent && qQuadTree2_Overlap(m_oQueryBox, p->m_oBounding))
            m_pCall->Call(*this, *p);
    }
}

// Without pruning every sub-cell is entered; the result is the same, since _VisitOwn still tests
// each agent's box.
void qCBasicQuadTree2Traverser::_VisitSubtree(qCBasicQuadTree2Cell& a_roCell, qSBasicQuadTree2Walk& a_roWalk)
{
    _VisitOwn(a_roCell, a_roWalk);
    if (a_roCell.m_pSubCells)
        for (unsigned int u = 0; u < 4; ++u)
            if (!m_bPrune || qQuadTree2_Overlap(m_oQueryBox, a_roCell.m_pSubCells[u].m_oBox))
                _VisitSubtree(a_roCell.m_pSubCells[u], a_roWalk);
}

// An agent reaches its cell by quarter tests from the root (or from an
// ancestor wholly holding it), each keeping it on one side of a centre line;
// so its cell's box reaches at least to the agent's near side on each axis,
// or to the root's own side. A box inside the root's that meets the agent
// then meets the cell. Only while the root's sub-cells were cut from its
// present box: a root moved since (SetRootBounding) keeps stale sub-cells.
bool qQuadTree2_CanPrune(qCBox2 const& a_oQuery, qCBox2 const& a_oRoot, qCBox2 const* a_pRootSubCells0, qCBox2 const* a_pRootSubCells3)
{
    // An agent at X = 20 under a root from 0 to 8 sits in a cell whose box ends at 8. A query
    // around 20 meets the agent but not that box, so pruning would lose it.
    if (!qQuadTree2_Inside(a_oQuery, a_oRoot))
        return false;
    // Sub-cell 0 holds the root's minimum and centre, sub-cell 3 its centre and maximum, so these
    // two suffice to show a changed root. After (0, 0)-(8, 8) grows to (0, 0)-(10, 10), sub-cell 0
    // should end at 5 but still ends at 4.
    return !a_pRootSubCells0
        || (*a_pRootSubCells0 == qQuadTree2_SubBox(a_oRoot, 0) && *a_pRootSubCells3 == qQuadTree2_SubBox(a_oRoot, 3));
}

// Reports the active agents whose boxes overlap the query agent's, without the agent itself. It
// visits the agent's cell with everything below, then only the own agents of each ancestor;
// sibling branches are left out because the agent was placed on one side of their centre lines.
// The agent's cell must therefore match its present box.
void qCBasicQuadTree2Traverser::TraverseAgentNearbies(tCall const& a_roCall, qCBasicQuadTree2Agent const& a_roQueryAgent)
{
    qCBasicQuadTree2Cell* const pCell = a_roQueryAgent.m_pCell;
    if (!pCell)
        return;
    m_oQueryBox = a_roQueryAgent.m_oBounding;
    m_pCall = &a_roCall;
    m_pQueryAgent = &a_roQueryAgent;
    qCBasicQuadTree2Cell const& roRoot = a_roQueryAgent.m_pTree->m_oRoot;
    m_bPrune = qQuadTree2_CanPrune(m_oQueryBox, roRoot.m_oBox, roRoot.m_pSubCells ? &roRoot.m_pSubCells[0].m_oBox : nullptr,
                                   roRoot.m_pSubCells ? &roRoot.m_pSubCells[3].m_oBox : nullptr);
    qCBasicQuadTree2& roTree = *a_roQueryAgent.m_pTree;
    // The walk lives on the stack and is chained in front of those already running on this tree,
    // so traversals may nest, each with its own traverser, as the members hold the state of one
    // query. It must be unchained before returning.
    qSBasicQuadTree2Walk oWalk;
    oWalk.m_pOuter = roTree.m_pWalks;
    roTree.m_pWalks = &oWalk;
    _VisitSubtree(*pCell, oWalk);
    for (qCBasicQuadTree2Cell* p = pCell->m_pParent; p; p = p->m_pParent)
        _VisitOwn(*p, oWalk);
    roTree.m_pWalks = oWalk.m_pOuter;
    m_oQueryBox = qCBox2::MinFloat;
    m_pCall = nullptr;
    m_pQueryAgent = nullptr;
}

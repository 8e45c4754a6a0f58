// The 3D quadtree: filing, Y ranges, re-forming, traversals and drawing.
#include "Common/Math/qQuadTree3.h"

#include "Common/Kernel/qMemory.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qPlane.h"
#include "Common/Math/qPlaneSet.h"
#include "Common/Math/qShapes.h"

#include <algorithm>
#include <new>

namespace qQuadTree2Pooled
{
qCColor HalfLightness(qCColor const& a_c);
}

namespace
{
// Y counts as well as X and Z, so an agent that merely rises out of its cell's Y range is no
// longer inside, and _File then climbs.
bool _qQuadTree3Inside(qCBox3 const& a_b, qCBox3 const& a_cell)
{
    return a_b.m_v3Min.m_fX >= a_cell.m_v3Min.m_fX && a_b.m_v3Min.m_fY >= a_cell.m_v3Min.m_fY && a_b.m_v3Min.m_fZ >= a_cell.m_v3Min.m_fZ
        && a_b.m_v3Max.m_fX <= a_cell.m_v3Max.m_fX && a_b.m_v3Max.m_fY <= a_cell.m_v3Max.m_fY && a_b.m_v3Max.m_fZ <= a_cell.m_v3Max.m_fZ;
}

// Touching counts: X ranges 0 to 1 and 1 to 2 overlap.
bool _qQuadTree3Overlap(qCBox3 const& a_q, qCBox3 const& a_b)
{
    return a_q.m_v3Max.m_fX >= a_b.m_v3Min.m_fX && a_b.m_v3Max.m_fX >= a_q.m_v3Min.m_fX && a_q.m_v3Max.m_fY >= a_b.m_v3Min.m_fY
        && a_b.m_v3Max.m_fY >= a_q.m_v3Min.m_fY && a_q.m_v3Max.m_fZ >= a_b.m_v3Min.m_fZ && a_b.m_v3Max.m_fZ >= a_q.m_v3Min.m_fZ;
}

// Quarter u holds only boxes wholly on its side of the split lines (boxes
// beyond the root's square sink too), so a query wholly on the other side
// of either line can find nothing there.
bool _qQuadTree3QuarterMayHold(qCBox3 const& a_q, unsigned int a_uQuarter, qCVec2 const& a_vCentre)
{
    // The bit of value 2 means high X, the bit of value 1 high Z. The comparisons differ because a
    // box starting on a split line is filed on the high side, while one ending on it stays in the
    // parent. With the line at 0, a query from -1 to 0 looks at both sides, one from 0 to 1 at the
    // high side alone.
    bool const bXOk = (a_uQuarter & 2u) ? a_q.m_v3Max.m_fX >= a_vCentre.m_fX : a_q.m_v3Min.m_fX < a_vCentre.m_fX;
    bool const bZOk = (a_uQuarter & 1u) ? a_q.m_v3Max.m_fZ >= a_vCentre.m_fY : a_q.m_v3Min.m_fZ < a_vCentre.m_fY;
    return bXOk && bZOk;
}

// Z travels in the m_fY of the result, so callers compare that member with Z and not with the
// vertical axis.
qCVec2 _qQuadTree3Centre(qCBox3 const& a_b)
{
    return qCVec2((a_b.m_v3Min.m_fX + a_b.m_v3Max.m_fX) * 0.5f, (a_b.m_v3Min.m_fZ + a_b.m_v3Max.m_fZ) * 0.5f);
}
} // namespace

unsigned int qCQuadTree3Cell::CountOwn() const
{
    unsigned int u = m_oInactiveAgents.GetLength();
    for (unsigned int k = 0; k < m_uActiveAgentListCount; ++k)
        u += m_pActiveAgentLists[k].GetLength();
    return u;
}

// ------------------------------------------------------------------ agent

void qCQuadTree3Agent::UpdateBoundingAlignedBox(qCBox3 const& a_oBox)
{
    m_oBox = a_oBox;
    if (m_pTree)
        m_pTree->_File(*this);
}

void qCQuadTree3Agent::UpdateBoundingBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m)
{
    qCBox3 o;
    o.Transform(a_m, a_oBox.m_v3Min, a_oBox.m_v3Max);
    UpdateBoundingAlignedBox(o);
}

void qCQuadTree3Agent::UpdateBoundingSphere(qCVec3 const& a_vCentre, float a_fRadius)
{
    UpdateBoundingAlignedBox(qCBox3(a_vCentre - qCVec3(a_fRadius), a_vCentre + qCVec3(a_fRadius)));
}

void qCQuadTree3Agent::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    qCColor const c = m_bActive ? m_cDebugColor : qQuadTree2Pooled::HalfLightness(m_cDebugColor);
    a_roRenderer.DrawAABoxCorners(m_oBox.m_v3Min, m_oBox.m_v3Max, 0.25f, qCImDrawOpt(c));
}

// ListOf picks the list by m_bActive, so here and in Deactivate the agent must leave its old list
// before the flag changes and join the new one after. The cell stays the same.
void qCQuadTree3Agent::Activate()
{
    if (m_bActive)
        return;
    if (!m_pCell)
    {
        m_bActive = true;                               // an unfiled agent stays in the unfiled list
        return;
    }
    m_pCell->m_oInactiveAgents.Remove(*this);
    m_bActive = true;
    m_pCell->ListOf(*this).AddFirst(*this);
}

void qCQuadTree3Agent::Deactivate()
{
    if (!m_bActive)
        return;
    if (!m_pCell)
    {
        m_bActive = false;
        return;
    }
    m_pCell->ListOf(*this).Remove(*this);
    m_bActive = false;
    m_pCell->m_oInactiveAgents.AddFirst(*this);
}

// ------------------------------------------------------------------- tree

qCQuadTree3::qCQuadTree3(unsigned int a_uTypeCount)
    : m_uTypeCount(a_uTypeCount),
      m_oAgentPool(sizeof(qCQuadTree3Agent)),
      m_oTypeListsPool(uint64_t(a_uTypeCount ? a_uTypeCount : 1) * sizeof(qCQuadTree3Cell::tList)),
      m_oSubCellsPool(4 * sizeof(qCQuadTree3Cell))
{
    // Takes a block from the type lists pool, so it has to run after the pools are built.
    _InitCell(m_oRoot);
}

qCQuadTree3::~qCQuadTree3()
{
    // Collapsing first brings the agents of all sub-cells up to the root, so the loops below need
    // only its lists and the unfiled one. DestroyAgent unlinks what it destroys, which ends the
    // loops.
    _CollapseSubCells(m_oRoot);
    for (qCQuadTree3Cell::tList* pList : {&m_oRoot.m_oInactiveAgents, &m_oUnfiledAgents})
        while (!pList->IsEmpty())
            DestroyAgent(*pList->GetFirst());
    for (unsigned int k = 0; k < m_oRoot.m_uActiveAgentListCount; ++k)
        while (!m_oRoot.m_pActiveAgentLists[k].IsEmpty())
            DestroyAgent(*m_oRoot.m_pActiveAgentLists[k].GetFirst());
    // The pools are declared after m_oRoot and so are destroyed before it; the root's block has to
    // go back here.
    _ReleaseCellLists(m_oRoot);
}

void qCQuadTree3::SetRootBounding(qCBox2 const& a_oBox)
{
    // Y starts inside out, minimum at the largest float and maximum at the lowest, so the first
    // box to arrive sets both ends.
    m_oRoot.m_oBox = qCBox3(qCVec3(a_oBox.m_v2Min.m_fX, 3.4028235e38f, a_oBox.m_v2Min.m_fY),
                            qCVec3(a_oBox.m_v2Max.m_fX, -3.4028235e38f, a_oBox.m_v2Max.m_fY));
}

void qCQuadTree3::_InitCell(qCQuadTree3Cell& a_roCell)
{
    a_roCell.m_pTree = this;
    a_roCell.m_uActiveAgentListCount = m_uTypeCount;
    if (m_uTypeCount == 0)
        return;
    // The pool hands out raw memory: the lists are constructed in place, and _ReleaseCellLists
    // runs their destructors by hand.
    auto* const aLists = static_cast<qCQuadTree3Cell::tList*>(m_oTypeListsPool.Allocate());
    for (unsigned int k = 0; k < m_uTypeCount; ++k)
        new (&aLists[k]) qCQuadTree3Cell::tList();
    a_roCell.m_pActiveAgentLists = aLists;
}

void qCQuadTree3::_ReleaseCellLists(qCQuadTree3Cell& a_roCell)
{
    if (!a_roCell.m_pActiveAgentLists)
        return;
    for (unsigned int k = 0; k < a_roCell.m_uActiveAgentListCount; ++k)
        a_roCell.m_pActiveAgentLists[k].~qCTSafeNodeList();
    m_oTypeListsPool.Deallocate(a_roCell.m_pActiveAgentLists);
    a_roCell.m_pActiveAgentLists = nullptr;
    a_roCell.m_uActiveAgentListCount = 0;
}

qIPartitioningAgent* qCQuadTree3::CreateAgent(unsigned int a_uType, qIPartitioningAgent* a_pTemplate)
{
    if (a_uType >= m_uTypeCount)
        return nullptr;                                 // no list would hold it once active
    qCQuadTree3Agent* const p = new (m_oAgentPool.Allocate()) qCQuadTree3Agent(*this, a_uType);
    qCQuadTree3Agent* const pTemplate = static_cast<qCQuadTree3Agent*>(a_pTemplate);
    // A template that is unfiled or from another tree counts as none. An equal box belongs in the
    // same cell, so no search is needed. The new agent starts inactive whatever the template's
    // state.
    if (pTemplate && pTemplate->m_pTree == this && pTemplate->m_pCell)
    {
        p->m_oBox = pTemplate->m_oBox;
        _Link(*pTemplate->m_pCell, *p);
    }
    else
        m_oUnfiledAgents.AddFirst(*p);
    ++m_uAgentCount;
    return p;
}

// Marking comes before _Unlink, which clears m_pCell. No cell is freed here, so a walk can go on
// when its callback destroys agents.
void qCQuadTree3::DestroyAgent(qIPartitioningAgent& a_roAgent)
{
    qCQuadTree3Agent& r = static_cast<qCQuadTree3Agent&>(a_roAgent);
    if (r.m_pTree != this)
        return;
    --m_uAgentCount;
    if (r.m_pCell)
    {
        _MarkUp(*r.m_pCell);
        _Unlink(r);
    }
    else if (r.IsLinked())
        m_oUnfiledAgents.Remove(r);                     // never filed: off the unfiled list
    r.~qCQuadTree3Agent();
    m_oAgentPool.Deallocate(&r);
}

qIPartitioningTraverser* qCQuadTree3::CreateTraverser()
{
    void* const pMemory = qCBasicAllocator::Allocate(sizeof(qCQuadTree3Traverser), alignof(qCQuadTree3Traverser));
    qCQuadTree3Traverser* const p = new (pMemory) qCQuadTree3Traverser();
    p->m_pTree = this;
    return p;
}

void qCQuadTree3::DestroyTraverser(qIPartitioningTraverser& a_roTraverser)
{
    qCQuadTree3Traverser& r = static_cast<qCQuadTree3Traverser&>(a_roTraverser);
    r.~qCQuadTree3Traverser();
    qCBasicAllocator::Deallocate(&r);
}

// Widens the Y range of the cell and then of its ancestors, marking them on the way. The climb
// ends after the first cell that needed no widening or was already marked, though that cell itself
// is still widened.
void qCQuadTree3::_GrowY(qCQuadTree3Cell& a_roCell, qCBox3 const& a_oBox)
{
    for (qCQuadTree3Cell* p = &a_roCell; p; p = p->m_pParent)
    {
        float& rfMin = p->m_oBox.m_v3Min.m_fY;
        float& rfMax = p->m_oBox.m_v3Max.m_fY;
        bool const bChanged = a_oBox.m_v3Min.m_fY < rfMin || a_oBox.m_v3Max.m_fY > rfMax;
        rfMin = std::min(rfMin, a_oBox.m_v3Min.m_fY);
        rfMax = std::max(rfMax, a_oBox.m_v3Max.m_fY);
        bool const bWasMarked = p->m_bMarked;
        p->m_bMarked = true;
        if (!bChanged || bWasMarked)
            break;
    }
}

void qCQuadTree3::_MarkUp(qCQuadTree3Cell& a_roCell)
{
    a_roCell.m_bMarked = true;
    for (qCQuadTree3Cell* p = a_roCell.m_pParent; p && !p->m_bMarked; p = p->m_pParent)
        p->m_bMarked = true;
}

// Descends while the box fits wholly in one quarter; 4 means that it crosses a split line or
// touches one from below, and the current cell keeps it. Neither Y nor the cells' outer edges
// matter, so a box beyond the root's square still sinks.
qCQuadTree3Cell& qCQuadTree3::_FindCellDown(qCQuadTree3Cell& a_roFrom, qCBox3 const& a_oBox) const
{
    qCQuadTree3Cell* p = &a_roFrom;
    while (p->m_pSubCells)
    {
        unsigned int const uQuarter = qGetQuadQuater(a_oBox, _qQuadTree3Centre(p->m_oBox));
        if (uQuarter >= 4)
            break;
        p = &p->m_pSubCells[uQuarter];
    }
    return *p;
}

// The agent must be on no list when this is called.
void qCQuadTree3::_Link(qCQuadTree3Cell& a_roCell, qCQuadTree3Agent& a_roAgent)
{
    a_roAgent.m_pCell = &a_roCell;
    a_roCell.ListOf(a_roAgent).AddFirst(a_roAgent);
    _GrowY(a_roCell, a_roAgent.m_oBox);
}

void qCQuadTree3::_Unlink(qCQuadTree3Agent& a_roAgent)
{
    if (a_roAgent.m_pCell)
        a_roAgent.m_pCell->ListOf(a_roAgent).Remove(a_roAgent);
    a_roAgent.m_pCell = nullptr;
}

void qCQuadTree3::_File(qCQuadTree3Agent& a_roAgent)
{
    if (!a_roAgent.m_pCell)
    {
        if (a_roAgent.IsLinked())
            m_oUnfiledAgents.Remove(a_roAgent);
        _Link(_FindCellDown(m_oRoot, a_roAgent.m_oBox), a_roAgent);
        return;
    }
    // Climbs to the nearest cell that holds the new box and searches down from there, so a small
    // move need not start at the root. The root is accepted untested, which lets boxes outside its
    // square be filed.
    qCQuadTree3Cell* p = a_roAgent.m_pCell;
    while (p->m_pParent && !_qQuadTree3Inside(a_roAgent.m_oBox, p->m_oBox))
        p = p->m_pParent;
    qCQuadTree3Cell& roFound = _FindCellDown(*p, a_roAgent.m_oBox);
    if (&roFound == a_roAgent.m_pCell)
    {
        _GrowY(roFound, a_roAgent.m_oBox);
        return;
    }
    // The old cell is marked while m_pCell still points to it.
    _MarkUp(*a_roAgent.m_pCell);
    _Unlink(a_roAgent);
    _Link(roFound, a_roAgent);
}

void qCQuadTree3::_CreateSubCells(qCQuadTree3Cell& a_roCell)
{
    auto* const aSub = static_cast<qCQuadTree3Cell*>(m_oSubCellsPool.Allocate());
    qCBox2 const oSquare(qCVec2(a_roCell.m_oBox.m_v3Min.m_fX, a_roCell.m_oBox.m_v3Min.m_fZ),
                         qCVec2(a_roCell.m_oBox.m_v3Max.m_fX, a_roCell.m_oBox.m_v3Max.m_fZ));
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCQuadTree3Cell* const p = new (&aSub[u]) qCQuadTree3Cell();
        _InitCell(*p);
        p->m_pParent = &a_roCell;
        qCBox2 const b = qQuadTree2_SubBox(oSquare, u);
        p->m_oBox = qCBox3(qCVec3(b.m_v2Min.m_fX, 3.4028235e38f, b.m_v2Min.m_fY), qCVec3(b.m_v2Max.m_fX, -3.4028235e38f, b.m_v2Max.m_fY));
        p->m_uQuarter = u;
    }
    a_roCell.m_pSubCells = aSub;
}

// Works from the bottom up: the recursion gathers deeper agents in r, r's lists are emptied into
// a_roCell, and then r's lists and r itself are destroyed. _Link keeps the agents' active state
// and type.
void qCQuadTree3::_CollapseSubCells(qCQuadTree3Cell& a_roCell)
{
    qCQuadTree3Cell* const aSub = a_roCell.m_pSubCells;
    if (!aSub)
        return;
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCQuadTree3Cell& r = aSub[u];
        _CollapseSubCells(r);
        // Agents left below go up rather than dangle.
        auto const MoveUp = [&](qCQuadTree3Cell::tList& a_roList) {
            while (!a_roList.IsEmpty())
            {
                qCQuadTree3Agent& roAgent = *a_roList.GetFirst();
                _Unlink(roAgent);
                _Link(a_roCell, roAgent);
            }
        };
        MoveUp(r.m_oInactiveAgents);
        for (unsigned int k = 0; k < r.m_uActiveAgentListCount; ++k)
            MoveUp(r.m_pActiveAgentLists[k]);
        _ReleaseCellLists(r);
        r.~qCQuadTree3Cell();
    }
    m_oSubCellsPool.Deallocate(aSub);
    a_roCell.m_pSubCells = nullptr;
}

void qCQuadTree3::Update()
{
    if (m_uTraversalCount == 0)                         // a walk may stand in a cell re-forming would free
        _UpdateTreeForm(m_oRoot, 0);
}

void qCQuadTree3::Clear()
{
    if (m_uTraversalCount == 0)
        _CollapseSubCells(m_oRoot);
}

// Returns the agent count of the subtree. Splitting needs 9 own agents, merging at most 7 with
// nothing below, so a cell with 8 keeps its form. If 9 agents all cross the split lines, the cell
// stays split, since 9 is above the merge limit. New sub-cells are first examined by the next
// call, so a crowd sinks one level per Update.
unsigned int qCQuadTree3::_UpdateTreeForm(qCQuadTree3Cell& a_roCell, unsigned int a_uDepth)
{
    unsigned int const c = a_roCell.CountOwn();
    unsigned int s = 0;
    if (a_roCell.m_pSubCells)
    {
        for (unsigned int u = 0; u < 4; ++u)
            s += _UpdateTreeForm(a_roCell.m_pSubCells[u], a_uDepth + 1);
        if (c <= 7 && s == 0)
            _CollapseSubCells(a_roCell);
    }
    else if (a_uDepth <= 11 && c >= 9)
    {
        _CreateSubCells(a_roCell);
        qCVec2 const vCentre = _qQuadTree3Centre(a_roCell.m_oBox);
        auto const MoveDown = [&](qCQuadTree3Cell::tList& a_roList) {
            qCQuadTree3Agent* p = a_roList.GetFirst();
            while (!a_roList.IsEnd(p))
            {
                // Read before the move, because _Link puts the node on another list.
                qCQuadTree3Agent* const pNext = qCQuadTree3Cell::tList::_Node(*p).m_pNext;
                unsigned int const uQuarter = qGetQuadQuater(p->m_oBox, vCentre);
                // The same quarter rule as in _FindCellDown, so agents end up where filing would
                // put them.
                if (uQuarter < 4)
                {
                    a_roList.Remove(*p);
                    _Link(a_roCell.m_pSubCells[uQuarter], *p);
                }
                p = pNext;
            }
        };
        for (unsigned int k = 0; k < a_roCell.m_uActiveAgentListCount; ++k)
            MoveDown(a_roCell.m_pActiveAgentLists[k]);
        MoveDown(a_roCell.m_oInactiveAgents);
    }
    // c was counted before agents moved down, so the sum also holds after a split, where s is
    // still 0.
    a_roCell.m_uSubtreeAgentCount = c + s;
    return c + s;
}

void qCQuadTree3::_DrawCell(qCImRenderer const& a_roRenderer, qCQuadTree3Cell const& a_roCell) const
{
    static qCColor const s_cGray{0.5f, 0.5f, 0.5f, 1.0f};
    static qCColor const s_cLightGray{0.75f, 0.75f, 0.75f, 1.0f};
    qCBox3 const& b = a_roCell.m_oBox;
    // A Y range that is empty or has equal ends is drawn as a thin slab around Y 0, without its
    // sub-cells.
    if (!(b.m_v3Min.m_fY < b.m_v3Max.m_fY))
    {
        a_roRenderer.DrawAABox(qCVec3(b.m_v3Min.m_fX, -0.1f, b.m_v3Min.m_fZ), qCVec3(b.m_v3Max.m_fX, 0.1f, b.m_v3Max.m_fZ),
                               qCImDrawOpt(s_cGray));
        return;
    }
    a_roRenderer.DrawAABox(b.m_v3Min, b.m_v3Max, qCImDrawOpt(s_cLightGray));
    if (a_roCell.m_pSubCells)
        for (unsigned int u = 0; u < 4; ++u)
            _DrawCell(a_roRenderer, a_roCell.m_pSubCells[u]);
}

void qCQuadTree3::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    _DrawCell(a_roRenderer, m_oRoot);
}

// -------------------------------------------------------------- traverser

void qCQuadTree3Traverser::_VisitList(qCQuadTree3Cell::tList& a_roList)
{
    // The callback may destroy p, so p is not used after it.
    for (qCQuadTree3Cell::tList::Iterator it(a_roList); qCQuadTree3Agent* p = it.GetCurrent(); it.Next())
    {
        if (p == m_pQueryAgent)
            continue;
        bool const bIn = m_bFrustum ? !m_oFrustumPlanes.IsBoxOutside(p->m_oBox) : _qQuadTree3Overlap(m_oQueryBox, p->m_oBox);
        if (bIn)
            m_pfFunction(*this, *p);
    }
}

void qCQuadTree3Traverser::_VisitOwn(qCQuadTree3Cell& a_roCell)
{
    // An empty m_vuKinds means all types. A kind beyond the tree's count is skipped, and one
    // entered twice is walked twice.
    if (m_vuKinds.GetLength() == 0)
    {
        for (unsigned int k = 0; k < a_roCell.m_uActiveAgentListCount; ++k)
            _VisitList(a_roCell.m_pActiveAgentLists[k]);
        return;
    }
    for (unsigned int const k : m_vuKinds)
        if (k < a_roCell.m_uActiveAgentListCount)
            _VisitList(a_roCell.m_pActiveAgentLists[k]);
}

// The frustum walk passes false, as it sets no query box to prune by. The cells outlive the
// callbacks because the traversal count holds back Update and Clear.
void qCQuadTree3Traverser::_VisitSubtree(qCQuadTree3Cell& a_roCell, bool a_bPruneXZ)
{
    _VisitOwn(a_roCell);
    if (!a_roCell.m_pSubCells)
        return;
    qCVec2 const vCentre = _qQuadTree3Centre(a_roCell.m_oBox);
    for (unsigned int u = 0; u < 4; ++u)
        if (!a_bPruneXZ || _qQuadTree3QuarterMayHold(m_oQueryBox, u, vCentre))
            _VisitSubtree(a_roCell.m_pSubCells[u], a_bPruneXZ);
}

// m_vuKinds is left as the caller set it. The walk's state lives in members, so one traverser runs
// one walk at a time; the tree's count allows for several traversers.
void qCQuadTree3Traverser::_End()
{
    m_oQueryBox = qCBox3(qCVec3::MinFloat, qCVec3::MinFloat);
    m_pfFunction = nullptr;
    m_pUserData = nullptr;
    m_pQueryAgent = nullptr;
    m_bFrustum = false;
    --m_pTree->m_uTraversalCount;
}

void qCQuadTree3Traverser::TraverseAgentNearbies(tFunction a_pfFunction, qIPartitioningAgent const& a_roQueryAgent, void* a_pUserData)
{
    qCQuadTree3Agent const& r = static_cast<qCQuadTree3Agent const&>(a_roQueryAgent);
    if (!a_pfFunction || !m_pTree || r.m_pTree != m_pTree || !r.m_pCell)
        return;
    ++m_pTree->m_uTraversalCount;
    // Copied first, since a callback may re-file or destroy the query agent. Its subtree and
    // ancestors are enough: a box in a sibling quarter lies across a split line, and as boxes
    // ending on the line stay in the parent, the two cannot even touch.
    qCQuadTree3Cell* const pCell = r.m_pCell;
    m_oQueryBox = r.m_oBox;
    m_pfFunction = a_pfFunction;
    m_pUserData = a_pUserData;
    m_pQueryAgent = &r;
    _VisitSubtree(*pCell, false);
    for (qCQuadTree3Cell* p = pCell->m_pParent; p; p = p->m_pParent)
        _VisitOwn(*p);
    _End();
}

void qCQuadTree3Traverser::TraverseFrustumNearbies(tFunction a_pfFunction, qCFrustum const& a_roFrustum, void* a_pUserData)
{
    if (!a_pfFunction || !m_pTree)
        return;
    ++m_pTree->m_uTraversalCount;
    m_pfFunction = a_pfFunction;
    m_pUserData = a_pUserData;
    for (unsigned int u = 0; u < 6; ++u)
        m_oFrustumPlanes.m_aPlanes[u] = a_roFrustum.m_aPlanes[u];
    m_oFrustumPlanes.m_uCount = 6;
    m_bFrustum = true;
    _VisitSubtree(m_pTree->m_oRoot, false);
    _End();
}

void qCQuadTree3Traverser::TraverseSphereNearbies(tFunction a_pfFunction, qCSphere const& a_roSphere, void* a_pUserData)
{
    if (!a_pfFunction || !m_pTree)
        return;
    ++m_pTree->m_uTraversalCount;
    m_pfFunction = a_pfFunction;
    m_pUserData = a_pUserData;
    qCVec3 const r(a_roSphere.m_fRadius);
    m_oQueryBox = qCBox3(a_roSphere.m_v3Center - r, a_roSphere.m_v3Center + r);
    _VisitSubtree(m_pTree->m_oRoot, true);
    _End();
}

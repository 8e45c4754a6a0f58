// The pooled quadtree behind the partitioning interface.
#include "Common/Math/qQuadTree2Pooled.h"

#include "Common/Kernel/qMemory.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qImRenderer.h"

#include <algorithm>
#include <new>

namespace qQuadTree2Pooled
{
// The same hue and saturation at half the lightness.
qCColor HalfLightness(qCColor const& a_c)
{
    float const fMax = std::max({a_c.m_fR, a_c.m_fG, a_c.m_fB});
    float const fMin = std::min({a_c.m_fR, a_c.m_fG, a_c.m_fB});
    float const fL = (fMax + fMin) * 0.5f;
    float fH = 0.0f, fS = 0.0f;
    float const fD = fMax - fMin;
    // A grey has no spread between its channels, so hue and saturation stay 0 and the divisions by
    // fD below are never reached with 0.
    if (fD > 0.0f)
    {
        // The divisor changes at half lightness to keep saturation within 0 to 1: channels from
        // 0.6 to 1 give 0.4 / 0.4 = 1, and channels from 0 to 0.4 also give 1.
        fS = fL > 0.5f ? fD / (2.0f - fMax - fMin) : fD / (fMax + fMin);
        if (fMax == a_c.m_fR)
            fH = (a_c.m_fG - a_c.m_fB) / fD + (a_c.m_fG < a_c.m_fB ? 6.0f : 0.0f);
        else if (fMax == a_c.m_fG)
            fH = (a_c.m_fB - a_c.m_fR) / fD + 2.0f;
        else
            fH = (a_c.m_fR - a_c.m_fG) / fD + 4.0f;
        // Hue was counted in sixths of the circle from red. For (1, 0, 0.5) the red case gives
        // -0.5 + 6 = 5.5, here about 0.917; without the 6 it would be negative.
        fH /= 6.0f;
    }
    qCColor c = a_c;
    c.SetFromHSL(fH, fS, fL * 0.5f);
    return c;
}
} // namespace qQuadTree2Pooled

// Counts this cell's lists only, active and inactive alike, since both weigh in the split and
// merge limits of _UpdateTreeForm.
unsigned int qCQuadTree2Cell::CountOwn() const
{
    unsigned int u = m_oInactiveAgents.GetLength();
    for (unsigned int k = 0; k < m_uActiveAgentListCount; ++k)
        u += m_pActiveAgentLists[k].GetLength();
    return u;
}

// ------------------------------------------------------------------ agent

void qCQuadTree2Agent::_SetBounding(qCBox2 const& a_oBox)
{
    // An unchanged box costs no tree work. It also means that an unplaced agent stays unplaced
    // until it gets a box differing from its initial one.
    if (a_oBox == m_oBounding)
        return;
    // Stored before the tree is called, because _Relocate and _Place read the new box from the
    // agent.
    m_oBounding = a_oBox;
    if (!m_pTree)
        return;
    // _Relocate starts its climb at the present cell and so needs one; an agent without a cell
    // goes through _Place, which searches from the root.
    if (m_pCell)
        m_pTree->_Relocate(*this);
    else
        m_pTree->_Place(*this);
}

void qCQuadTree2Agent::UpdateBoundingAlignedBox(qCBox3 const& a_oBox)
{
    qCBox2 o;
    o.SetFromXZ(a_oBox);
    _SetBounding(o);
}

void qCQuadTree2Agent::UpdateBoundingBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m)
{
    qCBox3 oMoved;
    // The box is transformed in 3D before it is flattened, as a rotation can turn its height into
    // ground-plane extent.
    oMoved.Transform(a_m, a_oBox.m_v3Min, a_oBox.m_v3Max);
    UpdateBoundingAlignedBox(oMoved);
}

void qCQuadTree2Agent::UpdateBoundingSphere(qCVec3 const& a_vCentre, float a_fRadius)
{
    // Height is dropped and the circle becomes its enclosing square: centre x 10, z 20 with radius
    // 3 gives (7, 17) to (13, 23).
    _SetBounding(qCBox2(qCVec2(a_vCentre.m_fX - a_fRadius, a_vCentre.m_fZ - a_fRadius),
                        qCVec2(a_vCentre.m_fX + a_fRadius, a_vCentre.m_fZ + a_fRadius)));
}

void qCQuadTree2Agent::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    qCColor const c = m_bActive ? m_cDebugColor : qQuadTree2Pooled::HalfLightness(m_cDebugColor);
    a_roRenderer.DrawAABoxCorners(qCVec3(m_oBounding.m_v2Min.m_fX, -1.0f, m_oBounding.m_v2Min.m_fY),
                                  qCVec3(m_oBounding.m_v2Max.m_fX, 1.0f, m_oBounding.m_v2Max.m_fY), 0.25f, qCImDrawOpt(c));
}

void qCQuadTree2Agent::Activate()
{
    if (m_bActive)
        return;
    // Without a cell only the flag changes. The agent stays in m_oUnplacedAgents, and the _Link of
    // its first placement picks the list by that flag.
    if (!m_pCell)
    {
        m_bActive = true;
        return;
    }
    // Remove, flip, add: ListOf chooses by m_bActive, so the flag must already be set when the
    // list of the agent's kind is asked for.
    m_pCell->m_oInactiveAgents.Remove(*this);
    m_bActive = true;
    m_pCell->ListOf(*this).AddFirst(*this);
}

void qCQuadTree2Agent::Deactivate()
{
    if (!m_bActive)
        return;
    if (!m_pCell)
    {
        m_bActive = false;
        return;
    }
    // ListOf must be asked while the flag is still set; once cleared, it would name the inactive
    // list, which does not hold this agent yet.
    m_pCell->ListOf(*this).Remove(*this);
    m_bActive = false;
    m_pCell->m_oInactiveAgents.AddFirst(*this);
}

// ------------------------------------------------------------------- tree

qCQuadTree2::qCQuadTree2(unsigned int a_uKindCount)
    : m_uKindCount(a_uKindCount),
      m_oAgentPool(sizeof(qCQuadTree2Agent)),
      m_oKindListsPool(uint64_t(a_uKindCount ? a_uKindCount : 1) * sizeof(qCQuadTree2Cell::tList)),
      m_oSubCellsPool(4 * sizeof(qCQuadTree2Cell))
{
    // Runs in the body because _InitCell needs the kind count and the list pool ready. The root's
    // box is not set here; that is left to SetRootBounding.
    _InitCell(m_oRoot);
}

qCQuadTree2::~qCQuadTree2()
{
    // Brings the agents of all sub-cells up to the root, so the loops below find every remaining
    // agent in the root's lists or among the unplaced. Each DestroyAgent unlinks the first agent,
    // which is what ends the loops.
    Clear();
    for (qCQuadTree2Cell::tList* pList : {&m_oRoot.m_oInactiveAgents, &m_oUnplacedAgents})
        while (!pList->IsEmpty())
            DestroyAgent(*pList->GetFirst());
    for (unsigned int k = 0; k < m_oRoot.m_uActiveAgentListCount; ++k)
        while (!m_oRoot.m_pActiveAgentLists[k].IsEmpty())
            DestroyAgent(*m_oRoot.m_pActiveAgentLists[k].GetFirst());
    // The root is a member and is not torn down by _CollapseSubCells, so its list array is given
    // back here, while the pool still exists.
    _ReleaseCellLists(m_oRoot);
}

void qCQuadTree2::_InitCell(qCQuadTree2Cell& a_roCell)
{
    a_roCell.m_pTree = this;
    a_roCell.m_uActiveAgentListCount = m_uKindCount;
    // With no kinds the array stays null. ListOf never indexes it, because CreateAgent then
    // refuses every kind and no agent can become active.
    if (m_uKindCount == 0)
        return;
    auto* const aLists = static_cast<qCQuadTree2Cell::tList*>(m_oKindListsPool.Allocate());
    for (unsigned int k = 0; k < m_uKindCount; ++k)
        new (&aLists[k]) qCQuadTree2Cell::tList();
    a_roCell.m_pActiveAgentLists = aLists;
}

void qCQuadTree2::_ReleaseCellLists(qCQuadTree2Cell& a_roCell)
{
    if (!a_roCell.m_pActiveAgentLists)
        return;
    // The lists were built by placement new in pool memory, so each is destroyed by hand before
    // the slot goes back. They should be empty by now: agents are moved out or destroyed first.
    for (unsigned int k = 0; k < a_roCell.m_uActiveAgentListCount; ++k)
        a_roCell.m_pActiveAgentLists[k].~qCTSafeNodeList();
    m_oKindListsPool.Deallocate(a_roCell.m_pActiveAgentLists);
    a_roCell.m_pActiveAgentLists = nullptr;
    a_roCell.m_uActiveAgentListCount = 0;
}

qIPartitioningAgent* qCQuadTree2::CreateAgent(unsigned int a_uKind, qIPartitioningAgent* a_pNear)
{
    if (a_uKind >= m_uKindCount)
        return nullptr;                                 // no list would hold it once active
    qCQuadTree2Agent* const p = new (m_oAgentPool.Allocate()) qCQuadTree2Agent(*this, a_uKind);
    qCQuadTree2Agent* const pNear = static_cast<qCQuadTree2Agent*>(a_pNear);
    // A near agent of another tree, or one not yet placed, is ignored. Otherwise box and cell are
    // taken together, so they agree without a search; the new agent is inactive and joins that
    // cell's inactive list.
    if (pNear && pNear->m_pTree == this && pNear->m_pCell)
    {
        p->m_oBounding = pNear->m_oBounding;
        _Link(*pNear->m_pCell, *p);
    }
    else
        m_oUnplacedAgents.AddFirst(*p);
    ++m_uAgentCount;
    return p;
}

void qCQuadTree2::DestroyAgent(qIPartitioningAgent& a_roAgent)
{
    qCQuadTree2Agent& r = static_cast<qCQuadTree2Agent&>(a_roAgent);
    // An agent of another tree is left untouched, as neither this tree's count nor its pool covers
    // it.
    if (r.m_pTree != this)
        return;
    --m_uAgentCount;
    // The agent must leave whichever list holds it before its destructor runs and its memory
    // returns to the pool.
    if (r.m_pCell)
        _Unlink(r);
    else if (r.IsLinked())
        m_oUnplacedAgents.Remove(r);
    r.~qCQuadTree2Agent();
    m_oAgentPool.Deallocate(&r);
}

qIPartitioningTraverser* qCQuadTree2::CreateTraverser()
{
    void* const pMemory = qCBasicAllocator::Allocate(sizeof(qCQuadTree2Traverser), alignof(qCQuadTree2Traverser));
    qCQuadTree2Traverser* const p = new (pMemory) qCQuadTree2Traverser();
    // Sets the traverser's tree, without which its queries report nothing. The tree keeps no
    // record of its traversers, so its destructor does not free them; each must be handed to
    // DestroyTraverser.
    AddTraverser(*p);
    return p;
}

void qCQuadTree2::DestroyTraverser(qIPartitioningTraverser& a_roTraverser)
{
    qCQuadTree2Traverser& r = static_cast<qCQuadTree2Traverser&>(a_roTraverser);
    RemoveTraverser(r);
    r.~qCQuadTree2Traverser();
    qCBasicAllocator::Deallocate(&r);
}

qCQuadTree2Cell& qCQuadTree2::_FindCellDown(qCQuadTree2Cell& a_roFrom, qCBox2 const& a_oBox) const
{
    qCQuadTree2Cell* p = &a_roFrom;
    while (p->m_pSubCells)
    {
        // Only the box and the centre are compared, not the cell's borders, so a box outside the
        // starting cell can still go down. In a cell (0, 0) to (100, 100), box (10, 60) to (20,
        // 70) goes to quarter 1, then against centre (25, 75) to quarter 0.
        unsigned int const uQuarter = qGetQuadQuater(a_oBox, qQuadTree2_Centre(p->m_oBox));
        if (uQuarter >= 4)
            break;
        p = &p->m_pSubCells[uQuarter];
    }
    return *p;
}

void qCQuadTree2::_Link(qCQuadTree2Cell& a_roCell, qCQuadTree2Agent& a_roAgent)
{
    // The agent must be in no list when it gets here. m_bActive and m_uKind pick the list, and
    // neither may change while it is linked except through Activate and Deactivate.
    a_roAgent.m_pCell = &a_roCell;
    a_roCell.ListOf(a_roAgent).AddFirst(a_roAgent);
}

void qCQuadTree2::_Unlink(qCQuadTree2Agent& a_roAgent)
{
    if (a_roAgent.m_pCell)
        a_roAgent.m_pCell->ListOf(a_roAgent).Remove(a_roAgent);
    a_roAgent.m_pCell = nullptr;
}

void qCQuadTree2::_Place(qCQuadTree2Agent& a_roAgent)
{
    // The same node links serve the unplaced list and the cell lists, so the agent has to leave
    // the one before joining the other.
    if (a_roAgent.IsLinked())
        m_oUnplacedAgents.Remove(a_roAgent);
    _Link(_FindCellDown(m_oRoot, a_roAgent.m_oBounding), a_roAgent);
}

void qCQuadTree2::_Relocate(qCQuadTree2Agent& a_roAgent)
{
    qCQuadTree2Cell* p = a_roAgent.m_pCell;
    // Climbs to the nearest ancestor holding the box, then searches down from there, so short
    // moves touch few cells. The root ends the climb even when the box lies outside it.
    while (p->m_pParent && !qQuadTree2_Inside(a_roAgent.m_oBounding, p->m_oBox))
        p = p->m_pParent;
    qCQuadTree2Cell& roFound = _FindCellDown(*p, a_roAgent.m_oBounding);
    // Staying in the same cell keeps the agent's place in its list.
    if (&roFound == a_roAgent.m_pCell)
        return;
    _Unlink(a_roAgent);
    _Link(roFound, a_roAgent);
}

void qCQuadTree2::_CreateSubCells(qCQuadTree2Cell& a_roCell)
{
    auto* const aSub = static_cast<qCQuadTree2Cell*>(m_oSubCellsPool.Allocate());
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCQuadTree2Cell* const p = new (&aSub[u]) qCQuadTree2Cell();
        _InitCell(*p);
        p->m_pParent = &a_roCell;
        p->m_oBox = qQuadTree2_SubBox(a_roCell.m_oBox, u);
        p->m_eQuarter = static_cast<qSQuadTreeQuarter::EType>(u);
    }
    a_roCell.m_pSubCells = aSub;
}

void qCQuadTree2::_CollapseSubCells(qCQuadTree2Cell& a_roCell)
{
    qCQuadTree2Cell* const aSub = a_roCell.m_pSubCells;
    if (!aSub)
        return;
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCQuadTree2Cell& r = aSub[u];
        // Deeper cells are emptied first, as their block must be released before this cell is
        // destroyed.
        _CollapseSubCells(r);
        // Agents left below go up rather than dangle.
        while (!r.m_oInactiveAgents.IsEmpty())
        {
            qCQuadTree2Agent& roAgent = *r.m_oInactiveAgents.GetFirst();
            _Unlink(roAgent);
            // Agents go straight to the tree's root, not to the parent, so none is moved twice as
            // the recursion unwinds. A merge in _UpdateTreeForm finds the subtree empty and moves
            // nobody; Clear is the case that does.
            _Link(m_oRoot, roAgent);
        }
        for (unsigned int k = 0; k < r.m_uActiveAgentListCount; ++k)
            while (!r.m_pActiveAgentLists[k].IsEmpty())
            {
                qCQuadTree2Agent& roAgent = *r.m_pActiveAgentLists[k].GetFirst();
                _Unlink(roAgent);
                _Link(m_oRoot, roAgent);
            }
        _ReleaseCellLists(r);
        r.~qCQuadTree2Cell();
    }
    m_oSubCellsPool.Deallocate(aSub);
    a_roCell.m_pSubCells = nullptr;
}

void qCQuadTree2::Clear()
{
    _CollapseSubCells(m_oRoot);
}

unsigned int qCQuadTree2::_UpdateTreeForm(qCQuadTree2Cell& a_roCell, unsigned int a_uDepth)
{
    // Taken before any split. Agents moved down remain in this subtree, so uOwn + uBelow stays the
    // right total.
    unsigned int const uOwn = a_roCell.CountOwn();
    unsigned int uBelow = 0;
    if (a_roCell.m_pSubCells)
    {
        for (unsigned int u = 0; u < 4; ++u)
            uBelow += _UpdateTreeForm(a_roCell.m_pSubCells[u], a_uDepth + 1);
        // Merging needs fewer than 8 and splitting more than 8, so a cell with exactly 8 own
        // agents does neither and does not flip between the two forms.
        if (uBelow == 0 && uOwn < 8)
            _CollapseSubCells(a_roCell);
    }
    else if (uOwn > 8 && a_uDepth < 12)
    {
        // One level per update: the new cells are not visited in this pass. Nine agents crowded in
        // one corner of the root reach depth 1 now and depth 2 on the next update, down to depth
        // 12 at most.
        _CreateSubCells(a_roCell);
        qCVec2 const c = qQuadTree2_Centre(a_roCell.m_oBox);
        auto const MoveDown = [&](qCQuadTree2Cell::tList& a_roList)
        {
            qCQuadTree2Agent* p = a_roList.GetFirst();
            while (!a_roList.IsEnd(p))
            {
                // Read before the agent moves, since _Link reuses its node in the sub-cell's list.
                qCQuadTree2Agent* const pNext = qCQuadTree2Cell::tList::_Node(*p).m_pNext;
                unsigned int const uQuarter = qGetQuadQuater(p->m_oBounding, c);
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
    a_roCell.m_uSubtreeAgentCount = uOwn + uBelow;
    return uOwn + uBelow;
}

void qCQuadTree2::_DrawCell(qCImRenderer const& a_roRenderer, qCQuadTree2Cell const& a_roCell, unsigned int a_uDepth) const
{
    static qCColor const s_cLightGray{0.75f, 0.75f, 0.75f, 1.0f};
    float const fDepth = static_cast<float>(a_uDepth);
    qCBox2 const& b = a_roCell.m_oBox;
    // Deeper cells reach further both ways: depth 0 spans heights 0 to 10, depth 4 spans -2 to 12.
    a_roRenderer.DrawAABox(qCVec3(b.m_v2Min.m_fX, -fDepth * 0.5f, b.m_v2Min.m_fY),
                           qCVec3(b.m_v2Max.m_fX, fDepth * 0.5f + 10.0f, b.m_v2Max.m_fY), qCImDrawOpt(s_cLightGray));
    if (a_roCell.m_pSubCells)
        for (unsigned int u = 0; u < 4; ++u)
            _DrawCell(a_roRenderer, a_roCell.m_pSubCells[u], a_uDepth + 1);
}

void qCQuadTree2::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    _DrawCell(a_roRenderer, m_oRoot, 0);
}

// -------------------------------------------------------------- traverser

void qCQuadTree2Traverser::_VisitList(qCQuadTree2Cell::tList& a_roList)
{
    for (qCQuadTree2Cell::tList::Iterator it(a_roList); qCQuadTree2Agent* p = it.GetCurrent(); it.Next())
        if (p != m_pQueryAgent && qQuadTree2_Overlap(m_oQueryBox, p->m_oBounding))
            m_pfFunction(*this, *p);
}

void qCQuadTree2Traverser::_VisitOwn(qCQuadTree2Cell& a_roCell)
{
    if (m_vuKinds.GetLength() == 0)
    {
        for (unsigned int k = 0; k < a_roCell.m_uActiveAgentListCount; ++k)
            _VisitList(a_roCell.m_pActiveAgentLists[k]);
        return;
    }
    // Kinds are visited in the order named, and one beyond the tree's count is skipped. A kind
    // named twice is walked twice.
    for (unsigned int const k : m_vuKinds)
        if (k < a_roCell.m_uActiveAgentListCount)
            _VisitList(a_roCell.m_pActiveAgentLists[k]);
}

void qCQuadTree2Traverser::_VisitSubtree(qCQuadTree2Cell& a_roCell)
{
    _VisitOwn(a_roCell);
    if (a_roCell.m_pSubCells)
        for (unsigned int u = 0; u < 4; ++u)
            if (!m_bPrune || qQuadTree2_Overlap(m_oQueryBox, a_roCell.m_pSubCells[u].m_oBox))
                _VisitSubtree(a_roCell.m_pSubCells[u]);
}

void qCQuadTree2Traverser::TraverseAgentNearbies(tFunction a_pfFunction, qIPartitioningAgent const& a_roQueryAgent,
                                                 void* a_pUserData)
{
    qCQuadTree2Agent const& r = static_cast<qCQuadTree2Agent const&>(a_roQueryAgent);
    if (!a_pfFunction || !m_pTree || r.m_pTree != m_pTree || !r.m_pCell)
        return;
    // Cell and box are copied out first, because a callback may move or destroy the query agent; r
    // is not read once the walk begins.
    qCQuadTree2Cell* const pCell = r.m_pCell;
    m_oQueryBox = r.m_oBounding;
    m_pfFunction = a_pfFunction;
    m_pUserData = a_pUserData;
    m_pQueryAgent = &r;
    qCQuadTree2Cell const& roRoot = m_pTree->m_oRoot;
    m_bPrune = qQuadTree2_CanPrune(m_oQueryBox, roRoot.m_oBox, roRoot.m_pSubCells ? &roRoot.m_pSubCells[0].m_oBox : nullptr,
                                   roRoot.m_pSubCells ? &roRoot.m_pSubCells[3].m_oBox : nullptr);
    // Subtree and ancestors are enough: boxes in different quarters cannot overlap, one ending
    // below the centre line and the other starting on or above it. The cells must last through the
    // walk, so a callback must not call Update or Clear.
    _VisitSubtree(*pCell);
    for (qCQuadTree2Cell* p = pCell->m_pParent; p; p = p->m_pParent)
        _VisitOwn(*p);
    // The query's state lives in these members, so a callback that starts another query needs a
    // different traverser; on this one the inner query would clear the outer's function and box.
    m_oQueryBox = qCBox2::MinFloat;
    m_pfFunction = nullptr;
    m_pUserData = nullptr;
    m_pQueryAgent = nullptr;
}

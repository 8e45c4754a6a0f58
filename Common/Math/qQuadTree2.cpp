// The basic quadtree: placement, relocation, the split and merge pass, queries.
#include "Common/Math/qQuadTree2.h"

#include "Common/Kernel/qMemory.h"
#include "Common/Math/qBox3.h"

#include <new>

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
    RemoveFromTree();
}

void qCBasicQuadTree2Agent::SetBounding(qCBox2 const& a_oBox)
{
    if (a_oBox == m_oBounding)
        return;
    m_oBounding = a_oBox;
    if (m_pTree)
        m_pTree->_Relocate(*this);
}

void qCBasicQuadTree2Agent::SetBoundingAlignedBox(qCBox3 const& a_oBox)
{
    qCBox2 o;
    o.SetFromXZ(a_oBox);
    SetBounding(o);
}

void qCBasicQuadTree2Agent::SetBoundingBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m)
{
    qCBox3 oMoved;
    oMoved.Transform(a_m, a_oBox.m_v3Min, a_oBox.m_v3Max);
    SetBoundingAlignedBox(oMoved);
}

void qCBasicQuadTree2Agent::SetBoundingSphere(qCVec3 const& a_vCentre, float a_fRadius)
{
    SetBounding(qCBox2(qCVec2(a_vCentre.m_fX - a_fRadius, a_vCentre.m_fZ - a_fRadius),
                       qCVec2(a_vCentre.m_fX + a_fRadius, a_vCentre.m_fZ + a_fRadius)));
}

void qCBasicQuadTree2Agent::SetBoundingCircle(qCVec2 const& a_vCentre, float a_fRadius)
{
    SetBounding(qCBox2(qCVec2(a_vCentre.m_fX - a_fRadius, a_vCentre.m_fY - a_fRadius),
                       qCVec2(a_vCentre.m_fX + a_fRadius, a_vCentre.m_fY + a_fRadius)));
}

void qCBasicQuadTree2Agent::Activate()
{
    if (m_bActive)
        return;
    m_bActive = true;
    if (m_pCell)
    {
        m_pCell->m_oInactiveAgents.Remove(*this);
        m_pCell->m_oActiveAgents.AddFirst(*this);
    }
}

void qCBasicQuadTree2Agent::Deactivate()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    if (m_pCell)
    {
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
    if (m_oRoot.m_pSubCells)
    {
        Clear();
        _UpdateTreeForm(m_oRoot, 0);
    }
    // Scene teardown may free the tree before the objects embedding agents.
    for (auto* pList : {&m_oRoot.m_oActiveAgents, &m_oRoot.m_oInactiveAgents})
        while (!pList->IsEmpty())
        {
            qCBasicQuadTree2Agent* const p = pList->RemoveFirst();
            p->m_pTree = nullptr;
            p->m_pCell = nullptr;
        }
    m_uAgentCount = 0;
    while (m_pSpareSubCells)
    {
        void* const pNext = *static_cast<void**>(m_pSpareSubCells);
        qCBasicAllocator::Deallocate(m_pSpareSubCells);
        m_pSpareSubCells = pNext;
    }
}

void qCBasicQuadTree2::SetRootBounding(qCBox2 const& a_oBox)
{
    m_oRoot.m_oBox = a_oBox;
}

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

void qCBasicQuadTree2::_Link(qCBasicQuadTree2Cell& a_roCell, qCBasicQuadTree2Agent& a_roAgent)
{
    a_roAgent.m_pCell = &a_roCell;
    (a_roAgent.m_bActive ? a_roCell.m_oActiveAgents : a_roCell.m_oInactiveAgents).AddFirst(a_roAgent);
}

void qCBasicQuadTree2::_Unlink(qCBasicQuadTree2Agent& a_roAgent)
{
    if (a_roAgent.m_pCell)
        (a_roAgent.m_bActive ? a_roAgent.m_pCell->m_oActiveAgents : a_roAgent.m_pCell->m_oInactiveAgents).Remove(a_roAgent);
    a_roAgent.m_pCell = nullptr;
}

void qCBasicQuadTree2::AddAgent(qCBasicQuadTree2Agent& a_roAgent)
{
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

void qCBasicQuadTree2::_Relocate(qCBasicQuadTree2Agent& a_roAgent)
{
    qCBasicQuadTree2Cell* p = a_roAgent.m_pCell ? a_roAgent.m_pCell : &m_oRoot;
    while (p->m_pParent && !qQuadTree2_Inside(a_roAgent.m_oBounding, p->m_oBox))
        p = p->m_pParent;
    qCBasicQuadTree2Cell& roFound = _FindCellDown(*p, a_roAgent.m_oBounding);
    if (&roFound == a_roAgent.m_pCell)
        return;
    _Unlink(a_roAgent);
    _Link(roFound, a_roAgent);
}

void qCBasicQuadTree2::_CreateSubCells(qCBasicQuadTree2Cell& a_roCell)
{
    void* pBlock = m_pSpareSubCells;
    if (pBlock)
        m_pSpareSubCells = *static_cast<void**>(pBlock);
    else
        pBlock = qCBasicAllocator::Allocate(4 * sizeof(qCBasicQuadTree2Cell), alignof(qCBasicQuadTree2Cell));
    qCBasicQuadTree2Cell* const aSub = static_cast<qCBasicQuadTree2Cell*>(pBlock);
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCBasicQuadTree2Cell* const p = new (&aSub[u]) qCBasicQuadTree2Cell();
        p->m_pTree = this;
        p->m_pParent = &a_roCell;
        p->m_oBox = qQuadTree2_SubBox(a_roCell.m_oBox, u);
        p->m_eQuarter = static_cast<qSQuadTreeQuarter::EType>(u);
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
        _CollapseSubCells(aSub[u]);
        // Agents left below (the caller's mistake) go up rather than dangle.
        for (auto* pList : {&aSub[u].m_oActiveAgents, &aSub[u].m_oInactiveAgents})
            while (!pList->IsEmpty())
                _Link(m_oRoot, *pList->RemoveFirst());
        aSub[u].~qCBasicQuadTree2Cell();
    }
    *reinterpret_cast<void**>(aSub) = m_pSpareSubCells;
    m_pSpareSubCells = aSub;
    a_roCell.m_pSubCells = nullptr;
}

void qCBasicQuadTree2::Clear()
{
    _CollapseSubCells(m_oRoot);
}

unsigned int qCBasicQuadTree2::_UpdateTreeForm(qCBasicQuadTree2Cell& a_roCell, unsigned int a_uDepth)
{
    unsigned int const uOwn = a_roCell.m_oActiveAgents.GetLength() + a_roCell.m_oInactiveAgents.GetLength();
    unsigned int uBelow = 0;
    if (a_roCell.m_pSubCells)
    {
        for (unsigned int u = 0; u < 4; ++u)
            uBelow += _UpdateTreeForm(a_roCell.m_pSubCells[u], a_uDepth + 1);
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
                qCBasicQuadTree2Agent* const pNext = p->GetNext();
                unsigned int const uQuarter = qGetQuadQuater(p->m_oBounding, c);
                if (uQuarter < 4)
                {
                    pList->Remove(*p);
                    _Link(a_roCell.m_pSubCells[uQuarter], *p);
                }
                p = pNext;
            }
        }
    }
    a_roCell.m_uSubtreeAgentCount = uOwn + uBelow;
    return uOwn + uBelow;
}

// -------------------------------------------------------------- traverser

void qCBasicQuadTree2Traverser::_VisitOwn(qCBasicQuadTree2Cell& a_roCell)
{
    auto& roList = a_roCell.m_oActiveAgents;
    qCBasicQuadTree2Agent* p = roList.GetFirst();
    while (!roList.IsEnd(p))
    {
        // Read on before the call: the callback may remove the agent.
        qCBasicQuadTree2Agent* const pNext = p->GetNext();
        if (p != m_pQueryAgent && qQuadTree2_Overlap(m_oQueryBox, p->m_oBounding))
            m_pCall->Call(*this, *p);
        p = pNext;
    }
}

void qCBasicQuadTree2Traverser::_VisitSubtree(qCBasicQuadTree2Cell& a_roCell)
{
    _VisitOwn(a_roCell);
    if (a_roCell.m_pSubCells)
        for (unsigned int u = 0; u < 4; ++u)
            if (!m_bPrune || qQuadTree2_Overlap(m_oQueryBox, a_roCell.m_pSubCells[u].m_oBox))
                _VisitSubtree(a_roCell.m_pSubCells[u]);
}

// An agent reaches its cell by quarter tests from the root (or from an
// ancestor wholly holding it), each keeping it on one side of a centre line;
// so its cell's box reaches at least to the agent's near side on each axis,
// or to the root's own side. A box inside the root's that meets the agent
// then meets the cell. Only while the root's sub-cells were cut from its
// present box: a root moved since (SetRootBounding) keeps stale sub-cells.
bool qQuadTree2_CanPrune(qCBox2 const& a_oQuery, qCBox2 const& a_oRoot, qCBox2 const* a_pRootSubCells0, qCBox2 const* a_pRootSubCells3)
{
    if (!qQuadTree2_Inside(a_oQuery, a_oRoot))
        return false;
    return !a_pRootSubCells0
        || (*a_pRootSubCells0 == qQuadTree2_SubBox(a_oRoot, 0) && *a_pRootSubCells3 == qQuadTree2_SubBox(a_oRoot, 3));
}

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
    _VisitSubtree(*pCell);
    for (qCBasicQuadTree2Cell* p = pCell->m_pParent; p; p = p->m_pParent)
        _VisitOwn(*p);
    m_oQueryBox = qCBox2::MinFloat;
    m_pCall = nullptr;
    m_pQueryAgent = nullptr;
}

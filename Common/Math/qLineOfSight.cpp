// Occluder nodes, occluders and the two line-of-sight queries.
#include "Common/Math/qLineOfSight.h"

#include "Common/Math/qEdgeMesh2d.h"
#include "Common/Math/qGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qLineOfSight
{
constexpr float c_fEpsilon = 0.000001f;
// Relative room left for rounding in the ray floors: the impact's own
// rounding stays below 1e-6 of the same magnitudes (see qSRayFloor::Set).
constexpr float c_fFloorSlack = 0.00001f;
constexpr float c_fInfinity = std::numeric_limits<float>::infinity();
} // namespace qLineOfSight

void qCLineOfSightOccluderNode::SetStartEnd(qCVec2 const& a_vStart, qCVec2 const& a_vEnd)
{
    m_v2Start = a_vStart;
    m_v2Dir = a_vEnd - a_vStart;
    SetBounding(qCBox2(qCVec2(std::min(a_vStart.m_fX, a_vEnd.m_fX), std::min(a_vStart.m_fY, a_vEnd.m_fY)),
                       qCVec2(std::max(a_vStart.m_fX, a_vEnd.m_fX), std::max(a_vStart.m_fY, a_vEnd.m_fY))));
}

// ---------------------------------------------------------------- occluder

void qCLineOfSightOccluder::ClearAllNode()
{
    // Through each node's own tree pointer: a tree freed first (scene
    // teardown) has cleared it, while m_pNodeTree still names the freed tree.
    for (qCLineOfSightOccluderNode& r : m_vNodes)
        r.RemoveFromTree();
    m_vNodes.Clear();
}

void qCLineOfSightOccluder::AddToOccluderNodeTree(qCLineOfSightOccluderNodeTree& a_roTree)
{
    if (m_pNodeTree && m_pNodeTree != &a_roTree)
        ClearAllNode();
    m_pNodeTree = &a_roTree;
    for (qCLineOfSightOccluderNode& r : m_vNodes)
        a_roTree.AddAgent(r);
}

void qCLineOfSightOccluder::RemoveToOccluderNodeTree(qCLineOfSightOccluderNodeTree&)
{
    ClearAllNode();
    m_pNodeTree = nullptr;
}

void qCLineOfSightOccluder::UpdateOccluder()
{
    if (!m_pEdgeMesh)
        return;
    qCTVector<qC2dVertex> const& rvVertices = m_pEdgeMesh->m_vVertices;
    qCTVector<qC2dEdge> const& rvEdges = m_pEdgeMesh->m_vEdges;
    bool bNew = false;
    if (rvEdges.GetLength() != m_vNodes.GetLength())
    {
        // Old nodes that the tree let go of (a tree freed first clears their
        // tree pointers) say it is gone: the new ones stay out of it.
        if (m_pNodeTree && m_vNodes.GetLength() != 0)
        {
            bool bInTree = false;
            for (qCLineOfSightOccluderNode const& r : m_vNodes)
                bInTree = bInTree || r.m_pTree == m_pNodeTree;
            if (!bInTree)
                m_pNodeTree = nullptr;
        }
        // Nodes are relocated as bytes when the vector grows: none may be linked then.
        ClearAllNode();
        m_vNodes.SetLength(rvEdges.GetLength(), true);
        if (m_vNodes.GetLength() == 0)
            return;
        for (qCLineOfSightOccluderNode& r : m_vNodes)
            r.Activate();
        bNew = true;
    }
    unsigned int const uVertices = rvVertices.GetLength();
    for (unsigned int u = 0; u < m_vNodes.GetLength(); ++u)
    {
        qCLineOfSightOccluderNode& r = m_vNodes[u];
        qC2dEdge const& e = rvEdges[u];
        if (e.m_auIndex[0] < uVertices && e.m_auIndex[1] < uVertices)
            r.SetStartEnd(m_oMatrix.TransformPoint(rvVertices[e.m_auIndex[0]].m_v2Position),
                          m_oMatrix.TransformPoint(rvVertices[e.m_auIndex[1]].m_v2Position));
        else
        {
            // A zero segment in a box that meets nothing: it blocks nothing.
            r.m_v2Start = qCVec2();
            r.m_v2Dir = qCVec2();
            r.SetBounding(qCBox2::MinFloat);
        }
        if (bNew && m_pNodeTree)
            m_pNodeTree->AddAgent(r);
    }
}

// ---------------------------------------------------------- segment query

void qCLosSegmentInRangeTraverser::Init(qCLineOfSightOccluderNodeTree& a_roTree)
{
    m_pTree = &a_roTree;
    m_oTraverser.m_pTree = &a_roTree;
    UpdateAgent();
    a_roTree.AddAgent(m_oQueryAgent);
}

void qCLosSegmentInRangeTraverser::Destroy()
{
    m_oQueryAgent.RemoveFromTree();   // its own pointer: cleared when the tree went first
    m_pTree = nullptr;
    m_oTraverser.m_pTree = nullptr;
}

void qCLosSegmentInRangeTraverser::UpdateAgent()
{
    m_oQueryAgent.SetBoundingCircle(m_v2Center, m_fRadius);
}

void qCLosSegmentInRangeTraverser::GetAllSegmentInRange(qCTVector<qCLosSegment>* a_pvOut)
{
    if (!a_pvOut)
        return;
    m_pOutput = a_pvOut;
    m_oTraverser.TraverseAgentNearbies(m_oAppendCall, m_oQueryAgent);
    m_pOutput = nullptr;
}

void qCLosSegmentInRangeTraverser::_Append(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_roAgent)
{
    qCLineOfSightOccluderNode const& r = static_cast<qCLineOfSightOccluderNode const&>(a_roAgent);
    m_pOutput->AddParam(qCLosSegment{r.m_v2Start, r.m_v2Dir});
}

// --------------------------------------------------------------- ray cast

void qCLosRayCastTraverser::Init(qCLineOfSightOccluderNodeTree& a_roTree)
{
    m_pTree = &a_roTree;
    m_oTraverser.m_pTree = &a_roTree;
    UpdateAgent();
    a_roTree.AddAgent(m_oQueryAgent);
}

void qCLosRayCastTraverser::Destroy()
{
    m_oQueryAgent.RemoveFromTree();   // its own pointer: cleared when the tree went first
    m_pTree = nullptr;
    m_oTraverser.m_pTree = nullptr;
}

void qCLosRayCastTraverser::UpdateAgent()
{
    qCVec2 const vEnd = m_v2Origin + m_v2Dir;
    m_oQueryAgent.SetBounding(qCBox2(qCVec2(std::min(m_v2Origin.m_fX, vEnd.m_fX), std::min(m_v2Origin.m_fY, vEnd.m_fY)),
                                     qCVec2(std::max(m_v2Origin.m_fX, vEnd.m_fX), std::max(m_v2Origin.m_fY, vEnd.m_fY))));
}

void qCLosRayCastTraverser::_TestSingle(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_roAgent)
{
    qCLineOfSightOccluderNode const& r = static_cast<qCLineOfSightOccluderNode const&>(a_roAgent);
    float const t = qIntersect::ComputeTimeOfImpact(m_v2Origin, m_v2Dir, r.m_v2Start, r.m_v2Dir, qLineOfSight::c_fEpsilon);
    if (t < m_fTimeOfImpact)
        m_fTimeOfImpact = t;
}

void qCLosRayCastTraverser::_TestDouble(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_roAgent)
{
    qCLineOfSightOccluderNode const& r = static_cast<qCLineOfSightOccluderNode const&>(a_roAgent);
    float const tA = qIntersect::ComputeTimeOfImpact(m_v2Origin, m_v2RayA, r.m_v2Start, r.m_v2Dir, qLineOfSight::c_fEpsilon);
    float const tB = qIntersect::ComputeTimeOfImpact(m_v2Origin, m_v2RayB, r.m_v2Start, r.m_v2Dir, qLineOfSight::c_fEpsilon);
    if (tA < m_fTimeOfImpactA)
        m_fTimeOfImpactA = tA;
    if (tB < m_fTimeOfImpactB)
        m_fTimeOfImpactB = tB;
}

// ComputeTimeOfImpact takes the fraction along x (along y for a step with no x
// part): t = (e s + q - p) / d on that axis with s within its margin, so the
// point e s + q lies in the segment's box widened by 1e-6 of the segment and a
// rounding. On the other axis the ray at t lies within |cross(d, e s + q - p)|
// / |d| on the fraction's axis of that point, and the computed s keeps that
// cross within a few roundings of |d| (|p| + |q| + |e| + |d|). The floor widens
// both bounds ten times past those roundings (M bounds |q| and |e|), then
// lowers the result by 1e-5 of itself for its own rounding.
void qCLosRayCastTraverser::qSRayFloor::Set(qCVec2 const& a_vOrigin, qCVec2 const& a_vDir, float a_fMagnitude)
{
    using namespace qLineOfSight;
    bool const bAlongX = std::fabs(a_vDir.m_fX) > 1e-7f;
    m_uF = bAlongX ? 0 : 1;
    float const fF = bAlongX ? a_vDir.m_fX : a_vDir.m_fY;
    float const fO = bAlongX ? a_vDir.m_fY : a_vDir.m_fX;
    // No step on the fraction's axis: the fraction is infinite or NaN, never a hit.
    m_bNever = !(fF != 0.0f);
    m_bMinF = fF > 0.0f;
    m_bMinO = fO > 0.0f;
    m_fOriginF = bAlongX ? a_vOrigin.m_fX : a_vOrigin.m_fY;
    m_fOriginO = bAlongX ? a_vOrigin.m_fY : a_vOrigin.m_fX;
    m_fInvF = m_bNever ? 0.0f : 1.0f / fF;
    m_fInvO = fO != 0.0f ? 1.0f / fO : 0.0f;
    float const fD1 = std::fabs(a_vDir.m_fX) + std::fabs(a_vDir.m_fY);
    float const fScale = std::fabs(a_vOrigin.m_fX) + std::fabs(a_vOrigin.m_fY) + fD1;
    float const fRatio = m_bNever ? 0.0f : fD1 / std::fabs(fF);
    // A box within +-M: |low| + |high| <= 2M, corner |q|1 <= 2M, size |e|1 <= 4M.
    m_fWidenF = c_fFloorSlack * 2.0f * a_fMagnitude;
    m_fWidenO = c_fFloorSlack * (2.0f * a_fMagnitude + (fScale + 6.0f * a_fMagnitude) * fRatio);
}

void qCLosRayCastTraverser::qSRayFloor::Quarters(qCBasicQuadTree2Cell const* a_aSub, float* a_afLow, float* a_afHigh) const
{
    using namespace qLineOfSight;
    if (m_bNever)
    {
        for (unsigned int u = 0; u < 4; ++u)
            a_afLow[u] = a_afHigh[u] = c_fInfinity;
        return;
    }
    // Quarters 0 and 2 hold the low and high halves on x, 0 and 1 those on y.
    qCBox2 const& roLow = a_aSub[0].m_oBox;
    qCBox2 const& roHighX = a_aSub[2].m_oBox;
    qCBox2 const& roHighY = a_aSub[1].m_oBox;
    float const afMinF[2] = {m_uF ? roLow.m_v2Min.m_fY : roLow.m_v2Min.m_fX, m_uF ? roHighY.m_v2Min.m_fY : roHighX.m_v2Min.m_fX};
    float const afMaxF[2] = {m_uF ? roLow.m_v2Max.m_fY : roLow.m_v2Max.m_fX, m_uF ? roHighY.m_v2Max.m_fY : roHighX.m_v2Max.m_fX};
    float const afMinO[2] = {m_uF ? roLow.m_v2Min.m_fX : roLow.m_v2Min.m_fY, m_uF ? roHighX.m_v2Min.m_fX : roHighY.m_v2Min.m_fY};
    float const afMaxO[2] = {m_uF ? roLow.m_v2Max.m_fX : roLow.m_v2Max.m_fY, m_uF ? roHighX.m_v2Max.m_fX : roHighY.m_v2Max.m_fY};
    float afLowF[2], afLowO[2], afHighF[2], afHighO[2];
    for (unsigned int h = 0; h < 2; ++h)
    {
        afLowF[h] = m_bMinF ? (afMinF[h] - m_fWidenF - m_fOriginF) * m_fInvF : (afMaxF[h] + m_fWidenF - m_fOriginF) * m_fInvF;
        afHighF[h] = ((m_bMinF ? afMaxF[h] : afMinF[h]) - m_fOriginF) * m_fInvF;
        if (m_fInvO != 0.0f)
        {
            afLowO[h] = m_bMinO ? (afMinO[h] - m_fWidenO - m_fOriginO) * m_fInvO : (afMaxO[h] + m_fWidenO - m_fOriginO) * m_fInvO;
            afHighO[h] = ((m_bMinO ? afMaxO[h] : afMinO[h]) - m_fOriginO) * m_fInvO;
        }
        else
        {
            // The ray keeps to its origin's line: a half beside it is never met.
            bool const bMet = m_fOriginO >= afMinO[h] - m_fWidenO && m_fOriginO <= afMaxO[h] + m_fWidenO;
            afLowO[h] = bMet ? -c_fInfinity : c_fInfinity;
            afHighO[h] = c_fInfinity;
        }
    }
    for (unsigned int u = 0; u < 4; ++u)
    {
        unsigned int const uHalfX = u >> 1, uHalfY = u & 1;
        unsigned int const uHalfF = m_uF ? uHalfY : uHalfX, uHalfO = m_uF ? uHalfX : uHalfY;
        float fLow = afLowF[uHalfF];
        if (afLowO[uHalfO] > fLow)
            fLow = afLowO[uHalfO];
        // NaN stays NaN: no comparison skips on it.
        a_afLow[u] = fLow == c_fInfinity ? fLow : fLow - c_fFloorSlack * std::fabs(fLow);
        a_afHigh[u] = std::min(afHighF[uHalfF], afHighO[uHalfO]);
    }
}

float qCLosRayCastTraverser::qSRayFloor::Lower(qCBox2 const& a_oBox) const
{
    using namespace qLineOfSight;
    if (m_bNever)
        return c_fInfinity;
    float const afMin[2] = {a_oBox.m_v2Min.m_fX, a_oBox.m_v2Min.m_fY};
    float const afMax[2] = {a_oBox.m_v2Max.m_fX, a_oBox.m_v2Max.m_fY};
    unsigned int const uO = 1 - m_uF;
    float fLow = m_bMinF ? (afMin[m_uF] - m_fWidenF - m_fOriginF) * m_fInvF : (afMax[m_uF] + m_fWidenF - m_fOriginF) * m_fInvF;
    if (m_fInvO != 0.0f)
    {
        float const fLowO = m_bMinO ? (afMin[uO] - m_fWidenO - m_fOriginO) * m_fInvO : (afMax[uO] + m_fWidenO - m_fOriginO) * m_fInvO;
        if (fLowO > fLow)
            fLow = fLowO;
    }
    else if (!(m_fOriginO >= afMin[uO] - m_fWidenO && m_fOriginO <= afMax[uO] + m_fWidenO))
        return c_fInfinity;                             // the ray keeps beside the box
    // The same floor as Quarters gives.
    return fLow == c_fInfinity ? fLow : fLow - c_fFloorSlack * std::fabs(fLow);
}

void qCLosRayCastTraverser::_TestAgent(qCBasicQuadTree2Agent& a_roAgent)
{
    if (&a_roAgent == &m_oQueryAgent || !qQuadTree2_Overlap(m_oQueryAgent.m_oBounding, a_roAgent.m_oBounding))
        return;
    if (m_bDouble)
        _TestDouble(m_oTraverser, a_roAgent);
    else
        _TestSingle(m_oTraverser, a_roAgent);
}

void qCLosRayCastTraverser::_CastOwn(qCBasicQuadTree2Cell& a_roCell)
{
    auto& roList = a_roCell.m_oActiveAgents;
    for (qCBasicQuadTree2Agent* p = roList.GetFirst(); !roList.IsEnd(p); p = p->GetNext())
        _TestAgent(*p);
}

void qCLosRayCastTraverser::_CastSubtree(qCBasicQuadTree2Cell& a_roCell)
{
    using namespace qLineOfSight;
    _CastOwn(a_roCell);
    qCBasicQuadTree2Cell* const aSub = a_roCell.m_pSubCells;
    if (!aSub)
        return;
    qCBox2 const& roQuery = m_oQueryAgent.m_oBounding;
    // Small subtrees (by the last tree update's count: only speed depends on
    // it) and quarters wider and taller than the ray's box are walked as the
    // plain query walks them: the floors would cost more than they save.
    qCBox2 const& roQuarter = aSub[0].m_oBox;
    if (a_roCell.m_uSubtreeAgentCount < 32
        || (roQuarter.m_v2Max.m_fX - roQuarter.m_v2Min.m_fX > roQuery.m_v2Max.m_fX - roQuery.m_v2Min.m_fX
            && roQuarter.m_v2Max.m_fY - roQuarter.m_v2Min.m_fY > roQuery.m_v2Max.m_fY - roQuery.m_v2Min.m_fY))
    {
        for (unsigned int u = 0; u < 4; ++u)
            if (qQuadTree2_Overlap(roQuery, aSub[u].m_oBox))
                _CastSubtree(aSub[u]);
        return;
    }
    float afLowA[4], afHigh[4];
    m_oFloorA.Quarters(aSub, afLowA, afHigh);
    float const fStopA = m_bDouble ? m_fTimeOfImpactA : m_fTimeOfImpact;
    bool abFloor[4];
    unsigned int auOrder[4];
    float afOrder[4];
    unsigned int uCount = 0;
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCBox2 const& b = aSub[u].m_oBox;
        if (!qQuadTree2_Overlap(roQuery, b))
            continue;                                   // as the plain query prunes
        // A cell holds its agents' boxes, but on the root's own sides, where
        // agents placed from outside the root may reach anywhere: no floor there.
        abFloor[u] = b.m_v2Min.m_fX != m_oRootBox.m_v2Min.m_fX && b.m_v2Min.m_fY != m_oRootBox.m_v2Min.m_fY
                  && b.m_v2Max.m_fX != m_oRootBox.m_v2Max.m_fX && b.m_v2Max.m_fY != m_oRootBox.m_v2Max.m_fY;
        if (abFloor[u] && afLowA[u] >= fStopA && (!m_bDouble || m_oFloorB.Lower(b) >= m_fTimeOfImpactB))
            continue;
        // Cells the ray runs through first; those it only grazes last.
        float const fFrom = afLowA[u] > 0.0f ? afLowA[u] : 0.0f;
        float const fOrder = afHigh[u] > fFrom + 0.0001f ? afLowA[u] : afLowA[u] + 2.0f;
        unsigned int i = uCount++;
        for (; i > 0 && fOrder < afOrder[i - 1]; --i)
        {
            auOrder[i] = auOrder[i - 1];
            afOrder[i] = afOrder[i - 1];
        }
        auOrder[i] = u;
        afOrder[i] = fOrder;
    }
    for (unsigned int i = 0; i < uCount; ++i)
    {
        unsigned int const u = auOrder[i];
        // The stop may have come nearer since the cells were sorted.
        if (abFloor[u] && afLowA[u] >= (m_bDouble ? m_fTimeOfImpactA : m_fTimeOfImpact)
            && (!m_bDouble || m_oFloorB.Lower(aSub[u].m_oBox) >= m_fTimeOfImpactB))
            continue;
        _CastSubtree(aSub[u]);
    }
}

bool qCLosRayCastTraverser::RayCast(qCVec2& a_rvOut)
{
    m_fTimeOfImpact = 1.0f;
    m_bDouble = m_fSpreadAngle > 0.0f;
    if (m_bDouble)
    {
        m_fTimeOfImpactA = 1.0f;
        m_fTimeOfImpactB = 1.0f;
        float const fTheta = std::atan2(m_v2Dir.m_fY, m_v2Dir.m_fX);
        float const fLength = m_v2Dir.GetNorm();
        m_v2RayA = qCVec2(std::cos(fTheta + m_fSpreadAngle), std::sin(fTheta + m_fSpreadAngle)) * fLength;
        m_v2RayB = qCVec2(std::cos(fTheta - m_fSpreadAngle), std::sin(fTheta - m_fSpreadAngle)) * fLength;
    }
    if (qCBasicQuadTree2Cell* const pCell = m_oQueryAgent.m_pCell)
    {
        qCBasicQuadTree2Cell const& roRoot = m_oQueryAgent.m_pTree->m_oRoot;
        bool const bCells = qQuadTree2_CanPrune(m_oQueryAgent.m_oBounding, roRoot.m_oBox,
                                                roRoot.m_pSubCells ? &roRoot.m_pSubCells[0].m_oBox : nullptr,
                                                roRoot.m_pSubCells ? &roRoot.m_pSubCells[3].m_oBox : nullptr);
        if (bCells)
        {
            // The plain query's agents, but cells the ray cannot reach before
            // its present stop are passed by: the same impacts, fewer tests.
            m_oRootBox = roRoot.m_oBox;
            float const fMagnitude = std::max(std::max(std::fabs(m_oRootBox.m_v2Min.m_fX), std::fabs(m_oRootBox.m_v2Max.m_fX)),
                                              std::max(std::fabs(m_oRootBox.m_v2Min.m_fY), std::fabs(m_oRootBox.m_v2Max.m_fY)));
            m_oFloorA.Set(m_v2Origin, m_bDouble ? m_v2RayA : m_v2Dir, fMagnitude);
            if (m_bDouble)
                m_oFloorB.Set(m_v2Origin, m_v2RayB, fMagnitude);
            _CastSubtree(*pCell);
            for (qCBasicQuadTree2Cell* p = pCell->m_pParent; p; p = p->m_pParent)
                _CastOwn(*p);
        }
        else
            m_oTraverser.TraverseAgentNearbies(m_bDouble ? m_oDoubleCall : m_oSingleCall, m_oQueryAgent);
    }
    if (m_bDouble)
        m_fTimeOfImpact = std::max(m_fTimeOfImpactA, m_fTimeOfImpactB);
    a_rvOut = m_v2Origin + m_v2Dir * m_fTimeOfImpact;
    return m_fTimeOfImpact < 1.0f;
}

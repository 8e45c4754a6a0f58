// Occluder nodes, occluders and the two line-of-sight queries.
#include "Common/Math/qLineOfSight.h"

#include "Common/Math/qEdgeMesh2d.h"
#include "Common/Math/qGeometry.h"

#include <algorithm>
#include <cmath>

namespace qLineOfSight
{
constexpr float c_fEpsilon = 0.000001f;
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
    if (m_pNodeTree)
        for (qCLineOfSightOccluderNode& r : m_vNodes)
            m_pNodeTree->RemoveAgent(r);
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
    if (m_pTree)
        m_pTree->RemoveAgent(m_oQueryAgent);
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
    if (m_pTree)
        m_pTree->RemoveAgent(m_oQueryAgent);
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

bool qCLosRayCastTraverser::RayCast(qCVec2& a_rvOut)
{
    m_fTimeOfImpact = 1.0f;
    if (m_fSpreadAngle > 0.0f)
    {
        m_fTimeOfImpactA = 1.0f;
        m_fTimeOfImpactB = 1.0f;
        float const fTheta = std::atan2(m_v2Dir.m_fY, m_v2Dir.m_fX);
        float const fLength = m_v2Dir.GetNorm();
        m_v2RayA = qCVec2(std::cos(fTheta + m_fSpreadAngle), std::sin(fTheta + m_fSpreadAngle)) * fLength;
        m_v2RayB = qCVec2(std::cos(fTheta - m_fSpreadAngle), std::sin(fTheta - m_fSpreadAngle)) * fLength;
        m_oTraverser.TraverseAgentNearbies(m_oDoubleCall, m_oQueryAgent);
        m_fTimeOfImpact = std::max(m_fTimeOfImpactA, m_fTimeOfImpactB);
    }
    else
        m_oTraverser.TraverseAgentNearbies(m_oSingleCall, m_oQueryAgent);
    a_rvOut = m_v2Origin + m_v2Dir * m_fTimeOfImpact;
    return m_fTimeOfImpact < 1.0f;
}

// The lightmap mesh's vertex-collapse simplifier: it records a progressive
// list of edge collapses (never across a corner seam, never moving a border
// vertex) and leaves the full mesh; Collapse and Split replay the records.
#include "Common/Containers/qUnique.h"
#include "Common/Render/qLmMesh.h"

namespace qLmMeshCollapseLocal
{
// Starting cost for a vertex with neighbours. An edge must cost strictly less to become the
// target, so a vertex whose edges are all refused keeps target -1.
constexpr float c_fNoCollapse = 1e8f;
constexpr float c_fIsolated = -0.01f;
} // namespace qLmMeshCollapseLocal

// Sums triangle area times the squared movement along the normal, over the triangles at s. Sliding
// within a flat region costs 0; a triangle of area 0.5 whose plane is left by 2 units adds 0.5 * 2
// * 2 = 2.
float qCLmMesh::ComputeEdgeCollapseCost(unsigned int a_uS, unsigned int a_uD) const
{
    qCVec3 const vMove = VertexPosition(a_uD) - VertexPosition(a_uS);
    float f = 0.0f;
    for (int t : m_vVertices[a_uS].m_viTriangles)
    {
        float const fDot = m_vTriangles[t].m_v3Normal.Dot(vMove);
        f += GetTriangleArea(t) * fDot * fDot;
    }
    return f;
}

// Finds the corner at d that a_iT takes over when s moves there: the one in an edge triangle
// sharing a_iT's corner at s, which keeps a_iT on its own side of a seam. Returns -1 if there is
// none.
int qCLmMesh::GetCornerForCollapse(int a_iT, unsigned int a_uS, unsigned int a_uD) const
{
    int e0, e1;
    GetTriangles(a_uS, a_uD, &e0, &e1);
    if (e0 < 0)
        return -1;
    // A border edge has one triangle; testing it twice keeps -1 from being used as an index.
    if (e1 < 0)
        e1 = e0;
    int const k = GetVertexIdx(a_iT, a_uS);
    if (k < 0)
        return -1;
    unsigned int const uCorner = m_vTriangles[a_iT].m_auCorners[k];
    int const aiEdge[2] = {e0, e1};
    for (int e : aiEdge)
    {
        int const ks = GetVertexIdx(e, a_uS), kd = GetVertexIdx(e, a_uD);
        if (ks >= 0 && kd >= 0 && m_vTriangles[e].m_auCorners[ks] == uCorner)
            return static_cast<int>(m_vTriangles[e].m_auCorners[kd]);
    }
    return -1;
}

bool qCLmMesh::CanCollapse(unsigned int a_uS, unsigned int a_uD) const
{
    int t0, t1;
    GetTriangles(a_uS, a_uD, &t0, &t1);
    if (t0 < 0 || t1 < 0)
        return false;
    qCTVector<int> viNeighbours;
    GetNeighbours(a_uS, viNeighbours);
    // A single open edge at s refuses the collapse, whichever d is asked for.
    for (int n : viNeighbours)
    {
        GetTriangles(a_uS, static_cast<unsigned int>(n), &t0, &t1);
        if (t1 < 0)
            return false;   // s is on a border
    }
    for (int t : m_vVertices[a_uS].m_viTriangles)
        if (GetCornerForCollapse(t, a_uS, a_uD) < 0)
            return false;   // a seam of distinct corners
    return true;
}

void qCLmMesh::ComputeEdgeCostAtVertex(unsigned int a_uS)
{
    qCLmVertex& ro = m_vVertices[a_uS];
    ro.m_iCollapseTarget = -1;
    qCTVector<int> viNeighbours;
    GetNeighbours(a_uS, viNeighbours);
    if (!viNeighbours.GetLength())
    {
        // The target stays -1, so MinimumCostEdge passes over this vertex although its cost is
        // below any real one.
        ro.m_fCollapseCost = qLmMeshCollapseLocal::c_fIsolated;
        return;
    }
    ro.m_fCollapseCost = qLmMeshCollapseLocal::c_fNoCollapse;
    for (int d : viNeighbours)
    {
        unsigned int const uD = static_cast<unsigned int>(d);
        if (m_vVertices[uD].m_bRemoved || !CanCollapse(a_uS, uD))
            continue;
        float const f = ComputeEdgeCollapseCost(a_uS, uD);
        // Strict, so among equal costs, such as the zeros of a flat area, the first neighbour
        // wins.
        if (f < ro.m_fCollapseCost)
        {
            ro.m_fCollapseCost = f;
            ro.m_iCollapseTarget = d;
        }
    }
}

void qCLmMesh::ComputeAllEdgeCollapseCosts()
{
    for (unsigned int v = 0; v < m_vVertices.GetLength(); ++v)
        if (!m_vVertices[v].m_bRemoved)
            ComputeEdgeCostAtVertex(v);
}

int qCLmMesh::MinimumCostEdge() const
{
    int iBest = -1;
    for (unsigned int v = 0; v < m_vVertices.GetLength(); ++v)
    {
        qCLmVertex const& ro = m_vVertices[v];
        if (ro.m_bRemoved || ro.m_iCollapseTarget < 0)
            continue;
        if (iBest < 0 || ro.m_fCollapseCost < m_vVertices[iBest].m_fCollapseCost)
            iBest = static_cast<int>(v);
    }
    return iBest;
}

// Needs a pair that CanCollapse accepts: the looked-up corners are stored as unsigned with no test
// for -1. CollapseEdge meets this by passing the target chosen in ComputeEdgeCostAtVertex.
void qCLmMesh::EdgeCollapse(unsigned int a_uS, unsigned int a_uD)
{
    int e0, e1;
    GetTriangles(a_uS, a_uD, &e0, &e1);
    qCLmEdgeCollapse oRecord;
    oRecord.m_iRemovedTriangle0 = e0;
    oRecord.m_iRemovedTriangle1 = e1;
    // Corners first: GetCornerForCollapse reads the edge's triangles, still in place.
    qCTVector<int> const viOfS = m_vVertices[a_uS].m_viTriangles;
    qCTVector<int> viNewCorners;
    for (int t : viOfS)
        if (t != e0 && t != e1)
            viNewCorners.AddParam(GetCornerForCollapse(t, a_uS, a_uD));
    unsigned int uNext = 0;
    for (int t : viOfS)
    {
        if (t == e0 || t == e1)
            continue;
        int const k = GetVertexIdx(t, a_uS);
        oRecord.m_viChangedTriangles.AddParam(t);
        oRecord.m_viOldCorners.AddParam(static_cast<int>(m_vTriangles[t].m_auCorners[k]));
        oRecord.m_viNewCorners.AddParam(viNewCorners[uNext]);
        m_vTriangles[t].m_auCorners[k] = static_cast<unsigned int>(viNewCorners[uNext++]);
    }
    int const aiEdge[2] = {e0, e1};
    // Must precede the re-pointing below: an edge triangle still listed at s would be given d
    // twice.
    for (int e : aiEdge)
    {
        if (e < 0)
            continue;
        RemoveTriangleRefs(e);
        m_vTriangles[e].m_bRemoved = true;
    }
    qCLmVertex& roS = m_vVertices[a_uS];
    for (int t : roS.m_viTriangles)
    {
        m_vTriangles[t].m_auVertices[GetVertexIdx(t, a_uS)] = a_uD;
        m_vVertices[a_uD].m_viTriangles.AddParam(t);
    }
    m_vVertices[a_uS].m_viTriangles.Clear();
    m_vVertices[a_uS].m_bRemoved = true;
    // These triangles changed shape, and the costs computed next read their normals.
    for (int t : m_vVertices[a_uD].m_viTriangles)
        ComputeNormal(m_vTriangles[t]);

    // Re-costs d and two rings around it. A vertex that aimed at s was next to it, so it normally
    // lies in the first ring now and gets a fresh target. The rings overlap, hence the removal of
    // repeats.
    qCTVector<int> viNear, viFirst;
    viNear.AddParam(static_cast<int>(a_uD));
    GetNeighbours(a_uD, viFirst);
    for (int n : viFirst)
    {
        viNear.AddParam(n);
        GetNeighbours(static_cast<unsigned int>(n), viNear);
    }
    qUnique(viNear);
    for (int v : viNear)
        if (!m_vVertices[v].m_bRemoved)
            ComputeEdgeCostAtVertex(static_cast<unsigned int>(v));

    m_vCollapses.InsertCopyN(0, oRecord, 1);
}

void qCLmMesh::CollapseEdge()
{
    // The vertex lists and flags are kept whole, not only the triangles'
    // vertex indices, so that the mesh left behind is the full mesh again.
    qCTVector<qCLmVertex> const vVertices = m_vVertices;
    qCTVector<unsigned int> vuSaved;
    for (qCLmTriangle const& ro : m_vTriangles)
        for (unsigned int v : ro.m_auVertices)
            vuSaved.AddParam(v);
    m_vCollapses.Clear();
    ComputeAllEdgeCollapseCosts();
    // Ends because each pass retires one vertex and MinimumCostEdge returns -1 once no live vertex
    // has a target.
    for (int s = MinimumCostEdge(); s >= 0; s = MinimumCostEdge())
        EdgeCollapse(static_cast<unsigned int>(s), static_cast<unsigned int>(m_vVertices[s].m_iCollapseTarget));
    // At this point each record is applied, so the cursor starts at the count and Split can undo
    // them, newest first.
    m_iCollapseCursor = static_cast<int>(m_vCollapses.GetLength());
    while (Split())
    {
    }
    // Split restores corners and triangle flags but not vertex indices, so those come from the
    // flat copy, three per triangle: triangle 2, slot 1 is entry 7.
    for (unsigned int t = 0; t < m_vTriangles.GetLength(); ++t)
        for (unsigned int k = 0; k < 3; ++k)
            m_vTriangles[t].m_auVertices[k] = vuSaved[t * 3 + k];
    m_vVertices = vVertices;
    ComputeNormals();
}

// Swaps corners and removed flags only. Vertex indices, vertex lists and normals keep describing
// the full mesh while Collapse and Split step.
void qCLmMesh::_ApplyCollapse(qCLmEdgeCollapse const& a_roRecord, bool a_bForward)
{
    for (unsigned int i = 0; i < a_roRecord.m_viChangedTriangles.GetLength(); ++i)
    {
        unsigned int const uFrom = static_cast<unsigned int>(a_bForward ? a_roRecord.m_viOldCorners[i] : a_roRecord.m_viNewCorners[i]);
        unsigned int const uTo = static_cast<unsigned int>(a_bForward ? a_roRecord.m_viNewCorners[i] : a_roRecord.m_viOldCorners[i]);
        // The record holds no slot number, so the slot is found by its current corner. This relies
        // on records being applied in order, since a later one may start from a corner an earlier
        // one wrote.
        for (unsigned int& ru : m_vTriangles[a_roRecord.m_viChangedTriangles[i]].m_auCorners)
            if (ru == uFrom)
            {
                ru = uTo;
                break;
            }
    }
    int const aiRemoved[2] = {a_roRecord.m_iRemovedTriangle0, a_roRecord.m_iRemovedTriangle1};
    for (int t : aiRemoved)
        if (t >= 0)
            m_vTriangles[t].m_bRemoved = a_bForward;
}

// With 3 records and the cursor at 0, successive calls apply indices 2, 1 and 0; the next call
// returns false.
bool qCLmMesh::Collapse()
{
    int const iCount = static_cast<int>(m_vCollapses.GetLength());
    if (m_iCollapseCursor >= iCount)
        return false;
    // Newest first: the oldest record not yet applied sits just before the applied ones.
    _ApplyCollapse(m_vCollapses[static_cast<unsigned int>(iCount - 1 - m_iCollapseCursor)], true);
    ++m_iCollapseCursor;
    return true;
}

bool qCLmMesh::Split()
{
    if (m_iCollapseCursor <= 0)
        return false;
    // Decremented first so that the index names the last applied record: with 3 records and the
    // cursor at 3 it becomes 2, giving 3 - 1 - 2 = 0, the newest.
    --m_iCollapseCursor;
    _ApplyCollapse(m_vCollapses[m_vCollapses.GetLength() - 1 - static_cast<unsigned int>(m_iCollapseCursor)], false);
    return true;
}

// Charting of the lightmap baker: flood-filled regions, one chart per triangle,
// greedy merging by cost, per-chart corners and sub-meshes. The simplifier
// lives in qLmMeshCollapse.cpp, packing in qLmLumelMap.cpp.
#include "Common/Render/qLmMesh.h"

#include "Common/Containers/qUnique.h"
#include "Common/Render/qLmLumelMap.h"

#include <cmath>
#include <cstdlib>

namespace qLmMeshLocal
{
// Costs are compared with a strict less-than against this value, so a pair given it is never
// chosen as a merge.
constexpr float c_fNoMerge = 1e8f;
// The limit applies to the summed area of both charts, in squared position units; a pair above it
// gets c_fNoMerge.
constexpr float c_fMaxMergedArea = 3.5e7f;
// Scales perimeter squared over area so that a circle gives 1 and any other flat outline gives
// more, a square about 1.27.
constexpr float c_fFourPi = 12.566371f;
constexpr float c_fColorScale = 0.001953125f;

// The remainder is at most 254 and the scale is 1/512, so a channel stays below one half (254 /
// 512 is about 0.496). Each call takes three values from rand(), so adding or dropping a call
// shifts the later colours of a seeded run.
qCColor RandomColor()
{
    // Drawn in order red, green, blue.
    float const fR = static_cast<float>(std::rand() % 255) * c_fColorScale;
    float const fG = static_cast<float>(std::rand() % 255) * c_fColorScale;
    float const fB = static_cast<float>(std::rand() % 255) * c_fColorScale;
    return {fR, fG, fB, 1.0f};
}

bool Contains(qCTVector<int> const& a_rv, int a_i)
{
    for (int i : a_rv)
        if (i == a_i)
            return true;
    return false;
}

// There is no guard for a zero length: the result is then not finite, and AddTriangle relies on
// that to recognise triangles without area.
qCVec3 Normalized(qCVec3 const& a_v)
{
    return a_v / a_v.GetNorm();
}
} // namespace qLmMeshLocal

// The result is the index of the normal's largest component, negated when that component is below
// zero. (0, 1, 0) gives 1 and (0, -1, 0) gives -1, so floors and ceilings never share a flood
// region.
int qGetAxe(qCVec3 const& a_vNormal)
{
    float const a[3] = {std::fabs(a_vNormal.m_fX), std::fabs(a_vNormal.m_fY), std::fabs(a_vNormal.m_fZ)};
    int i = a[0] > a[1] ? 0 : 1;
    // Ties go to the later axis: (1, 1, 0) gives 1 and (1, 1, 1) gives 2. The negated test also
    // sends NaN components to 2, so the index stays in range.
    if (!(a[i] > a[2]))
        i = 2;
    return qLmComponent(a_vNormal, static_cast<unsigned int>(i)) < 0.0f ? -i : i;
}

qCLmSubMesh::qCLmSubMesh(unsigned int a_uLodCount) : m_uLodCount(a_uLodCount)
{
    if (a_uLodCount)
        m_pvLods = new qCTVector<qCLmTriangleInfo>[a_uLodCount];
}

qCLmSubMesh::~qCLmSubMesh()
{
    delete[] m_pvLods;
}

// The mesh owns its sub-meshes, and each of those owns its LOD array. Neither destructor frees
// m_pLumelMap, so the mesh's user has to delete the maps while the sub-meshes still exist.
qCLmMesh::~qCLmMesh()
{
    for (qCLmSubMesh* p : m_vpSubMeshes)
        delete p;
    m_vpSubMeshes.Clear();
    m_vTriangles.Clear();
    m_vCorners.Clear();
    m_vVertices.Clear();
    m_vCharts.Clear();
    m_vCollapses.Clear();
}

// Each corner gets a new vertex of its own, even at a position already in use, and any m_uVertex
// in the argument is overwritten. The returned reference points into m_vVertices, so do not hold
// it across another AddCorner.
qCLmVertex& qCLmMesh::AddCorner(qCLmCorner const& a_roCorner)
{
    qCLmCorner& roCorner = m_vCorners.AddParam(a_roCorner);
    roCorner.m_uVertex = m_vVertices.GetLength();
    qCLmVertex& roVertex = m_vVertices.Add();
    roVertex.m_v3Position = a_roCorner.m_v3Position;
    return roVertex;
}

// False means an index was out of range and nothing was added. A triangle without area still
// returns true and keeps its slot, marked removed, so that triangle indices match the order of the
// accepted calls.
bool qCLmMesh::AddTriangle(unsigned int a_uA, unsigned int a_uB, unsigned int a_uC, qCLmMaterial* a_pMaterial)
{
    unsigned int const uCorners = m_vCorners.GetLength();
    if (a_uA >= uCorners || a_uB >= uCorners || a_uC >= uCorners)
        return false;
    int const iIndex = static_cast<int>(m_vTriangles.GetLength());
    qCLmTriangle& ro = m_vTriangles.Add();
    unsigned int const au[3] = {a_uA, a_uB, a_uC};
    for (unsigned int k = 0; k < 3; ++k)
    {
        ro.m_auCorners[k] = au[k];
        ro.m_auVertices[k] = m_vCorners[au[k]].m_uVertex;
    }
    ro.m_pMaterial = a_pMaterial;
    ComputeNormal(ro);
    if (!std::isfinite(ro.m_v3Normal.m_fX) || !std::isfinite(ro.m_v3Normal.m_fY) ||
        !std::isfinite(ro.m_v3Normal.m_fZ))
    {
        ro.m_bRemoved = true;
        return true;
    }
    // Only live triangles are entered at their vertices. Edge lookups go through these lists, so a
    // refused triangle is never found as a neighbour.
    for (unsigned int k = 0; k < 3; ++k)
        m_vVertices[ro.m_auVertices[k]].m_viTriangles.AddParam(iIndex);
    return true;
}

// Each step needs the one before: charts copy the flood regions, merging stays inside them, and
// sub-meshes copy the corner indices that merging leaves behind. CreateMesh does not clear
// m_vpSubMeshes, so a second Build would list each live triangle twice in its sub-mesh.
void qCLmMesh::Build()
{
    FloodFill();
    ComputeCharts();
    MergeCharts();
    CreateMesh();
}

// ---------------------------------------------------------------- geometry

void qCLmMesh::ComputeNormal(qCLmTriangle& a_roTriangle)
{
    // The corner order decides which way the normal points: (0, 0, 0), (0, 0, 1), (1, 0, 0) gives
    // (0, 1, 0), and swapping the last two gives (0, -1, 0).
    qCVec3 const& p0 = m_vCorners[a_roTriangle.m_auCorners[0]].m_v3Position;
    qCVec3 const& p1 = m_vCorners[a_roTriangle.m_auCorners[1]].m_v3Position;
    qCVec3 const& p2 = m_vCorners[a_roTriangle.m_auCorners[2]].m_v3Position;
    a_roTriangle.m_v3Normal = qLmMeshLocal::Normalized((p1 - p0).Cross(p2 - p0));
}

// Only the normals change. m_bRemoved is not updated, so a triangle that has lost its area since
// it was added gets a normal that is not finite.
void qCLmMesh::ComputeNormals()
{
    for (qCLmTriangle& ro : m_vTriangles)
        ComputeNormal(ro);
}

void qCLmMesh::GetTriangles(unsigned int a_uVa, unsigned int a_uVb, int* a_piT0, int* a_piT1) const
{
    *a_piT0 = -1;
    *a_piT1 = -1;
    // The triangles on an edge are those listed at both of its vertices, taken in the order of
    // a_uVa's list. An open edge leaves the second output at -1, an unknown edge leaves both.
    qCTVector<int> const& rvB = m_vVertices[a_uVb].m_viTriangles;
    for (int t : m_vVertices[a_uVa].m_viTriangles)
    {
        if (!qLmMeshLocal::Contains(rvB, t))
            continue;
        if (*a_piT0 < 0)
            *a_piT0 = t;
        else
        {
            *a_piT1 = t;
            // Where more than two triangles meet at an edge, only the first two found count; the
            // others are not seen as neighbours across it.
            return;
        }
    }
}

// Returns -1 for an open edge, and also when a_iT is not among the two triangles GetTriangles
// reports, so -1 alone does not prove that the edge is open.
int qCLmMesh::GetOppositeTriangle(int a_iT, unsigned int a_uVa, unsigned int a_uVb) const
{
    int t0, t1;
    GetTriangles(a_uVa, a_uVb, &t0, &t1);
    if (t0 == a_iT)
        return t1;
    if (t1 == a_iT)
        return t0;
    return -1;
}

// Returns -1 when the triangle has no vertex besides the two given; FloodFill uses this to turn
// away a neighbour with a repeated vertex.
int qCLmMesh::GetOppositeVertex(int a_iT, unsigned int a_uVa, unsigned int a_uVb) const
{
    for (unsigned int v : m_vTriangles[a_iT].m_auVertices)
        if (v != a_uVa && v != a_uVb)
            return static_cast<int>(v);
    return -1;
}

int qCLmMesh::GetVertexIdx(int a_iT, unsigned int a_uVa) const
{
    for (int k = 0; k < 3; ++k)
        if (m_vTriangles[a_iT].m_auVertices[k] == a_uVa)
            return k;
    return -1;
}

// Appends to a_rviOut without clearing it and skips what is already there, so several calls can
// collect one list without duplicates.
void qCLmMesh::GetNeighbours(unsigned int a_uV, qCTVector<int>& a_rviOut) const
{
    for (int t : m_vVertices[a_uV].m_viTriangles)
        for (unsigned int v : m_vTriangles[t].m_auVertices)
            if (v != a_uV && !qLmMeshLocal::Contains(a_rviOut, static_cast<int>(v)))
                a_rviOut.AddParam(static_cast<int>(v));
}

// Finds triangles that share at least a vertex, a_iT itself included; GetAdjacentTriangles needs a
// whole shared edge and leaves a_iT out.
void qCLmMesh::GetNeighboursTriangles(int a_iT, qCTVector<int>& a_rviOut) const
{
    for (unsigned int v : m_vTriangles[a_iT].m_auVertices)
        for (int t : m_vVertices[v].m_viTriangles)
            if (!qLmMeshLocal::Contains(a_rviOut, t))
                a_rviOut.AddParam(t);
}

// Entries are not checked for duplicates: a triangle that shares two edges with a_iT is added
// twice.
void qCLmMesh::GetAdjacentTriangles(int a_iT, qCTVector<int>& a_rviOut) const
{
    qCLmTriangle const& ro = m_vTriangles[a_iT];
    for (unsigned int j = 0; j < 3; ++j)
    {
        int const t = GetOppositeTriangle(a_iT, ro.m_auVertices[j], ro.m_auVertices[(j + 1) % 3]);
        if (t >= 0)
            a_rviOut.AddParam(t);
    }
}

// Only the vertices' lists are changed. The triangle keeps its own vertices, corners and chart,
// and m_bRemoved is left to the caller.
void qCLmMesh::RemoveTriangleRefs(int a_iT)
{
    for (unsigned int v : m_vTriangles[a_iT].m_auVertices)
        m_vVertices[v].m_viTriangles.FindAndRemove(a_iT);
}

// Half the length of the cross product of two edges: legs of 2 and 2 at a right angle give 2. It
// reads vertex positions, whereas ComputeNormal reads corner positions.
float qCLmMesh::GetTriangleArea(int a_iT) const
{
    qCLmTriangle const& ro = m_vTriangles[a_iT];
    qCVec3 const& p0 = VertexPosition(ro.m_auVertices[0]);
    return 0.5f * (VertexPosition(ro.m_auVertices[1]) - p0).Cross(VertexPosition(ro.m_auVertices[2]) - p0).GetNorm();
}

float qCLmMesh::GetChartArea(qCLmChart const& a_roChart) const
{
    float f = 0.0f;
    for (int t : a_roChart.m_viTriangles)
        f += GetTriangleArea(t);
    return f;
}

// Counts only the edges in the boundary list, so edges that a merge has made interior no longer
// add to it.
float qCLmMesh::GetChartPerimeter(qCLmChart const& a_roChart) const
{
    float f = 0.0f;
    for (qCLmChartEdge const& e : a_roChart.m_vBoundaryEdges)
        f += (VertexPosition(e.m_uB) - VertexPosition(e.m_uA)).GetNorm();
    return f;
}

// ---------------------------------------------------------------- regions

void qCLmMesh::FloodFill()
{
    unsigned int const uCount = m_vTriangles.GetLength();
    qCTVector<bool> vbVisited;
    vbVisited.SetLength(uCount, true);
    qCTVector<int> viStack;
    int iRegion = 0;
    // The seed only moves forward and a visited mark is never taken back, so finding all the seeds
    // costs one pass over the triangles.
    unsigned int uSeed = 0;
    for (;;)
    {
        while (uSeed < uCount && vbVisited[uSeed])
            ++uSeed;
        if (uSeed >= uCount)
            break;
        // ComputeCharts later replaces the colour of each live triangle, but the draw still
        // advances rand() and so affects the chart colours.
        qCColor const oColor = qLmMeshLocal::RandomColor();
        viStack.AddParam(static_cast<int>(uSeed));
        while (viStack.GetLength())
        {
            int const t = viStack[viStack.GetLength() - 1];
            viStack.Remove(viStack.GetLength() - 1);
            // A triangle pushed twice is filled once: the second pass would find nothing new.
            if (vbVisited[t])
                continue;
            vbVisited[t] = true;
            qCLmTriangle& ro = m_vTriangles[t];
            // Refused triangles get here only as seeds. Each still uses up a colour and a region
            // number, so region numbers can have gaps.
            if (ro.m_bRemoved)
                continue;
            ro.m_oDebugColor = oColor;
            ro.m_iFloodRegion = iRegion;
            int const iAxis = qGetAxe(ro.m_v3Normal);
            for (unsigned int j = 0; j < 3; ++j)
            {
                unsigned int const va = ro.m_auVertices[j], vb = ro.m_auVertices[(j + 1) % 3];
                int const n = GetOppositeTriangle(t, va, vb);
                if (n < 0 || vbVisited[n])
                    continue;
                qCLmTriangle const& roN = m_vTriangles[n];
                // The fill compares the dominant axis, not the angle between normals, so a gently
                // curved surface can form one region. As each step demands equality, a whole
                // region shares axis, material and sub-mesh key, which later makes every chart
                // belong to a single sub-mesh.
                if (qGetAxe(roN.m_v3Normal) != iAxis || roN.m_pMaterial != ro.m_pMaterial ||
                    roN.m_uSubMeshKey != ro.m_uSubMeshKey || GetOppositeVertex(n, va, vb) < 0)
                    continue;
                viStack.AddParam(n);
            }
        }
        ++iRegion;
    }
}

// ---------------------------------------------------------------- charts

void qCLmMesh::ComputeCharts()
{
    m_vCharts.Clear();
    for (unsigned int i = 0; i < m_vTriangles.GetLength(); ++i)
    {
        qCLmTriangle& roT = m_vTriangles[i];
        if (roT.m_bRemoved)
            continue;
        // Charts precede any collapse, so this is i whenever no triangle was refused.
        int const iChart = static_cast<int>(m_vCharts.GetLength());
        qCLmChart& ro = m_vCharts.Add();
        ro.m_oDebugColor = qLmMeshLocal::RandomColor();
        ro.m_viTriangles.AddParam(static_cast<int>(i));
        for (unsigned int j = 0; j < 3; ++j)
        {
            // The edges follow the triangle's winding. All three start as boundary, and merging
            // removes those that come to lie between two parts of one chart.
            qCLmChartEdge& e = ro.m_vBoundaryEdges.Add();
            e.m_uA = roT.m_auVertices[j];
            e.m_uB = roT.m_auVertices[(j + 1) % 3];
        }
        ro.m_fBestMergeCost = qLmMeshLocal::c_fNoMerge;
        ro.m_iBestMergePartner = -1;
        ro.m_iFloodRegion = roT.m_iFloodRegion;
        // With one triangle the mean and both extreme normals coincide; _ComputeNormalsMerge
        // spreads them as the chart grows.
        ro.m_v3MeanNormal = ro.m_v3NormalB = ro.m_v3NormalC = roT.m_v3Normal;
        ro.m_iAxis = qGetAxe(roT.m_v3Normal);
        ro.m_fArea = GetTriangleArea(static_cast<int>(i));
        ro.m_fPerimeter = GetChartPerimeter(ro);
        roT.m_iChart = iChart;
        roT.m_oDebugColor = ro.m_oDebugColor;
    }
    // Costs have to wait until every triangle has its chart index, because a neighbour is found
    // through m_iChart.
    ComputeChartsCosts();
}

void qCLmMesh::ComputeChartsCosts()
{
    for (unsigned int c = 0; c < m_vCharts.GetLength(); ++c)
        ComputeChartCost(static_cast<int>(c));
}

// Returns the chart across an edge of a_iChart, or -1 if the edge is open, does not touch
// a_iChart, or has a_iChart on both sides. On success *a_piT0 is the triangle inside a_iChart and
// *a_piT1 the one across; the swap below ensures this, and GetAdjacentCharts reads the region from
// t1.
int qCLmMesh::GetOppositeChart(int a_iChart, unsigned int a_uVa, unsigned int a_uVb, int* a_piT0, int* a_piT1) const
{
    GetTriangles(a_uVa, a_uVb, a_piT0, a_piT1);
    if (*a_piT0 < 0 || *a_piT1 < 0)
        return -1;
    if (m_vTriangles[*a_piT0].m_iChart != a_iChart)
    {
        if (m_vTriangles[*a_piT1].m_iChart != a_iChart)
            return -1;
        int const t = *a_piT0;
        *a_piT0 = *a_piT1;
        *a_piT1 = t;
    }
    if (static_cast<unsigned int>(*a_piT1) < m_vTriangles.GetLength() && m_vTriangles[*a_piT1].m_iChart != a_iChart)
        return m_vTriangles[*a_piT1].m_iChart;
    return -1;
}

void qCLmMesh::GetAdjacentCharts(int a_iChart, qCTVector<int>& a_rviOut) const
{
    qCLmChart const& ro = m_vCharts[a_iChart];
    qCTVector<int> viRejected;
    for (qCLmChartEdge const& e : ro.m_vBoundaryEdges)
    {
        int t0, t1;
        int const a = GetOppositeChart(a_iChart, e.m_uA, e.m_uB, &t0, &t1);
        if (a < 0)
            continue;
        // Regions confine merging.
        if (m_vTriangles[t1].m_iFloodRegion == ro.m_iFloodRegion)
        {
            // Two charts can share several edges, and MergeCharts passes one list to two calls, so
            // each neighbour is added just once.
            if (!qLmMeshLocal::Contains(a_rviOut, a) && !qLmMeshLocal::Contains(viRejected, a))
                a_rviOut.AddParam(a);
        }
        else
            viRejected.AddParam(a);
    }
}

// Matches the edge in either direction, because two triangles with the same winding run along
// their shared edge in opposite directions.
int qCLmMesh::GetIndexEdgeInChart(qCLmChart const& a_roChart, unsigned int a_uVa, unsigned int a_uVb) const
{
    for (unsigned int i = 0; i < a_roChart.m_vBoundaryEdges.GetLength(); ++i)
    {
        qCLmChartEdge const& e = a_roChart.m_vBoundaryEdges[i];
        if ((e.m_uA == a_uVa && e.m_uB == a_uVb) || (e.m_uA == a_uVb && e.m_uB == a_uVa))
            return static_cast<int>(i);
    }
    return -1;
}

// A merge leaves m_iAxis alone, so this compares the axes of the triangles the two charts started
// from.
bool qCLmMesh::CanMergeChart(int a_iA, int a_iB) const
{
    return m_vCharts[a_iA].m_iAxis == m_vCharts[a_iB].m_iAxis;
}

// Lower is better, and a negative cost means the merged outline is more compact than the less
// compact of the two charts. Nothing is changed here, so a pair can be tried freely.
float qCLmMesh::GetMergeChartCost(int a_iA, int a_iB) const
{
    if (!CanMergeChart(a_iA, a_iB))
        return qLmMeshLocal::c_fNoMerge;
    qCLmChart const& a = m_vCharts[a_iA];
    qCLmChart const& b = m_vCharts[a_iB];
    float const fArea = a.m_fArea + b.m_fArea;
    float fPerimeter = a.m_fPerimeter + b.m_fPerimeter;
    int t0, t1;
    // A shared edge is in both boundary lists and so twice in the summed perimeter; this loop
    // takes out one copy and the next loop the other.
    for (qCLmChartEdge const& e : a.m_vBoundaryEdges)
        if (GetOppositeChart(a_iA, e.m_uA, e.m_uB, &t0, &t1) == a_iB)
            fPerimeter -= (VertexPosition(e.m_uB) - VertexPosition(e.m_uA)).GetNorm();
    for (qCLmChartEdge const& e : b.m_vBoundaryEdges)
        if (GetOppositeChart(a_iB, e.m_uA, e.m_uB, &t0, &t1) == a_iA)
            fPerimeter -= (VertexPosition(e.m_uB) - VertexPosition(e.m_uA)).GetNorm();
    if (fArea > qLmMeshLocal::c_fMaxMergedArea)
        return qLmMeshLocal::c_fNoMerge;
    // Take two right triangles with legs of 1 that form a square. Each has perimeter 3.414 and
    // area 0.5, which gives 1.855; the square has perimeter 4 and area 1, which gives 1.273. With
    // parallel normals the cost is (1.273 - 1.855) / 1.273, about -0.457.
    float const fCa = a.m_fPerimeter * a.m_fPerimeter / (qLmMeshLocal::c_fFourPi * a.m_fArea);
    float const fCb = b.m_fPerimeter * b.m_fPerimeter / (qLmMeshLocal::c_fFourPi * b.m_fArea);
    float const fCab = fPerimeter * fPerimeter / (qLmMeshLocal::c_fFourPi * fArea);
    // Zero for parallel mean normals and 0.5 at 60 degrees. It is squared and multiplied by the
    // merged area, so the same bend costs more on large charts: at 60 degrees an area of 4 adds 1.
    float const fBend = 1.0f - a.m_v3MeanNormal.Dot(b.m_v3MeanNormal);
    return fArea * fBend * fBend + (fCab - (fCa > fCb ? fCa : fCb)) / fCab;
}

// Refreshes only this chart's own choice. An emptied chart ends with no partner, which keeps
// GetBestChartToMerge from picking it again.
void qCLmMesh::ComputeChartCost(int a_iChart)
{
    qCLmChart& ro = m_vCharts[a_iChart];
    ro.m_fBestMergeCost = qLmMeshLocal::c_fNoMerge;
    ro.m_iBestMergePartner = -1;
    if (!ro.m_viTriangles.GetLength())
        return;
    qCTVector<int> viAdjacent;
    GetAdjacentCharts(a_iChart, viAdjacent);
    for (int a : viAdjacent)
    {
        float const f = GetMergeChartCost(a_iChart, a);
        // The strict comparison keeps the first of several equal neighbours, so the result follows
        // the order of the boundary edges.
        if (f < ro.m_fBestMergeCost)
        {
            ro.m_fBestMergeCost = f;
            ro.m_iBestMergePartner = a;
        }
    }
}

// Cost only sets the order of merges, it does not stop them: a pair with a positive cost is still
// merged in its turn. What keeps charts apart is the region, the axis and the area limit. Equal
// costs go to the lowest chart index.
int qCLmMesh::GetBestChartToMerge()
{
    int iBest = -1;
    float fBest = qLmMeshLocal::c_fNoMerge;
    for (unsigned int c = 0; c < m_vCharts.GetLength(); ++c)
    {
        qCLmChart const& ro = m_vCharts[c];
        if (ro.m_iBestMergePartner >= 0 && ro.m_fBestMergeCost < fBest)
        {
            fBest = ro.m_fBestMergeCost;
            iBest = static_cast<int>(c);
        }
    }
    if (iBest < 0)
        ComputeChartsCosts();
    return iBest;
}

// Chart a takes over b's triangles and keeps its index and colour. Chart b stays in m_vCharts as
// an empty entry, so no other chart index shifts; elsewhere a chart counts as gone when it has no
// triangles.
void qCLmMesh::_MergeChart(int a_iA, int a_iB)
{
    qCLmChart& a = m_vCharts[a_iA];
    qCLmChart& b = m_vCharts[a_iB];
    // Which edges are shared is read before any triangle changes chart.
    qCTVector<qCLmChartEdge> vEdges;
    float fPerimeter = a.m_fPerimeter + b.m_fPerimeter;
    int t0, t1;
    for (qCLmChartEdge const& e : a.m_vBoundaryEdges)
    {
        if (GetOppositeChart(a_iA, e.m_uA, e.m_uB, &t0, &t1) == a_iB)
            fPerimeter -= (VertexPosition(e.m_uB) - VertexPosition(e.m_uA)).GetNorm();
        else
            vEdges.AddParam(e);
    }
    for (qCLmChartEdge const& e : b.m_vBoundaryEdges)
    {
        if (GetOppositeChart(a_iB, e.m_uA, e.m_uB, &t0, &t1) == a_iA)
            fPerimeter -= (VertexPosition(e.m_uB) - VertexPosition(e.m_uA)).GetNorm();
        else
            vEdges.AddParam(e);
    }
    a.m_fArea += b.m_fArea;
    a.m_fPerimeter = fPerimeter;
    for (int t : b.m_viTriangles)
        a.m_viTriangles.AddParam(t);
    a.m_vBoundaryEdges = vEdges;
    for (int t : a.m_viTriangles)
    {
        m_vTriangles[t].m_iChart = a_iA;
        m_vTriangles[t].m_oDebugColor = a.m_oDebugColor;
    }
    // Only the lists are emptied. The area and normals of b stay, because _ComputeNormalsMerge
    // reads them after this call.
    b.m_viTriangles.Clear();
    b.m_vBoundaryEdges.Clear();
}

void qCLmMesh::_ComputeNormalsMerge(int a_iA, int a_iB)
{
    qCLmChart& a = m_vCharts[a_iA];
    qCLmChart const& b = m_vCharts[a_iB];
    a.m_v3MeanNormal = qLmMeshLocal::Normalized(a.m_v3MeanNormal * a.m_fArea + b.m_v3MeanNormal * b.m_fArea);
    // These are copies, since a's two extreme normals are overwritten below while b's may still be
    // the ones chosen.
    qCVec3 const av[4] = {a.m_v3NormalB, a.m_v3NormalC, b.m_v3NormalB, b.m_v3NormalC};
    unsigned int uMin = 0, uMax = 0;
    float fMin = a.m_v3MeanNormal.Dot(av[0]), fMax = fMin;
    for (unsigned int i = 1; i < 4; ++i)
    {
        float const f = a.m_v3MeanNormal.Dot(av[i]);
        if (f < fMin)
            fMin = f, uMin = i;
        if (f > fMax)
            fMax = f, uMax = i;
    }
    // NormalB becomes the candidate that leans furthest from the new mean and NormalC the one
    // closest to it. Only the four stored extremes are compared, not the normals of all the
    // triangles.
    a.m_v3NormalB = av[uMin];
    a.m_v3NormalC = av[uMax];
}

void qCLmMesh::MergeCharts()
{
    qCTVector<int> viTouched;
    for (int a = GetBestChartToMerge(); a >= 0; a = GetBestChartToMerge())
    {
        int const b = m_vCharts[a].m_iBestMergePartner;
        // The neighbours must be collected before the merge, which clears b's edges. They include
        // every chart that could have b as its best partner, so recomputing them leaves no choice
        // pointing at the emptied chart. Each round empties one chart, so the loop ends.
        viTouched.Clear();
        GetAdjacentCharts(a, viTouched);
        GetAdjacentCharts(b, viTouched);
        _MergeChart(a, b);
        _ComputeNormalsMerge(a, b);
        // The list holds a and b themselves: b, now empty, drops out.
        for (int c : viTouched)
            ComputeChartCost(c);
    }
    // Corners are split only once the charts are final, because the copies depend on which
    // triangles ended up together.
    _ComputeChartsCorners();
    ComputeAllEdgeCollapseCosts();
}

// Gives every chart its own corners: triangles of one chart go on sharing a corner, while a corner
// used by two charts is copied for each. Lightmap coordinates are stored per corner and each chart
// has its own place in the map, so a shared corner could not serve both. The copies keep their
// m_uVertex, so vertices stay shared.
void qCLmMesh::_ComputeChartsCorners()
{
    qCTVector<qCLmCorner> vNew;
    qCTVector<int> viVertices, viOld, viCopy;
    for (unsigned int c = 0; c < m_vCharts.GetLength(); ++c)
    {
        qCLmChart const& ro = m_vCharts[c];
        // A chart with triangles always needs its corners, boundary edges or not
        // (a closed chart has none): skipping it would leave stale indices.
        if (!ro.m_viTriangles.GetLength())
            continue;
        viVertices.Clear();
        for (int t : ro.m_viTriangles)
            for (unsigned int v : m_vTriangles[t].m_auVertices)
                if (!qLmMeshLocal::Contains(viVertices, static_cast<int>(v)))
                    viVertices.AddParam(static_cast<int>(v));
        // viOld[u] is an old corner index and viCopy[u] its place in vNew. Clearing both for each
        // chart is what makes the next chart get fresh copies.
        viOld.Clear();
        viCopy.Clear();
        for (int v : viVertices)
        {
            for (int t : m_vVertices[v].m_viTriangles)
            {
                qCLmTriangle& roT = m_vTriangles[t];
                if (roT.m_iChart != static_cast<int>(c))
                    continue;
                int const k = GetVertexIdx(t, static_cast<unsigned int>(v));
                // Each slot must be visited just once. After the assignment below it holds an
                // index into vNew, which would pick the wrong corner if looked up in m_vCorners
                // again. This holds because viVertices has no duplicates and a triangle is in one
                // chart.
                int const iOld = static_cast<int>(roT.m_auCorners[k]);
                unsigned int u = 0;
                while (u < viOld.GetLength() && viOld[u] != iOld)
                    ++u;
                if (u == viOld.GetLength())
                {
                    viOld.AddParam(iOld);
                    viCopy.AddParam(static_cast<int>(vNew.GetLength()));
                    vNew.AddParam(m_vCorners[iOld]);
                }
                roT.m_auCorners[k] = static_cast<unsigned int>(viCopy[u]);
            }
        }
    }
    // Removed triangles keep corners of their own so that no index dangles.
    for (qCLmTriangle& roT : m_vTriangles)
    {
        if (!roT.m_bRemoved)
            continue;
        for (unsigned int& ru : roT.m_auCorners)
        {
            unsigned int const uOld = ru;
            ru = vNew.GetLength();
            vNew.AddParam(m_vCorners[uOld]);
        }
    }
    // Until here the old corners are still the source of the copies. Corners that no triangle used
    // are dropped by the swap.
    m_vCorners = vNew;
}

// ---------------------------------------------------------------- sub-meshes

void qCLmMesh::CreateMesh()
{
    // ComputeLODS: one LOD of every live triangle.
    m_uLodCount = 1;
    qCTVector<qCLmTriangleInfo>* pvLods = new qCTVector<qCLmTriangleInfo>[m_uLodCount];
    for (qCLmTriangle const& ro : m_vTriangles)
    {
        if (ro.m_bRemoved)
            continue;
        qCLmTriangleInfo& roInfo = pvLods[0].Add();
        for (unsigned int k = 0; k < 3; ++k)
            roInfo.m_auCorners[k] = ro.m_auCorners[k];
        roInfo.m_pMaterial = ro.m_pMaterial;
        roInfo.m_uSubMeshKey = ro.m_uSubMeshKey;
    }
    // Keys are found through this list, so they need not come 0, 1, 2... in order.
    auto const fnFind = [this](uint32_t a_uKey) -> qCLmSubMesh*
    {
        qCLmSubMesh* pFound = nullptr;
        for (qCLmSubMesh* p : m_vpSubMeshes)
            if (p->m_uSubMeshKey == a_uKey)
                pFound = p;   // the last match, as several could
        return pFound;
    };
    for (unsigned int i = 0; i < m_vTriangles.GetLength(); ++i)
    {
        qCLmTriangle const& ro = m_vTriangles[i];
        if (ro.m_bRemoved)
            continue;
        qCLmSubMesh* p = fnFind(ro.m_uSubMeshKey);
        if (!p)
        {
            p = new qCLmSubMesh(m_uLodCount);
            // The first live triangle with a key sets the sub-mesh's material, and sub-meshes are
            // stored in the order in which their keys first appear.
            p->m_pMaterial = ro.m_pMaterial;
            p->m_uSubMeshKey = ro.m_uSubMeshKey;
            m_vpSubMeshes.AddParam(p);
        }
        if (!qLmMeshLocal::Contains(p->m_viCharts, ro.m_iChart))
            p->m_viCharts.AddParam(ro.m_iChart);
        // These are indices into m_vTriangles, where refused triangles also hold slots, so they
        // can have gaps and do not match positions in the LOD list.
        p->m_viTriangles.AddParam(static_cast<int>(i));
    }
    for (unsigned int l = 0; l < m_uLodCount; ++l)
        for (qCLmTriangleInfo const& ro : pvLods[l])
            if (qCLmSubMesh* p = fnFind(ro.m_uSubMeshKey))
                p->m_pvLods[l].AddParam(ro);
    // Runs last, when the chart and triangle lists of the sub-meshes are complete. m_pLumelMap can
    // still be null afterwards, for instance with a lumel size of 0, so users of the map have to
    // check it.
    for (qCLmSubMesh* p : m_vpSubMeshes)
        if (p->m_viTriangles.GetLength())
            ComputeLumelMap(p);
    delete[] pvLods;
}

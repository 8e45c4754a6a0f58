// The lightmap baker's first stage: a static mesh given as corners and
// triangles is split into charts that each flatten along one axis, every chart
// gets its own corners, and the triangles are grouped into sub-meshes whose
// lumel maps qLmLumelMap.cpp packs. Also keeps a vertex-collapse simplifier
// that records edge collapses without applying them. Tool-side only: nothing
// in the running game calls it; single-threaded; rand() feeds debug colours.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"

#include <cstdint>

class qCLmMaterial;   // the caller's type, compared by pointer only
class qCLmLumelMap;

// Component 0, 1 or 2 of a position.
inline float qLmComponent(qCVec3 const& a_v, unsigned int a_uAxis)
{
    return a_uAxis == 0 ? a_v.m_fX : (a_uAxis == 1 ? a_v.m_fY : a_v.m_fZ);
}

// Axis code of a normal: 0 for either X direction, ±1 for ±Y, ±2 for ±Z.
int qGetAxe(qCVec3 const& a_vNormal);

// The projection plane of axis code c: u is component (|c| + 1) mod 3, v is (|c| + 2) mod 3.
inline qCVec2 qLmProject(qCVec3 const& a_v, int a_iAxisCode)
{
    unsigned int const k = static_cast<unsigned int>(a_iAxisCode < 0 ? -a_iAxisCode : a_iAxisCode);
    return {qLmComponent(a_v, (k + 1) % 3), qLmComponent(a_v, (k + 2) % 3)};
}

class qCLmCorner
{
public:
    qCVec3 m_v3Position;
    qCVec3 m_v3Normal;
    qCVec2 m_v2LightmapUv;                 // written by the baker
    // Caller data, copied with the corner and never read here.
    float m_afUser[3] = {};
    uint32_t m_auUser[3] = {};
    qCTVector<qCVec2> m_vv2Uvs;
    qCTVector<int> m_viUser;
    qCTVector<float> m_vfUser;
    unsigned int m_uVertex = 0;            // the vertex this corner belongs to
};

class qCLmVertex
{
public:
    qCVec3 m_v3Position;
    qCTVector<int> m_viTriangles;          // in insertion order
    float m_fCollapseCost = 0.0f;
    int m_iCollapseTarget = -1;
    bool m_bRemoved = false;
};

class qCLmTriangle
{
public:
    unsigned int m_auVertices[3] = {};
    unsigned int m_auCorners[3] = {};
    qCVec3 m_v3Normal;
    int m_iChart = -1;
    qCColor m_oDebugColor;                 // white
    int m_iFloodRegion = -1;
    qCLmMaterial* m_pMaterial = nullptr;
    uint32_t m_uSubMeshKey = 0;
    bool m_bRemoved = false;
};

class qCLmChartEdge
{
public:
    unsigned int m_uA = 0, m_uB = 0;       // vertex indices
};

class qCLmChart
{
public:
    qCColor m_oDebugColor;
    qCTVector<int> m_viTriangles;
    qCTVector<qCLmChartEdge> m_vBoundaryEdges;
    float m_fArea = 0.0f, m_fPerimeter = 0.0f;
    float m_fBestMergeCost = 1e8f;
    int m_iBestMergePartner = -1;
    int m_iFloodRegion = 0;
    qCVec3 m_v3MeanNormal, m_v3NormalB, m_v3NormalC;
    int m_iAxis = 0;
    // World units of the projection plane, then the lumel position in the map.
    float m_fMinU = 0.0f, m_fMinV = 0.0f, m_fMaxU = 0.0f, m_fMaxV = 0.0f;
    int m_iOriginX = 0, m_iOriginY = 0;
};

class qCLmEdgeCollapse
{
public:
    qCTVector<int> m_viChangedTriangles;
    qCTVector<int> m_viOldCorners;         // each changed triangle's corner at the removed vertex
    qCTVector<int> m_viNewCorners;
    int m_iRemovedTriangle0 = -1, m_iRemovedTriangle1 = -1;
};

class qCLmTriangleInfo
{
public:
    unsigned int m_auCorners[3] = {};
    qCLmMaterial* m_pMaterial = nullptr;
    uint32_t m_uSubMeshKey = 0;
};

class qCLmSubMesh
{
public:
    explicit qCLmSubMesh(unsigned int a_uLodCount);
    ~qCLmSubMesh();                        // the lumel map is not ours
    qCLmSubMesh(qCLmSubMesh const&) = delete;
    qCLmSubMesh& operator=(qCLmSubMesh const&) = delete;

    qCTVector<int> m_viCharts;
    qCTVector<int> m_viTriangles;
    qCTVector<qCLmTriangleInfo>* m_pvLods = nullptr;   // one list per LOD
    unsigned int m_uLodCount = 0;
    qCLmLumelMap* m_pLumelMap = nullptr;
    qCLmMaterial* m_pMaterial = nullptr;
    uint32_t m_uSubMeshKey = 0;
};

class qCLmMesh
{
public:
    qCLmMesh() = default;
    ~qCLmMesh();
    qCLmMesh(qCLmMesh const&) = delete;
    qCLmMesh& operator=(qCLmMesh const&) = delete;

    // Appends the corner and a new vertex at its position; corners are never welded.
    qCLmVertex& AddCorner(qCLmCorner const& a_roCorner);
    // False, nothing added, for a corner index at or past the corner count. A
    // triangle of zero area is added already removed so that indices stay
    // stable while no chart, lumel or LOD entry uses it.
    bool AddTriangle(unsigned int a_uA, unsigned int a_uB, unsigned int a_uC, qCLmMaterial* a_pMaterial);
    void Build();                          // FloodFill, ComputeCharts, MergeCharts, CreateMesh

    // Simplifier: CollapseEdge records the whole collapse list and leaves the
    // full mesh; Collapse and Split then step one record down or up.
    void CollapseEdge();
    bool Collapse();
    bool Split();

    // Stages of Build, open to callers.
    void FloodFill();
    void ComputeCharts();
    void MergeCharts();
    void CreateMesh();

    // Queries.
    void ComputeNormal(qCLmTriangle& a_roTriangle);
    void ComputeNormals();
    void GetTriangles(unsigned int a_uVa, unsigned int a_uVb, int* a_piT0, int* a_piT1) const;
    int GetOppositeTriangle(int a_iT, unsigned int a_uVa, unsigned int a_uVb) const;
    int GetOppositeVertex(int a_iT, unsigned int a_uVa, unsigned int a_uVb) const;
    int GetVertexIdx(int a_iT, unsigned int a_uVa) const;
    void GetNeighbours(unsigned int a_uV, qCTVector<int>& a_rviOut) const;
    void GetNeighboursTriangles(int a_iT, qCTVector<int>& a_rviOut) const;
    void GetAdjacentTriangles(int a_iT, qCTVector<int>& a_rviOut) const;
    void RemoveTriangleRefs(int a_iT);
    float GetTriangleArea(int a_iT) const;
    float GetChartArea(qCLmChart const& a_roChart) const;
    float GetChartPerimeter(qCLmChart const& a_roChart) const;
    int GetOppositeChart(int a_iChart, unsigned int a_uVa, unsigned int a_uVb, int* a_piT0, int* a_piT1) const;
    void GetAdjacentCharts(int a_iChart, qCTVector<int>& a_rviOut) const;
    int GetIndexEdgeInChart(qCLmChart const& a_roChart, unsigned int a_uVa, unsigned int a_uVb) const;
    bool CanMergeChart(int a_iA, int a_iB) const;
    qCVec3 const& VertexPosition(unsigned int a_uV) const { return m_vVertices[a_uV].m_v3Position; }
    void ComputeChartsCosts();
    float GetMergeChartCost(int a_iA, int a_iB) const;
    void ComputeChartCost(int a_iChart);
    int GetBestChartToMerge();

    // Simplifier steps.
    float ComputeEdgeCollapseCost(unsigned int a_uS, unsigned int a_uD) const;
    bool CanCollapse(unsigned int a_uS, unsigned int a_uD) const;
    int GetCornerForCollapse(int a_iT, unsigned int a_uS, unsigned int a_uD) const;
    void ComputeEdgeCostAtVertex(unsigned int a_uS);
    void ComputeAllEdgeCollapseCosts();
    int MinimumCostEdge() const;
    void EdgeCollapse(unsigned int a_uS, unsigned int a_uD);

    // Packing and rasterising (qLmLumelMap.cpp).
    void ComputeLumelMap(qCLmSubMesh* a_pSubMesh);
    void ComputeMinMax(qCLmChart& a_roChart) const;
    void ComputeLightmapUv(qCLmChart const& a_roChart);
    void ComputeLightmap(qCLmChart const& a_roChart, qCLmLumelMap& a_roMap) const;
    // Sort order of the packer: larger area first, then lower chart index.
    bool CompareChart(int a_iA, int a_iB) const;

    qCTVector<qCLmTriangle> m_vTriangles;
    qCTVector<qCLmCorner> m_vCorners;
    qCTVector<qCLmVertex> m_vVertices;
    qCTVector<qCLmChart> m_vCharts;
    qCTVector<qCLmEdgeCollapse> m_vCollapses;  // newest first
    qCTVector<qCLmSubMesh*> m_vpSubMeshes;     // owned
    int m_iCollapseCursor = 0;                 // records applied by Collapse
    float m_fLumelSize = 0.1f;                 // world units per lumel
    unsigned int m_uLodCount = 0;

private:
    void _MergeChart(int a_iA, int a_iB);
    void _ComputeNormalsMerge(int a_iA, int a_iB);
    void _ComputeChartsCorners();
    void _ApplyCollapse(qCLmEdgeCollapse const& a_roRecord, bool a_bForward);
};

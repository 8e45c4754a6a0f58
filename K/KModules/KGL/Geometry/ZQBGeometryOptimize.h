// The geometry optimiser's welding core: vertices whose positions (every key
// frame), normals, texture coordinates, colours, material and skin weights
// agree within tolerances are merged, in windows swept along x, then y, then
// z. It reads a geometry only through IGeoToOptim, so it knows nothing of the
// scene library; CGeoToOptimLW adapts a scene-library geometry and
// ZQBGeometryOptimizeLW rewrites one. Nothing in the game calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Per-vertex arrays of a geometry; null for what it does not have.
class IGeoToOptim
{
public:
    virtual ~IGeoToOptim() = default;
    virtual int GetNumVert() = 0;
    virtual int GetNumKeyFrames() = 0;                     // morph targets
    virtual float const* GetVxNormals(int a_iKeyFrame) = 0;  // three floats a vertex
    virtual float const* GetVxPositions(int a_iKeyFrame) = 0;
    virtual float const* GetVxUVs(int a_iSet) = 0;         // two floats a vertex
    virtual uint8_t const* GetVxColors(int a_iSet) = 0;    // four bytes a vertex
    virtual float const* GetVxWeights() = 0;               // four floats a vertex
    virtual uint8_t const* GetVxBonesIds() = 0;            // four bytes a vertex
    virtual int const* GetVxMaterialIds() = 0;
    virtual int GetMaterialCount() = 0;
};

struct CGeometryOptimOption
{
    bool m_bCompareNormals = true;
    bool m_bCompareSkinWeights = true;
    float m_fMinBoneWeight = 0.0f;  // above 0: lighter influences are pruned first
    float m_fPositionTolerance = 0.001f;
    float m_fNormalTolerance = 0.001f;
    float m_fWeightTolerance = 0.001f;
    bool m_bRewriteGeometry = true;
};

struct SOptimVertexInfo
{
    int m_iNewIndex = -1;
    std::vector<float const*> m_apPositions;  // per key frame
    std::vector<float const*> m_apNormals;    // per key frame, null entries without normals
    uint8_t const* m_pColor = nullptr;        // the shared zero colour without colours
    float const* m_pUV = nullptr;             // the shared zero coordinate without coordinates
    int const* m_pMaterialId = nullptr;
    float const* m_pWeights = nullptr;
    uint8_t const* m_pBonesIds = nullptr;
    SOptimVertexInfo* m_pMergeLink = nullptr;  // the vertex it was merged into
    SOptimVertexInfo* m_pMergeTail = nullptr;  // on an unmerged vertex: the last merged into it
    bool m_bHasNormals = false;
    bool m_bHasUV = false;

    SOptimVertexInfo const* Root() const;  // the unmerged vertex at the head of its chain
};

struct SOptimUniqueVertices
{
    int m_iCount = 0;
    int m_iKeyFrames = 0;
    std::vector<std::vector<float>> m_Positions;  // per key frame, three floats a vertex
    std::vector<std::vector<float>> m_Normals;    // per key frame; empty without normals
    std::vector<uint8_t> m_Colors;
    std::vector<float> m_UVs;
    std::vector<float> m_Weights;  // empty without skin
    std::vector<uint8_t> m_BonesIds;
};

class CGeometryOptimResultInfo
{
public:
    virtual ~CGeometryOptimResultInfo() = default;

    void Clear();  // frees everything it owns
    void SetUniqueVertices(std::unique_ptr<SOptimUniqueVertices> a_pUnique);
    void SetVertexInfo(std::vector<SOptimVertexInfo> a_Infos);
    void SetAllocBonesWeights(std::vector<float> a_Weights);
    void SetAllocBonesIds(std::vector<uint8_t> a_Ids);

    int m_iVertexCount = 0;
    // Statistics: vertices by influence count (0 to 4), by pruned influences
    // (0 to 3), and the sum of the weights pruned.
    int m_aiInfluences[5] = {};
    int m_aiPruned[4] = {};
    float m_fPrunedWeights = 0.0f;
    std::vector<SOptimVertexInfo> m_VertexInfos;
    std::unique_ptr<SOptimUniqueVertices> m_pUniqueVertices;
    int m_iUniqueCount = 0;
    std::vector<float> m_AllocBonesWeights;  // the pruned copies
    std::vector<uint8_t> m_AllocBonesIds;
};

CGeometryOptimResultInfo* CreateCGeometryOptimResultInfo();  // empty; the caller deletes it

// Vertex infos, the weld, new indices and the unique vertices; false (the
// result cleared) when the geometry has no positions.
bool PreCalcOptimization(IGeoToOptim* a_pGeometry, CGeometryOptimResultInfo& a_rResult,
                         CGeometryOptimOption& a_rOption);
bool OptimizeVertexInfoCreate(IGeoToOptim* a_pGeometry, CGeometryOptimResultInfo& a_rResult,
                              CGeometryOptimOption& a_rOption);
bool OptimizeVertexInfoCompare(SOptimVertexInfo const& a_A, SOptimVertexInfo const& a_B,
                               CGeometryOptimOption const& a_rOption);
// One vertex's four weights and bone indices; answers the influences left.
int PruneBonesWeights(float* a_pfWeights, uint8_t* a_pu8Ids, float a_fMinWeight, float& a_rfPruned, int& a_riPruned);
bool UniqueVerticesCreate(CGeometryOptimResultInfo& a_rResult);

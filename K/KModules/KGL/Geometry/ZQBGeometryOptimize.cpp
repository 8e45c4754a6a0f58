// The welding core: vertex infos (skin weights pruned first when asked), the
// sweep along x, y and z, the pairwise comparison, new indices and the
// unique vertices gathered.
#include "K/KModules/KGL/Geometry/ZQBGeometryOptimize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace geometryoptimize
{
// Sums from 0.99999 up count as whole, so rounding in stored weights does not make a full set look
// incomplete.
constexpr float c_fWholeWeight = 1.0f - 0.00001f;
// Used where the geometry has no colours or UVs, so m_pColor and m_pUV can be read without a null
// check. Zero colours compare equal and do not stop a weld.
constexpr uint8_t c_au8ZeroColor[4] = {0, 0, 0, 0};
constexpr float c_afZeroUV[2] = {0.0f, 0.0f};

// The tolerance holds per axis, limit included, and not for the distance: with 0.1, a difference
// of (0.1, 0.1, 0.1) passes although the points are about 0.17 apart.
bool Within(float const* a_pA, float const* a_pB, float a_fTolerance)
{
    return std::fabs(a_pA[0] - a_pB[0]) <= a_fTolerance && std::fabs(a_pA[1] - a_pB[1]) <= a_fTolerance &&
           std::fabs(a_pA[2] - a_pB[2]) <= a_fTolerance;
}

// Bone slot p of a against slot q of b: the same bone with weights further
// apart than the tolerance rejects the match.
bool SlotsDisagree(SOptimVertexInfo const& a, SOptimVertexInfo const& b, int p, int q, float a_fTolerance)
{
    return a.m_pBonesIds[p] == b.m_pBonesIds[q] && std::fabs(a.m_pWeights[p] - b.m_pWeights[q]) > a_fTolerance;
}

// Slots are compared in stages, and the running sum of the weights decides how many matter: while
// either vertex's sum is below 1, a further slot is in use. With first weights of 1 on both sides,
// slot 0 settles it.
bool WeightsAgree(SOptimVertexInfo const& a, SOptimVertexInfo const& b, float t)
{
    float const* wa = a.m_pWeights;
    float const* wb = b.m_pWeights;
    if (SlotsDisagree(a, b, 0, 0, t))
    {
        return false;
    }
    if (!(wa[0] < 1.0f || wb[0] < 1.0f))
    {
        return true;
    }
    if (SlotsDisagree(a, b, 1, 1, t))
    {
        return false;
    }
    if (!(wa[0] + wa[1] < 1.0f || wb[0] + wb[1] < 1.0f))
    {
        return !SlotsDisagree(a, b, 0, 1, t);
    }
    if (SlotsDisagree(a, b, 2, 2, t))
    {
        return false;
    }
    if (wa[0] + wa[1] + wa[2] < 1.0f || wb[0] + wb[1] + wb[2] < 1.0f)
    {
        int const aiPairs[6][2] = {{3, 3}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
        return std::none_of(std::begin(aiPairs), std::end(aiPairs),
                            [&](int const* p) { return SlotsDisagree(a, b, p[0], p[1], t); });
    }
    return !SlotsDisagree(a, b, 0, 2, t) && !SlotsDisagree(a, b, 1, 2, t);
}

// Runs of a_Order (sorted by axis a_iAxis of key frame 0) whose coordinates
// stay within the tolerance of the run's first.
template <class TRun>
void SweepRuns(std::vector<SOptimVertexInfo*>& a_Order, size_t a_uBegin, size_t a_uEnd, int a_iAxis, float a_fTolerance,
               TRun a_Run)
{
    // Each sweep sorts its own range alone, so a nested sweep reorders inside a run without moving
    // anything across its borders.
    std::sort(a_Order.begin() + long(a_uBegin), a_Order.begin() + long(a_uEnd),
              [a_iAxis](SOptimVertexInfo const* a, SOptimVertexInfo const* b) {
                  return a->m_apPositions[0][a_iAxis] < b->m_apPositions[0][a_iAxis];
              });
    size_t uStart = a_uBegin;
    while (uStart < a_uEnd)
    {
        // The limit is measured from the run's first coordinate and does not move along. With
        // tolerance 0.1, the values 0, 0.08 and 0.16 give the runs {0, 0.08} and {0.16}.
        float const fLimit = a_Order[uStart]->m_apPositions[0][a_iAxis] + a_fTolerance;
        size_t uStop = uStart + 1;
        while (uStop < a_uEnd && a_Order[uStop]->m_apPositions[0][a_iAxis] <= fLimit)
        {
            ++uStop;
        }
        a_Run(uStart, uStop);
        uStart = uStop;
    }
}
}  // namespace geometryoptimize

using namespace geometryoptimize;

// Merged vertices form a chain: with 1, 2 and 3 welded to 0 in turn, 3 links to 2, 2 to 1 and 1 to
// 0. A vertex without a link is its own root. A cycle in the links would keep the loop from
// ending.
SOptimVertexInfo const* SOptimVertexInfo::Root() const
{
    SOptimVertexInfo const* p = this;
    while (p->m_pMergeLink)
    {
        p = p->m_pMergeLink;
    }
    return p;
}

// Vertex infos can point into the weight and id arrays held here, so they are dropped together.
// PreCalcOptimization also calls this on failure, to leave no half-filled result.
void CGeometryOptimResultInfo::Clear()
{
    m_iVertexCount = 0;
    std::fill(std::begin(m_aiInfluences), std::end(m_aiInfluences), 0);
    std::fill(std::begin(m_aiPruned), std::end(m_aiPruned), 0);
    m_fPrunedWeights = 0.0f;
    m_VertexInfos = {};
    m_pUniqueVertices.reset();
    m_iUniqueCount = 0;
    m_AllocBonesWeights = {};
    m_AllocBonesIds = {};
}

void CGeometryOptimResultInfo::SetUniqueVertices(std::unique_ptr<SOptimUniqueVertices> a_pUnique)
{
    m_pUniqueVertices = std::move(a_pUnique);
    m_iUniqueCount = m_pUniqueVertices ? m_pUniqueVertices->m_iCount : 0;
}

void CGeometryOptimResultInfo::SetVertexInfo(std::vector<SOptimVertexInfo> a_Infos)
{
    m_VertexInfos = std::move(a_Infos);
}

// To be called before the vertex infos are built: replacing the array later frees the storage
// their m_pWeights point into. The same holds for the ids.
void CGeometryOptimResultInfo::SetAllocBonesWeights(std::vector<float> a_Weights)
{
    m_AllocBonesWeights = std::move(a_Weights);
}

void CGeometryOptimResultInfo::SetAllocBonesIds(std::vector<uint8_t> a_Ids)
{
    m_AllocBonesIds = std::move(a_Ids);
}

CGeometryOptimResultInfo* CreateCGeometryOptimResultInfo()
{
    return new CGeometryOptimResultInfo;
}

// Weights below the minimum are dropped and their total is shared out; w[0] is kept whatever its
// size. With a minimum of 0.1, {0.6, 0.3, 0.06, 0.04} loses 0.1 in all and keeps two influences,
// so w[1] becomes 0.3 + 0.05 = 0.35 and w[0] 0.65. Returns the influences left, 1 to 4.
int PruneBonesWeights(float* w, uint8_t* a_pu8Ids, float a_fMinWeight, float& a_rfPruned, int& a_riPruned)
{
    a_riPruned = 0;
    a_rfPruned = 0.0f;
    if (w[0] >= c_fWholeWeight)
    {
        w[0] = 1.0f;
        w[1] = w[2] = w[3] = 0.0f;
        return 1;
    }
    bool abKept[4] = {true, false, false, false};
    float fSum = w[0];
    for (int k = 1; k < 4 && fSum < c_fWholeWeight; ++k)
    {
        // Added before it may be dropped, so the stop depends on the original sum. Slots after
        // that point are neither counted nor changed.
        fSum += w[k];
        if (w[k] < a_fMinWeight)
        {
            a_rfPruned += w[k];
            ++a_riPruned;
            w[k] = 0.0f;
            if (k == 3)
            {
                a_pu8Ids[3] = 0;
            }
        }
        else
        {
            abKept[k] = true;
        }
    }
    int const iLeft = int(std::count(std::begin(abKept), std::end(abKept), true));
    if (a_riPruned == 0)
    {
        return iLeft;
    }
    // Handed back evenly: each influence kept after the first takes its
    // share, the first takes what makes the sum 1.
    float fOthers = 0.0f;
    for (int k = 1; k < 4; ++k)
    {
        if (abKept[k])
        {
            w[k] += a_rfPruned / float(iLeft);
            fOthers += w[k];
        }
    }
    w[0] = iLeft == 1 ? 1.0f : 1.0f - fOthers;
    return iLeft;
}

bool OptimizeVertexInfoCreate(IGeoToOptim* a_pGeometry, CGeometryOptimResultInfo& a_rResult,
                              CGeometryOptimOption& a_rOption)
{
    int const iVertices = a_pGeometry->GetNumVert();
    int const iKeyFrames = a_pGeometry->GetNumKeyFrames();
    // Zero vertices are accepted and give an empty result. A key frame is required because the
    // sweep reads frame 0.
    if (iVertices < 0 || iKeyFrames < 1)
    {
        return false;
    }
    std::vector<float const*> positions, normals;
    for (int k = 0; k < iKeyFrames; ++k)
    {
        positions.push_back(a_pGeometry->GetVxPositions(k));
        normals.push_back(a_pGeometry->GetVxNormals(k));
        if (!positions.back())
        {
            return false;
        }
    }
    float const* pWeights = a_pGeometry->GetVxWeights();
    uint8_t const* pIds = a_pGeometry->GetVxBonesIds();
    // Pruning works on copies, so the geometry's arrays stay untouched; the pointers are then
    // switched to the copies the result owns. The other pointers still lead into a_pGeometry's
    // arrays, which have to outlive the infos.
    if (pWeights && pIds && a_rOption.m_fMinBoneWeight > 0.0f)
    {
        std::vector<float> weights(pWeights, pWeights + size_t(iVertices) * 4);
        std::vector<uint8_t> ids(pIds, pIds + size_t(iVertices) * 4);
        for (int v = 0; v < iVertices; ++v)
        {
            float fPruned = 0.0f;
            int iPruned = 0;
            int const iLeft = PruneBonesWeights(&weights[size_t(v) * 4], &ids[size_t(v) * 4], a_rOption.m_fMinBoneWeight,
                                                fPruned, iPruned);
            ++a_rResult.m_aiInfluences[iLeft];
            ++a_rResult.m_aiPruned[iPruned];
            a_rResult.m_fPrunedWeights += fPruned;
        }
        a_rResult.SetAllocBonesWeights(std::move(weights));
        a_rResult.SetAllocBonesIds(std::move(ids));
        pWeights = a_rResult.m_AllocBonesWeights.data();
        pIds = a_rResult.m_AllocBonesIds.data();
    }
    uint8_t const* pColors = a_pGeometry->GetVxColors(0);
    float const* pUVs = a_pGeometry->GetVxUVs(0);
    int const* pMaterials = a_pGeometry->GetVxMaterialIds();
    std::vector<SOptimVertexInfo> infos(static_cast<size_t>(iVertices));
    for (int v = 0; v < iVertices; ++v)
    {
        SOptimVertexInfo& info = infos[size_t(v)];
        for (int k = 0; k < iKeyFrames; ++k)
        {
            info.m_apPositions.push_back(positions[size_t(k)] + size_t(v) * 3);
            info.m_apNormals.push_back(normals[size_t(k)] ? normals[size_t(k)] + size_t(v) * 3 : nullptr);
        }
        info.m_bHasNormals = normals[0] != nullptr;
        info.m_pColor = pColors ? pColors + size_t(v) * 4 : c_au8ZeroColor;
        info.m_bHasUV = pUVs != nullptr;
        info.m_pUV = pUVs ? pUVs + size_t(v) * 2 : c_afZeroUV;
        info.m_pMaterialId = pMaterials ? pMaterials + v : nullptr;
        info.m_pWeights = pWeights && pIds ? pWeights + size_t(v) * 4 : nullptr;
        info.m_pBonesIds = pWeights && pIds ? pIds + size_t(v) * 4 : nullptr;
    }
    a_rResult.m_iVertexCount = iVertices;
    a_rResult.SetVertexInfo(std::move(infos));
    return true;
}

// Positions of key frame 0 are not compared here, because the sweep has already grouped the
// vertices by them. Data that either vertex lacks does not stop a match.
bool OptimizeVertexInfoCompare(SOptimVertexInfo const& a, SOptimVertexInfo const& b, CGeometryOptimOption const& o)
{
    if (a.m_bHasUV && b.m_bHasUV && (a.m_pUV[0] != b.m_pUV[0] || a.m_pUV[1] != b.m_pUV[1]))
    {
        return false;
    }
    size_t const uKeyFrames = std::min(a.m_apPositions.size(), b.m_apPositions.size());
    for (size_t k = 0; o.m_bCompareNormals && k < uKeyFrames; ++k)
    {
        if (a.m_apNormals[k] && b.m_apNormals[k] && !Within(a.m_apNormals[k], b.m_apNormals[k], o.m_fNormalTolerance))
        {
            return false;
        }
    }
    if (std::memcmp(a.m_pColor, b.m_pColor, 4) != 0)
    {
        return false;
    }
    for (size_t k = 1; k < uKeyFrames; ++k)
    {
        if (!Within(a.m_apPositions[k], b.m_apPositions[k], o.m_fPositionTolerance))
        {
            return false;
        }
    }
    if (a.m_pMaterialId && b.m_pMaterialId && *a.m_pMaterialId != *b.m_pMaterialId)
    {
        return false;
    }
    if (o.m_bCompareSkinWeights && a.m_pBonesIds && b.m_pBonesIds)
    {
        // Identical bytes must be accepted before WeightsAgree is asked, as it also compares
        // different slots. Weights {0.75, 0.25, 0, 0} with one bone id in all slots would fail
        // against themselves: slot 0 against slot 1 differs by 0.5.
        bool const bSame = std::memcmp(a.m_pWeights, b.m_pWeights, 16) == 0 && std::memcmp(a.m_pBonesIds, b.m_pBonesIds, 4) == 0;
        if (!bSame && !WeightsAgree(a, b, o.m_fWeightTolerance))
        {
            return false;
        }
    }
    return true;
}

bool UniqueVerticesCreate(CGeometryOptimResultInfo& a_rResult)
{
    auto pUnique = std::make_unique<SOptimUniqueVertices>();
    std::vector<SOptimVertexInfo>& infos = a_rResult.m_VertexInfos;
    int iCount = 0;
    // Roots are numbered first, and merged vertices then take their root's number: with 1 welded
    // to 0, the vertices 0, 1 and 2 get 0, 0 and 1.
    for (SOptimVertexInfo& info : infos)
    {
        if (!info.m_pMergeLink)
        {
            info.m_iNewIndex = iCount++;
        }
    }
    for (SOptimVertexInfo& info : infos)
    {
        if (info.m_pMergeLink)
        {
            info.m_iNewIndex = info.Root()->m_iNewIndex;
        }
    }
    size_t const uKeyFrames = infos.empty() ? 0 : infos[0].m_apPositions.size();
    bool const bNormals = !infos.empty() && infos[0].m_bHasNormals;
    bool const bSkin = !infos.empty() && infos[0].m_pWeights;
    pUnique->m_iCount = iCount;
    pUnique->m_iKeyFrames = int(uKeyFrames);
    pUnique->m_Positions.resize(uKeyFrames);
    pUnique->m_Normals.resize(uKeyFrames);
    // This follows the order of the numbering pass, so the gathered arrays can be indexed by
    // m_iNewIndex.
    for (SOptimVertexInfo const& info : infos)
    {
        if (info.m_pMergeLink)
        {
            continue;
        }
        for (size_t k = 0; k < uKeyFrames; ++k)
        {
            pUnique->m_Positions[k].insert(pUnique->m_Positions[k].end(), info.m_apPositions[k], info.m_apPositions[k] + 3);
            if (bNormals && info.m_apNormals[k])
            {
                pUnique->m_Normals[k].insert(pUnique->m_Normals[k].end(), info.m_apNormals[k], info.m_apNormals[k] + 3);
            }
        }
        pUnique->m_Colors.insert(pUnique->m_Colors.end(), info.m_pColor, info.m_pColor + 4);
        pUnique->m_UVs.insert(pUnique->m_UVs.end(), info.m_pUV, info.m_pUV + 2);
        if (bSkin)
        {
            pUnique->m_Weights.insert(pUnique->m_Weights.end(), info.m_pWeights, info.m_pWeights + 4);
            pUnique->m_BonesIds.insert(pUnique->m_BonesIds.end(), info.m_pBonesIds, info.m_pBonesIds + 4);
        }
    }
    a_rResult.SetUniqueVertices(std::move(pUnique));
    return true;
}

bool PreCalcOptimization(IGeoToOptim* a_pGeometry, CGeometryOptimResultInfo& a_rResult,
                         CGeometryOptimOption& a_rOption)
{
    a_rResult.Clear();
    if (!a_pGeometry || !OptimizeVertexInfoCreate(a_pGeometry, a_rResult, a_rOption))
    {
        a_rResult.Clear();
        return false;
    }
    // These pointers and the merge links lead into m_VertexInfos, so that vector must not grow or
    // be replaced meanwhile.
    std::vector<SOptimVertexInfo*> order;
    for (SOptimVertexInfo& info : a_rResult.m_VertexInfos)
    {
        order.push_back(&info);
    }
    // The groups keep vertex order within them: the earlier vertex is the one kept.
    auto Group = [&](size_t a_uBegin, size_t a_uEnd) {
        std::sort(order.begin() + long(a_uBegin), order.begin() + long(a_uEnd));
        for (size_t i = a_uBegin; i < a_uEnd; ++i)
        {
            for (size_t j = i + 1; j < a_uEnd; ++j)
            {
                SOptimVertexInfo* pI = order[i];
                SOptimVertexInfo* pJ = order[j];
                // pI may itself be merged already, so welds spread: if A matches B and B matches
                // C, then C joins A's chain even where A and C do not match directly.
                if (pJ->m_pMergeLink || pJ->m_pMergeTail || !OptimizeVertexInfoCompare(*pI, *pJ, a_rOption))
                {
                    continue;
                }
                SOptimVertexInfo* pRoot = const_cast<SOptimVertexInfo*>(pI->Root());
                // The new vertex hangs on the chain's last member and becomes the root's tail, so
                // appending needs no walk along the chain.
                pJ->m_pMergeLink = pRoot->m_pMergeTail ? pRoot->m_pMergeTail : pRoot;
                pRoot->m_pMergeTail = pJ;
            }
        }
    };
    float const fTolerance = a_rOption.m_fPositionTolerance;
    // Runs along x are split along y, and those along z, so Group compares pairs within one box of
    // the tolerance's size and not across the whole mesh.
    SweepRuns(order, 0, order.size(), 0, fTolerance, [&](size_t a_uX0, size_t a_uX1) {
        SweepRuns(order, a_uX0, a_uX1, 1, fTolerance, [&](size_t a_uY0, size_t a_uY1) {
            SweepRuns(order, a_uY0, a_uY1, 2, fTolerance, Group);
        });
    });
    if (!UniqueVerticesCreate(a_rResult))
    {
        a_rResult.Clear();
        return false;
    }
    return true;
}

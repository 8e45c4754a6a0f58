// A scene-library geometry shown to the welding core, and rewritten from
// its result.
#include "K/KModules/KGL/Geometry/CGeoToOptimLW.h"

#include <algorithm>
#include <cstring>

#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

namespace geotooptim
{
// Adapts an LpGeometry for the welding core, then writes the weld's result back into the same
// geometry. ZQBGeometryOptimizeLW builds a CGeoToOptimLW, lets PreCalcOptimization read through
// it, and then, under one lock, rewrites vertices, triangles and materials in that order. The
// getters hand out pointers into the geometry's own arrays, so those arrays must stay in place
// while the core reads them; the bone indices are the exception, copied when the adapter is built.
bool MaterialsAlike(LpMaterial const* a_pA, LpMaterial const* a_pB, bool a_bColors)
{
    if (!a_pA || !a_pB)
    {
        return false;
    }
    // Exact comparison, with no tolerance on the surface values. The colour counts only when the
    // caller says that it tints the geometry.
    return a_pA->texture == a_pB->texture &&
           (!a_bColors || std::memcmp(&a_pA->color, &a_pB->color, sizeof a_pA->color) == 0) &&
           a_pA->surfaceProperties.ambient == a_pB->surfaceProperties.ambient &&
           a_pA->surfaceProperties.specular == a_pB->surfaceProperties.specular &&
           a_pA->surfaceProperties.diffuse == a_pB->surfaceProperties.diffuse;
}

// Each triangle of a later material that is like an earlier one takes the earlier.
void MergeMaterials(LpGeometry* a_pGeometry)
{
    LwInt32 const iCount = a_pGeometry->materialList.count;
    bool const bColors = a_pGeometry->flags & GeometryTintByMaterial;
    for (LwInt32 i = 0; i < iCount; ++i)
    {
        // With materials 0, 1 and 2 all alike, i = 0 moves the triangles of 1 and 2 to 0, and the
        // later pair (1, 2) finds none left to move. No entry is taken out of the list here.
        for (LwInt32 j = i + 1; j < iCount; ++j)
        {
            LpMaterial* pI = LpGeometryGetMaterial(a_pGeometry, i);
            if (!MaterialsAlike(pI, LpGeometryGetMaterial(a_pGeometry, j), bColors))
            {
                continue;
            }
            for (LwInt32 t = 0; t < a_pGeometry->triangleCount; ++t)
            {
                if (a_pGeometry->triangles[t].materialIndex == LwUInt16(j))
                {
                    LpGeometryTriangleSetMaterial(a_pGeometry, &a_pGeometry->triangles[t], pI);
                }
            }
        }
    }
}

// Fills the existing arrays from the front without reallocating them, so the unique count must not
// exceed the count they were allocated for.
void RewriteVertices(LpGeometry* a_pGeometry, SOptimUniqueVertices const& a_Unique)
{
    LwInt32 const iCount = a_Unique.m_iCount;
    a_pGeometry->vertexCount = iCount;
    for (LwInt32 k = 0; k < a_pGeometry->morphTargetCount && k < a_Unique.m_iKeyFrames; ++k)
    {
        LpMorphTarget& target = a_pGeometry->morphTargets[k];
        if (target.vertexPositions && !a_Unique.m_Positions[size_t(k)].empty())
        {
            std::memcpy(target.vertexPositions, a_Unique.m_Positions[size_t(k)].data(), size_t(iCount) * 12);
        }
        // Normals are copied only when there are exactly three floats for each unique vertex;
        // otherwise the target keeps the ones it has.
        if (target.normals && a_Unique.m_Normals[size_t(k)].size() == size_t(iCount) * 3)
        {
            std::memcpy(target.normals, a_Unique.m_Normals[size_t(k)].data(), size_t(iCount) * 12);
        }
    }
    if (a_pGeometry->preLitColors && !a_Unique.m_Colors.empty())
    {
        std::memcpy(a_pGeometry->preLitColors, a_Unique.m_Colors.data(), size_t(iCount) * 4);
    }
    if (a_pGeometry->texCoords[0] && !a_Unique.m_UVs.empty())
    {
        std::memcpy(a_pGeometry->texCoords[0], a_Unique.m_UVs.data(), size_t(iCount) * 8);
    }
    LpSkin* pOld = LpSkinGeometryGetSkin(a_pGeometry);
    if (pOld && !a_Unique.m_Weights.empty())
    {
        // Four one-byte bone indices make one LwUInt32 per vertex. The plain copy keeps index k in
        // byte k, the layout the constructor read them in.
        std::vector<LwUInt32> indices(static_cast<size_t>(iCount));
        std::memcpy(indices.data(), a_Unique.m_BonesIds.data(), size_t(iCount) * 4);
        LpSkin* pNew = LpSkinCreate(LwUInt32(iCount), pOld->boneCount,
                                    reinterpret_cast<LwMatrixWeights const*>(a_Unique.m_Weights.data()), indices.data(),
                                    pOld->skinToBone);
        if (pNew)
        {
            // The old skin supplies the bone count and the matrices for the new one, so it is
            // destroyed last, once the geometry points to its replacement.
            LpSkinGeometrySetSkin(a_pGeometry, pNew);
            LpSkinDestroy(pOld);
        }
    }
}

// Triangles through the merge chains to the new indices; those left with
// two corners alike go.
void ReindexTriangles(LpGeometry* a_pGeometry, std::vector<SOptimVertexInfo> const& a_Infos)
{
    // Kept triangles are packed to the front. iKept never passes t, so a write cannot reach a
    // triangle still to be read.
    LwInt32 iKept = 0;
    for (LwInt32 t = 0; t < a_pGeometry->triangleCount; ++t)
    {
        LpGeometryTriangle triangle = a_pGeometry->triangles[t];
        bool bValid = true;
        for (LwUInt16& u16Index : triangle.vertexIndices)
        {
            bValid = bValid && u16Index < a_Infos.size();
            // a_Infos is indexed by the old vertex number. If vertex 6 was welded into 5, the
            // triangle (5, 6, 7) gets two equal corners and is dropped. One corner out of range
            // drops the triangle as well.
            u16Index = bValid ? LwUInt16(a_Infos[u16Index].Root()->m_iNewIndex) : 0;
        }
        LwUInt16 const* v = triangle.vertexIndices;
        if (bValid && v[0] != v[1] && v[1] != v[2] && v[0] != v[2])
        {
            a_pGeometry->triangles[iKept++] = triangle;
        }
    }
    a_pGeometry->triangleCount = iKept;
}
}  // namespace geotooptim

using namespace geotooptim;

// A null geometry is accepted here but not by the getters, which dereference it.
CGeoToOptimLW::CGeoToOptimLW(LpGeometry* a_pGeometry) : m_pGeometry(a_pGeometry)
{
    LpSkin const* pSkin = a_pGeometry ? LpSkinGeometryGetSkin(a_pGeometry) : nullptr;
    if (pSkin && pSkin->vertexBones)
    {
        // A negative count is taken as 0; cast straight to size_t it would become a huge size.
        size_t const uBytes = size_t(std::max<LwInt32>(a_pGeometry->vertexCount, 0)) * 4;
        m_BonesIds.resize(uBytes);
        std::memcpy(m_BonesIds.data(), pSkin->vertexBones, uBytes);  // index k in byte k
    }
}

int CGeoToOptimLW::GetNumVert()
{
    return m_pGeometry->vertexCount;
}

int CGeoToOptimLW::GetNumKeyFrames()
{
    return m_pGeometry->morphTargetCount;
}

// Null past the last morph target. The lower bound is not checked, so the key frame must not be
// negative.
float const* CGeoToOptimLW::GetVxNormals(int a_iKeyFrame)
{
    return a_iKeyFrame < m_pGeometry->morphTargetCount
               ? reinterpret_cast<float const*>(m_pGeometry->morphTargets[a_iKeyFrame].normals)
               : nullptr;
}

float const* CGeoToOptimLW::GetVxPositions(int a_iKeyFrame)
{
    return a_iKeyFrame < m_pGeometry->morphTargetCount
               ? reinterpret_cast<float const*>(m_pGeometry->morphTargets[a_iKeyFrame].vertexPositions)
               : nullptr;
}

float const* CGeoToOptimLW::GetVxUVs(int a_iSet)
{
    return a_iSet == 0 ? reinterpret_cast<float const*>(m_pGeometry->texCoords[0]) : nullptr;
}

uint8_t const* CGeoToOptimLW::GetVxColors(int)
{
    return reinterpret_cast<uint8_t const*>(m_pGeometry->preLitColors);
}

float const* CGeoToOptimLW::GetVxWeights()
{
    LpSkin const* pSkin = LpSkinGeometryGetSkin(m_pGeometry);
    return pSkin ? reinterpret_cast<float const*>(pSkin->vertexWeights) : nullptr;
}

uint8_t const* CGeoToOptimLW::GetVxBonesIds()
{
    return m_BonesIds.empty() ? nullptr : m_BonesIds.data();
}

LpGeometry* ZQBGeometryOptimizeLW(LpGeometry* a_pGeometry, CGeometryOptimOption& a_rOption,
                                  CGeometryOptimResultInfo& a_rResult)
{
    if (!a_pGeometry)
    {
        return nullptr;
    }
    CGeoToOptimLW adapter(a_pGeometry);
    // Runs before the lock and before the rewriting, so a failed weld returns with none of the
    // steps below done.
    if (!PreCalcOptimization(&adapter, a_rResult, a_rOption))
    {
        return nullptr;
    }
    // One lock for vertices, triangles and materials: unlocked between them,
    // the triangles would still name vertices past the new count.
    LpGeometryLock(a_pGeometry, GeometryLockAll);
    // Without m_bRewriteGeometry the three steps are skipped: the caller gets the result
    // information and the same geometry back.
    if (a_rOption.m_bRewriteGeometry && a_rResult.m_pUniqueVertices)
    {
        RewriteVertices(a_pGeometry, *a_rResult.m_pUniqueVertices);
    }
    if (a_rOption.m_bRewriteGeometry && !a_rResult.m_VertexInfos.empty())
    {
        ReindexTriangles(a_pGeometry, a_rResult.m_VertexInfos);
    }
    // Comes after the triangles are re-indexed, so dropped ones are not scanned. A single material
    // has nothing to merge with.
    if (a_rOption.m_bRewriteGeometry && a_pGeometry->materialList.count > 1)
    {
        MergeMaterials(a_pGeometry);
    }
    LpGeometryUnlock(a_pGeometry);
    return a_pGeometry;
}

// Bone operations of the triangle mesh on its "skinning" layer: unused bones,
// splitting by a bone limit, and weights from bone positions. Stored bone
// indices at or past the bone count name no bone and count as unused.
#include "Common/Math/qTriangleMesh.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gives null when no layer has both that name and that class; a layer of another class stored
// under the name is passed over.
qCSkinningVertexLayer* _Skinning(qSTriangleMesh& a_roMesh)
{
    return qIVertexLayer::FindT<qCSkinningVertexLayer>(a_roMesh.m_vpVertexLayers, qIVertexLayer::c_sNameSkinning);
}
} // namespace

void qSTriangleMesh::CheckSkinningIndices() const
{
}

// Works in three passes: count the uses of each bone, close the gaps in the name list while noting
// each kept bone's new index, then rewrite the records. With bones a, b, c and weights on index 2
// alone, a and b go, c becomes 0 and 2 is returned.
unsigned int qSTriangleMesh::RemoveUnusedBones(bool)
{
    qCSkinningVertexLayer* const pSkin = _Skinning(*this);
    unsigned int const uBones = m_vsBoneNames.GetLength();
    if (uBones == 0 || !pSkin)
        return 0;
    qCTVector<unsigned int> vuUses;
    vuUses.SetLength(uBones, true);
    // An index past the bones would count outside vuUses, so it is left out here and again in the
    // rewrite below.
    for (qSSkinningWeights const& rW : pSkin->m_vtData)
        for (unsigned int k = 0; k < 4; ++k)
            if (rW.IsInUse(k) && rW.m_auIndices[k] < uBones)
                ++vuUses[rW.m_auIndices[k]];
    qCTVector<unsigned int> vuNew;
    vuNew.SetLength(uBones, true);
    unsigned int uNext = 0, uRemoved = 0;
    for (unsigned int b = 0; b < uBones; ++b)
    {
        if (vuUses[b] != 0)
            vuNew[b] = uNext++;
        else
        {
            // The removals so far have already moved the later names down. Of bones 0 to 2 with 0
            // and 1 unused, both are removed at position 0.
            m_vsBoneNames.Remove(b - uRemoved);
            ++uRemoved;
        }
    }
    if (uRemoved == 0)
        return 0;
    // An index skipped here was at or past the old bone count, so it still names no bone after the
    // list has shrunk.
    for (qSSkinningWeights& rW : pSkin->m_vtData)
        for (unsigned int k = 0; k < 4; ++k)
            if (rW.IsInUse(k) && rW.m_auIndices[k] < uBones)
                rW.m_auIndices[k] = uint8_t(vuNew[rW.m_auIndices[k]]);
    return uRemoved;
}

// Puts each triangle, in stored order, into the first group with room for its bones, and opens a
// new group and mesh when none has. A false return leaves a_rvpOut as it was. The meshes added to
// it are the caller's to destroy.
bool qSTriangleMesh::SplitMaxBones(unsigned int a_uMaxBones, qCTVector<qSTriangleMesh*>& a_rvpOut) const
{
    qCSkinningVertexLayer const* const pSkin = _Skinning(const_cast<qSTriangleMesh&>(*this));
    unsigned int const uBones = m_vsBoneNames.GetLength();
    if (uBones < a_uMaxBones || !pSkin)
        return false;
    // Each output mesh clones the layers in this order, so one index finds the skinning layer in
    // them all. The walk ends because pSkin came from this list.
    unsigned int const uSkinIndex = [&] {
        unsigned int i = 0;
        while (m_vpVertexLayers[i] != pSkin)
            ++i;
        return i;
    }();
    qCTVector<qCTVector<unsigned int>> vvGroups;
    qCTVector<qSTriangleMesh*> vpMeshes;
    for (qSTriangle const& rT : m_vTriangles)
    {
        qCTVector<unsigned int> vuSet;
        for (uint32_t u : rT.m_auIndices)
        {
            qSSkinningWeights const& rW = pSkin->m_vtData[u];
            for (unsigned int k = 0; k < 4; ++k)
                if (rW.IsInUse(k) && rW.m_auIndices[k] < uBones)
                    vuSet.AddCopyIfNotFound(rW.m_auIndices[k]);
        }
        unsigned int g = 0;
        for (; g < vvGroups.GetLength(); ++g)
        {
            unsigned int uMissing = 0;
            for (unsigned int b : vuSet)
                if (!vvGroups[g].Find(b, nullptr))
                    ++uMissing;
            // The comparison is strict: with a limit of 4, a group of 2 lacking 1 takes the
            // triangle (3 < 4), while a group of 3 lacking 1 is passed over.
            if (vvGroups[g].GetLength() + uMissing < a_uMaxBones)
                break;
        }
        if (g == vvGroups.GetLength())
        {
            vvGroups.Add() = vuSet;
            qSTriangleMesh* const pMesh = Create();
            for (qIVertexLayer const* pLayer : m_vpVertexLayers)
                pMesh->_AddVertexLayer(pLayer->CloneVertexLayer(false));
            // a_rvpOut may hold meshes from before the call, so groups are matched to their meshes
            // through this separate list.
            vpMeshes.Add() = pMesh;
            a_rvpOut.Add() = pMesh;
        }
        else
            for (unsigned int b : vuSet)
                vvGroups[g].AddCopyIfNotFound(b);
        qCTVector<unsigned int> const& rvGroup = vvGroups[g];
        qSTriangleMesh& roMesh = *vpMeshes[g];
        unsigned int const uFirst = roMesh.GetNbVertices();
        roMesh.AddTriangleAndVertices();
        qCSkinningVertexLayer* const pOutSkin = static_cast<qCSkinningVertexLayer*>(roMesh.m_vpVertexLayers[uSkinIndex]);
        for (unsigned int k = 0; k < 3; ++k)
        {
            // The copied record still holds this mesh's bone numbers; the loop below turns them
            // into positions in the group's list.
            roMesh.CopyVertexByIndex(uFirst + k, *this, rT.m_auIndices[k]);
            qSSkinningWeights& rW = pOutSkin->m_vtData[uFirst + k];
            for (unsigned int i = 0; i < 4; ++i)
                if (rW.IsInUse(i))
                {
                    unsigned int uPosition = 0;
                    bool const bFound = rW.m_auIndices[i] < uBones && rvGroup.Find(rW.m_auIndices[i], &uPosition);
                    rW.m_auIndices[i] = bFound ? uint8_t(uPosition) : 255;
                }
        }
    }
    // Names follow the group's order, because the stored indices are positions in that list.
    for (unsigned int g = 0; g < vvGroups.GetLength(); ++g)
        for (unsigned int b : vvGroups[g])
            vpMeshes[g]->m_vsBoneNames.Add() = m_vsBoneNames[b];
    return true;
}

// Replaces each vertex's weights by 1 / distance^a_fPower over its nearest bones, scaled to sum to
// 1. Distances 1 and 3 with power 1 give 1 and 1/3, so 0.75 and 0.25.
void qSTriangleMesh::SoftSkin(qCTBuffer<qCVec3 const> const& a_av3Bones, float a_fPower, unsigned int a_uInfluences)
{
    qCSkinningVertexLayer* pSkin = _Skinning(*this);
    if (!pSkin)
        pSkin = AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning);
    unsigned int const uBones = a_av3Bones.GetLength();
    // A record holds four influences, and there are no more than the bones.
    unsigned int const uInfluences = std::min({a_uInfluences, 4u, uBones});
    struct qSPair
    {
        unsigned int m_uBone;
        float m_fDistance;
    };
    qCTVector<qSPair> vPairs;
    vPairs.SetLength(uBones, true);
    for (unsigned int v = 0; v < GetNbVertices(); ++v)
    {
        // Refilled for each vertex, since the sort below has reordered the pairs of the one
        // before.
        for (unsigned int b = 0; b < uBones; ++b)
            vPairs[b] = {b, (m_vVertices[v].m_v3Position - a_av3Bones[b]).GetNorm()};
        std::sort(vPairs.begin(), vPairs.end(),
                  [](qSPair const& a, qSPair const& b) {
                      // A bone at a NaN position is farthest: the order stays strict and
                      // the nearest real bones are chosen.
                      return a.m_fDistance < b.m_fDistance || (std::isnan(b.m_fDistance) && !std::isnan(a.m_fDistance));
                  });
        qSSkinningWeights& rW = pSkin->m_vtData[v];
        // Clears the old record first, so slots past uInfluences keep no earlier weight. With no
        // bones the loop must leave here, before vPairs[0] is read.
        rW = qSSkinningWeights();
        if (uInfluences == 0)
            continue;
        if (vPairs[0].m_fDistance == 0.0f)
        {
            // On a bone: that bone alone, where the raw weight would be infinite.
            rW.m_auIndices[0] = uint8_t(vPairs[0].m_uBone);
            rW.m_afWeights[0] = 1.0f;
            continue;
        }
        float afRaw[4];
        float fSum = 0.0f;
        for (unsigned int k = 0; k < uInfluences; ++k)
            fSum += afRaw[k] = 1.0f / std::pow(vPairs[k].m_fDistance, a_fPower);
        for (unsigned int k = 0; k < uInfluences; ++k)
        {
            rW.m_auIndices[k] = uint8_t(vPairs[k].m_uBone);
            rW.m_afWeights[k] = afRaw[k] / fSum;
        }
    }
}

// Skin splitting: refusals and their order, limits that need no split, and a
// forty-bone skin split for 32 slots whose meshes, runs and slots blend every
// vertex as the unsplit skin does.
#include "SceneLib/tool/sknsplit/LtSkinSplit.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/skin2/LpTestSkin.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpTestGeometry.h"

namespace {

// Brings the engine up anew for each test. A failed ASSERT in SetUp keeps the test body from
// running, and a rig declared inside the body is destroyed before the engine member, so its atomic
// and hierarchy are released while the engine is still up.
struct LtSkinSplitTest : ::testing::Test {
    LpSkinTestEngine m_engine;
    void SetUp() override { ASSERT_TRUE(m_engine.Ready()); }
};

// Root 0 with three chains of 13 bones below it (1-13, 14-26, 27-39).
std::vector<LwInt32> SplitChainFlags() {
    // A push marks a node whose parent has another child still to come, a pop marks the end of a
    // chain. Nodes 1 and 14 push so that the pops at 13 and 26 lead back to the root; 27 starts
    // the last chain and needs no push.
    std::vector<LwInt32> f(40, 0);
    f[1] = f[14] = hAnimNodePush;
    f[13] = f[26] = f[39] = hAnimNodePop;
    return f;
}

// An atomic whose geometry's triangle i spans vertices i to i + 2; vertex v
// leans on bones v and v + 1 (mod the bones), or on four bones; its hierarchy
// has the given flags (one node per flag).
struct SplitRig {
    LpAtomic *a = nullptr;
    LpGeometry *g = nullptr;
    LpSkin *skin = nullptr;
    LpHAnimHierarchy *h = nullptr;
    LpTestSkinArrays arrays;
    // The geometry is filled and unlocked before the skin goes on, and the atomic gets the
    // hierarchy last. Triangles take the materials in turn, so with two materials the even
    // triangles use material 0 and the odd ones material 1.
    SplitRig(LwUInt32 uBones, LwInt32 nTriangles, const std::vector<LwInt32> &flags, int nMaterials = 1,
             bool bFourWeights = false) {
        const LwInt32 nVertices = nTriangles + 2;
        g = LpGeometryCreate(nVertices, nTriangles, GeometryPositions);
        LpTestGeometryAddMaterials(g, nMaterials);
        for (LwInt32 t = 0; t < nTriangles; ++t) {
            LpGeometryTriangleSetVertexIndices(g, &g->triangles[t], LwUInt16(t), LwUInt16(t + 1), LwUInt16(t + 2));
            g->triangles[t].materialIndex = LwUInt16(t % nMaterials);
        }
        LwV3d *pos = g->morphTargets[0].vertexPositions;
        for (LwInt32 v = 0; v < nVertices; ++v) {
            pos[v] = {float(v), float(v % 3), 1.0f};
        }
        LpGeometryUnlock(g);
        arrays = LpTestSkinPattern(LwUInt32(nVertices), uBones);
        // Only vertex 0 gets four weights, which is enough to raise the largest weight count of
        // the whole skin above a limit of 3.
        if (bFourWeights) {
            arrays.weights[0] = {0.25f, 0.25f, 0.25f, 0.25f};
            arrays.indices[0] = LpTestPackBones(0, 1, 2, 3);
        }
        // Every bone gets a matrix of its own, such as right.y = 1.0 and up.z = 0.5 for bone 10,
        // so that a bone looked up in a wrong slot moves a vertex to another place. Equal matrices
        // would hide such a mix-up.
        for (LwUInt32 b = 0; b < uBones; ++b) {
            LwMatrix &m = arrays.matrices[b];
            m.right = {1.0f, 0.1f * float(b), 0.0f};
            m.up = {0.0f, 1.0f, 0.05f * float(b)};
            m.flags = 0;
        }
        skin = LpTestSkinCreate(arrays, uBones);
        LpSkinGeometrySetSkin(g, skin);
        std::vector<LwInt32> ids(flags.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            ids[i] = LwInt32(i + 1);
        }
        h = LpHAnimHierarchyCreate(LwInt32(flags.size()), flags.data(), ids.data(), 0, 48);
        a = LpAtomicCreate();
        LpAtomicSetGeometry(a, g, 0);
        LpGeometryDestroy(g);  // the atomic's reference is the one left
        LpSkinAtomicSetHAnimHierarchy(a, h);
    }
    // The atomic goes first because it still refers to the hierarchy; destroying it also drops the
    // last reference to the geometry.
    ~SplitRig() {
        LpAtomicDestroy(a);
        LpHAnimHierarchyDestroy(h);
    }
    // Takes a copy of the material index of each triangle, for comparing the state before a split
    // with the state after it.
    std::vector<LwUInt16> MaterialIndices() const {
        std::vector<LwUInt16> v;
        for (LwInt32 t = 0; t < g->triangleCount; ++t) {
            v.push_back(g->triangles[t].materialIndex);
        }
        return v;
    }
};

TEST_F(LtSkinSplitTest, RefusalsComeInOrderAndTouchNothing) {
    SplitRig r(40, 60, SplitChainFlags());
    // All three causes of refusal are set up at once and then removed one by one. Each message
    // therefore shows which check comes first: skin, then hierarchy, then native format.
    LpSkinAtomicSetHAnimHierarchy(r.a, nullptr);
    r.g->flags |= GeometryNative;
    LpSkinGeometrySetSkin(r.g, nullptr);
    EXPECT_EQ(LtSkinSplitAtomicSplitGeometry(r.a, 32), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Unable to split geometry. No skin data found.");
    LpSkinGeometrySetSkin(r.g, r.skin);
    EXPECT_EQ(LtSkinSplitAtomicSplitGeometry(r.a, 32), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Unable to split geometry. No hierarchical animation found.");
    LpSkinAtomicSetHAnimHierarchy(r.a, r.h);
    EXPECT_EQ(LtSkinSplitAtomicSplitGeometry(r.a, 32), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Unable to split geometry. Geometry is in native format.");
    r.g->flags &= ~GeometryNative;

    // A limit of at least the bones: nothing to do.
    LpMeshHeader *pBefore = r.g->meshHeader;
    // The limit equals the skin's 40 bones, so the atomic itself comes back, the mesh header is
    // the same object and no split data is recorded.
    EXPECT_EQ(LtSkinSplitAtomicSplitGeometry(r.a, 40), r.a);
    EXPECT_EQ(r.g->meshHeader, pBefore);
    EXPECT_FALSE(LpSkinIsSplit(r.skin));

    // Hierarchies the walk cannot follow: too few nodes, a pop that leaves the
    // root early; the geometry stays as it was.
    std::vector<LwInt32> early = SplitChainFlags();
    // Node 5 pops and pushes, which leaves the depth as it was. Node 6 then uses up the push of
    // node 1, and the pop of node 7 finds nothing left although nodes 8 to 39 are still to be
    // visited.
    early[5] = hAnimNodePop | hAnimNodePush;
    early[6] = hAnimNodePop;
    early[7] = hAnimNodePop;
    const struct {
        const char *m_pWhat;
        std::vector<LwInt32> flags;
    } aBad[] = {{"too few nodes", std::vector<LwInt32>(30, 0)}, {"early pop", early}};
    for (const auto &c : aBad) {
        std::vector<LwInt32> ids(c.flags.size(), 1);
        LpHAnimHierarchy *h = LpHAnimHierarchyCreate(LwInt32(c.flags.size()), c.flags.data(), ids.data(), 0, 48);
        LpSkinAtomicSetHAnimHierarchy(r.a, h);
        // Replaces the message of the previous case, so the check below can only be met by a
        // message from this call.
        _lwdbsprintf("%s", "");
        EXPECT_EQ(LtSkinSplitAtomicSplitGeometry(r.a, 32), nullptr) << c.m_pWhat;
        EXPECT_STRNE(_lwdbGetDiagnostic(), "") << c.m_pWhat;
        EXPECT_EQ(r.g->meshHeader, pBefore) << c.m_pWhat;
        EXPECT_FALSE(LpSkinIsSplit(r.skin)) << c.m_pWhat;
        // The rig's own hierarchy goes back on before the temporary one is destroyed, or the
        // atomic would be left pointing at a freed hierarchy.
        LpSkinAtomicSetHAnimHierarchy(r.a, r.h);
        LpHAnimHierarchyDestroy(h);
    }
}

TEST_F(LtSkinSplitTest, LimitsBelowAVertexOrATriangleAreRefused) {
    {
        SplitRig r(40, 60, SplitChainFlags(), 1, true);
        EXPECT_EQ(LtSkinSplitAtomicSplitGeometry(r.a, 3), nullptr);
        EXPECT_STREQ(_lwdbGetDiagnostic(),
                     "Unable to split geometry. Max number of weights used by a vertex is higher than the bone limit.");
    }
    {
        // Triangles of two-bone vertices span four bones.
        SplitRig r(40, 60, SplitChainFlags());
        // Each vertex has only two weights and so passes the weight check at a limit of 3.
        // Triangle 5 has vertices 5, 6 and 7, which lean on bones 5 to 8: four bones, one too
        // many.
        EXPECT_EQ(LtSkinSplitAtomicSplitGeometry(r.a, 3), nullptr);
        EXPECT_STREQ(_lwdbGetDiagnostic(),
                     "Unable to split geometry. Max number of bones used by a triangle is higher than bone the limit.");
        EXPECT_FALSE(LpSkinIsSplit(r.skin));
    }
}

// Vertex v leans on bone v + 1 and on bones 250 and 252, under a flat
// hierarchy: every triangle ends in a mesh of its own with three runs, far
// more runs than a mesh's byte-sized first run can reach.
TEST_F(LtSkinSplitTest, SplitWhoseRunsOutgrowTheirBytesIsRefusedAndKeepsTheMeshes) {
    // Triangle 0 uses bones 1, 2, 3, 250 and 252, exactly the limit of 5; adding triangle 1 would
    // bring in bone 4 as a sixth. The runs are 1-3, 250 and 252, because bone 251 is unused, so
    // 150 triangles give 450 runs, while a byte can only index 256.
    const LwUInt32 uBones = 253;
    std::vector<LwInt32> flat(uBones, hAnimNodePush | hAnimNodePop);
    flat[0] = 0;
    flat[uBones - 1] = hAnimNodePop;
    SplitRig r(uBones, 150, flat);
    for (LwInt32 v = 0; v < r.g->vertexCount; ++v) {
        r.skin->vertexWeights[v] = {0.5f, 0.25f, 0.25f, 0.0f};
        r.skin->vertexBones[v] = LpTestPackBones(LwUInt32(v) + 1, 250, 252);
    }
    // State before the refusal. Material indices, material count and mesh count must all be the
    // same afterwards, so anything the split changes on its way has to be put back when it gives
    // up.
    const std::vector<LwUInt16> before = r.MaterialIndices();
    const LwUInt32 uMeshes = r.g->meshHeader->meshCount;
    _lwdbsprintf("%s", "");
    EXPECT_EQ(LtSkinSplitAtomicSplitGeometry(r.a, 5), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Unable to split geometry. Too many bone runs for the split data.");
    EXPECT_FALSE(LpSkinIsSplit(r.skin));
    EXPECT_EQ(r.MaterialIndices(), before);
    EXPECT_EQ(r.g->materialList.count, 1);
    ASSERT_NE(r.g->meshHeader, nullptr);
    // Compares the number of meshes and not the header pointer, so a header rebuilt with the same
    // meshes is accepted here.
    EXPECT_EQ(r.g->meshHeader->meshCount, uMeshes);

    // Fewer triangles, fewer runs: the same rig splits, every mesh's runs
    // lying among the skin's runs.
    SplitRig small(uBones, 60, flat);
    for (LwInt32 v = 0; v < small.g->vertexCount; ++v) {
        small.skin->vertexWeights[v] = {0.5f, 0.25f, 0.25f, 0.0f};
        small.skin->vertexBones[v] = LpTestPackBones(LwUInt32(v) + 1, 250, 252);
    }
    ASSERT_EQ(LtSkinSplitAtomicSplitGeometry(small.a, 5), small.a);
    ASSERT_TRUE(LpSkinIsSplit(small.skin));
    // Sums the run lengths to get the start expected for the next mesh. With three runs each the
    // starts are 0, 3, 6 and so on; a gap or an overlap between meshes fails at once, and the
    // final sum must equal the skin's run count.
    LwUInt32 uRuns = 0;
    for (LwUInt32 m = 0; m < small.skin->splitMeshCount; ++m) {
        const LpSkinBoneRLE c = small.skin->meshRleCount[m];
        EXPECT_EQ(c.startIndex, uRuns) << m;
        uRuns += c.length;
    }
    EXPECT_EQ(uRuns, small.skin->rleCount);
}

TEST_F(LtSkinSplitTest, FortyBonesSplitForThirtyTwoSlotsBlendAsBefore) {
    for (int nMaterials : {1, 2}) {
        SCOPED_TRACE(nMaterials);
        SplitRig r(40, 120, SplitChainFlags(), nMaterials);
        const std::vector<LwUInt16> before = r.MaterialIndices();
        const LwUInt32 uLimit = 32;
        ASSERT_EQ(LtSkinSplitAtomicSplitGeometry(r.a, uLimit), r.a);
        EXPECT_EQ(r.MaterialIndices(), before);
        EXPECT_EQ(r.g->materialList.count, nMaterials);
        const LpMeshHeader *hd = r.g->meshHeader;
        ASSERT_NE(hd, nullptr);
        // All 40 bones are in use and a mesh may hold only 32, so one material needs at least two
        // meshes, and two materials need at least three.
        EXPECT_GE(hd->meshCount, LwUInt32(nMaterials + 1));
        ASSERT_TRUE(LpSkinIsSplit(r.skin));
        EXPECT_EQ(r.skin->splitMeshCount, hd->meshCount);
        EXPECT_EQ(r.skin->boneLimit, uLimit);
        const LpMesh *pMeshes = LpMeshHeaderMeshes(const_cast<LpMeshHeader *>(hd));
        LwUInt32 uTriangles = 0;
        for (LwUInt32 m = 0; m < hd->meshCount; ++m) {
            const LpMesh &mesh = pMeshes[m];
            SCOPED_TRACE(m);
            // The source material, and the mesh's runs.
            EXPECT_GE(_lpMaterialListFindMaterialIndex(&r.g->materialList, mesh.material), 0);
            std::set<LwUInt32> runs;
            // Two levels of runs: the mesh's entry selects a range of meshRle, and each entry
            // there is a range of bones. A run with start 5 and length 3 adds bones 5, 6 and 7.
            const LpSkinBoneRLE c = r.skin->meshRleCount[m];
            for (LwUInt32 k = c.startIndex; k < LwUInt32(c.startIndex + c.length); ++k) {
                for (LwUInt32 b = r.skin->meshRle[k].startIndex;
                     b < LwUInt32(r.skin->meshRle[k].startIndex + r.skin->meshRle[k].length); ++b) {
                    runs.insert(b);
                }
            }
            // The mesh-local palette: each run bone in its slot, no two in one.
            std::vector<const LwMatrix *> palette(uLimit, nullptr);
            for (LwUInt32 b : runs) {
                // boneRemap is indexed by the skin's bone number and gives the slot within the
                // mesh. Bones of different meshes may share a slot, but two bones of one mesh may
                // not, since the second would overwrite the first.
                const LwUInt32 s = r.skin->boneRemap[b];
                ASSERT_LT(s, uLimit);
                EXPECT_EQ(palette[s], nullptr) << "bone " << b;
                palette[s] = &r.arrays.matrices[b];
            }
            std::set<LwUInt32> used;
            for (LwUInt32 i = 0; i + 2 < mesh.indexCount; i += 3) {
                ++uTriangles;
                for (LwUInt32 j = 0; j < 3; ++j) {
                    const LwUInt16 v = mesh.indices[i + j];
                    const LwV3d p = r.g->morphTargets[0].vertexPositions[v];
                    const LwMatrixWeights &w = r.arrays.weights[v];
                    const float aW[4] = {w.w0, w.w1, w.w2, w.w3};
                    LwV3d split = {0, 0, 0}, whole = {0, 0, 0};
                    for (LwUInt32 k = 0; k < 4; ++k) {
                        if (aW[k] <= 0.0f) {
                            continue;
                        }
                        // Bone numbers are packed one per byte, lowest byte first: weight 2 shifts
                        // by 16 and masks the third byte. Weights of zero were skipped above, so
                        // their bone bytes do not count as used.
                        const LwUInt32 b = (r.arrays.indices[v] >> (8 * k)) & 0xFF;
                        used.insert(b);
                        const LwMatrix *pLocal = palette[r.skin->boneRemap[b]];
                        ASSERT_NE(pLocal, nullptr) << "bone " << b;
                        LwV3d q1, q2;
                        LwV3dTransformPoint(&q1, &p, pLocal);
                        LwV3dTransformPoint(&q2, &p, &r.arrays.matrices[b]);
                        split = {split.x + aW[k] * q1.x, split.y + aW[k] * q1.y, split.z + aW[k] * q1.z};
                        whole = {whole.x + aW[k] * q2.x, whole.y + aW[k] * q2.y, whole.z + aW[k] * q2.z};
                    }
                    // Exact float comparison is right here: both sums run the same operations in
                    // the same order, so with the correct matrix in each slot they agree to the
                    // last bit.
                    EXPECT_EQ(split.x, whole.x);
                    EXPECT_EQ(split.y, whole.y);
                    EXPECT_EQ(split.z, whole.z);
                }
            }
            // The runs must name exactly the bones the mesh's weights use, with none lacking and
            // none that would waste a slot.
            EXPECT_EQ(used, runs);
            EXPECT_LE(runs.size(), uLimit);
        }
        // Every triangle must turn up in some mesh: a lost or doubled one changes the total of
        // 120.
        EXPECT_EQ(uTriangles, 120u);
    }
}

}  // namespace

// The geometry optimiser: the weld's comparisons through a fake geometry,
// weight pruning, and the rewrite of scene-library geometries (triangles,
// materials, skins).
#include "K/KModules/KGL/Geometry/ZQBGeometryOptimize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/Geometry/CGeoToOptimLW.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpTestGeometry.h"

namespace
{
// Arrays a test fills; empty ones answer null.
class CFakeGeometry : public IGeoToOptim
{
public:
    // The count comes from key frame 0 alone, so the other key frames must hold as many vertices.
    // Three floats make one vertex: twelve floats count as four.
    int GetNumVert() override { return int(m_Positions[0].size() / 3); }
    int GetNumKeyFrames() override { return int(m_Positions.size()); }
    // The index is unchecked, so m_Normals needs an entry for each key frame in m_Positions. An
    // empty entry is how a key frame says it has no normals.
    float const* GetVxNormals(int k) override { return Data(m_Normals[size_t(k)]); }
    float const* GetVxPositions(int k) override { return Data(m_Positions[size_t(k)]); }
    float const* GetVxUVs(int) override { return Data(m_UVs); }
    uint8_t const* GetVxColors(int) override { return m_Colors.empty() ? nullptr : m_Colors.data(); }
    float const* GetVxWeights() override { return Data(m_Weights); }
    uint8_t const* GetVxBonesIds() override { return m_Ids.empty() ? nullptr : m_Ids.data(); }
    int const* GetVxMaterialIds() override { return m_Materials.empty() ? nullptr : m_Materials.data(); }
    int GetMaterialCount() override { return 1; }

    // The null is chosen explicitly because data() of an empty vector need not be null, and null
    // is what marks an array as absent.
    static float const* Data(std::vector<float> const& a_v) { return a_v.empty() ? nullptr : a_v.data(); }

    // Two empty key frames to start with. A case that wants another number must replace both this
    // list and m_Normals, as they are indexed alike.
    std::vector<std::vector<float>> m_Positions{{}, {}};
    std::vector<std::vector<float>> m_Normals{{}, {}};
    std::vector<float> m_UVs;
    std::vector<uint8_t> m_Colors;
    std::vector<float> m_Weights;
    std::vector<uint8_t> m_Ids;
    std::vector<int> m_Materials;
};

constexpr float c_fTolerance = 0.01f;

// Two vertices 0.5 x tolerance apart on every axis in key frame 0, alike in
// everything else; each case spoils one thing.
CFakeGeometry TwoVertices()
{
    CFakeGeometry g;
    // With the tolerance at 0.01 this is 0.005 an axis, about 0.0087 in a straight line, so the
    // pair lies within the tolerance by either measure.
    float const d = 0.5f * c_fTolerance;
    // Key frame 1 moves one axis up, one down and one not at all, so differences of both signs
    // have to pass.
    g.m_Positions = {{1, 2, 3, 1 + d, 2 + d, 3 + d}, {5, 5, 5, 5 + d, 5 - d, 5}};
    g.m_Normals = {{0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 0}};
    g.m_UVs = {0.25f, 0.75f, 0.25f, 0.75f};
    g.m_Colors = {1, 2, 3, 4, 1, 2, 3, 4};
    g.m_Materials = {0, 0};
    g.m_Weights = {0.6f, 0.4f, 0, 0, 0.6f, 0.4f, 0, 0};
    g.m_Ids = {3, 5, 0, 0, 3, 5, 0, 0};
    return g;
}

CGeometryOptimOption Options()
{
    // The minimum bone weight stays at its default of 0, so weights reach the comparison unpruned
    // unless a case raises it.
    CGeometryOptimOption o;
    o.m_fPositionTolerance = o.m_fNormalTolerance = o.m_fWeightTolerance = c_fTolerance;
    return o;
}
}  // namespace

TEST(ZQBGeometryOptimizeTest, VerticesWeldOnlyWhenEverythingAgrees)
{
    struct Case
    {
        char const* m_szName;
        // A plain function pointer is enough because the lambdas in the table capture nothing. It
        // takes the options as well, since some cases switch a comparison off rather than alter a
        // vertex.
        void (*m_fpChange)(CFakeGeometry&, CGeometryOptimOption&);
        int m_iUnique;
    };
    // Vertex 1 is the one altered in nearly all cases. The failing values sit at twice the
    // tolerance or beyond: 2.02 against 2 is 0.02 apart where 0.01 is allowed. The bone weight
    // pair brackets the limit, 0.62 against 0.6 staying apart and 0.605 against 0.6 welding.
    Case const cases[] = {
        {"alike within half the tolerance", [](CFakeGeometry&, CGeometryOptimOption&) {}, 1},
        {"a coordinate one bit apart", [](CFakeGeometry& g, CGeometryOptimOption&) { g.m_UVs[3] = std::nextafter(0.75f, 1.0f); }, 2},
        {"another colour", [](CFakeGeometry& g, CGeometryOptimOption&) { g.m_Colors[7] = 5; }, 2},
        {"key frame 0 past the window", [](CFakeGeometry& g, CGeometryOptimOption&) { g.m_Positions[0][4] = 2.02f; }, 2},
        {"key frame 1 past the tolerance", [](CFakeGeometry& g, CGeometryOptimOption&) { g.m_Positions[1][5] = 5.02f; }, 2},
        {"normals apart", [](CFakeGeometry& g, CGeometryOptimOption&) { g.m_Normals[1][3] = 0.1f; }, 2},
        {"normals apart, not compared",
         [](CFakeGeometry& g, CGeometryOptimOption& o) { g.m_Normals[1][3] = 0.1f, o.m_bCompareNormals = false; }, 1},
        {"another material", [](CFakeGeometry& g, CGeometryOptimOption&) { g.m_Materials[1] = 1; }, 2},
        {"bone 3 weighed apart", [](CFakeGeometry& g, CGeometryOptimOption&) { g.m_Weights[4] = 0.62f, g.m_Weights[5] = 0.38f; }, 2},
        {"bone 3 weighed within the tolerance",
         [](CFakeGeometry& g, CGeometryOptimOption&) { g.m_Weights[4] = 0.605f, g.m_Weights[5] = 0.395f; }, 1},
        {"weights apart, not compared",
         [](CFakeGeometry& g, CGeometryOptimOption& o) { g.m_Weights[4] = 0.7f, o.m_bCompareSkinWeights = false; }, 1},
        {"other bones: no pair of equal bones to disagree",
         [](CFakeGeometry& g, CGeometryOptimOption&) { g.m_Ids[4] = 7, g.m_Ids[5] = 8, g.m_Weights[4] = 0.9f; }, 1},
        {"a whole first weight compares slot 0 only",
         [](CFakeGeometry& g, CGeometryOptimOption&) {
             // Bone 5 in slot 1 weighs 0 against 0.5 and would keep the vertices apart if it were
             // compared. They weld because both first weights are 1, which ends the comparison at
             // slot 0.
             g.m_Weights = {1, 0, 0, 0, 1, 0.5f, 0, 0};
             g.m_Ids = {3, 5, 0, 0, 3, 5, 0, 0};
         }, 1},
        {"the same bone in slots 0 and 1 of a whole pair",
         [](CFakeGeometry& g, CGeometryOptimOption&) {
             // Both vertices split a full weight over their first two slots. Slot 0 holds bone 3
             // in one and bone 6 in the other, so the disagreement, 0.2 on bone 3, is found
             // through slot 1 of the second vertex.
             g.m_Weights = {0.5f, 0.5f, 0, 0, 0.7f, 0.3f, 0, 0};
             g.m_Ids = {3, 3, 0, 0, 6, 3, 0, 0};  // a0 = b1 with 0.5 against 0.3
         }, 2},
    };
    for (Case const& c : cases)
    {
        // The geometry and the options are built afresh for each case, so one case's change cannot
        // leak into the next.
        CFakeGeometry g = TwoVertices();
        CGeometryOptimOption o = Options();
        c.m_fpChange(g, o);
        CGeometryOptimResultInfo result;
        ASSERT_TRUE(PreCalcOptimization(&g, result, o)) << c.m_szName;
        EXPECT_EQ(result.m_iUniqueCount, c.m_iUnique) << c.m_szName;
        // This has to stop the test on failure, as the lines below index the second entry.
        ASSERT_EQ(result.m_VertexInfos.size(), 2u);
        // A welded vertex takes index 0 from the vertex it joined; one that stays apart gets the
        // next index, 1. Hence the unique count less one in both outcomes.
        EXPECT_EQ(result.m_VertexInfos[1].m_iNewIndex, c.m_iUnique - 1) << c.m_szName;
        EXPECT_EQ(result.m_VertexInfos[1].m_pMergeLink != nullptr, c.m_iUnique == 1) << c.m_szName;
    }
}

TEST(ZQBGeometryOptimizeTest, RunsAlongEachAxisWeldChainsAndKeepTheFirstVertex)
{
    // Vertices 0, 2 and 3 alike (3 out of order along x), 1 far.
    CFakeGeometry g;
    // Along x the order is 2, 3, 0, 1, with 0, 0.002 and 0.004 for the three close ones. Vertex 0
    // comes last of those three, so keeping it shows that the lowest original number survives, not
    // the first one swept.
    g.m_Positions = {{0.004f, 0, 0, 9, 9, 9, 0, 0.003f, 0, 0.002f, 0, 0.001f}};
    // One empty entry, not an empty list: key frame 0 must exist to be asked for, and then answers
    // null.
    g.m_Normals = {{}};
    CGeometryOptimOption o = Options();
    CGeometryOptimResultInfo result;
    ASSERT_TRUE(PreCalcOptimization(&g, result, o));
    EXPECT_EQ(result.m_iUniqueCount, 2);
    std::vector<int> indices;
    for (SOptimVertexInfo const& v : result.m_VertexInfos)
    {
        indices.push_back(v.m_iNewIndex);
    }
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 0, 0}));
    // Root() is compared rather than m_pMergeLink, because vertex 3 may hang on vertex 0 through
    // another merged vertex. The links point into m_VertexInfos itself, so addresses can be
    // compared.
    EXPECT_EQ(result.m_VertexInfos[3].Root(), &result.m_VertexInfos[0]);
    ASSERT_NE(result.m_pUniqueVertices, nullptr);
    // The kept vertex retains its own position exactly; merged positions are not averaged into it.
    EXPECT_EQ(result.m_pUniqueVertices->m_Positions[0], (std::vector<float>{0.004f, 0, 0, 9, 9, 9}));
    // Two unique vertices of four bytes give the eight zeros, although the geometry supplied no
    // colours.
    EXPECT_EQ(result.m_pUniqueVertices->m_Colors, (std::vector<uint8_t>(8, 0))) << "the shared zero colour";

    result.Clear();
    EXPECT_TRUE(result.m_VertexInfos.empty());
    EXPECT_EQ(result.m_pUniqueVertices, nullptr);
    EXPECT_EQ(result.m_iUniqueCount, 0);
    // The caller owns what the factory returns, so it goes straight into a unique_ptr.
    std::unique_ptr<CGeometryOptimResultInfo> pMade(CreateCGeometryOptimResultInfo());
    EXPECT_EQ(pMade->m_iVertexCount, 0);
    EXPECT_EQ(pMade->m_pUniqueVertices, nullptr);
}

TEST(ZQBGeometryOptimizeTest, PruningHandsThePrunedWeightBackEvenly)
{
    struct Case
    {
        char const* m_szName;
        float m_afIn[4];
        float m_afOut[4];
        int m_iLeft, m_iPruned;
        uint8_t m_u8LastId;
    };
    // The 0.04 pruned from the fourth influence, shared among the three left: about 0.0133 each.
    float const t = 0.04f / 3.0f;
    // Worked at a minimum of 0.05. In the third case 0.02 and 0.01 go, and their 0.03 returns as
    // 0.015 to each survivor: 0.815 and 0.185. In the first case the tiny remainder is dropped
    // without counting as pruned. The last bone index becomes 0 just where slot 3 itself was
    // pruned; a slot already weighing 0 keeps its 9.
    Case const cases[] = {
        {"a first weight of 0.999995 is whole", {0.999995f, 0.000005f, 0, 0}, {1, 0, 0, 0}, 1, 0, 9},
        {"the fourth pruned: thirds", {0.7f, 0.2f, 0.06f, 0.04f}, {0.7f + t, 0.2f + t, 0.06f + t, 0}, 3, 1, 0},
        {"the third and fourth: halves", {0.8f, 0.17f, 0.02f, 0.01f}, {0.815f, 0.185f, 0, 0}, 2, 2, 0},
        {"all but the first: whole", {0.96f, 0.03f, 0.01f, 0}, {1, 0, 0, 0}, 1, 2, 9},
        {"nothing below the minimum", {0.5f, 0.3f, 0.2f, 0}, {0.5f, 0.3f, 0.2f, 0}, 3, 0, 9},
    };
    for (Case const& c : cases)
    {
        float w[4];
        // Pruning edits the weights in place and the table is constant, so it works on a copy; 16
        // bytes are the four floats.
        std::memcpy(w, c.m_afIn, 16);
        uint8_t ids[4] = {1, 2, 3, 9};
        float fPruned = -1.0f;
        // Starting at -1 shows that the count is written even when nothing is pruned, where 0 is
        // expected.
        int iPruned = -1;
        EXPECT_EQ(PruneBonesWeights(w, ids, 0.05f, fPruned, iPruned), c.m_iLeft) << c.m_szName;
        EXPECT_EQ(iPruned, c.m_iPruned) << c.m_szName;
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(w[k], c.m_afOut[k], 1e-6f) << c.m_szName << " " << k;
        }
        // Whatever is pruned, the weights must still sum to 1, or a skinned vertex would be scaled
        // towards the origin.
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f) << c.m_szName;
        EXPECT_EQ(ids[3], c.m_u8LastId) << c.m_szName;
    }

    // Through the weld: the copies are pruned, the geometry's own arrays not, and counted.
    CFakeGeometry g = TwoVertices();
    // Vertex 0 loses its fourth influence and keeps three. Vertex 1 counts as whole, with one
    // influence and none pruned.
    g.m_Weights = {0.7f, 0.2f, 0.06f, 0.04f, 0.999995f, 0.000005f, 0, 0};
    CGeometryOptimOption o = Options();
    o.m_fMinBoneWeight = 0.05f;
    CGeometryOptimResultInfo result;
    ASSERT_TRUE(PreCalcOptimization(&g, result, o));
    EXPECT_EQ(g.m_Weights[3], 0.04f);
    // Four floats a vertex: entry 3 is the last slot of vertex 0, entry 4 the first slot of vertex
    // 1.
    EXPECT_EQ(result.m_AllocBonesWeights[3], 0.0f);
    EXPECT_EQ(result.m_AllocBonesWeights[4], 1.0f);
    EXPECT_EQ(result.m_aiInfluences[3], 1);
    EXPECT_EQ(result.m_aiInfluences[1], 1);
    EXPECT_EQ(result.m_aiPruned[1], 1);
    // The margin of 0.000001 also shows that the 0.000005 dropped from vertex 1 is not added to
    // this sum.
    EXPECT_NEAR(result.m_fPrunedWeights, 0.04f, 1e-6f);
    // The vertex infos point into the result's pruned copies, so they are valid only as long as
    // those arrays are left in place.
    EXPECT_EQ(result.m_VertexInfos[0].m_pWeights, result.m_AllocBonesWeights.data());
}

namespace
{
// Four vertices (1 and 2 alike), two triangles (0 1 3) and (0 2 3), two
// materials; skinned when asked.
struct SOptimLwGeometry
{
    explicit SOptimLwGeometry(bool a_bSkin = false, int a_iMaterials = 2)
    {
        m_pGeometry = LpGeometryCreate(4, 2, GeometryPrelit | GeometryNormals | GeometryTextured);
        LpTestGeometryAddMaterials(m_pGeometry, a_iMaterials);
        LwV3d const positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        for (int v = 0; v < 4; ++v)
        {
            m_pGeometry->morphTargets[0].vertexPositions[v] = positions[v];
            m_pGeometry->morphTargets[0].normals[v] = {0, 0, 1};
            m_pGeometry->preLitColors[v] = {7, 7, 7, 255};
            // Texture coordinates follow the position, so vertices 1 and 2 agree here too, while 0
            // and 3 differ from them and from each other.
            m_pGeometry->texCoords[0][v] = {positions[v].x, positions[v].y};
        }
        // The fourth number is the material: with one material both triangles use 0, with two the
        // second triangle uses 1.
        LwUInt16 const triangles[2][4] = {{0, 1, 3, 0}, {0, 2, 3, LwUInt16(a_iMaterials - 1)}};
        for (int t = 0; t < 2; ++t)
        {
            LpGeometryTriangleSetVertexIndices(m_pGeometry, &m_pGeometry->triangles[t], triangles[t][0], triangles[t][1],
                                               triangles[t][2]);
            m_pGeometry->triangles[t].materialIndex = triangles[t][3];
        }
        LpGeometryUnlock(m_pGeometry);
        if (a_bSkin)
        {
            LwMatrixWeights const weights[4] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}};
            // Four one-byte bone indices to a word, lowest byte first: 0x0201 puts vertices 1 and
            // 2 half on bone 1 and half on bone 2. Vertex 3 is wholly on bone 2.
            LwUInt32 const indices[4] = {0, 0x0201, 0x0201, 2};
            LwMatrix matrices[3] = {};
            for (int b = 0; b < 3; ++b)
            {
                LwMatrixSetIdentity(&matrices[b]);
                // A different x for each bone lets a matrix be recognised after the skin is
                // rebuilt.
                matrices[b].pos = {float(b), 0, 0};
            }
            LpSkinGeometrySetSkin(m_pGeometry, LpSkinCreate(4, 3, weights, indices, matrices));
        }
    }
    ~SOptimLwGeometry() { LpGeometryDestroy(m_pGeometry); }
    // As a member it is up before the constructor body creates the geometry, and is torn down
    // after the destructor body has destroyed it.
    kwn::CLoadingWorld m_World;  // the scene library with its skin plug-in
    LpGeometry* m_pGeometry = nullptr;
};
}  // namespace

TEST(ZQBGeometryOptimizeTest, TheRewriteWeldsVerticesDropsDegenerateTrianglesAndMergesAlikeMaterials)
{
    for (int iMaterials : {1, 2})
    {
        SOptimLwGeometry s(false, iMaterials);
        LpGeometry* g = s.m_pGeometry;
        LpMaterial* pFirst = LpGeometryGetMaterial(g, 0);
        LpMaterial* pLast = LpGeometryGetMaterial(g, iMaterials - 1);
        if (iMaterials == 2)
        {
            pLast->color = pFirst->color;  // alike but for the colour, which this geometry does not tint by
            pLast->color.red = 200;
        }
        // Taken before the rewrite, since merging materials must neither add nor drop a reference.
        // With one material both pointers are the same object.
        LwInt16 const i16FirstRefs = pFirst->referenceCount, i16LastRefs = pLast->referenceCount;
        CGeometryOptimOption o = Options();
        CGeometryOptimResultInfo result;
        ASSERT_EQ(ZQBGeometryOptimizeLW(g, o, result), g);
        EXPECT_EQ(g->vertexCount, 3);
        ASSERT_EQ(g->triangleCount, 2);
        // Vertices 0, 1 and 3 survive and close up to 0, 1 and 2. Both triangles then read (0 1
        // 2), and both stay: being a duplicate does not remove a triangle.
        EXPECT_EQ(g->triangles[0].vertexIndices[2], 2) << "vertex 3 is the third kept";
        EXPECT_EQ(g->triangles[1].vertexIndices[1], 1) << "vertex 2 is vertex 1 now";
        EXPECT_EQ(g->morphTargets[0].vertexPositions[2].y, 1.0f);
        EXPECT_EQ(g->triangles[1].materialIndex, 0) << iMaterials << " materials";
        EXPECT_EQ(pFirst->referenceCount, i16FirstRefs);
        EXPECT_EQ(pLast->referenceCount, i16LastRefs) << "the list keeps its references";
        EXPECT_NE(g->meshHeader, nullptr) << "unlocked again";
    }
    // A triangle whose two corners weld goes.
    SOptimLwGeometry s;
    LpGeometryLock(s.m_pGeometry, GeometryLockAll);
    // The corners (1 2 3) become (1 1 2) after the weld, leaving no area.
    LpGeometryTriangleSetVertexIndices(s.m_pGeometry, &s.m_pGeometry->triangles[1], 1, 2, 3);
    LpGeometryUnlock(s.m_pGeometry);
    CGeometryOptimOption o = Options();
    CGeometryOptimResultInfo result;
    ASSERT_EQ(ZQBGeometryOptimizeLW(s.m_pGeometry, o, result), s.m_pGeometry);
    EXPECT_EQ(s.m_pGeometry->triangleCount, 1);
    // Colours told apart when the geometry tints by material: no merge.
    SOptimLwGeometry tinted;
    // The flag is added to those already set. The materials keep the colours they were added with,
    // and the second triangle must keep material 1.
    LpGeometrySetFlags(tinted.m_pGeometry, LpGeometryGetFlags(tinted.m_pGeometry) | GeometryTintByMaterial);
    ASSERT_EQ(ZQBGeometryOptimizeLW(tinted.m_pGeometry, o, result), tinted.m_pGeometry);
    EXPECT_EQ(tinted.m_pGeometry->triangles[1].materialIndex, 1);
    EXPECT_EQ(ZQBGeometryOptimizeLW(nullptr, o, result), nullptr);
}

TEST(ZQBGeometryOptimizeTest, ASkinnedGeometryGetsANewSkinOfTheUniqueWeights)
{
    SOptimLwGeometry s(true);
    // Confirms that the fixture attached a skin. The pointer is not read after the rewrite, which
    // puts another skin in its place.
    LpSkin const* pOld = LpSkinGeometryGetSkin(s.m_pGeometry);
    ASSERT_NE(pOld, nullptr);
    CGeometryOptimOption o = Options();
    CGeometryOptimResultInfo result;
    ASSERT_EQ(ZQBGeometryOptimizeLW(s.m_pGeometry, o, result), s.m_pGeometry);
    LpSkin const* pNew = LpSkinGeometryGetSkin(s.m_pGeometry);
    ASSERT_NE(pNew, nullptr);
    // The bones stay three though the vertices shrink from four to three, and bone 2 keeps its
    // matrix at x = 2.
    EXPECT_EQ(LpSkinGetNumBones(pNew), 3u);
    EXPECT_EQ(LpSkinGetSkinToBoneMatrices(pNew)[2].pos.x, 2.0f);
    EXPECT_EQ(LpSkinGetVertexBoneWeights(pNew)[1].w1, 0.5f);
    EXPECT_EQ(LpSkinGetVertexBoneIndices(pNew)[1], 0x0201u);
    EXPECT_EQ(LpSkinGetVertexBoneWeights(pNew)[2].w0, 1.0f) << "vertex 3's weights, now third";
    EXPECT_EQ(LpSkinGetVertexBoneIndices(pNew)[2], 2u);
}

TEST(ZQBGeometryOptimizeTest, WithoutRewriteTheGeometryStaysAndTheResultIsFilled)
{
    SOptimLwGeometry s;
    CGeometryOptimOption o = Options();
    // The weld is still worked out, but the geometry is left alone.
    o.m_bRewriteGeometry = false;
    CGeometryOptimResultInfo result;
    ASSERT_EQ(ZQBGeometryOptimizeLW(s.m_pGeometry, o, result), s.m_pGeometry);
    EXPECT_EQ(s.m_pGeometry->vertexCount, 4);
    EXPECT_EQ(s.m_pGeometry->triangleCount, 2);
    // Still the original corner and material; a rewrite would have made them 1 and 0.
    EXPECT_EQ(s.m_pGeometry->triangles[1].vertexIndices[1], 2);
    EXPECT_EQ(s.m_pGeometry->triangles[1].materialIndex, 1);
    // The unique count is the number after the weld, while m_iVertexCount keeps the number before
    // it.
    EXPECT_EQ(result.m_iUniqueCount, 3);
    EXPECT_EQ(result.m_iVertexCount, 4);
}

/*
 * Checks the triangle strip builders by turning their output back into triangles and comparing
 * those with the input. Strips feeds a triangle list through one build method and copies out the
 * indices of each resulting mesh; Decode reads such a strip back as triangles, and Canonical puts
 * both sides into a comparable order. Since builders may pick different strips for one input, most
 * checks compare sets of triangles, and exact index lists appear just for tiny inputs. Other tests
 * cover meshes per material, unconnected triangles, refused allocations and triangles with
 * repeated vertices.
 */
#include "SceneLib/world/LpTriStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using Triangle = std::array<LwUInt16, 3>;

// Opens an engine for each test, with the world plug-in attached before Open and the materials
// created after Start. m_pA is the material Strips falls back to when a test passes none.
struct LpTriStripTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    LpMaterial *m_pA = nullptr, *m_pB = nullptr;
    void SetUp() override {
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
        m_pA = LpMaterialCreate();
        m_pB = LpMaterialCreate();
        LwTakeErrorCode();
    }
    void TearDown() override {
        LpMaterialDestroy(m_pA);
        LpMaterialDestroy(m_pB);
    }
    // Builds with the method; the header is freed after the check.
    std::vector<std::vector<LwUInt16>> Strips(LpMeshTriStripMethod fpMethod, const std::vector<Triangle> &triangles,
                                              const std::vector<LpMaterial *> &materials = {}) {
        // When materials are given, they run parallel to triangles and must be at least as many.
        // The material index passed on is 0 for m_pA and 1 for every other material, so two
        // different materials can share index 1.
        LpBuildMesh *pBuild = _lpBuildMeshCreate(LwUInt32(triangles.size()));
        for (size_t i = 0; i < triangles.size(); ++i) {
            LpMaterial *pMaterial = materials.empty() ? m_pA : materials[i];
            _lpBuildMeshAddTriangle(pBuild, pMaterial, triangles[i][0], triangles[i][1], triangles[i][2],
                                    pMaterial == m_pA ? 0 : 1, 0, 0, 0);
        }
        LpMeshHeader *pHeader = fpMethod(pBuild, nullptr);
        _lpBuildMeshDestroy(pBuild);
        std::vector<std::vector<LwUInt16>> strips;
        // A refused build gives an empty list, which callers catch by checking the number of
        // strips first.
        if (!pHeader) {
            return strips;
        }
        EXPECT_EQ(pHeader->flags, 0x01u);
        LwUInt32 uTotal = 0;
        for (LwUInt32 m = 0; m < pHeader->meshCount; ++m) {
            const LpMesh &mesh = LpMeshHeaderMeshes(pHeader)[m];
            // The indices are copied out here because the header that holds them is destroyed
            // before Strips returns.
            strips.emplace_back(mesh.indices, mesh.indices + mesh.indexCount);
            m_materials.push_back(mesh.material);
            uTotal += mesh.indexCount;
        }
        EXPECT_EQ(pHeader->totalIndexCount, uTotal);
        _lpMeshDestroy(pHeader);
        return strips;
    }
    // Strips appends one entry per mesh and does not clear the list, so a test that reads it
    // should call Strips once.
    std::vector<LpMaterial *> m_materials;
};

// The strip's triangles with alternating winding, zero-area ones dropped,
// each rotated to start at its smallest index (or sorted, winding ignored).
std::vector<Triangle> Decode(const std::vector<LwUInt16> &strip, bool bWinding) {
    std::vector<Triangle> triangles;
    // A strip of n indices holds n - 2 triangles, so anything shorter than three decodes to none.
    for (size_t i = 2; i < strip.size(); ++i) {
        // Odd positions swap the first two corners to undo the alternating winding. The strip
        // 0,1,2,3 gives (0,1,2) at i = 2 and (2,1,3) at i = 3.
        Triangle t = (i & 1) ? Triangle{strip[i - 1], strip[i - 2], strip[i]} : Triangle{strip[i - 2], strip[i - 1], strip[i]};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) {
            continue;
        }
        if (bWinding) {
            // Rotation keeps the cyclic order: (2,1,3) becomes (1,3,2), still distinct from its
            // mirror image (1,2,3). Sorting would turn both into (1,2,3).
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        } else {
            std::sort(t.begin(), t.end());
        }
        triangles.push_back(t);
    }
    return triangles;
}

// Gives each triangle the same form as Decode does, then sorts the list so that the order of
// emission does not matter. Duplicates stay, so a triangle lost or emitted twice still shows as a
// difference.
std::vector<Triangle> Canonical(std::vector<Triangle> triangles, bool bWinding) {
    for (Triangle &t : triangles) {
        if (bWinding) {
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        } else {
            std::sort(t.begin(), t.end());
        }
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// This table and kIgnoreWinding must have the same length: the tests choose between them with ?:
// inside a range-for, which compiles just when both arrays have one type.
const LpMeshTriStripMethod kKeepWinding[] = {LpBuildMeshGenerateDefaultTriStrip, LpBuildMeshGeneratePreprocessTriStrip,
                                             LpBuildMeshGenerateExhaustiveTriStrip};
const LpMeshTriStripMethod kIgnoreWinding[] = {LpBuildMeshGenerateDefaultIgnoreWindingTriStrip,
                                               LpBuildMeshGeneratePreprocessIgnoreWindingTriStrip,
                                               LpBuildMeshGenerateExhaustiveIgnoreWindingTriStrip};

TEST_F(LpTriStripTest, SmallRuns) {
    using Strip = std::vector<LwUInt16>;
    // A lone triangle needs no joining indices and comes out as it went in.
    EXPECT_EQ(Strips(LpBuildMeshGenerateDefaultTriStrip, {{4, 5, 6}}), (std::vector<Strip>{{4, 5, 6}}));
    // Two isolated triangles: the one taken second heads the list and is emitted first.
    EXPECT_EQ(Strips(LpBuildMeshGenerateDefaultTriStrip, {{0, 1, 2}, {3, 4, 5}}),
              (std::vector<Strip>{{0, 1, 2, 2, 3, 3, 3, 4, 5}}));
    // One joining index fewer than above. The last triangle now ends at odd position 7 and decodes
    // as (4,3,5), which is flipped; the extra 3 in the winding-keeping strip moves it to position
    // 8, where it reads (3,4,5).
    EXPECT_EQ(Strips(LpBuildMeshGenerateDefaultIgnoreWindingTriStrip, {{0, 1, 2}, {3, 4, 5}}),
              (std::vector<Strip>{{0, 1, 2, 2, 3, 3, 4, 5}}));
    // Neighbours across (1,2) with opposite winding: one strip of four.
    for (LpMeshTriStripMethod fpMethod : kKeepWinding) {
        // The first triangle runs along the shared edge as 1 to 2, the second as 2 to 1, which is
        // what makes them neighbours when winding counts.
        std::vector<Strip> strips = Strips(fpMethod, {{0, 1, 2}, {2, 1, 3}});
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_EQ(strips[0].size(), 4u);
        EXPECT_EQ(Canonical(Decode(strips[0], true), true), Canonical({{0, 1, 2}, {2, 1, 3}}, true));
    }
    // The same winding on the shared edge: no neighbours, two strips joined.
    std::vector<Strip> strips = Strips(LpBuildMeshGenerateDefaultTriStrip, {{0, 1, 2}, {1, 2, 3}});
    ASSERT_EQ(strips.size(), 1u);
    // Two separate triangles already take 6 indices, so a larger count shows that joining indices
    // were added.
    EXPECT_GT(strips[0].size(), 6u);
    EXPECT_EQ(Canonical(Decode(strips[0], true), true), Canonical({{0, 1, 2}, {1, 2, 3}}, true));
}

TEST_F(LpTriStripTest, OneMeshPerMaterialRun) {
    LpMaterial *pTranslucent = LpMaterialCreate();
    const LwRGBA colour = {1, 1, 1, 100};
    LpMaterialSetColor(pTranslucent, &colour);
    // The two translucent triangles are not adjacent in the input, yet four triangles must give
    // three meshes. The translucent material and m_pB are both passed with index 1, so index alone
    // does not separate them.
    std::vector<std::vector<LwUInt16>> strips = Strips(LpBuildMeshGenerateDefaultTriStrip, {{0, 1, 2}, {2, 1, 3}, {4, 5, 6}, {7, 8, 9}},
                                                       {pTranslucent, m_pB, pTranslucent, m_pA});
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(m_materials, (std::vector<LpMaterial *>{m_pA, m_pB, pTranslucent}));  // opaque by index, then translucent
    // The m_pA triangle was added last but comes first, through its index 0.
    EXPECT_EQ(strips[0], (std::vector<LwUInt16>{7, 8, 9}));
    LpMaterialDestroy(pTranslucent);
}

// Random meshes on a grid: some triangles dropped, some flipped, so runs have
// lone triangles, same-winding pairs and every adjacency count.
TEST_F(LpTriStripTest, RandomMeshesDecodeToTheirTriangles) {
    for (unsigned uSeed : {1u, 2u, 3u, 4u}) {
        // A fixed seed makes mt19937 give the same mesh on every run, so a failure can be repeated
        // from the traced seed.
        std::mt19937 random(uSeed);
        std::vector<Triangle> triangles;
        const int iSide = 14;
        for (int y = 0; y < iSide; ++y) {
            for (int x = 0; x < iSide; ++x) {
                // Corners of one cell in a grid of 15 vertices per row. The first cell has a = 0,
                // b = 1, c = 15, d = 16, giving (0,15,1) and (1,15,16), which cross their shared
                // edge in opposite directions.
                const LwUInt16 a = LwUInt16(y * (iSide + 1) + x), b = LwUInt16(a + 1), c = LwUInt16(a + iSide + 1),
                               d = LwUInt16(c + 1);
                for (Triangle t : {Triangle{a, c, b}, Triangle{b, c, d}}) {
                    if (random() % 5 == 0) {
                        continue;
                    }
                    if (random() % 7 == 0) {
                        // Swapping two corners reverses the winding, so the triangle no longer
                        // matches unflipped neighbours when winding is kept.
                        std::swap(t[1], t[2]);
                    }
                    triangles.push_back(t);
                }
            }
        }
        SCOPED_TRACE(uSeed);
        for (bool bWinding : {true, false}) {
            for (LpMeshTriStripMethod fpMethod : bWinding ? kKeepWinding : kIgnoreWinding) {
                std::vector<std::vector<LwUInt16>> strips = Strips(fpMethod, triangles);
                ASSERT_EQ(strips.size(), 1u);
                EXPECT_EQ(Canonical(Decode(strips[0], bWinding), bWinding), Canonical(triangles, bWinding));
                EXPECT_LT(strips[0].size(), 3 * triangles.size());  // strips, not a list
            }
        }
    }
}

// Triangles that share no edge (each edge looked up and none found) once
// filled the builders' edge table, and the search for a free slot never ended.
TEST_F(LpTriStripTest, RunsOfUnconnectedTrianglesFinish) {
    for (LwUInt16 uCount : {26, 200}) {
        std::vector<Triangle> triangles;
        for (LwUInt16 i = 0; i < uCount; ++i) {
            // Each vertex belongs to exactly one triangle, so no edge can be shared. The strip
            // length is not compared with a list here, since joining indices make it longer.
            triangles.push_back(Triangle{LwUInt16(3 * i), LwUInt16(3 * i + 1), LwUInt16(3 * i + 2)});
        }
        SCOPED_TRACE(uCount);
        for (bool bWinding : {true, false}) {
            for (LpMeshTriStripMethod fpMethod : bWinding ? kKeepWinding : kIgnoreWinding) {
                std::vector<std::vector<LwUInt16>> strips = Strips(fpMethod, triangles);
                ASSERT_EQ(strips.size(), 1u);
                EXPECT_EQ(Canonical(Decode(strips[0], bWinding), bWinding), Canonical(triangles, bWinding));
            }
        }
    }
}

TEST_F(LpTriStripTest, StripFlaggedOwnersUseTheDefaultBuilder) {
    LpMeshTriStripMethod fpMethod = nullptr;
    LpMeshGetTriStripMethod(&fpMethod, nullptr);
    EXPECT_EQ(fpMethod, LpBuildMeshGenerateDefaultTriStrip);
    LpBuildMesh *pBuild = _lpBuildMeshCreate(2);
    _lpBuildMeshAddTriangle(pBuild, m_pA, 0, 1, 2, 0, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, m_pA, 2, 1, 3, 0, 0, 0, 0);
    LpMeshHeader *pHeader = _lpMeshOptimise(pBuild, 1);
    ASSERT_NE(pHeader, nullptr);
    EXPECT_EQ(LpMeshHeaderGetPrimType(pHeader), PrimTriStrip);
    // Two triangles sharing edge 1-2 fit in one strip of four indices.
    EXPECT_EQ(pHeader->totalIndexCount, 4u);
    _lpMeshDestroy(pHeader);

    // Each allocation fails in turn until the builder has them all: the
    // growth of the module's working block (each run is larger than the one
    // before, so it outgrows the block kept), the run table, the joined
    // strip, the header.
    int iRefused = 0;
    bool bBuilt = false;
    // The limit of 50 ends the loop if no build succeeds. It also keeps the largest run at 9800
    // triangles, within LwUInt16.
    for (long iFail = 1; !bBuilt && iFail < 50; ++iFail) {
        const LwUInt16 uTriangles = LwUInt16(200 * iFail);
        LpBuildMesh *pMore = _lpBuildMeshCreate(uTriangles);
        for (LwUInt16 t = 0; t < uTriangles; ++t) {
            // Odd triangles swap their last two corners: t = 0 gives (0,1,2) and t = 1 gives
            // (1,3,2). Neighbours thus cross their shared edge in opposite directions and form one
            // long run.
            _lpBuildMeshAddTriangle(pMore, m_pA, t, t & 1 ? t + 2 : t + 1, t & 1 ? t + 1 : t + 2, 0, 0, 0, 0);
        }
        // Counted after pMore is created and compared before it is destroyed, so that block
        // cancels out. A refused build has to leave the count unchanged, just as a finished one
        // does once its header is destroyed.
        const size_t uLive = LwTestMemory::s_Live.size();
        // Reset directly before the build, so iFail counts the builder's own allocations and not
        // those of the build mesh.
        LwTestMemory::s_iCount = 0;
        LwTestMemory::s_iFailAt = iFail;
        LpMeshHeader *pResult = LpBuildMeshGenerateDefaultTriStrip(pMore, nullptr);
        LwTestMemory::s_iFailAt = 0;
        if (pResult) {
            bBuilt = true;
            _lpMeshDestroy(pResult);
        } else {
            ++iRefused;
            EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM);
        }
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
        _lpBuildMeshDestroy(pMore);
    }
    EXPECT_TRUE(bBuilt);
    EXPECT_GE(iRefused, 4);  // the first allocation and those after it
}

// Triangles with a repeated vertex, among few vertices: every proper triangle
// keeps its winding, whichever builder strips it.
TEST_F(LpTriStripTest, DegenerateTrianglesLeaveTheirNeighboursWindingAlone) {
    // In the hand-made mesh both degenerate triangles touch edges of the proper one, (0,1,2),
    // where they could be mistaken for neighbours.
    std::vector<std::vector<Triangle>> meshes = {{{0, 1, 2}, {2, 1, 2}, {0, 2, 2}}};
    for (unsigned uSeed = 1; uSeed <= 200; ++uSeed) {
        std::mt19937 random(uSeed);
        const int iVertices = 3 + int(random() % 5);
        // With 3 vertices the odd seeds use 65533 to 65535, the top of the 16-bit index range;
        // even seeds start at 0.
        const LwUInt16 uBase = (uSeed & 1) ? 65535 - LwUInt16(iVertices) + 1 : 0;  // up to the last vertex
        std::vector<Triangle> &triangles = meshes.emplace_back();
        for (int i = 1 + int(random() % 30); i > 0; --i) {
            // Braced initialisers are evaluated left to right, so the random values land in the
            // same corners on every compiler.
            triangles.push_back({LwUInt16(uBase + random() % iVertices), LwUInt16(uBase + random() % iVertices),
                                 LwUInt16(uBase + random() % iVertices)});
        }
    }
    for (size_t m = 0; m < meshes.size(); ++m) {
        // The expected list leaves out triangles with a repeated vertex, as Decode does. A mesh
        // with no proper triangle must still yield one strip, which then decodes to nothing.
        std::vector<Triangle> proper;
        for (const Triangle &t : meshes[m]) {
            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) {
                proper.push_back(t);
            }
        }
        for (bool bWinding : {true, false}) {
            for (LpMeshTriStripMethod fpMethod : bWinding ? kKeepWinding : kIgnoreWinding) {
                std::vector<std::vector<LwUInt16>> strips = Strips(fpMethod, meshes[m]);
                ASSERT_EQ(strips.size(), 1u);
                ASSERT_EQ(Canonical(Decode(strips[0], bWinding), bWinding), Canonical(proper, bWinding))
                    << "mesh " << m << (bWinding ? ", winding kept" : ", winding ignored");
            }
        }
    }
}

}  // namespace

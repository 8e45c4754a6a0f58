// The polygon-graph strip builder: small runs, strip costs, tunnelling, the
// graph's invariants after each search, random meshes decoded back to their
// triangles, and allocations refused one after another.
#include "SceneLib/world/LpTriStripGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using GraphTriangle = std::array<LwUInt16, 3>;

// Fixture for every test here: a started engine and four materials, which bounds the material
// numbers a test may pass to Build to 0 through 3. The engine is a member, so it outlives TearDown
// and the materials are destroyed while it still exists.
struct LpTriStripGraphTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    std::vector<LpMaterial *> m_materials;
    void SetUp() override {
        // A failed ASSERT leaves SetUp at once and gtest skips the test body but still runs
        // TearDown, which then finds m_materials empty and destroys nothing.
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
        for (int i = 0; i < 4; ++i) {
            m_materials.push_back(LpMaterialCreate());
        }
        // Takes off any code the set-up left, so an error read later belongs to the test.
        LwTakeErrorCode();
    }
    void TearDown() override {
        for (LpMaterial *m : m_materials) {
            LpMaterialDestroy(m);
        }
    }
    // Without a materials list every triangle gets material 0; otherwise the list needs one entry
    // per triangle. The caller destroys the result.
    LpBuildMesh *Build(const std::vector<GraphTriangle> &triangles, const std::vector<int> &materials = {}) {
        // An empty list still asks for room for one triangle.
        LpBuildMesh *b = _lpBuildMeshCreate(LwUInt32(triangles.size() ? triangles.size() : 1));
        for (size_t i = 0; i < triangles.size(); ++i) {
            const int m = materials.empty() ? 0 : materials[i];
            _lpBuildMeshAddTriangle(b, m_materials[size_t(m)], triangles[i][0], triangles[i][1], triangles[i][2],
                                    LwUInt16(m), 0, 0, 0);
        }
        return b;
    }
};

// A strip's triangles as a decoder makes them, alternating winding, degenerate ones dropped.
std::vector<GraphTriangle> GraphDecode(const LwUInt16 *s, LwUInt32 n) {
    std::vector<GraphTriangle> out;
    for (LwUInt32 i = 2; i < n; ++i) {
        // At odd positions the first two corners trade places, matching Formed in the writer.
        // Indices 0 1 2 3 give (0,1,2) at i = 2 and (2,1,3) at i = 3.
        GraphTriangle t = (i & 1) ? GraphTriangle{s[i - 1], s[i - 2], s[i]} : GraphTriangle{s[i - 2], s[i - 1], s[i]};
        // Joins between strips repeat indices, and the triangles those form are dropped here.
        if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) {
            out.push_back(t);
        }
    }
    return out;
}

// Brings two triangle lists to one comparable order. Keeping winding, each triangle is only
// rotated until its smallest corner leads: (2,1,3) becomes (1,3,2), still distinct from (1,2,3).
// Otherwise its corners are sorted and both become (1,2,3). Duplicates stay, so a triangle written
// twice or lost once makes the lists differ.
std::vector<GraphTriangle> GraphCanonical(std::vector<GraphTriangle> v, bool bWinding) {
    for (GraphTriangle &t : v) {
        if (bWinding) {
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        } else {
            std::sort(t.begin(), t.end());
        }
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Every polygon has at most two strip edges, the end list holds exactly those
// with fewer than two, and no strip closes on itself.
void GraphExpectSound(LpTriStripMesh *m) {
    // The polygons lie directly behind the header in the same block, so they can be indexed as an
    // array.
    auto *p0 = reinterpret_cast<LpTriStripPolygon *>(m + 1);
    for (LwUInt32 i = 0; i < m->polygonCount; ++i) {
        LpTriStripPolygon *p = &p0[i];
        LwUInt32 n = 0;
        // All three slots are read without a null test, so border edges with no neighbour must be
        // present too.
        for (LpTriStripEdge *e : p->edges) {
            n += e->strip;
        }
        ASSERT_LE(n, 2u) << i;
        // A polygon with no strip edge counts as an end as well: it is a strip of one.
        EXPECT_EQ(p->endLink.m_pNext != nullptr, n < 2) << i;
        if (n == 1) {
            LpTriStripPolygon *pPrev = nullptr, *q = p;
            // Walks from this end to the other. A strip of all polygonCount polygons needs
            // polygonCount steps to reach null, so the bound allows for that and still stops a
            // walk that would go round forever.
            for (LwUInt32 k = 0; q && k <= m->polygonCount; ++k) {
                // The null previous polygon on the first step lets the walk take the only strip
                // edge; afterwards pPrev keeps it from turning back.
                LpTriStripPolygon *pNext = LpTriStripPolygonFollowStrip(q, pPrev);
                pPrev = q;
                q = pNext;
                ASSERT_NE(q, p);
            }
            EXPECT_EQ(q, nullptr);
        }
    }
}

// Counts each marked edge once, through the edge list, although two polygons point to it. A strip
// of n polygons therefore contributes n - 1.
LwUInt32 GraphStripEdges(LpTriStripMesh *m) {
    LwUInt32 n = 0;
    for (LwLLLink *l = m->edgeList.m_pNext; l != &m->edgeList; l = l->m_pNext) {
        n += reinterpret_cast<LpTriStripEdge *>(reinterpret_cast<LwUInt8 *>(l) - offsetof(LpTriStripEdge, meshLink))->strip;
    }
    return n;
}

// A grid of side s with some triangles dropped, flipped, doubled or made degenerate.
std::vector<GraphTriangle> GraphRandomMesh(std::mt19937 &rnd, size_t uCount) {
    std::vector<GraphTriangle> v;
    // Cells per side, at two triangles a cell, with spare room for dropped ones: 40 triangles give
    // 4 + 2 = 6, so 36 cells offer 72.
    const int s = int(std::sqrt(double(uCount) / 2.0)) + 2;
    for (int y = 0; y < s && v.size() < uCount; ++y) {
        for (int x = 0; x < s && v.size() < uCount; ++x) {
            // A row of s cells has s + 1 vertices. With s = 6, cell (1, 2) gets a = 2 * 7 + 1 =
            // 15, b = 16, c = 22 and d = 23.
            const LwUInt16 a = LwUInt16(y * (s + 1) + x), b = LwUInt16(a + 1), c = LwUInt16(a + s + 1),
                           d = LwUInt16(c + 1);
            // The two triangles run along the diagonal b-c in opposite directions, so they wind
            // alike until one is flipped.
            for (GraphTriangle t : {GraphTriangle{a, c, b}, GraphTriangle{b, c, d}}) {
                const unsigned k = unsigned(rnd() % 20);
                if (k == 0 || v.size() >= uCount) {
                    continue;
                }
                if (k == 1) {
                    std::swap(t[1], t[2]);
                } else if (k == 2) {
                    // This copy comes on top of the push below, so the mesh can end one triangle
                    // over uCount. Doubling also puts more than two polygons on an interior edge,
                    // which has only two polygon slots.
                    v.push_back(t);
                } else if (k == 3) {
                    t[2] = t[0];
                }
                v.push_back(t);
            }
        }
    }
    return v;
}

// Passes stop once the improvement measure is below 0.001, and tunnels reach at most six edges.
const LpTriStripTunnelData c_kGraphTunnel = {1.0f, 6, LpTriStripDefaultCost, nullptr};

TEST_F(LpTriStripGraphTest, SmallRunsAndTheirHeaders) {
    const LpTriStripData data = {0, LpTriStripMeshQuick, nullptr};
    {
        LpBuildMesh *b = Build({{0, 1, 1}, {4, 5, 6}, {7, 7, 7}});
        LpMeshHeader *h = LpBuildMeshGenerateTriStrip(b, const_cast<LpTriStripData *>(&data));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->flags, 0x01u);
        EXPECT_EQ(h->serialNumber, 0u);
        ASSERT_EQ(h->meshCount, 1u);
        const LpMesh &mesh = LpMeshHeaderMeshes(h)[0];
        // The lone triangle keeps its own order because the writer tries edge 1 first, which gives
        // the pattern 4 5 6, and a later pattern must be shorter to replace it.
        EXPECT_EQ(std::vector<LwUInt16>(mesh.indices, mesh.indices + mesh.indexCount), (std::vector<LwUInt16>{4, 5, 6}));
        EXPECT_EQ(h->totalIndexCount, 3u);
        _lpMeshDestroy(h);
        _lpBuildMeshDestroy(b);
    }
    {
        // Only degenerate triangles: the default builder's header for no triangles.
        LpBuildMesh *b = Build({{0, 1, 1}, {2, 2, 3}});
        LpMeshHeader *h = LpBuildMeshGenerateTriStrip(b, const_cast<LpTriStripData *>(&data));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->flags, 0x01u);
        EXPECT_EQ(h->meshCount, 0u);
        EXPECT_EQ(h->totalIndexCount, 0u);
        _lpMeshDestroy(h);
        _lpBuildMeshDestroy(b);
    }
}

TEST_F(LpTriStripGraphTest, DefaultCostsAndTunnelsOfLengthZero) {
    // Chains along a row: (0,1,2), (2,1,3), (2,3,4), ...: no vertex in four in a row.
    auto row = [](LwUInt16 n) {
        std::vector<GraphTriangle> v;
        for (LwUInt16 i = 0; i < n; ++i) {
            // Odd triangles swap their first two corners, as a decoder does, so the whole row
            // winds one way.
            v.push_back(i & 1 ? GraphTriangle{LwUInt16(i + 1), LwUInt16(i), LwUInt16(i + 2)}
                              : GraphTriangle{LwUInt16(i), LwUInt16(i + 1), LwUInt16(i + 2)});
        }
        return v;
    };
    // A fan about vertex 0: every window of four shares it.
    auto fan = [](LwUInt16 n) {
        std::vector<GraphTriangle> v;
        for (LwUInt16 i = 0; i < n; ++i) {
            v.push_back({0, LwUInt16(i + 1), LwUInt16(i + 2)});
        }
        return v;
    };
    const struct {
        const char *m_pWhat;
        std::vector<GraphTriangle> triangles;
        // Rows cost the same at each length tried; the fan of four costs 10001 more, and its fifth
        // triangle adds another 10000.
        LwUInt32 uCost;
    } aCases[] = {
        {"one", row(1), 40000}, {"two", row(2), 40000}, {"three", row(3), 40000},
        {"row of six", row(6), 40000}, {"fan of four", fan(4), 50001}, {"fan of five", fan(5), 60001},
    };
    for (const auto &c : aCases) {
        std::vector<const LpBuildMeshTriangle *> ptrs;
        LpBuildMesh *b = Build(c.triangles);
        for (LwUInt32 i = 0; i < b->triangleCount; ++i) {
            ptrs.push_back(&b->triangles[i]);
        }
        LpTriStripMesh *m = _lpTriStripMeshCreate(ptrs.data(), LwUInt32(ptrs.size()));
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(LpTriStripMeshQuick(m, nullptr), m);
        const LwUInt32 uBefore = GraphStripEdges(m);
        EXPECT_EQ(uBefore, c.triangles.size() - 1) << c.m_pWhat;  // one strip
        auto *pEnd = reinterpret_cast<LpTriStripPolygon *>(reinterpret_cast<LwUInt8 *>(m->endList.m_pNext) -
                                                           offsetof(LpTriStripPolygon, endLink));
        // The stamp must be non-zero to stand apart, since a testFrame of 0 also marks a polygon
        // the quick search has placed.
        EXPECT_EQ(LpTriStripDefaultCost(pEnd, 77, nullptr), c.uCost) << c.m_pWhat;
        const LpTriStripTunnelData none = {1.0f, 0, LpTriStripDefaultCost, nullptr};
        EXPECT_EQ(LpTriStripMeshTunnel(m, const_cast<LpTriStripTunnelData *>(&none)), m);
        EXPECT_EQ(GraphStripEdges(m), uBefore);
        _lpTriStripMeshDestroy(m);
        _lpBuildMeshDestroy(b);
    }
}

TEST_F(LpTriStripGraphTest, RandomMeshesDecodeToTheirTrianglesWithTheirWindings) {
    // A fixed seed repeats the same meshes on every run, so a failure can be reproduced.
    std::mt19937 rnd(1234);
    const size_t aSizes[] = {1, 2, 3, 7, 40, 333, 2000};
    LwUInt32 uQuickEdges = 0, uTunnelEdges = 0;
    for (size_t uSize : aSizes) {
        for (int iMaterials = 1; iMaterials <= 4; ++iMaterials) {
            const std::vector<GraphTriangle> tris = GraphRandomMesh(rnd, uSize);
            std::vector<int> mats;
            for (size_t i = 0; i < tris.size(); ++i) {
                mats.push_back(int(rnd() % unsigned(iMaterials)));
            }
            // The graph: quick, then tunnelled, sound after each.
            {
                LpBuildMesh *b = Build(tris);
                std::vector<const LpBuildMeshTriangle *> ptrs;
                for (LwUInt32 i = 0; i < b->triangleCount; ++i) {
                    const LwUInt16 *v = b->triangles[i].vertexIndex;
                    // The builder drops degenerate triangles before it creates a graph; calling
                    // the graph functions directly means doing that here.
                    if (v[0] != v[1] && v[1] != v[2] && v[0] != v[2]) {
                        ptrs.push_back(&b->triangles[i]);
                    }
                }
                // A small random mesh may hold only degenerate triangles, which leaves no graph to
                // search.
                if (!ptrs.empty()) {
                    LpTriStripMesh *m = _lpTriStripMeshCreate(ptrs.data(), LwUInt32(ptrs.size()));
                    LpTriStripMeshQuick(m, nullptr);
                    GraphExpectSound(m);
                    const LwUInt32 uQuick = GraphStripEdges(m);
                    LpTriStripMeshTunnel(m, const_cast<LpTriStripTunnelData *>(&c_kGraphTunnel));
                    GraphExpectSound(m);
                    // Strips number polygons minus strip edges, so ten polygons with seven such
                    // edges form three strips. Tunnelling may only keep or lower that number.
                    EXPECT_GE(GraphStripEdges(m), uQuick);
                    _lpTriStripMeshDestroy(m);
                    // Tunnelling alone, from no strips at all.
                    m = _lpTriStripMeshCreate(ptrs.data(), LwUInt32(ptrs.size()));
                    LpTriStripMeshTunnel(m, const_cast<LpTriStripTunnelData *>(&c_kGraphTunnel));
                    GraphExpectSound(m);
                    uQuickEdges += uQuick;
                    uTunnelEdges += GraphStripEdges(m);
                    _lpTriStripMeshDestroy(m);
                }
                _lpBuildMeshDestroy(b);
            }
            for (int iSearch = 0; iSearch < 2; ++iSearch) {
                for (LwUInt32 uFree : {0u, 1u}) {
                    SCOPED_TRACE(testing::Message() << uSize << " triangles, " << iMaterials << " materials, search "
                                                    << iSearch << ", winding free " << uFree);
                    const LpTriStripData data = {uFree, iSearch ? LpTriStripMeshTunnel : LpTriStripMeshQuick,
                                                 iSearch ? const_cast<LpTriStripTunnelData *>(&c_kGraphTunnel) : nullptr};
                    LpBuildMesh *b = Build(tris, mats);
                    LpMeshHeader *h = LpBuildMeshGenerateTriStrip(b, const_cast<LpTriStripData *>(&data));
                    ASSERT_NE(h, nullptr);
                    EXPECT_EQ(h->serialNumber, 0u);
                    LwUInt32 uTotal = 0;
                    for (LwUInt32 k = 0; k < h->meshCount; ++k) {
                        const LpMesh &mesh = LpMeshHeaderMeshes(h)[k];
                        std::vector<GraphTriangle> want;
                        for (size_t i = 0; i < tris.size(); ++i) {
                            const GraphTriangle &t = tris[i];
                            if (m_materials[size_t(mats[i])] == mesh.material && t[0] != t[1] && t[1] != t[2] &&
                                t[0] != t[2]) {
                                want.push_back(t);
                            }
                        }
                        // A record exists only for a run with at least one proper triangle.
                        ASSERT_FALSE(want.empty());
                        // Six is the writer's longest pattern and also the storage reserved per
                        // triangle, so a higher count would mean writing past the run's share.
                        EXPECT_LE(mesh.indexCount, 6 * want.size());
                        // When winding is free only the corner sets have to match, so both sides
                        // are canonicalised without it.
                        EXPECT_EQ(GraphCanonical(GraphDecode(mesh.indices, mesh.indexCount), !uFree),
                                  GraphCanonical(want, !uFree));
                        uTotal += mesh.indexCount;
                    }
                    EXPECT_EQ(h->totalIndexCount, uTotal);
                    _lpMeshDestroy(h);
                    _lpBuildMeshDestroy(b);
                }
            }
        }
    }
    // Tunnelling alone builds strips too, if shorter ones than the quick search's.
    EXPECT_GT(uTunnelEdges, uQuickEdges / 2);
}

TEST_F(LpTriStripGraphTest, RefusedAllocationsAnswerNullAndLeakNothing) {
    std::mt19937 rnd(7);
    const std::vector<GraphTriangle> tris = GraphRandomMesh(rnd, 300);
    std::vector<int> mats;
    for (size_t i = 0; i < tris.size(); ++i) {
        // Three materials make three runs, so a refusal can also strike after earlier runs have
        // been written.
        mats.push_back(int(i % 3));
    }
    const LpTriStripData data = {0, LpTriStripMeshTunnel, const_cast<LpTriStripTunnelData *>(&c_kGraphTunnel)};
    int iRefused = 0;
    bool bBuilt = false;
    // Each round refuses an allocation one later than the last, until a build gets through; the
    // cap keeps a builder that never succeeds from looping forever. A refused final shrink would
    // also end the loop, because the builder then returns the larger block.
    for (long iFail = 1; !bBuilt && iFail < 200; ++iFail) {
        LpBuildMesh *b = Build(tris, mats);
        // Measured after Build, so the input mesh's own blocks are in both counts and any
        // difference comes from the strip builder.
        const size_t uLive = LwTestMemory::s_Live.size();
        LwTestMemory::s_iCount = 0;
        LwTestMemory::s_iFailAt = iFail;
        LpMeshHeader *h = LpBuildMeshGenerateTriStrip(b, const_cast<LpTriStripData *>(&data));
        // Disarmed before anything else runs, so the refusal cannot hit the clean-up or the next
        // round's Build.
        LwTestMemory::s_iFailAt = 0;
        if (h) {
            bBuilt = true;
            _lpMeshDestroy(h);
        } else {
            ++iRefused;
            EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM) << iFail;
            EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << iFail;
        }
        _lpBuildMeshDestroy(b);
    }
    EXPECT_TRUE(bBuilt);
    EXPECT_GE(iRefused, 10);  // the sort array, the header, per run the graph, its lists, the tunnel's, the output's
}

}  // namespace

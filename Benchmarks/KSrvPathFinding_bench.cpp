// The path-finding service's cell A* on a 100 x 100 grid of mixed costs,
// 200 start-goal pairs that fit its 2500-record pool, beside Boost.Graph's
// astar_search on a grid_graph with the same step costs (the cost of the
// cell entered, blocked cells never relaxed) and the same heuristic
// 0.1 (dx² + dz²). Both reset their per-search tables: the service its
// 20000-byte index table, the peer its vertex maps. Then one service update
// running 20 slots' grid searches (with their smoothing) beside the peer
// running the same 20 searches.
#include <benchmark/benchmark.h>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/grid_graph.hpp>
#include <boost/property_map/function_property_map.hpp>

#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

namespace
{
// Cell indices are stored in a byte per axis, so the side may not exceed 256.
constexpr int c_iSide = 100;
constexpr int c_iPairs = 200;
constexpr int c_iSlots = CKSrvPathFinding::c_iSlotCount;

using CGrid2 = boost::grid_graph<2>;
using CVertex = boost::graph_traits<CGrid2>::vertex_descriptor;
using CEdge = boost::graph_traits<CGrid2>::edge_descriptor;

struct SPair
{
    CPFCellIndex m_Start;
    CPFCellIndex m_Goal;
};

// The grid, its pairs and both searchers, made once.
struct SWorld
{
    // Builds one grid, shows the same cells to both searchers and picks the pairs they will
    // search. The cell size is set before UpdatePFConstant runs, and the palette is initialised
    // before the grid is built.
    SWorld() : m_Graph(boost::array<std::size_t, 2>{{c_iSide, c_iSide}})
    {
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        // The fixed seed gives the same grid and the same pairs on each run, which keeps timings
        // comparable.
        std::mt19937 rng(77);
        // Repeated codes weight the draw: of nine equal chances, code 1 has four, code 2 has two
        // and the others one each.
        uint8_t const au8Codes[] = {1, 1, 1, 1, 2, 2, 3, 6, 7};
        std::vector<std::string> rows(c_iSide, std::string(c_iSide, '1'));
        for (auto& row : rows)
        {
            for (char& c : row)
            {
                c = char('0' + au8Codes[rng() % 9]);
            }
        }
        m_Builder.AddNode(CVector3{0, 0, 0}, rows);
        m_Builder.Publish();
        m_pService = std::make_unique<CKSrvPathFinding>();
        m_pService->InitializeService();
        // The service's graph borrows the builder's node array, so the builder must outlive this
        // use and the destructor has to undo it.
        m_pService->m_Graph.m_ppNodes = m_Builder.m_Graph.m_ppNodes;
        m_pService->m_Graph.m_u32Count = 1;
        CPFGrid& rGrid = Grid();
        // The character is set before the costs are copied, so the peer's table is taken from the
        // grid in the state the service searches it.
        rGrid.SetForCharacter(0xE);
        m_afCost.resize(c_iSide * c_iSide);
        for (int z = 0; z < c_iSide; ++z)
        {
            for (int x = 0; x < c_iSide; ++x)
            {
                uint8_t const u8Cost = rGrid.FindPaletteCost(CPFCellIndex{uint8_t(x), uint8_t(z)});
                // Cells are stored row by row, x = 3 and z = 2 at 203, which matches the vertex
                // index of a grid_graph whose first coordinate is x. An infinite cost can never
                // improve a distance, so blocked cells stay unreached.
                m_afCost[size_t(z * c_iSide + x)] =
                    CPFGrid::IsCostWalkable(u8Cost) ? float(u8Cost) : std::numeric_limits<float>::infinity();
            }
        }
        // Walkable pairs at most 40 cells apart whose search finds a path within the pool.
        std::vector<CPFCellIndex> path(2500);
        while (m_Pairs.size() < size_t(c_iPairs))
        {
            CPFCellIndex const a{uint8_t(rng() % c_iSide), uint8_t(rng() % c_iSide)};
            int const iDx = int(rng() % 81) - 40;
            int const iDz = int(rng() % 81) - 40;
            // The bounds are checked on the int sums, before the cast to a byte could wrap a
            // negative or too large index into a valid-looking cell.
            if (a.x + iDx < 0 || a.x + iDx >= c_iSide || a.z + iDz < 0 || a.z + iDz >= c_iSide)
            {
                continue;
            }
            CPFCellIndex const b{uint8_t(a.x + iDx), uint8_t(a.z + iDz)};
            // Running the service's own search here keeps only pairs it can solve. The loop draws
            // until it has 200 of them, with no limit on the attempts.
            if (!rGrid.IsCellWalkable(a) || !rGrid.IsCellWalkable(b) ||
                m_pService->m_CellSearch.FindPath(rGrid, a, b, path.data(), 2500) <= 1)
            {
                continue;
            }
            m_Pairs.push_back({a, b});
        }
        // The peer's maps are sized once, an element per cell, so its searches reuse this storage.
        m_Distance.resize(c_iSide * c_iSide);
        m_Rank.resize(c_iSide * c_iSide);
        m_Predecessor.resize(c_iSide * c_iSide);
        m_Color.resize(c_iSide * c_iSide);
    }
    // Drops the borrowed node array before any member is destroyed. The service then goes before
    // the builder, since it is declared after it.
    ~SWorld() { m_pService->m_Graph.Initialize(); }

    CPFGrid& Grid() { return m_Builder.Node(0).m_Area.m_Grid; }

    kpftest::CKTestPFGraph m_Builder;
    std::unique_ptr<CKSrvPathFinding> m_pService;
    std::vector<SPair> m_Pairs;
    CGrid2 m_Graph;
    std::vector<float> m_afCost;
    std::vector<float> m_Distance;
    std::vector<float> m_Rank;
    std::vector<CVertex> m_Predecessor;
    std::vector<boost::default_color_type> m_Color;
};

// Built on the first call and shared by the benchmarks here. They call it ahead of their timed
// loops, so the setup is not measured.
SWorld& World()
{
    static SWorld s_World;
    return s_World;
}

// Carries nothing; throwing it is how the goal visitor leaves astar_search, which has no early
// exit of its own.
struct SFound
{
};

class CHeuristic : public boost::astar_heuristic<CGrid2, float>
{
public:
    explicit CHeuristic(CVertex a_Goal) : m_Goal(a_Goal) {}
    // The estimate grows with the square of the distance, 10 at ten cells and 40 at twenty, so it
    // can exceed the real remaining cost and the path found need not be the cheapest. The
    // coordinates are unsigned, hence the casts before subtracting.
    float operator()(CVertex a_v) const
    {
        long const lDx = long(a_v[0]) - long(m_Goal[0]);
        long const lDz = long(a_v[1]) - long(m_Goal[1]);
        return 0.1f * float(lDx * lDx + lDz * lDz);
    }

private:
    CVertex m_Goal;
};

class CGoalVisitor : public boost::default_astar_visitor
{
public:
    explicit CGoalVisitor(CVertex a_Goal) : m_Goal(a_Goal) {}
    // Called when a vertex is taken from the queue, not when it is first seen, so by then the goal
    // has its predecessor and the path can be walked back.
    void examine_vertex(CVertex a_v, CGrid2 const&) const
    {
        if (a_v == m_Goal)
        {
            throw SFound{};
        }
    }

private:
    CVertex m_Goal;
};

// The peer's search: the length of the path found, 0 for none.
int PeerSearch(SWorld& a_W, SPair const& a_Pair)
{
    CGrid2 const& g = a_W.m_Graph;
    CVertex const start{{a_Pair.m_Start.x, a_Pair.m_Start.z}};
    CVertex const goal{{a_Pair.m_Goal.x, a_Pair.m_Goal.z}};
    auto const index = get(boost::vertex_index, g);
    float const* pCost = a_W.m_afCost.data();
    // Prices an edge by the cell it enters, looked up on demand, so no table of edge weights is
    // stored. The lambda refers to the graph and cost table, which outlive the search.
    auto const weight = boost::make_function_property_map<CEdge, float>(
        [pCost, &g](CEdge const& a_e) { return pCost[get(boost::vertex_index, g, target(a_e, g))]; });
    try
    {
        boost::astar_search(g, start, CHeuristic(goal),
                            boost::visitor(CGoalVisitor(goal))
                                .weight_map(weight)
                                .distance_map(boost::make_iterator_property_map(a_W.m_Distance.begin(), index))
                                .rank_map(boost::make_iterator_property_map(a_W.m_Rank.begin(), index))
                                .predecessor_map(boost::make_iterator_property_map(a_W.m_Predecessor.begin(), index))
                                .color_map(boost::make_iterator_property_map(a_W.m_Color.begin(), index)));
    }
    catch (SFound const&)
    {
        int iLength = 1;
        // Follows the predecessors from the goal back to the start and counts the cells, both ends
        // included; equal start and goal give 1.
        for (CVertex v = goal; !(v == start); v = a_W.m_Predecessor[get(boost::vertex_index, g, v)])
        {
            ++iLength;
        }
        return iLength;
    }
    // Reached when the queue runs empty without the goal having been examined.
    return 0;
}

void BM_CellAstar(benchmark::State& a_rState)
{
    SWorld& w = World();
    CPFGrid& rGrid = w.Grid();
    static CPFCellIndex s_aPath[2500];
    long lAllocations = 0;
    long lSearches = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        // One iteration covers all 200 pairs, so the reported time is for the whole set; the
        // counters bring it down to single searches.
        for (SPair const& p : w.m_Pairs)
        {
            benchmark::DoNotOptimize(w.m_pService->m_CellSearch.FindPath(rGrid, p.m_Start, p.m_Goal, s_aPath, 2500));
        }
        lAllocations += g_lCountedAllocations - lBefore;
        lSearches += c_iPairs;
    }
    a_rState.counters["allocations/search"] = double(lAllocations) / double(lSearches);
    a_rState.counters["searches"] = benchmark::Counter(double(lSearches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CellAstar)->Unit(benchmark::kMicrosecond);

void BM_PeerAstar(benchmark::State& a_rState)
{
    SWorld& w = World();
    long lSearches = 0;
    for (auto _ : a_rState)
    {
        for (SPair const& p : w.m_Pairs)
        {
            benchmark::DoNotOptimize(PeerSearch(w, p));
        }
        lSearches += c_iPairs;
    }
    a_rState.counters["searches"] = benchmark::Counter(double(lSearches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerAstar)->Unit(benchmark::kMicrosecond);

// Slot i asks for pair i's path; each round re-arms every slot's grid search.
void BM_ServiceUpdate20Slots(benchmark::State& a_rState)
{
    SWorld& w = World();
    CKSrvPathFinding& s = *w.m_pService;
    CPFSector const& rArea = w.m_Builder.Node(0).m_Area;
    for (int i = 0; i < c_iSlots; ++i)
    {
        SPair const& p = w.m_Pairs[size_t(i)];
        CPFPoint const a{rArea.FindVectorFromIndex(p.m_Start), 0};
        CPFPoint const b{rArea.FindVectorFromIndex(p.m_Goal), 0};
        s.AskForPath(a, b, CPFCharacter{0xF, 0.1f});
    }
    // Done once outside the timed loop, so that the rounds below measure the grid searches.
    s.Update(nullptr);  // the graph searches
    long lAllocations = 0;
    long lUpdates = 0;
    for (auto _ : a_rState)
    {
        for (CPFPathSlot& rSlot : s.m_aSlots)
        {
            // Putting the status back makes the next update search the slot's grid again. This
            // small write is timed, but it stays outside the allocation count.
            rSlot.m_u32Status = CPFPathSlot::c_u32StatusGridPending;
        }
        long const lBefore = g_lCountedAllocations;
        s.Update(nullptr);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lUpdates;
    }
    // Each round overwrites the status, so this checks the last round only.
    for (CPFPathSlot const& rSlot : s.m_aSlots)
    {
        if (rSlot.m_u32Status != CPFPathSlot::c_u32PointsAvailable)
        {
            a_rState.SkipWithError("a slot's search failed");
        }
    }
    // The service is shared and the benchmark function may be entered several times, so the slots
    // are released for the next call's requests. This also runs after an error, because
    // SkipWithError does not return.
    s.FreeAllSlots();
    a_rState.counters["allocations/update"] = double(lAllocations) / double(lUpdates);
}
BENCHMARK(BM_ServiceUpdate20Slots)->Unit(benchmark::kMicrosecond);

void BM_Peer20Searches(benchmark::State& a_rState)
{
    SWorld& w = World();
    for (auto _ : a_rState)
    {
        // Takes the same first 20 pairs as the service's slots, so both sides search the same
        // routes.
        for (int i = 0; i < c_iSlots; ++i)
        {
            benchmark::DoNotOptimize(PeerSearch(w, w.m_Pairs[size_t(i)]));
        }
    }
}
BENCHMARK(BM_Peer20Searches)->Unit(benchmark::kMicrosecond);
}  // namespace

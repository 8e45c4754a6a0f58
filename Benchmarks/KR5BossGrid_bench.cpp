// The boss arena's path search on a 20 x 20 grid (15% of the cells closed),
// 400 seeded start-goal pairs of which about 10% lead to a closed goal, and
// the worst case (an open arena whose closed far corner is the goal, which
// runs the 400-node pool out), beside Boost.Graph's astar_search on a grid_graph with the same
// costs (0 to enter a walkable cell, closed cells never relaxed) and the
// same heuristic dx² + dz². Both reset their per-search tables. The boss
// search also smooths its path, as SearchPath always does.
#include <benchmark/benchmark.h>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/grid_graph.hpp>
#include <boost/property_map/function_property_map.hpp>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/KTestR5BossGrid.h"

namespace
{
constexpr int c_iSide = 20;
constexpr int c_iPairs = 400;

using CGrid2 = boost::grid_graph<2>;
using CVertex = boost::graph_traits<CGrid2>::vertex_descriptor;
using CEdge = boost::graph_traits<CGrid2>::edge_descriptor;

struct SPair
{
    CPFCellIndex m_Start;
    CPFCellIndex m_Goal;
};

// Rows are indexed by z and characters by x, with '1' for a closed cell. The seed is fixed, so
// each run gets the same arena, and the cells closed by the draw are also collected in a_rClosed
// for the pairs with a closed goal.
std::vector<std::string> ArenaRows(std::vector<CPFCellIndex>& a_rClosed)
{
    std::mt19937 rng(184);
    std::vector<std::string> rows(c_iSide, std::string(c_iSide, '0'));
    for (int z = 0; z < c_iSide; ++z)
    {
        for (int x = 0; x < c_iSide; ++x)
        {
            // At (0, 0) the test stops before the draw: the cell stays open and takes no number
            // from the generator.
            if ((x || z) && rng() % 100 < 15)
            {
                rows[size_t(z)][size_t(x)] = '1';
                a_rClosed.push_back(CPFCellIndex{uint8_t(x), uint8_t(z)});
            }
        }
    }
    // The far corner is closed whatever the draw gave. If the draw left it open it is not in
    // a_rClosed, so it cannot be picked from that list as a closed goal.
    rows[c_iSide - 1][c_iSide - 1] = '1';
    return rows;
}

struct SWorld
{
    SWorld()
        : m_Arena(ArenaRows(m_Closed), {CKR5BossGrid::eCellWalk, 0}),
          m_Open(kr5boss::OpenRows(c_iSide, c_iSide, {{c_iSide - 1, c_iSide - 1}}), {CKR5BossGrid::eCellWalk, 0}),
          m_Graph(boost::array<std::size_t, 2>{{c_iSide, c_iSide}})
    {
        std::mt19937 rng(400);
        m_afCost = Costs(m_Arena);
        m_afOpenCost = Costs(m_Open);
        // A rejected draw adds no pair, so m_Pairs.size() counts accepted pairs alone. The pairs
        // at indices 9, 19 and so on up to 399 get a closed goal, 40 of the 400.
        while (m_Pairs.size() < size_t(c_iPairs))
        {
            CPFCellIndex const a{uint8_t(rng() % c_iSide), uint8_t(rng() % c_iSide)};
            CPFCellIndex b{uint8_t(rng() % c_iSide), uint8_t(rng() % c_iSide)};
            if (m_Arena.Cell(a.x, a.z).m_u8StepCost != 0)
            {
                continue;
            }
            bool const bUnreachable = m_Pairs.size() % 10 == 9;
            if (bUnreachable)
            {
                b = m_Closed[rng() % m_Closed.size()];
            }
            else if (m_Arena.Cell(b.x, b.z).m_u8StepCost != 0)
            {
                continue;
            }
            m_Pairs.push_back({a, b});
        }
        m_Distance.resize(c_iSide * c_iSide);
        m_Rank.resize(c_iSide * c_iSide);
        m_Predecessor.resize(c_iSide * c_iSide);
        m_Color.resize(c_iSide * c_iSide);
    }

    static std::vector<float> Costs(kr5boss::CTestArena& a_rArena)
    {
        std::vector<float> afCost(c_iSide * c_iSide);
        for (int z = 0; z < c_iSide; ++z)
        {
            for (int x = 0; x < c_iSide; ++x)
            {
                bool const bOpen = a_rArena.Cell(uint8_t(x), uint8_t(z)).m_u8StepCost == 0;
                // The cells are stored as z * 20 + x, the order of the grid graph's vertex index
                // when x is its first dimension: x = 3, z = 2 is entry 43. An infinite sum is
                // never below the distance a vertex starts with, so a closed cell keeps that
                // distance and gains no predecessor.
                afCost[size_t(z * c_iSide + x)] = bOpen ? 0.0f : std::numeric_limits<float>::infinity();
            }
        }
        return afCost;
    }

    // Must stay declared before m_Arena: members are built in declaration order, and m_Arena's
    // initialiser passes this vector to ArenaRows to be filled.
    std::vector<CPFCellIndex> m_Closed;
    kr5boss::CTestArena m_Arena;
    kr5boss::CTestArena m_Open;  // the worst case's: every cell open but the far corner
    std::vector<float> m_afOpenCost;
    std::vector<SPair> m_Pairs;
    CGrid2 m_Graph;
    std::vector<float> m_afCost;
    std::vector<float> m_Distance;
    std::vector<float> m_Rank;
    std::vector<CVertex> m_Predecessor;
    std::vector<boost::default_color_type> m_Color;
};

SWorld& World()
{
    // Built at the first call and shared afterwards. Each benchmark calls this before its timed
    // loop, so the construction is not measured.
    static SWorld s_World;
    return s_World;
}

// Thrown to leave astar_search once the goal is reached, as a visitor has no return value to stop
// it with.
struct SFound
{
};

class CHeuristic : public boost::astar_heuristic<CGrid2, float>
{
public:
    explicit CHeuristic(CVertex a_Goal) : m_Goal(a_Goal) {}
    float operator()(CVertex a_v) const
    {
        // The coordinates are unsigned, so they are made signed before the subtraction; 0 - 19
        // would wrap otherwise. From (0, 0) to (19, 19) the result is 361 + 361 = 722. As entering
        // an open cell costs 0, this value alone ranks the open cells.
        long const lDx = long(a_v[0]) - long(m_Goal[0]);
        long const lDz = long(a_v[1]) - long(m_Goal[1]);
        return float(lDx * lDx + lDz * lDz);
    }

private:
    CVertex m_Goal;
};

class CGoalVisitor : public boost::default_astar_visitor
{
public:
    explicit CGoalVisitor(CVertex a_Goal) : m_Goal(a_Goal) {}
    void examine_vertex(CVertex a_v, CGrid2 const&) const
    {
        // A vertex is examined when it leaves the queue, so its distance and predecessor are
        // already in the tables when the throw unwinds the search.
        if (a_v == m_Goal)
        {
            throw SFound{};
        }
    }

private:
    CVertex m_Goal;
};

// The peer's search: the length of the path found, 0 for none.
int PeerSearch(SWorld& a_W, SPair const& a_Pair, std::vector<float> const& a_afCost)
{
    CGrid2 const& g = a_W.m_Graph;
    CVertex const start{{a_Pair.m_Start.x, a_Pair.m_Start.z}};
    CVertex const goal{{a_Pair.m_Goal.x, a_Pair.m_Goal.z}};
    auto const index = get(boost::vertex_index, g);
    float const* pCost = a_afCost.data();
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
        // A closed goal is still queued (its distance left at the maximum) and examined last.
        if (!(a_W.m_Distance[get(boost::vertex_index, g, goal)] < std::numeric_limits<float>::max()))
        {
            // An open goal walled in by closed cells ends here too, since the search passes
            // through closed cells without lowering any distance. Without this return the walk
            // below would not end: such a goal is still its own predecessor, as the search set it
            // at the start.
            return 0;
        }
        // Both ends are counted: neighbouring cells give 2, and a start equal to its goal gives 1.
        int iLength = 1;
        for (CVertex v = goal; !(v == start); v = a_W.m_Predecessor[get(boost::vertex_index, g, v)])
        {
            ++iLength;
        }
        return iLength;
    }
    return 0;
}

void BM_BossSearch400Pairs(benchmark::State& a_rState)
{
    SWorld& w = World();
    CKR5BossGrid& rGrid = w.m_Arena.m_Grid;
    long lAllocations = 0;
    long lSearches = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        for (SPair const& p : w.m_Pairs)
        {
            rGrid.SearchPath(p.m_Start, p.m_Goal);
            benchmark::DoNotOptimize(rGrid.m_i16PathLength);
        }
        lAllocations += g_lCountedAllocations - lBefore;
        lSearches += c_iPairs;
    }
    a_rState.counters["allocations/search"] = double(lAllocations) / double(lSearches);
}
BENCHMARK(BM_BossSearch400Pairs)->Unit(benchmark::kMicrosecond);

void BM_Peer400Pairs(benchmark::State& a_rState)
{
    SWorld& w = World();
    for (auto _ : a_rState)
    {
        for (SPair const& p : w.m_Pairs)
        {
            benchmark::DoNotOptimize(PeerSearch(w, p, w.m_afCost));
        }
    }
}
BENCHMARK(BM_Peer400Pairs)->Unit(benchmark::kMicrosecond);

// On an open arena whose far corner is closed: the boss search runs its
// 400-node pool out, the peer visits every other cell.
void BM_BossSearchWorstCase(benchmark::State& a_rState)
{
    SWorld& w = World();
    CKR5BossGrid& rGrid = w.m_Open.m_Grid;
    long lAllocations = 0;
    long lSearches = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        rGrid.SearchPath(CPFCellIndex{0, 0}, CPFCellIndex{c_iSide - 1, c_iSide - 1});
        benchmark::DoNotOptimize(rGrid.m_i16PathLength);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lSearches;
    }
    a_rState.counters["allocations/search"] = double(lAllocations) / double(lSearches);
    // Read once after the loop: it is the record count left by the last search, and each iteration
    // runs the same one.
    a_rState.counters["nodes"] = double(rGrid.m_Search.GetRecordsUsed());
}
BENCHMARK(BM_BossSearchWorstCase)->Unit(benchmark::kMicrosecond);

void BM_PeerWorstCase(benchmark::State& a_rState)
{
    SWorld& w = World();
    SPair const corner{{0, 0}, {c_iSide - 1, c_iSide - 1}};
    for (auto _ : a_rState)
    {
        // Returns 0 each time, after the 399 open cells have been examined ahead of the closed
        // corner.
        benchmark::DoNotOptimize(PeerSearch(w, corner, w.m_afOpenCost));
    }
}
BENCHMARK(BM_PeerWorstCase)->Unit(benchmark::kMicrosecond);
}  // namespace

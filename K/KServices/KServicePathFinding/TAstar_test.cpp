// The cell and graph A*: the expansion order against a plain reference
// search, a small detour traced by hand, ties, reopening and the graph's
// breadth-first order.
#include "K/KServices/KServicePathFinding/TAstar.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "K/KCore/KTestClasses.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFAstarCost.h"

namespace
{
// The cell cost with every expansion logged (the neighbours are asked once per expansion).
struct CLoggedCellCost : IPFGridCostEuclidSquare
{
    // Static because the neighbour callback is static and has no object to hold it. It must point
    // to a vector before any search runs, since the callback writes through it unchecked; the
    // fixture sets it in SetUp.
    static inline std::vector<CPFCellIndex>* s_pLog = nullptr;
    template <class TFn>
    static void ForEachNeighbour(CPFGrid const& a_rGrid, CPFCellIndex a_Cell, TFn&& a_Fn)
    {
        // Logged before the call is passed on, so the log holds the cells in the order they are
        // expanded. A cell that is reopened and expanded again appears twice.
        s_pLog->push_back(a_Cell);
        IPFGridCostEuclidSquare::ForEachNeighbour(a_rGrid, a_Cell, a_Fn);
    }
};
using CLoggedCellAstar = TAstar<TAstarCell<unsigned char>, CPFCellIndex, CPFGrid, CLoggedCellCost>;

// What the reference search hands back for comparison. Without a path m_Path stays empty, while
// m_Expanded still lists each expansion made before the queue ran dry.
struct SReference
{
    std::vector<CPFCellIndex> m_Expanded;
    std::vector<CPFCellIndex> m_Path;  // goal first
};

// A plain A*: a priority queue keyed by (f, insertion count) with stale
// entries skipped, the same neighbour order, closed cells reopened.
SReference ReferenceSearch(CPFGrid const& a_rGrid, CPFCellIndex a_Start, CPFCellIndex a_Goal)
{
    int const iW = a_rGrid.m_u8Width;
    int const iH = a_rGrid.m_u8Height;
    // -1 marks a cell never reached. Real path costs start at 0, so the sign alone tells the two
    // apart.
    std::vector<float> g(size_t(iW * iH), -1.0f);
    std::vector<int> parent(size_t(iW * iH), -1);
    // The insertion count of the one queue entry that still counts for each cell. An improved cell
    // gets a new entry and a new stamp, and its older entry stays in the set until it is popped
    // and skipped.
    std::vector<unsigned> stamp(size_t(iW * iH), 0);
    // Ordered by f, then by insertion count, so equal f values leave the queue oldest first.
    // Counts are unique, so the cell number in third place never decides.
    std::set<std::tuple<float, unsigned, int>> open;
    unsigned uCount = 0;
    auto const key = [&](int x, int z) { return z * iW + x; };
    // The 0.1 must equal the heuristic factor SetUp gives to InitializeAstar, or the two searches
    // would order cells differently. From (0,1) to the goal (2,1) it adds 0.1 * 4 = 0.4.
    auto const f = [&](int x, int z, float gv) {
        int const dx = x - a_Goal.x;
        int const dz = z - a_Goal.z;
        return gv + 0.1f * float(dx * dx + dz * dz);
    };
    SReference ref;
    int const s = key(a_Start.x, a_Start.z);
    g[size_t(s)] = 0.0f;
    stamp[size_t(s)] = uCount;
    open.insert({f(a_Start.x, a_Start.z, 0.0f), uCount++, s});
    while (!open.empty())
    {
        auto [fv, order, k] = *open.begin();
        open.erase(open.begin());
        if (order != stamp[size_t(k)])
        {
            continue;
        }
        // No live entry carries this count, so leftover entries of the cell are skipped. A cheaper
        // way found later stamps the cell afresh, and that is how a closed cell is reopened.
        stamp[size_t(k)] = ~0u;  // closed
        int const x = k % iW;
        int const z = k / iW;
        // The goal is tested when it leaves the queue, not when it is discovered, so a cheaper way
        // to it can still replace its parent. It is therefore never listed in m_Expanded.
        if (x == a_Goal.x && z == a_Goal.z)
        {
            for (int c = k; c >= 0; c = parent[size_t(c)])
            {
                ref.m_Path.push_back(CPFCellIndex{uint8_t(c % iW), uint8_t(c / iW)});
            }
            return ref;
        }
        ref.m_Expanded.push_back(CPFCellIndex{uint8_t(x), uint8_t(z)});
        // Up, right, down, left in terms of z and x. The order sets the insertion counts and with
        // them every tie, so it has to match the order in which the tested grid cost visits
        // neighbours.
        int const aiDx[4] = {0, 1, 0, -1};
        int const aiDz[4] = {-1, 0, 1, 0};
        for (int n = 0; n < 4; ++n)
        {
            int const nx = x + aiDx[n];
            int const nz = z + aiDz[n];
            if (nx < 0 || nz < 0 || nx >= iW || nz >= iH)
            {
                continue;
            }
            uint8_t const u8Cost = CPFGrid::m_aPalette[a_rGrid.GetElement(CPFCellIndex{uint8_t(nx), uint8_t(nz)}) &
                                                        a_rGrid.m_u8CostMask];
            // Both palette values are treated as impassable; any other value is the cost of
            // entering the cell.
            if (u8Cost == 127 || u8Cost == 255)
            {
                continue;
            }
            float const gNew = g[size_t(k)] + float(u8Cost);
            int const nk = key(nx, nz);
            // Only a strictly lower cost replaces an earlier one, so among equal ways the first
            // found keeps the parent. There is no test for closed cells here, which lets them be
            // reopened.
            if (g[size_t(nk)] >= 0.0f && !(gNew < g[size_t(nk)]))
            {
                continue;
            }
            g[size_t(nk)] = gNew;
            parent[size_t(nk)] = k;
            stamp[size_t(nk)] = uCount;
            open.insert({f(nx, nz, gNew), uCount++, nk});
        }
    }
    return ref;
}

// Runs the logged search on a fresh pool for each test. m_World is declared first, so it exists
// before m_Cells is built and is destroyed after it.
class CAstarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPFGrid::InitializePalette();
        // 2500 is the record limit that the running-out test checks against, and 0.1f is the
        // heuristic factor repeated in ReferenceSearch.
        ASSERT_TRUE(m_Cells.InitializeAstar(10000, 2500, 1000, 0.1f));
        CLoggedCellCost::s_pLog = &m_Log;
    }
    // The static pointer would otherwise outlive m_Log, which dies with the fixture.
    void TearDown() override { CLoggedCellCost::s_pLog = nullptr; }

    // Runs one search with an empty log and trims m_Path to the cells written. The answer is the
    // path length, negated for a partial path, so its absolute value is the size in both cases.
    int16_t Find(CPFGrid const& a_rGrid, CPFCellIndex a_Start, CPFCellIndex a_Goal)
    {
        m_Log.clear();
        m_Path.assign(2500, CPFCellIndex{});
        int16_t const i16 = m_Cells.FindPath(a_rGrid, a_Start, a_Goal, m_Path.data(), 2500);
        m_Path.resize(size_t(i16 < 0 ? -i16 : i16));
        return i16;
    }

    CKTestWorld m_World;
    CLoggedCellAstar m_Cells;
    std::vector<CPFCellIndex> m_Log;
    std::vector<CPFCellIndex> m_Path;
};

// Turns a cell list into one string, so a failed comparison prints both orders in readable form.
// An empty list gives an empty string.
std::string Cells(std::vector<CPFCellIndex> const& a_Cells)
{
    std::string s;
    for (CPFCellIndex c : a_Cells)
    {
        s += "(" + std::to_string(c.x) + "," + std::to_string(c.z) + ")";
    }
    return s;
}
}  // namespace

TEST_F(CAstarTest, MixedCostsExpandInTheOrderOfAPlainReferenceSearch)
{
    // Costs 1, 2, 3 and 6 with blocked cells; the squared heuristic
    // overestimates, so cells are reopened on the way.
    std::mt19937 rng(1234);
    // The 1 stands three times among the seven entries, so about three cells in seven are cheap
    // and about one in seven is blocked by code 7.
    uint8_t const au8Codes[] = {1, 1, 1, 2, 3, 6, 7};
    bool bReopened = false;
    for (int iGrid = 0; iGrid < 8; ++iGrid)
    {
        CPFGrid grid;
        ASSERT_TRUE(grid.InitializeGridSize(10, 10));
        for (uint8_t z = 0; z < 10; ++z)
        {
            for (uint8_t x = 0; x < 10; ++x)
            {
                grid.SetElement(CPFCellIndex{x, z}, au8Codes[rng() % 7]);
            }
        }
        CPFCellIndex const start{0, 0};
        CPFCellIndex const goal{9, 9};
        // The random fill may have blocked either end, so both are set to a free cell before the
        // searches run.
        grid.SetElement(start, 1);
        grid.SetElement(goal, 1);
        grid.SetForCharacter(0xF);
        SReference const ref = ReferenceSearch(grid, start, goal);
        int16_t const i16 = Find(grid, start, goal);
        SCOPED_TRACE(iGrid);
        EXPECT_EQ(Cells(m_Log), Cells(ref.m_Expanded));
        EXPECT_EQ(Cells(m_Path), Cells(ref.m_Path));
        // Holds for a grid without a way through as well: the reference path is then empty and the
        // answer must be 0.
        EXPECT_EQ(i16, int16_t(ref.m_Path.size()));
        std::set<int> seen;
        for (CPFCellIndex c : m_Log)
        {
            // insert reports false in second when the cell was already seen, meaning it was
            // expanded twice. The key z * 10 + x is unique on a grid 10 cells wide.
            bReopened |= !seen.insert(c.z * 10 + c.x).second;
        }
    }
    // Guards the test itself: if none of the eight grids reopened a cell, the comparison above
    // would say nothing about reopening.
    EXPECT_TRUE(bReopened) << "no grid reopened a closed cell";
}

TEST_F(CAstarTest, DetourAroundABlockedCentreFollowsTheHandTrace)
{
    // f = g + 0.1 (dx² + dz²) to the goal (2, 1); the centre is blocked.
    // (0,1) f .4 -> (0,0) f 1.5 and (0,2) f 1.5 (older first) -> (1,0) f 2.2,
    // (1,2) f 2.2 -> (2,0) f 3.1, (2,2) f 3.1 -> the goal (2,1) f 4 is reached
    // from (2,0), the older of the two equal ways.
    CPFGrid grid;
    ASSERT_TRUE(kpftest::FillGrid(grid, {"111", "171", "111"}));
    grid.SetForCharacter(0xF);
    // The length counts both ends: the start, three cells along the top row and the goal.
    EXPECT_EQ(Find(grid, CPFCellIndex{0, 1}, CPFCellIndex{2, 1}), 5);
    EXPECT_EQ(Cells(m_Log), "(0,1)(0,0)(0,2)(1,0)(1,2)(2,0)(2,2)");
    EXPECT_EQ(Cells(m_Path), "(2,1)(2,0)(1,0)(0,0)(0,1)");
    // Eight free cells were each given one record, and the unused record 0 brings the count to 9.
    EXPECT_EQ(m_Cells.GetRecordsUsed(), 9);
    // Record 0 stays unused; record 1 is the start, open bit cleared, no parent.
    EXPECT_EQ(m_Cells.GetPool()[1].m_Index, (CPFCellIndex{0, 1}));
    EXPECT_EQ(m_Cells.GetPool()[1].m_u16Parent, 0);
    EXPECT_EQ(m_Cells.GetPool()[8].m_Index, (CPFCellIndex{2, 1}));
    // Records are numbered in order of discovery: (0,1) is 1, (0,0) 2, (0,2) 3, (1,0) 4, (1,2) 5,
    // (2,0) 6, (2,2) 7 and the goal 8. When (2,2) would be expanded next to the goal it offers the
    // same g of 4, which is no improvement, so parent 6 stays.
    EXPECT_EQ(m_Cells.GetPool()[8].m_u16Parent, 6);  // (2, 0)
}

TEST_F(CAstarTest, EndsOfTheSearch)
{
    CPFGrid grid;
    // The start cell's own cost is not counted: entering a cost-3 cell counts 3.
    ASSERT_TRUE(kpftest::FillGrid(grid, {"13"}));
    grid.SetForCharacter(0xF);
    EXPECT_EQ(Find(grid, CPFCellIndex{0, 0}, CPFCellIndex{1, 0}), 2);
    // Record 2 is the goal, discovered right after the start in record 1. A g of 3 rather than 4
    // shows that the start's cost of 1 was left out.
    EXPECT_EQ(m_Cells.GetPool()[2].m_fG, 3.0f);
    // Start = goal: the start alone, nothing expanded.
    EXPECT_EQ(Find(grid, CPFCellIndex{1, 0}, CPFCellIndex{1, 0}), 1);
    EXPECT_TRUE(m_Log.empty());
    // Walled off: no path, 0.
    ASSERT_TRUE(kpftest::FillGrid(grid, {"1171", "1171"}));
    grid.SetForCharacter(0xF);
    // Column 2 is blocked in both rows, so the right-hand column cannot be reached. The answer 0
    // is distinct from a negative one, which means the records ran out.
    EXPECT_EQ(Find(grid, CPFCellIndex{0, 0}, CPFCellIndex{3, 1}), 0);
    EXPECT_EQ(m_Cells.GetPathLength(), 0);
}

TEST_F(CAstarTest, RunningOutOfRecordsAnswersMinusThePartialLength)
{
    // 100 x 100 free cells round a walled-in goal: more cells than the pool.
    CPFGrid grid;
    ASSERT_TRUE(kpftest::FillGrid(grid, 100, 100, 1));
    // Blocks the 3 x 3 square from (96,96) to (98,98); its centre is then freed again as the goal.
    // The goal is a valid cell that no way leads to, so the search spreads until the pool is used
    // up.
    for (uint8_t i = 0; i < 3; ++i)
    {
        for (uint8_t j = 0; j < 3; ++j)
        {
            grid.SetElement(CPFCellIndex{uint8_t(96 + i), uint8_t(96 + j)}, 7);
        }
    }
    grid.SetElement(CPFCellIndex{97, 97}, 1);
    grid.SetForCharacter(0xF);
    int16_t const i16 = Find(grid, CPFCellIndex{0, 0}, CPFCellIndex{97, 97});
    // An assertion that ends the test on failure, because back() below needs a path that is not
    // empty.
    ASSERT_LT(i16, 0);
    // The partial path runs from the record being expanded back to the start.
    EXPECT_EQ(m_Path.back(), (CPFCellIndex{0, 0}));
    // One expansion can need up to four new records, so the search may stop once fewer than four
    // are left: between 2497 and 2500 are in use.
    EXPECT_GT(m_Cells.GetRecordsUsed() + 4, 2500);
    EXPECT_LE(m_Cells.GetRecordsUsed(), 2500);
    for (size_t i = 1; i < m_Path.size(); ++i)
    {
        // Each pair of neighbours in the partial path must lie exactly one step apart along x or
        // z, which proves that the parent chain has no gaps.
        EXPECT_EQ(std::abs(m_Path[i].x - m_Path[i - 1].x) + std::abs(m_Path[i].z - m_Path[i - 1].z), 1);
    }
}

namespace
{
struct SGraphCase
{
    char const* m_szName;
    int m_iNodes;
    std::vector<std::tuple<int, int, uint32_t>> m_Links;  // from, to, flags
    uint32_t m_u32Word;
    int m_iGoal;
    std::vector<int> m_Expected;  // start first; empty: no path
};
}  // namespace

// Each case builds a small graph, searches it from node 0 and compares the node numbers. Fewest
// transitions wins whatever the order of storage; between equal lengths, the node discovered first
// does.
TEST(CAstarGraph, BreadthFirstByTransitionCountTiesByDiscovery)
{
    CKTestWorld world;
    CPFGrid::InitializePalette();
    std::vector<SGraphCase> const cases = {
        {"first stored transition first", 4, {{0, 1, 4}, {0, 2, 4}, {1, 3, 4}, {2, 3, 4}}, 0xF, 3, {0, 1, 3}},
        {"second stored when first is later", 4, {{0, 2, 4}, {0, 1, 4}, {1, 3, 4}, {2, 3, 4}}, 0xF, 3, {0, 2, 3}},
        {"fewer transitions beat earlier ones", 5, {{0, 1, 4}, {1, 2, 4}, {2, 4, 4}, {0, 3, 4}, {3, 4, 4}}, 0xF, 4, {0, 3, 4}},
        {"direct link stored last", 4, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {0, 3, 4}}, 0xF, 3, {0, 3}},
        {"closed transition refused", 2, {{0, 1, 2}}, 0xF, 1, {}},
        {"closed transition with bit 11", 2, {{0, 1, 2}}, 0x80F, 1, {0, 1}},
        {"closed way round an open one", 3, {{0, 2, 0}, {0, 1, 4}, {1, 2, 4}}, 0x80F, 2, {0, 2}},
        {"no shared class", 2, {{0, 1, 4}}, 0x007, 1, {}},
    };
    for (SGraphCase const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        kpftest::CKTestPFGraph g;
        for (int i = 0; i < c.m_iNodes; ++i)
        {
            // The nodes stand 2 apart along x, so a link such as 0 to 3 spans more distance than a
            // link between neighbours and still counts as one transition.
            g.AddNode(CVector3{float(i) * 2.0f, 0.0f, 0.0f}, {"11", "11"});
        }
        for (auto const& [from, to, flags] : c.m_Links)
        {
            g.Link(size_t(from), size_t(to), flags, {kpftest::Portal(CBBox{}, CBBox{}, 0)});
        }
        ASSERT_TRUE(g.Publish());
        CPFGraphAstar astar;
        ASSERT_TRUE(astar.InitializeAstar(500, 500, 500, 1.0f));
        // Set before the search, because the same link can be open or refused depending on this
        // word: the link with flags 2 is refused for 0xF and taken for 0x80F.
        g.m_Graph.m_CurrentCharacter = CPFCharacter{c.m_u32Word, 0.1f};
        CPFGraphNodeIndex path[100];
        int16_t const i16 = astar.FindPath(g.m_Graph, CPFGraphNodeIndex{&g.Node(0), 0},
                                           CPFGraphNodeIndex{&g.Node(size_t(c.m_iGoal)), uint16_t(c.m_iGoal)}, path, 100);
        std::vector<int> got;
        // FindPath writes the goal first, so the walk runs backwards to give the start first. With
        // an answer of 0 the loop does not run and the list stays empty, as the cases without a
        // path expect.
        for (int i = i16 - 1; i >= 0; --i)
        {
            got.push_back(path[i].m_u16Index);
        }
        EXPECT_EQ(got, c.m_Expected);
    }
}

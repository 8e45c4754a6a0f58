#include "Common/Math/qQuadTree2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Common/Math/qBox3.h"
#include "Common/Math/qQuadTree2_testutil.h"

namespace
{
struct qCNamedAgent : public qCBasicQuadTree2Agent
{
    std::string m_sName;
};

// A 16 x 16 root at the origin and agents made on demand, active unless told.
struct qCBasicTreeFixture
{
    qCBasicQuadTree2 m_oTree;
    std::vector<std::unique_ptr<qCNamedAgent>> m_vAgents;

    qCBasicTreeFixture() { m_oTree.SetRootBounding(qCBox2(qCVec2(0.0f, 0.0f), qCVec2(16.0f, 16.0f))); }
    qCNamedAgent& Add(qCBox2 const& a_b, bool a_bActive = true)
    {
        m_vAgents.push_back(std::make_unique<qCNamedAgent>());
        qCNamedAgent& r = *m_vAgents.back();
        r.m_sName = "a" + std::to_string(m_vAgents.size() - 1);
        r.SetBounding(a_b);
        if (a_bActive)
            r.Activate();
        m_oTree.AddAgent(r);
        return r;
    }
    void Update() { m_oTree._UpdateTreeForm(m_oTree.m_oRoot, 0); }
    std::string Shape() const { return qQuadTree2Test_Shape(m_oTree.m_oRoot); }
    // The names reported for a query agent, in order.
    std::string Query(qCBasicQuadTree2Agent const& a_roQuery)
    {
        struct qCCollector
        {
            std::string m_s;
            void Found(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_ro)
            {
                m_s += static_cast<qCNamedAgent&>(a_ro).m_sName + " ";
            }
        } oCollector;
        qCBasicQuadTree2Traverser oTraverser;
        oTraverser.m_pTree = &m_oTree;
        qCBasicQuadTree2Traverser::tCall const oCall(&oCollector, &qCCollector::Found);
        oTraverser.TraverseAgentNearbies(oCall, a_roQuery);
        EXPECT_EQ(oTraverser.m_pCall, nullptr);
        EXPECT_EQ(oTraverser.m_oQueryBox, qCBox2::MinFloat);
        return oCollector.m_s;
    }
};

qCBox2 BasicTreeTest_Box(float a_fX0, float a_fY0, float a_fX1, float a_fY1)
{
    return qCBox2(qCVec2(a_fX0, a_fY0), qCVec2(a_fX1, a_fY1));
}
// A small box inside quarter q of the 16 x 16 root.
qCBox2 BasicTreeTest_InQuarter(unsigned int a_uQuarter, float a_fOffset = 0.0f)
{
    float const x = (a_uQuarter >= 2 ? 9.0f : 1.0f) + a_fOffset, y = ((a_uQuarter & 1) ? 9.0f : 1.0f) + a_fOffset;
    return BasicTreeTest_Box(x, y, x + 1.0f, y + 1.0f);
}
} // namespace

TEST(qCBasicQuadTree2, EdgeCases)
{
    struct qSCase
    {
        char const* m_szName;
        std::function<std::string(qCBasicTreeFixture&)> m_fRun;
        char const* m_szWant;
    };
    qSCase const aCases[] = {
        {"nine agents in separate quarters split the root and all move down, one level per update",
         [](qCBasicTreeFixture& f)
         {
             for (unsigned int u = 0; u < 9; ++u)
                 f.Add(BasicTreeTest_InQuarter(u % 4, 0.1f * static_cast<float>(u)));
             std::string s = f.Shape();
             f.Update();
             return s + " " + f.Shape() + " " + std::to_string(f.m_oTree.m_oRoot.m_uSubtreeAgentCount);
         },
         "9 0[3,2,2,2] 9"},
        {"eight agents in a leaf: no split",
         [](qCBasicTreeFixture& f)
         {
             for (unsigned int u = 0; u < 8; ++u)
                 f.Add(BasicTreeTest_InQuarter(u % 4));
             f.Update();
             return f.Shape();
         },
         "8"},
        {"nine agents sink one level per update and stop at depth 12",
         [](qCBasicTreeFixture& f)
         {
             for (unsigned int u = 0; u < 9; ++u)
                 f.Add(BasicTreeTest_Box(0.0f, 0.0f, 0.0001f, 0.0001f));
             unsigned int uDepth = 0;
             for (unsigned int u = 0; u < 20; ++u)
                 f.Update();
             for (qCBasicQuadTree2Cell const* p = &f.m_oTree.m_oRoot; p->m_pSubCells; p = &p->m_pSubCells[0])
                 ++uDepth;
             qCBasicQuadTree2Cell const* pLeaf = f.m_vAgents[0]->m_pCell;
             return std::to_string(uDepth) + " " + std::to_string(pLeaf->m_oActiveAgents.GetLength());
         },
         "12 9"},
        {"straddlers stay in the root although it splits",
         [](qCBasicTreeFixture& f)
         {
             for (unsigned int u = 0; u < 9; ++u)
                 f.Add(BasicTreeTest_Box(7.0f, 7.0f, 9.0f + 0.1f * static_cast<float>(u), 9.0f));
             f.Update();
             return f.Shape();
         },
         "9[0,0,0,0]"},
        {"an emptied subtree merges under 7 own agents, not under 8",
         [](qCBasicTreeFixture& f)
         {
             for (unsigned int u = 0; u < 9; ++u)
                 f.Add(BasicTreeTest_Box(7.0f, 7.0f, 9.0f, 9.0f));
             f.Update();
             f.m_oTree.RemoveAgent(*f.m_vAgents[0]);
             f.Update();
             std::string s = f.Shape();
             f.m_oTree.RemoveAgent(*f.m_vAgents[1]);
             f.Update();
             return s + " " + f.Shape();
         },
         "8[0,0,0,0] 7"},
        {"an agent moved outside the root box goes to the root",
         [](qCBasicTreeFixture& f)
         {
             for (unsigned int u = 0; u < 9; ++u)
                 f.Add(BasicTreeTest_InQuarter(u % 4));
             f.Update();
             f.m_vAgents[0]->SetBounding(BasicTreeTest_Box(20.0f, 7.0f, 21.0f, 9.0f));   // straddles the root's y centre
             return f.Shape() + (f.m_vAgents[0]->m_pCell == &f.m_oTree.m_oRoot ? " root" : " below");
         },
         "1[2,2,2,2] root"},
        {"setting the same box again does not relocate; a changed one does",
         [](qCBasicTreeFixture& f)
         {
             for (unsigned int u = 0; u < 9; ++u)
                 f.Add(BasicTreeTest_Box(7.0f, 7.0f, 9.0f, 9.0f));
             f.Update();
             // Its box now falls in the new root centre's quarter 3, but it is not moved yet.
             f.m_oTree.SetRootBounding(BasicTreeTest_Box(-16.0f, -16.0f, 16.0f, 16.0f));
             f.m_vAgents[0]->SetBounding(BasicTreeTest_Box(7.0f, 7.0f, 9.0f, 9.0f));
             std::string s = f.Shape();
             f.m_vAgents[0]->SetBounding(BasicTreeTest_Box(7.0f, 7.0f, 9.0f, 9.5f));
             return s + " " + f.Shape();
         },
         "9[0,0,0,0] 8[0,0,0,1]"},
        {"inactive agents and the query agent are not reported; touching edges overlap",
         [](qCBasicTreeFixture& f)
         {
             qCNamedAgent& rQuery = f.Add(BasicTreeTest_Box(2.0f, 2.0f, 4.0f, 4.0f), false);
             f.Add(BasicTreeTest_Box(3.0f, 3.0f, 5.0f, 5.0f), false);      // inactive
             f.Add(BasicTreeTest_Box(4.0f, 0.0f, 6.0f, 2.0f));             // touches at a corner
             f.Add(BasicTreeTest_Box(4.0001f, 0.0f, 6.0f, 2.0f));          // just apart
             f.Add(BasicTreeTest_Box(0.0f, 0.0f, 1.0f, 1.0f));
             rQuery.Activate();
             return f.Query(rQuery);
         },
         "a2 "},
    };
    for (qSCase const& c : aCases)
    {
        qCBasicTreeFixture oFixture;
        EXPECT_EQ(c.m_fRun(oFixture), c.m_szWant) << c.m_szName;
    }
}

TEST(qCBasicQuadTree2, AQueryWalksTheCellSubtreeFirstThenTheAncestorsNewestFirst)
{
    qCBasicTreeFixture f;
    // Straddlers for the root, then nine in quarter 0 to split it and split its quarter 0 again.
    f.Add(BasicTreeTest_Box(0.0f, 0.0f, 16.0f, 16.0f));                     // a0, root
    for (unsigned int u = 0; u < 9; ++u)
        f.Add(BasicTreeTest_Box(3.0f, 3.0f, 5.0f, 5.0f));                   // a1..a9: straddle quarter 0's centre
    f.Add(BasicTreeTest_Box(0.5f, 0.5f, 1.0f, 1.0f));                       // a10: into quarter 0 then its quarter 0
    f.Add(BasicTreeTest_Box(0.0f, 0.0f, 16.0f, 15.0f));                     // a11, root, newer than a0
    f.Add(BasicTreeTest_Box(0.5f, 6.0f, 1.0f, 7.0f));                       // a12: quarter 0, then its quarter 1
    f.Add(BasicTreeTest_Box(6.0f, 6.0f, 7.0f, 7.0f));                       // a13, newer: quarter 0, then its quarter 3
    f.Update();
    f.Update();
    f.Update();
    ASSERT_EQ(f.Shape(), "2[9[1,1,0,1],0,0,0]");
    qCNamedAgent& rQuery = f.Add(BasicTreeTest_Box(0.0f, 0.0f, 7.5f, 7.5f), false);   // stays in quarter 0
    ASSERT_EQ(rQuery.m_pCell, &f.m_oTree.m_oRoot.m_pSubCells[0]);
    f.m_vAgents[1]->Deactivate();
    // Moving down put each agent in front of the ones moved before it; below
    // the cell, quarters in order whatever the agents' age.
    EXPECT_EQ(f.Query(rQuery), "a2 a3 a4 a5 a6 a7 a8 a9 a10 a12 a13 a11 a0 ");
}

TEST(qCBasicQuadTree2, AgentsDestroyedInATreeOrLeftInCollapsedCellsDoNotDangle)
{
    auto pTree = std::make_unique<qCBasicQuadTree2>();
    pTree->SetRootBounding(qCBox2(qCVec2(0.0f, 0.0f), qCVec2(16.0f, 16.0f)));
    std::vector<std::unique_ptr<qCBasicQuadTree2Agent>> vAgents;
    for (unsigned int u = 0; u < 12; ++u)
    {
        vAgents.push_back(std::make_unique<qCBasicQuadTree2Agent>());
        vAgents.back()->SetBounding(BasicTreeTest_InQuarter(u % 4));
        vAgents.back()->Activate();
        pTree->AddAgent(*vAgents.back());
    }
    pTree->_UpdateTreeForm(pTree->m_oRoot, 0);
    ASSERT_NE(vAgents[0]->m_pCell, &pTree->m_oRoot);
    vAgents[0].reset();                                 // leaves the tree on its own
    EXPECT_EQ(pTree->m_uAgentCount, 11u);
    pTree->Clear();                                     // the others climb to the root
    EXPECT_EQ(qQuadTree2Test_Shape(pTree->m_oRoot), "11");
    EXPECT_EQ(vAgents[1]->m_pCell, &pTree->m_oRoot);
    pTree.reset();                                      // the agents outlive the tree
    EXPECT_EQ(vAgents[1]->m_pTree, nullptr);
    EXPECT_EQ(vAgents[1]->m_pCell, nullptr);

    // A split tree freed while holding more agents than a cell keeps lets go of all of them.
    pTree = std::make_unique<qCBasicQuadTree2>();
    pTree->SetRootBounding(qCBox2(qCVec2(0.0f, 0.0f), qCVec2(16.0f, 16.0f)));
    for (unsigned int u = 1; u < 12; ++u)
        pTree->AddAgent(*vAgents[u]);
    pTree->_UpdateTreeForm(pTree->m_oRoot, 0);
    ASSERT_NE(vAgents[1]->m_pCell, &pTree->m_oRoot);
    pTree.reset();
    for (unsigned int u = 1; u < 12; ++u)
        EXPECT_TRUE(vAgents[u]->m_pTree == nullptr && vAgents[u]->m_pCell == nullptr) << u;
}

TEST(qCBasicQuadTree2, BoundingFormsTakeXAndZ)
{
    qCBasicQuadTree2Agent o;
    o.SetBoundingSphere(qCVec3(1.0f, 50.0f, 2.0f), 0.5f);
    EXPECT_EQ(o.m_oBounding, BasicTreeTest_Box(0.5f, 1.5f, 1.5f, 2.5f));
    o.SetBoundingCircle(qCVec2(1.0f, 2.0f), 1.0f);
    EXPECT_EQ(o.m_oBounding, BasicTreeTest_Box(0.0f, 1.0f, 2.0f, 3.0f));
    o.SetBoundingAlignedBox(qCBox3(qCVec3(1.0f, -9.0f, 2.0f), qCVec3(3.0f, 9.0f, 4.0f)));
    EXPECT_EQ(o.m_oBounding, BasicTreeTest_Box(1.0f, 2.0f, 3.0f, 4.0f));
    qCMatrix4 m;
    m.SetRow(3, qCVec3(10.0f, 0.0f, 20.0f));
    o.SetBoundingBox(qCBox3(qCVec3(1.0f, -9.0f, 2.0f), qCVec3(3.0f, 9.0f, 4.0f)), m);
    EXPECT_EQ(o.m_oBounding, BasicTreeTest_Box(11.0f, 22.0f, 13.0f, 24.0f));
}

// Queries skip sub-cells their box misses; whatever the agents' boxes (some
// outside the root, some moved after a new root box), every overlapping
// active agent is still reported exactly once.
TEST(qCBasicQuadTree2, QueriesReportExactlyTheOverlappingActiveAgents)
{
    qCBasicTreeFixture f;
    uint32_t uSeed = 77;
    auto const Next = [&uSeed](float a_fRange)
    {
        uSeed = uSeed * 1664525u + 1013904223u;
        return float(uSeed >> 8) / float(1u << 24) * a_fRange;
    };
    auto const RandomBox = [&Next]()
    {
        float const x = Next(24.0f) - 4.0f, y = Next(24.0f) - 4.0f, w = Next(3.0f), h = Next(3.0f);
        return BasicTreeTest_Box(x, y, x + w, y + h);
    };
    for (unsigned int u = 0; u < 300; ++u)
        f.Add(RandomBox(), u % 7 != 0);
    for (unsigned int uRound = 0; uRound < 6; ++uRound)
    {
        f.Update();
        if (uRound == 3)
        {
            // A new root box, its old cells collapsed (agents left in them climb to the root).
            f.m_oTree.SetRootBounding(BasicTreeTest_Box(-6.0f, -6.0f, 26.0f, 26.0f));
            f.m_oTree.Clear();
        }
        for (unsigned int u = 0; u < 300; u += 3)
            f.m_vAgents[u]->SetBounding(RandomBox());
        for (unsigned int q = 0; q < 40; ++q)
        {
            qCNamedAgent& rQuery = *f.m_vAgents[q * 7];     // an inactive one
            std::string sWant;
            for (auto const& p : f.m_vAgents)
                if (p.get() != &rQuery && p->m_bActive && qQuadTree2_Overlap(rQuery.m_oBounding, p->m_oBounding))
                    sWant += p->m_sName + " ";
            std::string const sGot = f.Query(rQuery);
            // Same names, in any order.
            auto const Sorted = [](std::string const& s)
            {
                std::vector<std::string> v;
                for (size_t a = 0, b; (b = s.find(' ', a)) != std::string::npos; a = b + 1)
                    v.push_back(s.substr(a, b - a));
                std::sort(v.begin(), v.end());
                return v;
            };
            ASSERT_EQ(Sorted(sGot), Sorted(sWant)) << "round " << uRound << " query " << q;
        }
    }
}

namespace
{
// The documented walk, read straight from the lists: the query cell's subtree
// depth first (own agents newest first, then quarters 0 to 3), then each
// ancestor's own agents.
std::string BasicTreeTest_ListWalk(qCBasicQuadTree2Agent const& a_roQuery)
{
    std::string s;
    auto const VisitOwn = [&](qCBasicQuadTree2Cell const& c)
    {
        for (qCBasicQuadTree2Agent* p = c.m_oActiveAgents.GetFirst(); !c.m_oActiveAgents.IsEnd(p); p = p->GetNext())
            if (p != &a_roQuery && qQuadTree2_Overlap(a_roQuery.m_oBounding, p->m_oBounding))
                s += static_cast<qCNamedAgent*>(p)->m_sName + " ";
    };
    std::function<void(qCBasicQuadTree2Cell const&)> VisitSubtree = [&](qCBasicQuadTree2Cell const& c)
    {
        VisitOwn(c);
        if (c.m_pSubCells)
            for (unsigned int q = 0; q < 4; ++q)
                VisitSubtree(c.m_pSubCells[q]);
    };
    if (!a_roQuery.m_pCell)
        return s;
    VisitSubtree(*a_roQuery.m_pCell);
    for (qCBasicQuadTree2Cell const* p = a_roQuery.m_pCell->m_pParent; p; p = p->m_pParent)
        VisitOwn(*p);
    return s;
}
} // namespace

// Queries read the agents' boxes from slots kept beside the lists and skip
// cells by bounds of their agents. Whatever happens to the agents between and
// during queries, the reports must be the list walk's, in its order.
TEST(qCBasicQuadTree2, QueriesMatchTheListWalkWhileAgentsMoveJoinAndLeave)
{
    qCBasicTreeFixture f;
    uint32_t uSeed = 2024;
    auto const Next = [&uSeed](uint32_t a_uRange)
    {
        uSeed = uSeed * 1664525u + 1013904223u;
        return (uSeed >> 8) % a_uRange;
    };
    auto const RandomBox = [&Next]()
    {
        // Small boxes mostly, some across centre lines, some outside the root, some NaN.
        float const x = float(Next(2400)) / 100.0f - 4.0f, y = float(Next(2400)) / 100.0f - 4.0f;
        float const w = Next(10) == 0 ? float(Next(1000)) / 100.0f : float(Next(250)) / 100.0f;
        if (Next(200) == 0)
            return BasicTreeTest_Box(std::numeric_limits<float>::quiet_NaN(), y, x, y + w);
        return BasicTreeTest_Box(x, y, x + w, y + float(Next(250)) / 100.0f);
    };
    for (unsigned int u = 0; u < 400; ++u)
        f.Add(RandomBox(), u % 5 != 0);
    std::vector<qCNamedAgent*> vRemoved;
    unsigned int uQueries = 0, uReports = 0;
    for (unsigned int uRound = 0; uRound < 40; ++uRound)
    {
        if (uRound % 3 != 2)
            f.Update();
        if (uRound == 17)
            f.m_oTree.Clear();
        if (uRound == 25)
        {
            f.m_oTree.SetRootBounding(BasicTreeTest_Box(-2.0f, -2.0f, 22.0f, 22.0f));
            f.m_oTree.Clear();
        }
        for (unsigned int u = 0; u < 150; ++u)
        {
            qCNamedAgent& r = *f.m_vAgents[Next(uint32_t(f.m_vAgents.size()))];
            switch (Next(8))
            {
                case 0:
                    r.SetBounding(RandomBox());
                    break;
                case 1:
                case 2:
                case 3:                                 // a small step, mostly within the cell
                {
                    float const d = float(Next(41)) / 100.0f - 0.2f;
                    r.SetBounding(BasicTreeTest_Box(r.m_oBounding.m_v2Min.m_fX + d, r.m_oBounding.m_v2Min.m_fY - d,
                                                    r.m_oBounding.m_v2Max.m_fX + d, r.m_oBounding.m_v2Max.m_fY - d));
                    break;
                }
                case 4:
                    r.m_bActive ? r.Deactivate() : r.Activate();
                    break;
                case 5:
                    if (r.m_pTree)
                    {
                        f.m_oTree.RemoveAgent(r);
                        vRemoved.push_back(&r);
                    }
                    break;
                default:
                    if (!vRemoved.empty())
                    {
                        f.m_oTree.AddAgent(*vRemoved.back());
                        vRemoved.pop_back();
                    }
            }
        }
        // Newly made agents join too.
        f.Add(RandomBox(), uRound % 2 == 0);
        for (unsigned int q = 0; q < 30; ++q)
        {
            qCNamedAgent& rQuery = *f.m_vAgents[Next(uint32_t(f.m_vAgents.size()))];
            if (!rQuery.m_pTree)
                continue;
            std::string const sWant = BasicTreeTest_ListWalk(rQuery);
            ASSERT_EQ(f.Query(rQuery), sWant) << "round " << uRound << " query " << q;
            ++uQueries;
            uReports += uint32_t(std::count(sWant.begin(), sWant.end(), ' '));
        }
    }
    EXPECT_GT(uQueries, 1000u);
    EXPECT_GT(uReports, 2000u);
}

// Everything a move may change, depth first: each cell's lists in order,
// its slots (box bits and agent) and its own active bounds.
std::string BasicTreeTest_State(qCBasicQuadTree2Cell const& a_roCell)
{
    qCBasicQuadTree2 const& roTree = *a_roCell.m_pTree;
    auto const Bits = [](qCBox2 const& a_b) {
        float const af[4] = {a_b.m_v2Min.m_fX, a_b.m_v2Min.m_fY, a_b.m_v2Max.m_fX, a_b.m_v2Max.m_fY};
        std::string s;
        for (float f : af)
        {
            uint32_t u;
            std::memcpy(&u, &f, sizeof u);
            s += std::to_string(u) + ",";
        }
        return s;
    };
    std::string s = "(";
    for (auto const* pList : {&a_roCell.m_oActiveAgents, &a_roCell.m_oInactiveAgents})
    {
        for (qCBasicQuadTree2Agent const* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
            s += static_cast<qCNamedAgent const*>(p)->m_sName + "#" + std::to_string(p->m_uSlot) + " ";
        s += "| ";
    }
    for (uint32_t u = a_roCell.m_uSlotEnd - a_roCell.m_uSlotCount; u < a_roCell.m_uSlotEnd; ++u)
        s += Bits(roTree.m_aSlotBoxes[u]) + static_cast<qCNamedAgent const*>(roTree.m_aSlotAgents[u])->m_sName + " ";
    s += Bits(a_roCell.m_aOwnActiveBounds[0]) + Bits(a_roCell.m_aOwnActiveBounds[1]);
    if (a_roCell.m_pSubCells)
        for (unsigned int q = 0; q < 4; ++q)
            s += BasicTreeTest_State(a_roCell.m_pSubCells[q]);
    return s + ")";
}

TEST(qCBasicQuadTree2, AcrossIsTheQuarterTestsStraddle)
{
    // The move's shortcut keeps an agent in a split cell when qGetQuadQuater
    // finds no single quarter for its box: borders on the split lines and NaN included.
    float const n = std::numeric_limits<float>::quiet_NaN(), i = std::numeric_limits<float>::infinity();
    float const afX[][2] = {{1.0f, 2.0f}, {7.0f, 8.0f}, {8.0f, 9.0f}, {7.0f, 9.0f}, {8.0f, 8.0f}, {9.0f, 8.0f}, {n, 2.0f}, {1.0f, n}, {-i, 2.0f}, {9.0f, i}};
    qCVec2 const vCentre(8.0f, 8.0f);
    unsigned int uAcross = 0;
    for (auto const& x : afX)
        for (auto const& y : afX)
        {
            qCBox2 const b = BasicTreeTest_Box(x[0], y[0], x[1], y[1]);
            bool const bWant = qGetQuadQuater(b, vCentre) >= 4;
            EXPECT_EQ(qQuadTree2_Across(b, vCentre), bWant) << x[0] << ' ' << x[1] << " / " << y[0] << ' ' << y[1];
            uAcross += bWant ? 1 : 0;
        }
    EXPECT_GT(uAcross, 0u);
    EXPECT_LT(uAcross, 100u);
}

TEST(qCBasicQuadTree2, AMoveLeavesTheTreeAsTheFullRelocation)
{
    // Moving through SetBounding (which skips the search when the agent stays
    // in its cell) and relocating from the root's search give the same lists,
    // slots and bounds after every move: small steps, jumps, NaN boxes,
    // inactive agents, split and merged cells.
    qCBasicTreeFixture aTrees[2];
    uint32_t uSeed = 77;
    auto const Next = [&uSeed](uint32_t a_uRange) {
        uSeed = uSeed * 1664525u + 1013904223u;
        return (uSeed >> 8) % a_uRange;
    };
    std::vector<qCBox2> vStart;
    for (unsigned int u = 0; u < 200; ++u)
    {
        float const x = float(Next(1800)) / 100.0f - 1.0f, y = float(Next(1800)) / 100.0f - 1.0f;
        vStart.push_back(BasicTreeTest_Box(x, y, x + float(Next(150)) / 100.0f, y + float(Next(150)) / 100.0f));
    }
    for (qCBasicTreeFixture& f : aTrees)
        for (unsigned int u = 0; u < vStart.size(); ++u)
            f.Add(vStart[u], u % 7 != 0);
    unsigned int uStayed = 0;
    for (unsigned int uRound = 0; uRound < 30; ++uRound)
    {
        for (qCBasicTreeFixture& f : aTrees)
            f.Update();
        for (unsigned int m = 0; m < 100; ++m)
        {
            unsigned int const uAgent = Next(uint32_t(vStart.size()));
            qCBasicQuadTree2Agent const& ro = *aTrees[0].m_vAgents[uAgent];
            qCBox2 b = ro.m_oBounding;
            unsigned int const uKind = Next(10);
            if (uKind == 0)
                b = BasicTreeTest_Box(float(Next(1800)) / 100.0f - 1.0f, float(Next(1800)) / 100.0f - 1.0f, 17.5f, 17.5f);
            else if (uKind == 1)
                b.m_v2Min.m_fX = std::numeric_limits<float>::quiet_NaN();
            else
            {
                float const d = float(Next(31)) / 100.0f - 0.15f;
                b = BasicTreeTest_Box(b.m_v2Min.m_fX + d, b.m_v2Min.m_fY - d, b.m_v2Max.m_fX + d, b.m_v2Max.m_fY - d);
            }
            qCBasicQuadTree2Cell const* const pBefore = ro.m_pCell;
            aTrees[0].m_vAgents[uAgent]->SetBounding(b);
            qCBasicQuadTree2Agent& rFull = *aTrees[1].m_vAgents[uAgent];
            if (!(rFull.m_oBounding == b))
            {
                rFull.m_oBounding = b;
                rFull.m_pTree->_Relocate(rFull);
            }
            uStayed += ro.m_pCell == pBefore ? 1 : 0;
            if (m % 10 != 9)                            // a missed slot or bound stays wrong until the next update
                continue;
            ASSERT_EQ(BasicTreeTest_State(aTrees[0].m_oTree.m_oRoot), BasicTreeTest_State(aTrees[1].m_oTree.m_oRoot))
                << "round " << uRound << " move " << m;
        }
    }
    EXPECT_GT(uStayed, 1000u);
    EXPECT_LT(uStayed, 3000u);
}

// A callback may take the agent it is given out of the tree: the walk goes on
// with the same agents after it, whether the slots were laid out by an update
// or moved since, and while the callback makes the tree move and grow its
// slots (agents joining far from the query).
TEST(qCBasicQuadTree2, ACallbackRemovingTheReportedAgentLeavesTheRestOfTheWalkAsItWas)
{
    for (bool bUpdatedAfterMoves : {true, false})
        for (unsigned int uJoining : {0u, 40u})
        {
            qCBasicTreeFixture f;
            for (unsigned int u = 0; u < 200; ++u)
                f.Add(BasicTreeTest_Box(float(u % 15), float(u / 15) * 1.1f, float(u % 15) + 1.5f + float(u % 3), float(u / 15) * 1.1f + 1.5f));
            f.Update();
            f.Update();
            for (unsigned int u = 0; u < 200; u += 7)
                f.m_vAgents[u]->SetBounding(BasicTreeTest_Box(float(u % 13), 3.0f, float(u % 13) + 2.0f, 9.0f));
            if (bUpdatedAfterMoves)
                f.Update();
            qCNamedAgent& rQuery = f.Add(BasicTreeTest_Box(2.0f, 2.0f, 9.0f, 9.5f), false);
            std::string const sWant = BasicTreeTest_ListWalk(rQuery);
            ASSERT_GT(sWant.size(), 60u);

            struct qCRemover
            {
                qCBasicTreeFixture* m_pFixture;
                unsigned int m_uJoining;
                std::string m_s;
                void Found(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_ro)
                {
                    m_s += static_cast<qCNamedAgent&>(a_ro).m_sName + " ";
                    m_pFixture->m_oTree.RemoveAgent(a_ro);
                    for (unsigned int u = 0; u < m_uJoining; ++u)
                        m_pFixture->Add(BasicTreeTest_Box(14.0f, 14.0f, 15.0f, 15.0f), true).m_sName = "joined";
                }
            } oRemover{&f, uJoining, {}};
            qCBasicQuadTree2Traverser oTraverser;
            oTraverser.m_pTree = &f.m_oTree;
            oTraverser.TraverseAgentNearbies(qCBasicQuadTree2Traverser::tCall(&oRemover, &qCRemover::Found), rQuery);
            EXPECT_EQ(oRemover.m_s, sWant) << bUpdatedAfterMoves << " " << uJoining;
            EXPECT_EQ(f.Query(rQuery), "") << bUpdatedAfterMoves << " " << uJoining;
        }
}

// Nor does a callback that takes out the agent the walk would visit next (the
// one after the reported agent in its cell's list), by any way an agent
// leaves an active list: the walk goes on past it, first from the slots and
// then along the list, and touches nothing freed.
TEST(qCBasicQuadTree2, ACallbackTakingOutTheNextAgentOfTheCellSkipsItAndTouchesNothingFreed)
{
    enum class EHow
    {
        Remove,
        Destroy,
        Deactivate,
        MoveAway,
    };
    for (EHow eHow : {EHow::Remove, EHow::Destroy, EHow::Deactivate, EHow::MoveAway})
    {
        qCBasicTreeFixture f;
        for (unsigned int u = 0; u < 9; ++u)
            f.Add(BasicTreeTest_InQuarter(0, float(u) * 0.25f));
        f.Update();                                     // the nine go down to quarter 0 of the root
        qCNamedAgent& rQuery = f.Add(BasicTreeTest_Box(0.5f, 0.5f, 7.5f, 7.5f), false);
        ASSERT_EQ(rQuery.m_pCell, &f.m_oTree.m_oRoot.m_pSubCells[0]);
        std::string const sAll = BasicTreeTest_ListWalk(rQuery);
        ASSERT_EQ(std::count(sAll.begin(), sAll.end(), ' '), 9);
        std::vector<std::string> vOrder;
        for (size_t uAt = 0; uAt < sAll.size(); uAt = sAll.find(' ', uAt) + 1)
            vOrder.push_back(sAll.substr(uAt, sAll.find(' ', uAt) - uAt));
        // Every other one: each reported agent takes out the one after it.
        std::string sWant;
        for (size_t u = 0; u < vOrder.size(); u += 2)
            sWant += vOrder[u] + " ";

        struct qCTaker
        {
            qCBasicTreeFixture* m_pFixture;
            std::vector<std::string> const* m_pvOrder;
            EHow m_eHow;
            std::string m_s;
            void Found(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_ro)
            {
                std::string const& rsName = static_cast<qCNamedAgent&>(a_ro).m_sName;
                m_s += rsName + " ";
                auto const it = std::find(m_pvOrder->begin(), m_pvOrder->end(), rsName);
                if (it == m_pvOrder->end() || it + 1 == m_pvOrder->end())
                    return;
                std::unique_ptr<qCNamedAgent>& rp = m_pFixture->m_vAgents[std::stoul(it[1].substr(1))];
                if (!rp)
                    return;
                qCNamedAgent& r = *rp;
                switch (m_eHow)
                {
                    case EHow::Remove:
                        m_pFixture->m_oTree.RemoveAgent(r);
                        break;
                    case EHow::Destroy:
                        rp.reset();
                        break;
                    case EHow::Deactivate:
                        r.Deactivate();
                        break;
                    case EHow::MoveAway:
                        r.SetBounding(BasicTreeTest_InQuarter(3));
                        break;
                }
            }
        } oTaker{&f, &vOrder, eHow, {}};
        qCBasicQuadTree2Traverser oTraverser;
        oTraverser.m_pTree = &f.m_oTree;
        oTraverser.TraverseAgentNearbies(qCBasicQuadTree2Traverser::tCall(&oTaker, &qCTaker::Found), rQuery);
        EXPECT_EQ(oTaker.m_s, sWant) << int(eHow);
        EXPECT_EQ(f.m_oTree.m_pWalks, nullptr) << int(eHow);
        EXPECT_EQ(f.Query(rQuery), sWant) << int(eHow);
    }
}

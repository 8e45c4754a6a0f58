/*
 * Checks the tree against hand-worked layouts and, for the walks, against a plain loop over all
 * agents. The tests build a tree through a shared fixture, file boxes, call Update to make it
 * split or merge, and then read the public cell and agent members directly. Adding agents does not
 * split cells, so the order of adding, updating and checking matters. Walk results pass through a
 * global set or local statics, because the callbacks are captureless.
 */
#include "Common/Math/qQuadTree3.h"

#include <gtest/gtest.h>

#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qPlane.h"
#include "Common/Math/qShapes.h"

#include <random>
#include <set>
#include <vector>

namespace
{
// Three types and a square from -64 to 64, so the root's split lines are X = 0 and Z = 0. The tree
// owns the agents; m_vpAgents keeps plain pointers, which dangle once a test destroys the agent.
struct qSQuadTree3Fixture
{
    qCQuadTree3 m_oTree{3};
    std::vector<qCQuadTree3Agent*> m_vpAgents;

    qSQuadTree3Fixture() { m_oTree.SetRootBounding(qCBox2(qCVec2(-64.0f, -64.0f), qCVec2(64.0f, 64.0f))); }
    // Setting the box files the agent in the inactive list, and Activate then moves it to the list
    // of its type.
    qCQuadTree3Agent& Add(qCBox3 const& a_b, unsigned int a_uType = 0, bool a_bActive = true)
    {
        auto* p = static_cast<qCQuadTree3Agent*>(m_oTree.CreateAgent(a_uType, nullptr));
        p->UpdateBoundingAlignedBox(a_b);
        if (a_bActive)
            p->Activate();
        m_vpAgents.push_back(p);
        return *p;
    }
};

// Must point to a set before a walk that uses the collector. A set hides an agent that is reported
// twice.
std::set<qIPartitioningAgent*>* g_pQuadTree3Found = nullptr;
void _qQuadTree3Collect(qIPartitioningTraverser&, qIPartitioningAgent& a_ro) { g_pQuadTree3Found->insert(&a_ro); }

// h is half the edge length.
qCBox3 _qQuadTree3Cube(float x, float y, float z, float h) { return qCBox3(qCVec3(x - h, y - h, z - h), qCVec3(x + h, y + h, z + h)); }
} // namespace

// The counts sit at the limits: 8 agents must not split a cell, and a split root must merge once
// its quarters are empty.
TEST(qCQuadTree3, SplitMergeAndQuarters)
{
    EXPECT_EQ(qGetQuadQuater(qCBox3(qCVec3(-2, 0, 1), qCVec3(0, 1, 2)), qCVec2(0.0f, 0.0f)), 4u);   // touches from below
    // High X gives 2 and high Z gives 1, so the quarter is 3.
    EXPECT_EQ(qGetQuadQuater(qCBox3(qCVec3(0, 0, 1), qCVec3(2, 1, 2)), qCVec2(0.0f, 0.0f)), 3u);    // from the high side

    qSQuadTree3Fixture f;
    for (unsigned int u = 0; u < 8; ++u)
        f.Add(_qQuadTree3Cube(10.0f + u, 0.0f, 10.0f, 0.5f));
    f.m_oTree.Update();
    EXPECT_EQ(f.m_oTree.m_oRoot.m_pSubCells, nullptr) << "8 agents stay in one cell";
    qCQuadTree3Agent& r9 = f.Add(_qQuadTree3Cube(-10.0f, 0.0f, -10.0f, 0.5f));
    qCQuadTree3Agent& rStraddle = f.Add(qCBox3(qCVec3(-1, 0, -1), qCVec3(0, 1, 0)));   // touches both lines from below
    f.m_oTree.Update();
    ASSERT_NE(f.m_oTree.m_oRoot.m_pSubCells, nullptr) << "9 split it";
    // One agent stays in the root, one goes to quarter 0 and eight to quarter 3.
    EXPECT_EQ(f.m_oTree.m_oRoot.m_uSubtreeAgentCount, 10u);
    EXPECT_EQ(r9.m_pCell, &f.m_oTree.m_oRoot.m_pSubCells[0]);
    EXPECT_EQ(rStraddle.m_pCell, &f.m_oTree.m_oRoot);
    EXPECT_EQ(f.m_vpAgents[0]->m_pCell, &f.m_oTree.m_oRoot.m_pSubCells[3]);
    // The first chance for the new quarter 3 to split, as the previous Update created it without
    // examining it.
    f.m_oTree.Update();
    EXPECT_EQ(f.m_oTree.m_oRoot.m_pSubCells[3].m_pSubCells, nullptr) << "its 8 do not split it";

    // Fewer than 8 left and an empty subtree below: merged back.
    for (unsigned int u = 0; u < 8; ++u)
        f.m_oTree.DestroyAgent(*f.m_vpAgents[u]);
    f.m_oTree.Update();
    f.m_oTree.Update();
    // r9 and rStraddle are left. r9 still sits in quarter 0, so the root cannot merge until it is
    // gone.
    EXPECT_EQ(f.m_oTree.GetAgentCount(), 2u);
    f.m_oTree.DestroyAgent(r9);
    f.m_oTree.Update();
    f.m_oTree.Update();
    EXPECT_EQ(f.m_oTree.m_oRoot.m_pSubCells, nullptr);
}

// All nine cubes lie in quarter 3, so one Update moves them there and leaves the root without
// agents of its own.
TEST(qCQuadTree3, YRangesAndRefiling)
{
    qSQuadTree3Fixture f;
    for (unsigned int u = 0; u < 9; ++u)
        f.Add(_qQuadTree3Cube(10.0f + u, 0.0f, 10.0f + u, 0.5f));
    f.m_oTree.Update();
    qCQuadTree3Agent& r = *f.m_vpAgents[0];
    qCQuadTree3Cell* const pCell = r.m_pCell;
    ASSERT_NE(pCell->m_pParent, nullptr);
    EXPECT_EQ(pCell->m_oBox.m_v3Min.m_fY, -0.5f);
    EXPECT_EQ(pCell->m_oBox.m_v3Max.m_fY, 0.5f);
    // Moved up out of the cell's Y range: it climbs to the root and comes down again.
    r.UpdateBoundingAlignedBox(_qQuadTree3Cube(10.0f, 30.0f, 10.0f, 0.5f));
    EXPECT_EQ(r.m_pCell, pCell);
    // The way down looks at X and Z alone, so the new height leads back to the same cell, whose
    // range grows to 30 + 0.5.
    EXPECT_EQ(pCell->m_oBox.m_v3Max.m_fY, 30.5f);
    // The cell was marked when it first grew, so the growth stops there.
    EXPECT_EQ(f.m_oTree.m_oRoot.m_oBox.m_v3Max.m_fY, 0.5f);
    // Ranges only grow: moving back keeps them.
    r.UpdateBoundingAlignedBox(_qQuadTree3Cube(10.0f, 0.0f, 10.0f, 0.5f));
    EXPECT_EQ(pCell->m_oBox.m_v3Max.m_fY, 30.5f);
}

// Compares the three walks with the oracle, first for all types and then for types 2 and 0. Every
// eleventh agent is inactive and must not be reported.
TEST(qCQuadTree3, TraversalsMatchABruteForceOracle)
{
    qSQuadTree3Fixture f;
    std::mt19937 oRandom(77);
    // Centres up to 60 and half sizes up to 3 keep the boxes within the root's square.
    std::uniform_real_distribution<float> oXZ(-60.0f, 60.0f), oY(-5.0f, 5.0f), oHalf(0.1f, 3.0f);
    for (unsigned int u = 0; u < 300; ++u)
        f.Add(_qQuadTree3Cube(oXZ(oRandom), oY(oRandom), oXZ(oRandom), oHalf(oRandom)), u % 3, u % 11 != 0);
    f.m_oTree.Update();
    qCQuadTree3Traverser& t = *static_cast<qCQuadTree3Traverser*>(f.m_oTree.CreateTraverser());
    std::set<qIPartitioningAgent*> oFound;
    g_pQuadTree3Found = &oFound;
    auto const Oracle = [&](auto const& a_fIn, std::vector<unsigned int> const& a_vTypes) {
        std::set<qIPartitioningAgent*> o;
        for (qCQuadTree3Agent* p : f.m_vpAgents)
            if (p->m_bActive && a_fIn(p->m_oBox)
                && (a_vTypes.empty() || std::find(a_vTypes.begin(), a_vTypes.end(), p->m_uKind) != a_vTypes.end()))
                o.insert(p);
        return o;
    };
    for (std::vector<unsigned int> const& vTypes : {std::vector<unsigned int>{}, std::vector<unsigned int>{2, 0}})
    {
        // The kinds outlast a walk, so the previous round's must be cleared.
        t.m_vuKinds.Clear();
        for (unsigned int k : vTypes)
            t.m_vuKinds.Add() = k;
        // The query box runs from -6 to 30 in X and from -38 to -2 in Z. It crosses X = 0 but
        // stays below Z = 0, so quarters 1 and 3 are pruned.
        qCSphere const oSphere(qCVec3(12.0f, 1.0f, -20.0f), 18.0f);
        oFound.clear();
        t.TraverseSphereNearbies(&_qQuadTree3Collect, oSphere, nullptr);
        qCBox3 const oSphereBox(oSphere.m_v3Center - qCVec3(18.0f), oSphere.m_v3Center + qCVec3(18.0f));
        auto const Overlaps = [](qCBox3 const& a, qCBox3 const& b) {
            return a.m_v3Max.m_fX >= b.m_v3Min.m_fX && b.m_v3Max.m_fX >= a.m_v3Min.m_fX && a.m_v3Max.m_fY >= b.m_v3Min.m_fY
                && b.m_v3Max.m_fY >= a.m_v3Min.m_fY && a.m_v3Max.m_fZ >= b.m_v3Min.m_fZ && b.m_v3Max.m_fZ >= a.m_v3Min.m_fZ;
        };
        EXPECT_EQ(oFound, Oracle([&](qCBox3 const& b) { return Overlaps(b, oSphereBox); }, vTypes)) << vTypes.size();
        // Guards against a match between two nearly empty sets.
        EXPECT_GT(oFound.size(), 5u);

        // A frustum: the slab 0 <= x <= 30, -2 <= y <= 2, -40 <= z <= 10 as six planes (outside: positive side).
        qCFrustum oFrustum;
        // A point is outside where its dot product with the normal exceeds the second value: the
        // last plane puts -z > 40, that is z < -40, outside.
        oFrustum.m_aPlanes[0] = qCPlane(qCVec3(1, 0, 0), 30.0f);
        oFrustum.m_aPlanes[1] = qCPlane(qCVec3(-1, 0, 0), 0.0f);
        oFrustum.m_aPlanes[2] = qCPlane(qCVec3(0, 1, 0), 2.0f);
        oFrustum.m_aPlanes[3] = qCPlane(qCVec3(0, -1, 0), 2.0f);
        oFrustum.m_aPlanes[4] = qCPlane(qCVec3(0, 0, 1), 10.0f);
        oFrustum.m_aPlanes[5] = qCPlane(qCVec3(0, 0, -1), 40.0f);
        oFound.clear();
        t.TraverseFrustumNearbies(&_qQuadTree3Collect, oFrustum, nullptr);
        // The planes are axis-aligned, so being outside none of them is the same as overlapping
        // this box.
        qCBox3 const oSlab(qCVec3(0.0f, -2.0f, -40.0f), qCVec3(30.0f, 2.0f, 10.0f));
        EXPECT_EQ(oFound, Oracle([&](qCBox3 const& b) { return Overlaps(b, oSlab); }, vTypes)) << vTypes.size();
        EXPECT_GT(oFound.size(), 5u);

        // Nearby a query agent, itself never reported.
        qCQuadTree3Agent& rQuery = *f.m_vpAgents[5];
        oFound.clear();
        t.TraverseAgentNearbies(&_qQuadTree3Collect, rQuery, nullptr);
        auto oWant = Oracle([&](qCBox3 const& b) { return Overlaps(b, rQuery.m_oBox); }, vTypes);
        oWant.erase(&rQuery);
        EXPECT_EQ(oFound, oWant);
        EXPECT_EQ(t.m_pQueryAgent, nullptr);
        EXPECT_EQ(t.m_oQueryBox.m_v3Max, qCVec3::MinFloat);
    }
    g_pQuadTree3Found = nullptr;
    EXPECT_EQ(f.m_oTree.m_uTraversalCount, 0u);
    // The tree does not destroy its traversers itself.
    f.m_oTree.DestroyTraverser(t);
}

TEST(qCQuadTree3, CallbacksMayRemoveAgentsAndUnfiledAgentsLeaveCleanly)
{
    qSQuadTree3Fixture f;
    for (unsigned int u = 0; u < 4; ++u)
        f.Add(_qQuadTree3Cube(1.0f, 0.0f, 1.0f, 0.5f));
    // Static, because a lambda passed as a plain function pointer cannot capture.
    static qCQuadTree3* s_pTree;
    static int s_iVisited;
    s_pTree = &f.m_oTree;
    s_iVisited = 0;
    qCQuadTree3Traverser& t = *static_cast<qCQuadTree3Traverser*>(f.m_oTree.CreateTraverser());
    t.TraverseSphereNearbies([](qIPartitioningTraverser&, qIPartitioningAgent& a_ro) {
        ++s_iVisited;
        s_pTree->DestroyAgent(a_ro);                    // the one the walk stands on
    }, qCSphere(qCVec3(1.0f, 0.0f, 1.0f), 1.0f), nullptr);
    EXPECT_EQ(s_iVisited, 4);
    EXPECT_EQ(f.m_oTree.GetAgentCount(), 0u);
    f.m_oTree.DestroyTraverser(t);

    // Never filed, then activated and destroyed: off the unfiled list, nothing dangles.
    auto* p = static_cast<qCQuadTree3Agent*>(f.m_oTree.CreateAgent(1, nullptr));
    EXPECT_EQ(f.m_oTree.m_oUnfiledAgents.GetLength(), 1u);
    // Without a cell, this sets the flag and leaves the agent on the unfiled list.
    p->Activate();
    EXPECT_EQ(p->m_pCell, nullptr);
    f.m_oTree.DestroyAgent(*p);
    EXPECT_EQ(f.m_oTree.m_oUnfiledAgents.GetLength(), 0u);
    // Filed later, an activated unfiled agent lands in its type's active list.
    p = static_cast<qCQuadTree3Agent*>(f.m_oTree.CreateAgent(1, nullptr));
    p->Activate();
    // Filing takes the agent off the unfiled list, and the flag set earlier sends it to the active
    // list.
    p->UpdateBoundingSphere(qCVec3(5.0f, 0.0f, 5.0f), 1.0f);
    EXPECT_EQ(f.m_oTree.m_oUnfiledAgents.GetLength(), 0u);
    EXPECT_EQ(f.m_oTree.m_oRoot.m_pActiveAgentLists[1].GetFirst(), p);
    EXPECT_EQ(f.m_oTree.CreateAgent(3, nullptr), nullptr);   // no such type
}

// The log is compared as one text, so the drawing order counts too: the root, then quarters 0 to
// 3.
TEST(qCQuadTree3, DebugDrawing)
{
    qSQuadTree3Fixture f;
    for (unsigned int u = 0; u < 9; ++u)
        f.Add(_qQuadTree3Cube(40.0f + u * 0.1f, 2.0f, 40.0f, 1.0f));
    f.m_oTree.Update();
    qCRecordingImRenderer oRenderer;
    f.m_oTree.DebugDraw(oRenderer, qCDebugDrawInfo());
    f.m_vpAgents[0]->Deactivate();
    f.m_vpAgents[0]->m_cDebugColor = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
    f.m_vpAgents[0]->DebugDraw(oRenderer, qCDebugDrawInfo());
    f.m_vpAgents[1]->DebugDraw(oRenderer, qCDebugDrawInfo());
    // The root and quarter 3 hold boxes (light gray, Y 1 to 3); the three
    // empty quarters are flat gray slabs; then an inactive red agent at half
    // lightness and an active white one.
    EXPECT_EQ(oRenderer.Log(), "AABox (-64|1|-64) (64|3|64) c(0.75 0.75 0.75 1) [WDT s1]\n"
                               "AABox (-64|-0.1|-64) (0|0.1|0) c(0.5 0.5 0.5 1) [WDT s1]\n"
                               "AABox (-64|-0.1|0) (0|0.1|64) c(0.5 0.5 0.5 1) [WDT s1]\n"
                               "AABox (0|-0.1|-64) (64|0.1|0) c(0.5 0.5 0.5 1) [WDT s1]\n"
                               "AABox (0|1|0) (64|3|64) c(0.75 0.75 0.75 1) [WDT s1]\n"
                               "AABoxCorners (39|1|39) (41|3|41) size 0.25 c(0.5 0 0 1) [WDT s1]\n"
                               "AABoxCorners (39.1|1|39) (41.1|3|41) size 0.25 c(1 1 1 1) [WDT s1]\n");
}

TEST(qCQuadTree3, WalksPastTheRootSquareAndSurviveACallbackUpdate)
{
    // Agents beyond the root's square still sink by quarters; a sphere walk
    // must find them there.
    qSQuadTree3Fixture f;
    for (unsigned int u = 0; u < 9; ++u)
        f.Add(_qQuadTree3Cube(-10.0f - u, 0.0f, -10.0f, 0.5f));
    // The tenth agent. Its box lies far outside quarter 3's square but on the high side of both
    // split lines.
    qCQuadTree3Agent& rFar = f.Add(_qQuadTree3Cube(200.0f, 0.0f, 200.0f, 1.0f));
    f.m_oTree.Update();
    ASSERT_EQ(rFar.m_pCell, &f.m_oTree.m_oRoot.m_pSubCells[3]);
    std::set<qIPartitioningAgent*> oFound;
    g_pQuadTree3Found = &oFound;
    qCQuadTree3Traverser& t = *static_cast<qCQuadTree3Traverser*>(f.m_oTree.CreateTraverser());
    t.TraverseSphereNearbies(&_qQuadTree3Collect, qCSphere(qCVec3(200.0f, 0.0f, 200.0f), 2.0f), nullptr);
    EXPECT_EQ(oFound, std::set<qIPartitioningAgent*>{&rFar});
    oFound.clear();
    // The query spans X -15 to -13. The cubes centred at -13, -14 and -15 reach it; those at -12
    // and -16 end half a unit short.
    t.TraverseSphereNearbies(&_qQuadTree3Collect, qCSphere(qCVec3(-14.0f, 0.0f, -10.0f), 1.0f), nullptr);
    EXPECT_EQ(oFound, (std::set<qIPartitioningAgent*>{f.m_vpAgents[3], f.m_vpAgents[4], f.m_vpAgents[5]}));
    g_pQuadTree3Found = nullptr;

    // A callback that empties quarter 0 and re-forms the tree while the walk
    // stands in that quarter: the re-forming waits for the walk to end.
    f.m_oTree.DestroyAgent(rFar);
    for (unsigned int u = 1; u < 9; ++u)
        f.m_oTree.DestroyAgent(*f.m_vpAgents[u]);
    // Crosses both split lines, so it stays in the root, and its walk goes down into quarter 0,
    // where agent 0 is the last one left.
    qCQuadTree3Agent& rQuery = f.Add(qCBox3(qCVec3(-20, -1, -20), qCVec3(1, 1, 1)));
    ASSERT_EQ(rQuery.m_pCell, &f.m_oTree.m_oRoot);
    static qCQuadTree3* s_pTree;
    static int s_iVisited;
    s_pTree = &f.m_oTree;
    s_iVisited = 0;
    t.TraverseAgentNearbies([](qIPartitioningTraverser&, qIPartitioningAgent& a_ro) {
        ++s_iVisited;
        s_pTree->DestroyAgent(a_ro);
        // Update and Clear both return at once here, because the traversal count is 1.
        s_pTree->Update();
        s_pTree->Clear();
    }, rQuery, nullptr);
    EXPECT_EQ(s_iVisited, 1);
    EXPECT_NE(f.m_oTree.m_oRoot.m_pSubCells, nullptr) << "not re-formed during the walk";
    // The root now holds one agent and its quarters none, so this call merges it.
    f.m_oTree.Update();
    EXPECT_EQ(f.m_oTree.m_oRoot.m_pSubCells, nullptr) << "re-formed once it ended";
    f.m_oTree.DestroyTraverser(t);
}

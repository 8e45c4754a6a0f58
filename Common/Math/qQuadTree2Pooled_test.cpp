/*
 * Checks a pooled quadtree that makes and frees its own agents and traversers: splitting, merging,
 * relocation, queries and debug drawing. A fixture owns a small tree and turns its state into
 * short strings, the cell shape and the list of reported agents. The edge cases are a table of
 * lambdas that each return such a string, compared with the wanted text on a fresh fixture. Adding
 * or moving an agent places it at once, while splits and merges wait for an update of the tree, so
 * the cases call the update between steps.
 */
#include "Common/Math/qQuadTree2Pooled.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Math/qBox3.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qQuadTree2_testutil.h"
#include "Common/Math/qShapes.h"

namespace
{
// A 16 x 16 root, two agent kinds, agents named by creation order in their user pointer.
struct qCPooledTreeFixture
{
    qCQuadTree2 m_oTree{2};
    std::vector<qCQuadTree2Agent*> m_vpAgents;
    std::vector<std::string> m_vsNames;

    // The split lines of this root are x = 8 and z = 8, so a box from 1 to 2 and one from 9 to 10
    // lie on opposite sides.
    qCPooledTreeFixture() { m_oTree.SetRootBounding(qCBox2(qCVec2(0.0f, 0.0f), qCVec2(16.0f, 16.0f))); }
    qCQuadTree2Agent& Add(float a_fX0, float a_fZ0, float a_fX1, float a_fZ1, bool a_bActive = true, unsigned int a_uKind = 0)
    {
        auto* const p = static_cast<qCQuadTree2Agent*>(m_oTree.CreateAgent(a_uKind, nullptr));
        m_vpAgents.push_back(p);
        // The index is stored as the pointer value itself, so the first agent carries a null
        // pointer and reads back as "a0". Nothing may dereference it.
        p->m_pUserData = reinterpret_cast<void*>(m_vpAgents.size() - 1);
        if (a_bActive)
            p->Activate();
        // The agent was created without a near agent, so this call is what puts it into a cell.
        p->UpdateBoundingAlignedBox(qCBox3(qCVec3(a_fX0, 0.0f, a_fZ0), qCVec3(a_fX1, 1.0f, a_fZ1)));
        return *p;
    }
    // A cell prints its own agent count, inactive ones included, and a split cell adds its four
    // quarters in brackets: "0[3,2,2,2]" is an empty root over nine agents.
    std::string Shape() const { return qQuadTree2Test_Shape(m_oTree.m_oRoot); }
    static std::string Name(qIPartitioningAgent const& a_ro)
    {
        return "a" + std::to_string(reinterpret_cast<uintptr_t>(a_ro.m_pUserData));
    }
    // With no kinds given nothing is filtered; otherwise agents of the listed kinds are reported.
    std::string Query(qIPartitioningAgent const& a_roQuery, std::vector<unsigned int> const& a_vuKinds = {})
    {
        std::string s;
        qIPartitioningTraverser* const p = m_oTree.CreateTraverser();
        for (unsigned int k : a_vuKinds)
            p->m_vuKinds.AddParam(k);
        // The lambda captures nothing, so the result string travels as the user data and is cast
        // back inside.
        p->TraverseAgentNearbies(
            [](qIPartitioningTraverser& a_roT, qIPartitioningAgent& a_ro)
            { *static_cast<std::string*>(static_cast<qCQuadTree2Traverser&>(a_roT).m_pUserData) += Name(a_ro) + " "; },
            a_roQuery, &s);
        m_oTree.DestroyTraverser(*p);
        return s;
    }
};
} // namespace

TEST(qCQuadTree2, EdgeCases)
{
    struct qSCase
    {
        char const* m_szName;
        std::function<std::string(qCPooledTreeFixture&)> m_fRun;
        char const* m_szWant;
    };
    qSCase const aCases[] = {
        {"nine agents in separate quarters split the root and move down, kinds and inactive ones alike",
         [](qCPooledTreeFixture& f)
         {
             for (unsigned int u = 0; u < 9; ++u)
             {
                 // Bit 1 of u % 4 picks the x side and bit 0 the z side: 2 gives (9, 1), 3 gives
                 // (9, 9). Of nine agents, u = 0, 4 and 8 share quarter 0, hence 3,2,2,2.
                 float const x = (u % 4 >= 2 ? 9.0f : 1.0f), y = ((u % 4) & 1 ? 9.0f : 1.0f);
                 f.Add(x, y, x + 1.0f, y + 1.0f, u != 3, u % 2);
             }
             f.m_oTree.Update();
             return f.Shape() + " " + std::to_string(f.m_oTree.GetAgentCount());
         },
         "0[3,2,2,2] 9"},
        {"eight agents in a leaf do not split",
         [](qCPooledTreeFixture& f)
         {
             for (unsigned int u = 0; u < 8; ++u)
                 f.Add(1.0f, 1.0f, 2.0f, 2.0f);
             f.m_oTree.Update();
             return f.Shape();
         },
         "8"},
        {"agents sink one level per update and stop at depth 12",
         [](qCPooledTreeFixture& f)
         {
             for (unsigned int u = 0; u < 9; ++u)
                 f.Add(0.0f, 0.0f, 0.0001f, 0.0001f);
             // Twenty updates are more than the twelve levels need. A cell at depth 12 is still 16
             // / 4096, about 0.0039 wide, far larger than the box, so it is the depth limit that
             // stops the descent.
             for (unsigned int u = 0; u < 20; ++u)
                 f.m_oTree.Update();
             unsigned int uDepth = 0;
             for (qCQuadTree2Cell const* p = &f.m_oTree.m_oRoot; p->m_pSubCells; p = &p->m_pSubCells[0])
                 ++uDepth;
             return std::to_string(uDepth) + " " + std::to_string(f.m_vpAgents[0]->m_pCell->CountOwn());
         },
         "12 9"},
        {"straddlers stay in the splitting root; the empty subtree merges at 7, not at 8",
         [](qCPooledTreeFixture& f)
         {
             // These boxes cross both centre lines and fit no quarter, so the root splits yet
             // keeps all nine.
             for (unsigned int u = 0; u < 9; ++u)
                 f.Add(7.0f, 7.0f, 9.0f, 9.0f);
             f.m_oTree.Update();
             std::string s = f.Shape();
             f.m_oTree.DestroyAgent(*f.m_vpAgents[0]);
             f.m_oTree.Update();
             s += " " + f.Shape();
             f.m_oTree.DestroyAgent(*f.m_vpAgents[1]);
             f.m_oTree.Update();
             return s + " " + f.Shape();
         },
         "9[0,0,0,0] 8[0,0,0,0] 7"},
        {"an agent moved outside the root box goes back to the root",
         [](qCPooledTreeFixture& f)
         {
             for (unsigned int u = 0; u < 9; ++u)
                 f.Add(1.0f, 1.0f, 2.0f, 2.0f);
             f.m_oTree.Update();
             // The box becomes x 19 to 21, z 7 to 9. No update follows, so the shape shows that
             // the move itself relocates the agent.
             f.m_vpAgents[0]->UpdateBoundingSphere(qCVec3(20.0f, 0.0f, 8.0f), 1.0f);
             return f.Shape();
         },
         "1[8,0,0,0]"},
        {"an agent made without a near agent waits unplaced and unseen; a near agent shares its cell",
         [](qCPooledTreeFixture& f)
         {
             qCQuadTree2Agent& rQuery = f.Add(0.0f, 0.0f, 16.0f, 16.0f, false);
             auto* const pUnplaced = static_cast<qCQuadTree2Agent*>(f.m_oTree.CreateAgent(0, nullptr));
             // Agents made past Add are not in m_vpAgents and need names of their own.
             pUnplaced->m_pUserData = reinterpret_cast<void*>(uintptr_t(7));
             pUnplaced->Activate();
             std::string s = f.Query(rQuery) + "|";
             // Being created near the query agent puts this one in a cell without any bounding
             // call, so it can be reported.
             auto* const pNear = static_cast<qCQuadTree2Agent*>(f.m_oTree.CreateAgent(1, &rQuery));
             pNear->m_pUserData = reinterpret_cast<void*>(uintptr_t(8));
             pNear->Activate();
             // Placing a7 now, after a8 joined, puts it first in the report.
             pUnplaced->UpdateBoundingSphere(qCVec3(3.0f, 0.0f, 3.0f), 1.0f);
             return s + f.Query(rQuery) + "| kind 1: " + f.Query(rQuery, {1});
         },
         "|a7 a8 | kind 1: a8 "},
        {"inactive agents and the query agent are not reported; touching boxes overlap",
         [](qCPooledTreeFixture& f)
         {
             qCQuadTree2Agent& rQuery = f.Add(2.0f, 2.0f, 4.0f, 4.0f);
             f.Add(3.0f, 3.0f, 5.0f, 5.0f, false);
             // Shares just the corner (4, 2) with the query box, which counts as overlap; the next
             // box starts 0.0001 further and does not.
             f.Add(4.0f, 0.0f, 6.0f, 2.0f);
             f.Add(4.0001f, 0.0f, 6.0f, 2.0f);
             return f.Query(rQuery);
         },
         "a2 "},
    };
    for (qSCase const& c : aCases)
    {
        qCPooledTreeFixture oFixture;
        EXPECT_EQ(c.m_fRun(oFixture), c.m_szWant) << c.m_szName;
    }
}

TEST(qCQuadTree2, ACallbackMayDestroyTheReportedAgentAndAnotherAndTheWalkGoesOn)
{
    qCPooledTreeFixture f;
    qCQuadTree2Agent& rQuery = f.Add(0.0f, 0.0f, 16.0f, 16.0f, false);
    for (unsigned int u = 0; u < 6; ++u)
        f.Add(1.0f, 1.0f, 2.0f, 2.0f);                  // a1..a6, newest first: a6 a5 a4 a3 a2 a1
    // Bundles what the callback needs, since a single user pointer reaches it.
    struct qSWalk
    {
        qCQuadTree2* m_pTree;
        std::vector<qCQuadTree2Agent*>* m_pvAgents;
        std::string m_s;
    } oWalk{&f.m_oTree, &f.m_vpAgents, ""};
    qIPartitioningTraverser* const p = f.m_oTree.CreateTraverser();
    p->TraverseAgentNearbies(
        [](qIPartitioningTraverser& a_roT, qIPartitioningAgent& a_ro)
        {
            qSWalk& r = *static_cast<qSWalk*>(static_cast<qCQuadTree2Traverser&>(a_roT).m_pUserData);
            // The name is read before anything is destroyed, as it comes from the agent itself.
            r.m_s += qCPooledTreeFixture::Name(a_ro) + " ";
            if (qCPooledTreeFixture::Name(a_ro) == "a5")
            {
                // Agents are visited newest first, so index 4, a4, follows a5. The walk must not
                // step onto it once it is gone.
                r.m_pTree->DestroyAgent(*(*r.m_pvAgents)[4]);   // the next one
                r.m_pTree->DestroyAgent(a_ro);                  // and itself
            }
        },
        rQuery, &oWalk);
    f.m_oTree.DestroyTraverser(*p);
    EXPECT_EQ(oWalk.m_s, "a6 a5 a3 a2 a1 ");
    // Seven agents were made, the query agent included, and two were destroyed.
    EXPECT_EQ(f.m_oTree.GetAgentCount(), 5u);
}

TEST(qCQuadTree2, TheFrustumAndSphereQueriesReportNothing)
{
    qCPooledTreeFixture f;
    // Active and as large as the root, so a query that did report agents would find it.
    f.Add(0.0f, 0.0f, 16.0f, 16.0f);
    qIPartitioningTraverser* const p = f.m_oTree.CreateTraverser();
    int iCalls = 0;
    auto const pfCount = [](qIPartitioningTraverser&, qIPartitioningAgent&) { ADD_FAILURE() << "reported"; };
    p->TraverseFrustumNearbies(pfCount, qCFrustum(), &iCalls);
    p->TraverseSphereNearbies(pfCount, qCSphere(qCVec3(1.0f, 0.0f, 1.0f), 100.0f), &iCalls);
    f.m_oTree.DestroyTraverser(*p);
}

TEST(qCQuadTree2, DebugDrawShowsEveryCellAndTheAgentsCorners)
{
    qCPooledTreeFixture f;
    for (unsigned int u = 0; u < 9; ++u)
        f.Add(1.0f, 1.0f, 2.0f, 2.0f);
    qCQuadTree2Agent& rInactive = f.Add(9.0f, 1.0f, 10.0f, 3.0f, false);
    rInactive.m_cDebugColor = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
    // One update splits the root only. Quarter 0 then holds nine and would split at the next one,
    // so exactly five cells are drawn.
    f.m_oTree.Update();
    qCRecordingImRenderer oRenderer;
    f.m_oTree.DebugDraw(oRenderer, qCDebugDrawInfo());
    f.m_vpAgents[0]->DebugDraw(oRenderer, qCDebugDrawInfo());
    rInactive.DebugDraw(oRenderer, qCDebugDrawInfo());
    // Sub-cells reach 0.5 further up and down than the root. The inactive agent's red is halved to
    // 0.5 with alpha kept at 1, while the active one keeps its full colour.
    EXPECT_EQ(oRenderer.Log(), "AABox (0|0|0) (16|10|16) c(0.75 0.75 0.75 1) [WDT s1]\n"
                               "AABox (0|-0.5|0) (8|10.5|8) c(0.75 0.75 0.75 1) [WDT s1]\n"
                               "AABox (0|-0.5|8) (8|10.5|16) c(0.75 0.75 0.75 1) [WDT s1]\n"
                               "AABox (8|-0.5|0) (16|10.5|8) c(0.75 0.75 0.75 1) [WDT s1]\n"
                               "AABox (8|-0.5|8) (16|10.5|16) c(0.75 0.75 0.75 1) [WDT s1]\n"
                               "AABoxCorners (1|-1|1) (2|1|2) size 0.25 c(1 1 1 1) [WDT s1]\n"
                               "AABoxCorners (9|-1|1) (10|1|3) size 0.25 c(0.5 0 0 1) [WDT s1]\n");
}

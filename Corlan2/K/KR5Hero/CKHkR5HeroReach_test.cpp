// Whether a point is reachable from the game's hero, on a small path-finding
// graph: node 0 and node 1 side by side with a way from 0 into 1 only, and
// node 2 over the same ground as node 0 with no way out.
#include <gtest/gtest.h>

#include <memory>

#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

using namespace kpftest;

namespace
{
// With the cell size of 1 set in SetUp, four rows of four cells make a node 4 by 4 wide: node 0
// spans x from 0 to 4 and node 1 from 4 to 8.
std::vector<std::string> const c_R5FreeRows = {"0000", "0000", "0000", "0000"};

class CKHkR5HeroReachTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_pService = std::make_unique<CKSrvPathFinding>();
        ASSERT_EQ(m_pService->InitializeService(), 1);
        m_G.AddNode({0, 0, 0}, c_R5FreeRows);
        m_G.AddNode({4, 0, 0}, c_R5FreeRows);
        m_G.AddNode({0, 0, 0}, c_R5FreeRows);
        // The portal leads from the last half unit of node 0 to the first half unit of node 1. No
        // link is made the other way, which is what the cases asking for a way back depend on.
        m_G.Link(0, 1, CKPFGraphTransition::c_u32FlagOpen,
                 {Portal(Box({3.5f, 0, 0}, {4, 2, 4}), Box({4, 0, 0}, {4.5f, 2, 4}), 0)});
        ASSERT_TRUE(m_G.Publish());
        // The service borrows the builder's array, so this has to come after Publish.
        m_pService->m_Graph.m_ppNodes = m_G.m_Graph.m_ppNodes;
        m_pService->m_Graph.m_u32Count = m_G.m_Graph.m_u32Count;
        g_pYellowPages->SetServicePathFinding(m_pService.get());
        m_Hero.m_PFCharacter = CPFCharacter{0x0F, 0.1f};
    }
    void TearDown() override
    {
        // The yellow pages were given a raw pointer, so it is taken back before the service is
        // destroyed.
        g_pYellowPages->SetServicePathFinding(nullptr);
        m_pService->m_Graph.Initialize();  // the builder owns the array
        m_pService.reset();
    }

    // Declared first, so it is built before the hero and outlives him.
    kgl::CGraphicWorld m_Graphic;
    CKTestPFGraph m_G;
    std::unique_ptr<CKSrvPathFinding> m_pService;
    CKHkR5Hero m_Hero;
};
}  // namespace

TEST_F(CKHkR5HeroReachTest, PointsReachableOneWayOrBothWithTheOwnNodeOnlyForHintMinusOne)
{
    struct SCase
    {
        char const* m_szWhat;
        int m_iHeroNode;
        CVector3 m_vPoint;
        bool m_bBothWays;
        int16_t m_i16Hint;
        bool m_bReachable;
    };
    // The hint cases put the hero in node 2. With -1 his own node is kept and already holds the
    // point. With 0 or 7 the lookup gives node 0, which node 2 has no way into; 7 is not even a
    // node here.
    SCase const aCases[] = {
        {"own node", 0, {2, 1, 2}, false, -1, true},
        {"into the next node", 0, {5, 1, 1}, false, -1, true},
        {"into the next node and back", 0, {5, 1, 1}, true, -1, false},
        {"within the node both ways", 0, {2, 1, 2}, true, -1, true},
        {"outside the graph", 0, {30, 1, 1}, false, -1, false},
        {"from the next node back", 1, {2, 1, 2}, false, -1, false},
        {"hint -1 keeps the own overlapping node", 2, {2, 1, 2}, true, -1, true},
        {"another hint looks the node up (node 0, no way there)", 2, {2, 1, 2}, false, 0, false},
        {"any other hint too", 2, {2, 1, 2}, false, 7, false},
    };
    for (SCase const& c : aCases)
    {
        // The node is given explicitly because the position (1, 1, 1) fits nodes 0 and 2 alike.
        m_Hero.m_PFPoint = CPFPoint{CVector3{c.m_iHeroNode == 1 ? 5.0f : 1.0f, 1.0f, 1.0f}, int16_t(c.m_iHeroNode)};
        EXPECT_EQ(m_Hero.ExtIsPointReachable(c.m_vPoint, c.m_bBothWays, c.m_i16Hint), c.m_bReachable) << c.m_szWhat;
    }
    // Without the service: nothing is reachable.
    g_pYellowPages->SetServicePathFinding(nullptr);
    // The same query as the first case, which succeeds, so only the absent service can make it
    // fail.
    m_Hero.m_PFPoint = CPFPoint{CVector3{1.0f, 1.0f, 1.0f}, 0};
    EXPECT_FALSE(m_Hero.ExtIsPointReachable(CVector3{2, 1, 2}, false, -1));
}

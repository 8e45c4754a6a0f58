// The avoidance service over leaves of a started graphics module: push
// strength by distance, pair order, nodes left out when not drawn, list order
// after unsubscribing, and the full list.
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
class CAvoidanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_World.m_iInitialized, 1);
        ASSERT_EQ(m_Service.InitializeService(), 1);
    }
    void TearDown() override { g_pYellowPages->SetServiceAvoidance(nullptr); }

    // A component of radius r on a new leaf (a CNode when asked) at x.
    CKAvoidanceCpnt& Add(float a_fX, float a_fRadius, bool a_bNode = false)
    {
        m_Leaves.push_back(a_bNode ? std::unique_ptr<CSGLeaf>(new CNode) : std::make_unique<CSGLeaf>());
        m_Leaves.back()->WorldMatrix().pos = {a_fX, 0.0f, 0.0f};
        m_Cpnts.push_back(std::make_unique<CKAvoidanceCpnt>());
        m_Cpnts.back()->m_fRadius = a_fRadius;
        m_Cpnts.back()->m_pNode = m_Leaves.back().get();
        m_Service.Subscribe(m_Cpnts.back().get());
        return *m_Cpnts.back();
    }

    kgl::CGraphicWorld m_World;
    CKSrvAvoidance m_Service;
    std::vector<std::unique_ptr<CSGLeaf>> m_Leaves;
    std::vector<std::unique_ptr<CKAvoidanceCpnt>> m_Cpnts;
};

void ExpectPush(CKAvoidanceCpnt const& a_Cpnt, float a_fX, uint32_t a_u32Count, char const* a_szWhat)
{
    EXPECT_NEAR(a_Cpnt.m_vPush.x, a_fX, 1e-6f) << a_szWhat;
    EXPECT_EQ(a_Cpnt.m_vPush.y, 0.0f) << a_szWhat;
    EXPECT_EQ(a_Cpnt.m_vPush.z, 0.0f) << a_szWhat;
    EXPECT_EQ(a_Cpnt.m_u32NbPushes, a_u32Count) << a_szWhat;
}

TEST_F(CAvoidanceTest, PairsPushByDistanceAndDrawnNodes)
{
    enum EKind
    {
        eLeaf,
        eNodeDrawn,
        eNodeNotDrawn
    };
    struct Case
    {
        char const* m_szWhat;
        float m_fSecondX;  // the first sits at 0; radii 1 and 1 (R = 2, L = 3)
        EKind m_eSecond;
        float m_fPush;  // the second's push along x; the first gets its opposite
        uint32_t m_u32Count;
    };
    Case const cases[] = {
        {"same place: the later +x, the earlier -x", 0.0f, eLeaf, 1.0f, 1},
        {"at 1.5 R: no push", 3.0f, eLeaf, 0.0f, 0},
        {"at R: unit push", 2.0f, eLeaf, 1.0f, 1},
        {"between R and 1.5 R: linear", 2.5f, eLeaf, 0.5f, 1},
        {"behind: pushed back", -1.0f, eLeaf, -1.0f, 1},
        {"scene node drawn this frame", 1.0f, eNodeDrawn, 1.0f, 1},
        {"scene node not drawn: left out", 1.0f, eNodeNotDrawn, 0.0f, 0},
    };
    for (Case const& c : cases)
    {
        m_Service.Load(nullptr, eSerializationLevel);
        CKAvoidanceCpnt& first = Add(0.0f, 1.0f);
        CKAvoidanceCpnt& second = Add(c.m_fSecondX, 1.0f, c.m_eSecond != eLeaf);
        if (c.m_eSecond != eLeaf)
        {
            m_Leaves.back()->m_ui16LastRenderFrame =
                uint16_t(c.m_eSecond == eNodeDrawn ? g_ui16ThisRenderFrame : g_ui16ThisRenderFrame + 1);
        }
        first.m_vPush = CVector3(9, 9, 9);  // last frame's pushes are cleared
        second.m_u32NbPushes = 9;
        m_Service.Update(nullptr);
        ExpectPush(second, c.m_fPush, c.m_u32Count, c.m_szWhat);
        ExpectPush(first, c.m_fPush == 0.0f ? 0.0f : -c.m_fPush, c.m_u32Count, c.m_szWhat);
    }
}

TEST_F(CAvoidanceTest, UnsubscribingMovesTheLastIntoThePlace)
{
    CKAvoidanceCpnt& a = Add(0.0f, 1.0f);
    CKAvoidanceCpnt& b = Add(5.0f, 1.0f);
    CKAvoidanceCpnt& c = Add(5.0f, 1.0f);  // at b's place: pushed towards +x as the later
    m_Service.UnSubscribe(&a);
    EXPECT_EQ(a.m_u8Subscribed, 0);
    ASSERT_EQ(m_Service.m_u32NbCpnts, 2u);
    EXPECT_EQ(m_Service.m_apCpnts[0], &c);
    EXPECT_EQ(m_Service.m_apCpnts[1], &b);
    m_Service.Update(nullptr);
    ExpectPush(b, 1.0f, 1, "b now after c");
    ExpectPush(c, -1.0f, 1, "c now first");
    CKAvoidanceCpnt stranger;
    m_Service.UnSubscribe(&stranger);  // not in the list: nothing moves
    EXPECT_EQ(m_Service.m_u32NbCpnts, 2u);
}

TEST_F(CAvoidanceTest, DestroyedComponentLeavesTheList)
{
    CKAvoidanceCpnt& a = Add(0.0f, 1.0f);
    m_Cpnts.push_back(std::make_unique<CKAvoidanceCpnt>());
    m_Cpnts.back()->m_pNode = m_Leaves.back().get();
    m_Service.Subscribe(m_Cpnts.back().get());
    ASSERT_EQ(m_Service.m_u32NbCpnts, 2u);
    m_Cpnts.back().reset();
    ASSERT_EQ(m_Service.m_u32NbCpnts, 1u);
    EXPECT_EQ(m_Service.m_apCpnts[0], &a);
}

// A component that outlives the service finds no service left to leave.
TEST_F(CAvoidanceTest, AComponentOutlivingTheServiceDoesNotReachIt)
{
    auto pService = std::make_unique<CKSrvAvoidance>();
    ASSERT_EQ(pService->InitializeService(), 1);
    auto pCpnt = std::make_unique<CKAvoidanceCpnt>();
    pService->Subscribe(pCpnt.get());
    pService.reset();
    EXPECT_EQ(g_pYellowPages->GetServiceAvoidance(), nullptr);
    pCpnt.reset();  // once unsubscribed from the freed service
}

// A full list refuses a further component rather than writing past it.
TEST_F(CAvoidanceTest, FullListRefusesTheFiftyFirst)
{
    for (uint32_t i = 0; i < CKSrvAvoidance::c_u32MaxComponents; ++i)
    {
        Add(10.0f * float(i), 1.0f);
    }
    CKAvoidanceCpnt& extra = Add(0.0f, 1.0f);
    EXPECT_EQ(extra.m_u8Subscribed, 0);
    EXPECT_EQ(m_Service.m_u32NbCpnts, CKSrvAvoidance::c_u32MaxComponents);
    m_Service.Update(nullptr);
    EXPECT_EQ(extra.m_u32NbPushes, 0u);
    ExpectPush(*m_Cpnts[0], 0.0f, 0, "no neighbour within reach");
}

TEST(CAvoidanceService, LevelLoadEmptiesTheListAndPriority)
{
    CKSrvAvoidance service;
    EXPECT_EQ(service.m_i32Priority, 170);
    CKAvoidanceCpnt cpnt;
    service.Subscribe(&cpnt);
    EXPECT_EQ(service.Load(nullptr, eSerializationActivePlayer), 1);
    EXPECT_EQ(service.m_u32NbCpnts, 1u);
    EXPECT_EQ(service.Load(nullptr, eSerializationLevel), 1);
    EXPECT_EQ(service.m_u32NbCpnts, 0u);
    EXPECT_EQ(service.m_apCpnts[0], nullptr);
    cpnt.m_u8Subscribed = 0;  // no service in the pages to leave
}
}  // namespace

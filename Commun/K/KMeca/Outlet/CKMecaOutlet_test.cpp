// The machines' live outlet: the pairs the collision service hung on a
// volume come back as the other volumes, their owners and contact points,
// whichever side of the pair the volume is on; the ground under a point and
// a ground's water surface come from the level's collision meshes.
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"

#include <gtest/gtest.h>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKKluster.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

TEST(CKMecaOutletTest, ContactsAreTheOtherVolumesOfTheVolumesPairs)
{
    kgl::CGraphicWorld w;
    CKBoundingSphere mine, a, b;
    kmeca::CTestMeca ownerA, ownerB;
    a.m_pOwner = &ownerA;
    b.m_pOwner = &ownerB;
    CVector3 const vFirst(1, 0, 0);
    CVector3 const vSecond(2, 0, 0);
    kmeca::CTestPair second(&b, &mine, nullptr, &vSecond);
    kmeca::CTestPair first(&mine, &a, &second, &vFirst);
    mine.m_pCollisionResults = static_cast<ICollision*>(&first);
    SMecaContact aContacts[4];
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    ASSERT_EQ(pOutlet->Contacts(&mine, aContacts, 4), 2u);
    EXPECT_EQ(aContacts[0].m_pOwner, &ownerA);
    EXPECT_EQ(aContacts[0].m_pVolume, &a);
    EXPECT_EQ(aContacts[1].m_pOwner, &ownerB);
    EXPECT_EQ(aContacts[1].m_vPoint.x, 2.0f);
    EXPECT_EQ(pOutlet->Contacts(&mine, aContacts, 1), 1u);  // never past the room given
    EXPECT_EQ(pOutlet->Contacts(nullptr, aContacts, 4), 0u);
    mine.m_pCollisionResults = nullptr;
}

TEST(CKMecaOutletTest, TheGroundUnderAPointRidesTheWaterAndAGroundKeepsItsWaterSurface)
{
    // The ground fixture with its shallow pool: floor at -0.3, surface at 0.2.
    khero::CHeroGroundWorld w(false, false, true);
    ASSERT_TRUE(w.Import());
    CGround const* pPool = w.m_Level.GetSector(0)->m_pMeshKlusters->m_ppGrounds[w.GroundCount()];
    ASSERT_TRUE(pPool && (pPool->m_ui16Flags & IKHkHero::c_u16GroundWater));
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vPoint;
        bool m_bFound;
        float m_fHeight;
    };
    for (SCase const& c : {SCase{"the flat", CVector3(0.0f, 0.5f, 0.0f), true, CGround::c_fProjectionOffset},
                           SCase{"the pool: its surface, not its floor", CVector3(0.0f, 0.5f, 24.0f), true,
                                 khero::c_fShallowPoolHeight},
                           SCase{"nothing under it", CVector3(0.0f, 0.5f, 150.0f), false, -7.0f}})
    {
        float fHeight = -7.0f;
        EXPECT_EQ(pOutlet->GroundHeight(c.m_vPoint, fHeight), c.m_bFound) << c.m_szWhat;
        EXPECT_NEAR(fHeight, c.m_fHeight, 1e-5f) << c.m_szWhat;
    }
    CCollisionMesh notAGround;
    EXPECT_EQ(pOutlet->WaterHeight(pPool), khero::c_fShallowPoolHeight);
    EXPECT_EQ(pOutlet->WaterHeight(w.m_apGrounds[khero::eGroundFlat]), 0.0f);
    EXPECT_EQ(pOutlet->WaterHeight(&notAGround), 0.0f);
    EXPECT_EQ(pOutlet->WaterHeight(nullptr), 0.0f);
}

// A footprint box across two sectors: put wide it marks both, else only the
// sector holding its point; taken out the same way, and a point that no
// sector holds changes nothing.
TEST(CKMecaOutletTest, AnObstacleMarksTheSectorOfItsPointAloneUnlessWide)
{
    kgl::CGraphicWorld w;
    g_fPFFixedCellSize = 1.0f;
    CKSrvPathFinding::UpdatePFConstant();
    CPFGrid::InitializePalette();
    auto pService = std::make_unique<CKSrvPathFinding>();
    ASSERT_EQ(pService->InitializeService(), 1);
    kpftest::CKTestPFGraph graph;
    std::vector<std::string> const free4 = {"0000", "0000", "0000", "0000"};
    graph.AddNode({0, 0, 0}, free4);
    graph.AddNode({4, 0, 0}, free4);
    ASSERT_TRUE(graph.Publish());
    pService->m_Graph.m_ppNodes = graph.m_Graph.m_ppNodes;
    pService->m_Graph.m_u32Count = graph.m_Graph.m_u32Count;
    auto Marked = [&](size_t a_Node) {
        unsigned n = 0;
        CPFGrid const& grid = graph.Node(a_Node).m_Area.m_Grid;
        for (uint8_t z = 0; z < grid.m_u8Height; ++z)
        {
            for (uint8_t x = 0; x < grid.m_u8Width; ++x)
            {
                n += (grid.GetElement(CPFCellIndex{x, z}) & CPFGrid::c_u8DynamicBit) ? 1 : 0;
            }
        }
        return n;
    };
    CKMecaOutlet& outlet = *CKMecaOutlet::Services();
    CVector3 const vPoint(3.5f, 0.5f, 2.0f);
    CVector3 const vMin(3.2f, 0.5f, 1.2f);
    CVector3 const vMax(4.8f, 0.5f, 2.8f);
    EXPECT_TRUE(outlet.ApplyObstacle(vPoint, vMin, vMax, true, false));
    EXPECT_EQ(Marked(0), 2u);
    EXPECT_EQ(Marked(1), 0u) << "the neighbour's cells are not this box's";
    EXPECT_TRUE(outlet.ApplyObstacle(vPoint, vMin, vMax, false, false));
    EXPECT_EQ(Marked(0), 0u);
    EXPECT_TRUE(outlet.ApplyObstacle(vPoint, vMin, vMax, true, true));
    EXPECT_EQ(Marked(0), 2u);
    EXPECT_EQ(Marked(1), 2u);
    EXPECT_TRUE(outlet.ApplyObstacle(vPoint, vMin, vMax, false, true));
    EXPECT_EQ(Marked(0) + Marked(1), 0u);
    EXPECT_FALSE(outlet.ApplyObstacle(CVector3(40, 0.5f, 2), vMin, vMax, true, false));
    EXPECT_EQ(Marked(0) + Marked(1), 0u);
    pService->m_Graph.Initialize();
    pService.reset();
}

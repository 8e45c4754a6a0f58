// Ground edges over a loaded level: ray ids, the collection of candidate
// edges, the crossing query and the slides along edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace kedges
{
// A square [x0, x0 + 10] x [z0, z0 + 10] at height y, two faces, and its four
// border edges wound so that (dz, -dx) points out: west, south, east, north.
kwn::SMeshData Square(float a_fX0, float a_fY, float a_fZ0, IKSerializable* a_pSector)
{
    kwn::SMeshData d;
    d.m_Vertices = {{a_fX0, a_fY, a_fZ0}, {a_fX0, a_fY, a_fZ0 + 10}, {a_fX0 + 10, a_fY, a_fZ0 + 10}, {a_fX0 + 10, a_fY, a_fZ0}};
    d.m_Faces = {{0, 1, 2}, {0, 2, 3}};
    d.m_Edges = {{1, 0}, {0, 3}, {3, 2}, {2, 1}};
    d.m_vMin = {a_fX0, a_fY, a_fZ0};
    d.m_vMax = {a_fX0 + 10, a_fY, a_fZ0 + 10};
    d.m_u16Flags = 0x3;
    d.m_pSector = a_pSector;
    return d;
}

// The square's east edge carries a wall of the given heights instead.
kwn::SMeshData WalledSquare(float a_fX0, float a_fY, float a_fZ0, float a_fWall, IKSerializable* a_pSector)
{
    kwn::SMeshData d = Square(a_fX0, a_fY, a_fZ0, a_pSector);
    d.m_Edges = {{1, 0}, {0, 3}, {2, 1}};
    d.m_EdgesWithHeights = {{3, 2, a_fWall, a_fWall}};
    return d;
}

CMatrix34 Identity()
{
    CMatrix34 m;
    m.SetRotationFromAxisAngle(g_unitYVector, 0);
    return m;
}

enum EGround
{
    ePlain,     // [0, 10]^2 at 0, four plain edges
    eWallUp,    // [20, 30] x [0, 10] at 0, east edge with a wall of +2/+2
    eWallDown,  // [40, 50] x [0, 10] at 0, east edge with a wall of -1/-1
    eShared,    // [-30, -20] x [0, 10] at 0, listed in both klusters of sector 0
    eMoving,    // local [0, 10]^2, under the node
    eComb,      // [70, 80] x [0, 10] at 0 with 105 edges, in sector 1
    eGroundCount,
};

class CGroundEdgeTest : public ::testing::Test
{
protected:
    CGroundEdgeTest()
    {
        kwn::Logging() = false;
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        m_Loop.SetGameManager(&m_Game);
        m_Pad.assign(c_uScratchPadSize, 0);
        m_Service.m_pScratchPad = m_Pad.data();
        Write();
    }
    ~CGroundEdgeTest() override
    {
        m_W.m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        m_Loop.SetGameManager(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        pPages->SetGraphicModule(nullptr);
        kwn::Logging() = true;
    }
    static CMatrix34 NodeWorld(float a_fX, float a_fZ)
    {
        CMatrix34 m = Identity();
        m.pos = {a_fX, 0, a_fZ};
        return m;
    }

    // Sector 0 ([-100, 100]^3): kluster a (plain, walls up and down, shared),
    // kluster b (shared, moving, a wall, a plain mesh). Sector 1 (x in
    // [60, 100]): kluster c (comb).
    void Write()
    {
        IKSerializable* pS0 = &m_aSectorSource[0];
        IKSerializable* pS1 = &m_aSectorSource[1];
        auto Sector = [this](uint16_t a_u16Number, IKSerializable* a_pKlusters, float const (&a_afBox)[6]) {
            kwn::SSectorData data;
            data.m_pRoot = &m_Graphic.m_aRoots[a_u16Number];
            data.m_u16Number = a_u16Number;
            data.m_pMeshHead = a_pKlusters;
            std::copy(a_afBox, a_afBox + 6, data.m_afBox);
            return kwn::SObject(&m_aSectorSource[a_u16Number], kwn::SectorData(data));
        };
        kwn::SLevelClass roots(11, 2, 0);
        roots.m_Level = {{&m_Graphic.m_aRoots[0]}, {&m_Graphic.m_aRoots[1]}};
        kwn::SLevelClass sectors(12, 4);
        float const afBox0[6] = {100, 100, 100, -100, -100, -100}, afBox1[6] = {100, 100, 100, 60, -100, -100};
        sectors.m_Level = {Sector(0, &m_aKlusterSource[0], afBox0), Sector(1, &m_aKlusterSource[2], afBox1)};
        kwn::SLevelClass level(12, 5, 0);
        level.m_Level = {{&m_Level, kwn::LevelData({pS0, pS1}, 1, 0)}};

        kwn::SMeshData moving = Square(0, 0, 0, pS0);
        moving.m_vMin = moving.m_vMax = {};  // its world box comes from the node
        moving.m_vLocalMin = {0, 0, 0};
        moving.m_vLocalMax = {10, 0, 10};
        moving.m_pNode = &m_NodeSource;
        kwn::SMeshData comb = Square(70, 0, 0, pS1);
        comb.m_Edges.clear();
        for (uint16_t i = 0; i < 105; ++i)
        {
            comb.m_Edges.push_back({uint16_t(i % 2), uint16_t(3 - i % 2)});  // south and north alternately
        }
        kwn::SMeshData const data[eGroundCount] = {Square(0, 0, 0, pS0), WalledSquare(20, 0, 0, 2, pS0),
                                                   WalledSquare(40, 0, 0, -1, pS0), Square(-30, 0, 0, pS0),
                                                   moving, comb};
        kwn::SLevelClass grounds(12, 18), movingGrounds(12, 19), walls(12, 20), meshes(12, 14);
        for (int i = 0; i < eGroundCount; ++i)
        {
            (i == eMoving ? movingGrounds : grounds)
                .m_Level.push_back({&m_aGroundSource[i], i == eMoving ? kwn::DynamicGroundData(data[i])
                                                                       : kwn::GroundData(data[i])});
        }
        kwn::SMeshData wall;
        wall.m_Vertices = {{-20, 0, 20}, {-20, 5, 25}, {-20, 0, 30}};
        wall.m_Faces = {{0, 1, 2}};
        wall.m_vMin = {-20, 0, 20};
        wall.m_vMax = {-20, 5, 30};
        wall.m_pSector = pS0;
        wall.m_World = Identity();
        wall.m_Inverted = Identity();
        walls.m_Level = {{&m_WallSource, kwn::WallData(wall)}};
        meshes.m_Level = {{&m_MeshSource, kwn::CollisionMeshData(wall)}};
        auto G = [this](int a_i) { return static_cast<IKSerializable*>(&m_aGroundSource[a_i]); };
        kwn::SLevelClass klusters(12, 66);
        klusters.m_Level = {
            {&m_aKlusterSource[0], kwn::MeshKlusterData({G(ePlain), G(eWallUp), G(eWallDown), G(eShared)}, {}, {},
                                                        &m_aKlusterSource[1], {-40, -10, -10}, {60, 10, 20})},
            {&m_aKlusterSource[1], kwn::MeshKlusterData({G(eShared), G(eMoving)}, {&m_WallSource}, {&m_MeshSource},
                                                        nullptr, {-60, -10, -10}, {-10, 10, 60})},
            {&m_aKlusterSource[2], kwn::MeshKlusterData({G(eComb)}, {}, {}, nullptr, {60, -10, -10}, {90, 10, 20})}};
        kwn::SLevelClass nodes(11, 5);
        nodes.m_Level = {{&m_NodeSource}};
        kwn::CLevelWriter writer({roots, sectors, level, grounds, movingGrounds, walls, meshes, klusters, nodes});
        m_W.Put("LVL003\\LVL03.KWN", writer.Level());
    }

    // The level read, sector 1 current and loaded, the active lists built.
    void Import()
    {
        ASSERT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
        ASSERT_EQ(m_Level.m_ui32NbSectors, 2u);
        m_Level.m_i32CurrentSector = 1;
        m_Level.GetSector(1)->SetLoaded(true);
        m_apKlusters[0] = m_Level.GetSector(0)->m_pMeshKlusters;
        ASSERT_NE(m_apKlusters[0], nullptr);
        m_apKlusters[1] = m_apKlusters[0]->m_pNext;
        m_apKlusters[2] = m_Level.GetSector(1)->m_pMeshKlusters;
        ASSERT_NE(m_apKlusters[1], nullptr);
        ASSERT_NE(m_apKlusters[2], nullptr);
        for (int i = 0; i < 4; ++i)
        {
            m_apGrounds[i] = m_apKlusters[0]->m_ppGrounds[i];
        }
        m_apGrounds[eMoving] = m_apKlusters[1]->m_ppGrounds[1];
        m_apGrounds[eComb] = m_apKlusters[2]->m_ppGrounds[0];
        auto* pMoving = dynamic_cast<CDynamicGround*>(m_apGrounds[eMoving]);
        ASSERT_NE(pMoving, nullptr);
        pMoving->m_pNode->WorldMatrix() = NodeWorld(-40, 30);
        m_Level.GetSector(0)->PreSectorLoaded(0);
        m_Level.GetSector(1)->PreSectorLoaded(1);
    }

    // Every mesh of the level, grounds first.
    std::vector<ICollisionMesh*> AllMeshes() const
    {
        std::vector<ICollisionMesh*> out(m_apGrounds, m_apGrounds + eGroundCount);
        out.push_back(m_apKlusters[1]->m_ppWalls[0]);
        out.push_back(static_cast<ICollisionMesh*>(m_apKlusters[1]->m_ppOthers[0]));
        return out;
    }

    SExtrapolated_Edge2D_Full_Infos const* Records() const
    {
        return static_cast<SExtrapolated_Edge2D_Full_Infos const*>(m_Service.m_pScratchPad);
    }

    kwn::CLoadingWorld m_W;
    CKSrvCollision m_Service;
    std::vector<unsigned char> m_Pad;
    kwn::CGraphic m_Graphic;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CKSector m_aSectorSource[2];
    CKMeshKluster m_aKlusterSource[3];
    CGround m_aGroundSource[eGroundCount];
    CWall m_WallSource;
    CCollisionMesh m_MeshSource;
    CSGMovable m_NodeSource;
    CKMeshKluster* m_apKlusters[3] = {};
    CGround* m_apGrounds[eGroundCount] = {};
};

TEST_F(CGroundEdgeTest, RayIdsRunFromOneToFFFEAndWrapAfterResettingEveryLoadedMesh)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    std::vector<ICollisionMesh*> const meshes = AllMeshes();
    ASSERT_EQ(meshes.size(), size_t(eGroundCount + 2));
    for (ICollisionMesh* pMesh : meshes)
    {
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->m_ui16RayId, 0) << "meshes load at 0";
    }
    struct Case
    {
        uint16_t m_u16Before;
        uint16_t m_u16After;
        bool m_bReset;
    };
    Case const cases[] = {{0, 1, false}, {1, 2, false}, {0xFFFC, 0xFFFD, false}, {0xFFFD, 0xFFFE, false},
                          {0xFFFE, 1, true}, {0xFFFF, 1, true}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_u16Before);
        for (ICollisionMesh* pMesh : meshes)
        {
            pMesh->m_ui16RayId = 0xFFFE;
        }
        m_Service.m_ui16CurrentRayId = c.m_u16Before;
        m_Service.AdvanceRayID();
        EXPECT_EQ(m_Service.m_ui16CurrentRayId, c.m_u16After);
        for (ICollisionMesh* pMesh : meshes)
        {
            EXPECT_EQ(pMesh->m_ui16RayId, c.m_bReset ? 0 : 0xFFFE);
        }
    }
    // An unloaded sector's meshes keep their stamps.
    m_Level.GetSector(1)->SetLoaded(false);
    m_apGrounds[eComb]->m_ui16RayId = 0xFFFE;
    m_apGrounds[ePlain]->m_ui16RayId = 0xFFFE;
    m_Service.m_ui16CurrentRayId = 0xFFFE;
    m_Service.AdvanceRayID();
    EXPECT_EQ(m_apGrounds[ePlain]->m_ui16RayId, 0);
    EXPECT_EQ(m_apGrounds[eComb]->m_ui16RayId, 0xFFFE);
}
}  // namespace kedges

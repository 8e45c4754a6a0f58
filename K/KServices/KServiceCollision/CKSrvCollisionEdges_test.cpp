// Ground edges over a loaded level: ray ids, the collection of candidate
// edges, the crossing query and the slides along edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "K/KBasic/CLine.h"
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
    // Vertices 0 to 3 run from the (x0, z0) corner to +z, then +x, then back to z0. The east edge
    // {3, 2} goes from z0 to z0 + 10, so dx = 0, dz = 10 and (dz, -dx) = (10, 0), which points to
    // +x. Reversing a pair would turn that edge's normal inward.
    kwn::SMeshData d;
    d.m_Vertices = {{a_fX0, a_fY, a_fZ0}, {a_fX0, a_fY, a_fZ0 + 10}, {a_fX0 + 10, a_fY, a_fZ0 + 10}, {a_fX0 + 10, a_fY, a_fZ0}};
    d.m_Faces = {{0, 1, 2}, {0, 2, 3}};
    // The order matters as well as the winding: the collection test reads the east edge of a plain
    // square as record 2.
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
    // The east pair is taken out of the plain list because it returns below with heights. Left in
    // both lists, the border would yield two records on the same line.
    d.m_Edges = {{1, 0}, {0, 3}, {2, 1}};
    // The pair keeps the winding {3, 2}, so the wall faces +x just as the plain edge did. Both
    // ends get the same height, given relative to the edge: +2 rises above it, -1 hangs below it.
    d.m_EdgesWithHeights = {{3, 2, a_fWall, a_fWall}};
    return d;
}

// An edge along x = 10 for z in [z0 - 12, z0] facing +x, and one from x = 20
// to x = 8 at z = a_fZ facing +z, which a slide along the first one meets.
kwn::SMeshData Corner(float a_fZ0, float a_fZ, IKSerializable* a_pSector)
{
    kwn::SMeshData d;
    d.m_Vertices = {{10, 0, a_fZ0 - 12}, {10, 0, a_fZ0}, {20, 0, a_fZ}, {8, 0, a_fZ}};
    d.m_Faces = {{0, 1, 2}};
    // Edge {0, 1} has dz = 12 and so faces +x. Edge {2, 3} has dx = -12 and so faces +z. It runs
    // on to x = 8, past the first edge's x = 10, so a slide held just in front of x = 10 does meet
    // it.
    d.m_Edges = {{0, 1}, {2, 3}};
    d.m_vMin = {8, 0, a_fZ0 - 12};
    d.m_vMax = {20, 0, a_fZ0};
    d.m_u16Flags = 0x3;
    d.m_pSector = a_pSector;
    return d;
}

// The direction is a whole step and not a unit vector: the tests read a hit at t as the point
// origin + t * direction, with t = 1 at the end of the step.
CLine Line(CVector3 const& a_vOrigin, CVector3 const& a_vDirection)
{
    CLine line;
    line.m_vOrigin = a_vOrigin;
    line.m_vDirection = a_vDirection;
    return line;
}

// Built as a turn by zero about the Y axis. NodeWorld writes the position over it afterwards.
CMatrix34 Identity()
{
    CMatrix34 m;
    m.SetRotationFromAxisAngle(g_unitYVector, 0);
    return m;
}

// The values index the data table in Write, m_aGroundSource and m_apGrounds alike. The entries
// before eMoving must also stay in the order in which the first kluster lists its grounds, since
// Import copies them across by index.
enum EGround
{
    ePlain,     // [0, 10]^2 at 0, four plain edges
    eWallUp,    // [20, 30] x [0, 10] at 0, east edge with a wall of +2/+2
    eWallDown,  // [40, 50] x [0, 10] at 0, east edge with a wall of -1/-1
    eShared,    // [-30, -20] x [0, 10] at 0, listed in both klusters of sector 0
    eCorner,    // an edge along x = 10 facing +x, z in [-32, -20], and one across it at z = -25 facing +z
    eCornerNear,  // the same 20 lower in z, the crossing edge at z = -45.5002
    eMoving,    // local [0, 10]^2, under the node
    eComb,      // [70, 80] x [0, 10] at 0 with 105 edges, in sector 1
    eGroundCount,
};

// Each test gets a freshly written level. The constructor only writes it; a test must call Import
// before it uses m_apKlusters, m_apGrounds or the scratch pad's records.
class CGroundEdgeTest : public ::testing::Test
{
protected:
    CGroundEdgeTest()
    {
        // Logging is a global switch, so the destructor turns it back on for the tests that
        // follow.
        kwn::Logging() = false;
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        m_Loop.SetGameManager(&m_Game);
        // The service keeps a raw pointer to this buffer. Tests may overwrite the bytes but must
        // not resize the vector, or the pointer would dangle.
        m_Pad.assign(c_uScratchPadSize, 0);
        m_Service.m_pScratchPad = m_Pad.data();
        Write();
    }
    ~CGroundEdgeTest() override
    {
        // The stream is unloaded and the level destroyed while the pages still refer to the level,
        // the loop and the graphic module. Only then are those pointers cleared, so that the pages
        // don't keep addresses of fixture members that are about to go.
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
        // References between the written objects are pointers to the source members: a sector
        // names its first kluster, a kluster names its grounds and its successor, and a mesh names
        // its sector.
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
        // Each box holds the maximum corner first and then the minimum corner. Sector 1 is x from
        // 60 to 100 and lies wholly inside sector 0's box.
        float const afBox0[6] = {100, 100, 100, -100, -100, -100}, afBox1[6] = {100, 100, 100, 60, -100, -100};
        sectors.m_Level = {Sector(0, &m_aKlusterSource[0], afBox0), Sector(1, &m_aKlusterSource[2], afBox1)};
        kwn::SLevelClass level(12, 5, 0);
        level.m_Level = {{&m_Level, kwn::LevelData({pS0, pS1}, 1, 0)}};

        // The vertices are local to the node. With the node at (-40, 30), the square covers x from
        // -40 to -30 and z from 30 to 40 in the world.
        kwn::SMeshData moving = Square(0, 0, 0, pS0);
        moving.m_vMin = moving.m_vMax = {};  // its world box comes from the node
        moving.m_vLocalMin = {0, 0, 0};
        moving.m_vLocalMax = {10, 0, 10};
        moving.m_pNode = &m_NodeSource;
        kwn::SMeshData comb = Square(70, 0, 0, pS1);
        comb.m_Edges.clear();
        // 105 edges are five more than the 100 records a collection may write, so this one ground
        // is enough to reach the limit. Both index pairs, {0, 3} and {1, 2}, start at x = 70, and
        // that is the origin the collection test expects in the last record whichever pair it
        // holds.
        for (uint16_t i = 0; i < 105; ++i)
        {
            comb.m_Edges.push_back({uint16_t(i % 2), uint16_t(3 - i % 2)});  // south and north alternately
        }
        // The entries must follow EGround, because the loop below pairs data[i] with
        // m_aGroundSource[i].
        kwn::SMeshData const data[eGroundCount] = {Square(0, 0, 0, pS0), WalledSquare(20, 0, 0, 2, pS0),
                                                   WalledSquare(40, 0, 0, -1, pS0), Square(-30, 0, 0, pS0),
                                                   Corner(-20, -25, pS0), Corner(-40, -45.5002f, pS0), moving, comb};
        kwn::SLevelClass grounds(12, 18), movingGrounds(12, 19), walls(12, 20), meshes(12, 14);
        // The moving ground goes into a class list of its own with its own data layout, yet keeps
        // its EGround index among the sources, so klusters refer to it like any other ground.
        for (int i = 0; i < eGroundCount; ++i)
        {
            (i == eMoving ? movingGrounds : grounds)
                .m_Level.push_back({&m_aGroundSource[i], i == eMoving ? kwn::DynamicGroundData(data[i])
                                                                       : kwn::GroundData(data[i])});
        }
        // One upright triangle in the plane x = -20 serves both the wall and the plain mesh. It
        // has no edges and so adds nothing to a collection; the two meshes are there for the ray
        // id test, which needs meshes that aren't grounds.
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
        // The first kluster points to the second as its successor, which puts both in sector 0,
        // while the third stands alone in sector 1. The shared ground is named in the first two.
        // Import finds the moving ground at index 1 of the second kluster and the comb at index 0
        // of the third, so moving an entry here means changing the indices there.
        klusters.m_Level = {
            {&m_aKlusterSource[0], kwn::MeshKlusterData({G(ePlain), G(eWallUp), G(eWallDown), G(eShared), G(eCorner),
                                                         G(eCornerNear)},
                                                        {}, {}, &m_aKlusterSource[1], {-40, -10, -60}, {60, 10, 20})},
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
        // A failed ASSERT only returns from this function, not from the test. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, which keeps them from going on with null
        // klusters or grounds.
        ASSERT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
        ASSERT_EQ(m_Level.m_ui32NbSectors, 2u);
        // The current sector decides the order of a collection: with sector 1 current, the comb is
        // looked at before the grounds of sector 0. The test of the 100-record limit relies on
        // this.
        m_Level.m_i32CurrentSector = 1;
        m_Level.GetSector(1)->SetLoaded(true);
        m_apKlusters[0] = m_Level.GetSector(0)->m_pMeshKlusters;
        ASSERT_NE(m_apKlusters[0], nullptr);
        m_apKlusters[1] = m_apKlusters[0]->m_pNext;
        m_apKlusters[2] = m_Level.GetSector(1)->m_pMeshKlusters;
        ASSERT_NE(m_apKlusters[1], nullptr);
        ASSERT_NE(m_apKlusters[2], nullptr);
        // Copies by equal index, which works only because the first kluster lists its grounds in
        // EGround order and eMoving is the first value it doesn't hold.
        for (int i = 0; i < eMoving; ++i)
        {
            m_apGrounds[i] = m_apKlusters[0]->m_ppGrounds[i];
        }
        m_apGrounds[eMoving] = m_apKlusters[1]->m_ppGrounds[1];
        m_apGrounds[eComb] = m_apKlusters[2]->m_ppGrounds[0];
        // The cast also checks that the ground was read back as a CDynamicGround; a plain ground
        // has no node to place.
        auto* pMoving = dynamic_cast<CDynamicGround*>(m_apGrounds[eMoving]);
        ASSERT_NE(pMoving, nullptr);
        // The node is placed before the sectors are prepared, because the moving ground's box in
        // the level data is empty and its world box follows from the node.
        pMoving->m_pNode->WorldMatrix() = NodeWorld(-40, 30);
        m_Level.GetSector(0)->PreSectorLoaded(0);
        m_Level.GetSector(1)->PreSectorLoaded(1);
    }

    // Every mesh of the level, grounds first.
    std::vector<ICollisionMesh*> AllMeshes() const
    {
        // The shared ground appears once although two klusters list it, so the result has
        // eGroundCount + 2 entries: the grounds, one wall and one plain mesh.
        std::vector<ICollisionMesh*> out(m_apGrounds, m_apGrounds + eGroundCount);
        out.push_back(m_apKlusters[1]->m_ppWalls[0]);
        out.push_back(static_cast<ICollisionMesh*>(m_apKlusters[1]->m_ppOthers[0]));
        return out;
    }

    // Views the pad as an array of records from its first byte. Entries from m_ui8EdgeCount on are
    // leftovers or filler. The pointer stays good from one collection to the next, but the records
    // behind it are overwritten.
    SExtrapolated_Edge2D_Full_Infos const* Records() const
    {
        return static_cast<SExtrapolated_Edge2D_Full_Infos const*>(m_Service.m_pScratchPad);
    }

    // Declared first and therefore destroyed last, so the pages it leads to outlive the level,
    // loop and graphic module that the constructor registers with them.
    kwn::CLoadingWorld m_W;
    CKSrvCollision m_Service;
    std::vector<unsigned char> m_Pad;
    kwn::CGraphic m_Graphic;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    // These arrays are what Write describes to the level writer. Tests act on the loaded objects
    // reached through m_apKlusters and m_apGrounds, not on these.
    CKSector m_aSectorSource[2];
    CKMeshKluster m_aKlusterSource[3];
    CGround m_aGroundSource[eGroundCount];
    CWall m_WallSource;
    CCollisionMesh m_MeshSource;
    CSGMovable m_NodeSource;
    CKMeshKluster* m_apKlusters[3] = {};
    CGround* m_apGrounds[eGroundCount] = {};
};

// A mesh whose stamp equals the current id counts as already visited. When the ids start again at
// 1, old stamps could match new ids, so the wrap has to set the stamps back to 0, a value that
// AdvanceRayID doesn't hand out in these cases.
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
    // 0xFFFE is the last id in use, so the step after it gives 1 and resets the meshes. 0xFFFF
    // lies outside the range and is treated the same way instead of overflowing to 0.
    Case const cases[] = {{0, 1, false}, {1, 2, false}, {0xFFFC, 0xFFFD, false}, {0xFFFD, 0xFFFE, false},
                          {0xFFFE, 1, true}, {0xFFFF, 1, true}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_u16Before);
        for (ICollisionMesh* pMesh : meshes)
        {
            // Stamped anew for each case, since a reset in one case would leave zeros behind. The
            // non-zero value lets the check tell a reset mesh from an untouched one.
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
    // Both grounds carry the same stamp before the wrap, so the different results can only come
    // from their sectors: the plain ground in sector 0 is reset, the comb in the unloaded sector 1
    // is not.
    m_apGrounds[eComb]->m_ui16RayId = 0xFFFE;
    m_apGrounds[ePlain]->m_ui16RayId = 0xFFFE;
    m_Service.m_ui16CurrentRayId = 0xFFFE;
    m_Service.AdvanceRayID();
    EXPECT_EQ(m_apGrounds[ePlain]->m_ui16RayId, 0);
    EXPECT_EQ(m_apGrounds[eComb]->m_ui16RayId, 0xFFFE);
}
// What one collection leaves in the pad: every ground once, at most 100
// records, and a mesh stamped in an earlier round of ids is collected again.
TEST_F(CGroundEdgeTest, CollectionListsEachGroundOnceAndStopsAtOneHundredRecords)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    SExtrapolated_Edge2D_Full_Infos const* pRecords = Records();
    // The shared ground sits in both klusters: its four edges, once.
    m_Service.FindAllPotentialGroundEdgesForIntersection(Line({-31, 0, -1}, {12, 0, 12}), 1.0f, false, nullptr, nullptr);
    // The step covers x from -31 to -19 and z from -1 to 11, which takes in the shared square
    // alone. Without the stamp, its second listing would raise the count to 8.
    EXPECT_EQ(m_Service.m_ui8EdgeCount, 4);
    EXPECT_EQ(m_apGrounds[eShared]->m_ui16RayId, m_Service.m_ui16CurrentRayId);
    // Sector 1 first: the comb fills the pad and the grounds of sector 0 are not looked at.
    std::fill(m_Pad.begin(), m_Pad.end(), 0xAB);
    // Kept for comparison: a visit to the plain ground would replace this stamp with the new id.
    uint16_t const u16PlainStamp = m_apGrounds[ePlain]->m_ui16RayId;
    // The box takes the place of the line's own extent. The line passed below runs only from x = 0
    // to 1 and would never reach the comb at x = 70, whereas the box covers both the comb and the
    // plain ground.
    CBBox box;
    box.AddPoint(-1, 0, -1);
    box.AddPoint(85, 0, 11);
    m_Service.FindAllPotentialGroundEdgesForIntersection(Line({0, 0, 0}, {1, 0, 0}), 1.0f, false, nullptr, &box);
    EXPECT_EQ(m_Service.m_ui8EdgeCount, 100);
    EXPECT_EQ(m_apGrounds[ePlain]->m_ui16RayId, u16PlainStamp) << "sector 0 is never reached";
    // Record index 100 is the first one past the limit. Its bytes must still be the 0xAB filler
    // written before the collection.
    auto const* pBytes = reinterpret_cast<unsigned char const*>(pRecords + 100);
    EXPECT_TRUE(std::all_of(pBytes, pBytes + sizeof(SExtrapolated_Edge2D_Full_Infos),
                            [](unsigned char a_u8) { return a_u8 == 0xAB; }))
        << "the 101st record is never written";
    EXPECT_EQ(pRecords[99].m_fOriginX, 70.0f);
    // Wrapping ids: a ground stamped 1 in the last round is collected at the new 1.
    m_apGrounds[ePlain]->m_ui16RayId = 1;
    // The next id is 1, the very stamp the plain ground now carries. If the wrap didn't reset the
    // stamps first, the ground would pass for already visited and the count would be 0 instead of
    // 4.
    m_Service.m_ui16CurrentRayId = 0xFFFE;
    CLine const overPlain = Line({-1, 0, -1}, {12, 0, 12});
    m_Service.FindAllPotentialGroundEdgesForIntersection(overPlain, 1.0f, false, nullptr, nullptr);
    EXPECT_EQ(m_Service.m_ui16CurrentRayId, 1);
    EXPECT_EQ(m_Service.m_ui8EdgeCount, 4);
    // Masks: the ground's flags 0x3 fail an include of 4 and an exclude of 2.
    CMasksOfGrdTypeForTests const aMasks[] = {{4, 0}, {1, 2}, {1, 4}};
    // With flags 0x3: {4, 0} fails because 3 & 4 is 0; {1, 2} passes the include but fails the
    // exclude because 3 & 2 is 2; {1, 4} passes both, so the four edges are collected.
    uint8_t const au8Counts[] = {0, 0, 4};
    for (int i = 0; i < 3; ++i)
    {
        m_Service.FindAllPotentialGroundEdgesForIntersection(overPlain, 1.0f, false, &aMasks[i], nullptr);
        EXPECT_EQ(m_Service.m_ui8EdgeCount, au8Counts[i]) << "masks " << i;
    }
    // The radius form: origins moved out by r along the unit normal, end points kept.
    m_Service.FindAllPotentialGroundEdgesForIntersection(overPlain, 0.5f, 1.0f, false, nullptr, nullptr);
    ASSERT_EQ(m_Service.m_ui8EdgeCount, 4);
    // Record 2 is the east edge, third in the square's list. Its origin moves from x = 10 to 10 +
    // 0.5 * 1 = 10.5, while m_fStartX stays at 10, so the end circles can still be centred on the
    // real corners.
    SExtrapolated_Edge2D_Full_Infos const& east = pRecords[2];
    EXPECT_FLOAT_EQ(east.m_fOriginX, 10.5f);
    EXPECT_FLOAT_EQ(east.m_fOriginZ, 0.0f);
    EXPECT_FLOAT_EQ(east.m_fNormalX, 1.0f);
    EXPECT_FLOAT_EQ(east.m_fNormalZ, 0.0f);
    EXPECT_FLOAT_EQ(east.m_fEndZ, 10.0f);
    EXPECT_FLOAT_EQ(east.m_fStartX, 10.0f);
}

// Collecting and querying are separate steps, and the query can work on records left by an earlier
// collection. The tall form makes sure that the pad isn't empty, so a miss in those cases comes
// from the query's own height test.
enum ECollect
{
    eCollectOwn,   // the query collects for its own line
    eCollectTall,  // a collection over -5 ... 5 first, then the query reuses it
    eCollectElsewhere,  // a collection around the walled square first, then reused
};

// The expected numbers follow from a body that spans m_fHeight upward from the line's y. A plain
// edge counts when its height lies in that span, a wall edge when its own span overlaps it.
TEST_F(CGroundEdgeTest, CrossingQueryMeetsTheFirstEdgeTheBodyReaches)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    struct Case
    {
        char const* m_szWhat;
        CVector3 m_vOrigin, m_vDirection;
        float m_fHeight;
        // Any value above 0 picks the overload that moves the edges out by the radius and puts
        // circles round their ends.
        float m_fRadius;  // 0: plain form
        bool m_bOneSided;
        ECollect m_eCollect;
        bool m_bHit;
        float m_fT = 0, m_fU = 0;
        CVector3 m_vNormal = {}, m_vStart = {};
        // Bit 0 goes with an edge that carries a wall and makes m_fTop meaningful. Bit 1 goes with
        // a hit on an end circle, where the normal points from the corner to the body.
        uint8_t m_u8Flags = 0;
        float m_fTop = 0, m_fBase = 0;
    };
    // The body moves along x = 50.5 from z = -5, half a unit beside the corner (50, 10) at the end
    // of the walled edge. A circle of radius 1 is entered at z = 10 - sqrt(1 - 0.25) = 9.134, so t
    // = (5 + 9.134) / 20 = 0.7067.
    float const fCornerT = (5.0f + 10.0f - std::sqrt(0.75f)) / 20.0f;
    // Gaps are measured from the body's bottom. With wall -1 and y = -0.5, the top gap is 0 + 0.5
    // and the base gap is -0.5 + 1, both 0.5. In the last case the body is at y = -2 on reaching
    // the end circle, so its top, -1.5, is under the wall's bottom at -1. At the start circle, t =
    // 0.2067, its top would be near -0.5 and overlap the wall, but the failed end circle has
    // already ended the record.
    Case const cases[] = {
        {"zero direction on the east edge", {10, 0, 5}, {0, 0, 0}, 1, 0, false, eCollectOwn, false},
        {"plain edge at 1 above the body: h = 1", {5, -1, 5}, {10, 0, 0}, 1, 0, false, eCollectTall, true, 0.5f, 0.5f,
         {1, 0, 0}, {10, 0, 0}, 0, 0, -1},
        {"plain edge at 1 above the body: h = 0.5", {5, -1, 5}, {10, 0, 0}, 0.5f, 0, false, eCollectTall, false},
        {"the nearer of two edges", {-5, 0, 5}, {20, 0, 0}, 1, 0, false, eCollectOwn, true, 0.25f, 0.5f, {-1, 0, 0},
         {0, 0, 10}, 0, 0, 0},
        {"wall +2: the body's span overlaps it", {25, 1, 5}, {10, 0, 0}, 0.5f, 0, false, eCollectTall, true, 0.5f,
         0.5f, {1, 0, 0}, {30, 0, 0}, 1, 1, 1},
        {"wall +2: the body above its top", {25, 2.5f, 5}, {10, 0, 0}, 0.5f, 0, false, eCollectTall, false},
        {"wall -1: bottom below the edge, top reaching the wall's bottom", {45, -0.5f, 5}, {10, 0, 0}, 1, 0, false,
         eCollectTall, true, 0.5f, 0.5f, {1, 0, 0}, {50, 0, 0}, 1, 0.5f, 0.5f},
        {"wall -1: bottom above the edge", {45, 0.5f, 5}, {10, 0, 0}, 1, 0, false, eCollectTall, false},
        {"wall -1: top below the wall's bottom", {45, -3, 5}, {10, 0, 0}, 1, 0, false, eCollectTall, false},
        {"one-sided: leaving along the normal", {5, 0, 5}, {10, 0, 0}, 1, 0, true, eCollectOwn, false},
        {"one-sided: entering against the normal", {15, 0, 5}, {-10, 0, 0}, 1, 0, true, eCollectOwn, true, 0.5f, 0.5f,
         {1, 0, 0}, {10, 0, 0}, 0, 0, 0},
        {"two-sided: leaving along the normal", {5, 0, 5}, {10, 0, 0}, 1, 0, false, eCollectOwn, true, 0.5f, 0.5f,
         {1, 0, 0}, {10, 0, 0}, 0, 0, 0},
        {"collect false: the old records are tested", {5, 0, 5}, {10, 0, 0}, 1, 0, false, eCollectElsewhere, false},
        {"radius: the moved line", {5, 0, 5}, {10, 0, 0}, 1, 1, false, eCollectOwn, true, 0.6f, 0.5f, {1, 0, 0},
         {11, 0, 0}, 0, 0, 0},
        {"radius: the end circle before the start circle, normal from the corner", {50.5f, -0.8f, -5}, {0, 0, 20},
         0.5f, 1, false, eCollectTall, true, fCornerT, 1, {0.5f, 0, -std::sqrt(0.75f)}, {51, 0, 0}, 3, 0.8f, 0.2f},
        {"radius: a failed height test on the end circle ends the record", {50.5f, -0.5867f, -5}, {0, -2, 20}, 0.5f, 1,
         false, eCollectTall, false},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CLine const line = Line(c.m_vOrigin, c.m_vDirection);
        bool const bRadius = c.m_fRadius > 0;
        if (c.m_eCollect != eCollectOwn)
        {
            // The tall line keeps the case's x, z and direction but starts at y = -5, and the
            // height of 10 below takes it up to 5. The other line lies over the square that begins
            // at x = 20, away from the edge the query would cross.
            CLine const other = c.m_eCollect == eCollectTall
                                    ? Line({c.m_vOrigin.x, -5, c.m_vOrigin.z}, c.m_vDirection)
                                    : Line({25, 0, 5}, {10, 0, 0});
            if (bRadius)
            {
                // The earlier collection must use the same form and radius as the query, because
                // the records already hold origins moved out by that radius.
                m_Service.FindAllPotentialGroundEdgesForIntersection(other, c.m_fRadius, 10, false, nullptr, nullptr);
            }
            else
            {
                m_Service.FindAllPotentialGroundEdgesForIntersection(other, 10, false, nullptr, nullptr);
            }
            ASSERT_GT(m_Service.m_ui8EdgeCount, 0);
        }
        CGroundEdgeDatasOut out;
        // Bit 1 starts set, so a query that only ever sets bits would fail the flag check on a hit
        // that isn't on an end circle.
        out.m_ui8Flags = 0xF2;  // bits 2 and up are the caller's
        bool const bCollect = c.m_eCollect == eCollectOwn;
        bool const bHit = bRadius ? m_Service.FindBestIntersectionWithGroundEdges(line, c.m_fRadius, c.m_fHeight, out,
                                                                                  c.m_bOneSided, nullptr, bCollect)
                                  : m_Service.FindBestIntersectionWithGroundEdges(line, c.m_fHeight, out, c.m_bOneSided,
                                                                                  nullptr, bCollect);
        ASSERT_EQ(bHit, c.m_bHit);
        if (!bHit)
        {
            continue;
        }
        EXPECT_NEAR(out.m_fT, c.m_fT, 1e-4f);
        EXPECT_NEAR(out.m_fU, c.m_fU, 1e-4f);
        EXPECT_NEAR(out.m_vEdgeNormal.x, c.m_vNormal.x, 1e-4f);
        EXPECT_NEAR(out.m_vEdgeNormal.z, c.m_vNormal.z, 1e-4f);
        EXPECT_EQ(out.m_vEdgeNormal.y, 0.0f);
        EXPECT_NEAR(out.m_vEdgeStart.x, c.m_vStart.x, 1e-4f);
        EXPECT_NEAR(out.m_vEdgeStart.z, c.m_vStart.z, 1e-4f);
        EXPECT_EQ(out.m_ui8Flags, 0xF0 | c.m_u8Flags);
        // The top gap is compared only for wall edges; a plain edge has no upper end to measure
        // to.
        if (c.m_u8Flags & 1)
        {
            EXPECT_NEAR(out.m_fTopGap, c.m_fTop, 1e-4f);
        }
        EXPECT_NEAR(out.m_fBaseGap, c.m_fBase, 1e-4f);
    }
}

// The line starts inside the square and leaves through its east edge. With the node at x = -40,
// that edge is at -30 and t = (-30 + 35) / 10 = 0.5; at -42 it is at -32 and t = 0.3.
TEST_F(CGroundEdgeTest, AMovingGroundsEdgesFollowItsNode)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    auto* pMoving = static_cast<CDynamicGround*>(m_apGrounds[eMoving]);
    CLine const line = Line({-35, 0, 35}, {10, 0, 0});
    for (float fX : {-40.0f, -42.0f})
    {
        SCOPED_TRACE(fX);
        pMoving->m_pNode->WorldMatrix() = NodeWorld(fX, 30);
        // Changing the matrix isn't enough: the kluster has to refresh its collision meshes and
        // active grounds before a query, since Import built them for the earlier node position.
        m_apKlusters[1]->UpdateCollisionMeshAndActiveGroundArray();
        CGroundEdgeDatasOut out;
        ASSERT_TRUE(m_Service.FindBestIntersectionWithGroundEdges(line, 1, out, false, nullptr, true));
        EXPECT_NEAR(out.m_fT, (fX + 10 + 35) / 10, 1e-5f) << "the east edge, 10 past the node";
        EXPECT_NEAR(out.m_vEdgeStart.x, fX + 10, 1e-5f);
        EXPECT_NEAR(out.m_vEdgeStart.z, 30, 1e-5f);
        EXPECT_NEAR(out.m_fU, 0.5f, 1e-5f);
    }
}

// A correction is added to the end of the step. For the step (-4, 2) from (12, 5), the end is (8,
// 7), and (2.002, 0) moves it to (10.002, 7): the motion along the edge survives and the body
// rests 0.002 in front of it.
TEST_F(CGroundEdgeTest, SlidesTurnAStepIntoAnEdgeIntoAMoveAlongIt)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    using Out = CSlideGroundEdgeDatasOut;
    struct Case
    {
        char const* m_szWhat;
        CVector3 m_vOrigin, m_vDirection;
        float m_fRadius;  // 0: plain form
        // 0 leaves the step alone, 2 means that it crosses an edge, and 3 means that the radius
        // form starts within an edge's band.
        int m_iResult;
        CVector3 m_vCorrection, m_vNormal;
        // Bit 2 marks a filled result and bit 1 a slide that was stopped by a second edge.
        uint8_t m_u8Flags;  // bits 0 to 2
        bool m_bStop;       // the second out holds a stop result
        // The stop result ends the step at the crossing instead of sliding on. It is also what the
        // main result falls back to when a second edge leaves no room for a slide.
        CVector3 m_vStop = {};
    };
    // The stop for (-4, 2) undoes the half of the step past t = 0.5, which is (2, -1), and goes
    // 0.002 further back along the step, giving (2.00179, -1.00089). With radius 0.5 the line is
    // at x = 10.5, so t = 0.375 and the part undone is (2.5, -1.25). In the near corner the stop
    // is at z = -45.5012, only 0.001 from the crossing edge at -45.5002, so no slide is left.
    Case const cases[] = {
        {"a step from behind an edge", {5, 0, 5}, {10, 0, 0}, 0, 0, {}, {}, 0, false},
        {"ending on the edge: 0.002 back", {12, 0, 5}, {-2, 0, 0}, 0, 2, {0.002f, 0, 0}, {1, 0, 0}, 4, true,
         {0.002f, 0, 0}},
        {"a slide along the edge", {12, 0, 5}, {-4, 0, 2}, 0, 2, {2.002f, 0, 0}, {1, 0, 0}, 4, true,
         {2.0017889f, 0, -1.0008944f}},
        {"crossing within 0.002 of the start: the stop cancels the step", {10.001f, 0, 5}, {-4, 0, 2}, 0, 2,
         {4.001f, 0, 0}, {1, 0, 0}, 4, true, {4, 0, -2}},
        {"a second edge stops the slide 0.002 before it", {12, 0, -27}, {-4, 0, 3}, 0, 2, {2.001733f, 0, -1.002f},
         {0, 0, 1}, 6, true, {2.0016f, 0, -1.5012f}},
        {"a second edge within 0.002: the stop result with bit 1", {12, 0, -47}, {-4, 0, 3}, 0, 2,
         {2.0016f, 0, -1.5012f}, {1, 0, 0}, 6, true, {2.0016f, 0, -1.5012f}},
        {"zero horizontal step, plain", {12, 0, 5}, {0, 1, 0}, 0, 0, {}, {}, 0, false},
        {"radius: 0.1 inside a 0.5 band stepping in", {10.4f, 0, 5}, {-1, 0, 0}, 0.5f, 3, {1.102f, 0, 0}, {1, 0, 0}, 4,
         true, {1.102f, 0, 0}},
        {"radius: zero horizontal step ending in the band", {10.4f, 0, 5}, {0, 0.5f, 0}, 0.5f, 3, {0.102f, 0, 0},
         {1, 0, 0}, 4, true, {0.102f, 0, 0}},
        {"radius: zero horizontal step out of every band", {12, 0, 5}, {0, 1, 0}, 0.5f, 0, {}, {}, 0, false},
        {"radius: a slide along the moved edge", {12, 0, 5}, {-4, 0, 2}, 0.5f, 2, {2.502f, 0, 0}, {1, 0, 0}, 4, true,
         {2.5017889f, 0, -1.2508944f}},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CLine const line = Line(c.m_vOrigin, c.m_vDirection);
        Out out, second;
        out.m_ui8Flags = 0xF8 | 2;  // bit 1 set by an earlier call
        // Bit 2 is set beforehand in the second out, so a call that finds no stop has to clear it;
        // merely leaving the struct untouched would fail the check.
        second.m_ui8Flags = 0xF8 | 4;
        int const iResult = c.m_fRadius > 0
                                ? m_Service.SlideOnGroundEdges(line, c.m_fRadius, 1.0f, out, &second, nullptr, true)
                                : m_Service.SlideOnGroundEdges(line, 1.0f, out, &second, nullptr, true);
        EXPECT_EQ(iResult, c.m_iResult);
        EXPECT_EQ(out.m_ui8Flags & 0xF8, 0xF8) << "the caller's bits stay";
        EXPECT_EQ(second.m_ui8Flags & 4, c.m_bStop ? 4 : 0);
        if (c.m_iResult == 0)
        {
            EXPECT_EQ(out.m_ui8Flags & 4, 0);
            continue;
        }
        EXPECT_EQ(out.m_ui8Flags & 7, c.m_u8Flags);
        EXPECT_NEAR(out.m_vCorrection.x, c.m_vCorrection.x, 1e-4f);
        EXPECT_EQ(out.m_vCorrection.y, 0.0f);
        EXPECT_NEAR(out.m_vCorrection.z, c.m_vCorrection.z, 1e-4f);
        EXPECT_NEAR(out.m_vNormal.x, c.m_vNormal.x, 1e-4f);
        EXPECT_NEAR(out.m_vNormal.z, c.m_vNormal.z, 1e-4f);
        if (c.m_bStop && c.m_vStop.x != 0.0f)
        {
            EXPECT_NEAR(second.m_vCorrection.x, c.m_vStop.x, 1e-4f);
            EXPECT_NEAR(second.m_vCorrection.z, c.m_vStop.z, 1e-4f);
        }
    }
}

// A point is inside when it lies in front of an edge by less than the radius, or within the radius
// of an end point without being behind the edge. The correction takes it 0.002 beyond the
// boundary: 10.4 + 0.102 = 10.502 for a radius of 0.5 on the edge at x = 10.
TEST_F(CGroundEdgeTest, EdgeSpaceIsTheBandInFrontOfAnEdgeAndAroundItsEnds)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    struct Case
    {
        char const* m_szWhat;
        CVector3 m_vPoint;
        bool m_bInside;
        CVector3 m_vCorrection = {}, m_vNormal = {};
    };
    // The point (10.2, -0.2) is sqrt(0.04 + 0.04) = 0.2828 from the corner (10, 0). The push is
    // 0.5 - 0.2828 + 0.002 = 0.2192 along the diagonal, hence the factor 0.7071 on each axis.
    float const fDiagonal = std::sqrt(0.08f);
    float const fCornerPush = 0.5f - fDiagonal + 0.002f;
    Case const cases[] = {
        {"0.1 deep in the east band", {10.4f, 0, 5}, true, {0.102f, 0, 0}, {1, 0, 0}},
        {"on the edge's line: the whole radius", {10, 0, 5}, true, {0.502f, 0, 0}, {1, 0, 0}},
        {"in front of the band", {10.6f, 0, 5}, false},
        {"behind the edge, within an end point's radius", {9.8f, 0, 0.2f}, false},
        {"beside the edge, within its start's radius", {10.2f, 0, -0.2f}, true,
         {fCornerPush * 0.70710678f, 0, -fCornerPush * 0.70710678f}, {0.70710678f, 0, -0.70710678f}},
        {"0.1 deep in the south band, near its end", {9.9f, 0, -0.4f}, true, {0, 0, -0.102f}, {0, 0, -1}},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CSlideGroundEdgeDatasOut out;
        // Bit 1 starts set and must be gone after a hit, while bit 2 starts clear and may appear
        // only for a point that is inside.
        out.m_ui8Flags = 2;
        ASSERT_EQ(m_Service.FindInsideEdgeSpace(c.m_vPoint, 0.5f, 1.0f, out, nullptr, true), c.m_bInside);
        EXPECT_EQ(out.m_ui8Flags & 4, c.m_bInside ? 4 : 0);
        if (!c.m_bInside)
        {
            continue;
        }
        EXPECT_EQ(out.m_ui8Flags & 2, 0);
        EXPECT_NEAR(out.m_vCorrection.x, c.m_vCorrection.x, 1e-4f);
        EXPECT_NEAR(out.m_vCorrection.z, c.m_vCorrection.z, 1e-4f);
        EXPECT_NEAR(out.m_vNormal.x, c.m_vNormal.x, 1e-4f);
        EXPECT_NEAR(out.m_vNormal.z, c.m_vNormal.z, 1e-4f);
        // Compared exactly, because the contact height is the point's own y and not a computed
        // value.
        EXPECT_EQ(out.m_fContactHeight, c.m_vPoint.y);
    }
}
}  // namespace kedges

namespace kedges
{
// A degenerate edge (both ends on one point) has no normal: the slide passes
// it by instead of writing 0/0 into the record, and the real edge decides.
TEST_F(CGroundEdgeTest, ASlideSkipsAZeroLengthEdge)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    // The records are written into the pad by hand and the slide is called with collect false, so
    // exactly these two edges are tested, in this order.
    auto* pRecords = static_cast<SExtrapolated_Edge2D_Full_Infos*>(m_Service.m_pScratchPad);
    SExtrapolated_Edge2D_Full_Infos point = {};
    // The point edge sits at (10, 6), where the step from (12, 5) by (-4, 2) crosses x = 10 at t =
    // 0.5, so it lies right on the path and comes before the real edge.
    point.m_fOriginX = point.m_fStartX = point.m_fEndX = 10;
    point.m_fOriginZ = point.m_fStartZ = point.m_fEndZ = 6;
    // Only the end points and dz are filled in; the normal stays 0 here, and the last check reads
    // it after the slide has run.
    SExtrapolated_Edge2D_Full_Infos east = {};
    east.m_fOriginX = east.m_fStartX = east.m_fEndX = 10;
    east.m_fEndZ = 10;
    east.m_fDz = 10;
    pRecords[0] = point;
    pRecords[1] = east;
    m_Service.m_ui8EdgeCount = 2;
    CSlideGroundEdgeDatasOut out;
    // The second out may be null when the caller doesn't want the stop result. The result 2 and
    // the correction of 2.002 are those of the east edge alone.
    EXPECT_EQ(m_Service.SlideOnGroundEdges(Line({12, 0, 5}, {-4, 0, 2}), 1.0f, out, nullptr, nullptr, false), 2);
    EXPECT_NEAR(out.m_vCorrection.x, 2.002f, 1e-4f);
    EXPECT_EQ(out.m_vCorrection.z, 0.0f);
    for (int i = 0; i < 2; ++i)
    {
        // Checks both records, since a NaN left in the pad would spoil later queries that reuse it
        // without collecting again.
        EXPECT_FALSE(std::isnan(pRecords[i].m_fNormalX) || std::isnan(pRecords[i].m_fNormalZ)) << "record " << i;
    }
}
}  // namespace kedges

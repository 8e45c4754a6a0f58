// The ground query over a loaded level: two sectors whose mesh klusters hold
// static grounds and a ground that follows a scene node, each point with the
// record a caller keeps between frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace
{
// A square [x0, x0 + 10] x [z0, z0 + 10] at height y, two faces sharing the
// diagonal from (x0, z0) to (x0 + 10, z0 + 10), both facing up.
kwn::SMeshData Square(float a_fX0, float a_fY, float a_fZ0, uint16_t a_u16Flags, IKSerializable* a_pSector)
{
    // Corners 0 to 1 run along z and 0 to 2 along the diagonal, and (0, 0, 10) x (10, 0, 10) = (0,
    // 100, 0) points up. Face 0 covers the half where z - z0 is at least x - x0, so in a square at
    // the origin x 2, z 3 lies on face 0 and x 6, z 5 on face 1.
    kwn::SMeshData d;
    d.m_Vertices = {{a_fX0, a_fY, a_fZ0}, {a_fX0, a_fY, a_fZ0 + 10}, {a_fX0 + 10, a_fY, a_fZ0 + 10}, {a_fX0 + 10, a_fY, a_fZ0}};
    d.m_Faces = {{0, 1, 2}, {0, 2, 3}};
    d.m_vMin = {a_fX0, a_fY, a_fZ0};
    d.m_vMax = {a_fX0 + 10, a_fY, a_fZ0 + 10};
    d.m_u16Flags = a_u16Flags;
    d.m_pSector = a_pSector;
    return d;
}

// The values index the source grounds, the mesh data table and the loaded grounds alike, so a new
// entry needs its row at the same place in Write. eNone points one past the last ground, at a slot
// that stays null, so that rows without a mesh need no special case.
enum EGround
{
    eHigh,    // [0, 10]^2 at 5, flags 0x5
    eLow,     // [0, 10]^2 at 0, flags 0x3
    eRoof,    // over [-40, -30] x [0, 10]: a face at 9, then one at 1
    eFloor,   // the same square at 0
    eWall,    // a vertical face along z at x = -20
    eMoving,  // follows the node
    eCommon,  // [30, 40] x [0, 10] at 1, in sector 0
    eStream,  // the same square at 2, in sector 1
    eGroundCount,
    eNone = eGroundCount,
};

class CGroundContactTest : public ::testing::Test
{
protected:
    CGroundContactTest()
    {
        kwn::Logging() = false;
        // The pages are given the addresses of fixture members, so the destructor has to take them
        // out again before the members die.
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        m_Loop.SetGameManager(&m_Game);
        Write();
    }
    ~CGroundContactTest() override
    {
        // Streams and level are torn down while the pages still point at the level, loop and
        // graphic module; the pointers are cleared afterwards.
        m_W.m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        m_Loop.SetGameManager(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        pPages->SetGraphicModule(nullptr);
        kwn::Logging() = true;
    }
    static CMatrix34 NodeWorld()
    {
        CMatrix34 m;
        // A turn about y leaves heights alone, so the mesh's local height 0 ends up at world
        // height 2, the surface the tests expect.
        m.SetRotationFromAxisAngle(g_unitYVector, 90);
        m.pos = {0, 2, 30};
        return m;
    }

    // Sector 0 ([-50, 50]^3): klusters a (high, low, roof, floor) and b (wall,
    // moving, common). Sector 1 (x in [20, 50]): one kluster (stream).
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
        // Max corner first. Sector 1's box lies inside sector 0's, so a point such as (35, 3, 5)
        // is in both and shows which sector is searched first.
        float const afBox0[6] = {50, 50, 50, -50, -50, -50}, afBox1[6] = {50, 50, 50, 20, -50, -50};
        sectors.m_Level = {Sector(0, &m_aKlusterSource[0], afBox0), Sector(1, &m_aKlusterSource[2], afBox1)};
        kwn::SLevelClass level(12, 5, 0);
        level.m_Level = {{&m_Level, kwn::LevelData({pS0, pS1}, 1, 0)}};

        // Point (-35, 4, 5) passes the roof's box, whose bottom is at 1, but the first face at 9
        // is 5 above it, beyond the tolerance of 2. The face at 1 would fit, yet the expected
        // answer is the floor at 0, distance 4: a first face too far above rules out the whole
        // ground.
        kwn::SMeshData roof = Square(-40, 9, 0, 0x3, pS0);
        roof.m_Vertices.push_back({-40, 1, 0});
        roof.m_Vertices.push_back({-40, 1, 10});
        roof.m_Vertices.push_back({-30, 1, 10});
        roof.m_Faces = {{0, 1, 2}, {4, 5, 6}};  // the face above first
        roof.m_vMin.y = 1;
        roof.m_vMax.y = 9;
        kwn::SMeshData wall;
        // The triangle stands in the plane x = -20 and reaches height 5 at z = -25, so a vertical
        // line through (-20, 3, -25) runs within the face and gives no single height.
        wall.m_Vertices = {{-20, 0, -30}, {-20, 5, -25}, {-20, 0, -20}};
        wall.m_Faces = {{0, 1, 2}};
        wall.m_vMin = {-20, 0, -30};
        wall.m_vMax = {-20, 5, -20};
        wall.m_u16Flags = 0x3;
        wall.m_pSector = pS0;
        kwn::SMeshData moving = Square(0, 0, 0, 0x3, pS0);
        moving.m_vMin = moving.m_vMax = {};  // its world box comes from the node
        moving.m_vLocalMin = {0, 0, 0};
        moving.m_vLocalMax = {10, 0, 10};
        moving.m_pNode = &m_NodeSource;
        kwn::SMeshData const squares[eGroundCount] = {
            Square(0, 5, 0, 0x5, pS0), Square(0, 0, 0, 0x3, pS0), roof, Square(-40, 0, 0, 0x3, pS0), wall, moving,
            Square(30, 1, 0, 0x3, pS0), Square(30, 2, 0, 0x3, pS1)};
        kwn::SLevelClass grounds(12, 18), movingGrounds(12, 19);
        for (int i = 0; i < eGroundCount; ++i)
        {
            // The moving ground belongs to another class and goes into that class's own list;
            // mixing it with the static ones would write its data under the wrong class.
            if (i == eMoving)
            {
                movingGrounds.m_Level.push_back({&m_aGroundSource[i], kwn::DynamicGroundData(squares[i])});
            }
            else
            {
                grounds.m_Level.push_back({&m_aGroundSource[i], kwn::GroundData(squares[i])});
            }
        }
        auto Grounds = [this](std::vector<int> a_Which) {
            std::vector<IKSerializable*> out;
            for (int i : a_Which)
            {
                out.push_back(&m_aGroundSource[i]);
            }
            return out;
        };
        kwn::SLevelClass klusters(12, 66);
        // The low ground is listed before the high one, so the test can see the active list being
        // put in height order. The first kluster links to the second, which makes both part of
        // sector 0's chain.
        klusters.m_Level = {
            {&m_aKlusterSource[0], kwn::MeshKlusterData(Grounds({eLow, eHigh, eRoof, eFloor}), {}, {},
                                                        &m_aKlusterSource[1], {-50, -50, -50}, {50, 50, 50})},
            {&m_aKlusterSource[1], kwn::MeshKlusterData(Grounds({eWall, eMoving, eCommon}), {}, {}, nullptr,
                                                        {-50, -50, -50}, {50, 50, 50})},
            {&m_aKlusterSource[2], kwn::MeshKlusterData(Grounds({eStream}), {}, {}, nullptr, {20, -50, -50},
                                                        {50, 50, 50})}};
        kwn::SLevelClass nodes(11, 5);
        nodes.m_Level = {{&m_NodeSource}};
        kwn::CLevelWriter writer({roots, sectors, level, grounds, movingGrounds, klusters, nodes});
        m_W.Put("LVL003\\LVL03.KWN", writer.Level());
    }

    // The level read, sector 1 current and loaded, the active lists built.
    void Import()
    {
        // A fatal assertion leaves only this function, so the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
        ASSERT_EQ(m_Level.m_ui32NbSectors, 2u);
        m_Level.m_i32CurrentSector = 1;
        m_Level.GetSector(1)->SetLoaded(true);
        CKMeshKluster* apKlusters[3] = {m_Level.GetSector(0)->m_pMeshKlusters, nullptr,
                                        m_Level.GetSector(1)->m_pMeshKlusters};
        apKlusters[1] = apKlusters[0]->m_pNext;
        // Has to match the order the klusters were written in, with -1 filling short rows. The
        // grounds are taken from m_ppGrounds, since the active list is sorted by height and would
        // not match.
        int const aaiOrder[3][4] = {{eLow, eHigh, eRoof, eFloor}, {eWall, eMoving, eCommon, -1}, {eStream, -1, -1, -1}};
        for (int k = 0; k < 3; ++k)
        {
            for (int i = 0; i < 4 && aaiOrder[k][i] >= 0; ++i)
            {
                m_apGrounds[aaiOrder[k][i]] = apKlusters[k]->m_ppGrounds[i];
            }
        }
        // The moving ground's node is the loaded one.
        auto* pMoving = dynamic_cast<CDynamicGround*>(m_apGrounds[eMoving]);
        ASSERT_NE(pMoving, nullptr);
        // The matrix is set before the PreSectorLoaded calls, so that the moving ground's world
        // box read by the tests reflects it.
        pMoving->m_pNode->WorldMatrix() = NodeWorld();
        m_Level.GetSector(0)->PreSectorLoaded(0);
        m_Level.GetSector(1)->PreSectorLoaded(1);
    }

    // Members are destroyed in reverse order, so the world with its pages outlives the level, loop
    // and graphic module declared after it.
    kwn::CLoadingWorld m_W;
    kwn::CGraphic m_Graphic;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CKSector m_aSectorSource[2];
    CKMeshKluster m_aKlusterSource[3];
    CGround m_aGroundSource[eGroundCount];
    CSGMovable m_NodeSource;
    CGround* m_apGrounds[eGroundCount + 1] = {};
};

TEST_F(CGroundContactTest, TheFirstGroundInSectorKlusterAndHeightOrderAnswers)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    EXPECT_EQ(m_Level.GetSector(0)->m_pMeshKlusters->m_ppActiveGrounds[0], m_apGrounds[eHigh]) << "highest bottom first";
    // The centre of the world box lies over the square whichever way the node turned it, and 2.5
    // is 0.5 above its surface at 2.
    CVector3 const vMovingCentre((m_apGrounds[eMoving]->m_oBBox.m_vMin.x + m_apGrounds[eMoving]->m_oBBox.m_vMax.x) / 2,
                                 2.5f, (m_apGrounds[eMoving]->m_oBBox.m_vMin.z + m_apGrounds[eMoving]->m_oBBox.m_vMax.z) / 2);
    // The rows fill these members by position, so a member added or moved here shifts the values
    // in each row of the table.
    struct Case
    {
        char const* m_szWhat;
        CVector3 m_vPoint;
        // The record before: mesh, face, sector, state, normal.
        int m_iMeshBefore;
        int32_t m_i32FaceBefore;
        uint8_t m_u8SectorBefore;
        int32_t m_i32StateBefore;
        CVector3 m_vNormalBefore;
        bool m_bStreamLoaded;
        float m_fT1, m_fT2;
        uint32_t m_u32Include, m_u32Exclude;
        // The record after (the moving ground's face, -2, is not checked).
        int m_iMesh;
        int32_t m_i32Face;
        int32_t m_i32State;
        float m_fDistance;
        float m_fSurface;  // the projection is 0.001 above it
        uint8_t m_u8Sector;
    };
    // The tilted normal disagrees with the flat face it is recorded for. Through a corner at x =
    // 10 and height 0 its plane stands at 0.6 * 5 / 0.8 = 3.75 over x = 5, so the point at y 1 is
    // 2.75 below it, state 2. A search from the geometry gives surface 0 and distance 1, as the
    // rows with a discarded record expect.
    CVector3 const vUp(0, 1, 0), vTilted(0.6f, 0.8f, 0);
    // The first four rows walk down through the surface at 5 with tolerances 0.5 and 1: y 6 is
    // above, state 0; 4.8 is 0.2 below, state 1; 4.2 is 0.8 below, state 2; 3 is 2 below and out
    // of reach, so the ground at 0 answers with distance 3.
    Case const cases[] = {
        {"above the highest", {2, 6, 3}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 1, 0, eHigh, 0, 0, 1, 5, 0},
        {"just below it", {2, 4.8f, 3}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 1, 0, eHigh, 0, 1, 0.2f, 5, 0},
        {"deeper", {2, 4.2f, 3}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 1, 0, eHigh, 0, 2, 0.8f, 5, 0},
        {"too deep: the next ground", {2, 3, 3}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 1, 0, eLow, 0, 0, 3, 0, 0},
        {"on the shared edge: the first face", {5, 1, 5}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 1, 0, eLow, 0, 0, 1, 0,
         0},
        {"past the diagonal: the second face", {6, 1, 5}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 2, 0, eLow, 1, 0, 1, 0, 0},
        {"include mask", {2, 6, 3}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 2, 0, eLow, 0, 0, 6, 0, 0},
        {"exclude mask", {2, 6, 3}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 1, 4, eLow, 0, 0, 6, 0, 0},
        {"masks no ground meets", {2, 6, 3}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 8, 0, eNone, -1, 4, 0, 0, 0},
        {"first face too far above: the ground is out", {-35, 4, 5}, eNone, -1, 0, 4, {}, true, 0.5f, 2, 1, 0, eFloor,
         0, 0, 4, 0, 0},
        {"a vertical face: the point's own height", {-20, 3, -25}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 1, 0, eWall, 0,
         0, 0, 3, 0},
        {"the streamed sector first", {35, 3, 5}, eNone, -1, 0, 4, {}, true, 0.5f, 1, 1, 0, eStream, 0, 0, 1, 2, 1},
        {"the streamed sector unloaded", {35, 3, 5}, eNone, -1, 0, 4, {}, false, 0.5f, 1, 1, 0, eCommon, 0, 0, 2, 1,
         0},
        {"in no sector: mesh and face kept", {200, 0, 0}, eLow, 1, 0, 0, vUp, true, 0.5f, 1, 1, 0, eLow, 1, 4, 0, 0, 0},
        {"the cached face first, with its normal", {5, 1, 5}, eLow, 1, 1, 0, vTilted, true, 0.5f, 5, 2, 0, eLow, 1, 2,
         2.75f, 3.75f, 0},
        {"cached sector unloaded: reset, searched afresh", {5, 1, 5}, eLow, 1, 1, 0, vTilted, false, 0.5f, 5, 2, 0,
         eLow, 0, 0, 1, 0, 0},
        {"cached sector unloaded, in no sector", {200, 0, 0}, eLow, 1, 1, 0, vUp, false, 0.5f, 1, 1, 0, eNone, -1, 4, 0,
         0, 0},
        {"cached face beyond the mesh's faces", {5, 1, 5}, eLow, 7, 0, 0, vTilted, true, 0.5f, 5, 2, 0, eLow, 0, 0, 1,
         0, 0},
        {"cached face off the point: searched afresh", {2, 1, 8}, eLow, 1, 0, 0, vTilted, true, 0.5f, 5, 2, 0, eLow, 0,
         0, 1, 0, 0},
        {"the moving ground", vMovingCentre, eNone, -1, 0, 4, {}, true, 0.5f, 1, 1, 0, eMoving, -2, 0, 0.5f, 2, 0},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // Set for each row, because an earlier row may have unloaded the sector.
        m_Level.GetSector(1)->SetLoaded(c.m_bStreamLoaded);
        CGroundContactDatasIn in;
        in.m_fFirstDepthTolerance = c.m_fT1;
        in.m_fSecondDepthTolerance = c.m_fT2;
        in.m_ui32IncludeMask = c.m_u32Include;
        in.m_ui32ExcludeMask = c.m_u32Exclude;
        CGroundContactDatasInOut record;
        record.m_pMesh = m_apGrounds[c.m_iMeshBefore];
        record.m_i32FaceIndex = c.m_i32FaceBefore;
        record.m_ui8Sector = c.m_u8SectorBefore;
        record.m_i32State = c.m_i32StateBefore;
        record.m_v3Normal = c.m_vNormalBefore;
        CKSrvCollision::GetGroundContact(in, &record, &c.m_vPoint, 1);
        EXPECT_EQ(record.m_pMesh, m_apGrounds[c.m_iMesh]);
        if (c.m_i32Face != -2)  // the moving ground's face depends on the turn
        {
            EXPECT_EQ(record.m_i32FaceIndex, c.m_i32Face);
        }
        EXPECT_EQ(record.m_i32State, c.m_i32State);
        if (c.m_i32State == 4)
        {
            continue;
        }
        // The distance has no sign; above or below is told by the state alone.
        EXPECT_NEAR(record.m_fDistance, c.m_fDistance, 1e-5f);
        EXPECT_EQ(record.m_ui8Sector, c.m_u8Sector);
        CVector3 vWorld;
        // Goes through the recorded mesh, because the projection of a moving ground is stored in
        // its node's space.
        record.ComputeWorldProjectionOnGround(vWorld);
        EXPECT_NEAR(vWorld.x, c.m_vPoint.x, 1e-4f);
        EXPECT_NEAR(vWorld.y, c.m_fSurface + 0.001f, 1e-4f) << "0.001 above the surface";
        EXPECT_NEAR(vWorld.z, c.m_vPoint.z, 1e-4f);
        CVector3 vNormal;
        record.ComputeWorldNormalOfGroundFace(vNormal);
        if (c.m_iMesh == eMoving)
        {
            CVector3 vWant;
            m_apGrounds[eMoving]->GetWorldMatrix()->TransformPoints(&vWant, &record.m_v3Projection, 1);
            EXPECT_NEAR(vWorld.x, vWant.x, 1e-5f) << "the local projection through the node";
            EXPECT_NEAR(vWorld.z, vWant.z, 1e-5f);
            EXPECT_NE(record.m_v3Projection.z, vWorld.z) << "stored locally";
            EXPECT_NEAR(vNormal.y, 1.0f, 1e-5f);
        }
        else
        {
            EXPECT_TRUE(vWorld == record.m_v3Projection) << "a static ground's projection as stored";
            EXPECT_TRUE(vNormal == record.m_v3Normal);
        }
    }
}

// A record kept across frames: the face found is re-tested first, and a
// moving ground keeps a deep record deep while it stays below the surface.
TEST_F(CGroundContactTest, AMovingGroundKeepsADeepRecordDeep)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    CGround* pMoving = m_apGrounds[eMoving];
    // A height of 1.2 is 0.8 below the moving surface at 2, past the first tolerance of 0.5 but
    // within the second of 1.
    CVector3 vPoint((pMoving->m_oBBox.m_vMin.x + pMoving->m_oBBox.m_vMax.x) / 2, 1.2f,
                    (pMoving->m_oBBox.m_vMin.z + pMoving->m_oBBox.m_vMax.z) / 2);
    CGroundContactDatasIn in;
    in.m_fFirstDepthTolerance = 0.5f;
    in.m_fSecondDepthTolerance = 1.0f;
    in.m_ui32IncludeMask = 1;
    for (bool bMoving : {true, false})
    {
        SCOPED_TRACE(bMoving ? "moving" : "static");
        CVector3 v = bMoving ? vPoint : CVector3(2, -0.8f, 3);  // 0.8 below either surface
        // One record serves all four queries, since the result depends on the state the previous
        // one left.
        CGroundContactDatasInOut record;
        CKSrvCollision::GetGroundContact(in, &record, &v, 1);
        ASSERT_EQ(record.m_pMesh, m_apGrounds[bMoving ? eMoving : eLow]);
        EXPECT_EQ(record.m_i32State, 2);
        v.y += 0.6f;  // 0.2 below: within the first tolerance
        CKSrvCollision::GetGroundContact(in, &record, &v, 1);
        // Both points are now 0.2 below. The static ground judges by depth alone and drops to
        // state 1, while the moving one holds on to state 2.
        EXPECT_EQ(record.m_i32State, bMoving ? 2 : 1);
        EXPECT_NEAR(record.m_fDistance, 0.2f, 1e-5f);
        v.y += 0.4f;  // above: state 0 for both
        CKSrvCollision::GetGroundContact(in, &record, &v, 1);
        EXPECT_EQ(record.m_i32State, 0);
        // Same depth as in the second query, but the record now comes from state 0 instead of 2,
        // so the moving ground gives 1 as well.
        v.y -= 0.4f;
        CKSrvCollision::GetGroundContact(in, &record, &v, 1);
        EXPECT_EQ(record.m_i32State, 1) << "from state 0, within the first tolerance";
    }
}
}  // namespace

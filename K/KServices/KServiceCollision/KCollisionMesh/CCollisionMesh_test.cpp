// The five collision meshes: their records round trip through the writers,
// kinds and flags, ground messages, the moving kinds' recomputation, the
// queries left to later, and records whose block does not match their counts.
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "SceneLib/src/LwTestHost.h"

namespace
{
// Checks the five collision mesh kinds by building one small mesh, writing it in a kind's record
// format to a memory file and loading it into a fresh mesh. Most tests walk the table from
// Kinds(), which pairs a factory with the matching record writer, so one test body serves the
// static and moving kinds alike. The fixture supplies the sector and scene node that the records
// refer to, and the current level. The moving kinds are then driven by changing the node's matrix
// and calling Update or MarkMoved with chosen parities, since their boxes and matrices change
// through those calls.
CMatrix34 Turn(float a_fDegrees, CVector3 a_vPos)
{
    CMatrix34 m;
    m.SetRotationFromAxisAngle(g_unitYVector, a_fDegrees);
    m.pos = a_vPos;
    return m;
}

// TransformPoints works on arrays, so a single point goes in as an array of one. The position of
// the matrix takes part, unlike for a direction.
CVector3 Apply(CMatrix34 const& a_m, CVector3 const& a_v)
{
    CVector3 out;
    a_m.TransformPoints(&out, &a_v, 1);
    return out;
}

// The tolerance of 1e-4 leaves room for the rounding of sines, cosines and matrix inverses. The
// text names the step that failed, as the line reported is the one in here.
void ExpectNear(CVector3 const& a_vGot, CVector3 const& a_vWant, char const* a_szWhat)
{
    EXPECT_NEAR(a_vGot.x, a_vWant.x, 1e-4f) << a_szWhat;
    EXPECT_NEAR(a_vGot.y, a_vWant.y, 1e-4f) << a_szWhat;
    EXPECT_NEAR(a_vGot.z, a_vWant.z, 1e-4f) << a_szWhat;
}

// A square of two faces over x, z in [0, 2] at height 1, and a third face
// so that the faces' bytes need padding.
kwn::SMeshData Square()
{
    kwn::SMeshData d;
    // Five vertices make 0 to 4 the valid indices, so 5 is the smallest bad index in the tests of
    // damaged records.
    d.m_Vertices = {{0, 1, 0}, {0, 1, 2}, {2, 1, 2}, {2, 1, 0}, {3, 1, 0}};
    // Three faces of three 16-bit indices take 18 bytes, so 2 bytes of padding bring what follows
    // back to a multiple of 4.
    d.m_Faces = {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}};
    // The box is flat in y and reaches x = 3 because of the fifth vertex. Keep it in step with the
    // vertices when changing them.
    d.m_vMin = {0, 1, 0};
    d.m_vMax = {3, 1, 2};
    d.m_u16SecondFlags = 0x1234;
    d.m_u16Flags = 0x0003;
    d.m_u8Byte = 7;
    d.m_Edges = {{0, 1}, {1, 2}};
    // One edge with heights against two plain ones: the differing counts would show a mix-up of
    // the two arrays.
    d.m_EdgesWithHeights = {{2, 3, 1.5f, -0.5f}};
    d.m_fLowerOffset = 0.25f;
    d.m_u32Value = 0xCAFE;
    d.m_World = Turn(30, {1, 2, 3});
    d.m_Inverted.GetInverseOfMatrix(d.m_World);
    // One field serves both moving kinds: the ground's record holds it as the inverted world
    // matrix, the wall's as the offset from the node.
    d.m_Moving = Turn(-45, {0, 0.5f, 0});
    // The moving kinds' box in their own frame. It is a cube about the origin and does not enclose
    // the square, so expected world boxes follow from the cube alone.
    d.m_vLocalMin = {-1, -1, -1};
    d.m_vLocalMax = {1, 1, 1};
    return d;
}

// A writer that fails is reported but does not stop the test; the bytes written up to then are
// still returned.
kwn::Bytes Written(kwn::Writer const& a_Write)
{
    CKTestMemFile file;
    EXPECT_TRUE(a_Write(&file));
    return file.m_Bytes;
}

// One row for a mesh kind: how to make an empty one, how to write its record, and what its type
// queries should answer.
struct SKind
{
    char const* m_szName;
    std::function<std::unique_ptr<ICollisionMesh>()> m_fMake;
    // The data is taken by value, so a test may alter its own copy for one record without touching
    // the next.
    std::function<kwn::Writer(kwn::SMeshData)> m_fWriter;
    unsigned m_uIdent;
    unsigned m_uSerializationFlags;
};

// The table is built at the first call and lives until the program ends, so the reference handed
// out stays valid.
std::vector<SKind> const& Kinds()
{
    static std::vector<SKind> const s_Kinds = {
        {"mesh", [] { return std::make_unique<CCollisionMesh>(); }, kwn::CollisionMeshData, 908, 2},
        {"ground", [] { return std::make_unique<CGround>(); }, kwn::GroundData, 1164, 2},
        {"moving ground", [] { return std::make_unique<CDynamicGround>(); }, kwn::DynamicGroundData, 1228, 1},
        {"wall", [] { return std::make_unique<CWall>(); }, kwn::WallData, 1292, 2},
        {"moving wall", [] { return std::make_unique<CDynamicWall>(); }, kwn::DynamicWallData, 1356, 1},
    };
    return s_Kinds;
}

// Fixture for the tests that need a running engine, a current level, or a sector and node for the
// records to point at.
class CCollisionMeshTest : public ::testing::Test
{
protected:
    CCollisionMeshTest()
    {
        // The activation message is expected to change m_Level, which works through the current
        // level set here.
        m_World.m_pPages->SetCurrentLevel(&m_Level);
        m_Sector.m_ui16Flags = CKSector::eFlagLoaded;
    }
    // Members are destroyed in reverse order, m_Level before m_World, so the pointer to the level
    // has to go before either of them does.
    ~CCollisionMeshTest() override { m_World.m_pPages->SetCurrentLevel(nullptr); }

    // The square with its two references filled in. They point at fixture members, so meshes
    // loaded from it must not outlive the fixture.
    kwn::SMeshData Data()
    {
        kwn::SMeshData d = Square();
        d.m_pSector = &m_Sector;
        d.m_pNode = &m_Node;
        return d;
    }

    LwTestEngine m_Engine;
    CKTestWorld m_World;
    CKLevel m_Level;
    CKSector m_Sector;
    CSGMovable m_Node;
};

TEST_F(CCollisionMeshTest, EveryRecordLoadsFromItsWriterAndSavesBackByteForByte)
{
    ASSERT_TRUE(m_Engine.m_bStart);
    for (SKind const& kind : Kinds())
    {
        // The second pass has no edges at all, the case where the edge pointers must be null and
        // the counts 0.
        for (bool bEdges : {true, false})
        {
            SCOPED_TRACE(std::string(kind.m_szName) + (bEdges ? " with edges" : " without edges"));
            kwn::SMeshData d = Data();
            if (!bEdges)
            {
                d.m_Edges.clear();
                d.m_EdgesWithHeights.clear();
            }
            kwn::Bytes const bytes = Written(kind.m_fWriter(d));
            std::unique_ptr<ICollisionMesh> pMesh = kind.m_fMake();
            // A value other than 0 beforehand, so the check below proves that Load resets it.
            pMesh->m_ui16RayId = 9;
            CKTestMemFile in(bytes);
            ASSERT_EQ(pMesh->Load(&in, eSerializationGame), 1);
            // A record read short would still load here but would shift whatever follows it in a
            // real file.
            EXPECT_EQ(in.m_uPosition, bytes.size()) << "the whole record is read";
            EXPECT_EQ(pMesh->m_ui16RayId, 0);
            EXPECT_EQ(pMesh->m_ui16NbFaces, 3);
            EXPECT_EQ(pMesh->m_ui16NbVertices, 5);
            EXPECT_EQ(pMesh->m_pFaces[2].m_aui16Vertices[2], 4);
            EXPECT_EQ(pMesh->m_pVertices[4].x, 3.0f);
            EXPECT_EQ(pMesh->m_oBBox.m_vMax.x, 3.0f) << "max corner first";
            EXPECT_EQ(pMesh->m_oBBox.m_vMin.y, 1.0f);
            EXPECT_EQ(pMesh->m_ui16SecondFlags, 0x1234);
            EXPECT_EQ(pMesh->m_ui8Byte, 7);
            EXPECT_EQ(pMesh->m_pSector, &m_Sector);
            // The moving ground derives from CGround, so this branch runs for both ground kinds.
            if (auto* pGround = dynamic_cast<CGround*>(pMesh.get()))
            {
                EXPECT_EQ(pGround->m_pEdges != nullptr, bEdges);
                EXPECT_EQ(pGround->m_pEdgesWithHeights != nullptr, bEdges);
                EXPECT_EQ(pGround->m_ui16NbEdges, bEdges ? 2 : 0);
                if (bEdges)
                {
                    // Vertices, faces and edges share one block. The vertices take 5 * 12 = 60
                    // bytes and the faces 18, padded to 20, so the edges start at byte 80.
                    EXPECT_EQ(reinterpret_cast<uint8_t*>(pGround->m_pEdges) - reinterpret_cast<uint8_t*>(pGround->m_pVertices),
                              5 * 12 + 20)
                        << "plain edges from the first multiple of 4 after the faces";
                    EXPECT_EQ(pGround->m_pEdgesWithHeights->m_fEndHeight, -0.5f);
                }
                EXPECT_EQ(pGround->m_ui32Value, 0xCAFEu);
            }
            if (auto* pMoving = dynamic_cast<CDynamicGround*>(pMesh.get()))
            {
                // 100 is the parity set by Load. The updates in these tests use 0 and 1, so the
                // first one after a load is not taken for a repeat.
                EXPECT_EQ(pMoving->m_ui8Parity, 100);
                EXPECT_EQ(pMoving->m_pNode, &m_Node);
            }
            if (auto* pMoving = dynamic_cast<CDynamicWall*>(pMesh.get()))
            {
                EXPECT_EQ(pMoving->m_ui8Parity, 100);
                EXPECT_EQ(pMoving->m_oLocalBBox.m_vMax.z, 1.0f);
            }
            CKTestMemFile out;
            ASSERT_EQ(pMesh->Save(&out, eSerializationLevel), 1);
            // Equal bytes cover the padding and the fields not checked one by one above.
            EXPECT_EQ(out.m_Bytes, bytes);
            // Destroy is called by hand to see the mesh emptied; the destructor then runs on a
            // mesh that holds nothing.
            pMesh->Destroy();
            EXPECT_EQ(pMesh->m_pVertices, nullptr);
            EXPECT_EQ(pMesh->m_ui16NbFaces, 0);
        }
    }
}

TEST(CCollisionMeshKindTest, KindsAndSerializationFlags)
{
    // The class id counts 64 in an ident: 1228 = 19 * 64 + 12 for the moving ground and 1356 = 21
    // * 64 + 12 for the moving wall.
    unsigned const auOwn[] = {908, 1164, 1228, 1292, 1356};
    for (SKind const& kind : Kinds())
    {
        SCOPED_TRACE(kind.m_szName);
        std::unique_ptr<ICollisionMesh> pMesh = kind.m_fMake();
        EXPECT_TRUE(pMesh->IsKindOfClass(844));
        EXPECT_TRUE(pMesh->IsKindOfClass(12));
        EXPECT_EQ(KMakeIdent(pMesh->GetClassType(), pMesh->GetClassID()), kind.m_uIdent);
        EXPECT_EQ(pMesh->GetSerializationFlags(), kind.m_uSerializationFlags);
        for (unsigned uIdent : auOwn)
        {
            // The moving kinds also answer to the ident of their static base, but not the other
            // way round: a plain ground is no 1228.
            bool const bBase = (uIdent == 1164 && kind.m_uIdent == 1228) || (uIdent == 1292 && kind.m_uIdent == 1356);
            EXPECT_EQ(pMesh->IsKindOfClass(uIdent), uIdent == kind.m_uIdent || bBase) << uIdent;
        }
    }
}

// Messages 0x0B00 to 0x0B0F address bits 0 to 15 of the first flags, and 0x0B10 to 0x0B1F the same
// bits of the second. The byte sent along sets or clears the bit. A result of 0 means handled, 1
// means not a ground message.
TEST_F(CCollisionMeshTest, GroundMessagesSetOneBitEachAndOthersPassThrough)
{
    struct Case
    {
        unsigned short m_u16Message;
        uint8_t m_u8Byte;
        uint16_t m_u16Flags;   // before and after
        uint16_t m_u16Second;  // before and after
        uint16_t m_u16FlagsAfter;
        uint16_t m_u16SecondAfter;
        unsigned m_uResult;
    };
    // For 0x0B03 with byte 1, bit 3 joins 0x0001 to give 0x0009. For 0x0B14 with byte 0, bit 4
    // leaves 0xFFFF as 0xFFEF. 0x0AFF and 0x0B20 lie just outside the range.
    Case const cases[] = {
        {0x0B00, 1, 0x0000, 0x0000, 0x0001, 0x0000, 0},  // activates
        {0x0B00, 0, 0xFFFF, 0x0000, 0xFFFE, 0x0000, 0},
        {0x0B03, 1, 0x0001, 0x0000, 0x0009, 0x0000, 0},
        {0x0B0F, 1, 0x0000, 0x0000, 0x8000, 0x0000, 0},
        {0x0B05, 0, 0x0021, 0x0000, 0x0001, 0x0000, 0},
        {0x0B10, 1, 0x0000, 0x0000, 0x0000, 0x0001, 0},
        {0x0B1F, 5, 0x0000, 0x0000, 0x0000, 0x8000, 0},  // any non-zero byte sets
        {0x0B14, 0, 0x0000, 0xFFFF, 0x0000, 0xFFEF, 0},
        {0x0B20, 1, 0x0000, 0x0000, 0x0000, 0x0000, 1},
        {0x0AFF, 1, 0x0000, 0x0000, 0x0000, 0x0000, 1},
        {0x0300, 1, 0x0002, 0x0002, 0x0002, 0x0002, 1},
    };
    for (bool bMoving : {false, true})
    {
        for (Case const& c : cases)
        {
            SCOPED_TRACE(testing::Message() << (bMoving ? "moving " : "") << std::hex << c.m_u16Message);
            std::unique_ptr<CGround> pGround = bMoving ? std::make_unique<CDynamicGround>() : std::make_unique<CGround>();
            pGround->m_ui16Flags = c.m_u16Flags;
            pGround->m_ui16SecondFlags = c.m_u16Second;
            // The level is shared by all the cases, so a mark left by an earlier one would hide a
            // missing or wrong one here.
            m_Level.m_ui8ChangeFlags = 0;
            uint8_t u8Byte = c.m_u8Byte;
            EXPECT_EQ(pGround->MessageProc(c.m_u16Message, &u8Byte), c.m_uResult);
            EXPECT_EQ(pGround->m_ui16Flags, c.m_u16FlagsAfter);
            EXPECT_EQ(pGround->m_ui16SecondFlags, c.m_u16SecondAfter);
            // Deactivation counts as well: the second case sends 0x0B00 with byte 0 and expects
            // the same mark.
            EXPECT_EQ(m_Level.m_ui8ChangeFlags, c.m_u16Message == 0x0B00 ? 1 : 0) << "activation rebuilds the lists";
        }
    }
    CWall wall;
    uint8_t u8One = 1;
    // A ground would set bit 1 for this message; the wall must return 1 and leave its flags at 0.
    EXPECT_EQ(wall.MessageProc(0x0B01, &u8One), 1u) << "walls have no ground messages";
    EXPECT_EQ(wall.m_ui16Flags, 0);
}

TEST_F(CCollisionMeshTest, AGroundIsRestrictedWhileItsSectorIsNotLoaded)
{
    CGround ground;
    EXPECT_TRUE(ground.IsAccessRestricted()) << "no sector";
    ground.m_pSector = &m_Sector;
    EXPECT_FALSE(ground.IsAccessRestricted());
    // Clearing the flags drops eFlagLoaded while the sector pointer stays, so the answer follows
    // the sector's present state.
    m_Sector.m_ui16Flags = 0;
    EXPECT_TRUE(ground.IsAccessRestricted());
}

// Records the objects registered for saving.
class CRegistrations : public kwn::CHandleWriter
{
public:
    int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable* a_pParent) override
    {
        // A call that names a parent is stored as null, so it cannot match the expected mesh
        // pointer and the comparison fails.
        m_Registered.push_back(a_pParent ? nullptr : a_pObject);
        return 1;
    }
    std::vector<IKSerializable*> m_Registered;
};

TEST_F(CCollisionMeshTest, MeshesRegisterWithNoParentButForThePlayerPasses)
{
    CRegistrations registrations;
    m_World.m_pPages->SetSavingInterface(&registrations);
    for (SKind const& kind : Kinds())
    {
        std::unique_ptr<ICollisionMesh> pMesh = kind.m_fMake();
        // The eight types 0 to 7 are tried by number; for 4, 5 and 6 the call still returns 1 but
        // registers nothing.
        for (unsigned uType = 0; uType < 8; ++uType)
        {
            registrations.m_Registered.clear();
            EXPECT_EQ(pMesh->RecursiveRegistration(ESerializationType(uType)), 1);
            bool const bSkipped = uType >= 4 && uType <= 6;
            EXPECT_EQ(registrations.m_Registered,
                      bSkipped ? std::vector<IKSerializable*>{} : std::vector<IKSerializable*>{pMesh.get()})
                << kind.m_szName << " type " << uType;
        }
    }
    // The interface is a local of this test, so the pointer to it must be taken back before it
    // goes out of scope.
    m_World.m_pPages->SetSavingInterface(nullptr);
}

// A moving mesh loaded from the square's record over the fixture's node.
template <class T>
std::unique_ptr<T> LoadedMoving(kwn::SMeshData const& a_Data, kwn::Writer (*a_fWriter)(kwn::SMeshData))
{
    auto pMesh = std::make_unique<T>();
    CKTestMemFile in(Written(a_fWriter(a_Data)));
    // A failed load is reported but the mesh is returned anyway. T need not be a moving kind: the
    // static wall is loaded through here too.
    EXPECT_EQ(pMesh->Load(&in, eSerializationLevel), 1);
    return pMesh;
}

TEST_F(CCollisionMeshTest, AMovingGroundRecomputesOncePerParityAndOnlyWhileActive)
{
    ASSERT_TRUE(m_Engine.m_bStart);
    kwn::SMeshData d = Data();
    d.m_u16Flags = 0x21;  // active, bit 5
    auto pGround = LoadedMoving<CDynamicGround>(d, kwn::DynamicGroundData);
    CMatrix34 const mFirst = Turn(90, {10, 0, 0});
    m_Node.WorldMatrix() = mFirst;
    // The mesh hands out the address of the node's own matrix, not a copy, so a change to the node
    // shows there without an update.
    EXPECT_EQ(pGround->GetWorldMatrix(), reinterpret_cast<CMatrix34*>(&m_Node.WorldMatrix()));

    // Parity 0 differs from the 100 left by Load, so this first call recomputes.
    pGround->Update(0);
    EXPECT_EQ(pGround->m_ui16Flags, 0x01) << "bit 5 cleared";
    ExpectNear(Apply(*pGround->GetInvertedWorldMatrix(), {10, 0, 0}), {0, 0, 0}, "the node's inverse");
    // The local box [-1, 1]^3 turned by 90 degrees about y and moved by 10 in x.
    ExpectNear(pGround->m_oBBox.m_vMin, {9, -1, -1}, "world box min");
    // A quarter turn maps the cube onto itself, so only the move shows: -1 + 10 = 9 and 1 + 10 =
    // 11.
    ExpectNear(pGround->m_oBBox.m_vMax, {11, 1, 1}, "world box max");

    // The same parity again: the node has moved, nothing is recomputed.
    m_Node.WorldMatrix() = Turn(0, {20, 0, 0});
    // Bit 5 is set again by hand, so that an update wrongly let through would be seen clearing it.
    pGround->m_ui16Flags = 0x21;
    pGround->Update(0);
    EXPECT_EQ(pGround->m_ui16Flags, 0x21) << "not even bit 5";
    ExpectNear(pGround->m_oBBox.m_vMin, {9, -1, -1}, "kept box");
    pGround->Update(1);
    ExpectNear(pGround->m_oBBox.m_vMin, {19, -1, -1}, "the new parity recomputes");
    ExpectNear(Apply(*pGround->GetInvertedWorldMatrix(), {20, 0, 0}), {0, 0, 0}, "the new inverse");

    // Inactive: bit 5 cleared, matrix and box kept.
    CMatrix34 const mKept = *pGround->GetInvertedWorldMatrix();
    m_Node.WorldMatrix() = Turn(0, {50, 0, 0});
    // Bit 5 without bit 0: marked but inactive. The last parity was 1, so the update with 0 below
    // is not skipped as a repeat.
    pGround->m_ui16Flags = 0x20;
    pGround->Update(0);
    EXPECT_EQ(pGround->m_ui16Flags, 0x00);
    // Compared byte by byte without tolerance: the matrix must not have been written at all, not
    // merely come out close.
    EXPECT_EQ(std::memcmp(pGround->GetInvertedWorldMatrix(), &mKept, sizeof mKept), 0);
    ExpectNear(pGround->m_oBBox.m_vMin, {19, -1, -1}, "box kept while inactive");
}

TEST_F(CCollisionMeshTest, AMoverMarksAMovingMeshOncePerUpdateAndItFollowsAtOnce)
{
    ASSERT_TRUE(m_Engine.m_bStart);
    kwn::SMeshData d = Data();
    d.m_u16Flags = 0x01;                  // active
    d.m_Moving = Turn(0, {0, 0, 0});      // the wall's offset: none
    // A generic lambda, because the ground and the wall each declare their own MarkMoved and share
    // no base that has it.
    auto run = [this](auto* a_pMesh) {
        a_pMesh->Update(0);
        m_Node.WorldMatrix() = Turn(0, {10, 0, 0});
        a_pMesh->MarkMoved();
        // 0x01 | 0x20 = 0x21: the mesh stays active and bit 5 records the mark.
        EXPECT_EQ(a_pMesh->m_ui16Flags, 0x21);
        ExpectNear(a_pMesh->m_oBBox.m_vMin, {9, -1, -1}, "moved at once");
        ExpectNear(Apply(*a_pMesh->GetInvertedWorldMatrix(), {10, 0, 0}), {0, 0, 0}, "the inverse at once");
        // Marked already this frame: a second mover changes nothing.
        m_Node.WorldMatrix() = Turn(0, {20, 0, 0});
        a_pMesh->MarkMoved();
        ExpectNear(a_pMesh->m_oBBox.m_vMin, {9, -1, -1}, "once a frame");
        // The next update clears the mark (and recomputes); the mover may mark it again.
        a_pMesh->Update(1);
        EXPECT_EQ(a_pMesh->m_ui16Flags, 0x01) << "the update clears the mark";
        m_Node.WorldMatrix() = Turn(0, {30, 0, 0});
        a_pMesh->MarkMoved();
        ExpectNear(a_pMesh->m_oBBox.m_vMin, {29, -1, -1}, "marked again after the update");
        // Inactive: marked, but the box and inverse stay.
        a_pMesh->Update(0);
        // Both bits are cleared after the update, so the mark below is a first one and just the
        // missing active bit holds the recomputation back.
        a_pMesh->m_ui16Flags = 0x00;
        m_Node.WorldMatrix() = Turn(0, {50, 0, 0});
        a_pMesh->MarkMoved();
        EXPECT_EQ(a_pMesh->m_ui16Flags, 0x20);
        ExpectNear(a_pMesh->m_oBBox.m_vMin, {29, -1, -1}, "kept while inactive");
    };
    {
        SCOPED_TRACE("moving ground");
        // The mesh is a temporary that lives until the call ends, so the lambda may use the plain
        // pointer but not keep it.
        run(LoadedMoving<CDynamicGround>(d, kwn::DynamicGroundData).get());
    }
    {
        SCOPED_TRACE("moving wall");
        // The ground's run left the node at x = 50; the wall starts from the origin.
        m_Node.WorldMatrix() = Turn(0, {0, 0, 0});
        run(LoadedMoving<CDynamicWall>(d, kwn::DynamicWallData).get());
    }
}

// The order shows at the origin: offset first gives (1, 0, 0), which the node turns by 30 degrees
// and lifts by 5, so x is about 0.87. The node first would give (1, 5, 0).
TEST_F(CCollisionMeshTest, AMovingWallsWorldMatrixIsItsOffsetThenTheNode)
{
    ASSERT_TRUE(m_Engine.m_bStart);
    kwn::SMeshData d = Data();
    d.m_Moving = Turn(90, {1, 0, 0});  // the offset
    auto pWall = LoadedMoving<CDynamicWall>(d, kwn::DynamicWallData);
    CMatrix34 const mNode = Turn(30, {0, 5, 0});
    m_Node.WorldMatrix() = mNode;
    pWall->Update(0);
    for (CVector3 const& v : {CVector3{0, 0, 0}, CVector3{1, 2, 3}, CVector3{-4, 0.5f, 2}})
    {
        CVector3 const vWant = Apply(mNode, Apply(d.m_Moving, v));
        ExpectNear(Apply(*pWall->GetWorldMatrix(), v), vWant, "offset applied first");
        ExpectNear(Apply(*pWall->GetInvertedWorldMatrix(), vWant), v, "the inverse of that");
    }
    CBBox const local{{1, 1, 1}, {-1, -1, -1}};  // the record's local box
    CBBox want;
    // The expected box comes from the same routine, so this checks which box and matrix the wall
    // feeds it, not the box arithmetic.
    want.ComputeAABBox(local, *pWall->GetWorldMatrix());
    ExpectNear(pWall->m_oBBox.m_vMin, want.m_vMin, "world box");
    // Parity 0 was used above already, so the move to x = 100 must not reach the box.
    m_Node.WorldMatrix() = Turn(0, {100, 0, 0});
    pWall->Update(0);
    ExpectNear(pWall->m_oBBox.m_vMin, want.m_vMin, "once per parity");
    // A static wall keeps the matrices it loaded.
    auto pStatic = LoadedMoving<CWall>(d, kwn::WallData);
    pStatic->Update(1);
    ExpectNear(Apply(*pStatic->GetWorldMatrix(), {1, 2, 3}), Apply(d.m_World, {1, 2, 3}), "the loaded world matrix");
}

TEST_F(CCollisionMeshTest, QueriesLeftToLaterFindNothingAndChangeNothing)
{
    ASSERT_TRUE(m_Engine.m_bStart);
    // The second vector is the whole extent of the segment: from y = 5 it ends at y = -5, passing
    // the square's height of 1.
    CLine const line{{1, 5, 1}, {0, -10, 0}};  // straight down through the square
    for (SKind const& kind : Kinds())
    {
        SCOPED_TRACE(kind.m_szName);
        std::unique_ptr<ICollisionMesh> pMesh = kind.m_fMake();
        CKTestMemFile in(Written(kind.m_fWriter(Data())));
        ASSERT_EQ(pMesh->Load(&in, eSerializationLevel), 1);
        if (auto* pGround = dynamic_cast<CGround*>(pMesh.get()))
        {
            // The edge collection is real now: both forms append after the count.
            SExtrapolated_Edge2D_Full_Infos aEdges[8] = {};
            // Slot 0 stands for an edge found earlier. With the count at 1, new edges must go in
            // from slot 1 on.
            aEdges[0].m_fOriginX = 42;
            uint8_t u8Count = 1;
            // The max corner comes first. The box encloses the five vertices, so no edge is left
            // out for lying outside it.
            CBBox box{{5, 5, 5}, {-5, -5, -5}};
            pGround->FindAllPotentialEdgesForIntersection(aEdges, u8Count, line, box, true);
            pGround->FindAllPotentialEdgesForIntersection(aEdges, u8Count, line, box, 0.5f, false);
            // 1 + 3 + 3 = 7, which fits the eight slots of the array.
            EXPECT_EQ(u8Count, 7) << "two plain edges and one wall, in each form";
            EXPECT_EQ(aEdges[0].m_fOriginX, 42.0f) << "the records before the count stay";
        }
    }
}

// Records whose block, counts or indices do not match: the load fails and
// keeps nothing.
TEST_F(CCollisionMeshTest, BlocksThatDoNotHoldTheirLayoutFailWithNothingKept)
{
    ASSERT_TRUE(m_Engine.m_bStart);
    struct Case
    {
        char const* m_szWhat;
        // Damages one thing in otherwise good data, so a failed load can be put down to that
        // change.
        std::function<void(kwn::SMeshData&)> m_fBreak;
        bool m_bGroundOnly;
    };
    // The sizes a correct record would state, with and without the edge arrays. The cases shift
    // them by a few bytes, as the stated size must match the counts exactly.
    uint32_t const u32Ground = kwn::MeshBlockSize(Data(), true), u32Mesh = kwn::MeshBlockSize(Data(), false);
    // Cases marked false run for the grounds too. The mesh size plus 4 is then too small, as the
    // two plain edges alone need 8 bytes more than a mesh. Index 5 is one past the last vertex, 4.
    Case const cases[] = {
        {"block one edge short", [=](kwn::SMeshData& d) { d.m_u32BlockSize = u32Ground - 4; }, true},
        {"block 4 bytes over", [=](kwn::SMeshData& d) { d.m_u32BlockSize = u32Ground + 4; }, true},
        {"mesh block 4 bytes over", [=](kwn::SMeshData& d) { d.m_u32BlockSize = u32Mesh + 4; }, false},
        {"block without the padding", [=](kwn::SMeshData& d) { d.m_u32BlockSize = u32Mesh - 2; }, false},
        {"block beyond the file", [](kwn::SMeshData& d) { d.m_u32BlockSize = 0x7FFFFFFF; }, false},
        {"face index = vertex count", [](kwn::SMeshData& d) { d.m_Faces[1][2] = 5; }, false},
        {"face index 0xFFFF", [](kwn::SMeshData& d) { d.m_Faces[0][0] = 0xFFFF; }, false},
        {"plain edge index = vertex count", [](kwn::SMeshData& d) { d.m_Edges[1][1] = 5; }, true},
        {"edge with heights index = vertex count", [](kwn::SMeshData& d) { d.m_EdgesWithHeights[0].m_ui16Start = 5; }, true},
    };
    for (SKind const& kind : Kinds())
    {
        // Edges exist in the records of these two kinds alone, so cases that damage edges or the
        // size with edges would mean nothing for the others.
        bool const bGround = kind.m_uIdent == 1164 || kind.m_uIdent == 1228;
        for (Case const& c : cases)
        {
            if (c.m_bGroundOnly && !bGround)
            {
                continue;
            }
            SCOPED_TRACE(std::string(kind.m_szName) + ": " + c.m_szWhat);
            kwn::SMeshData d = Data();
            c.m_fBreak(d);
            std::unique_ptr<ICollisionMesh> pMesh = kind.m_fMake();
            CKTestMemFile in(Written(kind.m_fWriter(d)));
            EXPECT_EQ(pMesh->Load(&in, eSerializationLevel), 0);
            EXPECT_EQ(pMesh->m_pVertices, nullptr);
            EXPECT_EQ(pMesh->m_pFaces, nullptr);
            EXPECT_EQ(pMesh->m_ui16NbVertices, 0);
            EXPECT_EQ(pMesh->m_ui16NbFaces, 0);
            // The matrices are part of what must go: a mesh that failed to load may not keep one
            // without its vertices.
            EXPECT_EQ(pMesh->GetInvertedWorldMatrix(), nullptr);
            if (auto* pGround = dynamic_cast<CGround*>(pMesh.get()))
            {
                EXPECT_EQ(pGround->m_pEdges, nullptr);
                EXPECT_EQ(pGround->m_ui16NbEdgesWithHeights, 0);
            }
        }
    }
    // Every prefix of a valid record fails the same way.
    for (SKind const& kind : Kinds())
    {
        kwn::Bytes const bytes = Written(kind.m_fWriter(Data()));
        // Steps of 3 from the empty file move the cut through each offset within a 4-byte field.
        // The full length is left out, since that record would load.
        for (size_t n = 0; n < bytes.size(); n += 3)
        {
            std::unique_ptr<ICollisionMesh> pMesh = kind.m_fMake();
            // Iterator offsets are signed, hence the cast of n.
            CKTestMemFile in(kwn::Bytes(bytes.begin(), bytes.begin() + long(n)));
            EXPECT_EQ(pMesh->Load(&in, eSerializationLevel), 0) << kind.m_szName << " prefix " << n;
            EXPECT_EQ(pMesh->m_pVertices, nullptr);
        }
    }
}
}  // namespace

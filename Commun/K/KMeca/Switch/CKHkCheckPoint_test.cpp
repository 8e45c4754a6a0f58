// The checkpoint: its record, the offer to a near leader facing it, and the
// save at its spawn point when a hero uses it.
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
// A checkpoint at the origin, offered within 2.
struct SCheckPoint
{
    // Writes a checkpoint record to memory, loads it into a checkpoint in a small challenge world,
    // and checks which records are accepted, who gets the offer and what a use leaves on the
    // manager. A test may change the record data or the leader first; Load then reads the record
    // back and, on success, starts the checkpoint and makes its sector valid. Offered runs one
    // frame and asks the manager which object it was offered.
    SCheckPoint()
    {
        m_D.m_pLeaf = &m_Node;
        m_D.m_pMesh = &m_Mesh;
        m_D.m_pSpawnPoint = &m_Spawn;
    }
    // The body runs before any member is destroyed, so the world, node and mesh that the
    // checkpoint refers to still exist during Destroy.
    ~SCheckPoint() { m_CheckPoint.Destroy(); }
    int Load(ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile out;
        kswitch::WriteCheckPoint(&out, m_D, a_eType);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_CheckPoint.Load(&in, a_eType);
        // A refused record leaves the checkpoint unstarted and its sector untouched, so the
        // refusal cases see the result of Load alone.
        if (iLoaded == 1)
        {
            m_CheckPoint.Start();
            m_CheckPoint.SectorNowValid();
        }
        return iLoaded;
    }
    // One frame; whether the checkpoint was offered in it.
    bool Offered()
    {
        // The reset comes before the update, so that the offer read afterwards is the one made in
        // this frame.
        m_C.m_Manager.InternResetHeroControlInfos();
        m_C.m_S.m_Clock.Step(0.1f);
        m_CheckPoint.Update(&m_C.m_S.m_Clock);
        uint32_t u32Priority = 0;
        // Object and priority must both match; the priority starts at 0, so one that was never
        // written counts as no offer.
        return m_C.m_Manager.GetUsableObjectOffer(u32Priority) == &m_CheckPoint && u32Priority == 1;
    }

    kchallenge::SChallengeWorld m_C;
    CNode m_Node;
    CCollisionMesh m_Mesh;
    CKGameSpawnPoint m_Spawn;
    kswitch::SCheckPointData m_D;
    CKHkCheckPoint m_CheckPoint;
};

TEST(CKHkCheckPointTest, LoadsForEveryTypeAndRefusesWhatCannotBeRead)
{
    for (ESerializationType eType : {eSerializationLevel, eSerializationGame})
    {
        SCheckPoint w;
        ASSERT_EQ(w.Load(eType), 1);
        EXPECT_EQ(w.m_CheckPoint.m_pSpawnPoint, &w.m_Spawn);
        EXPECT_EQ(w.m_CheckPoint.m_uContextAction, 9u);
    }
    SCheckPoint whole;
    ASSERT_EQ(whole.Load(), 1);
    EXPECT_NE(whole.m_Mesh.m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0) << "mesh on while valid";
    whole.m_CheckPoint.SectorNowInvalid();
    EXPECT_EQ(whole.m_Mesh.m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0);
    CKTestMemFile out;
    kswitch::WriteCheckPoint(&out, whole.m_D);
    // Tries each shorter length, from 0 bytes to one less than the whole, so every read in Load
    // gets its turn at running out of data.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKHkCheckPoint checkPoint;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(checkPoint.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
    }
    struct SCase
    {
        char const* m_szName;
        void (*m_pfSpoil)(SCheckPoint&);
    };
    // Each case spoils one field of a record that otherwise loads, so the refusal can only come
    // from that field.
    SCase const aCases[] = {
        {"spawn point of another kind", [](SCheckPoint& s) { s.m_D.m_pSpawnPoint = &s.m_Mesh; }},
        {"mesh of another kind", [](SCheckPoint& s) { s.m_D.m_pMesh = &s.m_Spawn; }},
        {"distance NaN", [](SCheckPoint& s) { s.m_D.m_fUseDistance = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (SCase const& c : aCases)
    {
        SCheckPoint s;
        c.m_pfSpoil(s);
        EXPECT_EQ(s.Load(), 0) << c.m_szName;
    }
}

TEST(CKHkCheckPointTest, OfferedToANearLeaderFacingItOnly)
{
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vPosition;
        CVector3 m_vDirection;
        bool m_bOffered;
    };
    // The leader stands on the +z side, so direction -z looks at the checkpoint. With a use
    // distance of 2, 1.5 and exactly 2.0 are in and 2.5 is out; on the node itself there is no
    // direction left to face.
    SCase const aCases[] = {
        {"near, facing", {0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, -1.0f}, true},
        {"at the distance, facing", {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, true},
        {"near, turned away", {0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, 1.0f}, false},
        {"near, side on", {0.0f, 0.0f, 1.5f}, {1.0f, 0.0f, 0.0f}, false},
        {"too far", {0.0f, 0.0f, 2.5f}, {0.0f, 0.0f, -1.0f}, false},
        {"on the node", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, false},
    };
    for (SCase const& c : aCases)
    {
        SCheckPoint w;
        ASSERT_EQ(w.Load(), 1);
        w.m_C.m_Leader.m_vPosition = c.m_vPosition;
        w.m_C.m_Leader.m_vDirection = c.m_vDirection;
        EXPECT_EQ(w.Offered(), c.m_bOffered) << c.m_szName;
    }
    // Deactivated, it is still offered.
    SCheckPoint w;
    ASSERT_EQ(w.Load(), 1);
    w.m_C.m_Leader.m_vPosition = CVector3(0.0f, 0.0f, 1.0f);
    w.m_C.m_Leader.m_vDirection = CVector3(0.0f, 0.0f, -1.0f);
    uint8_t u8Off = 0;
    w.m_CheckPoint.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    EXPECT_TRUE(w.Offered());
}

TEST(CKHkCheckPointTest, AHeroUsingItSavesAtItsSpawnPoint)
{
    SCheckPoint w;
    ASSERT_EQ(w.Load(), 1);
    // Two words, so that writing too much would show: the first must become the stored action 9,
    // the second must stay 77.
    uint32_t au32Query[2] = {0xFFFFFFFF, 77};
    EXPECT_EQ(w.m_CheckPoint.MessageProc(CKHkCheckPoint::c_usContextAction, au32Query), 0u);
    EXPECT_EQ(au32Query[0], 9u);
    EXPECT_EQ(au32Query[1], 77u) << "the value untouched";

    // Data that is no hero asks for nothing.
    EXPECT_EQ(w.m_CheckPoint.MessageProc(CKHkCheckPoint::c_usUse, &w.m_Mesh), 1u);
    // The 1 is the base's own result passed through: refused data looks to the sender like a
    // message nobody handled.
    EXPECT_EQ(w.m_CheckPoint.MessageProc(CKHkCheckPoint::c_usUse, nullptr), 1u);
    EXPECT_EQ(w.m_C.m_Manager.m_u32RequestFlags & IKGameManager::c_u32RequestSaveGame, 0u);
    EXPECT_EQ(w.m_C.m_Manager.m_pSpawnPointToSave, nullptr);

    // The leader passes the class test, so the same message now returns 0 and leaves both the
    // request bit and the spawn point on the manager.
    EXPECT_EQ(w.m_CheckPoint.MessageProc(CKHkCheckPoint::c_usUse, &w.m_C.m_Leader), 0u);
    EXPECT_NE(w.m_C.m_Manager.m_u32RequestFlags & IKGameManager::c_u32RequestSaveGame, 0u);
    EXPECT_EQ(w.m_C.m_Manager.m_pSpawnPointToSave, &w.m_Spawn);
}
}  // namespace

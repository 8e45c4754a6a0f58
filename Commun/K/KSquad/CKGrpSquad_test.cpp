// Squads: registration, level data and its faults, messages, accessors,
// placement on the choreography's positions, the anchor, and spawning from
// the pools with its counters and triggers.
#include "Commun/K/KSquad/CKGrpSquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Commun/K/KSquad/KTestSquad.h"
#include "K/KCore/CKCoreFactory.h"

using namespace ksquadtest;

namespace
{
void SquadExpectKinds(IKBaseClass const& a_Object, std::vector<unsigned> const& a_Kinds)
{
    for (unsigned uIdent = 0; uIdent < 16384; ++uIdent)
    {
        bool const bListed = std::find(a_Kinds.begin(), a_Kinds.end(), uIdent) != a_Kinds.end();
        EXPECT_EQ(a_Object.IsKindOfClass(uIdent), bListed) << uIdent;
    }
}

// One state (anchor at the origin facing +z), one entry of the pool.
SSquadData SquadOneEntry(int16_t a_i16Total, uint8_t a_u8Threshold)
{
    SSquadData d;
    d.m_States.resize(1);
    d.m_Entries.push_back({nullptr, 0, a_i16Total, a_u8Threshold});
    return d;
}

// n positions of entry 0 along x, orders as given.
std::vector<SPos> SquadRow(std::vector<uint8_t> const& a_Orders, uint8_t a_u8Entry = 0)
{
    std::vector<SPos> v;
    for (size_t i = 0; i < a_Orders.size(); ++i)
    {
        v.push_back({{float(i), 0, 2}, {0, 0, 1}, a_u8Entry, a_Orders[i]});
    }
    return v;
}
}  // namespace

TEST(CKGrpSquadTest, RegistrationTable)
{
    CKTestWorld w;
    struct SRow
    {
        IKBaseClass* m_pObject;
        unsigned m_uIdent;
        std::vector<unsigned> m_Kinds;
        int64_t m_i64Priority;  // -1: not a group
    };
    CKGrpSquad squad;
    CKGrpPoolSquad pool;
    CKGrpFightZone zone;
    CKFightZoneSectorGrpRoot root;
    CKChoreography choreo;
    CKChoreoKey key;
    SRow const aRows[] = {
        {&squad, 1540, {1540, 4, 382, 766, 1022, 12}, 0x80000013},
        {&pool, 2820, {2820, 4, 382, 766, 1022, 12}, -2},
        {&zone, 6084, {6084, 4, 382, 766, 1022, 12}, 0x80000013},
        {&root, 6404, {6404, 4, 382, 766, 1022, 12}, 0x80000013},
        {&choreo, 1740, {1740, 12}, -1},
        {&key, 972, {972, 12}, -1},
    };
    for (SRow const& r : aRows)
    {
        SCOPED_TRACE(r.m_uIdent);
        EXPECT_EQ(KMakeIdent(r.m_pObject->GetClassType(), r.m_pObject->GetClassID()), r.m_uIdent);
        SquadExpectKinds(*r.m_pObject, r.m_Kinds);
        if (auto* pGroup = dynamic_cast<IKBaseGroup*>(r.m_pObject))
        {
            EXPECT_EQ(pGroup->GetParentClassID(), 1);
            EXPECT_EQ(pGroup->GetGroupType(), 0);
            if (r.m_i64Priority >= 0)
            {
                EXPECT_EQ(uint32_t(pGroup->m_i32Priority), uint32_t(r.m_i64Priority));
            }
        }
        IKBaseClass* pMade = InternKCreateClassTI(r.m_pObject->GetClassType(), r.m_pObject->GetClassID());
        ASSERT_NE(pMade, nullptr) << "the factory makes it";
        EXPECT_TRUE(pMade->IsKindOfClass(r.m_uIdent));
        KDeleteClass(pMade);
    }
    EXPECT_EQ(key.m_Positions.m_u32Capacity, 10u) << "a key is made with room for 10 positions";
}

// A good file: arrays of count 0 get capacity 5, the anchor is state 0's,
// post-load puts the squad to sleep with start state 0 and capacity 5 for
// the selection and the queue.
TEST(CKGrpSquadTest, LoadsAndPostLoads)
{
    SSquadRig rig;
    SSquadData d = SquadOneEntry(5, 1);
    d.m_States.resize(2);
    d.m_States[1].m_Anchor.pos = {3, 0, 4};
    d.m_States[0].m_Anchor.pos = {1, 2, 3};
    d.m_Respawns.push_back({{1, 0, 1}, {0, 0, 1}, 0x0B, 0});
    d.m_Anchors = {{5, 0, 5}};
    ASSERT_EQ(rig.Load(d), 1);
    CKGrpSquad& s = rig.m_Squad;
    EXPECT_EQ(s.m_States.m_u32Count, 2u);
    EXPECT_EQ(s.m_u8EntryCount, 1u);
    EXPECT_EQ(s.m_aEntries[0].m_i16Total, 5);
    EXPECT_EQ(s.m_aEntries[0].m_u8Threshold, 1u);
    EXPECT_EQ(s.m_RespawnPositions[0].m_u8Mode, 0x0Bu);
    EXPECT_EQ(s.m_ConstrainedRespawns.m_u32Capacity, 5u);
    EXPECT_EQ(s.m_ConstrainedRespawns.m_u32Count, 0u);
    EXPECT_EQ(s.m_Anchors.m_u32Count, 1u);
    ASSERT_NE(s.m_pAnchor, nullptr);
    EXPECT_EQ(CVector3(s.m_pAnchor->pos), CVector3(1, 2, 3));
    EXPECT_EQ(s.m_u32Reserved, 0xA0u);
    EXPECT_EQ(s.m_au32Reserved[2], 0xA3u);
    EXPECT_TRUE(s.IsAsleep());
    EXPECT_EQ(s.m_u8StartState, 0u);
    EXPECT_EQ(s.m_RespawnSelection.m_u32Capacity, 5u);
    EXPECT_EQ(s.m_ConstrainedQueue.m_u32Capacity, 5u);
}

// One value per field of a state, an entry and each respawn record, so that
// no two fields can trade places in the file unseen.
TEST(CKGrpSquadTest, LoadsEachFieldFromItsPlace)
{
    SSquadRig rig;
    SSquadData d = SquadOneEntry(5, 1);
    SStateData& st = d.m_States[0];
    st.m_Anchor.pos = {1, 2, 3};
    st.m_u8Follow = 1;
    st.m_u8Face = 2;
    st.m_u8Auto = 3;
    st.m_u32Orientation = 4;
    st.m_vTarget = {6, 7, 8};
    st.m_pTargetHook = &rig.m_W.m_Leader;
    st.m_u8MemberMode = 5;
    d.m_Entries[0].m_u8Component = 2;
    d.m_Respawns.push_back({{1, 2, 3}, {4, 5, 6}, 0x0B, 0});
    d.m_Constrained.push_back({{7, 8, 9}, {10, 11, 12}, 1, 2, 3, 4});
    d.m_Anchors = {{13, 14, 15}};
    ASSERT_EQ(rig.Load(d), 1);
    CKGrpSquad const& s = rig.m_Squad;
    ASSERT_EQ(s.m_States.m_u32Count, 1u);
    CKGrpSquad::SState const& state = s.m_States[0];
    ASSERT_NE(state.m_pAnchor, nullptr);
    EXPECT_EQ(CVector3(state.m_pAnchor->pos), CVector3(1, 2, 3));
    EXPECT_EQ(state.m_u8FollowLeader, 1u);
    EXPECT_EQ(state.m_u8FaceLeader, 2u);
    EXPECT_EQ(state.m_u8AutoSpawn, 3u);
    EXPECT_EQ(state.m_u32Orientation, 4u);
    EXPECT_EQ(state.m_vTargetPoint, CVector3(6, 7, 8));
    EXPECT_EQ(state.m_pTargetHook, &rig.m_W.m_Leader);
    EXPECT_EQ(state.m_u8MemberMode, 5u);
    EXPECT_EQ(state.m_pChoreography, &rig.m_Choreo);
    EXPECT_EQ(s.m_aEntries[0].m_pPool, &rig.m_Pool.m_Pool);
    EXPECT_EQ(s.m_aEntries[0].m_u8Component, 2u);
    EXPECT_EQ(s.m_aEntries[0].m_i16Total, 5);
    EXPECT_EQ(s.m_aEntries[0].m_u8Threshold, 1u);
    ASSERT_EQ(s.m_RespawnPositions.m_u32Count, 1u);
    EXPECT_EQ(s.m_RespawnPositions[0].m_vPosition, CVector3(1, 2, 3));
    EXPECT_EQ(s.m_RespawnPositions[0].m_vDirection, CVector3(4, 5, 6));
    EXPECT_EQ(s.m_RespawnPositions[0].m_u8Mode, 0x0Bu);
    ASSERT_EQ(s.m_ConstrainedRespawns.m_u32Count, 1u);
    CKGrpSquad::SConstrainedRespawn const& c = s.m_ConstrainedRespawns[0];
    EXPECT_EQ(c.m_vPosition, CVector3(7, 8, 9));
    EXPECT_EQ(c.m_vDirection, CVector3(10, 11, 12));
    EXPECT_EQ(c.m_u8Flag, 1u);
    EXPECT_EQ(c.m_u8Entry, 2u);
    EXPECT_EQ(c.m_u8Count, 3u);
    EXPECT_EQ(c.m_u8OwnPosition, 4u);
    ASSERT_EQ(s.m_Anchors.m_u32Count, 1u);
    EXPECT_EQ(s.m_Anchors[0], CVector3(13, 14, 15));
    EXPECT_EQ(s.m_u32Reserved, 0xA0u);
    EXPECT_EQ(s.m_au32Reserved[0], 0xA1u);
    EXPECT_EQ(s.m_au32Reserved[1], 0xA2u);
    EXPECT_EQ(s.m_au32Reserved[2], 0xA3u);
}

// Faults of the level data: each answers 0 (Load or PostLoad), no crash.
TEST(CKGrpSquadTest, BadLevelDataFailsTheLoad)
{
    struct SCase
    {
        char const* m_szWhat;
        int m_iKind;
    };
    SCase const aCases[] = {
        {"no state", 0},       {"six entries", 1},         {"a choreography of no key", 2},
        {"no choreography", 3}, {"a pool of another class", 4}, {"a choreography of another class", 5},
        {"state count 0xFFFFFFFF", 6},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SSquadRig rig;
        SSquadData d = SquadOneEntry(-1, 0);
        CKChoreography empty;
        CKChoreoKey notAPool;
        switch (c.m_iKind)
        {
        case 0: d.m_States.clear(); break;
        case 1: d.m_Entries.resize(6, d.m_Entries[0]); break;
        case 2: d.m_States[0].m_pChoreography = &empty; break;
        case 3:
        {
            // Written by hand: the rig fills in a null choreography.
            std::vector<unsigned char> bytes = SquadFile(d);
            EXPECT_EQ(LoadFrom(rig.m_Squad, bytes), 0);
            continue;
        }
        case 4: d.m_Entries[0].m_pPool = &notAPool; break;
        case 5: d.m_States[0].m_pChoreography = &notAPool; break;
        case 6: d.m_u32StateCount = 0xFFFFFFFF - 1; break;
        }
        EXPECT_EQ(rig.Load(d), 0);
        if (c.m_iKind != 2)  // that one is found after the load, by the post-load
        {
            EXPECT_EQ(rig.m_Squad.m_pAnchor, nullptr) << "nothing kept";
        }
    }
    // Every truncation of a good file answers 0.
    SSquadRig rig;
    SSquadData d = SquadOneEntry(3, 1);
    d.m_States[0].m_pChoreography = &rig.m_Choreo;
    d.m_Entries[0].m_pPool = &rig.m_Pool.m_Pool;
    d.m_Respawns.push_back({{1, 0, 1}, {0, 0, 1}, 1, 0});
    d.m_Constrained.push_back({{1, 0, 1}, {0, 0, 1}, 1, 0, 2, 1});
    d.m_Anchors = {{1, 2, 3}};
    std::vector<unsigned char> const bytes = SquadFile(d);
    ASSERT_EQ(LoadFrom(rig.m_Squad, bytes), 1);
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        CKGrpSquad squad;
        EXPECT_EQ(LoadFrom(squad, std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(n))), 0) << n;
    }
}

// Messages of the squad as a table: answer, then what changed.
TEST(CKGrpSquadTest, MessagesTable)
{
    struct SCase
    {
        char const* m_szWhat;
        unsigned short m_u16Id;
        bool m_bAwake;
        bool m_bLocked;
        uint32_t m_u32Data;
        unsigned m_uAnswer;
        bool m_bAwakeAfter;
        unsigned m_uMembersAfter;
    };
    SCase const aCases[] = {
        {"0x0D00 state 1", 0x0D00, true, false, 1, 0, true, 4},
        {"0x0D00 state 9 ignored", 0x0D00, true, false, 9, 0, true, 4},
        {"0x0D01 awake", 0x0D01, true, false, 0, 0, true, 4},
        {"0x0D02 entry 7 ignored", 0x0D02, true, false, 7, 0, true, 4},
        {"0x0D03 asleep ignored", 0x0D03, false, false, 0, 0, false, 0},
        {"0x0D04 locked", 0x0D04, true, true, 0, 1, true, 4},
        {"0x0D04 unlocked", 0x0D04, true, false, 0, 0, false, 0},
        {"0x0D05 asleep wakes, spawns nothing", 0x0D05, false, false, 0, 0, true, 0},
        {"0x0D05 awake recounts", 0x0D05, true, false, 0, 0, true, 4},
        {"0x0D06 unknown", 0x0D06, true, false, 0, 1, true, 4},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SSquadRig rig;
        SSquadData d = SquadOneEntry(-1, 0);
        d.m_States.resize(2);
        FillKey(rig.m_Key, SquadRow({1, 1, 1, 1}), 10.0f, 0);
        ASSERT_EQ(rig.Load(d), 1);
        if (c.m_bAwake)
        {
            rig.Wake();
            rig.m_Squad.Spawn();
            ASSERT_EQ(rig.Members(), 4u);
        }
        if (c.m_bLocked)
        {
            rig.m_W.m_World.m_Core.KLockLife(&rig.m_Squad, true);
        }
        uint32_t u32Data = c.m_u32Data;
        EXPECT_EQ(rig.m_Squad.MessageProc(c.m_u16Id, &u32Data), c.m_uAnswer);
        EXPECT_EQ(!rig.m_Squad.IsAsleep(), c.m_bAwakeAfter);
        EXPECT_EQ(rig.Members(), c.m_uMembersAfter);
        if (c.m_u16Id == 0x0D00)
        {
            EXPECT_EQ(rig.m_Squad.m_u8CurrentState, c.m_u32Data < 2 ? c.m_u32Data : 0u);
        }
        if (c.m_u16Id == 0x0D01)
        {
            EXPECT_EQ(rig.m_Squad.m_ConstrainedQueue.m_u32Count, 1u);
        }
        if (c.m_u16Id == 0x0D05 && c.m_bAwake)
        {
            EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u8Alive, 4u);
            EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u16Spawned, 4u);
        }
    }
    // The game state: kind 19 sets the start state, other kinds are not handled.
    SSquadRig rig;
    ASSERT_EQ(rig.Load(SquadOneEntry(-1, 0)), 1);
    SApplyGameState state{19, 3};
    EXPECT_EQ(rig.m_Squad.MessageProc(0x0200, &state), 0u);
    EXPECT_EQ(rig.m_Squad.m_u8StartState, 3u);
    SApplyGameState other{4, 1};
    EXPECT_EQ(rig.m_Squad.MessageProc(0x0200, &other), 1u);
    EXPECT_EQ(rig.m_Squad.SetGameState(&other), 0);
    EXPECT_EQ(rig.m_Squad.m_u8StartState, 3u);
    // An unchecked start state: the next ChangeToState ignores it.
    rig.Wake();
    EXPECT_EQ(rig.m_Squad.m_u8CurrentState, 0u);
    rig.m_Squad.SetDefaultState(true);
    EXPECT_EQ(rig.m_Squad.m_u8StartState, 0u);
}

// Accessors 7 to 21: ids known with their value types, the values, the
// out-of-range zeros and the "0 as soon as one total <= 0".
TEST(CKGrpSquadTest, AccessorsTable)
{
    SSquadRig rig;
    SSquadData d = SquadOneEntry(6, 0);
    d.m_Entries.push_back({nullptr, 0, 3, 0});
    d.m_Constrained.push_back({{0, 0, 0}, {0, 0, 1}, 0, 1, 2, 1});
    d.m_Anchors = {{3, 0, 4}};
    FillKey(rig.m_Key, {{{0, 0, 0}, {0, 0, 1}, 0, 0}, {{1, 0, 0}, {0, 0, 1}, 0, 0}, {{2, 0, 0}, {0, 0, 1}, 1, 0}}, 9, 0);
    ASSERT_EQ(rig.Load(d), 1);
    rig.m_W.PlaceLeader({0, 5, 0});
    rig.Wake();
    rig.m_Squad.Spawn();  // entry 0: 2 alive, entry 1: 1 alive
    rig.m_Squad.m_aEntries[0].m_u8Requests = 1;
    uint32_t u32Index = 0;
    ASSERT_EQ(rig.m_Squad.MessageProc(0x0D01, &u32Index), 0u);  // 2 of entry 1 queued
    struct SCase
    {
        uint32_t m_u32Id;
        unsigned m_uArg;
        uint32_t m_u32Type;
        float m_fValue;
    };
    SCase const aCases[] = {
        {7, 0, 1, 3},  {7, 1, 1, 3},  {7, 5, 1, 0},  {8, 9, 1, 6},    {9, 0, 1, 2},  {9, 7, 1, 0},
        {10, 0, 1, 3}, {11, 0, 1, 2}, {11, 1, 1, 1}, {11, 5, 1, 0},   {12, 0, 0, 1}, {12, 1, 0, 0},
        {14, 0, 2, 0}, {16, 0, 2, 5}, {16, 1, 2, 0}, {17, 0, 1, 6},   {17, 1, 1, 3}, {17, 9, 1, 0},
        {18, 0, 1, 9}, {20, 0, 1, 6}, {20, 4, 1, 0}, {21, 0, 1, 9},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "accessor " << c.m_u32Id << " arg " << c.m_uArg);
        CKAccessorPointerInfoData info(c.m_u32Id);
        ASSERT_EQ(rig.m_Squad.GetInfo(&info, eGetInfoAccessor), 0);
        EXPECT_EQ(info.m_u32Result, c.m_u32Type);
        UKValue const v = info.m_pfAccessor(&rig.m_Squad, c.m_uArg);
        switch (c.m_u32Type)
        {
        case 0: EXPECT_EQ(v.m_au8[0], uint8_t(c.m_fValue)); break;
        case 1: EXPECT_EQ(v.m_i32, int32_t(c.m_fValue)); break;
        default: EXPECT_NEAR(v.m_f, c.m_fValue, 1e-5f); break;
        }
    }
    for (uint32_t u32Id : {0u, 6u, 13u, 15u, 19u, 22u})
    {
        CKAccessorPointerInfoData info(u32Id);
        EXPECT_EQ(rig.m_Squad.GetInfo(&info, eGetInfoAccessor), 1) << u32Id;
    }
    // One entry without a limit: the totals answer 0; no leader: distances 0.
    rig.m_Squad.m_aEntries[1].m_i16Total = -1;
    EXPECT_EQ(rig.m_Squad.GetNbEnemyToKillTotalNbAccessor(0), 0);
    EXPECT_EQ(rig.m_Squad.GetStartTotalNbEnemyToSpawnAccessor(0), 0);
    EXPECT_EQ(rig.m_Squad.GetNbEnemyToKillNbAccessor(1), 0);
    rig.m_W.NoLeader();
    EXPECT_EQ(rig.m_Squad.GetAnchorLeaderDistAccessor(0), 0.0f);
    EXPECT_EQ(rig.m_Squad.GetLeaderSquadDistAccessor(0), 0.0f);
}

// Equal orders go to the highest-numbered position; a member moves only for a
// strictly lower order; after ChangeToState the last member chooses first;
// the squad flags' low bits take the key's mode.
TEST(CKGrpSquadTest, PlacementOrders)
{
    SSquadRig rig;
    FillKey(rig.m_Key, SquadRow({2, 1, 1, 3}), 100.0f, 0x0006);
    ASSERT_EQ(rig.Load(SquadOneEntry(-1, 0)), 1);
    rig.Wake();
    rig.m_Squad.Spawn();
    ASSERT_EQ(rig.Members(), 4u);
    // List order: the last spawned first. Spawning placed each in turn.
    std::vector<IKHkEnemy*> members;
    for (IKHkEnemy* p = rig.m_Squad.FirstMember(); p; p = static_cast<IKHkEnemy*>(p->m_pNext))
    {
        members.push_back(p);
    }
    // The first spawned (last in the list) took 2 (order 1, highest), then 1, then 0, then 3.
    EXPECT_EQ(members[3]->m_i32SquadPlaceIndex, 2);
    EXPECT_EQ(members[2]->m_i32SquadPlaceIndex, 1);
    EXPECT_EQ(members[1]->m_i32SquadPlaceIndex, 0);
    EXPECT_EQ(members[0]->m_i32SquadPlaceIndex, 3);
    EXPECT_EQ(members[0]->m_u32SquadFlags & 3u, 2u) << "the key's mode";
    EXPECT_NEAR(members[3]->m_SquadPlace.m_vTarget.x, 2.0f, 1e-6f);
    // Held positions are kept: no strictly better one is free.
    rig.m_Squad.UpdateMembersPos();
    EXPECT_EQ(members[0]->m_i32SquadPlaceIndex, 3);
    EXPECT_EQ(members[3]->m_i32SquadPlaceIndex, 2);
    // From scratch: the last member of the list chooses first.
    rig.m_Squad.ChangeToState(0);
    for (IKHkEnemy* p : members)
    {
        EXPECT_EQ(p->m_i32SquadPlaceIndex, -1);
    }
    rig.m_Squad.UpdateMembersPos();
    EXPECT_EQ(members[3]->m_i32SquadPlaceIndex, 2);
    EXPECT_EQ(members[0]->m_i32SquadPlaceIndex, 3);
    // A freed better position draws the holder of a worse one.
    rig.m_Squad.DeSpawnOneEnemy(members[3]);
    rig.m_Squad.UpdateMembersPos();
    EXPECT_EQ(members[2]->m_i32SquadPlaceIndex, 1) << "order 1 at 2 is no better than its own: kept";
    EXPECT_EQ(members[1]->m_i32SquadPlaceIndex, 2) << "order 1 beats its order 2";
    EXPECT_EQ(members[0]->m_i32SquadPlaceIndex, 0) << "the order 2 it left beats its order 3";
    // A held index past the key's count is dropped.
    members[1]->m_i32SquadPlaceIndex = 9;
    FillKey(rig.m_Key, SquadRow({5}), 100.0f, 0);
    rig.m_Squad.ClearAllMemberPos();
    members[1]->m_i32SquadPlaceIndex = 9;
    rig.m_Squad.UpdateChoreoPos(members[1]);
    EXPECT_EQ(members[1]->m_i32SquadPlaceIndex, 0);
}

// Face-leader directions, (0, 0, 1) with the leader on the target; no free
// position: the anchor's position and at axis.
TEST(CKGrpSquadTest, FaceLeaderAndNoPosition)
{
    SSquadRig rig;
    FillKey(rig.m_Key, {{{0, 0, 2}, {1, 0, 0}, 0, 0}}, 100.0f, 0);
    SSquadData d = SquadOneEntry(-1, 0);
    d.m_States[0].m_u8Face = 1;
    d.m_States[0].m_Anchor.pos = {10, 0, 0};
    d.m_States[0].m_u8Auto = 0;
    ASSERT_EQ(rig.Load(d), 1);
    rig.Wake();
    struct SCase
    {
        CVector3 m_vLeader;
        CVector3 m_vDirection;
    };
    SCase const aCases[] = {{{10, 0, 6}, {0, 0, 1}}, {{7, 3, 2}, {-1, 0, 0}}, {{10, 9, 2}, {0, 0, 1}}};
    for (SCase const& c : aCases)
    {
        rig.m_W.PlaceLeader(c.m_vLeader);
        IKHkEnemy* p = rig.m_Squad.SpawnOneEnemy(0);
        ASSERT_NE(p, nullptr);
        rig.m_Squad.UpdateChoreoPos(p);
        EXPECT_EQ(p->m_i32SquadPlaceIndex, 0);
        EXPECT_NEAR(p->m_SquadPlace.m_vTarget.x, 10.0f, 1e-6f);
        EXPECT_NEAR(p->m_SquadPlace.m_vTarget.z, 2.0f, 1e-6f);
        EXPECT_NEAR(p->m_SquadPlace.m_vDirection.x, c.m_vDirection.x, 1e-6f);
        EXPECT_NEAR(p->m_SquadPlace.m_vDirection.z, c.m_vDirection.z, 1e-6f);
        // A second member finds no free position: the anchor's place.
        IKHkEnemy* q = rig.m_Squad.SpawnOneEnemy(0);
        ASSERT_NE(q, nullptr);
        rig.m_W.PlaceLeader({10, 0, 0});
        rig.m_Squad.UpdateChoreoPos(q);
        EXPECT_EQ(q->m_i32SquadPlaceIndex, -1);
        EXPECT_NEAR(q->m_SquadPlace.m_vTarget.x, 10.0f, 1e-6f);
        EXPECT_EQ(q->m_SquadPlace.m_vDirection, CVector3(0, 0, 1));
        rig.m_Squad.DeSpawnOneEnemy(p);
        rig.m_Squad.DeSpawnOneEnemy(q);
    }
}

// The anchor by orientation mode and follow-leader flag.
TEST(CKGrpSquadTest, AnchorModes)
{
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Mode;
        uint8_t m_u8Follow;
        bool m_bTargetHook;
        CVector3 m_vPosition;
        CVector3 m_vAt;
    };
    // Anchor at (0, 0, 0) facing +z; leader on the ground at (4, 0, 0);
    // point (0, 0, -5); hook node at (-3, 0, 0); camera at (6, 2, 0).
    SCase const aCases[] = {
        {"mode 0", 0, 0, false, {0, 0, 0}, {0, 0, 1}},
        {"mode 1 faces the leader", 1, 0, false, {0, 0, 0}, {1, 0, 0}},
        {"mode 1 following: never turns", 1, 1, false, {4, 0, 0}, {0, 0, 1}},
        {"mode 0 following", 0, 1, false, {4, 0, 0}, {0, 0, 1}},
        {"mode 2 faces the point", 2, 0, false, {0, 0, 0}, {0, 0, -1}},
        // Turned from where the previous frame left it, then moved.
        {"mode 2 following still faces", 2, 1, false, {4, 0, 0}, {-0.62469505f, 0, -0.78086881f}},
        {"mode 3 without a hook", 3, 0, false, {0, 0, 0}, {0, 0, 1}},
        {"mode 3 with a hook", 3, 0, true, {0, 0, 0}, {-1, 0, 0}},
        {"mode 4 faces the camera", 4, 0, false, {0, 0, 0}, {1, 0, 0}},
        {"mode 9", 9, 0, false, {0, 0, 0}, {0, 0, 1}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SSquadRig rig;
        kenemy::CTestHkEnemy hook;
        CSGLeaf leaf;
        leaf.LocalMatrix().pos = {-3, 0, 0};
        hook.m_apRefs[1] = &leaf;
        FillKey(rig.m_Key, SquadRow({0}), 100.0f, 0);
        SSquadData d = SquadOneEntry(-1, 0);
        d.m_States[0].m_u32Orientation = c.m_u32Mode;
        d.m_States[0].m_u8Follow = c.m_u8Follow;
        d.m_States[0].m_vTarget = {0, 0, -5};
        d.m_States[0].m_pTargetHook = c.m_bTargetHook ? &hook : nullptr;
        ASSERT_EQ(rig.Load(d), 1);
        rig.m_W.m_Camera.m_vCurrentPosition = {6, 2, 0};
        rig.m_W.PlaceLeader({4, 0, 0});
        rig.m_Squad.Move();
        rig.m_W.PlaceLeader({4, 0, 0});
        rig.m_Squad.Move();  // twice: a frame resets the anchor first
        CMatrix34 const& m = *rig.m_Squad.m_pAnchor;
        EXPECT_NEAR(m.pos.x, c.m_vPosition.x, 1e-5f);
        EXPECT_NEAR(m.pos.z, c.m_vPosition.z, 1e-5f);
        EXPECT_NEAR(m.at.x, c.m_vAt.x, 1e-5f);
        EXPECT_NEAR(m.at.z, c.m_vAt.z, 1e-5f);
        hook.m_apRefs[1] = nullptr;
    }
    // A point straight above the anchor leaves it unturned.
    SSquadRig rig;
    FillKey(rig.m_Key, SquadRow({0}), 100.0f, 0);
    SSquadData d = SquadOneEntry(-1, 0);
    d.m_States[0].m_u32Orientation = 2;
    d.m_States[0].m_vTarget = {0, 7, 0};
    ASSERT_EQ(rig.Load(d), 1);
    rig.m_Squad.Move();
    EXPECT_EQ(CVector3(rig.m_Squad.m_pAnchor->at), CVector3(0, 0, 1));
}

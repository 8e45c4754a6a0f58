// The path-following component as scripted walks: the test moves the mover
// to each next point and runs the service's update after the owner's.
#include "K/KServices/KServicePathFinding/PFFollower/CKPathFindingCpnt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

namespace
{
// Statuses become bare upper-case hex, 0x82 giving "82", so that a whole walk can be compared as
// one string. Eight digits and the terminator fit well within the 16 characters.
std::string FollowerHex(uint32_t a_u32)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%X", a_u32);
    return sz;
}

class CFollowerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One unit per cell makes each 4-character row span 4 units, so nodes placed 4 apart
        // touch: node 0 covers x = 0 to 4, node 1 covers 4 to 8 and node 2 covers 8 to 12.
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_pService = std::make_unique<CKSrvPathFinding>();
        ASSERT_EQ(m_pService->InitializeService(), 1);
        // Three 4 x 4 nodes in a row along X, a wall at x = 1 from z = 1
        // up in each, joined by simple open transitions at z = 3 to 4.
        std::vector<std::string> const rows = {"1111", "1711", "1711", "1711"};
        for (int i = 0; i < 3; ++i)
        {
            m_Graph.AddNode(CVector3{4.0f * float(i), 0.0f, 0.0f}, rows);
        }
        for (int i = 0; i < 2; ++i)
        {
            // The border shared by nodes i and i + 1: 4 for the first link, 8 for the second. The
            // two portal boxes reach half a unit to either side of it, 3.5 to 4 and 4 to 4.5 for
            // the first.
            float const fX = 4.0f * float(i + 1);
            m_Graph.Link(size_t(i), size_t(i + 1), CKPFGraphTransition::c_u32FlagOpen,
                         {kpftest::Portal(kpftest::Box({fX - 0.5f, 0.0f, 3.0f}, {fX, 2.0f, 4.0f}),
                                          kpftest::Box({fX, 0.0f, 3.0f}, {fX + 0.5f, 2.0f, 4.0f}), 0)});
        }
        ASSERT_TRUE(m_Graph.Publish());
        // The service only borrows the builder's array, so pointer and count are set as a pair and
        // TearDown has to take them out again before the service is destroyed.
        m_pService->m_Graph.m_ppNodes = m_Graph.m_Graph.m_ppNodes;
        m_pService->m_Graph.m_u32Count = m_Graph.m_Graph.m_u32Count;
        // The threshold is a squared distance: 0.01 means a point counts as reached within 0.1
        // units.
        m_Cpnt.m_fThreshold = 0.01f;
    }
    void TearDown() override
    {
        m_pService->m_Graph.Initialize();  // the builder owns the nodes' array
    }

    // One frame: the owner's update, then the service's.
    uint32_t Frame()
    {
        // The component asks before the service works, so the status returned here predates this
        // frame's search. A finished path therefore shows up one frame later at the earliest.
        uint32_t const u32 = m_Cpnt.Update(m_vMover);
        m_pService->Update(nullptr);
        return u32;
    }
    // Frames until the status is a1 or a failure; the mover walks to each
    // next point. Statuses as hex, runs counted once.
    std::string WalkUntil(uint32_t a_u32Stop, int a_iFrames = 100)
    {
        std::string s;
        // No status used here has all bits set, so the first frame is always recorded.
        uint32_t u32Last = ~0u;
        for (int i = 0; i < a_iFrames; ++i)
        {
            uint32_t const u32 = Frame();
            if (u32 != u32Last)
            {
                s += (s.empty() ? "" : " ") + FollowerHex(u32);
                if (u32 == 0x42)
                {
                    EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeCrossing);
                }
            }
            u32Last = u32;
            // The stop comes before the move below: when the wanted status appears, the mover has
            // not yet walked to that frame's next point. Tests that want the arrival set m_vMover
            // themselves and run one more frame. Bit 0 marks a failure and ends the walk too.
            if (u32 == a_u32Stop || (u32 & 1))
            {
                break;
            }
            // Bit 1 says that m_vNextPoint can be walked to. 0x2, 0x42 and 0x82 have it; 0x204 and
            // 0x104 do not, so the mover waits while the search is pending.
            if (u32 & 2)
            {
                m_vMover = m_Cpnt.m_vNextPoint;
            }
        }
        return s;
    }
    // Keeps the scripted mover and the component's own position in step. A failing ASSERT_TRUE
    // leaves only this helper, not the test that called it.
    void Place(CVector3 const& a_v)
    {
        m_vMover = a_v;
        ASSERT_TRUE(m_Cpnt.ResetCurrentPosition(a_v));
    }

    // Members are destroyed in reverse order: component, service, graph builder, world. Keep the
    // order, so that nothing outlives what it refers to.
    CKTestWorld m_World;
    kpftest::CKTestPFGraph m_Graph;
    std::unique_ptr<CKSrvPathFinding> m_pService;
    CKPathFindingCpnt m_Cpnt;
    CVector3 m_vMover;
};
}  // namespace

TEST_F(CFollowerTest, FreeStraightTargetAnswers82AtOnceWithoutASlot)
{
    Place({0.5f, 0.0f, 0.5f});
    ASSERT_TRUE(m_Cpnt.SetTargetPosition({3.5f, 0.0f, 0.5f}, -1));
    EXPECT_EQ(Frame(), 0x82u);
    EXPECT_EQ(m_Cpnt.m_u8Slot, CKPathFindingCpnt::c_u8NoSlot);
    EXPECT_EQ(m_Cpnt.m_vNextPoint, CVector3(3.5f, 0.0f, 0.5f));
    EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeStraight);
    for (CPFPathSlot const& rSlot : m_pService->m_aSlots)
    {
        EXPECT_TRUE(rSlot.IsFree());
    }
    // Arrival does not change the status, which stays 0x82; only the mode goes from straight to
    // arrived.
    m_vMover = m_Cpnt.m_vNextPoint;
    EXPECT_EQ(Frame(), 0x82u);
    EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeArrived);
}

TEST_F(CFollowerTest, BlockedTargetReservesASlotAndHandsOutCorners)
{
    // The wall column, x = 1 to 2, lies between start and target at z = 3.5. The only way round is
    // the free row z = 0 to 1, so the straight test fails and a path is needed.
    Place({0.5f, 0.0f, 3.5f});
    ASSERT_TRUE(m_Cpnt.SetTargetPosition({3.5f, 0.0f, 3.5f}, -1));
    EXPECT_EQ(Frame(), 0x204u);
    EXPECT_EQ(m_Cpnt.m_u8Slot, 0);
    EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModePath);
    EXPECT_EQ(Frame(), 0x104u);
    EXPECT_EQ(Frame(), 2u);
    // A corner: a cell centre off the wall's column, away from the target.
    CVector3 const vCorner = m_Cpnt.m_vNextPoint;
    EXPECT_FLOAT_EQ(vCorner.y, 0.01f);
    EXPECT_NE(vCorner, CVector3(3.5f, 0.0f, 3.5f));
    m_vMover = vCorner;
    EXPECT_EQ(WalkUntil(0x82), "2 82");
    m_vMover = m_Cpnt.m_vNextPoint;
    EXPECT_EQ(Frame(), 0x82u);
    EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeArrived);
    // Arriving gives the slot back to the service, which the next check confirms from the
    // service's side.
    EXPECT_EQ(m_Cpnt.m_u8Slot, CKPathFindingCpnt::c_u8NoSlot);
    EXPECT_TRUE(m_pService->m_aSlots[0].IsFree());
}

TEST_F(CFollowerTest, TargetMovesSortedByHowFar)
{
    Place({0.5f, 0.0f, 0.5f});
    ASSERT_TRUE(m_Cpnt.SetTargetPosition({2.5f, 0.0f, 0.5f}, -1));
    EXPECT_EQ(m_Cpnt.GetRequestState(), CKPathFindingCpnt::eRequestNew);
    EXPECT_EQ(Frame(), 0x82u);
    struct SCase
    {
        CVector3 m_vTarget;
        uint32_t m_u32State;
        bool m_bGoalMoves;
    };
    // The cases run in order on one component with no frame between them, so each starts from the
    // state the previous one left; reordering changes the results. With the threshold at 0.01, a
    // move from 2.5 to 2.55 is 0.0025 squared and stays under it, while 2.5 to 2.9 is 0.16 and
    // goes over, still inside cell 2.
    SCase const cases[] = {
        {{2.55f, 0.0f, 0.5f}, CKPathFindingCpnt::eRequestSame, false},     // under the threshold, same cell
        {{2.9f, 0.0f, 0.5f}, CKPathFindingCpnt::eRequestInCell, true},     // farther, same cell
        {{3.5f, 0.0f, 0.5f}, CKPathFindingCpnt::eRequestOtherCell, true},  // another cell of the node
        {{3.6f, 0.0f, 0.5f}, CKPathFindingCpnt::eRequestOtherCell, false}, // after a cell change, small moves wait
        {{5.5f, 0.0f, 0.5f}, CKPathFindingCpnt::eRequestNew, true},        // another node
    };
    for (SCase const& c : cases)
    {
        SCOPED_TRACE(c.m_vTarget.x);
        // Taken before the call, so that a goal left alone can be told from one moved to the new
        // target.
        CVector3 const vGoal = m_Cpnt.m_PathGoal.m_vPosition;
        ASSERT_TRUE(m_Cpnt.SetTargetPosition(c.m_vTarget, -1));
        EXPECT_EQ(m_Cpnt.GetRequestState(), c.m_u32State);
        EXPECT_EQ(m_Cpnt.m_PathGoal.m_vPosition, c.m_bGoalMoves ? c.m_vTarget : vGoal);
    }
}

TEST_F(CFollowerTest, CrossingPortalsNodeByNode)
{
    Place({0.5f, 0.0f, 3.5f});
    ASSERT_TRUE(m_Cpnt.SetTargetPosition({11.5f, 0.0f, 3.5f}, -1));
    // 204 and 104 are the pending search, each 2 is walking inside a node, and the two 42s are the
    // borders at x = 4 and x = 8. The final 82 is the straight rest of the way in node 2.
    EXPECT_EQ(WalkUntil(0x82), "204 104 2 42 2 42 2 82");
    m_vMover = m_Cpnt.m_vNextPoint;
    EXPECT_EQ(Frame(), 0x82u);
    EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeArrived);
    EXPECT_EQ(m_vMover, CVector3(11.5f, 0.0f, 3.5f));
    EXPECT_EQ(m_Cpnt.m_CurrentPosition.m_i16NodeIndex, 2);
    EXPECT_TRUE(m_pService->m_aSlots[0].IsFree());
}

TEST_F(CFollowerTest, TransitionClosingOnTheWayReplansOnArrival)
{
    Place({0.5f, 0.0f, 3.5f});
    ASSERT_TRUE(m_Cpnt.SetTargetPosition({6.5f, 0.0f, 3.5f}, -1));
    // Walk until the exit point of node 0 is the next point.
    for (int i = 0; i < 50 && !(m_Cpnt.m_u32Flags & CKPathFindingCpnt::c_u32FlagToExit); ++i)
    {
        if (Frame() & 2)
        {
            m_vMover = m_Cpnt.m_vNextPoint;
        }
    }
    ASSERT_TRUE(m_Cpnt.m_u32Flags & CKPathFindingCpnt::c_u32FlagToExit);
    EXPECT_EQ(m_Cpnt.m_vNextPoint, CVector3(3.5f, 0.0f, 3.5f));
    // Closed while the mover is already on its way to the exit. The component finds out when it
    // arrives there, and must ask again from node 0 instead of crossing.
    m_Graph.m_Transitions[0]->MessageProc(CKPFGraphTransition::c_u16MessageClose, nullptr);
    m_vMover = m_Cpnt.m_vNextPoint;
    EXPECT_EQ(Frame(), 0x204u);  // a new request from the exit point
    EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModePath);
    EXPECT_EQ(m_Cpnt.m_CurrentPosition.m_i16NodeIndex, 0);
}

TEST_F(CFollowerTest, NoPathRetriesOnceWithClosedTransitionsAllowed)
{
    m_Graph.m_Transitions[0]->m_u32Flags = 0;  // closed
    Place({0.5f, 0.0f, 3.5f});
    ASSERT_TRUE(m_Cpnt.SetTargetPosition({6.5f, 0.0f, 3.5f}, -1));
    EXPECT_EQ(Frame(), 0x204u);
    // The search answers 1: a new request with bit 11, failure bit kept while pending.
    EXPECT_EQ(Frame(), 0x205u);
    // The extra bit goes only into the character stored with the slot. The base character must
    // keep its 0xF, or later requests would also pass closed transitions.
    EXPECT_EQ(m_pService->m_aSlots[m_Cpnt.m_u8Slot].m_Character.m_u32Word & 0x800u, 0x800u);
    EXPECT_EQ(m_Cpnt.m_BaseCharacter.m_u32Word, 0xFu);
    // 0x105 is 0x104 with the failure bit still set; the bit goes once the path is ready and the
    // status becomes 2.
    EXPECT_EQ(Frame(), 0x105u);
    EXPECT_EQ(Frame(), 2u);
}

TEST_F(CFollowerTest, AllSlotsBusyAnswers33EachFrameUntilOneFrees)
{
    for (int i = 0; i < CKSrvPathFinding::c_iSlotCount; ++i)
    {
        // Fills the slots in index order, so that slot 7, freed below, is the only one the
        // component can get.
        ASSERT_EQ(m_pService->AskForPath(CPFPoint{}, CPFPoint{}, CPFCharacter{0xE, 0.1f}), i);
    }
    Place({0.5f, 0.0f, 3.5f});
    ASSERT_TRUE(m_Cpnt.SetTargetPosition({3.5f, 0.0f, 3.5f}, -1));
    for (int i = 0; i < 3; ++i)
    {
        // Update is called directly, not through Frame, so the service does not run and the filler
        // requests keep their slots.
        EXPECT_EQ(m_Cpnt.Update(m_vMover), 33u);
        EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeNoPath);
    }
    m_pService->FreeSlot(7);
    // The failure bit of the 33 stays while the new search is pending.
    EXPECT_EQ(Frame(), 0x205u);
    EXPECT_EQ(m_Cpnt.m_u8Slot, 7);
    EXPECT_EQ(Frame(), 0x105u);
    EXPECT_EQ(Frame(), 2u);
}

TEST_F(CFollowerTest, DisplacedArrivedMoverReplansOnlyWithFlagBitZero)
{
    for (uint32_t u32Check : {0u, 1u})
    {
        SCOPED_TRACE(u32Check);
        // Overwrites the whole word, clearing mode and request state from the previous round as
        // well as setting bit 0.
        m_Cpnt.m_u32Flags = u32Check;
        Place({0.5f, 0.0f, 0.5f});
        ASSERT_TRUE(m_Cpnt.SetTargetPosition({3.5f, 0.0f, 0.5f}, -1));
        EXPECT_EQ(Frame(), 0x82u);
        m_vMover = m_Cpnt.m_vNextPoint;
        EXPECT_EQ(Frame(), 0x82u);
        ASSERT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeArrived);
        m_vMover = {0.5f, 0.0f, 0.5f};  // pushed away
        uint32_t const u32 = Frame();
        if (u32Check)
        {
            EXPECT_EQ(u32, 0x204u);
            EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModePath);
        }
        else
        {
            EXPECT_EQ(u32, 0x82u);
            EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeArrived);
            EXPECT_EQ(m_Cpnt.m_u8Slot, CKPathFindingCpnt::c_u8NoSlot);
        }
        // Drops any slot the round still holds; overwriting the flags at the top of the loop would
        // not touch m_u8Slot.
        m_Cpnt.ReleasePFSlot();
    }
}

TEST_F(CFollowerTest, OffTheWalkableAreaAndUnplaceableTargets)
{
    // Placed on the wall: status 9, mode 7.
    EXPECT_FALSE(m_Cpnt.ResetCurrentPosition({1.5f, 0.0f, 2.5f}));
    EXPECT_EQ(m_Cpnt.m_u32Status, 9u);
    EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeOffArea);
    // Idle: no target yet answers 17.
    Place({0.5f, 0.0f, 0.5f});
    EXPECT_EQ(Frame(), 17u);
    // Walking onto the wall: the next point is the nearest free position.
    ASSERT_TRUE(m_Cpnt.SetTargetPosition({3.5f, 0.0f, 0.5f}, -1));
    // Cell (1, 2) is part of the wall. Status 10 has bit 1 set, so the owner walks to the free
    // position as to any next point, and the request becomes new so that planning starts over from
    // there.
    m_vMover = {1.5f, 0.0f, 2.5f};
    EXPECT_EQ(Frame(), 10u);
    EXPECT_EQ(m_Cpnt.GetMode(), CKPathFindingCpnt::eModeOffArea);
    EXPECT_EQ(m_Cpnt.GetRequestState(), CKPathFindingCpnt::eRequestNew);
    EXPECT_FALSE(m_Cpnt.m_vNextPoint.x > 1.0f && m_Cpnt.m_vNextPoint.x < 2.0f && m_Cpnt.m_vNextPoint.z > 1.0f);
    // A target on the wall moves to a free place; a target that cannot be placed fails with 17.
    ASSERT_TRUE(m_Cpnt.SetTargetPosition({1.5f, 0.0f, 2.5f}, -1));
    EXPECT_FALSE(m_Cpnt.m_RequestedTarget.m_vPosition.x > 1.0f && m_Cpnt.m_RequestedTarget.m_vPosition.x < 2.0f);
    for (int z = 0; z < 4; ++z)
    {
        for (int x = 0; x < 4; ++x)
        {
            // Turns every cell of node 0 into wall, leaving no free place to move the target to.
            m_Graph.Node(0).m_Area.m_Grid.SetElement(CPFCellIndex{uint8_t(x), uint8_t(z)}, 7);
        }
    }
    // The hint 0 names the node directly, so the target is tried in the filled node.
    EXPECT_FALSE(m_Cpnt.SetTargetPosition({2.5f, 0.0f, 2.5f}, 0));
    EXPECT_EQ(m_Cpnt.m_u32Status, 17u);
    EXPECT_EQ(m_Cpnt.GetRequestState(), CKPathFindingCpnt::eRequestNone);
}

// The owner may use the component in a world without the service: each call has to fail with its
// own status, and releasing must still leave no slot.
TEST(CFollower, WithoutTheServicePlacementAndTargetsFailAndUpdateAnswers33)
{
    CKTestWorld world;
    ASSERT_EQ(g_pYellowPages->GetServicePathFinding(), nullptr);
    CKPathFindingCpnt cpnt;
    EXPECT_FALSE(cpnt.ResetCurrentPosition({0.5f, 0.0f, 0.5f}));
    EXPECT_EQ(cpnt.m_u32Status, 9u);
    EXPECT_FALSE(cpnt.SetTargetPosition({1.5f, 0.0f, 0.5f}, -1));
    EXPECT_EQ(cpnt.m_u32Status, 17u);
    EXPECT_FALSE(cpnt.SetTargetPosition({1.5f, 0.0f, 0.5f}, 0));
    EXPECT_EQ(cpnt.Update({0.5f, 0.0f, 0.5f}), 33u);
    cpnt.ReleasePFSlot();
    EXPECT_EQ(cpnt.m_u8Slot, CKPathFindingCpnt::c_u8NoSlot);
}

namespace
{
// Builds the 16-byte stored form: threshold at 0, character word at 4, size at 8, flags at 12.
// Copying raw bytes lets NaN and infinity through unchanged for the refusal cases.
std::vector<unsigned char> Stored(float a_fThreshold, uint32_t a_u32Word, float a_fSize, uint32_t a_u32Flags)
{
    std::vector<unsigned char> bytes(16);
    std::memcpy(&bytes[0], &a_fThreshold, 4);
    std::memcpy(&bytes[4], &a_u32Word, 4);
    std::memcpy(&bytes[8], &a_fSize, 4);
    std::memcpy(&bytes[12], &a_u32Flags, 4);
    return bytes;
}
}  // namespace

TEST(CFollower, LoadAndSaveRoundTripTheStoredForm)
{
    CKTestWorld world;
    CKPathFindingCpnt cpnt;
    EXPECT_EQ(cpnt.m_BaseCharacter, (CPFCharacter{0xF, 0.1f}));
    EXPECT_EQ(cpnt.m_CurrentCharacter, (CPFCharacter{0xF, 0.1f}));
    cpnt.m_u8Slot = 3;  // no service: nothing to free, only forgotten
    cpnt.m_u32Status = 2;
    // The flags fill bits 0 to 9 on purpose. Of 0x3FF only bit 0 survives, giving 0xABCD0001; idle
    // (0x10) and loaded (0x80) are then added, making 0xABCD0091.
    CKTestMemFile in(Stored(0.25f, 0x12345, 0.3f, 0xABCD03FF));
    ASSERT_EQ(cpnt.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, 16u);
    EXPECT_EQ(cpnt.m_fThreshold, 0.25f);
    EXPECT_EQ(cpnt.m_BaseCharacter, (CPFCharacter{0x12345, 0.3f}));
    EXPECT_EQ(cpnt.m_CurrentCharacter, cpnt.m_BaseCharacter);
    // Bit 0 and bits 10-31 kept; idle, loaded.
    EXPECT_EQ(cpnt.m_u32Flags, 0xABCD0001u | (1u << 4) | (1u << 7));
    EXPECT_EQ(cpnt.m_u8Slot, CKPathFindingCpnt::c_u8NoSlot);
    EXPECT_EQ(cpnt.m_i16NextNode, -1);
    EXPECT_EQ(cpnt.m_u32PortalClassBits, 0x40u);
    EXPECT_EQ(cpnt.m_u32Status, 0u);
    EXPECT_EQ(cpnt.m_CurrentPosition.m_i16NodeIndex, -1);
    EXPECT_EQ(cpnt.m_PathGoal.m_i16NodeIndex, -1);
    EXPECT_EQ(cpnt.m_RequestedTarget.m_i16NodeIndex, -1);
    CKTestMemFile out;
    ASSERT_EQ(cpnt.Save(&out, eSerializationLevel), 1);
    // The request state and mode are left out of the saved word, so 0xABCD0091 is written as
    // 0xABCD0001. Loading adds them again, which is why the flags of the second component match.
    EXPECT_EQ(out.m_Bytes, Stored(0.25f, 0x12345, 0.3f, 0xABCD0001));
    CKPathFindingCpnt again;
    CKTestMemFile back(out.m_Bytes);
    ASSERT_EQ(again.Load(&back, eSerializationLevel), 1);
    EXPECT_EQ(again.m_u32Flags, cpnt.m_u32Flags);
    EXPECT_EQ(again.m_BaseCharacter, cpnt.m_BaseCharacter);
    // Other passes read and write nothing.
    CKTestMemFile none;
    EXPECT_EQ(cpnt.Save(&none, eSerializationGame), 1);
    EXPECT_EQ(cpnt.Load(&none, eSerializationGame), 1);
    EXPECT_TRUE(none.m_Bytes.empty());
    // Refused, nothing changed: cut short, or numbers that are not finite.
    std::vector<unsigned char> const cut(out.m_Bytes.begin(), out.m_Bytes.end() - 1);
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // One stream is a byte short, and the others spoil one number each: threshold NaN, size NaN,
    // size infinite. The values from the first load must survive all four, so Load has to check
    // everything before it stores anything.
    for (auto const& bytes : {cut, Stored(fNaN, 1, 0.1f, 0), Stored(0.1f, 1, fNaN, 0),
                              Stored(0.1f, 1, std::numeric_limits<float>::infinity(), 0)})
    {
        CKTestMemFile bad(bytes);
        EXPECT_EQ(cpnt.Load(&bad, eSerializationLevel), c_iKErrBadData);
        EXPECT_EQ(cpnt.m_fThreshold, 0.25f);
        EXPECT_EQ(cpnt.m_BaseCharacter, (CPFCharacter{0x12345, 0.3f}));
    }
}

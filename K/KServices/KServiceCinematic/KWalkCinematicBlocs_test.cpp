// The walk blocs: a route walked to a beacon with smooth turns, the
// teleport when no route can be had, the route slot given back; a flagged
// path walked to its length, its gait and speed messages and the actor's
// frame on a slope.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "K/KCore/CTriggerStarter.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KServices/KServiceCinematic/CKWalkCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/KCinematicBlocTools.h"
#include "K/KServices/KServiceCinematic/KTestBlocs.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/CPFPathSlot.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

using namespace kcin;
using namespace kbloctest;

namespace
{
// Assigned whole to m_u32Flags, so it also clears option bits and the active bit a former run left
// behind.
constexpr uint32_t c_u32WalkFlow = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks;
constexpr float c_fWalkPi = 3.14159265f;

// ---- Path finding ---------------------------------------------------------------------

// The heading of a direction, applied as (heading + pi/2) about Y, turns the
// unit Z onto that direction, straight along -Z included.
TEST(CWalkHeading, HeadingTurnsZOntoTheDirection)
{
    struct SRow
    {
        CVector3 m_vDirection;
        float m_fHeading;
    };
    // The expected headings lie from 0 up to 2 pi. For (0, 0, 1) the heading is 3 pi / 2; adding
    // pi / 2 makes a full turn, whose sine 0 and cosine 1 give back x = 0 and z = 1. The rows are
    // unit vectors on the ground, which the comparison with sine and cosine needs.
    SRow const aRows[] = {
        {CVector3(1, 0, 0), 0.0f},
        {CVector3(0, 0, 1), 1.5f * c_fWalkPi},
        {CVector3(0, 0, -1), 0.5f * c_fWalkPi},
        {CVector3(-1, 0, 0), c_fWalkPi},
        {CVector3(0.70710678f, 0, -0.70710678f), 0.25f * c_fWalkPi},
        {CVector3(-0.70710678f, 0, 0.70710678f), 1.25f * c_fWalkPi},
    };
    for (SRow const& row : aRows)
    {
        float const fHeading = kbloc::HeadingOf(row.m_vDirection);
        EXPECT_NEAR(fHeading, row.m_fHeading, 1e-5f) << row.m_vDirection.x << " " << row.m_vDirection.z;
        float const fTurn = fHeading + c_fWalkPi / 2.0f;  // about Y: Z goes to (sin, 0, cos)
        EXPECT_NEAR(std::sin(fTurn), row.m_vDirection.x, 1e-5f) << row.m_vDirection.x << " " << row.m_vDirection.z;
        EXPECT_NEAR(std::cos(fTurn), row.m_vDirection.z, 1e-5f) << row.m_vDirection.x << " " << row.m_vDirection.z;
    }
}

// A walker at the origin and one beacon 5 units along +x. The service's own Update is not run in
// these tests: they write the slots' fields by hand, so they decide which slot is free and what
// route it holds.
class CPathFindingBlocTest : public ::testing::Test
{
protected:
    CPathFindingBlocTest() : m_Beacons({{50, 0, 0, 64}})  // (5, 0, 0), facing +x
    {
        m_pBloc = m_W.Make<CKPathFindingCinematicBloc>(CKPathFindingCinematicBloc::c_uIdent);
        m_W.Scene({m_pBloc}, 1);
        // Load comes before the settings below, so whatever it resets cannot undo them.
        m_pBloc->Load(nullptr, eSerializationActivePlayer);  // the run-time fields as after loading
        m_pBloc->m_u32Flags = c_u32WalkFlow;
        m_pBloc->m_pActor = m_Actor.m_pData;
        m_pBloc->m_fWalkSpeed = 1.0f;
        m_pBloc->m_fTurnSpeed = c_fWalkPi / 2.0f;
        m_pBloc->m_fArrivalDistance = 0.3f;
        m_pBloc->m_u32WalkAnimation = 1;
        // The four bytes name the beacon by sector, kluster, set and index; all zero is the single
        // beacon m_Beacons holds.
        uint8_t const au8[4] = {0, 0, 0, 0};
        std::memcpy(m_pBloc->m_au8Destination, au8, 4);
        // The actor starts facing +z, a quarter turn away from the beacon's direction, so the
        // turning can be measured.
        m_Actor.Matrix().at = CVector3(0.0f, 0.0f, 1.0f);
        m_Actor.Matrix().up = CVector3(0.0f, 1.0f, 0.0f);
        m_Actor.Matrix().right = CVector3(1.0f, 0.0f, 0.0f);
    }
    // Every slot but a_iFree (-1: none) held by another walker.
    void HoldSlots(int a_iFree)
    {
        for (int i = 0; i < CKSrvPathFinding::c_iSlotCount; ++i)
        {
            // Writes every slot, so a call also undoes what an earlier run left in them.
            m_Service.m_aSlots[i].m_u8Free = i == a_iFree ? 1 : 0;
        }
    }
    // The route the service found: its goal alone, handed out.
    void GoalRoute(int a_iSlot)
    {
        // Called after StartElement, once the bloc holds the slot. With the goal as its only point
        // the walk is a straight line to the beacon at (5, 0, 0).
        m_Service.m_aSlots[a_iSlot].m_u32Status = CPFPathSlot::c_u32StatusGoal;
        m_Service.m_aSlots[a_iSlot].m_vLastPoint = CVector3(5.0f, 0.0f, 0.0f);
    }
    // Answers the number of the update that ended the bloc, counted from 1, or 0 if it is still
    // active after a_iMax. The clock moves before each update, so the bloc sees a new time every
    // call.
    int UpdatesToEnd(int a_iMax, float a_fDelta)
    {
        for (int i = 1; i <= a_iMax; ++i)
        {
            m_Clock.Step(a_fDelta);
            m_pBloc->UpdateElement(&m_Clock);
            if (!m_pBloc->IsActive())
            {
                return i;
            }
        }
        return 0;
    }

    CCinematicWorld m_W;
    CBlocBeacons m_Beacons;
    CKSrvPathFinding m_Service;
    // Declared after m_W, which makes its objects, and so destroyed before it: the actor's
    // destructor still writes to scene data that the world deletes.
    CBlocActor m_Actor{m_W};
    CBlocClock m_Clock;
    CKPathFindingCinematicBloc* m_pBloc = nullptr;
};

TEST_F(CPathFindingBlocTest, WalksTurningSmoothlyAndArrivesFacingTheBeacon)
{
    // With a single free slot, the slot number checked below cannot come from anywhere else.
    HoldSlots(7);
    m_pBloc->m_u8Options = CKPathFindingCinematicBloc::eTurnToBeacon;
    m_pBloc->StartElement();
    ASSERT_TRUE(m_pBloc->IsActive());
    EXPECT_EQ(m_pBloc->m_u8Slot, 7);
    EXPECT_EQ(m_Actor.m_pNode->m_pNextAnimation, &m_Actor.m_aAnims[1]) << "the walk animation";
    // The mask keeps the low ten bits; the rest of the word is not checked.
    EXPECT_EQ(m_Service.m_aSlots[7].m_Character.m_u32Word & 0x3FFu, 9u);
    EXPECT_FLOAT_EQ(m_Service.m_aSlots[7].m_Character.m_fSize, 0.1f);
    GoalRoute(7);
    m_Clock.Step(0.25f);
    m_pBloc->UpdateElement(&m_Clock);
    // From facing +z (heading 3pi/2) towards +x (heading 0) at pi/2 a second: pi/8 turned.
    EXPECT_NEAR(m_Actor.Matrix().at.x, std::sin(c_fWalkPi / 8.0f), 1e-4f);
    EXPECT_NEAR(m_Actor.Matrix().at.z, std::cos(c_fWalkPi / 8.0f), 1e-4f);
    // The turn is applied before the step: 0.25 seconds at speed 1 is 0.25 units along the new
    // facing, so x is 0.25 * sin(pi / 8), about 0.096. A step along the old facing would leave x
    // at 0.
    EXPECT_NEAR(m_Actor.Matrix().pos.x, 0.25f * std::sin(c_fWalkPi / 8.0f), 1e-4f) << "walks along its facing";
    EXPECT_FLOAT_EQ(m_Actor.m_pNode->m_fTime, 0.25f) << "the play position advances";
    EXPECT_EQ(m_Actor.m_Shadow.m_vNormal, CVector3(0.0f, 1.0f, 0.0f)) << "fed without a ground";
    // Up to 80 updates of 0.25 give 20 seconds for a walk of some 5 units at speed 1, which leaves
    // room for the curve at the start and the last turn.
    int const iEnd = UpdatesToEnd(80, 0.25f);
    ASSERT_NE(iEnd, 0);
    float const fDx = 5.0f - m_Actor.Matrix().pos.x;
    float const fDz = 0.0f - m_Actor.Matrix().pos.z;
    EXPECT_LT(std::sqrt(fDx * fDx + fDz * fDz), 0.3f + 0.25f) << "within the arrival distance, give or take a step";
    EXPECT_NEAR(m_Actor.Matrix().at.x, 1.0f, 1e-3f) << "turned to the beacon's heading";
    EXPECT_EQ(m_pBloc->m_u8Slot, CKPathFindingCinematicBloc::c_u8NoSlot);
    EXPECT_TRUE(m_Service.m_aSlots[7].IsFree()) << "the slot given back at the end";
}

// Three 4 x 4 nodes in a row along X, each walled at x = 1 from z = 1 up,
// joined at z = 3 to 4: the route from (0.5, 3.5) to (11.5, 3.5) goes round
// each wall's foot and through the portals' points (3.5, 3.5) and (7.5, 3.5);
// its first leg runs straight along -Z.
TEST(CPathFindingRoute, PassesEachPointAndArrivesAtTheLast)
{
    CCinematicWorld w;
    // The cell size is set before the constants are updated and the palette is built. At 1 unit a
    // cell, one character of the rows below is one 1 x 1 square.
    g_fPFFixedCellSize = 1.0f;
    CKSrvPathFinding::UpdatePFConstant();
    CPFGrid::InitializePalette();
    kpftest::CKTestPFGraph graph;
    CKSrvPathFinding service;
    // Declared after the graph and the service, so its destructor runs before theirs. It also runs
    // when an ASSERT leaves the test early.
    struct SGraphKeeper
    {
        CKSrvPathFinding& m_rService;
        ~SGraphKeeper() { m_rService.m_Graph.Initialize(); }  // the builder owns the nodes' array
    } keeper{service};
    ASSERT_EQ(service.InitializeService(), 1);
    // Each string is a row along X and the strings follow Z. The 7 stands in column 1 of rows 1 to
    // 3: a wall over x 1 to 2 and z 1 to 4, with only row 0 left to pass it.
    std::vector<std::string> const rows = {"1111", "1711", "1711", "1711"};
    for (int i = 0; i < 3; ++i)
    {
        graph.AddNode(CVector3{4.0f * float(i), 0.0f, 0.0f}, rows);
    }
    for (int i = 0; i < 2; ++i)
    {
        // The border between two nodes, at x = 4 and x = 8. Each portal has a box half a unit deep
        // on either side of it, over z 3 to 4.
        float const fX = 4.0f * float(i + 1);
        graph.Link(size_t(i), size_t(i + 1), CKPFGraphTransition::c_u32FlagOpen,
                   {kpftest::Portal(kpftest::Box({fX - 0.5f, 0.0f, 3.0f}, {fX, 2.0f, 4.0f}),
                                    kpftest::Box({fX, 0.0f, 3.0f}, {fX + 0.5f, 2.0f, 4.0f}), 0)});
    }
    ASSERT_TRUE(graph.Publish());
    // The service gets the same array the builder holds, not a copy, so the keeper has to detach
    // it before both are destroyed.
    service.m_Graph.m_ppNodes = graph.m_Graph.m_ppNodes;
    service.m_Graph.m_u32Count = graph.m_Graph.m_u32Count;

    // Tenths of a unit: (11.5, 0, 3.5), in the third node beyond its wall.
    CBlocBeacons beacons({{115, 0, 35, 0}});
    CBlocActor actor(w);
    actor.Matrix().pos = CVector3(0.5f, 0.0f, 3.5f);
    actor.Matrix().at = CVector3(1.0f, 0.0f, 0.0f);
    actor.Matrix().up = CVector3(0.0f, 1.0f, 0.0f);
    auto* pBloc = w.Make<CKPathFindingCinematicBloc>(CKPathFindingCinematicBloc::c_uIdent);
    w.Scene({pBloc}, 1);
    pBloc->Load(nullptr, eSerializationActivePlayer);
    pBloc->m_u32Flags = c_u32WalkFlow;
    pBloc->m_pActor = actor.m_pData;
    pBloc->m_fWalkSpeed = 2.0f;
    // In a frame of 0.1 seconds this allows 10 radians, more than a full turn. The actor can face
    // its next point at once, and the walked line shows the route and not the turning.
    pBloc->m_fTurnSpeed = 100.0f;
    pBloc->m_fArrivalDistance = 0.3f;
    std::memset(pBloc->m_au8Destination, 0, 4);
    pBloc->StartElement();
    ASSERT_TRUE(pBloc->IsActive());
    CBlocClock clock;
    std::vector<CVector3> walked;
    int iEnd = 0;
    // At most 400 frames, 40 seconds at speed 2. The loop ends with the frame that ends the bloc,
    // so the last position recorded is the one it arrived at.
    for (int i = 1; i <= 400 && !iEnd; ++i)
    {
        // The service runs ahead of the bloc in each frame, so its work on the route is done
        // before the bloc asks for it.
        service.Update(nullptr);
        clock.Step(0.1f);
        pBloc->UpdateElement(&clock);
        walked.push_back(CVector3(actor.Matrix().pos));
        iEnd = pBloc->IsActive() ? 0 : i;
    }
    ASSERT_NE(iEnd, 0) << "arrives";
    // The smallest distance on the ground from any recorded position to the point. The large start
    // value makes an empty walk fail the checks.
    auto const Nearest = [&walked](float a_fX, float a_fZ) {
        float fBest = 1e9f;
        for (CVector3 const& v : walked)
        {
            fBest = std::fmin(fBest, std::sqrt((v.x - a_fX) * (v.x - a_fX) + (v.z - a_fZ) * (v.z - a_fZ)));
        }
        return fBest;
    };
    // A point is passed once one frame's walk (0.2) would overshoot it.
    EXPECT_LT(Nearest(3.5f, 3.5f), 0.25f);
    EXPECT_LT(Nearest(7.5f, 3.5f), 0.25f);
    for (CVector3 const& v : walked)
    {
        // Folds x into its node, since all three have the same wall: x = 5.3 becomes 1.3, inside
        // the wall when z is 1 or more. Positions lie about 0.2 apart and the wall is 1 thick, so
        // walking straight through it would leave some of them inside.
        float const fInNode = v.x - 4.0f * std::floor(v.x / 4.0f);
        EXPECT_FALSE(fInNode >= 1.0f && fInNode < 2.0f && v.z >= 1.0f) << "through a wall: " << v.x << " " << v.z;
    }
    float const fDx = 11.5f - walked.back().x;
    float const fDz = 3.5f - walked.back().z;
    EXPECT_LT(std::sqrt(fDx * fDx + fDz * fDz), 0.3f + 0.2f) << "within the arrival distance, give or take a step";
    EXPECT_TRUE(service.m_aSlots[0].IsFree());
}

TEST_F(CPathFindingBlocTest, TeleportsWhenNoRouteOrInTeleportMode)
{
    struct SRow
    {
        char const* m_szName;
        uint8_t m_u8Options;
        float m_fDelay;
        // The update, counted from 1, on which the bloc must end.
        int m_iEndsAt;
    };
    // In the second row the delay of 0.5 is four steps of 0.125, and the fifth update ends the
    // bloc. In the third row every ordered comparison with the delay is false, and the bloc must
    // still end, on its first update, and not wait for ever.
    SRow const aRows[] = {
        {"all 20 slots held for ten tries", CKPathFindingCinematicBloc::eTurnToBeacon, 0.0f, 10},
        {"teleport mode, delay 0.5 at 0.125 s",
         CKPathFindingCinematicBloc::eTurnToBeacon | CKPathFindingCinematicBloc::eTeleportMode, 0.5f, 5},
        {"teleport mode, delay no number",
         CKPathFindingCinematicBloc::eTurnToBeacon | CKPathFindingCinematicBloc::eTeleportMode,
         std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (SRow const& row : aRows)
    {
        // No slot is free in any row, so no row can end by walking.
        HoldSlots(-1);
        // The last row left the actor at the beacon. It is put back to a place and facing that
        // differ from the beacon's, so that a teleport shows.
        m_Actor.Matrix().pos = CVector3(1.0f, 1.0f, 1.0f);
        m_Actor.Matrix().at = CVector3(0.0f, 0.0f, 1.0f);
        m_pBloc->m_u8Options = row.m_u8Options;
        m_pBloc->m_fTeleportDelay = row.m_fDelay;
        m_pBloc->StartElement();
        ASSERT_TRUE(m_pBloc->IsActive()) << row.m_szName;
        int iEnd = 0;
        for (int i = 1; i <= 20 && !iEnd; ++i)
        {
            m_Clock.Step(0.125f);
            m_pBloc->UpdateElement(&m_Clock);
            iEnd = m_pBloc->IsActive() ? 0 : i;
            if (!iEnd)
            {
                // The actor may not move before the update that ends the bloc; the teleport and
                // the end belong to the same update.
                EXPECT_EQ(CVector3(m_Actor.Matrix().pos), CVector3(1.0f, 1.0f, 1.0f)) << row.m_szName << " " << i;
            }
        }
        EXPECT_EQ(iEnd, row.m_iEndsAt) << row.m_szName;
        EXPECT_NEAR(m_Actor.Matrix().pos.x, 5.0f, 1e-4f) << row.m_szName;
        EXPECT_NEAR(m_Actor.Matrix().at.x, 1.0f, 1e-4f) << row.m_szName << ": facing the beacon";
        // With at on +x and up on +y, right is their cross product up x at, (0, 0, -1). This shows
        // that the whole frame was turned and not at alone.
        EXPECT_NEAR(m_Actor.Matrix().right.z, -1.0f, 1e-4f) << row.m_szName;
        // Back to its unset value, so the next row, which starts the same bloc again, measures its
        // delay anew.
        EXPECT_EQ(m_pBloc->m_fStartTime, -1.0f) << row.m_szName;
    }
}

TEST_F(CPathFindingBlocTest, RouteSlotIsGivenBackAtEndInterruptAndStop)
{
    // The same bloc is started three times and left by a different way each time. A way that kept
    // the slot would leave it held for good, and there are only 20 for all walkers.
    for (int iWay = 0; iWay < 3; ++iWay)
    {
        HoldSlots(12);
        m_pBloc->m_u8Options = 0;
        m_pBloc->StartElement();
        ASSERT_EQ(m_pBloc->m_u8Slot, 12) << iWay;
        // Held while the bloc is active, so no other walker can be given it.
        EXPECT_FALSE(m_Service.m_aSlots[12].IsFree()) << iWay;
        if (iWay == 0)
        {
            m_pBloc->EndElement();
        }
        else if (iWay == 1)
        {
            m_pBloc->InterruptElement();
        }
        else
        {
            m_pBloc->Stop();
        }
        EXPECT_FALSE(m_pBloc->IsActive()) << iWay;
        EXPECT_TRUE(m_Service.m_aSlots[12].IsFree()) << iWay;
        EXPECT_EQ(m_pBloc->m_u8Slot, CKPathFindingCinematicBloc::c_u8NoSlot) << iWay;
    }
}

TEST_F(CPathFindingBlocTest, NoActorNodeOrNoBeaconEnds)
{
    HoldSlots(3);
    // The set has one beacon, index 0, so index 9 lies past its end.
    m_pBloc->m_au8Destination[3] = 9;
    m_pBloc->StartElement();
    EXPECT_FALSE(m_pBloc->IsActive()) << "a beacon that names nothing";
    // A start that fails must not keep a slot.
    EXPECT_TRUE(m_Service.m_aSlots[3].IsFree());
    // The beacon is made good again, so only the missing actor can end the second start.
    m_pBloc->m_au8Destination[3] = 0;
    m_pBloc->m_pActor = nullptr;
    m_pBloc->StartElement();
    EXPECT_FALSE(m_pBloc->IsActive()) << "no actor";
}

// ---- Flagged path ---------------------------------------------------------------------

class CFlaggedPathBlocTest : public ::testing::Test
{
protected:
    CFlaggedPathBlocTest()
    {
        m_pPath = m_W.Make<CKFlaggedPath>(CKFlaggedPath::c_uIdent);
        // The path borrows the fixture's own line, which is not an object of the world.
        m_pPath->m_pPath = &m_Line;
        Line(CVector3(4.0f, 0.0f, 0.0f));
        m_pBloc = m_W.Make<CKFlaggedPathCinematicBloc>(CKFlaggedPathCinematicBloc::c_uIdent);
        m_W.Scene({m_pBloc}, 1);
        m_pBloc->Load(nullptr, eSerializationActivePlayer);  // the run-time fields as after loading
        m_pBloc->m_u32Flags = c_u32WalkFlow;
        m_pBloc->m_pActor = m_Actor.m_pData;
        m_pBloc->m_pPath = m_pPath;
        // Walking and running differ in speed, so the speed alone tells which gait the bloc took.
        m_pBloc->m_fWalkSpeed = 1.0f;
        m_pBloc->m_fRunSpeed = 2.0f;
        m_pBloc->m_fStandingWait = 0.5f;
        m_pBloc->m_fLookSmoothing = 100.0f;
        // One animation per gait, in the order standing, walking, running. The indices point into
        // the actor's dictionary, so the tests can tell the gait by the animation set on the node.
        const uint32_t au32Anims[3] = {0, 1, 2};
        std::memcpy(m_pBloc->m_au32Animations, au32Anims, 12);
        // The K of a message picks from these tables: 0x0503 a target speed, 0x0504 a rate. The
        // six values all differ, so a pick from the wrong table or place shows.
        const float afTargets[3] = {0.5f, 1.5f, 3.0f};
        std::memcpy(m_pBloc->m_afTargetSpeeds, afTargets, 12);
        const float afRates[3] = {0.25f, 0.75f, 4.0f};
        std::memcpy(m_pBloc->m_afSpeedRates, afRates, 12);
        m_Actor.Matrix().up = CVector3(0.0f, 1.0f, 0.0f);
        m_Actor.Matrix().at = CVector3(0.0f, 0.0f, 1.0f);
    }
    // The line is a member and not the path's to free. It is also destroyed before m_W deletes the
    // path, so the path has to let go of it first.
    ~CFlaggedPathBlocTest() override { m_pPath->m_pPath = nullptr; }
    // One straight segment from the origin to a_vEnd.
    void Line(CVector3 const& a_vEnd)
    {
        // Points, segment length and total length have to agree, since they are set by hand here:
        // an end at (3, 4, 0) gives a length of 5.
        m_Line.m_Points = {CVector3(), a_vEnd};
        float const fLength = std::sqrt(a_vEnd.x * a_vEnd.x + a_vEnd.y * a_vEnd.y + a_vEnd.z * a_vEnd.z);
        m_Line.m_SegmentLengths = {fLength};
        m_Line.m_ui8SegmentCount = 1;
        m_Line.m_fTotalLength = fLength;
    }
    void Step(float a_fDelta = 0.25f)
    {
        m_Clock.Step(a_fDelta);
        m_pBloc->UpdateElement(&m_Clock);
    }
    // The bloc gets the address of this call's own parameter, so the pointer is good only until
    // MessageProc returns.
    unsigned Send(unsigned short a_usMessage, uint32_t a_u32K) { return m_pBloc->MessageProc(a_usMessage, &a_u32K); }

    CCinematicWorld m_W;
    CKLine m_Line;
    CKFlaggedPath* m_pPath = nullptr;
    CBlocActor m_Actor{m_W};
    CBlocClock m_Clock;
    CKFlaggedPathCinematicBloc* m_pBloc = nullptr;
};

TEST_F(CFlaggedPathBlocTest, WalksThePathLengthThenEnds)
{
    m_pBloc->StartElement();
    ASSERT_TRUE(m_pBloc->IsActive());
    EXPECT_EQ(m_pBloc->m_u8State, CKFlaggedPathCinematicBloc::eWalking);
    EXPECT_EQ(m_Actor.m_pNode->m_pNextAnimation, &m_Actor.m_aAnims[1]);
    int iEnd = 0;
    // Sixteen updates of 0.25 cover the 4 units. The seventeenth finds no path left and ends the
    // bloc, so the positions are compared only for updates 1 to 16.
    for (int i = 1; i <= 40 && !iEnd; ++i)
    {
        Step();
        iEnd = m_pBloc->IsActive() ? 0 : i;
        if (!iEnd)
        {
            EXPECT_NEAR(m_Actor.Matrix().pos.x, 0.25f * float(i), 1e-4f) << i;
        }
    }
    EXPECT_EQ(iEnd, 17) << "4 units at 0.25 a frame, then the end";
    EXPECT_NEAR(m_Actor.Matrix().at.x, 1.0f, 1e-5f) << "facing along the path";
}

TEST_F(CFlaggedPathBlocTest, FlagsPassedFireTheirStarters)
{
    // This line is made in the world because the path's level data names it by handle; the
    // fixture's m_Line is not in the object list and has none.
    auto* pLine = m_W.Make<CKLine>(CKLine::c_uIdent);
    pLine->m_Points = {CVector3(), CVector3(4.0f, 0.0f, 0.0f)};
    pLine->m_SegmentLengths = {4.0f};
    pLine->m_ui8SegmentCount = 1;
    pLine->m_fTotalLength = 4.0f;
    auto* pFlagged = m_W.Make<CKFlaggedPath>(CKFlaggedPath::c_uIdent);
    SBytes data;
    // The line's handle, the count of flags, a float, the three flag distances along the path,
    // then three zero words. The starters get their events by hand below.
    data.U32(m_W.Handle(pLine)).U32(3).F32(0.0f).F32(1.0f).F32(2.5f).F32(3.9f).U32(0).U32(0).U32(0);
    ASSERT_EQ(m_W.Load(pFlagged, data), 1);
    CKComparedData aEvents[3];
    CKComparedData* apEvents[3] = {&aEvents[0], &aEvents[1], &aEvents[2]};
    for (int i = 0; i < 3; ++i)
    {
        // Each starter sees a list of one event, the i-th entry of apEvents, so an event tells
        // which flag fired it.
        pFlagged->m_pTriggerStarters[i].m_ppEvents = &apEvents[i];
        pFlagged->m_pTriggerStarters[i].m_ui32Count = 1;
    }
    m_pBloc->m_pPath = pFlagged;
    m_pBloc->StartElement();
    // The events fired after each update, as bits (flag i: bit i), checked by bits, not by order.
    std::vector<int> fired;
    for (int i = 1; i <= 16; ++i)
    {
        Step();
        // An event that has occurred stays so, and the bits add up: 1 after the first flag, 3
        // after the second, 7 after the third.
        fired.push_back((aEvents[0].HasOccurred() ? 1 : 0) | (aEvents[1].HasOccurred() ? 2 : 0) |
                        (aEvents[2].HasOccurred() ? 4 : 0));
    }
    // Flags at 1.0, 2.5 and 3.9 fire once the walk has passed them: at 1.25, 2.75 and 4.0.
    EXPECT_EQ(fired, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 7}));
    // The event lists are locals of this test, while the path lives until the world goes. The
    // starters must let go of them here. The checks above are EXPECTs, so a failing one does not
    // skip this.
    for (int i = 0; i < 3; ++i)
    {
        pFlagged->m_pTriggerStarters[i].m_ppEvents = nullptr;
        pFlagged->m_pTriggerStarters[i].m_ui32Count = 0;
    }
}

TEST_F(CFlaggedPathBlocTest, GaitAndSpeedMessages)
{
    m_pBloc->StartElement();
    Step();
    struct SRow
    {
        unsigned short m_usMessage;
        uint32_t m_u32K;
        unsigned m_uAnswer;
        float m_fTarget, m_fRate;
        uint8_t m_u8State;
    };
    // The rows run in order on one bloc, and each starts from what the last one left. The first
    // sets the target to 3.0 and leaves the rate at 1.0; the second sets the rate to 0.75 and
    // leaves the target. The refused rows answer 1 and must change nothing. Running sets both to
    // 2.0, and the state 255 is accepted with the speeds kept.
    SRow const aRows[] = {
        {0x0503, 2, 0, 3.0f, 1.0f, 1},
        {0x0504, 1, 0, 3.0f, 0.75f, 1},
        {0x0503, 3, 1, 3.0f, 0.75f, 1},       // outside the table: ignored
        {0x0504, 0xFFFFFFFF, 1, 3.0f, 0.75f, 1},
        {0x0502, 7, 1, 3.0f, 0.75f, 1},
        {0x0502, 2, 0, 2.0f, 2.0f, 2},        // running: its animation and speed
        {0x0502, 255, 0, 2.0f, 2.0f, 255},
    };
    for (SRow const& row : aRows)
    {
        EXPECT_EQ(Send(row.m_usMessage, row.m_u32K), row.m_uAnswer) << row.m_usMessage << " " << row.m_u32K;
        EXPECT_FLOAT_EQ(m_pBloc->m_Speed.m_fTarget, row.m_fTarget) << row.m_usMessage << " " << row.m_u32K;
        EXPECT_FLOAT_EQ(m_pBloc->m_Speed.m_fSpeed, row.m_fRate) << row.m_usMessage << " " << row.m_u32K;
        EXPECT_EQ(m_pBloc->m_u8State, row.m_u8State) << row.m_usMessage << " " << row.m_u32K;
    }
    // Still the running animation: the last message, state 255, did not set another.
    EXPECT_EQ(m_Actor.m_pNode->m_pNextAnimation, &m_Actor.m_aAnims[2]);
    EXPECT_EQ(Send(0x0505, 0), 1u) << "other ids";
}

TEST_F(CFlaggedPathBlocTest, StandingStopsThenWalksOnAfterTheWaitRecordedOnce)
{
    m_pBloc->StartElement();
    Step();  // 0.25 along, game time 0.25
    EXPECT_EQ(Send(0x0502, 0), 0u);
    EXPECT_EQ(m_pBloc->m_Speed.m_fCurrent, 0.0f) << "standing zeroes the speed";
    EXPECT_EQ(m_Actor.m_pNode->m_pNextAnimation, &m_Actor.m_aAnims[0]);
    // The updates below come at game times 0.5, 0.75, 1.0, 1.25 and 1.5. At 1.0 exactly 0.5 has
    // gone by, which does not yet exceed the wait. Quarters are exact in a float, so the positions
    // can be compared for equality.
    std::vector<float> positions;
    for (int i = 0; i < 5; ++i)
    {
        Step();
        positions.push_back(m_Actor.Matrix().pos.x);
    }
    // Standing from game time 0.5 (its first update), walking once past 1.0:
    // the gait step of the update at 1.25 walks, the next update moves.
    EXPECT_EQ(positions, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0.5f}));
    EXPECT_FLOAT_EQ(m_pBloc->m_fStandingStart, 0.5f);
    EXPECT_EQ(m_pBloc->m_u8State, CKFlaggedPathCinematicBloc::eWalking);
    EXPECT_EQ(Send(0x0502, 0), 0u);
    // Game time 1.75. The start recorded is still 0.5, so 1.25 has gone by, more than the wait of
    // 0.5.
    Step();
    EXPECT_EQ(m_pBloc->m_u8State, CKFlaggedPathCinematicBloc::eWalking)
        << "the wait, recorded once after loading, has run out: the second stand ends at its first evaluation";
}

TEST_F(CFlaggedPathBlocTest, FrameOnASlopeByOptionBits)
{
    struct SRow
    {
        char const* m_szName;
        uint32_t m_u32Options;
        float m_fRoll;
        CVector3 m_vRight, m_vUp, m_vAt;
    };
    // The path climbs (0.6, 0.8, 0).
    SRow const aRows[] = {
        {"own up kept", 0, 0.0f, CVector3(0, 0, -1), CVector3(0, 1, 0), CVector3(1, 0, 0)},
        {"bit 7: up follows the slope", 0x80, 0.0f, CVector3(0, 0, -1), CVector3(-0.8f, 0.6f, 0),
         CVector3(0.6f, 0.8f, 0)},
        {"bit 8 alone rolls nothing", 0x100, 0.5f, CVector3(0, 0, -1), CVector3(0, 1, 0), CVector3(1, 0, 0)},
        {"bits 7 and 8, roll 0", 0x180, 0.0f, CVector3(0, 0, -1), CVector3(-0.8f, 0.6f, 0),
         CVector3(0.6f, 0.8f, 0)},
    };
    // Length 5, so the direction is (3, 4, 0) / 5 = (0.6, 0.8, 0). With the slope followed, up is
    // (-0.8, 0.6, 0), square to it; with the actor's own up kept, at is flattened to (1, 0, 0). In
    // both cases right is (0, 0, -1).
    Line(CVector3(3.0f, 4.0f, 0.0f));
    for (SRow const& row : aRows)
    {
        // An earlier row may have tilted up, and a row that keeps the actor's own up would carry
        // that tilt on.
        m_Actor.Matrix().up = CVector3(0.0f, 1.0f, 0.0f);
        m_pBloc->m_u32Flags = c_u32WalkFlow | row.m_u32Options;
        m_pBloc->m_fRoll = row.m_fRoll;
        m_pBloc->StartElement();
        Step();
        LwMatrix const& m = m_Actor.Matrix();
        for (auto const& [pRow, vWanted, szRow] :
             {std::tuple{&m.right, row.m_vRight, "right"}, std::tuple{&m.up, row.m_vUp, "up"},
              std::tuple{&m.at, row.m_vAt, "at"}})
        {
            EXPECT_NEAR(pRow->x, vWanted.x, 1e-4f) << row.m_szName << " " << szRow;
            EXPECT_NEAR(pRow->y, vWanted.y, 1e-4f) << row.m_szName << " " << szRow;
            EXPECT_NEAR(pRow->z, vWanted.z, 1e-4f) << row.m_szName << " " << szRow;
        }
        // Ends the walk of this row, so the next StartElement begins again with that row's
        // options.
        m_pBloc->Stop();
    }
    // A roll turns right and up about at, by the angle.
    m_pBloc->m_u32Flags = c_u32WalkFlow | 0x180;
    m_pBloc->m_fRoll = c_fWalkPi / 2.0f;
    m_pBloc->StartElement();
    Step();
    LwMatrix const& m = m_Actor.Matrix();
    // A quarter turn about at carries up, (-0.8, 0.6, 0), onto the Z axis. The absolute value
    // leaves open which way the roll goes. The axis itself, at, must not change.
    EXPECT_NEAR(std::fabs(m.up.z), 1.0f, 1e-4f) << "up turned a quarter about at";
    EXPECT_NEAR(m.at.x, 0.6f, 1e-4f);
    EXPECT_NEAR(m.at.y, 0.8f, 1e-4f);
}

TEST_F(CFlaggedPathBlocTest, NoPathOrNoActorEnds)
{
    for (int i = 0; i < 2; ++i)
    {
        // Each pass takes away one of the two and puts the other back: first the path, then the
        // actor.
        m_pBloc->m_pPath = i == 0 ? nullptr : m_pPath;
        m_pBloc->m_pActor = i == 0 ? m_Actor.m_pData : nullptr;
        m_pBloc->StartElement();
        EXPECT_FALSE(m_pBloc->IsActive()) << i;
    }
}
}  // namespace

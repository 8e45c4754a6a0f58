// The passive path track on a service the test drives: where each mode
// starts, the spring along open and looped splines, the coast inside the
// band, reversals, the height bound, the sideways look-at shift and the
// level record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/CKCameraFixTrack.h"
#include "K/KServices/KServiceCamera/CKCameraPassivePathTrack.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace
{
using PassiveTrack = CKCameraPassivePathTrack;

// Along +x from the origin, one sample per unit, 10 long.
void PassiveOpenSpline(CKSpline4L& a_rSpline)
{
    // The length equals the last sample's index times the step, so the loop below fills eleven
    // samples: parameter 10 needs a sample of its own.
    a_rSpline.m_fTotalLength = 10.0f;
    a_rSpline.m_fSamplingStep = 1.0f;
    for (int i = 0; i <= 10; ++i)
    {
        // Samples are appended without clearing, so the spline passed in must be empty.
        a_rSpline.m_Samples.push_back(CVector3(float(i), 0.0f, 0.0f));
    }
}

// Around the square [0, 10]^2 at height 0 from the origin (+x first), 40 long, closed.
void PassiveLoopSpline(CKSpline4L& a_rSpline)
{
    a_rSpline.m_fTotalLength = 40.0f;
    a_rSpline.m_fSamplingStep = 1.0f;
    for (int i = 0; i <= 40; ++i)
    {
        // The modulo brings sample 40 back to s = 0, so the last sample repeats the first at the
        // origin and the loop closes.
        float const s = float(i % 40);
        CVector3 v;
        if (s <= 10.0f)
        {
            v = {s, 0, 0};
        }
        else if (s <= 20.0f)
        {
            v = {10, 0, s - 10.0f};
        }
        else if (s <= 30.0f)
        {
            // The third side runs back in x: s = 25 gives (5, 0, 10).
            v = {30.0f - s, 0, 10};
        }
        else
        {
            // The last side comes back to the origin in z: s = 38 gives (0, 0, 2), which the seam
            // cases further down aim at.
            v = {0, 0, 40.0f - s};
        }
        a_rSpline.m_Samples.push_back(v);
    }
}

// Answers the two leader questions from public fields, so a test changes the leader or its
// direction by plain assignment between calls. A null m_pLeader means there is no leader.
class CPassivePathGame : public CDefaultGameManager
{
public:
    CSGLeaf* GetLeaderLeaf() override { return m_pLeader; }
    CVector3 GetLeaderTargetedDirection() override { return m_vDirection; }
    CSGLeaf* m_pLeader = nullptr;
    CVector3 m_vDirection;
};

// Each test gets a new service, game and pair of splines. A test sets the target and the previous
// camera on m_Service, then calls Start and Update on a track of its own, which takes both from
// the service and not from an argument.
struct PassivePathTest : ::testing::Test
{
    PassivePathTest()
    {
        m_Service.SetSceneOutput(&m_Output);
        m_Graphics.m_World.m_pPages->SetKGameManager(&m_Game);
        PassiveOpenSpline(m_Open);
        PassiveLoopSpline(m_Loop);
    }
    // Members are destroyed in reverse order, so m_Game goes before m_Graphics. Clearing the
    // pointer here, before either goes, keeps the pages from pointing at a dead game.
    ~PassivePathTest() override { m_Graphics.m_World.m_pPages->SetKGameManager(nullptr); }

    // A track on a path with a band of [1, 3] and a stiff spring.
    static void Configure(PassiveTrack& a_rTrack, CKSpline4L* a_pPath, uint8_t a_u8Flags)
    {
        a_rTrack.m_pPath = a_pPath;
        a_rTrack.m_u8Flags = a_u8Flags;
        // The band is stored as squared distances: 9 and 1 stand for 3 and 1. The projected modes
        // 3 and 4 use the root of the maximum as their lead along the path.
        a_rTrack.m_fMaxDistance2 = 9.0f;
        a_rTrack.m_fMinDistance2 = 1.0f;
        a_rTrack.m_fStiffness = 40.0f;
        a_rTrack.m_fDamping = 12.0f;
        // At the 0.02 s frames used below, this allows at most 0.12 of path per frame.
        a_rTrack.m_fMaxPathSpeed = 6.0f;
        // High enough that the bound plays no part unless a test lowers it after calling
        // Configure.
        a_rTrack.m_fHeightBound = 100.0f;
    }
    // Moves only the service's targeted position; a track sees it at its next Start or Update.
    void Target(CVector3 const& a_v) { m_Service.m_vTargetedPosition = a_v; }

    kgl::CGraphicWorld m_Graphics;
    kcamera::CQuietOutput m_Output;
    CPassivePathGame m_Game;
    CKSrvCameraService m_Service;
    CKSpline4L m_Open;
    CKSpline4L m_Loop;
    CKCameraFixTrack m_Previous;
};

// Mode 0 takes the nearer end, mode 1 projects the target, mode 2 projects the previous camera if
// there is one, and modes 3 and 4 project the target and then step the lead to one side. That side
// is ahead only when a previous camera projects ahead of the target.
TEST_F(PassivePathTest, StartTakesItsParameterByMode)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bLoop;
        uint8_t m_u8Mode;
        CVector3 m_vTarget;
        bool m_bPrevious;
        CVector3 m_vFinalCamera;
        float m_fMaxDistance2;
        float m_fParameter;
        bool m_bLeadAhead;
    };
    // Worked values: with a squared maximum of 4 the lead is 2, so a target at 3.5 gives 1.5
    // behind or 5.5 ahead. On the loop, target (1, 0, -1) projects to 1, and 1 - 3 = -2 wraps to
    // 38. In the last row the target is at 38 and the previous camera at 39, so it is ahead, and
    // 38 + 5 = 43 wraps to 3.
    SCase const aCases[] = {
        {"mode 0, a tie of the two ends", false, 0, {5, 0, 3}, false, {}, 4, 0.0f, false},
        {"mode 0, the far end nearer", false, 0, {7, 0, 3}, false, {}, 4, 10.0f, false},
        {"mode 0, the near end nearer", false, 0, {3, 0, -3}, false, {}, 4, 0.0f, false},
        {"mode 1, the projection", false, 1, {3.5f, 0, 2}, false, {}, 4, 3.5f, false},
        {"mode 2 without a previous camera", false, 2, {3.5f, 0, 2}, false, {7, 0, 1}, 4, 3.5f, false},
        {"mode 2 from the previous camera", false, 2, {3.5f, 0, 2}, true, {7, 0, 1}, 4, 7.0f, false},
        {"mode 3 behind the target", false, 3, {3.5f, 0, 2}, false, {8, 0, 0}, 4, 1.5f, false},
        {"mode 3, previous camera ahead", false, 3, {3.5f, 0, 2}, true, {8, 0, 0}, 4, 5.5f, true},
        {"mode 4, previous camera behind", false, 4, {3.5f, 0, 2}, true, {1, 0, 0}, 4, 1.5f, false},
        {"mode 4 behind the start, not limited", false, 4, {1, 0, 0}, false, {}, 9, -2.0f, false},
        {"mode 3 on a loop, wrapped", true, 3, {1, 0, -1}, false, {}, 9, 38.0f, false},
        {"mode 4 on a loop, ahead and wrapped", true, 4, {0, 0, 2}, true, {0, 0, 1}, 25, 3.0f, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        PassiveTrack track;
        Configure(track, c.m_bLoop ? &m_Loop : &m_Open, uint8_t(c.m_u8Mode | (c.m_bLoop ? PassiveTrack::eFlagLoop : 0)));
        track.m_fMaxDistance2 = c.m_fMaxDistance2;
        // Start decides the side in the projected modes and leaves the bit alone in the others.
        bool const bProjected = c.m_u8Mode >= 3;
        // The bit is preset to the opposite of what a projected mode must end with, so a Start
        // that left it alone would fail. For modes 0 to 2 it is set, and must still be set
        // afterwards.
        track.m_u8Flags |= bProjected && c.m_bLeadAhead ? 0 : PassiveTrack::eFlagLeadAhead;
        // Leftover speed and direction from an earlier run; the checks below want them back at 0
        // and 1.
        track.m_fSpeed = 3.0f;
        track.m_fLastDirection = -1.0f;
        Target(c.m_vTarget);
        // Whether this pointer is null decides if a previous camera counts; the place used for it
        // is m_vCurrentPosition. That is why the mode 2 row without one ignores (7, 0, 1).
        m_Service.m_pPreviousCamera = c.m_bPrevious ? &m_Previous : nullptr;
        m_Service.m_vCurrentPosition = c.m_vFinalCamera;
        track.Start(nullptr);
        EXPECT_NEAR(track.m_fParameter, c.m_fParameter, 1e-5f);
        EXPECT_EQ((track.m_u8Flags & PassiveTrack::eFlagLeadAhead) != 0, bProjected ? c.m_bLeadAhead : true);
        // The expected point comes from the path itself, so the row at -2, before the open start,
        // needs no assumption about where the path puts it.
        CVector3 vOnPath;
        (c.m_bLoop ? m_Loop : m_Open).ComputePositionOnPath(&vOnPath, track.m_fParameter, nullptr);
        EXPECT_NEAR(track.m_vPosition.x, vOnPath.x, 1e-5f);
        EXPECT_NEAR(track.m_vPosition.z, vOnPath.z, 1e-5f);
        EXPECT_EQ(track.m_fSpeed, 0.0f);
        EXPECT_EQ(track.m_fLastDirection, 1.0f);
        EXPECT_EQ(track.m_vTarget, c.m_vTarget);
    }
}

// Modes 5 to 7, and any mode without a path, must write neither the position nor the parameter, in
// Start or in Update.
TEST_F(PassivePathTest, StillModesAndNoPathLeaveTheCameraWhereItIs)
{
    struct SCase
    {
        uint8_t m_u8Flags;
        bool m_bPath;
    };
    // 0xFF also sets every flag bit, so no flag may wake a still mode.
    SCase const aCases[] = {{5, true}, {6, true}, {7, true}, {0xFF, true}, {1, false}, {4, false}};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << int(c.m_u8Flags) << " " << c.m_bPath);
        PassiveTrack track;
        Configure(track, c.m_bPath ? &m_Open : nullptr, c.m_u8Flags);
        // A point off the path, so any placement on it would show.
        track.m_vPosition = CVector3(3, 4, 5);
        Target({20, 0, 0});
        track.Start(nullptr);
        for (int i = 0; i < 20; ++i)
        {
            // The target comes in from 20 to 1, far enough from the camera at first that a moving
            // mode would have to react.
            Target({20.0f - float(i), 0, 0});
            track.Update(0.02f);
        }
        EXPECT_EQ(track.m_vPosition, CVector3(3, 4, 5));
        EXPECT_EQ(track.m_fParameter, 0.0f);
    }
}

// The target walks away along the path: the camera follows within the speed
// limit; the distance modes stop at the end, the projected ones run past it.
TEST_F(PassivePathTest, SpringFollowsWithinItsLimitsAndOnlyDistanceModesStopAtTheEnds)
{
    struct SCase
    {
        uint8_t m_u8Mode;
        float m_fTargetX;
        float m_fMaxDistance2;
        float m_fEnd;  // the parameter after 200 frames
    };
    // The target at 30 projects to the end at 10, and modes 3 and 4 add their lead of 3 to reach
    // 13. The distance modes are held to [0, 10], so they finish at 10, or at 0 for the target at
    // -30.
    SCase const aCases[] = {
        {0, 30.0f, 9.0f, 10.0f}, {1, 30.0f, 9.0f, 10.0f}, {2, 30.0f, 9.0f, 10.0f},
        {1, -30.0f, 9.0f, 0.0f}, {3, 30.0f, 9.0f, 13.0f}, {4, 30.0f, 9.0f, 13.0f},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << int(c.m_u8Mode) << " " << c.m_fTargetX);
        PassiveTrack track;
        Configure(track, &m_Open, c.m_u8Mode);
        track.m_fMaxDistance2 = c.m_fMaxDistance2;
        Target({5, 0, 0});
        m_Service.m_pPreviousCamera = &m_Previous;
        // For modes 3 and 4 this point projects to 10, ahead of the first target at 5, so Start
        // picks the side ahead and the end value is 10 + 3, not 10 - 3.
        m_Service.m_vCurrentPosition = CVector3(c.m_fTargetX, 0, 0);  // the lead on the target's side
        track.Start(nullptr);
        Target({c.m_fTargetX, 0, 0});
        float fLargestSpeed = 0.0f;
        float fLargestStep = 0.0f;
        // 200 frames are 4 s, time for 24 units at full speed, so each case can settle before its
        // end value is checked.
        for (int i = 0; i < 200; ++i)
        {
            float const fBefore = track.m_fParameter;
            track.Update(0.02f);
            fLargestSpeed = std::fmax(fLargestSpeed, std::fabs(track.m_fSpeed));
            fLargestStep = std::fmax(fLargestStep, std::fabs(track.m_fParameter - fBefore));
            ASSERT_GE(track.m_fGap, 0.0f);
        }
        EXPECT_NEAR(track.m_fParameter, c.m_fEnd, 1e-3f);
        EXPECT_LE(fLargestSpeed, 6.0f);
        // Mode 3 is held only to its end value, the limit on m_fSpeed and a gap that is not
        // negative; the step per frame and the final speed are checked for the other modes.
        if (c.m_u8Mode != 3)
        {
            EXPECT_LE(fLargestStep, 6.0f * 0.02f + 1e-5f) << "the spring's speed limit";
            EXPECT_EQ(track.m_fSpeed, 0.0f);
        }
    }
}

// The lead is the root of 1e12, so the goal is 5 + 1e6. One frame must bring the parameter to
// within c_fGapLimit of it: 1000005 - 100000 = 900005.
TEST_F(PassivePathTest, SpringGapStaysBelowItsLimit)
{
    PassiveTrack track;
    // Start is not called, so the side ahead is set by hand and the parameter keeps its initial
    // value.
    Configure(track, &m_Open, 4 | PassiveTrack::eFlagLeadAhead);
    track.m_fMaxDistance2 = 1e12f;  // a lead of 1e6
    // 1e9 per second allows 2e7 in one frame, more than the whole distance, so the speed limit
    // cannot hide the gap limit.
    track.m_fMaxPathSpeed = 1e9f;
    track.m_fStiffness = 1.0f;
    track.m_fDamping = 0.0f;
    Target({5, 0, 0});
    track.Update(0.02f);
    EXPECT_EQ(track.m_fGap, PassiveTrack::c_fGapLimit);
    EXPECT_FLOAT_EQ(track.m_fParameter, 1e6f + 5.0f - 1e5f);
}

// The target runs ahead, then stops 2 away (inside the band): the camera
// coasts on with the speed it has, then stops and stays.
TEST_F(PassivePathTest, InsideTheBandTheCameraCoastsToAStop)
{
    for (bool bLoop : {false, true})
    {
        SCOPED_TRACE(bLoop);
        PassiveTrack track;
        Configure(track, bLoop ? &m_Loop : &m_Open, uint8_t(1 | (bLoop ? PassiveTrack::eFlagLoop : 0)));
        track.m_fStiffness = 4.0f;
        track.m_fDamping = 1.0f;
        // The target stays 0.5 to the side of the path, so its distance to the camera never
        // becomes zero.
        Target({0, 0, 0.5f});
        track.Start(nullptr);
        int iFrame = 0;
        for (; iFrame < 30; ++iFrame)
        {
            // 0.3 per frame is 15 per second against a limit of 6, so the camera falls behind and
            // is pulled along.
            Target({0.3f * float(iFrame), 0, 0.5f});
            track.Update(0.02f);
        }
        // Without speed at this point there would be nothing to coast on, and the rest would prove
        // nothing.
        ASSERT_NE(track.m_fSpeed, 0.0f) << "moving when the target stops";
        int iCoasting = 0;
        // Below zero means not stopped yet; a real stop here has a parameter of 0 or more, as
        // checked at the end.
        float fStopped = -1.0f;
        for (; iFrame < 400; ++iFrame)
        {
            // The target is placed from the camera's own position each frame. With the camera on
            // the first side the squared distance is 4 + 0.25 = 4.25, between 1 and 9, however far
            // it coasts there.
            Target({track.m_vPosition.x + 2.0f, 0, 0.5f});  // always inside the band
            float const fBefore = track.m_fParameter;
            track.Update(0.02f);
            if (track.m_fParameter != fBefore)
            {
                ++iCoasting;
                // One frame without motion has to be final: any later change of the parameter
                // fails.
                ASSERT_LT(fStopped, 0.0f) << "moved again after stopping";
            }
            else if (fStopped < 0.0f)
            {
                fStopped = track.m_fParameter;
                EXPECT_EQ(track.m_fSpeed, 0.0f);
            }
        }
        // At least one frame must still move, so stopping dead on entering the band fails as well.
        EXPECT_GT(iCoasting, 0);
        EXPECT_GE(fStopped, 0.0f);
        EXPECT_EQ(track.m_fParameter, fStopped);
    }
}

// When the goal moves to the other side of the camera, the speed drops to 0 in that same frame and
// the direction flips, instead of the old speed carrying on. Each mode has a row that keeps its
// direction for comparison.
TEST_F(PassivePathTest, AReversalStopsTheSpringAtOnce)
{
    struct SCase
    {
        uint8_t m_u8Mode;
        float m_fSecondX;  // after the run toward x = 9
        bool m_bStopped;
    };
    SCase const aCases[] = {
        {4, 9.0f, false},
        {4, 0.0f, true},
        {1, 30.0f, false},
        {1, -30.0f, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << int(c.m_u8Mode) << " " << c.m_fSecondX);
        PassiveTrack track;
        Configure(track, &m_Open, c.m_u8Mode);
        // With a maximum of 0 mode 4 has no lead, so its goal is the projection itself: 9, then 9
        // or 0. Mode 1 gets a band of [0.5, 1] instead.
        track.m_fMaxDistance2 = c.m_u8Mode == 4 ? 0.0f : 1.0f;
        track.m_fMinDistance2 = 0.25f;
        Target({0, 0, 0.2f});
        track.Start(nullptr);
        // Start put the parameter at 0, where there is no room to turn back. From 3 the goals at 9
        // and 0 lie on opposite sides.
        track.m_fParameter = 3.0f;
        Target({9, 0, 0.2f});
        // Three frames build up speed but cover at most 0.36, so the camera is still well short of
        // 9.
        for (int i = 0; i < 3; ++i)
        {
            track.Update(0.02f);
        }
        ASSERT_NE(track.m_fSpeed, 0.0f);
        ASSERT_EQ(track.m_fLastDirection, 1.0f);
        Target({c.m_fSecondX, 0, 0.2f});
        track.Update(0.02f);
        EXPECT_EQ(track.m_fSpeed == 0.0f, c.m_bStopped);
        EXPECT_EQ(track.m_fLastDirection, c.m_bStopped ? -1.0f : 1.0f);
    }
}

TEST_F(PassivePathTest, OnALoopTheProjectedSpringGoesTheShorterWay)
{
    struct SCase
    {
        float m_fStart;
        CVector3 m_vTarget;  // projected at
        float m_fDirection;
    };
    // The ways compared, back and forward: from 2 to 38 it is 4 against 36, from 38 to 2 it is 36
    // against 4, from 0 to 20 both are 20, from 25 to 13 it is 12 against 28, and from 5 to 13 it
    // is 32 against 8.
    SCase const aCases[] = {
        {2.0f, {0, 0, 2}, -1.0f},    // 38: back across the seam
        {38.0f, {2, 0, 0}, 1.0f},    // 2: on across the seam
        {0.0f, {10, 0, 10}, 1.0f},   // 20: a tie goes forward
        {25.0f, {10, 0, 3}, -1.0f},  // 13
        {5.0f, {10, 0, 3}, 1.0f},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_fStart);
        PassiveTrack track;
        Configure(track, &m_Loop, 4 | PassiveTrack::eFlagLoop);
        // No lead, so the goal is exactly the projected parameter noted in the rows.
        track.m_fMaxDistance2 = 0.0f;
        Target(c.m_vTarget);
        track.Start(nullptr);
        // Set after Start, which would otherwise leave the camera already at its goal.
        track.m_fParameter = c.m_fStart;
        track.Update(0.02f);
        EXPECT_EQ(track.m_fLastDirection, c.m_fDirection);
        // Turns the difference into a signed move in [-20, 20), so crossing the seam keeps its
        // sign: from 0 to 39.9 gives 59.9, wrapped to 19.9, less 20 is -0.1.
        float const fMoved = KCam::WrapOnLoop(track.m_fParameter - c.m_fStart + 20.0f, 40.0f) - 20.0f;
        EXPECT_GT(fMoved * c.m_fDirection, 0.0f);
        EXPECT_GE(track.m_fParameter, 0.0f);
        EXPECT_LT(track.m_fParameter, 40.0f);
    }
}

// The offset may carry the height up to b or down to b but not across it. A height already past b
// on the offset's side stays as it is: 7 with +1 stays 7, and 1 with -1 stays 1.
TEST_F(PassivePathTest, HeightOffsetStopsAtItsBound)
{
    struct SCase
    {
        float m_fOffset, m_fY, m_fExpected;
    };
    // Targeted height 1, bound 2: b = 3.
    SCase const aCases[] = {
        {1.0f, 0.0f, 1.0f},  {1.0f, 2.5f, 3.0f},  {1.0f, 3.0f, 3.0f}, {1.0f, 7.0f, 7.0f}, {0.0f, 1.0f, 1.0f},
        {-1.0f, 5.0f, 4.0f}, {-1.0f, 4.0f, 3.0f}, {-1.0f, 3.5f, 3.0f}, {-1.0f, 1.0f, 1.0f},
    };
    PassiveTrack track;
    track.m_fHeightBound = 2.0f;
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fOffset << " " << c.m_fY);
        track.m_fCameraHeightOffset = c.m_fOffset;
        CVector3 v{4, c.m_fY, 5};
        // The target differs from the camera in x and z too, so the check also shows that only its
        // height is used.
        track.ApplyCameraOffsetBoundedByHeightFromPath(v, CVector3(9, 1, 9));
        EXPECT_EQ(v, CVector3(4, c.m_fExpected, 5));
    }
    // Each frame starts again from the path point: the offset does not pile up.
    Configure(track, &m_Open, 1);
    // Must follow Configure, which sets the bound to 100.
    track.m_fHeightBound = 2.0f;
    track.m_fCameraHeightOffset = 0.5f;
    Target({5, 0, 2});
    track.Start(nullptr);
    for (int i = 0; i < 10; ++i)
    {
        track.Update(0.02f);
    }
    // Ten offsets of 0.5 piled up would have climbed to the bound at 2.
    EXPECT_FLOAT_EQ(track.m_vPosition.y, 0.5f);
}

// The path along x, the target 4 ahead across it: the view's right axis is
// +x; the leader walking +x wants the look-at point moved by 2 x offset x w.
TEST_F(PassivePathTest, SideOffsetFollowsTheLeaderOnly)
{
    struct SCase
    {
        bool m_bLeader;
        CVector3 m_vDirection;
        float m_fDt;
        float m_fOffset;
    };
    // At speed 2 the first row may move 0.2 in 0.1 s, short of the goal 0.5. The second could move
    // 2 but stops at 0.5. Start gives 0.5 for both directions, so neither the vertical part nor
    // the length of the direction counts.
    SCase const aCases[] = {
        {true, {3, 5, 0}, 0.1f, 0.2f},    // goal 0.5 (factor 0.5), speed 2 for 0.1 s
        {true, {3, 0, 0}, 1.0f, 0.5f},    // reached, not passed
        {true, {0, 0, 7}, 1.0f, 0.0f},    // along the view: no side motion
        {false, {3, 0, 0}, 1.0f, 0.0f},
    };
    CSGLeaf leaf;
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_bLeader << " " << c.m_fDt);
        PassiveTrack track;
        Configure(track, &m_Open, 1 | PassiveTrack::eFlagSideOffset);
        track.m_fSideOffsetFactor = 0.5f;
        track.m_fSideOffsetSpeed = 2.0f;
        m_Service.m_pTargetLeaf = &leaf;
        // The offset needs the leader to be the camera's target leaf. In the last row the target
        // leaf is set but there is no leader, so the direction is ignored.
        m_Game.m_pLeader = c.m_bLeader ? &leaf : nullptr;
        m_Game.m_vDirection = c.m_vDirection;
        CVector3 const vCamera{5, 0, 0};
        CVector3 vLookAt{5, 0, 4};
        track.ModifyTargetPositionWithCurrentTargetOffsetLR(c.m_fDt, vCamera, vLookAt);
        EXPECT_NEAR(track.m_fSideOffset, c.m_fOffset, 1e-6f);
        float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
        // The distance is 4 because the look-at point is 4 from the camera. The offset is a share
        // of the full view width there, hence the factor 2 on the half width.
        track.ComputeFrustrum(4.0f, fHalfWidth, fHalfHeight);
        EXPECT_NEAR(vLookAt.x, 5.0f + 2.0f * c.m_fOffset * fHalfWidth, 1e-5f);
        EXPECT_EQ(vLookAt.z, 4.0f);
        // Start applies it at once; the camera moves with the look-at point and stays on the path.
        m_Service.m_vTargetedPosition = CVector3(5, 0, 4);
        PassiveTrack started;
        Configure(started, &m_Open, 1 | PassiveTrack::eFlagSideOffset);
        started.m_fSideOffsetFactor = 0.5f;
        started.m_fSideOffsetSpeed = 2.0f;
        // Start has no time step to limit the shift, so the whole goal is there at once, even in
        // the row that only reached 0.2 above.
        started.Start(nullptr);
        float const fGoal = c.m_bLeader && c.m_vDirection.x != 0.0f ? 0.5f : 0.0f;
        EXPECT_NEAR(started.m_fSideOffset, fGoal, 1e-6f);
        EXPECT_NEAR(started.m_vTarget.x, 5.0f + 2.0f * fGoal * fHalfWidth, 1e-4f);
        // Mode 1 projects the shifted look-at point, so the camera slides along x by the same
        // amount.
        EXPECT_NEAR(started.m_vPosition.x, started.m_vTarget.x, 1e-4f);
        EXPECT_EQ(started.m_vPosition.z, 0.0f);
        // The leaf is local to this test while the service belongs to the fixture, so the pointer
        // must not outlive it.
        m_Service.m_pTargetLeaf = nullptr;
    }
}

// A loop whose file gives a length of 0 or below, or a target that is not
// finite: the parameter wraps to 0 at once instead of looping forever.
TEST_F(PassivePathTest, LoopWrapEndsForAnyLengthOrTarget)
{
    float const fInf = std::numeric_limits<float>::infinity();
    struct SCase
    {
        float m_fLength;
        CVector3 m_vTarget;
        uint8_t m_u8Mode;
    };
    // Both families of modes are covered: the projected ones add a lead and then wrap, and mode 1
    // is pulled by a target far outside its band, so its parameter keeps being pushed.
    SCase const aCases[] = {
        {0.0f, {3, 0, 0}, 4}, {-5.0f, {3, 0, 0}, 4}, {0.0f, {30, 0, 30}, 1}, {-5.0f, {30, 0, 30}, 1},
        {-5.0f, {30, 0, 0}, 3},
        {40.0f, {fInf, 0, 0}, 4}, {40.0f, {std::nanf(""), 0, 0}, 3}, {40.0f, {-fInf, 0, 0}, 1},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fLength << " " << c.m_vTarget.x << " " << int(c.m_u8Mode));
        CKSpline4L path;
        PassiveLoopSpline(path);
        // Only the length is replaced; the 41 samples stay, so there is still a first sample at
        // the origin to stand on.
        path.m_fTotalLength = c.m_fLength;
        PassiveTrack track;
        Configure(track, &path, uint8_t(c.m_u8Mode | PassiveTrack::eFlagLoop));
        Target(c.m_vTarget);
        track.Start(nullptr);
        for (int i = 0; i < 300; ++i)
        {
            track.Update(0.02f);
        }
        // Holds for the infinite and NaN targets too, which must not get into the parameter and
        // stay there frame after frame.
        EXPECT_TRUE(std::isfinite(track.m_fParameter));
        if (c.m_fLength <= 0.0f)
        {
            EXPECT_EQ(track.m_fParameter, 0.0f);
            EXPECT_EQ(track.m_vPosition, CVector3(0, 0, 0));
        }
        EXPECT_TRUE(std::isfinite(track.m_fSpeed));
    }
}

TEST_F(PassivePathTest, RecordRoundTripsAndRefusesBadFields)
{
    CKLine notASpline;
    CKSpline4L spline;
    PassiveOpenSpline(spline);
    // A handle in the record is an index into this table: 0 is the spline, 1 the line.
    std::vector<IKSerializable*> table = {&spline, &notASpline};
    PassiveTrack saved;
    Configure(saved, &spline, 0x6B);
    saved.m_fLookAtHeight = 1.5f;
    saved.m_fCameraHeightOffset = -0.5f;
    saved.m_fSideOffsetFactor = 0.3f;
    saved.m_fSideOffsetSpeed = 0.7f;
    saved.m_fRollAngle = 0.25f;
    kcamera::Bytes const bytes = kcamera::SaveRecord(saved, table);
    PassiveTrack loaded;
    ASSERT_EQ(kcamera::LoadRecord(loaded, bytes, table), 1);
    EXPECT_EQ(loaded.m_pPath, &spline);
    EXPECT_EQ(loaded.m_u8Flags, 0x6B);
    EXPECT_EQ(loaded.m_fMaxPathSpeed, 6.0f);
    EXPECT_EQ(loaded.GetRollAngle(), 0.25f);
    // Saving again and comparing bytes covers the fields that are not checked one by one.
    EXPECT_EQ(kcamera::SaveRecord(loaded, table), bytes);
    // Every shorter prefix, the empty one included, must fail to load.
    for (size_t uCut = 0; uCut < bytes.size(); ++uCut)
    {
        PassiveTrack cut;
        EXPECT_EQ(kcamera::LoadRecord(cut, kcamera::Bytes(bytes.begin(), bytes.begin() + long(uCut)), table), 0)
            << uCut;
    }
    // The eleven floats end one byte before the record's end; the path's handle is before them.
    size_t const uFloats = bytes.size() - 1 - 11 * 4;
    struct SCase
    {
        char const* m_szWhat;
        size_t m_uAt;
        float m_fValue;
        int m_iLoaded;
    };
    float const fNan = std::nanf("");
    // Offsets count bytes from the first float, so dividing by 4 gives its place: 8 is the third,
    // the squared maximum, and 28 the eighth, the height offset. A negative value is refused for
    // squared distances and speeds but allowed for the height offset, which may point down.
    SCase const aCases[] = {
        {"NaN look-at height", uFloats, fNan, 0},
        {"infinite stiffness", uFloats + 16, std::numeric_limits<float>::infinity(), 0},
        {"NaN roll", uFloats + 40, fNan, 0},
        {"negative squared maximum", uFloats + 8, -1.0f, 0},
        {"negative squared minimum", uFloats + 12, -1.0f, 0},
        {"negative path speed", uFloats + 24, -1.0f, 0},
        {"negative side speed", uFloats + 36, -1.0f, 0},
        {"negative height offset", uFloats + 28, -3.0f, 1},
        {"zero squared maximum", uFloats + 8, 0.0f, 1},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // Each row starts from the good bytes and changes one float, so a refusal can only come
        // from that field.
        kcamera::Bytes bad = bytes;
        std::memcpy(bad.data() + c.m_uAt, &c.m_fValue, 4);
        PassiveTrack track;
        EXPECT_EQ(kcamera::LoadRecord(track, bad, table), c.m_iLoaded);
    }
    // The path's reference: another kind of path fails, none loads a track that does nothing.
    kcamera::Bytes other = bytes;
    uint32_t const u32Line = 1;  // the handle of the table's line
    // The handle is the four bytes just before the floats.
    std::memcpy(other.data() + uFloats - 4, &u32Line, 4);
    PassiveTrack onALine;
    EXPECT_EQ(kcamera::LoadRecord(onALine, other, table), 0);
    PassiveTrack none, noPath;
    ASSERT_EQ(kcamera::LoadRecord(none, kcamera::SaveRecord(noPath, table), table), 1);
    EXPECT_EQ(none.m_pPath, nullptr);
}
// A record written by hand, each field its own value, so a pair swapped in
// both Load and Save shows.
TEST_F(PassivePathTest, HandWrittenRecordPutsEachFieldInItsPlace)
{
    CKSpline4L spline;
    PassiveOpenSpline(spline);
    std::vector<IKSerializable*> table = {&spline};
    kcamera::Bytes bytes = kcamera::WriteRecord(kcamera::SBaseRecord(), {}, table);
    // Appends as many bytes as the argument's type has, so the casts at the calls fix the layout:
    // a plain int for the flags would add four bytes, not one.
    auto const Append = [&bytes](auto a_Value) {
        unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_Value);
        bytes.insert(bytes.end(), p, p + sizeof a_Value);
    };
    Append(uint32_t(0));  // the spline's handle
    for (int i = 1; i <= 11; ++i)
    {
        // 1 to 11 are all different, finite and not negative, so Load's checks pass and a
        // misplaced field shows by its value.
        Append(float(i));
    }
    Append(uint8_t(0x6B));
    PassiveTrack track;
    ASSERT_EQ(kcamera::LoadRecord(track, bytes, table), 1);
    EXPECT_EQ(track.m_pPath, &spline);
    // Listed in file order; this order is what the test pins down.
    float const* const apfLoaded[11] = {
        &track.m_fLookAtHeight, &track.m_fHeightBound,        &track.m_fMaxDistance2,     &track.m_fMinDistance2,
        &track.m_fStiffness,    &track.m_fDamping,            &track.m_fMaxPathSpeed,     &track.m_fCameraHeightOffset,
        &track.m_fSideOffsetFactor, &track.m_fSideOffsetSpeed, &track.m_fRollAngle,
    };
    for (int i = 0; i < 11; ++i)
    {
        // The message counts the path's handle as field 1, so the first float is field 2.
        EXPECT_EQ(*apfLoaded[i], float(i + 1)) << "field " << i + 2;
    }
    EXPECT_EQ(track.m_u8Flags, 0x6B);
}
}  // namespace

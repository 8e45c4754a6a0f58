// The classic follow camera on a service the test drives: its start, the four
// placements, the turn by the camera stick, the distance pull-back, the
// frozen position and the first-person view.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace
{
using namespace KCam;

// Poses (look-at height, camera height, distance): far (2, 3, 9), near (1, 1, 3),
// default (1.5, 2, 6); turn speed 1, turn smoother speed 2.
class ClassicTrackTest : public ::testing::Test
{
protected:
    ClassicTrackTest()
    {
        m_Service.SetSceneOutput(&m_Output);
        std::vector<IKSerializable*> table;
        kcamera::SBaseRecord base;
        EXPECT_EQ(kcamera::LoadRecord(m_Track, kcamera::WriteRecord(base, kcamera::ClassicFields(), table), table), 1);
        m_Service.m_pActiveCamera = &m_Track;
        SetLeafAxes(g_unitYVector, g_unitZVector);
    }
    void SetLeafAxes(CVector3 const& a_vUp, CVector3 const& a_vForward)
    {
        LwMatrix& m = m_Leaf.WorldMatrix();
        m.up = a_vUp;
        m.at = a_vForward;
        m.right = Cross(a_vUp, a_vForward);
    }

    kwn::CLoadingWorld m_W;
    kcamera::CQuietOutput m_Output;
    kcamera::CScriptedSticks m_Sticks;
    CKSrvCameraService m_Service;
    CKCameraClassicTrack m_Track;
    CSGLeaf m_Leaf;
};

TEST_F(ClassicTrackTest, SwitchWithoutBlendStartsJustBehindTheTargetsForwardAxis)
{
    for (bool bLeaf : {true, false})
    {
        SetLeafAxes(g_unitYVector, {0.6f, 0.0f, 0.8f});
        m_Service.m_pTargetLeaf = bLeaf ? &m_Leaf : nullptr;
        m_Service.m_vTargetedPosition = {1, 0, 2};
        m_Service.m_u32Flags = CKSrvCamera::eFlagSwitchTransition;
        m_Service.m_fTransitionDuration = 0.0f;
        m_Track.m_vPosition = {50, 50, 50};
        m_Track.Start(nullptr);
        EXPECT_EQ(m_Track.m_vTarget, CVector3(1, 1.5f, 2));
        CVector3 const vExpected = bLeaf ? CVector3(1 - 0.006f, 1.5f, 2 - 0.008f) : CVector3(1.01f, 1.5f, 2);
        EXPECT_NEAR(m_Track.m_vPosition.x, vExpected.x, 1e-6) << bLeaf;
        EXPECT_NEAR(m_Track.m_vPosition.y, vExpected.y, 1e-6) << bLeaf;
        EXPECT_NEAR(m_Track.m_vPosition.z, vExpected.z, 1e-6) << bLeaf;
    }
    // With a blend running, the position stays where it was.
    m_Service.m_fTransitionDuration = 1.0f;
    m_Track.m_vPosition = {50, 50, 50};
    m_Track.Start(nullptr);
    EXPECT_EQ(m_Track.m_vPosition, CVector3(50, 50, 50));
}

// The target at the origin, the camera last at (3, 2, 4), the look-at last at
// (-2, 1.5, 0) and the service's final camera at (3, 0, 4).
TEST_F(ClassicTrackTest, FourPlacementModes)
{
    struct SCase
    {
        char const* m_szName;
        uint32_t m_u32TrackFlags;
        CVector3 m_vLeafUp;
        CVector3 m_vCamera;
    };
    CVector3 const vHorizontal{0.6f, 0.0f, 0.8f};
    SCase const cases[] = {
        {"none: from the final camera", 0, g_unitYVector, {3.6f, 3.5f, 4.8f}},
        {"behind the facing", CKCameraClassicTrack::eTrackBehindFacing, g_unitYVector, {0, 3.5f, -6}},
        {"trailing the look-at's motion", CKCameraClassicTrack::eTrackTrailing, g_unitYVector, {-6, 3.5f, 0}},
        {"square to an upright target", CKCameraClassicTrack::eTrackSquareToUp, g_unitYVector, {3.6f, 3.5f, 4.8f}},
        // Up along the view: no plane to stand in, so this frame places as without a mode.
        {"square to an up along the view", CKCameraClassicTrack::eTrackSquareToUp, vHorizontal, {3.6f, 3.5f, 4.8f}},
        // Up leaning towards +z: the camera stands square to it, in the plane of the up axis and the view.
        {"square to a leaning target", CKCameraClassicTrack::eTrackSquareToUp, {0, 0.6f, 0.8f},
         {2.462188f, 1.5f + 2.0f - 4.377223f, 3.282917f}},
    };
    for (SCase const& c : cases)
    {
        SetLeafAxes(c.m_vLeafUp, g_unitZVector);
        m_Service.m_pTargetLeaf = &m_Leaf;
        m_Service.m_vTargetedPosition = g_nullVector;
        m_Service.m_vCurrentPosition = {3, 0, 4};
        m_Service.m_u32Flags = 0;
        m_Track.m_u32TrackFlags = c.m_u32TrackFlags;
        m_Track.m_vPosition = {3, 2, 4};
        m_Track.m_vTarget = {-2, 1.5f, 0};
        for (int iFrame = 0; iFrame < 2; ++iFrame)  // the trailing direction is kept when the target stands still
        {
            m_Track.Update(0.02f);
            EXPECT_EQ(m_Track.m_vTarget, CVector3(0, 1.5f, 0)) << c.m_szName;
            EXPECT_NEAR(m_Track.m_vPosition.x, c.m_vCamera.x, 1e-5) << c.m_szName << " frame " << iFrame;
            EXPECT_NEAR(m_Track.m_vPosition.y, c.m_vCamera.y, 1e-5) << c.m_szName << " frame " << iFrame;
            EXPECT_NEAR(m_Track.m_vPosition.z, c.m_vCamera.z, 1e-5) << c.m_szName << " frame " << iFrame;
            if (c.m_u32TrackFlags != CKCameraClassicTrack::eTrackTrailing)
            {
                break;
            }
        }
    }
}

// The stick turns the camera round the target; while the first slide holds
// the camera (occlusion bit 2) the step is 0.025 s whatever the frame.
TEST_F(ClassicTrackTest, StickTurnsRoundTheTargetWithTheSlidingTimeStepWhileSlid)
{
    for (bool bSlid : {false, true})
    {
        m_Service.m_pTargetLeaf = nullptr;
        m_Service.m_vTargetedPosition = g_nullVector;
        m_Service.m_u32Flags = 0;
        m_Service.m_u8OcclusionState = bSlid ? CKSrvCamera::eOcclusionSlid : 0;
        m_Track.m_u32Flags = CKCameraClassicTrack::eCameraStickTurns;
        m_Track.m_u32TrackFlags = 0;
        m_Track.m_TurnSmoother = {0.0f, 2.0f, 0.0f};
        m_Track.m_vPosition = {0, 3.5f, -6};
        m_Track.m_vTarget = {0, 1.5f, 0};
        m_Sticks.m_Camera = {1.0f, 0.0f};
        m_Track.Update(0.1f);
        float const fStep = bSlid ? 0.025f : 0.1f;
        float const fTurn = -2.0f * fStep;  // the smoothed angle after one step
        EXPECT_NEAR(m_Track.m_TurnSmoother.m_fCurrent, fTurn, 1e-6);
        // The side move of 6 tan(turn) 6 step, then placed back at the default distance.
        float const fAngle = std::atan(std::fabs(6.0f * std::tan(fTurn) * fStep));
        CVector3 const vFlat{m_Track.m_vPosition.x, 0.0f, m_Track.m_vPosition.z};
        EXPECT_NEAR(Length(vFlat), 6.0f, 1e-4);
        EXPECT_NEAR(std::atan2(-vFlat.x, -vFlat.z), fAngle, 1e-5) << bSlid;
        EXPECT_TRUE(m_Track.m_u32Flags & CKCameraClassicTrack::eCameraPlayerMoved);
    }
    // Stick released: the turn restarts from 0.
    m_Sticks.m_Camera = {0.0f, 0.0f};
    m_Track.Update(0.1f);
    EXPECT_EQ(m_Track.m_TurnSmoother.m_fCurrent, 0.0f);
    EXPECT_FALSE(m_Track.m_u32Flags & CKCameraClassicTrack::eCameraPlayerMoved);
}

// The stick's y moves between the poses (camera flag bit 3): up towards the
// near pose, down towards the far one, scaled by the deflection; released, back
// to the default pose unless the camera turns while the first slide holds it.
TEST_F(ClassicTrackTest, StickMovesBetweenThePosesAndReleasedGoesBackToTheDefault)
{
    struct SCase
    {
        char const* m_szName;
        CVector2 m_Stick;
        uint8_t m_u8Occlusion;
        float m_fDistanceTarget;  // the distance offset's target afterwards
    };
    SCase const cases[] = {
        {"up half way", {0.0f, 0.5f}, 0, (3.0f - 6.0f) * 0.5f},
        {"down fully", {0.0f, -1.0f}, 0, 9.0f - 6.0f},
        {"released", {0.0f, 0.0f}, 0, 0.0f},
        {"released while turning and slid", {1.0f, 0.0f}, CKSrvCamera::eOcclusionSlid, 1.25f},
    };
    for (SCase const& c : cases)
    {
        m_Service.m_pTargetLeaf = nullptr;
        m_Service.m_vTargetedPosition = g_nullVector;
        m_Service.m_vCurrentPosition = {0, 0, -6};
        m_Service.m_u32Flags = 0;
        m_Service.m_u8OcclusionState = c.m_u8Occlusion;
        m_Track.m_u32Flags = CKCameraClassicTrack::eCameraPoseByStick | CKCameraClassicTrack::eCameraStickTurns;
        m_Track.m_DistanceOffset = {1.25f, 4.0f, 1.25f};
        m_Track.m_vPosition = {0, 3.5f, -7.25f};
        m_Track.m_vTarget = {0, 1.5f, 0};
        m_Sticks.m_Camera = c.m_Stick;
        m_Track.Update(0.1f);
        EXPECT_NEAR(m_Track.m_DistanceOffset.m_fTarget, c.m_fDistanceTarget, 1e-5) << c.m_szName;
        EXPECT_EQ(bool(m_Track.m_u32Flags & CKCameraClassicTrack::eCameraPlayerMoved),
                  c.m_Stick.x != 0.0f || c.m_Stick.y != 0.0f)
            << c.m_szName;
    }
}

// Back-alignment puts the camera behind the target's facing: at once, through
// the alignment spring, or a step per frame until it arrives.
TEST_F(ClassicTrackTest, BackAlignmentPutsTheCameraBehindTheTarget)
{
    m_Service.m_pTargetLeaf = &m_Leaf;
    m_Service.m_vTargetedPosition = {1, 0, 1};
    m_Leaf.LocalMatrix().at = g_unitZVector;
    m_Track.m_u32Flags = 0;
    m_Track.m_vPosition = {7, 3, 1};
    m_Track.BackAlignCamera();
    EXPECT_EQ(m_Track.m_vPosition, CVector3(1, 3, -5));

    // Through the spring: part of the way in a frame.
    m_Track.m_u32Flags = CKCameraClassicTrack::eCameraAlignBySpring;
    m_Track.m_vPosition = {7, 3, 1};
    m_Track.m_vAlignVelocity = g_nullVector;
    m_Service.m_u8OcclusionState = CKSrvCamera::eOcclusionSlid;  // a step of 0.025
    m_Track.AlignCameraOnVector(g_unitZVector);
    EXPECT_LT(m_Track.m_vPosition.x, 7.0f);
    EXPECT_GT(m_Track.m_vPosition.x, 1.0f);
    EXPECT_EQ(m_Track.m_vPosition.y, 3.0f);

    // Frame by frame: swings round and snaps onto the goal, then stops.
    m_Track.m_u32Flags = 0;
    m_Track.m_vPosition = {7, 3, 1};
    m_Track.m_vTarget = {1, 1.5f, 1};
    int iFrames = 0;
    do
    {
        m_Track.BackAlignCameraFrameByFrame();
        m_Track.m_vTarget = {1, 1.5f, 1};
    } while ((m_Track.m_u32TrackFlags & CKCameraClassicTrack::eTrackBackAligning) && ++iFrames < 2000);
    EXPECT_LT(iFrames, 2000);
    EXPECT_NEAR(m_Track.m_vPosition.x, 1.0f, 1e-5);
    EXPECT_NEAR(m_Track.m_vPosition.z, -5.0f, 1e-5);
    EXPECT_EQ(m_Track.m_TurnSmoother.m_fCurrent, 0.0f);
}

// Bit 4 is the back-alignment input on this track; only the base's bit 12
// makes its position count as valid for ground tests.
TEST_F(ClassicTrackTest, PositionIsValidForGroundTestsByBit12NotByTheBackAlignmentBit)
{
    m_Track.m_u32Flags = CKCameraClassicTrack::eCameraBackAlign;
    EXPECT_FALSE(m_Track.GetCameraPositionAlwaysValidForGroundTest());
    m_Track.m_u32Flags = IKCamera::eFlagGroundContact;
    EXPECT_TRUE(m_Track.GetCameraPositionAlwaysValidForGroundTest());
}

TEST_F(ClassicTrackTest, BeyondOneAndAHalfFarDistancesTheCameraIsPulledToExactlyTheFarDistance)
{
    struct SCase
    {
        CVector3 m_vCamera;
        bool m_bMoved;
        float m_fHorizontal;
    };
    SCase const cases[] = {{{13.4f, 5, 0}, false, 13.4f}, {{0, -3, 14}, true, 9.0f}, {{30, 8, 40}, true, 9.0f}};
    for (SCase const& c : cases)
    {
        CVector3 vCamera = c.m_vCamera;
        CVector3 const vLookAt{0, 1, 0};
        EXPECT_EQ(m_Track.CheckAndRepairCameraPositionIfTooFarFromTarget(vLookAt, vCamera), c.m_bMoved);
        EXPECT_NEAR(LengthXZ(Sub(vCamera, vLookAt)), c.m_fHorizontal, 1e-4);
        // Pulled along the line from the look-at point.
        EXPECT_NEAR(Length(Cross(Sub(vCamera, vLookAt), Sub(c.m_vCamera, vLookAt))), 0.0f, 1e-3);
    }
}

TEST_F(ClassicTrackTest, FrozenPositionLetsTheLookAtFollowTheTarget)
{
    m_Service.m_pTargetLeaf = &m_Leaf;
    m_Service.m_vCurrentPosition = {3, 0, 4};
    m_Track.m_u32Flags = CKCameraClassicTrack::eCameraFrozen;
    m_Track.m_u32TrackFlags = CKCameraClassicTrack::eTrackBehindFacing;
    m_Track.m_vPosition = {7, 7, 7};
    for (float fX : {1.0f, 2.0f, 5.0f})
    {
        m_Service.m_vTargetedPosition = {fX, 0, 0};
        m_Track.Update(0.02f);
        EXPECT_EQ(m_Track.m_vTarget, CVector3(fX, 1.5f, 0));
        EXPECT_EQ(m_Track.m_vPosition, CVector3(7, 7, 7));
    }
    m_Track.AlignCameraOnVector(g_unitXVector);
    m_Track.BackAlignCameraFrameByFrame();
    EXPECT_EQ(m_Track.m_vPosition, CVector3(7, 7, 7));
}

TEST_F(ClassicTrackTest, FirstPersonViewSetsItsFlagsAndLeavesFixedSpeedsWhenItEnds)
{
    m_Service.m_vTargetedPositionFound = {1, 0, 1};
    m_Track.m_u32Flags = 0x3162;
    m_Track.m_u8SmoothCameraSet = 5;
    m_Track.m_u8SmoothTargetSet = 6;
    m_Track.m_u8SecuritizeSet = 7;
    m_Track.m_vPosition = {1, 2, -5};
    m_Track.m_vTarget = {1, 1.5f, 1};

    m_Track.m_u32TrackFlags = 0;  // not allowed: nothing happens
    m_Track.SetFirstPersonCamera(true);
    EXPECT_FALSE(m_Track.GetFirstPersonCamera());
    EXPECT_EQ(m_Track.m_u32Flags, 0x3162u);

    m_Track.m_u32TrackFlags = CKCameraClassicTrack::eTrackFirstPersonAllowed;
    m_Track.SetFirstPersonCamera(true);
    EXPECT_TRUE(m_Track.GetFirstPersonCamera());
    EXPECT_EQ(m_Track.m_u32Flags, 0x1E0u);
    EXPECT_EQ(m_Track.m_u8SmoothCameraSet, 2);
    EXPECT_EQ(m_Track.m_u8SmoothTargetSet, 2);
    EXPECT_EQ(m_Track.m_u8SecuritizeSet, 0);
    EXPECT_EQ(m_Track.m_vPosition, CVector3(1, 1.5f, 1));
    EXPECT_EQ(m_Track.m_vTarget, CVector3(1, 1.5f, 2)) << "looking the old way";

    // In the view the camera is at the eye; a too steep pitch is dropped.
    m_Sticks.m_Camera = {0.0f, -1.0f};
    m_Track.Update(0.1f);
    EXPECT_EQ(m_Track.m_vPosition, CVector3(1, 1.6f, 1));
    EXPECT_NEAR(m_Track.m_vTarget.y - m_Track.m_vPosition.y, 0.1f / std::sqrt(1.01f), 1e-5);
    m_Track.Update(10.0f);
    EXPECT_NEAR(m_Track.m_vTarget.y - m_Track.m_vPosition.y, 0.1f / std::sqrt(1.01f), 1e-5);

    m_Track.SetFirstPersonCamera(false);
    EXPECT_FALSE(m_Track.GetFirstPersonCamera());
    EXPECT_EQ(m_Track.m_u32Flags, 0x3162u);
    EXPECT_EQ(m_Track.m_u8SmoothCameraSet, 5);
    EXPECT_EQ(m_Track.m_u8SmoothTargetSet, 6);
    EXPECT_EQ(m_Track.m_u8SecuritizeSet, 7);
    EXPECT_FLOAT_EQ(m_Track.m_fTurnSpeed, 1.0471976f);
    EXPECT_FLOAT_EQ(m_Track.m_fOffsetSmoothingSpeed, 10.0f);
    EXPECT_FLOAT_EQ(m_Track.m_TurnSmoother.m_fSpeed, 3.1415927f);
    for (CSmoothedFloat32Linear const* p :
         {&m_Track.m_LookAtHeightOffset, &m_Track.m_CameraHeightOffset, &m_Track.m_DistanceOffset})
    {
        EXPECT_EQ(p->m_fSpeed, 10.0f);
        EXPECT_EQ(p->m_fTarget, 0.0f);
        EXPECT_EQ(p->m_fCurrent, 0.0f);
    }
    EXPECT_EQ(m_Track.m_vTarget, CVector3(1, 1.5f, 1));
    EXPECT_NEAR(m_Track.m_vPosition.z, 1.0f - 0.01f, 1e-6) << "0.01 back from the look-at";
}
}  // namespace

// The second follow camera on a service the test drives: its level record,
// Start and the first re-aim, the accelerated turn and zoom, the framing
// positions, the side offset, the vertical limit, and on the collision level
// its sight lines and the occlusion spring over the wall edge.
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace
{
using namespace KCam;
using Track2 = CKCameraClassicTrack2;

// Zoom 4 max, 8 per s²; turn 90°/s max, 180°/s²; target heights 0.5, 2, 1, 0.8;
// (distance, camera height): near (3, 1), far (10, 5), default (6, 2.5),
// close (4, 9 never used); side factor 0.5 at 1/s; vertical speed 3; above
// ground 0.4; zoom delay 1.
std::vector<float> Track2Fields()
{
    return {4, 8, 90, 180, 0.5f, 2, 1, 0.8f, 3, 1, 10, 5, 6, 2.5f, 4, 9, 0.5f, 1, 3, 0.4f, 1};
}

class CTrack2Game : public CDefaultGameManager
{
public:
    CSGLeaf* GetLeaderLeaf() override { return m_pLeader; }
    CVector3 GetLeaderTargetedDirection() override { return m_vDirection; }
    bool ExtIsPadLeftRightInverted() override { return m_bInverted; }
    CSGLeaf* m_pLeader = nullptr;
    CVector3 m_vDirection;
    bool m_bInverted = false;
};

class Track2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_World.Import());
        m_World.m_W.m_World.m_pPages->SetKGameManager(&m_Game);
        std::vector<IKSerializable*> table;
        kcamera::SBaseRecord base;
        ASSERT_EQ(kcamera::LoadRecord(m_Track, kcamera::WriteRecord(base, Track2Fields(), table), table), 1);
        ASSERT_EQ(m_Track.PostLoad(eSerializationLevel), 1);
        ASSERT_NE(m_Track.m_pMatrix, nullptr);
        Service().m_pTargetLeaf = &m_Leaf;
        Target({0, 0, 0});
        Service().m_vCurrentAt = g_unitZVector;  // the final camera looks along +z
    }
    void TearDown() override
    {
        m_Track.Destroy();
        m_World.m_W.m_World.m_pPages->SetKGameManager(nullptr);
    }
    CKSrvCamera& Service() { return *m_World.m_pCamera; }
    void Target(CVector3 const& a_v)
    {
        Service().m_vTargetedPosition = Service().m_vTargetedPositionFound = a_v;
    }
    CMatrix34& M() { return *m_Track.m_pMatrix; }
    CVector3 Offsets() const
    {
        return {m_Track.m_fCurrentTargetHeight, m_Track.m_fCurrentDistance, m_Track.m_fCurrentCameraHeight};
    }
    void SetOffsets(CVector3 const& a_v)
    {
        m_Track.m_fCurrentTargetHeight = a_v.x;
        m_Track.m_fCurrentDistance = a_v.y;
        m_Track.m_fCurrentCameraHeight = a_v.z;
    }

    kcamera::CCameraWorld m_World;
    kcamera::CScriptedSticks m_Sticks;
    CTrack2Game m_Game;
    CSGLeaf m_Leaf;
    Track2 m_Track;
};

void Track2ExpectNear(CVector3 const& a_vActual, CVector3 const& a_vExpected, float a_fTolerance, char const* a_szWhat)
{
    EXPECT_NEAR(a_vActual.x, a_vExpected.x, a_fTolerance) << a_szWhat;
    EXPECT_NEAR(a_vActual.y, a_vExpected.y, a_fTolerance) << a_szWhat;
    EXPECT_NEAR(a_vActual.z, a_vExpected.z, a_fTolerance) << a_szWhat;
}

// ---- Level record -------------------------------------------------------------------------

TEST(Track2Record, RoundTripsAndEveryShortOrNonFiniteRecordFails)
{
    std::vector<IKSerializable*> table;
    kcamera::SBaseRecord base;
    base.m_u32Flags = 0x3000;
    std::vector<float> fields = Track2Fields();
    for (size_t i = 0; i < fields.size(); ++i)
    {
        fields[i] += 0.125f * float(i);  // a swapped pair shows
    }
    kcamera::Bytes const bytes = kcamera::WriteRecord(base, fields, table);
    Track2 track;
    ASSERT_EQ(kcamera::LoadRecord(track, bytes, table), 1);
    EXPECT_FLOAT_EQ(track.m_fMaxZoomSpeed, fields[0]);
    EXPECT_FLOAT_EQ(track.m_fTurnAcceleration, fields[3]);
    EXPECT_FLOAT_EQ(track.m_afTargetHeight[3], fields[7]);
    EXPECT_FLOAT_EQ(track.m_afDistance[1], fields[10]);
    EXPECT_FLOAT_EQ(track.m_afCameraHeight[1], fields[11]);
    EXPECT_FLOAT_EQ(track.m_afCameraHeight[3], fields[15]);
    EXPECT_FLOAT_EQ(track.GetAboveGroundHeight(), fields[19]);
    EXPECT_FLOAT_EQ(track.m_fZoomDelay, fields[20]);
    // Every field in its own member, in the record's order.
    float const* const apfLoaded[21] = {
        &track.m_fMaxZoomSpeed,     &track.m_fZoomAcceleration, &track.m_fMaxTurnSpeed,     &track.m_fTurnAcceleration,
        &track.m_afTargetHeight[0], &track.m_afTargetHeight[1], &track.m_afTargetHeight[2], &track.m_afTargetHeight[3],
        &track.m_afDistance[0],     &track.m_afCameraHeight[0], &track.m_afDistance[1],     &track.m_afCameraHeight[1],
        &track.m_afDistance[2],     &track.m_afCameraHeight[2], &track.m_afDistance[3],     &track.m_afCameraHeight[3],
        &track.m_fSideOffsetFactor, &track.m_fSideOffsetSpeed,  &track.m_fMaxVerticalSpeed, &track.m_fAboveGroundHeight,
        &track.m_fZoomDelay,
    };
    for (size_t i = 0; i < 21; ++i)
    {
        EXPECT_EQ(*apfLoaded[i], fields[i]) << "field " << i + 1;
    }
    EXPECT_EQ(kcamera::SaveRecord(track, table), bytes);

    for (size_t n = 0; n < bytes.size(); ++n)
    {
        Track2 cut;
        EXPECT_EQ(kcamera::LoadRecord(cut, kcamera::Bytes(bytes.begin(), bytes.begin() + long(n)), table), 0) << n;
    }
    for (float fBad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        for (size_t i : {size_t(0), size_t(8), size_t(20)})
        {
            std::vector<float> bad = Track2Fields();
            bad[i] = fBad;
            Track2 t;
            EXPECT_EQ(kcamera::LoadRecord(t, kcamera::WriteRecord(base, bad, table), table), 0) << i;
        }
    }
}

// ---- Start and the first update -----------------------------------------------------------

TEST_F(Track2Test, StartPlacesAtTheDefaultFramingBehindTheFinalCameraOrFromTheStartPosition)
{
    Target({1, 2, 3});
    m_Track.Start(nullptr);
    Track2ExpectNear(m_Track.m_vPosition, {1, 4.5f, -3}, 1e-5f, "behind along the final camera's forward axis");
    Track2ExpectNear(CVector3(M().pos), m_Track.m_vPosition, 0.0f, "matrix position");
    CVector3 const vAt = Normalized(Sub({1, 3, 3}, m_Track.m_vPosition));
    Track2ExpectNear(CVector3(M().at), vAt, 1e-5f, "aimed at the look-at point");
    Track2ExpectNear(Offsets(), {1, 6, 2.5f}, 1e-5f, "offsets of the default framing");
    EXPECT_EQ(m_Track.m_vLastTargetedPosition, CVector3(1, 2 - 0.00001f, 3));
    EXPECT_EQ(m_Track.m_u8State, Track2::c_u8StateExplore);

    CVector3 const vStart{4, 9, 7};  // d = (-0.6, 0, -0.8) towards the target
    m_Track.Start(&vStart);
    Track2ExpectNear(m_Track.m_vPosition, {1 + 3.6f, 4.5f, 3 + 4.8f}, 1e-5f, "from the start position");
}

// The target has not moved, yet the first update after Start places the
// camera from the offsets; the next one, with the target still, does not.
TEST_F(Track2Test, FirstUpdateAfterStartReaims)
{
    m_Track.Start(nullptr);
    m_Track.m_fCurrentDistance = 4.0f;
    m_Track.Update(0.1f);
    EXPECT_NEAR(LengthXZ(m_Track.m_vPosition), 4.0f, 1e-5);
    m_Track.m_fCurrentDistance = 5.0f;
    m_Track.Update(0.1f);
    EXPECT_NEAR(LengthXZ(m_Track.m_vPosition), 4.0f, 1e-5);
}

// In the service's frame with both repairs, on the flat ground: the target
// walks away along +z for 3 s; the final camera follows behind it, looks at
// the point above it, and the framing keeps the default distance.
TEST_F(Track2Test, FollowsAWalkingTargetInTheServicesFrame)
{
    CKSrvCamera& s = Service();
    m_Track.m_u32Flags = IKCamera::eFlagGroundContact | IKCamera::eFlagOcclusionRepair;
    m_Leaf.WorldMatrix().pos = {10, 0, 2};
    s.m_vCurrentPosition = {10, 3, -4};
    s.m_vCurrentAt = g_unitZVector;
    s.m_pPendingCamera = &m_Track;
    for (int iFrame = 0; iFrame < 150; ++iFrame)
    {
        m_Leaf.WorldMatrix().pos = {10, 0, 2 + 0.05f * float(iFrame)};
        s.UpdateFrame(0.02f);
    }
    ASSERT_EQ(s.m_pActiveCamera, &m_Track);
    CVector3 const t = CVector3(m_Leaf.WorldMatrix().pos);
    EXPECT_NEAR(m_Track.m_fCurrentDistance, 6.0f, 1e-3);
    EXPECT_NEAR(m_Track.m_vPosition.x, 10.0f, 1e-3);
    EXPECT_NEAR(t.z - m_Track.m_vPosition.z, 6.0f, 0.1f) << "behind the target at the default distance";
    EXPECT_GT(m_Track.m_vPosition.y, t.y);
    CVector3 const vLookAt{t.x, t.y + m_Track.m_fCurrentTargetHeight, t.z};
    EXPECT_GT(Dot(s.m_vCurrentAt, Normalized(Sub(vLookAt, s.m_vCurrentPosition))), 0.9999f) << "looks at the look-at point";
}

// ---- Turn and zoom ------------------------------------------------------------------------

// Acceleration 180°/s² over 0.1 s: 18°/s a step. The stick's x is negated
// unless the pad is inverted; a push against the turn first stops it.
TEST_F(Track2Test, TurnAcceleratesResetsOnAReversalAndTurnsRoundTheLookAt)
{
    struct SCase
    {
        float m_fSpeed, m_fStickX;
        bool m_bInverted;
        float m_fExpected;
    };
    SCase const aCases[] = {
        {0, -1, false, 18},  {50, -1, false, 68}, {50, 1, false, -18}, {50, 1, true, 68},
        {-50, 1, false, -68}, {85, -1, false, 90}, {50, 0, false, 0},   {-50, -0.5f, false, 9},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fSpeed << " " << c.m_fStickX << " " << c.m_bInverted);
        m_Sticks.m_Camera = {};
        m_Track.Start(nullptr);
        m_Track.Update(0.1f);
        CVector3 const vBefore = Sub(m_Track.m_vPosition, m_Track.m_vTarget);
        m_Track.m_fTurnSpeed = c.m_fSpeed;
        m_Game.m_bInverted = c.m_bInverted;
        m_Sticks.m_Camera = {c.m_fStickX, 0.0f};
        uint32_t const u32Input = m_Track.ExploreComputeOffsetsAndRotationFromInputs(0.1f, M());
        EXPECT_NEAR(m_Track.m_fTurnSpeed, c.m_fExpected, 1e-4);
        EXPECT_EQ(u32Input, c.m_fStickX != 0.0f ? uint32_t(Track2::eInputTurned) : 0u);
        EXPECT_EQ((m_Track.m_u32Flags & Track2::eCameraPlayerMoved) != 0, c.m_fStickX != 0.0f);
        // Turned round the vertical through the look-at point by speed x dt degrees.
        CVector3 const vAfter = Sub(CVector3(M().pos), m_Track.m_vTarget);
        EXPECT_NEAR(vAfter.y, vBefore.y, 1e-4);
        EXPECT_NEAR(LengthXZ(vAfter), LengthXZ(vBefore), 1e-4);
        float const fTurned =
            std::acos(std::clamp(Dot(NormalizedXZ(vAfter), NormalizedXZ(vBefore)), -1.0f, 1.0f)) * c_fRadToDeg;
        EXPECT_NEAR(fTurned, std::fabs(c.m_fExpected) * 0.1f, 2e-2);
    }
}

TEST_F(Track2Test, ZoomSpeedAcceleratesAndResetsOnAReversal)
{
    struct SCase
    {
        float m_fSpeed, m_fStickY, m_fExpected;
    };
    SCase const aCases[] = {{0, 1, 0.8f}, {2, 1, 2.8f}, {2, -1, -0.8f}, {-2, 0.5f, 0.4f}, {3.5f, 1, 4}, {-3.5f, -1, -4}};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fSpeed << " " << c.m_fStickY);
        m_Track.Start(nullptr);
        m_Track.m_fZoomSpeed = c.m_fSpeed;
        m_Sticks.m_Camera = {0.0f, c.m_fStickY};
        EXPECT_EQ(m_Track.ExploreComputeOffsetsAndRotationFromInputs(0.1f, M()), uint32_t(Track2::eInputZoomed));
        EXPECT_NEAR(m_Track.m_fZoomSpeed, c.m_fExpected, 1e-5);
    }
    // A frame without zoom input ends with the zoom speed at 0; one with it keeps it.
    m_Track.Start(nullptr);
    m_Sticks.m_Camera = {0.0f, 1.0f};
    m_Track.Update(0.1f);
    EXPECT_NEAR(m_Track.m_fZoomSpeed, 0.8f, 1e-5);
    m_Sticks.m_Camera = {};
    m_Track.Update(0.1f);
    EXPECT_EQ(m_Track.m_fZoomSpeed, 0.0f);
}

// One step of 0.1 s from rest: the zoom moves 0.08. The heights always take
// part; the distance only while below the near distance (pulling back) or
// above the far distance (pushing out).
TEST_F(Track2Test, ZoomAlwaysMovesTheHeightsAndTheDistanceOnlyBeyondThePositionsLimit)
{
    struct SCase
    {
        float m_fStickY;
        CVector3 m_vStart;     // target height, distance, camera height
        CVector3 m_vExpected;
    };
    SCase const aCases[] = {
        // Towards near (0.5, 3, 1): gaps (-0.5, -, -1.5) → ratio 0.08 / 1.5.
        {-1, {1, 6, 2.5f}, {1 - 0.5f * 0.08f / 1.5f, 6, 2.5f - 0.08f}},
        // Below the near distance: gaps (-0.5, 1, -1.5).
        {-1, {1, 2, 2.5f}, {1 - 0.5f * 0.08f / 1.5f, 2 + 0.08f / 1.5f, 2.5f - 0.08f}},
        // Towards far (2, 10, 5): gaps (1, -, 2.5).
        {1, {1, 6, 2.5f}, {1 + 0.08f / 2.5f, 6, 2.5f + 0.08f}},
        // Above the far distance: gaps (1, -2, 2.5).
        {1, {1, 12, 2.5f}, {1 + 0.08f / 2.5f, 12 - 2 * 0.08f / 2.5f, 2.5f + 0.08f}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fStickY << " distance " << c.m_vStart.y);
        m_Track.Start(nullptr);
        SetOffsets(c.m_vStart);
        m_Track.m_fZoomSpeed = 0.0f;
        m_Sticks.m_Camera = {0.0f, c.m_fStickY};
        m_Track.ExploreComputeOffsetsAndRotationFromInputs(0.1f, M());
        Track2ExpectNear(Offsets(), c.m_vExpected, 1e-5f, "offsets");
    }
}

TEST_F(Track2Test, MovedOffsetsArriveTogetherAndPositionThreesCameraHeightIsNeverUsed)
{
    SetOffsets({1, 6, 2.5f});  // far is (2, 10, 5): gaps 1, 4, 2.5
    EXPECT_TRUE(m_Track.AdaptTargetAndCameraCurrentOffset(1.0f, Track2::eCT2PositionFar, Track2::eOffsetAll));
    Track2ExpectNear(Offsets(), {1.25f, 7, 3.125f}, 1e-5f, "a quarter of each gap");
    EXPECT_TRUE(m_Track.AdaptTargetAndCameraCurrentOffset(-100.0f, Track2::eCT2PositionFar, Track2::eOffsetAll));
    Track2ExpectNear(Offsets(), {2, 10, 5}, 0.0f, "all arrive, none passes");
    EXPECT_FALSE(m_Track.AdaptTargetAndCameraCurrentOffset(1.0f, Track2::eCT2PositionFar, Track2::eOffsetAll));

    SetOffsets({1, 6, 2.5f});  // close is (0.8, 4, -)
    EXPECT_TRUE(m_Track.AdaptTargetAndCameraCurrentOffset(1.0f, Track2::eCT2PositionClose, Track2::eOffsetAll));
    Track2ExpectNear(Offsets(), {0.9f, 5, 2.5f}, 1e-5f, "the camera height stays");
    SetOffsets({0.8f, 4, 2.5f});
    EXPECT_FALSE(m_Track.AdaptTargetAndCameraCurrentOffset(1.0f, Track2::eCT2PositionClose, Track2::eOffsetAll));
    EXPECT_EQ(m_Track.m_fCurrentCameraHeight, 2.5f);
}

// The camera looks along +z; the target moves along it by m.
TEST_F(Track2Test, TargetMotionReframesTowardsDefaultOrCloseAndDuringTheZoomDelayOnlyTowardsNear)
{
    struct SCase
    {
        char const* m_szName;
        float m_fTimer;
        bool m_bPlayerMoved;
        CVector3 m_vStart;
        float m_fMove;
        bool m_bMoved;
        CVector3 m_vExpected;
    };
    SCase const aCases[] = {
        // Towards default (1, 6, 2.5): gaps (-0.5, -2, -1), ratio 0.25.
        {"away: towards default", 0, false, {1.5f, 8, 3.5f}, 0.5f, true, {1.375f, 7.5f, 3.25f}},
        // Towards close (0.8, 4): gaps (-0.2, -1), ratio 0.5.
        {"towards: towards close", 0, false, {1, 5, 2.5f}, -0.5f, true, {0.9f, 4.5f, 2.5f}},
        {"towards beyond default: nothing", 0, false, {1, 7, 2.5f}, -0.5f, false, {1, 7, 2.5f}},
        {"towards below close: nothing", 0, false, {1, 3.5f, 2.5f}, -0.5f, false, {1, 3.5f, 2.5f}},
        {"too small", 0, false, {1.5f, 8, 3.5f}, 0.0005f, false, {1.5f, 8, 3.5f}},
        {"player moved", 0, true, {1.5f, 8, 3.5f}, 0.5f, false, {1.5f, 8, 3.5f}},
        {"zoom delay, away, not below near", 0.5f, false, {1.5f, 8, 3.5f}, 0.5f, false, {1.5f, 8, 3.5f}},
        {"zoom delay, towards", 0.5f, false, {1, 5, 2.5f}, -0.5f, false, {1, 5, 2.5f}},
        // Towards near (0.5, 3, 1): gaps (-0.5, 1, -1.5), ratio 1/3.
        {"zoom delay, away below near", 0.5f, false, {1, 2, 2.5f}, 0.5f, true, {1 - 0.5f / 3, 2 + 1.0f / 3, 2.0f}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        m_Track.Start(nullptr);
        m_Track.m_vLastTargetedPosition = {0, 0, 0};
        Target({0, 0, c.m_fMove});
        SetOffsets(c.m_vStart);
        m_Track.m_fZoomDelayTimer = c.m_fTimer;
        m_Track.m_u32Flags = c.m_bPlayerMoved ? Track2::eCameraPlayerMoved : 0u;
        EXPECT_EQ(m_Track.ExploreComputeOffsetsFromTargetedPositionMove(M()), c.m_bMoved);
        Track2ExpectNear(Offsets(), c.m_vExpected, 1e-5f, "offsets");
    }
}

// Max zoom speed 4: factor 2 moves the largest gap 8 units a second, 0.8 in a
// step of 0.1 s, in place of the reframing by the target's motion.
TEST_F(Track2Test, AModeMovesTheFramingAtItsFactorUntilThereAndAZoomOrAStartCancelsIt)
{
    m_Track.Start(nullptr);
    m_Track.Update(0.1f);
    m_Track.SetMode(Track2::eCT2PositionDefault, 2.0f);
    m_Track.m_fCurrentDistance = 4.0f;  // default is (1, 6, 2.5)
    std::vector<float> distances;
    for (int i = 0; i < 4; ++i)
    {
        // Walking towards the camera: the reframing alone would keep it close.
        Target(KVec::Add(Service().m_vTargetedPosition, CVector3(0, 0, -0.1f)));
        m_Track.Update(0.1f);
        distances.push_back(m_Track.m_fCurrentDistance);
    }
    EXPECT_NEAR(distances[0], 4.8f, 1e-4f);
    EXPECT_NEAR(distances[1], 5.6f, 1e-4f);
    EXPECT_NEAR(distances[2], 6.0f, 1e-4f) << "there, not past";
    EXPECT_NEAR(distances[3], 5.9f, 1e-4f) << "then the reframing takes over again";
    EXPECT_EQ(m_Track.m_u8Mode, Track2::c_u8NoMode) << "ended once there";

    // The close framing (0.8, 4) keeps the camera height; a zoom cancels the mode.
    SetOffsets({1, 6, 2.5f});
    m_Track.SetMode(Track2::eCT2PositionClose, 2.0f);
    m_Track.Update(0.1f);
    EXPECT_NEAR(m_Track.m_fCurrentDistance, 5.2f, 1e-4f);
    EXPECT_NEAR(m_Track.m_fCurrentTargetHeight, 0.92f, 1e-4f);
    EXPECT_NEAR(m_Track.m_fCurrentCameraHeight, 2.5f, 1e-4f);
    m_Sticks.m_Camera = {0.0f, 1.0f};
    m_Track.Update(0.1f);
    EXPECT_EQ(m_Track.m_u8Mode, Track2::c_u8NoMode);
    m_Sticks.m_Camera = {};
    m_Track.SetMode(Track2::eCT2PositionNear, 2.0f);
    m_Track.Start(nullptr);
    EXPECT_EQ(m_Track.m_u8Mode, Track2::c_u8NoMode);
    m_Track.SetMode(7, 2.0f);
    EXPECT_EQ(m_Track.m_u8Mode, Track2::c_u8NoMode) << "no such framing";
}

TEST_F(Track2Test, ForcedOffsetsClampOnlyTheCameraHeightAndLimitTheDistance)
{
    struct SCase
    {
        CVector3 m_vLookAt, m_vCamera, m_vExpected;
    };
    SCase const aCases[] = {
        {{0, 7, 0}, {0, 0.5f, 3}, {7, 3, 1}},     // low camera: height up to near's
        {{0, -1, 0}, {0, 6, 12}, {-1, 10, 5}},    // far and high: limited to far's
        {{0, 1, 0}, {0, 3, 0}, {1, 0, 3}},        // on the target's vertical: distance 0
        {{0, 1.5f, 0}, {3, 2, 4}, {1.5f, 5, 2}},  // inside every range
    };
    Target({0, 0, 0});
    for (SCase const& c : aCases)
    {
        m_Track.ForceCurrentOffsetsFromPosition(c.m_vLookAt, c.m_vCamera);
        Track2ExpectNear(Offsets(), c.m_vExpected, 1e-5f, "offsets");
    }
}

// ---- Side offset and vertical limit -------------------------------------------------------

// The leader walks along the camera's right axis: goal 0.5 x 1; entering the
// explore state applies it at once (a 1000 s step).
TEST_F(Track2Test, SideOffsetFollowsTheLeadersMotionOnlyWhenTheLeafIsTheLeader)
{
    CSGLeaf other;
    struct SCase
    {
        char const* m_szName;
        CSGLeaf* m_pLeader;
        float m_fNearDistance;
        float m_fExpected;
    };
    SCase const aCases[] = {
        {"leader", &m_Leaf, 3, 0.5f},
        {"another leaf leads", &other, 3, 0},
        {"no leader", nullptr, 3, 0},
        {"nearer than the near distance", &m_Leaf, 6.2f, 0},
        {"within 0.1 of it", &m_Leaf, 6.1f, 0.5f},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        m_Game.m_pLeader = c.m_pLeader;
        m_Track.m_afDistance[0] = c.m_fNearDistance;
        m_Game.m_vDirection = {3, 0, 0};  // the camera's right axis is +x when it looks along +z
        m_Track.Start(nullptr);
        ASSERT_NEAR(M().right.x, 1.0f, 1e-5);
        EXPECT_NEAR(m_Track.m_fSideOffset, c.m_fExpected, 1e-6);
        float const fHalfWidth = std::tan(35.0f * c_fDegToRad) * Length(Sub({0, 1, 0}, m_Track.m_vPosition));
        EXPECT_NEAR(m_Track.m_vTarget.x, 2.0f * c.m_fExpected * fHalfWidth, 1e-4);
        // Then at 1 per second.
        m_Game.m_vDirection = {-3, 0, 0};
        m_Track.Update(0.1f);
        EXPECT_NEAR(m_Track.m_fSideOffset, c.m_fExpected == 0.0f ? 0.0f : 0.4f, 1e-5);
    }
}

// The target jumps 2 up: 3 per second lets the camera rise 0.3 in 0.1 s,
// unless the service placed it on the ground or found none below it.
TEST_F(Track2Test, VerticalSpeedLimitIsSkippedWhenTheServicePlacedTheCamera)
{
    struct SCase
    {
        uint32_t m_u32ServiceFlags;
        float m_fRise;
    };
    SCase const aCases[] = {{0, 0.3f},
                            {CKSrvCamera::eFlagGroundRepaired, 2.0f},
                            {CKSrvCamera::eFlagNoFinalGround, 2.0f},
                            {CKSrvCamera::eFlagGroundRepairedUp, 0.3f}};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_u32ServiceFlags);
        Target({0, 0, 0});
        Service().m_u32Flags = 0;
        m_Track.Start(nullptr);
        m_Track.Update(0.1f);
        float const fY = m_Track.m_vPosition.y;
        Service().m_u32Flags = c.m_u32ServiceFlags;
        Target({0, 2, 0});
        m_Track.Update(0.1f);
        EXPECT_NEAR(m_Track.m_vPosition.y - fY, c.m_fRise, 1e-4);
    }
}

// ---- On the collision level ---------------------------------------------------------------

// The spring alone, on the flat ground (no edge meets it): I = (10, 15),
// Q = (10, 16 - ...), stiffness 100, 0.02 s; speed += (100 (0 - length) -
// 20 speed) dt, limited while the previous camera is within 1.2 far distances.
TEST_F(Track2Test, RecoverySpringStepLimitAndSnap)
{
    struct SCase
    {
        char const* m_szName;
        float m_fLength, m_fSpeed, m_fMaxSpeed, m_fPreviousZ;
        uint32_t m_u32Flags;
        float m_fExpectedSpeed, m_fExpectedZ;
    };
    SCase const aCases[] = {
        {"free step", 1, 0, 3, 16, 0, -2, 15.96f},
        {"limited", 1, 0, 1, 16, 0, -1, 15.98f},
        {"beyond 1.2 far distances: not limited", 1, 0, 1, 28, 0, -2, 15.96f},
        {"damped", 1, -1, 3, 16, 0, -2.6f, 15.948f},
        {"player moved: the spring waits", 1, 0, 3, 16, Track2::eCameraPlayerMoved, 0, 17},
        {"player moved far away: it runs", 1, 0, 3, 28, Track2::eCameraPlayerMoved, -2, 15.96f},
        {"within 0.2: snaps", 0.15f, 0, 3, 16, 0, -0.3f, 15},
        {"at rest on the point", 0, 0, 3, 16, 0, 0, 15},
    };
    CKSrvCamera& s = Service();
    s.m_aafCollisionSets[0][0] = 100.0f;
    CVector3 const t{10, 0, 10};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        m_Track.m_u32Flags = IKCamera::eFlagOcclusionRepair | c.m_u32Flags;
        m_Track.m_fMaxVerticalSpeed = c.m_fMaxSpeed;
        m_Track.m_vPosition = {10, 2, c.m_fPreviousZ};
        s.m_vTrackPosition = {10, 2, 17};
        s.m_u8OcclusionState = CKSrvCamera::eOcclusionRepaired;
        s.m_vTrack2IdealPoint = {10, 0, 15};
        s.m_vTrack2SpringPoint = {10, 0, 15 + c.m_fLength};
        s.m_Track2Spring = {0, c.m_fLength, c.m_fSpeed};
        CVector3 v{10, 2, 17};
        m_Track.FindAndRepairOcclusion(0.02f, t, v);
        EXPECT_NEAR(s.m_Track2Spring.m_fVelocity, c.m_fExpectedSpeed, 1e-5);
        EXPECT_NEAR(v.z, c.m_fExpectedZ, 1e-5);
        EXPECT_EQ(v.x, 10.0f);
        EXPECT_EQ(v.y, 2.0f);
        if (c.m_fExpectedZ == 15.0f)
        {
            EXPECT_EQ(v.z, 15.0f) << "exactly on the free point";
        }
        EXPECT_FALSE(s.m_u8OcclusionState & CKSrvCamera::eOcclusionRepaired) << "the final test found the view free";
    }
}

// The service's collision reset stops the spring (its length and speed);
// the points it keeps are only read while a spring runs.
TEST_F(Track2Test, CollisionResetZeroesTheSpring)
{
    CKSrvCamera& s = Service();
    s.m_Track2Spring = {0, 3, -2};
    s.m_u8OcclusionState = CKSrvCamera::eOcclusionRepaired;
    s.InitializeCollisionDatas();
    EXPECT_EQ(s.m_Track2Spring.m_fValue, 0.0f);
    EXPECT_EQ(s.m_Track2Spring.m_fVelocity, 0.0f);
    EXPECT_EQ(s.m_u8OcclusionState, 0);
}

// The walled ground's edge seen by the sight lines (ground type 8 added):
// the camera stands beyond the edge (x = 60, ground at 0, wall up to 5) at
// (65, 4, 10). From a low target (y = -3), line A meets the edge and the
// camera comes down onto the line from the eye through the edge's top
// (0.02), at its own horizontal distance; from a target on the ground that
// point would be under the target, which the wall's height range refuses.
// A camera the player moved this frame skips both lines.
TEST_F(Track2Test, SightLinesLowerTheCameraUnderTheEdgeUnlessThePlayerMovedIt)
{
    CKSrvCamera& s = Service();
    CKMeshKluster* pKluster = m_World.m_Level.GetSector(0)->m_pMeshKlusters;
    ASSERT_TRUE(pKluster && pKluster->m_ui16NbGrounds == kcamera::CCameraWorld::eGroundCount);
    pKluster->m_ppGrounds[kcamera::CCameraWorld::eWalled]->m_ui16Flags |= 8;
    float fHalfWidth = 0.0f, h = 0.0f;
    m_Track.ComputeFrustrum(1.0f, fHalfWidth, h);
    float const fEyeLow = -3 + h + 0.2f;  // the eye over the low target (margin 0.2)
    struct SCase
    {
        char const* m_szName;
        float m_fTargetY;
        bool m_bMoved;
        float m_fExpectedY;
        bool m_bLimited;
    };
    SCase const aCases[] = {
        {"low target", -3, false, -3 + 10 * (0.02f - fEyeLow) / 5, true},
        {"low target, player moved", -3, true, 4, false},
        {"target on the ground: under it, refused", 0, false, 4, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        m_Track.m_u32Flags = IKCamera::eFlagOcclusionRepair | (c.m_bMoved ? Track2::eCameraPlayerMoved : 0u);
        s.m_u8OcclusionState = 0;
        CVector3 v{65, 4, 10};
        m_Track.m_vPosition = v;
        s.m_vTrackPosition = v;
        m_Track.FindAndRepairOcclusion(0.02f, {55, c.m_fTargetY, 10}, v);
        Track2ExpectNear(v, {65, c.m_fExpectedY, 10}, 1e-4f, "camera");
        EXPECT_EQ((s.m_u8OcclusionState & CKSrvCamera::eOcclusionHeightLimited) != 0, c.m_bLimited);
    }
}

// Over the hole (no ground): the sight from the look-at point to the camera
// meets the ceiling mesh (y = 3, normal +y) at x = -28.5, and the camera goes
// there, h above it. Without that hit it keeps its place (no edge or face on
// the way from its own previous position), and the ground bits are set.
TEST_F(Track2Test, NoGroundPutsTheCameraOnTheLookAtsSightOfAMesh)
{
    CKSrvCamera& s = Service();
    m_Track.m_u32Flags = IKCamera::eFlagGroundContact;
    float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
    m_Track.ComputeFrustrum(1.0f, fHalfWidth, fHalfHeight);
    float const h = std::max(fHalfHeight + 0.1f, 0.4f) + 0.1f;
    constexpr uint32_t c_u32Repaired = CKSrvCamera::eFlagGroundRepaired | CKSrvCamera::eFlagGroundRepairedUp;
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vTarget;
        CVector3 m_vExpected;
    };
    SCase const aCases[] = {
        {"the sight meets the ceiling", {-12, 4, 10}, {-28.5f, 3 + h, 10}},
        {"nothing on the way", {-50, 4, 10}, {-45, 2, 10}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        s.m_u32Flags = 0;
        Target(c.m_vTarget);
        m_Track.m_fCurrentTargetHeight = 0.0f;
        m_Track.m_vPosition = {-45, 2, 10};
        s.m_vTrackPosition = {10, 2, 10};  // the service's: not the one this track reads
        CVector3 v{-45, 2, 10};
        m_Track.FindGroundContact(c.m_vTarget, v);
        Track2ExpectNear(v, c.m_vExpected, 1e-3f, "camera");
        EXPECT_EQ(s.m_u32Flags & c_u32Repaired, c_u32Repaired);
    }
}

// The first slide sweeps the camera's body from the track position lowered
// by l = margin + h - 0.09, l + the final-test height (1) tall. From under
// the edge's level (the walled ground at 0) that body reaches the edge from
// a track position l + 0.2 down (a body 2l tall would pass under it) and
// passes under it from l + 1.2 down.
TEST_F(Track2Test, FirstSlideBodyReachesTheFinalTestHeightAboveItsBase)
{
    CKSrvCamera& s = Service();
    float fHalfWidth = 0.0f, h = 0.0f;
    m_Track.ComputeFrustrum(1.0f, fHalfWidth, h);
    float const fLow = 0.2f + h - 0.09f;
    struct SCase
    {
        float m_fDepth;
        bool m_bStopped;
    };
    for (SCase const& c : {SCase{fLow + 0.2f, true}, SCase{fLow + 1.2f, false}})
    {
        SCOPED_TRACE(c.m_fDepth);
        m_Track.m_u32Flags = IKCamera::eFlagOcclusionRepair | uint32_t(Track2::eCameraPlayerMoved);  // no sight lines
        s.m_u8OcclusionState = 0;
        m_Track.m_vPosition = {58, -c.m_fDepth, 10};
        s.m_vTrackPosition = m_Track.m_vPosition;
        CVector3 v{62, -c.m_fDepth, 10};
        m_Track.FindAndRepairOcclusion(0.02f, {55, 0, 10}, v);
        if (c.m_bStopped)
        {
            EXPECT_LT(v.x, 60.0f);
        }
        else
        {
            EXPECT_EQ(v.x, 62.0f);
        }
        EXPECT_EQ((s.m_u8OcclusionState & CKSrvCamera::eOcclusionSlid) != 0, c.m_bStopped);
    }
}

// A camera over the wall edge (x = 60, wall up to 5) from a target at
// (55, 0, 10): the final sight test slides, which leaves the camera where
// it is this frame; the spring then carries it to the free point, and it
// snaps onto it once within 0.2.
TEST_F(Track2Test, SlidingFinalSightTestLeavesTheCameraAndTheSpringCarriesItToTheFreePoint)
{
    CKSrvCamera& s = Service();
    s.m_aafCollisionSets[0][0] = 100.0f;  // spring stiffness
    m_Track.m_u32Flags = IKCamera::eFlagOcclusionRepair;
    m_Track.m_fMaxVerticalSpeed = 3.0f;  // the spring's speed too: 0.06 a frame
    m_Track.m_fCurrentDistance = 6.0f;
    CVector3 const t{55, 0, 10};
    CVector3 c{65, 2, 10};
    m_Track.m_vPosition = c;
    s.m_vTrackPosition = c;
    m_Track.FindAndRepairOcclusion(0.02f, t, c);
    EXPECT_EQ(c, CVector3(65, 2, 10)) << "not moved on the frame the test slid";
    ASSERT_TRUE(s.m_u8OcclusionState & CKSrvCamera::eOcclusionRepaired);
    CVector3 const vIdeal = s.m_vTrack2IdealPoint;
    EXPECT_LE(vIdeal.x, 60.0f) << "the free point is this side of the wall";
    EXPECT_NEAR(vIdeal.z, 10.0f, 1e-3);

    bool bSnapped = false;
    float fLast = c.x;
    for (int iFrame = 0; iFrame < 400 && !bSnapped; ++iFrame)
    {
        m_Track.m_vPosition = c;
        s.m_vTrackPosition = c;
        m_Track.FindAndRepairOcclusion(0.02f, t, c);
        float const fGap = LengthXZ(Sub(c, vIdeal));
        bSnapped = fGap == 0.0f;
        if (!bSnapped)
        {
            EXPECT_GT(fGap, 0.2f - 1e-4f) << "closer than 0.2 without snapping, frame " << iFrame;
            EXPECT_GT(fLast - c.x, 0.0f) << "pulled towards the free point, frame " << iFrame;
            EXPECT_LE(fLast - c.x, 0.06f + 1e-4f) << "within the speed limit, frame " << iFrame;
        }
        fLast = c.x;
    }
    EXPECT_TRUE(bSnapped);
    EXPECT_EQ(c.y, 2.0f);
}
}  // namespace

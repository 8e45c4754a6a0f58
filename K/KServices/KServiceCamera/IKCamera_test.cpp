// The camera track base and the fixed camera: level records, the look-at and
// the frustum, and the occlusion and ground repairs on a level of collision meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace
{
using kcamera::Bytes;

// Another kind of object for references that must name a camera.
class CNotACamera : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 900; }
};

TEST(CameraRecord, FixedCameraAndClassicTrackRoundTripTheirLevelDataByteForByte)
{
    CKCamera next;
    std::vector<IKSerializable*> table = {&next};
    kcamera::SBaseRecord base;
    base.m_u32Flags = 0x13160;
    base.m_au8Sets[0] = 12;
    base.m_au8Sets[1] = 3;
    base.m_au8Sets[2] = 9;
    base.m_fFar = 80.0f;
    base.m_fFov = 65.0f;
    base.m_vPosition = {1, 2, 3};
    base.m_vTarget = {4, 5, 6};
    base.m_pNext = &next;
    base.m_u8CollisionSet = 7;

    std::vector<float> const roll = {0.25f};
    Bytes const fixed = kcamera::WriteRecord(base, roll, table);
    CKCamera camera;
    ASSERT_EQ(kcamera::LoadRecord(camera, fixed, table), 1);
    // Every field its own value, checked one by one, so a pair swapped in both Load and Save shows.
    EXPECT_EQ(camera.m_u32Flags, 0x13160u);
    EXPECT_EQ(camera.m_u8SmoothCameraSet, 12);
    EXPECT_EQ(camera.m_u8SmoothTargetSet, 3);
    EXPECT_EQ(camera.m_u8SecuritizeSet, 9);
    EXPECT_EQ(camera.m_fFarClip, 80.0f);
    EXPECT_EQ(camera.m_fFieldOfView, 65.0f);
    EXPECT_EQ(camera.m_vPosition, CVector3(1, 2, 3));
    EXPECT_EQ(camera.m_vTarget, CVector3(4, 5, 6));
    EXPECT_EQ(camera.m_pNext, &next);
    EXPECT_EQ(camera.m_u8CollisionSet, 7);
    EXPECT_FLOAT_EQ(camera.GetRollAngle(), 0.25f);
    EXPECT_EQ(kcamera::SaveRecord(camera, table), fixed);

    std::vector<float> fields = kcamera::ClassicFields();
    for (size_t i = 1; i < fields.size(); ++i)
    {
        fields[i] += 0.125f * float(i);  // every field its own value, so a swapped pair shows
    }
    base.m_pNext = nullptr;
    Bytes const classic = kcamera::WriteRecord(base, fields, table);
    CKCameraClassicTrack track;
    ASSERT_EQ(kcamera::LoadRecord(track, classic, table), 1);
    EXPECT_EQ(track.m_u32TrackFlags, 0x80u);
    // Each of the 36 floats in its own member, in the record's order.
    float const* const apfLoaded[36] = {
        &track.m_FarPose.m_fLookAtHeight,      &track.m_FarPose.m_fCameraHeight,      &track.m_FarPose.m_fDistance,
        &track.m_NearPose.m_fLookAtHeight,     &track.m_NearPose.m_fCameraHeight,     &track.m_NearPose.m_fDistance,
        &track.m_DefaultPose.m_fLookAtHeight,  &track.m_DefaultPose.m_fCameraHeight,  &track.m_DefaultPose.m_fDistance,
        &track.m_fTurnSpeed,                   &track.m_fOffsetSmoothingSpeed,        &track.m_TurnSmoother.m_fTarget,
        &track.m_TurnSmoother.m_fSpeed,        &track.m_TurnSmoother.m_fCurrent,      &track.m_LookAtHeightOffset.m_fTarget,
        &track.m_LookAtHeightOffset.m_fSpeed,  &track.m_LookAtHeightOffset.m_fCurrent, &track.m_CameraHeightOffset.m_fTarget,
        &track.m_CameraHeightOffset.m_fSpeed,  &track.m_CameraHeightOffset.m_fCurrent, &track.m_DistanceOffset.m_fTarget,
        &track.m_DistanceOffset.m_fSpeed,      &track.m_DistanceOffset.m_fCurrent,    &track.m_fLookAtShift,
        &track.m_vAlignStiffness.x,            &track.m_vAlignStiffness.y,            &track.m_vAlignStiffness.z,
        &track.m_vAlignFriction.x,             &track.m_vAlignFriction.y,             &track.m_vAlignFriction.z,
        &track.m_fFirstPersonYawSpeed,         &track.m_fFirstPersonPitchSpeed,       &track.m_fFirstPersonEyeHeight,
        &track.m_fMinSlideDistance,            &track.m_fSlideHeightLimit,            &track.m_fAboveGroundHeight,
    };
    for (size_t i = 0; i < 36; ++i)
    {
        EXPECT_EQ(*apfLoaded[i], fields[i + 1]) << "field " << i + 2;
    }
    EXPECT_FLOAT_EQ(track.GetAboveGroundHeight(), fields[36]);
    EXPECT_EQ(kcamera::SaveRecord(track, table), classic);

    // Other passes carry nothing.
    CKTestMemFile empty;
    EXPECT_EQ(track.Load(&empty, eSerializationActivePlayer), 1);
    EXPECT_EQ(track.Save(&empty, eSerializationActivePlayer), 1);
    EXPECT_TRUE(empty.m_Bytes.empty());
}

// A set index past its table, a non-finite far clip or field of view, a next
// reference to another kind and every cut of the record fail the load.
TEST(CameraRecord, SetsPastTheirTablesOtherKindsAndShortRecordsFailTheLoad)
{
    CNotACamera other;
    CKCamera next;
    std::vector<IKSerializable*> table = {&next, &other};
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        char const* m_szName;
        void (*m_pfEdit)(kcamera::SBaseRecord&, IKSerializable*, float);
        int m_iExpected;
    };
    SCase const cases[] = {
        {"smooth camera 12", [](kcamera::SBaseRecord& r, IKSerializable*, float) { r.m_au8Sets[0] = 12; }, 1},
        {"smooth camera 13", [](kcamera::SBaseRecord& r, IKSerializable*, float) { r.m_au8Sets[0] = 13; }, 0},
        {"smooth target 13", [](kcamera::SBaseRecord& r, IKSerializable*, float) { r.m_au8Sets[1] = 13; }, 0},
        {"securitize 9", [](kcamera::SBaseRecord& r, IKSerializable*, float) { r.m_au8Sets[2] = 9; }, 1},
        {"securitize 10", [](kcamera::SBaseRecord& r, IKSerializable*, float) { r.m_au8Sets[2] = 10; }, 0},
        {"collision 9", [](kcamera::SBaseRecord& r, IKSerializable*, float) { r.m_u8CollisionSet = 9; }, 1},
        {"collision 10", [](kcamera::SBaseRecord& r, IKSerializable*, float) { r.m_u8CollisionSet = 10; }, 0},
        {"collision 255", [](kcamera::SBaseRecord& r, IKSerializable*, float) { r.m_u8CollisionSet = 255; }, 0},
        {"NaN far", [](kcamera::SBaseRecord& r, IKSerializable*, float f) { r.m_fFar = f; }, 0},
        {"NaN fov", [](kcamera::SBaseRecord& r, IKSerializable*, float f) { r.m_fFov = f; }, 0},
        {"next of another kind", [](kcamera::SBaseRecord& r, IKSerializable* p, float) { r.m_pNext = p; }, 0},
    };
    for (SCase const& c : cases)
    {
        kcamera::SBaseRecord record;
        record.m_pNext = &next;
        c.m_pfEdit(record, &other, fNaN);
        CKCamera camera;
        EXPECT_EQ(kcamera::LoadRecord(camera, kcamera::WriteRecord(record, {0.5f}, table), table), c.m_iExpected)
            << c.m_szName;
    }

    kcamera::SBaseRecord record;
    Bytes const fixed = kcamera::WriteRecord(record, {0.5f}, table);
    Bytes const classic = kcamera::WriteRecord(record, kcamera::ClassicFields(), table);
    for (size_t n = 0; n < classic.size(); ++n)
    {
        if (n < fixed.size())
        {
            CKCamera camera;
            EXPECT_EQ(kcamera::LoadRecord(camera, Bytes(fixed.begin(), fixed.begin() + n), table), 0) << n;
        }
        CKCameraClassicTrack track;
        EXPECT_EQ(kcamera::LoadRecord(track, Bytes(classic.begin(), classic.begin() + n), table), 0) << n;
    }
}

TEST(CameraAxes, LookAtUsesOnlyTheUpSignAndKeepsTheRightAxisNearTheVertical)
{
    auto Matrix = [](CVector3 const& a_vPosition) {
        CMatrix34 m;
        m.right = g_unitXVector;
        m.up = g_unitYVector;
        m.at = g_unitZVector;
        m.pos = a_vPosition;
        m.flags = lwMATRIXTYPEORTHONORMAL;
        return m;
    };
    // Level view towards -x with a tilted, long up vector: only its y counts.
    CMatrix34 m = Matrix({0, 0, 0});
    IKCamera::UpdateCameraAxis({-5, 0, 0}, {3, 7, 2}, m);
    EXPECT_NEAR(m.at.x, -1, 1e-6);
    EXPECT_NEAR(m.right.z, 1, 1e-6) << "right = up x at";
    EXPECT_NEAR(m.up.y, 1, 1e-6);
    EXPECT_EQ(m.flags & lwMATRIXTYPEMASK, 0u);
    // A downward up flips the basis.
    m = Matrix({0, 0, 0});
    IKCamera::UpdateCameraAxis({-5, 0, 0}, {0, -1, 0}, m);
    EXPECT_NEAR(m.up.y, -1, 1e-6);
    EXPECT_NEAR(m.right.z, -1, 1e-6);
    // Straight down: the previous right axis guides.
    m = Matrix({0, 5, 0});
    m.right = {0, 0, -1};
    IKCamera::UpdateCameraAxis({0, 0, 0}, g_unitYVector, m);
    EXPECT_NEAR(m.at.y, -1, 1e-6);
    EXPECT_NEAR(m.right.z, -1, 1e-6);
    EXPECT_NEAR(m.up.x, 1, 1e-6) << "up = at x right";
    // A target on the position, or so near that the distance rounds to 0, changes nothing, flags included.
    for (CVector3 const& vTarget : {CVector3(1, 2, 3), CVector3(1e-30f, 0, 0)})
    {
        m = Matrix(vTarget == CVector3(1, 2, 3) ? CVector3(1, 2, 3) : CVector3(0, 0, 0));
        IKCamera::UpdateCameraAxis(vTarget, g_unitYVector, m);
        EXPECT_EQ(CVector3(m.at), g_unitZVector) << vTarget.x;
        EXPECT_EQ(m.flags, uint32_t(lwMATRIXTYPEORTHONORMAL)) << vTarget.x;
    }
}

TEST(CameraAxes, FrustumHalvesComeFromTheFieldOfViewAndTheScreenRatio)
{
    kcamera::CCameraWorld world;
    world.m_Output.m_fRatio = 0.5f;
    CKCamera camera;
    camera.m_fFieldOfView = 90.0f;
    float fWidth = 0.0f, fHeight = 0.0f;
    camera.ComputeFrustrum(4.0f, fWidth, fHeight);
    EXPECT_NEAR(fWidth, 4.0f, 1e-5);
    EXPECT_NEAR(fHeight, 2.0f, 1e-5);
}

// The repairs with the service in the state a frame gives them.
class CameraRepairTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_World.Import()); }

    // The track's raw position this frame; the internal camera looks along +x.
    void Frame(CVector3 const& a_vTrackPosition)
    {
        CKSrvCamera& s = *m_World.m_pCamera;
        s.m_vTrackPosition = a_vTrackPosition;
        s.m_InternalCamera.m_vAxisX = {0, 0, -1};
        s.m_InternalCamera.m_vAxisY = g_unitYVector;
        s.m_InternalCamera.m_vAxisZ = g_unitXVector;
    }
    // m of the ground contact: the half height at distance 1 plus 0.1 and the margin.
    float M(IKCamera const& a_Camera) const
    {
        float fWidth = 0.0f, fHeight = 0.0f;
        a_Camera.ComputeFrustrum(1.0f, fWidth, fHeight);
        return fHeight + 0.1f + ((a_Camera.m_u32Flags & IKCamera::eFlagOcclusionRepair) ? 0.2f : 0.0f);
    }

    kcamera::CCameraWorld m_World;
    CKCamera m_Camera;
};

TEST_F(CameraRepairTest, WithoutItsFlagsNeitherRepairMovesTheCameraAndOcclusionStateIsCleared)
{
    CKSrvCamera& s = *m_World.m_pCamera;
    s.m_u8OcclusionState = 7;
    s.m_u32Flags = CKSrvCamera::eFlagPushes | CKSrvCamera::eFlagPushesLast | CKSrvCamera::eFlagQuake;
    Frame({55, 2, 10});
    CVector3 c{65, 2, 10};
    m_Camera.FindAndRepairOcclusion(0.02f, {55, 0, 10}, c);
    m_Camera.FindGroundContact({55, 0, 10}, c);
    EXPECT_EQ(c, CVector3(65, 2, 10));
    EXPECT_EQ(s.m_u8OcclusionState, 0);
    EXPECT_EQ(s.m_u32Flags, uint32_t(CKSrvCamera::eFlagQuake));
}

TEST_F(CameraRepairTest, TheFirstSlideStopsTheCameraAtTheWallEdge)
{
    CKSrvCamera& s = *m_World.m_pCamera;
    m_Camera.m_u32Flags = IKCamera::eFlagOcclusionRepair;
    Frame({55, 2, 10});
    CVector3 c{65, 2, 10};
    m_Camera.FindAndRepairOcclusion(0.02f, {55, 0, 10}, c);
    EXPECT_LE(c.x, 60.0f);
    EXPECT_TRUE(s.m_u8OcclusionState & CKSrvCamera::eOcclusionSlid);
    // Inside the ground nothing is met and the slide bit goes.
    Frame({50, 2, 10});
    c = {52, 2, 10};
    m_Camera.FindAndRepairOcclusion(0.02f, {45, 0, 10}, c);
    EXPECT_EQ(c, CVector3(52, 2, 10));
    EXPECT_FALSE(s.m_u8OcclusionState & CKSrvCamera::eOcclusionSlid);
}

// The camera already beyond the wall (the track stands there too): only the
// final sight test from the target meets the wall; flag 16 keeps the camera
// where it is but still marks the repair.
TEST_F(CameraRepairTest, FinalSightTestMovesTheCameraUnlessFlag16)
{
    for (bool bKeep : {false, true})
    {
        CKSrvCamera& s = *m_World.m_pCamera;
        s.m_u8OcclusionState = 0;
        m_Camera.m_u32Flags = IKCamera::eFlagOcclusionRepair | (bKeep ? IKCamera::eFlagNoFinalMove : 0u);
        Frame({65, 2, 10});
        CVector3 c{65, 2, 10};
        m_Camera.FindAndRepairOcclusion(0.02f, {55, 0, 10}, c);
        EXPECT_TRUE(s.m_u8OcclusionState & CKSrvCamera::eOcclusionRepaired) << bKeep;
        if (bKeep)
        {
            EXPECT_EQ(c, CVector3(65, 2, 10));
        }
        else
        {
            EXPECT_LE(c.x, 60.0f);
        }
    }
}

// A slanted move into the wall: the base slides along it; the classic track,
// whose stopped camera would stand more than 2 from the target, stops at the
// wall instead, unless the player moved it this frame.
TEST_F(CameraRepairTest, ClassicTrackStopsAtTheWallWhenSlidingWouldLeaveItFarFromTheTarget)
{
    CKCameraClassicTrack classic;
    struct SCase
    {
        IKCamera* m_pCamera;
        uint32_t m_u32Extra;
        bool m_bSlides;
    };
    SCase const cases[] = {{&m_Camera, 0, true},
                           {&classic, 0, false},
                           {&classic, CKCameraClassicTrack::eCameraPlayerMoved, true}};
    for (SCase const& c : cases)
    {
        c.m_pCamera->m_u32Flags = IKCamera::eFlagOcclusionRepair | c.m_u32Extra;
        Frame({55, 2, 10});
        CVector3 v{65, 2, 14};
        c.m_pCamera->FindAndRepairOcclusion(0.02f, {55, 0, 10}, v);
        EXPECT_LE(v.x, 60.0f);
        if (c.m_bSlides)
        {
            EXPECT_NEAR(v.z, 14.0f, 0.05f) << c.m_u32Extra;
        }
        else
        {
            EXPECT_LT(v.z, 13.0f) << "stopped where it met the wall";
        }
    }
}

TEST_F(CameraRepairTest, GroundContactAboveGroundUnderACeilingAndOverAHole)
{
    CKSrvCamera& s = *m_World.m_pCamera;
    m_Camera.m_u32Flags = IKCamera::eFlagGroundContact;
    float const m = M(m_Camera);
    constexpr uint32_t c_u32Repaired = CKSrvCamera::eFlagGroundRepaired | CKSrvCamera::eFlagGroundRepairedUp;

    // Sunk into flat ground: raised to m + 0.1 above it.
    Frame({10, 0.05f, 10});
    CVector3 c{10, 0.05f, 10};
    s.m_u32Flags = 0;
    m_Camera.FindGroundContact({10, 0, 12}, c);
    EXPECT_NEAR(c.y, 0.001f + m + 0.1f, 1e-4);
    EXPECT_EQ(s.m_u32Flags & c_u32Repaired, c_u32Repaired);

    // Well above it: left alone, the repair bits cleared.
    Frame({10, 2.5f, 10});
    c = {10, 2.5f, 10};
    m_Camera.FindGroundContact({10, 0, 12}, c);
    EXPECT_EQ(c.y, 2.5f);
    EXPECT_EQ(s.m_u32Flags & c_u32Repaired, 0u);

    // Under the ceiling: m + 0.01 below it, bit 11 only.
    Frame({-20, 2.9f, 10});
    c = {-20, 2.9f, 10};
    m_Camera.FindGroundContact({-20, 1, 12}, c);
    EXPECT_NEAR(c.y, 3.001f - m - 0.01f, 1e-4);
    EXPECT_EQ(s.m_u32Flags & c_u32Repaired, uint32_t(CKSrvCamera::eFlagGroundRepaired));

    // Over the hole: no ground, no edge, no face: the camera stays, both bits set.
    Frame({-50, 2, 10});
    c = {-50, 2, 10};
    s.m_u32Flags = 0;
    m_Camera.FindGroundContact({-50, 0, 12}, c);
    EXPECT_EQ(c, CVector3(-50, 2, 10));
    EXPECT_EQ(s.m_u32Flags & c_u32Repaired, c_u32Repaired);
}

TEST_F(CameraRepairTest, LostFinalGroundPutsTheCameraOnTheRawPositionAndLocksControlForRepairingTracks)
{
    CKSrvCamera& s = *m_World.m_pCamera;
    for (uint32_t u32Extra : {0u, uint32_t(IKCamera::eFlagOcclusionRepair)})
    {
        m_Camera.m_u32Flags = IKCamera::eFlagGroundContact | u32Extra;
        s.m_pActiveCamera = &m_Camera;
        s.m_u32Flags = 0;
        CVector3 c{-50, 2, 10};
        s.FindGroundContactOnFinalCamPos(c, {-50, 2, 10}, {-48, 2.5f, 10}, {-50, 0, 12}, 0.02f);
        EXPECT_EQ(c, CVector3(-48, 2.5f, 10));
        uint32_t const u32Lock = CKSrvCamera::eFlagPlayerCannotMove | CKSrvCamera::eFlagNoFinalGround;
        EXPECT_EQ(s.m_u32Flags & u32Lock, u32Extra ? u32Lock : 0u);
        // Ground found again clears bit 14.
        c = {10, 0.05f, 10};
        s.FindGroundContactOnFinalCamPos(c, {10, 0.05f, 10}, {10, 0.05f, 10}, {10, 0, 12}, 0.02f);
        EXPECT_FALSE(s.m_u32Flags & CKSrvCamera::eFlagNoFinalGround);
        EXPECT_GT(c.y, 0.1f);
        s.m_pActiveCamera = nullptr;
    }
}
}  // namespace

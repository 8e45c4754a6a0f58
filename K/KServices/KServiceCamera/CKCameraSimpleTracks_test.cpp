// The rigid, fix and axis tracks on a service the test drives: placement per
// mode, the repairs they run, the fix track's roll reaching the scene, the
// axis line, and their level records (round trip, cut, wrong kinds).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceBeacon/Markers/CKMarkerBeacon.h"
#include "K/KServices/KServiceCamera/CKCameraAxisTrack.h"
#include "K/KServices/KServiceCamera/CKCameraFixTrack.h"
#include "K/KServices/KServiceCamera/CKCameraRigidTrack.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace
{
// Drives three simple camera tracks directly through Start and Update, and once through a whole
// service frame, then checks their file records. The fixture owns the service, a turned leaf and
// this output, which keeps the last rotation it was given and counts the calls, so the roll can be
// seen arriving at the scene. Placement tests set the service's target by hand and compare with
// worked positions. Record tests save, damage and reload bytes, using a table of objects to
// resolve references.
class CSimpleTracksRollOutput : public kcamera::CQuietOutput
{
public:
    void LocalRotate(CVector3 const& a_vAxis, float a_fDegrees) override
    {
        m_vAxis = a_vAxis;
        m_fDegrees = a_fDegrees;
        ++m_iRotations;
    }
    CVector3 m_vAxis;
    float m_fDegrees = 0.0f;
    int m_iRotations = 0;
};

struct SimpleTracksTest : ::testing::Test
{
    SimpleTracksTest()
    {
        m_Service.SetSceneOutput(&m_Output);
        // The leaf turned a quarter about y: its right is -z, its forward +x.
        LwMatrix& m = m_Leaf.WorldMatrix();
        m.right = {0, 0, -1};
        m.up = {0, 1, 0};
        m.at = {1, 0, 0};
        m.pos = {10, 0, 20};
    }
    // The text tells which of several comparisons in a case failed; the tolerance allows for
    // rounding in the matrix and square root work.
    void ExpectNear(CVector3 const& a_v, CVector3 const& a_vExpected, char const* a_szWhat)
    {
        EXPECT_NEAR(a_v.x, a_vExpected.x, 1e-5) << a_szWhat;
        EXPECT_NEAR(a_v.y, a_vExpected.y, 1e-5) << a_szWhat;
        EXPECT_NEAR(a_v.z, a_vExpected.z, 1e-5) << a_szWhat;
    }

    // Members are destroyed in reverse order, so the output declared before the service outlives
    // it while the service holds its address.
    kgl::CGraphicWorld m_Graphics;
    CSimpleTracksRollOutput m_Output;
    CKSrvCameraService m_Service;
    CSGLeaf m_Leaf;
};

TEST_F(SimpleTracksTest, RigidModesPlaceTheCameraFromTheTarget)
{
    struct SCase
    {
        unsigned m_uMode;
        bool m_bLeaf;
        CVector3 m_vPosition, m_vTarget;  // after Start at (1, 2, 3) and an update at (5, 2, 3)
    };
    // Far from every expected result, so a track that should not move is told apart from one
    // placed by mistake.
    CVector3 const vKept(50, 50, 50);
    SCase const aCases[] = {
        // Local: the position offset turns with the leaf, the target offset does not.
        {0, true, {10 + 4, 1, 20}, {11, 0.5f, 20}},
        {0, false, vKept, vKept},
        {1, true, {5 + 1 + 0, 2 + 0.5f + 1, 3 + 4}, {6, 2.5f, 3}},
        {2, true, {1 + 1, 2 + 0.5f + 1, 3 + 4}, {2, 2.5f, 3}},
        {3, false, {1 + 1, 2 + 0.5f + 1, 3 + 4}, {2, 2.5f, 3}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.m_uMode << " leaf " << c.m_bLeaf);
        CKCameraRigidTrack track;
        // The mode is the only flag set.
        track.m_u32Flags = c.m_uMode << CKCameraRigidTrack::c_uModeShift;
        track.SetOffsetPosition({0, 1, 4});
        track.SetOffsetTarget({1, 0.5f, 0});
        track.m_vPosition = track.m_vTarget = vKept;
        m_Service.m_pTargetLeaf = c.m_bLeaf ? &m_Leaf : nullptr;
        m_Service.m_vTargetedPosition = {1, 2, 3};
        track.Start(nullptr);
        // The target moves after Start, which separates mode 1, which follows to x = 6, from modes
        // 2 and 3, which stay at x = 2.
        m_Service.m_vTargetedPosition = {5, 2, 3};
        // Several updates show that placement is computed afresh each time: an offset added to the
        // previous result would drift.
        for (int i = 0; i < 3; ++i)
        {
            track.Update(0.02f);
        }
        ExpectNear(track.m_vPosition, c.m_vPosition, "position");
        ExpectNear(track.m_vTarget, c.m_vTarget, "target");
    }
}

TEST_F(SimpleTracksTest, RigidAndAxisRunTheRepairsInEveryMode)
{
    // With occlusion repair off the base repair clears the occlusion state:
    // a track that skipped the repair would leave it set.
    for (unsigned uMode : {0u, 2u})
    {
        CKCameraRigidTrack track;
        track.m_u32Flags = uMode << CKCameraRigidTrack::c_uModeShift;
        // Without a leaf mode 0 places nothing, and mode 2 never moves in Update, so these are the
        // cases where the repairs could most easily be missed.
        m_Service.m_pTargetLeaf = nullptr;
        // Any nonzero value would do, as the check is that it goes back to 0.
        m_Service.m_u8OcclusionState = 7;
        track.Update(0.02f);
        EXPECT_EQ(m_Service.m_u8OcclusionState, 0) << uMode;
    }
    CKMarkerBeacon beacon;
    CKCameraAxisTrack axis;
    // The axis track needs a secondary target to define its line; without one it stays where it
    // is.
    axis.SetSecondaryTargetedMarkerBeacon(&beacon);
    m_Service.m_u8OcclusionState = 7;
    axis.Start(nullptr);
    EXPECT_EQ(m_Service.m_u8OcclusionState, 7) << "Start does not repair";
    axis.Update(0.02f);
    EXPECT_EQ(m_Service.m_u8OcclusionState, 0);
}

TEST_F(SimpleTracksTest, FixTrackNeverMovesAndItsRollReachesTheScene)
{
    CKCameraFixTrack track;
    track.m_vPosition = {0, 4, -10};
    track.m_fTargetHeight = 1.5f;
    track.m_fRollAngle = 0.5f;
    track.m_fFieldOfView = 60.0f;
    m_Service.m_pPendingCamera = &track;
    // The target moves in all three axes; the camera must hold its place while its look-at point
    // follows, raised by the target height of 1.5.
    for (CVector3 const& v : {CVector3(0, 0, 0), CVector3(3, 1, 2), CVector3(-6, 0, 9)})
    {
        m_Service.m_vTargetedPosition = v;
        track.Update(0.02f);
        EXPECT_EQ(track.m_vPosition, CVector3(0, 4, -10));
        EXPECT_EQ(track.m_vTarget, CVector3(v.x, v.y + 1.5f, v.z));
    }
    // The frame turns the pending camera into the active one and sends its roll to the output.
    m_Service.UpdateFrame(0.02f);
    EXPECT_EQ(m_Service.m_pActiveCamera, &track);
    EXPECT_EQ(m_Service.m_fCalculationRoll, 0.5f);
    // Fatal on failure, because the angle and axis below mean nothing if no rotation came.
    ASSERT_GT(m_Output.m_iRotations, 0);
    // The track's roll is in radians and the output takes degrees: 0.5 becomes about 28.65.
    EXPECT_NEAR(m_Output.m_fDegrees, 0.5f * 57.29578f, 1e-3);
    EXPECT_EQ(m_Output.m_vAxis, m_Service.m_vCurrentAt) << "about the final forward axis";
    // Guards against a zero axis matching a zero forward. From (0, 4, -10) to (-6, 1.5, 9) the
    // direction has a z of about 0.95.
    EXPECT_GT(m_Service.m_vCurrentAt.z, 0.9f);
}

TEST_F(SimpleTracksTest, AxisTrackStandsOnTheLineFromTheSecondaryTarget)
{
    struct SCase
    {
        bool m_bLeaf;
        CVector3 m_vSecondary;
        CVector3 m_vPosition;
    };
    // Target (3, 0, 4) raised by 1; camera height 2 above it, distance 10.
    SCase const aCases[] = {
        {false, {0, 0, 0}, {3 + 6, 3, 4 + 8}},
        {true, {0, 0, 0}, {3 + 6, 3, 4 + 8}},
        {true, {3, -5, 4}, {3, 3, 4}},    // under the target: no direction, length taken as 1
        {false, {3, 9, 8}, {3, 3, 4 - 10}},
    };
    // From the origin to the target the flat direction is (3, 4) / 5, so distance 10 adds (6, 8)
    // to x and z, and the height is 0 + 1 + 2 = 3. In the last case the direction is (0, -1),
    // giving z = -6; the secondary target's own height of 9 plays no part.
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_bLeaf << " " << c.m_vSecondary.x << " " << c.m_vSecondary.z);
        CKMarkerBeacon beacon;
        CSGLeaf leaf;
        CKCameraAxisTrack track;
        track.m_fTargetHeight = 1.0f;
        track.m_fCameraHeight = 2.0f;
        track.m_fDistance = 10.0f;
        if (c.m_bLeaf)
        {
            leaf.WorldMatrix().pos = c.m_vSecondary;
            track.SetSecondaryTargetedLeaf(&leaf);
            // One secondary target is held at a time, so the getter for the other kind must give
            // null.
            EXPECT_EQ(track.GetSecondaryTargetedLeaf(), &leaf);
            EXPECT_EQ(track.GetSecondaryTargetedMarkerBeacon(), nullptr);
        }
        else
        {
            beacon.m_vPosition = c.m_vSecondary;
            track.SetSecondaryTargetedMarkerBeacon(&beacon);
            EXPECT_EQ(track.GetSecondaryTargetedLeaf(), nullptr);
            EXPECT_EQ(track.GetSecondaryTargetedMarkerBeacon(), &beacon);
        }
        m_Service.m_vTargetedPosition = {3, 0, 4};
        track.Start(nullptr);
        ExpectNear(track.m_vPosition, c.m_vPosition, "start");
        EXPECT_EQ(track.m_vTarget, CVector3(3, 1, 4));
        // Wiped so that Update has to find the position itself and cannot pass on what Start left.
        track.m_vPosition = {};
        track.Update(0.02f);
        ExpectNear(track.m_vPosition, c.m_vPosition, "update");
    }
    // With no secondary target there is no line, so both calls must leave position and target
    // untouched.
    CKCameraAxisTrack alone;
    alone.m_vPosition = {1, 2, 3};
    alone.m_vTarget = {4, 5, 6};
    alone.m_fDistance = 10.0f;
    alone.Start(nullptr);
    alone.Update(0.02f);
    EXPECT_EQ(alone.m_vPosition, CVector3(1, 2, 3));
    EXPECT_EQ(alone.m_vTarget, CVector3(4, 5, 6));
}

// ---- Level records ----

kcamera::Bytes SimpleTrackSave(IKSerializable& a_rTrack, std::vector<IKSerializable*>& a_rTable)
{
    return kcamera::SaveRecord(a_rTrack, a_rTable);
}

TEST_F(SimpleTracksTest, RecordsRoundTripAndFailWhenCutOrNotFinite)
{
    std::vector<IKSerializable*> table;
    CKMarkerBeacon beacon;
    CKCameraRigidTrack rigid;
    // A nonzero mode makes the flags part of what the round trip proves.
    rigid.m_u32Flags = 1u << CKCameraRigidTrack::c_uModeShift;
    rigid.SetOffsetPosition({1, 2, 3});
    rigid.SetOffsetTarget({4, 5, 6});
    rigid.m_fAboveGroundHeight = 0.7f;
    CKCameraFixTrack fix;
    fix.m_fTargetHeight = 1.25f;
    fix.m_fRollAngle = -0.5f;
    CKCameraAxisTrack axis;
    axis.m_fTargetHeight = 1;
    axis.m_fCameraHeight = 2;
    axis.m_fDistance = 3;
    axis.m_fAboveGroundHeight = 4;
    axis.SetSecondaryTargetedMarkerBeacon(&beacon);
    // The axis record refers to the beacon, so the beacon must be in the table before that track
    // is saved or loaded.
    table.push_back(&beacon);

    struct SCase
    {
        IKCamera* m_pSaved;
        // Each load gets a new track, so values left by an earlier load cannot hide a field that
        // was not read.
        IKCamera* (*m_pfnMake)();
        unsigned m_uFloatsAtEnd;  // the track's own floats, counted back from the end (axis: before 5 bytes)
    };
    SCase const aCases[] = {
        {&rigid, [] { return static_cast<IKCamera*>(new CKCameraRigidTrack); }, 7},
        {&fix, [] { return static_cast<IKCamera*>(new CKCameraFixTrack); }, 2},
        {&axis, [] { return static_cast<IKCamera*>(new CKCameraAxisTrack); }, 4},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_pSaved->GetClassID());
        kcamera::Bytes const bytes = SimpleTrackSave(*c.m_pSaved, table);
        std::unique_ptr<IKCamera> pLoaded(c.m_pfnMake());
        ASSERT_EQ(kcamera::LoadRecord(*pLoaded, bytes, table), 1);
        // Saving the loaded track again compares the whole record, base fields included, without
        // naming each one.
        EXPECT_EQ(SimpleTrackSave(*pLoaded, table), bytes);
        // Tries each proper prefix, from no bytes to one short of the full record.
        for (size_t uCut = 0; uCut < bytes.size(); ++uCut)
        {
            std::unique_ptr<IKCamera> pCut(c.m_pfnMake());
            EXPECT_EQ(kcamera::LoadRecord(*pCut, kcamera::Bytes(bytes.begin(), bytes.begin() + long(uCut)), table), 0)
                << uCut;
        }
        // The axis record ends with a 4-byte reference and a 1-byte kind flag after its floats, so
        // the tail is moved back past them.
        size_t const uTail = c.m_pSaved == &axis ? bytes.size() - 1 - 4 : bytes.size();
        for (unsigned u = 0; u < c.m_uFloatsAtEnd; ++u)
        {
            kcamera::Bytes bad = bytes;
            float const fNan = std::nanf("");
            // Counts back from the last float: for the rigid track u = 0 hits the above-ground
            // height and u = 6, 28 bytes from the end, the x of the position offset. memcpy is
            // used because the float may not be aligned in the byte buffer.
            std::memcpy(bad.data() + uTail - 4 * (u + 1), &fNan, 4);
            std::unique_ptr<IKCamera> pBad(c.m_pfnMake());
            EXPECT_EQ(kcamera::LoadRecord(*pBad, bad, table), 0) << "NaN field " << u;
        }
    }
    // Loaded once more to check that the reference comes back as the same beacon object, which
    // equal bytes alone do not show.
    CKCameraAxisTrack axisBack;
    ASSERT_EQ(kcamera::LoadRecord(axisBack, SimpleTrackSave(axis, table), table), 1);
    EXPECT_EQ(axisBack.GetSecondaryTargetedMarkerBeacon(), &beacon);
    EXPECT_EQ(axisBack.m_fDistance, 3.0f);
}

// Records written by hand, each field its own value, so a pair swapped in both
// Load and Save shows.
TEST_F(SimpleTracksTest, HandWrittenRecordsPutEachFieldInItsPlace)
{
    CKMarkerBeacon beacon;
    std::vector<IKSerializable*> table = {&beacon};
    kcamera::SBaseRecord const base;

    CKCameraRigidTrack rigid;
    // Seven different numbers, so each must land in its own component: three for the position
    // offset, three for the target offset, then the height.
    ASSERT_EQ(kcamera::LoadRecord(rigid, kcamera::WriteRecord(base, {1, 2, 3, 4, 5, 6, 7}, table), table), 1);
    EXPECT_EQ(rigid.m_vOffsetPosition, CVector3(1, 2, 3));
    EXPECT_EQ(rigid.m_vOffsetTarget, CVector3(4, 5, 6));
    EXPECT_EQ(rigid.GetAboveGroundHeight(), 7.0f);

    CKCameraFixTrack fix;
    ASSERT_EQ(kcamera::LoadRecord(fix, kcamera::WriteRecord(base, {8, 9}, table), table), 1);
    EXPECT_EQ(fix.m_fTargetHeight, 8.0f);
    EXPECT_EQ(fix.GetRollAngle(), 9.0f);

    // Target height, camera height, distance, above-ground height, the beacon (handle 0), not a leaf.
    kcamera::Bytes axisBytes = kcamera::WriteRecord(base, {10, 11, 12, 13}, table);
    axisBytes.insert(axisBytes.end(), {0, 0, 0, 0, 0});
    CKCameraAxisTrack axis;
    ASSERT_EQ(kcamera::LoadRecord(axis, axisBytes, table), 1);
    EXPECT_EQ(axis.m_fTargetHeight, 10.0f);
    EXPECT_EQ(axis.m_fCameraHeight, 11.0f);
    EXPECT_EQ(axis.m_fDistance, 12.0f);
    EXPECT_EQ(axis.GetAboveGroundHeight(), 13.0f);
    EXPECT_EQ(axis.GetSecondaryTargetedMarkerBeacon(), &beacon);
    EXPECT_EQ(axis.GetSecondaryTargetedLeaf(), nullptr);
}

TEST_F(SimpleTracksTest, AxisRecordChecksTheSecondaryTargetsKind)
{
    std::vector<IKSerializable*> table;
    CKMarkerBeacon beacon;
    CSGLeaf leaf;
    // A camera that is in the table and resolves as a reference, but is neither a beacon nor a
    // leaf.
    CKCameraFixTrack notATarget;
    table = {&beacon, &leaf, &notATarget};
    struct SCase
    {
        IKSerializable* m_pTarget;
        uint8_t m_u8IsLeaf;
        int m_iLoaded;
    };
    SCase const aCases[] = {
        {&beacon, 0, 1}, {&leaf, 1, 1}, {nullptr, 0, 1},     {nullptr, 1, 1},       {&leaf, 0, 0},
        {&beacon, 1, 0}, {&notATarget, 0, 0}, {&notATarget, 1, 0}, {&beacon, 5, 0}, {nullptr, 0xFF, 0},
    };
    // The flag must agree with the kind of object. A null target passes with 0 or 1, but a flag
    // such as 5 or 0xFF fails even with a null target.
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << int(c.m_u8IsLeaf) << " " << (c.m_pTarget ? c.m_pTarget->GetClassID() : 0));
        CKCameraAxisTrack saved;
        // Set directly instead of through the setters, so an object of the wrong kind can be
        // written too.
        saved.m_pSecondaryTarget = c.m_pTarget;
        kcamera::Bytes bytes = SimpleTrackSave(saved, table);
        // The kind flag is the last byte of the record; overwriting it lets flag and object
        // disagree.
        bytes.back() = c.m_u8IsLeaf;
        CKCameraAxisTrack loaded;
        EXPECT_EQ(kcamera::LoadRecord(loaded, bytes, table), c.m_iLoaded);
        // The fields are compared only after a load that should succeed; a refused record is
        // judged by its return value.
        if (c.m_iLoaded)
        {
            EXPECT_EQ(loaded.m_pSecondaryTarget, c.m_pTarget);
            EXPECT_EQ(loaded.m_bSecondaryIsLeaf, c.m_u8IsLeaf == 1);
        }
    }
}
}  // namespace

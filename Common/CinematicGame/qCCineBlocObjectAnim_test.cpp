// The object animation blocs on objects of a level: the path between two
// markers (ease, offsets, what is applied once), the track bloc's duration,
// placement and negative speeds, and the stored forms of every minor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/CinematicGame/qCCineBlocObjectAnim.h"
#include "Common/CinematicGame/qCCinematicGo_testutil.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
// Plays object animation blocs against a small level and checks where the target object ends up.
// The fixture tests share one order of calls: place the objects, register them, build a cinematic,
// add a bloc and name its objects, then start it and compare the target's position and rotation.
// The negative speed test calls the bloc directly instead of playing the cinematic. The last test
// needs no level: derived writers reuse the blocs' own fields but write just what a given minor
// held, and the real blocs then load those bytes.
qCQuaternion ObjAnimTurnY(float a_fDegrees)
{
    // Half the angle in radians, as a quaternion stores the sine and cosine of the half angle: 90
    // degrees gives 0.785, so Y and W are both about 0.707.
    float const f = a_fDegrees * 3.14159265f / 360.0f;
    return qCQuaternion(0.0f, std::sin(f), 0.0f, std::cos(f));
}

// Compares per component, so a failure names the axis that is off. Tests that go through a rotated
// vector pass the looser 1e-4.
void ObjAnimExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, float a_fTolerance = 1e-5f)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, a_fTolerance);
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, a_fTolerance);
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, a_fTolerance);
}

bool ObjAnimLoad(std::string const& a_s, qISerializable& a_ro)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}

class ObjectAnimBlocs : public qCCineBlocSceneFixture
{
protected:
    // Sets the initial transform, not the current one, so call it before Register. The track
    // bloc's relative mode is later measured against this same initial frame.
    qCCineTestPlacedGo& AddPlaced(char const* a_szName, qCVec3 const& a_v, qCQuaternion const& a_q = qCQuaternion::Identity)
    {
        qCCineTestPlacedGo& ro = Add<qCCineTestPlacedGo>(a_szName);
        ro.SetInitialPos(a_v);
        ro.SetInitialRot(a_q);
        return ro;
    }
};

// The stored fields of the marker bloc as minors 0 to 2 wrote them.
class qCCineBlocDummyAnimOldWriter : public qCCineBlocDummyAnim
{
public:
    // The minor picks how many trailing fields are written; the fields themselves are those of the
    // real bloc, so a test fills them as usual.
    explicit qCCineBlocDummyAnimOldWriter(unsigned int a_uMinor) : m_uMinor(a_uMinor) {}
    bool Serialize(qISerializer& s) override
    {
        // The order of the fields is the stored format and must stay as it is. Each "m_uMinor < n
        // ||" skips a field that came with minor n: at minor 1 the world offset is written, the
        // local offset and the rotation offset are not. The skipped term counts as success, so the
        // chain goes on.
        return qICineBloc::Serialize(s) && s.Serialize(m_fDuration, "") && m_pTarget.Serialize(s, "") &&
               m_pPoint1.Serialize(s, "") && m_pPoint2.Serialize(s, "") && s.Serialize(m_bEaseInOut, "") &&
               (m_uMinor < 1 || m_v3WorldOffset.Serialize(s, "")) && (m_uMinor < 2 || m_v3LocalOffset.Serialize(s, "")) &&
               (m_uMinor < 3 || m_qWorldRotationOffset.Serialize(s, ""));
    }
    unsigned int m_uMinor;
};

// Writes the track bloc as minors 0 and 1 stored it: at minor 0 the bloc ends after the speed, at
// minor 1 the track follows as a nested object.
class qCObjectTrackAnimCineBlocOldWriter : public qCObjectTrackAnimCineBloc
{
public:
    explicit qCObjectTrackAnimCineBlocOldWriter(unsigned int a_uMinor) : m_uMinor(a_uMinor) {}
    bool Serialize(qISerializer& s) override
    {
        return qICineBloc::Serialize(s) && m_rrAnim.Serialize(s, "") && m_pTarget.Serialize(s, "") &&
               s.Serialize(m_bRelativeToInitial, "") && s.Serialize(m_fSpeed, "") &&
               (m_uMinor < 1 || s.Serialize(static_cast<qISerializable&>(m_oTrack), nullptr));
    }
    unsigned int m_uMinor;
};

// Writes the mesh controller bloc as minors 0 to 4 stored it. Each minor appends one field: start
// time, start transform, apply rotation, restore transform. Minor 2 thus ends after the start
// transform.
class qCAnimatedMeshGoControllerCineBlocOldWriter : public qCAnimatedMeshGoControllerCineBloc
{
public:
    explicit qCAnimatedMeshGoControllerCineBlocOldWriter(unsigned int a_uMinor) : m_uMinor(a_uMinor) {}
    bool Serialize(qISerializer& s) override
    {
        return qIDurationCineBloc::Serialize(s) && m_pTarget.Serialize(s, "") && m_rrAnim.Serialize(s, "") &&
               s.Serialize(m_fAnimSpeed, "") && s.Serialize(m_bLoop, "") && (m_uMinor < 1 || s.Serialize(m_fStartTime, "")) &&
               (m_uMinor < 2 || m_pStartTransform.Serialize(s, "")) &&
               (m_uMinor < 3 || s.Serialize(m_bApplyStartRotation, "")) && (m_uMinor < 4 || s.Serialize(m_bRestoreTransform, ""));
    }
    unsigned int m_uMinor;
};
} // namespace

// From marker 1 at the origin to marker 2 ten metres along X, turned a
// quarter about Y, over 4 s: linear, eased (midpoint at half, 14.6 % at a
// quarter), and clamped past the end.
TEST_F(ObjectAnimBlocs, TheTargetMovesBetweenTheMarkers)
{
    // Starts five metres up, away from the path, so a bloc that never moved the target fails even
    // the case at time 0.
    qCCineTestPlacedGo& roTarget = AddPlaced("Target", qCVec3(0, 5, 0));
    AddPlaced("P1", qCVec3(0, 0, 0));
    AddPlaced("P2", qCVec3(10, 0, 0), ObjAnimTurnY(90.0f));
    Register();
    // The eased values follow (1 - cos(pi * t)) / 2 over the ten metres: at 1 s of 4, t is 0.25
    // and the result 0.146 * 10 = 1.46; at 3 s it is 8.54, the mirror image.
    struct Case
    {
        bool bEase;
        float fAt;
        float fX;
    } const aCases[] = {
        {false, 0.0f, 0.0f}, {false, 1.0f, 2.5f},        {false, 2.0f, 5.0f}, {false, 4.0f, 10.0f},
        {true, 1.0f, 1.4644661f}, {true, 2.0f, 5.0f}, {true, 3.0f, 8.5355339f}, {true, 4.0f, 10.0f},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bEase << " at " << c.fAt);
        // A new cinematic for each case, so each starts from time 0 with a fresh bloc; the target
        // is shared and keeps the transform the case before left.
        qCCinematic& roCine = NewCinematic(10.0f);
        qCCineBlocDummyAnim& ro = AddBloc<qCCineBlocDummyAnim>(roCine, 0.0f);
        ro.SetDuration(4.0f);
        ro.m_bEaseInOut = c.bEase;
        ro.m_pTarget.SetTargetName("level:Target"_qs);
        ro.m_pPoint1.SetTargetName("level:P1"_qs);
        ro.m_pPoint2.SetTargetName("level:P2"_qs);
        Play(roCine);
        // At time 0 no step is made: starting the play must by itself put the target on the first
        // marker.
        if (c.fAt > 0.0f)
            Step(roCine, c.fAt);
        ObjAnimExpectNear(roTarget.GetPos(), qCVec3(c.fX, 0, 0));
        qCQuaternion qExpected;
        // Rotation has to use the same eased fraction as position, so it is derived from the
        // expected X: 1.46 of 10 metres means 14.6 % of the quarter turn, about 13 degrees.
        qExpected.Slerp(qCQuaternion::Identity, ObjAnimTurnY(90.0f), c.fX / 10.0f);
        // A quaternion and its negation are the same rotation, hence the absolute value: 1 means
        // equal, whichever sign the bloc produced.
        EXPECT_NEAR(std::fabs(roTarget.GetRot().Dot(qExpected)), 1.0f, 1e-5f);
    }
}

// The local offset is taken in the target's axes as it turns.
TEST_F(ObjectAnimBlocs, TheLocalOffsetFollowsTheTurningTarget)
{
    qCCineTestPlacedGo& roTarget = AddPlaced("Target", qCVec3(0, 0, 0));
    AddPlaced("P1", qCVec3(0, 0, 0));
    AddPlaced("P2", qCVec3(4, 0, 0), ObjAnimTurnY(90.0f));
    Register();
    qCCinematic& roCine = NewCinematic(10.0f);
    qCCineBlocDummyAnim& ro = AddBloc<qCCineBlocDummyAnim>(roCine, 0.0f);
    ro.SetDuration(2.0f);
    // The two offsets lie on different axes, so the checks can tell them apart: the world offset
    // stays 3 up throughout, while the local one swings with the rotation.
    ro.m_v3LocalOffset = qCVec3(0, 0, 1);
    ro.m_v3WorldOffset = qCVec3(0, 3, 0);
    ro.m_pTarget.SetTargetName("level:Target"_qs);
    ro.m_pPoint1.SetTargetName("level:P1"_qs);
    ro.m_pPoint2.SetTargetName("level:P2"_qs);
    Play(roCine);
    // No turn yet, so both offsets simply add to the first marker: (0, 3, 0) + (0, 0, 1).
    ObjAnimExpectNear(roTarget.GetPos(), qCVec3(0, 3, 1));
    Step(roCine, 1.0f);
    // Halfway, X is 2 and the turn 45 degrees, which takes the local Z axis to about (0.707, 0,
    // 0.707); the target is expected near (2.707, 3, 0.707). The midpoint is the same eased or
    // linear, so the ease flag need not be set here.
    ObjAnimExpectNear(roTarget.GetPos(), qCVec3(2, 3, 0) + ObjAnimTurnY(45.0f).TransformVector(qCVec3(0, 0, 1)), 1e-4f);
    Step(roCine, 1.0f);
    // After the full quarter turn local Z points along world X, giving (5, 3, 0).
    ObjAnimExpectNear(roTarget.GetPos(), qCVec3(4, 3, 0) + ObjAnimTurnY(90.0f).TransformVector(qCVec3(0, 0, 1)), 1e-4f);
}

// Identical markers: placed once, on the first update, then left alone;
// a rotation offset turns both markers' rotations from the left.
TEST_F(ObjectAnimBlocs, IdenticalMarkersArePlacedOnce)
{
    qCCineTestPlacedGo& roTarget = AddPlaced("Target", qCVec3(0, 0, 0));
    AddPlaced("P", qCVec3(1, 2, 3), ObjAnimTurnY(30.0f));
    Register();
    qCCinematic& roCine = NewCinematic(10.0f);
    qCCineBlocDummyAnim& ro = AddBloc<qCCineBlocDummyAnim>(roCine, 0.0f);
    // The marker is turned 30 degrees and the offset adds 60 about the same axis, which is why 90
    // is expected below.
    ro.m_qWorldRotationOffset = ObjAnimTurnY(60.0f);
    ro.m_pTarget.SetTargetName("level:Target"_qs);
    ro.m_pPoint1.SetTargetName("level:P"_qs);
    ro.m_pPoint2.SetTargetName("level:P"_qs);
    Play(roCine);
    // Both markers are the same object, so neither flag may be set, even with the rotation offset,
    // which applies to both ends alike.
    EXPECT_FALSE(ro.m_bPositionsDiffer || ro.m_bRotationsDiffer);
    ObjAnimExpectNear(roTarget.GetPos(), qCVec3(1, 2, 3));
    EXPECT_NEAR(std::fabs(roTarget.GetRot().Dot(ObjAnimTurnY(90.0f))), 1.0f, 1e-5f);
    // Moves the target by hand after the first placement. Should the bloc write again during the
    // next step, the target would jump back to (1, 2, 3) and the checks below would catch it.
    roTarget.SetCurPos(qCVec3(9, 9, 9));
    roTarget.SetCurRot(qCQuaternion::Identity);
    Step(roCine, 1.0f);
    ObjAnimExpectNear(roTarget.GetPos(), qCVec3(9, 9, 9));
    EXPECT_EQ(roTarget.GetRot(), qCQuaternion::Identity);
}

// One unresolved marker is enough to disable the whole bloc: the target must keep its place even
// though the target and the first marker are both found.
TEST_F(ObjectAnimBlocs, AMissingMarkerMovesNothing)
{
    qCCineTestPlacedGo& roTarget = AddPlaced("Target", qCVec3(4, 4, 4));
    AddPlaced("P1", qCVec3(0, 0, 0));
    Register();
    qCCinematic& roCine = NewCinematic(10.0f);
    qCCineBlocDummyAnim& ro = AddBloc<qCCineBlocDummyAnim>(roCine, 0.0f);
    ro.m_pTarget.SetTargetName("level:Target"_qs);
    ro.m_pPoint1.SetTargetName("level:P1"_qs);
    // No object of this name was added, so the pointer has a name but nothing to resolve to.
    ro.m_pPoint2.SetTargetName("level:Gone"_qs);
    Play(roCine);
    Step(roCine, 1.0f);
    EXPECT_FALSE(ro.m_bAllResolved);
    ObjAnimExpectNear(roTarget.GetPos(), qCVec3(4, 4, 4));
    // The missing marker is reported once by the check made before the start, and the message
    // names which point is unknown.
    qCGameReport oReport;
    ro.GameCheck(qSGameCheck::PreStart, oReport, nullptr);
    // Stops the test here on a wrong count, as the next line reads entry 0.
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_NE(std::string(oReport.GetEntry(0).m_sMessage.m_sz).find("CineBloc Obj Anim: Unknown P2"), std::string::npos);
    // The same bloc in the same state reports nothing for the save game check, so the report
    // depends on the kind of check, not just on the missing marker.
    qCGameReport oOther;
    ro.GameCheck(qSGameCheck::SaveGame, oOther, nullptr);
    EXPECT_EQ(oOther.GetEntryCount(), 0u);
}

// The track bloc's duration from its speed and its track.
TEST(ObjectTrackBloc, DurationFollowsSpeedAndKeys)
{
    // Duration is the track's length over the speed: three keys end at 4 s, so speed 2 gives 2 s
    // and speed -2 gives -2, sign kept. Speeds very near 0, and one that is not a number, give 0
    // instead of a huge or invalid quotient. An empty track at speed 1 gives 1.
    struct Case
    {
        float fSpeed;
        unsigned int uKeys;         // at 0, 2, 4, ...
        float fDuration;
    } const aCases[] = {
        {1.0f, 0, 1.0f},  {1.0f, 3, 4.0f},  {2.0f, 3, 2.0f},   {0.5f, 2, 4.0f},
        {0.005f, 3, 0.0f}, {-0.009f, 3, 0.0f}, {NAN, 3, 0.0f}, {-2.0f, 3, -2.0f},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.fSpeed << " " << c.uKeys);
        qCObjectTrackAnimCineBloc o;
        o.m_fSpeed = c.fSpeed;
        for (unsigned int u = 0; u < c.uKeys; ++u)
            o.m_oTrack.AddEndKey(2.0f * static_cast<float>(u), qCAnimKeyTr(), false);
        // Exact comparison is fine: the expected quotients are powers of two or 0, which a float
        // holds without rounding.
        EXPECT_EQ(o.GetDuration(), c.fDuration);
        EXPECT_TRUE(o.CanSetDuration());
        EXPECT_EQ(o.GetTrack(), &o.m_oTrack);
    }
    // Setting a duration: two end keys on an empty track, else the last key moves.
    qCObjectTrackAnimCineBloc o;
    // With no keys there is nothing to stretch, so keys are made at 0 and 3.
    o.SetDuration(3.0f);
    // Must hold before the first key's time is read by index.
    ASSERT_EQ(o.m_oTrack.GetKeyCount(), 2u);
    EXPECT_EQ(o.m_oTrack.m_vfTimes[0], 0.0f);
    EXPECT_EQ(o.m_oTrack.GetDuration(), 3.0f);
    // The second call finds keys and moves the last one from 3 to 5; the count staying at 2 shows
    // that none was appended.
    o.SetDuration(5.0f);
    EXPECT_EQ(o.m_oTrack.GetKeyCount(), 2u);
    EXPECT_EQ(o.GetDuration(), 5.0f);
}

// A track from the origin placed relative to the target's initial frame, or
// in world space.
TEST_F(ObjectAnimBlocs, TheTrackIsPlayedInTheInitialFrame)
{
    qCCineTestPlacedGo& roTarget = AddPlaced("Target", qCVec3(5, 0, 0), ObjAnimTurnY(90.0f));
    Register();
    for (bool bRelative : {true, false})
    {
        SCOPED_TRACE(bRelative);
        qCCinematic& roCine = NewCinematic(10.0f);
        // The bloc begins at 1 s, so cinematic time 1 is bloc time 0 and cinematic time 3 is bloc
        // time 2.
        qCObjectTrackAnimCineBloc& ro = AddBloc<qCObjectTrackAnimCineBloc>(roCine, 1.0f);
        ro.m_bRelativeToInitial = bRelative;
        ro.m_pTarget.SetTargetName("level:Target"_qs);
        qCAnimKeyTr oStart, oEnd;
        oEnd.m_v3Translation = qCVec3(0, 0, 4);
        ro.m_oTrack.AddEndKey(0.0f, oStart, false);
        ro.m_oTrack.AddEndKey(4.0f, oEnd, false);
        Play(roCine);
        ObjAnimExpectNear(roTarget.GetPos(), qCVec3(5, 0, 0)) ;   // not reached yet
        Step(roCine, 1.0f);
        // At bloc time 0 the track is at its origin: that is the target's own initial place when
        // relative, the world origin otherwise.
        ObjAnimExpectNear(roTarget.GetPos(), bRelative ? qCVec3(5, 0, 0) : qCVec3(0, 0, 0));
        Step(roCine, 2.0f);
        // Halfway through the 4 s track the key is at Z = 2. The initial quarter turn takes Z to
        // X, so relative play gives 5 + 2 = 7 on X; world play leaves (0, 0, 2).
        ObjAnimExpectNear(roTarget.GetPos(), bRelative ? qCVec3(7, 0, 0) : qCVec3(0, 0, 2), 1e-4f);
        EXPECT_NEAR(std::fabs(roTarget.GetRot().Dot(bRelative ? ObjAnimTurnY(90.0f) : qCQuaternion::Identity)), 1.0f,
                    1e-5f);
        // Restores the current transform for the second pass, whose first check expects the target
        // at (5, 0, 0) before its bloc begins.
        roTarget.SetCurPos(qCVec3(5, 0, 0));
        roTarget.SetCurRot(ObjAnimTurnY(90.0f));
    }
}

// A negative speed without an animation to wrap by used to add 0 forever:
// the time stays at 0, whatever the bloc's time.
TEST_F(ObjectAnimBlocs, ANegativeSpeedWithoutAnimationStaysAtTheStart)
{
    qCCineTestPlacedGo& roTarget = AddPlaced("Target", qCVec3(0, 0, 0));
    Register();
    qCCinematic& roCine = NewCinematic(100.0f);
    qCObjectTrackAnimCineBloc& ro = AddBloc<qCObjectTrackAnimCineBloc>(roCine, 0.0f);
    ro.m_bRelativeToInitial = false;
    ro.m_pTarget.SetTargetName("level:Target"_qs);
    qCAnimKeyTr oStart, oEnd;
    // X is 1 on both keys and Z grows by one metre per second, so any time other than 0 would show
    // up in Z.
    oStart.m_v3Translation = qCVec3(1, 0, 0);
    oEnd.m_v3Translation = qCVec3(1, 0, 8);
    ro.m_oTrack.AddEndKey(0.0f, oStart, false);
    ro.m_oTrack.AddEndKey(8.0f, oEnd, false);
    ro.m_fSpeed = -1.0f;
    // The bloc is driven by hand below rather than through Play, so its data is loaded and its
    // cinematic set here first.
    ro.LoadData();
    ro.m_pCinematic = &roCine;
    // Ordinary times, one so large that adding small steps no longer changes it, and two that are
    // not finite. Each must finish and land on the first key.
    for (float fTime : {0.5f, 3.0f, 1.0e30f, INFINITY, NAN})
    {
        SCOPED_TRACE(fTime);
        // Moves the target off the track each time, so the check proves that this update wrote the
        // position and not an earlier one.
        roTarget.SetCurPos(qCVec3(9, 9, 9));
        ro.Entering(qSTime{0.0f, 0.0f});
        ro.Update(qSTime{0.0f, fTime});
        ObjAnimExpectNear(roTarget.GetPos(), qCVec3(1, 0, 0));
        ro.Exiting(qSTime{0.0f, fTime});
    }
}

// Each stored form is written with non-default values, loaded into a new bloc and checked field by
// field: fields the minor held must come back, later ones must keep their defaults. All of it runs
// once as text and once as binary.
TEST(ObjectAnimStoredForm, RoundTripsAndOlderMinors)
{
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        auto const Save = [bBinary](qISerializable& a_ro) { return bBinary ? SaveBinary(a_ro) : SaveText(a_ro); };
        // The marker bloc at minors 0 to 3.
        for (unsigned int uMinor = 0; uMinor <= 3; ++uMinor)
        {
            SCOPED_TRACE(uMinor);
            qCCineBlocDummyAnimOldWriter oOld(uMinor);
            oOld.m_fDuration = 2.5f;
            oOld.m_pTarget.SetTargetName("level:T"_qs);
            oOld.m_pPoint2.SetTargetName("level:B"_qs);
            oOld.m_bEaseInOut = true;
            oOld.m_v3WorldOffset = qCVec3(1, 2, 3);
            oOld.m_v3LocalOffset = qCVec3(4, 5, 6);
            oOld.m_qWorldRotationOffset = ObjAnimTurnY(10.0f);
            std::string s = Save(oOld);
            // The writer only leaves out the later fields; this call, given the class name, its
            // id, its latest minor and the wanted one, makes the data count as the older minor.
            // Both must agree, or the loader would expect fields that are not there.
            s = qCineGoAtMinor(s, bBinary, "qCCineBlocDummyAnim", 27086958, 3, uMinor);
            qCCineBlocDummyAnim oBack;
            ASSERT_TRUE(ObjAnimLoad(s, oBack));
            EXPECT_EQ(oBack.m_fDuration, 2.5f);
            EXPECT_STREQ(oBack.m_pTarget.GetTargetName().m_sz, "level:T");
            EXPECT_STREQ(oBack.m_pPoint2.GetTargetName().m_sz, "level:B");
            EXPECT_TRUE(oBack.m_bEaseInOut);
            // Written as (1, 2, 3), but at minor 0 the field is absent and the bloc's own 0
            // remains.
            EXPECT_EQ(oBack.m_v3WorldOffset.m_fZ, uMinor >= 1 ? 3.0f : 0.0f);
            EXPECT_EQ(oBack.m_v3LocalOffset.m_fX, uMinor >= 2 ? 4.0f : 0.0f);
            EXPECT_EQ(oBack.m_qWorldRotationOffset == ObjAnimTurnY(10.0f), uMinor >= 3);
            if (uMinor == 3)
            {
                // Saving uses the latest form, so only data already at minor 3 can come back byte
                // for byte.
                EXPECT_EQ(Save(oBack), s);
            }
        }
        // The track bloc at minors 0 and 1.
        for (unsigned int uMinor : {0u, 1u})
        {
            SCOPED_TRACE(uMinor);
            qCObjectTrackAnimCineBlocOldWriter oOld(uMinor);
            oOld.m_pTarget.SetTargetName("level:T"_qs);
            oOld.m_bRelativeToInitial = false;
            oOld.m_fSpeed = 2.0f;
            oOld.m_rrAnim.Set("Anims"_qs, "walk/a.qanm"_qs);
            oOld.m_oTrack.AddEndKey(0.0f, qCAnimKeyTr(), false);
            oOld.m_oTrack.AddEndKey(3.0f, qCAnimKeyTr(), false);
            std::string s = qCineGoAtMinor(Save(oOld), bBinary, "qCObjectTrackAnimCineBloc", 110991498, 1, uMinor);
            qCObjectTrackAnimCineBloc oBack;
            ASSERT_TRUE(ObjAnimLoad(s, oBack));
            EXPECT_FALSE(oBack.m_bRelativeToInitial);
            EXPECT_EQ(oBack.m_fSpeed, 2.0f);
            EXPECT_STREQ(oBack.m_rrAnim.GetFileName().m_sz, "a.qanm");
            // Two keys when the track was stored; at minor 0 the keys set on the writer never
            // reach the data and the loaded track is empty.
            EXPECT_EQ(oBack.m_oTrack.GetKeyCount(), uMinor == 1 ? 2u : 0u);
        }
        // The mesh controller at minors 0 to 4.
        for (unsigned int uMinor = 0; uMinor <= 4; ++uMinor)
        {
            SCOPED_TRACE(uMinor);
            qCAnimatedMeshGoControllerCineBlocOldWriter oOld(uMinor);
            oOld.m_fDuration = 3.0f;
            oOld.m_pTarget.SetTargetName("level:M"_qs);
            oOld.m_fAnimSpeed = 0.5f;
            oOld.m_bLoop = false;
            oOld.m_fStartTime = 1.5f;
            oOld.m_pStartTransform.SetTargetName("level:S"_qs);
            oOld.m_bApplyStartRotation = true;
            // The default is true, as minors 0 to 3 show below, so false can only have come from
            // the stored field.
            oOld.m_bRestoreTransform = false;
            std::string s = qCineGoAtMinor(Save(oOld), bBinary, "qCAnimatedMeshGoControllerCineBloc", 27086058, 4, uMinor);
            qCAnimatedMeshGoControllerCineBloc oBack;
            ASSERT_TRUE(ObjAnimLoad(s, oBack));
            EXPECT_EQ(oBack.m_fDuration, 3.0f);
            EXPECT_STREQ(oBack.m_pTarget.GetTargetName().m_sz, "level:M");
            EXPECT_EQ(oBack.m_fAnimSpeed, 0.5f);
            EXPECT_FALSE(oBack.m_bLoop);
            EXPECT_EQ(oBack.m_fStartTime, uMinor >= 1 ? 1.5f : 0.0f);
            EXPECT_EQ(oBack.m_pStartTransform.GetTargetName().GetLength() != 0, uMinor >= 2);
            EXPECT_EQ(oBack.m_bApplyStartRotation, uMinor >= 3);
            EXPECT_EQ(oBack.m_bRestoreTransform, uMinor < 4);
        }
        // The bone attach bloc.
        qCGoBoneAttachCineBloc oAttach;
        // This bloc is saved by its own class with no older minors, so it is a plain round trip:
        // save, load, save again and compare the bytes.
        oAttach.m_fDuration = 2.0f;
        oAttach.m_oAttach.m_sBoneName = "Mid"_qs;
        oAttach.m_oAttach.m_pAttached.SetTargetName("level:Cup"_qs);
        oAttach.m_oAttach.m_bFollowRot = false;
        std::string const s = Save(oAttach);
        qCGoBoneAttachCineBloc oBack;
        ASSERT_TRUE(ObjAnimLoad(s, oBack));
        EXPECT_EQ(Save(oBack), s);
        EXPECT_STREQ(oBack.m_oAttach.m_sBoneName.m_sz, "Mid");
        EXPECT_FALSE(oBack.m_oAttach.m_bFollowRot);
    }
}

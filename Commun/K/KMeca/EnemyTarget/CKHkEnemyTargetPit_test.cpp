// The enemy pit: its record and curves, the lid angle over a rotation, the
// lid's states through a challenge, enemies announced, arriving and falling
// in, the bonus spit of a second completion, the hinge following the leader
// out of its cone, and its accessors, game state and lock queries.
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTargetPit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Counter/KTestCounter.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/EnemyTarget/KTestEnemyTarget.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

namespace
{
using kdoor::CScriptDetector;
using kdoor::STestTrigger;
using kenemytarget::SPitData;

// A pit whose mouth is at (0, 0, 4), its base at (1, 0, 2), needing 2
// enemies, opening on entry in 1 s (lid 90 -> 0 degrees), wobbling in 0.5 s
// and closing in 1 s; a 90-degree hinge cone; the leader at (0, 0, 10).
struct SPit
{
    // The constructor only fills the record m_D with pointers to the fixture's own members. The
    // pit sees none of it until Load writes that record out and reads it back, so a test may
    // change m_D in between.
    SPit() : m_C(5)
    {
        // The mouth is given as a world position and the base and hinge as local ones. No scene
        // graph update runs in these tests, so a world matrix that is needed has to be set by
        // hand.
        m_HotNode.WorldMatrix().pos = LwV3d{0.0f, 0.0f, 4.0f};
        m_HotSpot.m_pNode = &m_HotNode;
        m_aNodes[0].LocalMatrix().pos = LwV3d{1.0f, 0.0f, 2.0f};
        m_aNodes[1].LocalMatrix().pos = LwV3d{0.0f, 0.0f, 4.0f};
        m_D.m_pLeaf = &m_Node;
        m_D.m_pDetector = &m_Detector;
        m_D.m_pPitVolume = &m_Volume;
        m_D.m_pSounds = &m_C.m_Sounds;
        m_D.m_pSpitter = &m_Spitter;
        for (int i = 0; i < 3; ++i)
        {
            m_D.m_apNodes[i] = &m_aNodes[i];
        }
        for (int i = 0; i < 4; ++i)
        {
            m_D.m_apGrounds[i] = &m_aGrounds[i];
        }
        m_D.m_pHotSpot = &m_HotSpot;
        m_D.m_pCounter = &m_Counter;
        m_D.m_pTargetCpnt = &m_Cpnt;
        // Curve times are fractions of the rotation's duration, not seconds. In the opening and
        // closing curves the angle is an offset from the closed lid's 90 degrees: 0 to -90 takes
        // the lid from 90 down to 0, and -90 to 0 brings it back up.
        m_D.m_aCurves[0] = {{0.0f, 0.0f}, {1.0f, -90.0f}};
        m_D.m_aCurves[1] = {{0.0f, 0.0f}, {0.5f, 10.0f}, {1.0f, 0.0f}};
        m_D.m_aCurves[2] = {{0.0f, -90.0f}, {1.0f, 0.0f}};
        m_C.m_Leader.m_vPosition = CVector3(0.0f, 0.0f, 10.0f);
    }
    ~SPit()
    {
        // The pit goes before the counter it points at. Loading hung the volume on the hot node,
        // and members die in reverse order of declaration, so the volume would die first and leave
        // the node with a dead child if it were not detached here.
        m_Pit.Destroy();
        m_Counter.Destroy();
        m_HotNode.DetachAllChilds();
        m_HotSpot.m_pNode = nullptr;
    }
    int Load()
    {
        // Both records go through memory files, so the pit is built by its real loader. The
        // counter has to be loaded before the two are started, because the pit drives it.
        kcounter::SCounterData c;
        c.m_bDriven = 1;
        c.m_b3DMode = 0;
        CKTestMemFile counterOut;
        kcounter::WriteCounter(&counterOut, c);
        CKTestMemFile counterIn(counterOut.m_Bytes);
        CKTestMemFile out;
        kenemytarget::WriteEnemyPit(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        if (m_Counter.Load(&counterIn, eSerializationLevel) != 1)
        {
            return 0;
        }
        int const iLoaded = m_Pit.Load(&in, eSerializationLevel);
        // A refused record skips the whole start sequence, which leaves the pit as the failed load
        // left it, and the tests can then look at its curve pointers. On success the counter goes
        // before the pit at each step they share, so the pit finds it ready.
        if (iLoaded == 1)
        {
            m_Counter.Start();
            m_Pit.PostLoad(eSerializationLevel);
            m_Pit.Start();
            m_Pit.SetDefaultState(false);
            m_Counter.SectorNowValid();
            m_Pit.SectorNowValid();
        }
        return iLoaded;
    }
    void Frame(float a_fStep = 0.1f)
    {
        // The clock moves first so that both updates see the same step. The counter comes after
        // the pit, so a change the pit makes in this frame is there for the counter's own update
        // before the test looks.
        m_C.m_S.m_Clock.Step(a_fStep);
        m_Pit.Update(&m_C.m_S.m_Clock);
        m_Counter.Update(&m_C.m_S.m_Clock);
    }
    // Loaded, the leader entered the zone and stays inside, the lid open.
    void Open()
    {
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void. A failure here ends Open, and the calling test goes on.
        ASSERT_EQ(Load(), 1);
        m_Detector.Then({CScriptDetector::eOut, CScriptDetector::eEnter});
        Frame();
        m_Detector.Then(std::vector<uint32_t>(200, CScriptDetector::eIn));
        // Opening takes 1 s, about ten frames of 0.1 s. The limit of 20 leaves room for rounding
        // and turns a lid that never opens into a failed assertion instead of an endless loop.
        for (int i = 0; i < 20 && m_Pit.GetLidState() != CKHkEnemyTargetPit::eLidOpen; ++i)
        {
            Frame();
        }
        ASSERT_EQ(m_Pit.GetLidState(), CKHkEnemyTargetPit::eLidOpen);
    }

    // Declared first, so it is built before everything that refers to it and destroyed after it.
    kchallenge::SChallengeWorld m_C;
    CNode m_Node;
    CNode m_aNodes[3];
    CNode m_HotNode;
    CSGHotSpot m_HotSpot;
    CCollisionMesh m_aGrounds[4];
    CKAABB m_Volume;
    CScriptDetector m_Detector;
    CKBonusSpitterCpnt m_Spitter;
    CKTargetCpnt m_Cpnt;
    CKHkCounter m_Counter;
    SPitData m_D;
    CKHkEnemyTargetPit m_Pit;
    kenemytarget::CTestEnemy m_aEnemies[2];
    kmeca::CTestMeca m_Meca;
};

TEST(CKHkEnemyTargetPitTest, LoadsItsRecordAndCurvesAndRefusesWhatCannotBeRead)
{
    {
        SPit w;
        // These values differ from the fixture's defaults so that a field left unread shows up.
        // The extra point gives the closing curve three points where the opening one has two,
        // which tells their counts apart.
        w.m_D.m_vSpare = CVector3(7.0f, 8.0f, 9.0f);
        w.m_D.m_afDurations[2] = 1.25f;
        w.m_D.m_fHingeSpeed = 1.5f;
        w.m_D.m_u8EnemiesNeeded = 4;
        w.m_D.m_aCurves[2].push_back({1.0f, 5.0f});
        ASSERT_EQ(w.Load(), 1);
        // Every field its own value, so that two swapped in the loader fail here.
        EXPECT_EQ(w.m_Pit.m_pPitVolume, &w.m_Volume);
        EXPECT_EQ(w.m_Pit.m_pSounds, &w.m_C.m_Sounds);
        EXPECT_EQ(w.m_Pit.GetComponent(2886), &w.m_Spitter);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(w.m_Pit.m_apNodes[i], &w.m_aNodes[i]) << i;
        }
        // The record's four grounds end up in three places: the first two are the rims, the third
        // is the ground used while the lid is open and the fourth the one used while it is closed.
        EXPECT_EQ(w.m_Pit.m_apRimGrounds[0], &w.m_aGrounds[0]);
        EXPECT_EQ(w.m_Pit.m_apRimGrounds[1], &w.m_aGrounds[1]);
        EXPECT_EQ(w.m_Pit.m_pHotSpot, &w.m_HotSpot);
        EXPECT_EQ(w.m_Pit.m_pCounter, &w.m_Counter);
        EXPECT_EQ(w.m_Pit.m_vSpare, CVector3(7.0f, 8.0f, 9.0f));
        EXPECT_FLOAT_EQ(w.m_Pit.m_fHingeSpeed, 1.5f);
        EXPECT_FLOAT_EQ(w.m_Pit.m_fLockAngle, 90.0f);
        EXPECT_FLOAT_EQ(w.m_Pit.m_afLidDuration[0], 1.0f);
        EXPECT_FLOAT_EQ(w.m_Pit.m_afLidDuration[1], 0.5f);
        EXPECT_FLOAT_EQ(w.m_Pit.m_afLidDuration[2], 1.25f);
        EXPECT_EQ(w.m_Pit.m_auLidCurveCounts[0], 2u);
        EXPECT_EQ(w.m_Pit.m_auLidCurveCounts[2], 3u);
        EXPECT_EQ(w.m_Pit.m_uEnemiesNeeded, 4);
        EXPECT_FLOAT_EQ(w.m_Pit.m_apLidCurves[0][1].m_fAngle, -90.0f);
        EXPECT_FLOAT_EQ(w.m_Pit.m_apLidCurves[2][2].m_fAngle, 5.0f);
        EXPECT_FLOAT_EQ(w.m_Pit.m_apLidCurves[1][1].m_fTime, 0.5f);
        EXPECT_EQ(w.m_Pit.m_auLidCurveCounts[1], 3u);
        EXPECT_EQ(w.m_Pit.m_apLidCurves[1][1].m_fAngle, 10.0f);
        EXPECT_EQ(w.m_Pit.m_pOpenGround, &w.m_aGrounds[2]);
        EXPECT_EQ(w.m_Pit.m_pClosedGround, &w.m_aGrounds[3]);
        EXPECT_NE(w.m_Pit.m_u32Flags & CKHkEnemyTargetPit::c_u32FlagOpensOnEntry, 0u);
        EXPECT_EQ(w.m_Pit.GetComponent(2886), &w.m_Spitter);
        EXPECT_EQ(w.m_Pit.GetComponent(134), &w.m_Cpnt);
        EXPECT_EQ(w.m_Volume.m_pParent, &w.m_HotNode) << "the volume hangs at the mouth";
        EXPECT_NE(w.m_aGrounds[0].m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0) << "rims on";
        // Other types carry no pit record: nothing read, the level's curves kept.
        CKTestMemFile empty(std::vector<uint8_t>{});
        EXPECT_EQ(w.m_Pit.Load(&empty, eSerializationGame), 1);
        EXPECT_EQ(w.m_Pit.m_auLidCurveCounts[1], 3u);
        EXPECT_NE(w.m_Pit.m_apLidCurves[1], nullptr);
    }
    SPit whole;
    CKTestMemFile out;
    kenemytarget::WriteEnemyPit(&out, whole.m_D);
    // Tries every proper prefix of a good record, from no bytes to one byte short. The full length
    // is left out because it loads.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKHkEnemyTargetPit pit;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(pit.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
        // A cut late in the record comes after some curves have been read. The failed load must
        // give those back and clear their pointers too, or the pit would keep part of a record.
        for (auto const* pCurve : pit.m_apLidCurves)
        {
            EXPECT_EQ(pCurve, nullptr) << "cut at " << uCut;
        }
    }
    struct SCase
    {
        char const* m_szName;
        void (*m_pfSpoil)(SPit&);
    };
    // A curve point is a time and an angle, two floats or 8 bytes, so 0x20000000 points take
    // 0x100000000 bytes, which is 0 when cut to 32 bits. A size check made on such a product would
    // pass, so this count tests that the loader compares without wrapping.
    SCase const aCases[] = {
        {"curve past the bytes", [](SPit& s) { s.m_D.m_ai64Counts[2] = 0x20000000; }},
        {"curve count 0xFFFFFFFF", [](SPit& s) { s.m_D.m_ai64Counts[0] = 0xFFFFFFFF; }},
        {"hot spot of another kind", [](SPit& s) { s.m_D.m_pHotSpot = &s.m_HotNode; }},
        {"ground of another kind", [](SPit& s) { s.m_D.m_apGrounds[3] = &s.m_HotNode; }},
        {"node of another kind", [](SPit& s) { s.m_D.m_apNodes[2] = &s.m_Cpnt; }},
        {"duration NaN", [](SPit& s) { s.m_D.m_afDurations[1] = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (SCase const& c : aCases)
    {
        SPit s;
        c.m_pfSpoil(s);
        // Load also returns 0 when the counter's record fails, but no case touches that one, so a
        // 0 here comes from the pit.
        EXPECT_EQ(s.Load(), 0) << c.m_szName;
        for (auto const* pCurve : s.m_Pit.m_apLidCurves)
        {
            EXPECT_EQ(pCurve, nullptr) << c.m_szName;
        }
    }
}

TEST(CKHkEnemyTargetPitTest, LidAngleFollowsItsCurve)
{
    SPit w;
    ASSERT_EQ(w.Load(), 1);
    struct SCase
    {
        uint8_t m_u8Rotation;
        float m_fTime;
        float m_fAngle;
    };
    // The time is divided by the duration, then interpolated between the two points around it. For
    // rotation 1 at 0.3 s: 0.3 / 0.5 = 0.6, which lies a fifth of the way from (0.5, 10) to (1,
    // 0), giving 10 - 2 = 8. At 0.1 s the fraction is 0.2, two fifths of the way up to 10, giving
    // 4.
    SCase const aCases[] = {
        {0, 0.0f, 0.0f},    {0, 0.5f, -45.0f}, {0, 1.0f, -90.0f} /* no segment holds it: the last point */,
        {0, 1.5f, 0.0f} /* past the duration */, {1, 0.3f, 8.0f},  {1, 0.1f, 4.0f},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_NEAR(w.m_Pit.GetRotationValue(c.m_fTime, c.m_u8Rotation), c.m_fAngle, 1e-4f)
            << int(c.m_u8Rotation) << " at " << c.m_fTime;
    }
    // Only the count is changed and the array keeps its two points, so putting 2 back restores the
    // real curve.
    w.m_Pit.m_auLidCurveCounts[2] = 1;
    EXPECT_EQ(w.m_Pit.GetRotationValue(0.7f, 2), -90.0f) << "one point: its angle";
    w.m_Pit.m_auLidCurveCounts[2] = 0;
    EXPECT_EQ(w.m_Pit.GetRotationValue(0.7f, 2), 0.0f) << "empty: 0";
    w.m_Pit.m_auLidCurveCounts[2] = 2;

    // The lid turns about its x axis, so right stays put while up becomes (0, sin, cos) of the
    // angle: 0.5 and 0.866 at 30 degrees. An up.y of 0 therefore means fully open and 1 fully
    // closed, which the later tests rely on.
    w.m_Pit.SetCouvercleOrientation(30.0f);
    LwMatrix const& m = w.m_aNodes[2].LocalMatrix();
    EXPECT_NEAR(m.up.y, 0.5f, 1e-5f);
    EXPECT_NEAR(m.up.z, std::sqrt(3.0f) / 2.0f, 1e-5f);
    EXPECT_NEAR(m.right.x, 1.0f, 1e-5f);
}

TEST(CKHkEnemyTargetPitTest, LidOpensOnEntryClosesWhenFullAndTheFirstCompletionIsRemembered)
{
    SPit w;
    w.Open();
    STestTrigger full(w.m_Pit.m_oTriggerFull);
    EXPECT_EQ(w.m_C.Played().front(), "play s0") << "the lid opened";
    EXPECT_NE(w.m_aGrounds[2].m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0) << "open ground on";
    EXPECT_EQ(w.m_aGrounds[3].m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0) << "closed ground off";
    EXPECT_NEAR(w.m_aNodes[2].LocalMatrix().up.y, 0.0f, 1e-5f) << "lid at 0 degrees";
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateVisible);

    // Only an enemy falling in counts; touching wobbles the lid.
    STestTrigger hit(w.m_Pit.m_oTriggerHit);
    w.m_Pit.ExtEnemyTouched(&w.m_aEnemies[0]);
    w.m_Pit.ExtEnemyTouched(&w.m_aEnemies[0]);
    EXPECT_TRUE(hit.Fired());
    EXPECT_EQ(w.m_Pit.m_uEnemiesIn, 0);
    w.m_Pit.ExtEnemyInPit();
    EXPECT_EQ(w.m_Pit.m_uEnemiesIn, 1);
    EXPECT_FALSE(full.Fired());
    w.m_Pit.ExtEnemyInPit();
    EXPECT_TRUE(full.Fired());
    EXPECT_TRUE(w.m_Pit.IsCompleted()) << "first completion";
    EXPECT_EQ(w.m_Pit.GetLidState(), CKHkEnemyTargetPit::eLidToClose);
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateEnding);
    // The spawn position serves as the sign of a spit: the pit writes it when it makes the spitter
    // spit, so a position still at the origin means that nothing was spat.
    EXPECT_EQ(CVector3(w.m_Spitter.m_vSpawnPosition), CVector3(0.0f, 0.0f, 0.0f)) << "no spit the first time";
    w.m_Pit.ExtEnemyInPit();
    EXPECT_EQ(w.m_Pit.m_uEnemiesIn, 2) << "full: nothing more";

    // The wobble runs out, then the lid closes over 1 s.
    std::vector<int> lids;
    // Wobble and closing take 1.5 s together, about 15 frames, so 30 is ample. The list takes a
    // state only when it differs from the last one noted, which makes it the order of states and
    // not their length.
    for (int i = 0; i < 30 && w.m_Pit.GetLidState() != CKHkEnemyTargetPit::eLidClosed; ++i)
    {
        w.Frame();
        if (lids.empty() || lids.back() != w.m_Pit.GetLidState())
        {
            lids.push_back(w.m_Pit.GetLidState());
        }
    }
    EXPECT_EQ(lids, (std::vector<int>{2, 3}));
    EXPECT_NEAR(w.m_aNodes[2].LocalMatrix().up.y, 1.0f, 1e-5f) << "lid back at 90 degrees";
    EXPECT_NE(w.m_aGrounds[3].m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0) << "closed ground on";

    // Reopened and completed again: the spitter spits from the base.
    w.m_Pit.SetLidState(CKHkEnemyTargetPit::eLidOpen);
    // Forcing the lid open does not empty the pit, and a full pit takes no more enemies, so the
    // count is cleared by hand. The completion is still remembered, which makes the next one a
    // second completion.
    w.m_Pit.m_uEnemiesIn = 0;
    w.m_Pit.ExtEnemyInPit();
    w.m_Pit.ExtEnemyInPit();
    EXPECT_EQ(CVector3(w.m_Spitter.m_vSpawnPosition), CVector3(1.0f, 0.0f, 2.0f));
}

TEST(CKHkEnemyTargetPitTest, LeavingTheZoneEmptiesThePitAndClosesTheLid)
{
    SPit w;
    w.Open();
    w.m_Pit.ExtEnemyInPit();
    w.m_Detector.Then({CScriptDetector::eLeave});
    w.Frame();
    EXPECT_EQ(w.m_Pit.m_uEnemiesIn, 0);
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateStandBy) << "hidden";
    EXPECT_FALSE(w.m_Pit.IsCompleted());
    // Closing lasts 1 s, so 15 frames of 0.1 s cover it with half a second to spare.
    for (int i = 0; i < 15; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Pit.GetLidState(), CKHkEnemyTargetPit::eLidClosed);
}

TEST(CKHkEnemyTargetPitTest, AnnouncedEnemyIsAimedAtAndForgottenOnArrivalOrAfterFiveSeconds)
{
    SPit w;
    w.Open();
    // The aim query: the vector to fill, then words, the enemy at the third 8-byte word.
    unsigned char aQuery[32] = {};
    // The pointer is converted to the base class before its bytes are copied, because the receiver
    // gets raw memory and no conversion can happen there. Byte 16 is the third 8-byte word, clear
    // of the vector written at the start, so the same buffer can be sent again later.
    IKSerializable* pEnemy = &w.m_aEnemies[0];
    std::memcpy(aQuery + 16, &pEnemy, sizeof pEnemy);
    ASSERT_EQ(w.m_Pit.MessageProc(CKHkEnemyTargetPit::c_usAimQuery, aQuery), 0u);
    CVector3 vAim;
    std::memcpy(&vAim, aQuery, sizeof vAim);
    EXPECT_EQ(vAim, CVector3(0.0f, 0.0f, 4.0f)) << "the mouth";
    EXPECT_EQ(w.m_Pit.m_pLastEnemy, &w.m_aEnemies[0]);

    // Arrival of another enemy, of a hook that is no enemy, or of something that is no hook: nothing.
    w.m_Pit.MessageProc(CKHkEnemyTargetPit::c_usEnemyArrived, &w.m_aEnemies[1]);
    w.m_Pit.MessageProc(CKHkEnemyTargetPit::c_usEnemyArrived, &w.m_C.m_Sounds);
    w.m_Pit.MessageProc(CKHkEnemyTargetPit::c_usEnemyArrived, &w.m_Meca);
    EXPECT_EQ(w.m_Pit.m_pLastEnemy, &w.m_aEnemies[0]);
    w.m_Pit.MessageProc(CKHkEnemyTargetPit::c_usEnemyArrived, &w.m_aEnemies[0]);
    EXPECT_EQ(w.m_Pit.m_pLastEnemy, nullptr);

    // Never arriving: forgotten once 5 s have passed.
    w.m_Pit.MessageProc(CKHkEnemyTargetPit::c_usAimQuery, aQuery);
    for (int i = 0; i < 49; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Pit.m_pLastEnemy, &w.m_aEnemies[0]) << "4.9 s";
    // Fifty steps of 0.1f need not add up to exactly 5, so a second frame makes sure the limit has
    // been passed.
    w.Frame();
    w.Frame();
    EXPECT_EQ(w.m_Pit.m_pLastEnemy, nullptr);
    // Data that is no enemy is not remembered.
    for (IKSerializable* pNotEnemy : {static_cast<IKSerializable*>(&w.m_C.m_Sounds), static_cast<IKSerializable*>(&w.m_Meca)})
    {
        // The last enemy is already null here, so each wrong object has to leave it null: one is
        // no hook at all, the other a hook that is no enemy.
        std::memcpy(aQuery + 16, &pNotEnemy, sizeof pNotEnemy);
        w.m_Pit.MessageProc(CKHkEnemyTargetPit::c_usAimQuery, aQuery);
        EXPECT_EQ(w.m_Pit.m_pLastEnemy, nullptr);
    }
}

TEST(CKHkEnemyTargetPitTest, HingeReaimsOnlyWhenTheLeaderLeavesItsCone)
{
    SPit w;
    w.Open();
    // The hinge points at the leader straight ahead (+z from the mouth).
    ASSERT_NEAR(w.m_Pit.m_vHingeDir.z, 1.0f, 1e-5f);
    w.m_C.m_Leader.m_vPosition = CVector3(2.0f, 0.0f, 10.0f);  // about 18 degrees off: inside the 45-degree half cone
    w.Frame();
    EXPECT_NEAR(w.m_Pit.m_vHingeTarget.z, 1.0f, 1e-5f) << "inside the cone: kept";
    w.m_C.m_Leader.m_vPosition = CVector3(10.0f, 0.0f, 4.0f);  // 90 degrees off
    EXPECT_TRUE(w.m_Pit.IsLeaderOnLimitAngle(w.m_C.m_Leader.m_vPosition));
    w.Frame();
    // The target direction jumps to the leader in one frame, while the hinge's actual direction
    // turns towards it over the following ones. The two are checked apart for that reason.
    EXPECT_NEAR(w.m_Pit.m_vHingeTarget.x, 1.0f, 1e-5f) << "outside: re-aimed at the leader";
    EXPECT_NE(w.m_Pit.m_vHingeDir, w.m_Pit.m_vHingeTarget) << "turning at its speed";
    for (int i = 0; i < 30; ++i)
    {
        w.Frame();
    }
    // Exact equality holds because the turn ends on the target itself and does not just come close
    // to it. The 3 s of frames above give it time to get there.
    EXPECT_EQ(w.m_Pit.m_vHingeDir, w.m_Pit.m_vHingeTarget);
    EXPECT_NEAR(w.m_aNodes[1].LocalMatrix().at.x, 1.0f, 1e-4f) << "the hinge node follows";
}

TEST(CKHkEnemyTargetPitTest, AccessorsGameStateAndLockQueries)
{
    SPit w;
    w.Open();
    CVector3 const vFront(0.0f, 0.0f, 9.0f);
    CVector3 const vSide(9.0f, 0.0f, 4.0f);
    // The answer is 4 for an open pit with room left, 1 for an open pit that is full, and 0 when
    // the asker is outside the cone or the lid is not open.
    EXPECT_EQ(w.m_Pit.ExtIsLockable(&vFront), 4);
    EXPECT_EQ(w.m_Pit.ExtIsLockable(&vSide), 0) << "out of the hinge's cone";
    EXPECT_TRUE(KAskAccessor(&w.m_Pit, 200).Read(0).m_au8[0]) << "open and empty";
    w.m_Pit.ExtEnemyInPit();
    EXPECT_EQ(KAskAccessor(&w.m_Pit, 202).Read(0).m_i32, 1);
    w.m_Pit.ExtEnemyInPit();
    EXPECT_EQ(w.m_Pit.ExtIsLockable(&vFront), 0) << "lid to close";
    // Opening the lid by force keeps the count at 2, so the fullness answer can be seen apart from
    // the lid's, which gave 0 just above.
    w.m_Pit.SetLidState(CKHkEnemyTargetPit::eLidOpen);
    EXPECT_EQ(w.m_Pit.ExtIsLockable(&vFront), 1) << "full";
    w.m_Pit.SetLidState(CKHkEnemyTargetPit::eLidClosed);
    EXPECT_TRUE(KAskAccessor(&w.m_Pit, 201).Read(0).m_au8[0]);
    EXPECT_TRUE(KAskAccessor(&w.m_Pit, 203).Read(0).m_au8[0]);

    SApplyGameState state;
    state.m_u32Kind = CKHkEnemyTargetPit::c_u32GameStateCompleted;
    state.m_u32Value = 0;
    EXPECT_EQ(w.m_Pit.SetGameState(&state), 1);
    EXPECT_FALSE(w.m_Pit.IsCompleted());
    // A kind the pit does not know is refused with 0. The enemy target differs here: it accepts
    // any other kind and clears its completion.
    state.m_u32Kind = 154;
    EXPECT_EQ(w.m_Pit.SetGameState(&state), 0);

    CMatrix34 m;
    ASSERT_TRUE(w.m_Pit.ExtFillLockMatrix(&m));
    LwMatrix const& hinge = w.m_aNodes[1].LocalMatrix();
    // The axes are scaled by 1.7 but the position is not: it is the hinge's own, raised by 2.5.
    // With the hinge at (0, 0, 4) that gives (0, 2.5, 4).
    EXPECT_NEAR(m.at.z, hinge.at.z * 1.7f, 1e-5f);
    EXPECT_NEAR(m.up.y, hinge.up.y * 1.7f, 1e-5f);
    EXPECT_NEAR(m.pos.y, hinge.pos.y + 2.5f, 1e-5f);
    EXPECT_NEAR(m.pos.z, hinge.pos.z, 1e-5f);

    // Deactivated: the lid closes; activated again, it opens.
    uint8_t u8Off = 0;
    ASSERT_EQ(w.m_Pit.MessageProc(IKHkMeca::c_usActivation, &u8Off), 0u);
    EXPECT_EQ(w.m_Pit.GetLidState(), CKHkEnemyTargetPit::eLidClosed);
    uint8_t u8On = 1;
    // No frame runs between the message and the check, so the lid must start opening within the
    // message itself.
    ASSERT_EQ(w.m_Pit.MessageProc(IKHkMeca::c_usActivation, &u8On), 0u);
    EXPECT_EQ(w.m_Pit.GetLidState(), CKHkEnemyTargetPit::eLidOpening);
}
}  // namespace

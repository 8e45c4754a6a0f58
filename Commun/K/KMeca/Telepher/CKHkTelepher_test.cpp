// The cable car: its record, the offer to the one hero allowed to ride, the
// ride through its five states against hero doubles, release and
// deactivation, the pendulum and the cabin's orientation, the cable sound,
// the accessor and the game state.
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KGameManager/CKPlayer.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/KTestMecaFields.h"
#include "Commun/K/KMeca/Telepher/KTestTelepher.h"
#include "Commun/K/KMeca/Telepher/KTestTelepherWorld.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace
{
using kdoor::CScriptDetector;
using kdoor::STestTrigger;
using khero::CTestHero;
using khero::CTestHeroGroup;
using ktelepher::STelepherData;
using ktelepher::WriteTelepher;

using SCar = ktelepher::TCarWorld<CKHkTelepher>;

// One sound load comes first; the record is then spoiled in one way at a time: a float, a
// reference, its length, its serialization type. An unreadable float or a short record fails the
// whole load, while a reference of the wrong class costs just its own member.
TEST(CKHkTelepherTest, LoadsItsRecordAndRefusesWhatCannotBeRead)
{
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Telepher.m_pDetector, &w.m_Detector);
    EXPECT_EQ(w.m_Telepher.m_pCabin, &w.m_Cabin);
    EXPECT_EQ(w.m_Telepher.m_pPath, &w.m_Path);
    EXPECT_EQ(w.m_Telepher.m_pExitHotSpot, &w.m_Exit);
    EXPECT_EQ(w.m_Telepher.m_pSounds, &w.m_Sounds);
    EXPECT_EQ(w.m_Telepher.m_fSoundVolume, 0.8f);
    EXPECT_EQ(w.m_Telepher.m_vJumpTarget.x, 32.0f);
    EXPECT_EQ(w.m_Telepher.m_apCameraSectors[2], &w.m_aSectors[2]);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
    // Each of the 14 floats is spoiled in turn in a fresh world, so a failed load points at one
    // field. Both NaN and infinity must be refused; a check for NaN alone would let the infinite
    // half of the cases through.
    for (int i = 0; i < 14; ++i)
    {
        for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        {
            SCar s;
            s.m_D.m_afFloats[i] = f;
            EXPECT_EQ(s.Load(), 0) << "float " << i << " " << f;
        }
    }
    // References of another class are dropped, not taken for what they are not.
    {
        SCar s;
        // Slots 0 and 4 of m_apRefs are the cabin and the path. A hero stands in for the cabin
        // here, and the cabin for the path, so both are live objects of a class the slot does not
        // accept.
        s.m_D.m_apRefs[0] = &s.m_Corlan;
        s.m_D.m_apRefs[4] = &s.m_Cabin;
        s.m_D.m_apSectors[1] = &s.m_Cabin;
        s.m_D.m_pSounds = &s.m_Path;
        // The load still returns 1, so a car can exist without cabin or path, and the code that
        // starts a ride has to check for both itself.
        ASSERT_EQ(s.Load(), 1);
        EXPECT_EQ(s.m_Telepher.m_pCabin, nullptr);
        EXPECT_EQ(s.m_Telepher.m_pPath, nullptr);
        EXPECT_EQ(s.m_Telepher.m_apCameraSectors[1], nullptr);
        EXPECT_EQ(s.m_Telepher.m_pSounds, nullptr);
    }
    CKTestMemFile out;
    WriteTelepher(&out, w.m_D);
    // Each proper prefix of the record is tried, from 0 bytes up to one byte short. The longest
    // one matters most: if the loader stopped reading the last field, that prefix would load and
    // return 1.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        CKHkTelepher car;
        EXPECT_EQ(car.Load(&in, eSerializationLevel), 0) << uCut;
        // The load may have stopped at any field, so Destroy has to cope with a partly filled car.
        car.Destroy();
    }
    // The record is written and read back under the same type. The volume is the last of the 14
    // floats, so finding 0.8 there shows that the fields before it were consumed at their right
    // sizes for each type.
    for (ESerializationType eType : {eSerializationGame, ESerializationType(2), ESerializationType(4)})
    {
        CKTestMemFile other;
        WriteTelepher(&other, w.m_D, eType);
        CKTestMemFile in(other.m_Bytes);
        CKHkTelepher car;
        EXPECT_EQ(car.Load(&in, eType), 1) << "type " << int(eType);
        EXPECT_EQ(car.m_fSoundVolume, 0.8f) << "the car's fields whatever the type";
        car.Destroy();
    }
}

// Each field of the record takes its own value, so that two fields read in
// each other's place fail here.
TEST(CKHkTelepherTest, EachStoredFieldLandsInItsOwnMember)
{
    // Declared first: they outlive the car that points at them.
    CCollisionMesh aMeshes[5];
    CSGHotSpot aSpots[5];  // aux 1, aux 2, the three mounts
    CKShadowCpnt shadow;
    SCar w;
    w.m_D.m_u8HeroIndex = 2;
    // The start value 1.25 must be the same here and in ExpectCountingUp below, which checks the
    // members in record order.
    kmeca::FillCountingUp(w.m_D.m_afFloats, 1.25f);
    w.m_D.m_afJumpTarget[0] = 31.0f;
    w.m_D.m_afJumpTarget[1] = 32.0f;
    w.m_D.m_afJumpTarget[2] = 33.0f;
    for (int i = 0; i < 5; ++i)
    {
        w.m_D.m_apMeshes[i] = &aMeshes[i];
    }
    // The order is the record's own: slot i here must match entry i of apRead below. A new
    // reference in the record means changing both lists and the count of 15.
    IKSerializable* const apRefs[15] = {&w.m_Cabin, &w.m_Door1,   &w.m_Door2,   &w.m_Wheel, &w.m_Path,
                                        &w.m_Seat,  &aSpots[0],   &w.m_Entry,   &aSpots[1], &aSpots[2],
                                        &aSpots[3], &aSpots[4],   &w.m_Exit,    &w.m_Anims, &shadow};
    // All 15 slots are overwritten, including those the world had filled, so no default object can
    // hide a wrong read. The memcpy takes its size from apRefs, so m_D.m_apRefs must hold at least
    // that many pointers.
    std::memcpy(w.m_D.m_apRefs, apRefs, sizeof apRefs);
    ASSERT_EQ(w.Load(), 1);
    CKHkTelepher const& c = w.m_Telepher;
    EXPECT_EQ(c.m_uHeroIndex, 2);
    // Listed in the order the record stores them, not grouped by use. Other tests rely on the same
    // indices: 0 is the top speed, 1 the acceleration, 5 the pendulum drive.
    float const afRead[14] = {c.m_fMaxSpeed,         c.m_fAcceleration, c.m_fHeroStiffness, c.m_fPendulumDamping,
                              c.m_fPendulumStiffness, c.m_fPendulumDrive, c.m_fPendulumMaxOffset, c.m_fUpTurnRate,
                              c.m_fAtTurnRate,        c.m_fJumpHeight,    c.m_fSpare,           c.m_fJumpDuration,
                              c.m_fWheelSpeed,        c.m_fSoundVolume};
    kmeca::ExpectCountingUp(afRead, 14, 1.25f, "float");
    EXPECT_EQ(c.m_vJumpTarget.x, 31.0f);
    EXPECT_EQ(c.m_vJumpTarget.y, 32.0f);
    EXPECT_EQ(c.m_vJumpTarget.z, 33.0f);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(c.m_apCollisionMeshes[i], &aMeshes[i]) << "mesh " << i;
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(c.m_apCameraSectors[i], &w.m_aSectors[i]) << "sector " << i;
    }
    IKSerializable const* const apRead[15] = {c.m_pCabin,       c.m_pDoor1,      c.m_pDoor2,       c.m_pWheel,
                                              c.m_pPath,        c.m_pSeatHotSpot, c.m_pAuxHotSpot1, c.m_pEntryHotSpot,
                                              c.m_pAuxHotSpot2, c.m_pDoor1Mount, c.m_pDoor2Mount,  c.m_pWheelMount,
                                              c.m_pExitHotSpot, c.m_pAnimations, c.m_pShadowCpnt};
    kmeca::ExpectSameReferences(apRead, apRefs, 15, "reference");
    EXPECT_EQ(c.m_pSounds, &w.m_Sounds);
}

TEST(CKHkTelepherTest, OfferedOnlyToTheHeroAllowedAndUsedOnlyByIt)
{
    struct SCase
    {
        char const* m_szName;
        uint8_t m_u8HeroIndex;
        bool m_bOffered;
    };
    // Corlan leads in this world and Grummet follows. With index 0 the leader is the hero allowed,
    // so one offer is made. With index 1 the hero allowed is a follower, so nobody gets an offer,
    // not even Corlan standing in the zone.
    for (SCase const& c : {SCase{"Corlan may ride", 0, true}, SCase{"only Grummet may ride", 1, false}})
    {
        SCar w;
        w.m_D.m_u8HeroIndex = c.m_u8HeroIndex;
        ASSERT_EQ(w.Load(), 1);
        // The detector plays one scripted answer per frame: the first frame sees nobody in the
        // zone, the second sees the hero enter.
        w.m_Detector.Then({CScriptDetector::eOut, CScriptDetector::eEnter});
        w.Frame();
        EXPECT_TRUE(w.m_Corlan.m_Offers.empty()) << c.m_szName << ": nobody in the zone";
        w.Frame();
        ASSERT_EQ(w.m_Corlan.m_Offers.size(), c.m_bOffered ? 1u : 0u) << c.m_szName;
        if (c.m_bOffered)
        {
            EXPECT_EQ(w.m_Corlan.m_Offers[0].m_pObject, &w.m_Telepher);
            EXPECT_EQ(w.m_Corlan.m_Offers[0].m_u8Kind, 0);
        }
        EXPECT_TRUE(w.m_Grummet.m_Offers.empty()) << "never offered to a follower";
    }
    // The use is swallowed for another hero, for data that is no hero of the
    // group, and for a hero that will not be held: the car stays empty in 0.
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    CTestHero stranger;
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &w.m_Grummet), 0u);
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &stranger), 0u);
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &w.m_Cabin), 0u);
    // The right hero can still refuse to be held. The car then has to stay in state 0 with no
    // rider, and must not leave the hero immortal, since no later release would take that back.
    w.m_Corlan.m_bCanTakeControl = false;
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &w.m_Corlan), 0u);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
    EXPECT_EQ(w.m_Telepher.m_pHero, nullptr);
    EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr);
    EXPECT_FALSE(w.m_Corlan.ExtGetImmortality());
    // The return value tells whether the id was recognised, not whether it had an effect: the
    // refused uses above return 0, an unknown id returns 1.
    EXPECT_EQ(w.m_Telepher.MessageProc(0x1234, nullptr), 1u) << "an id nobody knows";
}

// In all three cases the load succeeds, so the refusal has to come when the car is used. The use
// is swallowed with 0, but the hero must not be taken, as no later state could bring it back out.
TEST(CKHkTelepherTest, ACarWithoutCabinOrFlaggedCableNeverLeavesTheStation)
{
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        SCar w;
        if (iCase == 0)
        {
            w.m_D.m_apRefs[0] = nullptr;
        }
        else if (iCase == 1)
        {
            w.m_D.m_apRefs[4] = nullptr;
        }
        else
        {
            // The path is present but has no flags. The ride measures its start from the first
            // flag, so a cable without one is treated like no cable.
            w.m_Path.m_i32FlagCount = 0;
        }
        ASSERT_EQ(w.Load(), 1);
        EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &w.m_Corlan), 0u);
        // A frame runs before the check, so a change of state delayed to the next update would be
        // caught too.
        w.Frame();
        EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff) << iCase;
        EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr) << iCase;
    }
}

// One full cycle in order: use, walk to the entry, first door, seat, cabin door, ride, jump out,
// empty return. Each stage waits for the end of the one before, so the checks between frames also
// fix the frame on which each hand-over happens.
TEST(CKHkTelepherTest, TheRiderBoardsRidesJumpsOutAndTheEmptyCabinComesBack)
{
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    STestTrigger enter(w.m_Telepher.m_oTriggerEnter);
    ASSERT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &w.m_Corlan), 0u);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateEnterIntoCabin);
    EXPECT_EQ(w.m_Corlan.ExtGetExternController(), &w.m_Telepher);
    EXPECT_TRUE(w.m_Corlan.ExtGetImmortality());
    EXPECT_TRUE(w.m_Group.ExtGetManualSwitchDisabled());
    EXPECT_TRUE(w.m_Corlan.ExtGetIAControl());
    EXPECT_TRUE(enter.Fired());
    EXPECT_EQ(w.m_Log, std::vector<std::string>{"sector 0 on"});
    EXPECT_EQ(w.m_Corlan.m_vTrackingTarget.z, 2.0f) << "walking to the entry point";
    // Walking: nothing else moves until the hero arrives.
    w.Frame();
    w.Frame();
    EXPECT_EQ(w.m_Telepher.m_fDoor1Angle, 0.0f);
    EXPECT_TRUE(w.Played().empty());
    // The test reports the hero's arrival itself; the two frames before showed that door and sound
    // wait for it.
    w.m_Corlan.m_bArrived = true;
    w.Frame();
    EXPECT_EQ(w.Played(), std::vector<std::string>{"play station"});
    // The first door: the speed ramps by 500/s, the angle follows speed x dt.
    w.Frame();
    // Worked by hand with 0.1 s frames: the speed goes 0 to 50 and the angle to -5; then the speed
    // reaches 100 and the angle -15. The speed is raised before the angle moves; the other order
    // would leave the first frame at 0.
    EXPECT_FLOAT_EQ(w.m_Telepher.m_fDoor1Angle, -5.0f);
    w.Frame();
    EXPECT_FLOAT_EQ(w.m_Telepher.m_fDoor1Angle, -15.0f);
    // One counter serves the three loops below, so their limits of 100, 200 and 1000 are totals
    // since this point. A door that fails to stop at its end ends the loop and fails the check
    // after it, instead of hanging the test.
    int iFrames = 0;
    // The angle is compared exactly, so the door has to be set to -180 at its end, not left a step
    // before or beyond it.
    while (w.m_Telepher.m_fDoor1Angle != -180.0f && iFrames++ < 100)
    {
        EXPECT_FALSE(w.RiderAboard());
        w.Frame();
    }
    EXPECT_EQ(w.m_Log, (std::vector<std::string>{"sector 0 on", "sector 0 off", "sector 1 on"}));
    EXPECT_FALSE(w.RiderAboard());
    // Opening and seating are separate steps: the frame that brings the door to -180 swaps the
    // camera sectors, and the next one hangs the rider under the car.
    w.Frame();
    EXPECT_TRUE(w.RiderAboard()) << "seated on the seat hot spot";
    EXPECT_TRUE(w.m_Corlan.ExtGetAnimControl());
    EXPECT_TRUE(w.m_Corlan.ExtGetDynamicControl());
    EXPECT_TRUE(w.m_Corlan.ExtIsShadowDisabled());
    EXPECT_EQ(w.m_Rider.m_pNextAnimation, &w.m_Anim);
    EXPECT_EQ(w.Played().back(), "play seat");
    // The cabin door, then the ride starts; state 3 from first flag + 0.5.
    while (w.m_Telepher.m_fDoor2Angle != 180.0f && iFrames++ < 200)
    {
        // The cabin must not move while its own door is still turning.
        EXPECT_EQ(w.m_Telepher.m_fPathPos, 0.0f);
        w.Frame();
    }
    w.RunWhile(CKHkTelepher::eStateEnterIntoCabin);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateMove);
    // The first flag lies at 2.0, so the ride proper begins at 2.5. The upper bound allows one
    // frame at top speed, 4 x 0.1 = 0.4, so the state has to change on the first frame that passes
    // the mark.
    EXPECT_GE(w.m_Telepher.m_fPathPos, 2.5f);
    EXPECT_LT(w.m_Telepher.m_fPathPos, 2.5f + 4.0f * 0.1f);
    // Leaving the boarding turns both of its sectors off, whichever is on.
    EXPECT_EQ(w.m_Log, (std::vector<std::string>{"sector 0 on", "sector 0 off", "sector 1 on", "sector 0 off",
                                                 "sector 1 off", "sector 2 on"}));
    // Riding to the end: sound 3 on the update after reaching the length.
    float fPrevious = w.m_Telepher.m_fPathPos;
    while (w.m_Telepher.GetState() == CKHkTelepher::eStateMove && iFrames++ < 1000)
    {
        w.Frame();
        EXPECT_GE(w.m_Telepher.m_fPathPos, fPrevious);
        fPrevious = w.m_Telepher.m_fPathPos;
    }
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateJumpFromNacelle);
    EXPECT_EQ(w.m_Telepher.m_fPathPos, 30.0f);
    EXPECT_EQ(w.Played().back(), "play end");
    EXPECT_EQ(w.m_Log.back(), "sector 2 off");
    EXPECT_NEAR(w.m_Car.LocalMatrix().pos.x, 30.0f, 1e-4f);
    // The jump out: from where the rider hangs to the landing point over the jump duration.
    EXPECT_FALSE(w.RiderAboard());
    EXPECT_TRUE(w.m_Corlan.m_u32ControlFlags & IKHkHero::eCtrlCurveJump);
    EXPECT_EQ(w.m_Corlan.m_fCurveDuration, 1.0f);
    CVector3 const p0 = w.m_Corlan.m_avCurve[0];
    // The jump is a curve of four points: the start, the start raised by the jump height 1.5, a
    // point halfway to the landing, and the landing itself. From a start at x 30, the third point
    // would be at (30 + 32) / 2 = 31.
    EXPECT_FLOAT_EQ(w.m_Corlan.m_avCurve[1].y, p0.y + 1.5f);
    EXPECT_FLOAT_EQ(w.m_Corlan.m_avCurve[2].x, (p0.x + 32.0f) * 0.5f);
    EXPECT_EQ(w.m_Corlan.m_avCurve[3].x, 32.0f);
    w.Frame();
    EXPECT_EQ(w.m_Telepher.m_pHero, &w.m_Corlan) << "held until the jump ends";
    // Clearing the control flag stands for the hero ending its jump. The car watches this flag to
    // decide when to let go, so the release comes on the next frame and not by a timer.
    w.m_Corlan.m_u32ControlFlags &= ~IKHkHero::eCtrlCurveJump;
    w.Frame();
    EXPECT_EQ(w.m_Telepher.m_pHero, nullptr);
    EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr);
    EXPECT_FALSE(w.m_Corlan.ExtGetImmortality());
    EXPECT_FALSE(w.m_Group.ExtGetManualSwitchDisabled());
    // Empty, it runs back at {20, 10}: the speed ramps by 1 per 0.1 s frame.
    w.m_S.m_Host.m_Log.clear();
    float const fBefore = w.m_Telepher.m_fPathPos;
    w.Frame();
    // After one frame the speed is 10 x 0.1 = 1, which moves the cabin by 1 x 0.1 = 0.1. The small
    // first step shows that the return starts from rest and keeps nothing of the ride's speed.
    EXPECT_NEAR(fBefore - w.m_Telepher.m_fPathPos, 0.1f, 1e-5f);
    w.RunWhile(CKHkTelepher::eStateJumpFromNacelle, 2000);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
    EXPECT_EQ(w.m_Telepher.m_fPathPos, 0.0f);
    EXPECT_EQ(w.m_Telepher.m_fDoor1Angle, 0.0f);
    EXPECT_EQ(w.m_Telepher.m_fDoor2Angle, 0.0f);
    EXPECT_EQ(w.Played(), (std::vector<std::string>{"play cable", "play station", "play seat"}));
}

// A release during the ride drops the hero on the spot and sends the car into its last state
// without a rider. That state must then skip the jump and its wait, and bring the empty cabin
// home.
TEST(CKHkTelepherTest, ARiderReleasedWhileRidingStaysWhereItHangs)
{
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    w.Board();
    ASSERT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateMove);
    for (int i = 0; i < 20; ++i)
    {
        w.Frame();
    }
    // A world position set by hand, easy to recognise. On release the rider leaves the car's node,
    // so its local matrix has to take over the world position; keeping the old local values would
    // make the hero jump elsewhere.
    w.m_Rider.WorldMatrix().pos = LwV3d{7.0f, -1.0f, 0.5f};
    // The message is swallowed with 0 even from the wrong hero, so the return value does not tell
    // whether a rider was let go. The rider pointer does.
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usRelease, &w.m_Grummet), 0u);
    EXPECT_EQ(w.m_Telepher.m_pHero, &w.m_Corlan) << "only the rider's release counts";
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usRelease, &w.m_Corlan), 0u);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateJumpFromNacelle);
    EXPECT_EQ(w.m_Telepher.m_pHero, nullptr);
    EXPECT_FALSE(w.RiderAboard());
    EXPECT_EQ(w.m_Rider.LocalMatrix().pos.x, 7.0f);
    EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr);
    EXPECT_FALSE(w.m_Corlan.ExtGetImmortality());
    EXPECT_FALSE(w.m_Corlan.ExtIsShadowDisabled());
    EXPECT_FALSE(w.m_Corlan.m_u32ControlFlags & IKHkHero::eCtrlCurveJump) << "no jump without a rider";
    w.RunWhile(CKHkTelepher::eStateJumpFromNacelle, 2000);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
    EXPECT_EQ(w.m_Telepher.m_fPathPos, 0.0f);
}

// Deactivation does not drop the rider on the cable. The cabin runs home first, its door closes,
// and the hero is put down at the entry; the closing of the first door and the walk to the exit
// are then left out.
TEST(CKHkTelepherTest, DeactivatedWhileRiddenTheCabinReturnsAndPutsTheRiderAtTheEntry)
{
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    STestTrigger leave(w.m_Telepher.m_oTriggerLeave);
    w.Board();
    for (int i = 0; i < 10; ++i)
    {
        w.Frame();
    }
    w.Activate(false);
    // Checked before a frame runs: the deactivation itself changes the state, not the next update.
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateLeaveCabin);
    // Running back, then the cabin door closes, with the rider still aboard.
    while (w.m_Telepher.m_fPathPos != 0.0f || w.m_Telepher.m_fDoor2Angle != 0.0f)
    {
        EXPECT_TRUE(w.RiderAboard());
        w.Frame();
    }
    // The rider is taken off the car one frame after the cabin door reaches 0, and the release
    // follows one frame later.
    w.Frame();
    EXPECT_FALSE(w.RiderAboard());
    EXPECT_EQ(CVector3(w.m_Rider.LocalMatrix().pos).z, 2.0f) << "put at the entry point";
    EXPECT_NEAR(w.m_Rider.LocalMatrix().at.z, -1.0f, 1e-5f) << "facing away from the cabin's forward axis";
    // Deactivated: no first door, no exit walk; released at once.
    w.Frame();
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
    EXPECT_TRUE(leave.Fired());
    EXPECT_EQ(w.m_Telepher.m_pHero, nullptr);
    EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr);
    EXPECT_EQ(w.m_Telepher.m_fDoor1Angle, -180.0f) << "still open: deactivated cars close nothing";
}

TEST(CKHkTelepherTest, ATowedBackCabinWalksItsRiderToTheExitOrReleasesItWithoutGround)
{
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    w.Board();
    // The cabin slips back before the first flag while activated.
    w.m_Telepher.m_fPathPos = 1.0f;
    // Position 1.0 is short of the first flag at 2.0. With current and target speed both at 0, the
    // change of state can come from the position alone.
    w.m_Telepher.m_oSpeed.m_fCurrent = 0.0f;
    w.m_Telepher.m_oSpeed.m_fTarget = 0.0f;
    w.Frame();
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateLeaveCabin);
    w.RunWhile(CKHkTelepher::eStateLeaveCabin, 2000);
    // No ground at the exit point in this world: released as the first door closes.
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
    // Unlike the deactivated car in the test before, an active one closes its first door on the
    // way out.
    EXPECT_EQ(w.m_Telepher.m_fDoor1Angle, 0.0f);
    EXPECT_EQ(w.m_Telepher.m_pHero, nullptr);
    EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr);
    EXPECT_FALSE(w.m_Group.ExtGetManualSwitchDisabled());
}

// Activation alone moves the first door of an empty car: open at -180 when deactivated, back at 0
// when active. The sound belongs to the departure from 0, so the full cycle plays it once.
TEST(CKHkTelepherTest, ADeactivatedEmptyCarSwingsItsFirstDoorWithSoundOnlyFromRest)
{
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    w.Activate(false);
    for (int i = 0; i < 30; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Telepher.m_fDoor1Angle, -180.0f);
    EXPECT_EQ(w.Played(), std::vector<std::string>{"play station"});
    // In the cases tested, accessor 0 holds for the deactivated car, 1 for the active empty car
    // and 2 once a rider has boarded. An index without a meaning, such as 3, answers false.
    EXPECT_TRUE(w.m_Telepher.IsStateAccessor(0));
    EXPECT_FALSE(w.m_Telepher.IsStateAccessor(1));
    EXPECT_FALSE(w.m_Telepher.IsStateAccessor(2));
    w.Activate(true);
    for (int i = 0; i < 30; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Telepher.m_fDoor1Angle, 0.0f);
    EXPECT_EQ(w.Played().size(), 1u) << "back to rest without a sound";
    EXPECT_FALSE(w.m_Telepher.IsStateAccessor(0));
    EXPECT_TRUE(w.m_Telepher.IsStateAccessor(1));
    EXPECT_FALSE(w.m_Telepher.IsStateAccessor(3));
    w.Board();
    EXPECT_TRUE(w.m_Telepher.IsStateAccessor(2));
    EXPECT_FALSE(w.m_Telepher.IsStateAccessor(1));
}

// The parked state puts the door a little before its open end. It is then off rest, so Start
// deactivates the car, and the next frame completes the move. As the door does not leave from 0,
// no sound plays when a saved game is restored.
TEST(CKHkTelepherTest, TheParkedGameStateLeavesTheDoorJustShortAndFinishesSilently)
{
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    SApplyGameState state;
    state.m_u32Kind = CKHkTelepher::c_u32GameStateParked;
    state.m_u32Value = 1;
    EXPECT_EQ(w.m_Telepher.SetGameState(&state), 1);
    uint32_t u32Bits = 0;
    // The bits are compared instead of the float, so the stored angle has to match exactly, with
    // no tolerance that could also accept the finished -180.
    std::memcpy(&u32Bits, &w.m_Telepher.m_fDoor1Angle, 4);
    EXPECT_EQ(u32Bits, 0xC333FD71u);
    w.m_Telepher.Start();
    EXPECT_FALSE(w.m_Telepher.IsActivated()) << "a car started off rest is deactivated";
    w.Frame();
    EXPECT_EQ(w.m_Telepher.m_fDoor1Angle, -180.0f);
    EXPECT_TRUE(w.Played().empty());
    // Any other record: both doors at rest.
    state.m_u32Value = 0;
    EXPECT_EQ(w.m_Telepher.SetGameState(&state), 1);
    EXPECT_EQ(w.m_Telepher.m_fDoor1Angle, 0.0f);
}

// The limit works on each axis by itself, a square around the suspension point, while the bounce
// mirrors the speed about the direction from that point to the weight.
TEST(CKHkTelepherTest, ThePendulumWeightIsHeldAtItsLimitAndBouncesOnlyWhenMovingOut)
{
    struct SCase
    {
        char const* m_szName;
        float m_afWeight[2];
        float m_afSpeed[2];
        float m_afMotion[2];
        float m_afWeightAfter[2];
        float m_afSpeedAfter[2];
        // Set for a weight found outside the limit, whether or not its speed was turned round.
        bool m_bHeld;
    };
    // Suspension point at (0, 0), limit 0.5.
    SCase const cases[] = {
        {"inside", {0.3f, -0.4f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.3f, -0.4f}, {1.0f, 1.0f}, false},
        {"out along x, moving out", {0.8f, 0.0f}, {2.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {-2.0f, 0.0f}, true},
        {"out along x, moving in", {0.8f, 0.0f}, {-2.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {-2.0f, 0.0f}, true},
        {"out, moving out with the cable", {0.8f, 0.0f}, {2.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.0f}, {2.0f, 0.0f}, true},
        {"out along -z", {0.0f, -0.9f}, {0.0f, -1.0f}, {0.0f, 0.0f}, {0.0f, -0.5f}, {0.0f, 1.0f}, true},
        {"out on both axes", {0.6f, 0.6f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, -1.0f}, true},
    };
    // The last case traced: the weight (0.6, 0.6) is clamped to (0.5, 0.5), with the outward
    // direction (0.707, 0.707). The speed (1, 0) has 0.707 along it; taking off twice that part
    // gives (1, 0) - (1, 1) = (0, -1). A weight already moving in keeps its speed, or the bounce
    // would send it out again.
    for (SCase const& c : cases)
    {
        SCar w;
        ASSERT_EQ(w.Load(), 1);
        // Eight bytes are the two floats, x and z; the pendulum has no height of its own.
        std::memcpy(w.m_Telepher.m_vPendulumPos, c.m_afWeight, 8);
        std::memcpy(w.m_Telepher.m_vPendulumSpeed, c.m_afSpeed, 8);
        float const afP[2] = {0.0f, 0.0f};
        w.m_Telepher.CheckAndRepairPendulumAngle(afP, c.m_afMotion);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(w.m_Telepher.m_vPendulumPos[i], c.m_afWeightAfter[i], 1e-6f) << c.m_szName << " " << i;
            EXPECT_NEAR(w.m_Telepher.m_vPendulumSpeed[i], c.m_afSpeedAfter[i], 1e-6f) << c.m_szName << " " << i;
        }
        EXPECT_EQ((w.m_Telepher.m_u32Flags & CKHkTelepher::c_u32FlagPendulumHeld) != 0, c.m_bHeld) << c.m_szName;
    }
    // Riding with a strong drive, the weight never leaves the square.
    SCar w;
    // Index 5 is the pendulum drive, raised here to push the weight to its limit.
    w.m_D.m_afFloats[5] = 50.0f;
    ASSERT_EQ(w.Load(), 1);
    w.Board();
    // Without this flag the bounds below would also hold for a pendulum that hardly swings; it
    // proves the limit was reached at least once.
    bool bHeldOnce = false;
    for (int i = 0; i < 60; ++i)
    {
        w.Frame();
        CSGLeaf const& car = w.m_Car;
        EXPECT_LE(std::fabs(w.m_Telepher.m_vPendulumPos[0] - car.LocalMatrix().pos.x), 0.5f + 1e-5f) << i;
        EXPECT_LE(std::fabs(w.m_Telepher.m_vPendulumPos[1] - car.LocalMatrix().pos.z), 0.5f + 1e-5f) << i;
        bHeldOnce = bHeldOnce || (w.m_Telepher.m_u32Flags & CKHkTelepher::c_u32FlagPendulumHeld);
    }
    EXPECT_TRUE(bHeldOnce);
    // The cabin's up axis leans away from the weight.
    EXPECT_LT(w.m_Car.LocalMatrix().up.x, 0.0f);
}

TEST(CKHkTelepherTest, AtTheStationTheUpAxisTurnsBackToVerticalAtItsRate)
{
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    // Already of length 1, since 0.36 + 0.64 = 1, so the first step starts from a proper axis.
    w.m_Telepher.m_vCurrentUp = CVector3(0.6f, 0.8f, 0.0f);
    w.m_Telepher.m_fPathPos = 0.0f;
    std::vector<float> lean;
    for (int i = 0; i < 5; ++i)
    {
        // The clock is stepped by hand in place of Frame, so that Update and NacelleDynamic can be
        // checked one after the other within the same time step.
        w.m_S.m_Clock.Step(0.1f);
        CVector3 const vBefore = w.m_Telepher.m_vCurrentUp;
        w.m_Telepher.Update(&w.m_S.m_Clock);  // state 0: the cabin does not swing
        EXPECT_EQ(w.m_Telepher.m_vCurrentUp.x, vBefore.x) << "no swing in state 0";
        w.m_Telepher.NacelleDynamic(&w.m_S.m_Clock);
        lean.push_back(w.m_Telepher.m_vCurrentUp.x);
    }
    // Rate 2/s: a step of 0.2 towards (0, 1, 0) per 0.1 s, renormalised
    // (worked by hand: 0.4293, then 0.2401), vertical on the fourth.
    ASSERT_EQ(lean.size(), 5u);
    // First step: from (0.6, 0.8) to (0, 1) the distance is 0.632; moving 0.2 along it gives
    // (0.410, 0.863), whose length is 0.956, so x becomes 0.429. After the third step less than
    // 0.2 remains, so the fourth lands exactly on the vertical, where a plain step would
    // overshoot.
    EXPECT_NEAR(lean[0], 0.4293f, 1e-3f);
    EXPECT_NEAR(lean[1], 0.2401f, 1e-3f);
    EXPECT_GT(lean[2], 0.0f);
    EXPECT_EQ(lean[3], 0.0f);
    EXPECT_EQ(lean[4], 0.0f);
    EXPECT_NEAR(w.m_Telepher.m_vCurrentUp.y, 1.0f, 1e-6f);
    EXPECT_NEAR(w.m_Car.LocalMatrix().up.y, 1.0f, 1e-6f);
}

// With r as speed over top speed, the pitch is 0.5 + r and the volume r x 0.8. Half speed gives
// 1.0 and 0.4, full speed 1.5 and 0.8. A top speed of 0 must count as r = 0, giving 0.5 and
// silence, instead of dividing by zero.
TEST(CKHkTelepherTest, TheCableSoundFollowsTheSpeedInTheRideAndStopsWhenStill)
{
    struct SCase
    {
        char const* m_szName;
        float m_fMaxSpeed;
        float m_fSpeed;
        float m_fPitch;
        float m_fVolume;
    };
    for (SCase const& c : {SCase{"half speed", 4.0f, 2.0f, 1.0f, 0.4f}, SCase{"full speed", 4.0f, 4.0f, 1.5f, 0.8f},
                           SCase{"no cruising speed", 0.0f, 2.0f, 0.5f, 0.0f}})
    {
        SCar w;
        w.m_D.m_afFloats[0] = c.m_fMaxSpeed;
        // With no acceleration the ramp leaves the speed set below as it is, so the expected pitch
        // is exact.
        w.m_D.m_afFloats[1] = 0.0f;
        ASSERT_EQ(w.Load(), 1);
        w.Board();
        // The state is forced, so the case does not depend on how far the cabin gets by itself
        // without acceleration. Position 10 is well inside the cable, between 2.5 and its end at
        // 30, so this frame does not leave the ride.
        w.m_Telepher.m_States.Change(&w.m_Telepher, nullptr, CKHkTelepher::eStateMove);
        w.m_Telepher.m_fPathPos = 10.0f;
        w.m_Telepher.m_oSpeed = {c.m_fSpeed, 0.0f, c.m_fSpeed};
        w.Frame();
        EXPECT_FLOAT_EQ(w.m_aSounds[0].GetPitch(), c.m_fPitch) << c.m_szName;
        EXPECT_FLOAT_EQ(w.m_aSounds[0].GetVolume(), c.m_fVolume) << c.m_szName;
        EXPECT_TRUE(w.m_aSounds[0].HasPlayingInstance()) << c.m_szName;
        EXPECT_TRUE(w.m_aSounds[0].GetFlags() & CKSound::eFlagLoop) << c.m_szName << ": the cable loops";
    }
    // Out of the ride the cable runs at half: pitch 1.0, volume 0.5 x 0.8.
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    w.Board();
    w.m_Telepher.m_States.Change(&w.m_Telepher, nullptr, CKHkTelepher::eStateJumpFromNacelle);
    w.m_Telepher.m_fPathPos = 10.0f;
    w.m_Corlan.m_u32ControlFlags &= ~IKHkHero::eCtrlCurveJump;
    // Two frames are needed: the first sees the jump ended and releases the rider, the second
    // starts the empty run back, and the cable sound with it.
    w.Frame();
    w.Frame();
    EXPECT_FLOAT_EQ(w.m_aSounds[0].GetPitch(), 1.0f);
    EXPECT_FLOAT_EQ(w.m_aSounds[0].GetVolume(), 0.4f);
    w.m_Telepher.m_fPathPos = 0.0f;
    w.RunWhile(CKHkTelepher::eStateJumpFromNacelle);
    w.m_Telepher.m_States.Change(&w.m_Telepher, nullptr, CKHkTelepher::eStateLeaveCabin);
    w.Activate(false);
    w.Frame();
    EXPECT_FALSE(w.m_aSounds[0].HasPlayingInstance()) << "stopped once the cabin stands still";
}
}  // namespace

namespace
{
// Two ways of cutting a ride short. Restart moves the cabin home and changes the state at once;
// the unload hides the cabin and leaves the state for SectorLoaded to reset. In both, a rider
// hanging under the car must be freed immediately, with immortality, shadow and hero switching
// restored.
TEST(CKHkTelepherTest, UnloadingOrRestartingWhileRiddenGivesTheRiderBack)
{
    for (bool bRestart : {false, true})
    {
        SCar w;
        ASSERT_EQ(w.Load(), 1);
        w.Board();
        for (int i = 0; i < 10; ++i)
        {
            w.Frame();
        }
        ASSERT_TRUE(w.RiderAboard());
        // The cabin has to be clear of the start, or the check for x 0 after the restart would
        // prove nothing.
        ASSERT_GT(w.m_Car.LocalMatrix().pos.x, 2.5f);
        if (bRestart)
        {
            w.m_Telepher.Restart();
            EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateJumpFromNacelle);
            EXPECT_EQ(w.m_Telepher.m_fPathPos, 0.0f);
            EXPECT_EQ(w.m_Car.LocalMatrix().pos.x, 0.0f) << "back at the cable's start";
        }
        else
        {
            w.m_Telepher.SectorUnload(0);
            EXPECT_TRUE(w.m_Cabin.IsHidden());
            EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateMove) << "the state waits for the sector";
        }
        EXPECT_FALSE(w.RiderAboard()) << bRestart;
        EXPECT_EQ(w.m_Telepher.m_pHero, nullptr) << bRestart;
        EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr) << bRestart;
        EXPECT_FALSE(w.m_Corlan.ExtGetImmortality()) << bRestart;
        EXPECT_FALSE(w.m_Corlan.ExtIsShadowDisabled()) << bRestart;
        EXPECT_FALSE(w.m_Group.ExtGetManualSwitchDisabled()) << bRestart;
        // Valid again: empty, at the station, cabin shown.
        w.m_Telepher.SectorLoaded(0);
        EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
        EXPECT_FALSE(w.m_Cabin.IsHidden());
        EXPECT_EQ(w.m_Telepher.m_fPathPos, 0.0f);
    }
}

// A hero still walking to the boarding point does not hang under the car, so
// the unload leaves it held; when the sector comes back the car starts empty
// and must not keep a hero that nothing drives any more.
TEST(CKHkTelepherTest, AHeroStillWalkingInWhenTheSectorGoesIsGivenBackWhenItComesBack)
{
    SCar w;
    ASSERT_EQ(w.Load(), 1);
    ASSERT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &w.m_Corlan), 0u);
    // Arrival is not reported here, so the car is still waiting for the hero, which it controls
    // but does not carry.
    w.Frame();
    ASSERT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateEnterIntoCabin);
    ASSERT_FALSE(w.RiderAboard());
    w.m_Telepher.SectorUnload(0);
    EXPECT_EQ(w.m_Telepher.m_pHero, &w.m_Corlan) << "a rider that does not hang keeps its state";
    w.m_Telepher.SectorLoaded(0);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
    EXPECT_EQ(w.m_Telepher.m_pHero, nullptr);
    EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr);
    EXPECT_FALSE(w.m_Corlan.ExtGetImmortality());
    EXPECT_FALSE(w.m_Group.ExtGetManualSwitchDisabled());
}
}  // namespace

namespace
{
// The car's world standing on the heroes' ground level, with a shadow.
struct SGroundCar : ktelepher::TCarWorld<CKHkTelepher>
{
    SGroundCar() { m_D.m_apRefs[14] = &m_Shadow; }
    ktelepher::SBorrowedGround m_Ground{m_S.m_W.m_World.m_pPages};
    // Members are initialised in the order they are declared, so this reference must stay below
    // m_Ground, whose flag it names.
    bool const& m_bImported = m_Ground.m_bImported;
    CKShadowCpnt m_Shadow;
};

// The car node is placed by hand and UpdateShadow called directly, because a frame would put the
// car back on its cable. The spot needs three things together: the shadow component, a car that
// has left the station state, and ground within reach under the cabin.
TEST(CKHkTelepherTest, TheShadowLiesOnTheGroundUnderTheCabinWhileItRides)
{
    struct SCase
    {
        char const* m_szName;
        float m_afNode[3];
        bool m_bOn;
        float m_fGroundY;
    };
    // The query reaches from 1 below to 2 above: a cabin closer to its ground casts none.
    SCase const cases[] = {
        {"over the flat", {15.0f, 5.0f, -5.0f}, true, 0.0f},
        {"over the step", {25.0f, 5.0f, 0.0f}, true, 0.3f},
        {"past every ground", {35.0f, 5.0f, 0.0f}, false, 0.0f},
        {"close over the flat", {15.0f, 1.0f, -5.0f}, false, 0.0f},
    };
    // The second round empties slot 14 before the load. The same places must then give no spot at
    // all, and the update has to manage without the component.
    for (bool bComponent : {true, false})
    {
        SGroundCar w;
        ASSERT_TRUE(w.m_bImported);
        if (!bComponent)
        {
            w.m_D.m_apRefs[14] = nullptr;
        }
        ASSERT_EQ(w.Load(), 1);
        // Checked before boarding with the cabin high up, so that the station state, not a low
        // cabin, is what rules the shadow out.
        w.m_Car.LocalMatrix().pos = LwV3d{10.0f, 5.0f, 0.0f};
        w.m_Telepher.UpdateShadow();
        EXPECT_FALSE(w.m_Telepher.m_bShadowActive) << "none at the station";
        w.Board();
        ASSERT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateMove);
        for (SCase const& c : cases)
        {
            w.m_Car.LocalMatrix().pos = LwV3d{c.m_afNode[0], c.m_afNode[1], c.m_afNode[2]};
            w.m_Telepher.UpdateShadow();
            EXPECT_EQ(w.m_Telepher.m_bShadowActive != 0, c.m_bOn && bComponent) << c.m_szName << " " << bComponent;
            if (c.m_bOn && bComponent)
            {
                // On the ground straight under the cabin, facing up.
                CKShadowGround const& g = w.m_Telepher.m_oShadowGround;
                EXPECT_NEAR(g.m_vPoint.x, c.m_afNode[0], 1e-4f) << c.m_szName;
                EXPECT_NEAR(g.m_vPoint.y, c.m_fGroundY, 0.01f) << c.m_szName;
                EXPECT_NEAR(g.m_vNormal.y, 1.0f, 1e-5f) << c.m_szName;
                // The height is measured from the ground found, not from zero: over the step it is
                // 5 - 0.3 = 4.7.
                EXPECT_NEAR(g.m_fHeight, c.m_afNode[1] - c.m_fGroundY, 0.01f) << c.m_szName;
            }
        }
        // Back at the station the spot goes.
        w.m_Car.LocalMatrix().pos = LwV3d{10.0f, 5.0f, 0.0f};
        // The last case left the shadow off, so it is updated once more during the ride before the
        // change to the station state is tested.
        w.m_Telepher.UpdateShadow();
        w.m_Telepher.m_States.Change(&w.m_Telepher, nullptr, CKHkTelepher::eStateOff);
        w.m_Telepher.UpdateShadow();
        EXPECT_FALSE(w.m_Telepher.m_bShadowActive);
    }
}

// Here the exit point has ground under it, so the closing of the first door starts a walk instead
// of the immediate release seen in the world without ground. The rider stays held until the walk
// is over.
TEST(CKHkTelepherTest, ACabinBackBeforeTheFirstFlagWalksItsRiderToTheExitOnTheGround)
{
    SGroundCar w;
    ASSERT_TRUE(w.m_bImported);
    ASSERT_EQ(w.Load(), 1);
    w.Board();
    w.m_Telepher.m_fPathPos = 1.0f;
    w.m_Telepher.m_oSpeed = {0.0f, 0.0f, 0.0f};
    w.Frame();
    ASSERT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateLeaveCabin);
    // Boarding needed the arrival to be reported. If that were left set, the walk to the exit
    // would count as finished on its first frame.
    w.m_Corlan.m_bArrived = false;
    for (int i = 0; i < 300 && w.m_Telepher.m_fDoor1Angle != 0.0f; ++i)
    {
        w.Frame();
    }
    // The first door is closed: the rider walks to the exit point found on the flat.
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateLeaveCabin);
    EXPECT_EQ(w.m_Telepher.m_pHero, &w.m_Corlan);
    // The target's x comes from the exit point, its y from the ground query, hence the wider
    // tolerance on y.
    EXPECT_NEAR(w.m_Corlan.m_vTrackingTarget.x, 3.0f, 1e-4f);
    EXPECT_NEAR(w.m_Corlan.m_vTrackingTarget.y, 0.0f, 0.01f);
    EXPECT_TRUE(w.m_Corlan.ExtGetIAControl());
    EXPECT_FALSE(w.m_Telepher.m_u32Flags & CKHkTelepher::c_u32FlagArrived);
    w.Frame();
    w.Frame();
    EXPECT_EQ(w.m_Telepher.m_pHero, &w.m_Corlan) << "walking";
    w.m_Corlan.m_bArrived = true;
    // The end of the walk takes two frames: this one notes the arrival in the flag, and the next
    // one acts on it, returning to state 0 and releasing the hero.
    w.Frame();
    EXPECT_TRUE(w.m_Telepher.m_u32Flags & CKHkTelepher::c_u32FlagArrived);
    w.Frame();
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
    EXPECT_EQ(w.m_Telepher.m_pHero, nullptr);
    EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr);
    EXPECT_FALSE(w.m_Group.ExtGetManualSwitchDisabled());
}
}  // namespace

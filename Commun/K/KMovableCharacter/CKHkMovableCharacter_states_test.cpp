// The movable character's states on real ground and paths: a walker meeting
// a step or a drop turns aside by its stored blend, a walker at its zone's
// edge stops and turns back, a flier keeps to the inner box's heights, a path
// loops or runs back and forth firing its flags in the order of travel, a
// waiting character waits its time with its sound, a collision cancels a
// flight, the zone decides who flees and where a flight ends, and the grid
// costs that block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"
#include "Commun/K/KMovableCharacter/KTestMovableCharacter.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

namespace kmovablestatestest
{
namespace
{
using C = CKHkMovableCharacter;
using kmovable::SMovableData;
constexpr float c_fPi = 3.1415927f;
// At the speed of 2 used in most of these cases one step covers 0.1, and the frame counts and
// distances below are worked out from that.
constexpr float c_fDt = 0.05f;

// Heading of a forward axis along +x, -x, +z, -z.
constexpr float c_fAlongX = 1.5f * c_fPi;
// A heading h faces (-sin h, 0, cos h): half pi gives -1 in x, and pi on the next line gives -1 in
// z.
constexpr float c_fAlongMinusX = 0.5f * c_fPi;
constexpr float c_fAlongMinusZ = c_fPi;

// One contact of the character's volume with another owner's.
class CContact final : public ICollision
{
public:
    // The two volumes are what a test sets. The other answers are fixed, so the outcome of a
    // contact message rests on the volumes and on who owns them.
    IKBoundingVolume* GetBoundingVolume1() const override { return m_pV1; }
    IKBoundingVolume* GetBoundingVolume2() const override { return m_pV2; }
    bool HasContactSet() const override { return false; }
    bool AreResponseParamsActive(uint32_t) const override { return false; }
    bool IsResponseParamsMaskEqualTo(uint32_t) const override { return false; }
    float GetUDeltaTime() const override { return 0.0f; }
    float GetdInterpenetration() const override { return 0.0f; }
    CVector3 const* GetNormale12() const override { return nullptr; }
    CVector3 const* GetWorldContactPoint() const override { return nullptr; }
    int GetCollisionType() const override { return 0; }
    // Borrowed, not owned: the volumes have to outlive the contact.
    IKBoundingVolume* m_pV1 = nullptr;
    IKBoundingVolume* m_pV2 = nullptr;
};

// A character over a node, made the way its sector makes it, stepped by a clock.
struct SMover
{
    // The data is copied, and it is written out only in Ready, so a test may still change m_D in
    // between; the zone cases move the start position that way.
    explicit SMover(SMovableData const& a_D) : m_D(a_D) {}
    // Destroy runs while the node and the data are still there. m_C is also the last member
    // declared, so its own destructor runs before theirs.
    ~SMover() { m_C.Destroy(); }
    SMover(SMover const&) = delete;
    SMover& operator=(SMover const&) = delete;
    // Writes the record, loads it back and brings the character into its first state. False means
    // that Load or PostLoad did not answer 1, and then the character has not been started.
    bool Ready()
    {
        CKTestMemFile out;
        kmovable::WriteMovableCharacter(&out, m_D, &m_Node);
        // A second file over the written bytes, so that reading begins at the first of them.
        CKTestMemFile in(out.m_Bytes);
        if (m_C.Load(&in, eSerializationLevel) != 1 || m_C.PostLoad(eSerializationLevel) != 1)
        {
            return false;
        }
        // Only a loaded character is started, and its sector becomes valid after that. Tests look
        // at the state straight after Ready, without a frame in between.
        m_C.Start();
        m_C.SectorNowValid();
        return true;
    }
    void Frame()
    {
        // The clock steps first, so that the update sees this frame's time and not the last one's.
        m_Clock.Step(c_fDt);
        m_C.Update(&m_Clock);
    }
    // Read from the node and not from the character's own fields, so a check sees where the
    // movement really put it.
    CVector3 Position() const { return CVector3(m_Node.LocalMatrix().pos); }
    ksl::CTestClock m_Clock;
    CNode m_Node;
    SMovableData m_D;
    C m_C;
};

// A walker roaming straight ahead (no deviation) at 2 a second, its targets 5 away.
SMovableData Walker(CVector3 const& a_vAt, float a_fHeading)
{
    SMovableData d;
    d.m_u32Flags = C::eWalker;
    d.m_vInitialPos = a_vAt;
    float* f = d.m_afFloats;
    f[kmovable::eHeading] = a_fHeading;
    f[kmovable::eMoveSpeed] = 2.0f;
    // 100 over a frame of 0.05 allows a change of 5, more than the whole speed of 2, so speeding
    // up takes no noticeable share of the frame counts.
    f[kmovable::eAcceleration] = 100.0f;
    f[kmovable::eTurnRate] = 2.0f;
    // With both ends of the range equal, the distance to a target is exactly 5 and not a random
    // value.
    f[kmovable::eRangeMin] = f[kmovable::eRangeMax] = 5.0f;
    f[kmovable::eMaxDeviation] = 0.0f;
    return d;
}

// Each case starts 1.5 before its feature, about 15 frames at 0.1 a frame, so the 40 frames leave
// ample time to be blocked or to walk well past it. What blocks is the height: 0.3 up and 2 down
// do, 0.2 down does not.
TEST(CKHkMovableCharacterStatesTest, AWalkerMeetingAStepOrADropTurnsAsideByItsBlendToATargetAtTheMinimumRange)
{
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vStart;
        float m_fHeading;
        bool m_bBlocks;
    };
    SCase const cases[] = {
        {"the step 0.3 up at x 20", {18.5f, 0, 0}, c_fAlongX, true},
        {"the ledge 2 down at x -20", {-18.5f, 0, 0}, c_fAlongMinusX, true},
        {"the low ground 0.2 down at z -20: no step", {0, 0, -18.5f}, c_fAlongMinusZ, false},
    };
    for (SCase const& c : cases)
    {
        // Declared before the walker, so the ground is still there when the walker is destroyed.
        khero::CHeroGroundWorld g;
        ASSERT_TRUE(g.Import());
        SMover m(Walker(c.m_vStart, c.m_fHeading));
        ASSERT_TRUE(m.Ready()) << c.m_szName;
        ASSERT_EQ(m.m_C.GetState(), C::eStateOnGround);
        bool bBlocked = false;
        for (int i = 0; i < 40 && !bBlocked; ++i)
        {
            // Position and axes are taken before the update, because the blocked frame chooses its
            // new target from them; values read afterwards could already have turned.
            CVector3 const vBefore = m.Position();
            CVector3 const vForward = m.m_C.NodeForward();
            CVector3 const vRight = m.m_C.NodeRight();
            m.Frame();
            bBlocked = (m.m_C.m_uStateFlags & C::eGroundBlocked) != 0;
            if (bBlocked)
            {
                // Stopped where it stood, the target at the minimum range along the side step.
                EXPECT_EQ(m.Position(), vBefore) << c.m_szName;
                // The speed is dropped to 0 within the blocking frame and not braked over several.
                EXPECT_EQ(m.m_C.m_oSpeed.m_fCurrent, 0.0f) << c.m_szName;
                float const b = m.m_C.m_fTurnBlend;
                EXPECT_LE(b, 0.4f);
                // The blend weighs forward against right. At its limit of 0.4 the sum is 0.6
                // forward and 0.4 right, of length 0.721, which normalizes to 0.832 and 0.555:
                // still more ahead than aside.
                CVector3 const vSide = KVec::Normalized(
                    KVec::Add(KVec::Scale(vForward, 1.0f - b), KVec::Scale(vRight, b)));
                CVector3 const vTo = KVec::Sub(m.m_C.m_vTargetPos, vBefore);
                // Measured on the ground plane only, since the target's height plays no part in
                // the range. The distance being 5, dividing by 5 below gives the unit direction to
                // compare with the side step.
                EXPECT_NEAR(std::hypot(vTo.x, vTo.z), 5.0f, 1e-4) << c.m_szName;
                EXPECT_NEAR(vTo.x / 5.0f, vSide.x, 1e-4) << c.m_szName;
                EXPECT_NEAR(vTo.z / 5.0f, vSide.z, 1e-4) << c.m_szName;
                // The next frames turn it towards that target with the same blend.
                m.Frame();
                EXPECT_EQ(m.m_C.m_fTurnBlend, b) << c.m_szName;
            }
        }
        // Checked after the loop so that both mistakes show: a walker that never met its obstacle,
        // and one stopped by the shallow drop.
        EXPECT_EQ(bBlocked, c.m_bBlocks) << c.m_szName;
        if (!c.m_bBlocks)
        {
            // A height near -0.2 shows that the walker followed the ground down; passing z -20
            // alone would also hold for one walking on in the air.
            EXPECT_NEAR(m.Position().y, -0.2f, 0.01f) << c.m_szName << ": walked down onto it";
            EXPECT_LT(m.Position().z, -20.0f) << c.m_szName;
        }
    }
}

TEST(CKHkMovableCharacterStatesTest, AWalkerAtItsZonesEdgeStopsAtOnceAndTurnsBackInside)
{
    khero::CHeroGroundWorld g;
    ASSERT_TRUE(g.Import());
    CKAABB zone;
    // On the flat, clear of the ceiling over [0, 10]^2.
    zone.LocalMatrix().pos = LwV3d{-10, 0, -10};
    // Centre -10 and half extent 2 give a zone from -12 to -8 in both x and z.
    zone.m_v3HalfExtents = CVector3(2, 1, 2);
    // The start is 0.2 inside the edge at -8, two frames of walking, so the 10 frames allowed
    // below are plenty.
    SMovableData d = Walker({-8.2f, 0, -10}, c_fAlongX);
    d.m_apRefs[4] = &zone;
    SMover m(d);
    ASSERT_TRUE(m.Ready());
    // Set after Ready, in place of the target the character chose itself, so that the way leads
    // out of the zone for certain.
    m.m_C.m_vTargetPos = CVector3(-1, 0, -10);  // beyond the edge
    bool bStopped = false;
    for (int i = 0; i < 10 && !bStopped; ++i)
    {
        m.Frame();
        bStopped = (m.m_C.m_uStateFlags & C::eOutsideZone) != 0;
    }
    ASSERT_TRUE(bStopped);
    EXPECT_EQ(m.m_C.m_oSpeed.m_fCurrent, 0.0f);
    // The target speed is 0 as well; were only the current speed cleared, the acceleration would
    // bring the walker straight back up to 2 and over the edge.
    EXPECT_EQ(m.m_C.m_oSpeed.m_fTarget, 0.0f);
    float fMinX = m.Position().x;
    for (int i = 0; i < 2000; ++i)
    {
        m.Frame();
        CVector3 const p = m.Position();
        // This is the zone itself, -12 to -8, without tolerance, held over 2000 frames or 100
        // seconds.
        ASSERT_LE(std::fabs(p.x + 10.0f), 2.0f) << i;
        ASSERT_LE(std::fabs(p.z + 10.0f), 2.0f) << i;
        fMinX = std::min(fMinX, p.x);
    }
    // A walker that stopped at the edge for good would pass the bounds above, so it also has to
    // get a clear distance back, from about -8 to below -9.
    EXPECT_LT(fMinX, -9.0f) << "it walked back into the zone";
}

TEST(CKHkMovableCharacterStatesTest, AFlierNeverLeavesTheInnerBoxsHeights)
{
    // Nodes keep their matrices only in a graphics world, and both the zone and the flier are
    // placed through theirs.
    kgl::CGraphicWorld w;
    CKAABB zone;
    zone.LocalMatrix().pos = LwV3d{0, 5, 0};
    // The heights run from 0 to 10. With the margin of 2.356 taken off at both ends, the inner box
    // goes from 2.356 to 7.644, and the start at 5 lies inside it.
    zone.m_v3HalfExtents = CVector3(10, 5, 10);
    SMovableData d;
    d.m_u32Flags = 0;
    d.m_vInitialPos = CVector3(0, 5, 0);
    d.m_afFloats[kmovable::eMoveSpeed] = 3.0f;
    d.m_afFloats[kmovable::eTurnRate] = 3.0f;  // margin 2.356
    d.m_afFloats[kmovable::eMaxDeviation] = 2.0f;
    d.m_apRefs[4] = &zone;
    SMover m(d);
    ASSERT_TRUE(m.Ready());
    // Each starts at the opposite end of the zone's heights, so the first frame replaces both.
    float fLow = 10.0f;
    float fHigh = 0.0f;
    for (int i = 0; i < 3000; ++i)
    {
        m.Frame();
        ASSERT_EQ(m.m_C.GetState(), C::eStateFlying);
        fLow = std::min(fLow, m.Position().y);
        fHigh = std::max(fHigh, m.Position().y);
        // The target is checked as well as the position: a target outside would lead the flier out
        // later, even if this frame's position still passes.
        ASSERT_GE(m.m_C.m_vTargetPos.y, m.m_C.m_vInnerMin.y - 1e-4f) << i;
        ASSERT_LE(m.m_C.m_vTargetPos.y, m.m_C.m_vInnerMax.y + 1e-4f) << i;
    }
    EXPECT_GE(fLow, m.m_C.m_vInnerMin.y - 1e-4f);
    EXPECT_LE(fHigh, m.m_C.m_vInnerMax.y + 1e-4f);
    // A flier staying at height 5 would meet the bounds too, so the spread must show real vertical
    // movement.
    EXPECT_GT(fHigh - fLow, 1.0f) << "it does climb and sink";
}

// A 10 m line along x with flags at 3 and 7, each flag's starter listing an
// event of its own; a flier runs it at 2 a second (0.1 a frame: one flag an
// update at most).
struct SPathRun
{
    SPathRun()
    {
        EXPECT_TRUE(kmeca::LoadTestLine(m_Line, {CVector3(0, 0, 0), CVector3(10, 0, 0)}));
        CKTestMemFile out;
        kmeca::WriteTestFlaggedPath(&out, &m_Line, {3.0f, 7.0f});
        CKTestMemFile in(out.m_Bytes);
        EXPECT_EQ(m_Path.Load(&in, eSerializationLevel), 1);
        for (int i = 0; i < 2; ++i)
        {
            // A starter takes a list of pointers, so each event gets a slot of its own that serves
            // as a list of one. The starters then point into this struct, which is why it cannot
            // be copied.
            m_apEvents[i] = &m_aEvents[i];
            m_Path.m_pTriggerStarters[i].m_ppEvents = &m_apEvents[i];
            m_Path.m_pTriggerStarters[i].m_ui32Count = 1;
        }
    }
    ~SPathRun()
    {
        for (int i = 0; i < 2; ++i)
        {
            // The lists are this struct's own arrays, so they are taken off the starters before
            // the path is destroyed.
            m_Path.m_pTriggerStarters[i].m_ppEvents = nullptr;
            m_Path.m_pTriggerStarters[i].m_ui32Count = 0;
        }
        m_Path.Destroy();
    }
    SPathRun(SPathRun const&) = delete;
    SPathRun& operator=(SPathRun const&) = delete;
    // The flags fired over a_iFrames frames, in the order seen; at most one a frame.
    std::vector<int> Run(uint32_t a_u32Flags, int a_iFrames, std::vector<float>* a_pDistances = nullptr)
    {
        SMovableData d;
        d.m_u32Flags = a_u32Flags;
        d.m_afFloats[kmovable::eHeading] = 1.0f;  // the start distance along the path
        d.m_afFloats[kmovable::eMoveSpeed] = 2.0f;
        // 1000 over 0.05 allows a change of 50, so the speed of 2 is there from the first frame
        // and the flags come at the frames counted below.
        d.m_afFloats[kmovable::eAcceleration] = 1000.0f;
        d.m_pPath = &m_Path;
        SMover m(d);
        EXPECT_TRUE(m.Ready());
        std::vector<int> fired;
        for (int i = 0; i < a_iFrames; ++i)
        {
            m.Frame();
            EXPECT_EQ(m.m_C.GetState(), C::eStateOnPath);
            int iThisFrame = 0;
            for (int f = 0; f < 2; ++f)
            {
                // Taking an event also clears it; otherwise a flag passed once would be counted
                // again in each later frame.
                if (m_aEvents[f].TakeEvent())
                {
                    fired.push_back(f);
                    ++iThisFrame;
                }
            }
            // Within a frame the events are read by index and not by time, so two at once would
            // lose their order. The flags lie 4 apart and a step is 0.1, which rules that out.
            EXPECT_LE(iThisFrame, 1) << i;
            if (a_pDistances)
            {
                // On a path this field holds the distance travelled along it and not a turn rate;
                // on the way back it is negative.
                a_pDistances->push_back(m.m_C.m_fTurnRate);
            }
        }
        return fired;
    }
    CKLine m_Line;
    CKFlaggedPath m_Path;
    CKComparedData m_aEvents[2];
    CKComparedData* m_apEvents[2] = {};
};

TEST(CKHkMovableCharacterStatesTest, ALoopingPathRefiresItsFlagsEveryLapAndABackAndForthOneInTheOrderOfTravel)
{
    kgl::CGraphicWorld w;
    {
        SPathRun run;
        // From 1 at 0.1 a frame: 3 at frame 20, 7 at 60, the lap at 90, then 3 at 120, 7 at 160, 3 at 220.
        std::vector<float> distances;
        // 230 frames make 23 units, from 1 to 24 on laps of 10. That passes 3, 7, 13, 17 and 23
        // but stops short of 27, hence five firings.
        EXPECT_EQ(run.Run(0, 230, &distances), (std::vector<int>{0, 1, 0, 1, 0}));
        EXPECT_GE(*std::min_element(distances.begin(), distances.end()), 0.0f) << "always forwards";
    }
    {
        SPathRun run;
        std::vector<float> distances;
        // Forwards 3, 7; back from the end 7, 3; forwards again from the start 3, 7.
        EXPECT_EQ(run.Run(C::eGridOrBackAndForth, 280, &distances), (std::vector<int>{0, 1, 1, 0, 0, 1}));
        // Exactly the line's length with its sign turned: the end is reached but not overshot.
        EXPECT_EQ(*std::min_element(distances.begin(), distances.end()), -10.0f) << "back from the end, stored negative";
    }
}

TEST(CKHkMovableCharacterStatesTest, AWaitingCharacterWaitsItsTimeAndPlaysItsSound)
{
    ksl::CSoundWorld s;
    s.SetDictionaries({4});
    CKSound aSounds[4];
    CKSound* apSounds[4] = {};
    char const* const aszNames[4] = {"wait", "escape", "collision", "moving"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The place in the array decides the use: 0 wait, 1 escape, 2 collision, 3 moving. The
        // names only serve to find the sounds in the host's log.
        s.Ready(aSounds[i], i, aszNames[i]);
        apSounds[i] = &aSounds[i];
    }
    CKSoundDictionaryID sounds;
    sounds.m_ppSounds = apSounds;
    sounds.m_u32Count = 4;
    SMovableData d;
    d.m_u32Flags = C::eMayWait;  // a flier
    d.m_afFloats[kmovable::eMoveSpeed] = 2.0f;
    d.m_afFloats[kmovable::eAcceleration] = 20.0f;
    // Targets 1 away are reached in about half a second, so the waits follow each other quickly.
    d.m_afFloats[kmovable::eRangeMin] = d.m_afFloats[kmovable::eRangeMax] = 1.0f;
    // Certain to wait, so the number of waits does not hang on chance.
    d.m_afFloats[kmovable::eWaitProbability] = 1.0f;
    d.m_afFloats[kmovable::eWaitMin] = 0.5f;
    d.m_afFloats[kmovable::eWaitMax] = 1.5f;
    d.m_apRefs[1] = &sounds;
    SMover m(d);
    ASSERT_TRUE(m.Ready());
    int iWaits = 0;
    int iFrames = 0;
    for (int i = 0; i < 2000 && iWaits < 4; ++i)
    {
        m.Frame();
        if (m.m_C.GetState() == C::eStateWaiting)
        {
            ++iFrames;
            EXPECT_EQ(m.m_C.m_oSpeed.m_fCurrent, 0.0f);
        }
        else if (iFrames)
        {
            // Worked out only once the wait is over, so a wait still running is never judged. 10
            // frames give 0.5 seconds and 30 give 1.5.
            float const fWaited = float(iFrames) * c_fDt;
            EXPECT_GE(fWaited, 0.5f) << iWaits;
            // A wait can only end on a frame, so up to two frames more than the longest time are
            // accepted.
            EXPECT_LE(fWaited, 1.5f + 2.0f * c_fDt) << iWaits;
            ++iWaits;
            iFrames = 0;
        }
    }
    EXPECT_EQ(iWaits, 4);
    // The loop ends with the fourth wait, so four plays mean one at the start of each and none
    // repeated while it lasts.
    EXPECT_EQ(s.m_Host.Only("play wait").size(), 4u);
    // The array belongs to this test, so the dictionary lets go of it before it is destroyed
    // itself.
    sounds.m_ppSounds = nullptr;
    sounds.m_u32Count = 0;
}

// A roaming character's moving loop plays while it moves and stops when it
// fades out of sight or its sector unloads: a hidden character is not
// updated, so nothing else would stop it.
TEST(CKHkMovableCharacterStatesTest, TheMovingLoopStopsWhenTheCharacterIsHiddenOrItsSectorUnloads)
{
    for (bool bUnload : {false, true})
    {
        // A sound world for each pass, so that the log searched below holds the stops of one
        // ending only.
        ksl::CSoundWorld s;
        s.SetDictionaries({4});
        CKSound aSounds[4];
        CKSound* apSounds[4] = {};
        char const* const aszNames[4] = {"wait", "escape", "collision", "moving"};
        for (uint32_t i = 0; i < 4; ++i)
        {
            s.Ready(aSounds[i], i, aszNames[i]);
            apSounds[i] = &aSounds[i];
        }
        CKSoundDictionaryID sounds;
        sounds.m_ppSounds = apSounds;
        sounds.m_u32Count = 4;
        SMovableData d = Walker({0, 0, 0}, 0.0f);
        d.m_u32Flags = 0;  // a flier: no ground to find
        // A fade of 0.2 is four frames, well within the ten given to the hiding below.
        d.m_afFloats[kmovable::eFade] = 0.2f;
        d.m_apRefs[1] = &sounds;
        SMover m(d);
        ASSERT_TRUE(m.Ready());
        for (int i = 0; i < 5; ++i)
        {
            m.Frame();
        }
        ASSERT_TRUE(aSounds[3].IsActive()) << "moving";
        if (bUnload)
        {
            m.m_C.SectorNowInvalid();
        }
        else
        {
            uint8_t u8Hide = 0;
            m.m_C.MessageProc(C::c_usShow, &u8Hide);
            for (int i = 0; i < 10; ++i)
            {
                m.Frame();
            }
            ASSERT_TRUE(m.m_Node.IsHidden());
        }
        EXPECT_FALSE(aSounds[3].IsActive()) << bUnload;
        // One stop exactly: the loop is not stopped again on later frames of the fade.
        EXPECT_EQ(s.m_Host.Only("stop moving").size(), 1u) << bUnload;
        sounds.m_ppSounds = nullptr;
        sounds.m_u32Count = 0;
    }
}

// A flier that flees from a threat and reacts to collisions, in a zone [-10, 10]^2.
struct SFleer
{
    SFleer()
    {
        m_Zone.LocalMatrix().pos = LwV3d{0, 0, 0};
        m_Zone.m_v3HalfExtents = CVector3(10, 10, 10);
        // 50 away is far beyond the escape distance of 3, so there is no flight until a test moves
        // this node.
        m_ThreatNode.LocalMatrix().pos = LwV3d{50, 0, 0};
        m_Threat.m_apRefs[1] = &m_ThreatNode;
        SMovableData d;
        // 0x8 is one of the bits that let the character react to a collision; without such a bit a
        // pending collision is passed over.
        d.m_u32Flags = C::eFlees | 0x8;
        d.m_afFloats[kmovable::eMoveSpeed] = 1.0f;
        // 4 a second is 0.2 a frame, and the acceleration below allows 5 a frame, so a flight is
        // at full speed at once.
        d.m_afFloats[kmovable::eEscapeSpeed] = 4.0f;
        d.m_afFloats[kmovable::eEscapeAcceleration] = 100.0f;
        d.m_afFloats[kmovable::eEscapeDistance] = 3.0f;
        d.m_apRefs[2] = &m_Volume;
        d.m_apRefs[4] = &m_Zone;
        d.m_Escape = {&m_Threat};
        m_p = std::make_unique<SMover>(d);
    }
    ~SFleer()
    {
        // The character goes first, while the zone, volume and threat it points at still exist.
        // Then the threat lets go of its node, which is a member here and not the threat's own.
        m_p.reset();
        m_Threat.m_apRefs[1] = nullptr;
    }
    SFleer(SFleer const&) = delete;
    SFleer& operator=(SFleer const&) = delete;
    kgl::CGraphicWorld m_W;
    CKAABB m_Zone;
    CNode m_ThreatNode;
    TKTestClass<2, 905, IKHook> m_Threat;
    CKBoundingSphere m_Volume;
    CKBoundingSphere m_ThreatVolume;
    std::unique_ptr<SMover> m_p;
};

TEST(CKHkMovableCharacterStatesTest, ACollisionWhileFleeingCancelsTheFlight)
{
    SFleer f;
    ASSERT_TRUE(f.m_p->Ready());
    f.m_ThreatNode.LocalMatrix().pos = LwV3d{1, 0, 0};
    f.m_p->Frame();
    ASSERT_EQ(f.m_p->m_C.GetState(), C::eStateEscape);
    EXPECT_NE(f.m_p->m_C.m_uStateFlags & C::eFleeing, 0);
    CContact contact;
    // A contact names volumes only; the owners set here tell the character's side from the
    // other's.
    f.m_Volume.m_pOwner = &f.m_p->m_C;
    f.m_ThreatVolume.m_pOwner = &f.m_Threat;
    contact.m_pV1 = &f.m_Volume;
    contact.m_pV2 = &f.m_ThreatVolume;
    EXPECT_EQ(f.m_p->m_C.MessageProc(C::c_usContacts, &contact), 0u);
    EXPECT_EQ(f.m_p->m_C.m_pCollider, &f.m_Threat);
    // Moved out of reach, so that the next state comes from the contact alone and not from a
    // threat still near.
    f.m_ThreatNode.LocalMatrix().pos = LwV3d{50, 0, 0};
    f.m_p->Frame();
    EXPECT_EQ(f.m_p->m_C.GetState(), C::eStateCollision);
    EXPECT_EQ(f.m_p->m_C.m_uStateFlags & C::eFleeing, 0);
    EXPECT_EQ(f.m_p->m_C.m_oSpeed.m_fCurrent, 0.0f);
    // No animation to wait for: the reaction ends, and the character roams again.
    for (int i = 0; i < 5; ++i)
    {
        f.m_p->Frame();
    }
    EXPECT_EQ(f.m_p->m_C.GetState(), C::eStateFlying);
    // Contacts while reacting are not taken.
    f.m_p->m_C.m_States.Change(&f.m_p->m_C, nullptr, C::eStateCollision);
    f.m_p->m_C.m_uStateFlags = 0;
    f.m_p->m_C.MessageProc(C::c_usContacts, &contact);
    EXPECT_EQ(f.m_p->m_C.m_uStateFlags & C::eCollisionPending, 0);
}

TEST(CKHkMovableCharacterStatesTest, TheZoneDecidesWhoFleesAndAFlightEndsWhereItsNextStepWouldLeaveIt)
{
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vCharacter;
        CVector3 m_vThreat;
        bool m_bFlees;
    };
    // The escape distance is 3 and the box ends at 10. From 9 to 11.5 is 2.5, so a threat outside
    // still counts; from 11 to 12 is only 1, but there the character itself is outside.
    SCase const cases[] = {
        {"both inside", {0, 0, 0}, {2, 0, 0}, true},
        {"the threat outside the box, near", {9, 0, 0}, {11.5f, 0, 0}, true},
        {"the character outside the box", {11, 0, 0}, {12, 0, 0}, false},
        {"out of the escape distance", {0, 0, 0}, {3.1f, 0, 0}, false},
    };
    for (SCase const& c : cases)
    {
        SFleer f;
        // Changed before Ready, which is when the record is written.
        f.m_p->m_D.m_vInitialPos = c.m_vCharacter;
        ASSERT_TRUE(f.m_p->Ready());
        f.m_ThreatNode.LocalMatrix().pos = LwV3d{c.m_vThreat.x, c.m_vThreat.y, c.m_vThreat.z};
        f.m_p->Frame();
        EXPECT_EQ(f.m_p->m_C.GetState() == C::eStateEscape, c.m_bFlees) << c.m_szName;
        if (c.m_bFlees)
        {
            EXPECT_NEAR(f.m_p->m_C.m_fEscapeAngle, c_fAlongMinusX, 1e-5) << c.m_szName << ": away along -x";
        }
    }
    // Fleeing towards the side: it stops fleeing where the next step would leave the box.
    SFleer f;
    f.m_p->m_D.m_vInitialPos = CVector3(5, 0, 0);
    ASSERT_TRUE(f.m_p->Ready());
    // The threat stands 2 away on the inner side, so the flight heads along +x for the box's side
    // at 10.
    f.m_ThreatNode.LocalMatrix().pos = LwV3d{3, 0, 0};
    float fFarthest = 0.0f;
    int iFrames = 0;
    for (; iFrames < 100; ++iFrames)
    {
        f.m_p->Frame();
        // The first three frames do not end the loop, which leaves the flight time to begin.
        if (iFrames > 2 && f.m_p->m_C.GetState() != C::eStateEscape)
        {
            break;
        }
        fFarthest = std::max(fFarthest, f.m_p->Position().x);
    }
    EXPECT_LT(iFrames, 100);
    EXPECT_LE(fFarthest, 10.0f);
    // A step is 4 times 0.05, or 0.2, so a flight that stops only when the next step would leave
    // the box must have got past 9.8. That also shows it going on after the threat is more than 3
    // behind.
    EXPECT_GT(fFarthest, 10.0f - 4.0f * c_fDt - 1e-4f) << "it fled up to the edge";
    EXPECT_EQ(f.m_p->m_C.m_uStateFlags & C::eFleeing, 0);
}

TEST(CKHkMovableCharacterStatesTest, GridCellsOf127OrAllLowSevenBitsBlockAndOthersDoNot)
{
    EXPECT_TRUE(C::IsBlockingCost(127));
    EXPECT_TRUE(C::IsBlockingCost(0xFF));
    EXPECT_TRUE(C::IsBlockingCost(0x7F));
    // The test is on the low seven bits: 126 and 0xFE both have the lowest bit clear, while 127
    // and 0xFF have all seven set.
    EXPECT_FALSE(C::IsBlockingCost(126));
    EXPECT_FALSE(C::IsBlockingCost(0xFE));
    EXPECT_FALSE(C::IsBlockingCost(1));

    kgl::CGraphicWorld w;
    // With cells of 1, an x of 1.5 lies in the middle of the second cell.
    g_fPFFixedCellSize = 1.0f;
    CKSrvPathFinding::UpdatePFConstant();
    CPFGrid::InitializePalette();
    auto pService = std::make_unique<CKSrvPathFinding>();
    ASSERT_EQ(pService->InitializeService(), 1);
    kpftest::CKTestPFGraph graph;
    // Cells along x: code 0 (free), 7 (127), 3 (126), 6 (255), 4 (127 under palette 2), 8 (a
    // dynamic obstacle over code 0, which the walker's mask does not see).
    graph.AddNode({0, 0, 0}, {"073648"});
    // After the node's grid, the first of the process, fills the palette.
    CPFGrid::m_aPalette[3] = 126;
    CPFGrid::m_aPalette[6] = 255;
    ASSERT_TRUE(graph.Publish());
    // The service borrows the test graph's nodes; it has to let go of them before it is destroyed.
    pService->m_Graph.m_ppNodes = graph.m_Graph.m_ppNodes;
    pService->m_Graph.m_u32Count = graph.m_Graph.m_u32Count;
    struct SCase
    {
        float m_fX;
        bool m_bBlocks;
    };
    // 0.5 to 5.5 are the middles of the six cells in the order of the codes above, and 7 lies past
    // the last one, where there is no cell to block.
    for (SCase const& c : {SCase{0.5f, false}, SCase{1.5f, true}, SCase{2.5f, false}, SCase{3.5f, true},
                           SCase{4.5f, true}, SCase{5.5f, false}, SCase{7.0f, false}})
    {
        SMover m(Walker({0.5f, 0, 0.5f}, c_fAlongX));
        // This bit asks a walker to heed the grid; for a character on a path the same bit means
        // running back and forth.
        m.m_D.m_u32Flags |= C::eGridOrBackAndForth;
        ASSERT_TRUE(m.Ready());
        CVector3 p(c.m_fX, 0.0f, 0.5f);
        CVector3 d(1, 0, 0);
        m.m_C.TestPathFinding(p, d);
        EXPECT_EQ((m.m_C.m_uStateFlags & C::eGridBlocked) != 0, c.m_bBlocks) << c.m_fX;
        // The position passed in is the step's wish. When blocked it is set back to where the
        // character stands, x 0.5; otherwise it is left alone.
        EXPECT_EQ(p.x, c.m_bBlocks ? 0.5f : c.m_fX) << c.m_fX;
    }
    pService->m_Graph.Initialize();
    pService.reset();
    // The palette is shared by the whole process, so the costs changed above are put back for
    // later tests.
    CPFGrid::InitializePalette();
}
}  // namespace
}  // namespace kmovablestatestest

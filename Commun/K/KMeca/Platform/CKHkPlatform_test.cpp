// The platform: its record, its travel modes at both ends, its speed near
// the ends, its messages, accessors and game state, its footprint in path
// finding and its tilt under the player's hero.
#include "Commun/K/KMeca/Platform/CKHkPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace
{
using kmeca::CRecordingOutlet;
using kmeca::PutValue;

// Packs two modes into the platform's flag word, each at its own shift. ModeBits(2, 3) makes 2 the
// mode InitVariables starts with and 3 the mode that the final configuration (game state 300 with
// value 1) switches to. The final mode defaults to 0, the stopped mode.
constexpr uint32_t ModeBits(uint32_t a_uInitial, uint32_t a_uFinal = 0)
{
    return a_uInitial << CKHkPlatform::c_uInitialModeShift | a_uFinal << CKHkPlatform::c_uFinalModeShift;
}

// The record after the hook's basics: three references, the 72-byte block
// (values 1 to 18 unless given), offset, line start and vector, rest quaternion,
// sounds, two empty trigger starters. a_puTriggersAt: where the starters begin.
bool WritePlatform(IKFile* a_pFile, std::vector<float> a_Values, std::vector<float> const& a_Rest,
                   size_t* a_puTriggersAt = nullptr)
{
    // The references stand in the order ground mesh, second mesh, path. All three are null here,
    // so the platform runs on its straight segment. From here on bOk short-circuits: after one
    // failed write nothing more is written and the caller's ASSERT sees false.
    bool bOk = KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr);
    for (float f : a_Values)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    // Offset (0, 0.5, 0), line start (1, 2, 3), line vector (10, 0, 0).
    for (float f : {0.0f, 0.5f, 0.0f, 1.0f, 2.0f, 3.0f, 10.0f, 0.0f, 0.0f})
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    for (float f : a_Rest)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    bOk = bOk && KWriteReference(a_pFile, nullptr);
    // The position is noted before the two starter counts because the save is later compared only
    // up to this point.
    if (a_puTriggersAt)
    {
        *a_puTriggersAt = size_t(a_pFile->Tell());
    }
    return bOk && PutValue(a_pFile, uint32_t(0)) && PutValue(a_pFile, uint32_t(0));
}

std::vector<float> Values()
{
    // Each value is its index plus one, so a field read from the wrong slot shows a wrong number.
    // Index 3 is replaced by a fraction because it is the initial offset: with the length 12 at
    // index 11 the platform starts at 0.25 * 12 = 3.
    std::vector<float> v(18);
    for (size_t i = 0; i < v.size(); ++i)
    {
        v[i] = float(i + 1);
    }
    v[3] = 0.25f;   // initial offset
    v[17] = 1.0f;  // pitch
    return v;
}

// A platform along x over 10 units, 10 units per second both ways, no slow
// zones, pauses of 0.5 s; the straight segment from (1, 2, 3).
struct SPlatformRig
{
    // The fields are filled directly instead of through Load, so InitVariables has to come after
    // them: it derives mode, distance and obstacle bit from the flags and offsets. The teleport
    // comes last because it needs the distance InitVariables worked out.
    explicit SPlatformRig(uint32_t a_u32Flags = 0)
    {
        CKHkPlatform& p = m_Platform;
        p.m_pOutlet = &m_Outlet;
        p.m_u32Flags = a_u32Flags;
        p.m_fLength = 10.0f;
        p.m_fForwardSpeed = 10.0f;
        p.m_fBackwardSpeed = 10.0f;
        p.m_fPauseTime = 0.5f;
        p.m_vLineStart = CVector3(1, 2, 3);
        p.m_vLineVector = CVector3(10, 0, 0);
        p.m_fObstacleHalfWidth = 1.0f;
        p.m_fObstacleHalfDepth = 2.0f;
        // The outlet is given the address of each trigger with a name, so its log can be searched
        // for "end trigger" and "start trigger".
        m_Outlet.m_Triggers = {{&p.m_oEndTrigger, "end trigger"}, {&p.m_oStartTrigger, "start trigger"}};
        p.InitVariables();
        p.TeleportTo(p.m_fDistance, false);
    }
    void Frames(int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            m_Platform.Update(&m_Clock);
        }
    }
    // Rounding matters: 0.55 / 0.01 may come out just under 55 in floating point, and plain
    // truncation would then run one frame too few.
    void Seconds(float a_fSeconds) { Frames(int(std::lround(a_fSeconds / m_fDt))); }
    unsigned Send(uint8_t a_u8Low) { return m_Platform.MessageProc(uint16_t(0x900 | a_u8Low), nullptr); }
    bool Backward() const { return (m_Platform.m_u32Flags & CKHkPlatform::eFlagBackward) != 0; }

    kgl::CGraphicWorld m_World;
    // Members are initialised in the order they are declared, so the frame time must stay above
    // the clock that is built from it.
    float m_fDt = 1.0f / 100.0f;
    kgl::CTestAnimClock m_Clock{m_fDt};
    // Declared before the platform and therefore destroyed after it: the platform keeps a raw
    // pointer to this outlet for its whole life.
    CRecordingOutlet m_Outlet;
    CKHkPlatform m_Platform;
};
}  // namespace

TEST(CKHkPlatformTest, RegistrationAndTheRecordBackWithoutItsTriggerBlocks)
{
    CKTestWorld w;
    IKBaseClass* pCreated = InternKCreateClassTI(2, 233);
    ASSERT_NE(pCreated, nullptr);
    EXPECT_TRUE(pCreated->IsKindOfClass(14914));
    EXPECT_TRUE(pCreated->IsKindOfClass(3458));
    KDeleteClass(pCreated);

    CKTestMemFile file;
    ASSERT_TRUE(kmeca::WriteHookBasics(&file, nullptr, ModeBits(2) | CKHkPlatform::eFlagObstacleInitial));
    size_t const uBasics = file.m_Bytes.size();
    size_t uTriggers = 0;
    ASSERT_TRUE(WritePlatform(&file, Values(), {0.0f, 0.0f, 0.6f, 0.8f}, &uTriggers));
    CKHkPlatform platform;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(platform.Load(&in, eSerializationLevel), 1);
    // The whole file is consumed, the two empty trigger starters included, so a following record
    // would start at the right byte.
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(platform.m_fForwardSpeed, 1.0f);
    EXPECT_EQ(platform.m_fLength, 12.0f);
    EXPECT_EQ(platform.m_vLineVector.x, 10.0f);
    // InitVariables after the load: initial offset, mode and obstacle bit.
    EXPECT_EQ(platform.m_fDistance, 0.25f * 12.0f);
    EXPECT_EQ(platform.Mode(), 2u);
    EXPECT_TRUE(platform.m_u32Flags & CKHkPlatform::eFlagObstacle);
    // The rest quaternion (0, 0, 0.6, 0.8) has length 1. With no path referenced, the path
    // orientation takes its real part from it.
    EXPECT_EQ(platform.m_qPath.realPart, 0.8f);
    CKTestMemFile out;
    ASSERT_EQ(platform.Save(&out, eSerializationLevel), 1);
    // Only the slice between the hook's basics and the trigger starters is expected back: the save
    // writes neither of those two.
    std::vector<unsigned char> expected(file.m_Bytes.begin() + long(uBasics), file.m_Bytes.begin() + long(uTriggers));
    EXPECT_EQ(out.m_Bytes, expected);

    // Cut anywhere: refused. A value that is no number: refused. A rest
    // orientation of zero or not a number: the identity.
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        // A fresh platform and a fresh file for each length, so no cut can profit from what an
        // earlier one managed to read. The loop stops one byte short of the full record, which is
        // the one length that loads.
        CKHkPlatform cut;
        CKTestMemFile part(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(cut.Load(&part, eSerializationLevel), 0) << uCut;
    }
    // First value, length and last value of the block: a check that skips either end of the 18
    // floats would let one of them through.
    for (size_t uValue : {0u, 11u, 18u - 1u})
    {
        std::vector<float> values = Values();
        values[uValue] = std::nanf("");
        CKTestMemFile bad;
        ASSERT_TRUE(kmeca::WriteHookBasics(&bad) && WritePlatform(&bad, values, {0, 0, 0, 1}));
        CKHkPlatform refused;
        CKTestMemFile badIn(bad.m_Bytes);
        EXPECT_EQ(refused.Load(&badIn, eSerializationLevel), 0) << uValue;
    }
    // Unlike a bad float in the block, a bad rest orientation doesn't fail the load: the platform
    // falls back to no rotation.
    for (std::vector<float> const& rest : {std::vector<float>{0, 0, 0, 0}, std::vector<float>{std::nanf(""), 0, 0, 1}})
    {
        CKTestMemFile odd;
        ASSERT_TRUE(kmeca::WriteHookBasics(&odd) && WritePlatform(&odd, Values(), rest));
        CKHkPlatform identity;
        CKTestMemFile oddIn(odd.m_Bytes);
        ASSERT_EQ(identity.Load(&oddIn, eSerializationLevel), 1);
        EXPECT_EQ(identity.m_qRest.realPart, 1.0f);
        EXPECT_EQ(identity.m_qRest.imaginaryPart.x, 0.0f);
    }
}

TEST(CKHkPlatformTest, EachModeAtBothEnds)
{
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_uMode;
        float m_fFrom;
        bool m_bBackward;
        float m_fSeconds;
        uint32_t m_uModeAfter;
        float m_fDistanceAfter;
        bool m_bBackwardAfter;
        int m_iEndTriggers;
        int m_iStartTriggers;
        int m_iStops;
        float m_fPauseAfter;
    };
    // At 10 units per second the end is 0.5 s away from 5, so 0.55 s uses up 0.05 s of the 0.5 s
    // pause and leaves 0.45. In the 1.3 s case 0.5 s go to the trip and 0.5 s to the pause; the
    // last 0.3 s carry the platform back from 10 to 7. Modes 3, 4 and the return leg of 5 end in
    // mode 0 with no pause.
    std::vector<SCase> const cases = {
        {"loop: back to 0 at once, no stop sound, a pause", 1, 5.0f, false, 0.55f, 1, 0.0f, false, 1, 0, 0, 0.45f},
        {"ping-pong: turns at the end with a pause", 2, 5.0f, false, 0.55f, 2, 10.0f, true, 1, 0, 1, 0.45f},
        {"ping-pong: turns at the start with a pause", 2, 5.0f, true, 0.55f, 2, 0.0f, false, 0, 1, 1, 0.45f},
        {"ping-pong: on after the pause", 2, 5.0f, false, 1.3f, 2, 7.0f, true, 1, 0, 1, 0.0f},
        {"one way: stops at the end", 3, 5.0f, false, 0.6f, 0, 10.0f, false, 1, 0, 1, 0.0f},
        {"back: stops at the start", 4, 5.0f, true, 0.6f, 0, 0.0f, true, 0, 1, 1, 0.0f},
        {"there and back: turns at the end", 5, 5.0f, false, 0.55f, 5, 10.0f, true, 1, 0, 1, 0.45f},
        {"there and back: stops at the start", 5, 5.0f, true, 0.6f, 0, 0.0f, true, 0, 1, 1, 0.0f},
    };
    for (SCase const& c : cases)
    {
        SPlatformRig rig;
        CKHkPlatform& p = rig.m_Platform;
        p.TeleportTo(c.m_fFrom, false);
        p.SetMode(c.m_uMode);
        // The direction is set after SetMode, so the frames start with the direction of the case
        // whatever SetMode did to the bit.
        if (c.m_bBackward)
        {
            p.m_u32Flags |= CKHkPlatform::eFlagBackward;
        }
        rig.Seconds(c.m_fSeconds);
        EXPECT_EQ(p.Mode(), c.m_uModeAfter) << c.m_szWhat;
        EXPECT_NEAR(p.m_fDistance, c.m_fDistanceAfter, 0.11f) << c.m_szWhat;  // a frame's step
        EXPECT_EQ(rig.Backward(), c.m_bBackwardAfter) << c.m_szWhat;
        EXPECT_EQ(rig.m_Outlet.Count("end trigger"), c.m_iEndTriggers) << c.m_szWhat;
        EXPECT_EQ(rig.m_Outlet.Count("start trigger"), c.m_iStartTriggers) << c.m_szWhat;
        EXPECT_EQ(rig.m_Outlet.Count("sound 2"), c.m_iStops) << c.m_szWhat;
        // The tolerance is one frame of 0.01 s plus rounding, since the end may be noticed a frame
        // early or late.
        EXPECT_NEAR(p.m_fPause, c.m_fPauseAfter, 0.011f) << c.m_szWhat;
    }
}

TEST(CKHkPlatformTest, SpeedDropsNearTheEndsButNeverBelowATenth)
{
    SPlatformRig rig;
    CKHkPlatform& p = rig.m_Platform;
    // On a length of 10 the two forward zones overlap between 4 and 5. The factor is distance over
    // zone length: 2.5 / 5 = 0.5 when leaving, (10 - 7) / 6 = 0.5 when arriving. At 4.9 the
    // deceleration zone would give 5.1 / 6 = 0.85, but 4.9 / 5 = 0.98 is expected. At 9.99 the raw
    // 0.01 / 6 is lifted to 0.1. Backward from 5 the platform is exactly 5 from its far end, which
    // no longer counts as accelerating, so 5 / 6 applies.
    p.m_fAccelDistance = 5.0f;
    p.m_fDecelDistance = 6.0f;
    struct SCase
    {
        float m_fFrom;
        bool m_bBackward;
        float m_fFactor;
    };
    // At 4.9 both zones hold: the acceleration one is asked first.
    for (SCase const& c : {SCase{0.0f, false, 0.1f}, SCase{2.5f, false, 0.5f}, SCase{4.9f, false, 0.98f},
                           SCase{7.0f, false, 0.5f}, SCase{9.99f, false, 0.1f}, SCase{5.0f, true, 5.0f / 6.0f}})
    {
        p.TeleportTo(c.m_fFrom, false);
        p.SetMode(CKHkPlatform::ePingPong);
        // All cases share one platform. A pause left over from a turn at the end would swallow the
        // single frame the next case measures.
        p.m_fPause = 0.0f;
        p.m_u32Flags = c.m_bBackward ? (p.m_u32Flags | CKHkPlatform::eFlagBackward)
                                     : (p.m_u32Flags & ~uint32_t(CKHkPlatform::eFlagBackward));
        rig.Frames(1);
        // The step is compared without its sign, so forward and backward cases use the same
        // formula: a factor of 0.5 gives 0.5 * 10 * 0.01 = 0.05 units.
        float const fStep = std::fabs(p.m_fDistance - c.m_fFrom);
        EXPECT_NEAR(fStep, c.m_fFactor * 10.0f * rig.m_fDt, 1e-4f) << c.m_fFrom;
    }
}

TEST(CKHkPlatformTest, MessagesAccessorsAndGameState)
{
    // Initial mode 2 without an obstacle and final mode 3 with one: the two configurations differ
    // in both respects, so the game state checks below can tell which was applied.
    SPlatformRig rig(ModeBits(2, 3) | CKHkPlatform::eFlagObstacleFinal);
    CKHkPlatform& p = rig.m_Platform;
    // The platform answers whether activated or not.
    uint8_t u8Off = 0;
    p.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    p.SetMode(CKHkPlatform::eStopped);
    EXPECT_EQ(rig.Send(CKHkPlatform::eMsgStop), 1u);  // stopped: not handled
    // A return of 0 means the message was handled, 1 that it was not. Starting from rest also
    // plays sound 0 once.
    EXPECT_EQ(rig.Send(CKHkPlatform::eMsgPingPong), 0u);
    EXPECT_EQ(p.Mode(), 2u);
    EXPECT_EQ(rig.m_Outlet.Count("sound 0"), 1);
    EXPECT_EQ(rig.Send(CKHkPlatform::eMsgStop), 0u);
    EXPECT_EQ(p.Mode(), 0u);
    // The other end from the middle: handled, nothing done; from either end: off it goes.
    p.TeleportTo(5.0f, false);
    EXPECT_EQ(rig.Send(CKHkPlatform::eMsgOtherEnd), 0u);
    EXPECT_EQ(p.Mode(), 0u);
    p.TeleportTo(0.0f, false);
    // From distance 0 the message picks mode 3 forward, from distance 10 mode 4 backward. Each is
    // a single trip that ends stopped at the other side.
    rig.Send(CKHkPlatform::eMsgOtherEnd);
    EXPECT_EQ(p.Mode(), 3u);
    EXPECT_FALSE(rig.Backward());
    p.TeleportTo(10.0f, false);
    rig.Send(CKHkPlatform::eMsgOtherEnd);
    EXPECT_EQ(p.Mode(), 4u);
    EXPECT_TRUE(rig.Backward());
    // Neither of these two messages is handled, so both give 1.
    EXPECT_EQ(p.MessageProc(0x9A4, nullptr), 1u);
    EXPECT_EQ(p.MessageProc(0x1996, nullptr), 1u);

    // Accessors: at the ends only 200 and 201, also while paused in a mode.
    struct SCase
    {
        float m_fDistance;
        bool m_bBackward;
        std::vector<bool> m_Answers;  // 200 to 204
    };
    p.SetMode(CKHkPlatform::ePingPong);
    p.m_fPause = 0.3f;
    for (SCase const& c : {SCase{0.0f, false, {1, 0, 0, 0, 0}}, SCase{10.0f, true, {0, 1, 0, 0, 0}},
                           SCase{4.0f, false, {0, 0, 1, 1, 0}}, SCase{4.0f, true, {0, 0, 1, 0, 1}}})
    {
        // Distance and direction are written straight into the fields and no frame is run: the
        // accessors must answer from the present state alone.
        p.m_fDistance = c.m_fDistance;
        p.m_u32Flags = c.m_bBackward ? (p.m_u32Flags | CKHkPlatform::eFlagBackward)
                                     : (p.m_u32Flags & ~uint32_t(CKHkPlatform::eFlagBackward));
        for (uint32_t u = 0; u < 5; ++u)
        {
            SKAccessor const a = KAskAccessor(&p, 200 + u);
            // An assertion rather than an expectation, because the next line reads through the
            // accessor.
            ASSERT_TRUE(a.IsValid()) << 200 + u;
            EXPECT_EQ(a.Read(0).m_au8[0] != 0, c.m_Answers[u]) << c.m_fDistance << " " << 200 + u;
        }
    }

    // Game state 300: 1 the final configuration, anything else the initial; backward kept.
    SApplyGameState final{300, 1};
    EXPECT_EQ(p.SetGameState(&final), 1);
    EXPECT_EQ(p.Mode(), 3u);
    EXPECT_TRUE(p.m_u32Flags & CKHkPlatform::eFlagObstacle);
    EXPECT_EQ(p.m_fDistance, 0.0f);
    // The last accessor case left the backward bit set, and applying a configuration must not
    // touch it.
    EXPECT_TRUE(rig.Backward());
    // Any value other than 1 will do for the initial configuration; 7 shows that 0 isn't required.
    SApplyGameState initial{300, 7};
    EXPECT_EQ(p.SetGameState(&initial), 1);
    EXPECT_EQ(p.Mode(), 2u);
    EXPECT_FALSE(p.m_u32Flags & CKHkPlatform::eFlagObstacle);
    SApplyGameState other{1, 1};
    EXPECT_EQ(p.SetGameState(&other), 0);
    // Offsets are fractions of the path, so 1.5 is clamped to 1, the far end.
    p.SetInitialOffsetOnPath(1.5f);
    EXPECT_EQ(p.m_fInitialOffset, 1.0f);
    p.SetFinalOffsetOnPath(0.5f);
    EXPECT_EQ(p.m_fFinalOffset, 0.5f);
}

TEST(CKHkPlatformTest, TheFootprintIsAppliedRemovedAndResetCleanly)
{
    struct SCase
    {
        uint32_t m_u32Flags;
        bool m_bNode;
        char const* m_szOn;
    };
    // The box comes from the position (1, 2, 3) with half width 1 and half depth 2: x from 1 - 1 =
    // 0 to 1 + 1 = 2, z from 3 - 2 = 1 to 3 + 2 = 5. The log prints min x, min z, max x, max z.
    for (SCase const& c : {SCase{0, true, "obstacle on 0 1 2 5"}, SCase{CKHkPlatform::eFlagWide, true, "obstacle on wide 0 1 2 5"},
                           SCase{0, false, "obstacle on 0 1 2 5"}})
    {
        SPlatformRig rig(c.m_u32Flags);
        rig.m_Outlet.m_bObstacleNode = c.m_bNode;
        CKHkPlatform& p = rig.m_Platform;
        rig.Send(CKHkPlatform::eMsgObstacleOn);
        EXPECT_EQ(rig.m_Outlet.Count(c.m_szOn), 1) << c.m_szOn;
        // The bit follows the request even where no node took the box.
        EXPECT_TRUE(p.m_u32Flags & CKHkPlatform::eFlagApplied);
        rig.Send(CKHkPlatform::eMsgObstacleOn);  // already on: nothing
        EXPECT_EQ(rig.m_Outlet.m_Log.size(), 1u);
        // The reset removes the old footprint before applying the new one.
        rig.Send(CKHkPlatform::eMsgReset);
        ASSERT_GE(rig.m_Outlet.m_Log.size(), 2u);
        // rfind with position 0 can match only at the start, so this is a prefix test; the box
        // after the words doesn't matter here.
        EXPECT_EQ(rig.m_Outlet.m_Log[1].rfind("obstacle off", 0), 0u);
        EXPECT_FALSE(p.m_u32Flags & CKHkPlatform::eFlagObstacle);  // the initial configuration has none
        rig.Send(CKHkPlatform::eMsgObstacleOn);
        rig.Send(CKHkPlatform::eMsgObstacleOff);
        EXPECT_EQ(rig.m_Outlet.m_Log.back().rfind("obstacle off", 0), 0u);
        EXPECT_FALSE(p.m_u32Flags & CKHkPlatform::eFlagApplied);
    }
}

TEST(CKHkPlatformTest, TheHeroTiltsItAndItFloatsOnTheGroundBelow)
{
    SPlatformRig rig(CKHkPlatform::eFlagTiltSide | CKHkPlatform::eFlagTiltForward | CKHkPlatform::eFlagFollowGround);
    CKHkPlatform& p = rig.m_Platform;
    p.m_fTiltGainX = 10.0f;
    p.m_fTiltGainZ = 10.0f;
    p.m_fMaxTiltX = 15.0f;
    p.m_fMaxTiltZ = 15.0f;
    p.m_fTiltSpeed = 1000.0f;  // reached within a frame
    CGround ground;
    // The platform tilts only for a hero whose ground contact is its own mesh, so the same object
    // goes into both places.
    p.m_pGroundMesh = &ground;
    khero::CTestHero hero;
    hero.m_bLog = false;
    rig.m_Outlet.m_pPlayer = &hero;
    hero.m_GroundContact.m_pMesh = &ground;
    // Hero 1 ahead of the centre: a tilt about the side axis, clamped to 15 degrees.
    p.TeleportTo(0.0f, false);
    // 3 units along z at 10 degrees per unit would be 30 degrees, which the limit cuts to 15. An
    // offset along z turns the platform about x.
    hero.m_vPosition = CVector3(p.m_vPos.x, 0.0f, p.m_vPos.z + 3.0f);
    rig.Frames(1);
    CVector3 vAxis;
    float fDegrees = 0.0f;
    CQuaternion(p.m_qTilt).QueryRotate(vAxis, fDegrees);
    // Axis and angle may both come out negated for the same rotation, so their sizes are compared
    // and not their signs.
    EXPECT_NEAR(std::fabs(fDegrees), 15.0f, 0.01f);
    EXPECT_NEAR(std::fabs(vAxis.x), 1.0f, 1e-3f);
    struct SCase
    {
        char const* m_szWhat;
        bool m_bSwimming;
        bool m_bFeetIn;
        float m_fLine;
        float m_fExpected;  // degrees, hero 1 ahead
    };
    for (SCase const& c : {SCase{"swimming", true, false, 1.0f, 0.0f}, SCase{"feet in, half", false, true, 2.0f, 4.75f},
                           SCase{"feet in, no line", false, true, 0.0f, 10.0f}})
    {
        // With the hero 1 unit ahead the full tilt is 1 * 10 = 10 degrees, under the limit of 15.
        // A swimming hero gives no tilt, one with his feet in gives a reduced one, and a water
        // line height of 0 leaves the full 10.
        hero.m_vPosition = CVector3(p.m_vPos.x, 0.0f, p.m_vPos.z + 1.0f);
        rig.m_Outlet.m_fWater = 1.0f;
        hero.m_u32StateFlags = c.m_bSwimming ? (hero.m_u32StateFlags | IKHkHero::eStateSwimming)
                                             : (hero.m_u32StateFlags & ~uint32_t(IKHkHero::eStateSwimming));
        // The bit is set or cleared explicitly in each case, since one hero serves them all.
        hero.m_u32ControlFlags = c.m_bFeetIn ? (hero.m_u32ControlFlags | (1u << 8)) : (hero.m_u32ControlFlags & ~(1u << 8));
        hero.m_Tuning.m_fWaterLineHeight = c.m_fLine;
        rig.Frames(1);
        float fAngle = 0.0f;
        CQuaternion(p.m_qTilt).QueryRotate(vAxis, fAngle);
        EXPECT_NEAR(std::fabs(fAngle), c.m_fExpected, 0.01f) << c.m_szWhat;
    }
    // Off the mesh: back to level.
    hero.m_u32StateFlags &= ~uint32_t(IKHkHero::eStateSwimming);
    hero.m_GroundContact.m_pMesh = nullptr;
    rig.Frames(1);
    EXPECT_NEAR(p.m_qTilt.realPart, 1.0f, 1e-5f);

    // Moving, it rides the ground below.
    rig.m_Outlet.m_bGround = true;
    // The path itself runs at height 2, so 4.5 can only come from the ground the outlet reports.
    rig.m_Outlet.m_fGround = 4.5f;
    p.SetMode(CKHkPlatform::ePingPong);
    rig.Frames(2);
    EXPECT_EQ(p.m_vPos.y, 4.5f);
}

TEST(CKHkPlatformTest, ItsMovingGroundAndWallFollowTheNodeInTheFrameItMoves)
{
    // The ground fixture's moving ground (a 10 x 10 deck) hung on the platform's node,
    // and a moving wall (its rail, 2 long about the node) on the same node.
    khero::CHeroGroundWorld w;
    ASSERT_TRUE(w.Import());
    CDynamicGround* pDeck = w.m_pPlatform;
    // Remembered so that the fixture gets its own node back at the end; the node hung in its place
    // is a local of this test.
    CSGMovable* pFixtureNode = pDeck->m_pNode;
    CSGBranch node;
    pDeck->m_pNode = &node;
    CDynamicWall rail;
    rail.m_pNode = &node;
    rail.m_pOffsetMatrix = CMatrix34::CreateMatrix();
    rail.m_pOffsetMatrix->SetRotationFromAxisAngle(g_unitYVector, 0.0f);
    rail.m_pWorldMatrix = CMatrix34::CreateMatrix();
    rail.m_pInvertedWorldMatrix = CMatrix34::CreateMatrix();
    rail.m_oLocalBBox.m_vMin = CVector3(-1.0f, 0.0f, 0.0f);
    rail.m_oLocalBBox.m_vMax = CVector3(1.0f, 1.0f, 0.0f);
    rail.m_ui16Flags = CGround::c_ui16FlagActive;
    CRecordingOutlet outlet;
    CKHkPlatform p;
    p.m_pOutlet = &outlet;
    p.m_apRefs[1] = &node;
    p.m_pGroundMesh = pDeck;
    p.m_pSecondMesh = &rail;
    p.m_fLength = 10.0f;
    p.m_fForwardSpeed = 10.0f;
    p.m_vLineVector = CVector3(10.0f, 0.0f, 0.0f);
    p.InitVariables();
    p.TeleportTo(0.0f, false);
    p.SetMode(CKHkPlatform::ePingPong);
    // 0.1 s at 10 units per second moves the platform exactly 1 unit per update, which makes the
    // boxes below easy to follow.
    kgl::CTestAnimClock clock{0.1f};
    // The collision update of the frame clears the mark; the platform moves 1 along x.
    pDeck->Update(7);
    rail.Update(7);
    p.Update(&clock);
    EXPECT_TRUE(pDeck->m_ui16Flags & CDynamicGround::c_ui16FlagRecomputed);
    // The deck reaches 5 to each side of the node, so at x = 1 its box runs from -4 to 6. The rail
    // reaches 1 to each side and starts at 0.
    EXPECT_NEAR(pDeck->m_oBBox.m_vMin.x, 1.0f - 5.0f, 1e-5f);
    EXPECT_NEAR(pDeck->m_oBBox.m_vMax.x, 1.0f + 5.0f, 1e-5f);
    EXPECT_TRUE(rail.m_ui16Flags & CDynamicGround::c_ui16FlagRecomputed);
    EXPECT_NEAR(rail.m_oBBox.m_vMin.x, 1.0f - 1.0f, 1e-5f);
    EXPECT_NEAR(rail.GetWorldMatrix()->pos.x, 1.0f, 1e-5f);
    // The next frame's collision update clears both marks; moving on, the platform sets them again.
    pDeck->Update(8);
    rail.Update(8);
    // Checked before the platform moves, so that the mark found afterwards must have been set by
    // this second update.
    EXPECT_FALSE(rail.m_ui16Flags & CDynamicGround::c_ui16FlagRecomputed);
    p.Update(&clock);
    EXPECT_TRUE(rail.m_ui16Flags & CDynamicGround::c_ui16FlagRecomputed);
    EXPECT_NEAR(rail.m_oBBox.m_vMin.x, 2.0f - 1.0f, 1e-5f);
    // Switched off, they are marked but left where they were.
    pDeck->Update(7);
    rail.Update(7);
    // The platform goes on from 2 to 3, but the boxes of the inactive meshes stay where they were
    // for 2: the deck starts at -3, the rail at 1.
    pDeck->SetActive(false);
    rail.SetActive(false);
    p.Update(&clock);
    EXPECT_NEAR(pDeck->m_oBBox.m_vMin.x, 2.0f - 5.0f, 1e-5f);
    EXPECT_NEAR(rail.m_oBBox.m_vMin.x, 2.0f - 1.0f, 1e-5f);
    EXPECT_TRUE(rail.m_ui16Flags & CDynamicGround::c_ui16FlagRecomputed);
    pDeck->SetActive(true);
    pDeck->m_pNode = pFixtureNode;
    // The reference is emptied before the locals are destroyed, so the platform doesn't end while
    // still pointing at a node on the stack.
    p.m_apRefs[1] = nullptr;
}

// The level record written by hand, a value of its own in every field
// (references included): two fields read in each other's place fail here,
// even when the save would swap them back.
TEST(CKHkPlatformTest, EveryFieldOfTheRecordLandsInItsOwnPlace)
{
    kgl::CGraphicWorld w;
    CCollisionMesh ground, second;
    CKLine line;
    CKSoundDictionaryID sounds;
    CKTestMemFile file;
    bool bOk = kmeca::WriteHookBasics(&file) && KWriteReference(&file, &ground) && KWriteReference(&file, &second) &&
               KWriteReference(&file, &line);
    // Field i of the 18 values is i + 1.5, of the nine vector values 100 + i, of the rest quaternion 0.1 to 0.4.
    for (int i = 0; i < 18; ++i)
    {
        bOk = bOk && PutValue(&file, float(i) + 1.5f);
    }
    for (int i = 0; i < 9; ++i)
    {
        bOk = bOk && PutValue(&file, 100.0f + float(i));
    }
    // These four have a length of about 0.55, not 1. They are expected back unchanged, so a load
    // that normalised a usable rest orientation would fail here.
    for (float f : {0.1f, 0.2f, 0.3f, 0.4f})
    {
        bOk = bOk && PutValue(&file, f);
    }
    ASSERT_TRUE(bOk && KWriteReference(&file, &sounds) && PutValue(&file, uint32_t(0)) && PutValue(&file, uint32_t(0)));
    CKHkPlatform p;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(p.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    // The casts compare the addresses of the interface part, which is what the platform stores and
    // which may differ from the address of the whole object.
    EXPECT_EQ(p.m_pGroundMesh, static_cast<ICollisionMesh*>(&ground));
    EXPECT_EQ(p.m_pSecondMesh, static_cast<ICollisionMesh*>(&second));
    EXPECT_EQ(p.m_pPath, static_cast<IKPath*>(&line));
    EXPECT_EQ(p.m_pSounds, &sounds);
    // The pointers stand in the order of the record, so entry i must hold i + 1.5: the length,
    // entry 11, must be 12.5. A field moved in the load has to be moved here too.
    float const* const apfValues[] = {
        &p.m_fForwardSpeed, &p.m_fPauseTime,  &p.m_fAccelDistance,     &p.m_fInitialOffset,     &p.m_fTiltGainX,
        &p.m_fTiltGainZ,    &p.m_fTiltSpeed,  &p.m_fMaxTiltX,          &p.m_fMaxTiltZ,          &p.m_fAlignSpeed,
        &p.m_fReserved,     &p.m_fLength,     &p.m_fObstacleHalfWidth, &p.m_fObstacleHalfDepth, &p.m_fDecelDistance,
        &p.m_fBackwardSpeed, &p.m_fFinalOffset, &p.m_fSoundPitch};
    for (int i = 0; i < 18; ++i)
    {
        EXPECT_EQ(*apfValues[i], float(i) + 1.5f) << "value " << i;
    }
    CVector3 const* const apvVectors[] = {&p.m_vOffset, &p.m_vLineStart, &p.m_vLineVector};
    for (int i = 0; i < 3; ++i)
    {
        // Vector i starts at 100 + 3i: the line start, vector 1, is (103, 104, 105).
        EXPECT_EQ(apvVectors[i]->x, 100.0f + float(3 * i)) << "vector " << i;
        EXPECT_EQ(apvVectors[i]->y, 101.0f + float(3 * i)) << "vector " << i;
        EXPECT_EQ(apvVectors[i]->z, 102.0f + float(3 * i)) << "vector " << i;
    }
    EXPECT_EQ(p.m_qRest.imaginaryPart.x, 0.1f);
    EXPECT_EQ(p.m_qRest.imaginaryPart.y, 0.2f);
    EXPECT_EQ(p.m_qRest.imaginaryPart.z, 0.3f);
    EXPECT_EQ(p.m_qRest.realPart, 0.4f);
}

// A stopped platform tilts under the hero while its footprint stays: the
// footprint removed later is the one applied, not the tilted node's smaller
// one, so no blocked strip is left behind in path finding.
TEST(CKHkPlatformTest, TheFootprintRemovedIsTheOneApplied)
{
    // Two ways to lose the footprint: the message that switches it off, and setting off in a mode,
    // where the platform drops it as it starts to move.
    for (uint8_t u8Remove : {uint8_t(CKHkPlatform::eMsgObstacleOff), uint8_t(CKHkPlatform::eMsgLoop)})
    {
        SPlatformRig rig(CKHkPlatform::eFlagTiltSide | CKHkPlatform::eFlagTiltForward);
        CKHkPlatform& p = rig.m_Platform;
        CSGBranch node;
        p.m_apRefs[1] = &node;
        p.m_fTiltGainX = 10.0f;
        p.m_fTiltGainZ = 10.0f;
        p.m_fMaxTiltX = 15.0f;
        p.m_fMaxTiltZ = 15.0f;
        p.m_fTiltSpeed = 1000.0f;
        CGround ground;
        p.m_pGroundMesh = &ground;
        khero::CTestHero hero;
        hero.m_bLog = false;
        rig.m_Outlet.m_pPlayer = &hero;
        hero.m_GroundContact.m_pMesh = &ground;
        rig.Frames(1);  // level, placed
        rig.Send(CKHkPlatform::eMsgObstacleOn);
        ASSERT_EQ(rig.m_Outlet.m_Log.size(), 1u);
        std::string const on = rig.m_Outlet.m_Log[0];
        // 2 units aside and 3 ahead ask for 20 and 30 degrees, both cut to 15, so the node is
        // tilted about two axes when the footprint goes.
        hero.m_vPosition = CVector3(p.m_vPos.x + 2.0f, 0.0f, p.m_vPos.z + 3.0f);
        rig.Frames(1);  // stopped: tilted, the footprint kept
        rig.m_Outlet.m_Log.clear();
        rig.Send(u8Remove);
        // The message only sets the mode; the footprint is taken back in the frame that follows.
        if (u8Remove == CKHkPlatform::eMsgLoop)
        {
            rig.Frames(1);
        }
        // Other entries, such as a start sound, may come first in the log, so the first obstacle
        // line is looked for.
        auto const it = std::find_if(rig.m_Outlet.m_Log.begin(), rig.m_Outlet.m_Log.end(),
                                     [](std::string const& a_s) { return a_s.rfind("obstacle", 0) == 0; });
        ASSERT_NE(it, rig.m_Outlet.m_Log.end()) << int(u8Remove);
        std::string const& off = *it;
        ASSERT_EQ(off.rfind("obstacle off", 0), 0u) << off;
        // "obstacle off" has 12 characters and "obstacle on" 11. What follows is the flag and the
        // box, which must be the same text in both.
        EXPECT_EQ(off.substr(12), on.substr(11)) << int(u8Remove);
    }
}

// The water work: rising and falling at its speed with the surface's alpha
// following the height, the arrival's trigger and sounds, the commands at
// once, the alpha rule on every geometry, the initial level from the game
// state, the deactivated work, and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"
#include "Commun/K/KMeca/WaterWork/KTestWaterWork.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
using kwaterwork::SWaterWorkData;

// A basin: two surface nodes (the first with a plain and a pre-blended
// geometry, the second with a plain one), a water ground and a ground of
// another kind, the four sounds, heights 0 to 10 at 2 a second and alphas
// 50 at the bottom, 250 at the top.
struct SBasin
{
    // The first node chains geometries 0 and 1, the second holds geometry 2. Geometry 1 gets blend
    // kind 3, inside the range 1 to 6 that keeps alpha 255. The second node starts at x 4 and z 2,
    // so a test can see that only y moves. The recording outlet replaces the live one and names
    // the two triggers for its log.
    SBasin() : m_Sounds(4)
    {
        m_aGeometries[0].m_pNext = &m_aGeometries[1];
        m_aGeometries[1].m_ui32RenderingFlags = 0x800;
        m_aGeometries[1].m_pMaterial = &m_PreBlended;
        m_PreBlended.m_ui32Flags = 3u << CMaterial::eFlagFxShift;
        m_aNodes[0].m_pFirstGeometry = &m_aGeometries[0];
        m_aNodes[1].m_pFirstGeometry = &m_aGeometries[2];
        m_aNodes[1].LocalMatrix().pos = {4.0f, -1.0f, 2.0f};
        m_D.m_pSounds = &m_Sounds.m_Sounds;
        m_D.m_Grounds = {&m_Water, &m_Wall};
        m_D.m_Nodes = {&m_aNodes[0], &m_aNodes[1]};
        m_D.m_vSoundPos = CVector3(1.0f, 2.0f, 3.0f);
        m_Work.m_pOutlet = &m_Outlet;
        m_Outlet.m_Triggers = {{&m_Work.m_oTriggerMaxReached, "top"}, {&m_Work.m_oTriggerMinReached, "bottom"}};
    }
    // The geometries are members of the basin, so the nodes let go of them before any member is
    // destroyed. The work is destroyed while the sounds, nodes and grounds it points to still
    // exist.
    ~SBasin()
    {
        for (CNode& node : m_aNodes)
        {
            node.m_pFirstGeometry = nullptr;
        }
        m_Work.Destroy();
    }
    // Writes m_D as a record and reads it back, so a test varies the work by changing m_D before
    // this call.
    int Load()
    {
        CKTestMemFile out;
        kwaterwork::WriteWaterWork(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        return m_Work.Load(&in, eSerializationLevel);
    }
    // Loaded, started and its sector made valid, the logs cleared.
    void Ready()
    {
        // An ASSERT leaves this function only, not the test that called it.
        ASSERT_EQ(Load(), 1);
        m_Work.PostLoad(eSerializationLevel);
        // This resets the initial level to the bottom, so a test that wants to begin at the top
        // has to make these calls itself and set the game state after this one.
        m_Work.SetDefaultState(false);
        m_Work.Start();
        // The sector comes after Start, and its arrival applies the initial level and draws it.
        // The basin is therefore at height 0 with alpha 50 when a test begins.
        m_Work.SectorLoaded(0);
        Clear();
    }
    void Clear()
    {
        m_Sounds.m_S.m_Host.m_Log.clear();
        m_Outlet.m_Log.clear();
    }
    // An eighth of a second: heights add up exactly.
    void Frame(float a_fStep = 0.125f)
    {
        // The clock moves first, since Update takes its step from it. At speed 2 a frame is worth
        // 2 * 0.125 = 0.25 of height.
        m_Sounds.m_S.m_Clock.Step(a_fStep);
        m_Work.Update(&m_Sounds.m_S.m_Clock);
    }
    unsigned Send(unsigned short a_usId) { return m_Work.MessageProc(a_usId, nullptr); }
    float WaterLine() const
    {
        float f = 0.0f;
        // Takes the float's bits back out of the value word, the reverse of what the work does
        // when it draws.
        std::memcpy(&f, &m_Water.m_ui32Value, sizeof f);
        return f;
    }
    // Asks through the accessor instead of reading m_bAtMax, so GetInfo's offer is tested along
    // with the flag.
    bool AtMax() { return KAskAccessor(&m_Work, CKHkWaterWork::c_u32AccessorIsMaxLevel).Read(0).m_au8[0] != 0; }
    std::vector<std::string> Played() const { return m_Sounds.Played(); }
    CKSound& Sound(int a_i) { return m_Sounds.m_aSound[a_i]; }

    kchallenge::SChallengeWorld m_Sounds;
    kmeca::CRecordingOutlet m_Outlet;
    CGeometry m_aGeometries[3];
    CMaterial m_PreBlended;
    CNode m_aNodes[2];
    CGround m_Water;
    CCollisionMesh m_Wall;
    SWaterWorkData m_D;
    CKHkWaterWork m_Work;
};

TEST(CKHkWaterWork, RisesAtItsSpeedWithTheAlphaFollowingAndArrivesOnce)
{
    SBasin b;
    b.Ready();
    EXPECT_EQ(b.m_Work.m_fHeight, 0.0f);
    EXPECT_EQ(b.m_aGeometries[0].m_Color.alpha, 50) << "drawn at the bottom when the sector came";
    EXPECT_FALSE(b.AtMax());
    // The work is at the bottom, so the move command means rising.
    ASSERT_EQ(b.Send(CKHkWaterWork::c_usMove), 0u);
    EXPECT_EQ(b.m_Work.m_uMove, CKHkWaterWork::eRising);
    EXPECT_EQ(b.Played(), std::vector<std::string>{"play s0"});
    EXPECT_EQ(b.Sound(0).GetVolume(), 0.0f) << "the rising loop fades in from silence";
    // -1 stands for not yet arrived, so the frame kept is that of the first arrival.
    int iArrival = -1;
    // Arrival is due at frame 40; the ten frames after it would show a second trigger, a second
    // end sound or further movement.
    for (int i = 1; i <= 50; ++i)
    {
        b.Frame();
        float const fHeight = std::min(10.0f, 0.25f * float(i));
        ASSERT_NEAR(b.m_Work.m_fHeight, fHeight, 1e-4f) << i;
        EXPECT_NEAR(b.WaterLine(), b.m_Work.m_fHeight, 1e-6f) << "the water ground's line follows";
        if (i == 20)
        {
            // Frame 20 is 2.5 seconds in: height 5, alpha 250 - 5 * 0.1 * 200 = 150, and loop
            // volume 2.5 * 0.1 = 0.25.
            EXPECT_NEAR(b.m_Work.m_fAlpha, 150.0f, 1e-3f);
            EXPECT_NEAR(b.m_aNodes[1].LocalMatrix().pos.y, 5.0f, 1e-4f);
            EXPECT_EQ(b.m_aNodes[1].LocalMatrix().pos.x, 4.0f) << "x and z kept";
            EXPECT_EQ(b.m_aNodes[1].LocalMatrix().pos.z, 2.0f);
            EXPECT_NEAR(b.Sound(0).GetVolume(), 0.25f, 1e-5f) << "0.1 a second";
        }
        if (b.m_Work.m_bAtMax && iArrival < 0)
        {
            iArrival = i;
            EXPECT_TRUE(b.AtMax()) << "from the arrival's frame";
            // Exact comparisons hold here because arrival sets the height to the maximum itself,
            // which leaves nothing to subtract from the top alpha.
            EXPECT_EQ(b.m_Work.m_fHeight, 10.0f);
            EXPECT_EQ(b.m_Work.m_fAlpha, 250.0f);
        }
    }
    EXPECT_EQ(iArrival, 40) << "10 high at 2 a second: 5 seconds";
    EXPECT_EQ(b.m_Outlet.Count("top"), 1);
    EXPECT_EQ(b.m_Outlet.Count("bottom"), 0);
    EXPECT_EQ(b.Played(), (std::vector<std::string>{"play s0", "play s2"}));
    EXPECT_FALSE(b.Sound(0).HasPlayingInstance()) << "the loop stopped";
    EXPECT_EQ(b.m_Work.m_uMove, CKHkWaterWork::eStill);
    EXPECT_EQ(b.m_aGeometries[0].m_Color.alpha, 250);
    EXPECT_EQ(b.m_aGeometries[2].m_Color.alpha, 250);
}

TEST(CKHkWaterWork, FallsFromTheTopAtOnceAndStaysAtMaxUntilTheBottom)
{
    SBasin b;
    b.Ready();
    // The instant command sets the flag and draws without a frame having passed, which the next
    // two checks rely on.
    ASSERT_EQ(b.Send(CKHkWaterWork::c_usToTop), 0u);
    EXPECT_TRUE(b.AtMax());
    EXPECT_EQ(b.m_aGeometries[0].m_Color.alpha, 250) << "drawn at once";
    b.Clear();
    ASSERT_EQ(b.Send(CKHkWaterWork::c_usMove), 0u);
    EXPECT_EQ(b.m_Work.m_uMove, CKHkWaterWork::eFalling);
    EXPECT_EQ(b.Played(), std::vector<std::string>{"play s1"});
    EXPECT_EQ(b.Sound(1).GetVolume(), 1.0f) << "the falling loop starts loud";
    int i = 0;
    // The flag stays set for the whole fall, so the loop counts frames up to the bottom; 100 is
    // just a bound in case it never arrives.
    for (; i < 100 && b.m_Work.m_bAtMax; ++i)
    {
        b.Frame();
        EXPECT_LT(b.m_Work.m_fHeight, 10.0f);
    }
    EXPECT_EQ(i, 40);
    EXPECT_EQ(b.m_Work.m_fHeight, 0.0f);
    EXPECT_EQ(b.m_Work.m_fAlpha, 50.0f);
    EXPECT_FALSE(b.AtMax());
    EXPECT_EQ(b.m_Outlet.Count("bottom"), 1);
    // 40 frames of 0.125 seconds take 5 * 0.1 = 0.5 off the starting volume of 1.0, so the floor
    // of 0.2 is not yet in play.
    EXPECT_NEAR(b.Sound(1).GetVolume(), 0.5f, 1e-4f) << "5 seconds at 0.1 a second";
    EXPECT_EQ(b.Played(), (std::vector<std::string>{"play s1", "play s3"}));
    // A longer fall fades to the floor and no lower.
    b.m_Work.m_fWaterSpeed = 0.5f;
    b.Send(CKHkWaterWork::c_usToTop);
    b.Send(CKHkWaterWork::c_usMove);
    // At speed 0.5 the fall takes 20 seconds, or 160 frames. After 150 frames, 18.75 seconds, it
    // is still going, while the fade met its floor after 8 seconds.
    for (int k = 0; k < 150; ++k)
    {
        b.Frame();
    }
    EXPECT_NEAR(b.Sound(1).GetVolume(), 0.2f, 1e-6f);
}

TEST(CKHkWaterWork, AMoveCommandDuringAMoveRestartsItsLoopOnly)
{
    SBasin b;
    b.Ready();
    b.Send(CKHkWaterWork::c_usMove);
    // Eight frames make one second: volume 0.1 and height 2.
    for (int i = 0; i < 8; ++i)
    {
        b.Frame();
    }
    EXPECT_NEAR(b.Sound(0).GetVolume(), 0.1f, 1e-5f);
    // The top flag is still clear in mid-rise, so the command chooses rising again. The height is
    // kept and only the loop's volume starts over.
    ASSERT_EQ(b.Send(CKHkWaterWork::c_usMove), 0u);
    EXPECT_EQ(b.m_Work.m_uMove, CKHkWaterWork::eRising) << "keeps rising";
    EXPECT_NEAR(b.m_Work.m_fHeight, 2.0f, 1e-4f);
    EXPECT_EQ(b.Sound(0).GetVolume(), 0.0f) << "from silence again";
    EXPECT_EQ(b.Played(), (std::vector<std::string>{"play s0", "play s0"}));
    // The command that puts it at the bottom ends the move and leaves the loop.
    ASSERT_EQ(b.Send(CKHkWaterWork::c_usToBottom), 0u);
    EXPECT_EQ(b.m_Work.m_uMove, CKHkWaterWork::eStill);
    EXPECT_EQ(b.m_Work.m_fHeight, 0.0f);
    // The loop is stopped on arrival, and an instant command does not go through arrival.
    EXPECT_TRUE(b.Sound(0).HasPlayingInstance());
    b.Frame();
    EXPECT_EQ(b.m_Work.m_fHeight, 0.0f) << "still";
}

TEST(CKHkWaterWork, AlphaRuleOnEveryGeometry)
{
    SBasin b;
    // A top alpha of 255 is fully opaque, so the two commands take the plain geometries in and out
    // of the translucent state marked by flag 0x400.
    b.m_D.m_fMaxAlpha = 255.0f;
    b.m_D.m_fMinAlpha = 100.0f;
    b.Ready();
    struct SCase
    {
        unsigned short m_usCommand;
        uint8_t m_u8Plain;
        bool m_bPlainTranslucent;
    };
    // The top comes twice so that the last round proves the translucent flag is cleared again
    // after the bottom has set it.
    for (SCase const& c : {SCase{CKHkWaterWork::c_usToTop, 255, false}, SCase{CKHkWaterWork::c_usToBottom, 100, true},
                           SCase{CKHkWaterWork::c_usToTop, 255, false}})
    {
        b.Send(c.m_usCommand);
        // Geometries 0 and 2 are the plain ones, one on each node.
        for (int g : {0, 2})
        {
            EXPECT_EQ(b.m_aGeometries[g].m_Color.alpha, c.m_u8Plain) << g;
            EXPECT_EQ((b.m_aGeometries[g].m_ui32RenderingFlags & 0x400) != 0, c.m_bPlainTranslucent) << g;
        }
        EXPECT_EQ(b.m_aGeometries[1].m_Color.alpha, 255) << "the pre-blended geometry keeps 255";
        EXPECT_EQ(b.m_aGeometries[1].m_ui32RenderingFlags & 0x400, 0u);
    }
    // Blend kinds outside 1 to 6 take the alpha like any other.
    for (uint32_t u32Kind : {0u, 7u})
    {
        // 0 and 7 lie just outside the range on either side.
        b.m_PreBlended.m_ui32Flags = u32Kind << CMaterial::eFlagFxShift;
        b.Send(CKHkWaterWork::c_usToBottom);
        EXPECT_EQ(b.m_aGeometries[1].m_Color.alpha, 100) << u32Kind;
        EXPECT_NE(b.m_aGeometries[1].m_ui32RenderingFlags & 0x400, 0u) << u32Kind;
        // Back to 255 between the kinds, so the next round's checks cannot pass on values left by
        // the one before.
        b.Send(CKHkWaterWork::c_usToTop);
    }
}

TEST(CKHkWaterWork, AlphaByteIsTheTruncatedLowByte)
{
    struct SCase
    {
        float m_f;
        uint8_t m_u8;
    };
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // 300 is 256 + 44, so its low byte is 44. -1 has all bits set and gives 255, while -0.5
    // truncates toward zero and gives 0. NaN and 1e30 fit no 32-bit integer and give 0.
    for (SCase const& c : {SCase{150.9f, 150}, SCase{255.0f, 255}, SCase{300.0f, 44}, SCase{-1.0f, 255},
                           SCase{-0.5f, 0}, SCase{fNaN, 0}, SCase{1e30f, 0}})
    {
        EXPECT_EQ(CKHkWaterWork::AlphaByte(c.m_f), c.m_u8) << c.m_f;
    }
}

TEST(CKHkWaterWork, InitialLevelFromTheGameState)
{
    SBasin b;
    // Ready is not used here, because the game state has to come between the default state and the
    // start.
    ASSERT_EQ(b.Load(), 1);
    b.m_Work.SetDefaultState(false);
    // Kind 2 is refused although its value 1 would mean the top for kind 1.
    SApplyGameState other{2, 1};
    EXPECT_EQ(b.m_Work.SetGameState(&other), 0);
    SApplyGameState top{CKHkWaterWork::c_u32GameStateLevel, 1};
    EXPECT_EQ(b.m_Work.SetGameState(&top), 1);
    b.m_Work.Start();
    b.m_Work.SectorLoaded(0);
    EXPECT_TRUE(b.AtMax()) << "before any message";
    EXPECT_EQ(b.m_Work.m_fHeight, 10.0f);
    EXPECT_EQ(b.WaterLine(), 10.0f);
    EXPECT_EQ(b.m_aGeometries[0].m_Color.alpha, 250);
    // A later sector load keeps the current level.
    b.Send(CKHkWaterWork::c_usMove);
    // One frame of the fall from the top: 10 - 0.25 = 9.75.
    b.Frame();
    b.m_Work.SectorUnload(0);
    // The initial level was already applied once, so this load draws the current height and the
    // fall stays under way.
    b.m_Work.SectorLoaded(0);
    EXPECT_EQ(b.m_Work.m_fHeight, 9.75f);
    EXPECT_EQ(b.m_Work.m_uMove, CKHkWaterWork::eFalling);
    // A restart while valid puts the initial level back and ends the move.
    b.m_Work.Restart();
    EXPECT_EQ(b.m_Work.m_fHeight, 10.0f);
    EXPECT_EQ(b.m_Work.m_uMove, CKHkWaterWork::eStill);
    // After a stop the next valid sector applies it again; value 0 is the bottom.
    SApplyGameState bottom{CKHkWaterWork::c_u32GameStateLevel, 0};
    // This only records the new level; the height changes after Stop, when the sector becomes
    // valid again.
    b.m_Work.SetGameState(&bottom);
    b.m_Work.SectorUnload(0);
    b.m_Work.Stop();
    b.m_Work.SectorLoaded(0);
    EXPECT_FALSE(b.AtMax());
    EXPECT_EQ(b.m_Work.m_fHeight, 0.0f);
    // A restart while the sector is not loaded touches nothing.
    b.m_Work.ModuleInit_StateHeightMaximale();
    b.m_Work.SectorUnload(0);
    // The recorded level is now the bottom, so a restart that took effect would give height 0;
    // staying at 10 proves it was skipped.
    b.m_Work.Restart();
    EXPECT_EQ(b.m_Work.m_fHeight, 10.0f);
}

TEST(CKHkWaterWork, DeactivatedItIgnoresItsCommands)
{
    SBasin b;
    b.Ready();
    uint8_t u8Off = 0;
    ASSERT_EQ(b.m_Work.MessageProc(IKHkMeca::c_usActivation, &u8Off), 0u);
    // Each command gets the base's answer of 1 instead of 0, and the checks after the loop show
    // that no move, level or sound came of it.
    for (unsigned short usId : {CKHkWaterWork::c_usMove, CKHkWaterWork::c_usToTop, CKHkWaterWork::c_usToBottom})
    {
        EXPECT_EQ(b.Send(usId), 1u) << usId;
    }
    EXPECT_EQ(b.m_Work.m_uMove, CKHkWaterWork::eStill);
    EXPECT_FALSE(b.AtMax());
    EXPECT_TRUE(b.Played().empty());
    EXPECT_EQ(b.Send(0x999), 1u);
    uint8_t u8On = 1;
    ASSERT_EQ(b.m_Work.MessageProc(IKHkMeca::c_usActivation, &u8On), 0u);
    EXPECT_EQ(b.Send(0x999), 1u) << "an id it does not know";
    EXPECT_EQ(b.Send(CKHkWaterWork::c_usToTop), 0u);
    EXPECT_TRUE(b.AtMax());
    // Moving, it goes on whatever the activation.
    b.Send(CKHkWaterWork::c_usMove);
    // Activation is asked when a command arrives, not in Update, so the fall that has begun still
    // takes its step from 10 to 9.75.
    b.m_Work.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    b.Frame();
    EXPECT_EQ(b.m_Work.m_fHeight, 9.75f);
}

TEST(CKHkWaterWork, EqualHeightsKeepTheTopAlphaWhileMoving)
{
    SBasin b;
    b.m_D.m_fMaxHeight = 3.0f;
    b.m_D.m_fMinHeight = 3.0f;
    b.Ready();
    // 1 / (3 - 3) is infinite, and Start puts 0 in its place.
    EXPECT_EQ(b.m_Work.m_fInvHeightRange, 0.0f);
    b.Send(CKHkWaterWork::c_usMove);
    // The step passes the top at once and the height goes back to 3. The alpha is then 250 - 0 * 0
    // * 200 = 250, where an infinite inverse would have made 0 * infinity, a NaN.
    b.Frame();
    EXPECT_TRUE(b.AtMax()) << "arrived at once";
    EXPECT_EQ(b.m_Work.m_fAlpha, 250.0f) << "not a NaN";
    EXPECT_EQ(b.m_aGeometries[0].m_Color.alpha, 250);
    // A negative range keeps the formula: the alpha runs the other way.
    SBasin n;
    n.m_D.m_fMaxHeight = 0.0f;
    n.m_D.m_fMinHeight = 10.0f;
    n.Ready();
    // 1 / (0 - 10) is -0.1, a finite number, so Start keeps it.
    EXPECT_NEAR(n.m_Work.m_fInvHeightRange, -0.1f, 1e-7f);
}

TEST(CKHkWaterWork, RecordAndItsFailures)
{
    SBasin b;
    ASSERT_EQ(b.Load(), 1);
    EXPECT_EQ(b.m_Work.m_uGroundCount, 2);
    EXPECT_EQ(b.m_Work.m_uNodeCount, 2);
    EXPECT_EQ(b.m_Work.m_apWaterNodes[1], &b.m_aNodes[1]);
    EXPECT_EQ(b.m_Work.m_apWaterGrounds[1], &b.m_Wall);
    EXPECT_EQ(b.m_Work.m_vSoundPos, CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(b.m_Work.m_fMaxAlpha, 250.0f);
    EXPECT_EQ(b.m_Work.m_fMinAlpha, 50.0f);
    EXPECT_EQ(b.m_Work.m_fWaterSpeed, 2.0f);
    EXPECT_EQ(b.m_Work.m_fMaxHeight, 10.0f);
    EXPECT_EQ(b.m_Work.m_fMinHeight, 0.0f);
    EXPECT_EQ(b.m_Work.m_pWaterSounds, &b.m_Sounds.m_Sounds);
    EXPECT_EQ(b.m_Work.m_apWaterGrounds[0], &b.m_Water);
    EXPECT_EQ(b.m_Work.m_apWaterNodes[0], &b.m_aNodes[0]);
    // Every cut of the record fails and keeps nothing.
    CKTestMemFile out;
    kwaterwork::WriteWaterWork(&out, b.m_D);
    // Runs over each length short of the whole record, from an empty file up to one byte missing,
    // with a new work for each so that nothing carries over.
    for (size_t u = 0; u < out.m_Bytes.size(); ++u)
    {
        CKHkWaterWork work;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + std::ptrdiff_t(u)));
        EXPECT_EQ(work.Load(&in, eSerializationLevel), 0) << u;
        EXPECT_EQ(work.m_apWaterGrounds, nullptr) << u;
        EXPECT_EQ(work.m_apWaterNodes, nullptr) << u;
        work.Destroy();
    }
    // A node that is no node, and counts beyond the bytes left.
    struct SCase
    {
        char const* m_szName;
        std::function<void(SWaterWorkData&)> m_Change;
    };
    // The two kind cases put a wrong object in a slot of the other list. The two count cases
    // announce 255 references with far fewer written. The rest give each of the five floats in
    // turn a value that is not finite.
    std::vector<SCase> const cases = {
        {"a ground for a node", [&](SWaterWorkData& d) { d.m_Nodes[0] = &b.m_Water; }},
        {"a node for a ground", [&](SWaterWorkData& d) { d.m_Grounds[0] = &b.m_aNodes[0]; }},
        {"255 grounds", [](SWaterWorkData& d) { d.m_iGroundCount = 255; }},
        {"255 nodes", [](SWaterWorkData& d) { d.m_iNodeCount = 255; }},
        // A NaN speed never arrives: the water moved for good, its surface at NaN.
        {"speed NaN", [](SWaterWorkData& d) { d.m_fSpeed = std::numeric_limits<float>::quiet_NaN(); }},
        {"top infinite", [](SWaterWorkData& d) { d.m_fMaxHeight = std::numeric_limits<float>::infinity(); }},
        {"bottom NaN", [](SWaterWorkData& d) { d.m_fMinHeight = std::numeric_limits<float>::quiet_NaN(); }},
        {"top alpha NaN", [](SWaterWorkData& d) { d.m_fMaxAlpha = std::numeric_limits<float>::quiet_NaN(); }},
        {"bottom alpha infinite", [](SWaterWorkData& d) { d.m_fMinAlpha = -std::numeric_limits<float>::infinity(); }},
    };
    for (SCase const& c : cases)
    {
        // Every case changes its own copy, so each record differs from the good one in a single
        // respect.
        SWaterWorkData d = b.m_D;
        c.m_Change(d);
        CKTestMemFile bad;
        kwaterwork::WriteWaterWork(&bad, d);
        CKTestMemFile in(bad.m_Bytes);
        CKHkWaterWork work;
        EXPECT_EQ(work.Load(&in, eSerializationLevel), 0) << c.m_szName;
        EXPECT_EQ(work.m_apWaterNodes, nullptr) << c.m_szName;
        work.Destroy();
    }
    // None of either: nothing to draw.
    b.m_D.m_Grounds.clear();
    b.m_D.m_Nodes.clear();
    // This loads over a work that is already loaded: the earlier arrays are freed, and zero counts
    // leave null in their place.
    b.Ready();
    EXPECT_EQ(b.m_Work.m_apWaterNodes, nullptr);
    // The command still answers 0; with both counts at 0 the drawing loops do nothing.
    EXPECT_EQ(b.Send(CKHkWaterWork::c_usToTop), 0u);
    // Other types read the hook's record alone; saving writes the base's only.
    CKTestMemFile game;
    // The record holds the hook's basics and nothing more, so the load would fail if the work went
    // on to read fields of its own.
    kmeca::WriteHookBasics(&game, nullptr, 0x8);
    CKTestMemFile gameIn(game.m_Bytes);
    EXPECT_EQ(b.m_Work.Load(&gameIn, eSerializationGame), 1);
    EXPECT_EQ(b.m_Work.m_fMaxAlpha, 250.0f) << "untouched";
    CKTestMemFile saved;
    EXPECT_EQ(b.m_Work.Save(&saved, eSerializationLevel), 1);
    CKTestMemFile hook;
    kmeca::CTestMeca probe;
    // The probe takes over the work's flags, so a difference in the bytes would have to come from
    // something the work itself had written.
    probe.m_u32Flags = b.m_Work.m_u32Flags;
    probe.Save(&hook, eSerializationLevel);
    EXPECT_EQ(saved.m_Bytes, hook.m_Bytes);
}
}  // namespace

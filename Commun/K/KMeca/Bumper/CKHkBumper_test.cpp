// The bumper: its component's curves and record, its messages and game
// state, and a throw played frame by frame against test heroes and a
// recording outlet.
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Bumper/KTestBumper.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"

namespace
{
using kmeca::CRecordingOutlet;
using kmeca::PutValue;
using kmeca::SKeys;
using kmeca::WriteBumperCpnt;

// Inflate 0 -> 1.2 over 2 s, deflate 1 -> 0.3, impact and ejection dipping to 0.5 at 1 s.
std::vector<SKeys> const& Curves()
{
    // The outer order is ECurve's: inflate, deflate, impact, eject; each pair is a time, then a
    // scale. The inflate curve peaks at 1.2 after 1 s and settles at 1.0 after 2 s, so its peak
    // and its end can be told apart.
    static std::vector<SKeys> const s_Curves = {
        {{0.0f, 0.0f}, {1.0f, 1.2f}, {2.0f, 1.0f}},
        {{0.0f, 1.0f}, {2.0f, 0.3f}},
        {{0.0f, 1.0f}, {1.0f, 0.5f}, {2.0f, 1.0f}},
        {{0.0f, 1.0f}, {1.0f, 0.5f}, {2.0f, 1.0f}},
    };
    return s_Curves;
}


// A bumper serving Grummet (1) over a straight path of 10 along x.
struct SBumperRig
{
    // The component gets its curves through a real Load, since it owns and frees them. Everything
    // Start needs is wired before it is called, and the rig is left deflated, so a test that wants
    // the membrane up inflates it itself.
    SBumperRig()
    {
        CKTestMemFile file;
        EXPECT_TRUE(WriteBumperCpnt(&file, eSerializationLevel, Curves()));
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(m_Cpnt.Load(&in, eSerializationLevel), 1);
        // Set after Load, because the record fills this field too.
        m_Cpnt.m_uiHeroIndex = 1;
        m_aHeroes[1].m_u8HeroIndex = 1;
        for (khero::CTestHero& hero : m_aHeroes)
        {
            hero.m_bLog = false;
            m_Outlet.m_Heroes.push_back(&hero);
        }
        m_Outlet.m_pPlayer = &m_aHeroes[1];
        // Pairs the trigger's address with a name, which the tests then count in the outlet's log.
        m_Outlet.m_Triggers = {{&m_Bumper.m_oLandTrigger, "land trigger"}};
        EXPECT_TRUE(kmeca::LoadTestLine(m_Line, {CVector3(0, 0, 0), CVector3(10, 0, 0)}));
        m_Path.m_pPath = &m_Line;
        CKHkBumper& b = m_Bumper;
        b.m_pOutlet = &m_Outlet;
        b.m_pBumperCpnt = &m_Cpnt;
        b.m_pPath = &m_Path;
        b.m_pBodyVolume = &m_Body;
        b.m_pJumpVolume = &m_Jump;
        b.m_fBodyRadius = 1.25f;
        b.m_fMaxSpeed = 5.0f;
        b.m_fMinSpeed = 1.0f;
        b.m_fAcceleration = 1.0f;
        b.m_fDeceleration = 1.0f;
        // Start comes after the component and the path are set: it works out the steer factor from
        // the path's length and the component's factor, so a test that changes either has to call
        // it again or set the result by hand.
        b.Start();
        b.ModuleInit_StateDegonfle();
    }
    void Frames(int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            m_Bumper.Update(&m_Clock);
        }
    }
    // Rounds rather than truncates: a quotient such as 0.1 / 0.01 may fall just under 10 in
    // floating point and would lose a frame.
    void Seconds(float a_fSeconds) { Frames(int(std::lround(a_fSeconds / m_fDt))); }
    // A result of 0 means the message was handled, even when the bumper's state leaves nothing to
    // do; 1 means it was not.
    void Send(unsigned short a_us) { EXPECT_EQ(m_Bumper.MessageProc(a_us, nullptr), 0u); }
    // The served hero lands in a jump and grants control.
    void LandAndGrant()
    {
        // The flag is what makes the contact count as a landing in a jump; a hero touching the
        // volume without it is ignored.
        m_aHeroes[1].m_u32DynamicFlags |= IKHkHero::eDynInAir;
        m_Outlet.m_Palette = {{&m_aHeroes[1], &m_Jump, CVector3(0, 1, 0)}};
        // One frame is enough for the bumper to see the contact and offer control. The palette is
        // then emptied so that later frames do not see a second landing, and the hero's answer is
        // sent by hand.
        Frames(1);
        m_Outlet.m_Palette.clear();
        ASSERT_EQ(m_Bumper.MessageProc(CKHkBumper::c_usTakeControl, &m_aHeroes[1]), 0u);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    kgl::CGraphicWorld m_World;
    // Must stay above m_Clock: members are initialised in the order of their declaration, and the
    // clock is built from this value.
    float m_fDt = 1.0f / 100.0f;
    kgl::CTestAnimClock m_Clock{m_fDt};
    CKBumperCpnt m_Cpnt;
    khero::CTestHero m_aHeroes[2];
    CKBoundingSphere m_Body;
    CKBoundingSphere m_Jump;
    CKLine m_Line;
    CKFlaggedPath m_Path;
    CRecordingOutlet m_Outlet;  // every volume's contacts are its palette list
    // Declared last so that it is destroyed first, while the component, volumes, path and outlet
    // it points to still exist.
    CKHkBumper m_Bumper;
};
}  // namespace

TEST(CKHkBumperTest, RegistrationRowsAndTheBaseOnlySave)
{
    CKTestWorld w;
    // The expected idents agree with class id times 64 plus type: 258 * 64 + 2 = 16514 and 59 * 64
    // + 6 = 3782.
    for (auto const& [uType, uId, uIdent] : {std::tuple{2u, 258u, 16514u}, std::tuple{6u, 59u, 3782u}})
    {
        EXPECT_EQ(KMakeIdent(uType, uId), uIdent);
        IKBaseClass* pCreated = InternKCreateClassTI(uType, uId);
        ASSERT_NE(pCreated, nullptr) << uIdent;
        EXPECT_TRUE(pCreated->IsKindOfClass(uIdent));
        // These are the idents of the two base classes, reached because each IsKindOfClass falls
        // back on its base's.
        EXPECT_TRUE(pCreated->IsKindOfClass(uType == 2 ? 3458u : 2566u));
        KDeleteClass(pCreated);
    }
    CKHkBumper bumper;
    CKTestMemFile out;
    // The bumper declares no Save of its own, so the inherited one runs: it succeeds and writes no
    // bytes.
    EXPECT_EQ(bumper.Save(&out, eSerializationLevel), 1);
    EXPECT_TRUE(out.m_Bytes.empty());
}

TEST(CKHkBumperTest, CurveCountsAreCheckedAndALaterRecordKeepsTheCurves)
{
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Count;
        int m_iResult;
    };
    // Counts of 0 and 1 load, although such a curve has no line to follow and reads as -1. A count
    // of 40 would need 320 bytes of keys, while these records hold at most 11 keys, 88 bytes, and
    // a few values.
    for (SCase const& c : {SCase{"none", 0, 1}, SCase{"one", 1, 1}, SCase{"all", 0xFFFFFFFF, 0},
                           SCase{"beyond the bytes", 40, 0}})
    {
        for (size_t uCurve = 0; uCurve < 4; ++uCurve)
        {
            std::vector<SKeys> curves = Curves();
            std::vector<uint32_t> counts(4);
            for (size_t u = 0; u < 4; ++u)
            {
                counts[u] = uint32_t(curves[u].size());
            }
            counts[uCurve] = c.m_u32Count;
            // At most two keys are written whatever the count claims. For 0 and 1 the count and
            // the keys agree; for the two large counts the record is short of keys, which is what
            // Load has to notice.
            curves[uCurve].resize(std::min<uint32_t>(c.m_u32Count, 2), {0.0f, 1.0f});
            CKTestMemFile file;
            ASSERT_TRUE(WriteBumperCpnt(&file, eSerializationLevel, curves, counts));
            CKBumperCpnt cpnt;
            CKTestMemFile in(file.m_Bytes);
            EXPECT_EQ(cpnt.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat << " " << uCurve;
            if (c.m_iResult == 1)
            {
                EXPECT_EQ(cpnt.m_au32CurveCounts[uCurve], c.m_u32Count) << c.m_szWhat;
                // The steer speed comes after all the curves, so its right value shows that Load
                // consumed exactly the keys announced.
                EXPECT_EQ(cpnt.m_fSteerSpeed, 4.0f) << c.m_szWhat;
            }
        }
    }
    // A game record repeats the counts without keys: the level's curves stay.
    CKBumperCpnt cpnt;
    CKTestMemFile level;
    ASSERT_TRUE(WriteBumperCpnt(&level, eSerializationLevel, Curves()));
    CKTestMemFile in(level.m_Bytes);
    ASSERT_EQ(cpnt.Load(&in, eSerializationLevel), 1);
    CKTestMemFile game;
    // These counts differ from the loaded 3, 2, 3, 3 on purpose. They are read and dropped, so
    // even 0xFFFFFFFF does not make this load fail.
    ASSERT_TRUE(WriteBumperCpnt(&game, eSerializationGame, Curves(), {7, 0, 0xFFFFFFFF, 1}));
    CKTestMemFile gameIn(game.m_Bytes);
    EXPECT_EQ(cpnt.Load(&gameIn, eSerializationGame), 1);
    // Reaching the end shows that the values after the four counts were read as well.
    EXPECT_EQ(gameIn.m_uPosition, game.m_Bytes.size());
    EXPECT_EQ(cpnt.m_au32CurveCounts[0], 3u);
    // Halfway between the keys (0, 0) and (1, 1.2), so the level's keys are still in place along
    // with their count.
    EXPECT_EQ(cpnt.GetScaleValue(0, 0.5f), 0.6f);
    // Every cut of the level record fails.
    for (size_t uCut = 0; uCut < level.m_Bytes.size(); ++uCut)
    {
        // A new component for each length from 0 to one byte short of the whole. A cut can fall
        // after some curves were allocated, and the destructor then has to free a partly loaded
        // component.
        CKBumperCpnt cut;
        CKTestMemFile part(std::vector<unsigned char>(level.m_Bytes.begin(), level.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(cut.Load(&part, eSerializationLevel), 0) << uCut;
    }
}

TEST(CKHkBumperTest, ScaleValuesBetweenAtAndOutsideTheKeys)
{
    SBumperRig rig;
    struct SCase
    {
        uint8_t m_u8Curve;
        float m_fTime;
        float m_fValue;
    };
    // Inflate at 1.5 s lies midway from 1.2 to 1.0, hence 1.1; deflate at 1 s is midway from 1 to
    // 0.3, hence 0.65. Curve 4 equals eCurveCount, one past the last index, and gives -1 instead
    // of reading beyond the array.
    for (SCase const& c : {SCase{0, 0.5f, 0.6f}, SCase{0, 1.5f, 1.1f}, SCase{0, 1.0f, 1.2f}, SCase{0, 0.0f, 0.0f},
                           SCase{0, -1.0f, 0.0f}, SCase{0, 2.0f, 1.0f}, SCase{0, 3.0f, 1.0f}, SCase{1, 1.0f, 0.65f},
                           SCase{2, 1.5f, 0.75f}, SCase{4, 1.0f, -1.0f}})
    {
        EXPECT_FLOAT_EQ(rig.m_Cpnt.GetScaleValue(c.m_u8Curve, c.m_fTime), c.m_fValue)
            << unsigned(c.m_u8Curve) << " " << c.m_fTime;
    }
    // The three keys stay allocated; lowering the count alone is enough for the curve to be
    // treated as having no line.
    rig.m_Cpnt.m_au32CurveCounts[3] = 1;
    EXPECT_EQ(rig.m_Cpnt.GetScaleValue(3, 0.5f), -1.0f);
}

TEST(CKHkBumperTest, InflateAndDeflateFromTheirStatesOnly)
{
    struct SCase
    {
        uint8_t m_u8From;
        unsigned short m_usMessage;
        bool m_bAsked;
        uint8_t m_u8To;
    };
    // Inflating starts from off or while deflating, and changes nothing when already under way or
    // done. Deflating starts from inflating or on, but is refused while m_bAsked is set, since a
    // hero has then been offered the throw.
    std::vector<SCase> const cases = {
        {0, CKHkBumper::c_usInflate, false, 1}, {3, CKHkBumper::c_usInflate, false, 1},
        {1, CKHkBumper::c_usInflate, false, 1}, {2, CKHkBumper::c_usInflate, false, 2},
        {1, CKHkBumper::c_usDeflate, false, 3}, {2, CKHkBumper::c_usDeflate, false, 3},
        {0, CKHkBumper::c_usDeflate, false, 0}, {3, CKHkBumper::c_usDeflate, false, 3},
        {2, CKHkBumper::c_usDeflate, true, 2},  {1, CKHkBumper::c_usDeflate, true, 1},
    };
    for (SCase const& c : cases)
    {
        SBumperRig rig;
        rig.m_Bumper.m_States.Change(&rig.m_Bumper, nullptr, c.m_u8From);
        // Set after the state change, so that nothing done on entering the state can overwrite the
        // values of the case.
        rig.m_Bumper.m_bAsked = c.m_bAsked;
        rig.m_Bumper.m_fStateTime = 0.5f;
        rig.Send(c.m_usMessage);
        EXPECT_EQ(rig.m_Bumper.GetState(), c.m_u8To) << unsigned(c.m_u8From) << " " << c.m_usMessage;
    }
    // Deactivated, nothing but the activation message is handled.
    SBumperRig rig;
    // The activation message takes a pointer to a byte; zero switches the hook off.
    uint8_t u8Off = 0;
    rig.m_Bumper.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    EXPECT_EQ(rig.m_Bumper.MessageProc(CKHkBumper::c_usInflate, nullptr), 1u);
    EXPECT_EQ(rig.m_Bumper.GetState(), CKHkBumper::eOff);
}

TEST(CKHkBumperTest, InflatingFollowsItsCurveForTwoSecondsAndDeflatingEndsSmall)
{
    SBumperRig rig;
    EXPECT_EQ(rig.m_Body.m_fRadius, 0.7f);
    rig.Send(CKHkBumper::c_usInflate);
    EXPECT_EQ(rig.m_Body.m_fRadius, 1.25f);  // up at once, centre at 0.3
    EXPECT_EQ(rig.m_Outlet.Count("sound 2"), 1);
    rig.Seconds(0.5f);
    // The curve climbs 1.2 per second here, 0.012 per frame, so the tolerance of 0.02 allows for
    // one frame of offset.
    EXPECT_NEAR(rig.m_Bumper.m_fMembraneScale, 0.6f, 0.02f);
    // 1.95 s in all, just short of the two seconds; the next 0.1 s crosses the end.
    rig.Seconds(1.45f);
    EXPECT_EQ(rig.m_Bumper.GetState(), CKHkBumper::eGonflage);
    rig.Seconds(0.1f);
    EXPECT_EQ(rig.m_Bumper.GetState(), CKHkBumper::eOn);
    EXPECT_EQ(rig.m_Bumper.m_fMembraneScale, 1.0f);
    EXPECT_TRUE(rig.m_Bumper.ACCES_IsOpen(152));
    rig.Send(CKHkBumper::c_usDeflate);
    // Deflating shrinks the body to 0.5 at once and closes access, without waiting for the
    // membrane to come down.
    EXPECT_EQ(rig.m_Body.m_fRadius, 0.5f);
    EXPECT_FALSE(rig.m_Bumper.ACCES_IsOpen(152));
    rig.Seconds(2.05f);
    EXPECT_EQ(rig.m_Bumper.GetState(), CKHkBumper::eOff);
    // The deflate curve also ends at 0.3, so the scale does not jump when the state goes to off.
    EXPECT_EQ(rig.m_Bumper.m_fMembraneScale, CKHkBumper::c_fDeflatedScale);
    for (float f : rig.m_Outlet.m_Pitches)
    {
        EXPECT_GE(f, 0.5f);
        EXPECT_LE(f, 1.5f);
    }
}

TEST(CKHkBumperTest, OnlyTheServedHeroInAJumpIsThrownAndLandsOnce)
{
    // A fixed seed makes any draw from std::rand the same on every run.
    std::srand(3);
    SBumperRig rig;
    rig.m_Bumper.ModuleInit_StateGonfle();
    rig.Frames(1);
    kmeca::CTestMeca stranger;
    // Something else lands: impact sound and the impact curve again.
    rig.m_Outlet.m_Palette = {{&stranger, &rig.m_Jump, CVector3()}};
    rig.Frames(1);
    EXPECT_EQ(rig.m_Outlet.Count("sound 1"), 1);
    EXPECT_LT(rig.m_Bumper.m_fStateTime, 0.05f);
    // The served hero on it without jumping: ignored.
    rig.m_Outlet.m_Palette = {{&rig.m_aHeroes[1], &rig.m_Jump, CVector3()}};
    rig.Frames(1);
    EXPECT_EQ(rig.m_Outlet.Count("sound 0"), 0);
    EXPECT_EQ(rig.m_Bumper.m_bAsked, 0);
    // In a jump: bounce, vibration, offer; then the hero grants control.
    rig.m_Outlet.m_Palette.clear();
    rig.LandAndGrant();
    EXPECT_EQ(rig.m_Outlet.Count("sound 0"), 1);
    EXPECT_EQ(rig.m_Outlet.Count("vibrate 150 0.3"), 1);
    // 2366 is 0x93E, c_usOffer.
    EXPECT_EQ(rig.m_Outlet.Count("send 1 2366 2"), 1);
    // The offer alone does not set the hero; it is held from the moment it answers with
    // c_usTakeControl.
    EXPECT_EQ(rig.m_Bumper.m_pHero, &rig.m_aHeroes[1]);
    EXPECT_TRUE(rig.m_Outlet.m_bCamera);
    // Deflating is refused once the hero was asked.
    rig.Send(CKHkBumper::c_usDeflate);
    EXPECT_EQ(rig.m_Bumper.GetState(), CKHkBumper::eOn);
    // With no steering the hero follows the path exactly.
    rig.m_Outlet.m_vStick = CVector3(1, 0, 1);
    // 400 frames are 4 s. The bound turns a throw that does not end into a failed check below
    // instead of an endless loop.
    for (int i = 0; i < 400 && rig.m_Bumper.m_pHero; ++i)
    {
        rig.Frames(1);
        EXPECT_EQ(rig.m_Bumper.m_vHeroPos.y, 0.0f);
        EXPECT_EQ(rig.m_Bumper.m_vHeroPos.z, 0.0f);
    }
    EXPECT_EQ(rig.m_Bumper.m_pHero, nullptr);
    // Exactly 10, not a little beyond: the last step is held to the path's end.
    EXPECT_EQ(rig.m_Bumper.m_vHeroPos.x, 10.0f);
    EXPECT_EQ(rig.m_aHeroes[1].ExtGetExternController(), nullptr);
    EXPECT_EQ(rig.m_Outlet.Count("land trigger"), 1);
    // The camera outlives the release of the hero by one frame; the frame after the landing
    // switches it off.
    EXPECT_TRUE(rig.m_Outlet.m_bCamera);
    rig.Frames(1);
    EXPECT_FALSE(rig.m_Outlet.m_bCamera);  // off on the first idle frame
    rig.Frames(5);
    EXPECT_EQ(rig.m_Outlet.Count("land trigger"), 1);
}

TEST(CKHkBumperTest, SteeringLeavesThePathAndAPathOfNoLengthStaysStill)
{
    SBumperRig rig;
    rig.m_Cpnt.m_fSteerFactor = 1.0f;
    // The rig's constructor already ran Start with the component's former factor, so it runs again
    // to take up the new one.
    rig.m_Bumper.Start();
    // Path length 10, times the component's factor 1, times 0.1, gives 1.
    EXPECT_FLOAT_EQ(rig.m_Bumper.m_fSteerFactor, 10.0f * 1.0f * 0.1f);
    rig.m_Bumper.ModuleInit_StateGonfle();
    // The path runs along x, so this stick direction points across it and any z in the hero's
    // position comes from steering.
    rig.m_Outlet.m_vStick = CVector3(0, 0, 1);
    rig.LandAndGrant();
    rig.Seconds(1.0f);
    EXPECT_NE(rig.m_Bumper.m_vHeroPos.z, 0.0f);  // pushed sideways
    EXPECT_TRUE(std::isfinite(rig.m_Bumper.m_vHeroPos.z));

    SBumperRig still;
    still.m_Cpnt.m_fSteerFactor = 1.0f;
    // Both points coincide, so the path has no length and no direction to derive steering from.
    EXPECT_TRUE(kmeca::LoadTestLine(still.m_Line, {CVector3(2, 0, 0), CVector3(2, 0, 0)}));
    // Start would give 0 * 1 * 0.1 = 0 on this path and hide the case, so the factor is forced to
    // keep steering active.
    still.m_Bumper.m_fSteerFactor = 1.0f;  // as if started over a longer path
    still.m_Bumper.ModuleInit_StateGonfle();
    still.m_Outlet.m_vStick = CVector3(1, 0, 1);
    still.LandAndGrant();
    still.Frames(1);
    EXPECT_EQ(still.m_Bumper.m_pHero, nullptr);  // thrown and landed at once
    EXPECT_EQ(still.m_Bumper.m_vHeroPos.x, 2.0f);
    // This also rules out a NaN from dividing by the zero length, since a NaN compares unequal to
    // 0.
    EXPECT_EQ(still.m_Bumper.m_vHeroPos.z, 0.0f);
}

TEST(CKHkBumperTest, TheLeaderIsServedAndTheGameStateSaysInflated)
{
    SBumperRig rig;
    rig.m_Cpnt.m_bUseLeader = 1;
    rig.m_Outlet.m_pPlayer = &rig.m_aHeroes[0];
    // The result is 0 although m_uiHeroIndex is 1: when serving the leader, the player's hero
    // decides and the stored index is not used.
    EXPECT_EQ(rig.m_Cpnt.GetUsedHeroNumber(&rig.m_Outlet), 0u);
    rig.m_Outlet.m_pPlayer = &rig.m_aHeroes[1];
    EXPECT_EQ(rig.m_Cpnt.GetUsedHeroNumber(&rig.m_Outlet), 1u);
    // Another hero than the served one granting control is not taken.
    rig.m_Outlet.m_pPlayer = &rig.m_aHeroes[0];
    // The grant is still reported as handled; the refusal shows only in m_pHero staying null.
    EXPECT_EQ(rig.m_Bumper.MessageProc(CKHkBumper::c_usTakeControl, &rig.m_aHeroes[1]), 0u);
    EXPECT_EQ(rig.m_Bumper.m_pHero, nullptr);
    // No hero is held at this point, so the message to give control back is reported as not
    // handled.
    EXPECT_EQ(rig.m_Bumper.MessageProc(CKHkBumper::c_usGiveControl, &rig.m_aHeroes[1]), 1u);

    struct SCase
    {
        uint32_t m_u32Kind;
        uint32_t m_u32Value;
        int m_iResult;
        uint8_t m_u8Inflated;
    };
    // Value 0 means inflated, and any other value tried, 1 or 7, means not. Kind 2 is refused with
    // 0 and leaves the flag alone, which the marker 5 set before each case reveals.
    for (SCase const& c : {SCase{1, 0, 1, 1}, SCase{1, 1, 1, 0}, SCase{1, 7, 1, 0}, SCase{2, 0, 0, 5}})
    {
        rig.m_Bumper.m_bInflated = 5;
        SApplyGameState state{c.m_u32Kind, c.m_u32Value};
        EXPECT_EQ(rig.m_Bumper.SetGameState(&state), c.m_iResult);
        EXPECT_EQ(rig.m_Bumper.m_bInflated, c.m_u8Inflated);
    }
    rig.m_Bumper.m_bStartsInflated = 1;
    rig.m_Bumper.m_bInitialised = 1;
    rig.m_Bumper.m_bOpen = 1;
    // Takes the inflated flag back from m_bStartsInflated, and clears the initialised and open
    // flags set just above.
    rig.m_Bumper.SetDefaultState(false);
    EXPECT_EQ(rig.m_Bumper.m_bInflated, 1);
    EXPECT_EQ(rig.m_Bumper.m_bInitialised, 0);
    EXPECT_EQ(rig.m_Bumper.m_bOpen, 0);
    SKAccessor const open = KAskAccessor(&rig.m_Bumper, 152);
    ASSERT_TRUE(open.IsValid());
    EXPECT_EQ(open.m_eKind, eValueBool);
}

TEST(CKHkBumperTest, ItsVolumesHangUnderTheSceneRootOnceItsSectorGoes)
{
    SBumperRig rig;
    CSGBranch root;
    CSGBranch node;
    // Only the body starts with a parent; the jump volume has none. Both have to end under the
    // root, and the body has to leave its old parent's child list on the way.
    node.AttachChild(&rig.m_Body);
    rig.m_World.m_World.m_pPages->SetCommunSectorRootNode(&root);
    rig.m_Bumper.SectorNowInvalid();
    EXPECT_EQ(rig.m_Body.m_pParent, &root);
    EXPECT_EQ(rig.m_Jump.m_pParent, &root);
    EXPECT_EQ(node.m_pFirstChild, nullptr);
    // The root is a local declared after the rig, so it is destroyed before it. Detaching the
    // volumes and unregistering the root keeps the rig and its world from pointing at a node that
    // is gone.
    root.DetachChild(&rig.m_Body);
    root.DetachChild(&rig.m_Jump);
    rig.m_World.m_World.m_pPages->SetCommunSectorRootNode(nullptr);
}

// Both level records written by hand, a value of its own in every field:
// two fields read in each other's place fail here.
TEST(CKHkBumperTest, EveryFieldOfBothRecordsLandsInItsOwnPlace)
{
    kgl::CGraphicWorld w;
    CParticlesNodeFx fx;
    CKSoundDictionaryID sounds;
    CKTestMemFile cpntFile;
    bool bOk = KWriteReference(&cpntFile, &fx) && KWriteReference(&cpntFile, &sounds);
    for (uint32_t u = 0; u < 4; ++u)
    {
        // Curve u: u + 2 keys, the value of key j being 10 u + j.
        bOk = bOk && PutValue(&cpntFile, u + 2);
        // The curves get 2, 3, 4 and 5 keys, and key 3 of curve 2 holds 23, so a swapped curve or
        // a shifted key shows up as a wrong number.
        for (uint32_t j = 0; j < u + 2; ++j)
        {
            bOk = bOk && PutValue(&cpntFile, float(j)) && PutValue(&cpntFile, float(10 * u + j));
        }
    }
    // The order is leader flag, hero index, steer factor, steer speed, reserved value; the flag
    // takes one byte, so a wrong width there would shift all that follows.
    bOk = bOk && PutValue(&cpntFile, uint8_t(1)) && PutValue(&cpntFile, uint32_t(2)) && PutValue(&cpntFile, 0.25f) &&
          PutValue(&cpntFile, 3.5f) && PutValue(&cpntFile, 7.75f);
    ASSERT_TRUE(bOk);
    CKBumperCpnt cpnt;
    CKTestMemFile cpntIn(cpntFile.m_Bytes);
    ASSERT_EQ(cpnt.Load(&cpntIn, eSerializationLevel), 1);
    EXPECT_EQ(cpntIn.m_uPosition, cpntFile.m_Bytes.size());
    EXPECT_EQ(cpnt.m_pBounceFx, &fx);
    EXPECT_EQ(cpnt.m_pSounds, &sounds);
    for (uint32_t u = 0; u < 4; ++u)
    {
        ASSERT_EQ(cpnt.m_au32CurveCounts[u], u + 2) << u;
        for (uint32_t j = 0; j < u + 2; ++j)
        {
            EXPECT_EQ(cpnt.m_apCurves[u][j].m_fTime, float(j)) << u;
            EXPECT_EQ(cpnt.m_apCurves[u][j].m_fValue, float(10 * u + j)) << u;
        }
    }
    EXPECT_EQ(cpnt.m_bUseLeader, 1);
    EXPECT_EQ(cpnt.m_uiHeroIndex, 2u);
    EXPECT_EQ(cpnt.m_fSteerFactor, 0.25f);
    EXPECT_EQ(cpnt.m_fSteerSpeed, 3.5f);
    EXPECT_EQ(cpnt.m_fReserved, 7.75f);

    CSGLeaf membrane;
    CKBoundingSphere body, jump;
    CKFlaggedPath path;
    CSGBranch reserved;
    CKCameraSector camera;
    CKTestMemFile file;
    ASSERT_TRUE(kmeca::WriteHookBasics(&file));
    // The sixteen fields follow the hook's basic data in the order Load reads them; the closing
    // zero is for the land trigger. The two reserved integers get different values so that they
    // cannot be swapped unnoticed.
    ASSERT_TRUE(KWriteReference(&file, &membrane) && KWriteReference(&file, &body) && KWriteReference(&file, &jump) &&
                KWriteReference(&file, &path) && KWriteReference(&file, &reserved) && KWriteReference(&file, &cpnt) &&
                PutValue(&file, uint32_t(0x11)) && PutValue(&file, 1.25f) && PutValue(&file, uint32_t(0x22)) &&
                PutValue(&file, uint8_t(1)) && KWriteReference(&file, &camera) && PutValue(&file, 9.0f) &&
                PutValue(&file, 2.0f) && PutValue(&file, 3.0f) && PutValue(&file, 4.0f) && PutValue(&file, uint32_t(0)));
    CKHkBumper bumper;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(bumper.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    // The field holds the base type, so the leaf's address is converted to it before comparing.
    EXPECT_EQ(bumper.m_pMembraneNode, static_cast<CSGMovable*>(&membrane));
    EXPECT_EQ(bumper.m_pBodyVolume, &body);
    EXPECT_EQ(bumper.m_pJumpVolume, &jump);
    EXPECT_EQ(bumper.m_pPath, &path);
    EXPECT_EQ(bumper.m_pReserved, &reserved);
    EXPECT_EQ(bumper.m_pBumperCpnt, &cpnt);
    EXPECT_EQ(bumper.m_uiReserved1, 0x11u);
    EXPECT_EQ(bumper.m_fBodyRadius, 1.25f);
    EXPECT_EQ(bumper.m_uiReserved2, 0x22u);
    EXPECT_EQ(bumper.m_bStartsInflated, 1);
    // Not a field of the record: after a level load the run-time flag follows m_bStartsInflated.
    EXPECT_EQ(bumper.m_bInflated, 1);
    EXPECT_EQ(bumper.m_pCameraSector, &camera);
    EXPECT_EQ(bumper.m_fMaxSpeed, 9.0f);
    EXPECT_EQ(bumper.m_fMinSpeed, 2.0f);
    EXPECT_EQ(bumper.m_fAcceleration, 3.0f);
    EXPECT_EQ(bumper.m_fDeceleration, 4.0f);
}

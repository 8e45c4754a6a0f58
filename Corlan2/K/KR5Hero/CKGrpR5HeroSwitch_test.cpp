// The leader switch and the beacon search of the game's hero group on the
// hero level fixture: three of the game's heroes stand on its flat, the
// switch key is stroked through the virtual sticks, and each frame's leader,
// countdown, cooldown, freeze bits, fury meters, group messages and sounds
// are traced against the reviewed golden file beside this test.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroLevel.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroTuning.h"
#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestFile.h"
#include "cmake/qTestPaths.h"

namespace
{
constexpr int c_iSwitchFrames = 60;
// The stroke word holds one bit per key, so the key's number is turned into a mask.
constexpr unsigned c_uSwitchKey = 1u << IKVirtualSticks::eKeySwitchHero;

// The group with its own messages logged, as it sends them to itself.
class CR5SwitchGroup : public CKGrpR5Hero
{
public:
    // Logs before forwarding, so a message sent while this one is handled appears after it. The
    // payload is printed as a number, which suits messages that carry a hero index in the pointer.
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        char sz[48];
        std::snprintf(sz, sizeof sz, " msg %04X %u", unsigned(a_u16Id), unsigned(reinterpret_cast<uintptr_t>(a_pData)));
        m_sMessages += sz;
        return CKGrpR5Hero::MessageProc(a_u16Id, a_pData);
    }
    std::string m_sMessages;
};

// The base fixture supplies the world, sticks and sounds. This class puts three heroes and a group
// of its own on the same flat, and can drop and rebuild them within one test.
class CKGrpR5HeroSwitchTest : public kherolevel::CHeroLevelFixture
{
public:
    using FEvent = std::function<void(int, CKGrpR5HeroSwitchTest&)>;

    void SetUp() override
    {
        kherolevel::CHeroLevelFixture::SetUp();
        // A failed ASSERT in the base only leaves that function, so it is tested here before
        // heroes are built on a half-made level.
        if (!HasFatalFailure())
        {
            MakeHeroes();
        }
    }
    void TearDown() override
    {
        // The heroes go first, while the level they stand in still exists.
        DropHeroes();
        kherolevel::CHeroLevelFixture::TearDown();
    }
    void MakeHeroes()
    {
        m_aR5 = std::make_unique<CKHkR5Hero[]>(3);
        m_pGroup = std::make_unique<CR5SwitchGroup>();
        // The list holds plain pointers. The heroes themselves stay owned by m_aR5, which
        // therefore has to outlive the group's use of them.
        m_pGroup->m_ppHeros = new IKHkHero*[3]{&m_aR5[0], &m_aR5[1], &m_aR5[2]};
        m_pGroup->m_u8HeroCount = 3;
        m_pGroup->m_pSoundDictionary = &m_SoundDictionary;  // "0" accepted, "1" refused
        // The two delays differ clearly, 0.3 against 0.6, so the countdown column shows which one
        // a stroke picked.
        m_pGroup->m_fSwitchDelay = 0.3f;
        m_pGroup->m_fSwitchDelayFight = 0.6f;
        m_pGroup->m_fSwitchCooldown = 0.5f;
        for (uint8_t i = 0; i < 3; ++i)
        {
            CKHkR5Hero& hero = m_aR5[i];
            // The index must match the place in the list, because the group finds the partner and
            // the outgoing leader by this number.
            hero.m_u8HeroIndex = i;
            hero.m_pHeroGroup = m_pGroup.get();
            kr5hero::SetR5GroundTuning(hero);
            // A fight keeps a hero in fight mode for 2 s.
            hero.m_Record.t.fTrackerFightMemory = 2.0f;
            // Only heroes 0 and 1 may lead. Scenarios that need nobody to take over clear this on
            // hero 1, which leaves hero 0 without a successor.
            hero.m_Abilities.m_u8CanBecomeLeader = i < 2 ? 1 : 0;
            hero.m_InitialState = {m_aHeroes[i].m_vPosition, CVector3(0.0f, 0.0f, 1.0f), 0, 0};
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            hero.m_PFCharacter.m_u32Word |= 1u << 3;
            hero.m_PathFindingCpnt.m_BaseCharacter.m_u32Word |= 1u << 3;
            // Where the fixture's own heroes stand, on its flat.
            khero::CHeroGroundWorld::Place(hero, m_aHeroes[i].m_vPosition, CVector3(0.0f, 0.0f, 1.0f));
            hero.m_PFPoint = m_aHeroes[i].m_PFPoint;
            hero.m_PathFindingCpnt.ResetCurrentPosition(hero.m_vPosition);
        }
        // Without ground HeroAllowsSwitch refuses, and the scenarios would turn into refusals for
        // the wrong reason.
        ASSERT_NE(m_aR5[0].ExtGetGround(), nullptr) << "the fixture's flat";
        m_pGroup->FirstTimeInitializeDatas();
        m_pGroup->Restart();
        // Set after the restart, and with a different value in each field, so a hand-over shows up
        // as 2 and 3 moving from the first hero's columns to the second's.
        m_aR5[0].ui8FuryLevel = 2;
        m_aR5[0].ui8FuryHits = 3;
        m_aR5[0].fFuryTime = 1.25f;
        m_aR5[0].fLeaderFightTime = -10.0f;  // a fight long over: no fight mode
    }
    void DropHeroes()
    {
        // The test makes a second call harmless, as does the first call after a set-up that never
        // built the group.
        if (m_pGroup)
        {
            for (int i = 0; i < 3; ++i)
            {
                // The links to the group and the ground contact are cut before the group is
                // destroyed, so no hero keeps a pointer to something gone.
                m_aR5[i].m_pHeroGroup = nullptr;
                m_aR5[i].m_GroundContact = CGroundContactDatasInOut();
            }
            m_pGroup->Destroy();
        }
        // The group is released before the heroes its list points to.
        m_pGroup.reset();
        m_aR5.reset();
    }

    float Now() const { return m_W.m_Time.m_afTotals[IKTime::eGame]; }

    // Prints bits 4 and 11 of the dynamic flags, then bits 11 and 12 of the control flags. Dynamic
    // flags of 0x810 with control flags of 0x1000 give "1101", and "0000" means that none of the
    // four is set.
    static std::string Bits(IKHkHero const& a_Hero)
    {
        char sz[8];
        std::snprintf(sz, sizeof sz, "%d%d%d%d", (a_Hero.m_u32DynamicFlags >> 4) & 1, (a_Hero.m_u32DynamicFlags >> 11) & 1,
                      (a_Hero.m_u32ControlFlags >> 11) & 1, (a_Hero.m_u32ControlFlags >> 12) & 1);
        return sz;
    }

    // 60 frames: strokes of the switch key on a_Presses, a_Event before each
    // frame's group update. One row a frame.
    std::string Run(std::vector<int> const& a_Presses, FEvent const& a_Event)
    {
        std::string sTrace;
        for (int i = 0; i < c_iSwitchFrames; ++i)
        {
            // The clock moves before the event runs, so an event that stores Now() stores the time
            // the group sees in this same frame.
            m_W.m_Time.m_afDeltas[IKTime::eGame] = kherolevel::c_fLevelDt;
            m_W.m_Time.m_afTotals[IKTime::eGame] += kherolevel::c_fLevelDt;
            bool bPress = false;
            for (int iPress : a_Presses)
            {
                bPress |= iPress == i;
            }
            // Rewritten every frame, so a stroke lasts exactly one frame.
            m_Sticks.m_u32Stroke = bPress ? c_uSwitchKey : 0u;
            if (a_Event)
            {
                a_Event(i, *this);
            }
            // Each sound of the last frame has ended: every stroke may sound.
            for (CKSound& rSound : m_aSounds)
            {
                m_Host.Finish(rSound);
                rSound.Stop();
            }
            // Cleared after the sounds were stopped, so stopping them leaves nothing in this
            // frame's row.
            m_Host.m_Log.clear();
            // This comes after the event, so a message the scenario sends itself does not appear
            // in the trace, while those sent during the updates below do.
            m_pGroup->m_sMessages.clear();
            // The life service's order: the group, then its heroes, each
            // through its own frame.
            m_pGroup->Update(&m_W.m_Time);
            for (int h = 0; h < 3; ++h)
            {
                m_aR5[h].Update(&m_W.m_Time);
            }
            // Read after the group and the heroes have updated, so a switch shows its new leader
            // in the row of the frame it happened in. A missing list or leader prints as -1.
            IKHkHero const* pLeader = m_pGroup->ExtGetLeadersList() ? m_pGroup->ExtGetLeadersList()[0] : nullptr;
            // Each hero's IA state (its own frame picks leader or tracker)
            // and Corlan's height, in the air or not.
            char sz[240];
            // The fury columns are level, hits, fury time and leader fight time, first for hero 0
            // and then for hero 1.
            std::snprintf(sz, sizeof sz,
                          "%2d %s L%d cd %.3f cool %.3f c %s g %s fury %d/%d/%.2f/%.2f %d/%d/%.2f/%.2f ia %d%d%d y %.3f%s", i,
                          bPress ? "key" : "   ", pLeader ? int(pLeader->m_u8HeroIndex) : -1,
                          double(m_pGroup->GetSwitchCountdown()), double(m_pGroup->GetSwitchCooldownLeft()),
                          Bits(m_aR5[0]).c_str(), Bits(m_aR5[1]).c_str(), m_aR5[0].ui8FuryLevel, m_aR5[0].ui8FuryHits,
                          double(m_aR5[0].fFuryTime), double(m_aR5[0].fLeaderFightTime), m_aR5[1].ui8FuryLevel,
                          m_aR5[1].ui8FuryHits, double(m_aR5[1].fFuryTime), double(m_aR5[1].fLeaderFightTime),
                          int(m_aR5[0].m_IAEngine.GetCurrent()), int(m_aR5[1].m_IAEngine.GetCurrent()),
                          int(m_aR5[2].m_IAEngine.GetCurrent()), double(m_aR5[0].m_vPosition.y),
                          (m_aR5[0].m_u32DynamicFlags & IKHkHero::eDynInAir) ? " air" : "");
            sTrace += sz;
            sTrace += m_pGroup->m_sMessages;
            for (std::string const& s : m_Host.Only("play "))
            {
                // Drops the five characters of "play " and keeps the rest of the log entry.
                sTrace += " sound " + s.substr(5);
            }
            sTrace += '\n';
        }
        return sTrace;
    }

    // Declared before the group, so that by C++ member order the group would also be destroyed
    // first if TearDown had not released both.
    std::unique_ptr<CKHkR5Hero[]> m_aR5;
    std::unique_ptr<CR5SwitchGroup> m_pGroup;
};

// Holding an enemy is the catch state's fight action, which that state keeps
// while it runs: until then each hero's own frame puts it back to none, so
// the scenario holds it before every group frame while a_bHeld.
void HoldEnemy(CKHkR5Hero& a_rHero, bool a_bHeld)
{
    if (a_bHeld)
    {
        // The same value as c_u8HoldingEnemy in the group's code, which cannot be reached from
        // here because it is local to that file.
        a_rHero.SetFightAction(6);
    }
}

// The ground's type flag that forbids the switch (the flat every hero stands on).
void SetSwitchForbidden(CGround* a_pGround, bool a_bForbidden)
{
    constexpr uint16_t c_u16NoSwitch = 0x80;
    if (a_pGround)
    {
        // Changes the shared ground object and not the hero, so forbidding it under one hero
        // forbids it for everyone on the flat, and it outlasts a rebuild of the heroes.
        a_pGround->m_ui16Flags = a_bForbidden ? a_pGround->m_ui16Flags | c_u16NoSwitch : a_pGround->m_ui16Flags & ~c_u16NoSwitch;
    }
}

// The hero leaves the ground upwards; its own frames bring it down again.
void Jump(CKHkR5Hero& a_rHero)
{
    a_rHero.m_fVerticalSpeed = 6.0f;
    // Added to the flags already set, and done before the group's update, so the group finds the
    // hero marked as airborne in the same frame.
    a_rHero.m_u32DynamicFlags |= IKHkHero::eDynInAir | IKHkHero::eDynJumped;
}
}  // namespace

// Plays the scenarios one after another, each with new heroes, and joins their rows into one text
// that is compared once at the end.
TEST_F(CKGrpR5HeroSwitchTest, ScriptedSwitchesMatchTheReviewedTrace)
{
    using T = CKGrpR5HeroSwitchTest;
    struct SScenario
    {
        char const* m_szName;
        std::vector<int> m_Presses;
        FEvent m_Event;
    };
    // The numbers are the frames with a stroke. The event runs before the group's update, so a
    // change at frame 0 or 1 is in place when the stroke of frame 2 arrives, and one at frame 5
    // comes three frames after it.
    std::vector<SScenario> const scenarios = {
        {"delay, then presses during the delay and the cooldown", {2, 6, 14, 40}, nullptr},
        {"a hero in fight mode: the longer delay", {2}, [](int i, T& t) {
             if (i == 0)
             {
                 // The partner is put in fight mode, not the leader, which shows that any hero of
                 // the group lengthens the delay.
                 t.m_aR5[1].fLeaderFightTime = t.Now();
             }
         }},
        {"airborne leader retried until it lands", {2}, [](int i, T& t) {
             if (i == 1)
             {
                 // One frame before the stroke, so the leader is already off the ground when the
                 // key is read.
                 Jump(t.m_aR5[0]);
             }
         }},
        {"holding an enemy switches at once", {2, 5}, [](int i, T& t) { HoldEnemy(t.m_aR5[0], i < 3); }},
        {"switching disabled cancels and refuses", {2, 10, 30}, [](int i, T& t) {
             if (i == 5)
             {
                 // Payload 1 disables switching and the null at frame 20 allows it again, so the
                 // stroke at frame 10 falls in the disabled stretch and the one at frame 30 after
                 // it.
                 t.m_pGroup->MessageProc(0x0C06, reinterpret_cast<void*>(uintptr_t(1)));
             }
             if (i == 20)
             {
                 t.m_pGroup->MessageProc(0x0C06, nullptr);
             }
         }},
        {"no next leader while holding an enemy", {2}, [](int i, T& t) {
             HoldEnemy(t.m_aR5[0], i < 3);
             if (i == 0)
             {
                 // Set before the stroke, so the immediate switch finds nobody and is refused on
                 // the spot, with no countdown started.
                 t.m_aR5[1].m_Abilities.m_u8CanBecomeLeader = 0;
             }
         }},
        {"no next leader after the delay", {2}, [](int i, T& t) {
             if (i == 5)
             {
                 // Taken away after the stroke was accepted, so the missing successor is noticed
                 // only when the countdown has run out.
                 t.m_aR5[1].m_Abilities.m_u8CanBecomeLeader = 0;
             }
         }},
        {"ground that forbids switching", {2}, [](int i, T& t) {
             if (i == 0)
             {
                 SetSwitchForbidden(t.m_aR5[1].ExtGetGround(), true);
             }
         }},
    };
    std::string sTrace;
    for (SScenario const& s : scenarios)
    {
        SCOPED_TRACE(s.m_szName);
        // SetUp has already made one set of heroes, so even the first scenario drops one. The game
        // clock is not reset here and runs on from scenario to scenario.
        DropHeroes();
        MakeHeroes();
        // An ASSERT inside MakeHeroes only leaves MakeHeroes, so its failure has to be picked up
        // here.
        ASSERT_FALSE(HasFatalFailure());
        sTrace += std::string("# ") + s.m_szName + "\n" + Run(s.m_Presses, s.m_Event);
        // The flag sits on the level's ground, which is not rebuilt between scenarios, so later
        // ones would inherit it.
        SetSwitchForbidden(m_aR5[1].ExtGetGround(), false);
    }
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKGrpR5HeroSwitch_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
}

// The faults the trace would hide in its width: a leader left frozen when
// nobody can take over, and sounds where none belong.
TEST_F(CKGrpR5HeroSwitchTest, NoNextLeaderAfterTheDelayReleasesTheLeaderSilently)
{
    std::string const sTrace = Run({2}, [](int i, CKGrpR5HeroSwitchTest& t) {
        if (i == 5)
        {
            t.m_aR5[1].m_Abilities.m_u8CanBecomeLeader = 0;
        }
    });
    EXPECT_EQ(m_pGroup->ExtGetLeadersList()[0], &m_aR5[0]);
    EXPECT_EQ(Bits(m_aR5[0]), "0000") << "released from the freeze";
    EXPECT_EQ(Bits(m_aR5[1]), "0000");
    // Exactly zero matters, as the group accepts another stroke only then.
    EXPECT_EQ(m_pGroup->GetSwitchCountdown(), 0.0f);
    size_t uSounds = 0;
    // Each sound adds one " sound " to its row, so a refusal on top of the acceptance would raise
    // the count to 2.
    for (size_t u = sTrace.find(" sound "); u != std::string::npos; u = sTrace.find(" sound ", u + 1))
    {
        ++uSounds;
    }
    EXPECT_EQ(uSounds, 1u) << "only the accepted request's sound:\n" << sTrace;
}

namespace
{
// The group's record with the fixture's heroes and a_Beacons, as the content writes it.
std::vector<unsigned char> BeaconGroupFile(std::vector<IKSerializable*> const& a_Heroes,
                                           std::vector<IKSerializable*> const& a_Beacons)
{
    // The parts are written in the order Load reads them, with null references where the test
    // needs no object. A change to the group's loading order has to be repeated here.
    CKTestMemFile file;
    khero::SGroupRecord base;
    base.m_u8Places = 0;
    base.m_Heroes = a_Heroes;
    float const af[4] = {0.6f, 0.3f, 0.5f, 2.0f};
    uint32_t const u32Count = uint32_t(a_Beacons.size());
    // Chained with &&, so the first failed write skips the later ones and the single check at the
    // end reports it.
    bool bOk = khero::WriteGroupBasics(&file, nullptr) && khero::WriteGroupRecord(&file, base, 3) &&
               KWriteReference(&file, nullptr) && KWriteReference(&file, nullptr) && file.Write(af, 16) == 16;
    for (int i = 0; i < 3; ++i)
    {
        bOk = bOk && KWriteReference(&file, nullptr);
    }
    // The count comes before the references. An empty list writes 0 and nothing after it.
    bOk = bOk && file.Write(&u32Count, 4) == 4;
    for (IKSerializable* p : a_Beacons)
    {
        bOk = bOk && KWriteReference(&file, p);
    }
    // EXPECT rather than ASSERT, because a fatal assertion may only be used in a function
    // returning void.
    EXPECT_TRUE(bOk);
    return file.m_Bytes;
}
}  // namespace

// Each case loads a group with a few of the beacons and searches from the same point. The beacon
// that must be rejected is nearer than beacon 1 and listed before it, so a filter that failed
// would change the result.
TEST_F(CKGrpR5HeroSwitchTest, NearestSnibbetBeaconIsActiveSeenFacingFreeAndReachable)
{
    // The camera a little behind the search point, looking along +z with a
    // 60 degree view: cos 60 = 0.5 bounds the beacons seen.
    CKSrvCamera* pCamera = g_pYellowPages->GetServiceCamera();
    ASSERT_NE(pCamera, nullptr);
    pCamera->m_vCurrentPosition = CVector3(-17.0f, 3.0f, -8.0f);
    pCamera->m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);
    pCamera->m_fFinalFieldOfView = 60.0f;
    CVector3 const vSearch(-17.0f, 0.0f, -6.0f);
    // Snibbet stands on the fixture's graph; Grummet beside beacon 4.
    m_aR5[2].m_PFPoint = m_aHeroes[2].m_PFPoint;
    m_aR5[2].m_PFCharacter = m_aHeroes[2].m_PFCharacter;
    // Half a unit from beacon 4, so the squared distance of 0.25 is within the clearance of 1.
    m_aR5[1].m_vPosition = CVector3(-18.5f, 0.0f, -5.5f);
    // From the search point beacon 1 is 4 away and beacon 6 is 9. Seen from the camera, beacon 1
    // lies 6 ahead and 3 below, a cosine of about 0.89 that passes the limit of 0.5, while beacon
    // 2 gives about -0.32 and fails.
    CVector3 const avBeacons[7] = {
        {-17.0f, 0.0f, -5.0f},  // 0 switched off
        {-17.0f, 0.0f, -2.0f},  // 1 seen, facing the camera's way, free, reachable
        {-17.0f, 0.0f, -9.0f},  // 2 behind the camera
        {-16.0f, 0.0f, -4.0f},  // 3 facing the camera
        {-18.0f, 0.0f, -5.5f},  // 4 Grummet stands at it
        {-20.5f, 0.0f, -6.0f},  // 5 off the path-finding graph
        {-17.0f, 0.0f, 3.0f},   // 6 as 1, farther
    };
    CKExtendedMarkerBeacon aBeacons[7];
    for (int i = 0; i < 7; ++i)
    {
        aBeacons[i].m_vPosition = avBeacons[i];
        aBeacons[i].m_u32Switch = i == 0 ? 0u : CKExtendedMarkerBeacon::c_u32On;
    }
    // Half a turn about the vertical reverses the forward axis, so its product with the view
    // direction is -1 and any facing test rejects it.
    aBeacons[3].m_qOrientation.SetRotation(CVector3(0.0f, 1.0f, 0.0f), 180.0f);
    struct SCase
    {
        char const* m_szCase;
        std::vector<int> m_Beacons;
        bool m_bInView;
        float m_fFacing;
        int m_iExpected;  // -1 none
    };
    SCase const aCases[] = {
        {"no beacon", {}, true, 90.0f, -1},
        {"a switched-off beacon is skipped", {0, 1}, false, -1.0f, 1},
        {"behind the camera, seeing asked", {2, 1}, true, -1.0f, 1},
        {"behind the camera, seeing not asked", {2, 1}, false, -1.0f, 2},
        {"facing the camera, facing asked", {3, 1}, true, 90.0f, 1},
        {"facing the camera, facing angle 0 is no test", {3, 1}, true, 0.0f, 3},
        {"facing the camera, no facing angle", {3, 1}, true, -1.0f, 3},
        {"a human hero stands at it", {4, 1}, false, -1.0f, 1},
        {"Snibbet cannot reach it", {5, 1}, false, -1.0f, 1},
        {"Snibbet cannot reach the only one", {5}, false, -1.0f, -1},
        {"the nearest, listed first", {1, 6}, true, 90.0f, 1},
        {"the nearest, listed last", {6, 1}, true, 90.0f, 1},
    };
    std::vector<IKSerializable*> const heroes = {&m_aR5[0], &m_aR5[1], &m_aR5[2]};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        std::vector<IKSerializable*> beacons;
        for (int i : c.m_Beacons)
        {
            beacons.push_back(&aBeacons[i]);
        }
        // A new group for each case, so no beacon is carried over from the one before.
        CKGrpR5Hero group;
        CKTestMemFile file(BeaconGroupFile(heroes, beacons));
        ASSERT_EQ(group.Load(&file, eSerializationLevel), 1);
        // The search gives up at once without hero 2, which would make the cases that expect none
        // pass for the wrong reason.
        ASSERT_EQ(group.ExtGetHero(2), &m_aR5[2]);
        // Starts at a real beacon, so a null afterwards proves that the search cleared it.
        CKExtendedMarkerBeacon* pFound = &aBeacons[0];
        float const fDistance = group.GetNearestSnibbetBeacon(vSearch, pFound, c.m_bInView, c.m_fFacing);
        if (c.m_iExpected < 0)
        {
            EXPECT_EQ(pFound, nullptr);
            EXPECT_EQ(fDistance, 1.0e5f);
        }
        else
        {
            EXPECT_EQ(pFound, &aBeacons[c.m_iExpected]);
            EXPECT_FLOAT_EQ(fDistance, KVec::Length(KVec::Sub(avBeacons[c.m_iExpected], vSearch)));
        }
        group.Destroy();
    }
}

// First goes through the conditions for showing a beacon, then takes the state itself through
// enter, update and leave. Meanwhile the heroes belong to a local group that knows the beacon.
TEST_F(CKGrpR5HeroSwitchTest, SnibbetShowsABeaconAfterTheFightWhereNoHumanHeroStands)
{
    CKSrvCamera* pCamera = g_pYellowPages->GetServiceCamera();
    ASSERT_NE(pCamera, nullptr);
    pCamera->m_vCurrentPosition = CVector3(-17.0f, 3.0f, -8.0f);
    pCamera->m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);
    pCamera->m_fFinalFieldOfView = 60.0f;
    CKHkR5Hero& corlan = m_aR5[0];  // the leader
    CKHkR5Hero& grummet = m_aR5[1];
    CKHkR5Hero& snibbet = m_aR5[2];
    snibbet.m_PFPoint = m_aHeroes[2].m_PFPoint;
    snibbet.m_PFCharacter = m_aHeroes[2].m_PFCharacter;
    // About 5.1 from the beacon, with the leader 4 from it. Both lie between the two showing
    // distances used below, 3 and 10.
    snibbet.m_vPosition = CVector3(-16.0f, 0.0f, -7.0f);
    snibbet.m_Record.t.fShowBeaconDistance = 10.0f;
    snibbet.m_Record.b.ui8ShowBeaconSearch = 90;
    corlan.m_vPosition = CVector3(-17.0f, 0.0f, -6.0f);
    grummet.m_vPosition = CVector3(-19.0f, 0.0f, -9.0f);
    for (CKHkR5Hero* pHuman : {&corlan, &grummet})
    {
        pHuman->m_Tuning.m_fEdgeSlideRadius = 0.5f;
        // A body height of 2 falls between the two heights tried for Grummet, 1.5 and 2.5 above
        // the beacon.
        pHuman->m_Tuning.m_fDefaultBodyHeight = 2.0f;
    }
    CKExtendedMarkerBeacon beacon;  // seen, facing the camera's way, 4 from the leader
    beacon.m_vPosition = CVector3(-17.0f, 0.0f, -2.0f);
    beacon.m_u32Switch = CKExtendedMarkerBeacon::c_u32On;
    CKGrpR5Hero group;
    CKTestMemFile file(BeaconGroupFile({&m_aR5[0], &m_aR5[1], &m_aR5[2]}, {&beacon}));
    ASSERT_EQ(group.Load(&file, eSerializationLevel), 1);
    for (int i = 0; i < 3; ++i)
    {
        // The heroes look for beacons through their group, so they must point to the one loaded
        // with the beacon.
        m_aR5[i].m_pHeroGroup = &group;
    }
    IKTime* const pTime = &m_W.m_Time;
    // At time 20 a fight at 18.5 is 1.5 s old and still within the memory of 2 s, while one at
    // 17.5 is 2.5 s old and past it.
    m_W.m_Time.m_afTotals[IKTime::eGame] = 20.0f;
    struct SCase
    {
        char const* m_szWhat;
        float m_fLeaderFought;
        CVector3 m_vGrummet;
        float m_fReach;
        bool m_bOn;
        bool m_bHeld;  // a beacon already held
        bool m_bWant;
    };
    CVector3 const vAway(-19.0f, 0.0f, -9.0f);
    // About 0.36 from the beacon along the ground, inside the radius of 0.5 set above.
    CVector3 const vAtBeacon(-17.3f, 1.5f, -2.2f);
    SCase const aCases[] = {
        {"the leader fought within the memory", 18.5f, vAway, 10.0f, true, false, false},
        {"the fight is remembered no longer", 17.5f, vAway, 10.0f, true, false, true},
        {"Grummet stands at the held beacon", 10.0f, vAtBeacon, 10.0f, true, true, false},
        {"Grummet a little too high above it", 10.0f, CVector3(-17.3f, 2.5f, -2.2f), 10.0f, true, true, true},
        {"beyond the showing distance, none held", 10.0f, vAway, 3.0f, true, false, false},
        {"beyond the showing distance, held", 10.0f, vAway, 3.0f, true, true, false},
        {"the held beacon switched off", 10.0f, vAtBeacon, 10.0f, false, true, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // Every input is set anew for each case, so the order of the table does not matter.
        snibbet.fLeaderFightTime = c.m_fLeaderFought;
        grummet.m_vPosition = c.m_vGrummet;
        snibbet.m_Record.t.fShowBeaconDistance = c.m_fReach;
        beacon.m_u32Switch = c.m_bOn ? CKExtendedMarkerBeacon::c_u32On : 0u;
        snibbet.pShowBeacon = c.m_bHeld ? &beacon : nullptr;
        EXPECT_EQ(snibbet.EvaluateIAStateTrackerShow(pTime, 8), c.m_bWant);
        if (c.m_bWant)
        {
            EXPECT_EQ(snibbet.pShowBeacon, &beacon);
        }
        // The condition groups as (want or held) before the question mark, so a beacon held
        // beforehand is expected to stay even when the answer is no.
        EXPECT_EQ(snibbet.pShowBeacon, c.m_bWant || c.m_bHeld ? &beacon : nullptr) << "a held beacon is not dropped here";
    }
    // The two humans never show beacons.
    grummet.m_vPosition = vAway;
    // The last case left the beacon off. It is switched on again so that the refusal comes from
    // the hero and not from the beacon.
    beacon.m_u32Switch = CKExtendedMarkerBeacon::c_u32On;
    grummet.fLeaderFightTime = 10.0f;
    EXPECT_FALSE(grummet.EvaluateIAStateTrackerShow(pTime, 8));

    // The state: the fastest speed mode while showing; it runs there, then
    // stands on it facing along it.
    ASSERT_GT(snibbet.m_u8SpeedModeCount, 3);
    // Disabled first, so that finding it enabled after the enter step proves the state did it.
    snibbet.m_pSpeedModes[3].m_u8Enabled = 0;
    snibbet.pShowBeacon = &beacon;
    // A quarter turn puts the forward axis along x, away from the default +z, so the facing check
    // below cannot pass by chance.
    beacon.m_qOrientation.SetRotation(CVector3(0.0f, 1.0f, 0.0f), 90.0f);
    snibbet.IAStateTrackerShow(pTime, eStateEnter, 0);
    EXPECT_EQ(snibbet.m_pSpeedModes[3].m_u8Enabled, 1);
    EXPECT_NE(snibbet.ui32ActionFlags & CKHkR5Hero::c_u32ActionShowingBeacon, 0u);
    EXPECT_NE(snibbet.ui32FightFlags & CKHkR5Hero::c_u32FightBeaconShown, 0u);
    EXPECT_EQ(snibbet.IAStateTrackerShow(pTime, eStateUpdate, 8), 8);
    EXPECT_NE(snibbet.ui32ActionFlags & CKHkR5Hero::c_u32ActionWalkingToBeacon, 0u);
    snibbet.m_vPosition = CVector3(-17.1f, 0.0f, -2.1f);  // 0.02 from it along the ground
    // A speed other than zero, so the 0 expected after the update shows that the state stopped
    // him.
    snibbet.m_fWantedSpeed = 2.0f;
    snibbet.IAStateTrackerShow(pTime, eStateUpdate, 8);
    EXPECT_EQ(snibbet.ui32ActionFlags & CKHkR5Hero::c_u32ActionWalkingToBeacon, 0u);
    EXPECT_EQ(snibbet.m_fWantedSpeed, 0.0f);
    CMatrix34 m;
    // The expected direction comes from the beacon's own orientation, so the test does not depend
    // on which way a positive angle turns. The check on the absolute value only makes sure it
    // really is a quarter turn.
    beacon.m_qOrientation.ConvertToMatrixUnit(m);
    EXPECT_NEAR(snibbet.m_vWantedDirection.x, m.at.x, 1e-5f);
    EXPECT_NEAR(snibbet.m_vWantedDirection.z, m.at.z, 1e-5f);
    EXPECT_NEAR(std::fabs(m.at.x), 1.0f, 1e-5f) << "turned a quarter";
    // Leaving undoes what entering set up: the held beacon, the extra speed mode and both action
    // flags.
    snibbet.IAStateTrackerShow(pTime, eStateLeave, 0);
    EXPECT_EQ(snibbet.pShowBeacon, nullptr);
    EXPECT_EQ(snibbet.m_pSpeedModes[3].m_u8Enabled, 0);
    EXPECT_EQ(snibbet.ui32ActionFlags & (CKHkR5Hero::c_u32ActionShowingBeacon | CKHkR5Hero::c_u32ActionWalkingToBeacon),
              0u);
    // The local group ends with this test, so the heroes are handed back to the fixture's group
    // before it is destroyed.
    for (int i = 0; i < 3; ++i)
    {
        m_aR5[i].m_pHeroGroup = m_pGroup.get();
    }
    group.Destroy();
}

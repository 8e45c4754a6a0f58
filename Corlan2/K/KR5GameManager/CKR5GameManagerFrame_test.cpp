// The game manager's frame in its order (contextual action, state step,
// requests, play time, death restart, menu boot sequence), the level logic's
// messages forwarded by name, message boxes through the loop's services, and
// the options applied to the modules; all on a test clock and recording
// doubles.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKModule.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"

namespace
{
// A clock whose play total, real step and state the test sets.
class CR5FrameClock : public IKTime
{
public:
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    // The play total drives the wait of the contextual action, while the real step is what gets
    // added to the play time. They are separate arguments so a test can move one without the
    // other.
    void Set(float a_fPlayTotal, float a_fRealDelta, int32_t a_i32State = eRunning)
    {
        m_afTotals[ePlay] = a_fPlayTotal;
        m_afTotals[eGame] = a_fPlayTotal;
        m_afDeltas[eReal] = a_fRealDelta;
        m_i32State = a_i32State;
    }
};

// A host that records the game-manager messages and the restarts.
class CR5FrameHost : public IKMirrorEntityHost
{
public:
    // Installing in the constructor makes this the process-wide host as long as the object lives.
    // The destructor removes it, so a later test that expects no host does not find a dead one.
    CR5FrameHost() { Install(this); }
    ~CR5FrameHost() override { Install(nullptr); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    void OnRestart() override { m_Log.push_back("restart"); }
    // The prefix keeps forwarded messages apart from restarts, since both go into one log and
    // their order is part of what tests compare.
    void OnGameManagerMessage(char const* a_szName) override { m_Log.push_back(std::string("gm ") + a_szName); }
    std::vector<std::string> m_Log;
};

// The usable object: answers the contextual-action query with action 3, value 42.
class CR5FrameUsable : public TKTestClass<12, 1556, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        // The data is a pair of 32-bit integers, the action first and its value second. The pair
        // is recorded before it is overwritten, so a test can check what the manager put there as
        // the preset.
        if (a_u16Id == CKR5GameManager::c_u16MsgContextualAction)
        {
            auto* pPair = static_cast<int32_t*>(a_pData);
            m_Preset.push_back({pPair[0], pPair[1]});
            pPair[0] = 3;
            pPair[1] = 42;
        }
        return 0;
    }
    unsigned GetClassID() const override { return m_uClassID; }
    // Kept in a variable so that a test can turn the object into one without a class, by setting
    // -1, in the middle of its run.
    unsigned m_uClassID = 1556;
    std::vector<std::pair<int32_t, int32_t>> m_Preset;
};

// A stage that is the current level's when the test says so.
class CR5FrameStage : public CKR5GameStage
{
public:
    // Answers from a flag, so one stage can be the current level's in one case and not in the
    // next.
    bool GetMatchesThisLevel() override { return m_bCurrent; }
    bool m_bCurrent = false;
};

// The manager with its rows scripted: each row answers its scripted next
// state on update; entries and exits are logged; the common manager's
// answer to a message may be scripted too.
class CR5FrameManager : public CKR5GameManager
{
public:
    CR5FrameManager()
    {
        // 255 stands for no script. Each row starts that way, so a state changes on update only
        // where a test has written a next state for it.
        for (uint8_t& r : m_au8Next)
        {
            r = 255;  // stay
        }
    }
    // The meaning of a_u8State depends on the event: on entry it is the state being left, on exit
    // the state about to come, and on update the current one. Handing it back on update therefore
    // means staying.
    uint8_t Row(uint8_t a_u8Row, STATE_EVENT a_eEvent, uint8_t a_u8State)
    {
        if (a_eEvent == eStateEnter)
        {
            m_Log.push_back("enter " + std::to_string(a_u8Row) + " from " + std::to_string(a_u8State));
        }
        else if (a_eEvent == eStateLeave)
        {
            m_Log.push_back("exit " + std::to_string(a_u8Row) + " for " + std::to_string(a_u8State));
        }
        return a_eEvent == eStateUpdate && m_au8Next[a_u8Row] != 255 ? m_au8Next[a_u8Row] : a_u8State;
    }
// Makes one override for each state row. The index has to equal the state's own number, because
// tests write m_au8Next by state and Row reads it by this index: 8 is play, 9 is death and 10 is
// the end. A wrong index would script a different state.
#define R5_FRAME_ROW(Name, Index) \
    uint8_t Name(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State) override { return Row(Index, a_eEvent, a_u8State); }
    R5_FRAME_ROW(UpdateStateOpening, 0)
    R5_FRAME_ROW(UpdateStateVideo, 1)
    R5_FRAME_ROW(UpdateStateLogos, 2)
    R5_FRAME_ROW(UpdateStateOnBoot, 3)
    R5_FRAME_ROW(UpdateStateLanguageUI, 4)
    R5_FRAME_ROW(UpdateStateVideoSouvenir, 5)
    R5_FRAME_ROW(UpdateStatePostCardSouvenir, 6)
    R5_FRAME_ROW(UpdateStatePause, 7)
    R5_FRAME_ROW(UpdateStateInGame, 8)
    R5_FRAME_ROW(UpdateStateDead, 9)
    R5_FRAME_ROW(UpdateStateTheEnd, 10)
    R5_FRAME_ROW(UpdateStateTipsBonusHelp, 11)
    R5_FRAME_ROW(UpdateStateIdle, 12)
#undef R5_FRAME_ROW
    unsigned BaseMessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        // The real handler runs even when the answer is scripted, so its effects still take place;
        // just the returned value is replaced. 255 again means no script.
        unsigned const uBase = CKR5GameManager::BaseMessageProc(a_u16Id, a_pData);
        return m_uBaseAnswer != 255 ? m_uBaseAnswer : uBase;
    }
    uint8_t m_au8Next[eR5GMStateCount];
    unsigned m_uBaseAnswer = 255;
    std::vector<std::string> m_Log;
};

// A localisation manager with 16 variables and a few texts, none loaded from a file.
struct SR5FrameLoc
{
    SR5FrameLoc()
    {
        // The manager is pointed at arrays that are members of this struct, and marked loaded so
        // that it uses them without a file. Only text 1 exists; the other three entries are null,
        // which gives the message box test its missing text.
        m_Loc.m_vVars = m_aVars;
        m_Loc.m_ui32NbVars = 16;
        m_Loc.m_vpwTexts = m_apTexts;
        m_Loc.m_ui32NbTexts = 4;
        m_Loc.m_bLoaded = true;
    }
    ~SR5FrameLoc()
    {
        // Detached here because the arrays are not memory the localisation manager obtained for
        // itself. This body runs before the destructor of m_Loc, which then finds nothing to
        // release.
        m_Loc.m_vVars = nullptr;
        m_Loc.m_ui32NbVars = 0;
        m_Loc.m_vpwTexts = nullptr;
        m_Loc.m_ui32NbTexts = 0;
        m_Loc.m_bLoaded = false;
    }
    SLocVar m_aVars[16] = {};
    uint16_t m_awHello[6] = {'H', 'e', 'l', 'l', 'o', 0};
    uint16_t* m_apTexts[4] = {nullptr, m_awHello, nullptr, nullptr};
    CLocManager m_Loc;
};

// The world of a frame: factory, yellow pages with the localisation, the
// host, an initialised manager with its structure.
struct SR5Frame
{
    SR5Frame()
    {
        // The localisation goes into the yellow pages before the manager is initialised, so it is
        // available from the manager's first step. The destructor undoes the two in the opposite
        // order.
        m_World.m_pPages->SetLocManager(&m_Loc.m_Loc);
        EXPECT_EQ(m_Manager.InitializeManager(), 1);
        // Ties the contextual value to variable 5. The value an object answers is then written to
        // m_aVars[5], the entry read back by Variable11.
        m_Manager.m_auTextIds[CKR5GameManager::c_uTextIdContextualValue] = 5;
    }
    ~SR5Frame()
    {
        m_Manager.DestroyManager();
        m_World.m_pPages->SetLocManager(nullptr);
    }
    // One whole frame: the clock is set first, since Update reads its totals, step and state. The
    // defaults give a running clock with no real time passing, which leaves the play time as it
    // was.
    void Frame(float a_fPlay, float a_fReal = 0.0f, int32_t a_i32State = IKTime::eRunning)
    {
        m_Clock.Set(a_fPlay, a_fReal, a_i32State);
        m_Manager.Update(&m_Clock);
    }
    // Reads entry 5 whatever the number in the name, because that is the entry the constructor
    // assigns to the contextual value.
    uint32_t Variable11() const { return m_Loc.m_aVars[5].m_u32Value; }

    // Declaration order is construction order: the host and the localisation exist before the
    // manager and are destroyed after it.
    CKTestWorld m_World;
    SR5FrameLoc m_Loc;
    CR5FrameHost m_Host;
    CR5FrameClock m_Clock;
    CR5FrameManager m_Manager;
};

TEST(CKR5GameManagerFrame, TheContextualActionWaitsForTheEndOfSuppressionAndItsDelay)
{
    SR5Frame f;
    CR5FrameUsable usable;
    f.m_Manager.ChangeState(eR5GMInGame);
    struct SStep
    {
        char const* m_szWhat;
        float m_fPlay;
        uint8_t m_u8State;
        int32_t m_i32Clock;
        bool m_bAsked;
    };
    // Coming back to play does not offer the action at once. The frame at 2.0 sets the time to
    // 2.06, so 2.05 is too early and 2.07 is late enough. A paused clock suppresses just as the
    // pause state does: running again at 3.0 gives 3.06, and 3.1 is past it. Each step builds on
    // the one before.
    SStep const aSteps[] = {
        {"in play from the start", 1.0f, eR5GMInGame, IKTime::eRunning, true},
        {"paused: suppressed", 1.5f, eR5GMPause, IKTime::eRunning, false},
        {"back in play: 0.06 s more to wait", 2.0f, eR5GMInGame, IKTime::eRunning, false},
        {"still waiting", 2.05f, eR5GMInGame, IKTime::eRunning, false},
        {"the delay is over", 2.07f, eR5GMInGame, IKTime::eRunning, true},
        {"the clock paused: suppressed", 2.5f, eR5GMInGame, IKTime::ePaused, false},
        {"running again: waits", 3.0f, eR5GMInGame, IKTime::eRunning, false},
        {"offered again", 3.1f, eR5GMInGame, IKTime::eRunning, true},
    };
    for (SStep const& s : aSteps)
    {
        if (f.m_Manager.GetCurrentState() != s.m_u8State)
        {
            f.m_Manager.ChangeState(s.m_u8State);
        }
        // The variable is zeroed before each frame, so a 42 found afterwards was written in this
        // frame and not left from an earlier one.
        f.m_Loc.m_aVars[5].m_u32Value = 0;
        usable.m_Preset.clear();
        // Handed over anew for each frame because Update clears the pointer, even in a frame where
        // the object was not asked.
        f.m_Manager.m_pUsableObject = &usable;
        f.Frame(s.m_fPlay, 0.0f, s.m_i32Clock);
        EXPECT_EQ(!usable.m_Preset.empty(), s.m_bAsked) << s.m_szWhat;
        if (s.m_bAsked)
        {
            ASSERT_EQ(usable.m_Preset.size(), 1u) << s.m_szWhat;
            // The query goes out with action -1 and value 0, so an object that fills in nothing
            // leaves a pair that reads as no action.
            EXPECT_EQ(usable.m_Preset[0], std::make_pair(-1, 0)) << "the query's preset";
            EXPECT_EQ(f.Variable11(), 42u) << s.m_szWhat;
        }
        else
        {
            EXPECT_EQ(f.Variable11(), 0u) << s.m_szWhat;
        }
        EXPECT_EQ(f.m_Manager.m_pUsableObject, nullptr) << "cleared for the next frame";
    }
    // Suppression began: the contextual time is the largest float until it ends.
    f.m_Manager.ChangeState(eR5GMPause);
    f.Frame(4.0f);
    EXPECT_EQ(f.m_Manager.m_fContextualActionTime, 3.4028235e38f);
    f.m_Manager.ChangeState(eR5GMInGame);
    f.Frame(5.0f);
    EXPECT_FLOAT_EQ(f.m_Manager.m_fContextualActionTime, 5.06f);
    // An object without a class answers nothing.
    usable.m_uClassID = unsigned(-1);
    usable.m_Preset.clear();
    f.m_Manager.m_pUsableObject = &usable;
    // 6.0 is past the 5.06 set above and the game is in play, so the missing class is the one
    // reason left for the object not to be asked.
    f.Frame(6.0f);
    EXPECT_TRUE(usable.m_Preset.empty());
}

TEST(CKR5GameManagerFrame, PlayTimeCountsTheFramesThatEndInPlayOrDeath)
{
    SR5Frame f;
    CKR5GameStructure* pStructure = f.m_Manager.GetR5GameStructure();
    ASSERT_NE(pStructure, nullptr);
    struct SStep
    {
        uint8_t m_u8Before;
        uint8_t m_u8Next;  // the row's answer; 255 stays
        float m_fRealStep;
        float m_fPlayTimeAfter;
    };
    // The real step is added when the state after the regular step is play or death. From 0: play
    // adds 0.5; pause adds nothing; pause turning into play adds 0.25 for 0.75; play turning into
    // pause adds nothing; death adds 2.0 for 2.75; death turning idle adds nothing. The total runs
    // on from row to row.
    SStep const aSteps[] = {
        {eR5GMInGame, 255, 0.5f, 0.5f},
        {eR5GMPause, 255, 0.25f, 0.5f},
        {eR5GMPause, eR5GMInGame, 0.25f, 0.75f},   // the state that came out of the step counts
        {eR5GMInGame, eR5GMPause, 1.0f, 0.75f},
        {eR5GMDead, 255, 2.0f, 2.75f},
        {eR5GMDead, eR5GMIdle, 2.0f, 2.75f},
    };
    float fClock = 0.0f;
    for (SStep const& s : aSteps)
    {
        f.m_Manager.ChangeState(s.m_u8Before);
        f.m_Manager.m_au8Next[s.m_u8Before] = s.m_u8Next;
        f.Frame(fClock += 1.0f, s.m_fRealStep);
        // The script is taken back before the next step, which may use the same state with a
        // different answer.
        f.m_Manager.m_au8Next[s.m_u8Before] = 255;
        EXPECT_FLOAT_EQ(pStructure->m_fPlayTime, s.m_fPlayTimeAfter) << int(s.m_u8Before) << " -> " << int(s.m_u8Next);
    }
}

TEST(CKR5GameManagerFrame, RequestsAreTakenAfterTheRegularChange)
{
    SR5Frame f;
    f.m_Manager.ChangeState(eR5GMInGame);
    // The message only records a request; the state changes in the next Update. This keeps a
    // change from happening in the middle of whatever sent the message.
    EXPECT_EQ(f.m_Manager.MessageProc(0x266f, nullptr), 0u);
    EXPECT_EQ(f.m_Manager.GetCurrentState(), eR5GMInGame) << "taken at the next update";
    f.m_Manager.m_au8Next[eR5GMInGame] = eR5GMDead;
    f.m_Manager.m_Log.clear();
    float const fBefore = f.m_Manager.GetR5GameStructure()->m_fPlayTime;
    f.Frame(1.0f, 0.5f);
    // Two full changes happen in one frame. The row's own answer takes play (8) to death (9), with
    // its exit and entry, and then the request takes death to the end (10). If the request came
    // first, death would never be entered.
    std::vector<std::string> const expected = {"exit 8 for 9", "enter 9 from 8", "exit 9 for 10", "enter 10 from 9"};
    EXPECT_EQ(f.m_Manager.m_Log, expected);
    // The half second counts although the frame leaves the manager in the end state: what decides
    // is the death state that came out of the regular step, not the state the request entered
    // afterwards.
    EXPECT_FLOAT_EQ(f.m_Manager.GetR5GameStructure()->m_fPlayTime, fBefore + 0.5f) << "the frame ended Dead";
    EXPECT_EQ(f.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32TheEndRequested, 0u);
    // The help request clears the held bit and enters the help.
    f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32HelpHeld;
    EXPECT_EQ(f.m_Manager.MessageProc(0x2670, nullptr), 0u);
    f.m_Manager.m_Log.clear();
    f.Frame(2.0f);
    EXPECT_EQ(f.m_Manager.GetCurrentState(), eR5GMTipsBonusHelp);
    // Both bits have to be gone: a request left standing would open the help again in the next
    // frame.
    EXPECT_EQ(f.m_Manager.m_u32RequestFlags & (R5GMFlag::c_u32HelpHeld | R5GMFlag::c_u32HelpRequested), 0u);
}

TEST(CKR5GameManagerFrame, ADeathEndingInIdleRestartsTheLevelInTheSpawnPointsSector)
{
    SR5Frame f;
    // A level of four sectors, current for the frame; the current spawn point stands in sector 3.
    CKLevel level;
    CKSector aSectors[4];
    // Only the table of pointers is on the heap; the sectors are locals. The test allocates the
    // table with calloc and so releases it itself with free at the end.
    level.m_vpSectors = static_cast<CKSector**>(std::calloc(4, sizeof(CKSector*)));
    for (unsigned u = 0; u < 4; ++u)
    {
        level.m_vpSectors[u] = &aSectors[u];
    }
    level.m_ui32NbSectors = 4;
    f.m_World.m_pPages->SetCurrentLevel(&level);
    CKR5SpawnPoint spawn;
    spawn.m_i32Sector = 3;
    struct SCase
    {
        uint8_t m_u8Before;
        uint8_t m_u8Next;
        bool m_bSpawnPoint;
        bool m_bRestart;
        int32_t m_i32Sector;  // the sector the level is asked for; -2: none
    };
    // A restart takes both halves of the change, death before and idle after; either one alone
    // does nothing. With a spawn point the level is also asked for its sector, 3 here. Without one
    // the level still restarts and no sector is asked for.
    SCase const aCases[] = {
        {eR5GMDead, eR5GMIdle, true, true, 3},
        {eR5GMDead, eR5GMIdle, false, true, -2},  // no spawn point: the sector stays
        {eR5GMDead, eR5GMInGame, true, false, -2},
        {eR5GMInGame, eR5GMIdle, true, false, -2},
        {eR5GMDead, 255, true, false, -2},
    };
    for (SCase const& c : aCases)
    {
        f.m_Manager.GetR5GameStructure()->SetCurrentSpawnPoint(c.m_bSpawnPoint ? &spawn : nullptr);
        // Both the wanted and the loading sector are cleared, so a request made in an earlier case
        // cannot pass for one made in this case.
        level.m_i32WantedSector = CKLevel::c_i32NoSector;
        level.m_i32LoadingSector = CKLevel::c_i32NoSector;
        f.m_Manager.ChangeState(c.m_u8Before);
        f.m_Manager.m_au8Next[c.m_u8Before] = c.m_u8Next;
        f.m_Host.m_Log.clear();
        f.Frame(1.0f);
        f.m_Manager.m_au8Next[c.m_u8Before] = 255;
        // Compares the whole log with a single restart, so a second restart or an extra host
        // message counts as a mismatch too.
        EXPECT_EQ(f.m_Host.m_Log == std::vector<std::string>{"restart"}, c.m_bRestart)
            << int(c.m_u8Before) << " -> " << int(c.m_u8Next);
        EXPECT_EQ(level.m_i32WantedSector.load(), c.m_i32Sector) << int(c.m_u8Before) << " -> " << int(c.m_u8Next);
    }
    // Order matters here: the structure lets go of the local spawn point and the yellow pages of
    // the local level. Then the table is freed and the level's fields are emptied, so that the
    // level's destructor finds no sectors.
    f.m_Manager.GetR5GameStructure()->SetCurrentSpawnPoint(nullptr);
    f.m_World.m_pPages->SetCurrentLevel(nullptr);
    std::free(level.m_vpSectors);
    level.m_vpSectors = nullptr;
    level.m_ui32NbSectors = 0;
}

TEST(CKR5GameManagerFrame, TheMenuLevelFollowsLanguageWithLogosAndLogosWithPressStart)
{
    SR5Frame f;
    CR5FrameStage menu;
    CKR5GameStructure* pStructure = f.m_Manager.GetR5GameStructure();
    ASSERT_TRUE(pStructure->m_aStages.Add(&menu));
    f.m_Manager.m_apLevelStages[0] = &menu;
    WIN32_CKVideo pressStart;
    f.m_Manager.m_pPressStartVideo = &pressStart;
    struct SCase
    {
        bool m_bMenu;
        uint8_t m_u8Before;
        uint8_t m_u8Expected;
    };
    // Each row answers idle, and the menu level redirects that answer: from the language screen to
    // the logos, and from the logos to a video. Other states, and a game level, keep the plain
    // idle.
    SCase const aCases[] = {
        {true, eR5GMLanguageUI, eR5GMLogos},
        {true, eR5GMLogos, eR5GMVideo},
        {true, eR5GMOpening, eR5GMIdle},
        {false, eR5GMLanguageUI, eR5GMIdle},
        {false, eR5GMLogos, eR5GMIdle},
    };
    for (SCase const& c : aCases)
    {
        menu.m_bCurrent = c.m_bMenu;
        // Cleared for each case, because the case that enters the video state leaves the press
        // start video here and the later ones expect null.
        f.m_Manager.m_pNextVideo = nullptr;
        f.m_Manager.ChangeState(c.m_u8Before);
        f.m_Manager.m_au8Next[c.m_u8Before] = eR5GMIdle;
        f.Frame(1.0f);
        f.m_Manager.m_au8Next[c.m_u8Before] = 255;
        EXPECT_EQ(f.m_Manager.GetCurrentState(), c.m_u8Expected) << c.m_bMenu << " " << int(c.m_u8Before);
        EXPECT_EQ(f.m_Manager.m_pNextVideo, c.m_u8Expected == eR5GMVideo ? &pressStart : nullptr);
    }
    // The menu stage is a local that dies before the fixture, so both the structure and the stage
    // table have to forget it first.
    pStructure->m_aStages.m_u32Count = 0;
    f.m_Manager.m_apLevelStages[0] = nullptr;
}

// ---- Messages ----------------------------------------------------------------------------

TEST(CKR5GameManagerMessages, ClassTwentySixIsForwardedByNameFirst)
{
    SR5Frame f;
    struct SCase
    {
        unsigned short m_u16Id;
        char const* m_szName;  // null: not forwarded
        unsigned m_uAnswer;
    };
    // The high byte of an id is its class. Class 0x26 goes to the host first, under its name, or
    // under "!" when the low byte has none. An answer of 0 means handled and 1 not handled, so
    // 0x2604 is forwarded yet answers 1. The two box messages, 0x266b and 0x266c, are tried in the
    // message box test.
    SCase const aCases[] = {
        {0x266a, "KMSG_R5_GM_ACQUIRE_COMBO", 0},
        {0x266d, "KMSG_R5_GM_BOSS_SHOW_HEALTH", 0},
        {0x266e, "KMSG_R5_GM_BOSS_HIDE_HEALTH", 0},
        {0x266f, "KMSG_R5_GM_THE_END", 0},
        {0x2670, "KMSG_R5_GM_TIPS_BONUS_HELP", 0},
        {0x2671, "KMSG_R5_GM_STOP_TIPS_BONUS", 0},
        {0x2672, "KMSG_R5_GM_SHOW_TUTO_FURY", 0},
        {0x2673, "KMSG_R5_GM_HIDE_TUTO_FURY", 0},
        {0x2674, "KMSG_R5_GM_CHALLENGE_START", 0},
        {0x2675, "KMSG_R5_GM_CHALLENGE_LADDER_UP", 0},
        {0x2676, "KMSG_R5_GM_CHALLENGE_TIMEOUT", 0},
        {0x2677, "KMSG_R5_GM_CHALLENGE_DEATH", 0},
        {0x2678, "KMSG_R5_GM_CUSTOM_MSG1", 0},
        {0x2679, "KMSG_R5_GM_CUSTOM_MSG2", 0},
        {0x267a, "KMSG_R5_GM_CUSTOM_MSG3", 0},
        {0x267b, "KMSG_R5_GM_CUSTOM_MSG4", 0},
        {0x2604, "!", 1},   // the common manager's alone (no spawn point here: nothing saved)
        {0x2669, "!", 1},
        {0x267c, "!", 1},
        {0x0500, nullptr, 0},
        {0x0501, nullptr, 0},
        {0x2300, nullptr, 0},
        {0x2501, nullptr, 0},
        {0x2502, nullptr, 0},
        {0x0900, nullptr, 1},
    };
    WIN32_CKVideo video;
    for (SCase const& c : aCases)
    {
        f.m_Host.m_Log.clear();
        uint64_t u64Argument = 0;  // wide enough for the save message's spawn point
        // The scene, video and interface messages carry their object itself.
        uint8_t const u8Class = uint8_t(c.m_u16Id >> 8);
        // Class 0x26 messages get the address of a zeroed integer, so the combo message here means
        // combo 0. The video is converted to IKSerializable* before it becomes void*, since a void
        // pointer keeps no type and the address of the base part can differ from that of the whole
        // object.
        void* pData = u8Class == 0x26 ? static_cast<void*>(&u64Argument)
                      : u8Class == 0x25 ? static_cast<void*>(static_cast<IKSerializable*>(&video))
                                        : nullptr;
        EXPECT_EQ(f.m_Manager.MessageProc(c.m_u16Id, pData), c.m_uAnswer) << std::hex << c.m_u16Id;
        std::vector<std::string> expected;
        if (c.m_szName)
        {
            expected.push_back(std::string("gm ") + c.m_szName);
        }
        EXPECT_EQ(f.m_Host.m_Log, expected) << std::hex << c.m_u16Id;
    }
    // The lookup takes the low byte alone. 0x6a and 0x7b are the two ends of the named range, and
    // 0x69 and 0x7c lie just outside it and give "!".
    EXPECT_STREQ(R5GmGetInfoName(0x6a), "KMSG_R5_GM_ACQUIRE_COMBO");
    EXPECT_STREQ(R5GmGetInfoName(0x7b), "KMSG_R5_GM_CUSTOM_MSG4");
    EXPECT_STREQ(R5GmGetInfoName(0x69), "!");
    EXPECT_STREQ(R5GmGetInfoName(0x7c), "!");
    EXPECT_STREQ(R5GmGetInfoName(0), "!");
}

// When the common manager answers 2 or 3, the message stops there: the answer is returned
// unchanged and the end request is not recorded. Forwarding to the host comes earlier and still
// happens.
TEST(CKR5GameManagerMessages, TheCommonManagersSpecialAnswersPassUnchanged)
{
    SR5Frame f;
    for (unsigned uBase : {2u, 3u})
    {
        f.m_Manager.m_uBaseAnswer = uBase;
        f.m_Host.m_Log.clear();
        EXPECT_EQ(f.m_Manager.MessageProc(0x266f, nullptr), uBase);
        EXPECT_EQ(f.m_Manager.MessageProc(0x0900, nullptr), uBase);
        // Two messages were sent but one entry is expected, because 0x0900 is not of class 0x26
        // and is not forwarded.
        EXPECT_EQ(f.m_Host.m_Log, std::vector<std::string>{"gm KMSG_R5_GM_THE_END"}) << "forwarded first all the same";
        EXPECT_EQ(f.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32TheEndRequested, 0u) << "nothing else done";
    }
    f.m_Manager.m_uBaseAnswer = 0;
    // The same message answers 1 when nobody takes it, so the 0 here has to come from the common
    // manager.
    EXPECT_EQ(f.m_Manager.MessageProc(0x0900, nullptr), 0u) << "handled by the common manager";
}

TEST(CKR5GameManagerMessages, AcquireComboSetsTheStructuresFlag)
{
    SR5Frame f;
    CKR5GameStructure* pStructure = f.m_Manager.GetR5GameStructure();
    // The message carries the address of a combo index, and the flag with that index is set: 2
    // sets entry 2 and leaves entry 0 alone.
    uint32_t u32Combo = 2;
    f.m_Manager.MessageProc(0x266a, &u32Combo);
    EXPECT_EQ(pStructure->m_abCombosAcquired[2], 1);
    EXPECT_EQ(pStructure->m_abCombosAcquired[0], 0);
    u32Combo = 7;  // no such combo
    // An index past the combos is still answered as handled, so the sender cannot tell it from a
    // valid one by the answer.
    EXPECT_EQ(f.m_Manager.MessageProc(0x266a, &u32Combo), 0u);
}

// ---- Message boxes ------------------------------------------------------------------------

// The loop's services: the box answers what the test scripts, or its default.
class CR5BoxGraphic : public TKTestClass<0, 1557, IKModule>, public IKGraphicLoopServices
{
public:
    int InitializeModule(CKParams*) override { return 1; }
    void DestroyModule() override {}
    void PreUpdate(IKTime*) override {}
    void PostUpdate(IKTime*) override {}
    IKSerializable* CreateRender(CKParams*) override { return nullptr; }
    uint32_t* GetRendererFlags() override { return nullptr; }
    void UpdateAllWorldMatrices() override {}
    void InitializeVideoModule() override {}
    void TrcModalBox(uint32_t, bool, float) override {}
    void HideMessageBox() override {}
    void SyncAllFileSystems() override {}
    void CloseLwFileSystem() override {}
    void PurgeAllFreeList() override {}
    bool AttachSectorRoot(IKSerializable*) override { return false; }
    void DetachSectorRoot(IKSerializable*) override {}
    void RecursiveNodeReach(unsigned char, void*) override {}
    // Turns each call into one line of text. The suffixes for a close callback and for a value
    // other than 1 appear only in those cases, so an expected line without them also checks that
    // neither was passed. Characters are cut to one byte, which is enough for the plain letters
    // used here.
    int ModalPromptText(uint16_t const* a_pText, int a_iCombine, int a_iDefault, bool (*a_pfClose)(),
                        float a_fValue) override
    {
        std::string sText;
        for (uint16_t const* p = a_pText; p && *p; ++p)
        {
            sText += char(*p);
        }
        m_Calls.push_back(sText + " combine " + std::to_string(a_iCombine) + " default " +
                          std::to_string(a_iDefault) + (a_pfClose ? " close" : "") +
                          (a_fValue == 1.0f ? "" : " value"));
        // A scripted answer of -1 means that the player accepts the default button; 0 has to
        // remain a real answer because the OK box returns it.
        return m_iAnswer >= 0 ? m_iAnswer : a_iDefault;
    }
    int m_iAnswer = -1;
    std::vector<std::string> m_Calls;
};

// Connects one event to each of the manager's three box triggers, so a test can see which of them
// fired. It is declared after the manager's fixture and so is destroyed first, which lets its
// destructor still reach the manager.
struct SR5BoxTriggers
{
    explicit SR5BoxTriggers(CKR5GameManager& a_rManager) : m_rManager(a_rManager)
    {
        CTriggerStarter* apTriggers[3] = {&a_rManager.m_oMsgBoxOkTrigger, &a_rManager.m_oMsgBoxYesTrigger,
                                          &a_rManager.m_oMsgBoxNoTrigger};
        for (unsigned u = 0; u < 3; ++u)
        {
            m_apEvents[u] = &m_aEvents[u];
            // The trigger expects an array of event pointers. Each one gets a single slot of
            // m_apEvents as its array, hence the count of 1.
            apTriggers[u]->m_ppEvents = &m_apEvents[u];
            apTriggers[u]->m_ui32Count = 1;
        }
    }
    ~SR5BoxTriggers()
    {
        for (CTriggerStarter* p : {&m_rManager.m_oMsgBoxOkTrigger, &m_rManager.m_oMsgBoxYesTrigger,
                                   &m_rManager.m_oMsgBoxNoTrigger})
        {
            // The events end with this object while the triggers live on in the manager, so they
            // are left with an empty list and not with pointers to dead events.
            p->m_ppEvents = nullptr;
            p->m_ui32Count = 0;
        }
    }
    // Taking an event also clears it, so each call reports what fired since the one before. The
    // names are joined in the fixed order ok, yes, no, whatever order the triggers fired in.
    std::string Fired()
    {
        std::string s;
        char const* const aszNames[3] = {"ok", "yes", "no"};
        for (unsigned u = 0; u < 3; ++u)
        {
            if (m_aEvents[u].TakeEvent())
            {
                s += aszNames[u];
            }
        }
        return s;
    }
    CKR5GameManager& m_rManager;
    CKComparedData m_aEvents[3];
    CKComparedData* m_apEvents[3] = {};
};

TEST(CKR5GameManagerMessageBox, KindsButtonsAndTriggers)
{
    SR5Frame f;
    CR5BoxGraphic graphic;
    f.m_World.m_pPages->SetGraphicModule(&graphic);
    SR5BoxTriggers triggers(f.m_Manager);
    struct SCase
    {
        unsigned m_uKind;
        unsigned m_uDefault;
        uint32_t m_uText;
        int m_iPressed;  // -1: the default button
        char const* m_szShown;  // null: nothing shown
        unsigned m_uAnswer;
        char const* m_szFired;
    };
    // Kind 107 has one button: its default is 0 whatever was asked, and it fires ok. Kind 108 has
    // two: a requested default of 1 becomes 5, yes, and other values become 6, no. The button
    // pressed decides the trigger, not the default. Kinds 106 and 109 show nothing, fire nothing
    // and answer 8. Text 3 is null and 0xFFFFFFFF is past the table, so both show NO_TEXT.
    SCase const aCases[] = {
        {107, 0, 1, -1, "Hello combine 1 default 0", 0, "ok"},
        {107, 9, 1, -1, "Hello combine 1 default 0", 0, "ok"},
        {108, 1, 1, -1, "Hello combine 3 default 5", 5, "yes"},
        {108, 0, 1, -1, "Hello combine 3 default 6", 6, "no"},
        {108, 2, 1, -1, "Hello combine 3 default 6", 6, "no"},
        {108, 1, 1, 6, "Hello combine 3 default 5", 6, "no"},
        {108, 0, 3, 5, "NO_TEXT combine 3 default 6", 5, "yes"},
        {107, 0, 0xFFFFFFFF, -1, "NO_TEXT combine 1 default 0", 0, "ok"},
        {106, 0, 1, -1, nullptr, 8, ""},
        {109, 1, 1, -1, nullptr, 8, ""},
    };
    for (SCase const& c : aCases)
    {
        graphic.m_Calls.clear();
        graphic.m_iAnswer = c.m_iPressed;
        EXPECT_EQ(f.m_Manager.ExtShowMessageBox(c.m_uKind, c.m_uDefault, c.m_uText), c.m_uAnswer) << c.m_uKind;
        std::vector<std::string> expected;
        if (c.m_szShown)
        {
            expected.push_back(c.m_szShown);
        }
        EXPECT_EQ(graphic.m_Calls, expected) << c.m_uKind << " " << c.m_uDefault;
        EXPECT_EQ(triggers.Fired(), c.m_szFired) << c.m_uKind << " " << c.m_uDefault;
    }
    // The level logic's two boxes.
    graphic.m_Calls.clear();
    graphic.m_iAnswer = -1;
    uint32_t u32Text = 1;
    // The first message opens the one-button box and the second the two-button box with yes as its
    // default. Both answer 0 because the choice is reported through the triggers and not through
    // the message's answer.
    EXPECT_EQ(f.m_Manager.MessageProc(0x266b, &u32Text), 0u);
    EXPECT_EQ(f.m_Manager.MessageProc(0x266c, &u32Text), 0u);
    std::vector<std::string> const expected = {"Hello combine 1 default 0", "Hello combine 3 default 5"};
    EXPECT_EQ(graphic.m_Calls, expected);
    EXPECT_EQ(triggers.Fired(), "okyes");
    // The graphic module is a local, so it leaves the yellow pages before it is destroyed.
    f.m_World.m_pPages->SetGraphicModule(nullptr);
}

// With no graphic module there is nobody to ask, so the default button is taken as pressed. Its
// trigger still fires, which lets a level script waiting on the box go on.
TEST(CKR5GameManagerMessageBox, WithoutABoxTheDefaultButtonAnswers)
{
    SR5Frame f;
    SR5BoxTriggers triggers(f.m_Manager);
    EXPECT_EQ(f.m_Manager.ExtShowMessageBox(108, 1, 1u), 5u);
    EXPECT_EQ(triggers.Fired(), "yes");
    EXPECT_EQ(f.m_Manager.ExtShowMessageBox(108, 0, 1u), 6u);
    EXPECT_EQ(triggers.Fired(), "no");
}

// ---- Options -------------------------------------------------------------------------------

class CR5OptionTargets : public IKR5OptionTargets
{
public:
    void ChangeCurrentLanguage(uint32_t a_uLanguage) override { Log("language " + std::to_string(a_uLanguage)); }
    void ActivateSubTitles(bool a_bOn) override { Log(std::string("subtitles ") + (a_bOn ? "on" : "off")); }
    // The order is output, streams, speech, sounds. The %g format drops trailing zeros, so 1.0 is
    // logged as 1 and 0.75 as it is.
    void SetAllVolume(float a_fOutput, float a_fStreams, float a_fSpeech, float a_fSounds) override
    {
        char sz[96];
        std::snprintf(sz, sizeof sz, "volumes %g %g %g %g", a_fOutput, a_fStreams, a_fSpeech, a_fSounds);
        Log(sz);
    }
    bool ActiveVibration(bool a_bOn) override
    {
        Log(std::string("vibration ") + (a_bOn ? "on" : "off"));
        // Answers with what the test scripted and not with what was asked for, like an input
        // module that cannot vibrate.
        return m_bVibrationReported;
    }
    void SetSoundOutputProperties(uint32_t a_uConfig) override { Log("output " + std::to_string(a_uConfig)); }
    bool GetSoundOutputProperties(uint32_t& a_ruConfig) override
    {
        // A negative value means that the configuration cannot be reported: the answer is false
        // and the caller's variable is left untouched.
        if (m_iReported < 0)
        {
            return false;
        }
        a_ruConfig = uint32_t(m_iReported);
        return true;
    }
    void SetScreenOffsetPosition(int a_iX, int a_iY) override
    {
        Log("offset " + std::to_string(a_iX) + " " + std::to_string(a_iY));
    }
    void GetScreenOffsetPosition(int& a_riX, int& a_riY) override
    {
        // The values come in through the references, so the caller must pass the offsets it has
        // just set. X is cut to 8 and Y is passed back as it came.
        a_riX = a_riX > 8 ? 8 : a_riX;  // the module clamps
        (void)a_riY;
    }
    void Log(std::string a_s) { m_Log.push_back(std::move(a_s)); }
    bool m_bVibrationReported = false;
    int m_iReported = -1;
    std::vector<std::string> m_Log;
};

TEST(CKR5GameManagerOptions, ApplyingRunsTheSevenStepsInOrder)
{
    SR5Frame f;
    CR5OptionTargets targets;
    f.m_Manager.m_pOptionTargets = &targets;
    SOptionsData data;
    data.m_uLanguage = 3;
    data.m_u8Subtitles = 0;
    data.m_uOutputConfiguration = 2;
    data.m_fSoundsVolume = 0.5f;
    data.m_fSpeechVolume = 0.25f;
    data.m_fMusicVolume = 0.75f;
    data.m_u8Vibration = 1;
    data.m_i32ScreenOffsetX = 20;
    data.m_i32ScreenOffsetY = -3;
    targets.m_bVibrationReported = false;  // the input module has none
    targets.m_iReported = 3;
    f.m_Manager.InternApplyOptions(data, true);
    // The log fixes the order in which the modules are set. The music volume 0.75 goes out as the
    // streams volume, between the output volume 1 and the speech. Output index 2 is sent as
    // configuration 3. The two calls that read values back are not logged.
    std::vector<std::string> const expected = {"language 3", "subtitles off", "volumes 1 0.75 0.25 0.5",
                                               "vibration on", "output 3", "offset 20 -3"};
    EXPECT_EQ(targets.m_Log, expected);
    EXPECT_EQ(data.m_u8Vibration, 0) << "what the input module reports";
    // The target reports configuration 3, which is turned back into index 2. The options hold the
    // index, not the configuration number.
    EXPECT_EQ(data.m_uOutputConfiguration, 2u);
    EXPECT_EQ(data.m_i32ScreenOffsetX, 8) << "read back after the module's clamp";
    EXPECT_EQ(data.m_i32ScreenOffsetY, -3);
    // Without vibration the step is skipped and the byte kept.
    targets.m_Log.clear();
    data.m_u8Vibration = 1;
    f.m_Manager.InternApplyOptions(data, false);
    // One entry fewer than before: the vibration call is missing and the rest are still made. With
    // no call there is no report either, so the byte keeps its 1.
    EXPECT_EQ(targets.m_Log.size(), 5u);
    EXPECT_EQ(data.m_u8Vibration, 1);
    f.m_Manager.m_pOptionTargets = nullptr;
}

TEST(CKR5GameManagerOptions, TheOutputIndexIsReadBackFromTheTable)
{
    SR5Frame f;
    CR5OptionTargets targets;
    f.m_Manager.m_pOptionTargets = &targets;
    struct SCase
    {
        uint32_t m_uIndex;
        int m_iReported;  // -1: not reported
        char const* m_szSet;
        uint32_t m_uIndexAfter;
    };
    // Indexes 0, 1 and 2 stand for configurations 0, 1 and 3. The reported configuration is looked
    // up to give the new index, so a report of 3 turns index 0 into 2. An index past the table
    // sends configuration 0, but the stored index changes only if a known configuration is
    // reported, as the last row shows.
    SCase const aCases[] = {
        {2, 0, "output 3", 0},   {1, 1, "output 1", 1},   {0, 3, "output 0", 2},
        {2, 2, "output 3", 2},   // 2 is no configuration of the table: unchanged
        {1, -1, "output 1", 1},  // nothing reported: unchanged
        {5, 0, "output 0", 0},   // past the table: the first configuration
        {0xFFFFFFFF, -1, "output 0", 0xFFFFFFFF},
    };
    for (SCase const& c : aCases)
    {
        SOptionsData data;
        data.m_uOutputConfiguration = c.m_uIndex;
        targets.m_iReported = c.m_iReported;
        targets.m_Log.clear();
        f.m_Manager.InternApplyOptions(data, false);
        ASSERT_GE(targets.m_Log.size(), 4u);
        // Without the vibration step the output comes fourth, after language, subtitles and
        // volumes; with it, the output would move one place down.
        EXPECT_EQ(targets.m_Log[3], c.m_szSet) << c.m_uIndex;
        EXPECT_EQ(data.m_uOutputConfiguration, c.m_uIndexAfter) << c.m_uIndex << " " << c.m_iReported;
    }
    f.m_Manager.m_pOptionTargets = nullptr;
}

TEST(CKR5GameManagerOptions, VolumesThatAreNoNumberAreSilence)
{
    SR5Frame f;
    CR5OptionTargets targets;
    f.m_Manager.m_pOptionTargets = &targets;
    SOptionsData data;
    data.m_fSoundsVolume = std::numeric_limits<float>::quiet_NaN();
    data.m_fMusicVolume = std::numeric_limits<float>::quiet_NaN();
    data.m_fSpeechVolume = 0.5f;
    f.m_Manager.InternApplyOptions(data, false);
    ASSERT_GE(targets.m_Log.size(), 3u);
    // The two volumes that are not numbers, music and sounds, go out as 0, while the output and
    // the speech keep their values. The options themselves are corrected as well, so the bad value
    // does not come back at the next apply.
    EXPECT_EQ(targets.m_Log[2], "volumes 1 0 0.5 0");
    EXPECT_EQ(data.m_fSoundsVolume, 0.0f);
    f.m_Manager.m_pOptionTargets = nullptr;
}

TEST(CKR5GameManagerOptions, DefaultsCopiesAndTheOptionsPostLoad)
{
    SR5Frame f;
    CR5OptionTargets targets;
    f.m_Manager.m_pOptionTargets = &targets;
    // The system's language is the third of the game's.
    f.m_Loc.m_Loc.m_ui16NbLanguages = 3;
    // The option holds a position in this list and not the language code: the system's code 9 is
    // found in entry 2, so the language becomes 2.
    f.m_Loc.m_Loc.m_aui32LanguageCodes[0] = 1;
    f.m_Loc.m_Loc.m_aui32LanguageCodes[1] = 5;
    f.m_Loc.m_Loc.m_aui32LanguageCodes[2] = 9;
    f.m_Loc.m_Loc.m_ui32SystemLanguage = 9;
    // A value other than the default, so that finding 1.0 afterwards shows it was replaced.
    f.m_Manager.m_oOptionsData.m_fMusicVolume = 0.1f;
    f.m_Manager.ApplyDefaultOptions();
    SOptionsData const& o = f.m_Manager.m_oOptionsData;
    EXPECT_EQ(o.m_uLanguage, 2u);
    EXPECT_EQ(o.m_u8Subtitles, 1);
    EXPECT_EQ(o.m_fMusicVolume, 1.0f);
    // The temporary copy receives the defaults as well; otherwise applying it later would bring
    // back older values.
    EXPECT_EQ(f.m_Manager.m_oTempOptionsData.m_uLanguage, 2u);
    ASSERT_FALSE(targets.m_Log.empty());
    EXPECT_EQ(targets.m_Log[0], "language 2");
    EXPECT_NE(std::find(targets.m_Log.begin(), targets.m_Log.end(), "vibration off"), targets.m_Log.end())
        << "the options in force are applied with vibration";
    // The temporary copy is applied without it.
    targets.m_Log.clear();
    f.m_Manager.m_oTempOptionsData.m_uLanguage = 4;
    // Applying the temporary options tries them out on the modules. They reach the options in
    // force through CopyTempToOptionsData.
    f.m_Manager.ApplyTempOptionsData();
    EXPECT_EQ(targets.m_Log[0], "language 4");
    EXPECT_EQ(std::find(targets.m_Log.begin(), targets.m_Log.end(), "vibration off"), targets.m_Log.end());
    f.m_Manager.CopyTempToOptionsData();
    EXPECT_EQ(f.m_Manager.m_oOptionsData.m_uLanguage, 4u);
    // The options record's post-load applies what was read, with vibration.
    targets.m_Log.clear();
    f.m_Manager.m_oOptionsData.m_uLanguage = 6;
    EXPECT_EQ(f.m_Manager.PostLoad(eSerializationOptions), 1);
    ASSERT_FALSE(targets.m_Log.empty());
    EXPECT_EQ(targets.m_Log[0], "language 6");
    // The fourth entry is the vibration and not the output, which shows that this path applies the
    // options with the vibration step included.
    EXPECT_EQ(targets.m_Log[3], "vibration off");
    f.m_Manager.m_pOptionTargets = nullptr;
}

// ---- Host calls -------------------------------------------------------------------------------

TEST(CKR5GameManagerHost, WithoutAHostTheGameStartsAlive)
{
    // Checked first because a host left installed by an earlier test would answer the calls below
    // in place of the defaults.
    ASSERT_EQ(IKMirrorEntityHost::Get(), nullptr);
    EXPECT_EQ(KR5HostDifficultyLvl(), 1u);
    EXPECT_EQ(KR5HostHeartCount(), 4u);
    EXPECT_EQ(KR5HostStoredHealth(), 0u);
    EXPECT_EQ(KR5HostStoredShield(), 0u);
    KR5HostGameManagerMessage("KMSG_R5_GM_THE_END");  // goes nowhere
    // A host that answers nothing of its own answers the same.
    CR5FrameHost host;
    // CR5FrameHost does not override these two questions, so the base host answers them, with the
    // same values as when no host is installed.
    EXPECT_EQ(KR5HostDifficultyLvl(), 1u);
    EXPECT_EQ(KR5HostHeartCount(), 4u);
    KR5HostGameManagerMessage("KMSG_R5_GM_THE_END");
    // One entry, though the message was sent twice: the first was sent before the host existed and
    // was dropped, not kept for later.
    EXPECT_EQ(host.m_Log, std::vector<std::string>{"gm KMSG_R5_GM_THE_END"});
}
}  // namespace

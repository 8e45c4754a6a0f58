// The game flow's states on a test clock: every row of the transition table
// scripted over frames, with what each state starts, stops, plays, posts and
// sends; scripted videos (frame counter, playing flag), recording interfaces
// over bare players, a recording host, a game loop
// whose clock the pause requests stop, and level groups that log the death
// messages.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInterface.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/IKR5DeathHook.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKLifeService.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KModules/KSL/CKWave.h"

namespace
{
using SR5StLog = std::vector<std::string>;

// Indexed by state number, so the order must follow the state enumeration; a name out of place
// would make the traces below name the wrong state.
char const* const s_aszR5StStates[] = {"Opening", "Video",   "Logos",  "OnBoot",        "LanguageUI",
                                       "VideoSouvenir", "PostCardSouvenir", "Pause", "InGame", "Dead",
                                       "TheEnd", "TipsBonusHelp", "Idle"};

std::string R5StName(uint8_t a_u8State)
{
    // A number past the last state prints as "none", which the traces show for the first state
    // entered.
    return a_u8State < eR5GMStateCount ? s_aszR5StStates[a_u8State] : "none";
}

// The frame's clock: the real step and the run state are the test's.
class CR5StClock : public IKTime
{
public:
    // Time does not pass by itself: SR5States::Frame writes the real step and the run state
    // straight into the clock.
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// A video that answers the frames the test sets and logs what it is told.
class CR5StVideo : public WIN32_CKVideo
{
public:
    CR5StVideo(char const* a_szName, SR5StLog* a_pLog) : m_szName(a_szName), m_pLog(a_pLog)
    {
        // Loaded from the start, because the key-frame functions ignore a video without this flag.
        m_ui32Flags |= eFlagLoaded;
    }
    unsigned GetCurVideoFrame() const override { return m_uFrame; }
    unsigned GetVideoFrameNb() const override { return m_uCount; }
    int PlayVideo(unsigned int a_uMode, bool a_bLoop) override
    {
        // The number logged is the first argument as passed. Flow videos log 1; a post card logs
        // its start frame, which for card 0 is also 1, with "loop" behind it.
        m_pLog->push_back(std::string("play ") + m_szName + " " + std::to_string(a_uMode) + (a_bLoop ? " loop" : ""));
        m_ui32Flags |= eFlagPlaying;
        return 1;
    }
    void StopVideo() override
    {
        m_pLog->push_back(std::string("stop ") + m_szName);
        // The playing flag is kept by hand here, since IsPlaying is what the states ask to see
        // whether a video has ended.
        m_ui32Flags &= ~uint32_t(eFlagPlaying);
    }
    void Pause() override
    {
        m_pLog->push_back(std::string("pause ") + m_szName);
        // Logged and then passed on to the base, so the base keeps its own pause state.
        IKVideo::Pause();
    }
    void Resume() override
    {
        m_pLog->push_back(std::string("resume ") + m_szName);
        IKVideo::Resume();
    }
    // The video runs out by itself: the playing flag goes, yet nothing is logged, so a "stop" in a
    // trace comes from the state's leave.
    void End() { m_ui32Flags &= ~uint32_t(eFlagPlaying); }
    // Borrowed, as is the log: the names passed in are string literals and the log belongs to the
    // test.
    char const* m_szName;
    SR5StLog* m_pLog;
    // Frame 0 of 0 unless a test sets them, the case in which the help ends at its first update.
    unsigned m_uFrame = 0;
    unsigned m_uCount = 0;
};

// An interface over a bare player whose start and stop are logged.
template <class TInterface>
class TR5StInterface : public TInterface
{
public:
    TR5StInterface(char const* a_szName, SR5StLog* a_pLog) : m_szName(a_szName), m_pLog(a_pLog)
    {
        // The player is a plain member of the double, so the interface counts as having one
        // without any file being loaded.
        this->m_pFlashUI = &m_UI;
    }
    // Detached before the base destructor runs, because m_UI is destroyed before the base and the
    // pointer would be left dangling.
    ~TR5StInterface() override { this->m_pFlashUI = nullptr; }
    void StartInterface() override
    {
        // Logged before the base does its work, so anything that work logs comes after this entry.
        m_pLog->push_back(std::string("start ") + m_szName);
        TInterface::StartInterface();
    }
    void StopInterface() override
    {
        m_pLog->push_back(std::string("stop ") + m_szName);
        TInterface::StopInterface();
    }
    char const* m_szName;
    SR5StLog* m_pLog;
    CKFlashUI m_UI;
};

// A host that logs the end of the game and the HUD's colorization.
class CR5StHost : public IKMirrorEntityHost
{
public:
    // Puts itself in place as the host that the states find through IKMirrorEntityHost::Get, for
    // as long as it lives.
    explicit CR5StHost(SR5StLog* a_pLog) : m_pLog(a_pLog) { Install(this); }
    ~CR5StHost() override { Install(nullptr); }
    // The spawn and level calls do nothing; the flow under test needs just the end game, sound and
    // colour calls.
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    void UnlockEverySpawnPoints() override { m_pLog->push_back("host unlocks every spawn point"); }
    void OnSoundPlay(CKSound&) override { m_pLog->push_back("host plays a sound"); }
    void OnSoundStop(CKSound&) override { m_pLog->push_back("host stops a sound"); }
    void LaunchEndGameGs() override { m_pLog->push_back("host launches the end game"); }
    void UpdateScreenColorization(CColor a_Color) override
    {
        // Red, green, blue, alpha: transparent white shows as "255 255 255 0" when Opening is
        // left.
        m_pLog->push_back("host colorization " + std::to_string(a_Color.r) + " " + std::to_string(a_Color.g) + " " +
                          std::to_string(a_Color.b) + " " + std::to_string(a_Color.a));
    }
    SR5StLog* m_pLog;
};

// A group that logs the messages it is sent.
class CR5StGroup : public TKTestClass<1, 1581, IKGroup<IKHook>>
{
public:
    CR5StGroup(char const* a_szName, SR5StLog* a_pLog) : m_szName(a_szName), m_pLog(a_pLog) {}
    int GetParentClassID() const override { return -1; }
    unsigned MessageProc(unsigned short a_u16Id, void*) override
    {
        // The raw message number goes into the log: in the traces 9729 is the death message and
        // 9730 the one that ends it.
        m_pLog->push_back(m_szName + std::string(" ") + std::to_string(a_u16Id));
        return 0;
    }
    // Puts the child in front of its siblings, so several would be walked in the reverse order of
    // adoption. The link is written into the child, which is not owned.
    void Adopt(CR5StGroup& a_rChild)
    {
        a_rChild.m_pNext = m_pFirstChild;
        m_pFirstChild = &a_rChild;
    }
    // In front as well, and written into the hook's own link, so one hook can be held by one group
    // at a time.
    void Hold(IKHook& a_rHook)
    {
        a_rHook.m_pNext = m_pFirstHook;
        m_pFirstHook = &a_rHook;
    }
    char const* m_szName;
    SR5StLog* m_pLog;
};

// Logs like the group double, which lets a trace show that hooks are reached after their group and
// before its sub-groups.
class CR5StHook : public TKTestClass<2, 1582, IKHook>
{
public:
    CR5StHook(char const* a_szName, SR5StLog* a_pLog) : m_szName(a_szName), m_pLog(a_pLog) {}
    unsigned MessageProc(unsigned short a_u16Id, void*) override
    {
        m_pLog->push_back(m_szName + std::string(" ") + std::to_string(a_u16Id));
        return 0;
    }
    char const* m_szName;
    SR5StLog* m_pLog;
};

// The death hook's double: active while the test says so.
class CR5StDeathHook : public IKR5DeathHook
{
public:
    // Starts asleep, so that both the wake on entering Dead and the sleep on leaving it show up in
    // the log.
    explicit CR5StDeathHook(SR5StLog* a_pLog) : m_pLog(a_pLog) { m_u32Flags = eLifeAsleep; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        // Answers to the death hook's ident itself and leaves the other idents to the base; Dead
        // also asks whether it is a hook at all.
        return a_uIdent == c_uIdent || IKR5DeathHook::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 2; }
    unsigned GetClassID() const override { return 266; }
    unsigned MessageProc(unsigned short a_u16Id, void*) override
    {
        m_pLog->push_back("death hook " + std::to_string(a_u16Id));
        return 0;
    }
    // Independent of the asleep bit: a test can have the hook awake and its effect finished, which
    // is what ends Dead.
    bool IsDeathFxActive() const override { return m_bActive; }
    bool m_bActive = false;
    SR5StLog* m_pLog;
};

// The life service wakes and puts to sleep by the asleep bit, logging it.
class CR5StLives : public TKTestClass<1, 1583, IKLifeService>
{
public:
    explicit CR5StLives(SR5StLog* a_pLog) : m_pLog(a_pLog) {}
    void AwakeLife(IKLife* a_pLife, bool a_bAwake, IKLifeBundle*) override
    {
        m_pLog->push_back(a_bAwake ? "death hook awake" : "death hook asleep");
        // The bit has to change as well as being logged, because the leave of Dead reads it to
        // decide whether the hook still needs putting to sleep.
        a_pLife->m_u32Flags = a_bAwake ? (a_pLife->m_u32Flags & ~uint32_t(eLifeAsleep))
                                       : (a_pLife->m_u32Flags | eLifeAsleep);
    }
    SR5StLog* m_pLog;
};

// The manager whose state changes are logged as they happen.
class CR5StManager : public CKR5GameManager
{
public:
    // An entry is logged before the state's own enter work.
    void Note(uint8_t a_u8Row, STATE_EVENT a_eEvent, uint8_t a_u8State)
    {
        // Just entries are noted; a leave shows through what it stops or sends. Without a log
        // nothing is written, which the set-up and tear-down use.
        if (a_eEvent == eStateEnter && m_pLog)
        {
            m_pLog->push_back("enter " + R5StName(a_u8Row) + " from " + R5StName(a_u8State));
        }
    }
// Each state function is overridden to note the entry and then run the real one. As the calls are
// virtual, the restart inside Video is noted too, as "enter Video from Video".
#define R5_ST_ROW(Name, Index)                                                      \
    uint8_t Name(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State) override \
    {                                                                               \
        Note(Index, a_eEvent, a_u8State);                                           \
        return CKR5GameManager::Name(a_pTime, a_eEvent, a_u8State);                 \
    }
    // The numbers are the state numbers and index the names above, so each must match its
    // function.
    R5_ST_ROW(UpdateStateOpening, 0)
    R5_ST_ROW(UpdateStateVideo, 1)
    R5_ST_ROW(UpdateStateLogos, 2)
    R5_ST_ROW(UpdateStateOnBoot, 3)
    R5_ST_ROW(UpdateStateLanguageUI, 4)
    R5_ST_ROW(UpdateStateVideoSouvenir, 5)
    R5_ST_ROW(UpdateStatePostCardSouvenir, 6)
    R5_ST_ROW(UpdateStatePause, 7)
    R5_ST_ROW(UpdateStateInGame, 8)
    R5_ST_ROW(UpdateStateDead, 9)
    R5_ST_ROW(UpdateStateTheEnd, 10)
    R5_ST_ROW(UpdateStateTipsBonusHelp, 11)
    R5_ST_ROW(UpdateStateIdle, 12)
#undef R5_ST_ROW
    SR5StLog* m_pLog = nullptr;
};

class CR5StStage : public CKR5GameStage
{
public:
    // Which stage is the current level is decided by this flag, switched through
    // SR5States::InMenuLevel.
    bool GetMatchesThisLevel() override { return m_bCurrent; }
    bool m_bCurrent = false;
};

// An input module with the menus' "Flash Manager" dictionary (actions 0-15
// at states 0-15) and the game manager's "R5GameManager" (actions 0 and 1
// at states 16 and 17).
struct SR5StInput
{
    SR5StInput()
    {
        // Sixteen menu actions and two game actions make 18 states; the empty parentheses set them
        // all to 0, nothing pressed.
        m_Input.m_pStates = new uint8_t[18]();
        m_Input.m_u8DicoCount = 2;
        m_Input.m_u8ConfigCount = 1;
        // Names and dictionaries are parallel arrays: index 0 is "Flash Manager" and index 1 is
        // "R5GameManager", with a single configuration each.
        m_Input.m_pDicoNameIds = new uint32_t[2]{GetIdFromString("Flash Manager"), GetIdFromString("R5GameManager")};
        m_Input.m_ppDicos = new CKInputDico*[2]{new CKInputDico[1], new CKInputDico[1]};
        for (uint8_t d = 0; d < 2; ++d)
        {
            CKInputDico& r = m_Input.m_ppDicos[d][0];
            r.m_pInput = &m_Input;
            r.m_u8ActionCount = d == 0 ? 16 : 2;
            r.m_pIndexes = new uint8_t[r.m_u8ActionCount];
            for (uint8_t i = 0; i < r.m_u8ActionCount; ++i)
            {
                // The menu dictionary maps action i to state i, the game one to state 16 + i. So
                // action 0 of the two dictionaries can be pressed separately.
                r.m_pIndexes[i] = uint8_t(d == 0 ? i : 16 + i);
            }
        }
    }
    CKInputDico* GameDico() const { return &m_Input.m_ppDicos[1][0]; }
    // Stays pressed until released with false, and acts again on every frame in between.
    void Press(int a_iState, bool a_bOn = true) { m_Input.m_pStates[a_iState] = a_bOn ? 1 : 0; }
    static constexpr int c_iMenuAction = 0;   // + the "Flash Manager" action
    static constexpr int c_iGameAction = 16;  // + the "R5GameManager" action
    CKInput m_Input;
};

// The world of the states: yellow pages with a game loop and its clock, the
// input, sounds and languages; the host; the manager with its
// structure, the menu stage (entry 0) and a play stage; the four interfaces;
// the scripted videos; the five base groups and the boss group.
struct SR5States
{
    SR5States()
    {
        // The pages are filled before the manager is initialized, so that it starts in a complete
        // world.
        m_World.m_pPages->SetGameLoop(&m_Loop);
        m_Time.Initialize();
        m_Time.Start();
        m_World.m_pPages->SetTimeManager(&m_Time);
        m_Loop.m_pTimeManager = &m_Time;
        m_World.m_pPages->SetInputModule(&m_Input.m_Input);
        m_World.m_pPages->SetSoundModule(&m_Sounds);
        m_World.m_pPages->SetLocManager(&m_Loc);
        // The life service double takes root 1 of the core, so waking and sleeping the death hook
        // ends up in the log.
        m_World.m_Core.m_apRoots[1] = &m_Lives;
        EXPECT_EQ(m_Manager.InitializeManager(), 1);
        // The structure comes from the manager, so it can be read just after the initialization
        // above.
        m_pStructure = m_Manager.GetR5GameStructure();
        m_pStructure->m_aStages.Add(&m_Menu);
        m_pStructure->m_aStages.Add(&m_Play);
        // Two levels are enough: level 0 for the menu and level 3 for play, in entries 0 and 4 of
        // the stage table.
        m_Menu.m_i32Level = 0;
        m_Play.m_i32Level = 3;
        m_Manager.m_apLevelStages[0] = &m_Menu;
        m_Manager.m_apLevelStages[4] = &m_Play;
        m_Manager.m_pFlashMenuOutGame = &m_Main;
        m_Manager.m_pFlashMenuInGame = &m_PauseUI;
        m_Manager.m_pFlashInGame = &m_Hud;
        m_Manager.m_pFlashInGameBoss = &m_BossHud;
        m_Manager.m_pInputDico = m_Input.GameDico();
        m_Manager.m_vLogoVideos.Add(&m_Logo);
        m_Manager.m_pPressStartVideo = &m_PressStart;
        m_Manager.m_vDemoVideos.Add(&m_Demo1);
        m_Manager.m_vDemoVideos.Add(&m_Demo2);
        m_Manager.m_pMenuVideo = &m_MenuVideo;
        m_Manager.m_pTipsBonusHelpVideo = &m_Help;
        // Short round values, so that a few frames of 0.5 to 2 s reach them exactly.
        m_Manager.m_fAttractDelay = 2.0f;
        m_Manager.m_fPressStartDuration = 3.0f;
        // Base groups 1-5 and the boss group; group 3 holds a hook and a
        // sub-group with its own hook; group 5 holds the death hook.
        for (unsigned u = 0; u < 5; ++u)
        {
            m_Manager.m_apLevelObjects[u] = &m_aGroups[u];
        }
        m_aGroups[2].Hold(m_Hook3);
        // Gives the message walk something to descend into; the death test expects group 3, hook
        // 3, group 3.1 and hook 3.1 in that order.
        m_aGroups[2].Adopt(m_Sub3);
        m_Sub3.Hold(m_SubHook);
        m_aGroups[4].Hold(m_DeathHook);
        m_Manager.m_pBossGroup = &m_Boss;
        m_Manager.m_pDeathHook = &m_DeathHook;
        // Attached last, so the manager notes no entries during the set-up.
        m_Manager.m_pLog = &m_Log;
    }
    ~SR5States()
    {
        // The order of the tear-down matters. The log goes first and then the state is left while
        // everything it stops still exists; after that the manager loses each pointer into this
        // struct, and just then is it destroyed.
        m_Manager.m_pLog = nullptr;
        m_Manager.ChangeState(eR5GMNoState);
        for (IKSerializable*& p : m_Manager.m_apLevelObjects)
        {
            p = nullptr;
        }
        m_Manager.m_pBossGroup = nullptr;
        m_Manager.m_pDeathHook = nullptr;
        m_Manager.m_pFlashMenuOutGame = nullptr;
        m_Manager.m_pFlashMenuInGame = nullptr;
        m_Manager.m_pFlashInGame = nullptr;
        m_Manager.m_pFlashInGameBoss = nullptr;
        // The stages are members of this struct and not the structure's own, so the list is
        // emptied before the manager comes down.
        m_pStructure->m_aStages.m_u32Count = 0;
        m_Manager.DestroyManager();
        // The rest undoes the constructor's wiring, so that the pages keep no pointer to members
        // about to be destroyed.
        m_World.m_Core.m_apRoots[1] = nullptr;
        m_World.m_pPages->SetLocManager(nullptr);
        m_World.m_pPages->SetSoundModule(nullptr);
        m_World.m_pPages->SetInputModule(nullptr);
        m_World.m_pPages->SetTimeManager(nullptr);
        m_Loop.m_pTimeManager = nullptr;
        m_World.m_pPages->SetGameLoop(nullptr);
        m_Time.Destroy();
    }
    void InMenuLevel(bool a_bMenu)
    {
        // One flag is the opposite of the other, so exactly one stage is current after this call.
        // Before it, neither is.
        m_Menu.m_bCurrent = a_bMenu;
        m_Play.m_bCurrent = !a_bMenu;
    }
    // One frame of a_fReal seconds on the frame's clock (running unless said).
    void Frame(float a_fReal = 0.0f, int32_t a_i32State = IKTime::eRunning)
    {
        // Just the real delta is set, the one the idle and press-start timers read.
        m_Clock.m_afDeltas[IKTime::eReal] = a_fReal;
        m_Clock.m_i32State = a_i32State;
        m_Manager.Update(&m_Clock);
    }
    // The log since the last call, as one line per entry.
    std::string Take()
    {
        // Emptying the log here lets a test check one stretch of the flow at a time.
        std::string s;
        for (std::string const& r : m_Log)
        {
            s += r + "\n";
        }
        m_Log.clear();
        return s;
    }
    // Asks the game loop's clock, the one the pause requests stop, and not the frame clock that
    // the test sets itself.
    bool GamePaused() const { return m_Time.GetTime()->GetState() == IKTime::ePaused; }
    std::string State() const { return R5StName(m_Manager.GetCurrentState()); }

    // Declared first and so destroyed last, as nearly all the doubles below hold a pointer to it.
    SR5StLog m_Log;
    CKTestWorld m_World;
    CKGameLoop m_Loop;
    CTimeManager m_Time;
    SR5StInput m_Input;
    CKSoundManager m_Sounds;
    CLocManager m_Loc;
    CR5StLives m_Lives{&m_Log};
    CR5StHost m_Host{&m_Log};
    CR5StClock m_Clock;
    // Declared before the interfaces, videos and groups, which are therefore destroyed before it.
    // This is why the destructor has to take their pointers out of the manager by hand.
    CR5StManager m_Manager;
    CKR5GameStructure* m_pStructure = nullptr;
    CR5StStage m_Menu;
    CR5StStage m_Play;
    TR5StInterface<CKR5FlashMenuOutGame> m_Main{"main", &m_Log};
    TR5StInterface<CKR5FlashMenuInGame> m_PauseUI{"pause", &m_Log};
    TR5StInterface<CKR5FlashInGame> m_Hud{"hud", &m_Log};
    TR5StInterface<CKR5FlashInGameBoss> m_BossHud{"boss hud", &m_Log};
    // None of the videos has frames or plays at the start; a test sets the frame, the count or the
    // end itself.
    CR5StVideo m_Logo{"logo", &m_Log};
    CR5StVideo m_PressStart{"press start", &m_Log};
    CR5StVideo m_Demo1{"demo 1", &m_Log};
    CR5StVideo m_Demo2{"demo 2", &m_Log};
    CR5StVideo m_MenuVideo{"menu", &m_Log};
    CR5StVideo m_Help{"help", &m_Log};
    CR5StVideo m_PostCard{"post card", &m_Log};
    CR5StVideo m_Souvenir{"souvenir", &m_Log};
    CR5StGroup m_aGroups[5] = {{"group 1", &m_Log}, {"group 2", &m_Log}, {"group 3", &m_Log},
                               {"group 4", &m_Log}, {"group 5", &m_Log}};
    CR5StGroup m_Sub3{"group 3.1", &m_Log};
    CR5StGroup m_Boss{"boss group", &m_Log};
    CR5StHook m_Hook3{"hook 3", &m_Log};
    CR5StHook m_SubHook{"hook 3.1", &m_Log};
    CR5StDeathHook m_DeathHook{&m_Log};
};

// ---- The transition table, one scripted row each ---------------------------------------------

struct SR5StRow
{
    char const* m_szRow;
    // Set-up steps can clear the log, so the trace holds the part of the script the row is about.
    std::function<void(SR5States&)> m_Script;  // set-up and frames; what it leaves in the log is checked
    char const* m_szTrace;
};

TEST(CKR5GameManagerStates, EveryRowOfTheTransitionTable)
{
    // The traces compare whole logs in order, so an extra start or stop fails a row just as a
    // missing one does.
    SR5StRow const aRows[] = {
        {"level start -> Opening: menu level, opening state not 0",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             // With any opening state but 0 the level start goes straight to the menu, as here
             // after a game was played.
             f.m_Manager.m_eMenuOutGameOpeningState = eMenuOpeningGame;
             f.m_Manager.InitializeState();
         },
         "enter Opening from none\nstart main\nplay menu 1\n"},
        {"level start -> Idle: menu level, opening state 0",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             f.m_Manager.InitializeState();
         },
         "enter Idle from none\n"},
        {"level start -> InGame: another level, then a restart",
         [](SR5States& f)
         {
             f.InMenuLevel(false);
             f.m_Manager.InitializeState();
             // Idle first, so that the restart has to enter InGame anew and both HUDs start again.
             f.m_Manager.ChangeState(eR5GMIdle);
             f.m_Manager.Restart();
         },
         "enter InGame from none\nstart hud\nstart boss hud\nstop hud\nstop boss hud\nenter Idle from InGame\n"
         "enter InGame from Idle\nstart hud\nstart boss hud\n"},
        {"any -> OnBoot: the game starts in the menu level",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             f.m_Manager.ChangeState(eR5GMInGame);
             // Drops the entries of getting into InGame; the trace starts with what StartGame
             // causes.
             f.m_Log.clear();
             f.m_Manager.StartGame();
         },
         "stop hud\nstop boss hud\nenter OnBoot from InGame\n"},
        {"OnBoot -> Logos: fewer than 2 languages, one frame later",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             // One language leaves nothing to choose, so the language screen is passed over.
             f.m_Loc.m_ui16NbLanguages = 1;
             f.m_Manager.ChangeState(eR5GMOnBoot);
             // This frame is used up by the boot wait; the second one makes the decision.
             f.Frame();
             f.m_Log.push_back("after the first frame: " + f.State());
             f.Frame();
         },
         "enter OnBoot from none\nafter the first frame: OnBoot\nenter Logos from OnBoot\nplay logo 1\n"},
        {"OnBoot stays outside the menu level",
         [](SR5States& f)
         {
             f.InMenuLevel(false);
             f.m_Manager.ChangeState(eR5GMOnBoot);
             f.Frame();
             // Two frames would be enough to leave in the menu level, so still being in OnBoot
             // shows that the level holds it back.
             f.Frame();
             f.m_Log.push_back(f.State());
         },
         "enter OnBoot from none\nOnBoot\n"},
        {"OnBoot -> LanguageUI: 2 languages and none known",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             // The language option is left as the manager starts with it, which stands for none
             // known.
             f.m_Loc.m_ui16NbLanguages = 2;
             f.m_Manager.ChangeState(eR5GMOnBoot);
             f.Frame();
             f.Frame();
         },
         "enter OnBoot from none\nenter LanguageUI from OnBoot\nstart main\n"},
        {"LanguageUI -> Idle, then Logos: a language was chosen",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             f.m_Manager.ChangeState(eR5GMLanguageUI);
             f.Frame();
             f.m_Log.push_back("nothing chosen: " + f.State());
             f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32LanguageChosen;
             // One frame carries two changes: LanguageUI gives way to Idle, and Idle is left for
             // Logos in the same update.
             f.Frame();
         },
         "enter LanguageUI from none\nstart main\nnothing chosen: LanguageUI\nstop main\nenter Idle from LanguageUI\n"
         "enter Logos from Idle\nplay logo 1\n"},
        {"Logos -> Idle, then Video: the logo ended; the press-start video comes",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             f.m_Manager.ChangeState(eR5GMLogos);
             f.Frame();
             // The logo runs out by itself, so the "stop logo" in the trace comes from leaving the
             // state.
             f.m_Logo.End();
             // Again two changes in one frame: Idle does not last, and the press-start video is
             // the next one chosen.
             f.Frame();
         },
         "enter Logos from none\nplay logo 1\nstop logo\nenter Idle from Logos\nenter Video from Idle\n"
         "play press start 1\nstart main\n"},
        {"Video -> Video: the press-start time runs out; the demo goes back to press start",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             f.m_Manager.m_pNextVideo = &f.m_PressStart;
             f.m_Manager.ChangeState(eR5GMVideo);
             // 2 s of the 3 s press-start time: still the same video.
             f.Frame(2.0f);
             f.m_Log.push_back("at 2 s: " + f.State());
             // 2 + 1 = 3 s reaches the duration exactly, and the first demo starts.
             f.Frame(1.0f);
             f.m_Demo1.End();
             // The demo was started from Video with press start before it, so its end leads back
             // there and not to Opening.
             f.Frame();
         },
         "enter Video from none\nplay press start 1\nstart main\nat 2 s: Video\nstop press start\nstop main\n"
         "enter Video from Video\nplay demo 1 1\nstop demo 1\nenter Video from Video\nplay press start 1\n"
         "start main\n"},
        {"Video -> Opening: a demo started from the title menu ends, or is skipped",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             f.m_Manager.m_pNextVideo = &f.m_Demo2;
             // Opening comes first so that the return state of Video is Opening; the same demo
             // started after press start would go back to press start.
             f.m_Manager.ChangeState(eR5GMOpening);
             f.m_Manager.ChangeState(eR5GMVideo);
             f.Frame();
             f.m_Log.push_back("playing: " + f.State());
             // The demo is still playing here, so it is the skip action that ends it.
             f.m_Input.Press(SR5StInput::c_iGameAction + 0);
             f.Frame();
         },
         "enter Opening from none\nstart main\nplay menu 1\nhost colorization 255 255 255 0\nstop main\nstop menu\n"
         "enter Video from Opening\nplay demo 2 1\nplaying: Video\nstop demo 2\nenter Opening from Video\n"
         "start main\nplay menu 1\n"},
        {"Opening -> Video: the attract delay, the interface ready, a demo video",
         [](SR5States& f)
         {
             f.InMenuLevel(true);
             f.m_Manager.ChangeState(eR5GMOpening);
             // 1.5 s of the 2 s delay, all of it lost when the next frame has an action pressed.
             f.Frame(1.5f);
             f.m_Input.Press(SR5StInput::c_iMenuAction + 15);
             f.Frame(0.1f);
             f.m_Input.Press(SR5StInput::c_iMenuAction + 15, false);
             // Counted from zero again: 1.5 s, so the menu stays although more than 3 s have gone
             // by altogether.
             f.Frame(1.5f);
             f.m_Log.push_back("1.5 s idle: " + f.State());
             // 1.5 + 0.5 = 2 s starts the attract, yet without the ready flag no demo is taken.
             f.Frame(0.5f);
             f.m_Log.push_back("attract started, interface not ready: " + f.State());
             f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32DemoReady;
             // No time passes in this frame; the flag alone is what the menu was waiting for.
             f.Frame();
         },
         "enter Opening from none\nstart main\nplay menu 1\n1.5 s idle: Opening\n"
         "attract started, interface not ready: Opening\nhost colorization 255 255 255 0\nstop main\nstop menu\n"
         "enter Video from Opening\nplay demo 1 1\n"},
        {"PostCardSouvenir -> Opening: no current video",
         [](SR5States& f)
         {
             f.m_Manager.m_pNextVideo = nullptr;
             f.m_Manager.ChangeState(eR5GMPostCardSouvenir);
             // With nothing to show the post card screen closes at its first update, and the main
             // interface starts as it was not running.
             f.Frame();
         },
         "enter PostCardSouvenir from none\nenter Opening from PostCardSouvenir\nstart main\nplay menu 1\n"},
        {"InGame -> Pause: action 0 while the clock runs",
         [](SR5States& f)
         {
             f.m_Manager.ChangeState(eR5GMInGame);
             f.m_Input.Press(SR5StInput::c_iGameAction + 0);
             // The action is held while the frame's clock is paused and is refused; the next frame
             // has a running clock and the same press goes through.
             f.Frame(0.0f, IKTime::ePaused);
             f.m_Log.push_back("clock paused: " + f.State());
             f.Frame();
             f.m_Log.push_back(f.GamePaused() ? "game paused" : "game runs");
         },
         "enter InGame from none\nstart hud\nstart boss hud\nclock paused: InGame\nenter Pause from InGame\n"
         "start pause\ngame paused\n"},
        {"Pause, VideoSouvenir, PostCardSouvenir -> back: the interfaces' buttons",
         [](SR5States& f)
         {
             // The direct state changes stand for the buttons, since none of these states goes
             // back by itself while its video exists.
             f.m_Manager.ChangeState(eR5GMInGame);
             f.m_Manager.ChangeState(eR5GMPause);
             f.m_Manager.ChangeState(eR5GMInGame);
             f.m_Log.push_back(f.GamePaused() ? "game paused" : "game runs");
             f.m_Manager.m_pNextVideo = &f.m_Souvenir;
             f.m_Manager.ChangeState(eR5GMVideoSouvenir);
             // The main interface is started on this return to Opening but not on the later one
             // from the post cards, because leaving Opening for the post cards keeps it running.
             f.m_Manager.ChangeState(eR5GMOpening);
             f.m_Manager.m_pNextVideo = &f.m_PostCard;
             f.m_Manager.ChangeState(eR5GMPostCardSouvenir);
             f.m_Manager.ChangeState(eR5GMOpening);
         },
         "enter InGame from none\nstart hud\nstart boss hud\nenter Pause from InGame\nstart pause\nstop pause\n"
         "enter InGame from Pause\nstart hud\nstart boss hud\ngame runs\nstop hud\nstop boss hud\n"
         "enter VideoSouvenir from InGame\nplay souvenir 1\nstop souvenir\nenter Opening from VideoSouvenir\n"
         "start main\nplay menu 1\nhost colorization 255 255 255 0\nstop menu\nenter PostCardSouvenir from Opening\n"
         "play post card 1 loop\nstop post card\nenter Opening from PostCardSouvenir\nplay menu 1\n"},
        {"InGame -> Dead: the player's health reaches zero",
         [](SR5States& f)
         {
             // 255 points of damage against a health of 16 bring it to zero.
             f.m_pStructure->m_uPlayerHealth = 16;
             f.m_Manager.ChangeState(eR5GMInGame);
             f.m_Log.clear();
             // No frame is run: the state changes inside this call, so the trace holds the whole
             // entry into Dead.
             f.m_Manager.ExtPlayerTakeDamage(255);
             f.m_Log.push_back(f.State());
         },
         "stop hud\nstop boss hud\nenter Dead from InGame\ngroup 5 9729\ndeath hook 9729\ngroup 4 9729\n"
         "group 3 9729\nhook 3 9729\ngroup 3.1 9729\nhook 3.1 9729\ngroup 2 9729\ngroup 1 9729\nboss group 9729\n"
         "death hook awake\nDead\n"},
        {"Dead -> Idle, then InGame: the death hook finished; the level restarts",
         [](SR5States& f)
         {
             f.InMenuLevel(false);
             f.m_Manager.ChangeState(eR5GMDead);
             // Set before the first frame, or Dead would already end there.
             f.m_DeathHook.m_bActive = true;
             f.m_Log.clear();
             f.Frame();
             f.m_Log.push_back("active: " + f.State());
             f.m_DeathHook.m_bActive = false;
             f.Frame();
             // Idle after a death asks the loop for a new initialization; the flag shows that the
             // request was made, and the test then restarts the manager itself.
             f.m_Log.push_back(f.m_Loop.m_bPendingInitialization ? "restart requested" : "no restart");
             f.m_Manager.Restart();
         },
         "active: Dead\ngroup 5 9730\ndeath hook 9730\ngroup 4 9730\ngroup 3 9730\nhook 3 9730\ngroup 3.1 9730\n"
         "hook 3.1 9730\ngroup 2 9730\ngroup 1 9730\nboss group 9730\ndeath hook asleep\nenter Idle from Dead\n"
         "restart requested\nenter InGame from Idle\nstart hud\nstart boss hud\n"},
        {"any -> TheEnd -> InGame: the level logic's message, taken at the next frame",
         [](SR5States& f)
         {
             f.m_Manager.ChangeState(eR5GMInGame);
             f.m_Log.clear();
             // The message is just remembered. The log entry after it shows InGame still, and the
             // change comes with the first frame.
             f.m_Manager.MessageProc(0x266f, nullptr);
             f.m_Log.push_back("message taken: " + f.State());
             f.Frame();
             // TheEnd lasts a single update, so the second frame is back in the game with the
             // opening state set to 1.
             f.Frame();
             f.m_Log.push_back("opening state " + std::to_string(int(f.m_Manager.m_eMenuOutGameOpeningState)));
         },
         "message taken: InGame\nstop hud\nstop boss hud\nenter TheEnd from InGame\nhost unlocks every spawn point\n"
         "host launches the end game\nenter InGame from TheEnd\nstart hud\nstart boss hud\nopening state 1\n"},
        {"any -> TipsBonusHelp -> return state: the help message, then the help video's last frame",
         [](SR5States& f)
         {
             f.m_Manager.ChangeState(eR5GMInGame);
             f.m_Log.clear();
             // A count other than 0 keeps the help open at frame 0, since it ends when frame and
             // count are equal.
             f.m_Help.m_uCount = 40;
             f.m_Manager.MessageProc(0x2670, nullptr);
             f.Frame();
             f.m_Log.push_back(std::string(f.GamePaused() ? "game paused, " : "game runs, ") + f.State());
             f.m_Help.m_uFrame = 40;
             // Frame 40 of 40 would end the help; the held flag is what keeps it for this frame.
             f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32HelpHeld;
             f.Frame();
             f.m_Log.push_back("held: " + f.State());
             f.m_Manager.m_u32RequestFlags &= ~R5GMFlag::c_u32HelpHeld;
             // Nothing but the flag has changed, so the help ends, the game runs again and both
             // HUDs are started once more.
             f.Frame();
             f.m_Log.push_back(f.GamePaused() ? "game paused" : "game runs");
         },
         "enter TipsBonusHelp from InGame\nstart pause\nplay help 1\ngame paused, TipsBonusHelp\nheld: TipsBonusHelp\n"
         "stop help\nstop pause\nenter InGame from TipsBonusHelp\nstart hud\nstart boss hud\ngame runs\n"},
        {"any -> Idle: Stop and StartCurrentLevel",
         [](SR5States& f)
         {
             f.m_Manager.ChangeState(eR5GMPause);
             // Besides going to Idle this stops all four interfaces, as the four "stop" entries
             // after "enter Idle" show.
             f.m_Manager.Stop();
             f.m_Manager.ChangeState(eR5GMOpening);
             f.m_Manager.StartCurrentLevel();
         },
         "enter Pause from none\nstart pause\nstop pause\nenter Idle from Pause\n"
         "stop main\nstop pause\nstop hud\nstop boss hud\nenter Opening from Idle\n"
         "start main\nplay menu 1\nhost colorization 255 255 255 0\nstop main\nstop menu\nenter Idle from Opening\n"},
    };
    for (SR5StRow const& r : aRows)
    {
        // A fresh world for each row, so no flag, timer or pressed action carries over to the
        // next.
        SR5States f;
        r.m_Script(f);
        EXPECT_EQ(f.Take(), r.m_szTrace) << r.m_szRow;
    }
}

// ---- Key frames -------------------------------------------------------------------------------

TEST(CKR5GameManagerStates, KeyFrameSegmentsStartLoopAndPause)
{
    SR5States f;
    // The help video merely lends its frame counter; the key-frame functions are called directly
    // and no state is entered.
    CR5StVideo& v = f.m_Help;
    struct SCase
    {
        char const* m_szWhat;
        char m_cCall;  // s start, u update, p update with pause
        bool m_bLoaded;
        bool m_bPlaying;
        unsigned m_uFrame;
        unsigned m_uCount;
        unsigned m_uFrames;
        unsigned m_uKey;
        // The frame the video should be sent to. -1 works as the mark for no jump because the
        // targets are 1 or more.
        int32_t m_i32Goto;  // -1: no jump
        char const* m_szLog;
    };
    // The pairs sit on both sides of each limit. Key 2 of 500 frames starts at 1001 and ends
    // before 1001 + 500 = 1501, so 1500 stays and 1501 jumps. Key 3 of 10 frames has its pause
    // mark at 5 + 30 + 1 = 36, so 36 plays on and 37 pauses.
    SCase const aCases[] = {
        {"start: segment 2 of 500", 's', true, false, 0, 0, 500, 2, 1001, ""},
        {"start resumes a playing video", 's', true, true, 0, 0, 10, 3, 31, "resume help\n"},
        {"start: not loaded", 's', false, true, 0, 0, 10, 3, -1, ""},
        {"update inside the segment", 'u', true, true, 1500, 3000, 500, 2, -1, ""},
        {"update at the segment's end", 'u', true, true, 1501, 3000, 500, 2, 1001, ""},
        {"update at the last frame", 'u', true, true, 1200, 1200, 500, 2, 1001, ""},
        {"update: 0 and 0 never loop", 'u', true, true, 0, 0, 500, 0, -1, ""},
        {"pause up to half the segment", 'p', true, true, 36, 240, 10, 3, -1, ""},
        {"pause past half the segment", 'p', true, true, 37, 240, 10, 3, -1, "pause help\n"},
        {"pause: 0 and 0 never pause", 'p', true, true, 0, 0, 10, 0, -1, ""},
        {"pause: not loaded", 'p', false, true, 37, 240, 10, 3, -1, ""},
    };
    for (SCase const& c : aCases)
    {
        // All flags are written anew, which also clears a pause left by the case before.
        v.m_ui32Flags = (c.m_bLoaded ? IKVideo::eFlagLoaded : 0u) | (c.m_bPlaying ? IKVideo::eFlagPlaying : 0u);
        v.m_uFrame = c.m_uFrame;
        v.m_uCount = c.m_uCount;
        // Reset by hand, or a jump of the previous case would look like one of this case.
        v.m_i32GotoTarget = -1;
        f.m_Log.clear();
        if (c.m_cCall == 's')
        {
            f.m_Manager.FUIStartVideoKeyFrame(&v, c.m_uFrames, c.m_uKey);
        }
        else if (c.m_cCall == 'u')
        {
            f.m_Manager.FUIUpdateVideoKeyFrame(&v, c.m_uFrames, c.m_uKey);
        }
        else
        {
            f.m_Manager.FUIUpdateVideoKeyFrameWithPause(&v, c.m_uFrames, c.m_uKey);
        }
        EXPECT_EQ(v.m_i32GotoTarget, c.m_i32Goto) << c.m_szWhat;
        EXPECT_EQ(f.Take(), c.m_szLog) << c.m_szWhat;
    }
    // No video: nothing to do.
    f.m_Manager.FUIStartVideoKeyFrame(nullptr, 10, 1);
    // No expectation is needed for these: a null video that was touched would end the test.
    f.m_Manager.FUIUpdateVideoKeyFrame(nullptr, 10, 1);
    f.m_Manager.FUIUpdateVideoKeyFrameWithPause(nullptr, 10, 1);
}

// ---- Tips-bonus help ----------------------------------------------------------------------------

// The caption text of an interface, found by its name.
struct SR5StCaption
{
    explicit SR5StCaption(CKR5FlashInterface& a_rInterface) : m_rInterface(a_rInterface)
    {
        // The entry is found by the hash of its name, so it must be made from the same constant
        // the help state looks up.
        m_Entry.m_u32NameId = GetIdFromString(CKR5GameManager::c_szTipsBonusHelpCaption);
        m_Entry.m_pObject = &m_Text;
        // A table of one entry that lives in this object; the interface just borrows it.
        a_rInterface.m_aFlashObjects = &m_Entry;
        a_rInterface.m_uFlashObjectCount = 1;
    }
    // Takes the table away before the entry is destroyed. The object has to be declared after the
    // world, so that it goes first.
    ~SR5StCaption()
    {
        m_rInterface.m_aFlashObjects = nullptr;
        m_rInterface.m_uFlashObjectCount = 0;
    }
    CKR5FlashInterface& m_rInterface;
    CKFlashText m_Text;
    CKR5FlashInterface::SFlashObjectEntry m_Entry;
};

TEST(CKR5GameManagerStates, TheHelpCaptionsAreTriedInFileOrder)
{
    SR5States f;
    // Memory holds the file's captions reversed: entry 2 was read first.
    f.m_Manager.m_aTipsBonusHelpCaptions[2] = {401, 10, 20};
    // Overlaps the range of entry 2 on frames 15 to 20, which makes the order of the search
    // visible.
    f.m_Manager.m_aTipsBonusHelpCaptions[1] = {402, 15, 30};
    f.m_Manager.m_aTipsBonusHelpCaptions[0] = {403, 40, 40};
    struct SCase
    {
        unsigned m_uFrame;
        uint32_t m_uText;
    };
    // Frame 15 lies in both of the first ranges and gives 401, from the higher index; from 21 on
    // just 402 matches. Frames 9 and 31 lie in none and give the default 29. The range 40 to 40
    // holds a single frame, which shows that both ends count.
    SCase const aCases[] = {{9, 29}, {10, 401}, {15, 401}, {20, 401}, {21, 402}, {30, 402}, {31, 29}, {40, 403}};
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(f.m_Manager.GetTipsBonusHelpCaption(c.m_uFrame), c.m_uText) << c.m_uFrame;
    }
}

TEST(CKR5GameManagerStates, TheHelpFromTheMenuShowsItsCaptionOnTheMainInterfaceAndGoesBack)
{
    SR5States f;
    SR5StCaption mainCaption(f.m_Main);
    CKR5FlashMenuInGame otherPause;
    f.m_Manager.m_aTipsBonusHelpCaptions[2] = {401, 1, 5};
    f.InMenuLevel(true);
    f.m_Manager.ChangeState(eR5GMOpening);
    // A request made through the flag, as opposed to the message used in the transition table; it
    // is taken at the next frame.
    f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32HelpRequested;
    f.m_Help.m_uFrame = 3;
    f.m_Help.m_uCount = 40;
    f.Frame();
    EXPECT_EQ(f.State(), "TipsBonusHelp");
    // The help came from Opening, so the leave must not resume either.
    EXPECT_FALSE(f.GamePaused()) << "only the game's help pauses";
    EXPECT_EQ(f.m_Manager.m_u8TipsBonusHelpReturnState, eR5GMOpening);
    // The caption is set by the update of the help state, so the test runs this second frame
    // before it reads the text.
    f.Frame();
    EXPECT_EQ(mainCaption.m_Text.m_i32TextId, 401);
    // The last frame: the caption is still updated, to the default 29 as no range holds 40, and
    // then the state goes back.
    f.m_Help.m_uFrame = 40;
    f.Frame();
    EXPECT_EQ(mainCaption.m_Text.m_i32TextId, 29);
    EXPECT_EQ(f.State(), "Opening");
}

// Videos of this platform answer 0 frames of 0: the help ends at its first
// update, unless the interface holds it.
TEST(CKR5GameManagerStates, WithoutFramesTheHelpEndsAtOnceUnlessHeld)
{
    for (bool bHeld : {false, true})
    {
        SR5States f;
        // The platform's own class and not the scripted double, so the test depends on what it
        // really answers for frame and count.
        WIN32_CKVideo platformVideo;
        f.m_Manager.m_pTipsBonusHelpVideo = &platformVideo;
        f.m_Manager.ChangeState(eR5GMInGame);
        f.m_Manager.ChangeState(eR5GMTipsBonusHelp);
        // Set after entering the help, just before the frame in which it matters.
        f.m_Manager.m_u32RequestFlags |= bHeld ? R5GMFlag::c_u32HelpHeld : 0u;
        f.Frame();
        EXPECT_EQ(f.State(), bHeld ? "TipsBonusHelp" : "InGame") << bHeld;
        // The local video is destroyed before the world, whose destructor leaves the current
        // state. The pointer has to be gone by then, or the leave would stop a dead video.
        f.m_Manager.m_pTipsBonusHelpVideo = nullptr;
        f.m_Manager.ChangeState(eR5GMIdle);
    }
}

// ---- Death ---------------------------------------------------------------------------------------

TEST(CKR5GameManagerStates, DeathMutesTheSoundsAndFiresItsTriggerOnce)
{
    SR5States f;
    CKComparedData event;
    CKComparedData* pEvent = &event;
    // The trigger gets a list of one event, borrowed from the stack.
    f.m_Manager.m_oDeathTrigger.m_ppEvents = &pEvent;
    f.m_Manager.m_oDeathTrigger.m_ui32Count = 1;
    // A value other than 0 and 1, so the restored volume cannot be mistaken for a default.
    f.m_Sounds.SetSoundsVolume(0.6f);
    f.m_Manager.ChangeState(eR5GMDead);
    EXPECT_EQ(f.m_Sounds.GetSoundsVolume(), 0.0f);
    // Taking the event also clears it, so the second take further down shows that leaving Dead did
    // not fire the trigger again.
    EXPECT_TRUE(event.TakeEvent());
    EXPECT_EQ(f.m_DeathHook.m_u32Flags & eLifeAsleep, 0u) << "awake while Dead lasts";
    // The double says it is not active, so a single update is enough to end Dead.
    f.Frame();
    EXPECT_EQ(f.State(), "Idle") << "the double is not active";
    EXPECT_FLOAT_EQ(f.m_Sounds.GetSoundsVolume(), 0.6f);
    EXPECT_NE(f.m_DeathHook.m_u32Flags & eLifeAsleep, 0u);
    EXPECT_FALSE(event.TakeEvent());
    // The event dies before the world does, so the trigger must let go of it here.
    f.m_Manager.m_oDeathTrigger.m_ppEvents = nullptr;
    f.m_Manager.m_oDeathTrigger.m_ui32Count = 0;
}

TEST(CKR5GameManagerStates, AHookOfAnotherClassIsNoDeathHook)
{
    SR5States f;
    // A real hook, but not of the death hook's class: the class check has to refuse it before any
    // cast.
    CR5StHook other("other", &f.m_Log);
    f.m_Manager.m_pDeathHook = &other;
    EXPECT_FALSE(f.m_Manager.IsDeathHookActive());
    f.m_Manager.m_pDeathHook = &f.m_DeathHook;
    // Shows that the refusal above was down to the class, since the right hook with its effect on
    // is accepted.
    f.m_DeathHook.m_bActive = true;
    EXPECT_TRUE(f.m_Manager.IsDeathHookActive());
    f.m_Manager.m_pDeathHook = nullptr;
    EXPECT_FALSE(f.m_Manager.IsDeathHookActive());
}

// ---- Menus' video screens ---------------------------------------------------------------------

TEST(CKR5GameManagerStates, PostCardsStepThroughTheBoughtOnes)
{
    SR5States f;
    // The gap at 3 and 4 is the point: forwards stops at it, and backwards from card 0 has to find
    // card 5 beyond it.
    for (int i : {0, 1, 2, 5})
    {
        f.m_pStructure->m_abPostCardsBought[i] = 1;
    }
    f.m_Manager.m_pNextVideo = &f.m_PostCard;
    f.m_Manager.ChangeState(eR5GMPostCardSouvenir);
    struct SStep
    {
        int m_iAction;  // "Flash Manager" action pressed; -1 none
        unsigned m_uCard;
        int32_t m_i32Goto;
    };
    // The target is 10 * card + 1. Forwards: 0, 1, 2, then 0 as card 3 is not bought. Backwards:
    // from 0 to the highest bought card 5, then one index at a time to 4 and 3. Both action pairs
    // are used, 7 and 1 forwards, 6 and 0 backwards.
    SStep const aSteps[] = {
        {-1, 0, -1}, {7, 1, 11}, {1, 2, 21}, {7, 0, 1}, {6, 5, 51}, {0, 4, 41}, {6, 3, 31},
    };
    for (SStep const& s : aSteps)
    {
        // Tells a jump made in this step from one left by the step before.
        f.m_PostCard.m_i32GotoTarget = -1;
        if (s.m_iAction >= 0)
        {
            f.m_Input.Press(SR5StInput::c_iMenuAction + s.m_iAction);
        }
        f.Frame();
        if (s.m_iAction >= 0)
        {
            // Released after one frame, as a held action would step to another card on each
            // update.
            f.m_Input.Press(SR5StInput::c_iMenuAction + s.m_iAction, false);
        }
        EXPECT_EQ(f.m_Manager.m_uKeyFrameIndex, s.m_uCard) << s.m_iAction;
        EXPECT_EQ(f.m_PostCard.m_i32GotoTarget, s.m_i32Goto) << s.m_iAction;
    }
    // Nothing bought at all: backwards lands on card 0.
    for (uint8_t& r : f.m_pStructure->m_abPostCardsBought)
    {
        r = 0;
    }
    // Starting from card 0 makes the backward step search for a bought card, here without finding
    // one.
    f.m_Manager.m_uKeyFrameIndex = 0;
    f.m_Input.Press(SR5StInput::c_iMenuAction + 6);
    f.Frame();
    EXPECT_EQ(f.m_Manager.m_uKeyFrameIndex, 0u);
    EXPECT_EQ(f.State(), "PostCardSouvenir");
}

TEST(CKR5GameManagerStates, ASouvenirVideoGetsItsSeenFlagBack)
{
    // Both starting values are needed: with just the unseen one, a leave that simply cleared the
    // flag would pass.
    for (bool bSeen : {false, true})
    {
        SR5States f;
        f.m_Souvenir.m_ui32Flags = IKVideo::eFlagLoaded | (bSeen ? 0x20u : 0u);
        f.m_Manager.m_pNextVideo = &f.m_Souvenir;
        f.m_Manager.ChangeState(eR5GMVideoSouvenir);
        EXPECT_NE(f.m_Souvenir.m_ui32Flags & 0x20u, 0u) << "set while it plays";
        // Leaving is what restores the flag; where it goes makes no difference to that.
        f.m_Manager.ChangeState(eR5GMOpening);
        EXPECT_EQ((f.m_Souvenir.m_ui32Flags & 0x20u) != 0, bSeen);
    }
}

TEST(CKR5GameManagerStates, OpeningLeavesByWhereItGoes)
{
    struct SCase
    {
        uint8_t m_u8To;
        char const* m_szLog;
    };
    SCase const aCases[] = {
        {eR5GMTipsBonusHelp, "host colorization 255 255 255 0\npause menu\n"},
        {eR5GMPostCardSouvenir, "host colorization 255 255 255 0\nstop menu\n"},
        {eR5GMVideoSouvenir, "host colorization 255 255 255 0\nstop menu\n"},
        {eR5GMVideo, "host colorization 255 255 255 0\nstop main\nstop menu\n"},
    };
    for (SCase const& c : aCases)
    {
        SR5States f;
        // The manager's own entries are switched off, so the log holds just what the doubles were
        // told.
        f.m_Manager.m_pLog = nullptr;
        f.m_Manager.m_pNextVideo = nullptr;
        f.m_Manager.ChangeState(eR5GMOpening);
        // Drops the start of the interface and the video from entering Opening.
        f.m_Log.clear();
        // The leave is called directly with the destination as its state, so the next state is not
        // entered and cannot add to the log. A null clock will do, as the leave does not use it.
        f.m_Manager.UpdateStateOpening(nullptr, eStateLeave, c.m_u8To);
        EXPECT_EQ(f.Take(), c.m_szLog) << int(c.m_u8To);
    }
}

TEST(CKR5GameManagerStates, TheFullScreenStatesKeepTheBackgroundBlack)
{
    struct SCase
    {
        uint8_t m_u8State;
        bool m_bBlack;
    };
    SCase const aCases[] = {
        {eR5GMOpening, true},          {eR5GMVideo, true},  {eR5GMLogos, true}, {eR5GMVideoSouvenir, true},
        {eR5GMPostCardSouvenir, true}, {eR5GMPause, false}, {eR5GMInGame, false}, {eR5GMIdle, false},
    };
    for (SCase const& c : aCases)
    {
        SR5States f;
        CScreen screen;
        f.InMenuLevel(true);
        // A video that plays, so that Video, VideoSouvenir and PostCardSouvenir have something to
        // show and stay where they are.
        f.m_Manager.m_pNextVideo = &f.m_Demo1;
        f.m_Manager.ChangeState(c.m_u8State);
        // Coloured after the state was entered, so the black can come just from the update that
        // follows.
        screen.m_ClearColor = CColor{10, 20, 30, 40};
        f.Frame();
        CColor const expected = c.m_bBlack ? CColor{0, 0, 0, 0} : CColor{10, 20, 30, 40};
        EXPECT_EQ(screen.m_ClearColor, expected) << R5StName(c.m_u8State);
        // Without this, a state that moved on in the frame would be judged by the colour of its
        // successor.
        EXPECT_EQ(f.m_Manager.GetCurrentState(), c.m_u8State) << "still there";
    }
}

TEST(CKR5GameManagerStates, WithoutDemoVideosTheTitleMenuNeverAttracts)
{
    SR5States f;
    f.InMenuLevel(true);
    // The list is emptied by its count alone; the two demos stay members of the world.
    f.m_Manager.m_vDemoVideos.m_u32Count = 0;
    f.m_Manager.ChangeState(eR5GMOpening);
    // After entering, because the enter of Opening clears this flag.
    f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32DemoReady;
    for (int i = 0; i < 5; ++i)
    {
        // 5 s altogether against a delay of 2 s, so the attract starts and then keeps asking in
        // vain for a demo.
        f.Frame(1.0f);
    }
    EXPECT_EQ(f.State(), "Opening");
    EXPECT_NE(f.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32AttractStarted, 0u) << "the attract did start";
    // A game menu never starts it.
    f.m_Manager.m_eMenuOutGameOpeningState = eMenuOpeningGame;
    // Entered again, so that the opening state is read anew and the attract flag is cleared.
    f.m_Manager.ChangeState(eR5GMOpening);
    f.Frame(10.0f);
    EXPECT_EQ(f.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32AttractStarted, 0u);
    // Ten seconds went by, yet the time is held at 0 as long as the attract is not allowed.
    EXPECT_EQ(f.m_Manager.m_fIdleTime, 0.0f);
}

// The menu music is sound 0 of the main interface's dictionary.
TEST(CKR5GameManagerStates, TheMenuMusicPlaysOnceAndStopsWithTheMenu)
{
    SR5States f;
    CKWave wave;
    CKSound music;
    music.m_u32Id = 1;
    // The sound needs a wave to count as playable in this test; both are locals and are not given
    // to the sound manager.
    music.m_pWave = &wave;
    CKSoundDictionaryID dictionary;
    dictionary.m_ppSounds = new CKSound*[1]{&music};
    dictionary.m_u32Count = 1;
    f.m_Main.m_pSoundDictionary = &dictionary;
    f.InMenuLevel(true);
    auto const sounds = [&f]()
    {
        std::string s;
        for (std::string const& r : f.m_Log)
        {
            // Keeps just the host's sound entries, so that interface and video entries do not
            // matter here; the log is emptied as in Take.
            s += r.find("sound") != std::string::npos ? r + "\n" : "";
        }
        f.m_Log.clear();
        return s;
    };
    f.m_Manager.ChangeState(eR5GMOpening);
    EXPECT_EQ(sounds(), "host plays a sound\n");
    f.m_Manager.ChangeState(eR5GMTipsBonusHelp);
    // There and back through the help: the music was left active, so the enter of Opening skips
    // it.
    f.m_Manager.ChangeState(eR5GMOpening);
    EXPECT_EQ(sounds(), "") << "the help keeps it; still active, it is not played again";
    f.m_Manager.ChangeState(eR5GMVideoSouvenir);
    EXPECT_EQ(sounds(), "host stops a sound\n");
    // With this flag set Opening does not start the music, even though it is inactive after the
    // stop above.
    music.SetFlags(CKSound::eFlagLoop);
    f.m_Manager.ChangeState(eR5GMOpening);
    EXPECT_EQ(sounds(), "") << "flag bit 1 set";
    f.m_Manager.ChangeState(eR5GMIdle);
    // Leaving for Idle stops the music without asking whether it plays, so the host hears of a
    // stop although nothing was started.
    EXPECT_EQ(sounds(), "host stops a sound\n");
    // The dictionary is a local and dies before the world, whose destructor still leaves a state
    // and must not find it.
    f.m_Main.m_pSoundDictionary = nullptr;
}

}  // namespace

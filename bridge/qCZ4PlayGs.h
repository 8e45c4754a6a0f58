// The game state of play. Each frame it runs one frame of the game engine,
// drains the bridge's queues, copies the game engine's camera and scene into
// the engine, mirrors the game manager into the profile, opens the pause
// menu and autosaves; with or without focus it then runs the challenge
// reward and the HUDs. It starts the game engine at its first entry and
// reloads the game file at later ones, and never shuts it down (the game
// engine's modules live as long as the process). Main thread only.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGameState.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Kernel/qString.h"
#include "bridge/qCZ4Billboard2dMirror.h"
#include "bridge/qCZ4Hud.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qCZ4PlayGsSync.h"
#include "bridge/qCZ4Video.h"

class IKGameManager;
class qCBasic3dGraphNode;
class qCStreamedGameLevel;
class qCUIPicture;
class qCZ4Game;
class qCZ4Profile;

extern qCResourceRef const c_rrInGameSettingsLevel;     // "Settings", "InGameSettings.level.ot"
extern qCResourceRef const c_rrBlackBandsLevelUI;       // "Ui", "Menus/BlackBandsUiDesc.level.ot"

// What the play state calls outside itself during its entry, frame and exit.
// Each default does the real work; a test derives, records and forwards (or
// stands in where the game engine is not started). One is installed for the
// process; null puts the defaults back.
class qIZ4PlayGsCalls
{
public:
    virtual ~qIZ4PlayGsCalls() = default;

    // ---- The game engine ----
    virtual void ZorbInit(char const* a_szCommandLine);
    virtual bool ZorbLoopStep();
    virtual void ImportKGame();                         // the loading manager's reload of the game file
    virtual void StartGame();                           // the game loop's game manager
    virtual void PauseGameManager();
    virtual void PauseGameLoop();
    virtual void ResumeGameLoop();
    virtual void StopAndUnloadGame();                   // loop stopped, level and game unloaded, game data destroyed
    virtual void SetTimeScale(float a_fScale);
    virtual void ActiveVibration(bool a_bOn);
    virtual bool HasRendererRoot();                     // the game engine's renderer has a root node
    // The helmet gift (through the front-end host: none installed, no gift).
    virtual void ExtPlayerTakeHelmet(unsigned int a_uCount);

    // ---- The engine and the bridge, in the frame's order ----
    virtual void FlushPendingResources();
    virtual void UpdateInputs(qSTime const& a_rt);
    virtual void ProcessAsync();
    virtual void SynchronizeCamera(qCZ4PlayGsSync& a_roSync);
    virtual void SynchronizeSceneGraph(qCZ4PlayGsSync& a_roSync);
    virtual void UpdateMirror2d(qCZ4Billboard2dMirror& a_roMirror);
    virtual void CopyFromKR5Structure(qCZ4Profile& a_roProfile);
    virtual void PauseCheck();                          // marks the frame's pause decision (nothing by default)
    virtual void Autosave();                            // marks the frame's autosave decision (nothing by default)
    virtual void ResetPunchLevel(qCZ4Hud& a_roHud);
    virtual void ChallengeReward();                     // marks the reward step (nothing by default)
    virtual void IncrementUnloadCount();
    virtual void UpdateMessageBoxHud(qCZ4MessageBoxHud& a_roHud, qSTime const& a_rt);
    virtual void UpdateHud(qCZ4Hud& a_roHud, qCZ4Profile const& a_roProfile, qSTime const& a_rt);

    static void Install(qIZ4PlayGsCalls* a_pCalls);
    static qIZ4PlayGsCalls& Get();
};

// The debug node kind being shown (0: all). Nothing sets it: it stays 0.
struct qSZ4DebugNodeShown
{
    static unsigned int GetCurrentNodeShown();
    static bool IsCurrentlyDrawn(unsigned int a_uKind);      // every kind while the value is 0
};

class qCZ4PlayGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4PlayGs, qIGameState, 256750431)

public:
    static constexpr float c_fRewardDuration = 6.0f;
    static constexpr float c_fFastTimeScale = 5.0f;
    static constexpr uint32_t c_uPauseKey = 73;         // Escape
    static constexpr uint32_t c_uPausePadKey = 103;     // pad button 9, Start

    qCZ4PlayGs();
    ~qCZ4PlayGs() override;

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void OnChildPushing(qSTime const& a_rt) override;   // the game loop pauses
    void OnChildPoped(qSTime const& a_rt) override;     // the game loop resumes
    void PreUpdate(qSTime const& a_rt) override;

    // ---- Services ----
    void SetNewGame(bool a_bNewGame) { m_bNewGame = a_bNewGame; }   // before the push
    void AskPauseGs();                                  // the pause menu pushed as child, the game manager paused
    void AskRestart();                                  // the profile restarts
    // A game-engine video ("...\\NAME.vid") pushed as child video state;
    // null, nothing pushed, for a path without a usable name.
    qCZ4VideoGs* PlayVideo(qCTStr<char> const& a_rsPath);
    void ActiveVideoBackgrnd();
    void DeactiveVideoBckgrnd();                        // only while no video holds saving back
    void SetReadyForSave(bool a_bReady);                // false nests; each true undoes one
    void SetActiveFrontHud(bool a_bActive);
    float GetCurrentFOVHeight() const { return m_oSync.GetCurrentFOVHeight(); }
    void OnChallengeMsgProcess(qCTStr<char> const& a_rsMessage);
    void _OnShowBlackBands();
    void _OnHideBlackBands();

    // ---- What it holds ----
    qCZ4Hud& GetHud() { return m_oHud; }
    qCZ4MessageBoxHud& GetMessageBoxHud() { return m_oMessageBoxHud; }
    qCZ4Video& GetVideo() { return m_oVideo; }
    qCZ4PlayGsSync& GrabSync() { return m_oSync; }
    qCZ4Billboard2dMirror& GrabMirror2d() { return m_oMirror2d; }
    bool IsNewGame() const { return m_bNewGame; }
    bool IsReadyForSave() const { return m_bReadyForSave; }
    unsigned int GetVideoCount() const { return m_uVideoCount; }
    bool IsCollectingReward() const { return m_bCollecting; }
    float GetRewardElapsed() const { return m_fRewardElapsed; }
    qCUIPicture* GetUpperBand() const { return m_pUpperBand; }
    qCUIPicture* GetLowerBand() const { return m_pLowerBand; }
    qC2dWindowDescHolder const& GetBlackBandHolder() const { return m_oBlackBands; }
    qCInputKeyAction const& GetPauseKeyAction() const { return m_oPauseKey; }
    qCStreamedGameLevel* GetInGameSettingsLevel() const { return m_pInGameSettingsLevel; }

    // The top-most play state on the game's stack; null without one.
    static qCZ4PlayGs* FindTopMost(qIGame* a_pGame);

    // ---- Rules, apart for their tests ----
    // "-Path "<root>K\" " then each program argument and a blank; false,
    // nothing written, for a root holding a double quote (it would end the
    // quoted path early).
    static bool BuildCommandLine(qCTStr<char> const& a_rsRoot, qCTString<char>& a_rsOut);
    // The folder ("12/") and name ("INTRO12") of a game-engine video path;
    // false for a path whose ".vid" part leaves no name.
    static bool SplitVideoPath(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsFolder, qCTString<char>& a_rsName);
    static bool IsZorbInit();                           // the game engine was started in this process
    static void _SetZorbInit(bool a_bInit);             // tests: a fresh process
    // Graph nodes whose destruction waits for the exit (their children kept).
    static void DeferNodeDestroy(qCBasic3dGraphNode& a_roNode);
    static unsigned int GetDeferredNodeCount();

private:
    void _DestroyDeferredNodes();
    void _RewardStep(float a_fDelta);
    bool _IsPauseMenuOnStack() const;
    qCZ4Game* _GetZ4Game() const;
    qCZ4Profile* _GetProfile() const;

    qCStreamedGameLevel* m_pInGameSettingsLevel = nullptr;
    qCZ4Hud m_oHud;
    qCZ4MessageBoxHud m_oMessageBoxHud;
    qC2dWindowDescHolder m_oBlackBands;
    qCUIPicture* m_pUpperBand = nullptr;
    qCUIPicture* m_pLowerBand = nullptr;
    qCInputKeyAction m_oPauseKey;
    bool m_bNewGame = false;
    bool m_bReadyForSave = true;
    unsigned int m_uVideoCount = 0;
    qCZ4Video m_oVideo;
    bool m_bCollecting = false;
    float m_fRewardDuration = c_fRewardDuration;
    float m_fRewardElapsed = 0.0f;
    qCZ4PlayGsSync m_oSync;
    qCZ4Billboard2dMirror m_oMirror2d;
    bool m_bSignalConnected = false;
};

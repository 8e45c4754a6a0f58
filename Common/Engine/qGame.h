// The game: the one object the application creates from the game class id
// and the engine updates once a frame. It holds the stack of game states and
// forwards start, stop and update to it; the concrete game overrides the
// hooks. Main thread only.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Math/qVec3.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qTime.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"

class qCCommandLine;
class qCGameLevel;
class qCPhysicEngine;
class qCGameReport;
class qCGameScene;
class qCGfxView;
class qCSceneGraph;
class qCGameLevelLinks;
class qCGfxView;
class qCResourceCookingInfo;
class qCGameUiDesktop;
class qIRenderWindow;
class qCUIDesktop;
class qCUIWindowMgr;
class qCLocalGameInfoManager;

// What a render pipeline is set up for; the engine asks for the game's (0).
struct qSGameRenderPipelineMode
{
    enum Type : unsigned int { Game = 0 };
};

// 0 below the dead zone, else an ease-in from its edge: 1 - cos(t x pi/2)
// with t the value's place between the dead zone and 1.
float qNormalizeDeadZone(float a_fValue, float a_fDeadZone);

// The free-camera manipulation's state: one manipulated camera at a time,
// position and target gliding toward their goals.
struct qSStandardMouseManipulation
{
    static inline qCVec3 s_vGoalPos{10.0f, 10.0f, 10.0f}, s_vSmoothPos{10.0f, 10.0f, 10.0f};
    static inline qCVec3 s_vGoalTarget, s_vSmoothTarget;
    static inline float s_fSpeedMax = 100.0f, s_fSpeedMin = 25.0f;
    static inline float s_fPadSpeedMax = 4.0f, s_fPadSpeedMin = 0.2f;
    static inline float s_fPadMultiplier = 3.0f;
    static inline bool s_bPadFlatMove = true;   // pad pans stay horizontal
};

// Serializable, without a stored form of its own.
class qIGame : public qISerializable
{
    qDECLARE_CLASS(qIGame, qISerializable, 5789)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);  // the label "Game"
    unsigned int GetClassId() const override { return c_uClassId; }

    qIGame();
    ~qIGame() override;
    qIGame(qIGame const&) = delete;
    qIGame& operator=(qIGame const&) = delete;

    virtual void InitializeGame(qSTime const& a_rt, qIGameState& a_roFirst);  // pushes the first state
    virtual void ExitGame(qSTime const& a_rt);       // exiting, then every state pops
    // Before the engine's modules start: the engine's start options from the
    // settings' "StartScreenIndex" (a display by its place in the list), then
    // "Fullscreen", which when present also clears the display's name.
    virtual void PreModuleInitialization(qIGameState& a_roFirst);
    // Takes the UI window manager and the profile manager from their
    // singletons and puts the game UI desktop on desktop 0, fitted to it.
    virtual void PostModuleInitialization();
    // Asked first by the scene's check; nothing of the game's own to check.
    virtual void GameCheckScene(qCGameScene const&, qSGameCheck::EType, qCGameReport&) const {}
    virtual void Start(qSTime const& a_rt);          // started, last frame time = t, interactive mode on
    virtual void Stopping();                         // every state, bottom first, hears that the game stops
    virtual void Stop(qSTime const& a_rt);           // not started, last frame time = t, interactive mode off
    virtual char const* GetName() const { return "Game interface"; }
    // Gives the view a pipeline when it has none and adds the enabled layer
    // "scene" with the default opaque, transparent, additive and debug-draw
    // passes. Games with their own layers replace it.
    virtual void SetupRenderPipeline(qCTResourcePtr<qCGfxView> const& a_rpView,
                                     qSGameRenderPipelineMode::Type a_eMode) const;
    // With the level-optimisation flag set, sync is switched off on every
    // sync-enabled object of the level; cooking information and links unused.
    virtual void OptimizeLevel(qCGameLevel& a_roLevel, qCResourceCookingInfo& a_roInfo, qCGameLevelLinks& a_roLinks) const;
    virtual bool GetAllowPlayInEditor() const { return false; }
    // Hands the graph to the view's render pipeline (its "scene" layer); nothing without one.
    virtual void SetEditionSceneGraph(qCTResourcePtr<qCGfxView> const& a_rpView, qCSceneGraph* a_pGraph);
    virtual bool PreUpdate(qSTime const& a_rt);      // last frame time, stack update; false once empty
    virtual void PostUpdate(qSTime const&) {}
    // The sphere physics engine the game's components use; none unless a game provides one.
    virtual qCPhysicEngine* _GetPhysicEngine() const { return nullptr; }

    // Creates the default user profile (none without a profile manager).
    void LoadConfigAndRpcIdentify(qCCommandLine const& a_roCommandLine, bool a_b);

    // PreUpdate, then PostUpdate unless PreUpdate answered false; false ends the run.
    bool Update(qSTime const& a_rt);

    bool IsStarted() const { return m_bStarted; }
    bool IsExiting() const { return m_bExiting; }
    qSTime const& GetLastFrameTime() const { return m_tLastFrameTime; }
    qCGameStateStack& GrabStack() { return m_oStack; }
    qCCamera& GrabCamera() { return m_oCamera; }
    qCCamera& GrabFreeCamera() { return m_oFreeCamera; }
    qCUIDesktop* GetDesktop() const;                 // the UI window manager's desktop 0

    // Input functions (qGame_input.cpp). Vector results live in one function
    // static each, overwritten by the next call.
    qCVec3 const& Sc_GetInputsDirection();           // arrows and left stick, world axes
    qCVec3 const& Sc_GetInputsCameraDirection();     // the same along the game camera's flat axes
    qCVec3 const& Sc_GetMouseLastMove();
    qCUIDesktop* Sc_GetDesktop() const;              // the main render window's
    // Under the mouse on the plane y = height; qCVec3::Null without a ray or
    // for a ray parallel to the plane.
    qCVec3 const& Sc_GetMousePosOnPlane(float a_fHeight);
    bool Sc_IsKeyDown(char const* a_szLabel) const;  // labels ignore case; false for none
    bool Sc_IsKeyJustStroke(char const* a_szLabel) const;
    bool Sc_IsKeyJustReleased(char const* a_szLabel) const;
    void Sc_MessageBox(char const* a_szText) const;  // titled "Message"
    void Sc_Log(char const*) const {}                // the program writes no log
    void Sc_LogWarning(char const*) const {}
    void Sc_LogError(char const*) const {}

    // Free camera (qGame_freecam.cpp).
    void EnableFreeCam(bool a_bEnable, bool a_bCopyGameCamera);
    // Goals from the camera; the smoothed values too unless kept (a jump, not a glide).
    static void ForceStandardMouseManipulationPosition(qCCamera const& a_roCamera, bool a_bKeepSmoothed);
    // One frame of orbit, look, pan, dolly and zoom from the mouse (the
    // window's delta, else the input module's) or the first pad.
    void ApplyStandardMouseManipulation(qCCamera& a_roCamera, qSTime const& a_rt, qIRenderWindow* a_pWindow);
    qCGameUiDesktop* GetGameDesktop() const { return m_pGameDesktop; }

    qCCamera m_oCamera;                     // the game camera
    qCGameStateStack m_oStack;
    qCTString<char> m_sString;              // kept with the game, read by nobody
    qSTime m_tLastFrameTime;                // the time of pushes and pops made outside an update
    bool m_bStarted = false;
    bool m_bExiting = false;
    bool m_bFreeCam = false;
    bool m_bFreeCamUsesPad = false;
    qCCamera m_oFreeCamera;                 // at (100, 30, 80), looking at the origin
    bool m_bOptimizeLevel = true;
    qCGameUiDesktop* m_pGameDesktop = nullptr;       // owned by its parent desktop
    qCUIWindowMgr* m_pUIWindowMgr = nullptr;
    qCLocalGameInfoManager* m_pProfileMgr = nullptr;
};

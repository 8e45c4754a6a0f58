// The one engine object of the process: its module list, its games, its
// settings files ("EngineSettings.ini", "EngineSettingsInternal.ini") with the
// change signal every module listens on, its life cycle from start-up to
// shut-down and the main step (one call, one frame). The platform back end
// derives the concrete engine and fills the hooks. Main thread only.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Basis/qEngineModule.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qInt2.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/qGfxId.h"  // qTimeGfxId comes with the engine's declarations
#include "Common/Render/qRenderWindow.h"

class qIGame;
class qCUIWindowMgr;
class qC2dFps;

extern qCTStr<char> const c_sEngineSettingFileName;          // "EngineSettings.ini"
extern qCTStr<char> const c_sEngineSettingInternalFileName;  // "EngineSettingsInternal.ini"
extern qCTStr<char> const c_sLevelTextFileExt;               // ".level.ot"
extern qCTStr<char> const c_sGameSaveBinaryFileExt;          // ".ob"
extern qCTStr<char> const c_sGameSaveBinaryFileFilter;       // "All files/*.*/Binary game-saves/*.ob"

// What "EngineSettingsInternal.ini" switched on; all off without that file.
struct stInternalEngineVars
{
    bool m_bShowVersion = false;
    qCTString<char> m_sVersionNumber;
    qCTString<char> m_sVersionName;
    bool m_bShowFps = false;
    unsigned short m_u16LastFps = 0;        // the last displayed frame rate
    bool m_bShowUser = false;
    bool m_bAllowCheats = false;

    void Reset();                           // flags and texts cleared
};

class qIEngine : public qCTSingleton<qIEngine>, public qIRenderWindowMgr
{
    qDECLARE_VIRTUAL_CLASS(qIEngine, qCNullClass, 1941940)

public:
    typedef qIEngineModule::tConfigSignal tConfigSignal;
    using qCTSingleton<qIEngine>::_GrabPointer;   // the engine's, not the window manager's

    qIEngine();                             // seeds the C random generator with the calendar time
    virtual ~qIEngine();                    // clears the settings files
    qIEngine(qIEngine const&) = delete;
    qIEngine& operator=(qIEngine const&) = delete;

    // Life cycle, called by the application.
    void Initialize();                      // progress notification begun, both frame clocks at the up time
    void InitializeModules();
    void MainStep();                        // one frame: limiter, then _MainStep
    void _MainStep(qSTime const& a_rt);
    // Sets the shutting-down flag; with a_bStopGames, stops every started game.
    void ForceShutDownOnBruteExit(bool a_bStopGames);
    void _StopGames();                      // the games' stop sequence of ForceShutDownOnBruteExit
    void _RemoveRenderWindowsButMain();
    void ShutDownModules();
    void ShutDown();                        // closes the settings files

    // Games and modules.
    void RegisterGame(qIGame& a_roGame, bool a_bMainGame);
    void UnregisterGame(qIGame& a_roGame);
    void RegisterEngineModule(qIEngineModule& a_roModule) { m_vModules.AddParam(&a_roModule); }
    void UnregisterEngineModule(qIEngineModule& a_roModule) { m_vModules.FindAndRemove(&a_roModule); }
    qIGame* GetMainGame() const { return m_pMainGame; }
    // The render window's options, read when the modules start (the game sets
    // them in PreModuleInitialization).
    void SetStartOptions(qCUInt2 const& a_u2Size, bool a_bFullScreen, qCTStr<char> const& a_rsScreenName,
                         bool a_bResizable);

    // Settings. The engine settings file is closed and opened again (raising
    // the change signal) when its date changed; the date is looked at at most
    // once a second, only when somebody grabs the file.
    qCConfigFile const& GrabEngineConfigFile();
    qCTString<char> ComputeFullResourceDirectory(qCTStr<char> const& a_rsFolder) const;   // the archive manager's root for it
    qCConfigFile const& GetEngineConfigFile() const;
    qCConfigFile const& GetInternalEngineConfigFile() const;  // open after _GrabInternalEngineConfigFile, when present
    void _GrabInternalEngineConfigFile();
    void _OnConfigFileModified(qCConfigFile const& a_roFile);  // reads the "Render" keys
    void _InitInternalEngine(qCConfigFile const& a_roFile);
    tConfigSignal& GrabConfigFileModifiedSignal() { return m_oConfigFileModified; }

    stInternalEngineVars const& GetInternalEngineVars() const { return m_oInternalVars; }
    bool GetShowFps() const { return m_oInternalVars.m_bShowFps; }
    unsigned short GetFps() const { return m_oInternalVars.m_u16LastFps; }
    bool GetShowUser() const { return m_oInternalVars.m_bShowUser; }
    bool GetAllowCheats() const { return m_oInternalVars.m_bAllowCheats; }
    float GetMeasuredFps() const { return m_fMeasuredFps; }
    bool IsShuttingDown() const { return m_bShuttingDown; }
    double GetEngineTime() const { return m_dEngineTime; }

    // Debug toggles: flip, UpdateDbgCheckboxes, answer the new value.
    bool ToggleImRender();
    bool ToggleLowFps();
    bool ToggleSlowMode();
    void TakeScreenShot() { m_bScreenShotRequested = true; }
    void _qTakeScreenShot(qCInputKeyAction const&) { TakeScreenShot(); }   // the screenshot key's callback

    // Render windows. The back end creates them (AddRenderWindow) and destroys
    // them (_RemoveRenderWindow); the first one made is the main window. A
    // window removed while the UI update walks the windows leaves at its end.
    void RemoveRenderWindow(qIRenderWindow& a_roWindow) override;
    void AsyncRemoveRenderWindow(qIRenderWindow& a_roWindow) override;
    unsigned int GetRenderWindowCount() const override { return m_vpRenderWindows.GetLength(); }
    qIRenderWindow* GetFirstRenderWindow() const override;
    virtual void _RemoveRenderWindow(qIRenderWindow& a_roWindow) = 0;   // closes and destroys it
    qIRenderWindow* GetMainRenderWindow() const { return m_pMainRenderWindow; }

    // Hooks of the concrete engine.
    virtual void UpdateDbgCheckboxes() {}
    virtual void SetDebugUiActive(bool) {}
    virtual bool GetDebugUiActive() const { return false; }
    virtual void SetDebugImRenderActive(bool) {}
    virtual bool GetDebugImRenderActive() const { return false; }
    virtual void* GetGameWindowHandle() const { return nullptr; }
    virtual void RegisterPlatformSpecificModules() {}
    virtual void UnregisterPlatformSpecificModules() {}
    virtual void OnInitializeMain() {}
    virtual void OnShutDownMain() {}
    virtual void OnInitializeGraphics() {}  // main window made, load-after modules initialised
    virtual void OnShutDownGraphics() {}
    virtual void OnPostInitialize();        // the watermarks' font, then every watermark
    virtual void OnPreShutDown();           // takes the screenshot key out of the input module
    // The base feeds the mouse to the input module, updates the UI and every
    // registered game; false ends the run.
    virtual bool MainStepImplementation(qSTime const& a_rt);
    // The UI's frame: window updates, then the input module's mouse, typed
    // text and keys injected into the desktops; windows queued for removal
    // go at its end.
    void UpdateUI(qSTime const& a_rt);

    // Start options.
    bool m_bStartResizable = true;          // handed unchanged as the window creation's last argument
    bool m_bStartFullScreen = false;
    qCUInt2 m_u2StartSize;                  // 0 x 0: the window chooses
    qCTString<char> m_sStartScreenName;     // empty: the main display

    // Start-up state.
    tConfigSignal m_oConfigFileModified;
    qCTVector<qIEngineModule*, qCBasicAllocator, 0> m_vModules;  // the reverse of registration
    qCTVector<qIGame*, qCBasicAllocator, 0> m_vGames;            // registration order
    qIGame* m_pMainGame = nullptr;
    qCTString<char> m_sTitle;               // "QEngine" until the application names itself
    stInternalEngineVars m_oInternalVars;

    // Render windows.
    qCTVector<qIRenderWindow*, qCBasicAllocator, 0> m_vpRenderWindows;          // creation order
    qCTVector<qIRenderWindow*, qCBasicAllocator, 0> m_vpRenderWindowsToRemove;  // drained at the end of the UI update
    qIRenderWindow* m_pMainRenderWindow = nullptr;
    qCUIWindowMgr* m_pUIWindowMgr = nullptr; // owned: made by InitializeModules, destroyed by ShutDownModules
    qC2dFps* m_pFpsWatermark = nullptr;      // listed (and owned) by the watermarks; null unless "showFps"
    bool m_abPreviousMouseDown[5] = {};      // left, right, middle, back, forward in the previous UI update

    // Flags.
    bool m_bShuttingDown = false;
    bool m_bNotifyStop = false;             // tested with the shutting-down flag by the progress callback; never set
    bool m_bInUIUpdate = false;
    bool m_bDebugImRender = false;
    bool m_bDebugUi = false;
    bool m_bScreenShotRequested = false;
    qCInputKeyAction m_oScreenShotKeyAction;  // calls _qTakeScreenShot once bound to a key

    // Limiter settings kept by the engine (the others are render settings).
    bool m_bSlowMode = false;
    bool m_bSimulateLowFps = false;         // "SimulateLowFps"
    unsigned int m_uLowFps = 8;             // "LowFPS"; 0 = no limit
    unsigned int m_uSlowModeDivisor = 10;   // "SlowMode"; at least 1
    // Tests only: every frame advances the game by this many microseconds
    // whatever the clock says (0: the clock's time), so that a run's timed
    // steps come on the same frames on a busy machine. The limiter still paces.
    uint32_t m_uFixedFrameDelta = 0;

    // Frame time. The engine time is summed in double: a float sum stops
    // taking whole frame deltas after a few hours.
    float m_fLastFrameDelta = 0.0f;
    double m_dEngineTime = 0.0;
    int64_t m_iPreviousFrameStart = 0;      // up time, microseconds
    int64_t m_iUpTimeGameClock = 0;         // microseconds, advanced by each frame's capped delta

    // Frame-rate measurement (once a second) and display (show-frame-rate flag).
    float m_fMeasuredFps = 0.0f;
    int64_t m_iLastFpsEvaluation = 0;       // up-time game clock, microseconds
    unsigned int m_uFpsFrames = 0;
    float m_fFpsDisplayTimer = 0.0f;
    unsigned int m_uFpsDisplayFrames = 0;

    // The selection pulse (g_cSelectAnim, g_cPreSelectAnim): each engine
    // starts it from the base colours.
    float m_fSelectPhase = 0.0f;
};

// The progress callback installed by Initialize: 2 to stop a loader once the
// engine is shutting down and told to stop, else 0.
qPlatform::EProcessReturnMsg::Type qEngine_NotifyProcess(qPlatform::EProcessMsg::Type a_eMessage,
                                                         qSNotifyProcessParam const& a_roParam);

// The folder the settings files are read from (ending in "/"): the resource
// root. Set by whoever finds the root, before the first grab; tests point it
// at a folder of their own.
// Clears the date checker's path, closes both settings files and forgets their paths.
void _qClearEngineSettings();
// The checker of the settings file's date (tests reset its last poll).
qCFileDateChecker& _qGrabEngineSettingsDateChecker();
bool _qIsInternalEngineSettingsPresent();

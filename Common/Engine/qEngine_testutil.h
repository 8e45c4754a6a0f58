// Test help for the engine's tests and the tests of what runs on it (the
// recording modules and their call log are qEngineModule_testutil.h's): a
// recording game and a test engine whose hooks do the concrete engine's
// duties; a settings folder the engine reads from; a fake up-time clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Common/Basis/qEngineClock.h"
#include "Common/Basis/qEngineModule_testutil.h"
#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Ui/qUIWindowMgr.h"

// A settings folder for one test: the engine reads its files from it, and
// forgets them at the end.
class qCEngineSettingsFolder : public qCTestFolder
{
public:
    qCEngineSettingsFolder()
    {
        _qClearEngineSettings();
        g_oArchiveManager.Init(qCTStr<char>(Path().c_str()));
    }
    ~qCEngineSettingsFolder()
    {
        _qClearEngineSettings();
        g_oArchiveManager.ShutDown();
    }
    void WriteSettings(std::string const& a_sText) const { Write(*this / "EngineSettings.ini", a_sText); }
    void WriteInternal(std::string const& a_sText) const { Write(*this / "EngineSettingsInternal.ini", a_sText); }
};

// Installed for its lifetime: every read advances the clock by 1 us (so a
// spin ends), every sleep by the time slept.
class qCFakeEngineClock
{
public:
    static inline std::atomic<long long> s_iNow{0};
    static inline std::atomic<unsigned long long> s_uLastSleep{0};
    static inline std::atomic<unsigned int> s_uSleeps{0};

    explicit qCFakeEngineClock(long long a_iStart = 0)
    {
        s_iNow = a_iStart;
        s_uLastSleep = 0;
        s_uSleeps = 0;
        qEngineClock::_Install(&Read, &Sleep);
    }
    ~qCFakeEngineClock() { qEngineClock::_Install(nullptr, nullptr); }
    qCFakeEngineClock(qCFakeEngineClock const&) = delete;
    qCFakeEngineClock& operator=(qCFakeEngineClock const&) = delete;

    static void Set(long long a_iNow) { s_iNow = a_iNow; }
    static long long Read() { return s_iNow.fetch_add(1); }
    static void Sleep(uint64_t a_uMicroseconds)
    {
        s_iNow += static_cast<long long>(a_uMicroseconds);
        s_uLastSleep = a_uMicroseconds;
        ++s_uSleeps;
    }
};

// A state that logs every hook as "<name>.<hook>" to the log it is given
// (nothing without one), and asks to pop in OnEnter or in its N-th PreUpdate
// when told to. Built by its meta-class too: the name and log then come from
// the statics.
class qCRecordingState : public qIGameState
{
    qDECLARE_CLASS(qCRecordingState, qIGameState, 0x7E57A001u)

public:
    static inline qSEngineCallLog* s_pLog = nullptr;
    static inline char const* s_szName = "S";
    static inline unsigned int s_uPopAtPreUpdate = 0;   // for states built by the meta-class

    qCRecordingState() : m_pLog(s_pLog), m_szName(s_szName), m_uPopAtPreUpdate(s_uPopAtPreUpdate) {}

    void OnEnter(qSTime const& a_rt) override
    {
        _Log("OnEnter");
        qIGameState::OnEnter(a_rt);
        if (m_bPopInOnEnter)
            AskPopThisStateRec();
    }
    void OnExit(qSTime const& a_rt) override
    {
        _Log("OnExit");
        qIGameState::OnExit(a_rt);
    }
    void OnChildPushing(qSTime const&) override { _Log("OnChildPushing"); }
    void OnChildPushed(qSTime const&) override { _Log("OnChildPushed"); }
    void OnChildPoping(qSTime const&) override { _Log("OnChildPoping"); }
    void OnChildPoped(qSTime const&) override { _Log("OnChildPoped"); }
    void OnGainFocus(qSTime const& a_rt) override
    {
        _Log("OnGainFocus");
        qIGameState::OnGainFocus(a_rt);
    }
    void OnLooseFocus(qSTime const& a_rt) override
    {
        _Log("OnLooseFocus");
        qIGameState::OnLooseFocus(a_rt);
    }
    void PreUpdate(qSTime const&) override
    {
        _Log("PreUpdate");
        if (++m_uPreUpdates == m_uPopAtPreUpdate)
            AskPopThisStateRec();
    }
    void PostUpdate(qSTime const&) override { _Log("PostUpdate"); }
    void OnGameStopping() override { _Log("OnGameStopping"); }
    ~qCRecordingState() override { _Log("Destroyed"); }

    void _Log(char const* a_szCall)
    {
        if (m_pLog)
            m_pLog->Add(std::string(m_szName) + "." + a_szCall);
    }

    qSEngineCallLog* m_pLog;
    char const* m_szName;
    unsigned int m_uPopAtPreUpdate = 0;
    unsigned int m_uPreUpdates = 0;
    bool m_bPopInOnEnter = false;
};
qIMPLEMENT_CLASS(qCRecordingState);

// A kind of recording state, for the searches by exact class and by kind.
class qCRecordingSubState : public qCRecordingState
{
    qDECLARE_CLASS(qCRecordingSubState, qCRecordingState, 0x7E57A002u)
};
qIMPLEMENT_CLASS(qCRecordingSubState);

// A state built as the stack expects (by its meta-class, which destroys it).
template <class T = qCRecordingState>
T* qNewRecordingState(qSEngineCallLog* a_pLog, char const* a_szName)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    p->m_pLog = a_pLog;
    p->m_szName = a_szName;
    p->m_uPopAtPreUpdate = 0;
    return p;
}

// Logs start, stop, exit and updates; PreUpdate answers what the test says.
// Its stack holds one silent state, so the run goes on while PreUpdate says so.
class qCRecordingGame : public qIGame
{
public:
    qCRecordingGame(qSEngineCallLog& a_roLog, char const* a_szName) : m_roLog(a_roLog), m_szName(a_szName)
    {
        m_oStack.Push(*qNewRecordingState(nullptr, "-"));
    }

    void ExitGame(qSTime const&) override
    {
        _Log("ExitGame");
        m_bExiting = true;
    }
    void Start(qSTime const& a_rt) override
    {
        _Log("Start");
        qIGame::Start(a_rt);
    }
    void Stopping() override { _Log("Stopping"); }
    void Stop(qSTime const& a_rt) override
    {
        _Log("Stop");
        qIGame::Stop(a_rt);
    }
    bool PreUpdate(qSTime const& a_rt) override
    {
        _Log("PreUpdate");
        m_tLastFrameTime = a_rt;
        m_tSeen = a_rt;
        return m_bPreUpdateAnswer;
    }
    void PostUpdate(qSTime const&) override { _Log("PostUpdate"); }

    void _Log(char const* a_szCall) { m_roLog.Add(std::string(m_szName) + "." + a_szCall); }

    qSEngineCallLog& m_roLog;
    char const* m_szName;
    bool m_bPreUpdateAnswer = true;
    qSTime m_tSeen;                         // the time of the last update
};

// A windowless window of 1280 x 720, focused, with a desktop of the UI window
// manager when one exists. Logs what the engine asks of it as "<name>.<call>";
// presents nothing.
class qCTestRenderWindow : public qIRenderWindow
{
public:
    qCTestRenderWindow(qSEngineCallLog& a_roLog, std::string const& a_sName) : m_roLog(a_roLog), m_sName(a_sName)
    {
        m_oPixelSize = qCUInt2(1280, 720);
        m_bFocused = true;
        if (qCUIWindowMgr* const pMgr = qCUIWindowMgr::Get())
        {
            m_pDesktop = pMgr->_AddDesktop(this);
            m_pDesktop->SetSize(1280, 720, true);
        }
    }
    ~qCTestRenderWindow() override { _Forget(); }

    void SetFocus() override { _GainFocus(); }
    bool IsFocused() const override { return m_bFocused; }
    qCGfxView& GetGfxView() override { return *m_pView; }   // no view: never asked in these tests
    qCUIDesktop* GetDesktop() override { return m_pDesktop; }
    void _ClearDesktop() override
    {
        _Log("_ClearDesktop");
        _Forget();
    }
    qCInt2 GetOuterScreenPos() const override { return qCInt2(); }
    void SetOuterScreenPos(qCInt2 const&) override {}
    void BringToFront() override {}
    void SetPixelSize(qCUInt2 const& a_roSize) override { m_oPixelSize = a_roSize; }
    qCUInt2 GetOuterSize() const override { return m_oPixelSize; }
    void GetOuterMargins(qCUInt2& a_roLeftTop, qCUInt2& a_roRightBottom) const override
    {
        a_roLeftTop = qCUInt2();
        a_roRightBottom = qCUInt2();
    }
    void SetTitle(qCTStr<char> const& a_rsTitle) override
    {
        qIRenderWindow::SetTitle(a_rsTitle);
        _Log((std::string("SetTitle(") + a_rsTitle.m_sz + ")").c_str());
    }
    void Render() override {}
    void Flush() override { _Log("Flush"); }
    void SwapBuffer() override { _Log("SwapBuffer"); }
    void SetCurrent() override { _Log("SetCurrent"); }
    bool IsCurrent() const override { return true; }
    void* GetSystemHandle() const override { return nullptr; }
    void DisplayProgress(qSNotifyProcessParam const&) override { _Log("DisplayProgress"); }

    void _Log(char const* a_szCall) { m_roLog.Add(m_sName + "." + a_szCall); }
    void _Forget()
    {
        qCUIWindowMgr* const pMgr = qCUIWindowMgr::Get();
        if (m_pDesktop && pMgr)
            pMgr->_RemoveDesktop(*m_pDesktop);
        m_pDesktop = nullptr;
    }

    qSEngineCallLog& m_roLog;
    std::string m_sName;
    qCUIDesktop* m_pDesktop = nullptr;
    qCGfxView* m_pView = nullptr;
};

// Does the concrete engine's duties with windowless windows: makes the late
// module ("C", initialised after the window exists), listens on the change
// signal after the modules, answers the focus the test sets, makes the main
// window and initialises the late modules in OnInitializeGraphics, and stops
// the frame when shutting down or when the main game is not started. Windows
// are named W1, W2... in creation order.
class qCTestEngine : public qIEngine
{
public:
    static inline bool s_bFocus = true;

    explicit qCTestEngine(qSEngineCallLog& a_roLog) : m_roLog(a_roLog) { s_bFocus = true; }
    ~qCTestEngine() override
    {
        delete m_pLateModule;
        while (m_vpRenderWindows.GetLength() != 0)
        {
            delete m_vpRenderWindows[0];
            m_vpRenderWindows.Remove(0);
        }
        delete m_pUIWindowMgr;
    }

    qIRenderWindow* AddRenderWindow(qCUIWindowMgr&, qCUInt2 const&, bool, qCTStr<char> const&, bool, bool) override
    {
        qCTestRenderWindow* const p = new qCTestRenderWindow(m_roLog, "W" + std::to_string(++m_uWindowsMade));
        m_vpRenderWindows.AddParam(p);
        m_roLog.Add("Engine.AddRenderWindow(" + p->m_sName + ")");
        return p;
    }
    void _RemoveRenderWindow(qIRenderWindow& a_roWindow) override
    {
        m_roLog.Add("Engine._RemoveRenderWindow(" + static_cast<qCTestRenderWindow&>(a_roWindow).m_sName + ")");
        delete &a_roWindow;
    }

    void RegisterPlatformSpecificModules() override
    {
        m_roLog.Add("Engine.RegisterPlatformSpecificModules");
        m_pLateModule = new qCRecordingModule(m_roLog, "C", true);
    }
    void UnregisterPlatformSpecificModules() override
    {
        m_roLog.Add("Engine.UnregisterPlatformSpecificModules");
        delete m_pLateModule;
        m_pLateModule = nullptr;
    }
    void OnInitializeMain() override
    {
        m_roLog.Add("Engine.OnInitializeMain");
        m_oConfigFileModified.Add(this, &qCTestEngine::_OnConfigFileModifiedTest);
        qPlatform::SetHasFocusFunction(&_HasFocus);
    }
    void OnShutDownMain() override
    {
        m_roLog.Add("Engine.OnShutDownMain");
        m_oConfigFileModified.Remove(qCTCall1<qCConfigFile const&>(this, &qCTestEngine::_OnConfigFileModifiedTest));
        qPlatform::SetHasFocusFunction(nullptr);
    }
    void OnInitializeGraphics() override
    {
        m_roLog.Add("Engine.OnInitializeGraphics");
        m_pMainRenderWindow = AddRenderWindow(*m_pUIWindowMgr, m_u2StartSize, m_bStartFullScreen, m_sStartScreenName,
                                              m_bStartResizable, false);
        m_pMainRenderWindow->SetTitle(m_sTitle);
        for (unsigned int i = 0; i < m_vModules.GetLength(); ++i)
            if (m_vModules[i]->_HackLoadAfter())
                m_vModules[i]->InitializeModule();
    }
    void OnShutDownGraphics() override { m_roLog.Add("Engine.OnShutDownGraphics"); }
    void OnPostInitialize() override
    {
        m_roLog.Add("Engine.OnPostInitialize");
        qIEngine::OnPostInitialize();
    }
    void OnPreShutDown() override
    {
        m_roLog.Add("Engine.OnPreShutDown");
        qIEngine::OnPreShutDown();
    }
    bool MainStepImplementation(qSTime const& a_rt) override
    {
        m_roLog.Add("Engine.MainStepImplementation");
        if (m_bShuttingDown || !m_pMainGame || !m_pMainGame->IsStarted())
            return false;
        return qIEngine::MainStepImplementation(a_rt);
    }

    void _OnConfigFileModifiedTest(qCConfigFile const&) { m_roLog.Add("Engine.ConfigFileModified"); }
    static bool _HasFocus() { return s_bFocus; }

    qSEngineCallLog& m_roLog;
    qCRecordingModule* m_pLateModule = nullptr;
    unsigned int m_uWindowsMade = 0;
};

// The engine object: construction, registration, games and the life cycle
// from start-up to shut-down. The frame itself is in qEngineMainStep.cpp.
#include "Common/Engine/qEngine.h"
#include "Common/Ui/q2dWatermark.h"

#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qGlobalResourceRef.h"
#include "Common/Resource/qLibrary.h"

#include <cfloat>
#include <cstdlib>
#include <ctime>

#include "Common/Basis/qEngineClock.h"
#include "Common/Engine/qGame.h"
#include "Common/Input/qInputModule.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qIconMetaItemUserData.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Ui/qUIWindowMgr.h"

// Takes the engine from start-up to shut-down. Initialize installs the progress callback and
// starts the frame clocks; InitializeModules then brings up the modules, settings, archives and
// UI, and ShutDownModules takes them down again. The module vector drives both: walked forwards to
// start, backwards to release. Windows leave through RemoveRenderWindow, which acts at once or
// queues the window while the UI update runs. Games are held by plain pointer and must be
// unregistered before they die. The progress callback is a free function that finds the engine
// through the singleton pointer.
qIMPLEMENT_CLASS(qIEngine);

qIEngine::qIEngine() : qCTSingleton<qIEngine>(this), m_sTitle("QEngine")
{
    m_oScreenShotKeyAction.m_oOnJustStroke = qCInputKeyAction::tCallback(this, &qIEngine::_qTakeScreenShot);
    srand(static_cast<unsigned int>(time(nullptr)));
}

qIEngine::~qIEngine()
{
    _qClearEngineSettings();
}

void qIEngine::Initialize()
{
    qPlatform::SetNotifyProcessFunction(&qEngine_NotifyProcess);
    qPlatform::NotifyProcessBegin(-FLT_MAX);
    // The clocks share one start value, so the first frame is measured from here and not from
    // zero.
    m_iPreviousFrameStart = qEngineClock::GetUpTime();
    m_iUpTimeGameClock = m_iPreviousFrameStart;
    m_iLastFpsEvaluation = m_iPreviousFrameStart;
}

void qIEngine::InitializeModules()
{
    RegisterPlatformSpecificModules();
    qIGlobalResourceRef::InitializeAll();
    qCConfigFile const& roFile = GrabEngineConfigFile();
    g_oLibraryManager.Init(&g_oArchiveManager);

    // The kernel's list holds the module registered last first: the vector
    // takes that order.
    if (qIEngineModule::List* const pList = qIEngineModule::GetGlobalList())
        for (qIEngineModule* p = pList->GetFirst(); !qIEngineModule::List::IsEnd(p); p = p->GetNext())
            m_vModules.AddParam(p);

    // The setting is decided in three steps, each overriding the one before: on by default, then
    // the settings file, then the command line. A file value of false with -enablecookedvariants
    // ends as true. If both switches are given, the enabling one wins.
    qCRenderSettings& roRender = qCRenderSettings::Grab();
    roRender.m_bCookedVariants = true;
    bool bCooked = false;
    if (roFile.ReadBool("Debug", "EnableCookedVariants", bCooked))
        roRender.m_bCookedVariants = bCooked;
    if (qCCommandLine const* const pCommandLine = *qCCommandLine::_GrabPointer())
    {
        if (pCommandLine->Has("-enablecookedvariants"_qs))
            roRender.m_bCookedVariants = true;
        else if (pCommandLine->Has("-disablecookedvariants"_qs))
            roRender.m_bCookedVariants = false;
    }

    // A separate pass, so every module in the vector has seen the settings before the first one is
    // initialised.
    for (unsigned int i = 0; i < m_vModules.GetLength(); ++i)
        m_vModules[i]->PreInitialize(GrabEngineConfigFile(), m_oConfigFileModified);
    // Modules that answer true to _HackLoadAfter are passed over here and need their
    // initialisation later, by the time OnInitializeGraphics is done.
    for (unsigned int i = 0; i < m_vModules.GetLength(); ++i)
        if (!m_vModules[i]->_HackLoadAfter())
        {
            m_vModules[i]->InitializeModule();
            m_vModules[i]->ConfigFileModified();
        }

    // The engine hears a change after every module.
    m_oConfigFileModified.Add(this, &qIEngine::_OnConfigFileModified);
    // Adding the handler does not deliver the current settings, so it is called once by hand.
    _OnConfigFileModified(GrabEngineConfigFile());
    _GrabInternalEngineConfigFile();
    _InitInternalEngine(GetInternalEngineConfigFile());

    OnInitializeMain();
    // Before any module loads a resource.
    qCTString<char> const sSettings(g_oArchiveManager.GetRootDirectory(), c_sEngineSettingFileName.m_sz);
    g_oArchiveManager.ScanArchives(sSettings);
    m_pUIWindowMgr = new qCUIWindowMgr();
    OnInitializeGraphics();
    // This pass includes the load-after modules. It comes after the archive scan and the graphics
    // hook, which resource loading relies on.
    for (unsigned int i = 0; i < m_vModules.GetLength(); ++i)
        m_vModules[i]->LoadModuleResources();
    m_pUIWindowMgr->_LoadFonts();
    OnPostInitialize();
    qPlatform::NotifyProcessEnd();
}

void qIEngine::ShutDownModules()
{
    OnPreShutDown();
    m_oInternalVars.Reset();
    qC2dWatermark::DeinitAll();
    qC2dWatermark::ReleaseFont();
    // The watermarks own the object, so only the engine's pointer to it is dropped here.
    m_pFpsWatermark = nullptr;
    qIGlobalResourceRef::TerminateAll();
    m_oConfigFileModified.Remove(qCTCall1<qCConfigFile const&>(this, &qIEngine::_OnConfigFileModified));
    OnShutDownMain();
    // The unsigned index is tested before it is decremented: with three modules it runs 2, 1, 0
    // and stops, and with none the body is not entered.
    for (unsigned int i = m_vModules.GetLength(); i-- > 0;)
        m_vModules[i]->FreeModuleResources();
    // The main window stays until OnShutDownGraphics has run; only its desktop is cleared for now.
    _RemoveRenderWindowsButMain();
    if (m_pMainRenderWindow)
        m_pMainRenderWindow->_ClearDesktop();
    if (m_pUIWindowMgr)
        m_pUIWindowMgr->FreeModuleResources();
    qCIconMetaItemUserData::UnloadAllTextures();
    g_oLibraryManager.ShutDown();
    OnShutDownGraphics();
    if (m_pMainRenderWindow)
        RemoveRenderWindow(*m_pMainRenderWindow);
    m_pMainRenderWindow = nullptr;
    if (qI2dRenderModule* const p2d = qI2dRenderModule::Get())
        p2d->ClearCache();
    // Its resources were freed earlier, before the library manager shut down, so only the object
    // itself is left.
    delete m_pUIWindowMgr;
    m_pUIWindowMgr = nullptr;
    for (unsigned int i = m_vModules.GetLength(); i-- > 0;)
        m_vModules[i]->TerminateModule();
    g_oArchiveManager.ShutDown();
    while (m_vModules.GetLength() != 0)
        m_vModules.Remove(m_vModules.GetLength() - 1);
    UnregisterPlatformSpecificModules();
    _qClearEngineSettings();
    m_oConfigFileModified.m_vCalls.Clear();
    m_sTitle.Clear();
}

void qIEngine::OnPostInitialize()
{
    qC2dWatermark::InitFont();
    qC2dWatermark::InitAll();
}

void qIEngine::OnPreShutDown()
{
    qCInputModule* const pInput = *qCInputModule::_GrabPointer();
    // The key action is removed only if it was really added, since it may never have been bound to
    // a key.
    if (pInput && m_oScreenShotKeyAction.IsInModule())
        pInput->RemoveKeyAction(m_oScreenShotKeyAction);
}

void qIEngine::ShutDown()
{
    _qClearEngineSettings();
}

void qIEngine::ForceShutDownOnBruteExit(bool a_bStopGames)
{
    // Raised before the games are stopped, so code they call can already see that the engine is
    // going down.
    m_bShuttingDown = true;
    if (a_bStopGames)
        _StopGames();
    g_oLibraryManager.FlushPendingResources(true);
}

// Works in phases: all started games hear Stopping, then the secondary windows go, and only then
// is each game exited and stopped. IsStarted is asked again in the second loop because a game may
// have changed state in between.
void qIEngine::_StopGames()
{
    for (unsigned int i = 0; i < m_vGames.GetLength(); ++i)
        if (m_vGames[i]->IsStarted())
            m_vGames[i]->Stopping();
    _RemoveRenderWindowsButMain();
    for (unsigned int i = 0; i < m_vGames.GetLength(); ++i)
    {
        qIGame& roGame = *m_vGames[i];
        if (!roGame.IsStarted())
            continue;
        // Read once before ExitGame, so both calls get the same time.
        qSTime const t = roGame.GetLastFrameTime();
        roGame.ExitGame(t);
        roGame.Stop(t);
    }
}

void qIEngine::_RemoveRenderWindowsButMain()
{
    // Going backwards keeps the lower indices valid as entries leave. The bound is checked again
    // because one removal may take further windows with it, leaving the index past the end.
    for (unsigned int i = m_vpRenderWindows.GetLength(); i-- > 0;)
        if (i < m_vpRenderWindows.GetLength() && m_vpRenderWindows[i] != m_pMainRenderWindow)
            RemoveRenderWindow(*m_vpRenderWindows[i]);
}

void qIEngine::RemoveRenderWindow(qIRenderWindow& a_roWindow)
{
    // The UI update is walking the window list, so erasing an entry or destroying a window now
    // would break that walk.
    if (m_bInUIUpdate)
    {
        AsyncRemoveRenderWindow(a_roWindow);
        return;
    }
    // Out of the lists first: the back end destroys the window.
    m_vpRenderWindows.FindAndRemove(&a_roWindow);
    // A window may already be queued from an earlier request; left there, it would be destroyed a
    // second time.
    m_vpRenderWindowsToRemove.FindAndRemove(&a_roWindow);
    if (m_pMainRenderWindow == &a_roWindow)
        m_pMainRenderWindow = nullptr;
    _RemoveRenderWindow(a_roWindow);
}

void qIEngine::AsyncRemoveRenderWindow(qIRenderWindow& a_roWindow)
{
    // Once, however often it is asked: the drain destroys each window once.
    if (!m_vpRenderWindowsToRemove.Find(&a_roWindow, nullptr))
        m_vpRenderWindowsToRemove.AddParam(&a_roWindow);
}

qIRenderWindow* qIEngine::GetFirstRenderWindow() const
{
    return m_vpRenderWindows.GetLength() != 0 ? m_vpRenderWindows[0] : nullptr;
}

void qIEngine::RegisterGame(qIGame& a_roGame, bool a_bMainGame)
{
    m_vGames.AddParam(&a_roGame);
    if (a_bMainGame)
        m_pMainGame = &a_roGame;
}

void qIEngine::UnregisterGame(qIGame& a_roGame)
{
    // The engine does not own the game, so this forgets the pointer and deletes nothing.
    m_vGames.FindAndRemove(&a_roGame);
    if (m_pMainGame == &a_roGame)
        m_pMainGame = nullptr;
}

void qIEngine::SetStartOptions(qCUInt2 const& a_u2Size, bool a_bFullScreen, qCTStr<char> const& a_rsScreenName,
                               bool a_bResizable)
{
    m_u2StartSize = a_u2Size;
    m_bStartFullScreen = a_bFullScreen;
    m_sStartScreenName = a_rsScreenName;
    m_bStartResizable = a_bResizable;
}

bool qIEngine::ToggleImRender()
{
    m_bDebugImRender = !m_bDebugImRender;
    // Called after the flip, so the hook reads the new value; the other toggles keep the same
    // order.
    UpdateDbgCheckboxes();
    return m_bDebugImRender;
}

bool qIEngine::ToggleLowFps()
{
    m_bSimulateLowFps = !m_bSimulateLowFps;
    UpdateDbgCheckboxes();
    return m_bSimulateLowFps;
}

bool qIEngine::ToggleSlowMode()
{
    m_bSlowMode = !m_bSlowMode;
    UpdateDbgCheckboxes();
    return m_bSlowMode;
}

qPlatform::EProcessReturnMsg::Type qEngine_NotifyProcess(qPlatform::EProcessMsg::Type,
                                                         qSNotifyProcessParam const& a_roParam)
{
    // A notification can arrive when no engine exists, and loading then simply continues.
    qIEngine const* const pEngine = *qIEngine::_GrabPointer();
    if (!pEngine)
        return static_cast<qPlatform::EProcessReturnMsg::Type>(0);
    if (pEngine->m_bShuttingDown && pEngine->m_bNotifyStop)
        return static_cast<qPlatform::EProcessReturnMsg::Type>(2);
    // Early loading runs before there is a main window, and progress is then not displayed.
    if (pEngine->m_pMainRenderWindow)
        pEngine->m_pMainRenderWindow->DisplayProgress(a_roParam);
    return static_cast<qPlatform::EProcessReturnMsg::Type>(0);
}

qCTString<char> qIEngine::ComputeFullResourceDirectory(qCTStr<char> const& a_rsFolder) const
{
    qCTString<char> sRoot;
    qCArchiveManager::ComputeResourceRootDirectory(a_rsFolder, sRoot);
    return sRoot;
}

// The engine application: game creation, the engine's start-up and shut-down
// in the kernel's init/term order, and the run.
#include "Common/Engine/qEngineApplication.h"

#include <cstdio>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Kernel/qTime.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Resource/qArchiveManager.h"

// Three global functions at the end tie the current application to the kernel: at init, priority
// 9500 names the configuration file, 1751 makes the game and 600 starts the engine with it; at
// term the order turns round, so the engine stops before its game is destroyed. Initialize starts
// the game only after those init functions have run. m_pGame and m_pFirstGameState carry the two
// objects from step to step, and the first-state pointer is cleared once the state is handed over,
// which tells the stop code whether it still has one to destroy.
qCEngineApplication::qCEngineApplication(qIEngine* a_pEngine, unsigned int a_uGameClassId,
                                         unsigned int a_uFirstGameStateClassId, qCTStr<char> const& a_rsName,
                                         qCTStr<char> const& a_rsResourceFolder)
    : qCResourceApplication(a_rsName, a_rsResourceFolder),
      m_pEngine(a_pEngine),
      m_uGameClassId(a_uGameClassId),
      m_uFirstGameStateClassId(a_uFirstGameStateClassId)
{
}

qCEngineApplication::~qCEngineApplication() = default;

bool qCEngineApplication::IsKind(unsigned int a_uKind) const
{
    // _GetEngineApplication casts to this class on the answer to kind 2, so no unrelated
    // application class may claim that number.
    return a_uKind == 2 || qCResourceApplication::IsKind(a_uKind);
}

void qCEngineApplication::Initialize()
{
    qCResourceApplication::Initialize();
    m_uStartTime = static_cast<uint64_t>(qTime::GetSystemTime());
    // The init functions run by the base call above have set both pointers by now; if either is
    // still null, this call does nothing.
    _qStartGame(m_pGame, m_pFirstGameState);
}

void qCEngineApplication::Terminate()
{
    // The games stop before the base runs the term functions; _qStopEngine makes the same call
    // again from there.
    if (m_pEngine)
        m_pEngine->ForceShutDownOnBruteExit(true);
    qCResourceApplication::Terminate();
}

void qCEngineApplication::Run()
{
    if (m_pEngine)
        m_pEngine->MainStep();
}

bool qCEngineApplication::MustTerminate() const
{
    return !m_pEngine || m_pEngine->IsShuttingDown();
}

void* _qCreateEngineObject(unsigned int a_uClassId, qIMetaClass const& a_roKind, char const* a_szWhat)
{
    qIMetaClass* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(a_uClassId);
    // The kind itself is accepted as well as its children; an unknown id gives null and must be
    // caught before the class is asked.
    if (!pClass || (pClass != &a_roKind && !pClass->IsChildOfClass(a_roKind)))
    {
        char szText[96];
        std::snprintf(szText, sizeof(szText), "no %s class has the id %u", a_szWhat, a_uClassId);
        // Must not return: pClass may be null here and is used right below.
        qAssertion::_Fatal("qCEngineApplication", szText, __LINE__);
    }
    return pClass->CreateObject();
}

void qCEngineApplication::_CreateGame()
{
    // No program passes 0; an application without a game runs the engine alone.
    if (m_uGameClassId == 0)
        return;
    m_pGame = static_cast<qIGame*>(_qCreateEngineObject(m_uGameClassId, *qCTRegisterClass<qIGame>::MetaClass(), "game"));
}

void qCEngineApplication::_DestroyGame()
{
    if (!m_pGame)
        return;
    // Goes back through the object's own meta-class, the counterpart of the CreateObject that made
    // it.
    m_pGame->GetMetaClass()->DestroyObject(m_pGame);
    m_pGame = nullptr;
}

void _qStartEngineAndGame(qIEngine& a_roEngine, qCTStr<char> const& a_rsTitle, qIGame*& a_rpGame,
                          unsigned int a_uGameClassId, unsigned int a_uFirstGameStateClassId,
                          qIGameState*& a_rpFirstGameState)
{
    a_roEngine.m_sTitle = a_rsTitle;
    a_roEngine.Initialize();
    // _Init passes 0 because its game was made at priority 1751; a caller with a null game and a
    // class id gets one made here.
    if (!a_rpGame && a_uGameClassId)
        a_rpGame = static_cast<qIGame*>(
            _qCreateEngineObject(a_uGameClassId, *qCTRegisterClass<qIGame>::MetaClass(), "game"));
    if (a_rpGame)
    {
        // Made before the game is registered, because PreModuleInitialization takes it by
        // reference.
        a_rpFirstGameState = static_cast<qIGameState*>(_qCreateEngineObject(
            a_uFirstGameStateClassId, *qCTRegisterClass<qIGameState>::MetaClass(), "game state"));
        a_roEngine.RegisterGame(*a_rpGame, true);
        a_rpGame->PreModuleInitialization(*a_rpFirstGameState);
    }
    a_roEngine.InitializeModules();
    if (a_rpGame)
        a_rpGame->PostModuleInitialization();
}

void _qStopEngine(qIEngine& a_roEngine, qIGame* a_pGame, qIGameState*& a_rpFirstGameState)
{
    // The games stop first, then the modules, and the game is unregistered last. It is not
    // destroyed here; that stays with whoever made it.
    a_roEngine.ForceShutDownOnBruteExit(true);
    a_roEngine.ShutDownModules();
    if (a_pGame)
        a_roEngine.UnregisterGame(*a_pGame);
    // A first state that was never pushed has no stack to own it.
    if (a_rpFirstGameState)
    {
        a_rpFirstGameState->GetMetaClass()->DestroyObject(a_rpFirstGameState);
        a_rpFirstGameState = nullptr;
    }
}

void _qStartGame(qIGame* a_pGame, qIGameState*& a_rpFirstGameState)
{
    // A second call does nothing, since the first one cleared the state pointer.
    if (!a_pGame || !a_rpFirstGameState)
        return;
    qSTime const t;
    a_pGame->Start(t);
    qIGameState& roFirst = *a_rpFirstGameState;
    // Cleared before the hand-over, so that _qStopEngine cannot destroy a state the stack already
    // owns.
    a_rpFirstGameState = nullptr;
    a_pGame->InitializeGame(t, roFirst);
}

void qCEngineApplication::_Init()
{
    if (m_pEngine)
        _qStartEngineAndGame(*m_pEngine, GetName(), m_pGame, 0, m_uFirstGameStateClassId, m_pFirstGameState);
}

void qCEngineApplication::_Term()
{
    if (m_pEngine)
        _qStopEngine(*m_pEngine, m_pGame, m_pFirstGameState);
}

namespace
{
qCEngineApplication* _GetEngineApplication()
{
    qIApplication* const pApplication = *qIApplication::_GrabPointer();
    // The kind check makes the cast valid; another kind of application, or none, gives null and
    // the global functions then do nothing.
    return pApplication && pApplication->IsKind(2) ? static_cast<qCEngineApplication*>(pApplication) : nullptr;
}

// The configuration file lies in the archive manager's resource root.
void _qEngineApplicationSetupConfigFileName(bool a_bInit)
{
    if (!a_bInit || !_GetEngineApplication())
        return;
    qCTString<char> sPath;
    sPath._Assign(g_oArchiveManager.GetRootDirectory(), c_sEngineSettingFileName);
    qFilePath::SimplifyPath(sPath, false);
    qPlatform::SetConfigFileName(sPath);
}

void _qEngineApplicationCreateDestroyGame(bool a_bInit)
{
    qCEngineApplication* const pApplication = _GetEngineApplication();
    if (!pApplication)
        return;
    if (a_bInit)
        pApplication->_CreateGame();
    else
        pApplication->_DestroyGame();
}

void _qEngineApplicationInitTerm(bool a_bInit)
{
    qCEngineApplication* const pApplication = _GetEngineApplication();
    if (!pApplication)
        return;
    if (a_bInit)
        pApplication->_Init();
    else
        pApplication->_Term();
}
} // namespace

static qCGlobalFunction _qEngineApplicationSetupConfigFileName_GlobFunc(&_qEngineApplicationSetupConfigFileName, 9500);
static qCGlobalFunction _qEngineApplicationCreateDestroyGame_GlobFunc(&_qEngineApplicationCreateDestroyGame, 1751);
static qCGlobalFunction _qEngineApplicationInitTerm_GlobFunc(&_qEngineApplicationInitTerm, 600);

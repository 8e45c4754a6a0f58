// The engine's plain driver and its init/term functions.
#include "Common/Engine/qEngineMain.h"

#include "Common/Resource/qArchiveManager.h"

#include "Common/Engine/qEngineApplication.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qMetaClass.h"

// Drives one engine and one game from a plain object that makes itself the current instance when
// constructed. Two global functions at the end of the file do the work around the main loop: one
// sets the resource root and the settings path, the other starts the engine with its game and
// later stops them. Both do nothing while no instance exists, so the object must be constructed
// before they are invoked. Call() passes on the game pointers handed to _Init(), so _Init() has to
// come first.
qCEngineMain::qCEngineMain(qIEngine& a_roEngine, unsigned int a_uGameClassId, unsigned int a_uFirstGameStateClassId,
                           qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder)
    : m_pEngine(&a_roEngine),
      m_uGameClassId(a_uGameClassId),
      m_uFirstGameStateClassId(a_uFirstGameStateClassId),
      m_sName(a_rsName),
      m_sResourceFolder(a_rsResourceFolder)
{
    if (qCCommandLine const* const pCommandLine = *qCCommandLine::_GrabPointer())
        if (char const* const szFolder = pCommandLine->FindValue("-ord="_qs))
            m_sResourceFolder = qCTStr<char>(szFolder);
    s_pInstance = this;
}

qCEngineMain::~qCEngineMain()
{
    // A later instance may have taken over the pointer: if A is constructed, then B, destroying A
    // leaves B current.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void qCEngineMain::Init()
{
    qMac::PreMainLoop();
    _qStartGame(m_pGame, m_pFirstGameState);
}

void qCEngineMain::Run()
{
    while (!m_pEngine->IsShuttingDown())
        m_pEngine->MainStep();
}

void qCEngineMain::Terminate()
{
    m_pEngine->ForceShutDownOnBruteExit(true);
}

int qCEngineMain::Call()
{
    Init();
    Run();
    Terminate();
    return 0;
}

void qCEngineMain::SetupResourceDirectory()
{
    qCTString<char> sRoot;
    qCArchiveManager::ComputeResourceRootDirectory(m_sResourceFolder, sRoot);
    g_oArchiveManager.Init(sRoot);
    qCTString<char> sPath;
    sPath._Assign(sRoot, c_sEngineSettingFileName);
    qFilePath::SimplifyPath(sPath, false);
    qPlatform::SetConfigFileName(sPath);
}

void qCEngineMain::_Init()
{
    _qStartEngineAndGame(*m_pEngine, m_sName, m_pGame, m_uGameClassId, m_uFirstGameStateClassId, m_pFirstGameState);
}

void qCEngineMain::_Term()
{
    _qStopEngine(*m_pEngine, m_pGame, m_pFirstGameState);
    if (m_pGame)
    {
        // The game's class was chosen by id at run time, so its own meta class destroys it.
        // Clearing the pointer keeps a second _Term() from destroying it again.
        m_pGame->GetMetaClass()->DestroyObject(m_pGame);
        m_pGame = nullptr;
    }
}

namespace
{
void _qInitTermSystemConfigFile(bool a_bInit)
{
    // Acts on init only; the term call has nothing to undo here.
    if (a_bInit && qCEngineMain::HasInstance())
        qCEngineMain::GrabInstance().SetupResourceDirectory();
}

void _qEngineMainInitTerm(bool a_bInit)
{
    if (!qCEngineMain::HasInstance())
        return;
    if (a_bInit)
        qCEngineMain::GrabInstance()._Init();
    else
        qCEngineMain::GrabInstance()._Term();
}
} // namespace

static qCGlobalFunction _qInitTermSystemConfigFile_GlobFunc(&_qInitTermSystemConfigFile, 9500);
static qCGlobalFunction _qEngineMainInitTerm_GlobFunc(&_qEngineMainInitTerm, 600);

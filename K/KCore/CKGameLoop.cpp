// The game loop: module creation, frames, modal frames, event forwarding and
// tear-down.
#include "K/KCore/CKGameLoop.h"

#include <cstdlib>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKError.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKModule.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KThread.h"

// Builds the engine's modules through the class factory, drives them frame by frame and takes them
// down again. InitializeModule makes each part, publishes it in the yellow pages and sets
// m_bModulesReady as its last act; Loop and ModalLoop refuse to run a frame without that flag.
// Life-cycle and sector events fan out through two forwarding templates that skip null targets. A
// global state tells other code whether the loop is inside a frame or an event, and nearly every
// path here switches it to busy and back to idle. Start and Restart leave a flag behind that makes
// the next full frame initialise the modules once.
K_REGISTER_CLASS(CKGameLoop, CKGameLoop::c_uClassType, CKGameLoop::c_uClassID, 1);

namespace
{
// Constant-initialised, so code that runs during static construction already reads idle. It is a
// plain variable without a lock.
constinit EGameLoopState g_eGameLoopState = eGameLoopIdle;

// Each pair is a class type and a class id, the key under which the factory finds the class to
// create; the concrete module classes are never named here.
constexpr unsigned c_uServiceManagerIdent = KMakeIdent(0, 1);
constexpr unsigned c_uGraphicIdent = KMakeIdent(0, 2);
constexpr unsigned c_uSoundIdent = KMakeIdent(0, 3);
constexpr unsigned c_uInputIdent = KMakeIdent(0, 4);
constexpr unsigned c_uSavingManagerIdent = KMakeIdent(12, 6);
constexpr unsigned c_uLoadingManagerIdent = KMakeIdent(12, 7);
constexpr unsigned c_uLevelIdent = KMakeIdent(12, 5);
constexpr uint32_t c_u32TrcTextIdBit = 0x40000000;

// Looked up again at each use, since DestroyModules deletes the manager and clears its yellow
// pages entry.
CKTrcManager* Trc()
{
    return g_pYellowPages ? g_pYellowPages->GetTrcManager() : nullptr;
}

// Each forwarder marks the loop busy while it runs.
struct SBusy
{
    SBusy() { SetGameLoopState(eGameLoopBusy); }
    // The destructor writes idle instead of restoring the former state. A second guard inside the
    // scope of a first would therefore end the busy mark early, so forwarders must not nest.
    ~SBusy() { SetGameLoopState(eGameLoopIdle); }
};
}  // namespace

EGameLoopState GetGameLoopState()
{
    return g_eGameLoopState;
}

void SetGameLoopState(EGameLoopState a_eState)
{
    g_eGameLoopState = a_eState;
}

IKTime* CKGameLoop::Time() const
{
    return m_pTimeManager ? m_pTimeManager->GetTime() : nullptr;
}

// A missing time manager or time object counts as stopped, so callers need no null check of their
// own.
bool CKGameLoop::TimeStopped() const
{
    IKTime* pTime = Time();
    return !pTime || pTime->GetState() == IKTime::eStopped;
}

IKGraphicLoopServices* CKGameLoop::GraphicServices() const
{
    // A cross-cast: the services are a second base of the graphic module's class, not a base of
    // IKModule. The result is null for a module without that interface, and also when there is no
    // module, as dynamic_cast passes null through.
    return dynamic_cast<IKGraphicLoopServices*>(m_pGraphicModule);
}

// The level comes from the game manager here, while sector events take theirs from the yellow
// pages. Without a game manager the level gets no Start, Stop or Pause, yet it still gets sector
// events.
IKUpdatable* CKGameLoop::GameLevel() const
{
    return m_pGameManager ? m_pGameManager->m_pLevel : nullptr;
}

template <class TCall>
void CKGameLoop::ForwardToAll(TCall a_Call)
{
    // The array order is the forwarding order. The pointers are copied before the first call, so a
    // target replaced during an event is still called through its old pointer.
    IKUpdatable* const apTargets[] = {GameLevel(), m_pGameManager, m_pServiceManager,
                                      m_pGraphicModule, m_pInputModule, m_pSoundModule};
    for (IKUpdatable* pTarget : apTargets)
    {
        if (pTarget)
        {
            a_Call(pTarget);
        }
    }
}

int CKGameLoop::InitializeModule(CKParams* a_pParams)
{
    m_bModulesReady = false;
    CKYellowPages* pPages = g_pYellowPages;
    if (!pPages)
    {
        return 0;
    }
    // Frees the pad of an earlier attempt, so that a second call does not leak it. The global is
    // null or a live block after this pair of lines, which lets DestroyModules free it in either
    // case.
    std::free(g_pScratchPad);
    g_pScratchPad = std::malloc(c_uScratchPadSize);
    if (!g_pScratchPad)
    {
        return 0;
    }
    pPages->SetTrcManager(new CKTrcManager);

    m_pErrorManager = new CKErrorManager;
    pPages->SetErrorManager(m_pErrorManager);
    if (m_pErrorManager->Initialize() != 1)
    {
        return 0;
    }

    m_pTimeManager = new CTimeManager;
    if (m_pTimeManager->Initialize() != 1)
    {
        Destroy();
        return 0;
    }
    pPages->SetTimeManager(m_pTimeManager);

    // A module the factory cannot make fails its step instead of being used.
    m_pGraphicModule = KCreateClassAs<IKModule>(c_uGraphicIdent);
    pPages->SetGraphicModule(m_pGraphicModule);
    IKGraphicLoopServices* pServices = GraphicServices();
    // The tests run left to right: the module must exist and be initialised before the renderer is
    // created from it, and a null render object fails the step. The pointer is already published,
    // so DestroyModules finds everything made up to here.
    if (!m_pGraphicModule || m_pGraphicModule->InitializeModule(a_pParams) != 1 || !pServices ||
        !pServices->CreateRender(a_pParams))
    {
        return 0;
    }
    m_pInputModule = KCreateClassAs<IKModule>(c_uInputIdent);
    pPages->SetInputModule(m_pInputModule);
    if (!m_pInputModule || m_pInputModule->InitializeModule(a_pParams) != 1)
    {
        return 0;
    }
    m_pSoundModule = KCreateClassAs<IKModule>(c_uSoundIdent);
    pPages->SetSoundModule(m_pSoundModule);
    if (!m_pSoundModule || m_pSoundModule->InitializeModule(a_pParams) != 1)
    {
        return 0;
    }
    // Comes after input and sound have succeeded; a failure in either returns before the video
    // module is touched. pServices was proven non-null in the graphic step.
    pServices->InitializeVideoModule();

    m_pServiceManager = KCreateClassAs<IKModule>(c_uServiceManagerIdent);
    if (!m_pServiceManager || m_pServiceManager->InitializeModule(a_pParams) != 1)
    {
        // Not recorded, but the loop owns it: DestroyModules deletes it.
        return 0;
    }
    pPages->SetServiceManager(m_pServiceManager);
    if (CFileIOManager* pFiles = pPages->GetFileIOManager())
    {
        pFiles->InitializeData();
    }

    m_pLoadingManager = KCreateClassAs<IKLoadingInterfaces>(c_uLoadingManagerIdent);
    if (!m_pLoadingManager || m_pLoadingManager->KUInitialize() != 1)
    {
        return 0;
    }
    pPages->SetLoadingManager(m_pLoadingManager);
    m_pSavingManager = KCreateClassAs<IKSavingInterfaces>(c_uSavingManagerIdent);
    if (!m_pSavingManager || m_pSavingManager->KUInitialize() != 1)
    {
        return 0;
    }
    pPages->SetSavingInterface(m_pSavingManager);

    IKUpdatable* pLevel = KCreateClassAs<IKUpdatable>(c_uLevelIdent);
    if (!pLevel)
    {
        return 0;
    }
    // The loop keeps no member for the level. This entry is how DestroyModules finds the object to
    // delete, so replacing it hands over the duty to delete the old level.
    pPages->SetCurrentLevel(pLevel);
    // Every failing step returns before this line, so the flag also proves to Loop and ModalLoop
    // that the module and time manager pointers are set.
    m_bModulesReady = true;
    return 1;
}

// Works after a start-up that stopped halfway and when called twice, because members are reset to
// null once deleted. The game manager goes first, while the level and modules it may use still
// exist; the time and error managers go last.
int CKGameLoop::DestroyModules()
{
    m_bModulesReady = false;
    CKYellowPages* pPages = g_pYellowPages;
    std::free(g_pScratchPad);
    g_pScratchPad = nullptr;
    if (m_pGameManager)
    {
        m_pGameManager->DestroyManager();
        KDeleteClass(m_pGameManager);
        m_pGameManager = nullptr;
        if (pPages)
        {
            pPages->SetKGameManager(nullptr);
        }
    }
    if (pPages)
    {
        KDeleteClass(pPages->GetCurrentLevel<IKUpdatable>());
        pPages->SetCurrentLevel(nullptr);
        delete pPages->GetTrcManager();
        pPages->SetTrcManager(nullptr);
        pPages->SetLoadingManager(nullptr);
        pPages->SetSavingInterface(nullptr);
    }
    KDeleteClass(m_pLoadingManager);
    m_pLoadingManager = nullptr;
    KDeleteClass(m_pSavingManager);
    m_pSavingManager = nullptr;
    if (m_pServiceManager)
    {
        m_pServiceManager->DestroyModule();
        KDeleteClass(m_pServiceManager);
        m_pServiceManager = nullptr;
    }
    if (IKGraphicLoopServices* pServices = GraphicServices())
    {
        // Must run before the loop below deletes the graphic module, which is the object behind
        // pServices.
        pServices->CloseLwFileSystem();
    }
    for (IKModule** ppModule : {&m_pSoundModule, &m_pGraphicModule, &m_pInputModule})
    {
        if (*ppModule)
        {
            (*ppModule)->DestroyModule();
            KDeleteClass(*ppModule);
            *ppModule = nullptr;
        }
    }
    if (m_pTimeManager)
    {
        m_pTimeManager->Destroy();
        delete m_pTimeManager;
        m_pTimeManager = nullptr;
    }
    if (m_pErrorManager)
    {
        m_pErrorManager->Destroy();
        delete m_pErrorManager;
        m_pErrorManager = nullptr;
    }
    if (pPages)
    {
        pPages->SetServiceManager(nullptr);
        pPages->SetSoundModule(nullptr);
        pPages->SetGraphicModule(nullptr);
        pPages->SetInputModule(nullptr);
        pPages->SetTimeManager(nullptr);
        pPages->SetErrorManager(nullptr);
    }
    return 1;
}

bool CKGameLoop::Loop()
{
    // The exit is tested before readiness, so a requested exit also winds down a loop without
    // modules. While LoopExitGame answers false, Loop returns true and the caller comes back, but
    // no frame runs in between.
    if (ExitLoop())
    {
        // Without a game manager there is nothing to wind down: the loop ends.
        return m_pGameManager ? !m_pGameManager->LoopExitGame() : false;
    }
    if (!m_bModulesReady)
    {
        return false;
    }
    SetGameLoopState(eGameLoopBusy);
    m_bModal = false;
    IKGraphicLoopServices* pServices = GraphicServices();
    if (pServices)
    {
        pServices->SyncAllFileSystems();
    }
    m_pTimeManager->Update(Time());
    IKTime* pTime = Time();
    if (m_pGameManager)
    {
        m_pGameManager->Update(pTime);
    }
    // Runs after the game manager's update and before the first module PreUpdate. Start and
    // Restart set the flag and it is cleared at the end of the block, so modules are initialised
    // once for each start, however many frames follow.
    if (m_bPendingInitialization)
    {
        if (pServices)
        {
            pServices->UpdateAllWorldMatrices();
        }
        m_pServiceManager->UpdateInitialize();
        m_pGraphicModule->UpdateInitialize();
        m_pInputModule->UpdateInitialize();
        m_pSoundModule->UpdateInitialize();
        if (m_pGameManager)
        {
            m_pGameManager->UpdateInitialize();
        }
        m_bPendingInitialization = false;
    }
    m_pGraphicModule->PreUpdate(pTime);
    m_pInputModule->PreUpdate(pTime);
    m_pSoundModule->PreUpdate(pTime);
    m_pServiceManager->Update(pTime);
    m_pSoundModule->Update(pTime);
    m_pGraphicModule->Update(pTime);
    m_pSoundModule->PostUpdate(pTime);
    m_pGraphicModule->PostUpdate(pTime);
    // Set idle before the event check, since CheckTrcCompletion can run modal frames, and each of
    // those sets busy and idle by itself.
    SetGameLoopState(eGameLoopIdle);
    CKTrcManager* pTrc = Trc();
    if (pTrc)
    {
        // Stop disables the events; without this test the next frame would enable them again. A
        // paused time is not a stopped one, so events stay enabled during a pause.
        if (!TimeStopped())
        {
            pTrc->EnableEvents();
        }
        pTrc->CheckTrcCompletion();
    }
    SystemLoop(false);
    return true;
}

// Leaves out the game manager, the service manager and the pending initialisation, so game logic
// stands still while input, sound and graphics go on. The pending flag survives for the next full
// frame.
int CKGameLoop::ModalLoop()
{
    if (!m_bModulesReady)
    {
        return 0;
    }
    m_bModal = true;
    SetGameLoopState(eGameLoopBusy);
    m_pTimeManager->Update(Time());
    IKTime* pTime = Time();
    m_pInputModule->PreUpdate(pTime);
    m_pSoundModule->PreUpdate(pTime);
    m_pGraphicModule->PreUpdate(pTime);
    m_pSoundModule->Update(pTime);
    CKTrcManager* pTrc = Trc();
    IKGraphicLoopServices* pServices = GraphicServices();
    if (pTrc && pServices && pTrc->IsValidTrcDeclared())
    {
        // The text id is the event's key with one bit added: key 7 gives 0x40000007. The box is
        // raised and hidden around a single graphic update, so each modal frame has to raise it
        // again.
        pServices->TrcModalBox(pTrc->GetFirstPendingKey() | c_u32TrcTextIdBit, false, 1.0f);
        m_pGraphicModule->Update(pTime);
        pServices->HideMessageBox();
    }
    else
    {
        m_pGraphicModule->Update(pTime);
    }
    m_pSoundModule->PostUpdate(pTime);
    m_pGraphicModule->PostUpdate(pTime);
    SetGameLoopState(eGameLoopIdle);
    SystemLoop(true);
    return 1;
}

void CKGameLoop::SetGameManager(IKGameManager* a_pManager)
{
    // The loop takes ownership: DestroyModules calls DestroyManager on this object and deletes it.
    // A manager set earlier is not deleted here.
    m_pGameManager = a_pManager;
    if (g_pYellowPages)
    {
        g_pYellowPages->SetKGameManager(a_pManager);
    }
}

void CKGameLoop::SetRunning(bool a_bRunning)
{
    if (a_bRunning == m_bRunning)
    {
        return;
    }
    m_bRunning = a_bRunning;
    if (!a_bRunning)
    {
        IKTime* pTime = Time();
        // Remembers whether the time was running when focus was lost. If the game had already
        // paused, this becomes false and the return of focus leaves the pause alone. Only the time
        // manager is paused; the modules get no Pause event.
        m_bPausedByHost = pTime && pTime->GetState() == IKTime::eRunning;
        if (m_bPausedByHost)
        {
            m_pTimeManager->Pause();
        }
    }
    else if (m_bPausedByHost && m_pTimeManager)
    {
        m_pTimeManager->Resume();
    }
}

// This and the next two methods call the modules in the order Loop does, but without testing
// m_bModulesReady, so the caller must know that the modules exist.
void CKGameLoop::PreModuleLoopUpdate(IKTime* a_pTime)
{
    m_pGraphicModule->PreUpdate(a_pTime);
    m_pInputModule->PreUpdate(a_pTime);
    m_pSoundModule->PreUpdate(a_pTime);
}

void CKGameLoop::ModuleLoopUpdate(IKTime* a_pTime)
{
    m_pServiceManager->Update(a_pTime);
    m_pSoundModule->Update(a_pTime);
    m_pGraphicModule->Update(a_pTime);
}

void CKGameLoop::PostModuleLoopUpdate(IKTime* a_pTime)
{
    m_pSoundModule->PostUpdate(a_pTime);
    m_pGraphicModule->PostUpdate(a_pTime);
}

void CKGameLoop::Start()
{
    SBusy busy;
    m_bPendingInitialization = true;
    if (m_pTimeManager)
    {
        m_pTimeManager->Start();
    }
    ForwardToAll([](IKUpdatable* a_p) { a_p->Start(); });
}

void CKGameLoop::Restart()
{
    PreRestart();
    SBusy busy;  // after the own PreRestart, which ends idle
    m_bPendingInitialization = true;
    if (m_pTimeManager)
    {
        m_pTimeManager->Restart();
    }
    ForwardToAll([](IKUpdatable* a_p) { a_p->Restart(); });
}

void CKGameLoop::PreRestart()
{
    SBusy busy;
    for (IKUpdatable* pTarget : {static_cast<IKUpdatable*>(m_pServiceManager), static_cast<IKUpdatable*>(m_pGraphicModule),
                                 static_cast<IKUpdatable*>(m_pInputModule), static_cast<IKUpdatable*>(m_pSoundModule)})
    {
        if (pTarget)
        {
            pTarget->PreRestart();
        }
    }
}

void CKGameLoop::Pause()
{
    SBusy busy;
    if (m_pTimeManager)
    {
        m_pTimeManager->Pause();
    }
    ForwardToAll([](IKUpdatable* a_p) { a_p->Pause(); });
}

void CKGameLoop::Resume()
{
    SBusy busy;
    if (m_pTimeManager)
    {
        m_pTimeManager->Resume();
    }
    ForwardToAll([](IKUpdatable* a_p) { a_p->Resume(); });
}

void CKGameLoop::Stop()
{
    {
        SBusy busy;
        if (CKTrcManager* pTrc = Trc())
        {
            pTrc->DisableEvents();
        }
        if (m_pTimeManager)
        {
            m_pTimeManager->Stop();
        }
        ForwardToAll([](IKUpdatable* a_p) { a_p->Stop(); });
    }
    IKGraphicLoopServices* pServices = GraphicServices();
    if (uint32_t* pFlags = pServices ? pServices->GetRendererFlags() : nullptr)
    {
        *pFlags |= c_u32StopRendererFlags;
    }
    // The modal frame comes after the flags are set, so its graphic update already runs with them.
    // It does nothing when the modules are not ready.
    ModalLoop();
}

void CKGameLoop::SetDefaultState(bool a_bRestart)
{
    SBusy busy;
    ForwardToAll([a_bRestart](IKUpdatable* a_p) { a_p->SetDefaultState(a_bRestart); });
}

int CKGameLoop::RecursiveRegistration(ESerializationType a_eType)
{
    IKSerializable* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager<IKSerializable>() : nullptr;
    // The order matters to the caller: the level type ends with the game manager, while the game
    // type puts it third and leaves out sound. The three card types use only services, game
    // manager and input.
    IKSerializable* const apType0[] = {pLoc, m_pServiceManager, m_pGraphicModule, m_pInputModule, m_pSoundModule,
                                       m_pGameManager};
    IKSerializable* const apType1[] = {pLoc, m_pServiceManager, m_pGameManager, m_pInputModule, m_pGraphicModule};
    IKSerializable* const apCard[] = {m_pServiceManager, m_pGameManager, m_pInputModule};
    // Generic because the arrays have different lengths (6, 5 and 3) and each is taken by
    // reference, which keeps its length for the range loop.
    auto Register = [a_eType](auto const& a_Targets) {
        for (IKSerializable* pTarget : a_Targets)
        {
            if (pTarget)
            {
                pTarget->RecursiveRegistration(a_eType);
            }
        }
    };
    switch (a_eType)
    {
    case eSerializationLevel: Register(apType0); break;
    case eSerializationGame: Register(apType1); break;
    case eSerializationActivePlayer:
    case eSerializationSaveSlots:
    case eSerializationOptions: Register(apCard); break;
    default: break;
    }
    return 1;
}

namespace
{
// Sector events mark the loop busy only while the time is not stopped.
struct SSectorBusy
{
    // The decision is taken once at construction and kept in m_bBusy, so the destructor undoes
    // just what was done, even if an event starts or stops the time meanwhile.
    explicit SSectorBusy(bool a_bBusy) : m_bBusy(a_bBusy)
    {
        if (m_bBusy)
        {
            SetGameLoopState(eGameLoopBusy);
        }
    }
    ~SSectorBusy()
    {
        if (m_bBusy)
        {
            SetGameLoopState(eGameLoopIdle);
        }
    }
    bool m_bBusy;
};

template <class TCall>
void ForwardSector(IKGameManager* a_pGameManager, IKModule* const (&a_apModules)[4], TCall a_Call)
{
    // Uses the current level of the yellow pages, so sector events reach a level before any game
    // manager has been set.
    if (IKUpdatable* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel<IKUpdatable>() : nullptr)
    {
        a_Call(pLevel);
    }
    if (a_pGameManager)
    {
        a_Call(a_pGameManager);
    }
    for (IKModule* pModule : a_apModules)
    {
        if (pModule)
        {
            a_Call(pModule);
        }
    }
}

CKCoreManager* CoreManager()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
}
}  // namespace

void CKGameLoop::PreSectorLoaded(int a_iSector)
{
    SSectorBusy busy(!TimeStopped());
    IKModule* const apModules[4] = {m_pServiceManager, m_pGraphicModule, m_pInputModule, m_pSoundModule};
    ForwardSector(m_pGameManager, apModules, [a_iSector](IKUpdatable* a_p) { a_p->PreSectorLoaded(a_iSector); });
}

void CKGameLoop::SectorLoaded(int a_iSector)
{
    SSectorBusy busy(!TimeStopped());
    // The core manager hears of a loaded sector before the level and modules do, and of an
    // unloaded one after them, so its own handling encloses theirs.
    if (CKCoreManager* pCore = CoreManager())
    {
        pCore->SectorLoaded(a_iSector);
    }
    IKModule* const apModules[4] = {m_pServiceManager, m_pGraphicModule, m_pInputModule, m_pSoundModule};
    ForwardSector(m_pGameManager, apModules, [a_iSector](IKUpdatable* a_p) { a_p->SectorLoaded(a_iSector); });
}

void CKGameLoop::SectorUnload(int a_iSector)
{
    SSectorBusy busy(!TimeStopped());
    IKModule* const apModules[4] = {m_pServiceManager, m_pGraphicModule, m_pInputModule, m_pSoundModule};
    ForwardSector(m_pGameManager, apModules, [a_iSector](IKUpdatable* a_p) { a_p->SectorUnload(a_iSector); });
    if (CKCoreManager* pCore = CoreManager())
    {
        pCore->SectorUnload(a_iSector);
    }
}

void CKGameLoop::PostSectorUnload(int a_iSector)
{
    SSectorBusy busy(!TimeStopped());
    IKModule* const apModules[4] = {m_pServiceManager, m_pGraphicModule, m_pInputModule, m_pSoundModule};
    ForwardSector(m_pGameManager, apModules, [a_iSector](IKUpdatable* a_p) { a_p->PostSectorUnload(a_iSector); });
}

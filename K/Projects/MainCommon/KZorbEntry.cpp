// The host's entry points and the start and tear-down behind them.
#include "K/KBasic/CFreeList.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KThread.h"
#include "K/Projects/MainCommon/KMain.h"

namespace
{
constexpr unsigned c_uGameLoopIdent = 76;
constexpr unsigned c_uLocManagerIdent = 3788;

constinit CKGameLoop* s_pGameLoop = nullptr;
// True only after Common_Initialize returned 1. A start that fails late, for instance in
// ImportKGame, leaves s_pGameLoop set, so that pointer alone can't tell whether stepping is
// allowed.
constinit bool s_bStarted = false;

CKLoadingManager* KHostLoading()
{
    return g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
}
}  // namespace

extern "C" void Zorb_Init(char const* a_szCommandLine)
{
    // Filled in before Common_Initialize, which hands g_Params to the game loop's
    // InitializeModule.
    g_Params.m_u32Width = 800;
    g_Params.m_u32Height = 600;
    g_Params.m_u32Depth = 0;
    g_Params.m_u64Reserved = 0;
    g_Params.m_u8VideoModeSet = 0;
    // The core objects first: after a shutdown they are made again, and the
    // command line's data path needs the file manager.
    Common_PreMain();
    Common_ReadKParam(a_szCommandLine ? a_szCommandLine : "");
    s_bStarted = Common_Initialize() == 1;
}

extern "C" bool Zorb_LoopStep()
{
    return s_bStarted && Common_Loop();
}

extern "C" void Zorb_Shutdown()
{
    Common_Destroy();
    s_bStarted = false;
}

// Returns 1 only once the game file is imported. A 0 undoes nothing here: whatever was already
// created stays until Common_Destroy takes it down.
int Common_Initialize()
{
    InitializeFreeLists();
    s_pGameLoop = KCreateClassAs<CKGameLoop>(c_uGameLoopIdent);
    if (!s_pGameLoop)
    {
        return 0;
    }
    g_pYellowPages->SetGameLoop(s_pGameLoop);
    KInitThreadManager();
    if (s_pGameLoop->InitializeModule(&g_Params) != 1)
    {
        return 0;
    }
    g_pYellowPages->GetCoreManager()->InitializeCoreManager();
    g_pYellowPages->SetLocManager(KCreateClassAs<IKSerializable>(c_uLocManagerIdent));
    InitializeGlobal();
    CKLoadingManager* pLoading = KHostLoading();
    if (!pLoading || pLoading->ImportKGame() != 1)
    {
        return 0;
    }
    // A missing game manager does not fail the start; only StartGame is skipped.
    if (IKGameManager* pGame = g_pYellowPages->GetKGameManager())
    {
        pGame->StartGame();
    }
    return 1;
}

// Also cleans up after a start that stopped halfway, so each object is tested before use. Without
// the yellow pages there is nothing to do.
void Common_Destroy()
{
    CKYellowPages* pPages = g_pYellowPages;
    if (!pPages)
    {
        return;
    }
    // The level's and the game's objects go before anything they point into.
    if (CKLoadingManager* pLoading = KHostLoading())
    {
        pLoading->UnloadKLevel();
        pLoading->UnloadKGame();
    }
    // Looked up after the unload, so Stop runs only if the pages still hold a manager by then.
    if (IKGameManager* pGame = pPages->GetKGameManager())
    {
        pGame->Stop();
    }
    DestroyGlobal();
    if (s_pGameLoop)
    {
        s_pGameLoop->DestroyModules();
        KDeleteClass(s_pGameLoop);
        // Both pointers to the deleted loop are cleared: Common_Loop then answers false, and the
        // pages keep no dangling entry.
        s_pGameLoop = nullptr;
        pPages->SetGameLoop(nullptr);
    }
    if (IKSerializable* pLoc = pPages->GetLocManager<IKSerializable>())
    {
        pLoc->Destroy();
        KDeleteClass(pLoc);
        pPages->SetLocManager(nullptr);
    }
    if (CKCoreManager* pCore = pPages->GetCoreManager())
    {
        pCore->DestroyCoreManager();
    }
    DestroyFreeLists();
    KDestroyThreadManager();
    PostMain();
}

bool Common_Loop()
{
    return s_pGameLoop && s_pGameLoop->Loop();
}

CKGameLoop* Common_GetGameLoop()
{
    return s_pGameLoop;
}

// Calls the loop's Destroy but keeps the pointer; deleting the loop is left to Common_Destroy.
// Answers 1 even without a loop.
int DestroyProject()
{
    if (s_pGameLoop)
    {
        s_pGameLoop->Destroy();
    }
    return 1;
}

void InitializeGlobal()
{
}

void DestroyGlobal()
{
}

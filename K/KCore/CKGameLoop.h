// The game loop (12, 1), ident 76: creates the game engine's modules and
// managers, runs one game-engine frame per Loop, forwards the life-cycle
// events in a fixed order, runs reduced modal frames while a
// platform-requirement event holds the game, and destroys everything in a
// fixed order. Main thread only.
#pragma once

#include "K/KCore/IKBaseClass.h"

class CKErrorManager;
class CTimeManager;
class IKGameManager;
class IKGraphicLoopServices;
class IKLoadingInterfaces;
class IKModule;
class IKSavingInterfaces;
struct CKParams;

enum EGameLoopState : int
{
    eGameLoopIdle = 0,
    eGameLoopBusy = 1,  // forwarding an event or running a frame
};
EGameLoopState GetGameLoopState();
void SetGameLoopState(EGameLoopState a_eState);

class CKGameLoop : public IKUpdatable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 1;
    static constexpr uint32_t c_u32StopRendererFlags = 0xE;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKUpdatable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 0; }
    void SetDefaultState(bool a_bRestart) override;
    void Start() override;
    void Restart() override;
    void PreRestart() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void PreSectorLoaded(int a_iSector) override;
    void SectorLoaded(int a_iSector) override;
    void SectorUnload(int a_iSector) override;
    void PostSectorUnload(int a_iSector) override;

    // 1, or 0 at the first step that fails (what was made before stays registered).
    virtual int InitializeModule(CKParams* a_pParams);
    virtual int DestroyModules();  // 1

    // Until InitializeModule has succeeded (or after DestroyModules) there is
    // no game to run: Loop answers false and ModalLoop 0, touching nothing;
    // the events skip what is missing.
    bool Loop();       // one frame; false once the game has finished exiting
    int ModalLoop();   // one reduced frame: 1
    void ExitGame() { m_bExitRequested = true; }
    bool ExitLoop() const { return m_bExitRequested && m_bExitAllowed; }
    void SetGameManager(IKGameManager* a_pManager);
    void SetRunning(bool a_bRunning);  // the host's focus: pauses a running time, resumes only what it paused
    void PreModuleLoopUpdate(IKTime* a_pTime);
    void ModuleLoopUpdate(IKTime* a_pTime);
    void PostModuleLoopUpdate(IKTime* a_pTime);

    IKModule* m_pServiceManager = nullptr;
    CTimeManager* m_pTimeManager = nullptr;
    IKModule* m_pGraphicModule = nullptr;
    IKModule* m_pInputModule = nullptr;
    IKModule* m_pSoundModule = nullptr;
    IKLoadingInterfaces* m_pLoadingManager = nullptr;
    IKSavingInterfaces* m_pSavingManager = nullptr;
    IKGameManager* m_pGameManager = nullptr;
    CKErrorManager* m_pErrorManager = nullptr;
    bool m_bPausedByHost = false;
    bool m_bPendingInitialization = false;
    bool m_bRunning = true;
    bool m_bExitRequested = false;
    bool m_bExitAllowed = true;
    bool m_bModal = false;
    bool m_bModulesReady = false;  // set by a whole InitializeModule, cleared by DestroyModules

private:
    IKTime* Time() const;
    bool TimeStopped() const;
    IKGraphicLoopServices* GraphicServices() const;
    IKUpdatable* GameLevel() const;  // the game manager's level
    template <class TCall>
    void ForwardToAll(TCall a_Call);  // level, game manager, service manager, graphic, input, sound
};

// The engine's driver for a host that keeps a plain object in place of an
// application: the same start-up, frames and shut-down as the engine
// application, through init/term functions that act only while an instance
// exists. Main thread only.
#pragma once

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGame.h"

class qCEngineMain
{
public:
    // "-ord=" on the command line replaces the resource folder (an empty
    // value gives an empty folder). The texts are kept as views.
    qCEngineMain(qIEngine& a_roEngine, unsigned int a_uGameClassId, unsigned int a_uFirstGameStateClassId,
                 qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder);
    ~qCEngineMain();
    qCEngineMain(qCEngineMain const&) = delete;
    qCEngineMain& operator=(qCEngineMain const&) = delete;

    static bool HasInstance() { return s_pInstance != nullptr; }
    static qCEngineMain* GetInstance() { return s_pInstance; }
    static qCEngineMain& GrabInstance() { return *s_pInstance; }

    void Init();                            // the shell's pre-main-loop work, then the game starts
    void Run();                             // frames while the engine is not shutting down
    void Terminate();                       // every started game stops
    int Call();                             // Init, Run, Terminate; 0
    // The resource root is the folder itself until the archive manager
    // computes it; the settings are read there.
    void SetupResourceDirectory();
    void _Init();
    void _Term();                           // also destroys the game

    qIEngine* m_pEngine;
    unsigned int m_uGameClassId;
    unsigned int m_uFirstGameStateClassId;
    qCTStr<char> m_sName;
    qCTStr<char> m_sResourceFolder;
    qIGame* m_pGame = nullptr;
    qIGameState* m_pFirstGameState = nullptr;

    static inline qCEngineMain* s_pInstance = nullptr;
};

// The application of a game built on the engine (kind 2): it owns the concrete
// engine, knows the class ids of the game and of its first state, creates the
// game during the kernel's start-up, starts the engine through its init/term
// functions and runs one engine frame per loop turn until the engine is
// shutting down. Main thread only.
#pragma once

#include <cstdint>

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGame.h"
#include "Common/Resource/qResourceApplication.h"

class qCEngineApplication : public qCResourceApplication
{
public:
    // The engine may be given later (qCTEngineApplication does, once it is
    // built); without one there is nothing to run.
    qCEngineApplication(qIEngine* a_pEngine, unsigned int a_uGameClassId, unsigned int a_uFirstGameStateClassId,
                        qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder);
    ~qCEngineApplication() override;

    bool IsKind(unsigned int a_uKind) const override;  // 2, else the resource application's answer
    void Initialize() override;             // start-up, then the game starts and pushes its first state
    void Terminate() override;              // the games stop, then the kernel's shut-down
    void Run() override;                    // one engine frame
    bool MustTerminate() const override;    // the engine's shutting-down flag (true without an engine)

    // An unknown or unsuitable class id is a fatal error naming the id.
    void _CreateGame();
    void _DestroyGame();
    void _Init();                           // priority 600: the engine, the first state, the modules
    void _Term();

    qIEngine* GetEngine() const { return m_pEngine; }
    qIGame* GetGame() const { return m_pGame; }

    qIEngine* m_pEngine;
    unsigned int m_uGameClassId;
    unsigned int m_uFirstGameStateClassId;
    qIGame* m_pGame = nullptr;
    qIGameState* m_pFirstGameState = nullptr;  // until pushed; the stack owns it then
    uint64_t m_uStartTime = 0;
};

// The application holding its concrete engine T as a member.
template <class T>
class qCTEngineApplication : public qCEngineApplication
{
public:
    // The base learns the engine's address once the member is built: turning
    // the address of an unbuilt T into a qIEngine* is not defined.
    qCTEngineApplication(unsigned int a_uGameClassId, unsigned int a_uFirstGameStateClassId,
                         qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder)
        : qCEngineApplication(nullptr, a_uGameClassId, a_uFirstGameStateClassId, a_rsName, a_rsResourceFolder)
    {
        m_pEngine = &m_oEngine;
    }

    T& GrabEngine() { return m_oEngine; }

    T m_oEngine;
};

// Creates a game or a game state from its class id through its meta-class; a
// class id that is unknown or not of the kind is a fatal error naming the id.
void* _qCreateEngineObject(unsigned int a_uClassId, qIMetaClass const& a_roKind, char const* a_szWhat);

// The engine's start-up and shut-down shared by the two drivers. Start-up:
// the title, the engine, the game (made from its class id when not given),
// the first state, the game registered as the main one, the modules between
// the game's two initialisation hooks.
void _qStartEngineAndGame(qIEngine& a_roEngine, qCTStr<char> const& a_rsTitle, qIGame*& a_rpGame,
                          unsigned int a_uGameClassId, unsigned int a_uFirstGameStateClassId,
                          qIGameState*& a_rpFirstGameState);
// Every game stopped, the modules shut down, the game unregistered; a first
// state never pushed is destroyed.
void _qStopEngine(qIEngine& a_roEngine, qIGame* a_pGame, qIGameState*& a_rpFirstGameState);
// Start at {0, 0}, then the first state pushed (the stack owns it then).
void _qStartGame(qIGame* a_pGame, qIGameState*& a_rpFirstGameState);

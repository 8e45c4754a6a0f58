// The game: the one object the engine updates each frame, holding the stack
// of game states. The engine uses its started flag, start, stop, exit and
// update; the states, cameras and desktop come with the game framework.
#pragma once

#include "Common/Kernel/qTime.h"

class qIGame
{
public:
    qIGame() = default;
    virtual ~qIGame() = default;
    qIGame(qIGame const&) = delete;
    qIGame& operator=(qIGame const&) = delete;

    virtual void ExitGame(qSTime const& a_rt) = 0;   // sets the exiting flag and pops every state
    virtual void Start(qSTime const& a_rt);          // started, last frame time = t, interactive mode on
    virtual void Stopping() = 0;                     // every state, bottom first, hears that the game stops
    virtual void Stop(qSTime const& a_rt);           // not started, last frame time = t, interactive mode off
    virtual bool PreUpdate(qSTime const& a_rt) = 0;  // false once the stack is empty
    virtual void PostUpdate(qSTime const&) {}

    // PreUpdate, then PostUpdate unless PreUpdate answered false; false ends the run.
    bool Update(qSTime const& a_rt);

    bool IsStarted() const { return m_bStarted; }
    bool IsExiting() const { return m_bExiting; }
    qSTime const& GetLastFrameTime() const { return m_tLastFrameTime; }

    qSTime m_tLastFrameTime;
    bool m_bStarted = false;
    bool m_bExiting = false;
};

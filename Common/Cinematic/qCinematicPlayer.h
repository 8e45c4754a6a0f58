// The cinematic player: advances a time by the owner's frame deltas and
// enters, updates and exits the blocs whose spans the play reaches, with
// bloc-local times. Loops or stops at the end, pauses, sticks, jumps and takes
// over saved play states. No schedule step: its owner calls Update.
#pragma once

#include <cfloat>

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qTime.h"

class qCCinematic;
class qCGameNamedEvent;

struct qSCinematicPlayState
{
    bool m_bIsPlaying = false;
    bool m_bIsLooping = false;
    bool m_bIsStuck = false;                    // time held; nothing enters or exits
    float m_fCurTime = -FLT_MAX;

    void CopyCinePlayState(qSCinematicPlayState const& a_roOther) { *this = a_roOther; }
};

class qCCinematicPlayer : public qSCinematicPlayState
{
public:
    explicit qCCinematicPlayer(qCCinematic& a_roCinematic) : m_pCinematic(&a_roCinematic) {}
    qCCinematicPlayer(qCCinematicPlayer const&) = delete;
    qCCinematicPlayer& operator=(qCCinematicPlayer const&) = delete;
    virtual ~qCCinematicPlayer() { m_oFinishedSignal.m_vCalls.Clear(); }

    // Stops a playing player first; stuck is left as it is.
    void Restart(bool a_bLoop, float a_fTime, bool a_bUpdateNow);
    // Exits every active bloc, enabled or not, with {current time, 0}; no signal.
    void Stop();
    void Update(qSTime const& a_roTime);                         // the frame delta only
    void _ForceUpdate(float a_fDelta);                           // one step, playing or not
    void Pause() { m_bIsPlaying = false; }
    void Unpause(bool a_bLoop) { m_bIsPlaying = true, m_bIsLooping = a_bLoop; }
    void Stick() { m_bIsStuck = true; }
    void Unstick() { m_bIsStuck = false; }
    void ApplyState(qSCinematicPlayState const& a_roState);      // calls no bloc
    void SendNamedEvent(qCGameNamedEvent const& a_roEvent);      // every bloc, enabled or not

    qCCinematic* m_pCinematic;                                   // never changes; not owned
    qCTCallSignal1<qCCinematicPlayer const&> m_oFinishedSignal;

private:
    bool m_bWrapping = false;                                    // inside the loop's restart step
    // Counts stops, restarts and applied states: a step that sees it change
    // under a bloc's call (a bloc that stops or restarts its own cinematic)
    // ends there, since the blocs' states are no longer those of its frame.
    unsigned int m_uPlays = 0;
};

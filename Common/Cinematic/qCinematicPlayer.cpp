// The player's step: clamps each frame to every enabled bloc, enters,
// updates and exits by time, then loops or stops past the end.
#include "Common/Cinematic/qCinematicPlayer.h"

#include <algorithm>

#include "Common/Cinematic/qCinematic.h"

void qCCinematicPlayer::Restart(bool a_bLoop, float a_fTime, bool a_bUpdateNow)
{
    ++m_uPlays;
    if (m_bIsPlaying)
        Stop();
    m_fCurTime = a_fTime;
    m_bIsPlaying = true;
    m_bIsLooping = a_bLoop;
    if (a_bUpdateNow)
        _ForceUpdate(0.0f);
}

void qCCinematicPlayer::Stop()
{
    ++m_uPlays;
    qSTime oTime;
    oTime.m_fDelta = m_fCurTime;
    oTime.m_fTime = 0.0f;
    qCTVector<qICineBloc*> const& rvpBlocs = m_pCinematic->m_vpBlocs;
    for (unsigned int u = 0; u < rvpBlocs.GetLength(); ++u)
        if (rvpBlocs[u]->m_bActive)
            rvpBlocs[u]->_Exiting(oTime);
    m_bIsPlaying = false;
    m_bIsStuck = false;
    m_fCurTime = 0.0f;
}

void qCCinematicPlayer::Update(qSTime const& a_roTime)
{
    if (!m_pCinematic || !m_bIsPlaying)
        return;
    _ForceUpdate(m_bIsStuck ? 0.0f : a_roTime.m_fDelta);
}

void qCCinematicPlayer::_ForceUpdate(float a_fDelta)
{
    unsigned int const uPlays = m_uPlays;
    float const fT0 = m_fCurTime;
    float const fT1 = fT0 + a_fDelta;
    m_fCurTime = fT1;
    qCTVector<qICineBloc*> const& rvpBlocs = m_pCinematic->m_vpBlocs;
    for (unsigned int u = 0; u < rvpBlocs.GetLength(); ++u)
    {
        qICineBloc& roBloc = *rvpBlocs[u];
        float const fStart = roBloc.m_fStartTime;
        // An inactive bloc the frame has not reached yet gets no call: skip it
        // before asking its duration (the common case of a long timeline).
        if (!roBloc.m_bEnabled || (!roBloc.m_bActive && fT1 < fStart))
            continue;
        float const fDuration = roBloc._GetPlayDuration();
        float const fEnd = fStart + fDuration;
        bool const bMeets = fT1 >= fStart && fEnd >= fT0;
        if (!roBloc.m_bActive && (!bMeets || m_bIsStuck))
            continue;
        float const fC0 = fT0 <= fStart ? fStart : (fEnd <= fT0 ? fEnd : fT0);
        float const fC1 = fT1 <= fStart ? fStart : (fEnd <= fT1 ? fEnd : fT1);
        qSTime oLocal;
        oLocal.m_fDelta = fC1 - fC0;
        oLocal.m_fTime = std::min(fC1 - fStart, fDuration);
        if (!roBloc.m_bActive)
        {
            roBloc._Entering(oLocal);
            if (m_uPlays != uPlays)
                return;
        }
        if (roBloc.m_bActive)
        {
            roBloc._Update(oLocal);
            if (m_uPlays != uPlays)
                return;
        }
        if ((fStart > fT1 || fT1 > fEnd) && roBloc.m_bActive && !m_bIsStuck)
        {
            roBloc._Exiting(oLocal);
            if (m_uPlays != uPlays)
                return;
        }
    }
    float const fDuration = m_pCinematic->m_fDuration;
    if (fDuration == 0.0f || !(m_fCurTime > fDuration))
        return;
    // One wrap per step: the restart runs a step of its own, which a negative
    // duration would otherwise send back here without end.
    if (m_bIsLooping)
    {
        if (m_bWrapping)
            return;
        m_bWrapping = true;
        Restart(true, 0.0f, true);
        m_bWrapping = false;
        return;
    }
    Stop();
    m_oFinishedSignal.Call(*this);
}

void qCCinematicPlayer::ApplyState(qSCinematicPlayState const& a_roState)
{
    ++m_uPlays;
    if (m_bIsPlaying)
        Stop();
    if (a_roState.m_bIsPlaying)
    {
        m_fCurTime = a_roState.m_fCurTime;
        m_bIsPlaying = true;
    }
    m_bIsLooping = a_roState.m_bIsLooping;
    m_bIsStuck = a_roState.m_bIsStuck;
}

void qCCinematicPlayer::SendNamedEvent(qCGameNamedEvent const& a_roEvent)
{
    qCTVector<qICineBloc*> const& rvpBlocs = m_pCinematic->m_vpBlocs;
    for (unsigned int u = 0; u < rvpBlocs.GetLength(); ++u)
        rvpBlocs[u]->OnEvent(a_roEvent);
}

// The sound module's voices and waiting list: playing, stopping, the frame
// update and the sector binding of sounds.
#include <cmath>

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KModules/KSL/Speech/CKSpeechManager.h"

namespace
{
// The sector the current level has loaded; 0 when none.
int KSLLoadedSector()
{
    // A missing level gives 0, so KSLPlayKSound then refuses sounds whose id has a nonzero top
    // byte.
    CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel<CKLevel>() : nullptr;
    return pLevel ? int(pLevel->m_i32CurrentSector) : 0;
}

bool KSLInsideBox(CKSound const& a_rSound, CVector3 const& a_vPoint)
{
    // The bounds are inclusive on all three axes, so a point exactly on a face is inside.
    CBBox const& box = a_rSound.m_Box;
    return box.m_vMin.x <= a_vPoint.x && a_vPoint.x <= box.m_vMax.x && box.m_vMin.y <= a_vPoint.y &&
           a_vPoint.y <= box.m_vMax.y && box.m_vMin.z <= a_vPoint.z && a_vPoint.z <= box.m_vMax.z;
}

// A 3D sound limited to its box.
bool KSLBoxLimited(CKSound const& a_rSound)
{
    return (a_rSound.m_u32Flags & CKSound::eFlagBox) && !(a_rSound.m_u32Flags & CKSound::eFlag2D);
}
}  // namespace

float KSLGameTime()
{
    IKTime* pTime = g_pTimeManager ? g_pTimeManager->GetTime() : nullptr;
    return pTime ? pTime->GetTotal(IKTime::eGame) : 0.0f;
}

float CKSoundManager::RestartOffset(float a_fNow, float a_fStartTime, float a_fDuration, float a_fOffset)
{
    // Written as "not above 0" so that a duration that is not a number leaves here too, along with
    // 0 and negative ones, before it is used as a divisor.
    if (!(a_fDuration > 0.0f))
    {
        return a_fOffset;
    }
    // Whole loops are dropped and the fraction kept. Waiting since 10 with a 3 second wave, at
    // time 17: 7 / 3 is 2.333, the fraction 0.333 times 3 gives 1 second, and the entry's offset
    // is added to that.
    float f = (a_fNow - a_fStartTime) / a_fDuration;
    return (f - std::floor(f)) * a_fDuration + a_fOffset;
}

// Gives the free voice with the lowest index without reserving it; CorePlayKSound marks it busy.
// Null means that the pool is full or not yet made, and KSLPlayKSound then puts the sound on the
// waiting list.
CKVoice* CKSoundManager::FindFreeVoice() const
{
    for (uint16_t i = 0; m_pVoices && i < c_u16VoiceCount; ++i)
    {
        if (!(m_pVoices[i].m_u32Flags & CKVoice::eFlagBusy))
        {
            return &m_pVoices[i];
        }
    }
    return nullptr;
}

// The offset is not used. A sound without an id or a bound wave is refused before the host hears
// of it, so StartAllSoundCoded has to bind the wave first.
int CKSoundManager::KSLPlayKSound(CKSound* a_pSound, float)
{
    if (!a_pSound || a_pSound->m_u32Id == CKSound::c_u32NoId || !a_pSound->m_pWave)
    {
        return 0;
    }
    // The host hears of it before the bookkeeping, which may still refuse or
    // make it wait: the host plays it all the same.
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    bool bAttached = (a_pSound->m_u32Flags & CKSound::eFlagAttached) && a_pSound->m_pAttachedLeaf;
    int iSector = bAttached ? a_pSound->m_pAttachedLeaf->GetSectorNumber() : 0;
    // Sector 0 stands for a sound with no leaf as well as for a leaf in sector 0, and both reach
    // the host wherever it is. A leaf in another sector is heard of only when the host is in that
    // same sector.
    if (pHost && (iSector == 0 || iSector == pHost->GetCurrentSector()))
    {
        pHost->OnSoundPlay(*a_pSound);
    }
    // The top byte of the id is compared with the loaded sector: 0x02000005 is taken while sector
    // 2 is loaded and refused in sector 3. A top byte of 0 is taken in any sector.
    uint32_t u32Part = a_pSound->m_u32Id >> 24;
    if (u32Part != 0 && int(u32Part) != KSLLoadedSector())
    {
        return 0;
    }
    if (CKVoice* pVoice = FindFreeVoice())
    {
        CorePlayKSound(a_pSound, pVoice);
    }
    else
    {
        AddKSoundToWaiting(a_pSound, nullptr);
    }
    return 1;
}

// Expects a voice that is free and in no sound's list: the busy count goes up without a test, and
// the link is overwritten. The position is captured at this moment.
void CKSoundManager::CorePlayKSound(CKSound* a_pSound, CKVoice* a_pVoice)
{
    uint32_t const u32Flags = a_pSound->m_u32Flags;
    a_pSound->m_vPlayPosition = (u32Flags & CKSound::eFlag2D) ? CVector3() : a_pSound->GetPosition();
    a_pVoice->m_pSound = a_pSound;
    a_pVoice->m_u32Flags = CKVoice::eFlagBusy;
    if (u32Flags & CKSound::eFlagAttached)
    {
        a_pVoice->m_u32Flags |= CKVoice::eFlagFollows;
    }
    // A loop without a pause is the one case that never ends by itself. A one-shot, or a loop with
    // a pause of 2 seconds, gets the flag, and Update then watches for its end.
    if (!((u32Flags & CKSound::eFlagLoop) && a_pSound->m_fPauseTime == 0.0f))
    {
        a_pVoice->m_u32Flags |= CKVoice::eFlagEnds;
    }
    a_pSound->m_u8RunFlags |= CKSound::eRunPlaying;
    // Put at the head of the sound's list, so one sound can hold several voices; StopSound and
    // ForgetSound empty that list from the head.
    a_pVoice->m_pNext = a_pSound->m_pVoices;
    a_pSound->m_pVoices = a_pVoice;
    ++m_u16BusyCount;
}

void CKSoundManager::ReleaseVoice(CKVoice* a_pVoice)
{
    // The test keeps the unsigned count from dropping below 0 and wrapping to 65535 when an idle
    // voice is released.
    if (a_pVoice->m_u32Flags & CKVoice::eFlagBusy)
    {
        --m_u16BusyCount;
    }
    a_pVoice->m_u32Flags = 0;
    if (CKSound* pSound = a_pVoice->m_pSound)
    {
        pSound->m_u8RunFlags &= ~uint8_t(CKSound::eRunPlaying);
        // Walks the links rather than the voices, so that the head and a voice further down are
        // unlinked by the same assignment. The voice's own m_pNext is needed for that and is
        // cleared afterwards.
        for (CKVoice** ppLink = &pSound->m_pVoices; *ppLink; ppLink = &(*ppLink)->m_pNext)
        {
            if (*ppLink == a_pVoice)
            {
                *ppLink = a_pVoice->m_pNext;
                break;
            }
        }
    }
    a_pVoice->m_pNext = nullptr;
    a_pVoice->m_pSound = nullptr;
}

// Moves the sound from playing to waiting but leaves its voice alone: Update releases the voice
// itself after the call. The entry waits for the sound's pause time, counted from the current game
// time.
void CKSoundManager::AddKSoundToWaiting(CKSound* a_pSound, CKVoice*)
{
    a_pSound->m_u8RunFlags = (a_pSound->m_u8RunFlags & ~uint8_t(CKSound::eRunPlaying)) | CKSound::eRunWaiting;
    if (m_u32WaitingCount == m_u32WaitingCapacity || !m_pWaiting)
    {
        // A missing list is made at the current capacity, and a full one grows by 10: 100 entries
        // become 110. The check below covers a capacity too small for one more entry, such as 0,
        // which becomes 10.
        uint32_t u32Capacity = m_pWaiting ? m_u32WaitingCapacity + c_u32WaitingGrowth : m_u32WaitingCapacity;
        if (u32Capacity < m_u32WaitingCount + 1)
        {
            u32Capacity = m_u32WaitingCount + c_u32WaitingGrowth;
        }
        // The new array replaces the old one, so references to entries do not survive an addition.
        SKWaitingSound* pGrown = new SKWaitingSound[u32Capacity];
        for (uint32_t i = 0; i < m_u32WaitingCount; ++i)
        {
            pGrown[i] = m_pWaiting[i];
        }
        delete[] m_pWaiting;
        m_pWaiting = pGrown;
        m_u32WaitingCapacity = u32Capacity;
    }
    m_pWaiting[m_u32WaitingCount++] = {a_pSound, a_pSound->m_fPauseTime, KSLGameTime(), 0.0f};
}

// Constant time, at the cost of order: removing index 0 from A, B, C leaves C, B. A loop must
// therefore look at the same index again. The index has to be below the count, and the sound's
// waiting flag is left to the caller.
void CKSoundManager::RemoveWaitingAt(uint32_t a_u32Index)
{
    m_pWaiting[a_u32Index] = m_pWaiting[--m_u32WaitingCount];
}

void CKSoundManager::RemoveWaitingSound(uint32_t a_u32Index)
{
    if (a_u32Index >= m_u32WaitingCount)
    {
        return;
    }
    if (CKSound* pSound = m_pWaiting[a_u32Index].m_pSound)
    {
        pSound->m_u8RunFlags &= ~uint8_t(CKSound::eRunWaiting);
    }
    RemoveWaitingAt(a_u32Index);
}

// The entry has to be a copy taken out of the list beforehand, as Play may come back to the list.
// A sound whose wave has been unbound in the meantime is not started.
void CKSoundManager::ReStartKSoundFromWaiting(SKWaitingSound const& a_rEntry)
{
    CKSound* pSound = a_rEntry.m_pSound;
    if (!pSound->m_pWave)
    {
        return;
    }
    float fOffset = RestartOffset(KSLGameTime(), a_rEntry.m_fStartTime, pSound->m_pWave->m_fDuration, a_rEntry.m_fOffset);
    pSound->m_u8RunFlags &= ~uint8_t(CKSound::eRunWaiting);
    pSound->Play(fOffset);
}

int CKSoundManager::StopSound(CKSound* a_pSound)
{
    if (!a_pSound)
    {
        return 1;
    }
    // Every voice of the sound goes, whether or not the host still plays it:
    // a voice kept for a sound the host has finished would never come back.
    while (a_pSound->m_pVoices)
    {
        ReleaseVoice(a_pSound->m_pVoices);
    }
    a_pSound->m_u8RunFlags &= ~uint8_t(CKSound::eRunPlaying);
    // The flag spares a scan of the list for sounds that are not on it. Duplicates are possible,
    // so the scan goes on after the first match.
    if (a_pSound->m_u8RunFlags & CKSound::eRunWaiting)
    {
        for (uint32_t i = 0; i < m_u32WaitingCount;)
        {
            if (m_pWaiting[i].m_pSound == a_pSound)
            {
                RemoveWaitingAt(i);  // the last entry moved in: examined next
            }
            else
            {
                ++i;
            }
        }
        a_pSound->m_u8RunFlags &= ~uint8_t(CKSound::eRunWaiting);
    }
    // Told last and without a condition, even when no voice or entry was found, since the host may
    // be playing a sound that this side refused.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnSoundStop(*a_pSound);
    }
    return 1;
}

// Expects a sound, not null. Unlike StopSound it scans the waiting list whatever the flags say,
// because an entry left behind would point at a sound that is gone.
void CKSoundManager::ForgetSound(CKSound* a_pSound)
{
    while (a_pSound->m_pVoices)
    {
        ReleaseVoice(a_pSound->m_pVoices);
    }
    for (uint32_t i = 0; i < m_u32WaitingCount;)
    {
        if (m_pWaiting[i].m_pSound == a_pSound)
        {
            RemoveWaitingAt(i);
        }
        else
        {
            ++i;
        }
    }
    a_pSound->m_u8RunFlags = 0;
}

bool CKSoundManager::IsSoundPlayingOrWaiting(CKSound* a_pSound) const
{
    return a_pSound && a_pSound->IsActive();
}

// Lets go of the busy voices without telling the host, and leaves the waiting list as it is.
// InternStopForSounds and Destroy empty that list as well.
void CKSoundManager::StopAllLifeSounds()
{
    for (uint16_t i = 0; m_pVoices && i < c_u16VoiceCount; ++i)
    {
        if (m_pVoices[i].m_u32Flags & CKVoice::eFlagBusy)
        {
            ReleaseVoice(&m_pVoices[i]);
        }
    }
}

void CKSoundManager::PlaySoundDependent(uint32_t a_u32Index)
{
    if (CKSound* pSound = m_pSoundObjects ? m_pSoundObjects->GetKSound(a_u32Index) : nullptr)
    {
        pSound->Play(0.0f);
    }
}

void CKSoundManager::StopSoundDependent(uint32_t a_u32Index)
{
    if (CKSound* pSound = m_pSoundObjects ? m_pSoundObjects->GetKSound(a_u32Index) : nullptr)
    {
        pSound->Stop();
    }
}

void CKSoundManager::InternStopForSounds()
{
    StopAllLifeSounds();
    while (m_u32WaitingCount)
    {
        RemoveWaitingSound(m_u32WaitingCount - 1);
    }
}

// Marks the voices that are busy now; Update can then skip them while its time is paused. Resume
// clears the marks and wakes the same parts: speech, host and streams.
void CKSoundManager::Pause()
{
    if (m_pSpeech)
    {
        m_pSpeech->PauseCurrentSpeech();
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->PauseAllSound();
    }
    for (uint16_t i = 0; m_pVoices && i < c_u16VoiceCount; ++i)
    {
        if (m_pVoices[i].m_u32Flags & CKVoice::eFlagBusy)
        {
            m_pVoices[i].m_u32Flags |= CKVoice::eFlagPaused;
        }
        else if (m_pVoiceValues)
        {
            m_pVoiceValues[i] = 0;
        }
    }
    if (m_pStreams)
    {
        m_pStreams->PauseAllStream();
    }
}

void CKSoundManager::Resume()
{
    if (m_pSpeech)
    {
        m_pSpeech->ResumeCurrentSpeech();
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->ResumeAllSound();
    }
    for (uint16_t i = 0; m_pVoices && i < c_u16VoiceCount; ++i)
    {
        if (m_pVoices[i].m_u32Flags & CKVoice::eFlagBusy)
        {
            m_pVoices[i].m_u32Flags &= ~uint32_t(CKVoice::eFlagPaused);
        }
    }
    if (m_pStreams)
    {
        m_pStreams->ResumeAllStream();
    }
}

// Settles system pauses first, then moves the listener, whose position the box tests need. Voices
// are checked before the waiting list, so a voice freed in this frame can serve a waiting sound at
// once. Host instances, streams and speech follow. Without a time nothing happens.
void CKSoundManager::Update(IKTime* a_pTime)
{
    if (!a_pTime)
    {
        return;
    }
    // 1. With the engine's clock: paused by the system or by modal frames.
    IKTime* pClock = g_pTimeManager && g_pTimeManager->GetTime() ? g_pTimeManager->GetTime() : a_pTime;
    CKGameLoop* pLoop = g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr;
    bool const bModal = pLoop && pLoop->m_bModal;
    // The flag makes Pause and Resume run once per change instead of in each frame: a modal frame
    // pauses on its first update, and Resume comes when the clock runs and no modal frame is left.
    // While the flag is false, no Resume is called from here, so a pause made elsewhere is not
    // undone.
    if (m_bPausedBySystem)
    {
        if (pClock->GetState() == IKTime::eRunning && !bModal)
        {
            Resume();
            m_bPausedBySystem = false;
        }
    }
    else if (pClock->GetState() == IKTime::eHeld || bModal)
    {
        Pause();
        m_bPausedBySystem = true;
    }
    // From here on the state is that of the time passed in, which can differ from the engine's
    // clock used above. When it is stopped, the rest of the frame is skipped, streams and speech
    // included.
    int32_t const i32State = a_pTime->GetState();
    if (i32State == IKTime::eStopped)
    {
        return;
    }
    m_pListener->Update(a_pTime);
    CVector3 const vListener = m_pListener->GetPosition();
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();

    // 4. Voices.
    uint16_t const u16ToVisit = m_u16BusyCount;
    uint16_t u16Visited = 0;
    for (uint16_t i = 0; m_pVoices && i < c_u16VoiceCount && u16Visited < u16ToVisit; ++i)
    {
        CKVoice& voice = m_pVoices[i];
        if (!(voice.m_u32Flags & CKVoice::eFlagBusy))
        {
            continue;
        }
        ++u16Visited;
        bool const bPaused = (voice.m_u32Flags & CKVoice::eFlagPaused) != 0;
        if (bPaused && i32State == IKTime::ePaused)
        {
            continue;
        }
        CKSound* pSound = voice.m_pSound;
        // The listener has left the box, so the sound gives up its voice and waits. ReleaseVoice
        // clears only the playing flag, so the waiting flag just set survives.
        if (KSLBoxLimited(*pSound) && !KSLInsideBox(*pSound, vListener))
        {
            AddKSoundToWaiting(pSound, &voice);
            ReleaseVoice(&voice);
            continue;
        }
        if ((voice.m_u32Flags & CKVoice::eFlagFollows) && voice.m_pChannel)
        {
            pSound->m_vPlayPosition = CVector3();
        }
        // The host's playback is the voice's channel: once no instance of the
        // sound plays, a voice that ends with its wave has ended.
        bool const bEnded = (voice.m_u32Flags & CKVoice::eFlagEnds) &&
                            (voice.m_pChannel || (!bPaused && !pSound->HasPlayingInstance(pHost)));
        if (bEnded)
        {
            // A pause puts the sound on the waiting list with that delay, to be played again;
            // without one it is finished and both run flags go.
            if (pSound->m_fPauseTime != 0.0f)
            {
                AddKSoundToWaiting(pSound, &voice);
            }
            else
            {
                pSound->m_u8RunFlags &= ~uint8_t(CKSound::eRunPlaying | CKSound::eRunWaiting);
            }
            ReleaseVoice(&voice);
        }
    }

    // 5. Waiting list.
    if (i32State == IKTime::eRunning && m_u32WaitingCount && FindFreeVoice())
    {
        float const fDelta = a_pTime->GetDelta(IKTime::eGame);
        // The busy count is tested again on each turn, since a restart can take the last free
        // voice. The index moves on only when an entry stays in its place.
        for (uint32_t i = 0; i < m_u32WaitingCount && m_u16BusyCount < c_u16VoiceCount;)
        {
            SKWaitingSound& entry = m_pWaiting[i];
            // Outside its box an entry keeps its delay unchanged, so the countdown goes on once
            // the listener is back inside.
            if (KSLBoxLimited(*entry.m_pSound) && !KSLInsideBox(*entry.m_pSound, vListener))
            {
                ++i;
            }
            // "Not above 0": a delay that is not a number would never count down.
            else if (!(entry.m_fDelay > 0.0f) && !m_bPausedBySystem)
            {
                // Copied, because the removal below overwrites the slot that entry refers to.
                SKWaitingSound const restart = entry;
                RemoveWaitingAt(i);  // the last entry moved in: examined next
                ReStartKSoundFromWaiting(restart);
            }
            else
            {
                // The delay is tested before it is lowered, so a sound starts on the visit after
                // it runs out: 0.03 at 0.016 a frame goes to 0.014, then to -0.002, and restarts
                // on the third visit.
                entry.m_fDelay -= fDelta;
                ++i;
            }
        }
    }

    // 6. The host's instances follow their sounds.
    for (uint32_t i = 0; pHost && i < m_u32ManagedCount; ++i)
    {
        CKSound* pSound = m_ppManaged[i];
        // Waiting sounds are passed on too, although no instance may be playing, so the host keeps
        // hearing of them between loops. Entries without a sound or a bound wave are skipped.
        if (pSound && pSound->m_pWave &&
            ((pSound->m_u8RunFlags & CKSound::eRunWaiting) || pSound->HasPlayingInstance(pHost)))
        {
            pHost->SoundUpdate(*pSound);
        }
    }

    if (m_pStreams)
    {
        m_pStreams->Update(a_pTime);
    }
    if (m_pSpeech)
    {
        m_pSpeech->Update(a_pTime);
    }
}

// Runs before a sector loads and for the loaded sectors on Restart. Sound objects are bound and
// may start; managed sounds just get their wave and wait for someone to play them.
void CKSoundManager::StartAllSoundCoded(int a_iSector)
{
    for (uint32_t i = 0; m_pSoundObjects && i < m_pSoundObjects->m_u32Count; ++i)
    {
        CKSound* pSound = m_pSoundObjects->m_ppSounds[i];
        if (!pSound || int(pSound->m_u32Sector) != a_iSector)
        {
            continue;
        }
        // Has to come before Play, as KSLPlayKSound refuses a sound without a wave.
        pSound->m_pWave = GetKWaveFromSoundID(pSound->m_u32Id);
        if (pSound->m_u32Flags & CKSound::eFlagAutostart)
        {
            pSound->Play(0.0f);
        }
        else if (pSound->m_u32Flags & CKSound::eFlagResume)
        {
            pSound->Play(0.0f);
            // Cleared after use, so the sound starts once by this flag and not again at the next
            // load of the sector.
            pSound->m_u32Flags &= ~uint32_t(CKSound::eFlagResume);
        }
    }
    for (uint32_t i = 0; i < m_u32ManagedCount; ++i)
    {
        CKSound* pSound = m_ppManaged[i];
        if (pSound && int(pSound->m_u32Sector) == a_iSector)
        {
            pSound->m_pWave = GetKWaveFromSoundID(pSound->m_u32Id);
        }
    }
}

// Undoes the binding made by StartAllSoundCoded. With the wave null, KSLPlayKSound refuses the
// sound until its sector is bound again.
void CKSoundManager::PostSectorUnload(int a_iSector)
{
    for (uint32_t i = 0; m_pSoundObjects && i < m_pSoundObjects->m_u32Count; ++i)
    {
        CKSound* pSound = m_pSoundObjects->m_ppSounds[i];
        if (!pSound || int(pSound->m_u32Sector) != a_iSector)
        {
            continue;
        }
        if (pSound->m_u32Flags & CKSound::eFlagAutostart)
        {
            pSound->Stop();
        }
        pSound->m_pWave = nullptr;
    }
    for (uint32_t i = 0; i < m_u32ManagedCount; ++i)
    {
        CKSound* pSound = m_ppManaged[i];
        if (pSound && int(pSound->m_u32Sector) == a_iSector)
        {
            // Managed sounds are stopped whatever their flags, whereas the loop above stops those
            // with the autostart flag.
            pSound->Stop();
            pSound->m_pWave = nullptr;
        }
    }
}

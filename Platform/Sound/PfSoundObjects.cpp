// The library's objects as callers see them: creating and playing sounds, and
// the operations of sounds, sound groups, channels, channel groups and DSP
// units. Each takes the system lock briefly; channel calls first check that
// the handle still names a playing channel.
#include "Platform/Sound/PfSound_local.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
    // Priorities run from 0 to 256 and a lower number is more important, so a new play starts in
    // the middle.
    constexpr int c_iPfSoundDefaultPriority = 128;
    // 12,288,000 Hz, the highest rate setFrequency accepts. It keeps the step derived from the
    // rate bounded.
    constexpr float c_fPfSoundMaxFrequency = 48000.0f * 256.0f;

    // Runs a_fDo on the channel's slot under the system lock, or answers InvalidHandle.
    template <class F>
    PfResult _pfSoundObjectsOnChannel(PfChannel* a_pChannel, F a_fDo)
    {
        // The system is reached through the handle's cell before it is known whether the handle is
        // still current, so cells must stay valid after their channel ends. a_fDo runs with the
        // lock held and must not take it again: std::mutex is not recursive.
        PfSoundSystemImpl& rSystem = *static_cast<PfChannelCell*>(a_pChannel)->m_pSystem;
        std::lock_guard<std::mutex> oLock(rSystem.m_oLock);
        PfChannelSlot* pSlot = rSystem.ResolveLocked(a_pChannel);
        return pSlot ? a_fDo(rSystem, *pSlot) : PfErr::InvalidHandle;
    }

    // For objects that live until they are released. There is no handle check as for channels, so
    // a_pObject must not have been released. a_fDo runs under the lock and may call the system's
    // functions ending in Locked.
    template <class T, class F>
    PfResult _pfSoundObjectsLocked(T* a_pObject, F a_fDo)
    {
        std::lock_guard<std::mutex> oLock(a_pObject->m_pSystem->m_oLock);
        return a_fDo(*a_pObject);
    }

    // Reads one value under the system lock into a required result argument.
    template <class T, class V, class F>
    PfResult _pfSoundObjectsGet(T* a_pObject, V* a_pOut, F a_fRead)
    {
        // Checked before locking, so a bad argument costs no wait.
        if (!a_pOut)
            return PfErr::InvalidParam;
        // The value is converted to the caller's type, for example the signed difference type of
        // count_if to int.
        return _pfSoundObjectsLocked(a_pObject, [&](T& a_rObject) {
            *a_pOut = V(a_fRead(a_rObject));
            return PfErr::Ok;
        });
    }

    // Refuses negative values, NaN (which fails the comparison) and infinity. There is no upper
    // bound, so 2.0 is accepted as amplification.
    bool _pfSoundObjectsVolume(float a_f) { return a_f >= 0.0f && std::isfinite(a_f); }

    // These four overloads turn a public pointer into its implementation. The cast is unchecked
    // and holds because the objects handed out here were created as that implementation.
    PfSoundImpl* _pfSoundObjectsImpl(PfSound* a_p) { return static_cast<PfSoundImpl*>(a_p); }
    PfSoundGroupImpl* _pfSoundObjectsImpl(PfSoundGroup* a_p) { return static_cast<PfSoundGroupImpl*>(a_p); }
    PfChannelGroupImpl* _pfSoundObjectsImpl(PfChannelGroup* a_p) { return static_cast<PfChannelGroupImpl*>(a_p); }
    PfDspImpl* _pfSoundObjectsImpl(PfDsp* a_p) { return static_cast<PfDspImpl*>(a_p); }

    // Makes a group or DSP unit of an initialised system, listed there until released.
    template <class TImpl, class TBase>
    PfResult _pfSoundObjectsCreate(PfSoundSystemImpl& a_rSystem, const char* a_szName, TBase** a_ppObject,
                                   std::vector<TImpl*>& a_rvList)
    {
        // The result is nulled before the system is checked, so a failed creation never leaves an
        // old pointer with the caller.
        if (!a_ppObject)
            return PfErr::InvalidParam;
        *a_ppObject = nullptr;
        if (!a_rSystem.m_bInitialized)
            return PfErr::Uninitialized;
        // Built outside the lock, since nobody else can see it yet; the lock covers only the
        // listing.
        auto* pObject = new TImpl(&a_rSystem);
        // A null name is stored as an empty one.
        pObject->m_sName = a_szName ? a_szName : "";
        std::lock_guard<std::mutex> oLock(a_rSystem.m_oLock);
        a_rvList.push_back(pObject);
        *a_ppObject = pObject;
        return PfErr::Ok;
    }

    // Takes the pointer out of the list without deleting the object. A pointer that is not listed
    // changes nothing.
    template <class T>
    void _pfSoundObjectsErase(std::vector<T*>& a_rv, T* a_p)
    {
        a_rv.erase(std::remove(a_rv.begin(), a_rv.end(), a_p), a_rv.end());
    }
}

// ---- System: creation and playing ----

PfResult PfSoundSystem::createSoundGroup(const char* a_szName, PfSoundGroup** a_ppGroup)
{
    return _pfSoundObjectsCreate(*PfSoundImplOf(this), a_szName, a_ppGroup, PfSoundImplOf(this)->m_vSoundGroups);
}

PfResult PfSoundSystem::createChannelGroup(const char* a_szName, PfChannelGroup** a_ppGroup)
{
    return _pfSoundObjectsCreate(*PfSoundImplOf(this), a_szName, a_ppGroup, PfSoundImplOf(this)->m_vChannelGroups);
}

PfResult PfSoundSystem::createSound(const char* a_szNameOrData, unsigned a_uMode, PfCreateSoundExInfo* a_pExInfo,
                                    PfSound** a_ppSound)
{
    return PfSoundImplOf(this)->CreateSound(a_szNameOrData, a_uMode, a_pExInfo, a_ppSound);
}

PfResult PfSoundSystem::createStream(const char* a_szNameOrData, unsigned a_uMode, PfCreateSoundExInfo* a_pExInfo,
                                     PfSound** a_ppSound)
{
    // A stream differs from a sound only by this mode bit, which is added whatever the caller
    // passed.
    return PfSoundImplOf(this)->CreateSound(a_szNameOrData, a_uMode | PfMode::CreateStream, a_pExInfo, a_ppSound);
}

// Checks the arguments, packs them into a load job, then either queues the job for the loader or
// opens the sound before returning. The checks come before anything is allocated, so each refusal
// can simply return.
PfResult PfSoundSystemImpl::CreateSound(const char* a_szNameOrData, unsigned a_uMode, PfCreateSoundExInfo* a_pExInfo,
                                        PfSound** a_ppSound)
{
    if (!a_ppSound)
        return PfErr::InvalidParam;
    *a_ppSound = nullptr;
    if (!m_bInitialized)
        return PfErr::Uninitialized;
    if (!a_szNameOrData)
        return PfErr::InvalidParam;
    // Each pair excludes the other, but giving neither of a pair is allowed.
    if (((a_uMode & PfMode::OneShot) && (a_uMode & PfMode::Loop)) || ((a_uMode & PfMode::Is2D) && (a_uMode & PfMode::Is3D)))
        return PfErr::InvalidMode;
    const bool bMemory = (a_uMode & PfMode::OpenMemory) != 0;
    const bool bRaw = (a_uMode & PfMode::OpenRaw) != 0;
    // The size the caller filled in must cover the fields up to m_auReserved, so a structure too
    // short for the fields read below is refused. A file offset other than 0 is not accepted.
    if (a_pExInfo && (a_pExInfo->m_iSize < int(offsetof(PfCreateSoundExInfo, m_auReserved)) ||
                      a_pExInfo->m_uFileOffset != 0))
        return PfErr::BadExInfo;
    // Memory data has no length of its own, and raw data does not describe its format, so both
    // need the extra information.
    if ((bMemory && (!a_pExInfo || a_pExInfo->m_uLength == 0)) || (bRaw && !a_pExInfo))
        return PfErr::BadExInfo;
    // Applies to paths only: a block of memory may well start with a zero byte.
    if (!bMemory && a_szNameOrData[0] == '\0')
        return PfErr::FileNotFound;
    PfLoadJob oJob;
    oJob.m_uMode = a_uMode;
    const auto* pMemory = reinterpret_cast<const uint8_t*>(a_szNameOrData);
    // A sample opened while the caller waits decodes from the caller's memory;
    // anything read later (a stream, a non-blocking open) takes a copy.
    if (bMemory && !(a_uMode & (PfMode::NonBlocking | PfMode::CreateStream)))
        oJob.m_oBytes = PfSoundBytes(pMemory, a_pExInfo->m_uLength);
    else if (bMemory)
        oJob.m_oBytes = PfSoundBytes(std::vector<uint8_t>(pMemory, pMemory + a_pExInfo->m_uLength));
    else
        oJob.m_sPath = a_szNameOrData;
    // Channels, rate and format come from the caller here.
    if (bRaw)
    {
        oJob.m_bRaw = true;
        oJob.m_oRaw.m_iChannels = a_pExInfo->m_iNumChannels;
        oJob.m_oRaw.m_iRate = a_pExInfo->m_iDefaultFrequency;
        oJob.m_oRaw.m_eFormat = a_pExInfo->m_eFormat;
    }
    auto* pSound = new PfSoundImpl(this, a_uMode);
    oJob.m_pSound = pSound;
    // The caller gets the sound at once, still unopened; until its state is ready, playSound,
    // getDefaults and getLength answer NotReady.
    if (a_uMode & PfMode::NonBlocking)
    {
        {
            // Listed before the job is queued, so the loader cannot finish a sound that the system
            // does not know yet. The two locks are taken one after the other and never nested.
            std::lock_guard<std::mutex> oLock(m_oLock);
            m_vSounds.push_back(pSound);
        }
        {
            // The job, with its path or its own copy of the data, moves into the queue and no
            // longer depends on the caller's memory.
            std::lock_guard<std::mutex> oLock(m_oLoadLock);
            m_dLoadJobs.push_back(std::move(oJob));
        }
        m_oLoadWake.notify_one();
        *a_ppSound = pSound;
        return PfErr::Ok;
    }
    // Opened on the caller's thread and without the system lock, so decoding does not hold up
    // other calls.
    const PfResult iResult = OpenSound(oJob);
    if (iResult != PfErr::Ok)
    {
        // The sound is not in the list yet and the caller has not seen it, so deleting it is
        // enough.
        delete pSound;
        return iResult;
    }
    {
        std::lock_guard<std::mutex> oLock(m_oLock);
        m_vSounds.push_back(pSound);
    }
    // Comes after the listing and before the caller receives the pointer, so the sound is ready
    // when this call returns.
    PublishSound(*pSound, PfErr::Ok);
    *a_ppSound = pSound;
    return PfErr::Ok;
}

PfResult PfSoundSystem::playSound(int a_iChannel, PfSound* a_pSound, bool a_bPaused, PfChannel** a_ppChannel)
{
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    if (a_ppChannel)
        *a_ppChannel = nullptr;
    if (!pSelf->m_bInitialized)
        return PfErr::Uninitialized;
    // Only -1, meaning a channel of the system's choice, is accepted; a particular channel cannot
    // be asked for.
    if (a_iChannel != -1 || !a_pSound)
        return PfErr::InvalidParam;
    PfSoundImpl* pSound = _pfSoundObjectsImpl(a_pSound);
    // The acquire load has to come first: m_uRate, m_uFrames and m_pStream may be read only once
    // the sound is ready.
    if (pSound->m_iOpenState.load(std::memory_order_acquire) != PfOpenState_Ready)
        return PfErr::NotReady;
    if (pSound->IsStream())
    {
        int iLoops;
        {
            std::lock_guard<std::mutex> oLock(pSelf->m_oLock);
            // A stream has a single playback state, so it can feed one channel at a time. Samples
            // have no such limit.
            if (pSound->m_iChannelsPlaying > 0)
                return PfErr::StreamBusy;
            // A stream that does not loop is filled for 0 repeats, whatever its loop count says.
            iLoops = (pSound->m_uMode & PfMode::Loop) ? pSound->m_iLoopCount : 0;
        }
        PfStream& rStream = *pSound->m_pStream;
        // The start of the stream is filled in advance for a certain loop count. It can be used as
        // it stands only if nothing has played from it yet and that count still fits; a first play
        // with an unchanged count skips the restart.
        if (rStream.m_bPlayedSinceReset || rStream.m_iFilledForLoops != iLoops)
            pSelf->RestartStream(*pSound, iLoops);
        // Set on each play, so the next one has to start the stream over.
        rStream.m_bPlayedSinceReset = true;
    }
    // Held from here to the end, so the limit check, the choice of slot and its filling are one
    // step to other threads.
    std::lock_guard<std::mutex> oLock(pSelf->m_oLock);
    pSelf->ReserveNoticesLocked();
    std::vector<PfChannelSlot>& rvSlots = pSelf->m_vSlots;
    // Counts the active channels whose sound is in the same group, paused ones included. With a
    // limit of 112 the 113th play is refused, a limit of 0 refuses each play, and a negative one
    // is not checked. This comes before the slot search, so a refused play never costs another
    // channel its slot.
    if (pSound->m_pGroup && pSound->m_pGroup->m_iMaxAudible >= 0 &&
        std::count_if(rvSlots.begin(), rvSlots.end(), [&](const PfChannelSlot& a_rSlot) {
            return a_rSlot.m_bActive && a_rSlot.m_pSound->m_pGroup == pSound->m_pGroup;
        }) >= pSound->m_pGroup->m_iMaxAudible)
        return PfErr::MaxAudible;
    const uint32_t uCount = uint32_t(rvSlots.size());
    // uCount stands for "none found"; it is one past the last valid index.
    uint32_t uSlot = uCount;
    // Searches once round the slots from m_uNextSlot: with 4 slots and a start at 3 the order is
    // 3, 0, 1, 2. This way a slot that has just ended is not reused at once while others are free.
    for (uint32_t k = 0; k < uCount && uSlot == uCount; ++k)
        if (!rvSlots[(pSelf->m_uNextSlot + k) % uCount].m_bActive)
            uSlot = (pSelf->m_uNextSlot + k) % uCount;
    if (uSlot == uCount)
    {
        // All busy: the least important, then the oldest, gives way to a sound at least as important.
        const auto itVictim = std::min_element(rvSlots.begin(), rvSlots.end(),
                                               [](const PfChannelSlot& a, const PfChannelSlot& b) {
                                                   // The smallest element is the one to give up: a
                                                   // higher number sorts first, and among equals the
                                                   // lower start order. Of priorities 128, 200 and 200
                                                   // with orders 2, 9 and 4, the last one goes.
                                                   return a.m_iPriority != b.m_iPriority ? a.m_iPriority > b.m_iPriority
                                                                                         : a.m_uStartOrder < b.m_uStartOrder;
                                               });
        // If even the least important channel has a number below 128, the new sound gives in. At
        // exactly 128 the oldest such channel is replaced.
        if (c_iPfSoundDefaultPriority > itVictim->m_iPriority)
            return PfErr::ChannelAlloc;
        // The old channel is ended properly before its slot is overwritten, because the reset
        // below would lose its sound and callback.
        pSelf->EndChannelLocked(*itVictim);
        uSlot = uint32_t(itVictim - rvSlots.begin());
    }
    pSelf->m_uNextSlot = (uSlot + 1) % uCount;
    PfChannelSlot& rSlot = rvSlots[uSlot];
    // The generation must survive the reset. Going back to its initial value could make handles
    // from earlier plays match this slot again.
    const uint32_t uGeneration = rSlot.m_uGeneration;
    // Volume, group, callback, user data and 3D settings all return to their defaults, so the
    // caller has to set them again for each play.
    rSlot = PfChannelSlot();
    rSlot.m_uGeneration = uGeneration;
    rSlot.m_bActive = true;
    rSlot.m_bPaused = a_bPaused;
    rSlot.m_pSound = pSound;
    // The mode bits are copied into the channel. A later setMode on the sound does not touch these
    // copies.
    rSlot.m_bLoop = (pSound->m_uMode & PfMode::Loop) != 0;
    rSlot.m_b3D = (pSound->m_uMode & PfMode::Is3D) != 0;
    rSlot.m_bLinearRolloff = (pSound->m_uMode & PfMode::LinearRolloff) != 0;
    // From here on the channel's count is its own; changing the sound's count affects later plays
    // only.
    rSlot.m_iLoopsLeft = rSlot.m_bLoop ? pSound->m_iLoopCount : 0;
    rSlot.m_iPriority = c_iPfSoundDefaultPriority;
    // Grows with each play, so a lower number means an older channel when one has to give way.
    rSlot.m_uStartOrder = ++pSelf->m_uPlayCount;
    // The sound's own rate gives the normal pitch; setFrequency later replaces this step.
    pSelf->SetStepLocked(rSlot, float(pSound->m_uRate));
    // Read by the busy check for streams above and by getOpenState.
    ++pSound->m_iChannelsPlaying;
    if (a_ppChannel)
        *a_ppChannel = pSelf->HandleLocked(uSlot);
    return PfErr::Ok;
}

PfResult PfSoundSystem::createDSPByType(PfDspType a_eType, PfDsp** a_ppDsp)
{
    if (a_eType != PfDsp_Compressor)
    {
        // Clears the caller's result, as the creation helper would have done.
        PfSoundOut(a_ppDsp, nullptr);
        return PfErr::Unsupported;
    }
    return _pfSoundObjectsCreate(*PfSoundImplOf(this), nullptr, a_ppDsp, PfSoundImplOf(this)->m_vDsps);
}

PfResult PfSoundSystem::addDSP(PfDsp* a_pDsp)
{
    if (!a_pDsp)
        return PfErr::InvalidParam;
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(a_pDsp), [](PfDspImpl& a_rDsp) {
        // A unit can stand in the chain once; a second entry would process the mix twice with the
        // same state.
        if (a_rDsp.m_bInChain)
            return PfErr::DspInChain;
        a_rDsp.m_pSystem->m_vChain.push_back(&a_rDsp);
        a_rDsp.m_bInChain = true;
        // Adding switches the unit on, so setActive(false) has an effect only after this call. The
        // bypass flag is left as it was.
        a_rDsp.m_bActive = true;
        return PfErr::Ok;
    });
}

// ---- Sound ----

PfResult PfSound::setSoundGroup(PfSoundGroup* a_pGroup)
{
    // Null takes the sound out of its group. The group's counts look at this pointer through the
    // sound, so channels already playing move with it at once.
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfSoundImpl& a_rSound) {
        a_rSound.m_pGroup = a_pGroup ? _pfSoundObjectsImpl(a_pGroup) : nullptr;
        return PfErr::Ok;
    });
}

PfResult PfSound::getOpenState(PfOpenState* a_peState)
{
    if (!a_peState)
        return PfErr::InvalidParam;
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfSoundImpl& a_rSound) {
        *a_peState = PfOpenState(a_rSound.m_iOpenState.load(std::memory_order_acquire));
        // Playing is not a stored state: it is derived from ready plus at least one channel,
        // paused ones included.
        if (*a_peState == PfOpenState_Ready && a_rSound.m_iChannelsPlaying > 0)
            *a_peState = PfOpenState_Playing;
        return PfErr::Ok;
    });
}

PfResult PfSound::getDefaults(float* a_pfFrequency, float* a_pfVolume, float* a_pfPan, int* a_piPriority)
{
    // Reads without the system lock, relying on the state check before touching the rate. Volume,
    // pan and priority are fixed answers, not values kept per sound.
    const PfSoundImpl& rSound = *_pfSoundObjectsImpl(this);
    if (rSound.m_iOpenState.load(std::memory_order_acquire) != PfOpenState_Ready)
        return PfErr::NotReady;
    PfSoundOut(a_pfFrequency, rSound.m_uRate);
    PfSoundOut(a_pfVolume, 1.0f);
    PfSoundOut(a_pfPan, 0.0f);
    PfSoundOut(a_piPriority, c_iPfSoundDefaultPriority);
    return PfErr::Ok;
}

PfResult PfSound::getLength(unsigned* a_puMilliseconds)
{
    // The length is multiplied before it is divided, so 2048 frames at 48000 Hz give 42 ms instead
    // of 0. The result is cut off at the largest 32-bit value rather than wrapping round.
    const PfSoundImpl& rSound = *_pfSoundObjectsImpl(this);
    if (!a_puMilliseconds)
        return PfErr::InvalidParam;
    if (rSound.m_iOpenState.load(std::memory_order_acquire) != PfOpenState_Ready)
        return PfErr::NotReady;
    *a_puMilliseconds = unsigned(std::min<uint64_t>(rSound.m_uFrames * 1000 / rSound.m_uRate, UINT32_MAX));
    return PfErr::Ok;
}

PfResult PfSound::setMode(unsigned a_uMode)
{
    if (((a_uMode & PfMode::OneShot) && (a_uMode & PfMode::Loop)) || ((a_uMode & PfMode::Is2D) && (a_uMode & PfMode::Is3D)))
        return PfErr::InvalidMode;
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfSoundImpl& a_rSound) {
        // Whether a sound is a stream was settled when it was opened, so that one bit keeps its
        // old value and the caller's is ignored. The other bits are replaced as a whole, not
        // merged.
        a_rSound.m_uMode = (a_uMode & ~unsigned(PfMode::CreateStream)) | (a_rSound.m_uMode & PfMode::CreateStream);
        return PfErr::Ok;
    });
}

PfResult PfSound::setLoopCount(int a_iCount)
{
    // -1 repeats without end, 0 plays once, and n plays n + 1 times.
    if (a_iCount < -1)
        return PfErr::InvalidParam;
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfSoundImpl& a_rSound) {
        a_rSound.m_iLoopCount = a_iCount;
        return PfErr::Ok;
    });
}

PfResult PfSound::release()
{
    PfSoundImpl* pSound = _pfSoundObjectsImpl(this);
    PfSoundSystemImpl& rSystem = *pSound->m_pSystem;
    // A sound whose load job is still pending cannot be deleted here, as the loader may be working
    // on it.
    if (rSystem.DropLoadJob(*pSound))
        return PfErr::Ok;                           // the loader frees it once decoded
    {
        // All channels of the sound end and its listing goes under one lock, so no slot points to
        // the sound when it is deleted below.
        std::lock_guard<std::mutex> oLock(rSystem.m_oLock);
        for (PfChannelSlot& rSlot : rSystem.m_vSlots)
            if (rSlot.m_bActive && rSlot.m_pSound == pSound)
                rSystem.EndChannelLocked(rSlot);
        _pfSoundObjectsErase(rSystem.m_vSounds, pSound);
    }
    // Done after the lock is let go and before the delete, since the stream side must let go of
    // the sound first.
    if (pSound->IsStream())
        rSystem.RemoveStream(*pSound);
    delete pSound;
    return PfErr::Ok;
}

// ---- SoundGroup ----

PfResult PfSoundGroup::setMaxAudible(int a_iMax)
{
    // -1 removes the limit. A new limit ends no channel: if more are already playing, only further
    // plays are refused.
    if (a_iMax < -1)
        return PfErr::InvalidParam;
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfSoundGroupImpl& a_rGroup) {
        a_rGroup.m_iMaxAudible = a_iMax;
        return PfErr::Ok;
    });
}

PfResult PfSoundGroup::getMaxAudible(int* a_piMax)
{
    return _pfSoundObjectsGet(_pfSoundObjectsImpl(this), a_piMax,
                              [](PfSoundGroupImpl& a_rGroup) { return a_rGroup.m_iMaxAudible; });
}

PfResult PfSoundGroup::setMaxAudibleBehavior(PfSoundGroupBehavior a_eBehavior)
{
    // Refusing the next play is what playSound does at the limit, so there is nothing to store and
    // other behaviours are turned down.
    return a_eBehavior == PfGroupBehavior_Fail ? PfErr::Ok : PfErr::Unsupported;
}

PfResult PfSoundGroup::getNumPlaying(int* a_piCount)
{
    // Counted afresh from the slots on each call, by the same test as the limit in playSound, so
    // the two agree.
    return _pfSoundObjectsGet(_pfSoundObjectsImpl(this), a_piCount, [](PfSoundGroupImpl& a_rGroup) {
        const std::vector<PfChannelSlot>& rvSlots = a_rGroup.m_pSystem->m_vSlots;
        return std::count_if(rvSlots.begin(), rvSlots.end(), [&](const PfChannelSlot& a_rSlot) {
            return a_rSlot.m_bActive && a_rSlot.m_pSound->m_pGroup == &a_rGroup;
        });
    });
}

PfResult PfSoundGroup::getNumSounds(int* a_piCount)
{
    // Counts sounds listed by the system, playing or not; a sound is counted once however many
    // channels it has.
    return _pfSoundObjectsGet(_pfSoundObjectsImpl(this), a_piCount, [](PfSoundGroupImpl& a_rGroup) {
        const std::vector<PfSoundImpl*>& rvSounds = a_rGroup.m_pSystem->m_vSounds;
        return std::count_if(rvSounds.begin(), rvSounds.end(),
                             [&](const PfSoundImpl* a_pSound) { return a_pSound->m_pGroup == &a_rGroup; });
    });
}

PfResult PfSoundGroup::setVolume(float a_fVolume)
{
    if (!_pfSoundObjectsVolume(a_fVolume))
        return PfErr::InvalidParam;
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfSoundGroupImpl& a_rGroup) {
        a_rGroup.m_fVolume = a_fVolume;
        return PfErr::Ok;
    });
}

PfResult PfSoundGroup::getVolume(float* a_pfVolume)
{
    return _pfSoundObjectsGet(_pfSoundObjectsImpl(this), a_pfVolume,
                              [](PfSoundGroupImpl& a_rGroup) { return a_rGroup.m_fVolume; });
}

PfResult PfSoundGroup::release()
{
    PfSoundGroupImpl* pGroup = _pfSoundObjectsImpl(this);
    PfSoundSystemImpl& rSystem = *pGroup->m_pSystem;
    {
        // The sounds outlive their group. Their pointers are cleared under the same lock that
        // unlists it, so none is left pointing to freed memory; their channels play on.
        std::lock_guard<std::mutex> oLock(rSystem.m_oLock);
        for (PfSoundImpl* pSound : rSystem.m_vSounds)
            if (pSound->m_pGroup == pGroup)
                pSound->m_pGroup = nullptr;
        _pfSoundObjectsErase(rSystem.m_vSoundGroups, pGroup);
    }
    delete pGroup;
    return PfErr::Ok;
}

// ---- Channel ----

PfResult PfChannel::setPriority(int a_iPriority)
{
    // 0 is the most important. A channel below 128 cannot be pushed out by a new play, which
    // always comes in at 128.
    if (a_iPriority < 0 || a_iPriority > 256)
        return PfErr::InvalidParam;
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        a_rSlot.m_iPriority = a_iPriority;
        return PfErr::Ok;
    });
}

PfResult PfChannel::setVolume(float a_fVolume)
{
    if (!_pfSoundObjectsVolume(a_fVolume))
        return PfErr::InvalidParam;
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        a_rSlot.m_fVolume = a_fVolume;
        return PfErr::Ok;
    });
}

PfResult PfChannel::setLoopCount(int a_iCount)
{
    if (a_iCount < -1)
        return PfErr::InvalidParam;
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        if (!a_rSlot.m_bLoop)
            return PfErr::Ok;                       // a one-shot plays once whatever it is told
        // For a stream the repeats are made while it is being filled, so the count that matters
        // sits in the stream and not in the slot.
        if (a_rSlot.m_pSound->IsStream())
            a_rSlot.m_pSound->m_pStream->m_iLoopsLeft = a_iCount;   // the stream thread makes the wraps
        else
            a_rSlot.m_iLoopsLeft = a_iCount;
        return PfErr::Ok;
    });
}

PfResult PfChannel::setFrequency(float a_fFrequency)
{
    // Written as negated comparisons so that NaN, for which both are false, is refused along with
    // zero, negative and infinite values.
    if (!(a_fFrequency > 0.0f) || !(a_fFrequency <= c_fPfSoundMaxFrequency))
        return PfErr::InvalidParam;
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl& a_rSystem, PfChannelSlot& a_rSlot) {
        // Only the step changes; the channel goes on from its current position.
        a_rSystem.SetStepLocked(a_rSlot, a_fFrequency);
        return PfErr::Ok;
    });
}

PfResult PfChannel::setPaused(bool a_bPaused)
{
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        a_rSlot.m_bPaused = a_bPaused;
        return PfErr::Ok;
    });
}

PfResult PfChannel::set3DAttributes(const PfVector* a_pPosition, const PfVector* a_pVelocity)
{
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        // Either pointer may be null, which keeps that value as it was.
        if (a_pPosition)
            a_rSlot.m_oPosition = *a_pPosition;
        if (a_pVelocity)
            a_rSlot.m_oVelocity = *a_pVelocity;
        return PfErr::Ok;
    });
}

PfResult PfChannel::set3DMinMaxDistance(float a_fMin, float a_fMax)
{
    // NaN fails the comparisons and is refused. Equal distances are allowed, so code that uses
    // them must expect a range of zero width.
    if (!(a_fMin >= 0.0f) || !(a_fMax >= a_fMin) || !std::isfinite(a_fMax))
        return PfErr::InvalidParam;
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        a_rSlot.m_fMinDistance = a_fMin;
        a_rSlot.m_fMaxDistance = a_fMax;
        return PfErr::Ok;
    });
}

PfResult PfChannel::set3DPanLevel(float a_fLevel)
{
    // The condition is phrased positively and then negated, which turns NaN away as well.
    if (!(a_fLevel >= 0.0f && a_fLevel <= 1.0f))
        return PfErr::InvalidParam;
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        a_rSlot.m_fPanLevel = a_fLevel;
        return PfErr::Ok;
    });
}

PfResult PfChannel::set3DSpread(float a_fDegrees)
{
    if (!(a_fDegrees >= 0.0f && a_fDegrees <= 360.0f))
        return PfErr::InvalidParam;
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        a_rSlot.m_fSpread = a_fDegrees;
        return PfErr::Ok;
    });
}

PfResult PfChannel::setChannelGroup(PfChannelGroup* a_pGroup)
{
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        // Null leaves the channel without a group.
        a_rSlot.m_pGroup = a_pGroup ? _pfSoundObjectsImpl(a_pGroup) : nullptr;
        return PfErr::Ok;
    });
}

PfResult PfChannel::getPosition(unsigned* a_puMilliseconds)
{
    if (!a_puMilliseconds)
        return PfErr::InvalidParam;
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        const PfSoundImpl& rSound = *a_rSlot.m_pSound;
        // The upper 32 bits are the whole frames, the lower 32 the fraction. At 48 kHz a whole
        // part of 24000 reads as 500 ms.
        uint64_t uFrame = a_rSlot.m_uPos >> 32;
        if (rSound.IsStream())
        {
            // For a stream the position is counted from m_uStreamFrames, so both parts are needed
            // for the frames played.
            uFrame += a_rSlot.m_uStreamFrames;
            // A length of 0 must not reach the modulo. For a stream of 4800 frames, 5000 played
            // frames give 200, about 4 ms into the second pass.
            if (rSound.m_uFrames)
                uFrame %= rSound.m_uFrames;         // a looping stream starts over
        }
        *a_puMilliseconds = unsigned(std::min<uint64_t>(uFrame * 1000 / rSound.m_uRate, UINT32_MAX));
        return PfErr::Ok;
    });
}

PfResult PfChannel::setCallback(PfChannelCallback a_pfCallback)
{
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        // Belongs to this play only, since the slot is reset when it is taken again.
        a_rSlot.m_pfCallback = a_pfCallback;
        return PfErr::Ok;
    });
}

PfResult PfChannel::setUserData(void* a_pData)
{
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        a_rSlot.m_pUserData = a_pData;
        return PfErr::Ok;
    });
}

PfResult PfChannel::getUserData(void** a_ppData)
{
    if (!a_ppData)
        return PfErr::InvalidParam;
    const PfResult iResult = _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl&, PfChannelSlot& a_rSlot) {
        *a_ppData = a_rSlot.m_pUserData;
        return PfErr::Ok;
    });
    // The end callback reads the user data of the channel that just ended.
    PfSoundSystemImpl& rSystem = *static_cast<PfChannelCell*>(this)->m_pSystem;
    // While the end callback runs, the handle no longer resolves. Only the channel being delivered
    // gets its saved user data; another outdated handle still answers InvalidHandle.
    if (iResult == PfErr::InvalidHandle && rSystem.m_pDelivering == this)
    {
        *a_ppData = rSystem.m_pDeliveringUserData;
        return PfErr::Ok;
    }
    return iResult;
}

PfResult PfChannel::stop()
{
    return _pfSoundObjectsOnChannel(this, [&](PfSoundSystemImpl& a_rSystem, PfChannelSlot& a_rSlot) {
        // Once ended, the handle stops resolving, so stopping the same channel twice answers
        // InvalidHandle the second time.
        a_rSystem.EndChannelLocked(a_rSlot);
        return PfErr::Ok;
    });
}

// ---- ChannelGroup ----

PfResult PfChannelGroup::setVolume(float a_fVolume)
{
    if (!_pfSoundObjectsVolume(a_fVolume))
        return PfErr::InvalidParam;
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfChannelGroupImpl& a_rGroup) {
        // Kept in the group alone; the channels' own volumes stay as set.
        a_rGroup.m_fVolume = a_fVolume;
        return PfErr::Ok;
    });
}

PfResult PfChannelGroup::setPaused(bool a_bPaused)
{
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfChannelGroupImpl& a_rGroup) {
        // The channels keep their own pause flags, so resuming the group does not clear a pause
        // set on a single channel.
        a_rGroup.m_bPaused = a_bPaused;
        return PfErr::Ok;
    });
}

PfResult PfChannelGroup::stop()
{
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfChannelGroupImpl& a_rGroup) {
        // Ends the group's active channels under one lock hold. The group itself stays and can
        // take new channels.
        for (PfChannelSlot& rSlot : a_rGroup.m_pSystem->m_vSlots)
            if (rSlot.m_bActive && rSlot.m_pGroup == &a_rGroup)
                a_rGroup.m_pSystem->EndChannelLocked(rSlot);
        return PfErr::Ok;
    });
}

PfResult PfChannelGroup::release()
{
    PfChannelGroupImpl* pGroup = _pfSoundObjectsImpl(this);
    PfSoundSystemImpl& rSystem = *pGroup->m_pSystem;
    {
        std::lock_guard<std::mutex> oLock(rSystem.m_oLock);
        // Inactive slots are cleared as well, unlike in stop, so no old slot keeps a pointer to
        // the deleted group. Active channels play on without one.
        for (PfChannelSlot& rSlot : rSystem.m_vSlots)
            if (rSlot.m_pGroup == pGroup)
                rSlot.m_pGroup = nullptr;
        _pfSoundObjectsErase(rSystem.m_vChannelGroups, pGroup);
    }
    delete pGroup;
    return PfErr::Ok;
}

// ---- DSP ----

PfResult PfDsp::setBypass(bool a_bBypass)
{
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfDspImpl& a_rDsp) {
        // Independent of the active flag: addDSP does not reset it, so a unit can be bypassed
        // before it is added.
        a_rDsp.m_bBypass = a_bBypass;
        return PfErr::Ok;
    });
}

PfResult PfDsp::setActive(bool a_bActive)
{
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfDspImpl& a_rDsp) {
        a_rDsp.m_bActive = a_bActive;
        return PfErr::Ok;
    });
}

PfResult PfDsp::setParameter(int a_iIndex, float a_fValue)
{
    // Row n holds the lowest and highest value of parameter n, ends included, so the rows must
    // stay in the order of the parameter indexes.
    static constexpr float c_afRange[PfCompressor::Count][2] = { { -80.0f, 0.0f }, { 0.1f, 1000.0f },
                                                                 { 1.0f, 5000.0f }, { 0.0f, 30.0f } };
    // Must come before the range check, which uses the index to read the table.
    if (a_iIndex < 0 || a_iIndex >= PfCompressor::Count)
        return PfErr::DspParamIndex;
    // NaN satisfies neither comparison and is refused. The old value stays when the new one is out
    // of range.
    if (!(a_fValue >= c_afRange[a_iIndex][0] && a_fValue <= c_afRange[a_iIndex][1]))
        return PfErr::DspParamRange;
    return _pfSoundObjectsLocked(_pfSoundObjectsImpl(this), [&](PfDspImpl& a_rDsp) {
        a_rDsp.m_afParams[a_iIndex] = a_fValue;
        return PfErr::Ok;
    });
}

PfResult PfDsp::getParameter(int a_iIndex, float* a_pfValue)
{
    // The index is checked before the result pointer, so with both wrong the answer is
    // DspParamIndex.
    if (a_iIndex < 0 || a_iIndex >= PfCompressor::Count)
        return PfErr::DspParamIndex;
    return _pfSoundObjectsGet(_pfSoundObjectsImpl(this), a_pfValue,
                              [&](PfDspImpl& a_rDsp) { return a_rDsp.m_afParams[a_iIndex]; });
}

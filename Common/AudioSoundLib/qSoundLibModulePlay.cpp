// The program's audio module, playback: sounds opened without blocking and
// queued for their group, instances played on channels with their callback,
// music streamed through a per-music record.
#include "Common/AudioSoundLib/qSoundLibModule.h"

#include "Common/Audio/qSoundAnim.h"

namespace
{
// Sample mode of a loaded sound: non-blocking, in memory, linear roll-off,
// then loop or one-shot and 2D or 3D.
constexpr unsigned int c_uSoundLibSampleMode =
    PfMode::NonBlocking | PfMode::CreateSample | PfMode::Hardware | PfMode::LinearRolloff;
// No NonBlocking here, unlike the sample mode: the sound is ready when createSound returns, so
// _LoadSoundFromPcm can set its group at once instead of queueing it.
constexpr unsigned int c_uSoundLibPcmMode = PfMode::OpenMemory | PfMode::OpenRaw | PfMode::Hardware | PfMode::Is2D;
// The base value is 200, so a looping music opens with 202 and a one-shot with 201.
constexpr unsigned int c_uSoundLibStreamMode = PfMode::CreateStream | PfMode::Software | PfMode::Is2D;

// Gives null both for a missing sound and for one without a library object, so callers need a
// single check.
PfSound* _qSoundLibSoundOf(qCSound const* a_pSound)
{
    return a_pSound ? static_cast<PfSound*>(a_pSound->m_pApi) : nullptr;
}

// The end of a sound's channel: its instance loses the channel and finishes.
PfResult _qSoundLibChannelCallback(PfChannel* a_pChannel, PfChannelCallbackType a_eType, void*, void*)
{
    if (a_eType != PfChannelCallback_End)
        return PfErr::Ok;
    void* pData = nullptr;
    // A channel whose user data was cleared has no owner any more, and its end is dropped here.
    if (qSoundLib::ToStatus(a_pChannel->getUserData(&pData)) && pData)
    {
        qCSoundInstance& rInstance = *static_cast<qCSoundInstance*>(pData);
        // Cleared before _Finished, so whatever that call runs no longer finds the ended channel
        // on the instance.
        rInstance.m_pChannel = nullptr;
        rInstance._Finished();
    }
    return PfErr::Ok;
}

PfResult _qSoundLibMusicCallback(PfChannel* a_pChannel, PfChannelCallbackType a_eType, void*, void*)
{
    if (a_eType != PfChannelCallback_End)
        return PfErr::Ok;
    void* pData = nullptr;
    if (qSoundLib::ToStatus(a_pChannel->getUserData(&pData)) && pData)
    {
        qCMusic& rMusic = *static_cast<qCMusic*>(pData);
        // The music may have lost its record already. Only the channel is cleared: the stream
        // stays in the record until _CloseMusicStream releases it.
        if (rMusic.m_pApi)
            static_cast<qCSoundLibModule::qSMusicRecord*>(rMusic.m_pApi)->m_pChannel = nullptr;
        rMusic._Finished();
    }
    return PfErr::Ok;
}
} // namespace

// ---- Sounds ----

bool qCSoundLibModule::_LoadSound(qCSound& a_roSound, qCTStr<char> const& a_rsPath)
{
    if (!IsUsable())
        return true;            // the sound loads without sound
    // Checked before anything is created, so a refusal leaves no library sound to release.
    if (!m_pDefaultSoundGroup)
        return false;
    // One flag of each pair is added to the base: a plain 3D sound gets 0x1 and 0x10, a looping 3D
    // one 0x2 and 0x10, a one-shot 2D one 0x1 and 0x8.
    unsigned int const uMode = c_uSoundLibSampleMode | (a_roSound.m_bLoop ? PfMode::Loop : PfMode::OneShot) |
                               (a_roSound.m_b2d ? PfMode::Is2D : PfMode::Is3D);
    PfSound* pSound = nullptr;
    if (!qSoundLib::ToStatus(m_pSystem->createSound(qCTString<char>(a_rsPath).m_sz, uMode, nullptr, &pSound)) ||
        !pSound)
        return false;
    // The sound may still be opening when createSound returns, so its group waits in the queue for
    // a later update. A group asked for meanwhile is queued behind this one and therefore wins.
    m_vPendingGroups.AddParam(qSPendingGroup{&a_roSound, m_pDefaultSoundGroup});
    a_roSound.m_pApi = pSound;
    m_vpLoadedSounds.AddCopyIfNotFound(&a_roSound);
    return true;
}

bool qCSoundLibModule::_LoadSoundFromPcm(qCSound& a_roSound, qCSoundPcmBuffer const& a_roBuffer)
{
    if (!IsUsable())
        return true;
    if (!m_pDefaultSoundGroup)
        return false;
    PfCreateSoundExInfo oInfo;
    // Raw samples have no header, so length, channels, rate and format must all come from here.
    // The length is in bytes: 4800 mono 16-bit samples are 9600 bytes, which at 48000 Hz last 0.1
    // s.
    oInfo.m_uLength = a_roBuffer.m_uLength;
    oInfo.m_iNumChannels = int32_t(a_roBuffer.m_uChannels);
    oInfo.m_iDefaultFrequency = int32_t(a_roBuffer.m_uRate);
    oInfo.m_eFormat = PfFormat_Pcm16;
    PfSound* pSound = nullptr;
    if (!qSoundLib::ToStatus(m_pSystem->createSound(reinterpret_cast<char const*>(a_roBuffer.m_pSamples),
                                                    c_uSoundLibPcmMode, &oInfo, &pSound)) ||
        !pSound)
        return false;
    pSound->setSoundGroup(m_pDefaultSoundGroup);
    pSound->setMode(PfMode::LinearRolloff);
    a_roSound.m_pApi = pSound;
    m_vpLoadedSounds.AddCopyIfNotFound(&a_roSound);
    return true;
}

void qCSoundLibModule::_UnloadSound(qCSound& a_roSound)
{
    if (!IsUsable())
        return;
    // Taken off the list before the release, so the list never holds a sound whose library object
    // is gone.
    m_vpLoadedSounds.FindAndRemove(&a_roSound);
    if (PfSound* const pSound = _qSoundLibSoundOf(&a_roSound))
        pSound->release();
    // With the pointer null, a later play or duration query finds no sound and gives up quietly.
    a_roSound.m_pApi = nullptr;
}

float qCSoundLibModule::_ComputeSoundSecondsDuration(qCSound const& a_roSound)
{
    PfSound* const pSound = _qSoundLibSoundOf(&a_roSound);
    unsigned int uMilliseconds = 0;
    // An unusable module, a sound without a library object and a failed length query all give 0,
    // which callers cannot tell from an empty sound.
    if (!IsUsable() || !pSound || !qSoundLib::ToStatus(pSound->getLength(&uMilliseconds)))
        return 0.0f;
    return float(uMilliseconds) * 0.001f;
}

void qCSoundLibModule::_SetSoundLoop(qCSound& a_roSound, bool a_bLoop)
{
    // -1 repeats without end, 0 plays once. This changes the sound itself, while _PlayInstance
    // sets the count of a single channel.
    if (PfSound* const pSound = _qSoundLibSoundOf(&a_roSound); IsUsable() && pSound)
        pSound->setLoopCount(a_bLoop ? -1 : 0);
}

// ---- Instances ----

// Only a missing system stops the shared play step; the callers check the rest.
PfChannel* qCSoundLibModule::_PlayInstance(qCSoundInstance& a_roInstance, qCSoundHandle* a_pHandle)
{
    qCSound* const pResource = a_roInstance.GetSound();
    PfSound* const pSound = _qSoundLibSoundOf(pResource);
    // The limit is tested against the default sound group, whichever group this sound belongs to.
    // With 111 sounds of that group playing, the next play is refused.
    if (!m_pSystem || !pSound || !CheckAbleToPlay(m_pDefaultSoundGroup))
        return nullptr;
    PfChannel* pChannel = nullptr;
    // Started paused, so volume, pitch and 3D settings are in place before anything is heard. The
    // channel is returned still paused, and the caller must unpause it.
    if (!qSoundLib::ToStatus(m_pSystem->playSound(-1, pSound, true, &pChannel)) || !pChannel)
        return nullptr;
    pChannel->setPriority(int(a_roInstance.m_uPriority));
    // The global sound volume acts through the "sound" group.
    pChannel->setVolume(a_roInstance.m_fVolume);
    // A one-shot sound ignores the instance's count. For a looping one, 0 plays it once and
    // 0xFFFFFFFF becomes -1, which loops until stopped.
    if (pResource->m_bLoop)
        pChannel->setLoopCount(int(a_roInstance.m_uLoopCount));
    if (a_roInstance.m_fPitch != 1.0f)
    {
        float fFrequency = 0.0f;
        // Pitch scales the sound's default frequency: 48000 Hz at pitch 2 gives 96000 Hz and half
        // the playing time. If the query fails, the channel keeps its normal rate.
        if (qSoundLib::ToStatus(pSound->getDefaults(&fFrequency, nullptr, nullptr, nullptr)))
            pChannel->setFrequency(fFrequency * a_roInstance.m_fPitch);
    }
    // Played again while an earlier channel sounds: that one plays on
    // unowned, so its end can reach neither this play nor a dead instance.
    if (PfChannel* const pEarlier = static_cast<PfChannel*>(a_roInstance.m_pChannel))
    {
        // Reached only once the new channel exists, so a refused replay leaves the earlier channel
        // with its owner.
        pEarlier->setCallback(nullptr);
        pEarlier->setUserData(nullptr);
    }
    a_roInstance.m_pChannel = pChannel;
    if (a_pHandle)
    {
        a_pHandle->m_pChannel = pChannel;
        a_pHandle->m_pModule = this;
    }
    pChannel->setCallback(&_qSoundLibChannelCallback);
    // The channel now holds the instance's bare address. It has to be cleared before the instance
    // dies, which _SoundInstanceDestroyed does.
    pChannel->setUserData(&a_roInstance);
    return pChannel;
}

void qCSoundLibModule::_PlaySound2d(qCSoundInstance& a_roInstance, qCSoundHandle* a_pHandle)
{
    if (PfChannel* const pChannel = _PlayInstance(a_roInstance, a_pHandle))
        pChannel->setPaused(false);
}

void qCSoundLibModule::_PlaySound2d(qCSoundInstance& a_roInstance)
{
    if (IsUsable())
        _PlaySound2d(a_roInstance, nullptr);
}

void qCSoundLibModule::_PlaySound3d(qC3dSoundInstance& a_roInstance)
{
    if (!IsUsable())
        return;
    PfChannel* const pChannel = _PlayInstance(a_roInstance, nullptr);
    if (!pChannel)
        return;
    PfVector const oPosition{a_roInstance.m_vPosition.m_fX, a_roInstance.m_vPosition.m_fY, a_roInstance.m_vPosition.m_fZ};
    PfVector const oVelocity{a_roInstance.m_vVelocity.m_fX, a_roInstance.m_vVelocity.m_fY, a_roInstance.m_vVelocity.m_fZ};
    // Must come before the unpause below, or the sound could start at the wrong place or loudness.
    pChannel->set3DAttributes(&oPosition, &oVelocity);
    pChannel->set3DMinMaxDistance(a_roInstance.m_fMinDistance, a_roInstance.m_fMaxDistance);
    pChannel->set3DPanLevel(1.0f);
    pChannel->set3DSpread(0.0f);
    pChannel->setPaused(false);
}

void qCSoundLibModule::_UpdateSoundVolume(void* a_pChannel, float a_fVolume)
{
    // The instance's own volume: the global one already acts through the group.
    if (IsUsable() && a_pChannel)
        static_cast<PfChannel*>(a_pChannel)->setVolume(a_fVolume);
}

void qCSoundLibModule::_SetPausedSound(void* a_pChannel, bool a_bPaused)
{
    if (IsUsable() && a_pChannel)
        static_cast<PfChannel*>(a_pChannel)->setPaused(a_bPaused);
}

void qCSoundLibModule::_StopSound(void* a_pChannel)
{
    if (!IsUsable() || !a_pChannel)
        return;
    PfChannel* const pChannel = static_cast<PfChannel*>(a_pChannel);
    // Detached before the stop, so an end reported by the stop cannot reach _Finished. The
    // instance's own channel pointer is not cleared here.
    pChannel->setCallback(nullptr);
    pChannel->setUserData(nullptr);
    pChannel->stop();
}

bool qCSoundLibModule::_SetPausedSound(qCSoundInstance& a_roInstance, bool a_bPaused)
{
    if (!IsUsable())
        return false;
    // An instance without a channel is no failure: the call does nothing and the answer is still
    // true. The result only tells whether the module is usable, as in the other functions here
    // that return bool for an instance.
    _SetPausedSound(a_roInstance.m_pChannel, a_bPaused);
    return true;
}

bool qCSoundLibModule::_StopSound(qCSoundInstance& a_roInstance)
{
    if (!IsUsable())
        return false;
    _StopSound(a_roInstance.m_pChannel);
    return true;
}

bool qCSoundLibModule::_UpdateSoundPos(qCSoundInstance const& a_roInstance, qCVec3 const& a_vPosition)
{
    if (!IsUsable())
        return false;
    if (PfChannel* const pChannel = static_cast<PfChannel*>(a_roInstance.m_pChannel))
    {
        // The velocity given at play is replaced by zero: an instance started with (4, 5, 6) has
        // (0, 0, 0) after its first move.
        PfVector const oPosition{a_vPosition.m_fX, a_vPosition.m_fY, a_vPosition.m_fZ}, oZero;
        pChannel->set3DAttributes(&oPosition, &oZero);
    }
    return true;
}

bool qCSoundLibModule::_UpdateSoundVolume(qCSoundInstance const& a_roInstance, float a_fVolume)
{
    if (!IsUsable())
        return false;
    _UpdateSoundVolume(a_roInstance.m_pChannel, a_fVolume);
    return true;
}

bool qCSoundLibModule::_UpdateSoundRadius(qCSoundInstance const& a_roInstance, float a_fMin, float a_fMax)
{
    if (!IsUsable())
        return false;
    if (PfChannel* const pChannel = static_cast<PfChannel*>(a_roInstance.m_pChannel))
        pChannel->set3DMinMaxDistance(a_fMin, a_fMax);
    return true;
}

bool qCSoundLibModule::_UpdatePitch(qCSoundInstance const& a_roInstance, float a_fPitch)
{
    if (!IsUsable())
        return false;
    PfChannel* const pChannel = static_cast<PfChannel*>(a_roInstance.m_pChannel);
    PfSound* const pSound = _qSoundLibSoundOf(a_roInstance.GetSound());
    float fFrequency = 0.0f;
    // Computed from the sound's default frequency, not the channel's current one, so repeated
    // calls do not add up: 2 and then 0.5 ends at half speed.
    if (pChannel && pSound && qSoundLib::ToStatus(pSound->getDefaults(&fFrequency, nullptr, nullptr, nullptr)))
        pChannel->setFrequency(fFrequency * a_fPitch);
    return true;
}

// Nothing is checked: the channel plays on without its owner. Without a
// system its handle means nothing any more and is left alone.
void qCSoundLibModule::_SoundInstanceDestroyed(qCSoundInstance& a_roInstance)
{
    // Done before the channel is looked at, so the animations are unlinked even without a system.
    while (!a_roInstance.m_lAnims.IsEmpty())
        a_roInstance.m_lAnims.RemoveFirst();
    if (PfChannel* const pChannel = static_cast<PfChannel*>(a_roInstance.m_pChannel); pChannel && m_pSystem)
    {
        pChannel->setCallback(nullptr);
        pChannel->setUserData(nullptr);
    }
}

// ---- Music ----

qCSoundLibModule::qSMusicRecord& qCSoundLibModule::_GrabMusicRecord(qCMusic& a_roMusic)
{
    // Made on demand, by the first stream opening or by a group set before it. Later calls return
    // the same record, so that group is still there when the stream opens.
    if (!a_roMusic.m_pApi)
        a_roMusic.m_pApi = new (qCBasicAllocator::Allocate(sizeof(qSMusicRecord), alignof(qSMusicRecord))) qSMusicRecord();
    return *static_cast<qSMusicRecord*>(a_roMusic.m_pApi);
}

void qCSoundLibModule::_FreeMusicRecord(qCMusic& a_roMusic)
{
    if (!a_roMusic.m_pApi)
        return;
    qSMusicRecord* const pRecord = static_cast<qSMusicRecord*>(a_roMusic.m_pApi);
    // Counterpart of the placement new in _GrabMusicRecord: the destructor runs by hand, and size
    // and alignment must match the allocation. The pointer is nulled last, which makes a second
    // call harmless.
    pRecord->~qSMusicRecord();
    qCBasicAllocator::Deallocate(pRecord, sizeof(qSMusicRecord), alignof(qSMusicRecord));
    a_roMusic.m_pApi = nullptr;
}

bool qCSoundLibModule::_LoadMusic(qCMusic&)
{
    // Nothing is opened here: the stream waits for the first _PlayMusic, so an unreadable file
    // shows only then.
    return !IsUsable() || m_pDefaultMusicGroup != nullptr;
}

bool qCSoundLibModule::_OpenMusicStream(qCMusic& a_roMusic)
{
    unsigned int const uMode = c_uSoundLibStreamMode | (a_roMusic.m_bLoop ? PfMode::Loop : PfMode::OneShot);
    PfSound* pStream = nullptr;
    if (!qSoundLib::ToStatus(m_pSystem->createStream(a_roMusic.m_sPath.m_sz, uMode, nullptr, &pStream)) || !pStream)
        return false;
    // Taken only after the stream opened, so a failed opening creates no record and a music
    // without one keeps its null pointer.
    qSMusicRecord& rRecord = _GrabMusicRecord(a_roMusic);
    pStream->setSoundGroup(rRecord.m_pSoundGroup ? rRecord.m_pSoundGroup : m_pDefaultMusicGroup);
    unsigned int uMilliseconds = 0;
    if (qSoundLib::ToStatus(pStream->getLength(&uMilliseconds)))
        a_roMusic.m_fDuration = float(uMilliseconds) * 0.001f;
    rRecord.m_pStream = pStream;
    m_vpOpenMusics.AddCopyIfNotFound(&a_roMusic);
    return true;
}

void qCSoundLibModule::_CloseMusicStream(qCMusic& a_roMusic)
{
    qSMusicRecord* const pRecord = static_cast<qSMusicRecord*>(a_roMusic.m_pApi);
    // A record without a stream is kept, along with the groups stored in it.
    if (!pRecord || !pRecord->m_pStream)
        return;
    m_vpOpenMusics.FindAndRemove(&a_roMusic);
    pRecord->m_pStream->release();
    // The groups go with the record: a channel group set before a stop is gone at the next play.
    _FreeMusicRecord(a_roMusic);
}

void qCSoundLibModule::_PlayMusic(qCMusic& a_roMusic)
{
    if (!IsUsable())
        return;
    // A record made by a group assignment has no stream yet: it opens too.
    qSMusicRecord const* const pRecord = static_cast<qSMusicRecord*>(a_roMusic.m_pApi);
    if ((!pRecord || !pRecord->m_pStream) && !_OpenMusicStream(a_roMusic))
        return;
    // Read again, because _OpenMusicStream may just have created the record.
    qSMusicRecord& rRecord = *static_cast<qSMusicRecord*>(a_roMusic.m_pApi);
    // A refused play leaves the stream open, and the next play uses it without opening again.
    if (!CheckAbleToPlay(m_pDefaultMusicGroup))
        return;
    PfChannel* pChannel = nullptr;
    if (!qSoundLib::ToStatus(m_pSystem->playSound(-1, rRecord.m_pStream, true, &pChannel)) || !pChannel)
        return;
    pChannel->setCallback(&_qSoundLibMusicCallback);
    pChannel->setUserData(&a_roMusic);
    if (rRecord.m_pChannelGroup)
        pChannel->setChannelGroup(rRecord.m_pChannelGroup);
    pChannel->setPriority(0);
    pChannel->setVolume(a_roMusic.m_fVolume);
    pChannel->setPaused(false);
    rRecord.m_pChannel = pChannel;
}

void qCSoundLibModule::_StopMusic(qCMusic& a_roMusic)
{
    qSMusicRecord* const pRecord = static_cast<qSMusicRecord*>(a_roMusic.m_pApi);
    if (!IsUsable() || !pRecord)
        return;
    // Stopped on purpose: the finished callback is for a stream that ran out.
    if (pRecord->m_pChannel)
    {
        pRecord->m_pChannel->setCallback(nullptr);
        pRecord->m_pChannel->setUserData(nullptr);
        pRecord->m_pChannel->stop();
        pRecord->m_pChannel = nullptr;
    }
    // Also reached without a channel: a music that ran out may still have its stream open, and
    // this closes it.
    _CloseMusicStream(a_roMusic);
}

void qCSoundLibModule::_UnloadMusic(qCMusic& a_roMusic)
{
    if (a_roMusic.m_bPlaying)
        a_roMusic.Stop();
    // A record left by a group assignment, or by an unusable module, goes with the music.
    if (IsUsable())
        _CloseMusicStream(a_roMusic);
    // Does nothing if the close above already freed the record.
    _FreeMusicRecord(a_roMusic);
}

void qCSoundLibModule::_SetMusicPaused(qCMusic& a_roMusic, bool a_bPaused)
{
    qSMusicRecord* const pRecord = static_cast<qSMusicRecord*>(a_roMusic.m_pApi);
    if (IsUsable() && pRecord && pRecord->m_pChannel)
        pRecord->m_pChannel->setPaused(a_bPaused);
}

void qCSoundLibModule::_SetMusicVolume(qCMusic& a_roMusic, float a_fVolume)
{
    qSMusicRecord* const pRecord = static_cast<qSMusicRecord*>(a_roMusic.m_pApi);
    // Without a channel nothing is lost, since _PlayMusic applies the music's own m_fVolume when
    // it starts.
    if (IsUsable() && pRecord && pRecord->m_pChannel)
        pRecord->m_pChannel->setVolume(a_fVolume);
}

uint32_t qCSoundLibModule::GetMusicPosition(qCMusic& a_roMusic)
{
    qSMusicRecord* const pRecord = static_cast<qSMusicRecord*>(a_roMusic.m_pApi);
    unsigned int uMilliseconds = 0;
    // A music that is not playing gives 0, the same as one at its very start.
    if (!IsUsable() || !pRecord || !pRecord->m_pChannel ||
        !qSoundLib::ToStatus(pRecord->m_pChannel->getPosition(&uMilliseconds)))
        return 0;
    return uMilliseconds;
}

void qCSoundLibModule::SetMusicGroup(qCMusic& a_roMusic, PfSoundGroup* a_pGroup)
{
    if (!IsUsable())
        return;
    qSMusicRecord& rRecord = _GrabMusicRecord(a_roMusic);
    // Kept for a stream opened later, while one already open moves at once.
    rRecord.m_pSoundGroup = a_pGroup;
    if (rRecord.m_pStream)
        rRecord.m_pStream->setSoundGroup(a_pGroup);
}

void qCSoundLibModule::SetChannelGroup(qCMusic& a_roMusic, PfChannelGroup* a_pGroup)
{
    if (!IsUsable())
        return;
    qSMusicRecord& rRecord = _GrabMusicRecord(a_roMusic);
    rRecord.m_pChannelGroup = a_pGroup;
    // A channel already playing changes group right away; otherwise _PlayMusic applies the stored
    // group to the channel it starts.
    if (rRecord.m_pChannel)
        rRecord.m_pChannel->setChannelGroup(a_pGroup);
}

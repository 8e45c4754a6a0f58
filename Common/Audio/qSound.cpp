// Sound and music resources: loading through the audio singleton's slots,
// music playback flags and their libraries.
#include "Common/Audio/qSound.h"

#include "Common/Audio/qSoundInstance.h"
#include "Common/Reflection/qIcons.h"

// Fills in flags and paths for sounds and music here, and hands loading and playback to the audio
// module that is current. Requests go through the two libraries below. The loads set the loop flag
// and, for sounds, the 2D flag before they call the module, which gets the resource itself and can
// read them there. The module is looked up again for each call and may be null: loads then fail,
// and durations and positions read 0. Music also keeps playing, paused and volume state of its
// own, which changes even with no module.
qIMPLEMENT_CLASS(qCSound);
qIMPLEMENT_CLASS(qCMusic);

qCTLibrary<qCSound> g_oSoundLibrary;
qCTLibrary<qCMusic> g_oMusicLibrary;

qCRscRequest const qCSound::Default2d(qCRscRequest::c_uInstall | qCSound::c_u2dBit);
qCRscRequest const qCSound::Default2dLoop(qCRscRequest::c_uInstall | qCSound::c_u2dBit | qCSound::c_uLoopBit);
qCRscRequest const qCSound::DefaultLoop(qCRscRequest::c_uInstall | qCSound::c_uLoopBit);

namespace
{
bool _qSoundHasTag(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsTag)
{
    // A match at any index counts, so the tag may stand anywhere in the text, not just at its end.
    return a_rsText.FindFirstIndex(a_rsTag) != 0xFFFFFFFFu;
}
} // namespace

// ---- qCSound ----

void qCSound::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Sound"_qs);
    a_roMetaClass.SetIcon(qIcons::Sound);
    RegisterResourceFileExtensions(a_roMetaClass, "*.mp3;*.wav;*.ogg"_qs);
}

qCTResourcePtr<qIResource> qCSound::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qIResource> pResource;
    g_oSoundLibrary.RequestResource(a_roRef, a_roRequest, pResource, nullptr);
    return pResource;
}

void qCSound::Play2d()
{
    // The module comes from the instance instead of a lookup here; when it is null nothing plays.
    qCSoundInstance oInstance(*this);
    if (oInstance.m_pModule)
        oInstance.m_pModule->_PlaySound2d(oInstance);
}

bool qCSound::FillWithPcmBuffer(qCSoundPcmBuffer const& a_roBuffer)
{
    qIAudioModule* const pModule = qGetAudioModule();
    // False means either that there is no module or that the module refused the buffer.
    return pModule && pModule->_LoadSoundFromPcm(*this, a_roBuffer);
}

float qCSound::ComputeSecondsDuration() const
{
    qIAudioModule* const pModule = qGetAudioModule();
    return pModule ? pModule->ComputeSoundSecondsDuration(*this) : 0.0f;
}

bool qCSound::_Load(qCTStr<char> const& a_rsPath)
{
    qCTStr<char> const sStream = GetStreamId();
    // The request bit or the tag is enough by itself. Default2d (33) on a stream id with "~L"
    // gives both flags: 2D from bit 0x20, loop from the name.
    m_bLoop = m_oRequest.Has(c_uLoopBit) || _qSoundHasTag(sStream, g_oAudioLoopTag);
    m_b2d = m_oRequest.Has(c_u2dBit) || _qSoundHasTag(sStream, g_oAudio2dTag);
    qIAudioModule* const pModule = qGetAudioModule();
    return pModule && pModule->_LoadSound(*this, a_rsPath);
}

bool qCSound::LoadFromEntry()
{
    return _Load(GetArchiveEntry().m_sSourcePath);
}

bool qCSound::LoadFromCooking(qCTStr<char> const& a_rsPath)
{
    // The path only tells the module what to read; loop and 2D still come from the stream id.
    return _Load(a_rsPath);
}

void qCSound::LoadDefault()
{
    // Marks that the module was not involved, so that Unload does not ask it to release anything.
    m_bDefaultLoaded = true;
    m_bLoop = false;
    m_b2d = false;
}

void qCSound::Unload()
{
    if (!m_bDefaultLoaded)
        if (qIAudioModule* const pModule = qGetAudioModule())
            pModule->_UnloadSound(*this);
    qIResource::Unload();
}

// ---- qCMusic ----

void qCMusic::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Music"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.ogg;*.wav;*.mp3"_qs);
}

qCMusic::~qCMusic()
{
    // The module must drop the stream while this object still exists, or it would be left playing
    // for a dead one.
    if (m_bPlaying)
    {
        if (qIAudioModule* const pModule = qGetAudioModule())
            pModule->_StopMusic(*this);
        m_bPlaying = false;
        m_bPaused = false;
    }
}

qCTResourcePtr<qIResource> qCMusic::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qIResource> pResource;
    g_oMusicLibrary.RequestResource(a_roRef, a_roRequest, pResource, nullptr);
    return pResource;
}

void qCMusic::Play()
{
    m_bPlaying = true;
    // A stale true here would make the next SetPaused(true) return early and leave the new channel
    // running.
    m_bPaused = false;          // a new channel starts playing
    m_bFinished = false;
    if (qIAudioModule* const pModule = qGetAudioModule())
        pModule->_PlayMusic(*this);
}

void qCMusic::Stop()
{
    // Sent whether or not m_bPlaying is set, so the module can get a stop for music that is not
    // playing.
    if (qIAudioModule* const pModule = qGetAudioModule())
        pModule->_StopMusic(*this);
    m_bPlaying = false;
    m_bPaused = false;
}

void qCMusic::SetPaused(bool a_bPaused)
{
    if (a_bPaused == m_bPaused)
        return;
    m_bPaused = a_bPaused;
    // With no back-end object the new value is only stored.
    if (m_pApi)
        if (qIAudioModule* const pModule = qGetAudioModule())
            pModule->_SetMusicPaused(*this, a_bPaused);
}

void qCMusic::SetVolume(float a_fVolume)
{
    m_fVolume = a_fVolume;
    // Unlike SetPaused, a volume equal to the stored one is sent again.
    if (m_pApi)
        if (qIAudioModule* const pModule = qGetAudioModule())
            pModule->_SetMusicVolume(*this, a_fVolume);
}

float qCMusic::GetPlayingTime()
{
    qIAudioModule* const pModule = qGetAudioModule();
    // The module counts in milliseconds: 2500 becomes 2.5.
    return pModule ? float(pModule->GetMusicPosition(*this)) / 1000.0f : 0.0f;
}

void qCMusic::_Finished()
{
    if (m_oFinished)
        m_oFinished.Call(*this);
    m_bFinished = true;
}

bool qCMusic::LoadFromEntry()
{
    m_bLoop = _qSoundHasTag(GetStreamId(), g_oAudioLoopTag) || m_oRequest.Has(qCSound::c_uLoopBit);
    // _LoadMusic takes no path argument, so m_sPath must be set before the call.
    m_sPath = GetArchiveEntry().m_sSourcePath;
    qIAudioModule* const pModule = qGetAudioModule();
    return pModule && pModule->_LoadMusic(*this);
}

bool qCMusic::LoadFromCooking(qCTStr<char> const& a_rsPath)
{
    m_bLoop = _qSoundHasTag(a_rsPath, g_oAudioLoopTag);
    m_sPath = a_rsPath;
    qIAudioModule* const pModule = qGetAudioModule();
    return pModule && pModule->_LoadMusic(*this);
}

void qCMusic::LoadDefault()
{
    m_bDefaultLoaded = true;
    // Clears what an earlier load may have left, so that the default has no path, loop or
    // duration.
    m_sPath.Clear();
    m_bLoop = false;
    m_fDuration = 0.0f;
}

void qCMusic::Unload()
{
    if (!m_bDefaultLoaded)
        if (qIAudioModule* const pModule = qGetAudioModule())
            pModule->_UnloadMusic(*this);
    qIResource::Unload();
}

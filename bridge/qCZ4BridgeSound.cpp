// The game engine's sounds, music streams and voices, played from the
// converted audio files of "KAudio" through the audio module. The game
// engine's sound module keeps its own objects and plays nothing: it reports
// each play, stop, pause and update here. Main thread only, except the queue
// side of the wave reports (qCZ4Bridge.cpp).
#include <cfloat>

#include "Common/Audio/qSound.h"
#include "Common/Audio/qSoundInstance.h"
#include "Common/AudioSoundLib/qSoundLibModule.h"
#include "Common/Containers/qSortedVector.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Resource/qArchive.h"
#include "Common/Resource/qArchiveManager.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KModules/KSL/CKWave.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qZ4Common.h"

namespace
{
qCTStr<char> const g_sKAudio = "KAudio"_qs;
qCTStr<char> const g_sLocalisation = "localisation"_qs;
qCTStr<char> const g_sGameKind = "GAM"_qs;
// Marks that no voice is current. IsVoicePlaying answers false for this number, and OnPauseVoice
// and OnResumeVoice do nothing while it is set.
unsigned int const c_uNoVoice = 255;
unsigned int const c_uEndlessLoop = 0xFFFFFFFFu;
// Used for the sound of a wave and for a stream whose IsStreaming() is true; other streams and the
// voices use the default request.
unsigned int const c_uStreamRequestFlag = 64;

// A vector of key and value pairs. FindByKey gives a pointer into that storage, so use it before
// the map is next changed.
template <class K, class V>
using tMap = qCTIndexVector<K, V>;

// The state shared by the functions below. Waves and streams are keyed by address, and the maps do
// not own those objects, so an entry must leave before its address is used again. The values hold
// the resources. An entry may exist with an empty pointer, so a reader checks both the look-up and
// the pointer.
struct SSound
{
    tMap<CKWave const*, qCTResourcePtr<qCSound>> mWaveMap;
    tMap<CKSoundStream const*, qCTResourcePtr<qCMusic>> mMusicMap;
    tMap<unsigned int, qCTResourcePtr<qCMusic>> mVoiceMap;
    // Not owned, and without duplicates. An instance that ends by itself stays listed until it is
    // stopped, destroyed or dropped by the next PauseAllSound, so being listed does not mean being
    // heard.
    qCTVector<qC3dSoundInstance*> vPlayingSoundInstance;
    // Set by OnStartVoice even when no file is found; OnStopVoice and _ReleaseVoices reset it.
    unsigned int g_uCurrentVoice = c_uNoVoice;
};

// Never destroyed: the engine's shut-down destroys every resource, held or
// not, so a holder released at process exit would release freed sounds.
SSound& _Sound()
{
    static SSound* const s_pSound = new SSound;
    return *s_pSound;
}

// Does nothing when the key is absent, so callers need not look first.
template <class K, class V>
void _Erase(tMap<K, V>& a_rvMap, K const& a_rKey)
{
    V const* const p = a_rvMap.FindByKey(a_rKey);
    if (!p)
        return;
    // The value lies inside its pair: the byte offset gives the pair's index.
    size_t const sOffset = size_t(reinterpret_cast<char const*>(p) - reinterpret_cast<char const*>(a_rvMap.m_ptData));
    // The division drops the value's own offset inside its pair. With pairs of 16 bytes and the
    // value at byte 8, the third pair's value lies at 40, and 40 / 16 gives index 2.
    a_rvMap.Remove(static_cast<unsigned int>(sOffset / sizeof(qSTIndexVectorPair<K, V>)));
}

// Returns a copy, so that the caller holds its own reference even if the entry is erased later. A
// missing key gives an empty value.
template <class K, class V>
V _Find(tMap<K, V> const& a_rvMap, K const& a_rKey)
{
    V const* const p = a_rvMap.FindByKey(a_rKey);
    return p ? *p : V();
}

// NaN and anything not above 0 give 0.
float _Clamp01(float a_fValue)
{
    // The test is negated because a comparison with NaN is false: with a plain "<= 0" a NaN would
    // pass both tests and come out unchanged.
    return !(a_fValue > 0.0f) ? 0.0f : a_fValue > 1.0f ? 1.0f : a_fValue;
}

// Null both for a wave without an entry and for an entry whose pointer is empty.
qCSound* _WaveSound(CKSound const& a_roSound)
{
    qCTResourcePtr<qCSound> const* p = _Sound().mWaveMap.FindByKey(a_roSound.GetWave());
    return p ? p->Get() : nullptr;
}

// An instance played again after its end may still be listed, hence the search before adding.
void _AddPlaying(qC3dSoundInstance* a_pInstance)
{
    qCTVector<qC3dSoundInstance*>& rv = _Sound().vPlayingSoundInstance;
    for (qC3dSoundInstance* p : rv)
        if (p == a_pInstance)
            return;
    rv.AddParam(a_pInstance);
}

void _RemovePlaying(qC3dSoundInstance const* a_pInstance)
{
    qCTVector<qC3dSoundInstance*>& rv = _Sound().vPlayingSoundInstance;
    // Walking down from the end keeps the indexes still to visit right after a Remove, and an
    // empty list skips the loop.
    for (unsigned int u = rv.GetLength(); u-- > 0;)
        if (rv[u] == a_pInstance)
            rv.Remove(u);
}

// Each fresh start of a stream or voice comes through here, so the group is assigned again each
// time; a resume after a pause does not need it.
void _PlayInGroup(qCMusic& a_roMusic, PfChannelGroup* a_pGroup)
{
    a_roMusic.Play();
    g_oSoundLibAudioModule.SetChannelGroup(a_roMusic, a_pGroup);
}

qCTResourcePtr<qCMusic> _RequestMusic(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCMusic> ptrMusic;
    ptrMusic._Set(static_cast<qCMusic*>(qCMusic::Request(a_roRef, a_roRequest).Get()));
    return ptrMusic;
}

qCMusic* _StreamMusic(CKSoundStream const& a_roStream)
{
    qCTResourcePtr<qCMusic> const* p = _Sound().mMusicMap.FindByKey(&a_roStream);
    return p ? p->Get() : nullptr;
}

qCMusic* _VoiceMusic(unsigned int a_uVoice)
{
    qCTResourcePtr<qCMusic> const* p = _Sound().mVoiceMap.FindByKey(a_uVoice);
    return p ? p->Get() : nullptr;
}
}  // namespace

// ---- Path look-ups ----

bool qCZ4Bridge::FindAudioResourceRef(qCTStr<char> const& a_rsPath, qCResourceRef& a_roRef, bool a_bFallBackToFileName)
{
    qCArchive* const pArchive = GetArchiveKAudio();
    if (a_rsPath.GetLength() == 0 || !pArchive)
        return false;
    // FixString changes its argument in place, so it works on a copy of the caller's path.
    qCTString<char> sCopy;
    sCopy.AddRange(a_rsPath, 0, a_rsPath.GetLength());
    FixString(sCopy);
    qCTString<char> sFile(qFilePath::GetFileName(sCopy));
    sFile.ToLower();
    // Of the folders, just the last one counts: "D:\Data\SOUNDS\STEP.WAV" finds "Sounds/Step.wav".
    // A path without a folder leaves the bare file name here, so "Step.wav" is found even without
    // the fallback.
    qCTString<char> sInFolder = qFilePath::GetLastDirectory(sCopy);
    sInFolder._AddStr(sFile);
    qCArchiveEntry const* pEntry = pArchive->FindEntryFromFileName(sInFolder, false);
    if (!pEntry && a_bFallBackToFileName)
        pEntry = pArchive->FindEntryFromFileName(sFile, false);
    if (!pEntry)
        return false;
    // The reference takes the entry's own name, not the spelling asked for. On failure a_roRef is
    // left as it was.
    a_roRef.Set(g_sKAudio, pEntry->GetName());
    return true;
}

// Language 0 is the default one. The result is a path to look up; nothing here checks that the
// file exists.
qCTString<char> qCZ4Bridge::ComputeVoicePathFromIndex(unsigned int a_uVoice, bool a_bDefaultLanguage)
{
    unsigned int uLanguage = a_bDefaultLanguage ? 0u : unsigned(qLocal::GetKindCurrentLanguage(g_sGameKind));
    // Without the game's kind there is no current language: the default one serves.
    if (uLanguage >= qSLanguage::GetValuesCount())
        uLanguage = 0;
    qCTString<char> sNumber;
    // Four digits at least: 7 gives "0007", while 12345 stays "12345".
    sNumber.Print("%04u", a_uVoice);
    qCTString<char> sPath(g_oArchiveManager.GetRootDirectory());
    // FindAudioResourceRef keeps just the last folder, so the language symbol is what tells
    // "FR/0007.wav" from "EN/0007.wav".
    qStringBlindFormat(sPath, "KAudio/Voix/{}/{}.wav", qSLanguage::GetSymbol(uLanguage), qCTStr<char>(sNumber));
    return sPath;
}

// ---- Waves ----

void qCZ4Bridge::_WavLoadedNow(CKWave& a_roWave)
{
    SSound& ro = _Sound();
    // Whatever the address held belonged to an earlier wave.
    _Erase(ro.mWaveMap, static_cast<CKWave const*>(&a_roWave));
    qCTStr<char> const sName(a_roWave.GetName());
    // This return and the next come after the erase, so a wave that gets no sound does not inherit
    // the one of an earlier wave at its address.
    if (sName.FindFirstIndex(g_sLocalisation) != 0xFFFFFFFFu)
        return;
    qCResourceRef oRef;
    if (!FindAudioResourceRef(sName, oRef, false))
        return;
    qCTResourcePtr<qCSound> ptrSound;
    ptrSound._Set(static_cast<qCSound*>(qCSound::Request(oRef, qCRscRequest(c_uStreamRequestFlag)).Get()));
    // Adding without a look-up is right because the erase above has already removed this key.
    ro.mWaveMap.AddCopy(&a_roWave, ptrSound);
}

// The address serves as a key and is not read through, so the wave itself may already be gone.
void qCZ4Bridge::_WavDestroyedNow(CKWave const* a_pWave)
{
    if (a_pWave)
        _Erase(_Sound().mWaveMap, a_pWave);
}

qCTResourcePtr<qCSound> qCZ4Bridge::GetWaveSound(CKWave const& a_roWave)
{
    return _Find(_Sound().mWaveMap, &a_roWave);
}

// ---- Sounds ----

void qCZ4Bridge::OnSoundPlay(CKSound& a_roSound)
{
    // Checked before anything else, so a wave without a sound causes no instance to be made.
    qCTResourcePtr<qCSound> const* pptrSound = _Sound().mWaveMap.FindByKey(a_roSound.GetWave());
    if (!pptrSound || !pptrSound->Get())
        return;
    // Ensures that instance 0 exists for the single-instance case below.
    if (a_roSound.GetSoundInstanceCount() == 0)
        a_roSound.AddSoundInstance();
    uint32_t const u32Flags = a_roSound.GetFlags();
    qC3dSoundInstance* pInstance = nullptr;
    if (u32Flags & CKSound::eFlagOverlap)
    {
        // Reuses an idle instance, searching from the last: with 0 and 2 idle out of three, 2 is
        // taken. A new one is made when none is idle, so the count grows with the number of plays
        // that overlap.
        for (uint32_t u = a_roSound.GetSoundInstanceCount(); u-- > 0 && !pInstance;)
            if (!IsSoundInstancePlaying(a_roSound.GetSoundInstance(u)))
                pInstance = a_roSound.GetSoundInstance(u);
        if (!pInstance)
            pInstance = a_roSound.AddSoundInstance();
    }
    else
        pInstance = a_roSound.GetSoundInstance(0);
    if (!pInstance)
        return;

    // Reached by a sound without the overlap flag, since the search above picks an idle or new
    // instance. The play then becomes an update and the wave does not start again.
    if (pInstance->m_bPlaying)
    {
        if (pInstance->GetSound() && pInstance->m_pChannel)
            SoundUpdate(a_roSound);
        return;
    }
    float const fVolume = _Clamp01(a_roSound.GetVolume());
    bool const b2d = (u32Flags & CKSound::eFlag2D) != 0;
    if (b2d)
        pInstance->Init2d(*pptrSound, fVolume);
    else
        pInstance->Init3d(*pptrSound, fVolume, a_roSound.GetDistanceMin(), a_roSound.GetDistanceMax(),
                          V2V(a_roSound.GetPosition()), qCVec3::Null);
    // A looped sound with a pause between repeats is repeated by the game
    // engine: each repeat plays the wave once.
    bool const bEndless = (u32Flags & CKSound::eFlagLoop) && a_roSound.GetPauseTime() == 0.0f;
    // Zero repeats means one pass. The loop flag with a pause of 0 gives the endless count; with a
    // pause of 2 it gives 0.
    pInstance->SetLoopCount(bEndless ? c_uEndlessLoop : 0u);
    pInstance->SetPitch(a_roSound.GetPitch());
    if (b2d)
        pInstance->Play2d();
    else
        pInstance->Play3d();
    _AddPlaying(pInstance);
}

// Called for the engine's updates and by OnSoundPlay for an instance that is already playing.
void qCZ4Bridge::SoundUpdate(CKSound& a_roSound)
{
    if (!_WaveSound(a_roSound))
        return;
    bool const bPlaying = a_roSound.HasPlayingInstance() || (a_roSound.GetRunFlags() & CKSound::eRunPlaying);
    if (!bPlaying)
        return;
    uint32_t const u32Flags = a_roSound.GetFlags();
    // An attached sound without its object is skipped altogether: volume and pitch keep their last
    // values too, not just the position.
    if ((u32Flags & CKSound::eFlagAttached) && !a_roSound.GetLeafObjectAttached())
        return;
    float const fVolume = _Clamp01(a_roSound.GetVolume());
    for (uint32_t u = 0; u < a_roSound.GetSoundInstanceCount(); ++u)
    {
        qC3dSoundInstance* const pInstance = a_roSound.GetSoundInstance(u);
        if (!pInstance)
            continue;
        // A 2D sound was set up by Init2d without position or distances, so it has none to follow.
        if (!(u32Flags & CKSound::eFlag2D))
        {
            pInstance->UpdatePos(V2V(a_roSound.GetPosition()));
            pInstance->UpdateRadius(a_roSound.GetDistanceMin(), a_roSound.GetDistanceMax());
        }
        pInstance->UpdateVolume(fVolume);
        pInstance->UpdatePitch(a_roSound.GetPitch());
    }
}

void qCZ4Bridge::OnSoundStop(CKSound& a_roSound)
{
    // With no sound held for the wave, the instances and the list are left untouched.
    if (!_WaveSound(a_roSound))
        return;
    for (uint32_t u = 0; u < a_roSound.GetSoundInstanceCount(); ++u)
        if (qC3dSoundInstance* const pInstance = a_roSound.GetSoundInstance(u))
        {
            // Not limited to playing instances, so paused ones are stopped and unlisted as well.
            pInstance->Stop();
            _RemovePlaying(pInstance);
        }
}

// Unlike OnSoundStop, this does not look up the wave, so it still works once the wave's entry has
// left the map.
void qCZ4Bridge::OnSoundDestroy(CKSound& a_roSound)
{
    for (uint32_t u = 0; u < a_roSound.GetSoundInstanceCount(); ++u)
        if (qC3dSoundInstance* const pInstance = a_roSound.GetSoundInstance(u); IsSoundInstancePlaying(pInstance))
        {
            pInstance->Stop();
            _RemovePlaying(pInstance);
        }
}

void qCZ4Bridge::PauseAllSound()
{
    qCTVector<qC3dSoundInstance*>& rv = _Sound().vPlayingSoundInstance;
    for (unsigned int u = rv.GetLength(); u-- > 0;)
    {
        // Each listed pointer is read here, which is why an instance must leave the list before it
        // is deleted.
        qC3dSoundInstance& ro = *rv[u];
        // Pausing clears m_bPlaying on an instance, so a second call has to tell paused from
        // finished by m_bFinished and the channel.
        if (ro.m_bPlaying)
            ro.SetPaused(true);
        else if (ro.m_bFinished || !ro.m_pChannel)
            rv.Remove(u);
        // else paused by an earlier pause: kept, so that the resume finds it
    }
}

// Relies on PauseAllSound having dropped the finished instances: what is then listed without
// playing is paused.
void qCZ4Bridge::ResumeAllSound()
{
    for (qC3dSoundInstance* p : _Sound().vPlayingSoundInstance)
        if (!p->m_bPlaying)
            p->SetPaused(false);
}

// The caller owns the instance and must give it back to DestroySoundInstance, which also unlists
// it.
qC3dSoundInstance* qCZ4Bridge::CreateSoundInstance()
{
    return new qC3dSoundInstance();
}

void qCZ4Bridge::DestroySoundInstance(qC3dSoundInstance* a_pInstance)
{
    if (!a_pInstance)
        return;
    // A paused instance is still listed (only playing ones leave at the
    // sound's destruction): the list must not keep a freed one.
    _RemovePlaying(a_pInstance);
    delete a_pInstance;
}

// False for null, and for a paused or finished instance.
bool qCZ4Bridge::IsSoundInstancePlaying(qC3dSoundInstance const* a_pInstance)
{
    return a_pInstance && a_pInstance->m_bPlaying;
}

// This is the live list, not a copy: plays, stops and pauses change it under the caller.
qCTVector<qC3dSoundInstance*> const& qCZ4Bridge::GetPlayingSoundInstances()
{
    return _Sound().vPlayingSoundInstance;
}

// Forgets the instances without stopping or deleting them.
void qCZ4Bridge::_ClearPlayingSoundInstances()
{
    _Sound().vPlayingSoundInstance.Clear();
}

// Voices are not included; _ReleaseVoices drops those.
void qCZ4Bridge::_UnloadSoundResources()
{
    _Sound().mWaveMap.Clear();
    _Sound().mMusicMap.Clear();
}

// ---- Music streams ----

void qCZ4Bridge::OnStreamPlay(CKSoundStream& a_roStream, qCTStr<char> const& a_rsFileName)
{
    SSound& ro = _Sound();
    // A music still held is used again and a_rsFileName is then ignored. The file is looked up on
    // the first play and on the first one after a stop.
    qCMusic* pMusic = _StreamMusic(a_roStream);
    if (!pMusic)
    {
        qCResourceRef oRef;
        if (!FindAudioResourceRef(a_rsFileName, oRef, false))
            return;
        qCTResourcePtr<qCMusic> const ptrMusic = _RequestMusic(
            oRef, a_roStream.IsStreaming() ? qCRscRequest(c_uStreamRequestFlag) : qCRscRequest::Default);
        // OnStreamStop leaves an entry with an empty pointer; it is filled here so that the key is
        // not added twice.
        if (qCTResourcePtr<qCMusic>* p = ro.mMusicMap.FindByKey(&a_roStream))
            *p = ptrMusic;
        else
            ro.mMusicMap.AddCopy(&a_roStream, ptrMusic);
        pMusic = ptrMusic.Get();
        if (!pMusic)
            return;
    }
    pMusic->SetVolume(_Clamp01(a_roStream.GetVolume()));
    // m_bPlaying can still be set on a music that has finished, so m_bFinished must be tested too,
    // or a finished stream would not start again.
    if (!pMusic->m_bPlaying || pMusic->m_bFinished)
        _PlayInGroup(*pMusic, GetMusicChannelGroup());
    else if (pMusic->m_bPaused)
        pMusic->SetPaused(false);
}

void qCZ4Bridge::StreamUpdate(CKSoundStream& a_roStream)
{
    if (qCMusic* const pMusic = _StreamMusic(a_roStream))
        pMusic->SetVolume(_Clamp01(a_roStream.GetVolume()));
}

void qCZ4Bridge::OnStreamStop(CKSoundStream& a_roStream)
{
    // The entry stays with an empty pointer: HasStreamEntry remains true until OnStreamUnload,
    // while the next play requests the music anew.
    qCTResourcePtr<qCMusic>* const p = _Sound().mMusicMap.FindByKey(&a_roStream);
    if (!p || !p->Get())
        return;
    (*p)->Stop();
    *p = qCTResourcePtr<qCMusic>();
}

void qCZ4Bridge::OnStreamPause(CKSoundStream& a_roStream)
{
    if (qCMusic* const pMusic = _StreamMusic(a_roStream))
        pMusic->SetPaused(true);
}

void qCZ4Bridge::OnStreamResume(CKSoundStream& a_roStream)
{
    if (qCMusic* const pMusic = _StreamMusic(a_roStream))
        pMusic->SetPaused(false);
}

void qCZ4Bridge::OnStreamUnload(CKSoundStream& a_roStream)
{
    _Erase(_Sound().mMusicMap, static_cast<CKSoundStream const*>(&a_roStream));
}

// A stream with no music, whether not found, not yet played or stopped, counts as finished, so a
// wait for its end does not hang.
bool qCZ4Bridge::IsStreamFinished(CKSoundStream& a_roStream)
{
    qCMusic const* const pMusic = _StreamMusic(a_roStream);
    return !pMusic || pMusic->m_bFinished;
}

// Gives 0 when there is no music or it is not playing, and FLT_MAX, beyond any real time, once it
// has finished.
float qCZ4Bridge::GetStreamPosition(CKSoundStream& a_roStream)
{
    qCMusic* const pMusic = _StreamMusic(a_roStream);
    if (!pMusic || !pMusic->m_bPlaying)
        return 0.0f;
    if (pMusic->m_bFinished)
        return FLT_MAX;
    return pMusic->GetPlayingTime();
}

qCTResourcePtr<qCMusic> qCZ4Bridge::GetStreamMusic(CKSoundStream const& a_roStream)
{
    return _Find(_Sound().mMusicMap, &a_roStream);
}

// Tells whether an entry exists, not whether it holds a music; after a stop, this is true and
// GetStreamMusic is empty.
bool qCZ4Bridge::HasStreamEntry(CKSoundStream const& a_roStream)
{
    return _Sound().mMusicMap.FindByKey(&a_roStream) != nullptr;
}

// ---- Voices ----

void qCZ4Bridge::OnStartVoice(unsigned int a_uVoice)
{
    SSound& ro = _Sound();
    // Set before the look-up, so the voice is current even if no file is found.
    ro.g_uCurrentVoice = a_uVoice;
    // Voices are keyed by number alone, so one already held plays as it was loaded, whatever the
    // language is now. After _ReleaseVoices the next start looks the file up again.
    if (qCMusic* const pMusic = _VoiceMusic(a_uVoice))
    {
        _PlayInGroup(*pMusic, GetSpeechChannelGroup());
        return;
    }
    qCResourceRef oRef;
    // No fallback to the bare file name: "0007.wav" exists under several languages, and a match by
    // name alone could give any of them.
    bool bFound = FindAudioResourceRef(ComputeVoicePathFromIndex(a_uVoice, false), oRef, false);
    // Voice 7 missing in French is tried again in the default language. When that is already the
    // current one, the second look-up would repeat the first and is skipped.
    if (!bFound && qLocal::GetKindCurrentLanguage(g_sGameKind) != qSLanguage::EType(0))
        bFound = FindAudioResourceRef(ComputeVoicePathFromIndex(a_uVoice, true), oRef, false);
    if (!bFound)
        return;
    qCTResourcePtr<qCMusic> const ptrMusic = _RequestMusic(oRef, qCRscRequest::Default);
    if (qCTResourcePtr<qCMusic>* p = ro.mVoiceMap.FindByKey(a_uVoice))
        *p = ptrMusic;
    else
        ro.mVoiceMap.AddCopy(a_uVoice, ptrMusic);
    if (ptrMusic.Get())
        _PlayInGroup(*ptrMusic, GetSpeechChannelGroup());
}

void qCZ4Bridge::OnPauseVoice(unsigned int a_uVoice)
{
    // Tests that some voice is current, not that it is a_uVoice.
    if (_Sound().g_uCurrentVoice == c_uNoVoice)
        return;
    if (qCMusic* const pMusic = _VoiceMusic(a_uVoice))
        pMusic->SetPaused(true);
}

void qCZ4Bridge::OnResumeVoice(unsigned int a_uVoice)
{
    if (_Sound().g_uCurrentVoice == c_uNoVoice)
        return;
    if (qCMusic* const pMusic = _VoiceMusic(a_uVoice))
        pMusic->SetPaused(false);
}

// Leaves no voice current, whichever number is given. The music stays in the map, so a later start
// needs no new request.
void qCZ4Bridge::OnStopVoice(unsigned int a_uVoice)
{
    if (qCMusic* const pMusic = _VoiceMusic(a_uVoice))
        pMusic->Stop();
    _Sound().g_uCurrentVoice = c_uNoVoice;
}

bool qCZ4Bridge::IsVoicePlaying(unsigned int a_uVoice)
{
    // A held voice that is not the current one is reported as not playing, without looking at its
    // music.
    if (a_uVoice == c_uNoVoice || a_uVoice != _Sound().g_uCurrentVoice)
        return false;
    qCMusic const* const pMusic = _VoiceMusic(a_uVoice);
    return pMusic && pMusic->m_bPlaying && !pMusic->m_bFinished;
}

qCTResourcePtr<qCMusic> qCZ4Bridge::GetVoiceMusic(unsigned int a_uVoice)
{
    return _Find(_Sound().mVoiceMap, a_uVoice);
}

unsigned int qCZ4Bridge::GetCurrentVoice()
{
    return _Sound().g_uCurrentVoice;
}

// Must run for a change of language to reach voices that are already held.
void qCZ4Bridge::_ReleaseVoices()
{
    _Sound().mVoiceMap.Clear();
    _Sound().g_uCurrentVoice = c_uNoVoice;
}

// ---- Volumes ----

void qCZ4Bridge::SetSpeechVolume(float a_fVolume)
{
    // Applies to the group that OnStartVoice plays into; the volumes of the single musics are not
    // changed here.
    g_oSoundLibAudioModule.SetChannelGroupVolume(GetSpeechChannelGroup(), _Clamp01(a_fVolume));
}

void qCZ4Bridge::SetMusicVolume(float a_fVolume)
{
    g_oSoundLibAudioModule.SetChannelGroupVolume(GetMusicChannelGroup(), _Clamp01(a_fVolume));
}

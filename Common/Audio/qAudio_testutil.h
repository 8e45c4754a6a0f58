// Test help for the audio interface and its users: a module that records every
// back-end call it gets as "<call> <arguments>" and answers as told. Beside
// that log, each instance play is described with what the instance carries
// (sound, volume, pitch, loop count, fade, distances, position), and a test may
// watch plays as they happen.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Common/Audio/qAudioModule.h"
#include "Common/Audio/qSoundInstance.h"

class qCRecordingAudioModule : public qIAudioModule
{
public:
    char const* GetName() const override { return "Recording audio module"; }

    std::vector<std::string> Take()
    {
        std::vector<std::string> v;
        v.swap(m_vsCalls);
        return v;
    }

    float _ComputeSoundSecondsDuration(qCSound const&) override
    {
        _Log("Duration");
        return m_fDuration;
    }
    void _PlaySound2d(qCSoundInstance& a_roInstance, qCSoundHandle* a_pHandle) override
    {
        _Log("PlayWithHandle");
        a_roInstance.m_pChannel = m_pNextChannel;
        if (a_pHandle)
        {
            a_pHandle->m_pChannel = m_pNextChannel;
            a_pHandle->m_pModule = this;
        }
    }
    void _UpdateSoundVolume(void* a_pChannel, float a_fVolume) override
    {
        _Log("ChannelVolume " + _Channel(a_pChannel) + " " + std::to_string(a_fVolume));
        m_vfVolumes.push_back(a_fVolume);
    }
    void _SetPausedSound(void* a_pChannel, bool a_bPaused) override
    {
        _Log("ChannelPaused " + _Channel(a_pChannel) + " " + std::to_string(a_bPaused));
    }
    bool _SetPausedSound(qCSoundInstance&, bool a_bPaused) override { return _Answer("Paused " + std::to_string(a_bPaused)); }
    void _StopSound(void* a_pChannel) override { _Log("ChannelStop " + _Channel(a_pChannel)); }
    bool _StopSound(qCSoundInstance&) override { return _Answer("Stop"); }
    void _SoundInstanceDestroyed(qCSoundInstance&) override { _Log("Destroyed"); }
    bool _UpdateSoundPos(qCSoundInstance const&, qCVec3 const&) override { return _Answer("Pos"); }
    bool _UpdateSoundVolume(qCSoundInstance const&, float a_fVolume) override
    {
        return _Answer("Volume " + std::to_string(a_fVolume));
    }
    bool _UpdateSoundRadius(qCSoundInstance const&, float, float) override { return _Answer("Radius"); }
    bool _UpdatePitch(qCSoundInstance const&, float a_fPitch) override { return _Answer("Pitch " + std::to_string(a_fPitch)); }
    bool _LoadSound(qCSound& a_roSound, qCTStr<char> const& a_rsPath) override
    {
        _Log(std::string("LoadSound ") + a_rsPath.m_sz + " loop " + std::to_string(a_roSound.m_bLoop) + " 2d " +
             std::to_string(a_roSound.m_b2d));
        return m_bAnswer;
    }
    void _UnloadSound(qCSound&) override { _Log("UnloadSound"); }
    void _PlaySound2d(qCSoundInstance& a_roInstance) override
    {
        _Log("Play2d");
        a_roInstance.m_pChannel = m_pNextChannel;
        _Describe(a_roInstance, nullptr);
    }
    void _PlaySound3d(qC3dSoundInstance& a_roInstance) override
    {
        _Log("Play3d");
        a_roInstance.m_pChannel = m_pNextChannel;
        _Describe(a_roInstance, &a_roInstance);
    }
    std::vector<std::string> TakePlays()
    {
        std::vector<std::string> v;
        v.swap(m_vsPlays);
        return v;
    }
    void _SetMusicPaused(qCMusic&, bool a_bPaused) override { _Log("MusicPaused " + std::to_string(a_bPaused)); }
    void _SetMusicVolume(qCMusic&, float a_fVolume) override { _Log("MusicVolume " + std::to_string(a_fVolume)); }
    bool _LoadMusic(qCMusic& a_roMusic) override
    {
        _Log(std::string("LoadMusic ") + a_roMusic.m_sPath.m_sz + " loop " + std::to_string(a_roMusic.m_bLoop));
        return m_bAnswer;
    }
    void _UnloadMusic(qCMusic&) override { _Log("UnloadMusic"); }
    void _PlayMusic(qCMusic&) override { _Log("PlayMusic"); }
    void _StopMusic(qCMusic&) override { _Log("StopMusic"); }
    uint32_t GetMusicPosition(qCMusic&) override { return m_uMusicPosition; }

    std::vector<std::string> m_vsCalls;
    std::vector<float> m_vfVolumes;
    // "2d <stream> vol <v> pitch <p> loop <n> fade <in> <out>", and for 3D
    // plays " dist <min> <max> pos <x> <y> <z> vel <x> <y> <z>" after it.
    std::vector<std::string> m_vsPlays;
    std::function<void(qCSoundInstance const&)> m_fOnPlay;
    bool m_bAnswer = true;
    float m_fDuration = 0.0f;
    uint32_t m_uMusicPosition = 0;
    void* m_pNextChannel = reinterpret_cast<void*>(uintptr_t(0x40));

private:
    void _Log(std::string const& a_s) { m_vsCalls.push_back(a_s); }
    bool _Answer(std::string const& a_s)
    {
        _Log(a_s);
        return m_bAnswer;
    }
    void _Describe(qCSoundInstance const& a_ro, qC3dSoundInstance const* a_p3d)
    {
        qCSound const* const pSound = a_ro.GetSound();
        char sz[512];
        int n = std::snprintf(sz, sizeof(sz), "%s %s vol %g pitch %g loop %u fade %g %g", a_p3d ? "3d" : "2d",
                              pSound ? pSound->GetStreamId().m_sz : "(none)", double(a_ro.m_fVolume),
                              double(a_ro.m_fPitch), a_ro.m_uLoopCount, double(a_ro.m_oFade.m_fFadeIn),
                              double(a_ro.m_oFade.m_fFadeOut));
        if (a_p3d && n > 0 && size_t(n) < sizeof(sz))
            std::snprintf(sz + n, sizeof(sz) - size_t(n), " dist %g %g pos %g %g %g vel %g %g %g",
                          double(a_p3d->m_fMinDistance), double(a_p3d->m_fMaxDistance), double(a_p3d->m_vPosition.m_fX),
                          double(a_p3d->m_vPosition.m_fY), double(a_p3d->m_vPosition.m_fZ),
                          double(a_p3d->m_vVelocity.m_fX), double(a_p3d->m_vVelocity.m_fY),
                          double(a_p3d->m_vVelocity.m_fZ));
        m_vsPlays.push_back(sz);
        if (m_fOnPlay)
            m_fOnPlay(a_ro);
    }
    static std::string _Channel(void* a_p) { return std::to_string(uintptr_t(a_p)); }
};

// The audio module current before a scoped module made itself current.
struct qSDisplacedAudioModule
{
    qIAudioModule* m_pDisplaced = qGetAudioModule();
};

// A recording module that is the audio singleton for its life, then gives the
// singleton back to the module it displaced (the program's, for later tests).
class qCScopedRecordingAudioModule : private qSDisplacedAudioModule, public qCRecordingAudioModule
{
public:
    ~qCScopedRecordingAudioModule() override { *qCTSingleton<qIAudioModule>::_GrabPointer() = m_pDisplaced; }
};

// Sound and music resources of the archives. Neither talks to a sound library:
// loads, plays and settings go to the back-end slots of the audio singleton,
// which keeps its own objects in the resource's back-end pointer. "~L" in the
// archive name (or request bit 0x40) loops; "~2D" (or bit 0x20) makes a sound 2D.
#pragma once

#include "Common/Audio/qAudioModule.h"
#include "Common/Kernel/qCall.h"
#include "Common/Resource/qLibrary.h"

class qCSound : public qIResource
{
    qDECLARE_CLASS(qCSound, qIResource, 5670)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Sound", "*.mp3;*.wav;*.ogg"
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_u2dBit = 0x20;
    static constexpr unsigned int c_uLoopBit = 0x40;
    static qCRscRequest const Default2d;        // 33: install at once, 2D
    static qCRscRequest const Default2dLoop;    // 97: install at once, 2D, loop
    static qCRscRequest const DefaultLoop;      // 65: install at once, loop

    qCSound() = default;
    qCSound(qCSound const&) = delete;
    ~qCSound() override = default;

    static qCTResourcePtr<qIResource> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    void Play2d();                              // fire and forget: the channel plays on with no owner
    bool FillWithPcmBuffer(qCSoundPcmBuffer const& a_roBuffer);
    float ComputeSecondsDuration() const;

    bool LoadFromEntry() override;
    bool LoadFromCooking(qCTStr<char> const& a_rsPath) override;
    bool UsesCooking() const override { return true; }
    void LoadDefault() override;
    void Unload() override;

    bool IsLooping() const { return m_bLoop; }
    bool Is2d() const { return m_b2d; }

    bool m_bLoop = false;
    bool m_b2d = false;

private:
    bool _Load(qCTStr<char> const& a_rsPath);   // loop and 2D from the request and the stream id
};

class qCMusic : public qIResource
{
    qDECLARE_CLASS(qCMusic, qIResource, 5666)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Music", "*.ogg;*.wav;*.mp3"
    unsigned int GetClassId() const override { return c_uClassId; }
    typedef qCTCall1<qCMusic&> tFinishedCall;

    qCMusic() = default;
    qCMusic(qCMusic const&) = delete;
    ~qCMusic() override;                        // a playing music is stopped first

    static qCTResourcePtr<qIResource> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    void Play();
    void Stop();
    void SetPaused(bool a_bPaused);             // nothing when the value is the stored one
    void SetVolume(float a_fVolume);
    float GetPlayingTime();                     // seconds
    void SetFinishedCallback(tFinishedCall const& a_roCall) { m_oFinished = a_roCall; }
    void _Finished();                           // the back end: the stream reached its end

    bool LoadFromEntry() override;
    bool LoadFromCooking(qCTStr<char> const& a_rsPath) override;
    bool UsesCooking() const override { return true; }
    void LoadDefault() override;
    void Unload() override;

    qCTString<char> m_sPath;                    // the file the back end streams from
    float m_fVolume = 1.0f;
    float m_fDuration = 0.0f;                   // seconds, once the stream opened
    bool m_bPlaying = false;
    bool m_bPaused = false;
    bool m_bFinished = false;
    bool m_bLoop = false;
    tFinishedCall m_oFinished;
};

extern qCTLibrary<qCSound> g_oSoundLibrary;
extern qCTLibrary<qCMusic> g_oMusicLibrary;

// The video manager (13, 39): the videos the game file lists, the videos
// playing now, the video shown while a level loads, and the bookkeeping that
// holds the game's sound streams and sounds while videos play. It drives the
// colorized effect's fade to black before a video and tells the host to drop
// the screen's tint when videos stop. The renderer makes it; creating one
// makes it the game engine's video manager.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/Main/IRendableObject.h"

class CKUErrorReporting;
class IKVideo;

class CVideoManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 39);
    static constexpr uint32_t c_u32LoadingMask = 0x8401;
    static constexpr uint32_t c_u32LoadingRunning = 0x8001;

    CVideoManager();
    ~CVideoManager() override;  // no longer the engine's; the list's nodes go back
    CVideoManager(CVideoManager const&) = delete;
    CVideoManager& operator=(CVideoManager const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    void DestroyGame() override;  // the video array freed
    unsigned GetClassID() const override { return 39; }
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Game file, after the renderable part: N, N video references, the two
    // fade values. 0 when short or a reference is no video; the old list stays.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 0; }
    void PreUpdate(IKTime* a_pTime) override;
    void UpdateAndExtract(IAccumulator**, IKTime* a_pTime) override;
    void Render(IKTime* a_pTime) override;

    virtual void InitializeManager();
    virtual void DestroyManager() {}
    virtual void InitializeVideoModule() {}
    virtual void Start() {}
    virtual void Stop();
    virtual void Pause();
    virtual void Resume();
    virtual void UpdateLocalizedData(bool a_bReload, CKUErrorReporting*);

    uint32_t GetNbVideo() const { return m_ui32NbVideos; }
    IKVideo* GetVideo(uint32_t a_ui32Index) const;  // null past the count
    void LaunchVideo(uint32_t a_ui32Index);         // nothing past the count
    void StartVideo(IKVideo* a_pVideo);             // appended unless it plays already
    void StopVideo(IKVideo* a_pVideo);              // its first entry removed
    bool IsFullScreenVideoRunning() const;
    bool VideoManagerNeedClear() const;
    bool IsVideoRunning(IKVideo const* a_pVideo) const;  // listed
    uint32_t GetNbRunningVideos() const;
    IKVideo* GetRunningVideo(uint32_t a_ui32Index) const;

    // Counted: the first video suspends the streams, the last one to go resumes them.
    void SuspendAllStreams();
    void ResumeAllStreams();
    void SuspendAllSounds();
    void ResumeAllSounds();
    void SetSoundVolume(float a_fVolume);  // to every loaded video
    void SetVoiceVolume(float a_fVolume);  // to every playing video
    float GetVoiceVolume() const;          // the sound module's speech volume (1 without)
    float GetSoundVolume() const;          // its streams volume (1 without)

    void SetLoadingVideo(IKVideo* a_pVideo) { m_pLoadingVideo = a_pVideo; }
    IKVideo* GetLoadingVideo() const { return m_pLoadingVideo; }
    void StartCurrentLoadingVideo();
    void StopCurrentLoadingVideo();
    void UpdateCurrentLoadingVideo(IKTime* a_pTime);
    bool IsLoadingVideoRunning() const;

    void VideoStartFade();
    void VideoStopFade();

    static inline uint32_t s_ui32NbVideoSuspendingStream = 0;

    struct SRunningNode
    {
        IKVideo* m_pVideo;
        SRunningNode* m_pNext;
    };

    IKVideo** m_ppVideos = nullptr;  // malloc'd
    uint32_t m_ui32NbVideos = 0;
    SRunningNode* m_pRunning = nullptr;
    IKVideo* m_pLoadingVideo = nullptr;
    float m_fFadeValue1 = 0.5f;
    float m_fFadeValue2 = 0.5f;

private:
    template <class TCall>
    void ForEachRunning(TCall a_Call);
};

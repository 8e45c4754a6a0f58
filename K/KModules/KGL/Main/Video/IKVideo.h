// The game engine's video objects (13, 40) and the variant this platform makes
// (13, 41): a video's name and options from the game file, the texture it may
// play on and the triggers raised when it ends from the level file, and its
// play state. No decoder lives here: the pictures and sound come from the
// general engine, so frame and time queries answer 0. Playing and stopping
// tell the game manager, hold the sound streams and sounds through the video
// manager and list the video among the running ones.
#pragma once

#include <cstdint>

#include "K/KBasic/CGuid.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKBaseClass.h"

class CTexture;
struct LwRaster;

class IKVideo : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 40);
    static constexpr int c_iFileNameSize = 1024;

    enum EFlags : uint32_t
    {
        eFlagPlaying = 0x1,
        eFlagPaused = 0x2,
        eFlagLoaded = 0x4,
        eFlagInitialized = 0x8,
        eFlagOnTexture = 0x40,       // not full screen: no default drawing
        eFlagWholeRaster = 0x100,    // the default drawing uses the first raster whole
        eFlagNoDefaultDraw = 0x200,  // and the raster list is not owned
        eFlagLoadingBit10 = 0x400,
        eFlagNeedClear = 0x800,
        eFlagKeepStreams = 0x1000,
        eFlagFinished = 0x2000,
        eFlagUnmanaged = 0x4000,  // the loading video: no suspension, not listed, no triggers
        eFlagLoadingBit15 = 0x8000,
        eFlagMuteSounds = 0x40000,
    };
    enum EState : uint8_t
    {
        eStateBit0 = 0x01,
        eStateBit1 = 0x02,
        eStateNoDefaultDraw = 0x04,
        eStateBit3 = 0x08,
        eStateGotoBit4 = 0x10,
        eStateGotoBit5 = 0x20,
        eStateLoop = 0x40,
        eStateBit7 = 0x80,
    };
    enum EMessage : unsigned short
    {
        eMessagePlay = 9473,  // 0x2501: to the video, play; from it, a video starts
        eMessageStop = 9474,  // 0x2502: to the video, stop; from it, a video stopped
        eMessagePlayOrGoto = 9476,
    };

    IKVideo() { InitializeData(); }
    // Deleted while it plays: off the running list, its hold on the streams
    // and sounds given back; no longer the loading video nor in the game's list.
    ~IKVideo() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void DestroyGame() override { m_pTexture = nullptr; }
    void Destroy() override;  // the texture's reference given back, then UnloadVideo
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 40; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Game file: flags, name, alpha, game value. Level: the trigger starter and
    // a texture, of which the video keeps a reference. 0 when short.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    unsigned GetSerializationFlags() const override { return 1; }
    // Accessor 5: the current frame (int).
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override
    {
        CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
        if (!pInfo || pInfo->m_u32AccessorId != 5)
        {
            return 1;
        }
        pInfo->Offer<&IKVideo::GetCurVideoFrame>();
        return 0;
    }
    CGuid const* GetGuid() const override { return &m_Guid; }
    int SetGuid(CGuid const& a_Guid) override
    {
        m_Guid = a_Guid;
        return 1;
    }

    virtual int KUGetSerializationConsistency() { return 1; }
    virtual int LoadVideo();
    virtual void UnloadVideo() {}
    virtual int ReloadVideo()
    {
        UnloadVideo();
        return LoadVideo();
    }
    virtual int PlayVideo(unsigned int a_uMode, bool a_bLoop);
    virtual void PreUpdateVideo(IKTime*) {}
    virtual bool UpdateVideo(IKTime*) { return true; }
    virtual int BlitData(unsigned int) { return 0; }
    virtual void StopVideo();
    virtual void Pause() { m_ui32Flags |= eFlagPaused; }
    virtual void Resume() { m_ui32Flags &= ~uint32_t(eFlagPaused); }
    virtual void Render(IKTime*) {}
    virtual LwRaster* CreateRaster(unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uFormat) = 0;
    virtual void CreateRasterBuffers() {}
    virtual void DestroyRasterBuffer();
    virtual void RenderRaster(LwRaster*, float, float, float, float, unsigned int, unsigned int, unsigned int, bool,
                              bool, bool)
    {
    }
    // The volumes the video manager hands on; this platform keeps nothing.
    virtual void SetSoundVolume(float) {}
    virtual void SetVoiceVolume(float) {}

    void InitializeData();
    void GotoFrame(unsigned int);
    void ForceGotoFrame(unsigned int a_uFrame);
    // Virtual so that a player that knows its frames can answer them; this
    // platform's videos have no decoder and answer 0.
    virtual unsigned GetCurVideoFrame() const { return 0; }
    virtual unsigned GetVideoFrameNb() const { return 0; }
    float GetVideoLength() const { return 0.0f; }
    float GetVideoCurrentTime() const { return 0.0f; }
    void UpdateLocalizedData() {}
    void ApplyDefaultRenderState() const;
    void DefaultRenderVideo() {}  // the tiles' drawing; no pass draws here
    bool IsPlaying() const { return (m_ui32Flags & eFlagPlaying) != 0; }
    static unsigned Round_Up_To_Next_2_Power(unsigned int a_uValue);

    uint32_t m_ui32Flags = 0;
    uint8_t m_ui8State = 0;
    char m_szFileName[c_iFileNameSize] = {};
    void* m_pDecoderData = nullptr;
    uint32_t m_aui32Placement[2] = {};
    uint32_t m_ui32Alpha = 255;
    CTexture* m_pTexture = nullptr;  // a counted reference
    LwRaster** m_ppRasters = nullptr;  // malloc'd unless flag bit 9
    uint32_t m_ui32NbRasters = 0;
    uint32_t m_aui32Tiling[5] = {};
    CTriggerStarter m_TriggerStarter;
    CGuid m_Guid;
    uint32_t m_ui32GameValue = 0;
    int32_t m_i32GotoTarget = -1;
    uint8_t m_ui8GotoByte = 0;
};

class WIN32_CKVideo : public IKVideo
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 41);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKVideo::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // IKVideo's, then the raster buffers
    unsigned GetClassID() const override { return 41; }
    // The default drawing unless on a texture or without one; a finished
    // video stops here.
    void Render(IKTime* a_pTime) override;
    LwRaster* CreateRaster(unsigned int, unsigned int, unsigned int) override { return nullptr; }
};

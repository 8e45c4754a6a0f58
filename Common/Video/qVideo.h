// The video resource and the decoder registry: a video remembers its file,
// picks a decoder by the file's extension when started, and each frame lets
// the decoder write its current picture into a dynamic texture. Sound is
// played elsewhere. Main thread only.
#pragma once

#include <cfloat>

#include "Common/Kernel/qTime.h"
#include "Common/Math/qRect.h"
#include "Common/Render/qTexture.h"

struct qEVideoDecodeOutput
{
    enum Type : unsigned int { RGBA = 0, YUV = 1 };   // bytes R, G, B, A or Y, Cb, Cr, A
};

class qIVideoDecoder
{
public:
    enum EResult : unsigned int { NewPicture = 0, NoPicture = 1, Failure = 2, End = 3 };
    typedef qIVideoDecoder* (*tFactory)();

    virtual ~qIVideoDecoder() = default;
    virtual unsigned int GetBufferMinAlign() const { return 4; }
    virtual void UpdateBuffer(void*) {}
    virtual qCUInt2 GetBufferSize() const = 0;
    virtual qCUInt2 GetDisplaySize() const = 0;
    virtual qCUInt2 GetDisplayOffset() const = 0;
    virtual bool OpenFile(qCTStr<char> const& a_rsPath, bool a_bAudio) = 0;
    virtual void CloseFile() = 0;
    virtual void StartPlayback(float a_fTime) = 0;
    virtual void StopPlayback() = 0;
    // The pixels hold buffer-size 4-byte pixels.
    virtual unsigned int ProgressPlayback(qSTime const& a_roTime, void* a_pPixels) = 0;
    virtual bool IsPlaybackFinished() const = 0;

    bool Open(qCTStr<char> const& a_rsPath, bool a_bAudio, unsigned int a_uOutput);
    void Close();
    void Start(float a_fTime);
    unsigned int Progress(float a_fDelta, void* a_pPixels);
    void Stop();
    bool IsFinished() const { return IsPlaybackFinished(); }
    float GetCurrentTime() const { return m_fCurrentTime; }
    unsigned int GetDecodeOutput() const { return m_uDecodeOutput; }

    // The registry, filled before the engine starts.
    static void RegisterImplementation(tFactory a_pfFactory, qCTStr<char> const& a_rsExtension, int a_iPriority);
    // By extension, ignoring case (the highest priority, the later on a tie);
    // else a cooked ".gen" path holding a registered extension and a ".".
    static qIVideoDecoder* CreateImplementation(qCTStr<char> const& a_rsPath);
    static void _qInitTermVideoDecoders(bool a_bInit);

protected:
    float m_fCurrentTime = -FLT_MAX;
    bool m_bOpened = false;
    bool m_bAudio = false;
    unsigned int m_uDecodeOutput = qEVideoDecodeOutput::RGBA;
};

extern qCTVector<qIVideoDecoder::tFactory> g_vpVideoDecoderNew;
extern qCTVector<qCTString<char>> g_vsVideoDecoderExt;
extern qCTVector<int> g_vsVideoDecoderPrio;
extern bool g_bVideoDecoderCanRegister;

class qCVideo : public qIResource
{
    qDECLARE_CLASS(qCVideo, qIResource, 26399058)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uTextureRequest = 421;

    qCVideo() = default;
    qCVideo(qCVideo const&) = delete;
    ~qCVideo() override;

    bool LoadFromEntry() override;          // the entry's file, when it exists
    void Unload() override { m_sPath.Clear(); }
    bool UsesCooking() const override { return true; }
    bool LoadFromCooking(qCTStr<char> const& a_rsPath) override;
    void LoadDefault() override { m_bDefaultLoaded = true; }

    static qCTResourcePtr<qCVideo> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    bool Start(bool a_bAudio, float a_fStartTime);
    // Advances the decoder by the frame delta into the texture's pixels. A
    // texture of another size than the decoder's buffer (or none) is left
    // alone: the picture goes to a scratch buffer, so the clock still runs.
    void UpdateRendering(qCTexture* a_pTexture, float a_fDelta);
    qCTResourcePtr<qCTexture> CreateTexture();   // null without a decoder
    void Stop(qCTexture* a_pTexture);
    bool IsFinished() const { return !m_pDecoder || m_pDecoder->IsFinished(); }
    float GetCurrentTime() const { return m_pDecoder ? m_pDecoder->GetCurrentTime() : -FLT_MAX; }
    qCUInt2 GetBufferSize() const { return m_pDecoder ? m_pDecoder->GetBufferSize() : qCUInt2(); }
    qCUInt2 GetDisplaySize() const { return m_pDecoder ? m_pDecoder->GetDisplaySize() : qCUInt2(); }
    qCUInt2 GetDisplayOffset() const { return m_pDecoder ? m_pDecoder->GetDisplayOffset() : qCUInt2(); }
    qCIntRect GetDisplayRect() const;
    void _ClearDecoder();

    unsigned int m_uDecodeOutput = qEVideoDecodeOutput::RGBA;
    bool m_bFinished = false;
    qCTString<char> m_sPath;
    bool m_bAudio = false;
    bool m_bLoop = false;
    qIVideoDecoder* m_pDecoder = nullptr;
    qCTResourcePtr<qCTexture> m_pTexture;

private:
    void _FreeScratch();
    void* m_pScratch = nullptr;             // the decoder's buffer when the texture cannot take it
    uint64_t m_uScratchSize = 0;
};

class qCTVideoLibrary : public qCTLibrary<qCVideo>
{
public:
    // ".webm" is asked as ".ogv" when g_bVideoConvertWebM2OgvRefs is set.
    void RequestResource(qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest, qCResourcePtr& a_rPtr,
                         qIRscListenerNode* a_pNode) override;
};

extern qCTVideoLibrary g_oCVideoLibrary;
extern bool g_bVideoConvertWebM2OgvRefs;

// The decoder registry, the decoder's common operations and the video
// resource with its per-frame texture update.
#include "Common/Video/qVideo.h"

#include <cstring>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qResourceCooking.h"

// Picks a decoder for a video file and runs it frame by frame into a texture. The registry must be
// filled before _qInitTermVideoDecoders turns its extensions into the resource system's file
// patterns. qCVideo::Start creates and opens a decoder, CreateTexture makes a texture of that
// decoder's size, and UpdateRendering then advances the decoder once per frame. The video owns its
// decoder and scratch buffer; Stop, a new Start and the destructor all release them through
// _ClearDecoder.
qIMPLEMENT_CLASS(qCVideo);

// Three parallel lists: the same index in each describes one decoder, so entries must be added and
// cleared in all three together.
qCTVector<qIVideoDecoder::tFactory> g_vpVideoDecoderNew;
qCTVector<qCTString<char>> g_vsVideoDecoderExt;
qCTVector<int> g_vsVideoDecoderPrio;
bool g_bVideoDecoderCanRegister = true;
qCTVideoLibrary g_oCVideoLibrary;
bool g_bVideoConvertWebM2OgvRefs = false;

namespace
{
qCGlobalFunction _qInitTermVideoDecoders_GlobFunc(&qIVideoDecoder::_qInitTermVideoDecoders, 3000);
} // namespace

// Decoder -------------------------------------------------------------------------

bool qIVideoDecoder::Open(qCTStr<char> const& a_rsPath, bool a_bAudio, unsigned int a_uOutput)
{
    // Set before OpenFile, so the implementation can already ask GetDecodeOutput while opening.
    // The opened and audio flags change only once the file is open.
    m_uDecodeOutput = a_uOutput;
    if (!OpenFile(a_rsPath, a_bAudio))
        return false;
    m_bOpened = true;
    m_bAudio = a_bAudio;
    return true;
}

void qIVideoDecoder::Close()
{
    CloseFile();
    m_bOpened = false;
    m_bAudio = false;
    // -FLT_MAX means not playing; _ClearDecoder tests for it.
    m_fCurrentTime = -FLT_MAX;
}

void qIVideoDecoder::Start(float a_fTime)
{
    // Set first, so an implementation that reads GetCurrentTime in StartPlayback gets the start
    // time.
    m_fCurrentTime = a_fTime;
    StartPlayback(a_fTime);
}

unsigned int qIVideoDecoder::Progress(float a_fDelta, void* a_pPixels)
{
    qSTime oTime;
    oTime.m_fDelta = a_fDelta;
    // The implementation is given the time at the end of the step: at 0.2 with a delta of 0.1 it
    // gets 0.3. GetCurrentTime still returns 0.2 until the call is over.
    oTime.m_fTime = m_fCurrentTime + a_fDelta;
    unsigned int const uResult = ProgressPlayback(oTime, a_pPixels);
    // The clock moves on whatever the result, also without a new picture.
    m_fCurrentTime = oTime.m_fTime;
    return uResult;
}

void qIVideoDecoder::Stop()
{
    StopPlayback();
    m_fCurrentTime = -FLT_MAX;
}

void qIVideoDecoder::RegisterImplementation(tFactory a_pfFactory, qCTStr<char> const& a_rsExtension, int a_iPriority)
{
    g_vpVideoDecoderNew.AddParam(a_pfFactory);
    g_vsVideoDecoderExt.AddParam(qCTString<char>(a_rsExtension));
    g_vsVideoDecoderPrio.AddParam(a_iPriority);
}

qIVideoDecoder* qIVideoDecoder::CreateImplementation(qCTStr<char> const& a_rsPath)
{
    // The lowest int, so that a decoder of any priority can be chosen. It is written as a
    // subtraction because 2147483648 does not fit an int.
    int iBest = -2147483647 - 1;
    tFactory pfChosen = nullptr;
    // With priorities 0, 5 and 5 for one extension, the third entry is chosen, since >= replaces
    // an equal one.
    for (unsigned int u = 0; u < g_vpVideoDecoderNew.GetLength(); ++u)
        if (g_vsVideoDecoderPrio[u] >= iBest && a_rsPath.EndsWithInsensitive(g_vsVideoDecoderExt[u]))
        {
            pfChosen = g_vpVideoDecoderNew[u];
            iBest = g_vsVideoDecoderPrio[u];
        }
    // Reached only when no extension matched, so iBest is still at its lowest. "a.ogv.0.gen"
    // contains ".ogv." and matches; "a.gen" does not. A search without a hit returns an index that
    // is not below the length.
    if (!pfChosen && a_rsPath.EndsWithInsensitive(qCResourceCookingInfo::c_sGenCookExtension))
        for (unsigned int u = 0; u < g_vpVideoDecoderNew.GetLength(); ++u)
        {
            qCTString<char> sPart(g_vsVideoDecoderExt[u]);
            sPart += ".";
            if (g_vsVideoDecoderPrio[u] >= iBest && a_rsPath.FindFirstIndexInsensitive(sPart) < a_rsPath.GetLength())
            {
                pfChosen = g_vpVideoDecoderNew[u];
                iBest = g_vsVideoDecoderPrio[u];
            }
        }
    // The caller owns the new decoder; null means that none fits the path.
    return pfChosen ? pfChosen() : nullptr;
}

void qIVideoDecoder::_qInitTermVideoDecoders(bool a_bInit)
{
    if (!a_bInit)
    {
        g_vpVideoDecoderNew.Clear();
        g_vsVideoDecoderExt.Clear();
        g_vsVideoDecoderPrio.Clear();
        return;
    }
    g_bVideoDecoderCanRegister = false;
    // Without decoders the patterns set in StaticConstructor are left as they are.
    if (g_vsVideoDecoderExt.GetLength() == 0)
        return;
    // Extensions ".ogv" and ".webm" give "*.ogv;*.webm", which is why they are registered with
    // their dot.
    qCTString<char> sPatterns("*");
    for (unsigned int u = 0; u < g_vsVideoDecoderExt.GetLength(); ++u)
    {
        if (u)
            sPatterns += ";*";
        sPatterns._AddStr(g_vsVideoDecoderExt[u]);
    }
    RegisterResourceFileExtensions(*qCTRegisterClass<qCVideo>::MetaClass(), sPatterns);
}

// Video ---------------------------------------------------------------------------

void qCVideo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Video"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.ogv;*.webm"_qs);
}

qCVideo::~qCVideo()
{
    _ClearDecoder();
    // Needed as well, because _ClearDecoder returns early when there is no decoder.
    _FreeScratch();
}

qCTResourcePtr<qCVideo> qCVideo::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCVideo> pVideo;
    if (!a_roRef.IsEmpty())
        g_oCVideoLibrary.RequestResource(a_roRef, a_roRequest, pVideo, nullptr);
    return pVideo;
}

bool qCVideo::LoadFromEntry()
{
    return LoadFromCooking(GetArchiveEntry().m_sSourcePath);
}

bool qCVideo::LoadFromCooking(qCTStr<char> const& a_rsPath)
{
    // Only the path is checked and kept; the file is not opened until Start. On failure the
    // earlier path stays.
    if (a_rsPath.GetLength() == 0 || !qFile::GetFileExists(a_rsPath))
        return false;
    m_sPath = a_rsPath;
    return true;
}

bool qCVideo::Start(bool a_bAudio, float a_fStartTime)
{
    m_bFinished = false;
    // A running decoder is dropped before anything can fail, so a failed Start leaves the video
    // without one.
    _ClearDecoder();
    if (m_sPath.GetLength() == 0)
        return false;
    m_pDecoder = qIVideoDecoder::CreateImplementation(m_sPath);
    if (!m_pDecoder)
        return false;
    // Kept for the loop, which opens the file again with the same setting.
    m_bAudio = a_bAudio;
    if (!m_pDecoder->Open(m_sPath, a_bAudio, m_uDecodeOutput))
    {
        delete m_pDecoder;
        m_pDecoder = nullptr;
        return false;
    }
    m_pDecoder->Start(a_fStartTime);
    return true;
}

void qCVideo::UpdateRendering(qCTexture* a_pTexture, float a_fDelta)
{
    if (m_bFinished || !m_pDecoder || m_pDecoder->IsFinished())
        return;
    qCUInt2 const oSize = m_pDecoder->GetBufferSize();
    unsigned int const uAlign = m_pDecoder->GetBufferMinAlign();
    // The size must match exactly, since the decoder writes width * height * 4 bytes wherever it
    // is pointed.
    bool const bFits = a_pTexture && a_pTexture->GetWidth() == oSize.m_uX && a_pTexture->GetHeight() == oSize.m_uY;
    void* pPixels = nullptr;
    if (bFits)
    {
        a_pTexture->Lock();
        pPixels = a_pTexture->GetOrAllocPixelsRaw(4, uAlign);
    }
    else
    {
        // Widened before multiplying, so a large picture does not overflow 32 bits. 640 by 360
        // takes 921600 bytes, and the buffer is reused while that number stays the same.
        uint64_t const uBytes = uint64_t(oSize.m_uX) * oSize.m_uY * 4;
        if (!m_pScratch || m_uScratchSize != uBytes)
        {
            _FreeScratch();
            m_pScratch = qCBasicAllocator::Allocate(size_t(uBytes ? uBytes : 4), uAlign < 4 ? 4 : uAlign);
            m_uScratchSize = uBytes;
        }
        pPixels = m_pScratch;
    }
    unsigned int const uResult = m_pDecoder->Progress(a_fDelta, pPixels);
    // Clearing the flag before Unlock keeps an unchanged picture from being uploaded again.
    if (uResult == qIVideoDecoder::NoPicture && bFits)
        a_pTexture->ClearSpecificLockFlags(qCTexture::ChangePixels);
    else if (uResult == qIVideoDecoder::Failure)
        m_bFinished = true;
    else if (uResult == qIVideoDecoder::End && m_bLoop)
    {
        // The loop reopens the file and starts at 0 within this call; its first picture comes with
        // the next update. If the file no longer opens, m_bFinished stops further updates.
        m_pDecoder->Stop();
        m_pDecoder->Close();
        if (m_pDecoder->Open(m_sPath, m_bAudio, m_uDecodeOutput))
            m_pDecoder->Start(0.0f);
        else
            m_bFinished = true;
    }
    // Pairs with the Lock above, so no path in between may return.
    if (bFits)
        a_pTexture->Unlock();
}

qCTResourcePtr<qCTexture> qCVideo::CreateTexture()
{
    qCUInt2 const oSize = GetBufferSize();
    if (oSize.m_uX == 0 && oSize.m_uY == 0)
        return qCTResourcePtr<qCTexture>();
    qCTResourcePtr<qCTexture> pTexture = qCTexture::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false),
        qCRscRequest(c_uTextureRequest));
    if (!pTexture.Get())
        return pTexture;
    {
        qCRscLocker oLock(pTexture.Get());
        pTexture->SetDimensions(oSize);
        pTexture->SetRtFlagGenerateMips(false);
        qCColor4u* const pPixels =
            static_cast<qCColor4u*>(pTexture->GetOrAllocPixelsRaw(4, m_pDecoder ? m_pDecoder->GetBufferMinAlign() : 1));
        // In YUV, black needs both colour channels at their middle value; all zeros would show as
        // green.
        qCColor4u const cBlack = m_uDecodeOutput == qEVideoDecodeOutput::YUV ? qCColor4u::BlackYUV : qCColor4u::Black;
        for (uint64_t u = 0, n = uint64_t(oSize.m_uX) * oSize.m_uY; pPixels && u < n; ++u)
            pPixels[u] = cBlack;
    }
    m_pTexture = pTexture;
    return pTexture;
}

void qCVideo::Stop(qCTexture* a_pTexture)
{
    _ClearDecoder();
    if (a_pTexture && a_pTexture->GetRawPixels())
        a_pTexture->FreeLockedPixels();
}

qCIntRect qCVideo::GetDisplayRect() const
{
    qCUInt2 const oOffset = GetDisplayOffset(), oSize = GetDisplaySize();
    return qCIntRect(int32_t(oOffset.m_uX), int32_t(oOffset.m_uY), int32_t(oSize.m_uX), int32_t(oSize.m_uY));
}

void qCVideo::_ClearDecoder()
{
    if (!m_pDecoder)
        return;
    // A decoder that was opened but never started still holds -FLT_MAX and is closed without Stop.
    if (m_pDecoder->GetCurrentTime() >= 0.0f)
        m_pDecoder->Stop();
    m_pDecoder->Close();
    delete m_pDecoder;
    m_pDecoder = nullptr;
    _FreeScratch();
}

void qCVideo::_FreeScratch()
{
    if (m_pScratch)
        qCBasicAllocator::Deallocate(m_pScratch);
    m_pScratch = nullptr;
    m_uScratchSize = 0;
}

void qCTVideoLibrary::RequestResource(qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest, qCResourcePtr& a_rPtr,
                                      qIRscListenerNode* a_pNode)
{
    if (g_bVideoConvertWebM2OgvRefs && a_rRef.m_sStreamId.EndsWithInsensitive(".webm"_qs))
    {
        qCResourceRef oRef(a_rRef);
        qCTString<char> sStream;
        // Cuts the five characters of ".webm": "Intro.webm" has 10, so "Intro" is kept and becomes
        // "Intro.ogv". The change is made on a copy, and the caller's reference stays as it was.
        sStream.AddRange(a_rRef.m_sStreamId, 0, a_rRef.m_sStreamId.GetLength() - 5);
        sStream += ".ogv";
        oRef.m_sStreamId = sStream;
        _RequestResource(oRef, a_rRequest, a_rPtr, a_pNode);
        return;
    }
    _RequestResource(a_rRef, a_rRequest, a_rPtr, a_pNode);
}

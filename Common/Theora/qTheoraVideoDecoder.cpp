// The Theora decoder: headers, pacing, late pictures, the audio staging and
// the conversion of each shown picture; its registration for ".ogv".
#include "Common/Theora/qTheoraVideoDecoder.h"

#include <cmath>
#include <cstring>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qGlobalFunction.h"

// Decodes an Ogg file with a Theora stream into 32-bit pictures, paced by the time the caller
// passes in. OpenFile reads the stream headers and creates the decoders; ProgressPlayback then
// takes packets from the queued pages, drops pictures that end too early and converts the one that
// is due. When the queue runs dry, _BufferData reads another chunk into the sync state and
// _RestorePageInQueue hands the pages to the streams. Vorbis samples go into one staging buffer
// shared by the whole process, which outlives the decoder that filled it.
qSTheoraAudioStaging g_oTheoraAudio;

namespace
{
void _qTheoraFreeAudio()
{
    if (g_oTheoraAudio.m_pSamples)
        qCBasicAllocator::Deallocate(g_oTheoraAudio.m_pSamples);
    // Assigning a fresh record also puts the fill count and the ready flag back, so the next
    // buffer is filled from its start.
    g_oTheoraAudio = qSTheoraAudioStaging();
}

void _qInitTermTheora(bool a_bInit)
{
    // CloseFile leaves the staging buffer alone, so termination is where the last one is released.
    if (a_bInit)
        qIVideoDecoder::RegisterImplementation(&_qNewTheoraVideoDecoder, ".ogv"_qs, 0);
    else
        _qTheoraFreeAudio();
}

qCGlobalFunction _qInitTermTheora_GlobFunc(&_qInitTermTheora, 8999);
} // namespace

qIVideoDecoder* _qNewTheoraVideoDecoder()
{
    return new qCTheoraVideoDecoder;
}

void* _qForceLoadTheora()
{
    return nullptr;
}

qCTheoraVideoDecoder::qCTheoraVideoDecoder()
{
    std::memset(&m_oSync, 0, sizeof(m_oSync));
    std::memset(&m_oVorbisStream, 0, sizeof(m_oVorbisStream));
    std::memset(&m_oTheoraStream, 0, sizeof(m_oTheoraStream));
    // These four records must be valid before any open, because the first OpenFile begins with
    // CloseFile, which clears them.
    th_info_init(&m_oTheoraInfo);
    th_comment_init(&m_oTheoraComment);
    vorbis_info_init(&m_oVorbisInfo);
    vorbis_comment_init(&m_oVorbisComment);
}

qCTheoraVideoDecoder::~qCTheoraVideoDecoder()
{
    // CloseFile leaves the records initialised for another open: clear them.
    CloseFile();
    vorbis_comment_clear(&m_oVorbisComment);
    vorbis_info_clear(&m_oVorbisInfo);
    th_comment_clear(&m_oTheoraComment);
    th_info_clear(&m_oTheoraInfo);
}

qCUInt2 qCTheoraVideoDecoder::GetBufferSize() const
{
    // The sizes are meaningful only once all three Theora headers are in; before that, and after
    // CloseFile, the answer is 0 x 0.
    return m_iTheoraHeaders == 3 ? qCUInt2(m_oTheoraInfo.frame_width, m_oTheoraInfo.frame_height) : qCUInt2();
}

qCUInt2 qCTheoraVideoDecoder::GetDisplaySize() const
{
    return m_iTheoraHeaders == 3 ? qCUInt2(m_oTheoraInfo.pic_width, m_oTheoraInfo.pic_height) : qCUInt2();
}

qCUInt2 qCTheoraVideoDecoder::GetDisplayOffset() const
{
    return m_iTheoraHeaders == 3 ? qCUInt2(m_oTheoraInfo.pic_x, m_oTheoraInfo.pic_y) : qCUInt2();
}

void qCTheoraVideoDecoder::_Reset()
{
    m_bStarted = m_bPictureReady = m_bFinished = m_bEndOfFile = false;
    m_iGranulePos = -1;
    m_dPictureTime = 0.0;
    m_uDecoded = m_uDropped = m_uShown = 0;
    // A shown picture is recorded by its end time, so -1 lets the first picture through even at
    // playback time 0.
    m_dLastShownTime = -1.0;
}

bool qCTheoraVideoDecoder::OpenFile(qCTStr<char> const& a_rsPath, bool a_bAudio)
{
    CloseFile();
    _Reset();
    if (!_OpenHeader(a_rsPath, a_bAudio))
    {
        // A failed open can leave the file, the sync state or one stream behind; CloseFile
        // releases whichever of them exist.
        CloseFile();
        return false;
    }
    _InitDecoders();
    return true;
}

unsigned int qCTheoraVideoDecoder::_BufferData()
{
    char* const pBuffer = ogg_sync_buffer(&m_oSync, c_uChunk);
    uint64_t uRead = 0;
    // A failed read counts as zero bytes, and zero bytes is what marks the end of the file below.
    // A short read is normal and keeps its true length.
    if (!pBuffer || !qFile::ReadFileAvailable(m_hFile, pBuffer, c_uChunk, uRead))
        uRead = 0;
    ogg_sync_wrote(&m_oSync, long(uRead));
    if (uRead == 0)
        m_bEndOfFile = true;
    return static_cast<unsigned int>(uRead);
}

void qCTheoraVideoDecoder::_RestorePageInQueue()
{
    // The page goes to both streams without a look at its serial number: ogg_stream_pagein refuses
    // a page whose serial is not the stream's own, so only the owner queues it.
    if (m_iTheoraHeaders)
        ogg_stream_pagein(&m_oTheoraStream, &m_oPage);
    if (m_iVorbisHeaders)
        ogg_stream_pagein(&m_oVorbisStream, &m_oPage);
}

bool qCTheoraVideoDecoder::_OpenHeader(qCTStr<char> const& a_rsPath, bool a_bAudio)
{
    m_iTheoraHeaders = m_iVorbisHeaders = 0;
    m_bStarted = false;
    if (!qFile::OpenFile(m_hFile, a_rsPath, qCFileOpen::BinaryReadExisting))
        return false;
    char acMagic[4];
    // The four magic bytes belong to the first page, so the file is rewound for the sync layer to
    // see that page whole.
    if (!qFile::ReadFile(m_hFile, acMagic, 4) || std::memcmp(acMagic, "OggS", 4) != 0
        || !qFile::SeekFileToBeginning(m_hFile))
        return false;
    ogg_sync_init(&m_oSync);
    // Tells CloseFile that there is a sync state to clear; an open refused before this point has
    // none.
    m_bSyncInit = true;
    // First pages: one beginning page per stream.
    while (!m_bStarted)
    {
        if (_BufferData() == 0)
            break;
        while (ogg_sync_pageout(&m_oSync, &m_oPage) > 0)
        {
            // Ogg puts the beginning pages of all streams ahead of any other page. The first page
            // without that mark ends the search, and since it may already carry header packets it
            // is queued rather than thrown away.
            if (!ogg_page_bos(&m_oPage))
            {
                _RestorePageInQueue();
                m_bStarted = true;
                break;
            }
            // A temporary stream holds the page while its first packet is offered to Theora and
            // then, if audio was asked for, to Vorbis. The first match of each kind is kept; other
            // streams are cleared.
            ogg_stream_state oStream;
            ogg_stream_init(&oStream, ogg_page_serialno(&m_oPage));
            ogg_stream_pagein(&oStream, &m_oPage);
            bool const bPacket = ogg_stream_packetout(&oStream, &m_oPacket) > 0;
            if (bPacket && !m_iTheoraHeaders
                && th_decode_headerin(&m_oTheoraInfo, &m_oTheoraComment, &m_pTheoraSetup, &m_oPacket) >= 0)
            {
                // The plain copy takes over the buffers that oStream points to, so oStream must
                // not be cleared on this path. The same holds for the Vorbis copy.
                m_oTheoraStream = oStream;
                m_iTheoraHeaders = 1;
            }
            else if (bPacket && a_bAudio && !m_iVorbisHeaders
                     && vorbis_synthesis_headerin(&m_oVorbisInfo, &m_oVorbisComment, &m_oPacket) >= 0)
            {
                m_oVorbisStream = oStream;
                m_iVorbisHeaders = 1;
            }
            else
                ogg_stream_clear(&oStream);
        }
    }
    // A file with no Theora stream has no picture to give: refused.
    if (!m_iTheoraHeaders)
        return false;
    for (;;)
    {
        // Both formats have three header packets. Stopping at exactly 3 leaves the first data
        // packet in the stream for ProgressPlayback.
        while (m_iTheoraHeaders >= 1 && m_iTheoraHeaders < 3 && ogg_stream_packetout(&m_oTheoraStream, &m_oPacket) > 0)
        {
            if (th_decode_headerin(&m_oTheoraInfo, &m_oTheoraComment, &m_pTheoraSetup, &m_oPacket) < 0)
                return false;
            ++m_iTheoraHeaders;
        }
        while (m_iVorbisHeaders >= 1 && m_iVorbisHeaders < 3 && ogg_stream_packetout(&m_oVorbisStream, &m_oPacket) > 0)
        {
            if (vorbis_synthesis_headerin(&m_oVorbisInfo, &m_oVorbisComment, &m_oPacket) < 0)
                return false;
            ++m_iVorbisHeaders;
        }
        // A count of 0 means the stream is absent or was not asked for, so it does not hold up the
        // other one.
        if ((m_iTheoraHeaders == 0 || m_iTheoraHeaders == 3) && (m_iVorbisHeaders == 0 || m_iVorbisHeaders == 3))
            break;
        // Pages already in the sync state are used up before another chunk is read.
        if (ogg_sync_pageout(&m_oSync, &m_oPage) > 0)
            _RestorePageInQueue();
        else if (_BufferData() == 0)
            return false;                   // the file ends inside its headers
    }
    m_bEndOfFile = false;
    // The frame must be non-empty and within the side limit, and the picture rectangle must lie
    // inside it. A picture of 74 x 44 at (2, 2) in a frame of 80 x 48 passes, as 2 + 74 = 76 and 2
    // + 44 = 46.
    return m_oTheoraInfo.frame_width != 0 && m_oTheoraInfo.frame_height != 0
        && m_oTheoraInfo.frame_width <= c_uMaxFrameSide && m_oTheoraInfo.frame_height <= c_uMaxFrameSide
        && m_oTheoraInfo.pic_x + m_oTheoraInfo.pic_width <= m_oTheoraInfo.frame_width
        && m_oTheoraInfo.pic_y + m_oTheoraInfo.pic_height <= m_oTheoraInfo.frame_height;
}

void qCTheoraVideoDecoder::_InitDecoders()
{
    // Needs the info and setup data from all three headers. The setup data serves only this
    // allocation and is freed below; the null pointer keeps CloseFile from freeing it again.
    m_pTheoraContext = th_decode_alloc(&m_oTheoraInfo, m_pTheoraSetup);
    m_ePixelFormat = m_oTheoraInfo.pixel_fmt;
    th_decode_ctl(m_pTheoraContext, TH_DECCTL_GET_PPLEVEL_MAX, &m_iPpLevelMax, sizeof(m_iPpLevelMax));
    // Playback starts at the highest post-processing level; ProgressPlayback lowers it by one step
    // for a late picture.
    m_iPpLevel = m_iPpLevelMax;
    th_decode_ctl(m_pTheoraContext, TH_DECCTL_SET_PPLEVEL, &m_iPpLevel, sizeof(m_iPpLevel));
    m_iPpStep = 0;
    th_setup_free(m_pTheoraSetup);
    m_pTheoraSetup = nullptr;
    if (m_iVorbisHeaders)
    {
        vorbis_synthesis_init(&m_oVorbisDsp, &m_oVorbisInfo);
        vorbis_block_init(&m_oVorbisDsp, &m_oVorbisBlock);
        // The previous staging buffer is replaced, not leaked.
        _qTheoraFreeAudio();
        // The 2048 bytes must agree with the default m_uFragmentSize, which bounds the filling:
        // room for 1024 samples of 16 bits.
        g_oTheoraAudio.m_pSamples = static_cast<int16_t*>(qCBasicAllocator::Allocate(2048, 4));
    }
}

void qCTheoraVideoDecoder::CloseFile()
{
    if (m_hFile)
        qFile::CloseFile(m_hFile);
    if (m_iVorbisHeaders)
    {
        ogg_stream_clear(&m_oVorbisStream);
        // The block and the synthesis state exist only after _InitDecoders has run, which a
        // non-null Theora context shows. They are cleared before the vorbis_info they refer to.
        if (m_iVorbisHeaders == 3 && m_pTheoraContext)
        {
            vorbis_block_clear(&m_oVorbisBlock);
            vorbis_dsp_clear(&m_oVorbisDsp);
        }
    }
    vorbis_comment_clear(&m_oVorbisComment);
    vorbis_info_clear(&m_oVorbisInfo);
    if (m_iTheoraHeaders)
        ogg_stream_clear(&m_oTheoraStream);
    if (m_pTheoraContext)
        th_decode_free(m_pTheoraContext);
    m_pTheoraContext = nullptr;
    if (m_pTheoraSetup)
        th_setup_free(m_pTheoraSetup);
    m_pTheoraSetup = nullptr;
    th_comment_clear(&m_oTheoraComment);
    th_info_clear(&m_oTheoraInfo);
    if (m_bSyncInit)
        ogg_sync_clear(&m_oSync);
    m_bSyncInit = false;
    m_iTheoraHeaders = m_iVorbisHeaders = 0;
    // The records are initialised again so that the next open, or the clearing in the destructor,
    // finds them valid.
    th_info_init(&m_oTheoraInfo);
    th_comment_init(&m_oTheoraComment);
    vorbis_info_init(&m_oVorbisInfo);
    vorbis_comment_init(&m_oVorbisComment);
    _Reset();
}

void qCTheoraVideoDecoder::StartPlayback(float)
{
    // Only the pacing state and the counters are reset; the queued pages and the file position
    // stay, so a start right after OpenFile begins with the first picture.
    m_bPictureReady = m_bFinished = false;
    m_iGranulePos = -1;
    m_uDecoded = m_uDropped = m_uShown = 0;
    m_dLastShownTime = -1.0;
}

void qCTheoraVideoDecoder::_Convert(void* a_pPixels)
{
    th_ycbcr_buffer aoPlanes;
    // The planes belong to the decoder. The whole frame is converted, not just the picture
    // rectangle, so a_pPixels needs frame width * height * 4 bytes, for example 80 * 48 * 4 =
    // 15360.
    th_decode_ycbcr_out(m_pTheoraContext, aoPlanes);
    unsigned int const uWidth = m_oTheoraInfo.frame_width, uHeight = m_oTheoraInfo.frame_height;
    bool const bYuv = GetDecodeOutput() == qEVideoDecodeOutput::YUV;
    qCColor4u* const pOut = static_cast<qCColor4u*>(a_pPixels);
    // Chroma halved in both directions has converters of its own; both take the same arguments, so
    // only the function is chosen here.
    if (m_ePixelFormat == TH_PF_420)
    {
        (bYuv ? qColorConversion::YUV422_TO_YUV32 : qColorConversion::YUV422_TO_RGBA32)(
            pOut, aoPlanes[0].data, aoPlanes[1].data, aoPlanes[2].data, uWidth, uHeight, uWidth * 4,
            unsigned(aoPlanes[0].stride), unsigned(aoPlanes[1].stride));
        return;
    }
    // The other layouts have full-height chroma, hence the vertical shift of 0 below. With 4:2:2
    // the shift of 1 maps 80 pixels to 40 chroma samples; 4:4:4 needs none.
    unsigned int const uShiftX = m_ePixelFormat == TH_PF_444 ? 0 : 1;
    qColorConversion::YUV_TO_RGBA32(pOut, aoPlanes[0].data, aoPlanes[1].data, aoPlanes[2].data, uWidth, uHeight,
                                    uWidth * 4, unsigned(aoPlanes[0].stride), unsigned(aoPlanes[1].stride), uShiftX, 0,
                                    bYuv);
}

unsigned int qCTheoraVideoDecoder::ProgressPlayback(qSTime const& a_roTime, void* a_pPixels)
{
    double const dTime = a_roTime.m_fTime;
    for (;;)
    {
        // Audio, while the staging buffer waits for samples.
        if (m_iVorbisHeaders && g_oTheoraAudio.m_pSamples && !g_oTheoraAudio.m_bReady)
        {
            float** ppfPcm = nullptr;
            int const iPending = vorbis_synthesis_pcmout(&m_oVorbisDsp, &ppfPcm);
            if (iPending > 0)
            {
                int const iChannels = m_oVorbisInfo.channels;
                // Room is counted in samples per channel: an empty buffer with two channels gives
                // 2048 / 2 / 2 = 512.
                int const iRoom = int(g_oTheoraAudio.m_uFragmentSize - g_oTheoraAudio.m_uFill) / 2 / iChannels;
                int const n = iPending < iRoom ? iPending : iRoom;
                int16_t* pOut = g_oTheoraAudio.m_pSamples + g_oTheoraAudio.m_uFill / 2;
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < iChannels; ++c)
                    {
                        // Decoded samples can go beyond 1.0, so the value is clamped before
                        // narrowing: -1.2 gives about -39320 and is stored as -32768.
                        long lValue = std::lround(ppfPcm[c][i] * 32767.0f);
                        *pOut++ = int16_t(lValue > 32767 ? 32767 : lValue < -32768 ? -32768 : lValue);
                    }
                vorbis_synthesis_read(&m_oVorbisDsp, n);
                g_oTheoraAudio.m_uFill += unsigned(n * iChannels * 2);
                // n == 0 covers channel counts that do not divide the buffer evenly. With three
                // channels 341 samples each fill 2046 bytes, the next pass has no room, and the
                // buffer counts as ready.
                g_oTheoraAudio.m_bReady = g_oTheoraAudio.m_uFill == g_oTheoraAudio.m_uFragmentSize || n == 0;
                // The synthesis position is that of the last pending sample, so taking off the
                // pending samples not copied gives the position of the last one staged. Without a
                // known position, the count goes on from the previous value.
                g_oTheoraAudio.m_iGranulePos = m_oVorbisDsp.granulepos >= 0 ? m_oVorbisDsp.granulepos + n - iPending
                                                                            : g_oTheoraAudio.m_iGranulePos + n;
                continue;
            }
            if (ogg_stream_packetout(&m_oVorbisStream, &m_oPacket) > 0)
            {
                if (vorbis_synthesis(&m_oVorbisBlock, &m_oPacket) == 0)
                    vorbis_synthesis_blockin(&m_oVorbisDsp, &m_oVorbisBlock);
                continue;
            }
        }
        // Video: decode up to the next picture that is not late.
        while (!m_bPictureReady && ogg_stream_packetout(&m_oTheoraStream, &m_oPacket) > 0)
        {
            // The level change is applied before the next packet is decoded, not in the middle of
            // the picture that asked for it.
            if (m_iPpStep)
            {
                m_iPpLevel += m_iPpStep;
                th_decode_ctl(m_pTheoraContext, TH_DECCTL_SET_PPLEVEL, &m_iPpLevel, sizeof(m_iPpLevel));
                m_iPpStep = 0;
            }
            // A packet that carries no granule position has -1 here, and that must not be set on
            // the decoder.
            if (m_oPacket.granulepos >= 0)
                th_decode_ctl(m_pTheoraContext, TH_DECCTL_SET_GRANPOS, &m_oPacket.granulepos, sizeof(m_oPacket.granulepos));
            int const iResult = th_decode_packetin(m_pTheoraContext, &m_oPacket, &m_iGranulePos);
            // TH_DUPFRAME means that the previous picture is repeated; it still takes up time and
            // is paced like any other. Other results are skipped.
            if (iResult != 0 && iResult != TH_DUPFRAME)
                continue;
            m_dPictureTime = th_granule_time(m_pTheoraContext, m_iGranulePos);
            ++m_uDecoded;
            // The granule time is the end of the picture. At 25 pictures a second and time 0.1,
            // those ending at 0.04 and 0.08 are dropped and the one ending at 0.12 is kept.
            if (m_dPictureTime >= dTime)
                m_bPictureReady = true;
            else
            {
                ++m_uDropped;
                m_iPpStep = m_iPpLevel > 0 ? -1 : 0;
            }
        }
        bool const bAudioWaits = m_iVorbisHeaders && g_oTheoraAudio.m_pSamples && !g_oTheoraAudio.m_bReady;
        // At the end of the file a picture still queued is shown by the usual
        // pacing before the end is answered.
        if (m_bEndOfFile && !m_bPictureReady)
        {
            m_bFinished = true;
            return End;
        }
        if (!m_bPictureReady && (bAudioWaits || !m_bEndOfFile))
        {
            // Pages the headers left in the sync state are queued too.
            _BufferData();
            bool bQueued = false;
            while (ogg_sync_pageout(&m_oSync, &m_oPage) > 0)
            {
                _RestorePageInQueue();
                bQueued = true;
            }
            // Another pass is worthwhile while the file may have more data, or when its last pages
            // have just been queued.
            if (!m_bEndOfFile || bQueued)
                continue;
        }
        if (m_bPictureReady && (m_bStarted || m_bEndOfFile))
        {
            // The picture shown last still covers this time, so the ready one is held for a later
            // call. It is not tested for lateness again.
            if (dTime <= m_dLastShownTime)
                return NoPicture;
            _Convert(a_pPixels);
            ++m_uShown;
            m_bPictureReady = false;
            m_dLastShownTime = m_dPictureTime;
            return NewPicture;
        }
        if (m_bPictureReady && !bAudioWaits)
            m_bStarted = true;
        else if (m_bEndOfFile)
            m_bStarted = true;
    }
}

// The Ogg Theora decoder, the only video decoder: it reads the file in
// 4096-byte chunks, demultiplexes the pages into a Theora stream (and a
// Vorbis one when asked), paces pictures against the accumulated playback
// time, drops late ones and converts the shown one into 32-bit pixels by its
// chroma layout. The engine's only includer of the Ogg, Theora and Vorbis headers.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include "Common/Kernel/qFile.h"
#include "Common/Video/qVideo.h"

class qCTheoraVideoDecoder : public qIVideoDecoder
{
public:
    static constexpr unsigned int c_uChunk = 4096;
    static constexpr unsigned int c_uMaxFrameSide = 8192;   // larger frames are refused

    qCTheoraVideoDecoder();
    ~qCTheoraVideoDecoder() override;

    qCUInt2 GetBufferSize() const override;
    qCUInt2 GetDisplaySize() const override;
    qCUInt2 GetDisplayOffset() const override;
    // False for a missing file, one not starting "OggS", a file that ends in
    // its headers, no Theora stream, or a frame past the size limit.
    bool OpenFile(qCTStr<char> const& a_rsPath, bool a_bAudio) override;
    void CloseFile() override;
    void StartPlayback(float a_fTime) override;
    void StopPlayback() override {}
    unsigned int ProgressPlayback(qSTime const& a_roTime, void* a_pPixels) override;
    bool IsPlaybackFinished() const override { return m_bFinished; }

    unsigned int GetDecodedCount() const { return m_uDecoded; }
    unsigned int GetDroppedCount() const { return m_uDropped; }
    unsigned int GetShownCount() const { return m_uShown; }
    int GetPostProcessingLevel() const { return m_iPpLevel; }
    ogg_int64_t GetGranulePosition() const { return m_iGranulePos; }

private:
    bool _OpenHeader(qCTStr<char> const& a_rsPath, bool a_bAudio);
    void _InitDecoders();
    unsigned int _BufferData();
    void _RestorePageInQueue();
    void _Reset();
    void _Convert(void* a_pPixels);

    ogg_sync_state m_oSync;
    ogg_page m_oPage;
    ogg_packet m_oPacket;
    ogg_stream_state m_oVorbisStream;
    vorbis_info m_oVorbisInfo;
    vorbis_dsp_state m_oVorbisDsp;
    vorbis_block m_oVorbisBlock;
    vorbis_comment m_oVorbisComment;
    int m_iVorbisHeaders = 0;
    ogg_stream_state m_oTheoraStream;
    th_info m_oTheoraInfo;
    th_comment m_oTheoraComment;
    th_dec_ctx* m_pTheoraContext = nullptr;
    th_setup_info* m_pTheoraSetup = nullptr;
    th_pixel_fmt m_ePixelFormat = TH_PF_420;
    int m_iTheoraHeaders = 0;
    int m_iPpLevelMax = 0;
    int m_iPpLevel = 0;
    int m_iPpStep = 0;
    qFile::tHandle m_hFile = nullptr;
    bool m_bStarted = false;
    bool m_bPictureReady = false;
    ogg_int64_t m_iGranulePos = -1;
    double m_dPictureTime = 0.0;
    unsigned int m_uDecoded = 0;
    unsigned int m_uDropped = 0;
    unsigned int m_uShown = 0;
    double m_dLastShownTime = -1.0;
    bool m_bFinished = false;
    bool m_bSyncInit = false;
    bool m_bEndOfFile = false;
};

// The process-wide audio staging buffer: filled once with 16-bit samples
// and never played. Freed when a new open replaces it and at termination.
struct qSTheoraAudioStaging
{
    int16_t* m_pSamples = nullptr;
    unsigned int m_uFragmentSize = 2048;
    unsigned int m_uFill = 0;
    bool m_bReady = false;
    ogg_int64_t m_iGranulePos = 0;
};
extern qSTheoraAudioStaging g_oTheoraAudio;

qIVideoDecoder* _qNewTheoraVideoDecoder();
void* _qForceLoadTheora();

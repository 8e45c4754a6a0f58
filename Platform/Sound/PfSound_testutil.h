// For tests of the sound library and of the code built on it: the hooks that
// select the capture sink and inject driver answers (defined in the library),
// a WAV writer and an Ogg Vorbis encoder (inline here; a program that calls
// the encoder links libvorbisenc) and the sine the capture tests play.
#pragma once

#include "Platform/Sound/PfSound.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace PfSoundTest
{
    // Systems created while set output to the capture sink: driver 0 (then the
    // injected names), mixed only by MixFrames, on the caller's thread.
    void     UseCaptureSink(bool a_bCapture);
    PfResult MixFrames(PfSoundSystem* a_pSystem, float* a_pOut, unsigned a_uFrames);   // stereo frames
    // Driver names after "default" in place of the devices' (null: the devices').
    void     SetDriverNames(const std::vector<std::string>* a_pvsNames);
    void     SetEmulatedDriver(bool a_bEmulated);   // every driver reports PfCaps::Emulated
    // init answers PfErr::OutputBuffer until the system's speaker mode was set to stereo.
    void     SetInitNeedsStereo(bool a_bNeedsStereo);
    void     SetVersion(unsigned a_uVersion);       // 0: the library's own
    void     SetRefuseCreate(bool a_bRefuse);       // PfSoundSystemCreate answers PfErr::Memory
    void     SetNoDrivers(bool a_bNone);            // 0 drivers, as a machine without any output
    // PfEventSystemCreate answers this system (a test double) instead of Unsupported; null: Unsupported.
    void     SetEventSystem(class PfEventSystem* a_pSystem);
    // The set-up calls (setOutput, setDriver, setDSPBufferSize, setSoftwareFormat,
    // setSpeakerMode, init) made while the capture sink was selected, as
    // "<call> <arguments>" in order; taking them empties the record.
    std::vector<std::string> TakeSetUpCalls();
    void     ResetHooks();

    // Little-endian bytes of a value.
    inline void PutLe(std::vector<uint8_t>& a_rvOut, uint32_t a_uValue, int a_iBytes)
    {
        for (int i = 0; i < a_iBytes; ++i)
            a_rvOut.push_back(uint8_t(a_uValue >> (8 * i)));
    }

    // The pieces of a RIFF WAV file: a chunk padded to an even size, the body
    // of a "fmt " chunk, and the RIFF header around chunks.
    inline void AppendChunk(std::vector<uint8_t>& a_rvOut, const char* a_szId, const std::vector<uint8_t>& a_vBody)
    {
        a_rvOut.insert(a_rvOut.end(), a_szId, a_szId + 4);
        PutLe(a_rvOut, uint32_t(a_vBody.size()), 4);
        a_rvOut.insert(a_rvOut.end(), a_vBody.begin(), a_vBody.end());
        if (a_vBody.size() & 1)
            a_rvOut.push_back(0);
    }

    inline std::vector<uint8_t> FormatBody(uint16_t a_uTag, uint16_t a_uChannels, uint32_t a_uRate,
                                           uint16_t a_uBlockAlign, uint16_t a_uBits)
    {
        std::vector<uint8_t> v;
        PutLe(v, a_uTag, 2);
        PutLe(v, a_uChannels, 2);
        PutLe(v, a_uRate, 4);
        PutLe(v, a_uRate * a_uBlockAlign, 4);
        PutLe(v, a_uBlockAlign, 2);
        PutLe(v, a_uBits, 2);
        return v;
    }

    inline std::vector<uint8_t> Riff(const std::vector<uint8_t>& a_vChunks)
    {
        std::vector<uint8_t> v = { 'R', 'I', 'F', 'F' };
        PutLe(v, uint32_t(4 + a_vChunks.size()), 4);
        v.insert(v.end(), { 'W', 'A', 'V', 'E' });
        v.insert(v.end(), a_vChunks.begin(), a_vChunks.end());
        return v;
    }

    // The samples (interleaved, -1..1) as the "data" body of a format: tag 1
    // (8, 16, 24 bits) or 3 (32-bit float).
    inline std::vector<uint8_t> WavData(const std::vector<float>& a_vSamples, int a_iBits, bool a_bFloat = false)
    {
        std::vector<uint8_t> v;
        for (float f : a_vSamples)
        {
            const double d = std::fmax(-1.0, std::fmin(1.0, double(f)));
            if (a_bFloat)
            {
                uint32_t uBits;
                std::memcpy(&uBits, &f, 4);
                PutLe(v, uBits, 4);
            }
            else if (a_iBits == 8)
                PutLe(v, uint32_t(std::lround(d * 127.0) + 128), 1);
            else
                PutLe(v, uint32_t(int32_t(std::lround(d * ((1 << (a_iBits - 1)) - 1)))), a_iBits / 8);
        }
        return v;
    }

    // A RIFF WAV file of the samples: "fmt " then "data".
    inline std::vector<uint8_t> WriteWav(const std::vector<float>& a_vSamples, int a_iChannels, int a_iRate,
                                         int a_iBits, bool a_bFloat = false)
    {
        std::vector<uint8_t> vChunks;
        AppendChunk(vChunks, "fmt ", FormatBody(a_bFloat ? 3 : 1, uint16_t(a_iChannels), uint32_t(a_iRate),
                                                uint16_t(a_iChannels * a_iBits / 8), uint16_t(a_iBits)));
        AppendChunk(vChunks, "data", WavData(a_vSamples, a_iBits, a_bFloat));
        return Riff(vChunks);
    }

    // An Ogg Vorbis file of the interleaved samples, encoded at the given quality (-0.1..1).
    inline std::vector<uint8_t> EncodeOgg(const std::vector<float>& a_vSamples, int a_iChannels, int a_iRate,
                                          float a_fQuality = 0.6f)
    {
        std::vector<uint8_t> vOut;
        vorbis_info oInfo;
        vorbis_info_init(&oInfo);
        if (vorbis_encode_init_vbr(&oInfo, a_iChannels, a_iRate, a_fQuality) != 0)
        {
            vorbis_info_clear(&oInfo);
            return vOut;
        }
        vorbis_comment oComment;
        vorbis_comment_init(&oComment);
        vorbis_dsp_state oDsp;
        vorbis_analysis_init(&oDsp, &oInfo);
        vorbis_block oBlock;
        vorbis_block_init(&oDsp, &oBlock);
        ogg_stream_state oStream;
        ogg_stream_init(&oStream, 0x5066);
        ogg_packet aHeaders[3];
        vorbis_analysis_headerout(&oDsp, &oComment, &aHeaders[0], &aHeaders[1], &aHeaders[2]);
        for (ogg_packet& rHeader : aHeaders)
            ogg_stream_packetin(&oStream, &rHeader);
        ogg_page oPage;
        auto fWritePage = [&]() {
            vOut.insert(vOut.end(), oPage.header, oPage.header + oPage.header_len);
            vOut.insert(vOut.end(), oPage.body, oPage.body + oPage.body_len);
        };
        while (ogg_stream_flush(&oStream, &oPage) != 0)
            fWritePage();
        const size_t uFrames = a_vSamples.size() / size_t(a_iChannels);
        for (size_t uAt = 0; uAt <= uFrames;)
        {
            const size_t uCount = std::min<size_t>(1024, uFrames - uAt);
            if (uCount == 0)
                vorbis_analysis_wrote(&oDsp, 0);    // the end of the input
            else
            {
                float** ppBuffer = vorbis_analysis_buffer(&oDsp, int(uCount));
                for (size_t i = 0; i < uCount; ++i)
                    for (int c = 0; c < a_iChannels; ++c)
                        ppBuffer[c][i] = a_vSamples[(uAt + i) * size_t(a_iChannels) + size_t(c)];
                vorbis_analysis_wrote(&oDsp, int(uCount));
            }
            uAt += uCount == 0 ? 1 : uCount;
            while (vorbis_analysis_blockout(&oDsp, &oBlock) == 1)
            {
                vorbis_analysis(&oBlock, nullptr);
                vorbis_bitrate_addblock(&oBlock);
                ogg_packet oPacket;
                while (vorbis_bitrate_flushpacket(&oDsp, &oPacket) == 1)
                {
                    ogg_stream_packetin(&oStream, &oPacket);
                    while (ogg_stream_pageout(&oStream, &oPage) != 0)
                        fWritePage();
                }
            }
        }
        while (ogg_stream_flush(&oStream, &oPage) != 0)
            fWritePage();
        ogg_stream_clear(&oStream);
        vorbis_block_clear(&oBlock);
        vorbis_dsp_clear(&oDsp);
        vorbis_comment_clear(&oComment);
        vorbis_info_clear(&oInfo);
        return vOut;
    }

    // Opens the bytes of a WAV or Ogg file (or raw PCM, with a_pRaw's layout) from memory.
    inline PfResult CreateFromMemory(PfSoundSystem* a_pSystem, const std::vector<uint8_t>& a_vBytes, unsigned a_uMode,
                                     PfSound** a_ppSound, const PfCreateSoundExInfo* a_pRaw = nullptr)
    {
        PfCreateSoundExInfo oInfo = a_pRaw ? *a_pRaw : PfCreateSoundExInfo();
        oInfo.m_uLength = uint32_t(a_vBytes.size());
        return a_pSystem->createSound(reinterpret_cast<const char*>(a_vBytes.data()), a_uMode | PfMode::OpenMemory,
                                      &oInfo, a_ppSound);
    }

    // Root mean square of one side (0 left, 1 right) of interleaved stereo frames.
    inline double Rms(const std::vector<float>& a_vStereo, int a_iSide, size_t a_uFirst, size_t a_uFrames)
    {
        double dSum = 0.0;
        for (size_t i = a_uFirst; i < a_uFirst + a_uFrames; ++i)
            dSum += double(a_vStereo[2 * i + size_t(a_iSide)]) * a_vStereo[2 * i + size_t(a_iSide)];
        return a_uFrames ? std::sqrt(dSum / double(a_uFrames)) : 0.0;
    }

    // Interleaved samples of a sine (the same in every channel).
    inline std::vector<float> Sine(double a_dFrequency, int a_iRate, size_t a_uFrames, float a_fAmplitude,
                                   int a_iChannels = 1)
    {
        std::vector<float> v(a_uFrames * size_t(a_iChannels));
        for (size_t i = 0; i < a_uFrames; ++i)
            for (int c = 0; c < a_iChannels; ++c)
                v[i * size_t(a_iChannels) + size_t(c)] =
                    float(a_fAmplitude * std::sin(2.0 * M_PI * a_dFrequency * double(i) / a_iRate));
        return v;
    }
}

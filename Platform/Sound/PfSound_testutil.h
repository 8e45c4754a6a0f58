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
    void     ResetHooks();

    // A RIFF WAV file: tag 1 (8, 16, 24 bits) or 3 (32-bit float), interleaved
    // samples in -1..1 converted to the format.
    inline std::vector<uint8_t> WriteWav(const std::vector<float>& a_vSamples, int a_iChannels, int a_iRate,
                                         int a_iBits, bool a_bFloat = false)
    {
        std::vector<uint8_t> vOut;
        auto fPut = [&](uint32_t a_uValue, int a_iBytes) {
            for (int i = 0; i < a_iBytes; ++i)
                vOut.push_back(uint8_t(a_uValue >> (8 * i)));
        };
        const int iBytes = a_iBits / 8;
        const uint32_t uData = uint32_t(a_vSamples.size() * iBytes);
        vOut.insert(vOut.end(), { 'R', 'I', 'F', 'F' });
        fPut(36 + uData + (uData & 1), 4);
        vOut.insert(vOut.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
        fPut(16, 4);
        fPut(a_bFloat ? 3 : 1, 2);
        fPut(uint32_t(a_iChannels), 2);
        fPut(uint32_t(a_iRate), 4);
        fPut(uint32_t(a_iRate * a_iChannels * iBytes), 4);
        fPut(uint32_t(a_iChannels * iBytes), 2);
        fPut(uint32_t(a_iBits), 2);
        vOut.insert(vOut.end(), { 'd', 'a', 't', 'a' });
        fPut(uData, 4);
        for (float f : a_vSamples)
        {
            const double d = std::fmax(-1.0, std::fmin(1.0, double(f)));
            if (a_bFloat)
            {
                uint32_t uBits;
                std::memcpy(&uBits, &f, 4);
                fPut(uBits, 4);
            }
            else if (a_iBits == 8)
                fPut(uint32_t(std::lround(d * 127.0) + 128), 1);
            else
                fPut(uint32_t(int32_t(std::lround(d * ((1 << (a_iBits - 1)) - 1)))), iBytes);
        }
        if (uData & 1)
            vOut.push_back(0);
        return vOut;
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

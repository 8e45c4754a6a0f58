// Test and benchmark support (never in the program): the tests' own decode
// of a clip, straight through libogg and libtheora at the decoder's highest
// post-processing level, with a float BT.601 conversion that shares nothing
// with the engine's fixed-point one; and the PSNR of two pictures.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Limited-range BT.601 from its luma weights: Kr 0.299, Kb 0.114, luma on
// 219 steps and chroma on 224; rounded to nearest, clamped to a byte.
inline void qTheoraReferenceToRgba(int a_iY, int a_iCb, int a_iCr, uint8_t* a_pOut)
{
    double const dKr = 0.299, dKb = 0.114, dKg = 1.0 - dKr - dKb;
    double const dY = (a_iY - 16) * 255.0 / 219.0;
    double const dCb = (a_iCb - 128) * 255.0 / 224.0, dCr = (a_iCr - 128) * 255.0 / 224.0;
    double const adRgb[3] = {dY + 2.0 * (1.0 - dKr) * dCr,
                             dY - 2.0 * (1.0 - dKb) * dKb / dKg * dCb - 2.0 * (1.0 - dKr) * dKr / dKg * dCr,
                             dY + 2.0 * (1.0 - dKb) * dCb};
    for (int c = 0; c < 3; ++c)
    {
        double const d = std::floor(adRgb[c] + 0.5);
        a_pOut[c] = uint8_t(d < 0.0 ? 0.0 : d > 255.0 ? 255.0 : d);
    }
    a_pOut[3] = 255;
}

// Whole-frame planes (chroma at 1 << shift fewer samples per axis) as RGBA.
inline std::vector<uint8_t> qTheoraReferenceConvert(uint8_t const* a_pY, int a_iYStride, uint8_t const* a_pCb,
                                                   uint8_t const* a_pCr, int a_iCStride, unsigned int a_uWidth,
                                                   unsigned int a_uHeight, unsigned int a_uShiftX, unsigned int a_uShiftY)
{
    std::vector<uint8_t> v(size_t(a_uWidth) * a_uHeight * 4);
    for (unsigned int y = 0; y < a_uHeight; ++y)
        for (unsigned int x = 0; x < a_uWidth; ++x)
        {
            size_t const uC = size_t(y >> a_uShiftY) * size_t(a_iCStride) + (x >> a_uShiftX);
            qTheoraReferenceToRgba(a_pY[size_t(y) * size_t(a_iYStride) + x], a_pCb[uC], a_pCr[uC],
                                   &v[(size_t(y) * a_uWidth + x) * 4]);
        }
    return v;
}

// Hands every picture of the file's Theora stream, in order, to
// a_fnPicture(planes, info): libogg pages into libtheora packets, decoded at
// the decoder's highest post-processing level. False when the file cannot be
// read or its stream cannot be decoded.
template <class F>
bool qTheoraDecodeEach(std::string const& a_sPath, F&& a_fnPicture)
{
    FILE* const pFile = std::fopen(a_sPath.c_str(), "rb");
    if (!pFile)
        return false;
    ogg_sync_state oSync;
    ogg_sync_init(&oSync);
    ogg_stream_state oStream;
    bool bStream = false;
    th_info oInfo;
    th_comment oComment;
    th_info_init(&oInfo);
    th_comment_init(&oComment);
    th_setup_info* pSetup = nullptr;
    th_dec_ctx* pDecoder = nullptr;
    ogg_page oPage;
    ogg_packet oPacket;
    bool bFailed = false;
    for (;;)
    {
        char* const pBuffer = ogg_sync_buffer(&oSync, 4096);
        size_t const uRead = std::fread(pBuffer, 1, 4096, pFile);
        ogg_sync_wrote(&oSync, long(uRead));
        while (!bFailed && ogg_sync_pageout(&oSync, &oPage) > 0)
        {
            if (!bStream && ogg_page_bos(&oPage))
            {
                ogg_stream_init(&oStream, ogg_page_serialno(&oPage));
                ogg_stream_pagein(&oStream, &oPage);
                if (ogg_stream_packetout(&oStream, &oPacket) > 0
                    && th_decode_headerin(&oInfo, &oComment, &pSetup, &oPacket) > 0)
                    bStream = true;
                else
                    ogg_stream_clear(&oStream);
                continue;
            }
            if (!bStream || ogg_page_serialno(&oPage) != oStream.serialno)
                continue;
            ogg_stream_pagein(&oStream, &oPage);
            while (!bFailed && ogg_stream_packetout(&oStream, &oPacket) > 0)
            {
                if (!pDecoder)
                {
                    int const iHeader = th_decode_headerin(&oInfo, &oComment, &pSetup, &oPacket);
                    if (iHeader > 0)
                        continue;
                    pDecoder = iHeader == 0 ? th_decode_alloc(&oInfo, pSetup) : nullptr;
                    bFailed = pDecoder == nullptr;
                    if (bFailed)
                        break;
                    int iLevel = 0;
                    th_decode_ctl(pDecoder, TH_DECCTL_GET_PPLEVEL_MAX, &iLevel, sizeof(iLevel));
                    th_decode_ctl(pDecoder, TH_DECCTL_SET_PPLEVEL, &iLevel, sizeof(iLevel));
                }
                ogg_int64_t iGranule = -1;
                int const iResult = th_decode_packetin(pDecoder, &oPacket, &iGranule);
                if (iResult != 0 && iResult != TH_DUPFRAME)
                    continue;
                th_ycbcr_buffer aoPlanes;
                th_decode_ycbcr_out(pDecoder, aoPlanes);
                a_fnPicture(aoPlanes, oInfo);
            }
        }
        if (uRead == 0 || bFailed)
            break;
    }
    if (pDecoder)
        th_decode_free(pDecoder);
    th_setup_free(pSetup);
    if (bStream)
        ogg_stream_clear(&oStream);
    th_comment_clear(&oComment);
    th_info_clear(&oInfo);
    ogg_sync_clear(&oSync);
    std::fclose(pFile);
    return !bFailed;
}

// Every picture of the file's Theora stream in order, whole frames as RGBA;
// empty when the file cannot be read or holds no Theora stream.
inline std::vector<std::vector<uint8_t>> qTheoraReferenceDecode(std::string const& a_sPath)
{
    std::vector<std::vector<uint8_t>> vPictures;
    bool const bDecoded = qTheoraDecodeEach(a_sPath, [&](th_ycbcr_buffer const& a_roPlanes, th_info const& a_roInfo) {
        vPictures.push_back(qTheoraReferenceConvert(
            a_roPlanes[0].data, a_roPlanes[0].stride, a_roPlanes[1].data, a_roPlanes[2].data, a_roPlanes[1].stride,
            a_roInfo.frame_width, a_roInfo.frame_height, a_roInfo.pixel_fmt == TH_PF_444 ? 0 : 1,
            a_roInfo.pixel_fmt == TH_PF_420 ? 1 : 0));
    });
    if (!bDecoded)
        vPictures.clear();
    return vPictures;
}

// Peak signal-to-noise ratio in dB of the R, G, B bytes of two RGBA
// pictures over a rectangle (rows of a_uStride pixels); 99 when equal.
inline double qTheoraReferencePsnr(uint8_t const* a_pA, uint8_t const* a_pB, unsigned int a_uStride, unsigned int a_uX,
                                   unsigned int a_uY, unsigned int a_uWidth, unsigned int a_uHeight)
{
    double dSum = 0.0;
    for (unsigned int y = a_uY; y < a_uY + a_uHeight; ++y)
        for (unsigned int x = a_uX; x < a_uX + a_uWidth; ++x)
            for (unsigned int c = 0; c < 3; ++c)
            {
                size_t const u = (size_t(y) * a_uStride + x) * 4 + c;
                double const d = double(a_pA[u]) - double(a_pB[u]);
                dSum += d * d;
            }
    double const dMse = dSum / (double(a_uWidth) * a_uHeight * 3.0);
    return dMse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / dMse);
}

// The clip encoder: pictures through libtheoraenc, a tone through
// libvorbisenc, pages through libogg.
#include "tools/qClipMaker/qClipEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace
{
// Any layout but 4:4:4 halves the chroma width, and only 4:2:0 halves the height as well. An 80x48
// frame so has chroma planes of 40x24 in 4:2:0, 40x48 in 4:2:2 and 80x48 in 4:4:4.
unsigned int _qClipShiftX(unsigned int a_uChroma) { return a_uChroma == 444 ? 0 : 1; }
unsigned int _qClipShiftY(unsigned int a_uChroma) { return a_uChroma == 420 ? 1 : 0; }

// Both the tone's samples and the Vorbis setup use this rate. If they differed, pitch and length
// would shift together.
constexpr unsigned int c_uClipAudioRate = 22050;

// The notes summed at a quarter of full scale between them, with short fades
// so that neither end clicks.
std::vector<float> _qClipTone(std::vector<float> const& a_vfHz, float a_fSeconds)
{
    unsigned int const uSamples = unsigned(a_fSeconds * float(c_uClipAudioRate));
    // A hundredth of a second, 220 samples.
    unsigned int const uFade = c_uClipAudioRate / 100;
    std::vector<float> v(uSamples, 0.0f);
    // Dividing by the number of notes keeps the sum within a quarter of full scale however many
    // there are. No note gives silence instead of a division by zero.
    float const fGain = a_vfHz.empty() ? 0.0f : 0.25f / float(a_vfHz.size());
    for (unsigned int i = 0; i < uSamples; ++i)
    {
        float f = 0.0f;
        for (float const fHz : a_vfHz)
            f += std::sin(float(i) * 2.0f * 3.14159265f * fHz / float(c_uClipAudioRate));
        // The lowest of the three wins: sample 0 is silent, sample 110 is at half, and from 220 on
        // the gain is full until the last 220 samples. A tone shorter than both fades never
        // reaches full gain.
        float const fEdge = std::min({1.0f, float(i) / float(uFade), float(uSamples - i) / float(uFade)});
        v[i] = f * fGain * fEdge;
    }
    return v;
}

// Feeds the samples and the end of input to the encoder; the packets go into the stream.
void _qClipEncodeTone(std::vector<float> const& a_vfSamples, vorbis_dsp_state& a_roDsp, vorbis_block& a_roBlock,
                      ogg_stream_state& a_roStream)
{
    // The last block may be shorter: 11025 samples go in as ten blocks of 1024 and one of 785.
    for (size_t uAt = 0; uAt < a_vfSamples.size(); uAt += 1024)
    {
        size_t const uCount = std::min<size_t>(1024, a_vfSamples.size() - uAt);
        float** ppfBuffer = vorbis_analysis_buffer(&a_roDsp, int(uCount));
        std::memcpy(ppfBuffer[0], a_vfSamples.data() + uAt, uCount * sizeof(float));
        vorbis_analysis_wrote(&a_roDsp, int(uCount));
    }
    // A count of zero tells libvorbis that the input has ended. Without it the final samples would
    // stay in the analysis buffer and no packet would be marked as the stream's last.
    vorbis_analysis_wrote(&a_roDsp, 0);
    ogg_packet oPacket;
    while (vorbis_analysis_blockout(&a_roDsp, &a_roBlock) == 1)
    {
        // With no packet passed here, the finished packets come out of the bitrate manager below,
        // and one block may yield none or several.
        vorbis_analysis(&a_roBlock, nullptr);
        vorbis_bitrate_addblock(&a_roBlock);
        while (vorbis_bitrate_flushpacket(&a_roDsp, &oPacket))
            ogg_stream_packetin(&a_roStream, &oPacket);
    }
}

// Flushing forces out a part-filled page, while the plain way writes only pages libogg holds to be
// full and keeps the rest for later. Having no page to write counts as success, and a short write
// stops at once.
bool _qClipWritePages(FILE* a_pFile, ogg_stream_state& a_roStream, bool a_bFlush)
{
    ogg_page oPage;
    while (a_bFlush ? ogg_stream_flush(&a_roStream, &oPage) : ogg_stream_pageout(&a_roStream, &oPage))
        if (std::fwrite(oPage.header, 1, size_t(oPage.header_len), a_pFile) != size_t(oPage.header_len)
            || std::fwrite(oPage.body, 1, size_t(oPage.body_len), a_pFile) != size_t(oPage.body_len))
            return false;
    return true;
}
} // namespace

void qClipMakePicture(qSClipOptions const& a_ro, unsigned int a_uIndex, std::vector<uint8_t>& a_rvY,
                      std::vector<uint8_t>& a_rvCb, std::vector<uint8_t>& a_rvCr)
{
    unsigned int const uW = a_ro.m_uFrameWidth, uH = a_ro.m_uFrameHeight;
    unsigned int const uCw = uW >> _qClipShiftX(a_ro.m_uChroma), uCh = uH >> _qClipShiftY(a_ro.m_uChroma);
    // Luma 16 is video black and chroma 128 is no colour, so whatever the loops below leave alone,
    // such as the border's luma, stays black or grey.
    a_rvY.assign(size_t(uW) * uH, 16);
    a_rvCb.assign(size_t(uCw) * uCh, 128);
    a_rvCr.assign(size_t(uCw) * uCh, 128);
    // The default width of 74 splits at 37. The ramp's luma then runs from 16 to 229, since its
    // last column is step 36 of 37.
    unsigned int const uHalf = a_ro.m_uPicWidth / 2;
    for (unsigned int y = 0; y < a_ro.m_uPicHeight; ++y)
        for (unsigned int x = 0; x < a_ro.m_uPicWidth; ++x)
        {
            unsigned int const uFx = x + a_ro.m_uPicX, uFy = y + a_ro.m_uPicY;
            uint8_t& rY = a_rvY[size_t(uFy) * uW + uFx];
            if (x < uHalf)
            {
                unsigned int const uBand = y * 8 / a_ro.m_uPicHeight;
                // The top band takes bit 7: index 5 lights bands 5 and 7 alone. Only the low eight
                // bits show, so picture 256 looks like picture 0.
                rY = (a_uIndex >> (7 - uBand)) & 1 ? 235 : 16;
            }
            else
                rY = uint8_t(16 + (x - uHalf) * 219 / (a_ro.m_uPicWidth - uHalf));
        }
    // The ramp's colour: blue-difference by row, red-difference by column.
    for (unsigned int y = 0; y < uCh; ++y)
        for (unsigned int x = 0; x < uCw; ++x)
        {
            // The chroma column is scaled back to luma columns to find the ramp's left edge. By
            // default that edge is 39, so chroma column 19 (luma 38) stays grey and column 20 is
            // coloured. The bands must stay grey for their light and dark to read back clearly.
            unsigned int const uFx = x << _qClipShiftX(a_ro.m_uChroma);
            if (uFx < a_ro.m_uPicX + uHalf)
                continue;
            a_rvCb[size_t(y) * uCw + x] = uint8_t(64 + y * 128 / uCh);
            a_rvCr[size_t(y) * uCw + x] = uint8_t(192 - x * 128 / uCw);
        }
}

// Once the file is open, failures are gathered in bOk and control still runs down to the one
// cleanup at the end. A false result can therefore leave a partial file on disk.
bool qClipWrite(std::string const& a_sPath, qSClipOptions const& a_ro)
{
    th_info oInfo;
    th_info_init(&oInfo);
    oInfo.frame_width = a_ro.m_uFrameWidth;
    oInfo.frame_height = a_ro.m_uFrameHeight;
    oInfo.pic_width = a_ro.m_uPicWidth;
    oInfo.pic_height = a_ro.m_uPicHeight;
    oInfo.pic_x = a_ro.m_uPicX;
    oInfo.pic_y = a_ro.m_uPicY;
    oInfo.fps_numerator = a_ro.m_uFps;
    oInfo.fps_denominator = 1;
    oInfo.aspect_numerator = oInfo.aspect_denominator = 1;
    oInfo.colorspace = TH_CS_UNSPECIFIED;
    oInfo.pixel_fmt = a_ro.m_uChroma == 444 ? TH_PF_444 : a_ro.m_uChroma == 422 ? TH_PF_422 : TH_PF_420;
    // The top of libtheora's 0 to 63 scale; the zero bitrate below selects constant quality, which
    // keeps the bands crisp.
    oInfo.quality = 63;
    oInfo.target_bitrate = 0;
    oInfo.keyframe_granule_shift = 6;
    th_enc_ctx* const pEncoder = th_encode_alloc(&oInfo);
    th_info_clear(&oInfo);
    if (!pEncoder)
        return false;
    FILE* const pFile = std::fopen(a_sPath.c_str(), "wb");
    if (!pFile)
    {
        th_encode_free(pEncoder);
        return false;
    }
    ogg_stream_state oVideo, oAudio;
    // The serial numbers, 1 for pictures and 2 for sound, tell the two streams' pages apart in the
    // one file, so they must differ.
    ogg_stream_init(&oVideo, 1);
    ogg_packet oPacket;
    th_comment oComment;
    th_comment_init(&oComment);
    bool bOk = th_encode_flushheader(pEncoder, &oComment, &oPacket) > 0;
    ogg_stream_packetin(&oVideo, &oPacket);
    // Ogg wants each stream's identification header alone on its first page, and the first pages
    // of all streams ahead of any other page. Hence this flush, the one for the audio below, and
    // the remaining headers only after both.
    bOk = bOk && _qClipWritePages(pFile, oVideo, true);
    vorbis_info oVorbis;
    vorbis_dsp_state oDsp;
    vorbis_block oBlock;
    if (a_ro.m_bVorbis)
    {
        vorbis_info_init(&oVorbis);
        vorbis_encode_init_vbr(&oVorbis, 1, c_uClipAudioRate, 0.1f);
        vorbis_comment oVorbisComment;
        vorbis_comment_init(&oVorbisComment);
        vorbis_analysis_init(&oDsp, &oVorbis);
        vorbis_block_init(&oDsp, &oBlock);
        ogg_stream_init(&oAudio, 2);
        ogg_packet aoHeaders[3];
        vorbis_analysis_headerout(&oDsp, &oVorbisComment, &aoHeaders[0], &aoHeaders[1], &aoHeaders[2]);
        ogg_stream_packetin(&oAudio, &aoHeaders[0]);
        bOk = bOk && _qClipWritePages(pFile, oAudio, true);
        ogg_stream_packetin(&oAudio, &aoHeaders[1]);
        ogg_stream_packetin(&oAudio, &aoHeaders[2]);
        vorbis_comment_clear(&oVorbisComment);
    }
    while (th_encode_flushheader(pEncoder, &oComment, &oPacket) > 0)
        ogg_stream_packetin(&oVideo, &oPacket);
    // Flushing here makes the first data packet of each stream start on a fresh page, as both
    // formats require.
    bOk = bOk && _qClipWritePages(pFile, oVideo, true) && (!a_ro.m_bVorbis || _qClipWritePages(pFile, oAudio, true));
    th_comment_clear(&oComment);
    if (a_ro.m_bVorbis)
    {
        // The tone is written ahead of the pictures.
        _qClipEncodeTone(_qClipTone(a_ro.m_vfToneHz, a_ro.m_fToneSeconds), oDsp, oBlock, oAudio);
        bOk = bOk && _qClipWritePages(pFile, oAudio, true);
    }
    std::vector<uint8_t> vY, vCb, vCr;
    for (unsigned int i = 0; bOk && i < a_ro.m_uPictures; ++i)
    {
        th_ycbcr_buffer aoPlanes;
        unsigned int const uCw = a_ro.m_uFrameWidth >> _qClipShiftX(a_ro.m_uChroma);
        unsigned int const uCh = a_ro.m_uFrameHeight >> _qClipShiftY(a_ro.m_uChroma);
        if (a_ro.m_fPicture)
        {
            // The planes are reset for every picture, so a source that draws only a part gets
            // black around it and not the previous picture.
            vY.assign(size_t(a_ro.m_uFrameWidth) * a_ro.m_uFrameHeight, 16);
            vCb.assign(size_t(uCw) * uCh, 128);
            vCr.assign(size_t(uCw) * uCh, 128);
            a_ro.m_fPicture(i, vY, vCb, vCr);
            // A source that resized a plane would send the encoder past its end.
            if (vY.size() != size_t(a_ro.m_uFrameWidth) * a_ro.m_uFrameHeight || vCb.size() != size_t(uCw) * uCh
                || vCr.size() != size_t(uCw) * uCh)
            {
                bOk = false;
                break;
            }
        }
        else
            qClipMakePicture(a_ro, i, vY, vCb, vCr);
        // The planes are packed without padding, so each stride equals its width.
        aoPlanes[0] = {int(a_ro.m_uFrameWidth), int(a_ro.m_uFrameHeight), int(a_ro.m_uFrameWidth), vY.data()};
        aoPlanes[1] = {int(uCw), int(uCh), int(uCw), vCb.data()};
        aoPlanes[2] = {int(uCw), int(uCh), int(uCw), vCr.data()};
        bOk = th_encode_ycbcr_in(pEncoder, aoPlanes) == 0;
        // The flag is true on the last picture only and lets the encoder mark the end of the
        // stream.
        while (bOk && th_encode_packetout(pEncoder, i + 1 == a_ro.m_uPictures, &oPacket) > 0)
            ogg_stream_packetin(&oVideo, &oPacket);
        bOk = bOk && _qClipWritePages(pFile, oVideo, false);
    }
    // Writes the pictures' packets that did not fill a page inside the loop.
    bOk = bOk && _qClipWritePages(pFile, oVideo, true);
    ogg_stream_clear(&oVideo);
    if (a_ro.m_bVorbis)
    {
        ogg_stream_clear(&oAudio);
        vorbis_block_clear(&oBlock);
        vorbis_dsp_clear(&oDsp);
        vorbis_info_clear(&oVorbis);
    }
    th_encode_free(pEncoder);
    // The close comes first in the test so that it happens even after a failure; it can also
    // report buffered bytes that did not reach the disk.
    return std::fclose(pFile) == 0 && bOk;
}

bool qClipWriteAudio(std::string const& a_sPath, std::vector<float> const& a_vfToneHz, float a_fSeconds)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative lengths.
    // This and the encoder setup come before the file is opened, so refused arguments leave no
    // file.
    if (a_vfToneHz.empty() || !(a_fSeconds > 0.0f))
        return false;
    vorbis_info oVorbis;
    vorbis_info_init(&oVorbis);
    if (vorbis_encode_init_vbr(&oVorbis, 1, c_uClipAudioRate, 0.1f) != 0)
    {
        vorbis_info_clear(&oVorbis);
        return false;
    }
    FILE* const pFile = std::fopen(a_sPath.c_str(), "wb");
    if (!pFile)
    {
        vorbis_info_clear(&oVorbis);
        return false;
    }
    vorbis_comment oComment;
    vorbis_comment_init(&oComment);
    vorbis_dsp_state oDsp;
    vorbis_analysis_init(&oDsp, &oVorbis);
    vorbis_block oBlock;
    vorbis_block_init(&oDsp, &oBlock);
    ogg_stream_state oAudio;
    ogg_stream_init(&oAudio, 2);
    ogg_packet aoHeaders[3];
    vorbis_analysis_headerout(&oDsp, &oComment, &aoHeaders[0], &aoHeaders[1], &aoHeaders[2]);
    ogg_stream_packetin(&oAudio, &aoHeaders[0]);
    // The same page order as in a clip: identification header alone, the other two headers
    // flushed, then the sound.
    bool bOk = _qClipWritePages(pFile, oAudio, true);
    ogg_stream_packetin(&oAudio, &aoHeaders[1]);
    ogg_stream_packetin(&oAudio, &aoHeaders[2]);
    bOk = bOk && _qClipWritePages(pFile, oAudio, true);
    _qClipEncodeTone(_qClipTone(a_vfToneHz, a_fSeconds), oDsp, oBlock, oAudio);
    bOk = bOk && _qClipWritePages(pFile, oAudio, true);
    ogg_stream_clear(&oAudio);
    vorbis_block_clear(&oBlock);
    vorbis_dsp_clear(&oDsp);
    vorbis_comment_clear(&oComment);
    vorbis_info_clear(&oVorbis);
    return std::fclose(pFile) == 0 && bOk;
}

unsigned int qClipReadIndex(uint8_t const* a_pRgba, unsigned int a_uStride, qSClipOptions const& a_ro)
{
    unsigned int uIndex = 0;
    for (unsigned int uBand = 0; uBand < 8; ++uBand)
    {
        // The odd sixteenths of the height are the bands' middles. With the default picture, band
        // 0 is read at row 4 and band 7 at row 43, in column 20, far enough from the edges that
        // compression blur does not matter.
        unsigned int const y = a_ro.m_uPicY + (2 * uBand + 1) * a_ro.m_uPicHeight / 16;
        unsigned int const x = a_ro.m_uPicX + a_ro.m_uPicWidth / 4;
        // Green stands for brightness here, as the bands are grey. Shifting before adding puts the
        // top band in bit 7.
        uIndex = uIndex << 1 | (a_pRgba[(size_t(y) * a_uStride + x) * 4 + 1] > 128 ? 1u : 0u);
    }
    return uIndex;
}

// Video playback to RGBA beside its peers, on one 1280 x 720, 25 fps,
// 250-picture clip the clip encoder makes at start-up: our decoder (paced
// by 1/30 s updates, every picture shown), libavcodec's own Theora decoder
// read through libavformat and converted by libswscale, and a bare libtheora
// loop converted by libyuv's I420ToABGR (the same decode at the same
// post-processing level, so that ratio is our share). One iteration plays
// the whole clip; "pictures" counts what each side delivered. Also the
// kernel's 4:2:0 conversion of one frame beside libyuv's.
#include <benchmark/benchmark.h>

#include <libyuv/convert_argb.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <string>
#include <vector>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Theora/qTheoraReference_testutil.h"
#include "Common/Theora/qTheoraVideoDecoder.h"
#include "tools/qClipMaker/qClipEncoder.h"

namespace
{
constexpr unsigned int c_uBenchWidth = 1280, c_uBenchHeight = 720;

qSClipOptions _qBenchClipOptions()
{
    qSClipOptions o;
    // Frame and picture size are equal and the offset is zero, so nothing is cropped. Theora codes
    // frames in whole 16 x 16 macroblocks, and 1280 x 720 is exactly 80 x 45 of them; another size
    // would need a larger frame than picture.
    o.m_uFrameWidth = o.m_uPicWidth = c_uBenchWidth;
    o.m_uFrameHeight = o.m_uPicHeight = c_uBenchHeight;
    o.m_uPicX = o.m_uPicY = 0;
    o.m_uFps = 25;
    // At 25 pictures a second this is 10 s of video.
    o.m_uPictures = 250;
    return o;
}

// The clip, encoded once per run into a folder removed at exit.
std::string const& _qBenchClip()
{
    // The folder is declared before the path because the path's initializer uses it. Both are set
    // up on the first call, and later calls return the same path without encoding again.
    static qCTestFolder s_oFolder;
    static std::string const s_sPath = [] {
        std::string const s = s_oFolder / "bench.ogv";
        if (!qClipWrite(s, _qBenchClipOptions()))
            std::fprintf(stderr, "qTheoraVideo_bench: the clip could not be written\n");
        // The path is returned even when writing failed; the benchmarks then stop at their own
        // open or decode check.
        return s;
    }();
    return s_sPath;
}

void _qBenchReport(benchmark::State& a_roState, unsigned int a_uPictures)
{
    a_roState.counters["pictures"] = a_uPictures;
    // A rate divides the total by the measured time, and the invert flag turns that into seconds
    // per picture. With 250 pictures, 5 iterations and 2.5 s measured, 1250 / 2.5 = 500 per second
    // is shown as 0.002 s. The count passed in is that of one playback, so each playback must
    // deliver the same number.
    a_roState.counters["s/picture"] = benchmark::Counter(double(a_uPictures) * double(a_roState.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlaybackOurDecoder(benchmark::State& a_roState)
{
    std::string const& sClip = _qBenchClip();
    // One buffer of 1280 x 720 x 4 = 3,686,400 bytes is reused for each picture, so its allocation
    // stays out of the timing.
    std::vector<uint8_t> vPixels(size_t(c_uBenchWidth) * c_uBenchHeight * 4);
    unsigned int uShown = 0;
    for (auto _ : a_roState)
    {
        // A new decoder per iteration starts from the beginning of the clip, and puts opening and
        // teardown into the measured time.
        qCTheoraVideoDecoder oDecoder;
        if (!oDecoder.Open(qCTStr<char>(sClip.c_str()), false, qEVideoDecodeOutput::RGBA))
        {
            a_roState.SkipWithError("the clip does not open");
            return;
        }
        oDecoder.Start(0.0f);
        // The count restarts with each playback, so the report gets the pictures of one playback
        // and not a running total.
        uShown = 0;
        // A step of 1/30 s is shorter than the 1/25 s a picture lasts, so some steps bring no new
        // picture: 10 s of clip take about 300 steps for 250 pictures. The comparison adds 1 or 0.
        while (!oDecoder.IsFinished())
            uShown += oDecoder.Progress(1.0f / 30.0f, vPixels.data()) == qIVideoDecoder::NewPicture;
        benchmark::DoNotOptimize(vPixels.data());
    }
    _qBenchReport(a_roState, uShown);
}
// The iteration count is fixed because one iteration already plays the whole clip.
BENCHMARK(BM_PlaybackOurDecoder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlaybackLibavcodec(benchmark::State& a_roState)
{
    std::string const& sClip = _qBenchClip();
    std::vector<uint8_t> vPixels(size_t(c_uBenchWidth) * c_uBenchHeight * 4);
    unsigned int uShown = 0;
    for (auto _ : a_roState)
    {
        // The pointer must start as null: avformat_open_input then allocates the context itself.
        AVFormatContext* pFormat = nullptr;
        if (avformat_open_input(&pFormat, sClip.c_str(), nullptr, nullptr) < 0
            || avformat_find_stream_info(pFormat, nullptr) < 0)
        {
            a_roState.SkipWithError("the clip does not open");
            return;
        }
        AVCodec const* pCodec = nullptr;
        int const iStream = av_find_best_stream(pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &pCodec, 0);
        AVCodecContext* pContext = avcodec_alloc_context3(pCodec);
        // The stream parameters carry the Theora headers the decoder needs, so they are copied
        // before the codec is opened. The thread count also takes effect only when set before
        // avcodec_open2; one thread keeps the decoding serial.
        avcodec_parameters_to_context(pContext, pFormat->streams[iStream]->codecpar);
        pContext->thread_count = 1;
        avcodec_open2(pContext, pCodec, nullptr);
        // Source and target sizes are equal, so this converts the pixel format without resizing.
        // The source format is read from the context, hence after the stream parameters are in
        // place.
        SwsContext* const pScale = sws_getContext(int(c_uBenchWidth), int(c_uBenchHeight), pContext->pix_fmt,
                                                  int(c_uBenchWidth), int(c_uBenchHeight), AV_PIX_FMT_RGBA,
                                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
        AVPacket* pPacket = av_packet_alloc();
        AVFrame* pFrame = av_frame_alloc();
        uShown = 0;
        uint8_t* const apOut[1] = {vPixels.data()};
        int const aiOutStride[1] = {int(c_uBenchWidth * 4)};
        auto const fnDrain = [&] {
            // A packet and a picture need not pair up, so this takes pictures until the decoder
            // has none ready and returns a non-zero code.
            while (avcodec_receive_frame(pContext, pFrame) == 0)
            {
                sws_scale(pScale, pFrame->data, pFrame->linesize, 0, pFrame->height, apOut, aiOutStride);
                ++uShown;
            }
        };
        while (av_read_frame(pFormat, pPacket) >= 0)
        {
            if (pPacket->stream_index == iStream && avcodec_send_packet(pContext, pPacket) == 0)
                fnDrain();
            // The same packet is reused for each read, so its data must be released here, also for
            // packets of other streams that were not sent.
            av_packet_unref(pPacket);
        }
        // A null packet tells the decoder that the input has ended; the second drain then collects
        // the pictures it still holds, which would otherwise be missing from the count.
        avcodec_send_packet(pContext, nullptr);
        fnDrain();
        benchmark::DoNotOptimize(vPixels.data());
        av_frame_free(&pFrame);
        av_packet_free(&pPacket);
        sws_freeContext(pScale);
        avcodec_free_context(&pContext);
        avformat_close_input(&pFormat);
    }
    _qBenchReport(a_roState, uShown);
}
BENCHMARK(BM_PlaybackLibavcodec)->Unit(benchmark::kMillisecond)->Iterations(5);

// libogg pages into libtheora packets, each picture converted by libyuv.
void BM_PlaybackBareLibtheoraLibyuv(benchmark::State& a_roState)
{
    std::string const& sClip = _qBenchClip();
    std::vector<uint8_t> vPixels(size_t(c_uBenchWidth) * c_uBenchHeight * 4);
    unsigned int uShown = 0;
    for (auto _ : a_roState)
    {
        uShown = 0;
        bool const bDecoded = qTheoraDecodeEach(sClip, [&](th_ycbcr_buffer const& a_roPlanes, th_info const&) {
            // Planes 0, 1 and 2 are Y, Cb and Cr, each with its own stride, since libtheora may
            // pad its rows. libyuv names formats by the little-endian word, so its ABGR lies in
            // memory as R, G, B, A, the order the other two players write.
            libyuv::I420ToABGR(a_roPlanes[0].data, a_roPlanes[0].stride, a_roPlanes[1].data, a_roPlanes[1].stride,
                               a_roPlanes[2].data, a_roPlanes[2].stride, vPixels.data(), int(c_uBenchWidth * 4),
                               int(c_uBenchWidth), int(c_uBenchHeight));
            ++uShown;
        });
        if (!bDecoded)
        {
            a_roState.SkipWithError("the clip does not decode");
            return;
        }
        benchmark::DoNotOptimize(vPixels.data());
    }
    _qBenchReport(a_roState, uShown);
}
BENCHMARK(BM_PlaybackBareLibtheoraLibyuv)->Unit(benchmark::kMillisecond)->Iterations(5);

// One 4:2:0 frame of the clip's first picture to RGBA.
struct qSBenchPlanes
{
    std::vector<uint8_t> m_vY, m_vCb, m_vCr;
    // The chroma planes have half the width and half the height: 640 x 360 beside 1280 x 720 for
    // luma. The conversions below read them with strides of 1280 and 640, so rows must follow each
    // other without padding.
    qSBenchPlanes() { qClipMakePicture(_qBenchClipOptions(), 5, m_vY, m_vCb, m_vCr); }
};

void BM_ConvertYuv420Kernel(benchmark::State& a_roState)
{
    qSBenchPlanes const o;
    std::vector<qCColor4u> vPixels(size_t(c_uBenchWidth) * c_uBenchHeight);
    for (auto _ : a_roState)
    {
        // The name says 422, but these are the same planes that the libyuv benchmark passes as
        // I420, with one chroma row for two luma rows. The output pitch of 5120 is in bytes,
        // although the vector counts pixels.
        qColorConversion::YUV422_TO_RGBA32(vPixels.data(), o.m_vY.data(), o.m_vCb.data(), o.m_vCr.data(), c_uBenchWidth,
                                           c_uBenchHeight, c_uBenchWidth * 4, c_uBenchWidth, c_uBenchWidth / 2);
        benchmark::DoNotOptimize(vPixels.data());
    }
}
BENCHMARK(BM_ConvertYuv420Kernel)->Unit(benchmark::kMicrosecond);

void BM_ConvertYuv420Libyuv(benchmark::State& a_roState)
{
    qSBenchPlanes const o;
    std::vector<uint8_t> vPixels(size_t(c_uBenchWidth) * c_uBenchHeight * 4);
    for (auto _ : a_roState)
    {
        libyuv::I420ToABGR(o.m_vY.data(), int(c_uBenchWidth), o.m_vCb.data(), int(c_uBenchWidth / 2), o.m_vCr.data(),
                           int(c_uBenchWidth / 2), vPixels.data(), int(c_uBenchWidth * 4), int(c_uBenchWidth),
                           int(c_uBenchHeight));
        benchmark::DoNotOptimize(vPixels.data());
    }
}
BENCHMARK(BM_ConvertYuv420Libyuv)->Unit(benchmark::kMicrosecond);
} // namespace

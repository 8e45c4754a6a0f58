// The sound library beside its peers, in one run: the mixer against real time
// (128 voices, half 3D, at 1.07 times their rate, into 1024-frame blocks), its
// resampling kernel against libsamplerate's linear converter, a WAV load from
// memory against memcpy of the same bytes, and an Ogg Vorbis load through the
// library against libvorbisfile called directly on the same file.
#include "Platform/Sound/PfSound.h"
#include "Platform/Sound/PfSoundMix.h"
#include "Platform/Sound/PfSound_testutil.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <memory>

namespace
{
    // At 48,000 frames a second a block of 1024 lasts about 21.3 ms. The ratio below makes a voice
    // consume 1.07 source frames for each output frame.
    constexpr unsigned c_uPfBenchBlock = 1024;
    constexpr double c_dPfBenchRatio = 1.07;

    // The capture sink is selected before the system is created, and the hooks are reset once init
    // is done. The caller owns the returned system and must release it.
    PfSoundSystem* _pfBenchCaptureSystem()
    {
        PfSoundTest::UseCaptureSink(true);
        PfSoundSystem* pSystem = nullptr;
        PfSoundSystemCreate(&pSystem);
        pSystem->init(128, PfInit::RightHanded3D, nullptr);
        PfSoundTest::ResetHooks();
        return pSystem;
    }

    const std::vector<uint8_t>& _pfBenchWav10MB()
    {
        // A stereo frame of 16-bit samples takes 4 bytes, so dividing 10 MB by 4 gives 2,621,440
        // frames. The file is slightly larger than 10 MB because of its header. It is made once
        // and shared by the load and the memcpy benchmark.
        static const std::vector<uint8_t> s_vWav =
            PfSoundTest::WriteWav(PfSoundTest::Sine(440.0, 48000, 10 * 1024 * 1024 / 4, 0.5f, 2), 2, 48000, 16);
        return s_vWav;
    }

    const std::vector<uint8_t>& _pfBenchOgg()
    {
        // Twenty seconds of stereo, encoded once. Both Ogg benchmarks take these same bytes, so
        // encoder differences cannot enter the comparison.
        static const std::vector<uint8_t> s_vOgg =
            PfSoundTest::EncodeOgg(PfSoundTest::Sine(440.0, 44100, 20 * 44100, 0.5f, 2), 2, 44100);
        return s_vOgg;
    }

    // Loads the file from memory into the mixer's format, whole, and lets it go.
    void _pfBenchLoad(benchmark::State& a_rState, const std::vector<uint8_t>& a_rvFile)
    {
        // One system serves all iterations, so its creation and release stay out of the measured
        // time, while creating and releasing the sound are part of it.
        PfSoundSystem* pSystem = _pfBenchCaptureSystem();
        for (auto _ : a_rState)
        {
            PfSound* pSound = nullptr;
            PfSoundTest::CreateFromMemory(pSystem, a_rvFile, PfMode::OneShot | PfMode::Is2D, &pSound);
            pSound->release();
        }
        // The rate is in bytes of the file as stored. For Ogg that means compressed bytes, which
        // matches how the direct libvorbisfile benchmark counts.
        a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(a_rvFile.size()));
        pSystem->release();
    }
}

static void BM_PfSoundMixer128Voices(benchmark::State& a_rState)
{
    PfSoundSystem* pSystem = _pfBenchCaptureSystem();
    const std::vector<float> vSine = PfSoundTest::Sine(440.0, 48000, 48000, 0.5f);
    PfSound* pSound2D = nullptr;
    PfSound* pSound3D = nullptr;
    // Both sounds loop, so a voice does not run out of samples however many blocks the benchmark
    // asks for.
    PfSoundTest::CreateFromMemory(pSystem, PfSoundTest::WriteWav(vSine, 1, 48000, 16), PfMode::Loop | PfMode::Is2D, &pSound2D);
    PfSoundTest::CreateFromMemory(pSystem, PfSoundTest::WriteWav(vSine, 1, 48000, 16),
                                  PfMode::Loop | PfMode::Is3D | PfMode::LinearRolloff, &pSound3D);
    for (int i = 0; i < 128; ++i)
    {
        PfChannel* pChannel = nullptr;
        // Even voices play the 2D sound and odd ones the 3D sound. They start paused so that rate,
        // position and distances are set before the voice is released into the mix.
        pSystem->playSound(-1, i % 2 ? pSound3D : pSound2D, true, &pChannel);
        pChannel->setFrequency(float(48000 * c_dPfBenchRatio));
        // Voices stand on a grid 16 wide and 8 deep. Voice 37 gets x = 5 - 8 = -3 and z = 2 + 1 =
        // 3. The farthest spot is about 11.3 from the origin, well inside the maximum distance of
        // 50.
        const PfVector oAt { float(i % 16) - 8.0f, 0.0f, float(i / 16) + 1.0f };
        pChannel->set3DAttributes(&oAt, nullptr);
        pChannel->set3DMinMaxDistance(1, 50);
        pChannel->setPaused(false);
    }
    // Two floats a frame, for the left and right channel.
    std::vector<float> vOut(2 * c_uPfBenchBlock);
    for (auto _ : a_rState)
    {
        PfSoundTest::MixFrames(pSystem, vOut.data(), c_uPfBenchBlock);
        benchmark::DoNotOptimize(vOut.data());
    }
    // Read after the loop, this shows whether all 128 voices were still playing. A lower number
    // would mean the timing covers less work than intended.
    int iPlaying = 0;
    pSystem->getChannelsPlaying(&iPlaying);
    a_rState.counters["voices"] = iPlaying;
    // Seconds of sound per second of mixing: the multiple of real time.
    a_rState.counters["x_realtime"] =
        benchmark::Counter(double(a_rState.iterations()) * c_uPfBenchBlock / 48000.0, benchmark::Counter::kIsRate);
    pSystem->release();
}
BENCHMARK(BM_PfSoundMixer128Voices);

static void BM_PfSoundResampleMono10s(benchmark::State& a_rState)
{
    const std::vector<float> vIn = PfSoundTest::Sine(440.0, 48000, 480000, 0.5f);
    // The step is fixed point with 32 fraction bits: 1.07 times 2^32, cut to 4,595,615,006. The
    // input position passed to the kernel uses the same scale.
    const uint64_t uStep = uint64_t(c_dPfBenchRatio * 4294967296.0);
    // The limit is the last sample's position, not the end of the input, so that interpolation
    // still has a following sample to read. 479,999 / 1.07 gives roughly 448,600 output frames.
    const uint64_t uOut = PfSoundMixFramesBefore(0, uint64_t(vIn.size() - 1) << 32, uStep);
    std::vector<float> vOut(2 * uOut);
    const float afGains[2] = { 1.0f, 1.0f };
    for (auto _ : a_rState)
    {
        // The position starts at 0 in each iteration so that each pass covers the same input.
        uint64_t uPos = 0;
        PfSoundMixMono(vIn.data(), uPos, uStep, uint32_t(uOut), afGains, vOut.data());
        benchmark::DoNotOptimize(vOut.data());
    }
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * int64_t(vIn.size()));
}
BENCHMARK(BM_PfSoundResampleMono10s)->Unit(benchmark::kMillisecond);

static void BM_PfSoundResampleMono10sSrcLinear(benchmark::State& a_rState)
{
    const std::vector<float> vIn = PfSoundTest::Sine(440.0, 48000, 480000, 0.5f);
    // The ratio is below 1, so fewer frames come out than go in and a buffer of the input's length
    // is enough. This side writes one channel, while the kernel above writes two.
    std::vector<float> vOut(vIn.size());
    int iError = 0;
    SRC_STATE* pState = src_new(SRC_LINEAR, 1, &iError);
    for (auto _ : a_rState)
    {
        // Each pass ends with end_of_input set, so the converter must be reset before it is given
        // the signal again from the start.
        src_reset(pState);
        SRC_DATA oData {};
        oData.data_in = vIn.data();
        oData.data_out = vOut.data();
        oData.input_frames = long(vIn.size());
        oData.output_frames = long(vOut.size());
        oData.end_of_input = 1;
        // libsamplerate wants output rate over input rate, the inverse of the mixer's step: 1 /
        // 1.07 is about 0.935.
        oData.src_ratio = 1.0 / c_dPfBenchRatio;
        src_process(pState, &oData);
        benchmark::DoNotOptimize(vOut.data());
    }
    src_delete(pState);
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * int64_t(vIn.size()));
}
BENCHMARK(BM_PfSoundResampleMono10sSrcLinear)->Unit(benchmark::kMillisecond);

static void BM_PfSoundWavLoad10MB(benchmark::State& a_rState)
{
    _pfBenchLoad(a_rState, _pfBenchWav10MB());
}
BENCHMARK(BM_PfSoundWavLoad10MB)->Unit(benchmark::kMillisecond);

static void BM_PfSoundWavLoad10MBMemcpy(benchmark::State& a_rState)
{
    const std::vector<uint8_t>& rvWav = _pfBenchWav10MB();
    std::vector<uint8_t> vCopy(rvWav.size());
    for (auto _ : a_rState)
    {
        std::memcpy(vCopy.data(), rvWav.data(), rvWav.size());
        benchmark::DoNotOptimize(vCopy.data());
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(rvWav.size()));
}
BENCHMARK(BM_PfSoundWavLoad10MBMemcpy)->Unit(benchmark::kMillisecond);

static void BM_PfSoundOggLoad(benchmark::State& a_rState)
{
    _pfBenchLoad(a_rState, _pfBenchOgg());
}
BENCHMARK(BM_PfSoundOggLoad)->Unit(benchmark::kMillisecond);

namespace
{
    // A read cursor over bytes it does not own. The vector must outlive the OggVorbis_File that
    // uses it.
    struct PfBenchOggSource
    {
        const std::vector<uint8_t>* pvBytes;
        size_t uAt;
    };

    // Follows fread's contract: it copies whole items only, returns how many, and gives 0 at the
    // end. With 10 bytes left and items of 4 bytes it copies 8 and returns 2. The item size must
    // not be 0, as it is a divisor.
    size_t _pfBenchOggRead(void* a_pOut, size_t a_uSize, size_t a_uCount, void* a_pSource)
    {
        auto& r = *static_cast<PfBenchOggSource*>(a_pSource);
        const size_t uCount = std::min(a_uCount, (r.pvBytes->size() - r.uAt) / a_uSize);
        std::memcpy(a_pOut, r.pvBytes->data() + r.uAt, uCount * a_uSize);
        r.uAt += uCount * a_uSize;
        return uCount;
    }

    int _pfBenchOggSeek(void* a_pSource, ogg_int64_t a_iOffset, int a_iWhence)
    {
        auto& r = *static_cast<PfBenchOggSource*>(a_pSource);
        // The base is the start, the current place or the end of the data, in fseek's terms. An
        // offset of 0 from the end puts the cursor at the size, from which the tell callback
        // reports the length.
        const int64_t iBase = a_iWhence == SEEK_SET ? 0 : a_iWhence == SEEK_CUR ? int64_t(r.uAt) : int64_t(r.pvBytes->size());
        r.uAt = size_t(iBase + a_iOffset);
        return 0;
    }

    long _pfBenchOggTell(void* a_pSource) { return long(static_cast<PfBenchOggSource*>(a_pSource)->uAt); }
}

static void BM_PfSoundOggLoadVorbisfile(benchmark::State& a_rState)
{
    const std::vector<uint8_t>& rvOgg = _pfBenchOgg();
    for (auto _ : a_rState)
    {
        PfBenchOggSource oSource { &rvOgg, 0 };
        OggVorbis_File oFile;
        // The close callback is null because the source is a local variable with nothing to close.
        // Seek and tell are supplied because ov_pcm_total needs a seekable stream.
        ov_open_callbacks(&oSource, &oFile, nullptr, 0, { &_pfBenchOggRead, &_pfBenchOggSeek, nullptr, &_pfBenchOggTell });
        const int iChannels = ov_info(&oFile, -1)->channels;
        const int64_t iTotal = ov_pcm_total(&oFile, -1);
        // A plain array new leaves the floats uninitialised, so no zero fill is added to the
        // measured time.
        std::unique_ptr<float[]> pOut(new float[size_t(iTotal) * size_t(iChannels)]);
        int64_t iAt = 0;
        for (;;)
        {
            float** ppPcm = nullptr;
            int iLink = 0;
            // Returns frames per channel, at most 4096, then 0 at the end or a negative value on
            // error; both of these end the loop. The samples stay in the decoder's own buffers, so
            // they are copied out before the next call.
            const long lCount = ov_read_float(&oFile, &ppPcm, 4096, &iLink);
            if (lCount <= 0)
                break;
            // Turns one array per channel into interleaved frames. In stereo, frame 3 of channel 1
            // lands at index 3 * 2 + 1 = 7.
            for (long i = 0; i < lCount; ++i)
                for (int c = 0; c < iChannels; ++c)
                    pOut[size_t(iAt + i) * size_t(iChannels) + size_t(c)] = ppPcm[c][i];
            iAt += lCount;
        }
        benchmark::DoNotOptimize(pOut.get());
        ov_clear(&oFile);
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(rvOgg.size()));
}
BENCHMARK(BM_PfSoundOggLoadVorbisfile)->Unit(benchmark::kMillisecond);

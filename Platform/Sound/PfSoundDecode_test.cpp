/*
 * Feeds small inputs built in memory through the public decoder calls and checks both the samples
 * and the result codes. The whole-file tests share one helper that opens the bytes by signature,
 * copies the layout and decodes to the end, so a bad input may fail at either step. Good inputs
 * come from the writers in PfSoundTest; bad ones are mostly good files with a few bytes cut or
 * changed at known offsets. The headerless PCM and huge-length tests call the decoder directly,
 * because they need a caller's layout or a look at the state between opening and decoding.
 */
#include "Platform/Sound/PfSoundDecode.h"
#include "Platform/Sound/PfSound_testutil.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <cstring>

namespace
{
    // Returns the first failure of the two steps. When opening fails, the channel, rate and frame
    // outputs keep the caller's values, so tests may read them only after an Ok.
    PfResult _pfDecodeTestAll(std::vector<uint8_t> a_vBytes, PfSoundFrames& a_rvFrames, uint32_t& a_ruChannels,
                              uint32_t& a_ruRate, uint64_t& a_ruFrames)
    {
        std::unique_ptr<PfSoundDecoder> pDecoder;
        // The moved vector converts to a PfSoundBytes that owns its buffer, so the decoder does
        // not depend on a_vBytes afterwards. The null layout selects detection by signature.
        PfResult iResult = PfSoundDecoderOpen(std::move(a_vBytes), nullptr, pDecoder);
        if (iResult != PfErr::Ok)
            return iResult;
        a_ruChannels = pDecoder->Channels();
        a_ruRate = pDecoder->Rate();
        return PfSoundDecodeAll(*pDecoder, c_uPfSoundMaxSampleFrames, a_rvFrames, a_ruFrames);
    }
}

TEST(PfSoundDecode, WavFormatsDecodeToTheirSamples)
{
    // Eight samples divide evenly into mono and stereo frames. They reach -1.0 but not +1.0, which
    // 16-bit data scaled by 32768 cannot hold: the highest code is 32767.
    const std::vector<float> vSource = { 0.0f, 0.5f, -0.5f, 0.25f, -1.0f, 0.75f, 0.125f, -0.25f };
    // The tolerance follows the step size of each format: coarse for 8 bits, very fine for 24, and
    // zero for 32-bit float, which must come back bit for bit in value.
    struct Row { int iBits; bool bFloat; int iChannels; int iRate; float fTolerance; };
    for (const Row& r : { Row { 8, false, 1, 22050, 1.0f / 64 }, Row { 16, false, 2, 48000, 1.0f / 30000 },
                          Row { 24, false, 1, 44100, 1.0f / 8000000 }, Row { 32, true, 2, 11025, 0.0f } })
    {
        SCOPED_TRACE(r.iBits);
        PfSoundFrames vFrames;
        uint32_t uChannels = 0, uRate = 0;
        uint64_t uFrames = 0;
        ASSERT_EQ(_pfDecodeTestAll(PfSoundTest::WriteWav(vSource, r.iChannels, r.iRate, r.iBits, r.bFloat), vFrames,
                                   uChannels, uRate, uFrames),
                  PfErr::Ok);
        EXPECT_EQ(uChannels, uint32_t(r.iChannels));
        EXPECT_EQ(uRate, uint32_t(r.iRate));
        // uFrames counts frames while vFrames counts floats: in stereo the 8 samples are 4 frames,
        // and the vector holds 8 + 2 floats. These asserts stop the test before the loops below
        // could index past the vector.
        ASSERT_EQ(uFrames, vSource.size() / size_t(r.iChannels));
        ASSERT_EQ(vFrames.size(), vSource.size() + size_t(r.iChannels));   // the guard frame repeats the last
        for (size_t i = 0; i < vSource.size(); ++i)
            EXPECT_NEAR(vFrames[i], vSource[i], r.fTolerance) << i;
        // The comparison is exact because the guard is a copy of decoded values. In stereo, floats
        // 8 and 9 must equal floats 6 and 7.
        for (int c = 0; c < r.iChannels; ++c)
            EXPECT_EQ(vFrames[vSource.size() + size_t(c)], vFrames[vSource.size() - size_t(r.iChannels) + size_t(c)]);
    }
}

TEST(PfSoundDecode, WavSkipsOtherChunksPaddingAndTakesFormatAfterData)
{
    std::vector<uint8_t> vData;
    // The cast to uint16_t keeps the two's complement bits, so -2000 is stored as 63536 and must
    // be read back as negative.
    for (int16_t i : { 1000, -2000, 3000 })
        PfSoundTest::PutLe(vData, uint16_t(i), 2);
    std::vector<uint8_t> vChunks;
    PfSoundTest::AppendChunk(vChunks, "LIST", { 'a', 'b', 'c' });     // odd size: one pad byte follows
    PfSoundTest::AppendChunk(vChunks, "data", vData);
    // Seven bytes is odd again, and this chunk stands between "data" and "fmt ". A reader that
    // forgot the pad byte, or stopped at "data", would not find the format.
    PfSoundTest::AppendChunk(vChunks, "junk", std::vector<uint8_t>(7, 0xff));
    PfSoundTest::AppendChunk(vChunks, "fmt ", PfSoundTest::FormatBody(1, 1, 8000, 2, 16));
    PfSoundFrames vFrames;
    uint32_t uChannels = 0, uRate = 0;
    uint64_t uFrames = 0;
    ASSERT_EQ(_pfDecodeTestAll(PfSoundTest::Riff(vChunks), vFrames, uChannels, uRate, uFrames), PfErr::Ok);
    EXPECT_EQ(uRate, 8000u);
    ASSERT_EQ(uFrames, 3u);
    EXPECT_FLOAT_EQ(vFrames[0], 1000.0f / 32768);
    EXPECT_FLOAT_EQ(vFrames[1], -2000.0f / 32768);
    EXPECT_FLOAT_EQ(vFrames[2], 3000.0f / 32768);
}

TEST(PfSoundDecode, MalformedWavFailsCleanly)
{
    const std::vector<uint8_t> vGood = PfSoundTest::WriteWav(std::vector<float>(64, 0.25f), 2, 48000, 16);
    // Builds a file whose chunks are complete, so that a row using it fails because of its format
    // fields and not because of a missing or cut chunk.
    auto fFormat = [](uint16_t a_uTag, uint16_t a_uChannels, uint32_t a_uRate, uint16_t a_uAlign, uint16_t a_uBits) {
        std::vector<uint8_t> v;
        PfSoundTest::AppendChunk(v, "fmt ", PfSoundTest::FormatBody(a_uTag, a_uChannels, a_uRate, a_uAlign, a_uBits));
        PfSoundTest::AppendChunk(v, "data", std::vector<uint8_t>(64, 0));
        return PfSoundTest::Riff(v);
    };
    // 64 stereo samples of 16 bits make 128 data bytes. The low byte of the size at offset 40 goes
    // from 128 to 130, with no carry into the next byte.
    std::vector<uint8_t> vDataPastEnd = vGood;
    vDataPastEnd[40] = uint8_t(vDataPastEnd[40] + 2);               // "data" claims two bytes more than there are
    std::vector<uint8_t> vHuge = vGood;
    // This size is odd, so adding its pad byte in 32 bits would wrap to 0 and appear to fit. The
    // length check has to hold without that wrap.
    std::memset(vHuge.data() + 40, 0xff, 4);                        // "data" of 2^32 - 1 bytes
    std::vector<uint8_t> vHugeFormat = vGood;
    std::memset(vHugeFormat.data() + 16, 0xfe, 4);                  // "fmt " of nearly 2^32 bytes
    std::vector<uint8_t> vNoFormat, vNoData, vEmptyData;
    PfSoundTest::AppendChunk(vNoFormat, "data", std::vector<uint8_t>(8, 0));
    PfSoundTest::AppendChunk(vNoData, "fmt ", PfSoundTest::FormatBody(1, 1, 8000, 2, 16));
    // Copied once vNoData has its format chunk, so the two differ just by the empty "data" chunk.
    vEmptyData = vNoData;
    PfSoundTest::AppendChunk(vEmptyData, "data", {});
    std::vector<uint8_t> vShortFormat;
    // Two bytes short of the 16 that a PCM format needs. The bytes also spell the unknown tag
    // 0x0101, so the expected FileBad requires the length to be judged before the tag.
    PfSoundTest::AppendChunk(vShortFormat, "fmt ", std::vector<uint8_t>(14, 1));
    PfSoundTest::AppendChunk(vShortFormat, "data", std::vector<uint8_t>(8, 0));
    struct Row { const char* szName; std::vector<uint8_t> vBytes; PfResult iExpected; };
    // The codes separate three kinds of failure: FileEof when a chunk claims more bytes than
    // follow, FileBad when the structure is incomplete or contradicts itself, and Format when the
    // input is of a kind not supported. The "3 channels" row keeps a matching block align of 6, so
    // the channel count alone decides its result.
    const Row aRows[] = {
        { "empty", {}, PfErr::Format },
        { "riff header only", std::vector<uint8_t>(vGood.begin(), vGood.begin() + 12), PfErr::FileBad },
        { "cut in the format chunk", std::vector<uint8_t>(vGood.begin(), vGood.begin() + 30), PfErr::FileEof },
        { "cut in the data", std::vector<uint8_t>(vGood.begin(), vGood.end() - 10), PfErr::FileEof },
        { "data past the file", vDataPastEnd, PfErr::FileEof },
        { "data of 4 GB", vHuge, PfErr::FileEof },
        { "format of 4 GB", vHugeFormat, PfErr::FileEof },
        { "no format chunk", PfSoundTest::Riff(vNoFormat), PfErr::FileBad },
        { "no data chunk", PfSoundTest::Riff(vNoData), PfErr::FileBad },
        { "no frame", PfSoundTest::Riff(vEmptyData), PfErr::FileBad },
        { "short format chunk", PfSoundTest::Riff(vShortFormat), PfErr::FileBad },
        { "0 channels", fFormat(1, 0, 8000, 0, 16), PfErr::FileBad },
        { "3 channels", fFormat(1, 3, 8000, 6, 16), PfErr::Format },
        { "rate 0", fFormat(1, 1, 0, 2, 16), PfErr::FileBad },
        { "block align not channels x bytes", fFormat(1, 2, 8000, 2, 16), PfErr::FileBad },
        { "12-bit integers", fFormat(1, 1, 8000, 2, 12), PfErr::Format },
        { "32-bit integers", fFormat(1, 1, 8000, 4, 32), PfErr::Format },
        { "16-bit float", fFormat(3, 1, 8000, 2, 16), PfErr::Format },
        { "compressed (tag 2)", fFormat(2, 1, 8000, 2, 16), PfErr::Format },
        { "mp3", { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xff, 0xfb, 0x90, 0x64 }, PfErr::Format },
    };
    for (const Row& r : aRows)
    {
        SCOPED_TRACE(r.szName);
        PfSoundFrames vFrames;
        uint32_t uChannels = 0, uRate = 0;
        uint64_t uFrames = 0;
        EXPECT_EQ(_pfDecodeTestAll(r.vBytes, vFrames, uChannels, uRate, uFrames), r.iExpected);
    }
}

TEST(PfSoundDecode, OggDecodesCloseToItsSource)
{
    for (int iChannels : { 1, 2 })
    {
        SCOPED_TRACE(iChannels);
        const std::vector<float> vSource = PfSoundTest::Sine(1000.0, 44100, 8820, 0.5f, iChannels);
        PfSoundFrames vFrames;
        uint32_t uChannels = 0, uRate = 0;
        uint64_t uFrames = 0;
        ASSERT_EQ(_pfDecodeTestAll(PfSoundTest::EncodeOgg(vSource, iChannels, 44100), vFrames, uChannels, uRate,
                                   uFrames),
                  PfErr::Ok);
        EXPECT_EQ(uChannels, uint32_t(iChannels));
        EXPECT_EQ(uRate, 44100u);
        ASSERT_EQ(uFrames, 8820u);
        // Vorbis is lossy, so the root mean square error over all samples is limited instead of
        // each sample. The loop runs over the source length and thus leaves out the guard frame.
        double dError = 0.0;
        for (size_t i = 0; i < vSource.size(); ++i)
            dError += (vFrames[i] - vSource[i]) * (vFrames[i] - vSource[i]);
        EXPECT_LT(std::sqrt(dError / double(vSource.size())), 0.02);
    }
}

TEST(PfSoundDecode, MalformedOggFailsCleanly)
{
    const std::vector<uint8_t> vGood = PfSoundTest::EncodeOgg(PfSoundTest::Sine(440.0, 22050, 22050, 0.5f), 1, 22050);
    // Keeps the cuts below, 60 bytes from the start and 1000 from the end, well inside the file.
    ASSERT_GT(vGood.size(), 4000u);
    // Long enough that the file opens and the damage is met while decoding.
    std::vector<uint8_t> vGarbled = PfSoundTest::EncodeOgg(PfSoundTest::Sine(440.0, 22050, 5 * 22050, 0.5f), 1, 22050);
    // Flipping bits in the middle breaks the checksum of an audio page, leaving the headers at the
    // front intact. The open asserted below proves that the failure expected later comes from
    // decoding.
    for (size_t i = vGarbled.size() / 2; i < vGarbled.size() / 2 + 64; ++i)
        vGarbled[i] ^= 0x5a;
    std::unique_ptr<PfSoundDecoder> pOpens;
    ASSERT_EQ(PfSoundDecoderOpen(vGarbled, nullptr, pOpens), PfErr::Ok);
    std::vector<uint8_t> vBadHeader = vGood;
    // The first Ogg page has 27 header bytes and one segment entry, so its packet starts at 28 and
    // byte 30 is the third byte of it.
    vBadHeader[30] ^= 0xff;                         // inside the identification packet
    const std::vector<uint8_t> vSurround = PfSoundTest::EncodeOgg(std::vector<float>(3 * 4096, 0.1f), 3, 22050);
    struct Row { const char* szName; std::vector<uint8_t> vBytes; };
    const Row aRows[] = {
        { "signature only", { 'O', 'g', 'g', 'S' } },
        { "cut in the headers", std::vector<uint8_t>(vGood.begin(), vGood.begin() + 60) },
        { "cut in the audio", std::vector<uint8_t>(vGood.begin(), vGood.end() - 1000) },
        { "garbled audio page", vGarbled },
        { "garbled header", vBadHeader },
        { "three channels", vSurround },
    };
    for (const Row& r : aRows)
    {
        SCOPED_TRACE(r.szName);
        PfSoundFrames vFrames;
        uint32_t uChannels = 0, uRate = 0;
        uint64_t uFrames = 0;
        // Requires a failure but no particular code, since the damage may be met while opening or
        // while decoding.
        EXPECT_NE(_pfDecodeTestAll(r.vBytes, vFrames, uChannels, uRate, uFrames), PfErr::Ok);
    }
}

TEST(PfSoundDecode, OggClaimingAHugeLengthGetsRoomForItsBytesOnly)
{
    // Several audio pages, so the last one's claim is not measured against the first's.
    std::vector<uint8_t> vOgg = PfSoundTest::EncodeOgg(PfSoundTest::Sine(440.0, 22050, 5 * 22050, 0.5f), 1, 22050);
    // The last page's granule position says how long the stream is: make it 2^40 frames.
    size_t uLast = vOgg.size() - 4;
    // Searches backwards from the last place where four bytes still fit, which finds the start of
    // the last page.
    while (uLast > 0 && std::memcmp(vOgg.data() + uLast, "OggS", 4) != 0)
        --uLast;
    ogg_page oPage;
    oPage.header = vOgg.data() + uLast;
    // An Ogg page header is 27 fixed bytes plus one per segment, with the segment count in byte
    // 26. The body is the rest of the file, as this is the last page.
    oPage.header_len = 27 + vOgg[uLast + 26];
    oPage.body = oPage.header + oPage.header_len;
    oPage.body_len = long(vOgg.size() - uLast) - oPage.header_len;
    // The granule position is 8 bytes at offset 6, low byte first. For 2^40 just the byte with i =
    // 5 becomes 1.
    for (int i = 0; i < 8; ++i)
        oPage.header[6 + i] = uint8_t((uint64_t(1) << 40) >> (8 * i));
    // libogg drops a page whose checksum does not match, so the changed position would be ignored
    // without this. The pointers lead into vOgg, which is therefore updated in place.
    ogg_page_checksum_set(&oPage);
    std::unique_ptr<PfSoundDecoder> pDecoder;
    ASSERT_EQ(PfSoundDecoderOpen(vOgg, nullptr, pDecoder), PfErr::Ok);
    EXPECT_GT(pDecoder->Frames(), uint64_t(1) << 39);
    PfSoundFrames vFrames;
    uint64_t uFrames = 0;
    PfSoundDecodeAll(*pDecoder, c_uPfSoundMaxSampleFrames, vFrames, uFrames);
    // The limit is 32 mono frames per input byte plus the guard frame: 10,000 bytes would allow
    // 320,001 floats, whatever length the stream claims. The decoding result is not tested here.
    EXPECT_LE(vFrames.capacity(), (32 * vOgg.size() + 1) * 1);
}

TEST(PfSoundDecode, RawPcmTakesItsLayoutFromTheCaller)
{
    std::vector<uint8_t> vBytes;
    for (int16_t i : { 16384, -16384, 8192, -8192 })
        PfSoundTest::PutLe(vBytes, uint16_t(i), 2);
    const PfRawFormat oStereo { 2, 32000, PfFormat_Pcm16 };
    std::unique_ptr<PfSoundDecoder> pDecoder;
    ASSERT_EQ(PfSoundDecoderOpen(vBytes, &oStereo, pDecoder), PfErr::Ok);
    EXPECT_EQ(pDecoder->Channels(), 2u);
    EXPECT_EQ(pDecoder->Rate(), 32000u);
    EXPECT_EQ(pDecoder->Frames(), 2u);
    float afOut[4];
    // Read counts frames, not floats: four are asked for and the input ends after two, which fill
    // all four floats. 16384 / 32768 gives 0.5 and -8192 / 32768 gives -0.25.
    ASSERT_EQ(pDecoder->Read(afOut, 4), 2);
    EXPECT_FLOAT_EQ(afOut[0], 0.5f);
    EXPECT_FLOAT_EQ(afOut[3], -0.25f);
    // Each layout has one fault: the channel count, the rate, or a sample format that raw input
    // does not take. These answer BadExInfo because the caller's description is wrong, not the
    // bytes.
    for (const PfRawFormat& rBad : { PfRawFormat { 3, 32000, PfFormat_Pcm16 }, PfRawFormat { 1, 0, PfFormat_Pcm16 },
                                     PfRawFormat { 1, 8000, PfFormat_PcmFloat } })
        EXPECT_EQ(PfSoundDecoderOpen(vBytes, &rBad, pDecoder), PfErr::BadExInfo);
    // A valid layout this time, so the single byte is blamed on the input: a mono 16-bit frame
    // needs two.
    const PfRawFormat oMono { 1, 8000, PfFormat_Pcm16 };
    EXPECT_EQ(PfSoundDecoderOpen(std::vector<uint8_t> { 1 }, &oMono, pDecoder), PfErr::FileBad);    // less than one frame
}

// The Theora decoder on clips made here: pacing at 1/60 s and 0.1 s, short
// clips shown whole, each chroma layout, YUV output, audio, and files that
// are not (whole) Ogg Theora.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Theora/qTheoraReference_testutil.h"
#include "Common/Theora/qTheoraVideoDecoder.h"
#include "tools/qClipMaker/qClipEncoder.h"

namespace
{
// Checks the decoder by playing small generated clips and comparing what comes out with what went
// in. A test makes a clip with Clip, stores its path in m_sLast and calls Play, which opens that
// path and steps to the end; the picture indices are read back from the pixels. The options given
// to Play must be those the clip was made with, since they set the buffer size and the place where
// the index is read. Other tests compare the pixels with a separate decode or offer damaged files.
class qCTheoraTest : public ::testing::Test
{
protected:
    std::string Clip(qSClipOptions const& a_ro, char const* a_szName)
    {
        std::string const s = m_oFolder / a_szName;
        // EXPECT only records a failed write; the path is returned all the same and the later open
        // shows the effect.
        EXPECT_TRUE(qClipWrite(s, a_ro));
        return s;
    }
    // Plays to the end in steps; the indices of the pictures shown, in order,
    // and, when asked, the pictures themselves.
    std::vector<unsigned int> Play(qCTheoraVideoDecoder& a_ro, qSClipOptions const& a_roClip, float a_fStep,
                                   unsigned int a_uOutput = qEVideoDecodeOutput::RGBA,
                                   std::vector<std::vector<uint8_t>>* a_pvPictures = nullptr)
    {
        std::vector<unsigned int> vuShown;
        // A failed open gives an empty list, which the size checks in the tests report.
        if (!a_ro.Open(qCTStr<char>(m_sLast.c_str()), a_roClip.m_bVorbis, a_uOutput))
            return vuShown;
        a_ro.Start(0.0f);
        // Sized for the whole frame, because the decoder writes the border around the picture too.
        std::vector<uint8_t> vPixels(size_t(a_roClip.m_uFrameWidth) * a_roClip.m_uFrameHeight * 4);
        // The bound on the steps ends the test even if the decoder never reports the end.
        for (unsigned int u = 0; u < 100000 && !a_ro.IsFinished(); ++u)
            if (a_ro.Progress(a_fStep, vPixels.data()) == qIVideoDecoder::NewPicture)
            {
                vuShown.push_back(qClipReadIndex(vPixels.data(), a_roClip.m_uFrameWidth, a_roClip));
                if (a_pvPictures)
                    a_pvPictures->push_back(vPixels);
            }
        // The decoder writes the pixels only when it returns NewPicture, so this is the last
        // picture shown, whatever number of steps followed it.
        m_vLastPixels = vPixels;
        return vuShown;
    }

    qCTestFolder m_oFolder;
    std::string m_sLast;
    std::vector<uint8_t> m_vLastPixels;
};
} // namespace

TEST_F(qCTheoraTest, AtSixtyUpdatesASecondEveryPictureShowsOnceInOrder)
{
    qSClipOptions const o;
    m_sLast = Clip(o, "default.ogv");
    qCTheoraVideoDecoder oDecoder;
    std::vector<unsigned int> const vuShown = Play(oDecoder, o, 1.0f / 60.0f);
    // ASSERT rather than EXPECT, since the loop below indexes 50 entries.
    ASSERT_EQ(vuShown.size(), 50u);
    for (unsigned int u = 0; u < 50; ++u)
        EXPECT_EQ(vuShown[u], u);
    EXPECT_EQ(oDecoder.GetDroppedCount(), 0u);
    // The frame has a border: 2 pixels at the left and 80 - 2 - 74 = 4 at the right, 2 at the top
    // and 48 - 2 - 44 = 2 at the bottom.
    EXPECT_EQ(oDecoder.GetBufferSize(), qCUInt2(80, 48));
    EXPECT_EQ(oDecoder.GetDisplaySize(), qCUInt2(74, 44));
    EXPECT_EQ(oDecoder.GetDisplayOffset(), qCUInt2(2, 2));
}

TEST_F(qCTheoraTest, TenthSecondStepsDropLatePicturesAndLowerPostProcessing)
{
    qSClipOptions const o;
    m_sLast = Clip(o, "default.ogv");
    qCTheoraVideoDecoder oDecoder;
    std::vector<unsigned int> const vuShown = Play(oDecoder, o, 0.1f);
    EXPECT_GE(vuShown.size(), 18u);
    EXPECT_LE(vuShown.size(), 22u);
    // Gaps between the indices are expected here, but a repeat or a step back is not.
    for (size_t u = 1; u < vuShown.size(); ++u)
        EXPECT_GT(vuShown[u], vuShown[u - 1]);
    // The clip has 50 pictures, so 18 to 22 shown leaves 28 to 32 dropped, above this bound.
    EXPECT_GT(oDecoder.GetDroppedCount(), 20u);
    // A drop takes the level down by one until it reaches 0, and nothing raises it again during
    // playback.
    EXPECT_EQ(oDecoder.GetPostProcessingLevel(), 0);
}

TEST_F(qCTheoraTest, ShortClipsAndEveryChromaLayoutShowEveryPicture)
{
    struct
    {
        unsigned int m_uChroma;
        unsigned int m_uPictures;
        // The last case adds a Vorbis stream, so the audio staging runs alongside the pictures and
        // must not cost any of them.
        bool m_bVorbis;
    } const aCases[] = {{420, 3, false}, {422, 12, false}, {444, 12, false}, {420, 12, true}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_uChroma);
        qSClipOptions o;
        o.m_uChroma = c.m_uChroma;
        o.m_uPictures = c.m_uPictures;
        o.m_bVorbis = c.m_bVorbis;
        m_sLast = Clip(o, "clip.ogv");
        qCTheoraVideoDecoder oDecoder;
        std::vector<unsigned int> const vuShown = Play(oDecoder, o, 1.0f / 60.0f);
        ASSERT_EQ(vuShown.size(), c.m_uPictures);
        EXPECT_EQ(vuShown.back(), c.m_uPictures - 1);
        // The ramp's top-right: strong blue difference is not red.
        std::vector<uint8_t> vY, vCb, vCr;
        qClipMakePicture(o, 0, vY, vCb, vCr);
        // The pixel at column 70, row 40 of an 80-wide frame, at byte (40 * 80 + 70) * 4 = 13080.
        // Byte 0 is red and byte 2 is blue, so chroma planes passed in the wrong order would show
        // here.
        uint8_t const* const p = &m_vLastPixels[(size_t(40) * 80 + 70) * 4];
        EXPECT_GT(int(p[2]), int(p[0])) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}

TEST_F(qCTheoraTest, PicturesMatchAnIndependentDecodeWithinOneAndTheSourceAbove30Db)
{
    for (unsigned int uChroma : {420u, 422u, 444u})
    {
        SCOPED_TRACE(uChroma);
        qSClipOptions o;
        o.m_uChroma = uChroma;
        o.m_uPictures = 12;
        m_sLast = Clip(o, "clip.ogv");
        std::vector<std::vector<uint8_t>> const vvReference = qTheoraReferenceDecode(m_sLast);
        std::vector<std::vector<uint8_t>> vvShown;
        qCTheoraVideoDecoder oDecoder;
        Play(oDecoder, o, 1.0f / 60.0f, qEVideoDecodeOutput::RGBA, &vvShown);
        ASSERT_EQ(vvReference.size(), 12u);
        // Both counts are asserted before the loop, which indexes the two lists in step.
        ASSERT_EQ(vvShown.size(), 12u);
        std::vector<uint8_t> vY, vCb, vCr;
        for (unsigned int uPicture = 0; uPicture < 12; ++uPicture)
        {
            std::vector<uint8_t> const& rvShown = vvShown[uPicture];
            ASSERT_EQ(rvShown.size(), vvReference[uPicture].size());
            // The largest difference over all bytes of the frame, border and alpha included; 1
            // leaves room for rounding.
            int iWorst = 0;
            for (size_t u = 0; u < rvShown.size(); ++u)
                iWorst = std::max(iWorst, std::abs(int(rvShown[u]) - int(vvReference[uPicture][u])));
            EXPECT_LE(iWorst, 1) << "picture " << uPicture;
            qClipMakePicture(o, uPicture, vY, vCb, vCr);
            // Chroma rows are 80 samples wide for 4:4:4 and 40 for the other two. Only 4:2:0
            // halves the height as well, hence the last shift in the call below.
            unsigned int const uCw = uChroma == 444 ? o.m_uFrameWidth : o.m_uFrameWidth / 2;
            std::vector<uint8_t> const vSource =
                qTheoraReferenceConvert(vY.data(), int(o.m_uFrameWidth), vCb.data(), vCr.data(), int(uCw), o.m_uFrameWidth,
                                        o.m_uFrameHeight, uChroma == 444 ? 0 : 1, uChroma == 420 ? 1 : 0);
            // The encoding is lossy, so the source is compared by signal-to-noise ratio, and over
            // the picture rectangle only.
            EXPECT_GE(qTheoraReferencePsnr(rvShown.data(), vSource.data(), o.m_uFrameWidth, o.m_uPicX, o.m_uPicY,
                                           o.m_uPicWidth, o.m_uPicHeight),
                      30.0)
                << "picture " << uPicture;
        }
    }
}

TEST_F(qCTheoraTest, YuvOutputKeepsGreyNeutral)
{
    qSClipOptions o;
    o.m_uPictures = 2;
    m_sLast = Clip(o, "grey.ogv");
    qCTheoraVideoDecoder oDecoder;
    ASSERT_EQ(Play(oDecoder, o, 1.0f / 60.0f, qEVideoDecodeOutput::YUV).size(), 2u);
    // Byte (10 * 80 + 10) * 4 = 3240, inside the picture, which begins at (2, 2).
    uint8_t const* const p = &m_vLastPixels[(size_t(10) * 80 + 10) * 4];   // a dark band of picture 1
    // In YUV output the first byte is luma, where 16 is video black. The next two are chroma,
    // where 128 means no colour, and alpha is opaque.
    EXPECT_NEAR(p[0], 16, 2);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_EQ(p[3], 255);
}

TEST_F(qCTheoraTest, FilesThatAreNotWholeOggTheoraAreRefused)
{
    qSClipOptions const o;
    m_sLast = Clip(o, "whole.ogv");
    std::ifstream oIn(m_sLast, std::ios::binary);
    std::string const sWhole((std::istreambuf_iterator<char>(oIn)), std::istreambuf_iterator<char>());
    qCTestFolder::Write(m_oFolder / "text.ogv", "not a video at all");
    // These 200 bytes still begin with the Ogg magic, so the file gets past that test and is
    // refused only when the data ends inside the headers.
    qCTestFolder::Write(m_oFolder / "headers.ogv", sWhole.substr(0, 200));
    // The same bytes in reverse no longer start with the magic.
    qCTestFolder::Write(m_oFolder / "flipped.ogv", std::string(sWhole.rbegin(), sWhole.rend()));
    for (char const* sz : {"text.ogv", "headers.ogv", "flipped.ogv", "missing.ogv"})
    {
        qCTheoraVideoDecoder oDecoder;
        EXPECT_FALSE(oDecoder.OpenFile(qCTStr<char>((m_oFolder / sz).c_str()), false)) << sz;
    }
    // Through the video: Start false, finished, no time.
    qIVideoDecoder::RegisterImplementation(&_qNewTheoraVideoDecoder, ".ogv"_qs, 0);
    qCVideo oVideo;
    oVideo.m_sPath = qCTStr<char>((m_oFolder / "text.ogv").c_str());
    EXPECT_FALSE(oVideo.Start(false, 0.0f));
    EXPECT_TRUE(oVideo.IsFinished());
    EXPECT_EQ(oVideo.GetCurrentTime(), -FLT_MAX);
    // The same video object is used again, so a failed start must not stand in the way of a good
    // one.
    oVideo.m_sPath = qCTStr<char>(m_sLast.c_str());
    ASSERT_TRUE(oVideo.Start(false, 0.0f));
    qCTResourcePtr<qCTexture> const pTexture = oVideo.CreateTexture();
    ASSERT_NE(pTexture.Get(), nullptr);
    // The texture has the frame width of 80, not the display width of 74.
    EXPECT_EQ(pTexture->GetWidth(), 80u);
    // 400 steps of 1/60 s allow about 6.7 seconds before the loop gives up.
    for (unsigned int u = 0; u < 400 && !oVideo.IsFinished(); ++u)
        oVideo.UpdateRendering(pTexture.Get(), 1.0f / 60.0f);
    EXPECT_TRUE(oVideo.IsFinished());
    oVideo.Stop(pTexture.Get());
    qIVideoDecoder::_qInitTermVideoDecoders(false);
}

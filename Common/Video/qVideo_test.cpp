// Videos with a scripted decoder: choosing a decoder by extension, the
// texture a video makes, uploads only for new pictures, looping, failures
// and a texture of another size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Video/qVideo.h"

namespace
{
// Answers the scripted results in turn, then End; writes grey 7 on a new picture.
class qCScriptedDecoder : public qIVideoDecoder
{
public:
    // Static because the registry's factory takes no arguments, so a test cannot reach the decoder
    // before it is made. Each test sets its own results; SetUp clears only the log.
    static std::vector<unsigned int> s_vuResults;
    static std::vector<std::string> s_vsLog;
    static qIVideoDecoder* New() { return new qCScriptedDecoder; }

    // Empty until opened, while the display values are fixed.
    qCUInt2 GetBufferSize() const override { return m_bOpen ? qCUInt2(4, 2) : qCUInt2(); }
    qCUInt2 GetDisplaySize() const override { return qCUInt2(3, 2); }
    qCUInt2 GetDisplayOffset() const override { return qCUInt2(1, 0); }
    bool OpenFile(qCTStr<char> const& a_rsPath, bool a_bAudio) override
    {
        // The number is the output format, so "open audio 1" means sound on and YUV.
        s_vsLog.push_back(std::string("open ") + (a_bAudio ? "audio " : "") + std::to_string(GetDecodeOutput()));
        // Such a path still ends in ".ogv", so a decoder is found and then fails to open, which is
        // a different case from finding none.
        m_bOpen = !a_rsPath.EndsWithInsensitive(".bad.ogv"_qs);
        return m_bOpen;
    }
    void CloseFile() override { m_bOpen = false; }
    // m_uNext is not reset, so a restarted decoder goes on in the script and does not repeat it.
    void StartPlayback(float a_fTime) override { s_vsLog.push_back("start " + std::to_string(int(a_fTime))); m_bEnded = false; }
    void StopPlayback() override {}
    unsigned int ProgressPlayback(qSTime const&, void* a_pPixels) override
    {
        unsigned int const u = m_uNext < s_vuResults.size() ? s_vuResults[m_uNext++] : unsigned(End);
        // 32 bytes are the whole buffer: 4 by 2 pixels of 4 bytes.
        if (u == NewPicture)
            std::memset(a_pPixels, 7, 32);
        m_bEnded = u == End;
        return u;
    }
    bool IsPlaybackFinished() const override { return m_bEnded; }

    bool m_bOpen = false;
    bool m_bEnded = false;
    size_t m_uNext = 0;
};
std::vector<unsigned int> qCScriptedDecoder::s_vuResults;
std::vector<std::string> qCScriptedDecoder::s_vsLog;

class qCVideoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is global, so it is saved and then emptied; the scripted decoder is the
        // only one these tests can find.
        m_vpSaved = g_vpVideoDecoderNew;
        m_vsSaved = g_vsVideoDecoderExt;
        m_viSaved = g_vsVideoDecoderPrio;
        qIVideoDecoder::_qInitTermVideoDecoders(false);
        qIVideoDecoder::RegisterImplementation(&qCScriptedDecoder::New, ".ogv"_qs, 0);
        qCScriptedDecoder::s_vsLog.clear();
    }
    void TearDown() override
    {
        // All three lists go back together, as their indices belong together.
        g_vpVideoDecoderNew = m_vpSaved;
        g_vsVideoDecoderExt = m_vsSaved;
        g_vsVideoDecoderPrio = m_viSaved;
    }
    qCTVector<qIVideoDecoder::tFactory> m_vpSaved;
    qCTVector<qCTString<char>> m_vsSaved;
    qCTVector<int> m_viSaved;
};
} // namespace

TEST_F(qCVideoTest, DecodersAreFoundByExtensionOrCookedName)
{
    // "a.ogv.txt" contains ".ogv." but does not end in ".gen", and "a.gen" has the ending but no
    // registered extension, so each half of the cooked rule is tested alone.
    struct
    {
        char const* m_szPath;
        bool m_bFound;
    } const aCases[] = {{"Videos/Intro.OGV", true}, {"_Cooking/a.ogv.0.gen", true}, {"a.mp4", false},
                        {"a.ogv.txt", false},       {"a.gen", false}};
    for (auto const& c : aCases)
    {
        qIVideoDecoder* const p = qIVideoDecoder::CreateImplementation(qCTStr<char>(c.m_szPath));
        EXPECT_EQ(p != nullptr, c.m_bFound) << c.m_szPath;
        delete p;
    }
}

TEST_F(qCVideoTest, TextureUploadsOnlyNewPicturesAndLoopsRestart)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCVideo oVideo;
    EXPECT_EQ(oVideo.CreateTexture().Get(), nullptr);     // no decoder yet
    EXPECT_FALSE(oVideo.Start(false, 0.0f));              // no path
    oVideo.m_sPath = "Videos/Intro.ogv"_qs;
    oVideo.m_uDecodeOutput = qEVideoDecodeOutput::YUV;
    oVideo.m_bLoop = true;
    // One result for each of the three updates below.
    qCScriptedDecoder::s_vuResults = {qIVideoDecoder::NewPicture, qIVideoDecoder::NoPicture, qIVideoDecoder::End};
    ASSERT_TRUE(oVideo.Start(true, 0.0f));
    qCTResourcePtr<qCTexture> const pTexture = oVideo.CreateTexture();
    ASSERT_NE(pTexture.Get(), nullptr);
    EXPECT_EQ(pTexture->m_oRequest, qCRscRequest(421));
    // Black in YUV: Y is 0, Cb and Cr are 128.
    EXPECT_EQ(*static_cast<qCColor4u*>(pTexture->GetRawPixels()), qCColor4u(0, 128, 128, 255));
    EXPECT_EQ(oVideo.GetDisplayRect(), qCIntRect(1, 0, 3, 2));
    // Drops what creating the texture logged, so that only the update's upload is compared.
    oLog.m_s.clear();
    oVideo.UpdateRendering(pTexture.Get(), 0.1f);
    EXPECT_EQ(oLog.m_s, "InstallTexture(2) ");
    oLog.m_s.clear();
    oVideo.UpdateRendering(pTexture.Get(), 0.1f);          // no new picture: no upload
    EXPECT_EQ(oLog.m_s, "");
    oVideo.UpdateRendering(pTexture.Get(), 0.1f);          // the end: a loop opens again at 0
    // The first pair comes from Start, the second from the loop, which must pass on the same audio
    // and output settings.
    EXPECT_EQ(qCScriptedDecoder::s_vsLog, (std::vector<std::string>{"open audio 1", "start 0", "open audio 1", "start 0"}));
    EXPECT_FALSE(oVideo.IsFinished());
    // Not 0.3: the restart sets the clock back after the step has been added.
    EXPECT_FLOAT_EQ(oVideo.GetCurrentTime(), 0.0f);
    oVideo.Stop(pTexture.Get());
    EXPECT_TRUE(oVideo.IsFinished());
    EXPECT_EQ(oVideo.GetCurrentTime(), -FLT_MAX);
}

// A texture of another size, or none, is never written: the picture goes to
// a scratch buffer and the video still reaches its end.
TEST_F(qCVideoTest, AnUnfitTextureIsLeftAloneAndTheVideoStillEnds)
{
    qCVideo oVideo;
    oVideo.m_sPath = "a.ogv"_qs;
    // Two results for three updates; the third finds the script used up and gets End.
    qCScriptedDecoder::s_vuResults = {qIVideoDecoder::NewPicture, qIVideoDecoder::NewPicture};
    ASSERT_TRUE(oVideo.Start(false, 0.0f));
    qCTexture oOther;
    // 2 by 2 against the decoder's 4 by 2, so the picture must not go into this texture.
    oOther._SetDimensions(qCUInt2(2, 2));
    oVideo.UpdateRendering(&oOther, 0.1f);
    oVideo.UpdateRendering(nullptr, 0.1f);
    EXPECT_EQ(oOther.GetRawPixels(), nullptr);
    EXPECT_FALSE(oVideo.IsFinished());
    oVideo.UpdateRendering(nullptr, 0.1f);
    EXPECT_TRUE(oVideo.IsFinished());
    // Three steps of 0.1: the clock also runs without a fitting texture, and the step that returns
    // End counts too.
    EXPECT_NEAR(oVideo.GetCurrentTime(), 0.3f, 1e-5f);

    qCVideo oBad;
    oBad.m_sPath = "x.bad.ogv"_qs;
    // The failed decoder is deleted again, so the video reports the same state as one never
    // started.
    EXPECT_FALSE(oBad.Start(false, 0.0f));
    EXPECT_TRUE(oBad.IsFinished());
    EXPECT_EQ(oBad.GetCurrentTime(), -FLT_MAX);
}

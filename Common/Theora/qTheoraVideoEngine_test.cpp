// A clip played in an engine run on the OpenGL back end: a test game advances
// the video by each frame's delta into its dynamic texture and draws the
// display rectangle 1:1 through the GLSL module; the engine's screenshots of
// chosen frames match references made from the tests' own decode, and the
// bands of each read the picture the pacing shows at that frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/GlEngine/qGlEngine_testutil.h"
#include "Common/GlEngine/qGlRenderWindow.h"
#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qGlobalFunction_testutil.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Theora/qTheoraReference_testutil.h"
#include "Common/Theora/qTheoraVideoDecoder.h"
#include "tools/qClipMaker/qClipEncoder.h"

namespace
{
// The recording game's state is made by its meta-class.
testing::Environment* const s_pTheoraEngineStartUp = testing::AddGlobalTestEnvironment(new qCUtilitiesStartUp);

constexpr int c_iTheoraEngineWidth = 320, c_iTheoraEngineHeight = 180;
constexpr int c_iTheoraEngineAtX = 150, c_iTheoraEngineAtY = 40;   // where the picture's top-left lands
uint8_t const c_au8TheoraEngineClear[3] = {40, 60, 90};

// The main window, taking the engine's screenshot before each present.
class qCTheoraShotWindow : public qCGlRenderWindow
{
public:
    void SwapBuffer() override
    {
        unsigned char* pPixels = nullptr;
        unsigned int uSize = 0;
        qIRenderModule::Get()->TakeScreenShotToMemory(pPixels, uSize);
        m_vvShots.emplace_back(pPixels, pPixels + uSize);
        qCBasicAllocator::Deallocate(pPixels);
        qCGlRenderWindow::SwapBuffer();
    }
    std::vector<std::vector<uint8_t>> m_vvShots;
};

class qCTheoraShotEngine : public qGlEngine
{
public:
    qCGlRenderWindow* _NewRenderWindow() override { return new qCTheoraShotWindow; }
    void _DeleteRenderWindow(qCGlRenderWindow* a_pWindow) override { delete a_pWindow; }
};

// Plays the video as the front end does: each update advances it by the
// frame delta, then the display rectangle is drawn 1:1 over the clear colour.
class qCTheoraVideoGame : public qCRecordingGame
{
public:
    using qCRecordingGame::qCRecordingGame;
    void PostUpdate(qSTime const& a_rt) override
    {
        qCRecordingGame::PostUpdate(a_rt);
        if (!m_pTexture.Get())
            return;
        m_fClock += a_rt.m_fDelta;
        m_vfClock.push_back(m_fClock);
        m_pVideo->UpdateRendering(m_pTexture.Get(), a_rt.m_fDelta);
        qIRenderModule& ro = *qIRenderModule::Get();
        ro.Clear(qCColor(c_au8TheoraEngineClear[0] / 255.0f, c_au8TheoraEngineClear[1] / 255.0f,
                         c_au8TheoraEngineClear[2] / 255.0f, 1.0f),
                 true, true, false);
        ro.BindShaderVariant(*m_pVariant);
        ro.ApplyParamsToShaderVariant(*m_pVariant, m_oParams, qIRenderModule::qCParamApplyHint());
        qGlDrawFullScreenTriangle();
        ro.UnBindShaderVariant(*m_pVariant);
    }

    qCVideo* m_pVideo = nullptr;
    qCTResourcePtr<qCTexture> m_pTexture;
    qCShaderVariant* m_pVariant = nullptr;
    qCShaderParamSet m_oParams;
    float m_fClock = 0.0f;                  // the frame deltas summed as the video sums them
    std::vector<float> m_vfClock;           // after each frame
};

// The fragment shader that draws the display rectangle at the window
// position 1:1 (window rows from the top) and discards the rest.
std::string _qTheoraEngineFragment(qCIntRect const& a_ro)
{
    return "uniform sampler2D u_video;\n"
           "out vec4 fragOutColor;\n"
           "void main()\n"
           "{\n"
           "    ivec2 p = ivec2(int(gl_FragCoord.x), " + std::to_string(c_iTheoraEngineHeight - 1) +
           " - int(gl_FragCoord.y)) - ivec2(" + std::to_string(c_iTheoraEngineAtX) + ", " +
           std::to_string(c_iTheoraEngineAtY) + ");\n"
           "    if (p.x < 0 || p.y < 0 || p.x >= " + std::to_string(a_ro.m_i2Size.m_iX) + " || p.y >= " +
           std::to_string(a_ro.m_i2Size.m_iY) + ")\n"
           "        discard;\n"
           "    fragOutColor = vec4(texelFetch(u_video, p + ivec2(" + std::to_string(a_ro.m_i2TopLeft.m_iX) + ", " +
           std::to_string(a_ro.m_i2TopLeft.m_iY) + "), 0).rgb, 1.0);\n"
           "}\n";
}

// The index of the picture shown after each of these playback times: the
// first update shows the first picture; a picture ending (k + 1) / fps
// before the time is late and skipped; the next one shows once the time is
// past the end of the one shown last.
std::vector<int> _qTheoraEngineExpected(std::vector<float> const& a_rvfClock, unsigned int a_uPictures, unsigned int a_uFps)
{
    std::vector<int> viShown;
    int iShown = -1;
    unsigned int uNext = 0;
    double dLastEnd = -1.0;
    for (float fClock : a_rvfClock)
    {
        double const dTime = fClock;
        while (uNext < a_uPictures && double(uNext + 1) / a_uFps < dTime)
            ++uNext;
        if (uNext < a_uPictures && dTime > dLastEnd)
        {
            iShown = int(uNext);
            dLastEnd = double(uNext + 1) / a_uFps;
            ++uNext;
        }
        viShown.push_back(iShown);
    }
    return viShown;
}
} // namespace

class qCTheoraEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_oRun.Begin())
            Q_GL_UNAVAILABLE("no window system, or no GL window on it");
        m_pEngine = new qCTheoraShotEngine;
        m_oRun.Run(*m_pEngine, [this] {
            m_pEngine->SetStartOptions(qCUInt2(c_iTheoraEngineWidth, c_iTheoraEngineHeight), false, qCTStr<char>(), true);
        });
        m_bStarted = true;
        qCRenderSettings::Grab().m_bCookedVariants = false;
        qIVideoDecoder::RegisterImplementation(&_qNewTheoraVideoDecoder, ".ogv"_qs, 0);
    }
    void TearDown() override
    {
        if (!m_bStarted)
            return;
        // The texture goes while its context does.
        m_oGame.m_oParams.Clear();
        m_oGame.m_pTexture._Set(nullptr);
        m_oVideo.Stop(nullptr);
        if (m_pEngine->GetMainGame())
            m_pEngine->UnregisterGame(m_oGame);
        if (m_pShader)
            qIRenderModule::Get()->UninstallShaderVariant(m_pShader->m_oVariant);
        m_oRun.End(m_pEngine, true);
        qCRenderSettings::Grab() = qCRenderSettings();
        qIVideoDecoder::_qInitTermVideoDecoders(false);
    }
    qCTheoraShotWindow& Main() const { return static_cast<qCTheoraShotWindow&>(*m_pEngine->GetMainRenderWindow()); }

    qCFakeEngineClock m_oClock;
    qCEngineSettingsFolder m_oFolder;
    qSEngineCallLog m_oLog;
    qCTheoraVideoGame m_oGame{m_oLog, "G"};
    qCVideo m_oVideo;
    std::unique_ptr<qCGlslTestShader> m_pShader;
    qCGlEngineTestRun m_oRun;
    qCTheoraShotEngine* m_pEngine = nullptr;
    bool m_bStarted = false;
};

TEST_F(qCTheoraEngineTest, ScreenshotsShowThePicturesThePacingChoosesAtTheirPlace)
{
    qSClipOptions const oClip;
    std::string const sClip = m_oFolder / "clip.ogv";
    ASSERT_TRUE(qClipWrite(sClip, oClip));
    std::vector<std::vector<uint8_t>> const vvReference = qTheoraReferenceDecode(sClip);
    ASSERT_EQ(vvReference.size(), oClip.m_uPictures);

    m_oVideo.m_sPath = qCTStr<char>(sClip.c_str());
    ASSERT_TRUE(m_oVideo.Start(false, 0.0f));
    m_oGame.m_pVideo = &m_oVideo;
    m_oGame.m_pTexture = m_oVideo.CreateTexture();
    ASSERT_NE(m_oGame.m_pTexture.Get(), nullptr);
    qCIntRect const oRect = m_oVideo.GetDisplayRect();
    EXPECT_EQ(oRect.m_i2TopLeft, qCInt2(2, 2));
    EXPECT_EQ(oRect.m_i2Size, qCInt2(74, 44));
    std::filesystem::create_directories(m_oFolder / "@shaders");
    qCTestFolder::Write(m_oFolder / "@shaders/video.gl.vx", c_szFullScreenVertex);
    qCTestFolder::Write(m_oFolder / "@shaders/video.gl.px", _qTheoraEngineFragment(oRect));
    m_pShader = std::make_unique<qCGlslTestShader>("video.px.ot", 0);
    ASSERT_TRUE(qIRenderModule::Get()->InstallShaderVariant(m_pShader->m_oVariant));
    m_oGame.m_pVariant = &m_pShader->m_oVariant;
    m_oGame.m_oParams.AddParamTexture(qCGfxId("u_video"))->SetValue(m_oGame.m_pTexture);
    m_pEngine->RegisterGame(m_oGame, true);
    m_oGame.Start(qSTime());

    // Frames of 1/30 s by the engine's clock (the limiter is off) until the
    // video ends; a frame period that no picture boundary shares.
    long long iNow = 1000000;
    unsigned int uFrames = 0;
    while (!m_oVideo.IsFinished() && uFrames < 200)
    {
        iNow += 33333;
        qCFakeEngineClock::Set(iNow);
        m_pEngine->MainStep();
        ++uFrames;
    }
    ASSERT_TRUE(m_oVideo.IsFinished());
    ASSERT_EQ(Main().m_vvShots.size(), uFrames);
    std::vector<int> const viExpected = _qTheoraEngineExpected(m_oGame.m_vfClock, oClip.m_uPictures, oClip.m_uFps);
    ASSERT_EQ(viExpected.size(), uFrames);

    qSTestImage oReference;
    for (unsigned int uFrame : {0u, 1u, 8u, 20u, uFrames - 1})
    {
        SCOPED_TRACE(uFrame);
        int const iPicture = viExpected[uFrame];
        ASSERT_GE(iPicture, 0);
        qSTestImage const oShot = qImageFromRgb(Main().m_vvShots[uFrame].data(), c_iTheoraEngineWidth, c_iTheoraEngineHeight);
        // The bands of the drawn rectangle, read as the clip's picture.
        qSClipOptions oAt = oClip;
        oAt.m_uPicX = c_iTheoraEngineAtX;
        oAt.m_uPicY = c_iTheoraEngineAtY;
        EXPECT_EQ(qClipReadIndex(oShot.vRgba.data(), c_iTheoraEngineWidth, oAt), unsigned(iPicture));
        // The reference: the clear colour, and the picture rectangle the clip
        // was made with, from the tests' own decode, at its place.
        oReference = qSTestImage::Filled(c_iTheoraEngineWidth, c_iTheoraEngineHeight, c_au8TheoraEngineClear[0],
                                         c_au8TheoraEngineClear[1], c_au8TheoraEngineClear[2]);
        for (unsigned int y = 0; y < oClip.m_uPicHeight; ++y)
            for (unsigned int x = 0; x < oClip.m_uPicWidth; ++x)
            {
                uint8_t const* const p = &vvReference[size_t(iPicture)][(size_t(y + oClip.m_uPicY) * oClip.m_uFrameWidth
                                                                         + x + oClip.m_uPicX) * 4];
                oReference.Set(c_iTheoraEngineAtX + int(x), c_iTheoraEngineAtY + int(y), p[0], p[1], p[2]);
            }
        EXPECT_TRUE(qMatchesReference(oShot, oReference, "qTheoraEngineFrame"));
    }
    // Every picture was on screen in order, none skipped at this pace.
    EXPECT_EQ(viExpected.back(), int(oClip.m_uPictures) - 1);
}

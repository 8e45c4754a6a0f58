/*
 * Drives the concrete GLSL module on a GL context and checks the GL module's work by three means:
 * the recorded GL calls, the state kept in the cache, and pixels read back and compared with
 * computed images. One fixture makes the module and can make a state cache current; the larger
 * screenshot, the class registration and the extension lookup do without it. To imitate a result
 * that does not arrive, a test puts its own function into the recorder's table after the query was
 * issued.
 */
#include "Common/GlEngine/qGlRenderModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qGlobalFunction_testutil.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Kernel/qTime.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qGpuTimer.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderStates.h"

namespace
{
// The utilities and reflection classes start once for the whole test program.
testing::Environment* const s_pGlEngineStartUp = testing::AddGlobalTestEnvironment(new qCUtilitiesStartUp);

// Collects the feed's properties.
class qCFeedMap : public qIInfoFeedParam
{
public:
    void AddFile(qCTStr<char> const&, qCTStr<char> const&, bool) override {}
    void AddProperty(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue) override
    {
        // A name fed twice keeps its last value. Integer properties end up here as text too, which
        // is why the texture size is compared with "8192".
        m_oValues[std::string(a_rsName.m_sz, a_rsName.GetLength())] = std::string(a_rsValue.m_sz, a_rsValue.GetLength());
    }
    std::map<std::string, std::string> m_oValues;
};

// A query result that never arrives.
void APIENTRY _NeverAvailable(GLuint, GLenum a_eName, GLuint* a_puValue)
{
    // Says 0, meaning not available, for whatever is asked, so _WaitForResult can only end by its
    // time limit.
    if (a_puValue)
        *a_puValue = 0;
    (void)a_eName;
}
void APIENTRY _NeverAvailable64(GLuint, GLenum, GLuint64* a_puValue)
{
    if (a_puValue)
        *a_puValue = 0;
}
} // namespace

// Adds a state cache to the module fixture. The module skips its cached states while
// g_pCurrentGlStates is null, so a test that checks states or blending calls UseStateCache, and
// does so once its module has been made.
class qIGlRenderModuleTest : public qCGlslModuleTest
{
protected:
    void TearDown() override
    {
        // The cache dies with the fixture, so the global pointer must let go of it first; a
        // pointer set to another cache is left alone.
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        qCGlslModuleTest::TearDown();
    }
    // A state cache made current, its first sends done.
    void UseStateCache()
    {
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
    }
    qCGlStates m_oStates;
};

TEST_F(qIGlRenderModuleTest, StartUpReadsTheContextTextsAndSettingsAndFeedsThem)
{
    // Must be built before Module(), since InitializeModule looks for the command line through its
    // singleton and asks for the option only there.
    qCCommandLine oCommandLine;
    char const* aszArgs[] = {"zorb", "-gputiming"};
    oCommandLine.Build(2, aszArgs);
    qCGlCallRecorder oRecorder;
    qCGlslRenderModule& roModule = Module("[Render]\nQueryMaxWaitMicroSec=2500\n");
    EXPECT_EQ(oRecorder.m_vsCalls.back(), qGlCallText("glReadBuffer", GL_NONE));
    EXPECT_TRUE(roModule.IsGpuTimingEnabled());
    EXPECT_EQ(roModule.GetQueryMaxWaitMicroSec(), 2500u);
    EXPECT_FALSE(g_bLowMemoryGPU);          // no display reports its memory here
    EXPECT_STREQ(roModule.GetName(), "GL render module");
    EXPECT_EQ(roModule.GetShaderExtension(), ".gl"_qs);
    // One call each for renderer, vendor and version. Counted before the feed checks, which call
    // GetString themselves.
    EXPECT_EQ(oRecorder.Count("glGetString"), 3u);

    qCFeedMap oFeed;
    roModule.AppendFeed(oFeed);
    EXPECT_EQ(oFeed.m_oValues["GlRenderer"], reinterpret_cast<char const*>(g_oGl.GetString(GL_RENDERER)));
    EXPECT_EQ(oFeed.m_oValues["GlVendor"], reinterpret_cast<char const*>(g_oGl.GetString(GL_VENDOR)));
    EXPECT_EQ(oFeed.m_oValues["GlVersion"], reinterpret_cast<char const*>(g_oGl.GetString(GL_VERSION)));
    EXPECT_NE(oFeed.m_oValues["GlExtensions"].find("GL_EXT_texture_filter_anisotropic"), std::string::npos);
    // Asked with count, because the index operator would add the missing name with an empty value.
    EXPECT_EQ(oFeed.m_oValues.count("FreeMemory (Kb)"), 0u);   // no memory-information extension
    EXPECT_EQ(oFeed.m_oValues["MaxTextureSize"], "8192");
    EXPECT_TRUE(glHasAnisotropic());

    // A changed file: each key present overwrites, an absent one is kept.
    qCTestFolder::Write(m_oFolder / "EngineSettings.ini", "[Render]\nEnableGpuTiming=0\n");
    // The new file has no wait limit, so 2500 stays from start-up, while its timing key overrules
    // the command line.
    roModule.ConfigFileModified();
    EXPECT_FALSE(roModule.IsGpuTimingEnabled());
    EXPECT_EQ(roModule.GetQueryMaxWaitMicroSec(), 2500u);
}

TEST_F(qIGlRenderModuleTest, AFullTriangleOn64By48PassesEverySampleOnce)
{
    // A loaded machine may take longer than the default 10 ms to draw.
    qCGlslRenderModule& roModule = Module("[Render]\nQueryMaxWaitMicroSec=10000000\n");
    qCShaderVariant& roVariant = Shader("color", c_szFullScreenVertex, c_szColorFragment);
    ASSERT_TRUE(roModule.InstallShaderVariant(roVariant));
    roModule.BindShaderVariant(roVariant);
    g_oGl.Viewport(0, 0, 64, 48);
    qCRenderQueryParams oQuery;
    roModule.BeginQuery(oQuery, true);
    EXPECT_EQ(oQuery.m_uState, 1u);
    EXPECT_EQ(roModule.GetPendingQueryCount(), 1u);
    EXPECT_NE(oQuery.m_uGlQuery, 0u);
    DrawFullScreenTriangle();
    roModule.EndQuery(oQuery);
    EXPECT_EQ(oQuery.m_uState, 2u);
    roModule.GetQueryValue(oQuery);
    EXPECT_EQ(oQuery.m_uState, 3u);
    // The triangle covers the whole viewport with one sample a pixel, so 64 x 48 = 3072 samples
    // pass.
    EXPECT_EQ(oQuery.m_uResult, 3072u);
    EXPECT_EQ(oQuery.m_uGlQuery, 0u);
    EXPECT_EQ(roModule.GetPendingQueryCount(), 0u);
    roModule.UnBindShaderVariant(roVariant);

    // Cancelling unlinks and frees the GL query; a query begun twice is listed once.
    qCRenderQueryParams oFirst, oSecond;
    roModule.BeginQuery(oFirst, true);
    roModule.EndQuery(oFirst);
    roModule.BeginQuery(oSecond, true);
    roModule.EndQuery(oSecond);
    // oFirst is still linked, so _LinkPending returns early: the count stays 2 and oSecond, linked
    // last, stays the head. Its old GL name is deleted and a new one made.
    roModule.BeginQuery(oFirst, true);
    roModule.EndQuery(oFirst);
    EXPECT_EQ(roModule.GetPendingQueryCount(), 2u);
    EXPECT_EQ(roModule.GetFirstPendingQuery(), &oSecond);
    // A restored context re-issues every pending query empty, so that its result arrives.
    {
        qCGlCallRecorder oRecorder;
        // The recorder starts after the queries were issued, so it counts only the two re-issues.
        // HardwareContextRestored clears each name before BeginQuery, hence no delete.
        roModule.HardwareContextRestored();
        EXPECT_EQ(oRecorder.Count("glBeginQuery"), 2u);
        EXPECT_EQ(oRecorder.Count("glEndQuery"), 2u);
        EXPECT_EQ(oRecorder.Count("glDeleteQueries"), 0u);   // the old names died with the context
    }
    EXPECT_EQ(roModule.GetPendingQueryCount(), 2u);
    EXPECT_NE(oFirst.m_uGlQuery, 0u);
    EXPECT_EQ(oFirst.m_uState, 2u);
    roModule.CancelQuery(oSecond);
    roModule.CancelQuery(oFirst);
    EXPECT_EQ(roModule.GetPendingQueryCount(), 0u);
    EXPECT_EQ(oFirst.m_uState, 0u);
    EXPECT_EQ(oFirst.m_uGlQuery, 0u);
}

TEST_F(qIGlRenderModuleTest, AQueryCancelledAfterALostContextDeletesNoName)
{
    // The lost context took the names; a new one may give them to other queries.
    qCGlslRenderModule& roModule = Module();
    qCRenderQueryParams oQuery;
    roModule.BeginQuery(oQuery, true);
    roModule.EndQuery(oQuery);
    roModule.HardwareContextLost();
    // The name is forgotten but the query stays pending, so it can still be re-issued or
    // cancelled.
    EXPECT_EQ(oQuery.m_uGlQuery, 0u);
    EXPECT_EQ(roModule.GetPendingQueryCount(), 1u);
    qCGlCallRecorder oRecorder;
    roModule.CancelQuery(oQuery);
    EXPECT_EQ(oRecorder.Count("glDeleteQueries"), 0u);
    EXPECT_EQ(roModule.GetPendingQueryCount(), 0u);
}

TEST_F(qIGlRenderModuleTest, AResultThatNeverArrivesIsGivenUpAfterTheWaitLimit)
{
    qCGlslRenderModule& roModule = Module();
    qCRenderQueryParams oQuery;
    roModule.BeginQuery(oQuery, true);
    roModule.EndQuery(oQuery);
    qCGlCallRecorder oRecorder;
    // Put in after EndQuery, so the query itself is a real one and only the polling is fooled.
    oRecorder.m_oReal.GetQueryObjectuiv = &_NeverAvailable;
    const long long iStart = qTime::GetUpTime();
    roModule.GetQueryValue(oQuery);
    const long long iWaited = qTime::GetUpTime() - iStart;
    EXPECT_EQ(oQuery.m_uState, 4u);
    EXPECT_EQ(oQuery.m_uResult, 0u);
    // The default limit is 10000 microseconds and the wait ends only once more than that has
    // passed, so a shorter wait would mean giving up early. The upper bound of two seconds leaves
    // room for a busy machine.
    EXPECT_GE(iWaited, 10000);
    EXPECT_LT(iWaited, 2000000);            // a bound, not a hang
    EXPECT_EQ(oQuery.m_uGlQuery, 0u);
    EXPECT_EQ(roModule.GetPendingQueryCount(), 0u);
    EXPECT_EQ(oRecorder.Count("glDeleteQueries"), 1u);
}

TEST_F(qIGlRenderModuleTest, GpuTimersMeasureOnlyWhenOnAndNeverWaitWithoutBound)
{
    qCGlslRenderModule& roModule = Module();
    qCGpuTimer oTimer("frame"_qs, nullptr);
    {
        // Without timing, each timer call returns before touching GL or the timer, so the ready
        // flag stays false too.
        qCGlCallRecorder oRecorder;     // off: nothing happens
        roModule.StartGpuTimer(oTimer);
        roModule.StopGpuTimer(oTimer);
        roModule.GetGpuTimerResults(oTimer);
        EXPECT_EQ(oRecorder.Total(), 0u);
        EXPECT_FALSE(oTimer.m_bResultsReady);
    }
    roModule.m_bGpuTiming = true;
    roModule.StartGpuTimer(oTimer);
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    roModule.StopGpuTimer(oTimer);
    EXPECT_FALSE(oTimer.m_bResultsReady);
    roModule.GetGpuTimerResults(oTimer);
    EXPECT_TRUE(oTimer.m_bResultsReady);
    EXPECT_GE(oTimer.m_dResultMs, 0.0);
    EXPECT_EQ(oTimer.m_au64BackEnd[0], 0u);
    EXPECT_EQ(oTimer.m_au64BackEnd[1], 0u);

    // Started, never stopped: 0 ms, ready.
    roModule.StartGpuTimer(oTimer);
    // A planted value: 0 afterwards shows that the result was written and not just left. The stop
    // word is 0 here, as StartGpuTimer dropped it, so no wait takes place.
    oTimer.m_dResultMs = 5.0;
    roModule.GetGpuTimerResults(oTimer);
    EXPECT_TRUE(oTimer.m_bResultsReady);
    EXPECT_EQ(oTimer.m_dResultMs, 0.0);

    // A stop time that never arrives: 0 ms, ready, after the limit.
    roModule.StartGpuTimer(oTimer);
    roModule.StopGpuTimer(oTimer);
    {
        qCGlCallRecorder oRecorder;
        oRecorder.m_oReal.GetQueryObjectuiv = &_NeverAvailable;
        oRecorder.m_oReal.GetQueryObjectui64v = &_NeverAvailable64;
        roModule.GetGpuTimerResults(oTimer);
        // Start and stop stamps are both deleted although the wait failed, so a timer given up
        // leaves no query behind.
        EXPECT_EQ(oRecorder.Count("glDeleteQueries"), 2u);
    }
    EXPECT_TRUE(oTimer.m_bResultsReady);
    EXPECT_EQ(oTimer.m_dResultMs, 0.0);
}

TEST_F(qIGlRenderModuleTest, TheWindowFramebufferGetsTheMainViewsViewportAndClearsOnlyWhatIsAsked)
{
    qCGlslRenderModule& roModule = Module();
    qSRenderCallLog oLog;
    qCRecordingRenderWindow oWindow(oLog);
    oWindow.SetPixelSize(qCUInt2(64, 48));
    qCRecordingRenderWindowMgr oManager(oLog);
    // SetRenderTarget takes the window from the single manager, so both must exist before the call
    // for the viewport to be 64 x 48.
    oManager.m_pWindow = &oWindow;
    qCGlCallRecorder oRecorder;
    roModule.SetRenderTarget(nullptr);
    // The whole list is compared: no target was bound before, so no status check of a framebuffer
    // comes ahead of these two calls.
    EXPECT_EQ(oRecorder.Joined(), qGlCallText("glBindFramebuffer", GL_FRAMEBUFFER, 0) + "\n" +
                                      qGlCallText("glViewport", 0, 0, 64, 48) + "\n");
    EXPECT_EQ(g_pGlCurRt, nullptr);

    // No flag: no clear, but the default states with depth writing are applied.
    UseStateCache();
    oRecorder.Clear();
    roModule.Clear(qCColor(1, 0, 0, 1), false, false, true);
    EXPECT_EQ(oRecorder.Count("glClear"), 0u);
    EXPECT_TRUE(m_oStates.IsDepthWriteEnabled());
    EXPECT_EQ(oRecorder.Count("glDepthMask"), 1u);
    roModule.Clear(qCColor(1, 0, 0, 1), true, true, false);
    EXPECT_EQ(oRecorder.Count("glClear"), 1u);
    // Colour and depth go in one GL call, and it comes last, since depth mask and clear values
    // must be set before it.
    EXPECT_EQ(oRecorder.m_vsCalls.back(), qGlCallText("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    EXPECT_EQ(m_oStates.GetClearColor(), qCColor(1, 0, 0, 1));
    EXPECT_EQ(m_oStates.GetClearDepth(), 1.0f);

    // On the window: the cleared colour is what the frame holds.
    g_oGl.Viewport(0, 0, c_iWidth, c_iHeight);
    roModule.Clear(qCColor(0, 1, 0, 1), true, false, false);
    const std::vector<unsigned char> vPixels = ReadFrame().vRgba;
    EXPECT_EQ(vPixels[0], 0);
    EXPECT_EQ(vPixels[1], 255);
}

TEST_F(qIGlRenderModuleTest, TheUiPassAndMaterialsSetTheStateCache)
{
    qCGlslRenderModule& roModule = Module();
    UseStateCache();
    // Values the UI pass has to undo; on a cache already holding the wanted ones the checks below
    // could pass without the pass doing anything.
    m_oStates.SetWireframeMode(true);
    m_oStates.SetZTest(2);
    m_oStates.SetFaceCulling(2);
    roModule.BeginRenderingUiOnView(qCUInt2(32, 16));
    EXPECT_EQ(m_oStates.GetZTest(), 0);
    EXPECT_FALSE(m_oStates.IsDepthWriteEnabled());
    EXPECT_TRUE(m_oStates.IsBlendEnabled());
    EXPECT_FALSE(m_oStates.IsAdditive());
    EXPECT_FALSE(m_oStates.IsWireframe());
    EXPECT_FALSE(m_oStates.IsAlphaTestEnabled());
    EXPECT_FALSE(m_oStates.IsPolygonOffsetFillEnabled());
    EXPECT_EQ(m_oStates.GetFaceCulling(), 0);
    EXPECT_EQ(m_oStates.GetBlendEquation(), 0);
    EXPECT_TRUE(m_oStates.IsTexture2dEnabled());
    EXPECT_FALSE(m_oStates.IsScissorEnabled());
    GLint aiViewport[4] = {};
    g_oGl.GetIntegerv(GL_VIEWPORT, aiViewport);
    // 32 x 16 is the size given to the UI pass, which sets it after binding the window and so has
    // the last word.
    EXPECT_EQ(aiViewport[2], 32);
    EXPECT_EQ(aiViewport[3], 16);

    qCMaterial oMaterial;
    qCRenderEffect oEffect;
    oMaterial.m_uAlphaMode = qCMaterial::AlphaMode::Binary;
    oMaterial.m_uFaceCulling = qCMaterial::CullFront;
    roModule.ApplyMaterial(oMaterial, oEffect);
    EXPECT_TRUE(m_oStates.IsAlphaTestEnabled());
    EXPECT_FALSE(m_oStates.IsWireframe());
    // The material's CullFront reaches the cache as 1 through a plain cast, so the material's
    // numbers and the cache's must agree.
    EXPECT_EQ(m_oStates.GetFaceCulling(), 1);
    oMaterial.m_bWireframe = true;
    oMaterial.m_uAlphaMode = qCMaterial::AlphaMode::Blend;
    roModule.ApplyMaterial(oMaterial, oEffect);
    EXPECT_TRUE(m_oStates.IsWireframe());
    EXPECT_TRUE(m_oStates.IsAlphaTestEnabled());   // wireframe leaves alpha test as it was
    roModule.UnApplyMaterial(oMaterial);
    EXPECT_FALSE(m_oStates.IsWireframe());
    oMaterial.m_bWireframe = false;
    // Out of wireframe the alpha mode counts again: Blend is not Binary, so the alpha test left on
    // since the first material goes off.
    roModule.ApplyMaterial(oMaterial, oEffect);
    EXPECT_FALSE(m_oStates.IsAlphaTestEnabled());
    roModule.PolygonOffsetFill(1.0f, 0.0f);
    EXPECT_TRUE(m_oStates.IsPolygonOffsetFillEnabled());
    roModule.PolygonOffsetFill(0.0f, 0.0f);
    EXPECT_FALSE(m_oStates.IsPolygonOffsetFillEnabled());
}

// The window's framebuffer and the UI pass each set the viewport to the whole
// (non-square) window over a stale one: a full-screen triangle drawn after
// either covers every pixel.
TEST_F(qIGlRenderModuleTest, TheWindowTargetAndTheUiPassCoverTheWholeWindow)
{
    qCGlslRenderModule& roModule = Module();
    qSRenderCallLog oLog;
    qCRecordingRenderWindow oWindow(oLog);
    // The window must report the context's real size, since SetRenderTarget takes the viewport
    // from it.
    oWindow.SetPixelSize(qCUInt2(c_iWidth, c_iHeight));
    qCRecordingRenderWindowMgr oManager(oLog);
    oManager.m_pWindow = &oWindow;
    UseStateCache();
    qCShaderVariant& roVariant = Shader("color", c_szFullScreenVertex, c_szColorFragment);
    ASSERT_TRUE(roModule.InstallShaderVariant(roVariant));
    struct Case
    {
        char const* m_szName;
        std::function<void()> m_fBegin;
        std::function<void()> m_fEnd;
    } const aCases[] = {
        {"WindowTarget", [&] { roModule.SetRenderTarget(nullptr); }, [] {}},
        {"UiPass", [&] { roModule.BeginRenderingUiOnView(qCUInt2(c_iWidth, c_iHeight)); },
         [&] { roModule.EndRenderingUiOnView(); }},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        roModule.Clear(qCColor(0, 0, 0, 1), true, false, false);
        // A leftover of 8 x 8 pixels. If the case did not set the viewport again, the triangle
        // would fill just that corner and the black from the clear would show elsewhere.
        g_oGl.Viewport(0, 0, 8, 8);
        c.m_fBegin();
        roModule.BindShaderVariant(roVariant);
        SetColor(roVariant, qCVec4(0.2f, 0.4f, 0.6f, 1.0f));
        DrawFullScreenTriangle();
        roModule.UnBindShaderVariant(roVariant);
        c.m_fEnd();
        // The colour set above, in bytes: 0.2 x 255 = 51, 0.4 x 255 = 102 and 0.6 x 255 = 153.
        EXPECT_TRUE(qMatchesReference(ReadFrame(), qSTestImage::Filled(c_iWidth, c_iHeight, 51, 102, 153),
                                      (std::string("GlCover") + c.m_szName).c_str()));
    }
}

// Blend mode 1 through the module's render states: a half-transparent quad
// over the top-left quarter of a known colour gives source x alpha +
// destination x (1 - alpha) there and leaves the rest. The window's own alpha
// is the context's: only the colours are compared.
TEST_F(qIGlRenderModuleTest, AlphaBlendingMatchesTheComputedBlend)
{
    qCGlslRenderModule& roModule = Module();
    UseStateCache();
    qCShaderVariant& roVariant = Shader("quad", c_szTopLeftQuadVertex, c_szColorFragment);
    ASSERT_TRUE(roModule.InstallShaderVariant(roVariant));
    float const afUnder[3] = {0.8f, 0.2f, 0.4f};
    float const afQuad[4] = {0.2f, 0.6f, 1.0f, 0.5f};
    roModule.Clear(qCColor(afUnder[0], afUnder[1], afUnder[2], 1.0f), true, false, false);
    // Clear applies default render states of its own, so the blend mode has to be set after it or
    // it would be overwritten.
    qCRenderStates oStates;
    oStates.m_uBlendMode = 1;
    roModule.ApplyRenderStates(oStates);
    roModule.BindShaderVariant(roVariant);
    SetColor(roVariant, qCVec4(afQuad[0], afQuad[1], afQuad[2], afQuad[3]));
    DrawTopLeftQuad();
    roModule.UnBindShaderVariant(roVariant);

    auto const Level = [](float a_f) { return uint8_t(std::lround(a_f * 255.0f)); };
    qSTestImage oReference =
        qSTestImage::Filled(c_iWidth, c_iHeight, Level(afUnder[0]), Level(afUnder[1]), Level(afUnder[2]));
    // Green as an example: 0.6 x 0.5 + 0.2 x (1 - 0.5) = 0.4, which is level 102. Level rounds to
    // the nearest byte instead of cutting off.
    uint8_t auBlend[3];
    for (int i = 0; i < 3; ++i)
        auBlend[i] = Level(afQuad[i] * afQuad[3] + afUnder[i] * (1.0f - afQuad[3]));
    for (int y = 0; y < c_iHeight / 2; ++y)
        for (int x = 0; x < c_iWidth / 2; ++x)
            oReference.Set(x, y, auBlend[0], auBlend[1], auBlend[2]);
    qSTestImage const oFrame = ReadFrame();
    // Copying the frame's own alpha into the reference makes alpha match by construction, so only
    // the colours can fail.
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
            oReference.At(x, y)[3] = oFrame.At(x, y)[3];
    EXPECT_TRUE(qMatchesReference(oFrame, oReference, "GlAlphaBlend"));
}

// A screenshot is the current viewport of the back buffer, top row first:
// the whole window, then its bottom-right quarter as the viewport.
TEST_F(qIGlRenderModuleTest, AScreenShotIsTheViewportTopRowFirst)
{
    qCGlslRenderModule& roModule = Module();
    UseStateCache();
    // Blue, with the top-left quarter red and the bottom-right one green (GL
    // counts rows from the bottom).
    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 255);
    m_oStates.SetClearColor(qCColor(0, 0, 1, 1));
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    // The scissor starts at half the height because GL counts from the bottom: that is the upper
    // half of the picture. A scissor limits a clear, so only this quarter turns red.
    m_oStates.EnableScisors(0, c_iHeight / 2, c_iWidth / 2, c_iHeight / 2);
    m_oStates.SetClearColor(qCColor(1, 0, 0, 1));
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    m_oStates.EnableScisors(c_iWidth / 2, 0, c_iWidth / 2, c_iHeight / 2);
    m_oStates.SetClearColor(qCColor(0, 1, 0, 1));
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    m_oStates.DisableScisors();
    for (int y = 0; y < c_iHeight / 2; ++y)
        for (int x = 0; x < c_iWidth / 2; ++x)
        {
            oReference.Set(x, y, 255, 0, 0);
            oReference.Set(x + c_iWidth / 2, y + c_iHeight / 2, 0, 255, 0);
        }

    struct Case
    {
        char const* m_szName;
        int m_iX, m_iY, m_iWidth, m_iHeight;   // GL's viewport
    } const aCases[] = {
        {"GlShotWindow", 0, 0, c_iWidth, c_iHeight},
        {"GlShotBottomRight", c_iWidth / 2, 0, c_iWidth / 2, c_iHeight / 2},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        g_oGl.Viewport(c.m_iX, c.m_iY, c.m_iWidth, c.m_iHeight);
        // The shape a caller is told before reading is the one read.
        EXPECT_EQ(roModule.GetScreenShotSize(), qCUInt2(unsigned(c.m_iWidth), unsigned(c.m_iHeight)));
        unsigned char* pPixels = nullptr;
        unsigned int uSize = 0;
        roModule.TakeScreenShotToMemory(pPixels, uSize);
        ASSERT_EQ(uSize, unsigned(c.m_iWidth * c.m_iHeight * 3));
        qSTestImage const oShot = qImageFromRgb(pPixels, c.m_iWidth, c.m_iHeight);
        qCBasicAllocator::Deallocate(pPixels);
        qSTestImage oExpected = qSTestImage::Filled(c.m_iWidth, c.m_iHeight, 0, 0, 0);
        // Turns GL's viewport into the image row of its upper edge. For the whole window that is
        // c_iHeight - c_iHeight = 0; for the bottom-right case it is c_iHeight - c_iHeight / 2,
        // the first row of the lower half.
        int const iTop = c_iHeight - (c.m_iY + c.m_iHeight);
        for (int y = 0; y < c.m_iHeight; ++y)
            for (int x = 0; x < c.m_iWidth; ++x)
            {
                uint8_t const* const p = oReference.At(c.m_iX + x, iTop + y);
                oExpected.Set(x, y, p[0], p[1], p[2]);
            }
        EXPECT_TRUE(qMatchesReference(oShot, oExpected, c.m_szName));
    }
}

TEST_F(qIGlRenderModuleTest, AViewHoldsOneFramebufferNameUntilUninstalled)
{
    qCGlslRenderModule& roModule = Module();
    qCGfxView oView;
    qCGlCallRecorder oRecorder;
    ASSERT_TRUE(roModule.InstallGfxView(oView));
    ASSERT_NE(oView.m_pPlatformData, nullptr);
    const int32_t iName = *static_cast<int32_t*>(oView.m_pPlatformData);
    EXPECT_GT(iName, 0);
    EXPECT_TRUE(roModule.UninstallGfxView(oView));
    EXPECT_EQ(oView.m_pPlatformData, nullptr);
    EXPECT_EQ(oRecorder.Count("glDeleteFramebuffers"), 1u);
    // After a context loss the name is gone with the context: nothing to delete.
    ASSERT_TRUE(roModule.InstallGfxView(oView));
    // Set by hand to imitate a loss; the handle's memory is still freed, and only the GL delete is
    // left out.
    oView.m_bContextLost = true;
    oRecorder.Clear();
    EXPECT_TRUE(roModule.UninstallGfxView(oView));
    EXPECT_EQ(oRecorder.Count("glDeleteFramebuffers"), 0u);
    // The uninstall before set m_pPlatformData to null, so this returns true at once.
    EXPECT_TRUE(roModule.UninstallGfxView(oView));   // twice: nothing more
}

TEST(qIGlRenderModuleScreenShot, A1280By720ShotIs2764800BytesTopRowFirst)
{
    qCGlTestContext oContext;
    if (!oContext.Create(1280, 720))
        Q_GL_UNAVAILABLE("no GL context: " << oContext.GetError());
    // Made without the fixture and its state cache, so the picture is drawn with GL calls
    // directly. The shot itself goes by the viewport and the back buffer alone.
    qCGlslRenderModule oModule;
    oModule.InitializeModule();
    g_oGl.Viewport(0, 0, 1280, 720);
    // Top half red, bottom half blue.
    g_oGl.Enable(GL_SCISSOR_TEST);
    g_oGl.Scissor(0, 360, 1280, 360);
    g_oGl.ClearColor(1, 0, 0, 1);
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    g_oGl.Scissor(0, 0, 1280, 360);
    g_oGl.ClearColor(0, 0, 1, 1);
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    g_oGl.Disable(GL_SCISSOR_TEST);
    unsigned char* pPixels = nullptr;
    unsigned int uSize = 0;
    oModule.TakeScreenShotToMemory(pPixels, uSize);
    ASSERT_NE(pPixels, nullptr);
    // 1280 x 720 x 3 bytes = 2764800, with no padding between rows.
    EXPECT_EQ(uSize, 2764800u);
    EXPECT_EQ(pPixels[0], 255);
    EXPECT_EQ(pPixels[2], 0);
    // The last three bytes are the bottom-right pixel: red at uSize - 3 is 0 and blue at uSize - 1
    // is 255.
    EXPECT_EQ(pPixels[uSize - 3], 0);
    EXPECT_EQ(pPixels[uSize - 1], 255);
    qCBasicAllocator::Deallocate(pPixels);
}

TEST(qIGlRenderModuleClasses, BothModulesAreRegisteredUnderTheirIdsAndParents)
{
    struct SCase
    {
        unsigned int uId;
        char const* szName;
        unsigned int uParent;
    };
    // Each row gives an id, its class name and the parent's id; the second row's parent is the
    // first row's class, which ties the two into one chain.
    for (SCase const& rCase : {SCase{27180112u, "qIGlRenderModule", 27170018u}, SCase{27110118u, "qCGlslRenderModule", 27180112u}})
    {
        qIMetaClass* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(rCase.uId);
        ASSERT_NE(p, nullptr) << rCase.szName;
        EXPECT_EQ(std::string(p->GetName().m_sz, p->GetName().GetLength()), rCase.szName);
        ASSERT_NE(p->GetSuperClass(), nullptr);
        EXPECT_EQ(p->GetSuperClass(), qCMetaClassLister::GrabInstance().TryFindMetaClass(rCase.uParent));
    }
}

// Each module takes a singleton when constructed and clears it when destroyed:
// reflection may make none of them, and the GL module base is abstract.
TEST(qIGlRenderModuleClasses, ReflectionMakesNoModule)
{
    struct SCase
    {
        unsigned int uId;
        bool bAbstract;
    };
    for (SCase const& rCase : {SCase{27180112u, true}, SCase{27110118u, false}, SCase{27251691u, false}})
    {
        SCOPED_TRACE(rCase.uId);
        auto* const p = static_cast<qCMetaClass*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(rCase.uId));
        ASSERT_NE(p, nullptr);
        // Only the GL module base carries the abstract flag, yet none of the three has a construct
        // function: the flag alone would not keep reflection from making the other two.
        EXPECT_EQ(p->HasFlag(qIMetaItem::c_uFlagAbstract), rCase.bAbstract);
        EXPECT_EQ(p->m_pfDefaultConstruct, nullptr);
        EXPECT_EQ(p->m_pfCopyConstruct, nullptr);
    }
}

// Asking before any context exists must not read through empty entries.
TEST(qGlExtensions, WithoutAContextNothingIsOffered)
{
    qGlClearDispatch();
    EXPECT_FALSE(qGlHasExtension("GL_EXT_texture_filter_anisotropic"));
    // The answer is not checked: an earlier test in the same program may already have fixed it at
    // yes. What matters is that the call copes with empty entries and does not keep a no, which
    // the last line would catch.
    glHasAnisotropic();
    qCGlTestContext oContext;
    if (!oContext.Create(64, 64))
        Q_GL_UNAVAILABLE("no GL context: " << oContext.GetError());
    EXPECT_TRUE(glHasAnisotropic());
}

/*
 * Checks render targets against a live OpenGL context in two ways: the first test compares the
 * text of recorded GL calls, the second compares pixels. Both tests start from the fixture, which
 * brings up the module, publishes a state cache through g_pCurrentGlStates and builds targets with
 * a chosen number of colours and an optional depth. The cache and the bound-target pointer are
 * globals, so the teardown has to clear them before the fixture's own members go. Texture contents
 * are read back through the module and compared channel by channel.
 */
#include "Common/Render/qRenderTarget.h"

#include <gtest/gtest.h>

#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlTexture.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderStates.h"

namespace
{
// The second output is the complement of the first, so swapped or doubled attachments show up as
// wrong pixels: 0.2, 0.4, 0.6 in the first gives 0.8, 0.6, 0.4 in the second.
constexpr char c_szRenderTargetTwoColors[] =
    "uniform vec4 u_color;\n"
    "out vec4 fragOutColor;\n"
    "out vec4 fragOutColor2;\n"
    "void main() { fragOutColor = u_color; fragOutColor2 = vec4(1.0) - u_color; }\n";
// Texel for pixel: the bound texture drawn 1:1 from the viewport's origin.
constexpr char c_szRenderTargetFetch[] =
    "uniform sampler2D u_tex;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = texelFetch(u_tex, ivec2(gl_FragCoord.xy), 0); }\n";

class qCGlRenderTargetTest : public qCGlslModuleTest
{
protected:
    void TearDown() override
    {
        // Targets and surfaces leave through the module while it and the context live.
        if (m_pModule)
        {
            // Targets go before textures because a target holds resource pointers to its colour
            // textures, and dropping it can release the last reference to them.
            g_oRenderTargetLibrary.FlushPendingResources();
            g_oTextureLibrary.FlushPendingResources();
        }
        // The cache is a member of this fixture, so a pointer left behind would dangle in the next
        // test. A pointer that someone else has set is left alone.
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        g_pGlCurRt = nullptr;
        qCGlslModuleTest::TearDown();
    }
    qCGlslRenderModule& ModuleWithStates()
    {
        qCGlslRenderModule& r = Module();
        // The cache is initialised before it is published, so nothing reaches it through the
        // global pointer in a half-set state.
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        return r;
    }
    static qCTResourcePtr<qCRenderTarget> Target(unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uColors,
                                                 bool a_bDepth)
    {
        qCTResourcePtr<qCRenderTarget> p = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), qCRscRequest::Default);
        // The locker spans the size, the colours and the depth. The first test relies on this
        // grouping: it expects one framebuffer and one bind for the whole set, not one for each
        // texture.
        qCRscLocker oLock(p.Get());
        p->Create(qCUInt2(a_uWidth, a_uHeight));
        for (unsigned int u = 0; u < a_uColors; ++u)
            p->CreateColor(qSTexturePixelFormat::RGBA8, u);
        if (a_bDepth)
            p->CreateDepth(qSTexturePixelFormat::Depth, false);
        return p;
    }
    static GLuint Name(qCTResourcePtr<qCTexture> const& a_rp)
    {
        // The cast is unchecked, so the texture must already be installed by the GL module.
        return static_cast<qCGlTexture const*>(a_rp->m_pApi)->m_uName;
    }
    static std::string Attach(GLenum a_eAttachment, GLuint a_uName)
    {
        // Builds the expected call in the recorder's own text form, so whole strings can be
        // compared. A name of 0 stands for detaching the slot.
        return qGlCallText("glFramebufferTexture2D", GL_FRAMEBUFFER, a_eAttachment, GL_TEXTURE_2D, a_uName, 0);
    }
    // The texture's pixels as the module reads them back (first row at the top).
    std::vector<uint8_t> Pixels(qCTResourcePtr<qCTexture> const& a_rp)
    {
        // Four bytes per texel whatever the texture's format, since depth is read back as grey in
        // the same layout. A 16 by 8 texture needs 512 bytes.
        std::vector<uint8_t> v(size_t(a_rp->GetWidth()) * a_rp->GetHeight() * 4, 0);
        m_pModule->GetTextureBufferFromVideoMemory(*a_rp, v.data(), unsigned(v.size()));
        return v;
    }
    static size_t CountNot(std::vector<uint8_t> const& a_v, uint8_t a_uR, uint8_t a_uG, uint8_t a_uB)
    {
        // Counts pixels, not channels, and lets each channel be off by 1 for rounding. Alpha is
        // not compared. The size must be a multiple of four.
        size_t uBad = 0;
        for (size_t i = 0; i < a_v.size(); i += 4)
            uBad += std::abs(a_v[i] - a_uR) > 1 || std::abs(a_v[i + 1] - a_uG) > 1 || std::abs(a_v[i + 2] - a_uB) > 1;
        return uBad;
    }

    qCGlStates m_oStates;
};
} // namespace

TEST_F(qCGlRenderTargetTest, OneFramebufferPerSizedTargetAndOnlyChangedSlotsReattached)
{
    // One target is taken through its whole life here: request, sizing, resize, binding, slot
    // changes, loss and reinstall. The recorder is cleared between steps so that each count covers
    // its own step.
    qCGlslRenderModule& roModule = ModuleWithStates();
    qCGlCallRecorder oRecorder;
    qCTResourcePtr<qCRenderTarget> pUnsized = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), qCRscRequest::Default);
    EXPECT_EQ(oRecorder.Count("glGenFramebuffers"), 0u);    // installed, but nothing to make yet
    EXPECT_EQ(pUnsized->m_uFramebuffer, 0u);

    oRecorder.Clear();
    qCTResourcePtr<qCRenderTarget> pTarget = Target(16, 8, 1, true);
    qCRenderTarget& r = *pTarget;
    ASSERT_NE(r.m_uFramebuffer, 0u);
    EXPECT_EQ(oRecorder.Count("glGenFramebuffers"), 1u);
    std::string const sBind = qGlCallText("glBindFramebuffer", GL_FRAMEBUFFER, r.m_uFramebuffer);
    EXPECT_EQ(std::count(oRecorder.m_vsCalls.begin(), oRecorder.m_vsCalls.end(), sBind), 1);
    EXPECT_EQ(std::count(oRecorder.m_vsCalls.begin(), oRecorder.m_vsCalls.end(), Attach(GL_COLOR_ATTACHMENT0, Name(r.GetColor(0)))), 1);
    EXPECT_EQ(std::count(oRecorder.m_vsCalls.begin(), oRecorder.m_vsCalls.end(), Attach(GL_DEPTH_ATTACHMENT, Name(r.GetDepth()))), 1);

    // A resize reinstalls with the same framebuffer.
    GLuint const uFramebuffer = r.m_uFramebuffer;
    oRecorder.Clear();
    EXPECT_TRUE(r.UpdateSizeIfNeeded(qCUInt2(32, 16)));
    EXPECT_EQ(oRecorder.Count("glGenFramebuffers"), 0u);
    EXPECT_EQ(r.m_uFramebuffer, uFramebuffer);
    // Two attachments: the resized colour texture and the resized depth texture.
    EXPECT_EQ(oRecorder.Count("glFramebufferTexture2D"), 2u);

    // The first bind attaches what the record lacks and writes to slot 0.
    oRecorder.Clear();
    roModule.SetRenderTarget(&r);
    EXPECT_EQ(g_pGlCurRt, &r);
    // The joined text fixes the order as well as the calls: bind, attach, draw buffers, status
    // check, viewport.
    EXPECT_EQ(oRecorder.Joined(), sBind + "\n" + Attach(GL_COLOR_ATTACHMENT0, Name(r.GetColor(0))) + "\n" +
                                      Attach(GL_DEPTH_ATTACHMENT, Name(r.GetDepth())) + "\n" +
                                      qGlCallText("glDrawBuffers", 1, nullptr) + "\n" +
                                      qGlCallText("glCheckFramebufferStatus", GL_FRAMEBUFFER) + "\n" +
                                      qGlCallText("glViewport", 0, 0, 32, 16) + "\n");
    // Nothing changed: nothing attached, colour writing off until the states say.
    oRecorder.Clear();
    roModule.SetRenderTarget(&r);
    EXPECT_EQ(oRecorder.Count("glFramebufferTexture2D"), 0u);
    EXPECT_NE(std::find(oRecorder.m_vsCalls.begin(), oRecorder.m_vsCalls.end(), qGlCallText("glDrawBuffers", 0, nullptr)),
              oRecorder.m_vsCalls.end());
    EXPECT_NE(std::find(oRecorder.m_vsCalls.begin(), oRecorder.m_vsCalls.end(), qGlCallText("glReadBuffer", GL_NONE)),
              oRecorder.m_vsCalls.end());
    // A new slot 1: only it is attached, writing up to it.
    r.CreateColor(qSTexturePixelFormat::RGBA8, 1);
    oRecorder.Clear();
    roModule.SetRenderTarget(&r);
    EXPECT_EQ(oRecorder.Count("glFramebufferTexture2D"), 1u);
    // (the status check of the target bound before, then the bind)
    EXPECT_EQ(oRecorder.m_vsCalls[2], Attach(GL_COLOR_ATTACHMENT1, Name(r.GetColor(1))));
    // The count is the highest attached slot plus one, so attaching slot 1 alone still gives 2 and
    // keeps slot 0 written.
    EXPECT_EQ(oRecorder.m_vsCalls[3], qGlCallText("glDrawBuffers", 2, nullptr));
    // Emptied: texture 0 on it, and no colour texture attached by the call.
    qCTResourcePtr<qCTexture> const pSecond = r.GetColor(1);
    // pSecond keeps the texture alive while the slot is empty, so the same one can be linked again
    // below.
    r.LinkColor(qCTResourcePtr<qCTexture>(), 1);
    oRecorder.Clear();
    roModule.SetRenderTarget(&r);
    EXPECT_EQ(oRecorder.m_vsCalls[2], Attach(GL_COLOR_ATTACHMENT1, 0));
    EXPECT_EQ(oRecorder.m_vsCalls[3], qGlCallText("glDrawBuffers", 0, nullptr));
    EXPECT_EQ(oRecorder.m_vsCalls[4], qGlCallText("glReadBuffer", GL_NONE));

    // The render states write to the bound target's colour count.
    r.LinkColor(pSecond, 1);
    // With slot 1 filled again the bound target has two colours, which is where the draw buffer
    // count of 2 below comes from.
    roModule.SetRenderTarget(&r);
    qCRenderStates oStates;
    // This mode is expected to add source to destination on buffer 0, both with a factor of one.
    oStates.m_uBlendMode = 3;
    oRecorder.Clear();
    roModule.ApplyRenderStates(oStates);
    EXPECT_NE(std::find(oRecorder.m_vsCalls.begin(), oRecorder.m_vsCalls.end(), qGlCallText("glDrawBuffers", 2, nullptr)),
              oRecorder.m_vsCalls.end());
    EXPECT_NE(std::find(oRecorder.m_vsCalls.begin(), oRecorder.m_vsCalls.end(),
                        qGlCallText("glBlendFunci", 0, GL_ONE, GL_ONE)),
              oRecorder.m_vsCalls.end());

    // A lost context forgets the name and deletes nothing; the bound pointer goes too.
    oRecorder.Clear();
    EXPECT_TRUE(r.UninstallResource(true));
    EXPECT_EQ(oRecorder.Count("glDeleteFramebuffers"), 0u);
    EXPECT_EQ(r.m_uFramebuffer, 0u);
    EXPECT_EQ(g_pGlCurRt, nullptr);
    EXPECT_EQ(r.m_apAttachedColors[0].Get(), nullptr);
    // The name was zeroed by the loss, so installing has to generate a new one, and the ordinary
    // uninstall then deletes it. The recorder is not cleared in between, so the counts run from
    // the loss onwards.
    EXPECT_TRUE(r.InstallResource());
    EXPECT_EQ(oRecorder.Count("glGenFramebuffers"), 1u);
    EXPECT_TRUE(r.UninstallResource(false));
    EXPECT_EQ(oRecorder.Count("glDeleteFramebuffers"), 1u);
}

TEST_F(qCGlRenderTargetTest, PassesDrawIntoTargetsThatTheWindowThenSamples)
{
    qCGlslRenderModule& roModule = ModuleWithStates();
    qSRenderCallLog oLog;
    qCRecordingRenderWindow oWindow(oLog);
    oWindow.SetPixelSize(qCUInt2(c_iWidth, c_iHeight));
    qCRecordingRenderWindowMgr oManager(oLog);
    oManager.m_pWindow = &oWindow;
    qCShaderVariant& roColor = Shader("rtcolor", c_szFullScreenVertex, c_szColorFragment);
    qCShaderVariant& roQuad = Shader("rtquad", c_szTopLeftQuadVertex, c_szColorFragment);
    qCShaderVariant& roTwo = Shader("rttwo", c_szFullScreenVertex, c_szRenderTargetTwoColors);
    qCShaderVariant& roFetch = Shader("rtfetch", c_szFullScreenVertex, c_szRenderTargetFetch);
    // An assertion, not an expectation: drawing with a shader that failed to install would only
    // add misleading pixel failures.
    for (qCShaderVariant* p : {&roColor, &roQuad, &roTwo, &roFetch})
        ASSERT_TRUE(roModule.InstallShaderVariant(*p));

    // Colour and depth: a full-screen colour, then the top-left quarter another.
    qCTResourcePtr<qCRenderTarget> pTarget = Target(128, 64, 1, true);
    roModule.SetRenderTarget(pTarget.Get());
    roModule.Clear(qCColor(0, 0, 0, 1), true, true, false);
    roModule.BindShaderVariant(roColor);
    SetColor(roColor, qCVec4(0.2f, 0.4f, 0.6f, 1.0f));
    DrawFullScreenTriangle();
    roModule.BindShaderVariant(roQuad);
    SetColor(roQuad, qCVec4(1.0f, 0.8f, 0.0f, 1.0f));
    DrawTopLeftQuad();

    // The window shows it 1:1 from its bottom-left corner.
    roModule.SetRenderTarget(nullptr);
    GLint aiViewport[4] = {};
    // Unbinding the target has to bring back the window's viewport, not leave the 128 pixel width
    // of the target.
    g_oGl.GetIntegerv(GL_VIEWPORT, aiViewport);
    EXPECT_EQ(aiViewport[2], c_iWidth);
    roModule.Clear(qCColor(0, 0, 0, 1), true, false, false);
    // The viewport is cut to the target's size so that gl_FragCoord stays within 0 to 127 and 0 to
    // 63, and every fetch hits an existing texel.
    g_oGl.Viewport(0, 0, 128, 64);
    roModule.BindShaderVariant(roFetch);
    g_oGl.ActiveTexture(GL_TEXTURE0);
    static_cast<qCGlTexture const*>(pTarget->GetColor(0)->m_pApi)->Bind();
    DrawFullScreenTriangle();
    roModule.UnBindShaderVariant(roFetch);
    // Image rows count from the top while the target sits at the window's bottom-left, so it fills
    // the last 64 rows. Its upper 32 rows and left 64 columns hold the quad's 1.0, 0.8, 0.0 as
    // 255, 204, 0; the rest holds 51, 102, 153.
    qSTestImage oExpected = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0);
    for (int y = c_iHeight - 64; y < c_iHeight; ++y)
        for (int x = 0; x < 128; ++x)
            if (x < 64 && y < c_iHeight - 32)
                oExpected.Set(x, y, 255, 204, 0);
            else
                oExpected.Set(x, y, 51, 102, 153);
    EXPECT_TRUE(qMatchesReference(ReadFrame(), oExpected, "qGlRenderTargetSampled"));

    // The cleared depth reads back as the depth grey of a stored 1.
    float const fDepth = 1.0f;
    // The formula must be evaluated in float. Exactly, the divisor would be 0.2 and the grey 12750
    // & 0xFF = 206, but floats near 5000 step by 1/2048, so it becomes about 0.2002 and the result
    // is 12737 & 0xFF = 193.
    int const iGrey = static_cast<int>((1000.0f / ((2.0f * fDepth - 1.0f) * -4999.9f + 5000.1f)) / 100.0f * 255.0f) & 0xFF;
    EXPECT_EQ(CountNot(Pixels(pTarget->GetDepth()), uint8_t(iGrey), uint8_t(iGrey), uint8_t(iGrey)), 0u);

    // Two colours through the two first outputs, then again after a view resize.
    qCGfxView oView;
    oView.SetSize(qCUInt2(128, 64));
    // Starts at 1 by 1 so that the first size update from the view has a change to report.
    qCTResourcePtr<qCRenderTarget> pTwo = Target(1, 1, 2, false);
    EXPECT_TRUE(pTwo->UpdateSizeIfNeeded(oView, 1.0f, false));
    for (unsigned int uPass = 0; uPass < 2; ++uPass)
    {
        roModule.SetRenderTarget(pTwo.Get());
        // The states are applied after the bind, because a bind that attaches nothing leaves
        // colour writing off until they set the draw buffers again.
        roModule.ApplyRenderStates(qCRenderStates());
        roModule.BindShaderVariant(roTwo);
        qCVec4 const vColor = uPass == 0 ? qCVec4(0.2f, 0.4f, 0.6f, 1.0f) : qCVec4(0.8f, 0.0f, 1.0f, 1.0f);
        SetColor(roTwo, vColor);
        DrawFullScreenTriangle();
        roModule.UnBindShaderVariant(roTwo);
        unsigned int const uWidth = uPass == 0 ? 128 : 64, uHeight = uPass == 0 ? 64 : 32;
        for (unsigned int u = 0; u < 2; ++u)
        {
            qCTResourcePtr<qCTexture> const& rp = pTwo->GetColor(u);
            EXPECT_EQ(rp->GetWidth(), uWidth);
            EXPECT_EQ(rp->GetHeight(), uHeight);
            // Slot 1 expects the complement: 204, 153, 102 in the first pass and 51, 255, 0 in the
            // second.
            qCVec4 const v = u == 0 ? vColor : qCVec4(1.0f - vColor.m_fX, 1.0f - vColor.m_fY, 1.0f - vColor.m_fZ, 0.0f);
            EXPECT_EQ(CountNot(Pixels(rp), uint8_t(std::lround(v.m_fX * 255)), uint8_t(std::lround(v.m_fY * 255)),
                               uint8_t(std::lround(v.m_fZ * 255))),
                      0u)
                << "pass " << uPass << ", colour " << u;
        }
        roModule.SetRenderTarget(nullptr);
        oView.SetSize(qCUInt2(64, 32));
        // The first pass shrinks the view from 128 by 64 to 64 by 32 and must report a change; the
        // second sets the same size again and must not.
        EXPECT_EQ(pTwo->UpdateSizeIfNeeded(oView, 1.0f, false), uPass == 0);
    }
}

/*
 * Drives the state cache through sequences of setters and compares the GL calls that come out, in
 * order, with the expected text. These tests use a call recorder and a newly constructed cache.
 * Steps within a test build on each other, because the cache's record carries over; clearing the
 * recorder starts a new stretch of calls and leaves that record alone. The last test uses a real
 * context instead and asks the driver whether it holds what the cache recorded, which a recorder
 * cannot show.
 */
#include "Common/GlEngine/qGlStates.h"

#include <gtest/gtest.h>

#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/Math/qRect.h"
#include "Common/Render/qRenderStates.h"

namespace
{
// The cache on a recorder with no driver behind it: every call is counted.
class qCGlStatesTest : public ::testing::Test
{
protected:
    void SetUp() override { m_oRecorder.m_oReal = qCGlDispatch(); }

    qCGlCallRecorder m_oRecorder;
    // New for each test, so a sequence starts from the construction values: blend on and additive,
    // depth writes on, depth test and culling off.
    qCGlStates m_oStates;
};
} // namespace

TEST_F(qCGlStatesTest, InitSendsTheAlphaBlendFunctionBlendOffAndDepthWritesOff)
{
    m_oStates.Init();
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glBlendFunci", 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) + "\n" +
                                        qGlCallText("glDisable", GL_BLEND) + "\n" +
                                        qGlCallText("glDepthMask", GL_FALSE) + "\n");
    EXPECT_TRUE(m_oStates.IsInitialized());
    EXPECT_FALSE(m_oStates.IsTexture2dEnabled());
    EXPECT_FALSE(m_oStates.IsAdditive());
    EXPECT_FALSE(m_oStates.IsDepthWriteEnabled());
    // Once initialised, depth writing off and a second Init send nothing.
    m_oRecorder.Clear();
    // The second Init finds the alpha function, blend off and depth writes off already recorded,
    // so its setters return before their calls.
    m_oStates.SetDepthWrite(false);
    m_oStates.Init();
    EXPECT_EQ(m_oRecorder.Total(), 0u);
}

TEST_F(qCGlStatesTest, DepthTestSendsOnlyChanges)
{
    m_oStates.SetZTest(2);
    m_oStates.SetZTest(2);
    EXPECT_EQ(m_oRecorder.Joined(),
              qGlCallText("glEnable", GL_DEPTH_TEST) + "\n" + qGlCallText("glDepthFunc", GL_LEQUAL) + "\n");
    // The order of the cases matters: each function differs from the one before it, starting from
    // mode 2 above. Mode 2 stands between 4 and 77 because both of those give GL_GEQUAL, and side
    // by side the second would send nothing. The depth test stays enabled throughout, so no
    // glEnable appears.
    struct
    {
        int iMode;
        GLenum eFunc;
    } const aCases[] = {{1, GL_LESS}, {3, GL_GREATER}, {5, GL_EQUAL}, {4, GL_GEQUAL}, {2, GL_LEQUAL}, {77, GL_GEQUAL}};
    for (auto const& c : aCases)
    {
        m_oRecorder.Clear();
        m_oStates.SetZTest(c.iMode);
        EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glDepthFunc", c.eFunc) + "\n") << c.iMode;
    }
    // An unknown mode after 4 is the same function: nothing more.
    m_oStates.SetZTest(4);
    m_oRecorder.Clear();
    m_oStates.SetZTest(6);
    EXPECT_EQ(m_oRecorder.Total(), 0u);
    // The recorder is still empty after the check above, so the single glDisable comes from the
    // first of these two calls.
    m_oStates.SetZTest(0);
    m_oStates.SetZTest(0);
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glDisable", GL_DEPTH_TEST) + "\n");
    m_oRecorder.Clear();
    m_oStates.SetZTest(5);
    EXPECT_EQ(m_oRecorder.Joined(),
              qGlCallText("glEnable", GL_DEPTH_TEST) + "\n" + qGlCallText("glDepthFunc", GL_EQUAL) + "\n");
}

TEST_F(qCGlStatesTest, BlendModesLeaveTheLastFunctionAndRepeatNothing)
{
    m_oStates.Init();
    m_oRecorder.Clear();
    // From the alpha function left by Init, three setters send two calls: the repeated one-one
    // finds its flag set.
    m_oStates.BlendModeAdditive();
    m_oStates.BlendModeOneOne();
    m_oStates.BlendModeOneOne();
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glBlendFunci", 0, GL_SRC_ALPHA, GL_ONE) + "\n" +
                                        qGlCallText("glBlendFunci", 0, GL_ONE, GL_ONE) + "\n");
    EXPECT_TRUE(m_oStates.IsOneOne());
    EXPECT_FALSE(m_oStates.IsAdditive());
    m_oRecorder.Clear();
    m_oStates.BlendModeAdditive(false);     // one-one is not additive: nothing sent
    EXPECT_EQ(m_oRecorder.Total(), 0u);
    EXPECT_FALSE(m_oStates.IsOneOne());
    // The second additive call is dropped as a repeat. BlendModeAlpha then sends its function and
    // clears the alpha test recorded just before it.
    m_oStates.BlendModeAdditive(true);
    m_oStates.BlendModeAdditive();
    m_oStates.SetEnableAlphaTest(true);
    m_oStates.BlendModeAlpha();
    EXPECT_FALSE(m_oStates.IsAlphaTestEnabled());
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glBlendFunci", 0, GL_SRC_ALPHA, GL_ONE) + "\n" +
                                        qGlCallText("glBlendFunci", 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) + "\n");
    m_oRecorder.Clear();
    // One of these five calls is sent: 0 is the construction value, the second 3 is a repeat, and
    // 4 and -1 lie outside the table and leave 3 recorded.
    m_oStates.SetBlendEquation(0);          // recorded add
    m_oStates.SetBlendEquation(3);
    m_oStates.SetBlendEquation(3);
    m_oStates.SetBlendEquation(4);          // past the table: ignored
    m_oStates.SetBlendEquation(-1);
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glBlendEquationi", 0, GL_MAX) + "\n");
    EXPECT_EQ(m_oStates.GetBlendEquation(), 3);
}

TEST_F(qCGlStatesTest, ScissorCullingOffsetAndClearValues)
{
    m_oStates.EnableScisors(qCIntRect());   // empty: off, as a new context has it
    m_oStates.EnableScisors(qCIntRect(0, 0, 0, 0));
    EXPECT_EQ(m_oRecorder.Total(), 0u);
    m_oStates.EnableScisors(qCIntRect(1, 2, 3, 0));   // only one side empty: on
    m_oStates.EnableScisors(1, 2, 3, 4);
    m_oStates.DisableScisors();
    m_oStates.DisableScisors();
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glEnable", GL_SCISSOR_TEST) + "\n" +
                                        qGlCallText("glScissor", 1, 2, 3, 0) + "\n" +
                                        qGlCallText("glScissor", 1, 2, 3, 4) + "\n" +
                                        qGlCallText("glDisable", GL_SCISSOR_TEST) + "\n");
    m_oRecorder.Clear();
    // The first call repeats the recorded 0. Mode 1 enables culling and picks front faces, 2
    // changes just the face, and the ignored 3 leaves 2 recorded, so the last call has something
    // to disable.
    m_oStates.SetFaceCulling(0);
    m_oStates.SetFaceCulling(1);
    m_oStates.SetFaceCulling(2);
    m_oStates.SetFaceCulling(3);            // unknown: ignored
    m_oStates.SetFaceCulling(0);
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glEnable", GL_CULL_FACE) + "\n" +
                                        qGlCallText("glCullFace", GL_FRONT) + "\n" +
                                        qGlCallText("glCullFace", GL_BACK) + "\n" +
                                        qGlCallText("glDisable", GL_CULL_FACE) + "\n");
    m_oRecorder.Clear();
    // The switches for fill and line go out once; the offset values are not recorded and go out
    // both times.
    m_oStates.EnablePolygonOffsetFill(1.f, 2.f);
    m_oStates.EnablePolygonOffsetFill(1.f, 2.f);
    m_oStates.DisablePolygonOffsetFill();
    m_oStates.DisablePolygonOffsetFill();
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glEnable", GL_POLYGON_OFFSET_FILL) + "\n" +
                                        qGlCallText("glEnable", GL_POLYGON_OFFSET_LINE) + "\n" +
                                        "glPolygonOffset(1,2)\nglPolygonOffset(1,2)\n" +
                                        qGlCallText("glDisable", GL_POLYGON_OFFSET_FILL) + "\n" +
                                        qGlCallText("glDisable", GL_POLYGON_OFFSET_LINE) + "\n");
    m_oRecorder.Clear();
    // Both values equal the construction values, depth 1 and transparent black, so the first call
    // recorded is the change to 0.5.
    m_oStates.SetZClearDepth(1.f);
    m_oStates.SetClearColor(qColors::TransparentBlack);
    m_oStates.SetZClearDepth(0.5f);
    m_oStates.SetClearColor(qCColor(0.f, 0.f, 0.f, 1.f));
    m_oStates.SetClearColor(qCColor(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(m_oRecorder.Joined(), "glClearDepth(0.5)\nglClearColor(0,0,0,1)\n");
}

// The core profile has no fixed-function texturing or alpha test: recorded,
// never sent.
TEST_F(qCGlStatesTest, RecordedOnlyStatesSendNothing)
{
    m_oStates.EnableTexture2d(true);
    m_oStates.EnableTexture2d(false);
    m_oStates.EnableTexture2d();
    m_oStates.EnableAlphaTest();
    m_oStates.SetWireframeMode(false);
    EXPECT_EQ(m_oRecorder.Total(), 0u);
    EXPECT_TRUE(m_oStates.IsTexture2dEnabled());
    EXPECT_TRUE(m_oStates.IsAlphaTestEnabled());
    EXPECT_FALSE(m_oStates.IsWireframe());
    // SetZTest(2) puts two calls on the recorder before the reset. The total of 2 at the end shows
    // that the reset sent nothing, although it set the recorded depth test back to 0. The title is
    // the one field it keeps.
    m_oStates.SetTitle("Zorb");
    m_oStates.SetZTest(2);
    m_oStates.ResetInternalStates();
    EXPECT_EQ(m_oStates.GetZTest(), 0);
    EXPECT_TRUE(m_oStates.IsWireframe());
    EXPECT_FALSE(m_oStates.IsScissorEnabled());
    EXPECT_TRUE(m_oStates.IsDepthWriteEnabled());
    EXPECT_TRUE(m_oStates.IsBlendEnabled());
    EXPECT_FALSE(m_oStates.IsInitialized());
    EXPECT_EQ(m_oStates.GetTitle(), "Zorb");
    EXPECT_EQ(m_oRecorder.Total(), 2u);     // only SetZTest's two calls
}

TEST_F(qCGlStatesTest, RenderStatesApplyInOrderAndOnlyWhatDiffers)
{
    m_oStates.Init();
    m_oRecorder.Clear();
    // Apart from the blend mode, the default record matches the state after Init: depth test,
    // depth writes, scissor and offset off, equation add. What remains is the uncached colour
    // mask, then blend on and the one-one function.
    qCRenderStates oStates;
    oStates.m_uBlendMode = 3;
    m_oStates.ApplyRenderStates(oStates, 2);
    // Gives the expected text an argument of the right type. Its single zero entry is not the list
    // the cache passes, so these lines check the count and not the attachment names.
    static GLenum const c_aeAttachments[1] = {};
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glDrawBuffers", 2, c_aeAttachments) + "\n" +
                                        qGlCallText("glEnable", GL_BLEND) + "\n" +
                                        qGlCallText("glBlendFunci", 0, GL_ONE, GL_ONE) + "\n");
    // The same record again: only the colour mask, which is not cached.
    m_oRecorder.Clear();
    m_oStates.ApplyRenderStates(oStates, 2);
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glDrawBuffers", 2, c_aeAttachments) + "\n");
    // No target bound: no colour mask; colour write off with a target: an empty list.
    m_oRecorder.Clear();
    // With the default count of -1 glDrawBuffers is left out, so the one call recorded comes from
    // the second apply, where colour writes are off and the 9 becomes 0.
    m_oStates.ApplyRenderStates(oStates);
    oStates.m_bColorWrite = false;
    m_oStates.ApplyRenderStates(oStates, 9);
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glDrawBuffers", 0, c_aeAttachments) + "\n");
    // Every field at once, from the state above.
    m_oRecorder.Clear();
    // The expected text also fixes the order: depth, scissor, equation, colour mask, offset,
    // blend. Units of -1 with a factor of 0 are enough to turn the offset on. Blending is still on
    // from mode 3, so mode 2 sends its function and no glEnable.
    qCRenderStates oAll;
    oAll.m_uDepthTest = 0xFFFFFFFFu;        // unknown: greater or equal
    oAll.m_bDepthWrite = true;
    oAll.m_oScissor = qCIntRect(4, 5, 6, 7);
    oAll.m_uBlendEquation = 1;
    oAll.m_fPolygonOffsetUnits = -1.f;
    oAll.m_uBlendMode = 2;
    m_oStates.ApplyRenderStates(oAll, 9);   // at most four attachments
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glEnable", GL_DEPTH_TEST) + "\n" +
                                        qGlCallText("glDepthFunc", GL_GEQUAL) + "\n" +
                                        qGlCallText("glDepthMask", GL_TRUE) + "\n" +
                                        qGlCallText("glEnable", GL_SCISSOR_TEST) + "\n" +
                                        qGlCallText("glScissor", 4, 5, 6, 7) + "\n" +
                                        qGlCallText("glBlendEquationi", 0, GL_FUNC_SUBTRACT) + "\n" +
                                        qGlCallText("glDrawBuffers", 4, c_aeAttachments) + "\n" +
                                        qGlCallText("glEnable", GL_POLYGON_OFFSET_FILL) + "\n" +
                                        qGlCallText("glEnable", GL_POLYGON_OFFSET_LINE) + "\n" +
                                        "glPolygonOffset(0,-1)\n" +
                                        qGlCallText("glBlendFunci", 0, GL_SRC_ALPHA, GL_ONE) + "\n");
    m_oRecorder.Clear();
    // A default record undoes all of this. Blend mode 0 switches blending off and leaves the
    // function alone, and no count is passed, so neither glBlendFunci nor glDrawBuffers appears.
    m_oStates.ApplyRenderStates(qCRenderStates());
    EXPECT_EQ(m_oRecorder.Joined(), qGlCallText("glDisable", GL_DEPTH_TEST) + "\n" +
                                        qGlCallText("glDepthMask", GL_FALSE) + "\n" +
                                        qGlCallText("glDisable", GL_SCISSOR_TEST) + "\n" +
                                        qGlCallText("glBlendEquationi", 0, GL_FUNC_ADD) + "\n" +
                                        qGlCallText("glDisable", GL_POLYGON_OFFSET_FILL) + "\n" +
                                        qGlCallText("glDisable", GL_POLYGON_OFFSET_LINE) + "\n" +
                                        qGlCallText("glDisable", GL_BLEND) + "\n");
}

// On a real core context the calls are valid and leave GL as recorded.
using qCGlStatesOnGlTest = qCGlContextTest;

TEST_F(qCGlStatesOnGlTest, TheDriverAgreesWithTheRecord)
{
    // A new context's cache, before anything else is applied: a draw made
    // now is scissored and writes depth exactly as recorded.
    qCGlStates oStates;
    oStates.Init();
    // Init sends nothing for scissor, depth test and culling, so those checks hold the
    // construction values against a new context. Depth mask and blend check calls that Init did
    // send.
    GLint iDepthMask = GL_TRUE;
    g_oGl.GetIntegerv(GL_DEPTH_WRITEMASK, &iDepthMask);
    EXPECT_EQ(iDepthMask != GL_FALSE, oStates.IsDepthWriteEnabled());
    EXPECT_EQ(bool(g_oGl.IsEnabled(GL_SCISSOR_TEST)), oStates.IsScissorEnabled());
    EXPECT_EQ(bool(g_oGl.IsEnabled(GL_BLEND)), oStates.IsBlendEnabled());
    EXPECT_EQ(bool(g_oGl.IsEnabled(GL_DEPTH_TEST)), oStates.GetZTest() != 0);
    EXPECT_EQ(bool(g_oGl.IsEnabled(GL_CULL_FACE)), oStates.GetFaceCulling() != 0);

    qCRenderStates oRecord;
    oRecord.m_uDepthTest = 2;
    oRecord.m_bDepthWrite = true;
    oRecord.m_uBlendMode = 2;
    oRecord.m_uBlendEquation = 3;
    oRecord.m_oScissor = qCIntRect(1, 2, 30, 40);
    oStates.ApplyRenderStates(oRecord);
    oStates.SetFaceCulling(1);
    // Enabling GL_TEXTURE_2D is an error in the core profile, so the check below would fail if the
    // cache passed this on to GL.
    oStates.EnableTexture2d(true);
    EXPECT_EQ(g_oGl.GetError(), GLenum(GL_NO_ERROR));
    GLint iValue = 0;
    EXPECT_TRUE(g_oGl.IsEnabled(GL_BLEND));
    EXPECT_TRUE(g_oGl.IsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(g_oGl.IsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(g_oGl.IsEnabled(GL_CULL_FACE));
    // A destination factor of one tells the additive function from the alpha one left by Init.
    g_oGl.GetIntegerv(GL_BLEND_DST_RGB, &iValue);
    EXPECT_EQ(iValue, GL_ONE);
    g_oGl.GetIntegerv(GL_BLEND_EQUATION_RGB, &iValue);
    EXPECT_EQ(iValue, GL_MAX);
    g_oGl.GetIntegerv(GL_DEPTH_FUNC, &iValue);
    EXPECT_EQ(iValue, GL_LEQUAL);
    g_oGl.GetIntegerv(GL_CULL_FACE_MODE, &iValue);
    EXPECT_EQ(iValue, GL_FRONT);
    GLint aiBox[4] = {};
    g_oGl.GetIntegerv(GL_SCISSOR_BOX, aiBox);
    EXPECT_EQ(aiBox[2], 30);
    EXPECT_EQ(aiBox[3], 40);
}

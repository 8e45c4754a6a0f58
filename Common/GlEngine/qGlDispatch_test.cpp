/*
 * Checks the table of OpenGL entry points, g_oGl, and the recorder that can be put in front of it.
 * The first two tests need no context: one reads names by entry, the other lays a recorder over an
 * empty table and compares its log. The tests on the fixture use the driver's own functions, so a
 * recorded call must be logged and also take effect. While a recorder lives, calls through g_oGl
 * are logged and passed to the functions in its m_oReal; its end restores the table.
 */
#include "Common/GlEngine/qGlDispatch.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Common/GlEngine/qGlTest_testutil.h"

TEST(qGlDispatch, EntriesAreNamedInTableOrder)
{
    EXPECT_STREQ(qGlEntryName(qEGlEntry::GetError), "glGetError");
    EXPECT_STREQ(qGlEntryName(qEGlEntry::BlendFunci), "glBlendFunci");
    EXPECT_STREQ(qGlEntryName(qEGlEntry::QueryCounter), "glQueryCounter");
    // The end value is a valid argument and gives an empty string, not null.
    EXPECT_STREQ(qGlEntryName(qEGlEntry::Count), "");
    // One pointer per entry and nothing else: the loading test below relies on this to read the
    // table as an array.
    EXPECT_EQ(sizeof(qCGlDispatch), unsigned(qEGlEntry::Count) * sizeof(void*));
}

// Without a context the recorder still counts: a null real entry answers zero.
TEST(qGlCallRecorder, CountsWithoutAContextAndLetsATestFailACall)
{
    // Starts from null entries whatever ran before; the check after the block expects null again.
    qGlClearDispatch();
    {
        qCGlCallRecorder oRecorder;
        g_oGl.Enable(GL_BLEND);
        g_oGl.BlendFunci(0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        g_oGl.ClearColor(0.5f, 0.25f, 0.f, 1.f);
        g_oGl.DepthMask(GL_FALSE);
        EXPECT_EQ(g_oGl.GetError(), GLenum(GL_NO_ERROR));
        // Takes effect from the next call, with the same recorder. The lambda captures nothing, so
        // it converts to a plain function pointer.
        oRecorder.m_oReal.GetError = []() -> GLenum { return GL_OUT_OF_MEMORY; };
        EXPECT_EQ(g_oGl.GetError(), GLenum(GL_OUT_OF_MEMORY));
        EXPECT_EQ(oRecorder.Joined(), qGlCallText("glEnable", GL_BLEND) + "\n" +
                                          qGlCallText("glBlendFunci", 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) + "\n" +
                                          "glClearColor(0.5,0.25,0,1)\n" + "glDepthMask(0)\n" +
                                          "glGetError()\nglGetError()\n");
        EXPECT_EQ(oRecorder.Count("glGetError"), 2u);
        // Names are compared whole: "glGet" begins "glGetError" but does not count it.
        EXPECT_EQ(oRecorder.Count("glGet"), 0u);
        EXPECT_EQ(oRecorder.Total(), 6u);
        oRecorder.Clear();
        EXPECT_EQ(oRecorder.Total(), 0u);
    }
    EXPECT_EQ(g_oGl.Enable, nullptr);  // the table is back as it was
}

using qGlDispatchTest = qCGlContextTest;

TEST_F(qGlDispatchTest, LoadsEveryEntryFromTheContextsDriver)
{
    char const* szMissing = "unset";
    // Success must overwrite "unset" with null, so a load that leaves the pointer alone fails
    // here.
    EXPECT_TRUE(qGlLoadDispatch(&szMissing));
    EXPECT_EQ(szMissing, nullptr);
    void* const* ppEntries = reinterpret_cast<void* const*>(&g_oGl);
    for (unsigned i = 0; i < unsigned(qEGlEntry::Count); ++i)
        EXPECT_NE(ppEntries[i], nullptr) << qGlEntryName(qEGlEntry(i));
    GLint iMajor = 0, iProfile = 0;
    g_oGl.GetIntegerv(GL_MAJOR_VERSION, &iMajor);
    g_oGl.GetIntegerv(GL_CONTEXT_PROFILE_MASK, &iProfile);
    EXPECT_GE(iMajor, 3);
    EXPECT_TRUE(iProfile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_EQ(g_oGl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(qGlDispatchTest, ARecorderForwardsToTheDriver)
{
    qCGlCallRecorder oRecorder;
    g_oGl.ClearColor(0.5f, 0.25f, 0.f, 1.f);
    GLfloat afColor[4] = {};
    g_oGl.GetFloatv(GL_COLOR_CLEAR_VALUE, afColor);
    EXPECT_FLOAT_EQ(afColor[0], 0.5f);
    EXPECT_FLOAT_EQ(afColor[1], 0.25f);
    EXPECT_EQ(oRecorder.m_vsCalls.front(), "glClearColor(0.5,0.25,0,1)");
    EXPECT_EQ(oRecorder.m_vsCalls.back(), qGlCallText("glGetFloatv", GL_COLOR_CLEAR_VALUE, afColor));
    // Captured shader source, then the real call.
    std::string sCaptured;
    // A lambda with captures cannot become a function pointer, so it reaches its data through
    // statics. They are assigned separately below because a static's initialiser runs only once,
    // while sCaptured is new on each run.
    static std::string* s_psCaptured = nullptr;
    static PFNGLSHADERSOURCEPROC s_pfReal = nullptr;
    s_psCaptured = &sCaptured;
    // Saved before the entry is replaced, or the driver's function could no longer be reached from
    // the lambda.
    s_pfReal = oRecorder.m_oReal.ShaderSource;
    oRecorder.m_oReal.ShaderSource = [](GLuint a_uShader, GLsizei a_iCount, GLchar const* const* a_pszTexts,
                                        GLint const* a_piLengths) {
        for (GLsizei i = 0; i < a_iCount; ++i)
            *s_psCaptured += a_pszTexts[i];
        s_pfReal(a_uShader, a_iCount, a_pszTexts, a_piLengths);
    };
    GLuint const uShader = g_oGl.CreateShader(GL_VERTEX_SHADER);
    char const* aszParts[] = {"#version 150\n", "void main() { gl_Position = vec4(0.0); }\n"};
    g_oGl.ShaderSource(uShader, 2, aszParts, nullptr);
    g_oGl.CompileShader(uShader);
    GLint iCompiled = 0;
    g_oGl.GetShaderiv(uShader, GL_COMPILE_STATUS, &iCompiled);
    g_oGl.DeleteShader(uShader);
    EXPECT_EQ(sCaptured, std::string(aszParts[0]) + aszParts[1]);
    EXPECT_EQ(iCompiled, GL_TRUE);
}

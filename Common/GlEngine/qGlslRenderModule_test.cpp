/*
 * Runs the GLSL module on a real GL context and checks the sources it hands to the driver, the
 * parameters and locations it reads back, the pixels its programs draw and the GL objects it
 * leaves behind. The fixture writes the shader files into a test folder; a drawing test then
 * creates the module, installs a variant, binds it, draws and reads the frame. Source checks put a
 * hook in place of glShaderSource that fills one shared list, which has to be cleared before an
 * install whose sources are counted. The last test needs neither context nor fixture.
 */
#include "Common/GlEngine/qGlslRenderModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Common/GlEngine/qGlslRenderModule_testutil.h"

namespace
{
// The sources glShaderSource received, each joined, in call order.
std::vector<std::string> s_vsCaptured;
// Where the hook passes each call on. Null until a qCSourceCapture is constructed, and the hook
// calls it unchecked, so the hook must not be installed in another way.
PFNGLSHADERSOURCEPROC s_pfRealShaderSource = nullptr;

// Joins the parts before forwarding the call, so one entry of the list is one shader's whole text.
// The join reads each part up to its terminating null and ignores a_piLengths, so it equals what
// the driver compiles as long as the parts are null-terminated and passed in full.
void APIENTRY _CaptureShaderSource(GLuint a_uShader, GLsizei a_iCount, GLchar const* const* a_pszParts,
                                     GLint const* a_piLengths)
{
    std::string s;
    for (GLsizei i = 0; i < a_iCount; ++i)
        s += a_pszParts[i];
    s_vsCaptured.push_back(s);
    s_pfRealShaderSource(a_uShader, a_iCount, a_pszParts, a_piLengths);
}

// Captures sources from its construction on, through the function table of the recorder it owns.
// It has no destructor of its own, so putting the GL functions back is left to the recorder's
// lifetime.
class qCSourceCapture
{
public:
    qCSourceCapture()
    {
        s_vsCaptured.clear();
        // Saved before the next line replaces it: in the other order the hook would store its own
        // address and call itself without end.
        s_pfRealShaderSource = m_oRecorder.m_oReal.ShaderSource;
        m_oRecorder.m_oReal.ShaderSource = &_CaptureShaderSource;
    }
    qCGlCallRecorder m_oRecorder;
};

// A text shorter than the prefix compares unequal, so it gives false without a length check.
bool _StartsWith(std::string const& a_s, std::string const& a_sPrefix)
{
    return a_s.compare(0, a_sPrefix.size(), a_sPrefix) == 0;
}

std::string _DefineBlockOf(std::string const& a_sSource)
{
    // Up to the first line that is not a define, after the header.
    std::string sBlock;
    // Skips the header line: in "#version 150\n#define ..." the newline is at index 12, so reading
    // starts at 13. A text without a newline gives npos + 1, which is 0, the start.
    size_t uPosition = a_sSource.find('\n') + 1;
    // 8 is the length of "#define " with its blank. The block ends at the first line that starts
    // otherwise, so a define further down in the source is not counted.
    while (a_sSource.compare(uPosition, 8, "#define ") == 0)
    {
        const size_t uEnd = a_sSource.find('\n', uPosition) + 1;
        sBlock += a_sSource.substr(uPosition, uEnd - uPosition);
        uPosition = uEnd;
    }
    return sBlock;
}
} // namespace

using qCGlslRenderModuleTest = qCGlslModuleTest;

TEST_F(qCGlslRenderModuleTest, CapturedSourcesStartWithTheHeaderThenTheDefinesInOrder)
{
    // Created before the capture, whose constructor empties the list, so nothing compiled while
    // the module initialises can disturb the counts below.
    Module();
    qCSourceCapture oCapture;
    qCTestFolder::Write(m_oFolder / "a.vx", c_szFullScreenVertex);
    // In the form of compiler switches, ended by a null pointer: "-DSH_LIGHT0=2" must come out as
    // "#define SH_LIGHT0 2", and "-DSH_SKINNING" as a define without a value.
    char const* const aszDefines[] = {"-DSH_LIGHT0=2", "-DSH_SKINNING", nullptr};
    const GLuint uShader = g_oGl.CreateShader(GL_VERTEX_SHADER);
    ASSERT_TRUE(qCGlslRenderModule::_CompileShader(uShader, qCTStr<char>((m_oFolder / "a.vx").c_str()),
                                                   qCTVector<qCTString<char>>(), aszDefines, false, true));
    // Reached after a successful compile alone; a failed one has already deleted the shader.
    g_oGl.DeleteShader(uShader);
    ASSERT_EQ(s_vsCaptured.size(), 1u);
    // The expected text runs on into the first line of the source, which proves that nothing
    // stands between the last define and the source.
    EXPECT_TRUE(_StartsWith(s_vsCaptured[0], "#version 150\n#define SH_LIGHT0 2\n#define SH_SKINNING\nout vec2 v_uv;"))
        << s_vsCaptured[0];

    // Sources from the shader tree and cooked shader sources end their
    // defines with the GLSL one; cooked per-variant sources do not have it.
    const unsigned long long uKey = 1ull << qCShaderCompileParam::c_uSkinningBit;
    qCShaderVariant& roTree = Shader("tree", c_szFullScreenVertex, c_szColorFragment, uKey);
    s_vsCaptured.clear();
    ASSERT_TRUE(m_pModule->InstallShaderVariant(roTree));
    ASSERT_EQ(s_vsCaptured.size(), 2u);
    for (std::string const& rs : s_vsCaptured)
    {
        const std::string sBlock = _DefineBlockOf(rs);
        EXPECT_NE(sBlock.find("#define SH_SKINNING\n"), std::string::npos);
        // 17 is the length of "#define Q_GLSL 1\n". The size is tested first because size() - 17
        // would wrap around on a shorter block, and it must be greater, since the skinning define
        // is in the block too.
        EXPECT_TRUE(sBlock.size() > 17 && sBlock.compare(sBlock.size() - 17, 17, "#define Q_GLSL 1\n") == 0) << sBlock;
    }

    // From here sources are looked up under "_Cooking/@shaders" instead of "@shaders". The
    // fixture's TearDown restores the setting.
    qCRenderSettings::Grab().m_bCookedVariants = true;
    std::filesystem::create_directories(m_oFolder / "_Cooking/@shaders");
    const std::string sCooked = m_oFolder / "_Cooking/@shaders/cooked";
    qCTestFolder::Write(sCooked + ".vx.ot.Shader.gls", c_szFullScreenVertex);
    qCTestFolder::Write(sCooked + ".px.ot.Shader.gls", c_szColorFragment);
    // Null sources make the helper write no files, so this install can succeed from the cooked
    // pair alone.
    qCShaderVariant& roCooked = Shader("cooked", nullptr, nullptr, uKey);
    s_vsCaptured.clear();
    ASSERT_TRUE(m_pModule->InstallShaderVariant(roCooked));
    ASSERT_EQ(s_vsCaptured.size(), 2u);
    EXPECT_NE(_DefineBlockOf(s_vsCaptured[1]).find("#define Q_GLSL 1\n"), std::string::npos);
    EXPECT_NE(s_vsCaptured[1].find("u_color"), std::string::npos);   // the fragment source second

    // The per-variant name carries the key in decimal: a key of 8 would give
    // "cooked.vx~UID8.ShaderVariant.gls".
    const std::string sUid = "~UID" + std::to_string(uKey) + ".ShaderVariant.gls";
    qCTestFolder::Write(sCooked + ".vx" + sUid, c_szFullScreenVertex);
    qCTestFolder::Write(sCooked + ".px" + sUid, c_szColorFragment);
    m_pModule->UninstallShaderVariant(roCooked);
    s_vsCaptured.clear();
    ASSERT_TRUE(m_pModule->InstallShaderVariant(roCooked));
    ASSERT_EQ(s_vsCaptured.size(), 2u);
    EXPECT_NE(_DefineBlockOf(s_vsCaptured[0]).find("#define SH_SKINNING\n"), std::string::npos);
    // The shared cooked pair is still on disk, so the missing Q_GLSL define shows that the
    // per-variant files are preferred when both forms exist.
    EXPECT_EQ(s_vsCaptured[0].find("Q_GLSL"), std::string::npos);

    // Cooked variants on, neither form present: no install.
    qCShaderVariant& roMissing = Shader("missing", nullptr, nullptr, uKey);
    EXPECT_FALSE(m_pModule->InstallShaderVariant(roMissing));
}

// GLSL wants #version ahead of all other code, so a source that brings its own gets neither the
// module's header nor its define block. The variant has the skinning key so that there is a define
// to leave out.
TEST_F(qCGlslRenderModuleTest, ASourceWithItsOwnVersionIsCompiledAlone)
{
    Module();
    qCSourceCapture oCapture;
    const std::string sVertex = std::string("#version 330 core\n") + c_szFullScreenVertex;
    const std::string sFragment = std::string("#version 330 core\n") + c_szColorFragment;
    qCShaderVariant& roVariant = Shader("own", sVertex.c_str(), sFragment.c_str(), 1ull << qCShaderCompileParam::c_uSkinningBit);
    ASSERT_TRUE(m_pModule->InstallShaderVariant(roVariant));
    ASSERT_EQ(s_vsCaptured.size(), 2u);
    for (std::string const& rs : s_vsCaptured)
    {
        EXPECT_TRUE(_StartsWith(rs, "#version 330 core\n")) << rs;
        EXPECT_EQ(rs.find("#define"), std::string::npos);
        EXPECT_EQ(rs.find("#version 150"), std::string::npos);
    }
}

// The outputs are bound by name before linking: "fragOutColor" is drawn to
// the window whatever order a source declares its outputs in.
TEST_F(qCGlslRenderModuleTest, TheFirstOutputIsFragOutColorWhereverItIsDeclared)
{
    Module();
    // Each output writes its own colour: red, blue and, for "fragOutColor", declared last, green.
    // An all-green frame therefore shows which one reached the window.
    qCShaderVariant& roVariant = Shader("outputs", c_szFullScreenVertex,
                                        "out vec4 fragOutColor4;\nout vec4 fragOutColor2;\nout vec4 fragOutColor;\n"
                                        "void main() { fragOutColor4 = vec4(1.0, 0.0, 0.0, 1.0); "
                                        "fragOutColor2 = vec4(0.0, 0.0, 1.0, 1.0); fragOutColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    ASSERT_TRUE(m_pModule->InstallShaderVariant(roVariant));
    m_pModule->BindShaderVariant(roVariant);
    DrawFullScreenTriangle();
    EXPECT_TRUE(qMatchesReference(ReadFrame(), qSTestImage::Filled(c_iWidth, c_iHeight, 0, 255, 0),
                                  "qGlslFragOutputs"));
    m_pModule->UnBindShaderVariant(roVariant);
}

TEST_F(qCGlslRenderModuleTest, AFullScreenTriangleDrawsUColorEverywhere)
{
    Module();
    qCShaderVariant& roVariant = Shader("color", c_szFullScreenVertex, c_szColorFragment);
    ASSERT_TRUE(m_pModule->InstallShaderVariant(roVariant));
    ASSERT_NE(roVariant.m_pPlatformData, nullptr);
    m_pModule->BindShaderVariant(roVariant);
    qCShaderParamSet oMaterial;
    oMaterial.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(0.2f, 0.4f, 0.6f, 1.0f));   // the window has no alpha to keep
    oMaterial.AddParamFloat(qCGfxId("u_absent"))->SetValue(1.0f);
    qCVec4ShaderParam* const pUnsent = oMaterial.AddParamVec4(qCGfxId("u_color"));   // not modified
    // Asked for before the recorder below exists, so this query cannot appear among the calls it
    // compares.
    const GLint iLocation = g_oGl.GetUniformLocation(m_pModule->GetCurrentProgram(), "u_color");
    {
        qCGlCallRecorder oRecorder;
        m_pModule->ApplyParamsToShaderVariant(roVariant, oMaterial, qIRenderModule::qCParamApplyHint());
        // The whole recording must be this one call: neither the absent parameter nor the
        // unmodified one may send anything.
        EXPECT_EQ(oRecorder.Joined(), qGlCallText("glUniform4fv", iLocation, 1, nullptr) + "\n");
    }
    // Slot 0 holds the location + 1, so GL's -1 for a missing uniform is stored as 0, while
    // location 0 would be stored as 1.
    EXPECT_EQ(oMaterial.GetParam(1)->m_au64BackEnd[0], 0u);   // absent: located once as none
    // Slot 1 holds the program + 1; 0 means the parameter was never looked up in a program.
    EXPECT_EQ(pUnsent->m_au64BackEnd[1], 0u);                  // unmodified: not even located
    DrawFullScreenTriangle();
    const std::vector<unsigned char> vPixels = ReadFrame().vRgba;
    // The colour times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153. The comparison allows a
    // difference of 1 for the driver's rounding.
    const int aiExpected[4] = {51, 102, 153, 255};
    size_t uBad = 0;
    for (size_t i = 0; i < vPixels.size(); ++i)
        uBad += std::abs(int(vPixels[i]) - aiExpected[i % 4]) > 1;
    EXPECT_EQ(uBad, 0u);
    m_pModule->UnBindShaderVariant(roVariant);
    EXPECT_EQ(m_pModule->GetCurrentProgram(), 0u);

    // After a context loss the GL objects are gone: uninstalling deletes none.
    roVariant.m_bContextLost = true;
    qCGlCallRecorder oRecorder;
    EXPECT_TRUE(m_pModule->UninstallShaderVariant(roVariant));
    EXPECT_EQ(roVariant.m_pPlatformData, nullptr);
    EXPECT_EQ(oRecorder.Total(), 0u);
}

TEST_F(qCGlslRenderModuleTest, AUvGradientMatchesItsReference)
{
    Module();
    qCShaderVariant& roVariant = Shader("uv", c_szFullScreenVertex,
                                        "in vec2 v_uv;\nout vec4 fragOutColor;\n"
                                        "void main() { fragOutColor = vec4(v_uv, 0.0, 1.0); }\n");
    ASSERT_TRUE(m_pModule->InstallShaderVariant(roVariant));
    m_pModule->BindShaderVariant(roVariant);
    // The triangle's corners lie at -1 and 3 with UVs 0 and 2, so the visible part, -1 to 1, spans
    // exactly 0 to 1.
    DrawFullScreenTriangle();
    m_pModule->UnBindShaderVariant(roVariant);
    // u grows rightward, v upward: the top row has the largest v.
    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0);
    // Colours are taken at pixel centres and rounded by adding 0.5 before the cast: in a frame 64
    // wide, x = 0 would give 0.5 / 64 * 255 = 1.99 and be stored as 2. Row 0 is the top, hence the
    // flipped y.
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
            oReference.Set(x, y, uint8_t((x + 0.5) / c_iWidth * 255.0 + 0.5),
                           uint8_t((c_iHeight - 1 - y + 0.5) / c_iHeight * 255.0 + 0.5), 0);
    EXPECT_TRUE(qMatchesReference(ReadFrame(), oReference, "GlslUvGradient"));
}

TEST_F(qCGlslRenderModuleTest, ActiveUniformsBecomeParametersUnderTheirCutNames)
{
    Module();
    // The fragment shader uses every uniform, because the linker may drop unused ones and the
    // count would fall. Indexing lights by u_i and reading u_v2[2], the last element, keeps both
    // arrays active at their full declared sizes.
    qCShaderVariant& roVariant = Shader("uniforms",
                                        "in vec3 position;\nin vec4 inColor;\nout vec4 v_c;\n"
                                        "void main() { v_c = inColor; gl_Position = vec4(position, 1.0); }\n",
                                        "in vec4 v_c;\nuniform vec4 lights[8];\nuniform float u_f;\n"
                                        "uniform mat4 u_m;\nuniform int u_i;\nuniform vec2 u_v2[3];\n"
                                        "out vec4 fragOutColor;\n"
                                        "void main() { fragOutColor = v_c + lights[u_i] * u_f + u_m[0] + vec4(u_v2[2], 0, 0); }\n");
    ASSERT_TRUE(m_pModule->InstallShaderVariant(roVariant));
    qCShaderParamSet const& roSet = roVariant.m_oParams;
    EXPECT_EQ(roSet.GetParamCount(), 5u);
    qGlslShaderInfo const& roInfo = *static_cast<qGlslShaderInfo const*>(roVariant.m_pPlatformData);
    // GL reports an array as "lights[0]"; the parameter is found under the name cut at the
    // bracket.
    auto* const pLights = dynamic_cast<qCVec4ArrayShaderParam*>(roSet._FindParam(qCGfxId("lights")));
    ASSERT_NE(pLights, nullptr);
    EXPECT_EQ(pLights->GetCapacity(), 8u);
    EXPECT_EQ(pLights->m_au64BackEnd[0], unsigned(g_oGl.GetUniformLocation(roInfo.m_uProgram, "lights") + 1));
    EXPECT_EQ(pLights->m_au64BackEnd[1], roInfo.m_uProgram + 1u);
    EXPECT_NE(dynamic_cast<qCFloatShaderParam*>(roSet._FindParam(qCGfxId("u_f"))), nullptr);
    EXPECT_NE(dynamic_cast<qCMatrix4ShaderParam*>(roSet._FindParam(qCGfxId("u_m"))), nullptr);
    EXPECT_NE(dynamic_cast<qCIntShaderParam*>(roSet._FindParam(qCGfxId("u_i"))), nullptr);
    auto* const pV2 = dynamic_cast<qCVec2ArrayShaderParam*>(roSet._FindParam(qCGfxId("u_v2")));
    ASSERT_NE(pV2, nullptr);
    EXPECT_EQ(pV2->GetCapacity(), 3u);
    // Attribute locations: those the program has, -1 for the others.
    EXPECT_GE(roInfo.m_aiAttribLocations[0], 0);   // "position"
    EXPECT_GE(roInfo.m_aiAttribLocations[6], 0);   // "inColor"
    // The ten names this vertex shader does not declare; with indices 0 and 6 above they make up
    // all twelve.
    for (unsigned int i : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 11u})
        EXPECT_EQ(roInfo.m_aiAttribLocations[i], -1) << c_aszGlslAttribNames[i];
}

TEST_F(qCGlslRenderModuleTest, AShaderWithoutAVertexSourceUsesTheDefaultOne)
{
    Module();
    qCTestFolder::Write(m_oFolder / "@shaders/_default_vx.gl.vx", c_szFullScreenVertex);
    qCShaderVariant& roVariant = Shader("pixelonly", nullptr, c_szColorFragment);
    EXPECT_TRUE(m_pModule->InstallShaderVariant(roVariant));

    // Installed again: the old program goes first. Uninstalling the bound
    // variant leaves no current program behind.
    m_pModule->BindShaderVariant(roVariant);
    // Started after the bind, so it counts the calls of the second install alone.
    qCGlCallRecorder oRecorder;
    EXPECT_TRUE(m_pModule->InstallShaderVariant(roVariant));
    EXPECT_EQ(oRecorder.Count("glDeleteProgram"), 1u);
    EXPECT_EQ(m_pModule->GetCurrentProgram(), 0u);
}

TEST_F(qCGlslRenderModuleTest, AFailedInstallLeavesNoProgramNoShaderAndBindsNothing)
{
    Module();
    struct SCase
    {
        char const* szName;
        char const* szVertex;
        char const* szFragment;
    };
    // One case for each stage that can fail: reading, compiling the vertex source, compiling the
    // fragment source, and linking. "nolink" compiles because a missing main is an error for the
    // linker, not the compiler.
    const SCase aCases[] = {
        {"nofragment", c_szFullScreenVertex, nullptr},                      // the read fails
        {"badvertex", "void main() { error }\n", c_szColorFragment},
        {"badfragment", c_szFullScreenVertex, "void main() { error }\n"},
        {"nolink", c_szFullScreenVertex, "out vec4 fragOutColor;\nvoid notmain() { fragOutColor = vec4(1.0); }\n"},
    };
    for (SCase const& rCase : aCases)
    {
        qCShaderVariant& roVariant = Shader(rCase.szName, rCase.szVertex, rCase.szFragment);
        qCGlCallRecorder oRecorder;
        EXPECT_FALSE(m_pModule->InstallShaderVariant(roVariant)) << rCase.szName;
        EXPECT_EQ(roVariant.m_pPlatformData, nullptr);
        // Compares creations with deletions instead of fixed numbers, since how many objects exist
        // at the failure depends on the stage.
        EXPECT_EQ(oRecorder.Count("glCreateShader"), oRecorder.Count("glDeleteShader")) << rCase.szName;
        EXPECT_EQ(oRecorder.Count("glCreateProgram"), oRecorder.Count("glDeleteProgram")) << rCase.szName;
        oRecorder.Clear();
        // With no back-end data, binding and unbinding must return without touching GL.
        m_pModule->BindShaderVariant(roVariant);
        m_pModule->UnBindShaderVariant(roVariant);
        EXPECT_EQ(oRecorder.Total(), 0u) << rCase.szName;
    }
}

TEST_F(qCGlslRenderModuleTest, TheEditorCheckCompilesAsTheAskedStage)
{
    Module();
    // gl_FragCoord exists in the fragment stage alone, so the same file must fail when checked as
    // a vertex shader below.
    qCTestFolder::Write(m_oFolder / "f.px", "out vec4 fragOutColor;\nvoid main() { fragOutColor = gl_FragCoord; }\n");
    qCTestFolder::Write(m_oFolder / "v.vx", c_szFullScreenVertex);
    qCGlCallRecorder oRecorder;
    const std::string sFragmentPath = m_oFolder / "f.px", sVertexPath = m_oFolder / "v.vx";
    const qCTStr<char> sFragment(sFragmentPath.c_str()), sVertex(sVertexPath.c_str());
    EXPECT_TRUE(m_pModule->EdTryCompileShader(sFragment, qCTStr<char>(), "-DA=1 -DB"_qs, true));
    EXPECT_TRUE(m_pModule->EdTryCompileShader(sVertex, qCTStr<char>(), qCTStr<char>(), false));
    EXPECT_FALSE(m_pModule->EdTryCompileShader(sFragment, qCTStr<char>(), qCTStr<char>(), false));   // not a vertex shader
    EXPECT_EQ(std::count(oRecorder.m_vsCalls.begin(), oRecorder.m_vsCalls.end(), qGlCallText("glCreateShader", GL_FRAGMENT_SHADER)), 1);
    // Holds across all three checks, so the failed one must delete its shader as well.
    EXPECT_EQ(oRecorder.Count("glCreateShader"), oRecorder.Count("glDeleteShader"));
}

// A plain TEST: the module is constructed but never initialised, so no GL context is needed. The
// id is asked through a base reference to prove that the override answers, not the base class.
TEST(qCGlslRenderModuleClass, TheModuleAnswersItsOwnClassThroughEveryBase)
{
    qCGlslRenderModule oModule;
    qIRenderModule const& rBase = oModule;
    EXPECT_EQ(rBase.GetClassId(), 27110118u);
    EXPECT_EQ(rBase.GetClassId(), qCGlslRenderModule::c_uClassId);
}

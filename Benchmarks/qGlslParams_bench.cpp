// Sixteen shader parameters sent to the bound program through the GLSL
// module beside the same sixteen uniform calls made directly with locations
// looked up beforehand, on the software rasteriser.
#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Render/qShader.h"
#include "Common/Resource/qArchiveManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
// One fixture writes these two sources to a temporary directory, installs and binds them as a
// shader variant, and fills both a parameter set and a flat float table with the same values. The
// two benchmarks then send those values to the same bound program, one through the module and the
// other through locations found in the constructor. Both must check m_bReady first, since
// construction can stop early.
constexpr char c_szVertex[] = "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
// The output depends on each uniform declared here. A GLSL compiler may drop one that does not,
// and its location would then be -1.
constexpr char c_szFragment[] =
    "uniform vec4 u_v0, u_v1, u_v2, u_v3, u_v4, u_v5, u_v6, u_v7;\n"
    "uniform float u_f0, u_f1, u_f2, u_f3;\n"
    "uniform mat4 u_m0, u_m1;\n"
    "uniform vec3 u_c0, u_c1;\n"
    "out vec4 fragOutColor;\n"
    "void main()\n"
    "{\n"
    "    fragOutColor = u_v0 + u_v1 + u_v2 + u_v3 + u_v4 + u_v5 + u_v6 + u_v7 + vec4(u_f0 + u_f1 + u_f2 + u_f3)\n"
    "                 + u_m0[0] + u_m1[1] + vec4(u_c0 + u_c1, 0.0);\n"
    "}\n";

// The context is declared first and so destroyed last, after the members that may still need GL.
struct SFixture
{
    qCGlTestContext m_oContext;
    bool m_bReady = false;
    std::string m_sRoot;
    qCArchiveEntry m_oEntry;
    qCShader m_oShader;
    qCShaderVariant m_oVariant;
    std::unique_ptr<qCGlslRenderModule> m_pModule;
    qCShaderParamSet m_oParams;
    GLint m_aiLocations[16] = {};
    float m_afValues[16][16] = {};

    SFixture()
    {
        if (!m_oContext.Create(64, 64))
            return;
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char szTemplate[] = "/tmp/qglslbench.XXXXXX";
        if (!mkdtemp(szTemplate))
            return;
        m_sRoot = std::string(szTemplate) + "/";
        std::filesystem::create_directories(m_sRoot + "@shaders");
        // The temporary stream closes at the end of the statement, so the source is on disk before
        // the variant is installed.
        std::ofstream(m_sRoot + "@shaders/bench.gl.vx") << c_szVertex;
        std::ofstream(m_sRoot + "@shaders/bench.gl.px") << c_szFragment;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_sRoot.c_str());
        m_oEntry.m_oName.SetName("bench.px.ot"_qs);
        m_oShader.m_pArchiveEntry = &m_oEntry;
        m_oVariant.m_pShader = &m_oShader;
        m_pModule = std::make_unique<qCGlslRenderModule>();
        m_pModule->InitializeModule();
        if (!m_pModule->InstallShaderVariant(m_oVariant))
            return;
        // Binding comes first because the program is then read back as the current one.
        m_pModule->BindShaderVariant(m_oVariant);
        const GLuint uProgram = m_pModule->GetCurrentProgram();
        char const* const aszNames[16] = {"u_v0", "u_v1", "u_v2", "u_v3", "u_v4", "u_v5", "u_v6", "u_v7",
                                          "u_f0", "u_f1", "u_f2", "u_f3", "u_m0", "u_m1", "u_c0", "u_c1"};
        for (unsigned int i = 0; i < 16; ++i)
        {
            const qCGfxId oId{qCTStr<char>(aszNames[i])};
            m_aiLocations[i] = g_oGl.GetUniformLocation(uProgram, aszNames[i]);
            // Row 3 starts 0.03, 0.04, 0.05; a parameter uses as many leading values as its type
            // needs.
            for (unsigned int j = 0; j < 16; ++j)
                m_afValues[i][j] = float(i + j) * 0.01f;
            // The index ranges follow aszNames: 0-7 vec4, 8-11 float, 12-13 mat4, 14-15 vec3.
            // BM_RawUniformCalls repeats the same bounds, so change them together.
            if (i < 8)
                m_oParams.AddParamVec4(oId)->SetValue(qCVec4(m_afValues[i][0], m_afValues[i][1], m_afValues[i][2], m_afValues[i][3]));
            else if (i < 12)
                m_oParams.AddParamFloat(oId)->SetValue(m_afValues[i][0]);
            else if (i < 14)
            {
                qCMatrix4 oMatrix;
                for (unsigned int r = 0; r < 4; ++r)
                    for (unsigned int c = 0; c < 4; ++c)
                        oMatrix.m_af[r][c] = m_afValues[i][r * 4 + c];
                m_oParams.AddParamMatrix4(oId)->SetValue(oMatrix);
            }
            else
                m_oParams.AddParamVec3(oId)->SetValue(qCVec3(m_afValues[i][0], m_afValues[i][1], m_afValues[i][2]));
        }
        m_bReady = true;
    }
    ~SFixture()
    {
        // Null when the context or the directory could not be made.
        if (m_pModule)
        {
            m_pModule->UnBindShaderVariant(m_oVariant);
            m_pModule->UninstallShaderVariant(m_oVariant);
        }
        // Dropped by hand so that the module is gone before its source directory is removed.
        m_pModule.reset();
        if (!m_sRoot.empty())
            std::filesystem::remove_all(m_sRoot);
    }
};

// Built on the first call and shared by both benchmarks and their repeated runs, so the shader is
// installed once per process.
SFixture& _Grab()
{
    static SFixture s_oFixture;
    return s_oFixture;
}

void BM_ApplyParamsToShaderVariant(benchmark::State& a_rState)
{
    SFixture& r = _Grab();
    if (!r.m_bReady)
    {
        a_rState.SkipWithError("no GL context or no program");
        return;
    }
    const qIRenderModule::qCParamApplyHint oHint;
    for (auto _ : a_rState)
        r.m_pModule->ApplyParamsToShaderVariant(r.m_oVariant, r.m_oParams, oHint);
}
BENCHMARK(BM_ApplyParamsToShaderVariant);

void BM_RawUniformCalls(benchmark::State& a_rState)
{
    SFixture& r = _Grab();
    if (!r.m_bReady)
    {
        a_rState.SkipWithError("no GL context or no program");
        return;
    }
    // glUniform calls act on the current program, which is the one the fixture left bound.
    for (auto _ : a_rState)
    {
        for (unsigned int i = 0; i < 8; ++i)
            g_oGl.Uniform4fv(r.m_aiLocations[i], 1, r.m_afValues[i]);
        for (unsigned int i = 8; i < 12; ++i)
            g_oGl.Uniform1f(r.m_aiLocations[i], r.m_afValues[i][0]);
        for (unsigned int i = 12; i < 14; ++i)
            g_oGl.UniformMatrix4fv(r.m_aiLocations[i], 1, GL_FALSE, r.m_afValues[i]);
        for (unsigned int i = 14; i < 16; ++i)
            g_oGl.Uniform3fv(r.m_aiLocations[i], 1, r.m_afValues[i]);
    }
}
BENCHMARK(BM_RawUniformCalls);
} // namespace

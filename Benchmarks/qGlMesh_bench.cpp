// Mesh and 2D drawing on the software rasteriser, each beside a plain peer in
// the same run:
// - the CPU side of a mesh install (1M vertices, 2M triangles; the driver's
//   copies switched off) beside a memcpy of the bytes it produces;
// - 2000 small meshes through a batch (material, parameters, DrawMesh, state
//   cache) beside a raw GL loop over the same buffers, with GL calls per draw;
// - 10,000 quads a frame through the 2D queue beside a prebuilt vertex buffer
//   drawn with one glDrawArrays.
#include "Common/GlEngine/qGl2dRenderModule.h"
#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlMeshBuffer.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlTexture.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qShader.h"
#include "Common/Resource/qArchiveManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Times engine paths against plain loops that do the same work on the same data. SMeshFixture
// builds the GL context, the modules, the meshes, the texture and the peers' objects once; _Grab
// hands out that one instance, so the GL benchmarks share its state and test m_bReady before they
// use it. The big mesh sits in a second static, which the memcpy benchmark uses without the
// fixture. Drawing frames end in g_oGl.Finish, so the driver's work counts on both sides of a
// pair.
constexpr char c_szVertex[] =
    "in vec3 position;\n"
    "uniform vec4 u_place;\n"
    "void main() { gl_Position = vec4(position.xy * u_place.xy + u_place.zw, 0.0, 1.0); }\n";
constexpr char c_szFragment[] =
    "uniform vec4 u_color;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = u_color; }\n";
// The peer's quads: the 2D vertex (position, colour, UV) with a texture.
constexpr char c_szQuadVertex[] =
    "#version 150\n"
    "in vec2 a_pos;\n"
    "in vec4 a_color;\n"
    "in vec2 a_uv;\n"
    "out vec4 v_color;\n"
    "out vec2 v_uv;\n"
    "void main() { gl_Position = vec4(a_pos.x / 32.0 - 1.0, 1.0 - a_pos.y / 32.0, 0.0, 1.0); v_color = a_color; v_uv = a_uv; }\n";
// u_tex is not set anywhere: a sampler uniform starts at 0 after linking, which is why the peer
// binds its texture on GL_TEXTURE0.
constexpr char c_szQuadFragment[] =
    "#version 150\n"
    "uniform sampler2D u_tex;\n"
    "in vec4 v_color;\n"
    "in vec2 v_uv;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = texture(u_tex, v_uv) * v_color; }\n";

// Sets the number of meshes built and also the divisor for the per-draw counter and the item
// count, so the three stay in step.
constexpr unsigned int c_uMeshes = 2000;
constexpr unsigned int c_uQuads = 10000;

void _StartReflection()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    // Must run before a context is created, as the GL library reads the variable while it starts
    // up. The final 0 keeps a value already set in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::ReflectionClasses);
}

// The null length array makes GL read the source up to its terminating zero, so a_szSource has to
// be a null-terminated string.
GLuint _Compile(GLenum a_eType, char const* a_szSource)
{
    GLuint const u = g_oGl.CreateShader(a_eType);
    g_oGl.ShaderSource(u, 1, &a_szSource, nullptr);
    g_oGl.CompileShader(u);
    return u;
}

struct SMeshFixture
{
    // Declared first and so destroyed last: the members below are torn down while the context
    // object still exists.
    qCGlTestContext m_oContext;
    qCGlStates m_oStates;
    // Set in the constructor's last statement. A step that fails returns early and leaves it
    // false, and the destructor then has to cope with a half-built fixture.
    bool m_bReady = false;
    std::string m_sRoot;
    qCArchiveEntry m_oEntry;
    qCShader m_oShader;
    qCShaderVariant m_oVariant;
    std::unique_ptr<qCGlslRenderModule> m_pModule;
    std::unique_ptr<qCGl2dRenderModule> m_p2d;
    qCMaterial m_oMaterial;
    std::vector<std::unique_ptr<qCMeshBuffer>> m_vpMeshes;
    std::vector<GLuint> m_vRawVaos;
    // -1 is the location GL gives for a uniform it can't find, and glUniform calls on -1 are
    // silently ignored.
    GLint m_iPlace = -1, m_iColor = -1;
    qCTexture m_oTexture;
    GLuint m_uQuadProgram = 0, m_uQuadVao = 0, m_uQuadBuffer = 0;

    SMeshFixture()
    {
        _StartReflection();
        if (!m_oContext.Create(64, 64))
            return;
        m_oStates.Init();
        // The global points into this object, so the destructor sets it back to null before the
        // member goes.
        g_pCurrentGlStates = &m_oStates;
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char szTemplate[] = "/tmp/qglmeshbench.XXXXXX";
        if (!mkdtemp(szTemplate))
            return;
        m_sRoot = std::string(szTemplate) + "/";
        std::filesystem::create_directories(m_sRoot + "@shaders");
        // The temporary stream closes at the end of the statement, so the source is fully on disk
        // before InstallShaderVariant runs.
        std::ofstream(m_sRoot + "@shaders/bench.gl.vx") << c_szVertex;
        std::ofstream(m_sRoot + "@shaders/bench.gl.px") << c_szFragment;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_sRoot.c_str());
        // The variant, its shader and the archive entry are linked by hand, with no archive scan.
        // The links must be in place before the install below, and the three members must outlive
        // the variant's use in the draws.
        m_oEntry.m_oName.SetName("bench.px.ot"_qs);
        m_oShader.m_pArchiveEntry = &m_oEntry;
        m_oVariant.m_pShader = &m_oShader;
        m_pModule = std::make_unique<qCGlslRenderModule>();
        m_pModule->InitializeModule();
        m_pModule->LoadModuleResources();
        if (!m_pModule->InstallShaderVariant(m_oVariant))
            return;
        // Tiny boxes: the rasteriser's share stays small on both sides.
        m_oMaterial.m_oParams.AddParamVec4(qCGfxId("u_place"))->SetValue(qCVec4(0.01f, 0.01f, 0.0f, 0.0f));
        m_oMaterial.m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(1.0f, 0.5f, 0.0f, 1.0f));
        for (unsigned int u = 0; u < c_uMeshes; ++u)
        {
            m_vpMeshes.push_back(std::make_unique<qCMeshBuffer>());
            qCMeshBuffer& r = *m_vpMeshes.back();
            r.LoadDefault();
            // Shifts each mesh along x by -20 to 19 units, repeating every 40 meshes. Mesh 45
            // moves by 5 - 20 = -15, which the 0.01 scale in u_place turns into -0.15 in clip
            // space, so the boxes stay inside the view.
            for (qSVertex& rVertex : r.GrabSingle()->m_vVertices)
                rVertex.m_v3Position.m_fX += float(u % 40) - 20.0f;
            r.InvalidateAllLockFlags();
            // On failure the mesh is already in m_vpMeshes, so the destructor calls
            // UninstallMeshBuffer for it as well as for those before it.
            if (!m_pModule->InstallMeshBuffer(r))
                return;
        }
        // The raw loop's vertex arrays over the same GL buffers.
        m_pModule->BindShaderVariant(m_oVariant);
        // Read between bind and unbind, because the module reports the program that is current at
        // that moment.
        GLuint const uProgram = m_pModule->GetCurrentProgram();
        GLint const iPosition = g_oGl.GetAttribLocation(uProgram, "position");
        m_iPlace = g_oGl.GetUniformLocation(uProgram, "u_place");
        m_iColor = g_oGl.GetUniformLocation(uProgram, "u_color");
        m_pModule->UnBindShaderVariant(m_oVariant);
        for (auto const& rp : m_vpMeshes)
        {
            // The cast holds because this GL module has just installed the mesh, so m_pApi is its
            // GL object.
            qCGlMeshBuffer const& r = *static_cast<qCGlMeshBuffer const*>(rp->m_pApi);
            GLuint uVao = 0;
            g_oGl.GenVertexArrays(1, &uVao);
            g_oGl.BindVertexArray(uVao);
            g_oGl.BindBuffer(GL_ARRAY_BUFFER, r.m_oBase.m_uName);
            // The call captures the buffer bound to GL_ARRAY_BUFFER at this moment. The null
            // offset relies on VertexBase starting with its position as three floats; a change to
            // that layout must be matched here.
            g_oGl.VertexAttribPointer(GLuint(iPosition), 3, GL_FLOAT, GL_FALSE, sizeof(VertexBase), nullptr);
            g_oGl.EnableVertexAttribArray(GLuint(iPosition));
            // The element buffer binding is part of the vertex array's state. It has to be made
            // while uVao is bound, and uVao has to be unbound before the element buffer is cleared
            // after the loop, or the last array would lose its indices.
            g_oGl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.m_oIndices16.m_uName);
            g_oGl.BindVertexArray(0);
            m_vRawVaos.push_back(uVao);
        }
        g_oGl.BindBuffer(GL_ARRAY_BUFFER, 0);
        g_oGl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        // 2D: a 4 x 4 texture, one-pixel quads over the 64 x 64 view.
        m_p2d = std::make_unique<qCGl2dRenderModule>();
        m_p2d->LoadModuleResources();
        // Matches the peer's vertex shader, which divides by 32: x = 0 maps to -1 and x = 64 to 1,
        // while y runs the other way, from 1 at the top to -1.
        m_p2d->SetViewSize(qCUInt2(64, 64));
        m_oTexture._SetDimensions(qCUInt2(4, 4));
        m_oTexture.m_uPixelFormat = qSTexturePixelFormat::RGBA8;
        // 4 x 4 texels of 4 bytes make 64 bytes, each set to 200, alpha included.
        std::memset(m_oTexture.GetOrAllocPixelsRawSize(64, 4), 200, 64);
        m_oTexture.m_bNoMips = true;
        m_oTexture.InvalidateAllLockFlags();
        if (!m_pModule->InstallTexture(m_oTexture))
            return;
        // The texture went straight through the module, so its load and install states are written
        // by hand before the 2D queue is given it.
        m_oTexture.m_eLoadState = qIResource::Loaded;
        m_oTexture.m_uInstallState = 1;
        // The peer: the same 60,000 vertices (32 bytes each) built once.
        struct SVertex
        {
            float m_afPos[2];
            float m_afColor[4];
            float m_afUv[2];
        };
        std::vector<SVertex> vVertices;
        for (unsigned int u = 0; u < c_uQuads; ++u)
        {
            // Walks the view row by row: quad 130 lands at (2, 2). The view has 64 x 64 = 4096
            // cells, so quad 4096 starts again at (0, 0) and 10,000 quads cover the view a little
            // over twice. BM_QuadsThroughThe2dQueue uses the same formula, and the two must stay
            // equal.
            float const fX = float(u % 64), fY = float((u / 64) % 64);
            SVertex const aCorners[4] = {{{fX, fY}, {1, 1, 1, 1}, {0, 0}}, {{fX + 1, fY}, {1, 1, 1, 1}, {1, 0}},
                                         {{fX + 1, fY + 1}, {1, 1, 1, 1}, {1, 1}}, {{fX, fY + 1}, {1, 1, 1, 1}, {0, 1}}};
            // Two triangles, 0-1-2 and 0-2-3, that share the diagonal between corners 0 and 2.
            for (unsigned int c : {0u, 1u, 2u, 0u, 2u, 3u})
                vVertices.push_back(aCorners[c]);
        }
        m_uQuadProgram = g_oGl.CreateProgram();
        g_oGl.AttachShader(m_uQuadProgram, _Compile(GL_VERTEX_SHADER, c_szQuadVertex));
        g_oGl.AttachShader(m_uQuadProgram, _Compile(GL_FRAGMENT_SHADER, c_szQuadFragment));
        g_oGl.LinkProgram(m_uQuadProgram);
        g_oGl.GenVertexArrays(1, &m_uQuadVao);
        g_oGl.BindVertexArray(m_uQuadVao);
        g_oGl.GenBuffers(1, &m_uQuadBuffer);
        g_oGl.BindBuffer(GL_ARRAY_BUFFER, m_uQuadBuffer);
        g_oGl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vVertices.size() * sizeof(SVertex)), vVertices.data(), GL_STATIC_DRAW);
        char const* const aszNames[3] = {"a_pos", "a_color", "a_uv"};
        GLint const aiSizes[3] = {2, 4, 2};
        // Byte offsets into SVertex: two floats of position end at 8, four of colour end at 24,
        // and two of UV end at the 32-byte stride.
        size_t const auOffsets[3] = {0, 8, 24};
        for (unsigned int i = 0; i < 3; ++i)
        {
            // The shader fixes no locations, so they are asked for by name once the program is
            // linked.
            GLint const iLocation = g_oGl.GetAttribLocation(m_uQuadProgram, aszNames[i]);
            g_oGl.VertexAttribPointer(GLuint(iLocation), aiSizes[i], GL_FLOAT, GL_FALSE, sizeof(SVertex),
                                      reinterpret_cast<void const*>(auOffsets[i]));
            g_oGl.EnableVertexAttribArray(GLuint(iLocation));
        }
        g_oGl.BindVertexArray(0);
        g_oGl.BindBuffer(GL_ARRAY_BUFFER, 0);
        m_bReady = true;
    }
    // Everything on the device goes while the context and the modules live.
    ~SMeshFixture()
    {
        // A null module means the constructor stopped at the context or at mkdtemp, before it made
        // GL objects or wrote files.
        if (!m_pModule)
            return;
        if (m_p2d)
        {
            // The 2D queue can still hold quads that refer to m_oTexture, so it is emptied and its
            // module freed before the texture is uninstalled.
            m_p2d->Flush2DTextureBuffer();
            m_p2d->FreeModuleResources();
            m_p2d.reset();
        }
        // Null when the constructor returned before the texture was installed.
        if (m_oTexture.m_pApi)
            m_pModule->UninstallTexture(m_oTexture);
        for (auto const& rp : m_vpMeshes)
            m_pModule->UninstallMeshBuffer(*rp);
        m_vpMeshes.clear();
        for (GLuint uVao : m_vRawVaos)
            g_oGl.DeleteVertexArrays(1, &uVao);
        // The program, the vertex array and the buffer are made with no early return between them,
        // so one test covers the three.
        if (m_uQuadVao)
        {
            g_oGl.DeleteVertexArrays(1, &m_uQuadVao);
            g_oGl.DeleteBuffers(1, &m_uQuadBuffer);
            g_oGl.DeleteProgram(m_uQuadProgram);
        }
        m_oMaterial.m_oParams.Clear();
        m_pModule->UninstallShaderVariant(m_oVariant);
        m_pModule->FreeModuleResources();
        m_pModule.reset();
        // The module's own buffers wait in their library: freed while the classes exist.
        qCGeometry::FlushPendingLibraries();
        g_pCurrentGlStates = nullptr;
        if (!m_sRoot.empty())
            std::filesystem::remove_all(m_sRoot);
    }
};

// One frame under the call recorder for the calls a draw takes, then the
// timed frames.
template <class TFrame>
void _TimeMeshFrames(benchmark::State& a_rState, TFrame const& a_fnFrame)
{
    {
        // The recorder lives in its own block so that it is gone before the timed loop, and its
        // bookkeeping is not part of the measured frames.
        qCGlCallRecorder oRecorder;
        oRecorder.m_bLogText = false;
        a_fnFrame();
        // Calls made once per frame are spread over the draws too. The raw loop makes 3 calls
        // before its draws, 2 for each of 2000 meshes and 3 after them: 4006 / 2000 = 2.003.
        a_rState.counters["GLCallsPerDraw"] = double(oRecorder.Total()) / double(c_uMeshes);
    }
    for (auto _ : a_rState)
        a_fnFrame();
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * c_uMeshes);
}

// Built on the first call, which the benchmarks make ahead of their timed loops, and kept until
// the program exits.
SMeshFixture& _Grab()
{
    static std::unique_ptr<SMeshFixture> s_p = std::make_unique<SMeshFixture>();
    return *s_p;
}

// One big mesh: 1M vertices, 2M triangles over them.
struct SBigMesh
{
    qCMeshBuffer m_oBuffer;
    std::vector<unsigned char> m_vSource, m_vTarget;
    SBigMesh()
    {
        qSTriangleMesh& r = *m_oBuffer.GrabSingle();
        unsigned int const uVertices = 1000000, uTriangles = 2000000;
        r.m_vVertices.SetLength(uVertices, true);
        for (unsigned int u = 0; u < uVertices; ++u)
        {
            r.m_vVertices[u] = qSVertex();
            // Lays the vertices out as a 1000 x 1000 grid: vertex 2500 sits at (500, 2).
            r.m_vVertices[u].m_v3Position = qCVec3(float(u % 1000), float(u / 1000), 0.0f);
        }
        r.m_vTriangles.SetLength(uTriangles, true);
        // Triangles come in equal pairs: 4 and 5 both use vertices 2, 3 and 1002. The modulo keeps
        // the last ones in range: triangle 1,999,999 uses 999999, 0 and 999.
        for (unsigned int u = 0; u < uTriangles; ++u)
            r.m_vTriangles[u].Set(u / 2, (u / 2 + 1) % uVertices, (u / 2 + 1000) % uVertices);
        // Counts 4 bytes per index, since a million vertices are too many for 16-bit indices. The
        // indices alone come to 2,000,000 x 3 x 4 = 24,000,000 bytes.
        size_t const uBytes = size_t(uVertices) * sizeof(VertexBase) + size_t(uTriangles) * 3 * 4;
        // Filling both arrays touches their memory here, so the timed memcpy does not pay for
        // first-use page faults.
        m_vSource.assign(uBytes, 1);
        m_vTarget.assign(uBytes, 0);
    }
};

SBigMesh& _GrabBig()
{
    static std::unique_ptr<SBigMesh> s_p = std::make_unique<SBigMesh>();
    return *s_p;
}

void BM_MeshInstallCpu(benchmark::State& a_rState)
{
    SMeshFixture& rFixture = _Grab();
    if (!rFixture.m_bReady)
    {
        a_rState.SkipWithError("no GL context or no program");
        return;
    }
    SBigMesh& r = _GrabBig();
    qCGlCallRecorder oRecorder;
    oRecorder.m_bLogText = false;
    // The driver's copy is not ours to time; the recorder hands the table back
    // as it holds it, so both entries return before it goes.
    auto const pfBufferData = oRecorder.m_oReal.BufferData;
    auto const pfBufferSubData = oRecorder.m_oReal.BufferSubData;
    oRecorder.m_oReal.BufferData = nullptr;
    oRecorder.m_oReal.BufferSubData = nullptr;
    for (auto _ : a_rState)
    {
        // Repeated before each install so that every iteration starts from the same invalidated
        // state, not just the first. The call's own cost falls inside the timing.
        r.m_oBuffer.InvalidateAllLockFlags();
        benchmark::DoNotOptimize(rFixture.m_pModule->InstallMeshBuffer(r.m_oBuffer));
    }
    // The big mesh is static and is not in the fixture's list, so the fixture's destructor would
    // not uninstall it.
    rFixture.m_pModule->UninstallMeshBuffer(r.m_oBuffer);
    oRecorder.m_oReal.BufferData = pfBufferData;
    oRecorder.m_oReal.BufferSubData = pfBufferSubData;
    // Uses the memcpy target's size, so both benchmarks report their rate over the same byte
    // count.
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(r.m_vTarget.size()));
}
BENCHMARK(BM_MeshInstallCpu)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheInstalledBytes(benchmark::State& a_rState)
{
    SBigMesh& r = _GrabBig();
    for (auto _ : a_rState)
    {
        std::memcpy(r.m_vTarget.data(), r.m_vSource.data(), r.m_vTarget.size());
        // Makes the compiler assume the target is read, so it can't drop the copy as unused.
        benchmark::ClobberMemory();
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(r.m_vTarget.size()));
}
BENCHMARK(BM_MemcpyOfTheInstalledBytes)->Unit(benchmark::kMillisecond);

void BM_SmallMeshesThroughTheBatch(benchmark::State& a_rState)
{
    SMeshFixture& r = _Grab();
    if (!r.m_bReady)
    {
        a_rState.SkipWithError("no GL context or no program");
        return;
    }
    qCRenderContext oContext;
    qCDrawPrimitiveBatch oBatch;
    auto fnFrame = [&]
    {
        // The batch is refilled in each frame, so building and adding the primitives is part of
        // the measured time.
        for (auto const& rp : r.m_vpMeshes)
        {
            qCDrawPrimitiveEx o;
            o.m_pMeshData = rp.get();
            o.m_pMaterial = &r.m_oMaterial;
            o.m_pShaderVariant = &r.m_oVariant;
            oBatch.Add(o);
        }
        oBatch.Render(oContext);
        g_oGl.Finish();
    };
    fnFrame();                                  // the vertex arrays are made once
    _TimeMeshFrames(a_rState, fnFrame);
}
BENCHMARK(BM_SmallMeshesThroughTheBatch)->Unit(benchmark::kMillisecond);

void BM_SmallMeshesRawGlLoop(benchmark::State& a_rState)
{
    SMeshFixture& r = _Grab();
    if (!r.m_bReady)
    {
        a_rState.SkipWithError("no GL context or no program");
        return;
    }
    r.m_pModule->BindShaderVariant(r.m_oVariant);
    GLuint const uProgram = r.m_pModule->GetCurrentProgram();
    r.m_pModule->UnBindShaderVariant(r.m_oVariant);
    // The same values as the material's u_place and u_color in the fixture; change them together,
    // or the two sides draw different pixels.
    float const afPlace[4] = {0.01f, 0.01f, 0.0f, 0.0f}, afColor[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    auto fnFrame = [&]
    {
        // The program and both uniforms are set once per frame because the meshes share them;
        // inside the loop only the vertex array changes.
        g_oGl.UseProgram(uProgram);
        g_oGl.Uniform4fv(r.m_iPlace, 1, afPlace);
        g_oGl.Uniform4fv(r.m_iColor, 1, afColor);
        for (GLuint uVao : r.m_vRawVaos)
        {
            g_oGl.BindVertexArray(uVao);
            // 36 indices are the 12 triangles of one box. The count and the 16-bit type must match
            // the mesh that LoadDefault builds and its m_oIndices16 buffer.
            g_oGl.DrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        g_oGl.BindVertexArray(0);
        g_oGl.UseProgram(0);
        g_oGl.Finish();
    };
    _TimeMeshFrames(a_rState, fnFrame);
}
BENCHMARK(BM_SmallMeshesRawGlLoop)->Unit(benchmark::kMillisecond);

void BM_QuadsThroughThe2dQueue(benchmark::State& a_rState)
{
    SMeshFixture& r = _Grab();
    if (!r.m_bReady)
    {
        a_rState.SkipWithError("no GL context or no program");
        return;
    }
    for (auto _ : a_rState)
    {
        for (unsigned int u = 0; u < c_uQuads; ++u)
        {
            qC2dUvRect oRect;
            float const fX = float(u % 64), fY = float((u / 64) % 64);
            oRect.Set(0.0f, 0.0f, 1.0f, 1.0f, fX, fY, fX + 1.0f, fY + 1.0f, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
            r.m_p2d->Draw2DTexure(&r.m_oTexture, oRect, false);
        }
        // Flushed inside the iteration, so no quads carry over into the next one, and followed by
        // Finish so that the drawing itself is timed.
        r.m_p2d->Flush2DTextureBuffer();
        g_oGl.Finish();
    }
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * c_uQuads);
}
BENCHMARK(BM_QuadsThroughThe2dQueue)->Unit(benchmark::kMillisecond);

void BM_QuadsPrebuiltBuffer(benchmark::State& a_rState)
{
    SMeshFixture& r = _Grab();
    if (!r.m_bReady)
    {
        a_rState.SkipWithError("no GL context or no program");
        return;
    }
    // Safe to dereference only past the m_bReady test, which implies that InstallTexture
    // succeeded.
    GLuint const uTexture = static_cast<qCGlTexture const*>(r.m_oTexture.m_pApi)->m_uName;
    for (auto _ : a_rState)
    {
        g_oGl.UseProgram(r.m_uQuadProgram);
        g_oGl.ActiveTexture(GL_TEXTURE0);
        g_oGl.BindTexture(GL_TEXTURE_2D, uTexture);
        g_oGl.BindVertexArray(r.m_uQuadVao);
        g_oGl.DrawArrays(GL_TRIANGLES, 0, GLsizei(c_uQuads * 6));
        g_oGl.BindVertexArray(0);
        g_oGl.UseProgram(0);
        g_oGl.Finish();
    }
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * c_uQuads);
}
BENCHMARK(BM_QuadsPrebuiltBuffer)->Unit(benchmark::kMillisecond);
} // namespace

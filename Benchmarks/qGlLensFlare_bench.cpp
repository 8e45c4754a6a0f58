// 100 lens flares hidden behind the scene on the software rasteriser: a frame
// of the query layer (one occlusion query per flare) and the lens layer (each
// halo reads its query and draws nothing), beside raw GL issuing the same 100
// queries on the same sphere and reading them back. The counter "Waits" is
// how many of a frame's reads found their result not there yet (the calls
// that sleep in GetQueryValue), with the slots alternating (Alternate 1) or not.
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlMeshBuffer.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShader.h"
#include "Common/Resource/qArchiveManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Draws a grid of 100 small spheres as occlusion queries behind a depth buffer cleared to the
// nearest value, once through the engine's layers and once with plain GL calls. One
// SLensFlareFixture, built on first use and shared by both benchmarks, holds the context, module,
// layers, flares and the raw program. An engine frame is QueryPart, then CountWaits with the clock
// stopped, then LensPart; the last two depend on the frame number and slots the first has set.
// RawFrame does the peer's whole frame.
constexpr char c_szLensBenchVertex[] =
    "in vec3 position;\n"
    "uniform mat4 modelViewProj;\n"
    "void main() { gl_Position = modelViewProj * vec4(position, 1.0); }\n";
constexpr char c_szLensBenchFragment[] =
    "uniform vec4 u_color;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = u_color; }\n";
// The grid below lays these out as 10 columns by 10 rows, and the count also sizes the array of
// raw query names.
constexpr unsigned int c_uFlares = 100;
constexpr int c_iSize = 64;

GLuint _LensBenchCompile(GLenum a_eType, std::string const& a_sSource)
{
    GLuint const u = g_oGl.CreateShader(a_eType);
    char const* const sz = a_sSource.c_str();
    g_oGl.ShaderSource(u, 1, &sz, nullptr);
    g_oGl.CompileShader(u);
    return u;
}

struct SLensFlareFixture
{
    qCGlTestContext m_oContext;
    qCGlStates m_oStates;
    // Becomes true on the last line of the constructor, so any early return leaves it false and
    // the benchmarks skip with an error.
    bool m_bReady = false;
    std::string m_sRoot;
    qCArchiveEntry m_oEntry;
    qCTResourcePtr<qCShader> m_pShader;
    // m_pSavedQuery keeps the module's own built-in material while the bench material stands in
    // its place; the destructor puts it back.
    qCTResourcePtr<qCMaterial> m_pMaterial, m_pSavedQuery;
    std::unique_ptr<qCGlslRenderModule> m_pModule;
    qCCamera m_oCamera;
    qCGfxView m_oView;
    qCRenderPipeline m_oPipeline;
    qCQueryRenderLayer* m_pQuery = nullptr;
    qCLensRenderLayer* m_pLens = nullptr;
    std::vector<std::unique_ptr<qCHaloLensFlareSettings>> m_vpSettings;
    std::vector<std::unique_ptr<qCLensFlareRuntimePool>> m_vpPools;
    std::vector<std::unique_ptr<qCQueryRenderLayerPrim>> m_vpPrims;
    std::vector<qSLensFlareEmissionParam> m_vLights;
    std::vector<qCMatrix4> m_vRawMvp;
    GLuint m_uRawProgram = 0, m_uRawVao = 0, m_auRawQueries[c_uFlares] = {};
    GLint m_iRawMvp = -1;

    // Adapter for a pool's emission call: it copies the light it points at into the parameter the
    // pool passes in.
    struct SLight
    {
        qSLensFlareEmissionParam* p;
        void Fill(qSLensFlareEmissionParam& a_ro) { a_ro = *p; }
    };
    std::vector<SLight> m_vFills;

    SLensFlareFixture()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
        // Returning here, or after a failed mkdtemp, leaves m_pModule null, which the destructor
        // takes as the sign that there is nothing to tear down.
        if (!m_oContext.Create(c_iSize, c_iSize))
            return;
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char szTemplate[] = "/tmp/qgllensbench.XXXXXX";
        if (!mkdtemp(szTemplate))
            return;
        m_sRoot = std::string(szTemplate) + "/";
        std::filesystem::create_directories(m_sRoot + "@shaders");
        // The sources are written without a version line; the raw program further down puts its
        // own in front of the same text.
        std::ofstream(m_sRoot + "@shaders/bench.gl.vx") << c_szLensBenchVertex;
        std::ofstream(m_sRoot + "@shaders/bench.gl.px") << c_szLensBenchFragment;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_sRoot.c_str());
        m_pModule = std::make_unique<qCGlslRenderModule>();
        m_pModule->InitializeModule();
        m_pModule->LoadModuleResources();
        m_pShader = qCShader::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()),
                                      qCRscRequest::Default);
        m_oEntry.m_oName.SetName("bench.px.ot"_qs);
        // The shader keeps a plain pointer to a member of this fixture, so the destructor clears
        // it before letting the shader go.
        m_pShader->m_pArchiveEntry = &m_oEntry;
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest::Default);
        m_pMaterial->m_pShader = m_pShader;
        m_pMaterial->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(1, 1, 1, 1));
        m_pSavedQuery = m_pModule->m_apBuiltInMaterials[1];
        // With entry 1 replaced, the engine's side and the raw side use the same shader text, and
        // the difference between them is not one of shading.
        m_pModule->m_apBuiltInMaterials[1] = m_pMaterial;

        m_oCamera.SetPos(qCVec3(0, 0, 0));
        m_oCamera.SetLookAt(qCVec3(0, 0, 1), true);
        m_oCamera.SetHeightFovInDegree(60.0f);
        m_oView.SetSize(qCUInt2(c_iSize, c_iSize));
        m_pQuery = new qCQueryRenderLayer;
        m_pQuery->m_pCamera = &m_oCamera;
        m_pLens = new qCLensRenderLayer;
        m_pLens->m_pCamera = &m_oCamera;
        m_oPipeline.AddLayer(*m_pQuery);
        m_oPipeline.AddLayer(*m_pLens);
        // Both vectors get their final size before the loop takes addresses of their elements.
        // Growing them later would move the elements and leave the pools with dangling pointers.
        m_vLights.resize(c_uFlares);
        m_vFills.resize(c_uFlares);
        qCMatrix4 mView, mProjection, mViewProj;
        m_oCamera.ComputeViewMatrix(mView);
        m_oCamera.ComputeProjectionMatrix(m_oView.GetSize(), mProjection, true, true);
        mViewProj.Mul(mProjection, mView);
        for (unsigned int u = 0; u < c_uFlares; ++u)
        {
            qSLensFlareEmissionParam& rLight = m_vLights[u];
            // The casts to int come before the subtraction, as unsigned values below 5 would wrap.
            // Flare 37 is column 7, row 3, so x = (7 - 5) * 0.4 = 0.8 and y = (3 - 5) * 0.3 =
            // -0.6; the grid spans x from -2.0 to 1.6 and y from -1.5 to 1.2.
            rLight.m_vPosition = qCVec3(float(int(u % 10) - 5) * 0.4f, float(int(u / 10) - 5) * 0.3f, 4.0f);
            rLight.m_vDirection = qCVec3(0, 0, -1);
            m_vFills[u].p = &rLight;
            m_vpSettings.push_back(std::make_unique<qCHaloLensFlareSettings>());
            m_vpSettings.back()->m_pMaterial = m_pMaterial;
            m_vpPools.push_back(std::make_unique<qCLensFlareRuntimePool>());
            qCLensFlareRuntimePool& rPool = *m_vpPools.back();
            rPool.Add(*m_vpSettings.back()->CreateRuntimeInstance());
            // The pool gets its light through this call, which reads m_vLights by way of the
            // matching SLight, so both must outlive the pool.
            rPool.m_oEmissionCall = qCTCall1<qSLensFlareEmissionParam&>(&m_vFills[u], &SLight::Fill);
            m_vpPrims.push_back(std::make_unique<qCQueryRenderLayerPrim>());
            m_vpPrims.back()->m_fRadius = 0.1f;
            m_vpPrims.back()->m_vPosition = rLight.m_vPosition;
            // Ties the pool to its query primitive, which stays owned by m_vpPrims. The destructor
            // therefore clears the pools before it unregisters the primitives.
            rPool.m_pQueryPrim = m_vpPrims.back().get();
            m_pQuery->RegisterPrimitive(*m_vpPrims.back());
            rPool.AddToLayer(*m_pLens, true);
            qCMatrix4 mWorld;
            // The scale equals the primitive's radius of 0.1 and the translation is the same
            // position, so the raw spheres match those of the query layer.
            mWorld.m_af[0][0] = mWorld.m_af[1][1] = mWorld.m_af[2][2] = 0.1f;
            mWorld.SetRow(3, rLight.m_vPosition);
            m_vRawMvp.emplace_back();
            m_vRawMvp.back().Mul(mViewProj, mWorld);
        }

        // The peer: the same program and the query layer's own sphere buffers.
        std::string const sHeader = "#version 150\n";
        m_uRawProgram = g_oGl.CreateProgram();
        g_oGl.AttachShader(m_uRawProgram, _LensBenchCompile(GL_VERTEX_SHADER, sHeader + c_szLensBenchVertex));
        g_oGl.AttachShader(m_uRawProgram, _LensBenchCompile(GL_FRAGMENT_SHADER, sHeader + c_szLensBenchFragment));
        g_oGl.LinkProgram(m_uRawProgram);
        m_iRawMvp = g_oGl.GetUniformLocation(m_uRawProgram, "modelViewProj");
        // The raw side borrows the GL buffers of the layer's sphere mesh, so the mesh has to be
        // installed now if it has no API object yet.
        if (m_pQuery->m_pSphereMesh->m_pApi == nullptr && !m_pModule->InstallMeshBuffer(*m_pQuery->m_pSphereMesh))
            return;
        qCGlMeshBuffer const& r = *static_cast<qCGlMeshBuffer const*>(m_pQuery->m_pSphereMesh->m_pApi);
        g_oGl.GenVertexArrays(1, &m_uRawVao);
        g_oGl.BindVertexArray(m_uRawVao);
        g_oGl.BindBuffer(GL_ARRAY_BUFFER, r.m_oBase.m_uName);
        GLint const iPosition = g_oGl.GetAttribLocation(m_uRawProgram, "position");
        // The stride is that of the engine's vertex and the offset is zero, so position is read
        // from the start of each vertex.
        g_oGl.VertexAttribPointer(GLuint(iPosition), 3, GL_FLOAT, GL_FALSE, sizeof(VertexBase), nullptr);
        g_oGl.EnableVertexAttribArray(GLuint(iPosition));
        // The element buffer binding is stored in the vertex array object, so it is made while
        // that object is bound, and the object is unbound afterwards to keep later binds out of
        // it.
        g_oGl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.m_oIndices16.m_uName);
        g_oGl.BindVertexArray(0);
        g_oGl.GenQueries(GLsizei(c_uFlares), m_auRawQueries);
        m_bReady = true;
    }
    // Takes things down from users to providers: pools, primitives and their queries, raw GL
    // objects, layers, materials and shader, then the module. Runs at process exit, since the
    // fixture lives in a static.
    ~SLensFlareFixture()
    {
        if (!m_pModule)
            return;
        for (auto& rp : m_vpPools)
        {
            rp->RemoveFromLayer();
            rp->Clear();
        }
        for (auto& rp : m_vpPrims)
        {
            m_pQuery->UnregisterPrimitive(*rp);
            for (auto& rSlot : rp->m_aoSlots)
                if (rSlot.m_oQuery.m_uState == 2)
                    m_pModule->CancelQuery(rSlot.m_oQuery);
        }
        if (m_uRawVao)
        {
            g_oGl.DeleteVertexArrays(1, &m_uRawVao);
            g_oGl.DeleteQueries(GLsizei(c_uFlares), m_auRawQueries);
            g_oGl.DeleteProgram(m_uRawProgram);
        }
        // The layers and their buffers go while the module lives.
        for (qIRenderLayer* p : {static_cast<qIRenderLayer*>(m_pQuery), static_cast<qIRenderLayer*>(m_pLens)})
        {
            m_oPipeline.RemoveLayer(*p);
            delete p;
        }
        // The runtime instances in the pools were created from the settings, so the pools go first
        // and the settings further down.
        m_vpPools.clear();
        // The original material is put back before the module frees its resources, and before the
        // bench material is released.
        m_pModule->m_apBuiltInMaterials[1] = m_pSavedQuery;
        m_pMaterial = qCTResourcePtr<qCMaterial>();
        // Compiled variants are dropped while the module still exists, ahead of the last
        // references to the shader.
        m_pShader->ClearAllVariants();
        m_pShader->m_pArchiveEntry = nullptr;
        m_pShader = qCTResourcePtr<qCShader>();
        m_vpSettings.clear();
        m_pModule->FreeModuleResources();
        m_pModule.reset();
        qCGeometry::FlushPendingLibraries();
        g_pCurrentGlStates = nullptr;
        if (!m_sRoot.empty())
            std::filesystem::remove_all(m_sRoot);
    }
    // The scene's depth: everything nearer than any flare.
    void ClearToNearDepth() const
    {
        // A depth clear obeys the depth mask, and RawFrame turns depth writes off. Without this
        // line the clear could leave the old depth in place.
        g_oGl.DepthMask(GL_TRUE);
        // Zero is the near end of the default depth range, so the flares at z = 4 lie behind it.
        // The clear value then goes back to 1, the GL default, for whatever clears next.
        g_oGl.ClearDepth(0.0);
        g_oGl.Clear(GL_DEPTH_BUFFER_BIT);
        g_oGl.ClearDepth(1.0);
    }
    void QueryPart(unsigned int a_uFrame)
    {
        ClearToNearDepth();
        // The counter is set before rendering because the slots are picked by frame number.
        // LensPart takes no number and relies on the one left here.
        m_oPipeline.m_uFrameCounter = a_uFrame;
        m_pQuery->Render(m_oPipeline, m_oView);
    }
    void LensPart() { m_pLens->Render(m_oPipeline, m_oView); }
    // How many of this frame's reads, about to be made, find their result still out.
    unsigned int CountWaits(unsigned int a_uFrame)
    {
        unsigned int uWaits = 0;
        for (auto& rp : m_vpPrims)
        {
            // Looks at the slot ReadSlot names for this frame, so the number must be the one just
            // given to QueryPart. It polls readiness and does not fetch the result, so the lens
            // layer still makes its own read.
            qCRenderQueryParams& r = rp->m_aoSlots[qCQueryRenderLayerPrim::ReadSlot(a_uFrame)].m_oQuery;
            if (r.m_uState == 2 && !m_pModule->IsQueryReady(r))
                ++uWaits;
        }
        return uWaits;
    }
    void RawFrame()
    {
        ClearToNearDepth();
        m_oStates.SetZTest(2);
        m_oStates.SetDepthWrite(false);
        g_oGl.UseProgram(m_uRawProgram);
        g_oGl.BindVertexArray(m_uRawVao);
        for (unsigned int u = 0; u < c_uFlares; ++u)
        {
            // No transpose is asked for: the matrix rows in memory become GLSL columns, so the
            // translation in row 3 arrives as the fourth column, as the shader's product needs.
            g_oGl.UniformMatrix4fv(m_iRawMvp, 1, GL_FALSE, &m_vRawMvp[u].m_af[0][0]);
            g_oGl.BeginQuery(GL_SAMPLES_PASSED, m_auRawQueries[u]);
            // 60 indices make 20 triangles. The null pointer is offset 0 in the element buffer
            // held by the bound vertex array, and the type matches its 16-bit indices.
            g_oGl.DrawElements(GL_TRIANGLES, 60, GL_UNSIGNED_SHORT, nullptr);
            g_oGl.EndQuery(GL_SAMPLES_PASSED);
        }
        g_oGl.BindVertexArray(0);
        // Submits the whole batch before the first read, so the queries are already in progress
        // when the loop below asks for them.
        g_oGl.Flush();
        GLuint uSum = 0;
        for (unsigned int u = 0; u < c_uFlares; ++u)
        {
            GLuint uSamples = 0;
            // GL_QUERY_RESULT blocks until the result is there, so the waiting is part of the raw
            // frame's time.
            g_oGl.GetQueryObjectuiv(m_auRawQueries[u], GL_QUERY_RESULT, &uSamples);
            uSum += uSamples;
        }
        benchmark::DoNotOptimize(uSum);
        g_oGl.UseProgram(0);
    }
};

SLensFlareFixture& _GrabLensFlare()
{
    // Built at the first call, so a run filtered to other benchmarks never pays for it. A failed
    // set-up is kept as well and not tried again.
    static std::unique_ptr<SLensFlareFixture> s_p = std::make_unique<SLensFlareFixture>();
    return *s_p;
}

void BM_HiddenFlaresQueryAndLensLayers(benchmark::State& a_rState)
{
    SLensFlareFixture& r = _GrabLensFlare();
    if (!r.m_bReady)
    {
        a_rState.SkipWithError("no GL context or no program");
        return;
    }
    // The argument picks the mode before the first frame: 1 turns on reading through alternating
    // slots, 0 turns it off.
    qCRenderSettings::Grab().m_bLastFrameLensFlareQuery = a_rState.range(0) != 0;
    unsigned int uFrame = 0, uWaits = 0, uCounted = 0;
    for (auto _ : a_rState)
    {
        r.QueryPart(++uFrame);
        // The count must fall between the two parts, after the queries are issued and before they
        // are read. The clock is stopped so that polling 100 slots is not charged to the frame,
        // although the driver may go on working meanwhile.
        a_rState.PauseTiming();
        uWaits += r.CountWaits(uFrame);
        ++uCounted;
        a_rState.ResumeTiming();
        r.LensPart();
    }
    // Average per frame: 250 waits over 50 frames give 5. The test guards against dividing by zero
    // when no frame ran.
    a_rState.counters["Waits"] = uCounted ? double(uWaits) / double(uCounted) : 0.0;
    // One item is one flare, so 200 iterations count as 20,000 items and the rate can be set
    // against that of the raw benchmark.
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * c_uFlares);
}
BENCHMARK(BM_HiddenFlaresQueryAndLensLayers)->ArgName("Alternate")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_HiddenFlaresRawGlQueries(benchmark::State& a_rState)
{
    SLensFlareFixture& r = _GrabLensFlare();
    if (!r.m_bReady)
    {
        a_rState.SkipWithError("no GL context or no program");
        return;
    }
    for (auto _ : a_rState)
        r.RawFrame();
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * c_uFlares);
}
BENCHMARK(BM_HiddenFlaresRawGlQueries)->Unit(benchmark::kMicrosecond);
} // namespace

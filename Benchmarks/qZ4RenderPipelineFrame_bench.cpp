// One frame of the game's whole render pipeline at 1920 x 1080 on the
// software rasteriser: the twelve layers and blocs over empty scene graphs,
// with the tree's shaders and the cooked full-screen materials of its PostFx
// archive. Software GL has no peer to set beside it: the figure guards
// against the frame getting slower.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Common/Basis/qCamera.h"
#include "Common/GlEngine/qGlDispatch.h"
#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qShader.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "bridge/qCZ4RenderPipeline.h"

namespace
{
// Times one pipeline frame, from the camera update until GL has finished drawing. The constructor
// makes a headless context, copies the shaders and cooked materials into a temporary root, points
// the archive manager there, loads the render module and builds the pipeline over two empty
// graphs. Only when all of that is done does it set m_bReady, which the benchmark tests before
// drawing. The archive manager, libraries and current GL states are global, so the destructor
// shuts them down and restores the old root, and only one instance may live at a time.
struct qSZ4PipelineFrameBench
{
    qSZ4PipelineFrameBench(unsigned int a_uWidth, unsigned int a_uHeight)
    {
        // The variable has to be set before the context is created. The last argument of 0 keeps a
        // value already present in the environment.
        static bool const s_bStarted = (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0), qCGlobalFunction::Sort(),
                                         qCGlobalFunction::InvokeAll(true), true);
        (void)s_bStarted;
        // Leaves m_bReady false and m_pModule null, so the benchmark is skipped and the destructor
        // returns at once.
        if (!m_oContext.Create(int(a_uWidth), int(a_uHeight)))
            return;
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char szTemplate[] = "/tmp/qz4pipelinebench.XXXXXX";
        if (!mkdtemp(szTemplate))
            return;
        m_sRoot = std::string(szTemplate) + "/";
        std::string const sSource(Q_RESOURCE_ROOT);
        std::filesystem::create_directories(m_sRoot + "@shaders");
        std::filesystem::create_directories(m_sRoot + "_Cooking/PostFx");
        for (auto const& rEntry : std::filesystem::directory_iterator(sSource + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), m_sRoot + "@shaders/" + rEntry.path().filename().string());
        for (auto const& rEntry : std::filesystem::directory_iterator(sSource + "_Cooking/PostFx"))
            std::filesystem::copy_file(rEntry.path(), m_sRoot + "_Cooking/PostFx/" + rEntry.path().filename().string());
        // The temporary stream is closed at the end of this statement, so the settings are on disk
        // before ScanArchives is given their path.
        std::ofstream(m_sRoot + "EngineSettings.ini") << "[Debug]\nUseRscCache=0\n";
        m_sOldRoot = g_sArchiveManagerResourceRootDirectory;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_sRoot.c_str());
        g_oArchiveManager.Init(qCTStr<char>(m_sRoot.c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_sRoot + "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        qCRenderSettings::Grab().m_bCookedVariants = false;
        m_pModule = std::make_unique<qCGlslRenderModule>();
        m_pModule->InitializeModule();
        m_pModule->LoadModuleResources();
        m_oView.SetSize(qCUInt2(a_uWidth, a_uHeight));
        m_oView.CreateOffScreenRt(true);
        m_pView._Set(&m_oView);
        m_oCamera.SetPos(qCVec3(0.0f, 2.0f, 8.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        m_oCamera.SetNear(1.0f);
        m_oCamera.SetFar(500.0f);
        m_pPipeline = new qCZ4RenderPipeline;
        m_oView.SetPipeline(m_pPipeline);
        m_pPipeline->CreateLayers(m_pView);
        m_pPipeline->SetRenderRatio(1.0f);
        m_pPipeline->Init();
        m_pPipeline->SetDefaultSceneGraph(&m_oGraph);
        m_pPipeline->SetBackgroundSceneGraph(&m_oBgGraph);
        m_bReady = true;
    }
    ~qSZ4PipelineFrameBench()
    {
        if (!m_pModule)
            return;
        if (m_pPipeline)
        {
            // The graphs are members of this struct, so the pipeline lets go of them before it is
            // destroyed.
            m_pPipeline->SetDefaultSceneGraph(nullptr);
            m_pPipeline->SetBackgroundSceneGraph(nullptr);
            m_pPipeline->Destroy();
        }
        m_oView.SetPipeline(nullptr);
        // The view's reference to its off-screen target is dropped before the render target
        // library is flushed.
        m_oView.m_pOffScreenRt = qCTResourcePtr<qCRenderTarget>();
        g_oShaderLibrary.FlushPendingResources();
        g_oShaderVariantLibrary.FlushPendingResources();
        g_oMaterialLibrary.FlushPendingResources();
        g_oRenderTargetLibrary.FlushPendingResources();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        m_pModule->FreeModuleResources();
        m_pModule.reset();
        g_pCurrentGlStates = nullptr;
        g_sArchiveManagerResourceRootDirectory = m_sOldRoot;
        if (!m_sRoot.empty())
            std::filesystem::remove_all(m_sRoot);
    }
    // Finish blocks until GL has completed the commands, so the time covers the rasterising and
    // not just the submission.
    void Frame()
    {
        m_pPipeline->UpdateRenderCam(m_oCamera);
        m_pPipeline->Render(m_oView);
        g_oGl.Finish();
    }

    // Declared first and so destroyed last: the context outlives the view, the graphs and the
    // module.
    qCGlTestContext m_oContext;
    qCGlStates m_oStates;
    bool m_bReady = false;
    std::string m_sRoot;
    qCTString<char> m_sOldRoot;
    std::unique_ptr<qCGlslRenderModule> m_pModule;
    qCSceneGraph m_oGraph;
    qCSceneGraph m_oBgGraph;
    qCCamera m_oCamera;
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
    qCZ4RenderPipeline* m_pPipeline = nullptr;   // the view's
};

void BM_Z4RenderPipelineFrame(benchmark::State& a_rState)
{
    qSZ4PipelineFrameBench oBench(1920u, 1080u);
    if (!oBench.m_bReady)
    {
        a_rState.SkipWithError("no GL context");
        return;
    }
    for (unsigned int u = 0; u < 3; ++u)     // programs linked, targets made
        oBench.Frame();
    for (auto _ : a_rState)
        oBench.Frame();
}
} // namespace

// Wall time, because a software rasteriser can draw on threads of its own, whose work the calling
// thread's CPU time would miss.
BENCHMARK(BM_Z4RenderPipelineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

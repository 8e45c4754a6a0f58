// Post-effect chains on the software rasteriser, one frame each at 640 x 360
// and 1280 x 720: the stock glow, the infinite blur (seven levels and the
// final combine), depth of field and ambient occlusion, each behind a source
// layer of the view's size; and 256 deferred omni lights on one view. The
// shaders are those of the tree's shaders archive. The peer is raw GL: the
// GL calls one frame of ours made, replayed in the same order on the same
// programs, textures and framebuffers (qGlReplay_bench.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Benchmarks/qGlReplay_bench.h"
#include "Common/Basis/qCamera.h"
#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qDeferredLightsRenderLayer.h"
#include "Common/Render/qDofRenderBloc.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qInfiniteBlurRenderBloc.h"
#include "Common/Render/qPostFxRenderLayer.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qSsaoRenderBloc.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
// Builds a render pipeline for one effect and times its frames, either through the engine or as a
// replay of the GL calls that one frame made. Each benchmark run constructs its own
// qSGlPostFxBench, whose constructor sets up the context, a temporary resource root, the
// libraries, the module and a source layer, then adds the layers of the chosen kind. Frame renders
// the pipeline and waits for the driver. The libraries, the GL state pointer and the resource root
// are globals, so one bench must be fully destroyed before the next is made.
enum EPostFxBenchKind : int { Glow = 0, InfiniteBlur, DepthOfField, AmbientOcclusion, DeferredLights };

struct qSGlPostFxBench
{
    qSGlPostFxBench(int a_iKind, unsigned int a_uWidth, unsigned int a_uHeight)
    {
        // A static initialiser, so the start-up runs once per process although many benches are
        // built. The comma operator fixes the order: the environment variable, then Sort, then
        // InvokeAll, with true as the stored value.
        static bool const s_bStarted = (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0), qCGlobalFunction::Sort(),
                                         qCGlobalFunction::InvokeAll(true), true);
        (void)s_bStarted;
        if (!m_oContext.Create(int(a_uWidth), int(a_uHeight)))
            return;
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        char szTemplate[] = "/tmp/qglpostfxbench.XXXXXX";
        if (!mkdtemp(szTemplate))
            return;
        m_sRoot = std::string(szTemplate) + "/";
        std::filesystem::create_directories(m_sRoot + "@shaders");
        // Expects a flat directory: copy_file throws when an entry is a subdirectory.
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), m_sRoot + "@shaders/" + rEntry.path().filename().string());
        // The temporary stream closes at the end of the statement, so ScanArchives below finds the
        // settings complete.
        std::ofstream(m_sRoot + "EngineSettings.ini") << "[Debug]\nUseRscCache=0\n";
        // Kept so the destructor can put the global back once the temporary root is gone from use.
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
        m_pView._Set(&m_oView);
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, -1.0f), true);
        m_oCamera.SetNear(1.0f);
        // The range 1 to 50 along -z takes in the lights at a depth of 19 and the wall at 20.
        m_oCamera.SetFar(50.0f);

        // The source: colour and depth of the view's size, copied from nothing.
        qCPostFxRenderLayer* const pSource = qAddPostFxLayer<qCPostFxRenderLayer>(m_oPipeline, "scene"_qs);
        pSource->CreateColorAndDepthRt(m_oView.GetSize(), qSTexturePixelFormat::RGBA8, 1);
        pSource->ReloadShader(qShaderArchiveRef("DirectCopy.px.ot"));
        // Stays null if the chosen case yields no last layer; the test after the switch then
        // leaves m_bReady false.
        qIRenderLayer* pLast = nullptr;
        switch (a_iKind)
        {
        case Glow:
            m_oPipeline.CreateBloomPostFxGraph(m_oView);
            pLast = m_oPipeline.FindLayerByName("CombineFx"_qs);
            break;
        case InfiniteBlur:
            // Set ahead of CreateLayers, which is the call that builds the blur's layers.
            m_oBlur.m_bCreateFinalCombine = true;
            pLast = m_oBlur.CreateLayers(m_oPipeline, *pSource, m_pView, qSTexturePixelFormat::RGBA8);
            break;
        case DepthOfField:
            m_oDof.CreateLayers(m_pView, m_oPipeline, *pSource, false);
            m_oDof.Init();
            m_oDof.Update(m_oCamera);
            m_oDof.ApplySettings(qCDofRenderBlocSettings());
            pLast = m_oDof.GrabLastLayer();
            break;
        case AmbientOcclusion:
            m_oSsao.CreateLayers(m_pView, m_oPipeline, *pSource, pSource->GetRenderTarget()->GetColor(0));
            m_oSsao.Init();
            m_oSsao.Update(m_oCamera);
            pLast = m_oSsao.GrabLastLayer();
            break;
        // Takes DeferredLights, along with any value that has no case of its own.
        default:
        {
            // 256 lights on a 16 x 16 grid in front of a wall 20 away.
            for (unsigned int u = 0; u < 256; ++u)
            {
                qC3dOmniLight* const p = new qC3dOmniLight;
                // Centres the grid on the view axis: light 0 is at (-11.25, -6.375), light 17 at
                // (-9.75, -5.525) and light 255 at (11.25, 6.375). At a depth of 19 they are 1
                // from the wall, within their reach of 2, and the steps of 1.5 and 0.85 make
                // neighbours overlap.
                p->SetTranslation(qCVec3((float(u % 16) - 7.5f) * 1.5f, (float(u / 16) - 7.5f) * 0.85f, -19.0f));
                p->m_bDeferred = true;
                p->m_fDistMax = 2.0f;
                m_oGraph.GrabRootNode().AttachChild(*p);
            }
            m_oGraph.StepRun(qSTime());
            // Not freed here: the destructor deletes the layers it finds in the pipeline, this one
            // included.
            qCDeferredLightsRenderLayer* const pLights = new qCDeferredLightsRenderLayer;
            m_oPipeline.AddLayer(*pLights);
            pLights->CreateColorOnlyRt(m_oView.GetSize(), qSTexturePixelFormat::RGBA8, 1);
            pLights->AddInputDependency(*pSource);
            pLights->m_pSceneGraph = &m_oGraph;
            pLights->m_pCamera = &m_oCamera;
            // The light layer reads the source's depth and first colour target, so the source's
            // targets must exist by now.
            pLights->m_pZParam->SetValue(pSource->GetRenderTarget()->GetDepth());
            pLights->m_pNZParam->SetValue(pSource->GetRenderTarget()->GetColor(0));
            pLast = pLights;
            break;
        }
        }
        if (!pLast)
            return;
        pLast->SetEnabled(true);
        // Comes after the last layer and dependency have been added, as the order is worked out
        // from them.
        m_oPipeline._ComputeLayersOrdering();
        m_bReady = true;
    }
    ~qSGlPostFxBench()
    {
        // Without a module the constructor stopped before the archive and library managers were
        // initialised, so there is nothing to shut down.
        if (!m_pModule)
            return;
        m_oDof.Destroy();
        m_oSsao.Destroy();
        // Takes layers from the back, and removes each from the pipeline before deleting it, so
        // the pipeline never holds a pointer to a dead layer.
        while (m_oPipeline.GetLayerCount())
        {
            qIRenderLayer* const p = m_oPipeline.GetLayer(m_oPipeline.GetLayerCount() - 1);
            m_oPipeline.RemoveLayer(*p);
            delete p;
        }
        m_oGraph.GrabRootNode().DestroyAllChildren();
        // The pending resources are flushed while the module is still alive to release their GL
        // side. The library manager then shuts down before the archive manager it was initialised
        // with.
        g_oShaderLibrary.FlushPendingResources();
        g_oShaderVariantLibrary.FlushPendingResources();
        g_oMaterialLibrary.FlushPendingResources();
        g_oRenderTargetLibrary.FlushPendingResources();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        m_pModule->FreeModuleResources();
        m_pModule.reset();
        // Follows the module's release, so mesh buffers that the module itself gave up are flushed
        // too.
        g_oMeshBufferLibrary.FlushPendingResources();
        g_pCurrentGlStates = nullptr;
        g_sArchiveManagerResourceRootDirectory = m_sOldRoot;
        if (!m_sRoot.empty())
            std::filesystem::remove_all(m_sRoot);
    }
    void Frame()
    {
        m_oPipeline.Render(m_oView);
        // Waits for the driver, so a frame's time includes its rasterising. While a frame is being
        // recorded this call is kept as well and is replayed with the rest.
        g_oGl.Finish();
    }

    // The context comes first and the pipeline last, so on destruction the pipeline goes first and
    // the context outlives the other members.
    qCGlTestContext m_oContext;
    qCGlStates m_oStates;
    bool m_bReady = false;
    std::string m_sRoot;
    qCTString<char> m_sOldRoot;
    std::unique_ptr<qCGlslRenderModule> m_pModule;
    qCSceneGraph m_oGraph;
    qCCamera m_oCamera;
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
    qCInfiniteBlurRenderBloc m_oBlur;
    qCDofRenderBloc m_oDof;
    qCSsaoRenderBloc m_oSsao;
    qCRenderPipeline m_oPipeline;
};

// Arguments: the kind, then the view's height (width = height x 16 / 9).
void BM_GlPostFx_Ours(benchmark::State& a_rState)
{
    // The width is worked out left to right in integers: 360 x 16 / 9 = 640 and 720 x 16 / 9 =
    // 1280. Dividing 16 by 9 first would give 1.
    unsigned int const uHeight = unsigned(a_rState.range(1));
    qSGlPostFxBench oBench(int(a_rState.range(0)), uHeight * 16u / 9u, uHeight);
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

void BM_GlPostFx_RawGlReplay(benchmark::State& a_rState)
{
    unsigned int const uHeight = unsigned(a_rState.range(1));
    // Has to outlive the replay, whose kept calls name this bench's programs, textures and
    // framebuffers. The helper tests m_bReady itself.
    qSGlPostFxBench oBench(int(a_rState.range(0)), uHeight * 16u / 9u, uHeight);
    qGlReplayBenchmark(a_rState, oBench);
}

// Gives four kinds at two heights plus the lights at 720, nine cases in total. Both benchmarks
// apply it, so each engine row has a replay row with the same arguments.
void PostFxBenchArgs(benchmark::internal::Benchmark* a_p)
{
    for (int iKind : {Glow, InfiniteBlur, DepthOfField, AmbientOcclusion})
        for (int iHeight : {360, 720})
            a_p->Args({iKind, iHeight});
    a_p->Args({DeferredLights, 720});
}
BENCHMARK(BM_GlPostFx_Ours)->Apply(PostFxBenchArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlPostFx_RawGlReplay)->Apply(PostFxBenchArgs)->Unit(benchmark::kMillisecond);
} // namespace

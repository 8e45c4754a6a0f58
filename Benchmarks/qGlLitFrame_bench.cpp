// One lit frame on the software rasteriser at 640 x 360 through the "scene"
// layer: the lit room grown to 1,000 and 10,000 boxes, 8 omni lights, a
// shadowed sun and three shadowed spots (4 maps of 512), the lit and depth-only
// shaders of the tree's shaders archive. The peer is raw GL: the GL calls one frame of ours
// made, captured once with the data their pointers held, replayed in the
// same order on the same buffers, programs, textures and framebuffers. The
// ratio is thus what the engine adds over the driver's own work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Common/Basis/qCamera.h"
#include "Benchmarks/qGlReplay_bench.h"
#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
// Builds a whole lit scene in memory and times drawing it. The constructor of qSGlLitScene goes
// from GL context to scratch resource folder, managers, render module, shared box mesh, scene
// graph, camera and pipeline, and sets m_bReady at the very end; the destructor undoes this in
// dependency order. Frame renders once and waits for GL to finish. Both benchmarks build their own
// scene from the box count, and the replay hands it to qGlReplayBenchmark.
constexpr int c_iGlLitWidth = 640, c_iGlLitHeight = 360;

struct qSGlLitScene
{
    explicit qSGlLitScene(unsigned int a_uCount)
    {
        // A scene is built for every run of a benchmark, but the global functions must be invoked
        // once per process; the static's comma expression sees to that.
        static bool const s_bStarted = (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0), qCGlobalFunction::Sort(),
                                         qCGlobalFunction::InvokeAll(true), true);
        (void)s_bStarted;
        // The early returns up to the creation of m_pModule leave it null, and the destructor then
        // does nothing.
        if (!m_oContext.Create(c_iGlLitWidth, c_iGlLitHeight))
            return;
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        char szTemplate[] = "/tmp/qgllitbench.XXXXXX";
        if (!mkdtemp(szTemplate))
            return;
        m_sRoot = std::string(szTemplate) + "/";
        std::filesystem::create_directories(m_sRoot + "@shaders");
        // The shaders are copied into the scratch folder because the resource root is pointed
        // there next; the settings file is written beside the copy, not into the source tree.
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), m_sRoot + "@shaders/" + rEntry.path().filename().string());
        std::ofstream(m_sRoot + "EngineSettings.ini") << "[Debug]\nUseRscCache=0\n";
        // The root is a global, so the old value is kept and the destructor restores it for the
        // next scene.
        m_sOldRoot = g_sArchiveManagerResourceRootDirectory;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_sRoot.c_str());
        g_oArchiveManager.Init(qCTStr<char>(m_sRoot.c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_sRoot + "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        // Set before the module is created and loads its resources, so the choice already applies
        // to them.
        qCRenderSettings::Grab().m_bCookedVariants = false;
        m_pModule = std::make_unique<qCGlslRenderModule>();
        m_pModule->InitializeModule();
        m_pModule->LoadModuleResources();
        m_pModule->SetDefaultShadowMapSize(512);

        // One box mesh buffer serves the whole scene; the 8 meshes below differ in their material.
        m_pBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        m_pBuffer->LoadDefault();
        m_pBuffer->GrabSingle()->GenerateNormals();
        m_pBuffer->InvalidateAllLockFlags();
        // On failure the module exists but m_pLayer is still null, which is why the destructor
        // tests the layer separately.
        if (!m_pModule->InstallMeshBuffer(*m_pBuffer))
            return;
        for (unsigned int u = 0; u < 8; ++u)
        {
            qCTResourcePtr<qCMaterial> pMaterial = qCMaterial::Request(
                qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()),
                qCRscRequest(4u));
            pMaterial->Lock();
            pMaterial->SetShaderName("Lit"_qs);
            pMaterial->Unlock();
            pMaterial->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
            qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
            pMesh->m_pMeshBuffer = m_pBuffer;
            pMesh->m_pMaterial = pMaterial;
            qCTResourcePtr<qCGeometry> pGeometry = qCGeometry::Request(
                qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
                qCRscRequest(0u));
            pGeometry->_AddMesh(pMesh);
            m_vpGeometries.push_back(pGeometry);
        }
        unsigned int uSide = 1;
        // Finds the smallest square that holds the boxes: 1,000 gives 32, as 31 * 31 = 961 is too
        // few, and 10,000 gives exactly 100.
        while (uSide * uSide < a_uCount)
            ++uSide;
        // Half the width of the grid at a spacing of 1.5: 24 for 1,000 boxes and 75 for 10,000.
        // Lights and far plane scale with it.
        float const fHalf = float(uSide) * 0.75f;
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode;
            // Column is u % uSide and row is u / uSide. With a side of 32, box 33 is column 1, row
            // 1, and sits at x = z = (1 - 16) * 1.5 = -22.5.
            pNode->SetTranslation(
                qCVec3((float(u % uSide) - float(uSide) * 0.5f) * 1.5f, 0.5f, (float(u / uSide) - float(uSide) * 0.5f) * 1.5f));
            qCGraphic3dObject* const pObject = new qCGraphic3dObject;
            // As 5 and 8 share no factor, the index runs 0, 5, 2, 7, 4, 1, 6, 3 and repeats, so
            // the geometries are used evenly and consecutive boxes never have the same material.
            pObject->SetGeometry(m_vpGeometries[(u * 5u) % 8u]);
            pNode->AttachObject(*pObject);
            m_oGraph.GrabRootNode().AttachChild(*pNode);
        }
        for (unsigned int u = 0; u < 8; ++u)
        {
            qC3dOmniLight* const p = new qC3dOmniLight;
            // Four columns by two rows. With fHalf = 24, x takes -24, -8, 8 and 24, and z takes
            // -12 and 12.
            p->SetTranslation(qCVec3(-fHalf + 2.0f * fHalf * float(u % 4) / 3.0f, 1.5f, -fHalf * 0.5f + fHalf * float(u / 4)));
            p->m_fDistMin = 1.0f;
            p->m_fDistMax = 6.0f;
            p->m_fSpecularIntensity = 0.0f;
            m_oGraph.GrabRootNode().AttachChild(*p);
        }
        // Shared set-up for the shadow casters. a_vAt is a direction, not a point to look at, and
        // the callers pass it with unit length.
        auto const Aim = [](qC3dLightBase& a_r, qCVec3 const& a_vPos, qCVec3 const& a_vAt) {
            qCMatrix4 m;
            m.SetRotationFromAtBestUp(a_vAt, qCVec3(0.0f, 1.0f, 0.0f));
            qCQuaternion q;
            q.SetFromMatrix(m);
            a_r.SetRotation(q);
            a_r.SetTranslation(a_vPos);
            a_r.m_bCastShadows = true;
            a_r.m_fSpecularIntensity = 0.0f;
        };
        qC3dDirectionalLight* const pSun = new qC3dDirectionalLight;
        Aim(*pSun, qCVec3(40.0f, 40.0f, 40.0f), qCVec3(-0.57735f, -0.57735f, -0.57735f));
        // Grows with the grid: 32 * 2.2 = 70.4, a little more than the diagonal of a 48 by 48
        // grid, about 67.9.
        pSun->m_fShadowExtent = float(uSide) * 2.2f;
        pSun->m_fShadowFar = 200.0f;
        m_oGraph.GrabRootNode().AttachChild(*pSun);
        for (unsigned int u = 0; u < 3; ++u)
        {
            qC3dSpotLight* const p = new qC3dSpotLight;
            Aim(*p, qCVec3(float(u) * 3.0f - 3.0f, 6.0f, 2.0f), qCVec3(0.0f, -0.9f, -0.43589f));
            p->m_fDistMax = 12.0f;
            p->m_fAngleMax = 0.5f;
            m_oGraph.GrabRootNode().AttachChild(*p);
        }
        // The graph is stepped once, after the last node is attached. Frame does not step it, so
        // every frame draws the same still scene.
        m_oGraph.StepRun(qSTime());

        m_oCamera.SetPos(qCVec3(0.0f, 6.0f, 10.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        m_oCamera.SetNear(0.5f);
        m_oCamera.SetFar(fHalf * 4.0f);
        m_oView.SetSize(qCUInt2(c_iGlLitWidth, c_iGlLitHeight));
        m_pLayer = new qCViewRenderLayer;
        m_pLayer->SetName("scene"_qs);
        m_pLayer->AddDefaultOpaquePass();
        m_pLayer->AddDefaultTransparentPass();
        m_pLayer->AddDefaultAdditivePass();
        m_pLayer->SetEnabled(true);
        m_pLayer->SetCamera(&m_oCamera);
        m_oPipeline.AddLayer(*m_pLayer);
        m_oPipeline._ComputeLayersOrdering();
        m_oPipeline.SetDefaultSceneGraph(&m_oGraph);
        m_bReady = true;
    }
    // Users go before what they use: layer, shadow layers, nodes and geometries first, then the
    // libraries' pending resources, then the managers and the module. GL objects can still be
    // freed here, because the context is a member and outlives this body.
    ~qSGlLitScene()
    {
        if (!m_pModule)
            return;
        m_oPipeline.SetDefaultSceneGraph(nullptr);
        if (m_pLayer)
        {
            m_oPipeline.RemoveLayer(*m_pLayer);
            delete m_pLayer;
        }
        m_oPipeline.GrabShadowLayerCache().Dealloc();
        m_oGraph.GrabRootNode().DestroyAllChildren();
        m_vpGeometries.clear();
        g_oShaderLibrary.FlushPendingResources();
        g_oShaderVariantLibrary.FlushPendingResources();
        g_oMaterialLibrary.FlushPendingResources();
        // The buffer may be unset after an early return. It is uninstalled through the module
        // before the reference is dropped.
        if (m_pBuffer.Get())
            m_pModule->UninstallMeshBuffer(*m_pBuffer);
        m_pBuffer._Set(nullptr);
        qCGeometry::FlushPendingLibraries();
        g_oRenderTargetLibrary.FlushPendingResources();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        m_pModule->FreeModuleResources();
        m_pModule.reset();
        g_oMeshLibrary.FlushPendingResources();
        g_oMeshBufferLibrary.FlushPendingResources();
        g_pCurrentGlStates = nullptr;
        g_sArchiveManagerResourceRootDirectory = m_sOldRoot;
        if (!m_sRoot.empty())
            std::filesystem::remove_all(m_sRoot);
    }
    void Frame()
    {
        m_oPipeline.Render(m_oView);
        // Waits until the driver has done the drawing. Without it an iteration could end with
        // commands still queued, and their cost would fall into a later one.
        g_oGl.Finish();
    }

    // Declared first so that it is destroyed last, after the members that may hold GL objects.
    qCGlTestContext m_oContext;
    qCGlStates m_oStates;
    bool m_bReady = false;
    std::string m_sRoot;
    qCTString<char> m_sOldRoot;
    std::unique_ptr<qCGlslRenderModule> m_pModule;
    qCTResourcePtr<qCMeshBuffer> m_pBuffer;
    std::vector<qCTResourcePtr<qCGeometry>> m_vpGeometries;
    qCSceneGraph m_oGraph;
    qCCamera m_oCamera;
    qCGfxView m_oView;
    qCRenderPipeline m_oPipeline;
    qCViewRenderLayer* m_pLayer = nullptr;
};

void BM_GlLitFrame_Ours(benchmark::State& a_rState)
{
    // Built outside the timed loop and destroyed on return, so neither set-up nor teardown counts.
    qSGlLitScene oScene(unsigned(a_rState.range(0)));
    if (!oScene.m_bReady)
    {
        a_rState.SkipWithError("no GL context");
        return;
    }
    for (unsigned int u = 0; u < 3; ++u)     // programs linked, maps made
        oScene.Frame();
    for (auto _ : a_rState)
        oScene.Frame();
}
BENCHMARK(BM_GlLitFrame_Ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GlLitFrame_RawGlReplay(benchmark::State& a_rState)
{
    qSGlLitScene oScene(unsigned(a_rState.range(0)));
    qGlReplayBenchmark(a_rState, oScene);
}
// The same box counts as above, so each replay figure has its counterpart.
BENCHMARK(BM_GlLitFrame_RawGlReplay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

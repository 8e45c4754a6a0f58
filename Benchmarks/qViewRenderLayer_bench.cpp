// One lit frame's CPU work through the "scene" layer: the lit room grown to
// 1,000 and 10,000 objects (boxes on a ground, 8 materials), 8 omni lights
// and a shadowed sun, on a module that only counts draws; beside flat
// vectors doing the same work by hand: the six-plane test per object for the
// sun's map and for the view, up to four of the eight lights per object by
// the same box-sphere loop, per-variant buckets, and each draw's matrices.
// The frame's allocations are counted: a steady frame makes none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qPlane.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/q3dRenderModule.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
constexpr unsigned int c_uLitMaterials = 8, c_uLitOmnis = 8;

class qCLitCountingModule : public qI3dRenderModule
{
public:
    char const* GetName() const override { return "LitCountingModule"; }
    bool InstallShaderVariant(qCShaderVariant& a_roVariant) override
    {
        a_roVariant.m_pPlatformData = &a_roVariant;
        return true;
    }
    void DrawPrimitive(qCDrawPrimitiveEx const&, qCRenderContext* a_pContext, qCRenderEffect*) override
    {
        ++m_uDraws;
        m_uShadowDraws += a_pContext && !a_pContext->m_bLighting;
    }
    unsigned int m_uDraws = 0;
    unsigned int m_uShadowDraws = 0;
};

struct qSLitPlacement
{
    qCVec3 m_vPos;
    unsigned int m_uMaterial;
};

// The objects on a square grid of 1.5 m cells around the origin; the camera
// above the front edge sees about half of them.
std::vector<qSLitPlacement> _qLitPlacements(unsigned int a_uCount)
{
    std::vector<qSLitPlacement> v;
    unsigned int uSide = 1;
    while (uSide * uSide < a_uCount)
        ++uSide;
    for (unsigned int u = 0; u < a_uCount; ++u)
        v.push_back({qCVec3((float(u % uSide) - float(uSide) * 0.5f) * 1.5f, 0.5f,
                            (float(u / uSide) - float(uSide) * 0.5f) * 1.5f),
                     (u * 5u) % c_uLitMaterials});
    return v;
}

qCVec3 _qLitOmniPos(unsigned int a_u, unsigned int a_uSide)
{
    float const f = float(a_uSide) * 0.75f;
    return qCVec3(-f + 2.0f * f * float(a_u % 4) / 3.0f, 1.5f, -f * 0.5f + f * float(a_u / 4));
}

struct qSLitBenchScene
{
    explicit qSLitBenchScene(unsigned int a_uCount)
    {
        static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
        (void)s_bStarted;
        // The tree's shaders archive: the shadow layers find "shadow" there.
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        g_oArchiveManager.Init(sRoot);
        g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini"));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_oModule.LoadModuleResources();
        m_vPlacements = _qLitPlacements(a_uCount);
        unsigned int uSide = 1;
        while (uSide * uSide < a_uCount)
            ++uSide;
        m_uSide = uSide;

        m_pBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        m_pBuffer->LoadDefault();
        qCResourceRef const oShaderRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass());
        for (unsigned int u = 0; u < c_uLitMaterials; ++u)
        {
            m_vpShaders.push_back(qCShader::Request(oShaderRef, qCRscRequest::Default));
            qCTResourcePtr<qCMaterial> pMaterial = qCMaterial::Request(
                qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()),
                qCRscRequest(4u));
            pMaterial->m_pShader = m_vpShaders.back();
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
        for (qSLitPlacement const& r : m_vPlacements)
        {
            qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode;
            pNode->SetTranslation(r.m_vPos);
            qCGraphic3dObject* const pObject = new qCGraphic3dObject;
            pObject->SetGeometry(m_vpGeometries[r.m_uMaterial]);
            pNode->AttachObject(*pObject);
            m_oGraph.GrabRootNode().AttachChild(*pNode);
        }
        for (unsigned int u = 0; u < c_uLitOmnis; ++u)
        {
            qC3dOmniLight* const p = new qC3dOmniLight;
            p->SetTranslation(_qLitOmniPos(u, uSide));
            p->m_fDistMin = 1.0f;
            p->m_fDistMax = 6.0f;
            p->m_fSpecularIntensity = 0.0f;
            m_oGraph.GrabRootNode().AttachChild(*p);
        }
        qC3dDirectionalLight* const pSun = new qC3dDirectionalLight;
        qCMatrix4 mFrame;
        mFrame.SetRotationFromAtBestUp(qCVec3(-0.57735f, -0.57735f, -0.57735f), qCVec3(0.0f, 1.0f, 0.0f));
        qCQuaternion q;
        q.SetFromMatrix(mFrame);
        pSun->SetRotation(q);
        pSun->SetTranslation(qCVec3(40.0f, 40.0f, 40.0f));
        pSun->m_bCastShadows = true;
        pSun->m_fShadowExtent = float(uSide) * 2.2f;
        pSun->m_fShadowFar = 200.0f;
        m_pSun = pSun;
        m_oGraph.GrabRootNode().AttachChild(*pSun);
        m_oGraph.StepRun(qSTime());

        float const fHalf = float(uSide) * 0.75f;
        m_oCamera.SetPos(qCVec3(0.0f, fHalf * 0.8f, fHalf * 1.1f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        m_oCamera.SetNear(0.5f);
        m_oCamera.SetFar(fHalf * 4.0f);
        m_oView.SetSize(qCUInt2(640, 360));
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
        m_oModule.SetDefaultShadowMapSize(512);
    }
    ~qSLitBenchScene()
    {
        m_oPipeline.SetDefaultSceneGraph(nullptr);
        m_oPipeline.RemoveLayer(*m_pLayer);
        delete m_pLayer;
        m_oPipeline.GrabShadowLayerCache().Dealloc();
        m_oGraph.GrabRootNode().DestroyAllChildren();
        m_vpGeometries.clear();
        for (auto& rp : m_vpShaders)
            rp->ClearAllVariants();
        m_vpShaders.clear();
        m_pBuffer._Set(nullptr);
        g_oShaderVariantLibrary.FlushPendingResources();
        g_oShaderLibrary.FlushPendingResources();
        g_oMaterialLibrary.FlushPendingResources();
        qCGeometry::FlushPendingLibraries();
        g_oRenderTargetLibrary.FlushPendingResources();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        m_oModule.FreeModuleResources();
        g_oMeshLibrary.FlushPendingResources();
        g_oMeshBufferLibrary.FlushPendingResources();
    }

    qCLitCountingModule m_oModule;
    std::vector<qSLitPlacement> m_vPlacements;
    unsigned int m_uSide = 1;
    qCTResourcePtr<qCMeshBuffer> m_pBuffer;
    std::vector<qCTResourcePtr<qCShader>> m_vpShaders;
    std::vector<qCTResourcePtr<qCGeometry>> m_vpGeometries;
    qCSceneGraph m_oGraph;
    qC3dDirectionalLight* m_pSun = nullptr;
    qCCamera m_oCamera;
    qCGfxView m_oView;
    qCRenderPipeline m_oPipeline;
    qCViewRenderLayer* m_pLayer = nullptr;
};

void BM_LitFrame_Ours(benchmark::State& a_rState)
{
    qSLitBenchScene oScene(unsigned(a_rState.range(0)));
    for (unsigned int u = 0; u < 3; ++u)             // variants, batches and maps made once
        oScene.m_oPipeline.Render(oScene.m_oView);
    long lAllocations = 0;
    unsigned int const uDrawsBefore = oScene.m_oModule.m_uDraws;
    unsigned int const uShadowBefore = oScene.m_oModule.m_uShadowDraws;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        oScene.m_oPipeline.Render(oScene.m_oView);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    a_rState.counters["allocs/frame"] = double(lAllocations) / double(a_rState.iterations());
    a_rState.counters["draws/frame"] =
        double(oScene.m_oModule.m_uDraws - uDrawsBefore) / double(a_rState.iterations());
    a_rState.counters["shadow draws/frame"] =
        double(oScene.m_oModule.m_uShadowDraws - uShadowBefore) / double(a_rState.iterations());
}
BENCHMARK(BM_LitFrame_Ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same frame by hand over flat arrays.
void BM_LitFrame_FlatVectors(benchmark::State& a_rState)
{
    qSLitBenchScene oScene(unsigned(a_rState.range(0)));
    oScene.m_oPipeline.Render(oScene.m_oView);
    struct qSFlatObject
    {
        qCBox3 m_oBox;
        qCMatrix4 m_mWorld;
        unsigned int m_uMaterial;
    };
    std::vector<qSFlatObject> vObjects;
    for (qSLitPlacement const& r : oScene.m_vPlacements)
    {
        qSFlatObject o;
        o.m_oBox = qCBox3(r.m_vPos - qCVec3(0.5f), r.m_vPos + qCVec3(0.5f));
        o.m_mWorld.SetRow(3, r.m_vPos);
        o.m_uMaterial = r.m_uMaterial;
        vObjects.push_back(o);
    }
    struct qSFlatLight
    {
        float x, y, z, r;
    };
    std::vector<qSFlatLight> vLights;
    for (unsigned int u = 0; u < c_uLitOmnis; ++u)
    {
        qCVec3 const v = _qLitOmniPos(u, oScene.m_uSide);
        vLights.push_back({v.m_fX, v.m_fY, v.m_fZ, 6.0f});
    }
    // The sun's and the camera's planes and matrices, as the layers computed them.
    qCShadowRenderLayer const& rSun = *oScene.m_oPipeline.GrabShadowLayerCache().m_lFreeLayers.GetFirst();
    qCPlaneSet const oSunPlanes = rSun.m_oPass.m_oOwnCuller.m_oPlanes;
    qCMatrix4 mSunViewProj, mViewProj;
    mSunViewProj.Mul(rSun.m_oPass.m_mLightProjection, rSun.m_oPass.m_mLightView);
    qCPlaneSet const oViewPlanes = oScene.m_pLayer->m_oFrustumCuller.m_oPlanes;
    mViewProj.Mul(oScene.m_pLayer->m_mProjection, oScene.m_pLayer->m_mView);
    struct qSFlatDraw
    {
        qSFlatObject const* m_pObject;
        unsigned char m_auLights[4];
        unsigned int m_uLights;
    };
    // Buckets per variant: material x light count; kept from frame to frame.
    std::vector<std::vector<qSFlatDraw>> vShadowBuckets(c_uLitMaterials), vViewBuckets(c_uLitMaterials * 5);
    for (auto& v : vShadowBuckets)
        v.reserve(vObjects.size());
    for (auto& v : vViewBuckets)
        v.reserve(vObjects.size());
    unsigned int uDraws = 0;
    float fSink = 0.0f;
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        for (qSFlatObject const& o : vObjects)
        {
            if (!oSunPlanes.IsBoxOutside(o.m_oBox))
                vShadowBuckets[o.m_uMaterial].push_back({&o, {0, 0, 0, 0}, 0});
            if (oViewPlanes.IsBoxOutside(o.m_oBox))
                continue;
            qSFlatDraw d{&o, {0, 0, 0, 0}, 0};
            for (unsigned int l = 0; l < vLights.size() && d.m_uLights < 4; ++l)
            {
                qSFlatLight const& rL = vLights[l];
                float const dx = std::clamp(rL.x, o.m_oBox.m_v3Min.m_fX, o.m_oBox.m_v3Max.m_fX) - rL.x;
                float const dy = std::clamp(rL.y, o.m_oBox.m_v3Min.m_fY, o.m_oBox.m_v3Max.m_fY) - rL.y;
                float const dz = std::clamp(rL.z, o.m_oBox.m_v3Min.m_fZ, o.m_oBox.m_v3Max.m_fZ) - rL.z;
                if (dx * dx + dy * dy + dz * dz <= rL.r * rL.r)
                    d.m_auLights[d.m_uLights++] = static_cast<unsigned char>(l);
            }
            vViewBuckets[o.m_uMaterial * 5 + d.m_uLights].push_back(d);
        }
        for (auto const* pBuckets : {&vShadowBuckets, &vViewBuckets})
        {
            bool const bView = pBuckets == &vViewBuckets;
            qCMatrix4 const& rViewProj = bView ? mViewProj : mSunViewProj;
            for (auto& v : *const_cast<std::vector<std::vector<qSFlatDraw>>*>(pBuckets))
            {
                for (qSFlatDraw const& d : v)
                {
                    qCMatrix4 m;
                    m.Mul(rViewProj, d.m_pObject->m_mWorld);
                    fSink += m.m_af[3][2];
                    if (bView)
                    {
                        qCMatrix4 mNormal;
                        mNormal.InvertTranspose3x3(d.m_pObject->m_mWorld);
                        fSink += mNormal.m_af[0][0];
                        for (unsigned int l = 0; l < d.m_uLights; ++l)
                            fSink += vLights[d.m_auLights[l]].r;
                    }
                    ++uDraws;
                }
                v.clear();
            }
        }
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(fSink);
    a_rState.counters["allocs/frame"] = double(lAllocations) / double(a_rState.iterations());
    a_rState.counters["draws/frame"] = double(uDraws) / double(a_rState.iterations());
}
BENCHMARK(BM_LitFrame_FlatVectors)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

// One lit frame's CPU work through the "scene" layer: the lit room grown to
// 1,000 and 10,000 objects (boxes on a ground, 8 materials), 8 omni lights
// and a shadowed sun, on a module that only counts draws; beside flat
// vectors doing the same work by hand: the six-plane test per object for the
// sun's map and for the view, up to four of the eight lights per object by
// the same box-sphere loop, per-variant buckets, and each draw's matrices.
// The frame's allocations are counted: a steady frame makes none. A third,
// hand-written floor does over flat arrays the least the frame's rules ask:
// the light harvest with its rejections, each object's shadow and view
// routing, its light search and variant key, the variant and its batch, and
// per draw the matrices and the chosen lights' shader values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShadowRenderLayer.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
// Measures the processor's share of a lit, shadowed frame in three ways. qSLitBenchScene builds a
// real graph, camera, view and pipeline, and each benchmark first renders it outside the timing.
// The first benchmark then times that render itself. The other two take the culling planes and
// matrices which the render left in the layers, and run their own loops over flat copies of the
// same placements. Positions and lights come from shared helper functions, so the three see the
// same room. Allocations are read from a global counter around each frame.
constexpr unsigned int c_uLitMaterials = 8, c_uLitOmnis = 8;

// Stands at the end of the render path: shader variants are accepted without compiling, and a draw
// costs just two additions.
class qCLitCountingModule : public qI3dRenderModule
{
public:
    char const* GetName() const override { return "LitCountingModule"; }
    bool InstallShaderVariant(qCShaderVariant& a_roVariant) override
    {
        // The variant's own address serves as a non-null mark that needs no memory of its own and
        // no release.
        a_roVariant.m_pPlatformData = &a_roVariant;
        return true;
    }
    void DrawPrimitive(qCDrawPrimitiveEx const&, qCRenderContext* a_pContext, qCRenderEffect*) override
    {
        ++m_uDraws;
        // Adds 1 when there is a context with lighting off, which is how shadow-map draws are told
        // apart. A draw without a context counts only as a draw.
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
    // Finds the smallest square grid that holds all the objects: 32 for 1,000 and 100 for 10,000.
    while (uSide * uSide < a_uCount)
        ++uSide;
    // For 1,000 objects, u = 33 is column 1, row 1, so x and z are (1 - 16) * 1.5 = -22.5. Its
    // material is 165 % 8 = 5. As 5 and 8 share no factor, eight objects in a row use all eight
    // materials.
    for (unsigned int u = 0; u < a_uCount; ++u)
        v.push_back({qCVec3((float(u % uSide) - float(uSide) * 0.5f) * 1.5f, 0.5f,
                            (float(u / uSide) - float(uSide) * 0.5f) * 1.5f),
                     (u * 5u) % c_uLitMaterials});
    return v;
}

// Two rows of four lights across the grid. With a side of 32, f is 24, and light 5 stands at x =
// -24 + 48 / 3 = -8 and z = -12 + 24 = 12.
qCVec3 _qLitOmniPos(unsigned int a_u, unsigned int a_uSide)
{
    float const f = float(a_uSide) * 0.75f;
    return qCVec3(-f + 2.0f * f * float(a_u % 4) / 3.0f, 1.5f, -f * 0.5f + f * float(a_u / 4));
}

// The module is the first member, so it outlives the graph, pipeline and resource pointers. The
// destructor still releases most things explicitly, because the global libraries outlive the
// scene.
struct qSLitBenchScene
{
    explicit qSLitBenchScene(unsigned int a_uCount)
    {
        static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
        (void)s_bStarted;
        // The tree's shaders archive: the shadow layers find "shadow" there.
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        // The archives must be scanned before the library manager is given them, and both must be
        // ready before the module loads its resources. The destructor shuts the two managers down
        // in the opposite order.
        g_oArchiveManager.Init(sRoot);
        g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini"));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_oModule.LoadModuleResources();
        m_vPlacements = _qLitPlacements(a_uCount);
        unsigned int uSide = 1;
        // The same rule as in _qLitPlacements, so lights, sun and camera scale with the grid.
        while (uSide * uSide < a_uCount)
            ++uSide;
        m_uSide = uSide;

        // One buffer is shared by all eight meshes; the materials are what makes them differ.
        m_pBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        m_pBuffer->LoadDefault();
        qCResourceRef const oShaderRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass());
        for (unsigned int u = 0; u < c_uLitMaterials; ++u)
        {
            // A shader of its own for each material keeps the variants separate per material. The
            // pointers are kept so that the destructor can clear those variants.
            m_vpShaders.push_back(qCShader::Request(oShaderRef, qCRscRequest::Default));
            qCTResourcePtr<qCMaterial> pMaterial = qCMaterial::Request(
                qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()),
                qCRscRequest(4u));
            pMaterial->m_pShader = m_vpShaders.back();
            // Routes the objects to the opaque pass, so the transparent and additive passes
            // receive none of them.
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
            // Objects share the eight geometries by material instead of having one each.
            pObject->SetGeometry(m_vpGeometries[r.m_uMaterial]);
            pNode->AttachObject(*pObject);
            m_oGraph.GrabRootNode().AttachChild(*pNode);
        }
        for (unsigned int u = 0; u < c_uLitOmnis; ++u)
        {
            qC3dOmniLight* const p = new qC3dOmniLight;
            p->SetTranslation(_qLitOmniPos(u, uSide));
            p->m_fDistMin = 1.0f;
            // The hand-written versions repeat this reach of 6 as a plain number, so a change here
            // must be made there too.
            p->m_fDistMax = 6.0f;
            p->m_fSpecularIntensity = 0.0f;
            m_oGraph.GrabRootNode().AttachChild(*p);
        }
        qC3dDirectionalLight* const pSun = new qC3dDirectionalLight;
        qCMatrix4 mFrame;
        // The sun shines down a diagonal; 0.57735 is 1 / sqrt(3), which gives the vector unit
        // length.
        mFrame.SetRotationFromAtBestUp(qCVec3(-0.57735f, -0.57735f, -0.57735f), qCVec3(0.0f, 1.0f, 0.0f));
        qCQuaternion q;
        q.SetFromMatrix(mFrame);
        pSun->SetRotation(q);
        pSun->SetTranslation(qCVec3(40.0f, 40.0f, 40.0f));
        pSun->m_bCastShadows = true;
        // Grows with the grid: a side of 32 gives 70.4, more than the 67.9 diagonal of the 48 m
        // square.
        pSun->m_fShadowExtent = float(uSide) * 2.2f;
        pSun->m_fShadowFar = 200.0f;
        m_pSun = pSun;
        m_oGraph.GrabRootNode().AttachChild(*pSun);
        // Run once after everything is attached. Nothing moves afterwards, so later frames repeat
        // the same work.
        m_oGraph.StepRun(qSTime());

        float const fHalf = float(uSide) * 0.75f;
        // With a side of 32, fHalf is 24: the camera stands at (0, 19.2, 26.4), looks at the
        // origin and sees up to 96.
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
        // The order is computed after the layer has been added, so that it takes part.
        m_oPipeline._ComputeLayersOrdering();
        m_oPipeline.SetDefaultSceneGraph(&m_oGraph);
        m_oModule.SetDefaultShadowMapSize(512);
    }
    // Users go before what they use: the pipeline lets go of the graph and the layer, then the
    // nodes go, then the geometries and shaders they referred to. The libraries are flushed once
    // those references are gone.
    ~qSLitBenchScene()
    {
        m_oPipeline.SetDefaultSceneGraph(nullptr);
        m_oPipeline.RemoveLayer(*m_pLayer);
        // The scene created the layer and deletes it itself, but only after the pipeline has
        // dropped it.
        delete m_pLayer;
        m_oPipeline.GrabShadowLayerCache().Dealloc();
        m_oGraph.GrabRootNode().DestroyAllChildren();
        m_vpGeometries.clear();
        // Variants are cleared while the shader pointers are still held.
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
    // Borrowed: the sun is attached to the graph, and its nodes are destroyed through the root.
    qC3dDirectionalLight* m_pSun = nullptr;
    qCCamera m_oCamera;
    qCGfxView m_oView;
    qCRenderPipeline m_oPipeline;
    qCViewRenderLayer* m_pLayer = nullptr;
};

// An object as flat arrays hold it: its world box and matrix, its material.
struct qSLitFlatObject
{
    qCBox3 m_oBox;
    qCMatrix4 m_mWorld;
    unsigned int m_uMaterial;
};

std::vector<qSLitFlatObject> _qLitFlatObjects(std::vector<qSLitPlacement> const& a_rvPlacements)
{
    std::vector<qSLitFlatObject> v;
    for (qSLitPlacement const& r : a_rvPlacements)
    {
        qSLitFlatObject o;
        // Half a metre to each side. With centres at y = 0.5 the boxes reach from 0 to 1 in
        // height.
        o.m_oBox = qCBox3(r.m_vPos - qCVec3(0.5f), r.m_vPos + qCVec3(0.5f));
        // Row 3 carries the translation. The objects have no rotation or scale, so the other rows
        // stay as constructed.
        o.m_mWorld.SetRow(3, r.m_vPos);
        o.m_uMaterial = r.m_uMaterial;
        v.push_back(o);
    }
    return v;
}

// Per frame: the allocations made and the draws sent.
void _qLitCounters(benchmark::State& a_rState, long a_lAllocations, unsigned int a_uDraws)
{
    a_rState.counters["allocs/frame"] = double(a_lAllocations) / double(a_rState.iterations());
    a_rState.counters["draws/frame"] = double(a_uDraws) / double(a_rState.iterations());
}

void BM_LitFrame_Ours(benchmark::State& a_rState)
{
    qSLitBenchScene oScene(unsigned(a_rState.range(0)));
    for (unsigned int u = 0; u < 3; ++u)             // variants, batches and maps made once
        oScene.m_oPipeline.Render(oScene.m_oView);
    long lAllocations = 0;
    // Taken after the warm-up, since the module's counters run on from the scene's first frame.
    unsigned int const uDrawsBefore = oScene.m_oModule.m_uDraws;
    unsigned int const uShadowBefore = oScene.m_oModule.m_uShadowDraws;
    for (auto _ : a_rState)
    {
        // Sampled around the render alone, so allocations made by the benchmark loop itself stay
        // out of the sum.
        long const lBefore = g_lCountedAllocations;
        oScene.m_oPipeline.Render(oScene.m_oView);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    _qLitCounters(a_rState, lAllocations, oScene.m_oModule.m_uDraws - uDrawsBefore);
    // These draws are also part of "draws/frame"; the difference is the number of view draws.
    a_rState.counters["shadow draws/frame"] =
        double(oScene.m_oModule.m_uShadowDraws - uShadowBefore) / double(a_rState.iterations());
}
BENCHMARK(BM_LitFrame_Ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same frame by hand over flat arrays.
void BM_LitFrame_FlatVectors(benchmark::State& a_rState)
{
    qSLitBenchScene oScene(unsigned(a_rState.range(0)));
    // Needed for its results: the shadow layer taken from the cache below, its planes and its
    // matrices exist only after a frame has been rendered.
    oScene.m_oPipeline.Render(oScene.m_oView);
    using qSFlatObject = qSLitFlatObject;
    std::vector<qSFlatObject> const vObjects = _qLitFlatObjects(oScene.m_vPlacements);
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
    // Copied, so the timed loop reads a local plane set and does not reach into the layer.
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
    // Room for all objects in each bucket, so that push_back cannot allocate during the timed
    // loop.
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
            // Tested before the view, because an object outside the view can still throw a shadow
            // into it.
            if (!oSunPlanes.IsBoxOutside(o.m_oBox))
                vShadowBuckets[o.m_uMaterial].push_back({&o, {0, 0, 0, 0}, 0});
            if (oViewPlanes.IsBoxOutside(o.m_oBox))
                continue;
            qSFlatDraw d{&o, {0, 0, 0, 0}, 0};
            // Takes the first four lights in array order that reach the box, not the nearest four.
            for (unsigned int l = 0; l < vLights.size() && d.m_uLights < 4; ++l)
            {
                qSFlatLight const& rL = vLights[l];
                // The clamp finds the box's nearest point on this axis, and the difference is 0
                // when the light lies within its span. A light at x = 10 and a box from 2 to 3
                // give -7; the square, 49, already exceeds the reach of 36.
                float const dx = std::clamp(rL.x, o.m_oBox.m_v3Min.m_fX, o.m_oBox.m_v3Max.m_fX) - rL.x;
                float const dy = std::clamp(rL.y, o.m_oBox.m_v3Min.m_fY, o.m_oBox.m_v3Max.m_fY) - rL.y;
                float const dz = std::clamp(rL.z, o.m_oBox.m_v3Min.m_fZ, o.m_oBox.m_v3Max.m_fZ) - rL.z;
                if (dx * dx + dy * dy + dz * dz <= rL.r * rL.r)
                    d.m_auLights[d.m_uLights++] = static_cast<unsigned char>(l);
            }
            // Five buckets per material, for 0 to 4 lights: material 3 with two lights goes to 17.
            vViewBuckets[o.m_uMaterial * 5 + d.m_uLights].push_back(d);
        }
        for (auto const* pBuckets : {&vShadowBuckets, &vViewBuckets})
        {
            bool const bView = pBuckets == &vViewBuckets;
            qCMatrix4 const& rViewProj = bView ? mViewProj : mSunViewProj;
            // The loop variable points to const, so the cast is needed to empty the buckets after
            // drawing.
            for (auto& v : *const_cast<std::vector<std::vector<qSFlatDraw>>*>(pBuckets))
            {
                for (qSFlatDraw const& d : v)
                {
                    qCMatrix4 m;
                    m.Mul(rViewProj, d.m_pObject->m_mWorld);
                    // Adding one element of each product to the sink keeps the compiler from
                    // dropping the matrix work.
                    fSink += m.m_af[3][2];
                    if (bView)
                    {
                        qCMatrix4 mNormal;
                        // View draws alone get a normal matrix and lights; shadow draws need just
                        // the product above.
                        mNormal.InvertTranspose3x3(d.m_pObject->m_mWorld);
                        fSink += mNormal.m_af[0][0];
                        for (unsigned int l = 0; l < d.m_uLights; ++l)
                            fSink += vLights[d.m_auLights[l]].r;
                    }
                    ++uDraws;
                }
                // Clearing keeps the capacity, which is what later frames rely on to avoid
                // allocations.
                v.clear();
            }
        }
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(fSink);
    _qLitCounters(a_rState, lAllocations, uDraws);
}
BENCHMARK(BM_LitFrame_FlatVectors)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor's own records: a light as the scene holds it, an object as the
// render cache would hand it over, and a draw as a batch keeps it.
struct qSFloorSource
{
    qCVec3 m_vPos;
    qCVec3 m_vDirection;
    float m_fDistMin, m_fDistMax;
    float m_fDiffuse, m_fAmbient, m_fSpecular;
    qCColor m_cColor;
    // m_bDirectional picks the array a light is harvested into and exempts it from the reach
    // tests, as the sun's distances are 0.
    bool m_bVisible, m_bDeferred, m_bCasts, m_bDirectional;
};

struct qSFloorObject : qSLitFlatObject
{
    bool m_bCasts, m_bReceives;
};

struct qSFloorDraw
{
    qSFloorObject const* m_pObject;
    // These point into the frame's light arrays, which are filled again for each frame, so a draw
    // must be used up before the next harvest.
    qCRenderLight const* m_apLights[4];
    // The count is in bits 0 to 2, specular in bit 30 and direction in bit 31. Two omni lights and
    // a sun without specular give 0x80000003.
    unsigned int m_uState;                  // light count, specular and direction bits
};

// What one render light gives the shader, made once per light per frame.
struct qSFloorLightValues
{
    qCVec3 m_vPos;
    qCVec4 m_vColor, m_vConfig, m_vConfig2, m_vDir, m_vMapSize;
};

// Kept sorted by key within a material. The batch is named by index, because the outer vector may
// move its elements when it grows.
struct qSFloorVariant
{
    unsigned long long m_uKey;
    unsigned int m_uBucket;
};

// The nearest box point within the radius, every axis and the squared sum.
inline bool _qFloorReaches(qCBox3 const& a_oBox, qCVec3 const& a_vCentre, float a_fRadius)
{
    // The signed distance from the centre to the nearest box point, 0 inside the span: a centre at
    // 7 and a box from 2 to 3 give 3 - 7 = -4. The comparisons below include equality, so a box
    // just touching the sphere counts as reached.
    float const fX = std::min(std::max(a_vCentre.m_fX, a_oBox.m_v3Min.m_fX), a_oBox.m_v3Max.m_fX) - a_vCentre.m_fX;
    float const fY = std::min(std::max(a_vCentre.m_fY, a_oBox.m_v3Min.m_fY), a_oBox.m_v3Max.m_fY) - a_vCentre.m_fY;
    float const fZ = std::min(std::max(a_vCentre.m_fZ, a_oBox.m_v3Min.m_fZ), a_oBox.m_v3Max.m_fZ) - a_vCentre.m_fZ;
    return fX * fX + fY * fY + fZ * fZ <= a_fRadius * a_fRadius && std::fabs(fX) <= a_fRadius &&
           std::fabs(fY) <= a_fRadius && std::fabs(fZ) <= a_fRadius;
}

void BM_LitFrame_Floor(benchmark::State& a_rState)
{
    qSLitBenchScene oScene(unsigned(a_rState.range(0)));
    // Leaves behind the shadow layer, planes, matrices and eye position that are read below.
    oScene.m_oPipeline.Render(oScene.m_oView);
    std::vector<qSFloorObject> vObjects;
    for (qSLitFlatObject const& r : _qLitFlatObjects(oScene.m_vPlacements))
        vObjects.push_back({r, true, true});
    std::vector<qSFloorSource> vSources;
    // Minimum 1, maximum 6, diffuse 1, no ambient and no specular: the diffuse value is what makes
    // the light pass the harvest's lit test.
    for (unsigned int u = 0; u < c_uLitOmnis; ++u)
        vSources.push_back({_qLitOmniPos(u, oScene.m_uSide), qCVec3(), 1.0f, 6.0f, 1.0f, 0.0f, 0.0f,
                            qCColor(1, 1, 1, 1), true, false, false, false});
    qC3dDirectionalLight const& rSun = *oScene.m_pSun;
    // The direction is read from row 2 of the sun's world transform, so the graph must have been
    // stepped first.
    vSources.push_back({rSun.GetWorldTransform().GetTranslation(), rSun.GetWorldTransform().GetRow(2), 0.0f, 0.0f,
                        rSun.m_fDiffuseIntensity, rSun.m_fAmbientIntensity, rSun.m_fSpecularIntensity, rSun.m_cColor,
                        true, false, true, true});
    // The sun's map, planes and matrices as its layer made them; the view's.
    qCShadowRenderLayer const& rSunLayer = *oScene.m_oPipeline.GrabShadowLayerCache().m_lFreeLayers.GetFirst();
    // A reference, not a copy: the render lights will point at this surface, which belongs to the
    // layer in the scene's cache.
    qCShadowSurface const& rSurface = rSunLayer.m_oSurface;
    qCPlaneSet const oSunPlanes = rSunLayer.m_oPass.m_oOwnCuller.m_oPlanes;
    qCMatrix4 mSunViewProj, mViewProj;
    mSunViewProj.Mul(rSunLayer.m_oPass.m_mLightProjection, rSunLayer.m_oPass.m_mLightView);
    qCPlaneSet const oViewPlanes = oScene.m_pLayer->m_oFrustumCuller.m_oPlanes;
    mViewProj.Mul(oScene.m_pLayer->m_mProjection, oScene.m_pLayer->m_mView);
    qCVec3 const vEye = oScene.m_pLayer->GetPass(0)->m_oContext.GetEyePosition();

    qCRenderSettings const& roSettings = qCRenderSettings::Get();
    // Sized in advance and not resized later. The harvest writes by index without a check, and
    // draws keep pointers into these arrays. The nine sources fill at most eight omni slots and
    // one directional slot.
    std::vector<qCRenderLight> vOmni(128), vDirectional(128);
    std::vector<qSFloorLightValues> vOmniValues(128), vDirectionalValues(128);
    // Per material its variants by key, each with its batch; kept from frame to frame.
    std::vector<std::vector<qSFloorVariant>> vVariants(c_uLitMaterials);
    std::vector<std::vector<qSFloorDraw>> vBuckets;
    std::vector<qSFloorDraw> vShadowBucket;
    vShadowBucket.reserve(vObjects.size());
    // Turns a render light into the vectors a shader would receive, once per light, so the draws
    // only have to copy them.
    auto const Values = [&](qCRenderLight const& a_r, qSFloorLightValues& a_rOut) {
        a_rOut.m_vPos = a_r.m_vPosition;
        a_rOut.m_vColor = qCVec4(a_r.m_cColor);
        // Keeps the maximum above the minimum: the sun's 0 and 0 become 0 and 0.01, so the range
        // has a width.
        float const fMax = a_r.m_fDistMax > a_r.m_fDistMin ? a_r.m_fDistMax : a_r.m_fDistMin + 0.01f;
        a_rOut.m_vConfig = qCVec4(a_r.m_fDistMin, fMax, a_r.m_fAmbientIntensity, a_r.m_fDiffuseIntensity);
        a_rOut.m_vConfig2 = qCVec4(a_r.m_fSpecularExponent, a_r.m_fSpecularIntensity, 0.0f, 0.0f);
        a_rOut.m_vDir = qCVec4(a_r.m_vDirection.m_fX, a_r.m_vDirection.m_fY, a_r.m_vDirection.m_fZ,
                               std::cos(a_r.m_fConeAngle));
        // Entries are reused from frame to frame, so the old map size is replaced even when there
        // is no shadow.
        a_rOut.m_vMapSize = qCVec4();
        if (a_r.m_bHasShadow && a_r.m_pShadowSurface && a_r.m_pShadowSurface->m_pShadowTexture.Get())
        {
            qCTexture const& roMap = *a_r.m_pShadowSurface->m_pShadowTexture;
            float const fW = float(roMap.GetWidth()), fH = float(roMap.GetHeight());
            // Size and texel size together: a 512 by 512 map gives 512, 512, 1/512, 1/512.
            a_rOut.m_vMapSize = qCVec4(fW, fH, 1.0f / fW, 1.0f / fH);
        }
    };
    // What a draw sends: world, its product, the view-projection, the normal
    // matrix when the orientation changed, the lights' entries, the eye.
    qCMatrix4 mWorld, mModelViewProj, mViewProjSent, mNormal, mShadowMatrix;
    // The orientation rows from which mNormal was last made. They start at zero, which no rotation
    // equals, so the first view draw computes the matrix.
    float afNormalFrom[3][3] = {};
    qCVec3 avPos[4], vEyeSent;
    qCVec4 avColor[4], avConfig[4], avConfig2[4], avDir[4], avMapSize[4];
    qCTexture const* apMaps[4] = {};
    unsigned int uDraws = 0;
    float fSink = 0.0f;
    long lAllocations = 0;
    // The whole frame as one lambda over the state above, so the warm-up call and the timed calls
    // run exactly the same code.
    auto const Frame = [&] {
        // Harvest: visible, lit, not deferred, a reach for omni lights that
        // the view's planes do not reject; the casting sun keeps its map.
        unsigned int uOmni = 0, uDirectional = 0, uRejected = 0;
        for (qSFloorSource const& r : vSources)
        {
            bool const bLit = r.m_fDiffuse != 0.0f || r.m_fAmbient != 0.0f;
            // A directional light skips the distance and sphere tests. An omni light needs a
            // positive reach and a sphere not wholly outside the view.
            if (!r.m_bVisible || !bLit || r.m_bDeferred ||
                (!r.m_bDirectional && (!(r.m_fDistMax > 0.0f) || oViewPlanes.IsSphereOutside(r.m_vPos, r.m_fDistMax))))
            {
                ++uRejected;
                continue;
            }
            // Writes into the next free slot. The counters move only when the values are stored at
            // the end of the loop body, so rejected sources leave no gaps.
            qCRenderLight& rOut = r.m_bDirectional ? vDirectional[uDirectional] : vOmni[uOmni];
            rOut.m_uType = r.m_bDirectional ? qCRenderLight::Directional : qCRenderLight::Omni;
            rOut.m_cColor = r.m_cColor;
            rOut.m_fDiffuseIntensity = r.m_fDiffuse;
            rOut.m_fAmbientIntensity = r.m_fAmbient;
            rOut.m_fSpecularIntensity = r.m_fSpecular;
            rOut.m_vPosition = r.m_vPos;
            rOut.m_vDirection = r.m_vDirection;
            rOut.m_fDistMin = r.m_fDistMin;
            rOut.m_fDistMax = r.m_fDistMax;
            rOut.m_bHasShadow = r.m_bCasts && roSettings.m_bShadows;
            // The cast only fits the field's type; nothing here writes to the surface.
            rOut.m_pShadowSurface = rOut.m_bHasShadow ? const_cast<qCShadowSurface*>(&rSurface) : nullptr;
            // A light and its values share one index, which the drawing code uses to get from one
            // to the other.
            Values(rOut, r.m_bDirectional ? vDirectionalValues[uDirectional++] : vOmniValues[uOmni++]);
        }
        // Routing: casters to the sun's map first, then the view's planes,
        // no forced pass, the opaque pass by alpha mode; the light search,
        // the key, the variant and its batch.
        for (qSFloorObject const& o : vObjects)
        {
            // Casters are recorded before the view test, since that test may skip the object
            // altogether.
            if (o.m_bCasts && !oSunPlanes.IsBoxOutside(o.m_oBox))
                vShadowBucket.push_back({&o, {}, 6});
            if (oViewPlanes.IsBoxOutside(o.m_oBox))
                continue;
            qSFloorDraw d{&o, {}, 0};
            unsigned long long uKey = roSettings.m_uDefaultShadowQualityKey & 7u;
            bool const bShadows = o.m_bReceives && roSettings.m_bShadows;
            bool bOverflow = false;
            // Adds one light to the draw and to the key, and returns false to stop the search.
            // With all four slots taken, it stops if overflow is to be flagged; otherwise it
            // ignores the light and the search goes on.
            auto const Take = [&](qCRenderLight const& a_r, bool a_bDirection) {
                unsigned int const uSlot = d.m_uState & 7u;
                if (uSlot >= 4)
                    return !roSettings.m_bFlagLightOverflow;
                d.m_apLights[uSlot] = &a_r;
                if (bShadows && a_r.m_bHasShadow)
                    uKey |= 1ull << uSlot;
                // Each slot has four bits from bit 24 on: slot 0 puts its type at bit 24 and its
                // specular flag at bit 27, slot 1 at bits 28 and 31.
                uKey |= static_cast<unsigned long long>(a_r.m_uType) << (24 + 4 * uSlot);
                if (a_r.m_fSpecularIntensity > 0.0f)
                {
                    uKey |= 1ull << (27 + 4 * uSlot);
                    d.m_uState |= 1u << 30;
                }
                if (a_bDirection)
                    d.m_uState |= 1u << 31;
                // Replaces the count in the low three bits and leaves the flag bits alone.
                d.m_uState = (d.m_uState & ~7u) | (uSlot + 1);
                return true;
            };
            // Omni lights come first, so the sun gets a slot only if fewer than four of them reach
            // the object.
            for (unsigned int l = 0; l < uOmni && !bOverflow; ++l)
                if (_qFloorReaches(o.m_oBox, vOmni[l].m_vPosition, vOmni[l].m_fDistMax))
                    bOverflow = !Take(vOmni[l], false);
            // No reach test here, because a directional light reaches all objects.
            for (unsigned int l = 0; l < uDirectional && !bOverflow; ++l)
                bOverflow = !Take(vDirectional[l], true);
            // Counts of 0 to 4 are real; 5 marks an overflow and so leads to a variant of its own.
            uKey |= static_cast<unsigned long long>(bOverflow ? 5u : (d.m_uState & 7u)) << 21;
            std::vector<qSFloorVariant>& rVariants = vVariants[o.m_uMaterial];
            // A binary search over the sorted keys. It also gives the place where a new key keeps
            // the order.
            auto it = std::lower_bound(rVariants.begin(), rVariants.end(), uKey,
                                       [](qSFloorVariant const& a, unsigned long long k) { return a.m_uKey < k; });
            if (it == rVariants.end() || it->m_uKey != uKey)
            {
                // The index is taken before the batch is appended, so it is the new batch's own
                // position.
                it = rVariants.insert(it, {uKey, unsigned(vBuckets.size())});
                // Reserving for all objects lets later frames refill the batch without allocating.
                vBuckets.emplace_back().reserve(vObjects.size());
            }
            vBuckets[it->m_uBucket].push_back(d);
        }
        // Drawing: the shadow batch, then each view batch.
        for (qSFloorDraw const& d : vShadowBucket)
        {
            mWorld = d.m_pObject->m_mWorld;
            mModelViewProj.Mul(mSunViewProj, mWorld);
            mViewProjSent = mSunViewProj;
            fSink += mModelViewProj.m_af[3][2];
            ++uDraws;
        }
        vShadowBucket.clear();
        for (std::vector<qSFloorDraw>& v : vBuckets)
        {
            for (qSFloorDraw const& d : v)
            {
                mWorld = d.m_pObject->m_mWorld;
                mModelViewProj.Mul(mViewProj, mWorld);
                mViewProjSent = mViewProj;
                // Compares three floats of each of the first three rows and leaves out the
                // translation. The objects here share one orientation, so the inverse is computed
                // for the first view draw and then reused.
                if (std::memcmp(afNormalFrom, mWorld.m_af[0], sizeof(float) * 3) != 0 ||
                    std::memcmp(afNormalFrom[1], mWorld.m_af[1], sizeof(float) * 3) != 0 ||
                    std::memcmp(afNormalFrom[2], mWorld.m_af[2], sizeof(float) * 3) != 0)
                {
                    mNormal.InvertTranspose3x3(mWorld);
                    for (unsigned int i = 0; i < 3; ++i)
                        std::memcpy(afNormalFrom[i], mWorld.m_af[i], sizeof(float) * 3);
                }
                unsigned int const uCount = d.m_uState & 7u;
                for (unsigned int i = 0; i < uCount; ++i)
                {
                    qCRenderLight const& r = *d.m_apLights[i];
                    // The pointer's offset in its array gives the index of the values. The type
                    // decides which array it belongs to; subtracting from the other one would be
                    // meaningless.
                    qSFloorLightValues const& rV = r.m_uType == qCRenderLight::Directional
                                                       ? vDirectionalValues[size_t(&r - vDirectional.data())]
                                                       : vOmniValues[size_t(&r - vOmni.data())];
                    avPos[i] = rV.m_vPos;
                    avColor[i] = rV.m_vColor;
                    avConfig[i] = rV.m_vConfig;
                    // Specular and direction values are copied only when some light of the draw
                    // needs them.
                    if (d.m_uState & (1u << 30))
                        avConfig2[i] = rV.m_vConfig2;
                    if (d.m_uState & (1u << 31))
                        avDir[i] = rV.m_vDir;
                    // Both sides must agree: the light has a map and the object receives shadows.
                    if (r.m_bHasShadow && d.m_pObject->m_bReceives)
                    {
                        avMapSize[i] = rV.m_vMapSize;
                        mShadowMatrix = r.m_pShadowSurface->m_mShadowMatrix;
                        apMaps[i] = r.m_pShadowSurface->m_pShadowTexture.Get();
                    }
                }
                vEyeSent = vEye;
                // Reads one element from several of the results, so that the copies and products
                // above count as used.
                fSink += mModelViewProj.m_af[3][2] + mNormal.m_af[0][0] + avConfig[0].m_fY + avMapSize[0].m_fX +
                         mShadowMatrix.m_af[0][0] + vEyeSent.m_fX;
                ++uDraws;
            }
            v.clear();
        }
        // The remaining outputs do not enter the sink, so they are kept alive one by one.
        benchmark::DoNotOptimize(apMaps);
        benchmark::DoNotOptimize(avPos);
        benchmark::DoNotOptimize(avColor);
        benchmark::DoNotOptimize(avConfig2);
        benchmark::DoNotOptimize(avDir);
        benchmark::DoNotOptimize(mViewProjSent);
        benchmark::DoNotOptimize(uRejected);
    };
    Frame();                                // variants and batches made once
    // The warm-up's draws are dropped, so the average covers timed frames only.
    uDraws = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        Frame();
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(fSink);
    _qLitCounters(a_rState, lAllocations, uDraws);
}
BENCHMARK(BM_LitFrame_Floor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

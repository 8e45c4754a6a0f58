// One frame of 10,000 primitives over 64 variants through the default passes
// (variant choice, batching by variant, distance sort, the batches' draw
// calls on a module that counts them) beside per-variant std::vector buckets
// in an std::unordered_map with std::stable_sort doing the same work; and the
// light choice of 10,000 boxes among 128 omni lights beside an inline loop
// over a flat array.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/q3dRenderModule.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qViewRenderLayer.h"

namespace
{
// Measures the CPU cost of filing, sorting and submitting primitives, and of choosing lights, with
// no graphics device. This module accepts every variant and only counts draws, so the time goes to
// the code around it. qSPassBenchScene supplies the same primitives and layer to both frame
// benchmarks: one sends them through the passes' AddObject and _Render, the other reads the
// passes' states and contexts but keeps its own buckets. qSLightBenchScene likewise feeds both
// FindLights_Ours and the flat loop.
class qCCountingRenderModule : public qI3dRenderModule
{
public:
    char const* GetName() const override { return "CountingRenderModule"; }
    bool InstallShaderVariant(qCShaderVariant& a_roVariant) override
    {
        // The variant's own address serves as a non-null platform pointer; nothing is compiled.
        a_roVariant.m_pPlatformData = &a_roVariant;
        return true;
    }
    void DrawPrimitive(qCDrawPrimitiveEx const&, qCRenderContext*, qCRenderEffect*) override { ++m_uDraws; }
    unsigned int m_uDraws = 0;
};

constexpr unsigned int c_uPrimitives = 10000, c_uVariants = 64;

// The module, 64 shaders and materials, 10,000 primitives (a third of each alpha mode) at scattered places.
struct qSPassBenchScene
{
    qSPassBenchScene()
    {
        // A function-local static, so the startup runs once per process however many scenes are
        // built. The comma operator fixes the order: Sort, then InvokeAll.
        static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
        (void)s_bStarted;
        qCResourceRef const oShaderRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass());
        unsigned int const auModes[3] = {qCMaterial::AlphaMode::Opaque, qCMaterial::AlphaMode::Blend,
                                         qCMaterial::AlphaMode::Additive};
        for (unsigned int u = 0; u < c_uVariants; ++u)
        {
            m_vpShaders.push_back(qCShader::Request(oShaderRef, qCRscRequest::Default));
            m_vpMaterials.push_back(std::make_unique<qCMaterial>());
            m_vpMaterials.back()->m_pShader = m_vpShaders.back();
            // The modes rotate with the index, so the 64 materials split into 22 opaque, 21
            // blended and 21 additive.
            m_vpMaterials.back()->m_uAlphaMode = auModes[u % 3];
        }
        uint32_t uSeed = 7;
        // The upper 24 bits give a fraction in [0, 1), stretched to [-50, 50).
        auto const Next = [&uSeed] {
            uSeed = uSeed * 1664525u + 1013904223u;
            return float(uSeed >> 8) / float(1u << 24) * 100.0f - 50.0f;
        };
        // Sized before the loop because each primitive stores the address of its box, which a
        // growing vector would invalidate.
        m_vBoxes.resize(c_uPrimitives);
        m_vPrimitives.resize(c_uPrimitives);
        for (unsigned int u = 0; u < c_uPrimitives; ++u)
        {
            qCVec3 const v(Next(), Next(), Next());
            m_vBoxes[u] = qCBox3(v - qCVec3(0.5f), v + qCVec3(0.5f));
            // 7 and 64 share no factor, so 64 primitives in a row visit all 64 materials before
            // one repeats: 0, 7, 14 and so on, with u = 10 giving 70 % 64 = 6. Each material ends
            // up with 156 or 157 primitives.
            m_vPrimitives[u].m_pMaterial = m_vpMaterials[(u * 7) % c_uVariants].get();
            m_vPrimitives[u].m_pWorldBox = &m_vBoxes[u];
        }
        m_oLayer.AddDefaultOpaquePass();
        m_oLayer.AddDefaultTransparentPass();
        m_oLayer.AddDefaultAdditivePass();
    }
    ~qSPassBenchScene()
    {
        // The materials go first because they hold references to the shaders. The variants are
        // cleared while the shaders are still held, and the libraries are flushed after the last
        // references of this scene are dropped.
        m_vpMaterials.clear();
        for (auto& rp : m_vpShaders)
            rp->ClearAllVariants();
        m_vpShaders.clear();
        g_oShaderVariantLibrary.FlushPendingResources();
        g_oShaderLibrary.FlushPendingResources();
    }

    // Declared first, so it is built before the other members and destroyed after them.
    qCCountingRenderModule m_oModule;
    std::vector<qCTResourcePtr<qCShader>> m_vpShaders;
    std::vector<std::unique_ptr<qCMaterial>> m_vpMaterials;
    std::vector<qCBox3> m_vBoxes;
    std::vector<qCDrawPrimitive> m_vPrimitives;
    qCViewRenderLayer m_oLayer;
};

void BM_DefaultPassesFrame_Ours(benchmark::State& a_rState)
{
    qSPassBenchScene oScene;
    qCViewRenderLayer& r = oScene.m_oLayer;
    for (auto _ : a_rState)
    {
        // Each primitive goes to the first pass that accepts it, hence the break; rendering begins
        // only when all of them are filed.
        for (qCDrawPrimitive const& o : oScene.m_vPrimitives)
            for (unsigned int u = 0; u < r.m_vpAutoPasses.GetLength(); ++u)
                if (r.m_vpAutoPasses[u]->CanAddObject(o))
                {
                    r.m_vpAutoPasses[u]->AddObject(o, nullptr);
                    break;
                }
        for (unsigned int u = 0; u < r.GetPassCount(); ++u)
            r.GetPass(u)->_Render();
    }
    benchmark::DoNotOptimize(oScene.m_oModule.m_uDraws);
}
BENCHMARK(BM_DefaultPassesFrame_Ours)->Unit(benchmark::kMillisecond);

// The same passes' states and contexts, their primitives in std::vector buckets per variant.
void BM_DefaultPassesFrame_StdBuckets(benchmark::State& a_rState)
{
    qSPassBenchScene oScene;
    qCViewRenderLayer& r = oScene.m_oLayer;
    typedef std::unordered_map<qCShaderVariant*, std::vector<qCDrawPrimitiveEx>> tBuckets;
    // One map per pass, so equal variants in different passes stay in separate batches.
    std::vector<tBuckets> vBuckets(r.m_vpAutoPasses.GetLength());
    qIRenderModule& roModule = oScene.m_oModule;
    for (auto _ : a_rState)
    {
        for (qCDrawPrimitive const& o : oScene.m_vPrimitives)
            for (unsigned int u = 0; u < r.m_vpAutoPasses.GetLength(); ++u)
            {
                qCAutoMaterialRenderPass& rPass = *r.m_vpAutoPasses[u];
                if (!rPass.CanAddObject(o))
                    continue;
                // The assignment fills only the base part of the copy. The light configuration is
                // set before the variant is chosen, and the variant is the bucket's key.
                qCDrawPrimitiveEx oCopy;
                static_cast<qCDrawPrimitive&>(oCopy) = o;
                oCopy.m_pLightConfig = &r.GetLightConfig();
                qCShaderVariant* const pVariant = oCopy.SelectShaderVariant(rPass.m_oContext);
                vBuckets[u][pVariant].push_back(oCopy);
                break;
            }
        for (unsigned int u = 0; u < r.m_vpAutoPasses.GetLength(); ++u)
        {
            qCAutoMaterialRenderPass& rPass = *r.m_vpAutoPasses[u];
            qCVec3 const vEye = rPass.m_oContext.GetEyePosition();
            roModule.ApplyRenderStates(rPass.m_oStates);
            for (auto& rBucket : vBuckets[u])
            {
                // Buckets outlive the frame that filled them, so one may be empty here.
                std::vector<qCDrawPrimitiveEx>& v = rBucket.second;
                if (v.empty())
                    continue;
                // Sort type 0 leaves the primitives in the order they were added.
                if (rPass.m_uSortType != 0)
                {
                    bool const bFar = rPass.m_uSortType == qERenderSortType::BackToFront;
                    // Squared distances order the same way as distances and need no root: 3 and 5
                    // compare as 9 and 25, and back to front puts the 25 first. The stable sort
                    // keeps equal distances in insertion order.
                    std::stable_sort(v.begin(), v.end(), [&](qCDrawPrimitiveEx const& a, qCDrawPrimitiveEx const& b) {
                        qCVec3 const da = a.m_pWorldBox->GetCenter() - vEye, db = b.m_pWorldBox->GetCenter() - vEye;
                        return bFar ? da.Dot(da) > db.Dot(db) : da.Dot(da) < db.Dot(db);
                    });
                }
                qCRenderEffect oEffect;
                oEffect.m_pVariant = rBucket.first;
                // If binding fails, the bucket's draws are skipped, but it is still emptied below.
                if (oEffect.Bind())
                {
                    qCMaterial const* pCurrent = nullptr;
                    for (qCDrawPrimitiveEx const& o : v)
                    {
                        // A material is applied only when it differs from the previous
                        // primitive's, and the old one is undone first. The last one is undone
                        // after the loop, before the effect is unbound.
                        if (o.m_pMaterial != pCurrent)
                        {
                            if (pCurrent)
                                roModule.UnApplyMaterial(*pCurrent);
                            roModule.ApplyMaterial(*o.m_pMaterial, oEffect);
                            pCurrent = o.m_pMaterial;
                        }
                        roModule.ApplyPrimitiveParams(*o.m_pMaterial, o, rPass.m_oContext, oEffect);
                        roModule.DrawPrimitive(o, &rPass.m_oContext, &oEffect);
                        roModule.UnApplyPrimitiveParams(*o.m_pMaterial, o, oEffect);
                    }
                    if (pCurrent)
                        roModule.UnApplyMaterial(*pCurrent);
                    oEffect.Unbind();
                }
                v.clear();                  // kept for the next frame
            }
        }
    }
    benchmark::DoNotOptimize(oScene.m_oModule.m_uDraws);
}
BENCHMARK(BM_DefaultPassesFrame_StdBuckets)->Unit(benchmark::kMillisecond);

// 10,000 unit boxes and 128 omni lights of range 3 in a 100 m cube.
struct qSLightBenchScene
{
    qSLightBenchScene()
    {
        uint32_t uSeed = 11;
        auto const Next = [&uSeed] {
            uSeed = uSeed * 1664525u + 1013904223u;
            return float(uSeed >> 8) / float(1u << 24) * 100.0f - 50.0f;
        };
        for (unsigned int u = 0; u < 128; ++u)
        {
            // The count serves as the index and is raised in the same step, so it ends at 128, the
            // number m_oConfig is constructed with.
            qCRenderLight& r = m_oConfig.m_pOmniLights[m_oConfig.m_uOmniCount++];
            r.m_vPosition = qCVec3(Next(), Next(), Next());
            // At this range a box is reached by about one light on average: a sphere of radius 12
            // fills some 0.7 percent of the cube, times 128 lights.
            r.m_fDistMax = 12.0f;
        }
        m_vBoxes.resize(c_uPrimitives);
        for (qCBox3& r : m_vBoxes)
        {
            qCVec3 const v(Next(), Next(), Next());
            r = qCBox3(v - qCVec3(0.5f), v + qCVec3(0.5f));
        }
    }
    qCRenderLightConfig m_oConfig{128};
    std::vector<qCBox3> m_vBoxes;
    qCMaterial m_oMaterial;
};

void BM_FindLights_Ours(benchmark::State& a_rState)
{
    qSLightBenchScene oScene;
    qCShaderCompileParam oKey;
    qCRenderContext const oContext;
    qCLightsParams oParams;
    qCDrawPrimitive oPrimitive;
    unsigned int uTaken = 0;
    for (auto _ : a_rState)
        for (qCBox3 const& rBox : oScene.m_vBoxes)
        {
            oPrimitive.m_pWorldBox = &rBox;
            // Key, context and parameter object are shared by all boxes, but Init is repeated for
            // each, so its cost is part of the measurement.
            oParams.Init(oKey, false, oContext);
            oParams.FindLights(oScene.m_oConfig, oScene.m_oMaterial, oPrimitive);
            uTaken += oParams.GetLightCount();
        }
    benchmark::DoNotOptimize(uTaken);
}
BENCHMARK(BM_FindLights_Ours)->Unit(benchmark::kMillisecond);

void BM_FindLights_FlatLoop(benchmark::State& a_rState)
{
    qSLightBenchScene oScene;
    // Only position and range are copied, 16 bytes per light, so the loop reads one compact array.
    struct qSFlat
    {
        float x, y, z, r;
    };
    std::vector<qSFlat> vLights;
    for (unsigned int u = 0; u < oScene.m_oConfig.m_uOmniCount; ++u)
    {
        qCRenderLight const& r = oScene.m_oConfig.m_pOmniLights[u];
        vLights.push_back({r.m_vPosition.m_fX, r.m_vPosition.m_fY, r.m_vPosition.m_fZ, r.m_fDistMax});
    }
    unsigned int uTaken = 0;
    for (auto _ : a_rState)
        for (qCBox3 const& rBox : oScene.m_vBoxes)
        {
            unsigned int uCount = 0;
            for (qSFlat const& l : vLights)
            {
                // Clamping the light's position to the box gives the nearest point of the box, and
                // a light inside gets distance 0. For x = 5 and a box from -0.5 to 0.5, dx is
                // -4.5, adding 20.25 to a sum compared with 144.
                float const dx = std::clamp(l.x, rBox.m_v3Min.m_fX, rBox.m_v3Max.m_fX) - l.x;
                float const dy = std::clamp(l.y, rBox.m_v3Min.m_fY, rBox.m_v3Max.m_fY) - l.y;
                float const dz = std::clamp(l.z, rBox.m_v3Min.m_fZ, rBox.m_v3Max.m_fZ) - l.z;
                // The count rises only for lights in range, with an exact touch included. The
                // search stops at the fifth, since the total below takes at most four per box.
                if (dx * dx + dy * dy + dz * dz <= l.r * l.r && ++uCount == 5)
                    break;
            }
            uTaken += uCount > 4 ? 4 : uCount;
        }
    benchmark::DoNotOptimize(uTaken);
}
BENCHMARK(BM_FindLights_FlatLoop)->Unit(benchmark::kMillisecond);
} // namespace

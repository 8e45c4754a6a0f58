// Mesh particle transforms beside their peer in one run: 10,000 particles
// oriented with their speed and drawn as one instanced primitive, the
// renderer's whole Render (transforms, colours, the one primitive) beside a
// glm loop building the same matrices (left, up, front, translation rows)
// and copying the same colours.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <cmath>
#include <vector>

#include "Common/Engine/qI3dMeshParticleRenderer.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qMeshBuffer.h"

namespace
{
// Shared by the scene, the glm arrays and both item counts, so the two sides handle the same
// number of particles and their items per second compare directly.
constexpr unsigned int c_uMeshParticles = 10000;

void MeshBenchStartUp()
{
    // A function-local static runs its initialiser once, so a second scene does not repeat the
    // start-up. The comma operator keeps Sort before InvokeAll, and the trailing true is what the
    // bool receives.
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
}

// Stands in for the real primitive handler: it counts instances and draws nothing, so the time
// measured is the renderer's own work. The light, error material, camera and culler are all null
// here.
class qCMeshBenchHandler : public qIDrawPrimitiveHandler
{
public:
    bool _InsertPrimitive(qCDrawPrimitive const& a_ro) override
    {
        // Summed over all frames and not reset; the benchmark compares the total with particles
        // times iterations when its loop ends.
        m_uInstances += a_ro.m_uInstanceCount;
        return true;
    }
    qCRenderLightConfig const* GetLightConfig() const override { return nullptr; }
    qCMaterial* GetErrorMaterial() const override { return nullptr; }
    qCCamera const* GetCamera() const override { return nullptr; }
    qIRenderCuller const* GetCuller() const override { return nullptr; }
    unsigned long long m_uInstances = 0;
};

// Gives each particle its own direction. The horizontal part has length 3 and Y stays between 1
// and 3, so no speed is zero or vertical and the glm loop takes its full path for each one. For 0
// the result is (3, 2, 0).
qCVec3 MeshBenchSpeed(unsigned int a_u)
{
    float const f = float(a_u) * 0.01f;
    return qCVec3(std::cos(f) * 3.0f, 2.0f + std::sin(f * 0.7f), std::sin(f) * 3.0f);
}

// The emitter object, its tank and a one-mesh geometry with a material.
struct qSMeshBenchScene
{
    qSMeshBenchScene()
    {
        MeshBenchStartUp();
        m_pSettings = static_cast<qI3dMeshParticleRendererSettings*>(
            qCTRegisterClass<qI3dMeshParticleRendererSettings>::MetaClass()->CreateObject());
        m_pSettings->m_bOrientWithSpeed = true;
        qCTResourcePtr<qCGeometry> pGeometry = qCGeometry::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
            qCRscRequest(0u));
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            qCRscRequest(4u));
        pGeometry->_AddMesh(pMesh);
        m_pSettings->m_pGeometry = pGeometry;
        m_oEffect.m_oRenderSettings.AddSetting(*m_pSettings);
        // The setting has to be added, with its geometry and flag filled in, before this call,
        // because the next line takes renderer 0 from the synchronised runtime effect.
        m_oEffect.SynchronizeRuntimePool(m_oObject.m_oEffect);
        m_oObject.m_oEffect.m_oRenderers.Get(0).OnSettingsChanged();
        qCParticleTank& rTank = *m_oObject.m_pTank;
        for (unsigned int u = 0; u < c_uMeshParticles; ++u)
        {
            // RequestParticle yields the index of the sprite to fill. Positions form a 100 by 100
            // grid in X and Z: particle 250 stands at (50, 0, 2).
            qCParticleTankSprite& r = rTank.m_vSprites[rTank.RequestParticle(qCVec3(float(u % 100), 0.0f, float(u / 100)), 0.5f)];
            r.m_v3Speed = MeshBenchSpeed(u);
            r.m_cColor = qCColor(float(u % 7) / 7.0f, 0.5f, 1.0f, 1.0f);
            r.m_fLife = 1.0f;
        }
    }
    ~qSMeshBenchScene() { m_oObject.m_oEffect.Stop(true); }

    // Declared before m_oObject, so it is constructed first and destroyed after the object whose
    // runtime effect was synchronised from it.
    qC3dParticleEffectSetting m_oEffect;
    qI3dMeshParticleRendererSettings* m_pSettings = nullptr;
    qCParticlesEmitter3dObject m_oObject;
    qCMatrix3dGraphNode m_oNode;
};

void BM_qI3dMeshParticleRenderer_OrientWithSpeedInstanced(benchmark::State& a_rState)
{
    qSMeshBenchScene oScene;
    qCMeshBenchHandler oHandler;
    qI3dParticleRenderer& rRenderer = oScene.m_oObject.m_oEffect.m_oRenderers.Get(0);
    for (auto _ : a_rState)
    {
        rRenderer.Render(oHandler, oScene.m_oNode, oScene.m_oObject);
        benchmark::ClobberMemory();
    }
    // Confirms that the frames submitted every particle: 3 iterations must total 30,000 instances,
    // otherwise the timing is reported as an error.
    if (oHandler.m_uInstances != static_cast<unsigned long long>(c_uMeshParticles) * static_cast<unsigned long long>(a_rState.iterations()))
        a_rState.SkipWithError("not one instanced primitive of every particle");
    a_rState.SetItemsProcessed(a_rState.iterations() * c_uMeshParticles);
}
BENCHMARK(BM_qI3dMeshParticleRenderer_OrientWithSpeedInstanced);

// The peer: the same records read, the same rows built with glm, the same
// colours copied into arrays kept across frames.
void BM_GlmMeshParticleTransforms(benchmark::State& a_rState)
{
    qSMeshBenchScene oScene;
    qCParticleTank const& rTank = *oScene.m_oObject.m_pTank;
    std::vector<glm::mat4> vMatrices(c_uMeshParticles);
    std::vector<glm::vec4> vColors(c_uMeshParticles);
    for (auto _ : a_rState)
    {
        qCParticleTankSprite const* const p = &rTank.m_vSprites[0];
        for (unsigned int i = 0; i < rTank.m_uLivingCount; ++i)
        {
            qCParticleTankSprite const& r = p[i];
            glm::vec3 const v(r.m_v3Speed.m_fX, r.m_v3Speed.m_fY, r.m_v3Speed.m_fZ);
            glm::mat4 m(1.0f);
            // Compares the squared length, which avoids normalising a near-zero speed; such a
            // particle keeps the identity rotation and gets only its translation.
            if (glm::dot(v, v) > 3e-6f)
            {
                glm::vec3 const d = glm::normalize(v);
                float const fFlat = d.x * d.x + d.z * d.z;
                // Left is horizontal and perpendicular to the direction; dividing by the flat
                // length makes it a unit vector. A nearly vertical direction would divide by
                // almost zero, so it takes the X axis. Speed (3, 2, 0) gives d = (0.832, 0.555, 0)
                // and left = (0, 0, -1).
                glm::vec3 const vLeft = fFlat > 3e-6f ? glm::vec3(d.z, 0.0f, -d.x) / std::sqrt(fFlat) : glm::vec3(1, 0, 0);
                m[0] = glm::vec4(vLeft, 0.0f);
                // The inputs are perpendicular unit vectors, so the product needs no normalising.
                // The speed above gives up = (-0.555, 0.832, 0).
                m[1] = glm::vec4(glm::cross(d, vLeft), 0.0f);
                m[2] = glm::vec4(d, 0.0f);
            }
            m[3] = glm::vec4(r.m_v3Pos.m_fX, r.m_v3Pos.m_fY, r.m_v3Pos.m_fZ, 1.0f);
            vMatrices[i] = m;
            vColors[i] = glm::vec4(r.m_cColor.m_fR, r.m_cColor.m_fG, r.m_cColor.m_fB, r.m_cColor.m_fA);
        }
        benchmark::DoNotOptimize(vMatrices.data());
        benchmark::DoNotOptimize(vColors.data());
        benchmark::ClobberMemory();
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_uMeshParticles);
}
BENCHMARK(BM_GlmMeshParticleTransforms);
} // namespace

// Supplies the program's main, which runs the registered benchmarks; a program can link only one.
BENCHMARK_MAIN();

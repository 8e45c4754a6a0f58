// The camera's sphere-in-frustum test, which the game runs for every scene
// node it extracts, beside a plain six-plane loop with glm dot products over
// the same 10^6 spheres and the same planes.
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpWorldMembership.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <random>
#include <vector>

namespace {

constexpr size_t c_uSpheres = 1000000;

// The engine as the game starts it, and one camera whose planes are built.
struct Scene {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false, nullptr};
    LwCamera *m_pCamera = nullptr;
    std::vector<LwSphere> m_spheres;
    Scene() {
        LpWorldPluginAttach();
        m_engine.Open();
        m_engine.Start();
        m_pCamera = LwCameraCreate();
        LwFrame *pFrame = LwFrameCreate();
        const LwV3d axis = {0.3f, 1.0f, 0.1f};
        LwFrameRotate(pFrame, &axis, 30.0f, lwCOMBINEREPLACE);
        LwCameraSetFrame(m_pCamera, pFrame);
        LwCameraSetFarClipPlane(m_pCamera, 100.0f);
        LwCameraBeginUpdate(m_pCamera);
        LwCameraEndUpdate(m_pCamera);
        // Around the camera, so the three answers all occur.
        std::mt19937 rng(33);
        std::uniform_real_distribution<float> position(-120.0f, 120.0f), radius(0.1f, 8.0f);
        m_spheres.resize(c_uSpheres);
        for (LwSphere &s : m_spheres) {
            s = LwSphere{{position(rng), position(rng), position(rng)}, radius(rng)};
        }
    }
};

Scene &TheScene() {
    static Scene scene;
    return scene;
}

void BM_LwCameraFrustumTestSphere(benchmark::State &state) {
    Scene &scene = TheScene();
    for (auto _ : state) {
        LwInt32 aCounts[3] = {};
        for (const LwSphere &s : scene.m_spheres) {
            ++aCounts[LwCameraFrustumTestSphere(scene.m_pCamera, &s)];
        }
        benchmark::DoNotOptimize(aCounts);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c_uSpheres));
}
BENCHMARK(BM_LwCameraFrustumTestSphere);

// The peer: planes as glm (normal, distance), spheres as glm (centre, radius).
void BM_GlmSixPlaneLoop(benchmark::State &state) {
    Scene &scene = TheScene();
    glm::vec4 planes[6];
    for (int i = 0; i < 6; ++i) {
        const LwFrustumPlane &p = scene.m_pCamera->clipPlanes[i];
        planes[i] = glm::vec4(p.normal.x, p.normal.y, p.normal.z, p.distance);
    }
    std::vector<glm::vec4> spheres(c_uSpheres);
    for (size_t i = 0; i < c_uSpheres; ++i) {
        const LwSphere &s = scene.m_spheres[i];
        spheres[i] = glm::vec4(s.center.x, s.center.y, s.center.z, s.radius);
    }
    for (auto _ : state) {
        int aCounts[3] = {};
        for (const glm::vec4 &s : spheres) {
            const glm::vec3 centre(s);
            int iResult = 2;
            for (const glm::vec4 &plane : planes) {
                const float d = glm::dot(glm::vec3(plane), centre) - plane.w;
                if (d > s.w) {
                    iResult = 0;
                    break;
                }
                if (d > -s.w) {
                    iResult = 1;
                }
            }
            ++aCounts[iResult];
        }
        benchmark::DoNotOptimize(aCounts);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c_uSpheres));
}
BENCHMARK(BM_GlmSixPlaneLoop);

}  // namespace

// Occluder culling: the occlusion context's culler setup for 64 occluders
// (16 visible columns of 4 quads at growing depths, half of the columns
// registered far to near so newer sets replace older ones) beside a hand
// loop doing the same steps on plain arrays; and 10k box queries through the
// resulting culler beside a frustum-only test of the same boxes.
#include <benchmark/benchmark.h>

#include <vector>

#include "Common/Game/qQuadOccluderGo.h"
#include "Common/Math/qPlane.h"

namespace
{
constexpr int c_iColumns = 16;
constexpr int c_iDepths = 4;
constexpr int c_iBoxes = 10000;

qCFrustum OccluderBenchFrustum()
{
    qCFrustum o;
    qCVec3 const av[6] = {qCVec3(-1, 0, 0), qCVec3(1, 0, 0), qCVec3(0, 1, 0),
                          qCVec3(0, -1, 0), qCVec3(0, 0, -1), qCVec3(0, 0, 1)};
    for (unsigned int i = 0; i < 6; ++i)
        o.m_aPlanes[i] = qCPlane(av[i], 100.0f);
    return o;
}

// Column c on a 4 x 4 grid at z = 20; depth d along the same ray from the
// eye at z = 20 + 10 d, small enough to lie in the nearest one's shadow.
void OccluderBenchPlace(int a_iIndex, qCVec3& a_rvPos, qCVec2& a_rvHalf)
{
    int const c = a_iIndex / c_iDepths, k = a_iIndex % c_iDepths;
    int const d = (c % 2) ? c_iDepths - 1 - k : k;   // odd columns far to near
    float const fScale = (20.0f + 10.0f * float(d)) / 20.0f;
    a_rvPos = qCVec3(-30.0f + 20.0f * float(c % 4), -30.0f + 20.0f * float(c / 4), 20.0f) * fScale;
    a_rvHalf = qCVec2(6.0f, 4.0f) * (1.0f + 0.4f * float(d));
}

struct qSOccluderBenchScene
{
    qSOccluderBenchScene() : m_vGos(c_iColumns * c_iDepths)
    {
        m_oScene.AddSceneContext(m_oContext);
        for (int i = 0; i < c_iColumns * c_iDepths; ++i)
        {
            qCVec3 vPos;
            OccluderBenchPlace(i, vPos, m_vGos[i].m_v2HalfSize);
            m_vGos[i].SetInitialPos(vPos);
            m_vGos[i].SetScene(&m_oScene);
            m_vGos[i].OnGameRegister();
        }
        // A fixed spread of small boxes over the view.
        unsigned int u = 12345;
        auto const next = [&u] { return float((u = u * 1664525u + 1013904223u) >> 8) / float(1u << 24); };
        for (int i = 0; i < c_iBoxes; ++i)
        {
            qCVec3 const v(-95.0f + 190.0f * next(), -95.0f + 190.0f * next(), 5.0f + 90.0f * next());
            m_vBoxes.push_back(qCBox3(v - qCVec3(0.5f), v + qCVec3(0.5f)));
        }
    }
    ~qSOccluderBenchScene()
    {
        for (qCQuadOccluderGo& ro : m_vGos)
            ro.OnGameUnregister(), ro.SetScene(nullptr);
        m_oScene.RemoveSceneContext(m_oContext);
    }
    void Setup() { m_oContext.GrabCuller().Setup(qCMatrix4(), m_oFrustum, qCVec3(0.0f), 0.1f, 100.0f); }

    qCGameScene m_oScene;
    qCOcclusionSceneContext m_oContext;
    std::vector<qCQuadOccluderGo> m_vGos;
    std::vector<qCBox3> m_vBoxes;
    qCFrustum const m_oFrustum = OccluderBenchFrustum();
};

qSOccluderBenchScene& OccluderBenchScene()
{
    static qSOccluderBenchScene s_o;
    return s_o;
}

void BM_OccluderSetup(benchmark::State& a_roState)
{
    qSOccluderBenchScene& ro = OccluderBenchScene();
    for (auto _ : a_roState)
    {
        ro.Setup();
        benchmark::DoNotOptimize(ro.m_oContext.GrabCuller().m_vOcclusionSets.GetLength());
    }
    a_roState.counters["kept"] = double(ro.m_oContext.GrabCuller().m_vOcclusionSets.GetLength());
}
BENCHMARK(BM_OccluderSetup);

// The same steps on plain arrays: frustum test, plane set from the quad,
// the walk over the kept sets from the last, with fixed-size storage.
void BM_OccluderSetupFloor(benchmark::State& a_roState)
{
    qSOccluderBenchScene& roScene = OccluderBenchScene();
    int const n = c_iColumns * c_iDepths;
    std::vector<qCMatrix4> vMatrices(n);
    std::vector<qCVec2> vHalves(n);
    std::vector<qCBox3> vBounds(n);
    for (int i = 0; i < n; ++i)
    {
        vMatrices[i] = roScene.m_vGos[i].GetInitialMatrix();
        vHalves[i] = roScene.m_vGos[i].m_v2HalfSize;
        vBounds[i] = roScene.m_vGos[i].GetWorldBounds();
    }
    qCPlaneSet oFrustum;
    for (unsigned int i = 0; i < 6; ++i)
        oFrustum.m_aPlanes[i] = roScene.m_oFrustum.m_aPlanes[i];
    oFrustum.m_uCount = 6;
    std::vector<qCPlaneSet> vSets(n);
    std::vector<qCBox3> vBoxes(n);
    unsigned int uKept = 0;
    qCVec3 const vEye(0.0f);
    for (auto _ : a_roState)
    {
        uKept = 0;
        for (int i = 0; i < n; ++i)
        {
            if (oFrustum.IsBoxOutside(vBounds[i]))
                continue;
            qCPlaneSet oSet;
            if (!oSet.ComputeFromXYQuad(vEye, vMatrices[i], vHalves[i]))
                continue;
            bool bHidden = false;
            for (unsigned int j = uKept; j-- > 0;)
            {
                if (vSets[j].IsBoxInside(vBounds[i]))
                {
                    bHidden = true;
                    break;
                }
                if (oSet.IsBoxInside(vBoxes[j]))
                {
                    for (unsigned int k = j + 1; k < uKept; ++k)
                        vSets[k - 1] = vSets[k], vBoxes[k - 1] = vBoxes[k];
                    --uKept;
                }
            }
            if (bHidden)
                continue;
            vSets[uKept] = oSet;
            vBoxes[uKept] = vBounds[i];
            ++uKept;
        }
        benchmark::DoNotOptimize(uKept);
    }
    a_roState.counters["kept"] = double(uKept);
}
BENCHMARK(BM_OccluderSetupFloor);

void BM_OccluderCulling(benchmark::State& a_roState)
{
    qSOccluderBenchScene& ro = OccluderBenchScene();
    ro.Setup();
    qCPlanesetsRenderCuller const& rCuller = ro.m_oContext.GrabCuller();
    unsigned int uCulled = 0;
    for (auto _ : a_roState)
    {
        uCulled = 0;
        for (qCBox3 const& rBox : ro.m_vBoxes)
            uCulled += rCuller.IsBoxCulled(rBox) ? 1u : 0u;
        benchmark::DoNotOptimize(uCulled);
    }
    a_roState.counters["kept"] = double(rCuller.m_vOcclusionSets.GetLength());
    a_roState.counters["culled"] = double(uCulled);
}
BENCHMARK(BM_OccluderCulling);

// Six dots per box: the frustum alone.
void BM_OccluderFrustumOnly(benchmark::State& a_roState)
{
    qSOccluderBenchScene& ro = OccluderBenchScene();
    qCPlaneSet oFrustum;
    for (unsigned int i = 0; i < 6; ++i)
        oFrustum.m_aPlanes[i] = ro.m_oFrustum.m_aPlanes[i];
    oFrustum.m_uCount = 6;
    unsigned int uCulled = 0;
    for (auto _ : a_roState)
    {
        uCulled = 0;
        for (qCBox3 const& rBox : ro.m_vBoxes)
            uCulled += oFrustum.IsBoxOutside(rBox) ? 1u : 0u;
        benchmark::DoNotOptimize(uCulled);
    }
    a_roState.counters["culled"] = double(uCulled);
}
BENCHMARK(BM_OccluderFrustumOnly);
} // namespace

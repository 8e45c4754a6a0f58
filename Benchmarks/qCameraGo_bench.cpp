// Camera objects and the camera context: 50 activated cameras following
// their targets (half with the lazy look-at, ten in modifier mode) and the
// context's step blending between two of them without end, one scene update
// at a time, beside the floor: plain structs and one loop doing the same
// required work (each camera's target, follow offset, lazy projection with
// its dead zone and its writes; the blend's two views, its eased
// interpolation and snapshot; the modifier tree). The staging pair adds 200
// camera stagings, 10 of them active and detecting the moving target, to the
// same scene, and to the floor the same containment and proximity tests over
// plain arrays of boxes. A steady frame must allocate nothing: the "allocs"
// counter shows what one frame allocated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qCameraStagingGO.h"
#include "Common/Kernel/qGlobalFunction.h"

namespace
{
constexpr unsigned int c_uCameras = 50;
constexpr unsigned int c_uModifierCameras = 10;
constexpr unsigned int c_uStagings = 200;
constexpr unsigned int c_uDetectingStagings = 10;

// A moving object the cameras follow.
class qCBenchCameraTarget : public qCGameObject
{
    qDECLARE_CLASS(qCBenchCameraTarget, qCGameObject, 921631)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVec3 GetPos() const override { return m_vPos; }
    qCVec3 m_vPos;
};

// A staging reduced to what the context reads, blending for ever.
class qCBenchStaging : public qCCameraStagingGO
{
public:
    void CameraLerp(qCCamera const& a_roFrom, qCCamera const& a_roTo, float a_fT, qCCamera& a_roOut) override
    {
        qCCameraSceneContext::LerpCameraInPlace(a_roFrom, a_roTo, a_fT, a_roOut);
    }
};
} // namespace

qIMPLEMENT_CLASS(qCBenchCameraTarget);

namespace
{
qCVec3 BenchCameraPos(unsigned int u) { return qCVec3(float(u % 7) * 3.0f - 9.0f, 4.0f + float(u % 3), 12.0f + float(u)); }

// The detection box of staging u: the detecting ones wide enough to hold the
// target for good, the others small and far.
qCOBox3 BenchStagingBox(unsigned int u)
{
    qCOBox3 o;
    o.m_m4Transform.SetRow(3, qCVec3(float(u % 5), 0.0f, float(u % 3)));
    float const h = u < c_uDetectingStagings ? 1e6f : 2.0f;
    o.m_b3Box = qCBox3(qCVec3(-h, -h, -h), qCVec3(h, h, h));
    if (u >= c_uDetectingStagings)
        o.m_m4Transform.SetRow(3, qCVec3(500.0f + float(u), 0.0f, 0.0f));
    return o;
}

struct qSBenchCameraRig
{
    explicit qSBenchCameraRig(bool a_bStagings = false)
    {
        m_oScene._SetGame(&m_oGame);
        m_pContext = qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        m_pTarget = qCTRegisterClass<qCBenchCameraTarget>::ms_pMetaClass->CreateObjectPtrT<qCBenchCameraTarget>();
        m_pTarget->SetGoName("Target"_qs);
        m_oLevel.AddGameObject(*m_pTarget);
        for (unsigned int u = 0; u < c_uCameras; ++u)
        {
            qCCameraGameObject* const p = qCTRegisterClass<qCCameraGameObject>::ms_pMetaClass->CreateObjectPtrT<qCCameraGameObject>();
            p->SetGoName(qCTStr<char>(("Cam" + std::to_string(u)).c_str()));
            p->m_v3Pos = BenchCameraPos(u);
            p->m_oTargetGo.SetTargetName("scene:Target"_qs);
            p->m_v3TargetOffset = qCVec3(0.0f, 1.0f, 0.0f);
            p->m_bActiveOnStart = true;
            p->m_bFollowTarget = u % 4 == 0;
            p->m_v3FollowOffset = qCVec3(2.0f, 3.0f, 4.0f);
            p->m_fLookAtSpeed = u % 2 ? 2.0f : 0.0f;
            p->m_fRoll = 0.01f * float(u);
            p->m_bApplyToGameCamera = u >= c_uModifierCameras;
            m_oLevel.AddGameObject(*p);
            m_vpCameras.push_back(p);
        }
        // Below the stand-ins' priority: they join the active list, never win.
        for (unsigned int u = 0; a_bStagings && u < c_uStagings; ++u)
        {
            qCCameraStagingGO* const p = qCTRegisterClass<qCCameraStagingGO>::ms_pMetaClass->CreateObjectPtrT<qCCameraStagingGO>();
            p->SetGoName(qCTStr<char>(u < c_uDetectingStagings ? "Detecting" : "Waiting"));
            p->SetActivatorPtrName("scene:Target"_qs);
            p->m_oCameraPtr.SetTargetName(qCTStr<char>(("scene:Cam" + std::to_string(u % c_uCameras)).c_str()));
            p->m_oBox = BenchStagingBox(u);
            p->m_iPriority = -1;
            p->m_bDetectionOnStart = u < c_uDetectingStagings;
            m_oLevel.AddGameObject(*p);
            m_vpStagings.push_back(p);
        }
        m_oScene.AddLevel(m_oLevel, true);
        m_oScene.GameStart();
        // One switch with a blend that never ends, from the first direct camera to the second.
        m_oFirst.m_oCameraPtr._SetResolved(qSGoPtrResolvingChangeReason::Registration, *m_vpCameras[c_uModifierCameras]);
        m_oSecond.m_oCameraPtr._SetResolved(qSGoPtrResolvingChangeReason::Registration, *m_vpCameras[c_uModifierCameras + 1]);
        m_oSecond.m_fBlendTime = 1e9f;
        m_pContext->SetStagingActive(m_oFirst);
        Frame(0.016f);
        m_pContext->NofyStagingRemoved(m_oFirst);
        m_pContext->SetStagingActive(m_oSecond);
        Frame(0.016f);
    }
    void Frame(float a_fDelta)
    {
        m_pTarget->m_vPos += qCVec3(0.01f, 0.0f, 0.005f);
        qSTime t;
        t.m_fDelta = a_fDelta;
        m_oScene.GameUpdate(t);
    }

    qIGame m_oGame;
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    qCCameraSceneContext* m_pContext = nullptr;
    qCBenchCameraTarget* m_pTarget = nullptr;
    std::vector<qCCameraGameObject*> m_vpCameras;
    std::vector<qCCameraStagingGO*> m_vpStagings;
    qCBenchStaging m_oFirst;
    qCBenchStaging m_oSecond;
};

void BenchCameraInit()
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
}

qSBenchCameraRig& BenchCameraRig()
{
    BenchCameraInit();
    static qSBenchCameraRig s_o;
    return s_o;
}

// The floor's camera: the same fields in a plain struct.
struct qSFloorCamera
{
    qCVec3 m_vPos, m_vTargetOffset, m_vFollowOffset, m_vLookAt;
    qCVec2 m_vDeadZone{0.2f, 0.2f};
    float m_fFov = 70.0f, m_fNear = 0.1f, m_fFar = 5000.0f, m_fSpeed = 0.0f, m_fRoll = 0.0f;
    qCFogSettings m_oFog;
    bool m_bFollow = false, m_bDirect = true;
    qCPositionCameraModifier m_oModifier;

    void Apply(qCCamera& a_ro, qCVec3 const& a_vTarget, float a_fDelta)
    {
        a_ro.SetHeightFovInDegree(m_fFov);
        a_ro.SetNear(m_fNear);
        a_ro.SetFar(m_fFar);
        qCVec3 const t = a_vTarget + m_vTargetOffset;
        if (m_bFollow)
            m_vPos = t + (m_vFollowOffset.m_fX == 0.0f && m_vFollowOffset.m_fZ == 0.0f ? qCVec3::UnitX : m_vFollowOffset);
        qCVec3 vLookAt = t;
        if (m_fSpeed > 0.0f)
        {
            qCMatrix4 m;
            a_ro.ComputeViewProjectionMatrix(qCUInt2(0, 0), m, false, false);
            qCVec3 const n = m.TransformPointH(t);
            float const w = std::clamp(a_fDelta * m_fSpeed, 0.0f, 1.0f);
            float const dx = std::isfinite(n.m_fX) ? std::clamp(std::fabs(n.m_fX) - m_vDeadZone.m_fX, 0.0f, 1.0f) : 1.0f;
            float const dy = std::isfinite(n.m_fY) ? std::clamp(std::fabs(n.m_fY) - m_vDeadZone.m_fY, 0.0f, 1.0f) : 1.0f;
            float const f = std::max(dx, dy) * w;
            vLookAt = t * f + m_vLookAt * (1.0f - f);
        }
        m_vLookAt = vLookAt;
        a_ro.SetPos(m_vPos);
        a_ro.SetLookAt(vLookAt, true);
        a_ro.SetRequiredUp(qCCamera::ComputeRollUp(m_fRoll, m_vPos, t));
        a_ro.m_oFog.m_cColor = m_oFog.m_cColor;
        a_ro.m_oFog.m_fNear = m_oFog.m_fNear;
        a_ro.m_oFog.m_fFar = m_oFog.m_fFar;
        a_ro.m_oFog.m_bEnabled = m_oFog.m_bEnabled;
    }
};

// The floor's staging: its box, radius and activation in plain arrays.
struct qSFloorStagings
{
    qCOBox3 m_aoBox[c_uDetectingStagings];
    float m_afRadius[c_uDetectingStagings];
    bool m_abActive[c_uDetectingStagings] = {};
};

struct qSBenchCameraFloor
{
    explicit qSBenchCameraFloor(bool a_bStagings = false) : m_bStagings(a_bStagings)
    {
        for (unsigned int u = 0; u < c_uDetectingStagings; ++u)
        {
            m_oStagings.m_aoBox[u] = BenchStagingBox(u);
            m_oStagings.m_afRadius[u] = 0.5f;
        }
        for (unsigned int u = 0; u < c_uCameras; ++u)
        {
            qSFloorCamera& r = m_aCameras[u];
            r.m_vPos = BenchCameraPos(u);
            r.m_vTargetOffset = qCVec3(0.0f, 1.0f, 0.0f);
            r.m_bFollow = u % 4 == 0;
            r.m_vFollowOffset = qCVec3(2.0f, 3.0f, 4.0f);
            r.m_fSpeed = u % 2 ? 2.0f : 0.0f;
            r.m_fRoll = 0.01f * float(u);
            r.m_bDirect = u >= c_uModifierCameras;
            r.m_oFog.m_fNear = 10.0f;
            r.m_oFog.m_fFar = 100.0f;
            if (!r.m_bDirect)
                m_oRoot.AddModifier(r.m_oModifier);
        }
    }
    void Frame(float a_fDelta)
    {
        m_vTarget += qCVec3(0.01f, 0.0f, 0.005f);
        // Detection first, as the scene's steps run: the same box tests.
        for (unsigned int u = 0; m_bStagings && u < c_uDetectingStagings; ++u)
        {
            bool& rb = m_oStagings.m_abActive[u];
            if (rb)
                rb = m_oStagings.m_aoBox[u].GetProximity(m_vTarget, m_oStagings.m_afRadius[u]);
            else
                rb = m_oStagings.m_aoBox[u].ContainsSphere(m_vTarget, m_oStagings.m_afRadius[u]);
        }
        for (qSFloorCamera& r : m_aCameras)
        {
            if (r.m_bDirect)
            {
                r.Apply(m_oGameCamera, m_vTarget, a_fDelta);
                continue;
            }
            qCCamera oScratch;
            r.Apply(oScratch, m_vTarget, a_fDelta);
            r.m_oModifier.m_fWeight = 1.0f;
            r.m_oModifier.m_vPos = oScratch.m_vPos;
            r.m_oModifier.m_vTarget = oScratch.m_vTarget;
            r.m_oModifier.m_vUp = oScratch.m_vRequiredUp;
            r.m_oModifier.m_fFovY = oScratch.m_fFovY;
        }
        // The blend: both views afresh, the eased weight, the interpolation, the snapshot.
        m_fElapsed += a_fDelta;
        qCCamera oFrom, oTo;
        m_aCameras[c_uModifierCameras].Apply(oFrom, m_vTarget, a_fDelta);
        m_aCameras[c_uModifierCameras + 1].Apply(oTo, m_vTarget, a_fDelta);
        float const g = qCCameraSceneContext::ComputeBlendWeight(m_fElapsed, 1e9f);
        qCCameraSceneContext::LerpCameraInPlace(oFrom, oTo, g, m_oGameCamera);
        m_oSnapshot = m_oGameCamera;
        qSTime t;
        t.m_fDelta = a_fDelta;
        m_oRoot.Update(t, m_oGameCamera, 1.0f);
    }

    qSFloorCamera m_aCameras[c_uCameras];
    qCCameraModifier m_oRoot;
    qCCamera m_oGameCamera, m_oSnapshot;
    qCVec3 m_vTarget;
    float m_fElapsed = 0.0f;
    bool m_bStagings;
    qSFloorStagings m_oStagings;
};

template <class F>
void BenchCameraFrames(benchmark::State& a_rState, F a_fnFrame)
{
    a_fnFrame();
    long const lBefore = g_lCountedAllocations.load();
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        a_fnFrame();
        ++lFrames;
    }
    a_rState.counters["allocs"] = double(g_lCountedAllocations.load() - lBefore) / double(lFrames ? lFrames : 1);
}

void BM_Camera_SceneUpdate(benchmark::State& a_rState)
{
    qSBenchCameraRig& r = BenchCameraRig();
    if (r.m_pContext->GetBlendTime() <= 0.0f || !r.m_vpCameras.back()->IsActivated())
    {
        a_rState.SkipWithError("the cameras or the blend did not start");
        return;
    }
    BenchCameraFrames(a_rState, [&]() {
        r.Frame(0.016f);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_Camera_SceneUpdate)->Unit(benchmark::kMicrosecond);

void BM_Camera_Floor(benchmark::State& a_rState)
{
    static qSBenchCameraFloor s_o;
    BenchCameraFrames(a_rState, [&]() {
        s_o.Frame(0.016f);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_Camera_Floor)->Unit(benchmark::kMicrosecond);

void BM_CameraStaging_SceneUpdate(benchmark::State& a_rState)
{
    BenchCameraInit();
    static qSBenchCameraRig s_o(true);
    unsigned int uDetecting = 0;
    for (qCCameraStagingGO const* p : s_o.m_vpStagings)
        uDetecting += p->IsUpdating() && p->IsActivated();
    if (s_o.m_pContext->GetBlendTime() <= 0.0f || uDetecting != c_uDetectingStagings
        || s_o.m_pContext->GetActiveStagings().GetLength() != c_uDetectingStagings + 1)
    {
        a_rState.SkipWithError("the stagings or the blend did not start");
        return;
    }
    BenchCameraFrames(a_rState, [&]() {
        s_o.Frame(0.016f);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_CameraStaging_SceneUpdate)->Unit(benchmark::kMicrosecond);

void BM_CameraStaging_Floor(benchmark::State& a_rState)
{
    static qSBenchCameraFloor s_o(true);
    BenchCameraFrames(a_rState, [&]() {
        s_o.Frame(0.016f);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_CameraStaging_Floor)->Unit(benchmark::kMicrosecond);
} // namespace

// Particles beside their peers in one run: the tank's update of 100,000
// particles (1 % dying a step) beside a plain loop over the same 112-byte
// record and beside memcpy of the tank; one update's emission of a point and
// a sphere emitter at 100,000 particles a second and 60 Hz beside an inline
// loop drawing the same generator; merging 2,000 tanks of 20 particles beside
// memcpy of their records; and 2,000 emitters of 200 particles updated in the
// parallel schedule step beside the serial one and a TBB parallel_for.
#include <benchmark/benchmark.h>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTaskScheduler.h"
#include "Common/Math/qSpherical.h"
#include "Common/Render/qParticlesMerger.h"
#include "Common/Render/qSceneGraph.h"

namespace
{
// Times tank updates, emission, merging and emitter updates beside plainer code doing comparable
// work. The tank runs share FillRecord and LifeOf, so both loops start from the same population
// and refill it alike. The emission runs share a seed and one set of numbers, which stand in the
// settings and again as literals in InlineEmit and have to change together. The threaded runs
// build a qSEmitterCrowd, which warms itself up, and then advance its clock one step per
// iteration. StartUp runs first wherever a tank, emitter or crowd is built.
constexpr unsigned int c_uTankParticles = 100000;
constexpr float c_fDt = 1.0f / 60.0f;

void StartUp()
{
    // A function-local static is initialised once, on the first call, and the comma operators fix
    // the order: Sort finishes before InvokeAll starts. Later calls fall straight through, so a
    // benchmark can call StartUp without knowing which one runs first.
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
}

qSTime Step()
{
    qSTime o;
    o.Increment(c_fDt);
    return o;
}

// Lives spread over 100 steps: each step the shortest hundredth dies and as
// many are born at the long end, so the tank stays full.
float LifeOf(unsigned int a_u) { return c_fDt * float(1 + a_u % 100) + 0.00005f; }
// Same as LifeOf(99). The plain loop kills at c_fDt + 0.0001, so the extra 0.00005 puts a life in
// the middle of that margin: a record with one step left dies in this update and one with two
// steps left survives it, without the rounding of 100 subtractions deciding the matter.
constexpr float c_fNewLife = c_fDt * 100.0f + 0.00005f;

void FillRecord(qCParticleTankSprite& a_r, unsigned int a_u, float a_fLife)
{
    a_r = qCParticleTankSprite();
    // Lays the index out on a grid of 100 by 100 per layer: 12345 becomes (45, 23, 1). Indices
    // past 99999 go on into further layers.
    a_r.m_v3Pos = qCVec3(float(a_u % 100), float(a_u / 100 % 100), float(a_u / 10000));
    a_r.m_v3Speed = qCVec3(0.5f, 1.0f, -0.25f);
    a_r.m_v2HalfSize = qCVec2(0.1f, 0.1f);
    a_r.m_fLife = a_fLife;
    a_r.m_fAngleSpeed = 0.5f;
}

void BM_qCParticleTank_Update(benchmark::State& a_rState)
{
    StartUp();
    qCParticleTank oTank;
    oTank.m_iCompact = 1;
    oTank.SetMaxParticleSize(0.1f);
    for (unsigned int u = 0; u < c_uTankParticles; ++u)
    {
        unsigned int const uSlot = oTank.RequestParticle(qCVec3(), 0.1f);
        FillRecord(oTank.m_vSprites[uSlot], u, LifeOf(u));
    }
    qSTime const oTime = Step();
    unsigned int uBorn = 0;
    for (auto _ : a_rState)
    {
        oTank.UpdateParticlePositionAndLife(oTime);
        // About 1,000 particles die per update and are replaced at once with the longest life,
        // which keeps the age spread and the count steady. The loop ends because RequestParticle
        // raises m_uLivingCount. The refill is timed here and in the plain loop alike.
        while (oTank.m_uLivingCount < c_uTankParticles)
        {
            unsigned int const uSlot = oTank.RequestParticle(qCVec3(), 0.1f);
            FillRecord(oTank.m_vSprites[uSlot], uBorn++, c_fNewLife);
        }
        benchmark::DoNotOptimize(oTank.GetBBox());
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * c_uTankParticles * int64_t(sizeof(qCParticleTankSprite)));
}

// The peer: the same record, the same ageing, compaction and box, written inline.
void BM_PlainRecordLoop_Update(benchmark::State& a_rState)
{
    std::vector<qCParticleTankSprite> v(c_uTankParticles);
    for (unsigned int u = 0; u < c_uTankParticles; ++u)
        FillRecord(v[u], u, LifeOf(u));
    unsigned int uCount = c_uTankParticles, uBorn = 0;
    float const fDt = c_fDt, fKill = c_fDt + 0.0001f;
    for (auto _ : a_rState)
    {
        // The box starts inside out, so the first surviving particle sets both corners; were none
        // to survive, it would stay inside out.
        qCVec3 vMin(3.4e38f), vMax(-3.4e38f);
        // Runs from the end because a dead record is overwritten by the last living one. That
        // record has a higher index and was aged earlier in this pass, so it is neither skipped
        // nor aged twice: with 5 alive and slot 2 dying, slot 4 moves down already updated.
        for (unsigned int u = uCount; u-- > 0;)
        {
            qCParticleTankSprite& r = v[u];
            if (r.m_fLife <= fKill)
            {
                --uCount;
                if (u != uCount)
                    std::memcpy(&r, &v[uCount], sizeof(r));
                v[uCount].m_fLife = 0.0f;
                continue;
            }
            r.m_fLife -= fDt;
            r.m_fAngle += r.m_fAngleSpeed * fDt;
            r.m_v3Pos += r.m_v3Speed * fDt;
            vMin = qCVec3(std::fmin(vMin.m_fX, r.m_v3Pos.m_fX), std::fmin(vMin.m_fY, r.m_v3Pos.m_fY),
                          std::fmin(vMin.m_fZ, r.m_v3Pos.m_fZ));
            vMax = qCVec3(std::fmax(vMax.m_fX, r.m_v3Pos.m_fX), std::fmax(vMax.m_fY, r.m_v3Pos.m_fY),
                          std::fmax(vMax.m_fZ, r.m_v3Pos.m_fZ));
        }
        while (uCount < c_uTankParticles)
            FillRecord(v[uCount++], uBorn++, c_fNewLife);
        // Nothing else reads the box, so without these two lines the compiler could drop the min
        // and max work.
        benchmark::DoNotOptimize(vMin);
        benchmark::DoNotOptimize(vMax);
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * c_uTankParticles * int64_t(sizeof(qCParticleTankSprite)));
}

void BM_Memcpy_Tank(benchmark::State& a_rState)
{
    std::vector<qCParticleTankSprite> vFrom(c_uTankParticles), vTo(c_uTankParticles);
    for (auto _ : a_rState)
    {
        std::memcpy(vTo.data(), vFrom.data(), vFrom.size() * sizeof(qCParticleTankSprite));
        benchmark::ClobberMemory();
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * c_uTankParticles * int64_t(sizeof(qCParticleTankSprite)));
}

// One update's emission at 100,000 a second: 1,666 or 1,667 particles.
template <class TSettings, class TRuntime>
void EmitOneUpdate(benchmark::State& a_rState, TSettings& a_roSettings)
{
    StartUp();
    a_roSettings.m_fEmissionRate = 100000.0f;
    a_roSettings.m_oLife = qCFloatInterval{1.0f, 2.0f};
    a_roSettings.m_oSize = qCFloatInterval{0.1f, 0.2f};
    TRuntime oEmitter;
    oEmitter.SetSettings(a_roSettings);
    qCRandom oRandom{7};
    oEmitter.SetRandom(&oRandom);
    qCParticlesEmitter3dObject oObject;
    oObject.m_bLocalSpace = true;
    qSTime const oTime = Step();
    for (auto _ : a_rState)
    {
        // Nothing ages in this loop, so without the reset the particles of earlier iterations
        // would pile up in the tank.
        oObject.m_pTank->m_uLivingCount = 0;   // the slots stay, as in a running tank
        oEmitter.EmitIfNeeded(oObject, oTime);
        benchmark::DoNotOptimize(oObject.m_pTank->m_uLivingCount);
    }
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * 1667);
}

void BM_qC3dParticleEmitterPoint_Emit(benchmark::State& a_rState)
{
    qC3dParticleEmitterPointSettings oSettings;
    // InlineEmit repeats these values: the radius as a draw from -0.5 to 0.5 per axis, mean and
    // bias as GetFloatAround(0, 1), (3, 0.5) and (0, 1).
    oSettings.m_fRandomRadius = 0.5f;
    oSettings.m_vSpeedMean = qCVec3(0, 3, 0);
    oSettings.m_vSpeedBias = qCVec3(1, 0.5f, 1);
    EmitOneUpdate<qC3dParticleEmitterPointSettings, qC3dParticleEmitterPoint>(a_rState, oSettings);
}

void BM_qC3dParticleEmitterSphere_Emit(benchmark::State& a_rState)
{
    qC3dParticleEmitterSphereSettings oSettings;
    oSettings.m_fRadius = 0.5f;
    oSettings.m_bOnSurface = false;
    oSettings.m_vSpeed = qCVec3(1, 0, 0.5f);
    EmitOneUpdate<qC3dParticleEmitterSphereSettings, qC3dParticleEmitterSphere>(a_rState, oSettings);
}

// The peers: the same draws in the same order into a plain array.
template <bool Sphere>
void InlineEmit(benchmark::State& a_rState)
{
    // Room for the roughly 1,667 records one pass writes. The loop has no bounds check, so a
    // higher rate or a longer step needs a larger array.
    std::vector<qCParticleTankSprite> v(2000);
    qCRandom oRandom{7};
    float const fPeriod = 1.0f / 100000.0f;
    for (auto _ : a_rState)
    {
        unsigned int uCount = 0;
        for (float t = 0.0f; t < c_fDt; t += fPeriod)
        {
            qCVec3 vPos, vSpeed;
            if constexpr (Sphere)
            {
                qCSpherical oDirection;
                oDirection.RandomizeOnSphere(oRandom);
                qCVec3 vDir;
                vDir.Set(oDirection);
                vPos = vDir * (0.5f * oRandom.GetFloat(0.0f, 1.0f));
                // The sideways term is multiplied by 0 and leaves the value alone; the direction
                // (0, 1, 0) gives the speed (0, 1.5, 0).
                vSpeed = vDir + qCVec3(vDir.m_fZ, 0.0f, -vDir.m_fX) * 0.0f + qCVec3(0.0f, vDir.m_fY, 0.0f) * 0.5f;
            }
            else
            {
                // Separate declarators are evaluated from left to right, which fixes the draws as
                // x, y, z. Written as constructor arguments their order would be unspecified and
                // could differ from the emitter's.
                float const fX = oRandom.GetFloat(-0.5f, 0.5f), fY = oRandom.GetFloat(-0.5f, 0.5f),
                            fZ = oRandom.GetFloat(-0.5f, 0.5f);
                vPos = qCVec3(fX, fY, fZ);
                float const fSX = oRandom.GetFloatAround(0.0f, 1.0f), fSY = oRandom.GetFloatAround(3.0f, 0.5f),
                            fSZ = oRandom.GetFloatAround(0.0f, 1.0f);
                vSpeed = qCVec3(fSX, fSY, fSZ);
            }
            qCParticleTankSprite& r = v[uCount++];
            float const fSize = oRandom.GetFloat(0.1f, 0.2f);
            r.m_v3Pos = vPos;
            r.m_v2HalfSize = qCVec2(fSize * 0.5f, fSize * 0.5f);
            r.m_fLife = r.m_fLifeTime = oRandom.GetFloat(1.0f, 2.0f);
            r.m_v3Speed = vSpeed;
            r.m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
            r.m_fAngle = oRandom.GetFloat(0.0f, 0.0f);
            r.m_fAngleSpeed = oRandom.GetFloat(0.0f, 0.0f);
            r.m_uRandKey = unsigned(oRandom.GetInt(32767));
        }
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(uCount);
    }
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * 1667);
}

void BM_InlinePoint_Emit(benchmark::State& a_rState) { InlineEmit<false>(a_rState); }
void BM_InlineSphere_Emit(benchmark::State& a_rState) { InlineEmit<true>(a_rState); }

// 2,000 tanks of 20 world-space particles into the merger, as one view does.
constexpr unsigned int c_uMergeTanks = 2000, c_uMergeEach = 20;

void BM_qCParticlesMerger_AddParticles(benchmark::State& a_rState)
{
    StartUp();
    std::vector<std::unique_ptr<qCParticleTank>> vpTanks;
    for (unsigned int u = 0; u < c_uMergeTanks; ++u)
    {
        vpTanks.push_back(std::make_unique<qCParticleTank>());
        for (unsigned int k = 0; k < c_uMergeEach; ++k)
            FillRecord(vpTanks.back()->m_vSprites[vpTanks.back()->RequestParticle(qCVec3(), 0.1f)], k, 1.0f);
    }
    qCParticlesMerger oMerger;
    qSBillboardParticleMergeInfo oKey;
    for (auto _ : a_rState)
    {
        // Empties the merger before refilling, so an iteration handles 40,000 records and not also
        // those of the iterations before.
        oMerger.ClearParticles();
        for (auto const& p : vpTanks)
            oMerger.AddParticles(oKey, *p, qCMatrix4::Identity);
        benchmark::DoNotOptimize(oMerger.m_lMerges.GetFirst()->m_pTank->m_uLivingCount);
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * c_uMergeTanks * c_uMergeEach *
                               int64_t(sizeof(qCParticleTankSprite)));
}

void BM_Memcpy_Merge(benchmark::State& a_rState)
{
    std::vector<std::vector<qCParticleTankSprite>> vTanks(c_uMergeTanks, std::vector<qCParticleTankSprite>(c_uMergeEach));
    std::vector<qCParticleTankSprite> vAll(c_uMergeTanks * c_uMergeEach);
    for (auto _ : a_rState)
    {
        qCParticleTankSprite* p = vAll.data();
        for (auto const& v : vTanks)
        {
            std::memcpy(p, v.data(), v.size() * sizeof(qCParticleTankSprite));
            p += v.size();
        }
        benchmark::ClobberMemory();
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * c_uMergeTanks * c_uMergeEach *
                               int64_t(sizeof(qCParticleTankSprite)));
}

// 2,000 emitters keeping about 200 particles each (200 a second, lives of
// 1 s), registered in the parallel step of a graph's own scheduler.
struct qSEmitterCrowd
{
    static constexpr unsigned int c_uCount = 2000;
    qSEmitterCrowd()
    {
        qC3dParticleEmitterPointSettings* const p = static_cast<qC3dParticleEmitterPointSettings*>(
            qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject());
        p->m_fEmissionRate = 200.0f;
        p->m_oLife = qCFloatInterval{0.9f, 1.1f};
        p->m_fRandomRadius = 0.25f;
        p->m_vSpeedMean = qCVec3(0, 2, 0);
        p->m_vSpeedBias = qCVec3(0.5f, 0.5f, 0.5f);
        m_oSettings.m_oEmitSettings.AddSetting(*p);
        m_oSettings.m_uSeed = 3;            // each its own generator: the peers draw the same
        m_oGraph.SetEditorMode();
        for (unsigned int u = 0; u < c_uCount; ++u)
        {
            qCParticlesEmitter3dObject* const pObject = new qCParticlesEmitter3dObject();
            m_oGraph.GrabRootNode().AttachObject(*pObject);
            m_oSettings.SynchronizeRuntimePool(pObject->m_oEffect);
            pObject->SetAllowAutoEmit(true);
            pObject->StartEmit(m_oTime);
            m_vpObjects.push_back(pObject);
        }
        // 70 steps are about 1.17 s, longer than the longest life of 1.1 s, so births and deaths
        // have evened out near 200 particles per emitter before timing starts.
        for (int i = 0; i < 70; ++i)
        {
            m_oTime.Increment(c_fDt);
            m_oGraph.GrabScheduler()->Run(m_oTime);
        }
    }
    ~qSEmitterCrowd()
    {
        for (qCParticlesEmitter3dObject* p : m_vpObjects)
        {
            // Detached before deletion so that the root node is not left with a pointer to a dead
            // object.
            m_oGraph.GrabRootNode().DetachObject(*p);
            delete p;
        }
        g_oParticleTankLibrary.FlushPendingResources();
    }
    qC3dParticleEffectSetting m_oSettings;
    qCSceneGraph m_oGraph;
    std::vector<qCParticlesEmitter3dObject*> m_vpObjects;
    qSTime m_oTime;
};

void InitializeWorkers(unsigned int a_uWorkers)
{
    // With 0 no worker is started; TerminateWorkers tests the same number, so it has to be given
    // the value used here.
    if (a_uWorkers)
        g_oMainTaskScheduler.Initialize(qCThreadStart("", 65536, static_cast<qThreadPriority::EType>(5), false, true),
                                        a_uWorkers);
}

void TerminateWorkers(unsigned int a_uWorkers)
{
    if (a_uWorkers)
        g_oMainTaskScheduler.WaitforAllAndTerminate();
}

// Range: the task pool's workers (0: the calling thread alone).
void BM_qCParticlesEmitter3dObject_ParallelStep(benchmark::State& a_rState)
{
    StartUp();
    unsigned int const uWorkers = unsigned(a_rState.range(0));
    // Workers start before the crowd is built, so the warm-up steps in its constructor already run
    // with them.
    InitializeWorkers(uWorkers);
    {
        // The inner scope destroys the crowd, and its graph with the scheduler, while the workers
        // are still there; TerminateWorkers follows afterwards.
        qSEmitterCrowd oCrowd;
        for (auto _ : a_rState)
        {
            oCrowd.m_oTime.Increment(c_fDt);
            oCrowd.m_oGraph.GrabScheduler()->Run(oCrowd.m_oTime);
        }
        a_rState.counters["particles"] = double(oCrowd.m_vpObjects[0]->m_pTank->m_uLivingCount);
    }
    TerminateWorkers(uWorkers);
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * qSEmitterCrowd::c_uCount);
}

// The peer: the same objects' updates handed to TBB with that many threads.
void BM_TbbParallelFor_EmitterUpdates(benchmark::State& a_rState)
{
    StartUp();
    unsigned int const uThreads = unsigned(a_rState.range(0));
    // TBB counts the calling thread in this limit, and the limit must be at least 1, hence the
    // substitute for 0. It lasts as long as oControl lives, here to the end of the function.
    tbb::global_control oControl(tbb::global_control::max_allowed_parallelism, uThreads ? uThreads : 1);
    // Left registered (an unregistered object registers again from its
    // update); the step simply is not run.
    qSEmitterCrowd oCrowd;
    std::vector<qCParticlesEmitter3dObject*>& rv = oCrowd.m_vpObjects;
    for (auto _ : a_rState)
    {
        oCrowd.m_oTime.Increment(c_fDt);
        qSTime const oTime = oCrowd.m_oTime;
        // Each index is one object, so no two tasks update the same emitter, and parallel_for
        // returns only when all are done, which keeps the captured references valid.
        tbb::parallel_for(size_t(0), rv.size(), [&rv, &oTime](size_t i) { rv[i]->_UpdateNodeCallback(oTime); });
    }
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * qSEmitterCrowd::c_uCount);
}
} // namespace

BENCHMARK(BM_qCParticleTank_Update);
BENCHMARK(BM_PlainRecordLoop_Update);
BENCHMARK(BM_Memcpy_Tank);
BENCHMARK(BM_qC3dParticleEmitterPoint_Emit);
BENCHMARK(BM_InlinePoint_Emit);
BENCHMARK(BM_qC3dParticleEmitterSphere_Emit);
BENCHMARK(BM_InlineSphere_Emit);
BENCHMARK(BM_qCParticlesMerger_AddParticles);
BENCHMARK(BM_Memcpy_Merge);
// Workers plus the calling thread make 1, 2, 4 and 8 threads, against 1, 4 and 8 for TBB. Wall
// time is used because the default, the main thread's CPU time, would miss work done on other
// threads.
BENCHMARK(BM_qCParticlesEmitter3dObject_ParallelStep)->Arg(0)->Arg(1)->Arg(3)->Arg(7)->UseRealTime();
BENCHMARK(BM_TbbParallelFor_EmitterUpdates)->Arg(1)->Arg(4)->Arg(8)->UseRealTime();

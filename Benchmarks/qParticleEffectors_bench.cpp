// The effector chain beside its floor in one run: 100,000 particles through
// gravity point, damping, colour ramp, size ramp and orient with speed (the
// effect's loop over its runtimes), beside five hand-written loops doing the
// same math over the same tank records, and beside one fused hand loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEffectorTurns.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qParticleTank.h"

namespace
{
// Runs 100,000 particles through gravity, damping, colour, size and orientation in three ways:
// through the effector objects, in five separate hand loops, and in one loop doing all five per
// particle. Each run builds its own qSEffectorChain and so starts from equal records; the hand
// loops use only its tank. Force, damping and ramp numbers stand in the constructor and again as
// literals in the hand code, and must be kept equal. The hand steps leave life and position alone,
// so ages stay fixed.
constexpr unsigned int c_uEffectorParticles = 100000;
constexpr float c_fEffectorDt = 1.0f / 60.0f;

void EffectorStartUp()
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
}

// The five settings and their runtimes, bound; the tank full of particles of
// spread ages on a sphere about the gravity point.
struct qSEffectorChain
{
    qSEffectorChain()
    {
        EffectorStartUp();
        m_oGravity.m_fForce = 0.5f;
        m_oDamping.m_fForce = 0.3f;
        // Only the end key is set here; HandColor takes the ramp to start at red (1, 0, 0, 1).
        m_oColors.m_oColorOverTime.SetOrInsertAt(1.0f, qCColor(0.0f, 0.5f, 1.0f, 0.0f));
        m_oSizes.m_oSizeOverTime.SetOrInsertAt(0.0f, 0.1f);
        m_oSizes.m_oSizeOverTime.SetOrInsertAt(1.0f, 0.5f);
        m_oSizes.m_fAspectRatio = 0.5f;
        m_oGravityRt.SetSettings(m_oGravity);
        m_oDampingRt.SetSettings(m_oDamping);
        m_oColorsRt.SetSettings(m_oColors);
        m_oSizesRt.SetSettings(m_oSizes);
        m_oOrientRt.SetSettings(m_oOrient);
        // Order matters. Orientation multiplies the half size in place, so the size ramp has to
        // write a fresh one before it each time; otherwise the scaling would build up from
        // iteration to iteration.
        m_apChain[0] = &m_oGravityRt;
        m_apChain[1] = &m_oDampingRt;
        m_apChain[2] = &m_oColorsRt;
        m_apChain[3] = &m_oSizesRt;
        m_apChain[4] = &m_oOrientRt;
        for (unsigned int u = 0; u < c_uEffectorParticles; ++u)
        {
            qCParticleTankSprite& r = m_oTank.m_vSprites[m_oTank.RequestParticle()];
            r = qCParticleTankSprite();
            float const a = float(u) * 0.01f, b = float(u) * 0.003f;
            // Points on a sphere of radius 3 about the origin, where HandGravity takes the pull to
            // lie.
            r.m_v3Pos = qCVec3(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)) * 3.0f;
            r.m_v3Speed = qCVec3(std::sin(a), 0.5f, std::cos(a));
            r.m_fLifeTime = 2.0f;
            // Lives run from 0.01 to just under 1.99 of a lifetime of 2, so the ages cover nearly
            // all of 0 to 1.
            r.m_fLife = 0.01f + 1.98f * float(u % 997) / 997.0f;
        }
        m_oCtx.m_oTime.m_fDelta = c_fEffectorDt;
    }
    void RunChain()
    {
        for (qI3dParticleEffector* p : m_apChain)
            if (p->m_bActive)
                p->UpdateTank(m_oTank, m_oCtx);
    }
    qCParticleTankSprite* Records() { return &m_oTank.m_vSprites[0]; }

    qC3dParticleEffectorGravityPointSettings m_oGravity;
    qC3dParticleEffectorDampingSettings m_oDamping;
    qC3dParticleEffectorColorRampSettings m_oColors;
    qC3dParticleEffectorSizeRampSettings m_oSizes;
    qC3dParticleEffectorOrientWithSpeedSettings m_oOrient;
    qC3dParticleEffectorGravityPoint m_oGravityRt;
    qC3dParticleEffectorDamping m_oDampingRt;
    qC3dParticleEffectorColorRamp m_oColorsRt;
    qC3dParticleEffectorSizeRamp m_oSizesRt;
    qC3dParticleEffectorOrientWithSpeed m_oOrientRt;
    qI3dParticleEffector* m_apChain[5] = {};
    qCParticleTank m_oTank;
    qIPartEffectorCtx m_oCtx;
};

// The hand loops' steps, the same math as the kinds with the two-key ramps written out.
inline void HandGravity(qCParticleTankSprite& r, float a_fForceDt)
{
    float const dx = r.m_v3Pos.m_fX, dy = r.m_v3Pos.m_fY, dz = r.m_v3Pos.m_fZ;
    // The pull grows with the cube of the distance: at 3 units k is 9 * 0.5 / 60 = 0.075, and the
    // speed changes by 0.225 towards the origin.
    float const k = (dx * dx + dy * dy + dz * dz) * a_fForceDt;
    float sx = r.m_v3Speed.m_fX - k * dx, sy = r.m_v3Speed.m_fY - k * dy, sz = r.m_v3Speed.m_fZ - k * dz;
    float const s2 = sx * sx + sy * sy + sz * sz;
    // Speed is capped at 100, tested on squares so that the root is taken only above the limit; a
    // speed of 200 gives f = 0.5.
    if (s2 > 10000.0f)
    {
        float const f = 100.0f / std::sqrt(s2);
        sx *= f, sy *= f, sz *= f;
    }
    r.m_v3Speed = qCVec3(sx, sy, sz);
}

inline void HandDamping(qCParticleTankSprite& r, float a_fFactor)
{
    r.m_v3Speed = qCVec3(r.m_v3Speed.m_fX * a_fFactor, r.m_v3Speed.m_fY * a_fFactor, r.m_v3Speed.m_fZ * a_fFactor);
}

inline float HandAge(qCParticleTankSprite const& r)
{
    // Age runs from 0 at birth to 1 at death: 0.5 left of 2 gives 0.75. The lifetime must not be
    // 0; the clamp below catches a life longer than the lifetime.
    float const a = 1.0f - r.m_fLife / r.m_fLifeTime;
    return std::min(1.0f, std::max(0.0f, a));
}

inline void HandColor(qCParticleTankSprite& r)
{
    float const a = HandAge(r);
    r.m_cColor = qCColor(1.0f - a, 0.5f * a, a, 1.0f - a);   // red (1, 0, 0, 1) to (0, 0.5, 1, 0)
}

inline void HandSize(qCParticleTankSprite& r)
{
    // The keys 0.1 and 0.5 as a straight line: at age 0.5 and scale 1 the half width is 0.3 and,
    // at aspect 0.5, the half height 0.15.
    float const s = (0.1f + 0.4f * HandAge(r)) * r.m_fSizeScale;
    r.m_v2HalfSize = qCVec2(s, 0.5f * s);
}

inline void HandOrient(qCParticleTankSprite& r)
{
    r.m_uOrientMode = 1;
    float fLength = r.m_v3Speed.GetNorm();
    // A particle nearly at rest has no usable direction: it keeps its old side axis, and length 0
    // makes its half width 0 below.
    if (fLength > 3e-6f)
        r.m_v3SideAxis = r.m_v3Speed * (1.0f / fLength);
    else
        fLength = 0.0f;
    r.m_v2HalfSize.m_fX *= fLength;
    r.m_v2HalfSize.m_fY *= 0.1f;
}

void BM_qParticleEffectors_Chain(benchmark::State& a_rState)
{
    qSEffectorChain o;
    for (auto _ : a_rState)
    {
        o.RunChain();
        benchmark::DoNotOptimize(o.Records());
        benchmark::ClobberMemory();
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_uEffectorParticles);
}
BENCHMARK(BM_qParticleEffectors_Chain)->Unit(benchmark::kMicrosecond);

void BM_qParticleEffectors_FiveHandLoops(benchmark::State& a_rState)
{
    qSEffectorChain o;
    // 0.3 / 60 leaves a factor of 0.995. The floor at 0 would keep a stronger damping or a longer
    // step from reversing the speed.
    float const fForceDt = 0.5f * c_fEffectorDt, fDamp = std::max(0.0f, 1.0f - 0.3f * c_fEffectorDt);
    for (auto _ : a_rState)
    {
        qCParticleTankSprite* const p = o.Records();
        unsigned int const n = o.m_oTank.m_uLivingCount;
        for (unsigned int u = 0; u < n; ++u)
            HandGravity(p[u], fForceDt);
        for (unsigned int u = 0; u < n; ++u)
            HandDamping(p[u], fDamp);
        for (unsigned int u = 0; u < n; ++u)
            HandColor(p[u]);
        for (unsigned int u = 0; u < n; ++u)
            HandSize(p[u]);
        for (unsigned int u = 0; u < n; ++u)
            HandOrient(p[u]);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_uEffectorParticles);
}
BENCHMARK(BM_qParticleEffectors_FiveHandLoops)->Unit(benchmark::kMicrosecond);

void BM_qParticleEffectors_FusedHandLoop(benchmark::State& a_rState)
{
    qSEffectorChain o;
    float const fForceDt = 0.5f * c_fEffectorDt, fDamp = std::max(0.0f, 1.0f - 0.3f * c_fEffectorDt);
    for (auto _ : a_rState)
    {
        qCParticleTankSprite* const p = o.Records();
        unsigned int const n = o.m_oTank.m_uLivingCount;
        for (unsigned int u = 0; u < n; ++u)
        {
            // Each step reads and writes only its own record, so running all five on one particle
            // before the next gives the same values as five full passes.
            HandGravity(p[u], fForceDt);
            HandDamping(p[u], fDamp);
            HandColor(p[u]);
            HandSize(p[u]);
            HandOrient(p[u]);
        }
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_uEffectorParticles);
}
BENCHMARK(BM_qParticleEffectors_FusedHandLoop)->Unit(benchmark::kMicrosecond);
} // namespace

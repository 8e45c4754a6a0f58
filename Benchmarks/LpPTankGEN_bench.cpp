// Generic tank instancing of 16,383 particles (per-particle size and
// rotation, and per-particle matrices; with and without a colour change)
// beside a plain loop that writes the same four vertices (and colours) a
// particle with the same arithmetic into arrays of its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpWorld.h"

namespace {

// Four vertices a particle make 4 * 16,383 = 65,532 vertices, so the highest index, 65,531, still
// fits in 16 bits.
constexpr LwInt32 kParticles = lpPTANKGENMAXCOUNT;

// Holds one tank per layout for the whole run. The plugins are attached before Open and Start, and
// the tanks are made after both; keep that order when adding another tank.
struct Tanks {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false, nullptr};
    LpAtomic *m_pRotating = nullptr, *m_pMatrices = nullptr;
    Tanks() {
        LpWorldPluginAttach();
        LpPTankPluginAttach();
        m_engine.Open();
        m_engine.Start();
        m_pRotating = Make(lpPTANKDFLAGPOSITION | lpPTANKDFLAGSIZE | lpPTANKDFLAG2DROTATE | lpPTANKDFLAGPRTCOLOR);
        m_pMatrices = Make(lpPTANKDFLAGMATRIX | lpPTANKDFLAGPRTCOLOR);
    }
    // The flags choose the arrays that the fill loop writes. A tank with positions must also ask
    // for sizes and 2D rotations, and both layouts need particle colours, because the loop writes
    // those without testing for them.
    static LpAtomic *Make(LwUInt32 uFlags) {
        LpAtomic *pTank = LpPTankAtomicCreate(kParticles, uFlags, 0);
        LpPTankData &d = _lpPTankAtomicRecord(pTank)->data;
        for (LwInt32 i = 0; i < kParticles; ++i) {
            const float f = float(i);
            if (d.position.data) {
                // Plain [i] indexing takes each array as tightly packed, one element after
                // another; no stride is consulted.
                static_cast<LwV3d *>(d.position.data)[i] = {f, 0.5f * f, -f};
                static_cast<LwV2d *>(d.size.data)[i] = {1.0f + 0.001f * f, 2.0f};
                // Angles grow by 0.01 radian a particle, so particle 100 is turned by 1 radian and
                // neighbours differ.
                static_cast<float *>(d.rotation.data)[i] = 0.01f * f;
            } else {
                LwMatrix &m = static_cast<LwMatrix *>(d.matrix.data)[i];
                LwMatrixSetIdentity(&m);
                m.pos = {f, 1.0f, 2.0f};
            }
            // The red byte wraps every 256 particles: particle 300 gets 44.
            static_cast<LwRGBA *>(d.color.data)[i] = {LwUInt8(i), 1, 2, 255};
        }
        LpPTankAtomicSetActiveParticlesCount(pTank, kParticles);
        LpAtomicRender(pTank);  // the first full instancing
        return pTank;
    }
};

// Built on the first call and shared from then on. The benchmarks reach it before their timing
// loops start, so the setup and the first render are not measured.
Tanks &TheTanks() {
    static Tanks tanks;
    return tanks;
}

// Times lpGENInstance alone on an already instanced tank. uFlags names what changed since the last
// call: 0 leaves the colours out, lpPTANKDFLAGPRTCOLOR brings them in.
void Instance(benchmark::State &state, LpAtomic *pTank, LwUInt32 uFlags) {
    LpPTankData *pData = &_lpPTankAtomicRecord(pTank)->data;
    for (auto _ : state) {
        lpGENInstance(pTank, pData, kParticles, uFlags);
        benchmark::DoNotOptimize(pTank->geometry->morphTargets[0].vertexPositions[4 * kParticles - 1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

// The peer's buffers: what the geometry holds, as plain arrays.
struct PlainQuads {
    // Both arrays are sized once, when the object is built ahead of the timing loop, so the plain
    // side does not allocate per iteration either.
    std::vector<LwV3d> m_positions = std::vector<LwV3d>(4 * size_t(kParticles));
    std::vector<LwRGBA> m_colors = std::vector<LwRGBA>(4 * size_t(kParticles));
    // The colour of each particle to its four vertices, when colours changed.
    void Finish(const LwRGBA *pColors) {
        // A null pColors ends the loop at once, which is the case without a colour change.
        // Otherwise particle 2, for example, fills entries 8 to 11.
        for (LwInt32 i = 0; pColors && i < kParticles; ++i) {
            for (size_t j = 0; j < 4; ++j) {
                m_colors[4 * size_t(i) + j] = pColors[i];
            }
        }
        benchmark::DoNotOptimize(m_positions.back());
        benchmark::DoNotOptimize(m_colors.back());
    }
};

// Builds each quad from a position, a size and an angle. Particle 0 has angle 0, size 1 by 2 and
// sits at the origin, so its corners come out as (0.5, -1), (-0.5, -1), (-0.5, 1) and (0.5, 1).
void PlainRotating(benchmark::State &state, bool bColors) {
    const LpPTankData &d = _lpPTankAtomicRecord(TheTanks().m_pRotating)->data;
    const auto *pPositions = static_cast<const LwV3d *>(d.position.data);
    const auto *pSizes = static_cast<const LwV2d *>(d.size.data);
    const auto *pAngles = static_cast<const float *>(d.rotation.data);
    const auto *pColors = static_cast<const LwRGBA *>(d.color.data);
    PlainQuads out;
    const LwV3d R = {-1, 0, 0}, U = {0, 1, 0};
    for (auto _ : state) {
        LwV3d *v = out.m_positions.data();
        for (LwInt32 i = 0; i < kParticles; ++i, v += 4) {
            float s, c;
            sincosf(pAngles[i], &s, &c);
            // X and Y are R and U turned by the angle. They stay perpendicular and of unit length
            // because R and U are, so the half sizes can scale them directly.
            const LwV3d X = {c * R.x - s * U.x, c * R.y - s * U.y, c * R.z - s * U.z};
            const LwV3d Y = {s * R.x + c * U.x, s * R.y + c * U.y, s * R.z + c * U.z};
            const float hx = 0.5f * pSizes[i].x, hy = 0.5f * pSizes[i].y;
            const LwV3d h = {X.x * hx, X.y * hx, X.z * hx}, k = {Y.x * hy, Y.y * hy, Y.z * hy};
            const LwV3d &p = pPositions[i];
            // m and q are the midpoints of the two edges across Y; adding or subtracting h then
            // gives the corners in order around the quad.
            const LwV3d m = {p.x - k.x, p.y - k.y, p.z - k.z}, q = {p.x + k.x, p.y + k.y, p.z + k.z};
            v[0] = {m.x - h.x, m.y - h.y, m.z - h.z};
            v[1] = {m.x + h.x, m.y + h.y, m.z + h.z};
            v[2] = {q.x + h.x, q.y + h.y, q.z + h.z};
            v[3] = {q.x - h.x, q.y - h.y, q.z - h.z};
        }
        out.Finish(bColors ? pColors : nullptr);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

// Here the matrix carries both rotation and size: its right and up axes span the whole quad, so
// half of each reaches from the centre to an edge.
void PlainMatrices(benchmark::State &state, bool bColors) {
    const LpPTankData &d = _lpPTankAtomicRecord(TheTanks().m_pMatrices)->data;
    const auto *pMatrices = static_cast<const LwMatrix *>(d.matrix.data);
    const auto *pColors = static_cast<const LwRGBA *>(d.color.data);
    PlainQuads out;
    for (auto _ : state) {
        LwV3d *v = out.m_positions.data();
        for (LwInt32 i = 0; i < kParticles; ++i, v += 4) {
            const LwMatrix &mx = pMatrices[i];
            const LwV3d h = {0.5f * mx.right.x, 0.5f * mx.right.y, 0.5f * mx.right.z};
            const LwV3d k = {0.5f * mx.up.x, 0.5f * mx.up.y, 0.5f * mx.up.z};
            const LwV3d &p = mx.pos;
            const LwV3d m = {p.x - k.x, p.y - k.y, p.z - k.z}, q = {p.x + k.x, p.y + k.y, p.z + k.z};
            // The signs of h are the reverse of those in PlainRotating, whose R points along -x.
            // With an identity rotation both loops therefore start at the +x, -y corner and go
            // round the same way.
            v[0] = {m.x + h.x, m.y + h.y, m.z + h.z};
            v[1] = {m.x - h.x, m.y - h.y, m.z - h.z};
            v[2] = {q.x - h.x, q.y - h.y, q.z - h.z};
            v[3] = {q.x + h.x, q.y + h.y, q.z + h.z};
        }
        out.Finish(bColors ? pColors : nullptr);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void BM_GENInstanceSizeRotation(benchmark::State &state) { Instance(state, TheTanks().m_pRotating, 0); }
void BM_PlainSizeRotation(benchmark::State &state) { PlainRotating(state, false); }
void BM_GENInstanceSizeRotationColors(benchmark::State &state) {
    Instance(state, TheTanks().m_pRotating, lpPTANKDFLAGPRTCOLOR);
}
void BM_PlainSizeRotationColors(benchmark::State &state) { PlainRotating(state, true); }
void BM_GENInstanceMatrix(benchmark::State &state) { Instance(state, TheTanks().m_pMatrices, 0); }
void BM_PlainMatrix(benchmark::State &state) { PlainMatrices(state, false); }
void BM_GENInstanceMatrixColors(benchmark::State &state) {
    Instance(state, TheTanks().m_pMatrices, lpPTANKDFLAGPRTCOLOR);
}
void BM_PlainMatrixColors(benchmark::State &state) { PlainMatrices(state, true); }

}  // namespace

// Each instancing run is registered next to its plain peer, so the report shows them in pairs.
BENCHMARK(BM_GENInstanceSizeRotation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSizeRotation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GENInstanceSizeRotationColors)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSizeRotationColors)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GENInstanceMatrix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMatrix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GENInstanceMatrixColors)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMatrixColors)->Unit(benchmark::kMicrosecond);

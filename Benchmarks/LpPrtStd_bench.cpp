// Standard particles: the update of 100,000 particles (position, velocity,
// colour, size) writing their tank entries, and the emission of 10,000, each
// beside a plain struct-of-arrays loop doing the same arithmetic and writes.
// The tank is a custom one without geometry: the generic one stops at 16,383.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpWorld.h"

namespace {

constexpr LwInt32 kUpdated = 100000;
constexpr LwInt32 kEmitted = 10000;
constexpr float kDt = 0.016f;

// Finds a property block inside the emitter's own memory through the offset table of its class. T
// must be the type stored under iCode, and the pointer is borrowed from the emitter, so it is not
// to be freed.
template <typename T>
T *BenchBlock(LpPrtStdEmitter *e, LwInt32 iCode) {
    return reinterpret_cast<T *>(reinterpret_cast<LwUInt8 *>(e) + LpPrtStdPropTabGetPropOffset(e->eClass->table, iCode));
}

struct Emitters {
    // The counting memory table: a steady update must ask it for nothing.
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false, LwTestMemory::Table()};
    LpPrtStdEmitter *m_pUpdated = nullptr, *m_pEmitting = nullptr;
    Emitters() {
        LpWorldPluginAttach();
        LpPTankPluginAttach();
        LpPrtStdPluginAttach();
        m_engine.Open();
        m_engine.Start();
        // Batches of 1,000 for the updated emitter, against a single batch of 10,000 for the
        // emitting one. BM_StandardEmission relies on that single batch, since it empties just the
        // first entry of liveBatches.
        m_pUpdated = Make(kUpdated, 1000);
        m_pEmitting = Make(kEmitted, kEmitted);
        // 100,000 particles that live through every iteration.
        auto *s = BenchBlock<LpPrtStdEmitterStandard>(m_pUpdated, PropEmitterBasics);
        s->emitCount = kUpdated;
        // Replaces the 2 seconds set by Make. The variation of 0.5 vanishes in float precision
        // next to 1e30, so no particle reaches its end while ages grow by 0.016 an iteration.
        s->life = 1e30f;
        // Repeats the emission until the emitter is full, without assuming that one callback call
        // emits all 100,000.
        while (m_pUpdated->numParticles < kUpdated) {
            LpPrtStdEmitterPTank *t = BenchBlock<LpPrtStdEmitterPTank>(m_pUpdated, PropEmitterTankLink);
            _lpPrtStdPTankGetDataPtr(t);
            // Moves each write pointer past the entries already filled; with 1,000 particles in
            // the tank it advances by 1,000 strides. The pointers are fetched anew each round,
            // because count is the running total and adding it to an already advanced pointer
            // would skip entries.
            for (LwInt32 k = 0; k < __builtin_popcount(t->pieces); ++k) {
                t->currentPieces[k] += t->count * t->strides[k];
            }
            LpPrtStdEmitterStdEmitCB(nullptr, m_pUpdated, nullptr);
        }
        // Assigned rather than or-ed, so any flag set earlier is dropped and the timed updates run
        // with these three alone.
        m_pUpdated->flags = EmitterFlagLive | EmitterFlagTank | EmitterFlagMovesParticles;
    }
    // Builds an emitter with its tank, both sized for iCount particles; iPerBatch is the batch
    // size. The caller may still override fields afterwards, as the constructor does with life.
    static LpPrtStdEmitter *Make(LwInt32 iCount, LwInt32 iPerBatch) {
        LpPrtStdEClass *ec = LpPrtStdEClassStdCreate(0x33);
        LpPrtStdPClass *pc = LpPrtStdPClassStdCreate(0x66);
        LpPrtStdEmitter *e = LpPrtStdEmitterCreate(ec, nullptr);
        LpPrtStdEmitterSetPClass(e, pc, iPerBatch);
        // Gives up the creator's hold on the classes once the emitter has them. BenchBlock goes on
        // reading e->eClass after this, so the emitter has to be given its classes first.
        LpPrtStdEClassDestroy(ec);
        LpPrtStdPClassDestroy(pc);
        auto *s = BenchBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
        s->maxParticles = iCount;
        s->life = 2.0f;
        s->lifeVariation = 0.5f;
        s->speed = 3.0f;
        s->speedVariation = 1.0f;
        s->direction = {0.0f, 1.0f, 0.0f};
        s->directionVariation = {0.5f, 0.2f, 0.5f};
        s->extent = {1.0f, 1.0f, 1.0f};
        s->force = {0.0f, -9.8f, 0.0f};
        *BenchBlock<LpPrtStdEmitterPrtColor>(e, PropEmitterColourRange) = {
            {255, 200, 100, 255}, {128, 64, 32, 200}, {10, 10, 10, 0}, {30, 20, 10, 0}};
        *BenchBlock<LpPrtStdEmitterPrtSize>(e, PropEmitterSizeRange) = {
            {1.0f, 1.0f}, {0.2f, 0.2f}, {3.0f, 3.0f}, {0.5f, 0.5f}};
        // Static, so the table's address stays valid after Make returns.
        static const LpPTankCallBackTable c_noGeometry = {nullptr, nullptr, nullptr, nullptr};
        LpAtomic *pTank = _lpPTankAtomicCreateCustom(
            iCount, lpPTANKDFLAGPOSITION | lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGSIZE, 0, &c_noGeometry);
        LpPrtStdEmitterLinkPTank(e, pTank);
        return e;
    }
};

Emitters &TheEmitters() {
    static Emitters emitters;
    return emitters;
}

// Times whole updates of the full emitter. The block count is taken after TheEmitters() has
// finished its setup, so any difference at the end comes from the updates themselves.
void BM_StandardUpdate(benchmark::State &state) {
    LpPrtStdEmitter *e = TheEmitters().m_pUpdated;
    float dt = kDt;
    const size_t uBlocks = LwTestMemory::s_Requests.size();
    for (auto _ : state) {
        if (_lpPrtStdEmitterUpdate(nullptr, e, &dt) != e) {
            state.SkipWithError("the update failed");
            break;
        }
        benchmark::DoNotOptimize(e->boundRadius);
    }
    if (LwTestMemory::s_Requests.size() != uBlocks) {
        state.SkipWithError("a steady update allocated");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kUpdated);
}
BENCHMARK(BM_StandardUpdate);

// The peer: the same particles as arrays, the same arithmetic and writes.
struct PlainParticles {
    std::vector<float> age, life, invLife;
    std::vector<LwV3d> pos, vel;
    std::vector<LwRGBAReal> c0, cd;
    std::vector<LwV2d> s0, sd, sc;
    std::vector<LwV3d> tankPos;
    std::vector<LwRGBA> tankCol;
    std::vector<LwV2d> tankSize;
    // The start values keep every particle alive: age * 1e-30 stays near 0 and far below the life
    // of 1e30. The colour and size deltas are end minus start, for example red from 200 to 100 as
    // -100.
    explicit PlainParticles(size_t n)
        : age(n), life(n, 1e30f), invLife(n, 1e-30f), pos(n), vel(n, LwV3d{0.1f, 3.0f, 0.2f}),
          c0(n, LwRGBAReal{200, 100, 50, 255}), cd(n, LwRGBAReal{-100, -50, -25, -255}), s0(n, LwV2d{1, 1}),
          sd(n, LwV2d{2, 2}), sc(n, LwV2d{1, 1}), tankPos(n), tankCol(n), tankSize(n) {}
};

// Keeps the low byte, so values wrap instead of clamping: 256 becomes 0 and -1 becomes 255.
LwUInt8 BenchByte(float f) { return LwUInt8(_lwRealToInt32(f) & 0xFF); }

void BM_PlainUpdate(benchmark::State &state) {
    PlainParticles p(kUpdated);
    const LwV3d force = {0.0f, -9.8f, 0.0f};
    for (auto _ : state) {
        float fMax = 0.0f;
        size_t w = 0;
        // r reads and w writes, both in the same arrays. No particle expires in this run, so the
        // two stay equal.
        for (size_t r = 0; r < size_t(kUpdated); ++r) {
            if (!(p.life[r] > p.age[r])) {
                continue;
            }
            p.age[w] = p.age[r] + kDt;
            p.life[w] = p.life[r];
            p.invLife[w] = p.invLife[r];
            const float t = p.age[w] * p.invLife[w];
            // The velocity is stepped first and the position uses the new one. A vertical speed of
            // 3 becomes 3 - 9.8 * 0.016 = 2.8432, which moves the particle by about 0.0455.
            LwV3d v = {p.vel[r].x + force.x * kDt, p.vel[r].y + force.y * kDt, p.vel[r].z + force.z * kDt};
            p.vel[w] = v;
            p.pos[w] = {p.pos[r].x + v.x * kDt, p.pos[r].y + v.y * kDt, p.pos[r].z + v.z * kDt};
            // Clamped at 1 so that colour and size stop at their end values.
            const float tc = t < 1.0f ? t : 1.0f;
            p.sc[w] = {p.s0[r].x + p.sd[r].x * tc, p.s0[r].y + p.sd[r].y * tc};
            const LwV3d &tp = p.tankPos[r];
            const LwV3d np = {tp.x + v.x * kDt, tp.y + v.y * kDt, tp.z + v.z * kDt};
            p.tankPos[w] = np;
            // The largest squared distance from the origin is enough for comparing, so no square
            // root is taken in the loop.
            const float d = np.x * np.x + np.y * np.y + np.z * np.z;
            fMax = d > fMax ? d : fMax;
            const LwRGBAReal &a = p.c0[r], &b = p.cd[r];
            p.tankCol[w] = {BenchByte(a.red + b.red * tc), BenchByte(a.green + b.green * tc),
                            BenchByte(a.blue + b.blue * tc), BenchByte(a.alpha + b.alpha * tc)};
            p.tankSize[w] = {p.s0[r].x + p.sd[r].x * tc, p.s0[r].y + p.sd[r].y * tc};
            ++w;
        }
        benchmark::DoNotOptimize(fMax);
        benchmark::DoNotOptimize(p.tankCol.back());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kUpdated);
}
BENCHMARK(BM_PlainUpdate);

void BM_StandardEmission(benchmark::State &state) {
    LpPrtStdEmitter *e = TheEmitters().m_pEmitting;
    auto *s = BenchBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
    LpPrtStdEmitterPTank *t = BenchBlock<LpPrtStdEmitterPTank>(e, PropEmitterTankLink);
    s->emitCount = kEmitted;
    for (auto _ : state) {
        // Empty again: the one batch and the tank take the next emission.
        if (e->liveBatches) {
            e->liveBatches->numParticles = 0;
        }
        // The emitter, its batch and the tank each keep a count, and all three go back to zero
        // together. With count at 0 the freshly fetched tank pointers need no advance, unlike in
        // the setup loop.
        e->numParticles = 0;
        t->count = 0;
        _lpPrtStdPTankGetDataPtr(t);
        if (LpPrtStdEmitterStdEmitCB(nullptr, e, nullptr) != e) {
            state.SkipWithError("the emission failed");
            break;
        }
        benchmark::DoNotOptimize(s->randomSeed);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEmitted);
}
BENCHMARK(BM_StandardEmission);

void BM_PlainEmission(benchmark::State &state) {
    PlainParticles p(kEmitted);
    // Life, speed, direction and extent are read from the real emitter and follow Make. The colour
    // and size ranges below are copies and must be changed together with those in Make.
    const LpPrtStdEmitterStandard *s =
        BenchBlock<LpPrtStdEmitterStandard>(TheEmitters().m_pEmitting, PropEmitterBasics);
    const LpPrtStdEmitterPrtColor col = {{255, 200, 100, 255}, {128, 64, 32, 200}, {10, 10, 10, 0}, {30, 20, 10, 0}};
    const LpPrtStdEmitterPrtSize siz = {{1.0f, 1.0f}, {0.2f, 0.2f}, {3.0f, 3.0f}, {0.5f, 0.5f}};
    LwUInt32 seed = 1;
    // One step of a linear congruential generator modulo 2^32, scaled to -1..1. Seed 1 becomes
    // 1,103,947,680, which gives about 0.257 * 2 - 1 = -0.486.
    auto rs = [&] {
        seed = seed * 196314165u + 907633515u;
        return float(seed) * 2.3283064e-10f * 2.0f - 1.0f;
    };
    for (auto _ : state) {
        // The product is zero, so n is always kEmitted; the call still costs one draw and advances
        // the seed.
        const LwInt32 n = LwInt32(0.0f * rs()) + kEmitted;
        for (size_t i = 0; i < size_t(n); ++i) {
            p.age[i] = 0.0f;
            p.life[i] = s->life + s->lifeVariation * rs();
            // A life of zero or less gets an inverse of 0, which avoids the division.
            p.invLife[i] = p.life[i] > 0.0f ? 1.0f / p.life[i] : 0.0f;
            // Braced initialisers are evaluated left to right, so the draws go to x, y and z in a
            // fixed order.
            LwV3d d = {s->direction.x + s->directionVariation.x * rs(), s->direction.y + s->directionVariation.y * rs(),
                       s->direction.z + s->directionVariation.z * rs()};
            LwV3dNormalize(&d, &d);
            const float sp = s->speed + s->speedVariation * rs();
            p.vel[i] = {d.x * sp, d.y * sp, d.z * sp};
            const LwV3d at = {s->centre.x + s->extent.x * rs(), s->centre.y + s->extent.y * rs(),
                              s->centre.z + s->extent.z * rs()};
            p.pos[i] = at;
            const float w = siz.size.x + siz.sizeVariation.x * rs(), h = siz.size.y + siz.sizeVariation.y * rs();
            p.s0[i] = p.sc[i] = {w, h};
            p.sd[i] = {siz.endSize.x + siz.endSizeVariation.x * rs() - w, siz.endSize.y + siz.endSizeVariation.y * rs() - h};
            // Reuses the seed left by the last size draw without stepping it, so r equals that
            // draw.
            const float r = float(seed) * 2.3283064e-10f * 2.0f - 1.0f, r1 = 1.0f - r;
            const LwRGBAReal c = {col.startColourA.red * r + col.startColourB.red * r1,
                                  col.startColourA.green * r + col.startColourB.green * r1,
                                  col.startColourA.blue * r + col.startColourB.blue * r1,
                                  col.startColourA.alpha * r + col.startColourB.alpha * r1};
            p.c0[i] = c;
            seed = seed * 196314165u + 907633515u;
            const float u = float(seed) * 2.3283064e-10f, u1 = 1.0f - u;
            // Stored as end minus start, so that c0 + cd * t arrives at the end colour when t is
            // 1.
            p.cd[i] = {col.endColourA.red * u + col.endColourB.red * u1 - c.red,
                       col.endColourA.green * u + col.endColourB.green * u1 - c.green,
                       col.endColourA.blue * u + col.endColourB.blue * u1 - c.blue,
                       col.endColourA.alpha * u + col.endColourB.alpha * u1 - c.alpha};
            p.tankPos[i] = at;
            p.tankSize[i] = {w, h};
            p.tankCol[i] = {BenchByte(c.red), BenchByte(c.green), BenchByte(c.blue), BenchByte(c.alpha)};
        }
        benchmark::DoNotOptimize(p.tankCol.back());
        benchmark::DoNotOptimize(seed);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEmitted);
}
BENCHMARK(BM_PlainEmission);

}  // namespace

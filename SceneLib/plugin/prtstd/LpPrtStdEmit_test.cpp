// Standard emission and update against a reference simulation written here
// with the same draws, the edge cases of emission, compaction, timing and
// sizes, and the tank an emitter creates the way the game asks for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/plugin/prtstd/LpPrtStdTestHost.h"
#include "SceneLib/src/LwTexture.h"

namespace {

// ---- The reference ---------------------------------------------------------------------------

struct RefRand {
    // The generator's whole state, stepped with 32-bit wraparound. RefEmit loads it from the
    // emitter's seed and writes it back, so the stream continues across emissions.
    LwUInt32 s;
    // Steps the state, then maps it from 0..2^32 to about -1..1. From state 1 the next is
    // 1103947680, which scales to 0.257 and so returns about -0.486.
    float Rs() {
        s = s * 196314165u + 907633515u;
        return float(s) * 2.3283064e-10f * 2.0f - 1.0f;
    }
    // Takes the same step as Rs but leaves the result in about 0..1, so swapping one for the other
    // keeps the stream aligned yet changes the value.
    float Ru() {
        s = s * 196314165u + 907633515u;
        return float(s) * 2.3283064e-10f;
    }
    // Reads the state again without stepping it, so the value equals that of the last Rs.
    // Replacing it with a draw would shift every later draw.
    float Current() const { return float(s) * 2.3283064e-10f * 2.0f - 1.0f; }
};

// Start values and deltas are fixed at emission, and RefUpdate evaluates start + delta * t from
// them. The velocity, the position, the current size and the t-prefixed tank entry are carried
// from one update to the next.
struct RefParticle {
    float age, life, invLife;
    LwV3d pos, vel;
    float c0[4], cd[4];
    float uv0[4], uvd[4];
    float a0, ad;
    LwV2d s0, sd, sc;
    // Its tank entry.
    LwV3d tPos;
    LwMatrix tMat;
    LwV2d tSize;
    LwUInt8 tCol[4];
    float tUv[4];
    float tRot;
};

// Holds copies of the emitter's property blocks, so the simulation runs on its own time, seed and
// schedule and shares no state with the emitter under test.
struct RefEmitter {
    LpPrtStdEmitterStandard s;
    LpPrtStdEmitterPrtColor col;
    LpPrtStdEmitterPrtUv uv;
    LpPrtStdEmitterPrt2DRotate rot;
    LpPrtStdEmitterPrtSize siz;
    LpPrtStdEmitterPrtMatrix mat;
    bool bMatrix;  // the matrix path: the tank holds matrices, the particles a matrix each
    bool bUvPiece;
    LwInt32 iPerBatch;
    // Oldest batch first. A batch emptied by an update stays in the list until the next one, and
    // numParticles must match the sum of the sizes whenever RefEmit or RefUpdate returns.
    std::vector<std::vector<RefParticle>> batches;
    LwInt32 numParticles = 0;
};

// Truncates toward zero and keeps the low 8 bits, so values wrap instead of clamping: 51.4 gives
// 51, 256 gives 0 and -1 gives 255.
LwUInt8 RefByte(float f) { return LwUInt8(LwInt32(f) & 0xFF); }

LwV3d RefCross(const LwV3d &a, const LwV3d &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Draws from a local copy of the seed in a fixed order. The order of the statements below is
// therefore part of the expected result: moving one draw changes every value after it.
void RefEmit(RefEmitter &r, const LwMatrix *fm) {
    LpPrtStdEmitterStandard &s = r.s;
    if (s.time < s.nextEmitTime) {
        return;
    }
    RefRand g{s.randomSeed};
    // The varied part is truncated toward zero before the sum. With a count of 4, a variation of 2
    // and a draw of -0.486, -0.97 becomes 0 and 4 particles are asked for.
    LwInt32 n = LwInt32(float(s.emitCountVariation) * g.Rs()) + s.emitCount;
    if (r.numParticles + n > s.maxParticles) {
        n = s.maxParticles - r.numParticles;
    }
    // Returning here discards the count draw, because the seed is stored only at the end. The next
    // draw starts again from the same state.
    if (n <= 0) {
        return;
    }
    // An emission is never split over two batches. With 8 per batch and 6 in the last, a request
    // for 3 opens a new batch and leaves 2 places unused. A request above a full batch is cut to
    // iPerBatch and the rest is lost.
    if (r.batches.empty() || r.iPerBatch - LwInt32(r.batches.back().size()) < n) {
        r.batches.emplace_back();
        n = std::min(n, r.iPerBatch);
    }
    for (LwInt32 j = 0; j < n; ++j) {
        RefParticle p{};
        p.age = 0;
        p.life = s.life + s.lifeVariation * g.Rs();
        p.invLife = 1.0f / p.life;
        // Braced initialisers are evaluated left to right, so x, y and z take their draws in that
        // order. As function arguments the order would be unspecified.
        LwV3d d = {s.direction.x + s.directionVariation.x * g.Rs(), s.direction.y + s.directionVariation.y * g.Rs(),
                   s.direction.z + s.directionVariation.z * g.Rs()};
        // The direction is normalised before the transform and before the speed is applied, so the
        // direction's variation turns the particle without changing its speed.
        LwV3dNormalize(&d, &d);
        LwV3dTransformVector(&d, &d, fm);
        const float sp = s.speed + s.speedVariation * g.Rs();
        p.vel = {d.x * sp, d.y * sp, d.z * sp};
        LwV3d at = {s.centre.x + s.extent.x * g.Rs(), s.centre.y + s.extent.y * g.Rs(),
                    s.centre.z + s.extent.z * g.Rs()};
        LwV3dTransformPoint(&at, &at, fm);
        p.pos = at;
        const float w = r.siz.size.x + r.siz.sizeVariation.x * g.Rs();
        const float h = r.siz.size.y + r.siz.sizeVariation.y * g.Rs();
        p.s0 = p.sc = {w, h};
        // Stored as a difference from the drawn start size, so that at t = 1 the size is exactly
        // the drawn end size up to rounding.
        p.sd.x = r.siz.endSize.x + r.siz.endSizeVariation.x * g.Rs() - w;
        p.sd.y = r.siz.endSize.y + r.siz.endSizeVariation.y * g.Rs() - h;
        // Reuses the draw of the end height as the colour weight. It is signed, so the mix is B +
        // (A - B) * cr and can lie outside A..B: with A = 200, B = 100 and cr = -0.486 the result
        // is 51.4.
        const float cr = g.Current();
        const float *A = &r.col.startColourA.red, *B = &r.col.startColourB.red;
        const float *EA = &r.col.endColourA.red, *EB = &r.col.endColourB.red;
        for (int k = 0; k < 4; ++k) {
            p.c0[k] = A[k] * cr + B[k] * (1.0f - cr);
        }
        // The end colour has its own draw in 0..1, which keeps it between EA and EB. One weight
        // serves all four channels, so they move together.
        const float cu = g.Ru();
        for (int k = 0; k < 4; ++k) {
            p.cd[k] = EA[k] * cu + EB[k] * (1.0f - cu) - p.c0[k];
        }
        float a = r.rot.angle + r.rot.angleVariation * g.Rs();
        // One turn either way is enough for the ranges used here. With an angle of 0.5 and a
        // variation of 3, a draw near 1 gives 3.5, which wraps to about -2.783.
        if (a > 3.1415927f) {
            a -= 6.2831855f;
        }
        if (a < -3.1415927f) {
            a += 6.2831855f;
        }
        p.a0 = a;
        // Measured from the wrapped angle, so the wrap also changes how far and which way the
        // particle turns over its life.
        p.ad = r.rot.endAngle + r.rot.endAngleVariation * g.Rs() - a;
        const LpPrtStdEmitterPrtUv &u = r.uv;
        p.uv0[0] = u.uv0Start.x + u.uv0StartVariation.x * g.Rs();
        p.uv0[1] = u.uv0Start.y + u.uv0StartVariation.y * g.Rs();
        p.uv0[2] = u.uv1Start.x + u.uv1StartVariation.x * g.Rs();
        p.uv0[3] = u.uv1Start.y + u.uv1StartVariation.y * g.Rs();
        p.uvd[0] = u.uv0End.x + u.uv0EndVariation.x * g.Rs() - p.uv0[0];
        p.uvd[1] = u.uv0End.y + u.uv0EndVariation.y * g.Rs() - p.uv0[1];
        p.uvd[2] = u.uv1End.x + u.uv1EndVariation.x * g.Rs() - p.uv0[2];
        p.uvd[3] = u.uv1End.y + u.uv1EndVariation.y * g.Rs() - p.uv0[3];
        p.tPos = at;
        // These six draws come last and only on the matrix path. The particle's other values are
        // unaffected, but the next particle starts from a different state than without matrices.
        if (r.bMatrix) {
            LwV3d vAt = {r.mat.at.x + r.mat.atVariation.x * g.Rs(), r.mat.at.y + r.mat.atVariation.y * g.Rs(),
                         r.mat.at.z + r.mat.atVariation.z * g.Rs()};
            LwV3d vUp = {r.mat.up.x + r.mat.upVariation.x * g.Rs(), r.mat.up.y + r.mat.upVariation.y * g.Rs(),
                         r.mat.up.z + r.mat.upVariation.z * g.Rs()};
            LwV3dNormalize(&vAt, &vAt);
            LwV3dNormalize(&vUp, &vUp);
            // Rebuilds the axes from the drawn pair: with at = (0,0,1) and up = (0,1,0), right is
            // (-1,0,0) and up comes back as (0,1,0). The products are not normalised, so right and
            // up shorten when the drawn vectors are not perpendicular.
            const LwV3d r0 = RefCross(vAt, vUp), u0 = RefCross(r0, vAt);
            p.tMat = {};
            // The size lives in the lengths of right and up, while at stays a unit vector.
            // RefUpdate relies on this when it rescales by size ratios.
            p.tMat.right = {r0.x * w, r0.y * w, r0.z * w};
            p.tMat.up = {u0.x * h, u0.y * h, u0.z * h};
            p.tMat.at = vAt;
            p.tMat.pos = at;
        }
        p.tSize = {w, h};
        for (int k = 0; k < 4; ++k) {
            p.tCol[k] = RefByte(p.c0[k]);
            p.tUv[k] = p.uv0[k];
        }
        p.tRot = a;
        r.batches.back().push_back(p);
    }
    // The running total limits the next emission through maxParticles, and the seed is stored only
    // now that particles were made.
    r.numParticles += n;
    s.randomSeed = g.s;
}

// Mirrors one full update in its order: age and compact the old particles, emit, then schedule.
// Emitting last means new particles are compared at age 0, and that places freed by deaths can be
// filled in the same update.
void RefUpdate(RefEmitter &r, float dt, const LwMatrix *fm) {
    LpPrtStdEmitterStandard &s = r.s;
    s.time += dt;
    std::vector<std::vector<RefParticle>> kept;
    // Recounted from the survivors below, before RefEmit tests it against maxParticles.
    r.numParticles = 0;
    for (auto &b : r.batches) {
        if (b.empty()) {
            continue;  // retired
        }
        std::vector<RefParticle> out;
        for (RefParticle p : b) {
            // Tests the age from before this step, so a particle is written once more after
            // passing its life. With a life of 0.25 and dt of 0.1 it appears at ages 0.1, 0.2 and
            // 0.3, and the fourth pass drops it.
            if (!(p.life > p.age)) {
                continue;
            }
            p.age += dt;
            const float t = p.age * p.invLife;
            // The velocity takes the force first and the position then uses the new velocity.
            // Swapping the two lines would put each position off by force * dt * dt per update.
            p.vel = {p.vel.x + s.force.x * dt, p.vel.y + s.force.y * dt, p.vel.z + s.force.z * dt};
            p.pos = {p.pos.x + p.vel.x * dt, p.pos.y + p.vel.y * dt, p.pos.z + p.vel.z * dt};
            // Since age may pass life on the last pass, t is held at 1 so that size, colour,
            // texture coordinates and angle stop at their end values.
            const float tc = std::min(t, 1.0f);
            const LwV2d old = p.sc;
            p.sc = {p.s0.x + p.sd.x * tc, p.s0.y + p.sd.y * tc};
            const LwV3d step = {p.vel.x * dt, p.vel.y * dt, p.vel.z * dt};
            // The tank position is advanced by the step rather than copied from pos, so it is a
            // separate running sum.
            p.tPos = {p.tPos.x + step.x, p.tPos.y + step.y, p.tPos.z + step.z};
            if (r.bMatrix) {
                // The matrix already carries the old size, so it is scaled by new over old. A size
                // of zero has no ratio, and 1 leaves that axis as it is.
                const float sx = old.x != 0 ? p.sc.x / old.x : 1, sy = old.y != 0 ? p.sc.y / old.y : 1;
                LwMatrix m = p.tMat, id, o;
                const LwV3d pos = {m.pos.x + step.x, m.pos.y + step.y, m.pos.z + step.z};
                // The position is taken out so that the multiplication acts on the axes alone, and
                // the moved position is added back afterwards.
                m.pos = {0, 0, 0};
                m.right = {m.right.x * sx, m.right.y * sx, m.right.z * sx};
                m.up = {m.up.x * sy, m.up.y * sy, m.up.z * sy};
                LwMatrixSetIdentity(&id);
                id.flags |= 0x20003;
                LwMatrixMultiply(&o, &m, &id);
                o.pos = {o.pos.x + pos.x, o.pos.y + pos.y, o.pos.z + pos.z};
                p.tMat = o;
            }
            p.tSize = p.sc;
            for (int k = 0; k < 4; ++k) {
                p.tCol[k] = RefByte(p.c0[k] + p.cd[k] * tc);
                p.tUv[k] = p.uv0[k] + p.uvd[k] * tc;
            }
            p.tRot = p.a0 + p.ad * tc;
            out.push_back(p);
        }
        r.numParticles += LwInt32(out.size());
        // Kept even if it is now empty. RefEmit looks at the last batch and can refill it. If
        // nothing does, the next update skips it at the top of the loop.
        kept.push_back(out);
    }
    r.batches = kept;
    RefEmit(r, fm);
    // Scheduling depends on the time alone, so it happens even when the emission produced nothing.
    // The next time counts from now, not from the missed one: late emissions are not caught up.
    // The draw follows the particles' draws in the stream.
    if (s.time >= s.nextEmitTime) {
        s.lastEmitTime = s.time;
        RefRand g{s.randomSeed};
        const float rs = g.Rs();
        s.nextEmitTime = (s.time + s.emitInterval) + s.emitIntervalVariation * rs;
        s.randomSeed = g.s;
    }
}

// ---- The emitter under test ------------------------------------------------------------------

void FillEmitter(LpPrtStdEmitter *e, RefEmitter &r) {
    // Writes the values into the emitter first and copies the finished blocks into the reference
    // afterwards, so both sides start from the same numbers. A value changed later must be changed
    // on both sides.
    auto *s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
    s->randomSeed = 12345;
    // Low enough to be reached: emissions of about 4 every 0.3 with lives up to 1.5 can ask for
    // more than 16 at once, so the cut is exercised too.
    s->maxParticles = 16;
    s->force = {0.0f, -1.0f, 0.5f};
    s->centre = {1.0f, 2.0f, 3.0f};
    s->extent = {0.5f, 0.25f, 0.75f};
    s->emitInterval = 0.3f;
    s->emitIntervalVariation = 0.1f;
    s->emitCount = 4;
    s->emitCountVariation = 2;
    s->speed = 2.0f;
    s->speedVariation = 0.5f;
    s->life = 1.0f;
    s->lifeVariation = 0.5f;
    s->direction = {0.0f, 1.0f, 0.0f};
    s->directionVariation = {0.3f, 0.2f, 0.3f};
    auto *c = LpPrtStdTestBlock<LpPrtStdEmitterPrtColor>(e, PropEmitterColourRange);
    *c = {{200, 100, 50, 255}, {100, 50, 25, 128}, {10, 20, 30, 0}, {50, 60, 70, 10}};
    auto *u = LpPrtStdTestBlock<LpPrtStdEmitterPrtUv>(e, PropEmitterUvRange);
    *u = {{0.1f, 0.2f}, {0.05f, 0.05f}, {0.5f, 0.6f}, {0.1f, 0.0f},
          {0.9f, 0.8f}, {0.02f, 0.03f}, {0.4f, 0.3f}, {0.0f, 0.1f}};
    auto *rt = LpPrtStdTestBlock<LpPrtStdEmitterPrt2DRotate>(e, PropEmitterSpinRange);
    *rt = {0.5f, 3.0f, 1.0f, 0.5f};  // a wide variation: some angles wrap
    auto *z = LpPrtStdTestBlock<LpPrtStdEmitterPrtSize>(e, PropEmitterSizeRange);
    *z = {{1.0f, 2.0f}, {0.2f, 0.3f}, {3.0f, 4.0f}, {0.1f, 0.1f}};
    r.s = *s;
    r.col = *c;
    r.uv = *u;
    r.rot = *rt;
    r.siz = *z;
    // The block is there only for the flag set that includes orientation. Otherwise the pointer is
    // null and r.mat stays zero, which RefEmit does not read without bMatrix.
    if (auto *m = LpPrtStdTestBlock<LpPrtStdEmitterPrtMatrix>(e, PropEmitterOrientation)) {
        LwMatrixSetIdentity(&m->matrix);
        m->at = {0.0f, 0.0f, 1.0f};
        m->atVariation = {0.2f, 0.1f, 0.1f};
        m->up = {0.0f, 1.0f, 0.0f};
        m->upVariation = {0.1f, 0.1f, 0.2f};
        m->matrixActive = 1;
        r.mat = *m;
    }
}

// Compares each component with an absolute tolerance, and reports the label so that a failure
// names its update and particle.
void ExpectNear(const LwV3d &a, const LwV3d &b, const std::string &where) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << where;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << where;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << where;
}

// Particle for particle and tank entry for tank entry.
void ExpectSame(LpPrtStdEmitter *e, const RefEmitter &r, LwInt32 iStep) {
    const std::string where = "update " + std::to_string(iStep);
    auto *s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
    // Compared exactly, since a single extra, missing or repeated draw anywhere in the update
    // leaves a different seed.
    EXPECT_EQ(s->randomSeed, r.s.randomSeed) << where;
    EXPECT_NEAR(s->nextEmitTime, r.s.nextEmitTime, 1e-5f) << where;
    // A failed assertion leaves this function only. It protects the walk below from comparing
    // lists of different lengths.
    ASSERT_EQ(e->numParticles, r.numParticles) << where;
    auto *t = LpPrtStdTestBlock<LpPrtStdEmitterPTank>(e, PropEmitterTankLink);
    ASSERT_NE(t->atomic, nullptr);
    LpPTankAtomicData *tank = _lpPTankAtomicRecord(t->atomic);
    ASSERT_EQ(tank->activeCount, r.numParticles) << where;
    const LpPTankData &d = tank->data;
    const LpPrtStdPClass *pc = e->pClass;
    // Runs on across batches: tank entries are packed in the order of the live batches, without
    // gaps for unused batch places.
    LwInt32 iEntry = 0;
    size_t iBatch = 0;
    _lpPrtStdRingForAll(e->liveBatches, [&](LpPrtStdParticleBatch *b) {
        if (b->numParticles == 0) {
            return true;  // emptied by the emission's cut; the next update retires it
        }
        // The two sides may hold emptied batches at different points, so both skip them and only
        // batches with particles are paired.
        while (iBatch < r.batches.size() && r.batches[iBatch].empty()) {
            ++iBatch;
        }
        // An assertion that returns void cannot be used in this lambda, which returns bool. The
        // expectation reports the failure and the test after it stops the walk by returning false.
        EXPECT_LT(iBatch, r.batches.size()) << where;
        if (iBatch >= r.batches.size()) {
            return false;
        }
        const auto &rb = r.batches[iBatch++];
        EXPECT_EQ(size_t(b->numParticles), rb.size()) << where;
        for (LwInt32 i = 0; i < b->numParticles && size_t(i) < rb.size(); ++i, ++iEntry) {
            const RefParticle &p = rb[size_t(i)];
            const std::string at = where + " particle " + std::to_string(iEntry);
            // Particles lie back to back from dataOffset bytes into the batch, blockSize bytes
            // apart, and the class tells where each property sits inside a block.
            LwUInt8 *q = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset + i * pc->blockSize;
            auto *h = LpPrtStdTestParticle<LpPrtStdParticleStandard>(pc, q, PropParticleHeader);
            EXPECT_NEAR(h->age, p.age, 1e-5f) << at;
            EXPECT_NEAR(h->life, p.life, 1e-5f) << at;
            ExpectNear(*LpPrtStdTestParticle<LwV3d>(pc, q, PropParticlePosition), p.pos, at);
            ExpectNear(*LpPrtStdTestParticle<LwV3d>(pc, q, PropParticleVelocity), p.vel, at);
            auto *pcol = LpPrtStdTestParticle<LpPrtStdParticleColor>(pc, q, PropParticleColour);
            auto *puv = LpPrtStdTestParticle<LpPrtStdParticleUv>(pc, q, PropParticleUv);
            for (int k = 0; k < 4; ++k) {
                // Colours run up to 255, where neighbouring floats are about 1.5e-5 apart, so they
                // need a wider tolerance than the other values.
                EXPECT_NEAR((&pcol->colourStart.red)[k], p.c0[k], 1e-3f) << at;
                EXPECT_NEAR((&pcol->colourDelta.red)[k], p.cd[k], 1e-3f) << at;
                EXPECT_NEAR(puv->uvStart[k], p.uv0[k], 1e-5f) << at;
                EXPECT_NEAR(puv->uvDelta[k], p.uvd[k], 1e-5f) << at;
            }
            auto *prot = LpPrtStdTestParticle<LpPrtStdParticle2DRotate>(pc, q, PropParticleSpin);
            EXPECT_NEAR(prot->angleStart, p.a0, 1e-5f) << at;
            EXPECT_NEAR(prot->angleDelta, p.ad, 1e-5f) << at;
            auto *psz = LpPrtStdTestParticle<LpPrtStdParticleSize>(pc, q, PropParticleSize);
            EXPECT_NEAR(psz->sizeCurrent.x, p.sc.x, 1e-5f) << at;
            EXPECT_NEAR(psz->sizeDelta.y, p.sd.y, 1e-5f) << at;
            // The tank entry.
            auto entry = [&](const LpPTankPiece &piece) {
                // The stride is in bytes, so the same arithmetic serves pieces that are
                // interleaved and pieces stored as separate arrays.
                return static_cast<LwUInt8 *>(piece.data) + iEntry * piece.stride;
            };
            // On the matrix path the size and position are read out of the matrix. Otherwise
            // position, size and rotation are pieces of their own.
            if (r.bMatrix) {
                const auto *m = reinterpret_cast<const LwMatrix *>(entry(d.matrix));
                ExpectNear(m->right, p.tMat.right, at + " right");
                ExpectNear(m->up, p.tMat.up, at + " up");
                ExpectNear(m->at, p.tMat.at, at + " at");
                ExpectNear(m->pos, p.tMat.pos, at + " pos");
            } else {
                ExpectNear(*reinterpret_cast<const LwV3d *>(entry(d.position)), p.tPos, at + " tank");
                const auto *sz = reinterpret_cast<const LwV2d *>(entry(d.size));
                EXPECT_NEAR(sz->x, p.tSize.x, 1e-5f) << at;
                EXPECT_NEAR(sz->y, p.tSize.y, 1e-5f) << at;
                EXPECT_NEAR(*reinterpret_cast<const float *>(entry(d.rotation)), p.tRot, 1e-5f) << at;
            }
            // Bytes must match exactly, so this also checks the truncation and wrapping done by
            // RefByte.
            EXPECT_EQ(0, std::memcmp(entry(d.color), p.tCol, 4)) << at;
            if (r.bUvPiece) {
                const auto *uv = reinterpret_cast<const float *>(entry(d.vtx2TexCoords));
                for (int k = 0; k < 4; ++k) {
                    EXPECT_NEAR(uv[k], p.tUv[k], 1e-5f) << at;
                }
            }
        }
        return true;
    });
    // Skips emptied batches at the tail, so that what remains below is a real batch the emitter
    // does not have.
    while (iBatch < r.batches.size() && r.batches[iBatch].empty()) {
        ++iBatch;
    }
    EXPECT_EQ(iBatch, r.batches.size()) << where;
}

TEST_F(LpPrtStdEmitTest, TheFirstDrawFromSeedOne) {
    // 1 * 196314165 + 907633515 is 1103947680. This pins the generator by a worked number, apart
    // from the reference that repeats its constants.
    const LwUInt32 uState = _lpPrtStdRandNext(1);
    EXPECT_EQ(uState, 1103947680u);
    EXPECT_NEAR(_lpPrtStdRandSigned(uState), -0.486f, 0.001f);
}

TEST_F(LpPrtStdEmitTest, SeededEmittersMatchTheReferenceOverTwentyUpdates) {
    // The second row adds one bit to each flag set of the first and selects the matrix path, so
    // bMatrix must change together with the flags.
    const struct {
        LwInt32 iEFlags, iPFlags;
        bool bMatrix;
    } aCases[] = {{0x3F, 0x7E, false}, {0x7F, 0xFE, true}};
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iEFlags);
        LpAtomic *a = LpPrtStdTestAtomic(c.iEFlags, c.iPFlags, 8);
        ASSERT_NE(a, nullptr);
        LwFrame *f = LwFrameCreate();
        const LwV3d vAxis = {0.0f, 0.0f, 1.0f}, vMove = {5.0f, -2.0f, 1.0f};
        // A rotation and an offset together, so that a direction or start point left untransformed
        // would show in the comparison.
        LwFrameRotate(f, &vAxis, 30.0f, lwCOMBINEREPLACE);
        LwFrameTranslate(f, &vMove, lwCOMBINEPOSTCONCAT);
        LpAtomicSetFrame(a, f);
        LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
        LwTexture *pTexture = LwTextureCreate(nullptr);
        RefEmitter r{};
        r.bMatrix = c.bMatrix;
        r.bUvPiece = true;
        // Must equal the batch capacity passed to LpPrtStdTestAtomic, or the two sides would open
        // batches at different moments.
        r.iPerBatch = 8;
        FillEmitter(e, r);
        LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics)->texture = pTexture;
        const LwMatrix *fm = LwFrameGetLTM(f);
        float dt = 0.1f;
        // Twenty steps of 0.1 cover 2.0, longer than the longest life of 1.5, so the run includes
        // deaths, compaction and retired batches as well as emission.
        for (LwInt32 i = 0; i < 20; ++i) {
            ASSERT_EQ(LpPrtStdAtomicUpdate(a, &dt), a);
            RefUpdate(r, dt, fm);
            ExpectSame(e, r, i);
        }
        // Makes sure the last comparison was not between two empty emitters.
        EXPECT_GT(r.numParticles, 0);
        LpPrtStdTestDestroy(a);
        LwTextureDestroy(pTexture);
    }
}

// ---- Edge cases ------------------------------------------------------------------------------

struct EdgeRig {
    LpAtomic *a = nullptr;
    LpPrtStdEmitter *e = nullptr;
    LpPrtStdEmitterStandard *s = nullptr;
    EdgeRig(LwInt32 iEFlags, LwInt32 iPFlags, LwInt32 iPerBatch = 16) {
        a = LpPrtStdTestAtomic(iEFlags, iPFlags, iPerBatch);
        e = LpPrtStdAtomicGetEmitter(a);
        s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
        s->life = 1.0f;
        // Long enough that an emitter updated by a fraction of a second emits once. Cases that
        // need another emission shorten the interval or set nextEmitTime.
        s->emitInterval = 10.0f;
    }
    ~EdgeRig() { LpPrtStdTestDestroy(a); }
    // Calls the emission callback by itself. It does not move nextEmitTime, so repeated calls each
    // emit until a limit is met.
    LpPrtStdEmitter *Emit() { return LpPrtStdEmitterStdEmitCB(a, e, nullptr); }
    LpAtomic *Update(float dt) { return LpPrtStdAtomicUpdate(a, &dt); }
    LpPrtStdEmitterPTank *Tank() { return LpPrtStdTestBlock<LpPrtStdEmitterPTank>(e, PropEmitterTankLink); }
    LwUInt8 *Particle(LpPrtStdParticleBatch *b, LwInt32 i) {
        return reinterpret_cast<LwUInt8 *>(b) + b->dataOffset + i * e->pClass->blockSize;
    }
    template <typename T>
    T *Block(LpPrtStdParticleBatch *b, LwInt32 i, LwInt32 iCode) {
        return LpPrtStdTestParticle<T>(e->pClass, Particle(b, i), iCode);
    }
    std::vector<LwInt32> BatchSizes() {
        std::vector<LwInt32> v;
        // The comma expression appends the size and then returns true, which keeps the ring walk
        // going to its end.
        _lpPrtStdRingForAll(e->liveBatches, [&](LpPrtStdParticleBatch *b) { return v.push_back(b->numParticles), true; });
        return v;
    }
};

TEST_F(LpPrtStdEmitTest, EmissionUpdateAndTimingEdgeCases) {
    const struct {
        const char *m_pName;
        // Lambdas without captures convert to this pointer type. An assertion that fails inside
        // one returns from that row only, and the remaining rows still run.
        void (*m_fpRun)();
    } aCases[] = {
        {"five emitted once the time is reached, none before",
         [] {
             EdgeRig r(0x01, 0x40);
             r.s->emitCount = 5;
             ASSERT_EQ(r.Emit(), r.e);
             EXPECT_EQ(r.e->numParticles, 5);
             r.s->time = 0.5f;
             r.s->nextEmitTime = 0.75f;
             ASSERT_EQ(r.Emit(), r.e);
             EXPECT_EQ(r.e->numParticles, 5);
         }},
        {"a tank of 10 holding 8 takes 2",
         [] {
             EdgeRig r(0x21, 0x40);
             r.s->emitCount = 5;
             r.Tank()->maxCount = 10;
             // The count is set by hand with no batch behind it. Room is 10 - 8 = 2, so the new
             // batch and the tank's count show just the 2 entries written.
             r.e->numParticles = 8;
             ASSERT_EQ(r.Emit(), r.e);
             EXPECT_EQ(r.e->numParticles, 10);
             EXPECT_EQ(r.BatchSizes(), (std::vector<LwInt32>{2}));
             EXPECT_EQ(r.Tank()->count, 2);
         }},
        {"a new batch when the last lacks room, cut to its capacity",
         [] {
             EdgeRig r(0x01, 0x40, 4);
             r.s->emitCount = 3;
             r.Emit();
             r.Emit();
             // The second batch has one place left of 4, so a third opens. The request for 6 is
             // cut to its capacity of 4, giving 3 + 3 + 4 = 10.
             r.s->emitCount = 6;
             r.Emit();
             EXPECT_EQ(r.BatchSizes(), (std::vector<LwInt32>{3, 3, 4}));
             EXPECT_EQ(r.e->liveBatches->firstNew, 0);
             EXPECT_EQ(r.e->numParticles, 10);
         }},
        {"no particle emitted stores no generator state",
         [] {
             for (LwInt32 iCount : {0, -2}) {
                 EdgeRig r(0x01, 0x40);
                 r.s->randomSeed = 77;
                 r.s->emitCount = iCount;
                 ASSERT_EQ(r.Emit(), r.e);
                 EXPECT_EQ(r.s->randomSeed, 77u);
                 EXPECT_EQ(r.e->liveBatches, nullptr);
             }
         }},
        {"a dead particle is dropped and those behind move down a block and a tank entry",
         [] {
             EdgeRig r(0x21, 0x42);
             r.s->maxParticles = 8;
             r.s->emitCount = 3;
             r.s->speed = 1.0f;
             r.s->directionVariation = {1.0f, 1.0f, 1.0f};
             ASSERT_EQ(r.Update(0.1f), r.a);
             LpPrtStdParticleBatch *b = r.e->liveBatches;
             ASSERT_EQ(b->numParticles, 3);
             // The age is still 0 after the emitting update, so a life of 0 already counts as
             // dead. The particle in slot 2 must then move to slot 1.
             r.Block<LpPrtStdParticleStandard>(b, 1, PropParticleHeader)->life = 0.0f;
             // Velocity and tank position are copied by value, because the next update overwrites
             // these slots while compacting.
             const LwV3d vVel = *r.Block<LwV3d>(b, 2, PropParticleVelocity);
             const LpPTankData &d = _lpPTankAtomicRecord(r.Tank()->atomic)->data;
             const LwV3d vTank = reinterpret_cast<const LwV3d *>(d.position.data)[2];
             ASSERT_EQ(d.position.stride, LwInt32(sizeof(LwV3d)));
             ASSERT_EQ(r.Update(0.1f), r.a);
             EXPECT_EQ(b->numParticles, 2);
             EXPECT_EQ(r.e->numParticles, 2);
             EXPECT_EQ(_lpPTankAtomicRecord(r.Tank()->atomic)->activeCount, 2);
             const LwV3d vMoved = *r.Block<LwV3d>(b, 1, PropParticleVelocity);
             ExpectNear(vMoved, vVel, "velocity moved down");
             ExpectNear(reinterpret_cast<const LwV3d *>(d.position.data)[1],
                        {vTank.x + vMoved.x * 0.1f, vTank.y + vMoved.y * 0.1f, vTank.z + vMoved.z * 0.1f},
                        "tank entry moved down");
         }},
        {"a spin of 1 over 4 wraps the constant rotation to 4 - 2 pi",
         [] {
             EdgeRig r(0x21, 0x40);
             // Without the emission flag the tank's constant rotation is the only thing under
             // test: 1 * 4 = 4 is above pi and wraps to about -2.283.
             r.e->flags = EmitterFlagLive | EmitterFlagTank | EmitterFlagUpdates;
             r.s->maxParticles = 4;
             r.s->spinSpeed = 1.0f;
             ASSERT_EQ(r.Update(4.0f), r.a);
             EXPECT_NE(r.Tank()->rewritePieces & lpPTANKDFLAGCNS2DROTATE, 0u);
             EXPECT_NEAR(_lpPTankAtomicRecord(r.Tank()->atomic)->data.constantRotate, 4.0f - 6.2831855f, 1e-5f);
         }},
        {"end-update at 2.0 with interval 0.5 schedules 2.5",
         [] {
             EdgeRig r(0x01, 0x40);
             r.s->time = 2.0f;
             r.s->emitInterval = 0.5f;
             // Differs from the time on purpose: scheduling from 1.5 would give 2.0, while
             // scheduling from the current 2.0 gives 2.5.
             r.s->nextEmitTime = 1.5f;
             ASSERT_EQ(LpPrtStdEmitterStdEndUpdateCB(r.a, r.e, nullptr), r.e);
             EXPECT_FLOAT_EQ(r.s->nextEmitTime, 2.5f);
             EXPECT_FLOAT_EQ(r.s->lastEmitTime, 2.0f);
             EXPECT_EQ(r.s->randomSeed, _lpPrtStdRandNext(1));
         }},
        {"the tank's constant size without a size block",
         [] {
             EdgeRig r(0x21, 0x42);
             r.s->maxParticles = 4;
             r.s->particleSize = {2.0f, 3.0f};
             r.s->emitCount = 1;
             ASSERT_EQ(r.Update(0.1f), r.a);
             LpPTankAtomicData *t = _lpPTankAtomicRecord(r.Tank()->atomic);
             EXPECT_EQ(t->data.format.contentFlags & lpPTANKDFLAGSIZE, 0u);
             EXPECT_EQ(t->data.constantSize.x, 2.0f);
             EXPECT_EQ(t->data.constantSize.y, 3.0f);
         }},
        {"a size block runs from sizeStart to sizeStart + sizeDelta and stays there",
         [] {
             EdgeRig r(0x31, 0x62);
             r.s->maxParticles = 4;
             r.s->emitCount = 1;
             *LpPrtStdTestBlock<LpPrtStdEmitterPrtSize>(r.e, PropEmitterSizeRange) = {
                 {1.0f, 1.0f}, {0.0f, 0.0f}, {3.0f, 5.0f}, {0.0f, 0.0f}};
             ASSERT_EQ(r.Update(0.5f), r.a);
             LpPrtStdParticleBatch *b = r.e->liveBatches;
             // Only the life is changed, so the stored inverse still belongs to a life of 1. The
             // particle then lives on while t passes 1, which shows the clamp: 1 + 2 * 0.5 = 2,
             // then 3, and 3 again.
             r.Block<LpPrtStdParticleStandard>(b, 0, PropParticleHeader)->life = 4.0f;
             const LpPTankData &d = _lpPTankAtomicRecord(r.Tank()->atomic)->data;
             const float aWant[] = {2.0f, 3.0f, 3.0f};  // t = 0.5, 1, 1.5 (held at 1)
             for (float fWant : aWant) {
                 ASSERT_EQ(r.Update(0.5f), r.a);
                 EXPECT_FLOAT_EQ(r.Block<LpPrtStdParticleSize>(b, 0, PropParticleSize)->sizeCurrent.x, fWant);
                 EXPECT_FLOAT_EQ(static_cast<const LwV2d *>(d.size.data)->x, fWant);
             }
             EXPECT_FLOAT_EQ(static_cast<const LwV2d *>(d.size.data)->y, 5.0f);
         }},
        {"a life of zero or less gives no infinite inverse",
         [] {
             EdgeRig r(0x01, 0x40);
             r.s->emitCount = 1;
             r.s->life = -1.0f;
             r.Emit();
             EXPECT_EQ(r.Block<LpPrtStdParticleStandard>(r.e->liveBatches, 0, PropParticleHeader)->invLife, 0.0f);
         }},
        {"a position without a velocity gets the emission point",
         [] {
             EdgeRig r(0x01, 0x02);
             r.s->emitCount = 1;
             r.s->centre = {5.0f, 6.0f, 7.0f};
             r.Emit();
             ExpectNear(*r.Block<LwV3d>(r.e->liveBatches, 0, PropParticlePosition), {5.0f, 6.0f, 7.0f}, "position");
         }},
        {"batches dropped take their tank entries along: the next emission fills the tank from its start",
         [] {
             EdgeRig r(0x21, 0x02);
             r.s->maxParticles = 8;
             r.s->emitCount = 6;
             // The first update at 0.1 schedules 0.15, so the one at 0.2 is due again.
             r.s->emitInterval = 0.05f;
             ASSERT_EQ(r.Update(0.1f), r.a);
             ASSERT_EQ(_lpPTankAtomicRecord(r.Tank()->atomic)->activeCount, 6);
             LpPrtStdEmitterDestroyParticleBatch(r.e);
             EXPECT_EQ(r.Tank()->count, 0);
             // Fills the tank of 8 completely. It fits only if writing starts at entry 0 and not
             // after the 6 dropped entries.
             r.s->emitCount = 8;
             ASSERT_EQ(r.Update(0.1f), r.a);
             ASSERT_EQ(r.e->numParticles, 8);
             const LpPTankAtomicData *tank = _lpPTankAtomicRecord(r.Tank()->atomic);
             ASSERT_EQ(tank->activeCount, 8);
             const auto *pTank = reinterpret_cast<const LwV3d *>(tank->data.position.data);
             for (LwInt32 i = 0; i < 8; ++i) {
                 ExpectNear(pTank[i], *r.Block<LwV3d>(r.e->liveBatches, i, PropParticlePosition),
                            "tank entry " + std::to_string(i));
             }
         }},
        {"an emission never writes past the tank's end, whatever count the tank block holds",
         [] {
             EdgeRig r(0x21, 0x02);
             r.s->maxParticles = 8;
             r.s->emitCount = 0;
             ASSERT_EQ(r.Update(0.1f), r.a);  // makes the tank, emits nothing
             r.Tank()->count = 7;             // the block is data its host may write
             r.s->emitCount = 8;
             // The first update scheduled the next emission 10 later, so it is made due by hand.
             // With 7 claimed of 8, one entry is left and the request for 8 is cut to 1.
             r.s->nextEmitTime = 0.0f;
             ASSERT_EQ(r.Update(0.1f), r.a);
             EXPECT_EQ(r.e->numParticles, 1);
             EXPECT_EQ(_lpPTankAtomicRecord(r.Tank()->atomic)->activeCount, 8);
         }},
        {"counts at the ends of 32 bits fill the tank or emit nothing, never wrapping",
         [] {
             // Seed 1 draws rs of about -0.486: each row's sum leaves 32 bits.
             const struct {
                 LwInt32 iCount, iVariation, iParticles;
             } aRows[] = {{INT32_MAX, 0, 8}, {INT32_MAX, INT32_MIN, 8}, {INT32_MIN, INT32_MAX, 1}};
             // The first row goes over when the particle already held is added to INT32_MAX. In
             // the second, INT32_MIN * -0.486 adds about 1.04e9. The third goes below the range,
             // so only the first particle remains.
             for (const auto &w : aRows) {
                 EdgeRig r(0x21, 0x02);
                 r.s->maxParticles = 8;
                 r.s->emitCount = 1;
                 ASSERT_EQ(r.Update(0.1f), r.a);  // the tank, one particle in it
                 r.s->emitCount = w.iCount;
                 r.s->emitCountVariation = w.iVariation;
                 r.s->randomSeed = 1;
                 r.s->nextEmitTime = 0.0f;
                 ASSERT_EQ(r.Update(0.1f), r.a);
                 EXPECT_EQ(r.e->numParticles, w.iParticles) << w.iCount << " " << w.iVariation;
                 EXPECT_EQ(_lpPTankAtomicRecord(r.Tank()->atomic)->activeCount, w.iParticles);
             }
         }},
        {"an emission alone locks the tank it writes into, after the entries it holds",
         [] {
             EdgeRig r(0x21, 0x02);
             r.s->maxParticles = 8;
             r.s->emitCount = 3;
             // Spreads the start points, so an entry written to the wrong place would not match by
             // coincidence.
             r.s->extent = {1.0f, 1.0f, 1.0f};
             // With updates left out the particles stay where they were emitted, so entries from
             // the first round must still equal their positions in the second.
             r.e->flags = EmitterFlagLive | EmitterFlagTank | EmitterFlagEmits;
             float dt = 0.1f;
             for (LwInt32 iRound = 1; iRound <= 2; ++iRound) {
                 r.s->nextEmitTime = r.s->time;  // due now
                 ASSERT_EQ(LpPrtStdAtomicUpdateOnlyEmission(r.a, &dt), r.a);
                 const LpPTankAtomicData *tank = _lpPTankAtomicRecord(r.Tank()->atomic);
                 ASSERT_EQ(tank->activeCount, 3 * iRound);
                 // The emission has to release its lock before returning, whichever round it is.
                 EXPECT_EQ(tank->lockFlags, 0u);
                 const auto *pTank = reinterpret_cast<const LwV3d *>(tank->data.position.data);
                 for (LwInt32 i = 0; i < 3 * iRound; ++i) {
                     ExpectNear(pTank[i], *r.Block<LwV3d>(r.e->liveBatches, i, PropParticlePosition),
                                "tank entry " + std::to_string(i));
                 }
             }
         }},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.m_pName);
        c.m_fpRun();
    }
}

TEST_F(LpPrtStdEmitTest, TheGamesUpdateCreatesTheTankOnceAndEmitsNothing) {
    LpAtomic *a = LpPrtStdTestAtomic(0x21, 0x42, 8);
    LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
    auto *s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
    auto *t = LpPrtStdTestBlock<LpPrtStdEmitterPTank>(e, PropEmitterTankLink);
    LwTexture *pTexture = LwTextureCreate(nullptr);
    s->maxParticles = 12;
    s->randomSeed = 99;
    s->emitCount = 4;
    s->particleSize = {0.5f, 2.0f};
    s->particleColour = {10, 20, 30, 40};
    s->spinSpeed = 0.25f;
    // The first four values are the two corners the tank takes. The nines would stand out if the
    // later coordinates were read instead.
    const float aUv[8] = {0.125f, 0.25f, 0.75f, 0.875f, 9, 9, 9, 9};
    std::memcpy(s->texCoords, aUv, sizeof(aUv));
    s->texture = pTexture;
    // Neither emission nor update is enabled, so the calls below set up the tank and must leave
    // the seed, the particle count and the batches untouched.
    e->flags = EmitterFlagLive | EmitterFlagTank;
    float dt = 0.0f;
    ASSERT_EQ(LpPrtStdAtomicUpdate(a, &dt), a);
    LpAtomic *pTank = t->atomic;
    ASSERT_NE(pTank, nullptr);
    ASSERT_EQ(LpPrtStdAtomicUpdate(a, &dt), a);
    EXPECT_EQ(t->atomic, pTank);  // once
    LpPTankAtomicData *r = _lpPTankAtomicRecord(pTank);
    // The layout bits are masked off because they describe how the pieces are stored, not which
    // ones there are.
    EXPECT_EQ(r->data.format.contentFlags & ~lpPTANKDFLAGLAYOUT,
              lpPTANKDFLAGPOSITION | lpPTANKDFLAGCNSVTX2TEXCOORDS | lpPTANKDFLAGCNS2DROTATE);
    EXPECT_EQ(t->pieces, lpPTANKDFLAGPOSITION);  // the pieces the update locked
    EXPECT_EQ(t->maxCount, 12);
    auto *f = static_cast<LwFrame *>(pTank->object.object.parent);
    ASSERT_NE(f, nullptr);
    const LwMatrix *m = LwFrameGetMatrix(f);
    EXPECT_EQ(m->flags & 0x20003u, 0x20003u);
    EXPECT_EQ(m->right.x, 1.0f);
    EXPECT_EQ(m->up.y, 1.0f);
    EXPECT_EQ(m->at.z, 1.0f);
    EXPECT_EQ(m->pos.x, 0.0f);
    EXPECT_EQ(pTank->object.object.internalFlags & 0x01, 0x01);
    // Read as raw bits, since the expected value is negative zero, which compares equal to 0.0f as
    // a float.
    LwUInt32 aCentre[2];
    std::memcpy(aCentre, &r->data.constantCenter, 8);
    EXPECT_EQ(aCentre[0], 0x80000000u);
    EXPECT_EQ(aCentre[1], 0x80000000u);
    EXPECT_EQ(0, std::memcmp(&r->data.constantColor, &s->particleColour, 4));
    EXPECT_EQ(r->data.constantSize.x, 0.5f);
    EXPECT_EQ(r->data.constantSize.y, 2.0f);
    EXPECT_EQ(r->data.constantTexCoords[0].u, 0.125f);
    EXPECT_EQ(r->data.constantTexCoords[0].v, 0.25f);
    EXPECT_EQ(r->data.constantTexCoords[1].u, 0.75f);
    EXPECT_EQ(r->data.constantTexCoords[1].v, 0.875f);
    EXPECT_EQ(LpPTankAtomicGetTexture(pTank), pTexture);
    EXPECT_EQ(r->data.sourceBlend, 2);
    EXPECT_EQ(r->data.destinationBlend, 2);
    EXPECT_EQ(r->data.vertexAlphaOn, 1);
    EXPECT_EQ(r->activeCount, 0);
    EXPECT_EQ(e->numParticles, 0);
    EXPECT_EQ(e->liveBatches, nullptr);
    EXPECT_EQ(s->randomSeed, 99u);
    // The game then writes the blends itself; destroying the atomic takes tank and frame.
    t->sourceBlend = 5;
    LpPrtStdTestDestroy(a);
    LwTextureDestroy(pTexture);
}

}  // namespace

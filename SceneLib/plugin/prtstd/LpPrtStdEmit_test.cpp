// Standard emission and update against a reference simulation written here
// with the same draws, the edge cases of emission, compaction, timing and
// sizes, and the tank an emitter creates the way the game asks for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/plugin/prtstd/LpPrtStdTestHost.h"
#include "SceneLib/src/LwTexture.h"

namespace {

// ---- The reference ---------------------------------------------------------------------------

struct RefRand {
    LwUInt32 s;
    float Rs() {
        s = s * 196314165u + 907633515u;
        return float(s) * 2.3283064e-10f * 2.0f - 1.0f;
    }
    float Ru() {
        s = s * 196314165u + 907633515u;
        return float(s) * 2.3283064e-10f;
    }
    float Current() const { return float(s) * 2.3283064e-10f * 2.0f - 1.0f; }
};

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
    std::vector<std::vector<RefParticle>> batches;
    LwInt32 numParticles = 0;
};

LwUInt8 RefByte(float f) { return LwUInt8(LwInt32(f) & 0xFF); }

LwV3d RefCross(const LwV3d &a, const LwV3d &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void RefEmit(RefEmitter &r, const LwMatrix *fm) {
    LpPrtStdEmitterStandard &s = r.s;
    if (s.time < s.nextEmitTime) {
        return;
    }
    RefRand g{s.randomSeed};
    LwInt32 n = LwInt32(float(s.emitCountVariation) * g.Rs()) + s.emitCount;
    if (r.numParticles + n > s.maxParticles) {
        n = s.maxParticles - r.numParticles;
    }
    if (n <= 0) {
        return;
    }
    if (r.batches.empty() || r.iPerBatch - LwInt32(r.batches.back().size()) < n) {
        r.batches.emplace_back();
        n = std::min(n, r.iPerBatch);
    }
    for (LwInt32 j = 0; j < n; ++j) {
        RefParticle p{};
        p.age = 0;
        p.life = s.life + s.lifeVariation * g.Rs();
        p.invLife = 1.0f / p.life;
        LwV3d d = {s.direction.x + s.directionVariation.x * g.Rs(), s.direction.y + s.directionVariation.y * g.Rs(),
                   s.direction.z + s.directionVariation.z * g.Rs()};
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
        p.sd.x = r.siz.endSize.x + r.siz.endSizeVariation.x * g.Rs() - w;
        p.sd.y = r.siz.endSize.y + r.siz.endSizeVariation.y * g.Rs() - h;
        const float cr = g.Current();
        const float *A = &r.col.startColourA.red, *B = &r.col.startColourB.red;
        const float *EA = &r.col.endColourA.red, *EB = &r.col.endColourB.red;
        for (int k = 0; k < 4; ++k) {
            p.c0[k] = A[k] * cr + B[k] * (1.0f - cr);
        }
        const float cu = g.Ru();
        for (int k = 0; k < 4; ++k) {
            p.cd[k] = EA[k] * cu + EB[k] * (1.0f - cu) - p.c0[k];
        }
        float a = r.rot.angle + r.rot.angleVariation * g.Rs();
        if (a > 3.1415927f) {
            a -= 6.2831855f;
        }
        if (a < -3.1415927f) {
            a += 6.2831855f;
        }
        p.a0 = a;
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
        if (r.bMatrix) {
            LwV3d vAt = {r.mat.at.x + r.mat.atVariation.x * g.Rs(), r.mat.at.y + r.mat.atVariation.y * g.Rs(),
                         r.mat.at.z + r.mat.atVariation.z * g.Rs()};
            LwV3d vUp = {r.mat.up.x + r.mat.upVariation.x * g.Rs(), r.mat.up.y + r.mat.upVariation.y * g.Rs(),
                         r.mat.up.z + r.mat.upVariation.z * g.Rs()};
            LwV3dNormalize(&vAt, &vAt);
            LwV3dNormalize(&vUp, &vUp);
            const LwV3d r0 = RefCross(vAt, vUp), u0 = RefCross(r0, vAt);
            p.tMat = {};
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
    r.numParticles += n;
    s.randomSeed = g.s;
}

void RefUpdate(RefEmitter &r, float dt, const LwMatrix *fm) {
    LpPrtStdEmitterStandard &s = r.s;
    s.time += dt;
    std::vector<std::vector<RefParticle>> kept;
    r.numParticles = 0;
    for (auto &b : r.batches) {
        if (b.empty()) {
            continue;  // retired
        }
        std::vector<RefParticle> out;
        for (RefParticle p : b) {
            if (!(p.life > p.age)) {
                continue;
            }
            p.age += dt;
            const float t = p.age * p.invLife;
            p.vel = {p.vel.x + s.force.x * dt, p.vel.y + s.force.y * dt, p.vel.z + s.force.z * dt};
            p.pos = {p.pos.x + p.vel.x * dt, p.pos.y + p.vel.y * dt, p.pos.z + p.vel.z * dt};
            const float tc = std::min(t, 1.0f);
            const LwV2d old = p.sc;
            p.sc = {p.s0.x + p.sd.x * tc, p.s0.y + p.sd.y * tc};
            const LwV3d step = {p.vel.x * dt, p.vel.y * dt, p.vel.z * dt};
            p.tPos = {p.tPos.x + step.x, p.tPos.y + step.y, p.tPos.z + step.z};
            if (r.bMatrix) {
                const float sx = old.x != 0 ? p.sc.x / old.x : 1, sy = old.y != 0 ? p.sc.y / old.y : 1;
                LwMatrix m = p.tMat, id, o;
                const LwV3d pos = {m.pos.x + step.x, m.pos.y + step.y, m.pos.z + step.z};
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
        kept.push_back(out);
    }
    r.batches = kept;
    RefEmit(r, fm);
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
    auto *s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
    s->randomSeed = 12345;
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

void ExpectNear(const LwV3d &a, const LwV3d &b, const std::string &where) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << where;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << where;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << where;
}

// Particle for particle and tank entry for tank entry.
void ExpectSame(LpPrtStdEmitter *e, const RefEmitter &r, LwInt32 iStep) {
    const std::string where = "update " + std::to_string(iStep);
    auto *s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
    EXPECT_EQ(s->randomSeed, r.s.randomSeed) << where;
    EXPECT_NEAR(s->nextEmitTime, r.s.nextEmitTime, 1e-5f) << where;
    ASSERT_EQ(e->numParticles, r.numParticles) << where;
    auto *t = LpPrtStdTestBlock<LpPrtStdEmitterPTank>(e, PropEmitterTankLink);
    ASSERT_NE(t->atomic, nullptr);
    LpPTankAtomicData *tank = _lpPTankAtomicRecord(t->atomic);
    ASSERT_EQ(tank->activeCount, r.numParticles) << where;
    const LpPTankData &d = tank->data;
    const LpPrtStdPClass *pc = e->pClass;
    LwInt32 iEntry = 0;
    size_t iBatch = 0;
    _lpPrtStdRingForAll(e->liveBatches, [&](LpPrtStdParticleBatch *b) {
        if (b->numParticles == 0) {
            return true;  // emptied by the emission's cut; the next update retires it
        }
        while (iBatch < r.batches.size() && r.batches[iBatch].empty()) {
            ++iBatch;
        }
        EXPECT_LT(iBatch, r.batches.size()) << where;
        if (iBatch >= r.batches.size()) {
            return false;
        }
        const auto &rb = r.batches[iBatch++];
        EXPECT_EQ(size_t(b->numParticles), rb.size()) << where;
        for (LwInt32 i = 0; i < b->numParticles && size_t(i) < rb.size(); ++i, ++iEntry) {
            const RefParticle &p = rb[size_t(i)];
            const std::string at = where + " particle " + std::to_string(iEntry);
            LwUInt8 *q = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset + i * pc->blockSize;
            auto *h = LpPrtStdTestParticle<LpPrtStdParticleStandard>(pc, q, PropParticleHeader);
            EXPECT_NEAR(h->age, p.age, 1e-5f) << at;
            EXPECT_NEAR(h->life, p.life, 1e-5f) << at;
            ExpectNear(*LpPrtStdTestParticle<LwV3d>(pc, q, PropParticlePosition), p.pos, at);
            ExpectNear(*LpPrtStdTestParticle<LwV3d>(pc, q, PropParticleVelocity), p.vel, at);
            auto *pcol = LpPrtStdTestParticle<LpPrtStdParticleColor>(pc, q, PropParticleColour);
            auto *puv = LpPrtStdTestParticle<LpPrtStdParticleUv>(pc, q, PropParticleUv);
            for (int k = 0; k < 4; ++k) {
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
                return static_cast<LwUInt8 *>(piece.data) + iEntry * piece.stride;
            };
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
    while (iBatch < r.batches.size() && r.batches[iBatch].empty()) {
        ++iBatch;
    }
    EXPECT_EQ(iBatch, r.batches.size()) << where;
}

TEST_F(LpPrtStdEmitTest, TheFirstDrawFromSeedOne) {
    const LwUInt32 uState = _lpPrtStdRandNext(1);
    EXPECT_EQ(uState, 1103947680u);
    EXPECT_NEAR(_lpPrtStdRandSigned(uState), -0.486f, 0.001f);
}

TEST_F(LpPrtStdEmitTest, SeededEmittersMatchTheReferenceOverTwentyUpdates) {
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
        LwFrameRotate(f, &vAxis, 30.0f, lwCOMBINEREPLACE);
        LwFrameTranslate(f, &vMove, lwCOMBINEPOSTCONCAT);
        LpAtomicSetFrame(a, f);
        LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
        LwTexture *pTexture = LwTextureCreate(nullptr);
        RefEmitter r{};
        r.bMatrix = c.bMatrix;
        r.bUvPiece = true;
        r.iPerBatch = 8;
        FillEmitter(e, r);
        LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics)->texture = pTexture;
        const LwMatrix *fm = LwFrameGetLTM(f);
        float dt = 0.1f;
        for (LwInt32 i = 0; i < 20; ++i) {
            ASSERT_EQ(LpPrtStdAtomicUpdate(a, &dt), a);
            RefUpdate(r, dt, fm);
            ExpectSame(e, r, i);
        }
        EXPECT_GT(r.numParticles, 0);
        LpPrtStdTestDestroy(a);
        LwTextureDestroy(pTexture);
    }
}

}  // namespace

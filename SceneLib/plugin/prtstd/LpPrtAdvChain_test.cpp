// Particle chains: the links a particle fills in the tank, their shift along
// the head's path, ramps uncapped, compaction across dead particles, the
// strict emission timing, and counts that do not fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStdTestHost.h"

namespace {

// A chain emitter built as a creator would: header, basics, tank link, chain,
// colour and texture-coordinate ranges; particles with header, velocity,
// chain, position, colour and texture coordinates; a tank of iTank entries.
struct ChainRig {
    LpAtomic *a = nullptr;
    LpPrtStdEmitter *e = nullptr;
    LpPrtStdEmitterStandard *s = nullptr;
    LpPrtAdvChain *ch = nullptr;
    LpPrtStdEmitterPTank *t = nullptr;
    explicit ChainRig(LwInt32 iTank = 32) {
        const LwInt32 aE[6] = {0, 1, 6, PropAdvChain, 2, 3}, aES[6] = {72, 192, 72, 8, 64, 64};
        const LwInt32 aP[6] = {0, 6, PropAdvChain, 1, 2, 3}, aPS[6] = {16, 12, 4, 12, 32, 32};
        LpPrtStdPropertyTable *et = LpPrtStdPropTabCreate(6, aE, aES), *pt = LpPrtStdPropTabCreate(6, aP, aPS);
        LpPrtStdEClass *ec = LpPrtStdEClassCreate();
        LpPrtStdEClassSetPropTab(ec, et);
        LpPrtStdEClassCallBackSet es = {};
        es.onEmit = LpPrtAdvEmitterChainEmitCB;
        es.onBeginUpdate = LpPrtAdvEmitterChainBeginUpdateCB;
        es.onEndUpdate = LpPrtAdvEmitterChainEndUpdateCB;
        es.onCreate = LpPrtAdvEmitterChainCreateCB;
        LpPrtStdEClassSetCallBack(ec, 1, &es);
        LpPrtStdPClass *pc = LpPrtStdPClassCreate();
        LpPrtStdPClassSetPropTab(pc, pt);
        LpPrtStdPClassCallBackSet ps = {};
        ps.onUpdate = LpPrtAdvParticleChainUpdateCB;
        LpPrtStdPClassSetCallBack(pc, 1, &ps);
        a = LpPrtStdAtomicCreate(ec, nullptr);
        e = LpPrtStdAtomicGetEmitter(a);
        LpPrtStdEmitterSetPClass(e, pc, 8);
        LpPrtStdEClassDestroy(ec);
        LpPrtStdPClassDestroy(pc);
        LpPrtStdPropTabDestroy(et);
        LpPrtStdPropTabDestroy(pt);
        s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
        ch = LpPrtStdTestBlock<LpPrtAdvChain>(e, PropAdvChain);
        t = LpPrtStdTestBlock<LpPrtStdEmitterPTank>(e, PropEmitterTankLink);
        LpPrtStdEmitterLinkPTank(e, LpPTankAtomicCreate(
                                        iTank, lpPTANKDFLAGPOSITION | lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGVTX2TEXCOORDS, 0));
        s->life = 10.0f;
        s->speed = 2.0f;
        s->direction = {0, 0, 1};
        s->emitCount = 1;
        s->emitInterval = 100.0f;
        ch->linkCount = 3;
        e->flags |= EmitterFlagEmits | EmitterFlagUpdates | EmitterFlagMovesParticles;
    }
    ~ChainRig() { LpPrtStdTestDestroy(a); }
    void Run(float dt) { ASSERT_EQ(LpPrtStdAtomicUpdate(a, &dt), a); }
    const LpPTankData &Tank() { return _lpPTankAtomicRecord(t->atomic)->data; }
    LwV3d &Pos(LwInt32 k) { return static_cast<LwV3d *>(Tank().position.data)[k]; }
    LwRGBA Col(LwInt32 k) { return static_cast<const LwRGBA *>(Tank().color.data)[k]; }
    float Uv(LwInt32 k, LwInt32 i) { return static_cast<const float *>(Tank().vtx2TexCoords.data)[4 * k + i]; }
    LwUInt8 *Particle(LpPrtStdParticleBatch *b, LwInt32 i) {
        return reinterpret_cast<LwUInt8 *>(b) + b->dataOffset + i * e->pClass->blockSize;
    }
    LwInt32 Live() {
        LwInt32 n = 0;
        _lpPrtStdRingForAll(e->liveBatches, [&](LpPrtStdParticleBatch *b) { return n += b->numParticles, true; });
        return n;
    }
};

TEST_F(LpPrtStdEmitTest, ChainLinksFollowTheHeadAlongItsPath) {
    ChainRig r;
    EXPECT_EQ(r.e->flags & 0x07u, 0x07u);  // from the chain creation
    r.Run(0.5f);
    ASSERT_EQ(r.Live(), 1);
    EXPECT_EQ(r.t->count, 3);
    const LwV3d p0 = r.Pos(0);
    EXPECT_EQ(r.Pos(2).z, p0.z);
    r.Run(0.5f);
    r.Run(0.5f);
    // Head moved by v·dt twice; then the old head; then the old second link.
    const float aWant[3] = {p0.z + 2.0f, p0.z + 1.0f, p0.z};
    for (LwInt32 k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(r.Pos(k).z, aWant[k]) << k;
        EXPECT_FLOAT_EQ(r.Pos(k).x, p0.x) << k;
    }
    EXPECT_EQ(r.t->count, 3);
}

TEST_F(LpPrtStdEmitTest, AOneLinkChainFollowsItsRampsUncapped) {
    ChainRig r;
    r.ch->linkCount = 1;
    r.s->life = 1.0f;
    auto *col = LpPrtStdTestBlock<LpPrtStdEmitterPrtColor>(r.e, PropEmitterColourRange);
    *col = {{100, 50, 20, 200}, {0, 0, 0, 0}, {200, 150, 120, 100}, {0, 0, 0, 0}};
    auto *uv = LpPrtStdTestBlock<LpPrtStdEmitterPrtUv>(r.e, PropEmitterUvRange);
    uv->uv0Start = {0.0f, 0.5f};
    uv->uv0End = {1.0f, 0.5f};
    uv->uv1End = {0.0f, 2.0f};
    r.Run(0.25f);  // born, age 0
    EXPECT_EQ(r.Col(0).red, 100);
    EXPECT_EQ(r.t->count, 1);
    const struct {
        float dt;
        LwUInt8 red, alpha;
        float u0, v1;
    } aSteps[] = {{0.5f, 150, 150, 0.5f, 1.0f}, {0.25f, 175, 125, 0.75f, 1.5f}, {0.5f, 225, 75, 1.25f, 2.5f}};
    for (const auto &st : aSteps) {
        r.Run(st.dt);
        EXPECT_EQ(r.Col(0).red, st.red) << st.dt;
        EXPECT_EQ(r.Col(0).alpha, st.alpha) << st.dt;
        EXPECT_FLOAT_EQ(r.Uv(0, 0), st.u0) << st.dt;
        EXPECT_FLOAT_EQ(r.Uv(0, 1), 0.5f) << st.dt;
        EXPECT_FLOAT_EQ(r.Uv(0, 3), st.v1) << st.dt;
    }
    r.Run(0.25f);  // past its life: gone, links and all
    EXPECT_EQ(r.Live(), 0);
    EXPECT_EQ(r.t->count, 0);
}

TEST_F(LpPrtStdEmitTest, ADeadChainsLinksVanishAndTheNextClosesTheGap) {
    for (const LwInt32 iDeadLinks : {1, 2, 3}) {
        SCOPED_TRACE(iDeadLinks);
        ChainRig r;
        r.s->emitCount = 2;
        r.Run(0.5f);
        ASSERT_EQ(r.Live(), 2);
        LpPrtStdParticleBatch *b = r.e->liveBatches;
        // The first particle dies at the next update; the second's links are marked.
        LwUInt8 *p0 = r.Particle(b, 0);
        LpPrtStdTestParticle<LpPrtStdParticleStandard>(r.e->pClass, p0, 0)->life = 0.0f;
        LpPrtStdTestParticle<LpPrtAdvParticleChain>(r.e->pClass, p0, PropAdvChain)->links = iDeadLinks;
        for (LwInt32 k = 0; k < 3; ++k) {
            r.Pos(iDeadLinks + k) = {float(k + 1), 0, 0};
        }
        const LwV3d v =
            *LpPrtStdTestParticle<LwV3d>(r.e->pClass, r.Particle(b, 1), PropParticleVelocity);
        r.Run(0.5f);
        EXPECT_EQ(r.Live(), 1);
        EXPECT_EQ(r.t->count, 3);
        const float aWant[3] = {1.0f + v.x * 0.5f, 1.0f, 2.0f};
        for (LwInt32 k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(r.Pos(k).x, aWant[k]) << k;
        }
    }
}

TEST_F(LpPrtStdEmitTest, ChainTimingIsStrictAndCountsThatDoNotFitStop) {
    {
        ChainRig r;
        r.s->time = r.s->nextEmitTime = 1.0f;
        const LwUInt32 uSeed = r.s->randomSeed;
        EXPECT_EQ(LpPrtAdvEmitterChainEndUpdateCB(r.a, r.e, nullptr), r.e);
        EXPECT_EQ(r.s->randomSeed, uSeed);
        EXPECT_EQ(r.s->nextEmitTime, 1.0f);
        float dt = 0.0f;
        r.e->flags &= ~(EmitterFlagUpdates | EmitterFlagMovesParticles);
        ASSERT_EQ(LpPrtStdAtomicUpdate(r.a, &dt), r.a);  // locks the tank, emits nothing at time = next
        EXPECT_EQ(r.e->liveBatches, nullptr);
        r.s->time = 1.0001f;
        ASSERT_EQ(LpPrtStdAtomicUpdate(r.a, &dt), r.a);
        EXPECT_EQ(r.Live(), 1);
        // A count of 0: a batch taken and left empty, the counts as they were, one draw spent.
        r.s->time = 2.0f;
        r.s->emitCount = 0;
        const LwUInt32 uBefore = r.s->randomSeed;
        const LwInt32 iTank = r.t->count;
        EXPECT_EQ(LpPrtAdvEmitterChainEmitCB(r.a, r.e, nullptr), r.e);
        EXPECT_EQ(r.s->randomSeed, _lpPrtStdRandNext(uBefore));
        EXPECT_EQ(r.e->numParticles, 1);
        EXPECT_EQ(r.t->count, iTank);
        EXPECT_EQ(r.Live(), 1);
        // A count at the end of 32 bits is cut to the tank's room, never wrapping.
        r.s->emitCount = INT32_MAX;
        EXPECT_EQ(LpPrtAdvEmitterChainEmitCB(r.a, r.e, nullptr), r.e);
        EXPECT_GT(r.e->numParticles, 1);
        EXPECT_LE(r.t->count, r.t->maxCount);
    }
    {
        // Links of 0 or less still own their head.
        ChainRig r;
        r.ch->linkCount = -2;
        r.Run(0.5f);
        EXPECT_EQ(*LpPrtStdTestParticle<LwInt32>(r.e->pClass, r.Particle(r.e->liveBatches, 0), PropAdvChain), 1);
        EXPECT_EQ(r.t->count, 1);
    }
    {
        // A tank of 7 entries holds two chains of 3; the third is not emitted.
        ChainRig r(7);
        r.s->emitCount = 3;
        r.s->maxParticles = 7;
        r.Run(0.5f);
        EXPECT_EQ(r.Live(), 2);
        EXPECT_EQ(r.t->count, 6);
        r.Run(0.5f);
        EXPECT_EQ(r.t->count, 6);
    }
    LpPrtStdPropertyTable *et = _lpPrtAdvEmitterChainPropTabCreate();
    LpPrtStdPropertyTable *pt = _lpPrtAdvParticleChainPropTabCreate();
    EXPECT_EQ(std::vector<LwInt32>({et->propertyCount, et->codes[0], et->paddedSizes[0]}),
              std::vector<LwInt32>({1, 1, 192}));
    EXPECT_EQ(std::vector<LwInt32>({pt->propertyCount, pt->codes[0], pt->paddedSizes[0]}),
              std::vector<LwInt32>({1, 0, 16}));
    LpPrtStdPropTabDestroy(et);
    LpPrtStdPropTabDestroy(pt);
}

}  // namespace

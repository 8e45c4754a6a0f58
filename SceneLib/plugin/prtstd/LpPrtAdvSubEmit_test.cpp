// Sub-emission: when particles drive their sub-emitter, from where and
// turned how, what the driven emitter and the borrowed frame keep, the
// binding to the atomic's ring, and the payload and clone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStdTestHost.h"

namespace {

// An atomic on a frame at (10, 0, 0) whose first emitter E sends particles
// up +z at speed 5 and sub-emits; a second emitter S is E's sub-emitter.
struct SubRig {
    LpAtomic *a = nullptr;
    LwFrame *f = nullptr;
    LpPrtStdEmitter *e = nullptr, *sub = nullptr;
    LpPrtStdEmitterStandard *es = nullptr, *ss = nullptr;
    LpPrtAdvSubEmission *block = nullptr;
    SubRig(LwInt32 iEFlags = 0x121, LwInt32 iPFlags = 0x142, bool bAlone = false) {
        const LpPrtAdvClassCreateParams p = {};
        LpPrtStdEClass *ec = LpPrtAdvEClassStdCreate(iEFlags, &p);
        LpPrtStdPClass *pc = LpPrtAdvPClassStdCreate(iPFlags, &p);
        a = LpPrtStdAtomicCreate(ec, nullptr);
        e = LpPrtStdAtomicGetEmitter(a);
        LpPrtStdEmitterSetPClass(e, pc, 8);
        LpPrtStdEClassDestroy(ec);
        LpPrtStdPClassDestroy(pc);
        f = LwFrameCreate();
        const LwV3d at = {10, 0, 0};
        LwFrameTranslate(f, &at, 0);
        LpAtomicSetFrame(a, f);
        es = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
        es->life = 10.0f;
        es->speed = 5.0f;
        es->direction = {0, 0, 1};
        es->emitCount = 1;
        es->emitInterval = 100.0f;
        es->maxParticles = 8;
        e->flags = EmitterFlagLive | EmitterFlagTank | EmitterFlagEmits | EmitterFlagUpdates |
                   EmitterFlagMovesParticles;
        block = LpPrtStdTestBlock<LpPrtAdvSubEmission>(e, PropAdvSubEmission);
        if (block) {
            *block = {0.5f, 0.0f, 0.3f, 0.0f, nullptr};
        }
        if (bAlone) {
            return;
        }
        LpPrtStdEClass *sc = LpPrtAdvEClassStdCreate(0x01, &p);
        LpPrtStdPClass *spc = LpPrtAdvPClassStdCreate(0x42, &p);
        sub = LpPrtStdEmitterCreate(sc, nullptr);
        LpPrtStdEmitterSetPClass(sub, spc, 32);
        LpPrtStdEClassDestroy(sc);
        LpPrtStdPClassDestroy(spc);
        LpPrtStdAtomicAddEmitter(a, sub);
        ss = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(sub, PropEmitterBasics);
        ss->life = 100.0f;
        ss->speed = 1.0f;
        ss->direction = {1, 2, 3};
        ss->emitCount = 1;
        sub->flags = EmitterFlagLive;
    }
    ~SubRig() { LpPrtStdTestDestroy(a); }
    void Run(float dt) { ASSERT_EQ(LpPrtStdAtomicUpdate(a, &dt), a); }
    LwInt32 Driven() const { return sub->numParticles; }
    LwUInt8 *SubParticle(LwInt32 i) {
        LpPrtStdParticleBatch *b = sub->liveBatches->next;  // the oldest
        return reinterpret_cast<LwUInt8 *>(b) + b->dataOffset + i * sub->pClass->blockSize;
    }
};

TEST_F(LpPrtStdEmitTest, ParticlesDriveTheirSubEmitterPastEachDrawnAge) {
    SubRig r;
    ASSERT_NE(r.block, nullptr);
    ASSERT_EQ(r.e->eClass->callBackSetCount, 2);
    EXPECT_EQ(r.e->eClass->callBackSets[1].onEmit, LpPrtAdvEmtPrtEmtEmitCB);
    EXPECT_EQ(r.e->eClass->callBackSets[1].onCreate, nullptr);
    ASSERT_EQ(r.e->pClass->callBackSetCount, 2);
    EXPECT_EQ(r.e->pClass->callBackSets[0].onUpdate, LpPrtAdvPrtEmtUpdateCB);
    r.ss->time = 7.0f;
    r.ss->nextEmitTime = 9.0f;
    const LwMatrix kBefore = *LwFrameGetMatrix(r.f);

    // Ages before the updates 0, 0.25, 0.5, 0.75, 1.0, ...: first past 0.5
    // strictly, then every 0.3 of age.
    std::vector<LwInt32> driven;
    for (int i = 0; i < 7; ++i) {
        r.Run(0.25f);
        driven.push_back(r.Driven());
    }
    EXPECT_EQ(driven, (std::vector<LwInt32>{0, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(r.block->subEmitter, r.sub);
    EXPECT_EQ(r.ss->time, 7.0f);
    EXPECT_EQ(r.ss->nextEmitTime, 9.0f);
    EXPECT_EQ(r.sub->flags & 0x128u, 0x20u);
    const LwMatrix *m = LwFrameGetMatrix(r.f);
    EXPECT_EQ(std::vector<float>({m->right.x, m->up.y, m->at.z, m->pos.x, m->pos.z}),
              std::vector<float>({kBefore.right.x, kBefore.up.y, kBefore.at.z, kBefore.pos.x, kBefore.pos.z}));

    // The first driven particle: heading (1, 2, 3) in right (0, -1, 0), up
    // (1, 0, 0), at (0, 0, 1); born at the tank position of the update before
    // (age 0.75: z = 3.75) and moved since by its own emitter's three updates.
    const LwV3d p = *LpPrtStdTestParticle<LwV3d>(r.sub->pClass, r.SubParticle(0), PropParticlePosition);
    const LwV3d v = *LpPrtStdTestParticle<LwV3d>(r.sub->pClass, r.SubParticle(0), PropParticleVelocity);
    const float k = 1.0f / std::sqrt(14.0f);
    EXPECT_NEAR(v.x, 2.0f * k, 1e-5f);
    EXPECT_NEAR(v.y, -1.0f * k, 1e-5f);
    EXPECT_NEAR(v.z, 3.0f * k, 1e-5f);
    EXPECT_NEAR(p.x, 10.0f + v.x * 0.75f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f + v.y * 0.75f, 1e-5f);
    EXPECT_NEAR(p.z, 3.75f + v.z * 0.75f, 1e-5f);

    // However far the age runs past, one drive per update.
    r.Run(2.0f);
    EXPECT_EQ(r.Driven(), 4);
    r.Run(2.0f);
    EXPECT_EQ(r.Driven(), 5);
}

TEST_F(LpPrtStdEmitTest, SubEmissionNeedsATankPositionAVelocityAndALiveSubEmitter) {
    const struct {
        const char *m_pWhat;
        LwInt32 iE, iP;
        LwInt32 iWant;
    } aCases[] = {
        {"the whole", 0x121, 0x142, 2},
        {"no tank", 0x101, 0x142, 0},
        {"no velocity", 0x121, 0x102, 0},
        {"no sub-emission on the particles", 0x121, 0x042, 0},
    };
    for (const auto &c : aCases) {
        SubRig r(c.iE, c.iP);
        if (!(c.iE & 0x20)) {
            r.e->flags &= ~EmitterFlagTank;
        }
        for (int i = 0; i < 6; ++i) {
            r.Run(0.25f);
        }
        EXPECT_EQ(r.Driven(), c.iWant) << c.m_pWhat;
    }
    {
        // A sub-emitter that is not in the atomic's ring is replaced by the ring's next.
        SubRig r;
        const LpPrtAdvClassCreateParams p = {};
        LpPrtStdEClass *sc = LpPrtAdvEClassStdCreate(0x01, &p);
        LpPrtStdEmitter *pStray = LpPrtStdEmitterCreate(sc, nullptr);
        LpPrtStdEClassDestroy(sc);
        r.block->subEmitter = pStray;
        LpPrtStdEmitterDestroy(pStray);  // its address stays in the block
        r.Run(0.25f);
        r.Run(0.25f);
        EXPECT_EQ(r.block->subEmitter, r.sub);
    }
    {
        // An emitter alone in its ring is bound to itself, and its particles
        // do not run its update inside its own particle pass: its one emission stands.
        SubRig r(0x121, 0x142, true);
        for (int i = 0; i < 5; ++i) {
            r.Run(0.25f);
        }
        EXPECT_EQ(r.block->subEmitter, r.e);
        LwInt32 n = 0;
        _lpPrtStdRingForAll(r.e->liveBatches, [&](LpPrtStdParticleBatch *b) { return n += b->numParticles, true; });
        EXPECT_EQ(n, 1);
        EXPECT_EQ(r.e->numParticles, 1);
        // Nor do they switch its own emission off as a driven emitter's is.
        EXPECT_EQ(r.e->flags & 0x128u, LwUInt32(EmitterFlagEmits | EmitterFlagMovesParticles));
    }
}

TEST_F(LpPrtStdEmitTest, AnEmitterBoundToItselfKeepsItsParticlesWithinItsTank) {
    // Emitting every update, every particle due to sub-emit every update:
    // driving itself from inside its particle pass used to relock the tank
    // under the pass and run past its entries.
    for (const LwInt32 iCount : {1, 3, 7}) {
        SubRig r(0x121, 0x142, true);
        *r.block = {0.0f, 0.0f, 0.0f, 0.0f, nullptr};
        r.es->emitCount = iCount;
        r.es->emitInterval = 0.0f;
        r.es->life = 1.0f;
        for (int i = 0; i < 30; ++i) {
            r.Run(0.05f);
            LwInt32 n = 0;
            _lpPrtStdRingForAll(r.e->liveBatches, [&](LpPrtStdParticleBatch *b) { return n += b->numParticles, true; });
            const auto *t = LpPrtStdTestBlock<LpPrtStdEmitterPTank>(r.e, PropEmitterTankLink);
            ASSERT_EQ(n, r.e->numParticles) << iCount << " " << i;
            ASSERT_EQ(t->count, n) << iCount << " " << i;
            ASSERT_LE(n, r.es->maxParticles) << iCount << " " << i;
        }
    }
}

TEST_F(LpPrtStdEmitTest, SubEmissionPayloadClonesAndTheSubEmitterCache) {
    SubRig r;
    *r.block = {0.25f, 0.5f, 0.75f, 1.25f, r.sub};
    LwInt32 iSize = -1;
    LpPrtAdvEmtPrtEmtStreamGetSizeCB(r.a, r.e, &iSize);
    EXPECT_EQ(iSize, 16);
    LpPrtAdvEmtPrtEmtStreamGetSizeCB(r.a, r.sub, &iSize);
    EXPECT_EQ(iSize, 0);
    const auto payload = LpTestSkinWritten([&](LwStream *s) { LpPrtAdvEmtPrtEmtStreamWriteCB(r.a, r.e, s); });
    // Four little-endian floats in field order: 0.25, 0.5, 0.75, 1.25.
    EXPECT_EQ(payload, (std::vector<LwUInt8>{0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x40, 0x3F,
                                             0x00, 0x00, 0xA0, 0x3F}));

    LpAtomic *b = LpPrtStdTestReadAtomic(LpPrtStdTestAtomicBytes(r.a));
    ASSERT_NE(b, nullptr);
    LpPrtStdEmitter *pRead = nullptr;
    _lpPrtStdRingForAll(LpPrtStdAtomicGetEmitter(b), [&](LpPrtStdEmitter *x) {
        if (LpPrtStdTestBlock<LpPrtAdvSubEmission>(x, PropAdvSubEmission)) {
            pRead = x;
        }
        return true;
    });
    ASSERT_NE(pRead, nullptr);
    const LpPrtAdvSubEmission got = *LpPrtStdTestBlock<LpPrtAdvSubEmission>(pRead, PropAdvSubEmission);
    EXPECT_EQ(std::vector<float>({got.firstEmitDelay, got.firstEmitDelayVariation, got.repeatInterval,
                                  got.repeatIntervalVariation}),
              std::vector<float>({0.25f, 0.5f, 0.75f, 1.25f}));
    EXPECT_EQ(got.subEmitter, nullptr);
    LpPrtStdTestDestroy(b);

    LpPrtStdEmitter *n = LpPrtStdEmitterClone(r.e);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(LpPrtStdTestBlock<LpPrtAdvSubEmission>(n, PropAdvSubEmission)->subEmitter, nullptr);
    EXPECT_EQ(LpPrtStdTestBlock<LpPrtAdvSubEmission>(n, PropAdvSubEmission)->repeatIntervalVariation, 1.25f);
    LpPrtStdEmitterDestroy(n);

    // A freed table is forgotten by the sub-emitter cache too.
    const LwInt32 aCodes[2] = {0, 1}, aSizes[2] = {72, 200};
    LpPrtStdPropertyTable *t = LpPrtStdPropTabCreate(2, aCodes, aSizes);
    lpPrtAdvGlobals.subEmitterPropTab = t;
    LpPrtStdPropTabDestroy(t);
    EXPECT_EQ(lpPrtAdvGlobals.subEmitterPropTab, nullptr);
}

}  // namespace

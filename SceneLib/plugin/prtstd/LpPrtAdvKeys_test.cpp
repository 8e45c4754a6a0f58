// Keyed colour, texture-coordinate and size curves and texture steps: the
// segments a particle draws at birth, their hand-over in the update, a
// reference simulation of every draw, and the payloads, clones and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStdTestHost.h"

namespace {

// An atomic with one emitter of advanced classes; emission alone until Run.
struct KeyRig {
    LpAtomic *a = nullptr;
    LpPrtStdEmitter *e = nullptr;
    LpPrtStdEmitterStandard *s = nullptr;
    // The default pp is a sentinel: a pointCount below 0 means the particle class takes the
    // emitter class's parameters. Passing pp explicitly gives the two sides different room, which
    // the refusal test needs to build emitter keys for 3 over particle arrays for 2.
    KeyRig(LwInt32 iEFlags, LwInt32 iPFlags, LpPrtAdvClassCreateParams p,
           LpPrtAdvClassCreateParams pp = {-1, 0, 0, 0, 0}) {
        if (pp.pointCount < 0) {
            pp = p;
        }
        LpPrtStdEClass *ec = LpPrtAdvEClassStdCreate(iEFlags, &p);
        LpPrtStdPClass *pc = LpPrtAdvPClassStdCreate(iPFlags, &pp);
        a = LpPrtStdAtomicCreate(ec, nullptr);
        e = LpPrtStdAtomicGetEmitter(a);
        LpPrtStdEmitterSetPClass(e, pc, 16);
        // The rig goes on reading e->eClass and e->pClass after this, so these calls give up only
        // the constructor's own hold on the classes.
        LpPrtStdEClassDestroy(ec);
        LpPrtStdPClassDestroy(pc);
        s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
        s->life = 1.0f;
        // Without EmitterFlagMovesParticles the first updates only emit, so a test can look at the
        // segments exactly as birth left them. Run adds the flag and it stays set afterwards.
        e->flags = EmitterFlagLive | EmitterFlagEmits;
    }
    ~KeyRig() { LpPrtStdTestDestroy(a); }
    // Emits n particles in an update of zero length, so no age advances even once Run has switched
    // particle movement on. The count goes back to 0 so that a later Run adds no particles.
    void Emit(LwInt32 n) {
        s->emitCount = n;
        float dt = 0.0f;
        ASSERT_EQ(LpPrtStdAtomicUpdate(a, &dt), a);
        s->emitCount = 0;
    }
    // Particle updates only (no emission: the count is 0, the time stays put).
    void Run(float dt) {
        e->flags = EmitterFlagLive | EmitterFlagEmits | EmitterFlagMovesParticles;
        ASSERT_EQ(LpPrtStdAtomicUpdate(a, &dt), a);
    }
    // Looks only in the first live batch. Particles lie at a stride of the particle class's
    // blockSize from the batch's dataOffset, so i must be below that batch's numParticles.
    LwUInt8 *Particle(LwInt32 i) {
        LpPrtStdParticleBatch *b = e->liveBatches;
        return reinterpret_cast<LwUInt8 *>(b) + b->dataOffset + i * e->pClass->blockSize;
    }
    template <typename T>
    T *P(LwInt32 i, LwInt32 iCode) {
        return LpPrtStdTestParticle<T>(e->pClass, Particle(i), iCode);
    }
    template <typename T>
    T *E(LwInt32 iCode) {
        return LpPrtStdTestBlock<T>(e, iCode);
    }
    // A particle array the emitter header places: iField-th offset field.
    LwReal *Array(LwInt32 i, LwInt32 iCode, LwInt32 iField) {
        // The offset fields are consecutive 32-bit integers from startAgesOffset on, so iField
        // indexes them directly. The offset is in bytes and counts from the particle's own block
        // for iCode, not from the start of the particle. For keyed curves field 0 is the start
        // ages, 1 the intercepts and 2 the slopes; the texture-coordinate blocks go on to fields 3
        // and 4 for the second pair.
        auto *h = E<LpPrtAdvUvKeys>(iCode);  // the longest header: every offset field
        const LwInt32 iOff = (&h->startAgesOffset)[iField];
        return reinterpret_cast<LwReal *>(P<LwUInt8>(i, iCode) + iOff);
    }
    // The first word of a particle's keyed block is the index of the next segment to take over: 0
    // at birth, and equal to the key count once every segment has been used. This is why the
    // arrays start at offset 4.
    LwInt32 Segment(LwInt32 i, LwInt32 iCode) { return *P<LwInt32>(i, iCode); }
};

// Alpha is 255 in all three, so a ramp between any of them has an alpha delta of 0 while the other
// channels move.
const LwRGBAReal c_kKeyWhite = {255, 255, 255, 255}, c_kKeyBlack = {0, 0, 0, 255}, c_kKeyRed = {255, 0, 0, 255};

// A colour-keyed rig whose standard ramp runs white to black, life L, with these keys.
struct KeyColourRig : KeyRig {
    // A negative iCapacity means room for exactly the given keys, and a negative iParticleCapacity
    // follows the emitter's room. Capacity is separate from the count in use: an empty list with
    // capacity 2 gives a block with room for two keys and a keyCount of 0.
    KeyColourRig(const std::vector<LpPrtAdvColourKey> &keys, float fLife, LwInt32 iCapacity = -1,
                 LwInt32 iParticleCapacity = -1)
        : KeyRig(0x203, 0x204, {0, 0, iCapacity < 0 ? LwInt32(keys.size()) : iCapacity, 0, 0},
                 {0, 0, iParticleCapacity < 0 ? (iCapacity < 0 ? LwInt32(keys.size()) : iCapacity) : iParticleCapacity,
                  0, 0}) {
        s->life = fLife;
        // Both bounds of the start are white and both bounds of the end are black, so the random
        // blend between them cannot change the result. Each particle gets a red, green and blue
        // delta of exactly -255 before any key bends it.
        auto *col = E<LpPrtStdEmitterPrtColor>(PropEmitterColourRange);
        *col = {c_kKeyWhite, c_kKeyWhite, c_kKeyBlack, c_kKeyBlack};
        auto *h = E<LpPrtAdvColourKeys>(PropAdvColourKeys);
        h->keyCount = LwInt32(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            h->keys[i] = keys[i];
        }
    }
    LpPrtStdParticleColor *Colour() { return P<LpPrtStdParticleColor>(0, PropParticleColour); }
    // Segment k's value at normalised age t, red or green.
    float At(LwInt32 k, float t, LwInt32 iChannel) {
        // Each segment holds four floats in both arrays, one per channel, and is a straight line
        // in normalised age: intercept + slope * t. The intercept is the line's value at t = 0,
        // not at the key's own time.
        return Array(0, PropAdvColourKeys, 1)[4 * k + iChannel] + Array(0, PropAdvColourKeys, 2)[4 * k + iChannel] * t;
    }
};

TEST_F(LpPrtStdEmitTest, OneColourKeyBendsTheRampAndHandsOverAtItsAge) {
    // With a life of 2 the key at 0.5 starts its segment at age 1.0. White to red over the first
    // half needs a green delta of (0 - 255) / 0.5 = -510, while red stays at 255 and its delta is
    // 0.
    KeyColourRig r({{0.5f, 0.0f, c_kKeyRed, c_kKeyRed}}, 2.0f);
    const auto *h = r.E<LpPrtAdvColourKeys>(PropAdvColourKeys);
    // For one key the particle block holds the segment index at 0, one start age at 4, four
    // intercepts at 8 and four slopes at 24.
    EXPECT_EQ(h->startAgesOffset, 4);
    EXPECT_EQ(h->interceptsOffset, 8);
    EXPECT_EQ(h->slopesOffset, 24);
    // The key records begin 32 bytes into the emitter's block, which is also the smallest size the
    // class setup accepts for colour keys.
    EXPECT_EQ(reinterpret_cast<const LwUInt8 *>(h->keys) - reinterpret_cast<const LwUInt8 *>(h), 32);
    r.Emit(1);
    const LpPrtStdParticleColor c = *r.Colour();
    EXPECT_NEAR(c.colourDelta.red, 0.0f, 1e-3f);
    EXPECT_NEAR(c.colourDelta.green, -510.0f, 1e-3f);
    EXPECT_NEAR(c.colourDelta.alpha, 0.0f, 1e-3f);
    EXPECT_EQ(r.Segment(0, PropAdvColourKeys), 0);
    EXPECT_FLOAT_EQ(r.Array(0, PropAdvColourKeys, 0)[0], 1.0f);
    EXPECT_NEAR(r.At(0, 0.5f, 0), 255.0f, 1e-3f);
    EXPECT_NEAR(r.At(0, 1.0f, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(r.At(0, 0.5f, 1), 0.0f, 1e-3f);

    // The segment takes over in the update that brings the age to 1.0.
    r.Run(0.5f);
    // The age is now 0.5, short of the start age 1.0, so the bent standard ramp is still in force.
    EXPECT_EQ(r.Segment(0, PropAdvColourKeys), 0);
    EXPECT_NEAR(r.Colour()->colourDelta.green, -510.0f, 1e-3f);
    r.Run(0.5f);
    EXPECT_EQ(r.Segment(0, PropAdvColourKeys), 1);
    // The hand-over puts the segment's intercept and slope in place of the standard start and
    // delta. Red falls from 255 at 0.5 to 0 at 1, so the slope is -255 / 0.5 = -510 and the
    // intercept 255 + 0.5 * 510 = 510. A start above 255 is expected here, as it is the line
    // extended back to birth.
    EXPECT_NEAR(r.Colour()->colourStart.red, 510.0f, 1e-3f);
    EXPECT_NEAR(r.Colour()->colourDelta.red, -510.0f, 1e-3f);
    r.Run(0.5f);
    EXPECT_EQ(r.Segment(0, PropAdvColourKeys), 1);  // the count bounds it
}

TEST_F(LpPrtStdEmitTest, ColourKeySegmentsAtTheirEdges) {
    const LwRGBAReal kOver = {300, 300, 300, 300};
    // Each row is a place where a plain division or bound would go wrong. Two keys at the same
    // time, or a last key at or past 1, leave no span, and the slope must then be 0. In the
    // bounded row the first key is cut from 300 to 255, giving (300 - 255) / 0.4 = 112.5; the
    // later key stays at 300 and falls to black at (0 - 300) / 0.4 = -750.
    const struct {
        const char *m_pWhat;
        std::vector<LpPrtAdvColourKey> keys;
        LwInt32 iSeg;        // the segment looked at
        float fT, fRed;      // its red at t
        float fSlope;        // its red slope
        float fDeltaRed;     // the bent standard delta's red
    } aCases[] = {
        {"equal times", {{0.25f, 0.0f, c_kKeyRed, c_kKeyRed}, {0.25f, 0.0f, c_kKeyBlack, c_kKeyBlack}}, 0, 0.25f,
         255.0f, 0.0f, 0.0f},
        {"over 255: first key bounded", {{0.2f, 0.0f, kOver, kOver}, {0.6f, 0.0f, kOver, kOver}}, 0, 0.2f, 255.0f,
         112.5f, 0.0f},
        {"over 255: later keys not", {{0.2f, 0.0f, kOver, kOver}, {0.6f, 0.0f, kOver, kOver}}, 1, 0.6f, 300.0f,
         -750.0f, 0.0f},
        {"last key at 1", {{1.0f, 0.0f, c_kKeyRed, c_kKeyRed}}, 0, 1.0f, 255.0f, 0.0f, 0.0f},
        {"last key past 1", {{1.5f, 0.0f, c_kKeyRed, c_kKeyRed}}, 0, 1.5f, 255.0f, 0.0f, 0.0f},
        {"first key at birth", {{0.0f, 0.0f, c_kKeyBlack, c_kKeyBlack}}, 0, 0.0f, 0.0f, 0.0f, 0.0f},
        {"first key before birth", {{-0.5f, 0.0f, c_kKeyBlack, c_kKeyBlack}}, 0, -0.5f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.m_pWhat);
        KeyColourRig r(c.keys, 2.0f);
        r.Emit(1);
        EXPECT_NEAR(r.At(c.iSeg, c.fT, 0), c.fRed, 1e-3f);
        EXPECT_NEAR(r.Array(0, PropAdvColourKeys, 2)[4 * c.iSeg], c.fSlope, 1e-3f);
        // The bent delta covers the stretch from birth to the first key, so it is checked only in
        // rows about segment 0. A first key at or before birth leaves no such stretch and the
        // delta is 0: for the key at -0.5 a plain division would give (0 - 255) / -0.5 = 510.
        if (c.iSeg == 0) {
            EXPECT_NEAR(r.Colour()->colourDelta.red, c.fDeltaRed, 1e-3f);
        }
        // Green drops from 255 to 0 by the first key in the rows with red or black keys, so
        // dividing by a first time of 0 would show up here as an infinity.
        EXPECT_TRUE(std::isfinite(r.Colour()->colourDelta.green));
    }
}

TEST_F(LpPrtStdEmitTest, AColourKeyCountOfZeroDrawsAndWritesNothing) {
    // Room for two keys but none in use: the keyed callbacks are still installed and run, and must
    // cope with a count of 0.
    KeyColourRig r({}, 2.0f, 2);
    KeyRig ref(0x03, 0x04, {});  // the same standard draws, no keys
    ref.s->life = 2.0f;
    *ref.E<LpPrtStdEmitterPrtColor>(PropEmitterColourRange) = {c_kKeyWhite, c_kKeyWhite, c_kKeyBlack, c_kKeyBlack};
    r.Emit(1);
    ref.Emit(1);
    // One spent draw is all the keyed emission adds.
    EXPECT_EQ(r.s->randomSeed, _lpPrtStdRandNext(ref.s->randomSeed));
    EXPECT_EQ(r.Colour()->colourDelta.green, -255.0f);
    // The index word is read rather than expected to be 0, because an emission without keys does
    // not write it. What matters is that the update leaves it unchanged.
    const LwInt32 iSegment = r.Segment(0, PropAdvColourKeys);
    // Five time units is well past the life of 2, so the start age of any key within the life
    // would have been reached.
    r.Run(5.0f);
    EXPECT_EQ(r.Segment(0, PropAdvColourKeys), iSegment);
    EXPECT_EQ(r.Colour()->colourDelta.green, -255.0f);
}

TEST_F(LpPrtStdEmitTest, TextureStepsSwitchAtTheirAgesOnePerUpdate) {
    auto rig = [](KeyRig &r) {
        // With a life of 4 the steps at 0.25 and 0.5 take effect at ages 1.0 and 2.0, both exact
        // multiples of the 0.5 update used below.
        r.s->life = 4.0f;
        auto *h = r.E<LpPrtAdvUvSteps>(PropAdvUvSteps);
        ASSERT_EQ(h->keyCount, 2);
        // For two steps: the index word, two ages from 4 to 12, two uv0 pairs from 12 to 28, then
        // the uv1 pairs. A step has no slope, so the fields that hold slope offsets in the keyed
        // curves are 0.
        EXPECT_EQ(h->uv1Offset, 28);
        EXPECT_EQ(h->zero0, 0);
        h->keys[0] = {0.25f, 0.0f, {0.1f, 0.2f}, {0, 0}, {0.3f, 0.4f}, {0, 0}};
        h->keys[1] = {0.5f, 0.0f, {0.5f, 0.6f}, {0, 0}, {0.7f, 0.8f}, {0, 0}};
        auto *uv = r.E<LpPrtStdEmitterPrtUv>(PropEmitterUvRange);
        // A moving standard ramp is asked for on purpose. The zero deltas expected after emission
        // then show that the step emission cleared them, not that there was nothing to clear.
        uv->uv0End = {1.0f, 1.0f};
        uv->uv1End = {1.0f, 1.0f};
        r.Emit(1);
    };
    const float aSteady[4] = {0, 0, 0, 0}, aFirst[4] = {0.1f, 0.2f, 0.3f, 0.4f}, aSecond[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    {
        KeyRig r(0x805, 0x808, {0, 0, 0, 0, 2});
        rig(r);
        const auto *pu = r.P<LpPrtStdParticleUv>(0, PropParticleUv);
        EXPECT_EQ(std::vector<float>(pu->uvDelta, pu->uvDelta + 4), std::vector<float>(aSteady, aSteady + 4));
        const struct {
            float fAge;
            const float *pWant;
        } aSteps[] = {{0.5f, aSteady}, {1.0f, aFirst}, {1.5f, aFirst}, {2.0f, aSecond}, {3.5f, aSecond}};
        // Each pass runs at least one update and then more until the wanted age is reached, so the
        // last entry goes from 2.0 to 3.5 through ages 2.5 and 3.0. The small margin keeps
        // rounding in the summed age from causing one update too many.
        for (const auto &st : aSteps) {
            r.Run(0.5f);
            while (r.P<LpPrtStdParticleStandard>(0, PropParticleHeader)->age < st.fAge - 1e-4f) {
                r.Run(0.5f);
            }
            pu = r.P<LpPrtStdParticleUv>(0, PropParticleUv);
            for (LwInt32 i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(pu->uvStart[i], st.pWant[i]) << st.fAge << " " << i;
            }
        }
    }
    {
        KeyRig r(0x805, 0x808, {0, 0, 0, 0, 2});
        rig(r);
        r.Run(2.5f);  // past both starts: the first only
        EXPECT_FLOAT_EQ(r.P<LpPrtStdParticleUv>(0, PropParticleUv)->uvStart[0], 0.1f);
        // The index has moved on by one although age 2.5 is past both starts, 1.0 and 2.0. The
        // second step waits for the next update, and the index then equals the count and nothing
        // is left to take.
        EXPECT_EQ(r.Segment(0, PropAdvUvSteps), 1);
        r.Run(0.5f);
        EXPECT_FLOAT_EQ(r.P<LpPrtStdParticleUv>(0, PropParticleUv)->uvStart[0], 0.5f);
        EXPECT_EQ(r.Segment(0, PropAdvUvSteps), 2);
    }
}

// ---- Reference simulation ------------------------------------------------------------------------

struct KeyRef {
    // The running seed. Each draw advances it first and converts the new value, so after a replay
    // it can be compared directly with the emitter's randomSeed.
    LwUInt32 u;
    float Rs() { return _lpPrtStdRandSigned(u = _lpPrtStdRandNext(u)); }
    float Ru() { return _lpPrtStdRandUnsigned(u = _lpPrtStdRandNext(u)); }
};

// The curve of one property, worked out independently of the plug-in: key values v[j] (m
// components), times t[j], start S and delta D; returns start ages,
// intercepts, slopes (n × m each) and the new delta.
struct KeyCurve {
    std::vector<float> ages, inter, slope, delta;
};
// Needs at least one key and a first time other than 0, since the new delta divides by t[0]; the
// edge times are left to the fixed cases above. D must be the delta from before the bend, because
// S + D is the value the last segment runs to.
KeyCurve KeyRefCurve(const std::vector<float> &t, const std::vector<std::vector<float>> &v, const float *S,
                     const float *D, float L, size_t m) {
    KeyCurve c;
    const size_t n = t.size();
    c.ages.resize(n);
    c.inter.resize(n * m);
    c.slope.resize(n * m);
    for (size_t j = 0; j < n; ++j) {
        const bool bLast = j + 1 == n;
        const float t1 = bLast ? 1.0f : t[j + 1];
        c.ages[j] = L * t[j];
        // A span of zero or less gives a weight of 0, so the segment holds its key's value: slope
        // 0, intercept v[j].
        const float w = t1 - t[j] > 0.0f ? 1.0f / (t1 - t[j]) : 0.0f;
        for (size_t i = 0; i < m; ++i) {
            const float c1 = bLast ? S[i] + D[i] : v[j + 1][i];
            c.slope[j * m + i] = (c1 - v[j][i]) * w;
            // Moves the line's origin from the key's time back to birth. A key of 255 at 0.5 with
            // slope -510 gets the intercept 255 + 255 = 510.
            c.inter[j * m + i] = v[j][i] - t[j] * c.slope[j * m + i];
        }
    }
    for (size_t i = 0; i < m; ++i) {
        // The standard ramp keeps its start but is re-aimed to meet the first key exactly at t[0].
        c.delta.push_back((v[0][i] - S[i]) / t[0]);
    }
    return c;
}

void KeyExpectNear(const float *pGot, const std::vector<float> &want, const char *pWhat) {
    for (size_t i = 0; i < want.size(); ++i) {
        // The tolerance grows with the expected value: about 0.0025 at 250 but 0.00001 at 0, so
        // small texture coordinates are held as tightly as large colours.
        EXPECT_NEAR(pGot[i], want[i], 1e-5f * (1.0f + std::fabs(want[i]))) << pWhat << " " << i;
    }
}

TEST_F(LpPrtStdEmitTest, SeededKeyedEmissionMatchesAReferenceSimulation) {
    const LwInt32 nC = 3, nU = 2, nS = 2;
    // The counts go in the order colour, size, texture coordinates, and the last one sizes both
    // the texture-coordinate keys and the texture steps.
    KeyRig r(0x1E17, 0x1E2C, {0, 0, nC, nS, nU});
    // Emission runs the standard set first, because the keyed set starts from the starts, deltas
    // and life that it draws. On the particle side the order is reversed and the standard update
    // comes last.
    ASSERT_EQ(r.e->eClass->callBackSetCount, 3);
    EXPECT_EQ(r.e->eClass->callBackSets[1].onEmit, LpPrtAdvEmtMultiPropEmitCB);
    EXPECT_EQ(r.e->eClass->callBackSets[2].onEmit, LpPrtAdvEmtTexStepEmitCB);
    ASSERT_EQ(r.e->pClass->callBackSetCount, 3);
    EXPECT_EQ(r.e->pClass->callBackSets[0].onUpdate, LpPrtAdvPrtMultiPropUpdateCB);
    EXPECT_EQ(r.e->pClass->callBackSets[1].onUpdate, LpPrtAdvPrtTexStepUpdateCB);
    EXPECT_EQ(r.e->pClass->callBackSets[2].onUpdate, LpPrtStdParticleStdUpdateCB);

    r.s->randomSeed = 0x1234567;
    r.s->life = 3.0f;
    // A varied life gives the particles different lives, so start ages that were not scaled by
    // each particle's own life would be noticed.
    r.s->lifeVariation = 1.0f;
    *r.E<LpPrtStdEmitterPrtColor>(PropEmitterColourRange) = {{10, 20, 30, 40}, {50, 60, 70, 80}, {200, 0, 9, 1},
                                                             {0, 200, 3, 2}};
    auto *su = r.E<LpPrtStdEmitterPrtUv>(PropEmitterUvRange);
    su->uv0End = {1, 2};
    su->uv1End = {3, 4};
    su->uv0StartVariation = {0.1f, 0.2f};
    *r.E<LpPrtStdEmitterPrtSize>(PropEmitterSizeRange) = {{1, 2}, {0.5f, 0.25f}, {4, 5}, {1, 1}};
    auto *hc = r.E<LpPrtAdvColourKeys>(PropAdvColourKeys);
    for (LwInt32 j = 0; j < nC; ++j) {
        // The red of colour B lies above 255 so that the first key's bound can come into play: its
        // red is 280 - 180f, which passes 255 when f is below about 0.139.
        hc->keys[j] = {0.2f + 0.3f * float(j), 0.1f, {float(100 + j), 250, 10, 255}, {float(280 - j), 5, 9, 128}};
    }
    auto *hu = r.E<LpPrtAdvUvKeys>(PropAdvUvKeys);
    auto *hs = r.E<LpPrtAdvSizeKeys>(PropAdvSizeKeys);
    auto *hp = r.E<LpPrtAdvUvSteps>(PropAdvUvSteps);
    for (LwInt32 j = 0; j < nU; ++j) {
        hu->keys[j] = {0.3f + 0.4f * float(j), 0.05f, {0.1f, 0.2f}, {0.01f, 0.02f}, {0.3f, 0.4f}, {0.03f, 0.04f}};
        hp->keys[j] = {0.25f * float(j + 1), 0.1f, {0.5f, 0.6f}, {0.05f, 0.06f}, {0.7f, 0.8f}, {0.07f, 0.08f}};
    }
    for (LwInt32 j = 0; j < nS; ++j) {
        hs->keys[j] = {0.4f + 0.5f * float(j), 0.2f, {float(2 + j), 3}, {0.5f, 0.75f}};
    }

    // The standard emission, then each further set, observed in between.
    const LwInt32 k = 4;
    // The callbacks are called one at a time instead of through Emit, so that the particles and
    // the seed can be read between the sets.
    r.s->emitCount = k;
    _lpPrtStdEmitterGetPropOffset(r.e);
    ASSERT_EQ(r.e->eClass->callBackSets[0].onEmit(r.a, r.e, nullptr), r.e);
    // What the standard emission drew, saved because the keyed set overwrites the deltas. The
    // first index is 0 for colour, 1 for texture coordinates and 2 for size, which fills only two
    // of its four floats.
    struct Born {
        float L, S[3][4], D[3][4];
    };
    std::vector<Born> born(k);
    for (LwInt32 i = 0; i < k; ++i) {
        born[i].L = r.P<LpPrtStdParticleStandard>(i, PropParticleHeader)->life;
        std::memcpy(born[i].S[0], &r.P<LpPrtStdParticleColor>(i, PropParticleColour)->colourStart, 16);
        std::memcpy(born[i].D[0], &r.P<LpPrtStdParticleColor>(i, PropParticleColour)->colourDelta, 16);
        std::memcpy(born[i].S[1], r.P<LpPrtStdParticleUv>(i, PropParticleUv)->uvStart, 16);
        std::memcpy(born[i].D[1], r.P<LpPrtStdParticleUv>(i, PropParticleUv)->uvDelta, 16);
        std::memcpy(born[i].S[2], &r.P<LpPrtStdParticleSize>(i, PropParticleSize)->sizeStart, 8);
        std::memcpy(born[i].D[2], &r.P<LpPrtStdParticleSize>(i, PropParticleSize)->sizeDelta, 8);
    }
    // Taken after the standard emission, so the replay covers the keyed draws alone.
    KeyRef ref{r.s->randomSeed};
    ASSERT_EQ(r.e->eClass->callBackSets[1].onEmit(r.a, r.e, nullptr), r.e);
    // The set spends one draw before its first particle, whatever the key count. Leaving it out
    // would shift every value that follows.
    ref.Rs();
    for (LwInt32 i = 0; i < k; ++i) {
        SCOPED_TRACE(i);
        const Born &b = born[i];
        std::vector<float> t;
        std::vector<std::vector<float>> v;
        for (LwInt32 j = 0; j < nC; ++j) {
            const LpPrtAdvColourKey &key = hc->keys[j];
            // The first colour key uses unsigned draws for both its time and its blend; the later
            // ones use signed draws. The time is drawn before the blend, and one blend factor
            // serves all four channels.
            t.push_back(key.time + key.timeVariation * (j ? ref.Rs() : ref.Ru()));
            const float f = j ? ref.Rs() : ref.Ru();
            std::vector<float> c = {key.colourA.red * f + key.colourB.red * (1 - f),
                                    key.colourA.green * f + key.colourB.green * (1 - f),
                                    key.colourA.blue * f + key.colourB.blue * (1 - f),
                                    key.colourA.alpha * f + key.colourB.alpha * (1 - f)};
            for (float &x : c) {
                // Only the first key is bounded, and only from above. Later keys keep values over
                // 255.
                x = j == 0 && x > 255.0f ? 255.0f : x;
            }
            v.push_back(c);
        }
        const KeyCurve cc = KeyRefCurve(t, v, b.S[0], b.D[0], b.L, 4);
        KeyExpectNear(r.Array(i, PropAdvColourKeys, 0), cc.ages, "colour ages");
        KeyExpectNear(r.Array(i, PropAdvColourKeys, 1), cc.inter, "colour intercepts");
        KeyExpectNear(r.Array(i, PropAdvColourKeys, 2), cc.slope, "colour slopes");
        KeyExpectNear(&r.P<LpPrtStdParticleColor>(i, PropParticleColour)->colourDelta.red, cc.delta, "colour delta");

        t.clear();
        v.clear();
        for (LwInt32 j = 0; j < nU; ++j) {
            const LpPrtAdvUvKey &key = hu->keys[j];
            // Texture-coordinate keys use signed draws throughout, the first key included, and
            // take five each: the time, then one for each component.
            t.push_back(key.time + key.timeVariation * ref.Rs());
            // Each variable is initialised in full before the next, so the draws happen in the
            // order written. Folding them into one sum or one function call would lose that
            // guarantee.
            const float a0 = key.uv0.x + key.uv0Variation.x * ref.Rs(), a1 = key.uv0.y + key.uv0Variation.y * ref.Rs();
            const float b0 = key.uv1.x + key.uv1Variation.x * ref.Rs(), b1 = key.uv1.y + key.uv1Variation.y * ref.Rs();
            v.push_back({a0, a1, b0, b1});
        }
        const KeyCurve cu = KeyRefCurve(t, v, b.S[1], b.D[1], b.L, 4);
        KeyExpectNear(r.Array(i, PropAdvUvKeys, 0), cu.ages, "uv ages");
        // The reference curve keeps four components together per key, but the particle stores the
        // uv0 and uv1 pairs in separate arrays. For key 1, components 4 and 5 go to uv0 and 6 and
        // 7 to uv1.
        std::vector<float> i0, s0, i1, s1;
        for (LwInt32 j = 0; j < nU; ++j) {
            i0.insert(i0.end(), {cu.inter[4 * j], cu.inter[4 * j + 1]});
            s0.insert(s0.end(), {cu.slope[4 * j], cu.slope[4 * j + 1]});
            i1.insert(i1.end(), {cu.inter[4 * j + 2], cu.inter[4 * j + 3]});
            s1.insert(s1.end(), {cu.slope[4 * j + 2], cu.slope[4 * j + 3]});
        }
        KeyExpectNear(r.Array(i, PropAdvUvKeys, 1), i0, "uv0 intercepts");
        KeyExpectNear(r.Array(i, PropAdvUvKeys, 2), s0, "uv0 slopes");
        KeyExpectNear(r.Array(i, PropAdvUvKeys, 3), i1, "uv1 intercepts");
        KeyExpectNear(r.Array(i, PropAdvUvKeys, 4), s1, "uv1 slopes");
        KeyExpectNear(r.P<LpPrtStdParticleUv>(i, PropParticleUv)->uvDelta, cu.delta, "uv delta");

        t.clear();
        v.clear();
        for (LwInt32 j = 0; j < nS; ++j) {
            const LpPrtAdvSizeKey &key = hs->keys[j];
            t.push_back(key.time + key.timeVariation * ref.Rs());
            // One draw scales both variations, so width and height change together. With key 0, f
            // = 1 gives {2.5, 3.75}.
            const float f = ref.Rs();
            v.push_back({key.size.x + key.sizeVariation.x * f, key.size.y + key.sizeVariation.y * f});
        }
        const KeyCurve cs = KeyRefCurve(t, v, b.S[2], b.D[2], b.L, 2);
        KeyExpectNear(r.Array(i, PropAdvSizeKeys, 0), cs.ages, "size ages");
        KeyExpectNear(r.Array(i, PropAdvSizeKeys, 1), cs.inter, "size intercepts");
        KeyExpectNear(r.Array(i, PropAdvSizeKeys, 2), cs.slope, "size slopes");
        KeyExpectNear(&r.P<LpPrtStdParticleSize>(i, PropParticleSize)->sizeDelta.x, cs.delta, "size delta");
    }
    // Equal seeds show that no draw was missed or added. That is 1 + 4 * (3 * 2 + 2 * 5 + 2 * 2) =
    // 81 draws for the four particles.
    EXPECT_EQ(r.s->randomSeed, ref.u);

    ASSERT_EQ(r.e->eClass->callBackSets[2].onEmit(r.a, r.e, nullptr), r.e);
    ref.Rs();
    for (LwInt32 i = 0; i < k; ++i) {
        SCOPED_TRACE(i);
        std::vector<float> ages, uv0, uv1;
        for (LwInt32 j = 0; j < nU; ++j) {
            const LpPrtAdvUvKey &key = hp->keys[j];
            // A step needs its time only as an age, so it is scaled by the particle's life at
            // once; no slope is derived from it.
            ages.push_back(born[i].L * (key.time + key.timeVariation * ref.Rs()));
            const float a0 = key.uv0.x + key.uv0Variation.x * ref.Rs(), a1 = key.uv0.y + key.uv0Variation.y * ref.Rs();
            const float b0 = key.uv1.x + key.uv1Variation.x * ref.Rs(), b1 = key.uv1.y + key.uv1Variation.y * ref.Rs();
            uv0.insert(uv0.end(), {a0, a1});
            uv1.insert(uv1.end(), {b0, b1});
        }
        KeyExpectNear(r.Array(i, PropAdvUvSteps, 0), ages, "step ages");
        KeyExpectNear(r.Array(i, PropAdvUvSteps, 1), uv0, "step uv0");
        KeyExpectNear(r.Array(i, PropAdvUvSteps, 3), uv1, "step uv1");
        // The keyed set had just bent this delta. The step set runs after it and clears it, so the
        // texture coordinates hold still until the first step.
        KeyExpectNear(r.P<LpPrtStdParticleUv>(i, PropParticleUv)->uvDelta, {0, 0, 0, 0}, "step delta");
        EXPECT_EQ(r.Segment(i, PropAdvUvSteps), 0);
    }
    EXPECT_EQ(r.s->randomSeed, ref.u);

    // A second emission leaves the particles of the first alone.
    std::vector<float> before(r.Array(0, PropAdvColourKeys, 1), r.Array(0, PropAdvColourKeys, 1) + 4 * nC);
    // A non-zero age makes particle 0 look like one from an earlier emission, which the keyed set
    // must pass over even though the same callback runs again on its batch.
    r.P<LpPrtStdParticleStandard>(0, PropParticleHeader)->age = 0.25f;
    ASSERT_EQ(r.e->eClass->callBackSets[1].onEmit(r.a, r.e, nullptr), r.e);
    EXPECT_EQ(std::vector<float>(r.Array(0, PropAdvColourKeys, 1), r.Array(0, PropAdvColourKeys, 1) + 4 * nC), before);
}

// ---- Payloads, clones, refusals ------------------------------------------------------------------

std::vector<LwUInt8> KeyPayload(LpAtomic *a, LpPrtStdEmitter *e, LpPrtStdEmitterCallBack fp) {
    return LpTestSkinWritten([&](LwStream *s) { EXPECT_EQ(fp(a, e, s), e); });
}

TEST_F(LpPrtStdEmitTest, KeyedPayloadsRoundTripAndFollowTheReadVersion) {
    const LpPrtAdvClassCreateParams p = {0, 0, 2, 3, 2};
    KeyRig r(0x1E17, 0x1E2C, p);
    auto *hc = r.E<LpPrtAdvColourKeys>(PropAdvColourKeys);
    // Values go into the last colour, size and step keys, so a copy that stops one key short would
    // be caught.
    hc->keys[1] = {0.5f, 0.25f, {1, 2, 3, 4}, {5, 6, 7, 8}};
    r.E<LpPrtAdvSizeKeys>(PropAdvSizeKeys)->keys[2] = {0.75f, 0.5f, {9, 10}, {11, 12}};
    r.E<LpPrtAdvUvKeys>(PropAdvUvKeys)->keys[0].uv1Variation = {0.125f, 0.5f};
    r.E<LpPrtAdvUvSteps>(PropAdvUvSteps)->keys[1].time = 0.875f;
    // Each payload is a 4-byte count followed by its keys. Colour and texture-coordinate keys are
    // ten words, 40 bytes, and size keys six words, 24 bytes, so the first set writes 84 + 84 + 76
    // = 244 bytes and the steps 84.
    const struct {
        LpPrtStdEmitterCallBack fpWrite, fpRead, fpSize;
        LwInt32 iSize;
    } aSets[] = {
        {LpPrtAdvEmtMultiPropStreamWriteCB, LpPrtAdvEmtMultiPropStreamReadCB, LpPrtAdvEmtMultiPropStreamGetSizeCB,
         (4 + 80) + (4 + 80) + (4 + 72)},
        {LpPrtAdvEmtTexStepStreamWriteCB, LpPrtAdvEmtTexStepStreamReadCB, LpPrtAdvEmtTexStepStreamGetSizeCB, 4 + 80},
    };
    for (const auto &set : aSets) {
        const auto first = KeyPayload(r.a, r.e, set.fpWrite);
        LwInt32 iSize = 0;
        set.fpSize(r.a, r.e, &iSize);
        EXPECT_EQ(iSize, set.iSize);
        EXPECT_EQ(LwInt32(first.size()), iSize);
        KeyRig other(0x1E17, 0x1E2C, p);
        // The read callbacks take the version from this global, not from the stream. It is put
        // back to 0 straight after each read so that the setting does not carry over into the next
        // one.
        lpPrtStdGlobals.readVersion = 3;
        EXPECT_EQ(LpPrtStdTestRead(first, [&](LwStream *s) { return set.fpRead(other.a, other.e, s); }), other.e);
        lpPrtStdGlobals.readVersion = 0;
        // Writing the receiving emitter out again and comparing bytes covers every key field
        // without naming each one.
        EXPECT_EQ(KeyPayload(other.a, other.e, set.fpWrite), first);
    }
    // Through the atomic's record: the keys come back in the emitter.
    LpAtomic *b = LpPrtStdTestReadAtomic(LpPrtStdTestAtomicBytes(r.a));
    ASSERT_NE(b, nullptr);
    LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(b);
    const auto *hb = LpPrtStdTestBlock<LpPrtAdvColourKeys>(e, PropAdvColourKeys);
    EXPECT_EQ(hb->keyCount, 2);
    EXPECT_EQ(hb->keys[1].colourB.alpha, 8.0f);
    EXPECT_EQ(LpPrtStdTestBlock<LpPrtAdvSizeKeys>(e, PropAdvSizeKeys)->keys[2].sizeVariation.y, 12.0f);
    EXPECT_EQ(LpPrtStdTestBlock<LpPrtAdvUvSteps>(e, PropAdvUvSteps)->keys[1].time, 0.875f);
    LpPrtStdTestDestroy(b);

    // A read count of 1: version 2 places the particle arrays for it, version 3 keeps the creation's.
    const auto one = LpTestSkinWritten([](LwStream *s) {
        const LwInt32 n = 1;
        // The values 1 to 8 are all different, so two swapped fields would show in the checks
        // below. Size keys use only the first six floats.
        const float aKey[10] = {0.5f, 0, 1, 2, 3, 4, 5, 6, 7, 8};
        for (LwInt32 i = 0; i < 2; ++i) {  // colour and texture-coordinate keys
            LwStreamWriteInt32(s, &n, 4);
            LwStreamWriteReal(s, aKey, 40);
        }
        LwStreamWriteInt32(s, &n, 4);
        LwStreamWriteReal(s, aKey, 24);
        LwStreamWriteInt32(s, &n, 4);  // the steps
        LwStreamWriteReal(s, aKey, 40);
    });
    // The emitter was created for 2 colour, 3 size and 2 texture-coordinate keys. For colour,
    // version 2 lays out one key: ages at 4, intercepts at 8, slopes at 8 + 16 = 24. Version 3
    // keeps the places for two: intercepts at 4 + 8 = 12, slopes at 12 + 32 = 44. For size,
    // version 3 keeps 4 + 12 = 16 and 16 + 24 = 40.
    const struct {
        LwInt32 iVersion;
        std::vector<LwInt32> colour, uv, size, steps;
    } aVersions[] = {
        {2, {4, 8, 24}, {4, 8, 16, 24, 32}, {4, 8, 16}, {4, 8, 0, 16, 0}},
        {3, {4, 12, 44}, {4, 12, 28, 44, 60}, {4, 16, 40}, {4, 12, 0, 28, 0}},
    };
    for (const auto &c : aVersions) {
        KeyRig o(0x1E17, 0x1E2C, p);
        lpPrtStdGlobals.readVersion = c.iVersion;
        // Both reads share one stream, so their order must match the writing: the keyed payload
        // first, then the steps.
        const bool bRead = LpPrtStdTestRead(one, [&](LwStream *s) {
            return LpPrtAdvEmtMultiPropStreamReadCB(o.a, o.e, s) == o.e && LpPrtAdvEmtTexStepStreamReadCB(o.a, o.e, s) == o.e;
        });
        lpPrtStdGlobals.readVersion = 0;
        ASSERT_TRUE(bRead) << c.iVersion;
        auto offsets = [&](LwInt32 iCode, size_t n) {
            // Reads the offset fields as a run of integers, which works for each of the four
            // blocks because their headers begin alike.
            const LwInt32 *p0 = &o.E<LpPrtAdvUvKeys>(iCode)->startAgesOffset;
            return std::vector<LwInt32>(p0, p0 + n);
        };
        EXPECT_EQ(offsets(PropAdvColourKeys, 3), c.colour) << c.iVersion;
        EXPECT_EQ(offsets(PropAdvUvKeys, 5), c.uv) << c.iVersion;
        EXPECT_EQ(offsets(PropAdvSizeKeys, 3), c.size) << c.iVersion;
        EXPECT_EQ(offsets(PropAdvUvSteps, 5), c.steps) << c.iVersion;
        EXPECT_EQ(o.E<LpPrtAdvColourKeys>(PropAdvColourKeys)->keyCount, 1);
        // The written words, field by field: time, its variation, then the values in order.
        const LpPrtAdvColourKey &kc = o.E<LpPrtAdvColourKeys>(PropAdvColourKeys)->keys[0];
        EXPECT_EQ(std::vector<float>({kc.time, kc.timeVariation, kc.colourA.red, kc.colourA.green, kc.colourA.blue,
                                      kc.colourA.alpha, kc.colourB.red, kc.colourB.green, kc.colourB.blue,
                                      kc.colourB.alpha}),
                  std::vector<float>({0.5f, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
        for (const LwInt32 iCode : {LwInt32(PropAdvUvKeys), LwInt32(PropAdvUvSteps)}) {
            const LpPrtAdvUvKey &ku = o.E<LpPrtAdvUvKeys>(iCode)->keys[0];  // the steps' keys are laid out alike
            EXPECT_EQ(std::vector<float>({ku.time, ku.timeVariation, ku.uv0.x, ku.uv0.y, ku.uv0Variation.x,
                                          ku.uv0Variation.y, ku.uv1.x, ku.uv1.y, ku.uv1Variation.x, ku.uv1Variation.y}),
                      std::vector<float>({0.5f, 0, 1, 2, 3, 4, 5, 6, 7, 8}))
                << std::hex << iCode;
        }
        const LpPrtAdvSizeKey &ks = o.E<LpPrtAdvSizeKeys>(PropAdvSizeKeys)->keys[0];
        EXPECT_EQ(std::vector<float>({ks.time, ks.timeVariation, ks.size.x, ks.size.y, ks.sizeVariation.x,
                                      ks.sizeVariation.y}),
                  std::vector<float>({0.5f, 0, 1, 2, 3, 4}));
    }

    // A clone carries copies in its own block.
    LpPrtStdEmitter *n = LpPrtStdEmitterClone(r.e);
    ASSERT_NE(n, nullptr);
    const auto *hn = LpPrtStdTestBlock<LpPrtAdvColourKeys>(n, PropAdvColourKeys);
    EXPECT_EQ(reinterpret_cast<const LwUInt8 *>(hn->keys) - reinterpret_cast<const LwUInt8 *>(hn), 32);
    EXPECT_EQ(hn->keys[1].colourA.green, 2.0f);
    EXPECT_EQ(LpPrtStdTestBlock<LpPrtAdvUvSteps>(n, PropAdvUvSteps)->keys[1].time, 0.875f);
    LpPrtStdEmitterDestroy(n);
}

TEST_F(LpPrtStdEmitTest, KeyCountsPastTheBlocksAreRefused) {
    // Emitter keys for 3, particle arrays for 2.
    const LwRGBAReal kGrey = {128, 128, 128, 128};
    KeyColourRig r({{0.2f, 0, kGrey, kGrey}, {0.5f, 0, kGrey, kGrey}, {0.8f, 0, kGrey, kGrey}}, 2.0f, 3, 2);
    // The reads below overwrite the emitter's keys, so the originals are kept for the emission
    // checks further down.
    const std::vector<LpPrtAdvColourKey> keep(r.E<LpPrtAdvColourKeys>(PropAdvColourKeys)->keys,
                                              r.E<LpPrtAdvColourKeys>(PropAdvColourKeys)->keys + 3);
    const auto payload = [](LwInt32 n) {
        return LpTestSkinWritten([&](LwStream *s) {
            LwStreamWriteInt32(s, &n, 4);
            // A negative count writes the count alone, so the reader has to refuse it from that
            // word.
            const std::vector<float> keys(size_t(n > 0 ? 10 * n : 0), 0.25f);
            if (!keys.empty()) {
                LwStreamWriteReal(s, keys.data(), LwUInt32(4 * keys.size()));
            }
        });
    };
    // A particle block for 2 keys has 4 + 8 + 32 + 32 = 76 bytes. Three keys fit the emitter, but
    // version 2 would lay out arrays for three in the particle, 112 bytes, so the read fails. Four
    // exceed the emitter's own room, and 0 is a valid count.
    const struct {
        LwInt32 n;
        LwInt32 iVersion;
        bool bOk;
    } aCases[] = {{2, 2, true}, {3, 2, false}, {4, 3, false}, {-1, 3, false}, {0, 3, true}};
    for (const auto &c : aCases) {
        lpPrtStdGlobals.readVersion = c.iVersion;
        LpPrtStdEmitter *got =
            LpPrtStdTestRead(payload(c.n), [&](LwStream *s) { return LpPrtAdvEmtMultiPropStreamReadCB(r.a, r.e, s); });
        lpPrtStdGlobals.readVersion = 0;
        EXPECT_EQ(got != nullptr, c.bOk) << c.n;
    }
    // A count held in memory past the room, or arrays the particle block
    // cannot hold where the header puts them: emission and update leave the
    // standard ramp as it is; writing and cloning refuse a count past the room.
    auto *h = r.E<LpPrtAdvColourKeys>(PropAdvColourKeys);
    std::copy(keep.begin(), keep.end(), h->keys);
    // The two counts fail for different reasons. Three keys fit the emitter, but their slopes
    // would end at 64 + 48 = 112 in the particle's 76 bytes; seven exceed the emitter's room as
    // well. That is why writing and cloning still work with 3.
    for (const LwInt32 n : {3, 7}) {
        SCOPED_TRACE(n);
        h->keyCount = n;  // 3 with the creation's offsets: slopes past the particle's 76 bytes
        h->startAgesOffset = 4;
        h->interceptsOffset = 16;
        h->slopesOffset = 64;
        r.Emit(1);
        // The batch keeps the particles of earlier passes, so the newest one is looked up as the
        // last.
        const LwInt32 iLast = r.e->liveBatches->numParticles - 1;
        EXPECT_EQ(r.P<LpPrtStdParticleColor>(iLast, PropParticleColour)->colourDelta.green, -255.0f);
        // Age 1.0 is past the first key's start at 0.2 * 2 = 0.4, so an update that used the
        // arrays would have changed the delta by now.
        r.Run(1.0f);
        EXPECT_EQ(r.P<LpPrtStdParticleColor>(iLast, PropParticleColour)->colourDelta.green, -255.0f);
        LwInt32 iSize = 0;
        LpPrtAdvEmtMultiPropStreamGetSizeCB(r.a, r.e, &iSize);
        // Three keys need 4 + 3 * 40 = 124 bytes. For a count past the room only the count's own 4
        // bytes are reported.
        EXPECT_EQ(iSize, n == 3 ? 4 + 120 : 4);
        LpTestSkinWritten([&](LwStream *s) {
            EXPECT_EQ(LpPrtAdvEmtMultiPropStreamWriteCB(r.a, r.e, s) != nullptr, n == 3);
        });
        LpPrtStdEmitter *pClone = LpPrtStdEmitterClone(r.e);
        EXPECT_EQ(pClone == nullptr, n == 7);
        if (pClone) {
            LpPrtStdEmitterDestroy(pClone);
        }
    }
    // The same keys where the arrays fit are drawn.
    h->keyCount = 2;
    // Two sets of slopes from 44 end at 44 + 32 = 76, exactly the size of the particle's block.
    // The delta should now be bent to about (128 - 255) / 0.2 = -635.
    h->slopesOffset = 44;
    r.Emit(1);
    EXPECT_NE(r.P<LpPrtStdParticleColor>(r.e->liveBatches->numParticles - 1, PropParticleColour)->colourDelta.green,
              -255.0f);
}

TEST_F(LpPrtStdEmitTest, KeyedAndStepBlocksBelowTheirHeadersRefuseTheClass) {
    // The sizes stand just below and exactly at the smallest one allowed. An emitter block with a
    // header and no room for keys is accepted, while a particle block needs at least its first
    // word, or two words for the sub-emission.
    const struct {
        bool bParticle;
        LwInt32 iCode, iSize;
        bool bOk;
    } aCases[] = {
        {false, PropAdvColourKeys, 28, false}, {false, PropAdvColourKeys, 32, true},
        {false, PropAdvUvKeys, 36, false},     {false, PropAdvUvKeys, 40, true},
        {false, PropAdvUvSteps, 36, false},    {false, PropAdvSizeKeys, 28, false},
        {false, PropAdvSubEmission, 20, false}, {false, PropAdvSubEmission, 24, true},
        {true, PropAdvColourKeys, 0, false},   {true, PropAdvColourKeys, 4, true},
        {true, PropAdvUvSteps, 0, false},      {true, PropAdvSubEmission, 4, false},
        {true, PropAdvSubEmission, 8, true},
    };
    for (const auto &c : aCases) {
        const LwInt32 aCodes[2] = {0, c.iCode};
        // The first entry has the same adequate size in every row of its kind, so a refusal can
        // come only from the block under test.
        const LwInt32 aSizes[2] = {c.bParticle ? 16 : 72, c.iSize};
        LpPrtStdPropertyTable *t = LpPrtStdPropTabCreate(2, aCodes, aSizes);
        ASSERT_NE(t, nullptr);
        bool bOk = false;
        if (c.bParticle) {
            LpPrtStdPClass *pc = LpPrtStdPClassCreate();
            LpPrtStdPClassSetPropTab(pc, t);
            pc->id = 0x1F00;
            // The setup callback is called directly on a class built by hand, because the normal
            // creation works out the block sizes itself and could not produce one that is too
            // small.
            bOk = LpPrtAdvPClassStdSetupCB(pc) != nullptr;
            LpPrtStdPClassDestroy(pc);
        } else {
            LpPrtStdEClass *ec = LpPrtStdEClassCreate();
            LpPrtStdEClassSetPropTab(ec, t);
            ec->id = 0x1F00;
            bOk = LpPrtAdvEClassStdSetupCB(ec) != nullptr;
            LpPrtStdEClassDestroy(ec);
        }
        EXPECT_EQ(bOk, c.bOk) << c.bParticle << " " << std::hex << c.iCode << " " << std::dec << c.iSize;
        // Giving the table to a class does not end the test's own hold on it, so it is released
        // here, after the class that used it.
        LpPrtStdPropTabDestroy(t);
    }
}

}  // namespace

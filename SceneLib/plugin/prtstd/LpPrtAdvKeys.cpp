// Keyed colour, texture-coordinate and size curves, and texture steps. At
// emission every new particle draws its keys and turns them into segments
// (intercept and slope over normalised life, with the age each starts at);
// the update then hands the next segment to the standard ramp when its age
// comes, so no division happens after emission. Key counts and the particle
// arrays the emitter header places are checked against the blocks' room
// before anything is read or written through them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtAdv.h"

namespace {

// One keyed code: its header and key sizes, the standard particle block it
// drives, and the particle arrays its header places (bytes per key, and the
// multiple of the key count each offset has at creation: offset = m × n + 4).
struct PrtAdvKeyGroup {
    LwInt32 iIntercepts, iSlopes;  // array indices
    LwInt32 iFirst, iCount;        // components of the value
};
struct PrtAdvKeyKind {
    LwInt32 iCode;
    LwInt32 iHeader;
    LwInt32 iKeyBytes;
    LwInt32 iStdCacheSlot;  // in lpPrtAdvGlobals.particleOffsets: colour 2, uv 3, size 4
    LwInt32 iCacheSlot;     // in lpPrtAdvGlobals.particleOffsets
    LwInt32 aElem[5];       // bytes per key; 0 for the steps' zero fields
    LwInt32 aMul[5];
    LwInt32 iGroups;
    PrtAdvKeyGroup aGroup[2];
};

constexpr PrtAdvKeyKind c_kPrtAdvColourKeys = {PropAdvColourKeys, 32, 40, 2, 8, {4, 16, 16, 0, 0}, {0, 4, 20, 0, 0},
                                                1, {{1, 2, 0, 4}, {}}};
constexpr PrtAdvKeyKind c_kPrtAdvUvKeys = {PropAdvUvKeys, 40, 40, 3, 9, {4, 8, 8, 8, 8}, {0, 4, 12, 20, 28},
                                            2, {{1, 2, 0, 2}, {3, 4, 2, 2}}};
constexpr PrtAdvKeyKind c_kPrtAdvSizeKeys = {PropAdvSizeKeys, 32, 24, 4, 11, {4, 8, 8, 0, 0}, {0, 4, 12, 0, 0},
                                              1, {{1, 2, 0, 2}, {}}};
constexpr PrtAdvKeyKind c_kPrtAdvSteps = {PropAdvUvSteps, 40, 40, 3, 10, {4, 8, 0, 8, 0}, {0, 4, 0, 12, 0},
                                          0, {{}, {}}};
// The keys set's codes, in payload order.
constexpr const PrtAdvKeyKind *c_apPrtAdvKeyed[3] = {&c_kPrtAdvColourKeys, &c_kPrtAdvUvKeys, &c_kPrtAdvSizeKeys};

static_assert(offsetof(LpPrtAdvColourKeys, startAgesOffset) == offsetof(LpPrtAdvUvKeys, startAgesOffset) &&
                  offsetof(LpPrtAdvSizeKeys, startAgesOffset) == offsetof(LpPrtAdvUvSteps, startAgesOffset),
              "the four headers share their first fields");

struct PrtAdvKeyDraw {
    LwUInt32 m_uSeed;
    LwReal Signed() { return _lpPrtStdRandSigned(m_uSeed = _lpPrtStdRandNext(m_uSeed)); }
    LwReal Unsigned() { return _lpPrtStdRandUnsigned(m_uSeed = _lpPrtStdRandNext(m_uSeed)); }
};

LwInt32 &PrtAdvKeyCount(LwUInt8 *pHead) { return *reinterpret_cast<LwInt32 *>(pHead); }
LwInt32 *PrtAdvKeyOffsets(LwUInt8 *pHead) {
    return reinterpret_cast<LwInt32 *>(pHead + offsetof(LpPrtAdvColourKeys, startAgesOffset));
}
void PrtAdvKeySetKeys(LwUInt8 *pHead, const PrtAdvKeyKind &k) {
    reinterpret_cast<LpPrtAdvColourKeys *>(pHead)->keys = reinterpret_cast<LpPrtAdvColourKey *>(pHead + k.iHeader);
}

// A code's block in a table: its offset and padded size; false when absent.
bool PrtAdvKeyLook(const LpPrtStdPropertyTable *t, LwInt32 iCode, LwInt32 &iOffset, LwInt32 &iSize) {
    const LwInt32 i = t ? LpPrtStdPropTabGetPropIndex(t, iCode) : -1;
    if (i < 0) {
        return false;
    }
    iOffset = t->offsets[i];
    iSize = t->paddedSizes[i];
    return true;
}

// How many keys an emitter block of this size holds.
LwInt32 PrtAdvKeyRoom(const PrtAdvKeyKind &k, LwInt32 iSize) {
    return iSize < k.iHeader ? 0 : (iSize - k.iHeader) / k.iKeyBytes;
}

// How many keys a particle block of this size holds.
LwInt32 PrtAdvKeyParticleRoom(const PrtAdvKeyKind &k, LwInt32 iSize) {
    LwInt32 iPerKey = 0;
    for (LwInt32 e : k.aElem) {
        iPerKey += e;
    }
    return iSize < 4 ? 0 : (iSize - 4) / iPerKey;
}

void PrtAdvKeySetOffsets(LwUInt8 *pHead, const PrtAdvKeyKind &k, LwInt32 n) {
    LwInt32 *off = PrtAdvKeyOffsets(pHead);
    for (LwInt32 i = 0; i < 5; ++i) {
        if (k.aElem[i] > 0) {
            off[i] = k.aMul[i] * n + 4;
        } else if (k.iCode == PropAdvUvSteps) {
            off[i] = 0;
        }
    }
}

// What an emission or update may work with for one code: the emitter's
// header with a count its keys hold, and a particle block whose arrays, where
// the header places them, hold that count. Anything else leaves the code alone.
struct PrtAdvKeyView {
    LwUInt8 *pHead = nullptr;
    LwInt32 n = 0;
    LwInt32 iParticle = -1;  // the particle block's offset
    LwInt32 aOff[5] = {};
};

bool PrtAdvKeyViewOf(LpPrtStdEmitter *e, const PrtAdvKeyKind &k, PrtAdvKeyView &v) {
    LwInt32 iAt = 0, iSize = 0, iPAt = 0, iPSize = 0;
    if (!e->eClass || !e->pClass || !PrtAdvKeyLook(e->eClass->table, k.iCode, iAt, iSize) ||
        !PrtAdvKeyLook(e->pClass->table, k.iCode, iPAt, iPSize) || iSize < k.iHeader) {
        return false;
    }
    v.pHead = reinterpret_cast<LwUInt8 *>(e) + iAt;
    v.n = PrtAdvKeyCount(v.pHead);
    if (v.n <= 0 || v.n > PrtAdvKeyRoom(k, iSize)) {
        return false;  // no key 0 to start from, or keys past the block
    }
    v.iParticle = iPAt;
    const LwInt32 *off = PrtAdvKeyOffsets(v.pHead);
    for (LwInt32 i = 0; i < 5; ++i) {
        v.aOff[i] = off[i];
        if (k.aElem[i] > 0 && (off[i] < 4 || (off[i] & 3) || int64_t(off[i]) + int64_t(k.aElem[i]) * v.n > iPSize)) {
            return false;
        }
    }
    return true;
}

LwReal *PrtAdvKeyArray(LwUInt8 *p, const PrtAdvKeyView &v, LwInt32 i) {
    return reinterpret_cast<LwReal *>(p + v.iParticle + v.aOff[i]);
}
LwInt32 &PrtAdvKeySegment(LwUInt8 *p, const PrtAdvKeyView &v) { return *reinterpret_cast<LwInt32 *>(p + v.iParticle); }

// Draws key j of a code: its time and its value (up to four components).
void PrtAdvKeyDrawKey(const PrtAdvKeyKind &k, const LwUInt8 *pKeys, LwInt32 j, PrtAdvKeyDraw &r, LwReal &t,
                      LwReal *c) {
    if (k.iCode == PropAdvColourKeys) {
        const auto &key = reinterpret_cast<const LpPrtAdvColourKey *>(pKeys)[j];
        // Key 0 draws from 0 to 1 and stays on the byte scale; later keys draw signed, unbounded.
        t = key.time + key.timeVariation * (j == 0 ? r.Unsigned() : r.Signed());
        const LwReal f = j == 0 ? r.Unsigned() : r.Signed(), f1 = 1.0f - f;
        c[0] = key.colourA.red * f + key.colourB.red * f1;
        c[1] = key.colourA.green * f + key.colourB.green * f1;
        c[2] = key.colourA.blue * f + key.colourB.blue * f1;
        c[3] = key.colourA.alpha * f + key.colourB.alpha * f1;
        if (j == 0) {
            for (LwInt32 i = 0; i < 4; ++i) {
                c[i] = c[i] > 255.0f ? 255.0f : c[i];
            }
        }
    } else if (k.iCode == PropAdvSizeKeys) {
        const auto &key = reinterpret_cast<const LpPrtAdvSizeKey *>(pKeys)[j];
        t = key.time + key.timeVariation * r.Signed();
        const LwReal f = r.Signed();
        c[0] = key.size.x + key.sizeVariation.x * f;
        c[1] = key.size.y + key.sizeVariation.y * f;
    } else {
        const auto &key = reinterpret_cast<const LpPrtAdvUvKey *>(pKeys)[j];
        t = key.time + key.timeVariation * r.Signed();
        c[0] = key.uv0.x + key.uv0Variation.x * r.Signed();
        c[1] = key.uv0.y + key.uv0Variation.y * r.Signed();
        c[2] = key.uv1.x + key.uv1Variation.x * r.Signed();
        c[3] = key.uv1.y + key.uv1Variation.y * r.Signed();
    }
}

void PrtAdvKeyStore(const PrtAdvKeyKind &k, LwUInt8 *p, const PrtAdvKeyView &v, LwInt32 iSeg, const LwReal *ic,
                    const LwReal *sl) {
    for (LwInt32 g = 0; g < k.iGroups; ++g) {
        const PrtAdvKeyGroup &gr = k.aGroup[g];
        LwReal *pI = PrtAdvKeyArray(p, v, gr.iIntercepts) + iSeg * gr.iCount;
        LwReal *pS = PrtAdvKeyArray(p, v, gr.iSlopes) + iSeg * gr.iCount;
        for (LwInt32 c = 0; c < gr.iCount; ++c) {
            pI[c] = ic[gr.iFirst + c];
            pS[c] = sl[gr.iFirst + c];
        }
    }
}

// One segment from (t0, c0) towards (t1, c1): slope over normalised life and intercept at 0.
void PrtAdvKeySegmentOf(LwReal t0, const LwReal *c0, LwReal t1, const LwReal *c1, LwInt32 m, LwReal *ic, LwReal *sl) {
    const LwReal fSpan = t1 - t0;
    const LwReal w = fSpan > 0.0f ? 1.0f / fSpan : 0.0f;
    for (LwInt32 i = 0; i < m; ++i) {
        sl[i] = (c1[i] - c0[i]) * w;
        ic[i] = c0[i] - t0 * sl[i];
    }
}

// The curve of one particle: segments between its drawn keys, the last one
// towards the standard ramp's end, and the standard ramp bent to meet key 0.
void PrtAdvKeyCurve(const PrtAdvKeyKind &k, const PrtAdvKeyView &v, PrtAdvKeyDraw &r, LwUInt8 *p, LwReal fLife,
                    LwReal *S, LwReal *D, LwInt32 m) {
    const LwUInt8 *pKeys = v.pHead + k.iHeader;
    LwReal *pAges = PrtAdvKeyArray(p, v, 0);
    LwReal t0 = 0.0f, c0[4] = {}, tPrev = 0.0f, cPrev[4] = {}, ic[4] = {}, sl[4] = {};
    PrtAdvKeyDrawKey(k, pKeys, 0, r, t0, c0);
    tPrev = t0;
    std::memcpy(cPrev, c0, sizeof(c0));
    for (LwInt32 j = 1; j < v.n; ++j) {
        LwReal t = 0.0f, c[4] = {};
        PrtAdvKeyDrawKey(k, pKeys, j, r, t, c);
        pAges[j - 1] = fLife * tPrev;
        PrtAdvKeySegmentOf(tPrev, cPrev, t, c, m, ic, sl);
        PrtAdvKeyStore(k, p, v, j - 1, ic, sl);
        tPrev = t;
        std::memcpy(cPrev, c, sizeof(c));
    }
    LwReal end[4] = {};
    for (LwInt32 i = 0; i < m; ++i) {
        end[i] = S[i] + D[i];
    }
    pAges[v.n - 1] = fLife * tPrev;
    PrtAdvKeySegmentOf(tPrev, cPrev, 1.0f, end, m, ic, sl);
    PrtAdvKeyStore(k, p, v, v.n - 1, ic, sl);
    PrtAdvKeySegment(p, v) = 0;
    // A first key at or before birth leaves the ramp flat until its segment takes over.
    for (LwInt32 i = 0; i < m; ++i) {
        D[i] = t0 > 0.0f ? (c0[i] - S[i]) / t0 : 0.0f;
    }
}

// The standard particle values a code drives, as reals: start, delta and their count.
bool PrtAdvKeyRamp(const PrtAdvKeyKind &k, LwUInt8 *p, LwReal *&S, LwReal *&D, LwInt32 &m) {
    const LwInt32 iStd = lpPrtAdvGlobals.particleOffsets[k.iStdCacheSlot];
    if (iStd < 0) {
        return false;
    }
    LwUInt8 *b = p + iStd;
    if (k.iStdCacheSlot == 2) {
        auto *c = reinterpret_cast<LpPrtStdParticleColor *>(b);
        S = &c->colourStart.red;
        D = &c->colourDelta.red;
        m = 4;
    } else if (k.iStdCacheSlot == 3) {
        auto *u = reinterpret_cast<LpPrtStdParticleUv *>(b);
        S = u->uvStart;
        D = u->uvDelta;
        m = 4;
    } else {
        auto *s = reinterpret_cast<LpPrtStdParticleSize *>(b);
        S = &s->sizeStart.x;
        D = &s->sizeDelta.x;
        m = 2;
    }
    return true;
}

// The new particles of the last batch, one generator draw spent first; false when nothing is emitted.
bool PrtAdvKeyEmission(LpPrtStdEmitter *e, LpPrtStdEmitterStandard *&s, LpPrtStdParticleBatch *&b) {
    _lpPrtAdvEmitterGetPropOffset(e);
    s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, lpPrtAdvGlobals.emitterOffsets[0]);
    b = e->liveBatches;
    return s && s->time >= s->nextEmitTime && b && b->firstNew >= 0 && b->pClass;
}

// Walks the particles of a batch born in this emission (age exactly 0).
template <typename F>
void PrtAdvKeyForNew(LpPrtStdParticleBatch *b, F &&f) {
    const LwInt32 iHeader = lpPrtAdvGlobals.particleOffsets[1];
    if (iHeader < 0) {
        return;
    }
    LwUInt8 *pFirst = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset;
    for (LwInt32 i = b->firstNew; i < b->numParticles; ++i) {
        LwUInt8 *p = pFirst + i * b->pClass->blockSize;
        const auto *h = reinterpret_cast<const LpPrtStdParticleStandard *>(p + iHeader);
        if (h->age == 0.0f) {
            f(p, h->life);
        }
    }
}

// Walks the living particles of a batch with their age after this step.
template <typename F>
void PrtAdvKeyForLiving(LpPrtStdParticleBatch *b, LwReal dt, F &&f) {
    const LwInt32 iHeader = lpPrtAdvGlobals.particleOffsets[1];
    if (iHeader < 0 || !b->pClass) {
        return;
    }
    LwUInt8 *pFirst = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset;
    for (LwInt32 i = 0; i < b->numParticles; ++i) {
        LwUInt8 *p = pFirst + i * b->pClass->blockSize;
        const auto *h = reinterpret_cast<const LpPrtStdParticleStandard *>(p + iHeader);
        if (h->life > h->age) {
            f(p, h->age + dt);
        }
    }
}

// ---- Creation, streams, clones (shared by both sets) ------------------------------------------------

void PrtAdvKeyCreate(LpPrtStdEmitter *e, const PrtAdvKeyKind &k) {
    LwInt32 iAt = 0, iSize = 0;
    if (!PrtAdvKeyLook(e->eClass->table, k.iCode, iAt, iSize)) {
        return;
    }
    LwUInt8 *pHead = reinterpret_cast<LwUInt8 *>(e) + iAt;
    const LwInt32 n = PrtAdvKeyRoom(k, iSize);
    PrtAdvKeyCount(pHead) = n;
    PrtAdvKeySetKeys(pHead, k);
    PrtAdvKeySetOffsets(pHead, k, n);
}

bool PrtAdvKeyRead(LpPrtStdEmitter *e, const PrtAdvKeyKind &k, LwStream *s) {
    LwInt32 iAt = 0, iSize = 0, iPAt = 0, iPSize = 0;
    if (!PrtAdvKeyLook(e->eClass->table, k.iCode, iAt, iSize)) {
        return true;
    }
    LwInt32 n = 0;
    if (!LwStreamReadInt32(s, &n, 4)) {
        return false;
    }
    // A count the emitter's keys or the particles' arrays cannot hold fails the record.
    if (n < 0 || n > PrtAdvKeyRoom(k, iSize) ||
        (e->pClass && PrtAdvKeyLook(e->pClass->table, k.iCode, iPAt, iPSize) &&
         n > PrtAdvKeyParticleRoom(k, iPSize))) {
        return false;
    }
    LwUInt8 *pHead = reinterpret_cast<LwUInt8 *>(e) + iAt;
    PrtAdvKeyCount(pHead) = n;
    PrtAdvKeySetKeys(pHead, k);
    if (lpPrtStdGlobals.readVersion <= 2) {
        PrtAdvKeySetOffsets(pHead, k, n);
    }
    return n == 0 || LwStreamReadReal(s, reinterpret_cast<LwReal *>(pHead + k.iHeader), LwUInt32(n * k.iKeyBytes));
}

// The count a block writes, or -1 when its keys would come from past the block.
LwInt32 PrtAdvKeyWritable(LpPrtStdEmitter *e, const PrtAdvKeyKind &k, LwUInt8 *&pHead) {
    LwInt32 iAt = 0, iSize = 0;
    if (!PrtAdvKeyLook(e->eClass->table, k.iCode, iAt, iSize)) {
        return -2;
    }
    pHead = reinterpret_cast<LwUInt8 *>(e) + iAt;
    const LwInt32 n = iSize < k.iHeader ? -1 : PrtAdvKeyCount(pHead);
    return n < 0 || n > PrtAdvKeyRoom(k, iSize) ? -1 : n;
}

bool PrtAdvKeyWrite(LpPrtStdEmitter *e, const PrtAdvKeyKind &k, LwStream *s) {
    LwUInt8 *pHead = nullptr;
    const LwInt32 n = PrtAdvKeyWritable(e, k, pHead);
    if (n == -2) {
        return true;
    }
    return n >= 0 && LwStreamWriteInt32(s, &n, 4) &&
           (n == 0 || LwStreamWriteReal(s, reinterpret_cast<const LwReal *>(pHead + k.iHeader),
                                        LwUInt32(n * k.iKeyBytes)));
}

LwInt32 PrtAdvKeySize(LpPrtStdEmitter *e, const PrtAdvKeyKind &k) {
    LwUInt8 *pHead = nullptr;
    const LwInt32 n = PrtAdvKeyWritable(e, k, pHead);
    return n == -2 ? 0 : 4 + (n > 0 ? n : 0) * k.iKeyBytes;
}

bool PrtAdvKeyClone(LpPrtStdEmitter *pSource, LpPrtStdEmitter *pNew, const PrtAdvKeyKind &k) {
    LwUInt8 *pFrom = nullptr;
    LwInt32 iAt = 0, iSize = 0;
    const LwInt32 n = PrtAdvKeyWritable(pSource, k, pFrom);
    if (n == -2 || !PrtAdvKeyLook(pNew->eClass->table, k.iCode, iAt, iSize)) {
        return true;
    }
    if (n < 0 || iSize < k.iHeader || n > PrtAdvKeyRoom(k, iSize)) {
        return false;
    }
    LwUInt8 *pTo = reinterpret_cast<LwUInt8 *>(pNew) + iAt;
    std::memcpy(pTo, pFrom, size_t(k.iHeader + n * k.iKeyBytes));
    PrtAdvKeySetKeys(pTo, k);
    return true;
}

}  // namespace

// ---- Keys set ------------------------------------------------------------------------------------

LpPrtStdEmitter *LpPrtAdvEmtMultiPropCreateCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    for (const PrtAdvKeyKind *k : c_apPrtAdvKeyed) {
        PrtAdvKeyCreate(e, *k);
    }
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtMultiPropEmitCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    LpPrtStdEmitterStandard *s = nullptr;
    LpPrtStdParticleBatch *b = nullptr;
    if (!PrtAdvKeyEmission(e, s, b)) {
        return e;
    }
    PrtAdvKeyDraw r{s->randomSeed};
    r.Signed();  // spent, as every keyed emission does
    PrtAdvKeyView aView[3];
    bool aUse[3];
    for (LwInt32 i = 0; i < 3; ++i) {
        aUse[i] = PrtAdvKeyViewOf(e, *c_apPrtAdvKeyed[i], aView[i]) &&
                  lpPrtAdvGlobals.particleOffsets[c_apPrtAdvKeyed[i]->iStdCacheSlot] >= 0;
    }
    PrtAdvKeyForNew(b, [&](LwUInt8 *p, LwReal fLife) {
        for (LwInt32 i = 0; i < 3; ++i) {
            LwReal *S = nullptr, *D = nullptr;
            LwInt32 m = 0;
            if (aUse[i] && PrtAdvKeyRamp(*c_apPrtAdvKeyed[i], p, S, D, m)) {
                PrtAdvKeyCurve(*c_apPrtAdvKeyed[i], aView[i], r, p, fLife, S, D, m);
            }
        }
    });
    s->randomSeed = r.m_uSeed;
    return e;
}

LpPrtStdParticleBatch *LpPrtAdvPrtMultiPropUpdateCB(LpPrtStdEmitter *e, LpPrtStdParticleBatch *b, void *pData) {
    _lpPrtAdvEmitterGetPropOffset(e);
    const LwReal dt = *static_cast<const LwReal *>(pData);
    PrtAdvKeyView aView[3];
    bool aUse[3];
    for (LwInt32 i = 0; i < 3; ++i) {
        aUse[i] = PrtAdvKeyViewOf(e, *c_apPrtAdvKeyed[i], aView[i]);
    }
    PrtAdvKeyForLiving(b, dt, [&](LwUInt8 *p, LwReal a) {
        for (LwInt32 i = 0; i < 3; ++i) {
            const PrtAdvKeyKind &k = *c_apPrtAdvKeyed[i];
            LwReal *S = nullptr, *D = nullptr;
            LwInt32 m = 0;
            if (!aUse[i] || !PrtAdvKeyRamp(k, p, S, D, m)) {
                continue;
            }
            LwInt32 &rSeg = PrtAdvKeySegment(p, aView[i]);
            const LwInt32 j = rSeg;
            if (LwUInt32(j) >= LwUInt32(aView[i].n) || a < PrtAdvKeyArray(p, aView[i], 0)[j]) {
                continue;
            }
            for (LwInt32 g = 0; g < k.iGroups; ++g) {
                const PrtAdvKeyGroup &gr = k.aGroup[g];
                const LwReal *pI = PrtAdvKeyArray(p, aView[i], gr.iIntercepts) + j * gr.iCount;
                const LwReal *pS = PrtAdvKeyArray(p, aView[i], gr.iSlopes) + j * gr.iCount;
                for (LwInt32 c = 0; c < gr.iCount; ++c) {
                    S[gr.iFirst + c] = pI[c];
                    D[gr.iFirst + c] = pS[c];
                }
            }
            rSeg = j + 1;
        }
    });
    return b;
}

LpPrtStdEmitter *LpPrtAdvEmtMultiPropStreamReadCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    for (const PrtAdvKeyKind *k : c_apPrtAdvKeyed) {
        if (!PrtAdvKeyRead(e, *k, static_cast<LwStream *>(pData))) {
            return nullptr;
        }
    }
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtMultiPropStreamWriteCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    for (const PrtAdvKeyKind *k : c_apPrtAdvKeyed) {
        if (!PrtAdvKeyWrite(e, *k, static_cast<LwStream *>(pData))) {
            return nullptr;
        }
    }
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtMultiPropStreamGetSizeCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    LwInt32 iSize = 0;
    for (const PrtAdvKeyKind *k : c_apPrtAdvKeyed) {
        iSize += PrtAdvKeySize(e, *k);
    }
    *static_cast<LwInt32 *>(pData) = iSize;
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtMultiPropCloneCB(LpAtomic *, LpPrtStdEmitter *pSource, void *pData) {
    auto *n = static_cast<LpPrtStdEmitter *>(pData);
    for (const PrtAdvKeyKind *k : c_apPrtAdvKeyed) {
        if (!PrtAdvKeyClone(pSource, n, *k)) {
            return nullptr;
        }
    }
    return n;
}

// ---- Steps set -----------------------------------------------------------------------------------

LpPrtStdEmitter *LpPrtAdvEmtTexStepCreateCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    PrtAdvKeyCreate(e, c_kPrtAdvSteps);
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtTexStepEmitCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    LpPrtStdEmitterStandard *s = nullptr;
    LpPrtStdParticleBatch *b = nullptr;
    if (!PrtAdvKeyEmission(e, s, b)) {
        return e;
    }
    PrtAdvKeyDraw r{s->randomSeed};
    r.Signed();
    PrtAdvKeyView v;
    const LwInt32 iUv = lpPrtAdvGlobals.particleOffsets[3];
    if (PrtAdvKeyViewOf(e, c_kPrtAdvSteps, v) && iUv >= 0) {
        const auto *pKeys = reinterpret_cast<const LpPrtAdvUvKey *>(v.pHead + c_kPrtAdvSteps.iHeader);
        PrtAdvKeyForNew(b, [&](LwUInt8 *p, LwReal fLife) {
            LwReal *pAges = PrtAdvKeyArray(p, v, 0), *pUv0 = PrtAdvKeyArray(p, v, 1), *pUv1 = PrtAdvKeyArray(p, v, 3);
            for (LwInt32 j = 0; j < v.n; ++j) {
                LwReal t = 0.0f, c[4] = {};
                PrtAdvKeyDrawKey(c_kPrtAdvUvKeys, reinterpret_cast<const LwUInt8 *>(pKeys), j, r, t, c);
                pAges[j] = fLife * t;
                pUv0[2 * j] = c[0];
                pUv0[2 * j + 1] = c[1];
                pUv1[2 * j] = c[2];
                pUv1[2 * j + 1] = c[3];
            }
            PrtAdvKeySegment(p, v) = 0;
            std::memset(reinterpret_cast<LpPrtStdParticleUv *>(p + iUv)->uvDelta, 0, 4 * sizeof(LwReal));
        });
    }
    s->randomSeed = r.m_uSeed;
    return e;
}

LpPrtStdParticleBatch *LpPrtAdvPrtTexStepUpdateCB(LpPrtStdEmitter *e, LpPrtStdParticleBatch *b, void *pData) {
    _lpPrtAdvEmitterGetPropOffset(e);
    const LwReal dt = *static_cast<const LwReal *>(pData);
    PrtAdvKeyView v;
    const LwInt32 iUv = lpPrtAdvGlobals.particleOffsets[3];
    if (!PrtAdvKeyViewOf(e, c_kPrtAdvSteps, v) || iUv < 0) {
        return b;
    }
    PrtAdvKeyForLiving(b, dt, [&](LwUInt8 *p, LwReal a) {
        LwInt32 &rStep = PrtAdvKeySegment(p, v);
        const LwInt32 j = rStep;
        if (LwUInt32(j) >= LwUInt32(v.n) || a < PrtAdvKeyArray(p, v, 0)[j]) {
            return;
        }
        LwReal *pStart = reinterpret_cast<LpPrtStdParticleUv *>(p + iUv)->uvStart;
        std::memcpy(pStart, PrtAdvKeyArray(p, v, 1) + 2 * j, 2 * sizeof(LwReal));
        std::memcpy(pStart + 2, PrtAdvKeyArray(p, v, 3) + 2 * j, 2 * sizeof(LwReal));
        rStep = j + 1;
    });
    return b;
}

LpPrtStdEmitter *LpPrtAdvEmtTexStepStreamReadCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    return PrtAdvKeyRead(e, c_kPrtAdvSteps, static_cast<LwStream *>(pData)) ? e : nullptr;
}

LpPrtStdEmitter *LpPrtAdvEmtTexStepStreamWriteCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    return PrtAdvKeyWrite(e, c_kPrtAdvSteps, static_cast<LwStream *>(pData)) ? e : nullptr;
}

LpPrtStdEmitter *LpPrtAdvEmtTexStepStreamGetSizeCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    *static_cast<LwInt32 *>(pData) = PrtAdvKeySize(e, c_kPrtAdvSteps);
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtTexStepCloneCB(LpAtomic *, LpPrtStdEmitter *pSource, void *pData) {
    auto *n = static_cast<LpPrtStdEmitter *>(pData);
    return PrtAdvKeyClone(pSource, n, c_kPrtAdvSteps) ? n : nullptr;
}

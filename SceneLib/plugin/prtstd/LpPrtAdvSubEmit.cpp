// Sub-emission: the particles of one emitter make another emitter of the
// same atomic emit, each at ages drawn at its birth, from the particle's tank
// position and turned along its velocity. The emitter atomic's frame is
// borrowed for the turn and given back as it was; the sub-emitter's timing is
// borrowed for the emission and restored.
#include <cmath>

#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwFrame.h"

namespace {

struct PrtAdvSubDraw {
    LwUInt32 m_uSeed;
    LwReal Signed() { return _lpPrtStdRandSigned(m_uSeed = _lpPrtStdRandNext(m_uSeed)); }
};

LpPrtAdvSubEmission *PrtAdvSubBlock(LpPrtStdEmitter *e) {
    return _lpPrtStdBlock<LpPrtAdvSubEmission>(e, LpPrtStdPropTabGetPropOffset(e->eClass->table, PropAdvSubEmission));
}

// Whether an emitter is still one of the atomic's: a destroyed one is not,
// and its address is only compared, never followed.
bool PrtAdvSubInRing(const LpAtomic *a, const LpPrtStdEmitter *pSub) {
    bool bFound = false;
    _lpPrtStdRingForAll(LpPrtStdAtomicGetEmitter(a), [&](LpPrtStdEmitter *x) { return !(bFound = x == pSub); });
    return bFound;
}

LwV3d PrtAdvSubCross(const LwV3d &a, const LwV3d &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The turn of a particle: at along its velocity, right and up from the unit
// axis of at's smallest component (right is not normalised).
void PrtAdvSubFrame(const LwV3d &vVelocity, LwMatrix &m) {
    LwV3d at = vVelocity;
    LwV3dNormalize(&at, &at);
    const LwReal ax = std::fabs(at.x), ay = std::fabs(at.y), az = std::fabs(at.z);
    LwV3d h = ax <= ay ? LwV3d{1, 0, 0} : LwV3d{0, 1, 0};
    if (az < (ax <= ay ? ax : ay)) {
        h = {0, 0, 1};
    }
    m.right = PrtAdvSubCross(h, at);
    m.up = PrtAdvSubCross(at, m.right);
    m.at = at;
    m.flags = 0;  // neither orthonormal nor identity
}

}  // namespace

LpPrtStdEmitter *LpPrtAdvEmtPrtEmtEmitCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    _lpPrtAdvEmitterGetPropOffset(e);
    const LpPrtAdvGlobals &g = lpPrtAdvGlobals;
    const auto *se = _lpPrtStdBlock<LpPrtAdvSubEmission>(e, g.emitterOffsets[6]);
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, g.emitterOffsets[0]);
    LpPrtStdParticleBatch *b = e->liveBatches;
    const LwInt32 iSub = g.particleOffsets[7], iHeader = g.particleOffsets[1];
    if (!se || !s || iSub < 0 || iHeader < 0 || !b || b->firstNew < 0 || !b->pClass) {
        return e;
    }
    PrtAdvSubDraw r{s->randomSeed};
    LwUInt8 *pFirst = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset;
    for (LwInt32 i = b->firstNew; i < b->numParticles; ++i) {
        LwUInt8 *p = pFirst + i * b->pClass->blockSize;
        const auto *h = reinterpret_cast<const LpPrtStdParticleStandard *>(p + iHeader);
        auto *ps = reinterpret_cast<LpPrtAdvParticleSubEmission *>(p + iSub);
        ps->nextSubEmitAge = h->age + se->firstEmitDelay + se->firstEmitDelayVariation * r.Signed();
        ps->subEmitInterval = se->repeatInterval + se->repeatIntervalVariation * r.Signed();
    }
    s->randomSeed = r.m_uSeed;
    return e;
}

LpPrtStdParticleBatch *LpPrtAdvPrtEmtUpdateCB(LpPrtStdEmitter *e, LpPrtStdParticleBatch *b, void *pData) {
    _lpPrtAdvEmitterGetPropOffset(e);
    LpPrtAdvGlobals &g = lpPrtAdvGlobals;
    LpAtomic *a = e->atomic;
    auto *se = _lpPrtStdBlock<LpPrtAdvSubEmission>(e, g.emitterOffsets[6]);
    if (!se || !a) {
        return b;
    }
    // A sub-emitter no longer in the ring (destroyed, or moved away) is never driven.
    if (!se->subEmitter || !PrtAdvSubInRing(a, se->subEmitter)) {
        se->subEmitter = e->next;
    }
    LpPrtStdEmitter *pSub = se->subEmitter;
    // An emitter bound to itself (alone in its ring) is never driven: its
    // update inside its own particle pass would lock its tank again under the
    // pass and emit into batches the pass is moving, past the tank's entries.
    if (pSub == e) {
        return b;
    }
    LpPrtStdPropertyTable *pSubTable = pSub && pSub->eClass ? pSub->eClass->table : nullptr;
    if (pSubTable != g.subEmitterPropTab) {
        g.subEmitterPropTab = pSubTable;
        g.subEmitterBasicsOffset = pSubTable ? LpPrtStdPropTabGetPropOffset(pSubTable, PropEmitterBasics) : -1;
    }
    auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, g.emitterOffsets[4]);
    LwFrame *f = LpAtomicGetFrame(a);
    auto *ss = pSub ? _lpPrtStdBlock<LpPrtStdEmitterStandard>(pSub, g.subEmitterBasicsOffset) : nullptr;
    // The positions come from the tank and the heading from the velocity: without either, no sub-emission.
    const LwInt32 iSub = g.particleOffsets[7], iHeader = g.particleOffsets[1], iVel = g.particleOffsets[5];
    if (!t || !t->basePieces || !(t->pieces & lpPTANKDFLAGPOSITION) || !f || !ss || iSub < 0 || iHeader < 0 ||
        iVel < 0 || !b->pClass) {
        return b;
    }
    const LwInt32 iSlot = __builtin_popcount(t->pieces & (lpPTANKDFLAGPOSITION - 1));
    const LwUInt8 *pPos = t->basePieces[iSlot];
    const LwInt32 iStride = t->strides[iSlot];

    LwMatrix *pOwn = LwFrameGetMatrix(f);
    const LwMatrix kSaved = *pOwn;
    LwUInt8 *pFirst = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset;
    for (LwInt32 i = 0; i < b->numParticles; ++i, pPos += iStride) {
        LwUInt8 *p = pFirst + i * b->pClass->blockSize;
        const auto *h = reinterpret_cast<const LpPrtStdParticleStandard *>(p + iHeader);
        auto *ps = reinterpret_cast<LpPrtAdvParticleSubEmission *>(p + iSub);
        if (!(h->life > h->age && ps->nextSubEmitAge < h->age)) {
            continue;
        }
        PrtAdvSubFrame(*reinterpret_cast<const LwV3d *>(p + iVel), *pOwn);
        pOwn->pos = *reinterpret_cast<const LwV3d *>(pPos);
        LwFrameUpdateObjects(f);
        ss->frameMatrix = LwFrameGetLTM(f);
        const LwReal fTime = ss->time, fNext = ss->nextEmitTime;
        ss->time = ss->nextEmitTime = h->age;
        pSub->flags = (pSub->flags & ~0x128u) | 0x108u;
        _lpPrtStdEmitterUpdate(a, pSub, pData);  // a failing sub-emitter does not stop its driver
        pSub->flags = (pSub->flags & ~0x128u) | 0x20u;
        ss->time = fTime;
        ss->nextEmitTime = fNext;
        ps->nextSubEmitAge += ps->subEmitInterval;
    }
    *pOwn = kSaved;
    LwFrameUpdateObjects(f);
    LwFrameUpdateObjects(f);
    LwFrameGetLTM(f);
    _lpPrtStdEmitterGetPropOffset(e);
    return b;
}

LpPrtStdEmitter *LpPrtAdvEmtPrtEmtStreamReadCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    LpPrtAdvSubEmission *se = PrtAdvSubBlock(e);
    return !se || LwStreamReadReal(static_cast<LwStream *>(pData), &se->firstEmitDelay, 16) ? e : nullptr;
}

LpPrtStdEmitter *LpPrtAdvEmtPrtEmtStreamWriteCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    const LpPrtAdvSubEmission *se = PrtAdvSubBlock(e);
    return !se || LwStreamWriteReal(static_cast<LwStream *>(pData), &se->firstEmitDelay, 16) ? e : nullptr;
}

LpPrtStdEmitter *LpPrtAdvEmtPrtEmtStreamGetSizeCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    *static_cast<LwInt32 *>(pData) = PrtAdvSubBlock(e) ? 16 : 0;
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtPrtEmtCloneCB(LpAtomic *, LpPrtStdEmitter *pSource, void *pData) {
    auto *n = static_cast<LpPrtStdEmitter *>(pData);
    const LpPrtAdvSubEmission *s = PrtAdvSubBlock(pSource);
    LpPrtAdvSubEmission *d = PrtAdvSubBlock(n);
    if (s && d) {
        d->firstEmitDelay = s->firstEmitDelay;
        d->firstEmitDelayVariation = s->firstEmitDelayVariation;
        d->repeatInterval = s->repeatInterval;
        d->repeatIntervalVariation = s->repeatIntervalVariation;
        d->subEmitter = nullptr;
    }
    return n;
}

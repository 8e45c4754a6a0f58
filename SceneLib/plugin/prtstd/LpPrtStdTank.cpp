// The link from an emitter to the particle tank it fills: creating the tank
// from the emitter's blocks, locking every piece into the slot arrays the
// update writes through, and releasing the tank with its frame.
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// Reads the shared offset table, so _lpPrtStdEmitterGetPropOffset has to run for this emitter
// first; the callers below do that on entry.
LpPrtStdEmitterPTank *PrtStdTankBlock(LpPrtStdEmitter *e) {
    return _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, lpPrtStdGlobals.emitterOffsets[PrtStdEOffTank]);
}

}  // namespace

// Zeroing leaves the atomic and slot arrays null, which _lpPrtStdPTankDtor and the lazy creation
// in LpPrtStdEmitterCreatePTank both test for. The all-ones masks select every piece until
// something narrows them.
LpPrtStdEmitterPTank *_lpPrtStdPTankCtor(LpPrtStdEmitterPTank *t) {
    std::memset(static_cast<void *>(t), 0, sizeof(*t));
    t->rewritePieces = t->emitPieces = 0xFFFFFFFFu;
    t->sourceBlend = t->destinationBlend = 2;
    t->vertexAlphaOn = 1;
    return t;
}

// The frame is read from the atomic before detaching, since afterwards the parent link no longer
// leads to it. Clearing the fields lets the block take a new tank later.
LpPrtStdEmitterPTank *_lpPrtStdPTankDtor(LpPrtStdEmitterPTank *t) {
    if (LpAtomic *a = t->atomic) {
        auto *f = static_cast<LwFrame *>(a->object.object.parent);
        LpAtomicSetFrame(a, nullptr);
        a->object.object.internalFlags |= 0x01;
        if (f) {
            LwFrameDestroy(f);
        }
        LpAtomicDestroy(a);
    }
    // One free releases all three slot arrays, because currentPieces and strides point into the
    // block that basePieces owns.
    LwFree(t->basePieces);
    t->atomic = nullptr;
    t->maxCount = 0;
    t->basePieces = t->currentPieces = nullptr;
    t->strides = nullptr;
    return t;
}

// Copies settings only. The atomic and slot arrays stay with the source, so two emitters never
// free the same tank; a clone whose atomic is null gets its own from LpPrtStdEmitterCreatePTank.
LpPrtStdEmitterPTank *_lpPrtStdPTankClone(LpPrtStdEmitterPTank *d, const LpPrtStdEmitterPTank *s) {
    d->pieces = s->pieces;
    d->platformFlags = s->platformFlags;
    d->maxCount = s->maxCount;
    d->rewritePieces = s->rewritePieces;
    d->emitPieces = s->emitPieces;
    d->sourceBlend = s->sourceBlend;
    d->destinationBlend = s->destinationBlend;
    d->vertexAlphaOn = s->vertexAlphaOn;
    return d;
}

// Null means only that the allocation failed. Having no atomic or no pieces counts as success and
// leaves the arrays null.
LpPrtStdEmitterPTank *_lpPrtStdPTankCreateDataPtr(LpPrtStdEmitterPTank *t) {
    LwFree(t->basePieces);
    t->basePieces = t->currentPieces = nullptr;
    t->strides = nullptr;
    if (!t->atomic) {
        return t;
    }
    const LwInt32 n = LpPTankAtomicGetDataFormat(t->atomic)->numPieces;
    if (n <= 0) {
        return t;
    }
    // One block holds both pointer arrays and then the strides, pointers first so that they stay
    // aligned. With 8-byte pointers and n = 3 it is 60 bytes: bases at 0, currents at 24, strides
    // at 48.
    auto *p = static_cast<LwUInt8 **>(LwMalloc((2 * sizeof(void *) + sizeof(LwInt32)) * size_t(n), 0x30130));
    if (!p) {
        return nullptr;
    }
    t->basePieces = p;
    t->currentPieces = p + n;
    t->strides = reinterpret_cast<LwInt32 *>(p + 2 * n);
    return t;
}

// Rebuilds pieces from the locks that succeed, so the mask and the slot arrays agree afterwards.
LpPrtStdEmitterPTank *_lpPrtStdPTankGetDataPtr(LpPrtStdEmitterPTank *t) {
    t->pieces = 0;
    if (!t->atomic || !t->basePieces) {
        return t;
    }
    const LwInt32 n = LpPTankAtomicGetDataFormat(t->atomic)->numPieces;
    LwInt32 iSlot = 0;
    // Slots fill in ascending bit order, which PrtStdUpdateSlot relies on to find a piece again.
    // If bits 0 and 3 lock, they take slots 0 and 1 and pieces becomes 9. Stopping at n keeps the
    // writes inside the arrays.
    for (LwUInt32 uBit = 0; uBit < 32 && iSlot < n; ++uBit) {
        LpPTankPiece piece;
        if (LpPTankAtomicLock(t->atomic, &piece, 1u << uBit, lpPTANKLOCKFORWRITE)) {
            t->basePieces[iSlot] = t->currentPieces[iSlot] = static_cast<LwUInt8 *>(piece.data);
            t->strides[iSlot] = piece.stride;
            t->pieces |= 1u << uBit;
            ++iSlot;
        }
    }
    return t;
}

// Refuses an emitter that already has a tank. Both counts start at zero, so whatever the tank held
// before is not drawn as particles.
LpPrtStdEmitter *LpPrtStdEmitterLinkPTank(LpPrtStdEmitter *e, LpAtomic *pTank) {
    _lpPrtStdEmitterGetPropOffset(e);
    LpPrtStdEmitterPTank *t = PrtStdTankBlock(e);
    if (!t || t->atomic || !pTank) {
        return nullptr;
    }
    LpPTankAtomicData *r = _lpPTankAtomicRecord(pTank);
    if (!r) {
        return nullptr;
    }
    t->maxCount = r->maxCount;
    t->atomic = pTank;
    t->pieces = r->data.format.contentFlags;
    t->platformFlags = 0;
    t->count = 0;
    r->activeCount = 0;
    r->instanceFlags |= lpPTANKIFLAGACTIVECOUNT;
    return _lpPrtStdPTankCreateDataPtr(t) ? e : nullptr;
}

// Can be called repeatedly: an existing tank is kept, and only missing slot arrays are made again.
LpPrtStdEmitter *LpPrtStdEmitterCreatePTank(LpPrtStdEmitter *e) {
    _lpPrtStdEmitterGetPropOffset(e);
    const LwInt32 *off = lpPrtStdGlobals.emitterOffsets;
    LpPrtStdEmitterPTank *t = PrtStdTankBlock(e);
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, off[PrtStdEOffBasics]);
    if (!t || !s) {
        return nullptr;
    }
    if (t->atomic) {
        if (!t->basePieces && !_lpPrtStdPTankCreateDataPtr(t)) {
            return nullptr;
        }
        return e;
    }
    // An emitter has either matrix or position entries. Size and rotation pieces are added only
    // for positions, so a matrix tank takes the constant size below.
    LwUInt32 f = off[PrtStdEOffMatrix] >= 0 ? lpPTANKDFLAGMATRIX : lpPTANKDFLAGPOSITION;
    if (off[PrtStdEOffColour] >= 0) {
        f |= lpPTANKDFLAGPRTCOLOR;
    }
    if (s->texture) {
        f |= off[PrtStdEOffUv] >= 0 ? lpPTANKDFLAGVTX2TEXCOORDS : lpPTANKDFLAGCNSVTX2TEXCOORDS;
    }
    // The constant rotation bit is cleared first and set again only when this tank uses it, since
    // the constructor's all-ones mask would otherwise leave it on.
    t->rewritePieces &= ~lpPTANKDFLAGCNS2DROTATE;
    if (f & lpPTANKDFLAGPOSITION) {
        if (off[PrtStdEOffSize] >= 0) {
            f |= lpPTANKDFLAGSIZE;
        }
        if (off[PrtStdEOffSpin] >= 0) {
            f |= lpPTANKDFLAG2DROTATE;
        } else if (s->spinSpeed > 0.00001f || s->spinSpeed < -0.00001f) {
            f |= lpPTANKDFLAGCNS2DROTATE;
            t->rewritePieces |= lpPTANKDFLAGCNS2DROTATE;
        }
    }
    LpAtomic *a = LpPTankAtomicCreate(s->maxParticles, f, t->platformFlags);
    if (!a) {
        return nullptr;
    }
    LwFrame *fr = LwFrameCreate();
    if (!fr) {
        LpAtomicDestroy(a);
        return nullptr;
    }
    LwMatrix *m = LwFrameGetMatrix(fr);
    LwMatrixSetIdentity(m);
    m->flags |= 0x20003;
    LpAtomicSetFrame(a, fr);
    a->object.object.internalFlags |= 0x01;
    LpPTankAtomicData *r = _lpPTankAtomicRecord(a);
    r->data.constantCenter.x = r->data.constantCenter.y = -0.0f;
    r->instanceFlags |= lpPTANKDFLAGCNSCENTER;
    // Whatever has no piece per particle gets one constant value for the whole tank, here and in
    // the two cases below.
    if (!(f & lpPTANKDFLAGPRTCOLOR)) {
        LpPTankAtomicSetConstantColor(a, &s->particleColour);
    }
    if (f & lpPTANKDFLAGCNSVTX2TEXCOORDS) {
        r->data.constantTexCoords[0] = {s->texCoords[0], s->texCoords[1]};
        r->data.constantTexCoords[1] = {s->texCoords[2], s->texCoords[3]};
        r->instanceFlags |= lpPTANKDFLAGCNSVTX2TEXCOORDS;
    }
    if (!(f & lpPTANKDFLAGSIZE)) {
        r->data.constantSize = s->particleSize;
        r->instanceFlags |= lpPTANKDFLAGCNSSIZE;
    }
    if (s->texture) {
        LpPTankAtomicSetTexture(a, s->texture);
    }
    // Linking zeroes platformFlags, so the value the tank was created with is kept here and put
    // back afterwards.
    const LwUInt32 uPlatform = t->platformFlags;
    if (!LpPrtStdEmitterLinkPTank(e, a)) {
        // The link refused the tank: it goes, with its frame, rather than leak.
        LpPrtStdEmitterPTank tmp;
        // A temporary block lets the destructor do the release; constructing it first gives it
        // null arrays to free.
        _lpPrtStdPTankCtor(&tmp);
        tmp.atomic = a;
        _lpPrtStdPTankDtor(&tmp);
        // The link stores the atomic before it allocates the arrays, so a failed allocation would
        // leave this pointing at the destroyed tank.
        t->atomic = nullptr;
        return nullptr;
    }
    t->platformFlags = uPlatform;
    r->data.sourceBlend = t->sourceBlend;
    r->data.destinationBlend = t->destinationBlend;
    r->instanceFlags |= lpPTANKIFLAGBLENDMODES;
    r->data.vertexAlphaOn = t->vertexAlphaOn;
    return e;
}

LpPrtStdEmitter *_lpPrtStdEmitterDestroyPTank(LpPrtStdEmitter *e) {
    _lpPrtStdEmitterGetPropOffset(e);
    if (LpPrtStdEmitterPTank *t = PrtStdTankBlock(e)) {
        _lpPrtStdPTankDtor(t);
    }
    return e;
}

// Reads into a local array first, so a failed read leaves the block unchanged. The order must
// match the writer's.
LwStream *_lpPrtStdPTankStreamRead(LwStream *pStream, LpPrtStdEmitterPTank *t) {
    LwInt32 a[5];
    if (!LwStreamReadInt32(pStream, a, sizeof(a))) {
        return nullptr;
    }
    t->rewritePieces = LwUInt32(a[0]);
    t->emitPieces = LwUInt32(a[1]);
    t->sourceBlend = a[2];
    t->destinationBlend = a[3];
    t->vertexAlphaOn = a[4];
    return pStream;
}

LwStream *_lpPrtStdPTankStreamWrite(LwStream *pStream, const LpPrtStdEmitterPTank *t) {
    const LwInt32 a[5] = {LwInt32(t->rewritePieces), LwInt32(t->emitPieces), t->sourceBlend, t->destinationBlend,
                          t->vertexAlphaOn};
    return LwStreamWriteInt32(pStream, a, sizeof(a));
}

// Five 32-bit values of 4 bytes each; it has to change together with the reader and writer.
LwInt32 _lpPrtStdPTankStreamGetSize() { return 20; }

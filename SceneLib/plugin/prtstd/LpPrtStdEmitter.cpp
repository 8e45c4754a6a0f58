// Emitters and their particle batches: construction through the class's
// callback sets, cloning without particles, the particle class and batch
// capacity, and the live and spare batch rings (spares are reused first).
#include <cstdint>
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

constexpr LwUInt32 c_uPrtStdEmitterHint = 0x30130;

// Runs one slot of every set in order; false at the first that does not
// answer its object.
template <typename Set, typename Slot, typename Object, typename... Args>
bool PrtStdRunSets(const Set *pSets, LwInt32 iCount, Slot Set::*pSlot, Object *pObject, Args... args) {
    for (LwInt32 i = 0; i < iCount; ++i) {
        // An empty slot counts as success. The extra arguments go in front of the object, which
        // lets one helper serve both callback shapes: atomic, emitter, data and emitter, batch,
        // data. The data argument is null for callbacks run through here.
        if (Slot fp = pSets[i].*pSlot; fp && fp(args..., pObject, nullptr) != pObject) {
            return false;
        }
    }
    return true;
}

// Passes a null emitter, so a batch's onDestroy has to work from the batch alone.
bool PrtStdBatchDestroyCallBacks(LpPrtStdParticleBatch *b) {
    const LpPrtStdPClass *c = b->pClass;
    return PrtStdRunSets(c->callBackSets, c->callBackSetCount, &LpPrtStdPClassCallBackSet::onDestroy, b,
                         static_cast<LpPrtStdEmitter *>(nullptr));
}

// Clears the header but not the particle data behind it, and runs no callbacks. A live batch
// therefore needs its onDestroy run first, while a spare has already had it.
void PrtStdBatchFree(LpPrtStdParticleBatch *b) {
    std::memset(static_cast<void *>(b), 0, sizeof(LpPrtStdParticleBatch));
    LwFree(b);
}

}  // namespace

// ---- Emitters ---------------------------------------------------------------------------------

LpPrtStdEmitter *_lpPrtStdEmitterCtor(LpPrtStdEmitter *e, void *pData) {
    // The caller must have set eClass: the block clear, the tank set-up and the callbacks all
    // depend on it.
    LpPrtStdEClass *c = e->eClass;
    // An emitter starts as a ring of one, so ring walks and inserts work on it at once.
    e->next = e;
    e->flags = 0;
    e->atomic = nullptr;
    e->numParticles = 0;
    e->maxParticlesPerBatch = 0;
    e->pClass = nullptr;
    e->spareBatches = nullptr;
    e->liveBatches = nullptr;
    e->boundRadius = 0.0f;
    // blockSize is measured from the start of the emitter, header included, so only the bytes
    // after the header are cleared. The test also keeps the unsigned subtraction from wrapping
    // when the block is no larger than the header.
    if (c->blockSize > LwInt32(sizeof(LpPrtStdEmitter))) {
        std::memset(reinterpret_cast<LwUInt8 *>(e) + sizeof(LpPrtStdEmitter), 0,
                    size_t(c->blockSize) - sizeof(LpPrtStdEmitter));
    }
    // The tank is set up before the callbacks, so an onCreate finds it ready.
    if (c->table) {
        const LwInt32 iTank = LpPrtStdPropTabGetPropOffset(c->table, PropEmitterTankLink);
        if (iTank >= 0) {
            _lpPrtStdPTankCtor(_lpPrtStdBlock<LpPrtStdEmitterPTank>(e, iTank));
        }
    }
    for (LwInt32 i = 0; i < c->callBackSetCount; ++i) {
        LpPrtStdEmitterCallBack fp = c->callBackSets[i].onCreate;
        // If set 2 refuses, the onDestroy of sets 0 and 1 runs in that order, but not that of set
        // 2. A failing onCreate must therefore undo its own partial work.
        if (fp && fp(nullptr, e, pData) != e) {
            // Sets whose creation ran are undone before the emitter goes.
            for (LwInt32 j = 0; j < i; ++j) {
                if (LpPrtStdEmitterCallBack fpDestroy = c->callBackSets[j].onDestroy) {
                    fpDestroy(nullptr, e, nullptr);
                }
            }
            return nullptr;
        }
    }
    return e;
}

LpPrtStdEmitter *LpPrtStdEmitterCreate(LpPrtStdEClass *pClass, void *pData) {
    if (!pClass || pClass->blockSize < 0) {
        return nullptr;
    }
    // Room for the header even when the class's table forgot it.
    auto *e = static_cast<LpPrtStdEmitter *>(
        LwMalloc(size_t(pClass->blockSize) + sizeof(LpPrtStdEmitter), c_uPrtStdEmitterHint));
    if (!e) {
        return nullptr;
    }
    e->eClass = pClass;
    // The emitter holds one reference on its class, given back by the destructor or by the failure
    // path below.
    ++pClass->referenceCount;
    if (!_lpPrtStdEmitterCtor(e, pData)) {
        // A failed creation frees what it made instead of leaving it behind.
        LpPrtStdEClassDestroy(pClass);
        LwFree(e);
        return nullptr;
    }
    return e;
}

// Particles go first, while the header still leads to the batches and to the class. If an
// onDestroy refuses, the answer is null and the emitter keeps its memory and its class references,
// but its particles are already gone.
LpPrtStdEmitter *_lpPrtStdEmitterDtor(LpPrtStdEmitter *e) {
    LpPrtStdEmitterDestroyParticleBatch(e);
    LpPrtStdEClass *c = e->eClass;
    if (!PrtStdRunSets(c->callBackSets, c->callBackSetCount, &LpPrtStdEClassCallBackSet::onDestroy, e,
                       static_cast<LpAtomic *>(nullptr))) {
        return nullptr;
    }
    // Read before the header is cleared, because the reference on the particle class still has to
    // be given back afterwards.
    LpPrtStdPClass *p = e->pClass;
    std::memset(static_cast<void *>(e), 0, sizeof(LpPrtStdEmitter));
    if (c->table) {
        // The header is blank by now, so the tank is found through the class saved in c. That is
        // also why the class is released only after this step.
        const LwInt32 iTank = LpPrtStdPropTabGetPropOffset(c->table, PropEmitterTankLink);
        if (iTank >= 0) {
            _lpPrtStdPTankDtor(_lpPrtStdBlock<LpPrtStdEmitterPTank>(e, iTank));
        }
    }
    LpPrtStdEClassDestroy(c);
    if (p) {
        LpPrtStdPClassDestroy(p);
    }
    return e;
}

// Answers 0 without freeing when a callback refuses. The caller still owns the memory then;
// LpPrtStdEmitterClone frees it directly in that case.
LwInt32 LpPrtStdEmitterDestroy(LpPrtStdEmitter *pEmitter) {
    if (!_lpPrtStdEmitterDtor(pEmitter)) {
        return 0;
    }
    LwFree(pEmitter);
    return 1;
}

LpPrtStdEmitter *_lpPrtStdEmitterCopy(LpPrtStdEmitter *pNew, LpPrtStdEmitter *pSource) {
    pNew->flags = pSource->flags;
    if (pSource->pClass && !LpPrtStdEmitterSetPClass(pNew, pSource->pClass, pSource->maxParticlesPerBatch)) {
        return nullptr;
    }
    const LpPrtStdEClass *c = pSource->eClass;
    for (LwInt32 i = 0; i < c->callBackSetCount; ++i) {
        LpPrtStdEmitterCallBack fp = c->callBackSets[i].onClone;
        // Unlike the other emitter slots, onClone must answer the new emitter, which arrives as
        // the data argument, and not the emitter argument, which is the source.
        if (fp && fp(pSource->atomic, pSource, pNew) != pNew) {
            return nullptr;
        }
    }
    return pNew;
}

// The clone is a ring of one with no atomic and no batches. A source without a particle class
// gives a clone without one.
LpPrtStdEmitter *LpPrtStdEmitterClone(LpPrtStdEmitter *pEmitter) {
    LpPrtStdEmitter *pNew = LpPrtStdEmitterCreate(pEmitter->eClass, nullptr);
    if (pNew && !_lpPrtStdEmitterCopy(pNew, pEmitter)) {
        if (!LpPrtStdEmitterDestroy(pNew)) {
            LwFree(pNew);
        }
        return nullptr;
    }
    return pNew;
}

LpPrtStdEmitter *LpPrtStdEmitterSetPClass(LpPrtStdEmitter *pEmitter, LpPrtStdPClass *pClass, LwInt32 iMaxPerBatch) {
    if (!pClass) {
        return nullptr;
    }
    // The new reference is taken before the old one is released. Setting the same class again
    // takes its count from 1 to 2 and back to 1, never through 0.
    ++pClass->referenceCount;
    if (pEmitter->pClass) {
        // Existing batches, spares included, were sized for the old class and capacity, so they
        // cannot be carried over.
        LpPrtStdEmitterDestroyParticleBatch(pEmitter);
        LpPrtStdPClassDestroy(pEmitter->pClass);
    }
    pEmitter->pClass = pClass;
    pEmitter->maxParticlesPerBatch = iMaxPerBatch;
    return pEmitter;
}

LpPrtStdEmitter *LpPrtStdEmitterGetPClass(LpPrtStdEmitter *pEmitter, LpPrtStdPClass **ppClass, LwInt32 *piMaxPerBatch) {
    *ppClass = pEmitter->pClass;
    *piMaxPerBatch = pEmitter->maxParticlesPerBatch;
    // The class handed out is borrowed: no reference is added for the caller.
    return pEmitter;
}

LpPrtStdEmitter *LpPrtStdEmitterAddEmitter(LpPrtStdEmitter *pMember, LpPrtStdEmitter *pEmitter) {
    // Overwrites the next pointer of pEmitter, so pEmitter must not be part of another ring; rings
    // are not merged.
    return _lpPrtStdRingInsertAfter(pMember, pEmitter);
}

LpPrtStdEmitter *LpPrtStdEmitterDefaultCB(LpAtomic *, LpPrtStdEmitter *pEmitter, void *) { return pEmitter; }
LpPrtStdParticleBatch *LpPrtStdParticleDefaultCB(LpPrtStdEmitter *, LpPrtStdParticleBatch *pBatch, void *) {
    return pBatch;
}

// ---- Batches -----------------------------------------------------------------------------------

LpPrtStdParticleBatch *_lpPrtStdParticleBatchCtor(LpPrtStdParticleBatch *b) {
    // Also runs on reused spares, so it resets only what changes in use. The class, capacity and
    // data offset stay as LpPrtStdParticleBatchCreate set them.
    b->next = b;
    b->numParticles = 0;
    b->firstNew = 0;
    const LpPrtStdPClass *c = b->pClass;
    const bool bOk = PrtStdRunSets(c->callBackSets, c->callBackSetCount, &LpPrtStdPClassCallBackSet::onCreate, b,
                                   static_cast<LpPrtStdEmitter *>(nullptr));
    return bOk ? b : nullptr;
}

LpPrtStdParticleBatch *_lpPrtStdParticleBatchDtor(LpPrtStdParticleBatch *b) {
    return PrtStdBatchDestroyCallBacks(b) ? b : nullptr;
}

LpPrtStdParticleBatch *LpPrtStdParticleBatchCreate(LpPrtStdPClass *pClass, LwInt32 iMaxParticles) {
    if (!pClass || iMaxParticles < 0 || pClass->blockSize < 0) {
        return nullptr;
    }
    // Computed in 64 bits: 65536 bytes times 65536 particles is 2^32, which would wrap to 0 in 32
    // bits and yield a tiny block. Zero particles is allowed and gives a bare header.
    const uint64_t uBytes = uint64_t(pClass->blockSize) * uint64_t(iMaxParticles) + sizeof(LpPrtStdParticleBatch);
    if (uBytes > uint64_t(INT32_MAX)) {
        return nullptr;
    }
    auto *b = static_cast<LpPrtStdParticleBatch *>(LwMalloc(size_t(uBytes), c_uPrtStdEmitterHint));
    if (!b) {
        return nullptr;
    }
    // The batch takes no reference on its class. It relies on the emitter's, which is why emitters
    // destroy their batches before releasing the class.
    b->pClass = pClass;
    b->maxParticles = iMaxParticles;
    b->dataOffset = LwInt32(sizeof(LpPrtStdParticleBatch));
    _lpPrtStdParticleBatchCtor(b);
    return b;
}

LwInt32 LpPrtStdParticleBatchDestroy(LpPrtStdParticleBatch *pBatch) {
    if (!pBatch) {
        return 0;
    }
    // The answer is not consulted, so an onDestroy cannot keep a batch alive as it can an emitter.
    _lpPrtStdParticleBatchDtor(pBatch);
    PrtStdBatchFree(pBatch);
    return 1;
}

LpPrtStdParticleBatch *LpPrtStdParticleBatchAddBatch(LpPrtStdParticleBatch *pMember, LpPrtStdParticleBatch *pBatch) {
    return _lpPrtStdRingInsertAfter(pMember, pBatch);
}

LpPrtStdParticleBatch *LpPrtStdEmitterNewParticleBatch(LpPrtStdEmitter *pEmitter) {
    LpPrtStdParticleBatch *b = nullptr;
    if (pEmitter->spareBatches) {
        b = pEmitter->spareBatches->next;  // the oldest
        _lpPrtStdRingUnlink(pEmitter->spareBatches, b);
        // The spare's onDestroy ran when it was retired, so construction runs again to pair a new
        // onCreate with the next one.
        _lpPrtStdParticleBatchCtor(b);
    } else {
        b = LpPrtStdParticleBatchCreate(pEmitter->pClass, pEmitter->maxParticlesPerBatch);
        if (!b) {
            return nullptr;
        }
    }
    _lpPrtStdRingAppend(pEmitter->liveBatches, b);
    return b;
}

LpPrtStdEmitter *LpPrtStdEmitterAddParticleBatch(LpPrtStdEmitter *pEmitter, LpPrtStdParticleBatch *pBatch) {
    // From here the emitter owns the batch and frees it with the others. numParticles is left for
    // the caller to adjust.
    _lpPrtStdRingAppend(pEmitter->liveBatches, pBatch);
    return pEmitter;
}

LpPrtStdEmitter *LpPrtStdEmitterDestroyParticleBatch(LpPrtStdEmitter *pEmitter) {
    _lpPrtStdRingForAll(pEmitter->liveBatches, [](LpPrtStdParticleBatch *b) {
        LpPrtStdParticleBatchDestroy(b);
        return true;
    });
    // Spares ran their destroy callbacks when they were retired.
    _lpPrtStdRingForAll(pEmitter->spareBatches, [](LpPrtStdParticleBatch *b) {
        PrtStdBatchFree(b);
        return true;
    });
    // Both ring pointers name freed memory until this line clears them.
    pEmitter->liveBatches = pEmitter->spareBatches = nullptr;
    pEmitter->numParticles = 0;
    // The tank's entries were those particles: the next emission writes from
    // its start, as the emitter's count now says, not after entries gone.
    const LwInt32 iTank = pEmitter->eClass && pEmitter->eClass->table
                              ? LpPrtStdPropTabGetPropOffset(pEmitter->eClass->table, PropEmitterTankLink)
                              : -1;
    if (iTank >= 0) {
        _lpPrtStdBlock<LpPrtStdEmitterPTank>(pEmitter, iTank)->count = 0;
    }
    return pEmitter;
}

LpPrtStdEmitter *LpPrtStdEmitterForAllParticleBatch(LpPrtStdEmitter *pEmitter, LpPrtStdParticleCallBack fpCallBack,
                                                    void *pData) {
    // The walk ends at the batch that was newest when it began, so batches appended by the
    // callback are not visited. An emitter without live batches counts as success.
    const bool bAll = _lpPrtStdRingForAll(pEmitter->liveBatches, [&](LpPrtStdParticleBatch *b) {
        return fpCallBack(pEmitter, b, pData) == b;
    });
    return bAll ? pEmitter : nullptr;
}

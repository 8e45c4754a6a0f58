// The standard-particle plug-in's registration and globals, the engine
// open and close that own the scratch arrays and release every class and
// table left, and the atomic extension: the emitter ring each atomic keeps.
#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"

#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/src/LwEngine.h"

// Attach stores the extension offsets here, engine open adds the scratch arrays, and engine close
// empties the class and table rings. The atomic constructor, destructor, copy and accessors all
// find their ring through atomicExtOffset, so none of them may run before a successful attach.
LpPrtStdGlobals lpPrtStdGlobals;

namespace {

constexpr LwInt32 c_iPrtStdScratchBytes = 128;

// The slot is a single emitter pointer inside the atomic's own memory, atomicExtOffset bytes from
// its start. Constness is dropped so that read-only callers can share this helper.
LpPrtStdEmitter **PrtStdRingSlot(const LpAtomic *pAtomic) {
    return reinterpret_cast<LpPrtStdEmitter **>(const_cast<LwUInt8 *>(reinterpret_cast<const LwUInt8 *>(pAtomic)) +
                                                lpPrtStdGlobals.atomicExtOffset);
}

void *PrtStdAtomicCtor(void *pAtomic, LwInt32, LwInt32) {
    *PrtStdRingSlot(static_cast<LpAtomic *>(pAtomic)) = nullptr;
    return pAtomic;
}

void *PrtStdAtomicDtor(void *pAtomic, LwInt32, LwInt32) {
    LpPrtStdEmitter *&rpRing = *PrtStdRingSlot(static_cast<LpAtomic *>(pAtomic));
    // The atomic goes whatever a destroy callback answers: its emitters go with it.
    _lpPrtStdRingForAll(rpRing, [](LpPrtStdEmitter *pEmitter) {
        // An answer of 0 means the block is still allocated, so it is freed directly.
        if (!LpPrtStdEmitterDestroy(pEmitter)) {
            LwFree(pEmitter);
        }
        return true;
    });
    rpRing = nullptr;
    return pAtomic;
}

// Emitters whose clone fails are left out of the copy's ring.
void *PrtStdAtomicCopy(void *pDst, const void *pSrc, LwInt32, LwInt32) {
    auto *pTo = static_cast<LpAtomic *>(pDst);
    LpPrtStdEmitter *&rpRing = *PrtStdRingSlot(pTo);
    // The copy must start with an empty ring of its own, since sharing the source's would have
    // both destructors destroy the same emitters.
    rpRing = nullptr;
    _lpPrtStdRingForAll(*PrtStdRingSlot(static_cast<const LpAtomic *>(pSrc)), [&](LpPrtStdEmitter *pEmitter) {
        if (LpPrtStdEmitter *pClone = LpPrtStdEmitterClone(pEmitter)) {
            pClone->atomic = pTo;
            _lpPrtStdRingAppend(rpRing, pClone);
        }
        return true;
    });
    return pDst;
}

// Releases every member of a ring, oldest first, until none is left.
template <typename T>
void PrtStdReleaseAll(T *&rpRing, LwInt32 (*fpDestroy)(T *)) {
    // rpRing refers to the global itself, so the loop sees each change a destroy makes to it. It
    // ends only if repeated destroys take every member out of the ring. A lone member is its own
    // next.
    while (rpRing) {
        fpDestroy(rpRing->next);
    }
}

void PrtStdFreeScratch() {
    LwFree(lpPrtStdGlobals.createScratch);
    LwFree(lpPrtStdGlobals.readScratch);
    // Clearing pointers and sizes together keeps a later open or close from freeing the same
    // arrays twice.
    lpPrtStdGlobals.createScratch = lpPrtStdGlobals.readScratch = nullptr;
    lpPrtStdGlobals.createScratchSize = lpPrtStdGlobals.readScratchSize = 0;
}

}  // namespace

LwBool LpPrtStdPluginAttach() {
    const LwInt32 iEngine = LwEngineRegisterPlugin(0, lwID_PRTSTDPLUGIN, PrtStdEngineOpen, PrtStdEngineClose);
    if (iEngine < 0) {
        return 0;
    }
    const LwInt32 iAtomic = LpAtomicRegisterPlugin(LwInt32(sizeof(LpPrtStdEmitter *)), lwID_PRTSTDPLUGIN,
                                                   PrtStdAtomicCtor, PrtStdAtomicDtor, PrtStdAtomicCopy);
    if (iAtomic < 0) {
        return 0;
    }
    // A negative result here does not fail the attach; it is stored as it is.
    const LwInt32 iStream =
        LpAtomicRegisterPluginStream(lwID_PRTSTDPLUGIN, PrtStdAtomicReadChunk, PrtStdAtomicWriteChunk,
                                     PrtStdAtomicGetChunkSize);
    // This overwrites every field, rings and scratch pointers included, so it has to come before
    // anything is allocated or linked. The offsets are filled in afterwards.
    LpPrtStdGlobals &g = lpPrtStdGlobals = LpPrtStdGlobals{};
    g.engineExtOffset = iEngine;
    g.atomicExtOffset = iAtomic;
    g.atomicStreamExtOffset = iStream;
    g.embedClassesInStream = 1;
    g.eClassSetupHook = LpPrtStdEClassStdSetupCB;
    g.pClassSetupHook = LpPrtStdPClassStdSetupCB;
    return 1;
}

// The scratch arrays come with the open engine, so a start that fails after
// the attach leaves nothing allocated; they only grow in between.
void *PrtStdEngineOpen(void *pInstance, LwInt32, LwInt32) {
    // Opening again without a close in between would otherwise leak the earlier arrays.
    PrtStdFreeScratch();
    LpPrtStdGlobals &g = lpPrtStdGlobals;
    g.createScratch = static_cast<LwInt32 *>(LwMalloc(c_iPrtStdScratchBytes, 0x1040130));
    g.readScratch = static_cast<LwInt32 *>(LwMalloc(c_iPrtStdScratchBytes, 0x1040130));
    // A failed allocation does not fail the open; it shows as a size of 0 beside a null pointer.
    g.createScratchSize = g.createScratch ? c_iPrtStdScratchBytes : 0;
    g.readScratchSize = g.readScratch ? c_iPrtStdScratchBytes : 0;
    return pInstance;
}

void *PrtStdEngineClose(void *pInstance, LwInt32, LwInt32) {
    LpPrtStdGlobals &g = lpPrtStdGlobals;
    // Classes point at property tables, so both class rings are emptied before the tables go.
    PrtStdReleaseAll(g.pClassRing, LpPrtStdPClassDestroy);
    PrtStdReleaseAll(g.eClassRing, LpPrtStdEClassDestroy);
    PrtStdReleaseAll(g.propTabRing, LpPrtStdPropTabDestroy);
    PrtStdFreeScratch();
    return pInstance;
}

void LpPrtStdGlobalDataSetStreamEmbedded(LwInt32 iEmbedded) { lpPrtStdGlobals.embedClassesInStream = iEmbedded; }
LwInt32 LpPrtStdGlobalDataGetStreamEmbedded() { return lpPrtStdGlobals.embedClassesInStream; }

// ---- Atomics ---------------------------------------------------------------------------------

LwBool LpAtomicIsParticleEmitter(const LpAtomic *pAtomic) { return *PrtStdRingSlot(pAtomic) != nullptr; }
LpPrtStdEmitter *LpPrtStdAtomicGetEmitter(const LpAtomic *pAtomic) { return *PrtStdRingSlot(pAtomic); }

// Replaces the slot without destroying the ring it held, which stays the caller's concern. Null
// empties the slot. Only pEmitter gets its atomic set, not other members of its ring.
LpAtomic *LpPrtStdAtomicSetEmitter(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter) {
    *PrtStdRingSlot(pAtomic) = pEmitter;
    if (pEmitter) {
        pEmitter->atomic = pAtomic;
    }
    return pAtomic;
}

// The slot moves to the newcomer: with A alone in the ring, adding B leaves the slot at B and B's
// next at A. pEmitter must not be null.
LpAtomic *LpPrtStdAtomicAddEmitter(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter) {
    _lpPrtStdRingAppend(*PrtStdRingSlot(pAtomic), pEmitter);
    pEmitter->atomic = pAtomic;
    return pAtomic;
}

LpAtomic *LpPrtStdAtomicForAllEmitter(LpAtomic *pAtomic, LpPrtStdEmitterCallBack fpCallBack, void *pData) {
    const bool bAll = _lpPrtStdRingForAll(*PrtStdRingSlot(pAtomic), [&](LpPrtStdEmitter *pEmitter) {
        // Any answer but the same emitter, null included, counts as failure and makes the whole
        // call return null.
        return fpCallBack(pAtomic, pEmitter, pData) == pEmitter;
    });
    return bAll ? pAtomic : nullptr;
}

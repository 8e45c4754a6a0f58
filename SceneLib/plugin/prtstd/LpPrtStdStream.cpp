// Streams of the standard particles: the atomic's extension chunk with its
// emitter records, the table and class chunks a record can embed, global
// data, and the payload of the standard blocks. Every count and size read
// is bounded by the bytes the stream still holds, and a record that cannot
// be read ends the chunk's records (they carry no length to skip by).
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

constexpr LwUInt32 c_uPrtStdChunkType = 37;
constexpr LwUInt32 c_uPrtStdTextureChunk = 6;
constexpr LwUInt32 c_uPrtStdMatrixChunk = 13;
constexpr LwInt32 c_iPrtStdStreamVersion = 3;

// The emitter block a read may ask for: its payload is in the chunk, so it
// cannot be far larger than the chunk (0: no chunk bound known).
thread_local LwUInt32 t_uPrtStdChunkBound = 0;

// The count n is in 32-bit words, while the stream calls take bytes.
bool PrtStdStreamInts(LwStream *s, LwInt32 *p, LwUInt32 n) { return LwStreamReadInt32(s, p, n * 4) != nullptr; }
bool PrtStdStreamReals(LwStream *s, void *p, LwUInt32 n) {
    return LwStreamReadReal(s, static_cast<LwReal *>(p), n * 4) != nullptr;
}
bool PrtStdStreamPutInts(LwStream *s, const LwInt32 *p, LwUInt32 n) { return LwStreamWriteInt32(s, p, n * 4); }
bool PrtStdStreamPutReals(LwStream *s, const void *p, LwUInt32 n) {
    return LwStreamWriteReal(s, static_cast<const LwReal *>(p), n * 4);
}

// A missing table or a negative count is treated as empty, so sizes and writes agree on how many
// entries follow.
LwInt32 PrtStdStreamTableCount(const LpPrtStdPropertyTable *t) { return t && t->propertyCount > 0 ? t->propertyCount : 0; }

// Makes sure the read scratch holds iCount entries.
LwInt32 *PrtStdStreamScratch(LwInt32 iCount) {
    LpPrtStdGlobals &g = lpPrtStdGlobals;
    const int64_t iBytes = int64_t(iCount) * 4;
    // Growing may move the scratch, so a pointer from an earlier call must be replaced by the one
    // answered here.
    if (iBytes > g.readScratchSize) {
        auto *p = static_cast<LwInt32 *>(LwRealloc(g.readScratch, size_t(iBytes), 0x1040130));
        if (!p) {
            return nullptr;
        }
        g.readScratch = p;
        g.readScratchSize = LwInt32(iBytes);
    }
    return g.readScratch;
}

// The standard callbacks and the advanced ones write every known block at
// its full size; a table must give each block at least that room, and no
// block may be negative.
bool PrtStdStreamTableSane(const LpPrtStdPropertyTable *t) {
    // A usable table has at least one property, and the first one carries code 0.
    if (!t || t->propertyCount < 1 || t->codes[0] != 0) {
        return false;
    }
    // Runs one past the last property to include the end offset, which becomes a class's
    // blockSize. Offsets are summed with wrap-around, so two sizes of 0x60000000 end at
    // 0xC0000000, which is negative as a signed value and refused here.
    for (LwInt32 i = 0; i <= t->propertyCount; ++i) {
        if (t->offsets[i] < 0 || (i < t->propertyCount && t->paddedSizes[i] < 0)) {
            return false;
        }
    }
    return true;
}

// Declared without a body, so using the class templates below with a type other than the two kinds
// fails to compile.
template <typename C>
struct PrtStdStreamKind;
template <>
struct PrtStdStreamKind<LpPrtStdEClass> {
    static LpPrtStdEClass *&Ring() { return lpPrtStdGlobals.eClassRing; }
    static LpPrtStdEClass *Create() { return LpPrtStdEClassCreate(); }
    static LwInt32 Destroy(LpPrtStdEClass *c) { return LpPrtStdEClassDestroy(c); }
    static LpPrtStdEClass *Hook(LpPrtStdEClass *c) {
        // With no hook installed the class itself is answered, which counts as success; a null
        // from the hook means the setup failed.
        return lpPrtStdGlobals.eClassSetupHook ? lpPrtStdGlobals.eClassSetupHook(c) : c;
    }
};
template <>
struct PrtStdStreamKind<LpPrtStdPClass> {
    static LpPrtStdPClass *&Ring() { return lpPrtStdGlobals.pClassRing; }
    static LpPrtStdPClass *Create() { return LpPrtStdPClassCreate(); }
    static LwInt32 Destroy(LpPrtStdPClass *c) { return LpPrtStdPClassDestroy(c); }
    static LpPrtStdPClass *Hook(LpPrtStdPClass *c) {
        return lpPrtStdGlobals.pClassSetupHook ? lpPrtStdGlobals.pClassSetupHook(c) : c;
    }
};

// A new class of a table: the id given, the setup hook's callbacks. Null
// when the table is refused or the setup fails.
template <typename C>
C *PrtStdStreamNewClass(LpPrtStdPropertyTable *t, LwInt32 iId) {
    if (!PrtStdStreamTableSane(t)) {
        return nullptr;
    }
    C *c = PrtStdStreamKind<C>::Create();
    if (!c) {
        return nullptr;
    }
    c->table = t;
    // The class takes its own reference on the table, separate from the one the reader may hold
    // and later release.
    ++t->referenceCount;
    c->blockSize = t->offsets[t->propertyCount];
    c->id = iId;
    if (!PrtStdStreamKind<C>::Hook(c)) {
        PrtStdStreamKind<C>::Destroy(c);
        return nullptr;
    }
    return c;
}

template <typename C>
C *PrtStdStreamClassRead(LwStream *s) {
    LwInt32 a[2];
    // The two words are the class id and the id of its table.
    if (!PrtStdStreamInts(s, a, 2)) {
        return nullptr;
    }
    // A class id already in the ring is shared, and the table id in the stream is then not looked
    // at.
    if (C *c = _lpPrtStdRingFind(PrtStdStreamKind<C>::Ring(), [&](const C *x) { return x->id == a[0]; })) {
        ++c->referenceCount;
        return c;
    }
    // The table must have been read earlier, which is why tables come before classes in both
    // stream layouts.
    LpPrtStdPropertyTable *t = LpPrtStdPropTabGet(a[1]);
    return t ? PrtStdStreamNewClass<C>(t, a[0]) : nullptr;
}

template <typename C>
C *PrtStdStreamClassWrite(C *c, LwStream *s) {
    // A class without a table is written with table id 0.
    const LwInt32 a[2] = {c->id, c->table ? c->table->id : 0};
    return _lwStreamWriteChunkHeader(s, c_uPrtStdChunkType, 8) && PrtStdStreamPutInts(s, a, 2) ? c : nullptr;
}

// The class of the read table, replacing the class read when it differs.
template <typename C>
C *PrtStdStreamClassOfTable(C *pRead, LpPrtStdPropertyTable *t) {
    // Matches the table by pointer. Sharing in LpPrtStdPropTabCreate makes this work, since equal
    // layouts can lead to the same table.
    C *c = _lpPrtStdRingFind(PrtStdStreamKind<C>::Ring(), [&](const C *x) { return x->table == t; });
    if (c) {
        ++c->referenceCount;
    } else {
        c = PrtStdStreamNewClass<C>(t, pRead->id);
    }
    // Uses up the reference on pRead whatever the result, and only after its id was needed above.
    // If the class found is pRead itself, its count goes from 3 to 4 and back to 3. The answer
    // carries a reference of its own, or is null when a new class was refused.
    PrtStdStreamKind<C>::Destroy(pRead);
    return c;
}

// Finds the next chunk of the plug-in and reads it, bounded by its length.
template <typename T>
T *PrtStdStreamFindRead(LwStream *s, T *(*fpRead)(LwStream *)) {
    LwUInt32 uLength = 0, uVersion = 0;
    if (!LwStreamFindChunk(s, c_uPrtStdChunkType, &uLength, &uVersion)) {
        return nullptr;
    }
    const LwUInt32 uOuter = t_uPrtStdChunkBound;
    // The tighter limit wins: inside an outer bound of 400, a chunk announcing 1000 bytes still
    // gets 400. An empty chunk gets 1, because 0 would mean that no bound is known.
    t_uPrtStdChunkBound = uOuter && uOuter < uLength ? uOuter : (uLength ? uLength : 1);
    T *p = fpRead(s);
    // The outer bound returns before the next chunk is read, so sibling chunks do not inherit each
    // other's limits.
    t_uPrtStdChunkBound = uOuter;
    return p;
}

// Runs one stream slot of every set; false at the first failure.
bool PrtStdStreamRunSets(LpPrtStdEmitterCallBack LpPrtStdEClassCallBackSet::*pSlot, LpAtomic *a, LpPrtStdEmitter *e,
                         void *pData) {
    const LpPrtStdEClass *c = e->eClass;
    for (LwInt32 i = 0; i < c->callBackSetCount; ++i) {
        LpPrtStdEmitterCallBack fp = c->callBackSets[i].*pSlot;
        // Same rule as in creation: an empty slot is skipped, and a callback reports success by
        // answering the emitter it was given.
        if (fp && fp(a, e, pData) != e) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Meaningful while something is being read. The atomic's chunk takes it from its first word and
// sets it back to 0 afterwards, so stream callbacks should ask during the read.
LwInt32 _lpPrtStdStreamGetVersion() { return lpPrtStdGlobals.readVersion; }

// ---- Tables ------------------------------------------------------------------------------------

LpPrtStdPropertyTable *LpPrtStdPropTabStreamRead(LwStream *s) {
    LwInt32 a[2];
    // The two words are the table id and the property count; a negative count is read as 0.
    if (!PrtStdStreamInts(s, a, 2)) {
        return nullptr;
    }
    const LwInt32 n = a[1] > 0 ? a[1] : 0;
    // Within an atomic's chunk the chunk bounds the table, whatever the stream can tell.
    const uint64_t uLeft = _lwStreamBytesLeft(s);
    // A property takes 8 bytes in the stream, a code and a size, so the count is checked against
    // the bytes that could hold it before anything grows.
    if (uint64_t(n) * 8 > uLeft || (t_uPrtStdChunkBound && uint64_t(n) * 8 > t_uPrtStdChunkBound)) {
        return nullptr;
    }
    // The codes, then the sizes, read into the scratch as they arrive: it
    // grows with the bytes read, never with a count that was only announced.
    LwInt32 iDone = 0;
    while (iDone < 2 * n) {
        // Each step reads at least 64 words and otherwise as many as were read before. For 200
        // properties, 400 words, the steps are 64, 64, 128 and 144.
        const LwInt32 iStep = std::min(2 * n - iDone, std::max<LwInt32>(64, iDone));
        LwInt32 *pGrown = PrtStdStreamScratch(iDone + iStep);
        if (!pGrown || !PrtStdStreamInts(s, pGrown + iDone, LwUInt32(iStep))) {
            return nullptr;
        }
        iDone += iStep;
    }
    // Then room for the offsets and aligned sizes beside them.
    LwInt32 *p = PrtStdStreamScratch(4 * n + 1);
    // With n = 2 the scratch holds codes at 0 to 1, given sizes at 2 to 3, offsets at 4 to 6 and
    // padded sizes at 7 to 8. The offsets have one entry more, hence 4n + 1. The codes and sizes
    // already read stay where they were.
    if (!p) {
        return nullptr;
    }
    // Old sizes are converted before the table is made: a table shared with
    // classes already made must never change its layout under them.
    LpPrtStdPropertyTable tmp = {nullptr, nullptr, a[0], 1, n, p, p + 2 * n, p + 3 * n + 1, p + n};
    // Sums in 32-bit unsigned arithmetic, as the table's creation makes them.
    LwUInt32 uSum = 0;
    for (LwInt32 i = 0; i < n; ++i) {
        tmp.paddedSizes[i] = LwInt32((LwUInt32(tmp.givenSizes[i]) + 3) & ~3u);
        tmp.offsets[i] = LwInt32(uSum);
        uSum += LwUInt32(tmp.paddedSizes[i]);
    }
    tmp.offsets[n] = LwInt32(uSum);
    // Applies to version 2 and older. A first entry of 16 bytes, the size the standard particle
    // header has, leaves the table as it was read.
    if (lpPrtStdGlobals.readVersion <= 2 && n > 0 && tmp.paddedSizes[0] != 16) {
        // The first entry keeps its offset 0 and size, so the new sums start behind it.
        uSum = LwUInt32(tmp.paddedSizes[0]);
        for (LwInt32 i = 1; i < n; ++i) {
            if (tmp.codes[i] == PropEmitterBasics) {
                const LwUInt32 uOld = LwUInt32(tmp.givenSizes[i]);
                tmp.givenSizes[i] = LwInt32(uOld + 16);
                // The basics entry grows by 16 bytes: an old size of 176 becomes 192, padded as
                // (176 + 19) & ~3 = 192. Entries behind it move up by the growth through the
                // running sum.
                tmp.paddedSizes[i] = LwInt32((uOld + 19) & ~3u);
            }
            tmp.offsets[i] = LwInt32(uSum);
            uSum += LwUInt32(tmp.paddedSizes[i]);
        }
        tmp.offsets[n] = LwInt32(uSum);
    }
    if (lpPrtStdGlobals.propTabAfterReadHook) {
        // The hook works on the temporary table. Changes to codes and given sizes take effect,
        // while offsets and padded sizes are computed again by LpPrtStdPropTabCreate.
        lpPrtStdGlobals.propTabAfterReadHook(&tmp);
    }
    LpPrtStdPropertyTable *t = LpPrtStdPropTabCreate(n, tmp.codes, tmp.givenSizes);
    if (t) {
        // The stream's id replaces the computed one, because the class chunks that follow name
        // their table by it.
        t->id = a[0];
    }
    return t;
}

// Id and count take 8 bytes, then come 8 per property. The chunk header is not included; callers
// add its 12 bytes.
LwInt32 LpPrtStdPropTabStreamGetSize(LpPrtStdPropertyTable *t) { return 8 + 8 * PrtStdStreamTableCount(t); }

LpPrtStdPropertyTable *LpPrtStdPropTabStreamWrite(LpPrtStdPropertyTable *t, LwStream *s) {
    const LwInt32 n = PrtStdStreamTableCount(t);
    const LwInt32 a[2] = {t->id, t->propertyCount};
    // The given sizes are written, not the padded ones, since reading pads them again. The length
    // in the header must agree with LpPrtStdPropTabStreamGetSize.
    if (!_lwStreamWriteChunkHeader(s, c_uPrtStdChunkType, LwUInt32(LpPrtStdPropTabStreamGetSize(t))) ||
        !PrtStdStreamPutInts(s, a, 2) || (n > 0 && (!PrtStdStreamPutInts(s, t->codes, LwUInt32(n)) ||
                                                    !PrtStdStreamPutInts(s, t->givenSizes, LwUInt32(n))))) {
        return nullptr;
    }
    return t;
}

// ---- Classes -----------------------------------------------------------------------------------

LpPrtStdEClass *LpPrtStdEClassStreamRead(LwStream *s) { return PrtStdStreamClassRead<LpPrtStdEClass>(s); }
LpPrtStdEClass *LpPrtStdEClassStreamWrite(LpPrtStdEClass *c, LwStream *s) { return PrtStdStreamClassWrite(c, s); }
LwInt32 LpPrtStdEClassStreamGetSize() { return 8; }
LpPrtStdPClass *LpPrtStdPClassStreamRead(LwStream *s) { return PrtStdStreamClassRead<LpPrtStdPClass>(s); }
LpPrtStdPClass *LpPrtStdPClassStreamWrite(LpPrtStdPClass *c, LwStream *s) { return PrtStdStreamClassWrite(c, s); }
LwInt32 LpPrtStdPClassStreamGetSize() { return 8; }

// ---- Emitter records ---------------------------------------------------------------------------

LpPrtStdEmitter *_lpPrtStdEmitterStreamRead(LpAtomic *a, LwStream *s) {
    LwInt32 h[5];
    // The five words are, in the order the writer puts them: emitter class id, flags, particle
    // class id, particles per batch, and whether tables and classes are embedded.
    if (!PrtStdStreamInts(s, h, 5)) {
        return nullptr;
    }
    LpPrtStdEClass *ec = nullptr;
    LpPrtStdPClass *pc = nullptr;
    LpPrtStdPropertyTable *pt = nullptr, *et = nullptr;
    // Gives back the references this read holds. It runs on success too, because the emitter has
    // taken its own by then.
    auto release = [&]() {
        if (ec) {
            LpPrtStdEClassDestroy(ec);
        }
        if (pc) {
            LpPrtStdPClassDestroy(pc);
        }
        LpPrtStdPropTabDestroy(pt);
        LpPrtStdPropTabDestroy(et);
    };
    if (h[4] == 1) {
        // The order is fixed: particle table, emitter table, particle class, emitter class. Each
        // step runs only if the one before it succeeded, so testing ec covers the whole chain.
        pt = PrtStdStreamFindRead(s, LpPrtStdPropTabStreamRead);
        et = pt ? PrtStdStreamFindRead(s, LpPrtStdPropTabStreamRead) : nullptr;
        pc = et ? PrtStdStreamFindRead(s, LpPrtStdPClassStreamRead) : nullptr;
        ec = pc ? PrtStdStreamFindRead(s, LpPrtStdEClassStreamRead) : nullptr;
        if (!ec) {
            release();
            return nullptr;
        }
        // A class found by id may have been made for another table, so each is exchanged for one
        // that really uses the table just read.
        ec = PrtStdStreamClassOfTable(ec, et);
        pc = PrtStdStreamClassOfTable(pc, pt);
    } else {
        // Without embedded chunks the classes must already exist, for instance from the global
        // data. Their counts are raised here so that release works the same for both branches.
        ec = LpPrtStdEClassGet(h[0]);
        pc = LpPrtStdPClassGet(h[2]);
        if (ec) {
            ++ec->referenceCount;
        }
        if (pc) {
            ++pc->referenceCount;
        }
    }
    // With a bound of 100 bytes, the test below admits an emitter block of up to 1024 + 1600 =
    // 2624 bytes. A bound of 0 switches that part off.
    const LwUInt32 uBound = t_uPrtStdChunkBound;
    // A table converted in place after a class took its size no longer fits that class.
    if (!ec || !pc || !PrtStdStreamTableSane(ec->table) || !PrtStdStreamTableSane(pc->table) ||
        ec->blockSize != ec->table->offsets[ec->table->propertyCount] ||
        pc->blockSize != pc->table->offsets[pc->table->propertyCount] ||
        (uBound && LwUInt32(ec->blockSize) > 1024 + 16 * uBound) || h[3] < 0) {
        release();
        return nullptr;
    }
    LpPrtStdEmitter *e = LpPrtStdEmitterCreate(ec, nullptr);
    if (!e) {
        release();
        return nullptr;
    }
    // Set after creation, because the constructor clears the flags.
    e->flags = LwUInt32(h[1]) | EmitterFlagFromStream;
    // Needed before the size check further down, since an emitter without a particle class has no
    // stream size.
    LpPrtStdEmitterSetPClass(e, pc, h[3]);
    // The sets read their payload one after another straight from the stream, so their order must
    // match the order in which they wrote it.
    if (!PrtStdStreamRunSets(&LpPrtStdEClassCallBackSet::onStreamRead, a, e, s)) {
        // A refused destroy leaves the memory with the caller, so it is freed directly.
        if (!LpPrtStdEmitterDestroy(e)) {
            LwFree(e);
        }
        release();
        return nullptr;
    }
    // The chunk may hold more than the record: the block is held against the
    // record as it writes itself back too, else the write-back would refuse
    // what this read kept.
    LwInt32 iWritten = 0;
    if (uBound && (!_lpPrtStdEmitterStreamGetSize(a, e, &iWritten) ||
                   uint64_t(LwUInt32(ec->blockSize)) > 1024 + 16 * uint64_t(LwUInt32(iWritten)))) {
        if (!LpPrtStdEmitterDestroy(e)) {
            LwFree(e);
        }
        release();
        return nullptr;
    }
    // The references held by the read go; the emitter stays alive on those it took in creation and
    // in LpPrtStdEmitterSetPClass.
    release();
    // Attaching comes last, so a record that fails on the way never reaches the atomic.
    LpPrtStdAtomicAddEmitter(a, e);
    return e;
}

LpPrtStdEmitter *_lpPrtStdEmitterStreamWrite(LpAtomic *a, LpPrtStdEmitter *e, LwStream *s) {
    // The record names the particle class by id, so an emitter without one cannot be written.
    if (!e->pClass) {
        return nullptr;
    }
    // Reduced to exactly 0 or 1, because the reader treats only 1 as embedded.
    const LwInt32 iEmbedded = lpPrtStdGlobals.embedClassesInStream == 1 ? 1 : 0;
    const LwInt32 h[5] = {e->eClass->id, LwInt32(e->flags), e->pClass->id, e->maxParticlesPerBatch, iEmbedded};
    if (!PrtStdStreamPutInts(s, h, 5)) {
        return nullptr;
    }
    // The tables go ahead of the classes that name them, in the order the reader expects.
    // Embedding is refused when either class has no table.
    if (iEmbedded && (!e->pClass->table || !e->eClass->table || !LpPrtStdPropTabStreamWrite(e->pClass->table, s) ||
                      !LpPrtStdPropTabStreamWrite(e->eClass->table, s) ||
                      !LpPrtStdPClassStreamWrite(e->pClass, s) || !LpPrtStdEClassStreamWrite(e->eClass, s))) {
        return nullptr;
    }
    return PrtStdStreamRunSets(&LpPrtStdEClassCallBackSet::onStreamWrite, a, e, s) ? e : nullptr;
}

LpPrtStdEmitter *_lpPrtStdEmitterStreamGetSize(LpAtomic *a, LpPrtStdEmitter *e, LwInt32 *piTotal) {
    if (!e->pClass) {
        return nullptr;
    }
    // Five header words of 4 bytes. The result is added to piTotal, which lets one total run over
    // several emitters, so the caller must initialise it.
    LwInt32 iSize = 20;
    if (lpPrtStdGlobals.embedClassesInStream == 1) {
        // The 100 is made up of 20 for the header words, 48 for four chunk headers, 16 for the ids
        // and counts of two tables and 16 for two classes. Tables of 3 and 5 properties bring it
        // to 164.
        iSize = 100 + 8 * (PrtStdStreamTableCount(e->pClass->table) + PrtStdStreamTableCount(e->eClass->table));
    }
    const LpPrtStdEClass *c = e->eClass;
    for (LwInt32 i = 0; i < c->callBackSetCount; ++i) {
        if (LpPrtStdEmitterCallBack fp = c->callBackSets[i].onStreamSize) {
            // Fresh for each set, since a size callback may store its size instead of adding to
            // it, as the standard one does.
            LwInt32 iPart = 0;
            if (fp(a, e, &iPart) != e) {
                return nullptr;
            }
            iSize += iPart;
        }
    }
    *piTotal += iSize;
    return e;
}

// ---- The atomic's chunk ------------------------------------------------------------------------

// The records are read from a copy of the sub-chunk's payload: however a
// record is broken, nothing past the sub-chunk is ever taken for it, and
// every kind of stream reads the same.
LwStream *PrtStdAtomicReadChunk(LwStream *s, LwInt32 iLength, void *pObject, LwInt32, LwInt32) {
    auto *a = static_cast<LpAtomic *>(pObject);
    // Too short even for the count word: the bytes are skipped so the stream stands behind the
    // chunk, and the atomic gets no emitters.
    if (iLength < 4) {
        return LwStreamSkip(s, LwUInt32(iLength > 0 ? iLength : 0)) ? s : nullptr;
    }
    auto *pPayload = static_cast<LwUInt8 *>(_lwStreamReadAllocated(s, LwUInt32(iLength), 0x30130));
    if (!pPayload) {
        return nullptr;
    }
    LwMemory mem = {pPayload, LwUInt32(iLength)};
    LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwInt32 iWord = 0;
    if (pIn && PrtStdStreamInts(pIn, &iWord, 1)) {
        // The low 24 bits are the record count and the top 8 the version: 0x03000002 means two
        // records of version 3.
        LwInt32 n = iWord & 0xFFFFFF;
        // A record takes at least its 20 header bytes, so a chunk of 104 bytes can hold at most
        // (104 - 4) / 20 = 5, whatever count it announces.
        const LwInt32 iLeft = (iLength - 4) / 20;
        if (n > iLeft) {
            n = iLeft;
        }
        lpPrtStdGlobals.readVersion = LwInt32(LwUInt32(iWord) >> 24);
        t_uPrtStdChunkBound = LwUInt32(iLength);
        for (LwInt32 i = 0; i < n; ++i) {
            // Emitters read before the broken record stay attached to the atomic.
            if (!_lpPrtStdEmitterStreamRead(a, pIn)) {
                break;
            }
        }
        // Bound and version are reset so that later reads outside this chunk are not judged by
        // them.
        t_uPrtStdChunkBound = 0;
        lpPrtStdGlobals.readVersion = 0;
        // Depends on the announced count, not on how many records could be read.
        if ((iWord & 0xFFFFFF) != 0) {
            LpAtomicSetRenderCallBack(a, _lpPrtStdAtomicRender);
        }
    }
    if (pIn) {
        LwStreamClose(pIn, nullptr);
    }
    LwFree(pPayload);
    // Succeeds even after a broken record: the whole payload was taken from s beforehand, so s
    // already stands at the next chunk.
    return s;
}

LwInt32 PrtStdAtomicGetChunkSize(const void *pObject, LwInt32, LwInt32) {
    auto *a = const_cast<LpAtomic *>(static_cast<const LpAtomic *>(pObject));
    LpPrtStdEmitter *pRing = LpPrtStdAtomicGetEmitter(a);
    // An atomic without emitters has size 0, not the 4 bytes of an empty count word.
    if (!pRing) {
        return 0;
    }
    LwInt32 iTotal = 4;
    // The walk stops at the first emitter whose size cannot be told, leaving the total of those
    // before it.
    _lpPrtStdRingForAll(pRing, [&](LpPrtStdEmitter *e) { return _lpPrtStdEmitterStreamGetSize(a, e, &iTotal) != nullptr; });
    return iTotal;
}

LwStream *PrtStdAtomicWriteChunk(LwStream *s, LwInt32, const void *pObject, LwInt32, LwInt32) {
    auto *a = const_cast<LpAtomic *>(static_cast<const LpAtomic *>(pObject));
    LpPrtStdEmitter *pRing = LpPrtStdAtomicGetEmitter(a);
    if (!pRing) {
        return nullptr;
    }
    LwInt32 n = 0;
    // The count comes before the records, so the ring is walked once for counting and again for
    // writing.
    _lpPrtStdRingForAll(pRing, [&](LpPrtStdEmitter *) { return ++n, true; });
    // Two emitters in version 3 give 0x03000002, the form the reader takes apart.
    const LwInt32 iWord = (n & 0xFFFFFF) | (c_iPrtStdStreamVersion << 24);
    if (!PrtStdStreamPutInts(s, &iWord, 1)) {
        return s;
    }
    _lpPrtStdRingForAll(pRing, [&](LpPrtStdEmitter *e) { return _lpPrtStdEmitterStreamWrite(a, e, s) != nullptr; });
    return s;
}

// ---- Global data -------------------------------------------------------------------------------

namespace {

// Newest first, then from the oldest on.
template <typename T, typename F>
bool PrtStdStreamNewestFirst(T *pRing, F &&fp) {
    if (!pRing) {
        return true;
    }
    // For members A, B, C from oldest to newest the order is C, A, B. Unlike _lpPrtStdRingForAll,
    // this reads the next pointer after the visit, so fp must not free or unlink the member it is
    // given.
    if (!fp(pRing)) {
        return false;
    }
    for (T *p = pRing->next; p != pRing; p = p->next) {
        if (!fp(p)) {
            return false;
        }
    }
    return true;
}

template <typename T>
LwInt32 PrtStdStreamCount(T *pRing) {
    LwInt32 n = 0;
    PrtStdStreamNewestFirst(pRing, [&](T *) { return ++n, true; });
    return n;
}

template <typename T>
bool PrtStdStreamReadSome(LwStream *s, T *(*fpRead)(LwStream *)) {
    LwInt32 n = 0;
    // Each entry is at least a 12-byte chunk header and 8 bytes of payload, so the count is tested
    // at 20 bytes apiece before the loop starts.
    if (!PrtStdStreamInts(s, &n, 1) || n < 0 || uint64_t(n) * 20 > _lwStreamBytesLeft(s)) {
        return false;
    }
    for (LwInt32 i = 0; i < n; ++i) {
        if (!PrtStdStreamFindRead(s, fpRead)) {
            return false;
        }
    }
    return true;
}

}  // namespace

LwInt32 LpPrtStdGlobalDataStreamGetSize() {
    const LpPrtStdGlobals &g = lpPrtStdGlobals;
    // Four words: the version and the three counts. One table with one property adds 12 + 16 = 28,
    // and one class of each kind adds 20, for a total of 84.
    LwInt32 iSize = 16;
    PrtStdStreamNewestFirst(g.propTabRing, [&](LpPrtStdPropertyTable *t) {
        iSize += 12 + LpPrtStdPropTabStreamGetSize(t);
        return true;
    });
    return iSize + 20 * (PrtStdStreamCount(g.pClassRing) + PrtStdStreamCount(g.eClassRing));
}

LwStream *LpPrtStdGlobalDataStreamWrite(LwStream *s) {
    const LpPrtStdGlobals &g = lpPrtStdGlobals;
    // Tables come first, then particle classes, then emitter classes, each group behind its count.
    // The reader looks up tables by id while reading classes, so the groups cannot change places.
    const LwInt32 aHead[2] = {c_iPrtStdStreamVersion, PrtStdStreamCount(g.propTabRing)};
    if (!_lwStreamWriteChunkHeader(s, c_uPrtStdChunkType, LwUInt32(LpPrtStdGlobalDataStreamGetSize())) ||
        !PrtStdStreamPutInts(s, aHead, 2) ||
        !PrtStdStreamNewestFirst(g.propTabRing, [&](LpPrtStdPropertyTable *t) { return LpPrtStdPropTabStreamWrite(t, s) != nullptr; })) {
        return nullptr;
    }
    LwInt32 n = PrtStdStreamCount(g.pClassRing);
    if (!PrtStdStreamPutInts(s, &n, 1) ||
        !PrtStdStreamNewestFirst(g.pClassRing, [&](LpPrtStdPClass *c) { return LpPrtStdPClassStreamWrite(c, s) != nullptr; })) {
        return nullptr;
    }
    n = PrtStdStreamCount(g.eClassRing);
    if (!PrtStdStreamPutInts(s, &n, 1) ||
        !PrtStdStreamNewestFirst(g.eClassRing, [&](LpPrtStdEClass *c) { return LpPrtStdEClassStreamWrite(c, s) != nullptr; })) {
        return nullptr;
    }
    return s;
}

LwStream *LpPrtStdGlobalDataStreamRead(LwStream *s) {
    LwInt32 iVersion = 0;
    if (!PrtStdStreamInts(s, &iVersion, 1)) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    // Set before the tables are read, because the conversion of old table sizes depends on it.
    lpPrtStdGlobals.readVersion = iVersion;
    // The read's references stay with the rings, as the game keeps them.
    if (!PrtStdStreamReadSome(s, LpPrtStdPropTabStreamRead) || !PrtStdStreamReadSome(s, LpPrtStdPClassStreamRead) ||
        !PrtStdStreamReadSome(s, LpPrtStdEClassStreamRead)) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    return s;
}

// ---- Standard payload --------------------------------------------------------------------------

namespace {

LwInt32 PrtStdStreamStdSize(LpPrtStdEmitter *e) {
    // These offsets are shared globals, so the calling callback refreshes them for this emitter
    // first.
    const LwInt32 *off = lpPrtStdGlobals.emitterOffsets;
    LwInt32 iSize = 0;
    if (const auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, off[PrtStdEOffBasics])) {
        // The 156 bytes are 8 for seed and particle limit, 100 for the body, 4 colour bytes, 4 for
        // the colour word, 32 for texture coordinates, 4 for the texture flag and 4 for the spin.
        // A texture adds its own size and a 12-byte chunk header.
        iSize += s->texture ? 168 + LwInt32(LwTextureStreamGetSize(s->texture)) : 156;
    }
    iSize += off[PrtStdEOffColour] >= 0 ? 64 : 0;
    iSize += off[PrtStdEOffUv] >= 0 ? 64 : 0;
    // Twelve reals and the active flag take 52 of these bytes, which leaves 76 for the matrix
    // chunk.
    iSize += off[PrtStdEOffMatrix] >= 0 ? 128 : 0;
    iSize += off[PrtStdEOffSize] >= 0 ? 32 : 0;
    iSize += off[PrtStdEOffSpin] >= 0 ? 16 : 0;
    iSize += off[PrtStdEOffTank] >= 0 ? _lpPrtStdPTankStreamGetSize() : 0;
    return iSize;
}

// The standard block's fields between the seed and the colour, as streamed.
struct PrtStdStreamStdBody {
    // Member order is the stream format: 25 words without padding, which the assertion below holds
    // to 100 bytes. New fields cannot be put in here without changing the format.
    LwReal force[3], centre[3], extent[3], emitInterval, emitIntervalVariation;
    LwInt32 emitCount, emitCountVariation;
    LwReal speed, speedVariation, life, lifeVariation, direction[3], directionVariation[3], particleSize[2];
};

void PrtStdStreamToBody(const LpPrtStdEmitterStandard *s, PrtStdStreamStdBody &b) {
    // Copied field by field, so the block in memory is free to order its fields differently from
    // the stream. Any change here must be mirrored in PrtStdStreamFromBody.
    std::memcpy(b.force, &s->force, 12);
    std::memcpy(b.centre, &s->centre, 12);
    std::memcpy(b.extent, &s->extent, 12);
    b.emitInterval = s->emitInterval;
    b.emitIntervalVariation = s->emitIntervalVariation;
    b.emitCount = s->emitCount;
    b.emitCountVariation = s->emitCountVariation;
    b.speed = s->speed;
    b.speedVariation = s->speedVariation;
    b.life = s->life;
    b.lifeVariation = s->lifeVariation;
    std::memcpy(b.direction, &s->direction, 12);
    std::memcpy(b.directionVariation, &s->directionVariation, 12);
    std::memcpy(b.particleSize, &s->particleSize, 8);
}

void PrtStdStreamFromBody(LpPrtStdEmitterStandard *s, const PrtStdStreamStdBody &b) {
    std::memcpy(&s->force, b.force, 12);
    std::memcpy(&s->centre, b.centre, 12);
    std::memcpy(&s->extent, b.extent, 12);
    s->emitInterval = b.emitInterval;
    s->emitIntervalVariation = b.emitIntervalVariation;
    s->emitCount = b.emitCount;
    s->emitCountVariation = b.emitCountVariation;
    s->speed = b.speed;
    s->speedVariation = b.speedVariation;
    s->life = b.life;
    s->lifeVariation = b.lifeVariation;
    std::memcpy(&s->direction, b.direction, 12);
    std::memcpy(&s->directionVariation, b.directionVariation, 12);
    std::memcpy(&s->particleSize, b.particleSize, 8);
}
static_assert(sizeof(PrtStdStreamStdBody) == 100, "offsets 8 to 108 of the standard payload");

bool PrtStdStreamReadStd(LwStream *st, LpPrtStdEmitterStandard *s) {
    LwInt32 aHead[2];
    PrtStdStreamStdBody b;
    LwUInt8 aBytes[4];
    LwInt32 iColour = 0, iTexture = 0;
    // The fields are read strictly in the order PrtStdStreamWriteStd writes them. The four colour
    // bytes are read only to get past them, as the colour is taken from the packed word after
    // them.
    if (!PrtStdStreamInts(st, aHead, 2) || !LwStreamReadInt32(st, reinterpret_cast<LwInt32 *>(&b), 100) ||
        LwStreamRead(st, aBytes, 4) != 4 || !PrtStdStreamInts(st, &iColour, 1) ||
        !PrtStdStreamReals(st, s->texCoords, 8) || !PrtStdStreamInts(st, &iTexture, 1)) {
        return false;
    }
    // Tested before the body is copied, so counts that do not fit never reach the block.
    if (!_lpPrtStdEmitCountsFit(b.emitCount, b.emitCountVariation)) {
        return false;
    }
    // The body holds two ints among reals: both read as raw 32-bit words.
    s->randomSeed = LwUInt32(aHead[0]);
    s->maxParticles = aHead[1];
    PrtStdStreamFromBody(s, b);
    // Red sits in the top byte: 0xFF8040C0 gives red 255, green 128, blue 64 and alpha 192.
    s->particleColour = {LwUInt8(LwUInt32(iColour) >> 24), LwUInt8(LwUInt32(iColour) >> 16),
                         LwUInt8(LwUInt32(iColour) >> 8), LwUInt8(iColour)};
    s->texture = nullptr;
    LwUInt32 uLength = 0, uVersion = 0;
    // A texture chunk not found, or a texture no one supplies, leaves the
    // block without one; a chunk that cannot be read ends the record.
    if (iTexture > 0 && LwStreamFindChunk(st, c_uPrtStdTextureChunk, &uLength, &uVersion)) {
        LwBool bMissed = 0;
        s->texture = _lwTextureStreamReadOrMiss(st, &bMissed);
        // Tells the two null results apart: a texture reported as missed is accepted, any other
        // null ends the record.
        if (!s->texture && !bMissed) {
            return false;
        }
    }
    s->spinSpeed = 0.0f;
    // Streams before version 3 have no spin value, so 0 stands and nothing more is read; reading
    // one would eat into the next block.
    return lpPrtStdGlobals.readVersion < 3 || PrtStdStreamReals(st, &s->spinSpeed, 1);
}

bool PrtStdStreamWriteStd(LwStream *st, const LpPrtStdEmitterStandard *s) {
    const LwInt32 aHead[2] = {LwInt32(s->randomSeed), s->maxParticles};
    PrtStdStreamStdBody b;
    PrtStdStreamToBody(s, b);
    const LwRGBA &c = s->particleColour;
    // The colour goes out twice, as four bytes and as a packed word, and both count towards the
    // 156 bytes in PrtStdStreamStdSize.
    const LwUInt8 aBytes[4] = {c.red, c.green, c.blue, c.alpha};
    const LwInt32 iColour = LwInt32(LwUInt32(c.red) << 24 | LwUInt32(c.green) << 16 | LwUInt32(c.blue) << 8 | c.alpha);
    const LwInt32 iTexture = s->texture ? 1 : 0;
    if (!PrtStdStreamPutInts(st, aHead, 2) || !LwStreamWriteInt32(st, reinterpret_cast<const LwInt32 *>(&b), 100) ||
        !LwStreamWrite(st, aBytes, 4) || !PrtStdStreamPutInts(st, &iColour, 1) ||
        !PrtStdStreamPutReals(st, s->texCoords, 8) || !PrtStdStreamPutInts(st, &iTexture, 1)) {
        return false;
    }
    // The texture chunk stands between its flag and the spin, where the reader looks for it.
    if (s->texture && !LwTextureStreamWrite(s->texture, st)) {
        return false;
    }
    // Written without a version test, because the files written here carry version 3.
    return PrtStdStreamPutReals(st, &s->spinSpeed, 1);
}

}  // namespace

LpPrtStdEmitter *LpPrtStdEmitterStdStreamGetSizeCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    // The offsets live in the globals and not in the emitter, so each of the three callbacks
    // renews them before looking for a block.
    _lpPrtStdEmitterGetPropOffset(e);
    *static_cast<LwInt32 *>(pData) = PrtStdStreamStdSize(e);
    return e;
}

LpPrtStdEmitter *LpPrtStdEmitterStdStreamWriteCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    _lpPrtStdEmitterGetPropOffset(e);
    const LwInt32 *off = lpPrtStdGlobals.emitterOffsets;
    auto *st = static_cast<LwStream *>(pData);
    // The blocks follow each other without tags: basics, colour, texture coordinates, matrix,
    // size, spin, tank. A block the class lacks is skipped, so the reader must have the same table
    // and the same order.
    if (const auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, off[PrtStdEOffBasics])) {
        if (!PrtStdStreamWriteStd(st, s)) {
            return nullptr;
        }
    }
    if (const auto *c = _lpPrtStdBlock<LpPrtStdEmitterPrtColor>(e, off[PrtStdEOffColour])) {
        if (!PrtStdStreamPutReals(st, c, 16)) {
            return nullptr;
        }
    }
    if (const auto *u = _lpPrtStdBlock<LpPrtStdEmitterPrtUv>(e, off[PrtStdEOffUv])) {
        if (!PrtStdStreamPutReals(st, u, 16)) {
            return nullptr;
        }
    }
    if (const auto *m = _lpPrtStdBlock<LpPrtStdEmitterPrtMatrix>(e, off[PrtStdEOffMatrix])) {
        // The twelve reals start at the field named at and run on through the fields behind it, so
        // those must stay contiguous reals in the structure.
        if (!LwMatrixStreamWrite(&m->matrix, st) || !PrtStdStreamPutReals(st, &m->at, 12) ||
            !PrtStdStreamPutInts(st, &m->matrixActive, 1)) {
            return nullptr;
        }
    }
    if (const auto *z = _lpPrtStdBlock<LpPrtStdEmitterPrtSize>(e, off[PrtStdEOffSize])) {
        if (!PrtStdStreamPutReals(st, z, 8)) {
            return nullptr;
        }
    }
    if (const auto *r = _lpPrtStdBlock<LpPrtStdEmitterPrt2DRotate>(e, off[PrtStdEOffSpin])) {
        if (!PrtStdStreamPutReals(st, r, 4)) {
            return nullptr;
        }
    }
    if (const auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, off[PrtStdEOffTank])) {
        if (!_lpPrtStdPTankStreamWrite(st, t)) {
            return nullptr;
        }
    }
    return e;
}

LpPrtStdEmitter *LpPrtStdEmitterStdStreamReadCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    _lpPrtStdEmitterGetPropOffset(e);
    const LwInt32 *off = lpPrtStdGlobals.emitterOffsets;
    auto *st = static_cast<LwStream *>(pData);
    if (auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, off[PrtStdEOffBasics])) {
        // A null answer here makes _lpPrtStdEmitterStreamRead drop the emitter, so blocks already
        // filled need no undoing.
        if (!PrtStdStreamReadStd(st, s)) {
            return nullptr;
        }
    }
    if (auto *c = _lpPrtStdBlock<LpPrtStdEmitterPrtColor>(e, off[PrtStdEOffColour])) {
        // Sixteen reals go straight over the block from its start, so its layout is part of the
        // stream format; the same holds for the texture coordinate, size and spin blocks.
        if (!PrtStdStreamReals(st, c, 16)) {
            return nullptr;
        }
    }
    if (auto *u = _lpPrtStdBlock<LpPrtStdEmitterPrtUv>(e, off[PrtStdEOffUv])) {
        if (!PrtStdStreamReals(st, u, 16)) {
            return nullptr;
        }
    }
    if (auto *m = _lpPrtStdBlock<LpPrtStdEmitterPrtMatrix>(e, off[PrtStdEOffMatrix])) {
        LwUInt32 uLength = 0, uVersion = 0;
        // The reader has to find the matrix chunk itself before reading it, while on the write
        // side the chunk header comes with LwMatrixStreamWrite.
        if (!LwStreamFindChunk(st, c_uPrtStdMatrixChunk, &uLength, &uVersion) ||
            !LwMatrixStreamRead(st, &m->matrix) || !PrtStdStreamReals(st, &m->at, 12) ||
            !PrtStdStreamInts(st, &m->matrixActive, 1)) {
            return nullptr;
        }
    }
    if (auto *z = _lpPrtStdBlock<LpPrtStdEmitterPrtSize>(e, off[PrtStdEOffSize])) {
        if (!PrtStdStreamReals(st, z, 8)) {
            return nullptr;
        }
    }
    if (auto *r = _lpPrtStdBlock<LpPrtStdEmitterPrt2DRotate>(e, off[PrtStdEOffSpin])) {
        if (!PrtStdStreamReals(st, r, 4)) {
            return nullptr;
        }
    }
    if (auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, off[PrtStdEOffTank])) {
        // The tank comes last and has its own reader; its share of the size comes from
        // _lpPrtStdPTankStreamGetSize, so the three tank functions must agree.
        if (!_lpPrtStdPTankStreamRead(st, t)) {
            return nullptr;
        }
    }
    return e;
}

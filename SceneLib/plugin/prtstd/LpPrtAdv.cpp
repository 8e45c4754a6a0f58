// The advanced plug-in's registration, its class creation (shared by table)
// and setups, the offset cache of the advanced callbacks, and the two table
// hooks: the conversion of old streams' sizes and forgetting a freed table.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwError.h"

// Builds emitter and particle classes from a flags word and gives them their callbacks. A create
// call turns the flags into parallel lists of codes and sizes, finds or makes the property table
// for them, and returns the ring's class for that table or a new one. The setup then reads the
// flags back from the class id to pick the callback sets. Callbacks find their blocks through the
// offsets in this one global, which belong to the tables looked up last, so a freed table has to
// be dropped from it. Attaching installs the setup hooks; opening the engine installs the table
// hooks.
LpPrtAdvGlobals lpPrtAdvGlobals;

namespace {

// A creation flag and the code it adds.
struct PrtAdvFlag {
    LwInt32 m_iFlag;
    LwInt32 m_iCode;
};
// The order here is the order of the blocks in the table, not that of the bits: 0x20 puts code 6
// before the code 5 of 0x10. Flags 0x203 give codes 0, 1, 2 and then the colour keys.
constexpr PrtAdvFlag c_aPrtAdvEmitterFlags[] = {
    {0x01, 1}, {0x02, 2}, {0x04, 3}, {0x20, 6}, {0x40, 8}, {0x10, 5}, {0x08, 4},
    {0x100, PropAdvSubEmission}, {0x200, PropAdvColourKeys}, {0x400, PropAdvUvKeys}, {0x800, PropAdvUvSteps},
    {0x1000, PropAdvSizeKeys},
};
// The low bits differ from the emitter's: 0x02 adds code 1 here and code 2 there. From 0x100 up
// both lists agree.
constexpr PrtAdvFlag c_aPrtAdvParticleFlags[] = {
    {0x40, 6}, {0x02, 1}, {0x04, 2}, {0x08, 3}, {0x80, 7}, {0x20, 5}, {0x10, 4},
    {0x100, PropAdvSubEmission}, {0x200, PropAdvColourKeys}, {0x400, PropAdvUvKeys}, {0x800, PropAdvUvSteps},
    {0x1000, PropAdvSizeKeys},
};

// The shape number sits in bits 16 to 23, clear of the property flags: 0x00020200 is shape 2 with
// the colour-key flag 0x200.
LwInt32 PrtAdvShape(LwInt32 iFlags) { return (iFlags >> 16) & 0xFF; }

// A block of a header and iCount entries; -1 (no block) for a count that
// makes the size negative or past 32 bits.
LwInt32 PrtAdvCountedSize(LwInt32 iEntry, LwInt32 iCount, LwInt32 iHeader) {
    // Taken in 64 bits so that a large count cannot wrap into a small positive size. Three colour
    // keys give 40 × 3 + 32 = 152; a count of -1 gives 40 × -1 + 32 = -8 and so -1.
    const int64_t iSize = int64_t(iEntry) * iCount + iHeader;
    return iSize < 0 || iSize > INT32_MAX ? -1 : LwInt32(iSize);
}

// The least room each callback of a set writes in its block: the headers
// of the keyed and step blocks, the sub-emission fields, the shapes' fields.
LwInt32 PrtAdvLeastRoom(LwInt32 iCode, bool bParticle) {
    // Standard codes fall to the default because PrtAdvTableSane checks them against their own
    // sizes. These limits also catch what the creation sizes let through: -1 texture-coordinate
    // keys give 40 × -1 + 40 = 0, which is not negative but is less than 40.
    switch (iCode) {
        case PropAdvSubEmission:
            return bParticle ? 8 : 24;
        case PropAdvColourKeys:
        case PropAdvSizeKeys:
            return bParticle ? 4 : 32;
        case PropAdvUvKeys:
        case PropAdvUvSteps:
            return bParticle ? 4 : 40;
        case PropAdvPointList:
            return bParticle ? 0 : LwInt32(sizeof(LpPrtAdvPointList));
        case PropAdvCircle:
            return bParticle ? 0 : LwInt32(sizeof(LpPrtAdvCircle));
        case PropAdvSphere:
            return bParticle ? 0 : LwInt32(sizeof(LpPrtAdvSphere));
        default:
            return 0;
    }
}

// A table the callbacks can work in: the header first, every standard and
// shape block at least its size, no negative block.
template <typename C>
bool PrtAdvTableSane(const C *c, LwInt32 (*fpStdSize)(LwInt32), bool bParticle) {
    const LpPrtStdPropertyTable *t = c->table;
    if (!t || t->propertyCount < 1 || t->codes[0] != 0 || t->offsets[t->propertyCount] < 0) {
        return false;
    }
    for (LwInt32 i = 0; i < t->propertyCount; ++i) {
        const LwInt32 iStd = fpStdSize(t->codes[i]);
        if (t->paddedSizes[i] < 0 || t->offsets[i] < 0 || (iStd >= 0 && t->paddedSizes[i] < iStd) ||
            t->paddedSizes[i] < PrtAdvLeastRoom(t->codes[i], bParticle)) {
            return false;
        }
    }
    return true;
}

// Null comes back for counts that make no block, a failed table or class creation, or a refused
// setup. A class found in the ring has its reference count raised instead of being set up again.
template <typename C, typename F>
C *PrtAdvClassCreate(C *&rpRing, LwInt32 iFlags, const LpPrtAdvClassCreateParams *pParams, LwInt32 iHeader,
                     const PrtAdvFlag *pFlags, size_t uFlags, LwInt32 (*fpSize)(LwInt32, const LpPrtAdvClassCreateParams *),
                     C *(*fpCreate)(), C *(*fpSetup)(C *), LwInt32 (*fpDestroy)(C *), F &&fpShape) {
    // Null parameters count as all zero, so a keyed block is then its header alone.
    const LpPrtAdvClassCreateParams zero = {};
    const LpPrtAdvClassCreateParams *p = pParams ? pParams : &zero;
    // Entry 0 is the header, code 0. With the twelve flags of either list and one shape, at most
    // 14 of the 16 places fill; longer flag lists need larger arrays.
    LwInt32 aCodes[16] = {0}, aSizes[16] = {iHeader};
    LwInt32 n = 1;
    for (size_t i = 0; i < uFlags; ++i) {
        if (iFlags & pFlags[i].m_iFlag) {
            aCodes[n] = pFlags[i].m_iCode;
            aSizes[n++] = fpSize(pFlags[i].m_iCode, p);
        }
    }
    fpShape(aCodes, aSizes, n, p);
    for (LwInt32 i = 0; i < n; ++i) {
        if (aSizes[i] < 0) {
            return nullptr;  // counts that make no block
        }
    }
    LpPrtStdPropertyTable *t = LpPrtStdPropTabGetByProperties(n, aCodes, aSizes);
    const bool bCreated = t == nullptr;
    if (bCreated && !(t = LpPrtStdPropTabCreate(n, aCodes, aSizes))) {
        return nullptr;
    }
    // The class is matched by its table alone, not by its id, so flags words that lead to the same
    // table share one class, which keeps the id it was made with.
    if (C *c = _lpPrtStdRingFind(rpRing, [&](const C *x) { return x->table == t; })) {
        ++c->referenceCount;
        if (bCreated) {
            LpPrtStdPropTabDestroy(t);
        }
        return c;
    }
    C *c = fpCreate();
    bool bOk = c != nullptr;
    // The setup reads the table and the id, so both are stored before it runs. The class also
    // takes its own reference to the table first, so that the release below gives back the
    // creation reference of a new table without freeing one in use.
    if (c) {
        c->table = t;
        ++t->referenceCount;
        c->blockSize = t->offsets[t->propertyCount];
        c->id = iFlags;
        bOk = fpSetup(c) != nullptr;
    }
    if (bCreated) {
        LpPrtStdPropTabDestroy(t);
    }
    if (!bOk) {
        if (c) {
            fpDestroy(c);
        }
        return nullptr;
    }
    return c;
}

LpPrtStdEClassCallBackSet PrtAdvShapeSet(LwInt32 iShape) {
    LpPrtStdEClassCallBackSet s = {};
    switch (iShape) {
        case 1:
            s.onEmit = LpPrtAdvEmtPtListEmitCB;
            s.onCreate = LpPrtAdvEmtPtListCreateCB;
            s.onStreamRead = LpPrtAdvEmtPtListStreamReadCB;
            s.onStreamWrite = LpPrtAdvEmtPtListStreamWriteCB;
            s.onStreamSize = LpPrtAdvEmtPtListStreamGetSizeCB;
            s.onClone = LpPrtAdvEmtPtListCloneCB;
            break;
        case 2:
            s.onEmit = LpPrtAdvEmtCircleEmitCB;
            s.onStreamRead = LpPrtAdvEmtCircleStreamReadCB;
            s.onStreamWrite = LpPrtAdvEmtCircleStreamWriteCB;
            s.onStreamSize = LpPrtAdvEmtCircleStreamGetSizeCB;
            s.onClone = LpPrtAdvEmtCircleCloneCB;
            break;
        case 3:
            s.onEmit = LpPrtAdvEmtSphereEmitCB;
            s.onStreamRead = LpPrtAdvEmtSphereStreamReadCB;
            s.onStreamWrite = LpPrtAdvEmtSphereStreamWriteCB;
            s.onStreamSize = LpPrtAdvEmtSphereStreamGetSizeCB;
            s.onClone = LpPrtAdvEmtSphereCloneCB;
            break;
        default:
            break;
    }
    return s;
}

// Filled by position, in the slot order the setup lists: emit first, create sixth, the stream
// callbacks and clone last. A slot inserted into the struct would shift the later entries of all
// three sets.
constexpr LpPrtStdEClassCallBackSet c_kPrtAdvSubEmissionSet = {
    LpPrtAdvEmtPrtEmtEmitCB, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, LpPrtAdvEmtPrtEmtStreamReadCB,
    LpPrtAdvEmtPrtEmtStreamWriteCB, LpPrtAdvEmtPrtEmtStreamGetSizeCB, LpPrtAdvEmtPrtEmtCloneCB};
constexpr LpPrtStdEClassCallBackSet c_kPrtAdvKeysSet = {
    LpPrtAdvEmtMultiPropEmitCB, nullptr, nullptr, nullptr, nullptr, LpPrtAdvEmtMultiPropCreateCB, nullptr,
    LpPrtAdvEmtMultiPropStreamReadCB, LpPrtAdvEmtMultiPropStreamWriteCB, LpPrtAdvEmtMultiPropStreamGetSizeCB,
    LpPrtAdvEmtMultiPropCloneCB};
constexpr LpPrtStdEClassCallBackSet c_kPrtAdvStepsSet = {
    LpPrtAdvEmtTexStepEmitCB, nullptr, nullptr, nullptr, nullptr, LpPrtAdvEmtTexStepCreateCB, nullptr,
    LpPrtAdvEmtTexStepStreamReadCB, LpPrtAdvEmtTexStepStreamWriteCB, LpPrtAdvEmtTexStepStreamGetSizeCB,
    LpPrtAdvEmtTexStepCloneCB};

}  // namespace

// p must not be null; PrtAdvClassCreate passes a zeroed record instead. Points take 24 bytes when
// pointsHaveDirections is exactly 1, otherwise 12: ten with directions take 24 × 10 + 32 = 272.
LwInt32 _lpPrtAdvEmitterPropSize(LwInt32 iCode, const LpPrtAdvClassCreateParams *p) {
    switch (iCode) {
        case PropAdvChain:
            return 8;
        case PropAdvSubEmission:
            return 24;
        case PropAdvColourKeys:
            return PrtAdvCountedSize(40, p->colourKeyCount, 32);
        case PropAdvUvKeys:
        case PropAdvUvSteps:
            return PrtAdvCountedSize(40, p->uvKeyCount, 40);
        case PropAdvSizeKeys:
            return PrtAdvCountedSize(24, p->sizeKeyCount, 32);
        case PropAdvPointList:
            return PrtAdvCountedSize(p->pointsHaveDirections == 1 ? 24 : 12, p->pointCount, 32);
        case PropAdvCircle:
            return 20;
        case PropAdvSphere:
            return 12;
        default:
            return _lpPrtStdEmitterStdPropSize(iCode);
    }
}

// Each key needs a 4-byte start age plus its intercepts and slopes: two colours of 16 make 36,
// four coordinate pairs of 8 make 36, two size pairs make 20. The steps keep two pairs, also 20.
// Three colour keys thus take 36 × 3 + 4 = 112.
LwInt32 _lpPrtAdvParticlePropSize(LwInt32 iCode, const LpPrtAdvClassCreateParams *p) {
    switch (iCode) {
        case PropAdvChain:
            return 4;
        case PropAdvSubEmission:
            return 8;
        case PropAdvColourKeys:
            return PrtAdvCountedSize(36, p->colourKeyCount, 4);
        case PropAdvUvKeys:
            return PrtAdvCountedSize(36, p->uvKeyCount, 4);
        case PropAdvUvSteps:
            return PrtAdvCountedSize(20, p->uvKeyCount, 4);
        case PropAdvSizeKeys:
            return PrtAdvCountedSize(20, p->sizeKeyCount, 4);
        default:
            return _lpPrtStdParticleStdPropSize(iCode);
    }
}

LwBool LpPrtAdvPluginAttach() {
    const LwInt32 iOffset = LwEngineRegisterPlugin(0, lwID_PRTADVPLUGIN, lpPrtAdvEngineOpen, lpPrtAdvEngineClose);
    if (iOffset < 0) {
        return 0;  // an open engine refuses it: what runs keeps its state
    }
    lpPrtAdvGlobals = LpPrtAdvGlobals{};
    lpPrtAdvGlobals.engineExtOffset = iOffset;
    lpPrtStdGlobals.eClassSetupHook = LpPrtAdvEClassStdSetupCB;
    lpPrtStdGlobals.pClassSetupHook = LpPrtAdvPClassStdSetupCB;
    return 1;
}

void *lpPrtAdvEngineOpen(void *pInstance, LwInt32, LwInt32) {
    lpPrtStdGlobals.propTabAfterReadHook = lpPrtAdvPropTabPostReadCBack;
    lpPrtStdGlobals.propTabBeforeFreeHook = lpPrtAdvPropTabDtorCBack;
    return pInstance;
}

void *lpPrtAdvEngineClose(void *pInstance, LwInt32, LwInt32) { return pInstance; }

// The id is the flags word unchanged, which lets the setups read the features and the shape back
// from c->id.
LwInt32 LpPrtAdvEClassStdCreateID(LwInt32 iFlags) { return iFlags; }
LwInt32 LpPrtAdvPClassStdCreateID(LwInt32 iFlags) { return iFlags; }

LpPrtStdEClass *LpPrtAdvEClassStdCreate(LwInt32 iFlags, const LpPrtAdvClassCreateParams *pParams) {
    return PrtAdvClassCreate<LpPrtStdEClass>(
        lpPrtStdGlobals.eClassRing, iFlags, pParams, 72, c_aPrtAdvEmitterFlags, std::size(c_aPrtAdvEmitterFlags),
        _lpPrtAdvEmitterPropSize, LpPrtStdEClassCreate, LpPrtAdvEClassStdSetupCB, LpPrtStdEClassDestroy,
        [&](LwInt32 *pCodes, LwInt32 *pSizes, LwInt32 &n, const LpPrtAdvClassCreateParams *p) {
            // Shapes map onto consecutive codes: shape 2 gives 0x1000006 + 2 - 1 = 0x1000007, the
            // circle. A shape past 3 is only reported, and the class is made without a shape
            // block.
            const LwInt32 iShape = PrtAdvShape(iFlags);
            if (iShape >= 1 && iShape <= 3) {
                pCodes[n] = PropAdvPointList + iShape - 1;
                pSizes[n] = _lpPrtAdvEmitterPropSize(pCodes[n], p);
                ++n;
            } else if (iShape != 0) {
                _lwdbsprintf("Unsupported Emitter Type");
            }
        });
}

// The header size of 16 matters beyond this call: lpPrtAdvPropTabPostReadCBack tells particle
// tables from emitter tables by a first block of 16 bytes.
LpPrtStdPClass *LpPrtAdvPClassStdCreate(LwInt32 iFlags, const LpPrtAdvClassCreateParams *pParams) {
    return PrtAdvClassCreate<LpPrtStdPClass>(
        lpPrtStdGlobals.pClassRing, iFlags, pParams, 16, c_aPrtAdvParticleFlags, std::size(c_aPrtAdvParticleFlags),
        _lpPrtAdvParticlePropSize, LpPrtStdPClassCreate, LpPrtAdvPClassStdSetupCB, LpPrtStdPClassDestroy,
        [](LwInt32 *, LwInt32 *, LwInt32 &, const LpPrtAdvClassCreateParams *) {});
}

LpPrtStdEClass *LpPrtAdvEClassStdSetupCB(LpPrtStdEClass *c) {
    if (!PrtAdvTableSane(c, _lpPrtStdEmitterStdPropSize, false)) {
        return nullptr;
    }
    LpPrtStdEClassCallBackSet aFurther[4];  // shape, sub-emission, keys, steps
    LwInt32 nFurther = 0;
    const LwInt32 iShape = PrtAdvShape(c->id);
    if (iShape >= 1 && iShape <= 3) {
        aFurther[nFurther++] = PrtAdvShapeSet(iShape);
    } else if (iShape != 0) {
        _lwdbsprintf("Unsupported Emitter Type");
    }
    if (c->id & 0x100) {
        aFurther[nFurther++] = c_kPrtAdvSubEmissionSet;
    }
    // One set serves the colour, texture-coordinate and size keys, so it goes in once however many
    // of the three flags are set.
    if (c->id & (0x200 | 0x400 | 0x1000)) {
        aFurther[nFurther++] = c_kPrtAdvKeysSet;
    }
    if (c->id & 0x800) {
        aFurther[nFurther++] = c_kPrtAdvStepsSet;
    }
    LpPrtStdEClassCallBackSet aSets[5] = {lpPrtStdEClassStdCallBacks, {}, {}, {}, {}};
    aSets[0].onAfterRender = nullptr;
    // Slot by slot: the standard entry, then the non-empty further ones in order.
    using Slot = LpPrtStdEmitterCallBack LpPrtStdEClassCallBackSet::*;
    static constexpr Slot c_aSlots[] = {
        &LpPrtStdEClassCallBackSet::onEmit,         &LpPrtStdEClassCallBackSet::onBeginUpdate,
        &LpPrtStdEClassCallBackSet::onEndUpdate,    &LpPrtStdEClassCallBackSet::onRender,
        &LpPrtStdEClassCallBackSet::onAfterRender,  &LpPrtStdEClassCallBackSet::onCreate,
        &LpPrtStdEClassCallBackSet::onDestroy,      &LpPrtStdEClassCallBackSet::onStreamRead,
        &LpPrtStdEClassCallBackSet::onStreamWrite,  &LpPrtStdEClassCallBackSet::onStreamSize,
        &LpPrtStdEClassCallBackSet::onClone,
    };
    // Packs each slot by itself so that the further sets leave no gap in it. For a circle with
    // colour keys, the emit slot gets the circle in set 1 and the keys in set 2, while the create
    // slot, which the circle leaves empty, gets the keys in set 1.
    for (Slot s : c_aSlots) {
        LwInt32 k = 1;
        for (LwInt32 i = 0; i < nFurther; ++i) {
            if (aFurther[i].*s) {
                aSets[k++].*s = aFurther[i].*s;
            }
        }
    }
    return LpPrtStdEClassSetCallBack(c, 1 + nFurther, aSets);
}

LpPrtStdPClass *LpPrtAdvPClassStdSetupCB(LpPrtStdPClass *c) {
    if (PrtAdvShape(c->id) != 0) {
        _lwdbsprintf("Unsupported Particle Type");
    }
    if (!PrtAdvTableSane(c, _lpPrtStdParticleStdPropSize, true)) {
        return nullptr;
    }
    // The further updates see every particle before the standard one ages,
    // moves and compacts them: sub-emission, keys, steps, then the standard.
    LpPrtStdPClassCallBackSet aSets[4] = {};
    LwInt32 n = 0;
    if (c->id & 0x100) {
        aSets[n++].onUpdate = LpPrtAdvPrtEmtUpdateCB;
    }
    if (c->id & (0x200 | 0x400 | 0x1000)) {
        aSets[n++].onUpdate = LpPrtAdvPrtMultiPropUpdateCB;
    }
    if (c->id & 0x800) {
        aSets[n++].onUpdate = LpPrtAdvPrtTexStepUpdateCB;
    }
    // Added for any id, so n is at least 1 and, with the three further updates, at most the 4 sets
    // there are.
    aSets[n++].onUpdate = LpPrtStdParticleStdUpdateCB;
    return LpPrtStdPClassSetCallBack(c, n, aSets);
}

// Must run before a callback reads the offsets in lpPrtAdvGlobals. The emitter and particle halves
// are refreshed separately, each only when its table pointer differs from the cached one, so
// repeated calls for the same classes cost two comparisons.
LpPrtStdEmitter *_lpPrtAdvEmitterGetPropOffset(LpPrtStdEmitter *e) {
    LpPrtAdvGlobals &g = lpPrtAdvGlobals;
    LpPrtStdPropertyTable *t = e->eClass ? e->eClass->table : nullptr;
    if (t != g.cachedEmitterPropTab) {
        g.cachedEmitterPropTab = t;
        auto look = [&](LwInt32 iCode) { return t ? LpPrtStdPropTabGetPropOffset(t, iCode) : -1; };
        // A code's position here is the index the callbacks use: emitterOffsets[4] is code 6 and
        // emitterOffsets[5] the chain block, so reordering breaks them.
        static constexpr LwInt32 c_aCodes[7] = {1, 2, 3, 5, 6, PropAdvChain, PropAdvSubEmission};
        for (LwInt32 i = 0; i < 7; ++i) {
            g.emitterOffsets[i] = look(c_aCodes[i]);
        }
        for (LwInt32 i = 0; i < 4; ++i) {
            g.emitterKeyOffsets[i] = look(PropAdvColourKeys + i);
        }
        for (LwInt32 i = 0; i < 3; ++i) {
            g.emitterShapeOffsets[i] = look(PropAdvPointList + i);
        }
    }
    LpPrtStdPropertyTable *p = e->pClass ? e->pClass->table : nullptr;
    if (p != g.cachedParticlePropTab) {
        g.cachedParticlePropTab = p;
        // The header, code 0, comes second: particleOffsets[1] is the header and
        // particleOffsets[6] the chain block.
        static constexpr LwInt32 c_aCodes[13] = {1, 0, 2, 3, 5, 6, PropAdvChain, PropAdvSubEmission, PropAdvColourKeys,
                                                 PropAdvUvKeys, PropAdvUvSteps, PropAdvSizeKeys, -1};
        for (LwInt32 i = 0; i < 12; ++i) {
            g.particleOffsets[i] = p ? LpPrtStdPropTabGetPropOffset(p, c_aCodes[i]) : -1;
        }
        g.particleOffsets[12] = -1;
    }
    return e;
}

LpPrtStdPropertyTable *lpPrtAdvPropTabDtorCBack(LpPrtStdPropertyTable *t) {
    LpPrtAdvGlobals &g = lpPrtAdvGlobals;
    // A stream may give an emitter and a particle class one table: both
    // caches forget it, or the next table made at its address would pass
    // for it with the freed table's offsets.
    if (t == g.cachedParticlePropTab) {
        g.cachedParticlePropTab = nullptr;
    }
    if (t == g.cachedEmitterPropTab) {
        g.cachedEmitterPropTab = nullptr;
    }
    if (t == g.subEmitterPropTab) {
        g.subEmitterPropTab = nullptr;
    }
    return t;
}

// Adds to each keyed or step block a fixed difference, the same for any number of keys, then lays
// the blocks out again. Tables from streams above version 2 pass unchanged.
LpPrtStdPropertyTable *lpPrtAdvPropTabPostReadCBack(LpPrtStdPropertyTable *t) {
    if (lpPrtStdGlobals.readVersion > 2 || t->propertyCount < 1) {
        return t;
    }
    const bool bParticle = t->paddedSizes[0] == 16;
    LwUInt32 uSum = LwUInt32(t->paddedSizes[0]);  // wraps as the table's own sums do
    for (LwInt32 i = 1; i < t->propertyCount; ++i) {
        LwInt32 iAdd = 0;
        switch (t->codes[i]) {
            case PropAdvColourKeys:
            case PropAdvUvSteps:
            case PropAdvSizeKeys:
                // An emitter's colour-key block given as 96 bytes becomes 96 + 16 = 112, room for
                // two keys of 40 and a 32-byte header. A particle's given as 140 becomes 140 - 28
                // = 112, room for three keys of 36 and 4 bytes.
                iAdd = bParticle ? -28 : (t->codes[i] == PropAdvUvSteps ? 24 : 16);
                break;
            case PropAdvUvKeys:
                iAdd = bParticle ? -44 : 24;
                break;
            default:
                break;
        }
        if (iAdd != 0) {
            const LwUInt32 uGiven = LwUInt32(t->givenSizes[i]) + LwUInt32(iAdd);
            t->givenSizes[i] = LwInt32(uGiven);
            t->paddedSizes[i] = LwInt32((uGiven + 3) & ~3u);
        }
        // Done for unchanged blocks too, because a block that grew or shrank moves those after it.
        t->offsets[i] = LwInt32(uSum);
        uSum += LwUInt32(t->paddedSizes[i]);
    }
    t->offsets[t->propertyCount] = LwInt32(uSum);
    return t;
}

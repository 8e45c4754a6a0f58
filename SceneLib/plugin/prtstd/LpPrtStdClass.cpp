// Emitter and particle classes: a property table and callback sets each,
// kept in their rings and reference-counted; the standard classes built from
// creation flags and shared by id. Both kinds share one implementation.
#include <cstdint>
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/src/plcore/LwMemory.h"

// Gives emitter and particle classes one life cycle through templates; the public functions below
// mostly forward to them. A class is created into its global ring holding one reference, then
// given a property table, which also fixes its block size, and after that its callback sets.
// Standard creation runs those steps in that order from a flag word, or returns the class in the
// ring that already has that word as its id. Destruction gives back a reference, and the last one
// unlinks the class before freeing what it holds.
const LpPrtStdEClassCallBackSet lpPrtStdEClassStdCallBacks = {
    LpPrtStdEmitterStdEmitCB,        LpPrtStdEmitterStdBeginUpdateCB, LpPrtStdEmitterStdEndUpdateCB,
    LpPrtStdEmitterStdRenderCB,      nullptr,                         LpPrtStdEmitterStdCreateCB,
    LpPrtStdEmitterStdDestroyCB,     LpPrtStdEmitterStdStreamReadCB,  LpPrtStdEmitterStdStreamWriteCB,
    LpPrtStdEmitterStdStreamGetSizeCB, LpPrtStdEmitterStdCloneCB,
};
// Particle classes need just the update callback from the standard set; the other entries stay
// null.
const LpPrtStdPClassCallBackSet lpPrtStdPClassStdCallBacks = {LpPrtStdParticleStdUpdateCB, nullptr, nullptr, nullptr,
                                                              {nullptr, nullptr, nullptr}};

namespace {

constexpr LwUInt32 c_uPrtStdClassHint = 0x30130;

// A creation flag, the code it adds and that code's size.
struct PrtStdProperty {
    // A single bit, tested against the flag word given to standard creation.
    LwInt32 m_iFlag;
    LwInt32 m_iCode;
    LwInt32 m_iSize;
};
// In the order the standard creation lays the blocks out, after the header.
constexpr PrtStdProperty c_aPrtStdEmitterStd[] = {
    {0x01, PropEmitterBasics, 192},     {0x02, PropEmitterColourRange, 64}, {0x04, PropEmitterUvRange, 64},
    {0x20, PropEmitterTankLink, 72},    {0x40, PropEmitterOrientation, 116}, {0x10, PropEmitterSizeRange, 32},
    {0x08, PropEmitterSpinRange, 16},
};
// Row order, not flag value, decides the layout: flags 0x42 put velocity before position although
// 0x02 is the lower bit.
constexpr PrtStdProperty c_aPrtStdParticleStd[] = {
    {0x40, PropParticleVelocity, 12}, {0x02, PropParticlePosition, 12}, {0x04, PropParticleColour, 32},
    {0x08, PropParticleUv, 32},       {0x80, PropParticleMatrix, 64},   {0x20, PropParticleSize, 32},
    {0x10, PropParticleSpin, 8},
};
// The header has code 0 and no row in the tables, so its size is kept apart.
constexpr LwInt32 c_iPrtStdEmitterHeaderSize = 72;
constexpr LwInt32 c_iPrtStdParticleHeaderSize = 16;

// Returns -1 for a code outside the table, which lets the setup check tell a caller's own block
// from a standard one.
template <size_t N>
LwInt32 PrtStdSize(const PrtStdProperty (&aTable)[N], LwInt32 iHeader, LwInt32 iCode) {
    if (iCode == 0) {
        return iHeader;
    }
    for (const PrtStdProperty &p : aTable) {
        if (p.m_iCode == iCode) {
            return p.m_iSize;
        }
    }
    return -1;
}

// What tells the two kinds apart.
template <typename C>
struct PrtStdClassKind;
template <>
struct PrtStdClassKind<LpPrtStdEClass> {
    using Set = LpPrtStdEClassCallBackSet;
    // Returned by reference so that append and unlink can change the global head itself.
    static LpPrtStdEClass *&Ring() { return lpPrtStdGlobals.eClassRing; }
    static const Set &Std() { return lpPrtStdEClassStdCallBacks; }
    static LwInt32 Size(LwInt32 iCode) { return _lpPrtStdEmitterStdPropSize(iCode); }
    static constexpr LwInt32 c_iHeader = c_iPrtStdEmitterHeaderSize;
    // The row count is part of the type: another row means changing the 7 here and the arrays of 8
    // in the standard creation, which hold the header plus these rows.
    static constexpr const PrtStdProperty (&c_aStd)[7] = c_aPrtStdEmitterStd;
};
template <>
struct PrtStdClassKind<LpPrtStdPClass> {
    using Set = LpPrtStdPClassCallBackSet;
    static LpPrtStdPClass *&Ring() { return lpPrtStdGlobals.pClassRing; }
    static const Set &Std() { return lpPrtStdPClassStdCallBacks; }
    static LwInt32 Size(LwInt32 iCode) { return _lpPrtStdParticleStdPropSize(iCode); }
    static constexpr LwInt32 c_iHeader = c_iPrtStdParticleHeaderSize;
    static constexpr const PrtStdProperty (&c_aStd)[7] = c_aPrtStdParticleStd;
};

// Links the class to itself as a ring of one and takes the low 32 bits of its address as a
// provisional id. Standard creation later replaces that id with its flags.
template <typename C>
C *PrtStdClassCtor(C *c) {
    c->next = c;
    c->id = LwInt32(reinterpret_cast<uintptr_t>(c) & 0xFFFFFFFFu);
    c->referenceCount = 1;
    c->blockSize = 0;
    c->table = nullptr;
    c->callBackSetCount = 0;
    c->callBackSets = nullptr;
    return c;
}

// Releases what the class holds but neither unlinks it nor frees its memory; both are left to the
// caller.
template <typename C>
C *PrtStdClassDtor(C *c) {
    LwFree(c->callBackSets);
    if (c->table) {
        LpPrtStdPropTabDestroy(c->table);
    }
    // This wipes the ring link too, so a class that sits in a ring must be unlinked before it gets
    // here.
    std::memset(static_cast<void *>(c), 0, sizeof(C));
    return c;
}

// The caller owns the one reference set by the constructor. A failed allocation returns null with
// the ring untouched.
template <typename C>
C *PrtStdClassCreate() {
    auto *c = static_cast<C *>(LwMalloc(sizeof(C), c_uPrtStdClassHint));
    if (!c) {
        return nullptr;
    }
    _lpPrtStdRingAppend(PrtStdClassKind<C>::Ring(), PrtStdClassCtor(c));
    return c;
}

// Returns 1 whether or not the class was freed, so the result does not tell the caller if the
// pointer is still good. With a count of 2 the first call only lowers it to 1, and the second
// frees.
template <typename C>
LwInt32 PrtStdClassDestroy(C *c) {
    if (--c->referenceCount > 0) {
        return 1;
    }
    // The ring must let go first, because the destructor clears the link that the unlinking relies
    // on.
    _lpPrtStdRingUnlink(PrtStdClassKind<C>::Ring(), c);
    PrtStdClassDtor(c);
    LwFree(c);
    return 1;
}

// A null table is refused and the present one kept, so a table can be replaced but not removed
// this way.
template <typename C>
C *PrtStdClassSetPropTab(C *c, LpPrtStdPropertyTable *pTable) {
    if (!pTable) {
        return nullptr;
    }
    // Taken before the old table is released: setting the same table again goes from 1 to 2 and
    // back to 1, instead of reaching 0 and losing it.
    ++pTable->referenceCount;
    if (c->table) {
        LpPrtStdPropTabDestroy(c->table);
    }
    c->table = pTable;
    // The offsets hold one entry past the last property, the end of the block, which is its whole
    // size.
    c->blockSize = pTable->offsets[pTable->propertyCount];
    return c;
}

// Stores a copy, so the caller keeps ownership of its array. A count of 0 removes the sets without
// reading pSets; a negative count is refused.
template <typename C, typename Set>
C *PrtStdClassSetCallBack(C *c, LwInt32 iCount, const Set *pSets) {
    if (iCount < 0) {
        return nullptr;
    }
    Set *pCopy = nullptr;
    if (iCount > 0) {
        pCopy = static_cast<Set *>(LwMalloc(sizeof(Set) * size_t(iCount), c_uPrtStdClassHint));
        if (!pCopy) {
            return nullptr;
        }
        std::memcpy(static_cast<void *>(pCopy), pSets, sizeof(Set) * size_t(iCount));
    }
    // Freed only once the copy exists: a failed allocation leaves the old sets in force, and pSets
    // may even be the class's own current array.
    LwFree(c->callBackSets);
    c->callBackSets = pCopy;
    c->callBackSetCount = iCount;
    return c;
}

// The standard callbacks write each standard block at its full size from
// the block's start: a table that gives one less room, or that does not
// begin with the header, would have them write past the block.
template <typename C>
C *PrtStdClassStdSetup(C *c) {
    const LpPrtStdPropertyTable *t = c->table;
    if (!t || t->propertyCount < 1 || t->codes[0] != 0) {
        return nullptr;
    }
    // The header is checked here as well, so an emitter table with a 64-byte header fails against
    // 72. Codes unknown to the standard give -1 and pass at any size.
    for (LwInt32 i = 0; i < t->propertyCount; ++i) {
        const LwInt32 iStd = PrtStdClassKind<C>::Size(t->codes[i]);
        if (iStd >= 0 && t->paddedSizes[i] < iStd) {
            return nullptr;
        }
    }
    // Replaces whatever sets the class had with the single standard one.
    return PrtStdClassSetCallBack(c, 1, &PrtStdClassKind<C>::Std());
}

// The whole flag word is the id, including bits that match no row: emitter flags 0x01 and 0x81
// give two classes with the same layout.
template <typename C>
C *PrtStdClassStdCreate(LwInt32 iFlags) {
    if (C *pShared = _lpPrtStdRingFind(PrtStdClassKind<C>::Ring(), [&](const C *c) { return c->id == iFlags; })) {
        ++pShared->referenceCount;
        return pShared;
    }
    // Entry 0 is the header with code 0, so the count starts at 1.
    LwInt32 aCodes[8] = {0}, aSizes[8] = {PrtStdClassKind<C>::c_iHeader};
    LwInt32 n = 1;
    for (const PrtStdProperty &p : PrtStdClassKind<C>::c_aStd) {
        // Emitter flags 0x21 give three blocks: the header of 72, the basics of 192 and the tank
        // link of 72.
        if (iFlags & p.m_iFlag) {
            aCodes[n] = p.m_iCode;
            aSizes[n++] = p.m_iSize;
        }
    }
    C *c = PrtStdClassCreate<C>();
    if (!c) {
        return nullptr;
    }
    LpPrtStdPropertyTable *t = LpPrtStdPropTabCreate(n, aCodes, aSizes);
    bool bOk = t && PrtStdClassSetPropTab(c, t);
    // From here on a later call with the same flags finds this class in the ring.
    c->id = iFlags;
    // Drops the reference held since the table's creation; the class keeps the table through the
    // one it took itself.
    LpPrtStdPropTabDestroy(t);
    // The class is already in the ring, so failure has to go through the full destruction to take
    // it out again.
    if (!bOk || !PrtStdClassStdSetup(c)) {
        PrtStdClassDestroy(c);
        return nullptr;
    }
    return c;
}

}  // namespace

LwInt32 _lpPrtStdEmitterStdPropSize(LwInt32 iCode) { return PrtStdSize(c_aPrtStdEmitterStd, c_iPrtStdEmitterHeaderSize, iCode); }
LwInt32 _lpPrtStdParticleStdPropSize(LwInt32 iCode) { return PrtStdSize(c_aPrtStdParticleStd, c_iPrtStdParticleHeaderSize, iCode); }

// ---- Emitter classes -------------------------------------------------------------------------

LpPrtStdEClass *LpPrtStdEClassCreate() { return PrtStdClassCreate<LpPrtStdEClass>(); }
LwInt32 LpPrtStdEClassDestroy(LpPrtStdEClass *pClass) { return PrtStdClassDestroy(pClass); }
LpPrtStdEClass *LpPrtStdEClassSetPropTab(LpPrtStdEClass *pClass, LpPrtStdPropertyTable *pTable) {
    return PrtStdClassSetPropTab(pClass, pTable);
}
// Hands out the table without adding a reference.
LpPrtStdEClass *LpPrtStdEClassGetPropTab(LpPrtStdEClass *pClass, LpPrtStdPropertyTable **ppTable) {
    *ppTable = pClass->table;
    return pClass;
}
LpPrtStdEClass *LpPrtStdEClassSetCallBack(LpPrtStdEClass *pClass, LwInt32 iCount,
                                          const LpPrtStdEClassCallBackSet *pSets) {
    return PrtStdClassSetCallBack(pClass, iCount, pSets);
}
// Gives the class's own array, not a copy: it is valid until the sets are replaced or the class is
// destroyed.
LpPrtStdEClass *LpPrtStdEClassGetCallBack(LpPrtStdEClass *pClass, LwInt32 *piCount, LpPrtStdEClassCallBackSet **ppSets) {
    *piCount = pClass->callBackSetCount;
    *ppSets = pClass->callBackSets;
    return pClass;
}
// Adds no reference, unlike a hit in standard creation, so the caller must not destroy the result
// on the strength of this call.
LpPrtStdEClass *LpPrtStdEClassGet(LwInt32 iId) {
    return _lpPrtStdRingFind(lpPrtStdGlobals.eClassRing, [&](const LpPrtStdEClass *c) { return c->id == iId; });
}
// Compares table addresses, so an equal table built separately does not match.
LpPrtStdEClass *LpPrtStdEClassGetByPropTab(const LpPrtStdPropertyTable *pTable) {
    return _lpPrtStdRingFind(lpPrtStdGlobals.eClassRing, [&](const LpPrtStdEClass *c) { return c->table == pTable; });
}
LpPrtStdEClass *LpPrtStdEClassStdCreate(LwInt32 iFlags) { return PrtStdClassStdCreate<LpPrtStdEClass>(iFlags); }
LwInt32 LpPrtStdEClassStdCreateID(LwInt32 iFlags) { return iFlags; }
LpPrtStdEClass *LpPrtStdEClassStdSetupCB(LpPrtStdEClass *pClass) { return PrtStdClassStdSetup(pClass); }
// One hook serves all emitter classes; setting it overwrites the previous one, and a caller that
// wants to restore that must fetch it first.
LwInt32 LpPrtStdSetEClassSetupCallBack(LpPrtStdEClassSetupCallBack fpCallBack) {
    lpPrtStdGlobals.eClassSetupHook = fpCallBack;
    return 1;
}
LwInt32 LpPrtStdGetEClassSetupCallBack(LpPrtStdEClassSetupCallBack *pfpCallBack) {
    *pfpCallBack = lpPrtStdGlobals.eClassSetupHook;
    return 1;
}
LpPrtStdEClass *_lpPrtStdEClassCtor(LpPrtStdEClass *pClass) { return PrtStdClassCtor(pClass); }
LpPrtStdEClass *_lpPrtStdEClassDtor(LpPrtStdEClass *pClass) { return PrtStdClassDtor(pClass); }
// Inserts behind a given member and leaves the global ring head alone, whereas creation appends
// through the head.
LpPrtStdEClass *_lpPrtStdEClassAdd(LpPrtStdEClass *pMember, LpPrtStdEClass *pClass) {
    return _lpPrtStdRingInsertAfter(pMember, pClass);
}

// ---- Particle classes ------------------------------------------------------------------------

LpPrtStdPClass *LpPrtStdPClassCreate() { return PrtStdClassCreate<LpPrtStdPClass>(); }
// Gives up one reference; the class goes away with the last.
LwInt32 LpPrtStdPClassDestroy(LpPrtStdPClass *pClass) { return PrtStdClassDestroy(pClass); }
LpPrtStdPClass *LpPrtStdPClassSetPropTab(LpPrtStdPClass *pClass, LpPrtStdPropertyTable *pTable) {
    return PrtStdClassSetPropTab(pClass, pTable);
}
LpPrtStdPClass *LpPrtStdPClassGetPropTab(LpPrtStdPClass *pClass, LpPrtStdPropertyTable **ppTable) {
    *ppTable = pClass->table;
    return pClass;
}
LpPrtStdPClass *LpPrtStdPClassSetCallBack(LpPrtStdPClass *pClass, LwInt32 iCount,
                                          const LpPrtStdPClassCallBackSet *pSets) {
    return PrtStdClassSetCallBack(pClass, iCount, pSets);
}
// The array still belongs to the class and must not be freed by the caller.
LpPrtStdPClass *LpPrtStdPClassGetCallBack(LpPrtStdPClass *pClass, LwInt32 *piCount, LpPrtStdPClassCallBackSet **ppSets) {
    *piCount = pClass->callBackSetCount;
    *ppSets = pClass->callBackSets;
    return pClass;
}
LpPrtStdPClass *LpPrtStdPClassGet(LwInt32 iId) {
    return _lpPrtStdRingFind(lpPrtStdGlobals.pClassRing, [&](const LpPrtStdPClass *c) { return c->id == iId; });
}
LpPrtStdPClass *LpPrtStdPClassGetByPropTab(const LpPrtStdPropertyTable *pTable) {
    return _lpPrtStdRingFind(lpPrtStdGlobals.pClassRing, [&](const LpPrtStdPClass *c) { return c->table == pTable; });
}
// Looks only in the particle ring, so an emitter class with the same flags is never returned.
LpPrtStdPClass *LpPrtStdPClassStdCreate(LwInt32 iFlags) { return PrtStdClassStdCreate<LpPrtStdPClass>(iFlags); }
LwInt32 LpPrtStdPClassStdCreateID(LwInt32 iFlags) { return iFlags; }
LpPrtStdPClass *LpPrtStdPClassStdSetupCB(LpPrtStdPClass *pClass) { return PrtStdClassStdSetup(pClass); }
// Kept apart from the emitter hook, so each kind can be hooked on its own.
LwInt32 LpPrtStdSetPClassSetupCallBack(LpPrtStdPClassSetupCallBack fpCallBack) {
    lpPrtStdGlobals.pClassSetupHook = fpCallBack;
    return 1;
}
LwInt32 LpPrtStdGetPClassSetupCallBack(LpPrtStdPClassSetupCallBack *pfpCallBack) {
    *pfpCallBack = lpPrtStdGlobals.pClassSetupHook;
    return 1;
}
LpPrtStdPClass *_lpPrtStdPClassCtor(LpPrtStdPClass *pClass) { return PrtStdClassCtor(pClass); }
LpPrtStdPClass *_lpPrtStdPClassDtor(LpPrtStdPClass *pClass) { return PrtStdClassDtor(pClass); }
LpPrtStdPClass *_lpPrtStdPClassAdd(LpPrtStdPClass *pMember, LpPrtStdPClass *pClass) {
    return _lpPrtStdRingInsertAfter(pMember, pClass);
}

// Multi-texture effects: counted records found by name in effect
// dictionaries (one current, made at open) or loaded from a file named by
// the effect path and the name; their chunks and the null effect that keeps
// a platform block opaque.
#include <cstring>

#include "SceneLib/plugin/matfx/LpMultiTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

constexpr LwUInt32 kEffectHint = 0x3012C;
constexpr LwUInt32 kPathHint = 0x4012C;
constexpr LwUInt32 kPathGrowHint = 0x104012C;
// Holds two parts: 256 bytes for the path, then 288 for the joined file name. A path of 255
// characters, a name of 31 and a terminator need 287.
constexpr LwInt32 kPathBlockSize = 544;
constexpr LwUInt32 kEffectBuild = 0x65;

// State shared by the functions below. The list head links the dictionaries, and `current` is both
// the one new effects join and the one searched by name.
struct MTEffectGlobals {
    LwLLLink dictionaries;
    LpMTEffectDictionary *current;
    // Longest path, terminator included, that fits in front of fileName. It is not the size of the
    // block.
    LwInt32 pathCapacity;
    LwChar *path;
    LwChar *fileName;  // inside the path block
    // Made at open and destroyed at close, unless LpMTEffectDictDestroy has already cleared it.
    LpMTEffectDictionary *dummyDict;
};
MTEffectGlobals s_mtEffect = {{nullptr, nullptr}, nullptr, 0, nullptr, nullptr, nullptr};

// Compares addresses only, so pLink itself is not read. A head whose next pointer is null has not
// been initialized and counts as an empty list.
bool MTEffectListed(const LwLLLink *pHead, const LwLLLink *pLink) {
    if (!pHead->m_pNext) {
        return false;
    }
    for (const LwLLLink *p = pHead->m_pNext; p != pHead; p = p->m_pNext) {
        if (p == pLink) {
            return true;
        }
    }
    return false;
}

LpMTEffect *MTEffectOf(LwLLLink *pLink) { return LW_LINK_OWNER(pLink, LpMTEffect, dictLink); }

// Leaves its dictionary without touching the dictionary's reference.
void MTEffectUnlink(LpMTEffect *pEffect) {
    // A null next pointer marks an effect that is in no dictionary, so both pointers go back to
    // null after the removal and a second call does nothing.
    if (pEffect->dictLink.m_pNext) {
        _lwLinkListRemove(&pEffect->dictLink);
        pEffect->dictLink.m_pNext = pEffect->dictLink.m_pPrev = nullptr;
    }
}

// Length plus terminator, rounded up to a multiple of 4: 3 characters give 4, 4 characters give 8,
// and an empty name still takes 4.
LwUInt32 MTEffectNameSize(const LpMTEffect *pEffect) { return (LwUInt32(std::strlen(pEffect->name)) + 4) & ~3u; }

}  // namespace

// The list head has to be ready before the first dictionary is linked into it. On a failure the
// steps already done are undone and 0 is returned.
LwBool _lpMTEffectOpen() {
    _lwLinkListInitialize(&s_mtEffect.dictionaries);
    s_mtEffect.current = nullptr;
    s_mtEffect.dummyDict = LpMTEffectDictCreate();
    if (!s_mtEffect.dummyDict) {
        return 0;
    }
    LpMTEffectDictSetCurrent(s_mtEffect.dummyDict);
    // The zeroed block makes the path an empty string, so until LpMTEffectSetPath is called a name
    // is opened just as it stands.
    auto *pBlock = static_cast<LwChar *>(LwCalloc(1, kPathBlockSize, kPathHint));
    if (!pBlock) {
        LpMTEffectDictDestroy(s_mtEffect.dummyDict);
        s_mtEffect.dummyDict = nullptr;
        _lwErrorRecord(E_LW_NOMEM, kPathBlockSize);
        return 0;
    }
    s_mtEffect.path = pBlock;
    s_mtEffect.fileName = pBlock + 256;
    s_mtEffect.pathCapacity = 256;
    return 1;
}

void _lpMTEffectClose() {
    LwFree(s_mtEffect.path);
    s_mtEffect.path = s_mtEffect.fileName = nullptr;
    s_mtEffect.pathCapacity = 0;
    // The dictionary is destroyed only while it is still linked in the list.
    if (s_mtEffect.dummyDict && MTEffectListed(&s_mtEffect.dictionaries, &s_mtEffect.dummyDict->dictLink)) {
        LpMTEffectDictDestroy(s_mtEffect.dummyDict);
    }
    s_mtEffect.dummyDict = nullptr;
}

// ---- Effects ---------------------------------------------------------------------------

LpMTEffect *_lpMTEffectInit(LpMTEffect *pEffect, LwInt32 iPlatform) {
    std::memset(pEffect->name, 0, sizeof pEffect->name);
    // Has to come before the add below, which reads this link to decide whether the effect must
    // first leave another dictionary.
    pEffect->dictLink.m_pNext = pEffect->dictLink.m_pPrev = nullptr;
    pEffect->platform = iPlatform;
    pEffect->referenceCount = 1;
    if (iPlatform != 0 && s_mtEffect.current) {
        LpMTEffectDictAddEffect(s_mtEffect.current, pEffect);
    }
    return pEffect;
}

// Platform 0 keeps the effect out of the current dictionary and makes LpMTEffectStreamWrite refuse
// it.
LpMTEffect *LpMTEffectCreateDummy() {
    auto *pEffect = static_cast<LpMTEffect *>(LwMalloc(sizeof(LpMTEffect), kEffectHint));
    if (!pEffect) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LpMTEffect)));
        return nullptr;
    }
    return _lpMTEffectInit(pEffect, 0);
}

LpMTEffect *LpMTEffectAddRef(LpMTEffect *pEffect) {
    ++pEffect->referenceCount;
    return pEffect;
}

// Gives back one reference, and the last one frees the record. An effect read while a dictionary
// is current starts at 2: the reader's call leaves 1, and destroying the dictionary brings it to
// 0.
LwBool LpMTEffectDestroy(LpMTEffect *pEffect) {
    if (--pEffect->referenceCount > 0) {
        return 1;
    }
    // Leaving the dictionary would release a reference again: unlink only.
    MTEffectUnlink(pEffect);
    // Platforms with a destroy entry free their own record. Platform 0, a number outside the table
    // or an empty entry ends in the plain free below.
    const LwInt32 iPlatform = pEffect->platform;
    if (iPlatform > 0 && iPlatform < lpMTEFFECTMAXPLATFORMS && EffectRegEntries[iPlatform].destroy) {
        return EffectRegEntries[iPlatform].destroy(pEffect);
    }
    LwFree(pEffect);
    return 1;
}

// Names longer than lpMTEFFECTNAMELENGTH - 1 are cut without an error. The move allows pName to
// point into the effect's own name.
LpMTEffect *LpMTEffectSetName(LpMTEffect *pEffect, const LwChar *pName) {
    size_t n = 0;
    while (n < size_t(lpMTEFFECTNAMELENGTH - 1) && pName[n]) {
        ++n;
    }
    std::memmove(pEffect->name, pName, n);
    pEffect->name[n] = 0;
    return pEffect;
}

// Points into the record, so it lasts no longer than the effect and changes with the next
// LpMTEffectSetName.
const LwChar *LpMTEffectGetName(const LpMTEffect *pEffect) { return pEffect->name; }

// The path is joined to a name with nothing between them, so it must bring its own separator:
// "fx/" and "glow" give "fx/glow". Growing can move the block, so a pointer from LpMTEffectGetPath
// should not be kept across this call.
const LwChar *LpMTEffectSetPath(const LwChar *pPath) {
    const LwInt32 n = LwInt32(std::strlen(pPath)) + 1;
    if (n > s_mtEffect.pathCapacity) {
        // Room for the path, the same path again and a name. For 299 characters n is 300 and the
        // block 632: fileName starts at 300 and has 332 bytes, of which at most 299 + 31 + 1 = 331
        // are used.
        const size_t uSize = size_t(2 * n + 32);
        auto *pBlock = static_cast<LwChar *>(LwRealloc(s_mtEffect.path, uSize, kPathGrowHint));
        if (!pBlock) {
            _lwErrorRecord(E_LW_NOMEM, int(uSize));
            return nullptr;
        }
        // Path, fileName and capacity change together, and only once the new block exists. After a
        // failed growth the old path stays in force.
        s_mtEffect.path = pBlock;
        s_mtEffect.fileName = pBlock + n;
        s_mtEffect.pathCapacity = n;
    }
    std::memmove(s_mtEffect.path, pPath, size_t(n));
    return s_mtEffect.path;
}

const LwChar *LpMTEffectGetPath() { return s_mtEffect.path; }

// Searches memory first, then the effect path. The caller receives a reference of its own in both
// cases and gives it back with LpMTEffectDestroy. An effect loaded from a file carries the name
// stored in its chunk, which need not equal pName.
LpMTEffect *LpMTEffectFind(const LwChar *pName) {
    LpMTEffect *pFound = nullptr;
    // A current dictionary limits the search to itself. The others are searched, newest first,
    // only when none is current.
    if (s_mtEffect.current) {
        pFound = LpMTEffectDictFindNamedEffect(s_mtEffect.current, pName);
    } else if (s_mtEffect.dictionaries.m_pNext) {
        for (LwLLLink *p = s_mtEffect.dictionaries.m_pNext; !pFound && p != &s_mtEffect.dictionaries;
             p = p->m_pNext) {
            pFound = LpMTEffectDictFindNamedEffect(LW_LINK_OWNER(p, LpMTEffectDictionary, dictLink), pName);
        }
    }
    if (pFound) {
        // The dictionary search adds no reference, so the caller's is added here.
        return LpMTEffectAddRef(pFound);
    }
    // The name comes from a material's data: it names a file on the effect
    // path, never a place elsewhere (another directory, a device).
    if (!s_mtEffect.path || !pName[0] || std::strpbrk(pName, "/\\:") || std::strcmp(pName, ".") == 0 ||
        std::strcmp(pName, "..") == 0) {
        return nullptr;
    }
    // The file name part holds the path's length plus 31 characters and a terminator.
    const size_t uPath = std::strlen(s_mtEffect.path);
    size_t uName = std::strlen(pName);
    // Cuts the name to the length LpMTEffectSetName would keep, which the size of the fileName
    // part relies on.
    uName = uName > lpMTEFFECTNAMELENGTH - 1 ? lpMTEFFECTNAMELENGTH - 1 : uName;
    std::memcpy(s_mtEffect.fileName, s_mtEffect.path, uPath);
    std::memcpy(s_mtEffect.fileName + uPath, pName, uName);
    s_mtEffect.fileName[uPath + uName] = 0;
    LwError pending;
    LwErrorGet(&pending);  // a missing file is no error of the reader's
    LwStream *pStream = LwStreamOpen(lwSTREAMFILENAME, lwSTREAMREAD, s_mtEffect.fileName);
    if (!pStream) {
        LwError error;
        LwErrorGet(&error);
        // The caller's earlier error is put back, while the one from the failed open is dropped.
        if (pending.m_iErrorCode != E_LW_NOERROR) {
            LwErrorSet(&pending);
        }
        return nullptr;
    }
    LpMTEffect *pEffect = nullptr;
    // LpMTEffectStreamRead expects the effect's chunk header to have been passed already.
    if (LwStreamFindChunk(pStream, lwID_MTEFFECTCHUNK, nullptr, nullptr)) {
        pEffect = LpMTEffectStreamRead(pStream);
    }
    LwStreamClose(pStream, nullptr);
    LwError error;
    // A damaged file is treated like a missing one: the result is null and the read error goes no
    // further.
    LwErrorGet(&error);
    if (pending.m_iErrorCode != E_LW_NOERROR) {
        LwErrorSet(&pending);
    }
    return pEffect;
}

// Counts what follows the effect's own chunk header. The 40 are three headers of 12 (struct, name,
// extension) and the 4 bytes of the platform. A null effect named "abc" with 100 bytes of data
// gives 100 + 4 + 40 = 144. The platform must lie within the table, as it is used as an index.
LwUInt32 LpMTEffectStreamGetSize(const LpMTEffect *pEffect) {
    const lpMTEffectPlatformEntry &entry = EffectRegEntries[pEffect->platform];
    return (entry.getSize ? entry.getSize(pEffect) : 0) + MTEffectNameSize(pEffect) + 40;
}

const LpMTEffect *LpMTEffectStreamWrite(const LpMTEffect *pEffect, LwStream *pStream) {
    // Checked before the size is asked for, since that call indexes the table with the same
    // number.
    if (pEffect->platform <= 0 || pEffect->platform >= lpMTEFFECTMAXPLATFORMS ||
        !EffectRegEntries[pEffect->platform].write) {
        _lwErrorRecord(E_LW_BADPARAM, "effect platform");
        return nullptr;
    }
    const LwInt32 iPlatform = pEffect->platform;
    // Platform, name and then the platform's extension chunk: LpMTEffectStreamRead looks for them
    // in this order.
    if (!_lwStreamWriteChunkHeader(pStream, lwID_MTEFFECTCHUNK, LpMTEffectStreamGetSize(pEffect)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, 4) || !LwStreamWriteInt32(pStream, &iPlatform, 4) ||
        !_lwStringStreamWrite(pEffect->name, pStream)) {
        return nullptr;
    }
    return EffectRegEntries[iPlatform].write(pEffect, pStream);
}

// Starts behind the effect's chunk header. The result holds one reference for the caller and, if a
// dictionary is current and the platform's reader uses _lpMTEffectInit, a second one for that
// dictionary.
LpMTEffect *LpMTEffectStreamRead(LwStream *pStream) {
    LwUInt32 uLength = 0, uVersion = 0;
    LwInt32 iPlatform = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return nullptr;
    }
    if (uLength != 4 || !LwStreamReadInt32(pStream, &iPlatform, 4)) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    // The number comes from the stream and must be proved in range before it picks a table entry.
    // Platform 0 is refused here just as it is on writing.
    if (iPlatform <= 0 || iPlatform >= lpMTEFFECTMAXPLATFORMS || !EffectRegEntries[iPlatform].read) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    LwChar aName[lpMTEFFECTNAMELENGTH];
    // From here uLength is the size of the extension chunk, no longer that of the struct.
    if (!_lwStringStreamFindAndRead(aName, sizeof aName, pStream) ||
        !LwStreamFindChunk(pStream, lwID_EXTENSION, &uLength, &uVersion)) {
        return nullptr;
    }
    LpMTEffect *pEffect = EffectRegEntries[iPlatform].read(pStream, iPlatform, uVersion, uLength);
    if (pEffect) {
        // Set last because the initialization clears the name.
        LpMTEffectSetName(pEffect, aName);
    }
    return pEffect;
}

// Uses the effect's name alone as the file name, without the effect path. The stream is closed
// whether or not the writing succeeded.
LpMTEffect *LpMTEffectWrite(LpMTEffect *pEffect) {
    LwStream *pStream = LwStreamOpen(lwSTREAMFILENAME, lwSTREAMWRITE, pEffect->name);
    if (!pStream) {
        return nullptr;
    }
    const bool bWritten = LpMTEffectStreamWrite(pEffect, pStream) != nullptr;
    LwStreamClose(pStream, nullptr);
    return bWritten ? pEffect : nullptr;
}

// ---- Null effect -------------------------------------------------------------------------

// The block is read before the record is made: a length the stream cannot
// fill is refused before anything of its size is allocated.
LpMTEffect *NullEffectRead(LwStream *pStream, LwInt32 iPlatform, LwUInt32 uVersion, LwUInt32 uLength) {
    void *pData = uLength ? _lwStreamReadAllocated(pStream, uLength, kEffectHint) : nullptr;
    if (uLength && !pData) {
        return nullptr;
    }
    // The data lies directly behind the record in the same allocation, so a single free releases
    // both.
    const size_t uSize = sizeof(LpMTNullEffect) + uLength;
    auto *pEffect = static_cast<LpMTNullEffect *>(LwMalloc(uSize, kEffectHint));
    if (!pEffect) {
        LwFree(pData);
        _lwErrorRecord(E_LW_NOMEM, int(uSize));
        return nullptr;
    }
    _lpMTEffectInit(&pEffect->base, iPlatform);
    pEffect->dataSize = LwInt32(uLength);
    // Kept so that NullEffectWrite can put the same version back into the chunk header.
    pEffect->version = LwInt32(uVersion);
    if (uLength) {
        std::memcpy(pEffect + 1, pData, uLength);
    }
    LwFree(pData);
    return &pEffect->base;
}

const LpMTEffect *NullEffectWrite(const LpMTEffect *pEffect, LwStream *pStream) {
    // The cast relies on `base` standing at the start of LpMTNullEffect, and on the effect having
    // been made by NullEffectRead.
    const auto *pNull = reinterpret_cast<const LpMTNullEffect *>(pEffect);
    if (!_lwStreamWriteVersionedChunkHeader(pStream, lwID_EXTENSION, pNull->dataSize, LwUInt32(pNull->version),
                                            kEffectBuild) ||
        (pNull->dataSize && !LwStreamWrite(pStream, pNull + 1, LwUInt32(pNull->dataSize)))) {
        return nullptr;
    }
    return pEffect;
}

// Data only. The extension header is already part of the 40 in LpMTEffectStreamGetSize.
LwUInt32 NullEffectGetSize(const LpMTEffect *pEffect) {
    return LwUInt32(reinterpret_cast<const LpMTNullEffect *>(pEffect)->dataSize);
}

// ---- Dictionaries -------------------------------------------------------------------------

LpMTEffectDictionary *LpMTEffectDictCreate() {
    auto *pDict = static_cast<LpMTEffectDictionary *>(LwMalloc(sizeof(LpMTEffectDictionary), kEffectHint));
    if (!pDict) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LpMTEffectDictionary)));
        return nullptr;
    }
    _lwLinkListInitialize(&pDict->effectList);
    // Allows a dictionary to be made while the list head is still all zero.
    if (!s_mtEffect.dictionaries.m_pNext) {
        _lwLinkListInitialize(&s_mtEffect.dictionaries);
    }
    _lwLinkListAddFront(&s_mtEffect.dictionaries, &pDict->dictLink);
    return pDict;
}

LwBool LpMTEffectDictDestroy(LpMTEffectDictionary *pDict) {
    // Both shared pointers are cleared first, so neither is left pointing at freed memory.
    if (s_mtEffect.current == pDict) {
        s_mtEffect.current = nullptr;
    }
    if (s_mtEffect.dummyDict == pDict) {
        s_mtEffect.dummyDict = nullptr;
    }
    while (!_lwLinkListEmpty(&pDict->effectList)) {
        LpMTEffect *pEffect = MTEffectOf(pDict->effectList.m_pNext);
        // Unlinking comes first: an effect that someone else still references survives the next
        // call, and if it stayed linked the list would not become empty and the loop would not
        // end.
        MTEffectUnlink(pEffect);
        LpMTEffectDestroy(pEffect);
    }
    _lwLinkListRemove(&pDict->dictLink);
    LwFree(pDict);
    return 1;
}

// An effect is in one dictionary at a time, so adding it moves it. The front position means that,
// of two effects with the same name, the one added last is found.
LpMTEffectDictionary *LpMTEffectDictAddEffect(LpMTEffectDictionary *pDict, LpMTEffect *pEffect) {
    // Taken before the removal: if the old dictionary holds the only reference, the count goes 1,
    // 2, 1. In the other order it would reach 0 and the effect would be freed before it is linked.
    LpMTEffectAddRef(pEffect);
    LpMTEffectDictRemoveEffect(pEffect);
    _lwLinkListAddFront(&pDict->effectList, &pEffect->dictLink);
    return pDict;
}

// Gives back the dictionary's reference. If that was the last one the effect is gone, so use the
// returned pointer only while holding a reference.
LpMTEffect *LpMTEffectDictRemoveEffect(LpMTEffect *pEffect) {
    if (pEffect->dictLink.m_pNext) {
        MTEffectUnlink(pEffect);
        LpMTEffectDestroy(pEffect);
    }
    return pEffect;
}

// The match is exact, including case, and no reference is added for the caller.
LpMTEffect *LpMTEffectDictFindNamedEffect(const LpMTEffectDictionary *pDict, const LwChar *pName) {
    for (LwLLLink *p = pDict->effectList.m_pNext; p != &pDict->effectList; p = p->m_pNext) {
        LpMTEffect *pEffect = MTEffectOf(p);
        if (std::strcmp(pEffect->name, pName) == 0) {
            return pEffect;
        }
    }
    return nullptr;
}

LpMTEffectDictionary *LpMTEffectDictForAllEffects(LpMTEffectDictionary *pDict, LpMTEffectCallBack fpCallBack,
                                                  void *pData) {
    for (LwLLLink *p = pDict->effectList.m_pNext; p != &pDict->effectList;) {
        // Fetched before the callback, which may therefore remove or destroy the effect it is
        // given, but not the following one. A callback result of 0 ends the walk.
        LwLLLink *pNext = p->m_pNext;
        if (!fpCallBack(MTEffectOf(p), pData)) {
            break;
        }
        p = pNext;
    }
    return pDict;
}

LwBool LpMTEffectDictForAllDictionaries(LpMTEffectDictCallBack fpCallBack, void *pData) {
    if (!s_mtEffect.dictionaries.m_pNext) {
        return 1;
    }
    for (LwLLLink *p = s_mtEffect.dictionaries.m_pNext; p != &s_mtEffect.dictionaries;) {
        // As with effects, the callback may destroy the dictionary it is given.
        LwLLLink *pNext = p->m_pNext;
        if (!fpCallBack(LW_LINK_OWNER(p, LpMTEffectDictionary, dictLink), pData)) {
            break;
        }
        p = pNext;
    }
    return 1;
}

// Null is allowed: new effects then join no dictionary, and LpMTEffectFind searches all of them.
LpMTEffectDictionary *LpMTEffectDictSetCurrent(LpMTEffectDictionary *pDict) { return s_mtEffect.current = pDict; }
LpMTEffectDictionary *LpMTEffectDictGetCurrent() { return s_mtEffect.current; }

LwUInt32 LpMTEffectDictStreamGetSize(const LpMTEffectDictionary *pDict) {
    // A struct header of 12 and a count of 4. Each effect adds its own header of 12, so two
    // effects of 144 give 16 + 2 * 156 = 328.
    LwUInt32 uSize = 16;
    for (LwLLLink *p = pDict->effectList.m_pNext; p != &pDict->effectList; p = p->m_pNext) {
        uSize += LpMTEffectStreamGetSize(MTEffectOf(p)) + 12;
    }
    return uSize;
}

// Effects are written from the front of the list and the reader adds each at the front, so a write
// and a read reverse their order. This decides which of two equal names is found.
const LpMTEffectDictionary *LpMTEffectDictStreamWrite(const LpMTEffectDictionary *pDict, LwStream *pStream) {
    // The count precedes the effects in the stream, so the list is walked once just for it.
    LwInt32 iCount = 0;
    for (LwLLLink *p = pDict->effectList.m_pNext; p != &pDict->effectList; p = p->m_pNext) {
        ++iCount;
    }
    if (!_lwStreamWriteChunkHeader(pStream, lwID_MTEFFECTDICTCHUNK, LpMTEffectDictStreamGetSize(pDict)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, 4) || !LwStreamWriteInt32(pStream, &iCount, 4)) {
        return nullptr;
    }
    for (LwLLLink *p = pDict->effectList.m_pNext; p != &pDict->effectList; p = p->m_pNext) {
        if (!LpMTEffectStreamWrite(MTEffectOf(p), pStream)) {
            return nullptr;
        }
    }
    return pDict;
}

// Starts behind the dictionary's chunk header and returns either a complete dictionary or null.
LpMTEffectDictionary *LpMTEffectDictStreamRead(LwStream *pStream) {
    LwUInt32 uLength = 0;
    LwInt32 iCount = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return nullptr;
    }
    if (uLength != 4 || !LwStreamReadInt32(pStream, &iCount, 4) || iCount < 0) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    LpMTEffectDictionary *pDict = LpMTEffectDictCreate();
    if (!pDict) {
        return nullptr;
    }
    // Nothing is allocated from the count itself. One that is too large fails at the first effect
    // chunk that cannot be found.
    for (LwInt32 i = 0; i < iCount; ++i) {
        LpMTEffect *pEffect = LwStreamFindChunk(pStream, lwID_MTEFFECTCHUNK, nullptr, nullptr)
                                  ? LpMTEffectStreamRead(pStream)
                                  : nullptr;
        if (!pEffect) {
            // Also gives back the references to the effects read so far.
            LpMTEffectDictDestroy(pDict);
            return nullptr;
        }
        // If another dictionary is current, the effect arrives with count 2 and linked there. The
        // add moves it, going to 3 and back to 2, and the destroy below gives up the reader's
        // reference, which leaves 1 for pDict.
        LpMTEffectDictAddEffect(pDict, pEffect);
        LpMTEffectDestroy(pEffect);
    }
    return pDict;
}

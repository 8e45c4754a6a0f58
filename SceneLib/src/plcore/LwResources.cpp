// The resource arena (resources module, plug-in 0x40B): entries live on the
// current-frame list or the older list, most recent first; allocation evicts
// from the older list's tail, then from the current frame's.

#include "SceneLib/src/plcore/LwResources.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// Keeps a cache of variable-sized entries under a byte limit, throwing out the least recently used
// ones when a new entry needs room. An allocation first evicts, then links the new entry at the
// front of the current-frame list, and using an entry moves it back to that front. The per-frame
// purge turns the current list into the older one, which is evicted first. Both lists and the byte
// totals live in the engine instance, so they can be reached only between the module's open and
// close.
struct LwResourcesGlobals {
    LwUInt32 m_uMaxSize;
    LwUInt32 m_uCurrentSize;
    LwUInt32 m_uReusageSize;
    LwLLLink m_aEntryLists[2];
    LwLLLink *m_pUsedEntries;  // the current frame's
    LwLLLink *m_pFreeEntries;  // the older ones
};

// Raised at the end of open and lowered at the end of close; the entry points test it before they
// touch the globals.
LwInt32 s_iResourcesInstances = 0;

// Depends on the offset that open stores in resourcesModule, so it must not be called before then.
LwResourcesGlobals *GlobalsResources() { return static_cast<LwResourcesGlobals *>(_lwEngineGlobals(resourcesModule)); }

// The arena lives in the engine instance from start to stop; outside that
// span its globals would be read from past the static head.
bool ArenaOpen() {
    if (s_iResourcesInstances > 0) {
        return true;
    }
    _lwErrorRecord(E_LW_BADENGINESTATE);
    return false;
}

// Works back from the embedded link to its entry. The list heads are bare links with no entry
// around them, so callers check for an empty list or stop at the head first.
LwResEntry *EntryOf(LwLLLink *pLink) { return LW_LINK_OWNER(pLink, LwResEntry, m_lLink); }

// Frees least recently used entries until iExtra more bytes fit; false when
// both lists ran empty first.
bool MakeRoom(LwResourcesGlobals *pGlobals, LwInt32 iExtra) {
    // The arena size compares signed; the total is summed wide so that a large
    // request cannot wrap past the sign bit and skip the bound.
    while ((long long)pGlobals->m_uCurrentSize + iExtra > (long long)LwInt32(pGlobals->m_uMaxSize)) {
        LwResEntry *pVictim;
        if (!_lwLinkListEmpty(pGlobals->m_pFreeEntries)) {
            // The lists are circular, so the link before the head is the tail, the entry unused
            // for longest.
            pVictim = EntryOf(pGlobals->m_pFreeEntries->m_pPrev);
        } else if (!_lwLinkListEmpty(pGlobals->m_pUsedEntries)) {
            pVictim = EntryOf(pGlobals->m_pUsedEntries->m_pPrev);
            // These bytes were needed this frame, so they still count towards the usage figure
            // after the entry is gone.
            pGlobals->m_uReusageSize += LwUInt32(pVictim->m_iSize);
        } else {
            return false;
        }
        // Freeing also unlinks the entry and lowers m_uCurrentSize, which is what brings the loop
        // to an end. With a limit of 100, 90 held and 20 wanted, evicting an entry of 60 leaves 30
        // + 20, which fits.
        LwResourcesFreeResEntry(pVictim);
    }
    return true;
}

// Takes the front entry each time, most recent first, and reads the head again because the entry
// just handled no longer exists.
void EmptyList(LwLLLink *pHead) {
    while (!_lwLinkListEmpty(pHead)) {
        LwResourcesFreeResEntry(EntryOf(pHead->m_pNext));
    }
}

}  // namespace

LwInt32 resourcesModule = 0;

LwResEntry *LwResourcesAllocateResEntry(void *pOwner, LwResEntry **ppOwnerRef, LwInt32 iSize,
                                        LwResEntryDestroyNotify fpDestroyNotify) {
    // Must come before the size is used: a negative value would pass the room check and turn into
    // a huge unsigned byte count.
    if (iSize < 0) {
        _lwErrorRecord(E_LW_BADPARAM, "negative resource entry size");
        if (ppOwnerRef) {
            *ppOwnerRef = nullptr;
        }
        return nullptr;
    }
    if (!ArenaOpen()) {
        if (ppOwnerRef) {
            *ppOwnerRef = nullptr;
        }
        return nullptr;
    }
    LwResourcesGlobals *pGlobals = GlobalsResources();
    // Eviction happens before the request is known to fit, so a refused one can still cost the
    // arena its existing entries.
    if (!MakeRoom(pGlobals, iSize)) {
        _lwErrorRecord(E_LW_INSUFFICIENTRESOURCES, int(iSize));
        if (ppOwnerRef) {
            *ppOwnerRef = nullptr;
        }
        return nullptr;
    }
    // Only the data bytes count against the arena limit; the header comes on top.
    size_t uBytes = sizeof(LwResEntry) + size_t(iSize);
    auto *pEntry = static_cast<LwResEntry *>(LwMalloc(uBytes, 0x3040B));
    if (!pEntry) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return nullptr;
    }
    _lwLinkListAddFront(pGlobals->m_pUsedEntries, &pEntry->m_lLink);
    pEntry->m_pOwner = pOwner;
    pEntry->m_iSize = iSize;
    pEntry->m_ppOwnerRef = ppOwnerRef;
    pEntry->m_fpDestroyNotify = fpDestroyNotify;
    // Has to match the subtraction in LwResourcesFreeResEntry, or the limit would drift.
    pGlobals->m_uCurrentSize += LwUInt32(iSize);
    if (ppOwnerRef) {
        *ppOwnerRef = pEntry;
    }
    return pEntry;
}

LwResEntry *LwResourcesUseResEntry(LwResEntry *pEntry) {
    // An entry outside the arena has a null next link and is left alone. One on the older list
    // joins the current frame, which protects it from early eviction.
    if (pEntry->m_lLink.m_pNext) {
        _lwLinkListRemove(&pEntry->m_lLink);
        _lwLinkListAddFront(GlobalsResources()->m_pUsedEntries, &pEntry->m_lLink);
    }
    return pEntry;
}

LwBool LwResourcesFreeResEntry(LwResEntry *pEntry) {
    // The callback runs first, while the data, the owner's pointer and the links are still intact.
    // It must not free the entry itself, since that happens below.
    if (pEntry->m_fpDestroyNotify) {
        pEntry->m_fpDestroyNotify(pEntry);
    }
    if (pEntry->m_ppOwnerRef) {
        *pEntry->m_ppOwnerRef = nullptr;
    }
    // Entries outside the arena were never added to the total, so nothing is taken off for them.
    if (pEntry->m_lLink.m_pNext) {
        _lwLinkListRemove(&pEntry->m_lLink);
        GlobalsResources()->m_uCurrentSize -= LwUInt32(pEntry->m_iSize);
    }
    LwFree(pEntry);
    return 1;
}

LwBool LwResourcesEmptyArena() {
    if (!ArenaOpen()) {
        return 0;
    }
    LwResourcesGlobals *pGlobals = GlobalsResources();
    EmptyList(pGlobals->m_pFreeEntries);
    EmptyList(pGlobals->m_pUsedEntries);
    pGlobals->m_uReusageSize = 0;
    return 1;
}

LwBool LwResourcesSetArenaSize(LwUInt32 uSize) {
    // Before the module opens there are no globals to change, so the size waits in the engine head
    // until open copies it.
    if (s_iResourcesInstances == 0) {
        _lwEngineHead()->m_uResArenaInitSize = uSize;
        return 1;
    }
    LwResourcesGlobals *pGlobals = GlobalsResources();
    // The new limit is set first because MakeRoom compares against it, and it stays in force even
    // when the result is 0.
    pGlobals->m_uMaxSize = uSize;
    return MakeRoom(pGlobals, 0) ? 1 : 0;
}

LwUInt32 LwResourcesGetArenaSize() { return ArenaOpen() ? GlobalsResources()->m_uMaxSize : 0; }

LwUInt32 LwResourcesGetArenaUsage() {
    if (!ArenaOpen()) {
        return 0;
    }
    LwResourcesGlobals *pGlobals = GlobalsResources();
    // Entries on the older list are left out, so the sum can exceed the arena limit when entries
    // of this frame were evicted.
    LwUInt32 uUsage = pGlobals->m_uReusageSize;
    for (LwLLLink *pLink = pGlobals->m_pUsedEntries->m_pNext; pLink != pGlobals->m_pUsedEntries;
         pLink = pLink->m_pNext) {
        uUsage += LwUInt32(EntryOf(pLink)->m_iSize);
    }
    return uUsage;
}

void _lwResourcesPurge() {
    // Returns without recording an error, unlike the other calls made while the arena is closed.
    if (s_iResourcesInstances == 0) {
        return;
    }
    LwResourcesGlobals *pGlobals = GlobalsResources();
    LwLLLink *pUsed = pGlobals->m_pUsedEntries;
    LwLLLink *pOlder = pGlobals->m_pFreeEntries;
    // The older entries go after this frame's: the combined list is the older list now.
    if (!_lwLinkListEmpty(pOlder)) {
        // Splices the whole older list in behind the current tail by rewriting four links,
        // whatever its length. If this frame's list is empty, its head is its own tail and the
        // same writes still work.
        LwLLLink *pFirst = pOlder->m_pNext;
        LwLLLink *pLast = pOlder->m_pPrev;
        pFirst->m_pPrev = pUsed->m_pPrev;
        pUsed->m_pPrev->m_pNext = pFirst;
        pLast->m_pNext = pUsed;
        pUsed->m_pPrev = pLast;
        _lwLinkListInitialize(pOlder);
    }
    // The heads swap roles, and the one just emptied collects the next frame's entries.
    pGlobals->m_pFreeEntries = pUsed;
    pGlobals->m_pUsedEntries = pOlder;
    pGlobals->m_uReusageSize = 0;
}

void *_lwResourcesOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    // Must come first, because GlobalsResources finds the block through this offset.
    resourcesModule = iOffset;
    LwResourcesGlobals *pGlobals = GlobalsResources();
    pGlobals->m_uMaxSize = _lwEngineHead()->m_uResArenaInitSize;
    _lwLinkListInitialize(&pGlobals->m_aEntryLists[0]);
    _lwLinkListInitialize(&pGlobals->m_aEntryLists[1]);
    pGlobals->m_pUsedEntries = &pGlobals->m_aEntryLists[0];
    pGlobals->m_pFreeEntries = &pGlobals->m_aEntryLists[1];
    pGlobals->m_uCurrentSize = 0;
    pGlobals->m_uReusageSize = 0;
    // Comes last, so ArenaOpen cannot pass before the lists and totals are set up.
    ++s_iResourcesInstances;
    return pInstance;
}

void *_lwResourcesClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    // Must run before the count drops, since emptying is refused once the arena counts as closed.
    LwResourcesEmptyArena();
    --s_iResourcesInstances;
    return pInstance;
}

// Constructing this static object passes on the size of the globals and the two callbacks for the
// engine to run.
static LwEngineModuleProvider s_ResourcesModule(
    {lwID_RESOURCESMODULE, LwInt32(sizeof(LwResourcesGlobals)), _lwResourcesOpen, _lwResourcesClose});

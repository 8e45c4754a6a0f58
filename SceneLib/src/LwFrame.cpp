// Frames and the dirty-frame list: creation, editing, attaching, destroying,
// cloning and the two synchronisations, plus the frame module. Every link
// into or out of the dirty-frame list happens under the dirty-frame lock,
// and a root's two list bits change together with its link, so a root
// carries them exactly while it is listed.
#include "SceneLib/src/LwFrame.h"

#include <cstddef>
#include <cstring>
#include <mutex>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/plcore/LwMemory.h"

LwInt32 DirtyFrameListSynchronization = 1;
LwInt32 _lwFrameListDirtyListUpdate = 1;
LwInt32 _lwFrameFreeListBlockSize = 50;
LwInt32 frameModule = 0;
LwPluginRegistry frameTKList = LwPluginRegistryMake(sizeof(LwFrame));

namespace {

constexpr LwUInt32 lwFRAMEHINT = 0x3000E;
constexpr LwUInt8 lwROOTBITS = frameHierarchyWorldDirty | frameHierarchyObjectsDirty;

LwInt32 s_iFrameInstances = 0;
LwFreeList s_frameFreeListSpace;

// The library's own lock while the host has installed none.
std::mutex s_ownMutex;
const LwDirtyFrameListLockHooks *s_pHooks = nullptr;

struct LwFrameGlobals {
    LwFreeList *m_pFrameFreeList;
};

LwFrameGlobals *FrameGlobals() { return static_cast<LwFrameGlobals *>(_lwEngineGlobals(frameModule)); }
LwLLLink *DirtyList() { return &LwEngineInstance->m_lDirtyFrameList; }

void SetRoot(LwFrame *pFrame, LwFrame *pRoot) {
    LwInt32 iDepth = 0;
    for (LwFrame *p = pFrame; p; p = _lwFrameWalkNext(pFrame, p, &iDepth)) {
        p->root = pRoot;
    }
}

void SyncObjects(LwFrame *pFrame) {
    LwLLLink *pHead = &pFrame->attachedObjects;
    for (LwLLLink *pLink = pHead->m_pNext; pLink != pHead;) {
        LwLLLink *pNext = pLink->m_pNext;
        LwObjectHasFrame *pObject = LW_LINK_OWNER(pLink, LwObjectHasFrame, frameLink);
        if (pObject->sync) {
            pObject->sync(pObject);
        }
        pLink = pNext;
    }
}

void DetachObjects(LwFrame *pFrame) {
    LwLLLink *pHead = &pFrame->attachedObjects;
    while (!_lwLinkListEmpty(pHead)) {
        LwObjectHasFrame *pObject = LW_LINK_OWNER(pHead->m_pNext, LwObjectHasFrame, frameLink);
        _lwLinkListRemove(&pObject->frameLink);
        pObject->object.parent = nullptr;
    }
}

// Whether a frame's world matrix is stale in a depth-first walk below a root:
// its own 0x04 or an ancestor's. Only the depth of the highest such frame on
// the current path is kept, so the walk needs no stack: a frame at or above
// that depth has left its subtree.
class InheritedWorldDirty {
public:
    explicit InheritedWorldDirty(LwUInt8 uRootFlags) : m_iFrom(uRootFlags & frameSubtreeWorldDirty ? 0 : kNone) {}
    bool At(const LwFrame *pFrame, LwInt32 iDepth) {
        if (m_iFrom >= iDepth) {
            m_iFrom = kNone;
        }
        if (m_iFrom == kNone && (pFrame->object.internalFlags & frameSubtreeWorldDirty)) {
            m_iFrom = iDepth;
        }
        return m_iFrom != kNone;
    }

private:
    static constexpr LwInt32 kNone = 0x7FFFFFFF;
    LwInt32 m_iFrom;
};

LwFrame *ParentOf(const LwFrame *pFrame) { return static_cast<LwFrame *>(pFrame->object.parent); }

// The next frame of a walk is the first child, else the next sibling (else
// one met climbing back): it is asked for while this one is done, as far as
// its links (the matrices lie between).
void Prefetch(const LwFrame *pFrame) {
    if (pFrame) {
        const auto *pBytes = reinterpret_cast<const char *>(pFrame);
        for (size_t uAt = 0; uAt < offsetof(LwFrame, root); uAt += 64) {
            __builtin_prefetch(pBytes + uAt);
        }
    }
}

// Writes only when a bit is set: a walk over clean frames then dirties no cache line.
void ClearBits(LwFrame *pFrame, LwUInt8 uBits) {
    if (pFrame->object.internalFlags & uBits) {
        pFrame->object.internalFlags &= LwUInt8(~uBits);
    }
}

const LwMatrixGlobals *FrameMatrixGlobals() { return static_cast<const LwMatrixGlobals *>(_lwEngineGlobals(matrixModule)); }

// The walk below the root: world matrices where stale; with bObjects also
// every object's sync and every frame's two subtree bits (the full sync),
// else only the world bit of the frames recomputed (the LTM-only sync).
void SyncBelow(LwFrame *pRoot, LwUInt8 uRootFlags, bool bObjects) {
    const LwMatrixGlobals *pMatrix = FrameMatrixGlobals();
    InheritedWorldDirty dirty(uRootFlags);
    LwInt32 iDepth = 0;
    for (LwFrame *p = _lwFrameWalkNext(pRoot, pRoot, &iDepth); p; p = _lwFrameWalkNext(pRoot, p, &iDepth)) {
        Prefetch(p->firstChild ? p->firstChild : p->nextSibling);
        if (dirty.At(p, iDepth)) {
            _lwMatrixMultiplyWith(pMatrix, &p->worldMatrix, &p->localMatrix, &ParentOf(p)->worldMatrix);
            if (!bObjects) {
                p->object.internalFlags &= LwUInt8(~frameSubtreeWorldDirty);
            }
        }
        if (bObjects) {
            SyncObjects(p);
            ClearBits(p, frameSubtreeWorldDirty | frameSubtreeObjectsDirty);
        }
    }
}

void SyncChildrenObjects(LwFrame *pRoot) {
    LwInt32 iDepth = 0;
    for (LwFrame *p = _lwFrameWalkNext(pRoot, pRoot, &iDepth); p; p = _lwFrameWalkNext(pRoot, p, &iDepth)) {
        SyncObjects(p);
        ClearBits(p, frameSubtreeObjectsDirty);
    }
}

void SyncHierarchy(LwFrame *pRoot) {
    LwUInt8 f = pRoot->object.internalFlags;
    if (f & frameHierarchyWorldDirty) {
        if (f & frameSubtreeWorldDirty) {
            LwMatrixCopy(&pRoot->worldMatrix, &pRoot->localMatrix);
        }
        SyncObjects(pRoot);
        SyncBelow(pRoot, f, true);
    } else {
        SyncObjects(pRoot);
        SyncChildrenObjects(pRoot);
    }
    pRoot->object.internalFlags = LwUInt8(f & 0xF0);
}

// Takes a listed root out of the list, under the lock, with its two bits.
void Unlist(LwFrame *pFrame) {
    if (DirtyFrameListSynchronization && (pFrame->object.internalFlags & lwROOTBITS)) {
        _lwFrameLockDirtyList();
        _lwLinkListRemove(&pFrame->dirtyLink);
        _lwLinkListInitialize(&pFrame->dirtyLink);
        pFrame->object.internalFlags &= LwUInt8(~lwROOTBITS);
        _lwFrameUnlockDirtyList();
    }
}

void InitFields(LwFrame *pFrame) {
    std::memset(&pFrame->object, 0, sizeof pFrame->object);
    _lwLinkListInitialize(&pFrame->dirtyLink);
    std::memset(&pFrame->localMatrix, 0, sizeof pFrame->localMatrix);
    LwMatrixSetIdentity(&pFrame->localMatrix);
    pFrame->worldMatrix = pFrame->localMatrix;
    _lwLinkListInitialize(&pFrame->attachedObjects);
    pFrame->firstChild = nullptr;
    pFrame->nextSibling = nullptr;
    pFrame->root = pFrame;
}

// What destroying a frame does besides releasing its memory.
void Teardown(LwFrame *pFrame) {
    _lwPluginRegistryDeInitObject(&frameTKList, pFrame);
    if (pFrame->object.parent) {
        LwFrameRemoveChild(pFrame);
    }
    Unlist(pFrame);
    DetachObjects(pFrame);
}

void Release(LwFrame *pFrame) {
    if (!(pFrame->object.internalFlags & frameStatic)) {
        LwFreeListFree(FrameGlobals()->m_pFrameFreeList, pFrame);
    }
}

// Destroys a subtree whose top is already detached, each frame after its
// children, children in list order. The walk goes down to a frame without
// children, destroys it and takes its next sibling, or its parent when it was
// the last: no stack grows with the depth.
void DestroySubtree(LwFrame *pTop) {
    LwFrame *pFrame = pTop;
    for (;;) {
        while (pFrame->firstChild) {
            pFrame = pFrame->firstChild;
        }
        if (pFrame == pTop) {
            Teardown(pTop);
            Release(pTop);
            return;
        }
        LwFrame *pParent = ParentOf(pFrame);
        pParent->firstChild = pFrame->nextSibling;
        pFrame->object.parent = nullptr;  // its parent goes too: nothing to unlink it from
        Teardown(pFrame);
        Release(pFrame);
        pFrame = pParent->firstChild ? pParent->firstChild : pParent;
    }
}

// One frame's copy, constructed but linked to nothing; its root is pTop, or
// itself when pTop is null.
LwFrame *CopyOne(const LwFrame *pSource, LwFrame *pTop) {
    auto *pCopy = static_cast<LwFrame *>(LwFreeListAlloc(FrameGlobals()->m_pFrameFreeList, lwFRAMEHINT));
    if (!pCopy) {
        return nullptr;
    }
    InitFields(pCopy);
    std::memcpy(&pCopy->object, &pSource->object, 4);
    // Only the top copy becomes a root, and it is listed afresh afterwards.
    pCopy->object.internalFlags &= LwUInt8(~(lwROOTBITS | frameStatic));
    LwMatrixCopy(&pCopy->localMatrix, &pSource->localMatrix);
    pCopy->root = pTop ? pTop : pCopy;
    // Constructed before anything links it, so a failure later can destroy it whole.
    if (!_lwPluginRegistryInitObject(&frameTKList, pCopy)) {
        LwFreeListFree(FrameGlobals()->m_pFrameFreeList, pCopy);
        return nullptr;
    }
    return pCopy;
}

// Copies the subtree: each source frame's root names its copy, so a frame's
// parent copy is its parent's root when the walk reaches it (parents come
// first). Each copy goes in at the head of its parent copy's children, which
// reverses their order. The plug-in copies then run children first.
LwFrame *CloneFrame(LwFrame *pSourceTop) {
    LwFrame *pTop = nullptr;
    LwInt32 iDepth = 0;
    for (LwFrame *p = pSourceTop; p; p = _lwFrameWalkNext(pSourceTop, p, &iDepth)) {
        LwFrame *pCopy = CopyOne(p, pTop);
        if (!pCopy) {
            if (pTop) {
                DestroySubtree(pTop);
            }
            return nullptr;
        }
        if (!pTop) {
            pTop = pCopy;
        } else {
            LwFrame *pParentCopy = ParentOf(p)->root;
            pCopy->nextSibling = pParentCopy->firstChild;
            pParentCopy->firstChild = pCopy;
            pCopy->object.parent = pParentCopy;
        }
        p->root = pCopy;
    }
    // Children before their parent: down to the first frame without children,
    // then the next sibling's subtree, or the parent once the last is done.
    LwFrame *p = pSourceTop;
    for (;;) {
        while (p->firstChild) {
            p = p->firstChild;
        }
        for (;;) {
            _lwPluginRegistryCopyObject(&frameTKList, p->root, p);
            if (p == pSourceTop) {
                return pTop;
            }
            if (p->nextSibling) {
                p = p->nextSibling;
                break;
            }
            p = ParentOf(p);
        }
    }
}

}  // namespace

// ---- The lock ---------------------------------------------------------------

void LwFrameSetDirtyFrameListLockHooks(const LwDirtyFrameListLockHooks *pHooks) { s_pHooks = pHooks; }

void _lwFrameLockDirtyList() {
    if (s_pHooks) {
        s_pHooks->Lock(s_pHooks->GetMutexDirtyFrameList());
    } else {
        s_ownMutex.lock();
    }
}

void _lwFrameUnlockDirtyList() {
    if (s_pHooks) {
        s_pHooks->Unlock(s_pHooks->GetMutexDirtyFrameList());
    } else {
        s_ownMutex.unlock();
    }
}

void BeginAccessDirtyFrameList() { _lwFrameLockDirtyList(); }
void EndAccessDirtyFrameList() { _lwFrameUnlockDirtyList(); }

// ---- Module -------------------------------------------------------------------

void *_lwFrameOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    frameModule = iOffset;
    // Frames hold pointers: entries are 8-aligned whatever the registry's size.
    LwInt32 iEntry = (frameTKList.m_iSizeOfStruct + 7) & ~7;
    LwFreeList *pList = LwFreeListCreateAndPreallocateSpace(iEntry, _lwFrameFreeListBlockSize, 8, 0,
                                                            &s_frameFreeListSpace, 0x4000E);
    if (!pList) {
        return nullptr;
    }
    FrameGlobals()->m_pFrameFreeList = pList;
    _lwFrameLockDirtyList();
    _lwLinkListInitialize(DirtyList());
    _lwFrameUnlockDirtyList();
    ++s_iFrameInstances;
    return pInstance;
}

void *_lwFrameClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    LwFrameGlobals *pGlobals = FrameGlobals();
    if (pGlobals->m_pFrameFreeList) {
        LwFreeListDestroy(pGlobals->m_pFrameFreeList);
        pGlobals->m_pFrameFreeList = nullptr;
    }
    --s_iFrameInstances;
    return pInstance;
}

static LwEngineModuleProvider s_frameModule(
    {lwID_FRAMEMODULE, LwInt32(sizeof(LwFrameGlobals)), _lwFrameOpen, _lwFrameClose});

void LwFrameSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lwFrameFreeListBlockSize = iEntriesPerBlock; }

// ---- Life -------------------------------------------------------------------------

LwFrame *LwFrameCreate() {
    // Before the module opens (or after it closes) there is no free list to
    // take from: the engine record may not even exist yet.
    if (s_iFrameInstances <= 0) {
        return nullptr;
    }
    auto *pFrame = static_cast<LwFrame *>(LwFreeListAlloc(FrameGlobals()->m_pFrameFreeList, lwFRAMEHINT));
    if (!pFrame) {
        return nullptr;
    }
    InitFields(pFrame);
    if (!_lwPluginRegistryInitObject(&frameTKList, pFrame)) {
        LwFreeListFree(FrameGlobals()->m_pFrameFreeList, pFrame);
        return nullptr;
    }
    return pFrame;
}

LwBool _lwFrameInit(LwFrame *pFrame) {
    InitFields(pFrame);
    if (!_lwPluginRegistryInitObject(&frameTKList, pFrame)) {
        return 0;
    }
    pFrame->object.internalFlags |= frameStatic;
    return 1;
}

// Children become roots of their own (listed, as LwFrameRemoveChild leaves
// them) rather than keeping a root that is about to vanish.
static void Orphan(LwFrame *pFrame) {
    while (LwFrame *pChild = pFrame->firstChild) {
        LwFrameRemoveChild(pChild);
    }
}

LwBool _lwFrameDeInit(LwFrame *pFrame) {
    Teardown(pFrame);
    Orphan(pFrame);
    return 1;
}

LwBool LwFrameDestroy(LwFrame *pFrame) {
    _lwFrameDeInit(pFrame);
    Release(pFrame);
    return 1;
}

LwBool LwFrameDestroyHierarchy(LwFrame *pFrame) {
    if (pFrame->object.parent) {
        LwFrameRemoveChild(pFrame);
    }
    DestroySubtree(pFrame);
    return 1;
}

LwFrame *_lwFrameCloneAndLinkClones(LwFrame *pRoot) {
    LwFrame *pCopy = CloneFrame(pRoot);
    if (!pCopy) {
        _lwFramePurgeClone(pRoot);  // the source's roots named copies that are gone
        return nullptr;
    }
    pCopy->object.internalFlags &= LwUInt8(~lwROOTBITS);
    LwFrameUpdateObjects(pCopy);
    return pCopy;
}

LwFrame *_lwFramePurgeClone(LwFrame *pRoot) {
    LwFrame *pParent = static_cast<LwFrame *>(pRoot->object.parent);
    SetRoot(pRoot, pParent ? pParent->root : pRoot);
    return pRoot;
}

LwFrame *LwFrameCloneHierarchy(LwFrame *pRoot) {
    LwFrame *pCopy = _lwFrameCloneAndLinkClones(pRoot);
    if (pCopy) {
        _lwFramePurgeClone(pRoot);
    }
    return pCopy;
}

// ---- Hierarchy -------------------------------------------------------------------

LwFrame *LwFrameAddChildNoUpdate(LwFrame *pParent, LwFrame *pChild) {
    // A frame below itself would make a cycle. One without children can only
    // be the parent itself: a stream's long chains attach that way, and each
    // needs no climb.
    for (LwFrame *pUp = pParent; pUp; pUp = pChild->firstChild ? ParentOf(pUp) : nullptr) {
        if (pUp == pChild) {
            return nullptr;
        }
    }
    if (pChild->object.parent) {
        LwFrameRemoveChild(pChild);
    }
    pChild->nextSibling = pParent->firstChild;
    pParent->firstChild = pChild;
    pChild->object.parent = pParent;
    SetRoot(pChild, pParent->root);
    // A child taken from another parent was listed as a root by the detach;
    // left listed it would be synchronised as a root of its own.
    Unlist(pChild);
    return pParent;
}

LwFrame *LwFrameAddChild(LwFrame *pParent, LwFrame *pChild) {
    if (!LwFrameAddChildNoUpdate(pParent, pChild)) {
        return nullptr;
    }
    LwFrameUpdateObjects(pChild);
    return pParent;
}

LwFrame *LwFrameRemoveChild(LwFrame *pChild) {
    auto *pParent = static_cast<LwFrame *>(pChild->object.parent);
    if (!pParent) {
        return pChild;
    }
    LwFrame **ppLink = &pParent->firstChild;
    while (*ppLink && *ppLink != pChild) {
        ppLink = &(*ppLink)->nextSibling;
    }
    if (*ppLink) {
        *ppLink = pChild->nextSibling;
    }
    pChild->object.parent = nullptr;
    pChild->nextSibling = nullptr;
    SetRoot(pChild, pChild);
    LwFrameUpdateObjects(pChild);
    return pChild;
}

LwFrame *LwFrameGetParent(const LwFrame *pFrame) { return static_cast<LwFrame *>(pFrame->object.parent); }
LwFrame *LwFrameGetRoot(const LwFrame *pFrame) { return pFrame->root; }
LwMatrixTag *LwFrameGetMatrix(LwFrame *pFrame) { return &pFrame->localMatrix; }
LwInt32 LwFrameDirty(const LwFrame *pFrame) { return pFrame->root->object.internalFlags & lwROOTBITS; }

LwInt32 LwFrameCount(const LwFrame *pFrame) {
    LwInt32 iCount = 0, iDepth = 0;
    for (const LwFrame *p = pFrame; p; p = _lwFrameWalkNext(pFrame, p, &iDepth)) {
        ++iCount;
    }
    return iCount;
}

LwFrame *LwFrameForAllChildren(LwFrame *pFrame, LwFrameCallBack fpCallBack, void *pData) {
    for (LwFrame *pChild = pFrame->firstChild; pChild;) {
        LwFrame *pNext = pChild->nextSibling;
        if (!fpCallBack(pChild, pData)) {
            break;
        }
        pChild = pNext;
    }
    return pFrame;
}

LwFrame *LwFrameForAllObjects(LwFrame *pFrame, LwObjectCallBack fpCallBack, void *pData) {
    LwLLLink *pHead = &pFrame->attachedObjects;
    for (LwLLLink *pLink = pHead->m_pNext; pLink != pHead;) {
        LwLLLink *pNext = pLink->m_pNext;
        if (!fpCallBack(LW_LINK_OWNER(pLink, LwObjectHasFrame, frameLink), pData)) {
            break;
        }
        pLink = pNext;
    }
    return pFrame;
}

void _lwObjectHasFrameSetFrame(LwObjectHasFrame *pObject, LwFrame *pFrame) {
    if (pObject->object.parent) {
        _lwLinkListRemove(&pObject->frameLink);
    }
    pObject->object.parent = pFrame;
    if (pFrame) {
        _lwLinkListAddFront(&pFrame->attachedObjects, &pObject->frameLink);
        LwFrameUpdateObjects(pFrame);
    }
}

void _lwObjectHasFrameReleaseFrame(LwObjectHasFrame *pObject) {
    if (pObject->object.parent) {
        _lwLinkListRemove(&pObject->frameLink);
    }
}

// ---- Dirtying and synchronising -------------------------------------------------

LwFrame *LwFrameUpdateObjects(LwFrame *pFrame) {
    LwFrame *pRoot = pFrame->root;
    constexpr LwUInt8 uChanged = frameSubtreeWorldDirty | frameSubtreeObjectsDirty;
    if (DirtyFrameListSynchronization && !(pRoot->object.internalFlags & lwROOTBITS)) {
        // The bits go in before the unlock: a sync running right after it must
        // find the root flagged and the frame marked, or it would leave a
        // flagged root out of the list or a stale world matrix behind.
        _lwFrameLockDirtyList();
        _lwLinkListAddFront(DirtyList(), &pRoot->dirtyLink);
        pRoot->object.internalFlags |= lwROOTBITS;
        pFrame->object.internalFlags |= uChanged;
        _lwFrameUnlockDirtyList();
        return pFrame;
    }
    pRoot->object.internalFlags |= lwROOTBITS;
    pFrame->object.internalFlags |= uChanged;
    return pFrame;
}

LwFrame *_lwFrameSyncHierarchyLTM(LwFrame *pRoot) {
    LwUInt8 f = pRoot->object.internalFlags;
    if (f & frameSubtreeWorldDirty) {
        LwMatrixCopy(&pRoot->worldMatrix, &pRoot->localMatrix);
    }
    SyncBelow(pRoot, f, false);
    pRoot->object.internalFlags = LwUInt8(f & 0xFA);
    return pRoot;
}

LwMatrixTag *LwFrameGetLTM(LwFrame *pFrame) {
    if (pFrame->root->object.internalFlags & frameHierarchyWorldDirty) {
        _lwFrameSyncHierarchyLTM(pFrame->root);
    }
    return &pFrame->worldMatrix;
}

LwBool _lwFrameSyncDirty() {
    LwInt32 iSwitch = DirtyFrameListSynchronization;
    _lwFrameLockDirtyList();
    if (iSwitch) {
        LwLLLink *pHead = DirtyList();
        for (LwLLLink *pLink = pHead->m_pNext; pLink != pHead;) {
            LwLLLink *pNext = pLink->m_pNext;
            SyncHierarchy(LW_LINK_OWNER(pLink, LwFrame, dirtyLink));
            pLink = pNext;
        }
        _lwLinkListInitialize(pHead);
    }
    _lwFrameUnlockDirtyList();
    return 1;
}

// ---- Editing ------------------------------------------------------------------------

LwFrame *LwFrameTransform(LwFrame *pFrame, const LwMatrixTag *pMatrix, LwInt32 iCombine) {
    LwMatrixTransform(&pFrame->localMatrix, pMatrix, iCombine);
    return LwFrameUpdateObjects(pFrame);
}

LwFrame *LwFrameTranslate(LwFrame *pFrame, const LwV3d *pVector, LwInt32 iCombine) {
    LwMatrixTranslate(&pFrame->localMatrix, pVector, iCombine);
    return LwFrameUpdateObjects(pFrame);
}

LwFrame *LwFrameScale(LwFrame *pFrame, const LwV3d *pVector, LwInt32 iCombine) {
    LwMatrixScale(&pFrame->localMatrix, pVector, iCombine);
    return LwFrameUpdateObjects(pFrame);
}

LwFrame *LwFrameRotate(LwFrame *pFrame, const LwV3d *pAxis, LwReal fDegrees, LwInt32 iCombine) {
    LwMatrixRotate(&pFrame->localMatrix, pAxis, fDegrees, iCombine);
    return LwFrameUpdateObjects(pFrame);
}

LwFrame *LwFrameOrthoNormalize(LwFrame *pFrame) {
    LwMatrixOrthoNormalize(&pFrame->localMatrix, &pFrame->localMatrix);
    return LwFrameUpdateObjects(pFrame);
}

LwFrame *LwFrameSetIdentity(LwFrame *pFrame) {
    LwMatrixTag *m = &pFrame->localMatrix;
    m->right = {1, 0, 0};
    m->up = {0, 1, 0};
    m->at = {0, 0, 1};
    m->pos = {0, 0, 0};
    m->flags |= lwMATRIXTYPEMASK;
    return LwFrameUpdateObjects(pFrame);
}

// ---- Plug-ins ---------------------------------------------------------------------

LwInt32 LwFrameRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    return _lwPluginRegistryAddPlugin(&frameTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LwFrameRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                    LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&frameTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}

LwInt32 LwFrameSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&frameTKList, uPluginID, fpAlways);
}

LwInt32 LwFrameGetPluginOffset(LwUInt32 uPluginID) { return _lwPluginRegistryGetPluginOffset(&frameTKList, uPluginID); }

LwBool LwFrameValidatePlugins(const LwFrame *pFrame) { return _lwPluginRegistryValidateObject(&frameTKList, pFrame); }

LwBool _lwFrameSetStaticPluginsSize(LwInt32 iSize) {
    return _lwPluginRegistrySetStaticPluginsSize(&frameTKList, (iSize + 3) & ~3);
}

// The hierarchical-animation plug-in: its frame extension and stream,
// hierarchies and sub-hierarchies, linking nodes to frames, and the matrix
// update. Node flags come from files: the update keeps its parent stack
// inside its bounds whatever they say.
#include <cstring>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwStream.h"

// An offset of -1 means the frame extension is not registered. Record() adds the offset unchecked,
// so it may be used only after a successful attach.
LpHAnimGlobals LpHAnimAtomicGlobals = {-1, nullptr};

namespace {

constexpr LwUInt32 lpHANIMHINT = 0x3011E;
LwInt32 _lpHAnimHierarchyFreeListBlockSize = 128;
LwFreeList _lpHAnimHierarchyFreeList;

LpHAnimFrameRecord *Record(void *pFrame) {
    // Registry blocks are 8-aligned: the record's pointer may sit there as is.
    return reinterpret_cast<LpHAnimFrameRecord *>(static_cast<LwUInt8 *>(pFrame) + LpHAnimAtomicGlobals.frameOffset);
}
const LpHAnimFrameRecord *Record(const void *pFrame) { return Record(const_cast<void *>(pFrame)); }

// Identity that the matrix multiply takes as identity whatever it checks.
LwMatrixTag IdentityAllFlags() {
    // The value initialiser clears the off-diagonal terms and the position, so only the diagonal
    // and the flags need setting.
    LwMatrixTag m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = 0xFFFFFFFF;
    return m;
}

// Ownership hangs on this bit: a sub-hierarchy borrows its node and matrix arrays from its main
// hierarchy and must not free them.
bool IsSub(const LpHAnimHierarchy *h) { return (h->flags & hAnimHierarchySubHierarchy) != 0; }

// The update reads every interpolated keyframe as a whole record, whatever
// size the caller or a stored file asked for (files carry 36).
LwInt32 InterpSize(LwInt32 iMaxInterpSize) {
    return iMaxInterpSize < LwInt32(sizeof(LpHAnimInterpKeyFrame)) ? LwInt32(sizeof(LpHAnimInterpKeyFrame))
                                                                    : iMaxInterpSize;
}

// The world base: the world matrix of the base frame's parent, from local
// matrices when that hierarchy is dirty so the update forces no sync.
LwMatrixTag WorldBase(const LpHAnimHierarchy *h) {
    LwFrame *pBase = h->baseFrame;
    // A base frame at the top of its tree, or no base frame at all, puts the hierarchy straight in
    // world space.
    if (!pBase || !pBase->object.parent) {
        return IdentityAllFlags();
    }
    auto *pParent = static_cast<LwFrame *>(pBase->object.parent);
    // The dirty bits tested are those of the tree's root, so one test covers the parent and all
    // frames above it.
    if (!(pParent->root->object.internalFlags & (frameHierarchyWorldDirty | frameHierarchyObjectsDirty))) {
        return *LwFrameGetLTM(pParent);
    }
    LwMatrixTag w = pParent->localMatrix;
    // Each step multiplies the result so far by the next frame's local matrix, child on the left.
    // For a parent P under G under R this gives P * G * R.
    for (auto *pUp = static_cast<LwFrame *>(pParent->object.parent); pUp; pUp = static_cast<LwFrame *>(pUp->object.parent)) {
        LwMatrixTag product;
        LwMatrixMultiply(&product, &w, &pUp->localMatrix);
        w = product;
    }
    return w;
}

void LocalMatrix(const LtAnimInterpolator *pI, LwInt32 i, LwMatrixTag *pL) {
    void *pKey = _ltAnimInterpolatorFrame(pI, i);
    // Without an animation the keys are still zero: applied as standard keys they give identity.
    if (!pI->applyCallBack || pI->applyCallBack == LpHAnimKeyFrameApply) {
        const auto *k = static_cast<const LpHAnimInterpKeyFrame *>(pKey);
        LtQuatUnitConvertToMatrix(&k->rotation, pL);
        // The position is set after the rotation is converted, so whatever the conversion leaves
        // there is replaced.
        pL->pos = k->translation;
    } else {
        // Any other scheme has its own key layout, so only its callback may read the key.
        pI->applyCallBack(pL, pKey);
    }
}

void WriteFrame(const LpHAnimHierarchy *h, LwFrame *pFrame, const LwMatrixTag *pL, const LwMatrixTag *pNode,
                const LwMatrixTag *pW, bool bLocalSpaceWorld) {
    if (h->flags & hAnimHierarchyUpdateLocal) {
        pFrame->localMatrix = *pL;
        // With only the local matrix written, the frame's world matrix is out of date and the
        // frame system has to be told. When the world flag is set too, the world matrix is written
        // below and this call is not needed.
        if (!(h->flags & hAnimHierarchyUpdateWorld)) {
            LwFrameUpdateObjects(pFrame);
        }
    }
    if (h->flags & hAnimHierarchyUpdateWorld) {
        // In local space the node matrix is relative to the hierarchy's base and still needs the
        // world base. Otherwise it already contains it.
        if (bLocalSpaceWorld) {
            LwMatrixMultiply(&pFrame->worldMatrix, pNode, pW);
        } else {
            pFrame->worldMatrix = *pNode;
        }
        // The world matrix has just been written, so its dirty bit is cleared to keep a later sync
        // from treating it as stale. The attached objects still have to follow the frame, so their
        // bit is set.
        pFrame->object.internalFlags =
            LwUInt8((pFrame->object.internalFlags & ~frameSubtreeWorldDirty) | frameSubtreeObjectsDirty);
    }
}

// The parent stack: entry 0 is the base, so 31 pushes may be outstanding.
// A push past that is dropped, a pop below the base answers the base; either
// is reported before the next node (a last node may pop what no node follows).
template <typename T>
struct ParentStack {
    T aEntries[lpHANIMSTACKSIZE];
    LwInt32 iTop = 0;
    bool bInvalid = false, bReported = false;
    // Entry 0 is written once and never overwritten, because Push increments the index before it
    // stores.
    explicit ParentStack(const T &base) { aEntries[0] = base; }
    void CheckBeforeNode() {
        // The message is given at most once per stack, so one bad file does not produce a line for
        // every node.
        if (bInvalid && !bReported) {
            _lwdbsprintf("Invalid hierarchy node flags.");
            bReported = true;
        }
    }
    void Push(const T &value) {
        // With 32 entries, iTop stops at 31. The push that would make it 32 changes nothing but
        // the flag.
        if (iTop + 1 >= lpHANIMSTACKSIZE) {
            bInvalid = true;
            return;
        }
        aEntries[++iTop] = value;
    }
    T Pop() {
        if (iTop == 0) {
            bInvalid = true;
            return aEntries[0];
        }
        return aEntries[iTop--];
    }
};

// Puts the root of the base frame's tree on the engine's dirty list, so the sync finds the frames
// whose world matrices the update writes directly.
void ListRoot(LpHAnimHierarchy *h) {
    if (!(h->flags & hAnimHierarchyUpdateWorld) || !DirtyFrameListSynchronization || !h->baseFrame) {
        return;
    }
    LwFrame *pRoot = h->baseFrame->root;
    // A root with either bit set is taken to be listed already. Adding its link a second time
    // would break the list.
    if (pRoot->object.internalFlags & (frameHierarchyWorldDirty | frameHierarchyObjectsDirty)) {
        return;
    }
    // The bit goes in with the link, under the lock, so the root is never listed unflagged.
    _lwFrameLockDirtyList();
    _lwLinkListAddFront(&LwEngineInstance->m_lDirtyFrameList, &pRoot->dirtyLink);
    pRoot->object.internalFlags |= frameHierarchyObjectsDirty;
    _lwFrameUnlockDirtyList();
}

void *HAnimOpen(void *pInstance, LwInt32, LwInt32) {
    // The list header is static storage and only its blocks are allocated. The block size is read
    // here, so a later change waits for the next open.
    LwFreeList *pList = LwFreeListCreateAndPreallocateSpace(sizeof(LpHAnimHierarchy), _lpHAnimHierarchyFreeListBlockSize,
                                                            8, 0, &_lpHAnimHierarchyFreeList, 0x4011E);
    if (!pList) {
        return nullptr;
    }
    LpHAnimAtomicGlobals.hierarchyFreeList = pList;
    LtAnimRegisterInterpolationScheme(&lpHAnimStandardScheme);  // refused when full or present: kept as is
    return pInstance;
}

void *HAnimClose(void *pInstance, LwInt32, LwInt32) {
    if (LpHAnimAtomicGlobals.hierarchyFreeList) {
        LwFreeListDestroy(LpHAnimAtomicGlobals.hierarchyFreeList);
        LpHAnimAtomicGlobals.hierarchyFreeList = nullptr;
    }
    return pInstance;
}

void *HAnimConstructor(void *pFrame, LwInt32, LwInt32) {
    *Record(pFrame) = {-1, nullptr};
    return pFrame;
}

void *HAnimDestructor(void *pFrame, LwInt32, LwInt32) {
    LpHAnimFrameRecord *r = Record(pFrame);
    if (LpHAnimHierarchy *h = r->hierarchy) {
        // The links are cleared before the destroy below, which gives up the node array and the
        // hierarchy itself. For a sub-hierarchy this clears the main hierarchy's links over the
        // same range.
        for (LwInt32 i = 0; i < h->nodeCount; ++i) {
            h->nodes[i].frame = nullptr;
        }
        if (h->baseFrame == pFrame) {
            LpHAnimHierarchyDestroy(h);
        }
        // The destroy clears the record only when the hierarchy's base is this frame. This line
        // covers a hierarchy based elsewhere.
        r->hierarchy = nullptr;
    }
    r->id = -1;
    return pFrame;
}

void *HAnimCopy(void *pDst, const void *pSrc, LwInt32, LwInt32) {
    const LpHAnimFrameRecord *s = Record(pSrc);
    LpHAnimFrameRecord *d = Record(pDst);
    d->id = s->id;
    // A sub-hierarchy is not cloned, since it only views another hierarchy's arrays. The copied
    // frame then gets the ID alone.
    if (s->hierarchy && !IsSub(s->hierarchy)) {
        LpHAnimHierarchy *h = LpHAnimHierarchyCreateFromHierarchy(s->hierarchy, s->hierarchy->flags,
                                                                  s->hierarchy->interpolator->maxInterpolatedSize);
        // The clone's nodes are linked to no frames, so it needs an attach before it can drive the
        // copied tree. If the clone fails, the frame copy still succeeds without a hierarchy.
        if (h) {
            h->baseFrame = static_cast<LwFrame *>(pDst);
            d->hierarchy = h;
        }
    }
    return pDst;
}

// Must agree with what HAnimWrite puts out: 12 bytes for an ID alone, and 20 plus 12 per node for
// a main hierarchy, so three nodes take 56. A frame with neither takes no space.
LwInt32 HAnimSize(const void *pFrame, LwInt32, LwInt32) {
    const LpHAnimFrameRecord *r = Record(pFrame);
    if (!r->hierarchy) {
        return r->id == -1 ? 0 : 12;
    }
    return IsSub(r->hierarchy) ? 12 : 20 + 12 * r->hierarchy->nodeCount;
}

LwStream *HAnimWrite(LwStream *pStream, LwInt32, const void *pFrame, LwInt32, LwInt32) {
    const LpHAnimFrameRecord *r = Record(pFrame);
    const LpHAnimHierarchy *h = r->hierarchy && !IsSub(r->hierarchy) ? r->hierarchy : nullptr;
    // Version, ID and node count are written in every case. Flags and key size follow only for a
    // main hierarchy, and a count of 0 tells the reader to stop after 12 bytes.
    LwInt32 aHead[5] = {lpHANIMSTREAMVERSION, r->id, h ? h->nodeCount : 0, h ? h->flags : 0,
                        h ? h->interpolator->maxInterpolatedSize : 0};
    if (!LwStreamWriteInt32(pStream, aHead, h ? 20 : 12)) {
        return nullptr;
    }
    for (LwInt32 i = 0; h && i < h->nodeCount; ++i) {
        LwInt32 aNode[3] = {h->nodes[i].id, h->nodes[i].index, h->nodes[i].flags};
        if (!LwStreamWriteInt32(pStream, aNode, sizeof aNode)) {
            return nullptr;
        }
    }
    return pStream;
}

LwStream *HAnimRead(LwStream *pStream, LwInt32 iLength, void *pFrame, LwInt32, LwInt32) {
    LpHAnimFrameRecord *r = Record(pFrame);
    LwInt32 aHead[3];
    if (iLength < 12 || !LwStreamReadInt32(pStream, aHead, sizeof aHead)) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    if (aHead[0] != lpHANIMSTREAMVERSION) {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("Hierarchy extension version 0x%x is not 0x%x", unsigned(aHead[0]), unsigned(lpHANIMSTREAMVERSION));
        return nullptr;
    }
    // The ID is stored before the node data is checked, so a frame keeps it even when the rest of
    // the chunk is refused.
    r->id = aHead[1];
    LwInt32 n = aHead[2];
    if (n == 0) {
        return pStream;
    }
    LwInt32 aTail[2];
    // Each node's 12 bytes must lie inside the chunk; one hierarchy per frame.
    if (n < 0 || n > (iLength - 20) / 12 || r->hierarchy || !LwStreamReadInt32(pStream, aTail, sizeof aTail) ||
        aTail[1] > lpHANIMMAXINTERPSIZE) {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("Hierarchy of %d nodes in a %d-byte chunk", n, iLength);
        return nullptr;
    }
    // The nodes are read before the hierarchy is sized by their count.
    LwUInt32 uNodeBytes = 12 * LwUInt32(n);
    auto *pNodes = static_cast<LwInt32 *>(_lwStreamReadAllocated(pStream, uNodeBytes, 0x1011E));
    if (!pNodes) {
        return nullptr;
    }
    LwMemNative32(pNodes, uNodeBytes);
    // A streamed hierarchy is always a main one: it owns its arrays.
    LpHAnimHierarchy *h =
        LpHAnimHierarchyCreate(n, nullptr, nullptr, aTail[0] & ~hAnimHierarchySubHierarchy, aTail[1]);
    if (h) {
        for (LwInt32 i = 0; i < n; ++i) {
            h->nodes[i] = {pNodes[3 * i], pNodes[3 * i + 1], pNodes[3 * i + 2], nullptr};
        }
    }
    // Freed before the result is tested, so a failed creation does not leak the node data.
    LwFree(pNodes);
    if (!h) {
        return nullptr;
    }
    h->baseFrame = static_cast<LwFrame *>(pFrame);
    r->hierarchy = h;
    return pStream;
}

// Compares every frame under pTop, itself included, with every node. When several frames carry one
// ID, the last visited wins. A node whose ID is not found keeps the link it had.
void Walk(LwFrame *pTop, LpHAnimHierarchy *h, LwInt32 iOnlyIndex) {
    LwInt32 iDepth = 0;
    for (LwFrame *pFrame = pTop; pFrame; pFrame = _lwFrameWalkNext(pTop, pFrame, &iDepth)) {
        LwInt32 iId = Record(pFrame)->id;
        for (LwInt32 i = 0; i < h->nodeCount; ++i) {
            // The single-node form selects by ID, not by index, so other nodes with the same ID
            // are linked as well.
            bool bWanted = iOnlyIndex < 0 || h->nodes[i].id == h->nodes[iOnlyIndex].id;
            if (bWanted && h->nodes[i].id == iId) {
                h->nodes[i].frame = pFrame;
            }
        }
        // Called for each visited frame, linked or not, so attaching marks the whole subtree for
        // update.
        LwFrameUpdateObjects(pFrame);
    }
}

}  // namespace

// ---- Plug-in and frames -----------------------------------------------------------

LwBool LpHAnimPluginAttach() {
    if (LwEngineRegisterPlugin(0, lwID_HANIMPLUGIN, HAnimOpen, HAnimClose) < 0) {
        return 0;
    }
    LpHAnimAtomicGlobals.frameOffset = LwFrameRegisterPlugin(LwInt32(sizeof(LpHAnimFrameRecord)),
                                                             lwID_HANIMPLUGIN, HAnimConstructor, HAnimDestructor,
                                                             HAnimCopy);
    LwInt32 iStream = LwFrameRegisterPluginStream(lwID_HANIMPLUGIN, HAnimRead, HAnimWrite, HAnimSize);
    // The engine registration may succeed and a later one fail, so both results count towards the
    // answer.
    return LpHAnimAtomicGlobals.frameOffset >= 0 && iStream >= 0;
}

// Has to be called before the engine opens the plug-in, because HAnimOpen reads the value once.
void LpHAnimHierarchySetFreeListCreateParams(LwInt32 iEntriesPerBlock) {
    _lpHAnimHierarchyFreeListBlockSize = iEntriesPerBlock;
}

LwInt32 LpHAnimFrameGetID(LwFrame *pFrame) { return Record(pFrame)->id; }

LwBool LpHAnimFrameSetID(LwFrame *pFrame, LwInt32 iId) {
    Record(pFrame)->id = iId;
    return 1;
}

LpHAnimHierarchy *LpHAnimFrameGetHierarchy(LwFrame *pFrame) { return Record(pFrame)->hierarchy; }

// Hands the hierarchy to the frame, whose destructor will destroy it. The one it replaces is only
// let go, not destroyed, so the caller must keep a pointer to it. Null just lets go. Node links
// are not touched.
LwBool LpHAnimFrameSetHierarchy(LwFrame *pFrame, LpHAnimHierarchy *pHierarchy) {
    LpHAnimFrameRecord *r = Record(pFrame);
    if (r->hierarchy) {
        // Setting the same hierarchy again is harmless: its base is cleared here, the test below
        // then skips it, and the base is restored at the end.
        r->hierarchy->baseFrame = nullptr;
    }
    // A hierarchy has one base frame: the frame it leaves stops naming it, or
    // that frame's destructor would reach it after its new base freed it.
    if (pHierarchy && pHierarchy->baseFrame && pHierarchy->baseFrame != pFrame &&
        Record(pHierarchy->baseFrame)->hierarchy == pHierarchy) {
        Record(pHierarchy->baseFrame)->hierarchy = nullptr;
    }
    r->hierarchy = pHierarchy;
    if (pHierarchy) {
        pHierarchy->baseFrame = pFrame;
    }
    return 1;
}

// ---- Hierarchies ------------------------------------------------------------------

LpHAnimHierarchy *LpHAnimHierarchyCreate(LwInt32 iNumNodes, const LwInt32 *pNodeFlags, const LwInt32 *pNodeIDs,
                                         LwInt32 iFlags, LwInt32 iMaxInterpSize) {
    if (iNumNodes < 0) {
        return nullptr;
    }
    auto *h = static_cast<LpHAnimHierarchy *>(LwFreeListAlloc(LpHAnimAtomicGlobals.hierarchyFreeList, lpHANIMHINT));
    if (!h) {
        return nullptr;
    }
    // Zeroing first lets the failure path below hand a half-built hierarchy to the destroy
    // function, which sees null for whatever was not made.
    std::memset(h, 0, sizeof *h);
    h->flags = iFlags;
    h->nodeCount = iNumNodes;
    h->mainHierarchy = h;
    h->rootParentIndex = -1;
    h->interpolator = LtAnimInterpolatorCreate(iNumNodes, InterpSize(iMaxInterpSize));
    // An empty hierarchy still allocates one node, so a null pointer can only mean failure.
    size_t uNodes = sizeof(LpHAnimNode) * size_t(iNumNodes ? iNumNodes : 1);
    h->nodes = static_cast<LpHAnimNode *>(LwCalloc(1, uNodes, lpHANIMHINT));
    if (!(iFlags & hAnimHierarchyNoMatrices)) {
        h->matrixBlock = LwMalloc(sizeof(LwMatrixTag) * size_t(iNumNodes) + 15, lpHANIMHINT);
        // Rounds up to a 16-byte boundary within the 15 spare bytes: a block at 0x1008 gives
        // matrices at 0x1010. matrixBlock keeps the original address, the only one that may be
        // freed. A failed allocation rounds to null.
        h->matrices = reinterpret_cast<LwMatrixTag *>((reinterpret_cast<uintptr_t>(h->matrixBlock) + 15) & ~uintptr_t(15));
    }
    if (!h->interpolator || !h->nodes || (!(iFlags & hAnimHierarchyNoMatrices) && !h->matrixBlock)) {
        LpHAnimHierarchyDestroy(h);
        return nullptr;
    }
    for (LwInt32 i = 0; i < iNumNodes; ++i) {
        // Without ID or flag arrays, the zeroed nodes keep ID 0 and flags 0, which makes a plain
        // chain with each node the parent of the next.
        h->nodes[i].index = i;
        if (pNodeIDs) {
            h->nodes[i].id = pNodeIDs[i];
        }
        if (pNodeFlags) {
            h->nodes[i].flags = pNodeFlags[i];
        }
    }
    return h;
}

// Copies node IDs, indices and flags but neither frame links nor keyframes. The result is always a
// main hierarchy with its own arrays, even when the source is a sub-hierarchy, and its first node
// then hangs from the base.
LpHAnimHierarchy *LpHAnimHierarchyCreateFromHierarchy(LpHAnimHierarchy *pSource, LwInt32 iFlags,
                                                      LwInt32 iMaxInterpSize) {
    LpHAnimHierarchy *h = LpHAnimHierarchyCreate(pSource->nodeCount, nullptr, nullptr, iFlags & ~hAnimHierarchySubHierarchy,
                                                 iMaxInterpSize);
    if (!h) {
        return nullptr;
    }
    for (LwInt32 i = 0; i < h->nodeCount; ++i) {
        h->nodes[i] = {pSource->nodes[i].id, pSource->nodes[i].index, pSource->nodes[i].flags, nullptr};
    }
    return h;
}

// Makes a view of the branch that starts at node k, sharing the main hierarchy's nodes and
// matrices. The main hierarchy must therefore outlive it, and clearing links or writing matrices
// through one is seen by the other.
LpHAnimHierarchy *LpHAnimHierarchyCreateSubHierarchy(LpHAnimHierarchy *pMain, LwInt32 k, LwInt32 iFlags,
                                                     LwInt32 iMaxInterpSize) {
    if (k < 0 || k >= pMain->nodeCount) {
        return nullptr;
    }
    LwInt32 iCount = 1;
    // A node that pops has no children, so its branch is itself. Otherwise one level is open and
    // the scan runs until it closes. With flags none, push, pop, pop, the branch of node 1 is
    // nodes 1 and 2.
    if (!(pMain->nodes[k].flags & hAnimNodePop)) {
        LwInt32 iDepth = 1;
        for (LwInt32 i = k + 1; i < pMain->nodeCount && iDepth > 0; ++i) {
            ++iCount;
            iDepth += (pMain->nodes[i].flags & hAnimNodePush) ? 1 : 0;
            iDepth -= (pMain->nodes[i].flags & hAnimNodePop) ? 1 : 0;
        }
    }
    auto *h = static_cast<LpHAnimHierarchy *>(LwFreeListAlloc(LpHAnimAtomicGlobals.hierarchyFreeList, lpHANIMHINT));
    if (!h) {
        return nullptr;
    }
    std::memset(h, 0, sizeof *h);
    // Cut from a hierarchy without matrices, it has none to share either.
    h->flags = iFlags | hAnimHierarchySubHierarchy | (pMain->matrices ? 0 : hAnimHierarchyNoMatrices);
    h->nodeCount = iCount;
    // -1 is passed through unchanged, because raising it to the record size would lose its special
    // meaning to the interpolator.
    h->interpolator = LtAnimInterpolatorCreateSubInterpolator(pMain->interpolator, k, iCount,
                                                              iMaxInterpSize == -1 ? -1 : InterpSize(iMaxInterpSize));
    if (!h->interpolator) {
        // Nothing else is owned yet, so the block goes straight back to the free list.
        LwFreeListFree(LpHAnimAtomicGlobals.hierarchyFreeList, h);
        return nullptr;
    }
    h->rootParentIndex = -1;
    if (k > 0) {
        ParentStack<LwInt32> stack(-1);
        LwInt32 iParent = -1;
        // Replays the update's stack rules on indices instead of matrices to find the node that k
        // hangs from. With flags none, push, pop, pop and k = 3, the parent goes 0, 1, then back
        // to 0. An answer of -1 means the base.
        for (LwInt32 i = 0; i < k; ++i) {
            if (pMain->nodes[i].flags & hAnimNodePush) {
                stack.Push(iParent);
            }
            iParent = (pMain->nodes[i].flags & hAnimNodePop) ? stack.Pop() : i;
        }
        h->rootParentIndex = iParent;
    }
    // Taken once, at creation: the main hierarchy has to be attached beforehand or the base stays
    // null, and a later attach does not fill it in.
    h->baseFrame = pMain->nodes[k].frame;
    h->matrices = pMain->matrices ? pMain->matrices + k : nullptr;
    h->nodes = pMain->nodes + k;
    h->mainHierarchy = pMain;
    return h;
}

// Returns null so that a caller can clear its pointer in the same statement.
LpHAnimHierarchy *LpHAnimHierarchyDestroy(LpHAnimHierarchy *h) {
    if (!IsSub(h)) {
        LwFree(h->matrixBlock);
        LwFree(h->nodes);
    }
    h->matrices = nullptr;
    h->matrixBlock = nullptr;
    h->nodes = nullptr;
    if (h->interpolator) {
        LtAnimInterpolatorDestroy(h->interpolator);
    }
    // The frame may name another hierarchy, as when a sub-hierarchy's base carries a different
    // one. Only a record that names this one is cleared, so no frame keeps a freed pointer.
    if (h->baseFrame && LpHAnimAtomicGlobals.frameOffset >= 0 && Record(h->baseFrame)->hierarchy == h) {
        Record(h->baseFrame)->hierarchy = nullptr;
    }
    LwFreeListFree(LpHAnimAtomicGlobals.hierarchyFreeList, h);
    return nullptr;
}

// Replaces the whole word and allocates nothing. Pass the sub-hierarchy bit again for a
// sub-hierarchy, because the destroy function uses it to decide whether the arrays are its own to
// free.
LpHAnimHierarchy *LpHAnimHierarchySetFlags(LpHAnimHierarchy *h, LwInt32 iFlags) {
    h->flags = iFlags;
    return h;
}

LwInt32 LpHAnimHierarchyGetFlags(const LpHAnimHierarchy *h) { return h->flags; }

LpHAnimHierarchy *LpHAnimHierarchyAttach(LpHAnimHierarchy *h) {
    // With no base frame there is no tree to search, and the existing links stay as they are.
    if (h->baseFrame) {
        Walk(h->baseFrame, h, -1);
    }
    return h;
}

LpHAnimHierarchy *LpHAnimHierarchyAttachFrameIndex(LpHAnimHierarchy *h, LwInt32 iIndex) {
    if (h->baseFrame && iIndex >= 0 && iIndex < h->nodeCount) {
        Walk(h->baseFrame, h, iIndex);
    }
    return h;
}

// Drops the node links only. The base frame and its record still hold the hierarchy, so a later
// attach can restore the links.
LpHAnimHierarchy *LpHAnimHierarchyDetach(LpHAnimHierarchy *h) {
    for (LwInt32 i = 0; i < h->nodeCount; ++i) {
        h->nodes[i].frame = nullptr;
    }
    return h;
}

LpHAnimHierarchy *LpHAnimHierarchyDetachFrameIndex(LpHAnimHierarchy *h, LwInt32 iIndex) {
    if (iIndex >= 0 && iIndex < h->nodeCount) {
        h->nodes[iIndex].frame = nullptr;
    }
    return h;
}

// A linear search that returns the first match when an ID occurs more than once.
LwInt32 LpHAnimIDGetIndex(const LpHAnimHierarchy *h, LwInt32 iId) {
    for (LwInt32 i = 0; i < h->nodeCount; ++i) {
        if (h->nodes[i].id == iId) {
            return i;
        }
    }
    return -1;
}

// Null for a hierarchy without matrices. The contents date from the last update and are relative
// to the base or to the world depending on the local-space flag at that time.
LwMatrixTag *LpHAnimHierarchyGetMatrixArray(LpHAnimHierarchy *h) { return h->matrices; }

// Copies interpolator state alone. Node flags, IDs and links of the destination stay its own, and
// its matrices change only at the next update.
LwBool LpHAnimHierarchyCopy(LpHAnimHierarchy *pDst, const LpHAnimHierarchy *pSrc) {
    return LtAnimInterpolatorCopy(pDst->interpolator, pSrc->interpolator);
}

// Builds each node's matrix as local times parent in one pass, with the push and pop flags
// choosing the next parent. Set the animation time first, because the keys are read as the
// interpolator left them.
LwBool LpHAnimHierarchyUpdateMatrices(LpHAnimHierarchy *h) {
    const LwInt32 f = h->flags;
    const bool bLocalSpace = (f & hAnimHierarchyLocalSpace) != 0, bWorld = (f & hAnimHierarchyUpdateWorld) != 0;
    const LtAnimInterpolator *pI = h->interpolator;
    LwMatrixTag w = IdentityAllFlags(), identity = IdentityAllFlags();
    // Flags set later may claim matrices a hierarchy never had: then it writes frames only.
    if (!(f & hAnimHierarchyNoMatrices) && h->matrices) {
        const LwMatrixTag *pB;
        if (IsSub(h) && h->rootParentIndex != -1) {
            // The branch starts from its parent's matrix in the main array, so the main hierarchy
            // must have been updated first and in the same space.
            pB = &h->mainHierarchy->matrices[h->rootParentIndex];
            if (bLocalSpace && bWorld) {
                w = WorldBase(h->mainHierarchy);
            }
        } else if (bLocalSpace) {
            // pB may point at this identity or at w for the whole loop, which is why both are
            // declared at function level.
            pB = &identity;
            if (bWorld) {
                w = WorldBase(h);
            }
        } else {
            w = WorldBase(h);
            pB = &w;
        }
        // Comes after WorldBase because it marks the root dirty. In the other order WorldBase
        // would see that bit and multiply its way up the tree for nothing.
        ListRoot(h);
        // Pointers are enough here, since each parent matrix stays in the array for the whole
        // loop.
        ParentStack<const LwMatrixTag *> stack(pB);
        for (LwInt32 i = 0; i < h->nodeCount; ++i) {
            stack.CheckBeforeNode();
            LwMatrixTag l;
            LocalMatrix(pI, i, &l);
            LwMatrixMultiply(&h->matrices[i], &l, pB);
            if (h->nodes[i].frame) {
                WriteFrame(h, h->nodes[i].frame, &l, &h->matrices[i], &w, bLocalSpace);
            }
            // With flags none, push, pop, pop: node 0 becomes the parent, node 1 saves it and
            // takes over, node 2 hangs from node 1 and restores node 0, and node 3 hangs from node
            // 0.
            switch (h->nodes[i].flags & (hAnimNodePush | hAnimNodePop)) {
            case 0: pB = &h->matrices[i]; break;
            case hAnimNodePop: pB = stack.Pop(); break;
            case hAnimNodePush: stack.Push(pB); pB = &h->matrices[i]; break;
            // Push and pop together cancel out: the node is a leaf with a sibling to follow, so
            // the parent stays.
            default: break;
            }
        }
        return 1;
    }
    w = WorldBase(h);
    ListRoot(h);
    LwMatrixTag p = w;
    // Without an array each matrix lives only for one turn of the loop, so the stack keeps copies
    // instead of pointers.
    ParentStack<LwMatrixTag> stack(p);
    for (LwInt32 i = 0; i < h->nodeCount; ++i) {
        stack.CheckBeforeNode();
        LwMatrixTag l, m;
        LocalMatrix(pI, i, &l);
        LwMatrixMultiply(&m, &l, &p);
        if (h->nodes[i].frame) {
            // This path starts from the world base whatever the local-space flag says, so m is
            // already a world matrix and must not be multiplied again.
            WriteFrame(h, h->nodes[i].frame, &l, &m, &w, false);
        }
        switch (h->nodes[i].flags & (hAnimNodePush | hAnimNodePop)) {
        case 0: p = m; break;
        case hAnimNodePop: p = stack.Pop(); break;
        case hAnimNodePush: stack.Push(p); p = m; break;
        default: break;
        }
    }
    return 1;
}

// ---- Wrappers around the interpolator ---------------------------------------------

LwBool LpHAnimHierarchySetKeyFrameCallBacks(LpHAnimHierarchy *h, LwInt32 iSchemeId) {
    return LtAnimInterpolatorSetKeyFrameCallBacks(h->interpolator, iSchemeId);
}
LtAnimAnimation *LpHAnimHierarchyGetCurrentAnim(const LpHAnimHierarchy *h) { return h->interpolator->activeAnim; }
LwBool LpHAnimHierarchySetCurrentAnim(LpHAnimHierarchy *h, LtAnimAnimation *pAnimation) {
    return LtAnimInterpolatorSetCurrentAnim(h->interpolator, pAnimation);
}
LwBool LpHAnimHierarchySetCurrentAnimTime(LpHAnimHierarchy *h, LwReal fTime) {
    // Only the keys move. Matrices and frames follow at the next LpHAnimHierarchyUpdateMatrices,
    // and the same holds for the other time and blend calls here.
    LtAnimInterpolatorSetCurrentTime(h->interpolator, fTime);
    return 1;
}
LwBool LpHAnimHierarchyAddAnimTime(LpHAnimHierarchy *h, LwReal fTime) {
    LtAnimInterpolatorAddAnimTime(h->interpolator, fTime);
    return 1;
}
LwBool LpHAnimHierarchySubAnimTime(LpHAnimHierarchy *h, LwReal fTime) {
    LtAnimInterpolatorSubAnimTime(h->interpolator, fTime);
    return 1;
}
// Only interpolators take part, so the result is posed with the node flags and links of pOut. The
// returned 1 is fixed and tells nothing about the blend.
LwBool LpHAnimHierarchyBlend(LpHAnimHierarchy *pOut, LpHAnimHierarchy *pIn1, LpHAnimHierarchy *pIn2, LwReal fAlpha) {
    LtAnimInterpolatorBlend(pOut->interpolator, pIn1->interpolator, pIn2->interpolator, fAlpha);
    return 1;
}
LwBool LpHAnimHierarchyAddTogether(LpHAnimHierarchy *pOut, LpHAnimHierarchy *pIn1, LpHAnimHierarchy *pIn2) {
    LtAnimInterpolatorAddTogether(pOut->interpolator, pIn1->interpolator, pIn2->interpolator);
    return 1;
}
LwBool LpHAnimHierarchyBlendSubHierarchy(LpHAnimHierarchy *pOut, LpHAnimHierarchy *pIn1, LpHAnimHierarchy *pIn2,
                                         LwReal fAlpha) {
    LtAnimInterpolatorBlendSubInterpolator(pOut->interpolator, pIn1->interpolator, pIn2->interpolator, fAlpha);
    return 1;
}
// The main hierarchy comes before the sub-hierarchy, and the order matters because both have the
// same type and the compiler cannot catch a swap.
LwBool LpHAnimHierarchyAddSubHierarchy(LpHAnimHierarchy *pOut, LpHAnimHierarchy *pMain, LpHAnimHierarchy *pSub) {
    LtAnimInterpolatorAddSubInterpolator(pOut->interpolator, pMain->interpolator, pSub->interpolator);
    return 1;
}
void LpHAnimHierarchySetAnimCallBack(LpHAnimHierarchy *h, LtAnimCallBack fpCallBack, LwReal fTime, void *pData) {
    LtAnimInterpolatorSetAnimCallBack(h->interpolator, fpCallBack, fTime, pData);
}
void LpHAnimHierarchySetAnimLoopCallBack(LpHAnimHierarchy *h, LtAnimCallBack fpCallBack, void *pData) {
    LtAnimInterpolatorSetAnimLoopCallBack(h->interpolator, fpCallBack, pData);
}

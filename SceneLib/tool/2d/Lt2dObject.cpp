// Object records, their matrices and colours, copying, and scenes: locking
// between pointer and by-value children, depth sorting and the traversals
// that draw and that bring the cached device matrices up to date. Every
// traversal enters an object through one CTM slot, so a tree deeper than the
// stack is cut there rather than recursing without end.

#include "SceneLib/tool/2d/Lt2dObject.h"

#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/src/plcore/LwStream.h"

// The neutral colour pair: multiplying by one and adding zero changes nothing. New objects start
// with it, and Lt2dSceneRender passes it in at the root.
const LwRGBAReal _lt2dColorMultUnity = {1, 1, 1, 1};
const LwRGBAReal _lt2dColorOffsZero = {0, 0, 0, 0};

namespace {

constexpr LwUInt32 lt2dOBJECTHINT = 0x30190;

LwRGBAReal ObjectMul(const LwRGBAReal &a, const LwRGBAReal &b) {
    return {a.red * b.red, a.green * b.green, a.blue * b.blue, a.alpha * b.alpha};
}

// The lock flag also tells what the child list holds: pointers to separate records when set, the
// records themselves when clear. Code that reads the list must test it before casting an entry.
bool ObjectIsUnlockedScene(const Lt2dObject *pScene) { return !(pScene->flags & lt2dObjectLocked); }

// Pushes the object's device matrix: recomputed from the MTM when it is
// dirty, else its cached LTM. False when the CTM stack is full.
bool ObjectEnter(Lt2dObject *pObject, bool *pbRecomputed) {
    *pbRecomputed = false;
    // Entering a clean object costs no matrix product, since its cached LTM goes straight into the
    // slot. The caller passes *pbRecomputed on to the children, whose LTMs are built on this one.
    // Each true result must be matched by one ObjectLeave; after false there is nothing to leave.
    if (pObject->flags & lt2dObjectDirtyLTM) {
        // When the push fails the dirty flag stays set, so a later traversal tries again.
        if (!_lt2dCTMPush(&pObject->MTM))
            return false;
        LwMatrixCopy(&pObject->LTM, _lt2dCTMGetDirect());
        pObject->flags &= ~lt2dObjectDirtyLTM;
        if (pObject->objectType == lt2dObjectPickRegion)
            LwMatrixInvert(&pObject->pickRegion.inverseLTM, &pObject->LTM);
        *pbRecomputed = true;
        return true;
    }
    return _lt2dCTMSet(&pObject->LTM) != 0;
}

void ObjectLeave() { _lt2dCTMLeave(); }

// A scene without a draw list reports zero entries, so callers can loop on the count without
// testing the pointer.
Lt2dDrawListEntry *ObjectDrawEntries(Lt2dObject *pScene, LwInt32 *piCount) {
    if (!pScene->scene.drawList) {
        *piCount = 0;
        return nullptr;
    }
    *piCount = _lwSListGetNumEntries(pScene->scene.drawList);
    return static_cast<Lt2dDrawListEntry *>(_lwSListGetArray(pScene->scene.drawList));
}

// The draw list of an unlocked scene: one entry per child, in child order, sorted.
}  // namespace

// Replaces any earlier draw list. The entries point into the array of by-value children, so the
// list has to be rebuilt after that array is replaced or grows. An empty scene still gets a list,
// with room for one entry and none in use.
bool _lt2dSceneBuildDrawList(Lt2dObject *pScene) {
    if (pScene->scene.drawList)
        _lwSListDestroy(pScene->scene.drawList);
    const LwInt32 n = _lwSListGetNumEntries(pScene->scene.children);
    pScene->scene.drawList = _lwSListCreateZQB(sizeof(Lt2dDrawListEntry), n > 0 ? n : 1, lt2dOBJECTHINT);
    if (!pScene->scene.drawList)
        return false;
    auto *pChildren = static_cast<Lt2dObject *>(_lwSListGetArray(pScene->scene.children));
    auto *pEntries =
        n > 0 ? static_cast<Lt2dDrawListEntry *>(_lwSListGetNewEntries(pScene->scene.drawList, n, lt2dOBJECTHINT))
              : nullptr;
    if (n > 0 && !pEntries)
        return false;
    for (LwInt32 i = 0; i < n; ++i)
        pEntries[i] = {pChildren + i, pChildren[i].depth};
    // The sort reads each depth from its object again, so the order matches the objects as they
    // are now.
    lt2dSceneDepthSort(pScene);
    pScene->scene.depthDirty = 0;
    return true;
}

namespace {

// Children in draw order whichever the lock state: locked scenes have no draw list.
template <typename Visit>
void ObjectForDrawOrder(Lt2dObject *pScene, Visit &&visit) {
    // Unlocked scenes follow the depth-sorted draw list. Locked ones go by child index, without
    // regard to depth, and pass over slots that are still null.
    if (ObjectIsUnlockedScene(pScene)) {
        LwInt32 n;
        Lt2dDrawListEntry *pEntries = ObjectDrawEntries(pScene, &n);
        for (LwInt32 i = 0; i < n; ++i) {
            if (i + 1 < n)
                __builtin_prefetch(pEntries[i + 1].object);   // the next child is most often not in cache yet
            visit(pEntries[i].object);
        }
        return;
    }
    for (LwInt32 i = 0; i < pScene->scene.childCount; ++i)
        if (Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pScene, i))
            visit(pChild);
}

// Copies an object by writing it to a memory stream and reading that back, so the copy gets parts
// of its own instead of sharing the source's pointers.
bool ObjectCopyThroughStream(Lt2dObject *pDestination, Lt2dObject *pSource) {
    LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    if (!pOut)
        return false;
    const bool bWritten = _lt2dObjectStreamWrite(pSource, pOut, nullptr) != nullptr;
    LwMemory mem = {nullptr, 0};
    // Closing the write stream hands its buffer over in mem, which this function then owns and
    // frees below. The stream is closed even when the write failed.
    LwStreamClose(pOut, &mem);
    bool bRead = false;
    if (bWritten) {
        if (LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem)) {
            bRead = _lt2dObjectStreamReadTo(pDestination, pIn, nullptr, 0) != nullptr;
            LwStreamClose(pIn, nullptr);
        }
    }
    LwFree(mem.start);
    return bRead;
}

Lt2dObject *ObjectCopyScene(Lt2dObject *pDestination, Lt2dObject *pSource) {
    const LwInt32 n = pSource->scene.childCount;
    *pDestination = *pSource;
    // The record was copied bit by bit, so both lists still belong to the source. They are
    // replaced before anything can fail, or destructing the copy would free the source's children.
    pDestination->scene.children = _lwSListCreateZQB(sizeof(Lt2dObject), n > 0 ? n : 1, lt2dOBJECTHINT);
    pDestination->scene.drawList = nullptr;
    pDestination->scene.childCount = 0;
    // The copy holds its children by value whatever state the source is in. The flag must be
    // cleared before any call to _lt2dSceneDestruct, which reads it to know what the entries are.
    pDestination->flags &= ~lt2dObjectLocked;
    if (!pDestination->scene.children) {
        pDestination->objectType = lt2dObjectNone;
        return nullptr;
    }
    for (LwInt32 i = 0; i < n; ++i) {
        Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pSource, i);
        auto *pEntry = static_cast<Lt2dObject *>(_lwSListGetNewEntry(pDestination->scene.children, lt2dOBJECTHINT));
        // A null child slot in the source makes the whole copy fail. The unfinished entry is taken
        // off first, so that the destruct below walks only children that were copied completely.
        if (!pChild || !pEntry || !_lt2dObjectCopy(pEntry, pChild)) {
            if (pEntry)
                _lwSListDestroyEndEntries(pDestination->scene.children, 1);
            _lt2dSceneDestruct(pDestination);
            pDestination->objectType = lt2dObjectNone;
            return nullptr;
        }
        ++pDestination->scene.childCount;
    }
    // Built after the last child is in place, because its entries point into the child array.
    if (!_lt2dSceneBuildDrawList(pDestination)) {
        _lt2dSceneDestruct(pDestination);
        pDestination->objectType = lt2dObjectNone;
        return nullptr;
    }
    return pDestination;
}

}  // namespace

// ---- Objects ------------------------------------------------------------------------

LwInt32 Lt2dObjectGetObjectType(const Lt2dObject *pObject) { return pObject->objectType; }
LwInt32 Lt2dObjectIsScene(const Lt2dObject *pObject) { return pObject->objectType == lt2dObjectScene; }
LwInt32 Lt2dObjectIsShape(const Lt2dObject *pObject) { return pObject->objectType == lt2dObjectShape; }
LwInt32 Lt2dObjectIsPickRegion(const Lt2dObject *pObject) { return pObject->objectType == lt2dObjectPickRegion; }
LwInt32 Lt2dObjectIsObjectString(const Lt2dObject *pObject) { return pObject->objectType == lt2dObjectString; }

Lt2dObject *Lt2dObjectSetVisible(Lt2dObject *pObject, LwInt32 iVisible) {
    // Only the value 1 shows the object; any other value, 2 included, hides it.
    if (iVisible == 1)
        pObject->flags |= lt2dObjectVisible;
    else
        pObject->flags &= ~lt2dObjectVisible;
    return pObject;
}

// Returns the flag bit itself, so compare the result with zero and not with 1.
LwInt32 Lt2dObjectIsVisible(const Lt2dObject *pObject) { return pObject->flags & lt2dObjectVisible; }
LwInt32 Lt2dObjectGetDepth(const Lt2dObject *pObject) { return pObject->depth; }

// Changes the object alone. The parent keeps its present draw order until Lt2dSceneSetDepthDirty
// is called on it and it is rendered, or until its draw list is rebuilt.
Lt2dObject *Lt2dObjectSetDepth(Lt2dObject *pObject, LwInt32 iDepth) {
    pObject->depth = iDepth;
    return pObject;
}

// A caller who writes through this pointer must call Lt2dObjectMTMChanged afterwards, or
// traversals go on using the cached LTM.
LwMatrixTag *Lt2dObjectGetMTM(Lt2dObject *pObject) { return &pObject->MTM; }

Lt2dObject *Lt2dObjectSetMTM(Lt2dObject *pObject, const LwMatrixTag *pMatrix) {
    LwMatrixCopy(&pObject->MTM, pMatrix);
    return Lt2dObjectMTMChanged(pObject);
}

Lt2dObject *Lt2dObjectApplyCTM(Lt2dObject *pObject) { return Lt2dObjectSetMTM(pObject, _lt2dCTMGetDirect()); }

Lt2dObject *Lt2dObjectMTMSetIdentity(Lt2dObject *pObject) {
    LwMatrixSetIdentity(&pObject->MTM);
    return Lt2dObjectMTMChanged(pObject);
}

// Scaling, translating and rotating are each combined with what the MTM already holds, so the
// order of calls matters: a scale followed by a translation gives a different matrix from the
// reverse. The factor of 1 leaves z alone.
Lt2dObject *Lt2dObjectMTMScale(Lt2dObject *pObject, LwReal sx, LwReal sy) {
    const LwV3d v = {sx, sy, 1};
    LwMatrixScale(&pObject->MTM, &v, lwCOMBINEPRECONCAT);
    return Lt2dObjectMTMChanged(pObject);
}

Lt2dObject *Lt2dObjectMTMTranslate(Lt2dObject *pObject, LwReal tx, LwReal ty) {
    const LwV3d v = {tx, ty, 0};
    LwMatrixTranslate(&pObject->MTM, &v, lwCOMBINEPRECONCAT);
    return Lt2dObjectMTMChanged(pObject);
}

Lt2dObject *Lt2dObjectMTMRotate(Lt2dObject *pObject, LwReal fDegrees) {
    const LwV3d axis = {0, 0, 1};
    LwMatrixRotate(&pObject->MTM, &axis, fDegrees, lwCOMBINEPRECONCAT);
    return Lt2dObjectMTMChanged(pObject);
}

// Marks this object only. Its descendants are marked one level at a time by the next traversal, as
// each parent reports that its own matrix was recomputed.
Lt2dObject *Lt2dObjectMTMChanged(Lt2dObject *pObject) {
    pObject->flags |= lt2dObjectDirtyLTM;
    return pObject;
}

// This is the cached matrix. After a change to the object or to a scene above it, the value is out
// of date until a render or Lt2dSceneUpdateLTM has passed through.
LwMatrixTag *Lt2dObjectGetLTM(Lt2dObject *pObject) { return &pObject->LTM; }
LwRGBAReal *Lt2dObjectGetColorMultiplier(Lt2dObject *pObject) { return &pObject->colorMult; }

Lt2dObject *Lt2dObjectSetColorMultiplier(Lt2dObject *pObject, const LwRGBAReal *pColor) {
    pObject->colorMult = *pColor;
    pObject->flags |= lt2dObjectDirtyColor;
    return pObject;
}

// Offsets are stored on a scale of 255 and handed out on a scale of 1: a set value of 0.5 is kept
// as 127.5 and comes back as about 0.5. The result lives in one static variable, so the next call
// overwrites it, whichever object it is for, and writing to it does not change the object.
LwRGBAReal *Lt2dObjectGetColorOffset(const Lt2dObject *pObject) {
    static LwRGBAReal color;
    constexpr LwReal k = 0.003921569f;
    color = {pObject->colorOffs.red * k, pObject->colorOffs.green * k, pObject->colorOffs.blue * k,
             pObject->colorOffs.alpha * k};
    return &color;
}

Lt2dObject *Lt2dObjectSetColorOffset(Lt2dObject *pObject, const LwRGBAReal *pColor) {
    pObject->colorOffs = {pColor->red * 255, pColor->green * 255, pColor->blue * 255, pColor->alpha * 255};
    pObject->flags |= lt2dObjectDirtyColor;
    return pObject;
}

// With a null destination a new record is made, and given back to the free list if the copy fails.
// A destination passed in must already hold a valid object, since its contents are released first;
// its record stays with the caller even on failure.
Lt2dObject *Lt2dObjectCopy(Lt2dObject *pDestination, Lt2dObject *pSource) {
    if (pDestination == pSource)
        return pSource;
    const bool bOwned = pDestination == nullptr;
    if (bOwned) {
        if (!(pDestination = _lt2dObjectCreate()))
            return nullptr;
    } else {
        _lt2dObjectDestruct(pDestination);
    }
    if (_lt2dObjectCopy(pDestination, pSource))
        return pDestination;
    if (bOwned)
        LwFreeListFree(&_lt2dObjectFreeList, pDestination);
    return nullptr;
}

// On failure the destination holds nothing and has no kind.
Lt2dObject *_lt2dObjectCopy(Lt2dObject *pDestination, Lt2dObject *pSource) {
    switch (pSource->objectType) {
    case lt2dObjectNone:
        _lwdbsprintf("Object lacks type");
        return nullptr;
    case lt2dObjectScene:
        return ObjectCopyScene(pDestination, pSource);
    case lt2dObjectShape: {
        *pDestination = *pSource;
        // The rep is shared between the two shapes, so the copy needs a reference of its own.
        _lt2dShapeRepAddRef(pSource->shape.rep);
        // Cleared before the new atomic is made: if that fails, the destruct below must not reach
        // the source's atomic or colour cache.
        pDestination->shape.atomic = nullptr;
        pDestination->shape.colorCache = nullptr;
        // The copy draws through its own atomic, frame and colour cache.
        if (pSource->shape.atomic && !_lt2dShapeMakeAtomic(pDestination)) {
            _lt2dShapeDestruct(pDestination);
            pDestination->objectType = lt2dObjectNone;
            return nullptr;
        }
        return pDestination;
    }
    case lt2dObjectPickRegion:
    case lt2dObjectString:
        // The record is zeroed because it may hold old bytes, and the stream read should start
        // from empty fields.
        std::memset(pDestination, 0, sizeof *pDestination);
        if (!ObjectCopyThroughStream(pDestination, pSource)) {
            pDestination->objectType = lt2dObjectNone;
            return nullptr;
        }
        return pDestination;
    default:
        _lwdbsprintf("Unrecognized 2D object type");
        return nullptr;
    }
}

Lt2dObject *_lt2dObjectInit(Lt2dObject *pObject, LwInt32 iKind) {
    std::memset(pObject, 0, sizeof *pObject);
    pObject->objectType = iKind;
    // All new objects share one depth. Children whose depth nobody sets therefore compare equal,
    // the sort exchanges none of them, and they are drawn in child order.
    pObject->depth = 666;
    // Starting dirty makes the first traversal compute the LTM; the identity stored below only
    // stands in until then.
    pObject->flags = lt2dObjectDirtyLTM | lt2dObjectVisible;
    LwMatrixSetIdentity(&pObject->MTM);
    LwMatrixSetIdentity(&pObject->LTM);
    pObject->colorMult = _lt2dColorMultUnity;
    pObject->colorOffs = _lt2dColorOffsZero;
    return pObject;
}

// The record comes without a kind or any fields set up. Callers follow with _lt2dObjectInit, a
// copy, or a bitwise move into it.
Lt2dObject *_lt2dObjectCreate() {
    auto *pObject = static_cast<Lt2dObject *>(LwFreeListAlloc(&_lt2dObjectFreeList, lt2dOBJECTHINT));
    if (!pObject)
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(Lt2dObject)));
    return pObject;
}

// Releases what the object owns but not its record, which makes it the right call for children
// held by value and for a copy destination about to be refilled. Returns 0 for an object without a
// known kind.
LwBool _lt2dObjectDestruct(Lt2dObject *pObject) {
    switch (pObject->objectType) {
    case lt2dObjectNone:
        _lwdbsprintf("Object lacks type");
        return 0;
    case lt2dObjectScene:
        return _lt2dSceneDestruct(pObject);
    case lt2dObjectShape:
        _lt2dShapeDestruct(pObject);
        return 1;
    case lt2dObjectPickRegion:
        return Lt2dPathDestroy(pObject->pickRegion.path);
    case lt2dObjectString:
        return _lt2dObjectStringDestruct(pObject);
    default:
        _lwdbsprintf("Unrecognized 2D object type");
        return 0;
    }
}

// For records that came from the free list only; a child of an unlocked scene lives inside the
// scene's array and must not be passed here. The record is freed even when the destruct reports
// failure.
LwBool _lt2dObjectDestroy(Lt2dObject *pObject) {
    if (!pObject)
        return 0;
    const LwBool bResult = _lt2dObjectDestruct(pObject);
    LwFreeListFree(&_lt2dObjectFreeList, pObject);
    return bResult;
}

// A move, not a copy: ownership of the inner parts goes along with the bytes. The source record
// must then be released with _lt2dObjectDestroyAfterRealloc, because a destruct would free parts
// the destination now uses.
void _lt2dObjectRealloc(Lt2dObject *pDestination, const Lt2dObject *pSource) {
    std::memcpy(pDestination, pSource, sizeof *pDestination);
}

void _lt2dObjectDestroyAfterRealloc(Lt2dObject *pObject) { LwFreeListFree(&_lt2dObjectFreeList, pObject); }

// Creates the free list that object records are taken from, so it has to succeed before the first
// object is made.
LwBool _lt2dObjectOpen() {
    return LwFreeListCreateAndPreallocateSpace(lt2dOBJECTRECORDSIZE, _lt2dObjectFreeListBlockSize, 16, 0,
                                               &_lt2dObjectFreeList, lt2dOBJECTHINT) != nullptr;
}

void _lt2dObjectClose() { LwFreeListDestroy(&_lt2dObjectFreeList); }

Lt2dObject *_lt2dObjectRender(Lt2dObject *pObject, const LwRGBAReal *pMult, const LwRGBAReal *pOffs) {
    switch (pObject->objectType) {
    case lt2dObjectNone:
        _lwdbsprintf("Object lacks type");
        return pObject;
    case lt2dObjectScene:
        return _lt2dSceneRenderChild(pObject, pMult, pOffs);
    case lt2dObjectShape:
        return _lt2dShapeRenderChild(pObject, pMult, pOffs);
    case lt2dObjectPickRegion: {
        // A pick region draws nothing. It is entered and left at once so that its LTM, and the
        // inverse kept with it, are brought up to date.
        bool bRecomputed;
        if ((pObject->flags & lt2dObjectVisible) && ObjectEnter(pObject, &bRecomputed))
            ObjectLeave();
        return pObject;
    }
    case lt2dObjectString:
        return Lt2dObjectStringRender(pObject, pMult, pOffs);
    default:
        _lwdbsprintf("Unrecognized 2D object type");
        return nullptr;
    }
}

// ---- Scenes -------------------------------------------------------------------------

Lt2dObject *Lt2dSceneCreate() {
    Lt2dObject *pScene = _lt2dObjectCreate();
    if (!pScene)
        return nullptr;
    // A new scene comes out locked and without children, ready for Lt2dSceneAddChild.
    _lt2dObjectInit(pScene, lt2dObjectScene);
    if (!_lt2dSceneInit(pScene, 0)) {
        LwFreeListFree(&_lt2dObjectFreeList, pScene);
        return nullptr;
    }
    return pScene;
}

LwBool Lt2dSceneDestroy(Lt2dObject *pScene) { return _lt2dObjectDestroy(pScene); }

// Locked children are separate records and are destroyed; unlocked ones sit inside the list and
// are only destructed. The walk stops at the first child that fails and returns 0 with the child
// list still in place. With no child list there is nothing to do and the result is 1.
LwBool _lt2dSceneDestruct(Lt2dObject *pScene) {
    _lt2dSceneData &s = pScene->scene;
    if (s.drawList)
        _lwSListDestroy(s.drawList);
    s.drawList = nullptr;
    if (!s.children)
        return 1;
    const LwInt32 n = _lwSListGetNumEntries(s.children);
    for (LwInt32 i = 0; i < n; ++i) {
        if (pScene->flags & lt2dObjectLocked) {
            auto *ppChild = static_cast<Lt2dObject **>(_lwSListGetEntry(s.children, i));
            if (*ppChild && !_lt2dObjectDestroy(*ppChild))
                return 0;
            *ppChild = nullptr;
        } else if (!_lt2dObjectDestruct(static_cast<Lt2dObject *>(_lwSListGetEntry(s.children, i)))) {
            return 0;
        }
    }
    _lwSListDestroy(s.children);
    s.children = nullptr;
    s.childCount = 0;
    return 1;
}

// Moves each by-value child into a record of its own, so that children can be added. Pointers to
// children obtained while the scene was unlocked are invalid afterwards. A scene that is already
// locked is returned unchanged.
Lt2dObject *Lt2dSceneLock(Lt2dObject *pScene) {
    if (pScene->flags & lt2dObjectLocked)
        return pScene;
    const LwInt32 n = _lwSListGetNumEntries(pScene->scene.children);
    LwSList *pPointers = _lwSListCreateZQB(sizeof(Lt2dObject *), n > 0 ? n : 1, lt2dOBJECTHINT);
    if (!pPointers)
        return nullptr;
    auto **ppEntries =
        n > 0 ? static_cast<Lt2dObject **>(_lwSListGetNewEntries(pPointers, n, lt2dOBJECTHINT)) : nullptr;
    if (n > 0 && !ppEntries) {
        _lwSListDestroy(pPointers);
        return nullptr;
    }
    for (LwInt32 i = 0; i < n; ++i)
        ppEntries[i] = nullptr;
    auto *pChildren = static_cast<Lt2dObject *>(_lwSListGetArray(pScene->scene.children));
    // All records are allocated before the first child is moved, so a failure leaves the scene as
    // it was. The records freed on that path hold nothing yet, hence no destruct.
    for (LwInt32 i = 0; i < n; ++i) {
        if (!(ppEntries[i] = _lt2dObjectCreate())) {
            for (LwInt32 j = 0; j < i; ++j)
                _lt2dObjectDestroyAfterRealloc(ppEntries[j]);
            _lwSListDestroy(pPointers);
            return nullptr;
        }
    }
    for (LwInt32 i = 0; i < n; ++i)
        _lt2dObjectRealloc(ppEntries[i], pChildren + i);
    // The children's contents have moved out, so the old list is freed without destructing them.
    _lwSListDestroy(pScene->scene.children);
    pScene->scene.children = pPointers;
    // The draw entries point into the array just freed, so the draw list has to go with it.
    if (pScene->scene.drawList)
        _lwSListDestroy(pScene->scene.drawList);
    pScene->scene.drawList = nullptr;
    pScene->flags |= lt2dObjectLocked;
    return pScene;
}

// The reverse of Lt2dSceneLock: the children move into one array and are drawn by depth. Child
// pointers obtained while locked are invalid afterwards. Both allocations come before the first
// move, so a null return leaves the scene locked and unchanged.
Lt2dObject *Lt2dSceneUnlock(Lt2dObject *pScene) {
    if (!(pScene->flags & lt2dObjectLocked))
        return pScene;
    const LwInt32 n = _lwSListGetNumEntries(pScene->scene.children);
    LwSList *pObjects = _lwSListCreateZQB(sizeof(Lt2dObject), n > 0 ? n : 1, lt2dOBJECTHINT);
    auto *pEntries = pObjects && n > 0 ? static_cast<Lt2dObject *>(_lwSListGetNewEntries(pObjects, n, lt2dOBJECTHINT))
                                       : nullptr;
    // A null entry pointer counts as a failure only when there are children; for an empty scene it
    // is expected.
    if (!pObjects || (n > 0 && !pEntries)) {
        if (pObjects)
            _lwSListDestroy(pObjects);
        return nullptr;
    }
    auto **ppChildren = static_cast<Lt2dObject **>(_lwSListGetArray(pScene->scene.children));
    for (LwInt32 i = 0; i < n; ++i) {
        if (ppChildren[i]) {
            _lt2dObjectRealloc(pEntries + i, ppChildren[i]);
            _lt2dObjectDestroyAfterRealloc(ppChildren[i]);
        } else {
            // An empty slot becomes a zeroed record, which keeps the indexes of the children after
            // it.
            std::memset(pEntries + i, 0, sizeof(Lt2dObject));
        }
    }
    _lwSListDestroy(pScene->scene.children);
    pScene->scene.children = pObjects;
    pScene->flags &= ~lt2dObjectLocked;
    // Comes after the new array is in place, since the draw entries point into it.
    _lt2dSceneBuildDrawList(pScene);
    return pScene;
}

// The scene takes ownership: destroying it also destroys the child and frees its record. The
// object must therefore come from the free list and be added only once. An unlocked scene refuses
// the call with null, because its list holds whole records and not pointers.
Lt2dObject *Lt2dSceneAddChild(Lt2dObject *pScene, Lt2dObject *pObject) {
    if (!(pScene->flags & lt2dObjectLocked))
        return nullptr;
    auto **ppEntry = static_cast<Lt2dObject **>(_lwSListGetNewEntry(pScene->scene.children, lt2dOBJECTHINT));
    if (!ppEntry)
        return nullptr;
    *ppEntry = pObject;
    ++pScene->scene.childCount;
    return pScene;
}

// Appends a record with the common fields set but without the part that belongs to its kind; the
// callers below add that part or take the child back.
Lt2dObject *_lt2dSceneGetNewChild(Lt2dObject *pScene, LwInt32 iKind) {
    Lt2dObject *pChild = _lt2dObjectCreate();
    if (!pChild)
        return nullptr;
    _lt2dObjectInit(pChild, iKind);
    if (!Lt2dSceneAddChild(pScene, pChild)) {
        LwFreeListFree(&_lt2dObjectFreeList, pChild);
        return nullptr;
    }
    return pChild;
}

namespace {

// Takes back the child just appended when its kind part could not be made.
Lt2dObject *ObjectDropNewChild(Lt2dObject *pScene, Lt2dObject *pChild) {
    // Relies on the new child being the last entry. The record is freed without a destruct because
    // its kind part was never completed.
    _lwSListDestroyEndEntries(pScene->scene.children, 1);
    --pScene->scene.childCount;
    LwFreeListFree(&_lt2dObjectFreeList, pChild);
    return nullptr;
}

}  // namespace

// This and the next three functions work in two stages, appending the child and then building its
// kind part. The returned child belongs to the scene, so the caller must not destroy it
// separately.
Lt2dObject *Lt2dSceneGetNewChildScene(Lt2dObject *pScene) {
    Lt2dObject *pChild = _lt2dSceneGetNewChild(pScene, lt2dObjectScene);
    if (pChild && !_lt2dSceneInit(pChild, 0))
        return ObjectDropNewChild(pScene, pChild);
    return pChild;
}

Lt2dObject *Lt2dSceneGetNewChildShape(Lt2dObject *pScene) {
    Lt2dObject *pChild = _lt2dSceneGetNewChild(pScene, lt2dObjectShape);
    if (pChild && !_lt2dShapeInit(pChild, 0, nullptr))
        return ObjectDropNewChild(pScene, pChild);
    return pChild;
}

Lt2dObject *Lt2dSceneGetNewChildPickRegion(Lt2dObject *pScene) {
    Lt2dObject *pChild = _lt2dSceneGetNewChild(pScene, lt2dObjectPickRegion);
    if (pChild && !_lt2dPickRegionInit(pChild))
        return ObjectDropNewChild(pScene, pChild);
    return pChild;
}

Lt2dObject *Lt2dSceneGetNewChildObjectString(Lt2dObject *pScene, const LwChar *pText, const LwChar *pFontName) {
    Lt2dObject *pChild = _lt2dSceneGetNewChild(pScene, lt2dObjectString);
    if (pChild && !_lt2dObjectStringInit(pChild, pText, pFontName))
        return ObjectDropNewChild(pScene, pChild);
    return pChild;
}

// Sets up the child list with iCount empty slots, and these already count as children. The scene
// starts locked because the list holds pointers.
Lt2dObject *_lt2dSceneInit(Lt2dObject *pScene, LwInt32 iCount) {
    pScene->scene.children = _lwSListCreateZQB(sizeof(Lt2dObject *), iCount > 0 ? iCount : 1, lt2dOBJECTHINT);
    if (!pScene->scene.children)
        return nullptr;
    if (iCount > 0) {
        auto **ppEntries =
            static_cast<Lt2dObject **>(_lwSListGetNewEntries(pScene->scene.children, iCount, lt2dOBJECTHINT));
        if (!ppEntries) {
            _lwSListDestroy(pScene->scene.children);
            pScene->scene.children = nullptr;
            return nullptr;
        }
        // The slots must be null until they are filled: the destruct, the draw order walk and
        // Lt2dSceneForAllChildren skip null pointers but would follow anything else.
        for (LwInt32 i = 0; i < iCount; ++i)
            ppEntries[i] = nullptr;
    }
    pScene->scene.childCount = iCount;
    pScene->scene.drawList = nullptr;
    pScene->scene.depthDirty = 0;
    pScene->flags |= lt2dObjectLocked;
    return pScene;
}

LwInt32 Lt2dSceneGetChildCount(const Lt2dObject *pScene) { return pScene->scene.childCount; }

// Null stands both for an index out of range and for an empty slot of a locked scene. For an
// unlocked scene the result points into the child array and lasts only as long as that array does.
Lt2dObject *Lt2dSceneGetChildByIndex(Lt2dObject *pScene, LwInt32 iIndex) {
    if (!pScene->scene.children || iIndex < 0 || iIndex >= _lwSListGetNumEntries(pScene->scene.children))
        return nullptr;
    void *pEntry = _lwSListGetEntry(pScene->scene.children, iIndex);
    if (pScene->flags & lt2dObjectLocked)
        return *static_cast<Lt2dObject **>(pEntry);
    return static_cast<Lt2dObject *>(pEntry);
}

// Visits children by index, not by depth. The count is read again on each pass, so a child that
// the callback appends to a locked scene is visited as well.
Lt2dObject *Lt2dSceneForAllChildren(Lt2dObject *pScene, Lt2dObjectCallBack fpCallBack, void *pData) {
    for (LwInt32 i = 0; i < pScene->scene.childCount; ++i)
        if (Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pScene, i))
            fpCallBack(pChild, pScene, pData);
    return pScene;
}

// Only records the request. The next render of an unlocked scene sorts and clears the flag; a
// locked scene keeps it until unlocking rebuilds the draw list.
Lt2dObject *Lt2dSceneSetDepthDirty(Lt2dObject *pScene) {
    pScene->scene.depthDirty = 1;
    return pScene;
}

// An exchange sort: its order for equal depths is part of what a movie shows.
void lt2dSceneDepthSort(Lt2dObject *pScene) {
    LwInt32 n;
    Lt2dDrawListEntry *e = ObjectDrawEntries(pScene, &n);
    for (LwInt32 i = 0; i < n; ++i)
        e[i].depth = e[i].object->depth;
    // Equal depths can change places. With depths a=2, b=2, c=1 the first pass exchanges a and c,
    // giving c, b, a, whereas a stable sort would give c, a, b.
    for (LwInt32 i = 0; i + 1 < n; ++i)
        for (LwInt32 j = i + 1; j < n; ++j)
            if (e[j].depth < e[i].depth) {
                const Lt2dDrawListEntry t = e[i];
                e[i] = e[j];
                e[j] = t;
            }
}

Lt2dObject *Lt2dSceneRender(Lt2dObject *pScene) {
    return _lt2dSceneRenderChild(pScene, &_lt2dColorMultUnity, &_lt2dColorOffsZero);
}

Lt2dObject *_lt2dSceneRenderChild(Lt2dObject *pScene, const LwRGBAReal *pMult, const LwRGBAReal *pOffs) {
    // A hidden scene returns before it is entered, so a dirty flag set by its parent stays and its
    // LTM is recomputed once it is shown again.
    if (!(pScene->flags & lt2dObjectVisible))
        return pScene;
    bool bRecomputed;
    // With the CTM stack full, this scene and everything below it is left undrawn.
    if (!ObjectEnter(pScene, &bRecomputed))
        return pScene;
    const LwRGBAReal mult = ObjectMul(pScene->colorMult, *pMult);
    constexpr LwReal k = 1.0f / 255.0f;
    // The scene's own offset is scaled by the parent's multiplier, not by the combined one, and
    // then added to the parent's offset. For red, a stored offset of 51 under a parent multiplier
    // of 0.5 and a parent offset of 0.1 gives 0.1 + 0.2 * 0.5 = 0.2.
    const LwRGBAReal offs = {pOffs->red + pScene->colorOffs.red * k * pMult->red,
                             pOffs->green + pScene->colorOffs.green * k * pMult->green,
                             pOffs->blue + pScene->colorOffs.blue * k * pMult->blue,
                             pOffs->alpha + pScene->colorOffs.alpha * k * pMult->alpha};
    // Has to happen before the entries are walked below, as the sort reorders them in place.
    if (pScene->scene.depthDirty && ObjectIsUnlockedScene(pScene)) {
        lt2dSceneDepthSort(pScene);
        pScene->scene.depthDirty = 0;
    }
    if (ObjectIsUnlockedScene(pScene)) {
        // Shapes, the most drawn kind, in runs that read the device once.
        LwInt32 n;
        Lt2dDrawListEntry *pEntries = ObjectDrawEntries(pScene, &n);
        for (LwInt32 i = 0; i < n;) {
            Lt2dObject *pChild = pEntries[i].object;
            if (pChild->objectType == lt2dObjectShape) {
                // Returns how many entries it handled, which must be at least 1 for the loop to
                // advance. It is given bRecomputed because shapes skip the dirty marking done
                // further down for the other kinds.
                i += _lt2dShapeRenderRun(pEntries + i, n - i, bRecomputed, &mult, &offs);
                continue;
            }
            if (i + 1 < n)
                __builtin_prefetch(pEntries[i + 1].object);
            // The child's LTM was built on the matrix this scene had before, so it must be
            // recomputed even if its own MTM is unchanged.
            if (bRecomputed)
                pChild->flags |= lt2dObjectDirtyLTM;
            _lt2dObjectRender(pChild, &mult, &offs);
            ++i;
        }
    } else {
        ObjectForDrawOrder(pScene, [&](Lt2dObject *pChild) {
            if (bRecomputed)
                pChild->flags |= lt2dObjectDirtyLTM;
            _lt2dObjectRender(pChild, &mult, &offs);
        });
    }
    ObjectLeave();
    return pScene;
}

// Brings the cached matrices up to date without drawing. Unlike rendering it does not look at the
// visible flag, so hidden objects are updated too.
Lt2dObject *Lt2dSceneUpdateLTM(Lt2dObject *pScene) {
    bool bRecomputed;
    if (!ObjectEnter(pScene, &bRecomputed))
        return pScene;
    ObjectForDrawOrder(pScene, [&](Lt2dObject *pChild) {
        if (bRecomputed)
            pChild->flags |= lt2dObjectDirtyLTM;
        // A child scene enters itself in the recursive call; entering it here as well would apply
        // its matrix twice.
        if (pChild->objectType == lt2dObjectScene) {
            Lt2dSceneUpdateLTM(pChild);
            return;
        }
        bool bChildRecomputed;
        // Entering is enough to refresh the LTM, so the slot is given up again at once.
        if (ObjectEnter(pChild, &bChildRecomputed))
            ObjectLeave();
    });
    ObjectLeave();
    return pScene;
}

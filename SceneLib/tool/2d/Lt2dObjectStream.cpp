// The 2D object chunks: the 120-byte object base (44 bytes of fields and the
// MTM's matrix chunk), each kind's payload, and the pool of shape
// representations that the outermost scene of a write carries so that shared
// ones are written once. Readers grow their lists as the stream delivers
// entries, so a count read from the stream never becomes an allocation of its
// own; scenes nest no deeper than lt2dSCENEMAXNESTING; every failed read frees
// what it made and leaves the object without a kind.

#include "SceneLib/tool/2d/Lt2dObject.h"

#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2d/Lt2dFont.h"

namespace {

constexpr LwInt32 lt2dOBJECTVERSION = 1;
constexpr LwInt32 lt2dSHAPEREPVERSION = 1;
// Tag bit in front of a node's data: the writer stores this value or 0, and the reader tests only
// this bit to decide whether flags, a path and a brush follow.
constexpr LwInt32 lt2dSHAPENODEHASPATH = 4;
// Chunk id searched for before the MTM is read, since the matrix lies in the object base as a
// chunk with its own header.
constexpr LwUInt32 lt2dMATRIXCHUNK = 13;
// Bytes of the base ahead of the matrix chunk: three integers (12) and two colours of four reals
// (2 x 16), 44 together. A field added to the base changes this sum, and with it the size each
// object chunk header announces.
constexpr LwUInt32 lt2dOBJECTBASEFIELDS = 44;
constexpr LwUInt32 lt2dSTREAMHINT = 0x30190;
constexpr LwInt32 lt2dSTREAMLISTSTART = 16;   // first room of a list a count was read for

// Records a read error, logs the reason and returns null, so a reader of objects can return the
// call directly. A reader that returns bool compares the result with null, which gives false.
Lt2dObject *RefuseObject(const LwChar *pWhy) {
    _lwErrorRecord(E_LW_READ);
    _lwdbsprintf("Lt2dObject refused: %s", pWhy);
    return nullptr;
}

// Shape coordinates beyond any screen, or not numbers at all, only make the
// flattener subdivide to its limit and the geometry builders work on nothing.
constexpr LwReal lt2dSHAPECOORDINATELIMIT = 1.0e6f;

// Walks the linked subpaths and checks both coordinates of each segment. The comparisons are
// written as a negated "inside the range" because a NaN fails them all and is refused too; a test
// for "outside" would let it through. The limits themselves pass, and a path without segments is
// accepted.
bool StreamPathCoordinatesSane(const Lt2dPath *pPath) {
    for (const Lt2dPath *pNode = pPath; pNode; pNode = pNode->next) {
        const Lt2dPathSegment *s = _lt2dSubPathGetSegments(pNode);
        for (LwInt32 i = 0; i < _lt2dSubPathGetCount(pNode); ++i)
            if (!(s[i].x >= -lt2dSHAPECOORDINATELIMIT && s[i].x <= lt2dSHAPECOORDINATELIMIT &&
                  s[i].y >= -lt2dSHAPECOORDINATELIMIT && s[i].y <= lt2dSHAPECOORDINATELIMIT))
                return false;
    }
    return true;
}

// Turns a count from the stream into the first room of a list, kept within 1 to 16: a count of 0
// gives 1, 5 gives 5, and 1000000 gives 16. The list grows past that only as entries are really
// read.
LwInt32 StreamListStart(LwInt32 iCount) { return iCount < lt2dSTREAMLISTSTART ? (iCount > 0 ? iCount : 1) : lt2dSTREAMLISTSTART; }

bool StreamWriteInt(LwStream *pStream, LwInt32 i) { return LwStreamWriteInt32(pStream, &i, 4) != nullptr; }
bool StreamReadInt(LwStream *pStream, LwInt32 *pi) { return LwStreamReadInt32(pStream, pi, 4) != nullptr; }

// A node is written with its path only when it also has the brush the
// reader always expects after the path.
bool StreamNodeHasPath(const _lt2dShapeNode &node) { return node.path && node.brush; }

// Returns the node array inside the representation's list together with its length. The array
// still belongs to the list, so callers do not free it.
_lt2dShapeNode *StreamRepNodes(_lt2dShapeRep *pRep, LwInt32 *piCount) {
    *piCount = _lwSListGetNumEntries(pRep->nodes);
    return static_cast<_lt2dShapeNode *>(_lwSListGetArray(pRep->nodes));
}

// Counts the shapes in the whole tree, with repeats, as the upper bound for the pool's array.
// Three shapes sharing one representation count 3 although the pool ends up with a single entry.
LwInt32 StreamCountShapeLeaves(Lt2dObject *pScene) {
    LwInt32 n = 0;
    for (LwInt32 i = 0; i < pScene->scene.childCount; ++i) {
        Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pScene, i);
        if (!pChild)
            continue;
        if (pChild->objectType == lt2dObjectShape)
            ++n;
        else if (pChild->objectType == lt2dObjectScene)
            n += StreamCountShapeLeaves(pChild);
    }
    return n;
}

// Collects the distinct representations depth first, in the order they are first met; this order
// fixes the indices that shapes are written with. There is no bounds check on the append because
// StreamCountShapeLeaves walked the same tree and counted each shape that could add an entry.
void StreamAddShapeResources(Lt2dObject *pScene, _lt2dSceneResourcePool *pPool) {
    for (LwInt32 i = 0; i < pScene->scene.childCount; ++i) {
        Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pScene, i);
        if (!pChild)
            continue;
        LwInt32 iIndex;
        if (pChild->objectType == lt2dObjectShape && pChild->shape.rep &&
            !_lt2dSceneResourcePoolFindShapeRep(pPool, pChild->shape.rep, &iIndex)) {
            // The pool takes a reference of its own, which _lt2dSceneResourcePoolDestruct gives
            // back.
            _lt2dShapeRepAddRef(pChild->shape.rep);
            pPool->reps[pPool->repCount++] = pChild->shape.rep;
        } else if (pChild->objectType == lt2dObjectScene) {
            StreamAddShapeResources(pChild, pPool);
        }
    }
}

// The children list of a scene being read: whole objects; on failure every
// child already read is destructed.
void StreamDropChildren(Lt2dObject *pScene) {
    if (LwSList *pChildren = pScene->scene.children) {
        // The number of children comes from the list, not from childCount: while a scene is being
        // read childCount is still 0, and it is set only after the last child has arrived.
        const LwInt32 n = _lwSListGetNumEntries(pChildren);
        for (LwInt32 i = 0; i < n; ++i)
            _lt2dObjectDestruct(static_cast<Lt2dObject *>(_lwSListGetEntry(pChildren, i)));
        _lwSListDestroy(pChildren);
    }
    if (pScene->scene.drawList)
        _lwSListDestroy(pScene->scene.drawList);
    // Clears the freed list pointers, so that the record no longer refers to children or a draw
    // list after a failed read.
    pScene->scene = {};
}

// Reads the count and then that many representations. They gather in a temporary growing list and
// are then copied into the plain array the pool uses. Each one arrives with a single reference,
// which passes to the pool. On failure nothing is left for the caller to release.
bool StreamReadPool(LwStream *pStream, _lt2dSceneResourcePool *pPool) {
    LwInt32 iCount;
    if (!StreamReadInt(pStream, &iCount))
        return false;
    if (iCount < 0)
        return RefuseObject("negative representation count") != nullptr;
    LwSList *pReps = _lwSListCreateZQB(sizeof(_lt2dShapeRep *), StreamListStart(iCount), lt2dSTREAMHINT);
    if (!pReps) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(_lt2dShapeRep *)) * StreamListStart(iCount));
        return false;
    }
    bool bOk = true;
    for (LwInt32 i = 0; i < iCount && bOk; ++i) {
        _lt2dShapeRep *pRep = _lt2dShapeRepStreamRead(pStream);
        auto *ppEntry = pRep ? static_cast<_lt2dShapeRep **>(_lwSListGetNewEntry(pReps, lt2dSTREAMHINT)) : nullptr;
        if (!ppEntry) {
            // The representation was read but found no slot in the list, so the clean-up further
            // down would not reach it; it has to be released here.
            if (pRep)
                _lt2dShapeRepDestroy(pRep);
            bOk = false;
            break;
        }
        *ppEntry = pRep;
    }
    // This part also runs after a failed entry: the representations read so far move into the
    // pool, so that the one destruct call below can release them.
    pPool->repCount = _lwSListGetNumEntries(pReps);
    // One slot more than needed keeps the request above zero bytes for an empty pool, so a null
    // result means a failed allocation.
    pPool->reps = static_cast<_lt2dShapeRep **>(LwMalloc(sizeof(_lt2dShapeRep *) * size_t(pPool->repCount + 1), 0x30190));
    if (pPool->reps && pPool->repCount > 0)
        std::memcpy(pPool->reps, _lwSListGetArray(pReps), sizeof(_lt2dShapeRep *) * size_t(pPool->repCount));
    // Without the array the pool cannot take over the references, so they are released straight
    // from the list. repCount goes back to 0 to keep the destruct below from walking a null array.
    if (!pPool->reps) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(_lt2dShapeRep *)) * (pPool->repCount + 1));
        for (LwInt32 i = 0; i < pPool->repCount; ++i)
            _lt2dShapeRepDestroy(*static_cast<_lt2dShapeRep **>(_lwSListGetEntry(pReps, i)));
        pPool->repCount = 0;
        bOk = false;
    }
    // Frees only the list's storage; the pointers in it have been copied to the pool or released
    // by now.
    _lwSListDestroy(pReps);
    if (!bOk) {
        _lt2dSceneResourcePoolDestruct(pPool);
        return false;
    }
    return true;
}

}  // namespace

// ---- Pool ---------------------------------------------------------------------------

_lt2dSceneResourcePool *_lt2dSceneResourcePoolInit(Lt2dObject *pScene, _lt2dSceneResourcePool *pPool) {
    // The array is sized before anything is collected and does not grow afterwards. A scene
    // without shapes still asks for one slot, so that null can only mean a failed allocation.
    const LwInt32 n = StreamCountShapeLeaves(pScene);
    pPool->repCount = 0;
    pPool->reps = static_cast<_lt2dShapeRep **>(LwMalloc(sizeof(_lt2dShapeRep *) * size_t(n > 0 ? n : 1), 0x30190));
    if (!pPool->reps) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(_lt2dShapeRep *)) * (n > 0 ? n : 1));
        return nullptr;
    }
    StreamAddShapeResources(pScene, pPool);
    return pPool;
}

// Gives back the pool's references and its array. A representation that a shape also refers to
// lives on, since each shape holds a reference of its own.
void _lt2dSceneResourcePoolDestruct(_lt2dSceneResourcePool *pPool) {
    for (LwInt32 i = 0; i < pPool->repCount; ++i)
        _lt2dShapeRepDestroy(pPool->reps[i]);
    LwFree(pPool->reps);
    pPool->reps = nullptr;
    pPool->repCount = 0;
}

// Searches by address, not by content: two equal representations at different addresses are two
// entries. The index is written only when the entry is found.
LwBool _lt2dSceneResourcePoolFindShapeRep(const _lt2dSceneResourcePool *pPool, const _lt2dShapeRep *pRep,
                                          LwInt32 *piIndex) {
    for (LwInt32 i = 0; i < pPool->repCount; ++i)
        if (pPool->reps[i] == pRep) {
            *piIndex = i;
            return 1;
        }
    return 0;
}

// ---- Object base and dispatch ---------------------------------------------------------

LwUInt32 _lt2dObjectBaseStreamGetSize() { return lt2dOBJECTBASEFIELDS + lwCHUNKHEADERSIZE + LwMatrixStreamGetSize(); }

// Writes version, kind, depth, both colours and the MTM, in the order the reader takes them. Each
// colour goes out as one run of four reals starting at red. Flags and LTM are not stored, so a
// hidden object comes back visible.
Lt2dObject *_lt2dObjectBaseStreamWrite(Lt2dObject *pObject, LwStream *pStream) {
    const LwInt32 head[3] = {lt2dOBJECTVERSION, pObject->objectType, pObject->depth};
    if (!LwStreamWriteInt32(pStream, head, sizeof head) ||
        !LwStreamWriteReal(pStream, &pObject->colorMult.red, sizeof(LwRGBAReal)) ||
        !LwStreamWriteReal(pStream, &pObject->colorOffs.red, sizeof(LwRGBAReal)) ||
        !LwMatrixStreamWrite(&pObject->MTM, pStream))
        return nullptr;
    return pObject;
}

Lt2dObject *_lt2dObjectBaseStreamReadTo(Lt2dObject *pObject, LwStream *pStream) {
    LwInt32 head[3];
    LwRGBAReal mult, offs;
    if (!LwStreamReadInt32(pStream, head, sizeof head) || !LwStreamReadReal(pStream, &mult.red, sizeof mult) ||
        !LwStreamReadReal(pStream, &offs.red, sizeof offs))
        return nullptr;
    // The fields wait in locals until the matrix has been read too; of the object itself only the
    // MTM can have changed when this fails.
    if (!LwStreamFindChunk(pStream, lt2dMATRIXCHUNK, nullptr, nullptr) || !LwMatrixStreamRead(pStream, &pObject->MTM))
        return nullptr;
    // The kind is taken over as it stands in the stream. _lt2dObjectStreamReadTo then turns away
    // values it does not know, in its switch.
    pObject->objectType = head[1];
    pObject->depth = head[2];
    pObject->colorMult = mult;
    pObject->colorOffs = offs;
    // The LTM is not in the stream, so it starts as the identity and is marked dirty to be worked
    // out from the MTM later.
    pObject->flags = lt2dObjectDirtyLTM | lt2dObjectVisible;
    LwMatrixSetIdentity(&pObject->LTM);
    return pObject;
}

// Writes the base here for shapes, pick regions and strings, but not for scenes:
// _lt2dSceneStreamWrite puts out its own base, and a second one here would shift all that follows.
// _lt2dObjectStreamGetSize makes the same distinction.
Lt2dObject *_lt2dObjectStreamWrite(Lt2dObject *pObject, LwStream *pStream, _lt2dSceneResourcePool *pPool) {
    switch (pObject->objectType) {
    case lt2dObjectNone:
        _lwdbsprintf("Object lacks type");
        return nullptr;
    case lt2dObjectScene:
        return _lt2dSceneStreamWrite(pObject, pStream, pPool);
    case lt2dObjectShape:
        return _lt2dObjectBaseStreamWrite(pObject, pStream) ? _lt2dShapeStreamWrite(pObject, pStream, pPool) : nullptr;
    case lt2dObjectPickRegion:
        return _lt2dObjectBaseStreamWrite(pObject, pStream) ? _lt2dPickRegionStreamWrite(pObject, pStream) : nullptr;
    case lt2dObjectString:
        return _lt2dObjectBaseStreamWrite(pObject, pStream) ? _lt2dObjectStringStreamWrite(pObject, pStream) : nullptr;
    default:
        _lwdbsprintf("Unrecognized 2D object type");
        return nullptr;
    }
}

// Base and kind payload into a record that holds nothing yet.
Lt2dObject *_lt2dObjectStreamReadTo(Lt2dObject *pObject, LwStream *pStream, _lt2dSceneResourcePool *pPool,
                                    LwInt32 iNesting) {
    // Zeroing first means a read that stops early leaves null pointers behind instead of whatever
    // the new list entry or free list record held.
    std::memset(pObject, 0, sizeof *pObject);
    if (!_lt2dObjectBaseStreamReadTo(pObject, pStream)) {
        pObject->objectType = lt2dObjectNone;
        return nullptr;
    }
    Lt2dObject *pResult = nullptr;
    switch (pObject->objectType) {
    case lt2dObjectNone:
        _lwdbsprintf("Object lacks type");
        _lwErrorRecord(E_LW_READ);
        break;
    case lt2dObjectScene:
        pResult = _lt2dSceneStreamReadTo(pObject, pStream, pPool, iNesting);
        break;
    case lt2dObjectShape:
        pResult = _lt2dShapeStreamReadTo(pObject, pStream, pPool);
        break;
    case lt2dObjectPickRegion:
        pResult = _lt2dPickRegionStreamReadTo(pObject, pStream);
        break;
    case lt2dObjectString:
        pResult = _lt2dObjectStringStreamReadTo(pObject, pStream);
        break;
    default:
        _lwdbsprintf("Unrecognized 2D object type");
        _lwErrorRecord(E_LW_READ);
        break;
    }
    if (!pResult)
        pObject->objectType = lt2dObjectNone;
    return pResult;
}

// Returns the object's size and also adds it to the accumulator if one is given, which lets a
// scene sum its children in a loop. Objects with no kind or an unknown one count as 0.
LwUInt32 _lt2dObjectStreamGetSize(Lt2dObject *pObject, _lt2dSceneResourcePool *pPool, LwUInt32 *puAccumulator) {
    LwUInt32 uSize = 0;
    switch (pObject->objectType) {
    case lt2dObjectScene:
        uSize = _lt2dSceneStreamGetSize(pObject, pPool);
        break;
    case lt2dObjectShape:
        uSize = _lt2dObjectBaseStreamGetSize() + _lt2dShapeStreamGetSize(pObject, pPool);
        break;
    case lt2dObjectPickRegion:
        uSize = _lt2dObjectBaseStreamGetSize() + _lt2dPickRegionStreamGetSize(pObject);
        break;
    case lt2dObjectString:
        uSize = _lt2dObjectBaseStreamGetSize() + _lt2dObjectStringStreamGetSize(pObject);
        break;
    case lt2dObjectNone:
        _lwdbsprintf("Object lacks type");
        break;
    default:
        _lwdbsprintf("Unrecognized 2D object type");
        break;
    }
    if (puAccumulator)
        *puAccumulator += uSize;
    return uSize;
}

// ---- Scenes -------------------------------------------------------------------------

// The scene payload with its base; the outermost one gathers and carries the pool.
LwUInt32 _lt2dSceneStreamGetSize(Lt2dObject *pScene, _lt2dSceneResourcePool *pPool) {
    // The 4 is the child count. An outermost scene adds 4 for the pool count and the pooled
    // representations. With a 120-byte base, two shapes sharing one representation without nodes
    // give 120 + 4 + 4 + 8 for the scene and 2 x (120 + 4) for the shapes, 384 in all.
    LwUInt32 uSize = _lt2dObjectBaseStreamGetSize() + 4;
    _lt2dSceneResourcePool pool = {nullptr, 0};
    if (!pPool) {
        // A size of 0 stands for failure here; Lt2dSceneStreamWrite checks for it before it writes
        // a header.
        if (!_lt2dSceneResourcePoolInit(pScene, &pool))
            return 0;
        uSize += 4;
        for (LwInt32 i = 0; i < pool.repCount; ++i)
            uSize += _lt2dShapeRepStreamGetSize(pool.reps[i]);
        pPool = &pool;
    }
    for (LwInt32 i = 0; i < pScene->scene.childCount; ++i)
        if (Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pScene, i))
            _lt2dObjectStreamGetSize(pChild, pPool, &uSize);
    // pPool points at the local pool only in the outermost scene, which made it. Nested scenes
    // were handed the pool and must leave it alone.
    if (pPool == &pool)
        _lt2dSceneResourcePoolDestruct(&pool);
    return uSize;
}

// The order is base, child count, then for the outermost scene the pool count and representations,
// and last the children. The pool has to come before the children because shapes refer into it by
// index as soon as they are read.
Lt2dObject *_lt2dSceneStreamWrite(Lt2dObject *pScene, LwStream *pStream, _lt2dSceneResourcePool *pPool) {
    if (!_lt2dObjectBaseStreamWrite(pScene, pStream) || !StreamWriteInt(pStream, pScene->scene.childCount))
        return nullptr;
    _lt2dSceneResourcePool pool = {nullptr, 0};
    bool bOk = true;
    if (!pPool) {
        if (!_lt2dSceneResourcePoolInit(pScene, &pool))
            return nullptr;
        pPool = &pool;
        bOk = StreamWriteInt(pStream, pool.repCount);
        for (LwInt32 i = 0; bOk && i < pool.repCount; ++i)
            bOk = _lt2dShapeRepStreamWrite(pool.reps[i], pStream) != nullptr;
    }
    for (LwInt32 i = 0; bOk && i < pScene->scene.childCount; ++i) {
        Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pScene, i);
        // A missing child fails the write instead of being skipped: the child count is already in
        // the stream, and the reader will expect that many objects.
        bOk = pChild && _lt2dObjectStreamWrite(pChild, pStream, pPool);
    }
    if (pPool == &pool)
        _lt2dSceneResourcePoolDestruct(&pool);
    return bOk ? pScene : nullptr;
}

// Reads the payload after the base. A null pool marks the outermost scene, which reads the pool
// and lends it to its descendants. On failure the children, their list and a pool made here are
// all released before it returns.
Lt2dObject *_lt2dSceneStreamReadTo(Lt2dObject *pScene, LwStream *pStream, _lt2dSceneResourcePool *pPool,
                                   LwInt32 iNesting) {
    pScene->scene = {};
    // The outermost scene has nesting 0, so levels 0 to 23 are accepted and a scene at level 24 is
    // refused before its child count is read. This also bounds the recursion between this function
    // and _lt2dObjectStreamReadTo.
    if (iNesting >= lt2dSCENEMAXNESTING)
        return RefuseObject("scenes nested too deeply");
    LwInt32 iCount;
    if (!StreamReadInt(pStream, &iCount))
        return nullptr;
    if (iCount < 0)
        return RefuseObject("negative child count");
    pScene->scene.children = _lwSListCreateZQB(sizeof(Lt2dObject), StreamListStart(iCount), lt2dSTREAMHINT);
    if (!pScene->scene.children)
        return nullptr;
    _lt2dSceneResourcePool pool = {nullptr, 0};
    if (!pPool) {
        if (!StreamReadPool(pStream, &pool)) {
            StreamDropChildren(pScene);
            return nullptr;
        }
        pPool = &pool;
    }
    bool bOk = true;
    for (LwInt32 i = 0; bOk && i < iCount; ++i) {
        // The child is read in place, inside the list's storage. The pointer is used only until
        // the next entry is requested; a nested scene meanwhile grows its own list, not this one.
        auto *pChild = static_cast<Lt2dObject *>(_lwSListGetNewEntry(pScene->scene.children, lt2dSTREAMHINT));
        if (!pChild) {
            bOk = false;
        } else if (!_lt2dObjectStreamReadTo(pChild, pStream, pPool, iNesting + 1)) {
            // The failed child has already freed what it made, so its entry is taken off the list
            // first. StreamDropChildren then destructs only the children that were read whole.
            _lwSListDestroyEndEntries(pScene->scene.children, 1);
            bOk = false;
        }
    }
    // The pool can go as soon as the children are read, whether or not that succeeded, because
    // each shape has taken its own reference.
    if (pPool == &pool)
        _lt2dSceneResourcePoolDestruct(&pool);
    if (!bOk) {
        StreamDropChildren(pScene);
        return nullptr;
    }
    pScene->scene.childCount = iCount;
    pScene->flags &= ~lt2dObjectLocked;
    // Draw list entries hold pointers to the child records inside the list, so they are built only
    // after the list has stopped growing.
    if (!_lt2dSceneBuildDrawList(pScene)) {
        StreamDropChildren(pScene);
        return nullptr;
    }
    return pScene;
}

LwUInt32 Lt2dSceneStreamGetSize(Lt2dObject *pScene) { return _lt2dSceneStreamGetSize(pScene, nullptr); }

Lt2dObject *Lt2dSceneStreamWrite(Lt2dObject *pScene, LwStream *pStream) {
    // The chunk header needs the size up front, so the tree is walked once to measure and again to
    // write, each time with a fresh pool. Both walks must count the same bytes, or the header will
    // not match its payload.
    const LwUInt32 uSize = Lt2dSceneStreamGetSize(pScene);
    if (!uSize || !_lwStreamWriteChunkHeader(pStream, lt2dID_SCENE, uSize))
        return nullptr;
    return _lt2dSceneStreamWrite(pScene, pStream, nullptr);
}

namespace {

// A standalone chunk: one object of the chunk's own kind, freed on failure.
Lt2dObject *StreamReadStandalone(LwStream *pStream, LwInt32 iKind) {
    Lt2dObject *pObject = _lt2dObjectCreate();
    if (!pObject)
        return nullptr;
    // Starts with no pool and nesting 0, which makes a scene read its own pool and a shape read
    // its representation inline.
    if (!_lt2dObjectStreamReadTo(pObject, pStream, nullptr, 0)) {
        // After a failed read the object holds nothing, so only the record goes back to the free
        // list. An object of the wrong kind was read in full and needs the real destroy below.
        LwFreeListFree(&_lt2dObjectFreeList, pObject);
        return nullptr;
    }
    // The kind is stored in the object base apart from the chunk id, so the two can disagree in a
    // stream.
    if (pObject->objectType != iKind) {
        _lt2dObjectDestroy(pObject);
        return RefuseObject("object of another kind than its chunk");
    }
    return pObject;
}

}  // namespace

Lt2dObject *Lt2dSceneStreamRead(LwStream *pStream) { return StreamReadStandalone(pStream, lt2dObjectScene); }

// ---- Shape representations ------------------------------------------------------------

LwUInt32 _lt2dShapeRepStreamGetSize(_lt2dShapeRep *pRep) {
    LwInt32 n;
    _lt2dShapeNode *pNodes = StreamRepNodes(pRep, &n);
    // Version and node count take 8 bytes. Each node adds a 4-byte tag, and a node with path and
    // brush also its flags and two chunks with headers. Two nodes without paths therefore give 8 +
    // 2 x 4 = 16.
    LwUInt32 uSize = 8;
    for (LwInt32 i = 0; i < n; ++i) {
        uSize += 4;
        if (StreamNodeHasPath(pNodes[i]))
            uSize += 4 + lwCHUNKHEADERSIZE + Lt2dPathStreamGetSize(pNodes[i].path) + lwCHUNKHEADERSIZE +
                     Lt2dBrushStreamGetSize(pNodes[i].brush);
    }
    return uSize;
}

_lt2dShapeRep *_lt2dShapeRepStreamWrite(_lt2dShapeRep *pRep, LwStream *pStream) {
    LwInt32 n;
    _lt2dShapeNode *pNodes = StreamRepNodes(pRep, &n);
    if (!StreamWriteInt(pStream, lt2dSHAPEREPVERSION) || !StreamWriteInt(pStream, n))
        return nullptr;
    for (LwInt32 i = 0; i < n; ++i) {
        // A node lacking path or brush is written as a tag of 0 alone. The reader makes an empty
        // node from it, so the node count and the positions of the others hold, while its flags
        // are not kept.
        const bool bPath = StreamNodeHasPath(pNodes[i]);
        if (!StreamWriteInt(pStream, bPath ? lt2dSHAPENODEHASPATH : 0))
            return nullptr;
        if (bPath && (!StreamWriteInt(pStream, pNodes[i].nodeFlags) || !Lt2dPathStreamWrite(pNodes[i].path, pStream) ||
                      !Lt2dBrushStreamWrite(pNodes[i].brush, pStream)))
            return nullptr;
    }
    return pRep;
}

_lt2dShapeRep *_lt2dShapeRepStreamRead(LwStream *pStream) {
    LwInt32 head[2];
    if (!LwStreamReadInt32(pStream, head, sizeof head))
        return nullptr;
    if (head[1] < 0) {
        RefuseObject("negative node count");
        return nullptr;
    }
    // Starts with an empty node list that grows per node read, so the count in the stream only
    // limits the loop.
    _lt2dShapeRep *pRep = _lt2dShapeRepCreate(0);
    if (!pRep)
        return nullptr;
    for (LwInt32 i = 0; i < head[1]; ++i) {
        LwInt32 iTag, iFlags = 0;
        _lt2dShapeNode node = {0, nullptr, nullptr};
        if (!StreamReadInt(pStream, &iTag)) {
            _lt2dShapeRepDestroy(pRep);
            return nullptr;
        }
        if (iTag & lt2dSHAPENODEHASPATH) {
            // The reads run in the order the writer used: flags, path chunk, brush chunk. The
            // short circuit stops at the first failure.
            if (!StreamReadInt(pStream, &iFlags) || !LwStreamFindChunk(pStream, lt2dID_PATH, nullptr, nullptr) ||
                !(node.path = Lt2dPathStreamRead(pStream)) ||
                !LwStreamFindChunk(pStream, lt2dID_BRUSH, nullptr, nullptr) ||
                !(node.brush = Lt2dBrushStreamRead(pStream))) {
                // The brush is the last thing read in the condition, so on this way out there can
                // be a path but no brush to free.
                Lt2dPathDestroy(node.path);
                _lt2dShapeRepDestroy(pRep);
                return nullptr;
            }
            node.nodeFlags = iFlags;
            if (!StreamPathCoordinatesSane(node.path)) {
                RefuseObject("shape path coordinates out of range");
                Lt2dPathDestroy(node.path);
                Lt2dBrushDestroy(node.brush);
                _lt2dShapeRepDestroy(pRep);
                return nullptr;
            }
        }
        // Until it is copied into a list entry, the local node owns its path and brush. If no
        // entry can be had they are freed here; afterwards they belong to the representation.
        auto *pNode = static_cast<_lt2dShapeNode *>(_lwSListGetNewEntry(pRep->nodes, 0x301A4));
        if (!pNode) {
            Lt2dPathDestroy(node.path);
            Lt2dBrushDestroy(node.brush);
            _lt2dShapeRepDestroy(pRep);
            return nullptr;
        }
        *pNode = node;
    }
    // Runs once all nodes are in. Shapes that share a pooled representation share this geometry as
    // well, and each makes its own atomic around it.
    ShapeRepCreateGeometry(pRep);
    return pRep;
}

// ---- Shapes -------------------------------------------------------------------------

LwUInt32 _lt2dShapeStreamGetSize(Lt2dObject *pShape, _lt2dSceneResourcePool *pPool) {
    // Inside a scene a shape is just a 4-byte index into the pool; on its own it carries the whole
    // representation.
    return pPool ? 4 : _lt2dShapeRepStreamGetSize(pShape->shape.rep);
}

Lt2dObject *_lt2dShapeStreamWrite(Lt2dObject *pShape, LwStream *pStream, _lt2dSceneResourcePool *pPool) {
    if (pPool) {
        LwInt32 iIndex;
        // The index is the position in the writer's pool, which the reader rebuilds in the same
        // order. A representation that is not in the pool fails the write.
        if (!_lt2dSceneResourcePoolFindShapeRep(pPool, pShape->shape.rep, &iIndex) || !StreamWriteInt(pStream, iIndex))
            return nullptr;
        return pShape;
    }
    return _lt2dShapeRepStreamWrite(pShape->shape.rep, pStream) ? pShape : nullptr;
}

Lt2dObject *_lt2dShapeStreamReadTo(Lt2dObject *pShape, LwStream *pStream, _lt2dSceneResourcePool *pPool) {
    _lt2dShapeRep *pRep = nullptr;
    if (pPool) {
        LwInt32 iIndex;
        if (!StreamReadInt(pStream, &iIndex))
            return nullptr;
        if (iIndex < 0 || iIndex >= pPool->repCount)
            return RefuseObject("shape representation outside the pool");
        pRep = pPool->reps[iIndex];
        // The shape takes its own reference, since the pool drops its one when the outermost scene
        // has been read. In the branch without a pool, the reference made by the read passes to
        // the shape directly.
        _lt2dShapeRepAddRef(pRep);
    } else if (!(pRep = _lt2dShapeRepStreamRead(pStream))) {
        // An empty shape in place of a broken representation would pass a
        // cut or corrupt chunk off as read.
        return nullptr;
    }
    // The representation must be in place before the atomic is made, as that call gets only the
    // shape. If it fails, the shape's reference is given back and the record cleared, so nothing
    // is released twice.
    pShape->shape = {pRep, nullptr, nullptr};
    if (!_lt2dShapeMakeAtomic(pShape)) {
        _lt2dShapeRepDestroy(pRep);
        pShape->shape = {};
        return nullptr;
    }
    pShape->flags |= lt2dObjectLocked;
    return pShape;
}

LwUInt32 Lt2dShapeStreamGetSize(Lt2dObject *pShape) {
    return _lt2dObjectBaseStreamGetSize() + _lt2dShapeStreamGetSize(pShape, nullptr);
}

Lt2dObject *Lt2dShapeStreamWrite(Lt2dObject *pShape, LwStream *pStream) {
    if (!_lwStreamWriteChunkHeader(pStream, lt2dID_SHAPE, Lt2dShapeStreamGetSize(pShape)) ||
        !_lt2dObjectBaseStreamWrite(pShape, pStream))
        return nullptr;
    return _lt2dShapeStreamWrite(pShape, pStream, nullptr);
}

Lt2dObject *Lt2dShapeStreamRead(LwStream *pStream) { return StreamReadStandalone(pStream, lt2dObjectShape); }

// ---- Pick regions -------------------------------------------------------------------

LwUInt32 _lt2dPickRegionStreamGetSize(Lt2dObject *pRegion) {
    return lwCHUNKHEADERSIZE + Lt2dPathStreamGetSize(pRegion->pickRegion.path);
}

Lt2dObject *_lt2dPickRegionStreamWrite(Lt2dObject *pRegion, LwStream *pStream) {
    return Lt2dPathStreamWrite(pRegion->pickRegion.path, pStream) ? pRegion : nullptr;
}

Lt2dObject *_lt2dPickRegionStreamReadTo(Lt2dObject *pRegion, LwStream *pStream) {
    pRegion->pickRegion.path = nullptr;
    // The inverse matrix is not stored; it starts as the identity, like the LTM set with the base.
    LwMatrixSetIdentity(&pRegion->pickRegion.inverseLTM);
    pRegion->flags &= ~lt2dObjectLocked;
    if (!LwStreamFindChunk(pStream, lt2dID_PATH, nullptr, nullptr) ||
        !(pRegion->pickRegion.path = Lt2dPathStreamRead(pStream)))
        return nullptr;
    return pRegion;
}

LwUInt32 Lt2dPickRegionStreamGetSize(Lt2dObject *pRegion) {
    return _lt2dObjectBaseStreamGetSize() + _lt2dPickRegionStreamGetSize(pRegion);
}

Lt2dObject *Lt2dPickRegionStreamWrite(Lt2dObject *pRegion, LwStream *pStream) {
    if (!_lwStreamWriteChunkHeader(pStream, lt2dID_PICKREGION, Lt2dPickRegionStreamGetSize(pRegion)) ||
        !_lt2dObjectBaseStreamWrite(pRegion, pStream))
        return nullptr;
    return _lt2dPickRegionStreamWrite(pRegion, pStream);
}

Lt2dObject *Lt2dPickRegionStreamRead(LwStream *pStream) { return StreamReadStandalone(pStream, lt2dObjectPickRegion); }

// ---- Object strings -----------------------------------------------------------------

namespace {

LwInt32 StreamFontNameLength(const Lt2dObject *pString) {
    const LwChar *pName = Lt2dObjectStringGetFont(pString);
    return pName ? LwInt32(std::strlen(pName)) : 0;
}

}  // namespace

LwUInt32 _lt2dObjectStringStreamGetSize(Lt2dObject *pString) {
    const LwInt32 f = StreamFontNameLength(pString);
    const LwUInt32 uText = pString->string.text ? LwUInt32(pString->string.textLength) + 1 : 1;
    // The 8 covers text length and height, the 4 the font name length. Text and name each bring
    // one terminating byte. A text of 4 bytes with a font name of 5 takes 8 + 5 + 4 + 6 = 23
    // bytes, followed by the brush chunk.
    return 8 + uText + 4 + (pString->string.fontEntry ? LwUInt32(f) + 1 : 0) + lwCHUNKHEADERSIZE +
           Lt2dBrushStreamGetSize(pString->string.brush);
}

Lt2dObject *_lt2dObjectStringStreamWrite(Lt2dObject *pString, LwStream *pStream) {
    const _lt2dObjectStringData &s = pString->string;
    const LwInt32 iLength = s.text ? s.textLength : 0;
    // A string without text is written as length 0 and this single zero byte, because the reader
    // takes length + 1 bytes in any case.
    const LwChar empty[1] = {0};
    const LwInt32 f = StreamFontNameLength(pString);
    if (!StreamWriteInt(pStream, iLength) || !LwStreamWriteReal(pStream, &s.height, 4) ||
        !LwStreamWrite(pStream, s.text ? s.text : empty, LwUInt32(iLength) + 1) || !StreamWriteInt(pStream, f))
        return nullptr;
    if (s.fontEntry && !LwStreamWrite(pStream, Lt2dObjectStringGetFont(pString), LwUInt32(f) + 1))
        return nullptr;
    return Lt2dBrushStreamWrite(s.brush, pStream) ? pString : nullptr;
}

Lt2dObject *_lt2dObjectStringStreamReadTo(Lt2dObject *pString, LwStream *pStream) {
    pString->string = {};
    LwInt32 iLength, iNameLength;
    LwReal fHeight;
    if (!StreamReadInt(pStream, &iLength) || !LwStreamReadReal(pStream, &fHeight, 4))
        return nullptr;
    // The upper bound leaves room for the bytes added to the length below, so that iLength + 3
    // still fits a signed 32-bit integer.
    if (iLength < 0 || iLength > 0x7FFFFF00)
        return RefuseObject("bad text length");
    auto *pText = static_cast<LwChar *>(_lwStreamReadAllocated(pStream, LwUInt32(iLength) + 1, 0x101A7));
    if (!pText)
        return nullptr;
    // Three zero bytes after the text give every even offset up to them a
    // zero pair, so measuring a text of any content stays inside the buffer.
    auto *pPadded = static_cast<LwChar *>(LwRealloc(pText, size_t(iLength) + 4, 0x101A7));
    if (!pPadded) {
        LwFree(pText);
        return nullptr;
    }
    pText = pPadded;
    // With a length of 4 the zeros lie at offsets 5, 6 and 7, with a length of 5 at 6, 7 and 8; in
    // both cases the pair at offset 6 ends the text.
    pText[iLength + 1] = pText[iLength + 2] = pText[iLength + 3] = 0;
    LwChar *pName = nullptr;
    Lt2dObject *pResult = nullptr;
    if (StreamReadInt(pStream, &iNameLength)) {
        if (iNameLength < 0 || iNameLength > 0x7FFFFF00) {
            RefuseObject("bad font name length");
        } else if (iNameLength == 0 ||
                   (pName = static_cast<LwChar *>(_lwStreamReadAllocated(pStream, LwUInt32(iNameLength) + 1, 0x101A7)))) {
            if (pName)
                pName[iNameLength] = 0;
            // The init call gets the text and font name from temporary buffers, which are freed
            // below whether or not it succeeds.
            if (_lt2dObjectStringInit(pString, pText, pName)) {
                if (LwStreamFindChunk(pStream, lt2dID_BRUSH, nullptr, nullptr) &&
                    _lt2dBrushStreamReadTo(pString->string.brush, pStream)) {
                    pString->string.height = fHeight;
                    pResult = pString;
                } else {
                    _lt2dObjectStringDestruct(pString);
                }
            }
        }
    }
    LwFree(pText);
    LwFree(pName);
    return pResult;
}

LwUInt32 Lt2dObjectStringStreamGetSize(Lt2dObject *pString) {
    return _lt2dObjectBaseStreamGetSize() + _lt2dObjectStringStreamGetSize(pString);
}

Lt2dObject *Lt2dObjectStringStreamWrite(Lt2dObject *pString, LwStream *pStream) {
    if (!_lwStreamWriteChunkHeader(pStream, lt2dID_OBJECTSTRING, Lt2dObjectStringStreamGetSize(pString)) ||
        !_lt2dObjectBaseStreamWrite(pString, pStream))
        return nullptr;
    return _lt2dObjectStringStreamWrite(pString, pStream);
}

Lt2dObject *Lt2dObjectStringStreamRead(LwStream *pStream) { return StreamReadStandalone(pStream, lt2dObjectString); }

// Shapes in their two forms (immediate: each node filled or stroked with its
// brush recoloured for the draw; geometry: one atomic whose material colours
// are rewritten per draw), pick regions and object strings. Colours here are
// on the 0-255 scale; the transforms arriving from parents are in 0-1 units.

#include "SceneLib/tool/2d/Lt2dObject.h"

#include <cstddef>
#include <cstring>

#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/tool/2d/Lt2dFont.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

namespace {

// Keeps and draws the leaf objects of a scene: shapes, pick regions and strings. A shape's nodes
// sit in a counted representation that several shapes may share. Unlocking builds geometry from
// them and hangs it on an atomic with its own frame, and locking drops the atomic, which sends
// drawing back to the nodes. Each draw enters the object's matrix on the shared matrix stack,
// applies the parent's colour transform, draws, and leaves the matrix again. Colours are computed
// from kept originals or put back after the draw, so one draw's transform does not carry into the
// next.
constexpr LwUInt32 lt2dSHAPEHINT = 0x30190;
constexpr LwUInt32 lt2dTEXTHINT = 0x301A7;

// Device matrix of the object pushed, as scenes do it; false when the stack is full.
bool ShapeEnter(Lt2dObject *pObject) {
    // A dirty object pushes its own MTM on the stack and keeps the result as its LTM; a clean one
    // enters with the LTM it kept. After true the caller owes one pop in either case, after false
    // none.
    if (pObject->flags & lt2dObjectDirtyLTM) {
        // Returning before the flag is cleared keeps the object dirty, so a later draw tries
        // again.
        if (!_lt2dCTMPush(&pObject->MTM))
            return false;
        LwMatrixCopy(&pObject->LTM, _lt2dCTMGetDirect());
        pObject->flags &= ~lt2dObjectDirtyLTM;
        return true;
    }
    return _lt2dCTMSet(&pObject->LTM) != 0;
}

// The brush fields an immediate draw has to put back. The draw recolours the brush in place, and a
// brush is counted and may serve other nodes, which must find it unchanged.
struct ShapeSavedShades {
    Lt2dBrushShade shades[4];
    LwRGBA flat;
};

ShapeSavedShades ShapeSave(const Lt2dBrush *pBrush) {
    return {{pBrush->top, pBrush->topDelta, pBrush->bottom, pBrush->bottomDelta}, pBrush->flatColor};
}

void ShapeRestore(Lt2dBrush *pBrush, const ShapeSavedShades &saved) {
    pBrush->top = saved.shades[0];
    pBrush->topDelta = saved.shades[1];
    pBrush->bottom = saved.shades[2];
    pBrush->bottomDelta = saved.shades[3];
    pBrush->flatColor = saved.flat;
}

// Returns a shape to the form without an atomic. The frame is fetched and detached before either
// object is destroyed, because the shape reaches its frame only through the atomic.
void ShapeDropAtomic(Lt2dObject *pShape) {
    if (LpAtomic *pAtomic = pShape->shape.atomic) {
        LwFrame *pFrame = LpAtomicGetFrame(pAtomic);
        LpAtomicSetFrame(pAtomic, nullptr);
        if (pFrame)
            LwFrameDestroy(pFrame);
        LpAtomicDestroy(pAtomic);
    }
    pShape->shape.atomic = nullptr;
    // The cache mirrors the materials of the dropped atomic's geometry, so it must not outlive it.
    LwFree(pShape->shape.colorCache);
    pShape->shape.colorCache = nullptr;
}

}  // namespace

// ---- Shapes -------------------------------------------------------------------------

Lt2dObject *Lt2dShapeCreate() {
    Lt2dObject *pShape = _lt2dObjectCreate();
    if (!pShape)
        return nullptr;
    _lt2dObjectInit(pShape, lt2dObjectShape);
    // With no representation passed in, the shape gets an empty one of its own. When that fails
    // the shape owns nothing yet, so giving the record back to the free list is enough.
    if (!_lt2dShapeInit(pShape, 0, nullptr)) {
        LwFreeListFree(&_lt2dObjectFreeList, pShape);
        return nullptr;
    }
    return pShape;
}

LwBool Lt2dShapeDestroy(Lt2dObject *pShape) {
    if (!pShape)
        return 0;
    _lt2dShapeDestruct(pShape);
    LwFreeListFree(&_lt2dObjectFreeList, pShape);
    return 1;
}

// Releases what the shape holds but not its record, which stays with the caller. The
// representation itself goes only when the last shape using it lets go.
LwBool _lt2dShapeDestruct(Lt2dObject *pShape) {
    if (pShape->shape.rep)
        _lt2dShapeRepDestroy(pShape->shape.rep);
    pShape->shape.rep = nullptr;
    ShapeDropAtomic(pShape);
    return 1;
}

// Starts a shape on the given representation, adding a reference, or on a new one with iNodeCount
// blank nodes. A new one already counts this shape as its holder.
LwBool _lt2dShapeInit(Lt2dObject *pShape, LwInt32 iNodeCount, _lt2dShapeRep *pRep) {
    if (pRep)
        _lt2dShapeRepAddRef(pRep);
    else if (!(pRep = _lt2dShapeRepCreate(iNodeCount)))
        return 0;
    // Overwrites all three pointers without releasing them, so the shape must not hold anything at
    // this point.
    pShape->shape = {pRep, nullptr, nullptr};
    pShape->flags |= lt2dObjectLocked;
    return 1;
}

// The node takes over the path, which is destroyed with the representation, but only adds a
// reference to the brush, so the caller still drops its own. After a null return the path remains
// the caller's. Every shape sharing the representation gets the node, while geometry built earlier
// does not include it.
Lt2dObject *Lt2dShapeAddNode(Lt2dObject *pShape, LwInt32 iNodeFlags, Lt2dPath *pPath, Lt2dBrush *pBrush) {
    auto *pNode = static_cast<_lt2dShapeNode *>(_lwSListGetNewEntry(pShape->shape.rep->nodes, 0x301A4));
    if (!pNode)
        return nullptr;
    if (pBrush)
        ++pBrush->referenceCount;
    *pNode = {iNodeFlags, pPath, pBrush};
    return pShape;
}

LwInt32 Lt2dShapeGetNodeCount(const Lt2dObject *pShape) { return _lwSListGetNumEntries(pShape->shape.rep->nodes); }

Lt2dObject *Lt2dShapeLock(Lt2dObject *pShape) {
    // Without an atomic the next draw walks the nodes. The representation keeps its built geometry
    // until a later unlock replaces it.
    ShapeDropAtomic(pShape);
    pShape->flags |= lt2dObjectLocked;
    return pShape;
}

Lt2dObject *Lt2dShapeUnlock(Lt2dObject *pShape) {
    // An atomic means the shape is already unlocked, so nodes added since are picked up only after
    // a lock and another unlock.
    if (pShape->shape.atomic)
        return pShape;
    // Builds anew even if another shape sharing the representation has done so. If no geometry
    // comes out, the shape still gets an atomic, and drawing it then skips the render callback.
    ShapeRepCreateGeometry(pShape->shape.rep);
    if (!_lt2dShapeMakeAtomic(pShape))
        return nullptr;
    pShape->flags &= ~lt2dObjectLocked;
    return pShape;
}

// Wraps the representation's current geometry in a new atomic and frame. The geometry must be
// built first, since it is read here and never created. If either allocation fails, the frame is
// released and the shape stays as it was.
Lt2dObject *_lt2dShapeMakeAtomic(Lt2dObject *pShape) {
    LwFrame *pFrame = LwFrameCreate();
    LpAtomic *pAtomic = pFrame ? LpAtomicCreate() : nullptr;
    if (!pAtomic) {
        if (pFrame)
            LwFrameDestroy(pFrame);
        return nullptr;
    }
    LwMatrixCopy(LwFrameGetMatrix(pFrame), _lt2dCTMGet());
    LwFrameUpdateObjects(pFrame);
    LpAtomicSetFrame(pAtomic, pFrame);
    pAtomic->object.object.internalFlags |= 0x1;
    LpGeometry *pGeometry = pShape->shape.rep->geometry;
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    pShape->shape.atomic = pAtomic;
    // Taken now so that later draws have the material colours to start from; null when there is no
    // geometry.
    pShape->shape.colorCache = pGeometry ? ShapeCreateColorCache(pGeometry) : nullptr;
    return pShape;
}

// Marks a frame whose local matrix was written directly. If the root already carries both
// hierarchy bits, setting this frame's subtree bits is enough; with only one or neither of them,
// the full update call is made.
void _lt2dShapeFrameChanged(LwFrame *pFrame) {
    constexpr LwUInt8 uRootBits = frameHierarchyWorldDirty | frameHierarchyObjectsDirty;
    if ((pFrame->root->object.internalFlags & uRootBits) == uRootBits)
        pFrame->object.internalFlags |= frameSubtreeWorldDirty | frameSubtreeObjectsDirty;
    else
        LwFrameUpdateObjects(pFrame);
}

// Copies the material colours in material order. Entry i belongs to material i, so the geometry's
// material list must keep its order and must not grow while the cache is in use. Null, for no
// materials or no memory, makes drawing leave the colours alone.
LwRGBA *ShapeCreateColorCache(LpGeometry *pGeometry) {
    const LwInt32 n = LpGeometryGetNumMaterials(pGeometry);
    if (n <= 0)
        return nullptr;
    auto *pCache = static_cast<LwRGBA *>(LwMalloc(sizeof(LwRGBA) * size_t(n), lt2dSHAPEHINT));
    if (!pCache)
        return nullptr;
    for (LwInt32 i = 0; i < n; ++i)
        pCache[i] = *LpMaterialGetColor(LpGeometryGetMaterial(pGeometry, i));
    return pCache;
}

Lt2dObject *Lt2dShapeRender(Lt2dObject *pShape) {
    // Multiplying by one and adding zero is the neutral parent transform, so a shape drawn on its
    // own shows just its own colours.
    return _lt2dShapeRenderChild(pShape, &_lt2dColorMultUnity, &_lt2dColorOffsZero);
}

namespace {

// The atomic's, geometry's and materials' fields are read and written
// directly here: this runs for every shape of every frame.
[[gnu::always_inline]] inline void ShapeRecolourMaterials(Lt2dObject *pShape, const LpGeometry *pGeometry,
                                                          const _lt2dLeafColourTransform &t) {
    const LwInt32 n = pGeometry->materialList.count;
    LpMaterial *const *ppMaterials = pGeometry->materialList.materials;
    const LwRGBA *pCache = pShape->shape.colorCache;
    // Starting from the cache keeps transforms from piling up: a cached red of 200 under a
    // multiplier of 0.5 gives 100 on every draw, where starting from the material would give 100,
    // then 50.
    for (LwInt32 i = 0; i < n; ++i)
        ppMaterials[i]->color = _lt2dShapeRecolour(pCache[i], t);
}

// The shape drawn d entries on, when it is one: its first line is read.
[[gnu::always_inline]] inline const Lt2dObject *ShapeAhead(const Lt2dDrawListEntry *pEntries, LwInt32 d,
                                                           LwInt32 iCount) {
    // Looking past the end of the list gives null, as does an entry of another type, whose union
    // must not be read as a shape.
    if (d >= iCount)
        return nullptr;
    const Lt2dObject *pShape = pEntries[d].object;
    return pShape->objectType == lt2dObjectShape ? pShape : nullptr;
}

// A shape's memory is spread over its record, atomic, frame, geometry,
// material list and materials, each reached through the one before: the
// records are asked for four shapes ahead and each link one shape later, so
// the draw finds them in cache. Only the lines the draw touches are asked
// for (the records are 16-byte aligned, so four lines hold what it reads).
[[gnu::always_inline]] inline void ShapePrefetchAhead(const Lt2dDrawListEntry *pEntries, LwInt32 iCount) {
    // The type is not checked here, since that would read the record before it is in cache. A
    // prefetch is only a hint and does not fault, so asking for another type's record does no
    // harm.
    if (iCount > 4) {
        const auto *pRecord = reinterpret_cast<const char *>(pEntries[4].object);
        for (int i = 0; i < 4; ++i)
            __builtin_prefetch(pRecord + 64 * i);
    }
    // Reads the record asked for one step earlier, while this entry was four ahead.
    if (const Lt2dObject *pShape = ShapeAhead(pEntries, 3, iCount)) {
        __builtin_prefetch(pShape->shape.atomic);
        __builtin_prefetch(pShape->shape.colorCache);
    }
    if (const Lt2dObject *pShape = ShapeAhead(pEntries, 2, iCount))
        if (const LpAtomic *pAtomic = pShape->shape.atomic) {
            __builtin_prefetch(&pAtomic->renderCallBack);
            __builtin_prefetch(pAtomic->geometry);
            if (const auto *pFrame = static_cast<const LwFrame *>(pAtomic->object.object.parent)) {
                __builtin_prefetch(pFrame);
                __builtin_prefetch(&pFrame->localMatrix.pos);
                __builtin_prefetch(&pFrame->root);
            }
        }
    // Only the first material is asked for; a shape with more of them loads the rest during the
    // recolour.
    if (const Lt2dObject *pShape = ShapeAhead(pEntries, 1, iCount))
        if (const LpAtomic *pAtomic = pShape->shape.atomic)
            if (const LpGeometry *pGeometry = pAtomic->geometry)
                if (pGeometry->materialList.count > 0)
                    __builtin_prefetch(pGeometry->materialList.materials[0]);
}

}  // namespace

// Draws the unbroken run of shapes at the start of the list and returns how many entries it used
// up, hidden ones included. With a scene at index 3 of five entries it returns 3, and the caller
// goes on from there; a list that starts with another type gives 0.
LwInt32 _lt2dShapeRenderRun(const Lt2dDrawListEntry *pEntries, LwInt32 iCount, bool bParentMoved,
                            const LwRGBAReal *pMult, const LwRGBAReal *pOffs) {
    _lt2dLeafEntry entry;
    bool bReady = _lt2dLeafEntryBegin(&entry);
    // The parent's offsets come in 0-1 units and are scaled once for the whole run, so 0.1 becomes
    // 25.5. Multipliers have no scale and stay as they are.
    const LwF32x4 m = _lt2dColourLanes(*pMult), o = _lt2dColourLanes(*pOffs) * 255;
    LwInt32 i = 0;
    for (; i < iCount; ++i) {
        Lt2dObject *pShape = pEntries[i].object;
        if (pShape->objectType != lt2dObjectShape)
            break;
        ShapePrefetchAhead(pEntries + i, iCount - i);
        // Done before the visibility test, so a shape hidden now still recomputes its matrix when
        // it is shown later.
        if (bParentMoved)
            pShape->flags |= lt2dObjectDirtyLTM;
        if (!(pShape->flags & lt2dObjectVisible))
            continue;
        LpAtomic *pAtomic = pShape->shape.atomic;
        auto *pFrame = pAtomic ? static_cast<LwFrame *>(pAtomic->object.object.parent) : nullptr;
        // Shapes without an atomic or frame, or a stack state the fast entry cannot use, take the
        // general path. The entry is then read again because that draw may have changed what it
        // holds.
        if (!bReady || !pFrame) {
            // Anything may run in an immediate draw or a general entry.
            _lt2dShapeRenderChild(pShape, pMult, pOffs);
            bReady = _lt2dLeafEntryBegin(&entry);
            continue;
        }
        LpGeometry *pGeometry = pAtomic->geometry;
        // Shape first, then parent: (c * sm + so) * pm + po equals c * (sm * pm) + (so * pm + po).
        // For c 200, shape 0.5 and 20, parent 0.5 and 25.5, that is 200 * 0.25 + 35.5 = 85.5.
        if (pGeometry && pShape->shape.colorCache)
            ShapeRecolourMaterials(pShape, pGeometry,
                                   {_lt2dColourLanes(pShape->colorMult) * m, o + _lt2dColourLanes(pShape->colorOffs) * m});
        // The old flags are kept because the matrix step below still needs the dirty bit that the
        // next line clears.
        const LwInt32 iFlags = pShape->flags;
        pShape->flags = iFlags & ~(lt2dObjectDirtyColor | lt2dObjectDirtyLTM);
        _lt2dStoreRows(&pFrame->localMatrix, _lt2dLeafEnter(entry, &pShape->MTM, &pShape->LTM, iFlags & lt2dObjectDirtyLTM));
        _lt2dShapeFrameChanged(pFrame);
        if (pGeometry) {
            // Held in a local because the callback may replace itself on the atomic, and the test
            // after the call is about the one that ran.
            const LpAtomicCallBackRender fpRender = pAtomic->renderCallBack;
            fpRender(pAtomic);
            if (fpRender != AtomicDefaultRenderCallBack) {
                // A draw of the host's may have changed anything the entry read.
                _lt2dCTMLeave();
                bReady = _lt2dLeafEntryBegin(&entry);
                continue;
            }
        }
        // Reached after the default callback or when there was no geometry, where the entry read
        // earlier still holds and the light leave is enough.
        _lt2dLeafLeave(entry);
    }
    return i;
}

// The general draw of one shape. With an atomic it recolours the materials, moves the frame and
// calls the render callback; without one it fills or strokes each node. A hidden shape returns at
// once with its dirty flags untouched.
Lt2dObject *_lt2dShapeRenderChild(Lt2dObject *pShape, const LwRGBAReal *pMult, const LwRGBAReal *pOffs) {
    if (!(pShape->flags & lt2dObjectVisible))
        return pShape;
    if (LpAtomic *pAtomic = pShape->shape.atomic) {
        LpGeometry *pGeometry = pAtomic->geometry;
        if (pGeometry && pShape->shape.colorCache)
            ShapeRecolourMaterials(pShape, pGeometry, _lt2dShapeLeafTransform(pShape, pMult, pOffs));
        pShape->flags &= ~lt2dObjectDirtyColor;
        if (auto *pFrame = static_cast<LwFrame *>(pAtomic->object.object.parent)) {
            const bool bRecompute = pShape->flags & lt2dObjectDirtyLTM;
            const LwMatrix *pResult = _lt2dCTMEnterResult(&pShape->MTM, &pShape->LTM, bRecompute);
            // A full stack ends the draw with nothing to leave, and the matrix flag stays set for
            // the next try.
            if (!pResult)
                return pShape;
            if (bRecompute)
                pShape->flags &= ~lt2dObjectDirtyLTM;
            LwMatrixCopy(&pFrame->localMatrix, pResult);
            _lt2dShapeFrameChanged(pFrame);
        } else if (!ShapeEnter(pShape)) {
            return pShape;
        }
        // Only the callback depends on the geometry. The matrix was entered either way, so the
        // leave below must run in both cases.
        if (pGeometry)
            pAtomic->renderCallBack(pAtomic);
        _lt2dCTMLeave();
        return pShape;
    }
    if (!ShapeEnter(pShape))
        return pShape;
    const _lt2dLeafColourTransform t = _lt2dShapeLeafTransform(pShape, pMult, pOffs);
    // The transform is held in vector lanes, while the brush call takes plain four-real colours,
    // so the bytes are copied across.
    LwRGBAReal m, o;
    std::memcpy(&m, &t.mult, sizeof m);
    std::memcpy(&o, &t.offs, sizeof o);
    LwInt32 n = _lwSListGetNumEntries(pShape->shape.rep->nodes);
    auto *pNodes = static_cast<_lt2dShapeNode *>(_lwSListGetArray(pShape->shape.rep->nodes));
    for (LwInt32 i = 0; i < n; ++i) {
        Lt2dBrush *pBrush = pNodes[i].brush;
        // Blank nodes, as a representation created with a node count has them, are passed over.
        if (!pNodes[i].path || !pBrush)
            continue;
        // Saved and restored around each node, not once around the loop: two nodes sharing a brush
        // would otherwise have the transform applied twice on the second.
        const ShapeSavedShades saved = ShapeSave(pBrush);
        _lt2dBrushTransformRGBARealDirect(pBrush, &m, &o);
        if (pNodes[i].nodeFlags & lt2dShapeNodeFill)
            DefaultPathFill2d(pNodes[i].path, pBrush);
        else
            DefaultPathStroke2d(pNodes[i].path, pBrush);
        ShapeRestore(pBrush, saved);
    }
    Lt2dCTMPop();
    return pShape;
}

// ---- Pick regions -------------------------------------------------------------------

Lt2dObject *Lt2dPickRegionCreate() {
    Lt2dObject *pRegion = _lt2dObjectCreate();
    if (!pRegion)
        return nullptr;
    _lt2dObjectInit(pRegion, lt2dObjectPickRegion);
    if (!_lt2dPickRegionInit(pRegion)) {
        LwFreeListFree(&_lt2dObjectFreeList, pRegion);
        return nullptr;
    }
    return pRegion;
}

LwBool Lt2dPickRegionDestroy(Lt2dObject *pRegion) {
    if (!pRegion)
        return 0;
    // The result is that of destroying the path; the record goes back to the free list whatever it
    // says.
    const LwBool bResult = Lt2dPathDestroy(pRegion->pickRegion.path);
    LwFreeListFree(&_lt2dObjectFreeList, pRegion);
    return bResult;
}

// The identity matrix makes point tests work in the region's own coordinates until inverseLTM is
// given another value. Null means the path could not be created, and the record is left to the
// caller.
Lt2dObject *_lt2dPickRegionInit(Lt2dObject *pRegion) {
    pRegion->pickRegion.path = Lt2dPathCreate();
    LwMatrixSetIdentity(&pRegion->pickRegion.inverseLTM);
    pRegion->flags &= ~lt2dObjectLocked;
    return pRegion->pickRegion.path ? pRegion : nullptr;
}

void _lt2dPickRegionDestruct(Lt2dObject *pRegion) {
    Lt2dPathDestroy(pRegion->pickRegion.path);
    pRegion->pickRegion.path = nullptr;
}

Lt2dPath *Lt2dPickRegionGetPath(Lt2dObject *pRegion) { return pRegion->pickRegion.path; }

// Brings the point into the region's own space and tests it against the path there. If the region
// is moved by (10, 0), the inverse turns the point (12, 1) into (2, 1). Hidden regions are never
// hit.
LwInt32 Lt2dPickRegionIsPointIn(const Lt2dObject *pRegion, const LwV2d *pPoint) {
    if (!(pRegion->flags & lt2dObjectVisible) || !pRegion->pickRegion.path)
        return 0;
    const LwV3d p = {pPoint->x, pPoint->y, 0};
    LwV3d local;
    LwV3dTransformPoint(&local, &p, &pRegion->pickRegion.inverseLTM);
    const LwV2d q = {local.x, local.y};
    return LwV2dIsInPath(&q, pRegion->pickRegion.path) ? 1 : 0;
}

// ---- Object strings -----------------------------------------------------------------

LwInt32 _lt2dObjectStringMeasure(const LwChar *pText) {
    // Text is read in byte pairs and ends at a pair of zeros, so a single zero byte inside a pair
    // does not end it. The result is in bytes without the terminator: 'A' 0 'B' 0 0 0 gives 4. The
    // zero pair must start at an even offset, or the loop runs past it.
    const auto *p = reinterpret_cast<const LwUInt8 *>(pText);
    LwInt32 i = 0;
    while (p[i] || p[i + 1])
        i += 2;
    return i;
}

Lt2dObject *Lt2dObjectStringCreate(const LwChar *pText, const LwChar *pFontName) {
    Lt2dObject *pString = _lt2dObjectCreate();
    if (!pString)
        return nullptr;
    _lt2dObjectInit(pString, lt2dObjectString);
    if (!_lt2dObjectStringInit(pString, pText, pFontName)) {
        LwFreeListFree(&_lt2dObjectFreeList, pString);
        return nullptr;
    }
    return pString;
}

Lt2dObject *_lt2dObjectStringInit(Lt2dObject *pString, const LwChar *pText, const LwChar *pFontName) {
    _lt2dObjectStringData &s = pString->string;
    // Cleared first so that a failure further down leaves null pointers and not the record's old
    // contents.
    s = {};
    s.height = 1.0f;
    pString->flags &= ~lt2dObjectLocked;
    if (!(s.brush = Lt2dBrushCreate()))
        return nullptr;
    // An unknown or null font name does not fail the creation; the string is just flagged as
    // having no font and draws nothing.
    Lt2dObjectStringSetFont(pString, pFontName);
    s.justify = 0;
    s.boxWidth = 200.0f;
    if (pText) {
        const LwInt32 n = _lt2dObjectStringMeasure(pText);
        if (!(s.text = static_cast<LwChar *>(LwMalloc(size_t(n) + 2, lt2dTEXTHINT)))) {
            // The caller only returns the record to the free list after a failure, so the brush
            // has to be released here.
            Lt2dBrushDestroy(s.brush);
            s.brush = nullptr;
            return nullptr;
        }
        std::memcpy(s.text, pText, size_t(n) + 2);
        // Both numbers leave out the two terminator bytes, which each allocation adds on top.
        s.textLength = s.textCapacity = n;
    }
    return pString;
}

LwBool Lt2dObjectStringDestroy(Lt2dObject *pString) {
    if (!pString)
        return 0;
    const LwBool bResult = _lt2dObjectStringDestruct(pString);
    LwFreeListFree(&_lt2dObjectFreeList, pString);
    return bResult;
}

LwBool _lt2dObjectStringDestruct(Lt2dObject *pString) {
    LwFree(pString->string.text);
    pString->string.text = nullptr;
    LwBool bResult = 1;
    if (pString->string.brush)
        bResult = Lt2dBrushDestroy(pString->string.brush);
    pString->string.brush = nullptr;
    return bResult;
}

// The length always follows the text; the buffer only grows, so a shorter
// text never leaves stale bytes counted in what is written.
Lt2dObject *Lt2dObjectStringSetText(Lt2dObject *pString, const LwChar *pText) {
    _lt2dObjectStringData &s = pString->string;
    const LwInt32 n = _lt2dObjectStringMeasure(pText);
    // With a capacity of 4, a text of 6 bytes gets a new 8-byte buffer; a following text of 2
    // bytes reuses it and the capacity stays 6.
    if (!s.text || s.textCapacity < n) {
        auto *pBuffer = static_cast<LwChar *>(LwMalloc(size_t(n) + 2, lt2dTEXTHINT));
        if (!pBuffer)
            return nullptr;
        // The old text is freed only once the new buffer exists, so a failed allocation leaves the
        // string as it was.
        LwFree(s.text);
        s.text = pBuffer;
        s.textCapacity = n;
    }
    std::memcpy(s.text, pText, size_t(n) + 2);
    s.textLength = n;
    return pString;
}

// Hands out the string's own buffer, not a copy; setting a longer text frees it.
LwChar *Lt2dObjectStringGetText(Lt2dObject *pString) { return pString->string.text; }

Lt2dObject *Lt2dObjectStringSetFont(Lt2dObject *pString, const LwChar *pFontName) {
    // The flag and the entry are changed together, since drawing tests the flag before it looks at
    // the entry.
    Lt2dFontDictNode *pEntry = pFontName ? _lt2dFontDictionaryLookup(pFontName) : nullptr;
    pString->string.fontEntry = pEntry;
    if (pEntry)
        pString->flags &= ~lt2dObjectNoFont;
    else
        pString->flags |= lt2dObjectNoFont;
    return pString;
}

const LwChar *Lt2dObjectStringGetFont(const Lt2dObject *pString) {
    return pString->string.fontEntry ? pString->string.fontEntry->name : nullptr;
}

Lt2dObject *Lt2dObjectStringSetBrush(Lt2dObject *pString, const Lt2dBrush *pBrush) {
    // Copies the settings into the string's own brush and keeps no hold on pBrush. The texture
    // goes through its setter, unlike the plain fields.
    Lt2dBrush *b = pString->string.brush;
    b->top = pBrush->top;
    b->topDelta = pBrush->topDelta;
    b->bottom = pBrush->bottom;
    b->bottomDelta = pBrush->bottomDelta;
    b->flatColor = pBrush->flatColor;
    b->brushFlags = pBrush->brushFlags;
    b->halfWidth = pBrush->halfWidth;
    Lt2dBrushSetTexture(b, pBrush->texture);
    return pString;
}

Lt2dBrush *Lt2dObjectStringGetBrush(Lt2dObject *pString) { return pString->string.brush; }

Lt2dObject *Lt2dObjectStringSetHeight(Lt2dObject *pString, LwReal fHeight) {
    pString->string.height = fHeight;
    return pString;
}

LwReal Lt2dObjectStringGetHeight(const Lt2dObject *pString) { return pString->string.height; }

Lt2dObject *Lt2dObjectStringRender(Lt2dObject *pString, const LwRGBAReal *pMult, const LwRGBAReal *pOffs) {
    if (!(pString->flags & lt2dObjectVisible) || (pString->flags & lt2dObjectNoFont))
        return pString;
    if (!ShapeEnter(pString))
        return pString;
    _lt2dObjectStringData &s = pString->string;
    // A text of one space enters and pops the matrix, which refreshes the LTM, but is not flowed.
    // The tests run left to right, so an empty text stops at its first byte.
    const bool bSingleSpace = s.text && s.text[0] == ' ' && s.text[1] == 0 && s.text[2] == 0;
    if (s.text && !bSingleSpace && s.brush && s.fontEntry && s.fontEntry->font) {
        const _lt2dLeafColourTransform t = _lt2dShapeLeafTransform(pString, pMult, pOffs);
        LwRGBAReal m, o;
        std::memcpy(&m, &t.mult, sizeof m);
        std::memcpy(&o, &t.offs, sizeof o);
        const ShapeSavedShades saved = ShapeSave(s.brush);
        _lt2dBrushTransformRGBARealDirect(s.brush, &m, &o);
        // The height serves both as the font size and as the height of the box the text is flowed
        // in.
        const Lt2dBBox box = {0, 0, s.boxWidth, s.height};
        Lt2dFontFlow(s.fontEntry->font, s.text, s.height, &box, s.justify, s.brush);
        ShapeRestore(s.brush, saved);
    }
    Lt2dCTMPop();
    return pString;
}

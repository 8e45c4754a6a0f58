// 2D objects: scenes (trees of objects, each child with its modelling matrix,
// cached device matrix, colour transform, depth and visibility), shapes
// (nodes of path and brush over a shared representation), pick regions and
// object strings; their traversals for drawing and matrix updates, copying,
// and their chunks (420 shape, 421 scene, 422 pick region, 423 string).
// A scene is built locked (children by pointer) and used unlocked (children
// by value, presorted draw list); readers refuse nesting past a fixed depth.
#pragma once

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/src/plcore/LwVector.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dPath.h"

struct LwStream;
struct LwSList;
struct LpAtomic;
struct LwFrame;
struct LpGeometry;
struct Lt2dFontDictNode;

enum Lt2dObjectKind : LwInt32 {
    lt2dObjectNone = 0,
    lt2dObjectScene = 1,
    lt2dObjectShape = 2,
    lt2dObjectPickRegion = 3,
    lt2dObjectString = 4,
};

enum Lt2dObjectFlag : LwInt32 {
    lt2dObjectLocked = 0x1,
    lt2dObjectDirtyLTM = 0x2,
    lt2dObjectVisible = 0x4,
    lt2dObjectDirtyColor = 0x8,
    lt2dObjectNoFont = 0x1000000,
};

struct Lt2dObject;

struct Lt2dDrawListEntry {
    Lt2dObject *object;
    LwInt32 depth;
};

struct _lt2dSceneData {
    LwSList *children;     // locked: Lt2dObject pointers; unlocked: whole objects
    LwInt32 childCount;
    LwSList *drawList;     // unlocked only: Lt2dDrawListEntry sorted by depth
    LwInt32 depthDirty;
};

struct _lt2dShapeData {
    _lt2dShapeRep *rep;    // one reference
    LwRGBA *colorCache;    // material colours when the atomic was made
    LpAtomic *atomic;      // geometry form; null in immediate form
};

struct _lt2dPickRegionData {
    Lt2dPath *path;
    LwMatrixTag inverseLTM;
};

struct _lt2dObjectStringData {
    LwChar *text;          // ends in two zero bytes
    Lt2dBrush *brush;
    LwInt32 textLength;    // bytes before the terminator
    LwReal height;
    Lt2dFontDictNode *fontEntry;
    LwInt32 justify;
    LwReal boxWidth;
    LwInt32 textCapacity;  // bytes the buffer holds before its terminator
};

// A plain record, copied by value: unlocked scenes hold their children so.
struct Lt2dObject {
    LwInt32 objectType;
    LwInt32 depth;
    LwInt32 flags;
    LwMatrixTag MTM;
    LwMatrixTag LTM;
    LwRGBAReal colorMult;
    LwRGBAReal colorOffs;   // x 255
    union {
        _lt2dSceneData scene;
        _lt2dShapeData shape;
        _lt2dPickRegionData pickRegion;
        _lt2dObjectStringData string;
    };
};
static_assert(sizeof(Lt2dObject) <= lt2dOBJECTRECORDSIZE, "the object record fits the free list's entries");

// Deepest nesting of scenes a reader accepts; each level takes a slot of the
// CTM stack while it is traversed, so deeper trees could not be drawn anyway.
constexpr LwInt32 lt2dSCENEMAXNESTING = 24;

constexpr LwUInt32 lt2dID_SHAPE = 420;
constexpr LwUInt32 lt2dID_SCENE = 421;
constexpr LwUInt32 lt2dID_PICKREGION = 422;
constexpr LwUInt32 lt2dID_OBJECTSTRING = 423;

extern const LwRGBAReal _lt2dColorMultUnity;
extern const LwRGBAReal _lt2dColorOffsZero;

// ---- Objects ------------------------------------------------------------------------

LwInt32 Lt2dObjectGetObjectType(const Lt2dObject *pObject);
LwInt32 Lt2dObjectIsScene(const Lt2dObject *pObject);
LwInt32 Lt2dObjectIsShape(const Lt2dObject *pObject);
LwInt32 Lt2dObjectIsPickRegion(const Lt2dObject *pObject);
LwInt32 Lt2dObjectIsObjectString(const Lt2dObject *pObject);
Lt2dObject *Lt2dObjectSetVisible(Lt2dObject *pObject, LwInt32 iVisible);
LwInt32 Lt2dObjectIsVisible(const Lt2dObject *pObject);   // the flag's bit: 4 or 0
LwInt32 Lt2dObjectGetDepth(const Lt2dObject *pObject);
Lt2dObject *Lt2dObjectSetDepth(Lt2dObject *pObject, LwInt32 iDepth);   // the parent is not marked
LwMatrixTag *Lt2dObjectGetMTM(Lt2dObject *pObject);
Lt2dObject *Lt2dObjectSetMTM(Lt2dObject *pObject, const LwMatrixTag *pMatrix);
Lt2dObject *Lt2dObjectApplyCTM(Lt2dObject *pObject);
Lt2dObject *Lt2dObjectMTMSetIdentity(Lt2dObject *pObject);
Lt2dObject *Lt2dObjectMTMScale(Lt2dObject *pObject, LwReal sx, LwReal sy);
Lt2dObject *Lt2dObjectMTMTranslate(Lt2dObject *pObject, LwReal tx, LwReal ty);
Lt2dObject *Lt2dObjectMTMRotate(Lt2dObject *pObject, LwReal fDegrees);
Lt2dObject *Lt2dObjectMTMChanged(Lt2dObject *pObject);
LwMatrixTag *Lt2dObjectGetLTM(Lt2dObject *pObject);
LwRGBAReal *Lt2dObjectGetColorMultiplier(Lt2dObject *pObject);
Lt2dObject *Lt2dObjectSetColorMultiplier(Lt2dObject *pObject, const LwRGBAReal *pColor);
LwRGBAReal *Lt2dObjectGetColorOffset(const Lt2dObject *pObject);   // one shared static, overwritten per call
Lt2dObject *Lt2dObjectSetColorOffset(Lt2dObject *pObject, const LwRGBAReal *pColor);
Lt2dObject *Lt2dObjectCopy(Lt2dObject *pDestination, Lt2dObject *pSource);
Lt2dObject *_lt2dObjectCopy(Lt2dObject *pDestination, Lt2dObject *pSource);
Lt2dObject *_lt2dObjectInit(Lt2dObject *pObject, LwInt32 iKind);
Lt2dObject *_lt2dObjectCreate();
LwBool _lt2dObjectDestruct(Lt2dObject *pObject);
LwBool _lt2dObjectDestroy(Lt2dObject *pObject);
void _lt2dObjectRealloc(Lt2dObject *pDestination, const Lt2dObject *pSource);
void _lt2dObjectDestroyAfterRealloc(Lt2dObject *pObject);
LwBool _lt2dObjectOpen();
void _lt2dObjectClose();
Lt2dObject *_lt2dObjectRender(Lt2dObject *pObject, const LwRGBAReal *pMult, const LwRGBAReal *pOffs);

// ---- Scenes -------------------------------------------------------------------------

typedef Lt2dObject *(*Lt2dObjectCallBack)(Lt2dObject *pChild, Lt2dObject *pScene, void *pData);

Lt2dObject *Lt2dSceneCreate();
LwBool Lt2dSceneDestroy(Lt2dObject *pScene);
LwBool _lt2dSceneDestruct(Lt2dObject *pScene);
Lt2dObject *Lt2dSceneLock(Lt2dObject *pScene);
Lt2dObject *Lt2dSceneUnlock(Lt2dObject *pScene);
Lt2dObject *Lt2dSceneAddChild(Lt2dObject *pScene, Lt2dObject *pObject);   // locked scenes
Lt2dObject *_lt2dSceneGetNewChild(Lt2dObject *pScene, LwInt32 iKind);
Lt2dObject *Lt2dSceneGetNewChildScene(Lt2dObject *pScene);
Lt2dObject *Lt2dSceneGetNewChildShape(Lt2dObject *pScene);
Lt2dObject *Lt2dSceneGetNewChildPickRegion(Lt2dObject *pScene);
Lt2dObject *Lt2dSceneGetNewChildObjectString(Lt2dObject *pScene, const LwChar *pText, const LwChar *pFontName);
Lt2dObject *_lt2dSceneInit(Lt2dObject *pScene, LwInt32 iCount);
LwInt32 Lt2dSceneGetChildCount(const Lt2dObject *pScene);
Lt2dObject *Lt2dSceneGetChildByIndex(Lt2dObject *pScene, LwInt32 iIndex);   // null out of range
Lt2dObject *Lt2dSceneForAllChildren(Lt2dObject *pScene, Lt2dObjectCallBack fpCallBack, void *pData);
Lt2dObject *Lt2dSceneSetDepthDirty(Lt2dObject *pScene);
void lt2dSceneDepthSort(Lt2dObject *pScene);
bool _lt2dSceneBuildDrawList(Lt2dObject *pScene);   // one entry per child, sorted; depthDirty 0
Lt2dObject *Lt2dSceneRender(Lt2dObject *pScene);
Lt2dObject *_lt2dSceneRenderChild(Lt2dObject *pScene, const LwRGBAReal *pMult, const LwRGBAReal *pOffs);
Lt2dObject *Lt2dSceneUpdateLTM(Lt2dObject *pScene);

// ---- Shapes -------------------------------------------------------------------------

Lt2dObject *Lt2dShapeCreate();
LwBool Lt2dShapeDestroy(Lt2dObject *pShape);
LwBool _lt2dShapeDestruct(Lt2dObject *pShape);
LwBool _lt2dShapeInit(Lt2dObject *pShape, LwInt32 iNodeCount, _lt2dShapeRep *pRep);
Lt2dObject *Lt2dShapeAddNode(Lt2dObject *pShape, LwInt32 iNodeFlags, Lt2dPath *pPath, Lt2dBrush *pBrush);
LwInt32 Lt2dShapeGetNodeCount(const Lt2dObject *pShape);
Lt2dObject *Lt2dShapeLock(Lt2dObject *pShape);
Lt2dObject *Lt2dShapeUnlock(Lt2dObject *pShape);
LwRGBA *ShapeCreateColorCache(LpGeometry *pGeometry);
Lt2dObject *Lt2dShapeRender(Lt2dObject *pShape);
Lt2dObject *_lt2dShapeRenderChild(Lt2dObject *pShape, const LwRGBAReal *pMult, const LwRGBAReal *pOffs);
// Draws the shapes at the head of a draw list as _lt2dShapeRenderChild does,
// each first marked dirty when bParentMoved; the device and stack are read
// once for the run. Stops at the first other kind; the count drawn.
LwInt32 _lt2dShapeRenderRun(const Lt2dDrawListEntry *pEntries, LwInt32 iCount, bool bParentMoved,
                            const LwRGBAReal *pMult, const LwRGBAReal *pOffs);
Lt2dObject *_lt2dShapeMakeAtomic(Lt2dObject *pShape);   // geometry form around the rep's geometry
// LwFrameUpdateObjects for a drawn shape's frame, without the call when the
// frame's root is already marked changed (all it would do is mark the frame).
void _lt2dShapeFrameChanged(LwFrame *pFrame);

// A leaf's colour transform, four channels a lane: M = multiplier x m and
// O = o x 255 + offset x m, each lane the same scalar sums.
struct _lt2dLeafColourTransform {
    LwF32x4 mult, offs;
};

inline LwF32x4 _lt2dColourLanes(const LwRGBAReal &c) {
    LwF32x4 v;
    std::memcpy(&v, &c, sizeof v);
    return v;
}

inline _lt2dLeafColourTransform _lt2dShapeLeafTransform(const Lt2dObject *pObject, const LwRGBAReal *pMult,
                                                         const LwRGBAReal *pOffs) {
    static_assert(sizeof(LwRGBAReal) == sizeof(LwF32x4));
    const LwF32x4 m = _lt2dColourLanes(*pMult);
    return {_lt2dColourLanes(pObject->colorMult) * m, _lt2dColourLanes(*pOffs) * 255 + _lt2dColourLanes(pObject->colorOffs) * m};
}

// A material colour from its cached one: each channel cache x M + O truncated
// toward zero into 0..255, NaN giving 0. Clamping before the truncation gives
// what truncating (with _lwRealToInt32's own limits) and then clamping gives,
// four lanes at once.
inline LwRGBA _lt2dShapeRecolour(LwRGBA cache, const _lt2dLeafColourTransform &t) {
    const LwF32x4 zero = {0, 0, 0, 0}, top = {255, 255, 255, 255};
#if defined(__SSE2__)
    // The four bytes widened and packed back in registers: going through
    // memory a byte at a time would stall on the wide store before it.
    LwInt32 word;
    std::memcpy(&word, &cache, sizeof word);
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128()),
                                             _mm_setzero_si128());
    const LwF32x4 v = LwF32x4(_mm_cvtepi32_ps(lanes)) * t.mult + t.offs;
    // max and min give their second operand for a NaN and for two zeros: v
    // > 0 ? v : 0 and then v < 255 ? v : 255, one instruction each.
    const __m128i ints = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(__m128(v), __m128(zero)), __m128(top)));
    word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(ints, ints), _mm_setzero_si128()));
    LwRGBA colour;
    std::memcpy(&colour, &word, sizeof colour);
    return colour;
#else
    typedef LwInt32 I32x4 __attribute__((vector_size(16)));
    const LwF32x4 c = {LwReal(cache.red), LwReal(cache.green), LwReal(cache.blue), LwReal(cache.alpha)};
    LwF32x4 v = c * t.mult + t.offs;
    v = v > zero ? v : zero;   // NaN compares false
    v = v < top ? v : top;
    const I32x4 ints = __builtin_convertvector(v, I32x4);
    return {LwUInt8(ints[0]), LwUInt8(ints[1]), LwUInt8(ints[2]), LwUInt8(ints[3])};
#endif
}

// ---- Pick regions -------------------------------------------------------------------

Lt2dObject *Lt2dPickRegionCreate();
LwBool Lt2dPickRegionDestroy(Lt2dObject *pRegion);
Lt2dObject *_lt2dPickRegionInit(Lt2dObject *pRegion);
void _lt2dPickRegionDestruct(Lt2dObject *pRegion);
Lt2dPath *Lt2dPickRegionGetPath(Lt2dObject *pRegion);
LwInt32 Lt2dPickRegionIsPointIn(const Lt2dObject *pRegion, const LwV2d *pPoint);

// ---- Object strings -----------------------------------------------------------------

// Texts end in two zero bytes at an even offset: 8-bit texts of odd length
// carry one zero more.
Lt2dObject *Lt2dObjectStringCreate(const LwChar *pText, const LwChar *pFontName);
Lt2dObject *_lt2dObjectStringInit(Lt2dObject *pString, const LwChar *pText, const LwChar *pFontName);
LwBool Lt2dObjectStringDestroy(Lt2dObject *pString);
LwBool _lt2dObjectStringDestruct(Lt2dObject *pString);
Lt2dObject *Lt2dObjectStringSetText(Lt2dObject *pString, const LwChar *pText);
LwChar *Lt2dObjectStringGetText(Lt2dObject *pString);
Lt2dObject *Lt2dObjectStringSetFont(Lt2dObject *pString, const LwChar *pFontName);
const LwChar *Lt2dObjectStringGetFont(const Lt2dObject *pString);   // null without font entry
Lt2dObject *Lt2dObjectStringSetBrush(Lt2dObject *pString, const Lt2dBrush *pBrush);
Lt2dBrush *Lt2dObjectStringGetBrush(Lt2dObject *pString);
Lt2dObject *Lt2dObjectStringSetHeight(Lt2dObject *pString, LwReal fHeight);
LwReal Lt2dObjectStringGetHeight(const Lt2dObject *pString);
Lt2dObject *Lt2dObjectStringRender(Lt2dObject *pString, const LwRGBAReal *pMult, const LwRGBAReal *pOffs);
LwInt32 _lt2dObjectStringMeasure(const LwChar *pText);

// ---- Chunks -------------------------------------------------------------------------

struct _lt2dSceneResourcePool {
    _lt2dShapeRep **reps;   // one reference each
    LwInt32 repCount;
};

LwUInt32 Lt2dSceneStreamGetSize(Lt2dObject *pScene);
Lt2dObject *Lt2dSceneStreamWrite(Lt2dObject *pScene, LwStream *pStream);
Lt2dObject *Lt2dSceneStreamRead(LwStream *pStream);   // after the header of a 421 chunk
LwUInt32 Lt2dShapeStreamGetSize(Lt2dObject *pShape);
Lt2dObject *Lt2dShapeStreamWrite(Lt2dObject *pShape, LwStream *pStream);
Lt2dObject *Lt2dShapeStreamRead(LwStream *pStream);   // after the header of a 420 chunk
LwUInt32 Lt2dPickRegionStreamGetSize(Lt2dObject *pRegion);
Lt2dObject *Lt2dPickRegionStreamWrite(Lt2dObject *pRegion, LwStream *pStream);
Lt2dObject *Lt2dPickRegionStreamRead(LwStream *pStream);   // after the header of a 422 chunk
LwUInt32 Lt2dObjectStringStreamGetSize(Lt2dObject *pString);
Lt2dObject *Lt2dObjectStringStreamWrite(Lt2dObject *pString, LwStream *pStream);
Lt2dObject *Lt2dObjectStringStreamRead(LwStream *pStream);   // after the header of a 423 chunk

Lt2dObject *_lt2dObjectBaseStreamWrite(Lt2dObject *pObject, LwStream *pStream);
Lt2dObject *_lt2dObjectBaseStreamReadTo(Lt2dObject *pObject, LwStream *pStream);
LwUInt32 _lt2dObjectBaseStreamGetSize();
Lt2dObject *_lt2dObjectStreamWrite(Lt2dObject *pObject, LwStream *pStream, _lt2dSceneResourcePool *pPool);
Lt2dObject *_lt2dObjectStreamReadTo(Lt2dObject *pObject, LwStream *pStream, _lt2dSceneResourcePool *pPool,
                                    LwInt32 iNesting);
LwUInt32 _lt2dObjectStreamGetSize(Lt2dObject *pObject, _lt2dSceneResourcePool *pPool, LwUInt32 *puAccumulator);
Lt2dObject *_lt2dSceneStreamWrite(Lt2dObject *pScene, LwStream *pStream, _lt2dSceneResourcePool *pPool);
Lt2dObject *_lt2dSceneStreamReadTo(Lt2dObject *pScene, LwStream *pStream, _lt2dSceneResourcePool *pPool,
                                   LwInt32 iNesting);
LwUInt32 _lt2dSceneStreamGetSize(Lt2dObject *pScene, _lt2dSceneResourcePool *pPool);
Lt2dObject *_lt2dShapeStreamWrite(Lt2dObject *pShape, LwStream *pStream, _lt2dSceneResourcePool *pPool);
Lt2dObject *_lt2dShapeStreamReadTo(Lt2dObject *pShape, LwStream *pStream, _lt2dSceneResourcePool *pPool);
LwUInt32 _lt2dShapeStreamGetSize(Lt2dObject *pShape, _lt2dSceneResourcePool *pPool);
Lt2dObject *_lt2dPickRegionStreamWrite(Lt2dObject *pRegion, LwStream *pStream);
Lt2dObject *_lt2dPickRegionStreamReadTo(Lt2dObject *pRegion, LwStream *pStream);
LwUInt32 _lt2dPickRegionStreamGetSize(Lt2dObject *pRegion);
Lt2dObject *_lt2dObjectStringStreamWrite(Lt2dObject *pString, LwStream *pStream);
Lt2dObject *_lt2dObjectStringStreamReadTo(Lt2dObject *pString, LwStream *pStream);
LwUInt32 _lt2dObjectStringStreamGetSize(Lt2dObject *pString);
LwUInt32 _lt2dShapeRepStreamGetSize(_lt2dShapeRep *pRep);
_lt2dShapeRep *_lt2dShapeRepStreamWrite(_lt2dShapeRep *pRep, LwStream *pStream);
_lt2dShapeRep *_lt2dShapeRepStreamRead(LwStream *pStream);
_lt2dSceneResourcePool *_lt2dSceneResourcePoolInit(Lt2dObject *pScene, _lt2dSceneResourcePool *pPool);
void _lt2dSceneResourcePoolDestruct(_lt2dSceneResourcePool *pPool);
LwBool _lt2dSceneResourcePoolFindShapeRep(const _lt2dSceneResourcePool *pPool, const _lt2dShapeRep *pRep,
                                          LwInt32 *piIndex);

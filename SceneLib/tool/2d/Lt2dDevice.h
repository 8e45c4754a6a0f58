// The 2D toolkit's start and end, its one global record, the 2D device (the
// camera, the metric rectangle, layer depth, flatness, pipeline flags) and the
// stack of current transformation matrices with its cached device matrix,
// inverse and flattening tolerance. Without a camera that has a raster the
// derived matrices are identity, the steps zero and the draws do nothing.
#pragma once

#include <cstring>

#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LwCamera;
struct LwTexDictionary;
struct Lt2dPath;
struct Lt2dFont;
struct Lt2dFontDictNode;

constexpr LwInt32 lt2dCTMSTACKSIZE = 32;
constexpr LwInt32 lt2dSCRATCHVERTICES = 256;
constexpr LwInt32 lt2dFONTNAMEBUFFER = 256;

typedef Lt2dFont *(*Lt2dFontReadCallBack)(const LwChar *pName);

struct Lt2dTriangulationOutput {
    LwInt32 *entries;
    LwInt32 count;
    LwInt32 capacity;   // entries room: a bad outline never writes past it
};

struct Lt2dGlobals {
    // Device and transform stack.
    LwMatrixTag *ctmStack[lt2dCTMSTACKSIZE];
    LwInt32 ctmTop;
    LwMatrixTag metricMatrix;
    LwReal viewWidth, viewHeight;       // the view window doubled
    LwReal rasterWidth, rasterHeight;
    LwMatrixTag deviceMatrix;           // top x metric x device scaling
    LwMatrixTag deviceInverse;
    LwMatrixTag ctmResult;              // device matrix x camera frame's LTM
    LwInt32 deviceValid;
    LwInt32 deviceInverseValid;         // the inverse is made only when asked for
    LwInt32 pipelineFlags;
    LwReal layerDepth;
    LwReal flatness;                    // pixels
    LwReal tolerance;                   // squared, user units
    LwInt32 toleranceValid;
    LwInt32 maxFlattenDepth;
    LwReal metric[4];                   // x, y, w, h as last set
    LwCamera *camera;
    LwIm3DVertex *scratchVertices;      // lt2dSCRATCHVERTICES
    LwUInt16 identityIndices[lt2dSCRATCHVERTICES];
    // Paths.
    Lt2dPath *scratchPath;
    // Fill and stroke.
    LwInt32 *fillIndices;
    LwInt32 fillIndexCapacity;
    Lt2dTriangulationOutput triangulationOutput;
    // Fonts.
    LwChar *fontPath;
    LwInt32 fontPathCapacity;
    Lt2dFontDictNode *fontDictionary;
    LwTexDictionary *fontTexDictDefault;
    LwTexDictionary *fontTexDictCurrent;
    Lt2dFontReadCallBack fontReadCallBack;
    LwInt32 *fontCodeScratch;
    LwInt32 fontCodeScratchSize;
    LwChar fontNameBuffer[lt2dFONTNAMEBUFFER];
    LwUInt16 quadIndices[384];
};

extern Lt2dGlobals lt2dGlobals;
extern LwMatrixTag *Lt2d3dMatrix;   // when set, the result matrix is a copy of it

// Lt2dCTMPop in line, for the walks that leave every object they draw.
inline LwBool _lt2dCTMLeave() {
    Lt2dGlobals &g = lt2dGlobals;
    if (g.ctmTop <= 0)
        return 0;
    --g.ctmTop;
    g.deviceValid = g.toleranceValid = 0;
    return 1;
}

// Where the toolkit hands its vertex batches: LwIm3DTransform unless a test
// puts a recorder here to see every batch (the transform keeps only the last).
typedef void *(*Lt2dIm3DTransformFn)(void *pVertices, LwUInt32 uNumVertices, LwMatrix *pMatrix, LwUInt32 uFlags);
extern Lt2dIm3DTransformFn _lt2dIm3DTransform;

// Position and colour of a vertex the toolkit hands over; the three floats
// between colour and texture coordinates are the transform's own and stay unwritten.
inline void _lt2dSetVertex(LwIm3DVertex *v, LwReal x, LwReal y, LwReal z, LwRGBA colour) {
    v->x = x;
    v->y = y;
    v->z = z;
    v->red = colour.red;
    v->green = colour.green;
    v->blue = colour.blue;
    v->alpha = colour.alpha;
}

// Module.
LwBool Lt2dOpen(LwCamera *pCamera);
void Lt2dClose();
LwBool _lt2dGstateOpen();
void _lt2dGstateClose();

// Device.
LwBool Lt2dDeviceSetCamera(LwCamera *pCamera);
LwCamera *Lt2dDeviceGetCamera();
LwBool Lt2dDeviceSetMetric(LwReal x, LwReal y, LwReal w, LwReal h);
LwBool Lt2dDeviceGetMetric(LwReal *pX, LwReal *pY, LwReal *pW, LwReal *pH);
LwBool Lt2dDeviceSetLayerDepth(LwReal fDepth);
LwBool Lt2dDeviceSetFlat(LwReal fFlatness);
LwBool Lt2dSetPipelineFlags(LwInt32 iFlags);
LwBool Lt2dDeviceGetStep(LwV2d *pXStep, LwV2d *pYStep, LwV2d *pOrigin);   // 0 and zeros without a device
LwBool Lt2dDeviceGetClippath(Lt2dPath *pPath);
LwBool Lt2dVisible(LwReal x, LwReal y, LwReal w, LwReal h);
LwReal _lt2dGetTolerance();
bool _lt2dDeviceReady();   // a camera with a raster is set

// Transform stack.
LwBool Lt2dCTMPush();
LwBool Lt2dCTMPop();
LwBool Lt2dCTMSetIdentity();
LwBool Lt2dCTMTranslate(LwReal tx, LwReal ty);
LwBool Lt2dCTMScale(LwReal sx, LwReal sy);
LwBool Lt2dCTMRotate(LwReal fDegrees);
LwMatrix *Lt2dCTMRead(LwMatrix *pMatrix);
LwBool _lt2dCTMPush(const LwMatrix *pMatrix);
LwBool _lt2dCTMSet(const LwMatrix *pMatrix);
LwMatrix *_lt2dCTMGetDirect();
LwMatrix *_lt2dCTMGet();
// The entry of a drawn leaf and its R: with bRecompute, _lt2dCTMPush(pMTM)
// and the new top copied into pLTM, else _lt2dCTMSet(pLTM); then
// _lt2dCTMGet(). Null, with nothing brought up to date, when the push fails.
LwMatrix *_lt2dCTMEnterResult(const LwMatrix *pMTM, LwMatrix *pLTM, bool bRecompute);
LwMatrix *_lt2dCTMGetInverse();
LwBool _lt2dCTMGetWinding();
LwV2d *LwV2dInvertTransform(LwV2d *pOut, const LwV2d *pIn);

// ---- Drawn leaves entered one after another -----------------------------------------------

// A matrix record as four 16-byte rows, each with the word after it (the
// flags after the first, pads after the others).
struct _lt2dRows {
    LwU32x4 row[4];
};

inline _lt2dRows _lt2dRowsOf(const LwMatrix *m) {
    return {{LwU32x4(_lwMatrixRow(m, 0)), LwU32x4(_lwMatrixRow(m, 1)), LwU32x4(_lwMatrixRow(m, 2)),
             LwU32x4(_lwMatrixRow(m, 3))}};
}

// Row by row in whole 16-byte stores, so a matrix read right after comes
// straight from the store buffer.
inline void _lt2dStoreRows(LwMatrix *m, const _lt2dRows &rows) {
    auto *pBytes = reinterpret_cast<LwUInt8 *>(m);
    for (int i = 0; i < 4; ++i)
        std::memcpy(pBytes + 16 * i, &rows.row[i], sizeof rows.row[i]);
}

// The rows with their trailing words cleared: a right-hand operand's values.
inline _lt2dRows _lt2dRowValues(const _lt2dRows &m) {
    const LwU32x4 xyz = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    return {{m.row[0] & xyz, m.row[1] & xyz, m.row[2] & xyz, m.row[3] & xyz}};
}

// a x b as the default product stores it whole (the same sums in the same
// order, the flags given, zero pads), b given by its values.
[[gnu::always_inline]] inline _lt2dRows _lt2dProductRows(const _lt2dRows &a, const _lt2dRows &bValues, LwUInt32 uFlags) {
    const LwU32x4 xyz = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    const LwF32x4 r = LwF32x4(bValues.row[0]), u = LwF32x4(bValues.row[1]), t = LwF32x4(bValues.row[2]),
                  p = LwF32x4(bValues.row[3]);
    _lt2dRows out;
    for (int i = 0; i < 4; ++i) {
        // Lanes spread as words: one non-destructive shuffle each.
        const LwU32x4 v = a.row[i];
        const LwF32x4 x = LwF32x4(__builtin_shufflevector(v, v, 0, 0, 0, 0)),
                      y = LwF32x4(__builtin_shufflevector(v, v, 1, 1, 1, 1)),
                      z = LwF32x4(__builtin_shufflevector(v, v, 2, 2, 2, 2));
        LwF32x4 sum = x * r + y * u;
        sum = sum + z * t;
        if (i == 3)
            sum = sum + p;
        out.row[i] = LwU32x4(sum) & xyz;
    }
    out.row[0][3] = uFlags;
    return out;
}

// The device scaling S of the current camera: x and y of the three axes
// times (-m d, m d), the position's x and y placed from the view's corner as
// corner.x - m d x and m d y - corner.y (the same products and sums).
struct _lt2dScaling {
    LwF32x4 axes;        // -m d, m d, 1, 1
    LwF32x4 position;    // -m d, m d, 1, 1
    LwF32x4 corner;      // d W / 2, -(d H / 2), 0, 0
};

// S applied to rows: the z lanes, pads and position's z kept, the flags
// losing their type bits (the identity bit among them).
[[gnu::always_inline]] inline _lt2dRows _lt2dScaledRows(const _lt2dRows &src, const _lt2dScaling &s) {
    const LwU32x4 xy = {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};
    const LwU32x4 keepFlags = {0, 0, 0xFFFFFFFFu, ~LwUInt32(lwMATRIXTYPEMASK)}, keep = ~xy;
    _lt2dRows d;
    // The z and w lanes come out of the arithmetic as 0 x 1 (+ 0): zero bits.
    // Only x and y enter the products: a flags word read as a float is
    // denormal, slow to multiply.
    for (int i = 0; i < 3; ++i) {
        const LwU32x4 row = src.row[i];
        d.row[i] = LwU32x4(LwF32x4(row & xy) * s.axes) | (row & (i == 0 ? keepFlags : keep));
    }
    const LwU32x4 pos = src.row[3];
    d.row[3] = LwU32x4(LwF32x4(pos & xy) * s.position + s.corner) | (pos & keep);
    return d;
}

// What entering drawn leaves under one top reads of the device, the stack and
// the matrix module, taken once. It stays true while only such leaves, their
// frames' marks and the default atomic draw run between two entries.
struct _lt2dLeafEntry {
    _lt2dRows parent;         // the top the leaves are entered under
    _lt2dRows parentValues;
    _lt2dRows metric;
    _lt2dRows metricValues;
    _lt2dScaling scaling;
    LwMatrix *slot;           // the stack slot each leaf's top goes into
    LwFrame *cameraFrame;
    LwUInt32 parentFlags, metricFlags;
    LwUInt32 identity;        // the identity flag where products test it, else 0
    LwInt32 top;              // ctmTop below the leaves
    bool parentIdentity;
    bool metricIdentity;
};

// False when leaves must be entered the general way: a 3D matrix, a full
// stack or a slot not made yet, no device or camera frame, another product.
bool _lt2dLeafEntryBegin(_lt2dLeafEntry *pEntry);

// _lt2dCTMEnterResult for a leaf under the entry's top: the new top in its
// slot (and the LTM when bRecompute), D, R, ctmTop and the cache flags left
// as the push, copy and _lt2dCTMGet leave them; R's rows returned.
[[gnu::always_inline]] inline _lt2dRows _lt2dLeafEnter(const _lt2dLeafEntry &e, const LwMatrix *pMTM, LwMatrix *pLTM, bool bRecompute) {
    Lt2dGlobals &g = lt2dGlobals;
    // The camera frame's LTM first: its sync touches none of the matrices below.
    LwFrame *pCameraFrame = e.cameraFrame;
    const LwMatrix *pCamera = (pCameraFrame->root->object.internalFlags & frameHierarchyWorldDirty)
                                  ? LwFrameGetLTM(pCameraFrame)
                                  : &pCameraFrame->worldMatrix;
    const _lt2dRows top = !bRecompute                    ? _lt2dRowsOf(pLTM)
                          : (pMTM->flags & e.identity)   ? e.parent
                          : e.parentIdentity             ? _lt2dRowsOf(pMTM)
                          : _lt2dProductRows(_lt2dRowsOf(pMTM), e.parentValues, pMTM->flags & e.parentFlags);
    _lt2dStoreRows(e.slot, top);
    if (bRecompute)
        _lt2dStoreRows(pLTM, top);
    g.ctmTop = e.top + 1;
    // D = top x metric, scaled; a flagged identity operand gives the other.
    const _lt2dRows d = _lt2dScaledRows((top.row[0][3] & e.identity) ? e.metric
                                        : e.metricIdentity            ? top
                                        : _lt2dProductRows(top, e.metricValues, top.row[0][3] & e.metricFlags),
                                        e.scaling);
    _lt2dStoreRows(&g.deviceMatrix, d);
    g.deviceValid = 1;
    g.deviceInverseValid = 0;
    g.toleranceValid = 0;
    // R = D x the camera's LTM; D never carries the identity flag.
    const _lt2dRows r = (pCamera->flags & e.identity)
                            ? d
                            : _lt2dProductRows(d, _lt2dRowValues(_lt2dRowsOf(pCamera)), d.row[0][3] & pCamera->flags);
    _lt2dStoreRows(&g.ctmResult, r);
    return r;
}

// _lt2dCTMLeave after _lt2dLeafEnter with nothing run between that moves the
// stack: the entry's top is known.
inline void _lt2dLeafLeave(const _lt2dLeafEntry &e) {
    Lt2dGlobals &g = lt2dGlobals;
    g.ctmTop = e.top;
    g.deviceValid = g.toleranceValid = 0;
}

// Free-list block sizes, taken at the next Lt2dOpen.
void Lt2dTriVertSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
void Lt2dTriPolySetFreeListCreateParams(LwInt32 iEntriesPerBlock);
void Lt2dObjectSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
// The object record of the 2D scenes fits this entry size.
constexpr LwInt32 lt2dOBJECTRECORDSIZE = 256;
extern LwFreeList _lt2dObjectFreeList;
extern LwInt32 _lt2dObjectFreeListBlockSize;

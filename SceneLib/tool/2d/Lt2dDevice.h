// The 2D toolkit's start and end, its one global record, the 2D device (the
// camera, the metric rectangle, layer depth, flatness, pipeline flags) and the
// stack of current transformation matrices with its cached device matrix,
// inverse and flattening tolerance. Without a camera that has a raster the
// derived matrices are identity, the steps zero and the draws do nothing.
#pragma once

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

// Free-list block sizes, taken at the next Lt2dOpen.
void Lt2dTriVertSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
void Lt2dTriPolySetFreeListCreateParams(LwInt32 iEntriesPerBlock);
void Lt2dObjectSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
// The object record of the 2D scenes fits this entry size.
constexpr LwInt32 lt2dOBJECTRECORDSIZE = 256;
extern LwFreeList _lt2dObjectFreeList;
extern LwInt32 _lt2dObjectFreeListBlockSize;

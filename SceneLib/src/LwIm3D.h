// Immediate mode: 2D primitives and render states handed straight to the
// device, and 3D batches (a transform, draws out of it, an end) with a
// replaceable pipeline per primitive type kept in the Im3D module (0x40A).
// On the null device nothing is drawn: the 3D transform records its batch and
// answers null, the draws answer 0.
#pragma once

#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LxPipeline;

enum LwPrimitiveType : LwInt32 {
    PrimNAPrimitive = 0,
    PrimLineList = 1,
    PrimPolyLine = 2,
    PrimTriList = 3,
    PrimTriStrip = 4,
    PrimTriFan = 5,
    PrimPointList = 6,
};

// State 1 carries a raster pointer, every other state a 32-bit value.
enum LwRenderState : LwInt32 {
    lwRENDERSTATETEXTURERASTER = 1,
    lwRENDERSTATETEXTUREADDRESS = 2,
    lwRENDERSTATETEXTUREADDRESSU = 3,
    lwRENDERSTATETEXTUREADDRESSV = 4,
    lwRENDERSTATETEXTUREFILTER = 9,
    lwRENDERSTATESRCBLEND = 10,
    lwRENDERSTATEDESTBLEND = 11,
    lwRENDERSTATEBLENDENABLE = 12,
};

struct _LwNull2DVertex {
    float screenX, screenY;
    float screenZ;
    float red, green, blue, alpha;  // 0 to 255
    float u, v;
    float inverseCameraZ;
    float unused[2];
    float cameraZ;
};
static_assert(sizeof(_LwNull2DVertex) == 52, "thirteen floats");

// The 3D immediate-mode vertex (stride 36).
struct LwIm3DVertex {
    float x, y, z;
    LwUInt8 red, green, blue, alpha;
    float unused[3];
    float u, v;
};
static_assert(sizeof(LwIm3DVertex) == 36, "the transform's vertex stride");

constexpr LwInt32 lwIM3DSTRIDE = 36;
constexpr LwUInt32 lwIM3DMAXVERTICES = 65536;
constexpr LwInt32 lwIM3DNUMPRIMTYPES = 6;  // slots: tri list, fan, strip, line list, poly-line, points

struct LwIm3DTransformRecord {
    LwUInt16 vertexCount;  // a batch of 65536 keeps 0 here: batchVertices holds the real count
    void *vertexArray;     // null while no transform is open
    LwInt32 vertexStride;
    LwUInt32 transformFlags;
    LwMatrix *transformMatrix;
    LwUInt32 batchVertices;
};

struct LwIm3DRenderRecord {
    LxPipeline *renderPipeline;
    LwInt32 primitiveType;
    LwUInt16 *indexArray;
    LwInt32 drawCount;  // indices of an indexed draw, vertices otherwise
};

struct LwIm3DGlobals {
    LxPipeline *transformPipeline;
    LxPipeline *renderPipelines[lwIM3DNUMPRIMTYPES];
    LxPipeline *platformTransformPipeline;
    LxPipeline *platformRenderPipelines[lwIM3DNUMPRIMTYPES];
    LwIm3DTransformRecord transform;
    LwIm3DRenderRecord render;
};

extern LwInt32 _lwIm3DModule;
extern LwIm3DGlobals *_lwIm3DGlobals;

// 2D: each answers what the device's function of the same kind answers.
LwBool LwIm2DRenderLine(_LwNull2DVertex *pVertices, LwInt32 iNumVertices, LwInt32 iVert1, LwInt32 iVert2);
LwBool LwIm2DRenderTriangle(_LwNull2DVertex *pVertices, LwInt32 iNumVertices, LwInt32 iVert1, LwInt32 iVert2,
                            LwInt32 iVert3);
LwBool LwIm2DRenderPrimitive(LwPrimitiveType ePrimType, _LwNull2DVertex *pVertices, LwInt32 iNumVertices);
LwBool LwIm2DRenderIndexedPrimitive(LwPrimitiveType ePrimType, _LwNull2DVertex *pVertices, LwInt32 iNumVertices,
                                    LwUInt16 *pIndices, LwInt32 iNumIndices);
float LwIm2DGetNearScreenZ();
float LwIm2DGetFarScreenZ();

LwBool LwRenderStateSet(LwRenderState eState, void *pValue);  // the value travels in the pointer
LwBool LwRenderStateGet(LwRenderState eState, void *pValue);  // writes through pValue (a device may not)

// 3D.
void *LwIm3DTransform(void *pVertices, LwUInt32 uNumVertices, LwMatrix *pMatrix, LwUInt32 uFlags);
LwBool LwIm3DRenderPrimitive(LwPrimitiveType ePrimType);
LwBool LwIm3DRenderIndexedPrimitive(LwPrimitiveType ePrimType, LwUInt16 *pIndices, LwInt32 iNumIndices);
LwBool LwIm3DRenderTriangle(LwInt32 iVert1, LwInt32 iVert2, LwInt32 iVert3);
LwBool LwIm3DRenderLine(LwInt32 iVert1, LwInt32 iVert2);
LwBool LwIm3DEnd();  // 1 when a transform was open
LxPipeline *LwIm3DGetTransformPipeline();
LxPipeline *LwIm3DSetTransformPipeline(LxPipeline *pPipeline);  // null: the platform one
LxPipeline *LwIm3DGetRenderPipeline(LwPrimitiveType ePrimType);
LxPipeline *LwIm3DSetRenderPipeline(LxPipeline *pPipeline, LwPrimitiveType ePrimType);
LwIm3DTransformRecord *_lwIm3DGetPool();

void *_lwIm3DOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lwIm3DClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
LwBool _lwIm3DCreatePlatformTransformPipeline(LxPipeline **ppPipeline);
LwBool _lwIm3DCreatePlatformRenderPipelines(LxPipeline **ppPipelines);
void _lwIm3DDestroyPlatformTransformPipeline(LxPipeline **ppPipeline);
void _lwIm3DDestroyPlatformRenderPipelines(LxPipeline **ppPipelines);

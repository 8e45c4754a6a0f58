// The scene library's 4x3 matrix with its type flags: creation, products with
// identity shortcuts, inversion, orthonormalisation, rotations with combine
// modes, decomposition and the matrix chunk (type 13).
#pragma once

#include "SceneLib/src/plcore/LwVector.h"

#include "SceneLib/src/plcore/LwTypes.h"

struct LwStream;

enum : LwUInt32
{
    lwMATRIXTYPENORMAL = 0x1,       // every axis has unit length
    lwMATRIXTYPEORTHOGONAL = 0x2,   // the axes are mutually perpendicular
    lwMATRIXTYPEORTHONORMAL = 0x3,
    lwMATRIXINTERNALIDENTITY = 0x20000,
    lwMATRIXTYPEMASK = 0x20003,
};

enum : LwInt32
{
    lwCOMBINEREPLACE = 0,
    lwCOMBINEPRECONCAT = 1,
    lwCOMBINEPOSTCONCAT = 2,
};

// 64 bytes; maps row vectors: p' = p.x right + p.y up + p.z at + pos.
struct LwMatrixTag
{
    LwV3d right;
    LwUInt32 flags;
    LwV3d up;
    LwUInt32 pad1;
    LwV3d at;
    LwUInt32 pad2;
    LwV3d pos;
    LwUInt32 pad3;
};
using LwMatrix = LwMatrixTag;
static_assert(sizeof(LwMatrixTag) == 64, "the matrix record is 64 bytes");

struct LwMatrixTolerance
{
    float normal;
    float orthogonal;
    float identity;
};

// The matrix chunk's structure payload, 52 bytes.
struct LwMatrixChunkInfo
{
    LwV3d right;
    LwV3d up;
    LwV3d at;
    LwV3d pos;
    LwUInt32 type;
};
static_assert(sizeof(LwMatrixChunkInfo) == 52, "the matrix structure payload is 52 bytes");

using LwMatrixMultFn = void (*)(LwMatrixTag* out, const LwMatrixTag* a, const LwMatrixTag* b);

struct LwFreeList;

// Matrix module globals, kept in the engine record at `matrixModule`.
struct LwMatrixGlobals
{
    LwFreeList* m_pFreeList;
    LwUInt32 m_uOptimizations;
    LwMatrixMultFn m_pMultiply;
    LwMatrixTolerance m_tolerance;
};

extern LwInt32 matrixModule;

void* _lwMatrixOpen(void* instance, LwInt32 offset, LwInt32 size);
void* _lwMatrixClose(void* instance, LwInt32 offset, LwInt32 size);
LwInt32 LwMatrixSetFreeListCreateParams(LwInt32 entriesPerBlock);
LwInt32 _lwMatrixSetMultFn(LwMatrixMultFn function);   // null restores the default
LwInt32 _lwMatrixSetOptimizations(LwUInt32 flags);

LwInt32 LwEngineGetMatrixTolerances(LwMatrixTolerance* tolerance);
LwInt32 LwEngineSetMatrixTolerances(const LwMatrixTolerance* tolerance);

LwMatrix* LwMatrixCreate();                      // identity, flags 0x20003
LwInt32 LwMatrixDestroy(LwMatrix* matrix);
LwMatrix* LwMatrixCopy(LwMatrix* out, const LwMatrix* in);    // whole record, flags and pads
LwMatrix* LwMatrixSetIdentity(LwMatrix* matrix);
LwMatrix* LwMatrixUpdate(LwMatrix* matrix);      // no longer known orthonormal or identity
LwV3d* LwMatrixGetRight(LwMatrix* matrix);
LwV3d* LwMatrixGetUp(LwMatrix* matrix);
LwV3d* LwMatrixGetAt(LwMatrix* matrix);
LwV3d* LwMatrixGetPos(LwMatrix* matrix);

LwMatrix* LwMatrixMultiply(LwMatrix* out, const LwMatrix* a, const LwMatrix* b);   // a then b; out differs from both
LwMatrix* LwMatrixInvert(LwMatrix* out, const LwMatrix* in);                       // out differs from in
LwMatrix* LwMatrixOrthoNormalize(LwMatrix* out, const LwMatrix* in);               // out may be in
LwMatrix* LwMatrixOptimize(LwMatrix* matrix, const LwMatrixTolerance* tolerance);

// Each returns null, matrix untouched, for a combine other than 0, 1, 2.
LwMatrix* LwMatrixRotate(LwMatrix* matrix, const LwV3d* axis, float degrees, LwInt32 combine);
LwMatrix* LwMatrixRotateOneMinusCosineSine(LwMatrix* matrix, const LwV3d* unitAxis, LwInt32 combine,
                                           float oneMinusCosine, float sine);
LwMatrix* LwMatrixTranslate(LwMatrix* matrix, const LwV3d* translation, LwInt32 combine);
LwMatrix* LwMatrixScale(LwMatrix* matrix, const LwV3d* scale, LwInt32 combine);
LwMatrix* LwMatrixTransform(LwMatrix* matrix, const LwMatrix* other, LwInt32 combine);

const LwMatrix* LwMatrixQueryRotate(const LwMatrix* matrix, LwV3d* axis, float* degrees, LwV3d* centre);

float _lwMatrixDeterminant(const LwMatrix* matrix);
float _lwMatrixNormalError(const LwMatrix* matrix);
float _lwMatrixOrthogonalError(const LwMatrix* matrix);
float _lwMatrixIdentityError(const LwMatrix* matrix);

LwUInt32 LwMatrixStreamGetSize();                                   // 64
const LwMatrix* LwMatrixStreamWrite(const LwMatrix* matrix, LwStream* stream);
LwMatrix* LwMatrixStreamRead(LwStream* stream, LwMatrix* matrix);   // after the type-13 header; null matrix creates one
LwMatrixChunkInfo* LwMatrixChunkInfoRead(LwStream* stream, LwMatrixChunkInfo* info, LwInt32* size);

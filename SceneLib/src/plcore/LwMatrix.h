// The scene library's 4x3 matrix with its type flags: creation, products with
// identity shortcuts, inversion, orthonormalisation, rotations with combine
// modes, decomposition and the matrix chunk (type 13).
#pragma once

#include "SceneLib/src/plcore/LwVector.h"

#include "SceneLib/src/plcore/LwTypes.h"

#include <cstring>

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

// The default product (the module's m_pMultiply unless replaced), in line
// for the walks that multiply many. Four floats: a row (x, y, z) and the
// word after it in the record.
typedef float LwF32x4 __attribute__((vector_size(16)));
typedef LwUInt32 LwU32x4 __attribute__((vector_size(16)));

// Row i of a matrix record with the word that follows it.
inline LwF32x4 _lwMatrixRow(const LwMatrixTag* m, int i)
{
    LwF32x4 v;
    std::memcpy(&v, reinterpret_cast<const LwUInt8*>(m) + 16 * i, sizeof v);
    return v;
}

// Each row of out is a's row times b's axes (and b's position for the
// position row), computed four lanes at a time in the order of the scalar
// sums, so every product and sum is the same; the word after each row (the
// flags and padding) is not written.
inline void _lwMatrixDefaultMultiply(LwMatrixTag *__restrict out, const LwMatrixTag *__restrict a,
                                     const LwMatrixTag *__restrict b)
{
    // b's flag and padding words are cleared first: read as floats they may
    // be denormals, which arithmetic takes many times longer over.
    const LwU32x4 xyz = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    const LwF32x4 r = LwF32x4(LwU32x4(_lwMatrixRow(b, 0)) & xyz), u = LwF32x4(LwU32x4(_lwMatrixRow(b, 1)) & xyz),
                t = LwF32x4(LwU32x4(_lwMatrixRow(b, 2)) & xyz), p = LwF32x4(LwU32x4(_lwMatrixRow(b, 3)) & xyz);
    const LwV3d* aRows[4] = {&a->right, &a->up, &a->at, &a->pos};
    for (int i = 0; i < 4; ++i)
    {
        const LwV3d& v = *aRows[i];
        LwF32x4 sum = v.x * r + v.y * u;
        sum = sum + v.z * t;
        if (i == 3)
            sum = sum + p;
        std::memcpy(reinterpret_cast<LwUInt8*>(out) + 16 * i, &sum, 12);
    }
}

// The default product written whole: each row goes out with the word after
// it (flags for the first row, zero pads after) in one 16-byte store. The
// bytes are those of _lwMatrixDefaultMultiply followed by the flags and pads,
// but a matrix copied or multiplied right after is read back from the store
// buffer instead of stalling on a load that spans two smaller stores.
inline void _lwMatrixDefaultMultiplyWhole(LwMatrixTag *__restrict out, const LwMatrixTag *__restrict a,
                                          const LwMatrixTag *__restrict b, LwUInt32 uFlags)
{
    const LwU32x4 xyz = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    const LwF32x4 r = LwF32x4(LwU32x4(_lwMatrixRow(b, 0)) & xyz), u = LwF32x4(LwU32x4(_lwMatrixRow(b, 1)) & xyz),
                t = LwF32x4(LwU32x4(_lwMatrixRow(b, 2)) & xyz), p = LwF32x4(LwU32x4(_lwMatrixRow(b, 3)) & xyz);
    const LwV3d* aRows[4] = {&a->right, &a->up, &a->at, &a->pos};
    for (int i = 0; i < 4; ++i)
    {
        const LwV3d& v = *aRows[i];
        LwF32x4 sum = v.x * r + v.y * u;
        sum = sum + v.z * t;
        if (i == 3)
            sum = sum + p;
        const LwU32x4 word = {0, 0, 0, i == 0 ? uFlags : 0u};
        const LwU32x4 row = (LwU32x4(sum) & xyz) | word;
        std::memcpy(reinterpret_cast<LwUInt8*>(out) + 16 * i, &row, sizeof row);
    }
}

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
// The whole record, flags and pads; in line so hot walks pay no call.
inline LwMatrix* LwMatrixCopy(LwMatrix* out, const LwMatrix* in)
{
    std::memcpy(out, in, sizeof(LwMatrix));
    return out;
}
LwMatrix* LwMatrixSetIdentity(LwMatrix* matrix);
LwMatrix* LwMatrixUpdate(LwMatrix* matrix);      // no longer known orthonormal or identity
LwV3d* LwMatrixGetRight(LwMatrix* matrix);
LwV3d* LwMatrixGetUp(LwMatrix* matrix);
LwV3d* LwMatrixGetAt(LwMatrix* matrix);
LwV3d* LwMatrixGetPos(LwMatrix* matrix);

// The pad words of a computed matrix: written, so a result copied whole
// (Combine, a saved matrix) never carries undefined bytes.
inline void _lwMatrixClearPads(LwMatrix* m)
{
    m->pad1 = m->pad2 = m->pad3 = 0;
}

LwMatrix* LwMatrixMultiply(LwMatrix* out, const LwMatrix* a, const LwMatrix* b);   // a then b; out differs from both
// LwMatrixMultiply with the module's globals given: a walk that multiplies
// many matrices finds them once.
inline LwMatrix* _lwMatrixMultiplyWith(const LwMatrixGlobals* g, LwMatrix* out, const LwMatrix* a, const LwMatrix* b)
{
    if (a->flags & g->m_uOptimizations & lwMATRIXINTERNALIDENTITY)
        return LwMatrixCopy(out, b);
    if (b->flags & g->m_uOptimizations & lwMATRIXINTERNALIDENTITY)
        return LwMatrixCopy(out, a);
    if (g->m_pMultiply == _lwMatrixDefaultMultiply)
    {
        _lwMatrixDefaultMultiplyWhole(out, a, b, a->flags & b->flags);
        return out;
    }
    g->m_pMultiply(out, a, b);
    out->flags = a->flags & b->flags;
    _lwMatrixClearPads(out);
    return out;
}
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

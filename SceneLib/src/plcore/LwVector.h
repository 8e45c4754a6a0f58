// 2D and 3D vectors of the scene library and the table-driven square roots.
// The tables live in the vector module's globals: they exist from engine start
// to engine stop, and nothing here may be called outside that span.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LwV2d
{
    float x;
    float y;
};

struct LwV3d
{
    float x;
    float y;
    float z;
};

struct LwMatrixTag;

using LwVectorMultFn = LwV3d* (*)(LwV3d* out, const LwV3d* in, const LwMatrixTag* matrix);
using LwVectorMultsFn = LwV3d* (*)(LwV3d* out, const LwV3d* in, LwInt32 count, const LwMatrixTag* matrix);

// Vector module globals, kept in the engine record at `vectorModule`.
struct LwVectorGlobals
{
    LwUInt32* m_pSqrtTable;     // 4096 entries
    LwUInt32* m_pInvSqrtTable;  // 4096 entries
    LwVectorMultFn m_pMultPoint;
    LwVectorMultsFn m_pMultPoints;
    LwVectorMultFn m_pMultVector;
    LwVectorMultsFn m_pMultVectors;
};

extern LwInt32 vectorModule;

void* _lwVectorOpen(void* instance, LwInt32 offset, LwInt32 size);
void* _lwVectorClose(void* instance, LwInt32 offset, LwInt32 size);
LwInt32 _lwVectorSetMultFn(LwVectorMultFn point, LwVectorMultsFn points,
                           LwVectorMultFn direction, LwVectorMultsFn directions); // null restores a default

float _lwSqrt(float value);     // 0 for either zero; table lookup otherwise
float _lwInvSqrt(float value);  // 0 for either zero, which callers use to spot zero vectors

LwV3d* LwV3dAssign(LwV3d* out, const LwV3d* a);
LwV3d* LwV3dAdd(LwV3d* out, const LwV3d* a, const LwV3d* b);
LwV3d* LwV3dSub(LwV3d* out, const LwV3d* a, const LwV3d* b);                 // a - b
LwV3d* LwV3dScale(LwV3d* out, const LwV3d* a, float scale);
LwV3d* LwV3dIncrementScaled(LwV3d* out, const LwV3d* a, float scale);        // out += a * scale
LwV3d* LwV3dNegate(LwV3d* out, const LwV3d* a);
LwV3d* LwV3dCrossProduct(LwV3d* out, const LwV3d* a, const LwV3d* b);        // out must differ from a and b
float LwV3dDotProduct(const LwV3d* a, const LwV3d* b);
float LwV3dLength(const LwV3d* a);
float LwV3dNormalize(LwV3d* out, const LwV3d* a);                            // returns the length; zero records E_LW_ZEROLENGTH
LwV3d* _lwV3dNormalize(LwV3d* out, const LwV3d* a);                          // no check

LwV3d* LwV3dTransformPoint(LwV3d* out, const LwV3d* in, const LwMatrixTag* matrix);
LwV3d* LwV3dTransformVector(LwV3d* out, const LwV3d* in, const LwMatrixTag* matrix);
LwV3d* LwV3dTransformPoints(LwV3d* out, const LwV3d* in, LwInt32 count, const LwMatrixTag* matrix);
LwV3d* LwV3dTransformVectors(LwV3d* out, const LwV3d* in, LwInt32 count, const LwMatrixTag* matrix);

LwV2d* LwV2dAssign(LwV2d* out, const LwV2d* a);
LwV2d* LwV2dAdd(LwV2d* out, const LwV2d* a, const LwV2d* b);
LwV2d* LwV2dSub(LwV2d* out, const LwV2d* a, const LwV2d* b);
LwV2d* LwV2dScale(LwV2d* out, const LwV2d* a, float scale);
float LwV2dDotProduct(const LwV2d* a, const LwV2d* b);
float LwV2dLength(const LwV2d* a);
float LwV2dNormalize(LwV2d* out, const LwV2d* a);                            // returns the length
LwV2d* LwV2dPerp(LwV2d* out, const LwV2d* a);                                // (-a.y, a.x); out must differ from a
LwV2d* LwV2dLineNormal(LwV2d* out, const LwV2d* a, const LwV2d* b);          // unit (a.y - b.y, b.x - a.x)

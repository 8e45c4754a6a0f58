// Quaternions of the animation toolkit: stateless functions on a four-float
// value (x, y, z, w) standing for w + xi + yj + zk. Angles at the interface
// are in degrees. The arithmetic functions do not check their pointers.
#pragma once

#include "SceneLib/src/plcore/LwMatrix.h"

#include "SceneLib/src/plcore/LwTypes.h"

struct LtQuat
{
    LwV3d imaginaryPart;
    float realPart;
};
static_assert(sizeof(LtQuat) == 16, "a quaternion is four floats");

LtQuat* LtQuatInit(LtQuat* dst, float x, float y, float z, float w);
LtQuat* LtQuatAssign(LtQuat* dst, const LtQuat* src);
LtQuat* LtQuatAdd(LtQuat* dst, const LtQuat* a, const LtQuat* b);
LtQuat* LtQuatSub(LtQuat* dst, const LtQuat* a, const LtQuat* b);
LtQuat* LtQuatIncrement(LtQuat* dst, const LtQuat* src);
LtQuat* LtQuatIncrementRealPart(LtQuat* dst, const LtQuat* src, float s);
LtQuat* LtQuatDecrementRealPart(LtQuat* dst, const LtQuat* src, float s);
LtQuat* LtQuatNegate(LtQuat* dst, const LtQuat* src);
LtQuat* LtQuatConjugate(LtQuat* dst, const LtQuat* src);
LtQuat* LtQuatScale(LtQuat* dst, const LtQuat* src, float s);
float LtQuatModulusSquared(const LtQuat* q);
float LtQuatModulus(const LtQuat* q);
LtQuat* LtQuatMultiply(LtQuat* dst, const LtQuat* a, const LtQuat* b);   // a·b; dst must be neither a nor b
LtQuat* LtQuatReciprocal(LtQuat* dst, const LtQuat* src);                // dst untouched for a zero quaternion
LtQuat* LtQuatSquare(LtQuat* dst, const LtQuat* src);                    // dst may be src
LtQuat* LtQuatSquareRoot(LtQuat* dst, const LtQuat* src);

void LtQuatLog(LtQuat* dst, const LtQuat* src);
void LtQuatExp(LtQuat* dst, const LtQuat* src);
void LtQuatPow(LtQuat* dst, const LtQuat* src, float e);
void LtQuatUnitLog(LtQuat* dst, const LtQuat* src);
void LtQuatUnitExp(LtQuat* dst, const LtQuat* src);
void LtQuatUnitPow(LtQuat* dst, const LtQuat* src, float e);

LwInt32 LtQuatConvertFromMatrix(LtQuat* dst, const LwMatrixTag* matrix);   // 0 for a null pointer, no error
LwMatrixTag* LtQuatConvertToMatrix(const LtQuat* src, LwMatrixTag* matrix);
LwMatrixTag* LtQuatUnitConvertToMatrix(const LtQuat* src, LwMatrixTag* matrix);

// combine 0 replace, 1 old·r (applied before the old rotation), 2 r·old.
LtQuat* LtQuatRotate(LtQuat* dst, const LwV3d* axis, float degrees, LwInt32 combine);
const LtQuat* LtQuatQueryRotate(const LtQuat* src, LwV3d* axis, float* degrees);   // angle in 0..180
LwV3d* LtQuatTransformVectors(LwV3d* dst, const LwV3d* src, LwInt32 count, const LtQuat* q);   // no overlap

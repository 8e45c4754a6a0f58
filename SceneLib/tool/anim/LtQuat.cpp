// Quaternion arithmetic, logarithm, exponential and power, and conversions to
// and from rotation matrices. Square roots come from the vector module's
// tables, so results carry its small approximation error.
#include "SceneLib/tool/anim/LtQuat.h"

#include "SceneLib/src/LwEngine.h"

#include <cmath>

static float Dot3(const LwV3d& a, const LwV3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

LtQuat* LtQuatInit(LtQuat* dst, float x, float y, float z, float w)
{
    dst->imaginaryPart = {x, y, z};
    dst->realPart = w;
    return dst;
}

LtQuat* LtQuatAssign(LtQuat* dst, const LtQuat* src)
{
    *dst = *src;
    return dst;
}

LtQuat* LtQuatAdd(LtQuat* dst, const LtQuat* a, const LtQuat* b)
{
    LwV3dAdd(&dst->imaginaryPart, &a->imaginaryPart, &b->imaginaryPart);
    dst->realPart = a->realPart + b->realPart;
    return dst;
}

LtQuat* LtQuatSub(LtQuat* dst, const LtQuat* a, const LtQuat* b)
{
    LwV3dSub(&dst->imaginaryPart, &a->imaginaryPart, &b->imaginaryPart);
    dst->realPart = a->realPart - b->realPart;
    return dst;
}

// Passes dst as its own first operand, which works because each component of the sum depends on
// that same component alone.
LtQuat* LtQuatIncrement(LtQuat* dst, const LtQuat* src)
{
    return LtQuatAdd(dst, dst, src);
}

LtQuat* LtQuatIncrementRealPart(LtQuat* dst, const LtQuat* src, float s)
{
    dst->imaginaryPart = src->imaginaryPart;
    dst->realPart = src->realPart + s;
    return dst;
}

LtQuat* LtQuatDecrementRealPart(LtQuat* dst, const LtQuat* src, float s)
{
    dst->imaginaryPart = src->imaginaryPart;
    dst->realPart = src->realPart - s;
    return dst;
}

// Flips all four signs. For a unit quaternion the result stands for the same rotation, reached the
// other way round.
LtQuat* LtQuatNegate(LtQuat* dst, const LtQuat* src)
{
    LwV3dNegate(&dst->imaginaryPart, &src->imaginaryPart);
    dst->realPart = -src->realPart;
    return dst;
}

// For a unit quaternion this is also the inverse, so it undoes the rotation without the division
// in LtQuatReciprocal.
LtQuat* LtQuatConjugate(LtQuat* dst, const LtQuat* src)
{
    LwV3dNegate(&dst->imaginaryPart, &src->imaginaryPart);
    dst->realPart = src->realPart;
    return dst;
}

LtQuat* LtQuatScale(LtQuat* dst, const LtQuat* src, float s)
{
    LwV3dScale(&dst->imaginaryPart, &src->imaginaryPart, s);
    dst->realPart = src->realPart * s;
    return dst;
}

float LtQuatModulusSquared(const LtQuat* q)
{
    return Dot3(q->imaginaryPart, q->imaginaryPart) + q->realPart * q->realPart;
}

// Goes through the table square root, so even a unit quaternion may not give exactly 1.
float LtQuatModulus(const LtQuat* q)
{
    return _lwSqrt(LtQuatModulusSquared(q));
}

// With u and v the imaginary parts, the real part is aw·bw - u·v and the imaginary part is u×v +
// aw·v + bw·u. The cross product makes the order matter: i·j gives k, but j·i gives -k. The
// product is collected in a local, so both operands are read in full before dst is written.
LtQuat* LtQuatMultiply(LtQuat* dst, const LtQuat* a, const LtQuat* b)
{
    const LwV3d& u = a->imaginaryPart;
    const LwV3d& v = b->imaginaryPart;
    const float aw = a->realPart, bw = b->realPart;
    LtQuat r;
    r.realPart = aw * bw - (u.x * v.x + u.y * v.y + u.z * v.z);
    r.imaginaryPart.x = (u.y * v.z - v.y * u.z) + aw * v.x + bw * u.x;
    r.imaginaryPart.y = (u.z * v.x - v.z * u.x) + aw * v.y + bw * u.y;
    r.imaginaryPart.z = (u.x * v.y - u.y * v.x) + aw * v.z + bw * u.z;
    *dst = r;
    return dst;
}

LtQuat* LtQuatReciprocal(LtQuat* dst, const LtQuat* src)
{
    // The reciprocal is the conjugate divided by the squared length: a real 2 has n = 4 and gives
    // 2 / 4 = 0.5.
    float n = LtQuatModulusSquared(src);
    if (n > 0.0f)
    {
        float inv = 1.0f / n;
        LtQuatInit(dst, -src->imaginaryPart.x * inv, -src->imaginaryPart.y * inv,
                   -src->imaginaryPart.z * inv, src->realPart * inv);
    }
    return dst;
}

LtQuat* LtQuatSquare(LtQuat* dst, const LtQuat* src)
{
    const LwV3d u = src->imaginaryPart;
    const float w = src->realPart;
    dst->realPart = w * w - Dot3(u, u);
    LwV3dScale(&dst->imaginaryPart, &u, 2.0f * w);
    return dst;
}

// Half-angle form: the real part of the root is r = sqrt((|q| + w) / 2) and the imaginary part is
// u / (2r). Squaring gives back 2r·u / (2r) = u and r² - |u|² / (4r²) = w. For q = i, h is 0.5 and
// both r and the x part come to about 0.7071.
LtQuat* LtQuatSquareRoot(LtQuat* dst, const LtQuat* src)
{
    const float m = LtQuatModulus(src);
    const float w = src->realPart;
    const float h = (m + w) * 0.5f;
    if (h > 0.0f)
    {
        float r = _lwSqrt(h);
        LwV3d u;
        LwV3dScale(&u, &src->imaginaryPart, 0.5f / r);
        dst->imaginaryPart = u;
        dst->realPart = r;
    }
    else
    {
        // A real quaternion w <= 0: its roots are pure imaginary, (i·sqrt(-w))² = w.
        LtQuatInit(dst, _lwSqrt(-w), 0.0f, 0.0f, 0.0f);
    }
    return dst;
}

// Returns true, with the error recorded, when either pointer is null; callers then leave without
// writing to dst.
static bool NullArgs(const void* a, const void* b)
{
    if (a && b)
        return false;
    _lwErrorRecord(E_LW_NULLP);
    return true;
}

// atan2(s, w) / s, the scale that turns the imaginary part into the log's.
static float LogScale(const LtQuat* q)
{
    float s = _lwSqrt(Dot3(q->imaginaryPart, q->imaginaryPart));
    // s is not negative, so the angle lies in 0 to pi. Without an imaginary part there is no axis
    // to scale, and 0 avoids the division by zero.
    return s > 0.0f ? std::atan2(s, q->realPart) / s : 0.0f;
}

void LtQuatLog(LtQuat* dst, const LtQuat* src)
{
    if (NullArgs(dst, src))
        return;
    float k = LogScale(src);
    float n = LtQuatModulusSquared(src);
    LwV3dScale(&dst->imaginaryPart, &src->imaginaryPart, k);
    // Half the logarithm of the squared length is ln|q|, which saves a square root: length 2 gives
    // 0.5·ln 4 = 0.693. A zero quaternion gives minus infinity here.
    dst->realPart = 0.5f * std::log(n);
}

void LtQuatExp(LtQuat* dst, const LtQuat* src)
{
    if (NullArgs(dst, src))
        return;
    float e = std::exp(src->realPart);
    float s = _lwSqrt(Dot3(src->imaginaryPart, src->imaginaryPart));
    // sin(s) / s turns the imaginary part into a unit axis times sin(s). At s = 0 the vector is
    // zero as well, so a factor of 0 gives the right result.
    float k = s > 0.0f ? e * std::sin(s) / s : 0.0f;
    float c = e * std::cos(s);
    LwV3dScale(&dst->imaginaryPart, &src->imaginaryPart, k);
    dst->realPart = c;
}

// Log, scale by e and exp in one step, with the length handled apart as a = |q|^e. For 2k squared,
// a is 4, the angle pi/2 doubles to pi, and cos(pi) gives about -4.
void LtQuatPow(LtQuat* dst, const LtQuat* src, float e)
{
    if (NullArgs(dst, src))
        return;
    float n = LtQuatModulusSquared(src);
    float a = std::exp(0.5f * std::log(n) * e);
    LwV3d l;
    LwV3dScale(&l, &src->imaginaryPart, e * LogScale(src));
    float t = _lwSqrt(Dot3(l, l));
    float m = t > 0.0f ? a * std::sin(t) / t : 0.0f;
    LwV3dScale(&dst->imaginaryPart, &l, m);
    dst->realPart = a * std::cos(t);
}

// Assumes unit length, whose logarithm is 0, and so writes 0 as the real part. The angle comes
// from a ratio, so a different length would be ignored rather than reported.
void LtQuatUnitLog(LtQuat* dst, const LtQuat* src)
{
    if (NullArgs(dst, src))
        return;
    float k = LogScale(src);
    LwV3dScale(&dst->imaginaryPart, &src->imaginaryPart, k);
    dst->realPart = 0.0f;
}

// u is an axis times a half angle, and the result has unit length whatever the length of u. Both
// factors are computed before dst is written because u may be dst's own imaginary part.
static void UnitExp(LtQuat* dst, const LwV3d& u)
{
    float s = _lwSqrt(Dot3(u, u));
    float k = s > 0.0f ? std::sin(s) / s : 0.0f;
    float c = std::cos(s);
    LwV3dScale(&dst->imaginaryPart, &u, k);
    dst->realPart = c;
}

void LtQuatUnitExp(LtQuat* dst, const LtQuat* src)
{
    if (NullArgs(dst, src))
        return;
    UnitExp(dst, src->imaginaryPart);
}

// Scales the angle and keeps the axis. With e = 0.5, a 90 degree turn has its half angle cut from
// 45 to 22.5 degrees, which is a 45 degree turn.
void LtQuatUnitPow(LtQuat* dst, const LtQuat* src, float e)
{
    if (NullArgs(dst, src))
        return;
    LwV3d l;
    LwV3dScale(&l, &src->imaginaryPart, e * LogScale(src));
    UnitExp(dst, l);
}

// Expects a pure rotation in right, up and at; pos is not read. The largest usable component is
// taken from the diagonal by a square root and the others from sums or differences of mirrored
// elements, so the divisor never gets close to zero.
LwInt32 LtQuatConvertFromMatrix(LtQuat* dst, const LwMatrixTag* m)
{
    if (!dst || !m)
        return 0;
    const float rx = m->right.x, ry = m->right.y, rz = m->right.z;
    const float ux = m->up.x, uy = m->up.y, uz = m->up.z;
    const float ax = m->at.x, ay = m->at.y, az = m->at.z;
    const float trace = rx + uy + az;
    if (trace > 0.0f)
    {
        // For a rotation the trace is 4w² - 1, so s is 2w and exceeds 1 in this branch; k is then
        // 1 / (4w).
        float s = _lwSqrt(trace + 1.0f);
        float k = 0.5f / s;
        LtQuatInit(dst, (uz - ay) * k, (ax - rz) * k, (ry - ux) * k, 0.5f * s);
        return 1;
    }
    // A trace of 0 or less means that w is small, so the axis with the largest diagonal element
    // leads. A half turn about x has the diagonal 1, -1, -1, which picks axis 0 with s = 2, x = 1
    // and the rest 0.
    int axis = rx > uy ? (rx > az ? 0 : 2) : (uy > az ? 1 : 2);   // ties go to the later axis
    if (axis == 0)
    {
        float s = _lwSqrt(rx - (uy + az) + 1.0f);
        float k = 0.5f / s;
        LtQuatInit(dst, 0.5f * s, (ry + ux) * k, (rz + ax) * k, (uz - ay) * k);
    }
    else if (axis == 1)
    {
        float s = _lwSqrt(uy - (az + rx) + 1.0f);
        float k = 0.5f / s;
        LtQuatInit(dst, (ux + ry) * k, 0.5f * s, (uz + ay) * k, (ax - rz) * k);
    }
    else
    {
        float s = _lwSqrt(az - (rx + uy) + 1.0f);
        float k = 0.5f / s;
        LtQuatInit(dst, (rz + ax) * k, (uz + ay) * k, 0.5f * s, (ry - ux) * k);
    }
    return 1;
}

// s is 2 divided by the squared length of q. For 90 degrees about z, z and w are 0.7071 and s is
// 2, so right becomes (0, 1, 0). The whole matrix is overwritten: the position is cleared and the
// flags are replaced.
static LwMatrixTag* ToMatrix(const LtQuat* q, LwMatrixTag* m, float s)
{
    const float x = q->imaginaryPart.x, y = q->imaginaryPart.y, z = q->imaginaryPart.z, w = q->realPart;
    m->right = {1.0f - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y)};
    m->up = {s * (x * y - w * z), 1.0f - s * (z * z + x * x), s * (y * z + w * x)};
    m->at = {s * (x * z + w * y), s * (y * z - w * x), 1.0f - s * (y * y + x * x)};
    m->pos = {0.0f, 0.0f, 0.0f};
    m->flags = lwMATRIXTYPEORTHONORMAL;
    return m;
}

LwMatrixTag* LtQuatConvertToMatrix(const LtQuat* src, LwMatrixTag* matrix)
{
    // Dividing by the squared length lets q have any non-zero length: (0, 0, 2, 2) has s = 2 / 8
    // and gives the same quarter turn about z as its unit form.
    return ToMatrix(src, matrix, 2.0f / LtQuatModulusSquared(src));
}

LwMatrixTag* LtQuatUnitConvertToMatrix(const LtQuat* src, LwMatrixTag* matrix)
{
    // The caller must supply a unit quaternion. Any other length gives a scaled or skewed matrix
    // that is still flagged orthonormal.
    return ToMatrix(src, matrix, 2.0f);
}

LtQuat* LtQuatRotate(LtQuat* dst, const LwV3d* axis, float degrees, LwInt32 combine)
{
    if (NullArgs(dst, axis))
        return nullptr;
    if (combine < 0 || combine > 2)
    {
        _lwErrorRecord(E_LW_BADPARAM, "Invalid combination type");
        return nullptr;
    }
    // The factor is pi / 360, degrees to radians and halved at once, since a quaternion holds the
    // half angle: 90 degrees becomes 0.7854.
    float h = degrees * 0.008726646f;
    float sh = std::sin(h);
    float ch = std::cos(h);
    LtQuat r;
    LwV3dNormalize(&r.imaginaryPart, axis);
    LwV3dScale(&r.imaginaryPart, &r.imaginaryPart, sh);
    r.realPart = ch;
    if (combine == 0)
        return LtQuatAssign(dst, &r);
    // The copy keeps the contract of LtQuatMultiply, whose dst must not be one of its operands.
    LtQuat old = *dst;
    if (combine == 1)
        return LtQuatMultiply(dst, &old, &r);
    return LtQuatMultiply(dst, &r, &old);
}

const LtQuat* LtQuatQueryRotate(const LtQuat* src, LwV3d* axis, float* degrees)
{
    if (!src || !axis || !degrees)
    {
        _lwErrorRecord(E_LW_NULLP);
        return nullptr;
    }
    float s = _lwSqrt(Dot3(src->imaginaryPart, src->imaginaryPart));
    float r = s > 0.0f ? 1.0f / s : 0.0f;
    // This is the half angle, 0 to pi. Above pi / 2, where the real part is negative, the axis is
    // reversed and pi - h used, so the shorter turn is reported: a half angle of 120 degrees comes
    // out as 120 degrees about the opposite axis, not 240. An identity gives a zero axis and angle
    // 0.
    float h = std::atan2(s, src->realPart);
    float angle;
    if (h > 1.5707964f)
    {
        LwV3dScale(axis, &src->imaginaryPart, -r);
        angle = 3.14159265f - h;
    }
    else
    {
        LwV3dScale(axis, &src->imaginaryPart, r);
        angle = h;
    }
    *degrees = angle * 114.59155f;
    return src;
}

// Expands q·v·conjugate(q) into 2w(u×v) + 2(u·v)u + (w² - u·u)v, so no matrix is needed. Nothing
// is normalised, so a q that is not of unit length also scales the vectors by its squared length.
// A quarter turn about z takes (1, 0, 0) to (0, 1, 0), in agreement with ToMatrix.
LwV3d* LtQuatTransformVectors(LwV3d* dst, const LwV3d* src, LwInt32 count, const LtQuat* q)
{
    const LwV3d& u = q->imaginaryPart;
    const float w = q->realPart;
    // Depends on q alone, so it is computed once for all the vectors.
    const float c = w * w - Dot3(u, u);
    for (LwInt32 i = 0; i < count; ++i)
    {
        const LwV3d& v = src[i];
        LwV3d cross;
        LwV3dCrossProduct(&cross, &u, &v);
        float d = 2.0f * Dot3(u, v);
        dst[i].x = 2.0f * w * cross.x + d * u.x + c * v.x;
        dst[i].y = 2.0f * w * cross.y + d * u.y + c * v.y;
        dst[i].z = 2.0f * w * cross.z + d * u.z + c * v.z;
    }
    return dst;
}

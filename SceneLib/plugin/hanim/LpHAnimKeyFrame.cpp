// The standard keyframe scheme (rotation quaternion and translation per key):
// spherical interpolation with its own arc cosine and sine, so results are
// the same on every host, and the scheme's keyframe stream.
#include <bit>
#include <cstring>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/src/plcore/LwVector.h"

namespace {

// A prevFrame of none is written as this index: it names no keyframe, so the
// reader gives none back and a round trip is byte-identical.
constexpr LwInt32 lpHANIMNOPREV = -1;
// Eight reals and one index take 9 * 4 = 36 bytes in the stream, while the same key takes 40 in
// memory because prevFrame is a pointer there.
constexpr LwInt32 lpHANIMSTREAMKEYSIZE = 36;

// The two layouts differ: the rotation sits at byte 12 of a stored key but at byte 16 of an
// interpolated one, so each callback must use the cast that fits its argument.
LpHAnimKeyFrame *Key(void *p) { return static_cast<LpHAnimKeyFrame *>(p); }
LpHAnimInterpKeyFrame *IKey(void *p) { return static_cast<LpHAnimInterpKeyFrame *>(p); }

void Lerp(LwV3d *pOut, const LwV3d *pA, const LwV3d *pB, LwReal u) {
    pOut->x = pA->x + (pB->x - pA->x) * u;
    pOut->y = pA->y + (pB->y - pA->y) * u;
    pOut->z = pA->z + (pB->z - pA->z) * u;
}

// Equal key times would divide by zero: the earlier key holds then.
LwReal Fraction(LwReal fTime, LwReal fA, LwReal fB) { return fB != fA ? (fTime - fA) / (fB - fA) : 0.0f; }

}  // namespace

// The single-precision arc cosine of the freely distributable maths library,
// every square root taken by the table square root.
LwReal _lpHAnimAcos(LwReal x) {
    constexpr float one = 1.0f, pi = 3.1415925026e+00f, pio2_hi = 1.5707962513e+00f, pio2_lo = 7.5497894159e-08f,
                    pS0 = 1.6666667163e-01f, pS1 = -3.2556581497e-01f, pS2 = 2.0121252537e-01f,
                    pS3 = -4.0055535734e-02f, pS4 = 7.9153501429e-04f, pS5 = 3.4793309169e-05f,
                    qS1 = -2.4033949375e+00f, qS2 = 2.0209457874e+00f, qS3 = -6.8828397989e-01f,
                    qS4 = 7.7038154006e-02f;
    LwInt32 hx = std::bit_cast<LwInt32>(x);
    LwInt32 ix = hx & 0x7fffffff;
    // The bits are compared as integers, 0x3f800000 being 1.0f. A dot product that rounding pushed
    // just past 1 gives angle 0 here instead of the root of a negative number.
    if (ix >= 0x3f800000) {  // |x| >= 1
        return hx > 0 ? 0.0f : pi + 2.0f * pio2_lo;
    }
    auto ratio = [&](float z) {
        float p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
        float q = one + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
        return p / q;
    };
    if (ix < 0x3f000000) {  // |x| < 0.5
        if (ix <= 0x23000000) {
            return pio2_hi + pio2_lo;
        }
        float r = ratio(x * x);
        // The small terms are summed first, so that the low part of pi/2 is not lost in rounding
        // against the high part.
        return pio2_hi - (x - (pio2_lo - x * r));
    }
    if (hx < 0) {  // x < -0.5
        // Uses acos(x) = pi - 2 asin(sqrt((1 + x) / 2)), which keeps z at 0.25 or below, where the
        // ratio fits. For x = -0.5, z is 0.25 and s 0.5, giving pi - 2 * pi/6 = 2 pi/3.
        float z = (one + x) * 0.5f;
        float s = _lwSqrt(z);
        float w = ratio(z) * s - pio2_lo;
        return pi - 2.0f * (s + w);
    }
    float z = (one - x) * 0.5f;  // x > 0.5
    float s = _lwSqrt(z);
    // Clearing the low 12 bits of s makes df * df exact in single precision; c then restores the
    // part of the root that df dropped.
    float df = std::bit_cast<float>(std::bit_cast<LwInt32>(s) & LwInt32(0xfffff000));
    float c = (z - df * df) / (s + df);
    float w = ratio(z) * s + c;
    return 2.0f * (df + w);
}

LwReal _lpHAnimSin(LwReal x) {
    constexpr float S1 = -0.16666667f, S2 = 0.008333334f, S3 = -0.0001984127f, S4 = 2.7557314e-06f,
                    S5 = -2.505076e-08f, S6 = 1.589691e-10f;
    float x2 = x * x;
    return x + x * x2 * (S1 + x2 * (S2 + x2 * (S3 + x2 * (S4 + x2 * (S5 + x2 * S6)))));
}

void _lpHAnimSlerp(LtQuat *pOut, const LtQuat *pA, LtQuat *pB, LwReal u) {
    float c = pA->imaginaryPart.x * pB->imaginaryPart.x + pA->imaginaryPart.y * pB->imaginaryPart.y +
              pA->imaginaryPart.z * pB->imaginaryPart.z + pA->realPart * pB->realPart;
    // A quaternion and its negative are the same rotation, so flipping b takes the shorter arc.
    // The flip stays in the caller's data: an animation's stored keys can change sign while it
    // plays.
    if (c < 0.0f) {
        LtQuatNegate(pB, pB);
        c = -c;
    }
    float wA, wB;
    // Close to 1 the angle and its sine approach zero and the division below would lose its
    // precision. The linear weights are not renormalised: halfway at c = 0.999 the result has
    // length of about 0.99975.
    if (c >= 0.999f) {
        wA = 1.0f - u;
        wB = u;
    } else {
        float theta = _lpHAnimAcos(c);
        float s = _lpHAnimSin(theta);
        wA = _lpHAnimSin((1.0f - u) * theta) / s;
        wB = _lpHAnimSin(u * theta) / s;
    }
    pOut->imaginaryPart.x = wA * pA->imaginaryPart.x + wB * pB->imaginaryPart.x;
    pOut->imaginaryPart.y = wA * pA->imaginaryPart.y + wB * pB->imaginaryPart.y;
    pOut->imaginaryPart.z = wA * pA->imaginaryPart.z + wB * pB->imaginaryPart.z;
    pOut->realPart = wA * pA->realPart + wB * pB->realPart;
}

// Keys at times 1 and 3 sampled at 1.5 give u = 0.25. Only the pose of pOut is written; its from
// and to pointers are left as they are.
void LpHAnimKeyFrameInterpolate(void *pOut, void *pA, void *pB, LwReal fTime, void * /*pSchemeData*/) {
    LpHAnimKeyFrame *a = Key(pA), *b = Key(pB);
    LwReal u = Fraction(fTime, a->time, b->time);
    Lerp(&IKey(pOut)->translation, &a->translation, &b->translation, u);
    _lpHAnimSlerp(&IKey(pOut)->rotation, &a->rotation, &b->rotation, u);
}

void LpHAnimKeyFrameBlend(void *pOut, void *pIn1, void *pIn2, LwReal fAlpha) {
    LpHAnimInterpKeyFrame *a = IKey(pIn1), *b = IKey(pIn2);
    LwV3d t;
    Lerp(&t, &a->translation, &b->translation, fAlpha);
    LtQuat q;
    _lpHAnimSlerp(&q, &a->rotation, &b->rotation, fAlpha);
    IKey(pOut)->translation = t;  // out may be either input
    IKey(pOut)->rotation = q;
}

// The order of the inputs matters for the rotation, which is a quaternion product; the
// translations are summed without being rotated.
void LpHAnimKeyFrameAdd(void *pOut, void *pIn1, void *pIn2) {
    LpHAnimInterpKeyFrame *o = IKey(pOut), *a = IKey(pIn1), *b = IKey(pIn2);
    LtQuatMultiply(&o->rotation, &a->rotation, &b->rotation);
    LwV3dAdd(&o->translation, &a->translation, &b->translation);
}

// The position is set after the conversion, so the key's translation stands whatever the
// conversion leaves there.
void LpHAnimKeyFrameApply(void *pMatrix, void *pInterpolated) {
    auto *m = static_cast<LwMatrixTag *>(pMatrix);
    LtQuatUnitConvertToMatrix(&IKey(pInterpolated)->rotation, m);
    m->pos = IKey(pInterpolated)->translation;
}

// Makes a stored key relative to an interpolated reference, in place, so that LpHAnimKeyFrameAdd
// with the reference as first input restores it: a translation of 5 against 3 becomes 2, and 3 + 2
// is 5 again.
void LpHAnimKeyFrameMulRecip(void *pKeyFrame, void *pReference) {
    LpHAnimKeyFrame *k = Key(pKeyFrame);
    LpHAnimInterpKeyFrame *r = IKey(pReference);
    LtQuat inverse = {{0, 0, 0}, 1}, old = k->rotation;
    LtQuatReciprocal(&inverse, &r->rotation);
    LtQuatMultiply(&k->rotation, &inverse, &old);
    LwV3dSub(&k->translation, &k->translation, &r->translation);
}

LwInt32 LpHAnimKeyFrameStreamGetSize(const LtAnimAnimation *pAnimation) {
    return pAnimation->keyFrameCount * lpHANIMSTREAMKEYSIZE;
}

LtAnimAnimation *LpHAnimKeyFrameStreamRead(LwStream *pStream, LtAnimAnimation *pAnimation) {
    LwInt32 iCount = pAnimation->keyFrameCount;
    // An animation without keys still asks for one entry, so a null result can only mean that
    // memory ran out.
    auto *pPrev = static_cast<LwInt32 *>(LwMalloc(sizeof(LwInt32) * size_t(iCount ? iCount : 1), 0x1011E));
    if (!pPrev) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LwInt32) * size_t(iCount)));
        return nullptr;
    }
    bool bOk = true;
    for (LwInt32 i = 0; i < iCount && bOk; ++i) {
        LpHAnimKeyFrame *k = Key(_ltAnimKeyFrame(pAnimation, i));
        LwReal aReals[8];
        LwInt32 iPrev;
        bOk = LwStreamReadReal(pStream, aReals, sizeof aReals) && LwStreamReadInt32(pStream, &iPrev, 4);
        if (bOk) {
            k->time = aReals[0];
            LtQuatInit(&k->rotation, aReals[1], aReals[2], aReals[3], aReals[4]);
            k->translation = {aReals[5], aReals[6], aReals[7]};
            pPrev[i] = _ltAnimPrevIndexOfOffset(iPrev, LwInt32(sizeof(LpHAnimKeyFrame)));
        }
    }
    // Links are made only once all keys are read, since until then part of pPrev is unset. The
    // table is freed on success and failure alike.
    bOk = bOk && _ltAnimAnimationLinkKeyFrames(pAnimation, pPrev);
    LwFree(pPrev);
    return bOk ? pAnimation : nullptr;
}

LwBool LpHAnimKeyFrameStreamWrite(const LtAnimAnimation *pAnimation, LwStream *pStream) {
    for (LwInt32 i = 0; i < pAnimation->keyFrameCount; ++i) {
        const LpHAnimKeyFrame *k = Key(_ltAnimKeyFrame(pAnimation, i));
        LwReal aReals[8] = {k->time, k->rotation.imaginaryPart.x, k->rotation.imaginaryPart.y, k->rotation.imaginaryPart.z,
                            k->rotation.realPart, k->translation.x, k->translation.y, k->translation.z};
        LwInt32 iIndex = _ltAnimKeyFrameIndex(pAnimation, reinterpret_cast<const LtAnimKeyFrameBase *>(k->prevFrame));
        // The link is stored as a byte offset in 40-byte memory keys, not 36-byte stream keys:
        // index 3 is written as 120.
        LwInt32 iPrev = iIndex < 0 ? lpHANIMNOPREV : iIndex * LwInt32(sizeof(LpHAnimKeyFrame));
        if (!LwStreamWriteReal(pStream, aReals, 32) || !LwStreamWriteInt32(pStream, &iPrev, 4)) {
            return 0;
        }
    }
    return 1;
}

// Entries are positional. The two sizes, interpolated first and stored second, are both integers,
// so swapping them would still compile.
const LtAnimSchemeInfo lpHAnimStandardScheme = {
    1,
    LwInt32(sizeof(LpHAnimInterpKeyFrame)),
    LwInt32(sizeof(LpHAnimKeyFrame)),
    LpHAnimKeyFrameApply,
    LpHAnimKeyFrameBlend,
    LpHAnimKeyFrameInterpolate,
    LpHAnimKeyFrameAdd,
    LpHAnimKeyFrameMulRecip,
    LpHAnimKeyFrameStreamRead,
    LpHAnimKeyFrameStreamWrite,
    LpHAnimKeyFrameStreamGetSize,
    0,
};

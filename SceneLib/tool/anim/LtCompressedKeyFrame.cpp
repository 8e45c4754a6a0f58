// Compressed keyframes: the 16-bit float codes, interpolation into world
// units, reciprocal multiply in codes, and the scheme's keyframe stream.
#include "SceneLib/tool/anim/LtCompressedKeyFrame.h"

#include <bit>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

// Four bytes of time, seven 16-bit codes and four bytes for the previous key: 4 + 14 + 4.
constexpr LwInt32 ltCOMPRESSEDSTREAMKEYSIZE = 22;
constexpr LwInt32 ltCOMPRESSEDPREVSTRIDE = 24;  // the stream's prevFrame unit, not the key size
constexpr LwInt32 ltCOMPRESSEDNOPREV = -1;      // names no keyframe: a round trip gives none back

LtCompressedKeyFrame *KeyCompressedKeyFrame(void *p) { return static_cast<LtCompressedKeyFrame *>(p); }

// The code order is x, y, z, real part, the same as EncodeRotation writes.
void DecodeRotation(const LtCompressedKeyFrame *k, LtQuat *q) {
    LtQuatInit(q, _ltCompressedKeyFrameDecompressFloat(k->rotation[0]),
               _ltCompressedKeyFrameDecompressFloat(k->rotation[1]), _ltCompressedKeyFrameDecompressFloat(k->rotation[2]),
               _ltCompressedKeyFrameDecompressFloat(k->rotation[3]));
}

// Gives the values as stored, before the animation's scale and offset. A caller that wants world
// units has to apply those itself.
void DecodeTranslation(const LtCompressedKeyFrame *k, LwReal *t) {
    for (int c = 0; c < 3; ++c) {
        t[c] = _ltCompressedKeyFrameDecompressFloat(k->translation[c]);
    }
}

void EncodeRotation(LtCompressedKeyFrame *k, const LtQuat *q) {
    k->rotation[0] = LtCompressedKeyFrameCompressFloat(q->imaginaryPart.x);
    k->rotation[1] = LtCompressedKeyFrameCompressFloat(q->imaginaryPart.y);
    k->rotation[2] = LtCompressedKeyFrameCompressFloat(q->imaginaryPart.z);
    k->rotation[3] = LtCompressedKeyFrameCompressFloat(q->realPart);
}

// Interpolated frames use the hierarchy plug-in's standard form and only the keys are compressed.
// The entries are positional, so their order must match the fields of LtAnimSchemeInfo.
const LtAnimSchemeInfo s_scheme = {
    ltCOMPRESSEDSCHEMEID,
    LwInt32(sizeof(LpHAnimInterpKeyFrame)),
    LwInt32(sizeof(LtCompressedKeyFrame)),
    LtCompressedKeyFrameApply,
    LtCompressedKeyFrameBlend,
    LtCompressedKeyFrameInterpolate,
    LtCompressedKeyFrameAdd,
    LtCompressedKeyFrameMulRecip,
    LtCompressedKeyFrameStreamRead,
    LtCompressedKeyFrameStreamWrite,
    LtCompressedKeyFrameStreamGetSize,
    LwInt32(sizeof(LtCompressedKeyFrameCustomData)),
};

}  // namespace

// Has to run before a compressed animation is created or read, since an id that is not registered
// is refused.
LwBool LtCompressedKeyFrameRegister() { return LtAnimRegisterInterpolationScheme(&s_scheme); }

// A code is a sign bit, four exponent bits and eleven mantissa bits. 1.0 has exponent 127, which
// gives 15 << 11 = 0x7800, and -0.5 gives 0xF000.
LwUInt16 LtCompressedKeyFrameCompressFloat(LwReal x) {
    LwUInt32 v = std::bit_cast<LwUInt32>(x);
    LwUInt32 e = (v >> 23) & 0xFF;
    // Round to nearest, halves away from zero, by adding half a unit of the
    // kept 11-bit mantissa; not where the sum would leave the finite range.
    if ((v & 0x800) && e >= 13 && !(e >= 254 && (v & 0x7FF000) == 0x7FF000)) {
        // The added value has the sign of x and an exponent 12 lower, half of the last kept bit. 1
        // + 2^-12 becomes 1 + 2^-11 and gets code 0x7801.
        x += std::bit_cast<LwReal>((v & 0x80000000u) | ((e - 12) << 23));
        v = std::bit_cast<LwUInt32>(x);
    }
    v &= ~0xFFFu;
    // Read again because rounding can carry into the exponent: a value just under 2 becomes 2.0,
    // has exponent 128 and takes the largest code.
    e = (v >> 23) & 0xFF;
    LwUInt16 uSign = LwUInt16((v >> 16) & 0x8000);
    if (e >= 128) {
        return LwUInt16(uSign | 0x7FFF);  // |x| >= 2, infinities and NaN
    }
    if (e < 112) {
        return uSign;  // below 2^-15: zero
    }
    // The exponents 112 to 127 move down to 0 to 15. Exactly 2^-15 comes out with all magnitude
    // bits clear and so shares the code of zero.
    return LwUInt16(uSign | ((e - 112) << 11) | ((v >> 12) & 0x7FF));
}

LwReal _ltCompressedKeyFrameDecompressFloat(LwUInt16 uCode) {
    LwUInt32 uSign = LwUInt32(uCode & 0x8000) << 16;
    // Without this case a zero code would decode as 2^-15. The sign is kept, so 0x8000 gives minus
    // zero.
    if ((uCode & 0x7FFF) == 0) {
        return std::bit_cast<LwReal>(uSign);
    }
    LwUInt32 e = (uCode >> 11) & 0xF, m = uCode & 0x7FF;
    return std::bit_cast<LwReal>(uSign | ((e + 112) << 23) | (m << 12));
}

void LtCompressedKeyFrameApply(void *pMatrix, void *pInterpolated) { LpHAnimKeyFrameApply(pMatrix, pInterpolated); }

void LtCompressedKeyFrameBlend(void *pOut, void *pIn1, void *pIn2, LwReal fAlpha) {
    LpHAnimKeyFrameBlend(pOut, pIn1, pIn2, fAlpha);
}

void LtCompressedKeyFrameAdd(void *pOut, void *pIn1, void *pIn2) { LpHAnimKeyFrameAdd(pOut, pIn1, pIn2); }

// Interpolates the stored translations first and brings the result into world units after. With
// stored values 0 and 0.5, u = 0.5, scale 2 and offset 1, the result is 0.25 * 2 + 1 = 1.5. A time
// outside the two keys is not clamped here.
void LtCompressedKeyFrameInterpolate(void *pOut, void *pA, void *pB, LwReal fTime, void *pSchemeData) {
    const LtCompressedKeyFrame *a = KeyCompressedKeyFrame(pA), *b = KeyCompressedKeyFrame(pB);
    const auto *d = static_cast<const LtCompressedKeyFrameCustomData *>(pSchemeData);
    auto *o = static_cast<LpHAnimInterpKeyFrame *>(pOut);
    // Equal key times would divide by zero: the earlier key holds then.
    LwReal u = b->time != a->time ? (fTime - a->time) / (b->time - a->time) : 0.0f;
    LwReal ta[3], tb[3];
    DecodeTranslation(a, ta);
    DecodeTranslation(b, tb);
    o->translation.x = (ta[0] + (tb[0] - ta[0]) * u) * d->scale.x + d->offset.x;
    o->translation.y = (ta[1] + (tb[1] - ta[1]) * u) * d->scale.y + d->offset.y;
    o->translation.z = (ta[2] + (tb[2] - ta[2]) * u) * d->scale.z + d->offset.z;
    LtQuat qa, qb;
    DecodeRotation(a, &qa);
    DecodeRotation(b, &qb);  // a decoded copy: the keyframe keeps its sign
    _lpHAnimSlerp(&o->rotation, &qa, &qb, u);
}

// Makes the key relative to the reference: the rotation becomes the reference's inverse times the
// key's, and the translation their difference. A key equal to its reference ends near the identity
// with zero translation. Time and previous key stay as they are.
void LtCompressedKeyFrameMulRecip(void *pKeyFrame, void *pReference) {
    LtCompressedKeyFrame *k = KeyCompressedKeyFrame(pKeyFrame);
    const LtCompressedKeyFrame *r = KeyCompressedKeyFrame(pReference);
    LtQuat qr, qk, inverse = {{0, 0, 0}, 1}, q;
    DecodeRotation(r, &qr);
    DecodeRotation(k, &qk);
    LtQuatReciprocal(&inverse, &qr);  // a zero reference has none: identity stands in
    LtQuatMultiply(&q, &inverse, &qk);
    EncodeRotation(k, &q);
    // The difference is taken in stored units, where the shared offset cancels out. It is coded
    // again, so a difference of 2 or more is held at the largest code.
    LwReal tk[3], tr[3];
    DecodeTranslation(k, tk);
    DecodeTranslation(r, tr);
    for (int c = 0; c < 3; ++c) {
        k->translation[c] = LtCompressedKeyFrameCompressFloat(tk[c] - tr[c]);
    }
}

// Undoes the world-unit step of the interpolation: world 1.5 with offset 1 and scale 2 is stored
// as 0.25. The result belongs to no sequence, so it gets time 0 and no previous key.
void _ltCompressedKeyFrameFromInterpolated(LtCompressedKeyFrame *pOut, const void *pInterpolated,
                                           const void *pSchemeData) {
    const auto *i = static_cast<const LpHAnimInterpKeyFrame *>(pInterpolated);
    const auto *d = static_cast<const LtCompressedKeyFrameCustomData *>(pSchemeData);
    pOut->prevFrame = nullptr;
    pOut->time = 0.0f;
    EncodeRotation(pOut, &i->rotation);
    const LwReal aWorld[3] = {i->translation.x, i->translation.y, i->translation.z}, aOffset[3] = {d->offset.x, d->offset.y, d->offset.z},
                 aScale[3] = {d->scale.x, d->scale.y, d->scale.z};
    for (int c = 0; c < 3; ++c) {
        // An axis with zero scale decodes to its offset whatever the code is, so 0 is stored
        // instead of dividing by zero.
        LwReal fNormal = aScale[c] != 0.0f ? (aWorld[c] - aOffset[c]) / aScale[c] : 0.0f;
        pOut->translation[c] = LtCompressedKeyFrameCompressFloat(fNormal);
    }
}

// Must agree with the bytes StreamWrite puts out: 22 for each key, then the offset and scale once
// at the end.
LwInt32 LtCompressedKeyFrameStreamGetSize(const LtAnimAnimation *pAnimation) {
    return ltCOMPRESSEDSTREAMKEYSIZE * pAnimation->keyFrameCount + LwInt32(sizeof(LtCompressedKeyFrameCustomData));
}

// Fills the keys of an animation that already has its key count and scheme data. On failure it
// returns null without destroying the animation, which stays with the caller.
LtAnimAnimation *LtCompressedKeyFrameStreamRead(LwStream *pStream, LtAnimAnimation *pAnimation) {
    LwInt32 iCount = pAnimation->keyFrameCount;
    // Room for at least one entry, so an animation without keys does not ask for zero bytes and
    // null means only a failed allocation.
    auto *pPrev = static_cast<LwInt32 *>(LwMalloc(sizeof(LwInt32) * size_t(iCount ? iCount : 1), 0x1001B));
    if (!pPrev) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LwInt32) * size_t(iCount)));
        return nullptr;
    }
    bool bOk = true;
    for (LwInt32 i = 0; i < iCount && bOk; ++i) {
        LtCompressedKeyFrame *k = KeyCompressedKeyFrame(_ltAnimKeyFrame(pAnimation, i));
        LwInt16 aCodes[7];
        LwInt32 iPrev;
        bOk = LwStreamReadReal(pStream, &k->time, 4) && LwStreamReadInt16(pStream, aCodes, sizeof aCodes) &&
              LwStreamReadInt32(pStream, &iPrev, 4);
        if (bOk) {
            for (int c = 0; c < 4; ++c) {
                k->rotation[c] = LwUInt16(aCodes[c]);
            }
            for (int c = 0; c < 3; ++c) {
                k->translation[c] = LwUInt16(aCodes[4 + c]);
            }
            // A key at time 0 starts a node, so its stored link is ignored. For other keys the
            // offset counts in steps of 24: 48 names key 2.
            pPrev[i] = k->time == 0.0f ? -1 : _ltAnimPrevIndexOfOffset(iPrev, ltCOMPRESSEDPREVSTRIDE);
        }
    }
    auto *d = static_cast<LtCompressedKeyFrameCustomData *>(pAnimation->schemeData);
    LwReal aData[6];
    // The links are made only once all keys and the trailing data have been read, so a short
    // stream never gets that far.
    bOk = bOk && LwStreamReadReal(pStream, aData, sizeof aData) && _ltAnimAnimationLinkKeyFrames(pAnimation, pPrev);
    LwFree(pPrev);
    if (!bOk) {
        return nullptr;
    }
    d->offset = {aData[0], aData[1], aData[2]};
    d->scale = {aData[3], aData[4], aData[5]};
    return pAnimation;
}

// Stops at the first write that fails and returns 0; the keys written before it remain in the
// stream.
LwBool LtCompressedKeyFrameStreamWrite(const LtAnimAnimation *pAnimation, LwStream *pStream) {
    for (LwInt32 i = 0; i < pAnimation->keyFrameCount; ++i) {
        const LtCompressedKeyFrame *k = KeyCompressedKeyFrame(_ltAnimKeyFrame(pAnimation, i));
        LwInt16 aCodes[7];
        for (int c = 0; c < 4; ++c) {
            aCodes[c] = LwInt16(k->rotation[c]);
        }
        for (int c = 0; c < 3; ++c) {
            aCodes[4 + c] = LwInt16(k->translation[c]);
        }
        // Turns the pointer into a key index, negative when there is no previous key. Key 2 is
        // stored as 48, which the reader divides back.
        LwInt32 iIndex = _ltAnimKeyFrameIndex(pAnimation, k->prevFrame);
        LwInt32 iPrev = iIndex < 0 ? ltCOMPRESSEDNOPREV : iIndex * ltCOMPRESSEDPREVSTRIDE;
        if (!LwStreamWriteReal(pStream, &k->time, 4) || !LwStreamWriteInt16(pStream, aCodes, sizeof aCodes) ||
            !LwStreamWriteInt32(pStream, &iPrev, 4)) {
            return 0;
        }
    }
    const auto *d = static_cast<const LtCompressedKeyFrameCustomData *>(pAnimation->schemeData);
    // Offset before scale, the order in which the reader takes them.
    LwReal aData[6] = {d->offset.x, d->offset.y, d->offset.z, d->scale.x, d->scale.y, d->scale.z};
    return LwStreamWriteReal(pStream, aData, sizeof aData) ? 1 : 0;
}

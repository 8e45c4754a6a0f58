// Compressed keyframes: interpolation scheme 2, each key's rotation and
// translation held as 16-bit float codes, translations normalised by an
// offset and a scale kept as the animation's scheme data. Interpolates into
// the standard scheme's interpolated keyframe, in world units.
#pragma once

#include "SceneLib/src/plcore/LwVector.h"
#include "SceneLib/tool/anim/LtAnim.h"

constexpr LwInt32 ltCOMPRESSEDSCHEMEID = 2;

struct LtCompressedKeyFrame {
    LtAnimKeyFrameBase *prevFrame;
    LwReal time;
    LwUInt16 rotation[4];     // x, y, z, w
    LwUInt16 translation[3];  // normalised: code value x scale + offset
};
static_assert(sizeof(LtCompressedKeyFrame) == 32, "a compressed keyframe is 32 bytes");

// The scheme data of each animation.
struct LtCompressedKeyFrameCustomData {
    LwV3d offset;
    LwV3d scale;
};
static_assert(sizeof(LtCompressedKeyFrameCustomData) == 24, "the scheme data is 24 bytes");

LwBool LtCompressedKeyFrameRegister();
LwUInt16 LtCompressedKeyFrameCompressFloat(LwReal x);
LwReal _ltCompressedKeyFrameDecompressFloat(LwUInt16 uCode);
void LtCompressedKeyFrameApply(void *pMatrix, void *pInterpolated);
void LtCompressedKeyFrameBlend(void *pOut, void *pIn1, void *pIn2, LwReal fAlpha);
void LtCompressedKeyFrameAdd(void *pOut, void *pIn1, void *pIn2);
void LtCompressedKeyFrameInterpolate(void *pOut, void *pA, void *pB, LwReal fTime, void *pSchemeData);
void LtCompressedKeyFrameMulRecip(void *pKeyFrame, void *pReference);  // the reference is a compressed keyframe
LtAnimAnimation *LtCompressedKeyFrameStreamRead(LwStream *pStream, LtAnimAnimation *pAnimation);
LwBool LtCompressedKeyFrameStreamWrite(const LtAnimAnimation *pAnimation, LwStream *pStream);
LwInt32 LtCompressedKeyFrameStreamGetSize(const LtAnimAnimation *pAnimation);

// A pose in world units (an interpolated keyframe) as a compressed keyframe of
// the animation whose scheme data is given: the reference delta animations
// are made against.
void _ltCompressedKeyFrameFromInterpolated(LtCompressedKeyFrame *pOut, const void *pInterpolated,
                                           const void *pSchemeData);

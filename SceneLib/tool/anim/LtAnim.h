// The animation toolkit: keyframe animations of any number of nodes played
// through interpolators, with everything that depends on the keyframe format
// left to registered interpolation schemes (at most 16). The toolkit never
// looks inside a keyframe past its head.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LwStream;
struct LtAnimAnimation;
struct LtAnimInterpolator;

constexpr LwUInt32 lwID_ANIMANIMATION = 0x1B;
constexpr LwUInt32 lwID_ANIMTOOLKIT = 0x1B7;
constexpr LwInt32 ltANIMMAXSCHEMES = 16;
constexpr LwInt32 ltANIMSTREAMVERSION = 0x101;

// The head of every keyframe.
struct LtAnimKeyFrameBase {
    LtAnimKeyFrameBase *prevFrame;  // the node's previous keyframe; null for its first
    LwReal time;
};

// The head of every interpolated keyframe.
struct LtAnimInterpFrameHeader {
    LtAnimKeyFrameBase *fromKeyFrame;
    LtAnimKeyFrameBase *toKeyFrame;
};

typedef void (*LtAnimKeyFrameApplyCallBack)(void *pResult, void *pInterpolated);
typedef void (*LtAnimKeyFrameBlendCallBack)(void *pOut, void *pIn1, void *pIn2, LwReal fAlpha);
typedef void (*LtAnimKeyFrameInterpolateCallBack)(void *pOut, void *pA, void *pB, LwReal fTime, void *pSchemeData);
typedef void (*LtAnimKeyFrameAddCallBack)(void *pOut, void *pIn1, void *pIn2);
typedef void (*LtAnimKeyFrameMulRecipCallBack)(void *pKeyFrame, void *pReference);
typedef LtAnimAnimation *(*LtAnimKeyFrameStreamReadCallBack)(LwStream *pStream, LtAnimAnimation *pAnimation);
typedef LwBool (*LtAnimKeyFrameStreamWriteCallBack)(const LtAnimAnimation *pAnimation, LwStream *pStream);
typedef LwInt32 (*LtAnimKeyFrameStreamGetSizeCallBack)(const LtAnimAnimation *pAnimation);
typedef LtAnimInterpolator *(*LtAnimCallBack)(LtAnimInterpolator *pInterpolator, void *pData);

struct LtAnimSchemeInfo {
    LwInt32 schemeId;
    LwInt32 interpolatedSize;
    LwInt32 keyFrameSize;
    LtAnimKeyFrameApplyCallBack applyCallBack;
    LtAnimKeyFrameBlendCallBack blendCallBack;
    LtAnimKeyFrameInterpolateCallBack interpolateCallBack;
    LtAnimKeyFrameAddCallBack addCallBack;
    LtAnimKeyFrameMulRecipCallBack mulRecipCallBack;
    LtAnimKeyFrameStreamReadCallBack keyFrameStreamReadCB;
    LtAnimKeyFrameStreamWriteCallBack keyFramesWriteCallBack;
    LtAnimKeyFrameStreamGetSizeCallBack keyFramesSizeCallBack;
    LwInt32 schemeDataSize;
};

extern LtAnimSchemeInfo LtAnimInterpolatorInfoBlock[ltANIMMAXSCHEMES];
extern LwInt32 LtAnimInterpolatorInfoBlockNumEntries;

// One allocation: the record, the keyframes, the scheme data.
struct LtAnimAnimation {
    LtAnimSchemeInfo *schemeInfo;
    LwInt32 keyFrameCount;
    LwInt32 flags;
    LwReal duration;
    void *keyFrames;
    void *schemeData;  // null when the scheme keeps none
};

// One allocation: the record, then nodeCount x maxInterpolatedSize bytes.
struct LtAnimInterpolator {
    LtAnimAnimation *activeAnim;
    LwReal currentTime;
    void *nextKeyFrame;  // null: the next advance restarts from the beginning
    LtAnimCallBack animCallBack;
    void *animCallBackData;
    LwReal callBackTime;  // -1: none
    LtAnimCallBack loopCallBack;
    void *loopCallBackData;
    LwInt32 maxInterpolatedSize;
    LwInt32 interpolatedSize;
    LwInt32 keyFrameSize;
    LwInt32 nodeCount;
    LwInt32 isSub;
    LwInt32 parentOffset;
    LtAnimInterpolator *parentInterpolator;
    LtAnimKeyFrameApplyCallBack applyCallBack;
    LtAnimKeyFrameBlendCallBack blendCallBack;
    LtAnimKeyFrameInterpolateCallBack interpolateCallBack;
    LtAnimKeyFrameAddCallBack addCallBack;
};

// Node i's interpolated keyframe.
inline void *_ltAnimInterpolatorFrame(const LtAnimInterpolator *pI, LwInt32 i) {
    return reinterpret_cast<LwUInt8 *>(const_cast<LtAnimInterpolator *>(pI) + 1) + ptrdiff_t(i) * pI->interpolatedSize;
}
// Keyframe i of an animation.
inline void *_ltAnimKeyFrame(const LtAnimAnimation *pA, LwInt32 i) {
    return static_cast<LwUInt8 *>(pA->keyFrames) + ptrdiff_t(i) * pA->schemeInfo->keyFrameSize;
}

LwBool LtAnimInitialize();
void LtAnimAnimationFreeListCreateParams(LwInt32 iEntriesPerBlock);
LwBool LtAnimRegisterInterpolationScheme(const LtAnimSchemeInfo *pInfo);
LtAnimSchemeInfo *LtAnimGetInterpolatorInfo(LwInt32 iSchemeId);

LtAnimAnimation *LtAnimAnimationCreate(LwInt32 iSchemeId, LwInt32 iNumFrames, LwInt32 iFlags, LwReal fDuration);
LtAnimAnimation *LtAnimAnimationCreate2(LwInt32 iSchemeId, LwInt32 iNumFrames, LwInt32 iReserved, LwInt32 iFlags,
                                        LwReal fDuration);
LwBool LtAnimAnimationDestroy(LtAnimAnimation *pAnimation);
LwInt32 LtAnimAnimationGetTypeID(const LtAnimAnimation *pAnimation);
LwInt32 LtAnimAnimationGetNumNodes(const LtAnimAnimation *pAnimation);
LwUInt32 LtAnimAnimationStreamGetSize(const LtAnimAnimation *pAnimation);
LtAnimAnimation *LtAnimAnimationStreamRead(LwStream *pStream);  // after the type-0x1B header
LwBool LtAnimAnimationStreamWrite(const LtAnimAnimation *pAnimation, LwStream *pStream);
LtAnimAnimation *LtAnimAnimationRead(const LwChar *pFileName);
LwBool LtAnimAnimationWrite(const LtAnimAnimation *pAnimation, const LwChar *pFileName);
LwBool LtAnimAnimationMakeDelta(LtAnimAnimation *pAnimation, LwInt32 iNumNodes, LwReal fTime);

// For the schemes' stream readers: pPrevIndex[i] is keyframe i's stored
// previous-keyframe index (negative: none). Links the prevFrame fields: the
// first n keyframes (n found as LtAnimAnimationGetNumNodes does) get none,
// every later one must name an earlier keyframe. False, nothing linked, otherwise.
LwBool _ltAnimAnimationLinkKeyFrames(LtAnimAnimation *pAnimation, const LwInt32 *pPrevIndex);
// A stored previous-keyframe offset (iUnit bytes per keyframe) as such an
// index: negative names none. An offset between two keyframes names none
// either, so a keyframe whose link it is gets refused rather than linked to
// the keyframe below it (a rewrite would not give the stored offset back).
LwInt32 _ltAnimPrevIndexOfOffset(LwInt32 iOffset, LwInt32 iUnit);
// The stored index of a keyframe's prevFrame: -1 for none.
LwInt32 _ltAnimKeyFrameIndex(const LtAnimAnimation *pAnimation, const LtAnimKeyFrameBase *pKeyFrame);

LtAnimInterpolator *LtAnimInterpolatorCreate(LwInt32 iNumNodes, LwInt32 iMaxInterpolatedSize);
LwBool LtAnimInterpolatorDestroy(LtAnimInterpolator *pInterpolator);
// False, the interpolator unchanged, when the animation cannot be played by it
// (too few keyframes for its nodes, keyframes too large, a duration that is not positive).
LwBool LtAnimInterpolatorSetCurrentAnim(LtAnimInterpolator *pInterpolator, LtAnimAnimation *pAnimation);
LtAnimAnimation *LtAnimInterpolatorGetCurrentAnim(const LtAnimInterpolator *pInterpolator);
LwBool LtAnimInterpolatorSetKeyFrameCallBacks(LtAnimInterpolator *pInterpolator, LwInt32 iSchemeId);
void LtAnimInterpolatorSetAnimCallBack(LtAnimInterpolator *pInterpolator, LtAnimCallBack fpCallBack, LwReal fTime,
                                       void *pData);
void LtAnimInterpolatorSetAnimLoopCallBack(LtAnimInterpolator *pInterpolator, LtAnimCallBack fpCallBack, void *pData);
// False, nothing copied, when the source holds fewer keyframe bytes than the destination takes.
LwBool LtAnimInterpolatorCopy(LtAnimInterpolator *pDst, const LtAnimInterpolator *pSrc);
// The time calls do nothing on an interpolator without an animation, nor for
// a step (or a time to set) that is not finite.
LwBool LtAnimInterpolatorAddAnimTime(LtAnimInterpolator *pInterpolator, LwReal fTime);
LwBool LtAnimInterpolatorSubAnimTime(LtAnimInterpolator *pInterpolator, LwReal fTime);
LwBool LtAnimInterpolatorSetCurrentTime(LtAnimInterpolator *pInterpolator, LwReal fTime);

void LtAnimKeyFrameApply(LtAnimInterpolator *pI, void *pResult, void *pInterpolated);
void LtAnimKeyFrameInterpolate(LtAnimInterpolator *pI, void *pOut, void *pA, void *pB, LwReal fTime);
void LtAnimKeyFrameBlend(LtAnimInterpolator *pI, void *pOut, void *pIn1, void *pIn2, LwReal fAlpha);
void LtAnimKeyFrameAddTogether(LtAnimInterpolator *pI, void *pOut, void *pIn1, void *pIn2);

LwBool LtAnimInterpolatorBlend(LtAnimInterpolator *pOut, LtAnimInterpolator *pIn1, LtAnimInterpolator *pIn2,
                               LwReal fAlpha);
LwBool LtAnimInterpolatorAddTogether(LtAnimInterpolator *pOut, LtAnimInterpolator *pIn1, LtAnimInterpolator *pIn2);
LtAnimInterpolator *LtAnimInterpolatorCreateSubInterpolator(LtAnimInterpolator *pParent, LwInt32 iFirstNode,
                                                            LwInt32 iNumNodes, LwInt32 iMaxInterpolatedSize);
LwBool LtAnimInterpolatorBlendSubInterpolator(LtAnimInterpolator *pOut, LtAnimInterpolator *pIn1,
                                              LtAnimInterpolator *pIn2, LwReal fAlpha);
LwBool LtAnimInterpolatorAddSubInterpolator(LtAnimInterpolator *pOut, LtAnimInterpolator *pMain,
                                            LtAnimInterpolator *pSub);

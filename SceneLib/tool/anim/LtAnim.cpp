// The animation toolkit: the scheme registry, animations and their chunk,
// interpolators moving forward and back in time, and sub-interpolators.
// Animations come from files: their keyframe links are checked once when
// read, so playing never follows a link outside the keyframe array.
#include "SceneLib/tool/anim/LtAnim.h"

#include <cmath>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/anim/LtCompressedKeyFrame.h"

// Plays keyframed animations whose format is known only to registered schemes. A scheme is first
// copied into a fixed table; an animation points at its table entry, and an interpolator takes its
// sizes and callbacks from that entry when it is given the animation. Advancing walks the keyframe
// array with a cursor and gives nodes new from and to keyframes, while stepping back follows the
// prevFrame links and drops the cursor. Blending and adding then combine the interpolated frames
// of several interpolators, where a sub-interpolator covers a run of its parent's nodes.
LtAnimSchemeInfo LtAnimInterpolatorInfoBlock[ltANIMMAXSCHEMES];
// Only entries below this count are live. Setting it to 0 empties the table without touching the
// entries.
LwInt32 LtAnimInterpolatorInfoBlockNumEntries = 0;

namespace {

LwInt32 _ltAnimAnimationFreeListBlockSize = 128;

// Past this many durations in one step, the wrap is reduced with fmodf
// rather than counted out one duration at a time.
constexpr LwReal ltANIMMAXWRAPS = 1024.0f;

void *AnimOpen(void *pInstance, LwInt32, LwInt32) { return pInstance; }

// Emptying the table at close lets the next start register the same scheme ids, which would
// otherwise be refused as duplicates.
void *AnimClose(void *pInstance, LwInt32, LwInt32) {
    LtAnimInterpolatorInfoBlockNumEntries = 0;
    return pInstance;
}

LtAnimKeyFrameBase *Base(void *p) { return static_cast<LtAnimKeyFrameBase *>(p); }
LtAnimInterpFrameHeader *Header(void *p) { return static_cast<LtAnimInterpFrameHeader *>(p); }

bool PlayableDuration(LwReal f) { return f > 0.0f; }  // NaN fails too

// A step of no finite length has no time to land on: taken, it would leave a
// current time that no later step or set could bring back.
bool FiniteStep(LwReal f) { return std::isfinite(f); }

// A negative callback time (-1 by default) names no time: it never fires.
bool CallBackTimeSet(const LtAnimInterpolator *pI) { return pI->callBackTime >= 0.0f; }

// Recomputes node i's frame at the current time from the keyframe pair in its header, so the pair
// must already enclose that time.
void Interpolate(LtAnimInterpolator *pI, LwInt32 i) {
    LtAnimInterpFrameHeader *h = Header(_ltAnimInterpolatorFrame(pI, i));
    pI->interpolateCallBack(h, h->fromKeyFrame, h->toKeyFrame, pI->currentTime, pI->activeAnim->schemeData);
}

// The callback's returned pointer is only tested for null, which unregisters it. The clearing
// comes after the call, so a callback that installs a successor must return non-null or the
// successor is cleared too. The interpolator may be used again afterwards, so a callback must not
// destroy it.
void FireAnim(LtAnimInterpolator *pI) {
    if (pI->animCallBack && !pI->animCallBack(pI, pI->animCallBackData)) {
        pI->animCallBack = nullptr;
    }
}

// Follows the same rule as FireAnim: a null return ends the loop callbacks, and a non-null one
// keeps them coming.
void FireLoop(LtAnimInterpolator *pI) {
    if (pI->loopCallBack && !pI->loopCallBack(pI, pI->loopCallBackData)) {
        pI->loopCallBack = nullptr;
    }
}

// Copies one whole frame, header included, so the copied node also names the source's from and to
// keyframes. The size is the destination's, and a source frame must be at least that large.
void Copy(LtAnimInterpolator *pDst, LwInt32 iDst, const LtAnimInterpolator *pSrc, LwInt32 iSrc) {
    std::memcpy(_ltAnimInterpolatorFrame(pDst, iDst), _ltAnimInterpolatorFrame(pSrc, iSrc),
                size_t(pDst->interpolatedSize));
}

}  // namespace

// ---- Registry ---------------------------------------------------------------

// The toolkit's schemes belong to one start of the library: a start that
// failed before its close ran (its open or start refused) would otherwise
// leave them registered, and the next start could register none again.
LwBool LtAnimInitialize() {
    if (LwEngineRegisterPlugin(0, lwID_ANIMTOOLKIT, AnimOpen, AnimClose) <= 0) {
        return 0;
    }
    LtAnimInterpolatorInfoBlockNumEntries = 0;
    return 1;
}

// Nothing is allocated from the animation free list, so none is made; the
// setting is kept for callers that set it.
void LtAnimAnimationFreeListCreateParams(LwInt32 iEntriesPerBlock) {
    _ltAnimAnimationFreeListBlockSize = iEntriesPerBlock;
}

// Returns an address inside the table, not a copy. Animations keep it as schemeInfo, which works
// because entries are never moved while registered.
LtAnimSchemeInfo *LtAnimGetInterpolatorInfo(LwInt32 iSchemeId) {
    for (LwInt32 i = 0; i < LtAnimInterpolatorInfoBlockNumEntries; ++i) {
        if (LtAnimInterpolatorInfoBlock[i].schemeId == iSchemeId) {
            return &LtAnimInterpolatorInfoBlock[i];
        }
    }
    return nullptr;
}

// The info is copied, so the caller's record need not outlive the call. A second scheme with a
// registered id is refused, since a lookup stops at the first match and would never reach it.
LwBool LtAnimRegisterInterpolationScheme(const LtAnimSchemeInfo *pInfo) {
    if (LtAnimInterpolatorInfoBlockNumEntries >= ltANIMMAXSCHEMES || LtAnimGetInterpolatorInfo(pInfo->schemeId)) {
        return 0;
    }
    LtAnimInterpolatorInfoBlock[LtAnimInterpolatorInfoBlockNumEntries++] = *pInfo;
    return 1;
}

// ---- Animations -------------------------------------------------------------

LtAnimAnimation *LtAnimAnimationCreate(LwInt32 iSchemeId, LwInt32 iNumFrames, LwInt32 iFlags, LwReal fDuration) {
    return LtAnimAnimationCreate2(iSchemeId, iNumFrames, 0, iFlags, fDuration);
}

// Lays out record, keyframes and scheme data in one block. The contents of the last two are not
// filled here: the caller, or the scheme's stream reader, must write them before the animation is
// played.
LtAnimAnimation *LtAnimAnimationCreate2(LwInt32 iSchemeId, LwInt32 iNumFrames, LwInt32 /*iReserved*/, LwInt32 iFlags,
                                        LwReal fDuration) {
    LtAnimSchemeInfo *pScheme = LtAnimGetInterpolatorInfo(iSchemeId);
    if (!pScheme || iNumFrames < 0) {
        return nullptr;
    }
    // Worked out in size_t so that a large count does not overflow 32-bit arithmetic where size_t
    // is wider. With 10 keyframes of 36 bytes, uKeys is 360 and the scheme data starts 360 bytes
    // after the record.
    size_t uKeys = size_t(iNumFrames) * size_t(pScheme->keyFrameSize);
    size_t uBytes = sizeof(LtAnimAnimation) + uKeys + size_t(pScheme->schemeDataSize);
    auto *pAnim = static_cast<LtAnimAnimation *>(LwMalloc(uBytes, 0x23001B));
    if (!pAnim) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return nullptr;
    }
    pAnim->schemeInfo = pScheme;
    pAnim->keyFrameCount = iNumFrames;
    pAnim->flags = iFlags;
    pAnim->duration = fDuration;
    pAnim->keyFrames = pAnim + 1;
    pAnim->schemeData = pScheme->schemeDataSize > 0 ? static_cast<LwUInt8 *>(pAnim->keyFrames) + uKeys : nullptr;
    return pAnim;
}

// One free releases keyframes and scheme data too, as they share the record's block. Interpolators
// still holding the animation must not be advanced afterwards.
LwBool LtAnimAnimationDestroy(LtAnimAnimation *pAnimation) {
    LwFree(pAnimation);
    return 1;
}

LwInt32 LtAnimAnimationGetTypeID(const LtAnimAnimation *pAnimation) { return pAnimation->schemeInfo->schemeId; }

// Counts nodes from the links: the first n keyframes are the nodes' first ones, so the earliest
// keyframe whose prevFrame is keyframe 0 sits at index n. With links none, none, 0, 1 the answer
// is 2. If no keyframe follows keyframe 0, a message is printed and the keyframe count is
// returned.
LwInt32 LtAnimAnimationGetNumNodes(const LtAnimAnimation *pAnimation) {
    if (pAnimation->keyFrameCount == 0) {
        return 0;
    }
    LtAnimKeyFrameBase *pFirst = Base(_ltAnimKeyFrame(pAnimation, 0));
    if (pFirst->prevFrame == pFirst) {
        return 0;
    }
    for (LwInt32 i = 1; i < pAnimation->keyFrameCount; ++i) {
        if (Base(_ltAnimKeyFrame(pAnimation, i))->prevFrame == pFirst) {
            return i;
        }
    }
    _lwdbsprintf("Invalid prevFrame pointers in animation.");
    return pAnimation->keyFrameCount;
}

// Turns a link back into an array index by its byte distance from the first keyframe, so the
// keyframe must belong to this animation.
LwInt32 _ltAnimKeyFrameIndex(const LtAnimAnimation *pAnimation, const LtAnimKeyFrameBase *pKeyFrame) {
    if (!pKeyFrame) {
        return -1;
    }
    return LwInt32((reinterpret_cast<const LwUInt8 *>(pKeyFrame) - static_cast<const LwUInt8 *>(pAnimation->keyFrames)) /
                   pAnimation->schemeInfo->keyFrameSize);
}

// For stored indices -1, -1, 0, 1, 2 the first 0 after entry 0 is at index 2, so n is 2: keyframes
// 0 and 1 get null links and the rest are linked to 0, 1 and 2. If no entry names 0, n stays at
// the full count and every link is null.
LwBool _ltAnimAnimationLinkKeyFrames(LtAnimAnimation *pAnimation, const LwInt32 *pPrevIndex) {
    LwInt32 iCount = pAnimation->keyFrameCount;
    // Node 0's second keyframe is the first to name keyframe 0; what the
    // first keyframes themselves store is never used.
    LwInt32 n = iCount;
    for (LwInt32 i = 1; i < iCount; ++i) {
        if (pPrevIndex[i] == 0) {
            n = i;
            break;
        }
    }
    // All indices are checked before any link is written, so a refusal leaves the animation as it
    // was. Requiring an earlier keyframe also means that following prevFrame moves towards the
    // array's start and must end, which the backward walk in LtAnimInterpolatorSubAnimTime relies
    // on.
    for (LwInt32 i = n; i < iCount; ++i) {
        if (pPrevIndex[i] < 0 || pPrevIndex[i] >= i) {
            _lwdbsprintf("Keyframe %d names keyframe %d as its previous one", i, pPrevIndex[i]);
            return 0;
        }
    }
    for (LwInt32 i = 0; i < iCount; ++i) {
        Base(_ltAnimKeyFrame(pAnimation, i))->prevFrame =
            i < n ? nullptr : Base(_ltAnimKeyFrame(pAnimation, pPrevIndex[i]));
    }
    return 1;
}

// With 24 bytes per keyframe, offset 48 gives index 2, while 50 gives -2. The -2 is as negative as
// -1, so the link check refuses it the same way.
LwInt32 _ltAnimPrevIndexOfOffset(LwInt32 iOffset, LwInt32 iUnit) {
    if (iOffset < 0) {
        return -1;
    }
    return iOffset % iUnit == 0 ? iOffset / iUnit : -2;
}

// The 24 bytes are the six 4-byte fields written ahead of the keyframes: version, scheme id,
// count, a reserved word, flags and duration.
LwUInt32 LtAnimAnimationStreamGetSize(const LtAnimAnimation *pAnimation) {
    return 24 + LwUInt32(pAnimation->schemeInfo->keyFramesSizeCallBack(pAnimation));
}

// Expects the stream just past the chunk header. The scheme must already be registered, because
// its callbacks size and decode the payload. On failure it returns null and frees whatever it had
// allocated.
LtAnimAnimation *LtAnimAnimationStreamRead(LwStream *pStream) {
    LwInt32 iVersion, iSchemeId, iCount, iReserved, iFlags;
    LwReal fDuration;
    if (!LwStreamReadInt32(pStream, &iVersion, 4)) {
        return nullptr;
    }
    if (iVersion > ltANIMSTREAMVERSION) {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("Animation version 0x%x is newer than 0x%x", unsigned(iVersion), unsigned(ltANIMSTREAMVERSION));
        return nullptr;
    }
    if (!LwStreamReadInt32(pStream, &iSchemeId, 4)) {
        return nullptr;
    }
    LtAnimSchemeInfo *pScheme = LtAnimGetInterpolatorInfo(iSchemeId);
    if (!pScheme) {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("No interpolation scheme %d", iSchemeId);
        return nullptr;
    }
    // The reserved word exists only in versions above 0x100. It is read to keep the following
    // fields aligned and its value is dropped.
    if (!LwStreamReadInt32(pStream, &iCount, 4) ||
        (iVersion > 0x100 && !LwStreamReadInt32(pStream, &iReserved, 4)) ||
        !LwStreamReadInt32(pStream, &iFlags, 4) || !LwStreamReadReal(pStream, &fDuration, 4)) {
        return nullptr;
    }
    // Room for the largest keyframe record a scheme may have keeps every size below in range.
    if (iCount < 0 || int64_t(iCount) * 64 > 0x7FFFFFFF || !PlayableDuration(fDuration)) {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("Animation of %d keyframes over %g seconds", iCount, double(fDuration));
        return nullptr;
    }
    // The scheme's payload is read before the animation is sized by its
    // count, so a count the stream cannot back never becomes an allocation.
    // The size callbacks of the schemes depend on the count alone.
    LtAnimAnimation probe = {pScheme, iCount, iFlags, fDuration, nullptr, nullptr};
    // The probe has null keyFrames and schemeData, so a scheme's size callback must not look at
    // either.
    LwInt32 iPayload = pScheme->keyFramesSizeCallBack(&probe);
    if (iPayload < 0) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    // The payload is read whole, then decoded through a memory stream, so the scheme's reader
    // cannot run on into whatever follows in pStream.
    void *pPayload = _lwStreamReadAllocated(pStream, LwUInt32(iPayload), 0x1001B);
    if (!pPayload) {
        return nullptr;
    }
    LtAnimAnimation *pAnim = LtAnimAnimationCreate2(iSchemeId, iCount, 0, iFlags, fDuration);
    LwMemory payload = {static_cast<LwUInt8 *>(pPayload), LwUInt32(iPayload)};
    LwStream *pKeys = pAnim ? LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &payload) : nullptr;
    // Remembered so that a reader which replaces the keyframe array can be noticed after the call.
    void *pKeyFrames = pAnim ? pAnim->keyFrames : nullptr;
    bool bRead = pKeys && pScheme->keyFrameStreamReadCB(pKeys, pAnim);
    if (pKeys) {
        LwStreamClose(pKeys, nullptr);
    }
    // Freed only once the memory stream opened over it has been closed.
    LwFree(pPayload);
    if (!bRead) {
        _lwErrorRecord(E_LW_READ);
        if (pAnim) {
            LtAnimAnimationDestroy(pAnim);
        }
        return nullptr;
    }
    if (pAnim->keyFrames != pKeyFrames) {
        _lwdbsprintf("This function has allocated memory for keyframes, but this appears to have been done a second "
                     "time in the keyFrameStreamReadCB.");
    }
    return pAnim;
}

LwBool LtAnimAnimationStreamWrite(const LtAnimAnimation *pAnimation, LwStream *pStream) {
    if (!pStream) {
        return 0;
    }
    // The order must match LtAnimAnimationStreamRead. The fourth word is the reserved one, written
    // as 0, which the reader expects because the version written is above 0x100.
    LwInt32 aHead[5] = {ltANIMSTREAMVERSION, pAnimation->schemeInfo->schemeId, pAnimation->keyFrameCount, 0,
                        pAnimation->flags};
    // The header's size comes from the scheme's size callback, so that callback must agree with
    // what the scheme's write callback puts out, or a reader would look for the next chunk in the
    // wrong place.
    if (!_lwStreamWriteChunkHeader(pStream, lwID_ANIMANIMATION, LtAnimAnimationStreamGetSize(pAnimation)) ||
        !LwStreamWriteInt32(pStream, aHead, sizeof aHead) ||
        !LwStreamWriteReal(pStream, &pAnimation->duration, 4)) {
        return 0;
    }
    pAnimation->schemeInfo->keyFramesWriteCallBack(pAnimation, pStream);
    return 1;
}

LtAnimAnimation *LtAnimAnimationRead(const LwChar *pFileName) {
    LwStream *pStream = LwStreamOpen(lwSTREAMFILENAME, lwSTREAMREAD, pFileName);
    if (!pStream) {
        return nullptr;
    }
    LtAnimAnimation *pAnim = nullptr;
    // Chunks of other types ahead of the animation are skipped. If none matches, the result stays
    // null and the stream is still closed.
    if (LwStreamFindChunk(pStream, lwID_ANIMANIMATION, nullptr, nullptr)) {
        pAnim = LtAnimAnimationStreamRead(pStream);
    }
    LwStreamClose(pStream, nullptr);
    return pAnim;
}

LwBool LtAnimAnimationWrite(const LtAnimAnimation *pAnimation, const LwChar *pFileName) {
    LwStream *pStream = LwStreamOpen(lwSTREAMFILENAME, lwSTREAMWRITE, pFileName);
    if (!pStream) {
        return 0;
    }
    LtAnimAnimationStreamWrite(pAnimation, pStream);
    LwStreamClose(pStream, nullptr);
    return 1;
}

// Makes every keyframe relative to the pose at fTime. A temporary interpolator supplies one
// reference frame per node, and the scheme's reciprocal callback is then applied along each node's
// chain. The keyframes are changed in place, so the original values are gone afterwards.
LwBool LtAnimAnimationMakeDelta(LtAnimAnimation *pAnimation, LwInt32 iNumNodes, LwReal fTime) {
    LtAnimInterpolator *pI = LtAnimInterpolatorCreate(iNumNodes, pAnimation->schemeInfo->interpolatedSize);
    if (!pI) {
        return 0;
    }
    if (!LtAnimInterpolatorSetCurrentAnim(pI, pAnimation)) {
        LtAnimInterpolatorDestroy(pI);
        return 0;
    }
    // The reference pose is finished before any keyframe changes. Nothing below advances the
    // interpolator, so rewritten keyframes do not feed back into the reference.
    LtAnimInterpolatorSetCurrentTime(pI, fTime);
    LtAnimKeyFrameMulRecipCallBack fpMulRecip = pAnimation->schemeInfo->mulRecipCallBack;
    // The compressed scheme's reciprocal reads its reference as a keyframe of its own.
    bool bCompressed = pAnimation->schemeInfo->keyFrameSize == LwInt32(sizeof(LtCompressedKeyFrame)) &&
                       fpMulRecip == LtCompressedKeyFrameMulRecip;
    LwUInt8 *pEnd = static_cast<LwUInt8 *>(_ltAnimKeyFrame(pAnimation, pAnimation->keyFrameCount));
    for (LwInt32 i = 0; i < iNumNodes; ++i) {
        void *pReference = _ltAnimInterpolatorFrame(pI, i);
        LtCompressedKeyFrame reference;
        if (bCompressed) {
            _ltCompressedKeyFrameFromInterpolated(&reference, pReference, pAnimation->schemeData);
            pReference = &reference;
        }
        // Keyframe i is node i's first, because the array opens with one keyframe per node.
        LwUInt8 *pKey = static_cast<LwUInt8 *>(_ltAnimKeyFrame(pAnimation, i));
        fpMulRecip(pKey, pReference);
        // Follow the node's chain forward until its last keyframe or the array's end.
        while (Base(pKey)->time != pAnimation->duration) {
            // Links only point backwards in the array, so the successor is searched for after the
            // current keyframe, never before it.
            LwUInt8 *pNext = pKey + pAnimation->schemeInfo->keyFrameSize;
            while (pNext < pEnd && Base(pNext)->prevFrame != Base(pKey)) {
                pNext += pAnimation->schemeInfo->keyFrameSize;
            }
            if (pNext >= pEnd) {
                break;
            }
            fpMulRecip(pNext, pReference);
            pKey = pNext;
        }
    }
    LtAnimInterpolatorDestroy(pI);
    return 1;
}

// ---- Interpolators ---------------------------------------------------------------

LtAnimInterpolator *LtAnimInterpolatorCreate(LwInt32 iNumNodes, LwInt32 iMaxInterpolatedSize) {
    if (iNumNodes < 0 || iMaxInterpolatedSize < 0) {
        return nullptr;
    }
    size_t uFrames = size_t(iNumNodes) * size_t(iMaxInterpolatedSize);
    // Zeroed, so an interpolator that never played applies identity keys.
    auto *pI = static_cast<LtAnimInterpolator *>(LwCalloc(1, sizeof(LtAnimInterpolator) + uFrames, 0x3001B));
    if (!pI) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LtAnimInterpolator) + uFrames));
        return nullptr;
    }
    pI->callBackTime = -1.0f;
    pI->maxInterpolatedSize = iMaxInterpolatedSize;
    pI->interpolatedSize = iMaxInterpolatedSize;
    pI->keyFrameSize = -1;
    pI->nodeCount = iNumNodes;
    // A whole interpolator is its own parent with offset 0, which lets the sub-interpolator code
    // use one index formula for both kinds.
    pI->parentInterpolator = pI;
    return pI;
}

// The active animation is only borrowed: it is not freed here, and must outlive any time call made
// on the interpolator.
LwBool LtAnimInterpolatorDestroy(LtAnimInterpolator *pInterpolator) {
    LwFree(pInterpolator);
    return 1;
}

// Rewinds to time 0 and poses every node there. Animation and loop callbacks stay registered,
// which the time calls need when they use this to restart a loop.
LwBool LtAnimInterpolatorSetCurrentAnim(LtAnimInterpolator *pI, LtAnimAnimation *pA) {
    LwInt32 n = pI->nodeCount;
    const LtAnimSchemeInfo *pScheme = pA->schemeInfo;
    // Each node needs two keyframes to interpolate between, so 5 nodes need at least 10. The frame
    // size is compared with the size allocated at creation, not with that of the previous
    // animation.
    if (pA->keyFrameCount < 2 * n || pScheme->interpolatedSize > pI->maxInterpolatedSize ||
        !PlayableDuration(pA->duration)) {
        return 0;
    }
    pI->activeAnim = pA;
    pI->currentTime = 0.0f;
    // Set before the loop because _ltAnimInterpolatorFrame uses it as the distance between frames.
    pI->interpolatedSize = pScheme->interpolatedSize;
    pI->keyFrameSize = pScheme->keyFrameSize;
    pI->applyCallBack = pScheme->applyCallBack;
    pI->blendCallBack = pScheme->blendCallBack;
    pI->interpolateCallBack = pScheme->interpolateCallBack;
    pI->addCallBack = pScheme->addCallBack;
    for (LwInt32 i = 0; i < n; ++i) {
        LtAnimInterpFrameHeader *h = Header(_ltAnimInterpolatorFrame(pI, i));
        pI->interpolateCallBack(h, _ltAnimKeyFrame(pA, i), _ltAnimKeyFrame(pA, n + i), 0.0f, pA->schemeData);
        h->fromKeyFrame = Base(_ltAnimKeyFrame(pA, i));
        h->toKeyFrame = Base(_ltAnimKeyFrame(pA, n + i));
    }
    // The first 2n keyframes are already in use as from and to pairs, so the cursor starts just
    // after them.
    pI->nextKeyFrame = _ltAnimKeyFrame(pA, 2 * n);
    return 1;
}

LtAnimAnimation *LtAnimInterpolatorGetCurrentAnim(const LtAnimInterpolator *pI) { return pI->activeAnim; }

// Changes only the callbacks, not the frame size. It suits an interpolator that receives blends
// without playing an animation, provided its frames are spaced as the scheme expects.
LwBool LtAnimInterpolatorSetKeyFrameCallBacks(LtAnimInterpolator *pI, LwInt32 iSchemeId) {
    const LtAnimSchemeInfo *pScheme = LtAnimGetInterpolatorInfo(iSchemeId);
    if (!pScheme) {
        return 0;
    }
    pI->applyCallBack = pScheme->applyCallBack;
    pI->blendCallBack = pScheme->blendCallBack;
    pI->interpolateCallBack = pScheme->interpolateCallBack;
    pI->addCallBack = pScheme->addCallBack;
    return 1;
}

void LtAnimInterpolatorSetAnimCallBack(LtAnimInterpolator *pI, LtAnimCallBack fpCallBack, LwReal fTime, void *pData) {
    pI->animCallBack = fpCallBack;
    pI->callBackTime = fTime;
    pI->animCallBackData = pData;
}

void LtAnimInterpolatorSetAnimLoopCallBack(LtAnimInterpolator *pI, LtAnimCallBack fpCallBack, void *pData) {
    pI->loopCallBack = fpCallBack;
    pI->loopCallBackData = pData;
}

// Copies frames only: time, animation and callbacks of the destination stay. Total bytes are
// compared, so with 48-byte frames a 10-node source (480 bytes) can fill an 8-node destination
// (384 bytes).
LwBool LtAnimInterpolatorCopy(LtAnimInterpolator *pDst, const LtAnimInterpolator *pSrc) {
    size_t uBytes = size_t(pDst->nodeCount) * size_t(pDst->interpolatedSize);
    // A source with fewer keyframe bytes than the destination takes is refused, the destination untouched.
    if (size_t(pSrc->nodeCount) * size_t(pSrc->interpolatedSize) < uBytes) {
        return 0;
    }
    std::memcpy(_ltAnimInterpolatorFrame(pDst, 0), _ltAnimInterpolatorFrame(pSrc, 0), uBytes);
    return 1;
}

// Moves forward, wrapping past the end, then re-pairs nodes from the cursor onwards and
// interpolates each one. A time exactly equal to the duration is not wrapped, so the last pose can
// be reached.
LwBool LtAnimInterpolatorAddAnimTime(LtAnimInterpolator *pI, LwReal fTime) {
    LtAnimAnimation *pA = pI->activeAnim;
    if (!pA || !(fTime > 0.0f) || !FiniteStep(fTime)) {
        return 1;
    }
    LwReal fOld = pI->currentTime, fNew = fOld + fTime, fDuration = pA->duration;
    pI->currentTime = fNew;
    // The start is excluded and the end included, so a callback time landed on exactly fires in
    // that step and not again in the next.
    bool bFire = pI->callBackTime > fOld && fNew >= pI->callBackTime;
    bool bLooped = false;
    if (fNew > fDuration) {
        // The first wrap leaves the largest time: it alone decides whether the
        // callback time was passed. A negative time (-1) means none is set.
        bFire = bFire || (CallBackTimeSet(pI) && fNew - fDuration >= pI->callBackTime);
        // Besides saving turns, this avoids a loop that never ends: when the duration is tiny next
        // to fNew, subtracting it may leave the float unchanged.
        if (fNew > fDuration * ltANIMMAXWRAPS) {
            fNew = std::fmod(fNew, fDuration);
            // An exact multiple becomes the duration, not 0, as the subtracting loop below would
            // also leave it.
            if (fNew == 0.0f) {
                fNew = fDuration;
            }
        }
        while (fNew > fDuration) {
            fNew -= fDuration;
        }
        // Restarting resets the pairs, the cursor and the current time, so the wrapped time is
        // stored again afterwards. With a duration of 2, going from 1.5 by 1.0 gives 2.5, and
        // playing resumes from the start up to 0.5.
        LtAnimInterpolatorSetCurrentAnim(pI, pA);
        pI->currentTime = fNew;
        bLooped = true;
    }
    // The cursor is null after a step back. The pairs are rebuilt from the beginning and the loop
    // below catches up to the current time.
    if (!pI->nextKeyFrame) {
        LtAnimInterpolatorSetCurrentAnim(pI, pA);
        pI->currentTime = fNew;
    }
    LwInt32 n = pI->nodeCount;
    LwUInt8 *pEnd = static_cast<LwUInt8 *>(_ltAnimKeyFrame(pA, pA->keyFrameCount));
    auto *pNext = static_cast<LwUInt8 *>(pI->nextKeyFrame);
    LwInt32 iLast = -1;
    // A keyframe is due once the one before it in its node has been reached. The walk stops at the
    // first that is not due, so the array must be ordered by the time of each keyframe's previous
    // one.
    while (pNext < pEnd && Base(pNext)->prevFrame && Base(pNext)->prevFrame->time <= pI->currentTime) {
        LtAnimKeyFrameBase *pPrev = Base(pNext)->prevFrame;
        LwInt32 iFound = -1;
        // Finds the node now heading for pPrev, starting after the node found last, so keyframes
        // stored in node order match at the first try. With no nodes the loop does not run and the
        // modulo is never taken.
        for (LwInt32 iTry = 1; iTry <= n; ++iTry) {
            LwInt32 iNode = (iLast + iTry) % n;
            if (Header(_ltAnimInterpolatorFrame(pI, iNode))->toKeyFrame == pPrev) {
                iFound = iNode;
                break;
            }
        }
        if (iFound < 0) {
            _lwdbsprintf("Infinite loop. Either an LtAnimInterpFrameHeader or LtAnimAnimation previous frame "
                         "pointer is probably invalid.");
            break;
        }
        LtAnimInterpFrameHeader *h = Header(_ltAnimInterpolatorFrame(pI, iFound));
        // The node moves on one interval. If it ran from 0 to 1 and the new keyframe is at 2, it
        // now runs from 1 to 2.
        h->fromKeyFrame = pPrev;
        h->toKeyFrame = Base(pNext);
        pNext += pI->keyFrameSize;
        iLast = iFound;
    }
    pI->nextKeyFrame = pNext;
    for (LwInt32 i = 0; i < n; ++i) {
        Interpolate(pI, i);
    }
    // Callbacks run after every node is interpolated, so they see the finished pose.
    if (bFire) {
        FireAnim(pI);
    }
    if (bLooped) {
        FireLoop(pI);
    }
    return 1;
}

// Moves back in time. Within the animation each node slides along its prevFrame links; before the
// start, the time is wrapped and the pose is rebuilt going forward.
LwBool LtAnimInterpolatorSubAnimTime(LtAnimInterpolator *pI, LwReal fTime) {
    LtAnimAnimation *pA = pI->activeAnim;
    if (!pA || !FiniteStep(fTime)) {
        return 1;
    }
    LwReal fOld = pI->currentTime, fNew = fOld - fTime, fDuration = pA->duration;
    pI->currentTime = fNew;
    bool bFire = CallBackTimeSet(pI) && fOld > pI->callBackTime && pI->callBackTime >= fNew;
    if (fNew < 0.0f) {
        if (fNew < -fDuration * ltANIMMAXWRAPS) {
            // fmod keeps the sign, so the result is still at or below 0 and the loop below brings
            // it into range.
            fNew = std::fmod(fNew, fDuration);
        }
        // With a duration of 2, -5 becomes -3, -1 and then 1.
        while (fNew < 0.0f) {
            fNew += fDuration;
        }
        // Links cannot lead from a node's first keyframe to its last, so the wrapped time is
        // reached by restarting and advancing from 0.
        LtAnimInterpolatorSetCurrentAnim(pI, pA);
        pI->currentTime = 0.0f;
        LtAnimInterpolatorAddAnimTime(pI, fNew);
        bFire = bFire || pI->callBackTime > pI->currentTime;
        if (bFire) {
            FireAnim(pI);
        }
        FireLoop(pI);
        return 1;
    }
    for (LwInt32 i = 0; i < pI->nodeCount; ++i) {
        LtAnimInterpFrameHeader *h = Header(_ltAnimInterpolatorFrame(pI, i));
        // With keyframes at 0, 1 and 2 and a node between 1 and 2, going back to 0.4 makes the
        // pair 0 and 1. A from keyframe exactly at the new time is kept, matching the forward
        // walk.
        while (h->fromKeyFrame->time > fNew && h->fromKeyFrame->prevFrame) {
            h->toKeyFrame = h->fromKeyFrame;
            h->fromKeyFrame = h->fromKeyFrame->prevFrame;
        }
        Interpolate(pI, i);
    }
    // The cursor no longer fits the pairs just moved back, so the next advance must rebuild both.
    pI->nextKeyFrame = nullptr;
    if (bFire) {
        FireAnim(pI);
    }
    return 1;
}

// A relative step in whichever direction is needed, so wrapping and callbacks apply as in playing.
// A NaN fails the comparison, goes to the forward call and is ignored there.
LwBool LtAnimInterpolatorSetCurrentTime(LtAnimInterpolator *pI, LwReal fTime) {
    if (fTime < pI->currentTime) {
        return LtAnimInterpolatorSubAnimTime(pI, pI->currentTime - fTime);
    }
    return LtAnimInterpolatorAddAnimTime(pI, fTime - pI->currentTime);
}

void LtAnimKeyFrameApply(LtAnimInterpolator *pI, void *pResult, void *pInterpolated) {
    pI->applyCallBack(pResult, pInterpolated);
}

// Scheme data belongs to the animation, so without an active one the scheme's callback receives
// null.
void LtAnimKeyFrameInterpolate(LtAnimInterpolator *pI, void *pOut, void *pA, void *pB, LwReal fTime) {
    pI->interpolateCallBack(pOut, pA, pB, fTime, pI->activeAnim ? pI->activeAnim->schemeData : nullptr);
}

void LtAnimKeyFrameBlend(LtAnimInterpolator *pI, void *pOut, void *pIn1, void *pIn2, LwReal fAlpha) {
    pI->blendCallBack(pOut, pIn1, pIn2, fAlpha);
}

void LtAnimKeyFrameAddTogether(LtAnimInterpolator *pI, void *pOut, void *pIn1, void *pIn2) {
    pI->addCallBack(pOut, pIn1, pIn2);
}

// The output decides the node count and the callback, so both inputs need at least as many nodes
// and frames of the same scheme.
LwBool LtAnimInterpolatorBlend(LtAnimInterpolator *pOut, LtAnimInterpolator *pIn1, LtAnimInterpolator *pIn2,
                               LwReal fAlpha) {
    for (LwInt32 i = 0; i < pOut->nodeCount; ++i) {
        pOut->blendCallBack(_ltAnimInterpolatorFrame(pOut, i), _ltAnimInterpolatorFrame(pIn1, i),
                            _ltAnimInterpolatorFrame(pIn2, i), fAlpha);
    }
    return 1;
}

LwBool LtAnimInterpolatorAddTogether(LtAnimInterpolator *pOut, LtAnimInterpolator *pIn1, LtAnimInterpolator *pIn2) {
    for (LwInt32 i = 0; i < pOut->nodeCount; ++i) {
        pOut->addCallBack(_ltAnimInterpolatorFrame(pOut, i), _ltAnimInterpolatorFrame(pIn1, i),
                          _ltAnimInterpolatorFrame(pIn2, i));
    }
    return 1;
}

// Passing -1 takes the parent's frame size. Nodes are numbered from 0 inside the sub-interpolator,
// and node j stands for the parent's node iFirstNode + j. The parent is only recorded, not
// changed.
LtAnimInterpolator *LtAnimInterpolatorCreateSubInterpolator(LtAnimInterpolator *pParent, LwInt32 iFirstNode,
                                                            LwInt32 iNumNodes, LwInt32 iMaxInterpolatedSize) {
    LtAnimInterpolator *pSub =
        LtAnimInterpolatorCreate(iNumNodes, iMaxInterpolatedSize == -1 ? pParent->maxInterpolatedSize : iMaxInterpolatedSize);
    if (!pSub) {
        return nullptr;
    }
    pSub->isSub = 1;
    pSub->parentOffset = iFirstNode;
    pSub->parentInterpolator = pParent;
    return pSub;
}

LwBool LtAnimInterpolatorBlendSubInterpolator(LtAnimInterpolator *pOut, LtAnimInterpolator *pIn1,
                                              LtAnimInterpolator *pIn2, LwReal fAlpha) {
    if (pOut->isSub) {
        for (LwInt32 j = 0; j < pOut->nodeCount; ++j) {
            // g is the node's number in the whole hierarchy, and subtracting each input's offset
            // gives its own index. For an output at offset 5, j = 1 is node 6: frame 2 of an input
            // at offset 4, and frame 6 of a whole one.
            LwInt32 g = pOut->parentOffset + j;
            pOut->blendCallBack(_ltAnimInterpolatorFrame(pOut, j), _ltAnimInterpolatorFrame(pIn1, g - pIn1->parentOffset),
                                _ltAnimInterpolatorFrame(pIn2, g - pIn2->parentOffset), fAlpha);
        }
        return 1;
    }
    LtAnimInterpolator *pSub = pIn1->isSub ? pIn1 : pIn2;
    LtAnimInterpolator *pWhole = pIn1->isSub ? pIn2 : pIn1;
    LwInt32 s = pSub->parentOffset, e = s + pSub->nodeCount;
    for (LwInt32 g = 0; g < pOut->nodeCount; ++g) {
        // Nodes the sub-interpolator does not cover have nothing to blend with and come straight
        // from the whole one. With offset 5 and 3 nodes, 5 to 7 are blended and the others copied.
        if (g < s || g >= e) {
            // The two cases differ only in which input is indexed from s. The inputs keep their
            // order, since fAlpha weighs the first against the second.
            Copy(pOut, g, pWhole, g);
        } else if (pIn1->isSub) {
            pOut->blendCallBack(_ltAnimInterpolatorFrame(pOut, g), _ltAnimInterpolatorFrame(pIn1, g - s),
                                _ltAnimInterpolatorFrame(pIn2, g), fAlpha);
        } else {
            pOut->blendCallBack(_ltAnimInterpolatorFrame(pOut, g), _ltAnimInterpolatorFrame(pIn1, g),
                                _ltAnimInterpolatorFrame(pIn2, g - s), fAlpha);
        }
    }
    return 1;
}

LwBool LtAnimInterpolatorAddSubInterpolator(LtAnimInterpolator *pOut, LtAnimInterpolator *pMain,
                                            LtAnimInterpolator *pSub) {
    // A sub-interpolator output is filled from its frame 0, a whole one at the nodes pSub stands
    // for. Only those nodes are written, so other frames of pOut keep what they held.
    LwInt32 iBase = pOut->isSub ? 0 : pSub->parentOffset;
    for (LwInt32 j = 0; j < pSub->nodeCount; ++j) {
        pOut->addCallBack(_ltAnimInterpolatorFrame(pOut, iBase + j),
                          _ltAnimInterpolatorFrame(pMain, pSub->parentOffset + j), _ltAnimInterpolatorFrame(pSub, j));
    }
    return 1;
}

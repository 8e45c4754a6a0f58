// The pools of the 2D animation and Maestro records, animations (time,
// stepping between keyframe lists, end-reached reports), keyframe lists in
// their packed and locked forms, object updates and props. Colour offsets:
// packed form, stream and props state hold the object scale (0-1); objects
// keep them x 255; the locked form holds the packed value / 255.

#include "SceneLib/tool/2danim/Lt2dAnim.h"

#include <cmath>
#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/tool/2danim/Lt2dMaestro.h"

// Plays timed lists of object changes onto the children of a 2D scene. Each step of an animation
// has Lt2dKeyFrameListAdvance record packed values in the props state, and Lt2dAnimTimeUpdate then
// has Lt2dKeyFrameListApply move that state, blended if asked, onto the objects. A child's
// position in the props ties records, updates and state together, so a list needs props that order
// the children alike. Lists are edited while locked and played while unlocked, because the record
// walk skips locked ones. Lt2dAnimOpen must run first, since the create calls draw on its pools.
LwInt32 _lt2dAnimOpenCalled = 0;
LwInt32 _lt2dAnimFListBlockSize = 20;
Lt2dAnimCallBack _lt2dAnimOnEndReachedCallBack = nullptr;

namespace {

constexpr LwUInt32 lt2dANIMHINT = 0x301A9;

// One free list per record type, indexed by the lt2dPool constants; the open flag guards
// allocation and release alike.
struct AnimPools {
    LwFreeList lists[lt2dPoolCount];
    bool open = false;
};
AnimPools s_animPools;

// The order must match the lt2dPool constants: entry i sizes the records of free list i, and a
// swapped pair would hand out records of the wrong size.
constexpr LwInt32 c_animPoolSizes[lt2dPoolCount] = {
    sizeof(Lt2dAnim),         sizeof(Lt2dButton),           sizeof(Lt2dMaestro),     sizeof(Lt2dStringLabel),
    sizeof(Lt2dMessage),      sizeof(Lt2dMessageQueue),     sizeof(Lt2dAnimObjectUpdate), sizeof(Lt2dKeyFrameList),
    sizeof(Lt2dAnimProps),    sizeof(Lt2dCelList),          sizeof(Lt2dCel),
};

Lt2dAnimEntry *AnimEntries(const Lt2dAnim *pAnim) {
    return static_cast<Lt2dAnimEntry *>(_lwSListGetArray(pAnim->keyFrameLists));
}

LwInt32 AnimCount(const Lt2dAnim *pAnim) { return _lwSListGetNumEntries(pAnim->keyFrameLists); }

// The byte length of a record follows from its flags alone. With transform and show set it is the
// head plus 64 + 16 = 80 bytes. Sizes and block order must agree with AnimParse, or the walk loses
// its place.
LwInt32 AnimRecordSize(LwInt32 iFlags) {
    return LwInt32(sizeof(Lt2dKeyFrameRecordHead)) + ((iFlags & lt2dUpdateTransform) ? 64 : 0) +
           ((iFlags & lt2dUpdateColorOffs) ? 16 : 0) + ((iFlags & lt2dUpdateColorMult) ? 16 : 0) +
           ((iFlags & lt2dUpdateShow) ? 16 : 0) + ((iFlags & lt2dUpdateMorph) ? 24 : 0);
}

// The blocks of one packed record, null where absent.
struct AnimRecord {
    // All six pointers lead into the packed buffer itself, so they are valid only while that
    // buffer lives, and writing through them changes the record.
    Lt2dKeyFrameRecordHead *head;
    LwMatrixTag *transform;
    Lt2dKeyFrameColor *colorOffs;
    Lt2dKeyFrameColor *colorMult;
    Lt2dKeyFrameShow *show;
    // Holds child indices, not object pointers; AnimMorphObject turns them into objects when the
    // record is read.
    Lt2dKeyFramePackedMorph *morph;
};

// Finds each block by skipping the ones present before it: with transform and show set, show lies
// 64 bytes past the head, with show alone right behind it. The flags must already be in the head,
// and the caller must know that the whole record fits the buffer.
AnimRecord AnimParse(LwUInt8 *p) {
    AnimRecord r = {reinterpret_cast<Lt2dKeyFrameRecordHead *>(p), nullptr, nullptr, nullptr, nullptr, nullptr};
    const LwInt32 f = r.head->updateFlags;
    p += sizeof(Lt2dKeyFrameRecordHead);
    if (f & lt2dUpdateTransform) {
        r.transform = reinterpret_cast<LwMatrixTag *>(p);
        p += 64;
    }
    if (f & lt2dUpdateColorOffs) {
        r.colorOffs = reinterpret_cast<Lt2dKeyFrameColor *>(p);
        p += 16;
    }
    if (f & lt2dUpdateColorMult) {
        r.colorMult = reinterpret_cast<Lt2dKeyFrameColor *>(p);
        p += 16;
    }
    if (f & lt2dUpdateShow) {
        r.show = reinterpret_cast<Lt2dKeyFrameShow *>(p);
        p += 16;
    }
    if (f & lt2dUpdateMorph)
        r.morph = reinterpret_cast<Lt2dKeyFramePackedMorph *>(p);
    return r;
}

// Every record of a packed list up to its end record, within its buffer.
template <typename Visit>
void AnimForRecords(const Lt2dKeyFrameList *pList, Visit &&visit) {
    // A locked list holds an LwSList here instead of bytes, so it is passed over; advancing a
    // locked list therefore records nothing.
    if (pList->locked || !pList->rep)
        return;
    auto *p = static_cast<LwUInt8 *>(pList->rep);
    LwUInt8 *pEnd = p + pList->repSize;
    // The head must fit before its flags can be read, and the whole record before it is visited. A
    // buffer cut short ends the walk without a visit to the partial record.
    while (p + sizeof(Lt2dKeyFrameRecordHead) <= pEnd) {
        const LwInt32 f = reinterpret_cast<Lt2dKeyFrameRecordHead *>(p)->updateFlags;
        if (f & lt2dUpdateEnd)
            return;
        const LwInt32 iSize = AnimRecordSize(f);
        if (p + iSize > pEnd)
            return;
        visit(AnimParse(p));
        p += iSize;
    }
}

// The range is checked on the 64-bit value, before the cast, so that a large index cannot wrap
// round to a valid child. An index out of range gives null.
Lt2dObject *AnimMorphObject(Lt2dAnimProps *pProps, int64_t iIndex) {
    return iIndex >= 0 && iIndex < _lt2dAnimPropsGetObjectCount(pProps)
               ? _lt2dAnimPropsGet2dObjectByIndex(pProps, LwInt32(iIndex))
               : nullptr;
}

// Only for locked lists, where rep is an LwSList. Without one the count is 0 and the array null,
// so callers can loop without a test of their own.
Lt2dAnimObjectUpdate *AnimUpdates(const Lt2dKeyFrameList *pList, LwInt32 *piCount) {
    auto *pUpdates = static_cast<LwSList *>(pList->rep);
    *piCount = pUpdates ? _lwSListGetNumEntries(pUpdates) : 0;
    return pUpdates ? static_cast<Lt2dAnimObjectUpdate *>(_lwSListGetArray(pUpdates)) : nullptr;
}

// One cleared update per child of the props.
LwSList *AnimMakeUpdates(Lt2dAnimProps *pProps) {
    const LwInt32 n = _lt2dAnimPropsGetObjectCount(pProps);
    // Room for at least one entry is asked for even when there are no children, so null means a
    // failed allocation and not an empty scene.
    LwSList *pList = _lwSListCreateZQB(sizeof(Lt2dAnimObjectUpdate), n > 0 ? n : 1, lt2dANIMHINT);
    if (!pList)
        return nullptr;
    auto *pEntries =
        n > 0 ? static_cast<Lt2dAnimObjectUpdate *>(_lwSListGetNewEntries(pList, n, lt2dANIMHINT)) : nullptr;
    if (n > 0 && !pEntries) {
        _lwSListDestroy(pList);
        return nullptr;
    }
    for (LwInt32 i = 0; i < n; ++i) {
        // Clearing keeps the object pointer it finds, so the object has to be set after it. Entry
        // i belongs to child i, which lets callers index updates by child.
        Lt2dAnimObjectUpdateClear(pEntries + i);
        pEntries[i].object = _lt2dAnimPropsGet2dObjectByIndex(pProps, i);
    }
    return pList;
}

// Gives a at t = 0 and b at t = 1; from 0.2 to 0.6 at t = 0.25 the result is 0.3.
Lt2dKeyFrameColor AnimLerp(const Lt2dKeyFrameColor &a, const Lt2dKeyFrameColor &b, LwReal t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

LwV3d AnimLerpV(const LwV3d &a, const LwV3d &b, LwReal t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Only offsets change scale on the way to an object: 0.5 becomes 127.5. Multipliers go through
// AnimObjectColor as they are.
LwRGBAReal AnimObjectOffset(const Lt2dKeyFrameColor &c) { return {c.r * 255, c.g * 255, c.b * 255, c.a * 255}; }
LwRGBAReal AnimObjectColor(const Lt2dKeyFrameColor &c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

// ---- Pools ---------------------------------------------------------------------------

LwBool Lt2dAnimOpen() {
    // A repeated call succeeds and leaves the existing pools alone; creating them again would
    // overwrite free lists still in use.
    if (s_animPools.open)
        return 1;
    for (LwInt32 i = 0; i < lt2dPoolCount; ++i)
        LwFreeListCreateAndPreallocateSpace(c_animPoolSizes[i], _lt2dAnimFListBlockSize, 4, 0, &s_animPools.lists[i],
                                            lt2dANIMHINT);
    s_animPools.open = true;
    _lt2dAnimOpenCalled = 1;
    return 1;
}

// _lt2dAnimOpenCalled keeps its value here, so it does not tell whether the pools are open now;
// _lt2dAnimPoolsOpen does.
void Lt2dAnimClose() {
    if (!s_animPools.open)
        return;
    for (LwFreeList &list : s_animPools.lists)
        LwFreeListDestroy(&list);
    s_animPools.open = false;
}

// The block size is read only while Lt2dAnimOpen creates the pools, so a new value has no effect
// on pools already open.
void Lt2dAnimSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lt2dAnimFListBlockSize = iEntriesPerBlock; }

bool _lt2dAnimPoolsOpen() { return s_animPools.open; }

// Returns null both when the pools are closed and when the free list has no record to give; either
// way an out-of-memory error with the record size is recorded. iPool is not range checked. Callers
// fill in the record themselves.
void *_lt2dAnimPoolAlloc(LwInt32 iPool, LwUInt32 uHint) {
    if (!s_animPools.open) {
        _lwErrorRecord(E_LW_NOMEM, c_animPoolSizes[iPool]);
        _lwdbsprintf("Call Lt2dAnimOpen first");
        return nullptr;
    }
    void *p = LwFreeListAlloc(&s_animPools.lists[iPool], uHint);
    if (!p)
        _lwErrorRecord(E_LW_NOMEM, c_animPoolSizes[iPool]);
    return p;
}

// Null is accepted, and once the pools are closed the call does nothing, as the free list that
// owned the record is gone.
void _lt2dAnimPoolFree(LwInt32 iPool, void *pRecord) {
    if (pRecord && s_animPools.open)
        LwFreeListFree(&s_animPools.lists[iPool], pRecord);
}

// ---- Animations ----------------------------------------------------------------------

Lt2dAnim *Lt2dAnimCreate() {
    // A new animation starts locked, at time 0 and with a time scale of 1. Its three entry indices
    // start at -1, which means "no such entry" throughout.
    auto *pAnim = static_cast<Lt2dAnim *>(_lt2dAnimPoolAlloc(lt2dPoolAnim, lt2dANIMHINT));
    if (!pAnim)
        return nullptr;
    *pAnim = {_lwSListCreate(sizeof(Lt2dAnimEntry), lt2dANIMHINT), 1.0f, 0.0f, lt2dAnimLocked, -1, -1, -1};
    if (!pAnim->keyFrameLists) {
        _lt2dAnimPoolFree(lt2dPoolAnim, pAnim);
        return nullptr;
    }
    return pAnim;
}

// The animation owns the lists added to it and destroys them here, so a list must not be shared
// between animations or destroyed separately while it is in one.
LwBool Lt2dAnimDestroy(Lt2dAnim *pAnim) {
    if (!pAnim)
        return 0;
    for (LwInt32 i = 0; i < AnimCount(pAnim); ++i)
        Lt2dKeyFrameListDestroy(AnimEntries(pAnim)[i].keyFrameList);
    _lwSListDestroy(pAnim->keyFrameLists);
    _lt2dAnimPoolFree(lt2dPoolAnim, pAnim);
    return 1;
}

Lt2dAnim *Lt2dAnimLock(Lt2dAnim *pAnim, Lt2dAnimProps *pProps) {
    // Lists already locked are skipped, since Lt2dKeyFrameListLock answers null for them. The
    // props supply the children that the record indices refer to.
    for (LwInt32 i = 0; i < AnimCount(pAnim); ++i)
        if (!AnimEntries(pAnim)[i].keyFrameList->locked)
            Lt2dKeyFrameListLock(AnimEntries(pAnim)[i].keyFrameList, pProps);
    pAnim->flags |= lt2dAnimLocked;
    return pAnim;
}

Lt2dAnim *Lt2dAnimUnlock(Lt2dAnim *pAnim, Lt2dAnimProps *pProps) {
    for (LwInt32 i = 0; i < AnimCount(pAnim); ++i)
        if (AnimEntries(pAnim)[i].keyFrameList->locked)
            Lt2dKeyFrameListUnlock(AnimEntries(pAnim)[i].keyFrameList, pProps);
    pAnim->flags &= ~lt2dAnimLocked;
    return pAnim;
}

// Entries stay in the order they are added, and stepping takes that order as time order, so add
// lists by ascending time. Adding takes over ownership of pList; when null is returned the caller
// still has it.
Lt2dAnim *Lt2dAnimAddKeyFrameList(Lt2dAnim *pAnim, Lt2dKeyFrameList *pList, LwReal fTime) {
    auto *pEntry = static_cast<Lt2dAnimEntry *>(_lwSListGetNewEntry(pAnim->keyFrameLists, 0x301B0));
    if (!pEntry)
        return nullptr;
    *pEntry = {fTime, pList};
    const LwInt32 iNew = AnimCount(pAnim) - 1;
    pAnim->nextEntry = 0;
    // Only a strictly later time moves the final entry: adding times 0, 1 and 2 takes finalEntry
    // through 0, 1 and 2.
    if (pAnim->finalEntry < 0 || fTime > AnimEntries(pAnim)[pAnim->finalEntry].time)
        pAnim->finalEntry = iNew;
    return pAnim;
}

Lt2dAnim *Lt2dAnimForAllKeyFrameLists(Lt2dAnim *pAnim, Lt2dKeyFrameListCallBack fpCallBack, Lt2dAnimProps *pProps,
                                      void *pData) {
    for (LwInt32 i = 0; i < AnimCount(pAnim); ++i)
        fpCallBack(pAnim, pProps, AnimEntries(pAnim)[i].keyFrameList, pData, AnimEntries(pAnim)[i].time);
    return pAnim;
}

// Goes back to before the first entry, yet records the first list in the props state at once.
// nextEntry stays 0, so the first forward step records that list again with the same values.
// Objects do not change until Lt2dAnimTimeUpdate.
Lt2dAnim *Lt2dAnimReset(Lt2dAnim *pAnim, Lt2dAnimProps *pProps) {
    pAnim->currentTime = 0;
    pAnim->previousEntry = -1;
    if (AnimCount(pAnim) > 0) {
        pAnim->nextEntry = 0;
        pAnim->finalEntry = AnimCount(pAnim) - 1;
        Lt2dKeyFrameListAdvance(AnimEntries(pAnim)[0].keyFrameList, pProps);
    }
    return pAnim;
}

// Scales the steps given to Lt2dAnimAddDeltaTime, not the times given to
// Lt2dAnimGotoKeyFrameListByTime. A scale of 0 holds the animation still, because the target then
// equals the current time.
Lt2dAnim *Lt2dAnimSetDeltaTimeScale(Lt2dAnim *pAnim, LwReal fScale) {
    pAnim->deltaTimeScale = fScale;
    return pAnim;
}

Lt2dAnim *Lt2dAnimAddDeltaTime(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwReal fDeltaTime) {
    return Lt2dAnimGotoKeyFrameListByTime(pAnim, pProps, fDeltaTime * pAnim->deltaTimeScale + pAnim->currentTime);
}

// Walks entry by entry to fTime, so that each list passed is recorded in the state. With entries
// at 0, 1 and 2 after a reset, going to 1.5 steps over entries 0 and 1 and stops with
// previousEntry 1 and nextEntry 2. A target equal to the current time does nothing and reports no
// end.
Lt2dAnim *Lt2dAnimGotoKeyFrameListByTime(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwReal fTime) {
    const LwReal fCurrent = pAnim->currentTime;
    LwInt32 iDirection;
    if (fTime > fCurrent)
        iDirection = 1;
    else if (fTime < fCurrent)
        iDirection = -1;
    else
        return pAnim;
    LwReal fExcess = 0;
    bool bEnded = false;
    const LwReal fFinal = Lt2dAnimGetFinalKeyFrameListTime(pAnim);
    if (fTime < 0) {
        // The overshoot is turned back into unscaled time, the unit of Lt2dAnimAddDeltaTime. With
        // the final time 2, a scale of 2 and a target of 2.5, the excess is 0.25 and the time
        // stops at 2. With a positive scale, running past the start gives a negative excess.
        fExcess = fTime / pAnim->deltaTimeScale;
        fTime = 0;
        bEnded = true;
    } else if (fTime > fFinal) {
        fExcess = (fTime - fFinal) / pAnim->deltaTimeScale;
        fTime = fFinal;
        bEnded = true;
    }
    const Lt2dAnimEntry *e = AnimEntries(pAnim);
    for (;;) {
        if (pAnim->nextEntry >= 0 && fTime >= e[pAnim->nextEntry].time)
            Lt2dAnimAddDeltaFrameIndex(pAnim, pProps, iDirection);
        else if (pAnim->previousEntry >= 0 && e[pAnim->previousEntry].time > fTime)
            Lt2dAnimAddDeltaFrameIndex(pAnim, pProps, iDirection);
        else
            break;
        // A step in the other direction than the condition asks moves nothing new: stop there.
        if ((iDirection > 0 && !(pAnim->nextEntry >= 0 && fTime >= e[pAnim->nextEntry].time)) ||
            (iDirection < 0 && !(pAnim->previousEntry >= 0 && e[pAnim->previousEntry].time > fTime)))
            break;
    }
    // Each step sets currentTime to the time of the entry it passed, so the requested time has to
    // be stored after the loop.
    pAnim->currentTime = fTime;
    // Reported last, when time and entries are settled, because the callback may move the
    // animation again, as the looping one does.
    if (bEnded && _lt2dAnimOnEndReachedCallBack)
        _lt2dAnimOnEndReachedCallBack(pAnim, pProps, fExcess);
    return pAnim;
}

// Moves up to iDelta entries, forward if positive and backward if negative, and stops early at
// either end. Only one of the two loops runs for a given sign, and 0 moves nothing.
Lt2dAnim *Lt2dAnimAddDeltaFrameIndex(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwInt32 iDelta) {
    const Lt2dAnimEntry *e = AnimEntries(pAnim);
    for (LwInt32 i = 0; i < iDelta && pAnim->nextEntry >= 0; ++i) {
        const LwInt32 k = pAnim->nextEntry;
        pAnim->currentTime = e[k].time;
        Lt2dKeyFrameListAdvance(e[k].keyFrameList, pProps);
        pAnim->previousEntry = k;
        // After the last entry nextEntry becomes -1, which ends this loop and makes later forward
        // steps do nothing.
        pAnim->nextEntry = (k >= pAnim->finalEntry || k + 1 >= AnimCount(pAnim)) ? -1 : k + 1;
    }
    for (LwInt32 i = 0; i < -iDelta && pAnim->previousEntry >= 0; ++i) {
        const LwInt32 k = pAnim->previousEntry;
        pAnim->currentTime = e[k].time;
        Lt2dKeyFrameListAdvance(e[k].keyFrameList, pProps);
        // The entry just passed becomes the next one again. Stepping back over entry 0 leaves
        // previousEntry at -1, the position before the start.
        pAnim->nextEntry = k;
        pAnim->previousEntry = k - 1;
    }
    return pAnim;
}

Lt2dAnim *Lt2dAnimGotoKeyFrameListByIndex(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwInt32 iIndex) {
    if (iIndex < 0 || iIndex >= AnimCount(pAnim))
        return nullptr;
    // Going back replays from the start, which rebuilds the state from the earlier lists in order.
    // After the reset previousEntry is -1, so one step makes it 0 and the difference below can
    // count from there: from entry 3 to entry 1 that is one step, then 1 - 0 = 1 more.
    if (pAnim->previousEntry >= 0 && iIndex < pAnim->previousEntry) {
        Lt2dAnimReset(pAnim, pProps);
        Lt2dAnimAddDeltaFrameIndex(pAnim, pProps, 1);
    }
    const LwInt32 iSteps = pAnim->previousEntry >= 0 ? iIndex - pAnim->previousEntry : iIndex;
    return Lt2dAnimAddDeltaFrameIndex(pAnim, pProps, iSteps);
}

// Call once the time has been moved: this is what carries the recorded state to the objects.
// Returns null for an animation without entries.
Lt2dAnim *Lt2dAnimTimeUpdate(Lt2dAnim *pAnim, Lt2dAnimProps *pProps) {
    const Lt2dAnimEntry *e = AnimEntries(pAnim);
    // Stays 0, meaning no blend, unless interpolation is on and there is an entry on both sides.
    // Between entries at 1 and 3, time 1.5 gives 0.5 / 2 = 0.25.
    LwReal fAlpha = 0;
    if ((pAnim->flags & lt2dAnimInterpolate) && pAnim->previousEntry >= 0 && pAnim->nextEntry >= 0)
        fAlpha = (pAnim->currentTime - e[pAnim->previousEntry].time) /
                 (e[pAnim->nextEntry].time - e[pAnim->previousEntry].time);
    // The next list is the target of the blend. Past the end the final list stands in, with a
    // blend factor of 0, so only the recorded state is applied.
    const LwInt32 k = pAnim->nextEntry >= 0 ? pAnim->nextEntry : pAnim->finalEntry;
    if (k < 0)
        return nullptr;
    Lt2dKeyFrameListApply(e[k].keyFrameList, pProps, fAlpha);
    return pAnim;
}

Lt2dAnim *Lt2dAnimSetInterpolate(Lt2dAnim *pAnim, LwBool bInterpolate) {
    if (bInterpolate)
        pAnim->flags |= lt2dAnimInterpolate;
    else
        pAnim->flags &= ~lt2dAnimInterpolate;
    return pAnim;
}

LwBool Lt2dAnimIsInterpolated(const Lt2dAnim *pAnim) { return (pAnim->flags & lt2dAnimInterpolate) != 0; }
LwInt32 Lt2dAnimGetNumberOfKeyFrames(const Lt2dAnim *pAnim) { return AnimCount(pAnim); }

Lt2dKeyFrameList *Lt2dAnimGetKeyFrameListByIndex(Lt2dAnim *pAnim, LwInt32 iIndex) {
    return iIndex >= 0 && iIndex < AnimCount(pAnim) ? AnimEntries(pAnim)[iIndex].keyFrameList : nullptr;
}

LwReal Lt2dAnimGetCurrentTime(const Lt2dAnim *pAnim) { return pAnim->currentTime; }

LwReal Lt2dAnimGetFinalKeyFrameListTime(const Lt2dAnim *pAnim) {
    return pAnim->finalEntry >= 0 ? AnimEntries(pAnim)[pAnim->finalEntry].time : 0.0f;
}

LwInt32 Lt2dAnimGetPrevFrameIndex(const Lt2dAnim *pAnim) { return pAnim->previousEntry; }

LwReal Lt2dAnimGetPrevFrameTime(const Lt2dAnim *pAnim) {
    return pAnim->previousEntry >= 0 ? AnimEntries(pAnim)[pAnim->previousEntry].time : 0.0f;
}

// Past the last entry this gives the number of entries, one beyond the last valid index, where the
// field itself holds -1.
LwInt32 Lt2dAnimGetNextFrameIndex(const Lt2dAnim *pAnim) {
    return pAnim->nextEntry >= 0 ? pAnim->nextEntry : AnimCount(pAnim);
}

LwReal Lt2dAnimGetNextFrameTime(const Lt2dAnim *pAnim) {
    return pAnim->nextEntry >= 0 ? AnimEntries(pAnim)[pAnim->nextEntry].time : Lt2dAnimGetFinalKeyFrameListTime(pAnim);
}

// There is one callback for all animations. The previous one is returned so that a caller can put
// it back; null turns the reports off.
Lt2dAnimCallBack Lt2dAnimSetOnEndReachedCallBack(Lt2dAnimCallBack fpCallBack) {
    const Lt2dAnimCallBack fpPrevious = _lt2dAnimOnEndReachedCallBack;
    _lt2dAnimOnEndReachedCallBack = fpCallBack;
    return fpPrevious;
}

Lt2dAnimCallBack Lt2dAnimGetOnEndReachedCallBack() { return _lt2dAnimOnEndReachedCallBack; }

Lt2dAnim *Lt2dAnimOnEndReachedCallBackLoop(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwReal fExcess) {
    // Only running past the end loops; an excess of 0 or less leaves the animation where it was
    // clamped.
    if (fExcess > 0) {
        Lt2dAnimReset(pAnim, pProps);
        // An animation of zero length would pass its end again at once and keep calling back.
        // Otherwise the time left over is played from the start. While this is the installed
        // callback, an excess of several lengths loops through nested calls: length 2, scale 1 and
        // excess 5 go to 5, 3 and then 1.
        if (Lt2dAnimGetFinalKeyFrameListTime(pAnim) > 0)
            Lt2dAnimGotoKeyFrameListByTime(pAnim, pProps, fExcess * pAnim->deltaTimeScale + pAnim->currentTime);
    }
    return pAnim;
}

Lt2dAnim *Lt2dAnimOnEndReachedCallBackStop(Lt2dAnim *pAnim, Lt2dAnimProps *, LwReal) { return pAnim; }

// ---- Keyframe lists ------------------------------------------------------------------

Lt2dKeyFrameList *Lt2dKeyFrameListCreate(Lt2dAnimProps *pProps) {
    // A new list starts locked, with one cleared update for each child, ready for
    // Lt2dKeyFrameListAddUpdateObject. It must be unlocked before it can be played.
    auto *pList = static_cast<Lt2dKeyFrameList *>(_lt2dAnimPoolAlloc(lt2dPoolKeyFrameList, 0x301B0));
    if (!pList)
        return nullptr;
    *pList = {0, 1, AnimMakeUpdates(pProps), 0};
    if (!pList->rep) {
        _lt2dAnimPoolFree(lt2dPoolKeyFrameList, pList);
        return nullptr;
    }
    return pList;
}

LwBool Lt2dKeyFrameListDestroy(Lt2dKeyFrameList *pList) {
    if (!pList)
        return 0;
    // The locked flag decides what rep is, an LwSList or a plain memory block, and so how it must
    // be released.
    if (pList->locked)
        _lwSListDestroy(static_cast<LwSList *>(pList->rep));
    else
        LwFree(pList->rep);
    _lt2dAnimPoolFree(lt2dPoolKeyFrameList, pList);
    return 1;
}

// Unpacks the records into one update per child. Null is returned if the list is already locked or
// memory runs out, and the list is then unchanged.
Lt2dKeyFrameList *Lt2dKeyFrameListLock(Lt2dKeyFrameList *pList, Lt2dAnimProps *pProps) {
    if (pList->locked)
        return nullptr;
    LwSList *pUpdates = AnimMakeUpdates(pProps);
    if (!pUpdates)
        return nullptr;
    const LwInt32 n = _lwSListGetNumEntries(pUpdates);
    auto *u = static_cast<Lt2dAnimObjectUpdate *>(_lwSListGetArray(pUpdates));
    AnimForRecords(pList, [&](const AnimRecord &r) {
        const LwInt32 i = r.head->objectIndex;
        if (i < 0 || i >= n)
            return;
        Lt2dAnimObjectUpdate &e = u[i];
        // Clearing first means that if two records name the same child, the later one replaces the
        // earlier whole. Lt2dKeyFrameListAdvance instead merges them block by block.
        Lt2dAnimObjectUpdateClear(&e);
        e.object = _lt2dAnimPropsGet2dObjectByIndex(pProps, i);
        if (r.transform)
            Lt2dAnimObjectUpdateSetTransform(&e, r.transform);
        if (r.colorOffs) {
            const Lt2dKeyFrameColor c = {r.colorOffs->r / 255, r.colorOffs->g / 255, r.colorOffs->b / 255,
                                         r.colorOffs->a / 255};
            Lt2dAnimObjectUpdateSetColorOffs(&e, &c);
        }
        if (r.colorMult)
            Lt2dAnimObjectUpdateSetColorMult(&e, r.colorMult);
        if (r.show)
            Lt2dAnimObjectUpdateSetShow(&e, r.show);
        if (r.morph) {
            const Lt2dKeyFrameMorph m = {AnimMorphObject(pProps, r.morph->source),
                                         AnimMorphObject(pProps, r.morph->destination), r.morph->alpha};
            Lt2dAnimObjectUpdateSetMorph(&e, &m);
        }
    });
    // Released only now, because the visited records pointed into this buffer.
    LwFree(pList->rep);
    pList->rep = pUpdates;
    pList->repSize = 0;
    pList->locked = 1;
    return pList;
}

// Packs the updates in two passes, one to measure and one to write, and both must skip the same
// entries. Updates with nothing set are dropped, so locking again gives those children cleared
// updates. On failure null is returned and the list stays locked.
Lt2dKeyFrameList *Lt2dKeyFrameListUnlock(Lt2dKeyFrameList *pList, Lt2dAnimProps *pProps) {
    if (!pList->locked)
        return nullptr;
    LwInt32 n;
    Lt2dAnimObjectUpdate *u = AnimUpdates(pList, &n);
    auto flagsOf = [](const Lt2dAnimObjectUpdate &e) {
        return (e.transformSet ? lt2dUpdateTransform : 0) | (e.colorOffsSet ? lt2dUpdateColorOffs : 0) |
               (e.colorMultSet ? lt2dUpdateColorMult : 0) | (e.showSet ? lt2dUpdateShow : 0) |
               (e.morphSet ? lt2dUpdateMorph : 0);
    };
    // Starts with one head for the end record. One update with a transform and another with a
    // multiplier and show come to three heads plus 64 + 32 = 96 bytes.
    LwInt32 iSize = LwInt32(sizeof(Lt2dKeyFrameRecordHead));
    for (LwInt32 i = 0; i < n; ++i)
        if (u[i].anySet)
            iSize += AnimRecordSize(flagsOf(u[i]));
    auto *pBuffer = static_cast<LwUInt8 *>(LwCalloc(1, size_t(iSize), lt2dANIMHINT));
    if (!pBuffer)
        return nullptr;
    LwUInt8 *p = pBuffer;
    for (LwInt32 i = 0; i < n; ++i) {
        const Lt2dAnimObjectUpdate &e = u[i];
        if (!e.anySet)
            continue;
        auto *pHead = reinterpret_cast<Lt2dKeyFrameRecordHead *>(p);
        // The flags must be written before AnimParse runs, since it places the blocks by them.
        pHead->updateFlags = flagsOf(e);
        pHead->objectIndex = _lt2dAnimPropsGetIndexBy2dObject(pProps, e.object);
        const AnimRecord r = AnimParse(p);
        if (r.transform)
            *r.transform = e.transform;
        if (r.colorOffs)
            *r.colorOffs = {e.colorOffs.r * 255, e.colorOffs.g * 255, e.colorOffs.b * 255, e.colorOffs.a * 255};
        if (r.colorMult)
            *r.colorMult = e.colorMult;
        if (r.show)
            *r.show = e.show;
        if (r.morph)
            *r.morph = {_lt2dAnimPropsGetIndexBy2dObject(pProps, e.morph.source),
                        _lt2dAnimPropsGetIndexBy2dObject(pProps, e.morph.destination), e.morph.alpha, 0};
        p += AnimRecordSize(pHead->updateFlags);
    }
    reinterpret_cast<Lt2dKeyFrameRecordHead *>(p)->updateFlags = lt2dUpdateEnd;
    _lwSListDestroy(static_cast<LwSList *>(pList->rep));
    pList->rep = pBuffer;
    pList->repSize = iSize;
    pList->locked = 0;
    return pList;
}

// Replaces the update of a child rather than appending one: the whole record is copied, set flags
// included, so blocks set earlier for that child are lost. Null means the list is unlocked or the
// object is not in it.
Lt2dKeyFrameList *Lt2dKeyFrameListAddUpdateObject(Lt2dKeyFrameList *pList, const Lt2dAnimObjectUpdate *pUpdate) {
    if (!pList->locked)
        return nullptr;
    LwInt32 n;
    Lt2dAnimObjectUpdate *u = AnimUpdates(pList, &n);
    for (LwInt32 i = 0; i < n; ++i)
        if (u[i].object == pUpdate->object) {
            u[i] = *pUpdate;
            return pList;
        }
    return nullptr;
}

// Merges the list into the props state: blocks absent from a record keep what earlier lists left
// there. The objects themselves are not touched. Colour offsets are copied without scaling, as
// packed form and state share one scale.
Lt2dKeyFrameList *Lt2dKeyFrameListAdvance(Lt2dKeyFrameList *pList, Lt2dAnimProps *pProps) {
    const LwInt32 n = _lt2dAnimPropsGetObjectCount(pProps);
    Lt2dAnimObjectUpdate *pStates = n > 0 ? _lt2dAnimPropsGetState(pProps, 0) : nullptr;
    AnimForRecords(pList, [&](const AnimRecord &r) {
        const LwInt32 i = r.head->objectIndex;
        if (i < 0 || i >= n)
            return;   // an object the props do not have: nothing to record
        Lt2dAnimObjectUpdate &e = pStates[i];
        if (r.transform)
            Lt2dAnimObjectUpdateSetTransform(&e, r.transform);
        if (r.colorOffs)
            Lt2dAnimObjectUpdateSetColorOffs(&e, r.colorOffs);
        if (r.colorMult)
            Lt2dAnimObjectUpdateSetColorMult(&e, r.colorMult);
        if (r.show)
            Lt2dAnimObjectUpdateSetShow(&e, r.show);
        if (r.morph) {
            const Lt2dKeyFrameMorph m = {AnimMorphObject(pProps, r.morph->source),
                                         AnimMorphObject(pProps, r.morph->destination), r.morph->alpha};
            Lt2dAnimObjectUpdateSetMorph(&e, &m);
        }
    });
    return pList;
}

// Works in two passes. The first blends from the state towards the packed list, only for a factor
// strictly between 0 and 1; the second copies whatever is still marked in the state straight to
// the objects.
Lt2dKeyFrameList *Lt2dKeyFrameListApply(Lt2dKeyFrameList *pList, Lt2dAnimProps *pProps, LwReal fAlpha) {
    const LwInt32 n = _lt2dAnimPropsGetObjectCount(pProps);
    if (fAlpha > 0 && fAlpha < 1) {
        AnimForRecords(pList, [&](const AnimRecord &r) {
            const LwInt32 i = r.head->objectIndex;
            if (i < 0 || i >= n)
                return;
            Lt2dAnimObjectUpdate &e = *_lt2dAnimPropsGetState(pProps, i);
            Lt2dObject *o = _lt2dAnimPropsGet2dObjectByIndex(pProps, i);
            // Both ends are needed: the start value from the state and the target from the record.
            // With either missing, a marked state value is left for the second pass.
            if (r.transform && e.transformSet == 1) {
                o->MTM.right = AnimLerpV(e.transform.right, r.transform->right, fAlpha);
                o->MTM.up = AnimLerpV(e.transform.up, r.transform->up, fAlpha);
                o->MTM.pos = AnimLerpV(e.transform.pos, r.transform->pos, fAlpha);
                // A straight blend of two rotations does not keep unit length: halfway between (1,
                // 0, 0) and (0, 1, 0) is (0.5, 0.5, 0), about 0.71 long. The type bits can no
                // longer vouch for the matrix, so they are cleared.
                o->MTM.flags &= ~lwMATRIXTYPEMASK;
                o->flags |= lt2dObjectDirtyLTM;
                // Without this the second pass would overwrite the blended matrix with the start
                // value. The colour flags below are cleared for the same reason.
                e.transformSet = 0;
            }
            if (r.colorOffs && e.colorOffsSet == 1) {
                o->colorOffs = AnimObjectOffset(AnimLerp(e.colorOffs, *r.colorOffs, fAlpha));
                o->flags |= lt2dObjectDirtyColor;
                e.colorOffsSet = 0;
            }
            if (r.colorMult && e.colorMultSet == 1) {
                o->colorMult = AnimObjectColor(AnimLerp(e.colorMult, *r.colorMult, fAlpha));
                o->flags |= lt2dObjectDirtyColor;
                e.colorMultSet = 0;
            }
            if (r.morph)
                e.morphSet = 0;
        });
    }
    // The states and objects as arrays: this walks every child each frame.
    Lt2dAnimObjectUpdate *pStates = n > 0 ? _lt2dAnimPropsGetState(pProps, 0) : nullptr;
    // State and object map have one entry per child in the same order, so one index serves both.
    // Entry 0 exists only when there are children, hence the test on n.
    Lt2dObject *const *ppObjects = n > 0 ? static_cast<Lt2dObject **>(_lwSListGetArray(pProps->objectMap)) : nullptr;
    for (LwInt32 i = 0; i < n; ++i) {
        Lt2dAnimObjectUpdate &e = pStates[i];
        if (e.anySet != 1)
            continue;
        Lt2dObject *o = ppObjects[i];
        if (e.transformSet) {
            o->MTM = e.transform;
            o->flags |= lt2dObjectDirtyLTM;
        }
        if (e.colorOffsSet) {
            o->colorOffs = AnimObjectOffset(e.colorOffs);
            o->flags |= lt2dObjectDirtyColor;
        }
        if (e.colorMultSet) {
            o->colorMult = AnimObjectColor(e.colorMult);
            o->flags |= lt2dObjectDirtyColor;
        }
        if (e.showSet) {
            // The scene is marked only when the depth really changes, so repeating the same depth
            // causes no marking.
            if (e.show.depth != o->depth) {
                o->depth = e.show.depth;
                Lt2dSceneSetDepthDirty(pProps->scene);
            }
            // Any stored value other than 1 hides the object.
            Lt2dObjectSetVisible(o, e.show.visible == 1 ? 1 : 0);
        }
        // Each recorded value goes to its object once; the child is then skipped until
        // Lt2dKeyFrameListAdvance marks it again.
        e.anySet = e.transformSet = e.colorOffsSet = e.colorMultSet = e.showSet = e.morphSet = 0;
    }
    return pList;
}

// ---- Object updates ------------------------------------------------------------------

Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateCreate(Lt2dObject *pObject) {
    auto *pUpdate = static_cast<Lt2dAnimObjectUpdate *>(_lt2dAnimPoolAlloc(lt2dPoolObjectUpdate, lt2dANIMHINT));
    if (pUpdate) {
        Lt2dAnimObjectUpdateClear(pUpdate);
        pUpdate->object = pObject;
    }
    return pUpdate;
}

// Zeroes values and flags but keeps the object, so an update in a list stays tied to its child.
Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateClear(Lt2dAnimObjectUpdate *pUpdate) {
    Lt2dObject *pObject = pUpdate->object;
    std::memset(pUpdate, 0, sizeof *pUpdate);
    pUpdate->object = pObject;
    return pUpdate;
}

Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetObject(Lt2dAnimObjectUpdate *pUpdate, Lt2dObject *pObject) {
    pUpdate->object = pObject;
    return pUpdate;
}

LwBool Lt2dAnimObjectUpdateDestroy(Lt2dAnimObjectUpdate *pUpdate) {
    if (!pUpdate)
        return 0;
    _lt2dAnimPoolFree(lt2dPoolObjectUpdate, pUpdate);
    return 1;
}

// Like the other block setters, this copies the value and raises anySet beside its own flag.
// Applying and unlocking test anySet first, so a block flag set without it would be ignored.
Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetTransform(Lt2dAnimObjectUpdate *pUpdate, const LwMatrixTag *pMatrix) {
    pUpdate->transform = *pMatrix;
    pUpdate->transformSet = pUpdate->anySet = 1;
    return pUpdate;
}

Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetColorOffs(Lt2dAnimObjectUpdate *pUpdate, const Lt2dKeyFrameColor *pColor) {
    pUpdate->colorOffs = *pColor;
    pUpdate->colorOffsSet = pUpdate->anySet = 1;
    return pUpdate;
}

Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetColorMult(Lt2dAnimObjectUpdate *pUpdate, const Lt2dKeyFrameColor *pColor) {
    pUpdate->colorMult = *pColor;
    pUpdate->colorMultSet = pUpdate->anySet = 1;
    return pUpdate;
}

Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetShow(Lt2dAnimObjectUpdate *pUpdate, const Lt2dKeyFrameShow *pShow) {
    pUpdate->show = *pShow;
    pUpdate->showSet = pUpdate->anySet = 1;
    return pUpdate;
}

Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetMorph(Lt2dAnimObjectUpdate *pUpdate, const Lt2dKeyFrameMorph *pMorph) {
    pUpdate->morph = *pMorph;
    pUpdate->morphSet = pUpdate->anySet = 1;
    return pUpdate;
}

// ---- Props ---------------------------------------------------------------------------

Lt2dAnimProps *Lt2dAnimPropsCreate(Lt2dObject *pScene) {
    auto *pProps = static_cast<Lt2dAnimProps *>(_lt2dAnimPoolAlloc(lt2dPoolAnimProps, lt2dANIMHINT));
    if (!pProps)
        return nullptr;
    const LwInt32 n = pScene ? Lt2dSceneGetChildCount(pScene) : 0;
    *pProps = {pScene, _lwSListCreateZQB(sizeof(Lt2dObject *), n > 0 ? n : 1, lt2dANIMHINT), 0, nullptr};
    bool bOk = pProps->objectMap != nullptr;
    for (LwInt32 i = 0; bOk && i < n; ++i) {
        auto **pp = static_cast<Lt2dObject **>(_lwSListGetNewEntry(pProps->objectMap, lt2dANIMHINT));
        bOk = pp != nullptr;
        if (bOk)
            *pp = Lt2dSceneGetChildByIndex(pScene, i);
    }
    // The map must be complete first, because AnimMakeUpdates takes the child count and the
    // objects from it.
    if (bOk)
        bOk = (pProps->state = AnimMakeUpdates(pProps)) != nullptr;
    if (!bOk) {
        // Destroying copes with a half-built record, since it tests both lists for null.
        Lt2dAnimPropsDestroy(pProps);
        return nullptr;
    }
    return pProps;
}

// Releases the map and the state only; the scene and its children are not owned by the props.
LwBool Lt2dAnimPropsDestroy(Lt2dAnimProps *pProps) {
    if (!pProps)
        return 0;
    if (pProps->objectMap)
        _lwSListDestroy(pProps->objectMap);
    if (pProps->state)
        _lwSListDestroy(pProps->state);
    _lt2dAnimPoolFree(lt2dPoolAnimProps, pProps);
    return 1;
}

Lt2dObject *_lt2dAnimPropsGet2dObjectByIndex(Lt2dAnimProps *pProps, LwInt32 iIndex) {
    if (iIndex < 0 || iIndex >= _lt2dAnimPropsGetObjectCount(pProps))
        return nullptr;
    return *static_cast<Lt2dObject **>(_lwSListGetEntry(pProps->objectMap, iIndex));
}

// Searches the map from the front, so the cost grows with the child count. An object not found
// gives 0, the same value as the first child, and only the debug message tells the two apart.
LwInt32 _lt2dAnimPropsGetIndexBy2dObject(Lt2dAnimProps *pProps, const Lt2dObject *pObject) {
    for (LwInt32 i = 0; i < _lt2dAnimPropsGetObjectCount(pProps); ++i)
        if (_lt2dAnimPropsGet2dObjectByIndex(pProps, i) == pObject)
            return i;
    _lwdbsprintf("Did not find Lt2dObject in list");
    return 0;
}

// Null props count as having no children, which lets the loops and range checks built on this need
// no null test.
LwInt32 _lt2dAnimPropsGetObjectCount(const Lt2dAnimProps *pProps) {
    return pProps && pProps->objectMap ? _lwSListGetNumEntries(pProps->objectMap) : 0;
}

// The index is passed on unchecked, so callers compare it with the child count first.
Lt2dAnimObjectUpdate *_lt2dAnimPropsGetState(Lt2dAnimProps *pProps, LwInt32 iIndex) {
    return static_cast<Lt2dAnimObjectUpdate *>(_lwSListGetEntry(pProps->state, iIndex));
}

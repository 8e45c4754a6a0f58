// 2D animations: a list of keyframe lists placed in time, each holding per
// changed child of a scene its transform, colour offset and multiplier,
// visibility and depth, or morph; playing records the changes in the props'
// per-child state and a time update writes that state into the objects,
// optionally interpolated. Keyframe lists are packed (play, stream) or locked
// (one update per child, editing). Also the pools of every 2D animation and
// Maestro record (Lt2dAnimOpen). Entries are kept by index, so appending
// never leaves a stale current entry behind.
#pragma once

#include <cstdint>

#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/tool/2d/Lt2dObject.h"

struct LwStream;
struct LwSList;

enum Lt2dAnimFlag : LwInt32 {
    lt2dAnimLocked = 0x1,
    lt2dAnimInterpolate = 0x2,
};

enum Lt2dUpdateFlag : LwInt32 {
    lt2dUpdateTransform = 0x1,
    lt2dUpdateColorOffs = 0x2,
    lt2dUpdateColorMult = 0x4,
    lt2dUpdateShow = 0x8,
    lt2dUpdateMorph = 0x10,
    lt2dUpdateEnd = 0x20,
    lt2dUpdateAll = 0x1F,
};

struct Lt2dKeyFrameColor {
    LwReal r, g, b, a;
};

// 16 bytes in the packed form.
struct Lt2dKeyFrameShow {
    LwInt32 visible;   // 1 shown
    LwInt32 depth;
    LwInt32 unused[2];
};

// 24 bytes in the packed form and the stream: object indices of the props.
struct Lt2dKeyFramePackedMorph {
    int64_t source;
    int64_t destination;
    LwReal alpha;
    LwInt32 unused;
};
static_assert(sizeof(Lt2dKeyFramePackedMorph) == 24, "a packed morph is 24 bytes");

struct Lt2dKeyFrameMorph {
    Lt2dObject *source;
    Lt2dObject *destination;
    LwReal alpha;
};

// The 16-byte head of a packed record; its blocks follow in flag order.
struct Lt2dKeyFrameRecordHead {
    LwInt32 updateFlags;
    LwInt32 objectIndex;
    LwInt32 unused[2];
};

struct Lt2dAnimObjectUpdate {
    LwInt32 anySet;
    Lt2dObject *object;
    LwInt32 transformSet;
    LwMatrixTag transform;
    LwInt32 colorOffsSet;
    Lt2dKeyFrameColor colorOffs;
    LwInt32 colorMultSet;
    Lt2dKeyFrameColor colorMult;
    LwInt32 showSet;
    Lt2dKeyFrameShow show;
    LwInt32 morphSet;
    Lt2dKeyFrameMorph morph;
};

struct Lt2dKeyFrameList {
    LwInt32 reserved;
    LwInt32 locked;
    void *rep;          // packed: the record buffer; locked: LwSList of Lt2dAnimObjectUpdate
    LwInt32 repSize;    // packed buffer bytes
};

struct Lt2dAnimEntry {
    LwReal time;
    Lt2dKeyFrameList *keyFrameList;
};

struct Lt2dAnim {
    LwSList *keyFrameLists;   // of Lt2dAnimEntry
    LwReal deltaTimeScale;
    LwReal currentTime;
    LwInt32 flags;
    LwInt32 previousEntry;    // entry indices, -1 for none
    LwInt32 nextEntry;
    LwInt32 finalEntry;
};

struct Lt2dAnimProps {
    Lt2dObject *scene;
    LwSList *objectMap;   // of Lt2dObject pointers: the scene's children in child order
    LwInt32 unused;
    LwSList *state;       // of Lt2dAnimObjectUpdate, one per child
};

typedef Lt2dAnim *(*Lt2dAnimCallBack)(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwReal fExcess);
typedef Lt2dAnim *(*Lt2dKeyFrameListCallBack)(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, Lt2dKeyFrameList *pList,
                                              void *pData, LwReal fTime);

constexpr LwUInt32 lt2dID_ANIM = 0x1A9;
constexpr LwUInt32 lt2dID_KEYFRAMELIST = 0x1B0;

extern LwInt32 _lt2dAnimOpenCalled;
extern LwInt32 _lt2dAnimFListBlockSize;
extern Lt2dAnimCallBack _lt2dAnimOnEndReachedCallBack;

// ---- Pools ---------------------------------------------------------------------------

enum Lt2dAnimPool : LwInt32 {
    lt2dPoolAnim, lt2dPoolButton, lt2dPoolMaestro, lt2dPoolStringLabel, lt2dPoolMessage, lt2dPoolMessageQueue,
    lt2dPoolObjectUpdate, lt2dPoolKeyFrameList, lt2dPoolAnimProps, lt2dPoolCelList, lt2dPoolCel, lt2dPoolCount,
};

LwBool Lt2dAnimOpen();
void Lt2dAnimClose();
void Lt2dAnimSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
bool _lt2dAnimPoolsOpen();                                 // between open and close
void *_lt2dAnimPoolAlloc(LwInt32 iPool, LwUInt32 uHint);   // null (memory error on record) when closed
void _lt2dAnimPoolFree(LwInt32 iPool, void *pRecord);

// ---- Animations ----------------------------------------------------------------------

Lt2dAnim *Lt2dAnimCreate();
LwBool Lt2dAnimDestroy(Lt2dAnim *pAnim);
Lt2dAnim *Lt2dAnimLock(Lt2dAnim *pAnim, Lt2dAnimProps *pProps);
Lt2dAnim *Lt2dAnimUnlock(Lt2dAnim *pAnim, Lt2dAnimProps *pProps);
Lt2dAnim *Lt2dAnimAddKeyFrameList(Lt2dAnim *pAnim, Lt2dKeyFrameList *pList, LwReal fTime);
Lt2dAnim *Lt2dAnimForAllKeyFrameLists(Lt2dAnim *pAnim, Lt2dKeyFrameListCallBack fpCallBack, Lt2dAnimProps *pProps,
                                      void *pData);
Lt2dAnim *Lt2dAnimReset(Lt2dAnim *pAnim, Lt2dAnimProps *pProps);
Lt2dAnim *Lt2dAnimSetDeltaTimeScale(Lt2dAnim *pAnim, LwReal fScale);
Lt2dAnim *Lt2dAnimAddDeltaTime(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwReal fDeltaTime);
Lt2dAnim *Lt2dAnimGotoKeyFrameListByTime(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwReal fTime);
Lt2dAnim *Lt2dAnimAddDeltaFrameIndex(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwInt32 iDelta);
Lt2dAnim *Lt2dAnimGotoKeyFrameListByIndex(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwInt32 iIndex);   // null out of range
Lt2dAnim *Lt2dAnimTimeUpdate(Lt2dAnim *pAnim, Lt2dAnimProps *pProps);
Lt2dAnim *Lt2dAnimSetInterpolate(Lt2dAnim *pAnim, LwBool bInterpolate);
LwBool Lt2dAnimIsInterpolated(const Lt2dAnim *pAnim);
LwInt32 Lt2dAnimGetNumberOfKeyFrames(const Lt2dAnim *pAnim);
Lt2dKeyFrameList *Lt2dAnimGetKeyFrameListByIndex(Lt2dAnim *pAnim, LwInt32 iIndex);   // null out of range
LwReal Lt2dAnimGetCurrentTime(const Lt2dAnim *pAnim);
LwReal Lt2dAnimGetFinalKeyFrameListTime(const Lt2dAnim *pAnim);
LwInt32 Lt2dAnimGetPrevFrameIndex(const Lt2dAnim *pAnim);
LwReal Lt2dAnimGetPrevFrameTime(const Lt2dAnim *pAnim);
LwInt32 Lt2dAnimGetNextFrameIndex(const Lt2dAnim *pAnim);
LwReal Lt2dAnimGetNextFrameTime(const Lt2dAnim *pAnim);
Lt2dAnimCallBack Lt2dAnimSetOnEndReachedCallBack(Lt2dAnimCallBack fpCallBack);   // the previous one
Lt2dAnimCallBack Lt2dAnimGetOnEndReachedCallBack();
Lt2dAnim *Lt2dAnimOnEndReachedCallBackLoop(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwReal fExcess);
Lt2dAnim *Lt2dAnimOnEndReachedCallBackStop(Lt2dAnim *pAnim, Lt2dAnimProps *pProps, LwReal fExcess);
Lt2dAnim *Lt2dAnimCopy(Lt2dAnim *pSource, Lt2dAnimProps *pProps);
LwUInt32 Lt2dAnimStreamGetSize(Lt2dAnim *pAnim, Lt2dAnimProps *pProps);
Lt2dAnim *Lt2dAnimStreamWrite(Lt2dAnim *pAnim, LwStream *pStream, Lt2dAnimProps *pProps);
// After the header of a 0x1A9 chunk; object indices are checked against the props' children.
Lt2dAnim *Lt2dAnimStreamRead(LwStream *pStream, Lt2dAnimProps *pProps);

// ---- Keyframe lists ------------------------------------------------------------------

Lt2dKeyFrameList *Lt2dKeyFrameListCreate(Lt2dAnimProps *pProps);
LwBool Lt2dKeyFrameListDestroy(Lt2dKeyFrameList *pList);
Lt2dKeyFrameList *Lt2dKeyFrameListLock(Lt2dKeyFrameList *pList, Lt2dAnimProps *pProps);
Lt2dKeyFrameList *Lt2dKeyFrameListUnlock(Lt2dKeyFrameList *pList, Lt2dAnimProps *pProps);
Lt2dKeyFrameList *Lt2dKeyFrameListAddUpdateObject(Lt2dKeyFrameList *pList, const Lt2dAnimObjectUpdate *pUpdate);
Lt2dKeyFrameList *Lt2dKeyFrameListAdvance(Lt2dKeyFrameList *pList, Lt2dAnimProps *pProps);
Lt2dKeyFrameList *Lt2dKeyFrameListApply(Lt2dKeyFrameList *pList, Lt2dAnimProps *pProps, LwReal fAlpha);
LwUInt32 Lt2dKeyFrameListStreamGetSize(const Lt2dKeyFrameList *pList);
Lt2dKeyFrameList *Lt2dKeyFrameListStreamWrite(Lt2dKeyFrameList *pList, LwStream *pStream);
Lt2dKeyFrameList *Lt2dKeyFrameListStreamRead(LwStream *pStream);   // after the header of a 0x1B0 chunk
// The same, refusing object indices from iObjectCount on (negative: unchecked).
Lt2dKeyFrameList *_lt2dKeyFrameListStreamRead(LwStream *pStream, LwInt32 iObjectCount);

// ---- Object updates and props --------------------------------------------------------

Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateCreate(Lt2dObject *pObject);
Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateClear(Lt2dAnimObjectUpdate *pUpdate);
Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetObject(Lt2dAnimObjectUpdate *pUpdate, Lt2dObject *pObject);
LwBool Lt2dAnimObjectUpdateDestroy(Lt2dAnimObjectUpdate *pUpdate);
Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetTransform(Lt2dAnimObjectUpdate *pUpdate, const LwMatrixTag *pMatrix);
Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetColorOffs(Lt2dAnimObjectUpdate *pUpdate, const Lt2dKeyFrameColor *pColor);
Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetColorMult(Lt2dAnimObjectUpdate *pUpdate, const Lt2dKeyFrameColor *pColor);
Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetShow(Lt2dAnimObjectUpdate *pUpdate, const Lt2dKeyFrameShow *pShow);
Lt2dAnimObjectUpdate *Lt2dAnimObjectUpdateSetMorph(Lt2dAnimObjectUpdate *pUpdate, const Lt2dKeyFrameMorph *pMorph);

Lt2dAnimProps *Lt2dAnimPropsCreate(Lt2dObject *pScene);
LwBool Lt2dAnimPropsDestroy(Lt2dAnimProps *pProps);
Lt2dObject *_lt2dAnimPropsGet2dObjectByIndex(Lt2dAnimProps *pProps, LwInt32 iIndex);   // null out of range
LwInt32 _lt2dAnimPropsGetIndexBy2dObject(Lt2dAnimProps *pProps, const Lt2dObject *pObject);
LwInt32 _lt2dAnimPropsGetObjectCount(const Lt2dAnimProps *pProps);
Lt2dAnimObjectUpdate *_lt2dAnimPropsGetState(Lt2dAnimProps *pProps, LwInt32 iIndex);
LwUInt32 _lt2dAnimPropsStreamGetSize(Lt2dAnimProps *pProps);
Lt2dAnimProps *_lt2dAnimPropsStreamWrite(Lt2dAnimProps *pProps, LwStream *pStream);
Lt2dAnimProps *_lt2dAnimPropsStreamRead(LwStream *pStream);   // a new scene and its props; the scene is the caller's

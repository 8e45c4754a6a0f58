// Frames: transform hierarchies with a local and a cached world matrix per
// node, the objects that hang on them, and the engine-wide dirty-frame list
// through which world matrices and object callbacks are brought up to date.
// The list is shared with the host's threads and guarded by one
// non-recursive lock that the host may provide (LwDirtyFrameListLockHooks).
#pragma once

#include "SceneLib/src/LwObject.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LwStream;

// Frame bits in internalFlags.
enum : LwUInt8 {
    frameHierarchyWorldDirty = 0x01,    // root only: some world matrix is stale
    frameHierarchyObjectsDirty = 0x02,  // root only: the objects need synchronising
    frameSubtreeWorldDirty = 0x04,      // this frame's and its descendants' world matrices are stale
    frameSubtreeObjectsDirty = 0x08,
    frameStatic = 0x10,                 // memory the owner provides
};

// The game engine reads these fields: their order is fixed.
struct LwFrame {
    ObjectHeader object;
    LwLLLink dirtyLink;         // a listed root's link in the dirty-frame list
    LwMatrixTag localMatrix;    // relative to the parent
    LwMatrixTag worldMatrix;    // localMatrix times the parent's worldMatrix; valid after a sync
    LwLLLink attachedObjects;   // objects' frameLink, newest first
    LwFrame *firstChild;        // the newest child
    LwFrame *nextSibling;       // the next older child
    LwFrame *root;              // a root points at itself
    // plug-in extension data follows (frameTKList)
};

// The frame after pFrame in a depth-first walk of pTop's subtree (a frame,
// then its children in list order), null after the last; *piDepth follows the
// frames' depth below pTop. The walk climbs back through parent links, so no
// stack grows with the depth of a hierarchy that a stream may have made.
inline LwFrame *_lwFrameWalkNext(const LwFrame *pTop, const LwFrame *pFrame, LwInt32 *piDepth) {
    if (pFrame->firstChild) {
        ++*piDepth;
        return pFrame->firstChild;
    }
    for (; pFrame != pTop; --*piDepth) {
        if (pFrame->nextSibling) {
            return pFrame->nextSibling;
        }
        pFrame = static_cast<const LwFrame *>(pFrame->object.parent);
    }
    return nullptr;
}

struct LwObjectHasFrame;
typedef LwObjectHasFrame *(*LwObjectHasFrameSyncFunction)(LwObjectHasFrame *pObject);

// The common head of every object that hangs on a frame.
struct LwObjectHasFrame {
    ObjectHeader object;  // parent: the frame, or null
    LwLLLink frameLink;   // in the frame's attachedObjects
    LwObjectHasFrameSyncFunction sync;  // called whenever the hierarchy is synchronised
};

struct lwFrameList {
    LwFrame **frames;
    LwInt32 frameCount;
};

// The host's lock of the dirty-frame list. The library includes nothing of
// its host: the host installs these hooks while its mutex exists and removes
// them before destroying it; with none installed the library locks a static
// mutex of its own. The mutex is not recursive.
struct LwDirtyFrameListLockHooks {
    void *(*GetMutexDirtyFrameList)();  // the host's mutex, opaque to the library
    void (*Lock)(void *pMutex);
    void (*Unlock)(void *pMutex);
};
void LwFrameSetDirtyFrameListLockHooks(const LwDirtyFrameListLockHooks *pHooks);  // null: the library's own
void _lwFrameLockDirtyList();
void _lwFrameUnlockDirtyList();

extern LwInt32 DirtyFrameListSynchronization;  // 0: nothing is ever listed
extern LwInt32 _lwFrameListDirtyListUpdate;
extern LwInt32 _lwFrameFreeListBlockSize;
extern LwInt32 frameModule;
extern LwPluginRegistry frameTKList;

typedef LwFrame *(*LwFrameCallBack)(LwFrame *pFrame, void *pData);
typedef LwObjectHasFrame *(*LwObjectCallBack)(LwObjectHasFrame *pObject, void *pData);

LwFrame *LwFrameCreate();  // null while the frame module is not open
LwBool LwFrameDestroy(LwFrame *pFrame);  // children become roots, objects are detached
LwBool LwFrameDestroyHierarchy(LwFrame *pFrame);
LwFrame *LwFrameCloneHierarchy(LwFrame *pRoot);
LwFrame *LwFrameAddChild(LwFrame *pParent, LwFrame *pChild);  // null when child is parent or one of its ancestors
LwFrame *LwFrameAddChildNoUpdate(LwFrame *pParent, LwFrame *pChild);  // child must not be a listed root
LwFrame *LwFrameRemoveChild(LwFrame *pChild);  // a root is left unchanged
LwFrame *LwFrameGetParent(const LwFrame *pFrame);
LwFrame *LwFrameGetRoot(const LwFrame *pFrame);
LwMatrixTag *LwFrameGetMatrix(LwFrame *pFrame);
LwMatrixTag *LwFrameGetLTM(LwFrame *pFrame);
LwInt32 LwFrameDirty(const LwFrame *pFrame);  // the root's 0x03 bits
LwFrame *LwFrameUpdateObjects(LwFrame *pFrame);
LwFrame *LwFrameTransform(LwFrame *pFrame, const LwMatrixTag *pMatrix, LwInt32 iCombine);
LwFrame *LwFrameTranslate(LwFrame *pFrame, const LwV3d *pVector, LwInt32 iCombine);
LwFrame *LwFrameScale(LwFrame *pFrame, const LwV3d *pVector, LwInt32 iCombine);
LwFrame *LwFrameRotate(LwFrame *pFrame, const LwV3d *pAxis, LwReal fDegrees, LwInt32 iCombine);
LwFrame *LwFrameOrthoNormalize(LwFrame *pFrame);
LwFrame *LwFrameSetIdentity(LwFrame *pFrame);
LwFrame *LwFrameForAllChildren(LwFrame *pFrame, LwFrameCallBack fpCallBack, void *pData);
LwFrame *LwFrameForAllObjects(LwFrame *pFrame, LwObjectCallBack fpCallBack, void *pData);
LwInt32 LwFrameCount(const LwFrame *pFrame);

void _lwObjectHasFrameSetFrame(LwObjectHasFrame *pObject, LwFrame *pFrame);
void _lwObjectHasFrameReleaseFrame(LwObjectHasFrame *pObject);
LwBool _lwFrameInit(LwFrame *pFrame);
LwBool _lwFrameDeInit(LwFrame *pFrame);
LwBool _lwFrameSyncDirty();
LwFrame *_lwFrameSyncHierarchyLTM(LwFrame *pRoot);
LwFrame *_lwFrameCloneAndLinkClones(LwFrame *pRoot);
LwFrame *_lwFramePurgeClone(LwFrame *pRoot);
void BeginAccessDirtyFrameList();
void EndAccessDirtyFrameList();

LwInt32 LwFrameRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LwFrameRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                    LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LwFrameSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LwFrameGetPluginOffset(LwUInt32 uPluginID);
LwBool LwFrameValidatePlugins(const LwFrame *pFrame);
LwBool _lwFrameSetStaticPluginsSize(LwInt32 iSize);
void LwFrameSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

// Frame lists: a hierarchy flattened so that every frame follows its parent,
// and its chunk (type 14).
constexpr LwUInt32 lwID_FRAMELIST = 14;
lwFrameList *_lwFrameListInitialize(lwFrameList *pList, LwFrame *pRoot);
lwFrameList *_lwFrameListDeinitialize(lwFrameList *pList);
LwUInt32 _lwFrameListStreamGetSize(const lwFrameList *pList);
const lwFrameList *_lwFrameListStreamWrite(const lwFrameList *pList, LwStream *pStream);
// After the type-14 header. On failure every frame read is destroyed and the list left empty.
lwFrameList *_lwFrameListStreamRead(LwStream *pStream, lwFrameList *pList);
LwBool _lwFrameListFindFrame(const lwFrameList *pList, const LwFrame *pFrame, LwInt32 *pIndex);
void LwFrameListSetAutoUpdate(LwInt32 iFlag);

void *_lwFrameOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lwFrameClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);

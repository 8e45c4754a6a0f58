// Maestro records, animation nodes and their scenes, cels and cel lists,
// buttons, string labels and the byte bucket of their names, locking, and
// time: advancing the visible nodes cut at the reference node's frame
// boundaries, with messages processed at each and the loop back to frame 0.

#include "SceneLib/tool/2danim/Lt2dMaestro.h"

#include <cstring>
#include <initializer_list>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"

namespace {

// Passed along with allocations: the first for the maestro record itself, the second for the
// lists, their entries, cels and cel lists.
constexpr LwUInt32 lt2dMAESTROHINT = 0x301B1;
constexpr LwUInt32 lt2dMAESTROLISTHINT = 0x301A9;
// Frame boundaries one call may cross: a movie whose frames are a rounding
// error apart would otherwise keep the caller for ever.
constexpr LwInt32 lt2dMAESTROMAXCROSSINGS = 4096;

// Looks up an entry with a range check; a null list and an index out of range both give null. The
// result points at the entry inside the list and not at a copy, so writing through it changes the
// list, and it should be fetched again after calls that may alter the list.
template <typename T>
T *MaestroEntry(LwSList *pList, LwInt32 i) {
    return pList && i >= 0 && i < _lwSListGetNumEntries(pList) ? static_cast<T *>(_lwSListGetEntry(pList, i)) : nullptr;
}

LwInt32 MaestroCount(const LwSList *pList) { return pList ? _lwSListGetNumEntries(pList) : 0; }

// Destroys what the node owns and clears it, so no stale pointers stay behind. The entry itself
// remains in the list; removing it is left to the caller.
void MaestroDestroyNode(Lt2dAnimNode &node) {
    Lt2dAnimDestroy(node.anim);
    Lt2dAnimPropsDestroy(node.props);
    Lt2dCelListDestroy(node.celList);
    node = {};
}

// Posts the messages of the cel that belongs to a keyframe index: cel i goes with keyframe list i.
// Index -1, from an animation that has not reached its first list, posts nothing, and neither does
// a frame without a cel or a cel with a negative message list index.
void MaestroPostCelList(Lt2dMaestro *pMaestro, Lt2dAnimNode *pNode, LwInt32 iFrame) {
    if (iFrame < 0 || !pNode->celList)
        return;
    Lt2dCel *pCel = _lt2dCelListGetCel(pNode->celList, iFrame);
    if (pCel && pCel->messageListIndex >= 0)
        _lt2dMaestroMessageListPostByIndex(pMaestro, pCel->messageListIndex);
}

// A node whose scene cannot be found counts as hidden. The question is put to the node's own
// scene; the parent nodes are not asked here.
bool MaestroNodeVisible(Lt2dMaestro *pMaestro, LwInt32 i) {
    Lt2dObject *pScene = Lt2dMaestroGetAnimSceneByIndex(pMaestro, i);
    return pScene && Lt2dObjectIsVisible(pScene);
}

// Moves one node by fStep unscaled seconds and posts the messages of the frame it lands on. If a
// step passes several keyframe lists, the cel of the last one reached is the one posted. False
// means that the animation could not be moved; a node without an animation counts as success.
bool MaestroNodeStep(Lt2dMaestro *pMaestro, LwInt32 i, LwReal fStep) {
    Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
    if (!pNode->anim)
        return true;
    const LwInt32 iBefore = Lt2dAnimGetPrevFrameIndex(pNode->anim);
    // A node that has just been added or rewound owes the messages of the frame it stands on. They
    // are processed before time moves, so a message there can still stop or hide the node ahead of
    // its first step.
    if (pNode->flags & lt2dAnimNodeEnterFrame) {
        pNode->flags &= ~lt2dAnimNodeEnterFrame;
        MaestroPostCelList(pMaestro, pNode, iBefore);
        Lt2dMaestroProcessMessages(pMaestro);
    }
    // The messages may have changed the nodes, so the entry is fetched again, and visibility and
    // the stopped flag are tested now rather than on entry.
    pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
    if (MaestroNodeVisible(pMaestro, i) && !(pNode->flags & lt2dAnimNodeStopped)) {
        // The step is scaled here: 0.5 s at scale 2 from time 1 goes to time 2.
        if (!Lt2dAnimGotoKeyFrameListByTime(pNode->anim, pNode->props,
                                            fStep * pNode->anim->deltaTimeScale + pNode->anim->currentTime))
            return false;
        const LwInt32 iAfter = Lt2dAnimGetPrevFrameIndex(pNode->anim);
        // Staying within the same frame posts nothing, so a frame's messages are posted on arrival
        // and not with each step.
        if (iAfter != iBefore)
            MaestroPostCelList(pMaestro, pNode, iAfter);
    }
    return true;
}

// Rewinds a node to frame 0 once its time has reached the last keyframe list. With lists at 0, 1
// and 2 it acts at time 2. A stopped node keeps its place unless bForce is set, which happens for
// the children of a node that is itself rewound.
void MaestroEndOfLoop(Lt2dMaestro *pMaestro, LwInt32 i, bool bForce) {
    Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
    if (!pNode || !pNode->anim)
        return;
    const bool bStopped = (pNode->flags & lt2dAnimNodeStopped) != 0;
    const bool bAct = bStopped ? bForce
                               : (bForce || pNode->anim->currentTime >= Lt2dAnimGetFinalKeyFrameListTime(pNode->anim));
    if (!bAct)
        return;
    Lt2dAnimGotoKeyFrameListByIndex(pNode->anim, pNode->props, 0);
    // Going to a frame by index posts no messages, so the flag makes the next MaestroNodeStep post
    // those of frame 0.
    pNode->flags |= lt2dAnimNodeEnterFrame;
    const LwInt32 n = _lt2dMaestroGetAnimNodeCount(pMaestro);
    // Parents come before their children, so the scan can begin just after this node. The call for
    // each child deals with its own children in turn.
    for (LwInt32 k = i + 1; k < n; ++k) {
        if (_lt2dMaestroGetAnimNodeByIndex(pMaestro, k)->parentIndex != i)
            continue;
        MaestroEndOfLoop(pMaestro, k, true);
        // The child starts its own movie over and is hidden. From then on the walks over visible
        // nodes pass it by until something shows its scene again.
        if (Lt2dObject *pScene = Lt2dMaestroGetAnimSceneByIndex(pMaestro, k))
            Lt2dObjectSetVisible(pScene, 0);
    }
}

// Calls visit for the visible nodes in list order until one returns false. currentAnimation names
// the node during its visit, so that code called from there can tell which node it runs for, and
// it is put back afterwards even when the walk stops early.
template <typename Visit>
bool MaestroForVisibleNodes(Lt2dMaestro *pMaestro, Visit &&visit) {
    const LwInt32 iSaved = pMaestro->currentAnimation;
    bool bOk = true;
    // The count and the visibility are read anew for each node, because a visit can process
    // messages that add nodes or hide later ones.
    for (LwInt32 i = 0; bOk && i < _lt2dMaestroGetAnimNodeCount(pMaestro); ++i) {
        if (!MaestroNodeVisible(pMaestro, i))
            continue;
        pMaestro->currentAnimation = i;
        bOk = visit(i);
    }
    pMaestro->currentAnimation = iSaved;
    return bOk;
}

}  // namespace

// ---- Maestro -------------------------------------------------------------------------

Lt2dMaestro *Lt2dMaestroCreate() {
    auto *pMaestro = static_cast<Lt2dMaestro *>(_lt2dAnimPoolAlloc(lt2dPoolMaestro, lt2dMAESTROHINT));
    if (!pMaestro)
        return nullptr;
    // Zeroing first means that a list not yet made is a null pointer, which lets
    // Lt2dMaestroDestroy take a half-built maestro.
    std::memset(pMaestro, 0, sizeof *pMaestro);
    pMaestro->animations = _lwSListCreate(sizeof(Lt2dAnimNode), lt2dMAESTROLISTHINT);
    pMaestro->stringLabels = _lwSListCreate(sizeof(Lt2dStringLabel), lt2dMAESTROLISTHINT);
    pMaestro->buttons = _lwSListCreate(sizeof(Lt2dButton), lt2dMAESTROLISTHINT);
    pMaestro->messageStore = _lt2dMessageStoreCreate();
    pMaestro->messageLists = _lwSListCreate(sizeof(LwInt32), lt2dMAESTROLISTHINT);
    pMaestro->labelNames = _lt2dByteBucketCreate();
    pMaestro->messageQueue = _lt2dMessageQueueCreate();
    // Used until the caller installs a handler of its own.
    pMaestro->messageHandler = Lt2dMessageHandlerDefaultCallBack;
    pMaestro->mouseX = pMaestro->mouseY = 4294967296.0f;
    // No node is current outside a walk; -1 stands for that.
    pMaestro->currentAnimation = -1;
    _lt2dStateTransTableInit(pMaestro->stateTransTable);
    // The parts are checked together at the end, so one clean-up path serves whichever of them
    // failed.
    if (!pMaestro->animations || !pMaestro->stringLabels || !pMaestro->buttons || !pMaestro->messageStore ||
        !pMaestro->messageLists || !pMaestro->labelNames || !pMaestro->messageQueue) {
        Lt2dMaestroDestroy(pMaestro);
        return nullptr;
    }
    return pMaestro;
}

// The maestro owns its nodes, lists, labels, messages and scene, and frees them here. The nodes go
// before the scene because their props were made from that scene and its children. Null gives 0.
LwBool Lt2dMaestroDestroy(Lt2dMaestro *pMaestro) {
    if (!pMaestro)
        return 0;
    if (pMaestro->animations) {
        for (LwInt32 i = 0; i < MaestroCount(pMaestro->animations); ++i)
            MaestroDestroyNode(*MaestroEntry<Lt2dAnimNode>(pMaestro->animations, i));
        _lwSListDestroy(pMaestro->animations);
    }
    for (LwSList *pList : {pMaestro->stringLabels, pMaestro->buttons, pMaestro->messageLists})
        if (pList)
            _lwSListDestroy(pList);
    if (pMaestro->messageStore)
        _lt2dMessageStoreDestroy(pMaestro->messageStore);
    if (pMaestro->scene)
        Lt2dSceneDestroy(pMaestro->scene);
    if (pMaestro->messageQueue)
        _lt2dMessageQueueDestroy(pMaestro->messageQueue);
    if (pMaestro->labelNames)
        _lt2dByteBucketDestroy(pMaestro->labelNames);
    _lt2dAnimPoolFree(lt2dPoolMaestro, pMaestro);
    return 1;
}

Lt2dObject *Lt2dMaestroGetScene(Lt2dMaestro *pMaestro) { return pMaestro->scene; }

// The maestro takes the scene over, and Lt2dMaestroDestroy will destroy it. A scene set earlier is
// not destroyed here, so a caller who replaces one should fetch it first with Lt2dMaestroGetScene.
// Nodes already added keep the props made from the former scene.
Lt2dMaestro *Lt2dMaestroSetScene(Lt2dMaestro *pMaestro, Lt2dObject *pScene) {
    pMaestro->scene = pScene;
    return pMaestro;
}

Lt2dBBox *Lt2dMaestroGetBBox(Lt2dMaestro *pMaestro) { return &pMaestro->bbox; }

Lt2dMaestro *Lt2dMaestroSetBBox(Lt2dMaestro *pMaestro, const Lt2dBBox *pBox) {
    pMaestro->bbox = *pBox;
    return pMaestro;
}

Lt2dMaestro *Lt2dMaestroRender(Lt2dMaestro *pMaestro) {
    // No scene means nothing to draw, which counts as success; null is kept for a failed render.
    if (!pMaestro->scene)
        return pMaestro;
    // The scene is the root, so it starts from the neutral colours: a multiplier of one and an
    // offset of zero.
    return _lt2dSceneRenderChild(pMaestro->scene, &_lt2dColorMultUnity, &_lt2dColorOffsZero) ? pMaestro : nullptr;
}

namespace {

// Locked keyframe lists name objects by pointer: they are packed again with
// the props that still map those pointers before the scene's children move,
// and made locked only after the scene has moved them and the props follow.
Lt2dMaestro *MaestroRelock(Lt2dMaestro *pMaestro, bool bLock) {
    if (!pMaestro->scene)
        return pMaestro;
    // Both loops set currentAnimation to the node they work on, so it is saved here and put back
    // on each way out.
    const LwInt32 iSaved = pMaestro->currentAnimation;
    const LwInt32 n = _lt2dMaestroGetAnimNodeCount(pMaestro);
    if (!bLock) {
        // Unlocking needs the old props, which still match the pointers in the keyframe lists.
        // This loop must therefore finish before the scene is unlocked below.
        for (LwInt32 i = 0; i < n; ++i) {
            pMaestro->currentAnimation = i;
            Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
            if (pNode->anim && pNode->props)
                Lt2dAnimUnlock(pNode->anim, pNode->props);
            if (pNode->celList)
                Lt2dCelListUnlock(pNode->celList);
        }
    }
    // If the scene does not change state, the props are not rebuilt and the locked flag stays as
    // it was.
    if (!(bLock ? Lt2dSceneLock(pMaestro->scene) : Lt2dSceneUnlock(pMaestro->scene))) {
        pMaestro->currentAnimation = iSaved;
        return pMaestro;
    }
    for (LwInt32 i = 0; i < n; ++i) {
        pMaestro->currentAnimation = i;
        Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
        // The scene's children may now lie elsewhere, so new props are made from the node's scene.
        // The old ones are destroyed once the new ones exist; if none can be made, the node keeps
        // what it had and is not locked.
        Lt2dAnimProps *pProps = Lt2dAnimPropsCreate(Lt2dMaestroGetAnimSceneByIndex(pMaestro, i));
        if (!pProps)
            continue;
        Lt2dAnimPropsDestroy(pNode->props);
        pNode->props = pProps;
        // Locking an animation stores object pointers, so it has to use the new props.
        if (bLock && pNode->anim)
            Lt2dAnimLock(pNode->anim, pProps);
        if (bLock && pNode->celList)
            Lt2dCelListLock(pNode->celList);
    }
    pMaestro->currentAnimation = iSaved;
    if (bLock)
        pMaestro->flags |= lt2dMaestroLocked;
    else
        pMaestro->flags &= ~lt2dMaestroLocked;
    return pMaestro;
}

}  // namespace

Lt2dMaestro *Lt2dMaestroLock(Lt2dMaestro *pMaestro) { return MaestroRelock(pMaestro, true); }
Lt2dMaestro *Lt2dMaestroUnlock(Lt2dMaestro *pMaestro) { return MaestroRelock(pMaestro, false); }

// Adds a node that plays in the maestro's own scene, when both indices are -1, or in child
// iChildIndex of the scene of node iParentIndex. The animation and the cel list are copied, so the
// caller keeps its own. An animation is required, a cel list is not. On failure the node list is
// left as it was and null is returned.
Lt2dMaestro *Lt2dMaestroAddAnimations(Lt2dMaestro *pMaestro, LwInt32 iParentIndex, LwInt32 iChildIndex,
                                      Lt2dAnim *pAnim, void *, Lt2dCelList *pCelList, LwInt32 *piIndex) {
    const LwInt32 iIndex = _lt2dMaestroGetAnimNodeCount(pMaestro);
    // A parent has to be in the list already, which keeps parents ahead of their children. In an
    // empty maestro just the pair -1, -1 passes; parent 0 is refused because there is no node 0
    // yet.
    if (!(iParentIndex == -1 && iChildIndex == -1) && (iParentIndex < 0 || iParentIndex >= iIndex))
        return nullptr;
    auto *pNode = static_cast<Lt2dAnimNode *>(_lwSListGetNewEntry(pMaestro->animations, lt2dMAESTROLISTHINT));
    if (!pNode)
        return nullptr;
    *pNode = {lt2dAnimNodeEnterFrame, nullptr, nullptr, nullptr, iParentIndex, iChildIndex};
    // The entry had to be added first, because this lookup reads the parent and child indices from
    // it.
    Lt2dObject *pScene = Lt2dMaestroGetAnimSceneByIndex(pMaestro, iIndex);
    pNode->props = pScene && Lt2dObjectIsScene(pScene) ? Lt2dAnimPropsCreate(pScene) : nullptr;
    // The copy is made against the props of this node's scene, so its records refer to the
    // children there.
    pNode->anim = pNode->props && pAnim ? Lt2dAnimCopy(pAnim, pNode->props) : nullptr;
    pNode->celList = pNode->anim && pCelList ? Lt2dCelListCopy(pCelList) : nullptr;
    if (!pNode->anim || (pCelList && !pNode->celList)) {
        // Whatever was made so far is freed before the entry is dropped, since removing an entry
        // from the list does not destroy what it points to.
        MaestroDestroyNode(*pNode);
        _lwSListDestroyEndEntries(pMaestro->animations, 1);
        return nullptr;
    }
    if (piIndex)
        *piIndex = iIndex;
    return pMaestro;
}

// Like the two lookups after it, gives null for an index without a node. What it returns still
// belongs to the node and must not be destroyed by the caller.
Lt2dAnim *Lt2dMaestroGetAnimationsByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex) {
    Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, iIndex);
    return pNode ? pNode->anim : nullptr;
}

Lt2dAnimProps *Lt2dMaestroGetAnimPropsByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex) {
    Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, iIndex);
    return pNode ? pNode->props : nullptr;
}

Lt2dCelList *Lt2dMaestroGetCelListByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex) {
    Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, iIndex);
    return pNode ? pNode->celList : nullptr;
}

Lt2dAnimNode *_lt2dMaestroGetAnimNodeByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex) {
    return MaestroEntry<Lt2dAnimNode>(pMaestro->animations, iIndex);
}

LwInt32 _lt2dMaestroGetAnimNodeCount(const Lt2dMaestro *pMaestro) { return MaestroCount(pMaestro->animations); }

// Parents come before their children, so the walk up ends: a parent index
// that is not an earlier node gives no scene rather than a loop.
Lt2dObject *Lt2dMaestroGetAnimSceneByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex) {
    // Node 0 plays in the maestro's scene whatever indices it holds, and a negative index gives
    // that scene too.
    if (iIndex <= 0)
        return pMaestro->scene;
    Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, iIndex);
    if (!pNode)
        return nullptr;
    if (pNode->parentIndex == -1 && pNode->childIndex == -1)
        return pMaestro->scene;
    if (pNode->parentIndex < 0 || pNode->parentIndex >= iIndex)
        return nullptr;
    // Finds the parent's scene first and then the child in it. If node 2 has parent 1 and child 3,
    // and node 1 has parent 0 and child 4, the result is child 3 of child 4 of the maestro's
    // scene. A parent object that is not a scene has no children to offer and gives null.
    Lt2dObject *pParent = Lt2dMaestroGetAnimSceneByIndex(pMaestro, pNode->parentIndex);
    if (!pParent || !Lt2dObjectIsScene(pParent))
        return nullptr;
    return Lt2dSceneGetChildByIndex(pParent, pNode->childIndex);
}

// Visits hidden nodes as well and leaves currentAnimation alone. The callback goes on by returning
// pMaestro; another result ends the walk and makes this return null.
Lt2dMaestro *Lt2dMaestroForAllAnimations(Lt2dMaestro *pMaestro, Lt2dMaestroAnimCallBack fpCallBack, void *pData) {
    for (LwInt32 i = 0; i < _lt2dMaestroGetAnimNodeCount(pMaestro); ++i) {
        Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
        if (fpCallBack(pMaestro, pNode->anim, pNode->props, pData) != pMaestro)
            return nullptr;
    }
    return pMaestro;
}

// Also records in each node it passes whether it was visible. Unlike Lt2dMaestroForAllAnimations,
// it returns pMaestro when the callback stops the walk, so the return value does not tell a stop
// from a full walk. Nodes after the stopping one keep the visible flag of an earlier walk.
Lt2dMaestro *Lt2dMaestroForAllVisibleAnimations(Lt2dMaestro *pMaestro, Lt2dMaestroAnimCallBack fpCallBack, void *pData) {
    const LwInt32 iSaved = pMaestro->currentAnimation;
    for (LwInt32 i = 0; i < _lt2dMaestroGetAnimNodeCount(pMaestro); ++i) {
        Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
        if (!MaestroNodeVisible(pMaestro, i)) {
            pNode->flags &= ~lt2dAnimNodeVisible;
            continue;
        }
        pNode->flags |= lt2dAnimNodeVisible;
        pMaestro->currentAnimation = i;
        if (fpCallBack(pMaestro, pNode->anim, pNode->props, pData) != pMaestro)
            return pMaestro;   // currentAnimation stays at the stopping node
    }
    pMaestro->currentAnimation = iSaved;
    return pMaestro;
}

// Applies the current time of the visible animations to their scenes. The first visible node that
// has no animation, or whose update gives null, ends the walk, and the nodes after it are not
// updated.
Lt2dMaestro *Lt2dMaestroUpdateAnimations(Lt2dMaestro *pMaestro) {
    return MaestroForVisibleNodes(pMaestro, [&](LwInt32 i) {
               Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
               return pNode->anim && Lt2dAnimTimeUpdate(pNode->anim, pNode->props) != nullptr;
           })
               ? pMaestro
               : nullptr;
}

// Advances the visible nodes by fSeconds, cut into pieces at the frame boundaries of one reference
// node: the first that has an animation, is not stopped and has a frame length to offer. Cutting
// lets messages posted on a frame run before time goes further. Null means that a node could not
// be moved.
Lt2dMaestro *Lt2dMaestroAddDeltaTime(Lt2dMaestro *pMaestro, LwReal fSeconds) {
    // The reference node: frame boundaries are its keyframe times.
    LwReal N = 0, d = 0, c = 0;
    bool bFound = false;
    for (LwInt32 i = 0; i < _lt2dMaestroGetAnimNodeCount(pMaestro) && !bFound; ++i) {
        Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
        Lt2dAnim *a = pNode->anim;
        if (!a || (pNode->flags & lt2dAnimNodeStopped))
            continue;
        // N is the time of the next boundary, d the length of the current frame and c the present
        // time. With lists at 0 and 0.1 and the animation on the first, both N and d are 0.1.
        if (a->nextEntry >= 0) {
            N = Lt2dAnimGetNextFrameTime(a);
            d = N - (a->previousEntry >= 0 ? Lt2dAnimGetPrevFrameTime(a) : 0.0f);
            c = a->currentTime;
            bFound = true;
        } else if (a->previousEntry >= 1) {
            // On the last list there is no next time to aim at, so the length of the frame before
            // it is used again. With lists at 0, 1 and 2 and the time at 2, N is 2, d is 1 and c
            // is 1, which leaves one more frame length until the boundary.
            N = Lt2dAnimGetPrevFrameTime(a);
            d = N - static_cast<Lt2dAnimEntry *>(_lwSListGetEntry(a->keyFrameLists, a->previousEntry - 1))->time;
            c = a->currentTime - d;
            bFound = true;
        }
    }
    // A frame length of zero would put the boundaries all at one time. Written this way the test
    // also turns away zero, negative and NaN times, and nothing moves.
    if (!bFound || d == 0 || !(fSeconds > 0.0001f))
        return pMaestro;
    // With boundaries 0.1 apart and 0.25 to spend from time 0, the pieces are 0.1, 0.1 and 0.05. A
    // rest of 0.0001 or less is dropped, as is the time left when the limit on crossings is
    // reached.
    for (LwInt32 iCrossings = 0; fSeconds > 0.0001f && iCrossings < lt2dMAESTROMAXCROSSINGS;) {
        const LwReal r = N - c;
        LwReal fStep;
        bool bCrossed = false;
        // A step that ends exactly on the boundary does not count as a crossing, so
        // Lt2dMaestroProcessMessages below does not follow it.
        if (fSeconds > r) {
            fStep = r;
            fSeconds -= r;
            c += r;
            // Later boundaries are spaced by the same length d and not read from the keyframe
            // lists.
            N += d;
            bCrossed = true;
            ++iCrossings;
        } else {
            fStep = fSeconds;
            fSeconds = 0;
        }
        // The visible nodes take the same step before the boundary's messages are processed, so
        // those messages find the movie at one common time.
        if (!MaestroForVisibleNodes(pMaestro, [&](LwInt32 i) { return MaestroNodeStep(pMaestro, i, fStep); }))
            return nullptr;
        if (bCrossed)
            Lt2dMaestroProcessMessages(pMaestro);
        // Rewinding comes after the messages on purpose: a message on the last frame that stops
        // its node keeps it there, because a stopped node is not rewound unless it is forced.
        MaestroForVisibleNodes(pMaestro, [&](LwInt32 i) {
            MaestroEndOfLoop(pMaestro, i, false);
            return true;
        });
    }
    return pMaestro;
}

// Adds a button at the end of the list; its index goes to piIndex if that is given. pTransitions
// must hold lt2dBUTTONTRANSITIONS entries, which are copied. Null fills them with -1.
Lt2dMaestro *Lt2dMaestroAddButton(Lt2dMaestro *pMaestro, LwInt32 iDisplayVersion, LwInt32 iObjectIndex,
                                  LwInt32 iButtonFlags, const LwInt32 *pTransitions, LwInt32 *piIndex) {
    auto *pButton = static_cast<Lt2dButton *>(_lwSListGetNewEntry(pMaestro->buttons, lt2dMAESTROLISTHINT));
    if (!pButton)
        return nullptr;
    pButton->displayVersion = iDisplayVersion;
    pButton->objectIndex = iObjectIndex;
    pButton->buttonFlags = iButtonFlags;
    pButton->pointerState = 0;
    for (LwInt32 i = 0; i < lt2dBUTTONTRANSITIONS; ++i)
        pButton->transitions[i] = pTransitions ? pTransitions[i] : -1;
    if (piIndex)
        *piIndex = MaestroCount(pMaestro->buttons) - 1;
    return pMaestro;
}

Lt2dButton *_lt2dMaestroGetButtonByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex) {
    return MaestroEntry<Lt2dButton>(pMaestro->buttons, iIndex);
}

// ---- Cels ----------------------------------------------------------------------------

Lt2dCel *Lt2dCelCreate(Lt2dMaestro *pMaestro, const LwChar *pLabelName, LwInt32 iCelIndex, LwInt32 iMessageListIndex) {
    // Makes a cel that stands alone, taken from the cel pool. Lt2dCelListAddCel copies it, so the
    // caller still destroys this one.
    auto *pCel = static_cast<Lt2dCel *>(_lt2dAnimPoolAlloc(lt2dPoolCel, lt2dMAESTROLISTHINT));
    if (!pCel)
        return nullptr;
    *pCel = {-1, iCelIndex, _lwSListCreate(sizeof(LwInt32), lt2dMAESTROLISTHINT), iMessageListIndex};
    // The label must already have been added under type 2; an unknown name fails the whole call.
    // Without a name the label index stays at -1.
    if (pLabelName && !Lt2dMaestroFindStringLabel(pMaestro, 2, pLabelName, &pCel->labelIndex)) {
        Lt2dCelDestroy(pCel);
        return nullptr;
    }
    if (!pCel->buttonIndices) {
        Lt2dCelDestroy(pCel);
        return nullptr;
    }
    return pCel;
}

LwBool Lt2dCelDestroy(Lt2dCel *pCel) {
    if (!pCel)
        return 0;
    if (pCel->buttonIndices)
        _lwSListDestroy(pCel->buttonIndices);
    _lt2dAnimPoolFree(lt2dPoolCel, pCel);
    return 1;
}

// The button index is stored without a check; Lt2dCelListCelButtonGetDisplayVersion looks it up
// later. What piIndex receives is the slot within this cel and not the index of the button.
Lt2dCel *Lt2dCelAddButtonIndex(Lt2dCel *pCel, LwInt32 iButtonIndex, LwInt32 *piIndex) {
    auto *p = static_cast<LwInt32 *>(_lwSListGetNewEntry(pCel->buttonIndices, lt2dMAESTROLISTHINT));
    if (!p)
        return nullptr;
    *p = iButtonIndex;
    if (piIndex)
        *piIndex = MaestroCount(pCel->buttonIndices) - 1;
    return pCel;
}

LwInt32 Lt2dCelGetStringLabelIndex(const Lt2dCel *pCel) { return pCel->labelIndex; }
Lt2dCel *Lt2dCelSetStringLabelIndex(Lt2dCel *pCel, LwInt32 iIndex) {
    pCel->labelIndex = iIndex;
    return pCel;
}
LwInt32 Lt2dCelGetCelIndex(const Lt2dCel *pCel) { return pCel->celIndex; }
Lt2dCel *Lt2dCelSetCelIndex(Lt2dCel *pCel, LwInt32 iIndex) {
    pCel->celIndex = iIndex;
    return pCel;
}
// A negative index means that the cel posts no messages when its frame is entered.
LwInt32 Lt2dCelGetMessageListIndex(const Lt2dCel *pCel) { return pCel->messageListIndex; }
Lt2dCel *Lt2dCelSetMessageListIndex(Lt2dCel *pCel, LwInt32 iIndex) {
    pCel->messageListIndex = iIndex;
    return pCel;
}

// A new list starts with bit 0 of its flags set, the state that Lt2dCelListLock gives.
Lt2dCelList *Lt2dCelListCreate() {
    auto *pList = static_cast<Lt2dCelList *>(_lt2dAnimPoolAlloc(lt2dPoolCelList, lt2dMAESTROLISTHINT));
    if (!pList)
        return nullptr;
    *pList = {_lwSListCreate(sizeof(Lt2dCel), lt2dMAESTROLISTHINT), 1};
    if (!pList->cels) {
        _lt2dAnimPoolFree(lt2dPoolCelList, pList);
        return nullptr;
    }
    return pList;
}

LwBool Lt2dCelListDestroy(Lt2dCelList *pList) {
    if (!pList)
        return 0;
    // Cels in a list are entries of the list and not records from the cel pool, so just their
    // button lists are freed here. Lt2dCelDestroy would hand them to a pool they did not come
    // from.
    for (LwInt32 i = 0; i < MaestroCount(pList->cels); ++i)
        if (LwSList *pIndices = MaestroEntry<Lt2dCel>(pList->cels, i)->buttonIndices)
            _lwSListDestroy(pIndices);
    _lwSListDestroy(pList->cels);
    _lt2dAnimPoolFree(lt2dPoolCelList, pList);
    return 1;
}

// Locking changes the flag alone. A cel refers to labels, buttons and messages by index, so it
// holds nothing that has to follow when scene objects move.
Lt2dCelList *Lt2dCelListLock(Lt2dCelList *pList) {
    pList->flags |= 1;
    return pList;
}

Lt2dCelList *Lt2dCelListUnlock(Lt2dCelList *pList) {
    pList->flags &= ~1;
    return pList;
}

// The copy owns its own button list.
Lt2dCelList *Lt2dCelListAddCel(Lt2dCelList *pList, const Lt2dCel *pCel, LwInt32 *piIndex) {
    // The count is raised by one so that it is not zero for a cel without buttons.
    LwSList *pIndices = _lwSListCreateZQB(sizeof(LwInt32), MaestroCount(pCel->buttonIndices) + 1, lt2dMAESTROLISTHINT);
    if (!pIndices)
        return nullptr;
    for (LwInt32 i = 0; i < MaestroCount(pCel->buttonIndices); ++i)
        *static_cast<LwInt32 *>(_lwSListGetNewEntry(pIndices, lt2dMAESTROLISTHINT)) =
            *MaestroEntry<LwInt32>(pCel->buttonIndices, i);
    // The button list is complete before the cel's entry is added, so a failure up to here leaves
    // pList as it was.
    auto *pEntry = static_cast<Lt2dCel *>(_lwSListGetNewEntry(pList->cels, lt2dMAESTROLISTHINT));
    if (!pEntry) {
        _lwSListDestroy(pIndices);
        return nullptr;
    }
    *pEntry = {pCel->labelIndex, pCel->celIndex, pIndices, pCel->messageListIndex};
    if (piIndex)
        *piIndex = MaestroCount(pList->cels) - 1;
    return pList;
}

// A deep copy: the cels get button lists of their own through Lt2dCelListAddCel. If one cel fails,
// the partial copy is destroyed and null is returned.
Lt2dCelList *Lt2dCelListCopy(const Lt2dCelList *pList) {
    Lt2dCelList *pCopy = Lt2dCelListCreate();
    if (!pCopy)
        return nullptr;
    for (LwInt32 i = 0; i < MaestroCount(pList->cels); ++i)
        if (!Lt2dCelListAddCel(pCopy, MaestroEntry<Lt2dCel>(pList->cels, i), nullptr)) {
            Lt2dCelListDestroy(pCopy);
            return nullptr;
        }
    // Replaces the locked state that the new list started with.
    pCopy->flags = pList->flags;
    return pCopy;
}

Lt2dCel *_lt2dCelListGetCel(Lt2dCelList *pList, LwInt32 iIndex) { return MaestroEntry<Lt2dCel>(pList->cels, iIndex); }

// If there is no such cel, null is returned and *piLabelIndex is left untouched.
Lt2dCelList *Lt2dCelListCelGetStringLabelIndex(Lt2dCelList *pList, LwInt32 iCelIndex, LwInt32 *piLabelIndex) {
    Lt2dCel *pCel = _lt2dCelListGetCel(pList, iCelIndex);
    if (!pCel)
        return nullptr;
    *piLabelIndex = pCel->labelIndex;
    return pList;
}

// Goes from the cel to the button index in its slot and from there to the maestro's button. A miss
// at one of these steps gives null and leaves *piDisplayVersion unwritten.
Lt2dCelList *Lt2dCelListCelButtonGetDisplayVersion(Lt2dMaestro *pMaestro, Lt2dCelList *pList, LwInt32 iCelIndex,
                                                   LwInt32 iButtonSlot, LwInt32 *piDisplayVersion) {
    Lt2dCel *pCel = _lt2dCelListGetCel(pList, iCelIndex);
    LwInt32 *pIndex = pCel ? MaestroEntry<LwInt32>(pCel->buttonIndices, iButtonSlot) : nullptr;
    Lt2dButton *pButton = pIndex ? _lt2dMaestroGetButtonByIndex(pMaestro, *pIndex) : nullptr;
    if (!pButton)
        return nullptr;
    *piDisplayVersion = pButton->displayVersion;
    return pList;
}

// ---- String labels -------------------------------------------------------------------

Lt2dMaestro *Lt2dMaestroAddStringLabel(Lt2dMaestro *pMaestro, LwInt32 iType, const LwChar *pName, void *pInternalData,
                                       LwInt32 *piIndex) {
    LwInt32 iIndex;
    // A label is known by its type and name together. Adding the same pair again updates the
    // internal data of the existing label, keeps its user data and reports the old index. A null
    // name matches nothing, so it makes a new label with name index -1.
    Lt2dStringLabel *pLabel = Lt2dMaestroFindStringLabel(pMaestro, iType, pName, &iIndex);
    if (!pLabel) {
        // The terminating zero is stored too, because the name is later read from the bucket as a
        // string.
        const LwInt32 iName =
            pName ? _lt2dByteBucketAddData(pMaestro->labelNames, pName, LwInt32(std::strlen(pName)) + 1) : -1;
        if (pName && iName < 0)
            return nullptr;
        pLabel = static_cast<Lt2dStringLabel *>(_lwSListGetNewEntry(pMaestro->stringLabels, lt2dMAESTROLISTHINT));
        if (!pLabel)
            return nullptr;
        *pLabel = {0, iName, nullptr, nullptr};
        iIndex = MaestroCount(pMaestro->stringLabels) - 1;
    }
    pLabel->labelType = iType;
    pLabel->internalData = pInternalData;
    if (piIndex)
        *piIndex = iIndex;
    return pMaestro;
}

// Searches from the front and returns the first label whose type and name both match, so one name
// can serve under several types. Labels without a name are passed over, and piIndex is written
// just when there is a match.
Lt2dStringLabel *Lt2dMaestroFindStringLabel(Lt2dMaestro *pMaestro, LwInt32 iType, const LwChar *pName, LwInt32 *piIndex) {
    if (!pName)
        return nullptr;
    for (LwInt32 i = 0; i < MaestroCount(pMaestro->stringLabels); ++i) {
        Lt2dStringLabel *pLabel = MaestroEntry<Lt2dStringLabel>(pMaestro->stringLabels, i);
        const LwChar *pLabelName = Lt2dMaestroGetStringLabelName(pMaestro, pLabel);
        if (pLabel->labelType == iType && pLabelName && std::strcmp(pLabelName, pName) == 0) {
            if (piIndex)
                *piIndex = i;
            return pLabel;
        }
    }
    return nullptr;
}

Lt2dStringLabel *Lt2dMaestroGetStringLabelByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex) {
    return MaestroEntry<Lt2dStringLabel>(pMaestro->stringLabels, iIndex);
}

// The name index is a byte offset into the bucket, and the result points into the bucket itself,
// so the caller does not own it. An index of -1 gives null.
const LwChar *Lt2dMaestroGetStringLabelName(Lt2dMaestro *pMaestro, const Lt2dStringLabel *pLabel) {
    return static_cast<const LwChar *>(_lt2dByteBucketGetDataByIndex(pMaestro->labelNames, pLabel->nameIndex));
}

LwInt32 Lt2dStringLabelGetStringLabelType(const Lt2dStringLabel *pLabel) { return pLabel->labelType; }
Lt2dStringLabel *Lt2dStringLabelSetStringLabelType(Lt2dStringLabel *pLabel, LwInt32 iType) {
    pLabel->labelType = iType;
    return pLabel;
}
LwInt32 Lt2dStringLabelGetNameIndex(const Lt2dStringLabel *pLabel) { return pLabel->nameIndex; }
Lt2dStringLabel *Lt2dStringLabelSetNameIndex(Lt2dStringLabel *pLabel, LwInt32 iIndex) {
    pLabel->nameIndex = iIndex;
    return pLabel;
}
void *Lt2dStringLabelGetInternalData(const Lt2dStringLabel *pLabel) { return pLabel->internalData; }
Lt2dStringLabel *Lt2dStringLabelSetInternalData(Lt2dStringLabel *pLabel, void *pData) {
    pLabel->internalData = pData;
    return pLabel;
}
void *Lt2dStringLabelGetUserData(const Lt2dStringLabel *pLabel) { return pLabel->userData; }
Lt2dStringLabel *Lt2dStringLabelSetUserData(Lt2dStringLabel *pLabel, void *pData) {
    pLabel->userData = pData;
    return pLabel;
}

// The internal data here carries a number in place of a pointer. The low 32 bits are read as a
// signed value, so null gives 0.
LwInt32 _lt2dStringLabelNode(const Lt2dStringLabel *pLabel) {
    return LwInt32(LwUInt32(reinterpret_cast<uintptr_t>(pLabel->internalData)));
}

// The entries are one byte each, so an entry's index is also its byte offset.
LwSList *_lt2dByteBucketCreate() { return _lwSListCreate(1, lt2dMAESTROLISTHINT); }
LwBool _lt2dByteBucketDestroy(LwSList *pBucket) { return _lwSListDestroy(pBucket); }

// Appends the bytes and returns the offset where they begin. In an empty bucket a two-letter name
// takes three bytes at offset 0, and the next one begins at 3. A size of zero or less adds nothing
// and returns the present end; -1 means that the list could not grow.
LwInt32 _lt2dByteBucketAddData(LwSList *pBucket, const void *pData, LwInt32 iBytes) {
    const LwInt32 iOffset = MaestroCount(pBucket);
    if (iBytes <= 0)
        return iOffset;
    void *p = _lwSListGetNewEntries(pBucket, iBytes, lt2dMAESTROLISTHINT);
    if (!p)
        return -1;
    // Without data the space is still reserved, and its bytes are left for the caller to fill.
    if (pData)
        std::memcpy(p, pData, size_t(iBytes));
    return iOffset;
}

// The offset is checked against the bucket's size alone, so one that falls inside a stored name
// gives the rest of that name.
void *_lt2dByteBucketGetDataByIndex(LwSList *pBucket, LwInt32 iOffset) {
    return MaestroEntry<LwUInt8>(pBucket, iOffset);
}

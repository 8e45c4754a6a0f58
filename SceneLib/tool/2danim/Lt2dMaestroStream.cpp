// The Maestro chunk (0x1B1): reserved word and box, string labels, the scene
// (its stream size, then its chunk), buttons, message lists, the message
// store, and the animation nodes with their cel lists and animation chunks.
// Reading refuses every index that names nothing (labels, buttons, lists,
// store entries, parents that are not earlier nodes, object indices of the
// keyframes) so that playing can trust them, and destroys the Maestro it made
// when any part fails; a Maestro given to it keeps the parts read, its own
// nodes bound to the new scene, and only whole nodes. After a read frame 0
// is current, nested scenes are hidden and every button shows its first
// display child.

#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2danim/Lt2dMaestro.h"

namespace {

// Handed to the list calls when they make room for entries; it is not part of the chunk format.
constexpr LwUInt32 lt2dMAESTROSTREAMHINT = 0x301A9;

// For data that could be read but makes no sense. It always returns false, so a check can record
// the reason and fail in one statement; a read that fails in the stream returns false without
// coming here.
bool RefuseMaestro(const LwChar *pWhy) {
    _lwErrorRecord(E_LW_READ);
    _lwdbsprintf("Lt2dMaestro refused: %s", pWhy);
    return false;
}

bool MaestroReadInt(LwStream *pStream, LwInt32 *pi) { return LwStreamReadInt32(pStream, pi, 4) != nullptr; }
bool MaestroWriteInt(LwStream *pStream, LwInt32 i) { return LwStreamWriteInt32(pStream, &i, 4) != nullptr; }

// For numbers that bound a loop. Zero is accepted and simply gives an empty part.
bool MaestroReadCount(LwStream *pStream, LwInt32 *pi) {
    if (!MaestroReadInt(pStream, pi))
        return false;
    return *pi >= 0 || RefuseMaestro("negative count");
}

// Adds one entry and returns it without setting its contents, so each caller fills it before
// anything walks the list. Null means the list could not grow.
template <typename T>
T *MaestroAppend(LwSList *pList) {
    return static_cast<T *>(_lwSListGetNewEntry(pList, lt2dMAESTROSTREAMHINT));
}

// A missing list counts as empty, so loops over it do nothing and need no check of their own.
LwInt32 MaestroListCount(const LwSList *pList) { return pList ? _lwSListGetNumEntries(pList) : 0; }

// Null for a label without a name, which the size and write code both turn into a length of 0.
const LwChar *MaestroLabelName(Lt2dMaestro *pMaestro, const Lt2dStringLabel *pLabel) {
    return pLabel->nameIndex >= 0 ? Lt2dMaestroGetStringLabelName(pMaestro, pLabel) : nullptr;
}

// ---- Reading the parts ----------------------------------------------------------------

bool MaestroReadLabels(Lt2dMaestro *pMaestro, LwStream *pStream) {
    LwInt32 iCount;
    if (!MaestroReadCount(pStream, &iCount))
        return false;
    for (LwInt32 i = 0; i < iCount; ++i) {
        // The name offset starts at -1 and stays so for a label whose name length is 0, which is
        // how a nameless label is marked.
        LwInt32 n, iType, iData, iName = -1;
        if (!MaestroReadInt(pStream, &n))
            return false;
        if (n < 0)
            return RefuseMaestro("negative label name length");
        // The length counts the closing zero, so "go" is stored with n = 3.
        if (n > 0) {
            auto *pName = static_cast<LwChar *>(_lwStreamReadAllocated(pStream, LwUInt32(n), 0x101A9));
            if (!pName)
                return false;
            pName[n - 1] = 0;   // names are looked up as strings
            iName = _lt2dByteBucketAddData(pMaestro->labelNames, pName, n);
            // The bucket was given the bytes, so the buffer goes before the result is tested; that
            // way it is released on both paths.
            LwFree(pName);
            if (iName < 0)
                return false;
        }
        if (!MaestroReadInt(pStream, &iType) || !MaestroReadInt(pStream, &iData))
            return false;
        // Added only after all the label's words are read, so a short stream leaves no half-filled
        // label. The data word is widened as unsigned: -1 becomes 0xFFFFFFFF in a 64-bit pointer
        // instead of filling the upper half with ones.
        auto *pLabel = MaestroAppend<Lt2dStringLabel>(pMaestro->stringLabels);
        if (!pLabel)
            return false;
        *pLabel = {iType, iName, reinterpret_cast<void *>(uintptr_t(LwUInt32(iData))), nullptr};
    }
    return true;
}

// Installs the new scene only if every node already present can be bound to it; otherwise the old
// scene and the old props stay in place.
bool MaestroReadScene(Lt2dMaestro *pMaestro, LwStream *pStream) {
    LwInt32 iSize;
    if (!MaestroReadInt(pStream, &iSize))
        return false;
    // No scene in the stream: a given Maestro keeps the one it has. Beyond this test the size is
    // not used, because the scene chunk has a header of its own.
    if (iSize <= 0)
        return true;
    if (!LwStreamFindChunk(pStream, lt2dID_SCENE, nullptr, nullptr))
        return false;
    Lt2dObject *pScene = Lt2dSceneStreamRead(pStream);
    if (!pScene)
        return false;
    // The nodes a given Maestro already has animate objects of the scene this
    // one replaces: each gets props for its scene in the new tree before the
    // old tree goes, or the new scene is refused and the Maestro kept as it was.
    const LwInt32 n = _lt2dMaestroGetAnimNodeCount(pMaestro);
    // Room for at least one pointer is asked for, so null means lack of memory even when there are
    // no nodes. The zeroed slots let the failure path below go over all n without knowing how far
    // binding got.
    auto **ppProps = static_cast<Lt2dAnimProps **>(LwCalloc(size_t(n > 0 ? n : 1), sizeof(Lt2dAnimProps *), 0x101B1));
    Lt2dObject *pOld = pMaestro->scene;
    // Must come before the loop, because Lt2dMaestroGetAnimSceneByIndex looks a scene up through
    // the Maestro and would otherwise find objects of the old tree.
    pMaestro->scene = pScene;
    // Two flags keep the failures apart: a node without a scene in the new tree is a refusal with
    // a reason, while props that could not be made just give false.
    bool bMissing = false, bBound = ppProps != nullptr;
    for (LwInt32 i = 0; bBound && i < n; ++i) {
        Lt2dObject *pNodeScene = Lt2dMaestroGetAnimSceneByIndex(pMaestro, i);
        bMissing = !pNodeScene || !Lt2dObjectIsScene(pNodeScene);
        bBound = !bMissing && (ppProps[i] = Lt2dAnimPropsCreate(pNodeScene));
    }
    if (!bBound) {
        if (!ppProps)
            _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(Lt2dAnimProps *)) * (n > 0 ? n : 1));
        for (LwInt32 i = 0; ppProps && i < n; ++i)
            Lt2dAnimPropsDestroy(ppProps[i]);
        LwFree(ppProps);
        // The old scene is put back before the new one is destroyed, so the Maestro does not point
        // to a destroyed tree.
        pMaestro->scene = pOld;
        Lt2dSceneDestroy(pScene);
        return bMissing ? RefuseMaestro("scene lacks the scenes of the animations") : false;
    }
    // Nothing can fail from here on, which is why all the props were made first. The old props go
    // while the tree they were made for still exists, and that tree goes last.
    for (LwInt32 i = 0; i < n; ++i) {
        Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
        Lt2dAnimPropsDestroy(pNode->props);
        pNode->props = ppProps[i];
    }
    LwFree(ppProps);
    if (pOld)
        Lt2dSceneDestroy(pOld);
    return true;
}

// Starts with three words: the button count, a word that is read past, and the number of
// transitions stored per button.
bool MaestroReadButtons(Lt2dMaestro *pMaestro, LwStream *pStream) {
    LwInt32 iCount, iFour, t;
    if (!MaestroReadCount(pStream, &iCount) || !MaestroReadInt(pStream, &iFour) || !MaestroReadInt(pStream, &t))
        return false;
    // The limit protects the fixed array below: 32 fits exactly, 33 is refused. With no buttons
    // the number is never applied, so any value passes.
    if (iCount > 0 && (t < 0 || t > lt2dBUTTONTRANSITIONS))
        return RefuseMaestro("button transitions do not fit a button");
    for (LwInt32 i = 0; i < iCount; ++i) {
        LwInt32 head[3];
        LwInt32 transitions[lt2dBUTTONTRANSITIONS];
        // Slots the stream does not supply must mean "no list". With t = 12, slots 12 to 31 keep
        // -1.
        for (LwInt32 &v : transitions)
            v = -1;
        if (!LwStreamReadInt32(pStream, head, sizeof head) ||
            (t > 0 && !LwStreamReadInt32(pStream, transitions, LwUInt32(t) * 4)) ||
            !Lt2dMaestroAddButton(pMaestro, head[0], head[1], head[2], transitions, nullptr))
            return false;
    }
    return true;
}

// The list starts come before the store they point into, so they cannot be checked here;
// MaestroIndicesValid does that once everything is read.
bool MaestroReadMessages(Lt2dMaestro *pMaestro, LwStream *pStream) {
    LwInt32 iLists;
    if (!MaestroReadCount(pStream, &iLists))
        return false;
    for (LwInt32 i = 0; i < iLists; ++i) {
        LwInt32 iStart;
        LwInt32 *pEntry = nullptr;
        if (!MaestroReadInt(pStream, &iStart) || !(pEntry = MaestroAppend<LwInt32>(pMaestro->messageLists)))
            return false;
        *pEntry = iStart;
    }
    LwInt32 iMessages;
    if (!MaestroReadCount(pStream, &iMessages))
        return false;
    for (LwInt32 i = 0; i < iMessages; ++i) {
        // The message is added first because the reader fills it in place. If that fails the entry
        // is dropped again, so the store keeps only messages read in full.
        auto *pMessage = MaestroAppend<Lt2dMessage>(pMaestro->messageStore);
        if (!pMessage)
            return false;
        _lt2dMessageInit(pMessage);
        if (!_lt2dMessageStreamRead(pMaestro, pMessage, pStream)) {
            _lwSListDestroyEndEntries(pMaestro->messageStore, 1);
            return false;
        }
    }
    return true;
}

// Each cel is three words (label, cel index, button count), then its button indices, then its
// message list index. The indices are stored as read and checked later.
bool MaestroReadCelList(Lt2dCelList *pList, LwStream *pStream) {
    LwInt32 iCels;
    if (!MaestroReadCount(pStream, &iCels))
        return false;
    for (LwInt32 i = 0; i < iCels; ++i) {
        LwInt32 head[3];
        if (!LwStreamReadInt32(pStream, head, sizeof head))
            return false;
        if (head[2] < 0)
            return RefuseMaestro("negative button count");
        // The cel joins the list before its buttons are read, so when a later read fails it is
        // destroyed with the node's cel list. Until its last word arrives its message list index
        // is -1.
        auto *pCel = MaestroAppend<Lt2dCel>(pList->cels);
        if (!pCel)
            return false;
        *pCel = {head[0], head[1], _lwSListCreate(sizeof(LwInt32), lt2dMAESTROSTREAMHINT), -1};
        // A cel whose button list could not be made is removed at once, so the cels that stay each
        // have one.
        if (!pCel->buttonIndices) {
            _lwSListDestroyEndEntries(pList->cels, 1);
            return false;
        }
        for (LwInt32 b = 0; b < head[2]; ++b) {
            LwInt32 iButton;
            LwInt32 *pEntry = nullptr;
            if (!MaestroReadInt(pStream, &iButton) || !(pEntry = MaestroAppend<LwInt32>(pCel->buttonIndices)))
                return false;
            *pEntry = iButton;
        }
        if (!MaestroReadInt(pStream, &pCel->messageListIndex))
            return false;
    }
    return true;
}

// Node n of the Maestro (the stream's nodes follow those a given Maestro
// already has): its cel list, indices, props for its scene and animation.
bool MaestroReadNode(Lt2dMaestro *pMaestro, LwInt32 n, LwStream *pStream) {
    Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, n);
    // The cel list is null here if creating it failed when the node was added.
    if (!pNode->celList || !MaestroReadCelList(pNode->celList, pStream) ||
        !MaestroReadInt(pStream, &pNode->parentIndex) || !MaestroReadInt(pStream, &pNode->childIndex))
        return false;
    const bool bRoot = pNode->parentIndex == -1 && pNode->childIndex == -1;
    // Node 3 may have parent 0, 1 or 2. A parent further on would not have been read yet, and a
    // node naming itself would make a cycle.
    if (!bRoot && (pNode->parentIndex < 0 || pNode->parentIndex >= n))
        return RefuseMaestro("animation parent is not an earlier node");
    // Works only now, because the scene is found through the two indices just stored in the node.
    Lt2dObject *pScene = Lt2dMaestroGetAnimSceneByIndex(pMaestro, n);
    if (!pScene || !Lt2dObjectIsScene(pScene))
        return RefuseMaestro("animation has no scene");
    // The props have to exist first, since reading the animation takes them as an argument.
    if (!(pNode->props = Lt2dAnimPropsCreate(pScene)) || !LwStreamFindChunk(pStream, lt2dID_ANIM, nullptr, nullptr))
        return false;
    Lt2dAnim *pAnim = Lt2dAnimStreamRead(pStream, pNode->props);
    if (!(pNode->anim = pAnim))
        return false;
    // Unlocking waits until both the cels and the animation are complete.
    Lt2dAnimUnlock(pNode->anim, pNode->props);
    Lt2dCelListUnlock(pNode->celList);
    return true;
}

// A node that fails is taken out again: a Maestro given to the read keeps
// only whole nodes, which playing trusts to have their animation.
bool MaestroReadNodes(Lt2dMaestro *pMaestro, LwStream *pStream) {
    LwInt32 iCount;
    if (!MaestroReadCount(pStream, &iCount))
        return false;
    // Taken before anything is added, so iBase + i is the index of the node appended in round i.
    const LwInt32 iBase = _lt2dMaestroGetAnimNodeCount(pMaestro);
    for (LwInt32 i = 0; i < iCount; ++i) {
        auto *pNode = MaestroAppend<Lt2dAnimNode>(pMaestro->animations);
        if (!pNode)
            return false;
        *pNode = {lt2dAnimNodeEnterFrame, nullptr, nullptr, Lt2dCelListCreate(), -1, -1};
        if (!MaestroReadNode(pMaestro, iBase + i, pStream)) {
            pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, iBase + i);
            // The read may have stopped at any point, so any of these three can still be null.
            // They are destroyed before the entry that holds them is removed.
            Lt2dAnimDestroy(pNode->anim);
            Lt2dAnimPropsDestroy(pNode->props);
            Lt2dCelListDestroy(pNode->celList);
            _lwSListDestroyEndEntries(pMaestro->animations, 1);
            return false;
        }
    }
    return true;
}

// Every index the parts hold names something, and every list ends in the store.
bool MaestroIndicesValid(Lt2dMaestro *pMaestro) {
    // Runs after all parts are read, because cels and buttons name entries of lists filled at
    // different times. The counts cover the whole Maestro, including what a given one held before.
    const LwInt32 iLabels = MaestroListCount(pMaestro->stringLabels), iButtons = MaestroListCount(pMaestro->buttons),
                  iLists = MaestroListCount(pMaestro->messageLists), iStore = MaestroListCount(pMaestro->messageStore);
    for (LwInt32 i = 0; i < iLists; ++i) {
        LwInt32 s = *static_cast<LwInt32 *>(_lwSListGetEntry(pMaestro->messageLists, i));
        if (s < 0 || s >= iStore)
            return RefuseMaestro("message list outside the store");
        // Walks to the closing message. With store types 1, 5, 0 a list starting at 0 ends at 2,
        // and one starting at 2 is valid but empty; with only 1, 5 the walk reaches the end of the
        // store and is refused.
        while (s < iStore && _lt2dMessageStoreGetMessageByIndex(pMaestro->messageStore, s)->type != lt2dMessageNone)
            ++s;
        if (s >= iStore)
            return RefuseMaestro("message list without its end");
    }
    // Only the upper bound is checked, since negative transitions mean no list: with three lists,
    // 2 passes and 3 is refused.
    for (LwInt32 i = 0; i < iButtons; ++i)
        for (LwInt32 t : _lt2dMaestroGetButtonByIndex(pMaestro, i)->transitions)
            if (t >= iLists)
                return RefuseMaestro("button transition names no message list");
    for (LwInt32 n = 0; n < _lt2dMaestroGetAnimNodeCount(pMaestro); ++n) {
        Lt2dCelList *pCels = _lt2dMaestroGetAnimNodeByIndex(pMaestro, n)->celList;
        for (LwInt32 c = 0; c < MaestroListCount(pCels->cels); ++c) {
            const Lt2dCel *pCel = _lt2dCelListGetCel(pCels, c);
            // Exactly -1 means none; lower values are refused, as for the message list below.
            if (pCel->labelIndex < -1 || pCel->labelIndex >= iLabels)
                return RefuseMaestro("cel label outside the labels");
            if (pCel->messageListIndex < -1 || pCel->messageListIndex >= iLists)
                return RefuseMaestro("cel message list outside the lists");
            for (LwInt32 b = 0; b < MaestroListCount(pCel->buttonIndices); ++b) {
                const LwInt32 iButton = *static_cast<LwInt32 *>(_lwSListGetEntry(pCel->buttonIndices, b));
                if (iButton < 0 || iButton >= iButtons)
                    return RefuseMaestro("cel button outside the buttons");
            }
        }
    }
    return true;
}

// Puts a button into its first display state. Buttons without bit 0x1, or whose object is missing
// or is no scene, are left as they are.
void MaestroResetButton(Lt2dMaestro *pMaestro, const Lt2dButton *pButton, Lt2dObject *pScene) {
    if (!(pButton->buttonFlags & 0x1) || !pScene)
        return;
    Lt2dObject *pObject = Lt2dSceneGetChildByIndex(pScene, pButton->objectIndex);
    if (!pObject || !Lt2dObjectIsScene(pObject))
        return;
    (void)pMaestro;
    // Ignores a child that does not exist, so flags promising more children than the scene has do
    // no harm.
    auto show = [&](LwInt32 k, LwInt32 v) {
        if (Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pObject, k))
            Lt2dObjectSetVisible(pChild, v);
    };
    // Child 0 is never touched. With flags 0xF child 1 is shown and 2 and 3 are hidden; with 0xB
    // (no 0x4) child 1 is shown and 2 hidden; with 0xD (no 0x2) children 1 and 2 are both hidden.
    LwInt32 k = 1;
    if (pButton->buttonFlags & 0x2) {
        show(k, 1);
        k = 2;
    }
    // The index moves on only if this child exists, so the one for 0x8 takes the next free place.
    if (pButton->buttonFlags & 0x4)
        show(k++, 0);
    if (pButton->buttonFlags & 0x8)
        show(k, 0);
}

void MaestroAfterRead(Lt2dMaestro *pMaestro) {
    // Covers all nodes, so animations that a given Maestro already had are put back to their start
    // as well.
    for (LwInt32 i = 0; i < _lt2dMaestroGetAnimNodeCount(pMaestro); ++i) {
        // Names the node while its animation is reset and stepped below; the loop is followed by a
        // return to -1.
        pMaestro->currentAnimation = i;
        Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
        Lt2dObject *pScene = Lt2dMaestroGetAnimSceneByIndex(pMaestro, i);
        // A node with either index set plays a nested scene, which starts hidden; the root scene's
        // visibility is left alone.
        if (!(pNode->parentIndex == -1 && pNode->childIndex == -1) && pScene)
            Lt2dObjectSetVisible(pScene, 0);
        // Cel k is paired with keyframe k. There may be fewer cels than keyframes, in which case
        // the lookup gives null and the keyframe is passed over.
        for (LwInt32 k = 0; k < Lt2dAnimGetNumberOfKeyFrames(pNode->anim); ++k) {
            Lt2dCel *pCel = _lt2dCelListGetCel(pNode->celList, k);
            for (LwInt32 b = 0; pCel && b < MaestroListCount(pCel->buttonIndices); ++b)
                MaestroResetButton(pMaestro,
                                   _lt2dMaestroGetButtonByIndex(
                                       pMaestro, *static_cast<LwInt32 *>(_lwSListGetEntry(pCel->buttonIndices, b))),
                                   pScene);
        }
        // The step of one frame belongs to the reset: the two together make frame 0 current.
        Lt2dAnimReset(pNode->anim, pNode->props);
        Lt2dAnimAddDeltaFrameIndex(pNode->anim, pNode->props, 1);
    }
    pMaestro->currentAnimation = -1;
}

// ---- Writing --------------------------------------------------------------------------

LwUInt32 MaestroCelListSize(const Lt2dCelList *pList) {
    // Starts with the cel count word. Each cel adds four words and one more per button, so a list
    // holding one cel with two buttons takes 4 + 16 + 8 = 28 bytes.
    LwUInt32 uSize = 4;
    for (LwInt32 c = 0; pList && c < MaestroListCount(pList->cels); ++c)
        uSize += 16 + 4 * LwUInt32(MaestroListCount(static_cast<Lt2dCel *>(_lwSListGetEntry(pList->cels, c))->buttonIndices));
    return uSize;
}

// Must put out exactly what MaestroCelListSize counts; a null list becomes a count of 0 in both.
bool MaestroWriteCelList(const Lt2dCelList *pList, LwStream *pStream) {
    const LwInt32 n = pList ? MaestroListCount(pList->cels) : 0;
    if (!MaestroWriteInt(pStream, n))
        return false;
    for (LwInt32 c = 0; c < n; ++c) {
        const auto *pCel = static_cast<const Lt2dCel *>(_lwSListGetEntry(pList->cels, c));
        const LwInt32 b = MaestroListCount(pCel->buttonIndices);
        if (!MaestroWriteInt(pStream, pCel->labelIndex) || !MaestroWriteInt(pStream, pCel->celIndex) ||
            !MaestroWriteInt(pStream, b) ||
            (b > 0 && !LwStreamWriteInt32(pStream, static_cast<LwInt32 *>(_lwSListGetArray(pCel->buttonIndices)),
                                          LwUInt32(b) * 4)) ||
            !MaestroWriteInt(pStream, pCel->messageListIndex))
            return false;
    }
    return true;
}

}  // namespace

// Counts the bytes Lt2dMaestroStreamWrite puts after its own chunk header, term by term in the
// same order. A change to one must be made in the other, or the size in the header will be wrong.
LwUInt32 Lt2dMaestroStreamGetSize(Lt2dMaestro *pMaestro) {
    // The reserved word, the four reals of the box and the label count.
    LwUInt32 uSize = 4 + 16 + 4;
    for (LwInt32 i = 0; i < MaestroListCount(pMaestro->stringLabels); ++i) {
        const LwChar *pName = MaestroLabelName(pMaestro, Lt2dMaestroGetStringLabelByIndex(pMaestro, i));
        // Three words for length, type and data, plus the name with its zero: a label named "go"
        // takes 15 bytes.
        uSize += 12 + (pName ? LwUInt32(std::strlen(pName)) + 1 : 0);
    }
    // The size word is always there; the nested chunk header and the scene follow only when there
    // is a scene.
    uSize += 4 + (pMaestro->scene ? lwCHUNKHEADERSIZE + Lt2dSceneStreamGetSize(pMaestro->scene) : 0);
    // Three leading words, then 140 bytes per button, since all 32 slots are written however few
    // the button was read with.
    uSize += 12 + LwUInt32(MaestroListCount(pMaestro->buttons)) * (12 + 4 * lt2dBUTTONTRANSITIONS);
    uSize += 4 + 4 * LwUInt32(MaestroListCount(pMaestro->messageLists));
    uSize += 4;
    for (LwInt32 i = 0; i < MaestroListCount(pMaestro->messageStore); ++i)
        uSize += _lt2dMessageStreamGetSize(pMaestro, _lt2dMessageStoreGetMessageByIndex(pMaestro->messageStore, i));
    uSize += 4;
    for (LwInt32 i = 0; i < _lt2dMaestroGetAnimNodeCount(pMaestro); ++i) {
        Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
        // The 8 bytes are the parent and child indices; the animation is a chunk with a header of
        // its own.
        uSize += MaestroCelListSize(pNode->celList) + 8 + lwCHUNKHEADERSIZE + Lt2dAnimStreamGetSize(pNode->anim, pNode->props);
    }
    return uSize;
}

// Writes the parts in the order in which Lt2dMaestroStreamRead takes them. Null is returned at the
// first failed write, with the earlier parts already in the stream.
Lt2dMaestro *Lt2dMaestroStreamWrite(Lt2dMaestro *pMaestro, LwStream *pStream) {
    if (!_lwStreamWriteChunkHeader(pStream, lt2dID_MAESTRO, Lt2dMaestroStreamGetSize(pMaestro)) ||
        !MaestroWriteInt(pStream, pMaestro->reserved) || !LwStreamWriteReal(pStream, &pMaestro->bbox.x, 16) ||
        !MaestroWriteInt(pStream, MaestroListCount(pMaestro->stringLabels)))
        return nullptr;
    for (LwInt32 i = 0; i < MaestroListCount(pMaestro->stringLabels); ++i) {
        const Lt2dStringLabel *pLabel = Lt2dMaestroGetStringLabelByIndex(pMaestro, i);
        const LwChar *pName = MaestroLabelName(pMaestro, pLabel);
        // Measured up to the first zero, as in the size code, so a stored name with a zero inside
        // is written back shortened and the two still agree.
        const LwInt32 n = pName ? LwInt32(std::strlen(pName)) + 1 : 0;
        if (!MaestroWriteInt(pStream, n) || (n > 0 && !LwStreamWrite(pStream, pName, LwUInt32(n))) ||
            !MaestroWriteInt(pStream, pLabel->labelType) || !MaestroWriteInt(pStream, _lt2dStringLabelNode(pLabel)))
            return nullptr;
    }
    // This size leaves out the nested chunk header, which the total size adds separately; 0 tells
    // the reader that no scene follows.
    if (!MaestroWriteInt(pStream, pMaestro->scene ? LwInt32(Lt2dSceneStreamGetSize(pMaestro->scene)) : 0) ||
        (pMaestro->scene && !Lt2dSceneStreamWrite(pMaestro->scene, pStream)))
        return nullptr;
    const LwInt32 iButtons = MaestroListCount(pMaestro->buttons);
    if (!MaestroWriteInt(pStream, iButtons) || !MaestroWriteInt(pStream, 4) ||
        !MaestroWriteInt(pStream, lt2dBUTTONTRANSITIONS))
        return nullptr;
    for (LwInt32 i = 0; i < iButtons; ++i) {
        const Lt2dButton *pButton = _lt2dMaestroGetButtonByIndex(pMaestro, i);
        // Only these three fields and the transitions are saved; the pointer state is not.
        const LwInt32 head[3] = {pButton->displayVersion, pButton->objectIndex, pButton->buttonFlags};
        if (!LwStreamWriteInt32(pStream, head, sizeof head) ||
            !LwStreamWriteInt32(pStream, pButton->transitions, sizeof pButton->transitions))
            return nullptr;
    }
    const LwInt32 iLists = MaestroListCount(pMaestro->messageLists);
    // The array is fetched only when it has entries, so an empty list writes just its count.
    if (!MaestroWriteInt(pStream, iLists) ||
        (iLists > 0 &&
         !LwStreamWriteInt32(pStream, static_cast<LwInt32 *>(_lwSListGetArray(pMaestro->messageLists)), LwUInt32(iLists) * 4)))
        return nullptr;
    const LwInt32 iStore = MaestroListCount(pMaestro->messageStore);
    if (!MaestroWriteInt(pStream, iStore))
        return nullptr;
    for (LwInt32 i = 0; i < iStore; ++i)
        if (!_lt2dMessageStreamWrite(pMaestro, _lt2dMessageStoreGetMessageByIndex(pMaestro->messageStore, i), pStream))
            return nullptr;
    if (!MaestroWriteInt(pStream, _lt2dMaestroGetAnimNodeCount(pMaestro)))
        return nullptr;
    // Writing in list order keeps each parent ahead of its children, which the reader insists on.
    for (LwInt32 i = 0; i < _lt2dMaestroGetAnimNodeCount(pMaestro); ++i) {
        Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
        if (!MaestroWriteCelList(pNode->celList, pStream) || !MaestroWriteInt(pStream, pNode->parentIndex) ||
            !MaestroWriteInt(pStream, pNode->childIndex) || !Lt2dAnimStreamWrite(pNode->anim, pStream, pNode->props))
            return nullptr;
    }
    return pMaestro;
}

// Reads the parts in stream order, checks the indices across them, then brings the movie to its
// starting state. Lt2dAnimOpen must have been called first, otherwise nothing is taken from the
// stream.
Lt2dMaestro *Lt2dMaestroStreamRead(Lt2dMaestro *pMaestro, LwStream *pStream) {
    if (!_lt2dAnimOpenCalled || !_lt2dAnimPoolsOpen()) {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("Call Lt2dAnimOpen first");
        return nullptr;
    }
    // Decides who cleans up: a Maestro made here is destroyed on failure, while the caller's is
    // left to the caller even though null is returned.
    const bool bOwned = pMaestro == nullptr;
    if (bOwned && !(pMaestro = Lt2dMaestroCreate()))
        return nullptr;
    LwInt32 iReserved;
    // Read into a local first, so a box cut short by the end of the stream does not overwrite part
    // of the one in a given Maestro.
    Lt2dBBox box;
    bool bOk = MaestroReadInt(pStream, &iReserved) && LwStreamReadReal(pStream, &box.x, sizeof box);
    if (bOk)
        pMaestro->bbox = box;   // each part stays in a given Maestro once read, the box too
    // The chain follows the stream and stops at the first failure. Nodes need the scene read
    // before them to make their props, and the index check needs all the lists, so it comes last.
    bOk = bOk && MaestroReadLabels(pMaestro, pStream) && MaestroReadScene(pMaestro, pStream) &&
          MaestroReadButtons(pMaestro, pStream) && MaestroReadMessages(pMaestro, pStream) &&
          MaestroReadNodes(pMaestro, pStream) && MaestroIndicesValid(pMaestro);
    if (!bOk) {
        if (bOwned)
            Lt2dMaestroDestroy(pMaestro);
        return nullptr;
    }
    // Done only after the index check, since it follows cel and button indices without checking
    // them again.
    MaestroAfterRead(pMaestro);
    return pMaestro;
}

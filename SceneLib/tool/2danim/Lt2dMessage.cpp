// Maestro messages: the store and its lists, the fixed-capacity queue (a
// linear buffer refilled from its start whenever it runs empty), posting with
// tell-target redirection, processing through the replaceable handler, the
// default handler with its pointer and button logic, the button state table
// and the per-type stream descriptors. The default handler ignores messages
// whose node, frame, label or list index names nothing.

#include <bit>
#include <cstdint>
#include <cstring>

#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2danim/Lt2dMaestro.h"

// Read only when a queue is initialised, so a new value reaches later queues and leaves existing
// ones at their capacity.
LwInt32 lwDefaultMessageQueueSize = 64;

namespace {

constexpr LwUInt32 lt2dMESSAGEHINT = 0x301A9;

// The two defaults fill every table slot without a callback of its own, so the stream functions
// call through the table without a null check. Returning the message unchanged counts as success.
LwUInt32 MessageSizeDefault(Lt2dMaestro *, Lt2dMessage *) { return 0; }
Lt2dMessage *MessageStreamDefault(Lt2dMaestro *, Lt2dMessage *pMessage, LwStream *) { return pMessage; }

// Rows are the state before a change and columns the state after, each numbered 2 * over +
// pressed. An entry holds the transition bits to match against the button's flags, then which of
// three display children to show. Example: a release with the pointer elsewhere goes from state 1
// to state 0 and reads {0x400, 1, 0, 0}, so bit 0x400 fires and the first child shows.
const Lt2dStateTransEntry c_stateTransTable[4][4] = {
    {{0, 1, 0, 0}, {0, 1, 0, 0}, {0x10, 0, 0, 1}, {0, 0, 1, 0}},
    {{0x400, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0xA00, 0, 1, 0}},
    {{0x20, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0x40, 0, 1, 0}},
    {{0, 1, 0, 0}, {0x1100, 1, 0, 0}, {0x80, 0, 0, 1}, {0, 0, 1, 0}},
};

// A node without an animation is treated like a missing one, so callers may use pNode->anim after
// a single null check.
Lt2dAnimNode *MessageNode(Lt2dMaestro *pMaestro, LwInt32 iIndex) {
    Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, iIndex);
    return pNode && pNode->anim ? pNode : nullptr;
}

// Frames outside 0 to count - 1 are ignored, and the node's flags then stay as they were.
void MessageGoto(Lt2dAnimNode *pNode, LwInt32 iFrame) {
    if (iFrame < 0 || iFrame >= Lt2dAnimGetNumberOfKeyFrames(pNode->anim))
        return;
    Lt2dAnimGotoKeyFrameListByIndex(pNode->anim, pNode->props, iFrame);
    pNode->flags |= lt2dAnimNodeEnterFrame;
}

// An index with no child is skipped, so a button scene may have fewer children than its flags
// announce.
void MessageShowChild(Lt2dObject *pScene, LwInt32 k, bool bShow) {
    if (Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pScene, k))
        Lt2dObjectSetVisible(pChild, bShow ? 1 : 0);
}

// Applies a press or release to the buttons in the current cel of every animation node: picks the
// table entry from old and new state, switches the display children, posts the matching message
// list and updates the down bit. The pointer-over bit is only read here, so a button stays within
// states 0 and 1 or within 2 and 3.
void MessagePointerButtons(Lt2dMaestro *pMaestro, const Lt2dMessage *pMessage) {
    // Any nonzero button value counts as pressed. Both values must be 0 or 1 because they become
    // part of a table index.
    const LwInt32 b = pMessage->param0 != 0 ? 1 : 0, p = pMaestro->mouseButtons != 0 ? 1 : 0;
    const LwInt32 iSaved = pMaestro->currentAnimation;
    for (LwInt32 i = 0; i < _lt2dMaestroGetAnimNodeCount(pMaestro); ++i) {
        // Lists posted below take currentAnimation as their context, so messages without a label
        // go to the node that holds the button. The caller's value is put back after the loop.
        pMaestro->currentAnimation = i;
        Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, i);
        const LwInt32 iFrame = pNode->anim ? Lt2dAnimGetPrevFrameIndex(pNode->anim) : -1;
        Lt2dCel *pCel = iFrame >= 0 && pNode->celList ? _lt2dCelListGetCel(pNode->celList, iFrame) : nullptr;
        Lt2dObject *pScene = Lt2dMaestroGetAnimSceneByIndex(pMaestro, i);
        if (!pCel || !pScene || !Lt2dObjectIsScene(pScene))
            continue;
        for (LwInt32 s = 0; s < _lwSListGetNumEntries(pCel->buttonIndices); ++s) {
            Lt2dButton *pButton =
                _lt2dMaestroGetButtonByIndex(pMaestro, *static_cast<LwInt32 *>(_lwSListGetEntry(pCel->buttonIndices, s)));
            // A button without flag 0x1 is passed over completely: no display change, no list and
            // no update of its down bit.
            if (!pButton || !(pButton->buttonFlags & 0x1))
                continue;
            Lt2dObject *pObject = Lt2dSceneGetChildByIndex(pScene, pButton->objectIndex);
            const LwInt32 over = pButton->pointerState & lt2dButtonPointerOver;
            // Both indices stay within 0 to 3 only as long as the pointer-over bit has the value
            // 1.
            const Lt2dStateTransEntry &e = pMaestro->stateTransTable[2 * over + p][2 * over + b];
            if (pObject && Lt2dObjectIsScene(pObject)) {
                // Child 0 is never touched. The display children are numbered from 1 in the order
                // of the flags that are set, without gaps: flags 0x2 and 0x8 without 0x4 put the
                // first look at child 1 and the third at child 2.
                LwInt32 k = 1;
                if (pButton->buttonFlags & 0x2) {
                    MessageShowChild(pObject, k, e.showFirst == 1);
                    k = 2;
                }
                if (pButton->buttonFlags & 0x4)
                    MessageShowChild(pObject, k++, e.showSecond == 1);
                if (pButton->buttonFlags & 0x8)
                    MessageShowChild(pObject, k, e.showThird == 1);
            }
            // The list goes out only when the button's own flags share a bit with the transition.
            // A negative entry in transitions means that no list is attached.
            if (e.transitionBits & pButton->buttonFlags) {
                const LwInt32 t = _lt2dButtonTransitionSlot(e.transitionBits, pButton->buttonFlags);
                if (t >= 0 && pButton->transitions[t] >= 0)
                    _lt2dMaestroMessageListPostByIndex(pMaestro, pButton->transitions[t]);
            }
            // The down bit follows the mouse button whether or not the pointer is over this
            // button.
            if (b)
                pButton->pointerState |= lt2dButtonPointerDown;
            else
                pButton->pointerState &= ~lt2dButtonPointerDown;
        }
    }
    pMaestro->currentAnimation = iSaved;
    // Stored after the loop because p, the previous state, must be the same for every button
    // visited.
    pMaestro->mouseButtons = pMessage->param0;
}

// Fires a transition on the button that has display version param0 in the target node's current
// cel, with param1 as the transition bits. A negative version returns null, which ends the
// processing run; a missing node, cel or button just returns the message.
Lt2dMessage *MessageButtonTransition(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage) {
    const LwInt32 v = pMessage->param0, mask = pMessage->param1;
    if (v < 0)
        return nullptr;
    Lt2dAnimNode *pNode = MessageNode(pMaestro, pMessage->index);
    const LwInt32 iFrame = pNode ? Lt2dAnimGetPrevFrameIndex(pNode->anim) : -1;
    Lt2dCel *pCel = iFrame >= 0 && pNode->celList ? _lt2dCelListGetCel(pNode->celList, iFrame) : nullptr;
    if (!pCel)
        return pMessage;
    // The first button with the wanted version settles the matter, and later ones are not looked
    // at even when this one does not answer the mask.
    for (LwInt32 s = 0; s < _lwSListGetNumEntries(pCel->buttonIndices); ++s) {
        LwInt32 iVersion;
        if (!Lt2dCelListCelButtonGetDisplayVersion(pMaestro, pNode->celList, iFrame, s, &iVersion) || iVersion != v)
            continue;
        Lt2dButton *pButton =
            _lt2dMaestroGetButtonByIndex(pMaestro, *static_cast<LwInt32 *>(_lwSListGetEntry(pCel->buttonIndices, s)));
        if (!(mask & pButton->buttonFlags))
            return pMessage;
        const LwInt32 t = _lt2dButtonTransitionSlot(mask, pButton->buttonFlags);
        if (t >= 0 && pButton->transitions[t] >= 0) {
            const LwInt32 iSaved = pMaestro->currentAnimation;
            // The posted list must resolve its targets from the node this message was addressed
            // to, so that node becomes the context for the length of the post.
            pMaestro->currentAnimation = pMessage->index;
            _lt2dMaestroMessageListPostByIndex(pMaestro, pButton->transitions[t]);
            pMaestro->currentAnimation = iSaved;
        }
        return pMessage;
    }
    return pMessage;
}

}  // namespace

// Shared by all maestros and indexed by message type. It starts zeroed and receives its default
// callbacks from the static object below.
Lt2dMessageDescrip _lt2dMessageDescripTable[lt2dMessageTypeCount] = {};

namespace {
struct MessageTableInit {
    // Runs during static initialisation. Until then the entries are null, so static initialisers
    // elsewhere must not stream messages.
    MessageTableInit() { _lt2dMessageDescripTableInit(_lt2dMessageDescripTable); }
} s_messageTableInit;
}  // namespace

// ---- Messages ------------------------------------------------------------------------

LwInt32 Lt2dMessageGetMessageType(const Lt2dMessage *pMessage) { return pMessage->type; }
void Lt2dMessageSetMessageType(Lt2dMessage *pMessage, LwInt32 iType) { pMessage->type = iType; }
LwInt32 Lt2dMessageGetIndex(const Lt2dMessage *pMessage) { return pMessage->index; }
void Lt2dMessageSetIndex(Lt2dMessage *pMessage, LwInt32 iIndex) { pMessage->index = iIndex; }

Lt2dMessage *Lt2dMessageGetParam(Lt2dMessage *pMessage, LwInt32 *piParam0, LwInt32 *piParam1) {
    *piParam0 = pMessage->param0;
    *piParam1 = pMessage->param1;
    return pMessage;
}

Lt2dMessage *Lt2dMessageSetParam(Lt2dMessage *pMessage, LwInt32 iParam0, LwInt32 iParam1) {
    pMessage->param0 = iParam0;
    pMessage->param1 = iParam1;
    return pMessage;
}

// Index -1 is the neutral value: when such a message is posted, it goes to the current target
// instead of a label's node.
Lt2dMessage *_lt2dMessageInit(Lt2dMessage *pMessage) {
    *pMessage = {lt2dMessageNone, -1, 0, 0};
    return pMessage;
}

Lt2dMessage *_lt2dMessageDestruct(Lt2dMessage *pMessage) { return _lt2dMessageInit(pMessage); }

Lt2dMessage *_lt2dMessageCreate() {
    auto *pMessage = static_cast<Lt2dMessage *>(_lt2dAnimPoolAlloc(lt2dPoolMessage, lt2dMESSAGEHINT));
    return pMessage ? _lt2dMessageInit(pMessage) : nullptr;
}

// Null is accepted and reported with 0. The fields are reset before the entry goes back to the
// pool, because it must not be touched afterwards.
LwBool _lt2dMessageDestroy(Lt2dMessage *pMessage) {
    if (!pMessage)
        return 0;
    _lt2dMessageInit(pMessage);
    _lt2dAnimPoolFree(lt2dPoolMessage, pMessage);
    return 1;
}

// The 16 bytes are the four 32-bit words written for every message. A type outside the table adds
// nothing, in step with the writer, which skips the callback for it.
LwUInt32 _lt2dMessageStreamGetSize(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage) {
    const LwInt32 t = pMessage->type;
    return 16 + (t >= 0 && t < lt2dMessageTypeCount ? _lt2dMessageDescripTable[t].streamGetSizeCallBack(pMaestro, pMessage)
                                                   : 0);
}

// Reads type, index, param0 and param1 in that order, then lets the type's callback read its extra
// data. On a short read or a refused type pMessage keeps its old contents, though the stream has
// moved on.
Lt2dMessage *_lt2dMessageStreamRead(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage, LwStream *pStream) {
    LwInt32 words[4];
    if (!LwStreamReadInt32(pStream, words, sizeof words))
        return nullptr;
    // The type comes from the stream and indexes the descriptor table below, so it has to be
    // checked first.
    if (words[0] < 0 || words[0] >= lt2dMessageTypeCount) {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("Lt2dMaestro refused: message type %d", words[0]);
        return nullptr;
    }
    *pMessage = {words[0], words[1], words[2], words[3]};
    return _lt2dMessageDescripTable[words[0]].streamReadCallBack(pMaestro, pMessage, pStream);
}

Lt2dMessage *_lt2dMessageStreamWrite(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage, LwStream *pStream) {
    const LwInt32 words[4] = {pMessage->type, pMessage->index, pMessage->param0, pMessage->param1};
    if (!LwStreamWriteInt32(pStream, words, sizeof words))
        return nullptr;
    const LwInt32 t = pMessage->type;
    return t >= 0 && t < lt2dMessageTypeCount ? _lt2dMessageDescripTable[t].streamWriteCallBack(pMaestro, pMessage, pStream)
                                             : pMessage;
}

Lt2dMessageDescrip *_lt2dMessageDescripTableInit(Lt2dMessageDescrip *pTable) {
    for (LwInt32 i = 0; i < lt2dMessageTypeCount; ++i)
        pTable[i] = {MessageSizeDefault, MessageStreamDefault, MessageStreamDefault};
    return pTable;
}

// Passing null restores the default, which keeps the table free of null entries. The type is used
// as an index unchecked here and in the other setters and getters, so it must lie within 0 to
// lt2dMessageTypeCount - 1.
Lt2dMessageDescrip *_lt2dMessageTypeSetStreamGetSizeCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType,
                                                             Lt2dMessageStreamGetSizeCallBack fpCallBack) {
    pTable[iType].streamGetSizeCallBack = fpCallBack ? fpCallBack : MessageSizeDefault;
    return pTable;
}

Lt2dMessageDescrip *_lt2dMessageTypeSetStreamReadCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType,
                                                          Lt2dMessageStreamCallBack fpCallBack) {
    pTable[iType].streamReadCallBack = fpCallBack ? fpCallBack : MessageStreamDefault;
    return pTable;
}

Lt2dMessageDescrip *_lt2dMessageTypeSetStreamWriteCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType,
                                                           Lt2dMessageStreamCallBack fpCallBack) {
    pTable[iType].streamWriteCallBack = fpCallBack ? fpCallBack : MessageStreamDefault;
    return pTable;
}

Lt2dMessageStreamGetSizeCallBack _lt2dMessageTypeGetStreamGetSizeCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType) {
    return pTable[iType].streamGetSizeCallBack;
}
Lt2dMessageStreamCallBack _lt2dMessageTypeGetStreamReadCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType) {
    return pTable[iType].streamReadCallBack;
}
Lt2dMessageStreamCallBack _lt2dMessageTypeGetStreamWriteCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType) {
    return pTable[iType].streamWriteCallBack;
}

// ---- Store and lists -----------------------------------------------------------------

LwSList *_lt2dMessageStoreCreate() { return _lwSListCreate(sizeof(Lt2dMessage), lt2dMESSAGEHINT); }

LwBool _lt2dMessageStoreDestroy(LwSList *pStore) {
    for (LwInt32 i = 0; i < _lwSListGetNumEntries(pStore); ++i)
        _lt2dMessageDestruct(static_cast<Lt2dMessage *>(_lwSListGetEntry(pStore, i)));
    _lwSListDestroy(pStore);
    return 1;
}

// Appends iCount messages and reports in piFirst the index of the first one, which is the store's
// size before the call; it is set even when nothing is added. With pMessages null the new entries
// are reset messages. Null is returned only when the store cannot grow.
LwSList *_lt2dMessageStoreAddMessages(LwSList *pStore, const Lt2dMessage *pMessages, LwInt32 iCount, LwInt32 *piFirst) {
    *piFirst = _lwSListGetNumEntries(pStore);
    if (iCount <= 0)
        return pStore;
    auto *p = static_cast<Lt2dMessage *>(_lwSListGetNewEntries(pStore, iCount, lt2dMESSAGEHINT));
    if (!p)
        return nullptr;
    for (LwInt32 i = 0; i < iCount; ++i)
        if (pMessages)
            p[i] = pMessages[i];
        else
            _lt2dMessageInit(p + i);
    return pStore;
}

Lt2dMessage *_lt2dMessageStoreGetMessageByIndex(LwSList *pStore, LwInt32 iIndex) {
    return iIndex >= 0 && iIndex < _lwSListGetNumEntries(pStore) ? static_cast<Lt2dMessage *>(_lwSListGetEntry(pStore, iIndex))
                                                                 : nullptr;
}

// Stores the messages followed by a terminator and records the start index as a new list. Adding 3
// messages to a store of 5 starts the list at 5 and puts the terminator at 8. A message of type
// lt2dMessageNone among them ends the list early when it is posted, and a count of 0 makes a list
// that posts nothing.
Lt2dMaestro *Lt2dMaestroAddMessageList(Lt2dMaestro *pMaestro, const Lt2dMessage *pMessages, LwInt32 iCount,
                                       LwInt32 *piListIndex) {
    LwInt32 iFirst, iTerminator;
    const Lt2dMessage terminator = {lt2dMessageNone, -1, -1, -1};
    if (!_lt2dMessageStoreAddMessages(pMaestro->messageStore, pMessages, iCount, &iFirst) ||
        !_lt2dMessageStoreAddMessages(pMaestro->messageStore, &terminator, 1, &iTerminator))
        return nullptr;
    auto *pStart = static_cast<LwInt32 *>(_lwSListGetNewEntry(pMaestro->messageLists, lt2dMESSAGEHINT));
    if (!pStart)
        return nullptr;
    *pStart = iFirst;
    if (piListIndex)
        *piListIndex = _lwSListGetNumEntries(pMaestro->messageLists) - 1;
    return pMaestro;
}

// Two lookups: the list index gives a start index, and that gives the message in the store. Null
// means that either one is out of range.
Lt2dMessage *_lt2dMaestroMessageListGetByIndex(Lt2dMaestro *pMaestro, LwInt32 iListIndex) {
    if (iListIndex < 0 || iListIndex >= _lwSListGetNumEntries(pMaestro->messageLists))
        return nullptr;
    return _lt2dMessageStoreGetMessageByIndex(pMaestro->messageStore,
                                              *static_cast<LwInt32 *>(_lwSListGetEntry(pMaestro->messageLists, iListIndex)));
}

// A list that is absent or empty counts as success. Null comes back only when the queue has no
// room, and then none of the list is queued.
Lt2dMaestro *_lt2dMaestroMessageListPostByIndex(Lt2dMaestro *pMaestro, LwInt32 iListIndex) {
    Lt2dMessage *pFirst = _lt2dMaestroMessageListGetByIndex(pMaestro, iListIndex);
    if (!pFirst || pFirst->type == lt2dMessageNone)
        return pMaestro;
    // Lists end at their terminator, or at the store's end when it is missing.
    const auto *pEnd = static_cast<Lt2dMessage *>(_lwSListGetEnd(pMaestro->messageStore));
    LwInt32 k = 0;
    while (pFirst + k < pEnd && pFirst[k].type != lt2dMessageNone)
        ++k;
    // k leaves out the terminator, so it takes no room in the queue.
    return _lt2dMessageQueueAddMessages(pMaestro, pMaestro->messageQueue, pFirst, k, pMaestro->currentAnimation)
               ? pMaestro
               : nullptr;
}

// ---- Queue ---------------------------------------------------------------------------

void Lt2dMessageQueueSetDefaultSize(LwInt32 iSize) { lwDefaultMessageQueueSize = iSize; }

Lt2dMessageQueue *_lt2dMessageQueueCreate() {
    auto *pQueue = static_cast<Lt2dMessageQueue *>(_lt2dAnimPoolAlloc(lt2dPoolMessageQueue, lt2dMESSAGEHINT));
    if (!pQueue)
        return nullptr;
    // The pool entry goes back when the buffer cannot be allocated, so a failed create leaves
    // nothing behind.
    if (!_lt2dMessageQueueInit(pQueue)) {
        _lt2dAnimPoolFree(lt2dPoolMessageQueue, pQueue);
        return nullptr;
    }
    return pQueue;
}

LwBool _lt2dMessageQueueDestroy(Lt2dMessageQueue *pQueue) {
    _lt2dMessageQueueDestruct(pQueue);
    _lt2dAnimPoolFree(lt2dPoolMessageQueue, pQueue);
    return 1;
}

Lt2dMessageQueue *_lt2dMessageQueueInit(Lt2dMessageQueue *pQueue) {
    // A default of zero or less becomes 1, so a queue can hold at least one message.
    const LwInt32 n = lwDefaultMessageQueueSize > 0 ? lwDefaultMessageQueueSize : 1;
    pQueue->buffer = static_cast<Lt2dMessage *>(LwMalloc(sizeof(Lt2dMessage) * size_t(n), lt2dMESSAGEHINT));
    pQueue->readIndex = pQueue->count = 0;
    pQueue->capacity = n;
    return pQueue->buffer ? pQueue : nullptr;
}

void _lt2dMessageQueueDestruct(Lt2dMessageQueue *pQueue) {
    pQueue->readIndex = pQueue->count = 0;
    LwFree(pQueue->buffer);
    pQueue->buffer = nullptr;
}

// Queues all the messages or none. The index changes meaning on the way in: in the source a value
// of 0 or more names a string label, while in the queue it is a node index, with -1 for no node.
Lt2dMessageQueue *_lt2dMessageQueueAddMessages(Lt2dMaestro *pMaestro, Lt2dMessageQueue *pQueue,
                                               const Lt2dMessage *pMessages, LwInt32 iCount, LwInt32 iContext) {
    // The test comes before any write and uses count, which includes messages already taken since
    // the queue was last empty. Tell-target messages are counted here although they take no slot.
    // With capacity 64 and count 60, five more are refused even if 30 have been read.
    if (iCount < 0 || pQueue->count + iCount > pQueue->capacity) {
        _lwdbsprintf("Lt2dMaestro message queue full at size %d. Use Lt2dMessageQueueSetDefaultSize.", pQueue->capacity);
        return nullptr;
    }
    // The redirection lives in this local variable, so a tell-target message affects only what
    // follows it in the same call.
    LwInt32 iTarget = iContext;
    for (LwInt32 i = 0; i < iCount; ++i) {
        const Lt2dMessage &m = pMessages[i];
        if (m.type == lt2dMessageTellTarget) {
            // Resolved from iContext and not from the current target, so a second tell target
            // replaces the first one and does not build on it.
            _lt2dMessageSpecialMessageTellTarget(pMaestro, &m, iContext, &iTarget);
            continue;
        }
        Lt2dMessage &copy = pQueue->buffer[pQueue->count++];
        copy = m;
        if (m.index >= 0) {
            // A label that does not exist names no node: the handler ignores it.
            const Lt2dStringLabel *pLabel = Lt2dMaestroGetStringLabelByIndex(pMaestro, m.index);
            copy.index = pLabel ? _lt2dStringLabelNode(pLabel) : -1;
        } else {
            // Covers messages without a label: they go to the context, or to the target set by the
            // latest tell target.
            copy.index = iTarget;
        }
    }
    return pQueue;
}

// The result points into the buffer and holds only until the next post. Taking the last message
// resets both counters at once, so a post made while that message is being handled writes from
// slot 0 again.
Lt2dMessage *_lt2dMessageQueueGetMessage(Lt2dMessageQueue *pQueue) {
    if (pQueue->count == 0)
        return nullptr;
    Lt2dMessage *pMessage = pQueue->buffer + pQueue->readIndex;
    if (++pQueue->readIndex >= pQueue->count)
        pQueue->readIndex = pQueue->count = 0;
    return pMessage;
}

// Turns a tell-target message into a node index. param0 selects the form: -1 is absolute, 0 is
// relative to the context, 1 or more climbs that many parents first, and anything else falls back
// to the context.
const Lt2dMessage *_lt2dMessageSpecialMessageTellTarget(Lt2dMaestro *pMaestro, const Lt2dMessage *pMessage,
                                                        LwInt32 iContext, LwInt32 *piTarget) {
    const LwInt32 n = pMessage->param0;
    LwInt32 v = pMessage->param1;
    // Only the sign of the index matters here. When it is 0 or more, param1 is a label index and
    // the label's node replaces it as the value.
    const bool bLabelForm = pMessage->index >= 0;
    if (bLabelForm) {
        const Lt2dStringLabel *pLabel = Lt2dMaestroGetStringLabelByIndex(pMaestro, pMessage->param1);
        v = pLabel ? _lt2dStringLabelNode(pLabel) : -1;
    }
    if (n == -1) {
        if (bLabelForm && v < 0)
            _lwdbsprintf("Bad tell target address");
        *piTarget = v;
    } else if (n == 0) {
        *piTarget = iContext + v;
    } else if (n >= 1) {
        // Climbs n parents from the context, then adds v. With node 1 under node 0, context 1 and
        // v = 0, n = 1 gives 0, while n = 2 leaves the tree and gives -1. A parent must have a
        // smaller index than its child, so the climb cannot go round in a circle.
        LwInt32 p = iContext;
        for (LwInt32 i = 0; i < n && p >= 0; ++i) {
            const Lt2dAnimNode *pNode = _lt2dMaestroGetAnimNodeByIndex(pMaestro, p);
            // Past the root there is no node: the redirected messages are then ignored.
            p = pNode && pNode->parentIndex < p ? pNode->parentIndex : -1;
        }
        *piTarget = p >= 0 ? p + v : -1;
    } else {
        *piTarget = iContext;
    }
    return pMessage;
}

// Messages without a label are addressed to currentAnimation as it stands now; changing it before
// they are processed has no effect on them.
Lt2dMaestro *Lt2dMaestroPostMessages(Lt2dMaestro *pMaestro, const Lt2dMessage *pMessages, LwInt32 iCount) {
    return _lt2dMessageQueueAddMessages(pMaestro, pMaestro->messageQueue, pMessages, iCount, pMaestro->currentAnimation)
               ? pMaestro
               : nullptr;
}

// Empties the queue through the handler, including messages posted along the way. Null means that
// the handler stopped the run or the limit was reached.
Lt2dMaestro *Lt2dMaestroProcessMessages(Lt2dMaestro *pMaestro) {
    // A handler that calls this again returns at once, and the outer loop picks up whatever it
    // posted. Every exit below must clear the flag, or later calls would do nothing.
    if (pMaestro->flags & lt2dMaestroProcessing)
        return pMaestro;
    pMaestro->flags |= lt2dMaestroProcessing;
    LwCamera *pCamera = Lt2dDeviceGetCamera();
    LwRaster *pRaster = pCamera ? LwCameraGetRaster(pCamera) : nullptr;
    // The pointer scales are worked out anew for each run from the current camera. Without a
    // raster of positive size they are 0, which avoids a division by zero; a pointer position
    // message then gives x = 0 and y = 1.
    if (pRaster && LwRasterGetWidth(pRaster) > 0 && LwRasterGetHeight(pRaster) > 0) {
        const LwV2d *pWindow = LwCameraGetViewWindow(pCamera);
        pMaestro->mouseScaleX = 1.0f / LwReal(LwRasterGetWidth(pRaster));
        pMaestro->mouseScaleY = 1.0f / LwReal(LwRasterGetHeight(pRaster));
        pMaestro->mouseAspect = pWindow->x / pWindow->y;
    } else {
        pMaestro->mouseScaleX = pMaestro->mouseScaleY = pMaestro->mouseAspect = 0;
    }
    // Lists that post themselves (directly or through others) would refill
    // the queue for ever: a run handles at most this many messages, then
    // drops what is left.
    Lt2dMessageQueue *pQueue = pMaestro->messageQueue;
    // Capacity 64 allows 4096 messages in one run. The product is 64 bits wide so that a large
    // capacity cannot overflow it.
    const int64_t iMost = 64 * int64_t(pQueue->capacity > 0 ? pQueue->capacity : 1);
    int64_t iHandled = 0;
    while (Lt2dMessage *pMessage = _lt2dMessageQueueGetMessage(pQueue)) {
        if (++iHandled > iMost) {
            pQueue->readIndex = pQueue->count = 0;
            _lwdbsprintf("Lt2dMaestro messages post themselves without end: the rest of the queue is dropped");
            pMaestro->flags &= ~lt2dMaestroProcessing;
            return nullptr;
        }
        // The handler gets its own copy: posts it makes may reuse the slot.
        Lt2dMessage copy = *pMessage;
        // A handler must return the very pointer it was given to go on. Any other result ends the
        // run with the current message used up and the rest still queued for the next call.
        if (pMaestro->messageHandler(pMaestro, &copy) != &copy) {
            pMaestro->flags &= ~lt2dMaestroProcessing;
            return nullptr;
        }
    }
    pMaestro->flags &= ~lt2dMaestroProcessing;
    return pMaestro;
}

Lt2dMessageHandler Lt2dMaestroGetMessageHandler(Lt2dMaestro *pMaestro) { return pMaestro->messageHandler; }

// The handler is called without a null check, so it must be set to a real function before messages
// are processed.
Lt2dMaestro *Lt2dMaestroSetMessageHandler(Lt2dMaestro *pMaestro, Lt2dMessageHandler fpHandler) {
    pMaestro->messageHandler = fpHandler;
    return pMaestro;
}

// Returns the message for every type it knows, even when there was nothing to act on, and null for
// other types, which stops the run. Tell-target messages need no case because posting resolves
// them.
Lt2dMessage *Lt2dMessageHandlerDefaultCallBack(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage) {
    switch (pMessage->type) {
    case lt2dMessagePlay:
    case lt2dMessageStop:
        if (Lt2dAnimNode *pNode = MessageNode(pMaestro, pMessage->index)) {
            if (pMessage->type == lt2dMessagePlay)
                pNode->flags &= ~lt2dAnimNodeStopped;
            else
                pNode->flags |= lt2dAnimNodeStopped;
        }
        return pMessage;
    case lt2dMessageNextFrame:
    case lt2dMessagePreviousFrame:
    case lt2dMessageGotoFrame:
    case lt2dMessageGotoLabel: {
        Lt2dAnimNode *pNode = MessageNode(pMaestro, pMessage->index);
        if (!pNode)
            return pMessage;
        const Lt2dAnim *a = pNode->anim;
        if (pMessage->type == lt2dMessageNextFrame) {
            // A negative nextEntry means there is no frame to advance to, and the message has no
            // effect.
            if (a->nextEntry >= 0)
                MessageGoto(pNode, a->nextEntry);
        } else if (pMessage->type == lt2dMessagePreviousFrame) {
            // The target is the frame before previousEntry: 3 leads to frame 2, while 0 stays
            // where it is.
            if (a->previousEntry >= 1)
                MessageGoto(pNode, a->previousEntry - 1);
        } else if (pMessage->type == lt2dMessageGotoFrame) {
            MessageGoto(pNode, pMessage->param0);
        } else if (const Lt2dStringLabel *pLabel = Lt2dMaestroGetStringLabelByIndex(pMaestro, pMessage->param0)) {
            // The value stored with the label is read here as a key frame number, through the same
            // accessor that yields node indices when posting.
            MessageGoto(pNode, _lt2dStringLabelNode(pLabel));
        }
        return pMessage;
    }
    case lt2dMessageHostEvent:
    case lt2dMessageHostReserved:
        return pMessage;
    case lt2dMessagePostList:
        // The result is not passed on, so a list that finds no room does not end the run.
        _lt2dMaestroMessageListPostByIndex(pMaestro, pMessage->param0);
        return pMessage;
    case lt2dMessagePointerPosition:
        // Pixels become units in which the height is 1 and the width is the window's aspect, with
        // y pointing up. At 640 by 480 and aspect 4/3, pixel (320, 240) gives about (0.667, 0.5).
        // The scales come from Lt2dMaestroProcessMessages, so a direct call uses those of the last
        // run.
        pMaestro->mouseX = LwReal(pMessage->param0) * pMaestro->mouseScaleX * pMaestro->mouseAspect;
        pMaestro->mouseY = 1.0f - LwReal(pMessage->param1) * pMaestro->mouseScaleY;
        return pMessage;
    case lt2dMessagePointerButtons:
        MessagePointerButtons(pMaestro, pMessage);
        return pMessage;
    case lt2dMessageButtonTransition:
        return MessageButtonTransition(pMaestro, pMessage);
    default:
        return nullptr;
    }
}

// Fills the caller's table, which needs room for four rows of four entries, and returns its first
// entry.
Lt2dStateTransEntry *_lt2dStateTransTableInit(Lt2dStateTransEntry (*pTable)[4]) {
    std::memcpy(pTable, c_stateTransTable, sizeof c_stateTransTable);
    return pTable[0];
}

void _lt2dApplyMouseState() {}

// Bits 4 to 4 + bitlen(mask) - 1 of the button's flags, counted, minus one.
LwInt32 _lt2dButtonTransitionSlot(LwInt32 iMask, LwInt32 iButtonFlags) {
    // Mask 0x80 is 8 bits long, so bits 4 to 11 are looked at. Flags 0x490 have bits 4, 7 and 10
    // set there, which makes three and gives slot 2. The cast is needed because bit_width takes
    // unsigned values only.
    const LwInt32 iLength = LwInt32(std::bit_width(LwUInt32(iMask)));
    LwUInt32 uBits = 0;
    // The limit of 32 keeps the shift defined for long masks. Bits 0 to 3 are the enable and
    // display flags and never count. With no bit found the result is -1, which callers must test
    // before indexing transitions.
    for (LwInt32 b = 4; b < 4 + iLength && b < 32; ++b)
        uBits |= LwUInt32(iButtonFlags) & (1u << b);
    return std::popcount(uBits) - 1;
}

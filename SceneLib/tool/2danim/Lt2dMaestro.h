// Maestro movies: a root 2D scene whose nested scenes each play their own
// animation (nodes), per-frame cels (label, buttons, message list posted on
// entering), buttons whose pointer transitions post message lists, named
// string labels, and the message store, lists and fixed-capacity queue that
// the message handler drains. Time is cut at the reference node's frame
// boundaries and messages are processed at each. Every index a stream gives
// is checked when read or ignored when used; nodes refer only to earlier ones.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/tool/2danim/Lt2dAnim.h"

// An interactive 2D movie is held here as lists whose entries refer to one another by index, with
// one Lt2dMaestro holding the lists. An animation node has a cel list, a cel names a label,
// buttons and a message list, a button's transitions name further message lists, and a message
// list is only a start position in one shared store. Taking out or reordering an entry therefore
// shifts what the indices held elsewhere mean. The stream calls rebuild this web in a fixed order
// and check it at the end, while the posting and processing calls work on the queue and handler.
struct LwStream;
struct LwSList;

enum Lt2dMaestroFlag : LwInt32 {
    lt2dMaestroLocked = 0x1,
    lt2dMaestroProcessing = 0x2,
};

enum Lt2dAnimNodeFlag : LwInt32 {
    lt2dAnimNodeStopped = 0x1,
    // A node read from a stream starts with this bit alone set.
    lt2dAnimNodeEnterFrame = 0x2,
    lt2dAnimNodeVisible = 0x4,
};

enum Lt2dButtonPointer : LwInt32 {
    lt2dButtonPointerOver = 0x1,
    lt2dButtonPointerDown = 0x2,
};

enum Lt2dMessageType : LwInt32 {
    // Ends a message list in the store: a list runs from its start index up to the first message
    // of this type, so a list without one would run into whatever follows.
    lt2dMessageNone = 0,
    lt2dMessagePlay = 1,
    lt2dMessageStop = 2,
    lt2dMessageNextFrame = 3,
    lt2dMessagePreviousFrame = 4,
    lt2dMessageGotoFrame = 5,
    lt2dMessageGotoLabel = 6,
    lt2dMessageHostEvent = 7,
    lt2dMessagePostList = 8,
    lt2dMessageHostReserved = 9,
    lt2dMessagePointerPosition = 10,
    lt2dMessagePointerButtons = 11,
    lt2dMessageTellTarget = 12,
    lt2dMessageButtonTransition = 13,
    // Sizes _lt2dMessageDescripTable. It is larger than the highest type named above, so the table
    // also has entries for 14, 15 and 16.
    lt2dMessageTypeCount = 17,
};

// Slots in each button. A stream may give fewer transitions per button but not more, and the slots
// it leaves out hold -1.
constexpr LwInt32 lt2dBUTTONTRANSITIONS = 32;
// Chunk id written in front of a Maestro; a reader has to find this chunk before calling
// Lt2dMaestroStreamRead.
constexpr LwUInt32 lt2dID_MAESTRO = 0x1B1;

struct Lt2dMessage {
    LwInt32 type;
    LwInt32 index;
    LwInt32 param0;
    LwInt32 param1;
};

// The count includes messages already read, so those still waiting number count minus readIndex:
// with count 5 and readIndex 2, three are left.
struct Lt2dMessageQueue {
    Lt2dMessage *buffer;
    LwInt32 readIndex;
    LwInt32 count;      // written since the queue was last empty
    LwInt32 capacity;
};

// Ties one keyframe to its label, buttons and messages. The stream read matches cels to keyframes
// by position in the cel list, so cel k goes with keyframe k.
struct Lt2dCel {
    // Index into the Maestro's stringLabels, or -1 for a cel without a label.
    LwInt32 labelIndex;
    // The stream code carries this number unchanged and finds cels by their list position, not by
    // this value.
    LwInt32 celIndex;
    // Each entry is an index into the Maestro's buttons. There is no "none" value here; a cel
    // without buttons has an empty list.
    LwSList *buttonIndices;   // of int32
    // Index into the Maestro's messageLists, or -1 when entering the cel posts nothing.
    LwInt32 messageListIndex;
};

struct Lt2dCelList {
    LwSList *cels;   // of Lt2dCel
    LwInt32 flags;   // 0x1 locked
};

// One playing animation. When a node's read fails, its animation, props and cel list are destroyed
// with it, so a node must not share them with another.
struct Lt2dAnimNode {
    LwInt32 flags;
    Lt2dAnim *anim;
    // Made for the one scene object this node animates, so replacing the scene tree means making
    // new props for every node.
    Lt2dAnimProps *props;
    Lt2dCelList *celList;
    // With childIndex also -1 this marks a root node. Otherwise it must be lower than the node's
    // own index, which rules out cycles and lets a parent be resolved before its children.
    LwInt32 parentIndex;
    // Has to be set together with parentIndex before Lt2dMaestroGetAnimSceneByIndex is asked for
    // the node's scene.
    LwInt32 childIndex;
};

struct Lt2dButton {
    LwInt32 displayVersion;
    // Child index within the scene of the animation whose cel lists the button, not within the
    // root scene.
    LwInt32 objectIndex;
    // Bit 0x1 says the object is a scene with display children to switch. Bits 0x2, 0x4 and 0x8
    // say which of them exist; they are numbered from child 1 without gaps, so a missing one moves
    // the later ones down.
    LwInt32 buttonFlags;
    // Run-time state that is not part of the stream.
    LwInt32 pointerState;
    // Each slot holds an index into messageLists; a negative value means the transition posts
    // nothing.
    LwInt32 transitions[lt2dBUTTONTRANSITIONS];
};

struct Lt2dStringLabel {
    LwInt32 labelType;
    // Offset into the labelNames bytes, not a count of names; negative when the label has no name.
    LwInt32 nameIndex;
    // Used as a number as well as a pointer: a stream read stores an unsigned 32-bit value here,
    // and a write saves only the low 32 bits, so a real 64-bit pointer would not survive a round
    // trip.
    void *internalData;
    // Not streamed; null in a label that has just been read.
    void *userData;
};

struct Lt2dStateTransEntry {
    LwInt32 transitionBits;
    LwInt32 showFirst;
    LwInt32 showSecond;
    LwInt32 showThird;
};

struct Lt2dMaestro;
typedef Lt2dMessage *(*Lt2dMessageHandler)(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage);
typedef Lt2dMaestro *(*Lt2dMaestroAnimCallBack)(Lt2dMaestro *pMaestro, Lt2dAnim *pAnim, Lt2dAnimProps *pProps,
                                                void *pData);

struct Lt2dMaestro {
    LwInt32 flags;
    LwInt32 reserved;
    LwSList *animations;     // of Lt2dAnimNode
    LwSList *stringLabels;   // of Lt2dStringLabel
    LwSList *buttons;        // of Lt2dButton
    LwSList *messageStore;   // of Lt2dMessage
    // Each entry is the store index of a list's first message. With store types 1, 0, 5, 0 and
    // entries 0 and 2, list 0 is the message at 0 and list 1 the message at 2.
    LwSList *messageLists;   // of int32 store indices
    // Zero-terminated names, reached by the offsets kept in the labels.
    LwSList *labelNames;     // bytes
    Lt2dMessageQueue *messageQueue;
    // Root of the tree in which the nodes find their scenes. A stream read that brings a new scene
    // destroys the old one after rebinding the nodes.
    Lt2dObject *scene;
    Lt2dMessageHandler messageHandler;
    LwReal mouseX, mouseY;
    LwInt32 mouseButtons;
    LwReal mouseScaleY, mouseScaleX, mouseAspect;
    // Index of the node being worked on, and -1 when there is none, as after a stream read.
    LwInt32 currentAnimation;
    // Streamed as four reals in one run starting at x, so its members must stay four adjacent
    // reals.
    Lt2dBBox bbox;
    Lt2dStateTransEntry stateTransTable[4][4];
};

// Per message type: extra stream bytes after the 16-byte record.
typedef LwUInt32 (*Lt2dMessageStreamGetSizeCallBack)(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage);
typedef Lt2dMessage *(*Lt2dMessageStreamCallBack)(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage, LwStream *pStream);
// The size callback has to count exactly the bytes the write callback puts out, because the total
// goes into the chunk header before any message is written.
struct Lt2dMessageDescrip {
    Lt2dMessageStreamGetSizeCallBack streamGetSizeCallBack;
    Lt2dMessageStreamCallBack streamReadCallBack;
    Lt2dMessageStreamCallBack streamWriteCallBack;
};

extern LwInt32 lwDefaultMessageQueueSize;
extern Lt2dMessageDescrip _lt2dMessageDescripTable[lt2dMessageTypeCount];

// ---- Maestro -------------------------------------------------------------------------

Lt2dMaestro *Lt2dMaestroCreate();
// Must cope with a partly filled Maestro, since a failed stream read calls it with whatever had
// been read so far.
LwBool Lt2dMaestroDestroy(Lt2dMaestro *pMaestro);
Lt2dObject *Lt2dMaestroGetScene(Lt2dMaestro *pMaestro);
Lt2dMaestro *Lt2dMaestroSetScene(Lt2dMaestro *pMaestro, Lt2dObject *pScene);
Lt2dBBox *Lt2dMaestroGetBBox(Lt2dMaestro *pMaestro);
Lt2dMaestro *Lt2dMaestroSetBBox(Lt2dMaestro *pMaestro, const Lt2dBBox *pBox);
Lt2dMaestro *Lt2dMaestroRender(Lt2dMaestro *pMaestro);
Lt2dMaestro *Lt2dMaestroLock(Lt2dMaestro *pMaestro);
Lt2dMaestro *Lt2dMaestroUnlock(Lt2dMaestro *pMaestro);
Lt2dMaestro *Lt2dMaestroAddAnimations(Lt2dMaestro *pMaestro, LwInt32 iParentIndex, LwInt32 iChildIndex,
                                      Lt2dAnim *pAnim, void *pUnused, Lt2dCelList *pCelList, LwInt32 *piIndex);
Lt2dAnim *Lt2dMaestroGetAnimationsByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex);
Lt2dAnimProps *Lt2dMaestroGetAnimPropsByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex);
Lt2dCelList *Lt2dMaestroGetCelListByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex);
// Gives the entry in the list itself, so a write through the pointer changes the node.
Lt2dAnimNode *_lt2dMaestroGetAnimNodeByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex);   // null out of range
LwInt32 _lt2dMaestroGetAnimNodeCount(const Lt2dMaestro *pMaestro);
// Can give null, and the stream read also checks that the object really is a scene before making
// props for it.
Lt2dObject *Lt2dMaestroGetAnimSceneByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex);
Lt2dMaestro *Lt2dMaestroForAllAnimations(Lt2dMaestro *pMaestro, Lt2dMaestroAnimCallBack fpCallBack, void *pData);
Lt2dMaestro *Lt2dMaestroForAllVisibleAnimations(Lt2dMaestro *pMaestro, Lt2dMaestroAnimCallBack fpCallBack, void *pData);
Lt2dMaestro *Lt2dMaestroUpdateAnimations(Lt2dMaestro *pMaestro);
Lt2dMaestro *Lt2dMaestroAddDeltaTime(Lt2dMaestro *pMaestro, LwReal fSeconds);
// The stream read passes a full array of lt2dBUTTONTRANSITIONS entries, with -1 in those that are
// not in use, and null for piIndex when it does not need the index.
Lt2dMaestro *Lt2dMaestroAddButton(Lt2dMaestro *pMaestro, LwInt32 iDisplayVersion, LwInt32 iObjectIndex,
                                  LwInt32 iButtonFlags, const LwInt32 *pTransitions, LwInt32 *piIndex);
Lt2dButton *_lt2dMaestroGetButtonByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex);   // null out of range

// ---- Cels ----------------------------------------------------------------------------

Lt2dCel *Lt2dCelCreate(Lt2dMaestro *pMaestro, const LwChar *pLabelName, LwInt32 iCelIndex, LwInt32 iMessageListIndex);
LwBool Lt2dCelDestroy(Lt2dCel *pCel);
Lt2dCel *Lt2dCelAddButtonIndex(Lt2dCel *pCel, LwInt32 iButtonIndex, LwInt32 *piIndex);
LwInt32 Lt2dCelGetStringLabelIndex(const Lt2dCel *pCel);
Lt2dCel *Lt2dCelSetStringLabelIndex(Lt2dCel *pCel, LwInt32 iIndex);
LwInt32 Lt2dCelGetCelIndex(const Lt2dCel *pCel);
Lt2dCel *Lt2dCelSetCelIndex(Lt2dCel *pCel, LwInt32 iIndex);
LwInt32 Lt2dCelGetMessageListIndex(const Lt2dCel *pCel);
Lt2dCel *Lt2dCelSetMessageListIndex(Lt2dCel *pCel, LwInt32 iIndex);
Lt2dCelList *Lt2dCelListCreate();
LwBool Lt2dCelListDestroy(Lt2dCelList *pList);
Lt2dCelList *Lt2dCelListLock(Lt2dCelList *pList);
Lt2dCelList *Lt2dCelListUnlock(Lt2dCelList *pList);
Lt2dCelList *Lt2dCelListAddCel(Lt2dCelList *pList, const Lt2dCel *pCel, LwInt32 *piIndex);
Lt2dCelList *Lt2dCelListCopy(const Lt2dCelList *pList);
Lt2dCel *_lt2dCelListGetCel(Lt2dCelList *pList, LwInt32 iIndex);   // null out of range
Lt2dCelList *Lt2dCelListCelGetStringLabelIndex(Lt2dCelList *pList, LwInt32 iCelIndex, LwInt32 *piLabelIndex);
Lt2dCelList *Lt2dCelListCelButtonGetDisplayVersion(Lt2dMaestro *pMaestro, Lt2dCelList *pList, LwInt32 iCelIndex,
                                                   LwInt32 iButtonSlot, LwInt32 *piDisplayVersion);

// ---- String labels -------------------------------------------------------------------

Lt2dMaestro *Lt2dMaestroAddStringLabel(Lt2dMaestro *pMaestro, LwInt32 iType, const LwChar *pName, void *pInternalData,
                                       LwInt32 *piIndex);
Lt2dStringLabel *Lt2dMaestroFindStringLabel(Lt2dMaestro *pMaestro, LwInt32 iType, const LwChar *pName, LwInt32 *piIndex);
Lt2dStringLabel *Lt2dMaestroGetStringLabelByIndex(Lt2dMaestro *pMaestro, LwInt32 iIndex);
const LwChar *Lt2dMaestroGetStringLabelName(Lt2dMaestro *pMaestro, const Lt2dStringLabel *pLabel);
LwInt32 Lt2dStringLabelGetStringLabelType(const Lt2dStringLabel *pLabel);
Lt2dStringLabel *Lt2dStringLabelSetStringLabelType(Lt2dStringLabel *pLabel, LwInt32 iType);
LwInt32 Lt2dStringLabelGetNameIndex(const Lt2dStringLabel *pLabel);
Lt2dStringLabel *Lt2dStringLabelSetNameIndex(Lt2dStringLabel *pLabel, LwInt32 iIndex);
void *Lt2dStringLabelGetInternalData(const Lt2dStringLabel *pLabel);
Lt2dStringLabel *Lt2dStringLabelSetInternalData(Lt2dStringLabel *pLabel, void *pData);
void *Lt2dStringLabelGetUserData(const Lt2dStringLabel *pLabel);
Lt2dStringLabel *Lt2dStringLabelSetUserData(Lt2dStringLabel *pLabel, void *pData);
LwInt32 _lt2dStringLabelNode(const Lt2dStringLabel *pLabel);   // the low 32 bits of the internal data

LwSList *_lt2dByteBucketCreate();
LwBool _lt2dByteBucketDestroy(LwSList *pBucket);
// Returns the offset of the added bytes, which labels keep as nameIndex, or a negative value on
// failure.
LwInt32 _lt2dByteBucketAddData(LwSList *pBucket, const void *pData, LwInt32 iBytes);
void *_lt2dByteBucketGetDataByIndex(LwSList *pBucket, LwInt32 iOffset);

// ---- Streams -------------------------------------------------------------------------

LwUInt32 Lt2dMaestroStreamGetSize(Lt2dMaestro *pMaestro);
// Puts out the chunk header itself, whereas the read expects the header to have been consumed
// already.
Lt2dMaestro *Lt2dMaestroStreamWrite(Lt2dMaestro *pMaestro, LwStream *pStream);
// After the header of a 0x1B1 chunk; into the Maestro given, or a new one
// that a failed read destroys again.
Lt2dMaestro *Lt2dMaestroStreamRead(Lt2dMaestro *pMaestro, LwStream *pStream);

// ---- Messages ------------------------------------------------------------------------

LwInt32 Lt2dMessageGetMessageType(const Lt2dMessage *pMessage);
void Lt2dMessageSetMessageType(Lt2dMessage *pMessage, LwInt32 iType);
LwInt32 Lt2dMessageGetIndex(const Lt2dMessage *pMessage);
void Lt2dMessageSetIndex(Lt2dMessage *pMessage, LwInt32 iIndex);
Lt2dMessage *Lt2dMessageGetParam(Lt2dMessage *pMessage, LwInt32 *piParam0, LwInt32 *piParam1);
Lt2dMessage *Lt2dMessageSetParam(Lt2dMessage *pMessage, LwInt32 iParam0, LwInt32 iParam1);
Lt2dMessage *_lt2dMessageInit(Lt2dMessage *pMessage);
Lt2dMessage *_lt2dMessageDestruct(Lt2dMessage *pMessage);
Lt2dMessage *_lt2dMessageCreate();
LwBool _lt2dMessageDestroy(Lt2dMessage *pMessage);
// Summed over the store for the chunk size, so it has to agree with _lt2dMessageStreamWrite for
// every type.
LwUInt32 _lt2dMessageStreamGetSize(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage);
// Fills the message in place and returns null on failure, after which the caller removes the store
// entry it had added.
Lt2dMessage *_lt2dMessageStreamRead(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage, LwStream *pStream);
Lt2dMessage *_lt2dMessageStreamWrite(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage, LwStream *pStream);
Lt2dMessageDescrip *_lt2dMessageDescripTableInit(Lt2dMessageDescrip *pTable);
Lt2dMessageDescrip *_lt2dMessageTypeSetStreamGetSizeCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType,
                                                             Lt2dMessageStreamGetSizeCallBack fpCallBack);
Lt2dMessageDescrip *_lt2dMessageTypeSetStreamReadCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType,
                                                          Lt2dMessageStreamCallBack fpCallBack);
Lt2dMessageDescrip *_lt2dMessageTypeSetStreamWriteCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType,
                                                           Lt2dMessageStreamCallBack fpCallBack);
Lt2dMessageStreamGetSizeCallBack _lt2dMessageTypeGetStreamGetSizeCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType);
Lt2dMessageStreamCallBack _lt2dMessageTypeGetStreamReadCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType);
Lt2dMessageStreamCallBack _lt2dMessageTypeGetStreamWriteCallBack(Lt2dMessageDescrip *pTable, LwInt32 iType);
LwSList *_lt2dMessageStoreCreate();
LwBool _lt2dMessageStoreDestroy(LwSList *pStore);
LwSList *_lt2dMessageStoreAddMessages(LwSList *pStore, const Lt2dMessage *pMessages, LwInt32 iCount, LwInt32 *piFirst);
Lt2dMessage *_lt2dMessageStoreGetMessageByIndex(LwSList *pStore, LwInt32 iIndex);   // null out of range
Lt2dMaestro *Lt2dMaestroAddMessageList(Lt2dMaestro *pMaestro, const Lt2dMessage *pMessages, LwInt32 iCount,
                                       LwInt32 *piListIndex);
Lt2dMessage *_lt2dMaestroMessageListGetByIndex(Lt2dMaestro *pMaestro, LwInt32 iListIndex);   // null out of range
Lt2dMaestro *_lt2dMaestroMessageListPostByIndex(Lt2dMaestro *pMaestro, LwInt32 iListIndex);
void Lt2dMessageQueueSetDefaultSize(LwInt32 iSize);
Lt2dMessageQueue *_lt2dMessageQueueCreate();
LwBool _lt2dMessageQueueDestroy(Lt2dMessageQueue *pQueue);
Lt2dMessageQueue *_lt2dMessageQueueInit(Lt2dMessageQueue *pQueue);
void _lt2dMessageQueueDestruct(Lt2dMessageQueue *pQueue);
Lt2dMessageQueue *_lt2dMessageQueueAddMessages(Lt2dMaestro *pMaestro, Lt2dMessageQueue *pQueue,
                                               const Lt2dMessage *pMessages, LwInt32 iCount, LwInt32 iContext);
Lt2dMessage *_lt2dMessageQueueGetMessage(Lt2dMessageQueue *pQueue);
const Lt2dMessage *_lt2dMessageSpecialMessageTellTarget(Lt2dMaestro *pMaestro, const Lt2dMessage *pMessage,
                                                        LwInt32 iContext, LwInt32 *piTarget);
Lt2dMaestro *Lt2dMaestroPostMessages(Lt2dMaestro *pMaestro, const Lt2dMessage *pMessages, LwInt32 iCount);
Lt2dMaestro *Lt2dMaestroProcessMessages(Lt2dMaestro *pMaestro);
Lt2dMessageHandler Lt2dMaestroGetMessageHandler(Lt2dMaestro *pMaestro);
Lt2dMaestro *Lt2dMaestroSetMessageHandler(Lt2dMaestro *pMaestro, Lt2dMessageHandler fpHandler);
Lt2dMessage *Lt2dMessageHandlerDefaultCallBack(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage);
// The parameter points to rows of four entries, so stateTransTable can be passed as it is.
Lt2dStateTransEntry *_lt2dStateTransTableInit(Lt2dStateTransEntry (*pTable)[4]);
void _lt2dApplyMouseState();
LwInt32 _lt2dButtonTransitionSlot(LwInt32 iMask, LwInt32 iButtonFlags);

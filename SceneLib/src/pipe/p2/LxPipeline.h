// Pipelines: graphs of nodes that packets of clusters flow through, built
// and edited while locked and compiled (sorted, dependency-checked, given
// cluster slots) on unlock. On the null device every platform pipeline is
// empty and executing one does nothing; the editing API is complete anyway.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LwFreeList;
struct LwRaster;
struct LxPipeline;
struct LxPipelineNode;
struct LxNodeDefinition;
struct LxPacket;

// ---- Definitions ------------------------------------------------------------

struct LxClusterDefinition {
    const LwChar *name;
    LwUInt32 defaultStride;
    LwUInt32 defaultAttributes;
    const LwChar *attributeSet;
};

extern LxClusterDefinition LxClObjSpace3DVertices, LxClCamSpace3DVertices, LxClScrSpace2DVertices,
    LxClInterpolants, LxClMeshState, LxClRenderState, LxClIndices, LxClScatter, LxClUVs, LxClVSteps, LxClRGBAs,
    LxClCamNorms, LxClTriPlanes;

// Cluster requirements of a node and the effect of an output on a cluster.
enum : LwUInt32 { lxCLREQ_DONTWANT = 0, lxCLREQ_REQUIRED = 1, lxCLREQ_OPTIONAL = 2 };
enum : LwUInt32 { lxCLVALID_NOCHANGE = 0, lxCLVALID_VALID = 1, lxCLVALID_INVALID = 2 };

struct LxClusterRef {
    LxClusterDefinition *clusterDef;
    LwUInt32 creationAttributes;
    LwUInt32 reserved;
};

struct LxOutputSpec {
    const LwChar *name;
    LwUInt32 *outputClusters;  // per cluster of interest: one of lxCLVALID_*
    LwUInt32 allOtherClusters;  // for every cluster not of interest
};

typedef LwBool (*LxNodeBodyFn)(LxPipelineNode *pSelf, void *pData);
typedef LwBool (*LxNodeInitFn)(LxNodeDefinition *pDefinition);
typedef LwBool (*LxNodeTermFn)(LxNodeDefinition *pDefinition);
typedef LwBool (*LxPipelineNodeInitFn)(LxPipelineNode *pNode);
typedef LwBool (*LxPipelineNodeTermFn)(LxPipelineNode *pNode);
typedef LwBool (*LxPipelineNodeConfigFn)(LxPipelineNode *pNode, LxPipeline *pPipeline);
typedef LwUInt32 (*LxConfigMsgHandlerFn)(LxPipelineNode *pNode, LwUInt32 uMessage, LwUInt32 uIntParam,
                                         LwUInt32 uIntParam2, void *pData);

struct LxNodeMethods {
    LxNodeBodyFn nodeBody;
    LxNodeInitFn nodeInit;
    LxNodeTermFn nodeTerm;
    LxPipelineNodeInitFn pipelineNodeInit;
    LxPipelineNodeTermFn pipelineNodeTerm;
    LxPipelineNodeConfigFn pipelineNodeConfig;
    LxConfigMsgHandlerFn configMsgHandler;
};

struct LxNodeDefinition {
    const LwChar *name;
    LxNodeMethods nodeMethods;
    LwUInt32 clusterCount;  // at most 32
    LxClusterRef *clusters;
    LwUInt32 *clusterRequirements;  // per cluster: lxCLREQ_*
    LwUInt32 outputCount;  // at most 32
    LxOutputSpec *outputSpecs;
    LwUInt32 privateDataSize;
    LwUInt32 libraryOwned;  // cloned here: freed when its last user lets go
    LwUInt32 useCount;
};

// ---- Pipelines and nodes ------------------------------------------------------

constexpr LwUInt32 lxNODEMAXOUTPUTS = 32;
constexpr LwUInt32 lxNODEMAXCLUSTERS = 32;
constexpr LwUInt32 lxUNCONNECTED = 0xFFFFFFFF;
constexpr LwUInt32 lxNODEPRIVATEGUARD = 0x4D534D53;  // "SMSM" after every node's private data

// The cluster of one slot as the pipeline knows it.
struct LxPipelineCluster {
    LxClusterDefinition *clusterDef;
    LwUInt32 creationAttributes;
};

struct LxPipelineNodeTopSortData;

struct LxPipelineNode {
    LxNodeDefinition *definition;  // null for a deleted slot
    LwUInt32 outputCount;
    LwUInt32 *outputs;  // destination per output, lxUNCONNECTED when none
    LxPipelineCluster **slotClusters;  // per slot, null when the node does not use it
    LwUInt32 *slotContinueMasks;  // 1 + slot count: entry 0 is the AND of the rest
    void *nodePrivate;
    LwUInt32 *clusterSlots;  // per cluster of interest, its slot or lxUNCONNECTED
    LxPipelineNodeTopSortData *sortData;
    void *initData;
    LwUInt32 initDataSize;
};
static_assert(sizeof(void *) != 8 || sizeof(LxPipelineNode) == 80, "a pipeline node is 80 bytes");

struct LxPipelineRequirement {
    LxClusterDefinition *clusterDef;
    LwUInt32 requirement;
    LwUInt32 slotIndex;
};

struct LxPipeline {
    LwUInt32 isLocked;
    LwUInt32 nodeCount;
    LxPipelineNode *nodeArray;
    LwUInt32 clusterSlotCount;
    LwUInt32 packetState;  // 1 none, 2 held by a node, 3 dispatched
    LxPacket *packet;
    LwUInt32 requirementCount;
    LxPipelineRequirement *requirements;
    void *superBlock;
    LwUInt32 superBlockSize;
    LwUInt32 entryNode;
    LwUInt32 ownerPluginId;
    LwUInt32 ownerPluginData;
};
static_assert(sizeof(void *) != 8 || sizeof(LxPipeline) == 72, "a pipeline record is 72 bytes");

// ---- Module ------------------------------------------------------------------

struct LxRenderStateVector {
    LwUInt32 flags;  // 0x1 state 5, 0x2 state 6, 0x4 state 8, 0x8 state 12
    LwUInt32 state7;
    LwUInt32 srcBlend;   // state 10
    LwUInt32 destBlend;  // state 11
    LwRaster *textureRaster;  // state 1
    LwUInt32 addressingU;  // state 3
    LwUInt32 addressingV;  // state 4
    LwUInt32 filterMode;   // state 9
    LwUInt32 state13;
    LwUInt32 state16;
    LwUInt32 state15;
};

// The pipeline module's globals in the engine record.
struct LxPipelineGlobals {
    LwFreeList *pipesFreeList;
    LxRenderStateVector defaultRenderStateVector;
    void *reserved[2];
    LwInt32 maxNodesPerPipeline;
    // Pipelines other modules store here: the current and the platform one of each.
    LxPipeline *currentAtomicPipeline;
    LxPipeline *platformAtomicPipeline;
    LxPipeline *currentWorldSectorPipeline;
    LxPipeline *platformWorldSectorPipeline;
    LxPipeline *currentMaterialPipeline;
    LxPipeline *platformMaterialPipeline;
};

extern LwInt32 _lxPipelineGlobalsOffset;
extern LwInt32 _lxPipelineMaxNodes;  // copied into the globals at open
extern LwInt32 _lxPipesFreeListBlockSize;
extern LwBool LxPipelineInstanced;
LxPipelineGlobals *_lxPipelineGlobals();

void *_lwRenderPipelineOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lwRenderPipelineClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
LwBool _lwPipeAttach();
void _lwPipeInitForCamera();
LwBool LxPipelineSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

LxPipeline *LxPipelineCreate();
void _lxPipelineDestroy(LxPipeline *pPipeline);
LxPipeline *LxPipelineLock(LxPipeline *pPipeline);
LxPipeline *LxLockedPipeUnlock(LxPipeline *pPipeline);  // null: still locked, nodes intact
LxPipeline *LxPipelineClone(LxPipeline *pPipeline);
LxPipeline *LxPipelineExecute(LxPipeline *pPipeline, void *pData, LwBool bHeapReset);  // does nothing: null

// pDefinitions is null-terminated; *puFirst receives the first new node's index.
LxPipeline *LxLockedPipeAddFragment(LxPipeline *pPipeline, LwUInt32 *puFirst, LxNodeDefinition **pDefinitions);
LxPipeline *LxLockedPipeAddPath(LxPipeline *pPipeline, LwUInt32 *pOutput, LxPipelineNode *pDestination);
LxPipeline *LxLockedPipeDeletePath(LxPipeline *pPipeline, LwUInt32 *pOutput, LxPipelineNode *pDestination);
LxPipeline *LxLockedPipeReplaceNode(LxPipeline *pPipeline, LxPipelineNode *pNode, LxNodeDefinition *pDefinition);
LxPipeline *LxLockedPipeDeleteNode(LxPipeline *pPipeline, LxPipelineNode *pNode);
LxPipeline *LxLockedPipeSetEntryPoint(LxPipeline *pPipeline, LxPipelineNode *pNode);
LxPipelineNode *LxLockedPipeGetEntryPoint(LxPipeline *pPipeline);

LxPipelineNode *LxPipelineFindNodeByName(LxPipeline *pPipeline, const LwChar *pName, LxPipelineNode *pStart,
                                         LwInt32 *piIndex);
LxPipelineNode *LxPipelineFindNodeByIndex(LxPipeline *pPipeline, LwUInt32 uIndex);
LwUInt32 *LxPipelineNodeFindOutputByName(LxPipelineNode *pNode, const LwChar *pName);
LwUInt32 *LxPipelineNodeFindOutputByIndex(LxPipelineNode *pNode, LwUInt32 uIndex);
LxPipelineNode *LxPipelineNodeFindInput(LxPipelineNode *pNode);

LxNodeDefinition *LxPipelineNodeCloneDefinition(LxPipelineNode *pNode, LxClusterDefinition *pCluster);
LxPipeline *LxPipelineNodeRequestCluster(LxPipeline *pPipeline, LxPipelineNode *pNode, LxClusterDefinition *pCluster);
LxPipeline *LxPipelineNodeReplaceCluster(LxPipeline *pPipeline, LxPipelineNode *pNode, LxClusterDefinition *pOld,
                                         LxClusterDefinition *pNew);
void *LxPipelineNodeCreateInitData(LxPipelineNode *pNode, LwUInt32 uSize);
void *LxPipelineNodeGetInitData(LxPipelineNode *pNode);
LxPipelineCluster *LxPipelineNodeGetPipelineCluster(LxPipelineNode *pNode, LwUInt32 uClusterOfInterest);
LwUInt32 LxPipelineClusterGetCreationAttributes(LxPipelineCluster *pCluster);  // (LwUInt32)-1 for null
LxPipelineCluster *LxPipelineClusterSetCreationAttributes(LxPipelineCluster *pCluster, LwUInt32 uAttributes);

typedef LxPipelineNode *(*LxPipelineNodeOutputCallBack)(LxPipelineNode *pNode, LxPipelineNode *pDestination,
                                                        void *pData);
LxPipelineNode *LxPipelineNodeForAllConnectedOutputs(LxPipelineNode *pNode, LxPipeline *pPipeline,
                                                     LxPipelineNodeOutputCallBack fpCallBack, void *pData);
LwInt32 LxPipelineNodeSendConfigMsg(LxPipelineNode *pNode, LwUInt32 uMessage, LwUInt32 uIntParam,
                                    LwUInt32 uIntParam2, void *pData);
LxPipeline *LxPipelineInsertDebugNode(LxPipeline *pPipeline, LxPipelineNode *pBefore, LxPipelineNode *pAfter,
                                      LxNodeDefinition *pDefinition);

// ---- Clusters, packets, heap -----------------------------------------------------

enum : LwUInt16 {
    lxCLFLAGS_CLUSTERVALID = 0x1,
    lxCLFLAGS_EXTERNAL = 0x2,
    lxCLFLAGS_EXTERNALMODIFIABLE = 0x4,
    lxCLFLAGS_MODIFIED = 0x8,  // locked for writing
};

struct LxCluster {
    LwUInt16 flags;
    LwUInt16 stride;
    void *data;
    void *currentData;  // the cursor every lock resets
    LwUInt32 numAlloced;
    LwUInt32 numUsed;
    LxPipelineCluster *clusterRef;
    LwUInt32 attributes;
};

struct LxPacket {
    LwUInt16 flags;
    LwUInt16 numClusters;
    LxPipeline *pipeline;
    LwUInt32 *clusterSlots;
    LwUInt32 *slotContinueMasks;
    LxPipelineCluster **slotClusters;
    LxCluster clusters[1];  // one per slot
};

struct LxHeapBlockRecord {
    LxHeapBlockRecord *next;
    void *block;
};
static_assert(sizeof(void *) != 8 || sizeof(LxHeapBlockRecord) == 16, "heap records are 16 bytes");

struct LxHeap {
    LwFreeList *recordFreeList;
    LxHeapBlockRecord *head;
    LwUInt32 blocksOut;
    LwUInt32 recordsOut;
    LwUInt32 dirty;
    LwUInt32 initialSize;  // kept, unused
};

extern LxHeap *_lxHeapGlobal;
extern LwUInt32 _lxHeapInitialSize;

LxHeap *LxHeapCreate(LwUInt32 uInitialSize);
void LxHeapDestroy(LxHeap *pHeap);
void *LxHeapAlloc(LxHeap *pHeap, LwUInt32 uSize);
void LxHeapFree(LxHeap *pHeap, void *pBlock);
void *LxHeapRealloc(LxHeap *pHeap, void *pBlock, LwUInt32 uSize);
void _lxHeapReset(LxHeap *pHeap);
LxHeap *LxHeapGetGlobalHeap();

LxCluster *LxClusterSetStride(LxCluster *pCluster, LwUInt32 uStride);
LxCluster *LxClusterSetData(LxCluster *pCluster, void *pData, LwUInt32 uStride, LwUInt32 uCount);
LxCluster *LxClusterSetExternalData(LxCluster *pCluster, void *pData, LwUInt32 uStride, LwUInt32 uCount);
LxCluster *LxClusterInitializeData(LxCluster *pCluster, LwUInt32 uCount, LwUInt32 uStride);
LxCluster *LxClusterResizeData(LxCluster *pCluster, LwUInt32 uCount);
LxCluster *LxClusterDestroyData(LxCluster *pCluster);
LxCluster *LxClusterLockRead(LxPacket *pPacket, LwUInt32 uClusterOfInterest);
LxCluster *LxClusterLockWrite(LxPacket *pPacket, LwUInt32 uClusterOfInterest, LxPipelineNode *pNode);
void LxClusterUnlock(LxCluster *pCluster);
LwUInt32 LxClusterGetAttributes(LxCluster *pCluster);  // (LwUInt32)-1 for null
LxCluster *LxClusterSetAttributes(LxCluster *pCluster, LwUInt32 uAttributes);

LxPacket *LxPacketCreate(LxPipelineNode *pNode);
LxPacket *LxPacketFetch(LxPipelineNode *pNode);
void LxPacketDispatch(LxPacket *pPacket, LwUInt32 uOutput, LxPipelineNode *pNode);
void LxPacketDispatchToPipeline(LxPacket *pPacket, LxPipeline *pPipeline, LxPipelineNode *pNode);
void _lxPacketDestroy(LxPacket *pPacket);

// ---- Render-state vectors and sorts ---------------------------------------------

LxRenderStateVector *LxRenderStateVectorCreate(LwBool bLoadFromDevice);
LwBool LxRenderStateVectorDestroy(LxRenderStateVector *pVector);
LxRenderStateVector *LxRenderStateVectorLoadDriverState(LxRenderStateVector *pVector);
const LxRenderStateVector *LxRenderStateVectorGetDefaultRenderStateVector();
LxRenderStateVector *LxRenderStateVectorSetDefaultRenderStateVector(LxRenderStateVector *pVector);

LwUInt32 _lxNotAFunction17(LwUInt32 a);  // a * a
void _lx_rxRadixExchangeSort(void *pBase, LwUInt32 uCount, LwUInt32 uStride, LwUInt32 uKeyOffset, LwUInt32 uLowKey,
                             LwUInt32 uHighKey);
void _lxSelectionSort(void *pBase, LwUInt32 uCount, LwUInt32 uStride, LwUInt32 uKeyOffset, LwUInt32 uLowKey,
                      LwUInt32 uHighKey);

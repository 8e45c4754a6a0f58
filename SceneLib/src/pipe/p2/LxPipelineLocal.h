// What the pipeline files share and nothing else sees: the super block's
// editing layout, node set-up and tear-down, and the execution context.
#pragma once

#include "SceneLib/src/pipe/p2/LxPipeline.h"

struct LxPipelineNodeTopSortData {
    LwUInt32 numInputs;
    LwUInt32 numInputsVisited;
    void *requirementTable;  // used during unlock only
};

// Editing layout of the super block for a node limit N: the node records
// (80 N bytes), one 32-entry output array per node (128 N) and the sort data
// (16 N), 224 N in all; what unlock lays out for the compiled pipeline sits
// after them and goes again at the next lock.
constexpr LwUInt32 lxNODEEDITBYTES = sizeof(LxPipelineNode) + lxNODEMAXOUTPUTS * 4 + sizeof(LxPipelineNodeTopSortData);
static_assert(sizeof(void *) != 8 || lxNODEEDITBYTES == 224, "224 bytes per possible node");

constexpr LwUInt32 lxHINT_PIPELINE = 0x30409;
constexpr LwUInt32 lxHINT_SUPERBLOCK = 0x1030409;
constexpr LwUInt32 lxHINT_SCRATCH = 0x10409;

struct LxExecutionContext {
    LxPipeline *pipeline;  // being executed
    LwBool continueExecution;
    void *executionData;
};
extern LxExecutionContext _lxExecCtxGlobal;

LwUInt32 _lxPipelineMaxNodesOf();
LwUInt32 _lxPipelineEditBytes();
// Points the node records, output arrays and sort data at their places in the
// current super block (after it moved).
void _lxPipelineRelink(LxPipeline *pPipeline);
// Node tear-down of an unlocked pipeline: pipeline-node term, use count down, term at 0.
void _lxPipelineNodeRelease(LxPipelineNode *pNode);
// Frees a node's init data and its definition when the library owns it and no one uses it.
void _lxPipelineNodeFreeOwned(LxPipelineNode *pNode);
LwUInt32 _lxPipelineNodeIndex(const LxPipeline *pPipeline, const LxPipelineNode *pNode);  // nodeCount when not its
// Index of the cluster among the definition's clusters of interest, -1 when it has none such.
LwInt32 _lxNodeClusterIndex(const LxNodeDefinition *pDef, const LxClusterDefinition *pCluster);

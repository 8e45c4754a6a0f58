// The pipeline module (0x409): pipelines created, locked for editing, edited
// (fragments, paths, node replacement and deletion, entry point, cluster
// requests), cloned and destroyed. Unlocking lives in LxPipelineUnlock.cpp.

#include <cstring>
#include <initializer_list>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/pipe/p2/LxPipelineLocal.h"

// Keeps a pipeline as a graph of nodes whose edges are indexes: an output holds the number of the
// node it leads to, or lxUNCONNECTED. Nodes, outputs and sort data share one super block, carved
// up by _lxPipelineRelink. Opening the module sets up the heap, free list and globals that
// pipelines need. LxPipelineLock brings the block to editing size and terminates the nodes, the
// edits work through AppendNode and RemoveNode, and LxLockedPipeUnlock ends the edit. A node's
// definition is changed by copying it and swapping the copy in.
LwInt32 _lxPipelineGlobalsOffset = 0;
// Copied into the globals when the module opens; a later change has no effect until the module is
// opened again.
LwInt32 _lxPipelineMaxNodes = 64;
LwInt32 _lxPipesFreeListBlockSize = 64;
// Set once the module has opened fully, so that a second open or a close without an open does
// nothing to the heap and free list.
LwBool LxPipelineInstanced = 0;

// Clusters are told apart by the address of these objects, not by their names: _lxNodeClusterIndex
// compares pointers. A second object with the same name would count as a different cluster.
LxClusterDefinition LxClObjSpace3DVertices = {"LxObjSpace3DVertices.csl", 0, 0, nullptr};
LxClusterDefinition LxClCamSpace3DVertices = {"LxCamSpace3DVertices.csl", 0, 0, nullptr};
LxClusterDefinition LxClScrSpace2DVertices = {"LxScrSpace2DVertices.csl", 0, 0, nullptr};
LxClusterDefinition LxClInterpolants = {"LxInterpolants.csl", 0, 0, nullptr};
LxClusterDefinition LxClMeshState = {"MeshState.csl", 0, 0, nullptr};
LxClusterDefinition LxClRenderState = {"RenderState.csl", 0, 0, nullptr};
LxClusterDefinition LxClIndices = {"Indices.csl", 0, 0, nullptr};
LxClusterDefinition LxClScatter = {"LxScatter.csl", 0, 0, nullptr};
LxClusterDefinition LxClUVs = {"LxUVs.csl", 0, 0, nullptr};
LxClusterDefinition LxClVSteps = {"LxVSteps.csl", 0, 0, nullptr};
LxClusterDefinition LxClRGBAs = {"RGBAs.csl", 0, 0, nullptr};
LxClusterDefinition LxClCamNorms = {"CamNorms.csl", 0, 0, nullptr};
LxClusterDefinition LxClTriPlanes = {"LxTriPlanes.csl", 0, 0, nullptr};

namespace {

LwFreeList s_pipesFreeList;  // _lxPipesFreeList

// Rounds up to a multiple of 4: 5 gives 8, while 8 stays 8.
LwUInt32 Round4(LwUInt32 u) { return (u + 3) & ~3u; }

}  // namespace

LxPipelineGlobals *_lxPipelineGlobals() {
    return static_cast<LxPipelineGlobals *>(_lwEngineGlobals(_lxPipelineGlobalsOffset));
}

// Both the size of an editing super block and the offsets inside it follow from this number, so it
// must not change while pipelines exist.
LwUInt32 _lxPipelineMaxNodesOf() { return LwUInt32(_lxPipelineGlobals()->maxNodesPerPipeline); }
LwUInt32 _lxPipelineEditBytes() { return lxNODEEDITBYTES * _lxPipelineMaxNodesOf(); }

// The offset is stored before the early return because _lxPipelineGlobals depends on it. A null
// result means that the heap or the free list could not be created; LxPipelineInstanced then stays
// 0.
void *_lwRenderPipelineOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    _lxPipelineGlobalsOffset = iOffset;
    if (LxPipelineInstanced) {
        return pInstance;
    }
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    *pGlobals = LxPipelineGlobals{};
    pGlobals->maxNodesPerPipeline = _lxPipelineMaxNodes;
    _lxHeapGlobal = LxHeapCreate(_lxHeapInitialSize);
    if (!_lxHeapGlobal) {
        return nullptr;
    }
    pGlobals->pipesFreeList = LwFreeListCreateAndPreallocateSpace(sizeof(LxPipeline), _lxPipesFreeListBlockSize,
                                                                  alignof(LxPipeline), 0, &s_pipesFreeList,
                                                                  0x40409);
    if (!pGlobals->pipesFreeList) {
        // The heap was created just above and close will do nothing while the flag is 0, so it has
        // to be given back here.
        LxHeapDestroy(_lxHeapGlobal);
        _lxHeapGlobal = nullptr;
        return nullptr;
    }
    LxRenderStateVectorSetDefaultRenderStateVector(&pGlobals->defaultRenderStateVector);
    LxPipelineInstanced = 1;
    return pInstance;
}

void *_lwRenderPipelineClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    if (!LxPipelineInstanced) {
        return pInstance;
    }
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    LwFreeListDestroy(pGlobals->pipesFreeList);
    pGlobals->pipesFreeList = nullptr;
    LxHeapDestroy(_lxHeapGlobal);
    _lxHeapGlobal = nullptr;
    LxPipelineInstanced = 0;
    return pInstance;
}

static LwEngineModuleProvider s_pipelineModule(
    {lwID_PIPEMODULE, LwInt32(sizeof(LxPipelineGlobals)), _lwRenderPipelineOpen, _lwRenderPipelineClose});

LwBool _lwPipeAttach() { return 1; }
void _lwPipeInitForCamera() {}

// The value is read only when the module opens, so this has to be called before that to have an
// effect.
LwBool LxPipelineSetFreeListCreateParams(LwInt32 iEntriesPerBlock) {
    _lxPipesFreeListBlockSize = iEntriesPerBlock;
    return 1;
}

// ---- Super block and nodes -------------------------------------------------------

void _lxPipelineRelink(LxPipeline *pPipeline) {
    // Without a block there is nothing to point into; nodeArray is cleared so that
    // _lxPipelineNodeIndex finds no node.
    if (!pPipeline->superBlock) {
        pPipeline->nodeArray = nullptr;
        return;
    }
    // The block holds three arrays in a row: nodes, output rows, sort data. Their offsets come
    // from the maximum and not from nodeCount, so adding a node moves none of them. With a maximum
    // of 64, the output rows begin after 64 nodes, and node 3 owns the row at 3 *
    // lxNODEMAXOUTPUTS.
    const LwUInt32 uMax = _lxPipelineMaxNodesOf();
    auto *pBase = static_cast<LwUInt8 *>(pPipeline->superBlock);
    pPipeline->nodeArray = reinterpret_cast<LxPipelineNode *>(pBase);
    auto *pOutputs = reinterpret_cast<LwUInt32 *>(pBase + uMax * sizeof(LxPipelineNode));
    auto *pSort = reinterpret_cast<LxPipelineNodeTopSortData *>(pBase + uMax * (sizeof(LxPipelineNode) + 4 * lxNODEMAXOUTPUTS));
    for (LwUInt32 i = 0; i < pPipeline->nodeCount; ++i) {
        pPipeline->nodeArray[i].outputs = pOutputs + i * lxNODEMAXOUTPUTS;
        pPipeline->nodeArray[i].sortData = pSort + i;
    }
}

LwInt32 _lxNodeClusterIndex(const LxNodeDefinition *pDef, const LxClusterDefinition *pCluster) {
    for (LwUInt32 i = 0; i < pDef->clusterCount; ++i) {
        if (pDef->clusters[i].clusterDef == pCluster) {
            return LwInt32(i);
        }
    }
    return -1;
}

// Returns nodeCount, which is one past the last valid index, for a null node or one outside the
// array. Callers therefore test the result with >= nodeCount.
LwUInt32 _lxPipelineNodeIndex(const LxPipeline *pPipeline, const LxPipelineNode *pNode) {
    if (!pNode || !pPipeline->nodeArray || pNode < pPipeline->nodeArray || pNode >= pPipeline->nodeArray + pPipeline->nodeCount) {
        return pPipeline->nodeCount;
    }
    return LwUInt32(pNode - pPipeline->nodeArray);
}

// Undoes a node's initialisation: the node's own term callback runs first, then the definition
// loses one use. The definition pointer stays set, because _lxPipelineNodeFreeOwned still needs it
// to decide on freeing.
void _lxPipelineNodeRelease(LxPipelineNode *pNode) {
    LxNodeDefinition *pDef = pNode->definition;
    if (!pDef) {
        return;
    }
    if (pDef->nodeMethods.pipelineNodeTerm) {
        pDef->nodeMethods.pipelineNodeTerm(pNode);
    }
    // nodeTerm runs only when the last use goes: 2 to 1 does not call it, 1 to 0 does. A count
    // already at 0 stays there, so it cannot wrap round.
    if (pDef->useCount > 0 && --pDef->useCount == 0 && pDef->nodeMethods.nodeTerm) {
        pDef->nodeMethods.nodeTerm(pDef);
    }
}

void _lxPipelineNodeFreeOwned(LxPipelineNode *pNode) {
    if (pNode->initData) {
        LwFree(pNode->initData);
        pNode->initData = nullptr;
        pNode->initDataSize = 0;
    }
    // Only a definition made by the library is freed, and only once its use count is 0. That is
    // why an initialised node must go through _lxPipelineNodeRelease first.
    if (pNode->definition && pNode->definition->libraryOwned && pNode->definition->useCount == 0) {
        LwFree(pNode->definition);
    }
    pNode->definition = nullptr;
}

namespace {

// Sets the super block to its editing size, keeping the nodes.
bool EditingSuperBlock(LxPipeline *pPipeline) {
    const LwUInt32 uBytes = _lxPipelineEditBytes();
    // A block already at editing size is kept as it is, and its pointers are still right.
    if (pPipeline->superBlock && pPipeline->superBlockSize == uBytes) {
        return true;
    }
    // A new block comes zeroed, while a resized one keeps the old contents. If the resize fails,
    // the pipeline still holds its former block and size.
    void *pBlock = pPipeline->superBlock ? LwRealloc(pPipeline->superBlock, uBytes, lxHINT_SUPERBLOCK)
                                         : LwCalloc(1, uBytes, lxHINT_SUPERBLOCK);
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return false;
    }
    pPipeline->superBlock = pBlock;
    pPipeline->superBlockSize = uBytes;
    // nodeArray and each node's outputs and sortData point into the block, which may have moved;
    // they must be set anew before a node is touched.
    _lxPipelineRelink(pPipeline);
    return true;
}

// Adds a node at the end with its outputs unconnected. The limits are checked before nodeCount
// changes, so a failure leaves the pipeline as it was. The block must already have its editing
// size, since nothing is allocated here.
LxPipelineNode *AppendNode(LxPipeline *pPipeline, LxNodeDefinition *pDef) {
    // Each node has a row of exactly lxNODEMAXOUTPUTS entries; more outputs would run into the row
    // of the next node.
    if (pDef->outputCount > lxNODEMAXOUTPUTS) {
        _lwErrorRecord(E_LX_NODETOOMANYOUTPUTS);
        return nullptr;
    }
    if (pDef->clusterCount > lxNODEMAXCLUSTERS) {
        _lwErrorRecord(E_LX_NODETOOMANYCLUSTERSOFINTEREST);
        return nullptr;
    }
    if (pPipeline->nodeCount >= _lxPipelineMaxNodesOf()) {
        _lwErrorRecord(E_LX_PIPELINETOOMANYNODES);
        return nullptr;
    }
    // The count goes up before the relink, because the relink only sets the pointers of nodes
    // below nodeCount.
    const LwUInt32 i = pPipeline->nodeCount++;
    _lxPipelineRelink(pPipeline);
    LxPipelineNode *pNode = &pPipeline->nodeArray[i];
    // The reset below wipes the whole node, including the two pointers that the relink has just
    // set, so they are kept here and put back afterwards.
    LwUInt32 *pOutputs = pNode->outputs;
    LxPipelineNodeTopSortData *pSort = pNode->sortData;
    *pNode = LxPipelineNode{};
    pNode->definition = pDef;
    pNode->outputCount = pDef->outputCount;
    pNode->outputs = pOutputs;
    pNode->sortData = pSort;
    *pSort = LxPipelineNodeTopSortData{};
    // The full row is filled, not just outputCount entries, because RemoveNode looks at the full
    // row when it renumbers.
    for (LwUInt32 k = 0; k < lxNODEMAXOUTPUTS; ++k) {
        pOutputs[k] = lxUNCONNECTED;
    }
    return pNode;
}

// Removes node i: later nodes and their outputs move down; every output is renumbered.
void RemoveNode(LxPipeline *pPipeline, LwUInt32 i) {
    // No term callback is run here: the pipeline is locked, and LxPipelineLock has already
    // released its nodes. Node and output pointers held by a caller may name a different node
    // after this call.
    _lxPipelineNodeFreeOwned(&pPipeline->nodeArray[i]);
    for (LwUInt32 j = i; j + 1 < pPipeline->nodeCount; ++j) {
        // The outputs and sortData pointers belong to the place in the array, not to the node. The
        // row's contents are copied down first, then the node, and then the place gets its own
        // pointers back; otherwise two nodes would share one row.
        LwUInt32 *pOutputs = pPipeline->nodeArray[j].outputs;
        LxPipelineNodeTopSortData *pSort = pPipeline->nodeArray[j].sortData;
        std::memcpy(pOutputs, pPipeline->nodeArray[j + 1].outputs, 4 * lxNODEMAXOUTPUTS);
        pPipeline->nodeArray[j] = pPipeline->nodeArray[j + 1];
        pPipeline->nodeArray[j].outputs = pOutputs;
        pPipeline->nodeArray[j].sortData = pSort;
    }
    --pPipeline->nodeCount;
    // Example: with node 1 of 0 to 3 removed, an output of 1 becomes lxUNCONNECTED, 2 becomes 1, 3
    // becomes 2 and 0 stays. lxUNCONNECTED is tested by itself so that it is never counted down.
    for (LwUInt32 j = 0; j < pPipeline->nodeCount; ++j) {
        for (LwUInt32 k = 0; k < lxNODEMAXOUTPUTS; ++k) {
            LwUInt32 &uOut = pPipeline->nodeArray[j].outputs[k];
            if (uOut == i) {
                uOut = lxUNCONNECTED;
            } else if (uOut != lxUNCONNECTED && uOut > i) {
                --uOut;
            }
        }
    }
    // Removing the entry node makes node 0 the entry; an entry behind the removed node moves down
    // by one with its node.
    if (pPipeline->entryNode == i) {
        pPipeline->entryNode = 0;
    } else if (pPipeline->entryNode > i) {
        --pPipeline->entryNode;
    }
}

bool CheckLocked(const LxPipeline *pPipeline) {
    if (!pPipeline->isLocked) {
        _lwErrorRecord(E_LX_UNLOCKEDPIPE);
        return false;
    }
    return true;
}

// Finds the node whose outputs contain the given address. Only the first outputCount entries
// count, so a spare entry at the end of a row is refused. The address is compared but not read.
bool OutputOf(const LxPipeline *pPipeline, const LwUInt32 *pOutput, LwUInt32 *puNode) {
    for (LwUInt32 i = 0; i < pPipeline->nodeCount; ++i) {
        const LxPipelineNode &node = pPipeline->nodeArray[i];
        if (pOutput >= node.outputs && pOutput < node.outputs + node.outputCount) {
            *puNode = i;
            return true;
        }
    }
    return false;
}

// One block holding a copy of the definition with its strings and arrays,
// pAdded appended to the clusters of interest (requirement 0, each output's
// value for every other cluster) and pReplace/pBy swapped.
LxNodeDefinition *NodeClone(const LxNodeDefinition *pDef, LxClusterDefinition *pAdded, LxClusterDefinition *pReplace,
                            LxClusterDefinition *pBy) {
    // The size is added up first, and the second half then places the parts in the same amounts;
    // both must change together. Strings are rounded to 4 bytes because arrays of 32-bit values
    // may follow them: "abc" takes 4 bytes with its end mark, "abcd" takes 8.
    const LwUInt32 uClusters = pDef->clusterCount + (pAdded ? 1 : 0);
    const LwUInt32 uName = Round4(LwUInt32(std::strlen(pDef->name ? pDef->name : "")) + 1);
    LwUInt32 uBytes = LwUInt32(sizeof(LxNodeDefinition)) + uName + uClusters * LwUInt32(sizeof(LxClusterRef)) +
                      uClusters * 4 + pDef->outputCount * LwUInt32(sizeof(LxOutputSpec));
    for (LwUInt32 k = 0; k < pDef->outputCount; ++k) {
        const LxOutputSpec &spec = pDef->outputSpecs[k];
        uBytes += Round4(LwUInt32(std::strlen(spec.name ? spec.name : "")) + 1) + uClusters * 4;
    }
    uBytes = (uBytes + 7) & ~7u;
    auto *pBlock = static_cast<LwUInt8 *>(LwMalloc(uBytes, lxHINT_PIPELINE));
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return nullptr;
    }
    // The plain copy brings over the methods and counts, but its pointers still lead into the
    // source definition until each is replaced below.
    auto *pCopy = reinterpret_cast<LxNodeDefinition *>(pBlock);
    *pCopy = *pDef;
    LwUInt8 *pAt = pBlock + sizeof(LxNodeDefinition);
    // The arrays whose elements hold pointers come first, while the position is still well
    // aligned; the 32-bit values and the names follow.
    pCopy->outputSpecs = reinterpret_cast<LxOutputSpec *>(pAt);
    pAt += pDef->outputCount * sizeof(LxOutputSpec);
    pCopy->clusters = reinterpret_cast<LxClusterRef *>(pAt);
    pAt += uClusters * sizeof(LxClusterRef);
    pCopy->clusterRequirements = reinterpret_cast<LwUInt32 *>(pAt);
    pAt += uClusters * 4;
    auto *pName = reinterpret_cast<LwChar *>(pAt);
    std::strcpy(pName, pDef->name ? pDef->name : "");
    pCopy->name = pName;
    pAt += uName;
    for (LwUInt32 i = 0; i < pDef->clusterCount; ++i) {
        pCopy->clusters[i] = pDef->clusters[i];
        if (pReplace && pCopy->clusters[i].clusterDef == pReplace) {
            pCopy->clusters[i].clusterDef = pBy;
        }
        pCopy->clusterRequirements[i] = pDef->clusterRequirements ? pDef->clusterRequirements[i] : 0;
    }
    if (pAdded) {
        // The added cluster goes last, after the existing ones. LxPipelineNodeRequestCluster
        // relies on this place when it raises the requirement.
        pCopy->clusters[pDef->clusterCount] = LxClusterRef{pAdded, pAdded->defaultAttributes, 0};
        pCopy->clusterRequirements[pDef->clusterCount] = lxCLREQ_DONTWANT;
    }
    pCopy->clusterCount = uClusters;
    for (LwUInt32 k = 0; k < pDef->outputCount; ++k) {
        const LxOutputSpec &spec = pDef->outputSpecs[k];
        LxOutputSpec &copy = pCopy->outputSpecs[k];
        copy.allOtherClusters = spec.allOtherClusters;
        copy.outputClusters = reinterpret_cast<LwUInt32 *>(pAt);
        pAt += uClusters * 4;
        for (LwUInt32 i = 0; i < pDef->clusterCount; ++i) {
            // An output without a list of its own gets one filled with allOtherClusters, so the
            // copy has an explicit value for each cluster.
            copy.outputClusters[i] = spec.outputClusters ? spec.outputClusters[i] : spec.allOtherClusters;
        }
        if (pAdded) {
            copy.outputClusters[pDef->clusterCount] = spec.allOtherClusters;
        }
        auto *pOutName = reinterpret_cast<LwChar *>(pAt);
        std::strcpy(pOutName, spec.name ? spec.name : "");
        copy.name = pOutName;
        pAt += Round4(LwUInt32(std::strlen(pOutName)) + 1);
    }
    // The copy belongs to the library and has no uses yet, which lets InstallClone or
    // _lxPipelineNodeFreeOwned free it. One LwFree is enough, as strings and arrays lie in the
    // same block.
    pCopy->libraryOwned = 1;
    pCopy->useCount = 0;
    return pCopy;
}

// Puts the clone on the node, freeing the old definition when the library owns it and no one uses it.
LxNodeDefinition *InstallClone(LxPipelineNode *pNode, LxNodeDefinition *pClone) {
    // When the copy could not be made, the node keeps its old definition and the null is passed
    // on.
    if (!pClone) {
        return nullptr;
    }
    LxNodeDefinition *pOld = pNode->definition;
    pNode->definition = pClone;
    if (pOld->libraryOwned && pOld->useCount == 0) {
        LwFree(pOld);
    }
    return pClone;
}

}  // namespace

// ---- Pipelines --------------------------------------------------------------------

LxPipeline *LxPipelineCreate() {
    // The pipeline starts unlocked, with no nodes and no super block; the block is first allocated
    // by LxPipelineLock.
    auto *pPipeline = static_cast<LxPipeline *>(LwFreeListAlloc(_lxPipelineGlobals()->pipesFreeList, lxHINT_PIPELINE));
    if (!pPipeline) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LxPipeline)));
        return nullptr;
    }
    *pPipeline = LxPipeline{};
    pPipeline->packetState = 1;
    return pPipeline;
}

void _lxPipelineDestroy(LxPipeline *pPipeline) {
    if (!pPipeline) {
        return;
    }
    for (LwUInt32 i = 0; i < pPipeline->nodeCount; ++i) {
        // Locking has already released the nodes, so releasing them again would run the term
        // callbacks twice and take a second use off their definitions.
        if (!pPipeline->isLocked) {
            _lxPipelineNodeRelease(&pPipeline->nodeArray[i]);
        }
        _lxPipelineNodeFreeOwned(&pPipeline->nodeArray[i]);
    }
    if (pPipeline->superBlock) {
        LwFree(pPipeline->superBlock);
    }
    LwFreeListFree(_lxPipelineGlobals()->pipesFreeList, pPipeline);
}

// Makes the pipeline editable. The super block may move, so node and output pointers taken before
// the lock must be looked up again by index. Locking a locked pipeline changes nothing, and on
// failure it stays unlocked with its nodes untouched.
LxPipeline *LxPipelineLock(LxPipeline *pPipeline) {
    if (pPipeline->isLocked) {
        return pPipeline;
    }
    if (!EditingSuperBlock(pPipeline)) {
        return nullptr;
    }
    for (LwUInt32 i = 0; i < pPipeline->nodeCount; ++i) {
        LxPipelineNode &node = pPipeline->nodeArray[i];
        // The release comes before the fields are cleared, so the node's term callback still finds
        // nodePrivate and the cluster slots in place.
        _lxPipelineNodeRelease(&node);
        node.slotClusters = nullptr;
        node.slotContinueMasks = nullptr;
        node.nodePrivate = nullptr;
        // With clusterSlots null, LxPipelineNodeGetPipelineCluster gives null for this node
        // instead of reading old slots.
        node.clusterSlots = nullptr;
        *node.sortData = LxPipelineNodeTopSortData{};
    }
    pPipeline->packet = nullptr;
    pPipeline->packetState = 1;
    pPipeline->requirementCount = 0;
    pPipeline->requirements = nullptr;
    pPipeline->clusterSlotCount = 0;
    pPipeline->isLocked = 1;
    return pPipeline;
}

LxPipeline *LxPipelineExecute(LxPipeline *, void *, LwBool) { return nullptr; }

LxPipeline *LxPipelineClone(LxPipeline *pPipeline) {
    if (!pPipeline || pPipeline->isLocked) {
        return nullptr;
    }
    LxPipeline *pClone = LxPipelineCreate();
    if (!pClone) {
        return nullptr;
    }
    pClone->ownerPluginId = pPipeline->ownerPluginId;
    pClone->ownerPluginData = pPipeline->ownerPluginData;
    // An empty pipeline needs no lock, so the clone is returned without a super block.
    if (pPipeline->nodeCount == 0) {
        return pClone;
    }
    // The clone is locked because AppendNode needs a block of editing size. Nodes are then added
    // in the source's order, so each keeps its index.
    bool bOk = LxPipelineLock(pClone) != nullptr;
    for (LwUInt32 i = 0; bOk && i < pPipeline->nodeCount; ++i) {
        const LxPipelineNode &source = pPipeline->nodeArray[i];
        // A definition the library owns gets a copy of its own: shared, the
        // first pipeline destroyed while locked would free it under the other.
        LxNodeDefinition *pDef = source.definition;
        if (pDef->libraryOwned && !(pDef = NodeClone(pDef, nullptr, nullptr, nullptr))) {
            bOk = false;
            break;
        }
        LxPipelineNode *pNode = AppendNode(pClone, pDef);
        // No node took over the copy, so nothing else would free it. A definition shared with the
        // source must not be freed here.
        if (!pNode && pDef != source.definition) {
            LwFree(pDef);
        }
        bOk = pNode != nullptr;
        if (bOk) {
            // Outputs are indexes, not pointers, so they hold in the clone unchanged, even when
            // they lead to a node that is still to be added.
            std::memcpy(pNode->outputs, source.outputs, 4 * source.outputCount);
            if (source.initData) {
                bOk = LxPipelineNodeCreateInitData(pNode, source.initDataSize) != nullptr;
                if (bOk) {
                    std::memcpy(pNode->initData, source.initData, source.initDataSize);
                }
            }
        }
    }
    if (!bOk || !LxLockedPipeUnlock(pClone)) {
        // Still locked: destroying frees the init data and the clone's own
        // definition copies, and leaves the source's definitions alone.
        _lxPipelineDestroy(pClone);
        return nullptr;
    }
    return pClone;
}

// ---- Editing ------------------------------------------------------------------------

LxPipeline *LxLockedPipeAddFragment(LxPipeline *pPipeline, LwUInt32 *puFirst, LxNodeDefinition **pDefinitions) {
    if (!CheckLocked(pPipeline)) {
        return nullptr;
    }
    LwUInt32 uCount = 0;
    while (pDefinitions && pDefinitions[uCount]) {
        ++uCount;
    }
    // Checking the total first refuses a list that is too long before a single node is added.
    if (pPipeline->nodeCount + uCount > _lxPipelineMaxNodesOf()) {
        _lwErrorRecord(E_LX_PIPELINETOOMANYNODES);
        return nullptr;
    }
    const LwUInt32 uFirst = pPipeline->nodeCount;
    for (LwUInt32 i = 0; i < uCount; ++i) {
        LxPipelineNode *pNode = AppendNode(pPipeline, pDefinitions[i]);
        if (!pNode) {
            // A definition can still be refused for its outputs or clusters. The nodes added so
            // far are then taken off from the end, which leaves the earlier indexes as they were.
            while (pPipeline->nodeCount > uFirst) {
                RemoveNode(pPipeline, pPipeline->nodeCount - 1);
            }
            return nullptr;
        }
        if (i > 0) {
            LxPipelineNode &previous = pPipeline->nodeArray[uFirst + i - 1];
            if (previous.outputCount > 0) {
                previous.outputs[0] = uFirst + i;
            }
        }
    }
    if (puFirst) {
        *puFirst = uFirst;
    }
    return pPipeline;
}

// Connects an output to a node. The output must be an address inside this pipeline's own outputs,
// as the LxPipelineNodeFindOutput functions return it, and it must be free: an existing path is
// not overwritten.
LxPipeline *LxLockedPipeAddPath(LxPipeline *pPipeline, LwUInt32 *pOutput, LxPipelineNode *pDestination) {
    if (!CheckLocked(pPipeline)) {
        return nullptr;
    }
    LwUInt32 uNode = 0;
    const LwUInt32 uDest = _lxPipelineNodeIndex(pPipeline, pDestination);
    if (!OutputOf(pPipeline, pOutput, &uNode) || uDest >= pPipeline->nodeCount) {
        _lwErrorRecord(E_LW_BADPARAM, "output or node not of this pipeline");
        return nullptr;
    }
    if (!pDestination->definition) {
        _lwdbsprintf("Node has been deleted from pipeline");
        return nullptr;
    }
    if (*pOutput != lxUNCONNECTED) {
        _lwdbsprintf("Path already in use, use LxLockedPipeDeletePath()");
        return nullptr;
    }
    *pOutput = uDest;
    return pPipeline;
}

LxPipeline *LxLockedPipeDeletePath(LxPipeline *pPipeline, LwUInt32 *pOutput, LxPipelineNode *pDestination) {
    if (!CheckLocked(pPipeline)) {
        return nullptr;
    }
    LwUInt32 uNode = 0;
    const LwUInt32 uDest = _lxPipelineNodeIndex(pPipeline, pDestination);
    // The order matters: *pOutput is read only after OutputOf has found the address in this
    // pipeline. The path is removed only if it really leads to pDestination.
    if (!OutputOf(pPipeline, pOutput, &uNode) || uDest >= pPipeline->nodeCount || *pOutput != uDest) {
        return nullptr;
    }
    *pOutput = lxUNCONNECTED;
    return pPipeline;
}

// Appends the new node, hands it the old node's links and then removes the old one. Example with 0
// to 1 to 2, replacing 1: the new node is 3, node 0 now leads to 3, and removal turns 2 into 1 and
// 3 into 2. The new node thus ends up last, not in the old place.
LxPipeline *LxLockedPipeReplaceNode(LxPipeline *pPipeline, LxPipelineNode *pNode, LxNodeDefinition *pDefinition) {
    if (!CheckLocked(pPipeline)) {
        return nullptr;
    }
    const LwUInt32 uOld = _lxPipelineNodeIndex(pPipeline, pNode);
    if (uOld >= pPipeline->nodeCount) {
        return nullptr;
    }
    if (!pDefinition) {
        _lwErrorRecord(E_LW_BADPARAM, "no node definition");
        return nullptr;
    }
    LxPipelineNode *pNew = AppendNode(pPipeline, pDefinition);
    if (!pNew) {
        return nullptr;
    }
    const LwUInt32 uNew = pPipeline->nodeCount - 1;
    LxPipelineNode &old = pPipeline->nodeArray[uOld];
    // Only the outputs that both nodes have are carried over by position. From 3 to 2 outputs the
    // third link is lost; from 2 to 3 the third stays unconnected.
    const LwUInt32 uKeep = old.outputCount < pNew->outputCount ? old.outputCount : pNew->outputCount;
    std::memcpy(pNew->outputs, old.outputs, 4 * uKeep);
    // This has to happen before RemoveNode, which would set each output that still leads to the
    // old node to lxUNCONNECTED. The loop includes the new node, so a link from the old node to
    // itself becomes one from the new node to itself.
    for (LwUInt32 j = 0; j < pPipeline->nodeCount; ++j) {
        for (LwUInt32 k = 0; k < pPipeline->nodeArray[j].outputCount; ++k) {
            if (pPipeline->nodeArray[j].outputs[k] == uOld) {
                pPipeline->nodeArray[j].outputs[k] = uNew;
            }
        }
    }
    // Moved over beforehand for the same reason: RemoveNode would make node 0 the entry.
    if (pPipeline->entryNode == uOld) {
        pPipeline->entryNode = uNew;
    }
    RemoveNode(pPipeline, uOld);
    return pPipeline;
}

LxPipeline *LxLockedPipeDeleteNode(LxPipeline *pPipeline, LxPipelineNode *pNode) {
    if (!CheckLocked(pPipeline)) {
        return nullptr;
    }
    const LwUInt32 i = _lxPipelineNodeIndex(pPipeline, pNode);
    if (i >= pPipeline->nodeCount) {
        return nullptr;
    }
    RemoveNode(pPipeline, i);
    return pPipeline;
}

LxPipeline *LxLockedPipeSetEntryPoint(LxPipeline *pPipeline, LxPipelineNode *pNode) {
    if (!CheckLocked(pPipeline)) {
        return nullptr;
    }
    const LwUInt32 i = _lxPipelineNodeIndex(pPipeline, pNode);
    if (i >= pPipeline->nodeCount || !pNode->definition) {
        return nullptr;
    }
    // Kept as an index, so it survives a move of the super block and RemoveNode can renumber it.
    pPipeline->entryNode = i;
    return pPipeline;
}

LxPipelineNode *LxLockedPipeGetEntryPoint(LxPipeline *pPipeline) {
    if (!CheckLocked(pPipeline) || pPipeline->entryNode >= pPipeline->nodeCount) {
        return nullptr;
    }
    return &pPipeline->nodeArray[pPipeline->entryNode];
}

LxPipelineNode *LxPipelineFindNodeByName(LxPipeline *pPipeline, const LwChar *pName, LxPipelineNode *pStart,
                                         LwInt32 *piIndex) {
    // The search begins after pStart, so passing the last hit back in finds the next node of the
    // same name. A pStart outside the pipeline gives a start beyond nodeCount, and nothing is
    // found.
    LwUInt32 i = pStart ? _lxPipelineNodeIndex(pPipeline, pStart) + 1 : 0;
    for (; i < pPipeline->nodeCount; ++i) {
        const LxNodeDefinition *pDef = pPipeline->nodeArray[i].definition;
        if (pDef && pDef->name && LwStringGetFunctions()->m_fpStrcmp(pDef->name, pName) == 0) {
            if (piIndex) {
                *piIndex = LwInt32(i);
            }
            return &pPipeline->nodeArray[i];
        }
    }
    if (piIndex) {
        *piIndex = -1;
    }
    return nullptr;
}

LxPipelineNode *LxPipelineFindNodeByIndex(LxPipeline *pPipeline, LwUInt32 uIndex) {
    return uIndex < pPipeline->nodeCount ? &pPipeline->nodeArray[uIndex] : nullptr;
}

// Returns the address of the entry in the node's outputs, which is what LxLockedPipeAddPath and
// LxLockedPipeDeletePath take. It goes stale when the block moves or nodes are removed.
LwUInt32 *LxPipelineNodeFindOutputByName(LxPipelineNode *pNode, const LwChar *pName) {
    if (!pNode->definition) {
        return nullptr;
    }
    for (LwUInt32 k = 0; k < pNode->outputCount; ++k) {
        const LwChar *pOutName = pNode->definition->outputSpecs[k].name;
        if (pOutName && LwStringGetFunctions()->m_fpStrcmp(pOutName, pName) == 0) {
            return &pNode->outputs[k];
        }
    }
    return nullptr;
}

LwUInt32 *LxPipelineNodeFindOutputByIndex(LxPipelineNode *pNode, LwUInt32 uIndex) {
    return uIndex < pNode->outputCount ? &pNode->outputs[uIndex] : nullptr;
}

LxPipelineNode *LxPipelineNodeFindInput(LxPipelineNode *pNode) { return pNode && pNode->definition ? pNode : nullptr; }

// ---- Definitions, clusters and init data -----------------------------------------------

LxNodeDefinition *LxPipelineNodeCloneDefinition(LxPipelineNode *pNode, LxClusterDefinition *pCluster) {
    if (pCluster && _lxNodeClusterIndex(pNode->definition, pCluster) >= 0) {
        return nullptr;
    }
    if (pCluster && pNode->definition->clusterCount >= lxNODEMAXCLUSTERS) {
        _lwErrorRecord(E_LX_NODETOOMANYCLUSTERSOFINTEREST);
        return nullptr;
    }
    return InstallClone(pNode, NodeClone(pNode->definition, pCluster, nullptr, nullptr));
}

LxPipeline *LxPipelineNodeRequestCluster(LxPipeline *pPipeline, LxPipelineNode *pNode, LxClusterDefinition *pCluster) {
    if (!CheckLocked(pPipeline) || !pCluster) {
        return nullptr;
    }
    LxNodeDefinition *pDef = LxPipelineNodeCloneDefinition(pNode, pCluster);
    if (!pDef) {
        return nullptr;
    }
    // NodeClone put the cluster last with lxCLREQ_DONTWANT. Writing to the definition affects this
    // node alone, because it is a fresh copy.
    pDef->clusterRequirements[pDef->clusterCount - 1] = lxCLREQ_OPTIONAL;
    return pPipeline;
}

LxPipeline *LxPipelineNodeReplaceCluster(LxPipeline *pPipeline, LxPipelineNode *pNode, LxClusterDefinition *pOld,
                                         LxClusterDefinition *pNew) {
    if (!CheckLocked(pPipeline) || _lxNodeClusterIndex(pNode->definition, pOld) < 0) {
        return nullptr;
    }
    return InstallClone(pNode, NodeClone(pNode->definition, nullptr, pOld, pNew)) ? pPipeline : nullptr;
}

void *LxPipelineNodeCreateInitData(LxPipelineNode *pNode, LwUInt32 uSize) {
    // A size of 0 still allocates one byte, so null can only mean failure. The new data is
    // allocated before the old is freed, so a failure keeps the old data; on success the old
    // contents are not carried over.
    void *pData = LwMalloc(uSize ? uSize : 1, lxHINT_PIPELINE);
    if (!pData) {
        _lwErrorRecord(E_LW_NOMEM, int(uSize));
        return nullptr;
    }
    if (pNode->initData) {
        LwFree(pNode->initData);
    }
    pNode->initData = pData;
    pNode->initDataSize = uSize;
    return pData;
}

void *LxPipelineNodeGetInitData(LxPipelineNode *pNode) { return pNode->initData; }

LxPipelineCluster *LxPipelineNodeGetPipelineCluster(LxPipelineNode *pNode, LwUInt32 uClusterOfInterest) {
    if (!pNode->clusterSlots || !pNode->definition || uClusterOfInterest >= pNode->definition->clusterCount) {
        return nullptr;
    }
    // Two steps: the node's cluster number gives a slot, and the slot gives the cluster. If
    // clusterSlots[2] is 5, the result is slotClusters[5]; a cluster without a slot gives null.
    const LwUInt32 uSlot = pNode->clusterSlots[uClusterOfInterest];
    return uSlot == lxUNCONNECTED ? nullptr : pNode->slotClusters[uSlot];
}

LwUInt32 LxPipelineClusterGetCreationAttributes(LxPipelineCluster *pCluster) {
    // A null cluster gives a value with all bits set.
    return pCluster ? pCluster->creationAttributes : LwUInt32(-1);
}

LxPipelineCluster *LxPipelineClusterSetCreationAttributes(LxPipelineCluster *pCluster, LwUInt32 uAttributes) {
    if (pCluster) {
        pCluster->creationAttributes = uAttributes;
    }
    return pCluster;
}

LxPipelineNode *LxPipelineNodeForAllConnectedOutputs(LxPipelineNode *pNode, LxPipeline *pPipeline,
                                                     LxPipelineNodeOutputCallBack fpCallBack, void *pData) {
    for (LwUInt32 k = 0; k < pNode->outputCount; ++k) {
        const LwUInt32 uDest = pNode->outputs[k];
        // Outputs that are free or lead past the last node are skipped. A callback that returns
        // null or 0 ends the walk, and the node is returned either way.
        if (uDest != lxUNCONNECTED && uDest < pPipeline->nodeCount &&
            !fpCallBack(pNode, &pPipeline->nodeArray[uDest], pData)) {
            break;
        }
    }
    return pNode;
}

// Returns -1 for a null node and 0 when the node has no handler; otherwise the handler's own
// result is returned.
LwInt32 LxPipelineNodeSendConfigMsg(LxPipelineNode *pNode, LwUInt32 uMessage, LwUInt32 uIntParam,
                                    LwUInt32 uIntParam2, void *pData) {
    if (!pNode) {
        return -1;
    }
    if (!pNode->definition || !pNode->definition->nodeMethods.configMsgHandler) {
        return 0;
    }
    return LwInt32(pNode->definition->nodeMethods.configMsgHandler(pNode, uMessage, uIntParam, uIntParam2, pData));
}

// Puts a node between pBefore and pAfter, or behind pBefore when pAfter is null. The pipeline may
// come in locked or not, and is unlocked on success. The links are checked before the lock, so a
// refusal there changes nothing.
LxPipeline *LxPipelineInsertDebugNode(LxPipeline *pPipeline, LxPipelineNode *pBefore, LxPipelineNode *pAfter,
                                      LxNodeDefinition *pDefinition) {
    if (!pBefore || !pDefinition) {
        return nullptr;
    }
    const LwUInt32 uBefore = _lxPipelineNodeIndex(pPipeline, pBefore);
    if (uBefore >= pPipeline->nodeCount) {
        return nullptr;
    }
    LwUInt32 uAfter = lxUNCONNECTED, uOutput = lxUNCONNECTED;
    if (pAfter) {
        uAfter = _lxPipelineNodeIndex(pPipeline, pAfter);
        if (uAfter >= pPipeline->nodeCount) {
            return nullptr;
        }
        for (LwUInt32 k = 0; k < pBefore->outputCount; ++k) {
            if (pBefore->outputs[k] == uAfter) {
                // If several outputs lead to pAfter, the last one is used and the others keep
                // their direct path.
                uOutput = k;
            }
        }
        if (uOutput == lxUNCONNECTED) {
            return nullptr;
        }
    } else {
        // Without a pAfter, pBefore must be an end of the graph; a single connected output refuses
        // the call.
        for (LwUInt32 k = 0; k < pBefore->outputCount; ++k) {
            if (pBefore->outputs[k] != lxUNCONNECTED) {
                return nullptr;
            }
        }
    }
    // Large enough for two neighbours without a shared cluster, as AppendNode and
    // LxPipelineNodeCloneDefinition hold each node to lxNODEMAXCLUSTERS.
    LxClusterDefinition *aClusters[2 * lxNODEMAXCLUSTERS];
    LwUInt32 uClusters = 0;
    // The clusters of both neighbours are gathered once each, and before the lock, because the
    // lock may move the nodes and leave pBefore and pAfter pointing at old memory. From there on
    // only the indexes are used.
    for (const LxPipelineNode *pNeighbour : {pBefore, pAfter}) {
        if (!pNeighbour) {
            continue;
        }
        for (LwUInt32 i = 0; i < pNeighbour->definition->clusterCount; ++i) {
            LxClusterDefinition *pCluster = pNeighbour->definition->clusters[i].clusterDef;
            bool bSeen = false;
            for (LwUInt32 j = 0; j < uClusters; ++j) {
                bSeen = bSeen || aClusters[j] == pCluster;
            }
            if (!bSeen) {
                aClusters[uClusters++] = pCluster;
            }
        }
    }
    if (!LxPipelineLock(pPipeline)) {
        return nullptr;
    }
    LxNodeDefinition *aFragment[2] = {pDefinition, nullptr};
    LwUInt32 uDebug = 0;
    if (!LxLockedPipeAddFragment(pPipeline, &uDebug, aFragment)) {
        return nullptr;
    }
    for (LwUInt32 j = 0; j < uClusters; ++j) {
        // A null result is passed over, for instance when the definition already has the cluster.
        // Each successful request swaps in a new copy and frees the library's previous one, so
        // only the last copy remains.
        LxPipelineNodeRequestCluster(pPipeline, &pPipeline->nodeArray[uDebug], aClusters[j]);
    }
    LxPipelineNode &before = pPipeline->nodeArray[uBefore];
    if (uOutput != lxUNCONNECTED) {
        // The old link is split in two: pBefore now leads to the new node, and the new node's
        // output 0 leads to pAfter. A new node without outputs ends the path there.
        before.outputs[uOutput] = uDebug;
        if (pPipeline->nodeArray[uDebug].outputCount > 0) {
            pPipeline->nodeArray[uDebug].outputs[0] = uAfter;
        }
    } else if (before.outputCount > 0) {
        before.outputs[0] = uDebug;
    }
    if (!LxLockedPipeUnlock(pPipeline)) {
        // When the unlock fails, the pipeline itself is destroyed, so after a null result from
        // here the caller's pointer must not be used again.
        _lxPipelineDestroy(pPipeline);
        return nullptr;
    }
    return pPipeline;
}

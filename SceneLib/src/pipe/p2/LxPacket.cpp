// Clusters (element arrays with a stride, owned or external) and the packet
// each pipeline embeds, fetched, locked and dispatched between nodes and
// pipelines. Owned cluster data lives in the global pipeline heap.

#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/pipe/p2/LxPipelineLocal.h"

// The 1 is continueExecution. The dispatch functions clear it when a node body returns 0, and
// LxPacketDispatch then finds no destination.
LxExecutionContext _lxExecCtxGlobal = {nullptr, 1, nullptr};

namespace {

// Leaves the data pointer as it was, so each caller overwrites or clears the cluster straight
// afterwards. External data is left to its lender.
void FreeOwned(LxCluster *pCluster) {
    if (pCluster->data && !(pCluster->flags & lxCLFLAGS_EXTERNAL)) {
        LxHeapFree(_lxHeapGlobal, pCluster->data);
    }
}

// The packet points at the node's tables, it does not copy them. From here on a cluster index
// passed to the lock functions is read in the numbering of this node.
void TakeTables(LxPacket *pPacket, const LxPipelineNode *pNode) {
    pPacket->clusterSlots = pNode->clusterSlots;
    pPacket->slotContinueMasks = pNode->slotContinueMasks;
    pPacket->slotClusters = pNode->slotClusters;
}

// Translates the node's own cluster number into a packet slot. If clusterSlots[0] is 2 and the
// packet has 3 clusters, index 0 gives clusters[2]; a slot of 3 or more gives nullptr.
LxCluster *SlotCluster(LxPacket *pPacket, LwUInt32 uClusterOfInterest) {
    if (!pPacket || !pPacket->clusterSlots) {
        return nullptr;
    }
    // The node's cluster count bounds the index: the packet holds the node's own table.
    const LwUInt32 uSlot = pPacket->clusterSlots[uClusterOfInterest];
    if (uSlot >= pPacket->numClusters) {
        return nullptr;
    }
    LxCluster *pCluster = &pPacket->clusters[uSlot];
    // Each lock rewinds currentData to the first element, wherever an earlier user left it.
    pCluster->currentData = pCluster->data;
    return pCluster;
}

}  // namespace

// ---- Clusters ------------------------------------------------------------------------

LxCluster *LxClusterSetStride(LxCluster *pCluster, LwUInt32 uStride) {
    pCluster->stride = LwUInt16(uStride);
    return pCluster;
}

// The cluster takes ownership: with the external flags cleared, a later FreeOwned hands pData to
// the global heap. Passing the pointer it already holds changes stride and counts without freeing
// the block.
LxCluster *LxClusterSetData(LxCluster *pCluster, void *pData, LwUInt32 uStride, LwUInt32 uCount) {
    if (pCluster->data != pData) {
        FreeOwned(pCluster);
    }
    pCluster->data = pCluster->currentData = pData;
    pCluster->stride = LwUInt16(uStride);
    pCluster->flags = LwUInt16((pCluster->flags & ~(lxCLFLAGS_EXTERNAL | lxCLFLAGS_EXTERNALMODIFIABLE)) |
                               lxCLFLAGS_CLUSTERVALID);
    pCluster->numAlloced = pCluster->numUsed = uCount;
    return pCluster;
}

LxCluster *LxClusterSetExternalData(LxCluster *pCluster, void *pData, LwUInt32 uStride, LwUInt32 uCount) {
    LxClusterSetData(pCluster, pData, uStride, uCount);
    // Must follow LxClusterSetData, which clears this flag. The modifiable flag stays clear, so a
    // write lock will copy the data first.
    pCluster->flags |= lxCLFLAGS_EXTERNAL;
    return pCluster;
}

LxCluster *LxClusterInitializeData(LxCluster *pCluster, LwUInt32 uCount, LwUInt32 uStride) {
    void *pData = LxHeapAlloc(_lxHeapGlobal, uCount * uStride);
    if (!pData) {
        return nullptr;  // LxHeapAlloc recorded E_LW_NOMEM; the cluster is unchanged
    }
    FreeOwned(pCluster);
    pCluster->data = pCluster->currentData = pData;
    pCluster->stride = LwUInt16(uStride);
    pCluster->numAlloced = uCount;
    // There is room for uCount elements but none is in use yet. Elements of the old block are not
    // carried over.
    pCluster->numUsed = 0;
    pCluster->flags = LwUInt16((pCluster->flags & ~(lxCLFLAGS_EXTERNAL | lxCLFLAGS_EXTERNALMODIFIABLE)) |
                               lxCLFLAGS_CLUSTERVALID);
    return pCluster;
}

// Owned data is reallocated through the heap, while external or absent data gets a fresh block.
// The byte count uses the stride already set on the cluster.
LxCluster *LxClusterResizeData(LxCluster *pCluster, LwUInt32 uCount) {
    const LwUInt32 uBytes = uCount * pCluster->stride;
    void *pData = pCluster->data && !(pCluster->flags & lxCLFLAGS_EXTERNAL)
                      ? LxHeapRealloc(_lxHeapGlobal, pCluster->data, uBytes)
                      : LxHeapAlloc(_lxHeapGlobal, uBytes);
    if (!pData) {
        return nullptr;
    }
    if (pCluster->flags & lxCLFLAGS_EXTERNAL && pCluster->data) {
        // External data is not ours to resize: the kept elements move into owned memory.
        const LwUInt32 uKeep = pCluster->numUsed < uCount ? pCluster->numUsed : uCount;
        // Copies the smaller of the used count and the new size: 3 used elements resized to 2 copy
        // 2, resized to 10 copy 3.
        std::memcpy(pData, pCluster->data, size_t(uKeep) * pCluster->stride);
        pCluster->flags &= LwUInt16(~(lxCLFLAGS_EXTERNAL | lxCLFLAGS_EXTERNALMODIFIABLE));
    }
    pCluster->data = pCluster->currentData = pData;
    pCluster->flags |= lxCLFLAGS_CLUSTERVALID;
    // Shrinking lowers the used count, so 8 used elements resized to 5 leave 5. Growing leaves it
    // alone.
    if (pCluster->numUsed > uCount) {
        pCluster->numUsed = uCount;
    }
    pCluster->numAlloced = uCount;
    return pCluster;
}

// Clearing all flags also drops the external mark, so the cluster no longer refers to lent memory.
// The stride, clusterRef and attributes stay.
LxCluster *LxClusterDestroyData(LxCluster *pCluster) {
    FreeOwned(pCluster);
    pCluster->data = pCluster->currentData = nullptr;
    pCluster->numAlloced = 0;
    pCluster->flags = 0;
    return pCluster;
}

LxCluster *LxClusterLockRead(LxPacket *pPacket, LwUInt32 uClusterOfInterest) {
    return SlotCluster(pPacket, uClusterOfInterest);
}

// Prepares a slot for writing: ties it to the pipeline's cluster on first use, marks it modified,
// and replaces read-only external data with an owned copy. The caller must use the data pointer
// after the lock, since it may have changed.
LxCluster *LxClusterLockWrite(LxPacket *pPacket, LwUInt32 uClusterOfInterest, LxPipelineNode *pNode) {
    LxCluster *pCluster = SlotCluster(pPacket, uClusterOfInterest);
    if (!pCluster) {
        return nullptr;
    }
    if (!pCluster->clusterRef) {
        // The slot number is recovered from the cluster's position in the packet's array. Setting
        // clusterRef matters later: _lxPacketDestroy and the move to another pipeline pass over
        // slots without one. Attributes are loaded only at this first binding, so later locks keep
        // what LxClusterSetAttributes stored.
        const LwUInt32 uSlot = LwUInt32(pCluster - pPacket->clusters);
        pCluster->clusterRef = pNode && pNode->slotClusters ? pNode->slotClusters[uSlot] : nullptr;
        pCluster->attributes = pCluster->clusterRef ? pCluster->clusterRef->creationAttributes : 0;
    }
    pCluster->flags |= lxCLFLAGS_MODIFIED;
    // Equal to lxCLFLAGS_EXTERNAL means external without the modifiable flag. With both flags set
    // the writer works directly in the lender's memory.
    if ((pCluster->flags & (lxCLFLAGS_EXTERNAL | lxCLFLAGS_EXTERNALMODIFIABLE)) == lxCLFLAGS_EXTERNAL) {
        // Read-only external data: write into an owned copy.
        const LwUInt32 uBytes = pCluster->numAlloced * pCluster->stride;
        // The copy has room for numAlloced elements, but only the numUsed ones are copied into it.
        void *pCopy = LxHeapAlloc(_lxHeapGlobal, uBytes);
        if (!pCopy) {
            return nullptr;  // still external
        }
        if (pCluster->data) {
            std::memcpy(pCopy, pCluster->data, size_t(pCluster->numUsed) * pCluster->stride);
        }
        pCluster->data = pCluster->currentData = pCopy;
        pCluster->flags &= LwUInt16(~lxCLFLAGS_EXTERNAL);
    }
    return pCluster;
}

// Locking keeps no count and takes no ownership, so there is nothing to undo.
void LxClusterUnlock(LxCluster *) {}

LwUInt32 LxClusterGetAttributes(LxCluster *pCluster) { return pCluster ? pCluster->attributes : LwUInt32(-1); }

LxCluster *LxClusterSetAttributes(LxCluster *pCluster, LwUInt32 uAttributes) {
    if (pCluster) {
        pCluster->attributes = uAttributes;
    }
    return pCluster;
}

// ---- Packets -------------------------------------------------------------------------

void _lxPacketDestroy(LxPacket *pPacket) {
    // packetState is 1 when no packet is live, 2 while a node holds it after create or fetch, and
    // 3 once it is dispatched and waiting to be fetched. Setting 1 here tells an enclosing
    // LxPacketDispatch that the cleanup is done.
    if (pPacket->pipeline) {
        pPacket->pipeline->packetState = 1;
    }
    for (LwUInt32 j = 0; j < pPacket->numClusters; ++j) {
        LxCluster &cluster = pPacket->clusters[j];
        // Slots are emptied for the next use of the packet. The packet itself is not freed, as it
        // belongs to the pipeline.
        if (cluster.clusterRef) {
            FreeOwned(&cluster);
            cluster = LxCluster{};
        }
    }
    pPacket->flags = 0;
}

LxPacket *LxPacketCreate(LxPipelineNode *pNode) {
    LxPipeline *pPipeline = _lxExecCtxGlobal.pipeline;
    if (!pPipeline || !pPipeline->packet) {
        return nullptr;
    }
    // No allocation takes place: a pipeline has one packet, which is reused and here pointed at
    // the creating node's tables.
    LxPacket *pPacket = pPipeline->packet;
    TakeTables(pPacket, pNode);
    pPipeline->packetState = 2;
    return pPacket;
}

LxPacket *LxPacketFetch(LxPipelineNode *pNode) {
    LxPipeline *pPipeline = _lxExecCtxGlobal.pipeline;
    // Only a dispatched packet can be fetched, and fetching moves the state to 2, so a second
    // fetch gives nullptr.
    if (!pPipeline || pPipeline->packetState != 3) {
        return nullptr;
    }
    TakeTables(pPipeline->packet, pNode);
    pPipeline->packetState = 2;
    return pPipeline->packet;
}

void LxPacketDispatch(LxPacket *pPacket, LwUInt32 uOutput, LxPipelineNode *pNode) {
    // Without a packet the executing pipeline is used, so the next node still runs.
    LxPipeline *pPipeline = pPacket ? pPacket->pipeline : _lxExecCtxGlobal.pipeline;
    LxPipelineNode *pDestination = nullptr;
    if (_lxExecCtxGlobal.continueExecution && pPipeline && uOutput < pNode->outputCount &&
        pNode->outputs[uOutput] < pPipeline->nodeCount) {
        pDestination = &pPipeline->nodeArray[pNode->outputs[uOutput]];
    }
    if (pDestination && pPacket && pPipeline->packetState != 1) {
        const LwUInt32 uBit = 1u << uOutput;
        // Each mask has one bit per output. Word 0 with the bit set lets the whole pass be
        // skipped; otherwise word 1 + j decides for slot j. For output 1 the bit is 2, so a slot
        // mask of 1 drops that cluster and a mask of 3 keeps it.
        if (pNode->slotContinueMasks && !(pNode->slotContinueMasks[0] & uBit)) {
            for (LwUInt32 j = 0; j < pPacket->numClusters; ++j) {
                if (!(pNode->slotContinueMasks[1 + j] & uBit)) {
                    FreeOwned(&pPacket->clusters[j]);
                    pPacket->clusters[j] = LxCluster{};
                }
            }
        }
        // The tables and state must be set before the body runs, because its LxPacketFetch checks
        // for state 3.
        TakeTables(pPacket, pDestination);
        pPipeline->packetState = 3;
    }
    // The body runs inside this call, and may itself dispatch, so everything downstream has
    // finished when it returns.
    if (pDestination && pDestination->definition->nodeMethods.nodeBody &&
        !pDestination->definition->nodeMethods.nodeBody(pDestination, _lxExecCtxGlobal.executionData)) {
        _lxExecCtxGlobal.continueExecution = 0;
    }
    // Cleans up a packet that the destination left alive, or one with no destination, such as an
    // output number out of range. State 1 means it was already destroyed.
    if (pPipeline && pPipeline->packetState != 1 && pPipeline->packet) {
        _lxPacketDestroy(pPipeline->packet);
    }
}

// The clusters the other pipeline's entry requires move into its packet; the
// rest of this packet goes, and the other pipeline's first node runs.
void LxPacketDispatchToPipeline(LxPacket *pPacket, LxPipeline *pPipeline, LxPipelineNode *) {
    LxPipeline *pSource = _lxExecCtxGlobal.pipeline;
    if (!pPipeline || !pPipeline->packet || pPipeline->nodeCount == 0) {
        return;
    }
    LxPacket *pDestination = pPipeline->packet;
    LxPipelineNode *pEntry = &pPipeline->nodeArray[0];
    if (pPacket && pSource && pSource->packetState != 1) {
        for (LwUInt32 r = 0; r < pPipeline->requirementCount; ++r) {
            const LxPipelineRequirement &requirement = pPipeline->requirements[r];
            for (LwUInt32 j = 0; j < pPacket->numClusters; ++j) {
                LxCluster &cluster = pPacket->clusters[j];
                // Clusters are matched by the address of their definition, so both pipelines must
                // share the same definition object.
                if (cluster.clusterRef && cluster.clusterRef->clusterDef == requirement.clusterDef &&
                    requirement.slotIndex < pDestination->numClusters) {
                    LxCluster &target = pDestination->clusters[requirement.slotIndex];
                    // The data pointer and its ownership move with the struct copy. clusterRef is
                    // then replaced by the receiving pipeline's own, and the source is emptied so
                    // that _lxPacketDestroy below does not free the moved block.
                    target = cluster;
                    target.clusterRef = pEntry->slotClusters[requirement.slotIndex];
                    cluster = LxCluster{};
                    break;
                }
            }
        }
        _lxPacketDestroy(pPacket);
    }
    TakeTables(pDestination, pEntry);
    pPipeline->packetState = 3;
    // LxPacketFetch finds its packet through this global, so it must name the receiving pipeline
    // while the entry node runs. The source is put back afterwards for the nodes still on the call
    // stack.
    _lxExecCtxGlobal.pipeline = pPipeline;
    if (pEntry->definition->nodeMethods.nodeBody &&
        !pEntry->definition->nodeMethods.nodeBody(pEntry, _lxExecCtxGlobal.executionData)) {
        _lxExecCtxGlobal.continueExecution = 0;
    }
    _lxExecCtxGlobal.pipeline = pSource;
}

// Unlocking a pipeline: entry and connectivity checks, the topological sort,
// cluster dependency chasing, slot assignment, the per-node tables laid out
// from both ends of the super block's compiled region, and node set-up. A
// failure leaves the pipeline locked with every node in it.

#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/pipe/p2/LxPipelineLocal.h"

namespace {

// Requirements gathered for one node while chasing dependencies.
struct ReqEntry {
    LxClusterDefinition *clusterDef;
    LwUInt32 requirement;
    // Carried unchanged as the requirement moves up the graph, so a mismatch error can name the
    // node that wanted the cluster as well as the node that spoils it.
    const LwChar *origin;  // name of the node that asked for it
};
constexpr LwUInt32 kReqPerNode = 64;

// Distinct clusters that have to be considered on entry to one node: its own needs plus those
// passed up from the nodes after it.
struct ReqTable {
    LwUInt32 count;
    ReqEntry entries[kReqPerNode];
};

// Sized by the pipeline's node count, which the node limit (a library global)
// bounds: one block holding the tables and per-node arrays.
struct Scratch {
    // Filled after the reorder, so indexed by a node's new place, unlike inputs and visited, which
    // use the old indices.
    ReqTable *tables;  // one per node
    LxClusterDefinition **slots;  // every cluster of every node at most once
    // Connections leading into each node. Two outputs going to the same node count as two.
    LwUInt32 *inputs;
    LwUInt32 *visited;
    LwUInt32 *order;
    // Inverse of order: order gives the old index at a place, newIndex gives the place of an old
    // index.
    LwUInt32 *newIndex;
    LwUInt32 placed;
};

Scratch *ScratchCreate(LwUInt32 n) {
    const size_t uBytes = sizeof(Scratch) + n * sizeof(ReqTable) + size_t(n) * lxNODEMAXCLUSTERS * sizeof(void *) +
                          4 * size_t(n) * sizeof(LwUInt32);
    // The zero fill matters: table counts, input and visited counters and placed all start from it
    // without further set-up. The arrays run from pointer-sized members down to 32-bit words, so
    // each part starts aligned, and one LwFree of the Scratch releases everything.
    auto *pBlock = static_cast<LwUInt8 *>(LwCalloc(1, uBytes, lxHINT_SCRATCH));
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return nullptr;
    }
    auto *pScratch = reinterpret_cast<Scratch *>(pBlock);
    pBlock += sizeof(Scratch);
    pScratch->tables = reinterpret_cast<ReqTable *>(pBlock);
    pBlock += n * sizeof(ReqTable);
    pScratch->slots = reinterpret_cast<LxClusterDefinition **>(pBlock);
    pBlock += size_t(n) * lxNODEMAXCLUSTERS * sizeof(void *);
    LwUInt32 *pWords = reinterpret_cast<LwUInt32 *>(pBlock);
    pScratch->inputs = pWords;
    pScratch->visited = pWords + n;
    pScratch->order = pWords + 2 * n;
    pScratch->newIndex = pWords + 3 * n;
    return pScratch;
}

const LwChar *Name(const LwChar *pName) { return pName ? pName : "(unnamed)"; }

// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, while 0 and 8 stay as they are.
LwUInt32 Round8(LwUInt32 u) { return (u + 7) & ~7u; }

// _ReqAddEntry: an entry of the same cluster is reused and upgraded to required.
bool ReqAdd(ReqTable &table, LxClusterDefinition *pCluster, LwUInt32 uRequirement, const LwChar *pOrigin) {
    for (LwUInt32 i = 0; i < table.count; ++i) {
        if (table.entries[i].clusterDef == pCluster) {
            // Upgrading goes one way: an optional request arriving after a required one leaves the
            // entry required.
            if (uRequirement == lxCLREQ_REQUIRED) {
                table.entries[i].requirement = lxCLREQ_REQUIRED;
            }
            return true;
        }
    }
    if (table.count == kReqPerNode) {
        _lwErrorRecord(E_LX_DEP_OUTOFMEMORY);
        return false;
    }
    table.entries[table.count++] = ReqEntry{pCluster, uRequirement, pOrigin};
    return true;
}

// What one output does to a cluster. The per-cluster array is used when the definition lists the
// cluster and the output has such an array; otherwise allOtherClusters decides.
LwUInt32 Disposition(const LxNodeDefinition *pDef, LwUInt32 uOutput, const LxClusterDefinition *pCluster) {
    const LxOutputSpec &spec = pDef->outputSpecs[uOutput];
    const LwInt32 i = _lxNodeClusterIndex(pDef, pCluster);
    return i >= 0 && spec.outputClusters ? spec.outputClusters[i] : spec.allOtherClusters;
}

// PipelineTopSort: a node is placed once all its inputs were seen, in output order.
void Place(LxPipeline *pPipeline, Scratch &s, LwUInt32 uNode) {
    s.order[s.placed++] = uNode;
    const LxPipelineNode &node = pPipeline->nodeArray[uNode];
    for (LwUInt32 k = 0; k < node.outputCount; ++k) {
        const LwUInt32 uDest = node.outputs[k];
        // Counting per connection delays a node until its last input arrives. With 0 going to 1
        // and 2, and both going to 3, placing 1 brings node 3 to 1 of 2 inputs, placing 2 brings
        // it to 2 of 2, and the order is 0, 1, 2, 3. Nodes on a cycle never reach their count, so
        // placed ends below the node count.
        if (uDest < pPipeline->nodeCount && ++s.visited[uDest] == s.inputs[uDest]) {
            Place(pPipeline, s, uDest);
        }
    }
}

// Moves every node to its place in the order and renumbers the outputs.
bool Reorder(LxPipeline *pPipeline, Scratch &s) {
    const LwUInt32 n = pPipeline->nodeCount;
    auto *pNodes = static_cast<LxPipelineNode *>(LwMalloc(n * (sizeof(LxPipelineNode) + 4 * lxNODEMAXOUTPUTS),
                                                          lxHINT_SCRATCH));
    if (!pNodes) {
        _lwErrorRecord(E_LW_NOMEM, int(n * (sizeof(LxPipelineNode) + 4 * lxNODEMAXOUTPUTS)));
        return false;
    }
    auto *pOutputs = reinterpret_cast<LwUInt32 *>(pNodes + n);
    LwUInt32 *aNewIndex = s.newIndex;
    for (LwUInt32 p = 0; p < n; ++p) {
        // For order {2, 0, 1} this gives newIndex {1, 2, 0}: old node 2 is now first, old node 0
        // second.
        aNewIndex[s.order[p]] = p;
    }
    for (LwUInt32 i = 0; i < n; ++i) {
        pNodes[i] = pPipeline->nodeArray[i];
        std::memcpy(pOutputs + i * lxNODEMAXOUTPUTS, pPipeline->nodeArray[i].outputs, 4 * lxNODEMAXOUTPUTS);
    }
    for (LwUInt32 p = 0; p < n; ++p) {
        const LwUInt32 uOld = s.order[p];
        LxPipelineNode &node = pPipeline->nodeArray[p];
        // The output array and sort data belong to the place in the super block, not to the node
        // moving in. Copying the old pointers along would break the fixed editing layout, so they
        // are put back and only the contents are moved.
        LwUInt32 *pKeepOutputs = node.outputs;
        LxPipelineNodeTopSortData *pKeepSort = node.sortData;
        node = pNodes[uOld];
        node.outputs = pKeepOutputs;
        node.sortData = pKeepSort;
        for (LwUInt32 k = 0; k < lxNODEMAXOUTPUTS; ++k) {
            const LwUInt32 uDest = pOutputs[uOld * lxNODEMAXOUTPUTS + k];
            // Destinations are renumbered along with the nodes. Anything that is not a valid
            // index, unused entries included, becomes lxUNCONNECTED, so later code can test for
            // that value alone.
            node.outputs[k] = uDest < n ? aNewIndex[uDest] : lxUNCONNECTED;
        }
        pKeepSort->numInputs = s.inputs[uOld];
        pKeepSort->numInputsVisited = s.visited[uOld];
    }
    LwFree(pNodes);
    // Place begins with the entry node, so it always lands at index 0. Layout relies on this when
    // it reads the first table.
    pPipeline->entryNode = 0;
    return true;
}

// _lxChaseDependencies, from the last node to the first.
bool ChaseDependencies(LxPipeline *pPipeline, Scratch &s) {
    // After the sort every connection leads to a higher index, so going backwards means the table
    // of each destination is complete before a node reads it.
    for (LwUInt32 i = pPipeline->nodeCount; i-- > 0;) {
        const LxPipelineNode &node = pPipeline->nodeArray[i];
        const LxNodeDefinition *pDef = node.definition;
        for (LwUInt32 c = 0; c < pDef->clusterCount; ++c) {
            if (!pDef->clusters[c].clusterDef) {
                _lwErrorRecord(E_LX_DEP_NULLCLUSTERDEF, Name(pDef->name), int(c));
                return false;
            }
            // A cluster listed twice yields the same index for both positions, so at least one of
            // them differs from its own c. Duplicates would make the disposition and slot of the
            // cluster ambiguous.
            if (_lxNodeClusterIndex(pDef, pDef->clusters[c].clusterDef) != LwInt32(c)) {
                _lwErrorRecord(E_LX_DEP_DUPLICATECLUSTERDEFS, Name(pDef->name), Name(pDef->clusters[c].clusterDef->name));
                return false;
            }
        }
        ReqTable &mine = s.tables[i];
        for (LwUInt32 k = 0; k < node.outputCount; ++k) {
            const LwUInt32 uDest = node.outputs[k];
            if (uDest == lxUNCONNECTED) {
                continue;
            }
            const ReqTable &theirs = s.tables[uDest];
            for (LwUInt32 e = 0; e < theirs.count; ++e) {
                const ReqEntry &entry = theirs.entries[e];
                switch (Disposition(pDef, k, entry.clusterDef)) {
                    case lxCLVALID_VALID:
                        break;  // made here: satisfied
                    case lxCLVALID_INVALID:
                        if (entry.requirement == lxCLREQ_REQUIRED) {
                            _lwErrorRecord(E_LX_DEP_DEPENDENCIESMISMATCH, Name(entry.clusterDef->name), Name(entry.origin),
                                           Name(pDef->name), long(k), Name(pDef->outputSpecs[k].name));
                            return false;
                        }
                        break;  // wanted only if present: it is not, down this path
                    // The node leaves the cluster as it was, so whatever comes before it has to
                    // supply it: the request moves up into this node's own table.
                    default:
                        if (!ReqAdd(mine, entry.clusterDef, entry.requirement, entry.origin)) {
                            return false;
                        }
                        break;
                }
            }
        }
        // The node's own needs are added without consulting its outputs. They concern what arrives
        // at the node, so a cluster it marks valid on output can still be required on input.
        for (LwUInt32 c = 0; c < pDef->clusterCount; ++c) {
            const LwUInt32 uReq = pDef->clusterRequirements ? pDef->clusterRequirements[c] : 0;
            if (uReq != lxCLREQ_DONTWANT && !ReqAdd(mine, pDef->clusters[c].clusterDef, uReq, pDef->name)) {
                return false;
            }
        }
    }
    return true;
}

// One slot per cluster any node uses or passes on.
LwUInt32 AssignSlots(const LxPipeline *pPipeline, Scratch &s) {
    LwUInt32 uSlots = 0;
    auto Add = [&](LxClusterDefinition *pCluster) {
        for (LwUInt32 j = 0; j < uSlots; ++j) {
            if (s.slots[j] == pCluster) {
                return;
            }
        }
        s.slots[uSlots++] = pCluster;
    };
    for (LwUInt32 i = 0; i < pPipeline->nodeCount; ++i) {
        const LxNodeDefinition *pDef = pPipeline->nodeArray[i].definition;
        for (LwUInt32 c = 0; c < pDef->clusterCount; ++c) {
            Add(pDef->clusters[c].clusterDef);
        }
        for (LwUInt32 e = 0; e < s.tables[i].count; ++e) {
            Add(s.tables[i].entries[e].clusterDef);
        }
    }
    return uSlots;
}

LwUInt32 SlotOf(const Scratch &s, LwUInt32 uSlots, const LxClusterDefinition *pCluster) {
    for (LwUInt32 j = 0; j < uSlots; ++j) {
        if (s.slots[j] == pCluster) {
            return j;
        }
    }
    return lxUNCONNECTED;
}

// The compiled region: StalacTiteAlloc takes from its top, StalacMiteAlloc from its bottom.
struct TwoEnded {
    LwUInt8 *bottom;
    LwUInt8 *top;
    void *Tite(LwUInt32 uSize) {
        uSize = Round8(uSize);
        if (LwUInt32(top - bottom) < uSize) {
            _lwErrorRecord(E_LW_NOMEM, int(uSize));
            return nullptr;
        }
        top -= uSize;
        return top;
    }
    void *Mite(LwUInt32 uSize) {
        uSize = Round8(uSize);
        if (LwUInt32(top - bottom) < uSize) {
            _lwErrorRecord(E_LW_NOMEM, int(uSize));
            return nullptr;
        }
        void *p = bottom;
        bottom += uSize;
        return p;
    }
};

LwUInt32 PacketBytes(LwUInt32 uSlots) {
    const LwUInt32 uBytes = LwUInt32(offsetof(LxPacket, clusters) + uSlots * sizeof(LxCluster));
    // LxPacket already declares one cluster, so a packet without slots still gets the full struct
    // size. On a 64-bit build 0 slots give 88 bytes instead of 40, and 3 slots give 40 + 3 * 48 =
    // 184.
    return uBytes < sizeof(LxPacket) ? LwUInt32(sizeof(LxPacket)) : uBytes;
}

// Must match the four per-node allocations in Layout, rounding included, or the region runs short.
// On a 64-bit build, 3 slots, 2 clusters and 10 private bytes give 24 + 16 + 8 + (12 + 4) = 64.
LwUInt32 NodeTableBytes(const LxNodeDefinition *pDef, LwUInt32 uSlots) {
    return Round8(uSlots * LwUInt32(sizeof(void *))) + Round8(4 * (1 + uSlots)) + Round8(4 * pDef->clusterCount) +
           Round8(((pDef->privateDataSize + 3) & ~3u) + 4);
}

bool Layout(LxPipeline *pPipeline, Scratch &s, LwUInt32 uSlots) {
    // Node 0 is the entry after the reorder, so its table holds what the pipeline as a whole
    // expects of an incoming packet.
    const ReqTable &entry = s.tables[0];
    LwUInt32 uReqs = 0;
    for (LwUInt32 e = 0; e < entry.count; ++e) {
        // The same test as in the filling loop at the end, so the array reserved here has exactly
        // the entries written there.
        uReqs += entry.entries[e].requirement == lxCLREQ_REQUIRED || entry.entries[e].requirement == lxCLREQ_OPTIONAL;
    }
    LwUInt32 uBytes = Round8(PacketBytes(uSlots)) + Round8(uSlots * LwUInt32(sizeof(LxPipelineCluster))) +
                      Round8(uReqs * LwUInt32(sizeof(LxPipelineRequirement)));
    for (LwUInt32 i = 0; i < pPipeline->nodeCount; ++i) {
        uBytes += NodeTableBytes(pPipeline->nodeArray[i].definition, uSlots);
    }
    const LwUInt32 uEdit = _lxPipelineEditBytes();
    void *pBlock = LwRealloc(pPipeline->superBlock, uEdit + uBytes, lxHINT_SUPERBLOCK);
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, int(uEdit + uBytes));
        return false;
    }
    pPipeline->superBlock = pBlock;
    pPipeline->superBlockSize = uEdit + uBytes;
    // The realloc may have moved the block, so node records, outputs and sort data need new
    // addresses before nodeArray is used again.
    _lxPipelineRelink(pPipeline);
    TwoEnded region{static_cast<LwUInt8 *>(pBlock) + uEdit, static_cast<LwUInt8 *>(pBlock) + uEdit + uBytes};
    // Slot entries a node does not use must read as null and private data starts zeroed; the code
    // below writes only what differs.
    std::memset(region.bottom, 0, uBytes);

    auto *pPacket = static_cast<LxPacket *>(region.Tite(PacketBytes(uSlots)));
    auto *pClusters = static_cast<LxPipelineCluster *>(region.Tite(uSlots * LwUInt32(sizeof(LxPipelineCluster))));
    auto *pReqs = static_cast<LxPipelineRequirement *>(region.Mite(uReqs * LwUInt32(sizeof(LxPipelineRequirement))));
    if (!pPacket || !pClusters || !pReqs) {
        return false;
    }
    for (LwUInt32 j = 0; j < uSlots; ++j) {
        pClusters[j] = LxPipelineCluster{s.slots[j], s.slots[j]->defaultAttributes};
    }
    for (LwUInt32 i = 0; i < pPipeline->nodeCount; ++i) {
        LxPipelineNode &node = pPipeline->nodeArray[i];
        const LxNodeDefinition *pDef = node.definition;
        node.slotClusters = static_cast<LxPipelineCluster **>(region.Tite(uSlots * LwUInt32(sizeof(void *))));
        node.nodePrivate = region.Tite(((pDef->privateDataSize + 3) & ~3u) + 4);
        node.slotContinueMasks = static_cast<LwUInt32 *>(region.Mite(4 * (1 + uSlots)));
        node.clusterSlots = static_cast<LwUInt32 *>(region.Mite(4 * pDef->clusterCount));
        if (!node.slotClusters || !node.nodePrivate || !node.slotContinueMasks || !node.clusterSlots) {
            return false;
        }
        const LwUInt32 uGuard = lxNODEPRIVATEGUARD;
        // The guard follows the private size rounded up to 4: for 10 bytes it sits at offset 12.
        // It goes in by memcpy because nodePrivate is an untyped block.
        std::memcpy(static_cast<LwUInt8 *>(node.nodePrivate) + ((pDef->privateDataSize + 3) & ~3u), &uGuard, 4);
        for (LwUInt32 c = 0; c < pDef->clusterCount; ++c) {
            const LwUInt32 uSlot = SlotOf(s, uSlots, pDef->clusters[c].clusterDef);
            node.clusterSlots[c] = uSlot;
            // Set for clusters the node lists itself. One it merely passes on keeps a null entry
            // here but still gets a continue mask below.
            node.slotClusters[uSlot] = &pClusters[uSlot];
            // Nonzero attributes replace the cluster's default. When several nodes give some, the
            // last in sorted order wins, as the record is shared by the whole pipeline.
            if (pDef->clusters[c].creationAttributes) {
                pClusters[uSlot].creationAttributes = pDef->clusters[c].creationAttributes;
            }
        }
        // Shifting a 32-bit value by 32 is undefined, so a full set of outputs is handled apart.
        // Three outputs give (1 << 3) - 1 = 7.
        const LwUInt32 uAllOutputs = node.outputCount >= 32 ? 0xFFFFFFFFu : (1u << node.outputCount) - 1;
        LwUInt32 uAnd = uAllOutputs;
        for (LwUInt32 j = 0; j < uSlots; ++j) {
            LwUInt32 uMask = 0;
            for (LwUInt32 k = 0; k < node.outputCount; ++k) {
                // Bit k stays set when the cluster survives output k. With two outputs, a slot
                // invalidated by output 1 gets mask 1 and an untouched one gets 3; entry 0 is then
                // 1 & 3 = 1.
                if (Disposition(pDef, k, s.slots[j]) != lxCLVALID_INVALID) {
                    uMask |= 1u << k;
                }
            }
            node.slotContinueMasks[1 + j] = uMask;
            uAnd &= uMask;
        }
        node.slotContinueMasks[0] = uAnd;
    }
    LwUInt32 uReq = 0;
    for (LwUInt32 e = 0; e < entry.count; ++e) {
        const ReqEntry &r = entry.entries[e];
        if (r.requirement == lxCLREQ_REQUIRED || r.requirement == lxCLREQ_OPTIONAL) {
            // Sorted by the definition's address (insertion: addresses are wider than the sort's 32-bit keys).
            LwUInt32 j = uReq++;
            while (j > 0 && pReqs[j - 1].clusterDef > r.clusterDef) {
                pReqs[j] = pReqs[j - 1];
                --j;
            }
            pReqs[j] = LxPipelineRequirement{r.clusterDef, r.requirement, SlotOf(s, uSlots, r.clusterDef)};
        }
    }
    pPacket->numClusters = LwUInt16(uSlots);
    pPacket->pipeline = pPipeline;
    pPipeline->packet = pPacket;
    pPipeline->clusterSlotCount = uSlots;
    pPipeline->packetState = 1;
    pPipeline->requirements = pReqs;
    pPipeline->requirementCount = uReqs;
    return true;
}

// Back to the editing layout after a failure late in unlock.
void Expand(LxPipeline *pPipeline) {
    const LwUInt32 uEdit = _lxPipelineEditBytes();
    if (pPipeline->superBlockSize > uEdit) {
        // If shrinking fails the larger block is kept with its recorded size; the editing layout
        // at its start is valid either way.
        if (void *pBlock = LwRealloc(pPipeline->superBlock, uEdit, lxHINT_SUPERBLOCK)) {
            pPipeline->superBlock = pBlock;
            pPipeline->superBlockSize = uEdit;
        }
    }
    _lxPipelineRelink(pPipeline);
    for (LwUInt32 i = 0; i < pPipeline->nodeCount; ++i) {
        LxPipelineNode &node = pPipeline->nodeArray[i];
        // These pointed into the compiled region just given up, so they must not outlive it.
        node.slotClusters = nullptr;
        node.slotContinueMasks = nullptr;
        node.nodePrivate = nullptr;
        node.clusterSlots = nullptr;
    }
    pPipeline->packet = nullptr;
    pPipeline->requirements = nullptr;
    pPipeline->requirementCount = 0;
    pPipeline->clusterSlotCount = 0;
}

// Definition init on first use and pipeline-node init, last to first, then config.
bool InitialiseNodes(LxPipeline *pPipeline) {
    // Nodes from uDone upwards are fully initialised; on failure exactly those are released.
    LwUInt32 uDone = pPipeline->nodeCount;
    bool bOk = true;
    while (bOk && uDone > 0) {
        LxPipelineNode &node = pPipeline->nodeArray[uDone - 1];
        LxNodeDefinition *pDef = node.definition;
        // The use count is shared by all nodes with this definition, so nodeInit runs for the
        // first user only.
        if (pDef->useCount++ == 0 && pDef->nodeMethods.nodeInit && !pDef->nodeMethods.nodeInit(pDef)) {
            --pDef->useCount;
            bOk = false;
            break;
        }
        if (pDef->nodeMethods.pipelineNodeInit && !pDef->nodeMethods.pipelineNodeInit(&node)) {
            // This node is not yet covered by uDone, so its use is taken back by hand, and
            // nodeTerm runs if nobody else uses the definition. The release loop below handles the
            // others.
            if (--pDef->useCount == 0 && pDef->nodeMethods.nodeTerm) {
                pDef->nodeMethods.nodeTerm(pDef);
            }
            bOk = false;
            break;
        }
        --uDone;
    }
    // Config is a separate pass so that it starts with every node initialised. By then uDone is 0,
    // so a failing config releases all nodes.
    for (LwUInt32 i = pPipeline->nodeCount; bOk && i-- > 0;) {
        LxPipelineNode &node = pPipeline->nodeArray[i];
        if (node.definition->nodeMethods.pipelineNodeConfig && !node.definition->nodeMethods.pipelineNodeConfig(&node, pPipeline)) {
            bOk = false;
        }
    }
    if (!bOk) {
        for (LwUInt32 i = uDone; i < pPipeline->nodeCount; ++i) {
            _lxPipelineNodeRelease(&pPipeline->nodeArray[i]);
        }
    }
    return bOk;
}

}  // namespace

LxPipeline *LxLockedPipeUnlock(LxPipeline *pPipeline) {
    if (!pPipeline->isLocked) {
        _lwErrorRecord(E_LX_UNLOCKEDPIPE);
        return nullptr;
    }
    const LwUInt32 n = pPipeline->nodeCount;
    // An empty pipeline unlocks without any compiled tables, which also spares the code below the
    // case of a missing entry node.
    if (n == 0) {
        pPipeline->isLocked = 0;
        return pPipeline;
    }
    Scratch *pScratch = ScratchCreate(n);
    if (!pScratch) {
        return nullptr;
    }
    Scratch &s = *pScratch;
    bool bOk = true;
    const LwUInt32 uEntry = pPipeline->entryNode;
    for (LwUInt32 i = 0; i < n; ++i) {
        const LxPipelineNode &node = pPipeline->nodeArray[i];
        for (LwUInt32 k = 0; k < node.outputCount; ++k) {
            if (node.outputs[k] < n) {
                ++s.inputs[node.outputs[k]];
            }
        }
    }
    // The range test comes first because it guards the two array reads. An entry with inputs could
    // not come first in the sorted order.
    if (uEntry >= n || !pPipeline->nodeArray[uEntry].definition || s.inputs[uEntry] != 0) {
        _lwErrorRecord(E_LX_INVALIDENTRYPOINT);
        bOk = false;
    }
    for (LwUInt32 i = 0; bOk && i < n; ++i) {
        if (i != uEntry && s.inputs[i] == 0) {
            _lwErrorRecord(E_LX_FRAGMENTEDPIPELINE);
            bOk = false;
        }
    }
    if (bOk) {
        Place(pPipeline, s, uEntry);
        // By now every node except the entry has an input, so an unplaced node has an unplaced one
        // before it, and following these back must lead round a cycle.
        bOk = s.placed == n;
        if (!bOk) {
            _lwErrorRecord(E_LX_CYCLICPIPELINE);
        }
    }
    // The order is fixed: dependency chasing needs the sorted indices. Failing here needs no
    // Expand, since the super block still has its editing layout.
    bOk = bOk && Reorder(pPipeline, s) && ChaseDependencies(pPipeline, s);
    if (bOk) {
        const LwUInt32 uSlots = AssignSlots(pPipeline, s);
        bOk = Layout(pPipeline, s, uSlots) && InitialiseNodes(pPipeline);
        if (!bOk) {
            Expand(pPipeline);
        }
    }
    LwFree(pScratch);
    if (!bOk) {
        return nullptr;
    }
    // Cleared last, so each failure path above returns with the pipeline still locked and open to
    // editing.
    pPipeline->isLocked = 0;
    return pPipeline;
}

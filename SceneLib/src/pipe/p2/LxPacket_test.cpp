/*
 * Exercises the pipeline heap, clusters and packets, the record sorts, and render state vectors
 * against a running test engine. The heap and packet tests share a fixture that starts the engine,
 * and they set the global execution context by hand because packet creation and fetching read it.
 * One packet test covers a single write lock; the other sends a value through two nodes and on
 * into a second pipeline, then checks that its memory came back. The sort tests need no engine,
 * while the render state test first checks what happens before the engine is started.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/pipe/p2/LxPipelineLocal.h"

namespace {

struct LxHeapTest : ::testing::Test {
    LwTestEngine m_engine;
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        // Discards an error left over from startup, so that later checks see only what the test
        // itself caused.
        LwTakeErrorCode();
    }
};

TEST_F(LxHeapTest, BlocksAreRecordedUntilFreedOrDestroyed) {
    LxHeap *pHeap = LxHeapCreate(4096);
    ASSERT_NE(pHeap, nullptr);
    // Counted after the heap was created, so it includes the heap's own memory. That is why the
    // count must end up below this value once the heap is destroyed, not merely equal to it.
    const size_t uLive = LwTestMemory::s_Live.size();
    void *pA = LxHeapAlloc(pHeap, 10);
    void *pB = LxHeapAlloc(pHeap, 20);
    EXPECT_EQ(pHeap->blocksOut, 2u);
    EXPECT_EQ(pHeap->dirty, 1u);
    int iStranger = 0;
    LxHeapFree(pHeap, &iStranger);  // not the heap's: nothing changes
    EXPECT_EQ(pHeap->blocksOut, 2u);
    EXPECT_EQ(LxHeapRealloc(pHeap, &iStranger, 8), nullptr);
    // The result replaces pA because the block may move. The heap's record follows it, so the free
    // below finds the new address.
    pA = LxHeapRealloc(pHeap, pA, 100);
    ASSERT_NE(pA, nullptr);
    LxHeapFree(pHeap, pA);
    EXPECT_EQ(pHeap->blocksOut, 1u);
    // pA was allocated first, so its record lay behind pB's. This checks unlinking from further
    // down the list.
    EXPECT_EQ(pHeap->head->block, pB);
    // The pointer is dropped on purpose: only the heap's record can lead to this block when the
    // heap is destroyed.
    LxHeapAlloc(pHeap, 30);
    EXPECT_GT(LwTestMemory::s_Live.size(), uLive);
    LxHeapDestroy(pHeap);  // frees what is out
    EXPECT_LT(LwTestMemory::s_Live.size(), uLive);
    // pB is already freed here, but the null heap is rejected before the block is looked at.
    LxHeapFree(nullptr, pB);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NULLP);
    EXPECT_EQ(LxHeapGetGlobalHeap(), _lxHeapGlobal);
    EXPECT_NE(_lxHeapGlobal, nullptr);
}

TEST_F(LxHeapTest, ClustersOwnOrBorrowTheirData) {
    LxCluster cluster{};
    ASSERT_EQ(LxClusterInitializeData(&cluster, 10, 8), &cluster);
    EXPECT_EQ(cluster.numAlloced, 10u);
    EXPECT_EQ(cluster.numUsed, 0u);
    EXPECT_EQ(cluster.flags, lxCLFLAGS_CLUSTERVALID);
    // Set by hand as a writer of elements would do, since initializing leaves it at 0.
    cluster.numUsed = 8;
    ASSERT_EQ(LxClusterResizeData(&cluster, 5), &cluster);
    EXPECT_EQ(cluster.numUsed, 5u);  // lowered with the allocation
    EXPECT_EQ(cluster.numAlloced, 5u);

    std::vector<LwUInt32> external = {1, 2, 3};
    // Also replaces the owned five-element block, which goes back to the heap.
    LxClusterSetExternalData(&cluster, external.data(), 4, 3);
    EXPECT_EQ(cluster.flags, lxCLFLAGS_CLUSTERVALID | lxCLFLAGS_EXTERNAL);
    EXPECT_EQ(cluster.numUsed, 3u);
    LxClusterDestroyData(&cluster);  // external data is not freed
    EXPECT_EQ(cluster.data, nullptr);
    EXPECT_EQ(external[2], 3u);
    EXPECT_EQ(LxClusterGetAttributes(nullptr), LwUInt32(-1));
    EXPECT_EQ(LxClusterSetAttributes(&cluster, 9)->attributes, 9u);

    LwTestMemory::s_iFailAt = 1;  // nothing more can be had
    EXPECT_EQ(LxClusterInitializeData(&cluster, 4, 4), nullptr);
    LwTestMemory::s_iFailAt = 0;
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM);
    // The failed allocation must leave the cluster as LxClusterDestroyData left it.
    EXPECT_EQ(cluster.data, nullptr);
}

// A one-node pipeline whose node writes cluster X: its packet's cluster lent read-only data.
TEST_F(LxHeapTest, WriteLockCopiesReadOnlyExternalData) {
    LxClusterDefinition clusterX = {"X.csl", 4, 0, nullptr};
    // The 5 is the creation attributes value that the write lock is expected to copy into the
    // packet's cluster.
    LxClusterRef refs[] = {{&clusterX, 5, 0}};
    LwUInt32 requirements[] = {lxCLREQ_DONTWANT};
    LxNodeDefinition def{};
    def.name = "Writer";
    def.clusterCount = 1;
    def.clusters = refs;
    def.clusterRequirements = requirements;
    // The fragment is added between lock and unlock, and the node array and packet are used only
    // after the unlock has succeeded.
    LxPipeline *pPipeline = LxPipelineLock(LxPipelineCreate());
    LxNodeDefinition *aDefs[] = {&def, nullptr};
    LxLockedPipeAddFragment(pPipeline, nullptr, aDefs);
    ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);

    // LxPacketCreate takes its packet from this pipeline and would return nullptr without it.
    _lxExecCtxGlobal.pipeline = pPipeline;
    LxPacket *pPacket = LxPacketCreate(&pPipeline->nodeArray[0]);
    ASSERT_NE(pPacket, nullptr);
    EXPECT_EQ(pPipeline->packetState, 2u);
    ASSERT_EQ(pPacket->numClusters, 1u);
    const LwUInt32 aSource[3] = {7, 8, 9};
    // Casting const away is acceptable because the cluster is external and not modifiable, so the
    // write lock copies before anything is written.
    LxClusterSetExternalData(&pPacket->clusters[0], const_cast<LwUInt32 *>(aSource), 4, 3);
    LxCluster *pRead = LxClusterLockRead(pPacket, 0);
    ASSERT_EQ(pRead, &pPacket->clusters[0]);
    EXPECT_EQ(pRead->data, aSource);
    LxCluster *pWrite = LxClusterLockWrite(pPacket, 0, &pPipeline->nodeArray[0]);
    // The same cluster comes back from both locks; only its data pointer has changed.
    ASSERT_EQ(pWrite, pRead);
    EXPECT_NE(pWrite->data, aSource);
    EXPECT_EQ(pWrite->currentData, pWrite->data);
    EXPECT_EQ(std::memcmp(pWrite->data, aSource, sizeof aSource), 0);
    // Masking with both flags checks two things at once: external is gone and modified is set.
    EXPECT_EQ(pWrite->flags & (lxCLFLAGS_EXTERNAL | lxCLFLAGS_MODIFIED), lxCLFLAGS_MODIFIED);
    EXPECT_EQ(pWrite->attributes, 5u);  // the pipeline cluster's creation attributes
    // Writing 70 while the source still reads 7 proves that the two no longer share memory.
    static_cast<LwUInt32 *>(pWrite->data)[0] = 70;
    EXPECT_EQ(aSource[0], 7u);
    _lxPacketDestroy(pPacket);  // frees the owned copy
    EXPECT_EQ(pPipeline->packetState, 1u);
    // Cleared before the pipeline is destroyed, so the global does not keep a pointer to it.
    _lxExecCtxGlobal.pipeline = nullptr;
    _lxPipelineDestroy(pPipeline);
}

// A -> B in one pipeline and C alone in another, all three using cluster X:
// A writes X and dispatches to B, B hands the packet on to the other pipeline.
struct Relay {
    // Node bodies are plain functions, so their results leave through statics. A value of 0 stands
    // for no packet or no data, which is why the test sends a nonzero number.
    static inline LwUInt32 s_uSeenByB = 0, s_uSeenByC = 0;
    static inline LxPipeline *s_pOther = nullptr;
    static LwBool B(LxPipelineNode *pSelf, void *) {
        LxPacket *pPacket = LxPacketFetch(pSelf);
        LxCluster *pX = pPacket ? LxClusterLockRead(pPacket, 0) : nullptr;
        s_uSeenByB = pX && pX->data ? *static_cast<LwUInt32 *>(pX->data) : 0;
        // This destroys what remains of B's packet and sets its state to 1, so the
        // LxPacketDispatch that called B has nothing left to clean up.
        LxPacketDispatchToPipeline(pPacket, s_pOther, pSelf);
        return 1;
    }
    static LwBool C(LxPipelineNode *pSelf, void *) {
        LxPacket *pPacket = LxPacketFetch(pSelf);
        LxCluster *pX = pPacket ? LxClusterLockRead(pPacket, 0) : nullptr;
        s_uSeenByC = pX && pX->data ? *static_cast<LwUInt32 *>(pX->data) : 0;
        // C is the last node, so it ends the packet itself. This frees the moved cluster data and
        // returns the second pipeline to state 1.
        if (pPacket) {
            _lxPacketDestroy(pPacket);
        }
        return 1;
    }
};

TEST_F(LxHeapTest, PacketsTravelBetweenNodesAndPipelines) {
    LxClusterDefinition clusterX = {"X.csl", 4, 0, nullptr};
    LxClusterRef refs[] = {{&clusterX, 0, 0}};
    // A's output declares X valid and B's leaves it unchanged, while B and C require it.
    LwUInt32 makesX[] = {lxCLVALID_VALID}, keepsX[] = {lxCLVALID_NOCHANGE};
    LwUInt32 dontWant[] = {lxCLREQ_DONTWANT}, required[] = {lxCLREQ_REQUIRED};
    LxOutputSpec outA = {"out", makesX, lxCLVALID_NOCHANGE}, outB = {"out", keepsX, lxCLVALID_NOCHANGE};
    LxNodeDefinition a{}, b{}, c{};
    // A has no body, so dispatching to it would run nothing. The test plays its part by creating,
    // filling and dispatching the packet.
    a = {"A", {}, 1, refs, dontWant, 1, &outA, 0, 0, 0};
    b = {"B", {Relay::B, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, 1, refs, required, 1, &outB, 0, 0, 0};
    c = {"C", {Relay::C, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, 1, refs, required, 0, nullptr, 0, 0, 0};
    LxNodeDefinition *aChain[] = {&a, &b, nullptr}, *aAlone[] = {&c, nullptr};
    LxPipeline *pMain = LxPipelineLock(LxPipelineCreate());
    LxLockedPipeAddFragment(pMain, nullptr, aChain);
    ASSERT_EQ(LxLockedPipeUnlock(pMain), pMain);
    Relay::s_pOther = LxPipelineLock(LxPipelineCreate());
    LxLockedPipeAddFragment(Relay::s_pOther, nullptr, aAlone);
    ASSERT_EQ(LxLockedPipeUnlock(Relay::s_pOther), Relay::s_pOther);
    // C's need for X must appear as a pipeline requirement, since the hand-over moves only
    // clusters listed there.
    ASSERT_EQ(Relay::s_pOther->requirementCount, 1u);

    LxHeap *pHeap = LxHeapGetGlobalHeap();
    // The global heap may already hold other blocks, so the final check compares against this
    // count rather than 0.
    const LwUInt32 uOut = pHeap->blocksOut;
    _lxExecCtxGlobal.pipeline = pMain;
    LxPacket *pPacket = LxPacketCreate(&pMain->nodeArray[0]);
    // The write lock comes before the data is allocated because it sets clusterRef, without which
    // X would neither move to the other pipeline nor be released with its packet.
    LxCluster *pX = LxClusterLockWrite(pPacket, 0, &pMain->nodeArray[0]);
    ASSERT_NE(LxClusterInitializeData(pX, 1, 4), nullptr);
    *static_cast<LwUInt32 *>(pX->data) = 4321;
    // B runs inside this call and C inside B's, so both results can be checked as soon as it
    // returns.
    LxPacketDispatch(pPacket, 0, &pMain->nodeArray[0]);
    EXPECT_EQ(Relay::s_uSeenByB, 4321u);
    EXPECT_EQ(Relay::s_uSeenByC, 4321u);
    EXPECT_EQ(_lxExecCtxGlobal.pipeline, pMain);
    EXPECT_EQ(pMain->packetState, 1u);
    EXPECT_EQ(Relay::s_pOther->packetState, 1u);
    EXPECT_EQ(pHeap->blocksOut, uOut);  // the cluster's data went back
    _lxExecCtxGlobal.pipeline = nullptr;
    _lxPipelineDestroy(Relay::s_pOther);
    _lxPipelineDestroy(pMain);
}

// The key sits at offset 4, between two other fields, and the short tail leaves padding at the
// end. Sorting must therefore honour both stride and key offset, and carry the neighbouring fields
// along.
struct Record {
    LwUInt32 m_uTag;
    LwUInt32 m_uKey;
    LwUInt16 m_uTail;
};

std::vector<LwUInt32> Keys(const std::vector<Record> &records) {
    std::vector<LwUInt32> keys;
    for (const Record &r : records) {
        keys.push_back(r.m_uKey);
    }
    return keys;
}

TEST(LxSortTest, SortsRecordsByTheirKeys) {
    std::vector<Record> records;
    for (LwUInt32 uKey : {5, 3, 9, 1, 7, 2}) {
        // Tag and tail are derived from the key, so a record torn apart by the sort shows up: key
        // 5 must still have tag 50 and tail 5.
        records.push_back({uKey * 10, uKey, LwUInt16(uKey)});
    }
    _lx_rxRadixExchangeSort(records.data(), 6, sizeof(Record), offsetof(Record, m_uKey), 1, 9);
    EXPECT_EQ(Keys(records), (std::vector<LwUInt32>{1, 2, 3, 5, 7, 9}));
    for (const Record &r : records) {
        EXPECT_EQ(r.m_uTag, r.m_uKey * 10);  // whole records moved
        EXPECT_EQ(r.m_uTail, r.m_uKey);
    }

    // Many records, keys differing only in bit 0 among larger groups, and the guards.
    std::vector<Record> many;
    // A fixed seed gives the same keys on every run, and the unsigned multiplication wraps by
    // definition.
    LwUInt32 uSeed = 12345;
    for (int i = 0; i < 500; ++i) {
        uSeed = uSeed * 1103515245u + 12345u;
        // The first 250 keys are 0 or 1, giving long runs of duplicates. The other 250 range from
        // 0 to 69999, which needs more than 16 bits.
        many.push_back({0, (uSeed >> 8) % (i < 250 ? 2u : 70000u), 0});
    }
    std::vector<LwUInt32> expected = Keys(many);
    // The standard sort supplies the expected order. Only keys are compared, as the other fields
    // are all 0 here.
    std::sort(expected.begin(), expected.end());
    _lx_rxRadixExchangeSort(many.data(), LwUInt32(many.size()), sizeof(Record), 4, 0, 70000);
    EXPECT_EQ(Keys(many), expected);

    // The keys start out of order, so a guard that let the sort proceed would change the result to
    // 1, 3.
    std::vector<Record> untouched = {{0, 3, 0}, {0, 1, 0}};
    _lx_rxRadixExchangeSort(untouched.data(), 2, 7, 4, 0, 3);  // stride below key offset + 4
    _lx_rxRadixExchangeSort(untouched.data(), 2, sizeof(Record), 4, 3, 3);  // lowest not below highest
    EXPECT_EQ(Keys(untouched), (std::vector<LwUInt32>{3, 1}));

    // As an unsigned number -3 would be far above 4, so finding it first shows that this sort
    // compares keys as signed.
    std::vector<Record> signedKeys = {{1, 4, 0}, {2, LwUInt32(-3), 0}, {3, 4, 0}, {4, LwUInt32(-3), 0}};
    _lxSelectionSort(signedKeys.data(), 4, sizeof(Record), 4, LwUInt32(-3), 4);
    EXPECT_EQ(Keys(signedKeys), (std::vector<LwUInt32>{LwUInt32(-3), LwUInt32(-3), 4, 4}));
    // Tags 2 and 4 both carry -3. The earlier one must reach the front, so an equal key found
    // later does not displace it.
    EXPECT_EQ(signedKeys[0].m_uTag, 2u);  // the first strictly smallest
    EXPECT_EQ(_lxNotAFunction17(12), 144u);
}

TEST(LxRenderStateVectorTest, DefaultsAndTheEngineState) {
    {
        // The false leaves the engine unstarted, so the calls below run after opening but before
        // Start. The enclosing block ends this engine before the next one is created.
        LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
        ASSERT_TRUE(engine.Open());
        LwTakeErrorCode();
        EXPECT_EQ(LxRenderStateVectorCreate(0), nullptr);
        EXPECT_EQ(LwTakeErrorCode(), E_LW_PLUGINNOTINIT);
        EXPECT_EQ(LxRenderStateVectorGetDefaultRenderStateVector(), nullptr);
        EXPECT_EQ(LwTakeErrorCode(), E_LW_PLUGINNOTINIT);
        // A real vector is passed, so the refusal comes from the engine's state and not from a
        // null argument.
        LxRenderStateVector other{};
        EXPECT_EQ(LxRenderStateVectorSetDefaultRenderStateVector(&other), nullptr);
        EXPECT_EQ(LwTakeErrorCode(), E_LW_PLUGINNOTINIT);
        ASSERT_TRUE(engine.Start());
    }
    LwTestEngine engine;
    ASSERT_TRUE(engine.m_bStart);
    // Both values of the argument must give the same fields.
    for (LwBool bLoad : {0, 1}) {
        LxRenderStateVector *pVector = LxRenderStateVectorCreate(bLoad);
        ASSERT_NE(pVector, nullptr);
        // The null device answers every get and writes nothing: the defaults stay.
        EXPECT_EQ(pVector->flags, 0x7u);
        EXPECT_EQ(pVector->state7, 2u);
        EXPECT_EQ(pVector->srcBlend, 5u);
        EXPECT_EQ(pVector->destBlend, 6u);
        EXPECT_EQ(pVector->textureRaster, nullptr);
        EXPECT_EQ(pVector->addressingU, 1u);
        EXPECT_EQ(pVector->addressingV, 1u);
        EXPECT_EQ(pVector->filterMode, 2u);
        EXPECT_EQ(pVector->state13, 0xFFFFFFFFu);
        EXPECT_EQ(pVector->state16, 0u);
        EXPECT_EQ(pVector->state15, 0xFFFFFFFFu);
        EXPECT_EQ(LxRenderStateVectorDestroy(pVector), 1);
    }
    // Null is reported through the return value 0 and an error code, where a successful destroy
    // returns 1.
    EXPECT_EQ(LxRenderStateVectorDestroy(nullptr), 0);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NULLP);
}

}  // namespace

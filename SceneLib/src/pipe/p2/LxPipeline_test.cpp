/*
 * Exercises pipelines from creation to destruction with small node definitions whose callbacks
 * mostly just count their calls. A test builds its nodes, puts them into a locked pipeline through
 * Chain or by adding fragments itself, edits the graph, and then unlocks it, which checks, sorts
 * and initialises the nodes. A refused call returns null, and many of the tests then take the
 * recorded error code and check that the pipeline is unchanged. Pipelines hold pointers to the
 * nodes' definitions, so each test destroys its pipelines before its nodes leave scope. The call
 * counters are static and shared by all nodes, so the fixture clears them before each of its
 * tests.
 */
#include "SceneLib/src/pipe/p2/LxPipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/pipe/p2/LxPipelineLocal.h"

namespace {

// The tests recognise a cluster by the address of its definition, so these two live at file scope
// and outlast every node that refers to them.
LxClusterDefinition s_clusterX = {"X.csl", 4, 0, nullptr};
LxClusterDefinition s_clusterY = {"Y.csl", 4, 0, nullptr};

// A small node definition of the test: its outputs all treat the clusters of
// interest alike (value uMakes) and leave every other cluster unchanged.
struct TestNode {
    std::string m_name;
    std::vector<LxClusterRef> m_clusters;
    std::vector<LwUInt32> m_requirements;
    std::vector<std::vector<LwUInt32>> m_dispositions;
    std::vector<LxOutputSpec> m_outputs;
    // Points into the members above, so a TestNode must stay where it was built and outlive the
    // pipelines that use its definition. A copy would still point into the original.
    LxNodeDefinition m_def{};
    // Static because the callbacks are lambdas without captures, which have no TestNode to count
    // in. The first pair counts calls per definition, the second calls per pipeline node.
    static inline int s_iInits = 0, s_iTerms = 0, s_iNodeInits = 0, s_iNodeTerms = 0;
    static inline bool s_bRefuseNodeInit = false;

    TestNode(const char *pName, LwUInt32 uOutputs, std::vector<LxClusterDefinition *> clusters = {},
             std::vector<LwUInt32> requirements = {}, LwUInt32 uMakes = lxCLVALID_NOCHANGE, LwUInt32 uPrivate = 8)
        : m_name(pName), m_requirements(requirements) {
        for (LxClusterDefinition *pCluster : clusters) {
            m_clusters.push_back({pCluster, 0, 0});
        }
        // Keeps the requirements as long as the cluster list, since both are read with
        // clusterCount. Clusters without a given requirement become lxCLREQ_DONTWANT, and surplus
        // requirements are dropped.
        m_requirements.resize(m_clusters.size(), lxCLREQ_DONTWANT);
        // All rows are made before the loop below takes their addresses. Growing a row afterwards
        // would leave an output pointing at freed memory.
        m_dispositions.assign(uOutputs, std::vector<LwUInt32>(m_clusters.size(), uMakes));
        for (LwUInt32 k = 0; k < uOutputs; ++k) {
            // Only output 0 is called "first". A node with three outputs has two called "other",
            // so a lookup by that name is unambiguous only with two outputs.
            m_outputs.push_back({k == 0 ? "first" : "other", m_dispositions[k].data(), lxCLVALID_NOCHANGE});
        }
        m_def.name = m_name.c_str();
        m_def.nodeMethods.nodeInit = [](LxNodeDefinition *) -> LwBool { return ++s_iInits, 1; };
        m_def.nodeMethods.nodeTerm = [](LxNodeDefinition *) -> LwBool { return ++s_iTerms, 1; };
        m_def.nodeMethods.pipelineNodeInit = [](LxPipelineNode *) -> LwBool {
            // A refused initialisation is not counted, so s_iNodeInits holds successful calls
            // only.
            return s_bRefuseNodeInit ? 0 : (++s_iNodeInits, 1);
        };
        m_def.nodeMethods.pipelineNodeTerm = [](LxPipelineNode *) -> LwBool { return ++s_iNodeTerms, 1; };
        m_def.clusterCount = LwUInt32(m_clusters.size());
        m_def.clusters = m_clusters.data();
        m_def.clusterRequirements = m_requirements.data();
        m_def.outputCount = uOutputs;
        m_def.outputSpecs = m_outputs.data();
        m_def.privateDataSize = uPrivate;
    }
};

struct LxPipelineTest : ::testing::Test {
    LwTestEngine m_engine;
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without a
        // started engine.
        ASSERT_TRUE(m_engine.m_bStart);
        // Drops any error left over from starting the engine, so that the codes taken later come
        // from the test itself.
        LwTakeErrorCode();
        TestNode::s_iInits = TestNode::s_iTerms = TestNode::s_iNodeInits = TestNode::s_iNodeTerms = 0;
        TestNode::s_bRefuseNodeInit = false;
    }
    // A locked pipeline holding the nodes in order, each connected to the next by its first output.
    LxPipeline *Chain(std::vector<TestNode *> nodes) {
        LxPipeline *pPipeline = LxPipelineLock(LxPipelineCreate());
        std::vector<LxNodeDefinition *> defs;
        for (TestNode *pNode : nodes) {
            defs.push_back(&pNode->m_def);
        }
        defs.push_back(nullptr);
        // Any value but 0 would do: the check below then shows that the call really wrote the
        // index of the fragment's first node.
        LwUInt32 uFirst = 99;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_EQ(LxLockedPipeAddFragment(pPipeline, &uFirst, defs.data()), pPipeline);
        EXPECT_EQ(uFirst, 0u);
        return pPipeline;
    }
};

TEST_F(LxPipelineTest, EmptyPipelinesLockAndUnlock) {
    LxPipeline *pPipeline = LxPipelineCreate();
    EXPECT_EQ(pPipeline->packetState, 1u);
    EXPECT_EQ(LxPipelineLock(pPipeline), pPipeline);
    EXPECT_EQ(pPipeline->isLocked, 1u);
    EXPECT_EQ(LxPipelineLock(pPipeline), pPipeline);  // already locked: unchanged
    EXPECT_GE(pPipeline->superBlockSize, 224u * 64);
    EXPECT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
    EXPECT_EQ(pPipeline->isLocked, 0u);
    EXPECT_EQ(pPipeline->nodeCount, 0u);
    // A second unlock is an error, unlike the second lock above, which simply returns the
    // pipeline.
    EXPECT_EQ(LxLockedPipeUnlock(pPipeline), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LX_UNLOCKEDPIPE);
    EXPECT_EQ(LxPipelineExecute(pPipeline, nullptr, 1), nullptr);
    _lxPipelineDestroy(pPipeline);
}

// Each refusal leaves the pipeline locked with its nodes.
TEST_F(LxPipelineTest, UnlockRefusesBrokenGraphs) {
    // A and B have two outputs because Chain uses up the first one. The second stays free for the
    // extra path of a case.
    TestNode a("A", 2), b("B", 2), c("C", 1);
    struct Case {
        const char *m_pWhat;
        std::vector<std::pair<LwUInt32, LwUInt32>> m_extraPaths;  // node's second output -> node
        LwUInt32 m_uEntry;
        LwInt32 m_iError;
    };
    // Chain gives A 0, B 1, C 2 with paths 0 -> 1 -> 2. Entry 1 fails because A leads into it. The
    // path {1, 0} leads from B back to entry A. In the third case C is added on its own, so
    // nothing leads from A to it. The path {1, 1} makes B its own successor, a loop that does not
    // touch entry 0 and so gets a different error.
    const Case aCases[] = {
        {"entry with an input", {}, 1, E_LX_INVALIDENTRYPOINT},
        {"loop back to the entry", {{1, 0}}, 0, E_LX_INVALIDENTRYPOINT},
        {"unreachable node", {}, 0, E_LX_FRAGMENTEDPIPELINE},
        {"a loop reached from the entry", {{1, 1}}, 0, E_LX_CYCLICPIPELINE},
    };
    for (const Case &test : aCases) {
        SCOPED_TRACE(test.m_pWhat);
        // This case needs C without an input, so the chain stops at B and C follows as a fragment
        // of its own. Both ways end with three nodes, as the count below expects.
        const bool bFragmented = test.m_iError == E_LX_FRAGMENTEDPIPELINE;
        LxPipeline *pPipeline = bFragmented ? Chain({&a, &b}) : Chain({&a, &b, &c});
        if (bFragmented) {
            LxNodeDefinition *aLone[] = {&c.m_def, nullptr};
            LxLockedPipeAddFragment(pPipeline, nullptr, aLone);
        }
        for (auto [uFrom, uTo] : test.m_extraPaths) {
            ASSERT_EQ(LxLockedPipeAddPath(pPipeline, &pPipeline->nodeArray[uFrom].outputs[1], &pPipeline->nodeArray[uTo]),
                      pPipeline);
        }
        LxLockedPipeSetEntryPoint(pPipeline, &pPipeline->nodeArray[test.m_uEntry]);
        EXPECT_EQ(LxLockedPipeUnlock(pPipeline), nullptr);
        EXPECT_EQ(LwTakeErrorCode(), test.m_iError);
        EXPECT_EQ(pPipeline->isLocked, 1u);
        // Fatal, because the loop below indexes three nodes.
        ASSERT_EQ(pPipeline->nodeCount, 3u);
        for (LwUInt32 i = 0; i < 3; ++i) {
            EXPECT_NE(pPipeline->nodeArray[i].definition, nullptr);
        }
        // These refusals come before any node is initialised, so there is nothing to undo.
        EXPECT_EQ(TestNode::s_iNodeInits, 0);
        _lxPipelineDestroy(pPipeline);
    }
}

TEST_F(LxPipelineTest, UnlockSortsNodesAfterTheirInputs) {
    // Added as D, B, A, C with paths A -> B, A -> C, B -> D, C -> D and entry A.
    TestNode a("A", 2), b("B", 1), c("C", 1), d("D", 0);
    LxPipeline *pPipeline = LxPipelineLock(LxPipelineCreate());
    // Slot 0 is rewritten for each node while the null behind it keeps ending the list. Fragments
    // of one node create no paths, so the graph below is made entirely by hand.
    LxNodeDefinition *aDefs[] = {&d.m_def, nullptr};
    for (TestNode *pNode : {&d, &b, &a, &c}) {
        aDefs[0] = &pNode->m_def;
        LxLockedPipeAddFragment(pPipeline, nullptr, aDefs);
    }
    // These numbers hold only until the unlock, which reorders the nodes. The checks after it read
    // nodeArray afresh.
    LxPipelineNode *n = pPipeline->nodeArray;  // D 0, B 1, A 2, C 3
    LxLockedPipeAddPath(pPipeline, &n[2].outputs[0], &n[1]);
    LxLockedPipeAddPath(pPipeline, &n[2].outputs[1], &n[3]);
    LxLockedPipeAddPath(pPipeline, &n[1].outputs[0], &n[0]);
    // B's only output already leads to D. An output holds a single target, so a second path is
    // refused until the first is deleted.
    EXPECT_EQ(LxLockedPipeAddPath(pPipeline, &n[1].outputs[0], &n[3]), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Path already in use, use LxLockedPipeDeletePath()");
    LxLockedPipeAddPath(pPipeline, &n[3].outputs[0], &n[0]);
    LxLockedPipeSetEntryPoint(pPipeline, &n[2]);
    ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
    // The entry index follows its node through the sort: A was node 2 and is now node 0.
    EXPECT_EQ(pPipeline->entryNode, 0u);
    EXPECT_STREQ(pPipeline->nodeArray[0].definition->name, "A");
    EXPECT_STREQ(pPipeline->nodeArray[3].definition->name, "D");
    // B and C may come out in either order, since neither leads to the other. The loop therefore
    // checks the rule itself, that every path leads to a higher index. D has no outputs and is
    // skipped by the inner loop.
    for (LwUInt32 i = 0; i < 4; ++i) {
        for (LwUInt32 k = 0; k < pPipeline->nodeArray[i].outputCount; ++k) {
            EXPECT_GT(pPipeline->nodeArray[i].outputs[k], i);
        }
        // The private data is followed by its guard.
        LwUInt32 uGuard = 0;
        // The offset 8 is the default privateDataSize of TestNode, so the guard starts right after
        // the data. Copying the bytes avoids assuming that they are aligned.
        std::memcpy(&uGuard, static_cast<LwUInt8 *>(pPipeline->nodeArray[i].nodePrivate) + 8, 4);
        EXPECT_EQ(uGuard, lxNODEPRIVATEGUARD);
    }
    // Each definition is used by one node here, so both counters reach four.
    EXPECT_EQ(TestNode::s_iInits, 4);
    EXPECT_EQ(TestNode::s_iNodeInits, 4);
    LwInt32 iIndex = 0;
    LxPipelineNode *pFound = LxPipelineFindNodeByName(pPipeline, "C", nullptr, &iIndex);
    // C may be node 1 or 2, so the result is compared through the returned index instead of a
    // fixed one.
    EXPECT_EQ(pFound, &pPipeline->nodeArray[iIndex]);
    EXPECT_STREQ(pFound->definition->name, "C");
    EXPECT_EQ(LxPipelineFindNodeByName(pPipeline, "Z", nullptr, &iIndex), nullptr);
    // A failed search overwrites the index as well, so the value of the earlier hit does not
    // linger.
    EXPECT_EQ(iIndex, -1);
    EXPECT_EQ(LxPipelineNodeFindOutputByName(&pPipeline->nodeArray[0], "other"), &pPipeline->nodeArray[0].outputs[1]);
    // Locking tears the nodes down again; destroying an unlocked pipeline too.
    LxPipelineLock(pPipeline);
    EXPECT_EQ(TestNode::s_iNodeTerms, 4);
    EXPECT_EQ(TestNode::s_iTerms, 4);
    ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
    _lxPipelineDestroy(pPipeline);
    // Four calls came from the lock above and four more from destroying the pipeline after it was
    // unlocked again.
    EXPECT_EQ(TestNode::s_iTerms, 8);
}

TEST_F(LxPipelineTest, ClusterRequirementsFollowTheChain) {
    // A -> B -> C; C requires X; B does not know X.
    struct Case {
        LwUInt32 m_uAMakes;
        bool m_bUnlocks;
        // Read only when the case unlocks; the failing case leaves the loop body earlier.
        LwUInt32 m_uPipelineRequirements;
    };
    // If A makes X valid, C is served and the pipeline asks nothing of its caller. If A leaves X
    // unchanged, C's need passes through B and A and becomes the pipeline's one requirement. If A
    // makes X invalid, C can never get it and the unlock fails.
    for (const Case &test : {Case{lxCLVALID_VALID, true, 0}, Case{lxCLVALID_NOCHANGE, true, 1},
                             Case{lxCLVALID_INVALID, false, 0}}) {
        SCOPED_TRACE(test.m_uAMakes);
        TestNode a("A", 1, {&s_clusterX}, {lxCLREQ_DONTWANT}, test.m_uAMakes), b("B", 1),
            c("C", 0, {&s_clusterX}, {lxCLREQ_REQUIRED});
        LxPipeline *pPipeline = Chain({&a, &b, &c});
        if (!test.m_bUnlocks) {
            EXPECT_EQ(LxLockedPipeUnlock(pPipeline), nullptr);
            EXPECT_EQ(LwTakeErrorCode(), E_LX_DEP_DEPENDENCIESMISMATCH);
            EXPECT_EQ(pPipeline->isLocked, 1u);
            _lxPipelineDestroy(pPipeline);
            continue;
        }
        ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
        ASSERT_EQ(pPipeline->requirementCount, test.m_uPipelineRequirements);
        if (test.m_uPipelineRequirements) {
            EXPECT_EQ(pPipeline->requirements[0].clusterDef, &s_clusterX);
            EXPECT_EQ(pPipeline->requirements[0].requirement, lxCLREQ_REQUIRED);
        }
        // A and C both name X and share one slot. B does not name it and adds none.
        EXPECT_EQ(pPipeline->clusterSlotCount, 1u);
        EXPECT_NE(LxPipelineNodeGetPipelineCluster(&pPipeline->nodeArray[2], 0), nullptr);
        // The second argument is an index into the node's own cluster list, so 0 means X for both
        // nodes, and both must reach the same pipeline cluster.
        EXPECT_EQ(LxPipelineNodeGetPipelineCluster(&pPipeline->nodeArray[2], 0),
                  LxPipelineNodeGetPipelineCluster(&pPipeline->nodeArray[0], 0));
        _lxPipelineDestroy(pPipeline);
    }
}

TEST_F(LxPipelineTest, ClusterRequestsCloneTheDefinition) {
    TestNode a("A", 1, {&s_clusterX}), b("B", 0);
    LxPipeline *pPipeline = Chain({&a, &b});
    LxPipelineNode *pNode = &pPipeline->nodeArray[0];
    // X is already in the node's list, so the request is refused and no copy of the definition is
    // made.
    EXPECT_EQ(LxPipelineNodeRequestCluster(pPipeline, pNode, &s_clusterX), nullptr);
    EXPECT_EQ(pNode->definition, &a.m_def);  // unchanged
    // A new cluster must not alter the caller's definition, which other nodes may share. The node
    // gets a library-owned copy with Y appended, while a.m_def keeps its single cluster.
    EXPECT_EQ(LxPipelineNodeRequestCluster(pPipeline, pNode, &s_clusterY), pPipeline);
    LxNodeDefinition *pClone = pNode->definition;
    ASSERT_NE(pClone, &a.m_def);
    EXPECT_EQ(pClone->libraryOwned, 1u);
    EXPECT_EQ(pClone->clusterCount, 2u);
    EXPECT_EQ(pClone->clusters[1].clusterDef, &s_clusterY);
    EXPECT_EQ(pClone->clusterRequirements[1], lxCLREQ_OPTIONAL);
    EXPECT_STREQ(pClone->name, "A");
    EXPECT_STREQ(pClone->outputSpecs[0].name, "first");
    EXPECT_EQ(a.m_def.clusterCount, 1u);
    // B has no clusters, so there is no Y to replace.
    EXPECT_EQ(LxPipelineNodeReplaceCluster(pPipeline, &pPipeline->nodeArray[1], &s_clusterY, &s_clusterX), nullptr);
    // The replacement accepts X although the node already has it. The duplicate is found only by
    // the unlock below.
    EXPECT_EQ(LxPipelineNodeReplaceCluster(pPipeline, pNode, &s_clusterY, &s_clusterX), pPipeline);
    EXPECT_EQ(pNode->definition->clusters[1].clusterDef, &s_clusterX);
    ASSERT_EQ(LxLockedPipeUnlock(pPipeline), nullptr);  // X twice after the replacement
    EXPECT_EQ(LwTakeErrorCode(), E_LX_DEP_DUPLICATECLUSTERDEFS);
    _lxPipelineDestroy(pPipeline);
}

TEST_F(LxPipelineTest, DeletingAndReplacingNodesRenumbersTheOutputs) {
    TestNode a("A", 2), b("B", 1), c("C", 1), d("D", 0);
    LxPipeline *pPipeline = Chain({&a, &b, &c, &d});
    LxLockedPipeAddPath(pPipeline, &pPipeline->nodeArray[0].outputs[1], &pPipeline->nodeArray[3]);
    // The nodes start as A 0, B 1, C 2, D 3. Without B they are A 0, C 1, D 2, so stored targets
    // above 1 drop by one and the path that led to B is cut.
    ASSERT_EQ(LxLockedPipeDeleteNode(pPipeline, &pPipeline->nodeArray[1]), pPipeline);
    ASSERT_EQ(pPipeline->nodeCount, 3u);
    EXPECT_EQ(pPipeline->nodeArray[0].outputs[0], lxUNCONNECTED);  // led to the deleted node
    EXPECT_EQ(pPipeline->nodeArray[0].outputs[1], 2u);             // D moved down
    EXPECT_EQ(pPipeline->nodeArray[1].outputs[0], 2u);             // C -> D
    // The path must match at both ends: this output leads to D at 2, not to C at 1, so nothing is
    // deleted.
    EXPECT_EQ(LxLockedPipeDeletePath(pPipeline, &pPipeline->nodeArray[0].outputs[1], &pPipeline->nodeArray[1]), nullptr);
    EXPECT_EQ(LxLockedPipeDeletePath(pPipeline, &pPipeline->nodeArray[0].outputs[1], &pPipeline->nodeArray[2]), pPipeline);
    LxLockedPipeAddPath(pPipeline, &pPipeline->nodeArray[0].outputs[0], &pPipeline->nodeArray[1]);

    // Has more outputs than C, to show that C's one path is carried over and the additional
    // outputs start unconnected.
    TestNode e("E", 3);
    // E is appended as node 3 and C at 1 is then removed, which leaves A 0, D 1, E 2. A's path to
    // C now leads to E.
    ASSERT_EQ(LxLockedPipeReplaceNode(pPipeline, &pPipeline->nodeArray[1], &e.m_def), pPipeline);
    ASSERT_EQ(pPipeline->nodeCount, 3u);
    EXPECT_STREQ(pPipeline->nodeArray[2].definition->name, "E");  // appended, C removed
    EXPECT_EQ(pPipeline->nodeArray[0].outputs[0], 2u);
    EXPECT_EQ(pPipeline->nodeArray[2].outputs[0], 1u);  // C's output kept: -> D
    EXPECT_EQ(pPipeline->nodeArray[2].outputs[1], lxUNCONNECTED);
    ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
    // The path E -> D ran from 2 to 1, so the sort swaps them and E becomes node 1.
    EXPECT_STREQ(pPipeline->nodeArray[1].definition->name, "E");
    _lxPipelineDestroy(pPipeline);
}

TEST_F(LxPipelineTest, FailedNodeInitialisationLeavesThePipelineLocked) {
    TestNode a("A", 1), b("B", 0);
    LxPipeline *pPipeline = Chain({&a, &b});
    TestNode::s_bRefuseNodeInit = true;
    EXPECT_EQ(LxLockedPipeUnlock(pPipeline), nullptr);
    EXPECT_EQ(pPipeline->isLocked, 1u);
    // Definitions are initialised before the node callback refuses, so the failed unlock has to
    // end each of them again.
    EXPECT_EQ(TestNode::s_iInits, TestNode::s_iTerms);  // every definition init was undone
    EXPECT_EQ(a.m_def.useCount + b.m_def.useCount, 0u);
    TestNode::s_bRefuseNodeInit = false;
    // The same pipeline unlocks once the callback agrees, so the failed attempt left nothing
    // behind that blocks another.
    EXPECT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
    _lxPipelineDestroy(pPipeline);
}

TEST_F(LxPipelineTest, ClonesAndDebugNodes) {
    TestNode a("A", 1, {&s_clusterX}, {lxCLREQ_OPTIONAL}), b("B", 0, {&s_clusterY}, {lxCLREQ_OPTIONAL});
    LxPipeline *pPipeline = Chain({&a, &b});
    pPipeline->ownerPluginId = 2;
    pPipeline->ownerPluginData = 7;
    // Init data is bare bytes: four are requested and four written, with no terminating zero,
    // hence the memcmp further down.
    std::memcpy(LxPipelineNodeCreateInitData(&pPipeline->nodeArray[0], 4), "init", 4);
    EXPECT_EQ(LxPipelineClone(pPipeline), nullptr);  // locked source
    ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
    LxPipeline *pClone = LxPipelineClone(pPipeline);
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(pClone->isLocked, 0u);
    EXPECT_EQ(pClone->ownerPluginId, 2u);
    EXPECT_EQ(pClone->ownerPluginData, 7u);
    ASSERT_EQ(pClone->nodeCount, 2u);
    EXPECT_EQ(pClone->nodeArray[1].definition, &b.m_def);
    // The clone must have its own copy of the init data, because each pipeline is destroyed
    // separately.
    ASSERT_NE(LxPipelineNodeGetInitData(&pClone->nodeArray[0]), LxPipelineNodeGetInitData(&pPipeline->nodeArray[0]));
    EXPECT_EQ(std::memcmp(LxPipelineNodeGetInitData(&pClone->nodeArray[0]), "init", 4), 0);
    // The caller's definition is shared, and both unlocked pipelines count as users.
    EXPECT_EQ(a.m_def.useCount, 2u);
    _lxPipelineDestroy(pClone);

    TestNode debug("Debug", 1);
    // The new node goes into the path from A to B, giving A 0, Debug 1, B 2. This call takes the
    // unlocked pipeline, unlike the LxLockedPipe edits.
    ASSERT_EQ(LxPipelineInsertDebugNode(pPipeline, &pPipeline->nodeArray[0], &pPipeline->nodeArray[1], &debug.m_def),
              pPipeline);
    ASSERT_EQ(pPipeline->nodeCount, 3u);
    EXPECT_STREQ(pPipeline->nodeArray[1].definition->name, "Debug");
    // Debug was defined without clusters, so both come from the insertion, which collects those of
    // the nodes in the pipeline.
    EXPECT_EQ(pPipeline->nodeArray[1].definition->clusterCount, 2u);  // X and Y requested
    EXPECT_EQ(pPipeline->nodeArray[0].outputs[0], 1u);
    EXPECT_EQ(pPipeline->nodeArray[1].outputs[0], 2u);
    _lxPipelineDestroy(pPipeline);
}

TEST_F(LxPipelineTest, FragmentsRespectTheLimits) {
    TestNode wide("Wide", 33), a("A", 1);
    LxPipeline *pPipeline = LxPipelineLock(LxPipelineCreate());
    // The valid node comes first, so that the refusal of the second has something to take back.
    LxNodeDefinition *aWide[] = {&a.m_def, &wide.m_def, nullptr};
    EXPECT_EQ(LxLockedPipeAddFragment(pPipeline, nullptr, aWide), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LX_NODETOOMANYOUTPUTS);
    EXPECT_EQ(pPipeline->nodeCount, 0u);  // the fragment's first node went too
    // One definition may appear many times in a fragment, each time as a node of its own.
    std::vector<LxNodeDefinition *> many(65, &a.m_def);
    many.push_back(nullptr);
    EXPECT_EQ(LxLockedPipeAddFragment(pPipeline, nullptr, many.data()), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LX_PIPELINETOOMANYNODES);
    // Ends the list after 64 entries, which is exactly the limit and must still be accepted.
    many[64] = nullptr;
    EXPECT_EQ(LxLockedPipeAddFragment(pPipeline, nullptr, many.data()), pPipeline);
    EXPECT_EQ(pPipeline->nodeCount, 64u);
    _lxPipelineDestroy(pPipeline);
    LxPipeline *pUnlocked = LxPipelineCreate();
    // This fragment is also too wide, yet the error names the unlocked pipeline, so the lock is
    // checked first.
    EXPECT_EQ(LxLockedPipeAddFragment(pUnlocked, nullptr, aWide), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LX_UNLOCKEDPIPE);
    _lxPipelineDestroy(pUnlocked);
}

TEST_F(LxPipelineTest, AClonedPipelineOwnsItsCopiesOfTheLibrarysDefinitions) {
    TestNode a("A", 1), b("B", 0);
    LxPipeline *pPipeline = Chain({&a, &b});
    // Gives node 0 a library-owned definition, while node 1 keeps the caller's. The test needs one
    // of each.
    ASSERT_EQ(LxPipelineNodeRequestCluster(pPipeline, &pPipeline->nodeArray[0], &s_clusterY), pPipeline);
    ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
    LxNodeDefinition *pOwned = pPipeline->nodeArray[0].definition;
    // The first pass destroys the clone and unlocks the source for another round. The other order
    // shows that the clone does not depend on the source's definition.
    for (bool bSourceFirst : {false, true}) {  // the second pass destroys the source
        SCOPED_TRACE(bSourceFirst);
        LxPipeline *pClone = LxPipelineClone(pPipeline);
        ASSERT_NE(pClone, nullptr);
        LxNodeDefinition *pCopy = pClone->nodeArray[0].definition;
        ASSERT_NE(pCopy, pOwned);
        EXPECT_EQ(pCopy->libraryOwned, 1u);
        // Each pipeline is the one user of its own copy. A shared definition would show a count of
        // 2 here.
        EXPECT_EQ(pCopy->useCount, 1u);
        EXPECT_EQ(pOwned->useCount, 1u);
        EXPECT_STREQ(pCopy->name, "A");
        ASSERT_EQ(pCopy->clusterCount, 1u);
        EXPECT_EQ(pCopy->clusters[0].clusterDef, &s_clusterY);
        EXPECT_EQ(pCopy->clusterRequirements[0], lxCLREQ_OPTIONAL);
        EXPECT_EQ(pClone->nodeArray[1].definition, &b.m_def);  // the caller's own definitions stay shared
        // Both locked: neither use count holds the definition, and each destroy frees its own.
        LxPipelineLock(pClone);
        LxPipelineLock(pPipeline);
        if (bSourceFirst) {
            _lxPipelineDestroy(pPipeline);
            _lxPipelineDestroy(pClone);
        } else {
            _lxPipelineDestroy(pClone);
            ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
            // Read again after the unlock, as the next pass compares the new clone's definition
            // with it.
            pOwned = pPipeline->nodeArray[0].definition;
            EXPECT_EQ(pOwned->clusters[0].clusterDef, &s_clusterY);
        }
    }
}

TEST_F(LxPipelineTest, EditsWithoutANodeDefinitionFailAndChangeNothing) {
    TestNode a("A", 1), b("B", 0);
    LxPipeline *pPipeline = Chain({&a, &b});
    // The null must be caught before the node is removed, or B and the path to it would already be
    // gone.
    EXPECT_EQ(LxLockedPipeReplaceNode(pPipeline, &pPipeline->nodeArray[1], nullptr), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_BADPARAM);
    ASSERT_EQ(pPipeline->nodeCount, 2u);
    EXPECT_EQ(pPipeline->nodeArray[1].definition, &b.m_def);
    EXPECT_EQ(pPipeline->nodeArray[0].outputs[0], 1u);
    ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
    EXPECT_EQ(LxPipelineInsertDebugNode(pPipeline, &pPipeline->nodeArray[0], &pPipeline->nodeArray[1], nullptr), nullptr);
    // The failed insertion must not leave the pipeline locked, since the caller handed it over
    // unlocked.
    EXPECT_EQ(pPipeline->isLocked, 0u);
    ASSERT_EQ(pPipeline->nodeCount, 2u);
    EXPECT_EQ(pPipeline->nodeArray[0].outputs[0], 1u);
    EXPECT_EQ(pPipeline->nodeArray[1].definition, &b.m_def);
    _lxPipelineDestroy(pPipeline);
}

// The node limit is a library global read at open: a larger one sorts as many nodes.
TEST(LxPipelineLimit, ALimitAboveSixtyFourNodesUnlocksThatMany) {
    // Declared before the engine, so the limit is set before the engine starts and restored after
    // it is gone, even when a fatal assertion leaves the test early.
    struct Limit {
        Limit() { _lxPipelineMaxNodes = 80; }
        ~Limit() { _lxPipelineMaxNodes = 64; }
    } limit;
    LwTestEngine engine;
    ASSERT_TRUE(engine.m_bStart);
    TestNode a("A", 1), z("Z", 0);
    LxPipeline *pPipeline = LxPipelineLock(LxPipelineCreate());
    // Z first, then 79 nodes in a chain leading to it: the sort moves Z to the end.
    LxNodeDefinition *aLast[] = {&z.m_def, nullptr};
    ASSERT_EQ(LxLockedPipeAddFragment(pPipeline, nullptr, aLast), pPipeline);
    std::vector<LxNodeDefinition *> chain(79, &a.m_def);
    chain.push_back(nullptr);
    ASSERT_EQ(LxLockedPipeAddFragment(pPipeline, nullptr, chain.data()), pPipeline);
    ASSERT_EQ(pPipeline->nodeCount, 80u);
    // Z is node 0 and the chain fills 1 to 79, so this joins the chain's last node to Z.
    LxLockedPipeAddPath(pPipeline, &pPipeline->nodeArray[79].outputs[0], &pPipeline->nodeArray[0]);
    // Node 0 is Z, which has an input and cannot be the entry, so the first node of the chain is
    // named instead.
    LxLockedPipeSetEntryPoint(pPipeline, &pPipeline->nodeArray[1]);
    ASSERT_EQ(LxLockedPipeUnlock(pPipeline), pPipeline);
    EXPECT_STREQ(pPipeline->nodeArray[79].definition->name, "Z");
    // The chain moves down to 0 to 78, each node leading to the next, and node 78 leads to Z at
    // 79.
    for (LwUInt32 i = 0; i < 79; ++i) {
        EXPECT_EQ(pPipeline->nodeArray[i].outputs[0], i + 1);
    }
    _lxPipelineDestroy(pPipeline);
}

}  // namespace

// Graph nodes: child order and the step's walk, attach and detach orders under
// a graph, moves within and between graphs, destruction, visibility, world
// transforms, and the refused structural calls.
#include "Common/Render/q3dGraphNode.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qSceneGraph_testutil.h"

namespace
{
// Keeps, in order, the entries that end with the suffix and have something in front of it: with
// ":compute", "A:compute" (9 characters against 8) passes and a bare ":compute" does not. The size
// test also keeps the subtraction from wrapping around.
std::vector<std::string> _q3dNodeOnly(std::vector<std::string> const& a_v, std::string const& a_sSuffix)
{
    std::vector<std::string> vOut;
    for (std::string const& s : a_v)
        if (s.size() > a_sSuffix.size() && s.compare(s.size() - a_sSuffix.size(), a_sSuffix.size(), a_sSuffix) == 0)
            vOut.push_back(s);
    return vOut;
}

// Compares first occurrences. A missing entry gives false, so a true answer also proves that both
// were logged.
bool _q3dIsBefore(std::vector<std::string> const& a_v, std::string const& a_sFirst, std::string const& a_sSecond)
{
    auto const a = std::find(a_v.begin(), a_v.end(), a_sFirst);
    auto const b = std::find(a_v.begin(), a_v.end(), a_sSecond);
    return a != a_v.end() && b != a_v.end() && a < b;
}
} // namespace

TEST(qI3dGraphNode, NewestChildComesFirstAndTheStepWalksItsSubtreeFirst)
{
    // The log is declared before the graph and so outlives it; nodes that are still attached can
    // write to it while they are being destroyed.
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestNode* const pA = new qCTestNode(oLog, "A");
    qCTestNode* const pB = new qCTestNode(oLog, "B");
    qCTestNode* const pC = new qCTestNode(oLog, "C");
    qCTestNode* const pC1 = new qCTestNode(oLog, "C1");
    ASSERT_TRUE(pA->AttachChild(*pB));
    ASSERT_TRUE(pA->AttachChild(*pC));
    ASSERT_TRUE(pC->AttachChild(*pC1));
    // B was attached before C, and each attach links at the front, so the list reads C, B.
    EXPECT_EQ(pA->m_oChildren.GetFirst(), pC);
    EXPECT_EQ(pC->GetNext(), pB);
    oGraph.GrabRootNode().AttachChild(*pA);
    oLog.Clear();
    oGraph.StepRun(qSTime());
    // Pre-order with the newest child first: C1, below C, comes before C's sibling B.
    EXPECT_EQ(_q3dNodeOnly(oLog.m_vEntries, ":compute"),
              (std::vector<std::string>{"A:compute", "C:compute", "C1:compute", "B:compute"}));
    oLog.Clear();
    oGraph.StepRun(qSTime());               // nothing dirty any more
    // The whole log has to be empty here, not only its compute entries.
    EXPECT_TRUE(oLog.m_vEntries.empty());
}

TEST(qI3dGraphNode, AttachingIsPreOrderAndDetachingPostOrderDeepestFirst)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestAttachmentListener oListener(oGraph, oLog);
    // These nodes and objects live on the stack, but a node's destructor deletes the children and
    // objects it still holds. Each test with stack nodes must therefore unlink them before it
    // ends.
    qCTestNode oA(oLog, "A"), oB(oLog, "B");
    qCTestObject oa1(oLog, "a1"), oa2(oLog, "a2"), ob(oLog, "b");
    oA.AttachObject(oa2);
    oA.AttachObject(oa1);                   // newest first: a1, a2
    oB.AttachObject(ob);
    oA.AttachChild(oB);
    oLog.Clear();
    oGraph.GrabRootNode().AttachChild(oA);
    // For each node the order is the node's hook, then its objects, then its children. For each
    // object its own hook runs before the graph's signal reaches the listener.
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"A:added", "a1:attachedToGraph", "a1:attached",
                                                         "a2:attachedToGraph", "a2:attached", "B:added",
                                                         "b:attachedToGraph", "b:attached"}));
    EXPECT_TRUE(oA.IsVisibleInGraph() && oB.IsVisibleInGraph());
    EXPECT_EQ(oB.GetSceneGraph(), &oGraph);
    EXPECT_TRUE(oa1.IsRenderable() && ob.IsRenderable());
    for (bool b : oListener.m_vbListedWhenSignalled)
        EXPECT_FALSE(b);                    // the signal fires before the cache's add

    oListener.m_vbListedWhenSignalled.clear();
    oLog.Clear();
    oGraph.GrabRootNode().DetachChild(oA);
    // B's subtree is finished before A's objects start. Per object the order is reversed against
    // attaching: the graph's signal comes first, then the object's hook. The objects still go in
    // list order, a1 before a2.
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"b:detached", "b:detachingFromGraph", "B:removing",
                                                         "a1:detached", "a1:detachingFromGraph", "a2:detached",
                                                         "a2:detachingFromGraph", "A:removing"}));
    for (bool b : oListener.m_vbListedWhenSignalled)
        EXPECT_TRUE(b);                     // ... and before the cache's remove
    for (qI3dGraphNode* p : {static_cast<qI3dGraphNode*>(&oA), static_cast<qI3dGraphNode*>(&oB)})
    {
        EXPECT_FALSE(p->IsVisibleInGraph());
        EXPECT_EQ(p->GetSceneGraph(), nullptr);
    }
    EXPECT_FALSE(oa1.IsRenderable() || ob.IsRenderable());
    EXPECT_EQ(oA.GetParent(), nullptr);
    EXPECT_EQ(oGraph.GetRenderCache().GetList(0).GetLength(), 0u);
    EXPECT_EQ(oGraph.GetRenderCache().GetList(5).GetLength(), 0u);
    // Detaching A from the root left B linked below A and the objects on their nodes, so these
    // links are undone one by one.
    oA.DetachChild(oB);
    oA.DetachAllObject();
    oB.DetachAllObject();
}

TEST(qI3dGraphNode, AMoveInsideOneGraphReportsNothingAndFollowsTheNewParentsVisibility)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestAttachmentListener oListener(oGraph, oLog);
    qCTestNode oShown(oLog, "Shown"), oHidden(oLog, "Hidden"), oMoved(oLog, "Moved");
    qCTestObject oObject(oLog, "o");
    oMoved.AttachObject(oObject);
    qI3dGraphNode& roRoot = oGraph.GrabRootNode();
    roRoot.AttachChild(oShown);
    roRoot.AttachChild(oHidden);
    oHidden.SetVisible(false);
    oShown.AttachChild(oMoved);
    // Clears the dirty flags, so that the check after the move shows the move itself raised one.
    oGraph.ForceUpdateAllNodes();
    ASSERT_TRUE(oObject.IsRenderable());
    oLog.Clear();

    // Both parents share a graph, so only _RecomputeVisibilityRec runs: the moved node loses its
    // visible-in-graph flag, and its object moves to another cache list without any attach or
    // detach signal.
    ASSERT_TRUE(oHidden.ReattachChild(oMoved));
    EXPECT_TRUE(oLog.m_vEntries.empty());   // no attach, detach or graph notifications
    EXPECT_TRUE(oMoved.IsWorldDirty());
    EXPECT_EQ(oMoved.GetParent(), &oHidden);
    EXPECT_FALSE(oMoved.IsVisibleInGraph());
    EXPECT_FALSE(oObject.IsRenderable());
    qCSceneGraphRenderCache const& roCache = oGraph.GetRenderCache();
    EXPECT_EQ(roCache.GetList(5).GetFirst(), &oObject);   // no longer drawn

    // Moving back takes the same path in the other direction and restores the renderable mark.
    ASSERT_TRUE(oShown.ReattachChild(oMoved));
    EXPECT_TRUE(oMoved.IsVisibleInGraph());
    EXPECT_EQ(roCache.GetRenderableList(5884).GetFirst(), &oObject);

    // Between graphs: detached from the first, attached to the second.
    qCSceneGraph oOther;
    oLog.Clear();
    ASSERT_TRUE(oOther.GrabRootNode().ReattachChild(oMoved));
    // There is no "o:attached" at the end because the listener watches only the first graph; the
    // object's own hook still logs its arrival in the second.
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"o:detached", "o:detachingFromGraph", "Moved:removing",
                                                         "Moved:added", "o:attachedToGraph"}));
    EXPECT_EQ(oMoved.GetSceneGraph(), &oOther);
    EXPECT_EQ(oOther.GetRenderCache().GetRenderableList(5884).GetFirst(), &oObject);
    oOther.GrabRootNode().DetachChild(oMoved);
    oMoved.DetachAllObject();
    // Recursion is not needed: the moved node has left, so neither remaining child has children of
    // its own.
    roRoot.DetachAllChildren(false);
}

TEST(qI3dGraphNode, RefusedCallsChangeNothing)
{
    qSTestSceneLog oLog;
    qCTestNode oA(oLog, "A"), oB(oLog, "B"), oC(oLog, "C");
    qCTestObject oObject(oLog, "o");
    oA.AttachChild(oB);
    oB.AttachChild(oC);
    oA.AttachObject(oObject);
    // The calls run while the array is being built, so all refusals have happened before the loop
    // looks at the results.
    struct qSCase
    {
        char const* m_szName;
        bool m_bDone;
    } const aCases[] = {
        {"a node with a parent", oC.AttachChild(oB)},
        {"an ancestor (cycle)", oC.AttachChild(oA) || oB.ReattachChild(oA)},
        {"itself", oA.AttachChild(oA) || oA.ReattachChild(oA)},
        {"an object attached elsewhere", oC.AttachObject(oObject) != nullptr},
    };
    for (qSCase const& r : aCases)
        EXPECT_FALSE(r.m_bDone) << r.m_szName;
    // The links must be exactly those made at the start: A holds B and the object, B holds C, and
    // C holds nothing.
    EXPECT_EQ(oA.GetParent(), nullptr);
    EXPECT_EQ(oB.GetParent(), &oA);
    EXPECT_EQ(oC.GetParent(), &oB);
    EXPECT_EQ(oA.m_oChildren.GetLength(), 1u);
    EXPECT_EQ(oB.m_oChildren.GetLength(), 1u);
    EXPECT_EQ(oC.m_oChildren.GetLength(), 0u);
    EXPECT_EQ(oObject.GetNode(), &oA);
    EXPECT_EQ(oC.m_oObjects.GetLength(), 0u);
    EXPECT_FALSE(oA.DetachFromParent());
    // The recursive form also cuts C from B, which a plain detach from A would leave linked.
    oA.DetachAllChildren(true);
    EXPECT_EQ(oB.m_oChildren.GetLength(), 0u);
    oA.DetachAllObject();
}

TEST(qI3dGraphNode, DestroyingANodeReportsEverythingBeforeAnyMemoryGoes)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestAttachmentListener oListener(oGraph, oLog);
    qCTestNode* const pA = new qCTestNode(oLog, "A");
    qCTestNode* const pB = new qCTestNode(oLog, "B");
    qCTestNode* const pC = new qCTestNode(oLog, "C");
    pA->AttachChild(*pB);
    pB->AttachChild(*pC);
    // Nothing keeps a pointer to these objects: the nodes delete them, so they have to come from
    // new.
    pA->AttachObject(*new qCTestObject(oLog, "a"));
    pC->AttachObject(*new qCTestObject(oLog, "c"));
    oGraph.GrabRootNode().AttachChild(*pA);
    oLog.Clear();
    // A is deleted while attached, so its destructor takes down the subtree and then unlinks A
    // from the root.
    delete pA;
    std::vector<std::string> const& v = oLog.m_vEntries;
    // A is not in this list. Its own detach happens in the base destructor, where virtual calls no
    // longer reach the hooks of qCTestNode.
    for (char const* sz : {"B", "C"})
        EXPECT_TRUE(_q3dIsBefore(v, std::string(sz) + ":removing", std::string(sz) + ":destroyed")) << sz;
    for (char const* sz : {"a", "c"})
        EXPECT_TRUE(_q3dIsBefore(v, std::string(sz) + ":detached", std::string(sz) + ":destroyed")) << sz;
    // Object c is detached and deleted while C is being dismantled, which is finished before B
    // itself is detached. The order holds per item: each is reported before its own deletion, not
    // all of them before the first one.
    EXPECT_TRUE(_q3dIsBefore(v, "c:detached", "B:removing"));   // deepest first
    EXPECT_EQ(oGraph.GrabRootNode().m_oChildren.GetLength(), 0u);
    EXPECT_EQ(oGraph.GetRenderCache().GetList(0).GetLength(), 0u);
    EXPECT_EQ(oGraph.GetRenderCache().GetList(5).GetLength(), 0u);
}

TEST(qI3dGraphNode, ShowingAndHidingFollowTheParentsAndTheChildrensOwnFlags)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestNode oP(oLog, "P"), oN(oLog, "N"), oK(oLog, "K"), oOff(oLog, "Off"), oUnder(oLog, "Under");
    qCTestObject oObjN(oLog, "n"), oObjK(oLog, "k"), oObjUnder(oLog, "u");
    qCTestObject oInvalid(oLog, "bad");
    // Inverted bounds keep this object from being renderable even on a visible node, so it shows
    // that visibility alone is not enough.
    oInvalid.InvertLocalBounds();
    oN.AttachObject(oObjN);
    oN.AttachObject(oInvalid);
    oK.AttachObject(oObjK);
    oUnder.AttachObject(oObjUnder);
    oN.AttachChild(oK);
    oN.AttachChild(oOff);
    oOff.AttachChild(oUnder);
    // Off is hidden before it joins the graph, so Under starts with its own flag set below a
    // hidden parent.
    oOff.SetVisible(false);
    oP.AttachChild(oN);
    oGraph.GrabRootNode().AttachChild(oP);
    qCSceneGraphRenderCache const& roCache = oGraph.GetRenderCache();

    oP.SetVisible(false);
    // Hiding P has already cleared N's visible-in-graph flag, so this call changes nothing further
    // down.
    oN.SetVisible(false);                   // under an invisible parent: only its own flag
    EXPECT_FALSE(oN.IsVisible());
    EXPECT_FALSE(oK.IsVisibleInGraph());
    oN.SetVisible(true);
    EXPECT_FALSE(oN.IsVisibleInGraph());    // the parent is still hidden
    EXPECT_FALSE(oObjN.IsRenderable());
    EXPECT_EQ(roCache.GetList(0).GetLength(), 0u);

    // P's parent is the visible root, so the walk goes through N to K and stops at Off, whose own
    // flag is clear.
    oP.SetVisible(true);                    // the whole visible subtree comes back
    EXPECT_TRUE(oN.IsVisibleInGraph() && oK.IsVisibleInGraph());
    EXPECT_FALSE(oOff.IsVisibleInGraph());
    EXPECT_FALSE(oUnder.IsVisibleInGraph());   // its own flag is set, its parent's is not
    EXPECT_TRUE(oObjN.IsRenderable() && oObjK.IsRenderable());
    EXPECT_FALSE(oObjUnder.IsRenderable() || oInvalid.IsRenderable());
    EXPECT_EQ(roCache.GetList(0).GetLength(), 2u);   // n and k, each listed once
    EXPECT_EQ(roCache.GetList(5).GetLength(), 2u);   // bad and u

    oN.SetVisible(false);
    EXPECT_FALSE(oK.IsVisibleInGraph());
    EXPECT_EQ(roCache.GetList(0).GetLength(), 0u);
    // All four objects are now in this list: n and k joined bad and u when N was hidden.
    EXPECT_EQ(roCache.GetList(5).GetLength(), 4u);
    oGraph.GrabRootNode().DetachChild(oP);
    for (qI3dGraphNode* p : std::initializer_list<qI3dGraphNode*>{&oP, &oN, &oK, &oOff, &oUnder})
    {
        // The loop visits every node, so the non-recursive detach is enough to unlink the whole
        // tree.
        p->DetachAllObject();
        p->DetachAllChildren(false);
    }
}

TEST(qI3dGraphNode, WorldTransformsComposeLocalThenParent)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestNode oA(oLog, "A"), oB(oLog, "B");
    qCMatrix3dGraphNode oM;
    oGraph.GrabRootNode().AttachChild(oA);
    oA.AttachChild(oB);
    oB.AttachChild(oM);
    struct qSCase
    {
        qCQuaternion m_qA;
        qCVec3 m_vScaleA, m_vA, m_vB;
        float m_fMx;
    } const aCases[] = {
        {qCQuaternion(), qCVec3(1.0f), qCVec3(3.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f), 2.0f},
        {qCQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f), qCVec3(1.0f), qCVec3(3.0f, 0.0f, 0.0f),
         qCVec3(1.0f, 0.0f, 0.0f), 0.5f},
        {qCQuaternion(0.0f, 0.0f, 0.38268343f, 0.92387953f), qCVec3(2.0f, 1.0f, 0.5f), qCVec3(-1.0f, 4.0f, 2.0f),
         qCVec3(0.5f, -2.0f, 3.0f), -1.0f},
    };
    qCVec3 const vPoint(0.25f, -0.5f, 1.5f);
    for (qSCase const& r : aCases)
    {
        // Rotation and scale are written straight into the fields, past the setters, so the dirty
        // flag has to be raised by hand. SetTranslation would not raise it for an unchanged
        // vector.
        oA.m_qRotation = r.m_qA;
        oA.m_vScale = r.m_vScaleA;
        oA.SetWorldDirty();
        oA.SetTranslation(r.m_vA);
        oB.SetTranslation(r.m_vB);
        qCMatrix4 mLocal;
        mLocal.m_af[3][0] = r.m_fMx;
        oM.SetLocalTransform(mLocal);
        oGraph.StepRun(qSTime());
        qCMatrix4 mA;
        mA.SetOrientation(r.m_qA, r.m_vScaleA);
        mA.m_af[3][0] = r.m_vA.m_fX;
        mA.m_af[3][1] = r.m_vA.m_fY;
        mA.m_af[3][2] = r.m_vA.m_fZ;
        // Rebuilds the chain by hand, innermost first. B has only a translation, so it is a plain
        // addition: in the first case M moves the point to (2.25, -0.5, 1.5) and B to (2.25, 0.5,
        // 1.5), and then A's matrix is applied.
        qCVec3 const vExpected = mA.TransformPoint(r.m_vB + mLocal.TransformPoint(vPoint));
        qCVec3 const vGot = oM.GetWorldTransform().TransformPoint(vPoint);
        EXPECT_NEAR(vGot.m_fX, vExpected.m_fX, 1e-5f);
        EXPECT_NEAR(vGot.m_fY, vExpected.m_fY, 1e-5f);
        EXPECT_NEAR(vGot.m_fZ, vExpected.m_fZ, 1e-5f);
    }
    // The nodes are unlinked from the bottom up, so that no destructor finds a stack node among
    // its children.
    oB.DetachChild(oM);
    oA.DetachChild(oB);
    oGraph.GrabRootNode().DetachChild(oA);
}

TEST(qI3dGraphNode, DirtinessDecidesWhatTheStepAndAForcedUpdateRecompute)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestNode oA(oLog, "A"), oB(oLog, "B"), oC(oLog, "C"), oD(oLog, "D");
    qI3dGraphNode& roRoot = oGraph.GrabRootNode();
    EXPECT_TRUE(roRoot.IsWorldDirty());     // until a forced update
    roRoot.AttachChild(oA);
    oA.AttachChild(oB);
    oB.AttachChild(oC);
    roRoot.AttachChild(oD);
    oGraph.StepRun(qSTime());
    EXPECT_TRUE(roRoot.IsWorldDirty());     // the walk never touches the root

    // An equal translation leaves the flag clear; any changed component sets it.
    oB.SetTranslation(qCVec3(0.0f));
    EXPECT_FALSE(oB.IsWorldDirty());
    // Each vector differs from the one before in a single component, x, then y, then z, so every
    // comparison in SetTranslation has to detect a change by itself.
    for (qCVec3 const& v : {qCVec3(1, 0, 0), qCVec3(1, 1, 0), qCVec3(1, 1, 1)})
    {
        oB.SetTranslation(v);
        EXPECT_TRUE(oB.IsWorldDirty());
        // Clears the flag again; without this the next round would pass on a leftover one.
        oB._UpdateWorldTransform();
    }

    oB.SetWorldDirty();
    oLog.Clear();
    oGraph.StepRun(qSTime());
    // C is clean but lies below B, so it is recomputed with it. A and D are neither dirty nor
    // below B and stay out.
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"B:compute", "C:compute"}));

    // The root's first forced update reaches every node, even clean ones.
    oLog.Clear();
    oGraph.ForceUpdateNode(oD);
    EXPECT_FALSE(roRoot.IsWorldDirty());
    // D was attached last and so comes first. The root is not a test node and logs nothing.
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"D:compute", "A:compute", "B:compute", "C:compute"}));

    // Forced: dirty ancestors first, then the node and every descendant.
    oA.SetWorldDirty();
    oC.SetWorldDirty();
    oLog.Clear();
    // The call climbs to the root, finds A dirty and recomputes A, B and C in one pass. C is clean
    // when its own turn comes, so it is computed once and the answer is false.
    EXPECT_FALSE(oC.ForceUpdateWorldTransformRec());   // A's update took C along
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"A:compute", "B:compute", "C:compute"}));
    oB.SetWorldDirty();
    oLog.Clear();
    EXPECT_TRUE(oB.ForceUpdateWorldTransformRec());
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"B:compute", "C:compute"}));
    oLog.Clear();
    // The whole chain up to the root is clean, so nothing is computed.
    EXPECT_FALSE(oC.ForceUpdateWorldTransformRec());
    EXPECT_TRUE(oLog.m_vEntries.empty());
    // The recursive form frees B and C from their parents too, not only the root's direct children
    // A and D.
    roRoot.DetachAllChildren(true);
}

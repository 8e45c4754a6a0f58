// Animated nodes: the skeleton and names read from a file with its stream,
// the blend hierarchy and auto-played animation at post-load, the clock and
// its wrap, poses against a double-precision reference (play, the three
// blends), the animated sphere and the view, and bone children.
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"

namespace
{
// Both sides are compared as reference matrices, four rows of three, with an absolute tolerance of
// 1e-5. The label carries the case name, because many cases share this one function.
void ExpectAnimRef(LwMatrix const& a_Got, kgl::SAnimRef const& a_Want, std::string const& a_sWhat)
{
    kgl::SAnimRef const got = kgl::AnimRefOf(a_Got);
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // EXPECT rather than ASSERT, so one wrong matrix lists every entry that differs
            // instead of stopping at the first.
            EXPECT_NEAR(got.m[i][j], a_Want.m[i][j], 1e-5) << a_sWhat << " [" << i << "][" << j << "]";
        }
    }
}

// A started module with its file systems over a folder of the test's, the
// main camera's planes made, and animations of the test skeleton in the
// animation manager's list: 0 a 2 s walk, 1 a 3 s run, 2 a 0.5 s wave.
struct SAnimatedScene
{
    // Test assertions that return early cannot be used in a constructor, so the result of opening
    // is kept in m_bOpen for a test to assert on.
    SAnimatedScene()
    {
        m_bOpen = OpenLwFileSystem();
        // The folder's path is given a closing slash here, so that a bare file name such as
        // NODE.KWN can follow it directly.
        w.m_World.m_Files.SetDataPath((m_Dir.m_path.string() + "/").c_str());
        w.m_Graphic.Update(nullptr);
        CAnimationManager* pManager = w.m_World.m_pPages->GetAnimationManager();
        // The first argument is the duration in seconds. The second and third come back as the
        // first two values of the reference poses below: {20, 0, t} is the walk at t, {-15, 30, t}
        // the run and {40, -10, t} the wave. Change one here and the expected poses must change
        // with it.
        pManager->m_ppAnimations = new CAnimation*[3]{kgl::MakeTestSkeletonAnimation(2.0f, 20.0f, 0.0f),
                                                      kgl::MakeTestSkeletonAnimation(3.0f, -15.0f, 30.0f, 2.0f),
                                                      kgl::MakeTestSkeletonAnimation(0.5f, 40.0f, -10.0f)};
        // Must match the array above. The first test relies on 3 being the first index beyond the
        // list.
        pManager->m_u32Count = 3;
    }
    // The body runs before any member is destroyed, so the file systems close while the module and
    // its folder still exist.
    ~SAnimatedScene() { CloseLwFileSystem(); }
    CAnimation* Animation(uint32_t a_u32Index) { return w.m_World.m_pPages->GetAnimationManager()->GetAnimation(a_u32Index); }

    // The node's record written to a file of that name and read back into a_rNode.
    int Load(CAnimatedNode& a_rNode, kgl::SAnimatedNodeData const& a_Data, bool a_bPostLoad = true)
    {
        // Each call writes the same file name again, so a test can load several nodes, or one node
        // twice, from different data.
        IKFile* pFile = Open("NODE.KWN", IKFile::eOpenWrite);
        if (!pFile || !kgl::WriteTestAnimatedNode(pFile, a_Data))
        {
            // -1 marks a file that could not be made. Callers expect exactly 1, so it fails their
            // assertion just as a refused load does.
            return -1;
        }
        // Closed before it is opened again for reading, so the reader starts at the beginning of a
        // finished record.
        w.m_World.m_Files.CloseFile(pFile);
        pFile = Open("NODE.KWN", IKFile::eOpenRead);
        int iLoaded = a_rNode.Load(pFile, eSerializationLevel);
        w.m_World.m_Files.CloseFile(pFile);
        if (iLoaded == 1 && a_bPostLoad)
        {
            // Runs only after Load answered 1, as it resolves what Load read: the animation index
            // becomes a pointer and the blend flag a hierarchy. The value returned is then that of
            // the post-load.
            iLoaded = a_rNode.PostLoad(eSerializationLevel);
        }
        return iLoaded;
    }
    IKFile* Open(char const* a_szName, IKFile::EOpenFlags a_eFlags)
    {
        return w.m_World.m_Files.OpenFile(a_szName, a_eFlags, CFileIOManager::eFileDisk, CFileIOManager::ePathData,
                                          true, -1, nullptr);
    }
    // The node a distance along the camera's view (negative: behind it).
    void Place(CSGLeaf& a_rLeaf, float a_fAhead)
    {
        // Read from the live camera at each call, so the placement holds wherever the camera
        // stands. With 10 the node is ten units down the view axis and passes the view test; with
        // -20 it is behind the camera and fails it.
        LwMatrix const& mCamera = *LwFrameGetLTM(LwCameraGetFrame(g_spLwCamera));
        CMatrix34 mPlace;
        mPlace.right.x = mPlace.up.y = mPlace.at.z = 1.0f;
        // The rotation part is the identity, so the matrix can be declared orthonormal. A scale
        // added here would make that flag untrue.
        mPlace.flags = lwMATRIXTYPEORTHONORMAL;
        mPlace.pos = {mCamera.pos.x + mCamera.at.x * a_fAhead, mCamera.pos.y + mCamera.at.y * a_fAhead,
                      mCamera.pos.z + mCamera.at.z * a_fAhead};
        a_rLeaf.SetLocalMatrix(&mPlace);
        // Forced, so the world matrix is already right when the next update tests the sphere
        // against the view.
        a_rLeaf.UpdateSceneGraph(true);
    }
    // a_dWeight is the share of a_To: 1 gives a_To alone, which is why callers without a blend
    // pass an empty a_From, and 0 gives a_From alone.
    void ExpectPose(CAnimatedNode const& a_Node, kgl::SAnimRefPose const& a_To, kgl::SAnimRefPose const& a_From,
                    double a_dWeight, std::string const& a_sWhat)
    {
        std::vector<kgl::SAnimRef> const bones = kgl::AnimRefBones(a_To, a_From, a_dWeight);
        // The test skeleton has three bones. The matrix is dereferenced unchecked, so the node
        // must have its skeleton loaded before this is called.
        for (unsigned b = 0; b < 3; ++b)
        {
            ExpectAnimRef(*a_Node.GetNodeRelativeBoneMatrix(b), bones[b], a_sWhat + " bone " + std::to_string(b));
        }
    }

    // Members are destroyed in reverse order: the folder first, then the module.
    kgl::CGraphicWorld w;
    LtTestDir m_Dir;
    bool m_bOpen = false;
};

// Set together with an animation index in the record, it makes the node leave post-load with that
// animation as its next one.
constexpr uint32_t c_u32Auto = CSGLeaf::eFlagAutoUpdatable;
// Has an effect only on a node that also has a skeleton; the bare node at the end of the first
// test shows the other case.
constexpr uint32_t c_u32Blend = CAnimatedNode::eFlagHasBlendHierarchy;
}  // namespace

TEST(CAnimatedNodeTest, TheSkeletonAndNamesLoadUnderTheNodesFrameAndPostLoadMakesTheBlendHierarchy)
{
    SAnimatedScene s;
    ASSERT_TRUE(s.m_bOpen);
    // Counted after the scene is built, so the comparison at the end of the block covers only what
    // the node allocated and not the module or the three animations.
    size_t const uLive = LwTestMemory::s_Live.size();
    {
        // The inner block ends the node's life before the live allocations are counted again, so
        // its destructor is covered as well as Destroy.
        CAnimatedNode node;
        kgl::SAnimatedNodeData data;
        data.m_u32Flags = c_u32Auto | c_u32Blend;
        data.m_u32Animation = 1;
        // The middle name is longer than a slot on purpose. The short one after it shows that the
        // cut name did not spill into the next slot.
        data.m_Names = {"root", std::string(40, 'x'), "b"};
        ASSERT_EQ(s.Load(node, data), 1);
        ASSERT_NE(node.m_pHierarchyFrame, nullptr);
        EXPECT_EQ(node.m_pFrame->firstChild, node.m_pHierarchyFrame) << "the node frame's first child";
        // A shared root shows that the skeleton was properly linked into the node's frame tree,
        // not merely pointed at.
        EXPECT_EQ(node.m_pHierarchyFrame->root, node.m_pFrame->root);
        ASSERT_NE(node.m_pHierarchy, nullptr);
        EXPECT_EQ(node.m_pHierarchy, LpHAnimFrameGetHierarchy(node.m_pHierarchyFrame));
        EXPECT_EQ(node.GetNbBones(), 3u);
        // 34-byte slots: a 40-character name keeps 33; the array grew to count + 1.
        EXPECT_EQ(node.m_ui32NbBoneNames, 3u);
        // The capacity starts at 1 and three names are read, giving 3 + 1 = 4.
        EXPECT_EQ(node.m_ui32BoneNamesCapacity, 4u);
        EXPECT_STREQ(node.m_pBoneNames, "root");
        EXPECT_EQ(std::string(node.m_pBoneNames + 34), std::string(33, 'x'));
        EXPECT_STREQ(node.GetBoneName(2), "b");
        EXPECT_EQ(node.GetBoneName(3), nullptr);
        ASSERT_NE(node.m_pBlendHierarchy, nullptr);
        // Compared whole rather than masked, so any additional flag on the blend hierarchy fails
        // too.
        EXPECT_EQ(node.m_pBlendHierarchy->flags, LwInt32(hAnimHierarchyLocalSpace));
        EXPECT_EQ(node.m_pBlendHierarchy->interpolator->maxInterpolatedSize, 48);
        EXPECT_EQ(node.m_pNextAnimation, s.Animation(1));
        // Loaded again (a stream read once more): the skeleton kept, the bytes after it read right.
        LpHAnimHierarchy* pKept = node.m_pHierarchy;
        data.m_Names = {"again"};
        // The record still contains a skeleton, which must be read past even though the node keeps
        // its own. If it were not, the name expected below would be read from the wrong bytes.
        ASSERT_EQ(s.Load(node, data), 1);
        EXPECT_EQ(node.m_pHierarchy, pKept);
        EXPECT_EQ(node.m_pFrame->firstChild, node.m_pHierarchyFrame);
        EXPECT_EQ(node.m_pHierarchyFrame->nextSibling, nullptr) << "no second skeleton under the node";
        EXPECT_STREQ(node.GetBoneName(0), "again");
        node.Destroy();
        EXPECT_EQ(node.m_pHierarchy, nullptr);
        EXPECT_EQ(node.m_pBlendHierarchy, nullptr);
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << "the skeleton's frames and both hierarchies went";

    // The index: none, another beyond the list; without 0x080 no blend hierarchy.
    for (uint32_t u32Index : {0xFFFFFFFFu, 3u, 77u})
    {
        // 0xFFFFFFFF is the value for no animation, 3 is the first index past the list and 77 is
        // well beyond it. All three load successfully and simply leave nothing to play.
        CAnimatedNode node;
        kgl::SAnimatedNodeData data;
        data.m_u32Flags = c_u32Auto;
        data.m_u32Animation = u32Index;
        ASSERT_EQ(s.Load(node, data), 1);
        EXPECT_EQ(node.m_pNextAnimation, nullptr) << u32Index;
        EXPECT_EQ(node.m_pBlendHierarchy, nullptr);
        node.Destroy();
    }
    // No skeleton: 0x080 makes no blend hierarchy, nothing is posed.
    CAnimatedNode bare;
    kgl::SAnimatedNodeData data;
    data.m_u32Flags = c_u32Blend;
    // A count of 0 means that no frame list follows in the stream, and the load still succeeds.
    data.m_i32Bones = 0;
    data.m_Names = {};
    ASSERT_EQ(s.Load(bare, data), 1);
    EXPECT_EQ(bare.m_pHierarchy, nullptr);
    EXPECT_EQ(bare.m_pBlendHierarchy, nullptr);
    EXPECT_EQ(bare.GetNbBones(), 0u);
    EXPECT_EQ(bare.GetNodeRelativeBoneMatrix(0), nullptr);
    // Neither a playing animation nor a blend hierarchy exists here, so the call must fall back to
    // setting the next animation and leave the kind at 0.
    bare.BlendNextAnimation(s.Animation(0), CAnimatedNode::eBlendFromPrevious, 0.5f, 0.0f);
    EXPECT_EQ(bare.GetBlendingKind(), 0u);
    bare.Destroy();
}

TEST(CAnimatedNodeTest, ASavedSkeletonReadsBackAndStaysUnderItsNode)
{
    SAnimatedScene s;
    CAnimatedNode node;
    ASSERT_EQ(s.Load(node, kgl::SAnimatedNodeData()), 1);
    IKFile* pFile = s.Open("SKELETON.KWN", IKFile::eOpenWrite);
    ASSERT_NE(pFile, nullptr);
    EXPECT_TRUE(CAnimatedNode::SaveHierarchy(pFile, node.m_pHierarchyFrame, node.m_pHierarchy));
    // Written straight after the first skeleton in the same file, so the two reads below must come
    // in the same order and the first must stop exactly at its own end.
    EXPECT_TRUE(CAnimatedNode::SaveHierarchy(pFile, nullptr, nullptr));  // none: a count of 0
    s.w.m_World.m_Files.CloseFile(pFile);
    // The node's frame must be the parent again, or saving a node would leave its skeleton cut off
    // from it.
    EXPECT_EQ(LwFrameGetParent(node.m_pHierarchyFrame), node.m_pFrame) << "attached again after the write";

    pFile = s.Open("SKELETON.KWN", IKFile::eOpenRead);
    LwFrame* pRoot = nullptr;
    LpHAnimHierarchy* pHierarchy = nullptr;
    // Without a parent the root that is read stands alone, so the test owns it and destroys it
    // below.
    ASSERT_TRUE(CAnimatedNode::LoadHierarchy(pFile, nullptr, pRoot, pHierarchy));
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(LwFrameGetParent(pRoot), nullptr);
    ASSERT_NE(pHierarchy, nullptr);
    EXPECT_EQ(pHierarchy->nodeCount, 3);
    EXPECT_EQ(pHierarchy->nodes[1].id, kgl::c_aiTestBoneIds[1]);
    // Counts the whole tree on both sides, so a frame lost or doubled on the way through the file
    // shows up.
    EXPECT_EQ(LwFrameCount(pRoot), LwFrameCount(node.m_pHierarchyFrame));
    LwFrame* pNone = nullptr;
    LpHAnimHierarchy* pNoHierarchy = nullptr;
    // The count of 0 written above reads back as success with no root. False is kept for bad data,
    // so a caller must check the pointer as well as the result.
    EXPECT_TRUE(CAnimatedNode::LoadHierarchy(pFile, nullptr, pNone, pNoHierarchy));
    EXPECT_EQ(pNone, nullptr);
    s.w.m_World.m_Files.CloseFile(pFile);
    CAnimatedNode::DestroyHierarchy(pHierarchy, pRoot);
    node.Destroy();
}

TEST(CAnimatedNodeTest, TheClockAdvancesWrapsAndHoldsAsItsFlagsSay)
{
    SAnimatedScene s;
    CAnimatedNode node;
    kgl::SAnimatedNodeData data;
    data.m_u32Flags = c_u32Auto;
    ASSERT_EQ(s.Load(node, data), 1);
    // In front of the camera, because a node out of view would not be posed and the pose checks
    // below would fail.
    s.Place(node, 10.0f);
    // No animation: duration 1, a 1000-radius sphere at the origin.
    EXPECT_EQ(node.GetCurrentAnimDuration(), 1.0f);
    LwSphere sphere;
    // The answer is false, yet the sphere is still filled in, so a caller that ignores the result
    // gets a very large sphere rather than stale values.
    EXPECT_FALSE(node.GetAnimationBoundingSphere(&sphere, 0));
    EXPECT_EQ(sphere.radius, 1000.0f);
    EXPECT_EQ(sphere.center.x, 0.0f);

    // A start time and the animation time expected from it on the 2 s walk.
    struct Case
    {
        float m_fTime;
        float m_fAnimTime;
    };
    kgl::CTestAnimClock still;
    // 5.5 has passed two whole turns, 5.5 - 2 * 2 = 1.5. Exactly 2.0 stays 2.0, since only a time
    // beyond the duration wraps. 1.25 is untouched, and 4.0 is beyond the duration and lands on 0.
    for (Case c : {Case{5.5f, 1.5f}, Case{2.0f, 2.0f}, Case{1.25f, 1.25f}, Case{4.0f, 0.0f}})
    {
        node.SetNextAnimation(s.Animation(0), c.m_fTime);
        node.UpdateAndExtract(nullptr, &still);
        EXPECT_FLOAT_EQ(node.m_fAnimTime, c.m_fAnimTime) << c.m_fTime;
        EXPECT_EQ(node.m_fTime, c.m_fTime) << "never wrapped itself";
        s.ExpectPose(node, {20, 0, c.m_fAnimTime}, {}, 1.0, "at " + std::to_string(c.m_fTime));
    }

    CSGLeaf child;
    // The child's frame stamp will show whether an update got as far as the node's children.
    node.AttachChild(&child);
    // A quarter second is exact in binary, so the sums below can be compared for equality.
    kgl::CTestAnimClock clock(0.25f);
    node.SetNextAnimation(s.Animation(0), 1.0f);
    node.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(node.m_fTime, 1.25f);
    node.m_ui32Flags |= CSGLeaf::eFlagClockHeld;
    node.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(node.m_fTime, 1.25f) << "held";
    // Each hold is lifted before the next is tried, so every check has a single cause for the
    // clock standing still.
    node.m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagClockHeld);
    clock.m_i32State = IKTime::ePaused;
    node.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(node.m_fTime, 1.25f) << "paused";
    clock.m_i32State = IKTime::eRunning;
    g_ui16ThisRenderFrame = 9;
    // Set back to 0 because the earlier updates may have stamped it; only then does a 0 after the
    // hidden frame prove that the child was not reached.
    child.m_ui16LastRenderFrame = 0;
    node.m_ui32Flags |= CSGLeaf::eFlagHidden;
    node.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(node.m_fTime, 1.25f) << "hidden";
    EXPECT_EQ(child.m_ui16LastRenderFrame, 0) << "its children not reached";
    node.m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
    node.UpdateAndExtract(nullptr, &clock);
    // One step from 1.25. The time that passed while held, paused and hidden is not made up
    // afterwards.
    EXPECT_EQ(node.m_fTime, 1.5f);
    EXPECT_EQ(child.m_ui16LastRenderFrame, 9);
    // The frame number is a global shared by all tests, so it is put back to 1.
    g_ui16ThisRenderFrame = 1;
    node.DetachChild(&child);
    node.Destroy();
}

TEST(CAnimatedNodeTest, BlendsPoseAsTheReferenceSays)
{
    SAnimatedScene s;
    CAnimatedNode node;
    kgl::SAnimatedNodeData data;
    data.m_u32Flags = c_u32Auto | c_u32Blend;
    ASSERT_EQ(s.Load(node, data), 1);
    s.Place(node, 10.0f);
    kgl::CTestAnimClock clock(0.0f);

    // Without a current animation no blend starts: the walk is simply next.
    node.BlendNextAnimation(s.Animation(0), CAnimatedNode::eBlendFromPrevious, 0.5f, 0.5f);
    EXPECT_EQ(node.GetBlendingKind(), 0u);
    // This update makes the walk the current animation, which the blend below needs in order to
    // start.
    node.UpdateAndExtract(nullptr, &clock);
    s.ExpectPose(node, {20, 0, 0.5}, {}, 1.0, "walk");

    // Kind 2 from the walk (which keeps playing) into the run, over 0.5 s.
    node.BlendNextAnimation(s.Animation(1), CAnimatedNode::eBlendFromPrevious, 0.5f, 0.0f);
    EXPECT_EQ(node.GetBlendingKind(), 2u);
    // The weight is blend time over duration: 0.2 / 0.5 = 0.4 after one step and 0.4 / 0.5 = 0.8
    // after two. The walk goes on from 0.5 meanwhile, to 0.7 and then 0.9.
    clock.SetDelta(0.2f);
    node.UpdateAndExtract(nullptr, &clock);  // run at 0.2, walk at 0.7, weight 0.4
    s.ExpectPose(node, {-15, 30, 0.2}, {20, 0, 0.7}, 0.4, "kind 2 at 0.2 s");
    node.UpdateAndExtract(nullptr, &clock);
    s.ExpectPose(node, {-15, 30, 0.4}, {20, 0, 0.9}, 0.8, "kind 2 at 0.4 s");
    clock.SetDelta(0.1f);
    // At exactly the duration the weight is 1 and the blend is still running. The end is tested
    // with a strict comparison, so clearing the kind takes one more frame.
    node.UpdateAndExtract(nullptr, &clock);  // 0.5: not past the duration yet
    EXPECT_EQ(node.GetBlendingKind(), 2u);
    s.ExpectPose(node, {-15, 30, 0.5}, {20, 0, 1.0}, 1.0, "kind 2 at 0.5 s");
    node.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(node.GetBlendingKind(), 0u) << "past the duration the kind clears";
    EXPECT_EQ(node.m_pBlendHierarchy->interpolator->activeAnim, nullptr) << "the old animation dropped";
    // The step that would have reached 0.6 ends the blend, and the stored blend time stays at its
    // last value.
    EXPECT_FLOAT_EQ(node.m_fBlendTime, 0.5f);
    s.ExpectPose(node, {-15, 30, 0.6}, {}, 1.0, "run alone");

    // Kind 1 from the pose frozen now (run at 0.6) into the wave.
    node.BlendNextAnimation(s.Animation(2), CAnimatedNode::eBlendFromFrozenPose, 1.0f, 0.0f);
    // The wave moves to 0.25 and its weight to 0.25 / 1.0. The run must stay at 0.6; if it kept
    // playing, as in kind 2, it would be at 0.85 and the pose would not match.
    clock.SetDelta(0.25f);
    node.UpdateAndExtract(nullptr, &clock);  // wave at 0.25, weight 0.25
    s.ExpectPose(node, {40, -10, 0.25}, {-15, 30, 0.6}, 0.25, "kind 1");

    // Kind 3: weight 0 poses b at its time (the blend hierarchy), 1 poses a at its own.
    clock.SetDelta(0.0f);
    // The weight is the share of the first animation, so 0.3 mixes 30% of the walk at 1.5 with 70%
    // of the run at 2.25. With a zero step, the times compared are the ones passed in.
    for (float fWeight : {0.0f, 1.0f, 0.3f})
    {
        node.BlendAnimationsManual(s.Animation(0), s.Animation(1), 1.5f, 2.25f, fWeight);
        EXPECT_EQ(node.GetBlendingKind(), 3u);
        node.UpdateAndExtract(nullptr, &clock);
        s.ExpectPose(node, {20, 0, 1.5}, {-15, 30, 2.25}, fWeight, "manual " + std::to_string(fWeight));
    }
    node.SetNextAnimation(s.Animation(0), 0.0f);
    // Starting a plain animation also ends a manual blend, which has no duration that could end
    // it.
    EXPECT_EQ(node.GetBlendingKind(), 0u);

    // Kinds 1 and 2 need the blend hierarchy: without one none starts.
    CAnimatedNode plain;
    // Without the blend flag, post-load makes no second hierarchy.
    data.m_u32Flags = 0;
    ASSERT_EQ(s.Load(plain, data), 1);
    s.Place(plain, 10.0f);
    plain.SetNextAnimation(s.Animation(0), 0.5f);
    // Makes the walk current, so that the missing blend hierarchy is the only thing left to
    // prevent the blend.
    plain.UpdateAndExtract(nullptr, &clock);
    plain.BlendNextAnimation(s.Animation(1), CAnimatedNode::eBlendFromFrozenPose, 0.5f, 0.0f);
    EXPECT_EQ(plain.GetBlendingKind(), 0u);
    EXPECT_EQ(plain.m_pNextAnimation, s.Animation(1));
    plain.Destroy();
    node.Destroy();
}

TEST(CAnimatedNodeTest, SpheresMergeIntoTheFirstTheSecondOrOneHoldingBoth)
{
    struct Case
    {
        // m_First is the sphere merged into, m_Second the one added and m_Merged the expected
        // result.
        LwSphere m_First;
        LwSphere m_Second;
        LwSphere m_Merged;
    };
    // Where neither holds the other, the radius is (distance + both radii) / 2: (1 + 1 + 1) / 2 =
    // 1.5 here and (4 + 1 + 1) / 2 = 3 in the last case. Containment means distance plus the
    // smaller radius fits in the larger, as 1 + 1 in 3. The fourth pair coincides, with a distance
    // of 0, and must come back unchanged.
    for (Case c : {Case{{{0, 0, 0}, 1}, {{1, 0, 0}, 1}, {{0.5f, 0, 0}, 1.5f}},
                   Case{{{0, 0, 0}, 3}, {{1, 0, 0}, 1}, {{0, 0, 0}, 3}},
                   Case{{{0, 0, 1}, 1}, {{0, 0, 0}, 4}, {{0, 0, 0}, 4}},
                   Case{{{2, 0, 0}, 1}, {{2, 0, 0}, 1}, {{2, 0, 0}, 1}},
                   Case{{{0, 0, 0}, 1}, {{0, 4, 0}, 1}, {{0, 2, 0}, 3}}})
    {
        // A copy, because the merge writes its result into its first argument.
        LwSphere merged = c.m_First;
        KMergeSpheres(merged, c.m_Second);
        EXPECT_FLOAT_EQ(merged.radius, c.m_Merged.radius);
        EXPECT_FLOAT_EQ(merged.center.x, c.m_Merged.center.x);
        EXPECT_FLOAT_EQ(merged.center.y, c.m_Merged.center.y);
        EXPECT_FLOAT_EQ(merged.center.z, c.m_Merged.center.z);
    }
}

TEST(CAnimatedNodeTest, OutOfViewTheSkeletonIsPosedOnlyWithFlag0x400AndNothingIsExtracted)
{
    SAnimatedScene s;
    for (bool bAlways : {false, true})
    {
        CAnimatedNode node;
        kgl::SAnimatedNodeData data;
        data.m_u32Flags = bAlways ? uint32_t(CAnimatedNode::eFlagPoseOutOfView) : 0u;
        ASSERT_EQ(s.Load(node, data), 1);
        s.Place(node, -20.0f);
        CGeometry geometry;
        geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pGeometry = LpTestGeometrySmall();
        LpAtomicSetGeometry(geometry.m_pAtomic, pGeometry, 0);
        // Gives up the test's own hold on the geometry; the atomic goes on using it until it is
        // destroyed below.
        LpGeometryDestroy(pGeometry);
        node.AttachGeometry(&geometry);
        // Copied by value, so a write to the atomic's sphere during the update would show as a
        // difference.
        LwSphere const before = geometry.m_pAtomic->boundingSphere;
        CSGLeaf onBone;
        node.AttachToBone(1, &onBone);
        // A turn of its own keeps the leaf's matrix from being the identity, which would hide a
        // missing factor in the product checked below.
        onBone.LocalRotate(CVector3(0.0f, 0.0f, 1.0f), 30.0f);

        node.SetNextAnimation(s.Animation(0), 1.0f);
        g_ui16ThisRenderFrame = 21;
        node.UpdateAndExtract(nullptr, nullptr);
        // Stays 0 in both runs: flag 0x400 gets the skeleton posed but does not make the node
        // count as rendered.
        EXPECT_EQ(node.m_ui16LastRenderFrame, 0) << bAlways;
        EXPECT_EQ(geometry.m_pAtomic->boundingSphere.radius, before.radius) << "its atomics' spheres untouched";
        // The interpolator gets an animation only when the skeleton is posed, so a null here
        // stands for not posed.
        LwMatrix const* pBone = node.m_pHierarchy->interpolator->activeAnim ? node.GetNodeRelativeBoneMatrix(1) : nullptr;
        EXPECT_EQ(pBone != nullptr, bAlways) << "posed only with 0x400";
        // The world matrix is local * bone * node once posed. Without a pose the bone factor drops
        // out and the leaf hangs from the node itself.
        kgl::SAnimRef const mOn = kgl::AnimRefMul(kgl::AnimRefOf(onBone.LocalMatrix()),
                                                  bAlways ? kgl::AnimRefMul(kgl::AnimRefOf(*pBone),
                                                                            kgl::AnimRefOf(node.WorldMatrix()))
                                                          : kgl::AnimRefOf(node.WorldMatrix()));
        ExpectAnimRef(onBone.WorldMatrix(), mOn, bAlways ? "on its bone" : "on the node");
        EXPECT_EQ(onBone.m_ui16LastRenderFrame, 21) << "bone children are extracted either way";
        g_ui16ThisRenderFrame = 1;
        node.DetachChild(&onBone);
        // The geometry is a local of the test, so the node lets go of it before it is destroyed.
        node.DetachAllGeometries();
        geometry.Destroy();
        node.Destroy();
    }
}

TEST(CAnimatedNodeTest, BoneChildrenListByBoneFollowTheirBonesAndReport)
{
    SAnimatedScene s;
    CAnimatedNode node;
    kgl::SAnimatedNodeData data;
    ASSERT_EQ(s.Load(node, data), 1);
    s.Place(node, 10.0f);
    // Turns the node off the world axes, so that factors multiplied in the wrong order give a
    // visibly different matrix.
    node.LocalRotate(CVector3(1.0f, 0.5f, 0.0f), 25.0f);
    node.UpdateSceneGraph(true);
    CSGLeaf first, second, third, plain, hidden;
    CSGBranch holder;
    CSGLeaf below;
    s.w.m_Host.m_Names = {{&node, "node"}, {&first, "first"}, {&second, "second"}, {&third, "third"},
                          {&plain, "plain"}, {&hidden, "hidden"}, {&holder, "holder"}};
    // Take also empties the list of reports, so each check below sees only what happened since the
    // last one.
    s.w.m_Host.Take();
    node.AttachToBone(5, &first);
    node.AttachToBone(5, &second);
    node.AttachToBone(2, &third);
    std::vector<CSGLeaf*> listed;
    for (CSGLeaf* p = node.m_pFirstBoneChild; p; p = p->m_pNext)
    {
        listed.push_back(p);
    }
    // Second finds first on bone 5 and goes in behind it. Third finds nobody on bone 2 and goes to
    // the front. The list is therefore grouped by bone but not sorted by number: bone 2 leads
    // because it came last.
    EXPECT_EQ(listed, (std::vector<CSGLeaf*>{&third, &first, &second}));
    EXPECT_EQ(s.w.m_Host.Take(), (std::vector<std::string>{"attach node first 5", "attach node second 5",
                                                           "attach node third 2"}));
    // With no frame link the library cannot carry a bone child along, so the node has to write its
    // world matrix itself.
    EXPECT_EQ(LwFrameGetParent(first.m_pFrame), nullptr) << "a bone child's frame is linked to none";
    // Hot spots: the ordinary children first, then the bone children, sharing max.
    node.AttachChild(&plain);
    plain.m_ui32Flags |= CSGLeaf::eFlagHotSpot;
    second.m_ui32Flags |= CSGLeaf::eFlagHotSpot;
    third.m_ui32Flags |= CSGLeaf::eFlagHotSpot;
    CSGLeaf* apSpots[3] = {};
    // Three leaves are marked but only two fit: plain takes the first place, third the other, and
    // second, last in the list, is left out.
    EXPECT_EQ(node.GetHotSpots(apSpots, 2), 2u);
    EXPECT_EQ(apSpots[0], &plain);
    EXPECT_EQ(apSpots[1], &third);
    s.w.m_Host.Take();
    // The same call serves both kinds of child: first comes off its bone, plain off the ordinary
    // list.
    node.DetachChild(&first);
    node.DetachChild(&plain);
    // 255 is the index of a leaf that hangs from no bone.
    EXPECT_EQ(first.m_ui8BoneIndex, 255);
    EXPECT_EQ(first.m_pParent, nullptr);
    EXPECT_EQ(third.m_pNext, &second);
    EXPECT_EQ(s.w.m_Host.Take(), (std::vector<std::string>{"detach node first", "detach node plain"}));
    node.DetachChild(&second);
    node.DetachChild(&third);

    // Placement on bones 1 and 2 (1 twice, sharing one product); bone 5 is beyond the skeleton.
    node.AttachToBone(1, &first);
    node.AttachToBone(1, &second);
    node.AttachToBone(2, &holder);
    node.AttachToBone(5, &third);
    node.AttachToBone(2, &hidden);
    holder.AttachChild(&below);
    hidden.m_ui32Flags |= CSGLeaf::eFlagHidden;
    for (CSGLeaf* p : {&first, &second, static_cast<CSGLeaf*>(&holder), &third, &hidden, &below})
    {
        p->LocalRotate(CVector3(0.0f, 0.3f, 1.0f), 17.0f);
        // Uneven scale together with a turn makes the order of the product matter in every
        // comparison that follows.
        p->LocalScale(1.0f, 1.5f, 1.0f);
    }
    // Not marked by its own change: only a placement would write its world matrix.
    hidden.m_pFrame->object.internalFlags &= LwUInt8(~0x05);
    // A marker value that no placement here would produce, so finding it afterwards proves that
    // the matrix was not written.
    hidden.WorldMatrix().pos.x = 12345.0f;
    // Before the first pose the world update hangs a bone child from the node.
    node.ChildWorldMatrixUpdate(&first);
    ExpectAnimRef(first.WorldMatrix(),
                  kgl::AnimRefMul(kgl::AnimRefOf(first.LocalMatrix()), kgl::AnimRefOf(node.WorldMatrix())),
                  "not posed yet");
    node.SetNextAnimation(s.Animation(0), 0.75f);
    g_ui16ThisRenderFrame = 31;
    node.UpdateAndExtract(nullptr, nullptr);
    kgl::SAnimRef const mNode = kgl::AnimRefOf(node.WorldMatrix());
    for (CSGLeaf* p : {&first, &second, static_cast<CSGLeaf*>(&holder)})
    {
        // Bone times node is the part shared by all leaves on one bone; each leaf's local matrix
        // is then multiplied in front of it.
        kgl::SAnimRef const mBracket =
            kgl::AnimRefMul(kgl::AnimRefOf(*node.GetNodeRelativeBoneMatrix(p->m_ui8BoneIndex)), mNode);
        ExpectAnimRef(p->WorldMatrix(), kgl::AnimRefMul(kgl::AnimRefOf(p->LocalMatrix()), mBracket),
                      std::string("on bone ") + std::to_string(p->m_ui8BoneIndex));
    }
    ExpectAnimRef(third.WorldMatrix(), kgl::AnimRefMul(kgl::AnimRefOf(third.LocalMatrix()), mNode),
                  "a bone the skeleton lacks: on the node");
    ExpectAnimRef(below.WorldMatrix(),
                  kgl::AnimRefMul(kgl::AnimRefOf(below.LocalMatrix()), kgl::AnimRefOf(holder.WorldMatrix())),
                  "below a bone child, through the library");
    EXPECT_EQ(hidden.WorldMatrix().pos.x, 12345.0f) << "a hidden bone child is not placed";
    EXPECT_EQ(holder.m_pFrame->object.internalFlags & 0x04, 0);
    EXPECT_EQ(first.m_ui16LastRenderFrame, 31);
    EXPECT_EQ(hidden.m_ui16LastRenderFrame, 0) << "reached, but hidden";
    // The world update after a pose goes through the bone.
    first.WorldMatrix().pos.x = 0.0f;
    // Gives the node the stamp of the current frame, so that it counts as rendered in it when the
    // child's matrix is worked out again.
    node.m_ui16LastRenderFrame = 31;
    node.ChildWorldMatrixUpdate(&first);
    ExpectAnimRef(first.WorldMatrix(),
                  kgl::AnimRefMul(kgl::AnimRefOf(first.LocalMatrix()),
                                  kgl::AnimRefMul(kgl::AnimRefOf(*node.GetNodeRelativeBoneMatrix(1)), mNode)),
                  "posed");
    // The tree's own world update (a leaf composing through its parent's bone) agrees.
    second.WorldMatrix().pos.x = 0.0f;
    // Not forced, and called after spoiling second's position, so the right matrix below can only
    // come from this update.
    node.UpdateSceneGraph(false);
    ExpectAnimRef(second.WorldMatrix(),
                  kgl::AnimRefMul(kgl::AnimRefOf(second.LocalMatrix()),
                                  kgl::AnimRefMul(kgl::AnimRefOf(*node.GetNodeRelativeBoneMatrix(1)), mNode)),
                  "through UpdateSceneGraph");
    g_ui16ThisRenderFrame = 1;
    // The leaves are locals declared after the node and are destroyed before it, so they must be
    // off its list first.
    for (CSGLeaf* p : {&first, &second, static_cast<CSGLeaf*>(&holder), &third, &hidden})
    {
        node.DetachChild(p);
    }
    holder.DetachChild(&below);
    node.Destroy();
}

TEST(CAnimatedNodeTest, ALeafHungOnABoneIsFirstTakenOffItsFormerParentAndACycleIsRefused)
{
    struct SCase
    {
        char const* m_szName;
        // Plain function pointers are enough because the lambdas capture nothing. Null means the
        // leaf starts without a parent.
        void (*m_pBefore)(CAnimatedNode&, CSGBranch&, CSGLeaf&);  // where the leaf hangs before
        bool m_bLeafIsHolder;  // the branch above the node is hung: refused
        // The whole bone list expected at the end, each entry a name and its bone number.
        std::vector<std::string> m_Bones;
        // Only the reports made by the tested calls. A refusal makes none, so the last case
        // expects an empty list.
        std::vector<std::string> m_Reports;
    };
    std::vector<SCase> const cases = {
        {"again on the same bone", [](CAnimatedNode& n, CSGBranch&, CSGLeaf& l) { n.AttachToBone(1, &l); }, false,
         {"other 1", "leaf 1"}, {"detach node leaf", "attach node leaf 1"}},
        {"from another bone", [](CAnimatedNode& n, CSGBranch&, CSGLeaf& l) { n.AttachToBone(2, &l); }, false,
         {"other 1", "leaf 1"}, {"detach node leaf", "attach node leaf 1"}},
        {"from the node itself", [](CAnimatedNode& n, CSGBranch&, CSGLeaf& l) { n.AttachChild(&l); }, false,
         {"other 1", "leaf 1"}, {"detach node leaf", "attach node leaf 1"}},
        {"from another branch", [](CAnimatedNode&, CSGBranch& h, CSGLeaf& l) { h.AttachChild(&l); }, false,
         {"other 1", "leaf 1"}, {"detach holder leaf", "attach node leaf 1"}},
        {"the branch holding the node", nullptr, true, {"other 1"}, {}},
    };
    // In the first four cases the leaf ends behind other, wherever it hung before, since it is
    // taken off completely and then put in again after the first child on bone 1.
    for (SCase const& c : cases)
    {
        SAnimatedScene s;
        CAnimatedNode node;
        kgl::SAnimatedNodeData data;
        ASSERT_EQ(s.Load(node, data), 1);
        CSGBranch holder;
        CSGLeaf leaf, other;
        // Puts the node below holder, so hanging holder on one of the node's bones would close a
        // loop.
        holder.AttachChild(&node);
        node.AttachToBone(1, &other);
        if (c.m_pBefore)
        {
            c.m_pBefore(node, holder, leaf);
        }
        s.w.m_Host.m_Names = {{&node, "node"}, {&holder, "holder"}, {&leaf, "leaf"}, {&other, "other"}};
        // Drops the reports of the set-up, which would otherwise mix with those of the tested
        // call.
        s.w.m_Host.Take();
        CSGLeaf* pHung = c.m_bLeafIsHolder ? static_cast<CSGLeaf*>(&holder) : &leaf;
        node.AttachToBone(1, pHung);
        // Tried in every case. As a refusal it must add nothing to the list or the reports, so the
        // expectations take no account of it.
        node.AttachToBone(1, &node);  // under itself: refused
        std::vector<std::string> bones;
        // A leaf linked in twice could make the list run in a circle; the limit turns that into a
        // failed comparison instead of a test that never ends.
        int iGuard = 0;
        for (CSGLeaf* p = node.m_pFirstBoneChild; p && iGuard < 10; p = p->m_pNext, ++iGuard)
        {
            bones.push_back(s.w.m_Host.m_Names[p] + " " + std::to_string(p->m_ui8BoneIndex));
        }
        EXPECT_EQ(bones, c.m_Bones) << c.m_szName;
        EXPECT_EQ(s.w.m_Host.Take(), c.m_Reports) << c.m_szName;
        EXPECT_EQ(node.m_pParent, &holder) << c.m_szName;
        // Matters most when the leaf was an ordinary child of the node: it must have left that
        // list and not stand in both.
        EXPECT_EQ(node.m_pFirstChild, nullptr) << c.m_szName;
        EXPECT_EQ(holder.m_pFirstChild, &node) << c.m_szName;
        EXPECT_EQ(node.m_pNext, nullptr) << c.m_szName;
        if (!c.m_bLeafIsHolder)
        {
            // Coming from an ordinary parent, the leaf's frame was linked to that parent's, and
            // the move to a bone must undo the link.
            EXPECT_EQ(LwFrameGetParent(leaf.m_pFrame), nullptr) << c.m_szName;
            node.DetachChild(&leaf);
        }
        node.DetachChild(&other);
        // The node leaves holder before it is destroyed, so holder is not left with a child that
        // has already been torn down.
        holder.DetachChild(&node);
        node.Destroy();
    }
}

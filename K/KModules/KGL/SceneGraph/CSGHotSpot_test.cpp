// Hot spots: their world place relative to the node or its posed bone,
// attachment to the node or a bone (reported), their file form; zone nodes:
// shown only while the camera movable stands in a zone.
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "K/KCore/CMultiGeometryBasic.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CZoneNode.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"

namespace
{
// A started module over a folder of the test's, one walk animation, and an
// animated node of three bones loaded from the test writer, placed at (3, 0, 0).
struct SHotSpotScene
{
    SHotSpotScene()
    {
        // Kept in a member because a constructor cannot hold a fatal gtest assertion; a test that
        // depends on it asserts it.
        m_bOpen = OpenLwFileSystem();
        w.m_World.m_Files.SetDataPath((m_Dir.m_path.string() + "/").c_str());
        w.m_Graphic.Update(nullptr);
        CAnimationManager* pManager = w.m_World.m_pPages->GetAnimationManager();
        // A table of one entry, so that Pose finds the walk at index 0.
        pManager->m_ppAnimations = new CAnimation*[1]{kgl::MakeTestSkeletonAnimation(2.0f, 20.0f, 0.0f)};
        pManager->m_u32Count = 1;
    }
    ~SHotSpotScene()
    {
        // Emptied by hand while the file system is still open: the node is a member, so its own
        // destructor runs only after this body.
        node.DetachAllGeometries();
        node.Destroy();
        CloseLwFileSystem();
        // The frame number is a global that outlives the scene, so the 21, 22 or 30 set by a test
        // must not leak into the next. It goes back to 1 and not 0, the stamp of a leaf never
        // extracted.
        g_ui16ThisRenderFrame = 1;
    }
    // Writes a node record to disk and reads it back through the real load path. Answers 1 only
    // when both Load and PostLoad do, and -1 when the record could not be written.
    int LoadNode(uint32_t a_u32Flags)
    {
        kgl::SAnimatedNodeData data;
        data.m_u32Flags = a_u32Flags;
        IKFile* pFile = Open(IKFile::eOpenWrite);
        if (!pFile || !kgl::WriteTestAnimatedNode(pFile, data))
        {
            return -1;
        }
        // Closed before the same name is opened for reading, so that the whole record is on disk
        // by then.
        w.m_World.m_Files.CloseFile(pFile);
        pFile = Open(IKFile::eOpenRead);
        int iLoaded = node.Load(pFile, eSerializationLevel);
        w.m_World.m_Files.CloseFile(pFile);
        // PostLoad runs only after a good Load; otherwise the result of Load is passed on.
        iLoaded = iLoaded == 1 ? node.PostLoad(eSerializationLevel) : iLoaded;
        CMatrix34 m;
        m.right.x = m.up.y = m.at.z = 1.0f;
        m.flags = lwMATRIXTYPEORTHONORMAL;
        m.pos = {3.0f, 0.0f, 0.0f};
        node.SetLocalMatrix(&m);
        // Forced, so that the world matrix holds (3, 0, 0) even in the cases that never pose the
        // node.
        node.UpdateSceneGraph(true);
        return iLoaded;
    }
    IKFile* Open(IKFile::EOpenFlags a_eFlags)
    {
        return w.m_World.m_Files.OpenFile("HOTSPOT.KWN", a_eFlags, CFileIOManager::eFileDisk,
                                          CFileIOManager::ePathData, true, -1, nullptr);
    }
    // Poses the node this frame (stamped unless out of view without 0x400).
    void Pose()
    {
        node.SetNextAnimation(w.m_World.m_pPages->GetAnimationManager()->GetAnimation(0), 1.0f);
        // Set before the update, which stamps the node with this number. The tests then ask at 22
        // or 30, so 21 always reads as an earlier frame.
        g_ui16ThisRenderFrame = 21;
        node.UpdateAndExtract(nullptr, nullptr);
    }

    kgl::CGraphicWorld w;
    LtTestDir m_Dir;
    bool m_bOpen = false;
    // Declared last and so destroyed first, while the world it was loaded in still exists.
    CAnimatedNode node;
};

void ExpectNear(CVector3 const& a_vGot, CVector3 const& a_vWant, std::string const& a_sWhat)
{
    EXPECT_NEAR(a_vGot.x, a_vWant.x, 1e-5) << a_sWhat;
    EXPECT_NEAR(a_vGot.y, a_vWant.y, 1e-5) << a_sWhat;
    EXPECT_NEAR(a_vGot.z, a_vWant.z, 1e-5) << a_sWhat;
}

// Builds the expected points from a bare matrix, without going through the hot spot under test.
CVector3 HotSpotThrough(LwMatrix const& a_m, CVector3 const& a_v)
{
    CVector3 vOut;
    CMatrix34(a_m).TransformPoints(&vOut, &a_v, 1);
    return vOut;
}
}  // namespace

TEST(CSGHotSpotTest, KindOfAndAPlainNodeAtTheOrigin)
{
    kgl::CGraphicWorld w;
    CSGHotSpot spot;
    // The class id times 64 plus the type: 173 × 64 + 12 = 11084.
    EXPECT_EQ(CSGHotSpot::c_uIdent, 11084u);
    EXPECT_TRUE(spot.IsKindOfClass(11084) && spot.IsKindOfClass(12));
    // 587 is 9 × 64 + 11, the branch: a hot spot refers to a node but is not one.
    EXPECT_FALSE(spot.IsKindOfClass(587));
    // Starts away from the expected answer, so an output left untouched would fail the comparison
    // further down.
    CVector3 vOut(9.0f, 9.0f, 9.0f);
    CSGLeaf leaf;
    EXPECT_FALSE(spot.ComputeHotSpotWorldPosition(vOut)) << "no node";
    EXPECT_FALSE(spot.AttachToHotSpot(&leaf));
    EXPECT_EQ(leaf.m_pParent, nullptr);
    EXPECT_TRUE(w.m_Host.Take().empty()) << "nothing attached";
    CNode node;
    node.UpdateSceneGraph(true);
    spot.m_pNode = &node;
    spot.m_v3Offset = CVector3(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(spot.ComputeHotSpotWorldPosition(vOut));
    ExpectNear(vOut, CVector3(0.0f, 1.0f, 0.0f), "identity at the origin");
    spot.m_ui8BoneIndex = 4;  // a plain node has no bones: the node itself
    ASSERT_TRUE(spot.ComputeHotSpotWorldPosition(vOut));
    ExpectNear(vOut, CVector3(0.0f, 1.0f, 0.0f), "bone of a plain node");
    spot.ClearHotSpot();
    EXPECT_FALSE(spot.IsValid());
    EXPECT_FALSE(spot.DetachFromHotSpot(&leaf));
}

TEST(CSGHotSpotTest, ABoneCountsOnlyWhenTheNodeWasPosedOrPosesOutOfView)
{
    struct SCase
    {
        char const* m_szCase;
        uint32_t m_u32Flags;
        bool m_bPose;
        uint8_t m_u8Bone;
        bool m_bOnBone;
        bool m_bNextFrame = false;  // asked a frame later, 0x400 cleared
    };
    // No case asks on the frame of its stamp: a posed node carries 21 and the question comes at 22
    // or 30. The pose flag alone therefore decides whether an existing bone counts, and the last
    // case shows that the flag does not help a bone the skeleton lacks.
    SCase const aCases[] = {
        {"bone 1, never posed", 0, false, 1, false},
        {"bone 1, posed last frame, 0x400 cleared", CAnimatedNode::eFlagPoseOutOfView, true, 1, false, true},
        {"bone 1, posed out of view with 0x400", CAnimatedNode::eFlagPoseOutOfView, true, 1, true},
        {"bone 1, 0x400 but stale stamp", CAnimatedNode::eFlagPoseOutOfView, false, 1, true},
        {"bone 4 of 3, posed", CAnimatedNode::eFlagPoseOutOfView, true, 4, false},
    };
    for (SCase const& c : aCases)
    {
        // A new scene for each case, so that no pose, stamp or flag carries over.
        SHotSpotScene s;
        ASSERT_TRUE(s.m_bOpen);
        ASSERT_EQ(s.LoadNode(c.m_u32Flags), 1) << c.m_szCase;
        if (c.m_bPose)
        {
            s.Pose();
        }
        if (c.m_bNextFrame)
        {
            // Cleared only after the pose, because the flag is what gets a node out of view posed
            // and stamped. What remains is a real pose with a stamp one frame old.
            s.node.m_ui32Flags &= ~uint32_t(CAnimatedNode::eFlagPoseOutOfView);
            g_ui16ThisRenderFrame = 22;
        }
        else
        {
            g_ui16ThisRenderFrame = 30;
        }
        CSGHotSpot spot;
        spot.m_pNode = &s.node;
        spot.m_ui8BoneIndex = c.m_u8Bone;
        spot.m_v3Offset = CVector3(0.5f, 1.0f, -2.0f);
        CVector3 vGot;
        ASSERT_TRUE(spot.ComputeHotSpotWorldPosition(vGot));
        // Asserted non-null only in the branches that use it, since a case may ask for a bone the
        // node does not have.
        LwMatrix const* pBone = s.node.GetNodeRelativeBoneMatrix(c.m_u8Bone);
        // The node alone is the expected base unless the case says the bone counts.
        CVector3 vWant = HotSpotThrough(s.node.WorldMatrix(), spot.m_v3Offset);
        if (c.m_bOnBone)
        {
            ASSERT_NE(pBone, nullptr) << c.m_szCase;
            CMatrix34 mBase;
            // Bone first, then world, as in BaseMatrix; the other order would turn the node's
            // position by the bone.
            mBase.MultiplyMatrix(CMatrix34(*pBone), CMatrix34(s.node.WorldMatrix()));
            vWant = HotSpotThrough(mBase, spot.m_v3Offset);
            CVector3 const vNode = HotSpotThrough(s.node.WorldMatrix(), spot.m_v3Offset);
            // Guards against an empty proof: if the bone left the point where the node puts it,
            // the comparison could not tell the two bases apart. Only posed cases are held to it,
            // as an unposed bone may well move nothing.
            float const fMoved =
                std::fabs(vWant.x - vNode.x) + std::fabs(vWant.y - vNode.y) + std::fabs(vWant.z - vNode.z);
            EXPECT_TRUE(!c.m_bPose || fMoved > 1e-3f)
                << "the bone moves the point: " << c.m_szCase;
        }
        ExpectNear(vGot, vWant, c.m_szCase);
        if (c.m_bNextFrame)
        {
            ASSERT_NE(pBone, nullptr);
            CMatrix34 mBone;
            mBone.MultiplyMatrix(CMatrix34(*pBone), CMatrix34(s.node.WorldMatrix()));
            CVector3 const vOnBone = HotSpotThrough(mBone, spot.m_v3Offset);
            // The margin of 1e-3 is a hundred times the tolerance of ExpectNear, so a point on the
            // bone could not have passed as the node's.
            EXPECT_GT(std::fabs(vOnBone.x - vGot.x) + std::fabs(vOnBone.y - vGot.y) + std::fabs(vOnBone.z - vGot.z),
                      1e-3f)
                << "the posed bone is ignored";
        }
        CMatrix34 mWorld;
        ASSERT_TRUE(spot.ComputeHotSpotWorldMatrix(&mWorld));
        // The local matrix has the offset as its position, so the product's position must match
        // the transformed offset whatever the orientation is.
        ExpectNear(CVector3(mWorld.pos), vWant, std::string(c.m_szCase) + ", matrix");
    }
}

TEST(CSGHotSpotTest, AttachingHangsTheLeafOnTheNodeOrTheBoneWithTheHotSpotFrame)
{
    SHotSpotScene s;
    // The node is never posed here: attaching to a bone needs no pose.
    ASSERT_EQ(s.LoadNode(0), 1);
    CSGLeaf onNode, onBone;
    s.w.m_Host.m_Names = {{&s.node, "node"}, {&onNode, "plain"}, {&onBone, "boned"}};
    // Empties the host's record, so that only the reports of the two attaches are compared below.
    s.w.m_Host.Take();
    CSGHotSpot spot;
    spot.m_pNode = &s.node;
    spot.m_v3Offset = CVector3(1.0f, 2.0f, 3.0f);
    spot.m_qOrientation = CQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f);  // 90 degrees about y
    ASSERT_TRUE(spot.AttachToHotSpot(&onNode));
    // The same hot spot moves to the last of the three bones; the leaf already attached stays
    // where it was hung.
    spot.m_ui8BoneIndex = 2;
    ASSERT_TRUE(spot.AttachToHotSpot(&onBone));
    EXPECT_EQ(s.w.m_Host.Take(), (std::vector<std::string>{"attach node plain 255", "attach node boned 2"}));
    EXPECT_EQ(onNode.m_pParent, &s.node);
    EXPECT_EQ(s.node.m_pFirstBoneChild, &onBone);
    LwMatrix const& m = onBone.LocalMatrix();
    ExpectNear(CVector3(m.pos), spot.m_v3Offset, "offset");
    // A quarter turn about y carries z onto x and x onto minus z. A transposed rotation would give
    // (-1, 0, 0) here and (0, 0, 1) on the next line, so both the angle and its direction are
    // checked.
    ExpectNear(CVector3(m.at), CVector3(1.0f, 0.0f, 0.0f), "rotated at");
    ExpectNear(CVector3(m.right), CVector3(0.0f, 0.0f, -1.0f), "rotated right");
    ASSERT_TRUE(spot.DetachFromHotSpot(&onBone));
    EXPECT_EQ(s.node.m_pFirstBoneChild, nullptr) << "off the bone list";
    EXPECT_EQ(s.w.m_Host.Take(), (std::vector<std::string>{"detach node boned"}));
    spot.m_ui8BoneIndex = CSGHotSpot::c_u8NoBone;
    ASSERT_TRUE(spot.DetachFromHotSpot(&onNode));
    EXPECT_EQ(onNode.m_pParent, nullptr);
}

TEST(CSGHotSpotTest, LoadSaveLoadKeepsTheFields)
{
    kgl::CGraphicWorld w;
    CSGHotSpot first;
    first.m_ui8BoneIndex = 7;
    first.m_v3Offset = CVector3(1.0f, -2.0f, 3.5f);
    // Not of unit length (the squares add up to 0.95), so the byte comparison below would also
    // show a load or save that normalises it.
    first.m_qOrientation = CQuaternion(0.1f, 0.2f, 0.3f, 0.9f);
    kwn::Bytes const bytes =
        kgl::FxWrite([&](IKFile* f) { return first.Save(f, eSerializationLevel) == 1; });
    // 37 bytes: the node handle, the bone, three floats of offset and four of orientation, with no
    // padding after the single bone byte.
    EXPECT_EQ(bytes.size(), 8u + 1 + 12 + 16);
    CSGHotSpot second;
    ASSERT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return second.Load(f, eSerializationLevel); }), 1);
    // Saving the loaded copy and comparing bytes covers all the fields at once.
    EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return second.Save(f, eSerializationLevel) == 1; }), bytes);
    EXPECT_EQ(second.m_qOrientation.realPart, 0.9f);
    EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return second.Save(f, eSerializationGame) == 1; }), kwn::Bytes())
        << "other types write nothing";
    kwn::Bytes cut = bytes;
    // One byte short: the last read wants the 16 bytes of the orientation and finds 15, so the
    // whole load must fail although the earlier fields were read.
    cut.pop_back();
    CSGHotSpot third;
    EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* f) { return third.Load(f, eSerializationLevel); }), 0);
    EXPECT_FALSE(third.IsValid());
}

// A round trip cannot notice two fields swapped alike in Save and Load; a record laid out by hand
// pins each one to its place.
TEST(CSGHotSpotTest, AHandWrittenRecordLoadsEachFieldInItsPlace)
{
    kgl::CGraphicWorld w;
    kwn::Bytes bytes(8, 0);  // the node: a raw null handle, the file has no loading manager
    // Appends the object's memory as it stands, so the values are in the machine's own byte order.
    auto Put = [&](void const* a_p, size_t a_u) {
        auto const* pBytes = static_cast<uint8_t const*>(a_p);
        bytes.insert(bytes.end(), pBytes, pBytes + a_u);
    };
    uint8_t const u8Bone = 7;
    float const afFields[7] = {1.0f, -2.0f, 3.5f, 0.1f, 0.2f, 0.3f, 0.9f};  // offset, then x, y, z, w
    Put(&u8Bone, 1);
    // Seven floats, 28 bytes: the first three fill the offset, the other four the orientation.
    Put(afFields, sizeof afFields);
    CSGHotSpot spot;
    ASSERT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return spot.Load(f, eSerializationLevel); }), 1);
    EXPECT_EQ(spot.m_pNode, nullptr);
    EXPECT_EQ(spot.m_ui8BoneIndex, 7);
    EXPECT_EQ(spot.m_v3Offset.x, 1.0f);
    EXPECT_EQ(spot.m_v3Offset.y, -2.0f);
    EXPECT_EQ(spot.m_v3Offset.z, 3.5f);
    EXPECT_EQ(spot.m_qOrientation.imaginaryPart.x, 0.1f);
    EXPECT_EQ(spot.m_qOrientation.imaginaryPart.y, 0.2f);
    EXPECT_EQ(spot.m_qOrientation.imaginaryPart.z, 0.3f);
    EXPECT_EQ(spot.m_qOrientation.realPart, 0.9f);
}

TEST(CSGHotSpotTest, ABoneTheSkeletonDoesNotHaveYetStillHangsTheLeafOnThatBone)
{
    SHotSpotScene s;
    ASSERT_EQ(s.LoadNode(0), 1);
    // Guards the premise, so that bone 9 lies beyond the skeleton even if the test node gains a
    // few bones.
    ASSERT_LT(s.node.GetNbBones(), 9u);
    CSGLeaf far;
    s.w.m_Host.m_Names = {{&s.node, "node"}, {&far, "far"}};
    s.w.m_Host.Take();
    CSGHotSpot spot;
    spot.m_pNode = &s.node;
    spot.m_ui8BoneIndex = 9;
    ASSERT_TRUE(spot.AttachToHotSpot(&far));
    EXPECT_EQ(s.w.m_Host.Take(), (std::vector<std::string>{"attach node far 9"}));
    EXPECT_EQ(s.node.m_pFirstBoneChild, &far);
    EXPECT_EQ(s.node.m_pFirstChild, nullptr);
    // The number is kept as asked and not turned into 255, so the leaf can follow the bone once
    // the node has a skeleton with it.
    EXPECT_EQ(far.m_ui8BoneIndex, 9);
    ASSERT_TRUE(spot.DetachFromHotSpot(&far));
    EXPECT_EQ(s.node.m_pFirstBoneChild, nullptr);
}

namespace
{
void ZoneBox(CMultiGeometryBasic& a_rZone, CVector3 const& a_vMin, CVector3 const& a_vMax)
{
    a_rZone.m_ui8Kind = CMultiGeometryBasic::eKindBox;
    a_rZone.m_uGeometry.m_oBox.m_vMin = a_vMin;
    a_rZone.m_uGeometry.m_oBox.m_vMax = a_vMax;
}
}  // namespace

TEST(CZoneNodeTest, TheCameraInAZoneShowsTheNode)
{
    kgl::CGraphicWorld w;
    ASSERT_NE(g_spCameraMovable, nullptr);
    CZoneNode node;
    // 2187 is 34 × 64 + 11 and 203 is 3 × 64 + 11; 587 is the branch.
    EXPECT_TRUE(node.IsKindOfClass(2187) && node.IsKindOfClass(203) && node.IsKindOfClass(587));
    CMultiGeometryBasic box, sphere, quad;
    ZoneBox(box, CVector3(0.0f, 0.0f, 0.0f), CVector3(1.0f, 1.0f, 1.0f));
    sphere.m_ui8Kind = 0x40 | CMultiGeometryBasic::eKindSphere;  // high bits kept, ignored
    // With 2 as the radius, the cases at 1.9 and 2.1 fall just on either side of the surface.
    sphere.m_uGeometry.m_oSphere = {CVector3(10.0f, 0.0f, 0.0f), 2.0f, 4.0f};
    ZoneBox(quad, CVector3(-100.0f, -100.0f, -100.0f), CVector3(100.0f, 100.0f, 100.0f));
    // Filled as a huge box around the camera and only then relabelled, so a test that ignored the
    // kind would wrongly find the camera inside.
    quad.m_ui8Kind = CMultiGeometryBasic::eKindQuad;
    struct SCase
    {
        char const* m_szCase;
        std::vector<CMultiGeometryBasic*> m_Zones;
        CVector3 m_vCamera;
        bool m_bShown;
    };
    // The face case has x at the box's maximum and z at its minimum, so both bounds count as
    // inside. The sphere cases list the box first with the camera outside it, so the answer has to
    // come from the second zone.
    SCase const aCases[] = {
        {"no zones", {}, CVector3(0.5f, 0.5f, 0.5f), false},
        {"inside the box", {&box}, CVector3(0.5f, 0.5f, 0.5f), true},
        {"on a box face", {&box}, CVector3(1.0f, 0.5f, 0.0f), true},
        {"outside the box", {&box}, CVector3(1.01f, 0.5f, 0.5f), false},
        {"sphere, 1.9 away", {&box, &sphere}, CVector3(10.0f, 1.9f, 0.0f), true},
        {"sphere, 2.1 away", {&box, &sphere}, CVector3(10.0f, 0.0f, -2.1f), false},
        {"a quad never contains", {&quad}, CVector3(0.0f, 0.0f, 0.0f), false},
    };
    // The camera movable is shared through a global, so its matrix is saved here and put back at
    // the end.
    CMatrix34 const mSaved(g_spCameraMovable->LocalMatrix());
    for (SCase const& c : aCases)
    {
        node.m_ui32NbZones = uint32_t(c.m_Zones.size());
        // The node borrows the array of the case's vector. Null is given outright for no zones, as
        // data() of an empty vector need not be null.
        node.m_vpZones = c.m_Zones.empty() ? nullptr : const_cast<CMultiGeometryBasic**>(c.m_Zones.data());
        CMatrix34 mCamera(mSaved);
        mCamera.pos = c.m_vCamera;
        g_spCameraMovable->SetLocalMatrix(&mCamera);
        node.m_ui32Flags |= CSGLeaf::eFlagHidden;  // set by game code: the zones decide anyway
        node.UpdateAndExtract(nullptr, nullptr);
        EXPECT_EQ(!node.IsHidden(), c.m_bShown) << c.m_szCase;
    }
    // The cases are destroyed before the node, so the borrowed array must be forgotten by then.
    node.m_vpZones = nullptr;
    node.m_ui32NbZones = 0;
    g_spCameraMovable->SetLocalMatrix(&mSaved);
}

TEST(CZoneNodeTest, LoadReadsZoneHandlesAndAFailedLoadKeepsNoArray)
{
    kgl::CGraphicWorld w;
    CMultiGeometryBasic zone;
    // The record always holds two handles; the counts tried are none, the true one and one too
    // many.
    for (uint32_t u32Count : {0u, 2u, 3u})
    {
        kwn::Bytes bytes = kgl::FxWrite([&](IKFile* f) {
            uint32_t const u32Written = 2;
            return kgl::WriteTestNodePart(f, 0) && f->Write(&u32Written, 4) == 4 && KWriteReference(f, &zone) &&
                   KWriteReference(f, nullptr);
        });
        if (u32Count != 2)
        {
            std::memcpy(bytes.data() + bytes.size() - 20, &u32Count, 4);  // the count, before two raw handles
        }
        CZoneNode node;
        int const iLoaded = kgl::FxRead(bytes, [&](IKFile* f) { return node.Load(f, eSerializationLevel); });
        // A count of 3 asks for 24 bytes where 16 are left, so the load fails. With 0 the two
        // handles simply stay unread, which is no error.
        EXPECT_EQ(iLoaded, u32Count == 3 ? 0 : 1) << u32Count;
        // The count has to fall back together with the array, or a later walk over the zones would
        // run through a null pointer.
        EXPECT_EQ(node.m_ui32NbZones, u32Count == 3 ? 0u : u32Count);
        if (u32Count == 2)
        {
            EXPECT_EQ(node.m_vpZones[0], &zone);
            // A null handle keeps its slot, so the entries still line up with the count.
            EXPECT_EQ(node.m_vpZones[1], nullptr);
        }
        else
        {
            EXPECT_EQ(node.m_vpZones, nullptr);
        }
        node.Destroy();
        EXPECT_EQ(node.m_vpZones, nullptr);
    }
}

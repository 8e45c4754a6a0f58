// Clones and the clone manager: the clones' file forms and reports, links to
// players' frames, the view test of a linked clone and its player's stamp,
// the manager's list, player group, frame calls and answers, and its release
// of the group inside a scene's frames.
#include "K/KModules/KGL/Clone/CClone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Common/Kernel/qHash.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/Clone/CCloneManager.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KTestClone.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwIm3D.h"

namespace
{
using kwn::Bytes;

// Bytes a writer puts in a memory file (references as raw pointers), read
// back through another.
struct SCloneBytes
{
    // The writer runs first against a memory output. Its bytes are then taken into m_Bytes before
    // the block is created over them, so the pointer handed to the block is that of a member and
    // not of a temporary.
    explicit SCloneBytes(std::function<bool(IKFile*)> const& a_Write)
    {
        kwn::COut out(nullptr);
        m_bWritten = a_Write(out.File());
        m_Bytes = out.Take();
        m_Block.Create(m_Bytes.data(), unsigned(m_Bytes.size()));
        // The memory file is opened on the address of the block, passed where a path would go; the
        // cast is only there to fit that parameter.
        m_File.Open(reinterpret_cast<char const*>(&m_Block), IKFile::eOpenRead, nullptr);
    }
    // True only when the writer reported success. Tests assert it first, so that a failed write is
    // not mistaken for a failed load.
    bool m_bWritten = false;
    // Declared before the block and the file, hence destroyed after them: the bytes outlast both.
    Bytes m_Bytes;
    CFileInMem m_Block;
    CKFileMem m_File;
};

bool WriteCloneName(IKFile* a_pFile, std::string const& a_sName, uint16_t a_u16Word, uint16_t a_u16Lods)
{
    // Both words go out in one 4-byte write. The first comes back as m_ui16CloneWord, the second
    // as the answer of GetNbLods.
    uint16_t const au16Words[2] = {a_u16Word, a_u16Lods};
    return kgl::WriteTestName(a_pFile, a_sName) && a_pFile->Write(au16Words, 4) == 4;
}

// A clone's record with a parent (the test's branch).
bool WriteClone(IKFile* a_pFile, IKSerializable* a_pParent, std::string const& a_sName)
{
    // An identity rotation at the origin; everything not set on the next line stays zero.
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    uint32_t const u32Flags = 0;
    uint8_t const u8Bone = 255;
    // The chain of && fixes the record's order (matrix, parent, flags, bone, three null
    // references, name and words) and stops at the first failed write, which makes the whole
    // result false.
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&u32Flags, 4) == 4 && a_pFile->Write(&u8Bone, 1) == 1 && KWriteReference(a_pFile, nullptr) &&
           KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr) &&
           WriteCloneName(a_pFile, a_sName, 0xBEEF, 3);
}

// The clone at a depth along the camera's view, its x axis along the view,
// scaled by 2.
void PlaceClone(CSGLeaf& a_rLeaf, float a_fDepth)
{
    // Needs the global camera and its frame, so the tests that place clones call the graphic's
    // Update beforehand.
    LwMatrix const& mCamera = *LwFrameGetLTM(LwCameraGetFrame(g_spLwCamera));
    CMatrix34 m;
    auto Twice = [](LwV3d const& v) { return LwV3d{2 * v.x, 2 * v.y, 2 * v.z}; };
    // With the x axis along the view and scaled by 2, a point at (1, 0, 0) in the clone's space
    // lies 2 units deeper than the clone. The depth cases of the view test are built on this.
    m.right = Twice(mCamera.at);
    m.up = Twice(mCamera.up);
    m.at = Twice(mCamera.right);
    // A negative depth puts the clone behind the camera, which is how a test takes it out of view.
    m.pos = {mCamera.pos.x + mCamera.at.x * a_fDepth, mCamera.pos.y + mCamera.at.y * a_fDepth,
             mCamera.pos.z + mCamera.at.z * a_fDepth};
    a_rLeaf.SetLocalMatrix(&m);
    a_rLeaf.UpdateSceneGraph(true);
}
}  // namespace

TEST(CCloneTest, AClonesNameIdAndWordsLoadAndItsReportsFrameTheNodes)
{
    kgl::CGraphicWorld w;
    // The one name the host knows as a model, so that the first clone ends up with a geometry.
    w.m_Host.m_Models = {"Props\\Fern.kif"};
    CSGBranch parent;
    CClone clone, nameless, longName;
    // These names are what the host writes in its log, which lets the checks compare whole report
    // lines.
    w.m_Host.m_Names = {{&parent, "parent"}, {&clone, "clone"}, {&nameless, "nameless"}, {&longName, "long"}};
    SCloneBytes bytes([&](IKFile* f) {
        // Three records lie back to back in one file. Each load must stop exactly at the end of
        // its own record or the next one reads shifted data.
        return WriteClone(f, &parent, "Props\\Fern.kif") && WriteClone(f, nullptr, "") &&
               WriteClone(f, nullptr, std::string(1100, 'n'));
    });
    ASSERT_TRUE(bytes.m_bWritten);
    ASSERT_EQ(clone.Load(&bytes.m_File, eSerializationLevel), 1);
    EXPECT_STREQ(clone.m_szGeomName, "Props\\Fern.kif");
    EXPECT_EQ(clone.m_uiGeomNameId, qCHashId::BuildId(qCTStr<char>("Props\\Fern.kif"), 1));
    EXPECT_NE(clone.m_uiGeomNameId, 0u);
    EXPECT_FALSE(clone.m_rrGeom.IsEmpty());
    EXPECT_EQ(clone.m_ui16CloneWord, 0xBEEF);
    EXPECT_EQ(clone.GetNbLods(), 3);
    ASSERT_EQ(nameless.Load(&bytes.m_File, eSerializationLevel), 1);
    // The id of an empty name is a plain 0 and not the hash of an empty string.
    EXPECT_EQ(nameless.m_uiGeomNameId, 0u);
    EXPECT_EQ(nameless.m_ui16CloneWord, 0xBEEF);
    // 1023 characters kept, the rest skipped: the words after it still read right.
    ASSERT_EQ(longName.Load(&bytes.m_File, eSerializationLevel), 1);
    EXPECT_EQ(std::string(longName.m_szGeomName), std::string(1023, 'n'));
    EXPECT_EQ(longName.m_ui16CloneWord, 0xBEEF);
    EXPECT_EQ(longName.GetNbLods(), 3);
    // Two lookups for three loads: the second is made with the name already cut to 1023
    // characters, not with the 1100 written.
    EXPECT_EQ(w.m_Host.m_Geometries,
              (std::vector<std::string>{"find Props\\Fern.kif", "find " + std::string(1023, 'n')}))
        << "an empty name is never looked up";

    parent.m_pFirstChild = &clone;
    // Take empties the log as it returns it, so the next comparison sees only the reports of
    // PostLoad.
    w.m_Host.Take();
    ASSERT_EQ(clone.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(w.m_Host.Take(), (std::vector<std::string>{"clone loaded clone", "attach parent clone 255"}));
    EXPECT_EQ(clone.GetSerializationFlags(), 1u);
    // A sphere owned by the test stands in for a player's. Destroy must drop the pointer without
    // freeing it.
    LwSphere sphere = {};
    clone.m_pPlayerSphere = &sphere;
    clone.Destroy();
    EXPECT_EQ(clone.m_pPlayerSphere, nullptr);
    EXPECT_EQ(w.m_Host.Take(), (std::vector<std::string>{"clone unloaded clone", "destroy clone"}));
    for (CClone* p : {&nameless, &longName})
    {
        p->Destroy();
    }
}

TEST(CCloneTest, AnAnimatedClonesFieldsLoadInTheirOrderWithoutSkeleton)
{
    kgl::CGraphicWorld w;
    CSGLeaf boneChild;
    CAnimatedClone clone;
    w.m_Host.m_Names = {{&clone, "clone"}};
    SCloneBytes bytes([&](IKFile* f) {
        uint32_t const u32Animation = 0xFFFFFFFFu;
        // The fields are written in the order the load expects: node part, animation word, name,
        // first bone child, the two words, bone names. The raw bytes 34 12 02 00 are little-endian
        // for 0x1234 and 2, the values checked below.
        return kgl::WriteTestNodePart(f, CSGLeaf::eFlagAutoUpdatable) && f->Write(&u32Animation, 4) == 4 &&
               kgl::WriteTestName(f, "Crowd\\Man.kif") && KWriteReference(f, &boneChild) &&
               f->Write("\x34\x12\x02\x00", 4) == 4 && kgl::WriteTestBoneNames(f, {"hip", "head"});
    });
    // A time other than 0, so that the reset done by the load can be seen.
    clone.m_fTime = 3.0f;
    ASSERT_EQ(clone.Load(&bytes.m_File, eSerializationLevel), 1);
    // The position at the very end shows that every field was consumed, the list of bone names
    // included.
    EXPECT_EQ(bytes.m_File.Tell(), int(bytes.m_Bytes.size()));
    EXPECT_EQ(clone.m_fTime, 0.0f);
    EXPECT_STREQ(clone.m_szGeomName, "Crowd\\Man.kif");
    EXPECT_EQ(clone.m_pFirstBoneChild, &boneChild);
    EXPECT_EQ(clone.m_ui16CloneWord, 0x1234);
    EXPECT_EQ(clone.GetNbLods(), 2);
    EXPECT_STREQ(clone.GetBoneName(1), "head");
    EXPECT_EQ(clone.m_pHierarchy, nullptr);
    // The bone child is a local of the test that was only referenced. Clearing the pointer leaves
    // PostLoad and Destroy no child to work on.
    clone.m_pFirstBoneChild = nullptr;
    w.m_Host.Take();
    // The flag asks for a second hierarchy for blending. PostLoad has no skeleton to build it from
    // yet, so it must leave the pointer null and still succeed.
    clone.m_ui32Flags |= CAnimatedNode::eFlagHasBlendHierarchy;
    ASSERT_EQ(clone.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(clone.m_pBlendHierarchy, nullptr) << "no skeleton before the link";
    EXPECT_EQ(w.m_Host.Take(), (std::vector<std::string>{"animated clone loaded clone"}));
    clone.Destroy();
    EXPECT_EQ(w.m_Host.Take(), (std::vector<std::string>{"animated clone unloaded clone", "destroy clone"}));
}

TEST(CCloneTest, LinkingHangsThePlayersFramesUnderTheClonesByTheirKind)
{
    kgl::CGraphicWorld w;
    CCloneManager manager;
    CClone still;
    CAnimatedClone moving;
    // The final count is compared while both clones still exist, so their frames have to be part
    // of this baseline. Destroy on a clone does not give its frame back.
    size_t const uLive = LwTestMemory::s_Live.size();  // the clones' own frames counted
    // The slots are filled directly, which relies on the constructor having allocated the array;
    // three entries stay within the initial capacity of 10.
    manager.m_vpClones[0] = &moving;
    manager.m_vpClones[1] = &still;
    manager.m_vpClones[2] = nullptr;
    manager.m_ui32NbClones = 3;
    LwSphere sphere = {{1, 2, 3}, 4};
    LwFrame* pParent = LwFrameCreate();
    LwFrame* pSkeleton = kgl::MakeTestSkeleton();
    // Gives the skeleton a parent, because the link hangs that parent, and not the skeleton's own
    // frame, under the clone.
    LwFrameAddChild(pParent, pSkeleton);
    LwFrame* pBare = LwFrameCreate();

    // Mismatched kinds, a null clone, an index beyond the count: left unlinked.
    EXPECT_FALSE(manager.LinkClone(1, pSkeleton, &sphere, nullptr));
    EXPECT_FALSE(manager.LinkClone(0, pBare, &sphere, nullptr));
    EXPECT_FALSE(manager.LinkClone(2, pBare, &sphere, nullptr));
    EXPECT_FALSE(manager.LinkClone(3, pBare, &sphere, nullptr));
    // A refused link must leave no trace: neither clone got the sphere, and the bare frame was
    // given no new parent.
    EXPECT_EQ(still.m_pPlayerSphere, nullptr);
    EXPECT_EQ(moving.m_pPlayerSphere, nullptr);
    EXPECT_EQ(LwFrameGetParent(pBare), nullptr);

    ASSERT_TRUE(manager.LinkClone(0, pSkeleton, &sphere, nullptr));
    EXPECT_EQ(moving.m_pHierarchy, LpHAnimFrameGetHierarchy(pSkeleton));
    EXPECT_EQ(moving.m_pPlayerSphere, &sphere);
    // The player's own parent frame moved under the clone's frame as it was, with the skeleton
    // still below it.
    EXPECT_EQ(LwFrameGetParent(pParent), moving.m_pFrame);
    ASSERT_TRUE(manager.LinkClone(1, pBare, &sphere, nullptr));
    // The frame made by the link sits between the two, giving the chain clone frame, made frame,
    // player's frame. The made frame is what UnlinkClone later destroys.
    LwFrame* pMade = LwFrameGetParent(pBare);
    ASSERT_NE(pMade, nullptr);
    EXPECT_EQ(LwFrameGetParent(pMade), still.m_pFrame);
    EXPECT_EQ(still.m_pPlayerSphere, &sphere);

    // The animated clone poses its player's skeleton; unlinking clears its animation.
    CAnimationManager* pAnimations = w.m_World.m_pPages->GetAnimationManager();
    ASSERT_NE(pAnimations, nullptr);
    CAnimation* pWalk = kgl::MakeTestSkeletonAnimation(2.0f, 20.0f, 0.0f);
    // Poses at once with a single animation, the second being null, so the skeleton's interpolator
    // must now hold the walk.
    moving.BlendAnimationsManual(pWalk, nullptr, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(moving.m_pHierarchy->interpolator->activeAnim, pWalk);
    manager.UnlinkClone(0, pSkeleton);
    EXPECT_EQ(LpHAnimFrameGetHierarchy(pSkeleton)->interpolator->activeAnim, nullptr);
    // The unlink has just cleared the interpolator. The animation is put back so that the check
    // after Destroy tests the clearing done by Destroy itself.
    moving.SetNextAnimation(pWalk, 0.5f);
    moving.BlendAnimationsManual(pWalk, nullptr, 0.5f, 0.0f, 1.0f);
    // Its destruction clears the animation and forgets the skeleton, which it does not own.
    moving.Destroy();
    EXPECT_EQ(moving.m_pHierarchy, nullptr);
    EXPECT_EQ(LpHAnimFrameGetHierarchy(pSkeleton)->interpolator->activeAnim, nullptr);
    EXPECT_EQ(moving.m_pPlayerSphere, nullptr);
    // The bare frame's holder goes with the unlink; the player's frame stays.
    manager.UnlinkClone(1, pBare);
    EXPECT_EQ(LwFrameGetParent(pBare), nullptr);
    still.Destroy();
    // Takes the skeleton with it. The bare frame is without a parent since its unlink, so it needs
    // its own destroy on the next line.
    LwFrameDestroyHierarchy(pParent);
    LwFrameDestroy(pBare);
    // Freed only once no interpolator refers to it any more.
    LtAnimAnimationDestroy(pWalk);
    manager.Destroy();
    EXPECT_EQ(manager.m_vpClones, nullptr);
    EXPECT_EQ(manager.m_ui32NbClones, 0u);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

TEST(CCloneTest, ALinkedClonesSphereIsScaledInPlaceButNotInSizeAndStampsOnlyInView)
{
    kgl::CGraphicWorld w;
    // Run before the camera is read, since the near plane and the clone's placement both depend on
    // it.
    w.m_Graphic.Update(nullptr);
    float const fNear = LwCameraGetNearClipPlane(g_spLwCamera);
    struct Case
    {
        float m_fDepth;  // of the clone; its sphere's centre is 2 further
        // A hidden clone does nothing in the update: no stamp, no call to its children, and the
        // frame's flag is left as it was.
        bool m_bHidden;
        // An unlinked clone has no player's sphere to test, so it is not stamped even when it
        // stands well in front of the camera.
        bool m_bLinked;
        bool m_bStamped;
        // The outcome expected from the sphere test, 0 being out of view. It is used only to
        // choose the clip flag before and after the update.
        int m_iView;  // 1 crossing, 2 inside
    };
    // Centre at near - 0.5 crosses; near - 1.5 (or the unscaled centre) is out,
    // unless the radius were scaled too.
    for (Case c : {Case{fNear - 2.5f, false, true, true, 1}, Case{fNear - 3.5f, false, true, false, 0},
                   Case{fNear + 5.0f, false, true, true, 2}, Case{fNear + 5.0f, true, true, false, 2},
                   Case{fNear + 5.0f, false, false, false, 2}})
    {
        SCOPED_TRACE(c.m_fDepth - fNear);
        // The centre lands 2 beyond the clone while the radius stays 1. A clone at near - 2.5 has
        // its centre at near - 0.5 and reaches near + 0.5, so it crosses. One at near - 3.5 has
        // its centre at near - 1.5 and reaches only near - 0.5, so it is out; a radius scaled to 2
        // would have made it cross.
        LwSphere player = {{1, 0, 0}, 1};
        // Its player's clip flag starts opposite to what a stamp would make it.
        LpTeamPlayerRecord record = {};
        record.flags = c.m_iView == 1 ? 0 : lpTEAMPLAYERCLIP;
        // A stamp turns 0 into the clip flag for a crossing sphere and the clip flag into 0 for
        // one inside. Without a stamp the flags must come back untouched.
        LwInt32 const iFlagsAfter = c.m_bStamped ? (c.m_iView == 1 ? lpTEAMPLAYERCLIP : 0) : record.flags;
        CClone clone;
        CSGLeaf child;
        // The child is there to show whether the update was passed on below the clone.
        clone.AttachChild(&child);
        PlaceClone(clone, c.m_fDepth);
        clone.m_pPlayerSphere = c.m_bLinked ? &player : nullptr;
        clone.m_pPlayer = c.m_bLinked ? &record : nullptr;
        clone.m_ui32Flags = c.m_bHidden ? uint32_t(CSGLeaf::eFlagHidden) : 0u;
        // Set by hand so that its clearing can be observed: an update of a visible clone clears
        // this bit, in view or not.
        clone.m_pFrame->object.internalFlags |= 0x08;
        // The stamp of a new clone is 0, so any other frame number makes a fresh stamp
        // recognisable.
        g_ui16ThisRenderFrame = 41;
        clone.UpdateAndExtract(nullptr, nullptr);
        EXPECT_EQ(clone.m_ui16LastRenderFrame, c.m_bStamped ? 41 : 0);
        EXPECT_EQ(record.hostWord, c.m_bStamped ? 41u : 0u) << "the player's last-visible frame";
        EXPECT_EQ(record.flags, iFlagsAfter);
        // For a clone that is not hidden the children are updated whatever its own sphere test
        // says, as in the second case, where the clone is out and the child is still stamped.
        EXPECT_EQ(child.m_ui16LastRenderFrame, c.m_bHidden ? 0 : 41) << "children either way";
        EXPECT_EQ(clone.m_pFrame->object.internalFlags & 0x08, c.m_bHidden ? 0x08 : 0);
        // The frame number is a global shared with the other tests, so it is put back to 1 after
        // use.
        g_ui16ThisRenderFrame = 1;
        // The child is a local of this loop, so it is detached before the clone is destroyed.
        clone.DetachChild(&child);
        clone.Destroy();
    }
}

TEST(CCloneTest, ALinkedAnimatedCloneFillsItsPlayersSphereAndAnUnlinkedOneItsOwn)
{
    kgl::CGraphicWorld w;
    w.m_Graphic.Update(nullptr);
    LwMatrix const& mCamera = *LwFrameGetLTM(LwCameraGetFrame(g_spLwCamera));
    for (bool bLinked : {true, false})
    {
        CCloneManager manager;
        CAnimatedClone clone;
        manager.m_vpClones[0] = &clone;
        manager.m_ui32NbClones = 1;
        LwSphere player = {{0, 0, 0}, 0};
        LpTeamPlayerRecord record = {};
        LwFrame* pParent = LwFrameCreate();
        LwFrame* pSkeleton = kgl::MakeTestSkeleton();
        LwFrameAddChild(pParent, pSkeleton);
        // When not linked, the skeleton still exists but the clone knows nothing of it. The same
        // update then has only the clone's own sphere to fill.
        if (bLinked)
        {
            ASSERT_TRUE(manager.LinkClone(0, pSkeleton, &player, &record));
        }
        CMatrix34 m;
        m.right.x = m.up.y = m.at.z = 1.0f;
        m.flags = lwMATRIXTYPEORTHONORMAL;
        // Ten units along the camera's view with unscaled world axes, so an offset of 1 on x in
        // the clone's space is also 1 on x in the world.
        m.pos = {mCamera.pos.x + mCamera.at.x * 10, mCamera.pos.y + mCamera.at.y * 10, mCamera.pos.z + mCamera.at.z * 10};
        clone.SetLocalMatrix(&m);
        clone.UpdateSceneGraph(true);
        // The last two arguments return in the checks below as the radius 2.5 and the centre's x
        // offset of 1.
        CAnimation* pWalk = kgl::MakeTestSkeletonAnimation(2.0f, 20.0f, 0.0f, 2.5f, 1.0f);
        clone.SetNextAnimation(pWalk, 0.5f);
        g_ui16ThisRenderFrame = 51;
        clone.m_pFrame->object.internalFlags |= 0x08;
        clone.UpdateAndExtract(nullptr, nullptr);
        LwSphere const& filled = bLinked ? player : clone.m_oOwnSphere;
        EXPECT_FLOAT_EQ(filled.radius, 2.5f) << bLinked;
        EXPECT_NEAR(filled.center.x, m.pos.x + 1.0f, 1e-4);
        // Filling a sphere is not enough for a stamp: the unlinked clone computes its own sphere,
        // inside the view, and remains at 0.
        EXPECT_EQ(clone.m_ui16LastRenderFrame, bLinked ? 51 : 0);
        EXPECT_EQ(record.hostWord, bLinked ? 51u : 0u);
        EXPECT_EQ(record.flags, 0) << "inside: no clip flag";
        EXPECT_EQ(clone.m_pFrame->object.internalFlags & 0x08, 0);
        // The null test comes first because the unlinked clone has no hierarchy to look into; for
        // it the whole expression must be false.
        EXPECT_EQ(clone.m_pHierarchy != nullptr && clone.m_pHierarchy->interpolator->activeAnim == pWalk, bLinked)
            << "posed only with a skeleton";
        g_ui16ThisRenderFrame = 1;
        // The clone goes before the skeleton and the animation, since its Destroy clears the
        // interpolator of the skeleton it poses, which must still exist then.
        clone.Destroy();
        LwFrameDestroyHierarchy(pParent);
        LtAnimAnimationDestroy(pWalk);
        manager.Destroy();
    }
}

TEST(CCloneManagerTest, ItsListLoadsAndItAnswersAsTheRenderersObject)
{
    kgl::CGraphicWorld w;
    CClone a, b;
    CAnimatedClone c;
    CSGLeaf notAClone;
    CLightSet lights;
    uint8_t const au8Extra[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Writes the renderable part, made of two null references and the flags 6, then the clone
    // count. The caller appends whatever that count calls for.
    auto WriteHead = [&](IKFile* f, uint32_t a_u32Count) {
        uint32_t const u32Flags = 6;
        return KWriteReference(f, nullptr) && KWriteReference(f, nullptr) && f->Write(&u32Flags, 4) == 4 &&
               f->Write(&a_u32Count, 4) == 4;
    };
    {
        // N = 0: nothing more is read.
        SCloneBytes bytes([&](IKFile* f) { return WriteHead(f, 0) && f->Write("tail", 4) == 4; });
        CCloneManager manager;
        ASSERT_EQ(manager.Load(&bytes.m_File, eSerializationLevel), 1);
        // The four bytes of the tail remain unread, so with a count of 0 neither the 16 bytes nor
        // the light set is expected in the file.
        EXPECT_EQ(bytes.m_File.Tell(), int(bytes.m_Bytes.size()) - 4);
        EXPECT_EQ(manager.m_ui32NbClones, 0u);
        EXPECT_EQ(manager.m_pTeam, nullptr);
        manager.Destroy();
    }
    SCloneBytes bytes([&](IKFile* f) {
        // Both kinds and a null are mixed on purpose. A clone's index is its player's index, so
        // the null has to keep its place and must not be closed up.
        IKSerializable* apClones[4] = {&a, &c, nullptr, &b};
        // The word at the end lies where a player group would begin. It is no group, and the load
        // must leave it alone and still succeed.
        return WriteHead(f, 4) && f->Write(au8Extra, 16) == 16 && KWriteReference(f, &lights) &&
               KWriteReferences(f, apClones, 4) && f->Write("team", 4) == 4;
    });
    CCloneManager manager;
    ASSERT_EQ(manager.Load(&bytes.m_File, eSerializationLevel), 1);
    EXPECT_EQ(bytes.m_File.Tell(), int(bytes.m_Bytes.size()) - 4) << "the load stops after the handles";
    EXPECT_EQ(manager.m_ui32NbClones, 4u);
    EXPECT_EQ(manager.GetClone(0), &a);
    EXPECT_EQ(manager.GetClone(1), &c);
    EXPECT_EQ(manager.GetClone(2), nullptr);
    EXPECT_EQ(manager.GetClone(3), &b);
    EXPECT_EQ(manager.m_pLightSet, &lights);
    EXPECT_EQ(manager.m_aui8Extra[15], 16);
    EXPECT_EQ(manager.m_ui32RenderingFlags, 6u);

    // Another kind among the clones is bad data.
    SCloneBytes wrong([&](IKFile* f) {
        // A plain leaf is the base of the clones but no clone itself. The valid clone before it is
        // not kept either: the count ends at 0.
        IKSerializable* apClones[2] = {&a, &notAClone};
        return WriteHead(f, 2) && f->Write(au8Extra, 16) == 16 && KWriteReference(f, nullptr) &&
               KWriteReferences(f, apClones, 2);
    });
    CCloneManager refused;
    EXPECT_EQ(refused.Load(&wrong.m_File, eSerializationLevel), 0);
    EXPECT_EQ(refused.m_ui32NbClones, 0u);
    refused.Destroy();

    // Registration reaches every clone; the manager registers itself.
    class CRecordingSaver : public kwn::CHandleWriter
    {
    public:
        int RegisterSerializableObject(IKSerializable* a_p, IKSerializable*) override
        {
            // Records the object instead of giving it a handle, and reports success.
            m_Registered.push_back(a_p);
            return 1;
        }
        std::vector<IKSerializable*> m_Registered;
    };
    class CRegisteredClone : public CClone
    {
    public:
        // Counts the call and registers nothing, which shows that the manager went on to its
        // clones.
        int RecursiveRegistration(ESerializationType) override
        {
            ++m_iReached;
            return 1;
        }
        int m_iReached = 0;
    };
    CRecordingSaver saver;
    // The saver is a local, so it is taken out again once the registration has been checked.
    w.m_World.m_pPages->SetSavingInterface(&saver);
    CRegisteredClone reached;
    // Takes the place of the first clone, which is destroyed separately at the end. The null in
    // slot 2 is still there, so the registration must also step over it.
    manager.m_vpClones[0] = &reached;
    EXPECT_EQ(manager.RecursiveRegistration(eSerializationLevel), 1);
    EXPECT_EQ(saver.m_Registered, (std::vector<IKSerializable*>{&manager}));
    EXPECT_EQ(reached.m_iReached, 1);
    w.m_World.m_pPages->SetSavingInterface(nullptr);

    // Without a player group the frame's update does nothing; the answers.
    manager.UpdateAndExtract(w.m_pRenderer->m_apAccumulators, nullptr);
    EXPECT_TRUE(w.m_pRenderer->m_apAccumulators[6]->IsEmpty());
    // Each variable starts at a value other than the one expected, so an answer that was not
    // written would show.
    bool bTranslucent = true, bAlphaTest = false;
    unsigned char ucAlpha = 0;
    CMaterial::EBlendMode eMode = CMaterial::EBlendMode(0);
    manager.GetRenderingProperties(bTranslucent, ucAlpha, bAlphaTest, eMode);
    EXPECT_FALSE(bTranslucent);
    EXPECT_EQ(ucAlpha, 255);
    EXPECT_TRUE(bAlphaTest);
    EXPECT_EQ(int(eMode), 1);
    EXPECT_TRUE(manager.CanBeUpdated());
    // The suspension is read from the renderer's flags at each call: clearing the flag again below
    // makes later updates possible without touching the manager.
    w.m_pRenderer->m_ui32Flags |= CRenderer::eFlag3DSuspended;
    EXPECT_FALSE(manager.CanBeUpdated());
    w.m_pRenderer->m_ui32Flags &= ~uint32_t(CRenderer::eFlag3DSuspended);
    EXPECT_EQ(manager.GetSerializationFlags(), 0u);

    // Render: the states pushed, culling off, the states popped.
    uint32_t const u32Depth = w.m_pRenderer->m_ui32RenderStateDepth;
    manager.Render(nullptr);
    EXPECT_EQ(w.m_pRenderer->m_ui32RenderStateDepth, u32Depth);
    manager.Destroy();
    EXPECT_EQ(manager.m_vpClones, nullptr);
    EXPECT_EQ(manager.m_ui32NbClones, 0u);
    reached.Destroy();
    for (CSGLeaf* p : {static_cast<CSGLeaf*>(&a), static_cast<CSGLeaf*>(&b), static_cast<CSGLeaf*>(&c), &notAClone})
    {
        p->Destroy();
    }
}

namespace
{
// A manager record (the renderable part, N, the extra bytes, no light set,
// the clones) followed by the player group as KTestClone.h writes it, read
// back through a memory file with its chunk stream.
struct SCloneManagerBytes
{
    // There is one entry in a_Animated per player, telling whether its frame carries a skeleton.
    // Without a_bChunks the group's chunks are left out, and a_uCut drops that many bytes from the
    // end of the file.
    SCloneManagerBytes(kgl::CGraphicWorld& a_rW, std::vector<IKSerializable*> a_Clones,
                       std::vector<bool> const& a_Animated, bool a_bChunks = true, size_t a_uCut = 0)
        : m_rW(a_rW), m_bFileSystem(OpenLwFileSystem())
    {
        kwn::COut out(nullptr);
        uint32_t const u32Flags = 6, u32Count = uint32_t(a_Clones.size());
        uint8_t const au8Extra[16] = {};
        IKFile* f = out.File();
        m_bWritten = KWriteReference(f, nullptr) && KWriteReference(f, nullptr) && f->Write(&u32Flags, 4) == 4 &&
                     f->Write(&u32Count, 4) == 4 && f->Write(au8Extra, 16) == 16 && KWriteReference(f, nullptr) &&
                     KWriteReferences(f, a_Clones.data(), u32Count) && kgl::WriteTestTeam(f, a_Animated, a_bChunks);
        m_Bytes = out.Take();
        // The spheres come last in the file, so a small cut shortens the last one. A cut of 4
        // takes one of its four floats and leaves 12 of its 16 bytes.
        m_Bytes.resize(m_Bytes.size() - a_uCut);
        m_Block.Create(m_Bytes.data(), unsigned(m_Bytes.size()));
        // Opened through the world's file manager and not on a bare memory file as in SCloneBytes,
        // because the player group is read from the chunk stream that comes with it.
        m_pFile = a_rW.m_World.m_Files.OpenFile(reinterpret_cast<char const*>(&m_Block), IKFile::eOpenRead,
                                                CFileIOManager::eFileMemory, CFileIOManager::ePathData, true, -1,
                                                nullptr);
    }
    ~SCloneManagerBytes()
    {
        // Closing runs in the reverse order of opening: the file first, then the file system under
        // it.
        m_rW.m_World.m_Files.CloseFile(m_pFile);
        CloseLwFileSystem();
    }
    // Gives -1 when the file could not be opened, which a test can tell apart from the 0 of a
    // refused load.
    int Load(CCloneManager& a_rManager) { return m_pFile ? a_rManager.Load(m_pFile, eSerializationLevel) : -1; }

    kgl::CGraphicWorld& m_rW;
    bool m_bFileSystem;
    bool m_bWritten = false;
    Bytes m_Bytes;
    CFileInMem m_Block;
    IKFile* m_pFile = nullptr;
};

// The clones' frames under a scene root beside a frame of the scene's own.
struct SCloneScene
{
    explicit SCloneScene(std::vector<CSGLeaf*> a_Clones) : m_Clones(std::move(a_Clones))
    {
        // The parameter has been moved from, so the loop goes over the member. The root and its
        // sibling are created by their member initialisers before this body runs.
        for (CSGLeaf* p : m_Clones)
        {
            LwFrameAddChild(m_pRoot, p->m_pFrame);
        }
        LwFrameAddChild(m_pRoot, m_pSibling);
    }
    ~SCloneScene()
    {
        for (CSGLeaf* p : m_Clones)
        {
            // The clones' frames belong to the clones. They are taken off first so that destroying
            // the hierarchy frees only the root and the sibling.
            LwFrameRemoveChild(p->m_pFrame);
        }
        LwFrameDestroyHierarchy(m_pRoot);
    }
    std::vector<CSGLeaf*> m_Clones;
    LwFrame* m_pRoot = LwFrameCreate();
    LwFrame* m_pSibling = LwFrameCreate();
};
}  // namespace

TEST(CCloneManagerTest, ItsPlayerGroupLoadsLinkingAStaticAndAnAnimatedCloneAndGoesWithoutTheScenesFrames)
{
    kgl::CGraphicWorld w;
    // Counted before anything in the block exists and compared after its end, so the destructors
    // of the clones, the scene and the file are part of the check.
    size_t const uLive = LwTestMemory::s_Live.size();
    {
        CClone still;
        CAnimatedClone moving;
        // Declared after the clones and so destroyed before them, while their frames still exist
        // to be taken off the root.
        SCloneScene scene({&still, &moving});
        // The kinds match by position: player 0 has a bare frame for the static clone, player 1 a
        // skeleton for the animated one. Swapped, both links would be refused.
        SCloneManagerBytes bytes(w, {&still, &moving}, {false, true});
        ASSERT_TRUE(bytes.m_bWritten);
        CCloneManager manager;
        ASSERT_EQ(bytes.Load(manager), 1);
        EXPECT_EQ(bytes.m_pFile->Tell(), int(bytes.m_Bytes.size())) << "both spheres read";
        ASSERT_NE(manager.m_pTeam, nullptr);
        ASSERT_EQ(LpTeamGetNumberOfPlayers(manager.m_pTeam), 2u);
        LpTeamPlayer* pStill = LpTeamGetPlayer(manager.m_pTeam, 0);
        LpTeamPlayer* pMoving = LpTeamGetPlayer(manager.m_pTeam, 1);
        for (uint32_t i = 0; i < 2; ++i)
        {
            LpTeamPlayer* pPlayer = LpTeamGetPlayer(manager.m_pTeam, i);
            LwSphere const expected = kgl::TestPlayerSphere(i);
            // Compared byte for byte, since the spheres are read from the file as they are and
            // nothing has updated them yet.
            EXPECT_EQ(std::memcmp(LpTeamPlayerGetBoundingSphere(pPlayer), &expected, sizeof expected), 0) << i;
            // Players start switched off and without a stamp; they come on only through the
            // manager's update, once their clone has been seen.
            EXPECT_EQ(LpTeamPlayerGetActivity(pPlayer), 0);
            EXPECT_EQ(pPlayer->hostWord, 0u);
        }
        // Player 0: a bare frame, held by a new frame under the static clone.
        EXPECT_EQ(still.m_pPlayer, pStill);
        EXPECT_EQ(still.m_pPlayerSphere, LpTeamPlayerGetBoundingSphere(pStill));
        LwFrame* pHolder = LwFrameGetParent(LpTeamPlayerGetHierarchyFrame(pStill));
        ASSERT_NE(pHolder, nullptr);
        EXPECT_EQ(LwFrameGetParent(pHolder), still.m_pFrame);
        // Player 1: its clump frame, holding the skeleton, under the animated clone.
        LwFrame* pSkeleton = LpTeamPlayerGetHierarchyFrame(pMoving);
        ASSERT_NE(LpHAnimFrameGetHierarchy(pSkeleton), nullptr);
        EXPECT_EQ(moving.m_pHierarchy, LpHAnimFrameGetHierarchy(pSkeleton));
        EXPECT_EQ(moving.m_pPlayer, pMoving);
        // Two steps up from the skeleton: its own parent in the player's tree, then the clone's
        // frame, with no extra holder in between.
        EXPECT_EQ(LwFrameGetParent(LwFrameGetParent(pSkeleton)), moving.m_pFrame);
        // The group's settings, and it is unlocked.
        EXPECT_EQ(manager.m_pTeam->lockFlags & 0xFF, 0);
        // The group keeps the address of the manager's member and no copy, so that member has to
        // stay in place for as long as the group is used.
        EXPECT_EQ(LpTeamGetShadows(manager.m_pTeam), &manager.m_oShadows);
        EXPECT_EQ(manager.m_oShadows.userData[0], 0);
        EXPECT_EQ(manager.m_oShadows.userData[1], 5);
        // Both start at a non-null address that is neither expected answer, so a getter that wrote
        // nothing would be noticed.
        void *pLights = &manager, *pAux = &manager;
        LpTeamGetPersistentLights(manager.m_pTeam, &pLights, &pAux);
        // Asserted before use, since the two comparisons that follow read through the light
        // manager.
        ASSERT_NE(g_pLightManager, nullptr);
        ASSERT_NE(g_pLightManager->GetAmbientLight(), nullptr);
        EXPECT_EQ(pLights, g_pLightManager->GetAmbientLight()) << "the light manager's ambient light";
        EXPECT_EQ(pAux, static_cast<void*>(g_pLightManager->m_apDirectionalLights));

        // The group goes with its frames; the scene's root and the clones'
        // siblings stay, the clones' frames are left bare.
        manager.Destroy();
        EXPECT_EQ(manager.m_pTeam, nullptr);
        EXPECT_EQ(LwFrameGetParent(still.m_pFrame), scene.m_pRoot);
        EXPECT_EQ(LwFrameGetParent(moving.m_pFrame), scene.m_pRoot);
        EXPECT_EQ(LwFrameGetParent(scene.m_pSibling), scene.m_pRoot);
        // Nothing is left below the clone: the holder frame made by the link was released along
        // with the player's own frame.
        EXPECT_EQ(still.m_pFrame->firstChild, nullptr);
        EXPECT_EQ(moving.m_pFrame->firstChild, nullptr);
        EXPECT_EQ(moving.m_pHierarchy, nullptr) << "no skeleton of the released group is posed";
        // Destroyed after the group on purpose. The skeleton is already freed, and the clone must
        // not try to clear its animation.
        moving.Destroy();
        still.Destroy();
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

TEST(CCloneManagerTest, WithoutItsChunksThereIsNoGroupAndACutSphereFailsLeavingNothing)
{
    kgl::CGraphicWorld w;
    size_t const uLive = LwTestMemory::s_Live.size();
    {
        CClone a, b;
        SCloneManagerBytes bytes(w, {&a, &b}, {false, false}, false);
        ASSERT_TRUE(bytes.m_bWritten);
        CCloneManager manager;
        // A record without the group's chunks is valid: the load succeeds, the clones simply have
        // no players.
        ASSERT_EQ(bytes.Load(manager), 1);
        EXPECT_EQ(manager.m_pTeam, nullptr);
        EXPECT_EQ(a.m_pPlayer, nullptr);
        manager.UpdateAndExtract(w.m_pRenderer->m_apAccumulators, nullptr);
        EXPECT_TRUE(w.m_pRenderer->m_apAccumulators[6]->IsEmpty());
        manager.Destroy();
        a.Destroy();
        b.Destroy();
    }
    {
        CClone a;
        CAnimatedClone b;
        SCloneManagerBytes bytes(w, {&a, &b}, {false, true}, true, 4);
        ASSERT_TRUE(bytes.m_bWritten);
        CCloneManager manager;
        // The second sphere is one float short, by which time the group has been read. The load
        // has to undo that work before it returns 0.
        EXPECT_EQ(bytes.Load(manager), 0);
        EXPECT_EQ(manager.m_pTeam, nullptr);
        EXPECT_EQ(a.m_pFrame->firstChild, nullptr) << "the linked player's frames went with the group";
        manager.Destroy();
        a.Destroy();
        b.Destroy();
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

TEST(CCloneManagerTest, OnlyPlayersWhoseClonesStampedThisFrameAreOnAndTheGroupRendersThem)
{
    kgl::CGraphicWorld w;
    w.m_Graphic.Update(nullptr);
    // Taken after the graphic's first update, so what that update allocates is not counted as a
    // leak of the group.
    size_t const uLive = LwTestMemory::s_Live.size();
    {
        CClone aClones[3];
        SCloneManagerBytes bytes(w, {&aClones[0], &aClones[1], &aClones[2]}, {false, false, false});
        ASSERT_TRUE(bytes.m_bWritten);
        CCloneManager manager;
        ASSERT_EQ(bytes.Load(manager), 1);
        ASSERT_NE(manager.m_pTeam, nullptr);
        IAccumulator** ppAccumulators = w.m_pRenderer->m_apAccumulators;
        // Plays one frame in the order the manager depends on: clones placed, accumulator emptied,
        // frame number set, clones updated so that they stamp their players, and the manager last,
        // as it reads those stamps. Updated before the clones, it would find only old stamps and
        // switch the players off.
        auto Frame = [&](uint16_t a_u16Frame, int a_iVisible) {
            for (int i = 0; i < 3; ++i)
            {
                // Ten units ahead is in view, thirty behind is not. A visible index of -1 matches
                // no clone and puts all three behind.
                PlaceClone(aClones[i], i == a_iVisible ? 10.0f : -30.0f);
            }
            ppAccumulators[6]->Clear();
            g_ui16ThisRenderFrame = a_u16Frame;
            for (CClone& clone : aClones)
            {
                clone.UpdateAndExtract(ppAccumulators, nullptr);
            }
            manager.UpdateAndExtract(ppAccumulators, nullptr);
        };
        // Only clone 1 in view: only player 1 on, the manager in accumulator 6.
        Frame(41, 1);
        for (uint32_t i = 0; i < 3; ++i)
        {
            LpTeamPlayer* pPlayer = LpTeamGetPlayer(manager.m_pTeam, i);
            EXPECT_EQ(LpTeamPlayerGetActivity(pPlayer), i == 1 ? 1 : 0) << i;
            // The player's stamp equals the current frame number, and that match is what switches
            // it on.
            EXPECT_EQ(pPlayer->hostWord, i == 1 ? 41u : 0u) << i;
        }
        EXPECT_FALSE(ppAccumulators[6]->IsEmpty());
        EXPECT_EQ(manager.m_pTeam->lockFlags & 0xFF, 0) << "unlocked after the switch";
        // Render: the group rendered with flags 14 marks the active player only.
        uint32_t const u32Depth = w.m_pRenderer->m_ui32RenderStateDepth;
        manager.Render(nullptr);
        EXPECT_EQ(w.m_pRenderer->m_ui32RenderStateDepth, u32Depth);
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The expected 2 is the value of the rendered bit itself, as the masked flags are
            // compared and not a truth value.
            EXPECT_EQ(LpTeamGetPlayer(manager.m_pTeam, i)->flags & lpTEAMPLAYERRENDERED, i == 1 ? 2 : 0) << i;
        }
        // Seen last frame but not this one: off again, its stamp reset; nothing to draw.
        Frame(42, -1);
        EXPECT_EQ(LpTeamPlayerGetActivity(LpTeamGetPlayer(manager.m_pTeam, 1)), 0);
        // The old 41 was replaced by 0 and not merely ignored, so it cannot match a later frame
        // number by chance.
        EXPECT_EQ(LpTeamGetPlayer(manager.m_pTeam, 1)->hostWord, 0u);
        EXPECT_TRUE(ppAccumulators[6]->IsEmpty());
        g_ui16ThisRenderFrame = 1;
        manager.Destroy();
        for (CClone& clone : aClones)
        {
            clone.Destroy();
        }
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

TEST(CCloneManagerTest, ASkeletonAtTheRootOfItsPlayersTreeHangsUnderTheCloneItself)
{
    kgl::CGraphicWorld w;
    CCloneManager manager;
    CAnimatedClone moving;
    manager.m_vpClones[0] = &moving;
    manager.m_ui32NbClones = 1;
    LwSphere sphere = {};
    LwFrame* pSkeleton = kgl::MakeTestSkeleton();
    ASSERT_TRUE(manager.LinkClone(0, pSkeleton, &sphere, nullptr));
    // The skeleton's frame has no parent to move, so it is hung under the clone directly and no
    // frame is made for it.
    EXPECT_EQ(LwFrameGetParent(pSkeleton), moving.m_pFrame);
    EXPECT_EQ(moving.m_pHierarchy, LpHAnimFrameGetHierarchy(pSkeleton));
    // The link was made by hand without a group, so no release by the manager will take the
    // skeleton off; the test detaches and frees it itself.
    LwFrameRemoveChild(pSkeleton);
    LwFrameDestroyHierarchy(pSkeleton);
    // The skeleton has just been freed. The pointer is cleared first because Destroy would
    // otherwise reach into its interpolator to clear the animation.
    moving.m_pHierarchy = nullptr;
    moving.Destroy();
    manager.Destroy();
}

TEST(CCloneManagerTest, ClonesOutliveTheirManagersGroupWithoutItsPlayers)
{
    kgl::CGraphicWorld w;
    size_t const uLive = LwTestMemory::s_Live.size();
    {
        CClone still;
        CAnimatedClone moving;
        SCloneScene scene({&still, &moving});
        SCloneManagerBytes bytes(w, {&still, &moving}, {false, true});
        ASSERT_TRUE(bytes.m_bWritten);
        CCloneManager manager;
        ASSERT_EQ(bytes.Load(manager), 1);
        // Makes sure that the links were really set by the load; without this the null checks
        // after the release would prove nothing.
        ASSERT_NE(still.m_pPlayerSphere, nullptr);
        ASSERT_NE(moving.m_pPlayer, nullptr);
        manager.Destroy();
        // The group and its players are gone: no clone may reach them.
        for (CCloneLink const* p : {static_cast<CCloneLink const*>(&still), static_cast<CCloneLink const*>(&moving)})
        {
            // Checked through the link part that both kinds of clone share, so one loop covers the
            // static and the animated one.
            EXPECT_EQ(p->m_pPlayerSphere, nullptr);
            EXPECT_EQ(p->m_pPlayer, nullptr);
        }
        // A new frame number, so that a stamp given by the updates below would differ from the 0
        // expected.
        g_ui16ThisRenderFrame = 5;
        still.UpdateAndExtract(nullptr, nullptr);
        moving.UpdateAndExtract(nullptr, nullptr);
        EXPECT_EQ(still.m_ui16LastRenderFrame, 0) << "unlinked: not in view";
        g_ui16ThisRenderFrame = 1;
        moving.Destroy();
        still.Destroy();
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

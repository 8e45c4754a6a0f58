// Scene-graph nodes: a level's tree loaded and linked against the host's
// reports, attaching and detaching, sector numbers and hot spots, the world
// matrices brought up to date only below a change, extraction stamps, and a
// hook's scene leaf.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
using kwn::Bytes;

// A leaf's data as its Load reads it: matrix (a translation), parent, flags, bone, next.
bool WriteNodeLeaf(IKFile* a_pFile, float a_fX, IKSerializable* a_pParent, uint32_t a_u32Flags, uint8_t a_u8Bone,
                   IKSerializable* a_pNext)
{
    // The matrix is written whole, with its type flags set to match the unit axes. The order and
    // sizes of the fields are the format: a 4-byte flag word, then a single byte for the bone,
    // with references before and after. Writing stops at the first field that fails, and the
    // result is then false.
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    m.pos.x = a_fX;
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&a_u32Flags, 4) == 4 && a_pFile->Write(&a_u8Bone, 1) == 1 &&
           KWriteReference(a_pFile, a_pNext);
}

// The number of child frames of a frame, counted to 10 (a loop reads 10).
int NodeChildFrames(LwFrame const* a_pFrame)
{
    int iCount = 0;
    for (LwFrame const* p = a_pFrame->firstChild; p && iCount < 10; p = p->nextSibling)
    {
        ++iCount;
    }
    return iCount;
}

// Row-vector composition in double precision: a x b applies a first.
struct SNodeMatrix
{
    // Rows 0 to 2 are the axes right, up and at, and row 3 is the position. The fourth column is
    // implied: 0 for the axes, 1 for the position.
    double m_a[4][3];
};
SNodeMatrix NodeMatrix(LwMatrix const& a_m)
{
    LwV3d const* rows[4] = {&a_m.right, &a_m.up, &a_m.at, &a_m.pos};
    SNodeMatrix r;
    for (int i = 0; i < 4; ++i)
    {
        r.m_a[i][0] = rows[i]->x;
        r.m_a[i][1] = rows[i]->y;
        r.m_a[i][2] = rows[i]->z;
    }
    return r;
}
SNodeMatrix NodeCompose(SNodeMatrix const& a_a, SNodeMatrix const& a_b)
{
    SNodeMatrix r{};
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Just the position row has the implied 1, so b's position is added there and nowhere
            // else. With unturned axes, a at (1, 0, 0) under b at (5, 0, 0) gives (6, 0, 0).
            double d = i == 3 ? a_b.m_a[3][j] : 0.0;
            for (int k = 0; k < 3; ++k)
            {
                d += a_a.m_a[i][k] * a_b.m_a[k][j];
            }
            r.m_a[i][j] = d;
        }
    }
    return r;
}
// Reads the stored world matrix, so the caller has to run the update first. The expected value is
// computed in double precision, apart from the library's own product.
void ExpectNodeWorld(CSGLeaf const& a_Leaf, SNodeMatrix const& a_Expected, char const* a_szName)
{
    SNodeMatrix actual = NodeMatrix(a_Leaf.WorldMatrix());
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(actual.m_a[i][j], a_Expected.m_a[i][j], 1e-5) << a_szName << " [" << i << "][" << j << "]";
        }
    }
}

constexpr float c_fNodeUntouched = 12345.0f;  // a world position no update writes here

// root > a > (b > c, d): a small tree built at run time under a started module.
struct SNodeTree
{
    SNodeTree()
    {
        // The host reports nodes by these names, and the expected strings in the tests depend on
        // them.
        w.m_Host.m_Names = {{&root, "root"}, {&a, "a"}, {&b, "b"}, {&c, "c"}, {&d, "d"}};
        root.AttachChild(&a);
        // AttachChild puts a new child at the head of the list, so attaching d before b gives a
        // the order b, d.
        a.AttachChild(&d);
        a.AttachChild(&b);
        b.AttachChild(&c);
        CVector3 const vAxis(0.3f, 1.0f, -0.2f);
        for (CSGBranch* p : {static_cast<CSGBranch*>(&root), &a, &b, &c, &d})
        {
            // Nodes with children turn by 20 + 17 = 37 degrees, the childless c and d by 20.
            p->LocalRotate(vAxis, 20.0f + float(p->m_pFirstChild != nullptr) * 17.0f);
            // The uneven scale, together with the turn and the move, makes the order of
            // multiplication matter: a product taken the wrong way round gives other numbers.
            p->LocalScale(1.0f, 1.5f, 0.75f);
            CMatrix34 mMove;
            mMove.right.x = mMove.up.y = mMove.at.z = 1.0f;
            mMove.pos = {1.0f, -2.0f, 0.5f};
            p->Transform(&mMove);
        }
        // Forced, so that all five world matrices are valid and no change is pending when a test
        // starts. The reports from building the tree are then thrown away, leaving the tests with
        // just their own.
        root.UpdateSceneGraph(true);
        w.m_Host.Take();
    }
    void MarkUntouched()
    {
        for (CSGBranch* p : {static_cast<CSGBranch*>(&root), &a, &b, &c, &d})
        {
            // Writes into the stored world matrix without marking the frame, so an unforced update
            // has no reason to replace the value. If it is gone afterwards, the node was
            // recomputed.
            p->WorldMatrix().pos.x = c_fNodeUntouched;
        }
    }

    // Must stay the first member: it opens the scene library before the nodes create their frames,
    // and is destroyed after them.
    kgl::CGraphicWorld w;
    CSGRootNode root;
    CSGBranch a, b, c, d;
};
}  // namespace

TEST(CSGNodeTest, ALoadedTreeLinksItsFramesAndReportsEachParentedLeafOnce)
{
    kwn::CLoadingWorld lw;
    kgl::CSceneHost host;
    // The graphics module over the world's library: its renderer reads its block of the level.
    CKParams params;
    CKGraphic graphic;
    lw.m_World.m_pPages->SetGraphicModule(&graphic);
    CRenderer* pRenderer = graphic.CreateRender(&params);
    ASSERT_NE(pRenderer, nullptr);
    // root > (sector 4 > branch > (leafA, leafB on bone 3, node)), leafC
    CSGRootNode root;
    CSGSectorRoot sector;
    CSGBranch branch;
    CSGLeaf leafA, leafB, leafC;
    CNode node;
    uint32_t const u32Spot = CSGLeaf::eFlagHotSpot;
    kwn::SLevelClass roots(11, 1), sectors(11, 2), branches(11, 9), leaves(11, 8), nodes(11, 3), module(0, 2, 0);
    // The renderer's block in reading order: root node, four fog bytes, fog start, flags, the
    // number of listed objects, then that many references. The single reference here is null and
    // so adds nothing to the list.
    module.m_Level = {{&graphic, [&](IKFile* f) {
                           uint8_t const aFog[4] = {10, 20, 30, 40};
                           float const fFogStart = 0.25f;
                           uint32_t const au32Words[2] = {0x0F, 1};  // flags, one listed object (none named)
                           return KWriteReference(f, &root) && f->Write(aFog, 4) == 4 &&
                                  f->Write(&fFogStart, 4) == 4 && f->Write(au32Words, 8) == 8 &&
                                  KWriteReference(f, nullptr);
                       }}};
    // Child lists run through the next references: the root names the sector as first child, and
    // the sector's next is leafC, which ends the list.
    roots.m_Level = {{&root, [&](IKFile* f) { return WriteNodeLeaf(f, 0, nullptr, 0, 255, nullptr) &&
                                                     KWriteReference(f, &sector); }}};
    // The sector's number, 4, sits between two null references, after the leaf part and the first
    // child.
    sectors.m_Level = {{&sector, [&](IKFile* f) {
                            int32_t i32Number = 4;
                            return WriteNodeLeaf(f, 1, &root, 0, 255, &leafC) && KWriteReference(f, &branch) &&
                                   KWriteReference(f, nullptr) && f->Write(&i32Number, 4) == 4 &&
                                   KWriteReference(f, nullptr);
                        }}};
    branches.m_Level = {{&branch, [&](IKFile* f) { return WriteNodeLeaf(f, 2, &sector, 0, 255, nullptr) &&
                                                          KWriteReference(f, &leafA); }}};
    // The position in this list is the instance index used with GetInstance below. The x values 0
    // to 6 differ from node to node, so a matrix loaded into the wrong object would be noticed.
    leaves.m_Level = {{&leafA, [&](IKFile* f) { return WriteNodeLeaf(f, 3, &branch, u32Spot, 255, &leafB); }},
                      {&leafB, [&](IKFile* f) { return WriteNodeLeaf(f, 4, &branch, u32Spot, 3, &node); }},
                      {&leafC, [&](IKFile* f) { return WriteNodeLeaf(f, 5, &root, 0, 255, nullptr); }}};
    nodes.m_Level = {{&node, [&](IKFile* f) { return WriteNodeLeaf(f, 6, &branch, u32Spot, 255, nullptr) &&
                                                     KWriteReference(f, nullptr) && KWriteReference(f, nullptr); }}};
    kwn::CLevelWriter writer({module, roots, sectors, branches, leaves, nodes});
    lw.Put("LVL002\\LVL02.KWN", writer.Level());
    ASSERT_EQ(lw.m_Loading.ImportKLevel(2), 1);

    CKLoadingManager& l = lw.m_Loading;
    auto* pRoot = dynamic_cast<CSGRootNode*>(l.GetInstance(11, 1, 0));
    auto* pSector = dynamic_cast<CSGSectorRoot*>(l.GetInstance(11, 2, 0));
    auto* pBranch = dynamic_cast<CSGBranch*>(l.GetInstance(11, 9, 0));
    auto* pA = dynamic_cast<CSGLeaf*>(l.GetInstance(11, 8, 0));
    auto* pB = dynamic_cast<CSGLeaf*>(l.GetInstance(11, 8, 1));
    auto* pC = dynamic_cast<CSGLeaf*>(l.GetInstance(11, 8, 2));
    auto* pNode = dynamic_cast<CNode*>(l.GetInstance(11, 3, 0));
    // A failed lookup or a wrong class gives null here, and everything after dereferences these
    // pointers.
    ASSERT_TRUE(pRoot && pSector && pBranch && pA && pB && pC && pNode);
    // The attachments were already reported during the import, so the host has to look the names
    // up when Take is called, not when the report comes in.
    host.m_Names = {{pRoot, "root"}, {pSector, "sector"}, {pBranch, "branch"}, {pA, "leafA"},
                    {pB, "leafB"},   {pC, "leafC"},       {pNode, "node"}};
    // The renderer's block: the root published, fog read, the stop bits cleared.
    EXPECT_EQ(pRenderer->m_pRootNode, pRoot);
    EXPECT_EQ(lw.m_World.m_pPages->GetRendererRootNode(), pRoot);
    EXPECT_EQ(pRenderer->m_FogColor, (CColor{10, 20, 30, 40}));
    EXPECT_EQ(pRenderer->m_fFogStart, 0.25f);
    // Written as 0x0F and read back as 0x01: the bits 0x0E do not survive the load.
    EXPECT_EQ(pRenderer->m_ui32Flags, 0x01u);
    // Only the video manager, put first again by the renderer's PostLoad.
    ASSERT_NE(pRenderer->m_pRendableList, nullptr);
    EXPECT_EQ(pRenderer->m_pRendableList->m_pObject, pRenderer->m_pVideoManager);
    EXPECT_EQ(pRenderer->m_pRendableList->m_pNext, nullptr);
    std::vector<std::string> reports = host.Take();
    // Sorted because the order in which objects are post-loaded is not part of what is tested.
    // There is one report for each of the six nodes with a parent. leafB is reported with 255
    // although its data says bone 3.
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{"attach branch leafA 255", "attach branch leafB 255",
                                                 "attach branch node 255", "attach root leafC 255",
                                                 "attach root sector 255", "attach sector branch 255"}));
    // Bone 255: the parent frame's child; bone 3 (the branch has no bones): unlinked.
    EXPECT_EQ(LwFrameGetParent(pA->m_pFrame), pBranch->m_pFrame);
    EXPECT_EQ(LwFrameGetParent(pB->m_pFrame), nullptr);
    EXPECT_EQ(pB->m_ui8BoneIndex, 3);
    // leafA and node. leafB is in the branch's child list, but its frame was not linked.
    EXPECT_EQ(NodeChildFrames(pBranch->m_pFrame), 2);
    // The root pointer goes to the top of the hierarchy, past branch and sector, not to the
    // nearest parent.
    EXPECT_EQ(pA->m_pFrame->root, pRoot->m_pFrame);
    EXPECT_EQ(pA->m_ui16LastRenderFrame, 0);
    EXPECT_EQ(pA->LocalMatrix().pos.x, 3.0f);

    // leafA and node lie below sector 4. leafC hangs directly from the root, outside any numbered
    // sector, and answers 0; once detached it answers -2.
    EXPECT_EQ(pA->GetSectorNumber(), 4);
    EXPECT_EQ(pNode->GetSectorNumber(), 4);
    EXPECT_EQ(pC->GetSectorNumber(), 0);
    CSGLeaf* apOut[3] = {};
    // leafA, leafB and node all carry the flag, but the limit of 2 ends the search. The untouched
    // third slot shows that nothing is written past the limit, and a limit of 0 finds none.
    EXPECT_EQ(pBranch->GetHotSpots(apOut, 2), 2u);
    EXPECT_EQ(apOut[0], pA);
    EXPECT_EQ(apOut[1], pB);
    EXPECT_EQ(apOut[2], nullptr);
    EXPECT_EQ(pBranch->GetHotSpots(apOut, 0), 0u);

    // The same slots post-loaded again (a stream read once more): linked once.
    EXPECT_EQ(pA->PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(NodeChildFrames(pBranch->m_pFrame), 2);
    EXPECT_EQ(LwFrameGetParent(pA->m_pFrame), pBranch->m_pFrame);
    // Drops whatever the repeated post-load reported, so the next comparison sees just the detach.
    host.Take();

    // A leaf the branch does not list still leaves its parent frame, and is reported.
    pBranch->DetachChild(pC);
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"detach branch leafC"}));
    EXPECT_EQ(LwFrameGetParent(pC->m_pFrame), nullptr);
    EXPECT_EQ(pC->m_pParent, nullptr);
    EXPECT_EQ(pC->GetSectorNumber(), -2);
    // The branch's own list is unharmed by detaching a leaf it never held.
    EXPECT_EQ(pBranch->m_pFirstChild, pA);
    EXPECT_EQ(pNode->m_pNext, nullptr);
    // The level goes first, while the module still exists to clear its root. The pages' pointer is
    // reset last because graphic is destroyed before lw and would otherwise leave it dangling.
    l.UnloadKLevel();
    EXPECT_EQ(pRenderer->m_pRootNode, nullptr);  // the module's Destroy at unload
    graphic.DestroyModule();
    lw.m_World.m_pPages->SetGraphicModule(nullptr);
}

TEST(CSGNodeTest, ASavedMatrixLoadsAndSavesAgainToTheSameBytes)
{
    kgl::CGraphicWorld w;
    // Saves just what the movable writes and hands back the bytes, expecting the save to succeed.
    auto Save = [](CSGMovable& a_Movable) {
        kwn::CHandleWriter handles;
        kwn::COut out(&handles);
        EXPECT_EQ(a_Movable.Save(out.File(), eSerializationLevel), 1);
        return out.Take();
    };
    CSGLeaf first;
    first.LocalRotate(CVector3(0.2f, 1.0f, 0.3f), 27.0f);
    first.LocalScale(1.0f, 2.0f, 1.0f);
    // A copy, so the factor stays fixed while the product is written into the leaf's own matrix.
    CMatrix34 const mSelf(first.LocalMatrix());
    first.Transform(&mSelf);  // a product of the library's
    Bytes saved = Save(first);
    ASSERT_EQ(saved.size(), 64u);
    CFileInMem block;
    block.Create(saved.data(), unsigned(saved.size()));
    CKFileMem file;
    // The in-memory file takes the address of its block where a file name would go, hence the
    // cast. The block must stay alive while the file is read.
    ASSERT_TRUE(file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr));
    CSGLeaf second;
    // Cleared so that the 0x04 found after the load can have come from the load alone: a newly
    // read matrix must count as changed.
    second.m_pFrame->object.internalFlags = 0;
    // Called with the class name to read the movable's part alone, since the block holds no more
    // than those 64 bytes.
    ASSERT_EQ(second.CSGMovable::Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(second.m_pFrame->object.internalFlags & 0x04, 0x04);
    // The flags are part of the bytes, so the loaded matrix must keep its type as well as its
    // numbers. Saving the first leaf again shows that a save changes nothing.
    EXPECT_EQ(Save(second), saved);
    EXPECT_EQ(Save(first), saved);
}

TEST(CSGNodeTest, AttachDetachAndDestroyReportToTheHost)
{
    kgl::CGraphicWorld w;
    CSGBranch branch;
    CSGLeaf leaf, other;
    w.m_Host.m_Names = {{&branch, "branch"}, {&leaf, "leaf"}, {&other, "other"}};
    branch.AttachChild(&leaf);
    branch.AttachChild(&other);
    // New children go to the front, so the last one attached is the first listed.
    EXPECT_EQ(branch.m_pFirstChild, &other);
    EXPECT_EQ(other.m_pNext, &leaf);
    EXPECT_EQ(LwFrameGetParent(leaf.m_pFrame), branch.m_pFrame);
    branch.DetachChild(&other);
    EXPECT_EQ(branch.m_pFirstChild, &leaf);
    EXPECT_EQ(other.m_pNext, nullptr);
    // Set by hand to show that detaching resets the bone to 255 and does not leave an old index
    // for the next parent.
    leaf.m_ui8BoneIndex = 7;
    branch.DetachAllChilds();
    EXPECT_EQ(branch.m_pFirstChild, nullptr);
    EXPECT_EQ(leaf.m_ui8BoneIndex, 255);
    EXPECT_EQ(leaf.m_pParent, nullptr);
    branch.AttachChild(&leaf);
    branch.Destroy();  // the child's frame becomes a root of its own; the leaf stays listed nowhere
    EXPECT_EQ(LwFrameGetParent(leaf.m_pFrame), nullptr);
    EXPECT_EQ(leaf.m_pFrame->root, leaf.m_pFrame);
    // DetachAllChilds reports the leaf it lets go, but Destroy reports just the branch itself,
    // with no detach for the child it releases.
    EXPECT_EQ(w.m_Host.Take(),
              (std::vector<std::string>{"attach branch leaf 255", "attach branch other 255", "detach branch other",
                                        "detach branch leaf", "attach branch leaf 255", "destroy branch"}));
}

// The child lists as the walks follow them, each leaf listed once (a loop
// or a leaf in two lists reads wrong).
std::vector<std::string> NodeLists(SNodeTree& a_t)
{
    std::vector<std::string> lists;
    for (CSGBranch* p : {static_cast<CSGBranch*>(&a_t.root), &a_t.a, &a_t.b, &a_t.c, &a_t.d})
    {
        // The host's name table also serves to print the lists, so an expected line reads like "a:
        // b d".
        std::string s = a_t.w.m_Host.m_Names[p] + ":";
        int iGuard = 0;
        for (CSGLeaf* pChild = p->m_pFirstChild; pChild && iGuard < 10; pChild = pChild->m_pNext, ++iGuard)
        {
            s += " " + a_t.w.m_Host.m_Names[pChild];
        }
        lists.push_back(s);
    }
    return lists;
}

TEST(CSGNodeTest, AttachingALeafThatHasAParentMovesItAndACycleIsRefused)
{
    // root > a > (b > c, d)
    struct SCase
    {
        char const* m_szName;
        // Functions rather than pointers, because the nodes belong to a tree that is built anew
        // for each case.
        CSGBranch* (*m_pBranch)(SNodeTree&);
        CSGBranch* (*m_pLeaf)(SNodeTree&);
        std::vector<std::string> m_Lists;
        std::vector<std::string> m_Reports;
    };
    // An accepted attach first leaves the old parent, so it reports a detach and then an attach,
    // even when both name the same branch. A moved branch keeps its children: b takes c along to
    // d. The refused cases would close a ring, as c lies below b and b below a; they report
    // nothing and change no list.
    std::vector<SCase> const cases = {
        {"again on its own parent", [](SNodeTree& t) { return &t.b; }, [](SNodeTree& t) { return &t.c; },
         {"root: a", "a: b d", "b: c", "c:", "d:"},
         {"detach b c", "attach b c 255"}},
        {"from another branch", [](SNodeTree& t) { return &t.d; }, [](SNodeTree& t) { return &t.b; },
         {"root: a", "a: d", "b: c", "c:", "d: b"},
         {"detach a b", "attach d b 255"}},
        {"under itself", [](SNodeTree& t) { return &t.b; }, [](SNodeTree& t) { return &t.b; },
         {"root: a", "a: b d", "b: c", "c:", "d:"},
         {}},
        {"under its own descendant", [](SNodeTree& t) { return &t.c; }, [](SNodeTree& t) { return &t.a; },
         {"root: a", "a: b d", "b: c", "c:", "d:"},
         {}},
    };
    for (SCase const& c : cases)
    {
        SNodeTree t;
        CSGBranch* pBranch = c.m_pBranch(t);
        CSGBranch* pLeaf = c.m_pLeaf(t);
        CSGBranch* pFormer = pLeaf->m_pParent;
        pBranch->AttachChild(pLeaf);
        EXPECT_EQ(NodeLists(t), c.m_Lists) << c.m_szName;
        EXPECT_EQ(t.w.m_Host.Take(), c.m_Reports) << c.m_szName;
        // No reports means the attach was refused, so the former parent is still the right one,
        // for the node and for its frame.
        CSGBranch* pExpected = c.m_Reports.empty() ? pFormer : pBranch;
        EXPECT_EQ(pLeaf->m_pParent, pExpected) << c.m_szName;
        EXPECT_EQ(LwFrameGetParent(pLeaf->m_pFrame), pExpected->m_pFrame) << c.m_szName;
        g_ui16ThisRenderFrame = 9;
        t.root.UpdateAndExtract(nullptr, nullptr);  // ends: no list loops
        // c is still reachable from the root in all four cases, so the walk must have stamped it.
        EXPECT_EQ(t.c.m_ui16LastRenderFrame, 9) << c.m_szName;
        // The frame number is a global shared by all tests, so it is put back.
        g_ui16ThisRenderFrame = 1;
    }
}

TEST(CSGNodeTest, UpdateSceneGraphRecomputesOnlyBelowAChange)
{
    SNodeTree t;
    t.MarkUntouched();
    // The answer tells whether the root itself was recomputed. Nothing has changed since the tree
    // was built, so it is false and the five written values stay.
    EXPECT_FALSE(t.root.UpdateSceneGraph(false));
    for (CSGBranch* p : {static_cast<CSGBranch*>(&t.root), &t.a, &t.b, &t.c, &t.d})
    {
        EXPECT_EQ(p->WorldMatrix().pos.x, c_fNodeUntouched);
    }

    // b moves: b and c are recomputed from their parents; root, a and d are not.
    CVector3 const vAxis(1.0f, 0.0f, 0.5f);
    t.b.LocalRotate(vAxis, 33.0f);
    EXPECT_FALSE(t.root.UpdateSceneGraph(false));  // the root itself was not recomputed
    EXPECT_EQ(t.root.WorldMatrix().pos.x, c_fNodeUntouched);
    EXPECT_EQ(t.a.WorldMatrix().pos.x, c_fNodeUntouched);
    EXPECT_EQ(t.d.WorldMatrix().pos.x, c_fNodeUntouched);
    t.root.UpdateSceneGraph(true);  // every world matrix afresh, to compare with
    // The root has no parent, so its world matrix equals its local one. Further down, a node's
    // local matrix is applied first and its parent's world matrix after it.
    SNodeMatrix mRoot = NodeMatrix(t.root.LocalMatrix());
    SNodeMatrix mA = NodeCompose(NodeMatrix(t.a.LocalMatrix()), mRoot);
    SNodeMatrix mB = NodeCompose(NodeMatrix(t.b.LocalMatrix()), mA);
    ExpectNodeWorld(t.root, mRoot, "root");
    ExpectNodeWorld(t.a, mA, "a");
    ExpectNodeWorld(t.b, mB, "b");
    ExpectNodeWorld(t.c, NodeCompose(NodeMatrix(t.c.LocalMatrix()), mB), "c");
    ExpectNodeWorld(t.d, NodeCompose(NodeMatrix(t.d.LocalMatrix()), mA), "d");

    // Changed again and updated unforced: b and c follow, d is left alone.
    t.d.WorldMatrix().pos.x = c_fNodeUntouched;
    t.b.LocalRotate(vAxis, 10.0f);
    t.root.UpdateSceneGraph(false);
    // mA is still valid because a did not change; b and, through it, c need new expected values.
    mB = NodeCompose(NodeMatrix(t.b.LocalMatrix()), mA);
    ExpectNodeWorld(t.b, mB, "b");
    ExpectNodeWorld(t.c, NodeCompose(NodeMatrix(t.c.LocalMatrix()), mB), "c");
    EXPECT_EQ(t.d.WorldMatrix().pos.x, c_fNodeUntouched);
    // The update must also clear these marks, otherwise the next pass would recompute b again
    // without a change.
    EXPECT_EQ(t.b.m_pFrame->object.internalFlags & 0x05, 0);
}

TEST(CSGNodeTest, AHiddenBranchIsRefreshedButNeitherStampedNorWalked)
{
    SNodeTree t;
    // Hiding stops extraction but not the matrix update: c below the hidden b still gets a new
    // world matrix.
    t.b.m_ui32Flags |= CSGLeaf::eFlagHidden;
    t.MarkUntouched();
    t.b.LocalRotate(CVector3(0.0f, 1.0f, 0.0f), 45.0f);
    t.root.UpdateSceneGraph(false);
    EXPECT_NE(t.c.WorldMatrix().pos.x, c_fNodeUntouched);
    g_ui16ThisRenderFrame = 77;
    t.root.UpdateAndExtract(nullptr, nullptr);
    EXPECT_EQ(t.root.m_ui16LastRenderFrame, 77);
    EXPECT_EQ(t.a.m_ui16LastRenderFrame, 77);
    EXPECT_EQ(t.d.m_ui16LastRenderFrame, 77);
    // Still 0, so neither b nor its child c was reached, while their sibling d was stamped with
    // 77.
    EXPECT_EQ(t.b.m_ui16LastRenderFrame, 0);
    EXPECT_EQ(t.c.m_ui16LastRenderFrame, 0);
    g_ui16ThisRenderFrame = 1;
}

TEST(CSGNodeTest, ABoneOfAParentWithoutBonesHangsTheLeafFromTheParent)
{
    SNodeTree t;
    CSGLeaf leaf;
    t.b.AttachChild(&leaf);
    // Set after attaching, since the attach itself links the leaf with bone 255. b has no bones,
    // so index 3 has nothing to refer to and the leaf must follow b's own world matrix.
    leaf.m_ui8BoneIndex = 3;
    t.b.m_ui16LastRenderFrame = 5;  // the parent has been posed: its bones would be read
    leaf.LocalRotate(CVector3(0.0f, 0.0f, 1.0f), 30.0f);
    t.root.UpdateSceneGraph(false);
    ExpectNodeWorld(leaf, NodeCompose(NodeMatrix(leaf.LocalMatrix()), NodeMatrix(t.b.WorldMatrix())), "leaf");
    // The leaf is declared after the tree and so destroyed before it; it leaves b's list while
    // both still exist.
    t.b.DetachChild(&leaf);
}

TEST(CSGNodeTest, AHooksSceneLeafIsSetAndClearedThroughTheHooksOwnCalls)
{
    // Records the calls in order, with true for attached and false for detached, so the test can
    // check the sequence as well as the final leaf.
    class CRecordingHook : public TKTestClass<2, 951, IKHook>
    {
    public:
        void KGLObjectAttached(CSGLeaf* a_pLeaf) override { m_Calls.push_back({true, a_pLeaf}); }
        void KGLObjectDetached(CSGLeaf* a_pLeaf) override { m_Calls.push_back({false, a_pLeaf}); }
        std::vector<std::pair<bool, CSGLeaf*>> m_Calls;
    };
    kgl::CGraphicWorld w;
    CSGLeaf leaf, other;
    CRecordingHook hook;
    EXPECT_TRUE(KAttachLeafToHook(&leaf, &hook));
    EXPECT_EQ(hook.GetSceneLeaf(), &leaf);
    // Changing the leaf reports the old one detached before the new one attached, so a hook never
    // holds two at once.
    EXPECT_TRUE(KChangeLeafOnHook(&other, &hook));
    EXPECT_EQ(hook.GetSceneLeaf(), &other);
    KDetachLeafToHook(&hook);
    EXPECT_EQ(hook.GetSceneLeafObject(), nullptr);
    EXPECT_EQ(hook.m_Calls, (std::vector<std::pair<bool, CSGLeaf*>>{
                                {true, &leaf}, {false, &leaf}, {true, &other}, {false, &other}}));
    // For a plain leaf the answer is the leaf itself.
    EXPECT_EQ(GetSerializableFromSGLeaf(&leaf), &leaf);
    EXPECT_TRUE(w.m_Host.Take().empty());  // the host hears nothing of hooks
}

TEST(CSGNodeTest, ALocalSphereGoesToWorldSpaceByTheWorldMatrixAndItsTypeFlags)
{
    kgl::CGraphicWorld w;
    struct SCase
    {
        char const* m_szName;
        LwV3d m_aRows[4];  // right, up, at, position
        uint32_t m_u32Flags;
        CVector3 m_vCentre;
        float m_fRadius;
    };
    float const c = 0.70710678f;
    // In the turned case x = 10 + 1c - 2c, about 9.29, and y = 1c + 2c, about 2.12. The stretched
    // case has a longest row of 2, so the radius is 1.5 x 2 = 3; the untyped one has rows of 3,
    // giving 4.5. Without its flag the identity case would come out at (14, 19, 24).
    SCase const cases[] = {
        // The identity flag copies the sphere, whatever the rows say.
        {"identity", {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {9, 9, 9}}, lwMATRIXINTERNALIDENTITY | lwMATRIXTYPEORTHONORMAL,
         {1.0f, 2.0f, 3.0f}, 1.5f},
        // A turn of 45 degrees about z and a move: the radius is kept.
        {"rotation", {{c, c, 0}, {-c, c, 0}, {0, 0, 1}, {10, 0, 0}}, lwMATRIXTYPEORTHONORMAL,
         {10.0f + (1.0f - 2.0f) * c, (1.0f + 2.0f) * c, 3.0f}, 1.5f},
        // Twice as long along y: the radius by the longest row.
        {"scaled on one axis", {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, 0, 0}}, lwMATRIXTYPEORTHOGONAL,
         {1.0f, 4.0f, 3.0f}, 3.0f},
        // Rows of length 3 with no type known: scaled as well.
        {"no type flags", {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {0, 0, 0}}, 0, {3.0f, 6.0f, 9.0f}, 4.5f},
    };
    for (SCase const& k : cases)
    {
        CNode node;
        // Written straight into the world matrix with no update in between, so the conversion
        // works on exactly these rows and flags.
        LwMatrix& m = node.WorldMatrix();
        m.right = k.m_aRows[0];
        m.up = k.m_aRows[1];
        m.at = k.m_aRows[2];
        m.pos = k.m_aRows[3];
        m.flags = k.m_u32Flags;
        CVector3 vCentre;
        // Starts at 0, which no case expects, so a radius that was not written would fail the
        // check.
        float fRadius = 0.0f;
        node.ConvertLocalToWorldBoundingSphere(vCentre, fRadius, CVector3(1.0f, 2.0f, 3.0f), 1.5f);
        EXPECT_NEAR(vCentre.x, k.m_vCentre.x, 1e-5) << k.m_szName;
        EXPECT_NEAR(vCentre.y, k.m_vCentre.y, 1e-5) << k.m_szName;
        EXPECT_NEAR(vCentre.z, k.m_vCentre.z, 1e-5) << k.m_szName;
        EXPECT_NEAR(fRadius, k.m_fRadius, 1e-5) << k.m_szName;
    }
}

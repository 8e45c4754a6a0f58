// 2D billboard lists: billboards and shared textures by index, their removal,
// shown flags, the box by direction, the arrays' growth, the stored form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "K/KCore/CTexture.h"
#include "K/KModules/KGL/2d/CBillboardList2d.h"
#include "K/KModules/KGL/KTest2d.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/world/LpTestTextures.h"

namespace
{
using kgl::C2dWorld;


// Three textures ("t0" to "t2") and three billboards linked to 0, 1, 2, each
// with coordinates of its own (u of corner 0 = its index).
struct SBillboardList2dSet
{
    // The texture slots are made first, and each slot gets its picture before a billboard is
    // linked to it, so every call finds a valid index.
    SBillboardList2dSet()
    {
        for (int i = 0; i < 3; ++i)
        {
            std::string const sName = "t" + std::to_string(i);
            m_apTextures[i] = CTexture::Of(LpTestRasterlessTexture(sName.c_str(), nullptr));
        }
        m_List.SetColor(CColor{1, 2, 3, 4});
        m_List.CreateTexturesList(3);
        for (unsigned i = 0; i < 3; ++i)
        {
            m_List.AddBillboard();
            m_List.SetTexture(m_apTextures[i], i);
            // The differing first u value lets a test tell whose coordinates it sees after entries
            // have moved.
            CVector2 const uv[4] = {{float(i), 0}, {1, 0}, {1, 1}, {0, 1}};
            m_List.SetUVs(i, uv);
            m_List.LinkTextureToBillboard(i, i);
        }
        // Assigned outright, so stretching is off, and RenderList sees an enabled node.
        m_List.m_u8Flags = IKNode2d::c_u8Enabled;
    }
    ~SBillboardList2dSet()
    {
        // Members are destroyed only after this body has run, so the list must drop its references
        // here, before the counts are read.
        m_List.FreeMemory();
        for (CTexture* p : m_apTextures)
        {
            // The one reference left is the set's own, which the destroy call below gives up.
            EXPECT_EQ(p->referenceCount, 1) << "every reference the list took was let go";
            LwTextureDestroy(p);
        }
    }
    CTexture* m_apTextures[3] = {};
    CBillboardList2d m_List;
};

TEST(CBillboardList2d, RemovingTexturesAndBillboards)
{
    // Declared before the set and therefore destroyed after it, so brushes, paths and textures are
    // released while the toolkit is still open.
    C2dWorld w(640, 480);
    ASSERT_TRUE(w.Ready());
    SBillboardList2dSet s;
    CBillboardList2d& l = s.m_List;
    ASSERT_EQ(l.BillboardsCount(), 3u);
    ASSERT_EQ(l.m_Brushes[1]->texture, s.m_apTextures[1]);
    // With three entries, 3 is the first index out of range; a refused removal must leave both
    // counts as they were.
    EXPECT_FALSE(l.RemoveTexture(3));
    EXPECT_FALSE(l.RemoveBillboard(3));
    EXPECT_EQ(l.TexturesCount(), 3u);
    EXPECT_EQ(l.BillboardsCount(), 3u);

    // Kept only to compare addresses: losing its picture gives the billboard another brush, not
    // the same one with the texture cleared.
    Lt2dBrush* pOld = l.m_Brushes[1];
    ASSERT_TRUE(l.RemoveTexture(1));
    EXPECT_EQ(l.TexturesCount(), 2u);
    EXPECT_EQ(l.GetLinkedTexture(1), -1);
    EXPECT_EQ(l.m_Brushes[1]->texture, nullptr);
    EXPECT_NE(l.m_Brushes[1], pOld);
    EXPECT_EQ(l.m_Brushes[1]->flatColor.blue, 3) << "the fresh brush has the list colour";
    // The textures are now t0 and t2, so the link to slot 2 has to become 1 to keep the same
    // picture. Link 0 lies below the removed slot and stays.
    EXPECT_EQ(l.GetLinkedTexture(2), 1) << "moved down with its texture";
    EXPECT_EQ(l.m_Brushes[2]->texture, s.m_apTextures[2]);
    EXPECT_EQ(l.GetTexture(1), s.m_apTextures[2]);
    EXPECT_EQ(l.GetLinkedTexture(0), 0);

    // Removing billboard 0: the others keep their own coordinates.
    ASSERT_TRUE(l.RemoveBillboard(0));
    ASSERT_EQ(l.BillboardsCount(), 2u);
    // The old billboard 1 is now at index 0 with its u of 1, and the old 2 is at index 1 with its
    // u of 2.
    EXPECT_EQ(l.m_UVs[0].m_av[0].x, 1.0f);
    EXPECT_EQ(l.m_UVs[1].m_av[0].x, 2.0f);
    EXPECT_EQ(l.m_Brushes[1]->texture, s.m_apTextures[2]);
    // Getters answer an index out of range with -1 or null.
    EXPECT_EQ(l.GetLinkedTexture(5), -1);
    EXPECT_EQ(l.GetTexture(5), nullptr);
}

TEST(CBillboardList2d, ShownFlagsAndSetTexture)
{
    C2dWorld w(640, 480);
    ASSERT_TRUE(w.Ready());
    SBillboardList2dSet s;
    CBillboardList2d& l = s.m_List;
    // Hiding, showing and asking all answer false for an index past the end.
    EXPECT_FALSE(l.HideBillboard(3));
    EXPECT_FALSE(l.ShowBillboard(3));
    EXPECT_FALSE(l.IsBillboardShown(3));
    EXPECT_TRUE(l.HideBillboard(1));
    EXPECT_FALSE(l.IsBillboardShown(1));
    EXPECT_TRUE(l.IsBillboardShown(0));
    // A new picture for texture 1 shows the billboards linked to it again.
    EXPECT_TRUE(l.SetTexture(s.m_apTextures[0], 1));
    EXPECT_TRUE(l.IsBillboardShown(1));
    EXPECT_EQ(l.m_Brushes[1]->texture, s.m_apTextures[0]);
    // t0 now sits in slots 0 and 1, while t1 is back to the set's own reference. The set's
    // destructor later checks that both uses of t0 were released.
    EXPECT_EQ(s.m_apTextures[1]->referenceCount, 1) << "the old picture let go";
    EXPECT_FALSE(l.SetTexture(s.m_apTextures[0], 3));
    EXPECT_FALSE(l.LinkTextureToBillboard(3, 0));
    EXPECT_FALSE(l.LinkTextureToBillboard(0, 3));
    EXPECT_TRUE(l.RenderList(nullptr));
    // Clearing all flags also clears the enabled one, which is what makes RenderList answer false.
    l.m_u8Flags = 0;
    EXPECT_FALSE(l.RenderList(nullptr));
}

TEST(CBillboardList2d, BoxByDirection)
{
    C2dWorld w(640, 480);  // 4:3
    ASSERT_TRUE(w.Ready());
    CBillboardList2d l;
    for (int i = 0; i < 3; ++i)
    {
        l.AddBillboard();
    }
    l.SetBillboardsSize(0.1f, 0.1f);
    l.SetSpacing(0.02f);
    l.m_vPos = CVector2{0.5f, 0.5f};
    struct SCase
    {
        uint8_t m_u8Align;
        bool m_bStretch;
        CBox2D m_Box;
    };
    // Without stretching, widths and horizontal gaps are multiplied by 3/4 for the 4:3 screen: 0.1
    // becomes 0.075 (half is 0.0375) and 0.02 becomes 0.015. Two further billboards to the right
    // add 2 * (0.075 + 0.015) = 0.18, so the far edge is 0.5 + 0.0375 + 0.18 = 0.5 + 0.2175.
    // Vertical steps are not reduced: 2 * (0.1 + 0.02) = 0.24. With stretching on, the horizontal
    // step is the full 0.12 too.
    SCase const aCases[] = {
        {0, false, {0.5f - 0.0375f, 0.45f, 0.5f + 0.2175f, 0.55f}},
        {1, false, {0.5f - 0.2175f, 0.45f, 0.5f + 0.0375f, 0.55f}},
        {2, false, {0.5f - 0.0375f, 0.45f - 0.24f, 0.5f + 0.0375f, 0.55f}},
        {3, false, {0.5f - 0.0375f, 0.45f, 0.5f + 0.0375f, 0.55f + 0.24f}},
        {0, true, {0.45f, 0.45f, 0.55f + 2 * 0.12f, 0.55f}},
        {9, false, {-1.0f, -1.0f, -1.0f, -1.0f}},  // untouched
    };
    for (SCase const& r : aCases)
    {
        l.SetAlignType(r.m_u8Align);
        // The flag stays on the list between rounds, so each case sets it one way or the other.
        r.m_bStretch ? l.EnableStretchToAspectRatio() : l.DisableStretchToAspectRatio();
        // No valid case yields -1, so the last row can show that an unknown direction writes
        // nothing.
        CBox2D box{-1.0f, -1.0f, -1.0f, -1.0f};
        l.GetBoundingBox(box);
        EXPECT_NEAR(box.m_fMinX, r.m_Box.m_fMinX, 1e-6f) << int(r.m_u8Align);
        EXPECT_NEAR(box.m_fMinY, r.m_Box.m_fMinY, 1e-6f) << int(r.m_u8Align);
        EXPECT_NEAR(box.m_fMaxX, r.m_Box.m_fMaxX, 1e-6f) << int(r.m_u8Align);
        EXPECT_NEAR(box.m_fMaxY, r.m_Box.m_fMaxY, 1e-6f) << int(r.m_u8Align);
    }
    // Each axis has its own factor: 0.1 * 2 = 0.2 and 0.1 * 0.5 = 0.05.
    l.Scale(CVector2{2.0f, 0.5f});
    EXPECT_FLOAT_EQ(l.GetBillboardsSize().x, 0.2f);
    EXPECT_FLOAT_EQ(l.GetBillboardsSize().y, 0.05f);
}

TEST(CBillboardList2d, ArraysGrowByFive)
{
    C2dWorld w(640, 480);  // the toolkit open for brushes and paths
    ASSERT_TRUE(w.Ready());
    struct SCase
    {
        unsigned m_uCount;
        uint32_t m_u32Capacity;
    };
    // Pairs of count and expected capacity on both sides of each step: 5 still fits in 5, 6 needs
    // 10, and 10 already gets 15.
    for (SCase const& r : {SCase{0, 5}, SCase{5, 5}, SCase{6, 10}, SCase{10, 15}, SCase{12, 15}})
    {
        CBillboardList2d l;
        ASSERT_TRUE(l.CreateBillboardsList(r.m_uCount));
        EXPECT_EQ(l.m_Paths.m_u32Capacity, r.m_u32Capacity) << r.m_uCount;
        EXPECT_EQ(l.BillboardsCount(), r.m_uCount);
        // The arrays do not check their index, so entry 0 may be read only when there is one.
        if (r.m_uCount)
        {
            EXPECT_EQ(l.GetLinkedTexture(0), -1);
            EXPECT_FALSE(l.IsBillboardShown(0)) << "made hidden";
            // Coordinates get defaults even without a picture: zeroed memory alone would give 0
            // here.
            EXPECT_EQ(l.m_UVs[0].m_av[1].x, 1.0f);
        }
    }
    CBillboardList2d l;
    // The sixth billboard finds five entries in a full block, which forces the growth checked
    // below.
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(l.AddBillboard());
        EXPECT_TRUE(l.IsBillboardShown(unsigned(i)));
    }
    // Paths and coordinates are separate arrays but must grow in step.
    EXPECT_EQ(l.m_Paths.m_u32Capacity, 10u);
    EXPECT_EQ(l.m_UVs.m_u32Capacity, 10u);
    for (int i = 0; i < 6; ++i)
    {
        l.AddTexture();
    }
    EXPECT_EQ(l.m_Textures.m_u32Capacity, 10u);
    // Creating replaces the six slots already there instead of adding to them, so the count is 6
    // and not 12.
    EXPECT_TRUE(l.CreateTexturesList(6));
    EXPECT_EQ(l.TexturesCount(), 6u);
}

TEST(CBillboardList2d, StoredFormRoundTripsAndCutFilesFail)
{
    C2dWorld w(640, 480);
    ASSERT_TRUE(w.Ready());
    SBillboardList2dSet s;
    CBillboardList2d& l = s.m_List;
    // Stores a shown flag of 0 for a billboard that has a link, so the loaded list can prove that
    // linking overrides it.
    l.HideBillboard(2);
    l.SetBillboardsSize(0.1f, 0.2f);
    l.SetAlignType(3);
    l.SetSpacing(0.02f);
    // Saving and loading both point at this one vector, so it is declared before them and outlives
    // them.
    std::vector<IKSerializable*> objects;
    kgl::C2dTestSaving saving;
    saving.m_pObjects = &objects;
    kgl::C2dTestLoading loading;
    loading.m_pObjects = &objects;
    loading.m_Textures = {s.m_apTextures[0], s.m_apTextures[1], s.m_apTextures[2]};
    CKTestMemFile file;
    file.m_pSavingInterface = &saving;
    kgl::SNode2dData node;
    // Stretching travels in the node's flags, not in the list's own fields, so it is set in the
    // node part written ahead of the list.
    node.m_u8Flags = IKNode2d::c_u8Enabled | CBillboardList2d::c_u8Stretch;
    ASSERT_TRUE(kgl::WriteTestNode2d(&file, node));
    ASSERT_TRUE(kgl::SaveWithStream(&file, l));
    // Returns Load's own result, 1 for success, so the whole, the altered and the cut bytes all
    // take the same path.
    auto const load = [&](CBillboardList2d& a_rOut, std::vector<unsigned char> const& a_Bytes) {
        return kgl::LoadWithStream(
            w.m_W, a_Bytes, [&](IKFile* f) { return a_rOut.Load(f, eSerializationLevel); }, &loading);
    };
    {
        CBillboardList2d loaded;
        ASSERT_EQ(load(loaded, file.m_Bytes), 1);
        EXPECT_TRUE(loaded.IsStretchToAspectRatioEnabled());
        ASSERT_EQ(loaded.BillboardsCount(), 3u);
        ASSERT_EQ(loaded.TexturesCount(), 3u);
        for (unsigned i = 0; i < 3; ++i)
        {
            EXPECT_EQ(loaded.GetLinkedTexture(i), int(i));
            EXPECT_EQ(loaded.GetTexture(i), s.m_apTextures[i]);
            EXPECT_EQ(loaded.m_Brushes[i]->texture, s.m_apTextures[i]);
            EXPECT_NE(loaded.m_Paths[i], nullptr);
            EXPECT_EQ(loaded.m_UVs[i].m_av[0].x, float(i));
        }
        EXPECT_TRUE(loaded.IsBillboardShown(2)) << "linking again shows it";
        EXPECT_EQ(loaded.GetColor(), (CColor{1, 2, 3, 4}));
        EXPECT_EQ(loaded.GetBillboardsSize().y, 0.2f);
        EXPECT_EQ(loaded.GetAlignType(), 3);
        EXPECT_EQ(loaded.GetSpacing(), 0.02f);
    }
    // A link past the texture list links nothing.
    std::vector<unsigned char> bad = file.m_Bytes;
    // The node part takes 4 + 12 + 12 = 28 bytes and the billboard count 4, so the first
    // billboard's link starts at byte 32.
    size_t const uFirstLink = 4 + 3 * 4 + 12 + 4;  // the node part, the count
    // Only indices 0 to 2 exist. The load must still succeed, with this one billboard left without
    // a picture.
    int32_t const i32Far = 7;
    std::memcpy(bad.data() + uFirstLink, &i32Far, 4);
    {
        CBillboardList2d loaded;
        ASSERT_EQ(load(loaded, bad), 1);
        EXPECT_EQ(loaded.GetLinkedTexture(0), -1);
        EXPECT_EQ(loaded.m_Brushes[0]->texture, nullptr);
    }
    // Tries every length from one byte to one short of the whole file. Each half-loaded list is
    // destroyed at the end of its round, and the set's final count check would show a texture
    // reference it failed to release.
    for (size_t uLength = 1; uLength < file.m_Bytes.size(); ++uLength)
    {
        CBillboardList2d cut;
        EXPECT_NE(load(cut, std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uLength))), 1)
            << uLength;
    }
}

// The list's stored order, written here with a different value in each field
// (the brush chunks by the toolkit's writer): the second billboard is linked
// to no texture, so its shown byte stays as stored.
TEST(CBillboardList2d, LoadsEachFieldFromItsPlace)
{
    C2dWorld w(640, 480);
    ASSERT_TRUE(w.Ready());
    CTexture* pTexture = CTexture::Of(LpTestRasterlessTexture("t0", nullptr));
    std::vector<IKSerializable*> objects;
    kgl::C2dTestSaving saving;
    saving.m_pObjects = &objects;
    kgl::C2dTestLoading loading;
    loading.m_pObjects = &objects;
    loading.m_Textures = {pTexture};
    CKTestMemFile file;
    file.m_pSavingInterface = &saving;
    ASSERT_TRUE(kgl::WriteTestNode2d(&file, kgl::SNode2dData{}));
    // Writes the raw bytes of the value, so the argument's type fixes the stored width. That is
    // why the types are spelled out: 0.125 without the f would be a double and shift all that
    // follows by four bytes.
    auto const put = [&](auto const& a_Value) { file.Write(&a_Value, sizeof a_Value); };
    put(uint32_t{2});
    for (int i = 0; i < 2; ++i)
    {
        // The first billboard links to texture 0, the second to none.
        put(int32_t{i == 0 ? 0 : -1});
        // Needed only to produce a brush chunk, so it is destroyed once written.
        Lt2dBrush* pBrush = Lt2dBrushCreate();
        ASSERT_TRUE(kgl::WithFileStream(&file, [pBrush](LwStream* a_pStream) {
            return Lt2dBrushStreamWrite(pBrush, a_pStream) != nullptr;
        }));
        Lt2dBrushDestroy(pBrush);
        // The flags are set against the links: the linked billboard is stored hidden, the unlinked
        // one shown.
        put(uint8_t{static_cast<uint8_t>(i)});  // shown: 0, then 1
        for (int k = 0; k < 8; ++k)
        {
            // Eight floats make four corner pairs: billboard 1, corner 2 is stored as 14 and 15,
            // which the check below computes as 10 * 1 + 2 * 2 and one more.
            put(float(10 * i + k));
        }
    }
    put(CColor{7, 8, 9, 10});
    // The textures come after the links that name them, so a loader has to hold the links until
    // the textures are read.
    put(uint32_t{1});
    ASSERT_EQ(saving.WriteTexture(&file, pTexture), 4u);
    // This and the other fractions are exact in binary, so the checks can compare for equality.
    put(0.125f);
    put(0.375f);
    put(uint8_t{2});
    put(0.0625f);
    {
        CBillboardList2d l;
        ASSERT_EQ(kgl::LoadWithStream(
                      w.m_W, file.m_Bytes, [&](IKFile* f) { return l.Load(f, eSerializationLevel); }, &loading),
                  1);
        ASSERT_EQ(l.BillboardsCount(), 2u);
        EXPECT_EQ(l.GetLinkedTexture(0), 0);
        EXPECT_EQ(l.GetLinkedTexture(1), -1);
        EXPECT_EQ(l.m_Brushes[0]->texture, pTexture);
        EXPECT_TRUE(l.IsBillboardShown(0)) << "linking shows it";
        EXPECT_TRUE(l.IsBillboardShown(1));
        for (int i = 0; i < 2; ++i)
        {
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(l.m_UVs[i].m_av[k].x, float(10 * i + 2 * k)) << i << k;
                EXPECT_EQ(l.m_UVs[i].m_av[k].y, float(10 * i + 2 * k + 1)) << i << k;
            }
        }
        EXPECT_EQ(l.GetColor(), (CColor{7, 8, 9, 10}));
        ASSERT_EQ(l.TexturesCount(), 1u);
        EXPECT_EQ(l.GetTexture(0), pTexture);
        EXPECT_EQ(l.GetBillboardsSize().x, 0.125f);
        EXPECT_EQ(l.GetBillboardsSize().y, 0.375f);
        EXPECT_EQ(l.GetAlignType(), 2);
        EXPECT_EQ(l.GetSpacing(), 0.0625f);
    }
    // The loaded list went out of scope above, so only the test's own reference may remain.
    EXPECT_EQ(pTexture->referenceCount, 1);
    LwTextureDestroy(pTexture);
}
}  // namespace

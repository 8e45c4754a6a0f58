/*
 * Tests icon records from start-up registration to lookup through reflected items. The fixture
 * builds a small resource tree with a 4x4 and a 2x2 icon, so a texture's width tells which picture
 * it came from. Records are made through the global API object, given a file name, and then asked
 * for the loaded icon and its grey, black and red versions. The tests also follow what stays
 * cached after a new name or a general unload, and which record an item or class answers with.
 */
#include "Common/Render/qIconMetaItemUserData.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qRenderCommon.h"
#include "Common/Render/qRenderResource_testutil.h"

namespace
{
// A reflected item that is not a class: only its own icon data counts.
class qCIconTestProperty : public qIMetaItem
{
public:
    qCIconTestProperty() : qIMetaItem(0, false, false) {}
    unsigned int GetItemType() const override { return c_uItemProperty; }
};

// Rows of red, green, blue and a half-transparent orange.
std::vector<qCColor4u> IconTestPixels(unsigned int a_uSide)
{
    // The colour depends on the row: with a side of 4 each row has its own, with a side of 2 only
    // red and green appear. The alpha of 128 in the last row lets a test see whether transparency
    // is kept.
    qCColor4u const ac[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {200, 100, 50, 128}};
    std::vector<qCColor4u> v(size_t(a_uSide) * a_uSide);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = ac[(i / a_uSide) % 4];
    return v;
}

std::vector<qCColor4u> IconTestRead(qCTexture const* a_pTexture)
{
    // No texture or no kept pixels gives an empty vector, so a comparison fails instead of reading
    // through null.
    if (!a_pTexture || !a_pTexture->GetRawPixels())
        return {};
    qCColor4u const* const p = static_cast<qCColor4u const*>(a_pTexture->GetRawPixels());
    // The raw size is in bytes and a pixel takes four, so a 4x4 texture gives 64 / 4 = 16 colours.
    return std::vector<qCColor4u>(p, p + a_pTexture->GetRawPixelsSize() / 4);
}

class qCIconMetaItemUserDataTest : public qCRenderResourceTreeTest
{
public:
    // Writes the picture straight in its cooked RGBA8 form under the "Icons" folder. It returns
    // void because ASSERT_TRUE needs that in a helper function.
    void WriteIcon(char const* a_szStream, unsigned int a_uSide)
    {
        std::vector<qCColor4u> const v = IconTestPixels(a_uSide);
        ASSERT_TRUE(qWriteCookedTexture(TextureRef("Icons", a_szStream), qCUInt2(a_uSide, a_uSide),
                                        qSTexturePixelFormat::RGBA8, v.data(), v.size() * 4));
    }
    void SetUp() override
    {
        AddSource("Icons/Edit.png");
        AddSource("Icons/Small.png");
        Scan();
        WriteIcon("Edit.png", 4);
        WriteIcon("Small.png", 2);
    }
    void TearDown() override
    {
        // Textures go before the library that made them.
        qCIconMetaItemUserData::UnloadAllTextures();
        qCRenderResourceTreeTest::TearDown();
    }
};
} // namespace

TEST(qCIconMetaItemUserDataApi, IsInstalledAtStartUpAndAddsARecordEveryTime)
{
    // Reset first, so that the check below proves that the start-up call set the pointer.
    qIMetaItem::SetIconApi(nullptr);
    qCGlobalFunction::InvokeAll(true, 7001, 7001);
    EXPECT_EQ(qIMetaItem::ms_pIconApi, &g_oIconMetaItemUserDataApi);
    qCGlobalFunction::InvokeAll(false, 7001, 7001);
    EXPECT_EQ(qIMetaItem::ms_pIconApi, &g_oIconMetaItemUserDataApi) << "termination does nothing";
    qCIconTestProperty oItem;
    qIMetaItemUserData* const pFirst = g_oIconMetaItemUserDataApi.AddData(oItem);
    qIMetaItemUserData* const pSecond = g_oIconMetaItemUserDataApi.AddData(oItem);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_NE(pFirst, pSecond);
    EXPECT_EQ(pFirst->m_uKey, 14860u);
    // The second record is stored as well, but the lookup keeps finding the first.
    EXPECT_EQ(oItem.GetIconData(), pFirst);
    EXPECT_EQ(oItem.m_vUserData.GetLength(), 2u);
    g_oIconMetaItemUserDataApi.SetFileName(*pFirst, "Icons/Edit.png"_qs);
    EXPECT_TRUE(g_oIconMetaItemUserDataApi.GetFileName(*pFirst).Equals("Icons/Edit.png"));
    EXPECT_EQ(g_oIconMetaItemUserDataApi.GetFileName(*pSecond).GetLength(), 0u);
    // The global list holds every record while it lives.
    unsigned int uCount = 0;
    qCIconMetaItemUserData::List* const pList = qCIconMetaItemUserData::GetGlobalList();
    ASSERT_NE(pList, nullptr);
    for (qCIconMetaItemUserData* p = pList->GetFirst(); !qCIconMetaItemUserData::List::IsEnd(p); p = p->GetNext())
        uCount += (p == pFirst || p == pSecond) ? 1 : 0;
    EXPECT_EQ(uCount, 2u);
}

TEST_F(qCIconMetaItemUserDataTest, TexturesLoadDeriveAndUnloadAsTheNameSays)
{
    qCIconTestProperty oItem;
    qCIconMetaItemUserData& roData = static_cast<qCIconMetaItemUserData&>(*g_oIconMetaItemUserDataApi.AddData(oItem));
    g_oIconMetaItemUserDataApi.SetFileName(roData, "Icons/Edit.png"_qs);

    qCTexture* const pIcon = roData.GetTexture();
    ASSERT_NE(pIcon, nullptr);
    // The request word of c_oIconRequest: its install and keep-pixels flags together.
    EXPECT_EQ(pIcon->m_oRequest.m_uWord, 5u);
    EXPECT_EQ(IconTestRead(pIcon), IconTestPixels(4));
    // The same pointer again: a filled reference is not loaded a second time.
    EXPECT_EQ(roData.GetTexture(), pIcon);

    qCTexture* const pDisabled = roData.GetDisabledTexture();
    ASSERT_NE(pDisabled, nullptr);
    EXPECT_NE(pDisabled, pIcon);
    EXPECT_EQ(pDisabled->GetWidth(), 4u);
    EXPECT_EQ(pDisabled->GetHeight(), 4u);
    std::vector<qCColor4u> const vGrey = IconTestRead(pDisabled);
    ASSERT_EQ(vGrey.size(), 16u);
    for (qCColor4u const& c : vGrey)
    {
        // Grey means that the three channels are equal in each pixel.
        EXPECT_EQ(c.m_u8R, c.m_u8G);
        EXPECT_EQ(c.m_u8G, c.m_u8B);
    }
    // With four pixels to a row, index 0 lies in the red row and index 8 in the blue one.
    EXPECT_NE(vGrey[0].m_u8R, vGrey[8].m_u8R) << "red and blue rows keep different brightness";
    EXPECT_EQ(IconTestRead(pIcon), IconTestPixels(4)) << "the icon itself is untouched";

    struct Case
    {
        qCTexture* m_pTexture;
        // Only red, green and blue of this are compared; the alpha is checked against the source
        // pixels instead.
        qCColor4u m_cExpected;
    } const aCases[] = {{roData.GetBlackTexture(), {0, 0, 0, 0}}, {roData.GetRedTexture(), {255, 0, 0, 0}}};
    for (Case const& c : aCases)
    {
        ASSERT_NE(c.m_pTexture, nullptr);
        std::vector<qCColor4u> const v = IconTestRead(c.m_pTexture);
        ASSERT_EQ(v.size(), 16u);
        for (size_t i = 0; i < v.size(); ++i)
        {
            EXPECT_EQ(v[i].m_u8R, c.m_cExpected.m_u8R) << i;
            EXPECT_EQ(v[i].m_u8G, c.m_cExpected.m_u8G) << i;
            EXPECT_EQ(v[i].m_u8B, c.m_cExpected.m_u8B) << i;
            EXPECT_EQ(v[i].m_u8A, IconTestPixels(4)[i].m_u8A) << "alpha kept at " << i;
        }
    }
    qCTexture* const pRed = roData.GetRedTexture();
    // The second call returns the texture that the first one built.
    EXPECT_EQ(roData.GetRedTexture(), pRed);

    // A new name loads the new picture; the derived ones keep the old one.
    g_oIconMetaItemUserDataApi.SetFileName(roData, "Icons/Small.png"_qs);
    qCTexture* const pSmall = roData.GetTexture();
    ASSERT_NE(pSmall, nullptr);
    EXPECT_EQ(pSmall->GetWidth(), 2u);
    EXPECT_EQ(roData.GetRedTexture(), pRed);
    // Still 4 wide although the icon is now the 2x2 picture, because SetFileName leaves the
    // derived textures alone.
    EXPECT_EQ(roData.GetDisabledTexture()->GetWidth(), 4u);

    // Unloading releases textures, not names.
    qCIconMetaItemUserData::UnloadAllTextures();
    EXPECT_EQ(roData.m_rTexture.GetResource(), nullptr);
    EXPECT_EQ(roData.m_rRedTexture.Get(), nullptr);
    // The reference is unloaded but not empty, so GetTexture does not load it again; without an
    // icon the derived textures cannot be built either.
    EXPECT_EQ(roData.GetTexture(), nullptr);
    EXPECT_EQ(roData.GetRedTexture(), nullptr);
    EXPECT_EQ(roData.GetDisabledTexture(), nullptr);
    EXPECT_TRUE(roData.GetFileName().Equals("Icons/Small.png"));
    // Setting the same name is enough, since SetFileName clears the reference and the next read
    // loads the picture.
    g_oIconMetaItemUserDataApi.SetFileName(roData, "Icons/Small.png"_qs);
    ASSERT_NE(roData.GetTexture(), nullptr);
    // Now 2 wide: the unload dropped the old red texture, so this one is built from the small
    // icon.
    EXPECT_EQ(roData.GetRedTexture()->GetWidth(), 2u);
}

TEST_F(qCIconMetaItemUserDataTest, AMissingPictureGivesNoTextureAtAll)
{
    for (char const* szName : {"Icons/None.png", "Elsewhere/None.png", "NoFolder", ""})
    {
        qCIconMetaItemUserData oData;
        oData.SetFileName(qCTStr<char>(szName));
        EXPECT_EQ(oData.GetTexture(), nullptr) << szName;
        // The derived textures start from GetTexture, so its null carries over to all three.
        EXPECT_EQ(oData.GetDisabledTexture(), nullptr) << szName;
        EXPECT_EQ(oData.GetBlackTexture(), nullptr) << szName;
        EXPECT_EQ(oData.GetRedTexture(), nullptr) << szName;
    }
}

TEST_F(qCIconMetaItemUserDataTest, ItemIconsComeFromTheClassChainOrTheItemAlone)
{
    qCMetaClass oBase(910741, false, false, false, false);
    qCMetaClass oDerived(910742, false, false, false, false);
    // A class without icon data of its own answers with its super class's, and this link is what
    // the lookup follows.
    oDerived.SetSuperClass(oBase);
    // Only the base gets a record here, so whatever oDerived returns below must have come through
    // the super class.
    g_oIconMetaItemUserDataApi.SetFileName(*g_oIconMetaItemUserDataApi.AddData(oBase), "Icons/Edit.png"_qs);
    qCIconTestProperty oProperty;

    qCTexture* const pIcon = qGetMetaItemIconTexture(oBase, qEMetaIconType::Normal);
    ASSERT_NE(pIcon, nullptr);
    qCIconMetaItemUserData& roData = static_cast<qCIconMetaItemUserData&>(*oBase.GetIconData());
    // Pairs a type number with the texture expected for it. Type 7 is none of the four kinds and
    // falls back to the normal icon.
    struct Case
    {
        unsigned int m_uType;
        qCTexture* m_pExpected;
    } const aCases[] = {{0, pIcon}, {1, roData.GetDisabledTexture()}, {2, roData.GetBlackTexture()},
                        {3, roData.GetRedTexture()}, {7, pIcon}};
    for (Case const& c : aCases)
    {
        qEMetaIconType::Type const eType = static_cast<qEMetaIconType::Type>(c.m_uType);
        ASSERT_NE(c.m_pExpected, nullptr) << c.m_uType;
        EXPECT_EQ(qGetMetaItemIconTexture(oDerived, eType), c.m_pExpected) << "the super class's, type " << c.m_uType;
        qCTResourcePtr<qCTexture> p;
        EXPECT_TRUE(qGetMetaItemIconTexture(p, oDerived, eType));
        EXPECT_EQ(p.Get(), c.m_pExpected) << c.m_uType;
        // The property has no record yet and no class chain to search.
        EXPECT_EQ(qGetMetaItemIconTexture(oProperty, eType), nullptr) << "no icon data: null, type " << c.m_uType;
        qCTResourcePtr<qCTexture> pKept;
        // Filled beforehand, to show that a failed lookup does not clear the caller's pointer.
        pKept._Set(pIcon);
        EXPECT_FALSE(qGetMetaItemIconTexture(pKept, oProperty, eType));
        EXPECT_EQ(pKept.Get(), pIcon) << "left unchanged";
    }
    // A property's own data counts; a class's own data comes before its super class's.
    g_oIconMetaItemUserDataApi.SetFileName(*g_oIconMetaItemUserDataApi.AddData(oProperty), "Icons/Small.png"_qs);
    // The base's icon is 4 wide, so a width of 2 below shows that the derived class's own record
    // was used.
    g_oIconMetaItemUserDataApi.SetFileName(*g_oIconMetaItemUserDataApi.AddData(oDerived), "Icons/Small.png"_qs);
    for (qIMetaItem const* pItem : {static_cast<qIMetaItem const*>(&oProperty), static_cast<qIMetaItem const*>(&oDerived)})
    {
        qCTexture* const p = qGetMetaItemIconTexture(*pItem, qEMetaIconType::Normal);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetWidth(), 2u);
    }
    // Runs while the local items and their records still exist.
    qCIconMetaItemUserData::UnloadAllTextures();
}

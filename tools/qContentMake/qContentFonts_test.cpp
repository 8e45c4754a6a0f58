// The fonts of the tree: the game fonts in the one "ui" folder with their
// pages beside them, named by their own file name, and the system font's
// bytes as they have always been.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qTexture.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentTree_testutil.h"

namespace
{
qCContentManifestAdd const s_oFonts({
    {"ui", "SystemFont.fnt", &qContentClassOf<qCFont>, "default font"},
    {"ui", "Fonts/GrummetPro~GAM.fnt", &qContentClassOf<qCFont>, "game, main font"},
    {"ui", "Fonts/HalvikTitle~GAM.fnt", &qContentClassOf<qCFont>, "game, title font"},
    {"ui", "Fonts/GrummetPro~GAM_0.png", &qContentClassOf<qCTexture>, "main font's page"},
    {"ui", "Fonts/HalvikTitle~GAM_0.png", &qContentClassOf<qCTexture>, "title font's page"},
});

std::string _qContentFontHash(std::string const& a_sBytes)
{
    unsigned long long u = 14695981039346656037ull;
    for (unsigned char c : a_sBytes)
        u = (u ^ c) * 1099511628211ull;
    char acText[17];
    std::snprintf(acText, sizeof(acText), "%016llx", u);
    return acText;
}
} // namespace

// The font finds its page in its own folder: the page line must give the
// page's file name alone, and the page entry must sit beside the font.
TEST_F(qCContentTreeTest, EachGameFontNamesItsPageByItsOwnFileNameAndLoadsIt)
{
    for (char const* szName : {"GrummetPro~GAM", "HalvikTitle~GAM"})
    {
        std::string const sText = Read(std::string("_Cooking/ui/Fonts/") + szName + ".fnt.Font.gen");
        EXPECT_NE(sText.find(std::string("page id=0 file=\"") + szName + "_0.png\"\n"), std::string::npos) << szName;
        qCTResourcePtr<qCFont> const pFont = qCFont::Request(
            qCResourceRef("ui"_qs, qCTStr<char>((std::string("Fonts/") + szName + ".fnt").c_str()),
                          qCTRegisterClass<qCFont>::MetaClass()),
            qCRscRequest::Default);
        ASSERT_NE(pFont.Get(), nullptr) << szName;
        EXPECT_FALSE(pFont->m_bDefaultLoaded) << szName;
        ASSERT_NE(pFont->m_rPageTexture.Get(), nullptr) << szName;
        EXPECT_FALSE(pFont->m_rPageTexture->m_bDefaultLoaded) << szName << "'s page";
        EXPECT_EQ(std::string(pFont->m_rPageTexture->GetStreamId().m_sz), std::string("Fonts/") + szName + "_0.png");
        // The glyphs the game patches at start-up are there to patch.
        for (unsigned int uCode : {unsigned('~'), 124u, 162u})
            EXPECT_TRUE(pFont->m_oBmFont.HasChar(uCode)) << szName << " " << uCode;
    }
}

// The font cook's output for the system font, which sits in no folder, is
// what the program has always read; Q_UPDATE_GOLDENS=1 rewrites the record.
TEST_F(qCContentTreeTest, TheSystemFontKeepsItsBytes)
{
    std::string const sFont = Read("_Cooking/ui/SystemFont.fnt.Font.gen");
    std::string const sPage = Read("_Cooking/ui/SystemFont_0.png.Texture.gen");
    ASSERT_FALSE(sFont.empty());
    EXPECT_NE(sFont.find("page id=0 file=\"SystemFont_0.png\"\n"), std::string::npos);
    std::string const sRecord = "SystemFont.fnt " + _qContentFontHash(sFont) + "\nSystemFont_0.png " +
                                _qContentFontHash(sPage) + "\n";
    std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/testdata/SystemFont.hashes.txt";
    EXPECT_EQ(qReferenceText(sReference, sRecord), sRecord) << sReference;
}

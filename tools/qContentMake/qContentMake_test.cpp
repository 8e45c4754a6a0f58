// The content maker itself: its registry, its failures, and the build step run
// twice on one tree and once on another, byte for byte the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qGlobalFunction_testutil.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentTree_testutil.h"

namespace
{
testing::Environment* const s_pContentStartUp = testing::AddGlobalTestEnvironment(new qCUtilitiesStartUp);

// Runs the whole build step (system font and UI art included) into a tree.
int _qContentRunStep(std::string const& a_sRoot)
{
    std::string const sCommand = std::string("\"") + Q_CMAKE + "\" -DQ_ROOT=" + a_sRoot + " -DQ_FONT_COOK=" + Q_FONT_COOK +
                                 " -DQ_UI_ART_COOK=" + Q_UI_ART_COOK + " -DQ_CONTENT_MAKE=" + Q_CONTENT_MAKE +
                                 " -DQ_AUTHORED=" + Q_CONTENT_AUTHORED + " -DQ_WITH_BASE=ON -P " + Q_CONTENT_STEP +
                                 " >/dev/null";
    return std::system(sCommand.c_str());
}

// A tree with the shipped settings, as the step finds the repository's.
void _qContentSeedTree(qCTestFolder const& a_oFolder)
{
    std::filesystem::copy_file(std::filesystem::path(Q_RESOURCE_ROOT) / "EngineSettings.ini",
                               a_oFolder / "EngineSettings.ini");
}

// The files of two trees that differ: missing on one side or other bytes.
std::string _qContentTreeDifference(std::map<std::string, std::string> const& a_mA,
                                    std::map<std::string, std::string> const& a_mB)
{
    std::string s;
    for (auto const& [sPath, sBytes] : a_mA)
    {
        auto const it = a_mB.find(sPath);
        if (it == a_mB.end())
            s += "only in the first: " + sPath + "\n";
        else if (it->second != sBytes)
            s += "differs: " + sPath + "\n";
    }
    for (auto const& [sPath, sBytes] : a_mB)
        if (!a_mA.count(sPath))
            s += "only in the second: " + sPath + "\n";
    return s;
}
} // namespace

TEST(qContentMake, BuildersRunByOrderThenNameAndEachNameIsUnique)
{
    std::vector<qSContentBuilder> const v = qContentBuilders();
    ASSERT_FALSE(v.empty());
    std::set<std::string> sNames;
    for (size_t u = 0; u < v.size(); ++u)
    {
        EXPECT_TRUE(sNames.insert(v[u].m_sName).second) << "two builders named " << v[u].m_sName;
        EXPECT_NE(v[u].m_pfnBuild, nullptr) << v[u].m_sName;
        if (u == 0)
            continue;
        EXPECT_TRUE(v[u - 1].m_iOrder < v[u].m_iOrder ||
                    (v[u - 1].m_iOrder == v[u].m_iOrder && v[u - 1].m_sName < v[u].m_sName))
            << v[u - 1].m_sName << " before " << v[u].m_sName;
    }
}

TEST(qContentMake, AnUnknownBuilderFailsBeforeAnythingIsWritten)
{
    qCTestFolder const oTree;
    _qContentSeedTree(oTree);
    std::string sError;
    EXPECT_FALSE(qContentMake(oTree.Path(), Q_CONTENT_AUTHORED, {"NoSuchBuilder"}, sError));
    EXPECT_EQ(sError, "no builder named NoSuchBuilder");
    EXPECT_FALSE(std::filesystem::exists(oTree / "_Cooking"));
}

// The helpers refuse what they cannot write, with the reason, and write nothing.
TEST(qContentMake, HelpersFailCleanlyOnBadInput)
{
    qCTestFolder const oTree;
    _qContentSeedTree(oTree);
    std::filesystem::create_directories(oTree / "_Cooking/ui");
    g_oArchiveManager.Init(qCTStr<char>(oTree.Path().c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>((oTree / "EngineSettings.ini").c_str()));
    g_oLibraryManager.Init(&g_oArchiveManager);
    qSContentContext oContext;
    oContext.m_sRoot = oTree.Path();
    oContext.m_pArchives = &g_oArchiveManager;
    oContext.m_pLibraries = &g_oLibraryManager;

    EXPECT_EQ(qContentEntry(oContext, "NoSuchArchive", "a.png"), nullptr);
    EXPECT_NE(oContext.m_sError.find("NoSuchArchive"), std::string::npos) << oContext.m_sError;

    oContext.m_sError.clear();
    EXPECT_FALSE(qContentWriteTexture(oContext, "ui", "Short.png", 4, 4, std::vector<std::uint8_t>(4 * 4 * 4 - 1)));
    EXPECT_NE(oContext.m_sError.find("ui/Short.png"), std::string::npos) << oContext.m_sError;
    EXPECT_FALSE(std::filesystem::exists(oTree / "_Cooking/ui/Short.png.Texture.gen"));

    oContext.m_sError.clear();
    EXPECT_TRUE(qContentWriteTexture(oContext, "ui", "Fine.png", 2, 1, {255, 0, 0, 255, 0, 0, 255, 128}))
        << oContext.m_sError;
    EXPECT_TRUE(std::filesystem::exists(oTree / "_Cooking/ui/Fine.png.Texture.gen"));

    std::filesystem::create_directories(oTree / "K");
    std::filesystem::create_directories(oTree / "K/Blocked");  // a folder where the file should go
    EXPECT_FALSE(qContentWriteFile(oContext, "K/Blocked", std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_NE(oContext.m_sError.find("K/Blocked"), std::string::npos) << oContext.m_sError;

    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}

// No timestamps, no unordered iteration, no unseeded randomness: the step
// writes the same bytes again on its own output and on a fresh tree.
TEST(qContentMake, ASecondRunChangesNoByte)
{
    qCTestFolder const oFirst, oSecond;
    _qContentSeedTree(oFirst);
    _qContentSeedTree(oSecond);
    ASSERT_EQ(_qContentRunStep(oFirst.Path()), 0);
    std::map<std::string, std::string> const mFirst = qContentTreeFiles(oFirst.Path());
    ASSERT_GT(mFirst.size(), 2u);
    ASSERT_EQ(_qContentRunStep(oFirst.Path()), 0);
    EXPECT_EQ(_qContentTreeDifference(mFirst, qContentTreeFiles(oFirst.Path())), "");
    ASSERT_EQ(_qContentRunStep(oSecond.Path()), 0);
    EXPECT_EQ(_qContentTreeDifference(mFirst, qContentTreeFiles(oSecond.Path())), "");
}

// The build step's tree holds what every builder writes; a failing tool would
// have stopped the build, so here only the step's own marks are checked.
TEST_F(qCContentTreeTest, TheBuildStepWroteTheGameFontsIntoTheOneUiFolder)
{
    EXPECT_TRUE(std::filesystem::exists(PathOf("_Cooking/ui/Fonts/GrummetPro~GAM.fnt.Font.gen")));
    EXPECT_TRUE(std::filesystem::exists(PathOf("_Cooking/ui/Fonts/HalvikTitle~GAM.fnt.Font.gen")));
    std::set<std::string> sLower;
    for (auto const& rEntry : std::filesystem::directory_iterator(PathOf("_Cooking")))
    {
        std::string s = rEntry.path().filename().string();
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        EXPECT_TRUE(sLower.insert(s).second) << "two archive folders differ only by case: " << s;
    }
}

// Cooking as the run time uses it: configuration sets, variants, cooked and
// scratch paths, up-to-date checks and the copy cooker.
#include <gtest/gtest.h>

#include <utime.h>

#include "Common/Kernel/qFile.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"

namespace
{
// The tests build small source trees on disk and check what cooking derives from them:
// configuration files, scratch and cooked paths, freshness, variants and extra resources. Where
// files matter, a qCTestResourceTree comes first and a qCResourceRootScope then points the root
// into it, so expected paths are the tree's path plus a relative part. qCTestCooker makes the
// checks inherited from qIResourceCooker callable, and qCCookedThing is the class whose name
// appears in cooked file names and ini keys.
std::vector<std::string> _Paths(qCConfigFileSet const& a_rSet, std::string const& a_sRoot)
{
    std::vector<std::string> v;
    for (qCConfigFile const& r : a_rSet.m_vFiles)
        v.emplace_back(std::string(r.m_sPath.m_sz).substr(a_sRoot.size()));
    return v;
}

class qCTestCooker : public qIResourceCooker
{
public:
    bool Cook(qCTStr<char> const&, qCResourceCookingInfo&) override { return true; }
};

class qCCookedThing
{
    qDECLARE_CLASS(qCCookedThing, qCNullClass, 990131)
    static void StaticConstructor(qCMetaClass&) {}
};
} // namespace
qIMPLEMENT_CLASS(qCCookedThing);

// Two climbs are expected, each from the resource's own ini through its folders to the root: first
// the four editor files, then the four plain ones. The vectors are compared element by element, so
// the order counts.
TEST(qCResourceCookingInfo, ConfigurationFilesInOrder)
{
    qCTestResourceTree oTree;
    std::vector<std::string> const vExpected = {
        "Textures/Ui/A.tga_Editor.ini", "Textures/Ui/qImportEditor.ini", "Textures/qImportEditor.ini",
        "qImportEditor.ini",            "Textures/Ui/A.tga.ini",         "Textures/Ui/qImport.ini",
        "Textures/qImport.ini",         "qImport.ini"};
    for (std::string const& s : vExpected)
        oTree.Add(s, "[A]\nK=1\n");
    oTree.Add("Textures/Ui/A.tga");
    qCResourceRootScope oRoot(oTree.Path());
    qCConfigFileSet oSet;
    qCResourceCookingInfo::ConfigureConfigFileSet(qCTStr<char>(oTree / "Textures/Ui/A.tga"), oSet,
                                                  &qCCookingPlatform::PfmEditor);
    EXPECT_EQ(_Paths(oSet, oTree.Path()), vExpected);

    // The climb stops after a folder named "...CommonResources", below the root too.
    oTree.Add("Game/MyCommonResources/qImport.ini", "[A]\nK=1\n");
    // This file lies one level above the stopping folder: if the climb went on, it would show up
    // as a second entry.
    oTree.Add("Game/qImport.ini", "[A]\nK=1\n");
    qCConfigFileSet oCommon;
    // With a null platform only the plain names are expected. The font and its folder are never
    // created, so the climb needs nothing but the path text.
    qCResourceCookingInfo::ConfigureConfigFileSet(qCTStr<char>(oTree / "Game/MyCommonResources/Fonts/f.fnt"), oCommon,
                                                  nullptr);
    EXPECT_EQ(_Paths(oCommon, oTree.Path()), (std::vector<std::string>{"Game/MyCommonResources/qImport.ini"}));
}

// The resource lies beside the root folder, so no parent of it is the root and the climb needs
// another end. The exact match also relies on there being no qImport.ini in the folders above the
// test tree.
TEST(qCResourceCookingInfo, TheClimbEndsAtTheFileSystemRootOutsideTheTree)
{
    qCTestResourceTree oTree;
    oTree.Add("Outside/qImport.ini", "[A]\nK=1\n");
    qCResourceRootScope oRoot(oTree / "Root/");
    qCConfigFileSet oSet;
    qCResourceCookingInfo::ConfigureConfigFileSet(qCTStr<char>(oTree / "Outside/Deep/f.tga"), oSet, nullptr);
    EXPECT_EQ(_Paths(oSet, oTree.Path()), (std::vector<std::string>{"Outside/qImport.ini"}));
}

TEST(qCResourceCookingInfo, PathsOfOneResource)
{
    qCTestResourceTree oTree;
    oTree.Add("Textures/Menus/Sub/Main.tga", "source");
    qCResourceRootScope oRoot(oTree.Path());
    qCArchive& rArchive = g_oArchiveManager._CreateArchive("Textures"_qs, false);
    rArchive._SetMainDirectory(qCTStr<char>(oTree / "Textures/"));
    qCArchiveEntry& rEntry =
        rArchive.AddEntry(qCTStr<char>(oTree / "Textures/Menus/Sub/Main.tga"), "Menus/Sub/Main.tga"_qs);
    // The cooking folder begins with ".." here, yet the scratch folder is expected inside the
    // root's "_Temp".
    qCResourceCookingInfo const oInfo(*qCTRegisterClass<qCCookedThing>::MetaClass(), rEntry, ".gen"_qs,
                                      "../_Cooking"_qs, nullptr, &qCCookingPlatform::PfmEditor);
    EXPECT_STREQ(oInfo.m_sScratchFolder.m_sz, (oTree.Path() + "_Temp/_Cooking/").c_str());
    // The name is flat: archive id and stream id are joined with '_' in place of each '/', then
    // number and extension follow: "Textures_Menus_Sub_Main.tga", "_3", ".tmp".
    qCTString<char> const sTemp = oInfo.GetTmpFileFromEntry(".tmp"_qs, 3);
    EXPECT_STREQ(sTemp.m_sz, (oTree.Path() + "_Temp/_Cooking/Textures_Menus_Sub_Main.tga_3.tmp").c_str());
    EXPECT_TRUE(qDirectoryExists(oInfo.m_sScratchFolder));

    qCResourceCookingInfo oCooking(*qCTRegisterClass<qCCookedThing>::MetaClass(), rEntry, ".gen"_qs, "_Cooking"_qs,
                                   nullptr, &qCCookingPlatform::PfmEditor);
    // Only the first folder of the stream id stays a folder; the next '/' becomes '!', so
    // "Menus/Sub/Main.tga" turns into "Menus/Sub!Main.tga". The class name without its "qC" and
    // the variant follow.
    EXPECT_STREQ(oCooking.m_sCookedFilePath.m_sz,
                 (oTree.Path() + "_Cooking/Textures/Menus/Sub!Main.tga.CookedThing.gen").c_str());
    qCTestCooker oCooker;
    EXPECT_FALSE(oCooker.IsCookUpToDate(".gen"_qs, oCooking));        // no cooked file
    qCCopyResourceCooker oCopy;
    ASSERT_TRUE(oCopy.Cook(".gen"_qs, oCooking));
    EXPECT_EQ(qCTestFolder::Read(oCooking.m_sCookedFilePath.m_sz), "source");
    EXPECT_TRUE(oCooker.IsCookUpToDate(".gen"_qs, oCooking));
    // A cooked file older than its source is not up to date.
    utimbuf const oOld{1000, 1000};
    // Both times become 1000 seconds after the epoch, far before the source written a moment ago,
    // so the test needs no waiting.
    utime(oCooking.m_sCookedFilePath.m_sz, &oOld);
    EXPECT_FALSE(oCooker.IsCookUpToDate(".gen"_qs, oCooking));
    // A read-only cooked file is made writable and replaced.
    qSetFileReadOnly(oCooking.m_sCookedFilePath, true);
    EXPECT_TRUE(oCopy.Cook(".gen"_qs, oCooking));
    EXPECT_FALSE(qCResourceCookingInfo::CopySourceToCooking(qCTStr<char>(oTree / "missing"), oCooking.m_sCookedFilePath));
    EXPECT_TRUE(qCNullResourceCooker().IsCookUpToDate(".gen"_qs, oCooking));

    // Without a cooking folder and a platform both paths stay empty; a length of zero is how that
    // shows.
    qCResourceCookingInfo const oBare(*qCTRegisterClass<qCCookedThing>::MetaClass(), rEntry, ".gen"_qs, ""_qs, nullptr,
                                      nullptr);
    EXPECT_EQ(oBare.m_sCookedFilePath.GetLength(), 0u);
    EXPECT_EQ(oBare.m_sScratchFolder.GetLength(), 0u);
}

TEST(qIResourceCooker, VariantForPlatform)
{
    qCTestResourceTree oTree;
    oTree.Add("Textures/a.tga.ini", "[Win]\nqCCookedThing=.dxt\n[Default]\nqCCookedThing=.raw\n");
    qCResourceRootScope oRoot(oTree.Path());
    qCTestCooker oCooker;
    // Set before a variant is asked for, as the class decides which ini key is looked up.
    oCooker.m_pResourceClass = qCTRegisterClass<qCCookedThing>::MetaClass();
    qCResourceRef const oRef("Textures"_qs, "a.tga"_qs, nullptr);
    qCTString<char> sVariant;

    // With no configuration at all the variant is ".gen".
    qCConfigFileSet oNone;
    // The result tells whether the variant is the plain ".gen"; the variant itself comes back in
    // the last argument.
    EXPECT_TRUE(oCooker.GetVariantForPlatform(qCCookingPlatform("Win"_qs), oRef, oNone, sVariant));
    EXPECT_STREQ(sVariant.m_sz, ".gen");

    qCConfigFileSet oSet;
    oSet.AddCfgFile(qCTStr<char>(oTree / "Textures/a.tga.ini"));
    EXPECT_FALSE(oCooker.GetVariantForPlatform(qCCookingPlatform("Win"_qs), oRef, oSet, sVariant));   // not ".gen"
    EXPECT_STREQ(sVariant.m_sz, ".dxt");
    // There is no [Mac] section, so the value of [Default] is used.
    oCooker.GetVariantForPlatform(qCCookingPlatform("Mac"_qs), oRef, oSet, sVariant);
    EXPECT_STREQ(sVariant.m_sz, ".raw");

    // The platforms file: a listed reference keeps ".gen".
    oTree.Add("qCookingPlatforms.ini", "[Ios]\nqCCookedThing_gen=Other\\x,Textures\\a.tga\nqCCookedThing=.pvr\n");
    // The set is empty, so the answer comes from the platforms file. Its "_gen" key holds a
    // comma-separated list with a backslash between archive and stream id, and its second item
    // matches this reference.
    EXPECT_TRUE(oCooker.GetVariantForPlatform(qCCookingPlatform("Ios"_qs), oRef, oNone, sVariant));
    EXPECT_STREQ(sVariant.m_sz, ".gen");
    oCooker.GetVariantForPlatform(qCCookingPlatform("Ios"_qs), qCResourceRef("Textures"_qs, "b.tga"_qs, nullptr), oNone,
                                  sVariant);
    EXPECT_STREQ(sVariant.m_sz, ".pvr");

    EXPECT_STREQ(qSCookingPlatform::GetLabel(qSCookingPlatform::Android), "Android");
    EXPECT_TRUE(qSCookingPlatform::IsPc(qSCookingPlatform::Linux));
    EXPECT_FALSE(qSCookingPlatform::IsPc(qSCookingPlatform::XOne));
    EXPECT_TRUE(qSCookingPlatform::IsTablet(qSCookingPlatform::Ios));
}

// A variant becomes part of a file name, so it must begin with a dot, have something after it and
// hold no separator or ':'. Further dots are fine, as in ".a.b".
TEST(qCResourceCookingInfo, SafeVariants)
{
    for (char const* sz : {".gen", ".dxt5", ".a.b"})
        EXPECT_TRUE(qCResourceCookingInfo::IsSafeVariant(qCTStr<char>(sz))) << sz;
    for (char const* sz : {"", ".", "gen", "./x", ".a/../../x", ".a\\b", ".c:"})
        EXPECT_FALSE(qCResourceCookingInfo::IsSafeVariant(qCTStr<char>(sz))) << sz;
}

TEST(qCResourceCookingInfo, ExtraResourcesToCook)
{
    qCTestResourceTree oTree;
    oTree.Add("Textures/A.tga", "source");
    qCResourceRootScope oRoot(oTree.Path());
    qCArchive& rArchive = g_oArchiveManager._CreateArchive("Textures"_qs, false);
    rArchive._SetMainDirectory(qCTStr<char>(oTree / "Textures/"));
    qCArchiveEntry& rEntry = rArchive.AddEntry(qCTStr<char>(oTree / "Textures/A.tga"), "A.tga"_qs);
    qIMetaClass const* const pClass = qCTRegisterClass<qCCookedThing>::MetaClass();
    qCResourceCookingInfo oInfo(*pClass, rEntry, ".gen"_qs, "_Cooking"_qs, nullptr, &qCCookingPlatform::PfmEditor);
    qCResourceRef const oFirst("Textures"_qs, "B.tga"_qs, nullptr);
    qCResourceRef const oSecond("Levels"_qs, "L/C.level.ot"_qs, nullptr);

    // No list yet: nothing is kept and the caller hears of it.
    EXPECT_EQ(oInfo.m_pvExtraResources, nullptr);
    EXPECT_FALSE(oInfo.AddExtraResourceToCook(oFirst, pClass));

    // Appended in call order, the same pair twice included, a null class kept as given.
    qCTVector<qCResourceRefClass> vExtra;
    // The info holds only a pointer, so the list belongs to the caller and must live while
    // resources are added.
    oInfo.m_pvExtraResources = &vExtra;
    EXPECT_TRUE(oInfo.AddExtraResourceToCook(oFirst, pClass));
    EXPECT_TRUE(oInfo.AddExtraResourceToCook(oSecond, nullptr));
    EXPECT_TRUE(oInfo.AddExtraResourceToCook(oFirst, pClass));
    ASSERT_EQ(vExtra.GetLength(), 3u);
    EXPECT_TRUE(vExtra[0].m_oRef == oFirst);
    EXPECT_EQ(vExtra[0].m_pClass, pClass);
    EXPECT_TRUE(vExtra[1].m_oRef == oSecond);
    EXPECT_EQ(vExtra[1].m_pClass, nullptr);
    EXPECT_TRUE(vExtra[2] == vExtra[0]);
}

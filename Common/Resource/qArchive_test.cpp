// Archives and the archive manager on temporary resource trees: ids and '@'
// flags, lazy listing, the name index, overrides, inclusions, cooked names in
// both directions, the used-resource cache and the scan modes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Resource/qResource_testutil.h"
#include "Platform/System/PfSystem.h"

namespace
{
// Stands for the texture class: only its name matters to cooked names.
class qCTexture
{
    // Registers no attributes. The cooked-name calls take the class name from this meta class
    // without its prefix, so qCTexture shows up as "Texture" in "Top.tga.Texture.gen".
    qDECLARE_CLASS(qCTexture, qCNullClass, 990111)
    static void StaticConstructor(qCMetaClass&) {}
};

// The command line of one test; the previous singleton comes back after it.
class qCCommandLineScope
{
public:
    // Declare this before the qCResourceRootScope of a test: the aliases are read when the root is
    // set, so a command line put in place later would not give any.
    explicit qCCommandLineScope(std::vector<char const*> a_vArguments)
        : m_pPrevious(*qCTSingleton<qCCommandLine>::_GrabPointer())
    {
        // Argument 0 is the program name, as in a real argv, so the options of the test start at
        // index 1.
        a_vArguments.insert(a_vArguments.begin(), "program");
        m_oLine.Build(static_cast<int>(a_vArguments.size()), a_vArguments.data());
        *qCTSingleton<qCCommandLine>::_GrabPointer() = &m_oLine;
    }
    // The body runs before m_oLine is destroyed, so the singleton pointer never points to a dead
    // command line.
    ~qCCommandLineScope() { *qCTSingleton<qCCommandLine>::_GrabPointer() = m_pPrevious; }

private:
    // Declared before m_oLine, so the old pointer is saved before the new command line is
    // constructed.
    qCCommandLine* m_pPrevious;
    qCCommandLine m_oLine;
};

// Goes through GetResourcesList, which lists an archive that is still lazy; reading m_lEntries
// directly does not. The names are copied, so they can be compared after the archive has gone.
std::vector<std::string> _EntryNames(qCArchive& a_rArchive)
{
    std::vector<std::string> v;
    for (auto it = a_rArchive.GetResourcesList().GetFirst(); !it.IsEnd(); it.Next())
        v.emplace_back(it->GetName().m_sz);
    // Sorting makes the result independent of the list order. It compares bytes, so capitals come
    // before small letters: "Sub/dup.txt" stands before "l.txt" in the expected vectors.
    std::sort(v.begin(), v.end());
    return v;
}

// A tree without the cache: folders are listed.
bool _ScanFolders(qCTestResourceTree const& a_rTree)
{
    // Both keys are needed, because the cache and cooked loading are on by default. The settings
    // file lies in the root as a plain file and so adds no archive.
    a_rTree.Write(a_rTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n[Resource]\nLoadCooking=0\n");
    return g_oArchiveManager.ScanArchives(qCTStr<char>(a_rTree / "EngineSettings.ini"));
}
} // namespace
qIMPLEMENT_CLASS(qCTexture);

TEST(qCArchiveManager, FoldersBecomeArchivesWithTheirFlags)
{
    qCTestResourceTree oTree;
    oTree.Add("Levels/Menus/Main.level.ot");
    oTree.Add("@Common/Textures/A.tga");
    oTree.Add("@Common/Archive.ini", "[Updates]\nLoadOnDemand=0\nWatchUpdates=0\n");
    // Neither this folder nor "_CookingOld" becomes an archive, which leaves Levels, Common and
    // the empty folder for the count of 3.
    oTree.Add("_Cooking/Levels/x.Texture.gen");
    oTree.Add("_CookingOld/y.tga");
    oTree.AddFolder("Empty");
    qCResourceRootScope oRoot(oTree.Path());
    ASSERT_TRUE(_ScanFolders(oTree));

    EXPECT_EQ(g_oArchiveManager.GetArchivesCount(), 3u);   // Levels, Common, Empty
    qCArchive* const pLevels = g_oArchiveManager.FindArchive("levels"_qs, false);
    qCArchive* const pCommon = g_oArchiveManager.FindArchive("Common"_qs, false);
    ASSERT_TRUE(pLevels && pCommon);
    EXPECT_EQ(g_oArchiveManager.FindArchive("_Cooking"_qs, false), nullptr);
    EXPECT_EQ(g_oArchiveManager.FindArchive("_CookingOld"_qs, false), nullptr);
    EXPECT_FALSE(pLevels->m_bAtFlag);
    EXPECT_TRUE(pCommon->m_bAtFlag);
    // The '@' is dropped from the id but kept in the folder name and in the cooking directory,
    // since both must match the folder on disk.
    EXPECT_STREQ(pCommon->GetFolderName().m_sz, "@Common/");
    EXPECT_STREQ(pCommon->m_sCookingDirectory.m_sz, (oTree.Path() + "_Cooking/@Common/").c_str());
    EXPECT_FALSE(pCommon->m_bWatchUpdates);

    // Without "Archive.ini" an archive is lazy: listed on the first lookup.
    EXPECT_TRUE(pLevels->m_bLazyPending);
    // Read from m_lEntries on purpose: GetResourcesList would list the folder and end the lazy
    // state under test.
    EXPECT_EQ(pLevels->m_lEntries.GetLength(), 0u);
    // The lookup turns '\\' into '/' and ignores case, while the entry keeps the spelling found on
    // disk.
    qCArchiveEntry* const pEntry = pLevels->FindEntry("Menus\\MAIN.level.ot"_qs);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_FALSE(pLevels->m_bLazyPending);
    EXPECT_STREQ(pEntry->GetName().m_sz, "Menus/Main.level.ot");
    EXPECT_STREQ(pEntry->m_sSourcePath.m_sz, (oTree.Path() + "Levels/Menus/Main.level.ot").c_str());
    // With LoadOnDemand=0 the folder is listed at once; "Archive.ini" is a file of it.
    EXPECT_FALSE(pCommon->m_bLazyPending);
    EXPECT_EQ(pCommon->m_lEntries.GetLength(), 2u);
    EXPECT_EQ(g_oArchiveManager.FindArchive("Empty"_qs, false)->FindEntry("x"_qs), nullptr);

    // The default archive is outside the list; ids of entries and paths back.
    EXPECT_STREQ(g_oArchiveManager.FindArchive(g_DefaultArchiveId, false)->GetArchiveId().m_sz, ">DEFARCHIVE");
    qCResourceRef oRef;
    // The root and the folder "@Common/" are taken off the path, which leaves the id "Common" and
    // the stream "Textures/A.tga". The call below goes the other way and gets the '@' back from
    // the archive.
    EXPECT_TRUE(oRef.SetFromFilePath(qCTStr<char>(oTree.Path() + "@Common/Textures/A.tga")));
    EXPECT_STREQ(oRef.m_sArchiveId.m_sz, "Common");
    qCTString<char> sSource;
    qCResourceRef("Common"_qs, "Textures/A.tga"_qs, nullptr).GetSourceFilePath(sSource);
    EXPECT_STREQ(sSource.m_sz, (oTree.Path() + "@Common/Textures/A.tga").c_str());
}

TEST(qCArchiveManager, AbsolutePathsAreFoundAmongTheEntries)
{
    qCTestResourceTree oTree;
    oTree.Add("Levels/a/B.level.ot");
    qCResourceRootScope oRoot(oTree.Path());
    ASSERT_TRUE(_ScanFolders(oTree));
    qCResourceRef oRef;
    // The root prefix is case-sensitive, so this spelling is taken as an
    // absolute path, and the entries' source paths ignore case.
    std::string sAbsolute = oTree.Path() + "Levels/a/B.level.ot";
    // The end of the path becomes ".oT", so it can only match an entry by a comparison that
    // ignores case.
    for (char& c : sAbsolute)
        if (c == 't')
            c = 'T';
    EXPECT_TRUE(oRef.SetFromFilePath(qCTStr<char>(sAbsolute)));
    EXPECT_STREQ(oRef.m_sArchiveId.m_sz, "Levels");
    // The stream id has the entry's own ".ot" rather than the ".oT" asked for, so it was taken
    // from the entry found. Levels was still lazy until then, so this search has to list it.
    EXPECT_STREQ(oRef.m_sStreamId.m_sz, "a/B.level.ot");
}

TEST(qCArchive, IndexConfirmsNamesAndKeepsCollidingHashesSideBySide)
{
    // Two names whose 32-bit ids collide.
    qCTStr<char> const sFirst = "t/n919.tga"_qs;
    qCTStr<char> const sSecond = "t/n1364004.tga"_qs;
    // The test rests on this collision. If the hash changes, a new colliding pair must be found,
    // or the checks below no longer exercise the shared id.
    ASSERT_EQ(qCHashId::BuildId(sFirst, qCHashId::c_uLowerCase), qCHashId::BuildId(sSecond, qCHashId::c_uLowerCase));

    qCArchive oArchive;
    qCArchiveEntry& rFirst = oArchive.AddEntry("/x/1"_qs, sFirst);
    // Only the first name is in the index, under the same id as the second. An equal id is not
    // enough for a match: the name is compared too, and the answer is null.
    EXPECT_EQ(oArchive.FindEntry(sSecond), nullptr);
    qCArchiveEntry& rSecond = oArchive.AddEntry("/x/2"_qs, sSecond);
    // The address taken before the second AddEntry must still hold, so adding an entry may not
    // move the earlier ones.
    EXPECT_EQ(oArchive.FindEntry(sFirst), &rFirst);
    EXPECT_EQ(oArchive.FindEntry("T/N1364004.TGA"_qs), &rSecond);
    // The search without the index must give the same entry as the indexed one, case ignored as
    // well.
    EXPECT_EQ(oArchive._FindEntryWithoutIndex("t/N919.tga"_qs), &rFirst);

    // Listed from disk, both files get entries.
    qCTestResourceTree oTree;
    oTree.Add("Arc/t/n919.tga");
    oTree.Add("Arc/t/n1364004.tga");
    oTree.Add("Arc/t/other.tga");
    qCResourceRootScope oRoot(oTree.Path());
    ASSERT_TRUE(_ScanFolders(oTree));
    qCArchive* const pArchive = g_oArchiveManager.FindArchive("Arc"_qs, false);
    ASSERT_NE(pArchive, nullptr);
    // In byte order "t/n1364004.tga" comes first, because '1' is below '9'. A listing that took
    // equal ids for the same file would lose one of the two.
    EXPECT_EQ(_EntryNames(*pArchive), (std::vector<std::string>{"t/n1364004.tga", "t/n919.tga", "t/other.tga"}));
    ASSERT_NE(pArchive->FindEntry(sSecond), nullptr);
    EXPECT_STREQ(pArchive->FindEntry(sSecond)->GetName().m_sz, "t/n1364004.tga");
    EXPECT_STREQ(pArchive->FindEntry(sFirst)->GetName().m_sz, "t/n919.tga");
}

TEST(qCArchive, FileNameLookups)
{
    qCArchive oArchive;
    // A decoy: "xa.tga" ends in "a.tga", so a plain comparison of the endings could return this
    // entry for "A.TGA".
    oArchive.AddEntry(""_qs, "Textures/xa.tga"_qs);
    qCArchiveEntry& rA = oArchive.AddEntry(""_qs, "Textures/Ui/a.tga"_qs);
    EXPECT_EQ(oArchive.FindEntryFromFileName("A.TGA"_qs, false), &rA);
    // Part of the path may be given, as long as it starts right after a '/' of the entry's name.
    EXPECT_EQ(oArchive.FindEntryFromFileName("Ui/a.tga"_qs, false), &rA);
    EXPECT_EQ(oArchive.FindEntryFromFileName("i/a.tga"_qs, false), nullptr);   // not at a separator
    EXPECT_EQ(oArchive.FindEntryFromFileName("a.tga"_qs, true), nullptr);      // no file behind it
}

TEST(qCArchiveManager, OverridesFromTheCommandLine)
{
    qCTestResourceTree oTree;
    oTree.Add("Levels/x.txt");
    oTree.Add("Levels/y.txt");
    oTree.Add("Patch/x.txt");
    // An alias needs two names that are not empty. "-override@Patch" lacks the second,
    // "-override@@Levels" has an empty first one and "-override@Levels@" an empty second one, so
    // two of the five options are kept.
    qCCommandLineScope oLine({"-override@Patch@Levels", "-override@Patch", "-override@@Levels", "-override@Levels@",
                              "-override@Levels@Levels"});
    qCResourceRootScope oRoot(oTree.Path());
    ASSERT_EQ(g_oArchiveManager.m_vAliases.GetLength(), 2u);   // Patch@Levels, and the self alias
    ASSERT_TRUE(_ScanFolders(oTree));
    qCArchive* const pLevels = g_oArchiveManager.FindArchive("Levels"_qs, false);
    qCArchive* const pPatch = g_oArchiveManager.FindArchive("Patch"_qs, false);
    ASSERT_TRUE(pLevels && pPatch);
    EXPECT_EQ(g_oArchiveManager.FindArchive("Levels"_qs, true), pPatch);
    // The link runs from the overriding archive to the overridden one. Linking Levels to itself
    // would make a chain without an end.
    EXPECT_EQ(pPatch->m_pNext, pLevels);
    EXPECT_EQ(pLevels->m_pNext, nullptr);     // the self alias links nothing
    // Both folders hold "x.txt". The reference names Levels, yet the entry comes from Patch,
    // because the override is followed first.
    qCArchiveEntry* const pX = g_oArchiveManager.FindArchiveEntry(qCResourceRef("Levels"_qs, "x.txt"_qs, nullptr));
    ASSERT_NE(pX, nullptr);
    EXPECT_EQ(pX->m_pArchive, pPatch);
}

TEST(qCArchiveManager, InclusionsStayInsideTheRoot)
{
    qCTestResourceTree oTree;
    oTree.Add("Shared/s.txt");
    oTree.Add("Levels/l.txt");
    oTree.Add("Levels/Sub/dup.txt");
    oTree.Add("Shared/Sub/dup.txt");
    // Include0 shows that a final '\\' is accepted and Include4 that a folder which does not exist
    // is passed over. Include5 repeats Include0 and adds nothing. There is no Include6, so reading
    // stops there.
    oTree.Add("Game/Archive.ini",
              "[Updates]\nLoadOnDemand=x\n[Include]\nInclude0=Shared\\\nInclude1=../../etc\nInclude2=/etc\n"
              "Include3=Levels\nInclude4=Missing\nInclude5=Shared\nInclude7=Levels/Sub\n");
    qCResourceRootScope oRoot(oTree.Path());
    ASSERT_TRUE(_ScanFolders(oTree));
    qCArchive* const pGame = g_oArchiveManager.FindArchive("Game"_qs, false);
    ASSERT_NE(pGame, nullptr);
    EXPECT_TRUE(pGame->m_bLazyPending);        // a malformed value keeps the default
    // Shared and Levels (once each, Include7 is past the first missing key);
    // the climbing and absolute ones are skipped.
    ASSERT_EQ(pGame->m_vIncludedFolders.GetLength(), 3u);
    // Index 0 is the archive's own folder, and the included ones follow in the order of their
    // numbers. "Shared\\" and "Levels" are both stored as full paths with a final '/'.
    EXPECT_STREQ(pGame->m_vIncludedFolders[1].m_sz, (oTree.Path() + "Shared/").c_str());
    EXPECT_STREQ(pGame->m_vIncludedFolders[2].m_sz, (oTree.Path() + "Levels/").c_str());
    // The same name from two folders: the first folder's file holds.
    EXPECT_EQ(_EntryNames(*pGame), (std::vector<std::string>{"Archive.ini", "Sub/dup.txt", "l.txt", "s.txt"}));
    EXPECT_STREQ(pGame->FindEntry("Sub/dup.txt"_qs)->m_sSourcePath.m_sz, (oTree.Path() + "Shared/Sub/dup.txt").c_str());
    // rfind with position 0 can only match at the start, so a result of 0 means that the source
    // path begins with the root.
    for (auto it = pGame->GetResourcesList().GetFirst(); !it.IsEnd(); it.Next())
        EXPECT_EQ(std::string(it->m_sSourcePath.m_sz).rfind(oTree.Path(), 0), 0u) << it->m_sSourcePath.m_sz;
}

TEST(qCArchiveManager, LinksLeadingOutOfTheRootAreNeitherIncludedNorNamed)
{
    qCTestResourceTree oTree;
    // A second temporary folder, not below the root, so links to it really leave the tree.
    qCTestFolder oOutside;
    qCTestFolder::Write(oOutside / "secret.txt", "s");
    oTree.Add("Levels/l.txt");
    oTree.Add("Game/Archive.ini", "[Include]\nInclude0=Shared\nInclude1=Inner\n");
    ASSERT_EQ(symlink(oOutside.Path().c_str(), (oTree / "Shared").c_str()), 0);
    ASSERT_EQ(symlink((oTree / "Levels").c_str(), (oTree / "Inner").c_str()), 0);
    // This link lies inside an archive folder rather than at the top of the tree. It tests the
    // listing and the source path made from ids, not the inclusion.
    ASSERT_EQ(symlink(oOutside.Path().c_str(), (oTree / "Levels/out").c_str()), 0);
    qCResourceRootScope oRoot(oTree.Path());
    ASSERT_TRUE(_ScanFolders(oTree));
    qCArchive* const pGame = g_oArchiveManager.FindArchive("Game"_qs, false);
    ASSERT_NE(pGame, nullptr);
    // The link out of the root is skipped; the one to a folder of the tree is included.
    ASSERT_EQ(pGame->m_vIncludedFolders.GetLength(), 2u);
    EXPECT_STREQ(pGame->m_vIncludedFolders[1].m_sz, (oTree.Path() + "Inner/").c_str());
    // "l.txt" is reached through Inner, but nothing from "Levels/out" appears: a link may be named
    // as an included folder, while links met during the listing are not followed.
    EXPECT_EQ(_EntryNames(*pGame), (std::vector<std::string>{"Archive.ini", "l.txt"}));
    // A source path made from ids through a folder link out of the root names no file.
    qCTString<char> sSource;
    qCResourceRef("Levels"_qs, "out/secret.txt"_qs, nullptr).GetSourceFilePath(sSource);
    // A refused path leaves the output empty, so callers can test its length.
    EXPECT_EQ(sSource.GetLength(), 0u);
    // A folder that does not exist is no reason to refuse: the path is still built from the ids.
    // Only one that resolves outside the root comes back empty.
    qCResourceRef("Levels"_qs, "missing/x.txt"_qs, nullptr).GetSourceFilePath(sSource);
    EXPECT_STREQ(sSource.m_sz, (oTree.Path() + "Levels/missing/x.txt").c_str());
}

TEST(qCArchiveManager, LinksAndOddNamesDoNotHoldTheScan)
{
    qCTestResourceTree oTree;
    oTree.Add("Levels/a.txt");
    oTree.Add("Levels/odd\\name.txt");
    oTree.Add("Levels/line\nbreak.txt");
    oTree.AddFolder("Levels/Locked");
    oTree.Add("Levels/Locked/hidden.txt");
    oTree.AddFolder("Outside");
    oTree.Add("Outside/secret.txt");
    // This link points back to the root, so a listing that followed it would enter Levels again
    // and again.
    ASSERT_EQ(symlink(oTree.Path().c_str(), (oTree / "Levels/loop").c_str()), 0);
    ASSERT_EQ(symlink((oTree / "Outside").c_str(), (oTree / "Levels/out").c_str()), 0);
    ASSERT_EQ(symlink((oTree / "Levels").c_str(), (oTree / "LinkedArchive").c_str()), 0);
    // Done after the files are written and before the scan. A process running as root can still
    // read the folder, so nothing is expected of "hidden.txt"; the folder must only not stop the
    // listing of the others.
    chmod((oTree / "Levels/Locked").c_str(), 0);
    qCResourceRootScope oRoot(oTree.Path());
    ASSERT_TRUE(_ScanFolders(oTree));
    qCArchive* const pLevels = g_oArchiveManager.FindArchive("Levels"_qs, false);
    ASSERT_NE(pLevels, nullptr);
    // Levels is lazy, so its folder is read here and not in the scan. The locked folder must
    // therefore stay locked until this call is over.
    std::vector<std::string> const vNames = _EntryNames(*pLevels);
    // The permissions are given back so that the folder's content can be deleted with the tree.
    chmod((oTree / "Levels/Locked").c_str(), 0755);
    EXPECT_NE(std::find(vNames.begin(), vNames.end(), "a.txt"), vNames.end());
    EXPECT_NE(std::find(vNames.begin(), vNames.end(), "line\nbreak.txt"), vNames.end());
    for (std::string const& s : vNames)
        EXPECT_EQ(s.find("secret"), std::string::npos) << s;    // links are not followed
    // A name holding '\\' is looked up as a path, so it cannot be reached as itself.
    EXPECT_EQ(pLevels->FindEntry("odd\\name.txt"_qs), nullptr);
    EXPECT_EQ(g_oArchiveManager.FindArchive("LinkedArchive"_qs, false), nullptr);
}

TEST(qCArchiveManager, CookedNamesBothWays)
{
    qCTestResourceTree oTree;
    // In a cooked name '!' stands for a '/', and the last two parts are the type and the variant.
    // "Sub!Main.tga.Texture.gen" in Menus thus gives "Menus/Sub/Main.tga".
    oTree.Add("_Cooking/Textures/Menus/Sub!Main.tga.Texture.gen");
    oTree.Add("_Cooking/Textures/Top.tga.Texture.gen");
    // A ',' is read as a '/' too, so this becomes "Dir/a/b.tga".
    oTree.Add("_Cooking/Textures/Dir/a,b.tga.Texture.gen");
    // Decoded, the '!' signs would give a stream with ".." parts that climbs out of the archive,
    // so the file gets no entry.
    oTree.Add("_Cooking/Textures/Dir/!..!..!x.Texture.gen");
    // The root has no folder "@Sounds": the archive and its '@' flag come from the cooking
    // directory alone.
    oTree.Add("_Cooking/@Sounds/Fx/boom.wav.Sound.gen");
    // Without a type and variant to take off, the name is kept whole.
    oTree.Add("_Cooking/Textures/Dir/plain.bin");
    oTree.Write(oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    qCCommandLineScope oLine({"-UseCookEntries", "-DoNotLoadNotCooked"});
    qCResourceRootScope oRoot(oTree.Path());
    ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTStr<char>(oTree / "EngineSettings.ini")));
    EXPECT_TRUE(g_oArchiveManager.m_bUseCookedEntries);
    EXPECT_FALSE(g_oArchiveManager.m_bLoadNotCooked);
    qCArchive* const pTextures = g_oArchiveManager.FindArchive("Textures"_qs, false);
    ASSERT_NE(pTextures, nullptr);
    EXPECT_EQ(_EntryNames(*pTextures),
              (std::vector<std::string>{"Dir/a/b.tga", "Dir/plain.bin", "Menus/Sub/Main.tga", "Top.tga"}));
    qCArchive* const pSounds = g_oArchiveManager.FindArchive("Sounds"_qs, false);
    ASSERT_NE(pSounds, nullptr);
    EXPECT_TRUE(pSounds->m_bAtFlag);
    EXPECT_NE(pSounds->FindEntry("Fx/boom.wav"_qs), nullptr);

    // Forward: the stream Menus/Sub/Main.tga of the folder Textures.
    qIMetaClass const& rTexture = *qCTRegisterClass<qCTexture>::MetaClass();
    qCTString<char> sCooked;
    // The '/' after Menus stays a folder and the next one becomes '!', which is the cooked name
    // the entry was imported from.
    pTextures->FindEntry("Menus/Sub/Main.tga"_qs)->BuildCookedFileName(rTexture, ".gen"_qs, "_Cooking"_qs, sCooked);
    EXPECT_STREQ(sCooked.m_sz, (oTree.Path() + "_Cooking/Textures/Menus/Sub!Main.tga.Texture.gen").c_str());
    // The base name has neither type nor variant, although a variant is passed in, and '#' is
    // replaced by '_'.
    pTextures->_ComputeCookedBaseFileName("Top#1.tga"_qs, ".gen"_qs, "_Cooking"_qs, sCooked);
    EXPECT_STREQ(sCooked.m_sz, (oTree.Path() + "_Cooking/Textures/Top_1.tga").c_str());
    // A template that holds the variant is used with the type put in.
    qCArchiveEntry& rCached = pTextures->AddEntry(""_qs, "c.tga"_qs);
    rCached.m_sCookedTemplate = "/r/_Cooking/Textures/c.tga.[RSCTYPE].gen"_qs;
    rCached.BuildCookedFileName(rTexture, ".gen"_qs, "_Cooking"_qs, sCooked);
    EXPECT_STREQ(sCooked.m_sz, "/r/_Cooking/Textures/c.tga.Texture.gen");
    // The template ends in ".gen" and does not hold ".dxt", so it is not used and the name is
    // built from the archive and the stream.
    rCached.BuildCookedFileName(rTexture, ".dxt"_qs, "_Cooking"_qs, sCooked);
    EXPECT_STREQ(sCooked.m_sz, (oTree.Path() + "_Cooking/Textures/c.tga.Texture.dxt").c_str());
    // The dynamic entry has no cooked file. The output still holds the name from the call above,
    // so it must be cleared and not just left alone.
    g_oDynamicEntry.BuildCookedFileName(rTexture, ".gen"_qs, "_Cooking"_qs, sCooked);
    EXPECT_EQ(sCooked.GetLength(), 0u);
}

TEST(qCArchiveManager, UsedResourceCacheRecords)
{
    // The parse works on text alone, so this root does not have to exist.
    qCResourceRootScope oRoot("/r/");
    std::string const sLong(1100, 'a');
    std::string const sText = "Levels\r\nMenus\\Main.level.ot\r\nLevels/Menus!Main.level.ot.[RSCTYPE].gen\r\n"   // 1: CRLF
                              "Common\nTextures/A.tga\n@Common/Textures/A.tga.[RSCTYPE].gen\n"                    // 4
                              "Levels\nMenus/Main.level.ot\nLevels/second.gen\n"                                  // 7: duplicate
                              "Levels\n" + sLong + "\nLevels/long.gen\n"                                         // 10: too long
                              "Levels\nok/after/long.tga\nLevels/ok.gen\n"                                       // 13: framing kept
                              "\nx.tga\nLevels/x.gen\n"                                                          // 16: empty id
                              "Levels\nabs.tga\n/etc/passwd\n"                                                   // 19
                              "Levels\nclimb.tga\nLevels/../../etc/passwd\n"                                     // 22
                              "Levels\n../../x.tga\nLevels/x.gen\n"                                              // 25
                              "Levels\npartial.tga\n";                                                           // 28: partial
    EXPECT_EQ(g_oArchiveManager._ParseResourceCache(qCTStr<char>(sText), "/r/"_qs), 3u);
    EXPECT_EQ(g_oArchiveManager.m_uCacheFailureLine, 10u);
    EXPECT_STREQ(g_oArchiveManager.m_szCacheFailure, "line over 1024 characters");
    qCArchive* const pLevels = g_oArchiveManager.FindArchive("Levels"_qs, false);
    qCArchive* const pCommon = g_oArchiveManager.FindArchive("Common"_qs, false);
    ASSERT_TRUE(pLevels && pCommon);
    EXPECT_FALSE(pLevels->m_bAtFlag);
    // The id line says just "Common"; the flag comes from the '@' of the first folder in the
    // cooked path.
    EXPECT_TRUE(pCommon->m_bAtFlag);
    EXPECT_STREQ(pCommon->GetMainDirectory().m_sz, "/r/@Common/");
    EXPECT_EQ(_EntryNames(*pLevels), (std::vector<std::string>{"Menus/Main.level.ot", "ok/after/long.tga"}));
    qCArchiveEntry* const pMain = pLevels->FindEntry("Menus/Main.level.ot"_qs);
    EXPECT_STREQ(pMain->m_sCookedTemplate.m_sz, "/r/_Cooking/Levels/Menus!Main.level.ot.[RSCTYPE].gen");
    // A record has no source path, so entries from the cache leave it empty.
    EXPECT_EQ(pMain->m_sSourcePath.GetLength(), 0u);
    qCTString<char> sCooked;
    pMain->BuildCookedFileNameUsingCache(*qCTRegisterClass<qCTexture>::MetaClass(), sCooked);
    EXPECT_STREQ(sCooked.m_sz, "/r/_Cooking/Levels/Menus!Main.level.ot.Texture.gen");

    // Each unsafe record alone is refused with its reason.
    struct Case
    {
        char const* m_szRecord;
        char const* m_szReason;
    } const aCases[] = {{"\nx.tga\nL/x.gen\n", "empty archive id"},
                        {"L\nx.tga\n/etc/passwd\n", "unsafe cooked path"},
                        {"L\nx.tga\nC:/x\n", "unsafe cooked path"},
                        {"L\nx.tga\n\n", "unsafe cooked path"},
                        {"L\n../x.tga\nL/x.gen\n", "unsafe archive or stream id"},
                        {"L/M\nx.tga\nL/x.gen\n", "unsafe archive or stream id"},
                        {"L\nx.tga\n", "partial record at the end"}};
    for (Case const& c : aCases)
    {
        // Each parse must start by clearing the failure kept from the one before; otherwise the
        // first reason would be seen in all the later cases.
        EXPECT_EQ(g_oArchiveManager._ParseResourceCache(qCTStr<char>(c.m_szRecord), "/r/"_qs), 0u) << c.m_szRecord;
        EXPECT_STREQ(g_oArchiveManager.m_szCacheFailure, c.m_szReason) << c.m_szRecord;
    }
}

TEST(qCArchiveManager, ScanModes)
{
    qCTestResourceTree oTree;
    oTree.Add("Levels/a.txt");
    // The scan finds the cache under its name with ".MAC" added. The archive Cached has no folder
    // in the tree, so finding it proves that the cache was read.
    oTree.Add("UsedRscCache.ot.MAC", "Cached\ns.tga\nCached/s.tga.[RSCTYPE].gen\n");
    {
        // The cache is the default: only it is read.
        qCResourceRootScope oRoot(oTree.Path());
        // "NoSettings.ini" does not exist: the scan still succeeds and falls back on the default
        // of each key.
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTStr<char>(oTree / "NoSettings.ini")));
        EXPECT_TRUE(g_oArchiveManager.UsesResourceCache());
        EXPECT_EQ(g_oArchiveManager.GetArchivesCount(), 1u);
        EXPECT_NE(g_oArchiveManager.FindArchive("Cached"_qs, false), nullptr);
    }
    {
        // The command line is enough to turn the cache off, though the cache file is there and no
        // settings file says so.
        qCCommandLineScope oLine({"-usenocache"});
        qCResourceRootScope oRoot(oTree.Path());
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTStr<char>(oTree / "NoSettings.ini")));
        EXPECT_FALSE(g_oArchiveManager.UsesResourceCache());
        EXPECT_TRUE(g_oArchiveManager.m_bUseCookedEntries);   // "LoadCooking" defaults to true
        EXPECT_NE(g_oArchiveManager.FindArchive("Levels"_qs, false), nullptr);
    }
    {
        oTree.Write(oTree / "Settings.ini", "[Debug]\nUseRscCache=0\n[Resource]\nLoadCooking=0\n");
        qCResourceRootScope oRoot(oTree.Path());
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTStr<char>(oTree / "Settings.ini")));
        EXPECT_FALSE(g_oArchiveManager.m_bUseCookedEntries);
        EXPECT_TRUE(g_oArchiveManager.m_bLoadNotCooked);
    }
    {
        // The cache asked for but missing: the folders are listed instead.
        qCTestResourceTree oNoCache;
        oNoCache.Add("Levels/a.txt");
        qCCommandLineScope oLine({"-usecache"});
        qCResourceRootScope oRoot(oNoCache.Path());
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTStr<char>(oNoCache / "NoSettings.ini")));
        // The flag is cleared when the cache cannot be opened, so it tells what was used and not
        // what was asked for.
        EXPECT_FALSE(g_oArchiveManager.UsesResourceCache());
        EXPECT_NE(g_oArchiveManager.FindArchive("Levels"_qs, false), nullptr);
    }
    {
        qCResourceRootScope oRoot(oTree / "Missing/");
        // Uses the "Settings.ini" written two blocks above, which turns the cache off. The
        // settings can be read, so the failure comes from the missing root.
        EXPECT_FALSE(g_oArchiveManager.ScanArchives(qCTStr<char>(oTree / "Settings.ini")));
    }
}

TEST(qCArchiveManager, RootSearch)
{
    qCTestResourceTree oTree;
    oTree.AddFolder("a/b/c/d/bin");
    oTree.AddFolder("a/b/c/Res");
    // From "a/b/c/d/bin/" two steps up lead to "a/b/c/" and four steps up to "a/".
    Pf::SetExecutableDirectoryOverride((oTree / "a/b/c/d/bin/").c_str());
    qCTString<char> sRoot;
    qCArchiveManager::ComputeResourceRootDirectory("Res/"_qs, sRoot);
    EXPECT_STREQ(sRoot.m_sz, (oTree.Path() + "a/b/c/Res/").c_str());   // exe/../../Res/
    // None exists: the last candidate, exe/../../../../.
    qCArchiveManager::ComputeResourceRootDirectory("Nowhere/"_qs, sRoot);
    EXPECT_STREQ(sRoot.m_sz, (oTree.Path() + "a/Nowhere/").c_str());
    // The override is global to the process and would reach later tests if it were left set.
    Pf::SetExecutableDirectoryOverride(nullptr);
}

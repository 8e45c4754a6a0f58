// The reference/class cache file and the search for files named relative to
// a resource.
#include <gtest/gtest.h>

#include <string>

#include "Common/Resource/qResourceTools.h"
#include "Common/Resource/qResourceUniqueId.h"
#include "Common/Resource/qResource_testutil.h"

namespace
{
// Checks two things: that a list of reference/class items holds one of each and comes back
// unchanged from its text cache, and that the search for a file named relative to a level tries
// nearer places before farther ones. The list tests compare items, lengths and the line at which
// the reading stopped. The search test fills a temporary tree, has the global archive manager scan
// it and looks files up from one level. The items are built here, and a null class is what the
// cache text calls NONE.
qCResourceRefClass _Item(char const* a_szArchive, char const* a_szStream, qIMetaClass const* a_pClass)
{
    qCResourceRefClass o;
    o.m_oRef.Set(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream));
    o.m_pClass = a_pClass;
    return o;
}
} // namespace

// Five items go in and three stay. The second Add repeats the first, and the merge brings one item
// already held and one new one. The class counts in the comparison, so the same reference with a
// null class is an item of its own.
TEST(qCResourceRefClassList, AddAndMergeKeepOneOfEach)
{
    qIMetaClass const* const pClass = qCTRegisterClass<qCResourceUniqueId>::ms_pMetaClass;
    qCResourceRefClassList oList;
    oList.Add(_Item("A", "x.gm", pClass));
    oList.Add(_Item("A", "x.gm", pClass));
    oList.Add(_Item("A", "x.gm", nullptr));   // another class: another item
    qCResourceRefClassList oOther;
    oOther.Add(_Item("A", "x.gm", pClass));
    oOther.Add(_Item("B", "y.gm", nullptr));
    oList.Merge(oOther);
    EXPECT_EQ(oList.GetLength(), 3u);
}

TEST(qCResourceRefClassList, CacheFileRoundTrip)
{
    qCTestFolder oFolder;
    std::string const sFile = oFolder / "RefClass.cache";
    qIMetaClass const* const pClass = qCTRegisterClass<qCResourceUniqueId>::ms_pMetaClass;
    qCResourceRefClassList oList;
    oList.Add(_Item("Levels", "World/Forest.level.ot", pClass));
    oList.Add(_Item("", "", pClass));                   // empty: not written
    oList.Add(_Item("Texts", "Common~GAM.xls", nullptr));
    ASSERT_TRUE(oList.SaveToCache(qCTStr<char>(sFile.c_str())));
    // Three items were added but only two lines come out. Each line ends with a line feed, the
    // last one too.
    EXPECT_EQ(qCTestFolder::Read(sFile), "Levels|World/Forest.level.ot|qCResourceUniqueId\nTexts|Common~GAM.xls|NONE\n");

    qCResourceRefClassList oRead;
    // Put in beforehand to show that reading replaces the content: if it stayed, the length below
    // would be 3.
    oRead.Add(_Item("Old", "old", nullptr));
    ASSERT_TRUE(oRead.ReadFromCache(qCTStr<char>(sFile.c_str())));
    ASSERT_EQ(oRead.GetLength(), 2u);
    EXPECT_TRUE(oRead[0] == oList[0]);
    // Index 2, not 1: the empty item still sits at index 1 of oList and is left out of the file
    // alone.
    EXPECT_TRUE(oRead[1] == oList[2]);
    EXPECT_EQ(oRead.m_szCacheStopRule, nullptr);

    // A save that cannot finish leaves the previous file as it was.
    EXPECT_FALSE(oList.SaveToCache(qCTStr<char>((oFolder / "no/such/folder/cache").c_str())));
    // A failed read empties the list as well: the two items read above are gone afterwards.
    EXPECT_FALSE(oRead.ReadFromCache(qCTStr<char>((oFolder / "missing").c_str())));
    EXPECT_EQ(oRead.GetLength(), 0u);
}

TEST(qCResourceRefClassList, CacheLinesAndWhereTheReadingStops)
{
    // The 2 characters of "A|", 1017 of the stream id and 5 of "|NONE" make 1024, the longest line
    // accepted. With one character more the reading stops at that line, and the valid line after
    // it is not read either.
    std::string const sLong1024 = "A|" + std::string(1017, 's') + "|NONE";
    std::string const sLong1025 = "A|" + std::string(1018, 's') + "|NONE";
    ASSERT_EQ(sLong1024.size(), 1024u);
    struct
    {
        std::string m_sText;
        unsigned int m_uItems;
        // Counted from 1; 0 means that nothing stopped the reading before the end of the text.
        unsigned int m_uStopLine;
    } const aCases[] = {
        {"", 0, 0},
        {"a|s|NONE\nb|t\nc|u|NONE\n", 1, 2},        // no second '|': the items before it remain
        {"a|s|NONE\nno bars\n", 1, 2},
        {"a|s|NONE\nb|t|NONE", 2, 0},               // a last line without its line feed
        {"a|s|Unknown\n", 1, 0},                    // an unknown class gives no class
        {"a|s|NONE|more\n", 1, 0},
        {"\n", 0, 1},
        {sLong1024 + "\n" + "b|t|NONE\n", 2, 0},
        {sLong1025 + "\n" + "b|t|NONE\n", 0, 1},
    };
    for (auto const& c : aCases)
    {
        qCResourceRefClassList o;
        o._ReadFromCacheText(qCTStr<char>(c.m_sText.c_str()));
        // The text is cut to 40 characters in the message, as two of the cases hold lines of over
        // a thousand.
        EXPECT_EQ(o.GetLength(), c.m_uItems) << c.m_sText.substr(0, 40);
        EXPECT_EQ(o.m_uCacheStopLine, c.m_uStopLine) << c.m_sText.substr(0, 40);
        for (unsigned int u = 0; u < o.GetLength(); ++u)
            EXPECT_EQ(o[u].m_pClass, nullptr);
    }
    // The table has only NONE and unknown classes. This case shows the other way: the name of a
    // registered class leads back to its meta class.
    qCResourceRefClassList o;
    o._ReadFromCacheText("Levels|A/B.level.ot|qCResourceUniqueId\n"_qs);
    ASSERT_EQ(o.GetLength(), 1u);
    EXPECT_EQ(o[0].m_pClass, qCTRegisterClass<qCResourceUniqueId>::ms_pMetaClass);
    EXPECT_TRUE(o[0].m_oRef.m_sStreamId.Equals("A/B.level.ot"));
}

TEST(qResourceFindFile, BesideUpwardsThenByName)
{
    qCTestResourceTree oTree;
    oTree.Add("Levels/World/Forest/Forest.level.ot");
    oTree.Add("Levels/World/Forest/leaf.tga");
    oTree.Add("Levels/World/Forest/Textures/moss.tga");
    oTree.Add("Levels/World/Textures/bark.tga");
    oTree.Add("Levels/Shared/Sky/sky.tga");
    oTree.Add("Levels/Other/sun.tga");
    // Declared after the tree and so destroyed before it: the archive manager shuts down while the
    // tree object still exists.
    qCResourceRootScope const oScope(oTree.Path());
    ASSERT_TRUE(g_oArchiveManager._ScanArchives(g_oArchiveManager.GetRootDirectory(), true));
    qCResourceRef const oLevel("Levels"_qs, "World/Forest/Forest.level.ot"_qs, nullptr);
    struct
    {
        char const* m_szRelative;
        char const* m_szSubFolder;
        char const* m_szFound;   // null: nothing
    } const aCases[] = {
        {"leaf.tga", "Textures", "World/Forest/leaf.tga"},
        {"moss.tga", "Textures", "World/Forest/Textures/moss.tga"},
        {"bark.tga", "Textures", "World/Textures/bark.tga"},        // one folder up, in the sub-folder
        {"Images/Sky/sky.tga", "Textures", "Shared/Sky/sky.tga"},   // last folder and name
        {"Images/Elsewhere/sun.tga", "Textures", "Other/sun.tga"},  // name alone
        {"missing.tga", "Textures", nullptr},
        {"", "Textures", nullptr},
    };
    // For bark.tga neither World/Forest/ nor World/Forest/Textures/ has the file, so the search
    // goes up to World/ and finds it in World/Textures/. For sun.tga no folder called Elsewhere
    // exists, which leaves the name alone to match Other/sun.tga.
    for (auto const& c : aCases)
    {
        // Filled beforehand so that a search without a result has to clear it; an untouched output
        // would fail the IsEmpty check.
        qCResourceRef oOut("Stale"_qs, "stale"_qs, nullptr);
        bool const bFound = qResourceFindFile(oLevel, qCTStr<char>(c.m_szRelative), qCTStr<char>(c.m_szSubFolder), oOut);
        EXPECT_EQ(bFound, c.m_szFound != nullptr) << c.m_szRelative;
        if (c.m_szFound)
        {
            EXPECT_TRUE(oOut.m_sArchiveId.Equals("Levels")) << c.m_szRelative;
            EXPECT_TRUE(oOut.m_sStreamId.Equals(c.m_szFound)) << c.m_szRelative << " " << oOut.m_sStreamId.m_sz;
        }
        else
            EXPECT_TRUE(oOut.IsEmpty()) << c.m_szRelative;
    }
}

// The configuration-file entry on a temporary resource root with an INI file
// the test writes, and the command-line argument on a command line the test
// builds: reads at game start, exact comparisons, paths that would leave the
// root, short names, stored forms.
#include "Common/Game/qSettingsSourceGo.h"

#include <gtest/gtest.h>

#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Runs both setting-source objects against files on disk and a command line built in memory. The
// fixture writes INI files in and beside a temporary root, points the global resource root at it,
// and puts that root and the command-line pointer back at the end, so a test may change both. Two
// tests walk tables of authored fields with the text and answers they should give; the others
// cover short names, a save and load round trip in text and binary, and the member each stored
// field belongs to.
struct SettingsSourceFixture : ::testing::Test
{
    SettingsSourceFixture()
    {
        std::filesystem::create_directories(m_oFolder / "Root/Config");
        qCTestFolder::Write(m_oFolder / "Root/Settings.ini",
                            "[Video]\nWidth=1280\nMode=Full Screen\nEmpty=\n[Game]\nLevel=forest\n");
        qCTestFolder::Write(m_oFolder / "Root/Config/Deep.ini", "[Video]\nWidth=640\n");
        // Lies beside the root and holds the very Width that the rows with ".." expect. If the
        // path check let one of them through, the row would read "1280" and fail, where a file
        // without that key would hide the mistake.
        qCTestFolder::Write(m_oFolder / "Outside.ini", "[Video]\nWidth=1280\n");
        // Both globals are saved here before anything replaces them; the destructor depends on
        // these copies.
        m_sOldRoot = g_sArchiveManagerResourceRootDirectory;
        // The closing '/' matters, because GameStart appends the file name directly to this text.
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>((m_oFolder / "Root/").c_str());
        m_pOldLine = *qCCommandLine::_GrabPointer();
    }
    ~SettingsSourceFixture() override
    {
        // The command-line test leaves the global pointer on its own local object, which is gone
        // by the time this runs; without the restore, later tests would follow a dangling pointer.
        g_sArchiveManagerResourceRootDirectory = m_sOldRoot;
        *qCCommandLine::_GrabPointer() = m_pOldLine;
    }

    qCTestFolder m_oFolder;
    qCTString<char> m_sOldRoot;
    qCCommandLine* m_pOldLine = nullptr;
};
} // namespace

TEST_F(SettingsSourceFixture, ConfigEntryReadsAtStartAndComparesExactly)
{
    // szRead and bHas are given apart because neither follows from the other alone: an empty read
    // is a match when the expected value is empty too, and a mismatch otherwise. The rows that
    // differ only in case pin down that the comparison is exact.
    struct Row { char const* szFile; char const* szSection; char const* szEntry; char const* szExpected;
                 char const* szRead; bool bHas; } const aRows[] = {
        {"Settings.ini", "Video", "Width", "1280", "1280", true},
        {"Settings.ini", "Video", "Width", "1024", "1280", false},
        {"Settings.ini", "Video", "Mode", "Full Screen", "Full Screen", true},
        {"Settings.ini", "Video", "Mode", "full screen", "Full Screen", false},
        {"Settings.ini", "Game", "Level", "Forest", "forest", false},
        {"Settings.ini", "Video", "Height", "720", "", false},           // absent key
        {"Settings.ini", "Audio", "Width", "1280", "", false},           // absent section
        {"Missing.ini", "Video", "Width", "1280", "", false},
        {"Settings.ini", "Video", "Width", "", "", true},                // no expected value: no read
        {"", "Video", "Width", "1280", "", false},                       // no file
        {"Settings.ini", "", "Width", "1280", "", false},                // no section
        {"Config/Deep.ini", "Video", "Width", "640", "640", true},
        {"/Settings.ini", "Video", "Width", "1280", "1280", true},       // the root ends with '/'
        {"../Outside.ini", "Video", "Width", "1280", "", false},         // would leave the root
        {"Config/../../Outside.ini", "Video", "Width", "1280", "", false},
        {"Config\\..\\..\\Outside.ini", "Video", "Width", "1280", "", false},
        {"..", "Video", "Width", "1280", "", false},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(std::string(r.szFile) + " [" + r.szSection + "] " + r.szEntry + " = " + r.szExpected);
        // A new object for each row, so no text read for one row can satisfy the next.
        qCConfigFileEntryGo o;
        o.m_sFileName = qCTStr<char>(r.szFile);
        o.m_sSection = qCTStr<char>(r.szSection);
        o.m_sEntry = qCTStr<char>(r.szEntry);
        o.m_sExpectedValue = qCTStr<char>(r.szExpected);
        o.GameStart();
        // The text is checked besides the answers, since a false answer alone can't tell a
        // different value from one that was not read.
        EXPECT_STREQ(o.GetReadValue().m_sz, r.szRead);
        EXPECT_EQ(o.Sc_HasExpectedValue(), r.bHas);
        EXPECT_EQ(o.Sc_HasNotExpectedValue(), !r.bHas);
    }
    // With no resource root, a name that is absolute would leave it too.
    g_sArchiveManagerResourceRootDirectory.Clear();
    {
        // The file exists and its Width is the expected one, so an empty result here comes from
        // refusing the name and not from a failed open or a missing key.
        std::string const sOutside = m_oFolder / "Outside.ini";
        qCConfigFileEntryGo o;
        o.m_sFileName = qCTStr<char>(sOutside.c_str());
        o.m_sSection = "Video"_qs;
        o.m_sEntry = "Width"_qs;
        o.m_sExpectedValue = "1280"_qs;
        o.GameStart();
        EXPECT_STREQ(o.GetReadValue().m_sz, "") << sOutside;
    }
    // The restart check below reads Settings.ini under the root again.
    g_sArchiveManagerResourceRootDirectory = qCTStr<char>((m_oFolder / "Root/").c_str());

    // Read once per start: a later change of the file waits for the next start.
    qCConfigFileEntryGo o;
    o.m_sFileName = "Settings.ini"_qs;
    o.m_sSection = "Video"_qs;
    o.m_sEntry = "Width"_qs;
    // The file still says 1280, so the first start has to give a mismatch.
    o.m_sExpectedValue = "800"_qs;
    o.GameStart();
    // Only the disk changes: the object still holds "1280", and the comparison stays false until
    // GameStart runs again and reads "800".
    qCTestFolder::Write(m_oFolder / "Root/Settings.ini", "[Video]\nWidth=800\n");
    EXPECT_FALSE(o.Sc_HasExpectedValue());
    o.GameStart();
    EXPECT_TRUE(o.Sc_HasExpectedValue());
}

TEST_F(SettingsSourceFixture, CommandLineArgument)
{
    qCCommandLineArgGo oNoLine;
    oNoLine.m_sArgName = "-autolevel="_qs;
    // The found text starts out empty, which differs from the "<not found>" marker, so the object
    // answers "present" until GameStart has run.
    EXPECT_TRUE(oNoLine.Sc_IsInCommandLine()) << "empty before the first start";
    EXPECT_FALSE(oNoLine.Sc_IsNotInCommandLine());
    *qCCommandLine::_GrabPointer() = nullptr;
    oNoLine.GameStart();
    EXPECT_FALSE(oNoLine.Sc_IsInCommandLine()) << "no command line: not found";

    qCCommandLine oLine;
    char const* const aszArgs[] = {"game", "-autolevel=Forest", "-FAST", "-level=Cave"};
    // The count has to match the number of entries in aszArgs.
    oLine.Build(4, aszArgs);
    *qCCommandLine::_GrabPointer() = &oLine;
    // "-SLOW" with an empty expected value is no match, because the marker is stored and not an
    // empty text. An empty name matches the first argument, "game", from its start, so it counts
    // as present; yet Sc_HasExpectedValue asks for a name first and stays false even where the
    // texts are equal.
    struct Row { char const* szName; char const* szExpected; char const* szFound; bool bIn, bHas; } const aRows[] = {
        {"-autolevel=", "Forest", "Forest", true, true},
        {"-autolevel=", "Cave", "Forest", true, false},
        {"-FAST", "", "", true, true},
        {"-FAST", "1", "", true, false},
        {"-SLOW", "", "<not found>", false, false},
        {"", "", "game", true, false},             // no name: never has the expected value
        {"", "game", "game", true, false},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(std::string(r.szName) + " " + r.szExpected);
        qCCommandLineArgGo o;
        o.m_sArgName = qCTStr<char>(r.szName);
        o.m_sArgExpectedValue = qCTStr<char>(r.szExpected);
        o.GameStart();
        EXPECT_STREQ(o.GetFoundValue().m_sz, r.szFound);
        EXPECT_EQ(o.Sc_IsInCommandLine(), r.bIn);
        EXPECT_EQ(o.Sc_IsNotInCommandLine(), !r.bIn);
        EXPECT_EQ(o.Sc_HasExpectedValue(), r.bHas);
        // Worth its own check: in this class Sc_HasNotExpectedValue spells out its condition
        // instead of negating Sc_HasExpectedValue, so a change to one of them could make the two
        // disagree.
        EXPECT_EQ(o.Sc_HasNotExpectedValue(), !r.bHas);
    }
}

TEST_F(SettingsSourceFixture, ShortNamesAndStoredForms)
{
    qCConfigFileEntryGo oEntry;
    oEntry.SetGoName("Entry"_qs);
    oEntry.m_sSection = "Video"_qs;
    qCTString<char> s;
    // BuildShortName appends to what it is given, so the shared text is emptied before each use.
    auto const Short = [&s](qCGameObject const& a_ro)
    {
        s.Clear();
        a_ro.BuildShortName(s);
    };
    // A section without an entry is not enough for the "<section>-<entry>" form, and the object's
    // own name is used.
    Short(oEntry);
    EXPECT_STREQ(s.m_sz, "Entry");
    oEntry.m_sEntry = "Width"_qs;
    Short(oEntry);
    EXPECT_STREQ(s.m_sz, "Video-Width");
    qCCommandLineArgGo oArg;
    oArg.SetGoName("Arg"_qs);
    Short(oArg);
    EXPECT_STREQ(s.m_sz, "Arg");
    oArg.m_sArgName = "-level"_qs;
    Short(oArg);
    EXPECT_STREQ(s.m_sz, "-level");
    oArg.m_sArgExpectedValue = "Forest"_qs;
    Short(oArg);
    EXPECT_STREQ(s.m_sz, "-level=Forest");

    // From here each authored string of both objects has a text, so one that is lost or misplaced
    // on loading can show in the saved forms.
    oEntry.m_sFileName = "Settings.ini"_qs;
    oEntry.m_sExpectedValue = "1280"_qs;
    qISerializable* const apObjects[] = {&oEntry, &oArg};
    for (qISerializable* p : apObjects)
    {
        std::string const sText = qTestSaveText(*p);
        std::vector<unsigned char> const vBinary = qTestSaveBinary(*p);
        // Created through the saved object's own meta class, so the loop serves both types; the
        // same meta class has to destroy them below.
        qISerializable* const pText = p->GetMetaClass()->CreateObjectPtrT<qISerializable>();
        qISerializable* const pBinary = p->GetMetaClass()->CreateObjectPtrT<qISerializable>();
        EXPECT_TRUE(qTestLoadText(sText, *pText));
        EXPECT_TRUE(qTestLoadBinary(vBinary, *pBinary));
        // Saving the loaded object again compares the game-object part too, without naming its
        // fields.
        EXPECT_EQ(qTestSaveText(*pText), sText);
        EXPECT_EQ(qTestSaveBinary(*pBinary), vBinary);
        qCTString<char> sLoaded;
        static_cast<qCGameObject*>(pText)->BuildShortName(sLoaded);
        // A field left out of Serialize would be absent from both saved texts and go unnoticed
        // above. The short name is built from the loaded members themselves, so it shows that they
        // were really filled. Either name will do, as the loop covers both classes.
        EXPECT_TRUE(sLoaded.Equals("Video-Width"_qs) || sLoaded.Equals("-level=Forest"_qs)) << sLoaded.m_sz;
        p->GetMetaClass()->DestroyObject(pText);
        p->GetMetaClass()->DestroyObject(pBinary);
    }
    EXPECT_STREQ(qCTRegisterClass<qCConfigFileEntryGo>::ms_pMetaClass->GetLabel().m_sz, "Config file entry");
    EXPECT_STREQ(qCTRegisterClass<qCCommandLineArgGo>::ms_pMetaClass->GetLabel().m_sz, "Command line argument");
    EXPECT_STREQ(static_cast<qCMetaClass const*>(qCTRegisterClass<qCCommandLineArgGo>::ms_pMetaClass)
                     ->FindMember(140872322, false)->GetName().m_sz,
                 "Sc_IsNotInCommandLine");
}

// Written by hand after the game-object part, a text of its own in each field.
TEST_F(SettingsSourceFixture, HandWrittenRecordsFillEachField)
{
    qCConfigFileEntryGo oFreshEntry;
    qCCommandLineArgGo oFreshArg;
    // The fresh objects' texts end with their empty fields.
    auto const Hand = [](std::string const& a_sFresh, unsigned int a_uFields, std::string const& a_sFields)
    {
        // Builds the end that a fresh object's text must have. With two fields that is "s|=" and a
        // line break twice, then the closing brace line: 4 + 4 + 2 = 10 characters, which are cut
        // off and replaced by the given fields and a new brace line.
        std::string sTail;
        for (unsigned int u = 0; u < a_uFields; ++u)
            sTail += "s|=\n";
        sTail += "}\n";
        EXPECT_EQ(a_sFresh.substr(a_sFresh.size() - sTail.size()), sTail) << a_sFresh;
        return a_sFresh.substr(0, a_sFresh.size() - sTail.size()) + a_sFields + "}\n";
    };
    qCConfigFileEntryGo oEntry;
    // Four different texts, so any two fields swapped in Serialize would fail below; a round trip
    // can't see that, as it saves and loads in the same order. A failed load ends the test, since
    // the member checks would say nothing more.
    ASSERT_TRUE(qTestLoadText(Hand(qTestSaveText(oFreshEntry), 4,
                                   "s|=Config/Deep.ini\ns|=Video\ns|=Width\ns|=640\n"),
                              oEntry));
    EXPECT_STREQ(oEntry.m_sFileName.m_sz, "Config/Deep.ini");
    EXPECT_STREQ(oEntry.m_sSection.m_sz, "Video");
    EXPECT_STREQ(oEntry.m_sEntry.m_sz, "Width");
    EXPECT_STREQ(oEntry.m_sExpectedValue.m_sz, "640");
    qCCommandLineArgGo oArg;
    ASSERT_TRUE(qTestLoadText(Hand(qTestSaveText(oFreshArg), 2, "s|=-autolevel=\ns|=Forest\n"), oArg));
    EXPECT_STREQ(oArg.m_sArgName.m_sz, "-autolevel=");
    EXPECT_STREQ(oArg.m_sArgExpectedValue.m_sz, "Forest");
}

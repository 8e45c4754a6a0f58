/*
 * Runs the ini functions, the config file classes and the file date checker against real files in
 * a test folder and compares results down to the byte. The fixture supplies the folder and a
 * settings path; a test writes its starting text there, makes its calls and reads the file back.
 * Rewrites go through a copy named after the file plus "~", so many tests also check that no such
 * copy is left. Tests that need a crash or another user id fork a child and learn its result from
 * the exit code. The replace steps set by one test are global to the process and have to be put
 * back before it ends.
 */
#include "Common/Kernel/qConfigFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFile_testutil.h"

namespace
{
// Takes the length from GetLength() rather than from a terminating zero, so a wrong length shows
// up in the comparison.
std::string S(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }
// The pointer from c_str() holds only while a_s lives; a temporary argument lasts to the end of
// the calling statement, which covers the call it is made for.
qCTStr<char> Q(std::string const& a_s) { return qCTStr<char>(a_s.c_str()); }

// Shared by the lookup and the enumeration tests. The latter list its section headers and the keys
// of [Section] by index, so adding, removing or reordering one here means changing those lists
// too.
char const c_szFixture[] =
    "top=unnamed\n"
    "[Section]\n"
    "key1 = value1 ; comment\n"
    "Key2=  \"quoted;value\"   # c\n"
    "key3=\"say \\\"hi\\\"\"\n"
    "key4=\"a\"\"b\"\n"
    "key5=un\"bal;anced\n"
    "key6:colon\n"
    "key7=a:b\n"
    ";key8=commented\n"
    "#key9=commented\n"
    "  key10 = trailing \t \r\n"
    "noseparator\n"
    "[ Spaced ]\n"
    "inner=1\n"
    "[Dup]\n"
    "k=first\n"
    "k=second\n"
    "[dup]\n"
    "k=third\n"
    "[broken\n"
    "after=broken\n"
    "[Other] trailing text\n"
    "x=1\n";

// gtest builds a new fixture for each test, so no test sees the settings file of another. The file
// itself is not created here: some tests rely on it being missing at the start.
class qIniTest : public ::testing::Test
{
protected:
    qCTestFolder m_oFolder;
    // Built from m_oFolder, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    std::string m_sFile = m_oFolder / "settings.ini";

    // Returns what ini_gets delivers, with "<default>" standing for a key that was not found.
    // a_iSize may be lowered to test truncation but must not exceed the 512 bytes of the buffer.
    std::string Get(char const* a_szSection, char const* a_szKey, int a_iSize = 512)
    {
        char acBuffer[512];
        int const iLength = ini_gets(a_szSection, a_szKey, "<default>", acBuffer, a_iSize, m_sFile.c_str());
        // The result has to be the length actually stored, also after truncation: "value1" read
        // with size 4 gives 3, not 6.
        EXPECT_EQ(iLength, static_cast<int>(std::strlen(acBuffer)));
        return acBuffer;
    }
};

TEST_F(qIniTest, LooksUpKeysAsTheFormatSays)
{
    qCTestFolder::Write(m_sFile, c_szFixture);
    struct
    {
        char const* m_szSection;
        char const* m_szKey;
        char const* m_szValue;
    } const aCases[] = {
        {nullptr, "top", "unnamed"},
        {"", "TOP", "unnamed"},
        {"section", "KEY1", "value1"},
        {"Section", "key2", "quoted;value"},
        {"Section", "key3", "say \"hi\""},
        {"Section", "key4", "a\"b"},
        {"Section", "key5", "un\"bal;anced"},
        {"Section", "key6", "colon"},
        {"Section", "key7", "a:b"},
        {"Section", "key8", "<default>"},
        {"Section", ";key8", "<default>"},
        {"Section", "key9", "<default>"},
        {"Section", "key10", "trailing"},
        {"Section", "noseparator", "<default>"},
        {"Section", "top", "<default>"},
        {"Section", "inner", "<default>"},     // the next header ends the section
        {" Spaced ", "inner", "1"},
        {"Spaced", "inner", "<default>"},       // blanks inside the brackets belong to the name
        {"Dup", "k", "first"},                  // the first header and the first key win
        {"Dup", "after", "<default>"},          // "[" ends a section even without "]"
        {"broken", "after", "<default>"},
        {"Other", "x", "1"},
        {"Missing", "x", "<default>"},
        {"Section", "key", "<default>"},        // names must have the same length
    };
    // A null section is a valid case here, but streaming a null char pointer is undefined, hence
    // the substitute text in the message.
    for (auto const& c : aCases)
        EXPECT_EQ(Get(c.m_szSection, c.m_szKey), c.m_szValue) << (c.m_szSection ? c.m_szSection : "(null)") << " " << c.m_szKey;

    // The size counts the terminating zero, so 4 leaves room for three characters. The default
    // text is cut in the same way.
    EXPECT_EQ(Get("Section", "key1", 4), "val");
    EXPECT_EQ(Get("Missing", "key1", 4), "<de");
    // The old content reveals unwanted writes: a null key or a size of 0 must return 0 and leave
    // the buffer alone.
    char acBuffer[8] = "keep";
    EXPECT_EQ(ini_gets("Section", nullptr, "d", acBuffer, 8, m_sFile.c_str()), 0);
    EXPECT_EQ(ini_gets("Section", "key1", "d", acBuffer, 0, m_sFile.c_str()), 0);
    EXPECT_STREQ(acBuffer, "keep");
    EXPECT_EQ(ini_gets("Section", "key1", "d", nullptr, 8, m_sFile.c_str()), 0);
    // A missing file counts as a missing key: the default is copied and its length, 4, returned.
    EXPECT_EQ(ini_gets("S", "k", "dflt", acBuffer, 8, (m_oFolder / "none.ini").c_str()), 4);
    EXPECT_STREQ(acBuffer, "dflt");
    EXPECT_EQ(_qReadPrivateProfileString("Section", "key6", "", acBuffer, 8, m_sFile.c_str()), 5);
}

TEST_F(qIniTest, ReadsNumbersAndEnumeratesNames)
{
    // The fixture text ends with a line feed, so the appended [N] starts on its own line and
    // becomes the last section.
    qCTestFolder::Write(m_sFile, c_szFixture + std::string("[N]\na=42abc\nb=\nc=x\nd=-7\n"));
    // Digits are read up to the first other character, so "42abc" gives 42 and "x" gives 0. The
    // default of 5 comes back just for an empty value or a missing key.
    EXPECT_EQ(ini_getl("N", "a", 5, m_sFile.c_str()), 42);
    EXPECT_EQ(ini_getl("N", "b", 5, m_sFile.c_str()), 5);
    EXPECT_EQ(ini_getl("N", "c", 5, m_sFile.c_str()), 0);
    EXPECT_EQ(ini_getl("N", "d", 5, m_sFile.c_str()), -7);
    EXPECT_EQ(ini_getl("N", "e", 5, m_sFile.c_str()), 5);

    // Names come back in file order and in the file's spelling. Dup and dup are listed separately
    // although a lookup treats them as the same name, and "[broken" is left out because it has no
    // closing bracket.
    char const* const aszSections[] = {"Section", " Spaced ", "Dup", "dup", "Other", "N"};
    char acName[64];
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(ini_getsection(i, acName, 64, m_sFile.c_str()), static_cast<int>(std::strlen(aszSections[i])));
        EXPECT_STREQ(acName, aszSections[i]);
    }
    // One past the last section returns 0 and empties the buffer, which is how a caller's loop
    // finds its end.
    EXPECT_EQ(ini_getsection(6, acName, 64, m_sFile.c_str()), 0);
    EXPECT_STREQ(acName, "");
    // Comment lines and the line without a separator take no index, so key10 follows key7
    // directly.
    char const* const aszKeys[] = {"key1", "Key2", "key3", "key4", "key5", "key6", "key7", "key10"};
    for (int i = 0; i < 8; ++i)
    {
        ini_getkey("Section", i, acName, 64, m_sFile.c_str());
        EXPECT_STREQ(acName, aszKeys[i]);
    }
    EXPECT_EQ(ini_getkey("Section", 8, acName, 64, m_sFile.c_str()), 0);
    // The null section stands for the lines before the first header.
    ini_getkey(nullptr, 0, acName, 64, m_sFile.c_str());
    EXPECT_STREQ(acName, "top");
    // A negative index is refused before the buffer is touched, whereas an index past the end or a
    // missing file empties it.
    std::strcpy(acName, "keep");
    EXPECT_EQ(ini_getsection(-1, acName, 64, m_sFile.c_str()), 0);
    EXPECT_STREQ(acName, "keep");
    EXPECT_EQ(ini_getsection(0, acName, 64, (m_oFolder / "none").c_str()), 0);
    EXPECT_STREQ(acName, "");

    // An empty name stands for the null name and ends an enumeration.
    qCTestFolder::Write(m_sFile, "[a]\n=x\nk=1\n[]\n[b]\n");
    // "[]" at index 1 returns length 0, the same as the end of the list, so a caller that stops at
    // 0 does not get to [b]. The line "=x" does the same to the keys of [a].
    EXPECT_EQ(ini_getsection(0, acName, 64, m_sFile.c_str()), 1);
    EXPECT_EQ(ini_getsection(1, acName, 64, m_sFile.c_str()), 0);
    EXPECT_EQ(ini_getkey("a", 0, acName, 64, m_sFile.c_str()), 0);
}

TEST_F(qIniTest, ALineLongerThanTheBufferEndsReading)
{
    // The comment line has 601 characters and lies between the two keys: x before it is found, y
    // after it is not.
    qCTestFolder::Write(m_sFile, "[A]\nx=1\n;" + std::string(600, 'c') + "\ny=2\n");
    EXPECT_EQ(Get("A", "x"), "1");
    EXPECT_EQ(Get("A", "y"), "<default>");
}

// One call of ini_puts with the whole file before and after it. A null value deletes the key, and
// a null key deletes the section.
struct SRewriteCase
{
    char const* m_szName;
    char const* m_szBefore;
    char const* m_szSection;
    char const* m_szKey;
    char const* m_szValue;
    char const* m_szAfter;
};

TEST_F(qIniTest, RewritesByteForByte)
{
    // Shared starting text with an empty line between its sections, since the position of that
    // line after a change is part of what is compared.
    char const* const szAB = "[A]\nx=1\ny=2\n\n[B]\nz=3\n";
    // The expected texts fix the layout rules. A key added in front of another header goes
    // directly after the last key, as w=9 after y=2, while one added at the end of the file
    // follows an empty line. Rewriting a section drops leading blanks and extra empty lines. A
    // value is quoted when it ends with a space or holds quotes or comment characters, and is cut
    // at a line end.
    SRewriteCase const aCases[] = {
        {"set existing key", szAB, "A", "x", "5", "[A]\nx=5\ny=2\n\n[B]\nz=3\n"},
        {"set key case-insensitively", szAB, "a", "X", "5", "[A]\nX=5\ny=2\n\n[B]\nz=3\n"},
        {"add key before next header", szAB, "A", "w", "9", "[A]\nx=1\ny=2\nw=9\n\n[B]\nz=3\n"},
        {"add key to last section", szAB, "B", "w", "9", "[A]\nx=1\ny=2\n\n[B]\nz=3\n\nw=9\n"},
        {"add missing section", szAB, "C", "k", "v", "[A]\nx=1\ny=2\n\n[B]\nz=3\n\n[C]\nk=v\n"},
        {"missing section in empty file", "", "S", "k", "v", "\n[S]\nk=v\n"},
        {"delete key", szAB, "A", "x", nullptr, "[A]\ny=2\n\n[B]\nz=3\n"},
        {"delete missing key", szAB, "A", "q", nullptr, "[A]\nx=1\ny=2\n[B]\nz=3\n"},
        {"delete first section", szAB, "A", nullptr, nullptr, "[B]\nz=3\n"},
        {"delete middle section", "[A]\na=1\n\n[B]\nb=1\n\n[C]\nc=1\n", "B", nullptr, nullptr, "[A]\na=1\n[C]\nc=1\n"},
        {"unnamed section, existing key", "top=1\n[A]\nx=1\n", "", "top", "2", "top=2\n\n[A]\nx=1\n"},
        {"unnamed section, new key", "top=1\n[A]\nx=1\n", nullptr, "new", "n", "top=1\nnew=n\n\n[A]\nx=1\n"},
        {"blanks and empty lines", "  [A]\n\n   x=1\n\n\n  y=2\n   \n[B]\n", "A", "x", "2", "[A]\nx=2\ny=2\n\n[B]\n"},
        {"value ending with a space", "[A]\n", "A", "k", "ends ", "[A]\n\nk=\"ends \"\n"},
        {"value with quotes", "[A]\n", "A", "k", "say \"hi\"", "[A]\n\nk=\"say \\\"hi\\\"\"\n"},
        {"value with comment characters", "[A]\n", "A", "k", "a;b#c", "[A]\n\nk=\"a;b#c\"\n"},
        {"value with a line end", "[A]\n", "A", "k", "1\n[Evil]\nj=v", "[A]\n\nk=1\n"},
        {"last line without line feed", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\n\ny=2\n"},
    };
    for (SRewriteCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // Starts each case from its own text, so the order of the cases does not matter.
        qCTestFolder::Write(m_sFile, c.m_szBefore);
        EXPECT_EQ(ini_puts(c.m_szSection, c.m_szKey, c.m_szValue, m_sFile.c_str()), 1);
        EXPECT_EQ(qCTestFolder::Read(m_sFile), c.m_szAfter);
        EXPECT_FALSE(qCTestFolder::Exists(m_sFile + "~"));
        // Reads the value back where one was set. Values with a line feed are left out because
        // they are stored cut: "1\n[Evil]\nj=v" becomes 1, so the rest cannot add a section.
        if (c.m_szKey && c.m_szValue && std::strchr(c.m_szValue, '\n') == nullptr)
        {
            EXPECT_EQ(Get(c.m_szSection, c.m_szKey), c.m_szValue);
        }
    }
}

TEST_F(qIniTest, CreatesAMissingFileOnlyToSetAKey)
{
    // Deleting from a missing file already has the wanted outcome, so it reports success and
    // creates nothing.
    EXPECT_EQ(ini_puts("S", "k", nullptr, m_sFile.c_str()), 1);
    EXPECT_FALSE(qCTestFolder::Exists(m_sFile));
    EXPECT_EQ(ini_puts("S", "k", "v", m_sFile.c_str()), 1);
    // A newly created file starts directly with the header; an existing empty file would get an
    // empty line in front of it.
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[S]\nk=v\n");
    std::string const sOther = m_oFolder / "other.ini";
    // Without a section the key line is written alone, with no header.
    EXPECT_EQ(ini_putl(nullptr, "n", -12, sOther.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(sOther), "n=-12\n");
    // The folder "no" does not exist, and ini_puts does not create folders, so the call fails.
    EXPECT_EQ(ini_puts("S", "k", "v", (m_oFolder / "no/dir.ini").c_str()), 0);
    EXPECT_EQ(ini_puts("S", "k", "v", nullptr), 0);
    EXPECT_TRUE(_qWritePrivateProfileString("S", "k", "w", m_sFile.c_str()));
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[S]\nk=w\n");
}

TEST_F(qIniTest, SettingTheSameValueWritesNothing)
{
    // The blanks, the quotes, the note and the empty lines would all change in a rewrite, so
    // unchanged bytes show that none took place. The names differ in case and the value is
    // compared after removing its quotes.
    qCTestFolder::Write(m_sFile, "[A]\n  x = \"v \" ; note\n\n\n");
    struct stat oBefore;
    ASSERT_EQ(stat(m_sFile.c_str(), &oBefore), 0);
    EXPECT_EQ(ini_puts("a", "X", "v ", m_sFile.c_str()), 1);
    struct stat oAfter;
    ASSERT_EQ(stat(m_sFile.c_str(), &oAfter), 0);
    EXPECT_EQ(oAfter.st_ino, oBefore.st_ino);      // a rewrite would have renamed a new file in
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[A]\n  x = \"v \" ; note\n\n\n");
}

TEST_F(qIniTest, LongLinesAreCopiedThrough)
{
    // Lines of 601 and 605 characters, longer than any line ini_puts writes itself, must survive
    // the change of another key uncut.
    std::string const sComment = ";" + std::string(600, 'c');
    std::string const sKeyLine = "long=" + std::string(600, 'v');
    // The last line has no line feed; the rewrite adds one.
    qCTestFolder::Write(m_sFile, "[A]\n" + sComment + "\nx=1\n  " + sKeyLine + "\n[B]\ny=2");
    EXPECT_EQ(ini_puts("B", "y", "3", m_sFile.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[A]\n" + sComment + "\nx=1\n  " + sKeyLine + "\n\n[B]\ny=3\n");
    // The first rewrite put an empty line before [B]. This second one has to keep it at one
    // instead of adding another.
    EXPECT_EQ(ini_puts("A", "x", "2", m_sFile.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[A]\n" + sComment + "\nx=2\n  " + sKeyLine + "\n\n[B]\ny=3\n");
    // The long line of the key itself is replaced whole.
    EXPECT_EQ(ini_puts("A", "long", "short", m_sFile.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[A]\n" + sComment + "\nx=2\nlong=short\n\n[B]\ny=3\n");
    // A tail of 520 characters without a line feed belongs to the section to be deleted. Were only
    // its first piece skipped, the rest would remain in the file.
    std::string const sTail = std::string(520, 't');
    qCTestFolder::Write(m_sFile, "[A]\n" + sTail);
    EXPECT_EQ(ini_puts("A", nullptr, nullptr, m_sFile.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "");
    // Here the same tail lies outside the changed section and has to be copied whole, with a line
    // feed added.
    qCTestFolder::Write(m_sFile, "[A]\n[B]\n" + sTail);
    EXPECT_EQ(ini_puts("A", "k", "v", m_sFile.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[A]\nk=v\n\n[B]\n" + sTail + "\n");
}

// The expected header and key lines come to 510 bytes each, line feed included. For the value line
// that is 4 for "key=", 505 for the value and 1 for the line feed.
TEST_F(qIniTest, WrittenLinesStayWithinTheLimits)
{
    std::string const sLongKey(600, 'k');
    std::string const sLongSection(600, 's');
    std::string const sLongValue(600, 'v');
    EXPECT_EQ(ini_puts(sLongSection.c_str(), sLongKey.c_str(), "1", m_sFile.c_str()), 1);
    // The key name alone fills its line up to the "=", so nothing is left of the value "1".
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[" + std::string(507, 's') + "]\n" + std::string(508, 'k') + "=\n");
    qCTestFolder::Write(m_sFile, "");
    EXPECT_EQ(ini_puts(nullptr, "key", sLongValue.c_str(), m_sFile.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "\nkey=" + std::string(505, 'v') + "\n");
    qCTestFolder::Write(m_sFile, "");
    // The ";" at the end forces quotes although it is itself cut off. The two quotes take their
    // bytes from the value, which leaves 503 characters instead of 505, and the closing quote is
    // kept.
    std::string const sQuoted = std::string(600, 'q') + ";";
    EXPECT_EQ(ini_puts(nullptr, "key", sQuoted.c_str(), m_sFile.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "\nkey=\"" + std::string(503, 'q') + "\"\n");
    EXPECT_EQ(Get(nullptr, "key"), std::string(503, 'q'));
}

TEST_F(qIniTest, PathsLongerThanALineWork)
{
    std::string sFolder = m_oFolder.Path();
    // Six nested folders with names of 100 characters make the path long while each single name
    // stays within the usual limit of 255. They are created one by one because mkdir makes just
    // the last folder of a path.
    for (int i = 0; i < 6; ++i)
    {
        sFolder += std::string(100, static_cast<char>('a' + i)) + "/";
        ASSERT_EQ(mkdir(sFolder.c_str(), 0700), 0);
    }
    std::string const sFile = sFolder + "deep.ini";
    // Guards the purpose of the test: with a shorter path the checks below would pass without
    // proving anything.
    ASSERT_GT(sFile.size(), 600u);
    EXPECT_EQ(ini_puts("S", "k", "1", sFile.c_str()), 1);   // created
    EXPECT_EQ(ini_puts("S", "j", "2", sFile.c_str()), 1);   // rewritten through its copy
    EXPECT_EQ(qCTestFolder::Read(sFile), "[S]\nk=1\n\nj=2\n");
    EXPECT_EQ(ini_getl("S", "j", 0, sFile.c_str()), 2);
}

TEST_F(qIniTest, TheCopyIsNamedAfterTheWholeFileName)
{
    // A name ending in "~" must not be its own copy, and the file whose name
    // differs only in its last character must stay untouched.
    std::string const sTilde = m_oFolder / "settings.ini~";
    // Putting "~" in place of the last character of "settings.inx" would hit this name; adding it
    // at the end gives "settings.inx~" and leaves this file alone.
    std::string const sNeighbour = m_oFolder / "settings.in~";
    qCTestFolder::Write(sTilde, "[A]\nx=1\ny=2\n");
    qCTestFolder::Write(sNeighbour, "neighbour");
    qCTestFolder::Write(m_oFolder / "settings.inx", "[A]\nx=1\n");
    EXPECT_EQ(ini_puts("A", "x", "5", sTilde.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(sTilde), "[A]\nx=5\ny=2\n");
    EXPECT_EQ(ini_puts("A", "x", "6", (m_oFolder / "settings.inx").c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(m_oFolder / "settings.inx"), "[A]\nx=6\n");
    EXPECT_EQ(qCTestFolder::Read(sNeighbour), "neighbour");
}

TEST_F(qIniTest, FailuresLeaveTheFileAsItWas)
{
    qCTestFolder::Write(m_sFile, "[A]\nx=1\n");
    // A folder occupies the name of the copy, so the copy cannot be opened for writing and the
    // call has to fail before it changes the original.
    ASSERT_EQ(mkdir((m_sFile + "~").c_str(), 0700), 0);   // the copy cannot be created
    EXPECT_EQ(ini_puts("A", "x", "2", m_sFile.c_str()), 0);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[A]\nx=1\n");
    rmdir((m_sFile + "~").c_str());

    // A file that cannot be read is never replaced by what was read of it.
    std::string const sFolder = m_oFolder / "folder.ini";
    // On Linux a folder can be opened for reading, but reading from it fails. Such an error must
    // not be taken for the end of an empty file, or the path would be replaced by a file with one
    // key.
    ASSERT_EQ(mkdir(sFolder.c_str(), 0700), 0);
    EXPECT_EQ(ini_puts("A", "x", "2", sFolder.c_str()), 0);
    EXPECT_FALSE(qCTestFolder::Exists(sFolder + "~"));
    struct stat oStatus;
    ASSERT_EQ(stat(sFolder.c_str(), &oStatus), 0);
    EXPECT_TRUE(S_ISDIR(oStatus.st_mode));
}

// A file that exists but cannot be read is neither replaced by a new one
// holding the single key nor reported as changed.
TEST_F(qIniTest, AnUnreadableFileIsNotReplaced)
{
    std::string const sOld = "[A]\nx=1\ny=2\n";
    qCTestFolder::Write(m_sFile, sOld);
    bool const bRoot = geteuid() == 0;
    // Root reads everything: the check runs as another user, who may write
    // the file and the folder but not read the file.
    ASSERT_EQ(chmod(m_sFile.c_str(), bRoot ? 0222 : 0200), 0);
    // Gives the child the right to create and rename files here, so the failure expected below can
    // come from nothing but the unreadable file.
    ASSERT_EQ(chmod(m_oFolder.Path().c_str(), 0777), 0);
    // The change of user has to happen in a child, since a process that has given up root cannot
    // take it back for the remaining tests.
    pid_t const iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        // The group goes first: after setuid the process would no longer have the right to change
        // it.
        if (bRoot && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(77);
        int const iSet = ini_puts("A", "x", "5", m_sFile.c_str());
        int const iDelete = ini_puts("A", "y", nullptr, m_sFile.c_str());
        int const iDeleteSection = ini_puts("A", nullptr, nullptr, m_sFile.c_str());
        // Checks made in the child would not reach the parent's test report, so the three results
        // travel as bits of the exit code: 4 for the set, 2 for the key, 1 for the section. _exit
        // skips the destructors and exit handlers inherited from the test process.
        _exit(iSet * 4 + iDelete * 2 + iDeleteSection);
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    ASSERT_TRUE(WIFEXITED(iStatus));
    // Results of 0 or 1 add up to at most 7, so 77 cannot be mistaken for one of them.
    if (WEXITSTATUS(iStatus) == 77)
        GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(WEXITSTATUS(iStatus), 0);                  // all three fail
    // The parent needs the read permission again to compare the content.
    ASSERT_EQ(chmod(m_sFile.c_str(), 0600), 0);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), sOld);
    EXPECT_FALSE(qCTestFolder::Exists(m_sFile + "~"));
}

// A copy left behind by an interrupted rewrite is replaced, never written
// through: here it is a link to another file.
TEST_F(qIniTest, ALeftoverCopyIsReplacedNotFollowed)
{
    std::string const sOther = m_oFolder / "other.txt";
    qCTestFolder::Write(sOther, "not settings");
    qCTestFolder::Write(m_sFile, "[A]\nx=1\n");
    // Opening the existing copy for writing would follow this link and empty other.txt.
    ASSERT_EQ(symlink(sOther.c_str(), (m_sFile + "~").c_str()), 0);
    EXPECT_EQ(ini_puts("A", "x", "2", m_sFile.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(sOther), "not settings");
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[A]\nx=2\n");
    struct stat oStatus;
    // lstat looks at the name itself. A link found here would mean that the leftover had been
    // renamed over the settings file.
    ASSERT_EQ(lstat(m_sFile.c_str(), &oStatus), 0);
    EXPECT_TRUE(S_ISREG(oStatus.st_mode));
    EXPECT_FALSE(qCTestFolder::Exists(m_sFile + "~"));
}

TEST_F(qIniTest, NamesThatWouldReadBackDifferentlyAreRefused)
{
    std::string const sOld = "[S]\nk=1\n\n[T]\nj=2\n";
    // Each name would be read back as something else: "a=b" as the key a, "[x" as a header, ";x"
    // and "#x" as comments. Blanks and control characters at either end would be trimmed, and
    // "S]x" would end at its bracket.
    struct
    {
        char const* m_szSection;
        char const* m_szKey;
    } const aRefused[] = {
        {"S", "a=b"}, {"S", "[x"}, {"S", ";x"}, {"S", "#x"}, {"S", " k"}, {"S", "k "},
        {"S", "k\t"}, {"S", "\x01k"}, {"S", "k\x1F"}, {"S]x", "k"}, {"]", "k"},
    };
    for (auto const& c : aRefused)
    {
        qCTestFolder::Write(m_sFile, sOld);
        EXPECT_EQ(ini_puts(c.m_szSection, c.m_szKey, "v", m_sFile.c_str()), 0) << c.m_szSection << " " << c.m_szKey;
        // Deleting refuses the same names, and the file stays as it was.
        EXPECT_EQ(ini_puts(c.m_szSection, c.m_szKey, nullptr, m_sFile.c_str()), 0) << c.m_szKey;
        EXPECT_EQ(qCTestFolder::Read(m_sFile), sOld) << c.m_szSection << " " << c.m_szKey;
    }
    EXPECT_EQ(ini_puts("S]x", nullptr, nullptr, m_sFile.c_str()), 0);
    EXPECT_FALSE(qCTestFolder::Exists(m_oFolder / "none.ini~"));
    // The refusal comes before the file is created, so a missing file stays missing.
    EXPECT_EQ(ini_puts("S", "[x", "v", (m_oFolder / "none.ini").c_str()), 0);
    EXPECT_FALSE(qCTestFolder::Exists(m_oFolder / "none.ini"));

    // These read back as written.
    char const* const aszAccepted[] = {"a:b", "a;b", "a#b", "a[b]", "a b", "a\x01" "b", "k\x7F"};
    for (char const* szKey : aszAccepted)
    {
        qCTestFolder::Write(m_sFile, sOld);
        EXPECT_EQ(ini_puts("S", szKey, "v", m_sFile.c_str()), 1) << szKey;
        EXPECT_EQ(Get("S", szKey), "v") << szKey;
        // The neighbouring section must still be readable after the unusual name has been written.
        EXPECT_EQ(Get("T", "j"), "2") << szKey;
    }
}

TEST_F(qIniTest, ALinkedFileIsRewrittenWhereItPoints)
{
    ASSERT_EQ(mkdir((m_oFolder / "real").c_str(), 0700), 0);
    std::string const sTarget = m_oFolder / "real/settings.ini";
    qCTestFolder::Write(sTarget, "[A]\nx=1\n");
    // A relative target counts from the folder of the link, not from the working directory of the
    // test.
    ASSERT_EQ(symlink("real/settings.ini", m_sFile.c_str()), 0);
    EXPECT_EQ(ini_puts("A", "x", "2", m_sFile.c_str()), 1);
    struct stat oStatus;
    // Renaming the copy over the link's own path would have turned it into a regular file, so the
    // rewrite has to work on the path the link points to.
    ASSERT_EQ(lstat(m_sFile.c_str(), &oStatus), 0);
    EXPECT_TRUE(S_ISLNK(oStatus.st_mode));
    EXPECT_EQ(qCTestFolder::Read(sTarget), "[A]\nx=2\n");
    EXPECT_EQ(Get("A", "x"), "2");
    // Neither the link's folder nor the target's may keep a copy.
    EXPECT_FALSE(qCTestFolder::Exists(m_sFile + "~"));
    EXPECT_FALSE(qCTestFolder::Exists(sTarget + "~"));
}

TEST_F(qIniTest, KeepsTheFileModeAndItsCase)
{
    std::string const sReal = m_oFolder / "Engine.ini";
    qCTestFolder::Write(sReal, "[A]\nx=1\n");
    // 0604 differs from the 0644 a new file commonly gets, so the mode has to be carried over from
    // the old file to pass.
    ASSERT_EQ(chmod(sReal.c_str(), 0604), 0);
    // The path is given in another case than the file's name. The existing file must be found and
    // keep its spelling, with no second file beside it.
    EXPECT_EQ(ini_puts("A", "x", "2", (m_oFolder / "ENGINE.INI").c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(sReal), "[A]\nx=2\n");
    EXPECT_FALSE(qCTestFolder::Exists(m_oFolder / "ENGINE.INI"));
    struct stat oStatus;
    ASSERT_EQ(stat(sReal.c_str(), &oStatus), 0);
    // The mask removes the file type bits, which st_mode holds as well.
    EXPECT_EQ(oStatus.st_mode & 07777, 0604u);
    char acBuffer[8];
    EXPECT_EQ(ini_gets("A", "x", "", acBuffer, 8, (m_oFolder / "engine.ini").c_str()), 1);
}

// The process dies once the copy is complete, before it replaces the file.
void _qDieBeforeReplacing(char const*, char const*) { _exit(0); }

TEST_F(qIniTest, ACrashDuringARewriteLeavesAWholeFile)
{
    std::string const sOld = "[A]\nx=1\n\n[B]\ny=2\n";
    qCTestFolder::Write(m_sFile, sOld);
    pid_t const iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        // Set in the child alone: after fork the parent has its own memory, so its later rewrite
        // runs without the hook.
        _qIniSetReplaceHook(&_qDieBeforeReplacing);
        ini_puts("A", "x", "new", m_sFile.c_str());
        _exit(1);                            // not reached when the hook runs
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    ASSERT_TRUE(WIFEXITED(iStatus));
    // 0 is the exit code of the hook and 1 that of the line after ini_puts, so this proves that
    // the process ended just before the replacement.
    EXPECT_EQ(WEXITSTATUS(iStatus), 0);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), sOld);
    // The copy already holds the complete new text at that moment, so either name leads to a whole
    // file whenever the process dies there.
    EXPECT_EQ(qCTestFolder::Read(m_sFile + "~"), "[A]\nx=new\n\n[B]\ny=2\n");
    // The leftover copy is simply written over by the next rewrite.
    EXPECT_EQ(ini_puts("A", "x", "next", m_sFile.c_str()), 1);
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[A]\nx=next\n\n[B]\ny=2\n");
    EXPECT_FALSE(qCTestFolder::Exists(m_sFile + "~"));
}

namespace
{
// Log of the replace steps in the order they ran, cleared by the test before use. It is global
// because the steps are plain function pointers and cannot carry data of their own.
std::string g_sIniReplaceSteps;
std::string g_sIniReplaceFile;
// Notes the step, then performs it for real, so the rewrite still takes place.
int IniLogSync(int a_iFd)
{
    g_sIniReplaceSteps += "sync ";
    return fsync(a_iFd);
}
int IniLogRename(char const* a_szFrom, char const* a_szTo)
{
    g_sIniReplaceSteps += "rename ";
    return rename(a_szFrom, a_szTo);
}
// Records whether the descriptor is a folder and what the settings file holds at this moment.
// Finding the new text there proves that the rename came before this sync.
int IniLogSyncFolder(int a_iFd)
{
    struct stat oStatus;
    bool const bFolder = fstat(a_iFd, &oStatus) == 0 && S_ISDIR(oStatus.st_mode);
    g_sIniReplaceSteps += std::string(bFolder ? "folder:" : "not-a-folder:") + qCTestFolder::Read(g_sIniReplaceFile);
    return fsync(a_iFd);
}
// Fails as rename does between two file systems, without touching either file.
int IniFailRename(char const*, char const*)
{
    errno = EXDEV;
    return -1;
}
} // namespace

TEST_F(qIniTest, ARewriteSyncsTheCopyThenRenamesThenSyncsTheFolder)
{
    qCTestFolder::Write(m_sFile, "[A]\nx=1\n");
    g_sIniReplaceFile = m_sFile;
    g_sIniReplaceSteps.clear();
    qSFileReplaceSteps oSteps;
    oSteps.m_pfSync = &IniLogSync;
    oSteps.m_pfRename = &IniLogRename;
    oSteps.m_pfSyncFolder = &IniLogSyncFolder;
    // Applies to the whole process, not to this one file, until it is set again.
    _qSetFileReplaceSteps(oSteps);
    EXPECT_EQ(ini_puts("A", "x", "2", m_sFile.c_str()), 1);
    // The copy has to reach the disk before it takes over the name; otherwise a power loss could
    // leave the name on incomplete data. The folder sync then secures the rename itself.
    EXPECT_EQ(g_sIniReplaceSteps, "sync rename folder:[A]\nx=2\n");
    // A refused rename fails the write, keeps the file and removes the copy.
    oSteps.m_pfRename = &IniFailRename;
    _qSetFileReplaceSteps(oSteps);
    EXPECT_EQ(ini_puts("A", "x", "3", m_sFile.c_str()), 0);
    // Restores the default steps, or later tests would run into the failing rename. The checks
    // before it are EXPECTs, which carry on after a failure, so this line is still reached.
    _qSetFileReplaceSteps(qSFileReplaceSteps());
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "[A]\nx=2\n");
    EXPECT_FALSE(qCTestFolder::Exists(m_sFile + "~"));
}

TEST_F(qIniTest, ConfigFileTypedReads)
{
    // Each key serves one case of the typed reads below; long125 and long126 lie on either side of
    // the length limit for numbers.
    qCTestFolder::Write(m_sFile,
                        "[Render]\nint=-3\nints=1 2 3\nuint=-1\nfloats=0.5 1.5 2.5 3.5\ncolor=0.1 0.2 0.3 0.4\n"
                        "bool=2\nzero=0\none=4.5\npair=1 3\ntext=\"hello; world\"\npartial=1 2\nword=abc\n"
                        "long125=" + std::string(125, '1') + "\nlong126=" + std::string(126, '1') + "\n"
                        "[Second]\nonly=7\n");
    qCConfigFile oFile;
    int i1 = 0, i2 = 0, i3 = 0;
    EXPECT_FALSE(oFile.ReadInt("Render", "int", i1));      // closed
    EXPECT_FALSE(oFile.Open(Q(m_oFolder / "none.ini")));
    EXPECT_FALSE(oFile.IsOpen());
    ASSERT_TRUE(oFile.Open(Q(m_sFile)));
    EXPECT_TRUE(oFile.IsOpen());
    // A failed Open on an open object does not close it, and the reads below continue on the first
    // file.
    EXPECT_FALSE(oFile.Open(Q(m_oFolder / "none.ini")));
    EXPECT_EQ(S(oFile.m_sPath), m_sFile);                  // the previous path stays

    EXPECT_TRUE(oFile.ReadInt("Render", "int", i1));
    EXPECT_EQ(i1, -3);
    EXPECT_TRUE(oFile.ReadInt("Render", "ints", i1, i2, i3));
    // Weighting the three numbers shows their order as well: 1, 2, 3 gives 123.
    EXPECT_EQ(i1 * 100 + i2 * 10 + i3, 123);
    // "partial" has two numbers where three are asked for, and an incomplete set counts as a
    // failure.
    EXPECT_FALSE(oFile.ReadInt("Render", "partial", i1, i2, i3));
    EXPECT_FALSE(oFile.ReadInt("Render", "word", i1));
    unsigned int u1 = 0;
    EXPECT_TRUE(oFile.ReadUInt("Render", "uint", u1));
    // "-1" is accepted and wraps around to the largest 32-bit value.
    EXPECT_EQ(u1, 4294967295u);
    float f1 = 0, f2 = 0, f3 = 0, f4 = 0;
    EXPECT_TRUE(oFile.ReadFloat("Render", "floats", f1, f2, f3, f4));
    EXPECT_FLOAT_EQ(f1 + f2 + f3 + f4, 8.0f);
    qCColor oColor;
    EXPECT_TRUE(oFile.ReadColor("Render", "color", oColor));
    EXPECT_FLOAT_EQ(oColor.m_fB, 0.3f);
    EXPECT_FLOAT_EQ(oColor.m_fA, 0.4f);
    bool b = false;
    // Any number other than 0 means true, here 2.
    EXPECT_TRUE(oFile.ReadBool("Render", "bool", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(oFile.ReadBool("Render", "zero", b));
    EXPECT_FALSE(b);
    qCTInterval<float> oInterval;
    // A single number becomes both ends of the interval.
    EXPECT_TRUE(oFile.ReadFloatInterval("Render", "one", oInterval));
    EXPECT_FLOAT_EQ(oInterval.m_tMin, 4.5f);
    EXPECT_FLOAT_EQ(oInterval.m_tMax, 4.5f);
    EXPECT_TRUE(oFile.ReadFloatInterval("Render", "pair", oInterval));
    EXPECT_FLOAT_EQ(oInterval.m_tMin, 1.0f);
    EXPECT_FLOAT_EQ(oInterval.m_tMax, 3.0f);
    EXPECT_FALSE(oFile.ReadFloatInterval("Render", "word", oInterval));
    qCTString<char> s;
    EXPECT_TRUE(oFile.ReadString("Render", "text", s));
    EXPECT_EQ(S(s), "hello; world");
    EXPECT_TRUE(oFile.ReadString("Render", "long126", s));   // texts have room for it
    // The limit is what a 128-byte buffer gives under the size rule checked further down: 125 is
    // less than 128 - 2, but 126 is not.
    EXPECT_TRUE(oFile.ReadInt("Render", "long125", i1));     // at most 125 characters for numbers
    EXPECT_FALSE(oFile.ReadInt("Render", "long126", i1));
    EXPECT_FALSE(oFile.ReadString("Render", "missing", s));
    // A failed read leaves the output as it was, here the text of long126.
    EXPECT_EQ(S(s), std::string(126, '1'));

    // Section alternatives: the first that has the key.
    EXPECT_TRUE(oFile.ReadInt("Missing|Second", "only", i1));
    EXPECT_EQ(i1, 7);
    // Render comes first and has the key, so the empty alternative and Second do not matter.
    EXPECT_TRUE(oFile.ReadInt("Render||Second", "int", i1));
    EXPECT_EQ(i1, -3);
    // Both alternatives are empty, and the key exists just in Second, so nothing is found.
    EXPECT_FALSE(oFile.ReadInt("|", "only", i1));
    EXPECT_FLOAT_EQ(oFile.ReadOrDefaultFloat("Render", "one", 9.0f), 4.5f);
    EXPECT_FLOAT_EQ(oFile.ReadOrDefaultFloat("Render", "none", 9.0f), 9.0f);
    EXPECT_EQ(S(oFile.ReadOrDefaultString("Render", "word", "d"_qs)), "abc");
    EXPECT_EQ(S(oFile.ReadOrDefaultString("Render", "none", "d"_qs)), "d");
    // "~*NOT~FOUND*~" is how a missing key comes back, even from a small buffer.
    char acSmall[4];
    EXPECT_FALSE(oFile._ReadValueFromIniFile("Render", "none", acSmall, 4));
    EXPECT_FALSE(oFile._ReadValueFromIniFile("Render", "int", acSmall, 4));   // a value must be shorter than size - 2
    // The text did fit, yet the call reports failure: its length 2 is not less than 4 - 2. With 5
    // bytes the limit is 3 and the same value is accepted.
    EXPECT_STREQ(acSmall, "-3");
    char acFive[5];
    EXPECT_TRUE(oFile._ReadValueFromIniFile("Render", "int", acFive, 5));
    EXPECT_STREQ(acFive, "-3");
    // No key: nothing is read, and the buffer is not taken for a value.
    s = "kept"_qs;
    EXPECT_FALSE(oFile.ReadString("Render", nullptr, s));
    EXPECT_EQ(S(s), "kept");
    EXPECT_FALSE(oFile._ReadValueFromIniFile("Render", nullptr, acSmall, 4));

    // The new value is seen by the next read without reopening the file.
    EXPECT_TRUE(oFile._WriteValueToIniFile("Second", "only", "8"));
    EXPECT_TRUE(oFile.ReadInt("Second", "only", i1));
    EXPECT_EQ(i1, 8);
    oFile.Close();
    EXPECT_FALSE(oFile.IsOpen());
    EXPECT_FALSE(oFile._WriteValueToIniFile("Second", "only", "9"));
}

TEST_F(qIniTest, ConfigFileSetAsksFilesInOrder)
{
    qCTestFolder::Write(m_oFolder / "a.ini", "[S]\nboth=1\nfirst=1.5\n");
    qCTestFolder::Write(m_oFolder / "b.ini", "[S]\nboth=2\nsecond=1\n");
    qCConfigFileSet oSet;
    EXPECT_TRUE(oSet.AddCfgFile(Q(m_oFolder / "a.ini")));
    EXPECT_FALSE(oSet.AddCfgFile(Q(m_oFolder / "missing.ini")));
    EXPECT_TRUE(oSet.AddCfgFile(Q(m_oFolder / "b.ini")));
    // The missing file was refused and takes no place in the list.
    EXPECT_EQ(oSet.m_vFiles.GetLength(), 2u);
    int i = 0;
    // Both files have this key, and the one added first decides. "second" below is missing in
    // a.ini and is found in b.ini.
    EXPECT_TRUE(oSet.ReadInt("S", "both", i));
    EXPECT_EQ(i, 1);
    unsigned int u = 0;
    EXPECT_TRUE(oSet.ReadUInt("S", "second", u));
    EXPECT_EQ(u, 1u);
    float f = 0;
    EXPECT_TRUE(oSet.ReadFloat("S", "first", f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    bool b = false;
    EXPECT_TRUE(oSet.ReadBool("S", "second", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(oSet.ReadInt("S", "none", i));
}

// Setting the date directly spares the test from waiting for the clock to move. It returns void
// because ASSERT_EQ needs that; a failure ends this helper but not the calling test.
void _qSetModificationTime(std::string const& a_sPath, time_t a_iSeconds)
{
    timespec aTimes[2] = {{a_iSeconds, 0}, {a_iSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, a_sPath.c_str(), aTimes, 0), 0);
}

TEST_F(qIniTest, DateCheckerPollsAtMostOncePerInterval)
{
    qCTestFolder::Write(m_sFile, "x=1\n");
    _qSetModificationTime(m_sFile, 1000000);
    qCFileDateChecker oChecker(1);
    // With true the present date is taken at once as the one to compare with, so the first
    // IsModified() reports nothing.
    oChecker.SetPath(Q(m_sFile), true);
    EXPECT_EQ(oChecker.m_iLastModifTime, 1000000);
    EXPECT_FALSE(oChecker.IsModified());
    _qSetModificationTime(m_sFile, 2000000);
    EXPECT_FALSE(oChecker.IsModified());                  // within the interval: the file is not looked at
    EXPECT_EQ(oChecker.m_iLastModifTime, 1000000);
    oChecker.m_iLastCheckTime = 0;                        // as if the interval had passed
    EXPECT_TRUE(oChecker.IsModified());
    // The previous call stored the new date, so one change is reported once even if the file is
    // looked at again.
    oChecker.m_iLastCheckTime = 0;
    EXPECT_FALSE(oChecker.IsModified());

    unlink(m_sFile.c_str());
    oChecker.m_iLastCheckTime = 0;
    EXPECT_FALSE(oChecker.IsModified());                  // gone: remembered, not reported
    // 0 stands for a missing file. When the file returns its date differs from 0, and that counts
    // as a change.
    EXPECT_EQ(oChecker.m_iLastModifTime, 0);
    qCTestFolder::Write(m_sFile, "x=2\n");
    oChecker.m_iLastCheckTime = 0;
    EXPECT_TRUE(oChecker.IsModified());                   // back again

    // With an interval of 0 the check below needs no reset of m_iLastCheckTime.
    qCFileDateChecker oUnread(0);
    oUnread.SetPath(Q(m_sFile), false);
    EXPECT_TRUE(oUnread.IsModified());                    // an unread date reports an existing file
    oUnread.ClearPath();
    EXPECT_EQ(oUnread.m_sPath.GetLength(), 0u);
    oUnread.SetInterval(5);
    EXPECT_EQ(oUnread.m_uInterval, 5u);
}
} // namespace

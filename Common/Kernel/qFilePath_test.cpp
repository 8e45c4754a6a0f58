/*
 * Checks the path functions of qFilePath against tables of inputs and expected answers, then the
 * functions that make temporary names, folders and files on the real disk. The table tests share
 * no state: a loop hands one row at a time to the functions and compares what comes back. The
 * temporary tests run in a fixture that points TMPDIR at its own folder and restores the former
 * value afterwards. That variable belongs to the whole process, so these tests must not run beside
 * threads that use it.
 */
#include "Common/Kernel/qFilePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/Kernel/qFile_testutil.h"

namespace
{
// Copies by length, not up to a zero byte, so an answer that is a piece inside a longer path
// compares as that piece alone.
std::string SFilePath(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }

// In each row m_szWithoutExtensions followed by m_szAllExtensions gives m_szPath again: "dir.v/x"
// and ".level.ot" make "dir.v/x.level.ot".
struct SSplitCase
{
    char const* m_szPath;
    char const* m_szFileName;
    char const* m_szWithoutExtensions;
    char const* m_szAllExtensions;
    // Counted from the last dot of the whole path, folders included, so "dir.v/file" expects
    // ".v/file" while its m_szAllExtensions is empty.
    char const* m_szLastExtension;
    char const* m_szDirectory;
    // A path that ends in a separator names its own last folder here, so "a/b/" and "a/b/c" both
    // give "b/", whereas m_szDirectory for "a/b/" is the parent "a/".
    char const* m_szLastDirectory;
};

TEST(qFilePath, SplitsPathsIntoNameDirectoryAndExtensions)
{
    SSplitCase const aCases[] = {
        {"a/b/", "", "a/b/", "", "", "a/", "b/"},
        {"file.ot", "file.ot", "file", ".ot", ".ot", "", ""},
        {"dir.v/x.level.ot", "x.level.ot", "dir.v/x", ".level.ot", ".ot", "dir.v/", "dir.v/"},
        {"dir.v/file", "file", "dir.v/file", "", ".v/file", "dir.v/", "dir.v/"},
        {"a/b/c", "c", "a/b/c", "", "", "a/b/", "b/"},
        {"a/b/c.txt", "c.txt", "a/b/c", ".txt", ".txt", "a/b/", "b/"},
        {"/", "", "/", "", "", "", ""},
        {"/x", "x", "/x", "", "", "/", ""},
        {"/a/b", "b", "/a/b", "", "", "/a/", "a/"},
        {"a/", "", "a/", "", "", "", "a/"},
        {"", "", "", "", "", "", ""},
        {"name", "name", "name", "", "", "", ""},
    };
    for (SSplitCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szPath);
        qCTStr<char> const sPath(c.m_szPath);
        EXPECT_EQ(SFilePath(qFilePath::GetFileName(sPath)), c.m_szFileName);
        EXPECT_EQ(SFilePath(qFilePath::RemoveAllExtensions(sPath)), c.m_szWithoutExtensions);
        EXPECT_EQ(SFilePath(qFilePath::GetAllExtensions(sPath)), c.m_szAllExtensions);
        EXPECT_EQ(SFilePath(qFilePath::GetLastExtension(sPath)), c.m_szLastExtension);
        EXPECT_EQ(SFilePath(qFilePath::GetDirectory(sPath)), c.m_szDirectory);
        EXPECT_EQ(SFilePath(qFilePath::GetLastDirectory(sPath)), c.m_szLastDirectory);
    }
    EXPECT_EQ(SFilePath(qFilePath::GetFileNameWithoutAllExtensions("dir.v/x.level.ot"_qs)), "x");
}

TEST(qFilePath, TellsRelativeAbsoluteAndDirectoryPaths)
{
    struct
    {
        char const* m_szPath;
        // The three answers are independent, and "a/b" has none of them. Relative needs a whole
        // first part of "." or "..", so ".hidden" and "..x" do not count; "C:data" is absolute
        // without any slash.
        bool m_bRelative, m_bAbsolute, m_bDirectory;
    } const aCases[] = {
        {"a/b", false, false, false}, {"./a", true, false, false},  {"..", true, false, false},
        {".", true, false, false},    {"../x/", true, false, true}, {".hidden", false, false, false},
        {"..x", false, false, false}, {"/usr", false, true, false}, {"C:data", false, true, false},
        {"a/", false, false, true},   {"", false, false, false},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szPath);
        EXPECT_EQ(qFilePath::IsRelative(c.m_szPath), c.m_bRelative);
        EXPECT_EQ(qFilePath::IsAbsolute(c.m_szPath), c.m_bAbsolute);
        EXPECT_EQ(qFilePath::IsDirectorySyntax(c.m_szPath), c.m_bDirectory);
    }
}

TEST(qFilePath, SimplifiesDotsAndSeparators)
{
    // Without a root, a ".." takes away the nearest part kept before it and stays when there is
    // none: in "a/../../b" the first removes "a" and the second remains, giving "../b". A "." in
    // the middle vanishes, but a leading "./" is kept.
    struct
    {
        char const* m_szIn;
        bool m_bBackslash;
        char const* m_szOut;
    } const aCases[] = {
        {"a/./b/../c", false, "a/c"},
        {"a/../../b", false, "../b"},
        {"../a", false, "../a"},
        {"./a", false, "./a"},
        {"a//b", false, "a/b"},
        {"a///b", false, "a//b"},           // one pass: three slashes leave two
        {"a/b/c/../../d/", false, "a/d/"},
        {"a/..", false, ""},
        {"/../x", false, "/x"},              // the parent of the root is the root
        {"/a/../../x", false, "/x"},
        {"/..", false, "/"},                 // folded down to the root, which stays
        {"/a/..", false, "/"},
        {"/.", false, "/"},
        {"\\a\\..", true, "\\"},
        {"a\\\\b\\..\\c", true, "a\\c"},
        {"a/b\\..\\c", true, "c"},        // "a/b" is one part for the backslash pass
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szIn);
        qCTString<char> s(c.m_szIn);
        qFilePath::SimplifyPath(s, c.m_bBackslash);
        EXPECT_EQ(SFilePath(s), c.m_szOut);
    }
}

TEST(qFilePath, EditsSeparatorsAndQuotes)
{
    qCTString<char> s("a\\b\\c");
    qFilePath::RectifySeparators(s, '\\', '/');
    EXPECT_EQ(SFilePath(s), "a/b/c");
    qFilePath::AddEndingSeparatorIfNone(s);
    EXPECT_EQ(SFilePath(s), "a/b/c/");
    qFilePath::AddEndingSeparatorIfNone(s);
    EXPECT_EQ(SFilePath(s), "a/b/c/");
    // An empty path gets the separator too and so becomes the root.
    qCTString<char> sEmpty;
    qFilePath::AddEndingSeparatorIfNone(sEmpty);
    EXPECT_EQ(SFilePath(sEmpty), "/");

    struct
    {
        char const* m_szIn;
        // The first character decides: without an opening quote the text stays as it is. With one,
        // the first and the last character both go, whatever the last is, so an opening quote
        // before ab leaves just a.
        char const* m_szOut;
    } const aQuotes[] = {{"\"a b\"", "a b"}, {"\"ab", "a"}, {"ab\"", "ab\""}, {"\"", ""}, {"", ""}};
    for (auto const& c : aQuotes)
    {
        qCTString<char> sQuoted(c.m_szIn);
        qFilePath::ClearQuotes(sQuoted);
        EXPECT_EQ(SFilePath(sQuoted), c.m_szOut) << c.m_szIn;
    }
}

TEST(qFilePath, ClassifiesCharacters)
{
    using E = qFilePath::qSCharSet;
    struct
    {
        char const* m_szText;
        // The worst class found wins, not the first: "a@b|c" is Forbidden although the unsafe "@"
        // at 1 comes before the "|" at 3.
        E::EType m_eClass;
        // Indices start at 0, and 0xFFFFFFFF means none. They count bytes in char texts, so
        // "caf\xC3\xA9" stops at 3, the first byte of its two-byte letter.
        unsigned int m_uForbidden, m_uUnsafe;
        // A separate rule that does not follow from m_eClass: "100%" is Forbidden yet true here,
        // and "c:/x" is Safe yet false.
        bool m_bSafeCharset;
    } const aCases[] = {
        {"", E::Safe, 0xFFFFFFFFu, 0xFFFFFFFFu, true},
        {"hero_01.png", E::Safe, 0xFFFFFFFFu, 0xFFFFFFFFu, true},
        {"me@home", E::Unsafe, 0xFFFFFFFFu, 2, true},
        {"what?", E::Forbidden, 4, 0xFFFFFFFFu, false},
        {"caf\xC3\xA9", E::Forbidden, 3, 0xFFFFFFFFu, false},
        {"100%", E::Forbidden, 3, 0xFFFFFFFFu, true},
        {"c:/x", E::Safe, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
        {"a@b|c", E::Forbidden, 3, 1, false},
        {"tab\there", E::Forbidden, 3, 0xFFFFFFFFu, false},
        {"a/b\\c", E::Safe, 0xFFFFFFFFu, 0xFFFFFFFFu, true},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szText);
        EXPECT_EQ(qFilePath::CheckCharSet(qCTStr<char>(c.m_szText)), c.m_eClass);
        EXPECT_EQ(qFilePath::CheckCharSetAndLog(qCTStr<char>(c.m_szText)), c.m_eClass);
        EXPECT_EQ(qFilePath::GetFirstForbiddenCharacterIndex(qCTStr<char>(c.m_szText)), c.m_uForbidden);
        EXPECT_EQ(qFilePath::GetFirstUnsafeCharacterIndex(qCTStr<char>(c.m_szText)), c.m_uUnsafe);
        EXPECT_EQ(qFilePath::IsSafeCharset(qCTStr<char>(c.m_szText)), c.m_bSafeCharset);
    }
    // Wide texts look each 32-bit character up whole.
    EXPECT_EQ(qFilePath::CheckCharSet(qCTStr<wchar_t>(L"abc")), E::Safe);
    EXPECT_EQ(qFilePath::CheckCharSet(qCTStr<wchar_t>(L"a@c")), E::Unsafe);
    // 0x161 has the low byte 0x61, the letter "a", so a lookup cut to eight bits would answer
    // Safe. In the next check 0x10041 would read as "A" if cut to sixteen.
    EXPECT_EQ(qFilePath::CheckCharSet(qCTStr<wchar_t>(L"a\x0161")), E::Forbidden);
    EXPECT_EQ(qFilePath::GetFirstForbiddenCharacterIndex(qCTStr<wchar_t>(L"ab\x10041")), 2u);
    EXPECT_FALSE(qFilePath::IsSafeCharset(qCTStr<wchar_t>(L"x\x0161")));
    EXPECT_EQ(qFilePath::CheckCharSet(31u), E::Forbidden);
    EXPECT_EQ(qFilePath::CheckCharSet(127u), E::Forbidden);
    EXPECT_EQ(qFilePath::CheckCharSet(126u), E::Safe);
    EXPECT_EQ(SFilePath(E::GetLabel(E::Unsafe)), "Unsafe");
}

TEST(qFilePath, TestsExtensionLists)
{
    struct
    {
        char const* m_szPath;
        // Items are compared with the end of the path without regard to case, and an empty item
        // between two separators is passed over. "x.png" and "*.png" both have 5 characters, so
        // the first fails; "xy.png" has 6 and matches.
        char const* m_szList;
        bool m_bMatch;
    } const aCases[] = {
        {"Hero.PNG", "*.png;*.jpg", true},
        {"ab.jpg", "*.png;;*.jpg", true},
        {"a.gif", "*.png;*.jpg", false},
        {".png", ".png", false},           // the path must be longer than the item
        {"x.png", "*.png", false},          // the "*" counts in the item's length
        {"xy.png", "*.png", true},
        {"shape", "pe", true},              // an item without "." is a plain suffix
        {"a.png", "", false},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(qFilePath::TestFileExtensionList(c.m_szPath, c.m_szList, ';'), c.m_bMatch) << c.m_szPath << " " << c.m_szList;
}

// The temporary functions answer under $TMPDIR; each test points it at its own folder.
class qFilePathTemporary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char const* szOld = std::getenv("TMPDIR");
        // Kept apart from m_sOld because a variable set to an empty text is not the same as an
        // unset one, and TearDown must restore either state.
        m_bHadOld = szOld != nullptr;
        // The text is copied before setenv runs, which may invalidate the pointer getenv returned.
        if (szOld)
            m_sOld = szOld;
        setenv("TMPDIR", (m_oFolder.Path()).c_str(), 1);     // with its final "/"
    }
    void TearDown() override
    {
        if (m_bHadOld)
            setenv("TMPDIR", m_sOld.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Made before SetUp and destroyed after TearDown, so the folder exists for as long as TMPDIR
    // names it.
    qCTestFolder m_oFolder;
    std::string m_sOld;
    bool m_bHadOld = false;
};

TEST_F(qFilePathTemporary, MakesNamesDirectoriesAndFilesUnderTheTemporaryRoot)
{
    std::string const sRoot = m_oFolder.Path().substr(0, m_oFolder.Path().size() - 1);
    EXPECT_EQ(SFilePath(qFilePath::GetTemporaryRoot()), sRoot);

    qCTString<char> const sDir = qFilePath::GetTemporaryDirectory();
    // One character for "/" and 11 for the name: "temp." takes 5, which leaves 6 after the dot.
    ASSERT_EQ(SFilePath(sDir).size(), sRoot.size() + 1 + 11);
    EXPECT_EQ(SFilePath(sDir).substr(0, sRoot.size() + 6), sRoot + "/temp.");
    struct stat oStatus;
    ASSERT_EQ(stat(sDir.m_sz, &oStatus), 0);
    EXPECT_TRUE(S_ISDIR(oStatus.st_mode));
    EXPECT_EQ(oStatus.st_mode & 0777, 0700u);

    qCTString<char> const sName = qFilePath::GetTemporaryFileName(""_qs);
    EXPECT_EQ(SFilePath(sName).substr(0, sRoot.size() + 6), sRoot + "/temp.");
    EXPECT_EQ(SFilePath(sName).size(), sRoot.size() + 12);
    EXPECT_FALSE(qCTestFolder::Exists(SFilePath(sName)));
    // The first name was never created, so the two differ without help from a name already taken
    // on disk.
    EXPECT_NE(SFilePath(sName), SFilePath(qFilePath::GetTemporaryFileName(""_qs)));

    qCTString<char> sFile;
    ASSERT_TRUE(qFilePath::CreateTemporaryFile(".txt"_qs, sFile));
    EXPECT_TRUE(SFilePath(sFile).ends_with(".txt"));
    ASSERT_EQ(stat(sFile.m_sz, &oStatus), 0);
    EXPECT_TRUE(S_ISREG(oStatus.st_mode));
    EXPECT_EQ(oStatus.st_size, 0);
    qCTString<char> sOther;
    ASSERT_TRUE(qFilePath::CreateTemporaryFile(".txt"_qs, sOther));
    EXPECT_NE(SFilePath(sFile), SFilePath(sOther));
}

TEST_F(qFilePathTemporary, FailsCleanlyWithoutAUsableRoot)
{
    // Nothing can be made under an absent folder; the directory call reports this by an empty
    // text, the file call by false.
    setenv("TMPDIR", (m_oFolder / "missing").c_str(), 1);
    EXPECT_EQ(qFilePath::GetTemporaryDirectory().GetLength(), 0u);
    qCTString<char> sFile;
    EXPECT_FALSE(qFilePath::CreateTemporaryFile(""_qs, sFile));
    unsetenv("TMPDIR");
    EXPECT_EQ(SFilePath(qFilePath::GetTemporaryRoot()), "/tmp");
}
} // namespace

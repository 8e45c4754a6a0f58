/*
 * Checks the file layer against real files on disk. Most tests run in a fixture that gives each
 * its own temporary folder; they build their input there, call the layer, and compare what the
 * helpers of qCTestFolder, which use only the standard library and system calls, read back. Three
 * kinds of state outlive a call and are shared by the whole process: the environment variables,
 * the path case cache and the replacement steps. Tests that change the variables or the steps put
 * them back. The order test swaps in logging steps that report through two globals.
 */
#include "Common/Kernel/qFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qStringFormat.h"

namespace
{
// Builds the string from pointer and length, so a wrong length shows up in a comparison even where
// the characters before the terminator agree.
std::string SText(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }
// The text ends at the first NUL of a_s. Callers use the result within the expression that makes
// it, while a temporary such as P("x") is still alive, so nothing here depends on whether the
// characters are copied.
qCTStr<char> QFile(std::string const& a_s) { return qCTStr<char>(a_s.c_str()); }

// The 18 rows pair three targets, three rights and two positions, so a change to the mode choice
// shows up in the row it touches.
TEST(qCFileOpen, ModeTablesAndPlaceholderText)
{
    using T = qSFileOpenTarget;
    using R = qSFileOpenRights;
    using P = qSFileOpenPosition;
    struct
    {
        T::EType m_eTarget;
        R::EType m_eRights;
        P::EType m_ePosition;
        // Empty where a combination has no C mode, such as Existing|Read|End; opening with such a
        // mode has to fail. Existing|Write|Begin is "r+" because a "w" mode would truncate the
        // file it is meant to keep.
        char const* m_szText;
        char const* m_szBinary;
    } const aCases[] = {
        {T::New, R::Read, P::Begin, "", ""},          {T::New, R::Read, P::End, "", ""},
        {T::New, R::Write, P::Begin, "wt", "wb"},     {T::New, R::Write, P::End, "at", "ab"},
        {T::New, R::Both, P::Begin, "wt+", "wb+"},    {T::New, R::Both, P::End, "wt+", "wb+"},
        {T::Existing, R::Read, P::Begin, "rt", "rb"}, {T::Existing, R::Read, P::End, "", ""},
        {T::Existing, R::Write, P::Begin, "r+", "r+b"}, {T::Existing, R::Write, P::End, "at", "ab"},
        {T::Existing, R::Both, P::Begin, "rt+", "rb+"}, {T::Existing, R::Both, P::End, "", ""},
        {T::Any, R::Read, P::Begin, "", ""},          {T::Any, R::Read, P::End, "", ""},
        {T::Any, R::Write, P::Begin, "wt", "wb"},     {T::Any, R::Write, P::End, "at", "ab"},
        {T::Any, R::Both, P::Begin, "wt+", "wb+"},    {T::Any, R::Both, P::End, "at+", "ab+"},
    };
    for (auto const& c : aCases)
    {
        EXPECT_STREQ(qCFileOpen::TextFileMode(c.m_eTarget, c.m_eRights, c.m_ePosition), c.m_szText);
        EXPECT_STREQ(qCFileOpen::BinaryFileMode(c.m_eTarget, c.m_eRights, c.m_ePosition), c.m_szBinary);
        // The fourth constructor argument true selects the binary text, so FileMode() must agree
        // with the static binary lookup for the same three values.
        EXPECT_STREQ(qCFileOpen(c.m_eTarget, c.m_eRights, c.m_ePosition, true).FileMode(), c.m_szBinary);
    }
    EXPECT_STREQ(qCFileOpen::TextReadExisting.FileMode(), "rt");
    EXPECT_STREQ(qCFileOpen::TextWriteNew.FileMode(), "wt");
    EXPECT_STREQ(qCFileOpen::BinaryReadExisting.FileMode(), "rb");
    EXPECT_STREQ(qCFileOpen::BinaryWriteNew.FileMode(), "wb");
    EXPECT_STREQ(qCFileOpen::BinaryWriteExistingStart.FileMode(), "r+b");
    EXPECT_TRUE(R::HasRead(R::Both) && R::HasRead(R::Read) && !R::HasRead(R::Write));
    EXPECT_TRUE(R::HasWrite(R::Both) && R::HasWrite(R::Write) && !R::HasWrite(R::Read));

    qCTString<char> s;
    // The placeholder text carries target, rights and position only. Whether the mode is text or
    // binary does not appear in it, so two modes that differ in that alone print the same.
    qStringBlindFormat(s, "open {0} / {1}", qCFileOpen::BinaryReadExisting, qCFileOpen(T::Any, R::Both, P::End, false));
    EXPECT_EQ(SText(s), "open [Existing|Read|Begin] / [Any|Both|End]");
    qCTString<wchar_t> sWide;
    qStringBlindFormat(sWide, L"{0}", qCFileOpen::TextWriteNew);
    EXPECT_TRUE(sWide == L"[New|Write|Begin]");
}

// The framework makes a new fixture object for each test, so each starts with an empty folder, and
// the folder's destructor removes it even when an ASSERT leaves the test early.
class qFileTest : public ::testing::Test
{
protected:
    qCTestFolder m_oFolder;
    // Adds no separator, since the folder path already ends with "/". A slash at the end of
    // a_sName is kept, and several tests pass one on purpose.
    std::string P(std::string const& a_sName) const { return m_oFolder / a_sName; }
};

TEST_F(qFileTest, UnsupportedModeAndMissingFileFailToOpen)
{
    // Starts as a bogus non-null pointer, so the null check below passes only if the failed open
    // resets the handle itself.
    qFile::tHandle h = reinterpret_cast<FILE*>(1);
    qCFileOpen const oNewRead(qSFileOpenTarget::New, qSFileOpenRights::Read, qSFileOpenPosition::Begin, true);
    EXPECT_FALSE(qFile::OpenFile(h, QFile(P("x")), oNewRead));
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(qFile::OpenFile(h, QFile(P("missing")), qCFileOpen::BinaryReadExisting));
    // Writing an existing file from its start neither creates nor truncates.
    EXPECT_FALSE(qFile::OpenFile(h, QFile(P("missing")), qCFileOpen::BinaryWriteExistingStart));
    // Covers both failed opens above: neither the reading mode nor "r+b" may leave a new file
    // behind.
    EXPECT_FALSE(qCTestFolder::Exists(P("missing")));
    qCTestFolder::Write(P("data"), "abcdef");
    ASSERT_TRUE(qFile::OpenFile(h, QFile(P("data")), qCFileOpen::BinaryWriteExistingStart));
    // Two bytes at position 0 of "abcdef" replace "ab" and leave the other four, which gives
    // "XYcdef". A truncating mode would leave "XY".
    EXPECT_TRUE(qFile::WriteFile(h, "XY", 2));
    // The content is read back only after the close, as written bytes may sit in the stream's
    // buffer until then. Closing also sets the caller's handle to null.
    EXPECT_TRUE(qFile::CloseFile(h));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(qCTestFolder::Read(P("data")), "XYcdef");
}

TEST_F(qFileTest, ReadsLinesWithinTheBuffer)
{
    // Sized around the 512-byte buffer below: 510 characters, the line feed and the terminator
    // fill it exactly, while 511 characters and the terminator leave no room for the line feed.
    std::string const s510(510, 'a');
    std::string const s511(511, 'b');
    qCTestFolder::Write(P("lines"), s510 + "\n" + s511 + "\nx\r\nlast");
    qFile::tHandle h = nullptr;
    ASSERT_TRUE(qFile::OpenFile(h, QFile(P("lines")), qCFileOpen::TextReadExisting));
    char acLine[512];
    bool bEnd = true;
    EXPECT_TRUE(qFile::ReadFileTextLine(h, acLine, 512, &bEnd));
    EXPECT_FALSE(bEnd);
    EXPECT_EQ(std::string(acLine), s510 + "\n");
    // False here does not mean that nothing was read: the buffer holds the 511 characters, and the
    // next call goes on behind them. The end flag is what tells a line that is too long from the
    // end of the file.
    EXPECT_FALSE(qFile::ReadFileTextLine(h, acLine, 512, &bEnd));   // does not fit
    EXPECT_FALSE(bEnd);
    EXPECT_EQ(std::string(acLine), s511);
    EXPECT_TRUE(qFile::ReadFileTextLine(h, acLine, 512, &bEnd));    // the rest of it: the line feed
    EXPECT_EQ(std::string(acLine), "\n");
    EXPECT_TRUE(qFile::ReadFileTextLine(h, acLine, 512, &bEnd));
    // The carriage return stays in the line, so a caller that wants bare text has to strip both
    // characters.
    EXPECT_EQ(std::string(acLine), "x\r\n");
    // A buffer of one has room for the terminator only: the call fails with an empty text. The
    // file does not move, as the later read still gets the whole of "last".
    EXPECT_TRUE(qFile::ReadFileTextLine(h, acLine, 1, &bEnd) == false && acLine[0] == 0);
    // With no room even for a terminator the call counts as a success and uses up nothing.
    EXPECT_TRUE(qFile::ReadFileTextLine(h, acLine, 0, &bEnd));
    // A last line without a line feed is still a success, yet it already sets the end flag. A loop
    // that stops on the flag before using the line would lose it.
    EXPECT_TRUE(qFile::ReadFileTextLine(h, acLine, 512, &bEnd));
    EXPECT_TRUE(bEnd);
    EXPECT_EQ(std::string(acLine), "last");
    EXPECT_FALSE(qFile::ReadFileTextLine(h, acLine, 512, &bEnd));
    EXPECT_TRUE(bEnd);
    EXPECT_EQ(acLine[0], 0);
    qFile::CloseFile(h);
}

TEST_F(qFileTest, ReadsBlocksSizesAndPositions)
{
    qCTestFolder::Write(P("bytes"), "0123456789");
    qFile::tHandle h = nullptr;
    ASSERT_TRUE(qFile::OpenFile(h, QFile(P("bytes")), qCFileOpen::BinaryReadExisting));
    uint64_t uSize = 0;
    EXPECT_TRUE(qFile::GetFileSize(h, uSize));
    EXPECT_EQ(uSize, 10u);
    char ac[16] = {};
    // Starts true, so the check after the four-byte read shows that the flag is actively cleared.
    bool bEnd = true;
    EXPECT_TRUE(qFile::ReadFile(h, ac, 0, &bEnd));
    EXPECT_TRUE(qFile::ReadFile(h, ac, 4, &bEnd));
    EXPECT_FALSE(bEnd);
    uint64_t uPosition = 0;
    EXPECT_TRUE(qFile::GetFilePosition(h, uPosition));
    EXPECT_EQ(uPosition, 4u);
    // From position 4 only six of the ten bytes asked for exist. The call fails but has still
    // consumed them, which is why the file is at its end on the next check.
    EXPECT_FALSE(qFile::ReadFile(h, ac, 10, &bEnd));   // only 6 left
    EXPECT_FALSE(bEnd);
    EXPECT_TRUE(qFile::IsFileAtEnd(h));
    EXPECT_FALSE(qFile::ReadFile(h, ac, 1, &bEnd));
    EXPECT_TRUE(bEnd);                                  // nothing at all: at its end
    // The 99 is a marker: a request for zero bytes succeeds without writing the count, so a caller
    // must not read a fresh count from it.
    uint64_t uCount = 99;
    EXPECT_TRUE(qFile::ReadFileAvailable(h, ac, 0, uCount));
    EXPECT_EQ(uCount, 99u);
    EXPECT_TRUE(qFile::ReadFileAvailable(h, ac, 4, uCount));   // the end counts as success
    EXPECT_EQ(uCount, 0u);
    // Reading has to work again after the end was hit. From 7 of 10 bytes, a request for 8 gives
    // the 3 that are left, "789", and still succeeds, unlike ReadFile.
    EXPECT_TRUE(qFile::SeekFileToPosition(h, 7));
    EXPECT_TRUE(qFile::ReadFileAvailable(h, ac, 8, uCount));
    EXPECT_EQ(uCount, 3u);
    EXPECT_EQ(std::string(ac, 3), "789");
    EXPECT_TRUE(qFile::SeekFileToBeginning(h));
    EXPECT_TRUE(qFile::ReadFile(h, ac, 2));
    EXPECT_EQ(std::string(ac, 2), "01");
    qFile::CloseFile(h);

    EXPECT_TRUE(qFile::GetFileSize(QFile(P("bytes")), uSize));
    EXPECT_EQ(uSize, 10u);
    EXPECT_FALSE(qFile::GetFileSize(QFile(P("none")), uSize));
    EXPECT_EQ(qGetFileSize(QFile(P("bytes"))), 10u);
    // This form gives 0 for a file that is not there, the same as for an empty one. The form with
    // a bool result, tested above, tells the two apart.
    EXPECT_EQ(qGetFileSize(QFile(P("none"))), 0u);
    EXPECT_GT(qGetFileLastModifTime(QFile(P("bytes"))), 0);
    EXPECT_EQ(qGetFileLastModifTime(QFile(P("none"))), 0);
}

TEST_F(qFileTest, ExistenceDirectoriesAndReadOnlyState)
{
    qCTestFolder::Write(P("file"), "x");
    EXPECT_TRUE(qFile::GetFileExists(QFile(m_oFolder.Path())));
    EXPECT_TRUE(qFile::GetFileExists(QFile(P("file"))));
    EXPECT_FALSE(qFile::GetFileExists(QFile(P("nothing"))));
    // GetFileExists accepts a folder as well as a file, while qDirectoryExists turns a plain file
    // down.
    EXPECT_FALSE(qDirectoryExists(QFile(P("file"))));
    EXPECT_TRUE(qDirectoryExists(QFile(m_oFolder.Path())));

    // The last argument allows missing parents to be made. Here "a" and "a/b" do not exist yet, so
    // the call fails without it and succeeds with it on the next line.
    EXPECT_FALSE(qCreateDirectory(QFile(P("a/b/c/")), qSDirectoryCreate::ExistingIsSuccess, false));
    EXPECT_TRUE(qCreateDirectory(QFile(P("a/b/c/")), qSDirectoryCreate::ExistingIsSuccess, true));
    EXPECT_TRUE(qDirectoryExists(QFile(P("a/b/c/"))));
    EXPECT_TRUE(qCreateDirectory(QFile(P("a/b/c/")), qSDirectoryCreate::ExistingIsSuccess, true));
    // The folder exists by now, which ExistingIsSuccess accepts and Always reports as a failure.
    EXPECT_FALSE(qCreateDirectory(QFile(P("a/b/c/")), qSDirectoryCreate::Always, true));
    EXPECT_TRUE(qCreateDirectory(QFile(P("a/d")), qSDirectoryCreate::Always, false));

    EXPECT_FALSE(qFileIsReadOnly(QFile(P("file"))));
    EXPECT_TRUE(qSetFileReadOnly(QFile(P("file")), true));
    EXPECT_TRUE(qFileIsReadOnly(QFile(P("file"))));
    struct stat oStatus;
    ASSERT_EQ(stat(P("file").c_str(), &oStatus), 0);
    // Read with stat, so the check does not lean on qFileIsReadOnly. The mode 0444 leaves no write
    // bit for owner, group or others.
    EXPECT_EQ(oStatus.st_mode & 0777, 0444u);
    EXPECT_TRUE(qSetFileReadOnly(QFile(P("file")), false));
    EXPECT_FALSE(qFileIsReadOnly(QFile(P("file"))));
    // A file that is not there counts as read-only, so true here does not prove that the file
    // exists.
    EXPECT_TRUE(qFileIsReadOnly(QFile(P("nothing"))));
    EXPECT_FALSE(qSetFileReadOnly(QFile(P("nothing")), true));
    EXPECT_TRUE(qDeleteFile(QFile(P("file"))));
    EXPECT_FALSE(qDeleteFile(QFile(P("file"))));
}

TEST_F(qFileTest, ListsEntriesOfOneKind)
{
    ASSERT_TRUE(qCreateDirectory(QFile(P("top/sub/deep/")), qSDirectoryCreate::ExistingIsSuccess, true));
    qCTestFolder::Write(P("top/a.txt"), "a");
    qCTestFolder::Write(P("top/sub/b.txt"), "b");
    qCTestFolder::Write(P("top/sub/deep/c.txt"), "c");
    // A link to a regular file. The listings below must pass over it, both as a file and as a
    // folder.
    ASSERT_EQ(symlink(P("top/a.txt").c_str(), P("top/link").c_str()), 0);

    qCDirectoryContent vDirs;
    EXPECT_TRUE(qGetDirectorySubDirectories(QFile(P("top/")), vDirs, "*"_qs, true));
    // Only the direct child is listed, not "deep" below it. The full path of a folder comes back
    // with a slash at its end, ready for a name to be appended.
    ASSERT_EQ(vDirs.GetLength(), 1u);
    EXPECT_EQ(SText(vDirs[0].m_sName), "sub");
    EXPECT_EQ(SText(vDirs[0].m_sFullPath), P("top/sub/"));

    qCDirectoryContent vFiles;
    EXPECT_TRUE(qGetDirectoryFiles(QFile(P("top/")), vFiles, "*"_qs, false));
    ASSERT_EQ(vFiles.GetLength(), 1u);                  // the link is not a regular file
    EXPECT_EQ(SText(vFiles[0].m_sName), "a.txt");
    // With the last argument false the full path is left empty, so a caller that needs it has to
    // ask for it.
    EXPECT_EQ(vFiles[0].m_sFullPath.GetLength(), 0u);

    qCDirectoryContent vNone;
    EXPECT_TRUE(qGetDirectoryFiles(QFile(P("top/")), vNone, "*.txt"_qs, true));
    EXPECT_EQ(vNone.GetLength(), 0u);

    qCDirectoryContent vAll;
    EXPECT_TRUE(qGetDirectoryFilesRecursive(QFile(P("top/")), vAll, "*"_qs, true));
    ASSERT_EQ(vAll.GetLength(), 3u);
    // Within one folder its own files come before those of its subfolders: a.txt first, then
    // sub/b.txt, then the file in sub/deep. The checks by index depend on this order.
    EXPECT_EQ(SText(vAll[0].m_sFullPath), P("top/a.txt"));
    EXPECT_EQ(SText(vAll[1].m_sFullPath), P("top/sub/b.txt"));
    EXPECT_EQ(SText(vAll[2].m_sFullPath), P("top/sub/deep/c.txt"));

    qCDirectoryContent vMissing;
    EXPECT_FALSE(qGetDirectoryFiles(QFile(P("nowhere/")), vMissing, "*"_qs, true));
    EXPECT_EQ(vMissing.GetLength(), 0u);

    // The visit gives the recursive listing's files in its order, a folder
    // link included in the tree or not.
    ASSERT_EQ(symlink(P("top/").c_str(), P("top/sub/loop").c_str()), 0);
    // The link sub/loop leads back to top/. A visit that entered it would report a.txt again as
    // top/sub/loop/a.txt and keep going round.
    std::vector<std::string> vVisited;
    EXPECT_TRUE(qVisitDirectoryFilesRecursive(
        QFile(P("top")),
        [](void* a_p, qCTStr<char> const& a_rsPath) {
            // The untyped pointer is the last argument of the visit, handed through unchanged. The
            // path is copied into a string of its own, so the later comparison does not depend on
            // how long the path lives after the callback.
            static_cast<std::vector<std::string>*>(a_p)->emplace_back(a_rsPath.m_sz, a_rsPath.GetLength());
        },
        &vVisited));
    EXPECT_EQ(vVisited, (std::vector<std::string>{P("top/a.txt"), P("top/sub/b.txt"), P("top/sub/deep/c.txt")}));
    EXPECT_FALSE(qVisitDirectoryFilesRecursive(QFile(P("nowhere/")), [](void*, qCTStr<char> const&) {}, nullptr));
}

TEST_F(qFileTest, DeletesTreesWithoutFollowingLinks)
{
    ASSERT_TRUE(qCreateDirectory(QFile(P("outside/")), qSDirectoryCreate::ExistingIsSuccess, true));
    qCTestFolder::Write(P("outside/keep.txt"), "keep");
    ASSERT_TRUE(qCreateDirectory(QFile(P("tree/x/y/")), qSDirectoryCreate::ExistingIsSuccess, true));
    qCTestFolder::Write(P("tree/1"), "1");
    qCTestFolder::Write(P("tree/x/2"), "2");
    qCTestFolder::Write(P("tree/x/y/3"), "3");
    // The link sits two levels inside the tree and points to a folder outside it. Deleting has to
    // remove the link itself; entering it would take keep.txt along.
    ASSERT_EQ(symlink(P("outside").c_str(), P("tree/x/out").c_str()), 0);

    EXPECT_TRUE(qDeleteDirectoryContent(QFile(P("tree/"))));
    // Deleting the content removes files and links at each level but keeps the folders, so
    // tree/x/y is still there with nothing in it.
    EXPECT_TRUE(qDirectoryExists(QFile(P("tree/x/y/"))));
    EXPECT_FALSE(qCTestFolder::Exists(P("tree/x/y/3")));
    // Exists uses lstat, so this fails even if a dangling link were left behind.
    EXPECT_FALSE(qCTestFolder::Exists(P("tree/x/out")));
    EXPECT_EQ(qCTestFolder::Read(P("outside/keep.txt")), "keep");

    // Gives the tree a file again, so that the full delete has to handle content and nested
    // folders together.
    qCTestFolder::Write(P("tree/x/4"), "4");
    EXPECT_TRUE(qDeleteDirectory(QFile(P("tree/")), false));
    EXPECT_FALSE(qCTestFolder::Exists(P("tree")));
    EXPECT_EQ(qCTestFolder::Read(P("outside/keep.txt")), "keep");
    EXPECT_FALSE(qDeleteDirectory(QFile(P("tree/")), false));   // already gone
    EXPECT_FALSE(qDeleteDirectoryContent(QFile(P("tree/"))));
}

// What counts is where a path leads once its links are followed, not how it is spelled:
// root/out/secret.txt begins with the root's name and is still outside.
TEST_F(qFileTest, PathsStayInsideADirectoryOnlyWhenTheirLinksDo)
{
    ASSERT_TRUE(qCreateDirectory(QFile(P("root/in/")), qSDirectoryCreate::ExistingIsSuccess, true));
    ASSERT_TRUE(qCreateDirectory(QFile(P("outside/")), qSDirectoryCreate::ExistingIsSuccess, true));
    qCTestFolder::Write(P("outside/secret.txt"), "s");
    qCTestFolder::Write(P("root/in/a.txt"), "a");
    ASSERT_EQ(symlink(P("outside").c_str(), P("root/out").c_str()), 0);
    ASSERT_EQ(symlink(P("root/in").c_str(), P("root/alias").c_str()), 0);
    // A second name for the root itself, used below both in the path and as the directory to stay
    // in.
    ASSERT_EQ(symlink(P("root").c_str(), P("rootlink").c_str()), 0);
    struct qSCase
    {
        // Relative to the test folder. In root/missing/../../outside/secret.txt the first ".."
        // returns to root and the second to the test folder, so the path ends in outside although
        // "missing" does not exist to be looked up.
        char const* m_szPath;
        bool m_bInside;
    } const aCases[] = {
        {"root/in/a.txt", true},
        {"root/in/missing/deeper.txt", true},         // missing parts are taken as written
        {"root/alias/a.txt", true},                   // a link that stays inside
        {"root/", true},
        {"root/out/secret.txt", false},               // through a link to outside
        {"root/out/missing.txt", false},
        {"root/out", false},
        {"root/missing/../../outside/secret.txt", false},   // a missing part that climbs
        {"outside/secret.txt", false},
        {"rootlink/in/a.txt", true},                  // the same root through a link
        {"root2/a.txt", false},                       // a name that only begins like the root
    };
    for (qSCase const& ro : aCases)
        EXPECT_EQ(qPathStaysInside(QFile(P(ro.m_szPath)), QFile(P("root/"))), ro.m_bInside) << ro.m_szPath;
    // The directory's own links are followed too.
    EXPECT_TRUE(qPathStaysInside(QFile(P("root/in/a.txt")), QFile(P("rootlink/"))));
    // The directory is given here without its closing slash, which must not change the answer.
    EXPECT_FALSE(qPathStaysInside(QFile(P("outside/secret.txt")), QFile(P("rootlink"))));
}

TEST_F(qFileTest, ReadsAndWritesWholeFiles)
{
    // The length is given because the NUL would otherwise end the string after "text": 4
    // characters, the NUL and 5 more make 10.
    std::string const sWithNul("text\0after", 10);
    qCTestFolder::Write(P("nul"), sWithNul);
    qCTString<char> s("old");
    EXPECT_TRUE(qGetTextFileContent(QFile(P("nul")), s));
    // The text read ends at the first NUL, and "old" is gone. The binary read below returns all 10
    // bytes of the same file.
    EXPECT_EQ(SText(s), "text");
    qCTestFolder::Write(P("empty"), "");
    EXPECT_TRUE(qGetTextFileContentS(QFile(P("empty")), s));
    EXPECT_EQ(s.GetLength(), 0u);
    EXPECT_FALSE(qGetTextFileContentS(QFile(P("none")), s));
    // Set to a known value to show that a failed read leaves the caller's string alone. A folder
    // is a useful case, as on Linux fopen can open one for reading and only the read itself fails.
    s = "kept"_qs;
    EXPECT_FALSE(qGetTextFileContent(QFile(m_oFolder.Path()), s));   // a directory is no text
    EXPECT_EQ(SText(s), "kept");

    qCTVector<unsigned char> v;
    EXPECT_TRUE(qGetBinaryFileContent(QFile(P("nul")), v));
    ASSERT_EQ(v.GetLength(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(v.GetData()), 10), sWithNul);
    EXPECT_TRUE(qGetBinaryFileContent(QFile(P("empty")), v));
    EXPECT_EQ(v.GetLength(), 10u);                      // an empty file leaves the vector as it was
    EXPECT_FALSE(qGetBinaryFileContent(QFile(P("none")), v));

    // Zero bytes still make the file, and say so.
    EXPECT_TRUE(qWriteBinaryFile(QFile(P("zero")), nullptr, 0));
    EXPECT_TRUE(qCTestFolder::Exists(P("zero")));
    // Writing an empty text must still truncate, or the ten old bytes would remain.
    EXPECT_TRUE(qWriteTextFile(QFile(P("nul")), ""_qs));
    EXPECT_EQ(qCTestFolder::Read(P("nul")), "");
    EXPECT_TRUE(qWriteTextFile(QFile(P("t")), "line\nline"_qs));
    EXPECT_EQ(qCTestFolder::Read(P("t")), "line\nline");
    // Checks the encoding byte for byte: U+00E9 becomes the two bytes C3 A9 and U+20AC the three
    // bytes E2 82 AC.
    EXPECT_TRUE(qWriteUtf8TextFile(QFile(P("u")), qCTStr<wchar_t>(L"\u00e9\u20ac")));
    EXPECT_EQ(qCTestFolder::Read(P("u")), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_TRUE(qWriteUtf8TextFile(QFile(P("u")), qCTStr<wchar_t>()));
    EXPECT_EQ(qCTestFolder::Read(P("u")), "");
    // Writing does not make missing folders, so the caller has to create them first.
    EXPECT_FALSE(qWriteBinaryFile(QFile(P("no/such/dir/f")), "x", 1));
}

TEST_F(qFileTest, ReplacingKeepsThePreviousFileWhenAStepFails)
{
    // The target does not exist yet: replacing also serves to create a file.
    EXPECT_TRUE(qReplaceFileContent(QFile(P("cache.txt")), "first", 5));
    EXPECT_EQ(qCTestFolder::Read(P("cache.txt")), "first");
    EXPECT_TRUE(qReplaceFileContent(QFile(P("cache.txt")), "second", 6));
    EXPECT_EQ(qCTestFolder::Read(P("cache.txt")), "second");
    struct stat oStatus;
    ASSERT_EQ(stat(P("cache.txt").c_str(), &oStatus), 0);
    EXPECT_NE(oStatus.st_mode & 0044u, 0u);                      // not left private like a temporary file
    // A target that cannot be replaced (a folder with content) stays whole,
    // and no temporary file is left beside it.
    ASSERT_EQ(mkdir(P("folder").c_str(), 0755), 0);
    qCTestFolder::Write(P("folder/inside"), "kept");
    EXPECT_FALSE(qReplaceFileContent(QFile(P("folder")), "x", 1));
    EXPECT_EQ(qCTestFolder::Read(P("folder/inside")), "kept");
    unsigned int uEntries = 0;
    for ([[maybe_unused]] auto const& rEntry : std::filesystem::directory_iterator(m_oFolder.Path()))
        ++uEntries;
    // The two entries are cache.txt and folder. The iterator does not descend, so folder/inside is
    // not counted, and a leftover temporary file would make three.
    EXPECT_EQ(uEntries, 2u);
    EXPECT_FALSE(qReplaceFileContent(QFile(P("no/such/dir/f")), "x", 1));
}

TEST_F(qFileTest, FullDiskIsAFailedWrite)
{
    if (!qCTestFolder::Exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Large enough to overflow a usual stream buffer, so the error comes up during the write. The
    // five bytes of the next case fit in the buffer, so there the result of the flush or close has
    // to be checked as well.
    std::string const sBig(100000, 'x');
    EXPECT_FALSE(qWriteTextFile("/dev/full"_qs, qCTStr<char>(sBig.c_str())));
    EXPECT_FALSE(qWriteTextFile("/dev/full"_qs, "small"_qs));   // fails only when flushed
}

TEST_F(qFileTest, MovesAndDirectoryTestsAnswerFalseAndTouchNothing)
{
    ASSERT_EQ(mkdir(P("dir").c_str(), 0700), 0);
    qCTestFolder::Write(P("dir/file"), "data");
    EXPECT_FALSE(qMoveFile(QFile(P("dir/file")), QFile(P("moved"))));
    EXPECT_FALSE(qMoveDirectory(QFile(P("dir")), QFile(P("moved"))));
    EXPECT_FALSE(qCopyDirectory(QFile(P("dir")), QFile(P("moved"))));
    // Both sides are checked: no target appears and the source keeps its bytes.
    EXPECT_FALSE(qCTestFolder::Exists(P("moved")));
    EXPECT_EQ(qCTestFolder::Read(P("dir/file")), "data");
    ASSERT_EQ(mkdir(P("empty").c_str(), 0700), 0);
    EXPECT_FALSE(qDirectoryIsEmpty(QFile(P("empty"))));
    EXPECT_FALSE(qDirectoryHasSubDirectories(QFile(m_oFolder.Path())));
    EXPECT_FALSE(qDirectoryHasFiles(QFile(P("dir"))));
}

TEST_F(qFileTest, CopiesDataModeAndAttributes)
{
    // Much larger than a usual copy buffer, with a distinct tail, so a copy that stops after one
    // block or drops the last short one is noticed.
    qCTestFolder::Write(P("src"), std::string(200000, 'q') + "end");
    // A mode that newly written files do not normally get, so finding it on the copy means it was
    // carried over.
    ASSERT_EQ(chmod(P("src").c_str(), 0640), 0);
    // Some file systems refuse user attributes; then only the attribute check is left out. The
    // size 6 stores "level1" without a terminator.
    bool const bAttributes = setxattr(P("src").c_str(), "user.origin", "level1", 6, 0) == 0;

    qCTestFolder::Write(P("dst"), "previous content that is longer");
    EXPECT_TRUE(qCopyFile(QFile(P("src")), QFile(P("dst")), true));
    EXPECT_EQ(qCTestFolder::Read(P("dst")), qCTestFolder::Read(P("src")));
    struct stat oStatus;
    ASSERT_EQ(stat(P("dst").c_str(), &oStatus), 0);
    EXPECT_EQ(oStatus.st_mode & 07777, 0640u);
    if (bAttributes)
    {
        // Zeroed, because the stored value has no terminator and the string comparison needs one.
        char acValue[16] = {};
        EXPECT_EQ(getxattr(P("dst").c_str(), "user.origin", acValue, sizeof(acValue)), 6);
        EXPECT_STREQ(acValue, "level1");
    }

    // A copy onto itself would truncate the only copy of the data.
    EXPECT_FALSE(qCopyFile(QFile(P("src")), QFile(P("src")), true));
    // The two names differ but lead to one file, so comparing the paths as text would not catch
    // this copy.
    ASSERT_EQ(symlink(P("src").c_str(), P("alias").c_str()), 0);
    EXPECT_FALSE(qCopyFile(QFile(P("src")), QFile(P("alias")), true));
    EXPECT_EQ(qCTestFolder::Read(P("src")).size(), 200003u);
    EXPECT_FALSE(qCopyFile(QFile(P("none")), QFile(P("dst2")), true));
    // A copy that fails for want of a source must not leave an empty target behind.
    EXPECT_FALSE(qCTestFolder::Exists(P("dst2")));
}

TEST_F(qFileTest, ResolvesPathsWhateverTheirCase)
{
    ASSERT_TRUE(qCreateDirectory(QFile(P("Data/Sub/")), qSDirectoryCreate::ExistingIsSuccess, true));
    qCTestFolder::Write(P("Data/Sub/File.TXT"), "content");

    qCTString<char> sResolved;
    EXPECT_TRUE(qFile::ResolvePathCase(QFile(P("data/SUB/file.txt")), sResolved, false));
    EXPECT_EQ(SText(sResolved), P("Data/Sub/File.TXT"));
    // Only the names are corrected: the doubled slash and the one at the end come back as they
    // were given.
    EXPECT_TRUE(qFile::ResolvePathCase(QFile(P("DATA//sub/")), sResolved, false));
    EXPECT_EQ(SText(sResolved), P("Data//Sub/"));
    EXPECT_FALSE(qFile::ResolvePathCase(QFile(P("data/sub/other.txt")), sResolved, false));
    // With the last argument true the final name may be new and is kept as written, while its
    // folders are still corrected. The call below shows that a missing folder fails even then.
    EXPECT_TRUE(qFile::ResolvePathCase(QFile(P("data/sub/other.txt")), sResolved, true));
    EXPECT_EQ(SText(sResolved), P("Data/Sub/other.txt"));
    EXPECT_FALSE(qFile::ResolvePathCase(QFile(P("nodata/sub/other.txt")), sResolved, true));

    // Every path function goes through it.
    EXPECT_TRUE(qFile::GetFileExists(QFile(P("DATA/sub/FILE.txt"))));
    EXPECT_EQ(qGetFileSize(QFile(P("data/sub/file.txt"))), 7u);
    EXPECT_TRUE(qDirectoryExists(QFile(P("data/sub/"))));
    qCTString<char> s;
    EXPECT_TRUE(qGetTextFileContent(QFile(P("data/sub/file.txt")), s));
    EXPECT_EQ(SText(s), "content");
    qCDirectoryContent vFiles;
    EXPECT_TRUE(qGetDirectoryFiles(QFile(P("data/sub/")), vFiles, "*"_qs, true));
    ASSERT_EQ(vFiles.GetLength(), 1u);
    EXPECT_EQ(SText(vFiles[0].m_sFullPath), P("Data/Sub/File.TXT"));

    // Writing replaces the file a case-insensitive system would, and a new
    // file lands in the existing folder.
    EXPECT_TRUE(qWriteTextFile(QFile(P("data/sub/file.txt")), "new"_qs));
    EXPECT_EQ(qCTestFolder::Read(P("Data/Sub/File.TXT")), "new");
    // Looks for exactly this spelling, so it needs a file system that tells case apart. A folder
    // "data" would mean that the write had made a second tree.
    EXPECT_FALSE(qCTestFolder::Exists(P("data")));
    EXPECT_TRUE(qWriteTextFile(QFile(P("data/sub/second.txt")), "2"_qs));
    EXPECT_EQ(qCTestFolder::Read(P("Data/Sub/second.txt")), "2");

    // A renamed entry is found again, not taken from the cache.
    ASSERT_EQ(rename(P("Data/Sub/File.TXT").c_str(), P("Data/Sub/file.Txt").c_str()), 0);
    EXPECT_TRUE(qFile::ResolvePathCase(QFile(P("data/sub/FILE.TXT")), sResolved, false));
    EXPECT_EQ(SText(sResolved), P("Data/Sub/file.Txt"));
    EXPECT_TRUE(qDeleteFile(QFile(P("DATA/SUB/FILE.TXT"))));
    EXPECT_FALSE(qFile::GetFileExists(QFile(P("data/sub/file.txt"))));
    // After the clearing the answer has to be found from the disk again, and it must be no
    // different.
    qFile::ClearPathCaseCache();
    EXPECT_TRUE(qFile::GetFileExists(QFile(P("data/sub/second.TXT"))));
}

// Entries that differ only by case: the one under which the rest of the path
// exists is the answer, whatever the cache or the name order prefer.
TEST_F(qFileTest, ResolvesAmongSeveralMatchesTheOneThatLeadsOn)
{
    // Made directly: to the file layer, the second is the first already.
    ASSERT_EQ(mkdir(P("Maps").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(P("mAPS").c_str(), 0700), 0);
    qCTestFolder::Write(P("Maps/first.txt"), "1");
    qCTestFolder::Write(P("mAPS/second.txt"), "2");
    // The rows share one cache and depend on their order: the first finds its file in "mAPS", so
    // the second starts from a remembered folder that does not hold its file. The last must fail
    // after neither folder has a match.
    struct
    {
        char const* m_szAsked;
        char const* m_szFound;              // empty: not found
    } const aCases[] = {
        {"maps/SECOND.txt", "mAPS/second.txt"},   // the first in name order ("Maps") does not hold it
        {"MAPS/first.TXT", "Maps/first.txt"},     // the cache now prefers "mAPS", which does not either
        {"maps/second.txt", "mAPS/second.txt"},
        {"maps/third.txt", ""},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szAsked);
        qCTString<char> sResolved;
        bool const bFound = qFile::ResolvePathCase(QFile(P(c.m_szAsked)), sResolved, false);
        EXPECT_EQ(bFound, c.m_szFound[0] != 0);
        if (bFound)
        {
            EXPECT_EQ(SText(sResolved), P(c.m_szFound));
        }
    }
    qCTString<char> s;
    EXPECT_TRUE(qGetTextFileContent(QFile(P("MAPS/Second.txt")), s));
    // The content tells the two folders apart: "2" was written only below "mAPS".
    EXPECT_EQ(SText(s), "2");
    // For a file about to be written, the folder that holds it already wins
    // over the cached one, where it would be new.
    qCTString<char> sResolved;
    EXPECT_TRUE(qFile::ResolvePathCase(QFile(P("MAPS/FIRST.txt")), sResolved, true));
    EXPECT_EQ(SText(sResolved), P("Maps/first.txt"));
    EXPECT_TRUE(qWriteTextFile(QFile(P("maps/SECOND.TXT")), "two"_qs));
    EXPECT_EQ(qCTestFolder::Read(P("mAPS/second.txt")), "two");
}

// The cache is shared: threads that resolve (and one that empties the cache)
// at the same time all get the right answer.
TEST_F(qFileTest, ResolvesFromSeveralThreadsAtOnce)
{
    ASSERT_TRUE(qCreateDirectory(QFile(P("Shared/Level/")), qSDirectoryCreate::ExistingIsSuccess, true));
    for (int i = 0; i < 8; ++i)
        qCTestFolder::Write(P("Shared/Level/File" + std::to_string(i) + ".Dat"), "x");
    std::vector<std::thread> vThreads;
    // One counter for each thread. Each writes only its own element and the vector keeps its size,
    // so no lock is needed. Failures are counted here and checked on the main thread.
    std::vector<int> vWrong(5, 0);
    for (int t = 0; t < 5; ++t)
        vThreads.emplace_back([this, t, &vWrong] {
            for (int i = 0; i < 200; ++i)
            {
                // The fifth thread does nothing but empty the cache, so the other four keep
                // meeting it both filled and empty.
                if (t == 4)
                {
                    qFile::ClearPathCaseCache();
                    continue;
                }
                // The offset t makes the threads ask for different files at the same step: at i =
                // 5 thread 0 takes File5 and thread 3 takes (5 + 3) % 8 = File0.
                std::string const sName = "File" + std::to_string((i + t) % 8) + ".Dat";
                qCTString<char> sResolved;
                std::string sAsked = "shared/LEVEL/" + sName;
                // Lowers only the part below the test folder, as P() is applied afterwards. The
                // cast is needed because tolower accepts only values of unsigned char or EOF.
                for (char& c : sAsked)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (!qFile::ResolvePathCase(QFile(P(sAsked)), sResolved, false) || SText(sResolved) != P("Shared/Level/" + sName))
                    ++vWrong[t];
            }
        });
    // The counters may be read only after the joins, and a thread that is still joinable when
    // destroyed would end the program.
    for (std::thread& o : vThreads)
        o.join();
    EXPECT_EQ(vWrong, std::vector<int>(5, 0));
}

TEST(qFileFolders, UserAndSaveGameFolders)
{
    char const* szOld = std::getenv("XDG_DATA_HOME");
    // Copied before the first setenv, which may invalidate the pointer from getenv. After that
    // szOld serves only to tell whether the variable was set.
    std::string const sOld = szOld ? szOld : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(SText(qGetCurrentUserDirectory()), "/srv/data/");
    // A relative path is passed over and the folder below HOME is used instead.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    std::string const sHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!sHome.empty())
    {
        // Adds a slash only where HOME lacks one, so "/home/u" gives "/home/u/.local/share/" and a
        // HOME of "/" does not give two.
        EXPECT_EQ(SText(qGetCurrentUserDirectory()), sHome + (sHome.back() == '/' ? "" : "/") + ".local/share/");
    }
    unsetenv("XDG_DATA_HOME");
    std::string const sDefault = SText(qGetCurrentUserDirectory());
    EXPECT_TRUE(sDefault.ends_with("/.local/share/")) << sDefault;
    // Nothing to do in the other case, as the variable was unset above.
    if (szOld)
        setenv("XDG_DATA_HOME", sOld.c_str(), 1);

    // On Linux this link names the running program, so the save game folder is expected to be the
    // one the program lies in.
    std::string const sExe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(SText(qGetCurrentUserSaveGameDirectory()), sExe);
}
} // namespace

namespace
{
// What the replacement steps saw, for the order test below.
std::vector<std::string> g_vFileReplaceLog;
// The steps are plain function pointers without a context argument, so the test leaves the
// target's path here before it starts the replacement.
std::string g_sFileReplaceTarget;

int FileReplaceLogSync(int a_iFd)
{
    // Logs first and then does the real work, so the replacement runs to its end and the log gives
    // the order of the calls.
    g_vFileReplaceLog.push_back("sync");
    return fsync(a_iFd);
}
int FileReplaceLogRename(char const* a_szFrom, char const* a_szTo)
{
    g_vFileReplaceLog.push_back("rename");
    return rename(a_szFrom, a_szTo);
}
int FileReplaceLogSyncFolder(int a_iFd)
{
    struct stat oStatus;
    // Checks that the descriptor really is a folder's. The target's content goes into the entry as
    // well: "folder:new" shows that the rename was done, where an earlier sync would log
    // "folder:old".
    bool const bFolder = fstat(a_iFd, &oStatus) == 0 && S_ISDIR(oStatus.st_mode);
    // The folder is synced once the new name is there.
    g_vFileReplaceLog.push_back(std::string(bFolder ? "folder" : "not-a-folder") + ":"
                                + qCTestFolder::Read(g_sFileReplaceTarget));
    return fsync(a_iFd);
}
long FileReplaceFullDisk(int, void const*, unsigned long)
{
    // Behaves like a write to a full disk: nothing is stored, the result is -1 and errno gives the
    // reason.
    errno = ENOSPC;
    return -1;
}
} // namespace

TEST_F(qFileTest, ReplacingSyncsTheFileThenRenamesThenSyncsTheFolder)
{
    g_vFileReplaceLog.clear();
    g_sFileReplaceTarget = P("steps.bin");
    qCTestFolder::Write(g_sFileReplaceTarget, "old");
    // The steps not assigned here, such as the write, keep their defaults, so this run really
    // stores the bytes.
    qSFileReplaceSteps oSteps;
    oSteps.m_pfSync = &FileReplaceLogSync;
    oSteps.m_pfRename = &FileReplaceLogRename;
    oSteps.m_pfSyncFolder = &FileReplaceLogSyncFolder;
    _qSetFileReplaceSteps(oSteps);
    EXPECT_TRUE(qReplaceFileContent(QFile(g_sFileReplaceTarget), "new", 3));
    // The order matters for a crash: if the rename came before the file's sync, the name could end
    // up on content that had not reached the disk. The folder's sync then makes the new name
    // itself last.
    EXPECT_EQ(g_vFileReplaceLog, (std::vector<std::string>{"sync", "rename", "folder:new"}));

    // A full disk fails the write: the old file stays, no temporary is left.
    oSteps.m_pfWrite = &FileReplaceFullDisk;
    _qSetFileReplaceSteps(oSteps);
    g_vFileReplaceLog.clear();
    EXPECT_FALSE(qReplaceFileContent(QFile(g_sFileReplaceTarget), "newer", 5));
    // The steps are set for the whole process, so the defaults are put back before the checks;
    // later tests would otherwise meet the full disk too.
    _qSetFileReplaceSteps(qSFileReplaceSteps());
    // The failed write has to end the replacement at once, before a sync or a rename could put the
    // new file in place.
    EXPECT_TRUE(g_vFileReplaceLog.empty());
    EXPECT_EQ(qCTestFolder::Read(g_sFileReplaceTarget), "new");
    unsigned int uEntries = 0;
    for ([[maybe_unused]] auto const& rEntry : std::filesystem::directory_iterator(m_oFolder.Path()))
        ++uEntries;
    EXPECT_EQ(uEntries, 1u);
}

// The golden texts' rewrite switches read as the reference-image switch
// does: "0" and "" are off, like no variable.
TEST_F(qFileTest, AReferenceTextIsRewrittenOnlyWhenASwitchIsOn)
{
    struct
    {
        char const* szName;
        char const* szValue;                   // null: unset
        bool bRewrites;
    } const aCases[] = {
        {"Q_UPDATE_GOLDENS", nullptr, false},
        {"Q_UPDATE_GOLDENS", "", false},
        {"Q_UPDATE_GOLDENS", "0", false},
        {"Q_UPDATE_GOLDENS", "1", true},
        {"Q_REGENERATE_REFERENCE_IMAGES", "", false},
        {"Q_REGENERATE_REFERENCE_IMAGES", "0", false},
        {"Q_REGENERATE_REFERENCE_IMAGES", "1", true},
    };
    std::string asSaved[2];
    // Kept apart from the saved text, because a variable set to "" and one not set at all must
    // each be restored as they were.
    bool abWasSet[2] = {};
    char const* const aszNames[2] = {"Q_UPDATE_GOLDENS", "Q_REGENERATE_REFERENCE_IMAGES"};
    for (int i = 0; i < 2; ++i)
        if (char const* const sz = std::getenv(aszNames[i]))
        {
            // The value is copied at once, as the changes to the environment below may invalidate
            // the pointer.
            abWasSet[i] = true;
            asSaved[i] = sz;
        }
    for (auto const& c : aCases)
    {
        // Both switches are cleared for each row, since either one alone causes a rewrite, and one
        // left on by the row before or by the caller would hide the effect of the row under test.
        for (char const* sz : aszNames)
            unsetenv(sz);
        if (c.szValue)
            setenv(c.szName, c.szValue, 1);
        // Written anew each time, because a row with its switch on leaves "new run" in the file.
        qCTestFolder::Write(P("golden.txt"), "reviewed\n");
        std::string const sRead = qReferenceText(P("golden.txt"), "new run\n");
        std::string const sExpected = c.bRewrites ? "new run\n" : "reviewed\n";
        EXPECT_EQ(sRead, sExpected) << c.szName << "=" << (c.szValue ? c.szValue : "(unset)");
        // The file is checked besides the returned text: with the switch off it must stay
        // untouched, with it on the new text must really be stored.
        EXPECT_EQ(qCTestFolder::Read(P("golden.txt")), sExpected) << c.szName;
    }
    for (int i = 0; i < 2; ++i)
    {
        if (abWasSet[i])
            setenv(aszNames[i], asSaved[i].c_str(), 1);
        else
            unsetenv(aszNames[i]);
    }
}

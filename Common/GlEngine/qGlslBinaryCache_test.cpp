/*
 * Tests the cache's naming, its content check and its file round trip. The naming and content
 * tests work on literals alone, while the file tests write into a qCTestFolder and read the bytes
 * back independently of the reader under test. Expected contents are spelled out byte by byte, so
 * a change to the file layout fails here even if writer and reader still agree with each other.
 */
#include "Common/GlEngine/qGlslBinaryCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFile_testutil.h"

namespace
{
// Passes the length explicitly, so the comparison covers the string's whole stored length instead
// of stopping at a zero byte.
std::string _Std(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}
} // namespace

TEST(qGlslBinaryCache, TheIdDropsEveryCharacterAFolderNameCannotHold)
{
    qCTString<char> s;
    qGlslBuildCacheId("4.5 (Core Profile) Mesa 22.3.6", "llvmpipe (LLVM 15.0.6, 256 bits)", s);
    EXPECT_EQ(_Std(s), "CI-4.5(CoreProfile)Mesa22.3.6-llvmpipe(LLVM15.0.6,256bits)");
    // Each of the nine dropped characters stands between two letters, so one that survived would
    // show by its place. The closing dash comes with the version, even without a renderer.
    qGlslBuildCacheId("a/b\\c@d?e<f>g|h*i j", nullptr, s);
    EXPECT_EQ(_Std(s), "CI-abcdefghij-");
    qGlslBuildCacheId(nullptr, "R", s);     // no version: no dash
    EXPECT_EQ(_Std(s), "CI-R");
    qGlslBuildCacheId(nullptr, nullptr, s);
    EXPECT_EQ(_Std(s), "CI-");
}

TEST(qGlslBinaryCache, DirectoryAndFileNames)
{
    qCTString<char> sDirectory, sFile;
    qGlslBuildCacheDirectory("/root/"_qs, "CI-x"_qs, sDirectory);
    EXPECT_EQ(_Std(sDirectory), "/root/_LocalData/Glsl-CI-x/");
    // The key is 2^64 - 1, the largest possible, which would print differently if it were narrowed
    // or treated as signed. Both extensions, .px and .ot, have to go.
    qGlslBuildCacheFileName(sDirectory, "u_Diffuse.px.ot"_qs, 18446744073709551615ull, sFile);
    EXPECT_EQ(_Std(sFile), "/root/_LocalData/Glsl-CI-x/u_Diffuse~UID18446744073709551615.bin");
    qGlslBuildCacheFileName("d/"_qs, "plain"_qs, 16, sFile);
    EXPECT_EQ(_Std(sFile), "d/plain~UID16.bin");
}

TEST(qGlslBinaryCache, OnlyAFileOfAnOfferedFormatWithABinaryIsUsable)
{
    qCTVector<int> viFormats;
    viFormats.AddParam(0x8740);
    // A negative format checks that the unsigned word read from the file converts back to the int
    // the list holds.
    viFormats.AddParam(-2);
    int iFormat = 0;
    const unsigned char aGood[] = {0x40, 0x87, 0, 0, 7};
    EXPECT_EQ(qGlslCheckCacheFileContent(aGood, 5, viFormats, iFormat), qSGlslCacheFile::Usable);
    EXPECT_EQ(iFormat, 0x8740);
    const unsigned char aNegative[] = {0xFE, 0xFF, 0xFF, 0xFF, 1, 2};
    EXPECT_EQ(qGlslCheckCacheFileContent(aNegative, 6, viFormats, iFormat), qSGlslCacheFile::Usable);
    EXPECT_EQ(iFormat, -2);
    // The same bytes cut to 4 hold an offered format but no binary, so the length has to decide
    // before the format does.
    EXPECT_EQ(qGlslCheckCacheFileContent(aGood, 4, viFormats, iFormat), qSGlslCacheFile::TooShort);
    EXPECT_EQ(qGlslCheckCacheFileContent(aGood, 0, viFormats, iFormat), qSGlslCacheFile::TooShort);
    // Only the lowest byte differs, giving 0x8741, which is not in the list.
    const unsigned char aOther[] = {0x41, 0x87, 0, 0, 7};
    EXPECT_EQ(qGlslCheckCacheFileContent(aOther, 5, viFormats, iFormat), qSGlslCacheFile::UnknownFormat);
    // The binary-format query failed: no file is ever accepted.
    EXPECT_EQ(qGlslCheckCacheFileContent(aGood, 5, qCTVector<int>(), iFormat), qSGlslCacheFile::UnknownFormat);
}

TEST(qGlslBinaryCache, FilesAreWrittenWholeAndReadOnlyWhenNotOlderThanTheExecutable)
{
    qCTestFolder oFolder;
    ASSERT_FALSE(oFolder.Path().empty());
    const std::string sPath = oFolder / "v~UID1.bin";
    const qCTStr<char> sFile(sPath.c_str());
    qCTVector<int> viFormats;
    viFormats.AddParam(3);
    qCTVector<unsigned char> vContent;
    int iFormat = 0;
    EXPECT_EQ(qGlslReadCacheFile(sFile, 0, viFormats, vContent, iFormat), qSGlslCacheFile::Missing);

    ASSERT_TRUE(qGlslWriteCacheFile(sFile, 3, "blob", 4));
    // The length of 8 is needed because the format word holds zero bytes, at which a plain literal
    // would end.
    EXPECT_EQ(qCTestFolder::Read(sPath), std::string("\x03\0\0\0blob", 8));
    // Renamed into place: no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(oFolder.Path()), std::filesystem::directory_iterator()), 1);
    // The file's own time stands in for the executable's, which tests the boundary without
    // waiting: equal is usable, one more is stale.
    const int64_t iTime = qGetFileLastModifTime(sFile);
    ASSERT_GT(iTime, 0);
    EXPECT_EQ(qGlslReadCacheFile(sFile, iTime, viFormats, vContent, iFormat), qSGlslCacheFile::Usable);
    EXPECT_EQ(vContent.GetLength(), 8u);
    EXPECT_EQ(iFormat, 3);
    EXPECT_EQ(qGlslReadCacheFile(sFile, iTime + 1, viFormats, vContent, iFormat), qSGlslCacheFile::Stale);

    // An executable time of 0 keeps age out of the result, leaving the length as the reason for
    // refusal.
    qCTestFolder::Write(sPath, std::string("\x03\0\0\0", 4));
    EXPECT_EQ(qGlslReadCacheFile(sFile, 0, viFormats, vContent, iFormat), qSGlslCacheFile::TooShort);
    qCTestFolder::Write(sPath, "");
    EXPECT_EQ(qGlslReadCacheFile(sFile, 0, viFormats, vContent, iFormat), qSGlslCacheFile::TooShort);
}

// A binary whose file would not fit the file's 32-bit length is refused
// before a byte of it is read: nothing is written, an older file stays.
TEST(qGlslBinaryCache, ABinaryPastFourGigabytesIsRefusedWhole)
{
    qCTestFolder oFolder;
    ASSERT_FALSE(oFolder.Path().empty());
    const std::string sPath = oFolder / "v~UID1.bin";
    const qCTStr<char> sFile(sPath.c_str());
    ASSERT_TRUE(qGlslWriteCacheFile(sFile, 3, "blob", 4));
    // The first size is the smallest refused: 4294967292 + 4 is 2^32, one past the limit. The last
    // would wrap to 3 if 4 were added before the comparison.
    for (uint64_t uSize : {uint64_t(UINT32_MAX) - 3u, uint64_t(UINT32_MAX), uint64_t(1) << 32, UINT64_MAX})
    {
        // The text differs from the stored "blob", so even a partial overwrite would show in the
        // read below.
        EXPECT_FALSE(qGlslWriteCacheFile(sFile, 3, "tiny", uSize)) << uSize;
        EXPECT_EQ(qCTestFolder::Read(sPath), std::string("\x03\0\0\0blob", 8)) << uSize;
    }
}

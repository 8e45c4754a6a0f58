// Memory blocks: growth by granularity, blocks of the caller's that never
// grow, and the block's file form read back or refused.
#include "K/KCore/CFileInMem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "K/KCore/KTestFile.h"

namespace
{
// Checks the block's capacity arithmetic and its file form against exact sizes and bytes. The
// first test compares owned memory, which grows, with a caller's array, which refuses. The second
// saves records to an in-memory file, compares the raw bytes, then loads them back and tries
// malformed records. Its steps share file positions, so the order of loads and seeks matters.
TEST(CFileInMem, GrowsByGranularityAndKeepsTheCallersBlock)
{
    CFileInMem block;
    ASSERT_TRUE(block.Create(4, 16));
    EXPECT_EQ(block.m_i32Size, 10);
    EXPECT_EQ(block.m_i32Length, 0);
    // 17 bytes do not fit the first 10, so the capacity becomes the next multiple of 16.
    ASSERT_TRUE(block.CheckAndAdjustMemoryBlock(17));
    EXPECT_EQ(block.m_i32Size, 32);
    EXPECT_EQ(std::vector<uint8_t>(block.m_pData, block.m_pData + 32), std::vector<uint8_t>(32, 0));
    // 40 rounds up to 48, while the length stays exactly 40.
    ASSERT_TRUE(block.SetLengthOfFile(40));
    EXPECT_EQ(block.m_i32Size, 48);
    EXPECT_EQ(block.m_i32Length, 40);

    char acData[8] = "abcdefg";
    CFileInMem external;
    external.Create(acData, 8);
    EXPECT_TRUE(external.CheckAndAdjustMemoryBlock(8));
    // One byte past the array is enough for refusal, as external memory cannot be reallocated.
    EXPECT_FALSE(external.CheckAndAdjustMemoryBlock(9));
    EXPECT_FALSE(external.SetLengthOfFile(9));
    EXPECT_EQ(external.m_i32Length, 8);
    EXPECT_FALSE(external.CopyFrom(&block));  // 40 bytes do not fit 8
    EXPECT_TRUE(block.CopyFrom(&external));
    EXPECT_TRUE(block.IsEqualTo(&external));
    external.Destroy();
    EXPECT_STREQ(acData, "abcdefg");  // not freed, not touched
}

TEST(CFileInMem, BlocksReadBackOrAreRefusedWhole)
{
    CFileInMem source;
    // The length 7 leaves out the terminating zero. The cast is harmless because the block is only
    // read.
    source.Create(const_cast<char*>("payload"), 7);
    CKTestMemFile file;
    EXPECT_EQ(CFileInMem::Save(&source, &file, CFileInMem::eCompressionNone, -1), 7);
    EXPECT_EQ(CFileInMem::Save(&source, &file, CFileInMem::eCompressionNone, 6), 0);  // above the maximum: nothing
    EXPECT_EQ(CFileInMem::Save(nullptr, &file, CFileInMem::eCompressionNone, -1), 0);
    EXPECT_EQ(CFileInMem::Save(nullptr, 3, &file, CFileInMem::eCompressionNone, -1), -1);
    std::vector<uint8_t> const saved = file.m_Bytes;
    // Only two of the four calls left bytes: the 12-byte record and the four 0xFF bytes of the
    // null block.
    ASSERT_EQ(saved, (std::vector<uint8_t>{7, 0, 0, 0, 0, 'p', 'a', 'y', 'l', 'o', 'a', 'd', 0xFF, 0xFF, 0xFF, 0xFF}));

    CKTestMemFile in(saved);
    CFileInMem* pLoaded = CFileInMem::LoadAndCreate(&in, 4);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_TRUE(pLoaded->IsEqualTo(&source));
    // The first load stopped right after its 12 bytes, so this one starts at the null marker.
    EXPECT_EQ(CFileInMem::LoadAndCreate(&in, 4), nullptr);  // the null block
    // Appending adds after the block's length; a block of the caller's too small refuses.
    in.Seek(0, IKFile::eSeekBegin);
    // The loaded block holds 10 bytes, so appending 7 to 7 makes it grow to 16, the next multiple
    // of 4 from 14.
    EXPECT_EQ(CFileInMem::Load(pLoaded, &in, 4, true, -1), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pLoaded->m_pData), 14), "payloadpayload");
    delete pLoaded;
    char acSmall[4];
    CFileInMem small;
    small.Create(acSmall, 4);
    in.Seek(0, IKFile::eSeekBegin);
    // Replacing resets the length to 0, yet 7 bytes still exceed the 4 available.
    EXPECT_EQ(CFileInMem::Load(&small, &in, 4, false, -1), 0);

    struct Case
    {
        char const* m_szWhat;
        std::vector<uint8_t> m_Bytes;
        int m_iMaxSize;
    };
    // The first case claims 200 bytes with 2 left. The compressed case passes the length check,
    // with 2 bytes left for length 1, and fails on its mode byte. The last has length 0 but lacks
    // the one byte every record needs after it.
    const Case cases[] = {
        {"a length beyond the file", {200, 0, 0, 0, 0, 'x'}, -1},
        {"a negative length", {0, 0, 0, 0x80, 0}, -1},
        {"above the maximum", std::vector<uint8_t>(saved.begin(), saved.begin() + 12), 6},
        {"a compressed block", {1, 0, 0, 0, 1, 'x'}, -1},
        {"no mode byte", {0, 0, 0, 0}, -1},
    };
    for (Case const& c : cases)
    {
        CKTestMemFile bad(c.m_Bytes);
        CFileInMem block;
        EXPECT_EQ(CFileInMem::Load(&block, &bad, 4, false, c.m_iMaxSize), 0) << c.m_szWhat;
        bad.Seek(0, IKFile::eSeekBegin);
        // LoadAndCreate sets no maximum, so the record refused for its size would load here and is
        // left out.
        if (c.m_iMaxSize == -1)
        {
            EXPECT_EQ(CFileInMem::LoadAndCreate(&bad, 4), nullptr) << c.m_szWhat;
        }
    }
}
}  // namespace

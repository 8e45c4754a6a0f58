// Memory-card files on an in-memory medium, and this platform's card manager.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/IKMCFile.h"
#include "K/KCore/KTestMCFile.h"
#include "K/KCore/Q_CMCManager.h"

namespace
{
// Since 7 is odd, the values repeat only every 256 bytes, not every 263, so neighbouring blocks
// differ: offset 0 holds 3 and offset 263 holds 52. A block read from the wrong place therefore
// shows up in a comparison.
std::vector<uint8_t> MCFilePattern(unsigned a_uSize)
{
    std::vector<uint8_t> v(a_uSize);
    for (unsigned u = 0; u < a_uSize; ++u)
    {
        v[u] = static_cast<uint8_t>(u * 7 + 3);
    }
    return v;
}

// A medium holding a_uSize bytes of the pattern, written through a file.
std::vector<uint8_t> MCFileMedium(unsigned a_uSize)
{
    return KTestMCMedium(MCFilePattern(a_uSize));
}

// Copies the word out because block starts such as 12 + 271 are not aligned for a uint32_t. The
// caller keeps a_sAt + 4 within the medium; nothing checks it here.
uint32_t MCFileWord(std::vector<uint8_t> const& a_rMedium, size_t a_sAt)
{
    uint32_t u = 0;
    std::memcpy(&u, a_rMedium.data() + a_sAt, 4);
    return u;
}

// Takes the medium by value because CTestMCFile works directly on the vector it is given. A
// refused open and a failed check both answer false.
bool MCFileIntact(std::vector<uint8_t> a_Medium)
{
    CTestMCFile oFile(a_Medium);
    return oFile.Open("save", IKFile::eOpenRead, 0) && oFile.CheckIntegrity();
}
}  // namespace

TEST(IKMCFileTest, CrcAndMediumPositions)
{
    std::vector<uint8_t> vMedium;
    CTestMCFile oFile(vMedium);
    // This is the check value of the CRC-32 that bzip2 uses, most significant bit first; the
    // reflected CRC-32 of zlib gives 0xCBF43926 for the same text. The file is not opened, so the
    // CRC must work straight after construction.
    EXPECT_EQ(oFile.ComputeCRC("123456789", 9), 0xFC891918u);
    for (int iOffset : {0, 1, 262, 263, 264, 1000, 52225})
    {
        // 16 is the header plus the first length word, and each earlier block adds 8 for its
        // length and CRC. Offset 264 gives 264 + 8 + 16 = 288, which is 12 + 271 + 4 + 1.
        EXPECT_EQ(IKMCFile::Offset2Local(iOffset), iOffset + (iOffset / 263) * 8 + 16) << iOffset;
        EXPECT_EQ(IKMCFile::Local2Offset(IKMCFile::Offset2Local(iOffset)), iOffset) << iOffset;
        EXPECT_EQ(IKMCFile::Block2Local(iOffset), (iOffset / 263) * 271 + 12) << iOffset;
        EXPECT_EQ(IKMCFile::Local2Block(IKMCFile::Block2Local(iOffset)), iOffset / 263 * 263) << iOffset;
    }
}

TEST(IKMCFileTest, DataWrittenReadsBackInCheckedBlocks)
{
    for (unsigned uSize : {0u, 1u, 262u, 263u, 264u, 1000u})
    {
        std::vector<uint8_t> vMedium = MCFileMedium(uSize);
        // Rounds up: 263 bytes need one block, 264 need two and 0 need none.
        uint32_t const u32Blocks = (uSize + 262) / 263;
        EXPECT_EQ(MCFileWord(vMedium, 0), 0x5653434Du) << uSize;
        EXPECT_EQ(MCFileWord(vMedium, 4), u32Blocks) << uSize;
        EXPECT_EQ(MCFileWord(vMedium, 8), uSize) << uSize;
        if (u32Blocks)
        {
            // For 1000 bytes the fourth block starts at 825 and holds 1000 - 789 = 211. Without
            // the guard, zero blocks would make the unsigned subtraction wrap.
            EXPECT_EQ(MCFileWord(vMedium, 12 + 271 * (u32Blocks - 1)), uSize - 263 * (u32Blocks - 1)) << uSize;
        }
        CTestMCFile oFile(vMedium);
        ASSERT_TRUE(oFile.Open("save", IKFile::eOpenReadNoStream, 0)) << uSize;
        EXPECT_TRUE(oFile.CheckIntegrity()) << uSize;
        EXPECT_EQ(oFile.GetFileLength(), static_cast<int>(uSize));
        // The spare byte keeps the vector non-empty, so data() is a real pointer even when uSize
        // is 0.
        std::vector<uint8_t> vRead(uSize + 1, 0xEE);
        EXPECT_EQ(oFile.Read(vRead.data(), uSize), uSize) << uSize;
        vRead.pop_back();
        EXPECT_EQ(vRead, MCFilePattern(uSize)) << uSize;
        EXPECT_TRUE(oFile.Eof());
        EXPECT_FALSE(oFile.HasReadError());
        // Past the end: the count asked, zeros and the read error.
        uint8_t au8[4] = {1, 1, 1, 1};
        EXPECT_EQ(oFile.Read(au8, 4), 4u);
        EXPECT_EQ(au8[0] | au8[3], 0);
        EXPECT_TRUE(oFile.HasReadError());
    }
}

TEST(IKMCFileTest, AnyDamageFailsTheIntegrityCheck)
{
    std::vector<uint8_t> const vGood = MCFileMedium(600);  // blocks of 263, 263 and 74
    ASSERT_TRUE(MCFileIntact(vGood));
    for (uint32_t u32Block = 0; u32Block < 3; ++u32Block)
    {
        size_t const sStart = 12 + 271 * u32Block;
        size_t const sLength = MCFileWord(vGood, sStart);
        // The length word is left out here; the cases below damage it separately.
        for (size_t s = sStart + 4; s < sStart + 4 + sLength + 4; ++s)  // payload and CRC
        {
            std::vector<uint8_t> v = vGood;
            v[s] ^= 0x10;
            EXPECT_FALSE(MCFileIntact(v)) << "byte " << s;
        }
    }
    // Each case overwrites one header or length word of the 600-byte file. Two blocks hold at most
    // 526 bytes, so a count of 2 is too small, and the last block must hold exactly 600 - 526 =
    // 74.
    struct
    {
        size_t m_sAt;
        uint32_t m_u32Value;
        char const* m_szWhat;
    } const aCases[] = {
        {0, 0x5653434E, "magic"},
        {8, 3 * 263 + 1, "length past the blocks"},
        {8, 2 * 263, "length leaving the last block empty"},
        {4, 2, "block count below the length"},
        {12 + 271 * 2, 264, "a block over 263"},
        {12 + 271 * 2, 73, "a last block shorter than the length says"},
    };
    for (auto const& c : aCases)
    {
        std::vector<uint8_t> v = vGood;
        std::memcpy(v.data() + c.m_sAt, &c.m_u32Value, 4);
        EXPECT_FALSE(MCFileIntact(v)) << c.m_szWhat;
    }
    // A file cut short.
    for (size_t sLength : {size_t(0), size_t(11), size_t(12 + 271), vGood.size() - 1})
    {
        // The cuts leave nothing, a header one byte short, the header with only the first block,
        // and a file lacking its final byte.
        EXPECT_FALSE(MCFileIntact(std::vector<uint8_t>(vGood.begin(), vGood.begin() + sLength))) << sLength;
    }
}

TEST(IKMCFileTest, ADamagedBlockReadsNothing)
{
    std::vector<uint8_t> vMedium = MCFileMedium(600);
    vMedium[12 + 271 + 4 + 10] ^= 1;  // inside the second block
    CTestMCFile oFile(vMedium);
    ASSERT_TRUE(oFile.Open("save", IKFile::eOpenRead, 0));
    std::vector<uint8_t> v(600);
    // This read ends exactly at the block boundary, so the damage in the next block must not make
    // it fail.
    EXPECT_EQ(oFile.Read(v.data(), 263), 263u);
    // A bad CRC yields 0, unlike a read past the end, which still answers the count asked and
    // fills with zeros.
    EXPECT_EQ(oFile.Read(v.data(), 20), 0u);
    EXPECT_TRUE(oFile.HasReadError());
}

TEST(IKMCFileTest, SeeksStringsAndRewrites)
{
    std::vector<uint8_t> vMedium = MCFileMedium(1000);
    {
        CTestMCFile oFile(vMedium);
        ASSERT_TRUE(oFile.Open("save", IKFile::eOpenReadWrite, 0));
        EXPECT_EQ(oFile.Seek(260, IKFile::eSeekBegin), 0);
        // "abc" lands at 260 to 262 and "def" with its zero at 263 to 266, so two blocks change
        // and both need new CRCs.
        EXPECT_EQ(oFile.PutString("abcdef"), 7);  // across the first block's end
        EXPECT_EQ(oFile.Tell(), 267);
        EXPECT_EQ(oFile.Seek(-7, IKFile::eSeekCurrent), 0);
        char sz[16];
        EXPECT_STREQ(oFile.GetString(sz, sizeof sz), "abcdef");
        EXPECT_EQ(oFile.Seek(-1000, IKFile::eSeekFromEnd), 0);
        EXPECT_EQ(oFile.Tell(), 0);
        EXPECT_EQ(oFile.Seek(1, IKFile::eSeekFromEnd), -1);
        EXPECT_EQ(oFile.Seek(-1, IKFile::eSeekBegin), -1);
        // Refused seeks leave the position where it was.
        EXPECT_EQ(oFile.Tell(), 0);
        EXPECT_EQ(oFile.Seek(0, IKFile::eSeekFromEnd), 0);
        EXPECT_EQ(oFile.PutString("end"), 4);  // the file grows
        EXPECT_EQ(oFile.GetFileLength(), 1004);
        // A buffer filled without a zero byte answers null.
        EXPECT_EQ(oFile.Seek(0, IKFile::eSeekBegin), 0);
        char szShort[4];
        // The first four pattern bytes are 3, 10, 17 and 24, none of them zero.
        EXPECT_EQ(oFile.GetString(szShort, sizeof szShort), nullptr);
        EXPECT_EQ(oFile.Close(), 0);
    }
    // Checks the medium only after Close, which writes back the block still in the buffer.
    ASSERT_TRUE(MCFileIntact(vMedium));
    CTestMCFile oFile(vMedium);
    ASSERT_TRUE(oFile.Open("save", IKFile::eOpenRead, 0));
    std::vector<uint8_t> v(1004);
    EXPECT_EQ(oFile.Read(v.data(), 1004), 1004u);
    std::vector<uint8_t> vExpected = MCFilePattern(1000);
    std::memcpy(vExpected.data() + 260, "abcdef", 7);
    vExpected.insert(vExpected.end(), {'e', 'n', 'd', 0});
    EXPECT_EQ(v, vExpected);
    EXPECT_EQ(oFile.Write("x", 1), 0u);  // read only
}

TEST(IKMCFileTest, OpeningChecksTheHeader)
{
    std::vector<uint8_t> vEmpty;
    {
        // One object serves all three opens, so a failed Open must leave it able to open again.
        CTestMCFile oFile(vEmpty);
        EXPECT_FALSE(oFile.Open("save", IKFile::eOpenRead, 0));
        EXPECT_FALSE(oFile.Open("save", IKFile::eOpenRefused, 0));
        // Read and write on a blank medium starts a fresh file.
        ASSERT_TRUE(oFile.Open("save", IKFile::eOpenReadWriteNoStream, 0));
        EXPECT_EQ(oFile.GetFileLength(), 0);
    }
    EXPECT_TRUE(MCFileIntact(vEmpty));
    std::vector<uint8_t> vForeign = MCFileMedium(10);
    vForeign[0] = 'X';
    CTestMCFile oFile(vForeign);
    // Only a blank medium is started afresh; one with a wrong magic is refused even for read and
    // write.
    EXPECT_FALSE(oFile.Open("save", IKFile::eOpenReadWrite, 0));  // not overwritten
    EXPECT_EQ(vForeign[0], 'X');
}

TEST(CMCManagerTest, ACardAlwaysThereThatHoldsNothing)
{
    CFileIOManager oFiles;
    CIMCManager* pCard = oFiles.GetMCManager();
    ASSERT_NE(pCard, nullptr);
    EXPECT_TRUE(pCard->CheckStillCardInserted());
    EXPECT_FALSE(pCard->ProjectExist());
    EXPECT_EQ(pCard->ChooseSlot(), 1);
    EXPECT_TRUE(pCard->CheckFreeSpace(0));
    // The card reports itself present and with room, yet opening for writing gives null, so
    // callers must still handle a null file after those checks pass.
    EXPECT_EQ(oFiles.OpenFile("save", IKFile::eOpenWrite, CFileIOManager::eFileMemoryCard,
                              CFileIOManager::ePathUnchanged, false, 2048, nullptr),
              nullptr);
    EXPECT_FALSE(oFiles.Exist("save", CFileIOManager::eFileMemoryCard, CFileIOManager::ePathUnchanged));
}

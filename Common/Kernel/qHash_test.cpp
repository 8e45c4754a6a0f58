#include "Common/Kernel/qHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
const unsigned char* Bytes(const char* a_sz)
{
    return reinterpret_cast<const unsigned char*>(a_sz);
}

// Bit-by-bit references, independent of the tables.
unsigned int ReferenceCrc32(const unsigned char* a_p, size_t a_uSize, unsigned int a_uCrc)
{
    unsigned int r = ~a_uCrc;
    for (size_t i = 0; i < a_uSize; ++i)
    {
        r ^= a_p[i];
        for (int k = 0; k < 8; ++k)
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    return ~r;
}

unsigned long long ReferenceCrc64(const unsigned char* a_p, size_t a_uSize, unsigned long long a_uCrc)
{
    unsigned long long r = a_uCrc;
    for (size_t i = 0; i < a_uSize; ++i)
    {
        r ^= a_p[i];
        for (int k = 0; k < 8; ++k)
            r = (r & 1) ? (r >> 1) ^ 0x95AC9329AC4BC9B5ull : r >> 1;
    }
    return r;
}
} // namespace

TEST(qCrc, CheckValues)
{
    struct
    {
        const char* m_sz;
        unsigned int m_uCrc32;
        unsigned long long m_uCrc64;
    } const aCases[] = {
        {"123456789", 0xCBF43926u, 0xE9C6D914C4B8D9CAull},
        {"", 0u, 0ull},
        {"a", 0xE8B7BE43u, ReferenceCrc64(Bytes("a"), 1, 0)},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u,
         ReferenceCrc64(Bytes("The quick brown fox jumps over the lazy dog"), 43, 0)},
    };
    for (const auto& oCase : aCases)
    {
        const size_t uSize = std::strlen(oCase.m_sz);
        EXPECT_EQ(qCrc32(Bytes(oCase.m_sz), uSize, 0), oCase.m_uCrc32) << oCase.m_sz;
        EXPECT_EQ(qCrc64(Bytes(oCase.m_sz), uSize, 0), oCase.m_uCrc64) << oCase.m_sz;
    }
}

TEST(qCrc, SizeZeroReturnsTheStartValue)
{
    EXPECT_EQ(qCrc32(nullptr, 0, 0x12345678u), 0x12345678u);
    EXPECT_EQ(qCrc64(nullptr, 0, 0x1234567890ull), 0x1234567890ull);
}

// Every length and misalignment around the eight-byte steps, and chaining.
TEST(qCrc, MatchesBitwiseReferenceAtEveryLengthAndOffset)
{
    std::mt19937 oRandom(7);
    std::vector<unsigned char> v(300);
    for (unsigned char& u : v)
        u = (unsigned char)oRandom();
    for (size_t uOffset = 0; uOffset < 8; ++uOffset)
        for (size_t uSize = 0; uSize + uOffset <= 70; ++uSize)
        {
            const unsigned char* p = v.data() + uOffset;
            ASSERT_EQ(qCrc32(p, uSize, 0), ReferenceCrc32(p, uSize, 0)) << uOffset << " " << uSize;
            ASSERT_EQ(qCrc64(p, uSize, 0), ReferenceCrc64(p, uSize, 0)) << uOffset << " " << uSize;
        }
    const unsigned int uWhole = qCrc32(v.data(), v.size(), 0);
    EXPECT_EQ(qCrc32(v.data() + 123, v.size() - 123, qCrc32(v.data(), 123, 0)), uWhole);
    EXPECT_EQ(qCrc64(v.data() + 77, v.size() - 77, qCrc64(v.data(), 77, 0)), ReferenceCrc64(v.data(), v.size(), 0));
}

TEST(qCrc, ConstantTablesHoldTheCrcOfEachByte)
{
    for (unsigned int i = 0; i < 256; ++i)
    {
        const unsigned char u8 = (unsigned char)i;
        // A one-byte CRC from register 0 is the table entry.
        ASSERT_EQ(c_au32CrcTable[i], ~qCrc32(&u8, 1, 0xFFFFFFFFu));
        ASSERT_EQ(c_au64CrcTable[i], qCrc64(&u8, 1, 0));
    }
}

TEST(qCChecksumBuildTable, BuiltTableEqualsTheConstantTable)
{
    qCChecksumBuildTable::BuildIfNeeded();
    EXPECT_TRUE(qCChecksumBuildTable::ms_bInitDone);
    EXPECT_EQ(std::memcmp(g_au32Crc32Table, c_au32CrcTable, sizeof(g_au32Crc32Table)), 0);
}

TEST(qCChecksumBuilder, MixesValuesAsInterleavedBytes)
{
    // _qAddCrc32(a, b) is the CRC-32 of a0 b0 a1 b1 a2 b2 a3 b3.
    const unsigned char au8[8] = {0x78, 0x01, 0x56, 0x02, 0x34, 0x03, 0x12, 0x04};
    EXPECT_EQ(_qAddCrc32(0x12345678u, 0x04030201u), qCrc32(au8, 8, 0));

    qCChecksumBuilder oBuilder;
    oBuilder.Clear();
    EXPECT_EQ(oBuilder.m_uCrc, 0u);
    const unsigned int uAfterAbc = oBuilder.AddBuffer("abc", 3);
    EXPECT_EQ(uAfterAbc, 851708461u); // the hash id of "abc"
    EXPECT_EQ(oBuilder.AddUInt(5), _qAddCrc32(uAfterAbc, 5));

    // A buffer of size 0 still mixes in the value 0.
    oBuilder.Clear();
    EXPECT_EQ(oBuilder.AddBuffer("", 0), _qAddCrc32(0, 0));
    EXPECT_NE(oBuilder.m_uCrc, 0u);
}

TEST(qXor8, ScramblesWithARunningKeyAndRestores)
{
    unsigned char au8[4] = {0x00, 0x00, 0xFF, 0x10};
    qEncryptXor8(au8, 4, 0xFE);
    const unsigned char au8Expected[4] = {0xFE, 0xFF, 0xFF, 0x11}; // keys FE FF 00 01
    EXPECT_EQ(std::memcmp(au8, au8Expected, 4), 0);
    qDecryptXor8(au8, 4, 0xFE);
    const unsigned char au8Original[4] = {0x00, 0x00, 0xFF, 0x10};
    EXPECT_EQ(std::memcmp(au8, au8Original, 4), 0);
}

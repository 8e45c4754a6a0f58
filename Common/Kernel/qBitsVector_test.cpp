// Bit-run copies against a bit-by-bit model on exact-size buffers (the sanitizer
// catches any byte touched outside the run), and the bit vector's growth, shrink,
// copies and refused reads.
#include "Common/Kernel/qBitsVector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Model of the bit order: bit 10 is bit 2 of byte 1. It handles one bit per call and shares no
// code with the copies under test.
bool BitOf(uint8_t const* a_p, uint32_t a_uBit) { return (a_p[a_uBit / 8] >> (a_uBit % 8)) & 1u; }
void SetBitOf(uint8_t* a_p, uint32_t a_uBit, bool a_b)
{
    a_p[a_uBit / 8] = uint8_t(a_b ? a_p[a_uBit / 8] | (1u << (a_uBit % 8)) : a_p[a_uBit / 8] & ~(1u << (a_uBit % 8)));
}

std::vector<uint8_t> RandomBytes(std::mt19937& a_rGen, size_t a_sCount)
{
    std::vector<uint8_t> v(a_sCount);
    for (auto& b : v)
        b = uint8_t(a_rGen());
    return v;
}

// Heap copies sized to the exact bytes a copy may touch, so reading or writing
// one byte beyond them is reported.
std::unique_ptr<uint8_t[]> Exact(std::vector<uint8_t> const& a_v)
{
    auto p = std::make_unique<uint8_t[]>(a_v.size());
    if (!a_v.empty())
        std::memcpy(p.get(), a_v.data(), a_v.size());
    return p;
}

TEST(qMemCopyBits, IntoAnyDestinationBitMatchesTheBitModel)
{
    // The fixed seed repeats the same bytes on each run, so a failure can be reproduced.
    std::mt19937 gen(1);
    // Starts 0 to 19 cover all eight shifts and up to two skipped bytes; counts 0 to 44 cover the
    // empty run, runs inside one byte and up to five whole bytes with a remainder.
    for (uint32_t dstBit = 0; dstBit < 20; ++dstBit)
        for (uint32_t count = 0; count < 45; ++count)
        {
            auto const src   = RandomBytes(gen, (count + 7) / 8);
            auto const dst0  = RandomBytes(gen, (dstBit + count + 7) / 8);
            // The model starts from the same random destination, so the comparison also catches
            // changed bits outside the run.
            auto       model = dst0;
            for (uint32_t k = 0; k < count; ++k)
                SetBitOf(model.data(), dstBit + k, BitOf(src.data(), k));

            auto s = Exact(src);
            auto d = Exact(dst0);
            qMemCopyBits(d.get(), dstBit, s.get(), count);
            ASSERT_EQ(std::vector<uint8_t>(d.get(), d.get() + model.size()), model) << dstBit << " " << count;
        }
}

TEST(qMemCopyBits, FromAnySourceBitMatchesTheBitModel)
{
    std::mt19937 gen(2);
    for (uint32_t srcBit = 0; srcBit < 20; ++srcBit)
        for (uint32_t count = 0; count < 45; ++count)
        {
            // The source includes the skipped leading bits, and its last byte is the one holding
            // the run's last bit. A needless read of the following byte would leave the buffer.
            auto const src   = RandomBytes(gen, (srcBit + count + 7) / 8);
            auto const dst0  = RandomBytes(gen, (count + 7) / 8);
            auto       model = dst0;
            for (uint32_t k = 0; k < count; ++k)
                SetBitOf(model.data(), k, BitOf(src.data(), srcBit + k));

            auto s = Exact(src);
            auto d = Exact(dst0);
            qMemCopyBits(d.get(), s.get(), srcBit, count);
            ASSERT_EQ(std::vector<uint8_t>(d.get(), d.get() + model.size()), model) << srcBit << " " << count;
        }
}

TEST(qMemCopyBits, FiveBitsAtBitSixTouchOnlyTheirBits)
{
    // The last byte is a guard: the run covers bits 6 to 10 and must end in the second byte.
    uint8_t       dst[3] = {0x00, 0xFF, 0x5A};
    uint8_t const src    = 0x1B;  // 11011
    qMemCopyBits(dst, 6, &src, 5);
    EXPECT_EQ(dst[0], 0xC0);  // bits 6-7 = 1, 1
    EXPECT_EQ(dst[1], 0xFE);  // bits 0-2 = 0, 1, 1; bits 3-7 kept
    EXPECT_EQ(dst[2], 0x5A);
}

TEST(qCBitsVector, AppendsPackLeastSignificantBitFirst)
{
    qCBitsVector  v;
    // The values are 101 and seven ones. Five of the ones fill bits 3-7 of byte 0, giving 0xFD,
    // and two spill into byte 1.
    uint8_t const three = 0x05, seven = 0x7F;
    EXPECT_TRUE(v.Add(&three, 3));
    EXPECT_TRUE(v.Add(&seven, 7));
    ASSERT_EQ(v.GetLength(), 10u);
    EXPECT_EQ(v.GetData()[0], 0xFD);
    // Only two bits of this byte belong to the vector; the rest are uninitialised and are masked
    // off.
    EXPECT_EQ(v.GetData()[1] & 0x03, 0x03);

    uint8_t last = 0;
    EXPECT_TRUE(v.GetLastBits(&last, 7));
    EXPECT_EQ(last, 0x7F);
    EXPECT_FALSE(v.GetBit(1));
    EXPECT_TRUE(v.GetBit(2));

    uint8_t mid = 0xF0;
    EXPECT_TRUE(v.Get(&mid, 1, 4));
    EXPECT_EQ(mid, 0xFE);  // bits 1-4 = 0, 1, 1, 1; high bits kept
    EXPECT_TRUE(v.Add(&three, 0));
    EXPECT_EQ(v.GetLength(), 10u);
}

TEST(qCBitsVector, ReadsPastTheLengthAreRefused)
{
    qCBitsVector  v;
    uint8_t const bytes[2] = {0xFF, 0xFF};
    v.Add(bytes, 12);
    // Distinct filler values show whether a refused read wrote anything.
    uint8_t out[4] = {0x11, 0x22, 0x33, 0x44};
    struct
    {
        // The table probes both sides of length 12. An empty run passes at 12 but not at 13, and
        // the last case would pass if start and count were added in 32 bits.
        uint32_t m_uFirst, m_uCount;
        bool     m_bOk;
    } const cases[] = {{0, 12, true}, {12, 0, true}, {11, 1, true}, {11, 2, false}, {13, 0, false},
                       {0, 13, false}, {0xFFFFFFFFu, 2, false}};
    for (auto const& c : cases)
    {
        EXPECT_EQ(v.Get(out + 2, c.m_uFirst, c.m_uCount), c.m_bOk) << c.m_uFirst << " " << c.m_uCount;
        // Only the 12-bit read reaches this byte. It sets the low four bits and keeps the high
        // four, turning 0x44 into 0x4F.
        EXPECT_EQ(out[3], c.m_bOk && c.m_uCount > 8 ? 0x4F : 0x44);
        out[2] = 0x33;
        out[3] = 0x44;
    }
    EXPECT_FALSE(v.GetLastBits(out, 13));
    EXPECT_EQ(out[0], 0x11);
    EXPECT_FALSE(v.GetBit(12));
    EXPECT_TRUE(v.GetBit(11));
}

TEST(qCBitsVector, CapacityDoublesFromEightBytesAndShrinksToHalfOrLess)
{
    qCBitsVector v;
    uint8_t const one = 1;
    struct
    {
        uint32_t m_uLength;
        uint32_t m_uCapacity;
    } const appends[] = {{1, 8}, {64, 8}, {65, 16}, {128, 16}, {129, 32}};
    for (auto const& a : appends)
    {
        // Adding single bits makes growth go through each doubling: bit 65 needs a ninth byte and
        // bit 129 a seventeenth.
        while (v.GetLength() < a.m_uLength)
            v.Add(&one, 1);
        EXPECT_EQ(v.GetCapacity(), a.m_uCapacity) << a.m_uLength;
    }

    struct
    {
        // The order matters, since each row starts from the capacity the previous one left. 136
        // bits need 17 bytes and keep 32, 128 bits need 16 and halve it, and 300 bits need 38 and
        // double 8 up to 64.
        uint32_t m_uBits;
        uint32_t m_uCapacity;
    } const lengths[] = {{200, 32}, {136, 32}, {128, 16}, {24, 8}, {7, 8}, {300, 64}, {0, 0}, {24, 8}};
    for (auto const& l : lengths)
    {
        v.SetLength(l.m_uBits);
        EXPECT_EQ(v.GetLength(), l.m_uBits);
        EXPECT_EQ(v.GetCapacity(), l.m_uCapacity) << l.m_uBits;
    }
    v.SetLength(0);
    EXPECT_EQ(v.GetData(), nullptr);
}

TEST(qCBitsVector, CopyTransferAndClear)
{
    qCBitsVector  a;
    uint8_t const bytes[3] = {0x12, 0x34, 0x56};
    a.Add(bytes, 20);

    qCBitsVector big;
    // As the first request, 400 bits allocate exactly 50 bytes, with no rounding to a power of
    // two.
    big.SetLength(400);
    big.CopyFrom(a);
    EXPECT_EQ(big.GetLength(), 20u);
    EXPECT_EQ(big.GetCapacity(), 50u);  // kept larger
    // Two whole bytes are compared; the third holds only four valid bits.
    EXPECT_EQ(std::memcmp(big.GetData(), bytes, 2), 0);

    qCBitsVector const copy(a);
    EXPECT_EQ(copy.GetLength(), 20u);
    EXPECT_EQ(copy.GetCapacity(), 8u);
    EXPECT_NE(copy.GetData(), a.GetData());

    qCBitsVector empty;
    big.CopyFrom(empty);
    EXPECT_EQ(big.GetLength(), 0u);
    EXPECT_EQ(big.GetCapacity(), 0u);
    EXPECT_EQ(big.GetData(), nullptr);

    // Saved before the transfer to show that the same block changes owner and no bytes are copied.
    uint8_t const* data = a.GetData();
    big.TransferFrom(a);
    EXPECT_EQ(big.GetData(), data);
    EXPECT_EQ(big.GetLength(), 20u);
    EXPECT_EQ(a.GetLength(), 0u);
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.GetData(), nullptr);

    big.TransferFrom(big);  // itself: nothing happens, nothing is freed
    big.CopyFrom(big);
    EXPECT_EQ(big.GetData(), data);
    EXPECT_EQ(big.GetLength(), 20u);

    big.Clear();
    EXPECT_EQ(big.GetCapacity(), 0u);
    EXPECT_EQ(big.GetData(), nullptr);
}

TEST(qCBitsVector, AppendThatWouldWrapTheLengthIsRefused)
{
    qCBitsVector v;
    // The length is one below the maximum and really allocates 0x20000000 bytes, 512 MiB. Two more
    // bits would make 2^32 and wrap to 0, while one more just fits without growing.
    v.SetLength(0xFFFFFFFEu);
    ASSERT_EQ(v.GetCapacity(), 0x20000000u);
    uint8_t const bytes[1] = {0xFF};
    EXPECT_FALSE(v.Add(bytes, 2));
    EXPECT_EQ(v.GetLength(), 0xFFFFFFFEu);
    EXPECT_TRUE(v.Add(bytes, 1));
    EXPECT_EQ(v.GetLength(), 0xFFFFFFFFu);
    EXPECT_TRUE(v.GetBit(0xFFFFFFFEu));
    EXPECT_FALSE(v.Add(bytes, 1));
    EXPECT_EQ(v.GetCapacity(), 0x20000000u);
}
} // namespace

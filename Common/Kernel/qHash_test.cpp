/*
 * Checks the checksums, hash ids, MD5 digest and XOR scrambler against fixed values and against
 * slow references written here. The CRC tests come first and compare the table and folded paths
 * with bit-by-bit loops. Later tests use qCrc32 itself to spell out how the checksum builder and
 * the hash ids mix their bytes, so a failure there is best read after the CRC results. Random
 * input comes from generators with a fixed seed, so a failing case comes back on the next run.
 */
#include "Common/Kernel/qHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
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
    // Inverting on entry and on exit mirrors qCrc32, so a result can be passed back as a_uCrc to
    // continue, and size 0 gives a_uCrc back.
    unsigned int r = ~a_uCrc;
    for (size_t i = 0; i < a_uSize; ++i)
    {
        // The polynomial is reflected, so the byte enters at the low end and the register shifts
        // right once per bit.
        r ^= a_p[i];
        for (int k = 0; k < 8; ++k)
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    return ~r;
}

// Same loop as the 32-bit reference but without inversion, as in qCrc64: from register 0, leading
// zero bytes leave the result at 0.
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
    // A null pointer is allowed here because nothing is read: qCrc32 returns at once and the loops
    // of qCrc64 do not run.
    EXPECT_EQ(qCrc32(nullptr, 0, 0x12345678u), 0x12345678u);
    EXPECT_EQ(qCrc64(nullptr, 0, 0x1234567890ull), 0x1234567890ull);
}

// Every length and misalignment around the eight-byte steps, and chaining.
TEST(qCrc, MatchesBitwiseReferenceAtEveryLengthAndOffset)
{
    std::mt19937 oRandom(7);
    // 600 bytes take qCrc32 through all its stages: eight folds of 64 bytes after the first block,
    // one of 16, then 8 bytes left for the tables.
    std::vector<unsigned char> v(600);
    for (unsigned char& u : v)
        u = (unsigned char)oRandom();
    for (size_t uOffset = 0; uOffset < 8; ++uOffset)
        for (size_t uSize = 0; uSize + uOffset <= v.size(); ++uSize)
        {
            const unsigned char* p = v.data() + uOffset;
            const unsigned int uCrc = uSize % 3 == 0 ? 0u : 0x9E3779B9u; // also continued checksums
            const unsigned int uExpected = ReferenceCrc32(p, uSize, uCrc);
            // ASSERT stops at the first mismatch, so the offset and size printed are the smallest
            // failing pair in loop order instead of thousands of lines.
            ASSERT_EQ(qCrc32(p, uSize, uCrc), uExpected) << uOffset << " " << uSize;
            ASSERT_EQ(_qCrc32Sliced(p, uSize, uCrc), uExpected) << uOffset << " " << uSize;
            ASSERT_EQ(qCrc64(p, uSize, 0), ReferenceCrc64(p, uSize, 0)) << uOffset << " " << uSize;
        }
    const unsigned int uWhole = qCrc32(v.data(), v.size(), 0);
    // The split at 123 leaves 11 bytes after the folded blocks of the first part, so the register
    // passes from folding to tables and back to folding.
    EXPECT_EQ(qCrc32(v.data() + 123, v.size() - 123, qCrc32(v.data(), 123, 0)), uWhole);
    EXPECT_EQ(qCrc64(v.data() + 77, v.size() - 77, qCrc64(v.data(), 77, 0)), ReferenceCrc64(v.data(), v.size(), 0));
}

TEST(qCrc, ConstantTablesHoldTheCrcOfEachByte)
{
    // Entry i is the register after byte i from register 0, worked out bit by
    // bit, never through the tables themselves.
    for (unsigned int i = 0; i < 256; ++i)
    {
        const unsigned char u8 = (unsigned char)i;
        // A start value of 0xFFFFFFFF is inverted to register 0, and the outer inversion undoes
        // the final one, leaving the bare register that the table stores.
        ASSERT_EQ(c_au32CrcTable[i], ~ReferenceCrc32(&u8, 1, 0xFFFFFFFFu)) << i;
        ASSERT_EQ(c_au64CrcTable[i], ReferenceCrc64(&u8, 1, 0)) << i;
    }
    // Published entries of the two polynomials.
    EXPECT_EQ(c_au32CrcTable[1], 0x77073096u);
    // Entry 128 is the polynomial itself: the single set bit reaches the low end after seven
    // shifts, and the eighth shifts it out and applies the polynomial to 0.
    EXPECT_EQ(c_au32CrcTable[128], 0xEDB88320u);
    EXPECT_EQ(c_au32CrcTable[255], 0x2D02EF8Du);
    EXPECT_EQ(c_au64CrcTable[1], 0x7AD870C830358979ull);
    EXPECT_EQ(c_au64CrcTable[128], 0x95AC9329AC4BC9B5ull);
    EXPECT_EQ(c_au64CrcTable[255], 0x29B7D047EFEC8728ull);
}

TEST(qCChecksumBuildTable, BuiltTableEqualsTheConstantTable)
{
    qCChecksumBuildTable::BuildIfNeeded();
    EXPECT_TRUE(qCChecksumBuildTable::ms_bInitDone);
    // Two independent constructions are compared over all 1024 bytes: the run-time table shifts
    // left with reflected input and output, the constant one shifts right.
    EXPECT_EQ(std::memcmp(g_au32Crc32Table, c_au32CrcTable, sizeof(g_au32Crc32Table)), 0);
}

TEST(qCChecksumBuilder, MixesValuesAsInterleavedBytes)
{
    // _qAddCrc32(a, b) is the CRC-32 of a0 b0 a1 b1 a2 b2 a3 b3.
    const unsigned char au8[8] = {0x78, 0x01, 0x56, 0x02, 0x34, 0x03, 0x12, 0x04};
    // The low bytes come first: 0x12345678 gives 78 56 34 12 at the even places and 0x04030201
    // gives 01 02 03 04 at the odd ones.
    EXPECT_EQ(_qAddCrc32(0x12345678u, 0x04030201u), qCrc32(au8, 8, 0));
    std::mt19937 oRandom(7);
    for (int i = 0; i < 2000; ++i)
    {
        // The first four rounds alternate b between 0 and 0xFFFFFFFF, so both extremes are mixed
        // with random values of a.
        const unsigned int a = oRandom(), b = i < 4 ? 0xFFFFFFFFu * (i & 1) : oRandom();
        const unsigned char au8Mixed[8] = {(unsigned char)a,         (unsigned char)b,
                                           (unsigned char)(a >> 8),  (unsigned char)(b >> 8),
                                           (unsigned char)(a >> 16), (unsigned char)(b >> 16),
                                           (unsigned char)(a >> 24), (unsigned char)(b >> 24)};
        ASSERT_EQ(_qAddCrc32(a, b), qCrc32(au8Mixed, 8, 0)) << a << " " << b;
    }

    qCChecksumBuilder oBuilder;
    oBuilder.Clear();
    EXPECT_EQ(oBuilder.m_uCrc, 0u);
    const unsigned int uAfterAbc = oBuilder.AddBuffer("abc", 3);
    // After Clear the running value is 0, so adding one buffer does the same mixing as BuildId
    // does for a name.
    EXPECT_EQ(uAfterAbc, 851708461u); // the hash id of "abc"
    EXPECT_EQ(oBuilder.AddUInt(5), _qAddCrc32(uAfterAbc, 5));

    // A buffer of size 0 still mixes in the value 0.
    oBuilder.Clear();
    // AddBuffer passes 0 on to AddUInt instead of returning early. The CRC-32 of eight zero bytes
    // is not 0, so the running checksum moves.
    EXPECT_EQ(oBuilder.AddBuffer("", 0), _qAddCrc32(0, 0));
    EXPECT_NE(oBuilder.m_uCrc, 0u);
}

TEST(qXor8, ScramblesWithARunningKeyAndRestores)
{
    unsigned char au8[4] = {0x00, 0x00, 0xFF, 0x10};
    // The key starts at 0xFE so that it wraps past 0xFF within four bytes: the third byte is mixed
    // with 00 and the fourth, 0x10, with 01 to give 0x11.
    qEncryptXor8(au8, 4, 0xFE);
    const unsigned char au8Expected[4] = {0xFE, 0xFF, 0xFF, 0x11}; // keys FE FF 00 01
    EXPECT_EQ(std::memcmp(au8, au8Expected, 4), 0);
    qDecryptXor8(au8, 4, 0xFE);
    const unsigned char au8Original[4] = {0x00, 0x00, 0xFF, 0x10};
    EXPECT_EQ(std::memcmp(au8, au8Original, 4), 0);
}

TEST(qCHashId, IdRuleCheckValues)
{
    struct
    {
        const char* m_sz;
        unsigned int m_uFlags;
        unsigned int m_uId;
    } const aCases[] = {
        {"abc", 0, 851708461u},
        {"ABC", 0, 4190816556u},
        {"ABC", qCHashId::c_uLowerCase, 851708461u},
        {"aBc", qCHashId::c_uLowerCase, 851708461u},
        {"", 0, 0u},
        {"", qCHashId::c_uLowerCase | 0xF0, 0u},
        {"abc", 0xFFFFFFFEu, 851708461u}, // no bit but bit 0 is read
    };
    for (const auto& c : aCases)
    {
        // The static function and the constructor must agree, as both are used to make ids.
        EXPECT_EQ(qCHashId::BuildId(qCTStr<char>(c.m_sz), c.m_uFlags), c.m_uId) << c.m_sz << " " << c.m_uFlags;
        const qCHashId oId(qCTStr<char>(c.m_sz), c.m_uFlags);
        EXPECT_EQ(oId.m_uId, c.m_uId);
        // Only the id ignores case; the stored name keeps its spelling, so "aBc" stays "aBc" even
        // with the lower-case flag.
        EXPECT_EQ(std::string(oId.m_sName.m_sz, oId.m_sName.GetLength()), c.m_sz);
    }
    // The rule in full: CRC-32 of 0, h0, 0, h1, 0, h2, 0, h3.
    const unsigned int h = qCrc32(Bytes("some/name"), 9, 0);
    // The zeros at the even places are the bytes of the running checksum, which is 0 after Clear;
    // the bytes of h take the odd places, lowest first.
    const unsigned char au8[8] = {0, (unsigned char)h, 0, (unsigned char)(h >> 8), 0, (unsigned char)(h >> 16), 0,
                                  (unsigned char)(h >> 24)};
    EXPECT_EQ(qCHashId::BuildId("some/name"_qs, 0), qCrc32(au8, 8, 0));
}

// Names past any fixed lowering buffer are lowered whole.
TEST(qCHashId, LongNamesAreLoweredWhole)
{
    // BuildId lowers long names in pieces of 256 bytes: 255 and 256 stay within one piece, 1025
    // leaves a single byte for a fifth, and 5000 ends with a piece of 136.
    for (size_t uLength : {255u, 256u, 1023u, 1024u, 1025u, 5000u})
    {
        std::string sUpper(uLength, 'A'), sLower(uLength, 'a');
        // A different last letter makes the id depend on the very end of the name, where a short
        // final piece would go wrong.
        sUpper.back() = 'Z';
        sLower.back() = 'z';
        EXPECT_EQ(qCHashId::BuildId(qCTStr<char>(sUpper), qCHashId::c_uLowerCase),
                  qCHashId::BuildId(qCTStr<char>(sLower), 0))
            << uLength;
        // Without the flag the two ids must differ, otherwise the equality above would prove
        // nothing about lowering.
        EXPECT_NE(qCHashId::BuildId(qCTStr<char>(sUpper), 0), qCHashId::BuildId(qCTStr<char>(sLower), 0));
    }
    // Bytes outside A-Z are left alone.
    EXPECT_EQ(qCHashId::BuildId(qCTStr<char>("\xC3\x89T\xC3\x89"), qCHashId::c_uLowerCase),
              qCHashId::BuildId(qCTStr<char>("\xC3\x89t\xC3\x89"), 0));
}

// Every byte value at every place of names of 1 to 20 bytes (the places of
// whole and short steps) and of names about 64 bytes long (where short names
// end), beside neighbours on both sides of the A-Z boundaries: lowering
// changes A-Z and nothing else.
TEST(qCHashId, LoweringChangesOnlyAToZAtEveryPlace)
{
    // The characters just outside A-Z and a-z catch a range that is off by one. 0xC1 and 0xDA are
    // 'A' and 'Z' with the top bit set, which the word-wise lowering must leave alone.
    const char c_acNeighbours[] = {'@', 'A', 'Z', '[', '`', 'a', 'z', '{', '\xC1', '\xDA', '\x00', '\xFF'};
    // 63 is the longest name lowered while it is hashed and 64 the first to go through the buffer;
    // 71 ends there with a short step of 7 bytes.
    std::vector<unsigned int> aLengths = {63, 64, 71};
    for (unsigned int uLength = 1; uLength <= 20; ++uLength)
        aLengths.push_back(uLength);
    for (unsigned int uLength : aLengths)
        for (unsigned int uPlace = 0; uPlace < uLength; ++uPlace)
            for (unsigned int uByte = 0; uByte < 256; ++uByte)
            {
                std::string sName(uLength, ' ');
                // Starting the pattern at uByte changes the neighbours along with the tested byte,
                // so a carry from one byte of a word into the next would show up.
                for (unsigned int k = 0; k < uLength; ++k)
                    sName[k] = c_acNeighbours[(k + uByte) % sizeof(c_acNeighbours)];
                sName[uPlace] = (char)uByte;
                std::string sLowered = sName;
                // The expected text is lowered one character at a time. Bytes from 0x80 up fail
                // the range test whether char is signed or not.
                for (char& c : sLowered)
                    c = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
                // The length is passed explicitly because the names contain zero bytes, which
                // would otherwise end them early.
                ASSERT_EQ(qCHashId::BuildId(qCTStr<char>(sName.data(), uLength), qCHashId::c_uLowerCase),
                          qCHashId::BuildId(qCTStr<char>(sLowered.data(), uLength), 0))
                    << uLength << " " << uPlace << " " << uByte;
            }
}

TEST(qCHashId, LiteralsAreSharedAndSettersKeepNameAndId)
{
    // The array is static because the id points at it instead of holding a copy, so it must live
    // at least as long as the id.
    static const char c_szName[] = "Hero";
    const qCHashId oLiteral(c_szName);
    EXPECT_EQ(oLiteral.m_sName.m_sz, c_szName);
    EXPECT_TRUE(oLiteral.m_sName.IsConst());
    EXPECT_EQ(oLiteral.m_uId, qCHashId::BuildId("Hero"_qs, 0));
    // The length comes from the array: nothing past it is read, terminated or not.
    static const char c_acUnterminated[4] = {'H', 'e', 'r', 'o'};
    // The constructor takes the last element for a terminator without looking at it: four
    // characters give length 3 and the id of "Her".
    const qCHashId oArray(c_acUnterminated);
    EXPECT_EQ(oArray.m_sName.m_sz, c_acUnterminated);
    EXPECT_EQ(oArray.m_sName.GetLength(), 3u);
    EXPECT_EQ(oArray.m_uId, qCHashId::BuildId("Her"_qs, 0));

    qCHashId oId;
    EXPECT_EQ(oId.m_uId, 0u);
    // Setting a name without flags is case-sensitive, so "ABC" gets a different id from the "abc"
    // set next.
    oId.SetName(qCTStr<char>("ABC"));
    EXPECT_EQ(oId.m_uId, 4190816556u);
    oId.SetNameString(qCTString<char>("abc"));
    EXPECT_EQ(oId.m_uId, 851708461u);
    EXPECT_EQ(oId.GetNameString(), "abc");
    oId.Clear();
    EXPECT_EQ(oId.m_uId, 0u);
    EXPECT_EQ(oId.m_sName.GetLength(), 0u);
}

TEST(qChecksumBuilder, EmptyStringsChangeNothing)
{
    qCChecksumBuilder oBuilder;
    oBuilder.Clear();
    // Both a default-constructed text and an empty literal have length 0, so AddString returns the
    // running value without mixing in a 0 as AddBuffer would.
    oBuilder.AddString(qCTStr<char>());
    oBuilder.AddString(""_qs);
    EXPECT_EQ(oBuilder.m_uCrc, 0u);
    EXPECT_EQ(oBuilder.AddString("abc"_qs), 851708461u);
}

TEST(qComputeMd5Hexa, Rfc1321Vectors)
{
    struct
    {
        // A std::string allows the cases below to be built by repeating a character. At 64
        // characters the last block is padding alone; at 120, 56 bytes remain after the first
        // block and the padding spills into a third.
        std::string m_sText;
        const char* m_szDigest;
    } const aCases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Around the padding boundary: the length fits in the last block or not.
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(63, 'x'), "7dc2ca208106a2f703567bdff99d8981"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
        {std::string(65, 'x'), "1bc932052302d074bdec39795fe00cf6"},
        {std::string(120, 'x'), "fb98667f98096de92620b64f46e1c5b5"},
    };
    for (const auto& c : aCases)
    {
        // The output starts with other text to show that the digest replaces it and is not
        // appended.
        qCTString<char> sOut("previous");
        qComputeMd5Hexa(qCTStr<char>(c.m_sText), sOut);
        EXPECT_EQ(sOut, c.m_szDigest) << c.m_sText.size();
    }
}

TEST(qCHashId, PlaceholderFormatting)
{
    const qCHashId oAbc("abc"_qs, 0), oEmpty;
    qCTString<char> s;
    // The x option has no effect on an id: its formatter passes an empty parameter on to the
    // number, so the id stays decimal. Id 0 prints the fixed text without name or parentheses.
    qStringBlindFormat(s, "[{0}] [{1}] [{0:x}]", oAbc, oEmpty);
    EXPECT_EQ(s, "[abc(851708461)] [<empty GfxId>] [abc(851708461)]");

    qCTString<wchar_t> w;
    // The wide overload goes through the same template, which appends the narrow name to the wide
    // text.
    qStringBlindFormat(w, L"{0}", oAbc);
    EXPECT_EQ(std::wstring(w.m_sz, w.GetLength()), L"abc(851708461)");
}

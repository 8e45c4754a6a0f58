// Value layouts in both file kinds: round trips of every layout, and the
// refusals of counts and lengths a file may claim.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qSerialization_testutil.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
// The offset of the first little-endian word a_u in the bytes.
size_t FindWord(std::vector<unsigned char> const& a_v, unsigned int a_u)
{
    // The scan steps by one byte, so it finds words that are not aligned. The first match wins, so
    // a test must look for a value that does not turn up earlier in the bytes by chance.
    for (size_t i = 0; i + 4 <= a_v.size(); ++i)
        if (std::memcmp(a_v.data() + i, &a_u, 4) == 0)
            return i;
    // A miss fails the test but does not stop it; the caller goes on with offset 0.
    ADD_FAILURE() << "word " << a_u << " not found";
    return 0;
}

// Overwrites four bytes in place, so the file keeps its length and only the claimed number
// changes. The caller guarantees that a_uAt + 4 stays within the vector.
void SetWordValueSerialization(std::vector<unsigned char>& a_v, size_t a_uAt, unsigned int a_u) { std::memcpy(a_v.data() + a_uAt, &a_u, 4); }

// Takes the saved values as a and the loaded ones as b. The checks on objects, map, colours and
// target text use fixed numbers, so they hold only for values filled by qFillTestValues. A failed
// ASSERT leaves this helper, not the calling test.
void ExpectLoaded(qCSerTestValues const& a, qCSerTestValues const& b)
{
    EXPECT_TRUE(a.m_oDate == b.m_oDate);
    // Compared on its own, so the check does not depend on whether the date's operator== looks at
    // the day of the week.
    EXPECT_EQ(a.m_oDate.m_u16DayOfWeek, b.m_oDate.m_u16DayOfWeek);
    EXPECT_EQ(a.m_oVersion, b.m_oVersion);
    EXPECT_EQ(a.m_oHash.m_uId, b.m_oHash.m_uId);
    EXPECT_TRUE(a.m_oHash.m_sName == b.m_oHash.m_sName);
    EXPECT_EQ(a.m_oUnique, b.m_oUnique);
    EXPECT_EQ(0, std::memcmp(&a.m_oColor, &b.m_oColor, sizeof(qCColor)));
    EXPECT_EQ(a.m_oFullId, b.m_oFullId);
    EXPECT_EQ(a.m_oFullId.GetCount(), b.m_oFullId.GetCount());
    // The lengths must agree before the loop, which indexes both sides by a's length.
    ASSERT_EQ(a.m_oBits.GetLength(), b.m_oBits.GetLength());
    for (unsigned int u = 0; u < a.m_oBits.GetLength(); ++u)
        EXPECT_EQ(a.m_oBits.GetBit(u), b.m_oBits.GetBit(u)) << u;
    EXPECT_TRUE(a.m_sShared == b.m_sShared);
    EXPECT_EQ(a.m_sShared.m_pData, b.m_sShared.m_pData);           // the same shared block
    ASSERT_EQ(a.m_vwsTexts.GetLength(), b.m_vwsTexts.GetLength());
    for (unsigned int u = 0; u < a.m_vwsTexts.GetLength(); ++u)
        EXPECT_TRUE(a.m_vwsTexts[u] == b.m_vwsTexts[u]) << u;
    // Slot 0 holds a part, slot 1 is null and slot 2 repeats slot 0. Comparing pointers shows that
    // an object referenced twice is loaded once and not as two copies.
    ASSERT_EQ(b.m_vpObjects.GetLength(), 3u);
    auto* const pPart = dynamic_cast<qCSerTestPart*>(b.m_vpObjects[0]);
    ASSERT_NE(pPart, nullptr);
    EXPECT_EQ(pPart->m_uTag, 77u);
    EXPECT_EQ(b.m_vpObjects[1], nullptr);
    EXPECT_EQ(b.m_vpObjects[2], pPart);
    ASSERT_EQ(b.m_oMap.GetLength(), 2u);
    // The lookup needs a non-const map, hence the cast. The caller saves b again afterwards and
    // compares the output, so these lookups must find existing keys and leave the map as it was.
    EXPECT_EQ(const_cast<qCSerTestValues&>(b).m_oMap.FindOrAdd(7), true);
    EXPECT_EQ(const_cast<qCSerTestValues&>(b).m_oMap.FindOrAdd(3), false);
    ASSERT_EQ(b.m_oColors.GetLength(), 1u);
    EXPECT_EQ(const_cast<qCSerTestValues&>(b).m_oColors.FindOrAdd(0.5f).m_fB, 0.3f);
    EXPECT_EQ(a.m_ePlatform, b.m_ePlatform);
    EXPECT_TRUE(a.m_oTarget == b.m_oTarget);
    EXPECT_TRUE(b.m_oTarget.m_sText.Equals("Levels/Main Hall"));
}

} // namespace

// Each block saves, loads, compares and saves again. The second save must equal the first exactly,
// which also covers saved fields that ExpectLoaded does not compare.
TEST(qValueSerialization, EveryLayoutRoundTripsInBothFileKinds)
{
    // Read before oPart is built, so the final count of iAlive + 1 leaves room for oPart and for
    // no loaded part.
    int const iAlive = g_oSerTestLog.m_iPartsAlive;
    qCSerTestPart oPart;
    qCSerTestValues oSaved;
    qFillTestValues(oSaved, oPart);
    {
        std::string const sText = qTestSaveText(oSaved);
        EXPECT_NE(sText.find("u|BitsCount=9\n"), std::string::npos);
        qCSerTestValues oLoaded;
        ASSERT_TRUE(qTestLoadText(sText, oLoaded));
        ExpectLoaded(oSaved, oLoaded);
        EXPECT_EQ(qTestSaveText(oLoaded), sText);
        // Comes after the comparisons, because ExpectLoaded reads the loaded part through its
        // pointer.
        qDestroyLoadedParts(oLoaded);
    }
    {
        std::vector<unsigned char> const vBytes = qTestSaveBinary(oSaved);
        qCSerTestValues oLoaded;
        ASSERT_TRUE(qTestLoadBinary(vBytes, oLoaded));
        ExpectLoaded(oSaved, oLoaded);
        EXPECT_EQ(qTestSaveBinary(oLoaded), vBytes);
        qDestroyLoadedParts(oLoaded);
    }
    EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive + 1);             // the loaded parts are gone
}

TEST(qValueSerialization, BinaryWordsOfTheSmallLayouts)
{
    qCSerTestValues o;
    unsigned char const aucBits[2] = {0xA5, 0x01};
    // Nine bits need two bytes: 0xA5 gives the first eight and the lowest bit of 0x01 gives the
    // ninth.
    o.m_oBits.Add(aucBits, 9);
    // The two halves differ, so swapped words would show up in the check below.
    o.m_oVersion = qMakeClassVersion(0x1234, 0x5678);
    std::vector<unsigned char> const v = qTestSaveBinary(o);
    // A version is two 32-bit words, major first.
    size_t const uVersion = FindWord(v, 0x1234);
    unsigned int u = 0;
    std::memcpy(&u, v.data() + uVersion + 4, 4);
    EXPECT_EQ(u, 0x5678u);
    // Nine bits: the count, then a byte buffer of 2 bytes.
    size_t const uBits = FindWord(v, 9);
    std::memcpy(&u, v.data() + uBits + 4, 4);
    EXPECT_EQ(u, 2u);
    EXPECT_EQ(v[uBits + 8], 0xA5);
    EXPECT_EQ(v[uBits + 9] & 1, 0x01);           // bits past the length are not set
}

// Saves one valid object, then changes one count or length at a time. The values 4242, 7 and 3
// double as landmarks for finding the words in the binary file.
TEST(qValueSerialization, RefusesCountsAndLengthsTheFileCannotHold)
{
    qCSerTestValues oSaved;
    oSaved.m_oFullId.Append(4242, true);
    oSaved.m_oBits.Add("\x5A", 7);
    // The member is replaced in place: its destructor runs first to end the old string, and
    // oSaved's own destructor later ends the new one. Without the placement new, that later
    // destruction would hit a dead object.
    oSaved.m_sShared.~qCTSharedString();
    new (&oSaved.m_sShared) qCTSharedString<char>(qCTString<char>("abc"));
    std::string const sText = qTestSaveText(oSaved);
    std::vector<unsigned char> const vBytes = qTestSaveBinary(oSaved);

    struct qSRow
    {
        char const* m_szFrom;
        char const* m_szTo;
    };
    // 67108865 is one more than 64 * 1024 * 1024, and 1000001 is one more than the largest vector
    // length accepted as a count.
    qSRow const aRows[] = {
        {"u|Count=1\n", "u|Count=9\n"},                                 // a full id of nine items
        {"u|BitsCount=7\n", "u|BitsCount=67108865\n"},                  // past the cap
        {"u|Length=3\n", "u|Length=67108865\n"},
        {"u|Vector.Length=0\n", "u|Vector.Length=1000001\n"},
    };
    for (qSRow const& r : aRows)
    {
        qCSerTestValues o;
        EXPECT_FALSE(qTestLoadText(qTestReplace(sText, r.m_szFrom, r.m_szTo), o)) << r.m_szTo;
    }
    // Nine full-id items with their words present, so only the bound refuses them.
    {
        std::string sNine = "u|Count=9\n";
        for (int i = 0; i < 9; ++i)
            sNine += "u|Item=1\nb|Flag=0\n";
        qCSerTestValues o;
        EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "u|Count=1\nu|Item=4242\nb|Flag=1\n", sNine), o));
        // The counterpart with eight items must load, which shows that the count caused the
        // refusal and not the shape of the text. The header "u|Count=9\n" is 10 characters and
        // each item with its flag is 18, so the substring is exactly eight items. It loads into
        // the object the refused load left behind, and the count of 8 shows that nothing was left
        // over.
        EXPECT_TRUE(qTestLoadText(qTestReplace(sText, "u|Count=1\nu|Item=4242\nb|Flag=1\n", "u|Count=8\n" + sNine.substr(10, 8 * 18)), o));
        EXPECT_EQ(o.m_oFullId.GetCount(), 8u);
    }
    // 4242 is the first item, and the count is the word just before it.
    size_t const uFullId = FindWord(vBytes, 4242) - 4;
    size_t const uBits = FindWord(vBytes, 7);
    size_t const uShared = FindWord(vBytes, 3);
    struct qSWord
    {
        size_t m_uAt;
        unsigned int m_u;
    };
    // 0x4000001 is 67108865, one past the cap. 0x400000 bits and a length of 4096 are below the
    // cap, but they do not fit the one byte of bits and the three characters that were saved.
    qSWord const aWords[] = {{uFullId, 9}, {uBits, 0x4000001}, {uBits, 0x400000}, {uShared, 0x4000001}, {uShared, 4096}};
    for (qSWord const& w : aWords)
    {
        // A fresh copy for each row keeps the changes from adding up.
        std::vector<unsigned char> v = vBytes;
        SetWordValueSerialization(v, w.m_uAt, w.m_u);
        qCSerTestValues o;
        EXPECT_FALSE(qTestLoadBinary(v, o)) << w.m_u;
    }
}

// In the first three rows 2864386321 stands in place of the length, followed by class entries of a
// name and two numbers, and only then by the real count. The second row has an extra class entry
// before qISerializable.
TEST(qValueSerialization, OlderVectorHeadersAndTheCountLimit)
{
    qCSerTestValues oSaved;
    // One element of one character gives a single "u|char=120" line, since 120 is the code of x.
    // The end marker is inserted after that line.
    oSaved.m_vwsTexts.AddParam(qCTString<wchar_t>(L"x"));
    std::string const sText = qTestSaveText(oSaved);
    std::string const sCount = "u|Vector.Length=1\n";
    struct qSRow
    {
        std::string m_sHeader;
        std::string m_sEnd;
        bool m_bOk;
    };
    qSRow const aRows[] = {
        {"u|Vector.Length=2864386321\ns|ClassName=qISerializable\nu|=1\nu|=2\n" + sCount, "u|End=0\n", true},
        {"u|Vector.Length=2864386321\ns|ClassName=qCOther\nu|=1\nu|=2\ns|ClassName=qISerializable\nu|=1\nu|=2\n"
             + sCount,
         "u|End=0\n", true},
        {"u|Vector.Length=2864386321\ns|ClassName=qISerializable\nu|=1\nu|=2\n" + sCount, "", false},  // no end marker
        {"u|Vector.Length=1000000\n", "", false},       // allowed, but the elements are missing
    };
    for (qSRow const& r : aRows)
    {
        std::string s = qTestReplace(sText, sCount, r.m_sHeader);
        s = qTestReplace(s, "u|char=120\n", "u|char=120\n" + r.m_sEnd);
        qCSerTestValues o;
        EXPECT_EQ(qTestLoadText(s, o), r.m_bOk) << r.m_sHeader;
        if (r.m_bOk)
        {
            ASSERT_EQ(o.m_vwsTexts.GetLength(), 1u);
            EXPECT_TRUE(o.m_vwsTexts[0] == qCTString<wchar_t>(L"x"));
        }
    }
}

TEST(qValueSerialization, ANonEmptyWideSharedStringFailsCleanly)
{
    qCSerTestValues o;
    o.m_wsShared.~qCTSharedString();
    new (&o.m_wsShared) qCTSharedString<wchar_t>(qCTString<wchar_t>(L"wide"));
    // Starts as true, so a false after the first save was set by that save.
    bool bOk = true;
    qTestSaveText(o, &bOk);
    EXPECT_FALSE(bOk);
    qTestSaveBinary(o, &bOk);
    EXPECT_FALSE(bOk);

    // Files claiming one: both loaders refuse them and the object stays destructible.
    qCSerTestValues oShared;
    oShared.m_sShared.~qCTSharedString();
    new (&oShared.m_sShared) qCTSharedString<char>(qCTString<char>("abc"));
    std::string const sText = qTestSaveText(oShared);
    // The narrow string has length 3, so it cannot match this search for an empty one.
    size_t const uAt = sText.find("u|Length=0\n");
    ASSERT_NE(uAt, std::string::npos);
    std::string s = sText;
    // The 11 characters replaced are the whole "u|Length=0" line with its newline.
    s.replace(uAt, 11, "u|Length=1\nU|Hash=0\nw|Buffer=a\n");
    qCSerTestValues oText;
    EXPECT_FALSE(qTestLoadText(s, oText));

    std::vector<unsigned char> v = qTestSaveBinary(oShared);
    size_t uAbc = 0;
    while (uAbc + 3 <= v.size() && std::memcmp(v.data() + uAbc, "abc", 3) != 0)
        ++uAbc;
    // The length word starts 7 bytes after the start of "abc": three characters and four more
    // bytes. It ends before offset 11, so this check keeps the read and the overwrite inside the
    // vector.
    ASSERT_LT(uAbc + 11, v.size());
    EXPECT_EQ(v[uAbc + 7], 0u);                     // the wide string's length word
    SetWordValueSerialization(v, uAbc + 7, 1);
    qCSerTestValues oBinary;
    EXPECT_FALSE(qTestLoadBinary(v, oBinary));
}

// A platform number counts only when it is one of the eight.
TEST(qValueSerialization, EnumValuesInRange)
{
    qCSerTestValues oSaved;
    // XOne is written as 3, the text that the rows replace.
    oSaved.m_ePlatform = qSCookingPlatform::XOne;
    std::string const sText = qTestSaveText(oSaved);
    struct qSRow
    {
        char const* m_szValue;
        bool m_bOk;
    };
    // 0 and 7 are the two ends of the range; 8 and -1 lie just outside it, and -1 also shows that
    // a negative number is not let through by an upper bound alone.
    qSRow const aRows[] = {{"0", true}, {"7", true}, {"8", false}, {"-1", false}};
    for (qSRow const& r : aRows)
    {
        qCSerTestValues o;
        EXPECT_EQ(qTestLoadText(qTestReplace(sText, "i|Platform=3\n", std::string("i|Platform=") + r.m_szValue + "\n"), o),
                  r.m_bOk)
            << r.m_szValue;
        if (r.m_bOk)
        {
            EXPECT_EQ(static_cast<int>(o.m_ePlatform), std::atoi(r.m_szValue));
        }
    }
}

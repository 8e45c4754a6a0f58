// Binary object files: the byte layout, the round trip, the version word,
// legacy files and the refusals of bad counts, markers and classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qSerialization_testutil.h"

namespace
{
std::vector<unsigned char> Save(qISerializable& a_roObject, bool a_bCooked = false)
{
    qCMemoryBinaryStream oStream;
    qCBinarySaver oSaver;
    oSaver.m_bCooked = a_bCooked;
    EXPECT_TRUE(oSaver.Open(oStream));
    EXPECT_TRUE(oSaver.ProcessObjectAndPointers(a_roObject, "Object"));
    return std::vector<unsigned char>(oStream.m_vContent.m_ptData,
                                      oStream.m_vContent.m_ptData + oStream.m_vContent.GetLength());
}

bool Load(std::vector<unsigned char> const& a_vBytes, qISerializable& a_roObject, std::string* a_psRule = nullptr,
          qCBinaryLoader* a_pLoader = nullptr)
{
    qCMemoryBinaryStream oStream;
    oStream.m_vContent.CopyFrom(a_vBytes.data(), static_cast<unsigned int>(a_vBytes.size()));
    qCBinaryLoader oOwn;
    qCBinaryLoader& roLoader = a_pLoader ? *a_pLoader : oOwn;
    bool const bOk = roLoader.Open(oStream) && roLoader.ProcessObjectAndPointers(a_roObject, "Object");
    if (a_psRule)
        *a_psRule = roLoader.GetFailureRule().m_sz;
    return bOk;
}

// Little-endian words and strings, as the files hold them.
struct qSBytes
{
    std::vector<unsigned char> m_v;
    qSBytes& U32(unsigned int u)
    {
        for (int i = 0; i < 4; ++i)
            m_v.push_back(static_cast<unsigned char>(u >> (8 * i)));
        return *this;
    }
    qSBytes& Str(char const* sz)
    {
        U32(static_cast<unsigned int>(std::strlen(sz)));
        m_v.insert(m_v.end(), sz, sz + std::strlen(sz));
        return *this;
    }
    qSBytes& F32(float f)
    {
        unsigned int u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    qSBytes& U8(unsigned char u)
    {
        m_v.push_back(u);
        return *this;
    }
};

unsigned int WordAt(std::vector<unsigned char> const& a_v, size_t a_uAt)
{
    unsigned int u;
    std::memcpy(&u, a_v.data() + a_uAt, 4);
    return u;
}

void SetWord(std::vector<unsigned char>& a_v, size_t a_uAt, unsigned int a_u) { std::memcpy(a_v.data() + a_uAt, &a_u, 4); }

// A root file with the given version word and class-table rows of our chain.
qSBytes RootFile(unsigned int a_uMinorWord, unsigned int a_uRootMinor = 2)
{
    qSBytes o;
    o.U32(a_uMinorWord);
    if (a_uMinorWord >= 3)
        o.U32(0);
    o.U32(0xAABB1111).U32(2);
    o.Str("qCSerTestRoot").U32(910001).U32(1).U32(a_uRootMinor).U32(1941868);
    o.Str("qISerializable").U32(1941868).U32(1).U32(0).U32(0xFFFFFFFF);
    o.U32(0xAABB2222).U32(0xAABB1111).U32(0).U32(0xAABB2222);
    o.U32(0xAABB1111).U32(0).U32(5).U32(6).F32(1.5f).U8(1).U32(0xAABB2222);
    return o;
}
} // namespace

TEST(qCBinarySaver, WritesTheLayoutAndTheEncodings)
{
    qCSerTestRoot oRoot;
    oRoot.m_i = 5;
    oRoot.m_u = 6;
    oRoot.m_f = 1.5f;
    oRoot.m_b = true;
    EXPECT_EQ(Save(oRoot), RootFile(12).m_v);
    qCSerTestRoot oLoaded;
    ASSERT_TRUE(Load(RootFile(12).m_v, oLoaded));
    EXPECT_TRUE(oLoaded.m_b);

    // Flags, an empty string as four zero bytes and a wide string as 16-bit units.
    qCSerTestMiddle oMiddle;
    oMiddle.m_ws = L"AB";
    std::vector<unsigned char> const v = Save(oMiddle, true);
    qSBytes oHead;
    oHead.U32(12).U32(1).Str("Cooked").Str("1");
    ASSERT_GE(v.size(), oHead.m_v.size());
    EXPECT_TRUE(std::equal(oHead.m_v.begin(), oHead.m_v.end(), v.begin()));
    unsigned char const aucTail[] = {0, 0, 0, 0, 2, 0, 0, 0, 0x41, 0, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x22, 0x22, 0xBB, 0xAA};
    ASSERT_GE(v.size(), sizeof(aucTail));
    EXPECT_EQ(std::memcmp(v.data() + v.size() - sizeof(aucTail), aucTail, sizeof(aucTail)), 0);
    qCBinaryLoader oLoader;
    qCSerTestMiddle oMiddleLoaded;
    ASSERT_TRUE(Load(v, oMiddleLoaded, nullptr, &oLoader));
    EXPECT_TRUE(oLoader.m_bCooked);
    EXPECT_FALSE(oLoader.m_bUseLoadInfoStack);            // a non-empty class table turns it off
}

TEST(qCBinarySaver, GraphRoundTripsByteIdentical)
{
    qCSerTestLeaf oMain;
    qCSerTestPart aoParts[3];
    oMain.m_ll = -1;
    oMain.m_s = "text";
    oMain.m_ws = L"a\U0001F600\u00e9";
    std::memcpy(oMain.m_acName, "sixteen-chars-nm", 15);
    oMain.m_aucBytes[3] = 0xFF;
    oMain.m_pA = oMain.m_pB = &aoParts[0];
    oMain.m_pMain = &oMain;
    oMain.m_oPart.m_pLink = &aoParts[1];
    aoParts[1].m_pLink = &aoParts[2];
    aoParts[2].m_uTag = 42;
    std::vector<unsigned char> const vFirst = Save(oMain);
    qCSerTestLeaf oLoaded;
    ASSERT_TRUE(Load(vFirst, oLoaded));
    EXPECT_EQ(Save(oLoaded), vFirst);
    EXPECT_EQ(oLoaded.m_pA, oLoaded.m_pB);
    EXPECT_EQ(oLoaded.m_pMain, &oLoaded);
    EXPECT_EQ(oLoaded.m_pNull, nullptr);
    EXPECT_EQ(std::wstring(oLoaded.m_ws.m_sz), L"a\U0001F600\u00e9");   // the surrogate pair combined
    EXPECT_STREQ(oLoaded.m_acName, "sixteen-chars-n");
    auto* const pLinked = dynamic_cast<qCSerTestPart*>(oLoaded.m_oPart.m_pLink);
    ASSERT_NE(pLinked, nullptr);
    EXPECT_EQ(static_cast<qCSerTestPart*>(pLinked->m_pLink)->m_uTag, 42u);
    qDestroyLoadedParts(oLoaded);
}

TEST(qCBinaryLoader, VersionWord)
{
    struct qSCase
    {
        unsigned int m_uWord;
        bool m_bAccepted;
    } const aCases[] = {{0xAABB1111, false}, {1, false}, {0x10000, false}, {0, false}, {2, true}, {12, true}, {13, true}};
    for (qSCase const& ro : aCases)
    {
        qCSerTestRoot o;
        qSBytes oFile;
        if (ro.m_uWord >= 10 && ro.m_uWord <= 0xFFFF)
            oFile = RootFile(ro.m_uWord);
        else
            oFile.U32(ro.m_uWord).U32(0).U32(0xAABB1111).U32(0).U32(5).U32(6).F32(1.5f).U8(1).U32(0xAABB2222);
        qCMemoryBinaryStream oStream;
        oStream.m_vContent.CopyFrom(oFile.m_v.data(), static_cast<unsigned int>(oFile.m_v.size()));
        qCBinaryLoader oLoader;
        EXPECT_EQ(oLoader.Open(oStream), ro.m_bAccepted) << std::hex << ro.m_uWord;
        if (ro.m_uWord == 0xAABB1111)
        {
            EXPECT_EQ(oLoader.GetFileVersion(), qMakeClassVersion(1, 1));
        }
    }
    qCSerTestRoot o;
    EXPECT_TRUE(Load(RootFile(13).m_v, o));               // newer minors read with the current layout
}

TEST(qCBinaryLoader, ClassAndObjectCounts)
{
    // 512 rows are accepted, 513 refused.
    for (unsigned int uRows : {512u, 513u})
    {
        qSBytes o;
        o.U32(12).U32(0).U32(0xAABB1111).U32(uRows);
        o.Str("qCSerTestRoot").U32(910001).U32(1).U32(2).U32(1941868);
        o.Str("qISerializable").U32(1941868).U32(1).U32(0).U32(0xFFFFFFFF);
        for (unsigned int u = 2; u < uRows; ++u)
            o.Str("x").U32(5000000 + u).U32(1).U32(0).U32(0xFFFFFFFF);
        o.U32(0xAABB2222).U32(0xAABB1111).U32(0).U32(0xAABB2222);
        o.U32(0xAABB1111).U32(0).U32(5).U32(6).F32(1.5f).U8(1).U32(0xAABB2222);
        qCSerTestRoot oRoot;
        std::string sRule;
        EXPECT_EQ(Load(o.m_v, oRoot, &sRule), uRows == 512) << sRule;
    }
    // 10^8 objects in a small file are refused before any is made.
    std::vector<unsigned char> v = RootFile(12).m_v;
    size_t const uObjectCount = v.size() - 33;              // before the table's end marker and the main object's 25 bytes
    ASSERT_EQ(WordAt(v, uObjectCount - 4), 0xAABB1111u);
    SetWord(v, uObjectCount, 100000000);
    int const iAlive = g_oSerTestLog.m_iPartsAlive;
    qCSerTestRoot oRoot;
    std::string sRule;
    EXPECT_FALSE(Load(v, oRoot, &sRule));
    EXPECT_EQ(sRule, "object count beyond the stream");
    EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive);
}

TEST(qCBinaryLoader, RefusesBadRowsMarkersIndexesAndClasses)
{
    qCSerTestLeaf oMain;
    qCSerTestPart oPart;
    oMain.m_pA = &oPart;
    std::vector<unsigned char> const vGood = Save(oMain);
    // Offsets in the good file: version, flag count, marker, count, then the rows.
    size_t const uFirstRow = 16;
    size_t const uLeafMajor = uFirstRow + 4 + std::strlen("qCSerTestLeaf") + 4;
    struct qSCase
    {
        char const* m_szWhat;
        size_t m_uAt;
        unsigned int m_uValue;
        char const* m_szRule;
    } const aCases[] = {
        {"class count", 12, 0xFFFFFFFF, "more than 512 classes"},
        {"first marker", 8, 0xAABB2222, "missing block marker"},
        {"row major above 16 bits", uLeafMajor, 0x10001, "class version above 0xFFFF"},
        {"stored major", uLeafMajor, 2, "refused class chain"},
        {"stored minor above ours", uLeafMajor + 4, 1, "refused class chain"},
        {"unknown class id", uLeafMajor - 4, 12, "refused class chain"},
    };
    for (qSCase const& ro : aCases)
    {
        std::vector<unsigned char> v = vGood;
        SetWord(v, ro.m_uAt, ro.m_uValue);
        qCSerTestLeaf oLoaded;
        std::string sRule;
        EXPECT_FALSE(Load(v, oLoaded, &sRule)) << ro.m_szWhat;
        EXPECT_EQ(sRule, ro.m_szRule) << ro.m_szWhat;
    }
    // The part's row: an abstract, a non-serializable and an unknown class for the table object.
    size_t uPartRow = 0;
    for (size_t u = 0; u + 13 < vGood.size(); ++u)
        if (std::memcmp(vGood.data() + u, "qCSerTestPart", 13) == 0 && vGood[u + 13] != 'B')
        {
            uPartRow = u + 13;
            break;
        }
    ASSERT_NE(uPartRow, 0u);
    for (unsigned int uId : {910030u, 910031u, 77u})
    {
        std::vector<unsigned char> v = vGood;
        SetWord(v, uPartRow, uId);
        qCSerTestLeaf oLoaded;
        int const iAlive = g_oSerTestLog.m_iPartsAlive;
        std::string sRule;
        EXPECT_FALSE(Load(v, oLoaded, &sRule)) << uId;
        EXPECT_EQ(sRule, "object of an unknown, abstract or non-serializable class") << uId;
        EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive);
    }
    // Truncation at every offset.
    for (size_t uLength = 0; uLength < vGood.size(); ++uLength)
    {
        std::vector<unsigned char> const vCut(vGood.begin(), vGood.begin() + static_cast<long>(uLength));
        qCSerTestLeaf oLoaded;
        EXPECT_FALSE(Load(vCut, oLoaded)) << uLength;
    }
}

TEST(qCBinaryLoader, PointersStringsAndBuffers)
{
    qCSerTestLeaf oMain;
    qCSerTestPart oPart;
    oMain.m_pA = &oPart;
    oMain.m_pB = &oMain;
    std::vector<unsigned char> const vGood = Save(oMain);
    // Find the A and B pointer words: index 0 then 0xFFFFFFFE (main).
    size_t uA = 0;
    for (size_t u = 0; u + 8 <= vGood.size(); ++u)
        if (WordAt(vGood, u) == 0 && WordAt(vGood, u + 4) == 0xFFFFFFFE)
            uA = u;
    ASSERT_NE(uA, 0u);
    std::vector<unsigned char> v = vGood;
    SetWord(v, uA, 1);                                   // the object count
    qCSerTestLeaf oLoaded;
    std::string sRule;
    EXPECT_FALSE(Load(v, oLoaded, &sRule));
    EXPECT_EQ(sRule, "pointer outside the object table");

    // The name buffer: 15 characters fit its 16 bytes with the NUL, 16 do not.
    size_t const uName = uA - 12;                        // the name's length, then the bytes' length and 4 bytes
    ASSERT_EQ(WordAt(vGood, uName), 0u);
    ASSERT_EQ(WordAt(vGood, uName + 4), 4u);
    for (unsigned int uLength : {15u, 16u})
    {
        v = vGood;
        SetWord(v, uName, uLength);
        v.insert(v.begin() + static_cast<long>(uName) + 4, uLength, 'n');
        qCSerTestLeaf oNamed;
        EXPECT_EQ(Load(v, oNamed, &sRule), uLength == 15) << sRule;
        if (uLength == 16)
        {
            EXPECT_EQ(sRule, "string longer than its buffer");
        }
        qDestroyLoadedParts(oNamed);
    }
    // A byte buffer longer than its size.
    v = vGood;
    SetWord(v, uName + 4, 5);
    EXPECT_FALSE(Load(v, oLoaded, &sRule));
    EXPECT_EQ(sRule, "byte buffer longer than its size");
}

TEST(qCBinaryLoader, LegacyClassDescriptionsPerObject)
{
    // Minor 9: an object table of ids and names, descriptions before each object's values.
    qSBytes o;
    o.U32(9).U32(0).U32(1).U32(910011).Str("qCSerTestPart");
    for (unsigned int uLink : {0xFFFFFFFEu, 0u})        // the table part, then the main part
    {
        o.U32(0xAABB1111).Str("qCSerTestPart").U32(910011).U32(1).U32(0);
        o.Str("qCSerTestPartBase").U32(910010).U32(1).U32(0).Str("qISerializable").U32(1941868).U32(1).U32(0);
        o.U32(6).U32(7).U32(uLink).U32(0xAABB2222);
    }
    qCSerTestPart oMain;
    qCBinaryLoader oLoader;
    std::string sRule;
    ASSERT_TRUE(Load(o.m_v, oMain, &sRule, &oLoader)) << sRule;
    EXPECT_TRUE(oLoader.m_bUseLoadInfoStack);
    auto* const pTable = dynamic_cast<qCSerTestPart*>(oMain.m_pLink);
    ASSERT_NE(pTable, nullptr);
    EXPECT_EQ(pTable->m_pLink, &oMain);
    pTable->GetMetaClass()->DestroyObject(pTable);

    qSBytes o9;
    o9.U32(9).U32(0).U32(0);
    o9.U32(0xAABB1111).Str("qCSerTestRoot").U32(910001).U32(1).U32(1).Str("qISerializable").U32(1941868).U32(1).U32(0);
    o9.U32(3).U32(4).F32(0.25f).U32(0xAABB2222);       // stored minor 1: no bool
    qCSerTestRoot oRoot;
    ASSERT_TRUE(Load(o9.m_v, oRoot, &sRule)) << sRule;
    EXPECT_EQ(oRoot.m_u, 4u);
    EXPECT_FALSE(oRoot.m_b);
    // Minor 4: no ids.
    qSBytes o4;
    o4.U32(4).U32(0).U32(0);
    o4.U32(0xAABB1111).Str("qCSerTestRoot").U32(1).U32(2).Str("qISerializable").U32(1).U32(0);
    o4.U32(3).U32(4).F32(0.25f).U8(1).U32(0xAABB2222);
    qCSerTestRoot oRoot4;
    ASSERT_TRUE(Load(o4.m_v, oRoot4, &sRule)) << sRule;
    EXPECT_TRUE(oRoot4.m_b);                            // the stored minor 2 reached the object
    // A stored name of another class is refused (its handler accepts no change).
    o4.m_v[16] = 'X';
    EXPECT_FALSE(Load(o4.m_v, oRoot4));
}

// A loader used again reads an older file (class descriptions per object)
// as a new loader does, whatever it read before: a file with a class table
// must not leave the per-object descriptions unrecorded.
TEST(qCBinaryLoader, AReusedLoaderReadsAnOlderFileAsANewOne)
{
    qSBytes o9;
    o9.U32(9).U32(0).U32(0);
    o9.U32(0xAABB1111).Str("qCSerTestRoot").U32(910001).U32(1).U32(1).Str("qISerializable").U32(1941868).U32(1).U32(0);
    o9.U32(3).U32(4).F32(0.25f).U32(0xAABB2222);       // stored minor 1: no bool
    qCSerTestRoot oNew;
    oNew.m_b = true;
    std::vector<unsigned char> const vNew = Save(oNew);
    qCBinaryLoader oLoader;
    for (bool bNewFirst : {false, true})
    {
        std::string sRule;
        if (bNewFirst)
        {
            qCSerTestRoot oFirst;
            ASSERT_TRUE(Load(vNew, oFirst, &sRule, &oLoader)) << sRule;
            EXPECT_TRUE(oFirst.m_b);
        }
        qCSerTestRoot oOld;
        oOld.m_b = true;
        ASSERT_TRUE(Load(o9.m_v, oOld, &sRule, &oLoader)) << bNewFirst << " " << sRule;
        EXPECT_EQ(oOld.m_u, 4u) << bNewFirst;
        EXPECT_TRUE(oOld.m_b) << bNewFirst;             // minor 1 stores no bool: the object's stays
    }
}

// A NUL anywhere in a stored string refuses it, whatever the length and the
// bytes around it; the failure is reported at the string's end, counted from
// where the loader opened the content (not from the content's start).
TEST(qCBinaryLoader, AStringHoldingANulAnywhereIsRefused)
{
    unsigned char const acFill[] = {'a', 0x01, 0x80, 0xFF, 0x7F, 'z'};
    for (unsigned int uPrefix : {0u, 3u})
        for (unsigned int uLength = 1; uLength <= 40; ++uLength)
            for (int iNul = -1; iNul < static_cast<int>(uLength); ++iNul)
            {
                qSBytes o;
                for (unsigned int u = 0; u < uPrefix; ++u)
                    o.U8(0xEE);
                o.U32(12).U32(0).U32(uLength);
                std::string sText;
                for (unsigned int u = 0; u < uLength; ++u)
                    sText += static_cast<char>(static_cast<int>(u) == iNul ? 0 : acFill[(u * 7 + uLength) % 6]);
                o.m_v.insert(o.m_v.end(), sText.begin(), sText.end());
                qCMemoryBinaryStream oStream;
                oStream.m_vContent.CopyFrom(o.m_v.data(), static_cast<unsigned int>(o.m_v.size()));
                oStream.m_uPosition = uPrefix;
                qCBinaryLoader oLoader;
                ASSERT_TRUE(oLoader.Open(oStream));
                qCTString<char> s;
                bool const bOk = oLoader.Serialize(s, "");
                EXPECT_EQ(bOk, iNul < 0) << uLength << " " << iNul;
                if (bOk)
                {
                    EXPECT_EQ(std::string(s.m_sz, s.GetLength()), sText) << uLength;
                }
                else
                {
                    EXPECT_EQ(std::string(oLoader.GetFailureRule().m_sz), "string holding a NUL");
                    EXPECT_EQ(oLoader.GetFailurePosition(), 12u + uLength) << uLength << " " << iNul;
                }
            }
}

/*
 * Checks the identity and diagnostic helpers of the kernel through the texts and values they give
 * back. Ids are generated, printed and scanned again, and one fixed id ties its braced text to its
 * bytes and to its four words. Further tests cover the version constants, the errno texts with a
 * table of named codes, and the build records, which sit in a shared singleton and are therefore
 * cleared before and after use. The results are compared as std::string, made from pointer and
 * length.
 */
#include "Common/Kernel/qUniqueId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Common/Kernel/qBuildInfo.h"
#include "Common/Kernel/qErrno.h"

namespace
{
std::string TextUniqueId(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}

// The digits differ from byte to byte, so a swapped or misplaced field shows in every comparison.
// It also serves as the value that a failed scan must preserve.
qCUniqueId Known()
{
    qCUniqueId oId;
    EXPECT_TRUE(oId.Scan("{01234567-89ab-cdef-0011-223344556677}"));
    return oId;
}
} // namespace

TEST(qCUniqueId, GeneratedIdsAreNotNullAndDiffer)
{
    qCUniqueId oFirst, oSecond;
    EXPECT_TRUE(oFirst.IsNull());
    oFirst.Generate();
    oSecond.Generate();
    EXPECT_FALSE(oFirst.IsNull());
    EXPECT_NE(oFirst, oSecond);
    qCUniqueId oCopy(oFirst);
    EXPECT_EQ(oCopy, oFirst);
    oCopy.SetNull();
    EXPECT_TRUE(oCopy.IsNull());

    // The braced text scans back to an equal id.
    qCTString<char> s;
    // Format appends, so s has to be empty here for Scan to find the opening brace first.
    oFirst.Format(s, true);
    qCUniqueId oScanned;
    EXPECT_TRUE(oScanned.Scan(s.m_sz));
    EXPECT_EQ(oScanned, oFirst);
}

TEST(qCUniqueId, TextForms)
{
    qCUniqueId const oId = Known();
    qCTString<char> sBraced, sWords;
    oId.Format(sBraced, true);
    oId.Format(sWords, false);
    EXPECT_EQ(TextUniqueId(sBraced), "{01234567-89ab-cdef-0011-223344556677}");
    // The words of the same bytes, in the machine's order.
    unsigned char au8[16];
    // The expected bytes hold on a little-endian machine: the first field 0x01234567 is stored as
    // 67 45 23 01 and the second, 0x89ab, as ab 89. The last eight fields are single bytes and
    // keep the order of the text.
    std::memcpy(au8, &oId, 16);
    EXPECT_EQ(au8[0], 0x67);
    EXPECT_EQ(au8[4], 0xab);
    EXPECT_EQ(au8[8], 0x00);
    EXPECT_EQ(au8[15], 0x77);
    // The second word covers the bytes ab 89 ef cd and so reads cdef89ab. The third covers 00 11
    // 22 33 and reads 33221100.
    EXPECT_EQ(TextUniqueId(sWords), "01234567-cdef89ab-33221100-77665544");

    qCTString<wchar_t> w;
    oId.Format(w, true);
    EXPECT_EQ(std::wstring(w.m_sz, w.GetLength()), L"{01234567-89ab-cdef-0011-223344556677}");

    struct
    {
        // No code and "c" both select the braced form, while "x" stands for any other code and
        // selects the words.
        char const* m_szFormat;
        char const* m_szExpected;
    } const aCases[] = {
        {"[{0}]", "[{01234567-89ab-cdef-0011-223344556677}]"},
        {"[{0:c}]", "[{01234567-89ab-cdef-0011-223344556677}]"},
        {"[{0:x}]", "[01234567-cdef89ab-33221100-77665544]"},
    };
    for (auto const& c : aCases)
    {
        qCTString<char> sOut;
        qStringBlindFormat(sOut, c.m_szFormat, oId);
        EXPECT_EQ(TextUniqueId(sOut), c.m_szExpected) << c.m_szFormat;
    }
}

TEST(qCUniqueId, ScanNeedsAllElevenFields)
{
    struct
    {
        char const* m_szText;
        // The third row lacks the last two digits and so yields 10 fields. The fourth fails at the
        // missing brace, and the fifth because the first field takes only eight digits and a "-"
        // must follow.
        bool m_bRead;
    } const aCases[] = {
        {"{01234567-89ab-cdef-0011-223344556677}", true},
        {"{01234567-89ab-cdef-0011-223344556677", true},   // no closing brace
        {"{01234567-89ab-cdef-0011-2233445566}", false},   // 10 fields
        {"01234567-89ab-cdef-0011-223344556677", false},
        {"{0123456789ab-cdef-0011-223344556677}", false},
        {"", false},
        {nullptr, false},
    };
    for (auto const& c : aCases)
    {
        // Starts from a known value instead of null, so that a partial write by a failed scan
        // would be noticed.
        qCUniqueId oId = Known();
        EXPECT_EQ(oId.Scan(c.m_szText), c.m_bRead) << (c.m_szText ? c.m_szText : "null");
        if (!c.m_bRead)
        {
            EXPECT_EQ(oId, Known());  // a failed scan leaves the id alone
        }
    }
}

TEST(qCVersion, NamedValues)
{
    EXPECT_EQ(qCVersion::Null.m_uValue, 0u);
    EXPECT_EQ(qCVersion::Latest.m_uValue, 0xFFFFFFFFu);
    EXPECT_EQ(qCVersion::ReflectionVersion.m_uValue, 1u);
}

TEST(qErrno, Texts)
{
    struct
    {
        // The numbers in the expected texts are those of Linux, where EILSEQ is 84. Numbers
        // without a name, negative ones included, still print with a general text.
        int m_iErrno;
        char const* m_szText;
    } const aCases[] = {
        {2, "Errno = 2 : ENOENT"},
        {EILSEQ, "Errno = 84 : EILSEQ"},
        {1000, "Errno = 1000 : NO_STRING_FOR_THIS_ID"},
        {-1, "Errno = -1 : NO_STRING_FOR_THIS_ID"},
    };
    for (auto const& c : aCases)
    {
        // The "> " in front shows that the text is appended.
        qCTString<char> s("> "_qs);
        qAddPrintErrno(s, c.m_iErrno);
        EXPECT_EQ(TextUniqueId(s), std::string("> ") + c.m_szText);
    }
    // errno is set right before it is read, as other library calls may change it.
    errno = EACCES;
    EXPECT_EQ(qGetLastErrno(), EACCES);
    EXPECT_EQ(TextUniqueId(qGetLastErrnoText()), "Errno = 13 : EACCES");

    // The code 7 is listed twice, and the first entry found wins, so "LATER" is not reached.
    qCNamedErrno const aoTable[] = {{7, "SEVEN"_qs}, {9, "NINE"_qs}, {7, "LATER"_qs}};
    qCTBuffer<qCNamedErrno const> const oTable(aoTable, 3);
    EXPECT_EQ(TextUniqueId(qCNamedErrno::GetFormat(oTable, 7)), "7 : SEVEN");
    EXPECT_EQ(TextUniqueId(qCNamedErrno::GetFormat(oTable, -4)), "-4 : Unknown error code");
    EXPECT_FALSE(qCNamedErrno::StartError(oTable, 9, "context"_qs));
}

TEST(qCBuildInfoManager, NewerRecordsByModuleInDateOrder)
{
    // The manager is one object shared by the whole process, so records left by others must be
    // cleared before counting.
    qCBuildInfoManager* const pManager = *qCTSingleton<qCBuildInfoManager>::_GrabPointer();
    ASSERT_NE(pManager, nullptr);
    pManager->Clear();
    // Registered out of order on purpose, with 5 twice. "Newer than 3" is strict and drops
    // "three", and the rest comes out by date: 5, 5, 7. Equal dates keep the order of
    // registration, so "five" stands before "five again".
    pManager->RegisterBuildInfo(5, "Render"_qs, "five"_qs);
    pManager->RegisterBuildInfo(3, "Render"_qs, "three"_qs);
    pManager->RegisterBuildInfo(7, "Render"_qs, "seven"_qs);
    pManager->RegisterBuildInfo(5, "Render"_qs, "five again"_qs);
    // Wide text is accepted too and is stored as UTF-8, as the two-byte sequences expected below
    // show.
    pManager->RegisterBuildInfo(9, "Audio"_qs, L"\u00e9t\u00e9"_qs);

    qCTMap<qCTString<char>, qCTVector<qCBuildInfo const*, qCBasicAllocator, 0> > oNewer;
    pManager->GetInfoNewerThan(3, oNewer);
    ASSERT_EQ(oNewer.GetLength(), 2u);
    auto const* pRender = oNewer._Find(qCTString<char>("Render"_qs));
    ASSERT_NE(pRender, nullptr);
    ASSERT_EQ(pRender->m_Value.GetLength(), 3u);
    EXPECT_EQ(TextUniqueId(pRender->m_Value[0]->m_sText), "five");
    EXPECT_EQ(TextUniqueId(pRender->m_Value[1]->m_sText), "five again");
    EXPECT_EQ(TextUniqueId(pRender->m_Value[2]->m_sText), "seven");
    auto const* pAudio = oNewer._Find(qCTString<char>("Audio"_qs));
    ASSERT_NE(pAudio, nullptr);
    EXPECT_EQ(TextUniqueId(pAudio->m_Value[0]->m_sText), "\xC3\xA9t\xC3\xA9");
    pManager->Clear();
    EXPECT_EQ(pManager->GetCount(), 0u);
}

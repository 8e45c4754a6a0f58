// Text object files: the exact lines written, the round trip, the header and
// value rules of the loader, legacy files and the refusals of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qSerialization_testutil.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
std::string SaveTextObjectFile(qISerializable& a_roObject, bool a_bCooked = false)
{
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    oSaver.m_bCooked = a_bCooked;
    EXPECT_TRUE(oSaver.Open(oStream));
    EXPECT_TRUE(oSaver.ProcessObjectAndPointers(a_roObject, "Object"));
    return oStream.m_sContent.m_sz;
}

// Loads the text into the object; the failure rule when refused.
bool Load(std::string const& a_sText, qISerializable& a_roObject, std::string* a_psRule = nullptr,
          qCTextLoader* a_pLoader = nullptr)
{
    qCMemoryTextStream oStream;
    oStream.m_sContent = a_sText.c_str();
    qCTextLoader oOwn;
    qCTextLoader& roLoader = a_pLoader ? *a_pLoader : oOwn;
    bool const bOk = roLoader.Open(oStream) && roLoader.ProcessObjectAndPointers(a_roObject, "Object");
    if (a_psRule)
        *a_psRule = roLoader.GetFailureRule().m_sz;
    return bOk;
}

std::string Replace(std::string a_s, std::string const& a_sFrom, std::string const& a_sTo)
{
    size_t const u = a_s.find(a_sFrom);
    EXPECT_NE(u, std::string::npos) << a_sFrom;
    if (u != std::string::npos)
        a_s.replace(u, a_sFrom.size(), a_sTo);
    return a_s;
}

std::string const c_sRootHeader = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n"
                                  "*Class0=qCSerTestRoot[910001](1.2)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
                                  "*Objects=0\nObject=C0\n{\n";

std::string RootFile(std::string const& a_sInt, std::string const& a_sUInt, std::string const& a_sFloat,
                     std::string const& a_sBool)
{
    return c_sRootHeader + "i|Int=" + a_sInt + "\nu|UInt=" + a_sUInt + "\nf|Float=" + a_sFloat + "\nb|Bool=" + a_sBool
        + "\n}\n";
}
} // namespace

TEST(qCTextSaver, WritesTheHeaderTablesAndValueLines)
{
    qCSerTestMiddle o;
    o.m_i = -5;
    o.m_u = 7;
    o.m_f = 1.5f;
    o.m_b = true;
    o.m_ll = -9000000000ll;
    o.m_ull = 18000000000000000000ull;
    o.m_uc = 200;
    o.m_s = "a\\b\nc";
    o.m_ws = L"AB";
    o.m_sh = -3;
    o.m_ush = 65535;
    EXPECT_EQ(SaveTextObjectFile(o), "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=3\n"
                       "*Class0=qCSerTestMiddle[910002](1.0)<[910001]\n"
                       "*Class1=qCSerTestRoot[910001](1.2)<[1941868]\n"
                       "*Class2=qISerializable[1941868](1.0)\n"
                       "*Objects=0\nObject=C0\n{\n"
                       "i|Int=-5\nu|UInt=7\nf|Float=1.5\nb|Bool=1\n"
                       "i|LongLong=-9000000000\nu|ULongLong=18000000000000000000\nuc|UChar=200\n"
                       "s|Text=a\\\\b\\nc\n"
                       "qCStringW|Wide\nver=0\nu|length=2\nu|char=65\nu|char=66\n"
                       "i|Short=-3\nu|UShort=65535\n}\n");
    EXPECT_NE(SaveTextObjectFile(o, true).find("//FLAGS=1\n//FLAG:Cooked=1\n*Classes=3"), std::string::npos);
    qCSerTestMiddle oLoaded;
    qCTextLoader oLoader;
    ASSERT_TRUE(Load(SaveTextObjectFile(o, true), oLoaded, nullptr, &oLoader));
    EXPECT_TRUE(oLoader.m_bCooked);
    EXPECT_EQ(std::wstring(oLoaded.m_ws.m_sz), L"AB");
    EXPECT_EQ(oLoaded.m_ull, o.m_ull);
    EXPECT_EQ(oLoaded.m_ush, 65535);
}

TEST(qCTextSaver, NumbersAreWrittenAsThePrintfFormatsWriteThem)
{
    float const afValues[] = {0.0f, -0.0f, 0.1f, 1.5f, -2.25e-5f, 3.4028235e38f, 1.17549435e-38f, 1e-45f,
                              123456789.0f, 16777216.0f};
    for (float f : afValues)
    {
        qCSerTestRoot o;
        o.m_f = f;
        o.m_i = -2147483647 - 1;
        o.m_u = 4294967295u;
        char ac[96];
        std::snprintf(ac, sizeof(ac), "i|Int=%d\nu|UInt=%u\nf|Float=%.9g\n", o.m_i, o.m_u, static_cast<double>(f));
        EXPECT_NE(SaveTextObjectFile(o).find(ac), std::string::npos) << ac;
    }
}

TEST(qCTextSaver, FloatsOfEveryExponentAndSignAreWrittenAsPrintfWritesThem)
{
    // Every 65,537th bit pattern walks all exponents, both signs, subnormals,
    // infinities and NaN with varied mantissas; the listed ones sit where the
    // nine digits round up a power of ten or the form changes.
    std::vector<uint32_t> vuBits;
    for (uint64_t u = 0; u <= 0xFFFFFFFFu; u += 65537)
        vuBits.push_back(static_cast<uint32_t>(u));
    float const afEdges[] = {1e-4f, 9.99999975e-5f, 1e-5f, 1e9f, 999999936.0f, 99999999.0f, 100000000.0f,
                             999999999.0f, 0.5f, 7e-21f, 6.9e-21f, 16777215.0f, 16777217.0f, 123456789.0f,
                             std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity()};
    for (float f : afEdges)
        for (float g : {f, -f, std::nextafter(f, 0.0f), std::nextafter(f, 2 * f)})
        {
            uint32_t u;
            std::memcpy(&u, &g, 4);
            vuBits.push_back(u);
        }
    unsigned int uWrong = 0;
    for (uint32_t u : vuBits)
    {
        float f;
        std::memcpy(&f, &u, 4);
        char acExpected[40];
        std::snprintf(acExpected, sizeof(acExpected), "%.9g", static_cast<double>(f));
        char acWritten[40] = {};
        std::string const sWritten(acWritten, qWriteFloatText(acWritten, f));
        if (sWritten != acExpected && uWrong++ < 10)
            ADD_FAILURE() << std::hex << u << ": " << sWritten << " instead of " << acExpected;
    }
    EXPECT_EQ(uWrong, 0u);
}

TEST(qCTextSaver, GraphRoundTripsByteIdentical)
{
    qCSerTestLeaf oMain;
    qCSerTestPart aoParts[3];
    for (unsigned int u = 0; u < 3; ++u)
        aoParts[u].m_uTag = 10 + u;
    oMain.m_i = 1 << 30;
    oMain.m_f = 0.1f;
    oMain.m_s = "line\r\nend";
    oMain.m_ws = L"\u00e9\U0001F600";
    std::snprintf(oMain.m_acName, sizeof(oMain.m_acName), "leaf");
    oMain.m_aucBytes[0] = 0x12;
    oMain.m_aucBytes[1] = 0xAB;
    oMain.m_pA = &aoParts[0];
    oMain.m_pB = &aoParts[0];
    oMain.m_pMain = &oMain;
    oMain.m_oPart.m_pLink = &aoParts[1];
    aoParts[1].m_pLink = &aoParts[2];
    aoParts[2].m_pLink = &oMain;
    std::string const sFirst = SaveTextObjectFile(oMain);
    EXPECT_NE(sFirst.find("Bytes(bin)=cblkaaaaz\n"), std::string::npos);
    EXPECT_NE(sFirst.find("A=&0\nB=&0\nMain=MAIN\nNull=NULL\nPart=C4\n{\n"), std::string::npos);

    qCSerTestLeaf oLoaded;
    ASSERT_TRUE(Load(sFirst, oLoaded));
    EXPECT_EQ(SaveTextObjectFile(oLoaded), sFirst);
    EXPECT_EQ(oLoaded.m_pA, oLoaded.m_pB);
    EXPECT_EQ(oLoaded.m_pMain, &oLoaded);
    EXPECT_EQ(oLoaded.m_pNull, nullptr);
    EXPECT_STREQ(oLoaded.m_s.m_sz, "line\r\nend");
    EXPECT_EQ(std::wstring(oLoaded.m_ws.m_sz), L"\u00e9\U0001F600");
    EXPECT_STREQ(oLoaded.m_acName, "leaf");
    EXPECT_EQ(oLoaded.m_aucBytes[1], 0xAB);
    auto* const pLinked = dynamic_cast<qCSerTestPart*>(oLoaded.m_oPart.m_pLink);
    ASSERT_NE(pLinked, nullptr);
    ASSERT_NE(pLinked->m_pLink, nullptr);
    EXPECT_EQ(static_cast<qCSerTestPart*>(pLinked->m_pLink)->m_pLink, &oLoaded);
    qDestroyLoadedParts(oLoaded);
}

TEST(qCTextLoader, HeaderVersionsAndFlags)
{
    struct qSCase
    {
        char const* m_szHeader;
        bool m_bAccepted;
    } const aCases[] = {
        {"//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n", true},
        {"//QPROJECT qCTextSaver\n//V1.13\n//FLAGS=0\n", false},
        {"//QPROJECT qCTextSaver\n//V2.1\n//FLAGS=0\n", false},
        {"//QPROJECT qCTextSaver\n//1.12\n//FLAGS=0\n", false},
        {"//QPROJECT qCTextSaver\n//V1.\n//FLAGS=0\n", false},
        {"//QPROJECT qCTextSaver\n//V1.12\n", false},                        // missing flags line
        {"//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=1\n//FLAG:Cooked\n", false},
        {"//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=1\n//FLAG:Other=2\n", true},
        {"anything\n//V1.2\n", true},                                          // no flags before minor 3
        {"", false},
    };
    for (qSCase const& ro : aCases)
    {
        qCMemoryTextStream oStream;
        oStream.m_sContent = ro.m_szHeader;
        qCTextLoader oLoader;
        EXPECT_EQ(oLoader.Open(oStream), ro.m_bAccepted) << ro.m_szHeader;
    }
}

TEST(qCTextLoader, ValueRulesPerType)
{
    struct qSCase
    {
        char const* m_szInt;
        char const* m_szUInt;
        char const* m_szFloat;
        char const* m_szBool;
        bool m_bAccepted;
    } const aCases[] = {
        {"-2147483648", "4294967295", "-0.5", "0", true},
        {"2147483648", "1", "1", "1", false},
        {"x", "1", "1", "1", false},
        {"1", "-1", "1", "1", false},
        {"1", "4294967296", "1", "1", false},
        {"1", "\t 12", "1", "1", true},
        {"1", "1", "inf", "1", false},
        {"1", "1", "1e999", "1", false},
        {"1", "1", "nan", "1", false},                 // a value without digits
        {"1", "1", "", "1", false},
        {"1", "1", "1", "2", false},
        {"+7", "+7", "+.5", "+1", true},
        {"+-7", "1", "1", "1", false},
        {"1", "+-1", "1", "1", false},
        {"1", "1", "0x1p3", "1", false},               // hexadecimal
        {"1", "1", "-0X10", "1", false},
        {"1", "\v5", "1", "1", false},                 // white space other than space and tab
        {"\f5", "1", "1", "1", false},
        {"1", "1", "\v1", "1", false},
        {"1", " \v-1", "1", "1", false},               // never a large unsigned value
        {"1", "1", "1e-50", "1", true},                // too small for a float: 0, as before
        {"1", "1", "-1e-400", "1", true},
        {"1", "1", "1e-5000", "1", false},
        {"1", "1", "1.5x", "1", true},                 // what follows the number is not read
    };
    for (qSCase const& ro : aCases)
    {
        qCSerTestRoot o;
        std::string sRule;
        EXPECT_EQ(Load(RootFile(ro.m_szInt, ro.m_szUInt, ro.m_szFloat, ro.m_szBool), o, &sRule), ro.m_bAccepted)
            << ro.m_szInt << " " << ro.m_szUInt << " " << ro.m_szFloat << " " << ro.m_szBool << " " << sRule;
    }
    // Blank lines, comments, braces and tab indentation between values are skipped; names are never checked.
    qCSerTestRoot o;
    ASSERT_TRUE(Load(c_sRootHeader + "\t\ti|Whatever=3\n\n// note\n{\n}\n\tu|=4\nf|F=2\nb|B=1\n", o));
    EXPECT_EQ(o.m_i, 3);
    EXPECT_EQ(o.m_u, 4u);
    EXPECT_TRUE(o.m_b);
}

TEST(qCTextLoader, TextEscapesRoundTripAndDecode)
{
    char const* const aszTexts[] = {"plain", "back\\n", "lf\nhere", "lone\rcr", "cr\r\nlf", "end\\", ""};
    for (char const* sz : aszTexts)
    {
        qCTString<char> sEscaped;
        qEscapeTextValue(sz, static_cast<unsigned int>(std::strlen(sz)), sEscaped);
        EXPECT_EQ(std::strpbrk(sEscaped.m_sz, "\r\n"), nullptr) << sz;
        qCTString<char> sBack;
        qUnescapeTextValue(sEscaped.m_sz, sEscaped.GetLength(), sBack);
        EXPECT_STREQ(sBack.m_sz, sz);
    }
    struct qSDecode
    {
        char const* m_szIn;
        char const* m_szOut;
    } const aDecodes[] = {{"a\\nb", "a\nb"}, {"a\\\\b", "a\\b"}, {"a\\tb", "a\\tb"}, {"ab\\", "ab\\"}, {"\\r", "\r"}};
    for (qSDecode const& ro : aDecodes)
    {
        qCTString<char> sOut;
        qUnescapeTextValue(ro.m_szIn, static_cast<unsigned int>(std::strlen(ro.m_szIn)), sOut);
        EXPECT_STREQ(sOut.m_sz, ro.m_szOut) << ro.m_szIn;
    }
}

namespace
{
// What a loader opened on a text reads as strings, value after value, until
// one fails or eight are read; then, when asked, how many lines it counted
// (a file stream counts one more after a last line feed: it sees its end
// only after one more read).
std::string TextObjectFileReadStrings(qCTextLoader& a_roLoader, bool a_bOpened, bool a_bLines = true)
{
    std::string sOut = a_bOpened ? "open" : "refused";
    for (unsigned int u = 0; a_bOpened && u < 8; ++u)
    {
        qCTString<char> s;
        if (!a_roLoader.Serialize(s, "S"))
        {
            sOut += "|failed";
            break;
        }
        sOut += "|" + std::string(s.m_sz, s.GetLength());
    }
    return a_bLines ? sOut + "|lines " + std::to_string(a_roLoader.m_uLinesRead) : sOut;
}
} // namespace

// Text read in place is cut into lines as the streams cut it, whatever the
// line ends, the line lengths around the sixteen-byte blocks of the search
// and where the text ends: a memory text against the same stream read line
// by line, and a file opened by path against its file stream.
TEST(qCTextLoader, InPlaceLinesMatchTheStreamsLines)
{
    std::string const sHeader = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n";
    std::string const s15(15, 'a'), s16(16, 'b'), s17(17, 'c'), s31(31, 'd'), s32(32, 'e'), s33(33, 'f');
    std::vector<std::string> const vBodies = {
        "s|A=one\ns|B=two\n",
        "s|A=one\r\ns|B=two\r\n",
        "s|A=one\rtail\ns|B=two\n",             // the text stops at a carriage return
        "s|A=one\n\r\n\n\rs|B=two\n\r",
        "s|A=one\n\n\n\ns|B=two",                // no line end after the last
        "s|A=" + s15 + "\ns|B=" + s16 + "\ns|C=" + s17 + "\n",
        "s|=" + s15 + "\ns|=" + s16 + "\ns|=" + s17 + "\ns|=" + s31 + "\ns|=" + s32 + "\ns|=" + s33,
        s15 + "\n" + s16 + "\r" + s17 + "\r\n" + s31 + "\n" + s32 + "\r\r\n" + s33 + "\n",
        "\t\t{\n\t\ts|A=x\n//c\n\t}\ns|B=" + s33 + "\r" + s16 + "\ns|C=\n",
        "s|A=" + s32 + "=" + s15 + "\ns|B=" + std::string(200, 'g') + "\rh\ns|C=" + std::string(64, 'i'),
        "s|A=1\ns|B=2\ns|C=3\ns|D=4\ns|E=5\ns|F=6\ns|G=7\ns|H=8\ns|I=9\n",
        "",
        "\n",
        "\r",
        "s|A=last",
        // Where the '=' stands: after a carriage return (no value), in the
        // second block, missing, after tabs, on the last byte.
        "s|A\r=x\ns|B=y\n",
        "s|" + s15 + "a=z\ns|" + std::string(14, 'k') + "=w\ns|" + s17 + "\n",
        "\t\t\ts|B=y\n\tnone\n\t\t" + s33 + "=" + s15 + "\ns|=\n" + s16 + "=",
        "s|A==\ns|B" + s15 + "\r" + s15 + "=\n=\n",
        // Other control characters inside a line, before and after its '='.
        "s|A=a\tb\ns|B=\x01" + s15 + "\x0c\ns|" + s15 + "\t=d\n\x0bs|C=e\n",
    };
    // A NUL cuts a file's line where it stands; the file streams agree.
    std::vector<std::string> const vFileOnly = {
        std::string("s|A=o\0ne\ns|B=two\n", 17),
        std::string("s|A=") + s16 + std::string("\0", 1) + s17 + "\ns|B=" + s31 + std::string("\0\r\n", 3) + "s|C=x",
    };
    // Each body alone (its last lines searched byte by byte) and followed by
    // filler lines (every line of it searched by blocks).
    std::string const sFiller = "\n" + std::string(40, '/') + "\n" + std::string(40, '{') + "\n";
    for (size_t u = 0; u < 2 * (vBodies.size() + vFileOnly.size()); ++u)
    {
        size_t const uBody = u / 2;
        bool const bFileOnly = uBody >= vBodies.size();
        std::string const sText = sHeader + (bFileOnly ? vFileOnly[uBody - vBodies.size()] : vBodies[uBody])
                                + (u % 2 ? sFiller : "");
        if (!bFileOnly)
        {
            qCMemoryTextStream oInPlace;
            oInPlace.m_sContent = sText.c_str();
            qCTextLoader oInPlaceLoader;
            std::string const sInPlace = TextObjectFileReadStrings(oInPlaceLoader, oInPlaceLoader.Open(oInPlace));
            qCMemoryTextStream oInner;
            oInner.m_sContent = sText.c_str();
            qCTextObjectFileLineStream oLines(oInner);
            qCTextLoader oLinesLoader;
            EXPECT_EQ(sInPlace, TextObjectFileReadStrings(oLinesLoader, oLinesLoader.Open(oLines))) << "memory case " << u;
            EXPECT_EQ(oInPlace.m_iPosition, oInner.m_iPosition) << "memory case " << u;
        }
        std::string const sPath = testing::TempDir() + "qTextObjectFile_lines.txt";
        std::ofstream(sPath, std::ios::binary) << sText;
        qCTextLoader oPathLoader;
        std::string const sByPath = TextObjectFileReadStrings(oPathLoader, oPathLoader.Open(sPath.c_str()), false);
        qCFileTextStream oFile;
        ASSERT_TRUE(oFile.OpenAsRead(qCTStr<char>(sPath.c_str()))) << u;
        qCTextLoader oFileLoader;
        EXPECT_EQ(sByPath, TextObjectFileReadStrings(oFileLoader, oFileLoader.Open(oFile), false)) << "file case " << u;
        oFile.Close();
        std::remove(sPath.c_str());
    }
}

// After a load, whole or failed inside an object, a memory stream read in
// place is left where the same stream read line by line is: past the last
// line read (closing braces are never read), so that what follows can be
// read from there.
TEST(qCTextLoader, AMemoryStreamIsLeftPastTheLastLineRead)
{
    qCSerTestLeaf oMain;
    qCSerTestPart oPart;
    oMain.m_pA = &oPart;
    oMain.m_oPart.m_pLink = &oPart;
    std::string const sFile = SaveTextObjectFile(oMain);
    std::string sBroken = sFile;
    size_t const uNull = sBroken.find("Null=NULL\n");
    ASSERT_NE(uNull, std::string::npos);
    sBroken.replace(uNull, 9, "Null=&77");
    std::string const sAfter = "\n\ns|=after\n";
    for (bool const bBroken : {false, true})
    {
        std::string const& rsFile = bBroken ? sBroken : sFile;
        int aiPositions[2] = {};
        for (int iLines = 0; iLines < 2; ++iLines)
        {
            qCMemoryTextStream oStream;
            oStream.m_sContent = (rsFile + sAfter).c_str();
            qCTextObjectFileLineStream oLines(oStream);
            qCTextLoader oLoader;
            qCSerTestLeaf oLoaded;
            bool const bOpened = iLines ? oLoader.Open(oLines) : oLoader.Open(oStream);
            EXPECT_EQ(bOpened && oLoader.ProcessObjectAndPointers(oLoaded, "Object"), !bBroken);
            qDestroyLoadedParts(oLoaded);
            aiPositions[iLines] = oStream.m_iPosition;
        }
        EXPECT_EQ(aiPositions[0], aiPositions[1]) << bBroken;
    }
}

// A NUL ends a memory stream's text wherever it stands: at the start, inside
// a line or its first block, right after a line feed, in the part of a line
// passed after a carriage return, among the line ends a line is followed by,
// or in the blank lines before a value. The text read in place gives the
// values of the same stream read line by line, ends where it does, and counts
// the lines of the text cut at the NUL.
TEST(qCTextLoader, ANulEndsAMemoryTextWhereverItStands)
{
    std::string const sHeader = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n";
    std::string const s20(20, 'a');
    std::string const sNul(1, '\0');
    std::vector<std::string> const vBodies = {
        sNul + "s|A=one\n",
        "s|A=o" + sNul + "ne\ns|B=two\n",
        "s|A=" + s20 + sNul + "\ns|B=two\n",
        "s|A=one\n" + sNul + "s|B=two\n",
        "s|A=one\rtail" + sNul + "\ns|B=two\n",
        "s|A=one\r" + sNul + "\ns|B=two\n",
        "s|A=one\n\r\n" + sNul + "\ns|B=two\n",
        "s|A=one\n{\n}\n" + sNul + "s|B=two\n",
        "s|A=" + s20 + "\ns|B=" + s20 + "\n\n" + sNul + s20 + "\n",
        "s|A=one\ns|B=two\n" + sNul,
    };
    for (size_t u = 0; u < vBodies.size(); ++u)
    {
        std::string const sText = sHeader + vBodies[u] + "s|C=" + s20 + "\ns|D=four\n";
        auto const fnStream = [&](qCMemoryTextStream& a_roStream, std::string const& a_s) {
            a_roStream.m_sContent.AddRange(qCTStr<char>(a_s.data(), static_cast<unsigned int>(a_s.size())), 0,
                                           static_cast<unsigned int>(a_s.size()));
        };
        qCMemoryTextStream oInPlace;
        fnStream(oInPlace, sText);
        qCTextLoader oInPlaceLoader;
        std::string const sInPlace = TextObjectFileReadStrings(oInPlaceLoader, oInPlaceLoader.Open(oInPlace), false);
        qCMemoryTextStream oInner;
        fnStream(oInner, sText);
        qCTextObjectFileLineStream oLines(oInner);
        qCTextLoader oLinesLoader;
        EXPECT_EQ(sInPlace, TextObjectFileReadStrings(oLinesLoader, oLinesLoader.Open(oLines), false)) << "case " << u;
        EXPECT_EQ(oInPlace.m_iPosition, oInner.m_iPosition) << "case " << u;
        EXPECT_EQ(oInPlace.m_iPosition, static_cast<int>(sText.size())) << "case " << u;
        qCMemoryTextStream oCut;
        fnStream(oCut, sText.substr(0, sText.find('\0')));
        qCTextLoader oCutLoader;
        EXPECT_EQ(sInPlace + "|lines " + std::to_string(oInPlaceLoader.m_uLinesRead),
                  TextObjectFileReadStrings(oCutLoader, oCutLoader.Open(oCut))) << "case " << u;
    }
}

namespace
{
// The value read as each integer kind (one line each), or "refused".
std::string TextObjectFileReadIntegers(std::string const& a_sValue)
{
    std::string sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n";
    for (unsigned int u = 0; u < 6; ++u)
        sText += "n|=" + a_sValue + "\n";
    qCMemoryTextStream oStream;
    oStream.m_sContent = sText.c_str();
    qCTextLoader oLoader;
    if (!oLoader.Open(oStream))
        return "not opened";
    std::string sOut;
    auto const Add = [&](bool a_bRead, auto a_Value) {
        sOut += a_bRead ? std::to_string(a_Value) + "," : std::string("refused,");
    };
    int i = -5;
    unsigned int u = 5;
    bool b = false;
    unsigned char c = 5;
    long long ll = -5;
    unsigned long long ull = 5;
    Add(oLoader.Serialize(i, "I"), i);
    Add(oLoader.Serialize(u, "U"), u);
    Add(oLoader.Serialize(b, "B"), b);
    Add(oLoader.Serialize(c, "C"), c);
    Add(oLoader.Serialize(ll, "L"), ll);
    Add(oLoader.Serialize(ull, "UL"), ull);
    return sOut;
}
} // namespace

// A value led by one digit reads, as every integer kind, as the same text
// led by a zero (which the general conversion reads), whatever follows.
TEST(qCTextLoader, OneDigitValuesReadAsTheirZeroLedForms)
{
    char const* const aszTails[] = {"", "x", ".5", " ", "\t7", "-", "e3", "0", "9", "55", "99999999999", "\r"};
    for (char cDigit = '0'; cDigit <= '9'; ++cDigit)
        for (char const* szTail : aszTails)
        {
            std::string const sValue = std::string(1, cDigit) + szTail;
            EXPECT_EQ(TextObjectFileReadIntegers(sValue), TextObjectFileReadIntegers("0" + sValue)) << sValue;
        }
}

TEST(qCTextLoader, LinesOfAnyLengthAndBuffers)
{
    qCSerTestMiddle o;
    o.m_s = std::string(70000, 'x').c_str();
    qCSerTestMiddle oLoaded;
    ASSERT_TRUE(Load(SaveTextObjectFile(o), oLoaded));
    EXPECT_EQ(oLoaded.m_s.GetLength(), 70000u);

    // An unterminated name buffer is written within its size.
    qCSerTestLeaf oLeaf;
    std::memset(oLeaf.m_acName, 'n', sizeof(oLeaf.m_acName));
    std::string const sText = SaveTextObjectFile(oLeaf);
    EXPECT_NE(sText.find("s|Name=nnnnnnnnnnnnnnnn\n"), std::string::npos);
    qCSerTestLeaf oRefused;
    std::string sRule;
    EXPECT_FALSE(Load(sText, oRefused, &sRule));        // 16 characters and a NUL do not fit 16 bytes
    EXPECT_EQ(sRule, "string longer than its buffer");

    struct qSCase
    {
        char const* m_szBytes;
        bool m_bAccepted;
    } const aCases[] = {{"cblkaaaaz", true}, {"cblkaaaa", false}, {"cblkaaaazz", false}, {"cblkaaqaz", false},
                        {"cblkaaaz", false}};
    qCSerTestLeaf oSource;
    std::string const sSource = SaveTextObjectFile(oSource);
    for (qSCase const& ro : aCases)
    {
        std::string s = sSource;
        size_t const uAt = s.find("Bytes(bin)=");
        s.replace(uAt, s.find('\n', uAt) - uAt, std::string("Bytes(bin)=") + ro.m_szBytes);
        qCSerTestLeaf oTry;
        bool const bLoaded = Load(s, oTry);
        EXPECT_EQ(bLoaded, ro.m_bAccepted) << ro.m_szBytes;
        if (bLoaded)
        {
            EXPECT_EQ(oTry.m_aucBytes[0], 0x12);
        }
    }
}

TEST(qCTextLoader, RefusesBadTablesPointersAndClasses)
{
    qCSerTestLeaf oMain;
    qCSerTestPart oPart;
    oMain.m_pA = &oPart;
    std::string const sGood = SaveTextObjectFile(oMain);
    struct qSCase
    {
        char const* m_szFrom;
        char const* m_szTo;
        char const* m_szRule;
    } const aCases[] = {
        {"*Classes=6", "*Classes=4294967295", "more than 512 classes"},
        {"*Classes=6", "*Classes=4294967296", "malformed unsigned int"},
        {"*Classes=6", "*Classes=513", "more than 512 classes"},
        {"*SingleObject0=C4", "*SingleObject0=C99999", "object class index outside the class table"},
        {"Part=C4", "Part=C99999", "object class index outside the class table"},
        // The main object's row, whose chain matched just before, for a part of another class.
        {"Part=C4", "Part=C0", "refused class chain"},
        {"A=&0", "A=&-1", "pointer outside the object table"},
        {"A=&0", "A=&1", "pointer outside the object table"},
        {"*Class4=qCSerTestPart[910011]", "*Class4=qCSerTestPart[910030]", "object of an unknown, abstract or non-serializable class"},
        {"*Class4=qCSerTestPart[910011]", "*Class4=qCSerTestPart[910031]", "object of an unknown, abstract or non-serializable class"},
        {"*Class4=qCSerTestPart[910011]", "*Class4=qCSerTestPart[12]", "object of an unknown, abstract or non-serializable class"},
        {"qCSerTestRoot[910001](1.2)", "qCSerTestRoot[910001](1.3)", "refused class chain"},    // stored minor above ours
        {"qCSerTestRoot[910001](1.2)", "qCSerTestRoot[910001](2.2)", "refused class chain"},
        {"qCSerTestRoot[910001](1.2)", "qCSerTestRoot[910001](1.65538)", "malformed class minor"},
        {"qCSerTestRoot[910001](1.2)", "qCSerTestRoot910001", "class row without '('"},
    };
    for (qSCase const& ro : aCases)
    {
        std::string s = sGood;
        size_t const uAt = s.find(ro.m_szFrom);
        ASSERT_NE(uAt, std::string::npos) << ro.m_szFrom;
        s.replace(uAt, std::strlen(ro.m_szFrom), ro.m_szTo);
        qCSerTestLeaf oLoaded;
        int const iAlive = g_oSerTestLog.m_iPartsAlive;
        std::string sRule;
        EXPECT_FALSE(Load(s, oLoaded, &sRule)) << ro.m_szTo;
        EXPECT_EQ(sRule, ro.m_szRule) << ro.m_szTo;
        EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive) << ro.m_szTo;
    }
    // A lower stored minor loads, and the object reads the older layout.
    qCSerTestRoot oRoot;
    std::string sOld = RootFile("1", "2", "3", "1");
    sOld.replace(sOld.find("(1.2)"), 5, "(1.1)");
    sOld.replace(sOld.find("b|Bool=1\n"), 9, "");
    ASSERT_TRUE(Load(sOld, oRoot));
    EXPECT_FALSE(oRoot.m_b);
    EXPECT_EQ(oRoot.m_u, 2u);
}

TEST(qCTextLoader, LegacyFilesThroughTheClassDescriptions)
{
    // Minor 9: descriptions with ids, a bool-less root of stored minor 1.
    qCSerTestRoot o9;
    ASSERT_TRUE(Load("//QPROJECT qCTextSaver\n//V1.9\n//FLAGS=0\n*Objects=0\n"
                     "Object=qCSerTestRoot[910001](1.1)<qISerializable[1941868](1.0)\ni|Int=4\nu|UInt=5\nf|Float=2.5\n",
                     o9));
    EXPECT_EQ(o9.m_i, 4);
    EXPECT_FLOAT_EQ(o9.m_f, 2.5f);
    EXPECT_FALSE(o9.m_b);

    // Minor 2: no flags, names without ids, an object table by class name.
    qCSerTestLeaf o2;
    qCSerTestLeaf oSource;
    std::string sBody = SaveTextObjectFile(oSource);
    sBody = sBody.substr(sBody.find("{\n"));
    std::string const sDescriptions =
        "qCSerTestLeaf(1.0)<qCSerTestMiddle(1.0)<qCSerTestRoot(1.2)<qISerializable(1.0)";
    sBody.replace(sBody.find("Part=C4"), 7, "Part=qCSerTestPart(1.0)<qCSerTestPartBase(1.0)<qISerializable(1.0)");
    sBody.replace(sBody.find("A=NULL"), 6, "A=&0");
    std::string const sFile = "//QPROJECT qCTextSaver\n//V1.2\n*Objects=1\n*SingleObject0=qCSerTestPart\n"
                              "SingleObject0=qCSerTestPart(1.0)<qCSerTestPartBase(1.0)<qISerializable(1.0)\n"
                              "u|Tag=9\ni|Value=0\nLink=NULL\nObject="
        + sDescriptions + "\n" + sBody;
    std::string sRule;
    ASSERT_TRUE(Load(sFile, o2, &sRule)) << sRule << "\n" << sFile;
    auto* const pPart = dynamic_cast<qCSerTestPart*>(o2.m_pA);
    ASSERT_NE(pPart, nullptr);
    EXPECT_EQ(pPart->m_uTag, 9u);
    qDestroyLoadedParts(o2);

    // A stored chain of another class is refused; the per-object creation makes the named class.
    qCSerTestRoot oWrong;
    EXPECT_FALSE(Load("//QPROJECT qCTextSaver\n//V1.9\n//FLAGS=0\n*Objects=0\n"
                      "Object=qCSerTestPart[910011](1.0)<qISerializable[1941868](1.0)\n",
                      oWrong));
    qCMemoryTextStream oStream;
    oStream.m_sContent = "//QPROJECT qCTextSaver\n//V1.9\n//FLAGS=0\n"
                         "Item=qCSerTestPart[910011](1.0)<qCSerTestPartBase[910010](1.0)<qISerializable[1941868](1.0)\n"
                         "u|Tag=3\ni|Value=8\nLink=NULL\n";
    qCTextLoader oLoader;
    ASSERT_TRUE(oLoader.Open(oStream));
    qISerializable* pCreated = nullptr;
    ASSERT_TRUE(oLoader.CreateAndUnSerializeObject(pCreated));
    ASSERT_NE(dynamic_cast<qCSerTestPart*>(pCreated), nullptr);
    EXPECT_EQ(static_cast<qCSerTestPart*>(pCreated)->m_iValue, 8);
    pCreated->GetMetaClass()->DestroyObject(pCreated);
}

// A loader used again reads an older file (class descriptions per object)
// as a new loader does, whatever it read before.
TEST(qCTextLoader, AReusedLoaderReadsAnOlderFileAsANewOne)
{
    std::string const sOld = "//QPROJECT qCTextSaver\n//V1.9\n//FLAGS=0\n*Objects=0\n"
                             "Object=qCSerTestRoot[910001](1.1)<qISerializable[1941868](1.0)\ni|Int=4\nu|UInt=5\nf|Float=2.5\n";
    qCSerTestRoot oNew;
    oNew.m_b = true;
    std::string const sNew = SaveTextObjectFile(oNew);
    qCTextLoader oLoader;
    for (bool bNewFirst : {false, true})
    {
        std::string sRule;
        if (bNewFirst)
        {
            qCSerTestRoot oFirst;
            ASSERT_TRUE(Load(sNew, oFirst, &sRule, &oLoader)) << sRule;
            EXPECT_TRUE(oFirst.m_b);
        }
        qCSerTestRoot oOld;
        oOld.m_b = true;
        ASSERT_TRUE(Load(sOld, oOld, &sRule, &oLoader)) << bNewFirst << " " << sRule;
        EXPECT_EQ(oOld.m_u, 5u) << bNewFirst;
        EXPECT_TRUE(oOld.m_b) << bNewFirst;             // minor 1 stores no bool: the object's stays
    }
}

TEST(qCTextLoader, ChangedClassesGoThroughTheObjectsHandler)
{
    qCSerTestRenamed oSource;
    oSource.m_i = 5;
    std::string const sSaved = SaveTextObjectFile(oSource);
    struct qSCase
    {
        char const* m_szRow;
        bool m_bRenamedLoads;
    } const aCases[] = {
        {"qCSerTestRenamed[910040](1.0)", true},
        {"qCSerTestOldName[910040](1.0)", true},        // renamed: the handler maps the name
        {"qCSerTestRenamed[777](1.0)", true},           // former id: the handler maps the id
        {"qCSerTestOther[910040](1.0)", false},         // no handler accepts it
        {"qCSerTestOldName[910040](2.0)", false},       // mapped, then the version check still applies
    };
    for (qSCase const& ro : aCases)
    {
        std::string const s = Replace(sSaved, "qCSerTestRenamed[910040](1.0)", ro.m_szRow);
        qCSerTestRenamed oRenamed;
        std::string sRule;
        EXPECT_EQ(Load(s, oRenamed, &sRule), ro.m_bRenamedLoads) << ro.m_szRow << " " << sRule;
        if (ro.m_bRenamedLoads)
        {
            EXPECT_EQ(oRenamed.m_i, 5) << ro.m_szRow;
        }
        qCSerTestRoot oRoot;                            // whose default handler accepts none of these
        EXPECT_FALSE(Load(s, oRoot)) << ro.m_szRow;
    }
}

TEST(qCTextSaver, AFileSaveReplacesTheTargetOnlyWhenItSucceeds)
{
    char const* const szPath = "qTextSaver_test.ot";
    std::remove(szPath);
    qCSerTestRoot o;
    o.m_i = 11;
    {
        qCTextSaver oSaver;
        ASSERT_TRUE(oSaver.Open(szPath));
        ASSERT_TRUE(oSaver.ProcessObjectAndPointers(o, "Object"));
    }
    qCSerTestLeaf oUnsaveable;
    qCSerTestPart oPart;
    oUnsaveable.m_pA = &oPart;
    {
        qCTextSaver oSaver;
        ASSERT_TRUE(oSaver.Open(szPath));
        oSaver.m_pMainObject = &oUnsaveable;                 // no pre-pass: the pointer cannot be written
        EXPECT_FALSE(oSaver.Serialize(oUnsaveable.m_pA, "A"));
    }
    qCSerTestRoot oLoaded;
    qCTextLoader oLoader;
    ASSERT_TRUE(oLoader.Open(szPath));
    ASSERT_TRUE(oLoader.ProcessObjectAndPointers(oLoaded, "Object"));
    EXPECT_EQ(oLoaded.m_i, 11);
    std::remove(szPath);
}

namespace
{
std::string ReadFileBytes(char const* a_szPath)
{
    std::ifstream oIn(a_szPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(oIn), std::istreambuf_iterator<char>());
}
} // namespace

// "nan" and "inf" are refused on reading, so a text save of such a float
// fails before it replaces the file; binary files keep every bit pattern.
TEST(qCTextSaver, ANonFiniteFloatFailsTheSaveAndLeavesTheOldFile)
{
    char const* const szText = "qTextSaver_nonfinite.ot";
    char const* const szBinary = "qTextSaver_nonfinite.ob";
    struct SCase
    {
        char const* m_szName;
        float m_f;
        bool m_bText;
    } const aCases[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), false},
        {"+inf", std::numeric_limits<float>::infinity(), false},
        {"-inf", -std::numeric_limits<float>::infinity(), false},
        {"-0", -0.0f, true},
        {"smallest subnormal", std::numeric_limits<float>::denorm_min(), true},
        {"largest float", std::numeric_limits<float>::max(), true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        qCSerTestRoot oOld;
        oOld.m_i = 11;
        oOld.m_f = 2.5f;
        ASSERT_TRUE(qISerializable::SaveContentToFile(oOld, szText, false));
        std::string const sOld = ReadFileBytes(szText);
        qCSerTestRoot o;
        o.m_i = 12;
        o.m_f = c.m_f;
        {
            qCTextSaver oSaver;
            ASSERT_TRUE(oSaver.Open(szText));
            EXPECT_EQ(oSaver.ProcessObjectAndPointers(o, "Object"), c.m_bText);
            EXPECT_EQ(oSaver.Close(), c.m_bText);
            if (!c.m_bText)
            {
                EXPECT_STREQ(oSaver.GetFailureRule().m_sz,
                             "float \"Float\" of qCSerTestRoot is not finite: a text file cannot hold it");
            }
        }
        qCSerTestRoot oText;
        ASSERT_TRUE(qISerializable::LoadContentFromFile(oText, szText, false));
        if (c.m_bText)
        {
            EXPECT_EQ(oText.m_i, 12);
            EXPECT_EQ(std::memcmp(&oText.m_f, &c.m_f, 4), 0) << oText.m_f;
        }
        else
        {
            EXPECT_EQ(ReadFileBytes(szText), sOld);
        }
        EXPECT_EQ(std::memcmp(&oText.m_f, c.m_bText ? &c.m_f : &oOld.m_f, 4), 0);

        qCSerTestRoot oBinary;
        ASSERT_TRUE(qISerializable::SaveContentToFile(o, szBinary, true));
        ASSERT_TRUE(qISerializable::LoadContentFromFile(oBinary, szBinary, true));
        EXPECT_EQ(std::memcmp(&oBinary.m_f, &c.m_f, 4), 0);
    }
    // A colour's component goes through the same writer, and so does an
    // unnamed float; a text copy in memory fails as a file save does.
    qCSerTestValues oValues;
    oValues.m_oColor.m_fG = std::numeric_limits<float>::infinity();
    qCTString<char> sCopy;
    EXPECT_FALSE(qISerializable::CopyInstanceToString(oValues, sCopy));
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    ASSERT_TRUE(oSaver.Open(oStream));
    EXPECT_FALSE(oSaver.ProcessObjectAndPointers(oValues, "Object"));
    EXPECT_STREQ(oSaver.GetFailureRule().m_sz, "float \"g\" of qCSerTestValues is not finite: a text file cannot hold it");
    float fUnnamed = -std::numeric_limits<float>::quiet_NaN();
    qCTextSaver oBare;
    ASSERT_TRUE(oBare.Open(oStream));
    EXPECT_FALSE(oBare.Serialize(fUnnamed, nullptr));
    EXPECT_STREQ(oBare.GetFailureRule().m_sz, "float without a name is not finite: a text file cannot hold it");
    // The loader stays strict.
    std::string sRule;
    for (char const* sz : {"nan", "inf", "-inf", "NAN", "infinity"})
    {
        qCSerTestRoot oRefused;
        EXPECT_FALSE(Load(RootFile("1", "2", sz, "0"), oRefused, &sRule)) << sz;
    }
    std::remove(szText);
    std::remove(szBinary);
}

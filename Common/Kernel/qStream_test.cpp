/*
 * Exercises the memory and file streams, binary and text, through their public calls, then
 * compares results, positions and written bytes with literal values. The tests without a fixture
 * work in memory only, while those on qStreamTest go through real files in its folder. Each test
 * runs its stream through one sequence of calls, so a later expectation depends on the position,
 * content or open file left by the earlier ones. Written files are closed before they are read
 * back, since the C library may hold bytes until then.
 */
#include "Common/Kernel/qStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"

namespace
{
// Built from pointer and length, so a NUL inside the text would show up in a comparison instead of
// ending it.
std::string SStream(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }
// The view points into a_s. In QStream(P("bin")) the temporary string lives until the end of the
// full expression, long enough for the open call but not for keeping the view.
qCTStr<char> QStream(std::string const& a_s) { return qCTStr<char>(a_s.c_str()); }

TEST(qCMemoryBinaryStream, ReadsAndSeeksInsideTheContent)
{
    qCMemoryBinaryStream o;
    // Position 0 is not below length 0, so a new stream is at its end from the start.
    EXPECT_TRUE(o.Eof());
    EXPECT_EQ(o.Write("abcd", 4), 4);
    // Writing nothing answers the size, 0, and not the failure value -1.
    EXPECT_EQ(o.Write("x", 0), 0);
    char ac[8] = {};
    EXPECT_TRUE(o.Read(ac, 4));
    EXPECT_EQ(std::string(ac, 4), "abcd");
    // At the end: even 0 bytes fail, and so does any seek.
    EXPECT_TRUE(o.Eof());
    EXPECT_FALSE(o.Read(ac, 0));
    // Refused although the move from 4 to 2 would stay inside the content: leaving the end takes
    // SeekToBeginning or more content.
    EXPECT_FALSE(o.Seek(-2));
    EXPECT_EQ(o.GetContentAtReadPosition().m_uLength, 0u);
    EXPECT_EQ(o.GetContentAtReadPosition().m_ptData, nullptr);
    EXPECT_TRUE(o.SeekToBeginning());
    EXPECT_FALSE(o.Seek(-1));
    // From position 0 of 4 bytes, 4 is the farthest valid move, so 5 is the first one refused.
    EXPECT_FALSE(o.Seek(5));
    // INT64_MIN has no positive counterpart in int64_t, so a range check that negates the offset
    // would overflow on it.
    EXPECT_FALSE(o.Seek(INT64_MIN));
    EXPECT_TRUE(o.Seek(1));
    qCTBuffer<unsigned char> const oRest = o.GetContentAtReadPosition();
    ASSERT_EQ(oRest.m_uLength, 3u);
    EXPECT_EQ(oRest.m_ptData[0], 'b');
    // The failed read must not consume anything: the position stays 1, so the next two seeks land
    // on 0 and then on 4.
    EXPECT_FALSE(o.Read(ac, 4));                // only 3 remain
    EXPECT_TRUE(o.Seek(-1));
    EXPECT_TRUE(o.Seek(4));                     // the end itself
    EXPECT_TRUE(o.Eof());
    // The position stays at 4 while the length grows to 6, so the stream is no longer at its end
    // and the next read gives just the new bytes.
    EXPECT_EQ(o.Write("ef", 2), 2);             // appended whatever the position
    EXPECT_FALSE(o.Eof());
    EXPECT_TRUE(o.Read(ac, 2));
    EXPECT_EQ(std::string(ac, 2), "ef");

    // The old six bytes are kept and two zeroed ones follow; the position returns from 6 to 0.
    unsigned char* p = o.SetEmptyBuffer(8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(o.m_uPosition, 0u);
    EXPECT_EQ(o.m_vContent.GetCapacity(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 8), std::string("abcdef\0\0", 8));
    EXPECT_EQ(o.SetEmptyBuffer(0), nullptr);
    EXPECT_EQ(o.m_vContent.GetLength(), 0u);
    EXPECT_EQ(o.m_vContent.GetCapacity(), 0u);
}

TEST(qCMemoryTextStream, ReadsLinesAndHexValuesWithinBounds)
{
    qCMemoryTextStream o;
    EXPECT_TRUE(o.WriteLine("first"_qs));
    EXPECT_TRUE(o.PrintF("\r\n%s%d", "sec", 2));
    EXPECT_EQ(SStream(o.m_sContent), "first\n\r\nsec2");
    char ac[16];
    // This read also passes the "\n\r\n" behind "first", which is why the next one starts right at
    // "sec2".
    EXPECT_EQ(o.ReadLine(ac, 16), 5);
    EXPECT_STREQ(ac, "first");
    EXPECT_EQ(o.ReadLine(ac, 16), 4);          // the empty line is passed over
    EXPECT_STREQ(ac, "sec2");
    EXPECT_TRUE(o.IsEof());
    // The end gives 0 and not -1, so a caller needs IsEof to tell it from a line without text.
    EXPECT_EQ(o.ReadLine(ac, 16), 0);
    // A size of 0 leaves no room even for the terminating NUL.
    EXPECT_EQ(o.ReadLine(ac, 0), -1);

    // A line longer than the buffer stops at size - 1 and answers -1; the rest
    // is read next.
    qCMemoryTextStream oLong;
    oLong.m_sContent = "abcdefgh\nz";
    EXPECT_EQ(oLong.ReadLine(ac, 4), -1);
    EXPECT_STREQ(ac, "abc");
    EXPECT_EQ(oLong.ReadLine(ac, 16), 5);
    EXPECT_STREQ(ac, "defgh");
    // Two characters of buffer are just enough for "z" and its NUL, and the text ends there, so
    // the line counts as fitting.
    EXPECT_EQ(oLong.ReadLine(ac, 2), 1);
    EXPECT_STREQ(ac, "z");

    qCMemoryTextStream oHex;
    oHex.m_sContent = "a0FFzz7";
    int i = 0;
    EXPECT_TRUE(oHex.ReadHexValue(i));
    EXPECT_EQ(i, 0xa0);
    EXPECT_TRUE(oHex.ReadHexValue(i));
    EXPECT_EQ(i, 0xff);
    EXPECT_FALSE(oHex.ReadHexValue(i));        // still moves on by two
    EXPECT_TRUE(oHex.ReadHexValue(i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(oHex.IsEof());
    EXPECT_FALSE(oHex.ReadHexValue(i));
    // The single digit was read at position 6; two further would be 8, but the move stops at the
    // length, 7.
    EXPECT_EQ(oHex.m_iPosition, 7);

    // A NUL ends the text rather than stopping every later read in front of it.
    qCMemoryTextStream oNul;
    // The explicit length brings the NUL and the "cd" behind it into the content.
    oNul.m_sContent._Assign(qCTStr<char>("ab\0cd", 5u));
    EXPECT_EQ(oNul.ReadLine(ac, 16), 2);
    // IsEof compares the position with the length 5, so the read has to move past the NUL to the
    // end and not stay at 2.
    EXPECT_TRUE(oNul.IsEof());
    EXPECT_STREQ(oNul.GetDebugDataSourceName().m_sz, "<Unbknown Text Stream>");
}

// GoogleTest builds a new fixture object for each test, so each has its own m_oFolder, and P gives
// a path inside it.
class qStreamTest : public ::testing::Test
{
protected:
    qCTestFolder m_oFolder;
    std::string P(std::string const& a_sName) const { return m_oFolder / a_sName; }
};

TEST_F(qStreamTest, FileBinaryStreamOpensReadsAndWrites)
{
    qCFileBinaryStream o;
    EXPECT_FALSE(o.IsOpen());
    // 3 is c_eClosed, the value the rights hold before the first open.
    EXPECT_EQ(o.m_eRights, 3u);
    char ac[8];
    EXPECT_FALSE(o.Read(ac, 1));               // closed: failures, never a crash
    EXPECT_EQ(o.Write("x", 1), -1);
    EXPECT_EQ(o.GetFileSize(), ~uint64_t(0));
    EXPECT_FALSE(o.OpenAsRead(QStream(P("missing"))));

    ASSERT_TRUE(o.OpenAsWriteCreate(QStream(P("bin"))));
    EXPECT_TRUE(o.IsOpenAsWrite());
    EXPECT_FALSE(o.IsOpenAsRead());
    EXPECT_EQ(o.Write("0123456789", 10), 10);
    EXPECT_EQ(o.Write("", 0), 0);
    o.Close();
    // A second Close has to be harmless, because the base destructor calls it again after a Close
    // by hand.
    o.Close();
    EXPECT_EQ(qCTestFolder::Read(P("bin")), "0123456789");

    ASSERT_TRUE(o.OpenAsRead(QStream(P("bin"))));
    EXPECT_TRUE(o.IsOpenAsRead());
    EXPECT_EQ(o.GetFileSize(), 10u);
    EXPECT_TRUE(o.Read(ac, 0));
    EXPECT_TRUE(o.SeekToPosition(6));
    // 77 is a marker: a request for 0 bytes succeeds without setting the count, so callers must
    // not rely on it then.
    uint64_t uCount = 77;
    EXPECT_TRUE(o.ReadAvailable(ac, 0, uCount));
    EXPECT_EQ(uCount, 77u);
    // From position 6 of 10 bytes only 4 are left, and a short read is still a success here.
    EXPECT_TRUE(o.ReadAvailable(ac, 8, uCount));
    EXPECT_EQ(uCount, 4u);
    EXPECT_TRUE(o.Eof());
    EXPECT_TRUE(o.SeekToBeginning());
    EXPECT_TRUE(o.Read(ac, 3));
    EXPECT_EQ(std::string(ac, 3), "012");
    // Read wants exactly 8 bytes and only 7 follow position 3, so it fails where ReadAvailable
    // would not.
    EXPECT_FALSE(o.Read(ac, 8));
}

TEST_F(qStreamTest, GuardsCloseWhatIsStillOpen)
{
    qCFileBinaryStream oBinary;
    qCFileTextStream oText;
    {
        // The guards hold plain pointers, so the streams are declared outside this block to
        // outlive them.
        qCFileBinaryStreamGuard oBinaryGuard;
        qCFileTextStreamGuard oTextGuard;
        ASSERT_TRUE(oBinary.OpenAsWriteCreate(QStream(P("b")), oBinaryGuard));
        ASSERT_TRUE(oText.OpenAsWriteCreate(QStream(P("t")), oTextGuard));
        EXPECT_EQ(oBinaryGuard.m_pStream, &oBinary);
        EXPECT_TRUE(oText.WriteLine("line"_qs));
        oBinary.Close();                       // by hand: the guard then does nothing
    }
    EXPECT_FALSE(oBinary.IsOpen());
    EXPECT_FALSE(oText.IsOpen());
    EXPECT_EQ(qCTestFolder::Read(P("t")), "line\n");
    qCFileBinaryStreamGuard oUnused;
    // A failed open leaves the guard empty, so its destructor has nothing to close.
    EXPECT_FALSE(oBinary.OpenAsRead(QStream(P("none")), oUnused));
    EXPECT_EQ(oUnused.m_pStream, nullptr);
}

// The lines both text streams give for one text, empty ones left out (the
// memory stream passes them over): a lone carriage return ends a line's text
// and the rest of that line is dropped, by either stream.
TEST_F(qStreamTest, BothTextStreamsReadALoneCarriageReturnAlike)
{
    struct qSCase
    {
        char const* m_szText;
        // Expected lines with text, in order. In "\rx\ny" the first line's text is empty and its x
        // is dropped, which leaves only "y".
        std::vector<std::string> m_vLines;
    } const aCases[] = {
        {"a\rb\nc\n", {"a", "c"}},
        {"\rx\ny", {"y"}},
        {"one\r\rtwo\r\nthree", {"one", "three"}},
        {"cr at the end\r", {"cr at the end"}},
        {"crlf\r\n\r\nlf\n", {"crlf", "lf"}},
    };
    // Takes the interface, so both streams go through the same loop. Lengths of 0 are skipped
    // because the file stream returns empty lines; a negative length ends the loop.
    auto const _Lines = [](qIReadTextStream& a_roStream) {
        std::vector<std::string> v;
        char ac[64];
        while (!a_roStream.IsEof())
        {
            int const iLength = a_roStream.ReadLine(ac, sizeof(ac));
            if (iLength > 0)
                v.emplace_back(ac, static_cast<size_t>(iLength));
            else if (iLength < 0)
                break;
        }
        return v;
    };
    for (qSCase const& ro : aCases)
    {
        qCTestFolder::Write(P("cr"), ro.m_szText);
        qCFileTextStream oFile;
        ASSERT_TRUE(oFile.OpenAsRead(QStream(P("cr"))));
        qCMemoryTextStream oMemory;
        oMemory.m_sContent = ro.m_szText;
        EXPECT_EQ(_Lines(oFile), ro.m_vLines) << ro.m_szText;
        EXPECT_EQ(_Lines(oMemory), ro.m_vLines) << ro.m_szText;
    }
}

TEST_F(qStreamTest, FileTextStreamLinesAndValues)
{
    qCTestFolder::Write(P("text"), "crlf\r\n\nA0ff\n" + std::string(20, 'x') + "\nlast");
    qCFileTextStream o;
    ASSERT_TRUE(o.OpenAsRead(QStream(P("text"))));
    char ac[16];
    EXPECT_EQ(o.ReadLine(ac, 16), 4);
    EXPECT_STREQ(ac, "crlf");
    // Unlike the memory stream, the file stream returns the empty line.
    EXPECT_EQ(o.ReadLine(ac, 16), 0);
    int i = 0;
    EXPECT_TRUE(o.ReadHexValue(i));
    EXPECT_EQ(i, 0xa0);
    EXPECT_TRUE(o.ReadHexValue(i));
    EXPECT_EQ(i, 0xff);
    EXPECT_EQ(o.ReadLine(ac, 16), 0);           // the rest of that line
    // Only 15 of the 20 characters fit beside the NUL; the next read returns the other 5.
    EXPECT_EQ(o.ReadLine(ac, 16), -1);          // too long for the buffer
    EXPECT_EQ(o.ReadLine(ac, 16), 5);
    EXPECT_FALSE(o.IsEof());
    EXPECT_EQ(o.ReadLine(ac, 16), 4);
    EXPECT_STREQ(ac, "last");
    // "last" has no line feed, so reading it already runs into the end of the file.
    EXPECT_TRUE(o.IsEof());
    EXPECT_EQ(o.ReadLine(ac, 16), 0);
    EXPECT_EQ(o.ReadLine(ac, 0), -1);

    ASSERT_TRUE(o.OpenAsWriteCreate(QStream(P("out"))));
    EXPECT_TRUE(o.PrintF("%d-%s", 7, "x"));
    // A caller that prints a possibly empty text can't take false for a write error.
    EXPECT_FALSE(o.PrintF("%s", ""));          // nothing written counts as failure
    EXPECT_TRUE(o.WriteLine(""_qs));
    o.Close();
    EXPECT_EQ(qCTestFolder::Read(P("out")), "7-x\n");
}

TEST_F(qStreamTest, MemoryContentToAndFromFiles)
{
    qCMemoryBinaryStream oMemory;
    oMemory.Write("payload", 7);
    char ac[3];
    // Moves the read position to 3, so the checks below can show that saving ignores it and
    // loading keeps it.
    oMemory.Read(ac, 3);
    qCFileBinaryStream oFile;
    ASSERT_TRUE(oFile.OpenAsWriteCreate(QStream(P("m"))));
    EXPECT_EQ(oFile.WriteMemoryStreamContentToFile(oMemory), 7);   // whatever the read position
    oFile.Close();
    EXPECT_EQ(qCTestFolder::Read(P("m")), "payload");

    ASSERT_TRUE(oFile.OpenAsRead(QStream(P("m"))));
    EXPECT_TRUE(oFile.ReadFileContentToMemoryStream(oMemory, false));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(oMemory.m_vContent.GetData()), oMemory.m_vContent.GetLength()),
              "payloadpayload");
    EXPECT_EQ(oMemory.m_uPosition, 3u);
    // The first load left the file at its end; without going back, the next would find fewer bytes
    // than the file size and fail.
    EXPECT_TRUE(oFile.SeekToBeginning());
    EXPECT_TRUE(oFile.ReadFileContentToMemoryStream(oMemory, true));
    EXPECT_EQ(oMemory.m_vContent.GetLength(), 7u);
    // From the middle the file has fewer bytes left than its size: the read
    // fails and the content keeps its length.
    EXPECT_TRUE(oFile.SeekToPosition(2));
    EXPECT_FALSE(oFile.ReadFileContentToMemoryStream(oMemory, false));
    EXPECT_EQ(oMemory.m_vContent.GetLength(), 7u);
    oFile.Close();
    qCTestFolder::Write(P("empty"), "");
    ASSERT_TRUE(oFile.OpenAsRead(QStream(P("empty"))));
    // Appending an empty file succeeds and changes nothing, while replacing by it empties the
    // content.
    EXPECT_TRUE(oFile.ReadFileContentToMemoryStream(oMemory, false));
    EXPECT_EQ(oMemory.m_vContent.GetLength(), 7u);
    EXPECT_TRUE(oFile.ReadFileContentToMemoryStream(oMemory, true));
    EXPECT_EQ(oMemory.m_vContent.GetLength(), 0u);
    EXPECT_EQ(oMemory.m_uPosition, 0u);
}

TEST_F(qStreamTest, TextStreamsCopyLineByLine)
{
    qCTestFolder::Write(P("src"), "a\n\nb\n");
    qCFileTextStream oFile;
    ASSERT_TRUE(oFile.OpenAsRead(QStream(P("src"))));
    qCMemoryTextStream oMemory;
    EXPECT_TRUE(oMemory.ReadFromStream(oFile));
    // The file is seen at its end only after one more read: one extra empty line.
    EXPECT_EQ(SStream(oMemory.m_sContent), "a\n\nb\n\n");

    qCMemoryTextStream oSource;
    // The memory stream passes over both final line feeds with "y", so it is at its end at once
    // and the copy gets no extra line.
    oSource.m_sContent = "x\r\ny\n\n";
    ASSERT_TRUE(oFile.OpenAsWriteCreate(QStream(P("dst"))));
    EXPECT_TRUE(oSource.WriteToStream(oFile));
    oFile.Close();
    EXPECT_EQ(qCTestFolder::Read(P("dst")), "x\ny\n");

    // 70000 characters exceed the copy's buffer of 65000, so ReadLine answers -1 and the copy
    // stops before writing anything.
    qCTestFolder::Write(P("long"), std::string(70000, 'l') + "\n");
    ASSERT_TRUE(oFile.OpenAsRead(QStream(P("long"))));
    qCMemoryTextStream oTarget;
    EXPECT_FALSE(oTarget.ReadFromStream(oFile));
    qCMemoryTextStream oEmpty;
    // The copy tests for the end before its first read; otherwise an empty source would write one
    // empty line.
    EXPECT_TRUE(oEmpty.WriteToStream(oTarget));
}
} // namespace

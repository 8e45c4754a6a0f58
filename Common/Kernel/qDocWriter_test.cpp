// Document writers: a small HTML page against a golden file, escaping, the table
// cells, and the wiki mark-up of every operation.
#include "Common/Kernel/qDocWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Copies by length, so the text needs no terminating zero, and a failed comparison prints both
// strings readably.
std::string Text(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }

// Binary mode keeps the line feeds of the file unchanged on every platform. A file that cannot be
// opened gives an empty string, not an error, so the caller has to check for that.
std::string ReadSourceFile(char const* a_szName)
{
    std::ifstream in(std::string(Q_TEST_SOURCE_DIR) + "/" + a_szName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls each operation of the interface except GetBold and GetItalic, which return text instead of
// appending it. The golden file holds the result of exactly this sequence, so a change here needs
// a matching change there.
void WriteSmallPage(qIDocWriter& a_rW)
{
    a_rW.BeginDoc();
    a_rW.H1("Intro & <Main>"_qs);
    a_rW.BlockStart(true);
    // The two trailing line feeds are dropped, while the inner one of the next line turns into a
    // line break.
    a_rW.Line("a<b>c\n\n"_qs);
    a_rW.Line("one\ntwo"_qs);
    a_rW.ListBegin();
    a_rW.ListEntry("x \"q\""_qs);
    a_rW.ListEnd();
    a_rW.TitleLink("sec\"1&2"_qs, "Go <there>"_qs);
    a_rW.BlockEnd();
    a_rW.H2("Table"_qs);
    a_rW.BlockStart(false);
    // Cells three and five are empty, so the header row has three cells: "Name", "Value" and
    // "Unit".
    a_rW.ArrayBegin("Name"_qs, "Value"_qs, ""_qs, "Unit"_qs, ""_qs);
    // The empty value must show up as a non-breaking space, which keeps "km/h" in the third
    // column.
    a_rW.ArrayLine("speed"_qs, ""_qs, ""_qs, "km/h"_qs, ""_qs);
    a_rW.ArrayLine("a&b"_qs, "1"_qs, "2"_qs, "3"_qs, "4"_qs);
    a_rW.ArrayEnd();
    a_rW.BlockEnd();
    a_rW.H3("Pictures"_qs);
    a_rW.AbsoluteImage("pic \"1\".png"_qs);
    a_rW.EndDoc();
}

TEST(qCHtmlDocWriter, SmallPageMatchesTheGoldenFile)
{
    std::string const golden = ReadSourceFile("testdata/qDocWriter_small.html");
    // Stops here when the file was not read, so the failure points at the file and not at the
    // writer.
    ASSERT_FALSE(golden.empty());
    // Text already in the output has to survive in front of the page, since writers only append.
    qCTString<char> out("<!-- kept -->"_qs);
    qCHtmlDocWriter w(out);
    w.SetAbsoluteImageDir("img/"_qs);
    WriteSmallPage(w);
    EXPECT_EQ(Text(out), "<!-- kept -->" + golden);
}

TEST(qCHtmlDocWriter, HeaderIs1149CharactersIn19Lines)
{
    qCTString<char> out;
    qCHtmlDocWriter w(out);
    w.BeginDoc();
    std::string const h = Text(out);
    EXPECT_EQ(h.size(), 1149u);
    EXPECT_EQ(std::count(h.begin(), h.end(), '\n'), 19);
    EXPECT_EQ(h.substr(0, 16), "<html>\n  <head>\n");
    // The tail is 21 characters: a tab, the end of the script and the opening of the body with its
    // line feed.
    EXPECT_EQ(h.substr(h.size() - 21), "\t} </script>  <body>\n");
}

TEST(qCHtmlDocWriter, SafeText)
{
    struct
    {
        char const* m_szIn;
        char const* m_szOut;
    } const cases[] = {
        {"", ""},
        {"\n\n", ""},
        {"a<b>c", "a&lt;b&gt;c"},
        {"x\n\n", "x"},
        {"l1\nl2\n", "l1<br/>l2"},
        {"AT&T", "AT&amp;T"},
        {"&lt;", "&amp;lt;"},
        {"<br/>", "&lt;br/&gt;"},
        {"say \"hi\"", "say \"hi\""},
    };
    qCTString<char> out;
    qCHtmlDocWriter w(out);
    // The input "&lt;" has to come out as "&amp;lt;": text that looks escaped already is escaped
    // again, so it is displayed as it was given.
    for (auto const& c : cases)
        EXPECT_EQ(Text(w.GetSafeText(qCTStr<char>(c.m_szIn))), c.m_szOut) << c.m_szIn;
    EXPECT_EQ(Text(out), "");
}

TEST(qCHtmlDocWriter, AttributesCannotBeClosedByTheirValue)
{
    qCTString<char> out;
    qCHtmlDocWriter w(out);
    // Both quotes of the anchor become entities, so the whole text stays inside the link target
    // and starts no second attribute.
    w.TitleLink("x\" onmouseover=\"evil()"_qs, "t"_qs);
    EXPECT_EQ(Text(out), "<a href=\"#x&quot; onmouseover=&quot;evil()\">t</a><br/>\n");
    // The writer keeps pointing at the same string, so it can be emptied between checks and used
    // further.
    out.Clear();
    w.H2("a<b>c"_qs);  // anchor unescaped but for '&' and '"', visible text escaped
    EXPECT_EQ(Text(out), "<a name=\"a<b>c\"></a><h2 style=\"cursor:pointer;\" onClick=\"oc(event)\" >a&lt;b&gt;c</h2>");
}

TEST(qCHtmlDocWriter, BoldItalicAndImages)
{
    qCTString<char> out;
    qCHtmlDocWriter w(out);
    EXPECT_EQ(Text(w.GetBold(""_qs)), "");
    EXPECT_EQ(Text(w.GetBold("a<b"_qs)), "a<b");
    EXPECT_EQ(Text(w.GetItalic(""_qs)), "");
    EXPECT_EQ(Text(w.GetItalic("a<b"_qs)), "<i>a&lt;b</i>");
    EXPECT_EQ(Text(out), "");  // the getters append nothing
    w.AbsoluteImage("p.png"_qs);
    EXPECT_EQ(Text(out), "<img src=\"p.png\" />");
}

TEST(qCWikiDocWriter, EveryOperation)
{
    qCTString<char> out("start\n"_qs);
    qCWikiDocWriter w(out);
    w.BeginDoc();
    w.H1("T1"_qs);
    w.H2("T2"_qs);
    w.H3("T3"_qs);
    // The wiki writer inherits the empty block operations, so nothing may appear between the H3
    // line and the list entry.
    w.BlockStart(true);
    w.ListBegin();
    w.ListEntry("a<b>c"_qs);
    w.ListEnd();
    w.Line("line"_qs);
    w.TitleLink("anc"_qs, "txt"_qs);
    w.ArrayBegin("A"_qs, "B"_qs, "C"_qs, ""_qs, "E"_qs);
    // Only the first cell has text, yet the second is still written; the last three vanish.
    w.ArrayLine("1"_qs, ""_qs, ""_qs, ""_qs, ""_qs);
    w.ArrayLine("1"_qs, "2"_qs, "3"_qs, "4"_qs, "5"_qs);
    w.ArrayEnd();
    w.AbsoluteImage("p.png"_qs);
    w.BlockEnd();
    w.EndDoc();
    // The output ends right after the image, without a line feed, because the operations called
    // after it write nothing.
    EXPECT_EQ(Text(out),
              "start\n"
              "===== T1 =====\n"
              "==== T2 ====\n"
              "=== T3 ===\n"
              "  * a<b>c\n"
              "line\n"
              "[[#anc|txt]]\n"
              "^ A ^ B ^ C ^ E ^\n"
              "| 1 |  |\n"
              "| 1 | 2 | 3 | 4 | 5 |\n"
              "{{p.png}}");
    EXPECT_EQ(Text(w.GetBold("b"_qs)), "**b**");
    EXPECT_EQ(Text(w.GetBold(""_qs)), "");
    EXPECT_EQ(Text(w.GetItalic("i"_qs)), "//i//");
    EXPECT_EQ(Text(w.GetItalic(""_qs)), "");
}
} // namespace

// Mark-up of the HTML and wiki document writers.
#include "Common/Kernel/qDocWriter.h"

namespace
{
using tStr = qCTStr<char>;

// Appends each piece in order.
template <class... Pieces> void Put(qCTString<char>& a_rsOut, Pieces const&... a_Pieces)
{
    (a_rsOut._AddStr(tStr(a_Pieces)), ...);
}

// The page head: style sheet and the folding script (a click on an element hides
// or shows the sibling that follows it). 1,149 characters in 19 lines.
constexpr char c_szHtmlHeader[] =
    "<html>\n"
    "  <head>\n"
    "    <style type=\"text/css\">\n"
    "      body { font-family:Arial; }\n"
    "      a:link { color:#88C; }\n"
    "      a:visited { color:#88C; }\n"
    "      a:hover { color:#C88; }\n"
    "      a:active { color:#88C; }\n"
    "      .indent { padding-left:30px;}\n"
    "      .subblock { border-left:1px solid #888;}\n"
    "      h1 { font-size:180%; padding: 4px; border : 1px solid black; background-color : #EEE;margin-bottom:0px; }\n"
    "      h2 { font-size:150%; border-bottom : 1px solid black;margin-bottom:0px; }\n"
    "      h3 { font-size:120%; text-decoration : underline;margin-bottom:0px; }\n"
    "      table { border-width: 1px; border-spacing: 0px; border-style: solid; border-color: gray; "
    "border-collapse: separate; }\n"
    "      table th { border-width: 1px; padding: 2px; border-style: solid; border-color: gray;\t}\n"
    "      table td { border-width: 1px; padding: 2px; border-style: solid; border-color: gray; }\n"
    "    </style>\n"
    "  </head>\n"
    "  <script>function oc(e) {var p = e.target.parentNode; var cn = p.childNodes; "
    "for(var i = 0; i < cn.length;i++){var child = cn[i];if(child == e.target){var c2 = cn[i+1];"
    "c2.style.display = (c2.style.display == 'none') ? 'block' : 'none';break;}}\t} </script>  <body>\n";
// sizeof counts the terminating zero, hence the - 1, which BeginDoc repeats when it passes the
// length. Any edit of the header text changes this number and the one in the header test.
static_assert(sizeof(c_szHtmlHeader) - 1 == 1149);
} // namespace

// The steps run in a fixed order on a copy. For example "a<b\nc\n" first loses its last line feed,
// then becomes "a&lt;b\nc", and only then gets a line-break element in place of the inner line
// feed.
qCTString<char> qCHtmlDocWriter::GetSafeText(tStr const& a_rsText) const
{
    qCTString<char> s;
    // A text that starts with a zero character counts as empty and gives an empty result.
    if (a_rsText.GetFirst() == 0)
        return s;
    s = a_rsText;
    // Trailing line feeds go first, otherwise "x\n\n" would end in two line-break elements instead
    // of being just "x".
    s.TrimRight('\n');
    // '&' first, so the entities written after it stay as they are.
    s.Replace("&"_qs, "&amp;"_qs);
    s.Replace("<"_qs, "&lt;"_qs);
    s.Replace(">"_qs, "&gt;"_qs);
    // Must come after '<' and '>' are replaced, or the brackets of the inserted element would be
    // escaped and shown as text.
    s.Replace("\n"_qs, "<br/>"_qs);
    return s;
}

// Unlike GetSafeText, this keeps '<', '>' and line feeds and trims nothing. '&' is replaced before
// the quote; the other way round, the entity for a quote would itself be escaped to "&amp;quot;".
qCTString<char> qCHtmlDocWriter::GetSafeAttribute(tStr const& a_rsText) const
{
    qCTString<char> s(a_rsText);
    s.Replace("&"_qs, "&amp;"_qs);
    s.Replace("\""_qs, "&quot;"_qs);
    return s;
}

void qCHtmlDocWriter::BeginDoc()
{
    Put(*m_psOut, tStr(c_szHtmlHeader, sizeof(c_szHtmlHeader) - 1));
}

// Shared by H1 to H3, which differ only in the tag they pass. The heading text doubles as the
// anchor name, escaped the same way as the target in TitleLink, so a link finds its heading when
// both get the same text.
void qCHtmlDocWriter::_Heading(tStr const& a_rsTag, tStr const& a_rsText)
{
    // No line feed follows the closing tag. The page script folds the node right after the clicked
    // heading, and a line feed there would become a text node without a style to switch. For the
    // same reason the block to be folded has to be started directly after the heading.
    Put(*m_psOut, "<a name=\""_qs, GetSafeAttribute(a_rsText), "\"></a><"_qs, a_rsTag,
        " style=\"cursor:pointer;\" onClick=\"oc(event)\" >"_qs, GetSafeText(a_rsText), "</"_qs, a_rsTag, ">"_qs);
}

// The div opened here is what the heading's click hides or shows. It stays open until BlockEnd, so
// everything written in between folds with it.
void qCHtmlDocWriter::BlockStart(bool a_bIndent)
{
    Put(*m_psOut, a_bIndent ? "<div class=\"subblock indent\">\n"_qs : "<div class=\"subblock\">\n"_qs);
}

void qCHtmlDocWriter::BlockEnd() { Put(*m_psOut, "</div>\n"_qs); }

// The result is finished mark-up with its text already escaped. Line, ListEntry and the table
// cells escape what they receive, so they would show these tags as text.
qCTString<char> qCHtmlDocWriter::GetItalic(tStr const& a_rsText)
{
    qCTString<char> s;
    if (a_rsText.GetLength() != 0)
        Put(s, "<i>"_qs, GetSafeText(a_rsText), "</i>"_qs);
    return s;
}

void qCHtmlDocWriter::ListBegin() { Put(*m_psOut, "<ul>\n"_qs); }
void qCHtmlDocWriter::ListEnd() { Put(*m_psOut, "</ul>\n"_qs); }

void qCHtmlDocWriter::ListEntry(tStr const& a_rsText)
{
    Put(*m_psOut, "<li>"_qs, GetSafeText(a_rsText), "</li>\n"_qs);
}

void qCHtmlDocWriter::Line(tStr const& a_rsText) { Put(*m_psOut, GetSafeText(a_rsText), "<br/>\n"_qs); }

// The anchor is escaped as an attribute value and the visible text as content, because each lands
// in a different place of the element.
void qCHtmlDocWriter::TitleLink(tStr const& a_rsAnchor, tStr const& a_rsText)
{
    Put(*m_psOut, "<a href=\"#"_qs, GetSafeAttribute(a_rsAnchor), "\">"_qs, GetSafeText(a_rsText),
        "</a><br/>\n"_qs);
}

// Expects the second cell of a row to be still open. Each text that is not empty closes the open
// cell and starts the next, and the end closes the last cell and the row. An empty text leaves no
// gap: with "", "Unit", "" the unit becomes the third cell, so header and lines stay aligned only
// if they leave out the same cells.
void qCHtmlDocWriter::_OptionalCells(tStr const& a_rs3, tStr const& a_rs4, tStr const& a_rs5)
{
    for (tStr const* ps : {&a_rs3, &a_rs4, &a_rs5})
        if (ps->GetLength() != 0)
            Put(*m_psOut, "</td><td>"_qs, GetSafeText(*ps));
    Put(*m_psOut, "</td></tr>\n"_qs);
}

void qCHtmlDocWriter::ArrayBegin(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                                 tStr const& a_rs5)
{
    // The second cell is left open on purpose, since _OptionalCells begins by closing it.
    Put(*m_psOut, "<table><tr bgcolor=\"#DDD\"><td>"_qs, GetSafeText(a_rs1), "</td><td>"_qs, GetSafeText(a_rs2));
    _OptionalCells(a_rs3, a_rs4, a_rs5);
}

void qCHtmlDocWriter::ArrayLine(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                                tStr const& a_rs5)
{
    Put(*m_psOut, "<tr><td>"_qs, GetSafeText(a_rs1), "</td><td>"_qs);
    // An empty second cell gets a non-breaking space. It is written directly because GetSafeText
    // would escape its '&'.
    if (a_rs2.GetLength() == 0)
        Put(*m_psOut, "&nbsp;"_qs);
    else
        Put(*m_psOut, GetSafeText(a_rs2));
    _OptionalCells(a_rs3, a_rs4, a_rs5);
}

void qCHtmlDocWriter::ArrayEnd() { Put(*m_psOut, "</table>\n"_qs); }

void qCHtmlDocWriter::AbsoluteImage(tStr const& a_rsPath)
{
    // Directory and path are joined before escaping, so special characters in either are covered:
    // "img/" and a name with quotes give one attribute value. With no directory set, the path
    // stands alone.
    qCTString<char> path(m_sAbsoluteImageDir);
    path._AddStr(a_rsPath);
    Put(*m_psOut, "<img src=\""_qs, GetSafeAttribute(path), "\" />"_qs);
}

void qCHtmlDocWriter::EndDoc() { Put(*m_psOut, "  </body>\n</html>\n"_qs); }

// The higher the heading, the more equals signs: five here, down to three for H3.
void qCWikiDocWriter::H1(tStr const& a_rsText) { Put(*m_psOut, "===== "_qs, a_rsText, " =====\n"_qs); }
void qCWikiDocWriter::H2(tStr const& a_rsText) { Put(*m_psOut, "==== "_qs, a_rsText, " ====\n"_qs); }
void qCWikiDocWriter::H3(tStr const& a_rsText) { Put(*m_psOut, "=== "_qs, a_rsText, " ===\n"_qs); }

// Empty text gives an empty result, not four bare asterisks.
qCTString<char> qCWikiDocWriter::GetBold(tStr const& a_rsText)
{
    qCTString<char> s;
    if (a_rsText.GetLength() != 0)
        Put(s, "**"_qs, a_rsText, "**"_qs);
    return s;
}

qCTString<char> qCWikiDocWriter::GetItalic(tStr const& a_rsText)
{
    qCTString<char> s;
    if (a_rsText.GetLength() != 0)
        Put(s, "//"_qs, a_rsText, "//"_qs);
    return s;
}

void qCWikiDocWriter::ListEntry(tStr const& a_rsText) { Put(*m_psOut, "  * "_qs, a_rsText, "\n"_qs); }
void qCWikiDocWriter::Line(tStr const& a_rsText) { Put(*m_psOut, a_rsText, "\n"_qs); }

void qCWikiDocWriter::TitleLink(tStr const& a_rsAnchor, tStr const& a_rsText)
{
    Put(*m_psOut, "[[#"_qs, a_rsAnchor, "|"_qs, a_rsText, "]]\n"_qs);
}

// The first two cells are written even when empty, so a line with only "1" becomes "| 1 |  |".
void qCWikiDocWriter::_Row(tStr const& a_rsSep, tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3,
                           tStr const& a_rs4, tStr const& a_rs5)
{
    // a_rsSep is the one-character cell mark: "^" for headers, "|" for lines.
    Put(*m_psOut, a_rsSep, " "_qs, a_rs1, " "_qs, a_rsSep, " "_qs, a_rs2);
    // An empty cell drops its mark as well: "A", "B", "C", "", "E" become four cells, with "E" in
    // fourth place.
    for (tStr const* ps : {&a_rs3, &a_rs4, &a_rs5})
        if (ps->GetLength() != 0)
            Put(*m_psOut, " "_qs, a_rsSep, " "_qs, *ps);
    Put(*m_psOut, " "_qs, a_rsSep, "\n"_qs);
}

void qCWikiDocWriter::ArrayBegin(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                                 tStr const& a_rs5)
{
    _Row("^"_qs, a_rs1, a_rs2, a_rs3, a_rs4, a_rs5);
}

void qCWikiDocWriter::ArrayLine(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                                tStr const& a_rs5)
{
    _Row("|"_qs, a_rs1, a_rs2, a_rs3, a_rs4, a_rs5);
}

void qCWikiDocWriter::AbsoluteImage(tStr const& a_rsPath) { Put(*m_psOut, "{{"_qs, a_rsPath, "}}"_qs); }

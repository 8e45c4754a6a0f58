// Document writers: one set of structural operations (headings, blocks, lists,
// lines, links, tables, images) written as a self-contained HTML page or as wiki
// mark-up, appended to the caller's string. Writers never clear the output and
// enforce no order: unbalanced blocks, lists or tables are written as asked.
#pragma once

#include "Common/Kernel/qString.h"

class qIDocWriter
{
public:
    explicit qIDocWriter(qCTString<char>& a_rsOut) : m_psOut(&a_rsOut) {}
    virtual ~qIDocWriter() = default;
    qIDocWriter(qIDocWriter const&)            = delete;
    qIDocWriter& operator=(qIDocWriter const&) = delete;

    using tStr = qCTStr<char>;

    virtual void            BeginDoc()                    = 0;
    virtual void            H1(tStr const& a_rsText)      = 0;
    virtual void            H2(tStr const& a_rsText)      = 0;
    virtual void            H3(tStr const& a_rsText)      = 0;
    virtual void            BlockStart(bool /*a_bIndent*/) {}
    virtual void            BlockEnd() {}
    virtual qCTString<char> GetBold(tStr const& a_rsText)   = 0;  // returned, not appended
    virtual qCTString<char> GetItalic(tStr const& a_rsText) = 0;
    virtual void            ListBegin()                     = 0;
    virtual void            ListEntry(tStr const& a_rsText) = 0;
    virtual void            ListEnd()                       = 0;
    virtual void            Line(tStr const& a_rsText)      = 0;
    virtual void            TitleLink(tStr const& a_rsAnchor, tStr const& a_rsText) = 0;
    // Tables: one header row, any number of lines, one end. The first two cells are
    // always written, the last three only when not empty.
    virtual void ArrayBegin(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                            tStr const& a_rs5) = 0;
    virtual void ArrayLine(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                           tStr const& a_rs5) = 0;
    virtual void ArrayEnd()                             = 0;
    virtual void AbsoluteImage(tStr const& a_rsPath)    = 0;
    virtual void EndDoc()                               = 0;

protected:
    qCTString<char>* const m_psOut;
};

// HTML with an embedded style sheet and a script that folds a section when its
// heading is clicked. Text is escaped ('&', '<', '>', line breaks); anchors and
// image paths are escaped as attribute values ('&', '"').
class qCHtmlDocWriter : public qIDocWriter
{
public:
    explicit qCHtmlDocWriter(qCTString<char>& a_rsOut) : qIDocWriter(a_rsOut) {}

    void            BeginDoc() override;
    void            H1(tStr const& a_rsText) override { _Heading("h1"_qs, a_rsText); }
    void            H2(tStr const& a_rsText) override { _Heading("h2"_qs, a_rsText); }
    void            H3(tStr const& a_rsText) override { _Heading("h3"_qs, a_rsText); }
    void            BlockStart(bool a_bIndent) override;
    void            BlockEnd() override;
    qCTString<char> GetBold(tStr const& a_rsText) override { return qCTString<char>(a_rsText); }
    qCTString<char> GetItalic(tStr const& a_rsText) override;
    void            ListBegin() override;
    void            ListEntry(tStr const& a_rsText) override;
    void            ListEnd() override;
    void            Line(tStr const& a_rsText) override;
    void            TitleLink(tStr const& a_rsAnchor, tStr const& a_rsText) override;
    void ArrayBegin(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                    tStr const& a_rs5) override;
    void ArrayLine(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                   tStr const& a_rs5) override;
    void ArrayEnd() override;
    void AbsoluteImage(tStr const& a_rsPath) override;
    void EndDoc() override;

    // Put in front of image paths as it is: a directory ends with "/".
    void SetAbsoluteImageDir(tStr const& a_rsDir) { m_sAbsoluteImageDir = a_rsDir; }

    // Trailing line feeds dropped, then '&', '<' and '>' escaped, then inner line
    // feeds turned into "<br/>".
    qCTString<char> GetSafeText(tStr const& a_rsText) const;
    // The text escaped for a double-quoted attribute value.
    qCTString<char> GetSafeAttribute(tStr const& a_rsText) const;

private:
    void _Heading(tStr const& a_rsTag, tStr const& a_rsText);
    void _OptionalCells(tStr const& a_rs3, tStr const& a_rs4, tStr const& a_rs5);

    qCTString<char> m_sAbsoluteImageDir;
};

// Wiki mark-up; texts are written as they are.
class qCWikiDocWriter : public qIDocWriter
{
public:
    explicit qCWikiDocWriter(qCTString<char>& a_rsOut) : qIDocWriter(a_rsOut) {}

    void            BeginDoc() override {}
    void            H1(tStr const& a_rsText) override;
    void            H2(tStr const& a_rsText) override;
    void            H3(tStr const& a_rsText) override;
    qCTString<char> GetBold(tStr const& a_rsText) override;
    qCTString<char> GetItalic(tStr const& a_rsText) override;
    void            ListBegin() override {}
    void            ListEntry(tStr const& a_rsText) override;
    void            ListEnd() override {}
    void            Line(tStr const& a_rsText) override;
    void            TitleLink(tStr const& a_rsAnchor, tStr const& a_rsText) override;
    void ArrayBegin(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                    tStr const& a_rs5) override;
    void ArrayLine(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                   tStr const& a_rs5) override;
    void ArrayEnd() override {}
    void AbsoluteImage(tStr const& a_rsPath) override;
    void EndDoc() override {}

private:
    void _Row(tStr const& a_rsSep, tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
              tStr const& a_rs5);
};

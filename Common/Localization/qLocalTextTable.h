// The localized-text table model: the column types and how a header names
// one, the file-name suffix of each cooked list, and the cooking content that
// the cooking step fills from a table (cell joining and cleaning). No
// spreadsheet is read here: the program uses tables only in cooked form.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qString.h"

// Column types: 0 to 28 the languages in qSLanguage order, 29 none, then these.
constexpr unsigned int c_uLocalTextColumnNone = qSLanguage::None;
constexpr unsigned int c_uLocalTextColumnId = 30;
constexpr unsigned int c_uLocalTextColumnRaw = 31;
constexpr unsigned int c_uLocalTextColumnTypesCount = 32;

extern qCTStr<char> const c_sLocalTextId;   // "ID"
extern qCTStr<char> const c_sLocalTextRaw;  // "RAW"

// The header begins with the name (bytes, case kept) and ends there or goes
// on with a blank: "EN" and "EN words" name EN; "ENG" and "PT-BR" do not name EN or PT.
bool _qLocalTextTestColumnName(qCTStr<char> const& a_rsHeader, qCTStr<char> const& a_rsName);
// "ID" 30, "RAW" 31, then the languages in value order; 29 when none matches.
unsigned int _qLocalTextGetColumnType(qCTStr<char> const& a_rsHeader);
// "ID", "RAW" or the language code; empty for 29.
qCTStr<char> const& _qLocalTextGetLangFileNameFlag(unsigned int a_uType);
// Characters up to 255 kept, others by their fallback text or "?"; answers the count of "?".
unsigned int _qLocalTextConvertFromWide(qCTStr<wchar_t> const& a_rsWide, qCTString<char>& a_rsOut);

// The 32 column lists of one table, index = column type. Rows are added and
// removed in every list at once; cleaning may empty a whole list.
class qCLocalTextCookingContent
{
public:
    typedef qCTVector<qCTString<wchar_t>> tList;
    typedef qCTVector<unsigned int> tIndexList;
    // A caller's check of one cell: (cell text, list A, list B).
    typedef qCTCall3<qCTString<wchar_t> const&, tIndexList&, tIndexList&> tCheck;

    tList m_avContent[c_uLocalTextColumnTypesCount];

    bool LoadFromFile(qCTStr<char> const&) { return false; }   // no spreadsheet reader in the program

    tList const& GetContent(unsigned int a_uType) const { return m_avContent[a_uType]; }
    tList& GrabContent(unsigned int a_uType) { return m_avContent[a_uType]; }
    qCTString<wchar_t>& GrabSentence(unsigned int a_uType, unsigned int a_uRow) { return m_avContent[a_uType][a_uRow]; }
    unsigned int GetRowsCount() const { return m_avContent[c_uLocalTextColumnId].GetLength(); }
    void AddRows(unsigned int a_uCount);
    void RemoveRow(unsigned int a_uRow);

    // Raw cells start with "*" and are joined with blanks, id cells with "_",
    // language cells with nothing.
    static void AddToSentence(qCTString<wchar_t>& a_rsCell, unsigned int a_uType, qCTStr<wchar_t> const& a_rsText);
    static void AddToSentence(qCTString<wchar_t>& a_rsCell, unsigned int a_uType, double a_dNumber);   // "%g"
    void AddSentencesText(unsigned int a_uType, unsigned int a_uRow, qCTStr<wchar_t> const& a_rsText)
    {
        AddToSentence(GrabSentence(a_uType, a_uRow), a_uType, a_rsText);
    }

    // Drops rows with empty ids, makes ids printable, drops later duplicate
    // ids, empties all-empty columns, then (with a_bApplyPolicies) fixes each
    // language's cells with its policy and the table's companion INI file.
    void Clean(qCTStr<char> const& a_rsTablePath, bool a_bApplyPolicies);

    void CheckUnavailableCharacters(tCheck const& a_roCheck, tIndexList& a_rvA, tIndexList& a_rvB, unsigned int a_uType,
                                    unsigned int a_uRow);
    // The sum of list A's lengths over every row of one column, and over the languages.
    unsigned int CheckUnavailableCharacters(tCheck const& a_roCheck, qCTStr<char> const& a_rsName, unsigned int a_uType);
    unsigned int CheckUnavailableCharacters(tCheck const& a_roCheck, qCTStr<char> const& a_rsName);
};

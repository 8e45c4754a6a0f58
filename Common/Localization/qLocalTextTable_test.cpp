// The table model: header tests, cell joining and the cleaning steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Common/Kernel/qFilePath.h"
#include "Common/Localization/qLocalTextTable.h"

namespace
{
// Checks the table model on small tables built in memory. _Fill appends rows of id, raw text and
// English cells and leaves the other columns blank; the tests then join, remove, clean or check
// cells and compare them by row index, with _W turning a cell into a standard string. Since
// cleaning removes rows, the expected indexes are those after the surviving rows have moved up.
// The policy test also writes a temporary INI file beside its table name and deletes it at the
// end.
std::wstring _W(qCTStr<wchar_t> const& a_rs) { return std::wstring(a_rs.m_sz, a_rs.GetLength()); }

// Rows of (id, raw, EN) cells.
void _Fill(qCLocalTextCookingContent& a_ro, std::initializer_list<std::array<wchar_t const*, 3>> a_aRows)
{
    for (auto const& aRow : a_aRows)
    {
        // Taken before AddRows: the old row count is the index of the new row.
        unsigned int const uRow = a_ro.GetRowsCount();
        a_ro.AddRows(1);
        a_ro.GrabSentence(c_uLocalTextColumnId, uRow) = aRow[0];
        a_ro.GrabSentence(c_uLocalTextColumnRaw, uRow) = aRow[1];
        a_ro.GrabSentence(qSLanguage::EN, uRow) = aRow[2];
    }
}
} // namespace

TEST(qLocalTextColumn, HeaderNamesItsColumnType)
{
    struct
    {
        char const* m_szHeader;
        unsigned int m_uType;
    } const aCases[] = {
        {"PT-BR", 23}, {"PT", 5}, {"PT BR", 5}, {"pt", 29}, {"ID", 30}, {"RAW", 31}, {"ID comment", 30},
        {"EN", 0}, {"ENG", 29}, {"C1", 28}, {"ZH-T", 21}, {"ZH", 29}, {"", 29}, {" EN", 29}, {"RAWS", 29},
    };
    // "ZH" finds nothing because the codes that begin with it, such as "ZH-T", are longer than the
    // header. "pt" and " EN" fail on the byte comparison.
    for (auto const& c : aCases)
        EXPECT_EQ(_qLocalTextGetColumnType(qCTStr<char>(c.m_szHeader)), c.m_uType) << c.m_szHeader;
}

TEST(qLocalTextColumn, FileNameSuffixes)
{
    EXPECT_TRUE(_qLocalTextGetLangFileNameFlag(30).Equals("ID"));
    EXPECT_TRUE(_qLocalTextGetLangFileNameFlag(31).Equals("RAW"));
    EXPECT_TRUE(_qLocalTextGetLangFileNameFlag(0).Equals("EN"));
    EXPECT_TRUE(_qLocalTextGetLangFileNameFlag(20).Equals("ZH-S"));
    EXPECT_TRUE(_qLocalTextGetLangFileNameFlag(23).Equals("PT-BR"));
    EXPECT_TRUE(_qLocalTextGetLangFileNameFlag(27).Equals("C0"));
    // 29 is the first value after the languages, so this tests the edge of the range check.
    EXPECT_EQ(_qLocalTextGetLangFileNameFlag(29).GetLength(), 0u);
}

TEST(qLocalTextColumn, WideToNarrowCountsTheQuestionMarks)
{
    qCTString<char> s;
    // U+00E9 is kept as its byte, U+4E2D has no fallback.
    EXPECT_EQ(_qLocalTextConvertFromWide(qCTStr<wchar_t>(L"a\u00e9\u4e2db"), s), 1u);
    EXPECT_EQ(std::string(s.m_sz), std::string("a\xe9?b"));
    // The same string is used again: the earlier text must be replaced, and the count must start
    // from zero.
    EXPECT_EQ(_qLocalTextConvertFromWide(qCTStr<wchar_t>(L"plain"), s), 0u);
    EXPECT_TRUE(s.Equals("plain"));
}

TEST(qCLocalTextCookingContent, CellsJoinByColumnType)
{
    qCLocalTextCookingContent o;
    o.AddRows(1);
    o.AddSentencesText(31, 0, L"a");
    o.AddSentencesText(31, 0, L"b");
    o.AddSentencesText(30, 0, L"X");
    o.AddSentencesText(30, 0, L"Y");
    o.AddSentencesText(qSLanguage::FR, 0, L"un");
    o.AddSentencesText(qSLanguage::FR, 0, L"deux");
    qCLocalTextCookingContent::AddToSentence(o.GrabSentence(qSLanguage::DE, 0), qSLanguage::DE, 2.5);
    // The id cell already holds "X_Y", so the number is joined with "_"; the German cell above was
    // empty and takes "2.5" as it is.
    qCLocalTextCookingContent::AddToSentence(o.GrabSentence(30, 0), 30, 7.0);
    EXPECT_EQ(_W(o.GetContent(31)[0]), L"*a b");
    EXPECT_EQ(_W(o.GetContent(30)[0]), L"X_Y_7");
    EXPECT_EQ(_W(o.GetContent(qSLanguage::FR)[0]), L"undeux");
    EXPECT_EQ(_W(o.GetContent(qSLanguage::DE)[0]), L"2.5");
    EXPECT_FALSE(o.LoadFromFile("Texts/Common~GAM.xls"_qs));
}

TEST(qCLocalTextCookingContent, RowsAreAddedAndRemovedInEveryColumn)
{
    qCLocalTextCookingContent o;
    _Fill(o, {{{L"A", L"*a", L"one"}}, {{L"B", L"*b", L"two"}}, {{L"C", L"*c", L"three"}}});
    // Taking out the middle row shows that later rows move up ("three" goes from index 2 to 1) and
    // that columns with blank cells lose the row too.
    o.RemoveRow(1);
    ASSERT_EQ(o.GetRowsCount(), 2u);
    for (unsigned int u = 0; u < c_uLocalTextColumnTypesCount; ++u)
        EXPECT_EQ(o.GetContent(u).GetLength(), 2u) << u;
    EXPECT_EQ(_W(o.GetContent(qSLanguage::EN)[1]), L"three");
}

TEST(qCLocalTextCookingContent, CleaningDropsEmptyAndDuplicateIdsAndEmptyColumns)
{
    qCLocalTextCookingContent o;
    // Of eight rows four stay: three go for ids that are empty, all blanks or all underscores, and
    // one as the second "A". "_a_" stays because of its letter.
    _Fill(o, {{{L"A", L"*a", L"one"}},
              {{L"", L"*none", L"dropped"}},
              {{L"   ", L"", L"dropped"}},
              {{L"__", L"", L"dropped"}},
              {{L"\u00e9t\u00e9", L"", L"summer"}},   // fallback letters
              {{L"x\u4e2d", L"", L"middle"}},         // no fallback: "-"
              {{L"A", L"*again", L"second A"}},
              {{L"_a_", L"", L"kept"}}});
    // Without policies the path is not used, so no such file is needed.
    o.Clean("Texts/None~GAM.xls"_qs, false);
    ASSERT_EQ(o.GetRowsCount(), 4u);
    qCLocalTextCookingContent::tList const& rvIds = o.GetContent(30);
    EXPECT_EQ(_W(rvIds[0]), L"A");
    EXPECT_EQ(_W(rvIds[1]), L"ete");
    EXPECT_EQ(_W(rvIds[2]), L"x-");
    EXPECT_EQ(_W(rvIds[3]), L"_a_");
    EXPECT_EQ(_W(o.GetContent(qSLanguage::EN)[0]), L"one");     // the first A wins
    EXPECT_EQ(o.GetContent(qSLanguage::FR).GetLength(), 0u);   // empty columns emptied
    // One remaining raw text, "*a", is enough to keep the whole column, its three empty cells
    // included.
    EXPECT_EQ(o.GetContent(31).GetLength(), 4u);
    // Ids equal only after the printable step collapse too.
    qCLocalTextCookingContent oTwins;
    // The accented id becomes "e" before duplicates are looked for, so the second row is the one
    // that goes.
    _Fill(oTwins, {{{L"\u00e9", L"", L"first"}}, {{L"e", L"", L"second"}}});
    oTwins.Clean(""_qs, false);
    ASSERT_EQ(oTwins.GetRowsCount(), 1u);
    EXPECT_EQ(_W(oTwins.GetContent(qSLanguage::EN)[0]), L"first");
}

TEST(qCLocalTextCookingContent, PoliciesReadTheCompanionIniFile)
{
    qCTString<char> const sTable(qFilePath::GetTemporaryFileName("qLocalTextTable"_qs), ".Menu~GAM.xls");
    qCTString<char> sIni = qFilePath::RemoveAllExtensions(sTable);
    sIni += ".ini";
    // The pass without the INI file must come first, since the second pass creates it.
    for (bool bIni : {false, true})
    {
        if (bIni)
        {
            FILE* const pFile = std::fopen(sIni.m_sz, "w");
            ASSERT_NE(pFile, nullptr);
            std::fputs("[DEFAULT]\nRemoveDuplicateSpaces=1\n[FR]\nRemoveDuplicateSpaces=0\n", pFile);
            std::fclose(pFile);
        }
        qCLocalTextCookingContent o;
        _Fill(o, {{{L"A", L"*a  b", L"one  two"}}});
        // French has its own section with 0, which wins over the 1 in "DEFAULT", so its two blanks
        // stay in both passes.
        o.GrabSentence(qSLanguage::FR, 0) = L"un  deux";
        o.Clean(sTable, true);
        EXPECT_EQ(_W(o.GetContent(qSLanguage::EN)[0]), bIni ? L"one two" : L"one  two");
        EXPECT_EQ(_W(o.GetContent(qSLanguage::FR)[0]), L"un  deux");
        EXPECT_EQ(_W(o.GetContent(31)[0]), L"*a  b");   // raw texts keep their blanks
    }
    std::remove(sIni.m_sz);
}

namespace
{
struct qSCharCheck
{
    unsigned int m_uCalls = 0;
    // Marks every character above 0x7F in list A.
    void Check(qCTString<wchar_t> const& a_rsCell, qCTVector<unsigned int>& a_rvA, qCTVector<unsigned int>&)
    {
        // Counted per call, not per marked character, so the test can tell that each row was
        // visited once.
        ++m_uCalls;
        for (unsigned int u = 0; u < a_rsCell.GetLength(); ++u)
            if (static_cast<unsigned int>(a_rsCell[u]) > 0x7F)
                a_rvA.AddParam(u);
    }
};
} // namespace

TEST(qCLocalTextCookingContent, CharacterChecksSumListA)
{
    qCLocalTextCookingContent o;
    _Fill(o, {{{L"A", L"", L"caf\u00e9"}}, {{L"B", L"", L"\u00e0\u00e8"}}});
    o.GrabSentence(qSLanguage::DE, 1) = L"\u00fc";
    qSCharCheck oCheck;
    qCLocalTextCookingContent::tCheck const oCall(&oCheck, &qSCharCheck::Check);
    // One marked character in the first cell and two in the second give 3.
    EXPECT_EQ(o.CheckUnavailableCharacters(oCall, "unused"_qs, qSLanguage::EN), 3u);
    EXPECT_EQ(oCheck.m_uCalls, 2u);
    // The same 3 from English plus the one German character set above.
    EXPECT_EQ(o.CheckUnavailableCharacters(oCall, "unused"_qs), 4u);
    // An unset check is skipped for each cell, so nothing is added.
    EXPECT_EQ(o.CheckUnavailableCharacters(qCLocalTextCookingContent::tCheck(), "unused"_qs), 0u);
}

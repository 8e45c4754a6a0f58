// The table model and the cooking content's joining and cleaning.
#include "Common/Localization/qLocalTextTable.h"

#include <cwchar>

#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qUnicode.h"

// Turns table headers into column types and file suffixes, and edits the parallel column lists of
// one table. Rows come first: AddRows lengthens every list, AddToSentence joins pieces into a
// cell, and Clean then drops, rewrites and empties. The id list decides which rows survive, and
// one index means the same row in every list until Clean empties a blank column. The character
// checks pass cells to the caller's callback and add up what it puts in list A.
qCTStr<char> const c_sLocalTextId("ID", true, true);
qCTStr<char> const c_sLocalTextRaw("RAW", true, true);

bool _qLocalTextTestColumnName(qCTStr<char> const& a_rsHeader, qCTStr<char> const& a_rsName)
{
    unsigned int const uLength = a_rsName.GetLength();
    // The length is tested first so that memcmp never reads past the end of a shorter header.
    if (a_rsHeader.GetLength() < uLength || std::memcmp(a_rsHeader.m_sz, a_rsName.m_sz, uLength) != 0)
        return false;
    return a_rsHeader.GetLength() == uLength || a_rsHeader[uLength] == ' ';
}

unsigned int _qLocalTextGetColumnType(qCTStr<char> const& a_rsHeader)
{
    if (_qLocalTextTestColumnName(a_rsHeader, c_sLocalTextId))
        return c_uLocalTextColumnId;
    if (_qLocalTextTestColumnName(a_rsHeader, c_sLocalTextRaw))
        return c_uLocalTextColumnRaw;
    // The index is both the language value and the column type. "PT-BR" is refused by "PT" at
    // value 5, because '-' follows the name, and goes on to its own symbol at 23.
    for (unsigned int u = 0; u < qSLanguage::GetValuesCount(); ++u)
        if (_qLocalTextTestColumnName(a_rsHeader, qSLanguage::GetSymbol(u)))
            return u;
    return c_uLocalTextColumnNone;
}

qCTStr<char> const& _qLocalTextGetLangFileNameFlag(unsigned int a_uType)
{
    // Static because the function answers a reference, which must outlive the call.
    static qCTStr<char> const s_sNone;
    if (a_uType == c_uLocalTextColumnId)
        return c_sLocalTextId;
    if (a_uType == c_uLocalTextColumnRaw)
        return c_sLocalTextRaw;
    return a_uType < qSLanguage::GetValuesCount() ? qSLanguage::GetSymbol(a_uType) : s_sNone;
}

unsigned int _qLocalTextConvertFromWide(qCTStr<wchar_t> const& a_rsWide, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    unsigned int uFirstFallback = 0, uFallbacks = 0, uFirstError = 0, uErrors = 0;
    qSUnicode::ConvertFromWide(a_rsWide.m_sz, true, uFirstFallback, uFallbacks, '?', uFirstError, uErrors, a_rsOut);
    return uErrors;
}

// ------------------------------------------------------------ cooking content

void qCLocalTextCookingContent::AddRows(unsigned int a_uCount)
{
    // Each list grows from its own length, so the new rows line up across columns while the lists
    // are equally long, as they are before Clean.
    for (tList& rv : m_avContent)
        rv.SetLength(rv.GetLength() + a_uCount, false);
}

void qCLocalTextCookingContent::RemoveRow(unsigned int a_uRow)
{
    // A list emptied by cleaning has no row to lose.
    for (tList& rv : m_avContent)
        if (a_uRow < rv.GetLength())
            rv.Remove(a_uRow);
}

void qCLocalTextCookingContent::AddToSentence(qCTString<wchar_t>& a_rsCell, unsigned int a_uType,
                                              qCTStr<wchar_t> const& a_rsText)
{
    // The mark is chosen before the text is added: "a" finds an empty raw cell and gives "*a",
    // then "b" finds two characters and gives "*a b".
    if (a_uType == c_uLocalTextColumnRaw)
        a_rsCell._AddChar(a_rsCell.GetLength() == 0 ? L'*' : L' ');
    else if (a_uType == c_uLocalTextColumnId && a_rsCell.GetLength() != 0)
        a_rsCell._AddChar(L'_');
    a_rsCell._AddStr(a_rsText);
}

void qCLocalTextCookingContent::AddToSentence(qCTString<wchar_t>& a_rsCell, unsigned int a_uType, double a_dNumber)
{
    qCTString<wchar_t> sNumber;
    // "%g" keeps six significant digits and drops trailing zeros: 7.0 joins as "7", 1234567 as
    // "1.23457e+06".
    sNumber.Print(L"%g", a_dNumber);
    AddToSentence(a_rsCell, a_uType, sNumber);
}

namespace
{
bool _IsEmptyId(qCTStr<wchar_t> const& a_rsId)
{
    if (a_rsId.GetLength() == 0)
        return true;
    // Both flags start true and any other character clears them, so a mix such as "_ " clears both
    // and counts as a real id.
    bool bBlanks = true, bUnderscores = true;
    for (unsigned int u = 0; u < a_rsId.GetLength(); ++u)
    {
        bBlanks = bBlanks && a_rsId[u] == L' ';
        bUnderscores = bUnderscores && a_rsId[u] == L'_';
    }
    return bBlanks || bUnderscores;
}
} // namespace

void qCLocalTextCookingContent::Clean(qCTStr<char> const& a_rsTablePath, bool a_bApplyPolicies)
{
    tList& rvIds = m_avContent[c_uLocalTextColumnId];
    // Walks from the last row, so a removal shifts only rows already tested.
    for (unsigned int u = rvIds.GetLength(); u-- > 0;)
        if (_IsEmptyId(rvIds[u]))
            RemoveRow(u);
    for (unsigned int u = rvIds.GetLength(); u-- > 0;)
        qSUnicode::FallbackNonLatinPrintable(rvIds[u], '-');
    // Runs after the printable step because that step can make two ids equal. The first row of
    // each id stays; the length is read again as RemoveRow shortens this same list.
    for (unsigned int k = 0; k < rvIds.GetLength(); ++k)
        for (unsigned int u = rvIds.GetLength(); u-- > k + 1;)
            if (rvIds[u] == rvIds[k])
                RemoveRow(u);
    for (tList& rv : m_avContent)
    {
        bool bAllEmpty = true;
        for (unsigned int u = 0; bAllEmpty && u < rv.GetLength(); ++u)
            bAllEmpty = rv[u].GetLength() == 0;
        // From here a column may have no rows while the id list has some, so later loops use each
        // list's own length.
        if (bAllEmpty)
            rv.Clear();
    }
    if (!a_bApplyPolicies)
        return;
    qCTString<char> sIniPath = qFilePath::RemoveAllExtensions(a_rsTablePath);
    sIniPath += ".ini";
    qCConfigFile oIni;
    bool const bIni = oIni.Open(sIniPath);
    for (unsigned int uLanguage = 0; uLanguage < qSLanguage::GetValuesCount(); ++uLanguage)
    {
        qCLocalPolicy oPolicy(qCLocalPolicy::GetLanguagePolicy(uLanguage));
        bool bRemoveDuplicateSpaces = false;
        // The language's section is asked first and "DEFAULT" only when it has no answer; with
        // neither, the policy keeps its own setting.
        if (bIni
            && (oIni.ReadBool(qSLanguage::GetSymbol(uLanguage).m_sz, "RemoveDuplicateSpaces", bRemoveDuplicateSpaces)
                || oIni.ReadBool("DEFAULT", "RemoveDuplicateSpaces", bRemoveDuplicateSpaces)))
            oPolicy.SetRemoveDuplicateSpaces(bRemoveDuplicateSpaces);
        tList& rv = m_avContent[uLanguage];
        for (unsigned int u = 0; u < rv.GetLength(); ++u)
            oPolicy.FixText(rv[u]);
    }
}

void qCLocalTextCookingContent::CheckUnavailableCharacters(tCheck const& a_roCheck, tIndexList& a_rvA,
                                                           tIndexList& a_rvB, unsigned int a_uType, unsigned int a_uRow)
{
    if (a_roCheck.IsSet())
        a_roCheck(GrabSentence(a_uType, a_uRow), a_rvA, a_rvB);
}

unsigned int qCLocalTextCookingContent::CheckUnavailableCharacters(tCheck const& a_roCheck, qCTStr<char> const&,
                                                                   unsigned int a_uType)
{
    unsigned int uSum = 0;
    tList const& rv = m_avContent[a_uType];
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
    {
        // New lists for each row: cells that mark 1 and 2 characters sum to 3, while a list kept
        // across rows would count the first cell again.
        tIndexList vA, vB;
        CheckUnavailableCharacters(a_roCheck, vA, vB, a_uType, u);
        uSum += vA.GetLength();
    }
    return uSum;
}

unsigned int qCLocalTextCookingContent::CheckUnavailableCharacters(tCheck const& a_roCheck, qCTStr<char> const& a_rsName)
{
    unsigned int uSum = 0;
    // Only the language columns are summed; ids and raw texts are left out.
    for (unsigned int uLanguage = 0; uLanguage < qSLanguage::GetValuesCount(); ++uLanguage)
        uSum += CheckUnavailableCharacters(a_roCheck, a_rsName, uLanguage);
    return uSum;
}

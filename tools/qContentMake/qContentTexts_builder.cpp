// Cooks the authored text tables (qContentTexts.h) through the localized
// text's own cooking content and sentence-list writer.
#include "tools/qContentMake/qContentTexts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "Common/Kernel/qUnicode.h"
#include "Common/Localization/qLocalText.h"
#include "Common/Serialization/qBinarySaver.h"
#include "tools/qContentMake/qContentMake.h"

namespace
{
// Gives one piece more than there are separators, so empty cells keep their place: "B\t\tWinter"
// splits into "B", "" and "Winter". An empty string gives a single empty piece, not none, and the
// reader's checks count on this for lines and cells alike.
std::vector<std::string> _qContentTextSplit(std::string const& a_s, char a_c)
{
    std::vector<std::string> v(1);
    for (char c : a_s)
        if (c == a_c)
            v.emplace_back();
        else
            v.back() += c;
    return v;
}

bool _qContentTextIsUtf8(std::string const& a_s)
{
    // The decoder keeps its progress in these two between bytes, so both must outlive the loop's
    // passes.
    uint32_t uState = 0, uCodepoint = 0;
    for (unsigned char c : a_s)
        if (_qUtf8Decode(&uState, &uCodepoint, c) == 1u)   // the decoder's reject state
            return false;
    // A state other than 0 here means the text ended in the middle of a multi-byte character.
    return uState == 0;
}

// Returns false in every case, so a caller can fill the error and leave in one return statement.
bool _qContentTextFail(std::string& a_rsError, unsigned int a_uLine, std::string const& a_sWhat)
{
    a_rsError = "line " + std::to_string(a_uLine) + ": " + a_sWhat;
    return false;
}

// One list as the program reads it: UTF-8 strings.
bool _qContentTextWriteList(qCLocalTextCookingContent::tList const& a_rvList, std::string const& a_sPath)
{
    qCLocalText::tSentences vList;
    for (unsigned int u = 0; u < a_rvList.GetLength(); ++u)
    {
        qCTString<char> s;
        qSUnicode::EncodeToUtf8(s, a_rvList[u]);
        vList.AddParam(s);
    }
    qCBinarySaver oSaver;
    if (!oSaver.Open(a_sPath.c_str()))
        return false;
    // The result is kept until the saver is closed, so the file is closed whether or not the list
    // was written.
    bool const bDone = qCLocalText::SerializeSentences(vList, oSaver);
    oSaver.Close();
    return bDone;
}

// Stops at the first source that fails, with the reason in the context; tables cooked before it
// stay written.
bool _qContentBuildTexts(qSContentContext& a_rContext)
{
    std::filesystem::path const oFolder = std::filesystem::path(a_rContext.m_sSourceDir) / c_szContentTextSourceFolder;
    std::vector<std::filesystem::path> vSources;
    std::error_code oError;
    // With the error code passed in, a folder that cannot be opened yields an empty listing and
    // sets oError instead of throwing.
    for (auto const& rEntry : std::filesystem::directory_iterator(oFolder, oError))
        if (rEntry.is_regular_file() && rEntry.path().extension() == ".tsv")
            vSources.push_back(rEntry.path());
    if (oError)
    {
        a_rContext.m_sError = "cannot list " + oFolder.string();
        return false;
    }
    // Directory order is unspecified; sorting makes the cooking order, and which bad source is
    // reported first, the same on each run.
    std::sort(vSources.begin(), vSources.end());
    for (std::filesystem::path const& oSource : vSources)
    {
        // Only the last extension is replaced: "KTexts~GAM.tsv" becomes the table
        // "KTexts~GAM.xls".
        std::string const sTable = oSource.stem().string() + ".xls";
        std::ifstream oFile(oSource, std::ios::binary);
        std::string const sText((std::istreambuf_iterator<char>(oFile)), std::istreambuf_iterator<char>());
        qCLocalTextCookingContent oContent;
        std::string sError;
        // A file that did not open has its fail bit set without end-of-file and is refused here.
        // An empty file gets past this and is refused by the reader for its missing header.
        if (!oFile.good() && !oFile.eof())
        {
            a_rContext.m_sError = "cannot read " + oSource.string();
            return false;
        }
        if (!qContentReadTextTable(sText, oContent, sError))
        {
            a_rContext.m_sError = oSource.filename().string() + ", " + sError;
            return false;
        }
        oContent.Clean(qCTStr<char>(oSource.string().c_str()), true);
        std::string sCooked;
        if (!qContentCookedPath(a_rContext, c_szContentTextArchive, sTable, *qCTRegisterClass<qCLocalText>::MetaClass(),
                                sCooked))
            return false;
        // The id list at the cooked name; the raw and each language's list
        // beside it, under the suffix the reader looks for.
        for (unsigned int uType = 0; uType < c_uLocalTextColumnTypesCount; ++uType)
        {
            bool const bId = uType == c_uLocalTextColumnId, bRaw = uType == c_uLocalTextColumnRaw;
            // A language without content gets no file, while the id and raw lists are written even
            // when empty.
            if (!bId && !bRaw && oContent.GetContent(uType).GetLength() == 0)
                continue;
            if (uType == c_uLocalTextColumnNone)
                continue;
            std::string const sPath =
                bId ? sCooked : sCooked + "." + _qLocalTextGetLangFileNameFlag(uType).m_sz;
            if (!_qContentTextWriteList(oContent.GetContent(uType), sPath))
            {
                a_rContext.m_sError = "cannot write " + sPath;
                return false;
            }
        }
    }
    return true;
}

// Nothing calls the build function by name; constructing this static hands its address to the
// registrar.
qCContentBuilderRegistrar const s_oTextsBuilder("Texts", 100, &_qContentBuildTexts, {"Texts"});
} // namespace

bool qContentReadTextTable(std::string const& a_sText, qCLocalTextCookingContent& a_roContent, std::string& a_rsError)
{
    if (!_qContentTextIsUtf8(a_sText))
        return _qContentTextFail(a_rsError, 0, "not UTF-8");
    std::vector<std::string> vLines = _qContentTextSplit(a_sText, '\n');
    for (std::string& s : vLines)
        if (!s.empty() && s.back() == '\r')
            s.pop_back();
    // An empty source still splits into one empty line, which is caught here.
    if (vLines.empty() || vLines[0].empty())
        return _qContentTextFail(a_rsError, 1, "no header");
    std::vector<unsigned int> vTypes;
    bool bId = false;
    std::set<unsigned int> sSeen;
    for (std::string const& sHeader : _qContentTextSplit(vLines[0], '\t'))
    {
        unsigned int const uType = _qLocalTextGetColumnType(qCTStr<char>(sHeader.c_str()));
        if (uType == c_uLocalTextColumnNone)
            return _qContentTextFail(a_rsError, 1, "column \"" + sHeader + "\" names nothing");
        // The set holds column types rather than header texts, so two spellings of one type would
        // also clash.
        if (!sSeen.insert(uType).second)
            return _qContentTextFail(a_rsError, 1, "column \"" + sHeader + "\" named twice");
        bId = bId || uType == c_uLocalTextColumnId;
        vTypes.push_back(uType);
    }
    if (!bId)
        return _qContentTextFail(a_rsError, 1, "no ID column");
    std::set<std::string> sIds;
    // Index 0 is the header. Indices count from 0 but messages from 1, hence the uLine + 1 in the
    // errors below.
    for (unsigned int uLine = 1; uLine < vLines.size(); ++uLine)
    {
        // Only an empty last line is skipped. A blank line between rows goes on as a single empty
        // cell and is refused.
        if (vLines[uLine].empty() && uLine + 1 == vLines.size())
            break;   // the final newline
        std::vector<std::string> const vCells = _qContentTextSplit(vLines[uLine], '\t');
        if (vCells.size() != vTypes.size())
            return _qContentTextFail(a_rsError, uLine + 1,
                                     std::to_string(vCells.size()) + " cells, the header has " + std::to_string(vTypes.size()));
        // Taken before the row is added, so it is the new row's index and rows already in the
        // content are kept. A refusal further down leaves the rows added so far, so the content is
        // to be dropped on false.
        unsigned int const uRow = a_roContent.GetRowsCount();
        a_roContent.AddRows(1);
        for (size_t u = 0; u < vCells.size(); ++u)
        {
            // The empty test comes first, so an empty id is not put in the set. Repeats are looked
            // for within this source only.
            if (vTypes[u] == c_uLocalTextColumnId && (vCells[u].empty() || !sIds.insert(vCells[u]).second))
                return _qContentTextFail(a_rsError, uLine + 1,
                                         vCells[u].empty() ? std::string("empty id") : "id " + vCells[u] + " repeated");
            // The row already exists in every column, so a skipped cell reads back as an empty
            // sentence and later rows stay aligned.
            if (vCells[u].empty())
                continue;
            qCTString<wchar_t> sWide;
            qSUnicode::ConvertFromUtf8(vCells[u].c_str(), sWide);
            a_roContent.AddSentencesText(vTypes[u], uRow, sWide);
        }
    }
    return true;
}

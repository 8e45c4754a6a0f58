// The texts the screens show, by id, in English and French: the table
// authored/Texts/Screens~GAM.tsv, which the text builder cooks as the table
// "Screens~GAM.xls" of "Texts" and labels name by id. Read here as well, so
// the writer can give each label its English text as a fallback and the
// tests can check that both languages fit their boxes.
#include <fstream>

#include "tools/qContentMake/qContentScreens.h"

namespace qContentScreens
{
namespace
{
std::vector<SText>& TextsStore()
{
    static std::vector<SText> s_v;
    return s_v;
}

std::vector<std::string> TextsCells(std::string const& a_sLine)
{
    std::vector<std::string> v(1);
    for (char c : a_sLine)
        if (c == '\t')
            v.emplace_back();
        else if (c != '\r')
            v.back() += c;
    return v;
}
} // namespace

bool LoadTexts(std::string const& a_sAuthoredDir, std::string& a_rsError)
{
    std::string const sPath = a_sAuthoredDir + c_szScreensTextSource;
    std::ifstream oFile(sPath, std::ios::binary);
    if (!oFile)
    {
        a_rsError = "cannot read " + sPath;
        return false;
    }
    std::vector<SText> v;
    std::string sLine;
    std::getline(oFile, sLine);
    std::vector<std::string> const vHeader = TextsCells(sLine);
    if (vHeader.size() != 3 || vHeader[0] != "ID" || vHeader[1] != "EN" || vHeader[2] != "FR")
    {
        a_rsError = sPath + ": the header must be ID, EN, FR";
        return false;
    }
    for (unsigned int uLine = 2; std::getline(oFile, sLine); ++uLine)
    {
        if (sLine.empty())
            continue;
        std::vector<std::string> const vCells = TextsCells(sLine);
        if (vCells.size() != 3 || vCells[0].empty())
        {
            a_rsError = sPath + ": line " + std::to_string(uLine) + " is not an id and two texts";
            return false;
        }
        v.push_back({vCells[0], vCells[1], vCells[2]});
    }
    TextsStore() = std::move(v);
    return true;
}

std::vector<SText> const& Texts()
{
    return TextsStore();
}
} // namespace qContentScreens

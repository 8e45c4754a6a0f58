// Test support (never in the program): a dictionary's stored text rewritten
// as an older writer made it, the dictionary standing on a base class of its
// own between it and the serializable root.
#pragma once

#include <string>

#include "Common/Serialization/qObjectFile_seeds.h"

inline std::string qAnimDicOnFormerBase(std::string const& a_sText, std::string const& a_sBase,
                                        std::string const& a_sVersion = "1.0")
{
    std::string const sRow = "qCAnimDictionnary[47381362](1.0)<[";
    size_t const uParent = a_sText.find(sRow) + sRow.size();
    std::string const sRootId = a_sText.substr(uParent, a_sText.find(']', uParent) - uParent);
    std::string s = Replace(a_sText, sRow + sRootId + "]", sRow + "91919191]");
    size_t const uCountAt = s.find("*Classes=") + 9;
    std::string const sCount = s.substr(uCountAt, s.find('\n', uCountAt) - uCountAt);
    unsigned int const uCount = static_cast<unsigned int>(std::stoul(sCount));
    s.replace(uCountAt, sCount.size(), std::to_string(uCount + 1));
    return Replace(s, "*Objects=",
                   "*Class" + std::to_string(uCount) + "=" + a_sBase + "[91919191](" + a_sVersion + ")<[" + sRootId
                       + "]\n*Objects=");
}

// What the seed writers of the object-file fuzz targets share: an object saved
// by our own savers as text or binary bytes, files written into a corpus
// folder, and the byte edits their mutations are made of. Tools only.
#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qTextSaver.h"

inline std::string SaveText(qISerializable& a_roObject, bool a_bCooked = false)
{
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    oSaver.m_bCooked = a_bCooked;
    if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_roObject, "Object"))
        std::fprintf(stderr, "seeds: a text save failed\n");
    return oStream.m_sContent.m_sz;
}

inline std::string SaveBinary(qISerializable& a_roObject, bool a_bCooked = false)
{
    qCMemoryBinaryStream oStream;
    qCBinarySaver oSaver;
    oSaver.m_bCooked = a_bCooked;
    if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_roObject, "Object"))
        std::fprintf(stderr, "seeds: a binary save failed\n");
    return std::string(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
}

inline void Write(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sBytes)
{
    std::ofstream oFile(a_sFolder + "/" + a_sName, std::ios::binary | std::ios::trunc);
    oFile.write(a_sBytes.data(), static_cast<std::streamsize>(a_sBytes.size()));
}

// The first occurrence of a_sFrom replaced; the text unchanged without one.
inline std::string Replace(std::string a_s, std::string const& a_sFrom, std::string const& a_sTo)
{
    size_t const u = a_s.find(a_sFrom);
    if (u != std::string::npos)
        a_s.replace(u, a_sFrom.size(), a_sTo);
    else    // a seed that silently equals its source tests nothing: say so
        std::fprintf(stderr, "seed mutation not applied: \"%s\" not found\n", a_sFrom.c_str());
    return a_s;
}

inline std::string Word(unsigned int a_u) { return std::string(reinterpret_cast<char const*>(&a_u), 4); }

// Every occurrence of a 4-byte word set to another (markers, counts).
inline std::string ReplaceWord(std::string a_s, unsigned int a_uFrom, unsigned int a_uTo, bool a_bAll)
{
    std::string const sFrom = Word(a_uFrom);
    for (size_t u = a_s.find(sFrom); u != std::string::npos; u = a_s.find(sFrom, u + 4))
    {
        a_s.replace(u, 4, Word(a_uTo));
        if (!a_bAll)
            break;
    }
    return a_s;
}

inline void SetWord(std::string& a_s, size_t a_uAt, unsigned int a_u)
{
    if (a_uAt + 4 <= a_s.size())
        a_s.replace(a_uAt, 4, Word(a_u));
}

// A text object file of format 1.12 rewritten as an older format (1.7 or
// 1.8): no class table, each object's class chain written out in full where
// the newer file names a table row. The values are left for the test to edit.
inline std::string OldTextObjectFile(std::string const& a_sText, char const* a_szVersion)
{
    std::map<std::string, std::string> mRows;        // "C<n>" -> "Name[id](v)", parent row
    std::map<std::string, std::string> mParents;
    std::map<std::string, std::string> mIds;        // "[id]" -> "C<n>"
    std::string sOut;
    size_t uAt = 0;
    std::vector<std::string> vLines;
    while (uAt < a_sText.size())
    {
        size_t const uEnd = a_sText.find('\n', uAt);
        vLines.push_back(a_sText.substr(uAt, uEnd == std::string::npos ? std::string::npos : uEnd - uAt));
        uAt = uEnd == std::string::npos ? a_sText.size() : uEnd + 1;
    }
    for (std::string const& s : vLines)
        if (s.rfind("*Class", 0) == 0 && s.rfind("*Classes", 0) != 0)
        {
            size_t const uEq = s.find('=');
            std::string const sRow = "C" + s.substr(6, uEq - 6);
            std::string sBody = s.substr(uEq + 1);
            size_t const uLt = sBody.find('<');
            mParents[sRow] = uLt == std::string::npos ? "" : sBody.substr(uLt + 1);
            sBody = sBody.substr(0, uLt);
            mRows[sRow] = sBody;
            mIds[sBody.substr(sBody.find('['), sBody.find(']') - sBody.find('[') + 1)] = sRow;
        }
    std::function<std::string(std::string const&)> const Chain = [&](std::string const& a_sRow) -> std::string
    {
        std::string const& sParent = mParents[a_sRow];
        return mRows[a_sRow] + (sParent.empty() ? "" : "<" + Chain(mIds[sParent]));
    };
    for (std::string s : vLines)
    {
        if (s.rfind("*Class", 0) == 0)
            continue;
        if (s.rfind("//V", 0) == 0)
            s = std::string("//V") + a_szVersion;
        size_t const uEq = s.rfind("=C");
        if (uEq != std::string::npos && mRows.count(s.substr(uEq + 1)))
            s = s.substr(0, uEq + 1) + Chain(s.substr(uEq + 1));
        sOut += s + "\n";
    }
    return sOut;
}

// What the seed writers of the object-file fuzz targets share: an object saved
// by our own savers as text or binary bytes, files written into a corpus
// folder, and the byte edits their mutations are made of. Tools only.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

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

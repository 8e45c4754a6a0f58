// Whole object files in memory for the serialization tests: save and load as
// text or binary, and edit a text file (the edit must find what it replaces).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qTextSaver.h"

inline std::string qTestSaveText(qISerializable& a_ro, bool* a_pbOk = nullptr)
{
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    bool const bOk = oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(a_ro, "Object");
    if (a_pbOk)
        *a_pbOk = bOk;
    else
        EXPECT_TRUE(bOk);
    return oStream.m_sContent.m_sz;
}

inline bool qTestLoadText(std::string const& a_s, qISerializable& a_ro)
{
    qCMemoryTextStream oStream;
    oStream.m_sContent = a_s.c_str();
    qCTextLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_ro, "Object");
}

inline std::vector<unsigned char> qTestSaveBinary(qISerializable& a_ro, bool* a_pbOk = nullptr)
{
    qCMemoryBinaryStream oStream;
    qCBinarySaver oSaver;
    bool const bOk = oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(a_ro, "Object");
    if (a_pbOk)
        *a_pbOk = bOk;
    else
        EXPECT_TRUE(bOk);
    return std::vector<unsigned char>(oStream.m_vContent.m_ptData, oStream.m_vContent.m_ptData + oStream.m_vContent.GetLength());
}

inline bool qTestLoadBinary(std::vector<unsigned char> const& a_v, qISerializable& a_ro)
{
    qCMemoryBinaryStream oStream;
    oStream.m_vContent.CopyFrom(a_v.data(), static_cast<unsigned int>(a_v.size()));
    qCBinaryLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_ro, "Object");
}

// The first a_sFrom replaced by a_sTo; the text must hold it.
inline std::string qTestReplace(std::string a_s, std::string const& a_sFrom, std::string const& a_sTo)
{
    size_t const u = a_s.find(a_sFrom);
    EXPECT_NE(u, std::string::npos) << a_sFrom;
    if (u != std::string::npos)
        a_s.replace(u, a_sFrom.size(), a_sTo);
    return a_s;
}

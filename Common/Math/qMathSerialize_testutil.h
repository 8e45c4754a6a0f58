// Test helpers shared by the math tests that store values: one value held
// as the main object of a text or binary file, the payload of such a file,
// words of a binary payload and a serializer that fails at a chosen value.
// qMathSerialize_test.cpp registers the holder class.
#pragma once

#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qTextSaver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// One math value, held by pointer, as the main object of a file.
class qCMathSerTestHolder : public qISerializable
{
    qDECLARE_CLASS(qCMathSerTestHolder, qISerializable, 910901)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return m_pfSerialize && m_pfSerialize(a_roSerializer, m_pValue);
    }

    template <class T> void Hold(T& a_rValue)
    {
        m_pValue = &a_rValue;
        m_pfSerialize = [](qISerializer& a_roSerializer, void* a_p)
        { return static_cast<T*>(a_p)->Serialize(a_roSerializer, "Value"); };
    }

    void* m_pValue = nullptr;
    bool (*m_pfSerialize)(qISerializer&, void*) = nullptr;
};

namespace qMathSerTest
{
// A whole file, text or binary bytes, in a string.
template <class T> std::string _Save(T& a_rValue, bool a_bBinary)
{
    qCMathSerTestHolder oHolder;
    oHolder.Hold(a_rValue);
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        qCBinarySaver oSaver;
        EXPECT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oHolder, "Object"));
        return std::string(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
    }
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    EXPECT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oHolder, "Object"));
    return oStream.m_sContent.m_sz;
}

template <class T> bool _Load(std::string const& a_sFile, T& a_rValue, bool a_bBinary)
{
    qCMathSerTestHolder oHolder;
    oHolder.Hold(a_rValue);
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        oStream.m_vContent.CopyFrom(reinterpret_cast<unsigned char const*>(a_sFile.data()),
                                    static_cast<unsigned int>(a_sFile.size()));
        qCBinaryLoader oLoader;
        return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(oHolder, "Object");
    }
    qCMemoryTextStream oStream;
    oStream.m_sContent = a_sFile.c_str();
    qCTextLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(oHolder, "Object");
}

// The main object's lines of a text file (between its braces).
inline std::string _TextPayload(std::string const& a_sFile)
{
    size_t const uBegin = a_sFile.find("Object=C0\n{\n");
    size_t const uEnd = a_sFile.rfind("}\n");
    EXPECT_TRUE(uBegin != std::string::npos && uEnd != std::string::npos);
    if (uBegin == std::string::npos || uEnd == std::string::npos)
        return {};
    return a_sFile.substr(uBegin + 12, uEnd - uBegin - 12);
}

// The main object's bytes of a binary file: after its begin marker and class
// row 0, before its end marker, which close the file.
inline std::string _BinaryPayload(std::string const& a_sFile, size_t a_uSize)
{
    std::string const sBegin("\x11\x11\xBB\xAA\0\0\0\0", 8);
    std::string const sEnd("\x22\x22\xBB\xAA", 4);
    if (a_sFile.size() < a_uSize + 12)
        return "<short file>";
    size_t const uStart = a_sFile.size() - a_uSize - 4;
    EXPECT_EQ(a_sFile.substr(uStart - 8, 8), sBegin);
    EXPECT_EQ(a_sFile.substr(a_sFile.size() - 4), sEnd);
    return a_sFile.substr(uStart, a_uSize);
}

struct qSWords
{
    std::string m_s;
    qSWords& U32(uint32_t a_u)
    {
        m_s.append(reinterpret_cast<char const*>(&a_u), 4);
        return *this;
    }
    qSWords& F32(float a_f)
    {
        m_s.append(reinterpret_cast<char const*>(&a_f), 4);
        return *this;
    }
};

inline std::string _Lines(char const* a_szPrefix, std::initializer_list<char const*> a_lsValues)
{
    std::string s;
    for (char const* sz : a_lsValues)
        s += std::string(a_szPrefix) + sz + "\n";
    return s;
}

// Counts the values asked for and fails the one at a chosen index, saving or loading.
class qCFailingSerializer : public qISerializer
{
public:
    unsigned int m_uCalls = 0;
    unsigned int m_uFailAt = UINT_MAX;
    bool m_bSaving = true;

    bool IsSaving() const override { return m_bSaving; }
    using qISerializer::Serialize;
    bool Serialize(qISerializable*&, char const*) override { return _Step(); }
    bool Serialize(qISerializable&, char const*) override { return _Step(); }
    bool Serialize(int&, char const*) override { return _Step(); }
    bool Serialize(unsigned int&, char const*) override { return _Step(); }
    bool Serialize(long long&, char const*) override { return _Step(); }
    bool Serialize(unsigned long long&, char const*) override { return _Step(); }
    bool Serialize(float&, char const*) override { return _Step(); }
    bool Serialize(bool&, char const*) override { return _Step(); }
    bool Serialize(unsigned char&, char const*) override { return _Step(); }
    bool Serialize(qCTString<char>&, char const*) override { return _Step(); }
    bool Serialize(qCTString<wchar_t>&, char const*) override { return _Step(); }
    bool Serialize(char*, unsigned int, char const*) override { return _Step(); }
    bool Serialize(wchar_t*, unsigned int, char const*) override { return _Step(); }
    bool Serialize(void*, unsigned int, char const*) override { return _Step(); }

private:
    bool _Step() { return m_uCalls++ != m_uFailAt; }
};
// Loads the given numbers in order, as a file would hold them (unsigned and
// int values converted, bools true when not 0), reads nested objects in
// place, and fails every read after the last number or of another kind.
class qCScriptedLoader : public qISerializer
{
public:
    qCScriptedLoader(std::initializer_list<double> a_lsValues) : m_vValues(a_lsValues) {}
    bool IsSaving() const override { return false; }
    using qISerializer::Serialize;
    bool Serialize(qISerializable*&, char const*) override { return false; }
    bool Serialize(qISerializable& a_ro, char const*) override { return a_ro.Serialize(*this); }
    bool Serialize(int& a_ri, char const*) override { return _Next(a_ri); }
    bool Serialize(unsigned int& a_ru, char const*) override { return _Next(a_ru); }
    bool Serialize(long long&, char const*) override { return false; }
    bool Serialize(unsigned long long&, char const*) override { return false; }
    bool Serialize(float& a_rf, char const*) override { return _Next(a_rf); }
    bool Serialize(bool& a_rb, char const*) override { return _Next(a_rb); }
    bool Serialize(unsigned char&, char const*) override { return false; }
    bool Serialize(qCTString<char>&, char const*) override { return false; }
    bool Serialize(qCTString<wchar_t>&, char const*) override { return false; }
    bool Serialize(char*, unsigned int, char const*) override { return false; }
    bool Serialize(wchar_t*, unsigned int, char const*) override { return false; }
    bool Serialize(void*, unsigned int, char const*) override { return false; }

private:
    template <class T> bool _Next(T& a_rt)
    {
        if (m_uNext >= m_vValues.size())
            return false;
        double const d = m_vValues[m_uNext++];
        if constexpr (std::is_same_v<T, bool>)
            a_rt = d != 0.0;
        else
            a_rt = static_cast<T>(d);
        return true;
    }
    std::vector<double> m_vValues;
    size_t m_uNext = 0;
};
} // namespace qMathSerTest

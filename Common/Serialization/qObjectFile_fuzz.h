// What the object-file fuzz targets share: any bytes loaded into an object,
// through the text loader when they start "//", else the binary loader, and
// the round trip every accepted input must keep. Fuzz targets and the tests
// that share their holders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"

// Hides a text stream's type, so that a text loader reads a memory stream
// line by line as it reads any other stream rather than in place.
class qCTextObjectFileLineStream : public qIReadTextStream
{
public:
    explicit qCTextObjectFileLineStream(qIReadTextStream& a_roInner) : m_roInner(a_roInner) {}
    int ReadLine(char* a_pBuffer, unsigned int a_uSize) override { return m_roInner.ReadLine(a_pBuffer, a_uSize); }
    bool ReadHexValue(int& a_riValue) override { return m_roInner.ReadHexValue(a_riValue); }
    bool IsEof() override { return m_roInner.IsEof(); }
    qIReadTextStream& m_roInner;
};

// The bytes loaded as a text or a binary object file, whatever they start with.
inline bool LoadObjectFileBytesAs(uint8_t const* a_pData, size_t a_sSize, bool a_bBinary, qISerializable& a_roObject)
{
    if (!a_bBinary)
    {
        qCMemoryTextStream oStream;
        if (a_sSize)                        // an empty input may come without a buffer
            oStream.m_sContent.AddRange(
                qCTStr<char>(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize)), 0,
                static_cast<unsigned int>(a_sSize));
        qCTextLoader oLoader;
        return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
    }
    qCMemoryBinaryStream oStream;
    if (a_sSize)
        oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
    qCBinaryLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
}

inline bool LoadObjectFileBytes(uint8_t const* a_pData, size_t a_sSize, qISerializable& a_roObject)
{
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    return LoadObjectFileBytesAs(a_pData, a_sSize, !bText, a_roObject);
}

// The object saved as a text or binary file; false when the save fails.
inline bool SaveObjectFileBytes(qISerializable& a_roObject, bool a_bBinary, std::string& a_rsOut)
{
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        qCBinarySaver oSaver;
        if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_roObject, "Object"))
            return false;
        a_rsOut.assign(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
        return true;
    }
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_roObject, "Object"))
        return false;
    a_rsOut.assign(oStream.m_sContent.m_sz, oStream.m_sContent.GetLength());
    return true;
}

// What the format promises for an accepted input: the loaded object saves,
// that save loads into a fresh object (a_roFresh, set up as the first one
// was) and the fresh object saves to the same bytes.
inline bool SavesTheSameTwice(qISerializable& a_roLoaded, qISerializable& a_roFresh, bool a_bBinary)
{
    std::string sFirst;
    std::string sSecond;
    return SaveObjectFileBytes(a_roLoaded, a_bBinary, sFirst)
        && LoadObjectFileBytesAs(reinterpret_cast<uint8_t const*>(sFirst.data()), sFirst.size(), a_bBinary, a_roFresh)
        && SaveObjectFileBytes(a_roFresh, a_bBinary, sSecond) && sFirst == sSecond;
}

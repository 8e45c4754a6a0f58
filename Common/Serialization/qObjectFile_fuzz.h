// What the object-file fuzz targets share: any bytes loaded into an object,
// through the text loader when they start "//", else the binary loader.
// Fuzz targets and the tests that share their holders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"

inline bool LoadObjectFileBytes(uint8_t const* a_pData, size_t a_sSize, qISerializable& a_roObject)
{
    if (a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/')
    {
        qCMemoryTextStream oStream;
        oStream.m_sContent.AddRange(
            qCTStr<char>(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize)), 0,
            static_cast<unsigned int>(a_sSize));
        qCTextLoader oLoader;
        return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
    }
    qCMemoryBinaryStream oStream;
    if (a_sSize)                            // an empty input may come without a buffer
        oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
    qCBinaryLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
}

// Shared by the stored-form tests of the UI's described objects, their fuzz
// target and its seed writer: whole-file load from memory, text or binary.
#pragma once

#include <string>

#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qTextLoader.h"

inline bool qUiLoadObject(std::string const& a_sFile, qISerializable& a_roObject, bool a_bBinary)
{
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        if (!a_sFile.empty())
            oStream.m_vContent.CopyFrom(reinterpret_cast<unsigned char const*>(a_sFile.data()),
                                        static_cast<unsigned int>(a_sFile.size()));
        qCBinaryLoader oLoader;
        return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
    }
    qCMemoryTextStream oStream;
    if (!a_sFile.empty())
        oStream.m_sContent.AddRange(qCTStr<char>(a_sFile.data(), static_cast<unsigned int>(a_sFile.size())), 0,
                                    static_cast<unsigned int>(a_sFile.size()));
    qCTextLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
}

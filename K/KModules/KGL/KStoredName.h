// Names stored in the graphics module's data as a signed 16-bit length and
// that many bytes, read into fixed buffers or strings.
#pragma once

#include <cstdint>
#include <string>

#include "K/KCore/IKFile.h"

// IKFile::ReadString's reading (cut to the buffer, the rest skipped, a
// negative length empty); the length kept is the one stored, or 0 for a
// negative one. False when the file ends first.
inline bool KReadStoredName(IKFile* a_pFile, char* a_pBuffer, int a_iSize, int16_t& a_ri16Length)
{
    int iConsumed = a_pFile->ReadString(a_pBuffer, a_iSize);
    a_ri16Length = static_cast<int16_t>(iConsumed > 2 ? iConsumed - 2 : 0);
    return iConsumed != 0;
}

// The same reading into a string (std::string or KInlineName), for names an
// object does not hold in a fixed buffer: at most Size - 1 characters are
// kept; empty when the file ends first.
template <int Size, class TString>
bool KReadStoredName(IKFile* a_pFile, TString& a_rsName, int16_t& a_ri16Length)
{
    char szBuffer[Size];
    bool const bRead = KReadStoredName(a_pFile, szBuffer, Size, a_ri16Length);
    a_rsName = bRead ? szBuffer : "";
    return bRead;
}

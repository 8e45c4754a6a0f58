// Names and checks of the program-binary cache, without GL: the cache id of
// a driver, the cache directory and file names, and the test a cache file's
// bytes pass before the driver sees them. A file holds the binary format as
// a 32-bit little-endian word, then the program binary.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"

// "CI-" + version + "-" (both only with a version) + renderer, without any
// ' ', '/', '\', '@', '?', '<', '>', '|' or '*'. Null texts are absent.
void qGlslBuildCacheId(char const* a_szVersion, char const* a_szRenderer, qCTString<char>& a_rsOut);
// root + "_LocalData/Glsl-" + id + "/".
void qGlslBuildCacheDirectory(qCTStr<char> const& a_rsRoot, qCTStr<char> const& a_rsCacheId,
                              qCTString<char>& a_rsOut);
// directory + the stream id without any extension + "~UID" + key in decimal + ".bin".
void qGlslBuildCacheFileName(qCTStr<char> const& a_rsDirectory, qCTStr<char> const& a_rsStreamId,
                             unsigned long long a_uKey, qCTString<char>& a_rsOut);

// Why a cache file is not used.
struct qSGlslCacheFile
{
    enum EType : unsigned int
    {
        Usable = 0,
        Missing,                            // no file (nothing to delete)
        Stale,                              // older than the executable
        Unreadable,
        TooShort,                           // under 5 bytes: no binary after the format
        UnknownFormat,                      // a format the driver does not offer
    };
};

// The bytes of a file: at least 5, and a format among the offered ones.
qSGlslCacheFile::EType qGlslCheckCacheFileContent(unsigned char const* a_pData, uint64_t a_uSize,
                                                  qCTVector<int> const& a_rviFormats, int& a_riFormat);
// Exists, is not older than the executable time, reads whole and passes the
// content check; the bytes are left in a_rvContent.
qSGlslCacheFile::EType qGlslReadCacheFile(qCTStr<char> const& a_rsPath, int64_t a_iExecutableTime,
                                          qCTVector<int> const& a_rviFormats, qCTVector<unsigned char>& a_rvContent,
                                          int& a_riFormat);
// The format word, then the binary, written beside the target and renamed
// over it, so that a crash never leaves half a file to be read next run.
// False, writing nothing, for a binary whose file would pass 4 GiB.
bool qGlslWriteCacheFile(qCTStr<char> const& a_rsPath, int a_iFormat, void const* a_pBinary, uint64_t a_uSize);

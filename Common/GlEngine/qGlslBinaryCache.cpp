/*
 * Builds the names under which program binaries are cached on disk, and reads and writes the files
 * themselves. The driver's texts become an id, the id a directory, and the directory with a stream
 * id and key a file path. Reading goes from the cheapest test to the dearest, existence, age, then
 * content, and reports the first that fails. Writer and content check share one layout: four
 * format bytes, lowest first, then the binary.
 */
#include "Common/GlEngine/qGlslBinaryCache.h"

#include <cstdint>
#include <cstring>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qStringFormat.h"

void qGlslBuildCacheId(char const* a_szVersion, char const* a_szRenderer, qCTString<char>& a_rsOut)
{
    a_rsOut = "CI-";
    if (a_szVersion)
    {
        a_rsOut += a_szVersion;
        a_rsOut += "-";
    }
    if (a_szRenderer)
        a_rsOut += a_szRenderer;
    // The id names a directory: no blanks, separators or wildcard characters.
    for (char c : {' ', '/', '\\', '@', '?', '<', '>', '|', '*'})
        a_rsOut.RemoveAny(c);
}

void qGlslBuildCacheDirectory(qCTStr<char> const& a_rsRoot, qCTStr<char> const& a_rsCacheId, qCTString<char>& a_rsOut)
{
    a_rsOut = a_rsRoot;
    a_rsOut += "_LocalData/Glsl-";
    a_rsOut._AddStr(a_rsCacheId);
    a_rsOut += "/";
}

void qGlslBuildCacheFileName(qCTStr<char> const& a_rsDirectory, qCTStr<char> const& a_rsStreamId,
                             unsigned long long a_uKey, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    qStringBlindFormat(a_rsOut, "{0}{1}~UID{2}.bin", a_rsDirectory, qFilePath::RemoveAllExtensions(a_rsStreamId), a_uKey);
}

qSGlslCacheFile::EType qGlslCheckCacheFileContent(unsigned char const* a_pData, uint64_t a_uSize,
                                                  qCTVector<int> const& a_rviFormats, int& a_riFormat)
{
    // A file this short leaves a_riFormat untouched; an unknown format, by contrast, is still
    // reported through it.
    if (a_uSize < 5)
        return qSGlslCacheFile::TooShort;
    // Assembled byte by byte, so the result depends neither on the machine's byte order nor on
    // alignment: FE FF FF FF gives 0xFFFFFFFE, which becomes -2.
    const uint32_t uFormat = uint32_t(a_pData[0]) | uint32_t(a_pData[1]) << 8 | uint32_t(a_pData[2]) << 16 |
                             uint32_t(a_pData[3]) << 24;
    a_riFormat = static_cast<int>(uFormat);
    for (int iFormat : a_rviFormats)
        if (iFormat == a_riFormat)
            return qSGlslCacheFile::Usable;
    return qSGlslCacheFile::UnknownFormat;
}

qSGlslCacheFile::EType qGlslReadCacheFile(qCTStr<char> const& a_rsPath, int64_t a_iExecutableTime,
                                          qCTVector<int> const& a_rviFormats, qCTVector<unsigned char>& a_rvContent,
                                          int& a_riFormat)
{
    // Emptied first, so a missing or stale file leaves no bytes of an earlier read behind.
    a_rvContent.Clear();
    if (!qFile::GetFileExists(a_rsPath))
        return qSGlslCacheFile::Missing;
    // A file exactly as old as the executable still counts as fresh.
    if (qGetFileLastModifTime(a_rsPath) < a_iExecutableTime)
        return qSGlslCacheFile::Stale;
    if (!qGetBinaryFileContent(a_rsPath, a_rvContent))
        return qSGlslCacheFile::Unreadable;
    return qGlslCheckCacheFileContent(a_rvContent.GetData(), a_rvContent.GetLength(), a_rviFormats, a_riFormat);
}

bool qGlslWriteCacheFile(qCTStr<char> const& a_rsPath, int a_iFormat, void const* a_pBinary, uint64_t a_uSize)
{
    // The file's bytes are one vector with a 32-bit length.
    if (a_uSize > UINT32_MAX - 4u)
        return false;
    // The size is at most 0xFFFFFFFB here, so adding the 4 format bytes cannot overflow the cast
    // below.
    qCTVector<unsigned char> vFile;
    vFile.SetLength(static_cast<unsigned int>(a_uSize + 4), false);
    const uint32_t uFormat = static_cast<uint32_t>(a_iFormat);
    for (unsigned int i = 0; i < 4; ++i)
        vFile[i] = static_cast<unsigned char>(uFormat >> (8 * i));
    std::memcpy(vFile.GetData() + 4, a_pBinary, a_uSize);
    return qReplaceFileContent(a_rsPath, vFile.GetData(), vFile.GetLength());
}

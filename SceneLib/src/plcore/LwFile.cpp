// File calls over the file-system manager.
#include "SceneLib/src/plcore/LwFile.h"

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/tool/fsyst/LtFSManager.h"

#include <cstring>

// Looks for letters anywhere in the text, so "r+b" and "rb+" give the same flags, and ORs the
// result of each letter found. A "b" counts only together with "a": "rb" stays 1, while "ab" is 10
// | 4 = 14.
LwUInt32 _lwFileModeFlags(const LwChar *pMode)
{
    LwUInt32 uFlags = 0;
    bool bPlus = std::strchr(pMode, '+') != nullptr;
    if (std::strchr(pMode, 'r'))
        uFlags |= bPlus ? 11 : 1;
    if (std::strchr(pMode, 'w'))
        uFlags |= bPlus ? 7 : 6;
    if (std::strchr(pMode, 'a'))
    {
        uFlags |= bPlus ? 11 : 10;
        if (std::strchr(pMode, 'b'))
            uFlags |= 4;
    }
    return uFlags;
}

LtFile *LwFopen(const LwChar *pName, const LwChar *pMode)
{
    if (!pName || !pMode)
        return nullptr;
    return LtFSManagerFOpen(pName, _lwFileModeFlags(pMode), nullptr, nullptr);
}

LwInt32 LwFclose(LtFile *pFile)
{
    // The file system closes first, while the record still describes an open file; only then is
    // the record marked free.
    pFile->m_pOwner->m_fpFClose(pFile);
    pFile->m_iStatus = ltFILESTATUSFREE;
    return 0;
}

size_t LwFread(void *pBuffer, size_t uSize, size_t uCount, LtFile *pFile)
{
    // The byte count must fit in 32 bits. With items of 4 bytes the largest count is 0x3FFFFFFF;
    // one more returns 0 without reading. Testing for zero first also protects the division.
    if (uSize == 0 || uCount > 0xFFFFFFFFu / uSize)
        return 0;
    LwUInt32 uDone = pFile->m_pOwner->m_fpRead(pFile, pBuffer, static_cast<LwUInt32>(uSize * uCount));
    // Counts whole items: 10 bytes read in items of 4 give 2.
    return uDone / uSize;
}

size_t LwFwrite(const void *pBuffer, size_t uSize, size_t uCount, LtFile *pFile)
{
    if (uSize == 0 || uCount > 0xFFFFFFFFu / uSize)
        return 0;
    LwUInt32 uDone = pFile->m_pOwner->m_fpWrite(pFile, pBuffer, static_cast<LwUInt32>(uSize * uCount));
    return uDone / uSize;
}

LwInt32 LwFseek(LtFile *pFile, LwInt32 iOffset, LwInt32 iOrigin)
{
    if (iOrigin < 0 || iOrigin > 2)
        return -1;
    // The status and pending operation are set before the call, so the file system's seek finds
    // them in place.
    if (pFile->m_iAsync)
    {
        pFile->m_iStatus = ltFILESTATUSBUSY;
        pFile->m_iPendingOp = ltFILEOPSEEK;
    }
    // The C origins 0, 1 and 2 map to the seek methods 1, 2 and 3.
    int64_t iPosition = pFile->m_pOwner->m_fpSetPosition(pFile, iOffset, static_cast<LtFileSeekMethod>(iOrigin + 1));
    return iPosition < 0 ? -1 : 0;
}

LwInt32 LwFtell(LtFile *pFile)
{
    return static_cast<LwInt32>(pFile->m_iPosition);
}

LwInt32 LwFeof(LtFile *pFile)
{
    LtFileSystem *pFS = pFile->m_pOwner;
    // The end-of-file operation is optional; a file system without one gets the common test.
    return pFS->m_fpIsEOF ? pFS->m_fpIsEOF(pFile) : _ltFSIsEOF(pFile);
}

LwChar *LwFgets(LwChar *pBuffer, LwInt32 iSize, LtFile *pFile)
{
    // The buffer needs room for at least one character and the terminator.
    if (!pBuffer || iSize < 2)
        return nullptr;
    // Reads a whole buffer's worth in one call and then looks for the line end, so the bytes after
    // it must be given back by seeking. The file system must therefore support relative seeks.
    LwUInt32 uRead = pFile->m_pOwner->m_fpRead(pFile, pBuffer, static_cast<LwUInt32>(iSize - 1));
    if (uRead == 0)
        return nullptr;
    LwUInt32 uKept = uRead;
    for (LwUInt32 i = 0; i < uKept; ++i)
    {
        // Closing the gap first keeps the later count right. For "ab\r\ncd", uKept drops from 6 to
        // 5, the line feed is then at index 2, and uBeyond is 5 - 3 = 2, exactly the "cd" to be
        // read again.
        if (pBuffer[i] == '\r' && i + 1 < uKept && pBuffer[i + 1] == '\n')
        {
            std::memmove(pBuffer + i, pBuffer + i + 1, uKept - i - 1);
            --uKept;
        }
        if (pBuffer[i] == '\n')
        {
            LwUInt32 uBeyond = uKept - (i + 1);
            pBuffer[i + 1] = '\0';
            if (uBeyond)
                LwFseek(pFile, -static_cast<LwInt32>(uBeyond), 1);
            return pBuffer;
        }
    }
    pBuffer[uKept] = '\0';
    return pBuffer;
}

LwInt32 LwFputs(const LwChar *pText, LtFile *pFile)
{
    size_t uLength = pText ? std::strlen(pText) : 0;
    if (uLength == 0)
        return 0;
    return static_cast<LwInt32>(pFile->m_pOwner->m_fpWrite(pFile, pText, static_cast<LwUInt32>(uLength)));
}

LwBool LwFexist(const LwChar *pName)
{
    LtFSManager *pManager = _ltGetFSManager();
    if (pManager->m_iStatus != 1)
    {
        _lwdbsprintf("The file system manager hasn't been initialised.");
        return 0;
    }
    if (pManager->m_iCount == 0)
    {
        _lwdbsprintf("There are no file system registered.");
        return 0;
    }
    LtFileSystem *pFS = LtFSManagerGetFileSystemFromFileName(pName);
    return pFS ? _ltFSFileExists(pFS, pName) : 0;
}

void LwFAsyncCancel(LtFile *pFile)
{
    if (pFile->m_pOwner->m_fpAbort)
        pFile->m_pOwner->m_fpAbort(pFile);
}

LwInt32 LwFGetFileStatus(LtFile *pFile)
{
    LtFileSystem *pFS = pFile->m_pOwner;
    // A file system without a status operation is answered from the status kept in the file
    // record.
    return pFS->m_fpGetStatus ? pFS->m_fpGetStatus(pFile) : pFile->m_iStatus;
}

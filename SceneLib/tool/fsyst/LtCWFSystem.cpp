// The standard file system on the C library. Every open measures the file
// and starts at position 0 (an appending one at its end); existence is tested
// on disk without taking a file from the pool, so a busy pool cannot make an
// existing file look absent. A chunk stream reads a few bytes at a time and
// skips small chunks between them: served from a buffer of this layer, that
// costs a copy instead of a C library seek that throws its buffer away.
#include "SceneLib/tool/fsyst/LtCWFSystem.h"

#include "SceneLib/tool/fsyst/LtPathCase.h"

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

static FILE *Handle(LtFile *pFile)
{
    return static_cast<FILE *>(pFile->m_pHandle);
}

// Moves the C file to iPosition; the buffer then holds nothing. The C file
// always stands at the end of what the buffer holds.
static bool SeekTo(LtFile *pFile, int64_t iPosition)
{
    if (iPosition < 0 || fseeko(Handle(pFile), static_cast<off_t>(iPosition), SEEK_SET) != 0)
        return false;
    pFile->m_iBufferStart = iPosition;
    pFile->m_uBufferFill = 0;
    return true;
}

// The on-disk form of a name: '\\' becomes '/', then case is resolved.
// Null for a name longer than ltCWFSMAXNAME.
static LwChar *DiskName(const LwChar *pName, LwChar (&acOut)[ltCWFSMAXNAME + 1], LwBool bForCreate)
{
    if (!pName || std::strlen(pName) > static_cast<size_t>(ltCWFSMAXNAME))
        return nullptr;
    LwChar acSlashed[ltCWFSMAXNAME + 1];
    size_t uLength = std::strlen(pName);
    for (size_t i = 0; i <= uLength; ++i)
        acSlashed[i] = pName[i] == '\\' ? '/' : pName[i];
    _ltFSResolvePathCase(acSlashed, acOut, sizeof acOut, bForCreate);
    return acOut;
}

LtFile *TkCWFSGetFileObject(LtFileSystem *pFS, LwUInt32 uIndex)
{
    auto *pCW = reinterpret_cast<LtCWFileSystem *>(pFS);
    if (!pCW->m_pFiles || uIndex >= static_cast<LwUInt32>(pFS->m_iMaxOpenFiles))
        return nullptr;
    return &pCW->m_pFiles[uIndex];
}

void TkCWFSClose(LtFileSystem *pFS)
{
    auto *pCW = reinterpret_cast<LtCWFileSystem *>(pFS);
    LwFree(pCW->m_pFiles);
    pCW->m_pFiles = nullptr;
}

const LwChar *TkCWFSGetDeviceName(LtFileSystem * /*pFS*/)
{
    return "";
}

LwInt32 TkCWFSystemFOpen(LtFileSystem * /*pFS*/, LtFile *pFile, const LwChar *pName, LwUInt32 uFlags)
{
    const LwChar *pMode = (uFlags & ltFILEFLAGAPPEND) ? "ab" : (uFlags & ltFILEFLAGWRITE) ? "wb" : "rb";
    LwChar acPath[ltCWFSMAXNAME + 1];
    if (!DiskName(pName, acPath, pMode[0] != 'r'))
        return 3;
    // Only regular files: a folder opens for reading yet has no bytes and a
    // meaningless length, which readers would take as the bound of what they
    // may read, and opening a pipe waits for its other end. Tested before the
    // open (a pipe would not return) and on the file opened.
    struct stat st;
    if (stat(acPath, &st) == 0 && !S_ISREG(st.st_mode))
        return 3;
    FILE *pC = std::fopen(acPath, pMode);
    if (!pC)
        return 3;
    if (fstat(fileno(pC), &st) != 0 || !S_ISREG(st.st_mode))
    {
        std::fclose(pC);
        return 3;
    }
    pFile->m_iStatus = ltFILESTATUSIDLE;
    long iStart = -1, iEnd = -1;
    bool bMeasured = std::fseek(pC, 0, SEEK_SET) == 0 && (iStart = std::ftell(pC)) >= 0 &&
                     std::fseek(pC, 0, SEEK_END) == 0 && (iEnd = std::ftell(pC)) >= 0;
    if (!bMeasured)
    {
        std::fclose(pC);
        return 3;
    }
    pFile->m_pHandle = pC;
    pFile->m_iLength = iEnd - iStart;
    // Appended bytes always land at the end, so that is where an appending
    // file stands, the C file with it; every other file starts at its beginning.
    pFile->m_iPosition = (uFlags & ltFILEFLAGAPPEND) ? pFile->m_iLength : 0;
    pFile->m_pBuffer = nullptr;
    if (!SeekTo(pFile, pFile->m_iPosition))
    {
        std::fclose(pC);
        pFile->m_pHandle = nullptr;
        return 3;
    }
    if (pMode[0] == 'r')   // without the memory it reads unbuffered, just slower
        pFile->m_pBuffer = static_cast<LwUInt8 *>(LwMalloc(ltCWFSREADBUFFERSIZE, 0x401BE));
    pFile->m_iAsync = (uFlags & ltFILEFLAGASYNC) ? 1 : 0;
    pFile->m_iStatus = pFile->m_iAsync ? ltFILESTATUSBUSY : ltFILESTATUSIDLE;
    return 1;
}

LwInt32 TkCWFSystemFClose(LtFile *pFile)
{
    FILE *pC = Handle(pFile);
    LwFree(pFile->m_pBuffer);
    pFile->m_pBuffer = nullptr;
    pFile->m_uBufferFill = 0;
    pFile->m_pHandle = nullptr;
    pFile->m_iStatus = ltFILESTATUSFREE;
    return pC ? std::fclose(pC) : EOF;
}

static void Advance(LtFile *pFile, size_t uCount)
{
    if (uCount == 0)
        return;
    pFile->m_iPosition += static_cast<int64_t>(uCount);
    if (pFile->m_iPosition > pFile->m_iLength)
        pFile->m_iLength = pFile->m_iPosition;
}

LwUInt32 TkCWFSystemFRead(LtFile *pFile, void *pOut, LwUInt32 uLength)
{
    if (!Handle(pFile))
        return 0;
    auto *pTo = static_cast<LwUInt8 *>(pOut);
    size_t uDone = 0;
    int64_t iAt = pFile->m_iPosition;
    while (uDone < uLength)
    {
        int64_t iEnd = pFile->m_iBufferStart + pFile->m_uBufferFill;
        if (iAt >= pFile->m_iBufferStart && iAt < iEnd)
        {
            size_t uPiece = std::min<size_t>(uLength - uDone, size_t(iEnd - iAt));
            std::memcpy(pTo + uDone, pFile->m_pBuffer + (iAt - pFile->m_iBufferStart), uPiece);
            uDone += uPiece;
            iAt += int64_t(uPiece);
            continue;
        }
        if (iAt != iEnd && !SeekTo(pFile, iAt))
            break;
        size_t uLeft = uLength - uDone;
        if (!pFile->m_pBuffer || uLeft >= ltCWFSREADBUFFERSIZE)
        {
            size_t uCount = std::fread(pTo + uDone, 1, uLeft, Handle(pFile));
            uDone += uCount;
            iAt += int64_t(uCount);
            pFile->m_iBufferStart = iAt;
            pFile->m_uBufferFill = 0;
            break;
        }
        pFile->m_iBufferStart = iAt;
        pFile->m_uBufferFill = LwUInt32(std::fread(pFile->m_pBuffer, 1, ltCWFSREADBUFFERSIZE, Handle(pFile)));
        if (pFile->m_uBufferFill == 0)
            break;
    }
    Advance(pFile, uDone);
    return static_cast<LwUInt32>(uDone);
}

LwUInt32 TkCWFSystemFWrite(LtFile *pFile, const void *pBuffer, LwUInt32 uLength)
{
    if (!Handle(pFile))
        return 0;
    if (pFile->m_iBufferStart + pFile->m_uBufferFill != pFile->m_iPosition && !SeekTo(pFile, pFile->m_iPosition))
        return 0;
    size_t uCount = std::fwrite(pBuffer, 1, uLength, Handle(pFile));
    // An appending file writes at its end whatever its position said, so the
    // position is taken from the C file.
    int64_t iAt = ftello(Handle(pFile));
    if (uCount && iAt >= 0)
    {
        pFile->m_iPosition = iAt;
        if (iAt > pFile->m_iLength)
            pFile->m_iLength = iAt;
    }
    pFile->m_iBufferStart = iAt >= 0 ? iAt : pFile->m_iPosition;
    pFile->m_uBufferFill = 0;
    return static_cast<LwUInt32>(uCount);
}

int64_t TkCWFSystemSetPosition(LtFile *pFile, LwInt32 iOffset, LtFileSeekMethod eMethod)
{
    int64_t iPosition;
    switch (eMethod)
    {
    case ltFILESEEKBEGIN:
        iPosition = iOffset;
        break;
    case ltFILESEEKCURRENT:
        iPosition = pFile->m_iPosition + iOffset;
        break;
    case ltFILESEEKEND:
        iPosition = pFile->m_iLength + iOffset;
        break;
    default:
        return -1;
    }
    // Inside what the buffer holds only the position moves. A failed seek
    // leaves the file where it was: the position must keep describing it, or
    // later reads would be accounted wrongly.
    bool bBuffered =
        iPosition >= pFile->m_iBufferStart && iPosition <= pFile->m_iBufferStart + pFile->m_uBufferFill;
    if (!Handle(pFile) || (!bBuffered && !SeekTo(pFile, iPosition)))
        return -1;
    pFile->m_iPosition = iPosition;
    pFile->m_iStatus = pFile->m_iAsync ? ltFILESTATUSBUSY : ltFILESTATUSIDLE;
    return iPosition;
}

LwBool TkCWFSFileExists(LtFileSystem * /*pFS*/, const LwChar *pName)
{
    LwChar acPath[ltCWFSMAXNAME + 1];
    if (!DiskName(pName, acPath, 0))
        return 0;
    struct stat st;
    if (stat(acPath, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    FILE *pC = std::fopen(acPath, "rb");
    if (!pC)
        return 0;
    std::fclose(pC);
    return 1;
}

LtFileSystem *LtCWFSystemInit(LwInt32 iMaxFiles, void * /*pBuffer*/, LwInt32 /*iBufferSize*/,
                              const LwChar *pDeviceName, const LwChar *pName)
{
    if (iMaxFiles < 0 || !pName || _ltFSManagerIsFSNameInUse(pName))
        return nullptr;
    auto *pCW = static_cast<LtCWFileSystem *>(LwCalloc(1, sizeof(LtCWFileSystem), 0x401BE));
    if (!pCW)
    {
        _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(sizeof(LtCWFileSystem)));
        return nullptr;
    }
    if (iMaxFiles > 0)
    {
        pCW->m_pFiles = static_cast<LtFile *>(LwCalloc(static_cast<size_t>(iMaxFiles), sizeof(LtFile), 0x401BE));
        if (!pCW->m_pFiles)
        {
            _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(sizeof(LtFile) * static_cast<size_t>(iMaxFiles)));
            LwFree(pCW);
            return nullptr;
        }
    }
    LtFileSystem *pFS = &pCW->m_base;
    for (LwInt32 i = 0; i < iMaxFiles; ++i)
        pCW->m_pFiles[i].m_pOwner = pFS;
    pFS->m_fpGetFileObject = TkCWFSGetFileObject;
    pFS->m_fpClose = TkCWFSClose;
    pFS->m_fpGetDeviceName = TkCWFSGetDeviceName;
    pFS->m_fpFOpen = TkCWFSystemFOpen;
    pFS->m_fpFClose = TkCWFSystemFClose;
    pFS->m_fpRead = TkCWFSystemFRead;
    pFS->m_fpWrite = TkCWFSystemFWrite;
    pFS->m_fpSetPosition = TkCWFSystemSetPosition;
    pFS->m_fpIsEOF = _ltFSIsEOF;
    pFS->m_fpFExists = TkCWFSFileExists;
    if (_ltFSInit(pFS, iMaxFiles, pName, pDeviceName) != ltFSINITOK)
    {
        LwFree(pFS->m_pDeviceName);
        LwFree(pCW->m_pFiles);
        LwFree(pCW);
        return nullptr;
    }
    return pFS;
}

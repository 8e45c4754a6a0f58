// The standard file system on the C library. Every open measures the file
// and starts at position 0; existence is tested on disk without taking a file
// from the pool, so a busy pool cannot make an existing file look absent.
#include "SceneLib/tool/fsyst/LtCWFSystem.h"

#include "SceneLib/tool/fsyst/LtPathCase.h"

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

static FILE *Handle(LtFile *pFile)
{
    return static_cast<FILE *>(pFile->m_pHandle);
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
    FILE *pC = std::fopen(acPath, pMode);
    if (!pC)
        return 3;
    pFile->m_iStatus = ltFILESTATUSIDLE;
    long iStart = -1, iEnd = -1;
    bool bMeasured = std::fseek(pC, 0, SEEK_SET) == 0 && (iStart = std::ftell(pC)) >= 0 &&
                     std::fseek(pC, 0, SEEK_END) == 0 && (iEnd = std::ftell(pC)) >= 0 &&
                     std::fseek(pC, 0, SEEK_SET) == 0;
    if (!bMeasured)
    {
        std::fclose(pC);
        return 3;
    }
    pFile->m_pHandle = pC;
    pFile->m_iLength = iEnd - iStart;
    // Appended bytes always land at the end, so that is where an appending
    // file stands; every other file starts at its beginning.
    pFile->m_iPosition = (uFlags & ltFILEFLAGAPPEND) ? pFile->m_iLength : 0;
    pFile->m_iAsync = (uFlags & ltFILEFLAGASYNC) ? 1 : 0;
    pFile->m_iStatus = pFile->m_iAsync ? ltFILESTATUSBUSY : ltFILESTATUSIDLE;
    return 1;
}

LwInt32 TkCWFSystemFClose(LtFile *pFile)
{
    FILE *pC = Handle(pFile);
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

LwUInt32 TkCWFSystemFRead(LtFile *pFile, void *pBuffer, LwUInt32 uLength)
{
    if (!Handle(pFile))
        return 0;
    size_t uCount = std::fread(pBuffer, 1, uLength, Handle(pFile));
    Advance(pFile, uCount);
    return static_cast<LwUInt32>(uCount);
}

LwUInt32 TkCWFSystemFWrite(LtFile *pFile, const void *pBuffer, LwUInt32 uLength)
{
    if (!Handle(pFile))
        return 0;
    size_t uCount = std::fwrite(pBuffer, 1, uLength, Handle(pFile));
    Advance(pFile, uCount);
    return static_cast<LwUInt32>(uCount);
}

int64_t TkCWFSystemSetPosition(LtFile *pFile, LwInt32 iOffset, LtFileSeekMethod eMethod)
{
    FILE *pC = Handle(pFile);
    int64_t iPosition;
    int iWhence;
    switch (eMethod)
    {
    case ltFILESEEKBEGIN:
        iPosition = iOffset;
        iWhence = SEEK_SET;
        break;
    case ltFILESEEKCURRENT:
        iPosition = pFile->m_iPosition + iOffset;
        iWhence = SEEK_CUR;
        break;
    case ltFILESEEKEND:
        iPosition = pFile->m_iLength + iOffset;
        iWhence = SEEK_END;
        break;
    default:
        return -1;
    }
    // A failed seek leaves the file where it was: the position must keep
    // describing the C file, or later reads would be accounted wrongly.
    if (!pC || std::fseek(pC, iOffset, iWhence) != 0)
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

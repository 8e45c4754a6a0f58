// What every file system shares: initialisation of its record, its device
// name, notifications, outstanding-operation callbacks and name helpers.
#include "SceneLib/tool/fsyst/LtFSManager.h"

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

#include <cstring>

// Sets up the shared record of a file system and offers helpers that act on such records, mostly
// through their function pointers. Initialisation checks registrability, then name length, then
// name uniqueness, and writes to the record once all three pass. It then marks the file slots free
// and stores a private copy of the device name. m_fpGetFileObject must be installed before
// _ltFSInit runs, because the slot loop calls it.
static void ReportErrorFileSystem(LwInt32 iCode)
{
    if (LtFSManagerErrorCallBack fpCallBack = _ltGetFSManager()->m_fpErrorCallBack)
        fpCallBack(iCode);
}

LwInt32 _ltFSInit(LtFileSystem *pFS, LwInt32 iMaxFiles, const LwChar *pName, const LwChar *pDeviceName)
{
    const LwChar *pShownName = pName ? pName : "";
    if (!_ltFSManagerIsNewFSRegistrable())
    {
        ReportErrorFileSystem(ltFSERRNOTREGISTRABLE);
        _lwdbsprintf("FileSystem %s Failed to Initialise (file system is not registrable)", pShownName);
        return ltFSINITNOTREGISTRABLE;
    }
    // The name lives in an 8-byte field: a longer one could only be cut, and a
    // cut name could silently alias another file system's.
    if (!pName || std::strlen(pName) > static_cast<size_t>(ltFSNAMEMAX))
    {
        _lwdbsprintf("FileSystem %s Failed to Initialise (name longer than %d characters)", pShownName, ltFSNAMEMAX);
        return ltFSINITNOTREGISTRABLE;
    }
    if (_ltFSManagerIsFSNameInUse(pName))
    {
        ReportErrorFileSystem(ltFSERRNAMEINUSE);
        return ltFSINITNAMEINUSE;
    }
    // The copy below leaves out the terminator; the zeroes written here supply it for a name
    // shorter than the field.
    std::memset(pFS->m_acName, 0, sizeof pFS->m_acName);
    std::memcpy(pFS->m_acName, pName, std::strlen(pName));
    // A slot getter may check its index against this count, as LtRecordingFS does, so it is stored
    // before the loop; otherwise that getter would answer null and the slots would miss their free
    // status.
    pFS->m_iMaxOpenFiles = iMaxFiles;
    pFS->m_iDefaultAsync = 0;
    for (LwInt32 i = 0; i < iMaxFiles; ++i)
    {
        if (LtFile *pFile = pFS->m_fpGetFileObject(pFS, static_cast<LwUInt32>(i)))
        {
            pFile->m_iStatus = ltFILESTATUSFREE;
            pFile->m_iAsync = pFS->m_iDefaultAsync;
        }
    }
    // A failure here leaves the name and slots written but m_iStatus not yet 2, and disposing of
    // the record is up to the caller.
    LwInt32 iResult = LtFileSystemSetDeviceName(pFS, pDeviceName);
    if (iResult != ltFSINITOK)
        return iResult;
    pFS->m_iStatus = 2;
    // Callbacks set before initialisation are lost here, so LtFileSystemSetCallBack belongs after
    // _ltFSInit.
    pFS->m_fpRegistered = nullptr;
    pFS->m_fpUnregistered = nullptr;
    _lwdbsprintf("FileSystem %s Successfully Initialised", pFS->m_acName);
    return ltFSINITOK;
}

LwInt32 LtFileSystemSetDeviceName(LtFileSystem *pFS, const LwChar *pDeviceName)
{
    if (!pDeviceName)
        pDeviceName = "";
    if (_ltGetFileSystemFromDeviceName(pDeviceName))
        return ltFSINITDEVICENAMEINUSE;
    size_t uLength = std::strlen(pDeviceName);
    auto *pCopy = static_cast<LwChar *>(LwMalloc(uLength + 1, 0x401BE));
    if (!pCopy)
    {
        _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(uLength + 1));
        return 0;
    }
    std::memcpy(pCopy, pDeviceName, uLength + 1);
    // The old name goes after the copy is complete, so a failed allocation leaves it in place.
    LwFree(pFS->m_pDeviceName);
    pFS->m_pDeviceName = pCopy;
    return ltFSINITOK;
}

// Hands out the record's own string, which dies with the next successful
// LtFileSystemSetDeviceName.
const LwChar *LtFileSystemGetDeviceName(LtFileSystem *pFS)
{
    return pFS->m_pDeviceName;
}

LwInt32 LtFileSystemGetStatus(LtFileSystem *pFS)
{
    return pFS->m_iStatus;
}

void LtFileSystemDefaultToAsync(LtFileSystem *pFS, LwInt32 iAsync)
{
    // Changes the default alone; slots keep the m_iAsync that _ltFSInit gave them.
    pFS->m_iDefaultAsync = iAsync;
}

LwInt32 LtFileSystemIsDefaultedToAsync(LtFileSystem *pFS)
{
    return pFS->m_iDefaultAsync;
}

LwBool LtFileSystemSetCallBack(LtFileSystem *pFS, LwInt32 iType, LtFileSystemCallBack fpCallBack)
{
    if (iType == 1)
        pFS->m_fpRegistered = fpCallBack;
    else if (iType == 2)
        pFS->m_fpUnregistered = fpCallBack;
    else
        return 0;
    return 1;
}

LtFileSystemCallBack LtFileSystemGetCallBack(LtFileSystem *pFS, LwInt32 iType)
{
    if (iType == 1)
        return pFS->m_fpRegistered;
    if (iType == 2)
        return pFS->m_fpUnregistered;
    return nullptr;
}

void _ltFileSystemTriggerCallBack(LtFileSystem *pFS, LwInt32 iType, void * /*pArguments*/)
{
    // An unknown type gets null from the getter and is ignored. The callback receives the name,
    // not the record.
    if (LtFileSystemCallBack fpCallBack = LtFileSystemGetCallBack(pFS, iType))
        fpCallBack(pFS->m_acName);
}

void LtFileSystemSetOutstandingOpCallback(LtFile *pFile, LtFileOutstandingOpCallBack fpCallBack, void *pUserData)
{
    pFile->m_fpCallBack = fpCallBack;
    pFile->m_pUserData = pUserData;
}

void ltFSTriggerFileOutstandingOpCallback(LtFile *pFile)
{
    if (!pFile->m_iAsync || pFile->m_iPendingOp == ltFILEOPNONE)
        return;
    if (pFile->m_fpCallBack)
    {
        // A seek reports the file position, other operations their byte count.
        LwInt32 iValue = pFile->m_iPendingOp == ltFILEOPSEEK ? static_cast<LwInt32>(pFile->m_iPosition)
                                                             : pFile->m_iResultBytes;
        pFile->m_fpCallBack(pFile, iValue, pFile->m_iStatus, pFile->m_iPendingOp, pFile->m_pUserData);
    }
    // Cleared even without a callback, so a second trigger for the same operation returns early.
    pFile->m_iPendingOp = ltFILEOPNONE;
}

LwBool _ltFSFileExists(LtFileSystem *pFS, const LwChar *pName)
{
    return pFS && pFS->m_fpFExists ? pFS->m_fpFExists(pFS, pName) : 0;
}

LwBool _ltFSIsEOF(LtFile *pFile)
{
    // Position -1 counts as the end, and an empty file is at its end from position 0.
    return pFile->m_iPosition == -1 || pFile->m_iPosition >= pFile->m_iLength;
}

const LwChar *_ltGetFileNameFromDeviceName(const LwChar *pName)
{
    // The first colon decides: "a:b:c" gives "b:c". The result points into pName.
    const LwChar *pColon = std::strchr(pName, ':');
    return pColon ? pColon + 1 : pName;
}

LwChar *_ltFSBuildFileName(LwChar *pBuffer, LwInt32 iSize, const LwChar *pPrefix, const LwChar *pName,
                           LwChar cSeparator)
{
    size_t uPrefix = std::strlen(pPrefix);
    size_t uName = std::strlen(pName);
    // The terminator needs a byte too: a prefix of 4 and a name of 5 need a size of 10. A refusal
    // leaves pBuffer untouched.
    if (iSize <= 0 || uPrefix + uName >= static_cast<size_t>(iSize))
        return nullptr;
    std::memcpy(pBuffer, pPrefix, uPrefix);
    // Runs up to uName inclusive to copy the terminator. Separators in the prefix stay as they
    // are.
    for (size_t i = 0; i <= uName; ++i)
    {
        LwChar c = pName[i];
        pBuffer[uPrefix + i] = (c == '/' || c == '\\') ? cSeparator : c;
    }
    return pBuffer;
}

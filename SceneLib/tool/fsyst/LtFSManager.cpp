// The file-system manager: registration, lookup by name and by device prefix,
// opening files on the chosen file system, sync and the outstanding-operation
// callbacks. Single-threaded: the host registers under a lock of its own.
#include "SceneLib/tool/fsyst/LtFSManager.h"

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

#include <cstring>
#include <strings.h>

// Keeps one manager record and a linked list of file systems, newest first, which the lookups,
// sync and close walk. An open resolves the file name by device prefix or falls back to the
// default, claims the first free slot in that file system's pool and hands it to the file system's
// own open operation. LtFSManagerOpen has to come first, because it clears the list, the count and
// the error callback. A registered record is freed by LtFSManagerUnregister or LtFSManagerClose,
// after its open files are closed.
static LtFSManager fsm = {};
static LtFileSystem *defaultFileSystem = nullptr;

static void ReportError(LwInt32 iCode)
{
    if (fsm.m_fpErrorCallBack)
        fsm.m_fpErrorCallBack(iCode);
}

static LtFileSystem *FindByName(const LwChar *pName)
{
    for (LtFileSystem *pFS = fsm.m_pFirstFS; pFS; pFS = pFS->m_pNext)
        if (std::strcmp(pFS->m_acName, pName) == 0)
            return pFS;
    return nullptr;
}

static LwInt32 CountOpenFiles(LtFileSystem *pFS)
{
    LwInt32 iOpen = 0;
    for (LwInt32 i = 0; i < pFS->m_iMaxOpenFiles; ++i)
    {
        LtFile *pFile = pFS->m_fpGetFileObject(pFS, static_cast<LwUInt32>(i));
        if (pFile && pFile->m_iStatus != ltFILESTATUSFREE)
            ++iOpen;
    }
    return iOpen;
}

static const LwChar *DeviceNameOrEmpty(const LtFileSystem *pFS)
{
    return pFS->m_pDeviceName ? pFS->m_pDeviceName : "";
}

// Closes every file of the file system that is not free.
static void CloseOpenFiles(LtFileSystem *pFS)
{
    for (LwInt32 i = 0; i < pFS->m_iMaxOpenFiles; ++i)
    {
        LtFile *pFile = pFS->m_fpGetFileObject(pFS, static_cast<LwUInt32>(i));
        if (pFile && pFile->m_iStatus != ltFILESTATUSFREE)
        {
            pFS->m_fpFClose(pFile);
            // Set here whatever the close operation leaves in the record, so the slot reads as
            // free afterwards.
            pFile->m_iStatus = ltFILESTATUSFREE;
        }
    }
}

// Frees what the manager holds for a file system, then the record itself.
static void ReleaseFileSystem(LtFileSystem *pFS)
{
    LwFree(pFS->m_pDeviceName);
    pFS->m_pDeviceName = nullptr;
    // The file system's own resources go first, because m_fpClose reaches them through the record
    // that is freed next.
    pFS->m_fpClose(pFS);
    LwFree(pFS);
}

LwBool LtFSManagerOpen(LwInt32 iMaxFileSystems, LwInt32 iMediaOnBoard)
{
    // A second open returns 1 as well, but the running manager keeps its list and its limit and
    // the new arguments are ignored.
    if (fsm.m_iStatus == 1)
    {
        _lwdbsprintf("The file system manager is already opened");
        return 1;
    }
    fsm.m_iCount = 0;
    fsm.m_iStatus = 1;
    fsm.m_iMaxFS = iMaxFileSystems;
    fsm.m_iMediaOnBoard = iMediaOnBoard;
    fsm.m_iLastError = 0;
    fsm.m_fpErrorCallBack = nullptr;
    fsm.m_pFirstFS = nullptr;
    defaultFileSystem = nullptr;
    return 1;
}

void LtFSManagerClose()
{
    if (fsm.m_iStatus != 1)
        return;
    // The counts are taken before anything is closed, so files the host left open show up in the
    // diagnostics.
    for (LtFileSystem *pFS = fsm.m_pFirstFS; pFS; pFS = pFS->m_pNext)
        _lwdbsprintf("Number of opened files on %s (device name: %s): %d", pFS->m_acName, DeviceNameOrEmpty(pFS),
                     CountOpenFiles(pFS));
    LtFileSystem *pFS = fsm.m_pFirstFS;
    while (pFS)
    {
        LtFileSystem *pNext = pFS->m_pNext;
        CloseOpenFiles(pFS);
        // The callback and the name are copied out because the notification is sent after the
        // record has been freed.
        LtFileSystemCallBack fpUnregistered = pFS->m_fpUnregistered;
        LwChar acName[ltFSNAMEMAX + 1];
        std::memcpy(acName, pFS->m_acName, sizeof acName);
        ReleaseFileSystem(pFS);
        if (fpUnregistered)
            fpUnregistered(acName);
        pFS = pNext;
    }
    fsm.m_pFirstFS = nullptr;
    defaultFileSystem = nullptr;
    fsm.m_iCount = 0;
    fsm.m_iStatus = 0;
}

LwBool _ltFSManagerIsNewFSRegistrable()
{
    // With a limit of 2, a count of 1 still leaves room and a count of 2 does not.
    return !(fsm.m_iMaxFS > 0 && fsm.m_iCount >= fsm.m_iMaxFS);
}

LwBool _ltFSManagerIsFSNameInUse(const LwChar *pName)
{
    return FindByName(pName) != nullptr;
}

LwBool LtFSManagerRegister(LtFileSystem *pFS)
{
    if (!_ltFSManagerIsNewFSRegistrable())
    {
        ReportError(ltFSERRNOTREGISTRABLE);
        return 0;
    }
    if (LtFSManagerGetFileSystemFromName(pFS->m_acName))
    {
        _lwdbsprintf("FileSystem %s Failed to Register (a file system with the same name is already registered)",
                     pFS->m_acName);
        return 0;
    }
    // The notification runs before the record is linked, so a lookup made from inside it does not
    // find the file system yet.
    if (pFS->m_fpRegistered)
        pFS->m_fpRegistered(pFS->m_acName);
    pFS->m_pNext = fsm.m_pFirstFS;
    fsm.m_pFirstFS = pFS;
    ++fsm.m_iCount;
    _lwdbsprintf("FileSystem %s Successfully Registered", pFS->m_acName);
    return 1;
}

void LtFSManagerUnregister(LtFileSystem *pFS)
{
    // This comes before the registration check, so the default is also cleared for a record that
    // is not in the list.
    if (defaultFileSystem == pFS)
        defaultFileSystem = nullptr;
    // The record itself must match, not just its name: another record with the same name is
    // neither unlinked nor freed.
    if (FindByName(pFS->m_acName) != pFS)
        return;
    if (pFS->m_fpUnregistered)
        pFS->m_fpUnregistered(pFS->m_acName);
    // ppLink addresses the link that leads to the record, so the list head and a later m_pNext are
    // rewritten in the same way.
    for (LtFileSystem **ppLink = &fsm.m_pFirstFS; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if (*ppLink == pFS)
        {
            *ppLink = pFS->m_pNext;
            break;
        }
    }
    // Its pool goes with the record: files still open would leak their
    // handles and buffers.
    CloseOpenFiles(pFS);
    ReleaseFileSystem(pFS);
    --fsm.m_iCount;
}

LtFileSystem *LtFSManagerGetFileSystemFromName(const LwChar *pName)
{
    LtFileSystem *pFS = pName ? FindByName(pName) : nullptr;
    if (!pFS)
        ReportError(ltFSERRNOFILESYSTEM);
    return pFS;
}

// Prefixes are compared in place, whatever their length: no copy into a
// fixed buffer, so a long name cannot overrun anything.
static LtFileSystem *FindByPrefix(const LwChar *pFileName, size_t uPrefixLength)
{
    for (LtFileSystem *pFS = fsm.m_pFirstFS; pFS; pFS = pFS->m_pNext)
    {
        const LwChar *pDevice = DeviceNameOrEmpty(pFS);
        if (std::strlen(pDevice) == uPrefixLength && strncasecmp(pDevice, pFileName, uPrefixLength) == 0)
            return pFS;
    }
    return nullptr;
}

// The whole stored name has to match, colon included. An empty string has length 0 and finds the
// first file system whose device name is empty.
LtFileSystem *_ltGetFileSystemFromDeviceName(const LwChar *pDeviceName)
{
    if (!pDeviceName)
        return nullptr;
    return FindByPrefix(pDeviceName, std::strlen(pDeviceName));
}

LtFileSystem *LtFSManagerGetFileSystemFromFileName(const LwChar *pFileName)
{
    if (!fsm.m_pFirstFS || !pFileName)
    {
        ReportError(ltFSERRNOFILESYSTEM);
        return nullptr;
    }
    // The prefix includes its colon: in "ZQB:level.kwn" the colon is at offset 3, so 4 characters
    // are compared. When no device name matches, the prefix is extended to the next colon.
    for (const LwChar *pColon = std::strchr(pFileName, ':'); pColon; pColon = std::strchr(pColon + 1, ':'))
    {
        if (LtFileSystem *pFS = FindByPrefix(pFileName, static_cast<size_t>(pColon - pFileName) + 1))
            return pFS;
    }
    if (!defaultFileSystem)
        ReportError(ltFSERRNOFILESYSTEM);
    return defaultFileSystem;
}

void LtFSManagerSetDefaultFileSystem(LtFileSystem *pFS)
{
    // Stored without a check that it is registered. Null removes the fallback.
    defaultFileSystem = pFS;
}

LtFileSystem *LtFSManagerGetDefaultFileSystem()
{
    return defaultFileSystem;
}

LtFile *_ltFSManagerFOpenOnFS(LtFileSystem *pFS, const LwChar *pFileName, LwUInt32 uFlags,
                              LtFileOutstandingOpCallBack fpCallBack, void *pUserData)
{
    if (!pFS)
    {
        ReportError(ltFSERRNULLFILESYSTEM);
        return nullptr;
    }
    LtFile *pFile = nullptr;
    for (LwInt32 i = 0; i < pFS->m_iMaxOpenFiles; ++i)
    {
        LtFile *pCandidate = pFS->m_fpGetFileObject(pFS, static_cast<LwUInt32>(i));
        if (pCandidate && pCandidate->m_iStatus == ltFILESTATUSFREE)
        {
            pFile = pCandidate;
            break;
        }
    }
    if (!pFile)
    {
        fsm.m_iLastError = ltFSERRNOFREEFILE;
        ReportError(ltFSERRNOFREEFILE);
        return nullptr;
    }
    // The slot stops being free before the file system's open runs, so a search for a free slot
    // made in the meantime passes over it.
    pFile->m_iStatus = ltFILESTATUSOPENING;
    if (pFS->m_iDefaultAsync)
        uFlags |= ltFILEFLAGASYNC;
    // Filled in before the open operation runs, so that it finds the pending open and the callback
    // in the record.
    if ((uFlags & ltFILEFLAGASYNC) || pFile->m_iAsync)
    {
        pFile->m_iPendingOp = ltFILEOPOPEN;
        pFile->m_fpCallBack = fpCallBack;
        pFile->m_pUserData = pUserData;
    }
    // Otherwise bytes buffered for the slot's previous file could be served as the new file's.
    pFile->m_uBufferFill = 0;
    // Only 1 is success. With another result, such as the standard file system's 3, the slot is
    // given back below.
    if (pFS->m_fpFOpen(pFS, pFile, pFileName, uFlags) == 1)
    {
        pFile->m_iOpenMode = 2;
        return pFile;
    }
    pFile->m_iStatus = ltFILESTATUSFREE;
    return nullptr;
}

LtFile *LtFSManagerFOpen(const LwChar *pFileName, LwUInt32 uFlags, LtFileOutstandingOpCallBack fpCallBack,
                         void *pUserData)
{
    if (fsm.m_iStatus != 1)
    {
        _lwdbsprintf("The file system manager hasn't been initialised.");
        return nullptr;
    }
    if (fsm.m_iCount == 0)
    {
        _lwdbsprintf("There are no file system registered.");
        return nullptr;
    }
    // When no file system is found, the null is passed on, so the callback gets
    // ltFSERRNOFILESYSTEM from the lookup and then ltFSERRNULLFILESYSTEM from the open.
    return _ltFSManagerFOpenOnFS(LtFSManagerGetFileSystemFromFileName(pFileName), pFileName, uFlags, fpCallBack,
                                 pUserData);
}

static void SyncFiles(LtFileSystem *pFS, LwInt32 iBlocking)
{
    if (!pFS || !pFS->m_fpSync)
        return;
    for (LwInt32 i = 0; i < pFS->m_iMaxOpenFiles; ++i)
    {
        LtFile *pFile = pFS->m_fpGetFileObject(pFS, static_cast<LwUInt32>(i));
        if (pFile && pFile->m_iStatus != ltFILESTATUSFREE)
            pFS->m_fpSync(pFile, iBlocking);
    }
}

void LtFSManagerSyncAllFiles()
{
    for (LtFileSystem *pFS = fsm.m_pFirstFS; pFS; pFS = pFS->m_pNext)
        SyncFiles(pFS, 0);
}

void LtFSManagerSyncAllFilesOnFileSystem(LtFileSystem *pFS)
{
    SyncFiles(pFS, 0);
}

void LtFSManagerSyncAllFilesOnFileSystemBlocking(LtFileSystem *pFS)
{
    SyncFiles(pFS, 1);
}

LwBool LtFSManagerSetCallBack(LwInt32 iType, LtFSManagerErrorCallBack fpCallBack)
{
    if (iType != 1)
        return 0;
    // Null switches reporting off, since ReportError tests the pointer before it calls.
    fsm.m_fpErrorCallBack = fpCallBack;
    return 1;
}

LwInt32 LtFSManagerIsMediaOnBoard()
{
    return fsm.m_iMediaOnBoard;
}

LtFSManager *_ltGetFSManager()
{
    return &fsm;
}

LwInt32 TkFSManagerGetValue(LwInt32 iValue)
{
    return iValue;
}

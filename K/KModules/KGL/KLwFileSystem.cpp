// The standard-I/O and "ZQB:" file systems and their registration.
#include "K/KModules/KGL/KLwFileSystem.h"

#include "Common/Kernel/qMutex.h"
#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/tool/fsyst/LtCWFSystem.h"

// Gives the scene library one file system over standard I/O and one that forwards reads, writes
// and seeks to a game-engine file. OpenLwFileSystem starts the library's manager, registers both
// and makes the first the default; CloseLwFileSystem shuts the manager and forgets them. An open
// on the second system takes the IKFile waiting in the file manager's m_pStreamHandOff slot, so
// that slot must be filled first. The IKFile is kept beside the library's record, where the later
// callbacks find it. After moving the file they copy its position and length back into the record.
LtFileSystem* g_pLwFileSys = nullptr;
LtFileSystem* g_pZqbFileSys = nullptr;

namespace
{
constexpr int c_iFilesPerSystem = 2;
constexpr int c_iStandardBufferSize = 4096;

_qCNoInitArg s_KLwFileSystemNoInit;
qCMutex s_FileSystemMutex(s_KLwFileSystemNoInit);  // made by OpenLwFileSystem, destroyed by CloseLwFileSystem
char s_aBuff[c_iStandardBufferSize];

// A "ZQB:" file: the library's record first, so the record is the file.
struct SZqbFile
{
    LtFile m_File;
    IKFile* m_pKFile;
};

struct SZqbFileSystem
{
    // Must stay first: callbacks receive an LtFileSystem pointer and cast it to the whole
    // structure to reach m_pFiles.
    LtFileSystem m_Base;
    SZqbFile* m_pFiles;
};

SZqbFile* KLwFileSystemZqb(LtFile* a_pFile)
{
    return reinterpret_cast<SZqbFile*>(a_pFile);
}

// The record follows its game-engine file after every call.
void KLwFileSystemTrack(LtFile* a_pFile, IKFile* a_pKFile)
{
    a_pFile->m_iPosition = a_pKFile->Tell();
    int iLength = a_pKFile->GetFileLength();
    // The length is never recorded below the position: a file that reports 8 bytes but stands at
    // 12 is recorded as 12 long.
    a_pFile->m_iLength = iLength > a_pFile->m_iPosition ? iLength : a_pFile->m_iPosition;
}

LwInt32 KLwFileSystemGetStatus(LtFile*)
{
    return 1;
}

// Nothing waits to be flushed here, as the record has no buffer and writes go straight to the
// game-engine file.
void KLwFileSystemSync(LtFile*, LwInt32)
{
}

void KLwFileSystemAbort(LtFile*)
{
}

void KLwFileSystemClose(LtFileSystem* a_pFS)
{
    auto* pZqb = reinterpret_cast<SZqbFileSystem*>(a_pFS);
    LwFree(pZqb->m_pFiles);
    pZqb->m_pFiles = nullptr;
}

// Frees a record the manager does not own.
void KLwFileSystemRelease(LtFileSystem* a_pFS)
{
    if (a_pFS)
    {
        LwFree(a_pFS->m_pDeviceName);
        // Has to run before the record is freed: the callback is read from the record, and the
        // "ZQB:" one frees the slots the record points to.
        a_pFS->m_fpClose(a_pFS);
        LwFree(a_pFS);
    }
}

// Takes over the record: one the manager refuses is freed here. Null passes through, so the result
// of an init call can be handed over unchecked.
LtFileSystem* KLwFileSystemRegister(LtFileSystem* a_pFS)
{
    if (a_pFS && !LtFSManagerRegister(a_pFS))
    {
        KLwFileSystemRelease(a_pFS);
        return nullptr;
    }
    return a_pFS;
}
}  // namespace

LtFile* ZQBFSystemGetFileObject(LtFileSystem* a_pFS, LwUInt32 a_uIndex)
{
    auto* pZqb = reinterpret_cast<SZqbFileSystem*>(a_pFS);
    // With two files, indices 0 and 1 are valid and 2 gives null. After KLwFileSystemClose the
    // array is null and no index is valid.
    if (!pZqb->m_pFiles || a_uIndex >= static_cast<LwUInt32>(a_pFS->m_iMaxOpenFiles))
    {
        return nullptr;
    }
    return &pZqb->m_pFiles[a_uIndex].m_File;
}

IKFile* ZqbFileOf(LtFile* a_pFile)
{
    return KLwFileSystemZqb(a_pFile)->m_pKFile;
}

LwInt32 ZqbFileOpenFunc(LtFileSystem*, LtFile* a_pFile, LwChar const*, LwUInt32)
{
    // The file manager holds its mutex around this call: the slot is its own.
    CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    IKFile* pKFile = pFiles ? pFiles->m_pStreamHandOff : nullptr;
    if (!pKFile)
    {
        return 3;
    }
    // Emptied as soon as it is taken, so a later open cannot bind the same file to a second
    // record.
    pFiles->m_pStreamHandOff = nullptr;
    KLwFileSystemZqb(a_pFile)->m_pKFile = pKFile;
    a_pFile->m_pBuffer = nullptr;  // the game-engine file buffers for itself
    a_pFile->m_uBufferFill = 0;
    a_pFile->m_iStatus = ltFILESTATUSIDLE;
    // The record starts at the file's present position, not at 0, so a stream can begin in the
    // middle of a file.
    KLwFileSystemTrack(a_pFile, pKFile);
    return 1;
}

LwInt32 ZqbFileCloseFunc(LtFile* a_pFile)
{
    // Only the link is cut; the game-engine file stays open where it stands. Until the next open,
    // reads and writes on this record give 0 and seeks give -1.
    KLwFileSystemZqb(a_pFile)->m_pKFile = nullptr;
    return 0;
}

LwUInt32 ZqbFileReadFunc(LtFile* a_pFile, void* a_pBuffer, LwUInt32 a_uLength)
{
    IKFile* pKFile = ZqbFileOf(a_pFile);
    if (!pKFile)
    {
        return 0;
    }
    pKFile->Read(a_pBuffer, a_uLength);
    KLwFileSystemTrack(a_pFile, pKFile);
    return pKFile->GetLastReadCount();  // what was really there, not the zero-filled count
}

LwUInt32 ZqbFileWriteFunc(LtFile* a_pFile, void const* a_pBuffer, LwUInt32 a_uLength)
{
    IKFile* pKFile = ZqbFileOf(a_pFile);
    if (!pKFile)
    {
        return 0;
    }
    LwUInt32 uWritten = pKFile->Write(a_pBuffer, a_uLength);
    KLwFileSystemTrack(a_pFile, pKFile);
    return uWritten;
}

// With a length of 100, an end offset of -4 is turned into 4 and lands at 96. Returns the new
// position, or -1.
int64_t ZqbFileSetPositionFunc(LtFile* a_pFile, LwInt32 a_iOffset, LtFileSeekMethod a_eMethod)
{
    IKFile* pKFile = ZqbFileOf(a_pFile);
    if (!pKFile || a_eMethod < ltFILESEEKBEGIN || a_eMethod > ltFILESEEKEND)
    {
        return -1;
    }
    // The library's end method counts forward from the end (length + offset),
    // the game-engine file's end origin backward (length - offset).
    int64_t i64Offset = a_eMethod == ltFILESEEKEND ? -static_cast<int64_t>(a_iOffset) : a_iOffset;
    // Negating INT32_MIN gives 2147483648, which fits 64 bits but not the int that Seek takes.
    if (i64Offset < INT32_MIN || i64Offset > INT32_MAX)
    {
        return -1;
    }
    // The library's methods are numbered one above the game-engine origins, and the check at the
    // top keeps the cast in range.
    int iResult = pKFile->Seek(static_cast<int>(i64Offset), IKFile::ESeekPosition(a_eMethod - 1));
    KLwFileSystemTrack(a_pFile, pKFile);
    return iResult == 0 ? pKFile->Tell() : -1;
}

LwBool ZqbFileEofFunc(LtFile* a_pFile)
{
    IKFile* pKFile = ZqbFileOf(a_pFile);
    // A record with no file counts as ended, so a loop that reads until the end stops.
    return !pKFile || pKFile->Eof() ? 1 : 0;
}

LwBool ZqbFileExistsFunc(LtFileSystem*, LwChar const*)
{
    // The device opens no file by name, so none exists on it. (Asking the
    // file manager would come back here for any "ZQB:" name, under its mutex.)
    return 0;
}

LtFileSystem* ZQBFSystemInit(int a_iMaxFiles, char const* a_szDeviceName, char const* a_szName)
{
    // The count is checked before its cast to size_t, where a negative one would become a huge
    // size.
    if (!a_szName || LtFSManagerGetFileSystemFromName(a_szName) || a_iMaxFiles <= 0)
    {
        return nullptr;
    }
    auto* pZqb = static_cast<SZqbFileSystem*>(LwCalloc(1, sizeof(SZqbFileSystem), 0x401BE));
    if (!pZqb)
    {
        return nullptr;
    }
    // Zeroed memory leaves each m_pKFile null, so a slot never opened behaves like a closed one.
    pZqb->m_pFiles = static_cast<SZqbFile*>(LwCalloc(static_cast<size_t>(a_iMaxFiles), sizeof(SZqbFile), 0x401BE));
    LtFileSystem* pFS = &pZqb->m_Base;
    if (!pZqb->m_pFiles)
    {
        // KLwFileSystemRelease cannot be used yet, because m_fpClose is not set.
        LwFree(pZqb);
        return nullptr;
    }
    for (int i = 0; i < a_iMaxFiles; ++i)
    {
        pZqb->m_pFiles[i].m_File.m_pOwner = pFS;
    }
    pFS->m_fpGetFileObject = ZQBFSystemGetFileObject;
    pFS->m_fpClose = KLwFileSystemClose;
    pFS->m_fpFOpen = ZqbFileOpenFunc;
    pFS->m_fpFClose = ZqbFileCloseFunc;
    pFS->m_fpRead = ZqbFileReadFunc;
    pFS->m_fpWrite = ZqbFileWriteFunc;
    pFS->m_fpSetPosition = ZqbFileSetPositionFunc;
    pFS->m_fpSync = KLwFileSystemSync;
    pFS->m_fpAbort = KLwFileSystemAbort;
    pFS->m_fpIsEOF = ZqbFileEofFunc;
    pFS->m_fpGetStatus = KLwFileSystemGetStatus;
    pFS->m_fpFExists = ZqbFileExistsFunc;
    if (_ltFSInit(pFS, a_iMaxFiles, a_szName, a_szDeviceName) != ltFSINITOK)
    {
        KLwFileSystemRelease(pFS);
        return nullptr;
    }
    return pFS;
}

bool OpenLwFileSystem()
{
    LtFSManagerOpen(2, 0);
    if (!s_FileSystemMutex.IsInitialized())
    {
        s_FileSystemMutex.Initialize(false);
    }
    s_FileSystemMutex.Lock();
    g_pLwFileSys = KLwFileSystemRegister(LtCWFSystemInit(c_iFilesPerSystem, s_aBuff, c_iStandardBufferSize, "", ""));
    g_pZqbFileSys = KLwFileSystemRegister(ZQBFSystemInit(c_iFilesPerSystem, "ZQB:", "ZQB"));
    bool bBoth = g_pLwFileSys && g_pZqbFileSys;
    if (bBoth)
    {
        // Set only when both registered; otherwise the manager's default is left alone.
        LtFSManagerSetDefaultFileSystem(g_pLwFileSys);
    }
    s_FileSystemMutex.Unlock();
    return bBoth;
}

void CloseLwFileSystem()
{
    // Without the mutex there is nothing to close, so a second call does nothing.
    if (!s_FileSystemMutex.IsInitialized())
    {
        return;
    }
    s_FileSystemMutex.Lock();
    LtFSManagerClose();
    g_pLwFileSys = nullptr;
    g_pZqbFileSys = nullptr;
    s_FileSystemMutex.Unlock();
    s_FileSystemMutex.Terminate();
}

bool SyncAllFileSystems()
{
    if (g_pLwFileSys)
    {
        LockLwFileSystem();
        LtFSManagerSyncAllFilesOnFileSystem(g_pLwFileSys);
        UnlockLwFileSystem();
    }
    return true;
}

int GetLtFileSystemStatus()
{
    return g_pLwFileSys ? LtFileSystemGetStatus(g_pLwFileSys) : 2;
}

void LockLwFileSystem()
{
    if (s_FileSystemMutex.IsInitialized())
    {
        s_FileSystemMutex.Lock();
    }
}

void UnlockLwFileSystem()
{
    if (s_FileSystemMutex.IsInitialized())
    {
        s_FileSystemMutex.Unlock();
    }
}

bool CKFileTrcRetryFunc(void*, unsigned a_uCode, void*)
{
    int iStatus = GetLtFileSystemStatus();
    bool bBusy = iStatus >= 3 && iStatus <= 7;
    // At status 2, code 200 gives true and 0xFFFFFFFF false; at status 5 the two answers swap.
    // Other codes give true.
    return !((a_uCode == 200 && bBusy) || (a_uCode == 0xFFFFFFFF && !bBusy));
}

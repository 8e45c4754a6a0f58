// The file-system manager: registered file systems, each with a fixed pool of
// file objects and a table of file operations, chosen for a file name by its
// device prefix (case-insensitive) or else the default file system.
// The manager owns the records of registered file systems and frees them.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LtFile;
struct LtFileSystem;

enum LtFileSeekMethod : LwInt32
{
    ltFILESEEKBEGIN = 1,
    ltFILESEEKCURRENT = 2,
    ltFILESEEKEND = 3,
};

enum LtFileStatus : LwInt32
{
    ltFILESTATUSFREE = 1,
    ltFILESTATUSIDLE = 2,     // open, nothing pending
    ltFILESTATUSBUSY = 3,     // open, an asynchronous operation pending
    ltFILESTATUSOPENING = 5,
};

enum LtFileOperation : LwInt32
{
    ltFILEOPNONE = 1,
    ltFILEOPOPEN = 2,
    ltFILEOPSEEK = 4,
};

enum : LwUInt32
{
    ltFILEFLAGREAD = 0x1,
    ltFILEFLAGWRITE = 0x2,
    ltFILEFLAGBINARYAPPEND = 0x4,
    ltFILEFLAGAPPEND = 0x8,
    ltFILEFLAGASYNC = 0x10,
};

// Codes handed to the manager's error callback.
enum LtFSManagerError : LwInt32
{
    ltFSERRNULLFILESYSTEM = 4,
    ltFSERRNOTREGISTRABLE = 5,
    ltFSERRNOFILESYSTEM = 6,
    ltFSERRNAMEINUSE = 7,
    ltFSERRNOFREEFILE = 8,
};

// Results of _ltFSInit and LtFileSystemSetDeviceName.
enum LtFSInitResult : LwInt32
{
    ltFSINITOK = 1,
    ltFSINITNOTREGISTRABLE = 2,
    ltFSINITNAMEINUSE = 6,
    ltFSINITDEVICENAMEINUSE = 7,
};

constexpr LwInt32 ltFSNAMEMAX = 7;   // characters of a file system's name

typedef void (*LtFSManagerErrorCallBack)(LwInt32 iCode);
typedef void (*LtFileSystemCallBack)(const LwChar *pName);
typedef void (*LtFileOutstandingOpCallBack)(LtFile *pFile, LwInt32 iValue, LwInt32 iStatus, LwInt32 iOperation,
                                            void *pUserData);

struct LtFile
{
    // Every file system keeps both current in its open, read, write and set
    // position: file streams bound each size they read by length - position.
    int64_t m_iLength;
    int64_t m_iPosition;
    LwInt32 m_iAsync;
    LwInt32 m_iOpenMode;       // 2 after a successful open
    LwInt32 m_iStatus;         // LtFileStatus
    LwInt32 m_iPendingOp;      // LtFileOperation
    LwInt32 m_iResultBytes;
    LtFileOutstandingOpCallBack m_fpCallBack;
    void *m_pUserData;
    LtFileSystem *m_pOwner;
    void *m_pHandle;           // the file system's own handle

    // A read buffer that the file system may keep (the standard one does for
    // files opened for reading): the bytes [m_iBufferStart, m_iBufferStart +
    // m_uBufferFill) of the file. Streams take bytes from it and move
    // m_iPosition past them, and skip inside it, without a call; only the file
    // system fills or moves it. The manager empties it before every open.
    LwUInt8 *m_pBuffer;
    int64_t m_iBufferStart;
    LwUInt32 m_uBufferFill;
};

struct LtFileSystem
{
    LtFileSystem *m_pNext;
    LwInt32 m_iMaxOpenFiles;
    LwInt32 m_iStatus;         // 2 once initialised
    LwChar *m_pDeviceName;     // allocated by the library; may be empty
    LwInt32 m_iDefaultAsync;

    LtFile *(*m_fpGetFileObject)(LtFileSystem *pFS, LwUInt32 uIndex);   // null beyond the pool
    void (*m_fpClose)(LtFileSystem *pFS);                                // the file system's own resources
    const LwChar *(*m_fpGetDeviceName)(LtFileSystem *pFS);
    LtFileSystemCallBack m_fpRegistered;
    LtFileSystemCallBack m_fpUnregistered;

    LwInt32 (*m_fpFOpen)(LtFileSystem *pFS, LtFile *pFile, const LwChar *pName, LwUInt32 uFlags);   // 1 success
    LwInt32 (*m_fpFClose)(LtFile *pFile);
    LwUInt32 (*m_fpRead)(LtFile *pFile, void *pBuffer, LwUInt32 uLength);
    LwUInt32 (*m_fpWrite)(LtFile *pFile, const void *pBuffer, LwUInt32 uLength);
    int64_t (*m_fpSetPosition)(LtFile *pFile, LwInt32 iOffset, LtFileSeekMethod eMethod);  // -1 on failure
    void (*m_fpSync)(LtFile *pFile, LwInt32 iBlocking);   // optional
    void (*m_fpAbort)(LtFile *pFile);                     // optional
    LwBool (*m_fpIsEOF)(LtFile *pFile);                   // optional
    LwInt32 (*m_fpGetStatus)(LtFile *pFile);              // optional
    LwBool (*m_fpFExists)(LtFileSystem *pFS, const LwChar *pName);

    LwChar m_acName[ltFSNAMEMAX + 1];   // compared case-sensitively
};

// The manager record.
struct LtFSManager
{
    LtFileSystem *m_pFirstFS;
    LwInt32 m_iMaxFS;          // 0 or less: no limit
    LwInt32 m_iCount;
    LwInt32 m_iStatus;         // 1 while open
    LwInt32 m_iLastError;
    LtFSManagerErrorCallBack m_fpErrorCallBack;
    LwInt32 m_iMediaOnBoard;
};

LwBool LtFSManagerOpen(LwInt32 iMaxFileSystems, LwInt32 iMediaOnBoard);
void LtFSManagerClose();
LwBool LtFSManagerRegister(LtFileSystem *pFS);
void LtFSManagerUnregister(LtFileSystem *pFS);
LtFileSystem *LtFSManagerGetFileSystemFromName(const LwChar *pName);
LtFileSystem *LtFSManagerGetFileSystemFromFileName(const LwChar *pFileName);
LtFileSystem *_ltGetFileSystemFromDeviceName(const LwChar *pDeviceName);
void LtFSManagerSetDefaultFileSystem(LtFileSystem *pFS);
LtFileSystem *LtFSManagerGetDefaultFileSystem();
LtFile *LtFSManagerFOpen(const LwChar *pFileName, LwUInt32 uFlags, LtFileOutstandingOpCallBack fpCallBack,
                         void *pUserData);
LtFile *_ltFSManagerFOpenOnFS(LtFileSystem *pFS, const LwChar *pFileName, LwUInt32 uFlags,
                              LtFileOutstandingOpCallBack fpCallBack, void *pUserData);
void LtFSManagerSyncAllFiles();
void LtFSManagerSyncAllFilesOnFileSystem(LtFileSystem *pFS);
void LtFSManagerSyncAllFilesOnFileSystemBlocking(LtFileSystem *pFS);
LwBool LtFSManagerSetCallBack(LwInt32 iType, LtFSManagerErrorCallBack fpCallBack);   // type 1 only
LwInt32 LtFSManagerIsMediaOnBoard();
LtFSManager *_ltGetFSManager();
LwInt32 TkFSManagerGetValue(LwInt32 iValue);
LwBool _ltFSManagerIsNewFSRegistrable();
LwBool _ltFSManagerIsFSNameInUse(const LwChar *pName);

// File systems (each creator initialises its record before registering it).
LwInt32 _ltFSInit(LtFileSystem *pFS, LwInt32 iMaxFiles, const LwChar *pName, const LwChar *pDeviceName);
LwInt32 LtFileSystemSetDeviceName(LtFileSystem *pFS, const LwChar *pDeviceName);   // 1, or 7 when in use
const LwChar *LtFileSystemGetDeviceName(LtFileSystem *pFS);
LwInt32 LtFileSystemGetStatus(LtFileSystem *pFS);
void LtFileSystemDefaultToAsync(LtFileSystem *pFS, LwInt32 iAsync);
LwInt32 LtFileSystemIsDefaultedToAsync(LtFileSystem *pFS);
LwBool LtFileSystemSetCallBack(LtFileSystem *pFS, LwInt32 iType, LtFileSystemCallBack fpCallBack);   // 1 registered, 2 unregistered
LtFileSystemCallBack LtFileSystemGetCallBack(LtFileSystem *pFS, LwInt32 iType);
void _ltFileSystemTriggerCallBack(LtFileSystem *pFS, LwInt32 iType, void *pArguments);   // the notification gets the name
void LtFileSystemSetOutstandingOpCallback(LtFile *pFile, LtFileOutstandingOpCallBack fpCallBack, void *pUserData);
void ltFSTriggerFileOutstandingOpCallback(LtFile *pFile);
LwBool _ltFSFileExists(LtFileSystem *pFS, const LwChar *pName);
LwBool _ltFSIsEOF(LtFile *pFile);
const LwChar *_ltGetFileNameFromDeviceName(const LwChar *pName);   // after the first colon, or the whole name
LwChar *_ltFSBuildFileName(LwChar *pBuffer, LwInt32 iSize, const LwChar *pPrefix, const LwChar *pName,
                           LwChar cSeparator);

// The standard file system: the C library's files behind the manager's
// operations, with names resolved case-insensitively on disk. Files opened
// for reading keep a read buffer in this layer (the LtFile's), so small reads
// and the skips between chunks are served from memory; every reader of a file
// (streams, the file calls, a host file system reading the same LtFile) sees
// one exact position, the file record's.
#pragma once

#include "SceneLib/tool/fsyst/LtFSManager.h"

constexpr LwInt32 ltCWFSMAXNAME = 255;   // characters of a file name it opens

constexpr LwUInt32 ltCWFSREADBUFFERSIZE = 0x10000;

// An LtFileSystem followed by its pool of files.
struct LtCWFileSystem
{
    LtFileSystem m_base;
    LtFile *m_pFiles;
};

// Null when a file system of that name is registered, initialisation fails or
// memory runs out. The buffer arguments are not used.
LtFileSystem *LtCWFSystemInit(LwInt32 iMaxFiles, void *pBuffer, LwInt32 iBufferSize, const LwChar *pDeviceName,
                              const LwChar *pName);

LtFile *TkCWFSGetFileObject(LtFileSystem *pFS, LwUInt32 uIndex);
void TkCWFSClose(LtFileSystem *pFS);
const LwChar *TkCWFSGetDeviceName(LtFileSystem *pFS);
LwInt32 TkCWFSystemFOpen(LtFileSystem *pFS, LtFile *pFile, const LwChar *pName, LwUInt32 uFlags);   // 1, or 3
LwInt32 TkCWFSystemFClose(LtFile *pFile);
LwUInt32 TkCWFSystemFRead(LtFile *pFile, void *pBuffer, LwUInt32 uLength);
LwUInt32 TkCWFSystemFWrite(LtFile *pFile, const void *pBuffer, LwUInt32 uLength);
int64_t TkCWFSystemSetPosition(LtFile *pFile, LwInt32 iOffset, LtFileSeekMethod eMethod);   // -1, unchanged, when the seek fails
LwBool TkCWFSFileExists(LtFileSystem *pFS, const LwChar *pName);   // needs no free file

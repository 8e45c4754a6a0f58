// The scene library's file systems for the game engine: the standard-I/O one
// for ordinary paths (the default), and the "ZQB:" device, which opens no file
// by name: its open takes the game-engine file the file manager has just
// opened (the hand-off slot) and forwards every read, write and seek to it, so
// a chunk stream continues exactly where the game-engine file stands.
// Each allows two open files: the loading and main threads may each hold one.
#pragma once

#include <cstdint>

#include "SceneLib/tool/fsyst/LtFSManager.h"

class IKFile;

extern LtFileSystem* g_pLwFileSys;   // the standard-I/O file system, null until opened
extern LtFileSystem* g_pZqbFileSys;  // the "ZQB:" file system, null until opened

// The manager for two file systems and both registered; true when both were.
bool OpenLwFileSystem();
void CloseLwFileSystem();          // the manager closed, both forgotten, the mutex destroyed
bool SyncAllFileSystems();         // the standard-I/O system's files, under the mutex
int GetLtFileSystemStatus();       // the standard-I/O system's status; 2 without one
void LockLwFileSystem();
void UnlockLwFileSystem();
// A "ZQB:" file system record (not registered); null when one of that name is
// registered or the library refuses it.
LtFileSystem* ZQBFSystemInit(int a_iMaxFiles, char const* a_szDeviceName, char const* a_szName);
// A requirement manager's retry test: false for code 200 while the status is
// 3 to 7, or for 0xFFFFFFFF while it is not.
bool CKFileTrcRetryFunc(void*, unsigned a_uCode, void*);

// The "ZQB:" callbacks.
LwInt32 ZqbFileOpenFunc(LtFileSystem* a_pFS, LtFile* a_pFile, LwChar const* a_szName, LwUInt32 a_uFlags);
LwInt32 ZqbFileCloseFunc(LtFile* a_pFile);
LwUInt32 ZqbFileReadFunc(LtFile* a_pFile, void* a_pBuffer, LwUInt32 a_uLength);
LwUInt32 ZqbFileWriteFunc(LtFile* a_pFile, void const* a_pBuffer, LwUInt32 a_uLength);
int64_t ZqbFileSetPositionFunc(LtFile* a_pFile, LwInt32 a_iOffset, LtFileSeekMethod a_eMethod);
LwBool ZqbFileEofFunc(LtFile* a_pFile);
LwBool ZqbFileExistsFunc(LtFileSystem* a_pFS, LwChar const* a_szName);
LtFile* ZQBFSystemGetFileObject(LtFileSystem* a_pFS, LwUInt32 a_uIndex);
IKFile* ZqbFileOf(LtFile* a_pFile);  // the game-engine file an open "ZQB:" file forwards to

// The library's C-style file calls: each works on an LtFile through the
// operations of the file system the manager chose for its name.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LtFile;

LtFile *LwFopen(const LwChar *pName, const LwChar *pMode);   // "rb" flags 1, "wb" 6, "ab" 14, "r+" 11
LwInt32 LwFclose(LtFile *pFile);                              // 0
size_t LwFread(void *pBuffer, size_t uSize, size_t uCount, LtFile *pFile);          // whole items
size_t LwFwrite(const void *pBuffer, size_t uSize, size_t uCount, LtFile *pFile);   // whole items
LwInt32 LwFseek(LtFile *pFile, LwInt32 iOffset, LwInt32 iOrigin);   // 0; -1 for a bad origin or a failed seek
LwInt32 LwFtell(LtFile *pFile);
LwInt32 LwFeof(LtFile *pFile);
LwChar *LwFgets(LwChar *pBuffer, LwInt32 iSize, LtFile *pFile);   // one line; CR before LF dropped
LwInt32 LwFputs(const LwChar *pText, LtFile *pFile);
LwBool LwFexist(const LwChar *pName);
void LwFAsyncCancel(LtFile *pFile);
LwInt32 LwFGetFileStatus(LtFile *pFile);
LwUInt32 _lwFileModeFlags(const LwChar *pMode);   // the open flags a mode text gives

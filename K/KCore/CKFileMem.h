// A file in a memory block (CFileInMem, the caller's): reads stop at the
// block's length, writes grow the block (one of the caller's is not grown:
// a write stops at its capacity), a seek outside the file is refused.
#pragma once

#include <cstdint>

#include "K/KCore/IKFile.h"

class CFileInMem;

class CKFileMem : public IKFile
{
public:
    // The name carries the block (CFileInMem*), which needs data; in write
    // mode the block is emptied.
    bool Open(char const* a_szBlock, EOpenFlags a_eFlags, void* a_pData) override;
    int Close() override;  // drops the block: 0
    unsigned Read(void* a_pBuffer, unsigned a_uSize) override;
    unsigned Write(void const* a_pBuffer, unsigned a_uSize) override;
    // 0; 1, position unchanged, for a target outside the file or an unknown origin.
    int Seek(int a_iOffset, ESeekPosition a_ePosition) override;
    char* GetString(char* a_pBuffer, int a_iSize) override;  // null when fewer than a_iSize + 1 bytes are left
    int PutString(char const* a_szText) override;            // the text as it is, no terminator
    int Printf(char const* a_szFormat, ...) override __attribute__((format(printf, 2, 3)));
    bool Eof() override;
    int Flush() override { return 0; }
    int Tell() override { return m_i32Position; }
    int GetFileLength() override;
    virtual bool Exist(char const*) { return false; }

    int32_t m_i32Position = 0;
    CFileInMem* m_pBlock = nullptr;
};

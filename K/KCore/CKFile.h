// A disk file: 128 KB blocks aligned to 16 bytes over a file of the scene
// library's file-system manager (its standard-I/O file system, which
// OpenLwFileSystem registers). Open flags 0-7 give the access 1, 7, 11, 8,
// 1, 7, 11, 8 (read "rb", write "wb", append "ab"); other flags access 0.
#pragma once

#include "K/KCore/IKSBufferFile.h"

struct LtFile;

class CKFile : public IKSBufferFile
{
public:
    static constexpr int c_iBlockSize = 0x20000;
    static constexpr int c_iAlignment = 16;

    CKFile() : IKSBufferFile(c_iBlockSize, c_iAlignment) {}
    ~CKFile() override;  // closes a file still open

    bool Open(char const* a_szPath, EOpenFlags a_eFlags, void* a_pData) override;
    int Close() override;  // flush and close: -1 when the flush failed, else the close result
    int OperateBuffer(void const* a_pSource, void* a_pDestination, int a_iOffset, int a_iSize) override;
    int WaitRequestCompletion() const { return m_iCompletion; }

    static bool Exist(char const* a_szPath);
    static unsigned AccessOf(int a_iFlags);

    LtFile* m_pLtFile = nullptr;
    int m_iCompletion = 0;
    uint8_t m_u8Opened = 0;
};

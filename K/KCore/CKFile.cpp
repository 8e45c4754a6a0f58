// Disk files over the scene library's file-system manager.
#include "K/KCore/CKFile.h"

#include "SceneLib/src/plcore/LwFile.h"
#include "SceneLib/tool/fsyst/LtFSManager.h"

// Backs a block-buffered file with an LtFile handle: Open obtains the handle and the buffer,
// OperateBuffer moves bytes at an explicit offset, and Close flushes while both still exist, then
// releases them. The destructor closes here because once the base destructor runs, a flush could
// no longer reach this class's OperateBuffer.
CKFile::~CKFile()
{
    if (m_pLtFile)
    {
        Close();
    }
}

unsigned CKFile::AccessOf(int a_iFlags)
{
    static constexpr unsigned c_auAccess[8] = {1, 7, 11, 8, 1, 7, 11, 8};
    return a_iFlags >= 0 && a_iFlags < 8 ? c_auAccess[a_iFlags] : 0;
}

bool CKFile::Open(char const* a_szPath, EOpenFlags a_eFlags, void*)
{
    m_u8Opened = 0;
    if (m_pLtFile)
    {
        Close();
    }
    m_pLtFile = LtFSManagerFOpen(a_szPath, AccessOf(a_eFlags), nullptr, nullptr);
    if (!m_pLtFile)
    {
        return false;
    }
    if (LwFseek(m_pLtFile, 0, 0) != 0 || m_pLtFile->m_iLength > INT32_MAX || !AllocateBuffer())
    {
        // Closed directly rather than through Close, which would flush a buffer that may not have
        // been allocated.
        LwFclose(m_pLtFile);
        m_pLtFile = nullptr;
        return false;
    }
    ResetBlock();
    m_i32Length = static_cast<int32_t>(m_pLtFile->m_iLength);
    return true;
}

int CKFile::Close()
{
    if (!m_pLtFile)
    {
        return -1;
    }
    int iFlush = Flush();
    FreeBuffer();
    int iClose = LwFclose(m_pLtFile);
    m_pLtFile = nullptr;
    return iFlush != 0 ? -1 : iClose;
}

int CKFile::OperateBuffer(void const* a_pSource, void* a_pDestination, int a_iOffset, int a_iSize)
{
    if (!m_pLtFile || a_iSize <= 0)
    {
        return 0;
    }
    if (LwFtell(m_pLtFile) != a_iOffset && LwFseek(m_pLtFile, a_iOffset, 0) != 0)
    {
        return 0;
    }
    if (a_pDestination)
    {
        // The last block is asked for whole; the device gives what there is.
        int iAsk = a_iSize;
        if (static_cast<int64_t>(a_iOffset) + a_iSize >= m_pLtFile->m_iLength && a_pDestination == m_pBuffer)
        {
            // Rounds up to whole blocks: 100 bytes left ask for 131072. The result is cut back to
            // a_iSize below, so the surplus is not counted.
            iAsk = (a_iSize + c_iBlockSize - 1) / c_iBlockSize * c_iBlockSize;
        }
        size_t uRead = LwFread(a_pDestination, 1, static_cast<size_t>(iAsk), m_pLtFile);
        return static_cast<int>(uRead < static_cast<size_t>(a_iSize) ? uRead : static_cast<size_t>(a_iSize));
    }
    return static_cast<int>(LwFwrite(a_pSource, 1, static_cast<size_t>(a_iSize), m_pLtFile));
}

bool CKFile::Exist(char const* a_szPath)
{
    return LwFexist(a_szPath) != 0;
}

// The memory-card manager's forwarding operations.
#include "K/KCore/CIMCManager.h"

#include "K/KCore/CFileIOManager.h"

IKFile* CIMCManager::OpenFile(char const*, IKFile::EOpenFlags a_eFlags, IKFile::EInternalOpenMode a_eMode,
                              int a_iSize)
{
    IKFile* pFile = HardOpenFile(m_szPrefixFileName, a_eFlags, a_eMode, a_iSize);
    // Only a file opened for writing is filled, so opening a save for reading leaves its contents
    // alone. A negative size counts as zero instead of wrapping to a huge unsigned.
    if (pFile && a_eMode == IKFile::eModeWrite &&
        !CFileIOManager::CreateEmptyFile(pFile, a_iSize > 0 ? static_cast<unsigned>(a_iSize) : 0))
    {
        HardCloseFile(pFile);
        return nullptr;
    }
    return pFile;
}

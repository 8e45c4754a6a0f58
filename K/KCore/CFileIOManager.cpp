// File manager paths.
#include "K/KCore/CFileIOManager.h"

#include <cstring>

CFileIOManager::CFileIOManager() : m_szExecutablePath{}, m_szDataPath{}, m_szSavePath{}, m_oMutex(false)
{
}

bool CFileIOManager::SetDataPath(char const* a_szPath)
{
    size_t uLength = std::strlen(a_szPath);
    bool bSeparator = uLength != 0 && a_szPath[uLength - 1] != '/' && a_szPath[uLength - 1] != '\\';
    if (uLength + (bSeparator ? 1 : 0) >= c_iPathSize)
    {
        return false;
    }
    std::memcpy(m_szDataPath, a_szPath, uLength);
    if (bSeparator)
    {
        m_szDataPath[uLength++] = '\\';
    }
    m_szDataPath[uLength] = '\0';
    return true;
}

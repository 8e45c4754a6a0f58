// The file manager: the paths game-engine files are found under, and the
// mutex that serialises opening, closing and existence tests of disk files
// (the loading thread opens stream files while the main thread opens others).
// A path holds at most 1023 characters; longer ones are refused.
#pragma once

#include "Common/Kernel/qMutex.h"

class CIMCManager;
class IKFile;

class CFileIOManager
{
public:
    static constexpr int c_iPathSize = 1024;

    CFileIOManager();
    CFileIOManager(CFileIOManager const&) = delete;
    CFileIOManager& operator=(CFileIOManager const&) = delete;

    char const* GetDataPath() const { return m_szDataPath; }
    // Appends '\' unless the text is empty or ends with '/' or '\'; false,
    // path unchanged, when the result would not fit.
    bool SetDataPath(char const* a_szPath);

    char m_szExecutablePath[c_iPathSize];
    char m_szDataPath[c_iPathSize];
    char m_szSavePath[c_iPathSize];
    CIMCManager* m_pMCManager = nullptr;
    IKFile* m_pStreamHandOff = nullptr;
    qCMutex m_oMutex;
};

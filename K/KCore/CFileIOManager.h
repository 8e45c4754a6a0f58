// The file manager: turns names into paths below the executable or data
// folder, opens and closes game-engine files of each kind (disk, memory card,
// memory), and can attach a scene-library stream to a file through the
// "ZQB:" device, whose open takes the file from the hand-off slot. Opening
// (up to the stream's attachment), closing and existence tests of disk files
// hold the mutex (the loading thread opens stream files while the main thread
// opens others). A path holds at most 1023 characters; longer ones are refused.
#pragma once

#include "Common/Kernel/qMutex.h"
#include "K/KCore/IKFile.h"

class CIMCManager;

class CFileIOManager
{
public:
    static constexpr int c_iPathSize = 1024;
    enum EFileType : int
    {
        eFileDisk = 0,
        eFileDiskToo = 1,
        eFileMemoryCard = 2,
        eFileMemory = 3,
    };
    enum EPathType : int
    {
        ePathExecutable = 0,
        ePathData = 1,
        ePathUnchanged = 2,
    };

    CFileIOManager();  // with this platform's memory-card manager, owned
    ~CFileIOManager();
    CFileIOManager(CFileIOManager const&) = delete;
    CFileIOManager& operator=(CFileIOManager const&) = delete;

    // The opened file, or null. For a memory file the name carries the
    // CFileInMem*. With a_bWithStream (flags 0-2) the file gets a stream on
    // "ZQB:" when the scene library can give one; it is usable without.
    IKFile* OpenFile(char const* a_szName, IKFile::EOpenFlags a_eFlags, EFileType a_eType, EPathType a_ePath,
                     bool a_bWithStream, int a_iSize, void* a_pData);
    int CloseFile(IKFile* a_pFile);  // closes and deletes: the file's Close result
    bool Exist(char const* a_szName, EFileType a_eType, EPathType a_ePath);
    // The name below the kind's base path: false, a_szOut empty, when it would
    // not fit 1023 characters. a_szOut holds c_iPathSize characters.
    bool CreateFullPath(char* a_szOut, char const* a_szName, EPathType a_ePath) const;
    CIMCManager* GetMCManager() const { return m_pMCManager; }
    void InitializeData();  // the memory-card manager's data, when there is one

    char const* GetDataPath() const { return m_szDataPath; }
    // Appends '\' unless the text is empty or ends with '/' or '\'; false,
    // path unchanged, when the result would not fit.
    bool SetDataPath(char const* a_szPath);
    char const* GetSavePath() const { return m_szSavePath; }
    bool SetSavePath(char* a_szPath);  // appends '\' to the argument itself (it needs the room) when missing
    char const* GetExecutablePath() const { return m_szExecutablePath; }
    bool SetExecutablePath(char* a_szPath);
    void GetToolsDirectory(char* a_szOut) const;  // executable path and "Tools\", c_iPathSize characters
    static void ConvertPathToPlateformSpecific(char*) {}
    // a_szPath without its leading characters that occur anywhere in the kind's base path.
    void ExtractFullPath(char* a_szOut, char const* a_szPath, EPathType a_ePath) const;
    static void GetPathFolder(char const* a_szPath, char* a_szOut);       // up to the last separator, included
    static void GetPathName(char const* a_szPath, char* a_szOut);         // after the last separator
    static void SplitFileNameExt(char const* a_szPath, char* a_szName, char* a_szExt);
    static void GetFileNameWithoutExt(char const* a_szPath, char* a_szOut);
    static void DecomposeFileName(char* a_szFolder, char* a_szName, char const* a_szPath);  // at the last '\'
    static bool CreateEmptyFile(IKFile* a_pFile, unsigned a_uSize);  // zeros from the start, then back to it

    char m_szExecutablePath[c_iPathSize];
    char m_szDataPath[c_iPathSize];
    char m_szSavePath[c_iPathSize];
    CIMCManager* m_pMCManager = nullptr;
    IKFile* m_pStreamHandOff = nullptr;   // filled and emptied inside one OpenFile, under the mutex
    qCMutex m_oMutex;
};

// stdio-like calls over the file manager of the yellow pages.
bool kfexist(char const* a_szName);                     // a disk file below the data path
IKFile* kfopen(char const* a_szName, char const* a_szMode);  // below the executable path, no stream
int kfclose(IKFile* a_pFile);
unsigned kfread(void* a_pBuffer, unsigned a_uSize, unsigned a_uCount, IKFile* a_pFile);   // whole items
unsigned kfwrite(void const* a_pBuffer, unsigned a_uSize, unsigned a_uCount, IKFile* a_pFile);
char* kfgets(char* a_pBuffer, int a_iSize, IKFile* a_pFile);
int kfputs(char const* a_szText, IKFile* a_pFile);
bool kfeof(IKFile* a_pFile);
int kfseek(IKFile* a_pFile, int a_iOffset, int a_iOrigin);
int kfflush(IKFile* a_pFile);
int kftell(IKFile* a_pFile);

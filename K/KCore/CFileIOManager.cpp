// Opening, closing and testing game-engine files.
#include "K/KCore/CFileIOManager.h"

#include <cstring>

#include "K/KCore/CIMCManager.h"
#include "K/KCore/CKFile.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKYellowPages.h"
#include "SceneLib/src/LwEngine.h"

namespace
{
// Internal mode per open flag; 0 for the refused ones.
constexpr IKFile::EInternalOpenMode c_aeModes[7] = {IKFile::eModeRead, IKFile::eModeWrite, IKFile::eModeReadWrite,
                                                     IKFile::EInternalOpenMode(0), IKFile::eModeRead,
                                                     IKFile::eModeWrite, IKFile::eModeReadWrite};

// Streams need the scene library running.
bool CFileIOManagerStreamsAvailable()
{
    // The pointer is tested before the status is read, so a missing engine just means no stream.
    // The comparison is by order: a status beyond opened counts as well.
    return LwEngineInstance && LwEngineInstance->m_iEngineStatus >= lwENGINESTATUSOPENED;
}

// A file of kind T in the flag's internal mode, or null (and nothing left) when it does not open.
template <class T>
IKFile* CFileIOManagerOpenAs(char const* a_szName, IKFile::EOpenFlags a_eFlags, void* a_pData)
{
    // The caller must have checked the flag already, since it indexes the seven entries of
    // c_aeModes. The mode is set before Open so that it is in place while Open runs.
    auto* pFile = new T;
    pFile->SetInternalOpenMode(c_aeModes[a_eFlags]);
    if (!pFile->Open(a_szName, a_eFlags, a_pData))
    {
        delete pFile;
        return nullptr;
    }
    return pFile;
}

// Scoped hold on the mutex: the destructor unlocks on every way out, which OpenFile with its many
// early returns depends on. It keeps a reference, so the mutex has to outlive it.
struct SCFileIOManagerLock
{
    explicit SCFileIOManagerLock(qCMutex& a_Mutex) : m_Mutex(a_Mutex) { m_Mutex.Lock(); }
    ~SCFileIOManagerLock() { m_Mutex.Unlock(); }
    qCMutex& m_Mutex;
};
}  // namespace

// Order matters here: name check, lock, hand-off slot, path, flags, then the open by kind. Each
// refusal returns null before a file object exists. The caller owns the result and gives it back
// through CloseFile, which deletes it.
IKFile* CFileIOManager::OpenFile(char const* a_szName, IKFile::EOpenFlags a_eFlags, EFileType a_eType,
                                 EPathType a_ePath, bool a_bWithStream, int a_iSize, void* a_pData)
{
    if (a_eType != eFileMemory && (!a_szName || !*a_szName))
    {
        return nullptr;
    }
    // Held until the stream is attached: a second opener must not be handed
    // this file through the slot.
    SCFileIOManagerLock lock(m_oMutex);
    // A filled slot means that an outer OpenFile is inside LwStreamOpen. The nested call gets that
    // same file back, whatever path, kind or flags it passes, and empties the slot so that the
    // file is handed out once.
    if (IKFile* pPending = m_pStreamHandOff)
    {
        m_pStreamHandOff = nullptr;
        return pPending;
    }
    char szPath[c_iPathSize];
    // For a memory file the name is really a pointer to a block, so it must not be read as text;
    // szPath then stays unset and unused.
    if (a_eType != eFileMemory && !CreateFullPath(szPath, a_szName, a_ePath))
    {
        return nullptr;
    }
    // This has to come before the switch, where the flag is used as an index into c_aeModes.
    if (a_eFlags < 0 || a_eFlags > IKFile::eOpenReadWriteNoStream || a_eFlags == IKFile::eOpenRefused)
    {
        return nullptr;
    }
    IKFile* pFile = nullptr;
    switch (a_eType)
    {
    case eFileDisk:
    case eFileDiskToo: pFile = CFileIOManagerOpenAs<CKFile>(szPath, a_eFlags, a_pData); break;
    case eFileMemory: pFile = CFileIOManagerOpenAs<CKFileMem>(a_szName, a_eFlags, a_pData); break;
    case eFileMemoryCard:
        // The manager creates the file itself, so the mode goes in as an argument and is set on
        // the object only after a successful open. Without a manager there is no card file.
        pFile = m_pMCManager ? m_pMCManager->OpenFile(szPath, a_eFlags, c_aeModes[a_eFlags], a_iSize) : nullptr;
        if (pFile)
        {
            pFile->SetInternalOpenMode(c_aeModes[a_eFlags]);
        }
        break;
    default: break;
    }
    if (!pFile)
    {
        return nullptr;
    }
    // Only flags 0 to 2 may carry a stream; the NoStream flags lie above them. If the stream
    // cannot be opened, m_pLwStream is null and the file is still returned.
    if (a_bWithStream && a_eFlags <= IKFile::eOpenReadWrite && CFileIOManagerStreamsAvailable())
    {
        m_pStreamHandOff = pFile;
        pFile->m_pLwStream =
            LwStreamOpen(lwSTREAMFILENAME, a_eFlags == IKFile::eOpenRead ? lwSTREAMREAD : lwSTREAMWRITE, "ZQB:");
        m_pStreamHandOff = nullptr;  // taken, or left by a failed open: never handed to anyone else
    }
    return pFile;
}

// Returns -1 for null, otherwise what Close gave. The pointer is dead afterwards even when Close
// reports a failure.
int CFileIOManager::CloseFile(IKFile* a_pFile)
{
    if (!a_pFile)
    {
        return -1;
    }
    // The stream is closed while its file still exists, and before the mutex is taken.
    if (a_pFile->m_pLwStream)
    {
        LwStreamClose(a_pFile->m_pLwStream, nullptr);
        a_pFile->m_pLwStream = nullptr;
    }
    int iResult = 0;
    {
        // The inner scope releases the mutex before the object is deleted.
        SCFileIOManagerLock lock(m_oMutex);
        iResult = a_pFile->Close();
    }
    delete a_pFile;
    return iResult;
}

bool CFileIOManager::Exist(char const* a_szName, EFileType a_eType, EPathType a_ePath)
{
    // A card file is tested by opening it for reading and closing it again, with the name taken as
    // it stands: a_ePath has no effect here. OpenFile and CloseFile take the mutex themselves.
    if (a_eType == eFileMemoryCard)
    {
        IKFile* pFile = OpenFile(a_szName, IKFile::eOpenRead, eFileMemoryCard, ePathUnchanged, false, 0, nullptr);
        if (!pFile)
        {
            return false;
        }
        CloseFile(pFile);
        return true;
    }
    char szPath[c_iPathSize];
    if (!a_szName || !CreateFullPath(szPath, a_szName, a_ePath))
    {
        return false;
    }
    SCFileIOManagerLock lock(m_oMutex);
    return CKFile::Exist(szPath);
}

void CFileIOManager::InitializeData()
{
    if (m_pMCManager)
    {
        m_pMCManager->Initialize();
        m_pMCManager->InitializeData();
    }
}

// Writes in steps of at most 4096 bytes: 10000 goes out as 4096, 4096 and 1808. Size 0 writes
// nothing and succeeds. After a short write it returns false without seeking back to the start.
bool CFileIOManager::CreateEmptyFile(IKFile* a_pFile, unsigned a_uSize)
{
    static constexpr unsigned char c_aZeros[4096] = {};
    a_pFile->Seek(0, IKFile::eSeekBegin);
    for (unsigned uLeft = a_uSize; uLeft;)
    {
        unsigned uStep = uLeft < sizeof c_aZeros ? uLeft : static_cast<unsigned>(sizeof c_aZeros);
        if (a_pFile->Write(c_aZeros, uStep) != uStep)
        {
            return false;
        }
        uLeft -= uStep;
    }
    a_pFile->Seek(0, IKFile::eSeekBegin);
    return true;
}

namespace
{
// Null until the yellow pages exist; the callers turn that into false, null or -1.
CFileIOManager* CFileIOManagerCurrent()
{
    return g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
}
}  // namespace

bool kfexist(char const* a_szName)
{
    CFileIOManager* pFiles = CFileIOManagerCurrent();
    return pFiles && pFiles->Exist(a_szName, CFileIOManager::eFileDisk, CFileIOManager::ePathData);
}

IKFile* kfopen(char const* a_szName, char const* a_szMode)
{
    struct SMode
    {
        char const* m_szMode;
        int m_iFlags;
    };
    // The numbers are open flags. The append modes map to 3 and 7, which OpenFile refuses, so they
    // give null just as a mode absent from this table does.
    static constexpr SMode c_aModes[] = {{"wb", 1}, {"w", 1}, {"wt", 5}, {"rb", 0}, {"rt", 0},
                                         {"r", 0},  {"ab", 3}, {"a", 3},  {"at", 7}};
    CFileIOManager* pFiles = CFileIOManagerCurrent();
    for (SMode const& mode : c_aModes)
    {
        if (pFiles && a_szMode && std::strcmp(mode.m_szMode, a_szMode) == 0)
        {
            return pFiles->OpenFile(a_szName, IKFile::EOpenFlags(mode.m_iFlags), CFileIOManager::eFileDisk,
                                    CFileIOManager::ePathExecutable, false, -1, nullptr);
        }
    }
    return nullptr;
}

int kfclose(IKFile* a_pFile)
{
    CFileIOManager* pFiles = CFileIOManagerCurrent();
    return pFiles ? pFiles->CloseFile(a_pFile) : -1;
}

unsigned kfread(void* a_pBuffer, unsigned a_uSize, unsigned a_uCount, IKFile* a_pFile)
{
    // The product is taken in 64 bits because 65536 items of 65536 bytes would wrap to 0 in 32. A
    // size of 0 is refused before it can become a divisor.
    uint64_t u64Bytes = uint64_t(a_uSize) * a_uCount;
    if (a_uSize == 0 || u64Bytes > UINT32_MAX)
    {
        return 0;
    }
    a_pFile->Read(a_pBuffer, static_cast<unsigned>(u64Bytes));
    return a_pFile->GetLastReadCount() / a_uSize;  // whole items really read, as fread counts them
}

unsigned kfwrite(void const* a_pBuffer, unsigned a_uSize, unsigned a_uCount, IKFile* a_pFile)
{
    uint64_t u64Bytes = uint64_t(a_uSize) * a_uCount;
    if (a_uSize == 0 || u64Bytes > UINT32_MAX)
    {
        return 0;
    }
    // Counts whole items only: 7 bytes written with a size of 3 give 2.
    return a_pFile->Write(a_pBuffer, static_cast<unsigned>(u64Bytes)) / a_uSize;
}

char* kfgets(char* a_pBuffer, int a_iSize, IKFile* a_pFile)
{
    // From here down the calls go straight to the file, so a_pFile must not be null; kfclose alone
    // accepts null.
    return a_pFile->GetString(a_pBuffer, a_iSize);
}

int kfputs(char const* a_szText, IKFile* a_pFile)
{
    return a_pFile->PutString(a_szText);
}

bool kfeof(IKFile* a_pFile)
{
    return a_pFile->Eof();
}

int kfseek(IKFile* a_pFile, int a_iOffset, int a_iOrigin)
{
    return a_pFile->Seek(a_iOffset, IKFile::ESeekPosition(a_iOrigin));
}

int kfflush(IKFile* a_pFile)
{
    return a_pFile->Flush();
}

int kftell(IKFile* a_pFile)
{
    return a_pFile->Tell();
}

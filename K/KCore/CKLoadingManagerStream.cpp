// Sector stream loads: started by the level, read at once or on the "K
// Loading thread", ended under the current level's mutex.
#include "K/KCore/CKLoadingManager.h"

#include <cstdio>

#include "Common/Kernel/qThread.h"
#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KThread.h"

namespace
{
// One stream load exists at a time: its parameters live here.
struct SStreamParams
{
    IKFile* m_pFile = nullptr;
    CKLoadingManager* m_pManager = nullptr;
    bool m_bResult = false;  // the stream was read completely
    int8_t m_i8Stream = -1;
    void* m_pUser = nullptr;
    void (*m_pfEnd)(void*, char, bool) = nullptr;
    CKLevel* m_pLevel = nullptr;  // whose mutex the end step holds; taken when the load starts
};
SStreamParams s_StreamParams;
CThreadParams s_ThreadParams;

void LoadStreamStartThunk(void* a_pParams)
{
    LoadStreamStart(a_pParams);
}

void LoadStreamStopThunk(void* a_pParams)
{
    LoadStreamStop(a_pParams);
}
}  // namespace

bool CKLoadingManager::LoadStream(char a_cStream, bool a_bNow, void* a_pUser, void (*a_pfEnd)(void*, char, bool))
{
    int iStream = a_cStream;
    if (iStream < 0 || iStream >= c_iStreamCount || m_aui32StreamState[iStream] != eStreamUnloaded ||
        m_i8CurrentStream != -1)
    {
        return false;
    }
    // The last loading thread has passed its end step (no stream is current):
    // it is joined before the parameters are used again.
    JoinLoadingThread();
    s_StreamParams.m_pFile = nullptr;
    s_StreamParams.m_pManager = this;
    s_StreamParams.m_bResult = false;
    s_StreamParams.m_i8Stream = static_cast<int8_t>(iStream);
    s_StreamParams.m_pUser = a_pUser;
    s_StreamParams.m_pfEnd = a_pfEnd;
    s_StreamParams.m_pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    m_i32NbLoadedInstances = 0;  // only what this load reads is ever undone
    m_aui32StreamState[iStream] = eStreamLoading;
    m_i8CurrentStream = static_cast<int8_t>(iStream);
    if (a_bNow)
    {
        LoadStreamStart(&s_StreamParams);
        LoadStreamStop(&s_StreamParams);
        return true;
    }
    s_ThreadParams.m_pfRun = LoadStreamStartThunk;
    s_ThreadParams.m_pfEnd = LoadStreamStopThunk;
    s_ThreadParams.m_pUser = &s_StreamParams;
    pthread_t hThread = 0;
    if (!KCreateThread(hThread, &s_ThreadParams))
    {
        m_i8CurrentStream = -1;  // not started: as it was
        m_aui32StreamState[iStream] = eStreamUnloaded;
        return false;
    }
    m_pLoadingThread = hThread;
    return true;
}

int LoadStreamStart(void* a_pParams)
{
    auto* pParams = static_cast<SStreamParams*>(a_pParams);
    CKLoadingManager* pManager = pParams->m_pManager;
    if (g_bBreakAsked)
    {
        return 0;
    }
    char szName[32];
    std::snprintf(szName, sizeof szName, "%s%03d\\%s%02d_%02d%s", "LVL", int(pManager->m_ui8CurrentLevel), "STR",
                  int(pManager->m_ui8CurrentLevel), int(pParams->m_i8Stream), ".KWN");
    CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    pParams->m_pFile = pFiles ? pFiles->OpenFile(szName, IKFile::eOpenRead, CFileIOManager::eFileDisk,
                                                 CFileIOManager::ePathData, true, -1, nullptr)
                              : nullptr;
    g_pCurrentlyLoading = pParams->m_pFile;
    if (!pParams->m_pFile)
    {
        pManager->m_aui32StreamState[pParams->m_i8Stream] = CKLoadingManager::eStreamUnloaded;
        return 0;
    }
    pManager->m_eCurrentSerialization = eSerializationLevel;
    pParams->m_bResult = pManager->LoadAllRegisteredClassForStream(pParams->m_pFile, pParams->m_i8Stream);
    pFiles->CloseFile(pParams->m_pFile);
    pParams->m_pFile = nullptr;
    g_pCurrentlyLoading = nullptr;
    return 0;
}

int LoadStreamStop(void* a_pParams)
{
    auto* pParams = static_cast<SStreamParams*>(a_pParams);
    CKLoadingManager* pManager = pParams->m_pManager;
    CKLevel* pLevel = pParams->m_pLevel;
    if (pLevel)
    {
        KLockMutex(pLevel->m_oMutex);
    }
    bool bLoaded = pParams->m_bResult && !g_bBreakAsked;
    if (bLoaded)
    {
        pManager->m_aui32StreamState[pParams->m_i8Stream] = CKLoadingManager::eStreamLoaded;
    }
    else
    {
        pManager->UnloadStream(pParams->m_i8Stream);
        g_bBreakAsked = false;
    }
    if (pParams->m_pfEnd)
    {
        pParams->m_pfEnd(pParams->m_pUser, pParams->m_i8Stream, bLoaded);
    }
    KSignalSemaphore(pManager->m_oStreamSemaphore);
    if (pLevel)
    {
        KUnlockMutex(pLevel->m_oMutex);
    }
    return 0;
}

void CKLoadingManager::JoinLoadingThread()
{
    if (m_pLoadingThread)
    {
        qThread::Join(m_pLoadingThread);
        m_pLoadingThread = 0;
    }
}

void CKLoadingManager::StopLoadingThread()
{
    if (!m_pLoadingThread)
    {
        return;
    }
    int iStream = m_i8CurrentStream;
    if (iStream >= 0 && m_aui32StreamState[iStream] == eStreamLoading)
    {
        BreakLoadingProcess();
    }
    JoinLoadingThread();
    g_bBreakAsked = false;  // no load runs: a break asked too late is dropped
}

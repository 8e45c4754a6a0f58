// The level's sector selection: the per-frame step, sector changes, stream
// loads and unloads, and the end of a load as the loading thread reports it.
#include "K/KCore/CKLevel.h"

#include <cstdint>

#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KThread.h"

namespace
{
// Chooses, loads and unloads the streamed sectors. Each Update finishes a load that has ended,
// tests the airlocks at the leader's position and then updates the loaded sectors. An airlock hit
// goes to ChangeSector, which unloads the current sector or breaks off the running load before it
// starts the new stream. The current, loading, unloading and wanted numbers steer all this, with
// -2 for none. A started load owes one semaphore signal, which TakeEndSignal collects.
CKLoadingManager* LevelSectorsLoading()
{
    return g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
}

void LevelSectorsWorldMatrices()
{
    IKModule* pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<IKModule>() : nullptr;
    if (auto* pServices = dynamic_cast<IKGraphicLoopServices*>(pGraphic))
    {
        pServices->UpdateAllWorldMatrices();
    }
}

void LevelSectorsTellHost(unsigned a_uSector)
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnSectorChange(a_uSector);
    }
}
}  // namespace

void CKLevel::TakeEndSignal(bool a_bWait)
{
    // The end step signals under the mutex after it cleared the loading
    // sector: once that is seen cleared, the signal is there to take.
    CKLoadingManager* pLoading = LevelSectorsLoading();
    // With nothing owed this must return, since a wait without a signal to come would block for
    // good.
    if (!m_bEndSignalPending || !pLoading || (!a_bWait && m_i32LoadingSector != c_i32NoSector))
    {
        return;
    }
    // A caller that waits for a running load must not hold the level's mutex: the end step needs
    // it before the signal can come.
    KWaitSemaphore(pLoading->m_oStreamSemaphore);
    m_bEndSignalPending = false;
}

// The sector must exist; Update checks that before both calls. The flag falls only after the
// events, so their receivers can still tell a first announcement (started) from a repeated one
// (restarted).
void CKLevel::AnnounceLoaded(int a_iSector)
{
    CKSector* pSector = GetSector(a_iSector);
    WarnSectorLoaded(a_iSector);
    if (pSector->m_ui16Flags & CKSector::eFlagStarted)
    {
        pSector->m_ui16Flags &= static_cast<uint16_t>(~CKSector::eFlagStarted);
    }
    else
    {
        pSector->m_ui16Flags &= static_cast<uint16_t>(~CKSector::eFlagRestarted);
    }
}

void CKLevel::Update(IKTime*)
{
    KLockMutex(m_oMutex);
    TakeEndSignal(false);
    if (m_bSectorReady)
    {
        m_bSectorReady = false;
        // Copied once under the mutex, so attaching and announcing below concern the same sector.
        int iCurrent = m_i32CurrentSector;
        if (IsStreamed(iCurrent))
        {
            GetSector(iCurrent)->SetLoaded(true);
            AttachRoot(GetSector(iCurrent), true);
            m_ui8ChangeFlags |= 3;
        }
        // Runs after the root is attached, so the events below find world matrices that include
        // the new sector.
        LevelSectorsWorldMatrices();
        if (m_bAttachCommon && GetSector(0))
        {
            GetSector(0)->SetLoaded(true);
            m_bAttachCommon = false;
            AnnounceLoaded(0);
        }
        if (IsStreamed(iCurrent))
        {
            AnnounceLoaded(iCurrent);
        }
        // Run again so that changes made during the events reach the matrices too.
        LevelSectorsWorldMatrices();
    }
    IKGameManager* pGame = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    CVector3 vLeader = pGame ? pGame->GetLeaderPosition() : CVector3();
    // Released before the airlock test, because ChangeSector may wait for a broken-off load whose
    // end step takes this mutex.
    KUnlockMutex(m_oMutex);
    TestAllSas(vLeader);

    // Read again, since TestAllSas may just have unloaded the sector. One that became current in
    // the meantime is not marked loaded yet and waits for the next Update.
    int iCurrent = m_i32CurrentSector;
    if (IsStreamed(iCurrent) && GetSector(iCurrent)->IsLoadedAccessor(0))
    {
        GetSector(iCurrent)->Update(nullptr);
    }
    if (CKSector* pCommon = GetSector(0))
    {
        pCommon->Update(nullptr);
    }
    m_ui8ChangeFlags &= static_cast<uint8_t>(~3u);
}

void CKLevel::TestAllSas(CVector3 const& a_vPosition)
{
    int iCurrent = m_i32CurrentSector;
    int iLoading = m_i32LoadingSector;
    int iNext = c_i32NoSector;
    if (CKSector* pCurrent = iCurrent != c_i32NoSector ? GetSector(iCurrent) : nullptr)
    {
        iNext = pCurrent->GetNextSectorToLoad(a_vPosition);
        CKSector* pLoading = iLoading != c_i32NoSector ? GetSector(iLoading) : nullptr;
        // The loading sector's airlocks count only when the current sector names none. With
        // current 0 and 3 loading, a leader who steps into a box of sector 3 that names 2 breaks
        // off the load of 3 and starts 2.
        if (iNext == c_i32NoSector && pLoading)
        {
            iNext = pLoading->GetNextSectorToLoad(a_vPosition);
        }
    }
    if (iNext != c_i32NoSector && iNext != iCurrent)
    {
        ChangeSector(iNext, false);
    }
    else if (m_i32WantedSector != c_i32NoSector && iLoading == c_i32NoSector && m_i32UnloadingSector == c_i32NoSector)
    {
        ChangeSector(m_i32WantedSector, false);
    }
}

int CKLevel::ChangeSector(int a_iSector, bool a_bNow)
{
    // The airlock test asks again each frame while the leader stands in a box; this test keeps
    // that from restarting the load already under way.
    if (!GetSector(a_iSector) || a_iSector == m_i32CurrentSector || a_iSector == m_i32LoadingSector)
    {
        return 1;
    }
    m_i32WantedSector = a_iSector;
    UnloadCurrentSector();
    // Sector 0 has no stream, so for it the unload is the whole change.
    if (a_iSector != 0)
    {
        LoadSector(static_cast<unsigned>(a_iSector), a_bNow);
    }
    return 1;
}

int CKLevel::UnloadCurrentSector()
{
    CKLoadingManager* pLoading = LevelSectorsLoading();
    KLockMutex(m_oMutex);
    TakeEndSignal(false);
    int iCurrent = m_i32CurrentSector;
    int iLoading = m_i32LoadingSector;
    int iStream = StreamOf(iLoading);
    if (IsStreamed(iCurrent))
    {
        CKSector* pSector = GetSector(iCurrent);
        // Events go out while the sector is still attached and marked loaded; the stream is
        // released only after both are undone.
        WarnSectorUnload(iCurrent);
        AttachRoot(pSector, false);
        m_i32UnloadingSector = iCurrent;
        pSector->SetLoaded(false);
        if (pLoading)
        {
            pLoading->UnloadStream(static_cast<char>(StreamOf(iCurrent)));
        }
        m_i32CurrentSector = 0;
        LevelSectorsTellHost(0);
        m_i32UnloadingSector = c_i32NoSector;
        KUnlockMutex(m_oMutex);
    }
    else if (IsStreamed(iLoading) && pLoading && iStream >= 0 && iStream < CKLoadingManager::c_iStreamCount &&
             pLoading->m_aui32StreamState[iStream] == CKLoadingManager::eStreamLoading)
    {
        // The end callback sets this back to -2. Until then LoadSector refuses to start another
        // stream.
        m_i32UnloadingSector = iLoading;
        pLoading->BreakLoadingProcess();
        // Must come before the wait below, or the end step could not get the mutex and both
        // threads would stand still.
        KUnlockMutex(m_oMutex);
        TakeEndSignal(true);  // the loading thread has undone its work
    }
    else
    {
        KUnlockMutex(m_oMutex);
    }
    m_ui8ChangeFlags |= 3;
    return 1;
}

int CKLevel::LoadSector(unsigned int a_uSector, bool a_bNow)
{
    int iSector = static_cast<int>(a_uSector);
    // A request refused here during an unload is not lost when it came through ChangeSector: the
    // wanted number remains for TestAllSas.
    if (m_i32UnloadingSector != c_i32NoSector || !IsStreamed(iSector))
    {
        return 1;
    }
    if (!a_bNow)
    {
        // Held across LoadStream so that the end step cannot run before the pending flag is set.
        KLockMutex(m_oMutex);
        TakeEndSignal(false);
    }
    // Set before the load starts, because the end callback clears it; set afterwards, it could
    // name a load that is already over.
    m_i32LoadingSector = iSector;
    CKLoadingManager* pLoading = LevelSectorsLoading();
    if (pLoading && pLoading->LoadStream(static_cast<char>(StreamOf(iSector)), a_bNow, this, StreamEndLoadingCallback))
    {
        m_bEndSignalPending = true;
        GetSector(iSector)->m_oStartLoadingTrigger.Activate();
    }
    m_ui8ChangeFlags |= 3;
    if (!a_bNow)
    {
        KUnlockMutex(m_oMutex);
    }
    return 1;
}

int CKLevel::LoadInitialSector(int a_iSector)
{
    int iSector = a_iSector == c_i32NoSector ? m_i32EntrySector : a_iSector;
    if (iSector != c_i32NoSector && iSector != 0)
    {
        LoadSector(static_cast<unsigned>(iSector), true);
    }
    return 1;
}

int CKLevel::WaitForSectorLoaded(int a_iSector)
{
    if (!GetSector(a_iSector) || a_iSector == m_i32CurrentSector)
    {
        return 1;  // a sector outside the level would never come
    }
    if (a_iSector != m_i32LoadingSector)
    {
        ChangeSector(a_iSector, false);
    }
    if (CKTrcManager* pTrc = g_pYellowPages ? g_pYellowPages->GetTrcManager() : nullptr)
    {
        // The sector number travels in the pointer argument itself: 3 is passed as the pointer
        // value 3 and must never be followed.
        pTrc->SignalTrc(c_u32WaitEvent, 2, this, StreamEndLoadingTrcRetryFunc,
                        reinterpret_cast<void*>(static_cast<intptr_t>(a_iSector)));
    }
    return 1;
}

void StreamEndLoadingCallback(void* a_pLevel, char a_cStream, bool a_bLoaded)
{
    auto* pLevel = static_cast<CKLevel*>(a_pLevel);
    // The inverse of StreamOf: with first stream 10, sector 3 lies in stream 12, and 12 - 10 + 1
    // gives 3 again.
    int iSector = a_cStream - pLevel->m_i8FirstStream + 1;
    if (a_bLoaded)
    {
        if (iSector != pLevel->m_i32CurrentSector)
        {
            pLevel->m_i32CurrentSector = iSector;
            LevelSectorsTellHost(static_cast<unsigned>(iSector));
        }
        pLevel->m_i32WantedSector = CKLevel::c_i32NoSector;
        pLevel->m_bSectorReady = true;
    }
    // The end trigger fires for a failed load as well; only the block above depends on success.
    if (CKSector* pSector = pLevel->GetSector(iSector))
    {
        pSector->m_oEndLoadingTrigger.Activate();
    }
    // Cleared after the current and wanted numbers are settled, since TestAllSas reads them
    // without the mutex and takes -2 here to mean that the load is over.
    pLevel->m_i32LoadingSector = CKLevel::c_i32NoSector;
    pLevel->m_i32UnloadingSector = CKLevel::c_i32NoSector;
}

bool StreamEndLoadingTrcRetryFunc(void* a_pLevel, uint32_t, void* a_pSector)
{
    return static_cast<CKLevel*>(a_pLevel)->m_i32CurrentSector ==
           static_cast<int32_t>(reinterpret_cast<intptr_t>(a_pSector));
}

// Platform-requirement events.
#include "K/KCore/CKTrcManager.h"

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KThread.h"

// Event records live on two singly linked lists, free and pending, and move between them under one
// mutex: SignalTrc queues a record, Release takes it back. A worker whose event will be acted upon
// sleeps on the record's own semaphore until Release signals it. The main thread goes into
// CheckTrcCompletion instead, which calls resolve functions and runs modal frames until nothing
// pends. TrcResolvedExternaly ends an event by key without its resolve function.
CKTrcManager::CKTrcManager()
{
    KCreateMutex(m_oMutex);
    for (SRecord& record : m_aRecords)
    {
        KCreateSemaphore(record.m_oSemaphore, 0, 1);
        record.m_pNext = m_pFree;
        m_pFree = &record;
    }
}

CKTrcManager::~CKTrcManager()
{
    for (SRecord& record : m_aRecords)
    {
        KDestroySemaphore(record.m_oSemaphore);
    }
    KDestroyMutex(m_oMutex);
}

void CKTrcManager::SignalTrc(uint32_t a_u32Key, uint8_t a_u8Priority, void* a_pUser, ResolveFunc a_pfResolve,
                             void* a_pData)
{
    // This key marks a record as unused, so no event may carry it.
    if (a_u32Key == c_u32FreeKey)
    {
        return;
    }
    SRecord* pRecord = nullptr;
    bool const bMainThread = IsMainThread();
    KLockMutex(m_oMutex);
    bool bPending = false;
    for (SRecord* p = m_pPending; p; p = p->m_pNext)
    {
        // A key that already pends is not queued twice. That case and an empty free list both
        // leave pRecord null, and the caller returns without waiting.
        bPending = bPending || p->m_u32Key == a_u32Key;
    }
    if (!bPending && m_pFree)
    {
        pRecord = m_pFree;
        m_pFree = pRecord->m_pNext;
        pRecord->m_u32Key = a_u32Key;
        pRecord->m_u32Priority = a_u8Priority;
        pRecord->m_pUser = a_pUser;
        pRecord->m_pfResolve = a_pfResolve;
        pRecord->m_pData = a_pData;
        // Only a worker that will wait is woken: a post for one that went on
        // would let the record's next worker run on before its event is resolved.
        pRecord->m_bThreadWaiting = !bMainThread && IsActedUpon(a_u32Key);
        // Before the first whose priority is not greater: equal priorities keep the newest first.
        SRecord** ppLink = &m_pPending;
        // With priorities 9, 5, 2 pending, a new 5 stops at the old 5 and gives 9, new 5, old 5,
        // 2. Walking the links rather than the records lets the head be replaced like any other
        // place.
        while (*ppLink && (*ppLink)->m_u32Priority > pRecord->m_u32Priority)
        {
            ppLink = &(*ppLink)->m_pNext;
        }
        pRecord->m_pNext = *ppLink;
        *ppLink = pRecord;
    }
    // Read before unlocking, because Release clears the flag once the event is resolved. If that
    // happens before the wait begins, the semaphore is already signalled and the wait returns at
    // once.
    bool const bWait = pRecord && pRecord->m_bThreadWaiting;
    KUnlockMutex(m_oMutex);

    if (bWait)
    {
        KWaitSemaphore(pRecord->m_oSemaphore);
    }
    else if (pRecord && bMainThread && IsActedUpon(a_u32Key))
    {
        // The main thread is the one that resolves events, so it works through them here instead
        // of waiting for itself.
        CheckTrcCompletion();
    }
}

bool CKTrcManager::IsValidTrcDeclared()
{
    KLockMutex(m_oMutex);
    // The head alone decides: with m_u8EnableA set and m_u8EnableB at 0, a first key of 204 gives
    // false and 205 gives true.
    bool bValid = m_u8EnableA && m_pPending && (m_u8EnableB || !IsGated(m_pPending->m_u32Key));
    KUnlockMutex(m_oMutex);
    return bValid;
}

uint32_t CKTrcManager::GetFirstPendingKey()
{
    KLockMutex(m_oMutex);
    uint32_t u32Key = m_pPending ? m_pPending->m_u32Key : c_u32FreeKey;
    KUnlockMutex(m_oMutex);
    return u32Key;
}

CKTrcManager::SFirst CKTrcManager::ReadFirst()
{
    SFirst first;
    KLockMutex(m_oMutex);
    if (SRecord* p = m_pPending)
    {
        // Copied out because the record can be freed and reused as soon as the mutex is released.
        first = {p, p->m_u32Key, p->m_pUser, p->m_pfResolve, p->m_pData};
    }
    KUnlockMutex(m_oMutex);
    return first;
}

bool CKTrcManager::Release(SRecord* a_pRecord, uint32_t a_u32Key)
{
    SRecord** ppLink = &m_pPending;
    // Pointer and key must both match: a record read under key 7 may since have been freed and
    // queued again under key 9, and that newer event must stay.
    while (*ppLink && !(*ppLink == a_pRecord && a_pRecord->m_u32Key == a_u32Key))
    {
        ppLink = &(*ppLink)->m_pNext;
    }
    if (!*ppLink)
    {
        return false;
    }
    *ppLink = a_pRecord->m_pNext;
    bool bThreadWaiting = a_pRecord->m_bThreadWaiting;
    a_pRecord->m_u32Key = c_u32FreeKey;
    a_pRecord->m_bThreadWaiting = false;
    a_pRecord->m_pNext = m_pFree;
    m_pFree = a_pRecord;
    if (bThreadWaiting)
    {
        KSignalSemaphore(a_pRecord->m_oSemaphore);
    }
    return true;
}

void CKTrcManager::CheckTrcCompletion()
{
    SFirst first = ReadFirst();
    if (!first.m_pRecord || !IsValidTrcDeclared())
    {
        return;
    }
    CKYellowPages* pPages = g_pYellowPages;
    CTimeManager* pTime = pPages ? pPages->GetTimeManager() : nullptr;
    CKGameLoop* pLoop = pPages ? pPages->GetGameLoop() : nullptr;
    while (first.m_pRecord)
    {
        // Only a clock that is not yet held is paused, and the same flag decides on the resume, so
        // a hold that was there before the pass outlasts it.
        bool bHeldHere = pTime && pTime->GetTime() && pTime->GetTime()->GetState() != IKTime::eHeld;
        if (bHeldHere)
        {
            pTime->SystemPause();
        }
        // The resolve function runs outside the lock: it may signal or resolve
        // events itself, this one included, which is then freed already.
        if (first.m_pfResolve && first.m_pfResolve(first.m_pUser, first.m_u32Key, first.m_pData))
        {
            KLockMutex(m_oMutex);
            Release(first.m_pRecord, first.m_u32Key);
            KUnlockMutex(m_oMutex);
        }
        else if (pLoop)
        {
            pLoop->ModalLoop();
        }
        // The head is read anew after each attempt, so an event of higher priority that arrived
        // meanwhile is taken first, and an unresolved one is asked again.
        first = ReadFirst();
        if (bHeldHere)
        {
            pTime->SystemResume();
        }
    }
}

void CKTrcManager::TrcResolvedExternaly(uint32_t a_u32Key)
{
    if (a_u32Key == c_u32FreeKey)
    {
        return;
    }
    KLockMutex(m_oMutex);
    for (SRecord* p = m_pPending; p; p = p->m_pNext)
    {
        if (p->m_u32Key == a_u32Key)
        {
            Release(p, a_u32Key);
            // Release has relinked p into the free list, so going on from p would walk the wrong
            // list.
            break;
        }
    }
    KUnlockMutex(m_oMutex);
}

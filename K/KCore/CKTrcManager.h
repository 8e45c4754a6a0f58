// Platform-requirement events: conditions under which the game must stop and
// show a message until they are resolved. At most five pend at once, by
// descending priority; while one is valid the game loop runs only modal
// frames. A worker thread that signals one waits until the main thread
// resolves it. The lists are guarded by the manager's mutex.
#pragma once

#include <cstdint>

#include "Common/Kernel/qMutex.h"

class CKTrcManager
{
public:
    using ResolveFunc = bool (*)(void* a_pUser, uint32_t a_u32Key, void* a_pData);  // true: resolved
    static constexpr uint32_t c_u32FreeKey = 0xFFFFFFFF;
    static constexpr int c_iRecordCount = 5;

    struct SRecord
    {
        SRecord* m_pNext = nullptr;
        uint32_t m_u32Priority = 0;  // a u8 value
        uint32_t m_u32Key = c_u32FreeKey;
        void* m_pUser = nullptr;
        ResolveFunc m_pfResolve = nullptr;
        void* m_pData = nullptr;
        qCSemaphore m_oSemaphore;
        bool m_bThreadWaiting = false;  // a worker waits on the semaphore until the event is resolved
    };

    CKTrcManager();
    ~CKTrcManager();
    CKTrcManager(CKTrcManager const&) = delete;
    CKTrcManager& operator=(CKTrcManager const&) = delete;

    void SignalTrc(uint32_t a_u32Key, uint8_t a_u8Priority, void* a_pUser, ResolveFunc a_pfResolve, void* a_pData);
    bool IsValidTrcDeclared();
    void CheckTrcCompletion();  // main thread: modal frames until every pending event is resolved
    void TrcResolvedExternaly(uint32_t a_u32Key);
    uint32_t GetFirstPendingKey();  // c_u32FreeKey when none pends
    void EnableEvents() { m_u8EnableA = 1, m_u8EnableB = 1; }
    void DisableEvents() { m_u8EnableA = 0; }

    SRecord* m_pFree = nullptr;
    SRecord* m_pPending = nullptr;
    SRecord m_aRecords[c_iRecordCount];
    uint8_t m_u8EnableA = 0;  // events are acted upon
    uint8_t m_u8EnableB = 0;  // so are those with keys 200 to 204
    qCMutex m_oMutex;

private:
    // What the main thread needs of the first pending event, read under the mutex.
    struct SFirst
    {
        SRecord* m_pRecord = nullptr;
        uint32_t m_u32Key = c_u32FreeKey;
        void* m_pUser = nullptr;
        ResolveFunc m_pfResolve = nullptr;
        void* m_pData = nullptr;
    };

    static bool IsGated(uint32_t a_u32Key) { return a_u32Key >= 200 && a_u32Key <= 204; }
    bool IsActedUpon(uint32_t a_u32Key) const { return m_u8EnableA && (!IsGated(a_u32Key) || m_u8EnableB); }
    SFirst ReadFirst();
    // Under the mutex: when the record still pends under that key, out of the
    // pending list, freed and its waiter woken; false when it was already resolved.
    bool Release(SRecord* a_pRecord, uint32_t a_u32Key);
};

// A level (12, 5) and its sectors (12, 4). Sector 0 is the common sector,
// loaded with the level file; every other sector n lives in stream
// first + n - 1 of the level, and at most one of them is loaded. Each frame
// the current sector's airlocks choose the sector the leading hero calls
// for; its stream loads on the loading thread, whose end step (under the
// level's mutex) only writes the sector numbers and fires the end trigger,
// and the main thread's next Update attaches the sector and announces it.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "Common/Kernel/qMutex.h"
#include "K/KBasic/CGuid.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKBaseClass.h"

class CKBeaconKluster;
class CKMeshKluster;
class CKSas;

class CKSector : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 4;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 268
    static constexpr unsigned c_uRootIdent = KMakeIdent(11, 2);                  // the scene graph's sector root, 139
    enum EFlags : uint16_t
    {
        eFlagLoaded = 1,
        eFlagStarted = 2,    // set by the level's Start until first announced
        eFlagRestarted = 4,  // set by Restart for sectors announced since Start, until announced again
    };

    ~CKSector() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // 0x1200 change, 0x1201 wait
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Any type: triggers, root, number, flags, airlocks (each of its class),
    // a reference, both kluster heads, box, a reference.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 1; }
    // Accessor 5: whether the sector is loaded (bool).
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override
    {
        CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
        if (!pInfo || pInfo->m_u32AccessorId != 5)
        {
            return 1;
        }
        pInfo->Offer<&CKSector::IsLoadedAccessor>();
        return 0;
    }
    virtual void PreSectorLoaded(int a_iSector);   // this sector's: to its mesh klusters
    virtual void SectorLoaded(int) {}
    virtual void SectorUnload(int) {}
    virtual void PostSectorUnload(int a_iSector);  // this sector's: to its mesh klusters

    void Update(IKTime* a_pTime);  // each mesh kluster in list order
    int GetNextSectorToLoad(CVector3 const& a_vPosition) const;  // the last airlock first; -2 for none
    void SetLoaded(bool a_bLoaded);
    // The sector's detectors: the first of its two references that is a
    // sector detector, else null.
    CKSectorDetector* GetSectorDetector() const
    {
        for (IKSerializable* pRef : {m_pSectorRef0, m_pSectorRef1})
        {
            if (pRef && pRef->IsKindOfClass(CKSectorDetector::c_uIdent))
            {
                return static_cast<CKSectorDetector*>(pRef);
            }
        }
        return nullptr;
    }
    bool IsLoadedAccessor(unsigned int) const { return (m_ui16Flags & eFlagLoaded) != 0; }
    void AttachMeshKulster(CKMeshKluster* a_pKluster);  // first in the list
    void DetachMeshKluster(CKMeshKluster* a_pKluster);
    void AttachBeaconKulster(CKBeaconKluster* a_pKluster);
    void DetachBeaconKluster(CKBeaconKluster* a_pKluster);

    uint16_t m_ui16Number = 0xFFFF;
    uint16_t m_ui16Flags = eFlagStarted;
    IKSerializable* m_pSectorRoot = nullptr;  // a CSGSectorRoot of the scene graph
    IKSerializable* m_pSectorRef0 = nullptr;
    CKSas** m_ppSas = nullptr;
    uint32_t m_ui32NbSas = 0;
    float m_afBox[6] = {0, 0, 0, 0, 0, 0};
    CKMeshKluster* m_pMeshKlusters = nullptr;
    CKBeaconKluster* m_pBeaconKlusters = nullptr;
    IKSerializable* m_pSectorRef1 = nullptr;
    CTriggerStarter m_oStartLoadingTrigger;
    CTriggerStarter m_oEndLoadingTrigger;
};

class CKLevel : public IKUpdatable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 5;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 332
    static constexpr int32_t c_i32NoSector = -2;
    static constexpr uint32_t c_u32WaitEvent = 203;  // the requirement event of WaitForSectorLoaded

    CKLevel();
    ~CKLevel() override;  // waits for a load of its own that still runs

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKUpdatable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the sectors and the common sector root
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    bool FindNonRecreableInstances(unsigned, unsigned, unsigned, IKSerializable**&) override { return false; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0 only. 0, level as it was, for no sector, an entry beyond them, a
    // sector whose stream falls outside 0-126 or a reference that is no sector.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // sector 0 is loaded
    unsigned GetSerializationFlags() const override { return 0; }
    CGuid const* GetGuid() const override { return &m_oGuid; }
    void Start() override;
    void Restart() override;
    void Stop() override;  // waits for a running load and its thread
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    void PreSectorLoaded(int a_iSector) override;
    void SectorLoaded(int a_iSector) override;
    void SectorUnload(int a_iSector) override;
    void PostSectorUnload(int a_iSector) override;

    // Main thread. A sector outside the level is ignored, and no stream
    // outside the level is ever asked for.
    int ChangeSector(int a_iSector, bool a_bNow);
    int LoadSector(unsigned int a_uSector, bool a_bNow);
    int UnloadCurrentSector();
    int LoadInitialSector(int a_iSector);  // -2: the entry sector; read on the calling thread
    int WaitForSectorLoaded(int a_iSector);
    int GetNumEntrySector() const { return m_i32EntrySector; }
    CKSector* GetNextLoadedSectorReverse(CKSector* a_pPrevious) const;
    CKSector* GetSector(int a_iSector) const;  // null outside the level
    void AttachSector(unsigned int a_uSector);
    void DetachSector(unsigned int a_uSector);
    void AttachAllSectors();  // sectors 1 to n - 1
    void DetachAllSectors();
    void WarnSectorLoaded(int a_iSector) const;
    void WarnSectorUnload(int a_iSector) const;
    void TestAllSas(CVector3 const& a_vPosition);

    CKSector** m_vpSectors = nullptr;
    qCMutex m_oMutex;  // the sector state below, between the main and the loading thread
    uint32_t m_ui32LevelData0 = 0;
    uint32_t m_ui32NbSectors = 0;
    std::atomic<int32_t> m_i32CurrentSector{0};
    int32_t m_i32EntrySector = 0;
    std::atomic<int32_t> m_i32LoadingSector{c_i32NoSector};
    std::atomic<int32_t> m_i32UnloadingSector{c_i32NoSector};
    std::atomic<int32_t> m_i32WantedSector{c_i32NoSector};
    int8_t m_i8FirstStream = 0;
    bool m_bSectorReady = false;  // under the mutex
    bool m_bAttachCommon = false;
    uint8_t m_ui8ChangeFlags = 0;  // bits 0 and 1: the loaded sectors may have changed this frame
    uint32_t m_ui32LevelData1 = 0;
    CGuid m_oGuid;
    // A load started here has signalled, or will signal, the loading
    // manager's stream semaphore once: the main thread takes that signal
    // exactly once, whether the load succeeded, failed or was broken off.
    bool m_bEndSignalPending = false;

private:
    bool IsStreamed(int a_iSector) const { return a_iSector > 0 && GetSector(a_iSector) != nullptr; }
    int StreamOf(int a_iSector) const { return m_i8FirstStream + a_iSector - 1; }
    void AnnounceLoaded(int a_iSector);  // the game loop's events and the flag step
    void TakeEndSignal(bool a_bWait);    // a_bWait false: only once the load has ended
    void AttachRoot(CKSector* a_pSector, bool a_bAttach) const;
    friend void StreamEndLoadingCallback(void* a_pLevel, char a_cStream, bool a_bLoaded);
};

// The end callback of the level's stream loads: under the level's mutex, on
// the loading thread for asynchronous loads.
void StreamEndLoadingCallback(void* a_pLevel, char a_cStream, bool a_bLoaded);
// Whether the level's current sector is the one waited for.
bool StreamEndLoadingTrcRetryFunc(void* a_pLevel, uint32_t a_u32Key, void* a_pSector);

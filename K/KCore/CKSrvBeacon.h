// The beacon service, declared beside the core so that tests and the service
// library share one class; the core itself sees only CKBeaconSet.h.
#pragma once

#include <cstdint>

#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/IKModule.h"

class CKBeaconKluster;
struct CVector3;

// The beacon service, service (1, 11): the beacon kinds (bundles) with their
// owners, and per level sector the klusters, the arenas the sector's sets
// come from and the persistent bits. Its operations are defined by the
// KServiceBeacon library, which a program that creates it links. Main thread,
// except the hand-outs while a sector loads.
class CKSrvBeacon : public IKService, public IKSrvBeaconSets
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 11;
    static constexpr uint8_t c_u8NoKind = 0xFF;
    enum EIteratorFlags : uint32_t
    {
        eIterCull = 1,
        eIterSort = 2,
        eIterKeepRejected = 4,
        eIterSortRejected = 8,
    };

    struct CKBeaconBundle
    {
        uint8_t m_au8Bytes[6] = {0, 0, 0xFF, 0, 0, 0};  // 2: kind slot, 3: kind, 4: persistent
        IKBaseClass* m_pOwner = nullptr;
        uint8_t Slot() const { return m_au8Bytes[2]; }
        uint8_t Kind() const { return m_au8Bytes[3]; }
        bool Persistent() const { return m_au8Bytes[4] != 0; }
    };
    struct CKBeaconSector
    {
        CKBeaconKluster** m_ppKlusters = nullptr;
        uint32_t m_u32NbKlusters = 0;
        CKBeaconSet* m_pSetBase = nullptr;
        CKBeaconSet* m_pSetCursor = nullptr;
        uint8_t* m_pBeaconBase = nullptr;
        uint8_t* m_pBeaconCursor = nullptr;
        char* m_pSlotBase = nullptr;
        char* m_pSlotCursor = nullptr;
        uint32_t m_u32NbSets = 0;
        uint32_t m_u32BeaconBytes = 0;
        uint32_t m_u32SlotBytes = 0;
        uint8_t* m_pLiveBits = nullptr;
        uint32_t m_u32NbLiveBits = 0;
        uint8_t* m_pSavedBits = nullptr;
        uint32_t m_u32NbSavedBits = 0;
        uint32_t m_u32NbStoredBits = 0;  // live bits in the level file
    };

    CKSrvBeacon();   // published in g_pSrvBeacon and the yellow pages
    ~CKSrvBeacon() override { Unpublish(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKService::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { DoDestroy(); }  // bundles and every beacon sector
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x1001 reads layouts 5 and 39 (beacon size 8 at least) and answers 0;
    // any other message or layout answers 1.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        return DoMessageProc(a_u16Message, a_pData);
    }
    int RecursiveRegistration(ESerializationType a_eType) override  // the memory-card pass only
    {
        return DoRecursiveRegistration(a_eType);
    }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override { return DoSave(a_pFile, a_eType); }
    // Level pass: cycle, bundles, sectors last to first (their count must be
    // the level's). Memory-card pass: every level sector's saved bits.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override { return DoLoad(a_pFile, a_eType); }
    int PostLoad(ESerializationType) override { return 1; }
    void Start() override { DoStart(); }
    void Restart() override { DoRestart(); }
    void Stop() override { DoStop(); }  // every saved bit array freed
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override { DoUpdate(); }  // the next turn
    void SectorLoaded(int a_iSector) override { DoSectorLoaded(a_iSector); }
    void SectorUnload(int a_iSector) override { DoSectorUnload(a_iSector); }
    int InitializeService() override { return 1; }
    void DestroyService() override {}

    // a_uParam sets and a_uSlots index bytes for a kluster; nulls when there is no room.
    void AllocateSectorBeaconSets(CKBeaconSet*& a_rpSets, unsigned a_uParam, char*& a_rpIndex,
                                  unsigned a_uSlots) override
    {
        DoAllocateSectorBeaconSets(a_rpSets, a_uParam, a_rpIndex, a_uSlots);
    }
    void FreeSectorBeaconSets(CKBeaconSet*, unsigned a_uParam, char*, unsigned a_uSlots) override
    {
        DoFreeSectorBeaconSets(a_uParam, a_uSlots);
    }
    // Beacon bytes of the loading sector; null when there is no room.
    uint8_t* AllocateBeaconSetBeacons(uint64_t a_u64Bytes) override { return DoAllocateBeaconSetBeacons(a_u64Bytes); }
    // Whether a set's persistent bits lie within the loading sector's live bits.
    bool BeaconBitsFit(uint32_t a_u32FirstBit, uint64_t a_u64Count) override
    {
        return DoBeaconBitsFit(a_u32FirstBit, a_u64Count);
    }
    // A beacon by its four byte indices (sector, kluster entry, slot, beacon
    // within the set): its position, three i16 in tenths of a unit; false and
    // the output unchanged when there is no such beacon.
    bool GetBeaconPosition(uint8_t const (&a_au8Indices)[4], int16_t (&a_ai16Position)[3]) override
    {
        return DoGetBeaconPosition(a_au8Indices, a_ai16Position);
    }
    // The same beacon's first eight record bytes (position, then what its
    // kind keeps: a marker's heading at byte 6); bytes past the record's size
    // read 0. False and the output unchanged when there is no such beacon.
    bool GetBeaconRecord(uint8_t const (&a_au8Indices)[4], uint8_t (&a_au8Record)[8]);

    // The kind's sets of the loaded sectors, accepted (culled against the
    // camera with eIterCull) and sorted nearest first with eIterSort; the
    // rejected list, kept with eIterKeepRejected, goes to a_ppRejected.
    CKBeaconSet* GetBeaconKlusterIterator(uint8_t a_u8Kind, uint32_t a_u32Flags, CKBeaconSet** a_ppRejected = nullptr,
                                          CVector3 const* a_pPoint = nullptr);
    CKBeaconSet* GetBeaconKlusterIteratorForSector(uint8_t a_u8Kind, int a_iSector);  // reverse kluster order
    static CKBeaconSet* GetNextBeaconSet(CKBeaconSet*& a_rpIterator);
    void StoreMCPersistentDatas(int a_iSector);
    void ReStoreMCPersistentDatas(int a_iSector);

    CKBeaconBundle* m_pBundles = nullptr;
    uint32_t m_u32BundleCapacity = 0;
    uint32_t m_u32NbBundles = 0;
    CKBeaconSector* m_pSectors = nullptr;
    uint32_t m_u32NbSectors = 0;
    uint8_t m_u8Turn = 0;
    uint8_t m_u8TurnKind = c_u8NoKind;
    uint8_t m_u8CycleLength = 0;

private:
    // The virtuals' bodies. Every virtual is defined in the class so that no
    // function of the core's objects names this library's vtable: the core
    // calls the service only through the yellow pages' pointer.
    void Unpublish();
    void DoDestroy();
    unsigned DoMessageProc(unsigned short a_u16Message, void* a_pData);
    int DoRecursiveRegistration(ESerializationType a_eType);
    int DoSave(IKFile* a_pFile, ESerializationType a_eType);
    int DoLoad(IKFile* a_pFile, ESerializationType a_eType);
    void DoStart();
    void DoRestart();
    void DoStop();
    void DoUpdate();
    void DoSectorLoaded(int a_iSector);
    void DoSectorUnload(int a_iSector);
    void DoAllocateSectorBeaconSets(CKBeaconSet*& a_rpSets, unsigned a_uParam, char*& a_rpIndex, unsigned a_uSlots);
    void DoFreeSectorBeaconSets(unsigned a_uParam, unsigned a_uSlots);
    uint8_t* DoAllocateBeaconSetBeacons(uint64_t a_u64Bytes);
    bool DoBeaconBitsFit(uint32_t a_u32FirstBit, uint64_t a_u64Count);
    bool DoGetBeaconPosition(uint8_t const (&a_au8Indices)[4], int16_t (&a_ai16Position)[3]);
    CKBeaconBundle const* FindBundle(uint8_t a_u8Kind) const;  // the last of the kind
    CKBeaconSector* LoadingSector(bool a_bUnloading) const;
    void SendToOwners(uint16_t a_u16Message, int a_iSector) const;
    // Persistent bits from live to saved (a_bStore) or back, in bundle and set order.
    void CopyPersistentBits(int a_iSector, bool a_bStore);
    void FreeSector(CKBeaconSector& a_rSector);
};

extern CKSrvBeacon* g_pSrvBeacon;

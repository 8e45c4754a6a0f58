// The ".KWN" malformed-input harness's rows for the beacons: the beacon
// service's level record, beacon sets inside a kluster of a loading sector
// (the service and owners reading the beacons, one owner that answers 1),
// memory-card beacon records, and the marker beacon.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include "K/KCore/CKSrvBeacon.h"
#include "K/KServices/KServiceBeacon/Markers/CKMarkerBeacon.h"

namespace kwnmalformed
{
// An owner of beacons that reads nothing and does not handle the read.
class CKwnBeaconRefuser : public TKTestClass<12, 906, IKSerializable>
{
};

// A level of two sectors, both loaded, with a beacon service of its own in
// the pages; the world's level and beacon double come back at the end.
struct SKwnBeacons
{
    explicit SKwnBeacons(CKwnWorld& a_W)
        : m_W(a_W), m_Table({&m_aKlusters[0], &m_aKlusters[1], m_pService.get(), &m_Refuser})
    {
        m_Level.m_vpSectors = static_cast<CKSector**>(std::calloc(2, sizeof(CKSector*)));
        for (uint16_t i = 0; i < 2; ++i)
        {
            m_aSectors[i].m_ui16Number = i;
            m_aSectors[i].m_ui16Flags = CKSector::eFlagLoaded;
            m_Level.m_vpSectors[i] = &m_aSectors[i];
        }
        m_Level.m_ui32NbSectors = 2;
        m_Level.m_i32CurrentSector = 1;
        m_W.m_World.m_pPages->SetCurrentLevel(&m_Level);
        kwn::KSetBeaconService(m_W.m_World.m_pPages, m_pService.get());
    }
    ~SKwnBeacons()
    {
        m_Level.m_i32UnloadingSector = 1;
        for (CKBeaconKluster& k : m_aKlusters)
        {
            k.Destroy();
        }
        m_pService.reset();
        m_Level.Destroy();
        m_W.m_World.m_pPages->SetCurrentLevel(&m_W.m_Level);
        kwn::KSetBeaconService(m_W.m_World.m_pPages, &m_W.m_Beacons);
    }
    SKwnBeacons(SKwnBeacons const&) = delete;
    SKwnBeacons& operator=(SKwnBeacons const&) = delete;

    // Two kinds (slot 0 the service's, slot 1 persistent); sector 1 with room
    // for 4 sets, 64 beacon bytes, 8 slot bytes and 16 bits, and both klusters.
    bool WriteService(IKFile* a_pFile, uint32_t a_u32Bundles = 2, uint32_t a_u32Sectors = 2,
                      uint32_t a_u32Bits = 16) const
    {
        uint8_t const u8Cycle = 3;
        bool bOk = a_pFile->Write(&u8Cycle, 1) == 1 && a_pFile->Write(&a_u32Bundles, 4) == 4;
        for (uint32_t i = 0; i < a_u32Bundles && i < 2; ++i)
        {
            uint8_t const au8[6] = {0, 0, uint8_t(i), uint8_t(7 + i), uint8_t(i), 0};
            bOk = bOk && a_pFile->Write(au8, 6) == 6 && KWriteReference(a_pFile, m_pService.get());
        }
        bOk = bOk && a_pFile->Write(&a_u32Sectors, 4) == 4;
        for (uint32_t i = a_u32Sectors; i-- > 0;)
        {
            uint32_t const au32[4] = {i == 1 ? 4u : 0u, i == 1 ? 64u : 0u, i == 1 ? 8u : 0u, i == 1 ? a_u32Bits : 0u};
            uint8_t const au8Bits[2] = {0xA5, 0x0F};
            uint32_t const u32Klusters = i == 1 ? 2 : 0;
            IKSerializable* apKlusters[2] = {const_cast<CKBeaconKluster*>(&m_aKlusters[0]),
                                             const_cast<CKBeaconKluster*>(&m_aKlusters[1])};
            bOk = bOk && a_pFile->Write(au32, 16) == 16 && (au32[3] == 0 || a_pFile->Write(au8Bits, 2) == 2) &&
                  a_pFile->Write(&u32Klusters, 4) == 4 && KWriteReferences(a_pFile, apKlusters, u32Klusters);
        }
        return bOk;
    }
    // The service's own record, read with the table's handles.
    bool LoadService()
    {
        Bytes const bytes = KwnWrittenWithHandles(m_Table, [this](IKFile* f) { return WriteService(f); });
        CKTestMemFile file(bytes, &m_Table);
        return m_pService->Load(&file, eSerializationLevel) == 1;
    }

    CKwnWorld& m_W;
    CKLevel m_Level;
    CKSector m_aSectors[2];
    CKBeaconKluster m_aKlusters[2];
    std::unique_ptr<CKSrvBeacon> m_pService = std::make_unique<CKSrvBeacon>();
    CKwnBeaconRefuser m_Refuser;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> BeaconServiceSeeds(CKwnWorld& a_W)
{
    SKwnBeacons b(a_W);
    return {KwnWrittenWithHandles(b.m_Table, [&](IKFile* f) { return b.WriteService(f); }),
            KwnWrittenWithHandles(b.m_Table, [&](IKFile* f) { return b.WriteService(f, 0, 2, 0); })};
}

inline int ReadBeaconService(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBeacons b(a_W);
    return KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return b.m_pService->Load(f, eSerializationLevel); }, &b.m_Table);
}

// A kluster of sector 1 whose slots hold sets: layout 39 and 5 read by the
// service, and a first bit, beacon size and owner as given.
inline bool WriteBeaconKluster(IKFile* a_pFile, IKSerializable* a_pOwner, uint8_t a_u8Size, uint8_t a_u8Layout,
                               uint16_t a_u16FirstBit)
{
    float const afSphere[5] = {1, 2, 3, 4, 0};
    uint16_t const au16[2] = {2, 2};
    bool bOk = KWriteReference(a_pFile, nullptr) && a_pFile->Write(afSphere, 20) == 20 && a_pFile->Write(au16, 4) == 4;
    for (int i = 0; i < 2; ++i)
    {
        uint8_t const u8Present = 1;
        uint32_t const u32Count = 2;
        uint8_t const au8[6] = {a_u8Size, 3, uint8_t(i == 0 ? 39 : a_u8Layout), 1, 0, 2};
        uint32_t const u32Skipped = 0;
        int16_t const ai16Beacons[8] = {10, 20, 30, 1, -10, -20, -30, 2};
        bOk = bOk && a_pFile->Write(&u8Present, 1) == 1 && a_pFile->Write(&u32Count, 4) == 4 &&
              a_pFile->Write(au8, 6) == 6 && a_pFile->Write(&a_u16FirstBit, 2) == 2 &&
              KWriteReference(a_pFile, a_pOwner) && a_pFile->Write(&u32Skipped, 4) == 4 &&
              a_pFile->Write(ai16Beacons, 16) == 16;
    }
    return bOk;
}

inline std::vector<Bytes> BeaconSetSeeds(CKwnWorld& a_W)
{
    SKwnBeacons b(a_W);
    auto kluster = [&](IKSerializable* a_pOwner, uint8_t a_u8Size, uint8_t a_u8Layout, uint16_t a_u16First) {
        return KwnWrittenWithHandles(
            b.m_Table, [&](IKFile* f) { return WriteBeaconKluster(f, a_pOwner, a_u8Size, a_u8Layout, a_u16First); });
    };
    // The mutations reach sizes 0 and 7, first bits past the bits and the
    // refusing owner (handle 4) from these.
    return {kluster(b.m_pService.get(), 8, 5, 0), kluster(b.m_pService.get(), 8, 39, 10),
            kluster(b.m_pService.get(), 9, 5, 4)};
}

inline int ReadBeaconSets(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBeacons b(a_W);
    if (!b.LoadService())
    {
        return 0;
    }
    CKBeaconKluster kluster;
    b.m_Level.m_i32LoadingSector = 1;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return kluster.Load(f, eSerializationLevel) == 1 ? kluster.PostLoad(eSerializationLevel) : 0; },
        &b.m_Table);
    b.m_Level.m_i32LoadingSector = CKLevel::c_i32NoSector;
    b.m_Level.m_i32UnloadingSector = 1;
    kluster.Destroy();
    return iResult;
}

inline std::vector<Bytes> BeaconMemoryCardSeeds(CKwnWorld&)
{
    return {Bytes{0, 1, 10, 0, 0, 0, 0xF4, 0x01}, Bytes{2, 1, 10, 0, 0, 0, 0xF4, 0x01},
            Bytes{0, 1, 17, 0, 0, 0, 0xFF, 0xFF, 0xFF}, Bytes{1, 4, 0, 0, 0, 0x0A, 0}};
}

inline int ReadBeaconMemoryCard(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBeacons b(a_W);
    if (!b.LoadService())
    {
        return 0;
    }
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return b.m_pService->Load(f, eSerializationActivePlayer); });
    b.m_pService->ReStoreMCPersistentDatas(0);
    b.m_pService->ReStoreMCPersistentDatas(1);
    return iResult;
}

inline std::vector<Bytes> MarkerBeaconSeeds(CKwnWorld&)
{
    float const afData[7] = {1, 2, 3, 0, 0, 0, 1};
    Bytes bytes(28);
    std::memcpy(bytes.data(), afData, 28);
    return {bytes};
}

inline int ReadMarkerBeacon(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKMarkerBeacon marker;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return marker.Load(f, eSerializationLevel); });
}
}  // namespace kwnmalformed

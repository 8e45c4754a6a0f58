// A beacon service built in memory for the beacon-placed objects' tests:
// klusters of one set each, for one beacon kind (a_uSets klusters in sector 0,
// the kind in slot 1) or for several kinds, each in its own slot and sector,
// with a_uBeacons records of a_u8Stride bytes and a_u8Bits dynamic bits per
// beacon in the sector's live bits. Sets chain in the order a test gives
// (nearest first), or the service's own iterators walk them over a level
// whose sectors SBeaconLevel marks loaded. Tests, benchmarks and the ".KWN"
// harness only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KBeaconBits.h"

namespace kmeca
{
// One kind's sets: all in one sector, one set per kluster.
struct SBeaconKind
{
    uint8_t m_u8Kind = 0;
    unsigned m_uSets = 1;
    unsigned m_uBeacons = 1;
    uint8_t m_u8Bits = 8;
    uint8_t m_u8Stride = 8;
    uint8_t m_u8Sector = 0;
};

struct SBeaconWorld
{
    static constexpr uint8_t c_u8Slot = 1;  // the first kind's

    SBeaconWorld(uint8_t a_u8Kind, unsigned a_uSets, unsigned a_uBeacons, uint8_t a_u8Bits = 8,
                 uint8_t a_u8Stride = 8)
        : SBeaconWorld(std::vector<SBeaconKind>{{a_u8Kind, a_uSets, a_uBeacons, a_u8Bits, a_u8Stride, 0}})
    {
    }
    // Sets numbered entry after entry; the i-th kind named in slot 1 + i.
    explicit SBeaconWorld(std::vector<SBeaconKind> const& a_Kinds)
    {
        unsigned uSets = 0;
        size_t uBytes = 0;
        uint8_t u8Sectors = 1;
        for (SBeaconKind const& k : a_Kinds)
        {
            uSets += k.m_uSets;
            uBytes += size_t(k.m_uSets) * k.m_uBeacons * k.m_u8Stride;
            u8Sectors = k.m_u8Sector >= u8Sectors ? uint8_t(k.m_u8Sector + 1) : u8Sectors;
        }
        m_uBeacons = a_Kinds.empty() ? 0 : a_Kinds[0].m_uBeacons;
        m_Klusters.resize(uSets);
        m_Sets.resize(uSets);
        m_SetKluster.resize(uSets);
        m_SetSector.resize(uSets);
        m_SetSlot.resize(uSets);
        m_Beacons.assign(uBytes, 0);
        m_aSectors.resize(u8Sectors);
        m_SectorKlusters.resize(u8Sectors);
        m_SectorBits.resize(u8Sectors);
        // A kind given again (in another sector) keeps its first slot and bundle.
        std::vector<uint8_t> kinds;
        for (SBeaconKind const& k : a_Kinds)
        {
            if (std::find(kinds.begin(), kinds.end(), k.m_u8Kind) == kinds.end())
            {
                kinds.push_back(k.m_u8Kind);
            }
        }
        size_t const uSlots = kinds.size() + 1;
        m_Index.assign(kinds.size() * uSlots, char(CKBeaconKluster::c_u8EmptySlot));
        m_aBundles.resize(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            m_aBundles[i].m_au8Bytes[2] = uint8_t(1 + i);
            m_aBundles[i].m_au8Bytes[3] = kinds[i];
            m_Index[i * uSlots + 1 + i] = 0;
        }
        std::vector<uint32_t> sectorBits(u8Sectors, 0);
        unsigned s = 0;
        size_t uAt = 0;
        for (SBeaconKind const& k : a_Kinds)
        {
            size_t const i = size_t(std::find(kinds.begin(), kinds.end(), k.m_u8Kind) - kinds.begin());
            uint8_t const u8Slot = uint8_t(1 + i);
            for (unsigned j = 0; j < k.m_uSets; ++j, ++s)
            {
                CKBeaconSet& set = m_Sets[s];
                set.m_pBeacons = m_Beacons.data() + uAt;
                uAt += size_t(k.m_uBeacons) * k.m_u8Stride;
                set.m_u32NbBeacons = k.m_uBeacons;
                set.m_u8BeaconSize = k.m_u8Stride;
                set.m_u8BitsPerBeacon = k.m_u8Bits;
                set.m_u16FirstBit = uint16_t(sectorBits[k.m_u8Sector]);
                sectorBits[k.m_u8Sector] += k.m_uBeacons * k.m_u8Bits;
                CKBeaconKluster& kluster = m_Klusters[s];
                kluster.m_pBeaconSets = &set;
                kluster.m_pSetIndex = &m_Index[i * uSlots];
                kluster.m_ui16NbSetSlots = uint16_t(uSlots);
                kluster.m_ui16SetParam = 1;
                m_SetKluster[s] = uint8_t(m_SectorKlusters[k.m_u8Sector].size());
                m_SetSector[s] = k.m_u8Sector;
                m_SetSlot[s] = u8Slot;
                m_SectorKlusters[k.m_u8Sector].push_back(&kluster);
            }
        }
        for (uint8_t u = 0; u < u8Sectors; ++u)
        {
            m_SectorBits[u].assign((sectorBits[u] + 7) / 8 + 1, 0);
            m_aSectors[u].m_ppKlusters = m_SectorKlusters[u].data();
            m_aSectors[u].m_u32NbKlusters = uint32_t(m_SectorKlusters[u].size());
            m_aSectors[u].m_pLiveBits = m_SectorBits[u].data();
            m_aSectors[u].m_u32NbLiveBits = sectorBits[u];
        }
        m_Service.m_pBundles = m_aBundles.data();
        m_Service.m_u32NbBundles = uint32_t(m_aBundles.size());
        m_Service.m_pSectors = m_aSectors.data();
        m_Service.m_u32NbSectors = u8Sectors;
    }
    ~SBeaconWorld()
    {
        for (CKBeaconKluster& kluster : m_Klusters)
        {
            kluster.m_pBeaconSets = nullptr;
            kluster.m_pSetIndex = nullptr;
        }
        m_Service.m_pBundles = nullptr;
        m_Service.m_u32NbBundles = 0;
        m_Service.m_pSectors = nullptr;
        m_Service.m_u32NbSectors = 0;
    }
    SBeaconWorld(SBeaconWorld const&) = delete;
    SBeaconWorld& operator=(SBeaconWorld const&) = delete;

    // The first kind's: sector 0, kluster (set) s, slot 1, beacon b.
    static uint32_t Accessor(unsigned a_uSet, unsigned a_uBeacon)
    {
        return uint32_t(a_uBeacon) << 24 | uint32_t(c_u8Slot) << 16 | uint32_t(a_uSet) << 8;
    }
    // Any set's beacon: its sector, its kluster there, its kind's slot.
    uint32_t AccessorOf(unsigned a_uSet, unsigned a_uBeacon) const
    {
        return uint32_t(a_uBeacon) << 24 | uint32_t(m_SetSlot[a_uSet]) << 16 | uint32_t(m_SetKluster[a_uSet]) << 8 |
               m_SetSector[a_uSet];
    }
    uint8_t* Record(unsigned a_uSet, unsigned a_uBeacon)
    {
        return m_Sets[a_uSet].m_pBeacons + size_t(a_uBeacon) * m_Sets[a_uSet].m_u8BeaconSize;
    }
    // The record's position in tenths and its last two bytes.
    void SetRecord(unsigned a_uSet, unsigned a_uBeacon, int16_t a_i16X, int16_t a_i16Y, int16_t a_i16Z,
                   uint16_t a_u16Tail)
    {
        int16_t const ai16[3] = {a_i16X, a_i16Y, a_i16Z};
        std::memcpy(Record(a_uSet, a_uBeacon), ai16, 6);
        std::memcpy(Record(a_uSet, a_uBeacon) + 6, &a_u16Tail, 2);
    }
    uint32_t Bits(unsigned a_uSet, unsigned a_uBeacon, uint32_t a_u32From, uint32_t a_u32Count) const
    {
        uint32_t u32 = 0;
        kbeacon::GetBits(&m_Service, AccessorOf(a_uSet, a_uBeacon), a_u32From, a_u32Count, u32);
        return u32;
    }
    void SetBits(unsigned a_uSet, unsigned a_uBeacon, uint32_t a_u32From, uint32_t a_u32Count, uint32_t a_u32Value)
    {
        kbeacon::SetBits(&m_Service, AccessorOf(a_uSet, a_uBeacon), a_u32From, a_u32Count, a_u32Value);
    }
    // The sets by index, chained in that order.
    CKBeaconSet* Chain(std::vector<unsigned> const& a_Indices)
    {
        CKBeaconSet* pHead = nullptr;
        for (size_t i = a_Indices.size(); i-- > 0;)
        {
            m_Sets[a_Indices[i]].m_pNext = pHead;
            pHead = &m_Sets[a_Indices[i]];
        }
        return pHead;
    }
    // The set's kluster sphere, which the service culls and sorts by.
    void SetSphere(unsigned a_uSet, CVector3 const& a_vCentre, float a_fRadius)
    {
        float* const p = m_Klusters[a_uSet].m_oSphere;
        p[0] = a_vCentre.x;
        p[1] = a_vCentre.y;
        p[2] = a_vCentre.z;
        p[3] = a_fRadius;
    }

    CKSrvBeacon m_Service;  // published as the beacon service while it lives
    std::vector<CKSrvBeacon::CKBeaconBundle> m_aBundles;
    std::vector<CKSrvBeacon::CKBeaconSector> m_aSectors;
    std::deque<CKBeaconKluster> m_Klusters;
    std::vector<CKBeaconSet> m_Sets;
    std::vector<std::vector<CKBeaconKluster*>> m_SectorKlusters;
    std::vector<std::vector<uint8_t>> m_SectorBits;
    std::vector<char> m_Index;  // per kind: its slot 0, every other slot empty
    std::vector<uint8_t> m_SetKluster, m_SetSector, m_SetSlot;
    std::vector<uint8_t> m_Beacons;
    unsigned m_uBeacons;  // the first kind's beacons per set
};

// A level of a_uSectors sectors as the current level of the yellow pages,
// the given ones loaded: what the beacon service's iterators walk. Sector 0,
// the common one, is always walked.
struct SBeaconLevel
{
    SBeaconLevel(CKYellowPages* a_pPages, unsigned a_uSectors, std::vector<unsigned> const& a_Loaded = {0})
        : m_pPages(a_pPages), m_Sectors(a_uSectors)
    {
        m_Level.m_vpSectors = static_cast<CKSector**>(std::calloc(a_uSectors, sizeof(CKSector*)));
        for (unsigned i = 0; i < a_uSectors; ++i)
        {
            m_Sectors[i].m_ui16Number = uint16_t(i);
            m_Level.m_vpSectors[i] = &m_Sectors[i];
        }
        for (unsigned i : a_Loaded)
        {
            m_Sectors[i].m_ui16Flags |= CKSector::eFlagLoaded;
        }
        m_Level.m_ui32NbSectors = a_uSectors;
        m_pPages->SetCurrentLevel(&m_Level);
    }
    ~SBeaconLevel()
    {
        m_pPages->SetCurrentLevel(nullptr);
        std::free(m_Level.m_vpSectors);
        m_Level.m_vpSectors = nullptr;
        m_Level.m_ui32NbSectors = 0;
    }
    SBeaconLevel(SBeaconLevel const&) = delete;
    SBeaconLevel& operator=(SBeaconLevel const&) = delete;

    CKYellowPages* m_pPages;
    CKLevel m_Level;
    std::deque<CKSector> m_Sectors;
};
}  // namespace kmeca

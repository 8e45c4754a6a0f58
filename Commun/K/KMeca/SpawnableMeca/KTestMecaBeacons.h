// A beacon service built in memory for the beacon-placed objects' tests:
// one sector of a_uSets klusters, each holding one set of the kind in slot
// 1 with a_uBeacons records of a_u8Stride bytes and a_u8Bits dynamic bits per
// beacon in the sector's live bits. Sets chain in the order a test gives
// (nearest first). Tests, benchmarks and the ".KWN" harness only.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/KBeaconBits.h"

namespace kmeca
{
struct SBeaconWorld
{
    static constexpr uint8_t c_u8Slot = 1;

    SBeaconWorld(uint8_t a_u8Kind, unsigned a_uSets, unsigned a_uBeacons, uint8_t a_u8Bits = 8,
                 uint8_t a_u8Stride = 8)
        : m_Klusters(a_uSets), m_Sets(a_uSets), m_apKlusters(a_uSets), m_uBeacons(a_uBeacons)
    {
        m_aBundles[0].m_au8Bytes[2] = c_u8Slot;
        m_aBundles[0].m_au8Bytes[3] = a_u8Kind;
        m_Beacons.assign(size_t(a_uSets) * a_uBeacons * a_u8Stride, 0);
        uint32_t const u32Bits = a_uSets * a_uBeacons * a_u8Bits;
        m_Bits.assign((u32Bits + 7) / 8 + 1, 0);
        for (unsigned s = 0; s < a_uSets; ++s)
        {
            CKBeaconSet& set = m_Sets[s];
            set.m_pBeacons = m_Beacons.data() + size_t(s) * a_uBeacons * a_u8Stride;
            set.m_u32NbBeacons = a_uBeacons;
            set.m_u8BeaconSize = a_u8Stride;
            set.m_u8BitsPerBeacon = a_u8Bits;
            set.m_u16FirstBit = uint16_t(s * a_uBeacons * a_u8Bits);
            m_Klusters[s].m_pBeaconSets = &set;
            m_Klusters[s].m_pSetIndex = m_acIndex;
            m_Klusters[s].m_ui16NbSetSlots = 2;
            m_Klusters[s].m_ui16SetParam = 1;
            m_apKlusters[s] = &m_Klusters[s];
        }
        m_aSectors[0].m_ppKlusters = m_apKlusters.data();
        m_aSectors[0].m_u32NbKlusters = a_uSets;
        m_aSectors[0].m_pLiveBits = m_Bits.data();
        m_aSectors[0].m_u32NbLiveBits = u32Bits;
        m_Service.m_pBundles = m_aBundles;
        m_Service.m_u32NbBundles = 1;
        m_Service.m_pSectors = m_aSectors;
        m_Service.m_u32NbSectors = 1;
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

    // Sector 0, kluster (set) s, slot 1, beacon b.
    static uint32_t Accessor(unsigned a_uSet, unsigned a_uBeacon)
    {
        return uint32_t(a_uBeacon) << 24 | uint32_t(c_u8Slot) << 16 | uint32_t(a_uSet) << 8;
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
        kbeacon::GetBits(&m_Service, Accessor(a_uSet, a_uBeacon), a_u32From, a_u32Count, u32);
        return u32;
    }
    void SetBits(unsigned a_uSet, unsigned a_uBeacon, uint32_t a_u32From, uint32_t a_u32Count, uint32_t a_u32Value)
    {
        kbeacon::SetBits(&m_Service, Accessor(a_uSet, a_uBeacon), a_u32From, a_u32Count, a_u32Value);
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

    CKSrvBeacon m_Service;  // published as the beacon service while it lives
    CKSrvBeacon::CKBeaconBundle m_aBundles[1];
    CKSrvBeacon::CKBeaconSector m_aSectors[1];
    std::deque<CKBeaconKluster> m_Klusters;
    std::vector<CKBeaconSet> m_Sets;
    std::vector<CKBeaconKluster*> m_apKlusters;
    char m_acIndex[2] = {char(0xFF), 0};  // slot 0 empty, slot 1 the set
    std::vector<uint8_t> m_Beacons;
    std::vector<uint8_t> m_Bits;
    unsigned m_uBeacons;
};
}  // namespace kmeca

// A beacon named by its accessor, as the owners of beacon kinds reach it:
// the set a kluster's slot holds, the kind's slot, where a handed-out set
// sits, the beacon's record and the bits of its field in its sector's live
// bits (bit p is bit p mod 8 of byte p div 8). Every lookup checks the
// service's tables and answers null or false rather than read past them.
#pragma once

#include <cstdint>

#include "K/KCore/CKBeaconAccessor.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"

namespace kbeacon
{
// The set in a kluster's slot; null for an empty slot or one past the kluster's.
inline CKBeaconSet* KlusterSet(CKBeaconKluster const* a_pKluster, uint8_t a_u8Slot)
{
    if (!a_pKluster || !a_pKluster->m_pBeaconSets || !a_pKluster->m_pSetIndex ||
        a_u8Slot >= a_pKluster->m_ui16NbSetSlots)
    {
        return nullptr;
    }
    uint8_t const u8Entry = static_cast<uint8_t>(a_pKluster->m_pSetIndex[a_u8Slot]);
    return u8Entry != CKBeaconKluster::c_u8EmptySlot && u8Entry < a_pKluster->m_ui16SetParam
               ? &a_pKluster->m_pBeaconSets[u8Entry]
               : nullptr;
}

// The slot of the kind's bundle (the last of the kind), empty when none.
inline uint8_t KindSlot(CKSrvBeacon const* a_pService, uint8_t a_u8Kind)
{
    for (uint32_t i = a_pService && a_pService->m_pBundles ? a_pService->m_u32NbBundles : 0; i-- > 0;)
    {
        if (a_pService->m_pBundles[i].Kind() == a_u8Kind)
        {
            return a_pService->m_pBundles[i].Slot();
        }
    }
    return CKBeaconKluster::c_u8EmptySlot;
}

// The set's three identifying bytes (sector, kluster entry, slot) as the low
// bytes of an accessor; false when the service does not hold the set.
inline bool LocateSet(CKSrvBeacon const* a_pService, CKBeaconSet const* a_pSet, uint8_t a_u8Slot,
                      uint32_t& a_ru32Bytes)
{
    for (uint32_t s = 0; a_pService && a_pService->m_pSectors && s < a_pService->m_u32NbSectors && s < 256; ++s)
    {
        CKSrvBeacon::CKBeaconSector const& rSector = a_pService->m_pSectors[s];
        for (uint32_t k = 0; rSector.m_ppKlusters && k < rSector.m_u32NbKlusters && k < 256; ++k)
        {
            if (KlusterSet(rSector.m_ppKlusters[k], a_u8Slot) == a_pSet)
            {
                a_ru32Bytes = s | k << 8 | uint32_t(a_u8Slot) << 16;
                return true;
            }
        }
    }
    return false;
}

// The set of the accessor's first three bytes and its sector; null when the
// service holds no such set or the set has no beacon of the fourth byte.
inline CKBeaconSet* AddressedSet(CKSrvBeacon const* a_pService, uint32_t a_u32Accessor,
                                 CKSrvBeacon::CKBeaconSector** a_ppSector = nullptr)
{
    CKBeaconAccessor const a = CKBeaconAccessor::FromWord(a_u32Accessor);
    uint8_t const* au8 = a.m_au8Indices;
    if (!a_pService || !a_pService->m_pSectors || au8[0] >= a_pService->m_u32NbSectors)
    {
        return nullptr;
    }
    CKSrvBeacon::CKBeaconSector& rSector = a_pService->m_pSectors[au8[0]];
    if (!rSector.m_ppKlusters || au8[1] >= rSector.m_u32NbKlusters)
    {
        return nullptr;
    }
    CKBeaconSet* const pSet = KlusterSet(rSector.m_ppKlusters[au8[1]], au8[2]);
    if (!pSet || !pSet->m_pBeacons || au8[3] >= pSet->m_u32NbBeacons)
    {
        return nullptr;
    }
    if (a_ppSector)
    {
        *a_ppSector = &rSector;
    }
    return pSet;
}

// The beacon's record (at least the stride's bytes); null when there is none.
inline uint8_t* Record(CKSrvBeacon const* a_pService, uint32_t a_u32Accessor)
{
    CKBeaconSet* const pSet = AddressedSet(a_pService, a_u32Accessor);
    return pSet ? pSet->m_pBeacons + uint64_t(a_u32Accessor >> 24) * pSet->m_u8BeaconSize : nullptr;
}

// The first live bit of the beacon's field, with a_u32Count bits inside the
// sector's live bits; false when the sector has no tables or the field
// leaves them.
inline bool FieldBits(CKSrvBeacon const* a_pService, uint32_t a_u32Accessor, uint32_t a_u32From,
                      uint32_t a_u32Count, uint8_t*& a_rpBits, uint64_t& a_ru64Bit)
{
    CKSrvBeacon::CKBeaconSector* pSector = nullptr;
    CKBeaconSet const* const pSet = AddressedSet(a_pService, a_u32Accessor, &pSector);
    if (!pSet || !pSector->m_pLiveBits || a_u32From + a_u32Count > pSet->m_u8BitsPerBeacon)
    {
        return false;
    }
    uint64_t const u64Bit =
        uint64_t(pSet->m_u16FirstBit) + uint64_t(a_u32Accessor >> 24) * pSet->m_u8BitsPerBeacon + a_u32From;
    if (u64Bit + a_u32Count > pSector->m_u32NbLiveBits)
    {
        return false;
    }
    a_rpBits = pSector->m_pLiveBits;
    a_ru64Bit = u64Bit;
    return true;
}

// a_u32Count (up to 32) bits of the field from a_u32From, bit j of the value
// at position from + j; false, the value 0, when they are not there.
inline bool GetBits(CKSrvBeacon const* a_pService, uint32_t a_u32Accessor, uint32_t a_u32From, uint32_t a_u32Count,
                    uint32_t& a_ru32Value)
{
    a_ru32Value = 0;
    uint8_t* pBits = nullptr;
    uint64_t u64Bit = 0;
    if (!FieldBits(a_pService, a_u32Accessor, a_u32From, a_u32Count, pBits, u64Bit))
    {
        return false;
    }
    for (uint32_t j = 0; j < a_u32Count; ++j, ++u64Bit)
    {
        a_ru32Value |= uint32_t((pBits[u64Bit >> 3] >> (u64Bit & 7)) & 1u) << j;
    }
    return true;
}

// Writes the value's low a_u32Count bits; false, nothing written, when they are not there.
inline bool SetBits(CKSrvBeacon const* a_pService, uint32_t a_u32Accessor, uint32_t a_u32From, uint32_t a_u32Count,
                    uint32_t a_u32Value)
{
    uint8_t* pBits = nullptr;
    uint64_t u64Bit = 0;
    if (!FieldBits(a_pService, a_u32Accessor, a_u32From, a_u32Count, pBits, u64Bit))
    {
        return false;
    }
    for (uint32_t j = 0; j < a_u32Count; ++j, ++u64Bit)
    {
        uint8_t const u8Mask = uint8_t(1u << (u64Bit & 7));
        pBits[u64Bit >> 3] = (a_u32Value >> j) & 1u ? pBits[u64Bit >> 3] | u8Mask : pBits[u64Bit >> 3] & ~u8Mask;
    }
    return true;
}
}  // namespace kbeacon

// What the core's beacon klusters and sets use of the beacon service: the
// sets and slot index array of a kluster of the sector being loaded, and a
// set's own data, which the set reads here and hands to its owner. The core
// reaches the service only through IKSrvBeaconSets, an interface of its own:
// the service lives above the core, and a program that does not link it must
// still link the core.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class IKFile;

// One kind's beacons in one kluster, handed out by the beacon service.
class CKBeaconSet
{
public:
    static constexpr uint32_t c_u32NoKey = 0x7FFFFFFF;

    // Count, sizes, layout, owner value and byte, first bit; with beacons the
    // owner and its reading of them (0x1001). 0 when the data is cut, out of
    // its sector's room or bits, or the owner does not read the beacons.
    int Load(IKFile* a_pFile, ESerializationType a_eType);

    CKBeaconSet* m_pNext = nullptr;      // rewritten by every iteration of the kind
    uint32_t m_u32SortKey = c_u32NoKey;  // nearer is larger
    uint8_t* m_pBeacons = nullptr;
    uint32_t m_u32NbBeacons = 0;
    uint8_t m_u8BeaconSize = 0;
    uint8_t m_u8BitsPerBeacon = 0;
    uint8_t m_u8LayoutKind = 0;
    uint16_t m_u16OwnerValue = 0;
    uint8_t m_u8OwnerByte = 0;
    uint16_t m_u16FirstBit = 0;  // in the sector's live bits
};

// The data of message 0x1001: the owner reads a set's beacons from the file.
struct SKBeaconInput
{
    IKFile* m_pFile = nullptr;
    CKBeaconSet* m_pSet = nullptr;
    uint32_t m_u32Remaining = 0;  // counted down by the reader
    uint8_t* m_pBeacon = nullptr;  // advanced by the beacon size per beacon
    uint16_t m_u16OwnerValue = 0;
    uint8_t m_u8OwnerByte = 0;
    uint8_t m_u8Index = 0xFF;  // increased before each beacon
    uint8_t m_u8LayoutKind = 0;
};

// The beacon service's side that the core calls (the yellow pages'
// GetBeaconSets); the service implements it.
class IKSrvBeaconSets
{
public:
    enum EMessage : uint16_t
    {
        eMsgReadBeacons = 0x1001,
        eMsgRestored = 0x1002,
        eMsgNotify = 0x1003,
        eMsgUnload = 0x1004,
    };

    virtual void AllocateSectorBeaconSets(CKBeaconSet*& a_rpSets, unsigned a_uParam, char*& a_rpIndex,
                                          unsigned a_uSlots) = 0;
    virtual void FreeSectorBeaconSets(CKBeaconSet* a_pSets, unsigned a_uParam, char* a_pIndex, unsigned a_uSlots) = 0;
    virtual uint8_t* AllocateBeaconSetBeacons(uint64_t a_u64Bytes) = 0;
    // Whether a set's bits, from the first for the count, lie in the loading sector's.
    virtual bool BeaconBitsFit(uint32_t a_u32FirstBit, uint64_t a_u64Count) = 0;
    // A beacon's position in tenths: sector, kluster entry, set slot, beacon.
    virtual bool GetBeaconPosition(uint8_t const (&a_au8Indices)[4], int16_t (&a_ai16Position)[3]) = 0;

protected:
    ~IKSrvBeaconSets() = default;
};

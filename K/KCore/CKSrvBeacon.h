// What a beacon kluster uses of the beacon service: the sets and slot index
// array of a kluster of the sector being loaded, and a set's own data. The
// beacon service completes these under the same names; until then tests
// derive the service.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class IKFile;

// One kind's beacons in one kluster, handed out by the beacon service.
class CKBeaconSet
{
public:
    // The set's data belongs to the beacon service, which reads it; without
    // it nothing is read here, and the kluster's end offset skips the bytes.
    int Load(IKFile*, ESerializationType) { return 1; }
};

class CKSrvBeacon : public IKService
{
public:
    // a_uParam sets and a_uSlots index bytes for a kluster; nulls when there is no room.
    virtual void AllocateSectorBeaconSets(CKBeaconSet*& a_rpSets, unsigned a_uParam, char*& a_rpIndex,
                                          unsigned a_uSlots) = 0;
    virtual void FreeSectorBeaconSets(CKBeaconSet* a_pSets, unsigned a_uParam, char* a_pIndex, unsigned a_uSlots) = 0;
    // A beacon by its four byte indices (sector, kluster entry, set, beacon
    // within the set): its position, three i16 in tenths of a unit; false when
    // there is no such beacon.
    virtual bool GetBeaconPosition(uint8_t const (&)[4], int16_t (&)[3]) { return false; }
};

// Writers of the detection service's level records, field by field through a
// file with object references: the service's movables, a movable, an event
// detector with its three starters, a box zone and a sector's detector list.
// Tests and the content tool only.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KCore/CMultiGeometryBasic.h"
#include "K/KServices/KServiceTrigger/KTestTriggerRecords.h"

namespace kdetect
{
// The service: the movables its detectors see.
inline bool WriteDetectServiceRecord(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Movables)
{
    return ktrig::WriteStarterRecord(a_pFile, a_Movables);  // the same counted list of references
}

// A movable: the leaf it follows and the sector whose loading switches it on.
inline bool WriteMovableRecord(IKFile* a_pFile, IKSerializable* a_pLeaf, uint32_t a_u32Sector)
{
    return KWriteReference(a_pFile, a_pLeaf) && ktrig::PutU32(a_pFile, a_u32Sector);
}

// An event detector: flags, zone, movable, a word, then the starters raised
// when the movable leaves, is inside and enters.
struct SEventDetectorRecord
{
    uint32_t m_u32Flags = 0x30;  // active, active by default
    IKSerializable* m_pZone = nullptr;
    IKSerializable* m_pMovable = nullptr;
    std::vector<IKSerializable*> m_Left, m_Inside, m_Entered;
};

inline bool WriteEventDetectorRecord(IKFile* a_pFile, SEventDetectorRecord const& a_D)
{
    return ktrig::PutU32(a_pFile, a_D.m_u32Flags) && KWriteReference(a_pFile, a_D.m_pZone) &&
           KWriteReference(a_pFile, a_D.m_pMovable) && ktrig::PutU32(a_pFile, 0) &&
           ktrig::WriteStarterRecord(a_pFile, a_D.m_Left) && ktrig::WriteStarterRecord(a_pFile, a_D.m_Inside) &&
           ktrig::WriteStarterRecord(a_pFile, a_D.m_Entered);
}

// A box zone: its kind, then the maximum corner and the minimum corner.
inline bool WriteBoxZoneRecord(IKFile* a_pFile, float const (&a_afMax)[3], float const (&a_afMin)[3])
{
    uint8_t const u8Kind = CMultiGeometryBasic::eKindBox;
    return ktrig::PutRaw(a_pFile, &u8Kind, 1) && ktrig::PutRaw(a_pFile, a_afMax, 12) &&
           ktrig::PutRaw(a_pFile, a_afMin, 12);
}

// A sector's detectors (stepped by the service while the sector is loaded) and no objects for game states.
inline bool WriteSectorDetectorRecord(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Detectors)
{
    return ktrig::WriteStarterRecord(a_pFile, a_Detectors) && ktrig::PutU32(a_pFile, 0);
}
}  // namespace kdetect

// Test helpers of the movable character: the writer of its record (after
// the hook basics, as every serialization type reads it) and a character
// made from it over a node the test owns. Tests, the ".KWN" harness and the
// sample content only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KTestHookRecord.h"

namespace kmovable
{
template <class T>
bool Put(IKFile* a_pFile, T const& a_Value)
{
    return a_pFile->Write(&a_Value, sizeof(T)) == sizeof(T);
}

struct SMovableData
{
    uint32_t m_u32Flags = CKHkMovableCharacter::eWalker;
    CVector3 m_avReserved[2] = {CVector3(1, 2, 3), CVector3(-4, 5, -6)};
    CVector3 m_vInitialPos{0.0f, 0.0f, 0.0f};
    // heading, move speed, acceleration, turn rate, range min and max, max
    // deviation, wait probability, wait min and max, escape speed and
    // acceleration, escape distance, two reserved, fade, spin, four rates
    float m_afFloats[21] = {0.0f, 1.0f, 4.0f, 3.0f, 2.0f, 4.0f, 0.5f, 0.0f, 1.0f, 2.0f, 3.0f,
                            8.0f, 2.0f, 7.5f, -8.25f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    IKSerializable* m_apRefs[5] = {};  // animations, sounds, volume, shadow, zone
    std::vector<IKSerializable*> m_Escape;
    int32_t m_i32EscapeCount = -1;  // below 0: the list's size
    IKSerializable* m_pPath = nullptr;
};

enum EMovableFloat
{
    eHeading,
    eMoveSpeed,
    eAcceleration,
    eTurnRate,
    eRangeMin,
    eRangeMax,
    eMaxDeviation,
    eWaitProbability,
    eWaitMin,
    eWaitMax,
    eEscapeSpeed,
    eEscapeAcceleration,
    eEscapeDistance,
    eReserved0,
    eReserved1,
    eFade,
    eSpin,
};

// The character's own fields, as Load reads and Save writes them.
inline bool WriteMovableFields(IKFile* a_pFile, SMovableData const& a_D)
{
    bool bOk = Put(a_pFile, a_D.m_u32Flags) && Put(a_pFile, a_D.m_avReserved[0]) && Put(a_pFile, a_D.m_avReserved[1]) &&
               Put(a_pFile, a_D.m_vInitialPos);
    for (float f : a_D.m_afFloats)
    {
        bOk = bOk && Put(a_pFile, f);
    }
    for (IKSerializable* p : a_D.m_apRefs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    uint16_t const u16Count = uint16_t(a_D.m_i32EscapeCount < 0 ? a_D.m_Escape.size() : size_t(a_D.m_i32EscapeCount));
    bOk = bOk && Put(a_pFile, u16Count);
    for (IKSerializable* p : a_D.m_Escape)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk && KWriteReference(a_pFile, a_D.m_pPath);
}

// The hook basics of a level record, then the fields.
inline bool WriteMovableCharacter(IKFile* a_pFile, SMovableData const& a_D, IKSerializable* a_pLeaf)
{
    return ktesthook::WriteHookBasics(a_pFile, a_pLeaf) && WriteMovableFields(a_pFile, a_D);
}
}  // namespace kmovable

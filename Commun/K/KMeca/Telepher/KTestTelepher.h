// Test helpers of the cable cars: the writers of their records. Tests and
// the ".KWN" harness only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"

namespace ktelepher
{
struct STelepherData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_pDetector = nullptr;
    uint8_t m_u8HeroIndex = 0;
    // Max speed, acceleration, hero stiffness, damping, stiffness, drive, max
    // offset, up rate, at rate, jump height, spare, jump duration, wheel speed,
    // sound volume.
    float m_afFloats[14] = {4.0f, 8.0f, -2.0f, 1.0f, -10.0f, 1.0f, 0.5f, 2.0f, 4.0f, 1.5f, 0.0f, 1.0f, 90.0f, 0.8f};
    float m_afJumpTarget[3] = {32.0f, 0.0f, 0.0f};
    IKSerializable* m_apMeshes[5] = {};
    IKSerializable* m_apSectors[3] = {};
    // Cabin, door 1, door 2, wheel, path, seat, aux 1, entry, aux 2, door 1
    // mount, door 2 mount, wheel mount, exit, animations, shadow.
    IKSerializable* m_apRefs[15] = {};
    uint32_t m_au32TriggerCounts[2] = {0, 0};  // references written: the sounds each
    IKSerializable* m_pSounds = nullptr;
};

// The car's own fields, after the zonable record (hook basics and detector).
inline bool WriteTelepherFields(IKFile* a_pFile, STelepherData const& a_D,
                                ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    bool bOk = PutValue(a_pFile, a_D.m_u8HeroIndex);
    for (float f : a_D.m_afFloats)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    for (float f : a_D.m_afJumpTarget)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    for (IKSerializable* p : a_D.m_apMeshes)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (IKSerializable* p : a_D.m_apSectors)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (IKSerializable* p : a_D.m_apRefs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    if (a_eType == eSerializationLevel)
    {
        for (uint32_t u32Count : a_D.m_au32TriggerCounts)
        {
            bOk = bOk && PutValue(a_pFile, u32Count);
            for (uint32_t i = 0; i < u32Count; ++i)
            {
                bOk = bOk && KWriteReference(a_pFile, a_D.m_pSounds);
            }
        }
    }
    return bOk && KWriteReference(a_pFile, a_D.m_pSounds);
}

inline bool WriteTelepher(IKFile* a_pFile, STelepherData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    bool const bOk = a_eType != eSerializationLevel ||
                     (kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf) && KWriteReference(a_pFile, a_D.m_pDetector));
    return bOk && WriteTelepherFields(a_pFile, a_D, a_eType);
}

// The automatic car's own part, after the car's.
struct SAutoData
{
    uint32_t m_u32ContextAction = 7;
    // Roll speed, tilt input max, tilt input rate, tilt fall, tilt max, hit
    // radius, hit height offset, end margin, warning offsets 1 and 2,
    // warning duration.
    float m_afFloats[11] = {180.0f, 2.0f, 4.0f, 1.0f, 30.0f, 0.25f, 1.0f, 3.0f, 1.5f, 2.0f, 1.0f};
    uint32_t m_u32BlinkCount = 2;        // the count written
    std::vector<float> m_Blink = {0.0f, 255.0f, 1.0f, 0.0f};  // the pairs written (level record only)
    // Gauge, needle, warning sign, sounds.
    IKSerializable* m_apRefs[4] = {};
};

inline bool WriteTelepherAuto(IKFile* a_pFile, STelepherData const& a_D, SAutoData const& a_A,
                              ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    bool bOk = WriteTelepher(a_pFile, a_D, a_eType) && PutValue(a_pFile, a_A.m_u32ContextAction);
    for (float f : a_A.m_afFloats)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    bOk = bOk && PutValue(a_pFile, a_A.m_u32BlinkCount);
    if (a_eType == eSerializationLevel)
    {
        for (float f : a_A.m_Blink)
        {
            bOk = bOk && PutValue(a_pFile, f);
        }
    }
    for (IKSerializable* p : a_A.m_apRefs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

// The towed car's own part, after the car's.
struct STowedData
{
    uint8_t m_u8TowerIndex = 1;
    // Break distance², pull force, handle stiffness, handle damping, handle
    // height offset, tow damping, tow gain, warning distance², rope length,
    // warning time, grab distance, alone slope, alone friction, let-go factor.
    float m_afFloats[14] = {100.0f, 2.0f, 4.0f, -2.0f, 0.5f, 1.0f, 2.0f, 25.0f, 1.0f, 2.0f, 1.5f, 10.0f, 0.1f, 0.5f};
    uint32_t m_au32ContextActions[2] = {11, 12};  // free, towed
    // Rope, handle, hand hot spot, tower animations, ride detector, sounds, component.
    IKSerializable* m_apRefs[7] = {};
    uint32_t m_au32TriggerCounts[2] = {0, 0};  // references written: the sounds each
};

inline bool WriteTelepherTowed(IKFile* a_pFile, STelepherData const& a_D, STowedData const& a_T,
                               ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    bool bOk = WriteTelepher(a_pFile, a_D, a_eType) && PutValue(a_pFile, a_T.m_u8TowerIndex);
    for (float f : a_T.m_afFloats)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    for (uint32_t u32 : a_T.m_au32ContextActions)
    {
        bOk = bOk && PutValue(a_pFile, u32);
    }
    for (IKSerializable* p : a_T.m_apRefs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    if (a_eType == eSerializationLevel)
    {
        for (uint32_t u32Count : a_T.m_au32TriggerCounts)
        {
            bOk = bOk && PutValue(a_pFile, u32Count);
            for (uint32_t i = 0; i < u32Count; ++i)
            {
                bOk = bOk && KWriteReference(a_pFile, a_D.m_pSounds);
            }
        }
    }
    return bOk;
}
}  // namespace ktelepher

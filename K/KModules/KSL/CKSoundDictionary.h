// A dictionary of waves (9, 3): the waves of one part of a level (0 the
// common part, n sector n), owned here; and the level's table of sound
// objects (9, 4), which owns its array but not the sounds.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"
#include "K/KModules/KSL/CKWave.h"

class CKSound;

class CKSoundDictionary : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 9;
    static constexpr unsigned c_uClassID = 3;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 201
    static constexpr uint32_t c_u32WaveChunk = 0x809;
    static constexpr uint8_t c_u8Absent = 0xFD;

    ~CKSoundDictionary() override { Destroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // frees the waves
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: itself for saving
    // Type 0: marker (0xFD: absent, 0), count, waves, then the wave data
    // chunk (0x809) of the file's chunk stream, skipped. A chunk missing or
    // running past the file answers 0 with the waves kept; waves that do not
    // fit the file answer 0 with none.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    CKWave* GetKWave(uint32_t a_u32Index) const { return a_u32Index < m_u32WaveCount ? &m_pWaves[a_u32Index] : nullptr; }

    uint32_t m_u32WaveCount = 0;
    CKWave* m_pWaves = nullptr;
    uint8_t m_u8Absent = 0;
};

class CKSoundDictionaryID : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 9;
    static constexpr unsigned c_uClassID = 4;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 265

    ~CKSoundDictionaryID() override { Destroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // frees the array; count 0
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: itself, not its sounds
    // Type 0: count N, N sound references (null or sounds), the extra value.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // Null at or beyond the count.
    CKSound* GetKSound(uint32_t a_u32Index) const { return a_u32Index < m_u32Count ? m_ppSounds[a_u32Index] : nullptr; }
    CKSound* GetSoundID(uint32_t a_u32Index) const { return GetKSound(a_u32Index); }

    CKSound** m_ppSounds = nullptr;
    uint32_t m_u32Count = 0;
    uint32_t m_u32Extra = 0;
};

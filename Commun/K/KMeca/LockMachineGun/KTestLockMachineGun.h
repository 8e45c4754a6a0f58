// Test helpers of the lock machine gun: the writer of its record (the quake
// as its own record, the textures through the file's saving interface when
// it has one). Tests, the ".KWN" harness and the sample content's writers.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"

namespace klockgun
{
struct SGunData
{
    IKSerializable* m_pLeaf = nullptr;
    uint32_t m_u32Flags = 0;
    uint8_t m_u8Damage = 1;
    // sight speed, its rate, margins x and y, yaw limit, pitch max and min, turn speed
    float m_afSight[8] = {1.0f, 100.0f, 0.1f, 0.1f, 45.0f, 30.0f, -30.0f, 90.0f};
    uint8_t m_u8GunFlags = 0;
    // lock radius, mark width and height, projectile speed
    float m_afLock[4] = {0.1f, 0.05f, 0.05f, 20.0f};
    uint8_t m_u8LockSlots = 3;
    float m_fLockDistance = 50.0f;
    float m_fReserved = 0.0f;
    uint32_t m_u32ActionFree = 20;
    uint32_t m_u32ActionInUse = 21;
    // overheat, warning, overheat shake, warning shake, hit sleep, repeat delay
    float m_afHeat[6] = {3.0f, 2.0f, 0.02f, 0.01f, 1.0f, 0.2f};
    IKSerializable* m_pCanonAnims = nullptr;
    IKSerializable* m_pBaseAnims = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pCanon = nullptr;
    IKSerializable* m_apMeshes[2] = {};
    IKSerializable* m_pAmmoCounter = nullptr;
    IKSerializable* m_pInterface = nullptr;
    IKSerializable* m_pSight = nullptr;
    std::vector<IKSerializable*> m_LockMarks;   // padded with nulls to the slot count
    std::vector<IKSerializable*> m_ShootMarks;
    IKSerializable* m_pSectorOn = nullptr;
    IKSerializable* m_pSectorUse = nullptr;
    IKSerializable* m_pCameraTarget = nullptr;
    IKSerializable* m_pVolume = nullptr;
    IKSerializable* m_pProjectile = nullptr;
    IKSerializable* m_pPath = nullptr;
    IKSerializable* m_pCanonHotSpot = nullptr;
    IKSerializable* m_pMuzzleHotSpot = nullptr;
    uint8_t m_u8HeroSlots = 0;
    std::vector<IKSerializable*> m_SlotHeroes;  // each padded with nulls to the slot count
    std::vector<IKSerializable*> m_HeroAnims;
    std::vector<IKSerializable*> m_HeroHotSpots;
    struct SSpeed
    {
        float m_fTarget, m_fRate;
        uint32_t m_u32Flag;
    };
    std::vector<SSpeed> m_Speeds;
};

inline bool WriteRefs(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Refs, unsigned a_uCount)
{
    bool bOk = true;
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, i < a_Refs.size() ? a_Refs[i] : nullptr);
    }
    return bOk;
}

// Other types than the level's carry neither the hook's record nor the trigger starters.
inline bool WriteGun(IKFile* a_pFile, SGunData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    bool const bLevel = a_eType == eSerializationLevel;
    bool bOk = (!bLevel || kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf, a_D.m_u32Flags)) &&
               PutValue(a_pFile, a_D.m_u8Damage);
    for (float f : a_D.m_afSight)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    bOk = bOk && PutValue(a_pFile, a_D.m_u8GunFlags);
    for (float f : a_D.m_afLock)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    bOk = bOk && PutValue(a_pFile, a_D.m_u8LockSlots) && PutValue(a_pFile, a_D.m_fLockDistance) &&
          PutValue(a_pFile, a_D.m_fReserved) && PutValue(a_pFile, a_D.m_u32ActionFree) &&
          PutValue(a_pFile, a_D.m_u32ActionInUse);
    for (float f : a_D.m_afHeat)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    bOk = bOk && PutValue(a_pFile, uint8_t(a_D.m_Speeds.size())) && KWriteReference(a_pFile, a_D.m_pCanonAnims) &&
          KWriteReference(a_pFile, a_D.m_pBaseAnims) && KWriteReference(a_pFile, a_D.m_pSounds) &&
          KWriteReference(a_pFile, a_D.m_pCanon) && KWriteReference(a_pFile, a_D.m_apMeshes[0]) &&
          KWriteReference(a_pFile, a_D.m_apMeshes[1]) && KWriteReference(a_pFile, a_D.m_pAmmoCounter) &&
          KWriteReference(a_pFile, a_D.m_pInterface) && KWriteReference(a_pFile, a_D.m_pSight) &&
          WriteRefs(a_pFile, a_D.m_LockMarks, a_D.m_u8LockSlots) &&
          WriteRefs(a_pFile, a_D.m_ShootMarks, a_D.m_u8LockSlots) && KWriteReference(a_pFile, a_D.m_pSectorOn) &&
          KWriteReference(a_pFile, a_D.m_pSectorUse) && KWriteReference(a_pFile, a_D.m_pCameraTarget) &&
          KWriteReference(a_pFile, a_D.m_pVolume);
    CKCameraQuakeDatas quake;
    bOk = bOk && quake.Save(a_pFile, eSerializationLevel) == 1;
    for (int i = 0; i < 7; ++i)
    {
        IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface;
        bOk = bOk && (!pSaving || pSaving->WriteTexture(a_pFile, nullptr) != 0);
    }
    bOk = bOk && KWriteReference(a_pFile, a_D.m_pProjectile) && KWriteReference(a_pFile, a_D.m_pPath) &&
          KWriteReference(a_pFile, a_D.m_pCanonHotSpot) && KWriteReference(a_pFile, a_D.m_pMuzzleHotSpot) &&
          PutValue(a_pFile, a_D.m_u8HeroSlots) && WriteRefs(a_pFile, a_D.m_SlotHeroes, a_D.m_u8HeroSlots) &&
          WriteRefs(a_pFile, a_D.m_HeroAnims, a_D.m_u8HeroSlots) &&
          WriteRefs(a_pFile, a_D.m_HeroHotSpots, a_D.m_u8HeroSlots);
    for (SGunData::SSpeed const& r : a_D.m_Speeds)
    {
        bOk = bOk && PutValue(a_pFile, r.m_fTarget) && PutValue(a_pFile, r.m_fRate) && PutValue(a_pFile, r.m_u32Flag);
    }
    return bOk && (!bLevel || (kswitch::WriteTriggerStarter(a_pFile) && kswitch::WriteTriggerStarter(a_pFile)));
}
}  // namespace klockgun

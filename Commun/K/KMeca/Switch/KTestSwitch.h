// Test helpers of the level inputs: the writers of the pressure stone's,
// switch's, activator's and checkpoint's records. Tests, the ".KWN" harness and the sample content's writers.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"

namespace kswitch
{
// A trigger starter's level record: its count and the compared data.
inline bool WriteTriggerStarter(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Events = {})
{
    bool bOk = kmeca::PutValue(a_pFile, uint32_t(a_Events.size()));
    for (IKSerializable* p : a_Events)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

struct SStoneData
{
    IKSerializable* m_pLeaf = nullptr;
    uint32_t m_u32Flags = 0x20;  // heroes press it
    IKSerializable* m_pPlate = nullptr;
    IKSerializable* m_apGrounds[2] = {};
    IKSerializable* m_pSounds = nullptr;
    float m_fPressedDepth = -0.2f;
    float m_fRiseSpeed = 1.0f;
    float m_fPressSpeed = 1.0f;
    uint16_t m_u16HeroMask = 0x7;
    std::vector<IKSerializable*> m_aTriggers[3];  // a leader pressed it, anything else did, it has risen
};

// The fields after the hook's record; every type carries the same, the
// level's the trigger starters too.
inline bool WriteStoneFields(IKFile* a_pFile, SStoneData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    return KWriteReference(a_pFile, a_D.m_pPlate) && KWriteReference(a_pFile, a_D.m_apGrounds[0]) &&
           KWriteReference(a_pFile, a_D.m_apGrounds[1]) && KWriteReference(a_pFile, a_D.m_pSounds) &&
           (a_eType != eSerializationLevel ||
            (WriteTriggerStarter(a_pFile, a_D.m_aTriggers[0]) && WriteTriggerStarter(a_pFile, a_D.m_aTriggers[1]) &&
             WriteTriggerStarter(a_pFile, a_D.m_aTriggers[2]))) &&
           PutValue(a_pFile, a_D.m_fPressedDepth) && PutValue(a_pFile, a_D.m_fRiseSpeed) &&
           PutValue(a_pFile, a_D.m_fPressSpeed) && PutValue(a_pFile, a_D.m_u16HeroMask);
}

inline bool WriteStone(IKFile* a_pFile, SStoneData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    return (a_eType != eSerializationLevel || kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf, a_D.m_u32Flags)) &&
           WriteStoneFields(a_pFile, a_D, a_eType);
}

struct SSwitchData
{
    IKSerializable* m_pLeaf = nullptr;
    std::vector<uint8_t> m_GroupStarts = {0};
    std::vector<IKSerializable*> m_Members;
    int m_iGroupCount = -1;   // -1: the starts' count
    int m_iMemberCount = -1;  // -1: the members' count
};

// The fields after the hook's record, as the switch saves them.
inline bool WriteSwitchFields(IKFile* a_pFile, SSwitchData const& a_D, ESerializationType a_eType)
{
    using kmeca::PutValue;
    bool bOk = PutValue(a_pFile, uint8_t(a_D.m_iGroupCount < 0 ? a_D.m_GroupStarts.size() : size_t(a_D.m_iGroupCount))) &&
               PutValue(a_pFile, uint8_t(a_D.m_iMemberCount < 0 ? a_D.m_Members.size() : size_t(a_D.m_iMemberCount)));
    for (uint8_t u : a_D.m_GroupStarts)
    {
        bOk = bOk && PutValue(a_pFile, u);
    }
    for (IKSerializable* p : a_D.m_Members)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk && (a_eType != eSerializationLevel || WriteTriggerStarter(a_pFile));
}

inline bool WriteSwitch(IKFile* a_pFile, SSwitchData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    return (a_eType != eSerializationLevel || kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf)) &&
           WriteSwitchFields(a_pFile, a_D, a_eType);
}

struct SActivatorData
{
    IKSerializable* m_pLeaf = nullptr;
    uint32_t m_u32Flags = 0;
    uint32_t m_u32Action = 12;
    IKSerializable* m_pAnimations = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pBodyVolume = nullptr;
    IKSerializable* m_pHitVolume = nullptr;
    IKSerializable* m_pMesh = nullptr;
    IKSerializable* m_pMesh2 = nullptr;
    IKSerializable* m_pParticles = nullptr;
    IKSerializable* m_pActivationCpnt = nullptr;
};

// Other types than the level's carry nothing.
inline bool WriteActivator(IKFile* a_pFile, SActivatorData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    if (a_eType != eSerializationLevel)
    {
        return true;
    }
    return kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf, a_D.m_u32Flags) && PutValue(a_pFile, a_D.m_u32Action) &&
           KWriteReference(a_pFile, a_D.m_pAnimations) && KWriteReference(a_pFile, a_D.m_pSounds) &&
           KWriteReference(a_pFile, a_D.m_pBodyVolume) && KWriteReference(a_pFile, a_D.m_pHitVolume) &&
           KWriteReference(a_pFile, a_D.m_pMesh) && KWriteReference(a_pFile, a_D.m_pMesh2) &&
           KWriteReference(a_pFile, a_D.m_pParticles) && KWriteReference(a_pFile, a_D.m_pActivationCpnt) &&
           WriteTriggerStarter(a_pFile);
}

struct SCheckPointData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_pMesh = nullptr;
    float m_fUseDistance = 2.0f;
    uint32_t m_u32Action = 9;
    IKSerializable* m_pSpawnPoint = nullptr;
};

// Other types than the level's carry no hook record.
inline bool WriteCheckPoint(IKFile* a_pFile, SCheckPointData const& a_D,
                            ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    return (a_eType != eSerializationLevel || kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf)) &&
           KWriteReference(a_pFile, a_D.m_pMesh) && PutValue(a_pFile, a_D.m_fUseDistance) &&
           PutValue(a_pFile, a_D.m_u32Action) && KWriteReference(a_pFile, a_D.m_pSpawnPoint);
}
}  // namespace kswitch
